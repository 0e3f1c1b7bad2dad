// The spreadsheet exchange of TFormRichiestaOffertaFornitore: the request
// written into the installation's workbook template, and the supplier's
// filled-in workbook read back into the lines.
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/report/StampaReport.h"
#include "purchasing/richieste/FoglioRichiestaOfferta.h"
#include "purchasing/richieste/TFormRichiestaOffertaFornitore.h"
#include <QFileInfo>
#include <QUrl>

namespace Dlg = KvaMessageDialog;
namespace frf = foglio_richiesta_offerta;

// Exports the header and lines held in the window, so edits not yet saved go into the workbook
// too.
void TFormRichiestaOffertaFornitore::btnEsportaXLSClick() {
    // No header row means no request is open, and reading row 0 for the proposed file name needs
    // one.
    if (dati_.testata.isEmpty()) return;
    const QString modello = KvaDBUtils::GetPercorsoReport(frf::ModelloEsportazione);
    QString file = ChiediFileSalva("Esporta Foglio Elettronico", "XLSX Files (*.xlsx);;All Files (*)",
                                   "Richiesta Offerta " + Campo(dati_.id()).asString() + " " +
                                       dati_.testata.at(0, "nome_soggetto").asString() + ".xlsx");
    if (file.isEmpty()) return;
    // A name typed without a suffix, such as "offerta", becomes "offerta.xlsx"; a suffix already
    // typed is kept.
    if (QFileInfo(file).suffix().isEmpty()) file += ".xlsx";
    frf::esporta(ConnessionePrincipale(), modello, dati_.testata, dati_.righe, file);
    ApriUrl(QUrl::fromLocalFile(file));
}

void TFormRichiestaOffertaFornitore::btnImportaXLSClick() {
    if (dati_.testata.isEmpty()) return;
    const QStringList scelti = ChiediFileApri("Importa Foglio Elettronico Compilato",
                                              "Fogli Elettronici (*.xlsx *.xls);;All Files (*)");
    if (scelti.isEmpty()) return;
    // Every row is read and checked before a line changes.
    const std::vector<frf::Risposta> risposte = frf::interpreta(frf::leggiRighe(scelti.first()));
    // Counts the changes applica makes; it stays 0 when the workbook brings nothing new.
    int cambiate = 0;
    const QStringList messaggi = frf::applica(dati_.righe, risposte, cambiate);
    // applica writes straight into the row set, so the grid's model has to be told to show the new
    // values.
    gridRighe->modello()->aggiorna();
    // The import stays in memory. An import that changed nothing leaves the document's modified
    // state as it was.
    if (cambiate > 0) ImpostaDatiModificati();
    // Messages come last, one dialog each, when grid and modified state already agree with the
    // lines.
    for (const QString& m : messaggi) Dlg::MessaggioDlg(m, Dlg::TipoErrore, Dlg::Ok);
}
