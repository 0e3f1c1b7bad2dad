/*
 * Drives the utilities wizard through its real widgets: an entry is picked in the opening list,
 * the matching page is filled in and applied, and the effect is checked on the page, in the
 * recorded messages and in the database. Windows that the wizard opens are replaced by a recording
 * class, registered only by the tests that need it. Its call log is static and the window registry
 * outlives a test, so the fixture resets both around each one.
 */
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "production/utilita/TFormUtilitaKanvatraOne.h"
#include "production/utilita/TFramePaginaArticoliDistinta.h"
#include "production/utilita/TFramePaginaArticoliObsoleti.h"
#include "production/utilita/TFramePaginaAttivitaDistinta.h"
#include "production/utilita/TFramePaginaChiusuraCommesse.h"
#include "production/utilita/TFramePaginaSerializzazione.h"
#include "production/utilita/UtilitaFixture.h"
#include "support/TendinaCombo.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

// A window opened by the wizard, recording how it was asked to show a record.
class FinestraUtilitaRegistrata : public TFormGestione {
public:
    // The second tab, index 1, is the one the serialisation test expects to find selected after
    // the article window opens. The tab widget takes ownership of both pages.
    explicit FinestraUtilitaRegistrata(QWidget* owner) : TFormGestione(owner) {
        auto* schede = new QTabWidget(this);
        schede->addTab(new QWidget, "Generale");
        schede->addTab(new QWidget, "Magazzino");
        setCentralWidget(schede);
    }
    // Builds one line per call, such as "Posiziona codice_commessa C1 0", so a test can compare
    // field, value and index in a single check.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("Posiziona %1 %2 %3").arg(Campo, Valore.toString()).arg(Indice);
    }
    void ApriPerModifica(const ParametriGestione& Parametri) override {
        chiamate << "ApriPerModifica " + Parametri.value(0).toString();
    }
    // Static because the registry's factory creates the window and the test holds no pointer to
    // it. It keeps its content between tests, hence the clear() in SetUp.
    static inline QStringList chiamate;
};

class UtilitaFinestraTest : public UtilitaDbTest {
protected:
    void SetUp() override {
        UtilitaDbTest::SetUp();
        FinestraUtilitaRegistrata::chiamate.clear();
        // Done before the wizard is built, so each test starts with neither window available and
        // must call registra() to get one.
        for (const char* c : {"TFormCommesse", "TFormArticoli"}) registroFinestre().rimuovi(c);
        f = std::make_unique<TFormUtilitaKanvatraOne>();
    }
    void TearDown() override {
        f.reset();
        for (const char* c : {"TFormCommesse", "TFormArticoli"}) registroFinestre().rimuovi(c);
        UtilitaDbTest::TearDown();
    }
    // The list row is one less than the page index: vai(0) leads to pagina(1), vai(4) to
    // pagina(5).
    void vai(int voce) {
        f->lbOperazioni->setCurrentRow(voce);
        f->btnEsegui->click();
    }
    // setCurrentIndex emits currentIndexChanged but not activated, so pages are exercised through
    // the former. A missing text gives -1 and fails here, but the assertion returns only from this
    // helper and the test continues.
    static void scegli(QComboBox* c, const QString& testo) {
        const int i = c->findText(testo);
        ASSERT_GE(i, 0) << testo.toStdString();
        c->setCurrentIndex(i);
    }
    static void registra(const char* classe) {
        registroFinestre().registraFinestra(classe,
                                            [](QWidget* owner) { return new FinestraUtilitaRegistrata(owner); });
    }
    // With no messages the index is -1 and value() returns an empty string instead of failing.
    QString ultimo() const { return testiMessaggi().value(testiMessaggi().size() - 1); }
    std::unique_ptr<TFormUtilitaKanvatraOne> f;
};

TEST_F(UtilitaFinestraTest, LaPrimaPaginaApreLaPaginaScelta) {
    f->btnEsegui->click();
    EXPECT_EQ(f->PaginaCorrente(), TFormUtilitaKanvatraOne::PaginaIntroduzione);
    vai(0);
    EXPECT_EQ(f->PaginaCorrente(), TFormUtilitaKanvatraOne::PaginaArticoliInDistinta);
    // Searched from the page's parent, so the button is found even when it sits beside the page
    // frame rather than inside it.
    f->pagina(1)->parentWidget()->findChild<QPushButton*>("btnPaginaIniziale")->click();
    EXPECT_EQ(f->PaginaCorrente(), TFormUtilitaKanvatraOne::PaginaIntroduzione);
    vai(4);
    EXPECT_EQ(f->PaginaCorrente(), TFormUtilitaKanvatraOne::PaginaSerializzazione);
}

TEST_F(UtilitaFinestraTest, ModificaArticoloSuDistinteConGuastoEPoiRiuscita) {
    vai(0);
    auto* p = static_cast<TFramePaginaArticoliDistinta*>(f->pagina(1));
    EXPECT_EQ(p->P1btnApplicaModifiche->text(), "Applica Modiche in Distinta");
    p->P1btnVisualizzaDistinte->click();
    EXPECT_EQ(ultimo(), "Inserire articolo da modificare");
    scegli(p->P1editScegliArticolo, "A");
    EXPECT_FALSE(p->P1cbRevisione->isEnabled());
    EXPECT_EQ(p->P1lblDescrizioneArticolo->text(), "Vite");
    scegli(p->P1editArticoloSostituito, "B");
    p->P1btnVisualizzaDistinte->click();
    ASSERT_EQ(p->Distinte().rowCount(), 3);
    EXPECT_TRUE(p->P1rbModificaPercentuale->isChecked());
    p->P1editPercentuale->setText("10");
    // Two clicks compound the 10 percent on the rows held in memory: 2 becomes 2.2, then 2.42.
    // Nothing reaches the database until the changes are applied.
    p->P1btnApplicaModificaQuantita->click();
    p->P1btnApplicaModificaQuantita->click();
    guastoLinee();
    // Drops the earlier prompt, so the single message counted below belongs to the failed apply.
    risposte().azzera();
    p->P1btnApplicaModifiche->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_NE(risposte().richieste().first().tipo, Dlg::TipoInformazione);
    // The quantities are still 2, 5 and 3 and the article is still A: a failed apply leaves no
    // line half changed.
    EXPECT_EQ(linee("A"), (QStringList{"10/10/1:A=2", "10/10/2:A=5", "20/10/1:A=3"}));
    // The edited rows survive the failure, so the retry below needs no new search or percentage.
    EXPECT_EQ(p->Distinte().rowCount(), 3);

    db().execScript("DROP TRIGGER guasto_linee ON articoli_x_distinta_base;");
    p->P1btnApplicaModifiche->click();
    EXPECT_EQ(ultimo(), "Modifica Effettuta");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoInformazione);
    // 2, 5 and 3 times 1.21 give 2.42, 6.05 and 3.63. The retry used the adjusted rows exactly
    // once, without raising them again.
    EXPECT_EQ(linee("B"), (QStringList{"10/10/1:B=2.42", "10/10/2:B=6.05", "20/10/1:B=3.63"}));
    EXPECT_TRUE(p->Distinte().isEmpty());
}

TEST_F(UtilitaFinestraTest, ModiInserisciEdEliminaCambianoLaPagina) {
    vai(0);
    auto* p = static_cast<TFramePaginaArticoliDistinta*>(f->pagina(1));
    p->P1rbInserisci->click();
    EXPECT_EQ(p->P1lblArticoloSostituito->text(), "Codice Articolo da Inserire");
    EXPECT_EQ(p->P1rbModificaValore->text(), "Inserisci Quantità");
    EXPECT_TRUE(p->P1rbModificaValore->isChecked());
    EXPECT_FALSE(p->P1rbModificaPercentuale->isEnabled());
    EXPECT_FALSE(p->P1btnApplicaModificaQuantita->isEnabled());
    EXPECT_EQ(p->P1btnApplicaModifiche->text(), "Applica Inserimento in Distinta");
    scegli(p->P1editScegliArticolo, "A");
    scegli(p->P1editArticoloSostituito, "SUB");
    EXPECT_EQ(p->P1cbRevisioneSostituito->currentText(), "0");
    p->P1btnVisualizzaDistinte->click();
    p->P1editValore->setText("4");
    p->P1btnApplicaModifiche->click();
    // The first 34 characters end at the S of SUB; the rest of the message is not compared.
    EXPECT_EQ(ultimo().left(34), "Impossibile Assegnare l'articolo S");
    EXPECT_TRUE(linee("SUB").isEmpty());
    // After the refusal only the article is changed: the rows on display and the value 4 are kept,
    // so the second apply works without a new search.
    scegli(p->P1editArticoloSostituito, "C");
    p->P1btnApplicaModifiche->click();
    EXPECT_EQ(ultimo(), "Inserimento Effettuto");
    EXPECT_EQ(linee("C").size(), 4);

    p->P1rbElimina->click();
    EXPECT_FALSE(p->P1editArticoloSostituito->isEnabled());
    // Deleting takes neither a replacement article nor a quantity, so both quantity modes end up
    // unchecked.
    EXPECT_FALSE(p->P1rbModificaValore->isChecked() || p->P1rbModificaPercentuale->isChecked());
    EXPECT_EQ(p->P1btnApplicaModifiche->text(), "Applica Eliminazioni in Distinta");
    p->P1btnVisualizzaDistinte->click();
    p->P1btnApplicaModifiche->click();
    EXPECT_EQ(ultimo(), "Eliminazione Effettuta");
    EXPECT_TRUE(linee("A").isEmpty());
}

TEST_F(UtilitaFinestraTest, AttivitaSostituitaConLaNuovaQuantita) {
    vai(1);
    auto* p = static_cast<TFramePaginaAttivitaDistinta*>(f->pagina(2));
    scegli(p->P2editScegliAttivita, "X");
    EXPECT_EQ(p->P2lblNomeAttivita->text(), "Taglio");
    p->P2ApplicaModifiche->click();
    EXPECT_EQ(ultimo(), "Inserire attivita da sostituire");
    scegli(p->P2editAttivitaSostituita, "Y");
    p->P2btnVisualizzaDistinteAttivita->click();
    ASSERT_EQ(p->Fasi().rowCount(), 3);
    // Each adjustable figure has its own set of mode buttons, fields and apply button, fetched by
    // its enumerator. The percentage mode is the one active at the start.
    const auto& q = p->regolazione(TFramePaginaAttivitaDistinta::Quantita);
    EXPECT_TRUE(q.editPercentuale->isEnabled());
    EXPECT_FALSE(q.editValore->isEnabled());
    q.percentuale->click();
    q.editPercentuale->setText("10");
    q.applica->click();
    const auto& u = p->regolazione(TFramePaginaAttivitaDistinta::PercentualeUomo);
    u.valore->click();
    EXPECT_FALSE(u.editPercentuale->isEnabled());
    // The value field was left empty, so the adjustment is refused with a message. The refusal
    // does not block the later apply or undo the quantity change already made.
    u.applica->click();
    EXPECT_EQ(ultimo(), "Inserire un dato valido per effetture la modifica");
    p->P2ApplicaModifiche->click();
    EXPECT_EQ(ultimo(), "Modifica Effettuta");
    // trim_scale removes trailing zeros, so the text compares as 11 and not 11.00. The three rows
    // shown went from 10, 20 and 30 up by 10 percent; the 5 is a fourth Y row, outside those
    // three.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(trim_scale(quantita)::text, ',' ORDER BY id_distinta, fase)"
                                   " FROM attivita_x_distinta_base WHERE codice_attivita = 'Y'"),
              "11,22,33,5");
    EXPECT_TRUE(p->Fasi().isEmpty());
}

TEST_F(UtilitaFinestraTest, ObsoletiCercaEApplica) {
    vai(2);
    auto* p = static_cast<TFramePaginaArticoliObsoleti*>(f->pagina(3));
    EXPECT_EQ(p->cbObsoleto->currentText(), "SI");
    // The apostrophe checks that the search text reaches the query without breaking its quoting.
    p->editDescrizione->setText("D'A");
    p->cbObsoleto->setCurrentText("TUTTI");
    p->BitBtn1->click();
    ASSERT_EQ(p->Articoli().rowCount(), 1);
    // With the row deselected, applying leaves the article not obsolete, keeps no pending updates
    // and shows no message.
    p->btnDeselezionaTutti->click();
    p->btnApplicaObsoleti->click();
    EXPECT_FALSE(db().scalar<bool>("SELECT articolo_obsoleto FROM articoli WHERE codice_articolo = 'C'"));
    EXPECT_FALSE(p->Articoli().hasPendingUpdates());
    EXPECT_TRUE(testiMessaggi().isEmpty());
}

TEST_F(UtilitaFinestraTest, ChiusuraApreLaCommessaRegistrata) {
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                    " quantita_prodotta) VALUES ('C1', 'P1', 0, 10, 10);");
    vai(3);
    auto* p = static_cast<TFramePaginaChiusuraCommesse*>(f->pagina(4));
    // isHidden() is used because the wizard is not shown: isVisible() would be false for every
    // child, whereas this tells whether the button itself was hidden.
    EXPECT_TRUE(p->btnApriCommessa->isHidden());
    EXPECT_EQ(p->editPercentualeProduzione->text(), "100");
    registra("TFormCommesse");
    // Whether the window is registered is taken into account on entering the page, so the page is
    // left and opened again for the button to appear.
    f->VaiAPagina(0);
    vai(3);
    EXPECT_FALSE(p->btnApriCommessa->isHidden());
    // C1 has 10 produced out of 10, which meets the default threshold of 100 percent.
    p->ckQuantitaProdotta->setChecked(true);
    p->btnRicercaCommesseDaChiudere->click();
    ASSERT_EQ(p->Commesse().rowCount(), 1);
    p->tvCommesseDaChiudere->impostaRigaCorrente(0);
    p->btnApriCommessa->click();
    EXPECT_EQ(FinestraUtilitaRegistrata::chiamate, QStringList{"Posiziona codice_commessa C1 0"});
    p->Commesse().setValue(0, "chiudi", true);
    p->btnApplicaChiusuraCommesse->click();
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    // The closed order stays in the list after applying; the rows are not emptied as they are on
    // the bill pages.
    EXPECT_EQ(p->Commesse().rowCount(), 1);
}

TEST_F(UtilitaFinestraTest, SerializzazioneDopoGiacenzaAZero) {
    db().execScript(
        "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo,"
        "  id_tipo_classe_articolo, genera_distinta, genera_sn) VALUES ('SN', 'Serializzati', 2, true, true);"
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, quantita_etichetta)"
        "  VALUES (11, 'P1', 1, 4);"
        "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
        "  quantita_movimento) VALUES ('P1', 1, 'M1', 3);");
    // Registered before the page is entered, so that the button opening the article can be
    // offered.
    registra("TFormArticoli");
    vai(4);
    auto* p = static_cast<TFramePaginaSerializzazione*>(f->pagina(5));
    scegli(p->ComboArticoli, "P1");
    EXPECT_EQ(p->lblDescrizioneArticolo->text(), "Assieme uno");
    p->btnVerifica->click();
    // The stock comes from the movement of 3 on revision 1. Any stock stops the conversion: the
    // page warns, offers the article window and keeps the conversion panel hidden.
    EXPECT_TRUE(ultimo().startsWith("Articolo con giacenza 3 alla revisione 1\n\r"));
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoAttenzione);
    EXPECT_FALSE(p->BtnApriArticoli->isHidden());
    EXPECT_TRUE(p->pnlConversione->isHidden());
    p->BtnApriArticoli->click();
    EXPECT_EQ(FinestraUtilitaRegistrata::chiamate, QStringList{"ApriPerModifica P1"});
    auto aperte = registroFinestre().aperte("TFormArticoli");
    ASSERT_EQ(aperte.size(), 1);
    // The article window is brought to its second tab, Magazzino, besides being opened on P1.
    EXPECT_EQ(aperte.first()->findChild<QTabWidget*>()->currentIndex(), 1);

    // Stock is the sum of movements, so 3 and -3 give 0 and the next check lets the conversion go
    // ahead.
    db().execScript("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                    "  quantita_movimento) VALUES ('P1', 1, 'M1', -3);");
    p->btnVerifica->click();
    EXPECT_FALSE(p->pnlConversione->isHidden());
    EXPECT_TRUE(p->BtnApriArticoli->isHidden());
    EXPECT_EQ(p->lblNotaTracciabilita->text(),
              "L'articolo NON risulta tracciabile, la procedura lo renderà automaticamente tracciabile)");
    // The proposed label quantity is the 4 stored on the revision 1 bill inserted above.
    EXPECT_EQ(p->editQuantitaEtichetta->value(), 4);
    EXPECT_EQ(p->lblNuovaClasse->text(), TFramePaginaSerializzazione::TestoSelezionaClasse);
    // The serialised classes listed with their name and both flags while choosing.
    EXPECT_EQ(tendinaCombo::righe(p->ComboClassiArticoloSerializzate),
              QStringList({"Codice Classe | Nome Classe | Genera sn | Genera Distinta", " |  |  | ",
                           "SN | Serializzati | ✓ | ✓"}));
    scegli(p->ComboClassiArticoloSerializzate, "SN");
    EXPECT_EQ(p->lblNuovaClasse->text(), "SN Serializzati che GENERA sn e GENERA distinta");
    p->editQuantitaEtichetta->setValue(10);
    p->BtnTraformaArticolo->click();
    EXPECT_EQ(ultimo(), "Conversione avvenuta con successo");
    // PostgreSQL turns the boolean into the text true when concatenating, so one string checks
    // both the new class and the traceability flag.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_classe_articolo || tracciabile FROM articoli"
                                   " WHERE codice_articolo = 'P1'"),
              "SNtrue");
    // Both P1 bills, revisions 0 and 1, receive the 10 typed above. Being equal, the values need
    // no ORDER BY.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(quantita_etichetta::text, ',') FROM distinta_base"
                                   " WHERE codice_articolo = 'P1'"),
              "10,10");
    // Once converted, P1 is no longer a candidate: it leaves the combo and the panel closes.
    EXPECT_EQ(p->ComboArticoli->findText("P1"), -1);
    EXPECT_TRUE(p->pnlConversione->isHidden());
}
