/*
 * Drives the receipt of goods against a delivery note on a real database and checks what each
 * receipt leaves behind: stock movements, lots, non-conformities, labels, progress messages and
 * refusals. The fixture seeds one note with its articles, a step is built from defaults and run in
 * its own transaction, and the tests read the result back with SQL instead of trusting the
 * returned values alone. Seeded rows and the process-wide service registry are shared state, so
 * tests that run several cases clear what the previous case wrote. The last tests add further
 * database connections to play a second station that competes for a note or a serial number.
 */
#include "purchasing/ingresso_materiali/IngressoMateriali.h"
#include "core/RegistroFinestre.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ingresso_materiali/DueStazioni.h"
#include "stock/Movimenti.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

using namespace ingresso_materiali;

namespace {

// Supplier F1 with note 10 (causal CDT, received 2024-05-03 08:00, rows AT
// and A1, AT's row from order 300 line 2); articles A1 (untraced), AT
// (lots), SN (serial numbers, SN 42 made by job order C1 whose lot is 5000),
// AM (stock in PZ, bought in boxes of 12 from F1); the non-conforming
// warehouse MNC and the code NC1.
class IngressoMaterialiTest : public DbTest {
protected:
    // The base SetUp has to run first, because db() is used right after it.
    void SetUp() override {
        DbTest::SetUp();
        // Some seeded values are picked so that mix-ups show. AT's note row is number 1 while its
        // order line is number 2, so a movement that took the order line instead of the note row
        // would read 300/2 instead of 300/1. AM has a factor of 12, so a missed unit conversion
        // changes the stock quantity.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, false, true);"
            "INSERT INTO classi_articolo (codice_classe_articolo, genera_sn, genera_distinta)"
            "  VALUES ('SNC', true, false);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile, codice_um_moltiplicatore, moltiplicatore_di_misura) VALUES"
            "  ('A1', 'Vite', 'MP', 'PZ', 'AS00', false, NULL, 1),"
            "  ('AT', 'Tracciato', 'MP', 'PZ', 'AS00', true, NULL, 1),"
            "  ('SN', 'Matricolato', 'SNC', 'PZ', 'AS00', true, NULL, 1),"
            "  ('AM', 'Scatolato', 'MP', 'PZ', 'AS00', false, 'N.', 12);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CDT', 'Carico DDT', 'C', 'P');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
            "  codice_soggetto, codice_causale, tipo_ingresso_materiali, bolla_chiusa)"
            "  VALUES (10, 'B1', '2024-05-02', '2024-05-03 08:00', '2024', 'F1', 'CDT', 0, false);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine)"
            "  VALUES (300, 'F1', '2024-05-01');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  quantita, stato_riga) VALUES (300, 2, 2, 'AT', 5, 0);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita,"
            "  id_ordine_fornitore, ordine_fornitore_numero_riga)"
            "  VALUES (10, 1, 'AT', 5, 300, 2), (10, 2, 'A1', 5, NULL, NULL);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_commessa, quantita_lotto)"
            "  VALUES (5000, 'SN', 'C1', 1);"
            "INSERT INTO sn (codice_articolo, sn, codice_commessa, quantita_per_etichetta) VALUES ('SN', 42, 'C1', 1);"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc, necessita_segregazione) VALUES ('X', false);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc,"
            "  necessita_rilavorazione, consuma_materiale, dichiara_materiale_consumato, altre_informazioni,"
            "  scarto_diretto) VALUES ('NC1', 'Ammaccato', 'X', false, false, false, false, false);");
        // The registry outlives a single test, so label services are cleared before the test as
        // well as after it. A leftover service would print, or throw, in a test that expects none
        // to be registered.
        RegistroFinestre& r = registroFinestre();
        for (const QString& s : {ServizioEtichettaIngresso, ServizioEtichettaLotto, ServizioEtichettaSN})
            r.rimuovi(s);
    }
    // Tests register lambdas that capture their own local lists by reference. Removing them here
    // keeps the registry from holding callbacks to variables that no longer exist when the next
    // test runs.
    void TearDown() override {
        for (const QString& s : {ServizioEtichettaIngresso, ServizioEtichettaLotto, ServizioEtichettaSN})
            registroFinestre().rimuovi(s);
        DbTest::TearDown();
    }

    // Builds a step on note 10 that goes to AS00 with supplier lot LF1; callers change just the
    // fields their case is about. The quantity comes in as text, so the Decimal is built without
    // passing through a floating-point value.
    static PassoIngresso passo(const QString& articolo, const char* quantita, bool daArea = true) {
        PassoIngresso p;
        p.idDDT = 10;
        p.daAreaIngresso = daArea;
        p.codiceArticolo = articolo;
        p.magazzino = "AS00";
        p.quantita = Decimal(quantita);
        p.lottoFornitore = "LF1";
        return p;
    }
    // One step in a unit of work of its own, committed.
    EsitoPasso inserisci(const PassoIngresso& p) {
        // If InserisciArticolo throws, the commit is skipped and the step's writes are undone with
        // the unit of work. The refusal tests rely on this when they compare row counts before and
        // after.
        UnitOfWork uow(db());
        const EsitoPasso e = InserisciArticolo(db(), p);
        uow.commit();
        return e;
    }
    // "warehouse causal quantity lot(L|-) seconds after T order/row" of the note's movements.
    QString movimenti() {
        // Flattens the note's movements into one comparable string, in the order they were
        // written. A row reads like "AI00 CDT -2 - 0 300/1": minus 2 in AI00 without a lot, 0
        // seconds after the receipt time, order 300, note row 1. Concatenating with NULL gives
        // NULL, so coalesce drops the order part when either the order or the row is missing.
        // trim_scale removes trailing zeros, so the text does not depend on the column's scale.
        return db().scalar<QString>(
            "SELECT string_agg(codice_magazzino || ' ' || codice_causale || ' ' || trim_scale(quantita_movimento)"
            "  || ' ' || CASE WHEN id_lotto_materiale IS NULL THEN '-' ELSE 'L' END"
            "  || ' ' || extract(epoch FROM data_e_ora - '2024-05-03 08:00')::int"
            "  || coalesce(' ' || id_ordine_fornitore || '/' || riga_documento, ''),"
            "  ', ' ORDER BY id_movimento_magazzino)"
            " FROM movimenti_magazzino WHERE id_ddt_ingresso = 10");
    }
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }
};

// A1, AT and SN cover the kinds of traceability the seed provides. XX does not exist and must
// still give NonTracciato instead of an error.
TEST_F(IngressoMaterialiTest, TipoTracciabilita) {
    EXPECT_EQ(TipoTracciabilita(db(), "A1"), NonTracciato);
    EXPECT_EQ(TipoTracciabilita(db(), "AT"), Lotti);
    EXPECT_EQ(TipoTracciabilita(db(), "SN"), NumeriSerie);
    EXPECT_EQ(TipoTracciabilita(db(), "XX"), NonTracciato);
    // A1 was already asked for above on the same connection and gave NonTracciato, so the setting
    // has to be read afresh on each call. A result remembered from the first call would fail here.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('DDT INGRESSO', '', 'Lotti_non_tracciabili', 'true')");
    EXPECT_EQ(TipoTracciabilita(db(), "A1"), LottiNonTracciati);
}

// Intake area: a traced line reclassifies "AI00" onto the lot at T, moves
// it out at T + 1 s and into its warehouse at T + 5 s; an untraced one the
// last two; direct mode only the last. One group per step.
TEST_F(IngressoMaterialiTest, MovimentiPerModoETracciabilita) {
    // Expected movements and note type for a step of 2 pieces: type 1 after an intake-area step, 3
    // after a direct one. In the AT area case AI00 goes -2, +2, -2 and AS00 gets +2. The order
    // reference 300/1 appears on the two reclassifying rows alone, and A1 has none because its
    // note row names no order.
    struct Caso {
        const char* articolo;
        bool daArea;
        const char* attesi;
        int tipo;
    } casi[] = {
        {"AT", true,
         "AI00 CDT -2 - 0 300/1, AI00 CDT 2 L 0 300/1, AI00 997 -2 L 1, AS00 997 2 L 5", 1},
        {"A1", true, "AI00 997 -2 - 1, AS00 997 2 - 5", 1},
        {"AT", false, "AS00 997 2 L 5", 3},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.articolo) + (c.daArea ? " area" : " diretto"));
        // movimenti() reads the whole note, so rows from the previous case would end up in this
        // case's string.
        db().exec("DELETE FROM movimenti_magazzino");
        // Back to 0, the unset state. The type is written once, so without the reset the direct
        // case would still find the 1 left by the intake-area cases.
        db().exec("UPDATE ddt_ingresso SET tipo_ingresso_materiali = 0");
        const EsitoPasso e = inserisci(passo(c.articolo, "2", c.daArea));
        EXPECT_EQ(movimenti(), c.attesi);
        // Gives 1 if at least one movement carries the group id the step returned, and 0 if none
        // does.
        EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"
                                   " WHERE id_movimento_interno = :g",
                                   {{"g", e.idMovimentoInterno}}),
                  1);
        // Counts movements outside the newest group. IS DISTINCT FROM also catches rows whose
        // group is NULL, which a plain <> would skip. Together with the check above, this proves
        // that the step wrote a single group and returned its id.
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno IS DISTINCT FROM "
                        "(SELECT max(id_movimento_interno) FROM movimenti_interni)"),
                  0);
        EXPECT_EQ(conta("SELECT tipo_ingresso_materiali FROM ddt_ingresso WHERE id_ddt_ingresso = 10"), c.tipo);
    }
    // The type is set once: a direct step on an intake-area note leaves it.
    db().exec("UPDATE ddt_ingresso SET tipo_ingresso_materiali = 0");
    // The order matters: the intake-area step sets type 1 first, then the direct step, which would
    // set 3 on a fresh note, must leave it at 1.
    inserisci(passo("A1", "1", true));
    inserisci(passo("A1", "1", false));
    EXPECT_EQ(conta("SELECT tipo_ingresso_materiali FROM ddt_ingresso WHERE id_ddt_ingresso = 10"), 1);
}

// A step on a lot-traced article creates a lot and must carry the step's details over to it. The
// returned label kind is 2 for a lot.
TEST_F(IngressoMaterialiTest, LottoNuovoConAttributiEScadenza) {
    PassoIngresso p = passo("AT", "3");
    p.dataScadenza = QDate(2025, 1, 31);
    p.codiceMarca = "M1";
    p.codiceVariante = "V1";
    p.attributi = {{"COLOR", "Colore", "Rosso", ""}};
    db().exec("INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COLOR', 'Colore')");
    const EsitoPasso e = inserisci(p);
    EXPECT_EQ(e.tipoEtichetta, 2);
    const RowSet l = db().query("SELECT * FROM lotti_materiale WHERE id_lotto_materiale = :id", {{"id", e.idLotto}});
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(l.at(0, "quantita_lotto").asDecimal(), Decimal(3));
    EXPECT_EQ(l.at(0, "codice_lotto_fornitore").asString(), "LF1");
    // The note was received at 08:00:00 and the lot is stamped 08:00:05, the same moment as the
    // movement into the destination warehouse.
    EXPECT_EQ(l.at(0, "data_e_ora_creazione").asDateTime(), QDateTime(QDate(2024, 5, 3), QTime(8, 0, 5)));
    EXPECT_EQ(l.at(0, "data_scadenza").asDate(), QDate(2025, 1, 31));
    EXPECT_EQ(l.at(0, "codice_marca").asString(), "M1");
    // The step gives no value for this column, and the lot must hold NULL there, not an empty
    // string.
    EXPECT_TRUE(l.at(0, "codice_costruttore").isNull());
    EXPECT_EQ(l.at(0, "codice_variante").asString(), "V1");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_attributo || '=' || valore_attributo, ',')"
                                   " FROM lotti_materiale_attributi_valori WHERE id_lotto_materiale = :id",
                                   {{"id", e.idLotto}}),
              "COLOR=Rosso");
}

// Two steps with the same article and supplier lot LF1, of 2 and then 3 pieces. With the setting
// at 1 the second step adds to the first lot, giving one lot of 5; with 0 it opens its own, giving
// lots of 2 and 3.
TEST_F(IngressoMaterialiTest, RaggruppaLottiFornitore) {
    for (const char* valore : {"1", "0"}) {
        SCOPED_TRACE(valore);
        // Movements carry the lot id, so they go before the lots they point to. The setting is
        // removed too, otherwise the second pass would leave two rows for the same key. The job
        // order's lot 5000 stays, because it does not belong to note 10.
        db().execScript("DELETE FROM movimenti_magazzino; DELETE FROM lotti_materiale WHERE id_ddt_ingresso = 10;"
                        "DELETE FROM sys_config_kanvatra");
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES ('Ingresso Materiali', '*', 'RaggruppaLottiFornitore', :v)",
                  {{"v", valore}});
        PassoIngresso p = passo("AT", "2", false);
        // The caller reads the setting and passes it on in the step, so the step must be built
        // after the setting has been stored.
        p.raggruppaLottiFornitore = RaggruppaLottiFornitore(db());
        inserisci(p);
        p.quantita = Decimal(3);
        inserisci(p);
        EXPECT_EQ(db().scalar<QString>("SELECT string_agg(trim_scale(quantita_lotto)::text, ','"
                                       " ORDER BY id_lotto_materiale) FROM lotti_materiale WHERE id_ddt_ingresso = 10"),
                  QString(valore) == "1" ? "5" : "2,3");
    }
}

// Ten pieces over three packages give 3.3333 twice, rounded to four decimals, and the last package
// takes the remainder, 3.3334, so the sum is exactly 10. Zero packages give an empty list instead
// of a division by zero.
TEST_F(IngressoMaterialiTest, QuantitaColliEUnitaDiAcquisto) {
    const QList<Decimal> colli = QuantitaColli(Decimal(10), 3);
    ASSERT_EQ(colli.size(), 3);
    EXPECT_EQ(colli[0], Decimal("3.3333"));
    EXPECT_EQ(colli[2], Decimal("3.3334"));
    EXPECT_EQ(colli[0] + colli[1] + colli[2], Decimal(10));
    EXPECT_TRUE(QuantitaColli(Decimal(10), 0).isEmpty());

    // Bought in boxes of 12: 24 typed are 2 in stock; a terminal reading
    // multiplies by caratteristica first.
    inserisci(passo("AM", "24", false));
    EXPECT_EQ(movimenti(), "AS00 997 2 - 5");
    // Here 6 times the caratteristica of 4 makes 24, and 24 divided by the box factor of 12 makes
    // 2 in stock, the same as typing 24 directly.
    PassoIngresso t = passo("AM", "6", false);
    t.caratteristica = Decimal(4);
    EXPECT_EQ(inserisci(t).quantitaMagazzino, Decimal(2));
}

// A serial-numbered article without a serial is refused by ControllaPasso. With serial 42 the step
// opens no lot of its own: the serial leads to job order C1 and from there to the existing lot
// 5000. The label kind is 3 for a serial number.
TEST_F(IngressoMaterialiTest, NumeroDiSerieELottoDellaCommessa) {
    PassoIngresso p = passo("SN", "1", false);
    EXPECT_THROW(ControllaPasso(db(), p), EKvaValidation);
    p.sn = 42;
    const EsitoPasso e = inserisci(p);
    EXPECT_EQ(e.idLotto.toInt(), 5000);
    EXPECT_EQ(e.tipoEtichetta, 3);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE sn = 42 AND id_lotto_materiale = 5000"), 1);
}

// Receiving into MNC requires a non-conformity code. The check runs by itself first, then the same
// step is completed and inserted.
TEST_F(IngressoMaterialiTest, MagazzinoNonConformi) {
    PassoIngresso p = passo("AT", "2", false);
    p.magazzino = "MNC";
    try {
        ControllaPasso(db(), p);
        // FAIL leaves the test at once, so a check that wrongly accepts the step cannot go on to
        // the later assertions.
        FAIL() << "senza codice";
    } catch (const EKvaValidation& e) {
        // The message contains an accented letter, so the bytes from what() are decoded as UTF-8
        // before the comparison.
        EXPECT_EQ(QString::fromUtf8(e.what()), "Inserire il Codice di non Conformità");
    }
    // ControllaPasso refuses without writing: no lot was created for the note.
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE id_ddt_ingresso = 10"), 0);

    p.codiceNonConformita = "NC1";
    ControllaPasso(db(), p);
    const EsitoPasso e = inserisci(p);
    const RowSet nc = db().query("SELECT codice_nc, trim_scale(quantita) AS q, id_lotto_materiale, codice_articolo,"
                                 " codice_magazzino FROM non_conformita_rilevate WHERE id_ddt_ingresso = 10");
    ASSERT_EQ(nc.rowCount(), 1);
    EXPECT_EQ(nc.at(0, "codice_nc").asString(), "NC1");
    EXPECT_EQ(nc.at(0, "q").asString(), "2");
    // For a traced article the non-conformity points to the lot this very step created, which ties
    // the defect to the pieces received.
    EXPECT_EQ(nc.at(0, "id_lotto_materiale").asInteger(), e.idLotto.toInt());
    EXPECT_EQ(nc.at(0, "codice_magazzino").asString(), "MNC");

    // Without lot the non-conformity names the article.
    PassoIngresso u = passo("A1", "1", false);
    u.magazzino = "MNC";
    u.codiceNonConformita = "NC1";
    inserisci(u);
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate WHERE codice_articolo = 'A1'"
                    " AND id_lotto_materiale IS NULL"),
              1);
}

// Labels go to the registered services by kind; a lot label that fails
// (no label type) undoes the step; no service, no label and no error.
TEST_F(IngressoMaterialiTest, EtichetteDelPasso) {
    // The service lambdas below append to this list, so it records which labels were asked for,
    // with which arguments and in which order.
    QStringList stampe;
    RegistroFinestre& r = registroFinestre();
    r.registraServizio<FirmaEtichettaIngresso>(
        ServizioEtichettaIngresso, [&](const QString& a, int rev, int ddt, const Decimal& q, bool anteprima) {
            stampe << QString("ingresso %1 %2 %3 %4 %5").arg(a).arg(rev).arg(ddt).arg(q.toString()).arg(anteprima);
        });
    // The third argument is ignored, so this test says nothing about its value.
    r.registraServizio<FirmaEtichettaSN>(ServizioEtichettaSN, [&](const QString& a, int sn, bool, int ddt) {
        stampe << QString("sn %1 %2 %3").arg(a).arg(sn).arg(ddt);
    });
    PassoIngresso p = passo("A1", "2", false);
    p.stampaEtichetta = true;
    p.anteprima = true;
    inserisci(p);
    PassoIngresso s = passo("SN", "1", false);
    s.sn = 42;
    s.stampaEtichetta = true;
    inserisci(s);
    PassoIngresso l = passo("AT", "1", false);
    l.stampaEtichetta = true;
    inserisci(l);   // no lot service: nothing printed, nothing fails
    // The first entry reads article A1, revision -1, note 10, quantity 2 and preview on, shown as
    // 1. The AT step adds nothing, because no lot service was registered at that point.
    EXPECT_EQ(stampe, QStringList({"ingresso A1 -1 10 2 1", "sn SN 42 10"}));

    // Registered only now, because the AT step above needs the service to be absent. It throws to
    // stand for a label that cannot be printed.
    r.registraServizio<FirmaEtichettaLotto>(ServizioEtichettaLotto, [](int, bool) {
        throw EKvaValidation("All'articolo AT non è associata alcuna etichetta di ingresso\r\n"
                             "Aprire l'anagrafica e correggere");
    });
    // Counted after the earlier steps, which did commit. The failing step would add both movements
    // and a new lot, so equal counts afterwards show that printing happens before the commit and
    // that its failure takes the whole step back.
    const int movimentiPrima = conta("SELECT count(*) FROM movimenti_magazzino");
    const int lottiPrima = conta("SELECT count(*) FROM lotti_materiale");
    EXPECT_THROW(inserisci(l), EKvaValidation);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), movimentiPrima);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale"), lottiPrima);
}

// The step tells its progress: the traceability check, then the label only
// when one is printed, each before it happens.
TEST_F(IngressoMaterialiTest, AvanzamentoDelPasso) {
    QStringList passi;
    // The label service writes to the same list as the progress callback, so the comparison also
    // proves that the printing message comes before the label itself.
    registroFinestre().registraServizio<FirmaEtichettaIngresso>(
        ServizioEtichettaIngresso,
        [&](const QString&, int, int, const Decimal&, bool) { passi << "etichetta stampata"; });
    for (const bool etichetta : {false, true}) {
        passi.clear();
        PassoIngresso p = passo("A1", "1", false);
        p.stampaEtichetta = etichetta;
        p.avanzamento = [&](const QString& testo, int posizione) { passi << testo + " " + QString::number(posizione); };
        inserisci(p);
        // Positions 10 and 30 are part of the expected text. Without a label the second message
        // must be missing altogether, not merely sent without a print following it.
        const QStringList attesi = etichetta ? QStringList{"VERIFICO TRACCIABILTA 10", "STAMPO ETICHETTA 30",
                                                           "etichetta stampata"}
                                             : QStringList{"VERIFICO TRACCIABILTA 10"};
        EXPECT_EQ(passi, attesi) << etichetta;
    }
}

// ---- the note's guard and serial numbers ---------------------------------------------------

// Another station closes note 10 ("Chiudi Ddt", committed), or is closing it
// while the step waits on its lock: either way the step is refused when it
// gets the note, and the stock is as the closing left it.
TEST_F(IngressoMaterialiTest, PassoSuNotaChiusaDaAltraStazioneRifiutato) {
    // Leaves AI00 out, so movements that closing a note may write in the intake area are not
    // mistaken for goods that reached a warehouse.
    const auto movimentiInMagazzino = [&] {
        return conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_magazzino <> 'AI00'");
    };
    // A connection of its own is needed: within a single connection the step would see its own
    // change and never wait on the lock.
    auto stazione = altraConnessione();
    {
        UnitOfWork chiusura(*stazione);
        // FOR UPDATE holds the note's row until this unit of work ends. The step on db() needs the
        // same row and has to queue behind it.
        stazione->exec("SELECT 1 FROM ddt_ingresso WHERE id_ddt_ingresso = 10 FOR UPDATE");
        stazione->exec("UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = 10");
        auto osservatore = altraConnessione();
        // The closing is handed over still uncommitted, because the step must first be seen
        // waiting and then meet the closed note. inAttesa proves that it really waited; without
        // it, a step that merely ran after the closing would pass too.
        const due_stazioni::Esito e = due_stazioni::dopoLAltraStazione(
            db(), *osservatore, chiusura, [&] { inserisci(passo("AT", "2")); });
        EXPECT_TRUE(e.inAttesa);
        EXPECT_EQ(e.messaggio, ingresso_ddt::ErroreDDTChiuso);
    }
    EXPECT_EQ(movimentiInMagazzino(), 0);
    // AT would have received a new lot, so this shows that the refusal comes before the lot is
    // created, or undoes it.
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE id_ddt_ingresso = 10"), 0);

    // Reopens the note for the second case, in which the real closing operation has finished
    // before the step begins.
    stazione->exec("UPDATE ddt_ingresso SET bolla_chiusa = false WHERE id_ddt_ingresso = 10");
    // The version is read after the reopening update, so the closing is given the note's current
    // version and not one from before the change.
    ingresso_ddt::ChiudiDDT(*stazione, 10, nullptr,
                            ingresso_ddt::TipoDDTIngresso.leggiVersione(*stazione, QVariant(10)));
    // Taken after the closing, so whatever the closing itself wrote counts as the baseline.
    const int movimentiChiusura = conta("SELECT count(*) FROM movimenti_magazzino");
    for (const bool daArea : {true, false}) {
        // rifiuto gives back the refusal message, or an empty string when the step goes through.
        // Both modes must meet the same guard.
        EXPECT_EQ(due_stazioni::rifiuto([&] { inserisci(passo("A1", "1", daArea)); }), ingresso_ddt::ErroreDDTChiuso)
            << daArea;
    }
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), movimentiChiusura);
    EXPECT_EQ(movimentiInMagazzino(), 0);
}

// One serial number, one piece: a serial already received on this note (also
// in the intake-area mode, whose "AI00" rows carry it too) or in stock from
// elsewhere is refused before anything is written; one that left the stock
// may come back.
TEST_F(IngressoMaterialiTest, NumeroDiSerieGiaPresenteRifiutato) {
    const auto seriale = [](bool daArea) {
        PassoIngresso p = passo("SN", "1", daArea);
        p.sn = 42;
        return p;
    };
    // Writes a bare movement for serial 42 with a group of its own and no delivery note, dated
    // before the receipt. A positive quantity puts the piece in stock from elsewhere, a negative
    // one takes it out again.
    const auto altroMovimento = [&](const char* magazzino, const char* quantita) {
        movimenti::RigaMovimento m;
        m.codiceArticolo = "SN";
        m.codiceCausale = "997";
        m.codiceMagazzino = magazzino;
        m.quantita = Decimal(quantita);
        m.dataEOra = QDateTime(QDate(2024, 4, 1), QTime(9, 0));
        m.idMovimentoInterno = movimenti::nuovaTestata(db());
        m.sn = 42;
        movimenti::inserisciMovimento(db(), m);
    };
    // Stock of serial 42 as the sum of its movements, 0 when there are none. AI00 is left out
    // because in intake-area mode its rows carry the serial as well and would distort the sum.
    const auto giacenza = [&] {
        return db().scalar<Decimal>("SELECT coalesce(sum(quantita_movimento), 0) FROM movimenti_magazzino"
                                    " WHERE sn = 42 AND codice_magazzino <> 'AI00'");
    };
    for (const bool daArea : {true, false}) {
        SCOPED_TRACE(daArea ? "area" : "diretto");
        // Without this, the direct pass would be refused at its first step, by the serial the area
        // pass had received.
        db().exec("DELETE FROM movimenti_magazzino");
        inserisci(seriale(daArea));
        const int movimentiPrima = conta("SELECT count(*) FROM movimenti_magazzino");
        // After the first step the serial is both on this note and in stock, yet the message
        // expected is the one about the note: that check takes precedence.
        EXPECT_EQ(due_stazioni::rifiuto([&] { inserisci(seriale(daArea)); }), ErroreSNNelDDT("SN", 42));
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), movimentiPrima);
        EXPECT_EQ(giacenza(), Decimal(1));
    }

    // Two packages of one "Inserisci" with the same serial: none is received.
    db().exec("DELETE FROM movimenti_magazzino");
    // Both steps share one transaction, so the second sees the first one's uncommitted rows and is
    // refused. The exception skips the commit, which takes the first package back too, hence 0
    // movements.
    EXPECT_EQ(due_stazioni::rifiuto([&] {
                  UnitOfWork uow(db());
                  InserisciArticolo(db(), seriale(false));
                  InserisciArticolo(db(), seriale(false));
                  uow.commit();
              }),
              ErroreSNNelDDT("SN", 42));
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);

    // With no movement on note 10, the note check finds nothing and the stock check has to refuse,
    // with its own message.
    altroMovimento("AS00", "1");   // in stock without this note
    EXPECT_EQ(due_stazioni::rifiuto([&] { inserisci(seriale(false)); }), ErroreSNInGiacenza("SN", 42));
    EXPECT_EQ(giacenza(), Decimal(1));
    // Stock goes from 1 to 0. The step is then accepted, shown by the empty message, and the sum 1
    // - 1 + 1 gives 1 again.
    altroMovimento("AS00", "-1");   // shipped
    EXPECT_EQ(due_stazioni::rifiuto([&] { inserisci(seriale(false)); }), QString());
    EXPECT_EQ(giacenza(), Decimal(1));
}

// Two stations receive serial 42 on two notes at once: the second waits for
// the first one's commit and is refused; one piece in stock.
TEST_F(IngressoMaterialiTest, NumeroDiSerieSuDueNoteDaDueStazioni) {
    // The second note lets the two stations meet on the serial alone. On a shared note they would
    // already queue for the note's row, and the test would prove nothing about the serial.
    db().exec("INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
              "  codice_soggetto, codice_causale, tipo_ingresso_materiali, bolla_chiusa)"
              "  VALUES (11, 'B2', '2024-05-02', '2024-05-03 09:00', '2024', 'F1', 'CDT', 0, false)");
    PassoIngresso p = passo("SN", "1", false);
    p.sn = 42;
    auto stazione = altraConnessione();
    UnitOfWork suo(*stazione);
    PassoIngresso altro = p;
    altro.idDDT = 11;
    // Runs to the end but stays uncommitted, so db() cannot see the piece yet; a stock check that
    // did not wait would find nothing and let the serial in twice.
    InserisciArticolo(*stazione, altro);
    auto osservatore = altraConnessione();
    const due_stazioni::Esito e =
        due_stazioni::dopoLAltraStazione(db(), *osservatore, suo, [&] { inserisci(p); });
    EXPECT_TRUE(e.inAttesa);
    // The stock message, not the note one, because the piece arrived on note 11 while the refused
    // step is for note 10.
    EXPECT_EQ(e.messaggio, ErroreSNInGiacenza("SN", 42));
    EXPECT_EQ(db().scalar<Decimal>("SELECT coalesce(sum(quantita_movimento), 0) FROM movimenti_magazzino"
                                   " WHERE sn = 42 AND codice_magazzino <> 'AI00'"),
              Decimal(1));
    // The piece counted above therefore came from note 11, and the refused step left no movement
    // behind, not even in AI00.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = 10"), 0);
}

}  // namespace
