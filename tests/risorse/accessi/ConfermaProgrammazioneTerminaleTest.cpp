/*
 * Drives the confirmation dialog for terminal commands from opening to result, against a simulated
 * terminal listening on a local port. The fixture starts the simulator, writes its port to the INI
 * file and stores a terminal with its access rules. Each test opens the dialog through esegui,
 * which runs a callback while the dialog is modal, and then checks the dialog result, the messages
 * shown and the frames the simulator received. Frames pile up in the simulator for the length of a
 * test, so a second dialog adds to those of the first.
 */
#include "core/Dialoghi.h"
#include "core/IniFile.h"
#include "risorse/accessi/RiceventeCardProgrammata.h"
#include "risorse/accessi/TFormConfermaProgrammazioneTerminaleAccessi.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include "support/SimulatoreTerminale.h"
#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using Dialogo = TFormConfermaProgrammazioneTerminaleAccessi;
using Modo = SimulatoreTerminale::Modo;

namespace {

// A window that takes the programmed card, as the operators window does.
class ProprietarioCard : public QWidget, public RiceventeCardProgrammata {
public:
    // Zero stands for no card received yet; the card test waits for this value to change.
    void AssegnaCardProgrammata(int idCarta) override { ricevuta = idCarta; }
    int ricevuta = 0;
};

// Terminal 7 in area A1 with active rules 300 (Mon+Wed, 08:00-17:30) and
// 301 (any period, any time), inactive rule 302; rule 303 in area A2.
class ConfermaProgrammazione : public DbTest {
protected:
    // The simulator must be running before its port can be asked for and written to the INI file.
    // In the rules, chr(160) is the byte A0, with bits 128 and 32 set for the two days of rule
    // 300; it is expected unchanged at the end of the 94 frame. Rule 301 ends on 30 December on
    // purpose useful to the frame check: its frame must carry 31 December instead.
    void SetUp() override {
        DbTest::SetUp();
        sim.avvia();
        impostaPorta(sim.porta());
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto uno'), ('A2', 'Reparto due');"
            "INSERT INTO gruppi_accessi (id_gruppo_accessi, descrizione_gruppo_accessi, id_tipo_gruppi_accessi)"
            "  VALUES (1, 'Operai', 1);"
            "INSERT INTO terminali (numero_terminale, descrizione_terminale, codice_area, indirizzo_ip)"
            "  VALUES (7, 'Ingresso', 'A1', '127.0.0.1');"
            "INSERT INTO policies_x_gruppi_accessi (id_regola_accessi, id_gruppo_accessi, codice_area,"
            "  qualsiasi_orario, dalle_ore, alle_ore, qualsiasi_periodo, dal, al, giorni_settimana, attiva) VALUES"
            "  (300, 1, 'A1', false, '08:00', '17:30', false, '2024-01-01', '2024-12-31', chr(160), true),"
            "  (301, 1, 'A1', true, '00:00', '00:00', true, '2024-01-01', '2024-12-30', chr(255), true),"
            "  (302, 1, 'A1', false, '09:00', '10:00', false, '2024-02-01', '2024-02-28', chr(8), false),"
            "  (303, 1, 'A2', false, '09:00', '10:00', false, '2024-02-01', '2024-02-28', chr(8), true);");
    }
    // The port stays in the INI file for the dialogs opened afterwards, so a test that points it
    // elsewhere must call this again with sim.porta() before using the simulator.
    void impostaPorta(int porta) {
        IniFile ini(MDPrincipale->PercorsoEseguibile + "Kanvatra.INI");
        ini.scriviIntero("TERMINALI ACCESSI", "Porta", porta);
        ASSERT_TRUE(ini.salva());
    }
    // Esegui blocks while the dialog is open, so the clicks and checks are passed in as azione and
    // run in the meantime. An azione that does nothing suits a dialog expected to close by itself.
    int esegui(int terminale, int comando, const QString& p1, const QString& p2, bool autoConferma,
               const std::function<void(Dialogo*)>& azione, QWidget* proprietario = nullptr) {
        Dialogo d(proprietario, &db());
        // Neither Accepted (1) nor Rejected (0), so a dialog that never returned a result can't
        // pass for a cancelled one.
        int esito = -1;
        conFinestraModale<Dialogo>([&] { esito = d.Esegui(terminale, comando, p1, p2, autoConferma); }, azione);
        return esito;
    }
    // The frames received, as "command: data" in hexadecimal; every one must be well formed.
    QStringList ricevuti() {
        QStringList r;
        for (const auto& f : sim.frames()) {
            EXPECT_EQ(f.errore.toStdString(), "") << f.byte.toHex(' ').data();
            // Command 26 with data 00 0C becomes "1A: 00 0C". The first toUpper covers just the
            // command part, so the data is raised separately.
            r << QStringLiteral("%1: ").arg(f.comando, 2, 16, QChar('0')).toUpper() +
                     QString::fromLatin1(f.dati.toHex(' ').toUpper());
        }
        return r;
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // qWait keeps the event loop running, so timers and sockets go on working between polls. When
    // the time runs out it returns without failing, so the caller must still check what it waited
    // for.
    static void attendi(const std::function<bool()>& condizione, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (!condizione() && t.elapsed() < ms) QTest::qWait(10);
    }
    // The same number as the row in terminali; frames sent to it are expected to carry 7.
    SimulatoreTerminale sim{7};
};

}  // namespace

TEST_F(ConfermaProgrammazione, MostraTerminaleComandoEParametriEAttendeConferma) {
    const int esito = esegui(7, 26, {}, {}, false, [&](Dialogo* d) {
        EXPECT_EQ(d->windowTitle(), "Conferma Programmazione Terminale Accessi");
        EXPECT_EQ(d->editParam1->text(), QString::number(QDate::currentDate().year()));
        EXPECT_EQ(d->editParam2->text(), "0");
        EXPECT_EQ(d->editDescrizioneTerminale->text(), "Ingresso");
        EXPECT_EQ(d->editArea->text(), "Reparto uno");
        EXPECT_EQ(d->editIndirizzoIP->text(), "127.0.0.1");
        EXPECT_EQ(d->editIdComando->text(), "26");
        EXPECT_EQ(d->editDescrizioneComando->text(), "Cambio numero terminale");
        // Leaves time for an unwanted connection to show up: without automatic confirmation
        // nothing may be sent before btnConferma is clicked.
        QTest::qWait(50);
        EXPECT_EQ(sim.connessioni(), 0);
        d->btnAnnulla->click();
    });
    EXPECT_EQ(esito, QDialog::Rejected);

    // Confirmed by the terminal, the change of number ends with OK a second later.
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_EQ(esegui(7, 26, "12", {}, false, [](Dialogo* d) { d->btnConferma->click(); }), QDialog::Accepted);
    EXPECT_GE(tempo.elapsed(), 1000);
    // Command 26 is 1A in hexadecimal, and the new number 12 travels as two bytes, 00 0C. The
    // cancelled dialog before it has left no frame.
    EXPECT_EQ(ricevuti(), QStringList{"1A: 00 0C"});
}

TEST_F(ConfermaProgrammazione, OrologioInviatoAllaComparsa) {
    // With autoConferma on, the dialog sends and closes without a click, hence the empty callback.
    // Command 5 goes out as frame 81.
    EXPECT_EQ(esegui(7, 5, {}, {}, true, [](Dialogo*) {}), QDialog::Accepted);
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].comando, 0x81);
    EXPECT_EQ(frames[0].terminale, 7);
    // The bytes hold the current time, so just their number is checked here.
    EXPECT_EQ(frames[0].dati.size(), 7);
    EXPECT_EQ(frames[0].errore.toStdString(), "");
}

TEST_F(ConfermaProgrammazione, RegolaConMascheraETieniAperta) {
    const int esito = esegui(7, 1, "300", {}, false, [&](Dialogo* d) {
        d->ckTieniAperta->setChecked(true);
        d->btnConferma->click();
        // Longer than the one-second delay after which a confirmed dialog closes, so being still
        // visible is due to the check box.
        QTest::qWait(1300);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->pbProgresso->value(), 100);
        d->close();
    });
    EXPECT_EQ(esito, QDialog::Accepted);
    // Any period and any time go as the whole year and the whole day. The
    // remembered check box keeps this dialog open too; closing it gives OK.
    EXPECT_EQ(esegui(7, 1, "301", {}, true,
                     [&](Dialogo* d) {
                         EXPECT_TRUE(d->ckTieniAperta->isChecked());
                         // Four frames, because the two of rule 300 are still in the simulator.
                         // Waiting for the progress bar as well makes sure the second command has
                         // finished before the dialog is closed.
                         attendi([&] { return sim.frames().size() == 4 && d->pbProgresso->value() == 100; });
                         d->close();
                     }),
              QDialog::Accepted);
    // Rule 300 is 01 2C, followed by day and month of both dates (01 01, 1F 0C) and the times 08
    // 00 and 11 1E, that is 17:30. Rule 301 must end on 1F 0C, 31 December, and at 17 3B, 23:59,
    // although the table holds 30 December and 00:00.
    EXPECT_EQ(ricevuti(), (QStringList{"93: 01 2C 01 01 1F 0C 08 00 11 1E 54", "94: 01 2C A0",
                                       "93: 01 2D 01 01 1F 0C 00 00 17 3B 54", "94: 01 2D FF"}));
}

TEST_F(ConfermaProgrammazione, RegolaInesistenteChiudeLaConnessione) {
    // The rule is looked up after the connection is opened, so the failure must also close it: one
    // closure and no frame. The dialog stays open for another try and gives Rejected when
    // cancelled.
    const int esito = esegui(7, 1, "999", {}, false, [&](Dialogo* d) {
        d->btnConferma->click();
        EXPECT_EQ(ultimoMessaggio(), "Errore: Regola Accessi N° 999 non trovata");
        EXPECT_TRUE(sim.attendiChiusure(1));
        EXPECT_TRUE(sim.frames().isEmpty());
        EXPECT_TRUE(d->isVisible());
        d->btnAnnulla->click();
    });
    EXPECT_EQ(esito, QDialog::Rejected);
}

TEST_F(ConfermaProgrammazione, ProgrammaInviaOrologioERegoleAttiveDellArea) {
    EXPECT_EQ(esegui(7, 3, {}, {}, true, [](Dialogo*) {}), QDialog::Accepted);
    const QStringList r = ricevuti();
    // One opening frame, one clock frame and two frames for each of rules 300 and 301. Rule 302 is
    // inactive and 303 belongs to another area, so the opening frame announces 2.
    ASSERT_EQ(r.size(), 6);
    const int anno = QDate::currentDate().year();
    // The year is split into high and low byte: 2024 would give 07 E8.
    EXPECT_EQ(r[0], QStringLiteral("03: %1 %2 00 02")
                        .arg(anno >> 8, 2, 16, QChar('0'))
                        .arg(anno & 0xFF, 2, 16, QChar('0'))
                        .toUpper());
    EXPECT_TRUE(r[1].startsWith("81: ")) << r[1].toStdString();
    EXPECT_EQ(r.mid(2), (QStringList{"93: 01 2C 01 01 1F 0C 08 00 11 1E 54", "94: 01 2C A0",
                                     "93: 01 2D 01 01 1F 0C 00 00 17 3B 54", "94: 01 2D FF"}));
    EXPECT_EQ(sim.connessioni(), 1);
}

TEST_F(ConfermaProgrammazione, TestoTroppoLungoNonParte) {
    const int esito = esegui(7, 6, QString(249, 'x'), {}, true, [&](Dialogo* d) {
        // The automatic send may not have happened yet when the callback starts, so the message is
        // waited for. Unlike a missing rule, a text over the limit is refused before any
        // connection is made.
        attendi([&] { return !risposte().richieste().isEmpty(); });
        EXPECT_EQ(ultimoMessaggio(), "Errore: Testo troppo lungo per il terminale (massimo 248 caratteri)");
        d->btnAnnulla->click();
    });
    EXPECT_EQ(esito, QDialog::Rejected);
    EXPECT_EQ(sim.connessioni(), 0);
    EXPECT_EQ(esegui(7, 6, "Ciao", {}, true, [](Dialogo*) {}), QDialog::Accepted);
    EXPECT_EQ(ricevuti(), QStringList{"06: 43 69 61 6F"});
}

TEST_F(ConfermaProgrammazione, TerminaleIrraggiungibileORispostaMancante) {
    // Listening on port 0 lets the system pick a free port; once closed, nothing is expected to
    // answer there and the connection fails.
    QTcpServer libera;
    ASSERT_TRUE(libera.listen(QHostAddress::LocalHost, 0));
    const int porta = libera.serverPort();
    libera.close();
    impostaPorta(porta);
    const int esito = esegui(7, 5, {}, {}, false, [&](Dialogo* d) {
        d->btnConferma->click();
        EXPECT_EQ(
            ultimoMessaggio(),
            QStringLiteral("Impossibile Connetersi a:\rTerminale: 7\rIndirizzo IP: 127.0.0.1\rPorta: %1").arg(porta));
        EXPECT_EQ(d->pbProgresso->value(), 0);
        d->btnAnnulla->click();
    });
    EXPECT_EQ(esito, QDialog::Rejected);

    // A terminal that closes without answering: nothing shown, the dialog stays.
    impostaPorta(sim.porta());
    sim.impostaModo(Modo::Chiudi);
    // Clears the connection error above, otherwise the check that no message appears would fail.
    risposte().azzera();
    EXPECT_EQ(esegui(7, 14, "4242", "1", false,
                     [&](Dialogo* d) {
                         d->btnConferma->click();
                         EXPECT_TRUE(risposte().richieste().isEmpty());
                         EXPECT_EQ(d->pbProgresso->value(), 0);
                         d->btnAnnulla->click();
                     }),
              QDialog::Rejected);
    // The frame did arrive, even though no answer came back: command 14 is 0E, card 4242 is 00 00
    // 10 92 and the second parameter is the final 01. The attempt on the closed port left nothing
    // here.
    EXPECT_EQ(ricevuti(), QStringList{"0E: 00 00 10 92 01"});
}

TEST_F(ConfermaProgrammazione, ProgrammazioneCardConsegnaLaCardAlProprietario) {
    db().exec("INSERT INTO acq.card_programmate (id_carta_chip) VALUES (555)");   // left by an earlier run
    ProprietarioCard proprietario;
    const int esito = esegui(
        7, 31, "9999", "3-7", false,
        [&](Dialogo* d) {
            // Shortens the wait between ticks before the click starts it, so that the card is
            // picked up well within the three seconds of attendi.
            d->tmrAttesaCard->setInterval(20);
            d->btnConferma->click();
            // The old card 555 must be gone before the new one is awaited, or it would be
            // delivered in place of 4242. The insert that follows plays the part of the terminal.
            EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq.card_programmate"), 0);
            db().exec("INSERT INTO acq.card_programmate (id_carta_chip) VALUES (4242)");
            attendi([&] { return proprietario.ricevuta != 0; });
            EXPECT_EQ(d->lblStato->text(), "Card Programmata: 4242");
        },
        &proprietario);
    EXPECT_EQ(esito, QDialog::Accepted);
    EXPECT_EQ(proprietario.ricevuta, 4242);
    // Command 31 is 1F. The year 9999 is 27 0F with month and day zero, then come the count 02 and
    // the areas 3 and 7 in two bytes each.
    EXPECT_EQ(ricevuti(), QStringList{"1F: 27 0F 00 00 02 00 03 00 07"});
}

TEST_F(ConfermaProgrammazione, ProgrammazioneCardSenzaCardVaInTimeout) {
    const int esito = esegui(7, 31, "9999", "", false, [&](Dialogo* d) {
        d->tmrAttesaCard->setInterval(5);
        d->btnConferma->click();
        // The disabled button is the sign that the wait is over; no card is ever inserted here.
        attendi([&] { return !d->btnConferma->isEnabled(); });
        EXPECT_EQ(d->lblStato->text(), "Errore Timeout Programmazione");
        // Ten timer intervals, enough to show that the dialog doesn't close itself after the
        // timeout. Closing it then gives Rejected, whereas closing after a success gives Accepted.
        QTest::qWait(50);
        EXPECT_TRUE(d->isVisible());
        d->close();
    });
    EXPECT_EQ(esito, QDialog::Rejected);
}
