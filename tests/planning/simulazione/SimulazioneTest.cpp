/*
 * Checks the simulation engine in two layers: plain rules on quantities, header, dates and
 * messages, which need no database, and runs of a Simulazione object against one.
 * SimulaCreazioneCommesse validates the request before it clears the previous simulation, then
 * writes job orders with F codes and provisional tickets, and answers with a text such as
 * "FATTIBILE!". Other connections see the same rows, so one planner at a time may hold the
 * simulation, and the holder's Rilascia removes its job orders.
 */
#include "planning/simulazione/SimulazioneTestComune.h"
#include "db/Errors.h"
#include <gtest/gtest.h>

using namespace simulazione;

// The cases fit rounding to two decimals with halves to even, then up to the next whole number:
// 10.004 becomes 10.00 and stays 10, 2.005 becomes 2.00 and gives 2, while 2.02 goes up to 3. With
// the flag off the quantity passes unchanged.
TEST(SimulazioneRegole, ArrotondaQuantita) {
    struct Caso { const char* in; bool arrotonda; const char* atteso; };
    for (auto [in, arrotonda, atteso] : {Caso{"10.004", true, "10"}, {"10.05", true, "11"}, {"2.3", true, "3"},
                                        {"2.02", true, "3"}, {"2.005", true, "2"}, {"7", true, "7"},
                                        {"10.05", false, "10.05"}}) {
        EXPECT_EQ(ArrotondaQuantita(Decimal(in), arrotonda), Decimal(atteso)) << in;
    }
}

TEST(SimulazioneRegole, TestataDalleRighe) {
    QList<RigaSelezionata> righe{{"A", 1, QDate(2031, 3, 1), "5", 1, Decimal("2.5"), Decimal("2.5")},
                                 {"A", 1, QDate(2031, 4, 1), "5", 2, Decimal("3.5"), Decimal("3.5")},
                                 {"A", 1, QDate(2031, 2, 1), "6", 1, Decimal("1"), Decimal("1")}};
    const Testata t = AggiornaTestata(righe);
    EXPECT_EQ(t.codiceArticolo, "A");
    EXPECT_EQ(t.quantita, Decimal(7));   // 2 + 4 + 1, halves to even
    // The latest date wins wherever it stands, here in the middle row. Rows of different orders, 5
    // and 6, share one header.
    EXPECT_EQ(t.data, QDate(2031, 4, 1));
    EXPECT_NO_THROW(VerificaRigaAggiungibile(righe, "A", 1));
    // The second pair differs in the revision alone and is still refused: article and revision
    // must both match.
    for (auto [articolo, revisione] : {std::pair{"B", 1}, {"A", 0}})
        EXPECT_THROW(
            {
                try {
                    VerificaRigaAggiungibile(righe, articolo, revisione);
                } catch (const EKvaValidation& e) {
                    // The text is checked here, then the exception is rethrown because
                    // EXPECT_THROW has to see it leave the block.
                    EXPECT_STREQ(e.what(), "Non possono essere pianificati articoli diversi");
                    throw;
                }
            },
            EKvaValidation);
    // An empty selection gives quantity 0 instead of failing.
    EXPECT_EQ(AggiornaTestata({}).quantita, Decimal(0));
}

TEST(SimulazioneRegole, PropagazioniDate) {
    const QDate d1(2031, 1, 10), d2(2031, 1, 20), d3(2031, 1, 30);
    // A job order is numbered before its components, so a code higher or lower than the edited one
    // tells on which side of it a job order lies. Both calls change the list in place: the second
    // starts from the dates the first left.
    QList<CommessaInGriglia> lista{{"F900003", d1, d1, {{"b3", d1, d1}}},
                                   {"F900002", d2, d2, {{"b2", d1, d2}}},   // its start just edited
                                   {"F900001", d2, d3, {{"b1", d2, d3}}}};
    PropagaDataAvvio(lista, "F900002", d2);
    EXPECT_EQ(lista[0].avvio, d1);   // higher code, start not after d2: kept
    // The edited job order passes its new start on to its own ticket, which moves from d1 to d2.
    EXPECT_EQ(lista[1].bolle[0].inizio, d2);
    EXPECT_EQ(lista[2].avvio, d2);   // lower code, start at d2: set (tickets too)
    PropagaDataChiusura(lista, "F900002", d3);
    EXPECT_EQ(lista[1].chiusura, d3);
    EXPECT_EQ(lista[1].bolle[0].fine, d3);
    EXPECT_EQ(lista[0].chiusura, d1);   // higher code, end before d3: kept
}

TEST(SimulazioneRegole, MessaggioErroreConferma) {
    // The error text selects the form: with "duplicate key" in it the message has four parts and
    // names the year, otherwise it is just the prefix and the text.
    EXPECT_EQ(MessaggioErroreConferma("violazione", 2026), "ERRORE: violazione");
    const QStringList righe = MessaggioErroreConferma("duplicate key", 2026).split('\r');
    ASSERT_EQ(righe.size(), 4);
    EXPECT_EQ(righe[0], "Attenzione si è verificato un errore di chiave Duplicata");
    EXPECT_EQ(righe[1], "Controllare i contatori \"Bolle Lavoro\" e \"Commesse\" in \"Anagrafica Aziendale\"->"
                        "\"Parametri COntatori\"");
    EXPECT_EQ(righe[2], "Per Anno di Esercizio = 2026");
    EXPECT_EQ(righe[3], "ERRORE: duplicate key");
}

// The header article and its made component: two job orders from F900001,
// tickets numbered on from the real counter, one per phase, last phase first.
TEST_F(SimulazioneDbTest, ArticoloConUnSemilavoratoFattibile) {
    Simulazione s(db());
    QStringList log;
    // Messages arrive while the simulation runs, so the callback is set first; it captures the
    // list by reference, which must therefore outlive the calls.
    s.log = [&](const QString& t, int) { log << t; };
    EXPECT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(10), chiusura()), "FATTIBILE!");
    EXPECT_TRUE(s.confermaAbilitata());
    EXPECT_EQ(righe("SELECT codice_commessa || ' ' || codice_articolo || ' ' || trim_scale(quantita_totale)"
                    " FROM commesse ORDER BY 1"),
              QStringList({"F900001 ASS 10", "F900002 SUB 20"}));
    EXPECT_EQ(righe("SELECT codice_bolla_lavoro || ' ' || codice_commessa || ' ' || fase || ' ' || trim_scale(quantita)"
                    " FROM bolle_di_lavoro_temp ORDER BY 1"),
              QStringList({"202600008 F900001 20 0", "202600009 F900001 10 5", "202600010 F900002 10 1"}));
    EXPECT_EQ(s.livelliLegami(), (QList<QPair<QString, int>>{{"F900001", 0}, {"F900002", 1}}));
    // A zero working time is only warned about: the outcome is still feasible and confirmation
    // stays enabled.
    EXPECT_TRUE(log.contains(" - WARNING - Tempo Necessario allo svolgimento della Attività =0"));
    EXPECT_TRUE(log.contains("- Controllo Approvv.to per Cod. Articolo SUB"));
    // A second simulation starts over from F900001.
    EXPECT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(1), chiusura()), "FATTIBILE!");
    EXPECT_EQ(db().scalar<QString>("SELECT min(codice_commessa) FROM commesse"), "F900001");
}

// As text, F99 sorts after F100, and counting on from it would give F100 again, a duplicate.
// Comparing the numbers gives F101. Acquiring the simulation leaves existing F rows in place, or
// the count would restart.
TEST_F(SimulazioneDbTest, ProssimoCodiceDalNumero) {
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
                    " VALUES ('F99', 'VITE', 0, 1), ('F100', 'VITE', 0, 1);");
    Simulazione s(db());
    s.AcquisisciSimulazione();
    EXPECT_EQ(s.CreaCommessaSimulata("SUB", 0, Decimal(1), chiusura(), 0).codice, "F101");
}

TEST_F(SimulazioneDbTest, ScortaMinimaEPrimoLivello) {
    Simulazione s(db());
    QList<QPair<QString, int>> log;
    s.log = [&](const QString& t, int c) { log.append({t, c}); };
    EXPECT_EQ(s.SimulaCreazioneCommesse("KIT", 0, Decimal(3), chiusura()), "FATTIBILE!");
    EXPECT_TRUE(log.contains(QPair<QString, int>("- PRODOTTO GESTITO A SCORTA MINIMA", 1)));
    // The article on minimum stock gets a log line with code 1 but no job order, so a single row
    // remains.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse"), 1);

    // The setting is added after the object was built and still applies, so it is read no earlier
    // than the next run. With it on, SUB gets no job order; KIT's row is gone because each new run
    // clears the last.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('PIANIFICAZIONE', 'PRIMO LIVELLO', 'TRUE')");
    EXPECT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(2), chiusura()), "FATTIBILE!");
    EXPECT_EQ(righe("SELECT codice_articolo FROM commesse"), QStringList({"ASS"}));
}

// The first run leaves F900001 behind as a witness: neither a past date nor a zero quantity may
// reach the clean-up.
TEST_F(SimulazioneDbTest, DataPassataNonCancellaNulla) {
    Simulazione s(db());
    ASSERT_EQ(s.SimulaCreazioneCommesse("SUB", 0, Decimal(1), chiusura()), "FATTIBILE!");
    try {
        s.SimulaCreazioneCommesse("ASS", 0, Decimal(1), QDate::currentDate().addDays(-1));
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_STREQ(e.what(), "Data fine produzione precedente alla data attuale");
    }
    // A zero quantity is answered with an empty text, whereas the past date above throws.
    EXPECT_EQ(s.SimulaCreazioneCommesse("ASS", 0, Decimal(0), chiusura()), "");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa = 'F900001'"), 1);
}

// A job order the server refuses: the header's error text, provisional
// tickets gone.
TEST_F(SimulazioneDbTest, ErroreDiPianificazione) {
    Simulazione s(db());
    EXPECT_EQ(s.SimulaCreazioneCommesse("NONC", 0, Decimal(1), chiusura()),
              "Errore pianificazione Commessa per Cod. Articolo NONC - Rev. 0");
    // The failure arrives as a returned text, not an exception, and confirmation is switched off
    // with it.
    EXPECT_FALSE(s.confermaAbilitata());
}

// A second planner is refused while the first holds the simulation; its
// closing deletes nothing.
TEST_F(SimulazioneDbTest, UnaSimulazioneAllaVolta) {
    Simulazione primo(db());
    ASSERT_EQ(primo.SimulaCreazioneCommesse("ASS", 0, Decimal(1), chiusura()), "FATTIBILE!");
    auto altra = altraConnessione();
    Simulazione secondo(*altra);
    try {
        secondo.SimulaCreazioneCommesse("SUB", 0, Decimal(1), chiusura());
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Simulazione in corso da parte di ")) << e.what();
    }
    // This object did not get the hold, so its release must leave the two job orders and three
    // tickets of the other planner alone.
    secondo.Rilascia();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa ILIKE 'F%'"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro_temp"), 3);
    // The holder's release deletes the F rows and frees the hold, which lets the refused object
    // run next.
    primo.Rilascia();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa ILIKE 'F%'"), 0);
    EXPECT_EQ(secondo.SimulaCreazioneCommesse("SUB", 0, Decimal(1), chiusura()), "FATTIBILE!");
}
