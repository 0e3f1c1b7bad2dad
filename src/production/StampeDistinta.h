#pragma once
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariantList>
#include <map>

class QWidget;

// The prints of a bill of materials. The frame's print operations
// (Q_INVOKABLE StampaDistinta, StampaEsploso, StampaEsplosoCosti,
// StampaCostiPerQuantitativi) call the functions below with themselves: the
// report goes through TFormKanvatra::StampaReport of the window that holds
// the frame, with the second page shown and a preview. A frame not inside a
// TFormKanvatra raises EKvaError.
//
// The datasets are built by the widget-free functions of `datiStampa`, so
// tests read them without printing.
namespace stampeDistinta {

// Which BOM is printed: kind 0 an article revision (codice = article code),
// kind 1 a job order (codice = job-order code, revisione unused).
struct ChiaveStampa {
    int tipo = 0;
    QString codice;
    int revisione = 0;
};

// "distinta_base_verticale.fr3" when verticale, else "distinta_base.fr3".
void StampaDistinta(QWidget* frame, const ChiaveStampa& chiave, bool verticale);
// "distinta_base_esploso.fr3" (article BOMs; a job-order key prints nothing).
void StampaEsploso(QWidget* frame, const ChiaveStampa& chiave);
// "distinta_base_esploso_costi.fr3" (article BOMs).
void StampaEsplosoCosti(QWidget* frame, const ChiaveStampa& chiave);
// "distinta_costi_x_quantitativi.fr3" (article BOMs).
void StampaCostiPerQuantitativi(QWidget* frame, const ChiaveStampa& chiave);
// "Stampa Etichetta": "etichetta_articoli_dettaglio.fr3" with the article
// row of the focused component (dataset "frxDBDsEtichettaArticoloDettaglio",
// every column of articoli); only when the window holding the frame is the
// article window, otherwise "Non è possibile stampare da questo Form" is
// shown and nothing is printed.
void StampaEtichettaDettaglio(QWidget* frame, const QString& codiceArticolo);
// "Riallinea Giacenza": the stock realignment dialog (window registry,
// "TFormRiallineamentoGiacenzaArticolo") for the detail article: code, its
// revision when its class generates BOMs else "-1", no warehouse, its total
// stock; shown modally, its result unused. Nothing when not registered.
void RiallineaGiacenza(QWidget* frame, const QString& codiceArticolo, int revisione, bool generaDistinta);
// Whether RiallineaGiacenza has a dialog to open (the button hides otherwise).
bool RiallineamentoDisponibile();

}  // namespace stampeDistinta

// The datasets of the prints, by the names the templates address.
namespace datiStampa {

using Dataset = std::map<QString, RowSet>;

// "frxDBStampaDistinta", "frxDBStampaDistintaArticoli",
// "frxDBStampaDistintaAlternativi" and, for article BOMs,
// "frxDBStampaDistintaCostiMontaggio".
Dataset DatiDistinta(Connection& db, const stampeDistinta::ChiaveStampa& chiave);
// "frxDBStampaDistinta" (article, without costs), "frxDBStampaEplosoDistinta"
// (with "spazio": the "Spazio" indentation, (livello x 4 + tipo x 2)
// blanks when above 1, a phase followed by a blank and its number; and
// "riga_albero": spazio, then the code) and "frxDBStampaDistintaCostiMontaggio".
Dataset DatiEsploso(Connection& db, const stampeDistinta::ChiaveStampa& chiave);
// "frxDBStampaDistinta" (with costs), "frxDBStampaEplosoCosti" (with "spazio"),
// "frxDBTempoToraleDistinta" and "frxDBStampaDistintaCostiMontaggio".
Dataset DatiEsplosoCosti(Connection& db, const stampeDistinta::ChiaveStampa& chiave);
// "frxDBCostiXQuantitativi" and "frxDBStampaDistinta".
Dataset DatiCostiPerQuantitativi(Connection& db, const stampeDistinta::ChiaveStampa& chiave);

}  // namespace datiStampa
