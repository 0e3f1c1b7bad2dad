/*
 * Plans one customer order line end to end against a test database and checks the rows that are
 * left. The fixture builds a request on order 500; PianificaCommessa validates it, simulates it
 * through the Simulazione object it is handed, then confirms the result under year-based codes. A
 * wrong quantity, a past date or a line already planned comes back as a message, while a hold
 * owned by another planner or a failed confirmation is thrown. The Simulazione stays with the
 * caller and keeps its hold after a confirmed plan until Rilascia is called.
 */
#include "db/Errors.h"
#include "planning/ordini/pianificazioneOrdini.h"
#include "planning/simulazione/SimulazioneTestComune.h"
#include <gtest/gtest.h>

using namespace simulazione;
namespace po = pianificazioneOrdini;

namespace {

// The detail planning's use of the engine: one order line, planned from the
// planning date with the detail's options.
class SimulazioneDettaglioTest : public SimulazioneDbTest {
protected:
    // Relative to today, so the date is not in the past whatever day the tests run.
    QDate data() const { return QDate::currentDate().addDays(20); }
    // The line's full quantity and the part to plan are separate: richiesta(1, "ASS", 10, 6) asks
    // for 6 pieces of a line of 10. Article, revision and date appear both in the request and in
    // its line, and start out equal.
    po::RichiestaPianificazione richiesta(int riga, const QString& articolo, int quantitaRiga, int daPianificare) {
        po::RichiestaPianificazione r;
        r.articolo = articolo;
        r.revisione = 0;
        r.quantita = Decimal(daPianificare);
        r.data = data();
        r.riga = {articolo, 0, data(), "500", riga, Decimal(quantitaRiga), Decimal(0)};
        return r;
    }
};

}  // namespace

// 6 of a line of 10: simulated and confirmed from the planning date, one link
// per job order carrying the line, no head row; the line split into 6 and 4,
// the copy's rif_riga its own number; the sub-assembly's warehouse is its
// parent's phase's; the lot gets the column's default and no attribute.
TEST_F(SimulazioneDettaglioTest, SeiPezziDiUnaRigaDaDieci) {
    // The Rosso attribute is there so that the zero counts at the end mean "not copied" rather
    // than "nothing to copy". PRIMO LIVELLO is on, yet SUB still gets its job order: the detail
    // planning does not stop at the first level, as SimulaCreazioneCommesse does with that
    // setting.
    db().execScript(
        "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('WFASE', 'Fase');"
        "UPDATE attivita_x_distinta_base SET codice_magazzino = 'WFASE' WHERE id_distinta = 50 AND fase = 10;"
        "ALTER TABLE lotti_materiale ALTER COLUMN validato SET DEFAULT true;"
        "INSERT INTO attributi_articoli (codice_attributo) VALUES ('COL');"
        "INSERT INTO ordini_clienti_righe_attributi_valori (id_ordine_cliente, rif_riga, codice_attributo,"
        "  valore_attributo) VALUES (500, 1, 'COL', 'Rosso');"
        "INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('PIANIFICAZIONE', 'PRIMO LIVELLO', 'true');");
    rigaOrdine(1, "ASS", 10);
    Simulazione s(db());
    const po::EsitoPianificazione e = po::PianificaCommessa(db(), s, richiesta(1, "ASS", 10, 6), QDate::currentDate());
    EXPECT_EQ(e.messaggio, "Commessa pianificata");
    EXPECT_TRUE(e.confermata);
    const QString d = data().toString(Qt::ISODate);
    // ASS takes two SUB each, so 6 pieces need 12. The F codes of the simulation have been
    // replaced by year-based ones.
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || codice_articolo || ' ' || trim_scale(quantita_totale) || ' '"
                    " || CAST(data_avvio_previsto AS date) || ' ' || CAST(data_chiusura_prevista AS date) || ' '"
                    " || codice_magazzino || ' ' || commessa_fuori_standard FROM commesse ORDER BY 1"),
              QStringList({"202600041 ASS 6 " + d + " " + d + " WP03 false",
                           "202600042 SUB 12 " + d + " " + d + " WFASE false"}));
    EXPECT_EQ(righe("SELECT coalesce(codice_commessa, '-') || ' ' || coalesce(livello_legame::text, '-') || ' '"
                    " || id_ordine_cliente || ' ' || numero_riga || ' ' || trim_scale(quantita_legame)"
                    " FROM legami_pianificazione ORDER BY 1"),
              QStringList({"202600041 0 500 1 6", "202600042 1 500 1 12"}));
    // Both links share one id_ppp, which ties the parent and its sub-assembly to the same plan.
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_ppp) FROM legami_pianificazione"), 1);
    EXPECT_EQ(righe("SELECT numero_riga || ' ' || trim_scale(quantita) || ' ' || rif_riga FROM ordini_clienti_righe"
                    " ORDER BY numero_riga"),
              QStringList({"1 6 1", "2 4 2"}));
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || validato FROM lotti_materiale ORDER BY 1"),
              QStringList({"202600041 true", "202600042 true"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale_attributi_valori"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attributi_x_commessa_valori"), 0);
    // Provisional tickets started today; the confirmed ones keep those dates.
    EXPECT_EQ(db().scalar<QString>("SELECT min(data_inizio_prevista)::text FROM bolle_di_lavoro WHERE fase > 0"),
              QDate::currentDate().toString(Qt::ISODate));
    // Confirming does not give up the hold; it takes an explicit Rilascia.
    EXPECT_TRUE(s.detieneSimulazione());
    s.Rilascia();
    EXPECT_FALSE(s.detieneSimulazione());
}

// Link levels by depth (every job order at the same depth the same level);
// articles on minimum stock skipped; quantities not rounded; nothing stops
// at an available first job order.
TEST_F(SimulazioneDettaglioTest, LivelliPerProfonditaEScortaMinima) {
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
        "  tracciabile, quantita_minima) VALUES ('TOP', 'Cima', 'SL', 'PZ', true, 0);"
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino)"
        "  VALUES (60, 'TOP', 0, 'WP03');"
        "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
        "  VALUES (60, 10, 'MONT', 'WP03', 1);"
        "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
        "  VALUES (60, 10, 'ASS', 0, 1), (60, 10, 'KIT', 0, 1), (60, 10, 'SUB', 0, 1);");
    // The engine is driven here without PianificaCommessa, so the detail's options are passed by
    // hand. Simula is also called directly, hence the hold is taken first; SimulaCreazioneCommesse
    // takes it by itself.
    Simulazione s(db(), po::OpzioniDettaglio(data()));
    s.AcquisisciSimulazione();
    // The half piece matters: with rounding on, 2.5 would go up to 3, just as ArrotondaQuantita
    // turns 2.3 into 3.
    ASSERT_EQ(s.Simula("TOP", 0, Decimal("2.5"), data()), "FATTIBILE!");
    // Codes follow a depth-first walk: TOP, then ASS and its SUB (2 x 2.5 = 5), then KIT, then the
    // SUB that TOP uses directly (1 x 2.5). The two needs for SUB are not merged.
    EXPECT_EQ(righe("SELECT c.codice_articolo || ' ' || trim_scale(c.quantita_totale) FROM commesse c"
                    " ORDER BY c.codice_commessa"),
              QStringList({"TOP 2.5", "ASS 2.5", "SUB 5", "KIT 2.5", "SUB 2.5"}));
    // The levels come in the order of the codes above, so SUB shows 2 beneath ASS and 1 directly
    // beneath TOP.
    QStringList livelli;
    for (const auto& l : s.livelliLegami()) livelli << QString::number(l.second);
    EXPECT_EQ(livelli, QStringList({"0", "1", "2", "1", "1"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_articolo = 'SCO'"), 0);
    s.Rilascia();
}

TEST_F(SimulazioneDettaglioTest, RifiutiPrimaDiSimulare) {
    rigaOrdine(1, "ASS", 10);
    // A leftover of an earlier simulation. If a refusal came only after the clean-up, this row
    // would be gone and the final count would be 0.
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
              " VALUES ('F900001', 'ASS', 0, 1)");
    struct Caso {
        int quantita;
        bool pianificata;
        int giorni;
        const char* messaggio;
    };
    // The second case breaks all three rules at once and must still give the quantity message, so
    // that check has to come first. The other cases break one rule each.
    for (auto [q, pianificata, giorni, messaggio] :
         {Caso{0, false, 20, "Quantità da pianificare non corretta"}, {-1, true, -1, "Quantità da pianificare non corretta"},
          {6, true, 20, "Ordine già pianificato"}, {6, false, -1, "Data fine produzione precedente alla data attuale"}}) {
        Simulazione s(db());
        po::RichiestaPianificazione r = richiesta(1, "ASS", 10, q);
        r.rigaPianificata = pianificata;
        // Only the request's date moves; the one inside r.riga stays twenty days ahead, so the
        // refusal has to come from r.data.
        r.data = QDate::currentDate().addDays(giorni);
        const po::EsitoPianificazione e = po::PianificaCommessa(db(), s, r, QDate::currentDate());
        EXPECT_EQ(e.messaggio, QString(messaggio));
        EXPECT_FALSE(e.confermata);
        EXPECT_FALSE(s.detieneSimulazione());
    }
    // Nothing of the earlier simulation was deleted.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse"), 1);
}

// Another planner holds the lock: refused, nothing deleted.
TEST_F(SimulazioneDettaglioTest, UnPianificatoreAllaVolta) {
    rigaOrdine(1, "ASS", 10);
    auto altra = altraConnessione();
    Simulazione sua(*altra);
    // Simulating ASS writes two F rows, one for ASS and one for SUB; the count below expects both
    // untouched.
    ASSERT_EQ(sua.SimulaCreazioneCommesse("ASS", 0, Decimal(1), data()), "FATTIBILE!");
    Simulazione mia(db());
    EXPECT_THROW(po::PianificaCommessa(db(), mia, richiesta(1, "ASS", 10, 6), QDate::currentDate()), EKvaValidation);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa ILIKE 'F%'"), 2);
    sua.Rilascia();
    // The same object succeeds once the holder has released, so the earlier refusal leaves nothing
    // to reset.
    EXPECT_EQ(po::PianificaCommessa(db(), mia, richiesta(1, "ASS", 10, 6), QDate::currentDate()).messaggio,
              "Commessa pianificata");
}

// A duplicate ticket key rolls the confirmation back whole and raises the
// four-line message.
TEST_F(SimulazioneDettaglioTest, ChiaveDuplicataAnnullaLaConferma) {
    rigaOrdine(1, "ASS", 10);
    // Simulated tickets for ASS and SUB run from 202600008 to 202600010, so the planted 202600009
    // collides with the second of three. X1 stays outside the F% filter used below.
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
                    "  VALUES ('X1', 'VITE', 0, 1);"
                    "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('202600009', 'X1', 1);");
    Simulazione s(db());
    try {
        po::PianificaCommessa(db(), s, richiesta(1, "ASS", 10, 6), QDate::currentDate());
        FAIL();
    } catch (const EKvaError& e) {
        // The parts are separated by a carriage return, not a newline. The last is compared only
        // by its prefix, as the error's own text follows it.
        const QStringList m = QString::fromUtf8(e.what()).split('\r');
        ASSERT_EQ(m.size(), 4) << e.what();
        EXPECT_TRUE(m[0].startsWith("Attenzione si è verificato un errore di chiave Duplicata"));
        EXPECT_EQ(m[2], "Per Anno di Esercizio = 2026");
        EXPECT_TRUE(m[3].startsWith("ERRORE: "));
    }
    // PostgreSQL refuses further statements in a failed transaction, so the queries below also
    // depend on the rollback being complete.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 0);
    EXPECT_EQ(righe("SELECT numero_riga || ' ' || trim_scale(quantita) FROM ordini_clienti_righe"), QStringList({"1 10"}));
    // The simulated job orders were written outside the confirmation's transaction and so survive
    // its rollback.
    EXPECT_EQ(righe("SELECT codice_commessa FROM commesse WHERE codice_commessa ILIKE 'F%' ORDER BY 1"),
              QStringList({"F900001", "F900002"}));
}
