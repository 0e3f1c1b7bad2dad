#include "db/Errors.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace pm = pianificazioneManutenzioni;

namespace {

QDate pmtD(const char* testo) { return QDate::fromString(testo, Qt::ISODate); }
QDateTime pmtT(const char* testo) { return QDateTime::fromString(testo, Qt::ISODate); }

// Maintenance "MAN01" (BOM 90: phases of 60 and 30 minutes, spare part "A"
// twice) on machines M1 and M2, and "MAN02" (BOM 91: one phase of 15
// minutes) on M1; the period lies ahead of "now".
class PianificazioneManutenzioniTest : public DbTest {
protected:
    // The job orders as a list reads them now, with their versions.
    QList<pm::CommessaLetta> lette(Connection& c, const QStringList& codici) {
        QList<pm::CommessaLetta> l;
        for (const QString& codice : codici)
            l << pm::CommessaLetta(codice, commesseManutenzione::TipoCommessaManutenzione.leggiVersione(c, QVariant(codice)));
        return l;
    }
    const QDate inizio = pmtD("2030-03-04");
    const QDateTime adesso = pmtT("2030-03-01T12:00:00");

    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio'), ('M2', 'Fresa');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio) VALUES"
            "  ('MAN01', 'Lubrificazione', 'MAN', true), ('MAN02', 'Pulizia', 'MAN', true),"
            "  ('A', 'Olio', NULL, false);"
            "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            "  codice_unita_misura, valore) VALUES ('MAN01', 'M1', 'GIO', 7), ('MAN01', 'M2', 'GIO', 7),"
            "  ('MAN02', 'M1', 'GIO', 7);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (90, 'MAN01', 0), (91, 'MAN02', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, quantita) VALUES"
            "  (90, 10, 'MAN', 60), (90, 20, 'MAN', 30), (91, 10, 'MAN', 15);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES"
            "  (90, 10, 'A', 2);");
    }
    void periodicita(const char* unita, double valore) {
        db().exec("UPDATE manutenzioni_x_risorse_tecnologiche SET codice_unita_misura = :u, valore = :v"
                  " WHERE codice_articolo = 'MAN01'",
                  {{"u", unita}, {"v", valore}});
    }
    // MAN01's job orders: planned start and close, by start.
    RowSet commesse() {
        return db().query("SELECT codice_commessa, data_avvio_previsto, data_chiusura_prevista, quantita_totale,"
                          " descrizione_commessa FROM commesse WHERE codice_articolo = 'MAN01'"
                          " ORDER BY data_avvio_previsto");
    }
    QList<int> giorniGenerati() {
        const RowSet r = commesse();
        QList<int> l;
        for (int i = 0; i < r.rowCount(); ++i) l << int(inizio.daysTo(r.at(i, "data_avvio_previsto").asDate()));
        return l;
    }
    int bolle(const QString& commessa) {
        return db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", {{"c", commessa}});
    }
    bool esiste(const QString& commessa) {
        return db().scalar<bool>("SELECT EXISTS (SELECT 1 FROM commesse WHERE codice_commessa = :c)", {{"c", commessa}});
    }
    // MAN01's job orders from `da` on, as days from `da`.
    QList<int> giorniDa(const QDate& da) {
        const RowSet r = db().query("SELECT CAST(data_avvio_previsto AS date) AS giorno FROM commesse"
                                    " WHERE codice_articolo = 'MAN01' AND data_avvio_previsto >= :da"
                                    " ORDER BY data_avvio_previsto",
                                    {{"da", QDateTime(da, QTime(0, 0))}});
        QList<int> l;
        for (int i = 0; i < r.rowCount(); ++i) l << int(da.daysTo(r.at(i, "giorno").asDate()));
        return l;
    }
    QString commessaDelGiorno(const QDate& giorno) {
        return db().scalar<QString>("SELECT codice_commessa FROM commesse WHERE codice_articolo = 'MAN01'"
                                    " AND CAST(data_avvio_previsto AS date) = :g",
                                    {{"g", giorno}});
    }
    // The bulk launch of the list, joining the other station's open unit of work.
    static void lanciaIn(Connection& stazione, const QString& commessa) {
        commesseManutenzione::OpzioniLancio opzioni;
        opzioni.singolaCommessa = false;
        opzioni.chiusuraDaUltimaBolla = true;
        commesseManutenzione::lanciaInElenco(stazione, commessa, opzioni);
    }
    // What another station's generation of MAN01 has done before it commits:
    // the maintenance locked, a job order written for 5 March at 08:00.
    static void generaInAltraStazione(Connection& stazione) {
        stazione.exec("SELECT 1 FROM distinta_base WHERE id_distinta = 90 FOR UPDATE");
        stazione.exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo,"
                      " data_avvio_previsto, quantita_totale) VALUES ('ALTRA', 'MAN01', 0, '2030-03-05 08:00', 1)");
    }
    // Runs `comando` on this station while the other station's unit of work
    // is open, then commits that one: whether the command waited for it. What
    // the command threw is left in `errore`.
    bool dopoLAltraStazione(UnitOfWork& altra, const std::function<void()>& comando, std::exception_ptr& errore) {
        auto osservatore = altraConnessione();
        const DopoLAltraStazione esito = ::dopoLAltraStazione(db(), *osservatore, altra, comando);
        errore = esito.errore;
        return esito.inAttesa;
    }
};

}  // namespace

TEST(PianificazioneManutenzioni, DateDiScadenza) {
    struct Caso {
        const char* unita;
        double valore;
        const char* inizio;
        const char* fine;
        QList<QDate> attese;
    };
    const QList<Caso> casi = {
        {"MES", 1, "2026-01-31T00:00:00", "2026-07-31",
         {pmtD("2026-01-31"), pmtD("2026-02-28"), pmtD("2026-03-28"), pmtD("2026-04-28"), pmtD("2026-05-28"),
          pmtD("2026-06-28"), pmtD("2026-07-28")}},
        {"MES", 1, "2028-01-31T00:00:00", "2028-03-31", {pmtD("2028-01-31"), pmtD("2028-02-29"), pmtD("2028-03-29")}},
        {"GIO", 7, "2026-03-02T00:00:00", "2026-03-21", {pmtD("2026-03-02"), pmtD("2026-03-09"), pmtD("2026-03-16")}},
        // 6.5 rounds to 6, 7.5 to 8 (ties to even).
        {"GIO", 6.5, "2026-03-02T00:00:00", "2026-03-10", {pmtD("2026-03-02"), pmtD("2026-03-08")}},
        {"GIO", 7.5, "2026-03-02T00:00:00", "2026-03-10", {pmtD("2026-03-02"), pmtD("2026-03-10")}},
        {"ORE", 24, "2026-03-02T00:00:00", "2026-03-04", {pmtD("2026-03-02"), pmtD("2026-03-03"), pmtD("2026-03-04")}},
        {"ORE", 48, "2026-03-02T00:00:00", "2026-03-06", {pmtD("2026-03-02"), pmtD("2026-03-04"), pmtD("2026-03-06")}},
        // A start with its time is past the last day at midnight.
        {"GIO", 1, "2026-03-02T10:30:00", "2026-03-03", {pmtD("2026-03-02")}},
        {"PZ", 100, "2026-03-02T00:00:00", "2026-03-30", {}},
        {"MES", 0, "2026-03-02T00:00:00", "2026-03-30", {}},
        {"GIO", 0.4, "2026-03-02T00:00:00", "2026-03-30", {}},
        {"", 7, "2026-03-02T00:00:00", "2026-03-30", {}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(pm::CalcolaDateInizioCommesse({c.unita, c.valore}, pmtT(c.inizio), pmtD(c.fine)), c.attese)
            << c.unita << " " << c.valore << " " << c.inizio;
}

TEST(PianificazioneManutenzioni, MezzoPeriodoEFinestra) {
    EXPECT_EQ(pm::GetMezzoPeriodo({"MES", 1}), 15);
    EXPECT_EQ(pm::GetMezzoPeriodo({"GIO", 7}), 3);
    EXPECT_EQ(pm::GetMezzoPeriodo({"ORE", 36}), 18);
    const QDate d = pmtD("2026-03-10");
    EXPECT_TRUE(pm::nelMezzoPeriodo(pmtT("2026-03-06T00:00:00"), d, 4));
    EXPECT_TRUE(pm::nelMezzoPeriodo(pmtT("2026-03-14T00:00:00"), d, 4));
    // The window's days are whole: its last day ends at midnight after it.
    EXPECT_TRUE(pm::nelMezzoPeriodo(pmtT("2026-03-14T08:00:00"), d, 4));
    EXPECT_TRUE(pm::nelMezzoPeriodo(pmtT("2026-03-14T23:59:59"), d, 4));
    EXPECT_FALSE(pm::nelMezzoPeriodo(pmtT("2026-03-15T00:00:00"), d, 4));
    EXPECT_FALSE(pm::nelMezzoPeriodo(pmtT("2026-03-05T23:59:00"), d, 4));
    // No half window still holds the day itself.
    EXPECT_TRUE(pm::nelMezzoPeriodo(pmtT("2026-03-10T08:00:00"), d, 0));
    EXPECT_FALSE(pm::nelMezzoPeriodo(pmtT("2026-03-11T08:00:00"), d, 0));
}

TEST(PianificazioneManutenzioni, ColonneDisponibilita) {
    struct Caso {
        const char* causale;
        int quantita, approvvigionamento, impegno;
        const char* ref;
    };
    const QList<Caso> casi = {{"DM", 12, 12, -12, "Disponibilità In Magazzino"},
                              {"AO", 5, 5, 0, "Approvvigionamento Per Ordine"},
                              {"IC", -3, 0, 3, "Impegno Per Commessa"},
                              {"AC", 0, 0, 0, "Approvvigionamento Per Commessa"},
                              {"IO", -4, 0, 4, ""}};
    for (const Caso& c : casi) {
        EXPECT_EQ(pm::approvvigionamento(c.causale, Decimal(c.quantita)), Decimal(c.approvvigionamento)) << c.causale;
        EXPECT_EQ(pm::impegno(c.causale, Decimal(c.quantita)), Decimal(c.impegno)) << c.causale;
        EXPECT_EQ(pm::ref(c.causale), QString::fromUtf8(c.ref));
    }
}

TEST_F(PianificazioneManutenzioniTest, GiorniGeneratiConLaFinestra) {
    struct Caso {
        const char* unita;
        double valore;
        int giorni;
        QList<int> attesi;
    };
    const QList<Caso> casi = {{"GIO", 7, 20, {0, 7, 14}},
                              {"ORE", 8, 20, {0, 5, 10, 15, 20}},
                              {"ORE", 36, 40, {0, 19, 38}},
                              {"PZ", 10, 20, {}}};
    for (const Caso& c : casi) {
        db().exec("DELETE FROM commesse");
        periodicita(c.unita, c.valore);
        pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(c.giorni), adesso);
        EXPECT_EQ(giorniGenerati(), c.attesi) << c.unita << " " << c.valore;
    }
}

TEST_F(PianificazioneManutenzioniTest, DurataPerFasiEMacchine) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio, adesso);
    const RowSet r = commesse();
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "data_avvio_previsto").asDateTime(), pmtT("2030-03-04T08:00:00"));
    EXPECT_EQ(r.at(0, "data_chiusura_prevista").asDateTime(), pmtT("2030-03-04T11:00:00"));
    EXPECT_EQ(r.at(0, "quantita_totale").asDecimal(), Decimal(1));
    EXPECT_EQ(r.at(0, "descrizione_commessa").asString(), "Commessa per MAN01 rev. 0");
    // The counter of the due date's year.
    EXPECT_TRUE(r.at(0, "codice_commessa").asString().startsWith("2030"));
}

TEST_F(PianificazioneManutenzioniTest, RigenerazioneTieneLeLanciate) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(20), adesso);
    RowSet prima = commesse();
    ASSERT_EQ(prima.rowCount(), 3);
    const QString lanciata = prima.at(0, "codice_commessa").asString();
    EXPECT_EQ(pm::LanciaCommesseSelezionate(db(), lette(db(), {lanciata})), QStringList{lanciata});
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(20), adesso);
    const RowSet dopo = commesse();
    ASSERT_EQ(dopo.rowCount(), 3);
    EXPECT_EQ(dopo.at(0, "codice_commessa").asString(), lanciata);
    EXPECT_NE(dopo.at(1, "codice_commessa").asString(), prima.at(1, "codice_commessa").asString());
    EXPECT_EQ(giorniGenerati(), (QList<int>{0, 7, 14}));
}

TEST_F(PianificazioneManutenzioniTest, InserimentoFallitoLasciaLePrecedentiEProsegue) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(20), adesso);
    const RowSet prima = commesse();
    db().execScript(
        "CREATE FUNCTION pmt_rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF NEW.codice_articolo = 'MAN01' THEN RAISE EXCEPTION 'inserimento rifiutato'; END IF;"
        " RETURN NEW; END $$;"
        "CREATE TRIGGER pmt_rifiuta BEFORE INSERT ON commesse FOR EACH ROW EXECUTE FUNCTION pmt_rifiuta();");
    const QStringList errori = pm::generaCommesse(db(), {90, 91}, inizio, inizio.addDays(20), adesso);
    ASSERT_EQ(errori.size(), 1);
    EXPECT_TRUE(errori[0].startsWith("Creazione Commesse Fallita!\r")) << errori[0].toStdString();
    EXPECT_TRUE(errori[0].contains("inserimento rifiutato"));
    const RowSet dopo = commesse();
    ASSERT_EQ(dopo.rowCount(), prima.rowCount());
    for (int i = 0; i < dopo.rowCount(); ++i)
        EXPECT_EQ(dopo.at(i, "codice_commessa").asString(), prima.at(i, "codice_commessa").asString());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_articolo = 'MAN02'"), 3);
}

// The list written in blocks numbers and dates the job orders as the
// maintenances one after the other: over a year's end (two counters), with
// a maintenance listed twice (planned again after the other).
TEST_F(PianificazioneManutenzioniTest, GenerazioneABlocchiComeUnaAllaVolta) {
    const QDate da = pmtD("2030-12-20"), a = pmtD("2031-01-20");
    const auto righe = [&] {
        return db().scalar<QString>(
            "SELECT string_agg(codice_commessa || ' ' || codice_articolo || ' ' || data_avvio_previsto || ' '"
            " || data_chiusura_prevista, ', ' ORDER BY codice_commessa) FROM commesse");
    };
    EXPECT_TRUE(pm::generaCommesse(db(), {91, 90, 91}, da, a, adesso).isEmpty());
    const QString aBlocchi = righe();
    db().exec("DELETE FROM commesse");
    db().exec("UPDATE parametri_contatori SET id_commessa = 0");
    for (int id : {91, 90, 91}) pm::CreaCommesseManutenzione(db(), id, da, a, adesso);
    EXPECT_EQ(aBlocchi, righe());
    EXPECT_TRUE(aBlocchi.contains("2031")) << aBlocchi.toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse"), 10);
}

// Every row of the list is shown in order with its place, the ticked one
// before its job orders are written; only ticked rows are generated.
TEST_F(PianificazioneManutenzioniTest, ElaborazioneMostraOgniRiga) {
    QStringList mostrati;
    const QList<pm::RigaElaborazione> righe = {{"MAN02", 91, false}, {"MAN01", 90, true}, {"MAN02", 91, false}};
    const QStringList errori = pm::ElaboraManutenzioniSelezionate(
        db(), righe, inizio, inizio.addDays(20), adesso, [&](const QString& testo, int posizione) {
            mostrati << QStringLiteral("%1 %2 (%3)").arg(testo).arg(posizione).arg(commesse().rowCount());
        });
    EXPECT_TRUE(errori.isEmpty());
    EXPECT_EQ(mostrati, (QStringList{"Inizio Elaborazione 0 (0)", "MAN02 1/3 33 (0)", "MAN01 2/3 66 (0)",
                                     "MAN02 3/3 100 (3)"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_articolo = 'MAN02'"), 0);
}

TEST_F(PianificazioneManutenzioniTest, LancioMultiploBolleProprieInUnaUnita) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio, adesso);
    pm::CreaCommesseManutenzione(db(), 91, inizio, inizio, adesso);
    const QString c1 = commesse().at(0, "codice_commessa").asString();
    const QString c2 = db().scalar<QString>("SELECT codice_commessa FROM commesse WHERE codice_articolo = 'MAN02'");
    EXPECT_EQ(pm::LanciaCommesseSelezionate(db(), lette(db(), {c1, c2})), (QStringList{c1, c2}));
    EXPECT_EQ(bolle(c1), 2);
    EXPECT_EQ(bolle(c2), 1);
    // Close = last ticket's end (one machine's worth), no actual start.
    const RowSet r = db().query("SELECT data_chiusura_prevista, data_avvio FROM commesse WHERE codice_commessa = :c",
                                {{"c", c1}});
    EXPECT_EQ(r.at(0, "data_chiusura_prevista").asDateTime(), pmtT("2030-03-04T09:30:00"));
    EXPECT_TRUE(r.at(0, "data_avvio").isNull());
    // Launched ones are skipped: nothing left to launch.
    EXPECT_TRUE(pm::LanciaCommesseSelezionate(db(), lette(db(), {c1})).isEmpty());
}

TEST_F(PianificazioneManutenzioniTest, LancioFallitoNonLasciaNulla) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio, adesso);
    pm::CreaCommesseManutenzione(db(), 91, inizio, inizio, adesso);
    const QString c1 = commesse().at(0, "codice_commessa").asString();
    db().exec("DELETE FROM distinta_base WHERE id_distinta = 91");
    db().exec("UPDATE commesse SET data_avvio_previsto = NULL WHERE codice_articolo = 'MAN02'");
    const QString c2 = db().scalar<QString>("SELECT codice_commessa FROM commesse WHERE codice_articolo = 'MAN02'");
    EXPECT_THROW(pm::LanciaCommesseSelezionate(db(), lette(db(), {c1, c2})), EKvaError);
    EXPECT_EQ(bolle(c1), 0);
}

TEST_F(PianificazioneManutenzioniTest, EliminaSoloNonAvviateNeLanciate) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(20), adesso);
    const RowSet r = commesse();
    const QString a = r.at(0, "codice_commessa").asString(), b = r.at(1, "codice_commessa").asString(),
                  c = r.at(2, "codice_commessa").asString();
    pm::LanciaCommesseSelezionate(db(), lette(db(), {b}));
    db().exec("UPDATE commesse SET data_avvio = now() WHERE codice_commessa = :c", {{"c", c}});
    EXPECT_EQ(pm::eliminaCommesse(db(), lette(db(), {a, b, c})), 1);
    EXPECT_EQ(commesse().rowCount(), 2);
}

TEST_F(PianificazioneManutenzioniTest, RicambioDiCommessaGenerataNellaDisponibilita) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio, adesso);
    const QString c = commesse().at(0, "codice_commessa").asString();
    const QList<pm::Componente> comp = pm::componenti(db(), c);
    ASSERT_EQ(comp.size(), 1);
    EXPECT_EQ(comp[0].articolo, "A");
    EXPECT_TRUE(comp[0].revisione.isNull());
    const RowSet r = pm::disponibilita(db(), comp[0], QDateTime(inizio, QTime(0, 0)),
                                       pmtT("2030-03-04T08:00:00"), c);
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "causale").asString(), "IC");
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal(-2));
    // A production job order without a copy still counts nothing.
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
        "  ('P', 'Prodotto', 'PR');"
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (95, 'P', 0);"
        "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES (95, 10, 'A', 5);"
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
        "  data_avvio_previsto) VALUES ('PROD1', 'P', 0, 1, '2030-03-04 08:00');");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM aggiungisaldo(NULL, NULL) WHERE riferimento = 'PROD1'"
                               " AND causale = 'IC'"),
              0);
    // Once launched, the copy takes over: still one row.
    pm::LanciaCommesseSelezionate(db(), lette(db(), {c}));
    EXPECT_EQ(pm::disponibilita(db(), comp[0], QDateTime(inizio, QTime(0, 0)), pmtT("2030-03-04T08:00:00"), c)
                  .rowCount(),
              1);
}

TEST_F(PianificazioneManutenzioniTest, ElencoCommesseEManutenzioni) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(20), adesso);
    pm::CreaCommesseManutenzione(db(), 91, inizio, inizio.addDays(20), adesso);
    EXPECT_EQ(pm::commesse(db(), {90}, inizio, inizio.addDays(13)).rowCount(), 2);
    EXPECT_EQ(pm::commesse(db(), {90}, inizio, inizio.addDays(14)).rowCount(), 3);
    EXPECT_EQ(pm::commesse(db(), {90, 91}, inizio, inizio.addDays(20)).rowCount(), 6);
    EXPECT_EQ(pm::commesse(db(), {}, inizio, inizio.addDays(20)).rowCount(), 0);
    EXPECT_EQ(pm::manutenzioni(db(), "TT", {"M2"}, false).rowCount(), 1);
    EXPECT_EQ(pm::manutenzioni(db(), "TT", {}, true).rowCount(), 2);
    EXPECT_EQ(pm::manutenzioni(db(), "TT", {}, false).rowCount(), 0);
    EXPECT_TRUE(pm::manutenzioni(db(), "TT", {"M2"}, false).at(0, "pianificata").asBoolean());
}

// 4-6 March generated twice gives each day one job order: a plain second run,
// one after a job order was launched between the runs (kept, it stands for
// its day), and one run later on the 5th, when the job orders of the 4th and
// the 5th are past and kept. Each case has a period of its own, 20 days on.
TEST_F(PianificazioneManutenzioniTest, GenerataDueVolteUnaCommessaAlGiorno) {
    struct Caso {
        const char* unita;
        double valore;
        int lanciata;  // the day launched between the runs; -1 none
        bool secondaAMeta;
        QList<int> attesi;
    };
    const QList<Caso> casi = {
        {"GIO", 1, -1, false, {0, 1, 2}}, {"ORE", 1, -1, false, {0, 1, 2}}, {"GIO", 7, -1, false, {0}},
        {"GIO", 1, 1, false, {0, 1, 2}},  {"ORE", 1, 1, false, {0, 1, 2}},  {"GIO", 7, 0, false, {0}},
        {"GIO", 1, -1, true, {0, 1, 2}},  {"ORE", 1, -1, true, {0, 1, 2}},  {"GIO", 7, -1, true, {0}},
        {"MES", 1, 0, false, {0}},        {"MES", 1, -1, true, {0}},
    };
    for (int i = 0; i < casi.size(); ++i) {
        const Caso& c = casi[i];
        const QDate da = inizio.addDays(20 * i);
        const QDateTime prima(da.addDays(-3), QTime(12, 0));
        periodicita(c.unita, c.valore);
        pm::CreaCommesseManutenzione(db(), 90, da, da.addDays(2), prima);
        QString lanciata;
        if (c.lanciata >= 0) {
            lanciata = commessaDelGiorno(da.addDays(c.lanciata));
            ASSERT_EQ(pm::LanciaCommesseSelezionate(db(), lette(db(), {lanciata})), QStringList{lanciata});
        }
        pm::CreaCommesseManutenzione(db(), 90, da, da.addDays(2),
                                     c.secondaAMeta ? QDateTime(da.addDays(1), QTime(12, 0)) : prima);
        EXPECT_EQ(giorniDa(da), c.attesi) << c.unita << " " << c.valore << " caso " << i;
        if (!lanciata.isEmpty()) {
            EXPECT_TRUE(esiste(lanciata)) << "caso " << i;
            EXPECT_EQ(bolle(lanciata), 2) << "caso " << i;
        }
    }
}

// The list of 4-6 March holds the job order generated on the 6th at 08:00,
// which is then deleted from it, generated again, and launched.
TEST_F(PianificazioneManutenzioniTest, ElencoFinoAllaFineDellUltimoGiorno) {
    periodicita("GIO", 1);
    const QDate ultimo = inizio.addDays(2);
    pm::CreaCommesseManutenzione(db(), 90, inizio, ultimo, adesso);
    RowSet elenco = pm::commesse(db(), {90}, inizio, ultimo);
    ASSERT_EQ(elenco.rowCount(), 3);
    EXPECT_EQ(elenco.at(2, "data_avvio_previsto").asDateTime(), pmtT("2030-03-06T08:00:00"));
    EXPECT_EQ(pm::commesse(db(), {90}, ultimo, ultimo).rowCount(), 1);
    EXPECT_EQ(pm::eliminaCommesse(db(), lette(db(), {elenco.at(2, "codice_commessa").asString()})), 1);
    EXPECT_EQ(giorniGenerati(), (QList<int>{0, 1}));

    pm::CreaCommesseManutenzione(db(), 90, inizio, ultimo, adesso);
    elenco = pm::commesse(db(), {90}, ultimo, ultimo);
    ASSERT_EQ(elenco.rowCount(), 1);
    const QString codice = elenco.at(0, "codice_commessa").asString();
    EXPECT_EQ(pm::LanciaCommesseSelezionate(db(), lette(db(), {codice})), QStringList{codice});
    EXPECT_EQ(bolle(codice), 2);
    EXPECT_TRUE(pm::commesse(db(), {90}, ultimo, ultimo).at(0, "commessa_lanciata").asBoolean());
}

// The other station launches the 5 March job order while this one generates
// 4-6 March again: the generation waits for the launch, then keeps the
// launched job order with its tickets beside one new job order for each
// other day.
TEST_F(PianificazioneManutenzioniTest, RigenerazioneAttendeIlLancioDellAltraStazione) {
    periodicita("GIO", 1);
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(2), adesso);
    const QString lanciata = commessaDelGiorno(inizio.addDays(1));
    auto stazione = altraConnessione();
    UnitOfWork suoLancio(*stazione);
    lanciaIn(*stazione, lanciata);
    std::exception_ptr errore;
    const bool inAttesa = dopoLAltraStazione(
        suoLancio, [&] { pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(2), adesso); }, errore);
    ASSERT_TRUE(inAttesa);
    ASSERT_FALSE(errore);
    EXPECT_TRUE(esiste(lanciata));
    EXPECT_EQ(bolle(lanciata), 2);
    EXPECT_EQ(giorniGenerati(), (QList<int>{0, 1, 2}));
}

// Two stations generate the same maintenance for an empty plan: the second
// waits for the first one's job orders and then makes them its own, one a day.
TEST_F(PianificazioneManutenzioniTest, GenerazioniConcorrentiUnaCommessaAlGiorno) {
    periodicita("GIO", 1);
    auto stazione = altraConnessione();
    UnitOfWork suaGenerazione(*stazione);
    generaInAltraStazione(*stazione);
    std::exception_ptr errore;
    const bool inAttesa = dopoLAltraStazione(
        suaGenerazione, [&] { pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(2), adesso); }, errore);
    EXPECT_TRUE(inAttesa);
    ASSERT_FALSE(errore);
    EXPECT_EQ(giorniGenerati(), (QList<int>{0, 1, 2}));
}

// The same when this station generates a list: its block waits for the other
// station's maintenance, then makes the plan its own, one a day.
TEST_F(PianificazioneManutenzioniTest, GenerazioneDiUnElencoAttendeLAltraStazione) {
    periodicita("GIO", 1);
    auto stazione = altraConnessione();
    UnitOfWork suaGenerazione(*stazione);
    generaInAltraStazione(*stazione);
    std::exception_ptr errore;
    QStringList errori;
    const bool inAttesa = dopoLAltraStazione(
        suaGenerazione, [&] { errori = pm::generaCommesse(db(), {91, 90}, inizio, inizio.addDays(2), adesso); },
        errore);
    EXPECT_TRUE(inAttesa);
    ASSERT_FALSE(errore);
    EXPECT_TRUE(errori.isEmpty());
    EXPECT_EQ(giorniGenerati(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_articolo = 'MAN02'"), 1);
}

// A job order added by hand for the day the other station's generation is
// writing: the addition waits for the generation and is then refused, the day
// keeps one job order.
TEST_F(PianificazioneManutenzioniTest, CreazioneManualeAttendeLaGenerazioneDellAltraStazione) {
    const QDate giorno = inizio.addDays(1);
    ASSERT_FALSE(pm::esisteCommessaNelGiorno(db(), 90, giorno));
    auto stazione = altraConnessione();
    UnitOfWork suaGenerazione(*stazione);
    generaInAltraStazione(*stazione);
    std::exception_ptr errore;
    const bool inAttesa =
        dopoLAltraStazione(suaGenerazione, [&] { pm::creaCommessaManuale(db(), 90, giorno); }, errore);
    EXPECT_TRUE(inAttesa);
    ASSERT_TRUE(errore) << "creata sopra la generazione dell'altra stazione";
    try {
        std::rethrow_exception(errore);
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), pm::erroreCommessaEsistente(giorno));
    }
    EXPECT_EQ(giorniGenerati(), (QList<int>{1}));
}

// Deleting a job order the other station is launching: the deletion waits
// for the launch, is refused as stale (the list's row version) and leaves
// the job order and its tickets alone.
TEST_F(PianificazioneManutenzioniTest, EliminazioneAttendeIlLancioDellAltraStazione) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio.addDays(7), adesso);
    const RowSet elenco = pm::commesse(db(), {90}, inizio, inizio.addDays(7));
    ASSERT_EQ(elenco.rowCount(), 2);
    const QString codice = elenco.at(1, "codice_commessa").asString();
    const pm::CommessaLetta letta(codice, elenco.value(1, "versione"));
    auto stazione = altraConnessione();
    UnitOfWork suoLancio(*stazione);
    lanciaIn(*stazione, codice);
    std::exception_ptr errore;
    const bool inAttesa = dopoLAltraStazione(suoLancio, [&] { pm::eliminaCommesse(db(), {letta}); }, errore);
    ASSERT_TRUE(inAttesa);
    ASSERT_TRUE(errore) << "eliminata sopra il lancio dell'altra stazione";
    EXPECT_THROW(std::rethrow_exception(errore), ERecordModificato);
    EXPECT_TRUE(esiste(codice));
    EXPECT_EQ(bolle(codice), 2);
}

// The other station moves the job order's planned start, or deletes it,
// while this one launches it from its list: the launch waits, is refused as
// stale, and writes no ticket.
TEST_F(PianificazioneManutenzioniTest, LancioDiUnaCommessaCambiataDallAltraStazioneRifiutato) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio, adesso);
    const RowSet elenco = pm::commesse(db(), {90}, inizio, inizio);
    const pm::CommessaLetta letta(elenco.at(0, "codice_commessa").asString(), elenco.value(0, "versione"));
    const TestoSql modifiche[] = {
        "UPDATE commesse SET data_avvio_previsto = data_avvio_previsto + interval '1 day' WHERE codice_commessa = :c",
        "DELETE FROM commesse WHERE codice_commessa = :c"};
    for (const TestoSql& modifica : modifiche) {
        auto stazione = altraConnessione();
        UnitOfWork suaModifica(*stazione);
        stazione->exec("SELECT 1 FROM commesse WHERE codice_commessa = :c FOR UPDATE", {{"c", letta.codice}});
        stazione->exec(modifica, {{"c", letta.codice}});
        std::exception_ptr errore;
        const bool inAttesa =
            dopoLAltraStazione(suaModifica, [&] { pm::LanciaCommesseSelezionate(db(), {letta}); }, errore);
        ASSERT_TRUE(inAttesa) << modifica.testo().toStdString();
        ASSERT_TRUE(errore) << "lanciata sopra l'altra stazione: " << modifica.testo().toStdString();
        EXPECT_THROW(std::rethrow_exception(errore), ERecordModificato);
        EXPECT_EQ(bolle(letta.codice), 0);
    }
}

// The list's copy of a job order the other station has launched since:
// saving a new planned start over it is refused and the start stays the one
// its tickets were chained from.
TEST_F(PianificazioneManutenzioniTest, SalvataggioSuCommessaLanciataDallAltraStazioneRifiutato) {
    pm::CreaCommesseManutenzione(db(), 90, inizio, inizio, adesso);
    RowSet elenco = pm::commesse(db(), {90}, inizio, inizio);
    const QString codice = elenco.at(0, "codice_commessa").asString();
    auto stazione = altraConnessione();
    EXPECT_EQ(pm::LanciaCommesseSelezionate(*stazione, lette(*stazione, {codice})), QStringList{codice});
    elenco.setValue(0, "data_avvio_previsto", pmtT("2030-03-05T08:00:00"));
    EXPECT_THROW(pm::salvaCommesse(db(), elenco), ERecordModificato);
    EXPECT_EQ(db().scalar<QDateTime>("SELECT data_avvio_previsto FROM commesse WHERE codice_commessa = :c",
                                     {{"c", codice}}),
              pmtT("2030-03-04T08:00:00"));
}
