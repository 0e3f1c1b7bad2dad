/*
 * Checks price lists at three levels: the pure rules, the database operations on revisions and
 * prices, and the window that calls them. The first fixture seeds list L1 at revision 0, and the
 * second derives from it and opens the window through the registry on the same data. Most tests
 * compare the stored rows before and after an operation, since a refused or failed one has to
 * leave them as they were. Dialog answers are queued in risposte() before the action that asks,
 * and the requests are counted afterwards to tell a plain confirmation from one followed by an
 * error.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/listini/Listini.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/listini/TFormGestioneListini.h"
#include "masterdata/listini/TFormImportaListino.h"
#include "shared_units/KvaDBUtils.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include "support/SessioneInAttesa.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Fixture with the database alone. Its seed covers both kinds of price row: A1 is priced for any
// article revision (-1) with two quantity breaks, A2 for its revision 2 with one.
class ListiniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Parents are inserted before the rows that name them. Validity dates are relative to the
        // current day, so revision 0 is in force whenever the tests run.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
            "  ('A1', 'Vite M6', 'MP'), ('A2', 'Dado M8', 'MP'), ('B7', 'Rondella', 'PR');"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al)"
            "  VALUES ('L1', 0, 'Listino base', current_date - 10, current_date + 300);"
            "INSERT INTO articoli_x_listino VALUES ('L1', 0, 'A1', -1, 1, 9.9900), ('L1', 0, 'A1', -1, 10, 9),"
            "  ('L1', 0, 'A2', 2, 1, 3.0000);");
    }
    void TearDown() override {
        // The registry outlives a test, so the windows registered by the derived fixture are
        // removed here for both fixtures.
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Knows two tables: "listini" counts the lists, and whatever other name is passed counts the
    // prices. Another table needs its own branch, or its count would silently be that of the
    // prices.
    int conta(const char* tabella) {
        return tabella == QStringLiteral("listini") ? db().scalar<int>("SELECT count(*) FROM listini")
                                                    : db().scalar<int>("SELECT count(*) FROM articoli_x_listino");
    }
    // Revisions 1 and 2 of L1 besides 0, as a list revised twice.
    void treRevisioni() {
        // Revision 2 has both flags set to true, the opposite of what a new revision should get,
        // so a test can tell a copied flag from a default. Revision 1 has no prices, and revision
        // 0 keeps its seeded dates.
        db().execScript(
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al,"
            "  listino_default, includi_iva) VALUES"
            "  ('L1', 1, 'Listino base', current_date - 5, current_date - 3, false, false),"
            "  ('L1', 2, 'Listino base', current_date - 2, make_date(extract(year from current_date)::int, 12, 31),"
            "   true, true);"
            "INSERT INTO articoli_x_listino VALUES ('L1', 2, 'A1', -1, 1, 12.5), ('L1', 2, 'A2', 2, 5, 4);");
    }
};

// ---- the rules ---------------------------------------------------------------------------

TEST(ListiniRegole, VariazioneInDecimaleEsatto) {
    // Prices and percentages are held as text and turned into Decimal at the call, so no binary
    // fraction gets in before the calculation.
    struct Caso {
        const char* prezzo;
        const char* percentuale;
        bool arrotonda;
        const char* atteso;
    };
    // Plain results keep four decimals: 0.3333 x 1.3333 = 0.44438889 gives 0.4444. With rounding
    // the result is a whole number and a half goes to the even neighbour: 1.50 gives 2, but 4.50
    // gives 4 and not 5. A negative percentage lowers the price: 10 x 0.875 = 8.75.
    for (auto c : {Caso{"9.9900", "10", false, "10.9890"}, Caso{"9.9900", "10", true, "11"},
                   Caso{"1.0000", "50", true, "2"}, Caso{"3.0000", "50", true, "4"},
                   Caso{"0.3333", "33.33", false, "0.4444"}, Caso{"10", "-12.5", false, "8.75"}}) {
        EXPECT_EQ(listini::variaPrezzo(Decimal(c.prezzo), Decimal(c.percentuale), c.arrotonda),
                  Decimal(c.atteso))
            << c.prezzo << " " << c.percentuale;
    }
}

TEST(ListiniRegole, DomandeERicerca) {
    EXPECT_EQ(listini::domandaEliminaListino("L1", 2), "Eliminare il listino L1 a revisione 2?");
    // Revision -1 stands for any revision, so the question leaves it out instead of showing the
    // number to the user.
    EXPECT_EQ(listini::domandaEliminaArticolo("A1", -1), "Confermi Eliminazione articolo:A1?");
    EXPECT_EQ(listini::domandaEliminaArticolo("A1", 3), "Confermi Eliminazione articolo:A1 alla revisione:3?");
    // The text is looked for anywhere in the code or in the description, ignoring case; one of the
    // two is enough.
    EXPECT_TRUE(listini::articoloCorrisponde("VITE-M6", "Vite testa", "m6"));
    EXPECT_TRUE(listini::articoloCorrisponde("X", "Vite testa", "TESTA"));
    EXPECT_FALSE(listini::articoloCorrisponde("X", "Vite", "dado"));
    // A list may not be imported into itself, meaning the same code and the same revision
    // together. Another revision of the same list is a valid source.
    EXPECT_FALSE(listini::importazioneAmmessa("L1", 0, "L1", 0));
    EXPECT_TRUE(listini::importazioneAmmessa("L1", 1, "L1", 0));
    EXPECT_TRUE(listini::importazioneAmmessa("L2", 0, "L1", 0));
}

// Revising creates the next number from today and closes the revision it starts from on the day
// before, so the two periods neither overlap nor leave a gap.
TEST_F(ListiniTest, RevisioneDaOggiConGliStessiPrezzi) {
    treRevisioni();
    EXPECT_EQ(listini::revisiona(db(), "L1", 2), 3);
    // The dates are compared inside the query, so the server's current_date is measured against
    // itself and the client's clock plays no part.
    auto revisione = db().query("SELECT validita_dal = current_date AS da_oggi,"
                                " validita_al = make_date(extract(year from current_date)::int, 12, 31) AS fine_anno,"
                                " listino_default, includi_iva FROM listini WHERE codice_listino = 'L1'"
                                " AND revisione_listino = 3");
    ASSERT_EQ(revisione.rowCount(), 1);
    EXPECT_TRUE(revisione.at(0, "da_oggi").asBoolean());
    EXPECT_TRUE(revisione.at(0, "fine_anno").asBoolean());
    EXPECT_FALSE(revisione.at(0, "listino_default").asBoolean());   // the table's defaults, not copied
    EXPECT_FALSE(revisione.at(0, "includi_iva").asBoolean());
    EXPECT_TRUE(db().scalar<bool>("SELECT validita_al = current_date - 1 FROM listini"
                                  " WHERE codice_listino = 'L1' AND revisione_listino = 2"));
    // EXCEPT finds prices of revision 2 that are missing from 3, and would not notice extra ones
    // in 3. The row count that follows closes that side, so together they prove the two sets
    // equal.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM (SELECT codice_articolo, revisione_articolo, quantita, prezzo"
                               " FROM articoli_x_listino WHERE revisione_listino = 2 EXCEPT"
                               " SELECT codice_articolo, revisione_articolo, quantita, prezzo"
                               " FROM articoli_x_listino WHERE revisione_listino = 3) d"),
              0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE revisione_listino = 3"), 2);
}

// Revision 2 exists already, so revising 1 cannot create its successor. The failure must also undo
// the closing date of the revision being revised.
TEST_F(ListiniTest, RevisionareUnaRevisioneVecchiaNonCambiaNulla) {
    treRevisioni();
    // All revisions and their end dates are gathered into one text, so a shifted date or an added
    // revision would show in a single comparison.
    const QString prima = db().scalar<QString>("SELECT string_agg(revisione_listino || ':' || validita_al, ',' "
                                               "ORDER BY revisione_listino) FROM listini");
    const int prezzi = conta("articoli_x_listino");
    EXPECT_THROW(listini::revisiona(db(), "L1", 1), EDatabaseError);
    // A transaction left open after the exception would swallow the caller's next statements.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(revisione_listino || ':' || validita_al, ',' "
                                   "ORDER BY revisione_listino) FROM listini"),
              prima);
    EXPECT_EQ(conta("articoli_x_listino"), prezzi);
}

// Covers two nulls that are treated differently: a null quantity is refused, while a null article
// revision is stored as -1.
TEST_F(ListiniTest, SalvataggioPrezziSenzaRevisioneEQuantita) {
    RowSet revisioni = listini::leggiRevisioni(db(), "L1");
    // B7 has no prices in the list, so the set starts empty and holds just the rows added below.
    RowSet prezzi = listini::leggiPrezzi(db(), "L1", 0, "B7", -1);
    const int r = listini::aggiungiPrezzo(prezzi, "L1", 0, "B7", QVariant());
    prezzi.setValue(r, "prezzo", QVariant::fromValue(Decimal("7.25")));

    // A break without quantity is refused before anything is written.
    const int senzaQuantita = listini::aggiungiPrezzo(prezzi, "L1", 0, "B7", QVariant());
    prezzi.setValue(senzaQuantita, "quantita", QVariant());
    // Caught by hand instead of with EXPECT_THROW because the message matters too. FAIL() reports
    // the case where the save goes through.
    try {
        listini::salva(db(), revisioni, {&prezzi});
        FAIL() << "salvato senza quantita";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), listini::ErroreQuantitaNulla);
    }
    // The first row is valid and still absent from the table: all rows are checked before the
    // first one is written.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE codice_articolo = 'B7'"), 0);
    // Both rows are still pending after the refusal, so the user can correct the quantity without
    // typing the prices again.
    EXPECT_EQ(prezzi.pendingCount(), 2);

    // This row was never stored, so deleting it withdraws it from the pending work. The valid row
    // then goes through alone.
    prezzi.deleteRow(senzaQuantita);
    // Set to null explicitly to exercise the conversion made by the save, whatever value the new
    // row was given when it was added.
    prezzi.setValue(r, "revisione_articolo", QVariant());
    listini::salva(db(), revisioni, {&prezzi});
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM articoli_x_listino WHERE codice_articolo = 'B7'"), -1);
    EXPECT_FALSE(prezzi.hasPendingUpdates());
    // A row for any revision prices every revision of the article.
    for (const char* revisione : {"-1", "0", "4"})
        EXPECT_EQ(KvaDBUtils::GetPrezzoListino(db(), "L1", "B7", revisione, Decimal(1), QDate::currentDate()),
                  Decimal("7.25"))
            << revisione;
}

// Another station revises the list (its revision 0 now ends yesterday) and
// holds the row until its commit; our copy of revision 0, read before, only
// renames it. Ours waits, then is refused: written, it would stretch the
// old revision over the new one again.
TEST_F(ListiniTest, TestataSuperataDaUnAltraStazioneRifiutataSenzaScrivere) {
    // Read before the other station writes. These remembered values are what make the later
    // conflict detectable.
    RowSet revisioni = listini::leggiRevisioni(db(), "L1");
    revisioni.setValue(0, "descrizione_listino", QString("Rinominato"));

    auto stazione = altraConnessione();
    // The unit of work stays open on the second connection, so its update keeps the row locked
    // until the commit.
    UnitOfWork altra(*stazione);
    stazione->exec("UPDATE listini SET validita_al = current_date - 1 WHERE codice_listino = 'L1'");
    auto osservatore = altraConnessione();
    // The save runs while the other transaction still holds the row. A further connection is
    // passed in because the first two are both engaged at that moment.
    const auto esito =
        dopoLAltraStazione(db(), *osservatore, altra, [&] { listini::salva(db(), revisioni, {}); });
    // Checks that the save really had to wait. If it had gone through before the other update, the
    // refusal would not have been put to the test.
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio(), "Il record è stato modificato o eliminato da un altro utente");
    // Both halves matter: the description is still the old one, so our write was dropped, and the
    // end date is the one set by the other station.
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_listino || ' ' || (validita_al = current_date - 1)::text"
                                   " FROM listini WHERE codice_listino = 'L1'"),
              "Listino base true");
    // The renaming stays pending, so a refusal does not discard what the user typed.
    EXPECT_TRUE(revisioni.hasPendingUpdates());

    // Read again it saves, and saves once more over its own write.
    revisioni = listini::leggiRevisioni(db(), "L1");
    // Two rounds on the same set. The second succeeds only if the first save also brought the
    // remembered values up to date; otherwise the list would take its own write for someone
    // else's.
    for (const char* nome : {"Rinominato", "Rinominato due"}) {
        revisioni.setValue(0, "descrizione_listino", QString(nome));
        listini::salva(db(), revisioni, {});
    }
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_listino || ' ' || (validita_al = current_date - 1)::text"
                                   " FROM listini WHERE codice_listino = 'L1'"),
              "Rinominato due true");
}

TEST_F(ListiniTest, CodiceVuotoNonSiSalva) {
    // Reading with an empty code gives the columns to work with, and the new list then becomes row
    // 0.
    RowSet revisioni = listini::leggiRevisioni(db(), QString());
    listini::nuovoListino(revisioni);
    // A code of spaces counts as empty; a plain test for an empty string would let it through.
    revisioni.setValue(0, "codice_listino", "  ");
    try {
        listini::salva(db(), revisioni, {});
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), listini::ErroreCodiceListino);
    }
    // The same row set is corrected and saved, so the refusal must not have left it unusable.
    revisioni.setValue(0, "codice_listino", "L9");
    listini::salva(db(), revisioni, {});
    // One text for three defaults of a new list: currency "Euro", revision 0 and not the default
    // list.
    EXPECT_EQ(db().scalar<QString>("SELECT valuta_listino || revisione_listino || listino_default FROM listini"
                                   " WHERE codice_listino = 'L9'"),
              "Euro0false");
}

// Importing replaces the prices of the destination as a whole: they are deleted first and copied
// afterwards, in one transaction.
TEST_F(ListiniTest, ImportazioneSostituisceIPrezziOppureNiente) {
    // L2 starts with a price for B7, which L1 does not have, so its absence later proves
    // replacement and not merging.
    db().execScript("INSERT INTO listini (codice_listino, revisione_listino) VALUES ('L2', 0);"
                    "INSERT INTO articoli_x_listino VALUES ('L2', 0, 'B7', -1, 1, 1);");
    // Source first, destination second. Swapping the pairs would overwrite L1 with the single
    // price of L2.
    listini::importa(db(), "L1", 0, "L2", 0);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || '/' || revisione_articolo || '/' || quantita,"
                                   " ',' ORDER BY codice_articolo, quantita) FROM articoli_x_listino"
                                   " WHERE codice_listino = 'L2'"),
              "A1/-1/1,A1/-1/10,A2/2/1");

    // A destination that does not exist fails on its key: the delete is undone too.
    EXPECT_THROW(listini::importa(db(), "L2", 0, "L1", 7), EDatabaseError);
    EXPECT_THROW(listini::importa(db(), "L1", 0, "NESSUNO", 0), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE codice_listino = 'L2'"), 3);
}

// Adds found articles to a list in one piece. The list has to exist in the database beforehand,
// since its prices refer to it.
TEST_F(ListiniTest, ArticoliTrovatiSoloSuListinoSalvatoETuttiONessuno) {
    // The revision is null in each found row, as for articles picked without one, and is stored as
    // -1.
    RowSet trovati = db().query("SELECT codice_articolo, NULL::integer AS revisione_articolo FROM articoli"
                                " WHERE codice_articolo IN ('B7', 'A2') ORDER BY codice_articolo DESC");
    try {
        listini::inserisciArticoli(db(), "NUOVO", 0, trovati);
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), listini::ErroreSalvaPrima);
    }
    // A2 at quantity 1 is listed only with revision 2: as any revision (-1) it is new.
    listini::inserisciArticoli(db(), "L1", 0, trovati);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE revisione_articolo = -1"
                               " AND quantita = 1 AND prezzo = 0"),
              2);
    // Again: B7 is there already, so nothing of the second insertion stays.
    const int prima = conta("articoli_x_listino");
    EXPECT_THROW(listini::inserisciArticoli(db(), "L1", 0, trovati), EDatabaseError);
    // The count is unchanged, so the failed insertion left none of its rows behind.
    EXPECT_EQ(conta("articoli_x_listino"), prima);
}

// ---- the window --------------------------------------------------------------------------

class FinestraListiniTest : public ListiniTest {
protected:
    // Opens the window by its registered name, the way the program does, on top of the data of the
    // base fixture. A class missing from the registry or of another type gives null and stops the
    // test here.
    void SetUp() override {
        ListiniTest::SetUp();
        registraFinestreAnagrafiche();
        f = qobject_cast<TFormGestioneListini*>(registroFinestre().apri("TFormGestioneListini", nullptr));
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The window goes before the database it reads from. Through the QPointer, a window
        // already destroyed shows up as null, and deleting null does nothing.
        delete f.data();
        ListiniTest::TearDown();
    }
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    // Makes the article's row current, because the prices shown depend on the focused article. The
    // assertion catches a window left without a price set; being fatal, it ends this helper but
    // not the test that calls it.
    void focalizzaArticolo(const QString& codice) {
        for (int i = 0; i < f->Articoli().rowCount(); ++i)
            if (f->Articoli().at(i, "codice_articolo").asString() == codice) f->gridArticoli->impostaRigaCorrente(i);
        ASSERT_TRUE(f->PrezziArticolo());
    }
    // Text of the latest dialog, or an empty string when none was opened, so it can be streamed
    // into a failure message without checking first.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    QPointer<TFormGestioneListini> f;
};

TEST_F(FinestraListiniTest, ApertaDalRegistroMostraIlListino) {
    EXPECT_EQ(f->windowTitle(), "Descrizione Listino Listino base");
    EXPECT_EQ(f->editCodiceListino->text(), "L1");
    // Three price rows make two articles: the breaks of A1 are grouped under one line.
    EXPECT_EQ(f->Articoli().rowCount(), 2);
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_EQ(f->actElimina->text(), "&Elimina Listino");
    EXPECT_EQ(f->actStampa->text(), "&Stampa Listino");

    // The search hides rows in the view and leaves the data as it is. A1 is "Vite M6" and
    // disappears, A2 is "Dado M8" and stays. Rows are translated to view positions first, as
    // sorting could place them differently.
    f->editRicercaArticoli->setText("dado");
    EXPECT_TRUE(f->gridArticoli->vista()->isRowHidden(f->gridArticoli->indiceVista(0).row(), {}));
    EXPECT_FALSE(f->gridArticoli->vista()->isRowHidden(f->gridArticoli->indiceVista(1).row(), {}));
}

TEST_F(FinestraListiniTest, RevisionaDallaFinestraEVecchiaRevisioneSolaLettura) {
    treRevisioni();
    // The revisions were inserted behind the window's back, so it is opened again, on revision 2.
    f->ApriPerModifica({"L1", 2});
    risposte().push(Dlg::Si);
    azione("actRevisionaListino")->trigger();
    // A single request means that the confirmation was all there was; a failure would have added
    // an error dialog.
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Creare una nuova Revisione per il Listino?");
    EXPECT_EQ(f->editRevisione->text(), "3");
    EXPECT_TRUE(f->RevisioneRecente());
    EXPECT_EQ(f->Revisioni().rowCount(), 4);

    // Revision 1 has a next one: the error is shown after the rollback, nothing changes.
    f->gridRevisioni->impostaRigaCorrente(2);
    // Revisions are listed newest first, 3, 2, 1, 0, so row 2 is revision 1. Moving to it switches
    // the whole window to that revision.
    EXPECT_EQ(f->editRevisione->text(), "1");
    EXPECT_FALSE(f->RevisioneRecente());
    // Prices of a superseded revision can be read but not changed, and the button for adding one
    // disappears as well.
    EXPECT_TRUE(f->gridPrezzi->modello()->solaLettura());
    EXPECT_FALSE(f->navBarPrezzi->nbiAggiungi->isVisible());
    risposte().azzera();
    risposte().push(Dlg::Si);
    azione("actRevisionaListino")->trigger();
    // Two requests this time: the confirmation, which is asked for an old revision too, and then
    // the error.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM listini"), 4);
    EXPECT_FALSE(db().inTransaction());
}

// The variation applies to all breaks of the focused article and stays pending until the save.
TEST_F(FinestraListiniTest, EseguiArrotondaESalva) {
    focalizzaArticolo("A1");
    f->editVariazione->setText("10");
    f->btnEsegui->click();
    EXPECT_EQ(f->PrezziArticolo()->at(0, "prezzo").asDecimal(), Decimal("10.9890"));
    EXPECT_EQ(f->Stato(), fgInEdit);
    // Takes the prices back to the stored ones. Without this, the second run would add 10% to
    // 10.9890 instead of starting again from 9.99.
    f->PrezziArticolo()->cancelUpdates();

    f->checkArrotonda->setChecked(true);
    f->btnEsegui->click();
    EXPECT_EQ(f->PrezziArticolo()->at(0, "prezzo").asDecimal(), Decimal(11));
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // Both breaks are rounded to whole numbers: 9.99 becomes 10.989 and then 11, while 9 becomes
    // 9.9 and then 10.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(prezzo::text, ',' ORDER BY quantita) FROM articoli_x_listino"
                                   " WHERE codice_articolo = 'A1'"),
              "11,10");
    EXPECT_EQ(f->Stato(), fgIniziale);
}

// A new list exists on screen before it exists in the database. Inserting articles is refused
// until the save and accepted right after it, from the same window.
TEST_F(FinestraListiniTest, ArticoliTrovatiSuListinoNonSalvato) {
    azione("actNuovo")->trigger();
    EXPECT_EQ(f->Stato(), fgInEdit);
    f->editCodiceListino->setText("NUOVO");
    f->btnInserisciArticoliTrovati->click();
    // The text is compared letter by letter, so the spelling here must follow the one in the
    // program.
    EXPECT_EQ(ultimoMessaggio(), "Effetture Salvattaggio Prima dell'inserimento articoli");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE codice_listino = 'NUOVO'"), 0);

    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    f->btnInserisciArticoliTrovati->click();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // No search was entered in the article register, so all three seeded articles are taken.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE codice_listino = 'NUOVO'"), 3);
    EXPECT_EQ(f->Articoli().rowCount(), 3);
}

TEST_F(FinestraListiniTest, QuantitaNullaNonSalva) {
    focalizzaArticolo("A2");
    f->navBarPrezzi->nbiAggiungi->trigger();
    RowSet* prezzi = f->PrezziArticolo();
    ASSERT_EQ(prezzi->rowCount(), 2);
    // A new break takes the revision of the focused article, 2 here and not the general -1;
    // otherwise it would price something else than the line it was added under.
    EXPECT_EQ(prezzi->at(1, "revisione_articolo").asInteger(), 2);
    prezzi->setValue(1, "quantita", QVariant());
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserita quantita nulla per il listino vendita");
    // The seeded break is still the only one stored, and the window keeps reporting unsaved
    // changes, so the user can fill in the quantity and try again.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE codice_articolo = 'A2'"), 1);
    EXPECT_TRUE(f->DatiModificati());
}

// Removing an article deletes all its breaks at once, or none of them if the database objects.
TEST_F(FinestraListiniTest, EliminaArticoloInUnaUnitaDiLavoro) {
    focalizzaArticolo("A1");
    risposte().push(Dlg::Si);
    f->nbiEliminaArticolo->trigger();
    // A1 is priced for any revision, so the question names the article alone. value(0) gives an
    // empty request when no dialog came up, where an index would be out of range.
    EXPECT_EQ(risposte().richieste().value(0).testo, "Confermi Eliminazione articolo:A1?");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE codice_articolo = 'A1'"), 0);
    EXPECT_EQ(f->Articoli().rowCount(), 1);

    // A failing delete leaves every break.
    db().execScript(
        "CREATE FUNCTION prova_blocca() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'prezzo bloccato'; END $$;"
        "CREATE TRIGGER blocca BEFORE DELETE ON articoli_x_listino FOR EACH ROW EXECUTE FUNCTION prova_blocca();"
        "INSERT INTO articoli_x_listino VALUES ('L1', 0, 'A2', 2, 5, 2.5);");
    // The trigger and the second break of A2 were created directly in the database; opening the
    // list again brings that break into the window.
    f->ApriPerModifica({"L1", 0});
    focalizzaArticolo("A2");
    ASSERT_EQ(f->PrezziArticolo()->rowCount(), 2);
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->nbiEliminaArticolo->trigger();
    // The confirmation and then the error. Both breaks are still stored and no transaction is left
    // open.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_listino WHERE codice_articolo = 'A2'"), 2);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(FinestraListiniTest, EliminaListinoMostraGliErrori) {
    // The trigger sits on listini and not on the prices, so the prices can be deleted and the
    // failure comes afterwards, at the list itself. This is the order in which a missing rollback
    // would lose data.
    db().execScript("CREATE FUNCTION prova_blocca() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$ BEGIN RAISE EXCEPTION 'listino bloccato'; END $$;"
                    "CREATE TRIGGER blocca BEFORE DELETE ON listini FOR EACH ROW EXECUTE FUNCTION prova_blocca();");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[0].testo, "Eliminare il listino L1 a revisione 0?");
    EXPECT_EQ(risposte().richieste()[1].tipo, Dlg::TipoErrore);
    EXPECT_EQ(conta("articoli_x_listino"), 3);   // the prices' delete is rolled back too

    // With the trigger gone the same action goes through, and the list and its prices both
    // disappear.
    db().exec("DROP TRIGGER blocca ON listini");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(conta("listini"), 0);
    EXPECT_EQ(conta("articoli_x_listino"), 0);
}

// Runs the import through its modal dialog: a refused choice, a valid one, and leaving without
// importing.
TEST_F(FinestraListiniTest, ImportaDalDialogo) {
    db().execScript("INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino)"
                    "  VALUES ('L2', 0, 'Listino estero');"
                    "INSERT INTO articoli_x_listino VALUES ('L2', 0, 'B7', -1, 1, 1.5);");
    // Queued ahead, because ImportaListino() does not return until the dialog is closed and
    // nothing can be queued from here in the meantime.
    risposte().push(Dlg::Si);
    conFinestraModale<TFormImportaListino>([&] { f->ImportaListino(); }, [&](TFormImportaListino* d) {
        // The destination itself is refused and the dialog stays.
        d->frameRegistroListini->Posiziona("codice_listino", "L1");
        // The row is focused explicitly after positioning, so that the dialog takes it as the
        // chosen source.
        d->frameRegistroListini->FocalizzaRiga(d->frameRegistroListini->RigaCorrente());
        d->actImportaListino->trigger();
        EXPECT_EQ(ultimoMessaggio(), listini::ErroreStessoListino);
        EXPECT_TRUE(d->isVisible());
        d->frameRegistroListini->Posiziona("codice_listino", "L2");
        d->frameRegistroListini->FocalizzaRiga(d->frameRegistroListini->RigaCorrente());
        EXPECT_EQ(d->editDescrizione->text(), "Listino estero");
        d->actImportaListino->trigger();
    });
    // L1 had three price rows for A1 and A2. It now has the one of L2, so the import replaced
    // them, and the window shows a single article without being reopened.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo, ',') FROM articoli_x_listino"
                                   " WHERE codice_listino = 'L1'"),
              "B7");
    EXPECT_EQ(f->Articoli().rowCount(), 1);

    // Leaving the dialog imports nothing.
    risposte().azzera();
    risposte().push(Dlg::Si);
    conFinestraModale<TFormImportaListino>([&] { f->ImportaListino(); },
                                           [&](TFormImportaListino* d) { d->actEsci->trigger(); });
    // One price in L1 and one in L2, as before the second dialog.
    EXPECT_EQ(conta("articoli_x_listino"), 2);
}

TEST_F(FinestraListiniTest, StampaListinoPrezzi) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/listino_prezzi.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('listino_prezzi', :corpo)",
              {{"corpo", modello.readAll()}});
    const QString pdf = cartellaTemporanea() + "/listino.pdf";
    // The path is the answer to the preview, which writes the PDF there for the checks below.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    const QString testo = testoPdf(pdf);
    // Prices are printed with a decimal comma and two decimals, so the stored 9.9900 is looked for
    // as "9,99". The text is decoded as UTF-8 because of the accented letter in one of the labels.
    for (const char* atteso : {"Descrizione listino :", "Listino base", "Codice: L1", "Rev: 0", "Vite M6", "Rev. 2",
                               "Dado M8", "Prezzo 9,99", "Quantità 10", "Prezzo 3,00"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // The code for any revision is internal and must not reach the printed list, while a real
    // revision, such as 2 for A2, is printed.
    EXPECT_FALSE(testo.contains("Rev. -1")) << testo.toStdString();
}

// Dropping articles from the register writes to the list at once, without a save, and works on its
// latest revision alone.
TEST_F(FinestraListiniTest, TrascinareDaArticoliAggiungeSoloSullUltimaRevisione) {
    PayloadRegistro payload;
    // The payload is built by hand as the register would fill it: where it comes from, its key
    // fields and, for each row, the key values with the fields by name. The null revision means
    // the article in general and is stored as -1.
    payload.registro = f->frameRegistroArticoli->objectName();
    payload.campiChiave = {"codice_articolo", "revisione_articolo"};
    payload.righe.append(
        RigaRegistro{{"B7", QVariant()}, {{"codice_articolo", "B7"}, {"revisione_articolo", QVariant()}}});
    EXPECT_TRUE(f->gridArticoli->rilascia(payload));
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM articoli_x_listino WHERE codice_articolo = 'B7'"), -1);
    EXPECT_EQ(f->Articoli().rowCount(), 3);

    treRevisioni();
    // Opened again after two later revisions were added, revision 0 is no longer the latest. The
    // same payload that was accepted before is now refused.
    f->ApriPerModifica({"L1", 0});
    EXPECT_FALSE(f->RevisioneRecente());
    EXPECT_FALSE(f->gridArticoli->rilascia(payload));
}

}  // namespace
