// The save of a recorded work: everything in one unit of work, in order.
#include "AvanzamentoTestComune.h"
#include "shared_units/KvaDBUtils.h"

using namespace avanzamento;

namespace {

// Fixture for tests that build a work record in memory, pass it to salvaLavorazione and read the
// tables back with SQL. Its helpers supply the parts that need the database: raw materials, a
// serialized record and a readable form of the time log.
class SalvaLavorazione : public AvanzamentoDbTest {
protected:
    // Article details come from the WP03 warehouse; quantity, direction and lot are then
    // overwritten. The flag riversato turns the stock movement round: 5 VITE with false are booked
    // as -5, 2 LAM with true as +2.
    MateriaPrima materia(const char* codice, const char* quantita, bool riversato = false, QVariant lotto = {}) {
        MateriaPrima m = dettagliArticolo(db(), codice, "WP03");
        m.qtaAssoluta = Decimal(quantita);
        m.riversato = riversato;
        m.idLotto = lotto;
        return m;
    }
    // The kind-0 record of phase 10 of CS over its four serials.
    Lavorazione lavorazioneSerializzata() {
        // The job order CS has to exist before a record can be built on its ticket.
        creaCommessaSerializzata();
        Lavorazione l = lavorazione("CS", 10);
        EXPECT_EQ(l.tipo, Tipo::Serializzata);
        // Sorting by sn gives first() and last() a fixed meaning for the tests. Each entry keeps
        // the phase the serial had when read, and the save refuses the record if that phase has
        // changed in the meantime.
        RowSet s = db().query("SELECT sn, fase, quantita_per_etichetta FROM sn WHERE codice_commessa = 'CS' ORDER BY sn");
        for (int i = 0; i < s.rowCount(); ++i)
            l.sn << SnLavorato{s.at(i, "sn").asInteger(), s.at(i, "fase").asInteger(),
                               s.at(i, "quantita_per_etichetta").asDecimal(), {}};
        return l;
    }
    // Joins the log rows, in the order they were written, into one string such as "PAUSA
    // 10:00-10:30", so a test can compare the whole sequence at once. The label is
    // codice_sospensione, which also holds the start, resume and stop codes.
    QString testoLog(int id) {
        RowSet r = db().query("SELECT codice_causale_produzione, codice_sospensione, data_ora_inizio, data_ora_fine"
                              " FROM log_lavorazioni WHERE id_lavorazione = :id ORDER BY id_log_lavorazione",
                              {{"id", id}});
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i)
            t << r.at(i, "codice_sospensione").asString() + " " + r.at(i, "data_ora_inizio").asDateTime().toString("hh:mm") +
                     "-" + r.at(i, "data_ora_fine").asDateTime().toString("hh:mm");
        return t.join(", ");
    }
};

}  // namespace

// Covers a new record with good quantity 0, which isolates the record, its resources and its log
// from the stock movements.
TEST_F(SalvaLavorazione, NuovaConSospensioniScriveLavorazioneRisorseELog) {
    Lavorazione l = lavorazione("C1", 10, "0");
    l.operatori << Operatore{2, "Bianchi", "Anna", "B01", {}};
    // The later pause is listed first on purpose: the log must come out in time order whatever
    // order the window supplies.
    l.sospensioni << Sospensione{ora("11:00"), ora("11:15"), "PAUSA"} << Sospensione{ora("10:00"), ora("10:30"), "PAUSA"};
    l.note = "Nota";
    QStringList passi;
    const int id = salvaLavorazione(db(), l, [&](const QString& t, int) { passi << t; });
    // The counter stands one past the returned id, so the save took a single number from it.
    EXPECT_EQ(KvaDBUtils::GetNextId(db(), "id_lavorazione", 0).toInt(), id + 1);
    RowSet r = db().query("SELECT codice_bolla_lavoro, quantita_buoni, tempo_standard, note_lavorazione, rilavorazione,"
                          " id_allestimento, tipologia_lavorazione FROM lavorazioni WHERE id_lavorazione = :id",
                          {{"id", id}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "codice_bolla_lavoro").asString(), bolla("C1", 10));
    EXPECT_EQ(r.at(0, "tempo_standard").asDecimal(), Decimal(5));   // the phase's minutes, unchanged
    EXPECT_EQ(r.at(0, "note_lavorazione").asString(), "Nota");
    EXPECT_TRUE(r.at(0, "id_allestimento").isNull());
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni WHERE codice_risorsa_tecnologica = 'M1'"), 1);
    // Operator 1 is already in the record that lavorazione() builds; operator 2 was added above.
    // Each has a resource row of their own beside the machine's.
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni WHERE id_operatore IN (1, 2)"), 2);
    // Two pauses cut 08:00-12:00 into three working stretches. The first opens with AVVIO_PROD,
    // those after a pause with RIAVV_PROD, and the end is a zero-length STOP_PROD row at 12:00.
    EXPECT_EQ(testoLog(id), "AVVIO_PROD 08:00-10:00, PAUSA 10:00-10:30, RIAVV_PROD 10:30-11:00, PAUSA 11:00-11:15, "
                            "RIAVV_PROD 11:15-12:00, STOP_PROD 12:00-12:00");
    EXPECT_EQ(passi.first(), "Avvio Movimentazione Articoli...");
    EXPECT_EQ(passi.last(), "Completato");
    EXPECT_FALSE(db().inTransaction());
    // good quantity 0: no stock call
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_lavorazione IS NOT NULL"), 0);
}

// The progress callback runs inside the save's unit of work, so throwing from it simulates a
// failure at that step. The loop reuses one database: every round must leave the tables empty, or
// the next round's counts would be wrong.
TEST_F(SalvaLavorazione, UnPassoCheFallisceNonLasciaNulla) {
    for (const char* passo : {"Inserimento Risorse...", "Gestione Sospensioni...", "Gestione Non Conformità",
                              "Movimentazione Magazzino"}) {
        Lavorazione l = lavorazione("C1", 10);
        // Gives the non-conformity step something to write, so that a failure at the stock step
        // also shows whether the report is rolled back.
        l.nonConformita << NonConformita{Decimal(1), "NC1", "Graffio", false};
        EXPECT_THROW(salvaLavorazione(db(), l,
                                      [&](const QString& t, int) {
                                          // Steps are matched by their exact text. If a step is
                                          // renamed in the save, nothing is thrown here and
                                          // EXPECT_THROW reports it.
                                          if (t == QString::fromUtf8(passo)) throw EKvaError("guasto");
                                      }),
                     EKvaError)
            << passo;
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0) << passo;
        EXPECT_EQ(conta("SELECT count(*) FROM rapporti_nc"), 0) << passo;
        // ONLY leaves out rows of tables inheriting from movimenti_magazzino, and the filter on
        // id_lavorazione skips movements that belong to no work record.
        EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE id_lavorazione IS NOT NULL"), 0) << passo;
    }
}

TEST_F(SalvaLavorazione, InserimentoRifiutatoMostraErroreEFerma) {
    Lavorazione l = lavorazione("C1", 10);
    l.inizio = ora("13:00");   // after the end: the table refuses it
    try {
        salvaLavorazione(db(), l);
        // FAIL() returns from the test, so the check after the catch is reached only when the save
        // has thrown.
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_TRUE(e.messaggio().startsWith("Errore : ")) << e.messaggio().toStdString();
    }
    // Resources are written after the record itself, so a refused insert must leave none behind.
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni"), 0);
}

TEST_F(SalvaLavorazione, MateriePrimeEBuoniNelJson) {
    Lavorazione l = lavorazione("C1", 20, "5");
    l.materiePrime << materia("VITE", "5") << materia("LAM", "2", true, 7);
    const int id = salvaLavorazione(db(), l);
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM ONLY movimenti_magazzino"
                                   " WHERE id_lavorazione = :id AND codice_articolo = 'VITE'",
                                   {{"id", id}}),
              Decimal(-5));
    // The lot chosen in the window must reach the movement: without lot 7 on the row this sum
    // would find nothing.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM ONLY movimenti_magazzino"
                                   " WHERE id_lavorazione = :id AND codice_articolo = 'LAM' AND id_lotto_materiale = 7",
                                   {{"id", id}}),
              Decimal(2));
    EXPECT_EQ(giacenza("PRD", 20), Decimal(5));
}

// Seven good pieces, two scrapped and one merely non-conforming, all taken from the ten at phase
// 0.
TEST_F(SalvaLavorazione, NonConformitaConRapportoEMagazzini) {
    Lavorazione l = lavorazione("C1", 10, "7");
    l.operatori << Operatore{2, "Bianchi", "Anna", "B01", {}};
    l.nonConformita << NonConformita{Decimal(2), "SCR", "Rottura", true} << NonConformita{Decimal(1), "NC1", "Graffio", false};
    // Has to follow the filling of the list. Only the entry marked true counts as scrap, so the
    // result is 2 and not 3.
    l.scarti = formatoQuantita(scartiRilevati(l.nonConformita));
    const int id = salvaLavorazione(db(), l);
    RowSet n = db().query("SELECT n.id_nc, n.magazzino_destinazione, n.codice_magazzino, n.fase_destinazione,"
                          " n.id_lotto_materiale, r.responsabile_rilevazione, n.id_rnc"
                          " FROM non_conformita_rilevate n JOIN rapporti_nc r USING (id_rnc)"
                          " WHERE n.id_lavorazione = :id ORDER BY n.id_nc",
                          {{"id", id}});
    ASSERT_EQ(n.rowCount(), 2);
    EXPECT_EQ(n.at(0, "id_nc").asInteger(), 1);
    EXPECT_EQ(n.at(1, "id_nc").asInteger(), 2);
    // The entry marked true goes to MSC, the one marked false to MNC. Both keep WP03 as the
    // warehouse they come from and phase 10 as their phase.
    EXPECT_EQ(n.at(0, "magazzino_destinazione").asString(), "MSC");
    EXPECT_EQ(n.at(1, "magazzino_destinazione").asString(), "MNC");
    EXPECT_EQ(n.at(0, "codice_magazzino").asString(), "WP03");
    EXPECT_EQ(n.at(0, "fase_destinazione").asInteger(), 10);
    // No lot was entered for the non-conformities; the save has to find one itself.
    EXPECT_FALSE(n.at(0, "id_lotto_materiale").isNull());
    EXPECT_EQ(n.at(0, "responsabile_rilevazione").asInteger(), 2);
    // The report number starts with the year, followed by five digits: 202600001 / 100000 gives
    // 2026 in integer division.
    EXPECT_EQ(n.at(0, "id_rnc").asInteger() / 100000, 2026);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_scarti FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(2));
    EXPECT_EQ(giacenza("PRD", 10, "MSC"), Decimal(2));
    EXPECT_EQ(giacenza("PRD", 0), Decimal(10 - 7 - 3));
}

// Rewriting a record must first take back what it had booked. With 4 pieces changed to 6, the
// totals have to read 6; adding without taking back would give 10.
TEST_F(SalvaLavorazione, RiaperturaRiscriveSenzaContareDueVolte) {
    Lavorazione l = lavorazione("C1", 30, "4");
    const int id = salvaLavorazione(db(), l);
    const QString bolla30 = bolla("C1", 30);
    Lavorazione r = lavorazione("C1", 30);
    // The ticket is read again because the first save changed its figures, and a save based on an
    // older copy is refused with ERecordModificato.
    caricaLavorazione(db(), id, leggiTicket(db(), bolla30), r);
    EXPECT_TRUE(r.modifica);
    EXPECT_EQ(r.quantitaBuoni, "4");
    EXPECT_EQ(r.risorsa, "M1");
    r.quantitaBuoni = "6";
    EXPECT_EQ(salvaLavorazione(db(), r), id);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_prodotta FROM commesse WHERE codice_commessa = 'C1'"), Decimal(6));
    EXPECT_EQ(giacenza("PRD", QVariant(), "AS00"), Decimal(6));
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 1);
    // One row for the machine and one for the operator; a rewrite that left the old rows in place
    // would give 4.
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_x_lavorazioni"), 2);
}

TEST_F(SalvaLavorazione, TempiDellaMacchinaConservatiNellaRiapertura) {
    const int id = salvaLavorazione(db(), lavorazione("C1", 10, "0"));
    // Stands for a time that the recording window does not enter. The rewrite of the resource rows
    // must carry it over instead of resetting it.
    db().exec("UPDATE risorse_x_lavorazioni SET tempo_netto_lavorazione = 42 WHERE codice_risorsa_tecnologica = 'M1'");
    Lavorazione r = lavorazione("C1", 10);
    caricaLavorazione(db(), id, leggiTicket(db(), bolla("C1", 10)), r);
    salvaLavorazione(db(), r);
    EXPECT_EQ(db().scalar<Decimal>("SELECT tempo_netto_lavorazione FROM risorse_x_lavorazioni"
                                   " WHERE codice_risorsa_tecnologica = 'M1'"),
              Decimal(42));
}

TEST_F(SalvaLavorazione, SerializzataQuattroChiamateESnAllaFase) {
    Lavorazione l = lavorazioneSerializzata();
    ASSERT_EQ(l.sn.size(), 4);
    // The quantity is for the whole record and is shared among the serials: 8 over 4 serials makes
    // four movements of -2.
    l.materiePrime << materia("VITE", "8");
    const int id = salvaLavorazione(db(), l);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(4));
    // These movements name no parent serial, unlike those of a serialized part mounted on one
    // particular piece.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_articolo = 'VITE'"
                    " AND quantita_movimento = -2 AND sn_padre IS NULL"),
              4);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 10"), 4);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn WHERE fase = 10"), 4);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino_in_corso"), 0);
    EXPECT_EQ(giacenza("PRS", 10), Decimal(4));
    // no serial non-conformity: no empty report
    EXPECT_EQ(conta("SELECT count(*) FROM rapporti_nc"), 0);
}

TEST_F(SalvaLavorazione, SerializzataConAggiuntiviInformazioniENonConformita) {
    Lavorazione l = lavorazioneSerializzata();
    const int primo = l.sn.first().sn;
    // Serial 500 carries no lot directly. It belongs to job order CE, and lot 70 is the lot of
    // that job order, which is the path the save follows to reach it.
    db().execScript("INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES ('TEMP', 'Temperatura');"
                    "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale) VALUES ('CE', 'EXT', 1);"
                    "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_commessa) VALUES (70, 'EXT', 'CE');"
                    "INSERT INTO sn (codice_articolo, sn, codice_commessa, finito) VALUES ('EXT', 500, 'CE', true);");
    RichiestaSn extra;
    extra.sn = primo;
    extra.codiceArticoloAggiuntivo = extra.codiceRichiesta = "EXT";
    extra.snAggiuntivo = 500;
    RichiestaSn info;
    info.sn = primo;
    info.codiceInfo = info.codiceRichiesta = "TEMP";
    info.datoRichiesta = "21";
    l.richieste << extra << info;
    l.snNonConformi << SnNonConforme{primo, 0, "NC1", "Graffio"};
    // Repeats the serial, the 0 and the code of the non-conformity above, so the value 99 is
    // recorded with it and stays apart from the 21 requested for the work.
    l.infoNc << InfoNc{primo, 0, "NC1", "TEMP", "99"};
    const int id = salvaLavorazione(db(), l);
    RowSet m = db().query("SELECT quantita_movimento, codice_causale, id_lotto_materiale, sn_padre, fase_padre,"
                          " id_movimento_interno FROM ONLY movimenti_magazzino WHERE codice_articolo = 'EXT'");
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.at(0, "quantita_movimento").asDecimal(), Decimal(-1));
    EXPECT_EQ(m.at(0, "codice_causale").asString(), "800");
    EXPECT_EQ(m.at(0, "id_lotto_materiale").asInteger(), 70);
    EXPECT_EQ(m.at(0, "sn_padre").asInteger(), primo);
    EXPECT_EQ(m.at(0, "fase_padre").asInteger(), 10);
    EXPECT_FALSE(m.at(0, "id_movimento_interno").isNull());
    // Mounting also marks the part itself: sn_base points to the serial it now sits on.
    EXPECT_EQ(db().scalar<int>("SELECT sn_base FROM sn WHERE codice_articolo = 'EXT' AND sn = 500"), primo);
    EXPECT_EQ(db().scalar<QString>("SELECT dati_info FROM info_rilevate_x_lavorazione WHERE codice_info = 'TEMP'"), "21");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_magazzino FROM non_conformita_rilevate WHERE id_lavorazione = :id",
                                   {{"id", id}}),
              "MNC");
    EXPECT_EQ(db().scalar<QString>("SELECT dato_info FROM info_rilevate_x_nc"), "99");

    // reopened: the same requests, values and serial non-conformities come back
    Lavorazione r = lavorazione("CS", 10);
    caricaLavorazione(db(), id, leggiTicket(db(), bolla("CS", 10)), r);
    EXPECT_EQ(r.sn.size(), 4);
    ASSERT_EQ(r.snNonConformi.size(), 1);
    ASSERT_EQ(r.infoNc.size(), 1);
    EXPECT_EQ(r.infoNc.first().datoInfo, "99");
    int aggiuntivi = 0;
    // Requests for a value and for a part share one list. Counting the parts shows that serial 500
    // comes back exactly once.
    for (const RichiestaSn& q : r.richieste)
        if (!q.informazione()) {
            ++aggiuntivi;
            EXPECT_EQ(q.snAggiuntivo, 500);
        }
    EXPECT_EQ(aggiuntivi, 1);
}

TEST_F(SalvaLavorazione, SerialeSenzaLottoFermaTutto) {
    Lavorazione l = lavorazioneSerializzata();
    // Without a job order, serial 501 leads to no lot, and the save must stop.
    db().exec("INSERT INTO sn (codice_articolo, sn, finito) VALUES ('EXT', 501, true)");
    RichiestaSn extra;
    extra.sn = l.sn.first().sn;
    extra.codiceArticoloAggiuntivo = extra.codiceRichiesta = "EXT";
    extra.snAggiuntivo = 501;
    l.richieste << extra;
    try {
        salvaLavorazione(db(), l);
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Non corrisponde nessun lotto materiale per l'articolo :EXT ed il Sn :501");
    }
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    // No part may stay marked as mounted after the refusal.
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE sn_base IS NOT NULL"), 0);
}

TEST_F(SalvaLavorazione, RiaperturaConSerialeLavoratoDopoRifiutata) {
    Lavorazione l = lavorazioneSerializzata();
    const int id = salvaLavorazione(db(), l);
    const int primo = l.sn.first().sn;
    db().exec("UPDATE sn SET fase = 20 WHERE codice_articolo = 'PRS' AND sn = :sn", {{"sn", primo}});
    Lavorazione r = lavorazione("CS", 10);
    caricaLavorazione(db(), id, leggiTicket(db(), bolla("CS", 10)), r);
    // Takes out the serial already at phase 20. The save may not undo work that a later phase has
    // built on, so it refuses the whole record.
    r.sn.removeFirst();
    try {
        salvaLavorazione(db(), r);
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile movimentare/rilavorare\rCi sono 1 serial numbers successivamente lavorati");
    }
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn"), 4);
    // The first serial stays at 20 and the other three at 10: the refusal moved none of them.
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 10"), 3);
}

TEST_F(SalvaLavorazione, SerialeRimossoTornaAllaSuaFaseRegistrata) {
    Lavorazione l = lavorazioneSerializzata();
    const int primo = l.sn.first().sn;
    const int id = salvaLavorazione(db(), l);
    // an earlier record of the first serial at phase 5
    db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
              " VALUES (900, :b, '2026-03-02 08:00', '2026-03-02 09:00')",
              {{"b", bolla("CS", 10)}});
    // Phase 5 occurs nowhere else in this test, so finding it at the end proves that the phase was
    // taken from this earlier record.
    db().exec("INSERT INTO lavorazioni_x_sn (id_lavorazione, codice_articolo, sn, fase) VALUES (900, 'PRS', :sn, 5)",
              {{"sn", primo}});
    Lavorazione r = lavorazione("CS", 10);
    caricaLavorazione(db(), id, leggiTicket(db(), bolla("CS", 10)), r);
    ASSERT_EQ(r.sn.size(), 4);
    // Removes by serial number, so the result does not depend on the order in which the reload
    // lists them.
    r.sn.removeIf([&](const SnLavorato& s) { return s.sn == primo; });
    salvaLavorazione(db(), r);
    EXPECT_EQ(db().scalar<int>("SELECT fase FROM sn WHERE codice_articolo = 'PRS' AND sn = :sn", {{"sn", primo}}), 5);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 10"), 3);
    EXPECT_EQ(giacenza("PRS", 10), Decimal(3));
    // to_regclass returns NULL, not an error, when no such table exists: the save must leave no
    // working table on the connection.
    EXPECT_FALSE(db().scalar<bool>("SELECT to_regclass('lavorazioni_x_sn_old') IS NOT NULL"));
}

TEST_F(SalvaLavorazione, MateriePrimeDaCalcolare) {
    Lavorazione l = lavorazione("C1", 20);
    try {
        controllaMateriePrimeCalcolate(db(), l);
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "E' necessario premere 'Calcola Materie Prime'");
    }
    // Phase 10 passes without any materials listed, while phase 20, which uses LAM and VITE, is
    // stopped until they are calculated.
    EXPECT_NO_THROW(controllaMateriePrimeCalcolate(db(), lavorazione("C1", 10)));
    // Three pieces need one LAM and two VITE each, hence 3 and 6. Both are proposed as consumption
    // from the given warehouse.
    const QList<MateriaPrima> m = calcolaMateriePrime(db(), "C1", 20, "WP03", Decimal(3));
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].codiceArticolo, "LAM");
    EXPECT_EQ(m[0].qtaUsata(), Decimal(3));
    EXPECT_TRUE(m[0].tracciabile);
    EXPECT_EQ(m[0].magazzino, "WP03");
    EXPECT_EQ(m[1].codiceArticolo, "VITE");
    EXPECT_EQ(m[1].qtaUsata(), Decimal(6));
    EXPECT_FALSE(m[1].riversato);
}

TEST_F(SalvaLavorazione, RiaperturaDiUnaLavorazioneEliminataAltroveRifiutata) {
    const int id = salvaLavorazione(db(), lavorazione("C1", 10, "0"));
    auto altra = altraConnessione();
    altra->startTransaction();
    altra->exec("SELECT 1 FROM lavorazioni WHERE id_lavorazione = :id FOR UPDATE", {{"id", id}});
    altra->exec("DELETE FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}});
    altra->commit();
    Lavorazione r = lavorazione("C1", 10);
    // Filled in by hand because the row is already gone and cannot be loaded. The save must notice
    // this and must not insert the record again as new.
    r.modifica = true;
    r.idLavorazione = id;
    EXPECT_THROW(salvaLavorazione(db(), r), ERecordModificato);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

TEST_F(SalvaLavorazione, SerialeAvanzatoDaUnAltraPostazioneRifiutato) {
    Lavorazione l = lavorazioneSerializzata();
    auto altra = altraConnessione();
    // Runs after the list of serials was read, so the last one still carries its old phase in l.
    // One stale serial is enough to refuse all four.
    altra->exec("UPDATE sn SET fase = 10 WHERE codice_articolo = 'PRS' AND sn = :sn", {{"sn", l.sn.last().sn}});
    EXPECT_THROW(salvaLavorazione(db(), l), ERecordModificato);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    // The one serial at phase 10 is the one the other station moved; the other three were not
    // touched.
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 10"), 1);
}
