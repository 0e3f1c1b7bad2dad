/*
 * Sets up the customer search with its four criteria and its columns. Cerca() reads the boxes and
 * edits into a CriteriCliente, runs the query and hands the rows to the base class.
 * SelezionaRiga() copies the lot and both variant codes out of the clicked row, so they stay
 * readable after the dialog closes.
 */
#include "purchasing/cerca_lotto/TFrameCercaLottoCliente.h"
#include "core/TMDPrincipale.h"
#include "purchasing/cerca_lotto/CercaLotto.h"
#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>

TFrameCercaLottoCliente::TFrameCercaLottoCliente(QWidget* parent)
    : TFrameCercaLotto(parent, "TFrameCercaLottoCliente", "Elenco Lotti Consegnati") {
    aggiungiCriterio(0, 0, "Cerca ID Ordine Cliente", chkOrdineCliente, editOrdineCliente);
    aggiungiCriterio(0, 2, "Cerca Codice Variante", chkVariante, editVariante);
    aggiungiCriterio(1, 0, "Cerca Codice DDT", chkDdt, editDdt);
    aggiungiCriterio(1, 2, "Cerca Lotto Fornitore", chkLottoFornitore, editLottoFornitore);
    // Nine digits at most stay within int, so typed text cannot overflow the toInt() in
    // CercaLottiCliente().
    editOrdineCliente->setValidator(new QIntValidator(0, 999999999, editOrdineCliente));
    // The last two columns are hidden from the user; SelezionaRiga() still reads codice_variante
    // from the row set.
    completa(3, {
                    colonnaGriglia("id_lotto_materiale", "ID LOTTO", 80),
                    colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 130),
                    colonnaGriglia("codice_variante_extra", "COD. Variante", 130),
                    colonnaGriglia("id_ordine_cliente", "Ordine", 80),
                    colonnaGriglia("codice_bolla", "Codice Bolla", 110),
                    colonnaGriglia("id_ddt_uscita", "id_ddt_uscita", -1, {.visibile = false}),
                    colonnaGriglia("codice_variante", "codice_variante", -1, {.visibile = false}),
                });
}

void TFrameCercaLottoCliente::Cerca() {
    cerca_lotto::CriteriCliente criteri;
    criteri.ordineCliente = {chkOrdineCliente->isChecked(), editOrdineCliente->text()};
    criteri.variante = {chkVariante->isChecked(), editVariante->text()};
    criteri.ddt = {chkDdt->isChecked(), editDdt->text()};
    criteri.lottoFornitore = {chkLottoFornitore->isChecked(), editLottoFornitore->text()};
    mostraLotti(cerca_lotto::CercaLottiCliente(ConnessionePrincipale(), editCodiceArticolo->text(), criteri));
    // Cleared only after the query has succeeded: if it throws, the old list, lot and variants
    // still belong together.
    codiceVarianteSelezionata_.clear();
    codiceVarianteExtraSelezionata_.clear();
}

void TFrameCercaLottoCliente::SelezionaRiga(int riga) {
    // An index outside the rows, such as -1, leaves the selection as it was.
    if (riga < 0 || riga >= lotti_.rowCount()) return;
    selezionaLotto(lotti_.at(riga, "id_lotto_materiale").asInteger());
    codiceVarianteExtraSelezionata_ = lotti_.at(riga, "codice_variante_extra").asString();
    codiceVarianteSelezionata_ = lotti_.at(riga, "codice_variante").asString();
}
