#include "shared_units/KvaDBUtils.h"

#include "db/Errors.h"
#include "support/DbTest.h"

#include <QElapsedTimer>
#include <QMap>

#include <tuple>

#include <gtest/gtest.h>

namespace {

// Article P (revision 0) is made in two phases: 10 "TAG" (an activity in
// hours: 120 minutes per piece, 30 of set-up) with the sub-assembly S'1
// (revision 0) and 20 "MON" (minutes) with the bought material M twice. S'1
// is made of the sub-assembly Q (revision 0), which is made of M. The codes
// carry an apostrophe and a backslash where a pasted value would break.
constexpr const char* MondoDistinte =
    "INSERT INTO magazzini (codice_magazzino) VALUES ('L1'), ('L2'), ('MC');"
    "INSERT INTO unita_misura (codice_unita_misura, coefficiente_di_conversione) VALUES ('ZER', 0);"
    "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura, note_attivita) VALUES"
    "  ('TAG', 'Taglio', 'ORE', 'nota taglio'), ('MON', 'Montaggio', 'MIN', NULL),"
    "  ('NUL', 'Senza unita', NULL, NULL), ('ZER', 'Coefficiente zero', 'ZER', NULL);"
    "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, magazzino_destinazione)"
    "  VALUES ('P', 'Prodotto', 'PR', 'L2'), ('S''1', 'Sotto\\\\assieme', 'SL', NULL),"
    "  ('Q', 'Gruppo', 'SL', NULL), ('M', 'Materiale', 'MP', NULL), ('X', 'Estraneo', NULL, NULL);"
    "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino) VALUES"
    "  (101, 'P', 0, 'L1'), (102, 'S''1', 0, NULL), (103, 'Q', 0, NULL), (104, 'X', 0, NULL);"
    "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, descrizione_fase, codice_magazzino,"
    "  quantita, tempo_di_setup, flag_campionatura, istruzioni_attivita_x_distinta) VALUES"
    "  (101, 10, 'TAG', NULL, 'L1', 120, 30, false, 'istruzioni 10'),"
    "  (101, 20, 'MON', 'Montaggio finale', 'L2', 5, 2, true, NULL),"
    "  (102, 10, 'MON', NULL, 'L1', 3, 0, false, NULL),"
    "  (103, 10, 'MON', NULL, 'L1', 1, 0, false, NULL);"
    "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
    "  id_sequenza_articolo, quantita, quantita_sfrido, posizioni, note) VALUES"
    "  (101, 10, 'S''1', 0, 1, 2, 0.5, 'pos S', 'nota S'),"
    "  (101, 20, 'M', -1, 1, 4, 0, NULL, NULL),"
    "  (101, 20, 'M', -1, 1, 4, 0, NULL, NULL),"
    "  (102, 10, 'Q', 0, 1, 1, 0, NULL, NULL),"
    "  (103, 10, 'M', -1, 1, 3, 0, NULL, NULL);";

class KvaDBUtilsProduzioneTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(MondoDistinte);
        // A stored loop must end the walk, not hang the test.
        db().exec("SET statement_timeout = '10s'");
    }

    RowSet albero(int idDistinta, bool esploso) {
        return db().query("SELECT * FROM bom_genera_albero_distinta(:id, NULL::integer, 0, 0, 0, :esploso)",
                          {{"id", idDistinta}, {"esploso", esploso}});
    }

    int conta(const TestoSql& sql, const QString& commessa) {
        return db().scalar<int>(sql, {{"c", commessa}});
    }

    void commessa(const QString& codice, const QString& articolo = "P", const QVariant& magazzino = QVariant()) {
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, codice_magazzino)"
                  " VALUES (:c, :a, 0, :m)",
                  {{"c", codice}, {"a", articolo}, {"m", magazzino}});
    }
};

// Every id once, every parent an id of the tree, one root with parent 0.
void controllaLegami(const RowSet& t) {
    QMap<int, int> righe;
    for (int r = 0; r < t.rowCount(); ++r) righe[t.at(r, "id").asInteger()] = r;
    ASSERT_EQ(righe.size(), t.rowCount());
    int radici = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        const int padre = t.at(r, "parent_id").asInteger();
        if (padre == 0) {
            ++radici;
            EXPECT_EQ(t.at(r, "tipo").asString(), "0");
            EXPECT_EQ(t.at(r, "livello").asInteger(), 0);
            continue;
        }
        ASSERT_TRUE(righe.contains(padre)) << "padre mancante " << padre;
        const int livelloPadre = t.at(righe[padre], "livello").asInteger();
        const int livello = t.at(r, "livello").asInteger();
        // A component sits under its phase at the same level; a BOM's rows
        // sit one level below the node whose BOM they are.
        const bool sottoFase = t.at(righe[padre], "tipo").asString() == "1";
        EXPECT_EQ(livello, sottoFase ? livelloPadre : livelloPadre + 1) << t.at(r, "codice").asString().toStdString();
    }
    EXPECT_EQ(radici, 1);
}

int riga(const RowSet& t, const QString& tipo, const QString& codice, int livello) {
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.at(r, "tipo").asString() == tipo && t.at(r, "codice").asString() == codice &&
            t.at(r, "livello").asInteger() == livello)
            return r;
    return -1;
}

TEST_F(KvaDBUtilsProduzioneTest, AlberoDelPrimoLivelloConTempiNellUnitaDellAttivita) {
    const RowSet t = albero(101, false);
    ASSERT_EQ(t.rowCount(), 6);   // root, two phases, three components
    controllaLegami(t);

    const int radice = riga(t, "0", "P", 0);
    ASSERT_GE(radice, 0);
    EXPECT_EQ(t.at(radice, "revisione").asInteger(), 0);
    EXPECT_EQ(t.at(radice, "id_distinta").asInteger(), 101);
    EXPECT_EQ(t.at(radice, "descrizione").asString(), "Prodotto");

    const int taglio = riga(t, "1", "TAG", 1);
    ASSERT_GE(taglio, 0);
    EXPECT_EQ(t.at(taglio, "parent_id").asInteger(), t.at(radice, "id").asInteger());
    EXPECT_EQ(t.at(taglio, "fase").asInteger(), 10);
    EXPECT_EQ(t.at(taglio, "revisione").asInteger(), -1);
    EXPECT_TRUE(t.at(taglio, "revisione1").isNull());
    EXPECT_EQ(t.at(taglio, "quantita").asDecimal(), Decimal(2));          // 120 minutes = 2 hours
    EXPECT_EQ(t.at(taglio, "tempo_di_setup").asDecimal(), Decimal("0.5"));
    EXPECT_EQ(t.at(taglio, "codice_unita_misura").asString(), "ORE");
    EXPECT_EQ(t.at(taglio, "descrizione").asString(), "Taglio");           // no phase text: the activity's
    EXPECT_EQ(t.at(taglio, "magazzino").asString(), "L1");
    EXPECT_EQ(t.at(taglio, "istruzioni").asString(), "istruzioni 10");

    const int montaggio = riga(t, "1", "MON", 1);
    ASSERT_GE(montaggio, 0);
    EXPECT_EQ(t.at(montaggio, "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(t.at(montaggio, "descrizione").asString(), "Montaggio finale");

    const int sotto = riga(t, "2", "S'1", 1);
    ASSERT_GE(sotto, 0);
    EXPECT_EQ(t.at(sotto, "parent_id").asInteger(), t.at(taglio, "id").asInteger());
    EXPECT_EQ(t.at(sotto, "revisione1").asInteger(), 0);
    EXPECT_EQ(t.at(sotto, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(t.at(sotto, "quantita_sfrido").asDecimal(), Decimal("0.5"));
    EXPECT_EQ(t.at(sotto, "descrizione").asString(), "Sotto\\assieme");
    EXPECT_EQ(t.at(sotto, "note").asString(), "nota S");
    EXPECT_EQ(t.at(sotto, "istruzioni").asString(), "pos S");

    int materiali = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.at(r, "codice").asString() != "M") continue;
        ++materiali;
        EXPECT_EQ(t.at(r, "parent_id").asInteger(), t.at(montaggio, "id").asInteger());
        EXPECT_EQ(t.at(r, "revisione").asInteger(), -1);
        EXPECT_TRUE(t.at(r, "revisione1").isNull());
    }
    EXPECT_EQ(materiali, 2);   // two identical rows stay two nodes

    // Callers pass the middle arguments differently; the tree is the same.
    const RowSet altra = db().query("SELECT * FROM bom_genera_albero_distinta(101, 0, 0, NULL, 0, false)");
    EXPECT_EQ(altra.rowCount(), t.rowCount());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bom_genera_albero_distinta(999, NULL::integer, 0, 0, 0, true)"),
              0);
}

TEST_F(KvaDBUtilsProduzioneTest, AlberoEsplosoScendeNelleRevisioniDeiComponenti) {
    const RowSet t = albero(101, true);
    controllaLegami(t);
    ASSERT_EQ(t.rowCount(), 6 + 2 + 2);   // S'1: a phase and Q; Q: a phase and M

    const int sotto = riga(t, "2", "S'1", 1);
    const int faseSotto = riga(t, "1", "MON", 2);
    const int gruppo = riga(t, "2", "Q", 2);
    const int faseGruppo = riga(t, "1", "MON", 3);
    const int materiale = riga(t, "2", "M", 3);
    ASSERT_TRUE(sotto >= 0 && faseSotto >= 0 && gruppo >= 0 && faseGruppo >= 0 && materiale >= 0);
    EXPECT_EQ(t.at(faseSotto, "parent_id").asInteger(), t.at(sotto, "id").asInteger());
    EXPECT_EQ(t.at(faseSotto, "id_distinta").asInteger(), 102);
    EXPECT_EQ(t.at(gruppo, "parent_id").asInteger(), t.at(faseSotto, "id").asInteger());
    EXPECT_EQ(t.at(faseGruppo, "parent_id").asInteger(), t.at(gruppo, "id").asInteger());
    EXPECT_EQ(t.at(materiale, "parent_id").asInteger(), t.at(faseGruppo, "id").asInteger());
    EXPECT_EQ(t.at(materiale, "quantita").asDecimal(), Decimal(3));
}

TEST_F(KvaDBUtilsProduzioneTest, AlberoSenzaCoefficienteLasciaITempiComeSono) {
    db().execScript("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino,"
                    "  quantita, tempo_di_setup) VALUES (104, 10, 'NUL', 'L1', 7.25, 1), (104, 20, 'ZER', 'L1', 9, 3)");
    const RowSet t = albero(104, false);
    ASSERT_EQ(t.rowCount(), 3);
    for (auto [codice, quantita, setup] : {std::tuple{"NUL", "7.25", "1"}, std::tuple{"ZER", "9", "3"}}) {
        const int r = riga(t, "1", codice, 1);
        ASSERT_GE(r, 0) << codice;
        EXPECT_EQ(t.at(r, "quantita").asDecimal(), Decimal(quantita)) << codice;
        EXPECT_EQ(t.at(r, "tempo_di_setup").asDecimal(), Decimal(setup)) << codice;
    }
}

// The bulk utilities store BOMs without the loop test: P holds S'1, S'1
// holds Q and Q holds P again.
TEST_F(KvaDBUtilsProduzioneTest, UnCicloGiaRegistratoNonBloccaAlberoNeVerifica) {
    db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
              " VALUES (103, 10, 'P', 0, 1)");
    QElapsedTimer tempo;
    tempo.start();
    const RowSet t = albero(101, true);
    controllaLegami(t);
    // P appears again under Q, without its BOM below it.
    const int ripetuto = riga(t, "2", "P", 3);
    ASSERT_GE(ripetuto, 0);
    for (int r = 0; r < t.rowCount(); ++r)
        EXPECT_NE(t.at(r, "parent_id").asInteger(), t.at(ripetuto, "id").asInteger());

    EXPECT_TRUE(KvaDBUtils::VerificaCicloDistinta(db(), "P", "Q", 0));
    EXPECT_TRUE(KvaDBUtils::VerificaCicloDistinta(db(), "S'1", "P", 0));
    EXPECT_FALSE(KvaDBUtils::VerificaCicloDistinta(db(), "X", "P", 0));
    EXPECT_LT(tempo.elapsed(), 5000);
}

TEST_F(KvaDBUtilsProduzioneTest, VerificaCicloDistinta) {
    struct Caso { const char* padre; const char* figlio; int revisione; bool ciclo; };
    const Caso casi[] = {
        {"Q", "P", 0, true},      // two levels down in the exploded tree
        {"S'1", "P", 0, true},    // a direct component
        {"P", "P", 0, true},      // an article under itself
        {"M", "P", 0, false},     // a bought component (no revision) closes no loop
        {"X", "P", 0, false},     // unrelated
        {"P", "X", 0, false},     // a BOM without rows
        {"P", "S'1", 1, false},   // a revision without BOM
        {"P", "M", -1, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(KvaDBUtils::VerificaCicloDistinta(db(), c.padre, c.figlio, c.revisione), c.ciclo)
            << c.padre << " in " << c.figlio << "/" << c.revisione;
}

// ---- The job order's copy -----------------------------------------------------------

class KvaDBUtilsProduzioneCopiaTest : public KvaDBUtilsProduzioneTest {
protected:
    void SetUp() override {
        KvaDBUtilsProduzioneTest::SetUp();
        db().execScript(
            "INSERT INTO documentazione_file (id_file) VALUES (901), (902), (903);"
            "INSERT INTO allegati_x_distinta_base (id_distinta, id_file) VALUES (101, 901), (101, 902), (102, 903);"
            "INSERT INTO info_dati_processo (codice_info) VALUES ('TEMP');"
            "INSERT INTO info_richieste_x_distinta (id_distinta, fase, codice_info) VALUES (101, 10, 'TEMP');"
            "INSERT INTO attributi_articoli (codice_attributo) VALUES ('COL');"
            "INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
            "  revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo)"
            "  VALUES (101, 10, 'S''1', 0, 1, 'COL', 'rosso');"
            "INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, fase, codice_articolo,"
            "  revisione_articolo, codice_articolo_alternativo, revisione_articolo_alternativo,"
            "  quantita_articolo_alternativo) VALUES (101, 20, 'M', -1, 'X', -1, 4);");
    }

    // Rows of each part of the job order's copy.
    QMap<QString, int> copia(const QString& c) {
        return {
            {"fasi", conta("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = :c", c)},
            {"componenti", conta("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = :c", c)},
            {"alternativi",
             conta("SELECT count(*) FROM articoli_x_commessa_alternativi WHERE codice_commessa = :c", c)},
            {"attributi",
             conta("SELECT count(*) FROM attributi_articoli_commessa_valori WHERE codice_commessa = :c", c)},
            {"dati", conta("SELECT count(*) FROM info_richieste_x_commessa WHERE codice_commessa = :c", c)},
            {"allegati", conta("SELECT count(*) FROM allegati_x_commessa WHERE codice_commessa = :c", c)},
        };
    }
};

TEST_F(KvaDBUtilsProduzioneCopiaTest, CopiaTuttaLaDistintaConITempiInMinuti) {
    const QString codice = "C'01\\";
    commessa(codice);
    EXPECT_TRUE(KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), codice, "P", 0));

    const QMap<QString, int> attesa{{"fasi", 2}, {"componenti", 3}, {"alternativi", 1},
                                    {"attributi", 1}, {"dati", 1}, {"allegati", 2}};
    EXPECT_EQ(copia(codice), attesa);

    const RowSet fasi = db().query("SELECT fase, codice_attivita, codice_magazzino, quantita, tempo_di_setup,"
                                   " flag_campionatura, descrizione_fase, istruzioni_attivita_x_distinta"
                                   " FROM attivita_x_commessa WHERE codice_commessa = :c ORDER BY fase",
                                   {{"c", codice}});
    ASSERT_EQ(fasi.rowCount(), 2);
    EXPECT_EQ(fasi.at(0, "quantita").asDecimal(), Decimal(120));   // minutes, unchanged
    EXPECT_EQ(fasi.at(0, "tempo_di_setup").asDecimal(), Decimal(30));
    EXPECT_EQ(fasi.at(0, "istruzioni_attivita_x_distinta").asString(), "istruzioni 10");
    EXPECT_EQ(fasi.at(1, "codice_magazzino").asString(), "L2");
    EXPECT_TRUE(fasi.at(1, "flag_campionatura").asBoolean());
    EXPECT_EQ(fasi.at(1, "descrizione_fase").asString(), "Montaggio finale");

    const RowSet sotto = db().query("SELECT revisione_articolo, quantita, quantita_sfrido, posizioni, note"
                                    " FROM articoli_x_commessa WHERE codice_commessa = :c AND codice_articolo = 'S''1'",
                                    {{"c", codice}});
    ASSERT_EQ(sotto.rowCount(), 1);
    EXPECT_EQ(sotto.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_EQ(sotto.at(0, "quantita_sfrido").asDecimal(), Decimal("0.5"));
    EXPECT_EQ(sotto.at(0, "posizioni").asString(), "pos S");
}

TEST_F(KvaDBUtilsProduzioneCopiaTest, RipetutaLasciaUnaCopiaEUnLegamePerAllegato) {
    commessa("C1");
    // One attachment the job order already had, and a BOM of another article.
    db().exec("INSERT INTO allegati_x_commessa (codice_commessa, id_file) VALUES ('C1', 902)");
    ASSERT_TRUE(KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "C1", "S'1", 0));
    ASSERT_EQ(copia("C1")["componenti"], 1);

    KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "C1", "P", 0);
    KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "C1", "P", 0);
    // 901 and 902 of P's BOM, 903 of S'1's stays linked.
    const QMap<QString, int> attesa{{"fasi", 2}, {"componenti", 3}, {"alternativi", 1},
                                    {"attributi", 1}, {"dati", 1}, {"allegati", 3}};
    EXPECT_EQ(copia("C1"), attesa);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = :c AND codice_articolo = 'Q'",
                    "C1"), 0);

    // Another job order is not touched; a revision without BOM leaves none.
    commessa("C2");
    KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "C2", "P", 0);
    KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "C1", "P", 7);
    EXPECT_EQ(copia("C1")["fasi"] + copia("C1")["componenti"] + copia("C1")["attributi"], 0);
    EXPECT_EQ(copia("C2")["componenti"], 3);
}

TEST_F(KvaDBUtilsProduzioneCopiaTest, UnitaDiLavoroFallitaLasciaLaDistintaPrecedente) {
    commessa("C1");
    KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "C1", "S'1", 0);
    const QMap<QString, int> prima = copia("C1");
    {
        UnitOfWork uow(db());
        KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "C1", "P", 0);
        EXPECT_EQ(copia("C1")["fasi"], 2);
        EXPECT_THROW(db().exec("INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C1', 'P')"),
                     EDatabaseError);
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(copia("C1"), prima);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = :c AND codice_articolo = 'Q'",
                    "C1"), 1);

    // A job order that does not exist: the error reaches the caller.
    EXPECT_THROW(KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), "NESSUNA", "P", 0), EDatabaseError);
}

// ---- Provisional job orders -----------------------------------------------------------

TEST_F(KvaDBUtilsProduzioneTest, PulisciCommesseProvvisorieTogliSoloICodiciCheInizianoColMeno) {
    for (const char* c : {"-5", "-F'1", "5-1", "A-", "_5", "%-"}) {
        commessa(c);
        KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), c, "P", 0);
    }
    db().execScript(
        "INSERT INTO bolle_di_lavoro_temp (codice_bolla_lavoro, codice_commessa, fase) VALUES"
        "  ('T1', '-5', 10), ('T2', '5-1', 10);"
        "INSERT INTO risorse_x_bolla_di_lavoro_temp (codice_bolla_lavoro, tempo_di_lavoro) VALUES ('T1', 5), ('T2', 3);"
        "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES"
        "  ('B1', '5-1', 0), ('B2', '-5', 0);");

    // A provisional job order with a real ticket cannot go: nothing goes.
    EXPECT_THROW(KvaDBUtils::PulisciCommesseProvvisorie(db(), true), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_x_bolla_di_lavoro_temp"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_commessa"), 6 * 3);

    db().exec("DELETE FROM bolle_di_lavoro WHERE codice_bolla_lavoro = 'B2'");
    for (bool valore : {true, false})
        EXPECT_EQ(KvaDBUtils::PulisciCommesseProvvisorie(db(), valore), valore);

    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_x_bolla_di_lavoro_temp"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro"), 1);
    const RowSet rimaste = db().query("SELECT codice_commessa FROM commesse ORDER BY codice_commessa COLLATE \"C\"");
    QStringList codici;
    for (int r = 0; r < rimaste.rowCount(); ++r) codici << rimaste.at(r, "codice_commessa").asString();
    EXPECT_EQ(codici, (QStringList{"%-", "5-1", "A-", "_5"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa LIKE '-%'"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa LIKE '-%'"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_commessa"), 4 * 3);
}

// ---- One-value look-ups ---------------------------------------------------------------

TEST_F(KvaDBUtilsProduzioneTest, MagazziniDiDistintaArticoloECommessa) {
    commessa("SENZA FASI", "P", "MC");
    commessa("FASE VUOTA", "P", "MC");
    commessa("CON FASI", "P", "MC");
    commessa("NIENTE", "P");
    db().execScript(
        "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino) VALUES"
        "  ('FASE VUOTA', 10, 'MON', NULL), ('FASE VUOTA', 20, 'MON', 'L2'),"
        "  ('CON FASI', 30, 'MON', 'L1'), ('CON FASI', 20, 'TAG', 'L2');");

    struct Caso { const char* commessa; const char* magazzino; };
    for (const Caso& c : {Caso{"SENZA FASI", "MC"}, {"FASE VUOTA", "MC"}, {"CON FASI", "L2"}, {"NIENTE", ""},
                          {"IGNOTA", ""}})
        EXPECT_EQ(KvaDBUtils::GetMagazzinoCommessa(db(), c.commessa), c.magazzino) << c.commessa;

    EXPECT_EQ(KvaDBUtils::GetMagazzinoDistinta(db(), "P", 0), "L1");
    EXPECT_EQ(KvaDBUtils::GetMagazzinoDistinta(db(), "S'1", 0), "");
    EXPECT_EQ(KvaDBUtils::GetMagazzinoDistinta(db(), "P", 1), "");
    EXPECT_EQ(KvaDBUtils::GetMagazzinoDestinazioneArticolo(db(), "P"), "L2");
    EXPECT_EQ(KvaDBUtils::GetMagazzinoDestinazioneArticolo(db(), "S'1"), "");
    EXPECT_EQ(KvaDBUtils::GetMagazzinoDestinazioneArticolo(db(), "IGNOTO"), "");
}

TEST_F(KvaDBUtilsProduzioneTest, ClassiCoefficientiEBolle) {
    struct Genera { const char* articolo; bool genera; };
    // PR and SL generate a BOM, MP does not; X has no class.
    for (const Genera& c : {Genera{"P", true}, {"S'1", true}, {"M", false}, {"X", false}, {"IGNOTO", false}})
        EXPECT_EQ(KvaDBUtils::GeneraDistinta(db(), c.articolo), c.genera) << c.articolo;

    struct Coefficiente { const char* attivita; double valore; };
    for (const Coefficiente& c : {Coefficiente{"TAG", 60}, {"MON", 1}, {"ZER", 0}, {"NUL", 0}, {"IGNOTA", 0}})
        EXPECT_DOUBLE_EQ(KvaDBUtils::GetCoefficienteConversioneAttivita(db(), c.attivita), c.valore) << c.attivita;

    commessa("C'1");
    commessa("C2");
    db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('B1', 'C''1', 0)");
    EXPECT_TRUE(KvaDBUtils::CommessaHaBolle(db(), "C'1"));
    EXPECT_FALSE(KvaDBUtils::CommessaHaBolle(db(), "C2"));
    EXPECT_FALSE(KvaDBUtils::CommessaHaBolle(db(), "c'1"));

    EXPECT_NO_THROW(KvaDBUtils::CalcolaSaldoMagazzino(db()));
}

TEST_F(KvaDBUtilsProduzioneTest, FasePrecedenteObbligatoriaSaltaLeFasiSaltabili) {
    commessa("C1");
    db().execScript(
        "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, flag_campionatura) VALUES"
        "  ('C1', 10, 'MON', false), ('C1', 20, 'MON', true), ('C1', 30, 'MON', NULL), ('C1', 40, 'MON', true);");
    struct Caso { const char* commessa; int fase; int attesa; };
    const Caso casi[] = {
        {"C1", 10, 0},    // nothing before the first phase
        {"C1", 20, 10},
        {"C1", 30, 10},   // 20 may be skipped
        {"C1", 40, 30},   // no flag counts as not skippable
        {"C1", 99, 30},
        {"ALTRA", 20, 0},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(KvaDBUtils::GetFasePrecedenteObbligatoria(db(), c.commessa, c.fase), c.attesa)
            << c.commessa << " " << c.fase;
}

TEST_F(KvaDBUtilsProduzioneTest, ContaSNOltreFase) {
    commessa("C1");
    commessa("C2");
    db().execScript(
        "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('B1', 'C1', 10);"
        "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio) VALUES"
        "  (1, 'B1', '2024-01-01 08:00'), (2, 'B1', '2024-01-01 09:00');"
        "INSERT INTO sn (codice_articolo, sn, codice_commessa, fase) VALUES"
        "  ('P', 1, 'C1', 10), ('P', 2, 'C1', 20), ('P', 3, 'C1', 30), ('P', 4, 'C2', 30), ('M', 1, 'C1', 30);"
        "INSERT INTO lavorazioni_x_sn (id_lavorazione, codice_articolo, sn) VALUES"
        "  (1, 'P', 1), (1, 'P', 2), (1, 'P', 3), (1, 'P', 4), (2, 'M', 1);");
    struct Caso { const char* commessa; int fase; int lavorazione; int attesi; };
    const Caso casi[] = {
        {"C1", 10, 1, 2},   // serials 2 and 3; 4 belongs to C2
        {"C1", 20, 1, 1},
        {"C1", 30, 1, 0},
        {"C1", 0, 2, 1},    // the work record names M/1 only
        {"C2", 10, 1, 1},
        {"C1", 10, 3, 0},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(KvaDBUtils::ContaSNOltreFase(db(), c.commessa, c.fase, c.lavorazione), c.attesi)
            << c.commessa << " " << c.fase << " " << c.lavorazione;
}

// ---- The three look-ups that answer instead of failing ---------------------------------

constexpr const char* FunzioneCheFallisce =
    "CREATE OR REPLACE FUNCTION %1 RETURNS %2 LANGUAGE plpgsql AS $$"
    " BEGIN RAISE EXCEPTION 'regola del cliente non valida'; END $$";

const QString FirmaLottoAzienda =
    QStringLiteral("acq_custom.get_codice_lotto_azienda(p_codice_commessa text, p_data_ora timestamp)");
const QString FirmaEquivalente = QStringLiteral("articolo_equivalente(p_articolo1 text, p_articolo2 text)");

void faiFallire(Connection& db, const QString& firma, const QString& risultato) {
    db.exec(SqlDinamico(QString::fromLatin1(FunzioneCheFallisce).arg(firma, risultato)));
}

TEST_F(KvaDBUtilsProduzioneTest, CodiceLottoAziendaRipiegaSulCodiceCommessa) {
    const QDateTime ora(QDate(2024, 3, 3), QTime(10, 30));
    EXPECT_EQ(KvaDBUtils::GetCodiceLottoAzienda(db(), "C'1", ora), "C'1");

    db().exec("CREATE OR REPLACE FUNCTION acq_custom.get_codice_lotto_azienda(p_codice_commessa text,"
              " p_data_ora timestamp) RETURNS text LANGUAGE sql"
              " AS $$ SELECT 'L' || p_codice_commessa || to_char(p_data_ora, 'YYMMDD') $$");
    EXPECT_EQ(KvaDBUtils::GetCodiceLottoAzienda(db(), "C'1", ora), "LC'1240303");

    faiFallire(db(), FirmaLottoAzienda, "text");
    EXPECT_EQ(KvaDBUtils::GetCodiceLottoAzienda(db(), "C'1", ora), "C'1");
    db().exec("DROP FUNCTION acq_custom.get_codice_lotto_azienda(text, timestamp)");
    EXPECT_EQ(KvaDBUtils::GetCodiceLottoAzienda(db(), "C'1", ora), "C'1");
}

TEST_F(KvaDBUtilsProduzioneTest, InfoLotto) {
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (7, 'S''1')");
    QString codice = "prima", descrizione = "prima";
    EXPECT_TRUE(KvaDBUtils::GetInfoLotto(db(), 7, codice, descrizione));
    EXPECT_EQ(codice, "S'1");
    EXPECT_EQ(descrizione, "Sotto\\assieme");

    EXPECT_TRUE(KvaDBUtils::GetInfoLotto(db(), 8, codice, descrizione));
    EXPECT_EQ(codice, "");
    EXPECT_EQ(descrizione, "");

    codice = descrizione = "prima";
    db().exec("ALTER TABLE lotti_materiale RENAME TO lotti_altrove");
    EXPECT_FALSE(KvaDBUtils::GetInfoLotto(db(), 7, codice, descrizione));
    EXPECT_EQ(codice, "prima");
    EXPECT_EQ(descrizione, "prima");
}

TEST_F(KvaDBUtilsProduzioneTest, ArticoloEquivalente) {
    commessa("C1");
    db().execScript(
        "UPDATE articoli SET codice_articolo_equivalente = 'S''1' WHERE codice_articolo = 'Q';"
        "INSERT INTO articoli_x_commessa_alternativi (codice_commessa, fase, codice_articolo,"
        "  codice_articolo_alternativo) VALUES ('C1', 10, 'M', 'X');");
    struct Caso { const char* articolo1; const char* articolo2; bool equivalente; };
    const Caso casi[] = {
        {"Q", "S'1", true},    // the equivalent the article names
        {"S'1", "Q", false},   // not the other way round
        {"M", "X", true},      // a job-order alternative
        {"X", "M", false},
        {"P", "M", false},
        {"IGNOTO", "X", false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(KvaDBUtils::ArticoloEquivalente(db(), c.articolo1, c.articolo2), c.equivalente)
            << c.articolo1 << " / " << c.articolo2;

    // A failing first step gives false, even where the alternatives would say yes.
    faiFallire(db(), FirmaEquivalente, "boolean");
    EXPECT_FALSE(KvaDBUtils::ArticoloEquivalente(db(), "Q", "S'1"));
    EXPECT_FALSE(KvaDBUtils::ArticoloEquivalente(db(), "M", "X"));
}

// The job-order launch asks for the lot code inside its unit of work: a
// failed look-up must not take the launch down with it. The other look-ups
// let the error through.
TEST_F(KvaDBUtilsProduzioneTest, RipieghiDentroUnaTransazioneLaLascianoViva) {
    faiFallire(db(), FirmaLottoAzienda, "text");
    faiFallire(db(), FirmaEquivalente, "boolean");
    db().exec("ALTER TABLE lotti_materiale RENAME TO lotti_altrove");
    commessa("C1");
    {
        UnitOfWork uow(db());
        db().exec("UPDATE commesse SET note_commessa = 'prima' WHERE codice_commessa = 'C1'");
        EXPECT_EQ(KvaDBUtils::GetCodiceLottoAzienda(db(), "C1", QDateTime::currentDateTime()), "C1");
        EXPECT_FALSE(KvaDBUtils::ArticoloEquivalente(db(), "Q", "S'1"));
        QString codice, descrizione;
        EXPECT_FALSE(KvaDBUtils::GetInfoLotto(db(), 1, codice, descrizione));
        EXPECT_FALSE(db().transazioneFallita());
        db().exec("UPDATE commesse SET note_commessa = note_commessa || ' dopo' WHERE codice_commessa = 'C1'");
        uow.commit();
    }
    EXPECT_EQ(db().scalar<QString>("SELECT note_commessa FROM commesse WHERE codice_commessa = 'C1'"), "prima dopo");

    db().exec("DROP FUNCTION get_fase_precedente_obbligatoria(text, integer)");
    EXPECT_THROW(KvaDBUtils::GetFasePrecedenteObbligatoria(db(), "C1", 10), EDatabaseError);
    UnitOfWork uow(db());
    EXPECT_THROW(KvaDBUtils::GetFasePrecedenteObbligatoria(db(), "C1", 10), EDatabaseError);
    EXPECT_TRUE(db().transazioneFallita());
}

}  // namespace
