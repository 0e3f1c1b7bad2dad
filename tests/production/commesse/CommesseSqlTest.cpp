/*
 * Runs the server functions and C++ calls that launch, restore, save, close, cost and delete job
 * orders, then counts or reads back the rows they leave. The usual path is to create a job order
 * with its copied bill of materials, launch it to get work tickets and record work on one of them.
 * That order is needed because a work record takes its ticket from the job order and phase.
 * Refusals arrive as EDatabaseError from direct SQL, and as EKvaValidation or ERecordModificato
 * from the commesse functions.
 */
#include "production/commesse/Commesse.h"
#include "production/commesse/Staccati.h"
#include "production/commesse/CommesseTestComune.h"
#include "db/Errors.h"
#include <gtest/gtest.h>

namespace {

class CommesseSqlTest : public CommesseDbTest {
protected:
    // The launch comes second because it needs the saved job order and its bill. It leaves C1 with
    // three tickets, the number checked where a deletion is refused.
    void lanciaC1() {
        creaCommessa("C1");
        staccati::lancia(db(), "C1");
    }
};

TEST_F(CommesseSqlTest, EliminaStaccatiTogliBolleLavoroEMovimentiDiFaseMaNonIlLotto) {
    lanciaC1();
    // Work on both phases, with an operator on the second, gives the deletion a chain to follow:
    // ticket, work record, assigned resource.
    registraLavorazione("C1", 10);
    const int idLavorazione = registraLavorazione("C1", 20);
    db().exec("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (7, 'Rossi', 'Anna')");
    db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (:id, 7)",
              {{"id", idLavorazione}});
    // A phase movement of another job order and a stock movement of this one without phase.
    db().execScript("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase,"
                    " codice_commessa) VALUES ('VITE', 'WP03', -4, 10, 'C1'), ('VITE', 'WP03', -1, 10, 'ALTRA'),"
                    " ('ASS', 'AI00', 2, NULL, 'C1');");
    // Here conta returns an id, not a count. It is read before the deletion because the movement
    // rows that lead to the header go away with it.
    const int testata = conta("SELECT id_movimento_interno FROM movimenti_magazzino WHERE codice_causale = '800'"
                              " AND codice_commessa = :c", "C1");

    db().exec("SELECT elimina_staccati_commessa('C1')");
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni", "C1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni", "C1"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_commessa = :c AND fase IS NOT NULL", "C1"),
              0);
    // The row left is the ASS movement with a NULL phase; the deletion takes the job order's
    // movements that have a phase.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_commessa = :c AND fase IS NULL", "C1"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_commessa = 'ALTRA'", "C1"), 1);
    // The movement header must go along with its rows, or it would stay behind empty.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni WHERE id_movimento_interno = :t",
                               {{"t", testata}}),
              0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE codice_commessa = :c", "C1"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = :c", "C1"), 1);
}

// A job order's BOM changed before its launch, then work recorded at one
// phase: restoring the article's BOM asks the server for every phase it would
// change and stops at the first refusal, leaving the BOM as it was.
TEST_F(CommesseSqlTest, RipristinoDistintaChiedeIlPermessoPerOgniFaseCambiata) {
    // The statement in modifica alters the job order's bill before the launch, faseLavorata is
    // where work is then recorded, and an empty rifiuto means that the restore must succeed.
    struct Caso {
        const char* nome;
        TestoSql modifica;
        int faseLavorata;
        const char* rifiuto;
    };
    // The article has phase 10 MONT with 5 and phase 20 COLL with 2. In the first three cases the
    // restore would change or remove the worked phase. In the fourth it would put phase 10 back
    // ahead of the worked phase 20. The fifth changes phase 10, which has no work, so it passes.
    // The last writes 2.000 where the article has 2: the numbers are equal, so the worked phase
    // does not count as changed.
    const Caso casi[] = {
        {"fase lavorata cambiata",
         "UPDATE attivita_x_commessa SET quantita = 3 WHERE codice_commessa = :c AND fase = 20", 20,
         "Risultano lavorazioni alla fase 20: la fase non è modificabile"},
        {"componente in più alla fase lavorata",
         "INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, quantita)"
         " VALUES (:c, 20, 'VITE', 1)",
         20, "Risultano lavorazioni alla fase 20: la fase non è modificabile"},
        {"fase lavorata da togliere",
         "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino, quantita)"
         " VALUES (:c, 30, 'IMB', 'WP03', 1)",
         30, "Risultano lavorazioni alla fase 30: la fase non è modificabile"},
        {"fase da reinserire sotto una lavorata",
         "DELETE FROM attivita_x_commessa WHERE codice_commessa = :c AND fase = 10", 20,
         "Risultano lavorazioni alla fase 20: impossibile inserire la fase 10"},
        {"fase senza lavorazioni cambiata",
         "UPDATE attivita_x_commessa SET quantita = 3 WHERE codice_commessa = :c AND fase = 10", 20, ""},
        {"stesso valore tipizzato",
         "UPDATE attivita_x_commessa SET quantita = 2.000 WHERE codice_commessa = :c AND fase = 20", 20, ""},
    };
    // Puts activities and components into one text, such as "10:MONT:5 20:COLL:2 / 10:SUB:1
    // 10:VITE:4", so one comparison covers both. The ORDER BY inside each aggregate keeps the text
    // stable. If either table had no rows for the job order the whole result would be NULL,
    // because || with NULL gives NULL.
    auto distinta = [this](const QString& c) {
        return db().scalar<QString>(
            "SELECT (SELECT string_agg(fase || ':' || codice_attivita || ':' || quantita, ' ' ORDER BY fase)"
            "         FROM attivita_x_commessa WHERE codice_commessa = :c) || ' / ' ||"
            "       (SELECT string_agg(fase || ':' || codice_articolo || ':' || quantita, ' '"
            "                          ORDER BY fase, codice_articolo, quantita)"
            "         FROM articoli_x_commessa WHERE codice_commessa = :c)",
            {{"c", c}});
    };
    int n = 0;
    for (const Caso& caso : casi) {
        // Each case gets its own job order, R1 to R6, so the work and changes of one do not affect
        // the next.
        const QString c = QString("R%1").arg(++n);
        creaCommessa(c);
        // The change precedes the launch so that the tickets follow the altered bill. The case
        // with phase 30 needs this: without a ticket for that phase no work could be recorded on
        // it.
        db().exec(caso.modifica, {{"c", c}});
        staccati::lancia(db(), c);
        registraLavorazione(c, caso.faseLavorata);
        // Taken after the change, so a refused restore is compared with the altered bill and not
        // with the article's.
        const QString prima = distinta(c);
        QString errore;
        try {
            // Only a validation error is caught; another kind of exception fails the test. When
            // the restore succeeds errore stays empty, which is what the accepted cases expect.
            commesse::ripristinaDistinta(db(), c, "ASS", 0);
        } catch (const EKvaValidation& e) {
            errore = e.messaggio();
        }
        EXPECT_EQ(errore, caso.rifiuto) << caso.nome;
        // The restore has to end its transaction whether it succeeds or is refused; one left open
        // would carry over into the next case.
        EXPECT_FALSE(db().inTransaction()) << caso.nome;
        EXPECT_EQ(distinta(c), errore.isEmpty() ? QString("10:MONT:5 20:COLL:2 / 10:SUB:1 10:VITE:4") : prima)
            << caso.nome;
    }
}

TEST_F(CommesseSqlTest, EliminaStaccatiRifiutatoConLavorazioniInCorso) {
    lanciaC1();
    // The third argument also records the work as in progress, which is the condition that blocks
    // the deletion.
    registraLavorazione("C1", 10, true);
    try {
        db().exec("SELECT elimina_staccati_commessa('C1')");
        FAIL() << "accettato";
    } catch (const EDatabaseError& e) {
        // Comparing the exact primary text keeps some other database error from passing for this
        // refusal.
        EXPECT_EQ(e.campi().primario, "Impossibile Eliminare Staccati: Chiudere prima le lavorazioni in Corso");
    }
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 3);
}

TEST_F(CommesseSqlTest, EliminaCommessaConTuttoCioCheNeDipendeEPianificazioneDellaPrincipale) {
    lanciaC1();
    registraLavorazione("C1", 10);
    // FIGLIA and ALTRA both make SUB, so the article cannot tell them apart. The plan links do:
    // plan 5 holds C1 at level 0 and FIGLIA at level 1, while plan 6 holds ALTRA alone.
    creaCommessa("FIGLIA", "SUB", 10);
    creaCommessa("ALTRA", "SUB", 10);
    db().execScript("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES"
                    " (5, 'C1', 0), (5, 'FIGLIA', 1), (6, 'ALTRA', 0);"
                    "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                    " codice_commessa) VALUES ('ASS', 'AI00', 3, 'C1');");
    // A child job order takes only its own links with it.
    db().exec("SELECT elimina_commessa('FIGLIA')");
    EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione WHERE id_ppp = 5", "C1"), 1);

    // Finished work does not stop this deletion. The stock movement without a phase goes too,
    // whereas elimina_staccati_commessa leaves such a movement in place.
    db().exec("SELECT elimina_commessa('C1')");
    // The last two queries do not use :c. They can expect zero because C1 was the one job order
    // with recorded work, and its link was the last in plan 5.
    for (const char* sql : {"SELECT count(*) FROM commesse WHERE codice_commessa = :c",
                            "SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c",
                            "SELECT count(*) FROM movimenti_magazzino WHERE codice_commessa = :c",
                            "SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = :c",
                            "SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = :c",
                            "SELECT count(*) FROM categorie_lavorazioni_x_commessa WHERE codice_commessa = :c",
                            "SELECT count(*) FROM lavorazioni", "SELECT count(*) FROM legami_pianificazione"
                                                                 " WHERE id_ppp = 5"})
        EXPECT_EQ(db().scalar<int>(SqlDinamico(sql), {{"c", "C1"}}), 0) << sql;
    EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione WHERE codice_commessa = 'ALTRA'", "C1"), 1);
    // Deleting a job order that is not there does nothing.
    db().exec("SELECT elimina_commessa('NESSUNA')");
}

// A copy of C1 read before another station saved a note on it: its save
// would put the note back as it was, its delete would take the other
// station's work away.
TEST_F(CommesseSqlTest, CopiaSuperataDellaCommessaRifiutata) {
    creaCommessa("C1");
    // This connection and the other one both read before either writes, so they start from the
    // same version of the record.
    RowSet copia = commesse::leggiCommessa(db(), "C1");
    RowSet bolle = commesse::leggiBolle(db(), "C1");
    auto stazione = altraConnessione();
    RowSet sua = commesse::leggiCommessa(*stazione, "C1");
    RowSet sueBolle = commesse::leggiBolle(*stazione, "C1");
    sua.setValue(0, "note_commessa", "nota dell'altra");
    commesse::salva(*stazione, sua, sueBolle, {});

    // The two stations change different fields and the save is still refused: the check covers the
    // record as a whole, not single fields.
    copia.setValue(0, "descrizione_commessa", "mia");
    EXPECT_THROW(commesse::salva(db(), copia, bolle, {}), ERecordModificato);
    EXPECT_FALSE(db().inTransaction());
    // The deletion is given the version that this copy was read with, which the other station's
    // save has made out of date.
    EXPECT_THROW(commesse::elimina(db(), "C1", copia.value(0, "versione")), ERecordModificato);
    const RowSet c = db().query("SELECT note_commessa, descrizione_commessa FROM commesse WHERE codice_commessa = 'C1'");
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.at(0, "note_commessa").asString(), "nota dell'altra");
    // creaCommessa sets no description, so a NULL here shows that nothing of the refused save was
    // written.
    EXPECT_TRUE(c.at(0, "descrizione_commessa").isNull());
}

TEST_F(CommesseSqlTest, QuantitaSerialiChiusuraOperatori) {
    lanciaC1();
    // The new quantity must also reach the lot that belongs to the job order.
    db().exec("SELECT modifica_quantita_commessa('C1', 12.5)");
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto FROM lotti_materiale WHERE codice_commessa = 'C1'"),
              Decimal("12.5"));
    // An unknown job order is an error here, while elimina_commessa accepts one and does nothing.
    EXPECT_THROW(db().exec("SELECT modifica_quantita_commessa('NESSUNA', 1)"), EDatabaseError);

    // Serials: one unit each, numbered on after the article's highest, up to the total rounded up.
    creaCommessa("S1", "SER", 3);
    db().exec("INSERT INTO sn (codice_articolo, sn, codice_commessa) VALUES ('SER', 41, 'VECCHIA')");
    EXPECT_EQ(db().scalar<int>("SELECT crea_sn_per_commessa('S1')"), 3);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(sn::text || ':' || quantita_per_etichetta || ':' || fase, ','"
                                   " ORDER BY sn) FROM sn WHERE codice_commessa = 'S1'"),
              "42:1:0,43:1:0,44:1:0");
    // Three serials already cover the total of 3, so a repeated call adds none.
    EXPECT_EQ(db().scalar<int>("SELECT crea_sn_per_commessa('S1')"), 0);
    // 4.5 rounds up to 5 and three serials exist, so 5 - 3 = 2 are added.
    db().exec("UPDATE commesse SET quantita_totale = 4.5 WHERE codice_commessa = 'S1'");
    EXPECT_EQ(db().scalar<int>("SELECT crea_sn_per_commessa('S1')"), 2);

    // Closing at the given moment closes the work categories too.
    db().exec("INSERT INTO categorie_lavorazioni_x_commessa (codice_commessa, tipologia_lavorazione) VALUES ('C1', 0)");
    db().exec("SELECT chiudi_commessa('C1', '2026-04-01 12:30')");
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    EXPECT_EQ(db().scalar<QString>("SELECT data_chiusura::text FROM commesse WHERE codice_commessa = 'C1'"),
              "2026-04-01 12:30:00");
    // bool_and over no rows gives NULL, so this check needs the category inserted before the
    // closing.
    EXPECT_TRUE(db().scalar<bool>("SELECT bool_and(chiusa) FROM categorie_lavorazioni_x_commessa"
                                  " WHERE codice_commessa = 'C1'"));
    EXPECT_THROW(db().exec("SELECT chiudi_commessa('NESSUNA', now())"), EDatabaseError);

    const int id = registraLavorazione("C1", 10);
    db().execScript("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES"
                    " (1, 'Verdi', 'Carlo'), (2, 'Bianchi', 'Ugo');");
    db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (:i, 1), (:i, 2)", {{"i", id}});
    // A machine row has no operator; it must not leave an empty entry in the list of names.
    db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (:i, 'M1')",
              {{"i", id}});
    // The names come out in alphabetical order, not by id: operator 2 is listed before operator 1.
    EXPECT_EQ(db().scalar<QString>("SELECT get_operatori_x_lavorazioni(:i)", {{"i", id}}), "Bianchi Ugo, Verdi Carlo");
    // With no operators the result is NULL, not an empty text.
    EXPECT_TRUE(db().scalarValue("SELECT get_operatori_x_lavorazioni(-1)").isNull());
}

TEST_F(CommesseSqlTest, AlberoCostiDaValorizzazioneConSottocommesse) {
    lanciaC1();
    // C2 makes SUB, which C1 consumes in phase 10, so its costs have a place in the tree of C1.
    creaCommessa("C2", "SUB", 10);
    staccati::lancia(db(), "C2");
    // Nothing costed yet: no tree.
    EXPECT_EQ(db().query("SELECT * FROM get_albero_costo_commessa('C1', 0, 0)").rowCount(), 0);
    // The updates select by phase alone, so phase 10 of both C1 and C2 gets the same unit costs.
    // The level 1 link in plan 9 is what ties C2 to C1.
    db().execScript("UPDATE bolle_di_lavoro SET costo_mo_unitario = 2, costo_mp_unitario = 1, costo_cl_unitario = 0.5,"
                    " costo_mo_unitario_lavorazioni = 2 WHERE fase = 10;"
                    "UPDATE bolle_di_lavoro SET costo_mo_unitario = 3 WHERE fase = 20;"
                    "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES"
                    " (9, 'C1', 0), (9, 'C2', 1);");
    // Costs are calculated for both job orders before the tree is read; the query above shows that
    // it is empty until then.
    db().query("SELECT * FROM acq.calcolo_costi_commessa('C1')");
    db().query("SELECT * FROM acq.calcolo_costi_commessa('C2')");
    // PostgreSQL puts NULL last in ascending order, so the total, which has no phase, is row 4.
    // The three rows of phase 10 may come in any order among themselves.
    RowSet t = db().query("SELECT * FROM get_albero_costo_commessa('C1', 0, 0) ORDER BY fase");
    ASSERT_EQ(t.rowCount(), 5);
    // Phases first, the sub-job order under the phase that consumes SUB, the total last.
    QStringList righe;
    for (int i = 0; i < t.rowCount(); ++i)
        righe << QString("%1/%2/%3/%4/%5/%6")
                     .arg(t.at(i, "id_nodo").asString(), t.at(i, "id_nodo_padre").asString(),
                          t.at(i, "codice").asString(), t.at(i, "fase").asString(),
                          t.at(i, "codice_commessa").asString(),
                          t.at(i, "costo_mo").asDecimal().normalized().toString());
    // Sorting the texts, which begin with the node id, removes that uncertainty. NULL parents and
    // phases appear as empty fields, and normalized() drops trailing zeros so that the costs
    // compare as text.
    righe.sort();
    // The total of 5 is 2 from phase 10 plus 3 from phase 20. The 2 of C2 is shown under its own
    // node and is not added to it.
    EXPECT_EQ(righe, (QStringList{"1//ASS//C1/5", "2/1/MONT/10/C1/2", "3/1/COLL/20/C1/3", "4/1/SUB/10/C2/2",
                                  "5/4/MONT/10/C2/2"}));
    EXPECT_TRUE(t.at(4, "fase").isNull());
    EXPECT_EQ(t.at(4, "costo_cl").asDecimal(), Decimal("0.5"));
    EXPECT_EQ(t.at(4, "tipo_codice").asInteger(), 0);
}

}  // namespace
