/*
 * Checks the search for material lots from two sides: lots delivered to customers, found through
 * outgoing notes, and lots received from suppliers. The first two tests call the query functions
 * directly with tables of criteria and compare a compact text made from the rows. The last one
 * drives the dialog, whose open calls block until it closes, so the user's steps are queued
 * beforehand and the selection is read from the frame afterwards. A criterion is a tick plus a
 * text, and it takes effect only when ticked and not blank.
 */
#include "purchasing/cerca_lotto/CercaLotto.h"
#include "purchasing/cerca_lotto/TFormCercaLotto.h"
#include "purchasing/cerca_lotto/TFrameCercaLottoCliente.h"
#include "purchasing/cerca_lotto/TFrameCercaLottoFornitore.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace cerca_lotto;

namespace {

// Outgoing notes U-10 (AL of order 500, variant V1, shipped from lot 900 by
// packing 20; AX of the same order and extra variant) and U-11 (AL extra
// variant EX2 = lot 901, and AL without lot, order 502). Incoming notes B-77
// (lot 900, on line 1 of purchase order 300) and X-1 (lot 902 "lf-Gamma");
// lot 901 "Beta'Q" has no note, lot 903 is of AX.
class CercaLottoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Outgoing lines reach their lot in two ways. Lot 900 has no extra variant and is tied to
        // U-10 by the packing; lots 901 and 903 are matched by article and extra variant. EX1
        // appears on both lines of U-10 but belongs to a lot of AX, so matching the variant
        // without the article would give AL the wrong lot.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente) VALUES"
            "  ('F1', 'Fornitore Uno', true, false), ('C1', 'Cliente Uno', false, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
            "  ('AL', 'Lamiera', 'MP'), ('AX', 'Altro', 'MP');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto) VALUES"
            "  (50, 'B-77', '2026-03-02', 'F1'), (51, 'X-1', '2026-03-05', 'F1');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, per_conto_lavoro)"
            "  VALUES (300, 'F1', '2026-02-01', false);"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  quantita, prezzo_unitario, stato_riga) VALUES (300, 1, 1, 'AL', 10, 5, 0);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita,"
            "  id_ordine_fornitore, ordine_fornitore_numero_riga) VALUES (50, 1, 'AL', 5, 300, 1),"
            "  (51, 1, 'AL', 2, NULL, NULL);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, id_ddt_ingresso,"
            "  codice_lotto_fornitore, codice_variante_extra) VALUES"
            "  (900, 'AL', 50, 'LF-Alfa', NULL), (901, 'AL', NULL, 'Beta''Q', 'EX2'),"
            "  (902, 'AL', 51, 'lf-Gamma', NULL), (903, 'AX', 50, 'LF-Alfa', 'EX1');"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, codice_soggetto) VALUES"
            "  (10, 'U-10', 'C1'), (11, 'U-11', 'C1');"
            "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, codice_variante,"
            "  codice_variante_extra, id_ordine_cliente) VALUES"
            "  (10, 1, 'AL', 'V1', 'EX1', 500), (10, 2, 'AX', NULL, 'EX1', 500),"
            "  (11, 1, 'AL', NULL, 'EX2', 501), (11, 2, 'AL', NULL, NULL, 502);"
            "INSERT INTO packing (id_packing, id_ddt_uscita, codice_soggetto) VALUES (20, 10, 'C1');"
            "INSERT INTO packing_righe (id_packing, codice_articolo, id_lotto_materiale) VALUES (20, 'AL', 900);");
    }

    // "lot/supplier lot/order" of each row; a row without lot shows 0.
    static QString righe(const RowSet& r) {
        // Serves both searches: the last field is the customer order if the result has that
        // column, otherwise the supplier order. A null order leaves it empty, as in "901/Beta'Q/".
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << QString("%1/%2/%3")
                       .arg(r.at(i, "id_lotto_materiale").asInteger())
                       .arg(r.at(i, "codice_lotto_fornitore").asString(),
                            r.value(i, r.indexOf("id_ordine_cliente") >= 0 ? "id_ordine_cliente"
                                                                            : "id_ordine_fornitore")
                                .toString());
        return out.join(';');
    }
};

TEST_F(CercaLottoTest, LottiConsegnatiDellArticoloPerCriterio) {
    const QString tutte = "900/LF-Alfa/500;901/Beta'Q/501;0//502";
    struct Caso {
        const char* nome;
        CriteriCliente criteri;
        QString attese;
    };
    // Criteria add up here: U-11 leaves lot 901 and the line without lot, "alfa" fits only lot
    // 900, so together they find nothing. A text of blanks counts as empty.
    const std::vector<Caso> casi{
        {"nessun criterio: solo l'articolo mostrato", {}, tutte},
        {"ordine", {.ordineCliente = {true, "500"}}, "900/LF-Alfa/500"},
        {"ordine spuntato ma vuoto: nessuna condizione", {.ordineCliente = {true, " "}}, tutte},
        {"ordine non spuntato", {.ordineCliente = {false, "500"}}, tutte},
        {"variante extra", {.variante = {true, "EX2"}}, "901/Beta'Q/501"},
        {"variante vuota", {.variante = {true, ""}}, tutte},
        {"codice ddt", {.ddt = {true, "U-11"}}, "901/Beta'Q/501;0//502"},
        {"lotto fornitore contenuto, maiuscole ignorate, apice legato", {.lottoFornitore = {true, "beta'q"}},
         "901/Beta'Q/501"},
        {"ddt e lotto insieme", {.ddt = {true, "U-11"}, .lottoFornitore = {true, "alfa"}}, ""},
    };
    for (const Caso& c : casi) EXPECT_EQ(righe(CercaLottiCliente(db(), "AL", c.criteri)), c.attese) << c.nome;
    // AX is on the same note and order as lot 900, yet only its own lot comes back.
    EXPECT_EQ(righe(CercaLottiCliente(db(), "AX", {})), "903/LF-Alfa/500");
}

TEST_F(CercaLottoTest, LottiFornitoreUnSoloCriterioLUltimoVince) {
    // Lots 901 and 902 are listed although no purchase order leads to them; 903 is on note B-77
    // but belongs to AX.
    const QString tutte = "900/LF-Alfa/300;901/Beta'Q/;902/lf-Gamma/";
    struct Caso {
        const char* nome;
        CriteriFornitore criteri;
        QString attese;
    };
    // Here one criterion replaces another instead of narrowing it. "b-7" fits lot 900 and "GAMMA"
    // fits 902, so both together would find nothing, yet 902 is returned. An empty order does not
    // displace the note, and "30" finds order 300 because the number is compared as contained
    // text.
    const std::vector<Caso> casi{
        {"nessun criterio: i lotti dell'articolo", {}, tutte},
        {"bolla contenuta", {.ddt = {true, "b-7"}}, "900/LF-Alfa/300"},
        {"bolla e lotto: vince il lotto", {.ddt = {true, "b-7"}, .lottoFornitore = {true, "GAMMA"}},
         "902/lf-Gamma/"},
        {"ordine come testo", {.ordineFornitore = {true, "30"}}, "900/LF-Alfa/300"},
        {"ordine vuoto: vale la bolla", {.ddt = {true, "x-1"}, .ordineFornitore = {true, ""}}, "902/lf-Gamma/"},
        {"criterio non spuntato", {.lottoFornitore = {false, "gamma"}}, tutte},
    };
    for (const Caso& c : casi) EXPECT_EQ(righe(CercaLottiFornitore(db(), "AL", c.criteri)), c.attese) << c.nome;
}

TEST_F(CercaLottoTest, FinestraEFrame) {
    TFormCercaLotto finestra;
    // "Inserisci" without clicking a row: 1 with lot 0 and empty texts.
    QTimer::singleShot(0, &finestra, [&] {
        // Runs once the dialog's event loop has started; the frame is fetched here because the
        // window creates its content for the search being opened.
        TFrameCercaLottoCliente* f = finestra.FrameCliente();
        f->chkOrdineCliente->setChecked(true);   // empty: no condition
        f->btnCerca->click();
        EXPECT_EQ(f->Lotti().rowCount(), 3);
        finestra.btnInserisci->click();
    });
    ASSERT_EQ(finestra.ApriperRicerca("AL", ""), TFormCercaLotto::EsitoInserisci);
    // The frame outlives the closing of the dialog, so the caller can still read the selection
    // from it.
    TFrameCercaLottoCliente* cliente = finestra.FrameCliente();
    EXPECT_EQ(cliente->editCodiceArticolo->text(), "AL");
    EXPECT_EQ(cliente->IdLottoSelezionato(), 0);
    EXPECT_EQ(cliente->CodiceVarianteExtraSelezionata(), "");
    cliente->SelezionaRiga(0);
    EXPECT_EQ(cliente->IdLottoSelezionato(), 900);
    // Both variants come from the outgoing line: lot 900 itself has no extra variant.
    EXPECT_EQ(cliente->CodiceVarianteSelezionata(), "V1");
    EXPECT_EQ(cliente->CodiceVarianteExtraSelezionata(), "EX1");
    cliente->SelezionaRiga(2);   // a row without lot selects lot 0
    EXPECT_EQ(cliente->IdLottoSelezionato(), 0);

    // The supplier frame searches when it opens and at each keystroke, with only the criterion clicked into.
    QTimer::singleShot(0, &finestra, [&] {
        TFrameCercaLottoFornitore* f = finestra.FrameFornitore();
        EXPECT_EQ(f->Lotti().rowCount(), 3);
        f->chkDdt->setChecked(true);
        // Changing the text is enough to search; no button is pressed.
        f->editDdt->setText("b-7");
        EXPECT_EQ(righe(f->Lotti()), "900/LF-Alfa/300");
        f->SelezionaRiga(0);
        EXPECT_EQ(f->IdLottoSelezionato(), 900);
        // A real click is needed, since clicking into the field is what moves the tick. "b-7"
        // stays written in the other field but no longer counts.
        QTest::mouseClick(f->editLottoFornitore, Qt::LeftButton);
        EXPECT_TRUE(f->chkLottoFornitore->isChecked());
        EXPECT_FALSE(f->chkDdt->isChecked());
        QTest::keyClicks(f->editLottoFornitore, "gam");
        EXPECT_EQ(righe(f->Lotti()), "902/lf-Gamma/");
        // A new search drops the earlier selection, so lot 900 cannot be returned once it is off
        // the list.
        EXPECT_EQ(f->IdLottoSelezionato(), 0);
        f->SelezionaRiga(0);
        finestra.btnInserisci->click();
    });
    ASSERT_EQ(finestra.ApriperRicercaFornitore("F1", "AL", "Lamiera"), TFormCercaLotto::EsitoInserisci);
    // Opening for a supplier leaves no customer frame, so the pointer taken above must not be used
    // from here on.
    EXPECT_FALSE(finestra.FrameCliente());
    // The selection made inside the dialog is lot 902, the only row left by "gam".
    EXPECT_EQ(finestra.FrameFornitore()->CodiceLottoFornitoreSelezionato(), "lf-Gamma");
    EXPECT_EQ(finestra.FrameFornitore()->IdLottoSelezionato(), 902);
    EXPECT_EQ(finestra.FrameFornitore()->CodiceSoggetto(), "F1");

    // The same window goes back to the customer search and is cancelled, so an earlier "Inserisci"
    // must not carry over into the result.
    QTimer::singleShot(0, &finestra, [&] { finestra.btnAnnulla->click(); });
    EXPECT_EQ(finestra.ApriperRicerca("AL", ""), TFormCercaLotto::EsitoAnnulla);
}

}  // namespace
