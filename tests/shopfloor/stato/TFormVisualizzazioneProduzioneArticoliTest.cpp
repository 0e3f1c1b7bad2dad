// The production status per article: selection, loads, drill-downs.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "production/commesse/TFormCommesse.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "shopfloor/stato/ApriSuRecord.h"
#include "shopfloor/stato/FiltroPeriodo.h"
#include "shopfloor/stato/RegistrazioniStato.h"
#include "shopfloor/stato/TFormVisualizzazioneProduzioneArticoli.h"
#include "shopfloor/stato/TFrameTempistiche.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Replaces a real window and keeps the arguments of the last positioning call, so a test can check
// which record a drill-down asked for.
struct FinestraRegistrata : TFormGestione {
    using TFormGestione::TFormGestione;
    QString campo;
    QVariant valore;
    // -1 marks a window that was never positioned.
    int indice = -1;
    void PosizionaSuRecord(const QString& c, const QVariant& v, int i) override {
        campo = c;
        valore = v;
        indice = i;
    }
};

// Every test starts with two job orders for PRD: C1 with one record on phase 10, and A'1 with two
// planning links. One delivery of PRD has no lot, so it shows up for the article but not for a job
// order.
class ProduzioneArticoliTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        // The window registry is shared by the tests. It is filled here and emptied in TearDown,
        // so that classes registered by one test do not reach the next.
        registraFinestreStato();
        creaCommessa("A'1", "PRD", 4);
        db().execScript(
            "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES"
            "  (5, 'A''1', 0), (6, 'A''1', 1);"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, data_bolla, nome_intestatario) VALUES"
            "  (7, 'B7', '2026-03-03', 'Cliente');"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_ddt_uscita)"
            "  VALUES ('PRD', 'AS00', -2, 7);");
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine,"
                  " quantita_buoni) VALUES (1, :b, '2026-03-03 08:00', '2026-03-03 09:00', 5)",
                  {{"b", bolla("C1", 10)}});
    }
    void TearDown() override {
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    // Collects the job order codes listed under an article row, keeping their order and
    // repetitions. It returns an empty list when CommesseDi gives no row set.
    QStringList commesse(TFormVisualizzazioneProduzioneArticoli& f, int riga = 0) {
        QStringList codici;
        if (RowSet* c = f.CommesseDi(riga))
            for (int i = 0; i < c->rowCount(); ++i) codici << c->at(i, "codice_commessa").asString();
        return codici;
    }
    // Text of the latest dialog request, or an empty string when there was none, because last()
    // must not be called on an empty list.
    static QString ultimoMessaggio() {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
};

}  // namespace

TEST_F(ProduzioneArticoliTest, ApriConParametriTieneLaCommessaPassataComeValore) {
    TFormVisualizzazioneProduzioneArticoli f;
    f.ApriConParametri({"PRD", "A'1"});
    EXPECT_EQ(f.editArticolo->currentText(), "PRD");
    EXPECT_EQ(f.editDescrizioneArticolo->text(), "Prodotto");
    ASSERT_EQ(f.Articoli().rowCount(), 1);
    // Two planning links: listed twice.
    EXPECT_EQ(commesse(f), (QStringList{"A'1", "A'1"}));
    // A blank job order counts as no filter, so C1 joins the two rows of A'1.
    f.ApriConParametri({"PRD", " "});
    EXPECT_EQ(commesse(f), (QStringList{"A'1", "A'1", "C1"}));
    // Cleared: every article whose class generates a bill of materials.
    f.editArticolo->setCurrentIndex(0);
    // Only a lower bound is checked, so further articles in the base data do not break the test.
    EXPECT_GE(f.Articoli().rowCount(), 2);
    EXPECT_EQ(f.editDescrizioneArticolo->text(), "");
}

// Loads the tabs first for the whole article, then for one job order, and checks that titles and
// grids follow the change.
TEST_F(ProduzioneArticoliTest, CaricaArticoloOCommessaRiempieLeSchede) {
    TFormVisualizzazioneProduzioneArticoli f;
    f.ApriConParametri({"PRD", QString()});
    f.show();
    f.CaricaArticolo(0);
    EXPECT_EQ(f.pcDettagli->tabText(0), "Produzione articolo: PRD");
    EXPECT_EQ(f.pcDettagli->tabText(1), "Tempistiche");
    // Timings exist only per job order, so article mode leaves this tab without phases and its
    // title without a code.
    EXPECT_TRUE(f.frameTempistiche->Fasi().isEmpty());
    // Two job orders with four tickets each, phase 0 included.
    EXPECT_EQ(f.gridBolle->rowSet()->rowCount(), 8);
    EXPECT_EQ(f.gridConsegne->rowSet()->rowCount(), 1);
    // The grid must repaint again once the load is over, or it would look frozen.
    EXPECT_TRUE(f.gridFasi->updatesEnabled());

    f.gridArticoli->impostaRigaCorrente(0);
    // The list is A'1, A'1, C1, so C1 has index 2, the second argument of the call below. The
    // first is the article row.
    ASSERT_EQ(commesse(f).last(), "C1");
    f.CaricaCommessa(0, 2);
    EXPECT_EQ(f.pcDettagli->tabText(1), "Tempistiche commessa: C1");
    EXPECT_EQ(f.pcDettagli->tabText(3), "Dettagli bolle di lavoro commessa: C1");
    // Only phase 10 of C1 has a record.
    EXPECT_EQ(f.frameTempistiche->Fasi().size(), 1);
    EXPECT_EQ(f.gridBolle->rowSet()->rowCount(), 4);
    // Deliveries follow the lot's job order now: none.
    EXPECT_EQ(f.gridConsegne->rowSet()->rowCount(), 0);

    // The period of "Dettagli attività": records started before its end day only.
    f.filtri[0]->cbFiltro->setChecked(true);
    // Today is pinned before the period button is clicked, so the result does not depend on the
    // date of the run.
    f.filtri[0]->intervallo->ImpostaOggi(QDate(2026, 3, 3));
    f.filtri[0]->intervallo->Pulsante(0)->click();
    f.Esegui(0);
    ASSERT_TRUE(f.gridFasi->rowSet()->locate("fase", 10));
    // The record started at 08:00 on 3 March, after the end limit at midnight. The phase stays
    // listed with a null quantity.
    EXPECT_TRUE(f.gridFasi->rowSet()->at(f.gridFasi->rowSet()->cursore(), "quantita_buoni").isNull());
}

// Follows the path from the job order window to the production status, and from there to the
// windows of single records.
TEST_F(ProduzioneArticoliTest, AperturaDallaCommessaEDettagliDalRegistro) {
    for (const char* classe : {"TFormDDTUscita", "TFormArticoli"})
        registroFinestre().registraFinestra(classe, [](QWidget* o) { return new FinestraRegistrata(o); }, Apertura::A);
    // At most one delivery note window may be open. The article window has no such limit, and the
    // two drill-downs below show both cases.
    registroFinestre().impostaIstanzaUnica("TFormDDTUscita");
    registroFinestre().registraFinestra("TFormCommesse", [](QWidget* o) { return new TFormCommesse(o); },
                                        Apertura::A);
    // The QPointer turns null if the window is destroyed, so the assertion below catches a window
    // that did not survive opening.
    QPointer<TFormCommesse> fc = qobject_cast<TFormCommesse*>(registroFinestre().apri("TFormCommesse", nullptr));
    ASSERT_TRUE(fc);
    EXPECT_TRUE(fc->btnMostraAvanzamento->isVisible());
    // The list must finish loading before the filter changes, and again after it, otherwise the
    // search for A'1 could run on incomplete rows.
    fc->frameRegistroCommesse->CompletaCaricamento();
    fc->cbFiltroStatoCommesse->setCurrentIndex(0);
    fc->frameRegistroCommesse->CompletaCaricamento();
    fc->PosizionaSuRecord("codice_commessa", "A'1");
    fc->btnMostraAvanzamento->trigger();
    // The status window is looked up among the children of the job order window, which therefore
    // owns it.
    auto* f = fc->findChild<TFormVisualizzazioneProduzioneArticoli*>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(commesse(*f), (QStringList{"A'1", "A'1"}));

    f->CaricaArticolo(0);
    ASSERT_EQ(f->gridConsegne->rowSet()->rowCount(), 1);
    // Opens the single instance in advance, so that the drill-down below finds it taken and shows
    // the message.
    ASSERT_NE(registroFinestre().apri("TFormDDTUscita", nullptr), nullptr);
    f->gridConsegne->impostaRigaCorrente(0);
    statoProduzione::apriSuRecord(f, "TFormDDTUscita", "id_ddt_uscita", 7, 1);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione!\rForm già aperta");
    statoProduzione::apriSuRecord(f, "TFormArticoli", "codice_articolo", "PRD", 1);
    // The cast holds because the factory registered above creates only FinestraRegistrata for this
    // class. The struct has no Q_OBJECT macro, so qobject_cast cannot be used on it.
    auto* articoli = static_cast<FinestraRegistrata*>(registroFinestre().aperte("TFormArticoli").last());
    EXPECT_EQ(articoli->valore.toString(), "PRD");
    EXPECT_EQ(articoli->indice, 1);
    // The delivery note window was opened without a parent, so nothing else would delete it.
    // Deleting the job order window then takes the status window with it.
    for (QWidget* w : registroFinestre().aperte("TFormDDTUscita")) delete w;
    delete fc.data();
}
