/*
 * Checks serial label printing from the text helpers up to the bytes that reach the printer side.
 * The fixture writes a four-line template, and dialogo builds the form through the window registry
 * and fills its properties. A test creates its serials, picks a port or a TCP address, calls
 * BitBtn2Click directly, and then compares the dialog result, the last message and the received
 * bytes. The serial-port cases need socat on the machine; the TCP case listens on the loopback
 * address.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "db/Errors.h"
#include "stock/RegistrazioniStock.h"
#include "stock/sn/StampeSN.h"
#include "stock/sn/TFormGestioneStampeKanvatra.h"
#include "SNTestComune.h"
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Two linked ptys from socat: the dialog writes into `porta`, the test reads
// what arrives at the other end. socat is started and stopped by its PID.
class CoppiaPty {
public:
    CoppiaPty() {
        porta = dir_.filePath("stampante");
        lettore_ = dir_.filePath("lettore");
        socat_.setProgram("socat");
        // Raw mode stops the terminal layer from translating bytes, and echo=0 stops it from
        // sending them back to the writer, so the reader sees what was written.
        socat_.setArguments({"-d", "-d", "pty,raw,echo=0,link=" + porta, "pty,raw,echo=0,link=" + lettore_});
        socat_.start();
        // start() returns before socat has made its links, so the loop waits up to five seconds
        // for both. If they don't appear, open fails, fd_ stays negative and pronta() reports it.
        QElapsedTimer t;
        t.start();
        while (!(QFileInfo::exists(porta) && QFileInfo::exists(lettore_)) && t.elapsed() < 5000) QThread::msleep(20);
        // O_NONBLOCK keeps a read without data from hanging the test; O_NOCTTY keeps the pty from
        // becoming the controlling terminal of the test process.
        fd_ = ::open(QFile::encodeName(lettore_).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    }
    // The process has to end here, in the body, because dir_ and the links inside it are removed
    // only when the members are destroyed afterwards.
    ~CoppiaPty() {
        if (fd_ >= 0) ::close(fd_);
        if (socat_.processId() > 0) {
            socat_.terminate();
            // kill() is the fallback after three seconds; the wait that follows it collects the
            // killed process.
            if (!socat_.waitForFinished(3000)) socat_.kill();
            socat_.waitForFinished(3000);
        }
    }
    bool pronta() const { return fd_ >= 0; }
    // Everything that arrives until the line stays quiet for a while.
    QByteArray leggi(int quieteMs = 400) {
        QByteArray out;
        pollfd p{fd_, POLLIN, 0};
        // The quiet time starts again after each chunk. A timeout gives 0 and an error -1, and
        // both end the loop.
        while (::poll(&p, 1, quieteMs) > 0) {
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // A hang-up also wakes poll, so without this exit a closed line would spin forever.
            if (n <= 0) break;
            out.append(buf, int(n));
        }
        return out;
    }
    QString porta;

private:
    QTemporaryDir dir_;
    QString lettore_;
    QProcess socat_;
    int fd_ = -1;
};

class StampeSNTest : public SNTest {
protected:
    // The CRLF pairs belong to the template alone: the expected output in the tests below has the
    // filled lines joined with no line ends. The file is closed when f leaves scope, before a
    // dialog reads it.
    void SetUp() override {
        SNTest::SetUp();
        QFile f(QDir(md().PercorsoEseguibile).filePath("Etichetta1.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("B[BCODE_START]\r\nD[DESCRIPTION]\r\nS[SN_START]\r\nQ[QTY]\r\n");
    }
    void TearDown() override {
        registroFinestre().azzera();
        SNTest::TearDown();
    }

    // The registration runs on each call, and one test may call this several times, so registering
    // again has to stay harmless. QVariantMap is sorted by key, so the properties are set as
    // CodiceCommessa, Elenco, ModoElenco, SNA, SNDa, whatever order the helpers write them in.
    std::unique_ptr<TFormGestioneStampeKanvatra> dialogo(const QVariantMap& proprieta) {
        registraFinestreStock();
        std::unique_ptr<TFormGestioneStampeKanvatra> d(qobject_cast<TFormGestioneStampeKanvatra*>(
            registroFinestre().crea("TFormGestioneStampeKanvatra", nullptr)));
        for (auto it = proprieta.begin(); it != proprieta.end(); ++it) d->setProperty(it.key().toLatin1(), it.value());
        return d;
    }
    // Sets the list properties too, so that the mode doesn't depend on the form's defaults.
    static QVariantMap intervallo(int da, int a) {
        return {{"CodiceCommessa", "202400001"}, {"SNDa", da}, {"SNA", a}, {"ModoElenco", false},
                {"Elenco", QStringList()}};
    }
    // Serials travel as text, which lets a test pass an entry that isn't a number.
    static QVariantMap elenco(const QStringList& sn) {
        return {{"CodiceCommessa", "202400001"}, {"SNDa", 0}, {"SNA", 0}, {"ModoElenco", true}, {"Elenco", sn}};
    }
};

// Six digits is a minimum width: 42 is padded to 000042, while 1234567 keeps its seven digits.
TEST(StampeSNTesti, CodiciDellEtichetta) {
    EXPECT_EQ(stampeSN::codiceBarre("ABC", 42), "SNABC000042");
    EXPECT_EQ(stampeSN::snIniziale(42), "SN000042");
    EXPECT_EQ(stampeSN::codiceBarre("PN77", 1234567), "SNPN771234567");
    EXPECT_EQ(stampeSN::snIniziale(1234567), "SN1234567");
    EXPECT_EQ(stampeSN::descrizione("ART1", "202400001", "PN77"), "ART1 CM202400001 PNPN77");
}

TEST(StampeSNTesti, RigaRiempitaByteIntatti) {
    // The last two values are quantity 3 and first serial 10, so [QTY] gives 3 and [SN_START]
    // gives SN000010. The expected literal is split before its "3" because a hex escape would
    // otherwise take that digit in as well.
    stampeSN::Etichetta e{"SNPN77000010", "ART\u20AC CM1 PNPN77", 3, 10};
    // Both occurrences replaced; the template's own bytes (here 0xE9) untouched.
    EXPECT_EQ(stampeSN::riempiRiga("^[SN_START]|[SN_START]|\xE9[QTY]", e), QByteArray("^SN000010|SN000010|\xE9" "3"));
    EXPECT_EQ(stampeSN::riempiRiga("[DESCRIPTION]", e), QByteArray("ART\xA4 CM1 PNPN77"));
    // The first two characters exist in ISO 8859-15, as E8 and BD; the third does not and becomes
    // a question mark.
    EXPECT_EQ(stampeSN::inIso885915(QString::fromUtf8("\u00E8\u0153\u4E2D")), QByteArray("\xE8\xBD?"));
}

TEST_F(StampeSNTest, IntervalloSullaSerialeUnaVolta) {
    creaSeriali(10, 19);
    CoppiaPty pty;
    ASSERT_TRUE(pty.pronta());
    auto d = dialogo(intervallo(10, 19));
    d->cbPorta->setEditText(pty.porta);
    d->BitBtn2Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // An interval gives a single block with the first serial and the count, 19 - 10 + 1 = 10.
    EXPECT_EQ(pty.leggi(), QByteArray("BSNPN77000010DART1 CM202400001 PNPN77SSN000010Q10"));
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(StampeSNTest, SerialeMancanteNienteInviato) {
    creaSeriali(10, 19, "202400001", 15);
    CoppiaPty pty;
    ASSERT_TRUE(pty.pronta());
    // Four ways to fail with the same message: a gap in the interval, a missing serial in a list,
    // an entry that isn't a number, and a reversed interval. One absent serial stops the whole
    // print, including serial 10, which exists.
    for (const QVariantMap& p : {intervallo(10, 19), elenco({"10", "15"}), elenco({"10", "abc"}), intervallo(19, 10)}) {
        // Without this reset, the message of the previous round could satisfy the check.
        risposte().azzera();
        auto d = dialogo(p);
        d->cbPorta->setEditText(pty.porta);
        d->BitBtn2Click();
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_EQ(ultimoMessaggio(), stampeSN::ErroreSerialiCommessa);
        EXPECT_EQ(pty.leggi(200), QByteArray());
    }
    // A serial of another job order is not one of this job order's.
    creaSeriali(30, 30, "202400002");
    auto d = dialogo(elenco({"30"}));
    d->cbPorta->setEditText(pty.porta);
    d->BitBtn2Click();
    EXPECT_EQ(ultimoMessaggio(), stampeSN::ErroreSerialiCommessa);
}

TEST_F(StampeSNTest, ElencoTreBlocchiDaUno) {
    creaSeriali(10, 12);
    creaSeriali(1234567, 1234567);
    CoppiaPty pty;
    ASSERT_TRUE(pty.pronta());
    auto d = dialogo(elenco({"12", "10", "1234567"}));
    d->cbPorta->setEditText(pty.porta);
    d->BitBtn2Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // A list gives one block per serial with quantity 1, in the order of the list and not sorted:
    // 12 comes before 10.
    EXPECT_EQ(pty.leggi(), QByteArray("BSNPN77000012DART1 CM202400001 PNPN77SSN000012Q1"
                                      "BSNPN77000010DART1 CM202400001 PNPN77SSN000010Q1"
                                      "BSNPN771234567DART1 CM202400001 PNPN77SSN1234567Q1"));
}

TEST_F(StampeSNTest, PortaOModelloMancantiLascianoAperto) {
    creaSeriali(10, 19);
    auto d = dialogo(intervallo(10, 19));
    const QString porta = QDir(cartellaTemporanea()).filePath("nessuna_porta");
    d->cbPorta->setEditText(porta);
    d->BitBtn2Click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(ultimoMessaggio(), "Impossibile Aprire la Porta " + porta);
    // A print that never reached the port must leave the serials unmarked.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM sn WHERE data_ora_stampa IS NOT NULL"), 0);

    // Now the port is good and the template is gone. The same dialog is used again, since a
    // failure leaves it open, and no byte may reach the port.
    QFile::remove(QDir(md().PercorsoEseguibile).filePath("Etichetta1.txt"));
    CoppiaPty pty;
    ASSERT_TRUE(pty.pronta());
    d->cbPorta->setEditText(pty.porta);
    d->BitBtn2Click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(ultimoMessaggio().contains("Etichetta1.txt")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(pty.leggi(200), QByteArray());
}

TEST_F(StampeSNTest, TcpIpInviaGliStessiByte) {
    creaSeriali(10, 19);
    QTcpServer server;
    // Port 0 lets the system choose a free port, which is then typed into the dialog.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    auto d = dialogo(intervallo(10, 19));
    d->rbTcpIp->setChecked(true);
    d->editIndirizzoIP->setText("127.0.0.1");
    d->editPortaTCP->setText(QString::number(server.serverPort()));
    d->BitBtn2Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The click has already finished here: the system completes the connection for a listening
    // socket, so the sender doesn't need the server to have accepted it.
    ASSERT_TRUE(server.waitForNewConnection(3000));
    QTcpSocket* s = server.nextPendingConnection();
    QByteArray ricevuti;
    while (s->waitForReadyRead(300)) ricevuti += s->readAll();
    // Collects what is still buffered when the wait ends by timeout or disconnection.
    ricevuti += s->readAll();
    EXPECT_EQ(ricevuti, QByteArray("BSNPN77000010DART1 CM202400001 PNPN77SSN000010Q10"));

    server.close();
    // The first click left Accepted in the result, so it is cleared to make the check after the
    // second click meaningful. With the server closed, the same port refuses the connection.
    d->setResult(0);
    d->BitBtn2Click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_TRUE(ultimoMessaggio().startsWith("Impossibile Aprire la Connessione 127.0.0.1:"));
}

}  // namespace
