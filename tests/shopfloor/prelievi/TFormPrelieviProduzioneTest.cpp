// The production picking window driven as the warehouse does.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/prelievi/PrelieviProduzione.h"
#include "shopfloor/prelievi/ServerPrelievi.h"
#include "shopfloor/prelievi/TFormPrelieviProduzione.h"
#include "support/TerminaleProva.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace Dlg = KvaMessageDialog;

namespace {

// C1's phase 20 needs VITE (2 per piece) and LAM (1); MAG1 holds LAM lot 7 (12).
class FinestraPrelievi : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('MAG1', 'Uno', true);"
            "UPDATE articoli_x_commessa SET magazzino_destinazione = 'WP03' WHERE codice_commessa = 'C1';"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_lotto_materiale)"
            "  VALUES ('LAM', 'MAG1', 12, 7);");
        // The window is opened by its class name, so the shop floor windows must be registered
        // first.
        registraFinestreReparto();
        risposte().azzera();
        f = qobject_cast<TFormPrelieviProduzione*>(registroFinestre().apri("TFormPrelieviProduzione", nullptr));
        ASSERT_TRUE(f);
        // Some tests close the window and then look at it or open it again, so closing must hide
        // it without destroying it.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // The window goes first, while the database fixture it works on is still up. If it has already
    // been destroyed, the QPointer is null and the delete does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    // A new pick of C1 with phase 20's components loaded.
    void nuovoCaricato() {
        f->actNuovo->trigger();
        f->lkCommessa->setCurrentIndex(f->lkCommessa->findData(QString("C1")));
        // Ticks phase 20 by the number stored in the item, whatever its position or text in the
        // list.
        for (int i = 0; i < f->lbFasi->count(); ++i)
            if (f->lbFasi->item(i)->data(Qt::UserRole).toInt() == 20) f->lbFasi->item(i)->setCheckState(Qt::Checked);
        // The answer is queued before the click, because the dialog is answered while the click is
        // being handled.
        risposte().push(Dlg::Si);
        f->btnCaricaComponenti->click();
    }
    // Looks LAM up by code, so the tests do not depend on the order of the components; -1 when it
    // is missing.
    int rigaLam() {
        for (int i = 0; i < f->Componenti().rowCount(); ++i)
            if (f->Componenti().at(i, "codice_articolo").asString() == "LAM") return i;
        return -1;
    }
    // Keeps only the requests of the message kind, so confirmations do not count as warnings.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    QPointer<TFormPrelieviProduzione> f;
};

}  // namespace

TEST_F(FinestraPrelievi, NuovoPrelievoCaricaComponentiERighe) {
    nuovoCaricato();
    const int id = f->IdPrelievo();
    EXPECT_NE(id, prelieviProduzione::IdProvvisorio);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_produzione WHERE codice_commessa = 'C1'"), 1);
    EXPECT_EQ(f->Componenti().rowCount(), 2);
    const int lam = rigaLam();
    ASSERT_GE(lam, 0);
    EXPECT_EQ(f->Componenti().at(lam, "quantita_necessaria").asDecimal(), Decimal(10));
    // The lines shown are those of the current component, so LAM must be made current before
    // Righe() is read.
    f->gridComponenti->impostaRigaCorrente(lam);
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "quantita_lotto").asDecimal(), Decimal(12));
    // Above the line's stock: told, set to 0.
    risposte().azzera();
    // The line's stock is 12, so 13 is one too many. The need of 10 is not the limit here.
    f->impostaQuantitaRiga(0, Decimal(13));
    EXPECT_EQ(messaggi(), QStringList{"Attenzione! La quantità da prelevare inserita supera la qta lotto/magazzino"
                                      " disponibile"});
    f->impostaQuantitaRiga(0, Decimal(10));
    // Read from the database and not from the window: the accepted quantity has already been saved
    // on the component.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_in_corso FROM prelievi_x_produzione_componenti"
                                   " WHERE id_prelievo = :id AND codice_articolo = 'LAM'",
                                   {{"id", id}}),
              Decimal(10));
}

TEST_F(FinestraPrelievi, TerminaliSulPrelievoMostrato) {
    nuovoCaricato();
    sezionatura::ConfigurazioneTerminali c;
    c.indirizzo = QHostAddress::LocalHost;
    // Port 0 lets the system choose a free one; the terminal then asks the server which port it
    // got.
    c.porta = 0;
    f->Server()->impostaConfigurazione(c);
    ASSERT_TRUE(f->actPrelievoAutomatico->isEnabled());
    f->actPrelievoAutomatico->setChecked(true);
    ASSERT_TRUE(f->Server()->attivo());
    TerminaleProva t(f->Server()->porta());
    EXPECT_EQ(t.scambia("RM\x03"), QByteArray("\x02MAG1\x03"));
    // The quantity is left empty, and the line takes all 12 of lot 7 although only 10 are needed.
    // The expected reply is split in two literals because a hex escape takes in every hex digit
    // after it: written together, \x020 would be a single character.
    EXPECT_EQ(t.scambia("MAG1;LT7;\x03"), QByteArray("\x02" "0;Ok\x03"));
    f->gridComponenti->impostaRigaCorrente(rigaLam());
    EXPECT_EQ(f->Righe().at(0, "quantita_lotto_da_usare").asDecimal(), Decimal(12));
    f->actPrelievoAutomatico->setChecked(false);
    EXPECT_FALSE(f->Server()->attivo());
}

TEST_F(FinestraPrelievi, RichiestaDelTerminaleAggiornaLaRigaSulPosto) {
    nuovoCaricato();
    const int lam = rigaLam();
    f->gridComponenti->impostaRigaCorrente(lam);
    ASSERT_EQ(f->Righe().rowCount(), 1);
    // Changed behind the window: an in-place update does not read it.
    db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_lotto = 99"
              " WHERE id_prelievo = :id AND codice_articolo = 'LAM'",
              {{"id", f->IdPrelievo()}});
    // A full reload resets the grid's model, so the two spies tell a reload from an update in
    // place.
    QSignalSpy righeLette(f->gridRighe->modello(), &QAbstractItemModel::modelReset);
    QSignalSpy componentiLetti(f->gridComponenti->modello(), &QAbstractItemModel::modelReset);
    sezionatura::ConfigurazioneTerminali c;
    c.indirizzo = QHostAddress::LocalHost;
    c.porta = 0;
    f->Server()->impostaConfigurazione(c);
    f->actPrelievoAutomatico->setChecked(true);
    TerminaleProva t(f->Server()->porta());
    // With a space after AR the terminal's code is not found; the same request without it is
    // accepted just below.
    EXPECT_EQ(t.scambia("MAG1;AR LAM;5\x03"), QByteArray("\x02" "1;Errore! codice lotto/articolo non trovato\x03"));
    EXPECT_EQ(t.scambia("MAG1;ARLAM;5\x03"), QByteArray("\x02" "0;Ok\x03"));
    EXPECT_EQ(righeLette.count(), 0);
    EXPECT_EQ(componentiLetti.count(), 0);
    EXPECT_EQ(f->Righe().at(0, "quantita_lotto_da_usare").asDecimal(), Decimal(5));
    // Still 12 and not the 99 written behind the window, which shows that the line was not read
    // again.
    EXPECT_EQ(f->Righe().at(0, "quantita_lotto").asDecimal(), Decimal(12));
    EXPECT_EQ(f->gridComponenti->rigaCorrente(), lam);
    EXPECT_EQ(f->Componenti().at(lam, "quantita_in_corso").asDecimal(), Decimal(5));
    // Needed 10, in progress 5: the balance left is 5, and it changes in the row without the
    // components being reloaded.
    EXPECT_EQ(f->Componenti().at(lam, "saldo").asDecimal(), Decimal(5));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_in_corso FROM prelievi_x_produzione_componenti"
                                   " WHERE id_prelievo = :id AND codice_articolo = 'LAM'",
                                   {{"id", f->IdPrelievo()}}),
              Decimal(5));
    f->actPrelievoAutomatico->setChecked(false);
}

TEST_F(FinestraPrelievi, AnnullaRigaAzzeraSoloIlComponenteFocalizzato) {
    nuovoCaricato();
    const int lam = rigaLam();
    f->gridComponenti->impostaRigaCorrente(lam);
    risposte().azzera();
    // The 8 pieces make the window count as modified, which is what the checks after the
    // cancellation compare against.
    f->impostaQuantitaRiga(0, Decimal(8));
    EXPECT_TRUE(f->DatiModificati());
    ASSERT_TRUE(f->actAnnullaPrelievo->isEnabled());
    f->actAnnullaPrelievo->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_FALSE(f->actAnnullaPrelievo->isEnabled());
    // Cancelling the line does not bring the pick back to a new one: its job order stays locked
    // and LAM stays current.
    EXPECT_FALSE(f->lkCommessa->isEnabled());
    EXPECT_EQ(f->gridComponenti->rigaCorrente(), lam);
    EXPECT_EQ(f->Righe().at(0, "quantita_lotto_da_usare").asDecimal(), Decimal(0));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_in_corso FROM prelievi_x_produzione_componenti"
                                   " WHERE id_prelievo = :id AND codice_articolo = 'LAM'",
                                   {{"id", f->IdPrelievo()}}),
              Decimal(0));
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(FinestraPrelievi, ConfermaEMovimentaPoiStampa) {
    // The report's template is taken from the source tree and stored under its name, so the print
    // at the end uses the real layout.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/Prelievi_produzione_Movimentato.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('Prelievi_produzione_Movimentato', :c)",
              {{"c", modello.readAll()}});
    nuovoCaricato();
    const int id = f->IdPrelievo();
    f->gridComponenti->impostaRigaCorrente(rigaLam());
    // Picks 2 more than the 10 needed, so that the execution has a surplus to keep apart from the
    // job order.
    f->impostaQuantitaRiga(0, Decimal(12));
    risposte().push(Dlg::Si);
    f->actMovimentaMagazzino->trigger();
    EXPECT_TRUE(db().scalar<bool>("SELECT prelievo_movimentato FROM prelievi_x_produzione WHERE id_prelievo = :id",
                                  {{"id", id}}));
    // Exactly one 801 movement books 10 on C1: the need, not the 12 picked.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '801'"
                    " AND codice_commessa = 'C1' AND quantita_movimento = 10"),
              1);
    EXPECT_FALSE(f->isVisible());
    // Still there after closing; printed as executed.
    f->ApriPerModifica({id});
    const QString pdf = cartellaTemporanea() + "/prelievo.pdf";
    risposte().azzera();
    // The queued answer is the path of the PDF, which the print asks for.
    risposte().push(pdf);
    f->actStampa->trigger();
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Prelievo di Produzione Movimentato", "Commessa: C1", "LAM", "USER:"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}

TEST_F(FinestraPrelievi, ChiusuraEliminaIlPrelievoNonMovimentato) {
    nuovoCaricato();
    const int id = f->IdPrelievo();
    // The window object survives close(), so the pick has to be deleted by the closing itself and
    // not by the destructor.
    f->close();
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_produzione_componenti"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prelievi_x_produzione WHERE id_prelievo = :id", {{"id", id}}), 0);
}

TEST_F(FinestraPrelievi, AnnullaRigaRiportaIlRegistroSulPrelievoEIlPiedeDelleRighe) {
    nuovoCaricato();
    const int primo = f->IdPrelievo();
    // The second pick becomes the loaded one, while the first stays in the registry, where it is
    // looked up below.
    nuovoCaricato();
    const int secondo = f->IdPrelievo();
    ASSERT_NE(primo, secondo);
    f->gridComponenti->impostaRigaCorrente(rigaLam());
    risposte().azzera();
    f->impostaQuantitaRiga(0, Decimal(8));
    // The footer adds up the lines of the current component; LAM has one line, so it shows the 8
    // just entered.
    EXPECT_EQ(f->gridRighe->testoPiede("quantita_lotto_da_usare"), "TOT 8,00");
    EXPECT_TRUE(f->gridRighe->piedeVisibile());
    // The registry's focus wandered to the other pick without loading it.
    TFrameRegistroSpalla* registro = f->frameRegistroPrelievi;
    ASSERT_TRUE(registro->Posiziona("id_prelievo", primo));
    // The cancellation must act on the loaded pick, not on the one focused in the registry, and
    // bring the registry back to it.
    f->actAnnullaPrelievo->trigger();
    const int r = registro->RigaCorrente();
    ASSERT_GE(r, 0);
    EXPECT_EQ(registro->GetQueryRegistro().at(r, "id_prelievo").asInteger(), secondo);
    EXPECT_EQ(f->IdPrelievo(), secondo);
    // The footer follows the cancelled line; a total left at 8,00 would contradict the row above
    // it.
    EXPECT_EQ(f->gridRighe->testoPiede("quantita_lotto_da_usare"), "TOT 0,00");
}
