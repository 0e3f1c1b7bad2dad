// The server side of work in progress: starting a work, advancing its good
// pieces, the previous phase, the operators of a work and the monitor views.
#include "../AvanzamentoTestComune.h"

namespace {

// Fixture for the database functions of work in progress, called directly in SQL without the C++
// layer above them. A start writes the work both as in progress and as an open record; advancing
// adds good pieces, with stock movements that are held while the work runs; closing ends the
// record and posts what was held. The helpers wrap the start, the advance and the count of
// movements, so a test can check the state between these steps.
class LavorazioniInCorsoSql : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        causale = db().scalar<int>("INSERT INTO causali_lavorazione (nome_causale_lavorazione)"
                                   " VALUES ('Produzione') RETURNING id_causale_lavorazione");
    }
    // Starts work on a phase of C1 at terminal 7 and machine M1 and returns the work's id. The
    // operators are given as the text of a PostgreSQL array, so "{}" means none.
    int avvia(int fase, const char* inizio, const QString& operatori = "{1,2}") {
        return db().scalar<int>(
            "SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(7, 'M1', :b, CAST(:t AS timestamp),"
            " CAST(:o AS integer[]), :c)",
            {{"b", bolla("C1", fase)}, {"t", inizio}, {"o", operatori}, {"c", causale}});
    }
    // The time of the advance is fixed at 10:00. Leaving out the last argument means pieces
    // without a serial.
    void avanza(int id, int quantita, const QVariant& sn = {}) {
        db().exec("SELECT acq.avanzamento_quantita_buoni(:id, :q, CAST(:sn AS integer),"
                  " CAST('2026-03-03 10:00' AS timestamp))",
                  {{"id", id}, {"q", quantita}, {"sn", sn}});
    }
    // Counts either the movements held for a running work or those already posted. ONLY leaves out
    // rows of tables that inherit from movimenti_magazzino, so the second count covers just the
    // rows stored in that table itself.
    int movimenti(int id, bool accantonati) {
        return accantonati ? db().scalar<int>("SELECT count(*) FROM movimenti_magazzino_in_corso"
                                              " WHERE id_lavorazione = :id", {{"id", id}})
                           : db().scalar<int>("SELECT count(*) FROM ONLY movimenti_magazzino"
                                              " WHERE id_lavorazione = :id", {{"id", id}});
    }
    int causale = 0;
};

}  // namespace

TEST_F(LavorazioniInCorsoSql, AvvioScriveLavorazioneRisorseELog) {
    const int id = avvia(10, "2026-03-03 08:00");
    // The id came from the shared counter, so the next number handed out must be exactly one
    // higher.
    EXPECT_EQ(id, db().scalar<int>("SELECT get_next_id('id_lavorazione', 0)") - 1);
    RowSet c = db().query("SELECT codice_bolla_lavoro, data_ora_inizio, data_ora_fine, codice_causale_produzione,"
                          " codice_sospensione, id_causale_lavorazione FROM lavorazioni_in_corso"
                          " WHERE id_lavorazione = :id", {{"id", id}});
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.at(0, "codice_bolla_lavoro").asString(), bolla("C1", 10));
    EXPECT_EQ(c.at(0, "data_ora_inizio").asDateTime(), ora("08:00"));
    EXPECT_TRUE(c.at(0, "data_ora_fine").isNull());
    EXPECT_EQ(c.at(0, "codice_sospensione").asString(), "AVVIO_PROD");
    EXPECT_EQ(c.at(0, "id_causale_lavorazione").asInteger(), causale);
    // The start also opens a log row with the production causale and the same state code.
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni_in_corso WHERE data_ora_fine IS NULL"
                             " AND codice_causale_produzione = 'PROD' AND codice_sospensione = 'AVVIO_PROD'"), 1);
    // The permanent record exists from the start, without an end time; closing fills it in and
    // does not create it.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE data_ora_fine IS NULL"
                             " AND data_ora_inizio = '2026-03-03 08:00'"), 1);
    // There is one row for each operator and one more for the machine, which has no operator.
    // NULLS LAST puts the machine third, where the checks below expect it.
    RowSet r = db().query("SELECT id_operatore, codice_risorsa_tecnologica, numero_terminale"
                          " FROM risorse_x_lavorazioni_in_corso WHERE id_lavorazione = :id"
                          " ORDER BY id_operatore NULLS LAST", {{"id", id}});
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.at(0, "id_operatore").asInteger(), 1);
    EXPECT_EQ(r.at(1, "id_operatore").asInteger(), 2);
    EXPECT_EQ(r.at(2, "codice_risorsa_tecnologica").asString(), "M1");
    EXPECT_EQ(r.at(2, "numero_terminale").asInteger(), 7);
}

TEST_F(LavorazioniInCorsoSql, AvvioSenzaCausaleEChiusura) {
    const int id = db().scalar<int>("SELECT acq.avvia_nuova_lavorazione_in_corso(0, 'M1', :b,"
                                    " CAST('2026-03-03 08:00' AS timestamp), ARRAY[1])",
                                    {{"b", bolla("C1", 10)}});
    // The variant without a causale leaves the column null and does not pick a default.
    EXPECT_TRUE(db().scalar<QVariant>("SELECT id_causale_lavorazione FROM lavorazioni_in_corso"
                                      " WHERE id_lavorazione = :id", {{"id", id}}).isNull());
    db().exec("SELECT acq.chiudi_lavorazione_in_corso(:id, CAST('2026-03-03 09:00' AS timestamp))", {{"id", id}});
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE data_ora_fine = '2026-03-03 09:00'"), 1);
    // Closing carries the resources over to the permanent table: one operator and one machine make
    // 2.
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni"), 2);
}

TEST_F(LavorazioniInCorsoSql, AvvioSenzaOperatoriRifiutato) {
    // A start needs at least one operator. The function raises an error, and the count shows that
    // no work is left behind.
    EXPECT_THROW(avvia(10, "2026-03-03 08:00", "{}"), EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

TEST_F(LavorazioniInCorsoSql, AvanzamentoInCorsoAccantonaIMovimentiFinoAllaChiusura) {
    const int id = avvia(20, "2026-03-03 08:00");
    avanza(id, 3);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni_in_corso WHERE id_lavorazione = :id",
                                   {{"id", id}}), Decimal(3));
    // While the work runs, nothing is posted to stock yet; the movements wait in their own table.
    EXPECT_EQ(movimenti(id, false), 0);
    EXPECT_EQ(movimenti(id, true), 4);  // two phase moves, VITE, LAM
    // Withdrawals are stored as negative quantities, so the sum is negated. Each piece takes 2
    // VITE, so 3 pieces take 6.
    EXPECT_EQ(db().scalar<Decimal>("SELECT -sum(quantita_movimento) FROM movimenti_magazzino_in_corso"
                                   " WHERE id_lavorazione = :id AND codice_articolo = 'VITE'", {{"id", id}}),
              Decimal(6));
    db().exec("SELECT acq.chiudi_lavorazione_in_corso(:id, CAST('2026-03-03 10:00' AS timestamp))", {{"id", id}});
    // Closing posts the same four movements, and only then does the stock of PRD at phase 20 rise
    // by 3.
    EXPECT_EQ(movimenti(id, false), 4);
    EXPECT_EQ(giacenza("PRD", 20), Decimal(3));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id",
                                   {{"id", id}}), Decimal(3));
}

TEST_F(LavorazioniInCorsoSql, AvanzamentoDiUnRecordMuoveSubito) {
    const int id = avvia(20, "2026-03-03 08:00");
    db().exec("SELECT acq.chiudi_lavorazione_in_corso(:id, CAST('2026-03-03 10:00' AS timestamp))", {{"id", id}});
    // The work is already closed, so the same call posts its movements at once and holds none.
    avanza(id, 2);
    EXPECT_EQ(movimenti(id, false), 4);
    EXPECT_EQ(movimenti(id, true), 0);
    EXPECT_EQ(giacenza("PRD", 20), Decimal(2));
    // One LAM is used for each piece. Its stock falls to -2, so a shortage does not stop the
    // advance.
    EXPECT_EQ(giacenza("LAM", QVariant(), "WP03"), Decimal(-2));
}

TEST_F(LavorazioniInCorsoSql, AvanzamentoArticoloFittizioNonMuoveNulla) {
    // For a fictitious article the advance raises no error, but it makes no movement and leaves
    // the good quantity at 0.
    db().exec("UPDATE articoli SET fittizio = true WHERE codice_articolo = 'PRD'");
    const int id = avvia(20, "2026-03-03 08:00");
    avanza(id, 2);
    EXPECT_EQ(movimenti(id, false) + movimenti(id, true), 0);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni_in_corso WHERE id_lavorazione = :id",
                                   {{"id", id}}), Decimal(0));
}

TEST_F(LavorazioniInCorsoSql, FasePrecedenteEQuellaSubitoSotto) {
    // The sampling flag on phase 20 separates the two functions: the plain previous phase of 30 is
    // still 20, while the mandatory one skips it and gives 10.
    db().exec("UPDATE attivita_x_commessa SET flag_campionatura = true WHERE codice_commessa = 'C1' AND fase = 20");
    // Before the first working phase comes 0, the launch.
    const struct { int fase, attesa; } casi[] = {{10, 0}, {20, 10}, {30, 20}};
    for (const auto& c : casi)
        EXPECT_EQ(db().scalar<int>("SELECT get_fase_precedente('C1', :f)", {{"f", c.fase}}), c.attesa) << c.fase;
    EXPECT_EQ(db().scalar<int>("SELECT get_fase_precedente_obbligatoria('C1', 30)"), 10);
}

TEST_F(LavorazioniInCorsoSql, OperatoriDellaLavorazioneInCorso) {
    const int id = avvia(10, "2026-03-03 08:00");
    // The names come sorted by surname and not by operator id, joined with a comma.
    EXPECT_EQ(db().scalar<QString>("SELECT get_operatori_x_lavorazioni_in_corso(:id)", {{"id", id}}),
              "Bianchi Anna, Rossi Mario");
    // An unknown work gives null, not an empty text.
    EXPECT_TRUE(db().scalar<QVariant>("SELECT get_operatori_x_lavorazioni_in_corso(999)").isNull());
}

TEST_F(LavorazioniInCorsoSql, VisteDelleLavorazioniInCorso) {
    // The group goes in before the suspension that refers to it.
    db().exec("INSERT INTO gruppi_sospensioni (id_gruppo_sospensione, nome_gruppo) VALUES (2, 'Fermi')");
    db().exec("INSERT INTO sospensioni (codice_sospensione, id_gruppo_sospensione) VALUES ('GUASTO', 2)");
    // Running for 8 hours and 1 minute, this work must be flagged as not closed, while the one
    // started an hour ago must not.
    const int vecchia = db().scalar<int>(
        "SELECT acq.avvia_nuova_lavorazione_in_corso(0, 'M1', :b, localtimestamp - interval '8 hours 1 minute',"
        " ARRAY[1])", {{"b", bolla("C1", 10)}});
    const int sospesa = db().scalar<int>(
        "SELECT acq.avvia_nuova_lavorazione_in_corso(0, 'M1', :b, localtimestamp - interval '1 hour', ARRAY[2])",
        {{"b", bolla("C1", 20)}});
    // A second row for the same work id: the work started an hour ago and entered this suspended
    // stretch 10 minutes ago.
    db().exec("INSERT INTO lavorazioni_in_corso (id_lavorazione, codice_bolla_lavoro, data_ora_inizio,"
              " codice_causale_produzione, codice_sospensione, quantita_buoni)"
              " VALUES (:id, :b, localtimestamp - interval '10 minutes', 'SOSP', 'GUASTO', 2)",
              {{"id", sospesa}, {"b", bolla("C1", 20)}});
    RowSet v = db().query("SELECT id_lavorazione, codice_risorsa_tecnologica, codice_commessa, fase, sospesa,"
                          " non_chiusa, terminata, quantita_buoni, ora_inizio < data_ora_inizio AS ripresa"
                          " FROM lavorazioni_in_corso_con_bolle_sottofasi ORDER BY id_lavorazione");
    // The view gives one row for each work, although the suspended one has two stretches in the
    // table.
    ASSERT_EQ(v.rowCount(), 2);
    EXPECT_EQ(v.at(0, "id_lavorazione").asInteger(), vecchia);
    EXPECT_EQ(v.at(0, "codice_risorsa_tecnologica").asString(), "M1");
    EXPECT_EQ(v.at(0, "codice_commessa").asString(), "C1");
    EXPECT_TRUE(v.at(0, "non_chiusa").asBoolean());
    EXPECT_FALSE(v.at(0, "sospesa").asBoolean());
    EXPECT_EQ(v.at(1, "fase").asInteger(), 20);
    EXPECT_TRUE(v.at(1, "sospesa").asBoolean());
    EXPECT_FALSE(v.at(1, "non_chiusa").asBoolean());
    // ora_inizio keeps the first start, an hour ago, while data_ora_inizio is that of the current
    // stretch, so the first is earlier.
    EXPECT_TRUE(v.at(1, "ripresa").asBoolean());
    EXPECT_EQ(v.at(1, "quantita_buoni").asDecimal(), Decimal(2));

    // Once the older work is closed, the operators' view drops it and keeps the suspended one: a
    // suspension does not end a work.
    db().exec("SELECT acq.chiudi_lavorazione_in_corso(:id, localtimestamp)", {{"id", vecchia}});
    RowSet o = db().query("SELECT id_operatore, id_lavorazione, operatori FROM vista_lavorazioni_in_corso");
    ASSERT_EQ(o.rowCount(), 1);
    EXPECT_EQ(o.at(0, "id_operatore").asInteger(), 2);
    EXPECT_EQ(o.at(0, "id_lavorazione").asInteger(), sospesa);
    EXPECT_EQ(o.at(0, "operatori").asString(), "Bianchi Anna");
}
