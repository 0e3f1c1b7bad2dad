#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "support/DbTest.h"
#include <functional>
#include <gtest/gtest.h>

using namespace ingresso_ddt;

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
        db().exec("UPDATE ordini_fornitori_righe SET stato_riga = 0 WHERE id_ordine_fornitore = 300");
        nuovaNota("CDT", {{c.articolo, "10", "5", "0", 300, 1}});
        SalvaDDTIngresso(db(), testata, righe);
        ricevi(c.ricevuti);
        NonConformitaRegistrata nc;
        ChiudiDDT(db(), id(), &nc);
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
    EXPECT_THROW(ChiudiDDT(db(), id()), EDatabaseError);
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
        ChiudiDDT(db(), id());
        EXPECT_EQ(movimenti("codice_causale = '807'"), QString("807 CL ") + c.scarico) << c.fabbisogno;
        EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo || ' ' || codice_articolo_padre || ' '"
                                       " || coalesce(revisione_articolo_padre::text, 'null') || ' ' || riga_documento"
                                       " FROM movimenti_magazzino WHERE id_ddt_ingresso = :id AND codice_causale = '807'",
                                       {{"id", id()}}),
                  "M1 PF null 1");
        EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || ' ' || trim_scale(quantita_scaricata), ', '"
                                       " ORDER BY codice_articolo) FROM articoli_x_conto_lavoro"),
                  QString("M1 ") + c.scaricata + ", M2 0");

        ApriDDT(db(), id());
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
    ApriDDT(db(), id(), &nc);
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
    EliminaDDT(db(), id());
    EXPECT_EQ(movimenti(), "");
    EXPECT_EQ(db().scalar<int>("SELECT (SELECT count(*) FROM lotti_materiale) + (SELECT count(*) FROM ddt_ingresso)"
                               " + (SELECT count(*) FROM ddt_ingresso_righe)"),
              0);
}

}  // namespace
