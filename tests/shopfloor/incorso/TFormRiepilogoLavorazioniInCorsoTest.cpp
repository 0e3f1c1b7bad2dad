// The work-in-progress monitor as a supervisor drives it: colours, the
// automatic refresh, closing and recording a work, machine commands, the
// per-operator view, the print and the registration.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/forms/TFormComandiPersonalizzati.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaSchede.h"
#include <QListView>
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "shopfloor/incorso/TFormRiepilogoLavorazioniInCorso.h"
#include "shopfloor/incorso/TFormLavorazioniOperatori.h"
#include "shopfloor/incorso/TformAvvioLavorazioniInCorso.h"
#include "support/FinestraModale.h"
#include "support/TestoPdf.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <future>
#include <thread>

namespace Dlg = KvaMessageDialog;
namespace rl = riepilogoLavorazioni;

namespace {

// Stands in for the older recording window: remembers what it was opened with.
class FinestraRegistrazioneProva : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object system, so a caller
    // needs neither this class's header nor a cast.
    Q_INVOKABLE void ApriPerModificaLavorazione(const QVariantList& parametri) { ricevuti = parametri; }
    // Static because a factory creates the window and the test reads the arguments without holding
    // the instance. Each call overwrites the list, and nothing resets it between tests.
    static inline QVariantList ricevuti;
};

// Fixture with one monitor window over a fresh set of rows: a work cause, a second machine M2 in
// area A1, and that area's name. Works are added by each test, and the window sees them once it
// loads or refreshes its rows.
class MonitorInCorso : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        causale = db().scalar<int>("INSERT INTO causali_lavorazione (nome_causale_lavorazione)"
                                   " VALUES ('Produzione') RETURNING id_causale_lavorazione");
        db().exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, codice_area) VALUES ('M2', 'A1')");
        db().exec("UPDATE aree SET nome_area = 'Montaggio' WHERE codice_area = 'A1'");
        // Cleared before the window is built, so that messaggi() returns only what this window and
        // this test have raised.
        risposte().azzera();
        f = new TFormRiepilogoLavorazioniInCorso(nullptr);
    }
    void TearDown() override {
        // Deleted before the base class takes down the database the window reads from. If a test
        // has already destroyed the window, the QPointer is null and the delete does nothing.
        delete f.data();
        // Some tests register window factories; without this they would still be there for the
        // next test.
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    // Starts a work for one operator through the database's own start function and returns its id.
    // The start is reckoned back from the database clock, so avvia("M1", 30) gives a work begun
    // half an hour ago whatever the test process's clock says.
    int avvia(const QString& macchina, int minutiFa, int operatore = 1) {
        return db().scalar<int>(
            "SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(7, :m, :b,"
            " CAST(localtimestamp - make_interval(mins => :min) AS timestamp), ARRAY[CAST(:o AS integer)], :c)",
            {{"m", macchina}, {"b", bolla("C1", 20)}, {"min", minutiFa}, {"o", operatore}, {"c", causale}});
    }
    // Writes the suspension straight into the table, behind the window's back: an open monitor
    // shows it only after its next load.
    void sospendi(int id) {
        db().exec("UPDATE lavorazioni_in_corso SET codice_sospensione = 'PAUSA', codice_causale_produzione = 'SOSP'"
                  " WHERE id_lavorazione = :id",
                  {{"id", id}});
    }
    // Returns the first row of the machine, or -1 if it is not listed. The index holds only for
    // the rows now loaded, so it is asked for again after each refresh instead of being kept.
    int rigaDi(const QString& macchina) {
        for (int i = 0; i < f->Lavorazioni().rowCount(); ++i)
            if (f->Lavorazioni().at(i, "codice_risorsa_tecnologica").asString() == macchina) return i;
        return -1;
    }
    // Texts of the message dialogs only, in the order they appeared, gathered since the last
    // azzera(). Other kinds of request, such as value prompts or file choices, are left out.
    QStringList messaggi() {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    QPointer<TFormRiepilogoLavorazioniInCorso> f;
    int causale = 0;
};

}  // namespace

TEST_F(MonitorInCorso, ColoriDegliStatiPerMacchina) {
    // 481 minutes, one more than eight hours. The work is also suspended, which shows that its age
    // wins over the suspension: M3, suspended but only 30 minutes old, keeps the suspended state.
    const int vecchia = avvia("M1", 8 * 60 + 1);
    sospendi(vecchia);
    db().exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, codice_area) VALUES ('M3', 'A1')");
    sospendi(avvia("M3", 30));
    // The area is chosen after the works are written, because this is what loads the rows the
    // checks below read.
    ASSERT_TRUE(f->ImpostaArea("A1"));
    EXPECT_EQ(f->lblNomeArea->text(), "Montaggio");
    EXPECT_EQ(f->editCodiceArea->itemData(0).toString(), "TUTTE");
    EXPECT_EQ(f->editCodiceArea->itemText(0), "TUTTE - Intera area aziendale");
    EXPECT_EQ(f->StatoRiga(rigaDi("M1")), rl::Stato::NonChiusa);   // orange, whatever its suspension
    EXPECT_EQ(f->StatoRiga(rigaDi("M3")), rl::Stato::Sospesa);
    EXPECT_EQ(f->StatoRiga(rigaDi("M2")), rl::Stato::NonAttiva);
    EXPECT_EQ(rl::stile(f->Stili(), f->StatoRiga(rigaDi("M1"))).sfondo, QColor("#FF8000"));
    EXPECT_EQ(rl::stile(f->Stili(), f->StatoRiga(rigaDi("M3"))).sfondo, QColor("#FFFF80"));
    EXPECT_EQ(rl::stile(f->Stili(), f->StatoRiga(rigaDi("M2"))).testo, QColor(Qt::gray));
    EXPECT_EQ(f->legenda.at(2)->text(), " Chiusura non effettuata a fine turno ");
    // The legend must show the same orange as the row style checked above, or the key would no
    // longer explain the grid.
    EXPECT_EQ(f->legenda.at(2)->palette().color(QPalette::Window), QColor("#FF8000"));
    // The chart has one stacked bar per machine with work.
    EXPECT_EQ(f->LavorazioniAttive().rowCount(), 2);
    // Machine cards: a suspended work's card is yellow.
    f->ckRisorseReparto->click();
    EXPECT_EQ(f->tabPannelli->tabText(f->tabPannelli->currentIndex()), "DETTAGLIO STATO RISORSE");
    ASSERT_EQ(f->Risorse().rowCount(), 3);   // M1 and M3 working, M2 idle
    EXPECT_EQ(f->StatoScheda(1), rl::Stato::Sospesa);
    EXPECT_EQ(f->StileScheda(1).sfondo, QColor("#FFFF80"));
    // Cards do not share the grid's text colours: gray is the idle machine's text in the grid, but
    // here it belongs to the suspended card, while the idle card is written in red.
    EXPECT_EQ(f->StileScheda(1).testo, QColor(Qt::gray));
    EXPECT_EQ(f->StileScheda(2).testo, QColor(Qt::red));
    // Cards, each listing its captions and values, in the state's colours.
    EXPECT_TRUE(f->gridRisorse->isVisibleTo(f));
    EXPECT_EQ(f->gridRisorse->vista()->viewMode(), QListView::IconMode);
    EXPECT_EQ(f->gridRisorse->vista()->model()->rowCount(), 3);
    // Each line of a card is a caption, a dash and the value; the first and the last of the five
    // are checked.
    const QStringList righe = f->gridRisorse->righeScheda(1);
    ASSERT_EQ(righe.size(), 5);
    EXPECT_EQ(righe[0], "Cod. Ris. Tecn.- " + f->Risorse().at(1, "codice_risorsa_tecnologica").asString());
    EXPECT_TRUE(righe[4].startsWith("Operatori- "));
    // The colours the card view actually uses have to agree with StileScheda, which only works
    // them out.
    EXPECT_EQ(f->gridRisorse->coloriScheda(1).sfondo, QColor("#FFFF80"));
    EXPECT_EQ(f->gridRisorse->coloriScheda(2).testo, QColor(Qt::red));
    // A double click on a working machine's card shows its work's event log.
    emit f->gridRisorse->schedaAttivata(0);
    EXPECT_EQ(f->tabPannelli->tabText(f->tabPannelli->currentIndex()),
              "DETTAGLIO LAVORAZIONE - " + f->Risorse().at(0, "codice_risorsa_tecnologica").asString());
}

// "Completata" is a bar from light to navy over its percentage; the rest of
// the cell keeps the row's colour.
TEST_F(MonitorInCorso, CompletataDisegnataComeBarra) {
    avvia("M1", 30);
    ASSERT_TRUE(f->ImpostaArea("A1"));
    const int riga = rigaDi("M1");
    ASSERT_GE(riga, 0);
    // The percentage goes into the loaded rows, not the database, so a refresh from here on would
    // lose it. The model does not notice the change by itself, hence the rigaCambiata call that
    // follows.
    f->Lavorazioni().setValue(riga, "progressivo", 50);
    KvaGriglia* g = f->gridLavorazioni;
    g->modello()->rigaCambiata(riga);
    // Scrolling and measuring work on the view's own indexes, so the data row and the field name
    // are translated first.
    const QModelIndex indice = g->indiceVista(riga, g->modello()->colonnaDi("progressivo"));
    // A selected row is painted in the highlight colour, which would hide both the bar and the row
    // colour sampled below.
    g->vista()->selectionModel()->clear();
    g->vista()->viewport()->grab();   // lays the columns out
    // The monitor's columns are narrowed to a small screen: the user widens this one.
    g->vista()->header()->resizeSection(indice.column(), 80);
    QCoreApplication::processEvents();
    g->vista()->scrollTo(indice);
    // A second grab makes the view settle the new width and scroll position before the cell's
    // rectangle is read.
    g->vista()->viewport()->grab();
    const QRect cella = g->vista()->visualRect(indice);
    // The samples sit 4 pixels in, at 45% and at 80% of the width. In an 80 pixel cell those are
    // 4, 36 and 64, either side of a bar that ends near 40; in a much narrower cell they would run
    // together.
    ASSERT_GT(cella.width(), 40);
    const QImage immagine = g->vista()->viewport()->grab().toImage();
    // Close to the top edge, to stay clear of any text drawn in the middle of the cell.
    const int y = cella.top() + 4;
    const QColor inizio = immagine.pixelColor(cella.left() + 4, y);
    const QColor metaBarra = immagine.pixelColor(cella.left() + cella.width() * 45 / 100, y);
    const QColor fuori = immagine.pixelColor(cella.left() + cella.width() * 80 / 100, y);
    EXPECT_GT(inizio.lightness(), 200);
    EXPECT_LT(metaBarra.lightness(), inizio.lightness() - 60);
    // Blue has to outweigh red clearly, so a bar that merely darkens to gray would not pass.
    EXPECT_GT(metaBarra.blue(), metaBarra.red() + 40);
    // At 80% the bar is over, and the pixel must be exactly the row's background.
    EXPECT_EQ(fuori, rl::stile(f->Stili(), f->StatoRiga(riga)).sfondo);
}

TEST_F(MonitorInCorso, AggiornamentoAutomaticoOgniQuintoTickTieneIlRecord) {
    avvia("M1", 30);
    f->ImpostaArea("A1");
    // The idle M2 is made current because it is the row that changes during the test: the refresh
    // must keep the selection on it even when it gains a work.
    f->gridLavorazioni->impostaRigaCorrente(rigaDi("M2"));
    const int riga = f->gridLavorazioni->rigaCorrente();
    f->ckAggAutomatico->click();
    EXPECT_TRUE(f->TimerAggiornamento->isActive());
    // One tick a second with a reload on every fifth means the rows are at most about five seconds
    // old.
    EXPECT_EQ(f->TimerAggiornamento->interval(), 1000);
    EXPECT_FALSE(f->ProgressBar1->isHidden());

    avvia("M2", 5, 2);   // written meanwhile by another station
    // Ticks are called by hand instead of waiting for the timer. Each adds 20 to the bar, so four
    // bring it to 80 without reloading.
    for (int i = 0; i < 4; ++i) f->TimerTick();
    EXPECT_EQ(f->ProgressBar1->value(), 80);
    // M2's work is already in the database, but the window still holds the rows read before it.
    EXPECT_TRUE(f->Lavorazioni().value(rigaDi("M2"), "id_lavorazione").isNull());

    // A question on screen: the tick does nothing.
    QDialog domanda;
    // Modality has to be set before show(); Qt ignores a change on a window already visible.
    domanda.setWindowModality(Qt::ApplicationModal);
    domanda.show();
    f->TimerTick();
    // The count stays at 4 instead of moving on, so the reload is put off until the question is
    // closed and not lost.
    EXPECT_EQ(f->ContaTick(), 4);
    domanda.close();

    // A form working behind the wait window holds the connection: skipped too.
    std::promise<void> presa, rilascia;
    // presa reports that the thread holds the connection, and rilascia keeps it held until the
    // tick has been tried. Up to the join only EXPECT may be used: an ASSERT that fails returns at
    // once, and destroying a std::thread that is still joinable ends the whole process.
    std::thread lavoro([&] {
        // The exclusive use lasts as long as this object, that is until the lambda returns.
        Connection::UsoEsclusivo uso(db());
        presa.set_value();
        rilascia.get_future().wait();
    });
    // Without this wait the tick could run before the thread has taken the connection, and it
    // would count as a normal one.
    presa.get_future().wait();
    f->TimerTick();
    EXPECT_EQ(f->ContaTick(), 4);
    rilascia.set_value();
    // After the join the guard has been destroyed, so the next tick is sure to find the connection
    // free.
    lavoro.join();

    // The fifth tick that counts: the bar reaches 100 and the rows are read again, M2's work
    // included.
    f->TimerTick();
    EXPECT_EQ(f->ProgressBar1->value(), 100);
    EXPECT_FALSE(f->Lavorazioni().value(rigaDi("M2"), "id_lavorazione").isNull());
    EXPECT_EQ(f->gridLavorazioni->rigaCorrente(), riga);
    f->TimerTick();
    // The tick after a reload starts a new round at 1, which is 20 on the bar.
    EXPECT_EQ(f->ContaTick(), 1);

    f->ckAggAutomatico->click();
    EXPECT_FALSE(f->TimerAggiornamento->isActive());
    EXPECT_TRUE(f->ProgressBar1->isHidden());
}

TEST_F(MonitorInCorso, FiltriEDettagliRichiedonoUnReparto) {
    f->ckDettagliLavorazione->click();
    EXPECT_EQ(messaggi(), QStringList{"Inserire il Reparto da Visualizzare"});
    // With no area chosen the button springs back, so it never looks pressed over an empty detail.
    EXPECT_FALSE(f->ckDettagliLavorazione->isChecked());

    const int id = avvia("M1", 30);
    f->ImpostaArea("A1");
    // Two rows for one work: M1 with it and M2 idle, since idle machines are listed too.
    EXPECT_EQ(f->Lavorazioni().rowCount(), 2);
    f->ckSoloAperte->setChecked(true);
    f->AggiornaLavorazioni();
    ASSERT_EQ(f->Lavorazioni().rowCount(), 1);   // the idle machine is filtered out
    EXPECT_EQ(f->Lavorazioni().at(0, "id_lavorazione").asInteger(), id);

    // The message about the missing area is still recorded and would make the isEmpty() check
    // below fail.
    risposte().azzera();
    f->gridLavorazioni->impostaRigaCorrente(0);
    f->ckDettagliLavorazione->click();
    EXPECT_TRUE(messaggi().isEmpty());
    EXPECT_EQ(f->tabPannelli->tabText(f->tabPannelli->currentIndex()), "DETTAGLIO LAVORAZIONE - M1");
    // A work just started has a single entry in its event log.
    EXPECT_EQ(f->Dettagli().rowCount(), 1);
}

TEST_F(MonitorInCorso, NuovaLavorazioneELavorazioniOperatore) {
    // Operators are filtered by their own area, so without one they would not be listed under A1.
    db().exec("UPDATE operatori SET codice_area = 'A1'");
    f->ImpostaVistaOperatori();
    f->ImpostaArea("A1");
    f->gridOperatori->impostaRigaCorrente(1);   // Rossi
    TformAvvioLavorazioniInCorso* d = f->NuovaLavorazione();
    // The operator of the current row is carried into the start dialog, which opens as a new start
    // and not as a change of work.
    ASSERT_EQ(d->Operatori().rowCount(), 1);
    EXPECT_EQ(d->Operatori().at(0, "id_operatore").asInteger(), 1);
    EXPECT_FALSE(d->ModalitaCambio());
    delete d;

    TFormLavorazioniOperatori* l = f->LavorazioniOperatore();
    EXPECT_EQ(l->AreaScelta(), "A1");
    EXPECT_EQ(l->OperatoreScelto(), 1);
    EXPECT_TRUE(l->isVisible());
    delete l;
}

TEST_F(MonitorInCorso, ChiudiLavorazioneSuRisorsaNonAttiva) {
    f->ImpostaArea("A1");
    f->gridLavorazioni->impostaRigaCorrente(rigaDi("M2"));
    f->actChiudiLavorazione->trigger();
    // No answer is queued: an idle machine is refused with this message before any question is
    // asked, and no recording window opens.
    EXPECT_EQ(messaggi(), QStringList{"Risorsa selezionata non attiva!"});
    EXPECT_TRUE(f->findChildren<TFormAvanzamentoProduzioneManuale*>().isEmpty());
}

TEST_F(MonitorInCorso, ChiudiLavorazioneApreLaRegistrazioneSecondoGliAllestimenti) {
    // Registered under the name the monitor looks up. The factory passes the owner on as parent,
    // which is what lets findChildren on the monitor find the window later.
    registroFinestre().registraFinestra("TFormAvanzamentoProduzioneManualeOLD",
                                        [](QWidget* owner) { return new FinestraRegistrazioneProva(owner); });
    // One pass for each value of the setting: with it on the monitor opens the current recording
    // form, with it off the older window. Each pass starts its own work on M1, the previous one
    // having been closed.
    for (const bool allestimenti : {true, false}) {
        SCOPED_TRACE(allestimenti);
        // The row is removed and written again so that the second pass replaces the value instead
        // of adding a second row with the same key.
        db().exec("DELETE FROM sys_config_kanvatra WHERE key = 'GestioneAllestimenti'");
        db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
                  " VALUES ('Produzione', '*', 'GestioneAllestimenti', :v)",
                  {{"v", allestimenti ? "true" : "false"}});
        const int id = avvia("M1", 30);
        f->ImpostaArea("A1");
        // On the second pass the area is already A1, so the explicit refresh makes sure the new
        // work is loaded before its row is looked for.
        f->AggiornaLavorazioni();
        f->gridLavorazioni->impostaRigaCorrente(rigaDi("M1"));
        risposte().azzera();
        // The confirmation is answered inside trigger(), so the reply must be waiting before it.
        risposte().push(Dlg::Si);
        f->actChiudiLavorazione->trigger();
        EXPECT_EQ(messaggi(), QStringList{"Chiudere La Lavorazione in Corso Selezionata?"});
        EXPECT_FALSE(db().scalarValue("SELECT data_ora_fine FROM lavorazioni WHERE id_lavorazione = :id",
                                      {{"id", id}}).isNull());
        // Either outcome is accepted: the machine's row is back to idle, or it still shows the
        // work marked as finished.
        EXPECT_TRUE(f->Lavorazioni().value(rigaDi("M1"), "id_lavorazione").isNull() ||
                    f->Lavorazioni().at(rigaDi("M1"), "terminata").asBoolean());
        if (allestimenti) {
            const auto aperte = f->findChildren<TFormAvanzamentoProduzioneManuale*>();
            ASSERT_EQ(aperte.size(), 1);
            EXPECT_EQ(aperte.first()->IdLavorazione(), id);
            EXPECT_TRUE(aperte.first()->isVisible());
            delete aperte.first();
        } else {
            // The older window receives the ticket first and the work id second; the order is part
            // of the call.
            EXPECT_EQ(FinestraRegistrazioneProva::ricevuti, (QVariantList{bolla("C1", 20), id}));
            EXPECT_EQ(f->findChildren<FinestraRegistrazioneProva*>().size(), 1);
        }
    }
}

TEST_F(MonitorInCorso, InviaComandoAnnullatoNonScriveNiente) {
    // The command is not sent directly, so InviaComando asks for a value first, starting from the
    // default 5.
    db().exec("INSERT INTO acq.comandi_per_risorsa (codice_comando, codice_risorsa_tecnologica,"
              " valore_comando_default, descrizione_comando, invio_diretto) VALUES ('VEL', 'M1', '5', 'Velocita', false)");
    registraFinestreCore();
    avvia("M1", 30);
    f->ImpostaArea("A1");
    f->gridLavorazioni->impostaRigaCorrente(rigaDi("M1"));
    // The machine's commands are read here after its row is current and the commands tab is shown.
    f->tabPannelli->setCurrentWidget(f->tabComandi);
    ASSERT_EQ(f->Comandi().rowCount(), 1);
    // Cancelling the value prompt must stop everything: no row is queued for the machine and the
    // window that follows a command is not created.
    risposte().push(KvaInputBoxUnit::Annullato);
    f->InviaComando(0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq.comandi_per_risorsa_in_corso"), 0);
    EXPECT_TRUE(f->findChildren<TFormComandiPersonalizzati*>().isEmpty());
}

TEST_F(MonitorInCorso, InviaComandoSeguitoFinoAllAnnullamento) {
    db().exec("INSERT INTO acq.comandi_per_risorsa (codice_comando, codice_risorsa_tecnologica,"
              " valore_comando_default, descrizione_comando, invio_diretto) VALUES ('VEL', 'M1', '5', 'Velocita', false)");
    registraFinestreCore();
    avvia("M1", 30);
    f->ImpostaArea("A1");
    f->gridLavorazioni->impostaRigaCorrente(rigaDi("M1"));
    f->tabPannelli->setCurrentWidget(f->tabComandi);
    ASSERT_EQ(f->Comandi().rowCount(), 1);
    // The typed 7 takes the place of the default 5, and it is the value that must reach the queue.
    risposte().push(QString("7"));
    // A second connection plays the acquisition service, which writes to the same table from
    // outside the program.
    auto servizio = altraConnessione();
    // InviaComando does not return while its modal window is open, so the checks run in the second
    // lambda, which is handed that window.
    conFinestraModale<TFormComandiPersonalizzati>([&] { f->InviaComando(0); },
                                                  [&](TFormComandiPersonalizzati* c) {
        const RowSet riga = db().query("SELECT CAST(uuid_comando AS text) AS u, valore_comando, stato_risposta"
                                       "  FROM acq.comandi_per_risorsa_in_corso");
        ASSERT_EQ(riga.rowCount(), 1);
        EXPECT_EQ(riga.at(0, "valore_comando").asString(), "7");
        // Null means that nobody has taken the command yet.
        EXPECT_TRUE(riga.value(0, "stato_risposta").isNull());
        EXPECT_TRUE(c->isModal());
        // The acquisition service takes the command; the window waits for its answer.
        servizio->exec("UPDATE acq.comandi_per_risorsa_in_corso SET stato_risposta = -1");
        // The polling step is called directly, so the test does not wait for the window's timer.
        c->TimerComandoTimer();
        EXPECT_EQ(c->cxLabelInvio->text(), "COMANDO INVIATO IN ATTESA DI RISPOSTA");
        c->cxBtnAnnullaOperazione->click();
        // Cancelling marks the row with -2 in place of the service's -1 but leaves it in the
        // table; by the time InviaComando has returned, the row is gone.
        EXPECT_EQ(db().scalar<int>("SELECT stato_risposta FROM acq.comandi_per_risorsa_in_corso"), -2);
        // Closing the window is what lets InviaComando return.
        c->btnChiudi->click();
    });
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq.comandi_per_risorsa_in_corso"), 0);
    EXPECT_TRUE(f->findChildren<TFormComandiPersonalizzati*>().isEmpty());   // freed by the monitor
}

TEST_F(MonitorInCorso, VistaOperatoriConAreaDellUtenteEPulsanti) {
    db().exec("UPDATE sys_config_kanvatra SET value = 'true' WHERE key = 'FILTRO_AREA_REPARTO'");
    db().exec("UPDATE operatori SET codice_area = 'A1'");
    // The database user is tied to operator 2, whose area is A1. With the area filter on, the view
    // therefore opens on A1 without ImpostaArea being called.
    db().exec("INSERT INTO utenti_software (nome_utente, id_operatore) VALUES (current_user, 2)");
    db().exec("INSERT INTO causali_lavorazione_per_area (codice_area, id_causale_lavorazione) VALUES ('A1', :c)",
              {{"c", causale}});
    const int id = avvia("M1", 30);
    f->ImpostaVistaOperatori();
    EXPECT_EQ(f->AreaScelta(), "A1");
    EXPECT_TRUE(f->tabPannelli->isHidden());
    EXPECT_TRUE(f->ckTutteLeLavorazioni->isHidden());
    // One row per operator, not per machine: M1's single work fills Rossi's row and leaves
    // Bianchi's idle.
    ASSERT_EQ(f->Lavorazioni().rowCount(), 2);
    // The standard view's footer counts the operators' rows.
    EXPECT_TRUE(f->gridOperatori->piedeVisibile());
    EXPECT_EQ(f->gridOperatori->testoPiede("operatore"), "Tot: 2");
    // Bianchi (idle) first, Rossi working.
    f->gridOperatori->impostaRigaCorrente(0);
    EXPECT_EQ(f->StatoRiga(0), rl::Stato::NonAttiva);
    // The current row decides the actions: an idle operator can only start a work, a busy one can
    // change or close it but not start another.
    EXPECT_TRUE(f->actNuovaLavorazione->isEnabled());
    EXPECT_FALSE(f->actChiudiLavorazione->isEnabled());
    f->gridOperatori->impostaRigaCorrente(1);
    EXPECT_EQ(f->Lavorazioni().at(1, "id_lavorazione").asInteger(), id);
    EXPECT_TRUE(f->actCambiaAttivita->isEnabled());
    EXPECT_FALSE(f->actNuovaLavorazione->isEnabled());

    // "Cambia Attività" pre-fills the dialog from the operator's work.
    TformAvvioLavorazioniInCorso* d = f->CambiaAttivita();
    EXPECT_TRUE(d->ModalitaCambio());
    EXPECT_EQ(d->Operatori().rowCount(), 1);
    EXPECT_EQ(d->editBolla->text(), bolla("C1", 20));
    EXPECT_EQ(d->cbCausale->currentData().toInt(), causale);
    delete d;
}

TEST_F(MonitorInCorso, VistaOperatoriPersonalizzata) {
    // A stored query with this code replaces the standard operators' view. %area and %terminata
    // are not SQL, so the window has to put its own filter conditions in their place before
    // running it.
    db().exec("INSERT INTO interrogazioni_personalizzate (codice_interrogazione, sql_query, configurazione_campi,"
              " configurazione_stati) VALUES ('lavorazioni_in_corso_x_operatore', :q, :c, :s)",
              {{"q", QString("SELECT id_operatore, cognome_operatore, true AS presente, false AS stato2,"
                             " false AS stato3, (id_operatore = 2) AS stato4, CAST(NULL AS integer) AS id_lavorazione,"
                             " codice_area FROM operatori WHERE %area AND %terminata ORDER BY id_operatore")},
               {"c", QString(R"([{"field_name":"cognome_operatore","caption":"Cognome","width":120},)"
                             R"({"field_name":"id_operatore","caption":"Id","width":0},)"
                             R"({"field_name":"presente","caption":"Presente","width":50}])")},
               {"s", QString(R"([{"caption":"Lavora","color":255},{},{},{"caption":"Assente"},{"caption":"x"}])")}});
    f->ImpostaVistaOperatori();
    f->ImpostaArea("TUTTE");
    ASSERT_EQ(f->Lavorazioni().rowCount(), 2);
    KvaRowSetModel* m = f->gridOperatori->modello();
    // The query returns eight fields, but the grid has only the three configured ones, in the
    // order of the configuration.
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Cognome");
    // A width of 0 hides the column while keeping it in the model.
    EXPECT_FALSE(m->colonna(1).visibile);
    EXPECT_TRUE(f->gridOperatori->piedeVisibile());
    EXPECT_EQ(f->legenda.at(0)->text(), "Lavora");
    EXPECT_EQ(f->legenda.at(3)->text(), "Assente");
    // Row 1 is operator 2, the only one for whom the query sets stato4, and the fourth state is
    // the idle one.
    EXPECT_EQ(f->StatoRiga(1), rl::Stato::NonAttiva);
}

TEST_F(MonitorInCorso, StampaConDueDatasetLogoEGrafico) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/Lavorazioni_in_corso.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('Lavorazioni_in_corso', :c)",
              {{"c", modello.readAll()}});
    ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
    // An unusual size, so that the logo can be recognised among the images in the PDF by its 60x30
    // alone.
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(md().CartellaImmagini() + "logo.bmp", "BMP"));
    avvia("M1", 30);
    f->ImpostaArea("A1");
    const QString pdf = cartellaTemporanea() + "/lavorazioni.pdf";
    risposte().azzera();
    // The queued answer is the path of the file to write, so the print goes to a PDF with no
    // dialog on screen.
    risposte().push(pdf);
    f->actStampa->trigger();
    const QString testo = testoPdf(pdf);
    // M2 has no work and must be printed all the same; the last two headings belong to the summary
    // by machine and to the chart.
    for (const QString& atteso : {QString("Lavorazioni in Corso"), QString("M1"), bolla("C1", 20), QString("M2"),
                                  QString("Risorse con Lavorazioni Aperte"), QString("Pezzi per Risorsa")})
        EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();
    const QStringList immagini = immaginiPdf(pdf);
    EXPECT_TRUE(immagini.contains("60x30")) << immagini.join(' ').toStdString();   // the logo
    EXPECT_TRUE(immagini.contains("900x500")) << immagini.join(' ').toStdString(); // the pieces chart
}

TEST_F(MonitorInCorso, RegistrateLeDueVoci) {
    registraFinestreReparto();
    // Opened without a parent, so the test owns the window and the unique_ptr frees it before
    // TearDown runs.
    std::unique_ptr<QWidget> macchine(registroFinestre().apri("TFormRiepilogoLavorazioniInCorso", nullptr));
    auto* m = qobject_cast<TFormRiepilogoLavorazioniInCorso*>(macchine.get());
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->VistaOperatori());
    EXPECT_TRUE(m->isVisible());
    std::unique_ptr<QWidget> operatori(
        registroFinestre().apri("TFormRiepilogoLavorazioniInCorso.VistaOperatori", nullptr));
    auto* o = qobject_cast<TFormRiepilogoLavorazioniInCorso*>(operatori.get());
    ASSERT_NE(o, nullptr);
    // Both entries create the same class; only the second name switches it to the operators' view.
    EXPECT_TRUE(o->VistaOperatori());
    EXPECT_TRUE(o->isVisible());
    EXPECT_EQ(o->windowTitle(), "Riepilogo Lavorazioni In Corso");
}

#include "TFormRiepilogoLavorazioniInCorsoTest.moc"
