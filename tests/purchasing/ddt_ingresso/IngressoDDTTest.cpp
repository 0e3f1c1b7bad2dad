#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "purchasing/ddt_ingresso/RigheIngressoDDT.h"
#include "purchasing/ingresso_materiali/ElencoIngressi.h"
#include "purchasing/ingresso_materiali/IngressoMateriali.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace ingresso_ddt;
namespace of = ordini_fornitore;

namespace {

// Supplier F1 and customer C1, operator 1; articles A1 (pieces), A5 (bought
// in boxes of 5 from F1), AT (traced), PF (worked by a subcontractor from
// the components M1 and M2, 3 M1 per piece); causals CDT (passive load),
// CCL (subcontracting load), CRA (active load); the subcontractor's
// warehouse CL.
class IngressoDDTTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, false, true), ('C1', 'Cliente Uno', false, true, true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile, codice_um_moltiplicatore, moltiplicatore_di_misura) VALUES"
            "  ('A1', 'Vite', 'MP', 'PZ', 'AS00', false, NULL, 1),"
            "  ('A5', 'Rondella', 'MP', 'PZ', 'AS00', false, NULL, 5),"
            "  ('AT', 'Tracciato', 'MP', 'PZ', 'AS00', true, NULL, 1),"
            "  ('PF', 'Lavorato', 'SL', 'PZ', 'AS00', false, NULL, 1),"
            "  ('M1', 'Grezzo', 'MP', 'PZ', 'AS00', false, NULL, 1),"
            "  ('M2', 'Altro', 'MP', 'PZ', 'AS00', false, NULL, 1);"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_unita_misura_acquisto)"
            "  VALUES ('A5', 'F1', 'N.');"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo,"
            "  carico_da_conto_lavoro) VALUES ('CDT', 'Carico DDT', 'C', 'P', false),"
            "  ('CCL', 'Rientro conto lavoro', 'C', 'P', true), ('CRA', 'Reso cliente', 'C', 'A', false);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (900, 'PF', 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita)"
            "  VALUES (900, 10, 'M1', 3);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, per_conto_lavoro)"
            "  VALUES (300, 'F1', '2024-05-02', false), (400, 'F1', '2024-05-02', true);"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  quantita, prezzo_unitario, stato_riga) VALUES (300, 1, 1, 'A1', 10, 5, 0), (300, 2, 2, 'A1', 10, 5, 0),"
            "  (400, 1, 1, 'PF', 4, 7, 0), (400, 2, 2, 'PF', 4, 7, 0);"
            "INSERT INTO articoli_x_conto_lavoro (id_ordine_fornitore, numero_riga, codice_articolo,"
            "  qta_conto_lavoro, qta_conto_deposito, quantita_scaricata, magazzino_conto_lavoro)"
            "  VALUES (400, 1, 'M1', 10, 5, 2, 'CL'), (400, 1, 'M2', 10, 0, 0, 'CL');");
    }

    struct Riga {
        QString articolo;
        const char* quantita;
        const char* prezzo = nullptr;
        const char* sconto = nullptr;
        QVariant ordine{};
        QVariant rigaOrdine{};
    };

    // A new note of F1 under `causale`, arrived an hour ago, with its rows.
    void nuovaNota(const QString& causale, const QList<Riga>& righeNota) {
        testata = CaricaTestata(db(), 0);
        const QDateTime adesso = QDateTime::currentDateTime().addSecs(-3600);
        AppendiTestataNuova(testata, NuovoIdDDT(db()), 0, adesso);
        testata.setValue(0, "codice_bolla", "B1");
        testata.setValue(0, "codice_soggetto", "F1");
        testata.setValue(0, "codice_causale", causale);
        testata.setValue(0, "responsabile_carico", 1);
        testata.setValue(0, "data_bolla", adesso.date().addDays(-1));
        righe = CaricaRighe(db(), 0, "F1", causale);
        for (const Riga& r : righeNota) {
            const int i = righe.appendRow();
            righe.setValue(i, "numero_riga", i + 1);
            righe.setValue(i, "codice_articolo", r.articolo);
            righe.setValue(i, "quantita", QVariant::fromValue(Decimal(r.quantita)));
            if (r.prezzo) righe.setValue(i, "prezzo_unitario", QVariant::fromValue(Decimal(r.prezzo)));
            if (r.sconto) righe.setValue(i, "sconto1", QVariant::fromValue(Decimal(r.sconto)));
            righe.setValue(i, "id_ordine_fornitore", r.ordine);
            righe.setValue(i, "ordine_fornitore_numero_riga", r.rigaOrdine);
            righe.setValue(i, "magazzino_destinazione", "AS00");
            righe.setValue(i, "tracciabile", r.articolo == "AT");
        }
    }
    int id() const { return testata.at(0, "id_ddt_ingresso").asInteger(); }
    // The note's version as a window reading it now holds it.
    QVariant versioneDi(int nota) { return TipoDDTIngresso.leggiVersione(db(), QVariant(nota)); }
    QVariant versione() { return versioneDi(id()); }
    // The message a command refuses with; empty when it goes through.
    static QString rifiuto(const std::function<void()>& comando) {
        try {
            comando();
        } catch (const EKvaValidation& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // A lot receipt of the note's first row, as the direct receipt writes it.
    void ricevi(const char* quantita) {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_causale, codice_magazzino,"
                  " quantita_movimento, id_ddt_ingresso, riga_documento) VALUES"
                  " ((SELECT codice_articolo FROM ddt_ingresso_righe WHERE id_ddt_ingresso = :id AND numero_riga = 1),"
                  "  '997', 'AI00', -CAST(:q AS numeric), :id, 1),"
                  " ((SELECT codice_articolo FROM ddt_ingresso_righe WHERE id_ddt_ingresso = :id AND numero_riga = 1),"
                  "  '997', 'AS00', CAST(:q AS numeric), :id, 1)",
                  {{"id", id()}, {"q", quantita}});
    }

    // "causal warehouse quantity" of the note's movements, in a stable order.
    QString movimenti(const QString& condizione = "true") {
        return db().scalar<QString>(
            SqlDinamico("SELECT string_agg(codice_causale || ' ' || codice_magazzino || ' ' || "
                        "trim_scale(quantita_movimento), ', ' ORDER BY id_movimento_magazzino)"
                        " FROM movimenti_magazzino WHERE id_ddt_ingresso = :id AND " +
                        condizione),
            {{"id", id()}});
    }

    // The note as a window opens it.
    void riapri(const QString& causale) {
        testata = CaricaTestata(db(), id());
        righe = CaricaRighe(db(), id(), "F1", causale);
    }

    // A receipt step of `quantita` on the note's row of `articolo` into
    // AS00 (a new lot for a traced article), as the receipt window writes it.
    void riceviConPasso(const QString& articolo, const char* quantita, bool daAreaIngresso = true) {
        ingresso_materiali::PassoIngresso p;
        p.idDDT = id();
        p.daAreaIngresso = daAreaIngresso;
        p.codiceArticolo = articolo;
        p.magazzino = "AS00";
        p.quantita = Decimal(quantita);
        p.lottoFornitore = "LF1";
        p.riga = ingresso_materiali::RigaDDTArticolo(db(), id(), articolo, -1);
        UnitOfWork uow(db());
        ingresso_materiali::InserisciArticolo(db(), p);
        uow.commit();
    }

    // Per article, warehouse and lot (L or -) of the note, the stock its movements leave, zeros left out.
    QString giacenze() {
        return db().scalar<QString>(
            "SELECT string_agg(x, ', ' ORDER BY x) FROM ("
            "  SELECT codice_articolo || ' ' || codice_magazzino || ' '"
            "         || CASE WHEN id_lotto_materiale IS NULL THEN '-' ELSE 'L' END || ' '"
            "         || trim_scale(sum(quantita_movimento)) AS x"
            "    FROM movimenti_magazzino WHERE id_ddt_ingresso = :id"
            "   GROUP BY codice_articolo, codice_magazzino, id_lotto_materiale"
            "  HAVING sum(quantita_movimento) <> 0) g",
            {{"id", id()}});
    }
    int statoRiga(int ordine, int riga) {
        return db().scalar<int>("SELECT stato_riga FROM ordini_fornitori_righe"
                                " WHERE id_ordine_fornitore = :o AND numero_riga = :r",
                                {{"o", ordine}, {"r", riga}});
    }
    QString scaricate() {
        return db().scalar<QString>("SELECT string_agg(codice_articolo || ' ' || trim_scale(quantita_scaricata), ', '"
                                    " ORDER BY codice_articolo) FROM articoli_x_conto_lavoro");
    }

    // Two stations on one note. The first runs `prima` and is held at its
    // first statement on the movements by a lock the test keeps; meanwhile
    // the second runs `seconda`, and the lock is let go once the second
    // waits too. Each station's error, null when none.
    struct Esiti {
        std::exception_ptr prima, seconda;
    };
    Esiti dueStazioni(const std::function<void(Connection&)>& prima,
                      const std::function<void(Connection&)>& seconda) {
        db().execScript("CREATE OR REPLACE FUNCTION test_trattieni() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN PERFORM pg_advisory_xact_lock_shared(88); RETURN NULL; END $$;"
                        "CREATE OR REPLACE TRIGGER test_trattieni BEFORE INSERT OR UPDATE OR DELETE"
                        " ON movimenti_magazzino FOR EACH STATEMENT EXECUTE FUNCTION test_trattieni();");
        auto blocco = altraConnessione();
        blocco->exec("SELECT pg_advisory_lock(88)");
        auto uno = altraConnessione(), due = altraConnessione(), osservatore = altraConnessione();
        const int pidUno = uno->scalar<int>("SELECT pg_backend_pid()");
        const int pidDue = due->scalar<int>("SELECT pg_backend_pid()");
        Esiti esiti;
        auto stazione = [](const std::function<void(Connection&)>& comando, Connection& c, std::exception_ptr& e) {
            return std::thread([&comando, &c, &e] {
                try {
                    comando(c);
                } catch (...) {
                    e = std::current_exception();
                }
            });
        };
        std::thread t1 = stazione(prima, *uno, esiti.prima);
        const bool primaTrattenuta = sessioneInAttesa(*osservatore, pidUno);
        std::thread t2 = stazione(seconda, *due, esiti.seconda);
        const bool secondaInAttesa = sessioneInAttesa(*osservatore, pidDue);
        blocco->exec("SELECT pg_advisory_unlock(88)");
        t1.join();
        t2.join();
        db().exec("DROP TRIGGER test_trattieni ON movimenti_magazzino");
        EXPECT_TRUE(primaTrattenuta);
        EXPECT_TRUE(secondaInAttesa);
        return esiti;
    }
    // The message of an EKvaValidation, "modificato" for ERecordModificato, empty for none.
    static QString esito(const std::exception_ptr& e) {
        if (!e) return {};
        try {
            std::rethrow_exception(e);
        } catch (const ERecordModificato&) {
            return "modificato";
        } catch (const EKvaValidation& v) {
            return QString::fromUtf8(v.what());
        } catch (const std::exception& x) {
            return QString("errore: ") + x.what();
        }
    }

    RowSet testata;
    RowSet righe;
};

// A stand-in for the quality subsystem's panel that records what it is asked.
class NonConformitaRegistrata : public FrameNonConformitaDDT {
public:
    void CaricaNonConformita(int) override {}
    bool HaNonConformita() const override { return false; }
    void ProponiNonConformita(int) override { chiamate << "proposte"; }
    bool HaRighe() const override { return true; }
    QVariant IdNcRilevataCorrente() const override { return 77; }
    QVariant IdRncCorrente() const override { return 500; }
    void ScartaModifiche() override { chiamate << "scarta"; }
    void DimenticaRapporto() override { chiamate << "dimentica"; }
    void RicaricaListe() override {}
    QStringList chiamate;
};

TEST_F(IngressoDDTTest, UnitaEMoltiplicatoreDiAcquisto) {
    db().execScript("INSERT INTO articoli (codice_articolo, codice_classe_articolo, codice_unita_misura,"
                    "  codice_um_moltiplicatore, moltiplicatore_di_misura) VALUES ('B1', 'MP', 'PZ', 'N.', 4),"
                    "  ('B2', 'MP', 'PZ', 'PZ', 4), ('B3', 'MP', 'PZ', 'N.', NULL);"
                    "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_um_moltiplicatore)"
                    "  VALUES ('B1', 'F1', 'MIN');");
    struct Caso {
        const char* articolo;
        const char* soggetto;
        const char* unita;
        const char* moltiplicatore;
    };
    for (const Caso& c : {Caso{"A5", "F1", "N.", "5"},   // the supplier's purchase unit
                          {"B1", "F1", "MIN", "4"},      // the supplier's multiplier unit
                          {"B1", "C1", "N.", "4"},       // the article's multiplier unit
                          {"B2", "F1", "PZ", "1"},       // that unit is the stock unit
                          {"B3", "F1", "N.", "1"},       // no multiplier
                          {"A1", "F1", "PZ", "1"}}) {    // the stock unit
        EXPECT_EQ(db().scalar<QString>("SELECT get_unita_misura_acquisto(:a, :s)", {{"a", c.articolo}, {"s", c.soggetto}}),
                  c.unita) << c.articolo << " " << c.soggetto;
        EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(get_moltiplicatore_acquisto(:a, :s))",
                                       {{"a", c.articolo}, {"s", c.soggetto}}),
                  c.moltiplicatore) << c.articolo << " " << c.soggetto;
    }
    EXPECT_TRUE(db().scalar<bool>("SELECT is_causale_attiva('CRA')"));
    EXPECT_FALSE(db().scalar<bool>("SELECT is_causale_attiva('CDT')"));
    EXPECT_FALSE(db().scalar<bool>("SELECT is_causale_attiva('XXX')"));
}

// The checks in the save's order, each on a note missing only that item.
TEST_F(IngressoDDTTest, ControlliDelSalvataggioInOrdine) {
    struct Caso {
        const char* colonna;
        QVariant valore;
        QString messaggio;
    };
    const QDateTime adesso = QDateTime::currentDateTime();
    const QList<Caso> casi = {
        {"codice_bolla", QVariant(), ErroreCodiceDDT},
        {"codice_soggetto", QString(), ErroreFornitore},
        {"codice_causale", QVariant(), ErroreCausale},
        {"responsabile_carico", QVariant(), ErroreOperatore},
        {"data_bolla", QVariant(), ErroreDataDDT},
        {"data_ricevimento", QVariant(), ErroreDataConsegna},
        {"data_ricevimento", adesso.addDays(-3), ErroreDate},   // before the note date
        {"data_bolla", adesso.date().addDays(1), ErroreDate},   // a note from tomorrow
    };
    for (const Caso& c : casi) {
        nuovaNota("CDT", {{"A1", "10"}});
        // Every item from this one on is missing too: the first one is reported.
        bool dopo = false;
        for (const char* col : {"codice_bolla", "codice_soggetto", "codice_causale", "responsabile_carico"}) {
            dopo = dopo || QLatin1String(col) == QLatin1String(c.colonna);
            if (dopo) testata.setValue(0, col, QVariant());
        }
        testata.setValue(0, c.colonna, c.valore);
        EXPECT_EQ(rifiuto([&] { SalvaDDTIngresso(db(), testata, righe); }), c.messaggio) << c.colonna;
    }
    for (const auto& [riga, messaggio] : {std::pair{Riga{"", "10"}, ErroreArticoloRiga + "2"},
                                          std::pair{Riga{"A1", "0"}, ErroreQuantitaRiga + "2"}}) {
        nuovaNota("CDT", {{"A1", "10"}, riga});
        EXPECT_EQ(rifiuto([&] { SalvaDDTIngresso(db(), testata, righe); }), messaggio);
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_ingresso"), 0);
}

// One intake load per row, in the note's unit with the header's causal and the
// discounted price; a second save rewrites it under the same group.
TEST_F(IngressoDDTTest, IlSalvataggioRiscriveICarichiDellAreaIngresso) {
    nuovaNota("CDT", {{"A1", "10", "5.00", "10"}});
    SalvaDDTIngresso(db(), testata, righe);
    EXPECT_EQ(movimenti(), "CDT AI00 10");
    EXPECT_EQ(db().scalar<QString>("SELECT costo_ultimo_mp::text FROM movimenti_magazzino WHERE id_ddt_ingresso = :id",
                                   {{"id", id()}}),
              "4.5000");
    EXPECT_EQ(testata.at(0, "anno").asString(), QString::number(testata.at(0, "data_bolla").asDate().year()));
    const int gruppo = db().scalar<int>("SELECT id_movimento_interno FROM movimenti_magazzino"
                                        " WHERE id_ddt_ingresso = :id",
                                        {{"id", id()}});

    righe.setValue(0, "quantita", QVariant::fromValue(Decimal(12)));
    SalvaDDTIngresso(db(), testata, righe);
    EXPECT_EQ(movimenti(), "CDT AI00 12");
    EXPECT_EQ(db().scalar<int>("SELECT id_movimento_interno FROM movimenti_magazzino WHERE id_ddt_ingresso = :id",
                               {{"id", id()}}),
              gruppo);
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(prezzo_ultimo) FROM articoli_x_fornitore"
                                   " WHERE codice_articolo = 'A1' AND codice_soggetto = 'F1'"),
              "5");

    // A row stored with revision -1 reads as one without revision.
    db().exec("UPDATE ddt_ingresso_righe SET revisione_articolo = -1 WHERE id_ddt_ingresso = :id", {{"id", id()}});
    EXPECT_TRUE(CaricaRighe(db(), id(), "F1", "CDT").value(0, "revisione_articolo").isNull());
}

// Multiplier 5: 10 boxes are 2 pieces out of the intake area and into the
// destination, the note closed with type 2; a traced row writes nothing.
TEST_F(IngressoDDTTest, IngressaEChiudiDivideIlMoltiplicatore) {
    nuovaNota("CDT", {{"A5", "10", "5", "0"}});
    IngressaEChiudi(db(), testata, righe);
    EXPECT_EQ(movimenti(), "CDT AI00 10, 997 AI00 -2, 997 AS00 2");
    // 5 a box, five boxes a piece: the pieces cost 25.
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(costo_ultimo_mp)::text FROM movimenti_magazzino"
                                   " WHERE id_ddt_ingresso = :id AND codice_magazzino = 'AS00'",
                                   {{"id", id()}}),
              "25");
    const RowSet salvata = CaricaTestata(db(), id());
    EXPECT_TRUE(salvata.at(0, "bolla_chiusa").asBoolean());
    EXPECT_EQ(salvata.at(0, "tipo_ingresso_materiali").asInteger(), 2);
    EXPECT_TRUE(Didascalia("B1", salvata.at(0, "data_ricevimento").asDateTime(), true).endsWith(" Sola Lettura"));

    // A negative row moves its pieces back into the intake area.
    nuovaNota("CDT", {{"A5", "-10", "5", "0"}});
    IngressaEChiudi(db(), testata, righe);
    EXPECT_EQ(movimenti(), "CDT AI00 -10, 997 AS00 -2, 997 AI00 2");

    nuovaNota("CDT", {{"A1", "10"}, {"AT", "1"}});
    EXPECT_EQ(rifiuto([&] { IngressaEChiudi(db(), testata, righe); }), AvvisoRigheTracciabili);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_ingresso WHERE id_ddt_ingresso = :id", {{"id", id()}}), 0);
    EXPECT_EQ(movimenti(), "");
}

// "Ingressa e Chiudi DdT" fulfils the order lines it received as "Chiudi Ddt"
// does: a line received in two notes ends fulfilled, nothing left open.
TEST_F(IngressoDDTTest, IngressaEChiudiEvadeLOrdine) {
    auto righeOrdine = [&] {
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || trim_scale(quantita) || ':' || stato_riga,"
                                    " ' ' ORDER BY numero_riga) FROM ordini_fornitori_righe"
                                    " WHERE id_ordine_fornitore = 300");
    };
    nuovaNota("CDT", {{"A1", "10", "5", "0", 300, 1}});
    IngressaEChiudi(db(), testata, righe);
    EXPECT_EQ(righeOrdine(), "1:10:1 2:10:0");
    nuovaNota("CDT", {{"A1", "6", "5", "0", 300, 2}});
    IngressaEChiudi(db(), testata, righe);
    EXPECT_EQ(righeOrdine(), "1:10:1 2:6:1 3:4:0");
    nuovaNota("CDT", {{"A1", "4", "5", "0", 300, 2}});
    IngressaEChiudi(db(), testata, righe);
    EXPECT_EQ(righeOrdine(), "1:10:1 2:6:1 3:4:1");
}

// "Chiudi Ddt": the difference between received and noted as a "998", the
// order line fulfilled, the note closed; 10 of 10 records none.
TEST_F(IngressoDDTTest, ChiudiRegistraDiscordanzeEdEvadeLOrdine) {
    struct Caso {
        const char* articolo;
        const char* ricevuti;
        QString discordanze;
        const char* costo;   // per stock unit
    };
    for (const Caso& c : {Caso{"A1", "8", "998 AI00 -2", "5"}, Caso{"A1", "10", "", "5"},
                          Caso{"A5", "2", "", "25"}}) {   // 10 boxes of 5 are 2 pieces
        // The order line is of the article received.
        db().exec("UPDATE ordini_fornitori_righe SET stato_riga = 0,"
                  " codice_articolo = CASE numero_riga WHEN 1 THEN :articolo ELSE codice_articolo END"
                  " WHERE id_ordine_fornitore = 300",
                  {{"articolo", c.articolo}});
        nuovaNota("CDT", {{c.articolo, "10", "5", "0", 300, 1}});
        SalvaDDTIngresso(db(), testata, righe);
        ricevi(c.ricevuti);
        NonConformitaRegistrata nc;
        ChiudiDDT(db(), id(), &nc, versione());
        EXPECT_EQ(movimenti("codice_causale = '998'"), c.discordanze) << c.articolo << " " << c.ricevuti;
        EXPECT_EQ(nc.chiamate, QStringList{"proposte"});
        if (!c.discordanze.isEmpty()) {
            EXPECT_EQ(db().scalar<int>("SELECT id_nc_rilevata FROM movimenti_magazzino"
                                       " WHERE id_ddt_ingresso = :id AND codice_causale = '998'",
                                       {{"id", id()}}),
                      77);
        }
        EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(costo_ultimo_mp)::text FROM movimenti_magazzino"
                                       " WHERE id_ddt_ingresso = :id AND codice_magazzino = 'AS00'",
                                       {{"id", id()}}),
                  c.costo);
        EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_fornitori_righe"
                                   " WHERE id_ordine_fornitore = 300 AND numero_riga = 1"),
                  1);
        EXPECT_TRUE(CaricaTestata(db(), id()).at(0, "bolla_chiusa").asBoolean());
    }
}

// A failure at the last step takes the discrepancies and the fulfilment back
// and leaves the note open.
TEST_F(IngressoDDTTest, ChiudiFallitoNonLasciaNulla) {
    nuovaNota("CDT", {{"A1", "10", "5", "0", 300, 1}});
    SalvaDDTIngresso(db(), testata, righe);
    ricevi("8");
    db().execScript("CREATE FUNCTION test_rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$ BEGIN RAISE EXCEPTION 'rifiutato'; END $$;"
                    "CREATE TRIGGER test_rifiuta BEFORE UPDATE OF bolla_chiusa ON ddt_ingresso"
                    " FOR EACH ROW EXECUTE FUNCTION test_rifiuta();");
    EXPECT_THROW(ChiudiDDT(db(), id(), nullptr, versione()), EDatabaseError);
    EXPECT_EQ(movimenti("codice_causale = '998'"), "");
    EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_fornitori_righe"
                               " WHERE id_ordine_fornitore = 300 AND numero_riga = 1"),
              0);
    EXPECT_FALSE(CaricaTestata(db(), id()).at(0, "bolla_chiusa").asBoolean());
}

// A line covered in part keeps the covered quantity, fulfilled, and the rest
// becomes a new open line after the order's last.
TEST_F(IngressoDDTTest, EvasioneParzialeDivideLaRiga) {
    nuovaNota("CDT", {{"A1", "6", "5", "0", 300, 2}});
    SalvaDDTIngresso(db(), testata, righe);
    db().exec("SELECT evasione_ordini_da_ingresso_materiali(:id)", {{"id", id()}});
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(numero_riga || ':' || trim_scale(quantita) || ':' || stato_riga"
                                   " || ':' || rif_riga || ':' || (data_operazione IS NOT NULL), ' '"
                                   " ORDER BY numero_riga) FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 300"),
              "1:10:0:1:false 2:6:1:2:true 3:4:0:2:false");
}

// The materials held at the subcontractor are consumed by the pieces
// received, whatever line the row names, each up to what is left; the
// reopening gives them back.
TEST_F(IngressoDDTTest, ScaricoContoLavoroFinoAlDisponibile) {
    struct Caso {
        const char* fabbisogno;
        const char* scarico;
        const char* scaricata;
    };
    for (const Caso& c : {Caso{"3", "-12", "14"}, Caso{"3.75", "-13", "15"}}) {
        db().exec("UPDATE articoli_x_distinta_base SET quantita = CAST(:q AS numeric) WHERE id_distinta = 900",
                  {{"q", c.fabbisogno}});
        db().exec("UPDATE articoli_x_conto_lavoro SET quantita_scaricata = 2 WHERE codice_articolo = 'M1'");
        nuovaNota("CCL", {{"PF", "4", "7", "0", 400, 2}});
        SalvaDDTIngresso(db(), testata, righe);
        ricevi("4");
        ChiudiDDT(db(), id(), nullptr, versione());
        EXPECT_EQ(movimenti("codice_causale = '807'"), QString("807 CL ") + c.scarico) << c.fabbisogno;
        EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo || ' ' || codice_articolo_padre || ' '"
                                       " || coalesce(revisione_articolo_padre::text, 'null') || ' ' || riga_documento"
                                       " FROM movimenti_magazzino WHERE id_ddt_ingresso = :id AND codice_causale = '807'",
                                       {{"id", id()}}),
                  "M1 PF null 1");
        EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || ' ' || trim_scale(quantita_scaricata), ', '"
                                       " ORDER BY codice_articolo) FROM articoli_x_conto_lavoro"),
                  QString("M1 ") + c.scaricata + ", M2 0");

        ApriDDT(db(), id(), nullptr, versione());
        EXPECT_EQ(movimenti("codice_causale IN ('807', '998')"), "");
        EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(quantita_scaricata) FROM articoli_x_conto_lavoro"
                                       " WHERE codice_articolo = 'M1'"),
                  "2");
    }
}

// Reopening a note received with "Ingressa e Chiudi DdT" removes its receipt
// pairs, its non-conformities and the report they leave empty.
TEST_F(IngressoDDTTest, ApriTogliIngressiENonConformita) {
    nuovaNota("CDT", {{"A1", "10", "5", "0"}});
    IngressaEChiudi(db(), testata, righe);
    db().exec("INSERT INTO rapporti_nc (id_rnc) VALUES (500), (501)");
    db().exec("INSERT INTO non_conformita_rilevate (id_rnc, id_nc, id_ddt_ingresso)"
              " VALUES (500, 1, :id), (501, 1, :id), (501, 2, NULL)",
              {{"id", id()}});
    NonConformitaRegistrata nc;
    ApriDDT(db(), id(), &nc, versione());
    EXPECT_EQ(movimenti(), "CDT AI00 10");
    EXPECT_FALSE(CaricaTestata(db(), id()).at(0, "bolla_chiusa").asBoolean());
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_rnc::text, ' ' ORDER BY id_rnc) FROM rapporti_nc"), "501");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate"), 1);
    EXPECT_EQ(nc.chiamate, (QStringList{"scarta", "dimentica"}));
}

// A note with receipts asks first, then goes with its movements and lots.
TEST_F(IngressoDDTTest, EliminaConIngressiTogliMovimentiELotti) {
    nuovaNota("CDT", {{"A1", "10", "5", "0"}});
    SalvaDDTIngresso(db(), testata, righe);
    EXPECT_FALSE(EsistonoIngressi(db(), id()));
    ricevi("4");
    db().exec("INSERT INTO lotti_materiale (codice_articolo, id_ddt_ingresso) VALUES ('A1', :id)", {{"id", id()}});
    EXPECT_TRUE(EsistonoIngressi(db(), id()));
    EXPECT_TRUE(RigaConIngressi(db(), id(), 1, "A1"));
    EXPECT_EQ(DomandaEliminazione("B1"), "Sono stati effettuati ingressi per il DDT, confermare Eliminazione DDT N°B1?");
    TipoDDTIngresso.elimina(db(), id(), versione(), EliminaDDT);
    EXPECT_EQ(movimenti(), "");
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM lotti_materiale) + (SELECT count(*) FROM ddt_ingresso)"
                               " + (SELECT count(*) FROM ddt_ingresso_righe)"),
              0);
}

// Two stations close one note at once: the second waits for the first, then
// is told the note is closed and writes nothing; the movements and the
// subcontractor's consumption are those of one closing.
TEST_F(IngressoDDTTest, SecondaChiusuraRifiutata) {
    struct Caso {
        const char* nome;
        bool ingressaEChiudi;
        QString causale;
        Riga riga;
        const char* ricevuti;   // by a lot receipt before "Chiudi Ddt"
        QString movimenti;
        QString scaricate;
    };
    const QList<Caso> casi = {
        {"Chiudi Ddt", false, "CDT", {"A1", "10", "5", "0"}, "8", "CDT AI00 10, 997 AI00 -8, 997 AS00 8, 998 AI00 -2",
         "M1 2, M2 0"},
        {"Chiudi Ddt conto lavoro", false, "CCL", {"PF", "4", "7", "0", 400, 1}, "4",
         "CCL AI00 4, 997 AI00 -4, 997 AS00 4, 807 CL -12", "M1 14, M2 0"},
        {"Ingressa e Chiudi", true, "CDT", {"A1", "9", "5", "0"}, nullptr, "CDT AI00 9, 997 AI00 -9, 997 AS00 9",
         "M1 2, M2 0"},
        {"Ingressa e Chiudi conto lavoro", true, "CCL", {"PF", "4", "7", "0", 400, 1}, nullptr,
         "CCL AI00 4, 997 AI00 -4, 997 AS00 4, 807 CL -12", "M1 14, M2 0"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        db().exec("UPDATE articoli_x_conto_lavoro SET quantita_scaricata = CASE codice_articolo WHEN 'M1' THEN 2 ELSE 0 END");
        nuovaNota(c.causale, {c.riga});
        SalvaDDTIngresso(db(), testata, righe);
        if (c.ricevuti) ricevi(c.ricevuti);
        riapri(c.causale);
        // Each station's window holds the note as read before either closing.
        RowSet testataUno = testata, righeUno = righe, testataDue = testata, righeDue = righe;
        const QVariant versione = testata.value(0, "versione");
        const int nota = id();
        const Esiti e = dueStazioni(
            [&](Connection& s) {
                if (c.ingressaEChiudi) IngressaEChiudi(s, testataUno, righeUno);
                else ChiudiDDT(s, nota, nullptr, versione);
            },
            [&](Connection& s) {
                if (c.ingressaEChiudi) IngressaEChiudi(s, testataDue, righeDue);
                else ChiudiDDT(s, nota, nullptr, versione);
            });
        EXPECT_EQ(esito(e.prima), "");
        EXPECT_EQ(esito(e.seconda), ErroreDDTChiuso);
        EXPECT_EQ(movimenti(), c.movimenti);
        EXPECT_EQ(scaricate(), c.scaricate);
    }
}

// A delete and a closing of one note at once, each from a copy read before
// either: whichever comes first, the second finds the note changed or gone
// and is refused. No movement is left of a deleted note; a delete from a
// copy read after the closing takes everything the closing wrote with it.
TEST_F(IngressoDDTTest, EliminazioneEChiusuraConcorrenti) {
    for (const bool eliminaPrima : {true, false}) {
        SCOPED_TRACE(eliminaPrima ? "eliminazione prima" : "chiusura prima");
        db().exec("UPDATE articoli_x_conto_lavoro SET quantita_scaricata = CASE codice_articolo WHEN 'M1' THEN 2 ELSE 0 END");
        nuovaNota("CCL", {{"PF", "4", "7", "0", 400, 1}});
        SalvaDDTIngresso(db(), testata, righe);
        ricevi("3");
        const int nota = id();
        const QVariant letta = versione();
        auto elimina = [nota, letta](Connection& s) { TipoDDTIngresso.elimina(s, nota, letta, EliminaDDT); };
        auto chiudi = [nota, letta](Connection& s) { ChiudiDDT(s, nota, nullptr, letta); };
        const Esiti e = eliminaPrima ? dueStazioni(elimina, chiudi) : dueStazioni(chiudi, elimina);
        EXPECT_EQ(esito(e.prima), "");
        EXPECT_EQ(esito(e.seconda), "modificato");
        if (!eliminaPrima) {
            EXPECT_TRUE(CaricaTestata(db(), nota).at(0, "bolla_chiusa").asBoolean());
            EXPECT_EQ(scaricate(), "M1 11, M2 0");
            TipoDDTIngresso.elimina(db(), nota, versione(), EliminaDDT);
        }
        EXPECT_EQ(movimenti(), "");
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_ingresso WHERE id_ddt_ingresso = :id", {{"id", nota}}), 0);
        EXPECT_EQ(scaricate(), "M1 2, M2 0");
    }
}

// Every command on a stored note compares the version its window read and
// the state it needs; a refused command writes nothing.
TEST_F(IngressoDDTTest, ComandiSuUnaCopiaSuperata) {
    nuovaNota("CDT", {{"A1", "10", "5", "0"}});
    SalvaDDTIngresso(db(), testata, righe);
    riapri("CDT");
    const QVariant letta = testata.value(0, "versione");
    ASSERT_FALSE(letta.isNull());
    // Another station changes the note: every copy read before is stale.
    altraConnessione()->exec("UPDATE ddt_ingresso SET note = 'altra stazione' WHERE id_ddt_ingresso = :id",
                             {{"id", id()}});
    const QString prima = movimenti();
    righe.setValue(0, "quantita", QVariant::fromValue(Decimal(12)));
    EXPECT_THROW(SalvaDDTIngresso(db(), testata, righe), ERecordModificato);
    EXPECT_THROW(IngressaEChiudi(db(), testata, righe), ERecordModificato);
    EXPECT_THROW(ChiudiDDT(db(), id(), nullptr, letta), ERecordModificato);
    EXPECT_THROW(TipoDDTIngresso.elimina(db(), id(), letta, EliminaDDT), ERecordModificato);
    EXPECT_EQ(movimenti(), prima);
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(quantita) FROM ddt_ingresso_righe WHERE id_ddt_ingresso = :id",
                                   {{"id", id()}}),
              "10");
    EXPECT_EQ(rifiuto([&] { ApriDDT(db(), id(), nullptr, versione()); }), ErroreDDTAperto);

    // Saved from a fresh copy, the window's copy follows the save.
    riapri("CDT");
    righe.setValue(0, "quantita", QVariant::fromValue(Decimal(12)));
    SalvaDDTIngresso(db(), testata, righe);
    righe.setValue(0, "prezzo_unitario", QVariant::fromValue(Decimal(6)));
    SalvaDDTIngresso(db(), testata, righe);
    EXPECT_EQ(movimenti(), "CDT AI00 12");

    // Closed elsewhere: the save and both closings say so; the reopening
    // compares the version.
    ChiudiDDT(*altraConnessione(), id(), nullptr, versione());
    righe.setValue(0, "quantita", QVariant::fromValue(Decimal(8)));
    EXPECT_EQ(rifiuto([&] { SalvaDDTIngresso(db(), testata, righe); }), ErroreDDTChiuso);
    EXPECT_EQ(rifiuto([&] { IngressaEChiudi(db(), testata, righe); }), ErroreDDTChiuso);
    EXPECT_EQ(rifiuto([&] { ChiudiDDT(db(), id(), nullptr, versione()); }), ErroreDDTChiuso);
    EXPECT_THROW(ApriDDT(db(), id(), nullptr, testata.value(0, "versione")), ERecordModificato);
    EXPECT_EQ(movimenti(), "CDT AI00 12, 998 AI00 -12");

    // Gone: the closing raises instead of writing for a note that is no more.
    const QVariant ultima = versione();
    TipoDDTIngresso.elimina(db(), id(), ultima, EliminaDDT);
    EXPECT_THROW(ChiudiDDT(db(), id(), nullptr, ultima), ERecordModificato);
    EXPECT_THROW(TipoDDTIngresso.elimina(db(), id(), ultima, EliminaDDT), ERecordModificato);
    EXPECT_EQ(movimenti(), "");
}

// A note received through the receipt window by another station meanwhile
// is not received again with "Ingressa e Chiudi DdT": that receipt stays.
TEST_F(IngressoDDTTest, IngressaEChiudiDopoUnRicevimentoDaUnAltraStazione) {
    nuovaNota("CDT", {{"A1", "10", "5", "0"}});
    SalvaDDTIngresso(db(), testata, righe);
    riapri("CDT");
    riceviConPasso("A1", "4");
    const QString ricevute = giacenze();
    EXPECT_THROW(IngressaEChiudi(db(), testata, righe), ERecordModificato);
    riapri("CDT");   // read again after that receipt
    EXPECT_EQ(rifiuto([&] { IngressaEChiudi(db(), testata, righe); }), AvvisoRigheTracciabili);
    EXPECT_EQ(giacenze(), ricevute);
    EXPECT_FALSE(CaricaTestata(db(), id()).at(0, "bolla_chiusa").asBoolean());
}

// Deleting a closed subcontracting note gives back to the order's materials
// what its closing consumed, with its movements, and opens again the order
// line it fulfilled, whichever closing it was.
TEST_F(IngressoDDTTest, EliminaNotaContoLavoroChiusaRestituisceIMateriali) {
    for (const bool ingressaEChiudi : {false, true}) {
        SCOPED_TRACE(ingressaEChiudi ? "Ingressa e Chiudi" : "Chiudi Ddt");
        db().exec("UPDATE articoli_x_conto_lavoro SET quantita_scaricata = CASE codice_articolo WHEN 'M1' THEN 2 ELSE 0 END");
        nuovaNota("CCL", {{"PF", "4", "7", "0", 400, 1}});
        if (ingressaEChiudi) {
            IngressaEChiudi(db(), testata, righe);
        } else {
            SalvaDDTIngresso(db(), testata, righe);
            ricevi("4");
            ChiudiDDT(db(), id(), nullptr, versione());
        }
        ASSERT_EQ(scaricate(), "M1 14, M2 0");
        ASSERT_EQ(statoRiga(400, 1), 1);
        TipoDDTIngresso.elimina(db(), id(), versione(), EliminaDDT);
        EXPECT_EQ(scaricate(), "M1 2, M2 0");
        EXPECT_EQ(movimenti(), "");
        EXPECT_EQ(statoRiga(400, 1), 0);
    }
}

// Another station changes the order's material while the note is deleted:
// the delete waits for it and gives the consumption back to the material as
// it now stands, instead of passing over the row that moved.
TEST_F(IngressoDDTTest, EliminaRestituisceIMaterialiCambiatiDaUnAltraStazione) {
    nuovaNota("CCL", {{"PF", "4", "7", "0", 400, 1}});
    SalvaDDTIngresso(db(), testata, righe);
    ricevi("4");
    ChiudiDDT(db(), id(), nullptr, versione());
    ASSERT_EQ(scaricate(), "M1 14, M2 0");
    auto stazione = altraConnessione();
    UnitOfWork suaModifica(*stazione);
    stazione->exec("UPDATE articoli_x_conto_lavoro SET qta_conto_deposito = 6 WHERE codice_articolo = 'M1'");
    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, suaModifica, [&, letta = versione()] { TipoDDTIngresso.elimina(db(), id(), letta, EliminaDDT); });
    ASSERT_TRUE(esito.inAttesa);
    ASSERT_FALSE(esito.errore);
    EXPECT_EQ(scaricate(), "M1 2, M2 0");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(qta_conto_deposito)::text FROM articoli_x_conto_lavoro"
                                   " WHERE codice_articolo = 'M1'"),
              "6");
}

// Quality executed a disposition (with its "702" movements) on a
// non-conformity found at the note's receipt: reopening is refused, naming
// it, and deletes nothing; a disposition not executed yet lets it reopen.
TEST_F(IngressoDDTTest, ApriRifiutatoDopoUnaDisposizioneEseguita) {
    nuovaNota("CDT", {{"A1", "10", "5", "0"}});
    IngressaEChiudi(db(), testata, righe);
    db().exec("INSERT INTO rapporti_nc (id_rnc) VALUES (500)");
    db().exec("INSERT INTO non_conformita_rilevate (id_nc_rilevata, id_rnc, id_nc, id_ddt_ingresso, codice_articolo)"
              " VALUES (900, 500, 1, :id, 'A1')",
              {{"id", id()}});
    db().exec("INSERT INTO rapporti_nc_disposizioni (id_nc_rilevata, id_disposizione, id_rnc, id_nc, effettuata)"
              " VALUES (900, 1, 500, 1, true)");
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_causale, codice_magazzino, quantita_movimento,"
              " id_ddt_ingresso, id_nc_rilevata) VALUES ('A1', '702', 'AS00', -2, :id, 900),"
              " ('A1', '702', 'SC00', 2, :id, 900)",
              {{"id", id()}});
    const QString prima = movimenti();
    NonConformitaRegistrata nc;
    EXPECT_EQ(rifiuto([&] { ApriDDT(db(), id(), &nc, versione()); }), ErroreNonConformitaTrattata(900, 500));
    EXPECT_EQ(ErroreNonConformitaTrattata(900, 500),
              "Impossibile aprire il DdT: la non conformità n° 900 (rapporto n° 500) è già stata trattata dalla "
              "Qualità con una disposizione eseguita");
    EXPECT_TRUE(CaricaTestata(db(), id()).at(0, "bolla_chiusa").asBoolean());
    EXPECT_EQ(movimenti(), prima);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate"), 1);
    EXPECT_TRUE(nc.chiamate.isEmpty());

    db().exec("UPDATE rapporti_nc_disposizioni SET effettuata = false");
    db().exec("DELETE FROM movimenti_magazzino WHERE codice_causale = '702'");
    ApriDDT(db(), id(), &nc, versione());
    EXPECT_FALSE(CaricaTestata(db(), id()).at(0, "bolla_chiusa").asBoolean());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate"), 0);
}

// A lot receipt of 4 of 10 from the intake area survives the note's next
// save (a price changed, a row added): the intake area keeps 6, the lot
// nothing in it; the receipt names its row, so the closing values it and
// records as discrepancies only what did not arrive.
TEST_F(IngressoDDTTest, IlSalvataggioLasciaIRicevimentiInLotti) {
    db().exec("UPDATE ordini_fornitori_righe SET codice_articolo = 'AT'"
              " WHERE id_ordine_fornitore = 300 AND numero_riga = 1");
    nuovaNota("CDT", {{"AT", "10", "5", "0", 300, 1}});
    SalvaDDTIngresso(db(), testata, righe);
    riceviConPasso("AT", "4");
    EXPECT_EQ(giacenze(), "AT AI00 - 6, AT AS00 L 4");
    EXPECT_TRUE(RigaConIngressi(db(), id(), 1, "AT"));

    riapri("CDT");
    righe.setValue(0, "prezzo_unitario", QVariant::fromValue(Decimal(6)));
    const int nuova = righe.appendRow();
    righe.setValue(nuova, "numero_riga", 2);
    righe.setValue(nuova, "codice_articolo", "A1");
    righe.setValue(nuova, "quantita", QVariant::fromValue(Decimal(5)));
    SalvaDDTIngresso(db(), testata, righe);
    EXPECT_EQ(giacenze(), "A1 AI00 - 5, AT AI00 - 6, AT AS00 L 4");

    ChiudiDDT(db(), id(), nullptr, versione());
    EXPECT_EQ(movimenti("codice_causale = '998'"), "998 AI00 -5, 998 AI00 -6");
    EXPECT_EQ(giacenze(), "AT AS00 L 4");
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(costo_ultimo_mp) FROM movimenti_magazzino"
                                   " WHERE id_ddt_ingresso = :id AND codice_magazzino = 'AS00'",
                                   {{"id", id()}}),
              "6");
}

// Row 1 of three deleted after a lot receipt on row 3: the save renumbers
// the receipt's movements with their row, which still cannot be deleted, and
// the closing values the receipt.
TEST_F(IngressoDDTTest, RinumerareLeRigheRinumeraIMovimenti) {
    nuovaNota("CDT", {{"A1", "2", "1", "0"}, {"A5", "5", "2", "0"}, {"AT", "3", "4", "0"}});
    SalvaDDTIngresso(db(), testata, righe);
    riceviConPasso("AT", "3");
    riapri("CDT");
    righe.deleteRow(0);
    int ultimo = 0;
    ASSERT_TRUE(rinumera(righe, ultimo));
    SalvaDDTIngresso(db(), testata, righe);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(DISTINCT riga_documento::text, ' ') FROM movimenti_magazzino"
                                   " WHERE id_ddt_ingresso = :id AND codice_articolo = 'AT'",
                                   {{"id", id()}}),
              "2");
    EXPECT_TRUE(RigaConIngressi(db(), id(), 2, "AT"));
    EXPECT_FALSE(RigaConIngressi(db(), id(), 1, "A5"));

    ChiudiDDT(db(), id(), nullptr, versione());
    EXPECT_EQ(db().scalar<QString>("SELECT trim_scale(costo_ultimo_mp) FROM movimenti_magazzino"
                                   " WHERE id_ddt_ingresso = :id AND codice_magazzino = 'AS00'",
                                   {{"id", id()}}),
              "4");
    EXPECT_EQ(movimenti("codice_causale = '998'"), "998 AI00 -1");   // 5 boxes of A5 are 1 piece
}

// A row whose goods were received into lots cannot be deleted, in either
// mode: direct onto the note's row, or direct before the note had rows and
// then confirmed into them.
TEST_F(IngressoDDTTest, RigaConIngressiInLottiInOgniModo) {
    nuovaNota("CDT", {{"AT", "3", "4", "0"}});
    SalvaDDTIngresso(db(), testata, righe);
    riceviConPasso("AT", "2", false);
    EXPECT_TRUE(RigaConIngressi(db(), id(), 1, "AT"));

    nuovaNota("CDT", {});
    SalvaDDTIngresso(db(), testata, righe);
    riceviConPasso("AT", "2", false);
    ASSERT_EQ(ingresso_materiali::ConfermaIngresso(db(), id()), 1);
    EXPECT_TRUE(RigaConIngressi(db(), id(), 1, "AT"));

    // The confirmation's load of "AI00" is the rows': a save rewrites it,
    // and the intake area stays empty.
    riapri("CDT");
    righe.setValue(0, "prezzo_unitario", QVariant::fromValue(Decimal(4)));
    SalvaDDTIngresso(db(), testata, righe);
    EXPECT_EQ(giacenze(), "AT AS00 L 2");
}

// A save writes only what changed: another station's save of one row leaves
// the header as it was. A copy read before it is refused all the same, on
// save and on delete, and writes nothing: its intake loads would otherwise
// be rewritten from its rows, against the row the other station saved.
TEST_F(IngressoDDTTest, CopiaSuperataDaUnaRigaCambiataAltrove) {
    nuovaNota("CDT", {{"A1", "10", "5", "0"}, {"A1", "4", "5", "0"}});
    SalvaDDTIngresso(db(), testata, righe);
    riapri("CDT");
    const QVariant letta = testata.value(0, "versione");
    auto stazione = altraConnessione();
    RowSet suaTestata = CaricaTestata(*stazione, id());
    RowSet sueRighe = CaricaRighe(*stazione, id(), "F1", "CDT");
    sueRighe.setValue(1, "quantita", QVariant::fromValue(Decimal(6)));
    SalvaDDTIngresso(*stazione, suaTestata, sueRighe);
    ASSERT_EQ(movimenti(), "CDT AI00 10, CDT AI00 6");

    testata.setValue(0, "note", "questa stazione");
    EXPECT_THROW(SalvaDDTIngresso(db(), testata, righe), ERecordModificato);
    EXPECT_THROW(TipoDDTIngresso.elimina(db(), id(), letta, EliminaDDT), ERecordModificato);
    EXPECT_EQ(movimenti(), "CDT AI00 10, CDT AI00 6");
    EXPECT_TRUE(CaricaTestata(db(), id()).at(0, "note").isNull());

    // A save that arrives while the other station's save holds the note
    // waits for it, then finds the note changed.
    riapri("CDT");
    testata.setValue(0, "note", "questa stazione");
    UnitOfWork altra(*stazione);
    stazione->exec("SELECT 1 FROM ddt_ingresso WHERE id_ddt_ingresso = :id FOR UPDATE", {{"id", id()}});
    stazione->exec("UPDATE ddt_ingresso_righe SET quantita = 7 WHERE id_ddt_ingresso = :id AND numero_riga = 2",
                   {{"id", id()}});
    auto osservatore = altraConnessione();
    const DopoLAltraStazione attesa =
        dopoLAltraStazione(db(), *osservatore, altra, [&] { SalvaDDTIngresso(db(), testata, righe); });
    EXPECT_TRUE(attesa.inAttesa) << "il salvataggio non ha atteso il blocco della nota";
    EXPECT_EQ(esito(attesa.errore), "modificato");
    EXPECT_TRUE(CaricaTestata(db(), id()).at(0, "note").isNull());
}

// The direct receipt's confirmation writes the note's rows alone: a copy
// read before it is refused, and the confirmation's intake movements stay
// (the copy, without rows, would rewrite the note's intake load away).
TEST_F(IngressoDDTTest, CopiaLettaPrimaDellaConfermaDellIngressoDiretto) {
    nuovaNota("CDT", {});
    SalvaDDTIngresso(db(), testata, righe);
    riceviConPasso("AT", "2", false);
    riapri("CDT");
    ASSERT_EQ(ingresso_materiali::ConfermaIngresso(*altraConnessione(), id()), 1);
    ASSERT_EQ(giacenze(), "AT AS00 L 2");
    testata.setValue(0, "note", "questa stazione");
    EXPECT_THROW(SalvaDDTIngresso(db(), testata, righe), ERecordModificato);
    EXPECT_EQ(giacenze(), "AT AS00 L 2");
}

// The window's save when only the non-conformities changed is the note's
// save too: a copy read before another station changed the note is refused
// and the frame's part writes nothing; the list of a note closed meanwhile,
// read again, is saved.
TEST_F(IngressoDDTTest, SalvataggioDelleSoleNonConformitaSuUnaCopiaSuperata) {
    nuovaNota("CDT", {{"A1", "10", "5", "0"}});
    SalvaDDTIngresso(db(), testata, righe);
    riapri("CDT");
    gestione::SalvataggioGestione s;
    s.impostaChiave(
        "id_ddt_ingresso", [this] { return testata.value(0, "id_ddt_ingresso"); },
        [](UnitOfWork& uow) { return QVariant(NuovoIdDDT(uow.db())); });
    ImpostaSalvataggio(s, db(), &testata, &righe);
    int scritte = 0;
    gestione::ParteSalvataggio nonConformita;
    nonConformita.nome = QStringLiteral("non_conformita");
    nonConformita.modificata = [] { return true; };
    nonConformita.scrivi = [&scritte](UnitOfWork&, gestione::ChiaviRecord&) { ++scritte; };
    s.aggiungi(nonConformita);
    // As the window's base saves it: the lock and the copy's version alone,
    // since header and rows are as read.
    const auto salvaComeLaFinestra = [&](const QVariant& versioneLetta) {
        EXPECT_TRUE(SoloNonConformita(testata, righe));
        TipoDDTIngresso.salvaCorredo(db(), TipoDDTIngresso.chiaveDi(id()), versioneLetta,
                                     [&](const DocumentoBloccato& ddt) { return s.scrivi(ddt.uow()); });
    };

    const QVariant letta = versione();
    altraConnessione()->exec("UPDATE ddt_ingresso SET note = 'altra stazione' WHERE id_ddt_ingresso = :id",
                             {{"id", id()}});
    EXPECT_THROW(salvaComeLaFinestra(letta), ERecordModificato);
    EXPECT_EQ(scritte, 0);

    ChiudiDDT(*altraConnessione(), id(), nullptr, versione());
    riapri("CDT");
    EXPECT_NO_THROW(salvaComeLaFinestra(versione()));
    EXPECT_EQ(scritte, 1);
}

}  // namespace

namespace {

// What a closing takes as received is the note's own receipt. A scrap
// disposition of 1 of the 4 pieces received (into the scrap article SF) and
// the sectioning of a received lot of 12 into other articles carry the
// note's id, but move goods that had arrived: the closing records no
// discrepancy, leaves nothing in the intake area and consumes the
// subcontractor's materials by the 4 pieces that came (3 M1 each).
TEST_F(IngressoDDTTest, LaChiusuraContaSoloIlRicevimento) {
    db().execScript("INSERT INTO articoli (codice_articolo, codice_classe_articolo, codice_unita_misura)"
                    "  VALUES ('SF', 'MP', 'PZ');"
                    "INSERT INTO rapporti_nc (id_rnc) VALUES (500);");
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* scarico;
        const char* scaricate;
    };
    const std::vector<Caso> casi = {
        {"scarto di una disposizione",
         [&] {
             nuovaNota("CCL", {{"PF", "4", "7", "0", 400, 1}});
             SalvaDDTIngresso(db(), testata, righe);
             ricevi("4");
             db().exec("INSERT INTO non_conformita_rilevate (id_nc_rilevata, id_rnc, id_nc, id_ddt_ingresso,"
                       " codice_articolo) VALUES (900, 500, 1, :id, 'PF')",
                       {{"id", id()}});
             db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_causale, codice_magazzino,"
                       " quantita_movimento, id_ddt_ingresso, id_nc_rilevata) VALUES"
                       " ('SF', '702', 'SC00', 1, :id, 900), ('PF', '702', 'AS00', -1, :id, 900)",
                       {{"id", id()}});
         },
         "807 CL -12", "M1 14, M2 0"},
        {"lotto sezionato",
         [&] {
             nuovaNota("CDT", {{"AT", "12", "5", "0"}});
             SalvaDDTIngresso(db(), testata, righe);
             riceviConPasso("AT", "12");
             db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_causale, codice_magazzino,"
                       " quantita_movimento, id_ddt_ingresso, id_lotto_materiale)"
                       " SELECT x.articolo, '800', 'AS00', x.q, :id, CASE WHEN x.articolo = 'AT' THEN l.id_lotto_materiale END"
                       "   FROM lotti_materiale l,"
                       "        (VALUES ('AT', -12), ('M1', 4), ('M1', 4), ('M2', 4)) AS x(articolo, q)"
                       "  WHERE l.id_ddt_ingresso = :id",
                       {{"id", id()}});
         },
         "", "M1 2, M2 0"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        db().execScript("DELETE FROM movimenti_magazzino; DELETE FROM non_conformita_rilevate;"
                        "DELETE FROM lotti_materiale; DELETE FROM ddt_ingresso;"
                        "UPDATE articoli_x_conto_lavoro SET quantita_scaricata ="
                        "  CASE codice_articolo WHEN 'M1' THEN 2 ELSE 0 END;");
        c.prepara();
        ChiudiDDT(db(), id(), nullptr, versione());
        EXPECT_EQ(movimenti("codice_causale = '998'"), "");
        EXPECT_EQ(db().scalar<QString>("SELECT coalesce(trim_scale(sum(quantita_movimento)), '0')"
                                       " FROM movimenti_magazzino WHERE id_ddt_ingresso = :id AND codice_magazzino = 'AI00'",
                                       {{"id", id()}}),
                  "0");
        EXPECT_EQ(movimenti("codice_causale = '807'"), c.scarico);
        EXPECT_EQ(scaricate(), c.scaricate);
    }
}

// PF bought from F1 with multiplier 2: the row of 4 is received as 2 pieces
// in stock, and the subcontractor's materials are consumed by those 2 (3 M1
// each), as the receipt counts them, not by the row's 4.
TEST_F(IngressoDDTTest, ScaricoContoLavoroInUnitaDiMagazzino) {
    db().execScript("UPDATE articoli SET moltiplicatore_di_misura = 2 WHERE codice_articolo = 'PF';"
                    "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_unita_misura_acquisto)"
                    "  VALUES ('PF', 'F1', 'N.');");
    nuovaNota("CCL", {{"PF", "4", "7", "0", 400, 1}});
    IngressaEChiudi(db(), testata, righe);
    EXPECT_EQ(movimenti("codice_causale IN ('997', '807')"), "997 AI00 -2, 997 AS00 2, 807 CL -6");
    EXPECT_EQ(scaricate(), "M1 8, M2 0");
}

// Order 300's lines as "line:quantity:state:rif_riga".
QString righeOrdine300(Connection& db) {
    return db.scalar<QString>("SELECT string_agg(numero_riga || ':' || trim_scale(quantita) || ':' || stato_riga"
                              " || ':' || rif_riga, ' ' ORDER BY numero_riga)"
                              " FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 300");
}

// A note is deleted while another station saves a note naming the remainder
// its closing split off: the delete waits for the save's lock on the order
// and then leaves the remainder, whose family the second note goes on to
// fulfil (line 1 first).
TEST_F(IngressoDDTTest, UnRestoNominatoDaUnaNotaSalvataResta) {
    nuovaNota("CDT", {{"A1", "6", "5", "0", 300, 1}});
    IngressaEChiudi(db(), testata, righe);
    const int primaNota = id();
    ASSERT_EQ(righeOrdine300(db()), "1:6:1:1 2:10:0:2 3:4:0:1");

    nuovaNota("CDT", {{"A1", "4", "5", "0", 300, 3}});
    const Esiti e = dueStazioni([&](Connection& s) { SalvaDDTIngresso(s, testata, righe); },
                                [&, letta = versioneDi(primaNota)](Connection& s) { TipoDDTIngresso.elimina(s, primaNota, letta, EliminaDDT); });
    EXPECT_EQ(esito(e.prima), "");
    EXPECT_EQ(esito(e.seconda), "");
    EXPECT_EQ(righeOrdine300(db()), "1:6:0:1 2:10:0:2 3:4:0:1");

    riapri("CDT");
    IngressaEChiudi(db(), testata, righe);
    EXPECT_EQ(righeOrdine300(db()), "1:4:1:1 2:10:0:2 3:4:0:1 4:2:0:1");
}

// A second station builds a note on the remainder the first note's closing
// split off; meanwhile the first note, reopened, is closed again, which
// takes that remainder back and splits off a new one. The second note's save
// waits for the order the closing holds, then finds the line gone: refused,
// naming its row, nothing of it written; the first closing stands.
TEST_F(IngressoDDTTest, SalvataggioSuUnaRigaDOrdineToltaNelFrattempoRifiutato) {
    nuovaNota("CDT", {{"A1", "6", "5", "0", 300, 1}});
    IngressaEChiudi(db(), testata, righe);
    const int primaNota = id();
    ASSERT_EQ(righeOrdine300(db()), "1:6:1:1 2:10:0:2 3:4:0:1");
    ApriDDT(db(), primaNota, nullptr, versione());

    nuovaNota("CDT", {{"A1", "4", "5", "0", 300, 3}});
    const int secondaNota = id();
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork chiusura(*stazione);
    stazione->exec("SELECT 1 FROM ddt_ingresso WHERE id_ddt_ingresso = :id FOR UPDATE", {{"id", primaNota}});
    stazione->exec("SELECT chiudi_ddt_ingresso(:id)", {{"id", primaNota}});
    const DopoLAltraStazione esito =
        dopoLAltraStazione(db(), *osservatore, chiusura, [&] { SalvaDDTIngresso(db(), testata, righe); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio().toStdString(), ErroreRigaOrdineMancante("1", "300", "3").toStdString());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_ingresso WHERE id_ddt_ingresso = :id", {{"id", secondaNota}}),
              0);
    EXPECT_EQ(movimenti(), "");
    EXPECT_EQ(righeOrdine300(db()), "1:6:1:1 2:10:0:2 4:4:0:1");
    EXPECT_EQ(ErroreRigaOrdineMancante("1", "300", "3"),
              "Impossibile salvare il DdT: la riga n° 1 indica la riga 3 dell'ordine fornitore 300, che non esiste "
              "più; indicare di nuovo la riga d'ordine");
}

// A remainder taken back with its note keeps its number to itself: the next
// remainder of the order, of another article, is numbered after it. A note
// still naming the line taken back is refused by its save, as "Ingressa e
// Chiudi DdT" saves it first; a stored row naming a line of another
// article, or a line gone since the note was saved, is refused by either
// closing, naming its row, and nothing is fulfilled.
TEST_F(IngressoDDTTest, LaChiusuraEvadeLaRigaDOrdineCheIndica) {
    db().exec("UPDATE ordini_fornitori_righe SET codice_articolo = 'M1'"
              " WHERE id_ordine_fornitore = 300 AND numero_riga = 2");
    nuovaNota("CDT", {{"A1", "6", "5", "0", 300, 1}});
    IngressaEChiudi(db(), testata, righe);
    const int primaNota = id();
    // Another window picks the remainder before the first note goes.
    nuovaNota("CDT", {{"A1", "4", "5", "0", 300, 3}});
    const RowSet testataSulResto = testata, righeSulResto = righe;
    TipoDDTIngresso.elimina(db(), primaNota, versioneDi(primaNota), EliminaDDT);
    ASSERT_EQ(righeOrdine300(db()), "1:10:0:1 2:10:0:2");

    nuovaNota("CDT", {{"M1", "4", "5", "0", 300, 2}});
    IngressaEChiudi(db(), testata, righe);
    const QString evase = "1:10:0:1 2:4:1:2 4:6:0:2";
    EXPECT_EQ(righeOrdine300(db()), evase);
    EXPECT_EQ(of::ultimoNumeroRiga(db(), 300), 4);

    for (const bool ingressaEChiudi : {true, false}) {
        SCOPED_TRACE(ingressaEChiudi ? "Ingressa e Chiudi" : "salvataggio");
        testata = testataSulResto;
        righe = righeSulResto;
        EXPECT_EQ(rifiuto([&] {
                      if (ingressaEChiudi) IngressaEChiudi(db(), testata, righe);
                      else SalvaDDTIngresso(db(), testata, righe);
                  }).toStdString(),
                  ErroreRigaOrdineMancante("1", "300", "3").toStdString());
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_ingresso WHERE id_ddt_ingresso = :id", {{"id", id()}}), 0);
        EXPECT_EQ(righeOrdine300(db()), evase);
    }

    struct Caso {
        const char* nome;
        int rigaOrdine;
        std::function<void()> dopoIlSalvataggio;
        QString errore, erroreIngressaEChiudi;
    };
    const std::vector<Caso> casi = {
        {"riga di un altro articolo", 2, [] {}, ErroreRigaOrdineAltroArticolo("1", "A1", "300", "2", "M1"),
         ErroreRigaOrdineAltroArticolo("1", "A1", "300", "2", "M1")},
        {"riga tolta dopo il salvataggio", 1,
         [this] {
             db().exec("DELETE FROM ordini_fornitori_righe WHERE id_ordine_fornitore = 300 AND numero_riga = 1");
         },
         ErroreRigaOrdineTolta("1", "300", "1"), ErroreRigaOrdineMancante("1", "300", "1")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        nuovaNota("CDT", {{"A1", "4", "5", "0", 300, c.rigaOrdine}});
        SalvaDDTIngresso(db(), testata, righe);
        c.dopoIlSalvataggio();
        const QString lineePrima = righeOrdine300(db());
        ricevi("4");
        EXPECT_EQ(rifiuto([&] { ChiudiDDT(db(), id(), nullptr, versione()); }).toStdString(), c.errore.toStdString());
        riapri("CDT");
        EXPECT_EQ(rifiuto([&] { IngressaEChiudi(db(), testata, righe); }).toStdString(),
                  c.erroreIngressaEChiudi.toStdString());
        EXPECT_EQ(righeOrdine300(db()), lineePrima);
        EXPECT_FALSE(CaricaTestata(db(), id()).at(0, "bolla_chiusa").asBoolean());
        EXPECT_EQ(movimenti("codice_causale = '998'"), "");
    }
    EXPECT_EQ(ErroreRigaOrdineTolta("1", "300", "3"),
              "Impossibile chiudere il DdT: la riga n° 1 indica la riga 3 dell'ordine fornitore 300, che non esiste "
              "più; indicare di nuovo la riga d'ordine");
}

// The receipt commands an open note allows follow its type and whether it has rows.
TEST(ComandiRicevimentoDDT, PerTipoERighe) {
    using C = ComandiRicevimento;
    const struct {
        int righe, tipo;
        std::optional<C> atteso;
    } casi[] = {
        {2, 0, C{.ingresso = true, .ingressaEChiudi = true}},
        {2, 1, C{.ingresso = true, .chiudi = true}},
        {2, 3, C{.ingresso = true, .chiudi = true}},
        {2, 2, C{.ingressaEChiudi = true}},
        {2, 7, std::nullopt},
        {0, 0, C{.diretto = true}},
        {0, 3, C{.diretto = true}},
        {0, 1, std::nullopt},
        {0, 2, std::nullopt},
    };
    for (const auto& c : casi) EXPECT_TRUE(comandiRicevimento(c.righe, c.tipo) == c.atteso) << c.righe << " " << c.tipo;
}

TEST_F(IngressoDDTTest, TitoloDelPannelloOrdiniSecondoLaCausale) {
    nuovaNota("CCL", {});
    EXPECT_EQ(TitoloPannelloOrdini(db(), testata, false, true, "Fornitore Uno"),
              "Registro Ordini Conto Lavoro per Fornitore Fornitore Uno");
    EXPECT_EQ(TitoloPannelloOrdini(db(), testata, false, false, "Fornitore Uno"), "Registro Ordini Fornitore");
    EXPECT_EQ(TitoloPannelloOrdini(db(), testata, true, true, "Fornitore Uno"), "Registro Ordini Clienti");
    testata.setValue(0, "codice_causale", "CDT");
    EXPECT_EQ(TitoloPannelloOrdini(db(), testata, false, true, "Fornitore Uno"), "Registro Ordini Fornitori");
    testata.setValue(0, "codice_causale", QVariant());
    EXPECT_EQ(TitoloPannelloOrdini(db(), testata, false, true, "Fornitore Uno"), "Registro Ordini Fornitori");
}

// An article dropped fills the current row only while it is a new row without article.
TEST_F(IngressoDDTTest, ArticoloTrascinatoSullaRigaNuovaSenzaArticolo) {
    nuovaNota("CDT", {{"A1", "1"}});
    const int vuota = righe.appendRow();
    EXPECT_EQ(rigaPerArticolo(righe, vuota), vuota);
    EXPECT_EQ(rigaPerArticolo(righe, 0), -1);
    EXPECT_EQ(rigaPerArticolo(righe, -1), -1);
    righe.commitUpdates();
    EXPECT_EQ(rigaPerArticolo(righe, vuota), -1);
}

}  // namespace
