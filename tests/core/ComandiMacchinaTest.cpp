/*
 * Follows one machine command from its status rules to the window that shows it and the row it
 * leaves behind. The rule tests call the cp functions directly; the fixture tests insert a row in
 * acq.comandi_per_risorsa_in_corso, change its stato_risposta through a second connection and then
 * call TimerComandoTimer by hand. The window learns of a new status on a tick, so a test sets the
 * status first and ticks afterwards. Null, -1, -2 and an answer such as 0 each lead to different
 * labels, buttons and behaviour on closing.
 */
#include "core/forms/TFormComandiPersonalizzati.h"

#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/forms/ComandiPersonalizzati.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace cp = comandiPersonalizzati;

namespace {

// Written with braces, which the CAST to uuid accepts. PostgreSQL gives the value back without
// them, so what is read is compared with UuidPulito.
const QString Uuid = "{7b0c4b8e-2f55-4a43-9a55-0d2f1c7a9e01}";
const QString UuidPulito = "7b0c4b8e-2f55-4a43-9a55-0d2f1c7a9e01";

TEST(ComandiMacchinaRegole, BarraDaVentiACentoPoiRiparte) {
    int contatore = 0;
    int barra = 0;
    QList<int> valori;
    for (int i = 0; i < 7; ++i) {
        // The next counter depends on the bar as last shown, so both values are fed back on each
        // turn. Seven turns reach the full bar at 100 and go past it: the restart is at 20, and 0
        // is not shown again.
        contatore = cp::ProssimoContatore(contatore, barra);
        barra = contatore * cp::PassoBarra;
        valori << barra;
    }
    EXPECT_EQ(valori, (QList<int>{20, 40, 60, 80, 100, 20, 40}));
}

TEST(ComandiMacchinaRegole, ChiusuraERiprovaSecondoLoStato) {
    // A typed null, as an integer column gives it. QVariant::toInt() turns null into 0, yet the
    // two statuses differ here: null asks for confirmation, 0 does not.
    const QVariant nullo(QMetaType::fromType<int>());
    struct Caso {
        QVariant stato;
        bool conferma;
        bool riprova;
    };
    // -7 is there to show that the rules look for exact values: a negative status other than -1
    // and -2 neither asks for confirmation nor allows a retry.
    for (const Caso& c : {Caso{nullo, true, false}, Caso{-1, true, false}, Caso{-2, false, true}, Caso{0, false, false},
                          Caso{5, false, false}, Caso{-7, false, false}}) {
        EXPECT_EQ(cp::ChiusuraDaConfermare(c.stato), c.conferma) << c.stato.toString().toStdString();
        EXPECT_EQ(cp::RiprovaPossibile(c.stato), c.riprova) << c.stato.toString().toStdString();
    }
}

// Starts each test with one command in progress, AVVIO on PRESSA1. PRESSA2 exists so that a test
// can add history belonging to another machine.
class ComandiMacchinaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica) VALUES ('PRESSA1'), ('PRESSA2')");
        // stato_risposta is left out of the insert: the tests that tick without calling servizio()
        // rely on it being null.
        db().exec(
            "INSERT INTO acq.comandi_per_risorsa_in_corso"
            " (uuid_comando, codice_comando, codice_risorsa_tecnologica, valore_comando, timestamp_invio)"
            " VALUES (CAST(:u AS uuid), 'AVVIO', 'PRESSA1', '10', now())",
            {{"u", Uuid}});
    }
    // What the acquisition service does to the row, from its own session.
    void servizio(const QVariant& stato) {
        // There is no WHERE, so each row in progress takes the status. That is enough while the
        // tests that call this keep a single row.
        altraConnessione()->exec("UPDATE acq.comandi_per_risorsa_in_corso SET stato_risposta = :s", {{"s", stato}});
    }
    // Reads the row itself, not the window's grid, and returns a QVariant so that a null status
    // stays distinct from 0.
    QVariant statoNelDatabase() {
        return db().scalarValue(
            "SELECT stato_risposta FROM acq.comandi_per_risorsa_in_corso WHERE uuid_comando = CAST(:u AS uuid)",
            {{"u", Uuid}});
    }
    int righeInCorso() { return db().scalar<int>("SELECT count(*) FROM acq.comandi_per_risorsa_in_corso"); }
    // A larger minutiFa means an older row. The uuid is random, so rows added by repeated calls do
    // not share one.
    void storico(const QString& risorsa, const QString& comando, int minutiFa) {
        db().exec(
            "INSERT INTO acq.comandi_per_risorsa_storico"
            " (uuid_comando, codice_comando, codice_risorsa_tecnologica, valore_comando, timestamp_invio, "
            "stato_risposta)"
            " VALUES (gen_random_uuid(), :c, :r, '1', now() - make_interval(mins => :m), 0)",
            {{"c", comando}, {"r", risorsa}, {"m", minutiFa}});
    }
    // show() returns at once, unlike a modal exec, so the test keeps control and drives the clicks
    // and ticks itself. The caller owns the window.
    std::unique_ptr<TFormComandiPersonalizzati> apri() {
        auto f = std::make_unique<TFormComandiPersonalizzati>();
        f->Imposta("PRESSA1", Uuid);
        f->show();
        return f;
    }
    static QStringList colonna(TFormComandiPersonalizzati& f, int c) {
        QStringList valori;
        for (int r = 0; r < f.gridComandi->rowCount(); ++r) valori << f.gridComandi->item(r, c)->text();
        return valori;
    }
    // Keeps only the requests of kind "messaggio". They pile up until risposte().azzera(), so a
    // test that wants just the latest ones clears them first.
    static QStringList messaggi() {
        QStringList testi;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") testi << r.testo;
        return testi;
    }
};

TEST_F(ComandiMacchinaTest, ComandiNonFinitiSoloConStatoNegativo) {
    const QVariant nullo(QMetaType::fromType<int>());
    struct Caso {
        QVariantList stati;
        bool nonFiniti;
        bool inAttesa;
    };
    // One negative status is enough to make the commands unfinished, and one -1 to make them
    // waiting. So {-5, null} is unfinished but not waiting, {3, -1} is both, and null alone or no
    // rows at all is neither.
    const Caso casi[] = {
        {{nullo}, false, false},    {{-1}, true, true},    {{-2}, true, false}, {{0}, false, false},
        {{-5, nullo}, true, false}, {{3, -1}, true, true}, {{}, false, false},
    };
    for (const Caso& c : casi) {
        // The rows as the window reads them, one status each.
        db().exec("DELETE FROM acq.comandi_per_risorsa_in_corso");
        for (const QVariant& s : c.stati)
            db().exec(
                "INSERT INTO acq.comandi_per_risorsa_in_corso (codice_comando, codice_risorsa_tecnologica, "
                "stato_risposta)"
                " VALUES ('X', 'PRESSA1', :s)",
                {{"s", s}});
        const RowSet righe = db().query("SELECT stato_risposta FROM acq.comandi_per_risorsa_in_corso");
        EXPECT_EQ(cp::CiSonoComandiNonFiniti(righe), c.nonFiniti) << c.stati.size();
        EXPECT_EQ(cp::CiSonoComandiInAttesaDiRisposta(righe), c.inAttesa) << c.stati.size();
    }
}

TEST_F(ComandiMacchinaTest, ComandoCorrenteEStoricoDellaRisorsaDalPiuRecente) {
    // The older row goes in first, so the expected order cannot come from the order of insertion.
    // The PRESSA2 row, one minute old, would land right after AVVIO if the history were not
    // limited to the machine.
    storico("PRESSA1", "STORICO_VECCHIO", 60);
    storico("PRESSA1", "STORICO_RECENTE", 5);
    storico("PRESSA2", "ALTRA_MACCHINA", 1);
    // Another command of the same machine in progress is not this window's.
    db().exec(
        "INSERT INTO acq.comandi_per_risorsa_in_corso (codice_comando, codice_risorsa_tecnologica)"
        " VALUES ('ALTRO', 'PRESSA1')");

    // The uuid picks the command in progress and the machine code picks the history; the last
    // argument says whether the history is included.
    const RowSet tutti = cp::LeggiComandi(db(), "PRESSA1", Uuid, true);
    QStringList codici;
    for (int r = 0; r < tutti.rowCount(); ++r) codici << tutti.at(r, "codice_comando").asString();
    EXPECT_EQ(codici, (QStringList{"AVVIO", "STORICO_RECENTE", "STORICO_VECCHIO"}));
    EXPECT_EQ(tutti.at(0, "uuid_comando").asString(), UuidPulito);

    const RowSet ultimo = cp::LeggiComandi(db(), "PRESSA1", Uuid, false);
    ASSERT_EQ(ultimo.rowCount(), 1);
    EXPECT_EQ(ultimo.at(0, "codice_comando").asString(), "AVVIO");
}

TEST_F(ComandiMacchinaTest, ChiusuraRitiraSoloComandiNonInviatiOAnnullati) {
    const QVariant nullo(QMetaType::fromType<int>());
    struct Caso {
        QVariant stato;
        bool ritirato;
    };
    // Null (not yet sent) and -2 (cancelled) let the row be deleted. With -1 the machine already
    // has the command and with 0 it has answered, so the row must stay and the function returns
    // false.
    for (const Caso& c : {Caso{nullo, true}, Caso{-2, true}, Caso{-1, false}, Caso{0, false}}) {
        db().exec("DELETE FROM acq.comandi_per_risorsa_in_corso");
        db().exec(
            "INSERT INTO acq.comandi_per_risorsa_in_corso"
            " (uuid_comando, codice_comando, codice_risorsa_tecnologica, stato_risposta)"
            " VALUES (CAST(:u AS uuid), 'AVVIO', 'PRESSA1', :s)",
            {{"u", Uuid}, {"s", c.stato}});
        EXPECT_EQ(cp::RitiraSeNonInviato(db(), Uuid), c.ritirato) << c.stato.toString().toStdString();
        EXPECT_EQ(righeInCorso(), c.ritirato ? 0 : 1) << c.stato.toString().toStdString();
    }
    // Both outcomes have occurred by now, and neither may leave a transaction open on the
    // connection the later statements use.
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(ComandiMacchinaTest, ApertureMostraRisorsaEStatoIniziale) {
    auto f = apri();
    EXPECT_EQ(f->windowTitle(), "Comandi Personalizzati");
    EXPECT_EQ(f->LabelRisorsa->text(), "COMANDI INVIATI PER RISORSA PRESSA1");
    EXPECT_EQ(f->cxLabelInvio->text(), "INVIO IN CORSO");
    EXPECT_TRUE(f->TimerComando->isActive());
    EXPECT_EQ(f->TimerComando->interval(), 1000);
    EXPECT_FALSE(f->cxCBMostraTutti->isChecked());
    // isHidden() reads the widget's own flag, whereas isVisible() would also depend on its parents
    // being shown.
    EXPECT_TRUE(f->cxBtnRiprova->isHidden());
    EXPECT_EQ(f->gridComandi->rowCount(), 1);
}

TEST_F(ComandiMacchinaTest, StatoNulloAlPrimoGiroFermaIlPolling) {
    auto f = apri();
    // A null status does not count as unfinished, as in ComandiNonFinitiSoloConStatoNegativo, so
    // the first tick finds nothing to wait for and stops the timer.
    f->TimerComandoTimer();
    EXPECT_FALSE(f->TimerComando->isActive());
    EXPECT_TRUE(f->cxLabelInvio->isHidden());
    EXPECT_TRUE(f->ProgressBar1->isHidden());
    EXPECT_FALSE(f->cxBtnAnnullaOperazione->isEnabled());
    EXPECT_TRUE(f->cxCBMostraTutti->isEnabled());
    EXPECT_EQ(colonna(*f, 0), QStringList{"AVVIO"});
}

TEST_F(ComandiMacchinaTest, InAttesaDiRispostaFinoAllaRispostaDelServizio) {
    auto f = apri();
    servizio(-1);
    f->TimerComandoTimer();
    EXPECT_EQ(f->cxLabelInvio->text(), "COMANDO INVIATO IN ATTESA DI RISPOSTA");
    EXPECT_FALSE(f->cxLabelInvio->isHidden());
    EXPECT_TRUE(f->TimerComando->isActive());
    EXPECT_TRUE(f->cxBtnAnnullaOperazione->isEnabled());
    EXPECT_FALSE(f->cxCBMostraTutti->isEnabled());
    // Each tick that finds the command still waiting moves the bar by one step: 20 here, 40 after
    // the next.
    EXPECT_EQ(f->ProgressBar1->value(), 20);
    f->TimerComandoTimer();
    EXPECT_EQ(f->ProgressBar1->value(), 40);

    // The answer changes only the database; the window notices it on the following tick, which
    // also refreshes the status shown in column 5.
    servizio(0);
    f->TimerComandoTimer();
    EXPECT_FALSE(f->TimerComando->isActive());
    EXPECT_TRUE(f->cxLabelInvio->isHidden());
    EXPECT_EQ(colonna(*f, 5), QStringList{"0"});
}

TEST_F(ComandiMacchinaTest, AnnullaOperazionePoiChiusuraEliminaIlComando) {
    auto f = apri();
    servizio(-1);
    f->TimerComandoTimer();
    // Cancelling only marks the row with -2. It is deleted later, on closing, which leaves room
    // for a retry in between.
    f->cxBtnAnnullaOperazione->click();
    EXPECT_EQ(statoNelDatabase().toInt(), -2);
    EXPECT_FALSE(f->TimerComando->isActive());
    EXPECT_FALSE(f->cxBtnRiprova->isHidden());
    EXPECT_FALSE(f->cxBtnAnnullaOperazione->isEnabled());
    EXPECT_TRUE(f->cxLabelInvio->isHidden());

    risposte().azzera();
    f->btnChiudi->click();
    EXPECT_TRUE(messaggi().isEmpty());  // a cancelled command closes without asking
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(righeInCorso(), 0);
}

TEST_F(ComandiMacchinaTest, RiprovaInvioRimetteIlComandoInCoda) {
    auto f = apri();
    servizio(-1);
    f->TimerComandoTimer();
    f->cxBtnAnnullaOperazione->click();
    // The retry takes the status from -2 back to null, the value of a command not yet sent, and
    // polling starts again.
    f->cxBtnRiprova->click();
    EXPECT_TRUE(statoNelDatabase().isNull());
    EXPECT_TRUE(f->cxBtnRiprova->isHidden());
    EXPECT_TRUE(f->TimerComando->isActive());
}

TEST_F(ComandiMacchinaTest, ChiusuraConComandoInAttesaChiedeConferma) {
    auto f = apri();
    servizio(-1);
    f->TimerComandoTimer();

    risposte().azzera();
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    risposte().push(KvaMessageDialog::No);
    f->btnChiudi->click();
    EXPECT_EQ(messaggi(), QStringList{"Ci sono Comandi non completati, Uscire Comunque?"});
    EXPECT_TRUE(f->isVisible());

    risposte().push(KvaMessageDialog::Si);
    // close() must go through the same question as btnChiudi, so it needs an answer of its own;
    // the No above was used up by the click.
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->TimerComando->isActive());
    // Sent to the machine: the row stays for the service to answer.
    EXPECT_EQ(statoNelDatabase().toInt(), -1);
}

TEST_F(ComandiMacchinaTest, MostraTuttiElencaLoStoricoEDisabilitaIPulsanti) {
    storico("PRESSA1", "STORICO_VECCHIO", 60);
    storico("PRESSA1", "STORICO_RECENTE", 5);
    auto f = apri();
    f->cxCBMostraTutti->click();
    EXPECT_EQ(colonna(*f, 0), (QStringList{"AVVIO", "STORICO_RECENTE", "STORICO_VECCHIO"}));
    EXPECT_FALSE(f->cxBtnRiprova->isEnabled());
    EXPECT_FALSE(f->cxBtnAnnullaOperazione->isEnabled());

    // The second click clears the box: the history goes away and the list returns to the one
    // command.
    f->cxCBMostraTutti->click();
    EXPECT_EQ(colonna(*f, 0), QStringList{"AVVIO"});
    EXPECT_FALSE(f->cxBtnRiprova->isEnabled());  // the focused command is not cancelled
}

TEST_F(ComandiMacchinaTest, ApertoDalRegistroInModoModale) {
    registraFinestreCore();
    std::unique_ptr<QWidget> w(registroFinestre().crea("TFormComandiPersonalizzati", nullptr));
    ASSERT_NE(w, nullptr);
    // With an answered command, closing asks nothing, so no reply has to be queued for the modal
    // run.
    servizio(0);
    // The registry hands back a plain QWidget, so MostraComandi is called by name through the
    // meta-object and must stay invokable with two QString arguments. The second function works on
    // the open window and closes it with btnChiudi.
    conFinestraModale<TFormComandiPersonalizzati>(
        [&] { QMetaObject::invokeMethod(w.get(), "MostraComandi", Q_ARG(QString, "PRESSA1"), Q_ARG(QString, Uuid)); },
        [](TFormComandiPersonalizzati* f) {
            EXPECT_TRUE(f->isModal());
            EXPECT_EQ(f->LabelRisorsa->text(), "COMANDI INVIATI PER RISORSA PRESSA1");
            f->btnChiudi->click();
        });
    EXPECT_EQ(righeInCorso(), 1);  // answered: not withdrawn
}

}  // namespace
