/*
 * Checks the life of maintenance job orders against a real database: launch, loading of materials,
 * closing, reopening, rescheduling, deletion and the standard execution that records work times.
 * The fixture builds one maintenance with three phases and two components plus job order C1, and
 * tests add further orders and stock movements with its helpers. Operations that change a job
 * order take the version read beforehand, so it is read again right before such calls. Results are
 * mostly compared as one string aggregated in SQL, which fixes row order and values together. Pure
 * calculations, such as chaining phases or rounding minutes, are tested without the fixture.
 */
#include "db/Errors.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include "maintenance/commesse/EsecuzioneStandard.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace cm = commesseManutenzione;

namespace {

// Text that is not ISO gives an invalid QDateTime rather than an error, so a typo in a test shows
// up as a failed comparison or a wrong stored value.
QDateTime cmT(const char* testo) { return QDateTime::fromString(testo, Qt::ISODate); }

// Maintenance "MAN01" (monthly, phases of 60, 30 and 10 minutes, spare
// parts A and B) with its job order "C1" planned for 2026-03-02 08:00.
class CommesseManutenzioneTest : public DbTest {
protected:
    // The phases are inserted as 20, 10, 30 on purpose of order: code that relied on insertion
    // order instead of sorting by phase would chain them wrongly. Quantities on the phases are
    // minutes, those on the components are pieces to pick.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Tornio');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio) VALUES"
            "  ('MAN01', 'Lubrificazione', 'MAN', true), ('A', 'Olio', NULL, false), ('B', 'Filtro', NULL, false);"
            "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            "  codice_unita_misura, valore) VALUES ('MAN01', 'M1', 'MES', 1);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (90, 'MAN01', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, quantita) VALUES"
            "  (90, 20, 'MAN', 30), (90, 10, 'MAN', 60), (90, 30, 'MAN', 10);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES"
            "  (90, 10, 'A', 2), (90, 20, 'B', 1);");
        commessa("C1", "2026-03-02T08:00:00");
    }
    // Without chiusura the planned closing is stored as NULL, a case the rescheduling has to
    // handle too.
    void commessa(const char* codice, const char* avvio, const char* chiusura = nullptr) {
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " data_avvio_previsto, data_chiusura_prevista) VALUES (:c, 'MAN01', 0, 1, :a, :f)",
                  {{"c", codice}, {"a", cmT(avvio)}, {"f", chiusura ? QVariant(cmT(chiusura)) : QVariant()}});
    }
    // Adds stock of C1 in WP01; a negative quantity takes it out. Null QVariants for lot and cost
    // are stored as NULL, which the closing test uses beside explicit zeros.
    void movimento(const char* articolo, double quantita, QVariant lotto, QVariant costo, const char* causale = "803") {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                  " codice_commessa, codice_causale, id_lotto_materiale, costo_ultimo_mp)"
                  " VALUES (:a, 'WP01', :q, 'C1', :causale, :l, :costo)",
                  {{"a", articolo}, {"q", quantita}, {"l", lotto}, {"costo", costo}, {"causale", causale}});
    }
    // The version a window holding the job order read.
    QVariant versione(const char* codice) { return cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant(codice)); }
};

}  // namespace

TEST(CommesseManutenzione, FasiConcatenate) {
    const QList<cm::Fase> fasi = {{10, "MAN", Decimal(60)}, {20, "MAN", Decimal(30)}, {30, "MAN", Decimal(10)}};
    // Each phase starts where the one before ends: 08:00 + 60 minutes is 09:00, + 30 is 09:30, +
    // 10 is 09:40.
    const auto bolle = cm::concatenaFasi(fasi, cmT("2026-03-02T08:00:00"));
    ASSERT_EQ(bolle.size(), 3);
    EXPECT_EQ(bolle[0].fine, cmT("2026-03-02T09:00:00"));
    EXPECT_EQ(bolle[1].inizio, cmT("2026-03-02T09:00:00"));
    EXPECT_EQ(bolle[1].fine, cmT("2026-03-02T09:30:00"));
    EXPECT_EQ(bolle[2].fine, cmT("2026-03-02T09:40:00"));
}

TEST_F(CommesseManutenzioneTest, LancioBolleInOrdineDiFaseEDistintaCopiata) {
    const auto bolle = cm::lancia(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")));
    ASSERT_EQ(bolle.size(), 3);
    EXPECT_EQ(bolle[2].fine, cmT("2026-03-02T09:40:00"));
    // Phase, minutes and planned day of each work order in phase order, which shows the sorting
    // survived the 20, 10, 30 insertion.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(fase || ':' || quantita::int || ':' || data_inizio_prevista,"
                                   " ' ' ORDER BY fase) FROM bolle_di_lavoro WHERE codice_commessa = 'C1'"),
              "10:60:2026-03-02 20:30:2026-03-02 30:10:2026-03-02");
    // The launch copies the planned start into the actual one and confirms the order.
    EXPECT_EQ(db().scalar<QString>("SELECT data_avvio || ' ' || commessa_confermata FROM commesse"
                                   " WHERE codice_commessa = 'C1'"),
              "2026-03-02 08:00:00 true");
    // Components A and B of the bill of materials, copied to the job order.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = 'C1'"), 2);

    // No planned start, or no phases: refused, nothing written.
    commessa("C2", "2026-04-01T08:00:00");
    db().exec("UPDATE commesse SET data_avvio_previsto = NULL WHERE codice_commessa = 'C2'");
    // The inner catch checks the message and throws again, so that EXPECT_THROW can still check
    // the type. Without the rethrow the macro would report that nothing was thrown.
    EXPECT_THROW(
        try { cm::lancia(db(), "C2", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C2"))); } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), cm::ErroreDataAvvio);
            throw;
        },
        EKvaError);
    // Gives the start back, so the missing phases are the one reason left to refuse.
    db().exec("UPDATE commesse SET data_avvio_previsto = '2026-04-01 08:00' WHERE codice_commessa = 'C2'");
    db().exec("DELETE FROM attivita_x_distinta_base WHERE id_distinta = 90");
    EXPECT_THROW(
        try { cm::lancia(db(), "C2", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C2"))); } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), cm::ErroreNessunaFase);
            throw;
        },
        EKvaError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = 'C2'"), 0);
}

TEST_F(CommesseManutenzioneTest, ChiusuraConsumaWP01RiaperturaLoRiprende) {
    // A has 5 pieces in lot 12 at cost 2. B has 1 without lot, 2 with lot 0 and a withdrawal of 2,
    // so 1 + 2 − 2 = 1 remains. The closing must treat lot NULL and lot 0 as the same "no lot",
    // and a NULL cost as zero.
    movimento("A", 5, 12, 2);
    movimento("B", 1, QVariant(), 0);
    movimento("B", 2, 0, QVariant());
    movimento("B", -2, QVariant(), QVariant(), "804");
    // Filled by chiudi with the header number that ties the consumption movements together; the
    // query below compares it with their id_movimento_interno.
    int testata = 0;
    cm::chiudi(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")), testata);
    EXPECT_GT(testata, 0);
    // One negative 805 movement per remaining item and lot: −5 of A with its lot and cost, −1 of B
    // with lot NULL (shown as "-") and cost 0.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || ':' || quantita_movimento::int || ':'"
                                   " || coalesce(id_lotto_materiale::text, '-') || ':' || costo_ultimo_mp::int"
                                   " || ':' || (id_movimento_interno = :t), ' ' ORDER BY codice_articolo)"
                                   "  FROM movimenti_magazzino WHERE codice_causale = '805'",
                                   {{"t", testata}}),
              "A:-5:12:2:true B:-1:-:0:true");
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    // The consumption brings the job order's stock to zero, so nothing is left over.
    EXPECT_TRUE(cm::rimanenze(db(), "C1").isEmpty());

    // The version is read again because closing has written to the job order since. Reopening
    // deletes the 805 movements instead of adding opposite ones, as the count of zero shows.
    cm::riapri(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")));
    EXPECT_FALSE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_causale = '805'"), 0);
}

TEST_F(CommesseManutenzioneTest, RicalcoloSchedulingDopoLaChiusura) {
    // C1 actually started on 31 January; the later unlaunched ones follow
    // a month apart from it, the launched and the earlier ones stay.
    db().exec("UPDATE commesse SET data_avvio_previsto = '2026-01-30 08:00', data_avvio = '2026-01-31 10:15',"
              " chiusa = true WHERE codice_commessa = 'C1'");
    // The one order with a planned closing, 100 minutes after its start; the move must keep that
    // distance.
    commessa("C2", "2026-03-01T08:00:00", "2026-03-01T09:40:00");
    commessa("C3", "2026-04-01T08:00:00");
    commessa("C4", "2026-05-01T08:00:00");
    commessa("C0", "2026-01-01T08:00:00");
    // Launching C4 is what shields it from the rescheduling, even though it is later than C1.
    cm::lancia(db(), "C4", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C4")));
    cm::ricalcolaScheduling(db(), "C1");
    // From 31 January, one month gives 28 February and two months give 31 March. C3 would land on
    // 28 March if it were counted from C2's shortened date. The hour stays at the planned 08:00
    // and does not take the actual 10:15. The coalesce drops the slash where there is no planned
    // closing.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_commessa || '=' || data_avvio_previsto ||"
                                   " coalesce('/' || data_chiusura_prevista, ''), ' ' ORDER BY codice_commessa)"
                                   "  FROM commesse WHERE codice_commessa <> 'C1'"),
              "C0=2026-01-01 08:00:00 C2=2026-02-28 08:00:00/2026-02-28 09:40:00 C3=2026-03-31 08:00:00"
              " C4=2026-05-01 08:00:00");

    // Leaves C2 as the single order that can move, since C4 is launched and C0 is earlier.
    db().exec("DELETE FROM commesse WHERE codice_commessa = 'C3'");
    struct Caso { const char* unita; int valore; const char* atteso; };
    // Counted from 31 January: 10 days give 10 February. Hours become whole days, with one as the
    // minimum: 8 hours move to 1 February and 50 hours, just over two days, to 2 February. With
    // PZ, which is no unit of time, the expected date equals the one set before the run.
    for (const Caso& c : {Caso{"GIO", 10, "2026-02-10 08:00:00"}, Caso{"ORE", 8, "2026-02-01 08:00:00"},
                          Caso{"ORE", 50, "2026-02-02 08:00:00"}, Caso{"PZ", 100, "2026-02-28 08:00:00"}}) {
        db().exec("UPDATE manutenzioni_x_risorse_tecnologiche SET codice_unita_misura = :u, valore = :v",
                  {{"u", c.unita}, {"v", c.valore}});
        // Resets C2, which the previous case has moved.
        db().exec("UPDATE commesse SET data_avvio_previsto = '2026-02-28 08:00' WHERE codice_commessa = 'C2'");
        cm::ricalcolaScheduling(db(), "C1");
        EXPECT_EQ(db().scalar<QString>("SELECT data_avvio_previsto::text FROM commesse WHERE codice_commessa = 'C2'"),
                  c.atteso)
            << c.unita << " " << c.valore;
    }
}

TEST_F(CommesseManutenzioneTest, EliminazioneRifiutataDopoMovimentiDiProduzione) {
    cm::lancia(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")));
    // A work recorded and ended (the standard execution leaves such rows)
    // does not keep the job order.
    db().exec("INSERT INTO lavorazioni_in_corso (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
              " SELECT 7, codice_bolla_lavoro, '2026-03-02 08:00', '2026-03-02 09:00' FROM bolle_di_lavoro"
              " WHERE codice_commessa = 'C1' AND fase = 10");
    db().exec("INSERT INTO log_lavorazioni_in_corso (id_lavorazione, data_ora_inizio, data_ora_fine,"
              " codice_causale_produzione) VALUES (7, '2026-03-02 08:00', '2026-03-02 09:00', 'PROD')");
    // A movement tied to a phase of the job order is what blocks its deletion.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, codice_commessa,"
              " fase) VALUES ('A', 'WP01', 1, 'C1', 10)");
    EXPECT_THROW(
        try { cm::elimina(db(), "C1", versione("C1")); } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), cm::ErroreMovimentiProduzione);
            throw;
        },
        EKvaError);
    // With that movement gone the same call goes through, so the recorded and ended work was not
    // the obstacle.
    db().exec("DELETE FROM movimenti_magazzino WHERE fase = 10");
    cm::elimina(db(), "C1", versione("C1"));
    // Counts cannot be negative, so a sum of zero proves that the job order, the work and its log
    // are gone together.
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM commesse WHERE codice_commessa = 'C1')"
                               " + (SELECT count(*) FROM lavorazioni_in_corso) + (SELECT count(*) FROM"
                               " log_lavorazioni_in_corso)"),
              0);

    // An open work still refuses.
    commessa("C5", "2026-03-02T08:00:00");
    cm::lancia(db(), "C5", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C5")));
    // No data_ora_fine, so the work is still open, unlike the one above.
    db().exec("INSERT INTO lavorazioni_in_corso (id_lavorazione, codice_bolla_lavoro, data_ora_inizio)"
              " SELECT 8, codice_bolla_lavoro, '2026-03-02 08:00' FROM bolle_di_lavoro WHERE codice_commessa = 'C5'"
              " AND fase = 10");
    // Expected as EDatabaseError, a different refusal from the one for production movements, which
    // carries its own message.
    EXPECT_THROW(cm::elimina(db(), "C5", versione("C5")), EDatabaseError);
}

TEST(EsecuzioneStandard, TempoArrotondatoAlPari) {
    struct Caso { const char* minuti; int atteso; };
    for (const Caso& c : {Caso{"1.5", 2}, Caso{"2.5", 2}, Caso{"2.51", 3}, Caso{"30", 30}})
        EXPECT_EQ(esecuzioneStandard::tempoImpiegato(Decimal(c.minuti)), c.atteso) << c.minuti;
}

TEST_F(CommesseManutenzioneTest, EsecuzioneStandardDueRisorseInFila) {
    namespace es = esecuzioneStandard;
    // Two resources by two phases of 30 and 15 minutes make the four rows expected below.
    db().execScript(
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
        "  ('M2', 'Fresa');"
        "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
        "  codice_unita_misura, valore) VALUES ('MAN01', 'M2', 'MES', 1);"
        "DELETE FROM attivita_x_distinta_base WHERE fase = 30;"
        "UPDATE attivita_x_distinta_base SET quantita = 15 WHERE fase = 20;"
        "UPDATE attivita_x_distinta_base SET quantita = 30 WHERE fase = 10;"
        "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio) VALUES"
        "  (1, 'Rossi', 'Mario', true);");
    cm::lancia(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")));
    RowSet righe = es::righe(db(), "C1", 0);
    ASSERT_EQ(righe.rowCount(), 4);
    // With operator 0 the rows are not fit to record, and controlla returns the error text.
    // registra reports invalid rows by throwing instead, as the next check shows for one missing
    // responsabile out of four.
    EXPECT_EQ(es::controlla(righe), es::ErroreDati);
    righe = es::righe(db(), "C1", 1);
    righe.setValue(3, "responsabile", QVariant());
    EXPECT_THROW(es::registra(db(), righe, cmT("2026-03-02T10:00:00"), 0), EKvaValidation);
    righe.setValue(3, "responsabile", "1");

    // A failure at the third row records nothing.
    db().exec("CREATE FUNCTION pg_temp.guasto() RETURNS trigger LANGUAGE plpgsql AS"
              " $$ BEGIN IF (SELECT count(*) FROM lavorazioni) >= 2 THEN RAISE EXCEPTION 'guasto'; END IF;"
              " RETURN NEW; END $$");
    // Fires before each insert and raises once two rows exist, so the third insert fails after two
    // have gone in. The count of zero then shows that those two were undone.
    db().exec("CREATE TRIGGER guasto BEFORE INSERT ON lavorazioni FOR EACH ROW EXECUTE FUNCTION pg_temp.guasto()");
    EXPECT_THROW(es::registra(db(), righe, cmT("2026-03-02T10:00:00"), 0), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lavorazioni"), 0);
    // Must go before the real run, which inserts four rows and would fail at the third.
    db().exec("DROP TRIGGER guasto ON lavorazioni");

    const auto lavori = es::registra(db(), righe, cmT("2026-03-02T10:00:00"), 0);
    ASSERT_EQ(lavori.size(), 4);
    // The work is laid end to end from 10:00, and the 30 and 15 minutes come as a pair twice. The
    // second pair starts at 10:45, when the first ends, and not beside it at 10:00.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(to_char(data_ora_inizio, 'HH24:MI') || '-' ||"
                                   " to_char(data_ora_fine, 'HH24:MI'), ' ' ORDER BY data_ora_inizio)"
                                   "  FROM lavorazioni"),
              "10:00-10:30 10:30-10:45 10:45-11:15 11:15-11:30");
}

TEST(CommesseManutenzione, TestiDelleStampe) {
    const QString a(50, 'A'), b(50, 'B'), c(30, 'C');
    // Each name gets " - " in front. Two names of 50 characters stay on one line, 106 characters
    // with their separators; the third goes after a carriage return because it would bring the
    // line to 139.
    EXPECT_EQ(cm::testoRisorse({a, b, c}), " - " + a + " - " + b + "\r - " + c);
    // The leading word is dropped but the space after it stays, so callers get " mensile". A
    // description of one word comes back whole.
    EXPECT_EQ(cm::istruzione("Lubrificazione mensile"), " mensile");
    EXPECT_EQ(cm::istruzione("Pulizia"), "Pulizia");
}

TEST_F(CommesseManutenzioneTest, CaricaDistintaDueRigheDiPrelievoPerComponente) {
    // Gives each component its own source warehouse, so the withdrawal side of the movements can
    // be told apart in the result.
    db().execScript("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'M1'), ('M2', 'M2');"
                    "UPDATE articoli SET magazzino_destinazione = 'M1' WHERE codice_articolo = 'A';"
                    "UPDATE articoli SET magazzino_destinazione = 'M2' WHERE codice_articolo = 'B';");
    cm::lancia(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")));
    int testata = 0;
    ASSERT_TRUE(cm::caricaDistinta(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")), testata));
    // The second load receives the header number set by the first and adds to it. The query
    // filters on that one number and still finds both sets.
    ASSERT_TRUE(cm::caricaDistinta(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")), testata));
    // Each component gives a pair: out of its own warehouse and into WP01, with the bill's
    // quantity. Two components by two rows by two loads make eight movements.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || codice_magazzino || ':' ||"
                                   " quantita_movimento::int, ' ' ORDER BY id_movimento_magazzino)"
                                   "  FROM movimenti_magazzino WHERE codice_causale = '803' AND id_movimento_interno = :t",
                                   {{"t", testata}}),
              "AM1:-2 AWP01:2 BM2:-1 BWP01:1 AM1:-2 AWP01:2 BM2:-1 BWP01:1");

    // One traceable component is enough to refuse the whole load. A, which is not traceable, is
    // not moved either, so the count below stays at 8.
    db().exec("UPDATE articoli SET tracciabile = true WHERE codice_articolo = 'B'");
    EXPECT_THROW(
        try { cm::caricaDistinta(db(), "C1", cm::TipoCommessaManutenzione.leggiVersione(db(), QVariant("C1")), testata); } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), cm::ErroreDistintaTracciabile);
            throw;
        },
        EKvaError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_causale = '803'"), 8);
}
