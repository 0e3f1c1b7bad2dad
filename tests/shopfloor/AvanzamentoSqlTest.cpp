// The server side of manual recording: the stock advance, the log check,
// the mandatory previous phase and the two views.
#include "AvanzamentoTestComune.h"
#include "shared_units/KvaDBUtils.h"

namespace {

// Drives the database's own functions and views with hand-made work rows, then reads back the
// movements and counters they leave. The advance tests insert a lavorazioni row through
// lavorazioneSu, pass its id to avanza, and compare balances by phase and warehouse with the
// helpers of the base fixture. Rejects have to be in non_conformita_rilevate before avanza runs,
// because the call itself carries only the good quantity, the serial and the consumed components.
// The log and view tests skip the advance and write their rows directly. The starting point is job
// order C1, with 10 pieces at phase 0.
class AvanzamentoSql : public AvanzamentoDbTest {
protected:
    // Hands back the id it was given, so the insert can sit inside the call to avanza and is sure
    // to run before the advance. The caller picks the id, and the tests select movements by it, so
    // it must not be reused within a test.
    int lavorazioneSu(const QString& commessa, int fase, int id) {
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
                  " VALUES (:id, :b, '2026-03-03 08:00', '2026-03-03 12:00')",
                  {{"id", id}, {"b", bolla(commessa, fase)}});
        return id;
    }
    // The quantity is text so that "2.5" reaches the database as an exact decimal. By default the
    // serial is a null variant and the JSON an empty array, which means a plain advance with no
    // components. The time passed is 12:00, the end that lavorazioneSu writes.
    void avanza(int id, const char* quantita, const QVariant& sn = {}, const QString& json = "[]") {
        db().exec("SELECT acq.avanzamento_quantita_buoni_json_mp(:id, :q, :sn, '2026-03-03 12:00', CAST(:j AS json))",
                  {{"id", id}, {"q", QVariant::fromValue(Decimal(quantita))}, {"sn", sn}, {"j", json}});
    }
    int lottoCommessa(const QString& c) {
        return db().scalar<int>("SELECT id_lotto_materiale FROM lotti_materiale WHERE codice_commessa = :c",
                                {{"c", c}});
    }
};

}  // namespace

TEST_F(AvanzamentoSql, FasePrecedenteObbligatoriaDellaPrimaFaseEZero) {
    struct Caso { int fase; int attesa; };
    // The phases run 10, 20, 30, so each one draws from the one before it. Phase 10 has none and
    // answers 0, which is the phase where the launch loaded the 10 pieces, so the first advance
    // has stock to draw.
    for (auto c : {Caso{10, 0}, {20, 10}, {30, 20}})
        EXPECT_EQ(db().scalar<int>("SELECT get_fase_precedente_obbligatoria('C1', :f)", {{"f", c.fase}}), c.attesa);
    // The C++ wrapper must agree with the SQL function on the first phase.
    EXPECT_EQ(KvaDBUtils::GetFasePrecedenteObbligatoria(db(), "C1", 10), 0);
}

TEST_F(AvanzamentoSql, BuoniDallaFasePrecedenteAllaFase) {
    avanza(lavorazioneSu("C1", 10, 1), "10");
    // The launch loaded 10 at phase 0 and phase 10 draws all of them: 10 - 10 = 0.
    EXPECT_EQ(giacenza("PRD", 0), Decimal(0));
    avanza(lavorazioneSu("C1", 20, 2), "10");
    // ONLY keeps out rows held in inheriting tables. Ordering by phase puts the draw from phase 10
    // at row 0 and the load on phase 20 at row 1.
    RowSet m = db().query("SELECT fase, quantita_movimento, id_lotto_materiale, codice_causale, codice_commessa,"
                          " data_e_ora FROM ONLY movimenti_magazzino WHERE id_lavorazione = 2 ORDER BY fase");
    // An assertion that stops the test, since the reads below would otherwise address rows that do
    // not exist.
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.at(0, "fase").asInteger(), 10);
    EXPECT_EQ(m.at(0, "quantita_movimento").asDecimal(), Decimal(-10));
    EXPECT_EQ(m.at(1, "fase").asInteger(), 20);
    EXPECT_EQ(m.at(1, "quantita_movimento").asDecimal(), Decimal(10));
    for (int i = 0; i < 2; ++i) {
        // Both halves of the transfer carry the job order's own lot, so the goods keep their lot
        // while they change phase.
        EXPECT_EQ(m.at(i, "id_lotto_materiale").asInteger(), lottoCommessa("C1"));
        EXPECT_EQ(m.at(i, "codice_causale").asString(), "800");
        EXPECT_EQ(m.at(i, "codice_commessa").asString(), "C1");
    }
    // Phase 20 is not the last one, so the produced quantity of the job order does not move yet.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta FROM commesse WHERE codice_commessa = 'C1'"), Decimal(0));
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino_in_corso"), 0);
}

TEST_F(AvanzamentoSql, UltimaFaseVersoGiacenzaEQuantitaProdotta) {
    // Phases 10 and 20 were not advanced here. The function does not refuse: phase 20 simply goes
    // from 0 to -10.
    avanza(lavorazioneSu("C1", 30, 3), "10");
    EXPECT_EQ(giacenza("PRD", 20), Decimal(-10));
    EXPECT_EQ(giacenza("PRD", 30), Decimal(0));
    // Finished pieces leave the phases altogether: they are loaded with a null phase in AS00, the
    // destination warehouse of PRD, which is why phase 30 stays at 0.
    EXPECT_EQ(giacenza("PRD", QVariant(), "AS00"), Decimal(10));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta FROM commesse WHERE codice_commessa = 'C1'"), Decimal(10));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta_bolla FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :b",
                                   {{"b", bolla("C1", 30)}}),
              Decimal(10));
}

TEST_F(AvanzamentoSql, NonConformitaNeiLoroMagazzini) {
    const int id = lavorazioneSu("C1", 10, 4);
    db().exec("INSERT INTO non_conformita_rilevate (id_lavorazione, codice_nc, quantita, magazzino_destinazione,"
              " codice_commessa, fase) VALUES (4, 'SCR', 2, 'MSC', 'C1', 10), (4, 'NC1', 1, 'MNC', 'C1', 10)");
    avanza(id, "5");
    // Rejects are drawn from the previous phase together with the good pieces: 5 good, 2 scrap and
    // 1 non-conforming leave 2 of the 10.
    EXPECT_EQ(giacenza("PRD", 0), Decimal(10 - 5 - 3));
    // The rejects are loaded at phase 10, where they were found, and in the warehouse named by
    // their own row.
    EXPECT_EQ(giacenza("PRD", 10, "MSC"), Decimal(2));
    EXPECT_EQ(giacenza("PRD", 10, "MNC"), Decimal(1));
    // The view splits the same phase into good, scrap and non-conforming stock, so the 8 pieces
    // must come out as 5, 2 and 1.
    RowSet v = db().query("SELECT quantita_giacente_buoni, quantita_giacente_scarto, quantita_giacente_nc"
                          " FROM avanzamento_commessa_per_fase WHERE codice_commessa = 'C1' AND fase = 10");
    EXPECT_EQ(v.at(0, "quantita_giacente_buoni").asDecimal(), Decimal(5));
    EXPECT_EQ(v.at(0, "quantita_giacente_scarto").asDecimal(), Decimal(2));
    EXPECT_EQ(v.at(0, "quantita_giacente_nc").asDecimal(), Decimal(1));
    // One linked movement for each of the two rejects; the link tells them apart from the
    // movements of good pieces.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_lavorazione = 4"
                    " AND id_nc_rilevata IS NOT NULL"),
              2);
}

TEST_F(AvanzamentoSql, ComponentiDelJsonConLottoEPadre) {
    const int id = lavorazioneSu("C1", 20, 5);
    // In the JSON, -1 stands for no lot or no revision, and a negative quantity is material given
    // back. Quantities are totals for the whole advance: VITE is 10 for 5 pieces and is not
    // multiplied again.
    avanza(id, "5", {},
           "[{\"codice_articolo\":\"VITE\",\"revisione_articolo\":-1,\"id_lotto_materiale\":-1,\"quantita\":10},"
           "{\"codice_articolo\":\"LAM\",\"revisione_articolo\":-1,\"id_lotto_materiale\":7,\"quantita\":-2}]");
    // PRD's own movements are left out, and the order by article puts LAM at row 0 and VITE at row
    // 1.
    RowSet m = db().query("SELECT codice_articolo, quantita_movimento, id_lotto_materiale, codice_magazzino, fase,"
                          " codice_articolo_padre, revisione_articolo_padre, fase_padre FROM ONLY movimenti_magazzino"
                          " WHERE id_lavorazione = 5 AND codice_articolo <> 'PRD' ORDER BY codice_articolo");
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.at(0, "codice_articolo").asString(), "LAM");
    // The stock movement has the opposite sign to the JSON: -2 consumed becomes a load of 2, and
    // 10 consumed becomes a draw of -10.
    EXPECT_EQ(m.at(0, "quantita_movimento").asDecimal(), Decimal(2));
    EXPECT_EQ(m.at(0, "id_lotto_materiale").asInteger(), 7);
    EXPECT_EQ(m.at(1, "quantita_movimento").asDecimal(), Decimal(-10));
    // The -1 of the JSON is stored as null, not as a lot number.
    EXPECT_TRUE(m.at(1, "id_lotto_materiale").isNull());
    // Components move in WP03, the warehouse of the phase, and have no phase themselves. The
    // product they went into is kept in the three parent columns, with phase 20 as the parent's
    // phase.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m.at(i, "codice_magazzino").asString(), "WP03");
        EXPECT_TRUE(m.at(i, "fase").isNull());
        EXPECT_EQ(m.at(i, "codice_articolo_padre").asString(), "PRD");
        EXPECT_EQ(m.at(i, "revisione_articolo_padre").asInteger(), 0);
        EXPECT_EQ(m.at(i, "fase_padre").asInteger(), 20);
    }
    // The used quantity keeps the sign of the JSON, so returned material lowers it: 10 for VITE,
    // -2 for LAM.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_utilizzata FROM articoli_x_commessa"
                                   " WHERE codice_commessa = 'C1' AND fase = 20 AND codice_articolo = 'VITE'"),
              Decimal(10));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_utilizzata FROM articoli_x_commessa"
                                   " WHERE codice_commessa = 'C1' AND fase = 20 AND codice_articolo = 'LAM'"),
              Decimal(-2));
}

TEST_F(AvanzamentoSql, ConSerialIMovimentiRestanoInCorso) {
    const int id = lavorazioneSu("C1", 10, 6);
    db().exec("INSERT INTO non_conformita_rilevate (id_lavorazione, codice_nc, quantita, magazzino_destinazione)"
              " VALUES (6, 'SCR', 1, 'MSC')");
    avanza(id, "1", 3);
    // With a serial nothing may reach the main table; ONLY matters here, as rows of inheriting
    // tables would otherwise be counted too.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_lavorazione = 6"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino_in_corso WHERE id_lavorazione = 6 AND sn = 3"), 2);
    // the quantity is exact, never truncated
    avanza(lavorazioneSu("C1", 20, 7), "2.5");
    EXPECT_EQ(giacenza("PRD", 20), Decimal("2.5"));
}

TEST_F(AvanzamentoSql, ControlloLogRifiutaRigheFuoriDallaLavorazione) {
    db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
              " VALUES (8, :b, '2026-03-03 08:00', '2026-03-03 12:00')",
              {{"b", bolla("C1", 10)}});
    struct Caso { const char* inizio; const char* fine; bool valido; };
    // The first range equals the work's own 08:00-12:00, so both ends are allowed. The others
    // start one minute early, end one minute late, or end before they start.
    for (auto c : {Caso{"08:00", "12:00", true}, {"07:59", "09:00", false}, {"11:00", "12:01", false},
                   {"10:30", "10:00", false}}) {
        // The check looks at the whole log of the work, so a bad row left from the previous case
        // would spoil the next one.
        db().exec("DELETE FROM log_lavorazioni");
        db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine,"
                  " codice_causale_produzione, codice_sospensione)"
                  " VALUES (8, ('2026-03-03 ' || :i)::timestamp, ('2026-03-03 ' || :f)::timestamp, 'PROD', 'RIAVV_PROD')",
                  {{"i", QString(c.inizio)}, {"f", QString(c.fine)}});
        if (c.valido) {
            EXPECT_TRUE(db().scalar<bool>("SELECT controllo_log_lavorazioni(8)"));
        } else {
            try {
                // The insert above accepts the bad range; it is this check that must raise the
                // error.
                db().exec("SELECT controllo_log_lavorazioni(8)");
                ADD_FAILURE() << c.inizio << "-" << c.fine;
            } catch (const EDatabaseError& e) {
                // The text is the same one that controllaDati gives for bad suspensions, so the
                // operator reads one message whichever side refuses.
                EXPECT_EQ(e.campi().primario, "Errore nell'elenco delle Sospensioni");
            }
        }
    }
}

TEST_F(AvanzamentoSql, VisteNettoSospensioniEAllestimenti) {
    db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
              " VALUES (9, :b, '2026-03-03 08:00', '2026-03-03 12:00')",
              {{"b", bolla("C1", 10)}});
    // Production of two hours, a pause of half an hour, production of an hour and a half, then a
    // closing row of no length.
    db().exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine, codice_causale_produzione,"
              " codice_sospensione) VALUES (9, '2026-03-03 08:00', '2026-03-03 10:00', 'PROD', 'AVVIO_PROD'),"
              " (9, '2026-03-03 10:00', '2026-03-03 10:30', 'SOSP', 'PAUSA'),"
              " (9, '2026-03-03 10:30', '2026-03-03 12:00', 'PROD', 'RIAVV_PROD'),"
              " (9, '2026-03-03 12:00', '2026-03-03 12:00', 'PROD', 'STOP_PROD')");
    // Four log rows give two in the view, as many as the production stretches that have a
    // duration: 08:00-10:00 and 10:30-12:00.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_netto_sospensioni WHERE id_lavorazione = 9"), 2);
    db().exec("INSERT INTO allestimenti (codice_commessa, fase, stato) VALUES ('C1', 20, 1)");
    // The setup row holds only the job order and the phase, so the article PRD must come from the
    // view's link to the job order.
    RowSet a = db().query("SELECT codice_articolo, fase, stato FROM allestimenti_x_prodotto");
    ASSERT_EQ(a.rowCount(), 1);
    EXPECT_EQ(a.at(0, "codice_articolo").asString(), "PRD");
    EXPECT_EQ(a.at(0, "fase").asInteger(), 20);
    EXPECT_EQ(a.at(0, "stato").asInteger(), 1);
}
