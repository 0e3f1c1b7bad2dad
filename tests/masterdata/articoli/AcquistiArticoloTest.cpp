/*
 * Tests an article's purchasing data: brands, suppliers, suppliers' price breaks, consumption and
 * purchase history. The first group calls the read-only queries, the second works on the row rules
 * and on the parts that save them, and the last drives the Amministrazione/Acquisti page of the
 * article window. They share the seed of AcquistiArticoloBase and compare saved tables as lists of
 * text lines. A save runs brands, then suppliers, then prices in one unit of work, so a refusal in
 * the last part undoes the earlier ones.
 */
#include "core/Dialoghi.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/forms/TFormGraphic.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/AcquistiArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameAcquistiArticolo.h"
#include "shared_units/KvaDBUtils.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeZone>
#include <QToolBox>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
using namespace acquistiArticolo;

namespace {

// Two articles and three suppliers; ART1 is sold by F1 (primary, brand ND,
// breaks at 1 and 100) and by F2 under brand "ACME"; ART2 has nothing.
class AcquistiArticoloBase : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The brand ND may already be in the database, hence ON CONFLICT DO NOTHING. F2 is
        // inserted before F1, so tests that find F1 at row 0 check the ordering by primary
        // supplier and not the order of insertion.
        db().execScript(
            "INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('ND', 'Non definita')"
            "  ON CONFLICT DO NOTHING;"
            "INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('ACME', 'Acme'), ('BETA', 'Beta');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione, moltiplicatore_di_misura) VALUES"
            "  ('ART1', 'Articolo uno', 'MP', 'PZ', 'AI00', 1), ('ART2', 'Articolo due', 'MP', 'PZ', 'AI00', 1);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore) VALUES"
            "  ('F1', 'Fornitore Uno', false, true), ('F2', 'Fornitore Due', false, true),"
            "  ('F3', 'Fornitore Tre', false, true), ('K1', 'Cliente Uno', true, false);"
            "INSERT INTO marche_x_articolo (codice_articolo, codice_marca, codice_costruttore) VALUES"
            "  ('ART1', 'ND', NULL), ('ART1', 'ACME', 'AC-77');"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca,"
            "  codice_articolo_fornitore, principale, quantita_x_confezione) VALUES"
            "  ('ART1', 'F2', 'ACME', 'F2-ART1', false, 1), ('ART1', 'F1', 'ND', 'F1-ART1', true, 1);"
            "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
            "  prezzo_fornitore, sconto_fornitore) VALUES"
            "  ('ART1', 'F1', 'ND', 1, 10, 0), ('ART1', 'F1', 'ND', 100, 8, 5), ('ART1', 'F2', 'ACME', 1, 9, 0);");
    }
    // Rows as text ("a|b|c"), for comparing whole tables at once.
    static QStringList testo(const RowSet& r) {
        // A null is written as NULL and an empty string as nothing, so the two stay distinct in
        // the comparison. A price row of the seed reads "F1|ND|100|8|5".
        QStringList l;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList campi;
            for (int c = 0; c < r.columnCount(); ++c) {
                const Campo v(r.value(i, c));
                campi << (v.isNull() ? QStringLiteral("NULL") : v.asString());
            }
            l << campi.join('|');
        }
        return l;
    }
    // The list is compared element by element, so the ORDER BY is part of the check. A null
    // principale reads as false.
    QStringList fornitoriSalvati() {
        return testo(db().query("SELECT codice_soggetto, codice_marca, COALESCE(principale, false)::text,"
                                "   quantita_x_confezione"
                                " FROM articoli_x_fornitore WHERE codice_articolo = 'ART1'"
                                " ORDER BY codice_soggetto, codice_marca"));
    }
    // quantita_da is sorted as a number, so a break at 50 comes between 1 and 100.
    QStringList prezziSalvati() {
        return testo(db().query("SELECT codice_soggetto, codice_marca, quantita_da, prezzo_fornitore, sconto_fornitore"
                                " FROM listini_x_articoli_fornitore WHERE codice_articolo = 'ART1'"
                                " ORDER BY codice_soggetto, codice_marca, quantita_da"));
    }
    // A null part number becomes an empty string, so a brand without one reads "ND|" and not
    // "ND|NULL".
    QStringList marcheSalvate(const QString& articolo = "ART1") {
        return testo(db().query("SELECT codice_marca, COALESCE(codice_costruttore, '') FROM marche_x_articolo"
                                " WHERE codice_articolo = :a ORDER BY codice_marca",
                                {{"a", articolo}}));
    }
};

// ---- the server function and the read-only queries ---------------------------------------------------

class AcquistiArticoloSql : public AcquistiArticoloBase {
protected:
    // A negative quantity is a discharge from the warehouse and a positive one a load; consumption
    // is expected as a positive number.
    void movimento(const QString& articolo, const QDateTime& quando, const char* causale, const char* magazzino,
                   int quantita) {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
                  "  quantita_movimento) VALUES (:a, :d, :c, :m, :q)",
                  {{"a", articolo}, {"d", quando}, {"c", causale}, {"m", magazzino}, {"q", quantita}});
    }
    // Fixed on ART1 so that a movement of ART2 can serve as one that must not be counted.
    Decimal consumo(const QDateTime& dal, const QDateTime& al) {
        return db().scalar<Decimal>("SELECT consumi_articolo('ART1', :dal, :al)", {{"dal", dal}, {"al", al}});
    }
};

TEST_F(AcquistiArticoloSql, ConsumiSoloScarichiDiCausaliDiConsumoInMagazziniDiDisponibilita) {
    const QDateTime t(QDate(2025, 3, 10), QTime(12, 0));
    // 452 counts as consumption, 501 does not; AS00 counts for availability, AI00 does not.
    movimento("ART1", t, "452", "AS00", -5);
    // If loads were netted against discharges, this one would bring the total below from 9 to 7.
    movimento("ART1", t, "452", "AS00", 2);      // a load of a consumption causal
    movimento("ART1", t, "501", "AS00", -7);     // not a consumption causal
    movimento("ART1", t, "452", "AI00", -11);    // a warehouse outside availability
    movimento("ART2", t, "452", "AS00", -13);    // another article
    movimento("ART1", t.addSecs(3600), "805", "WP01", -4);
    // 5 from the first movement and 4 from the one an hour later. The load, the other causal, the
    // other warehouse and the other article add nothing.
    EXPECT_EQ(consumo(t.addDays(-1), t.addDays(1)), Decimal(9));
    // Both ends are included.
    EXPECT_EQ(consumo(t, t), Decimal(5));
    // The lower bound falls exactly on the second movement, which is counted, while the first, an
    // hour earlier, is left out.
    EXPECT_EQ(consumo(t.addSecs(3600), t.addDays(1)), Decimal(4));
    // A period without movements gives 0 and not null, so callers can use the result as a number.
    EXPECT_EQ(consumo(t.addDays(1), t.addDays(2)), Decimal(0));
}

TEST_F(AcquistiArticoloSql, ConsumoMensileDalPrimoAllUltimoGiornoCompreso) {
    // leggiConsumoMensile() takes no year and works on the current one, so the dates are built
    // from today. Depending on the day of the run some movements lie in the future, and they count
    // just the same.
    const int anno = QDate::currentDate().year();
    // Wall times of the session's zone, as the movements are stored.
    const QTimeZone roma("Europe/Rome");
    auto istante = [anno, roma](int mese, int giorno, QTime ora) {
        return QDateTime(QDate(anno, mese, giorno), ora, roma);
    };
    // The quantities are distinct powers of two, so a total tells which movements went into it.
    // May must give 2 + 4 = 6: with the last second of April it would be 7, with the first instant
    // of June 14.
    movimento("ART1", istante(4, 30, QTime(23, 59, 59)), "452", "AS00", -1);
    movimento("ART1", istante(5, 1, QTime(0, 0)), "452", "AS00", -2);
    movimento("ART1", istante(5, 31, QTime(23, 59, 59, 999)), "452", "AS00", -4);
    movimento("ART1", istante(6, 1, QTime(0, 0)), "452", "AS00", -8);
    movimento("ART1", istante(2, 28, QTime(18, 0)), "452", "AS00", -16);
    // The last day of February depends on the year: 16 alone, or 16 + 32 = 48 when there is a
    // 29th.
    if (QDate::isLeapYear(anno)) movimento("ART1", istante(2, 29, QTime(18, 0)), "452", "AS00", -32);

    const RowSet m = leggiConsumoMensile(db(), "ART1");
    // There are twelve rows whatever the movements, numbered from 1, so the row index is the month
    // minus one. A month without movements reads 0.
    ASSERT_EQ(m.rowCount(), 12);
    QStringList mesi;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m.at(i, "id_mese").asInteger(), i + 1);
        mesi << m.at(i, "mese").asString();
    }
    EXPECT_EQ(mesi, Mesi);
    EXPECT_EQ(m.at(3, "consumo").asDecimal(), Decimal(1));   // April
    EXPECT_EQ(m.at(4, "consumo").asDecimal(), Decimal(6));   // May: the 1st and the 31st
    EXPECT_EQ(m.at(5, "consumo").asDecimal(), Decimal(8));   // June
    EXPECT_EQ(m.at(1, "consumo").asDecimal(), Decimal(QDate::isLeapYear(anno) ? 48 : 16));
    EXPECT_EQ(m.at(0, "consumo").asDecimal(), Decimal(0));
}

TEST_F(AcquistiArticoloSql, ConsumiDegliUltimiSeiMesiAnnoEDueAnni) {
    // The periods run back from now and contain one another: six months hold 1, a year 1 + 2 = 3,
    // two years 1 + 2 + 4 = 7. The movement of 30 months ago is outside them.
    const QDateTime ora = QDateTime::currentDateTime();
    movimento("ART1", ora.addMonths(-3), "452", "AS00", -1);
    movimento("ART1", ora.addMonths(-9), "452", "AS00", -2);
    movimento("ART1", ora.addMonths(-18), "452", "AS00", -4);
    movimento("ART1", ora.addMonths(-30), "452", "AS00", -8);
    const RowSet c = leggiConsumi(db(), "ART1");
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.at(0, "consumo_semestrale").asDecimal(), Decimal(1));
    EXPECT_EQ(c.at(0, "consumo_annuale").asDecimal(), Decimal(3));
    EXPECT_EQ(c.at(0, "consumo_biennale").asDecimal(), Decimal(7));
}

TEST_F(AcquistiArticoloSql, StoricoAcquistiDellAnnoUnaRigaPerRicevimentoEPerRigaDiCosto) {
    // B1 falls on the first instant of 2024 and B3 on the first of 2025, to test both ends of the
    // year. The last movement has no receipt and must not be listed.
    db().execScript(
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, anno, codice_soggetto, data_ricevimento) VALUES"
        "  (1, 'B1', '2024', 'F1', '2024-01-01 00:00'), (2, 'B2', '2024', 'F2', '2024-12-31 23:00'),"
        "  (3, 'B3', '2025', 'F1', '2025-01-01 00:00');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_ddt_ingresso,"
        "  riga_documento, costo_ultimo_mp) VALUES"
        "  ('ART1', 'AI00', -10, 1, 1, 2.5), ('ART1', 'AI00', -10, 1, 1, 2.5),"   // the same receipt twice
        "  ('ART1', 'AS00', 10, 1, 1, 2.5),"                                       // its load: not listed
        "  ('ART1', 'AI00', -4, 2, 1, 3), ('ART1', 'AI00', -6, 3, 1, 3.5), ('ART2', 'AI00', -1, 2, 2, 1),"
        "  ('ART1', 'AI00', -3, NULL, NULL, 9);");
    // The end is the first day of the next year and is excluded, so a receipt of 31 December at
    // 23:00 is still in and one at midnight on 1 January is not.
    EXPECT_EQ(periodoStorico(2024), std::make_pair(QDate(2024, 1, 1), QDate(2025, 1, 1)));

    RowSet s = leggiStoricoAcquisti(db(), "ART1", 2024);
    // Of the ART1 movements, the two equal lines of receipt 1 become one row, receipt 2 gives the
    // other, and receipt 3 belongs to 2025.
    ASSERT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.at(0, "id_ddt_ingresso").asInteger(), 1);
    // The quantity is 10 and not 20: the repeated line is collapsed, not added up. The sign is
    // turned as well, since the movement is stored as -10.
    EXPECT_EQ(s.at(0, "quantita").asDecimal(), Decimal(10));
    EXPECT_EQ(s.at(0, "costo_ultimo_mp").asDecimal(), Decimal("2.5"));
    EXPECT_EQ(s.at(0, "nome_soggetto").asString(), "Fornitore Uno");
    EXPECT_EQ(s.at(0, "codice_bolla").asString(), "B1");
    EXPECT_TRUE(s.value(0, "costo_standard_mp").isNull());   // no cost row: the receipt still shows
    EXPECT_EQ(s.at(1, "codice_soggetto").asString(), "F2");
    EXPECT_EQ(leggiStoricoAcquisti(db(), "ART1", 2023).rowCount(), 0);

    // The cost rows are joined on the article alone: one line per cost row.
    db().exec("INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp) VALUES"
              " ('ART1', 0, 2), ('ART1', 1, 3)");
    s = leggiStoricoAcquisti(db(), "ART1", 2024);
    // Two receipts times two cost rows give four lines. Code that sums this list would count
    // quantities once per cost row.
    EXPECT_EQ(s.rowCount(), 4);
}

// ---- the row rules and the parts of the save ---------------------------------------------------------

class AcquistiArticoloRegole : public AcquistiArticoloBase {
protected:
    // The three parts saved as the article's save does, after an article part that writes nothing.
    void salva(RowSet& marche, RowSet& fornitori, DettagliPrezzi dettagli, const QString& codice = "ART1") {
        // Brands go first, then suppliers, then prices, because a supplier row names a brand and a
        // price row names a supplier and a brand.
        gestione::SalvataggioGestione s;
        s.aggiungi(parteMarche(&marche));
        s.aggiungi(parteFornitori(&fornitori));
        // dettagli pairs the index of a supplier row with the row set of its breaks. It is
        // captured by value, but the row sets are pointed to, so they have to stay alive until the
        // save is over.
        s.aggiungi(partePrezzi(&fornitori, [dettagli] { return dettagli; }));
        // The article already exists, so both key functions give back its code and no new one is
        // drawn.
        s.impostaChiave(
            "codice_articolo", [codice] { return QVariant(codice); },
            [codice](UnitOfWork&) { return QVariant(codice); });
        s.salva(db());
    }
    template <class F>
    QString errore(F&& f) {
        // Returns the message of the refusal, or an empty string when f() went through. An
        // exception not derived from EKvaError is not caught and fails the test.
        try {
            f();
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return {};
    }
};

TEST_F(AcquistiArticoloRegole, PrimoFornitoreDiUnArticoloSenzaMarcheCreaLaMarcaND) {
    RowSet marche = leggiMarche(db(), "ART2");
    RowSet fornitori = leggiFornitori(db(), "ART2");
    ASSERT_TRUE(marche.isEmpty());
    const int r = fornitori.appendRow();
    // Fills the defaults of a row that has just been appended: not primary, qualified, one piece
    // per package and the article's unit of measure.
    nuovaRigaFornitore(fornitori, r, "ART2", "PZ");
    EXPECT_FALSE(fornitori.at(r, "principale").asBoolean());
    EXPECT_TRUE(fornitori.at(r, "fornitore_qualificato").asBoolean());
    EXPECT_EQ(fornitori.at(r, "quantita_x_confezione").asDecimal(), Decimal(1));
    EXPECT_EQ(fornitori.at(r, "codice_unita_misura").asString(), "PZ");

    // The -1 passed in says that no brand is focused. As the article has none, ND is created and
    // its row index, 0, is returned so the caller can see that a brand was added.
    EXPECT_EQ(sceltaFornitore(fornitori, r, marche, -1, "ART2", "F3", "Fornitore Tre"), 0);
    ASSERT_EQ(marche.rowCount(), 1);
    EXPECT_EQ(marche.at(0, "codice_marca").asString(), MarcaNonDefinita);
    EXPECT_EQ(marche.at(0, "codice_articolo").asString(), "ART2");
    EXPECT_EQ(fornitori.at(r, "codice_marca").asString(), MarcaNonDefinita);
    EXPECT_EQ(fornitori.at(r, "nome_soggetto").asString(), "Fornitore Tre");

    // With brands, the focused one is taken and none is added.
    aggiungiMarca(marche, "ART2", "BETA");
    // BETA was added after ND, so it is row 1, the index passed as the focused brand. The result
    // -1 means that no brand had to be created.
    const int r2 = fornitori.appendRow();
    EXPECT_EQ(sceltaFornitore(fornitori, r2, marche, 1, "ART2", "F1", "Fornitore Uno"), -1);
    EXPECT_EQ(marche.rowCount(), 2);
    EXPECT_EQ(fornitori.at(r2, "codice_marca").asString(), "BETA");
    EXPECT_EQ(rigaDelFornitore(fornitori, "F1"), r2);
    // A supplier not in the rows gives -1, so the result has to be tested before it is used as an
    // index.
    EXPECT_EQ(rigaDelFornitore(fornitori, "F2"), -1);
    // Emptying the cell adds no brand.
    EXPECT_EQ(sceltaFornitore(fornitori, r2, marche, 1, "ART2", QVariant(), QVariant()), -1);
    EXPECT_TRUE(fornitori.value(r2, "nome_soggetto").isNull());
    // The row has lost its supplier and would not be valid to save, so it is removed first.
    fornitori.deleteRow(r2);

    // The supplier list and both brands are saved with no price details: a supplier without breaks
    // is allowed.
    salva(marche, fornitori, {}, "ART2");
    EXPECT_EQ(marcheSalvate("ART2"), (QStringList{"BETA|", "ND|"}));
}

TEST_F(AcquistiArticoloRegole, RifiutiPrimaDiScrivereENienteScritto) {
    // Taken before the changes, so the tables can be compared as a whole after the refused saves.
    const QStringList fornitoriPrima = fornitoriSalvati(), prezziPrima = prezziSalvati();
    RowSet marche = leggiMarche(db(), "ART1");
    RowSet fornitori = leggiFornitori(db(), "ART1");
    RowSet prezziF1 = leggiPrezzi(db(), "ART1", "F1", "ND");
    ASSERT_EQ(fornitori.at(0, "codice_soggetto").asString(), "F1");   // the primary supplier first
    ASSERT_EQ(prezziF1.rowCount(), 2);
    // A valid new brand, pending from here on. It must not appear in the table until a save goes
    // through entirely.
    aggiungiMarca(marche, "ART1", "BETA");

    // Row 1 is F2 and row 0, F1, is already primary, so the article would have two. The flag is
    // put back below to reach the next rule.
    fornitori.setValue(1, "principale", true);
    EXPECT_EQ(errore([&] { salva(marche, fornitori, {{0, &prezziF1}}); }), ErroreFornitorePrincipale);
    fornitori.setValue(1, "principale", false);

    const int nuovo = prezziF1.appendRow();
    // Copies supplier and brand from row 0 of fornitori, the supplier the breaks belong to. The
    // quantity is left empty, and the save refuses that.
    nuovoPrezzo(prezziF1, nuovo, fornitori, 0);
    EXPECT_EQ(prezziF1.at(nuovo, "codice_soggetto").asString(), "F1");
    EXPECT_EQ(prezziF1.at(nuovo, "codice_marca").asString(), "ND");
    EXPECT_EQ(errore([&] { salva(marche, fornitori, {{0, &prezziF1}}); }), ErroreQuantitaNulla);
    // With a quantity in place, the discount of 120 is the one value still out of range.
    prezziF1.setValue(nuovo, "quantita_da", 50);
    prezziF1.setValue(nuovo, "sconto_fornitore", 120);
    EXPECT_EQ(errore([&] { salva(marche, fornitori, {{0, &prezziF1}}); }), ErroreScontoOltreCento);

    // A database refusal in the last part (a break at a quantity already there)
    // takes the brand and supplier rows back with it.
    prezziF1.setValue(nuovo, "sconto_fornitore", QVariant());
    // F1 already has a break at 100. The row rules do not notice it, so the duplicate is found by
    // the database after brands and suppliers have been written.
    prezziF1.setValue(nuovo, "quantita_da", 100);
    fornitori.setValue(1, "codice_articolo_fornitore", "ALTRO");
    EXPECT_THROW(salva(marche, fornitori, {{0, &prezziF1}}), EDatabaseError);
    EXPECT_EQ(marcheSalvate(), (QStringList{"ACME|AC-77", "ND|"}));
    EXPECT_EQ(fornitoriSalvati(), fornitoriPrima);
    EXPECT_EQ(prezziSalvati(), prezziPrima);
    // fornitoriSalvati() does not read the supplier's article code, so the change to ALTRO is
    // checked on its own.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo_fornitore FROM articoli_x_fornitore"
                                   " WHERE codice_soggetto = 'F2'"),
              "F2-ART1");
    EXPECT_TRUE(marche.hasPendingUpdates());   // still pending, to correct and save again

    prezziF1.setValue(nuovo, "quantita_da", 50);
    // The same row sets are saved again after one correction. That works only if the refused save
    // left every change pending.
    salva(marche, fornitori, {{0, &prezziF1}});
    EXPECT_EQ(marcheSalvate(), (QStringList{"ACME|AC-77", "BETA|", "ND|"}));
    // Empty price and discount are stored as 0.
    EXPECT_EQ(prezziSalvati(), (QStringList{"F1|ND|1|10|0", "F1|ND|50|0|0", "F1|ND|100|8|5", "F2|ACME|1|9|0"}));
    EXPECT_FALSE(prezziF1.hasPendingUpdates());
}

// The page read ART2 without brands; before its save another station's
// supplier order stored the brands BETA and ND of ART2. The page's new brand
// rows are saved all the same: the part number typed here is kept, the one
// left empty keeps the other station's.
TEST_F(AcquistiArticoloRegole, MarcaAggiuntaMentreUnAltraStazioneLaScrive) {
    RowSet marche = leggiMarche(db(), "ART2");
    RowSet fornitori = leggiFornitori(db(), "ART2");
    ASSERT_TRUE(marche.isEmpty());
    // aggiungiMarca() returns the index of the new row, used here to fill in the part number.
    marche.setValue(aggiungiMarca(marche, "ART2", "BETA"), "codice_costruttore", "BT-1");
    aggiungiMarca(marche, "ART2", MarcaNonDefinita);
    // Written after the page read no brands and before it saves, so both new rows meet keys that
    // already exist.
    altraConnessione()->exec("INSERT INTO marche_x_articolo (codice_articolo, codice_marca, codice_costruttore)"
                             " VALUES ('ART2', 'BETA', 'ALTRA'), ('ART2', 'ND', 'ND-9')");
    // An empty text means that the save did not refuse. It is compared as a std::string so that
    // gtest prints the message readably.
    EXPECT_EQ(errore([&] { salva(marche, fornitori, {}, "ART2"); }).toStdString(), "");
    EXPECT_EQ(marcheSalvate("ART2"), (QStringList{"BETA|BT-1", "ND|ND-9"}));
    EXPECT_FALSE(marche.hasPendingUpdates());
}

TEST_F(AcquistiArticoloRegole, RigheScritteConLaChiaveDellaTabella) {
    // F1 also sells ART1 under ACME with a break at 1: the rows of one brand never touch the other's.
    db().execScript(
        "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca, codice_articolo_fornitore)"
        "  VALUES ('ART1', 'F1', 'ACME', 'F1-ART1');"
        "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
        "  prezzo_fornitore) VALUES ('ART1', 'F1', 'ACME', 1, 11);");
    RowSet marche = leggiMarche(db(), "ART1");
    RowSet fornitori = leggiFornitori(db(), "ART1");
    // The primary supplier comes first also with a second F1 row present, so row 0 is F1 with ND,
    // as the next check confirms.
    const int f1nd = 0;
    ASSERT_EQ(fornitori.at(f1nd, "codice_marca").asString(), "ND");
    RowSet prezzi = leggiPrezzi(db(), "ART1", "F1", "ND");
    // Changes the break at 1 from 10 to 12 and leaves the one at 100 untouched, to see that edited
    // and unedited rows both follow the brand.
    prezzi.setValue(0, "prezzo_fornitore", 12);

    // The ND row moves to brand BETA: its breaks follow it, the edited one with its new price.
    aggiungiMarca(marche, "ART1", "BETA");
    fornitori.setValue(f1nd, "codice_marca", "BETA");
    // Carries the key of the supplier row over to its breaks, so it comes after the new brand has
    // been set. Otherwise the breaks would keep ND, which the supplier row no longer has.
    allineaPrezzi(prezzi, fornitori, f1nd);
    salva(marche, fornitori, {{f1nd, &prezzi}});
    // Both ND breaks are now under BETA, at 12 and at 8 with discount 5. The F1 row under ACME
    // keeps its price of 11, although it shares article, supplier and quantity with one of them.
    EXPECT_EQ(prezziSalvati(), (QStringList{"F1|ACME|1|11|0", "F1|BETA|1|12|0", "F1|BETA|100|8|5", "F2|ACME|1|9|0"}));

    // Deleting a supplier row takes its breaks, and only that brand's.
    fornitori = leggiFornitori(db(), "ART1");
    // After the reload the row is looked up by brand, since neither F1 row has a guaranteed place
    // in the order.
    const int beta = [&] {
        for (int i = 0; i < fornitori.rowCount(); ++i)
            if (fornitori.at(i, "codice_marca").asString() == "BETA") return i;
        return -1;
    }();
    ASSERT_GE(beta, 0);
    fornitori.deleteRow(beta);
    // No price details are passed: the breaks of the deleted row have to go even when they were
    // not loaded.
    salva(marche, fornitori, {});
    EXPECT_EQ(prezziSalvati(), (QStringList{"F1|ACME|1|11|0", "F2|ACME|1|9|0"}));
}

// ---- the page of the article window ------------------------------------------------------------------

// The incoming delivery-note window: records where it was asked to go.
class DDTIngressoRegistrato : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // The type name is recorded too, because the id has to arrive as a number: receipt 42 gives
    // "id_ddt_ingresso|42|int|0".
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("%1|%2|%3|%4").arg(Campo, Valore.toString(), Valore.typeName()).arg(Indice);
    }
    // Static because the window is created by the registry's factory and the test holds no pointer
    // to it. The list therefore lasts from one test to the next and is cleared in SetUp.
    static inline QStringList chiamate;
};

class AcquistiArticoloFinestra : public AcquistiArticoloBase {
protected:
    void SetUp() override {
        AcquistiArticoloBase::SetUp();
        DDTIngressoRegistrato::chiamate.clear();
        registraFinestreAnagrafiche();
        apri();
    }
    // The window is destroyed before the registry is emptied and the database closed, since it may
    // still use both.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Can be called again within a test to open the window on rows written by SQL in the meantime;
    // the earlier window is destroyed first.
    void apri() {
        delete f.data();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        ASSERT_EQ(f->codiceArticolo(), "ART1");
        // Drops whatever was recorded while opening, so the tests count only the dialogs of their
        // own steps.
        risposte().azzera();
    }
    TFrameAcquistiArticolo* a() { return f->frameAcquisti; }
    // Bringing the page to the front is what loads its rows; until then aperti() is false.
    void paginaAcquisti() { f->tcArticoli->setCurrentWidget(f->pagina("Amministrazione/Acquisti")); }
    void salva() { f->findChild<QAction*>("actSalva")->trigger(); }
    // An empty text stands for no dialog, which lets the tests print it on failure without
    // checking the list first.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Builds the payload a drag from the suppliers registry would carry: the key on one side, the
    // fields on the other. The registry name can be changed to imitate a drag from elsewhere.
    PayloadRegistro fornitoreTrascinato(const QString& codice, const QString& nome,
                                        const QString& registro = TFrameAcquistiArticolo::RegistroFornitori) {
        PayloadRegistro p;
        p.registro = registro;
        p.campiChiave = {"codice_soggetto"};
        p.righe.append({{codice}, {{"codice_soggetto", codice}, {"nome_soggetto", nome}}});
        return p;
    }
    // Writes through the grid's model, found by column name, so the value passes the same
    // conversion and notifications as an edit in the cell.
    void scrivi(KvaGriglia* g, int riga, const char* campo, const QVariant& valore) {
        KvaRowSetModel* m = g->modello();
        ASSERT_TRUE(m->impostaValore(riga, m->colonnaDi(campo), valore)) << campo;
    }

    QPointer<TFormArticoli> f;
};

TEST_F(AcquistiArticoloFinestra, PaginaCaricataAllaPrimaAttivazione) {
    EXPECT_TRUE(f->paginaVisibile("Amministrazione/Acquisti"));
    // The page is available in the window but holds no rows yet, so opening an article does not
    // pay for data the user may not look at.
    EXPECT_FALSE(a()->aperti());
    paginaAcquisti();
    ASSERT_TRUE(a()->aperti());
    EXPECT_EQ(a()->Fornitori().rowCount(), 2);
    EXPECT_EQ(a()->Fornitori().at(0, "codice_soggetto").asString(), "F1");
    EXPECT_EQ(a()->Fornitori().at(0, "nome_soggetto").asString(), "Fornitore Uno");
    EXPECT_EQ(a()->Fornitori().at(0, "codice_unita_misura").asString(), "PZ");
    EXPECT_EQ(a()->Marche().rowCount(), 2);
    ASSERT_TRUE(a()->PrezziFornitore());
    EXPECT_EQ(a()->PrezziFornitore()->rowCount(), 2);   // the focused supplier's breaks
    // The list of breaks follows the focused supplier: F1 has two, F2 one.
    a()->gridFornitori->impostaRigaCorrente(1);
    EXPECT_EQ(a()->PrezziFornitore()->rowCount(), 1);
    EXPECT_TRUE(a()->gbConsumi->title().startsWith("Consumi Espressi in "));
    // The labels of the years are worked out from today, starting with last year.
    EXPECT_EQ(a()->labelAnniConsumi.at(0)->text(), QString::number(QDate::currentDate().year() - 1));

    // Another article closes the rows; they are read again on the next activation.
    f->ApriPerModifica({"ART2"});
    EXPECT_EQ(a()->Fornitori().rowCount(), 0);
    EXPECT_TRUE(a()->aperti());   // the page is in front: read at once, ART2 has none
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(AcquistiArticoloFinestra, TrascinamentoDalRegistroFornitori) {
    paginaAcquisti();
    // A supplier already there is refused with its message.
    EXPECT_FALSE(a()->gridFornitori->rilascia(fornitoreTrascinato("F2", "Fornitore Due")));
    ASSERT_EQ(risposte().richieste().size(), 1);
    // r refers to an element of the recorded list, so it must not be used after the azzera()
    // below.
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.testo, "Fornitore già Associato all'Articolo ART1 - Articolo uno");
    EXPECT_EQ(r.tipo, Dlg::TipoErrore);
    EXPECT_EQ(r.pulsanti, int(Dlg::Ok));
    // Only the supplier registry is a source.
    EXPECT_FALSE(a()->gridFornitori->rilascia(fornitoreTrascinato("F3", "Fornitore Tre", "FrameRegistroClienti")));
    EXPECT_EQ(a()->Fornitori().rowCount(), 2);
    EXPECT_FALSE(f->DatiModificati());

    risposte().azzera();
    // Here the drop returns true only when a row was really added, since a supplier already there
    // gives false.
    ASSERT_TRUE(a()->gridFornitori->rilascia(fornitoreTrascinato("F3", "Fornitore Tre")));
    RowSet& righe = a()->Fornitori();
    ASSERT_EQ(righe.rowCount(), 3);
    EXPECT_EQ(righe.at(2, "codice_soggetto").asString(), "F3");
    EXPECT_EQ(righe.at(2, "nome_soggetto").asString(), "Fornitore Tre");
    EXPECT_TRUE(righe.value(2, "codice_marca").isNull());   // no brand until one is chosen
    EXPECT_TRUE(righe.at(2, "fornitore_qualificato").asBoolean());
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // F3 was dropped without a brand and saved without choosing one, and the row is stored under
    // ND. The two earlier suppliers are unchanged.
    EXPECT_EQ(fornitoriSalvati(), (QStringList{"F1|ND|true|1", "F2|ACME|false|1", "F3|ND|false|1"}));
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(AcquistiArticoloFinestra, NuovoFornitoreConListinoSalvatoConLArticolo) {
    f->ApriPerModifica({"ART2"});
    paginaAcquisti();
    ASSERT_TRUE(a()->Marche().isEmpty());
    // The first supplier is added from the navigation bar: a row appears, the supply information
    // group comes to the front and the window counts as modified at once.
    a()->FrameNavBarInformazioneFornitori->nbiAggiungi->trigger();
    EXPECT_EQ(a()->NavBarInfoAcquisti->currentWidget(), a()->nbgInformazioniApprovvigionamento);
    EXPECT_TRUE(f->DatiModificati());
    const int r = a()->gridFornitori->rigaCorrente();
    ASSERT_EQ(r, 0);
    // Stands for the choice in the supplier cell. The name is looked up from the code, and since
    // ART2 has no brands ND is created and assigned.
    a()->SceltaFornitore(r, "F3");
    EXPECT_EQ(a()->Fornitori().at(r, "nome_soggetto").asString(), "Fornitore Tre");
    ASSERT_EQ(a()->Marche().rowCount(), 1);
    EXPECT_EQ(a()->Marche().at(0, "codice_marca").asString(), "ND");
    EXPECT_EQ(a()->Fornitori().at(r, "codice_marca").asString(), "ND");
    scrivi(a()->gridFornitori, r, "codice_articolo_fornitore", "F3-ART2");

    // Two breaks are added one after the other with empty quantities, and both belong to the
    // focused supplier F3.
    a()->FrameNavBarListinoFornitore->nbiAggiungi->trigger();
    a()->FrameNavBarListinoFornitore->nbiAggiungi->trigger();
    RowSet* prezzi = a()->PrezziFornitore();
    ASSERT_TRUE(prezzi);
    ASSERT_EQ(prezzi->rowCount(), 2);
    EXPECT_EQ(prezzi->at(0, "codice_soggetto").asString(), "F3");
    // The values are passed as text, as typed: "4,5" with a decimal comma is stored as 4.5.
    scrivi(a()->gridListinoFornitore, 0, "quantita_da", "1");
    scrivi(a()->gridListinoFornitore, 0, "prezzo_fornitore", "4,5");
    // The second break has no quantity: the save stops, nothing is written.
    salva();
    EXPECT_EQ(ultimoMessaggio(), ErroreQuantitaNulla);
    // The brand, the supplier and the first break were valid, yet none of them is written because
    // of the second break.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_fornitore WHERE codice_articolo = 'ART2'"), 0);
    EXPECT_TRUE(f->DatiModificati());

    risposte().azzera();
    scrivi(a()->gridListinoFornitore, 1, "quantita_da", "10");
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // The ND row created by the choice of supplier is saved too, without the user having touched
    // the brands.
    EXPECT_EQ(marcheSalvate("ART2"), QStringList{"ND|"});
    EXPECT_EQ(testo(db().query("SELECT codice_soggetto, codice_marca, codice_articolo_fornitore"
                               " FROM articoli_x_fornitore WHERE codice_articolo = 'ART2'")),
              QStringList{"F3|ND|F3-ART2"});
    // The second break was given a quantity but no price, and is stored with price and discount 0.
    EXPECT_EQ(
        testo(db().query("SELECT quantita_da, prezzo_fornitore, sconto_fornitore FROM listini_x_articoli_fornitore"
                         " WHERE codice_articolo = 'ART2' ORDER BY quantita_da")),
        (QStringList{"1|4.5|0", "10|0|0"}));
    Decimal prezzo, sconto;
    // Asks for 5 pieces with breaks at 1 and 10: the one at 1 applies, being the highest not above
    // the quantity. Price and discount come back through the reference arguments.
    KvaDBUtils::GetPrezzoFornitore(db(), "F3", "ART2", prezzo, Decimal(5), sconto);
    EXPECT_EQ(prezzo, Decimal("4.5"));
}

TEST_F(AcquistiArticoloFinestra, DueFornitoriPrincipaliNonSiSalvano) {
    paginaAcquisti();
    // Row 1 is F2, while F1 at row 0 is still primary. The grid accepts the tick and the refusal
    // comes at the save.
    scrivi(a()->gridFornitori, 1, "principale", true);
    EXPECT_TRUE(f->DatiModificati());
    salva();
    EXPECT_EQ(ultimoMessaggio(), ErroreFornitorePrincipale);
    EXPECT_EQ(fornitoriSalvati(), (QStringList{"F1|ND|true|1", "F2|ACME|false|1"}));
    EXPECT_TRUE(f->DatiModificati());

    // One primary is accepted.
    risposte().azzera();
    // The other tick is removed in the same window. The earlier one is still pending, so this save
    // moves the primary flag from F1 to F2.
    scrivi(a()->gridFornitori, 0, "principale", false);
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(fornitoriSalvati(), (QStringList{"F1|ND|false|1", "F2|ACME|true|1"}));
}

TEST_F(AcquistiArticoloFinestra, AnnullaScartaLeRigheEliminaPortaViaIListini) {
    paginaAcquisti();
    // An edit in the price list and a new supplier are pending together, so that cancelling has to
    // take back both levels.
    scrivi(a()->gridListinoFornitore, 0, "prezzo_fornitore", "99");
    ASSERT_TRUE(a()->gridFornitori->rilascia(fornitoreTrascinato("F3", "Fornitore Tre")));
    f->findChild<QAction*>("actAnnulla")->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(a()->Fornitori().rowCount(), 2);
    // The focus is set on F1 again so that its breaks are shown; the price must be the stored 10
    // and not the discarded 99.
    a()->gridFornitori->impostaRigaCorrente(0);
    ASSERT_TRUE(a()->PrezziFornitore());
    EXPECT_EQ(a()->PrezziFornitore()->at(0, "prezzo_fornitore").asDecimal(), Decimal(10));

    risposte().push(Dlg::Si);   // "Eliminare la riga selezionata?"
    a()->FrameNavBarInformazioneFornitori->nbiElimina->trigger();
    EXPECT_EQ(a()->Fornitori().rowCount(), 1);
    // Removes the confirmation from the record, so that the list is empty after the save unless
    // the save itself shows something.
    risposte().azzera();
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(fornitoriSalvati(), QStringList{"F2|ACME|false|1"});
    // The breaks of F1 at 1 and 100 are gone although only the supplier row was deleted in the
    // page.
    EXPECT_EQ(prezziSalvati(), QStringList{"F2|ACME|1|9|0"});
}

TEST_F(AcquistiArticoloFinestra, StoricoGraficoEDDTIngresso) {
    db().execScript(
        "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, anno, codice_soggetto, data_ricevimento) VALUES"
        "  (41, 'B41', '2024', 'F1', '2024-02-01 10:00'), (42, 'B42', '2024', 'F1', '2024-05-01 10:00');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_ddt_ingresso,"
        "  riga_documento, costo_ultimo_mp) VALUES ('ART1', 'AI00', -5, 41, 1, 2), ('ART1', 'AI00', -5, 42, 1, 3);");
    // SetUp opened the window before the receipts were written, so it is opened again.
    apri();
    paginaAcquisti();
    // Without the delivery-note window there is nothing to open.
    EXPECT_TRUE(a()->btnApriDDTIngresso->isHidden());
    // From here the registry can create a delivery-note window, and the button is expected once
    // the history has been shown again.
    registroFinestre().registraFinestra(TFrameAcquistiArticolo::ClasseDDTIngresso,
                                        [](QWidget* owner) { return new DDTIngressoRegistrato(owner); });

    a()->edAnnoFiltroAcquisti->setValue(2023);
    a()->btnMostraStoricoAcquisti->click();
    EXPECT_EQ(a()->StoricoAcquisti().rowCount(), 0);
    a()->btnMostraGraficoAcquisti->click();
    ASSERT_TRUE(a()->Grafico());
    EXPECT_EQ(a()->Grafico()->Serie(0)->count(), 0);   // an empty year: an empty chart

    a()->edAnnoFiltroAcquisti->setValue(2024);
    a()->btnMostraStoricoAcquisti->click();
    ASSERT_EQ(a()->StoricoAcquisti().rowCount(), 2);
    EXPECT_FALSE(a()->btnApriDDTIngresso->isHidden());
    a()->btnMostraGraficoAcquisti->click();
    TFormGraphic* g = a()->Grafico();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Titolo(), "Grafico Andamento Acquisti ART1");
    EXPECT_EQ(g->parent(), f.data());
    // One series even though the chart was requested twice, so the second request does not add to
    // the first.
    ASSERT_EQ(g->NumeroSerie(), 1);
    ASSERT_EQ(g->Serie(0)->count(), 2);
    // The points carry the cost of the receipts, 2 and then 3, not the quantity, which is 5 for
    // both.
    EXPECT_EQ(g->Serie(0)->at(1).y(), 3.0);
    const RichiestaDialogo& r = risposte().richieste().last();
    EXPECT_EQ(r.genere, "grafico");

    // Row 1 is receipt 42, the later of the two. The button must pass the id of the focused row
    // and not that of the first.
    a()->gridStoricoAcquisti->impostaRigaCorrente(1);
    a()->btnApriDDTIngresso->click();
    EXPECT_EQ(DDTIngressoRegistrato::chiamate, QStringList{"id_ddt_ingresso|42|int|0"});
}

TEST_F(AcquistiArticoloFinestra, ConsumiSoloDalPulsante) {
    // The date is worked out by the server as yesterday, so the movement falls within the last six
    // months whenever the test is run.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
              "  quantita_movimento) VALUES ('ART1', localtimestamp - interval '1 day', '452', 'AS00', -1234.5)");
    paginaAcquisti();
    // The fields stay empty after the page has loaded: the calculation starts from the button
    // alone.
    EXPECT_TRUE(a()->edConsumoSemestrale->text().isEmpty());
    EXPECT_EQ(a()->ConsumoMensile().rowCount(), 0);
    a()->btnCalcolaAndamentoMensileAcquisti->click();
    // 1234.5 is shown with a point for thousands, a comma and two decimals. The same movement also
    // falls within the last two years, so both fields read alike.
    EXPECT_EQ(a()->edConsumoSemestrale->text(), "1.234,50");
    EXPECT_EQ(a()->edConsumoBiennale->text(), "1.234,50");
    EXPECT_EQ(a()->ConsumoMensile().rowCount(), 12);
}

TEST_F(AcquistiArticoloFinestra, ApriSuFornitorePosizionaLaSuaRiga) {
    // The page has not been opened yet, so the call has to bring it to the front, which loads the
    // suppliers, before it can move to the row of F2.
    f->ApriSuFornitore("codice_articolo", "ART1", "F2", 1);
    EXPECT_EQ(f->tcArticoli->currentWidget(), f->pagina("Amministrazione/Acquisti"));
    const int r = a()->gridFornitori->rigaCorrente();
    // Checked before the index is used, because the grid may have no current row.
    ASSERT_GE(r, 0);
    EXPECT_EQ(a()->Fornitori().at(r, "codice_soggetto").asString(), "F2");
}

}  // namespace
