// The order window's supply conditions and cloning.
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "purchasing/clona/TFormClonaOrdine.h"
#include "purchasing/condizioni/CondizioniFornitura.h"
#include "purchasing/condizioni/TFormApplicaCondizioniFornitura.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QToolBar>
#include <QToolButton>
#include <optional>

namespace Dlg = KvaMessageDialog;
namespace cf = condizioni_fornitura;

namespace {

// Brings the supplier's conditions into the order's lines and clones the order. creaControllo
// makes the two actions and ordinaBarra then places them, so the actions must exist before the bar
// is arranged. btnApplicaListinoClick saves pending edits, then runs the steps ticked in the
// dialog: minimum quantities first, then prices, then supplier codes. Each step reads its data
// once or per line through cf or KvaDBUtils and writes to the lines through the grid's model, not
// straight into dati_.righe.
std::optional<Decimal> decimaleFacoltativo(const RowSet& rs, int riga, const char* campo) {
    const Campo c = rs.at(riga, campo);
    // A null field stays distinct from zero, so quantitaMinima can tell "no lot set" from a lot of
    // 0.
    return c.isNull() ? std::nullopt : std::optional<Decimal>(c.asDecimal());
}

// The first row of the article in a result ordered by article.
int primaRigaArticolo(const RowSet& rs, const QString& articolo) {
    for (int i = 0; i < rs.rowCount(); ++i)
        if (rs.at(i, "codice_articolo").asString() == articolo) return i;
    // Callers test for a negative result: a line without a minimum is skipped, a line without a
    // total falls back to its own quantity.
    return -1;
}

}  // namespace

void TFormOrdiniFornitore::creaControllo() {
    btnApplicaListino = azioneControllo("btnApplicaListino", "Applica Condizioni Fornitura",
                                        &TFormOrdiniFornitore::btnApplicaListinoClick);
    actClonaOrdine = azioneControllo("actClonaOrdine", "Clona Ordine", &TFormOrdiniFornitore::actClonaOrdineExecute);
}

void TFormOrdiniFornitore::ordinaBarra() {
    actElimina->setText("&Elimina Ordine");
    actAnnulla->setText("Annulla Modifiche");
    // All five are taken out first, so that the four put back below stand together in a fixed
    // order wherever they were before. btnApplicaListino does not return to the bar: it gets a
    // button in the header box.
    for (QAction* a : {actAnnulla, actClonaOrdine, btnConfermaOrdine, btnModificaOrdine, btnApplicaListino})
        barraGestione->removeAction(a);
    // Where "Annulla" was, two separators meet: one is enough.
    QList<QAction*> barra = barraGestione->actions();
    for (qsizetype i = 1; i < barra.size(); ++i)
        if (barra.at(i)->isSeparator() && barra.at(i - 1)->isSeparator()) {
            barraGestione->removeAction(barra.at(i));
            break;
        }
    // actions() returns a copy of the list, so it is read again after the removals; the old copy
    // would give wrong neighbours.
    barra = barraGestione->actions();
    const qsizetype elimina = barra.indexOf(actElimina);
    // The block goes before the action that follows actElimina. If actElimina is missing or last
    // (index 4 of 5, where 4 + 1 < 5 fails), dopo is null and insertActions appends at the end.
    QAction* dopo = elimina >= 0 && elimina + 1 < barra.size() ? barra.at(elimina + 1) : nullptr;
    barraGestione->insertActions(dopo, {actAnnulla, actClonaOrdine, btnConfermaOrdine, btnModificaOrdine});
    // The bar builds a new button when an action is inserted again, so the pointer and the object
    // name can only be taken after insertActions.
    btnAnnulla = qobject_cast<QToolButton*>(barraGestione->widgetForAction(actAnnulla));
    if (btnAnnulla) btnAnnulla->setObjectName("btnAnnulla");

    if (auto* box = findChild<QGroupBox*>("dpIntestazione"))
        if (auto* g = qobject_cast<QGridLayout*>(box->layout())) {
            auto* pulsante = new QToolButton(box);
            pulsante->setObjectName("btnApplicaCondizioniFornitura");
            pulsante->setDefaultAction(btnApplicaListino);
            // The row count used as a row index is the first row below the existing ones; the
            // button spans two columns.
            g->addWidget(pulsante, g->rowCount(), 0, 1, 2);
        }
}

QAction* TFormOrdiniFornitore::azioneControllo(const char* nome, const QString& testo,
                                               void (TFormOrdiniFornitore::*gestore)()) {
    auto* a = new QAction(testo, this);
    a->setObjectName(nome);
    addAction(a);
    // The handler runs inside eseguiProtetto, as the other slots of this window do; a handler
    // connected directly would skip that wrapper.
    connect(a, &QAction::triggered, this, [this, gestore] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
    return a;
}

void TFormOrdiniFornitore::actClonaOrdineExecute() {
    const QVariant id = dati_.id();
    // An order with no id, or with only a provisional one, is not cloned.
    if (id.isNull() || gestione::eProvvisoria(id)) return;
    TFormClonaOrdine dialogo(this);
    const int nuovo = dialogo.ClonaOrdineFornitore(Campo(id).asInteger());
    // Results up to and including 1000 count as "no clone" and leave the list as it is; 1001 is
    // the first value that repositions it.
    if (nuovo <= 1000) return;
    FrameRegistroSpallaOrdini->RicaricaEPosiziona("id_ordine_fornitore", nuovo);
}

void TFormOrdiniFornitore::btnApplicaListinoClick() {
    if (DatiModificati() &&
        Dlg::MessaggioDlg("L'ordine verrà salvato prima di Applicare le condizioni", Dlg::TipoConferma,
                          Dlg::Ok | Dlg::Annulla) != Dlg::EsitoOk)
        return;
    TFormApplicaCondizioniFornitura dialogo(this);
    if (dialogo.exec() != TFormApplicaCondizioniFornitura::EsitoOk) return;
    // Saving waits until the dialog is accepted, so cancelling it leaves the edits pending as they
    // were.
    if (DatiModificati()) Salva();
    if (dialogo.ckApplicaQuantitaMinima->isChecked()) {
        ApplicaQuantitaMinima();
        // This save must come before the price step: quantitaPerArticolo gets only the connection
        // and the order id, so it cannot see quantities that are still just in the grid.
        Salva();
    }
    if (dialogo.ckApplicaListinoFornitore->isChecked()) ApplicaListinoFornitore();
    if (dialogo.ckAggiornaCodiceArticoloFornitore->isChecked()) AggiornaCodiciFornitore(dialogo.SoloSenzaCodice());
}

void TFormOrdiniFornitore::ApplicaQuantitaMinima() {
    const RowSet minimi =
        cf::quantitaMinimeOrdine(ConnessionePrincipale(), Campo(dati_.id()).asInteger(), dati_.codiceFornitore());
    RowSet& righe = dati_.righe;
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (righe.at(r, "stato_riga").asInteger() == ordini_fornitore::Annullata) continue;
        const int m = primaRigaArticolo(minimi, righe.at(r, "codice_articolo").asString());
        // An article with no row among the minimums keeps its quantity.
        if (m < 0) continue;
        const Decimal quantita = righe.at(r, "quantita").asDecimal();
        const Decimal nuova = cf::quantitaMinima(quantita, decimaleFacoltativo(minimi, m, "lotto_minimo"),
                                                 decimaleFacoltativo(minimi, m, "quantita_x_confezione"));
        // Written only on a difference, so a line that already meets the minimum is not touched.
        if (nuova != quantita) gridRighe->modello()->scrivi(r, "quantita", QVariant::fromValue(nuova));
    }
}

void TFormOrdiniFornitore::ApplicaListinoFornitore() {
    Connection& db = ConnessionePrincipale();
    const RowSet totali = cf::quantitaPerArticolo(db, Campo(dati_.id()).asInteger());
    RowSet& righe = dati_.righe;
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (righe.at(r, "stato_riga").asInteger() == ordini_fornitore::Annullata) continue;
        const QString articolo = righe.at(r, "codice_articolo").asString();
        // With lines of 60 and 50 of one article and a total of 110 in totali, both lines ask for
        // the price at 110.
        const int t = primaRigaArticolo(totali, articolo);
        // The break is chosen by the article's total on the order, not by the line's own quantity.
        const Decimal quantita = t < 0 ? righe.at(r, "quantita").asDecimal() : totali.at(t, "quantita").asDecimal();
        Decimal prezzo, sconto;
        KvaDBUtils::GetPrezzoFornitore(db, dati_.codiceFornitore(), articolo, prezzo, quantita, sconto);
        // A zero price means nothing usable was found: the line keeps both its price and its
        // discount.
        if (prezzo.isZero()) continue;
        gridRighe->modello()->scrivi(r, "prezzo_unitario", QVariant::fromValue(prezzo));
        gridRighe->modello()->scrivi(r, "sconto1", QVariant::fromValue(sconto));
    }
}

void TFormOrdiniFornitore::AggiornaCodiciFornitore(bool SoloSenzaCodice) {
    RowSet& righe = dati_.righe;
    QStringList articoli;
    // The articles are gathered first so that one query serves the whole order.
    for (int r = 0; r < righe.rowCount(); ++r) articoli << righe.at(r, "codice_articolo").asString();
    // Only the order's supplier's rows: a line whose article it has none for keeps what it has.
    const RowSet codici = cf::articoliDelFornitore(ConnessionePrincipale(), dati_.codiceFornitore(), articoli);
    const int corrente = gridRighe->rigaCorrente();
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (SoloSenzaCodice && !righe.at(r, "codice_articolo_fornitore").asString().isEmpty()) continue;
        const QString articolo = righe.at(r, "codice_articolo").asString();
        const QString marca = righe.at(r, "codice_marca").asString();
        int scelta = -1;
        for (int i = 0; i < codici.rowCount(); ++i) {
            if (codici.at(i, "codice_articolo").asString() != articolo) continue;
            // The article's first row is the fallback and a row of the line's brand replaces it.
            // With rows of brands A, B, C, a line of brand B moves from 0 to 1 and stops; a line
            // of brand D stays on 0.
            if (scelta < 0 || codici.at(i, "codice_marca").asString() == marca) scelta = i;
            if (codici.at(i, "codice_marca").asString() == marca) break;
        }
        if (scelta < 0) continue;
        const QString codice = codici.at(scelta, "codice_articolo_fornitore").asString();
        // An empty code is stored as null, not as an empty string.
        gridRighe->modello()->scrivi(r, "codice_articolo_fornitore", codice.isEmpty() ? QVariant() : QVariant(codice));
        const QString descrizione = codici.at(scelta, "descrizione_articolo_fornitore").asString();
        // An empty supplier description leaves the line's additional description alone.
        if (!descrizione.isEmpty()) gridRighe->modello()->scrivi(r, "descrizione_aggiuntiva", descrizione);
    }
    // Puts the focus back on the line that had it before the writes.
    if (corrente >= 0) gridRighe->impostaRigaCorrente(corrente);
}
