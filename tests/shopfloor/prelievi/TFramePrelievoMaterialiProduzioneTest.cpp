// The production picking panel driven as the warehouse does, hosted by a
// management window as the recording window hosts it.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/prelievi/TFormRiversamentoPrelievi.h"
#include "shopfloor/prelievi/TFramePrelievoMaterialiProduzione.h"
#include "support/TestoPdf.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// Drives the picking panel through its life: a new pick, its list of needed articles, the reading
// of lots, execution and return, plus labels, printed list, set-ups by phase and alternative
// articles. The fixture creates the panel by name through the window registry, inside this bare
// host whose only addition is a layout for the panel. Dialog answers are queued before the click
// that asks for them, and messages are read back from the same recorder. A list needs the pick
// store configured first, so the helpers build on each other in that order.
class OspitePrelievi : public TFormGestione {
public:
    OspitePrelievi() : TFormGestione(nullptr) { new QVBoxLayout(AreaGestione()); }
};

// Job order C1 (10 pieces), phase 20 in area A1 needs VITE (2) and LAM (1);
// MAG1 holds LAM lot 7 (12) and VITE (30); the pick store is WP03.
class FramePrelievi : public AvanzamentoDbTest {
protected:
    // The data must be in place before the panel loads the job order, and the label service and
    // windows must be registered before the panel is created by name.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('MAG1', 'Uno', true);"
            "UPDATE attivita_x_commessa SET codice_area = 'A1' WHERE codice_commessa = 'C1';"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_lotto_materiale)"
            "  VALUES ('LAM', 'MAG1', 12, 7), ('VITE', 'MAG1', 30, NULL);");
        // Stands in for the label printer: each call is kept as "lot pick quantity", so a test can
        // compare it as text.
        registroFinestre().registraServizio<void(int, int, bool, const Decimal&)>(
            "TDataModuleStampaLottoIngresso.StampaEtichettaPrelievo",
            [this](int lotto, int prelievo, bool, const Decimal& q) {
                etichette << QString("%1 %2 %3").arg(lotto).arg(prelievo).arg(q.toString());
            });
        registraFinestreReparto();
        risposte().azzera();
        ospite = new OspitePrelievi;
        QWidget* w = registroFinestre().creaFrame("TFramePrelievoMaterialiProduzione", ospite->AreaGestione());
        f = qobject_cast<TFramePrelievoMaterialiProduzione*>(w);
        ASSERT_TRUE(f);
        // The panel must also offer this interface, which is a separate requirement from being the
        // right widget class.
        ASSERT_TRUE(dynamic_cast<PrelievoMaterialiProduzione*>(w));
        f->CaricaPrelieviCommessa("C1", Decimal(10));
    }
    void TearDown() override {
        // Deleting the host deletes the panel inside it, so f must not be used afterwards. If
        // SetUp stopped before creating the host, the pointer is null and delete does nothing.
        delete ospite.data();
        // The registered label service captures this fixture, so it must not outlive the test.
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    // Kept out of SetUp so that one test can run without a pick store. The panel is already loaded
    // by then, so the setting has to be read when a pick is started.
    void configura() {
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES ('PRODUZIONE', 'PRELIEVI', 'MAGAZZINO', 'WP03')");
    }
    // A new pick listed for phase 20 with 3 to produce.
    void nuovoConLista() {
        configura();
        f->btnNuovoPrelievo->click();
        f->edQtaProduzione->setText("3");
        f->lkAreaDestinazione->setCurrentIndex(f->lkAreaDestinazione->findData(QString("A1")));
        // Answers the phase chooser that the next click opens.
        risposte().push(QStringList{"20"});
        f->btnGeneraLista->click();
    }
    // Reads a code as a scanner would, then picks MAG1 as the source. Without a quantity, the one
    // the panel proposes stays in the field; the row is not inserted yet.
    void leggi(const QString& codice, const char* quantita = nullptr) {
        f->btnLetturaLotti->click();
        f->edCodice->setText(codice);
        f->edCodiceInvio();
        f->lkMagazzino->setCurrentIndex(f->lkMagazzino->findData(QString("MAG1")));
        if (quantita) f->edQtaPrelevata->setText(quantita);
    }
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    QStringList etichette;
    QPointer<OspitePrelievi> ospite;
    TFramePrelievoMaterialiProduzione* f = nullptr;
};

}  // namespace

TEST_F(FramePrelievi, NuovoPrelievoSenzaMagazzinoConfigurato) {
    f->btnNuovoPrelievo->click();
    // The expected text is fetched by its key, so rewording the message in the database does not
    // break the test.
    EXPECT_EQ(messaggi(), QStringList{KvaDBUtils::GetTestoMessaggio(db(), "MSG_NO_MAG_PROD")});
    EXPECT_EQ(f->Prelievi().rowCount(), 0);
}

TEST_F(FramePrelievi, GeneraListaDaUnNuovoIdConIFabbisogni) {
    configura();
    f->btnNuovoPrelievo->click();
    // Until a list is generated the pick has only a provisional id; the real one replaces it at
    // generation.
    ASSERT_EQ(f->IdPrelievo(), prelievoMateriali::IdProvvisorio);
    EXPECT_FALSE(f->lkMagazzinoDestinazione->isEnabled());
    f->edQtaProduzione->setText("3");
    f->lkAreaDestinazione->setCurrentIndex(f->lkAreaDestinazione->findData(QString("A1")));
    risposte().push(QVariant());   // the chooser cancelled
    f->btnGeneraLista->click();
    // Cancelling the chooser must leave no pick in the database, not even an empty one.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_produzione"), 0);
    risposte().push(QStringList{"20"});
    f->btnGeneraLista->click();
    const int id = f->IdPrelievo();
    EXPECT_NE(id, prelievoMateriali::IdProvvisorio);
    // 3 pieces to produce at 2 VITE each need 6.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_necessaria FROM prelievi_x_produzione_componenti"
                                   " WHERE id_prelievo = :id AND codice_articolo = 'VITE'",
                                   {{"id", id}}),
              Decimal(6));
    EXPECT_EQ(f->ListaArticoli().rowCount(), 2);
}

TEST_F(FramePrelievi, InserisciLettoPerLottoStampaLEtichetta) {
    nuovoConLista();
    leggi("LT7");
    EXPECT_EQ(f->edQtaPrelevata->text(), "12");   // "Giacente": the lot's stock
    f->edQtaPrelevata->setText("13");
    f->btnInserisci->click();
    // 13 is above the 12 of lot 7 in MAG1, so nothing is inserted. The code stays in its field so
    // that only the quantity has to be corrected.
    EXPECT_TRUE(messaggi().contains(
        "Impossibile prelevare un quantità maggiore di quella disponibile!\r\nAllineare le quantità!!!"));
    EXPECT_EQ(f->edCodice->text(), "LT7");
    f->edQtaPrelevata->setText("3");
    f->btnInserisci->click();
    // Exactly one label is printed, so the refused attempt printed none: lot 7, this pick's id,
    // quantity 3.
    EXPECT_EQ(etichette, QStringList{QString("7 %1 3").arg(f->IdPrelievo())});
    // An accepted row clears the code, ready for the next reading.
    EXPECT_TRUE(f->edCodice->text().isEmpty());
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_produzione_componenti_dett_mag_lot WHERE id_lotto_materiale = 7"
                    " AND quantita_lotto = 3 AND codice_magazzino_prelievo = 'MAG1'"),
              1);
}

TEST_F(FramePrelievi, EseguitoNonSiEliminaESiRiversa) {
    nuovoConLista();
    // Covers the whole need of VITE, 3 pieces times 2. LAM is left unpicked, and the pick can be
    // executed all the same.
    leggi("ARVITE", "6");
    f->btnInserisci->click();
    const int id = f->IdPrelievo();
    EXPECT_FALSE(f->btnRiversaPrelievo->isEnabled());
    risposte().push(Dlg::Si);
    f->btnConfermaPrelievo->click();
    // Execution locks the pick: it can no longer be confirmed again or have its list regenerated,
    // and deletion is refused with a message. Only the return becomes available.
    EXPECT_TRUE(f->Prelievi().at(0, "prelievo_movimentato").asBoolean());
    EXPECT_FALSE(f->btnConfermaPrelievo->isEnabled());
    EXPECT_FALSE(f->btnGeneraLista->isEnabled());
    risposte().azzera();
    f->btnEliminaPrelievo->click();
    EXPECT_EQ(messaggi(), QStringList{"Impossibile Eliminare prelievo movimentato"});

    ASSERT_TRUE(f->btnRiversaPrelievo->isEnabled());
    f->btnRiversaPrelievo->click();
    // The return form opens as a child of the panel and the click comes back at once, so the test
    // finds it among the panel's children.
    auto* r = f->findChild<TFormRiversamentoPrelievi*>();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Righe().rowCount(), 1);
    risposte().push(Dlg::Si);
    r->btnConfermaRiversamento->click();
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_riversata FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                   " WHERE id_prelievo = :id",
                                   {{"id", id}}),
              Decimal(0));
    EXPECT_TRUE(f->Prelievi().at(0, "prelievo_riversato").asBoolean());
    // Once returned, a pick cannot be returned a second time.
    EXPECT_FALSE(f->btnRiversaPrelievo->isEnabled());
}

TEST_F(FramePrelievi, RiversamentoDiUnLottoInAltroPrelievoAperto) {
    nuovoConLista();
    leggi("LT7", "2");
    f->btnInserisci->click();
    const int id = f->IdPrelievo();
    // Executes the pick through the database function alone, since only its outcome matters here.
    db().exec("SELECT esegui_prelievo_per_commessa(:id)", {{"id", id}});
    // Pick 77 is left unexecuted and holds 1 piece of the same lot 7. That is what must block the
    // return of the first pick.
    db().execScript("INSERT INTO prelievi_x_produzione (id_prelievo, codice_commessa) VALUES (77, 'C1');"
              "INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
              " id_lotto_materiale, quantita_lotto) VALUES (77, 'LAM', 7, 1)");
    auto* r = new TFormRiversamentoPrelievi(f);
    r->ApriRiversamento(id);
    r->edLotto->setText("LT7");
    r->cercaRiga();
    // Only the last message counts, because earlier steps may have left others. With no message at
    // all, value() gives an empty text and the check fails cleanly.
    EXPECT_EQ(messaggi().value(messaggi().size() - 1), "Impossibile riversare, Lotto presente in altro prelievo aperto");
    // The entry panel must stay hidden, otherwise a quantity could still be typed for the blocked
    // lot.
    EXPECT_FALSE(r->pnlInserimento->isVisibleTo(r));
}

TEST_F(FramePrelievi, ProceduraMancanteDelMagazzinoAutomatico) {
    nuovoConLista();
    db().exec("INSERT INTO magazzini_automatici (nome_magazzino, sp_export_prelievo) VALUES ('Torre', 'non_esiste')");
    // The export menu is built when the job order is loaded, so the store added just above needs a
    // reload to appear.
    f->CaricaPrelieviCommessa("C1", Decimal(10));
    risposte().azzera();
    ASSERT_TRUE(f->btnEsportaListaMA->menu());
    ASSERT_EQ(f->btnEsportaListaMA->menu()->actions().size(), 1);
    f->btnEsportaListaMA->menu()->actions()[0]->trigger();
    ASSERT_EQ(messaggi().size(), 1);
    // The missing procedure must end in one message that names it, not in an unhandled error.
    EXPECT_TRUE(messaggi()[0].contains("non_esiste")) << messaggi()[0].toStdString();
}

TEST_F(FramePrelievi, StampaElencoDaPrelevare) {
    // The real report template is loaded into the database, so the print is tested with the layout
    // kept in the source tree.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/elenco_articoli_prelievo.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('elenco_articoli_prelievo', :corpo)",
              {{"corpo", modello.readAll()}});
    nuovoConLista();
    risposte().azzera();
    f->btnStampaElenco->click();
    ASSERT_EQ(messaggi().size(), 1);
    // The message carries the path of the PDF after its first carriage return; the text is then
    // extracted from that file.
    const QString pdf = messaggi()[0].section('\r', 1).trimmed();
    const QString testo = testoPdf(pdf);
    // 6,00 is the need of VITE, 3 times 2, written with a decimal comma.
    for (const char* atteso : {"Elenco Materiali da Prelevare", "Commessa: C1", "Area: A1", "VITE", "LAM", "6,00"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}

TEST_F(FramePrelievi, AllestimentoPerFaseConIlSuoDettaglio) {
    db().exec("UPDATE attivita_x_commessa SET descrizione_fase = 'Montaggio finale'"
              " WHERE codice_commessa = 'C1' AND fase = 20");
    // The phase description was changed after SetUp had loaded the job order, so it is loaded
    // again.
    f->CaricaPrelieviCommessa("C1", Decimal(10));
    f->lkFasiCommessa->setCurrentIndex(f->lkFasiCommessa->findData(20));
    // A phase not found would give -1 and leave the combo empty.
    ASSERT_GE(f->lkFasiCommessa->currentIndex(), 0);
    EXPECT_EQ(f->lkFasiCommessa->currentText(), "20");
    EXPECT_EQ(f->lblDescrizioneFase->text(), "Montaggio finale");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->cxButton1->click();
    EXPECT_EQ(messaggi().value(0), "Creare allestimento per fase: 20 - Montaggio finale ?");
    ASSERT_EQ(f->Allestimenti().rowCount(), 1);
    EXPECT_EQ(f->Allestimenti().at(0, "testo_stato").asString(), "ATTIVO");
    // The detail follows the current row, so the row is set before the detail is counted: phase 20
    // has two components.
    f->gridAllestimenti->impostaRigaCorrente(0);
    EXPECT_EQ(f->DettaglioAllestimento().rowCount(), 2);
}

TEST_F(FramePrelievi, AlternativoPosizionaSulComponenteSenzaQuantita) {
    // LAM2 replaces LAM in phase 20 and has 4 in stock. It has to exist before the list is
    // generated, as the list concerns LAM and LAM2 is only reached through it.
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
        "  VALUES ('LAM2', 'Lamiera bis', 'MP', 'PZ');"
        "INSERT INTO articoli_x_commessa_alternativi (codice_commessa, fase, codice_articolo, codice_articolo_alternativo)"
        "  VALUES ('C1', 20, 'LAM', 'LAM2');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento) VALUES ('LAM2', 'MAG1', 4);");
    nuovoConLista();
    risposte().azzera();
    f->btnLetturaLotti->click();
    f->edCodice->setText("ARLAM2");
    f->edCodiceInvio();
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join('|').toStdString();
    // Reading the alternative moves to the row of the component it replaces, so the current
    // article is LAM, not LAM2.
    EXPECT_EQ(f->ListaArticoli().at(f->gridListaArticoli->rigaCorrente(), "codice_articolo").asString(), "LAM");
    // Unlike the reading of a lot, no quantity is proposed, even though LAM2 is in stock.
    EXPECT_TRUE(f->edQtaPrelevata->text().isEmpty());
    ASSERT_EQ(f->gridAlternativi->rowSet()->rowCount(), 1);
    EXPECT_EQ(f->gridAlternativi->rowSet()->at(0, "codice_articolo").asString(), "LAM2");
}
