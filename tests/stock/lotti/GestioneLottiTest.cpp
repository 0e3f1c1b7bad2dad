/*
 * Checks material lots against a freshly seeded database at two levels: the functions of the lotti
 * namespace called directly, and the windows driven through their own buttons, fields and actions.
 * The fixture seeds articles, a delivery note, job orders, lots and stock movements, and the
 * expected ids and quantities below all derive from those rows. Window tests first create the form
 * through the window registry, then search, edit, and save or cancel, reading the outcome from the
 * form's row set, its state and the recorded messages. Where persistence matters, the table is
 * queried again instead of trusting the form.
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "stock/RegistrazioniStock.h"
#include "stock/lotti/TFormGestioneLotti.h"
#include "stock/lotti/TFormInfoLotto.h"
#include "stock/lotti/lotti.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Lot 10 of MAT received with DDT 500 of F01; lots 11 to 14 of PROD made by
// job orders planned to start just before, on, on the day after and two days
// after 2027-03-15; lot 15 with a production code holding a quote.
class GestioneLottiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The movements all belong to C2 and differ by phase and by kind. Phase 10 has 5 good and
        // 3 scrapped, phase 20 has 1.5 scrapped and 2 tied to non-conformity 7, and 9 more have no
        // phase. Changing a quantity here changes the totals expected further down.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            " VALUES ('MAT', 'Materia', 'MP', 'PZ'), ('PROD', 'Prodotto', 'PR', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto) VALUES ('F01', 'Fornitore Uno');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto)"
            " VALUES (500, 'B-IN', '2027-01-10', 'F01');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_prodotta, data_avvio_previsto) VALUES"
            " ('C1', 'PROD', 1, '2027-03-14 23:59'), ('C2', 'PROD', 2, '2027-03-15 00:00'),"
            " ('C3', 'PROD', 3, '2027-03-16 18:00'), ('C4', 'PROD', 4, '2027-03-17 00:00');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto, id_ddt_ingresso,"
            " codice_lotto_fornitore, codice_commessa, codice_lotto_azienda) VALUES"
            " (10, 'MAT', 100, 500, 'LF-1', NULL, NULL), (11, 'PROD', 1, NULL, NULL, 'C1', 'PL-11'),"
            " (12, 'PROD', 2, NULL, NULL, 'C2', 'PL-12'), (13, 'PROD', 3, NULL, NULL, 'C3', 'PL-13'),"
            " (14, 'PROD', 4, NULL, NULL, 'C4', 'PL-1'), (15, 'PROD', 5, NULL, NULL, NULL, 'O''Brien');"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, codice_commessa,"
            " fase, scarto, id_nc_rilevata) VALUES ('PROD', 'M', 5, 'C2', 10, false, NULL),"
            " ('PROD', 'M', 3, 'C2', 10, true, NULL), ('PROD', 'M', 1.5, 'C2', 20, true, NULL),"
            " ('PROD', 'M', 2, 'C2', 20, false, 7), ('PROD', 'M', 9, 'C2', NULL, false, NULL);");
    }
    // The form is deleted before the registry is reset and the base fixture is torn down, so it
    // does not outlive them. Tests that never open it leave the pointer null, and deleting null
    // does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Keeps the order of the rows, so comparing with a list of ids also checks the sorting of the
    // search.
    static std::vector<int> ids(const RowSet& rs) {
        std::vector<int> out;
        for (int r = 0; r < rs.rowCount(); ++r) out.push_back(rs.at(r, "id_lotto_materiale").asInteger());
        return out;
    }

    // Creates the form by its registered name, which is why registration comes first. The cast
    // gives null if the registry returns nothing or a window of another type, and the assertion
    // then reports it.
    void apri() {
        registraFinestreStock();
        f = qobject_cast<TFormGestioneLotti*>(registroFinestre().crea("TFormGestioneLotti", nullptr));
        ASSERT_TRUE(f);
    }

    // Searches as a user would: pick the criterion, choose the article, press the button. The
    // combo entry is found by its item data, the article code, and not by the text it shows.
    void cercaArticolo(const QString& codice) {
        f->rbArticolo->click();
        f->editCodice->setCurrentIndex(f->editCodice->findData(codice));
        f->btnCerca->click();
    }

    // The empty check is needed because last() must not be called on an empty list; no message at
    // all reads as an empty string.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    // Becomes null by itself if the window is destroyed during a test, so the teardown cannot
    // delete it twice.
    QPointer<TFormGestioneLotti> f;
};

TEST_F(GestioneLottiTest, RicercheConValoriLegati) {
    using lotti::Ricerca;
    // The expected ids are in the order returned, highest first. For 15 March, lot 12 (planned at
    // 00:00 that day) and lot 13 (18:00 on the 16th) match, while lot 11 (23:59 on the 14th) and
    // lot 14 (00:00 on the 17th) fall just outside.
    struct Caso { Ricerca ricerca; QVariant valore; std::vector<int> attesi; };
    const std::vector<Caso> casi{
        {Ricerca::DataProduzione, QDate(2027, 3, 15), {13, 12}},   // from D to D + 1, both days whole
        {Ricerca::LottoProduzione, "pl-1", {14}},                    // whole code, any letter case
        {Ricerca::LottoProduzione, "PL-1%", {14, 13, 12, 11}},       // the user's wildcard kept
        {Ricerca::LottoProduzione, "o'brien", {15}},                 // a quote is a character
        {Ricerca::LottoProduzione, "x' OR '1'='1", {}},
        {Ricerca::Articolo, "MAT", {10}},
        {Ricerca::LottoArticolo, "12", {12}},
    };
    // The searched value is printed on failure, since one assertion serves the whole table of
    // cases.
    for (const Caso& c : casi)
        EXPECT_EQ(ids(lotti::cerca(db(), c.ricerca, c.valore)), c.attesi) << c.valore.toString().toStdString();
    // These columns are not stored in the lot: lot 10 leads to delivery note 500, which leads to
    // supplier F01, and the class comes from article MAT.
    const RowSet lotto = lotti::cerca(db(), Ricerca::Articolo, "MAT");
    EXPECT_EQ(lotto.at(0, "fornitore").asString(), "Fornitore Uno");
    EXPECT_EQ(lotto.at(0, "bolla_ingresso").asString(), "B-IN");
    EXPECT_EQ(lotto.at(0, "codice_fornitore").asString(), "F01");
    EXPECT_EQ(lotto.at(0, "codice_classe_articolo").asString(), "MP");
}

TEST_F(GestioneLottiTest, AvanzamentoPerFaseEScartiDellaCommessa) {
    // The ordering fixes row 0 as phase 10 and row 1 as phase 20.
    const RowSet v = db().query("SELECT fase, quantita_giacente_buoni, quantita_giacente_scarto, quantita_giacente_nc"
                                " FROM avanzamento_commessa_per_fase WHERE codice_commessa = 'C2' ORDER BY fase");
    ASSERT_EQ(v.rowCount(), 2);   // the row without a phase is stock, not progress
    EXPECT_EQ(v.at(0, "quantita_giacente_buoni").asDecimal(), Decimal("5"));
    EXPECT_EQ(v.at(0, "quantita_giacente_scarto").asDecimal(), Decimal("3"));
    EXPECT_EQ(v.at(1, "quantita_giacente_nc").asDecimal(), Decimal("2"));
    // Scrap is summed over the phases into a single row: 3 + 1.5 = 4.5. The 2 non-conforming
    // pieces are not part of it.
    const RowSet s = lotti::scarti(db(), "C2");
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.at(0, "quantita_scarti").asDecimal(), Decimal("4.5"));
    EXPECT_EQ(s.at(0, "codice_unita_misura").asString(), "PZ");
    // An empty job order code gives no rows rather than an error.
    EXPECT_TRUE(lotti::scarti(db(), "").isEmpty());
}

TEST_F(GestioneLottiTest, RicercaVuotaAvvisaETieneLaLista) {
    apri();
    EXPECT_EQ(f->windowTitle(), "FormGestioneLotti");
    EXPECT_EQ(f->Stato(), fgInactive);
    EXPECT_FALSE(f->actNuovo->isVisible());
    EXPECT_FALSE(f->actElimina->isVisible());
    // Choosing a criterion enables its own field and disables that of the production lot.
    f->rbDataProduzione->click();
    EXPECT_TRUE(f->editDataProduzione->isEnabled());
    EXPECT_FALSE(f->editLottoProduzione->isEnabled());
    f->editDataProduzione->impostaData(QDate(2027, 3, 15));
    f->btnCerca->click();
    EXPECT_EQ(ids(f->queryRisultatoRicerca()), (std::vector<int>{13, 12}));
    EXPECT_EQ(f->Stato(), fgIniziale);

    // The second pass starts from the state left by a refused search; the list of the last valid
    // search must still be there.
    for (int i = 0; i < 2; ++i) {
        f->editDataProduzione->pulisci();
        f->btnCerca->click();
        EXPECT_EQ(ultimoMessaggio(), "Inserire data produzione");
        EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoInformazione);
        EXPECT_EQ(ids(f->queryRisultatoRicerca()), (std::vector<int>{13, 12}));
    }
    // A valid search after the refusals replaces the list, and upper case still finds the stored
    // O'Brien.
    f->rbLottoProduzione->click();
    f->editLottoProduzione->setText("O'BRIEN");
    f->btnCerca->click();
    EXPECT_EQ(ids(f->queryRisultatoRicerca()), std::vector<int>{15});
}

TEST_F(GestioneLottiTest, SalvaColonneENoteMaNonIDatiDiAltriRecord) {
    apri();
    cercaArticolo("MAT");
    ASSERT_EQ(f->queryRisultatoRicerca().rowCount(), 1);
    // Values that come from other tables are shown but read-only, so saving a lot cannot rename
    // its supplier.
    EXPECT_EQ(f->editNomeFornitore->text(), "Fornitore Uno");
    EXPECT_TRUE(f->editIdLotto->isReadOnly());
    EXPECT_TRUE(f->editNomeFornitore->isReadOnly());
    EXPECT_TRUE(f->editCodiceDdtIngresso->isReadOnly());
    EXPECT_TRUE(f->editTipoArticolo->isReadOnly());
    EXPECT_EQ(f->lblUMLotto->text(), "PZ");

    // The quote must reach the column unchanged, and the expiry is free text, so words are
    // accepted as well as dates.
    f->memoNoteLotto->setPlainText("Nota del lotto");
    f->editCodiceLottoAzienda->setText("AZ'1");
    f->editDataScadenzaProdotto->setText("fine 2028");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);
    const RowSet l = db().query("SELECT * FROM lotti_materiale WHERE id_lotto_materiale = 10");
    EXPECT_EQ(l.at(0, "note_lotto_materiale").asString(), "Nota del lotto");
    EXPECT_EQ(l.at(0, "codice_lotto_azienda").asString(), "AZ'1");
    EXPECT_EQ(l.at(0, "data_scadenza_string").asString(), "fine 2028");
    // Columns not edited must keep their seeded values after the save.
    EXPECT_EQ(l.at(0, "quantita_lotto").asDecimal(), Decimal("100"));
    EXPECT_EQ(l.at(0, "id_ddt_ingresso").asInteger(), 500);
    EXPECT_EQ(db().scalar<QString>("SELECT nome_soggetto FROM clienti_fornitori WHERE codice_soggetto = 'F01'"),
              "Fornitore Uno");
}

TEST_F(GestioneLottiTest, ArticoloVuotoFermaIlSalvataggioETieneLeModifiche) {
    apri();
    cercaArticolo("MAT");
    f->editCodiceArticolo->clear();
    f->memoNoteLotto->setPlainText("tenuta");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Il codice articolo non può essere nullo");
    EXPECT_TRUE(f->DatiModificati());
    // The row stays marked as modified, so the user can correct the article and save again without
    // retyping the note.
    EXPECT_EQ(f->queryRisultatoRicerca().stato(0), RowSet::Stato::Modificata);
    EXPECT_EQ(f->memoNoteLotto->toPlainText(), "tenuta");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo FROM lotti_materiale WHERE id_lotto_materiale = 10"),
              "MAT");

    // Cancel goes back to the rows as read.
    f->actAnnulla->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->editCodiceArticolo->text(), "MAT");
}

TEST_F(GestioneLottiTest, ErroreNellAggiornamentoNonScriveNulla) {
    // The trigger refuses lot 11 only. The search lists 14, 13, 12 and 11, so the other three rows
    // are acceptable on their own and must still not be kept when the fourth fails.
    db().execScript(
        "CREATE FUNCTION test_rifiuta_lotto() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN IF NEW.id_lotto_materiale = 11 THEN RAISE EXCEPTION 'rifiutato'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER test_rifiuta_lotto BEFORE UPDATE ON lotti_materiale"
        " FOR EACH ROW EXECUTE FUNCTION test_rifiuta_lotto();");
    RowSet rs = lotti::cerca(db(), lotti::Ricerca::LottoProduzione, "PL-1%");
    for (int r = 0; r < rs.rowCount(); ++r) rs.setValue(r, "note_lotto_materiale", "scritta");
    EXPECT_THROW(lotti::salva(db(), rs), EDatabaseError);
    // The seed writes no notes, so any count above zero would mean a partial save.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale WHERE note_lotto_materiale IS NOT NULL"), 0);
    // After the failure the changes are still pending in memory, ready for another attempt, and
    // the connection is not left inside a transaction.
    EXPECT_TRUE(rs.hasPendingUpdates());
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(GestioneLottiTest, InfoLottoAncheSenzaDdt) {
    TFormInfoLotto info;
    // Fills the labels without showing the dialog, so they can be read directly.
    info.CaricaLotto(12);   // a production lot: no delivery note
    EXPECT_EQ(info.lblArticolo->text(), "PROD");
    EXPECT_EQ(info.lblDescrizioneArticolo->text(), "Prodotto");
    EXPECT_EQ(info.lblQtaIniziale->text(), "2");
    EXPECT_TRUE(info.lblDDT->text().isEmpty());
    // The same object that held lot 12 now shows lot 10, so the delivery note labels go from empty
    // to filled. The dialog is modal, hence the checks run in the callback while it is open.
    conFinestraModale<TFormInfoLotto>([&] { info.MostraLotto(10); },
                                      [](TFormInfoLotto* d) {
                                          EXPECT_EQ(d->windowTitle(), "Informazione Lotto");
                                          EXPECT_EQ(d->lblDDT->text(), "B-IN");
                                          // The stored 2027-01-10 is shown with the day first.
                                          EXPECT_EQ(d->lblDataDDT->text(), "10/01/2027");
                                          EXPECT_EQ(d->lblFornitore->text(), "Fornitore Uno");
                                          EXPECT_EQ(d->lblLottoFornitore->text(), "LF-1");
                                          EXPECT_EQ(d->lblUnitaMisura->text(), "PZ");
                                          // Comes last because it ends the modal dialog and lets
                                          // the test go on.
                                          d->btnOK->click();
                                      });
}

}  // namespace
