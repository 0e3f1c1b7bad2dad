#include "planning/simulazione/SimulazioneTestComune.h"
#include "db/Errors.h"
#include "production/commesse/Staccati.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <thread>

using namespace simulazione;

namespace {

class ConfermaSimulazioneTest : public SimulazioneDbTest {
protected:
    void SetUp() override {
        SimulazioneDbTest::SetUp();
        rigaOrdine(1, "ASS", 2);
        rigaOrdine(2, "ASS", 3);
        rigaOrdine(3, "ASS", 10);
        selezione = {selezionata(1, "ASS", 2, 2), selezionata(2, "ASS", 3, 3), selezionata(3, "ASS", 10, 6)};
    }
    QList<RigaSelezionata> selezione;
};

}  // namespace

// Three lines: real codes, tickets, three links per job order (the order line
// only at level 0), one head row, a lot each and one shared "800" header;
// the partly planned line is split.
TEST_F(ConfermaSimulazioneTest, TreRigheConfermate) {
    db().execScript("INSERT INTO attributi_articoli (codice_attributo) VALUES ('COL');"
                    "INSERT INTO ordini_clienti_righe_attributi_valori (id_ordine_cliente, rif_riga, codice_attributo,"
                    "  valore_attributo) VALUES (500, 3, 'COL', 'Rosso'), (500, 1, 'COL', 'Blu');"
                    "INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, fase, codice_articolo,"
                    "  revisione_articolo, codice_articolo_alternativo, revisione_articolo_alternativo,"
                    "  quantita_articolo_alternativo) VALUES (50, 10, 'VITE', -1, 'SCO', 0, 4);");
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(11), chiusura()), "FATTIBILE!");
    s.Conferma(selezione, "ASS", 0);
    EXPECT_FALSE(s.confermaAbilitata());
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || codice_articolo || ' ' || commessa_confermata FROM commesse"
                    " ORDER BY 1"),
              QStringList({"202600041 ASS true", "202600042 SUB true"}));
    // Phase-0 tickets after the provisional codes; BOM copy and tickets follow the new code.
    EXPECT_EQ(righe("SELECT codice_bolla_lavoro || ' ' || codice_commessa || ' ' || fase || ' '"
                    " || coalesce(codice_risorsa_tecnologica_associata, '-') FROM bolle_di_lavoro ORDER BY 1"),
              QStringList({"202600008 202600041 20 -", "202600009 202600041 10 M1", "202600010 202600042 10 M1",
                           "202600011 202600041 0 -", "202600012 202600042 0 -"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = '202600041'"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT id_bolla_lavoro FROM parametri_contatori WHERE anno = 2026"), 12);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp"), 0);
    EXPECT_EQ(righe("SELECT coalesce(codice_commessa, '-') || ' ' || coalesce(livello_legame::text, '-') || ' '"
                    " || coalesce(id_ordine_cliente::text, '-') || ' ' || coalesce(numero_riga::text, '-') || ' '"
                    " || trim_scale(quantita_legame) FROM legami_pianificazione ORDER BY codice_commessa NULLS FIRST, numero_riga"),
              QStringList({"- - 500 1 2", "202600041 0 500 1 11", "202600041 0 500 2 11", "202600041 0 500 3 11",
                           "202600042 1 - - 22", "202600042 1 - - 22", "202600042 1 - - 22"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_ppp) FROM legami_pianificazione"), 1);
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || validato FROM lotti_materiale ORDER BY 1"),
              QStringList({"202600041 false", "202600042 false"}));
    EXPECT_EQ(righe("SELECT m.codice_commessa || ' ' || trim_scale(m.quantita_movimento) || ' ' || l.codice_commessa"
                    " FROM movimenti_magazzino m JOIN lotti_materiale l USING (id_lotto_materiale)"
                    " WHERE m.codice_causale = '800' ORDER BY 1"),
              QStringList({"202600041 11 202600041", "202600042 22 202600042"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"), 1);
    // The header BOM's alternative, once, on the header article's job order.
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || codice_articolo_alternativo FROM articoli_x_commessa_alternativi"),
              QStringList({"202600041 SCO"}));
    // The last line's attributes, on each lot and each job order.
    EXPECT_EQ(righe("SELECT l.codice_commessa || ' ' || v.valore_attributo FROM lotti_materiale_attributi_valori v"
                    " JOIN lotti_materiale l USING (id_lotto_materiale) ORDER BY 1"),
              QStringList({"202600041 Rosso", "202600042 Rosso"}));
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || valore_attributo FROM attributi_x_commessa_valori ORDER BY 1"),
              QStringList({"202600041 Rosso", "202600042 Rosso"}));
    EXPECT_EQ(righe("SELECT numero_riga || ' ' || trim_scale(quantita) || ' ' || rif_riga FROM ordini_clienti_righe"
                    " ORDER BY numero_riga"),
              QStringList({"1 2 1", "2 3 2", "3 6 3", "4 4 3"}));
}

// A serialised article created in production gets its lot but no load; a
// job order set to 0 gets nothing.
TEST_F(ConfermaSimulazioneTest, SerializzatoEQuantitaZero) {
    db().exec("UPDATE parametri_aziendali SET sn_creati_in_produzione = true");
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("SER", 0, Decimal(2), chiusura()), "FATTIBILE!");
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(2), chiusura()), "FATTIBILE!");
    db().exec("UPDATE commesse SET quantita_totale = 0 WHERE codice_commessa = 'F900002'");
    s.Conferma({selezionata(1, "ASS", 2, 2)}, "ASS", 0);
    EXPECT_EQ(righe("SELECT codice_commessa FROM commesse ORDER BY 1"), QStringList({"202600041", "F900002"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = 'F900002'"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale"), 1);

    rigaOrdine(5, "SER", 2);
    ASSERT_EQ(s.SimulaCreazioneCommesse("SER", 0, Decimal(2), chiusura()), "FATTIBILE!");
    s.Conferma({selezionata(5, "SER", 2, 2)}, "SER", 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale l JOIN commesse c USING (codice_commessa)"
                               " WHERE c.codice_articolo = 'SER'"),
              1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = 'SER'"), 0);
}

// A simulated job order linked to a launched running job order of 10: the
// running one goes to 15, with its lot and its phase-0 load.
TEST_F(ConfermaSimulazioneTest, AgganciaACommessaInCorso) {
    db().execScript(
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
        "  VALUES ('202600030', 'SUB', 0, 10);"
        "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo, quantita_lotto,"
        "  codice_commessa) VALUES (900, 'SUB', 0, 10, '202600030');"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino, codice_commessa,"
        "  codice_causale, id_lotto_materiale, quantita_movimento, fase, data_e_ora)"
        "  VALUES ('SUB', 0, 'WP03', '202600030', '800', 900, 10, 0, now());");
    Simulazione s(db());
    s.scegliCommessaDaAgganciare = [](const QString& articolo, int) {
        return articolo == "SUB" ? QStringLiteral("202600030") : QString();
    };
    // 2.5 pieces of ASS need 5 of SUB.
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal("2.5"), chiusura()), "FATTIBILE!");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp WHERE codice_commessa = 'F900002'"), 0);
    s.Conferma({selezionata(1, "ASS", 2, 2)}, "ASS", 0);
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(quantita_totale) || ' ' || trim_scale(l.quantita_lotto) || ' '"
                                   " || trim_scale(m.quantita_movimento) FROM commesse c"
                                   " JOIN lotti_materiale l USING (codice_commessa)"
                                   " JOIN movimenti_magazzino m ON m.codice_commessa = c.codice_commessa"
                                   " WHERE c.codice_commessa = '202600030'"),
              "15 15 15");
    EXPECT_EQ(db().scalar<QString>("SELECT livello_legame || ' ' || trim_scale(quantita_legame) FROM"
                                   " legami_pianificazione WHERE codice_commessa = '202600030'"),
              "1 5");
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_commessa FROM commesse WHERE codice_commessa = 'F900002'"),
              "202600030");
}

// A duplicate ticket code rolls the whole confirmation back.
TEST_F(ConfermaSimulazioneTest, ChiaveDuplicataAnnullaTutto) {
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(11), chiusura()), "FATTIBILE!");
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
                    "  VALUES ('X1', 'VITE', 0, 1);"
                    "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('202600009', 'X1', 1);");
    try {
        s.Conferma(selezione, "ASS", 0);
        FAIL();
    } catch (const EKvaError& e) {
        const QStringList righeMsg = QString::fromUtf8(e.what()).split('\r');
        ASSERT_EQ(righeMsg.size(), 4) << e.what();
        EXPECT_EQ(righeMsg[2], "Per Anno di Esercizio = 2026");
        EXPECT_TRUE(righeMsg[3].startsWith("ERRORE: ")) << e.what();
    }
    EXPECT_EQ(righe("SELECT codice_commessa FROM commesse WHERE codice_commessa ILIKE 'F%' ORDER BY 1"),
              QStringList({"F900001", "F900002"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), 3);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp"), 3);
    EXPECT_TRUE(s.confermaAbilitata());
}

// Another station launches a job order between the simulation and its
// confirmation and takes the ticket numbers the provisional tickets show: the
// confirmation draws its tickets then, after the launched ones, and the
// phases, the machines and the resource records go with the new codes.
TEST_F(ConfermaSimulazioneTest, BolleNumerateAllaConfermaDopoUnLancio) {
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                    "  data_avvio_previsto, data_chiusura_prevista) VALUES ('202600030', 'KIT', 0, 2, current_date,"
                    "  current_date + 10);"
                    "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino, quantita)"
                    "  VALUES ('202600030', 10, 'MONT', 'WP03', 1);");
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(11), chiusura()), "FATTIBILE!");
    ASSERT_EQ(righe("SELECT codice_bolla_lavoro || ' ' || codice_commessa || ' ' || fase FROM bolle_di_lavoro_temp"
                    " ORDER BY 1"),
              QStringList({"202600008 F900001 20", "202600009 F900001 10", "202600010 F900002 10"}));
    db().exec("INSERT INTO risorse_x_bolla_di_lavoro_temp (codice_bolla_lavoro, data_di_lavoro, tempo_di_lavoro,"
              " codice_risorsa_tecnologica, percentuale_utilizzo) VALUES ('202600009', current_date, 90, 'M1', 100),"
              " ('202600010', current_date, 30, 'M1', 50)");

    auto stazione = altraConnessione();
    ASSERT_EQ(staccati::lancia(*stazione, "202600030").bolle.size(), 2);

    s.Conferma(selezione, "ASS", 0);
    EXPECT_EQ(righe("SELECT codice_bolla_lavoro || ' ' || codice_commessa || CASE WHEN codice_commessa = '202600030'"
                    " THEN '' ELSE ' ' || fase || ' ' || coalesce(codice_risorsa_tecnologica_associata, '-') END"
                    " FROM bolle_di_lavoro ORDER BY 1"),
              QStringList({"202600008 202600030", "202600009 202600030", "202600010 202600041 20 -",
                           "202600011 202600041 10 M1", "202600012 202600042 10 M1", "202600013 202600041 0 -",
                           "202600014 202600042 0 -"}));
    EXPECT_EQ(righe("SELECT r.codice_bolla_lavoro || ' ' || b.codice_commessa || ' ' || b.fase || ' '"
                    " || trim_scale(r.tempo_di_lavoro) FROM risorse_x_bolla_di_lavoro r"
                    " JOIN bolle_di_lavoro b USING (codice_bolla_lavoro) ORDER BY 1"),
              QStringList({"202600011 202600041 10 90", "202600012 202600042 10 30"}));
    EXPECT_EQ(db().scalar<int>("SELECT id_bolla_lavoro FROM parametri_contatori WHERE anno = 2026"), 14);
    // Every job order the links name carries its own tickets.
    EXPECT_EQ(righe("SELECT DISTINCT l.codice_commessa || ' ' || (SELECT string_agg(CAST(b.fase AS text), ','"
                    "   ORDER BY b.fase) FROM bolle_di_lavoro b WHERE b.codice_commessa = l.codice_commessa)"
                    " FROM legami_pianificazione l WHERE l.codice_commessa IS NOT NULL ORDER BY 1"),
              QStringList({"202600041 0,10,20", "202600042 0,10"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_x_bolla_di_lavoro_temp"), 0);
}

// With "GESTIONE MONOCOMMESSA" the server plans each line; the simulated job
// orders keep their codes and the provisional tickets go all the same.
TEST_F(ConfermaSimulazioneTest, MonoCommessa) {
    db().exec("INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('PIANIFICAZIONE',"
              " 'GESTIONE MONOCOMMESSA', '1')");
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(6), chiusura()), "FATTIBILE!");
    s.Conferma({selezionata(3, "ASS", 10, 6)}, "ASS", 0);
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || trim_scale(quantita_totale) FROM commesse ORDER BY 1"),
              QStringList({"202600041 6", "F900001 6", "F900002 12"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = '202600041'"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp"), 0);
    EXPECT_EQ(righe("SELECT coalesce(codice_commessa, '-') || ' ' || coalesce(livello_legame::text, '-') || ' '"
                    " || numero_riga FROM legami_pianificazione ORDER BY codice_commessa NULLS FIRST"),
              QStringList({"- - 3", "202600041 0 3"}));
    EXPECT_EQ(righe("SELECT numero_riga || ' ' || trim_scale(quantita) FROM ordini_clienti_righe"
                    " WHERE numero_riga >= 3 ORDER BY 1"),
              QStringList({"3 6", "4 4"}));
}

// Availability: the last running balance of the netting up to the day.
TEST_F(ConfermaSimulazioneTest, DisponibilitaArticolo) {
    db().execScript("INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza,"
                    "  determina_disponibilita) VALUES ('MA', 'Mag A', true, true);"
                    "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                    "  quantita_movimento, data_e_ora) VALUES ('ASS', 0, 'MA', 20, now() - interval '1 day');");
    // Lines 1..3 of ASS (2 + 3 + 10) fall due in 30 days.
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(get_disponibilita_articolo('ASS', 0, current_date + 1))"), "20");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(get_disponibilita_articolo('ASS', 0, current_date + 40))"), "5");
    EXPECT_TRUE(db().scalarValue("SELECT get_disponibilita_articolo('VITE', 0, current_date)").isNull());
}

// The BOM dialog's import replaces the job order's copy.
TEST_F(ConfermaSimulazioneTest, ImportaDistintaSuCommessa) {
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("SUB", 0, Decimal(1), chiusura()), "FATTIBILE!");
    db().exec("SELECT bom_importa_distinta_articolo_su_commessa('F900001', 'ASS', 0)");
    EXPECT_EQ(righe("SELECT fase || ' ' || codice_attivita FROM attivita_x_commessa WHERE codice_commessa = 'F900001'"
                    " ORDER BY fase"),
              QStringList({"10 MONT", "20 COLL"}));
}

namespace {

// A confirmation the server stops in a deadlock is done once more: the other
// station held a simulated job order the confirmation renames and then asked
// for the order the confirmation had locked. The second attempt waits for
// the other station's end and goes through.
class ConfermaDopoUnoStalloTest : public ConfermaSimulazioneTest {};

TEST_F(ConfermaDopoUnoStalloTest, RifattaUnaVoltaEConfermata) {
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(11), chiusura()), "FATTIBILE!");
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    // The confirmation is the session that finds the circle: its check runs
    // two seconds after it starts waiting, when the other one waits too.
    db().exec("SET deadlock_timeout = '2s'");
    altra->exec("SET deadlock_timeout = '60s'");
    const int pid = db().scalar<int>("SELECT pg_backend_pid()");
    UnitOfWork tiene(*altra);
    // The confirmation's first ticket names this job order: its key check waits.
    altra->exec("SELECT 1 FROM commesse WHERE codice_commessa = 'F900001' FOR UPDATE");
    std::exception_ptr errore;
    std::thread conferma([&] {
        try {
            s.Conferma(selezione, "ASS", 0);
        } catch (...) {
            errore = std::current_exception();
        }
    });
    ASSERT_TRUE(sessioneInAttesa(*osservatore, pid));
    // Waits for the confirmation's order, which the deadlock frees.
    altra->exec("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 500 FOR UPDATE");
    EXPECT_TRUE(sessioneInAttesa(*osservatore, pid)) << "la seconda prova attende l'altra postazione";
    tiene.rollback();
    conferma.join();
    if (errore) {
        try {
            std::rethrow_exception(errore);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || commessa_confermata FROM commesse ORDER BY 1"),
              QStringList({"202600041 true", "202600042 true"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp"), 0);
}

// A deadlock reaches the planner in Italian, not in the server's words.
TEST(MessaggioErroreConfermaTest, LoStalloNonMostraIlTestoDelServer) {
    EDatabaseError::Campi campi;
    campi.sqlState = QStringLiteral("40P01");
    const EDatabaseError stallo("ERROR:  deadlock detected\nDETAIL:  Process 1 waits for ShareLock", campi);
    campi.sqlState = QStringLiteral("23505");
    EXPECT_EQ(MessaggioErroreConferma(stallo, 2026),
              "Un'altra postazione stava salvando nello stesso momento: riprovare il salvataggio");
    const EDatabaseError altro("ERROR:  duplicate key value", campi);
    EXPECT_TRUE(MessaggioErroreConferma(altro, 2026).startsWith("Attenzione si è verificato un errore di chiave"));
}

}  // namespace
