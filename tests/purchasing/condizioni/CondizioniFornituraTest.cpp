#include "purchasing/condizioni/CondizioniFornitura.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "purchasing/condizioni/TFormControlloConfermaOrdineFornitore.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace cf = condizioni_fornitura;

namespace {

// Supplier F1 (term 30GG, method RB) and F2; order 100 of F1 with the same
// payment. Articles, by what the review must make of them:
//   A1  50 at 10 against breaks 1 (10) and 100 (8), F1 principal: in line;
//   A2  50 at 9 against breaks 1 (10) and 100 (8), F1 principal: compared with break 1;
//   A3  no supplier row, F2 principal elsewhere: listed without supplier price;
//   A4  50 against a single break 100: not listed;
//   A5  30 + 30 at 5 against breaks 1 (6) and 50 (5), F1 principal: compared with break 50, in line;
//   A6  a line still to be confirmed (state 9): not read.
class CondizioniFornituraTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG'), ('60GG');"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('RB', 'Ricevuta bancaria'), ('BB', 'Bonifico');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo,"
            "  codice_termine_pagamento, codice_modalita_pagamento)"
            "  VALUES ('F1', 'Fornitore Uno', true, true, '30GG', 'RB'), ('F2', 'Fornitore Due', true, true, NULL, NULL);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  SELECT 'A' || i, 'Articolo ' || i, 'MP', 'PZ' FROM generate_series(1, 6) i;"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, principale, codice_articolo_fornitore)"
            "  VALUES ('A1', 'F1', true, 'X1'), ('A2', 'F1', true, NULL), ('A4', 'F1', true, NULL),"
            "  ('A5', 'F1', true, NULL), ('A3', 'F2', true, NULL), ('A1', 'F2', false, NULL);"
            "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, quantita_da, prezzo_fornitore,"
            "  sconto_fornitore) VALUES ('A1', 'F1', 1, 10, 0), ('A1', 'F1', 100, 8, 0), ('A2', 'F1', 1, 10, 0),"
            "  ('A2', 'F1', 100, 8, 0), ('A4', 'F1', 100, 7, 0), ('A5', 'F1', 1, 6, 0), ('A5', 'F1', 50, 5, NULL);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, termini_pagamento,"
            "  modalita_pagamento) VALUES (100, 'F1', '2025-03-10', '30GG', 'RB');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
            "  prezzo_unitario, sconto1, stato_riga, codice_articolo_fornitore) VALUES"
            "  (100, 1, 'A1', 50, 10, 0, 0, 'X1'), (100, 2, 'A2', 50, 9, NULL, 0, 'Y2'),"
            "  (100, 3, 'A3', 5, 4, 10, 0, NULL), (100, 4, 'A4', 50, 7, 0, 0, NULL),"
            "  (100, 5, 'A5', 30, 5, 0, 0, NULL), (100, 6, 'A5', 30, 5, 0, 0, NULL), (100, 7, 'A6', 1, 1, 0, 9, NULL);");
    }

    // article:compared break:shown, one per review row.
    static QString riassunto(const RowSet& righe) {
        QStringList s;
        for (int i = 0; i < righe.rowCount(); ++i)
            s << righe.at(i, "codice_articolo").asString() + ":" + righe.at(i, "quantita_da").asString() + ":" +
                     righe.at(i, "quantita").asDecimal().normalized().toString() + ":" +
                     (cf::daRivedere(righe, i) ? "S" : "N");
        return s.join(' ');
    }
    QString listino(const char* articolo) {
        return db().scalar<QString>("SELECT string_agg(trim_scale(quantita_da) || '=' || trim_scale(prezzo_fornitore)"
                                    "  || '-' || coalesce(trim_scale(sconto_fornitore)::text, '-'), ' '"
                                    "  ORDER BY quantita_da) FROM listini_x_articoli_fornitore"
                                    " WHERE codice_soggetto = 'F1' AND codice_articolo = :a",
                                    {{"a", articolo}});
    }
    QString principali(const char* articolo) {
        return db().scalar<QString>("SELECT string_agg(codice_soggetto || '=' || principale, ' ' ORDER BY"
                                    " codice_soggetto) FROM articoli_x_fornitore WHERE codice_articolo = :a",
                                    {{"a", articolo}});
    }
    void conferma(const RowSet& righe, const cf::SceltaConferma& scelta = {}) {
        cf::Conferma(db(), cf::Modo::Ordine, 100, righe, cf::righeDaRivedere(righe), cf::terminiPagamento(db(), 100),
                     scelta);
    }
};

// Each article against the highest break strictly below its ordered total
// (counted once when the supplier has the article under two brands); only
// the rows out of line pass the filter.
TEST_F(CondizioniFornituraTest, ConfrontoConLoScaglioneSottoLaQuantita) {
    db().execScript("INSERT INTO marche_articoli (codice_marca, nome_marca) VALUES ('M2', 'Seconda');"
                    "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, principale, codice_marca)"
                    "  VALUES ('A5', 'F1', true, 'M2');");
    const RowSet righe = cf::righeControlloOrdine(db(), 100);
    EXPECT_EQ(riassunto(righe), "A1:1:50:N A2:1:50:S A3::5:S A5:50:60:N");
    EXPECT_EQ(righe.at(1, "prezzo_ordine_scontato").asDecimal(), Decimal(9));   // empty discount counts 0
    EXPECT_FALSE(righe.at(2, "principale").asBoolean());
    EXPECT_TRUE(righe.at(2, "prezzo_fornitore_scontato").isNull());
    EXPECT_TRUE(righe.at(1, "flag_imposta_principale").asBoolean());
    EXPECT_TRUE(righe.at(1, "flag_aggiorna_prezzo").asBoolean());
}

// "Conferma": the price goes into the break compared (break 1 for 50 against
// 1 and 100, not 100); a first-time article gets a principal row and a break
// from 1 at the order's price and discount, and the other supplier loses the
// principal flag; the supplier codes follow the order.
TEST_F(CondizioniFornituraTest, ConfermaAggiornaLoScaglioneConfrontato) {
    conferma(cf::righeControlloOrdine(db(), 100));
    EXPECT_EQ(listino("A2"), "1=9-0 100=8-0");
    EXPECT_EQ(listino("A1"), "1=10-0 100=8-0");
    EXPECT_EQ(listino("A3"), "1=4-10");
    EXPECT_EQ(principali("A3"), "F1=true F2=false");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo_fornitore FROM articoli_x_fornitore"
                                   " WHERE codice_articolo = 'A2' AND codice_soggetto = 'F1'"),
              "Y2");
    EXPECT_TRUE(cf::nienteDaRivedere(cf::Modo::Ordine, cf::righeControlloOrdine(db(), 100),
                                     cf::terminiPagamento(db(), 100)));
}

// Unticking "Agg. Prezzo" leaves the breaks while "Imposta Fornitore
// Principale" still acts, and clears the principal flag of every other
// supplier of the article.
TEST_F(CondizioniFornituraTest, ImpostaFornitorePrincipaleSenzaPrezzo) {
    db().exec("UPDATE articoli_x_fornitore SET principale = (codice_soggetto = 'F2') WHERE codice_articolo = 'A1'");
    RowSet righe = cf::righeControlloOrdine(db(), 100);
    ASSERT_EQ(riassunto(righe), "A1:1:50:S A2:1:50:S A3::5:S A5:50:60:N");
    righe.setValue(1, "flag_aggiorna_prezzo", false);
    righe.setValue(2, "flag_aggiorna_prezzo", false);
    conferma(righe);
    EXPECT_EQ(principali("A1"), "F1=true F2=false");
    EXPECT_EQ(listino("A2"), "1=10-0 100=8-0");
    EXPECT_EQ(principali("A3"), "F1=true F2=false");
    EXPECT_EQ(listino("A3"), "1=4-10");   // the first break comes with the new supplier row
}

// Payment method and term go to the supplier only when ticked; a failing
// statement leaves nothing of the confirmation written.
TEST_F(CondizioniFornituraTest, PagamentoEConfermaInUnaSolaUnitaDiLavoro) {
    db().exec("UPDATE ordini_fornitori SET termini_pagamento = '60GG', modalita_pagamento = 'BB'");
    RowSet termini = cf::terminiPagamento(db(), 100);
    EXPECT_FALSE(cf::pagamentoAllineato(termini));
    EXPECT_EQ(termini.at(0, "descrizione_modalita_pagamento").asString(), "Bonifico");

    db().execScript("CREATE FUNCTION rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
                    " $$BEGIN RAISE EXCEPTION 'rifiutato'; END$$;"
                    "CREATE TRIGGER rifiuta BEFORE UPDATE OF codice_termine_pagamento ON clienti_fornitori"
                    " FOR EACH ROW EXECUTE FUNCTION rifiuta();");
    EXPECT_THROW(conferma(cf::righeControlloOrdine(db(), 100), {.aggiornaModalita = true, .aggiornaTermini = true}),
                 EDatabaseError);
    EXPECT_EQ(listino("A2"), "1=10-0 100=8-0");
    EXPECT_EQ(principali("A3"), "F2=true");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_modalita_pagamento FROM clienti_fornitori WHERE codice_soggetto = 'F1'"),
              "RB");

    db().exec("DROP TRIGGER rifiuta ON clienti_fornitori");
    conferma(cf::righeControlloOrdine(db(), 100), {.aggiornaModalita = false, .aggiornaTermini = true});
    EXPECT_EQ(db().scalar<QString>("SELECT codice_termine_pagamento || codice_modalita_pagamento"
                                   " FROM clienti_fornitori WHERE codice_soggetto = 'F1'"),
              "60GGRB");
}

// Nothing to review: every row in line and, for an order, the payment the supplier's.
TEST_F(CondizioniFornituraTest, OrdineInLineaNonHaNullaDaRivedere) {
    db().exec("DELETE FROM ordini_fornitori_righe WHERE codice_articolo IN ('A2', 'A3')");
    RowSet righe = cf::righeControlloOrdine(db(), 100);
    EXPECT_TRUE(cf::nienteDaRivedere(cf::Modo::Ordine, righe, cf::terminiPagamento(db(), 100)));
    db().exec("UPDATE ordini_fornitori SET modalita_pagamento = NULL");
    EXPECT_FALSE(cf::nienteDaRivedere(cf::Modo::Ordine, righe, cf::terminiPagamento(db(), 100)));
    db().exec("UPDATE clienti_fornitori SET codice_modalita_pagamento = NULL WHERE codice_soggetto = 'F1'");
    EXPECT_TRUE(cf::nienteDaRivedere(cf::Modo::Ordine, righe, cf::terminiPagamento(db(), 100)));
}

// A delivery note: one row per note row and break, empty discounts counting
// 0 on both sides; its supplier codes go to the note's supplier.
TEST_F(CondizioniFornituraTest, RigheDelDdt) {
    db().execScript("INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto, anno) VALUES (7, 'F1', '2025');"
                    "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo,"
                    "  descrizione_articolo, quantita, prezzo_unitario, sconto1, codice_articolo_fornitore) VALUES"
                    "  (7, 1, 'A5', 'dal ddt', 60, 5, NULL, 'Z5'), (7, 2, 'A3', 'nuovo', 2, 4, 0, NULL);");
    RowSet righe = cf::righeControlloDDT(db(), 7);
    EXPECT_EQ(riassunto(righe), "A5:1:60:S A5:50:60:N A3::2:S");
    EXPECT_EQ(righe.at(0, "id_ordine_fornitore").asInteger(), 7);
    EXPECT_EQ(righe.at(0, "descrizione_articolo").asString(), "dal ddt");
    cf::Conferma(db(), cf::Modo::DDT, 7, righe, cf::righeDaRivedere(righe), {}, {});
    EXPECT_EQ(listino("A5"), "1=5-0 50=5--");   // the row shown compared break 1
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo_fornitore FROM articoli_x_fornitore"
                                   " WHERE codice_articolo = 'A5' AND codice_soggetto = 'F1'"),
              "Z5");
}

// ---- the review window ---------------------------------------------------------

using Controllo = TFormControlloConfermaOrdineFornitore;

// An order fully in line shows no review, and nothing is written.
TEST_F(CondizioniFornituraTest, OrdineInLineaNonMostraLaRevisione) {
    db().exec("DELETE FROM ordini_fornitori_righe WHERE codice_articolo IN ('A2', 'A3')");
    Controllo f;
    EXPECT_EQ(f.ControllaOrdine(100), 0);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.Righe().rowCount(), 2);   // read, filtered out
}

// The window shows the rows out of line ("Mostra Tutte" shows the others
// too); what is unticked in the grid is left out by "Conferma", which closes with 1.
TEST_F(CondizioniFornituraTest, RevisioneDellOrdineDallaFinestra) {
    db().exec("UPDATE ordini_fornitori SET termini_pagamento = '60GG'");
    Controllo f;
    int esito = -1;
    conFinestraModale<Controllo>([&] { esito = f.ControllaOrdine(100); }, [](Controllo* c) {
        QTreeView* vista = c->gridControllo->vista();
        auto nascosta = [&](int riga) { return vista->isRowHidden(c->gridControllo->indiceVista(riga).row(), {}); };
        EXPECT_TRUE(nascosta(0));    // A1 in line
        EXPECT_FALSE(nascosta(1));   // A2
        EXPECT_TRUE(c->pnlPagamento->isVisible());
        EXPECT_EQ(c->editTerminiOrdine->text() + ">" + c->editTerminiFornitore->text(), "60GG>30GG");
        c->ckMostraTutteLeRighe->setChecked(true);
        EXPECT_FALSE(nascosta(0));
        EXPECT_EQ(c->RigheMostrate().size(), 4u);
        c->ckMostraTutteLeRighe->setChecked(false);
        KvaRowSetModel* m = c->gridControllo->modello();
        EXPECT_TRUE(m->impostaValore(1, m->colonnaDi("flag_aggiorna_prezzo"), false));
        c->ckAggiornaTerminiPagamento->setChecked(true);
        c->btnConferma->click();
    });
    EXPECT_EQ(esito, Controllo::EsitoConferma);
    EXPECT_EQ(listino("A2"), "1=10-0 100=8-0");
    EXPECT_EQ(principali("A3"), "F1=true F2=false");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_termine_pagamento FROM clienti_fornitori WHERE codice_soggetto = 'F1'"),
              "60GG");
}

// "Annulla" writes nothing; a delivery note shows no payment panel.
TEST_F(CondizioniFornituraTest, AnnullaENotaSenzaPagamento) {
    db().execScript("INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto, anno) VALUES (7, 'F1', '2025');"
                    "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita,"
                    "  prezzo_unitario, codice_articolo_fornitore) VALUES (7, 1, 'A3', 2, 4, 'Z3');");
    Controllo f;
    int esito = -1;
    conFinestraModale<Controllo>([&] { esito = f.ControllaDDT(7); }, [](Controllo* c) {
        EXPECT_FALSE(c->pnlPagamento->isVisible());
        c->btnAnnulla->click();
    });
    EXPECT_EQ(esito, Controllo::EsitoAnnulla);
    EXPECT_EQ(principali("A3"), "F2=true");
}

// Minimum lot, then the next multiple of the package; 1 or less leaves a rule out.
TEST(CondizioniFornituraRegole, QuantitaMinimaEConfezione) {
    struct Caso {
        const char *quantita, *lotto, *confezione, *attesa;
    };
    auto opz = [](const char* t) { return t ? std::optional<Decimal>(Decimal(t)) : std::nullopt; };
    for (const Caso& c : {Caso{"3", "10", "4", "12"}, {"8", nullptr, "4", "8"}, {"9", nullptr, "4", "12"},
                          {"3", "1", "1", "3"}, {"0.5", "0.8", "0", "0.5"}, {"15", "10", nullptr, "15"},
                          {"2.5", nullptr, "2", "4"}}) {
        EXPECT_EQ(cf::quantitaMinima(Decimal(c.quantita), opz(c.lotto), opz(c.confezione)), Decimal(c.attesa))
            << c.quantita << " " << (c.lotto ? c.lotto : "-") << " " << (c.confezione ? c.confezione : "-");
    }
}

}  // namespace
