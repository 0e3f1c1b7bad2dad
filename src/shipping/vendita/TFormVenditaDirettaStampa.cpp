// The receipt of TFormVenditaDiretta and the hand-over of an invoice-kind
// sale to an outgoing delivery note.
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "db/Errors.h"
#include "shipping/vendita/TFormVenditaDiretta.h"
#include <QRadioButton>

namespace Dlg = KvaMessageDialog;
namespace vd = vendita_diretta;

namespace {

// Used both to name the report and to print it, so the two calls refer to the same layout.
const QString NomeRicevuta = QStringLiteral("ricevuta_fiscale");

// Collects each pick once, in line order, and skips lines without one: 7, null, 7, 9 gives 7, 9.
QList<int> prelieviDelleRighe(const RowSet& righe) {
    QList<int> prelievi;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!righe.at(r, "id_prelievo_x_vendita").isNull()) {
            const int id = righe.at(r, "id_prelievo_x_vendita").asInteger();
            if (!prelievi.contains(id)) prelievi << id;
        }
    return prelievi;
}

}  // namespace

void TFormVenditaDiretta::StampaRicevuta() {
    if (testata_.isEmpty()) return;
    // The save reads the lines back, and loaded lines carry no pick.
    const QList<int> prelievi = prelieviDelleRighe(righe_);
    // The report reads part of its data from the database by the sale's id, so a new or edited
    // sale is saved first. If saving fails, nothing is printed and no pick is marked.
    if (nuovaVendita_ || venditaInModifica_) {
        SetStato(fgInEdit);
        if (!eseguiProtetto([this] { Salva(); })) return;
    }
    // Tested after the save, so it reflects the sale as saved.
    if (!ricevutaStampabile_) return;
    preparaStampa();
    stampaReport::StampaOProgetta(report_, NomeRicevuta, false, true, stampaReport::ErroreStampaDiretta::AlChiamante,
                                  this);
    // Comes last so that an exception during printing leaves the picks unmarked.
    if (!prelievi.isEmpty()) vd::segnaPrelieviEseguiti(db_, prelievi);
}

void TFormVenditaDiretta::preparaStampa() {
    const int id = idCorrente();
    for (int r = 0; r < righe_.rowCount(); ++r) righe_.setValue(r, "somma_sconti", vd::testoSconti(righe_, r));
    // somma_sconti exists for the printout; committing keeps it from being left as a pending edit
    // of the lines.
    righe_.commitUpdates();
    const Decimal p = vd::decimale(testata_.value(0, "sc_maggior_percentuale_su_totale"));
    const Decimal a = vd::decimale(testata_.value(0, "sc_maggior_valuta_su_totale"));
    stampaTestata_ = vd::testataStampa(db_, id, vd::scontiMaggiorazioni(totaleRighe_, p, a));
    stampaGruppi_ = vd::gruppiIva(db_, id);
    const vd::TotaliRicevuta totali = vd::totaliRicevuta(stampaGruppi_);
    report_.ImpostaNome(NomeRicevuta);
    // The report gets addresses, not copies, which is why these row sets are members of the
    // window.
    report_.ImpostaDataset("DBDatasetVenditaDiretta", &stampaTestata_);
    report_.ImpostaDataset("DBDatasetVenditaDirettaRighe", &righe_);
    report_.ImpostaDataset("DBDatasetCalcoloIva", &stampaGruppi_);
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    const QVariant pagato = testata_.value(0, "corrispettivo_pagato");
    // With nothing recorded as paid the whole total is due; with a total of 100 and 30 paid, 70
    // remain.
    const Decimal nonPagato = pagato.isNull() ? totaleMostrato_ : totaleMostrato_ - vd::decimale(pagato);
    // Each printed line shows its own text (somma_sconti of the line); the variable holds the last.
    report_.ImpostaVariabile("somma_sconti",
                             righe_.isEmpty() ? QString() : vd::testoSconti(righe_, righe_.rowCount() - 1));
    report_.ImpostaVariabile("totale_documento", QVariant::fromValue(totaleMostrato_));
    report_.ImpostaVariabile("totale_senza_sconti", QVariant::fromValue(totaleRighe_));
    report_.ImpostaVariabile("corrispettivo_non_pagato", QVariant::fromValue(nonPagato));
    report_.ImpostaVariabile("totale_imponibile_ricevuta", QVariant::fromValue(totali.imponibile));
    report_.ImpostaVariabile("totale_iva", QVariant::fromValue(totali.iva));
    logoReport::ImpostaLoghiDocumento(report_);
}

// ---- hand-over to a delivery note -----------------------------------------------------------

void TFormVenditaDiretta::CreaDDT() {
    if (testata_.isEmpty() || !rbFattura->isChecked()) return;
    ConfermaControlloAttivo();
    // Returns nothing that is used here, so it can stop the hand-over only by throwing, before any
    // window is created.
    vd::verificaPerDDT(db_, testata_, righe_);
    // The hand-over needs a delivery note window of its own, so one already open ends it with a
    // message instead of being filled over.
    if (!registroFinestre().aperte(ClasseDDTUscita).isEmpty()) {
        Dlg::MessaggioDlg(RegistroFinestre::MessaggioFormAperta, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    QWidget* w = registroFinestre().crea(ClasseDDTUscita, this);
    // The window is filled only through this interface; a window that lacks it gives null and ends
    // in an error.
    auto* ddt = dynamic_cast<IPrecompilazioneDDT*>(w);
    if (!ddt) throw EKvaError("Errore: impossibile aprire la finestra DDT Uscita");
    // Set before the filling starts, so the sale being handed over is already known while the
    // delivery note is prepared.
    venditaInDDT_ = idCorrente();
    try {
        vd::preparaDDT(*ddt, testata_, righe_);
    } catch (...) {
        // The window already exists, so it is shown even when filling it fails; otherwise it would
        // stay open but hidden. The error then goes on to the caller.
        w->show();
        throw;
    }
    w->show();
}
