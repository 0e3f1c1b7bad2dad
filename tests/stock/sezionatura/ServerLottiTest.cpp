#include "stock/sezionatura/ServerLotti.h"
#include "stock/sezionatura/Sezionatura.h"
#include "support/PeerOstili.h"
#include "support/TerminaleProva.h"
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace server_lotti_test {

namespace sz = sezionatura;

QByteArray richiesta(const QByteArray& corpo) { return QByteArray(1, sz::Stx) + corpo + sz::Etx; }

// Echoes every request; "attendi" runs `durante` before its reply, inside
// the event loop a modal message would spin.
class ServerLottiTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString errore;
        ASSERT_TRUE(server.avvia(0, errore)) << errore.toStdString();
    }
    std::unique_ptr<TerminaleProva> lettore() { return std::make_unique<TerminaleProva>(server.porta()); }

    QList<QByteArray> elaborate;
    std::function<void()> durante;
    ServerLotti server{[this](const QByteArray& r) {
        elaborate << r;
        if (r == "attendi" && durante) durante();
        if (r == "grande") return richiesta(QByteArray(2048, 'G'));
        return richiesta("ok " + r.left(16));
    }};
};

TEST_F(ServerLottiTest, RichiestaOltreIlLimiteChiudeLaConnessione) {
    const int limite = ServerLotti::MassimoByteRichiesta;
    // Bytes not answered yet, ETXs included, may reach the bound.
    struct Caso { QByteArray dati; bool chiusa; };
    const Caso casi[] = {
        {QByteArray(limite - 1, 'A') + sz::Etx, false},
        {QByteArray(limite, 'B') + sz::Etx, true},
        {QByteArray(limite + 1, 'C'), true},                // its ETX not come yet
        {QByteArray(limite - 10, 'D') + sz::Etx + QByteArray(9, 'E'), false},
    };
    for (const Caso& c : casi) {
        elaborate.clear();
        auto l = lettore();
        const QByteArray risposta = l->scambia(c.dati);
        EXPECT_EQ(l->chiuso(c.chiusa ? 5000 : 100), c.chiusa) << c.dati.left(1).data();
        EXPECT_EQ(risposta.isEmpty(), c.chiusa) << c.dati.left(1).data();
        EXPECT_EQ(elaborate.isEmpty(), c.chiusa) << c.dati.left(1).data();
    }
}

TEST_F(ServerLottiTest, RichiesteInCodaDietroUnMessaggioContanoNelLimite) {
    const int limite = ServerLotti::MassimoByteRichiesta;
    auto inAttesa = lettore();
    auto altro = lettore();
    bool altroChiuso = false;
    bool inAttesaAperto = false;
    durante = [&] {
        // Empty requests pile up behind the message: the one reader passes
        // the bound, the other (with "attendi" and its ETX) reaches it.
        altro->socket.write(QByteArray(limite + 1, sz::Etx));
        inAttesa->socket.write(QByteArray(limite - 8, sz::Etx));
        altroChiuso = altro->chiuso();
        inAttesaAperto = inAttesa->connesso();
    };
    EXPECT_TRUE(inAttesa->scambia("attendi\x03").startsWith(richiesta("ok attendi")));
    EXPECT_TRUE(altroChiuso);
    EXPECT_TRUE(inAttesaAperto);
    // Every request of the one that stayed, none of the dropped one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return elaborate.size() == 1 + limite - 8; }, 5000)) << elaborate.size();
    EXPECT_TRUE(inAttesa->connesso());
}

TEST_F(ServerLottiTest, FlussoSenzaEtxInterrottoAlLimite) {
    auto l = lettore();
    const QByteArray blocco(64 * 1024, 'X');
    int scritti = 0;
    for (int i = 0; i < 64 && l->connesso(); ++i) {   // at most 4 MiB
        if (l->socket.write(blocco) < 0) break;
        scritti += blocco.size();
        (void)QTest::qWaitFor([&] { return l->socket.bytesToWrite() == 0 || !l->connesso(); }, 2000);
    }
    EXPECT_TRUE(l->chiuso());
    EXPECT_LT(scritti, 4 * 1024 * 1024);
    EXPECT_TRUE(elaborate.isEmpty());
    // The server goes on serving the others.
    EXPECT_EQ(lettore()->scambia(richiesta("LT42")), richiesta("ok \x02LT42"));
}

TEST_F(ServerLottiTest, OltreIlTettoCedeIlPostoLaConnessioneInattivaDaPiuTempo) {
    const int tetto = ServerLotti::MassimoConnessioni;
    auto reale = lettore();
    ASSERT_EQ(reale->scambia(richiesta("LT0")), richiesta("ok \x02LT0"));
    int scambi = 0;
    // More newcomers than the cap between two readings: the reader, which
    // has made requests, is not the one that gives way.
    peer_ostili::connessioniMute(server.porta(), 300, tetto * 2, tetto, [&] { return server.connessioniAperte(); },
                                 [&] {
                                     const QByteArray corpo = "\x02LT" + QByteArray::number(++scambi);
                                     EXPECT_EQ(reale->scambia(corpo + sz::Etx), richiesta("ok " + corpo)) << scambi;
                                 });
    EXPECT_TRUE(reale->connesso());
    // A reader that comes now takes the place of the longest silent one.
    auto nuovo = lettore();
    EXPECT_EQ(nuovo->scambia(richiesta("LT2")), richiesta("ok \x02LT2"));
}

TEST_F(ServerLottiTest, OltreIlTettoSenzaConnessioniInattiveLaNuovaVieneChiusa) {
    sz::LimitiConnessioni l = server.limiti();
    l.massimoConnessioni = 2;
    server.impostaLimiti(l);
    auto inAttesa = lettore();
    auto inCoda = lettore();
    bool nuovaChiusa = false;
    durante = [&] {
        // Both wait for a reply: neither is idle, so the newcomer is closed.
        inCoda->socket.write("LT1\x03");
        (void)QTest::qWaitFor([&] { return server.richiesteInCoda() == 1; }, 5000);
        auto nuovo = lettore();
        nuovaChiusa = nuovo->chiuso();
    };
    EXPECT_EQ(inAttesa->scambia("attendi\x03"), richiesta("ok attendi"));
    EXPECT_TRUE(nuovaChiusa);
    EXPECT_EQ(inCoda->scambia({}), richiesta("ok LT1"));
}

// One host's connections, each with a request answered and newer than the
// real reader's, never push it out: past its own cap the host gives way to
// itself.
TEST_F(ServerLottiTest, UnIndirizzoNonPrendeIlPostoDegliAltri) {
    sz::LimitiConnessioni l = server.limiti();
    l.massimoConnessioni = 4;
    l.massimoPerIndirizzo = 2;
    server.impostaLimiti(l);
    QTcpSocket reale;
    ASSERT_TRUE(reale.bind(QHostAddress("127.0.0.2")));
    reale.connectToHost(QHostAddress::LocalHost, server.porta());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reale.state() == QAbstractSocket::ConnectedState; }, 5000));
    auto scambia = [](QTcpSocket& s, const QByteArray& dati) {
        s.write(dati);
        QByteArray letto;
        (void)QTest::qWaitFor([&] {
            letto += s.readAll();
            return letto.endsWith(sz::Etx) || s.state() != QAbstractSocket::ConnectedState;
        }, 5000);
        return letto;
    };
    ASSERT_EQ(scambia(reale, richiesta("LT1")), richiesta("ok \x02LT1"));
    std::vector<std::unique_ptr<TerminaleProva>> altri;
    for (int i = 0; i < 6; ++i) {
        altri.push_back(lettore());
        EXPECT_EQ(altri.back()->scambia(richiesta("X")), richiesta("ok \x02X")) << i;
        EXPECT_LE(server.connessioniAperte(), 3) << i;
    }
    EXPECT_EQ(reale.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(scambia(reale, richiesta("LT2")), richiesta("ok \x02LT2"));
}

TEST_F(ServerLottiTest, RichiestaAGocceOltreLaDurataMassimaChiusa) {
    sz::LimitiConnessioni l = server.limiti();
    l.durataRichiestaMs = 300;
    server.impostaLimiti(l);
    auto reale = lettore();
    // One byte every 50 ms: never silent for the idle time, over its time for one request.
    EXPECT_TRUE(peer_ostili::goccia(server.porta(), 50, 5000));
    EXPECT_EQ(reale->scambia(richiesta("LT7")), richiesta("ok \x02LT7"));
    EXPECT_TRUE(elaborate == QList<QByteArray>{"\x02LT7"});
}

TEST_F(ServerLottiTest, PeerCheNonLeggeChiusoAlLimiteDelleRisposte) {
    auto reale = lettore();
    // Each reply 2 KiB: 32 MiB of them at most.
    const int inviate =
        peer_ostili::nonLegge(server.porta(), "grande\x03", 500, 16000, [&] { return int(elaborate.size()); });
    EXPECT_NE(inviate, -1);
    EXPECT_LE(inviate, 1000);
    EXPECT_EQ(reale->scambia(richiesta("LT8")), richiesta("ok \x02LT8"));
    EXPECT_EQ(server.connessioniAperte(), 1);
}

TEST_F(ServerLottiTest, ConnessioneInattivaChiusaMaNonMentreAttendeLaRisposta) {
    server.impostaInattivita(300);
    auto muto = lettore();
    auto aMeta = lettore();
    aMeta->socket.write("\x02LT4");   // a request whose ETX never comes
    auto inAttesa = lettore();
    bool muteChiuse = false;
    bool attesaAperta = false;
    durante = [&] {
        muteChiuse = muto->chiuso() && aMeta->chiuso();
        // One more idle time-out, begun after the waiting reader's last byte.
        auto dopo = lettore();
        muteChiuse = muteChiuse && dopo->chiuso();
        attesaAperta = inAttesa->connesso();
    };
    EXPECT_EQ(inAttesa->scambia("attendi\x03"), richiesta("ok attendi"));
    EXPECT_TRUE(muteChiuse);
    EXPECT_TRUE(attesaAperta);
    // Once answered it is idle like the others.
    EXPECT_TRUE(inAttesa->chiuso());
    EXPECT_EQ(server.connessioniAperte(), 0);
    EXPECT_EQ(elaborate, QList<QByteArray>{"attendi"});
}

}  // namespace server_lotti_test
