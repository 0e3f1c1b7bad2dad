#include "planning/simulazione/SimulazioneTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "planning/simulazione/RegistrazioniSimulazione.h"
#include "planning/simulazione/TFormPianificazioneProduzione.h"
#include "planning/simulazione/TFrameSimulazioneFattibilita.h"
#include "production/ordiniinterni/TFormOrdiniInterni.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Order 500: ASS lines 1 (2 pieces, colour "Rosso") and 2 (3 pieces), a
// bought VITE line, a line of the class-type-7 article K7 and a linked one;
// a running job order of 3 ASS closes before them, so line 1 is covered.
class PianificazioneProduzioneTest : public SimulazioneDbTest {
protected:
    void SetUp() override {
        SimulazioneDbTest::SetUp();
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo)"
            "  VALUES ('T7', 'Tipo 7', 7);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('K7', 'Kit tipo 7', 'T7', 'PZ');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            "  data_chiusura_prevista) VALUES ('202600030', 'ASS', 0, 3, current_date + 1);"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COL', 'Colore');"
            "INSERT INTO ordini_clienti_righe_attributi_valori (id_ordine_cliente, rif_riga, codice_attributo,"
            "  valore_attributo) VALUES (500, 1, 'COL', 'Rosso');");
        rigaOrdine(1, "ASS", 2);
        rigaOrdine(2, "ASS", 3);
        rigaOrdine(3, "VITE", 4);
        rigaOrdine(4, "K7", 5);
        rigaOrdine(5, "K7", 6);
        db().exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga) VALUES (1, 500, 5)");
    }
    void TearDown() override {
        f.reset();
        registroFinestre().azzera();
        SimulazioneDbTest::TearDown();
    }
    QStringList elenco() {
        const RowSet& r = f->OrdiniInevasi();
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i)
            t << r.at(i, "codice_articolo").asString() + " " + r.at(i, "numero_riga").asString() + " " +
                     r.at(i, "quantita").asDecimal().toString() + " " + r.at(i, "saldo").asDecimal().toString() +
                     " " + (r.at(i, "pianificato").asBoolean() ? "P" : "-");
        return t;
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Drags the open-order rows onto the simulation and simulates.
    void simula(const std::vector<int>& righe) {
        ASSERT_TRUE(f->FrameSimulazione->gridOrdiniSelezionati->rilascia(
            mimeRegistro::daRowSet("gridOrdiniInevasi", f->OrdiniInevasi(), {"riferimento", "numero_riga"}, righe)));
        f->FrameSimulazione->btnSimula->click();
        ASSERT_EQ(f->FrameSimulazione->editEsito->text(), "FATTIBILE!");
    }
    std::unique_ptr<TFormPianificazioneProduzione> f;
};

}  // namespace

// The list: the demands of made articles with their running balance, the
// unlinked class-type-7 line at minus its quantity, a column per attribute
// code; "Saldo Pos." keeps the uncovered demands and the class-type-7 lines.
TEST_F(PianificazioneProduzioneTest, OrdiniDaPianificare) {
    db().exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, livello_legame,"
              " codice_commessa) VALUES (2, 500, 2, 0, '202600030')");
    f = std::make_unique<TFormPianificazioneProduzione>();
    EXPECT_EQ(f->windowTitle(), "Pianificazione Produzione");
    EXPECT_EQ(elenco(), QStringList({"ASS 1 -2 1 -", "ASS 2 -3 -2 P", "K7 4 -5 -5 -"}));
    KvaRowSetModel* m = f->gridOrdiniInevasi->modello();
    const int colore = m->colonnaDi("COL");
    ASSERT_GE(colore, 0);
    EXPECT_EQ(m->headerData(colore, Qt::Horizontal).toString(), "COL");
    EXPECT_EQ(f->OrdiniInevasi().at(0, "COL").asString(), "Rosso");
    EXPECT_TRUE(f->OrdiniInevasi().at(1, "COL").isNull());
    EXPECT_EQ(m->stiliCella(1, 0).value(0), "cxStyleRigaDisabilitata");

    f->cbSaldoPositivo->setChecked(true);
    f->btnMostraImpegni->click();
    EXPECT_EQ(elenco(), QStringList({"ASS 2 -3 -2 P", "K7 4 -5 -5 -"}));
}

// "Raggruppa" shows the group-by box of both lists; "Saldo Pos." runs the
// same handler and waits for the next "Mostra Impegni".
TEST_F(PianificazioneProduzioneTest, RaggruppaMostraLaCasellaDeiGruppi) {
    f = std::make_unique<TFormPianificazioneProduzione>();
    for (KvaGriglia* g : {f->gridOrdiniInevasi, f->gridOrdiniInterni}) EXPECT_FALSE(g->casellaRaggruppamentoVisibile());
    f->cbRaggruppa->click();
    for (KvaGriglia* g : {f->gridOrdiniInevasi, f->gridOrdiniInterni}) {
        EXPECT_TRUE(g->casellaRaggruppamentoVisibile());
        EXPECT_FALSE(g->raggruppata());   // the user chooses the columns
    }
    f->gridOrdiniInevasi->aggiungiRaggruppamento("codice_articolo");
    f->cbSaldoPositivo->click();
    EXPECT_TRUE(f->gridOrdiniInevasi->casellaRaggruppamentoVisibile());
    EXPECT_EQ(elenco().size(), 3);
    f->cbRaggruppa->click();
    for (KvaGriglia* g : {f->gridOrdiniInevasi, f->gridOrdiniInterni}) EXPECT_FALSE(g->casellaRaggruppamentoVisibile());
}

// No attribute on open lines: no attribute column.
TEST_F(PianificazioneProduzioneTest, SenzaAttributi) {
    db().exec("DELETE FROM ordini_clienti_righe_attributi_valori");
    f = std::make_unique<TFormPianificazioneProduzione>();
    EXPECT_TRUE(f->Attributi().isEmpty());
    EXPECT_EQ(f->gridOrdiniInevasi->modello()->colonnaDi("COL"), -1);
    EXPECT_EQ(f->OrdiniInevasi().rowCount(), 3);
}

// Internal orders are listed, not planned here; "Stampa Staccati" is not
// implemented.
TEST_F(PianificazioneProduzioneTest, OrdiniInterniEStampaStaccati) {
    db().execScript("INSERT INTO ordini_interni (id_ordine_interno) VALUES (7);"
                    "INSERT INTO ordini_interni_righe (id_ordine_interno, numero_riga, codice_articolo,"
                    "  revisione_articolo, quantita, data_termine, pianificato) VALUES"
                    "  (7, 1, 'SUB', 0, 4, current_date + 3, false), (7, 2, 'SUB', 0, 1, current_date, true);");
    f = std::make_unique<TFormPianificazioneProduzione>();
    f->show();
    ASSERT_EQ(f->OrdiniInterni().rowCount(), 1);
    f->pcOrdini->setCurrentWidget(f->gridOrdiniInterni);
    QTreeView* v = f->gridOrdiniInterni->vista();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 2)).center());
    EXPECT_EQ(ultimoMessaggio(), "Ordini Interni non più gestiti");
    f->btnStampaStaccati->setEnabled(true);
    f->btnStampaStaccati->click();
    EXPECT_EQ(ultimoMessaggio(), "Stampa staccati non implementata");
}

// "Conferma Commesse": No changes nothing; Si confirms and marks every dropped
// line planned; a click on the list disables "Stampa Staccati" again. Closing
// the window lets the simulation go.
TEST_F(PianificazioneProduzioneTest, ConfermaCommesse) {
    f = std::make_unique<TFormPianificazioneProduzione>();
    f->show();
    simula({0, 1});
    EXPECT_EQ(f->FrameSimulazione->editQuantita->text(), "5");
    QPushButton* conferma = f->FrameSimulazione->btnConfermaCommesse;
    risposte().push(KvaMessageDialog::No);
    conferma->click();
    EXPECT_EQ(ultimoMessaggio(), "Confermi la Pianificazione ?");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa LIKE 'F%'"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 1);
    EXPECT_TRUE(conferma->isEnabled());
    EXPECT_FALSE(f->btnStampaStaccati->isEnabled());

    risposte().push(KvaMessageDialog::Si);
    conferma->click();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa LIKE 'F%'"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione WHERE livello_legame = 0"), 2);
    EXPECT_EQ(elenco(), QStringList({"ASS 1 -2 1 P", "ASS 2 -3 -2 P", "K7 4 -5 -5 -"}));
    EXPECT_FALSE(conferma->isEnabled());
    EXPECT_TRUE(f->btnStampaStaccati->isEnabled());
    QTreeView* v = f->gridOrdiniInevasi->vista();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 1)).center());
    EXPECT_FALSE(f->btnStampaStaccati->isEnabled());

    simula({0});
    f->close();
    EXPECT_FALSE(f->FrameSimulazione->motore().detieneSimulazione());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM commesse WHERE codice_commessa LIKE 'F%'"), 0);
}

// A confirmation that fails keeps its button and shows the error.
TEST_F(PianificazioneProduzioneTest, ConfermaFallita) {
    f = std::make_unique<TFormPianificazioneProduzione>();
    simula({1});
    db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('202600008', '202600030', 1)");
    risposte().push(KvaMessageDialog::Si);
    f->FrameSimulazione->btnConfermaCommesse->click();
    const QStringList righe = ultimoMessaggio().split('\r');
    ASSERT_EQ(righe.size(), 4) << ultimoMessaggio().toStdString();
    EXPECT_EQ(righe[0], "Attenzione si è verificato un errore di chiave Duplicata");
    EXPECT_EQ(righe[2], "Per Anno di Esercizio = 2026");
    EXPECT_TRUE(righe[3].startsWith("ERRORE: ")) << righe[3].toStdString();
    EXPECT_TRUE(f->FrameSimulazione->btnConfermaCommesse->isEnabled());
    EXPECT_EQ(elenco().at(1), "ASS 2 -3 -2 -");
}

// Registered: the plain window, shown by the registry, and the service that
// recomputes the stock balance first and returns the window unshown, which
// the internal-order window's "Pianifica" shows; the customer-order window's
// "Pianificazione" opens the plain window.
TEST_F(PianificazioneProduzioneTest, Registrazioni) {
    registraFinestreSimulazione();
    QWidget* w = registroFinestre().apri("TFormPianificazioneProduzione", nullptr);
    ASSERT_NE(qobject_cast<TFormPianificazioneProduzione*>(w), nullptr);
    EXPECT_TRUE(w->isVisible());
    delete w;
    auto crea = registroFinestre().servizio<TFormOrdiniInterni::FirmaPianificazione>(
        TFormOrdiniInterni::ServizioPianificazioneProduzione);
    ASSERT_TRUE(crea);
    std::unique_ptr<QWidget> p(crea(nullptr, true));
    ASSERT_NE(qobject_cast<TFormPianificazioneProduzione*>(p.get()), nullptr);
    EXPECT_FALSE(p->isVisible());
    p.reset();

    auto ordini = std::make_unique<TFormOrdiniInterni>();
    ASSERT_TRUE(ordini->btnPianifica->isVisible());
    ordini->btnPianifica->trigger();
    auto* aperta = ordini->findChild<TFormPianificazioneProduzione*>();
    ASSERT_NE(aperta, nullptr);
    EXPECT_TRUE(aperta->isVisible());

    auto cliente = std::make_unique<TFormOrdiniCliente>();
    cliente->show();
    ASSERT_TRUE(cliente->btnPianificazione->isVisible());
    cliente->btnPianificazione->trigger();
    EXPECT_EQ(cliente->findChildren<TFormPianificazioneProduzione*>().size(), 1);
}
