/*
 * Runs the bulk operations of utilita against the fixture's database: changing articles and
 * activities inside BOMs, the obsolete flag, the closing of job orders and the move of an article
 * to a serialized class. The list operations follow one path: a query function returns a RowSet,
 * the test ticks rows or alters cells in memory, and an apply function writes the ticked rows. The
 * tables are then read back with SQL, so the checks don't depend on the RowSet. Failures are
 * provoked with triggers, refused values or stock left over, to see which exception comes out and
 * how much stays written.
 */
#include "db/Errors.h"
#include "production/distinta.h"
#include "production/utilita/UtilitaDistinte.h"
#include "production/utilita/UtilitaFixture.h"
#include <gtest/gtest.h>

namespace ut = utilita;

namespace {

// Builds the cell value from text, so that 3.63 enters the RowSet as a Decimal without passing
// through a double.
QVariant decUtilita(const char* t) { return QVariant::fromValue(Decimal(t)); }

}  // namespace

// With the flag set the second argument is a percentage of the first, otherwise it is a plain
// addend: 2 with 10 gives 2.2 as a percentage, while 2 with 1.5 gives 3.5 as a sum.
TEST(UtilitaVariazione, PercentualeComponeEValoreSomma) {
    struct Caso {
        const char* n;
        const char* p;
        bool percentuale;
        const char* atteso;
    };
    // The second case takes up the result of the first, 2 to 2.2 to 2.42, so percentages compound.
    // 0.00001 must become 0.000011, which rounding to a few decimals would lose. A negative change
    // may bring the value down to exactly 0.
    for (auto c : {Caso{"2", "10", true, "2.2"}, {"2.2", "10", true, "2.42"}, {"3", "-50", true, "1.5"},
                   {"0.00001", "10", true, "0.000011"}, {"2", "1.5", false, "3.5"}, {"2", "-2", false, "0"}}) {
        EXPECT_EQ(ut::variazione(Decimal(c.n), Decimal(c.p), c.percentuale), Decimal(c.atteso)) << c.n << " " << c.p;
    }
}

TEST_F(UtilitaDbTest, ListaDiUnArticoloComperatoERegolazioni) {
    RowSet l = ut::lineeArticolo(db(), "A", -1);
    // A's rows come ordered by BOM, phase and sequence: 10/10/1 with 2, 10/10/2 with 5, 20/10/1
    // with 3. The tests below address rows by these positions.
    ASSERT_EQ(l.rowCount(), 3);
    EXPECT_EQ(l.at(0, "id_sequenza_articolo").asInteger(), 1);
    EXPECT_EQ(l.at(1, "id_sequenza_articolo").asInteger(), 2);
    // Rows arrive already ticked, so a caller unticks what it wants to leave out.
    EXPECT_TRUE(l.at(2, "selezionato").asBoolean());
    // Twice 10 %: 1.21 times; an unselected row keeps its value.
    l.setValue(2, "selezionato", false);
    ut::applicaVariazione(l, "new_quantita", Decimal(10), true);
    ut::applicaVariazione(l, "new_quantita", Decimal(10), true);
    // The change reads and writes the same column, so a second call starts from the first result:
    // 2, 2.2, 2.42 and 5, 5.5, 6.05.
    EXPECT_EQ(l.at(0, "new_quantita").asDecimal(), Decimal("2.42"));
    EXPECT_EQ(l.at(1, "new_quantita").asDecimal(), Decimal("6.05"));
    EXPECT_EQ(l.at(2, "new_quantita").asDecimal(), Decimal(3));
    try {
        // A change of zero is refused with a validation error rather than accepted as a run that
        // does nothing.
        ut::applicaVariazione(l, "new_quantita", Decimal(0), false);
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ut::TestoDatoNonValido);
    }
    // B is in no BOM, so its list is empty, and a change with no row to work on is refused as
    // well.
    RowSet vuota = ut::lineeArticolo(db(), "B", -1);
    EXPECT_THROW(ut::applicaVariazione(vuota, "new_quantita", Decimal(10), true), EKvaValidation);
    // A is a bought component without a BOM of its own and yields no revisions; P1 has one BOM, at
    // revision 0.
    EXPECT_TRUE(ut::revisioniArticolo(db(), "A").isEmpty());
    EXPECT_EQ(ut::revisioniArticolo(db(), "P1").rowCount(), 1);
}

TEST_F(UtilitaDbTest, SostituzioneRigaPerRigaETuttoONiente) {
    RowSet l = ut::lineeArticolo(db(), "A", -1);
    l.setValue(0, "new_quantita", decUtilita("2"));
    // Each row gets its own new quantity, different from the others, so a value written to the
    // wrong line would show up.
    l.setValue(1, "new_quantita", decUtilita("3"));
    l.setValue(2, "new_quantita", decUtilita("3.63"));
    // The trigger fails only on BOM 20, the last row, so the failure comes after the two rows of
    // BOM 10. Finding 2, 5 and 3 still under A shows that the earlier replacements were rolled
    // back too.
    guastoLinee();
    EXPECT_THROW(ut::sostituisciArticolo(db(), l, {"A", -1}, {"B", -1}), EDatabaseError);
    EXPECT_EQ(linee("A"), (QStringList{"10/10/1:A=2", "10/10/2:A=5", "20/10/1:A=3"}));
    // A transaction left open after the error would make PostgreSQL reject the statements that
    // follow.
    EXPECT_FALSE(db().inTransaction());

    db().execScript("DROP TRIGGER guasto_linee ON articoli_x_distinta_base;");
    // The same list is applied again without being rebuilt: the failed attempt must leave its
    // ticks and new quantities usable.
    ut::sostituisciArticolo(db(), l, {"A", -1}, {"B", -1});
    EXPECT_TRUE(linee("A").isEmpty());
    EXPECT_EQ(linee("B"), (QStringList{"10/10/1:B=2", "10/10/2:B=3", "20/10/1:B=3.63"}));
}

TEST_F(UtilitaDbTest, InserimentoPresenteCicloENumerazione) {
    // Puts C into phase 10 of BOM 20, the place that row 2 of A's list stands for.
    db().execScript("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,"
                    " id_sequenza_articolo, quantita) VALUES (20, 10, 'C', -1, 1, 9);");
    const RowSet l = ut::lineeArticolo(db(), "A", -1);
    try {
        // The third argument is the list row whose BOM phase is checked for the article. Row 2 is
        // BOM 20, phase 10, which now holds C, so the insertion is refused; row 0 is BOM 10, phase
        // 10, which does not, and the same article passes further down.
        ut::inserisciArticolo(db(), l, 2, {"C", -1}, Decimal(4));
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ut::TestoArticoloPresente);
    }
    // SUB's BOM holds P1: it must not go into P1's BOM.
    try {
        ut::inserisciArticolo(db(), l, 0, {"SUB", 0}, Decimal(4));
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), distinta::testoCiclo("SUB", "P1"));
    }
    // SUB would close no cycle in P2's BOM, yet nothing was written there either: the refusal
    // covers the whole list and not just P1's rows.
    EXPECT_TRUE(linee("SUB").isEmpty());
    // C is present only in another selected BOM's phase: inserted on every row.
    ut::inserisciArticolo(db(), l, 0, {"C", -1}, Decimal("1.5"));
    // A has two rows in BOM 10, phase 10, so C goes in twice, with sequences 1 and 2. In BOM 20
    // sequence 1 is taken by the line holding 9, so the new line gets 2. The lines with 1 and 9
    // keep their quantities.
    EXPECT_EQ(linee("C"), (QStringList{"10/10/1:C=1.5", "10/10/2:C=1.5", "10/20/1:C=1", "20/10/1:C=9",
                                       "20/10/2:C=1.5"}));
    // Only the three new lines out of five match. They carry M1, the destination of the A lines in
    // the list, while the fixture's own C line has none.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_distinta_base WHERE codice_articolo = 'C'"
                               " AND quantita_minima_necessaria = 0 AND quantita_sfrido = 0"
                               " AND magazzino_destinazione = 'M1' AND gruppo_funzionale IS NULL"),
              3);
}

TEST_F(UtilitaDbTest, EliminazioneDelleSoleRigheSelezionate) {
    RowSet l = ut::lineeArticolo(db(), "A", -1);
    l.setValue(1, "selezionato", false);
    ut::eliminaArticolo(db(), l, {"A", -1});
    EXPECT_EQ(linee("A"), QStringList{"10/10/2:A=5"});
}

TEST_F(UtilitaDbTest, SostituzioneAttivitaConValoriRicalcolati) {
    RowSet l = ut::fasiAttivita(db(), "X");
    ASSERT_EQ(l.rowCount(), 3);
    // The new_ columns start from the stored values; row 1 is phase 20 of BOM 10, with 50.
    EXPECT_EQ(l.at(1, "new_percentale_uomo").asDecimal(), Decimal(50));
    // Quantities 10, 20 and 30 become 11, 22 and 33; the overlaps 0, 10 and 0 then take a plain
    // addition of 5 and become 5, 15 and 5.
    ut::applicaVariazione(l, "new_quantita", Decimal(10), true);
    ut::applicaVariazione(l, "new_sovrapposizione", Decimal(5), false);
    ut::sostituisciAttivita(db(), l, "X", "Y");
    // trim_scale drops trailing zeros, so the text does not depend on the scale stored. Phase
    // 30/10 already had Y and was not in X's list, so it keeps 5, 100 and 0.
    const RowSet f = db().query("SELECT id_distinta || '/' || fase || ':' || codice_attivita || '=' ||"
                                " trim_scale(quantita) || ',' || trim_scale(percentuale_uomo) || ',' ||"
                                " trim_scale(percentuale_sovrapposizione_fase_precedente) AS f"
                                " FROM attivita_x_distinta_base ORDER BY id_distinta, fase");
    QStringList fasi;
    for (int i = 0; i < f.rowCount(); ++i) fasi << f.at(i, "f").asString();
    EXPECT_EQ(fasi, (QStringList{"10/10:Y=11,100,5", "10/20:Y=22,50,15", "20/10:Y=33,100,5", "30/10:Y=5,100,0"}));
}

TEST_F(UtilitaDbTest, ObsoletiRicercaLetteraleEApplicazioneTuttoONiente) {
    struct Caso {
        const char* codice;
        const char* descrizione;
        ut::FiltroObsoleti filtro;
        int righe;
    };
    // Texts are matched as fragments, ignoring case: "p" with "assieme" finds P1 and P2. The
    // apostrophe is plain data, found in C's description and in no code. C is the only obsolete
    // article, hence 1 for Si and 0 for "d'a" under No.
    for (auto c : {Caso{"", "D'A", ut::FiltroObsoleti::Tutti, 1}, {"", "d'a", ut::FiltroObsoleti::No, 0},
                   {"", "", ut::FiltroObsoleti::Tutti, 6}, {"", "", ut::FiltroObsoleti::Si, 1},
                   {"p", "assieme", ut::FiltroObsoleti::No, 2}, {"'", "", ut::FiltroObsoleti::Tutti, 0}}) {
        EXPECT_EQ(ut::cercaArticoliObsoleti(db(), c.codice, c.descrizione, c.filtro).rowCount(), c.righe)
            << c.codice << "|" << c.descrizione;
    }
    RowSet l = ut::cercaArticoliObsoleti(db(), "", "", ut::FiltroObsoleti::Tutti);
    ut::selezionaTutti(l, true, "articolo_obsoleto");
    // The trigger rejects only SUB, so the other articles could be updated if each row were saved
    // on its own.
    db().execScript("CREATE FUNCTION guasto_articoli() RETURNS trigger LANGUAGE plpgsql AS $$"
                    " BEGIN IF NEW.codice_articolo = 'SUB' THEN RAISE EXCEPTION 'guasto articolo'; END IF;"
                    " RETURN NEW; END $$;"
                    "CREATE TRIGGER guasto_articoli BEFORE UPDATE ON articoli FOR EACH ROW"
                    " EXECUTE FUNCTION guasto_articoli();");
    EXPECT_THROW(ut::applicaObsoleti(db(), l), EDatabaseError);
    // Only C counts, obsolete from the start: none of the other updates survived.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli WHERE articolo_obsoleto"), 1);
    // The changes stay pending after the failure, which is what lets the second call write them;
    // success clears them.
    EXPECT_TRUE(l.hasPendingUpdates());
    db().execScript("DROP TRIGGER guasto_articoli ON articoli;");
    ut::applicaObsoleti(db(), l);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli WHERE articolo_obsoleto"), 6);
    EXPECT_FALSE(l.hasPendingUpdates());
}

TEST_F(UtilitaDbTest, CommesseDaChiuderePerProduzioneEData) {
    // Produced against total gives 50 % for C1, 49.9 % for C2 and 100 % for C3; C4 is already
    // closed. The cost function is replaced by one that just records the code it is called with,
    // so the calls can be checked.
    db().execScript(
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
        "  quantita_prodotta, data_chiusura_prevista, chiusa) VALUES"
        "  ('C1', 'P1', 0, 10, 5, '2026-03-10 15:00', false), ('C2', 'P1', 0, 10, 4.99, '2026-03-01', false),"
        "  ('C3', 'P2', 0, 10, 10, '2026-04-01', false), ('C4', 'P2', 0, 10, 10, '2026-03-01', true);"
        "CREATE TABLE costi_chiamati (codice text);"
        "CREATE OR REPLACE FUNCTION acq.calcolo_costi_commessa(p_codice_commessa text)"
        " RETURNS TABLE (codice_commessa text, costo_mp numeric, costo_mo numeric, costo_ohf numeric,"
        "  costo_ohv numeric) LANGUAGE plpgsql AS $$"
        " BEGIN INSERT INTO costi_chiamati VALUES (p_codice_commessa); END $$;");
    auto codici = [](const RowSet& r) {
        QStringList c;
        for (int i = 0; i < r.rowCount(); ++i) c << r.at(i, "codice_commessa").asString();
        return c;
    };
    ut::CriteriChiusura c;
    // With no criterion set the search returns the open job orders; C4 stays out because it is
    // closed.
    EXPECT_EQ(codici(ut::cercaCommesseDaChiudere(db(), c)), (QStringList{"C1", "C2", "C3"}));
    c.perProduzione = true;
    // The threshold is inclusive: C1 at exactly 50 % is found, C2 at 49.9 % is not.
    c.percentuale = Decimal(50);
    EXPECT_EQ(codici(ut::cercaCommesseDaChiudere(db(), c)), (QStringList{"C1", "C3"}));
    c.perProduzione = false;
    c.perData = true;
    // The limit is a whole day: C1 is due at 15:00 on that date and still counts, while C3, due in
    // April, does not.
    c.data = QDate(2026, 3, 10);
    EXPECT_EQ(codici(ut::cercaCommesseDaChiudere(db(), c)), (QStringList{"C1", "C2"}));

    // Turns on the cost calculation, which closing a job order then runs.
    db().execScript("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
                    " ('COSTI', 'CALCOLO COSTI COMMESSA', 'FLAG_CALCOLA_COSTI_COMMESSA', 'true');");
    RowSet l = ut::cercaCommesseDaChiudere(db(), c);
    // Ticks C1 alone, so C2 in the same list must stay open and cause no cost call.
    l.setValue(0, "chiudi", true);
    EXPECT_EQ(ut::chiudiCommesse(db(), l), 1);
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT string_agg(codice_commessa, ',' ORDER BY codice_commessa) FROM commesse WHERE chiusa"),
              "C1,C4");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice, ',') FROM costi_chiamati"), "C1");
    // The first failure stops the run; what was closed before stays closed.
    l = ut::cercaCommesseDaChiudere(db(), {});
    ut::selezionaTutti(l, true, "chiudi");
    // The list holds C2 and C3. The unknown code in row 0 fails first, so C3 is not reached and
    // the closed ones remain C1 and C4.
    l.setValue(0, "codice_commessa", "NON-ESISTE");
    EXPECT_THROW(ut::chiudiCommesse(db(), l), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE chiusa"), 2);
}

// Adds what a conversion needs: a class that generates serial numbers, a second BOM for P1 at
// revision 1, and stock. Revision 1 has 5 - 2 = 3 in M1; the 7 of revision 0 lie in AI00, which
// the checks below do not count as stock.
class SerializzazioneDbTest : public UtilitaDbTest {
protected:
    void SetUp() override {
        UtilitaDbTest::SetUp();
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_distinta, genera_sn) VALUES ('SN', 'Serializzati', 2, true, true);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, quantita_etichetta)"
            "  VALUES (11, 'P1', 1, 4);"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
            "  quantita_movimento) VALUES ('P1', 1, 'M1', 5), ('P1', 1, 'M1', -2), ('P1', 0, 'AI00', 7);");
    }
    // The commit is reached only if the SQL function returns; when it raises, the exception leaves
    // first and the unit of work ends uncommitted. The final 6 is the label quantity given to the
    // article's BOMs.
    void trasforma(const char* classe = "SN", const char* articolo = "P1") {
        UnitOfWork uow(db());
        db().exec("SELECT trasforma_articolo_non_serializzato_in_serializzato(:a, :c, 'mario', 6)",
                  {{"a", articolo}, {"c", classe}});
        uow.commit();
    }
};

TEST_F(SerializzazioneDbTest, CandidatiEGiacenzaPerRevisione) {
    const RowSet c = ut::candidatiSerializzazione(db());
    // The candidates are P1, P2 and SUB, the articles in class SL; the bought components in MP are
    // left out.
    ASSERT_EQ(c.rowCount(), 3);
    EXPECT_EQ(c.at(0, "codice_articolo").asString(), "P1");
    EXPECT_EQ(c.at(0, "descrizione").asString(), "SL Semilavorato che NON genera sn e GENERA distinta");
    EXPECT_EQ(ut::classiSerializzate(db()).at(0, "descrizione").asString(),
              "SN Serializzati che GENERA sn e GENERA distinta");
    const ut::GiacenzaRevisione g = ut::verificaGiacenze(db(), "P1");
    EXPECT_FALSE(g.zero);
    EXPECT_EQ(ut::testoGiacenza(g), "Articolo con giacenza 3 alla revisione 1\n\r"
                                    "Eseguire un inventario per portare a zero la giacenza prima di procedere");
    EXPECT_TRUE(ut::verificaGiacenze(db(), "P2").zero);
}

TEST_F(SerializzazioneDbTest, LaFunzioneRifiutaSenzaScrivereEPoiConverte) {
    struct Caso {
        const char* classe;
        const char* testo;
    };
    // A class that does not exist gets the same refusal as one without serial numbers. SN passes
    // that check and is stopped by the stock instead.
    for (auto c : {Caso{"SL", "non genera numeri di serie"}, {"NESSUNA", "non genera numeri di serie"},
                   {"SN", "Articolo con giacenza 3 alla revisione 1"}}) {
        try {
            trasforma(c.classe);
            ADD_FAILURE() << c.classe;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.campi().primario.contains(c.testo)) << e.campi().primario.toStdString();
        }
    }
    EXPECT_EQ(db().scalar<QString>("SELECT codice_classe_articolo FROM articoli WHERE codice_articolo = 'P1'"), "SL");
    // Brings revision 1 to 5 - 2 - 3 = 0. The 7 in AI00 remain and do not block the conversion.
    db().execScript("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                    " quantita_movimento) VALUES ('P1', 1, 'M1', -3);");
    trasforma();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_classe_articolo || tracciabile FROM articoli"
                                   " WHERE codice_articolo = 'P1'"),
              "SNtrue");
    // Both BOMs of P1, revisions 0 and 1, go from 4 to 6.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(quantita_etichetta::text, ',') FROM distinta_base"
                                   " WHERE codice_articolo = 'P1'"),
              "6,6");
    // The setting must not stay on once the conversion is over. With true, current_setting gives
    // NULL for an unknown name instead of an error, and coalesce treats that like an emptied one.
    EXPECT_EQ(db().scalar<QString>("SELECT coalesce(current_setting('kanvatra.conversione_serializzato', true), '')"),
              "");
}

// Stock is stock whatever its revision: booked without one, at a revision that
// has no BOM, or hidden in a total that cancels out across revisions.
TEST_F(SerializzazioneDbTest, GiacenzaDiOgniRevisioneBloccaLaConversione) {
    struct Movimento {
        QVariant revisione;
        int quantita;
    };
    struct Caso {
        std::vector<Movimento> movimenti;
        const char* messaggio;
    };
    // A null revision leaves the end of the message blank. In the last case the total is 0, but
    // revision 0 alone holds -5 and is reported ahead of the stock without revision.
    const Caso casi[] = {
        {{{QVariant(), 5}}, "Articolo con giacenza 5 alla revisione "},
        {{{2, 4}}, "Articolo con giacenza 4 alla revisione 2"},
        {{{0, -5}, {QVariant(), 5}}, "Articolo con giacenza -5 alla revisione 0"},
    };
    for (const Caso& c : casi) {
        // Clears the previous case's movements, which would otherwise add to this one's.
        db().exec("DELETE FROM movimenti_magazzino WHERE codice_articolo = 'P2'");
        for (const Movimento& m : c.movimenti)
            db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                      " quantita_movimento) VALUES ('P2', CAST(:r AS integer), 'M1', :q)",
                      {{"r", m.revisione}, {"q", m.quantita}});
        const ut::GiacenzaRevisione g = ut::verificaGiacenze(db(), "P2");
        EXPECT_FALSE(g.zero) << c.messaggio;
        EXPECT_EQ(ut::testoGiacenza(g), QString(c.messaggio) + "\n\r" +
                                            "Eseguire un inventario per portare a zero la giacenza prima di procedere");
        try {
            trasforma("SN", "P2");
            ADD_FAILURE() << c.messaggio;
        } catch (const EDatabaseError& e) {
            // The SQL function's text must equal the first line of testoGiacenza, so the wording
            // has to change in both places together.
            EXPECT_EQ(e.campi().primario, c.messaggio);
        }
        EXPECT_EQ(db().scalar<QString>("SELECT codice_classe_articolo FROM articoli WHERE codice_articolo = 'P2'"),
                  "SL");
    }
}
