// The server side of the job order's work list and progress: the split
// worked time, ending a work in progress, tickets closed and reopened, the
// feasibility of a planned job order and the progress views.
#include "../AvanzamentoTestComune.h"

namespace {

// Exercises the database functions and views behind a job order's work directly in SQL, with no
// window involved. The helpers insert the rows of one work id: its record, logged periods and
// operators, or a whole work in progress, which chiudi then ends at 10:00. Each test prepares
// rows, calls a server function or reads a view, and compares what comes back or what the tables
// hold afterwards. Job order C1 is not created here, so the tests rely on the base fixture for it,
// and bolla gives the ticket code of one of its phases.
class LavorazioniSql : public AvanzamentoDbTest {
protected:
    void lavorazione(int id, int fase, const char* inizio, const char* fine) {
        // A null end is bound as an invalid QVariant and stored as NULL, which leaves the record
        // open. The casts give the text parameters, and that NULL, a timestamp type.
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
                  " VALUES (:id, :b, CAST(:i AS timestamp), CAST(:f AS timestamp))",
                  {{"id", id}, {"b", bolla("C1", fase)}, {"i", inizio}, {"f", fine ? QVariant(fine) : QVariant()}});
    }
    // Unlike the record above, a period has no null handling for its end, so callers pass a real
    // one.
    void periodo(int id, const char* inizio, const char* fine, const char* sospensione = "AVVIO_PROD") {
        db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine,"
                  " codice_causale_produzione, codice_sospensione)"
                  " VALUES (:id, CAST(:i AS timestamp), CAST(:f AS timestamp), 'PROD', :s)",
                  {{"id", id}, {"i", inizio}, {"f", fine}, {"s", sospensione}});
    }
    // Calling this again with the same id adds a second operator to the work, which the split-time
    // test relies on.
    void operatore(int id, int operatore) {
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (:id, :o)",
                  {{"id", id}, {"o", operatore}});
    }
    // Reads the split time of a single id. The server function answers with a row for each id in
    // the array, even one without a record, so the scalar has a value to read.
    qint64 ripartito(int id) {
        return db().scalar<qint64>("SELECT secondi FROM tempo_lavorazione_ripartito(ARRAY[CAST(:id AS integer)])",
                                   {{"id", id}});
    }
    // A work in progress started at 08:00 on phase 10 by operator 1 on M1,
    // with one staged movement.
    void inCorso(int id) {
        // The record already exists, with an open end, beside the in-progress rows of the same id;
        // closing has to complete it.
        lavorazione(id, 10, "2026-03-03 08:00", nullptr);
        db().exec("INSERT INTO lavorazioni_in_corso (id_lavorazione, codice_bolla_lavoro, data_ora_inizio,"
                  " codice_causale_produzione, codice_sospensione, quantita_buoni, quantita_scarti)"
                  " VALUES (:id, :b, '2026-03-03 08:00', 'PROD', 'AVVIO_PROD', 3, 1)",
                  {{"id", id}, {"b", bolla("C1", 10)}});
        // The single open period starts at 08:00, so a close at 10:00 makes it 7200 seconds long.
        db().exec("INSERT INTO log_lavorazioni_in_corso (id_lavorazione, data_ora_inizio, codice_causale_produzione,"
                  " codice_sospensione) VALUES (:id, '2026-03-03 08:00', 'PROD', 'AVVIO_PROD')",
                  {{"id", id}});
        // Operator and machine are separate rows. The machine's active time of 100 is preset so
        // that the test can tell it survives the closing.
        db().exec("INSERT INTO risorse_x_lavorazioni_in_corso (id_lavorazione, id_operatore,"
                  " codice_risorsa_tecnologica, tempo_risorsa_attiva)"
                  " VALUES (:id, 1, NULL, NULL), (:id, NULL, 'M1', 100)",
                  {{"id", id}});
        db().exec("INSERT INTO movimenti_magazzino_in_corso (codice_articolo, revisione_articolo, data_e_ora,"
                  " codice_causale, codice_magazzino, quantita_movimento, fase, codice_commessa, id_lavorazione)"
                  " VALUES ('PRD', 0, '2026-03-03 10:00', '800', 'WP03', 3, 10, 'C1', :id)",
                  {{"id", id}});
    }
    void chiudi(int id) {
        // The end is two hours after the start set by inCorso. A refusal raised by the function
        // surfaces as EDatabaseError, which the tests of repeated closing expect.
        db().exec("SELECT acq.chiudi_lavorazione_in_corso(:id, CAST(:t AS timestamp))",
                  {{"id", id}, {"t", "2026-03-03 10:00"}});
    }
};

}  // namespace

// Both overlapping periods belong to the same work, yet the shared hour adds 1800 seconds. The
// total is 9000, less than the 10800 seconds between start and end and less than the 14400 of the
// two periods added up.
TEST_F(LavorazioniSql, TempoRipartitoDividePerIPeriodiAperti) {
    lavorazione(1, 10, "2026-03-03 08:00", "2026-03-03 11:00");
    operatore(1, 1);
    periodo(1, "2026-03-03 08:00", "2026-03-03 10:00");
    periodo(1, "2026-03-03 09:00", "2026-03-03 11:00", "RIAVV_PROD");
    // This period starts and ends at 11:00, so it has no length and must add nothing to the total.
    periodo(1, "2026-03-03 11:00", "2026-03-03 11:00", "STOP_PROD");
    // 08-09 alone, 09-10 shared by two, 10-11 alone.
    EXPECT_EQ(ripartito(1), 3600 + 1800 + 3600);
    // A second operator doubles every event: identical events count once.
    operatore(1, 2);
    EXPECT_EQ(ripartito(1), 9000);
}

// Work 2 has a period but no operator, work 3 an operator but no period. Either gap gives zero
// rather than NULL or an error.
TEST_F(LavorazioniSql, TempoRipartitoSenzaOperatoriOPeriodiEZero) {
    lavorazione(2, 10, "2026-03-03 08:00", "2026-03-03 09:00");
    periodo(2, "2026-03-03 08:00", "2026-03-03 09:00");
    lavorazione(3, 10, "2026-03-03 08:00", "2026-03-03 09:00");
    operatore(3, 1);
    EXPECT_EQ(ripartito(2), 0);
    EXPECT_EQ(ripartito(3), 0);
    // Id 99 has no record at all and still gets its row: three ids in, three rows out.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM tempo_lavorazione_ripartito(ARRAY[2, 3, 99])"), 3);
}

TEST_F(LavorazioniSql, ChiudiLavorazioneInCorsoScriveIlRecord) {
    inCorso(50);
    chiudi(50);
    RowSet l = db().query("SELECT data_ora_fine, quantita_buoni, quantita_scarti FROM lavorazioni"
                          " WHERE id_lavorazione = 50");
    EXPECT_EQ(l.at(0, "data_ora_fine").asDateTime(), ora("10:00"));
    EXPECT_EQ(l.at(0, "quantita_buoni").asDecimal(), Decimal(3));
    EXPECT_EQ(l.at(0, "quantita_scarti").asDecimal(), Decimal(1));
    // The open period becomes one log row and the closing adds a STOP_PROD row that starts at the
    // end time, which makes two.
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni WHERE id_lavorazione = 50"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni WHERE id_lavorazione = 50"
                    " AND codice_sospensione = 'STOP_PROD' AND data_ora_inizio = '2026-03-03 10:00'"),
              1);
    // NULLS LAST puts the operator's row before the machine's, whose operator is NULL; the row
    // indexes below depend on it.
    RowSet r = db().query("SELECT id_operatore, codice_risorsa_tecnologica, tempo_effettivo_risorsa,"
                          " tempo_netto_lavorazione, tempo_risorsa_attiva FROM risorse_x_lavorazioni"
                          " WHERE id_lavorazione = 50 ORDER BY id_operatore NULLS LAST");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.at(0, "id_operatore").asInteger(), 1);
    EXPECT_EQ(r.at(1, "codice_risorsa_tecnologica").asString(), "M1");
    // From 08:00 to 10:00 is 7200 seconds. With one operator and one period there is nothing to
    // split, so effective and net time agree.
    EXPECT_EQ(r.at(0, "tempo_effettivo_risorsa").asDecimal(), Decimal(7200));
    EXPECT_EQ(r.at(0, "tempo_netto_lavorazione").asDecimal(), Decimal(7200));
    EXPECT_EQ(r.at(1, "tempo_risorsa_attiva").asDecimal(), Decimal(100));
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino_in_corso WHERE id_lavorazione = 50"), 0);
    // ONLY leaves out rows of inheriting tables, so this count shows that the movement was written
    // to the main table itself.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_lavorazione = 50"), 1);
    // The in-progress row is kept and stamped with the end, not deleted.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_in_corso WHERE id_lavorazione = 50"
                    " AND data_ora_fine = '2026-03-03 10:00'"),
              1);
    EXPECT_EQ(ripartito(50), 7200);
}

TEST_F(LavorazioniSql, ChiudiLavorazioneInCorsoRifiutaUnaLavorazioneNonAperta) {
    inCorso(51);
    chiudi(51);
    EXPECT_THROW(chiudi(51), EDatabaseError);
    // An open end is not enough to be closed: without a row in lavorazioni_in_corso the function
    // refuses the work.
    lavorazione(52, 10, "2026-03-03 08:00", nullptr);  // a record with no work in progress
    EXPECT_THROW(chiudi(52), EDatabaseError);
    // Still the two rows of the first close, so the refused one added no second STOP_PROD.
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni WHERE id_lavorazione = 51"), 2);
}

TEST_F(LavorazioniSql, BollaChiusaERiaperta) {
    const QString b = bolla("C1", 20);
    // The time of day is dropped: 17:30 on 5 March is read back as the plain date.
    EXPECT_TRUE(db().scalar<bool>("SELECT chiudi_bolla_di_lavoro(:b, '2026-03-05 17:30')", {{"b", b}}));
    EXPECT_EQ(db().scalar<QDate>("SELECT data_fine FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :b", {{"b", b}}),
              QDate(2026, 3, 5));
    EXPECT_TRUE(db().scalar<bool>("SELECT apri_bolla_di_lavoro(:b)", {{"b", b}}));
    EXPECT_TRUE(db().scalar<bool>("SELECT data_fine IS NULL FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :b",
                                  {{"b", b}}));
    // An unknown ticket gives false instead of raising an error.
    EXPECT_FALSE(db().scalar<bool>("SELECT apri_bolla_di_lavoro('NESSUNA')"));
}

TEST_F(LavorazioniSql, FattibilitaPerBollaEPerCommessa) {
    // Phase 10: 5 min x 10 pieces = 3000 s; 20: 7.5 x 10 = 4500 s; 30 has no allocation.
    db().exec("UPDATE bolle_di_lavoro SET codice_risorsa_tecnologica_associata = 'M1'"
              " WHERE codice_commessa = 'C1' AND fase > 0");
    // Phase 10 gets 2000 + 1000 = 3000 of its 3000 seconds, hence level 3. Phase 20 gets 600 of
    // 4500, hence level 2. Phases 0 and 30 get nothing and stay at level 1.
    db().exec("INSERT INTO allocazione_risorse_x_commessa (codice_bolla_lavoro, codice_risorsa_tecnologica,"
              " data_calendario, tempo_allocazione) VALUES (:b10, 'M1', '2026-03-03', 2000),"
              " (:b10, 'M1', '2026-03-04', 1000), (:b20, 'M1', '2026-03-04', 600)",
              {{"b10", bolla("C1", 10)}, {"b20", bolla("C1", 20)}});
    // The second pass proves that the analysis replaces its earlier rows: had it appended them,
    // there would be eight instead of four.
    for (int volta = 0; volta < 2; ++volta) {
        EXPECT_EQ(db().scalar<int>("SELECT check_fattibilita_commessa_pianificata('C1')"), 1);
        RowSet a = db().query("SELECT fase, livello_attuazione FROM analisi_fattibilita_commesse"
                              " WHERE codice_commessa = 'C1' ORDER BY fase");
        ASSERT_EQ(a.rowCount(), 4);
        struct Caso { int fase; int livello; };
        int i = 0;
        for (auto c : {Caso{0, 1}, {10, 3}, {20, 2}, {30, 1}}) {
            EXPECT_EQ(a.at(i, "fase").asInteger(), c.fase);
            EXPECT_EQ(a.at(i++, "livello_attuazione").asInteger(), c.livello) << c.fase;
        }
    }
}

TEST_F(LavorazioniSql, AvanzamentoConLancioEUtilizzati) {
    RowSet v = db().query("SELECT fase, nome_attivita FROM attivita_x_commessa_con_lancio"
                          " WHERE codice_commessa = 'C1' ORDER BY fase");
    ASSERT_EQ(v.rowCount(), 4);
    EXPECT_EQ(v.at(0, "fase").asInteger(), 0);
    EXPECT_EQ(v.at(1, "nome_attivita").asString(), "Montaggio");
    const int lotto = db().scalar<int>("SELECT id_lotto_materiale FROM lotti_materiale WHERE codice_commessa = 'C1'");
    // Pieces of C1's lot: 4 taken by another job order, 1 moved inside C1 itself.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,"
              " codice_magazzino, quantita_movimento, id_lotto_materiale, codice_commessa)"
              " VALUES ('PRD', 0, '2026-03-04 08:00', '800', 'AS00', -4, :l, 'ALTRA'),"
              "        ('PRD', 0, '2026-03-04 08:00', '800', 'AS00', -1, :l, 'C1')",
              {{"l", lotto}});
    // The 4 pieces booked to ALTRA come back with a positive sign. Counting the movement inside C1
    // too would give 5.
    RowSet u = db().query("SELECT quantita_giacente_buoni, quantita_giacente_scarto FROM avanzamento_commessa_per_fase"
                          " WHERE codice_commessa = 'C1' AND fase = 9999");
    ASSERT_EQ(u.rowCount(), 1);
    EXPECT_EQ(u.at(0, "quantita_giacente_buoni").asDecimal(), Decimal(4));
    EXPECT_EQ(u.at(0, "quantita_giacente_scarto").asDecimal(), Decimal(0));
    // The two views are compared with each other, so the check holds whatever number of phases C1
    // has.
    EXPECT_EQ(conta("SELECT count(*) FROM avanzamento_monocommessa_per_fase WHERE codice_commessa = 'C1'"),
              conta("SELECT count(*) FROM avanzamento_commessa_per_fase WHERE codice_commessa = 'C1'"));
    EXPECT_EQ(conta("SELECT count(*) FROM view_bolle_lavoro_preformatura"), 0);
}
