// The production status figures per phase, machine, ticket, delivery and cost.
#include "../AvanzamentoTestComune.h"
#include "shopfloor/stato/statoProduzione.h"

namespace sp = statoProduzione;

namespace {

// Job order C1 (PRD, 10 pieces; phases 10, 20, 30 at 5, 7.5 and 2 minutes a
// piece). Phase 10 has two records on M1 on 3 March 2026: record 1, 08:00-09:00
// by Rossi, 10 good, 2 into the non-conforming and 1 into the scrap store,
// logged PROD 30' + pause 15' + PROD 15'; record 2, 10:00-11:00 by Bianchi,
// no good piece, one pause of 25 hours.
class StatoProduzioneSqlTest : public AvanzamentoDbTest {
protected:
    // The base class runs first because bolla("C1", 10) looks up a ticket that the inserts below
    // refer to.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        const QString b10 = bolla("C1", 10);
        // The ids are fixed at 1 and 2 because the resource, log and stock rows below point to
        // them. Each record lasts one hour, so phase 10 totals 2 gross hours.
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
                  " quantita_buoni) VALUES (1, :b, '2026-03-03 08:00', '2026-03-03 09:00', 10),"
                  " (2, :b, '2026-03-03 10:00', '2026-03-03 11:00', 0)",
                  {{"b", b10}});
        // Machine and operator sit in separate rows of the same record, and record 1 also has
        // three log rows and three stock rows. A query that joined these tables directly would
        // multiply the 10 good pieces, which is what the tests guard against. Net time comes from
        // the PROD rows: 30 + 15 = 45 minutes, or 0.75 hours. Log row 4 ends a day after its
        // record does, to give an interval longer than 24 hours.
        db().execScript(
            "INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica, id_operatore) VALUES"
            "  (1, 'M1', NULL), (1, NULL, 1), (2, 'M1', NULL), (2, NULL, 2);"
            "INSERT INTO log_lavorazioni (id_log_lavorazione, id_lavorazione, data_ora_inizio, data_ora_fine,"
            "  codice_causale_produzione, codice_sospensione) VALUES"
            "  (1, 1, '2026-03-03 08:00', '2026-03-03 08:30', 'PROD', NULL),"
            "  (2, 1, '2026-03-03 08:30', '2026-03-03 08:45', 'SOSP', 'PAUSA'),"
            "  (3, 1, '2026-03-03 08:45', '2026-03-03 09:00', 'PROD', NULL),"
            "  (4, 2, '2026-03-03 10:00', '2026-03-04 11:00', 'SOSP', 'PAUSA');"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase,"
            "  codice_commessa, id_lavorazione) VALUES"
            "  ('PRD', 'MNC', 2, 10, 'C1', 1), ('PRD', 'MSC', 1, 10, 'C1', 1), ('PRD', 'WP03', 10, 10, 'C1', 1);");
    }
    // Sets the job order alone and leaves the other fields at their defaults, which puts the
    // queries in job-order mode.
    sp::Selezione commessa(const QString& c = "C1") {
        sp::Selezione s;
        s.commessa = c;
        return s;
    }
    // Sets the article alone, so the queries span the article's job orders. Some results differ
    // from job-order mode, as the deliveries show.
    sp::Selezione articolo(const QString& a = "PRD") {
        sp::Selezione s;
        s.articolo = a;
        return s;
    }
};

}  // namespace

// Needs only the database, with no job order, because the SQL function under test works on the
// calendar tables alone.
class ScadenzaDaTempoTest : public DbTest {};

// Checks the edges of a day's capacity. 480 minutes fill Friday exactly and end that day, while
// 481 spill over the weekend to Monday 9 March. Work starting on Saturday moves to Monday, but
// zero minutes leave even a Saturday unchanged. 2400 minutes are five full days, Monday to Friday,
// and the extra half minute in 2400.5 pushes the end to the next Monday, so fractions must not be
// rounded away.
TEST_F(ScadenzaDaTempoTest, CamminaIGiorniLavorativiConLeOreDellaSettimana) {
    struct Caso { float minuti; QDate inizio; QDate attesa; };
    // The company week: Monday to Friday 8 hours; 6 March 2026 is a Friday.
    const Caso casi[] = {{480, {2026, 3, 6}, {2026, 3, 6}},   {481, {2026, 3, 6}, {2026, 3, 9}},
                         {60, {2026, 3, 7}, {2026, 3, 9}},    {0, {2026, 3, 7}, {2026, 3, 7}},
                         {2400, {2026, 3, 9}, {2026, 3, 13}}, {2400.5f, {2026, 3, 9}, {2026, 3, 16}}};
    // The casts give both parameters a definite SQL type, which matters when the value bound is
    // null. The raw value is returned so that callers can test for null as well as read a date.
    auto scadenza = [this](const QVariant& minuti, const QVariant& inizio) {
        return db().query("SELECT plan_get_deadline_from_time(CAST(:m AS real), CAST(:d AS date))",
                          {{"m", minuti}, {"d", inizio}})
            .at(0, "plan_get_deadline_from_time");
    };
    for (const Caso& c : casi) EXPECT_EQ(scadenza(c.minuti, c.inizio).asDate(), c.attesa) << c.minuti;
    // Unknown minutes give an unknown deadline, not the start date.
    EXPECT_TRUE(scadenza(QVariant(), QDate(2026, 3, 9)).isNull());
    // A holiday of the year calendar is skipped.
    db().exec("INSERT INTO calendario SELECT 2026, extract(month FROM g), extract(day FROM g),"
              " CASE WHEN g = '2026-03-10' OR extract(isodow FROM g) > 5 THEN 2 ELSE 1 END"
              " FROM generate_series(DATE '2026-01-01', DATE '2026-12-31', interval '1 day') g");
    // 960 minutes are two 8-hour days: Monday 9 March and, with Tuesday 10 March marked 2 in the
    // calendar, Wednesday 11 March.
    EXPECT_EQ(scadenza(960, QDate(2026, 3, 9)).asDate(), QDate(2026, 3, 11));
    // With zero hours on every day of the week the work could never be finished, so the function
    // must answer null instead of a date.
    db().exec("UPDATE tipical_week SET ore_lavorative = 0");
    EXPECT_TRUE(scadenza(60, QDate(2026, 3, 9)).isNull());
}

// Compares the figures by phase with those by ticket. Both must count each record once, however
// many resource, log and stock rows hang on it.
TEST_F(StatoProduzioneSqlTest, FasiContanoOgniLavorazioneUnaVoltaConNcEScarti) {
    RowSet f = sp::queryFasi(db(), articolo(), {});
    // The launch's phase-0 ticket comes first.
    ASSERT_EQ(f.rowCount(), 4);
    // Dropping the phase-0 row shifts the others up, so from here index 0 is phase 10 and index 1
    // is phase 20.
    f.deleteRow(0);
    EXPECT_EQ(f.at(0, "fase").asInteger(), 10);
    EXPECT_EQ(f.at(0, "nome_attivita").asString(), "Montaggio");
    EXPECT_EQ(f.at(0, "quantita_buoni").asDecimal(), Decimal(10));
    EXPECT_EQ(f.at(0, "quantita_nc").asDecimal(), Decimal(2));
    EXPECT_EQ(f.at(0, "quantita_sc").asDecimal(), Decimal(1));
    EXPECT_EQ(f.at(0, "quantita_pianificata").asDecimal(), Decimal(10));
    // Gross hours run from start to end of the two records, 1 + 1. The net hours below add up the
    // PROD log rows only, 45 minutes, so pauses and the whole of record 2 drop out.
    EXPECT_EQ(f.at(0, "ore_lavorate").asDecimal(), Decimal(2));
    EXPECT_EQ(f.at(0, "ore_nette").asDecimal(), Decimal("0.75"));
    // 5 minutes x (10 + 2 + 1) / 60 = 1.0833...
    EXPECT_EQ(f.at(0, "ore_previste").asDecimal(), Decimal("1.083"));
    // Net minutes over good pieces: 0.75 x 60 / 10 = 4.5.
    EXPECT_EQ(f.at(0, "tempo_pezzo").asDecimal(), Decimal("4.5"));
    // A phase without records is listed without figures.
    EXPECT_EQ(f.at(1, "fase").asInteger(), 20);
    // Without records the good quantity is null, while the non-conforming quantity is 0. Callers
    // must be ready for both forms of "nothing".
    EXPECT_TRUE(f.at(1, "quantita_buoni").isNull());
    EXPECT_EQ(f.at(1, "quantita_nc").asDecimal(), Decimal(0));

    RowSet b = sp::queryDettagliBolle(db(), commessa(), {});
    ASSERT_EQ(b.rowCount(), 4);
    // The row is found by phase, so this part does not depend on the order of the tickets.
    ASSERT_TRUE(b.locate("fase", 10));
    const int r = b.cursore();
    EXPECT_EQ(b.at(r, "codice_bolla_lavoro").asString(), bolla("C1", 10));
    EXPECT_EQ(b.at(r, "quantita_nc").asDecimal(), Decimal(2));
    EXPECT_EQ(b.at(r, "ore_previste").asDecimal(), Decimal("1.083"));
    EXPECT_EQ(b.at(r, "tempo_pezzo").asDecimal(), Decimal("4.5"));
    EXPECT_EQ(b.at(r, "quantita_totale").asDecimal(), Decimal(10));
    ASSERT_TRUE(b.locate("fase", 20));
    // The ticket list gives 0, not null, as the time per piece of a phase without records.
    EXPECT_EQ(b.at(b.cursore(), "tempo_pezzo").asDecimal(), Decimal(0));
}

// The time per piece here is an average over records, not a total time over total pieces. A record
// without good pieces enters as 0 and pulls the average down.
TEST_F(StatoProduzioneSqlTest, MediaMinutiPezzoContaZeroPerLeLavorazioniSenzaBuoni) {
    const RowSet r = sp::queryRisorse(db(), articolo(), {}, 10);
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "codice_risorsa_tecnologica").asString(), "M1");
    EXPECT_EQ(r.at(0, "descrizione_risorsa_tecnologica").asString(), "Pressa");
    EXPECT_EQ(r.at(0, "numero_lavorazioni").asInteger(), 2);
    EXPECT_EQ(r.at(0, "quantita_nc").asDecimal(), Decimal(2));
    EXPECT_EQ(r.at(0, "ore_lavorate").asDecimal(), Decimal(2));
    // Good and scrap of the records only: 5 x 10 / 60.
    EXPECT_EQ(r.at(0, "ore_previste").asDecimal(), Decimal("0.833"));
    // Record 1 takes 60 gross minutes / 10 pieces = 6 and record 2 counts as 0, so the average is
    // (6 + 0) / 2 = 3. The phase figure of 4.5 differs because it uses net minutes.
    EXPECT_EQ(r.at(0, "tempo_pezzo").asDecimal(), Decimal(3));

    // Narrowed to phase 10 and machine M1, the same two records split into one row per operator,
    // so each average rests on a single record.
    const RowSet o = sp::queryOperatori(db(), articolo(), {}, 10, "M1");
    ASSERT_EQ(o.rowCount(), 2);
    EXPECT_EQ(o.at(0, "cognome_nome").asString(), "Rossi Mario");
    EXPECT_EQ(o.at(0, "tempo_pezzo").asDecimal(), Decimal(6));
    EXPECT_EQ(o.at(1, "cognome_nome").asString(), "Bianchi Anna");
    // No good pieces gives 0, not a division by zero.
    EXPECT_EQ(o.at(1, "tempo_pezzo").asDecimal(), Decimal(0));
}

TEST_F(StatoProduzioneSqlTest, LavorazioniERegistrazioniDellaBolla) {
    const RowSet l = sp::queryElencoLavorazioni(db(), commessa(), {}, bolla("C1", 10));
    ASSERT_EQ(l.rowCount(), 2);
    EXPECT_EQ(l.at(0, "ore_lavorate").asDecimal(), Decimal(1));
    // The single record's forecast includes the non-conforming and scrap pieces from the stock
    // movements: 5 x 13 / 60.
    EXPECT_EQ(l.at(0, "ore_previste").asDecimal(), Decimal("1.083"));
    // Gross minutes again: 60 / 10 = 6, pause included.
    EXPECT_EQ(l.at(0, "tempo_pezzo").asDecimal(), Decimal(6));
    // Record 2 has no stock movements, and its scrap reads 0, not null.
    EXPECT_EQ(l.at(1, "quantita_sc").asDecimal(), Decimal(0));
    EXPECT_EQ(l.at(1, "tempo_pezzo").asDecimal(), Decimal(0));

    const RowSet g = sp::queryDettagliLavorazioni(db(), commessa(), {});
    // One row per log entry: three of record 1, then one of record 2. The operator and the
    // machine, stored in two rows, must not double them.
    ASSERT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.at(0, "operatore").asString(), "Rossi Mario");
    EXPECT_EQ(g.at(0, "codice_risorsa_tecnologica").asString(), "M1");
    EXPECT_EQ(g.at(0, "intervallo").asString(), "00:30:00");
    // PROD rows carry no suspension code, so their description is an empty string. The pause row
    // gets the text of its suspension.
    EXPECT_EQ(g.at(0, "descrizione_operazione").asString(), "");
    EXPECT_EQ(g.at(1, "descrizione_operazione").asString(), "Pausa");
    EXPECT_EQ(g.at(3, "operatore").asString(), "Bianchi Anna");
    // Hours run past 24 and are not turned into days: 10:00 to 11:00 of the next day is 25:00:00.
    EXPECT_EQ(g.at(3, "intervallo").asString(), "25:00:00");
    EXPECT_EQ(sp::queryDettagliLavorazioni(db(), commessa(), {}, 2).rowCount(), 1);
}

// The end date counts as midnight at its start. A period ending on 3 March therefore leaves out
// the records started at 08:00 and 10:00 that day, and one ending on 4 March takes them in.
TEST_F(StatoProduzioneSqlTest, IlPeriodoFinisceAllInizioDelGiornoFinaleSuiTempi) {
    const sp::Periodo finoAl3{QDate(2026, 3, 1), QDate(2026, 3, 3)};
    const sp::Periodo finoAl4{QDate(2026, 3, 1), QDate(2026, 3, 4)};
    // Row 1 is phase 10 here, since the phase-0 row is still in place. The phase stays listed when
    // the period leaves it no records, but its good quantity turns null.
    EXPECT_TRUE(sp::queryFasi(db(), articolo(), finoAl3).at(1, "quantita_buoni").isNull());
    EXPECT_EQ(sp::queryFasi(db(), articolo(), finoAl4).at(1, "quantita_buoni").asDecimal(), Decimal(10));
    // Lists of records and machines become empty, unlike the lists of phases and tickets, which
    // keep their rows.
    EXPECT_EQ(sp::queryElencoLavorazioni(db(), commessa(), finoAl3).rowCount(), 0);
    EXPECT_EQ(sp::queryRisorse(db(), articolo(), finoAl3).rowCount(), 0);
    RowSet b = sp::queryDettagliBolle(db(), commessa(), finoAl3);
    ASSERT_TRUE(b.locate("fase", 10));
    // The non-conforming quantity of the excluded record also disappears from the ticket.
    EXPECT_EQ(b.at(b.cursore(), "quantita_nc").asDecimal(), Decimal(0));
}

TEST_F(StatoProduzioneSqlTest, TempisticheConPrevisioneDiTermine) {
    // Phase 20 worked without good pieces; a repair phase never counts.
    db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
              " quantita_buoni) VALUES (3, :b, '2026-03-06 08:00', '2026-03-06 10:00', 0)",
              {{"b", bolla("C1", 20)}});
    // 1800 + 600 = 2400, and t_pianificato below reads 40, so the stored times are divided by 60.
    db().exec("INSERT INTO risorse_x_bolla_di_lavoro (codice_bolla_lavoro, codice_risorsa_tecnologica, tempo_di_lavoro)"
              " VALUES (:b, 'M1', 1800), (:b, 'M1', 600)",
              {{"b", bolla("C1", 10)}});
    // Pieces of 1: 60 minutes for 1 piece of 10, from the ticket's start, the
    // day its first record started (Tuesday 3 March).
    db().exec("UPDATE lavorazioni SET quantita_buoni = 1 WHERE id_lavorazione = 1");
    const RowSet t = sp::queryTempistiche(db(), commessa());
    // Only phases 10 and 20 have records, and the other phases of the job order are not listed.
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.at(0, "fase").asInteger(), 10);
    // 5 minutes a piece x 10 planned pieces.
    EXPECT_EQ(t.at(0, "t_stimato").asDecimal(), Decimal(50));
    EXPECT_EQ(t.at(0, "t_consuntivo").asDecimal(), Decimal(120));
    EXPECT_EQ(t.at(0, "pz_buoni").asDecimal(), Decimal(1));
    // A percentage: 1 good piece of 10 planned.
    EXPECT_EQ(t.at(0, "p_fatti").asDecimal(), Decimal(10));
    EXPECT_EQ(t.at(0, "t_pianificato").asDecimal(), Decimal(40));
    // The time used so far is scaled to the full quantity: 120 minutes / 1 good piece x 10 pieces
    // = 1200.
    EXPECT_EQ(t.at(0, "t_occorre").asDecimal(), Decimal(1200));
    EXPECT_EQ(t.at(0, "data_presunta").asDate(),
              db().scalar<QDate>("SELECT plan_get_deadline_from_time(1200, '2026-03-03')"));
    // 1200 minutes from Tuesday 3 March take 480 that day, 480 on Wednesday and the last 240 on
    // Thursday 5 March. The fixed date backs up the comparison above, which would also pass if the
    // SQL function itself were wrong.
    EXPECT_EQ(t.at(0, "data_presunta").asDate(), QDate(2026, 3, 5));
    EXPECT_EQ(t.at(1, "fase").asInteger(), 20);
    // Without good pieces there is no rate to project from: the time needed is 0 and the end date
    // null.
    EXPECT_EQ(t.at(1, "t_occorre").asDecimal(), Decimal(0));
    EXPECT_TRUE(t.at(1, "data_presunta").isNull());
    // Every activity becomes a repair, so both phases leave the list even though their records
    // remain.
    db().exec("UPDATE attivita SET flag_riparazione = true");
    EXPECT_EQ(sp::queryTempistiche(db(), commessa()).rowCount(), 0);
}

TEST_F(StatoProduzioneSqlTest, OrdiniConsegneECosti) {
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('CL1', 'Cliente', true);"
        "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'CL1');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
        "  descrizione_riga, quantita, stato_riga, data_consegna_prevista) VALUES"
        "  (1, 1, 1, 'PRD', 'Prodotto', 5, 1, '2026-03-03'), (1, 2, 2, 'PRD', 'Prodotto', 3, 0, '2026-03-10'),"
        "  (1, 3, 3, 'PRD', 'Prodotto', 7, 2, '2026-03-10');"
        "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, id_ordine_cliente, numero_riga, livello_legame)"
        "  VALUES (1, 'C1', 1, 2, 0);"
        "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_commessa) VALUES (8, 'PRD', 'C1');"
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, nome_intestatario) VALUES"
        "  (1, 'B1', '2026-03-03', 'Cliente'), (2, 'B2', '2026-03-05', 'Cliente');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_ddt_uscita,"
        "  id_lotto_materiale, sn) VALUES ('PRD', 'AS00', -1, 1, 8, 1), ('PRD', 'AS00', -1, 1, 8, 2),"
        "  ('PRD', 'AS00', -3, 2, NULL, NULL);"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase,"
        "  codice_commessa, costo_standard_mp, costo_ultimo_mo) VALUES"
        "  ('VITE', 'WP03', 4, 20, 'C1', 1.5, 2), ('VITE', 'WP03', -4, 20, 'C1', 9, 9),"
        "  ('PRD', 'AS00', 10, NULL, 'C1', 3, 4);");
    const RowSet o = sp::queryOrdiniCliente(db(), articolo(), {});
    // PRD has three order lines, with stato_riga 1, 0 and 2, and two rows come back.
    ASSERT_EQ(o.rowCount(), 2);
    EXPECT_EQ(o.at(0, "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(o.at(1, "qta_evasa").asDecimal(), Decimal(5));
    const RowSet oc = sp::queryOrdiniCliente(db(), commessa(), {});
    ASSERT_EQ(oc.rowCount(), 1);
    EXPECT_EQ(oc.at(0, "rif_riga").asInteger(), 2);
    // The line due on 3 March is kept, so for order due dates the last day of the period is
    // included.
    EXPECT_EQ(sp::queryOrdiniCliente(db(), articolo(), {QDate(2026, 3, 1), QDate(2026, 3, 3)}).rowCount(), 1);

    sp::Selezione conSn = articolo();
    conSn.generaSn = true;
    RowSet c = sp::queryConsegnati(db(), conSn, {});
    ASSERT_EQ(c.rowCount(), 2);
    // Deliveries are negative stock movements. The two of note 1, -1 and -1, are added up and
    // shown as a positive 2.
    EXPECT_EQ(c.at(0, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(c.at(0, "numero_sn").asInteger(), 2);
    // Serial numbers are counted only when generaSn is set. Without it the count is 0, although
    // the movements do hold serial numbers.
    EXPECT_EQ(sp::queryConsegnati(db(), articolo(), {}).at(0, "numero_sn").asInteger(), 0);
    // A note of the period's last day is inside.
    EXPECT_EQ(sp::queryConsegnati(db(), conSn, {QDate(2026, 3, 1), QDate(2026, 3, 3)}).rowCount(), 1);
    // Job-order mode follows the lot's job order.
    EXPECT_EQ(sp::queryConsegnati(db(), commessa(), {}).rowCount(), 1);
    // Note 1 alone gives one row per serial number, 1 and 2.
    const RowSet sn = sp::querySNConsegnati(db(), conSn, {}, 1);
    ASSERT_EQ(sn.rowCount(), 2);
    EXPECT_EQ(sn.at(1, "sn").asInteger(), 2);
    EXPECT_EQ(sp::querySNConsegnati(db(), articolo(), {}).at(0, "sn").asInteger(), 0);

    const RowSet k = sp::queryDettagliCosti(db(), commessa());
    // Phase 10 holds the fixture's load without costs.
    ASSERT_EQ(k.rowCount(), 3);
    EXPECT_TRUE(k.at(0, "costo_standard_mp").isNull());
    EXPECT_EQ(k.at(1, "fase").asInteger(), 20);
    // The cost is not multiplied by the quantity of 4, and the movement of -4 with costs of 9 does
    // not enter the figure.
    EXPECT_EQ(k.at(1, "costo_standard_mp").asDecimal(), Decimal("1.5"));
    // Without phase: on the highest phase.
    EXPECT_EQ(k.at(2, "fase").asInteger(), 30);
    EXPECT_EQ(k.at(2, "costo_ultimo_mo").asDecimal(), Decimal(4));
}

// The apostrophe in the job order code would break a query that pasted it into its text unescaped.
TEST_F(StatoProduzioneSqlTest, ElenchiDellaSelezione) {
    creaCommessa("A'1", "PRD", 4);
    db().execScript("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES"
                    "  (5, 'A''1', 0), (6, 'A''1', 1);");
    const RowSet a = sp::queryListaArticoli(db(), "PRD");
    ASSERT_EQ(a.rowCount(), 1);
    // 10 pieces of C1 plus 4 of A'1.
    EXPECT_EQ(a.at(0, "quantita_totale").asDecimal(), Decimal(14));
    // A job order appears once per planning link, so A'1 gives two rows. An empty code lifts the
    // filter and adds C1: three rows.
    EXPECT_EQ(sp::queryCommesse(db(), "PRD", "A'1").rowCount(), 2);
    EXPECT_EQ(sp::queryCommesse(db(), "PRD", "").rowCount(), 3);
    const RowSet c = sp::queryCommesse(db(), "PRD", "C1");
    // C1 gets no planning link here and is still listed, with the same 2 gross and 0.75 net hours
    // as its phase 10.
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.at(0, "totale_ore_lavorate").asDecimal(), Decimal(2));
    EXPECT_EQ(c.at(0, "totale_ore_nette").asDecimal(), Decimal("0.75"));
}
