/*
 * Sets up the supplier search, which runs again at each text change without waiting for the
 * button. Entering an edit ticks its box through the event filter, so the text typed next already
 * counts as a criterion. Cerca() gathers all three criteria and leaves the choice between them to
 * CercaLottiFornitore(). SelezionaRiga() copies the lot and its supplier code from the clicked
 * row.
 */
#include "purchasing/cerca_lotto/TFrameCercaLottoFornitore.h"
#include "core/TMDPrincipale.h"
#include "purchasing/cerca_lotto/CercaLotto.h"
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>

TFrameCercaLottoFornitore::TFrameCercaLottoFornitore(QWidget* parent)
    : TFrameCercaLotto(parent, "TFrameCercaLottoFornitore", "Elenco Lotti Fornitore") {
    aggiungiCriterio(0, 0, "Cerca Ordine Fornitore", chkOrdineFornitore, editOrdineFornitore);
    aggiungiCriterio(0, 2, "Cerca Lotto Fornitore", chkLottoFornitore, editLottoFornitore);
    aggiungiCriterio(1, 0, "Cerca Codice DDT", chkDdt, editDdt);
    for (QLineEdit* edit : {editOrdineFornitore, editLottoFornitore, editDdt}) {
        edit->installEventFilter(this);
        // Typing "41" runs two queries, one for "4" and one for "41".
        connect(edit, &QLineEdit::textChanged, this, &TFrameCercaLottoFornitore::Cerca);
    }
    completa(2, {
                    colonnaGriglia("id_lotto_materiale", "Id Lotto", 80),
                    colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 130),
                    colonnaGriglia("id_ordine_fornitore", "Ordine", 90),
                    colonnaGriglia("codice_bolla", "Bolla Ingresso", 110),
                    colonnaGriglia("data_bolla", "Data Bolla", 90),
                    colonnaGriglia("codice_soggetto", "codice_soggetto", -1, {.visibile = false}),
                });
}

void TFrameCercaLottoFornitore::ImpostaArticolo(const QString& codiceSoggetto, const QString& codice,
                                                const QString& descrizione) {
    codiceSoggetto_ = codiceSoggetto;
    impostaArticolo(codice, descrizione);
}

void TFrameCercaLottoFornitore::Cerca() {
    cerca_lotto::CriteriFornitore criteri;
    criteri.ddt = {chkDdt->isChecked(), editDdt->text()};
    criteri.lottoFornitore = {chkLottoFornitore->isChecked(), editLottoFornitore->text()};
    criteri.ordineFornitore = {chkOrdineFornitore->isChecked(), editOrdineFornitore->text()};
    mostraLotti(cerca_lotto::CercaLottiFornitore(ConnessionePrincipale(), editCodiceArticolo->text(), criteri));
    // Cerca() also runs at each text change, so a lot clicked earlier is dropped as soon as the
    // user types.
    codiceLottoFornitoreSelezionato_.clear();
}

void TFrameCercaLottoFornitore::SelezionaRiga(int riga) {
    if (riga < 0 || riga >= lotti_.rowCount()) return;
    selezionaLotto(lotti_.at(riga, "id_lotto_materiale").asInteger());
    codiceLottoFornitoreSelezionato_ = lotti_.at(riga, "codice_lotto_fornitore").asString();
}

bool TFrameCercaLottoFornitore::eventFilter(QObject* oggetto, QEvent* evento) {
    // The mouse press matters when the edit already has the focus: no FocusIn comes then, yet a
    // box unticked by hand must be ticked again.
    if (evento->type() == QEvent::FocusIn || evento->type() == QEvent::MouseButtonPress) {
        if (oggetto == editOrdineFornitore) attivaCriterio(chkOrdineFornitore);
        else if (oggetto == editLottoFornitore) attivaCriterio(chkLottoFornitore);
        else if (oggetto == editDdt) attivaCriterio(chkDdt);
    }
    // The event is passed on, so the edit still takes the focus and places its cursor.
    return QWidget::eventFilter(oggetto, evento);
}

void TFrameCercaLottoFornitore::attivaCriterio(QCheckBox* scelto) {
    // No signal of the boxes is connected, so ticking starts no search. Boxes ticked by hand are
    // not exclusive; the order then wins over the supplier lot, and that over the DDT.
    for (QCheckBox* c : {chkOrdineFornitore, chkLottoFornitore, chkDdt}) c->setChecked(c == scelto);
}
