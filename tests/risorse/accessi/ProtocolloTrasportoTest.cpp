/*
 * Drives the terminal client over a real TCP connection to a simulator on the local host. The
 * fixture starts the simulator for terminal 7. A test picks how it replies, connects, sends and
 * disconnects, then compares the returned outcome, the elapsed time and the frames the simulator
 * recorded. The last test uses no simulator and checks the error raised when nobody listens.
 */
#include "db/Errors.h"
#include "risorse/accessi/ProtocolloTerminali.h"
#include "risorse/accessi/TMDZeranticComm.h"
#include "risorse/accessi/TZeranticPresenze.h"
#include "support/SimulatoreTerminale.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace pt = protocolloTerminali;
using Modo = SimulatoreTerminale::Modo;

namespace {

class ProtocolloTrasporto : public ::testing::Test {
protected:
    void SetUp() override {
        sim.avvia();
        ASSERT_GT(sim.porta(), 0);
    }
    TZeranticPresenze terminale() { return TZeranticPresenze(7, QStringLiteral("127.0.0.1"), sim.porta()); }
    void frameCorretti(const QList<int>& comandi) {
        const auto frames = sim.frames();
        ASSERT_EQ(frames.size(), comandi.size());
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].comando, comandi[i]) << i;
            EXPECT_EQ(frames[i].errore.toStdString(), "") << i;
        }
    }
    // Built anew with the fixture for each test, so a reply mode or recorded frames never carry
    // over to the next one.
    SimulatoreTerminale sim{7};
};

const QDateTime Orologio(QDate(2024, 3, 15), QTime(10, 20, 30));

}  // namespace

// Searches for a data byte whose checksum contains 0x03, the same value that closes a frame. A
// reader that stopped at the first 0x03 would cut this reply short; the expected text is the whole
// frame less its closing byte.
TEST_F(ProtocolloTrasporto, RispostaConEtxNelChecksumTornaIntera) {
    QByteArray risposta;
    for (int x = 0; x < 256 && risposta.isEmpty(); ++x) {
        const QByteArray r = SimulatoreTerminale::frame(0x81, 7, QByteArray("\x03") + char(x));
        if (r.mid(r.size() - 3, 2).contains('\x03')) risposta = r;
    }
    ASSERT_FALSE(risposta.isEmpty());
    sim.impostaModo(Modo::Fissa);
    sim.impostaRisposta(risposta);
    TZeranticPresenze t = terminale();
    t.Connetti();
    const QByteArray letta =
        MDZeranticComm().InviaComando(t.ComponiPacchetto(pt::CmdDataOra, pt::DatiDataOra(Orologio)));
    t.Disconnetti();
    EXPECT_EQ(letta.toHex(' ').toStdString(), risposta.chopped(1).toHex(' ').toStdString());
    frameCorretti({0x81});
    // The clock 2024-03-15 10:20:30 can be read in the bytes: 1E 14 0A are 30, 20, 10 and 0F 03 18
    // are 15, 3, 24. The month is itself an 03 inside the data.
    EXPECT_EQ(sim.frames()[0].byte.toHex(' ').toUpper().toStdString(),
              "02 0E 01 81 00 07 1E 14 0A 05 0F 03 18 4D AF 03");
}

TEST_F(ProtocolloTrasporto, EsitoDeiComandiSecondoLaRisposta) {
    struct Caso {
        Modo modo;
        QByteArray risposta;
        bool orologio;   // ImpostaDataOra: any reply byte
        bool conferma;   // InviaConConferma: a reply covering its length
    };
    const Caso casi[] = {
        {Modo::Buona, {}, true, true},
        {Modo::Fissa, QByteArray("\x02\x03", 2), true, true},
        {Modo::Chiudi, {}, false, false},
    };
    for (const Caso& c : casi) {
        sim.impostaModo(c.modo);
        sim.impostaRisposta(c.risposta);
        TZeranticPresenze t = terminale();
        t.Connetti();
        QElapsedTimer tempo;
        tempo.start();
        EXPECT_EQ(t.ImpostaDataOra(Orologio), c.orologio) << int(c.modo) << c.risposta.toHex().data();
        t.Disconnetti();
        // The second command gets its own connection, so what the first one left behind cannot
        // decide its outcome.
        t.Connetti();
        EXPECT_EQ(t.InviaConConferma(pt::CmdSirene, pt::DatiSirene("2024", "0")), c.conferma) << int(c.modo);
        t.Disconnetti();
        EXPECT_LT(tempo.elapsed(), 3000) << int(c.modo);
    }
}

TEST_F(ProtocolloTrasporto, ByteSenzaEtxFinisconoLaLettura) {
    sim.impostaModo(Modo::SenzaEtx);
    sim.impostaLimiteSenzaEtx(20000);
    TZeranticPresenze t = terminale();
    t.Connetti();
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_FALSE(t.ImpostaDataOra(Orologio));
    EXPECT_LT(tempo.elapsed(), 3000);
    t.Disconnetti();
    // More bytes left the simulator than one read may take, so it was the length limit that ended
    // the read.
    EXPECT_GT(sim.byteInviati(), pt::LunghezzaMassimaLettura);
}

// A peer that keeps each read short but never lets the reply end holds the
// command no longer than its overall deadline.
TEST_F(ProtocolloTrasporto, UnaRispostaAGocceFinisceAllaScadenzaDelComando) {
    TMDZeranticComm& comm = MDZeranticComm();
    // The communication object is reached by reference and outlives this test, so the shortened
    // deadline is put back before the checks.
    const int scadenzaPrima = comm.ScadenzaComando;
    comm.ScadenzaComando = 300;
    sim.impostaModo(Modo::Goccia);
    TZeranticPresenze t = terminale();
    t.Connetti();
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_FALSE(t.InviaConConferma(pt::CmdSirene, pt::DatiSirene("2024", "0")));
    const qint64 durata = tempo.elapsed();
    const int gocce = sim.byteInviati();
    t.Disconnetti();
    comm.ScadenzaComando = scadenzaPrima;
    EXPECT_LT(gocce, 255);   // ended before the reply could cover its length
    EXPECT_LT(durata, 3000);
}

// The one test that waits for the reply time-outs.
TEST_F(ProtocolloTrasporto, TerminaleMuto) {
    sim.impostaModo(Modo::Silenzio);
    TZeranticPresenze t = terminale();
    t.Connetti();
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_FALSE(t.ImpostaDataOra(Orologio));
    EXPECT_GE(tempo.elapsed(), pt::TimeoutMs - 100);
    EXPECT_LT(tempo.elapsed(), pt::TimeoutMs + 2000);
    // Returns true although the terminal stays silent: the rule goes out as two frames, 0x93 and
    // 0x94, without needing a reply.
    EXPECT_TRUE(t.InviaRegolaAccesso(300, 255, QDate(2024, 1, 1), QDate(2024, 12, 31), QTime(8, 0), QTime(17, 30)));
    t.Disconnetti();
    frameCorretti({0x81, 0x93, 0x94});
    // Rule 300 travels high byte first, 01 2C (1 * 256 + 44), followed by 255 as FF.
    EXPECT_EQ(sim.frames()[2].dati.toHex(' ').toUpper().toStdString(), "01 2C FF");
}

TEST(ProtocolloConnessione, PortaChiusa) {
    QTcpServer libera;
    ASSERT_TRUE(libera.listen(QHostAddress::LocalHost, 0));
    // Read before close(), because a server that no longer listens reports port 0.
    const int porta = libera.serverPort();
    libera.close();
    TZeranticPresenze t(7, QStringLiteral("127.0.0.1"), porta);
    try {
        t.Connetti();
        ADD_FAILURE() << "connesso a una porta chiusa";
    } catch (const EKvaError& e) {
        EXPECT_EQ(
            e.messaggio(),
            QStringLiteral("Impossibile Connetersi a:\rTerminale: 7\rIndirizzo IP: 127.0.0.1\rPorta: %1").arg(porta));
    }
}
