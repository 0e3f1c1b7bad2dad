/*
 * Checks the yearly company calendar from the database up to the screen. The first tests query
 * get_calendario_mese directly, seeding holidays and categories through the fixture's helpers; the
 * next ones check how its rows become coloured days and where the twelve month grids go. The rest
 * drive the page itself, which is loaded in SetUp, edited through its models or row sets, and
 * saved by salva() in a unit of work that plays the host window. Rows inserted by a test after
 * SetUp reach the page only once it loads again.
 */
#include "core/Dialoghi.h"
#include "core/controlli/TKvaCalendar.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/azienda/OrariAziendali.h"
#include "masterdata/azienda/TFrameOrariAziendali.h"
#include "support/DbTest.h"
#include <QAbstractItemDelegate>
#include <QAction>
#include <QDate>
#include <QLabel>
#include <QTabWidget>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The fixed rows: categories 1 "Lavorativo" (white, 16777215) and 2 "Festivo"
// (red, 255); Monday to Friday category 1, Saturday and Sunday category 2.
class OrariTest : public DbTest {
protected:
    // Kept as QVariant so that a NULL from the query stays distinct from 0.
    struct Giorno {
        QVariant stato;
        QVariant colore;
    };
    // Asks for the whole month and filters it down to one date. A gtest ASSERT cannot be used in a
    // function that returns a value, so a wrong row count is recorded with EXPECT and an empty
    // Giorno comes back; its nulls read as 0 through toInt().
    Giorno giorno(const QDate& data) {
        const RowSet r = db().query("SELECT * FROM get_calendario_mese(:m, :a) WHERE data = :d",
                                    {{"m", data.month()}, {"a", data.year()}, {"d", data}});
        EXPECT_EQ(r.rowCount(), 1) << data.toString(Qt::ISODate).toStdString();
        if (r.rowCount() != 1) return {};
        return {r.value(0, 1), r.value(0, 2)};
    }
    // A null QVariant as categoria stores a holiday without a category.
    void festivita(const QString& nome, int g, int m, const QVariant& categoria) {
        db().exec("INSERT INTO festivita (nome_festivita, giorno, mese, id_categoria) VALUES (:n, :g, :m, :c)",
                  {{"n", nome}, {"g", g}, {"m", m}, {"c", categoria}});
    }
    // The INSERT names no columns, so the values must follow the table's order: id, name, colour.
    // Ids 1 and 2 belong to the fixed rows, hence the 3 used by the tests.
    void categoria(int id, const QString& nome, const QVariant& colore) {
        db().exec("INSERT INTO categorie_giorni VALUES (:i, :n, :c)", {{"i", id}, {"n", nome}, {"c", colore}});
    }
};

// ---- the server function ----------------------------------------------------------------

TEST_F(OrariTest, UnaRigaPerGiornoDelMeseInOrdine) {
    struct Caso { int mese; int anno; int giorni; };
    // 2000 is divisible by 400 and so a leap year, while 1900 is divisible by 100 only and has 28
    // days in February. The first element names Caso so that the list's type can be deduced for
    // the others.
    for (auto [mese, anno, giorni] : {Caso{2, 2024, 29}, {2, 2023, 28}, {2, 2000, 29}, {2, 1900, 28},
                                      {4, 2025, 30}, {12, 2025, 31}, {1, 2026, 31}}) {
        const RowSet r = db().query("SELECT * FROM get_calendario_mese(:m, :a)", {{"m", mese}, {"a", anno}});
        // Fatal, because the loop below reads exactly this many rows.
        ASSERT_EQ(r.rowCount(), giorni) << mese << "/" << anno;
        ASSERT_EQ(r.columnCount(), 3);
        // The query has no ORDER BY: row i must already be day i + 1 as the function returns it.
        for (int i = 0; i < giorni; ++i)
            EXPECT_EQ(Campo(r.value(i, 0)).asDate(), QDate(anno, mese, i + 1)) << mese << "/" << anno;
    }
}

TEST_F(OrariTest, LaFestivitaVinceSulGiornoDellaSettimana) {
    festivita("Natale", 25, 12, 2);            // a Thursday in 2025
    categoria(3, "Ponte", "65280");
    festivita("Ponte", 29, 12, 3);             // a Monday
    festivita("Santo Stefano", 26, 12, QVariant());   // no category: the week day's stays

    EXPECT_EQ(giorno(QDate(2025, 12, 24)).stato.toInt(), 1);
    EXPECT_EQ(giorno(QDate(2025, 12, 24)).colore.toInt(), 16777215);
    EXPECT_EQ(giorno(QDate(2025, 12, 25)).stato.toInt(), 2);
    EXPECT_EQ(giorno(QDate(2025, 12, 25)).colore.toInt(), 255);
    // A Friday: the holiday exists but has no category, so Friday's 1 remains.
    EXPECT_EQ(giorno(QDate(2025, 12, 26)).stato.toInt(), 1);
    EXPECT_EQ(giorno(QDate(2025, 12, 28)).stato.toInt(), 2);   // Sunday
    EXPECT_EQ(giorno(QDate(2025, 12, 29)).stato.toInt(), 3);
    EXPECT_EQ(giorno(QDate(2025, 12, 29)).colore.toInt(), 65280);
    // Recurring: the same holiday every year.
    EXPECT_EQ(giorno(QDate(2031, 12, 25)).stato.toInt(), 2);
}

// 1 May 2025 is a Thursday, whose own category would be 1. B (category 3) is inserted before A
// (category 2), and the day must take 2, so the first holiday inserted does not win.
TEST_F(OrariTest, DueFestivitaNelloStessoGiornoNonDipendonoDallOrdine) {
    categoria(3, "Ponte", "65280");
    festivita("B", 1, 5, 3);
    festivita("A", 1, 5, 2);
    EXPECT_EQ(giorno(QDate(2025, 5, 1)).stato.toInt(), 2);
}

// In 2023 the holiday must neither add a 29th row nor slide back onto the 28th.
TEST_F(OrariTest, FestivitaDel29FebbraioSoloNegliAnniBisestili) {
    festivita("Bisestile", 29, 2, 2);
    EXPECT_EQ(giorno(QDate(2024, 2, 29)).stato.toInt(), 2);
    const RowSet r = db().query("SELECT * FROM get_calendario_mese(2, 2023)");
    EXPECT_EQ(r.rowCount(), 28);
    EXPECT_EQ(giorno(QDate(2023, 2, 28)).stato.toInt(), 1);   // a Tuesday, untouched
}

TEST_F(OrariTest, GiorniSenzaCategoriaNonHannoStatoNeColore) {
    db().exec("UPDATE tipical_week SET id_categoria = NULL WHERE id_giorno = 3");   // Wednesdays
    festivita("Senza categoria", 1, 10, QVariant());                                // a Wednesday in 2025
    // The 1st has both a holiday and a week day without category, the 8th only the week day. Both
    // must give NULL, not 0 or a default colour.
    for (const QDate& d : {QDate(2025, 10, 1), QDate(2025, 10, 8)}) {
        const Giorno g = giorno(d);
        EXPECT_TRUE(g.stato.isNull()) << d.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(g.colore.isNull()) << d.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(OrariTest, ColoreDellaCategoriaComeNumero) {
    struct Caso { const char* stored; QVariant atteso; };
    // The number keeps red in its low byte. A "$" text is plain hexadecimal, so $0000FF is 255; a
    // "#" text is red, green, blue, so #FF0000 is also 255 and #0000ff becomes 255 * 65536 =
    // 16711680. Spaces around a decimal are ignored. A word, an empty text and 99999999, which
    // exceeds the 24-bit maximum 16777215, give NULL.
    for (auto [salvato, atteso] : {Caso{"255", 255}, {" 65280 ", 65280}, {"$0000FF", 255}, {"$ff0000", 16711680},
                                   {"#FF0000", 255}, {"#0000ff", 16711680}, {"rosso", QVariant()},
                                   {"", QVariant()}, {"99999999", QVariant()}}) {
        db().exec("UPDATE categorie_giorni SET colore_categoria = :c WHERE id_categoria = 2", {{"c", salvato}});
        const Giorno g = giorno(QDate(2025, 6, 1));   // a Sunday
        // An unreadable colour costs the day its colour only: the category is still reported.
        EXPECT_EQ(g.stato.toInt(), 2) << salvato;
        EXPECT_EQ(g.colore.isNull(), atteso.isNull()) << salvato;
        if (!atteso.isNull()) {
            EXPECT_EQ(g.colore.toInt(), atteso.toInt()) << salvato;
        }
    }
}

// ---- reading the function's rows -----------------------------------------------------------

TEST_F(OrariTest, UnGiornoPrendeStatoEColoreSoloSeHaEntrambi) {
    // The literal rows stand for the function's result, in the order date, category, colour, and
    // cover each combination of present and NULL.
    const RowSet righe = db().query(
        "SELECT * FROM (VALUES (date '2025-03-01', 2, 255), (date '2025-03-02', NULL, 255),"
        " (date '2025-03-03', 1, NULL), (date '2025-03-04', NULL, NULL), (date '2025-03-05', 3, 65280)) v");
    const auto giorni = orari::giorniDaRighe(righe);
    // Of the five rows only the 1st and the 5th have both values. The result is therefore shorter
    // than the month, and a day must be found by its giorno, not by its index.
    ASSERT_EQ(giorni.size(), 2u);
    EXPECT_EQ(giorni[0].giorno, 1);
    EXPECT_EQ(giorni[0].stato, 2);
    // 255 fills the low byte, which is red; 65280 is 255 * 256, the middle byte, which is green.
    EXPECT_EQ(giorni[0].colore, QColor(Qt::red));
    EXPECT_EQ(giorni[1].giorno, 5);
    EXPECT_EQ(giorni[1].colore, QColor(Qt::green));
}

TEST_F(OrariTest, MeseSenzaCategorieNonColoraNessunGiorno) {
    db().exec("UPDATE tipical_week SET id_categoria = NULL");
    EXPECT_TRUE(orari::giorniDelMese(db(), 3, 2025).empty());
}

// Needs no database, hence TEST without the fixture. Month m sits in row (m - 1) / 4 and column (m
// - 1) % 4. Rows are 165 apart, 150 of grid plus 15 for the next label: December is row 2, column
// 3, so left is 3 * 200 = 600 and top is 45 + 2 * 165 = 375.
TEST(OrariLayout, TreRigheDiQuattroMesiSottoLaFascia) {
    const QSize area(810, 645);   // each grid 200 x 150
    struct Caso { int mese; QRect griglia; };
    for (auto [mese, griglia] : {Caso{1, {0, 45, 200, 150}}, {4, {600, 45, 200, 150}}, {5, {0, 210, 200, 150}},
                                 {12, {600, 375, 200, 150}}}) {
        EXPECT_EQ(orari::posizioneMese(mese, area), griglia) << mese;
        // The label ends exactly where its grid begins: January's spans 30 to 45.
        EXPECT_EQ(orari::posizioneEtichettaMese(mese, area), QRect(griglia.left(), griglia.top() - 15, 200, 15))
            << mese;
    }
    EXPECT_EQ(orari::nomeMese(1), "Gennaio");
    EXPECT_EQ(orari::nomeMese(12), "Dicembre");
}

// ---- the page ---------------------------------------------------------------------------

class PaginaOrariTest : public OrariTest {
protected:
    // The base SetUp comes first because loading the page reads the database. The notice callback
    // is installed before the load, so a notice raised while loading would be counted in avvisi
    // too.
    void SetUp() override {
        OrariTest::SetUp();
        pagina = std::make_unique<TFrameOrariAziendali>();
        pagina->impostaAvvisoModifica([this] { ++avvisi; });
        pagina->caricaPer({{"codice_soggetto", "AZIENDA"}});
    }
    // The page goes first, while the database fixture and the avvisi counter its callback refers
    // to still exist.
    void TearDown() override {
        pagina.reset();
        OrariTest::TearDown();
    }
    // Finds the row by id_giorno, so tests do not depend on the grid's order. Gives -1 when no row
    // matches; the fixed rows hold ids 1 to 7.
    int rigaSettimana(int idGiorno) {
        RowSet& s = pagina->Dati().settimana;
        for (int i = 0; i < s.rowCount(); ++i)
            if (s.at(i, "id_giorno").asInteger() == idGiorno) return i;
        return -1;
    }
    // The save as the company window runs it: the part in the host's unit of work.
    void salva(bool conferma = true) {
        // The order matters: scrivi() puts the rows in the open transaction, and conferma() runs
        // only after the commit. With conferma false, uow leaves scope uncommitted and the page is
        // never told of success, so its changes remain pending.
        gestione::ParteSalvataggio parte = pagina->parteSalvataggio();
        gestione::ChiaviRecord chiavi{{"codice_soggetto", "AZIENDA"}};
        UnitOfWork uow(db());
        parte.scrivi(uow, chiavi);
        if (!conferma) return;   // the host failed later: rolled back
        uow.commit();
        parte.conferma();
    }
    int conta(TestoSql sql) { return db().scalar<int>(sql); }

    std::unique_ptr<TFrameOrariAziendali> pagina;
    int avvisi = 0;
};

TEST_F(PaginaOrariTest, CaricaSettimanaFestivitaECategorie) {
    festivita("Ferragosto", 15, 8, 2);
    festivita("Capodanno", 1, 1, 2);
    // SetUp loaded the page before these holidays existed, so it must load again to see them.
    pagina->caricaPer({{"codice_soggetto", "AZIENDA"}});
    EXPECT_EQ(pagina->gridSettimana->rowSet()->rowCount(), 7);
    EXPECT_EQ(pagina->gridSettimana->rowSet()->at(0, "nome_giorno").asString(), "Lunedì");
    ASSERT_EQ(pagina->gridFestivita->rowSet()->rowCount(), 2);
    // Capodanno was inserted second but comes first: rows are not shown in insertion order.
    EXPECT_EQ(pagina->gridFestivita->rowSet()->at(0, "nome_festivita").asString(), "Capodanno");
    EXPECT_EQ(pagina->gridCategorie->rowSet()->rowCount(), 2);
    EXPECT_FALSE(pagina->modificato());
    // The category column shows the category's name.
    auto* delegato = pagina->gridSettimana->vista()->itemDelegateForColumn(1);
    // displayText() belongs to QStyledItemDelegate, not to the abstract base that the view
    // returns.
    auto* nominato = dynamic_cast<QStyledItemDelegate*>(delegato);
    ASSERT_TRUE(nominato);
    // No category has id 6, so the delegate falls back to the number itself.
    EXPECT_EQ(nominato->displayText(6, QLocale()), "6");
    EXPECT_EQ(nominato->displayText(2, QLocale()), "Festivo");
}

TEST_F(PaginaOrariTest, SettimanaEFestivitaSalvateNellUnitaDiLavoroDelContenitore) {
    auto* settimana = pagina->gridSettimana->modello();
    const int sabato = rigaSettimana(6);
    // These edits go through the grid's model, as a user's would, rather than straight into the
    // row set.
    ASSERT_TRUE(settimana->impostaValore(sabato, settimana->colonnaDi("id_categoria"), 1));
    ASSERT_TRUE(settimana->impostaValore(sabato, settimana->colonnaDi("ore_lavorative"), 4));
    pagina->navBarFestivita->nbiAggiungi->trigger();
    auto* fest = pagina->gridFestivita->modello();
    // Adding a row also makes it the current one, which is how the test finds it.
    const int r = pagina->gridFestivita->rigaCorrente();
    ASSERT_GE(r, 0);
    fest->impostaValore(r, fest->colonnaDi("nome_festivita"), "Patrono");
    fest->impostaValore(r, fest->colonnaDi("giorno"), 24);
    fest->impostaValore(r, fest->colonnaDi("mese"), 6);
    fest->impostaValore(r, fest->colonnaDi("id_categoria"), 2);
    EXPECT_TRUE(pagina->modificato());
    EXPECT_GT(avvisi, 0);

    // Written in the host's transaction: a failure after it leaves nothing,
    // and the changes stay pending for the next try.
    salva(false);
    // Both tables are checked: the new holiday is absent and Saturday is still category 2.
    EXPECT_EQ(conta("SELECT count(*) FROM festivita"), 0);
    EXPECT_EQ(conta("SELECT id_categoria FROM tipical_week WHERE id_giorno = 6"), 2);
    EXPECT_TRUE(pagina->modificato());

    // The same pending edits are written by a second save, without being entered again.
    salva();
    EXPECT_FALSE(pagina->modificato());
    EXPECT_EQ(conta("SELECT id_categoria FROM tipical_week WHERE id_giorno = 6"), 1);
    EXPECT_EQ(conta("SELECT ore_lavorative FROM tipical_week WHERE id_giorno = 6"), 4);
    EXPECT_EQ(conta("SELECT count(*) FROM festivita WHERE nome_festivita = 'Patrono' AND giorno = 24 AND mese = 6"
                    " AND id_categoria = 2"),
              1);
}

TEST_F(PaginaOrariTest, PrimaLaSettimanaPoiLeFestivita) {
    // Each row written leaves its table's name in traccia, and the serial n records the order. The
    // triggers are created after the page has loaded, so only the save is traced.
    db().execScript(
        "CREATE TABLE traccia (n serial, tabella text);"
        "CREATE FUNCTION traccia() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN INSERT INTO traccia (tabella) VALUES (TG_TABLE_NAME); RETURN NULL; END $$;"
        "CREATE TRIGGER t1 AFTER INSERT OR UPDATE OR DELETE ON tipical_week FOR EACH ROW EXECUTE FUNCTION traccia();"
        "CREATE TRIGGER t2 AFTER INSERT OR UPDATE OR DELETE ON festivita FOR EACH ROW EXECUTE FUNCTION traccia();");
    // The holiday is edited first: the order is the save's, not the user's.
    RowSet& f = pagina->Dati().festivita;
    const int r = f.appendRow();
    f.setValue(r, "nome_festivita", "Patrono");
    f.setValue(r, "giorno", 24);
    f.setValue(r, "mese", 6);
    pagina->Dati().settimana.setValue(rigaSettimana(1), "ore_lavorative", 7);
    salva();
    const RowSet t = db().query("SELECT tabella FROM traccia ORDER BY n");
    // Exactly two traces also means that the six untouched week days are not rewritten.
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.at(0, "tabella").asString(), "tipical_week");
    EXPECT_EQ(t.at(1, "tabella").asString(), "festivita");
}

TEST_F(PaginaOrariTest, FestivitaIdentificataDallaRigaSalvata) {
    // Two holidays on the same day: each is changed or deleted as its own row.
    festivita("Primo", 1, 5, 2);
    festivita("Secondo", 1, 5, 2);
    festivita("Terzo", 1, 5, 2);
    // The holidays still load with no key given: they are not filtered by codice_soggetto.
    pagina->caricaPer({});
    RowSet& f = pagina->Dati().festivita;
    ASSERT_EQ(f.rowCount(), 3);
    // Row 1 is edited before row 0 is deleted, so the index still means "Secondo". The three
    // holidays share day, month and category, so a save matching on those would hit the wrong
    // rows.
    f.setValue(1, "nome_festivita", "Secondo bis");
    f.deleteRow(0);
    salva();
    const RowSet rimaste = db().query("SELECT nome_festivita FROM festivita ORDER BY id_festivita");
    ASSERT_EQ(rimaste.rowCount(), 2);
    EXPECT_EQ(rimaste.at(0, "nome_festivita").asString(), "Secondo bis");
    EXPECT_EQ(rimaste.at(1, "nome_festivita").asString(), "Terzo");
}

TEST_F(PaginaOrariTest, AnnullaRiportaLeGriglieAiDatiLetti) {
    pagina->navBarFestivita->nbiAggiungi->trigger();
    ASSERT_EQ(pagina->gridFestivita->modello()->rowCount(), 1);
    // Nothing was saved, so undoing must take the added row out of the grid as well as clear the
    // modified state.
    pagina->parteSalvataggio().annulla();
    EXPECT_FALSE(pagina->modificato());
    EXPECT_EQ(pagina->gridFestivita->modello()->rowCount(), 0);
}

TEST_F(PaginaOrariTest, NuovoGiornoDellaSettimanaPrendeIlProssimoId) {
    // Only the name is filled in. The fixed week ends at id 7, so the saved row must get 8.
    pagina->navBarSettimana->nbiAggiungi->trigger();
    auto* m = pagina->gridSettimana->modello();
    const int r = pagina->gridSettimana->rigaCorrente();
    m->impostaValore(r, m->colonnaDi("nome_giorno"), "Extra");
    salva();
    EXPECT_EQ(conta("SELECT id_giorno FROM tipical_week WHERE nome_giorno = 'Extra'"), 8);
}

TEST_F(PaginaOrariTest, CategorieDellaPaginaTabelle) {
    // Three rows, the last of them never saved: what the page shows for it can come only from this
    // row set.
    RowSet altre = db().query("SELECT * FROM categorie_giorni ORDER BY id_categoria");
    const int r = altre.appendRow();
    altre.setValue(r, "id_categoria", 9);
    altre.setValue(r, "nome_categoria", "Chiusura");
    pagina->impostaCategorie(&altre);
    // The page works on the caller's row set itself, not on a copy, so the row set must outlive
    // the page.
    EXPECT_EQ(pagina->gridCategorie->rowSet(), &altre);
    EXPECT_EQ(pagina->gridCategorie->modello()->rowCount(), 3);
    // The drop-downs offer the pending category too.
    auto* d = dynamic_cast<QStyledItemDelegate*>(pagina->gridFestivita->vista()->itemDelegateForColumn(3));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->displayText(9, QLocale()), "Chiusura");
    // The page never writes the categories: their page does.
    EXPECT_FALSE(pagina->modificato());
    pagina.reset();   // lets go of `altre` before it goes
}

TEST_F(PaginaOrariTest, ColoreSceltoScrittoComeNumero) {
    pagina->show();
    // The answer is queued first because opening the cell's editor asks for the colour.
    risposte().push(QColor(Qt::blue));
    auto* vista = pagina->gridCategorie->vista();
    const QModelIndex cella = vista->model()->index(0, 2);
    vista->setCurrentIndex(cella);
    vista->edit(cella);
    // Blue goes in the high byte: 255 * 65536 = 16711680. The value is read from the page's row
    // set, since nothing is saved here.
    EXPECT_EQ(pagina->categorie()->at(0, "colore_categoria").asString(), "16711680");
}

TEST_F(PaginaOrariTest, CalendarioColoraIGiorniDelDatabase) {
    // The calendar shows the current year, so the expected values below are worked out from each
    // date's week day instead of being fixed.
    const int anno = QDate::currentDate().year();
    categoria(3, "Chiusura", "65280");
    festivita("Ferragosto", 15, 8, 3);
    db().exec("UPDATE tipical_week SET id_categoria = NULL WHERE id_giorno = 3");
    pagina->CaricaCalendari();
    EXPECT_EQ(pagina->annoCalendario(), anno);

    TKvaCalendar* agosto = pagina->Calendario(8);
    ASSERT_TRUE(agosto);
    EXPECT_EQ(agosto->Anno(), anno);
    EXPECT_EQ(agosto->Mese(), 8);
    EXPECT_EQ(agosto->Giorno(15).Stato, 3);
    EXPECT_EQ(agosto->Giorno(15).Colore, QColor(Qt::green));
    for (int g = 1; g <= 31; ++g) {
        const QDate d(anno, 8, g);
        if (g == 15) continue;
        // Wednesday lost its category above and gives 0, Saturday and Sunday give 2, the other
        // days 1. The 15th is skipped because the holiday's 3 wins whatever its week day.
        const int atteso = d.dayOfWeek() == 3 ? 0 : d.dayOfWeek() >= 6 ? 2 : 1;
        EXPECT_EQ(agosto->Giorno(g).Stato, atteso) << g;
    }
    // Days a short month does not have stay empty.
    const int ultimo = QDate(anno, 2, 1).daysInMonth();
    // In a common year this checks 29, 30 and 31; in a leap year 30 and 31.
    for (int g = ultimo + 1; g <= 31; ++g) EXPECT_EQ(pagina->Calendario(2)->Giorno(g).Stato, 0) << g;
    EXPECT_EQ(pagina->EtichettaMese(8)->text(), "Agosto");
}

TEST_F(PaginaOrariTest, FestivitaSalvataAppareQuandoSiMostraIlCalendario) {
    const int anno = QDate::currentDate().year();
    pagina->resize(900, 700);
    pagina->show();
    RowSet& f = pagina->Dati().festivita;
    const int r = f.appendRow();
    f.setValue(r, "nome_festivita", "Patrono");
    f.setValue(r, "giorno", 24);
    f.setValue(r, "mese", 6);
    f.setValue(r, "id_categoria", 2);
    // When 24 June falls on a weekend the day already has category 2, so the checks for the old
    // value 1 make sense only from Monday to Friday.
    const bool feriale = QDate(anno, 6, 24).dayOfWeek() < 6;
    if (feriale) {
        EXPECT_EQ(pagina->Calendario(6)->Giorno(24).Stato, 1);
    }
    salva();
    // Pending or saved, nothing changes until the tab is shown again.
    if (feriale) {
        EXPECT_EQ(pagina->Calendario(6)->Giorno(24).Stato, 1);
    }
    // Switching to the tab is what reads the months again, now with the saved holiday.
    pagina->schede->setCurrentWidget(pagina->paginaCalendario);
    EXPECT_EQ(pagina->Calendario(6)->Giorno(24).Stato, 2);
    EXPECT_EQ(pagina->Calendario(6)->Giorno(24).Colore, QColor(Qt::red));
    // The grids follow the tab's size.
    const QSize area = pagina->paginaCalendario->size();
    EXPECT_EQ(pagina->Calendario(7)->geometry(), orari::posizioneMese(7, area));
}

}  // namespace
