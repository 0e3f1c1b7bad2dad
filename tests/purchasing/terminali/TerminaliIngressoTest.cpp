/*
 * Drives the goods-receipt terminal protocol at three levels: the byte parser on its own, a TCP
 * server talking to simulated terminals, and the rows left in the database. In the fixture, the
 * server's callback reads the note id and the panel state from the test object at each request, so
 * a test redirects later requests just by assigning those fields. Server and test share one thread
 * and one database connection, which is why the test about waiting on a lock needs further
 * connections and a helper thread. Refusals are checked on two sides: the exact reply bytes, and a
 * row count that must not move.
 */
#include "purchasing/terminali/RichiesteIngresso.h"
#include "purchasing/terminali/ServerIngressi.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ingresso_materiali/ElencoIngressi.h"
#include "stock/sezionatura/Sezionatura.h"
#include "support/SessioneInAttesa.h"
#include "support/DbTest.h"
#include "support/PeerOstili.h"
#include "support/TerminaleProva.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace terminali_ingresso_test {

namespace ti = terminali_ingresso;
namespace im = ingresso_materiali;

// Replies are framed by STX and ETX, while the requests in these tests end in ETX and mostly carry
// no STX. Where only the start of a reply is known, callers use chopped(1) to drop the closing ETX
// and compare the rest as a prefix.
QByteArray inCornice(const QByteArray& testo) { return '\x02' + testo + '\x03'; }

// Supplier F1 with its articles A2 (barcode "BC", caratteristica 2) and AT
// (traced in lots, barcode "BT"), supplier F2 whose barcode "XX" is A2's too;
// the non-conformity code NC1; a note of F1 received an hour ago. The server
// listens on a free local port and answers on that note with the panel state
// `pannello` gives.
class TerminaliIngressoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, false, true), ('F2', 'Fornitore Due', true, false, true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile, caratteristica) VALUES"
            "  ('A2', 'Vite', 'MP', 'PZ', 'AS00', false, 2), ('AT', 'Tracciato', 'MP', 'PZ', 'AS00', true, 1);"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, bar_code_fornitore)"
            "  VALUES ('A2', 'F1', 'BC'), ('AT', 'F1', 'BT'), ('A2', 'F2', 'XX');"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CDT', 'Carico DDT', 'C', 'P');"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc) VALUES ('CL');"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc)"
            "  VALUES ('NC1', 'Ammaccato', 'CL');");
        // The note names supplier F1, causale CDT and operator 1, so it comes after the script
        // that inserts them.
        idDDT = nuovaNota();
        // Capturing this rather than values makes idDDT and pannello be read afresh at each
        // request. The counter rises before the answer is computed, so it also counts requests
        // that end in an error reply.
        server = std::make_unique<ServerIngressi>([this](const QByteArray& r) {
            ++risposte;
            return ti::RispostaTerminale(db(), idDDT, r, pannello);
        });
        ServerIngressi::Configurazione c;
        c.indirizzo = QHostAddress::LocalHost;
        // Port 0 lets the operating system pick the port; terminale() learns the real number from
        // porta() after the start.
        c.porta = 0;
        server->impostaConfigurazione(c);
        ASSERT_TRUE(server->avvia()) << server->errore().toStdString();
    }
    void TearDown() override {
        // The callback uses db(), so the server has to go before the base class tears down its
        // part.
        server.reset();
        DbTest::TearDown();
    }

    // Every call inserts the same codice_bolla B1, so notes are told apart only by the returned
    // id.
    int nuovaNota() {
        return db().scalar<int>(
            "INSERT INTO ddt_ingresso (codice_bolla, data_bolla, data_ricevimento, anno, codice_soggetto,"
            "  codice_causale, responsabile_carico)"
            " VALUES ('B1', current_date, date_trunc('second', now()) - interval '1 hour',"
            "  to_char(now(), 'YYYY'), 'F1', 'CDT', 1) RETURNING id_ddt_ingresso");
    }
    std::unique_ptr<TerminaleProva> terminale() { return std::make_unique<TerminaleProva>(server->porta()); }
    // The total covers all movements of the article in AS00 since SetUp, not just the last
    // request. With no rows coalesce turns the null sum into "0", and the text form keeps the
    // comparison exact.
    QString ricevuto(const QString& articolo) {
        return db().scalar<QString>("SELECT coalesce(sum(quantita_movimento), 0)::text FROM movimenti_magazzino"
                                    " WHERE codice_articolo = :a AND codice_magazzino = 'AS00'",
                                    {{"a", articolo}});
    }
    // Lots, movements, non-conformities and reports: all that a step writes.
    int scritte() {
        // Counts rows only, so an update to an existing row goes unnoticed. SetUp inserts into
        // none of these four tables, hence a test that has received nothing can compare with 0;
        // the others take a baseline first.
        return db().scalar<int>("SELECT (SELECT count(*) FROM lotti_materiale) + (SELECT count(*) FROM"
                                " movimenti_magazzino) + (SELECT count(*) FROM non_conformita_rilevate)"
                                " + (SELECT count(*) FROM rapporti_nc)");
    }
    // Returns the whole file of the current day, or an empty string when it cannot be opened, in
    // which case the contains checks fail.
    QString log() {
        QFile f(TMDPrincipale::PercorsoLogGiornaliero(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    int idDDT = 0;
    int risposte = 0;   // requests the server answered
    // Only PassoFallitoRispondeErroreENonScriveNulla assigns this; the other tests pass it on as
    // default-constructed.
    ti::StatoPannello pannello;
    std::unique_ptr<ServerIngressi> server;
};

TEST(RichiesteIngresso, CampiEQuantitaQualunqueSiaIlSeparatore) {
    struct Caso {
        QByteArray byte;
        QString risposta;   // empty: received
        QString barcode, lotto, quantita;
    };
    // The quantity is everything after the second semicolon, with a comma read as a point and
    // other characters dropped: "3;9" gives 39 and "Qt\xE0 7 pz" gives 7. "1.234,5" becomes
    // "1.234.5", which is no number. A missing second semicolon is a format error and leaves all
    // fields empty, while a blank barcode is refused with lot and quantity already filled in. An
    // empty lot is accepted.
    const Caso casi[] = {
        {" \x02 BC ; L1 ;2,5\r\n", {}, "BC", "L1", "2.5"},
        {"BC;L1;2.5", {}, "BC", "L1", "2.5"},
        {"BC;L1;3;9", {}, "BC", "L1", "39"},
        {"BC;;Qt\xE0 7 pz", {}, "BC", "", "7"},
        {"x", ti::RispostaFormatoErrato, "", "", ""},
        {"BC;L1", ti::RispostaFormatoErrato, "", "", ""},
        {" ;L1;2", ti::RispostaArticoloMancante, "", "L1", "2"},
        {"BC;L1;pz", ti::RispostaQtaMancante, "BC", "L1", ""},
        {"BC;L1;1.234,5", "1;Errore:Valore numerico non valido: 1.234.5", "BC", "L1", "1.234.5"},
    };
    for (const Caso& c : casi) {
        // A new object for each case, so an expected empty field cannot be hiding a value from the
        // case before.
        ti::Richiesta r;
        EXPECT_EQ(ti::LeggiRichiesta(c.byte, r), c.risposta) << c.byte.constData();
        EXPECT_EQ(r.barcode, c.barcode) << c.byte.constData();
        EXPECT_EQ(r.lotto, c.lotto) << c.byte.constData();
        EXPECT_EQ(r.quantitaTesto, c.quantita) << c.byte.constData();
        // Refused cases are left out because their text, empty or "1.234.5", does not form a
        // number to compare with.
        if (c.risposta.isEmpty()) {
            EXPECT_EQ(r.quantita, Decimal(c.quantita)) << c.byte.constData();
        }
    }
}

TEST_F(TerminaliIngressoTest, RicezioneDaTerminaleRispondeDopoIlCommit) {
    auto t = terminale();
    // Quantity in the purchase unit times caratteristica, one reply per request.
    EXPECT_EQ(t->scambia("BC;L1;2,5\x03"), inCornice("0;Articolo Ingressato"));
    // 2.5 purchase units times caratteristica 2 make 5.
    EXPECT_EQ(ricevuto("A2"), "5");
    EXPECT_EQ(t->scambia("BC;L1;3;9\x03"), inCornice("0;Articolo Ingressato"));
    // "3;9" is read as 39, so this request adds 39 × 2 = 78 to the 5 already there.
    EXPECT_EQ(ricevuto("A2"), "83");
    EXPECT_EQ(db().scalar<int>("SELECT tipo_ingresso_materiali FROM ddt_ingresso WHERE id_ddt_ingresso = :id",
                               {{"id", idDDT}}),
              3);
    // The reply has arrived and the server works on this same connection, so an open transaction
    // here would mean it had answered before committing.
    EXPECT_FALSE(db().inTransaction());

    // Taken after the two good receipts, so that the refused requests below are measured against
    // it.
    const int prima = scritte();
    struct Caso { QByteArray richiesta, risposta; };
    // XX is a known barcode, but of F2; the note belongs to F1 and the search is limited to the
    // note's supplier. The byte E0 is the Latin-1 accented a, so replies travel one byte per
    // character.
    const Caso casi[] = {
        {"x\x03", inCornice("1;Formato Errato")},
        {";L1;1\x03", inCornice("1;Articolo Mancante")},
        {"BC;L1;\x03", inCornice("1;Qt\xE0 Mancante")},
        {"XX;L1;1\x03", inCornice("1;Articolo non esistente per Fornitore con Barcode: XX")},
    };
    for (const Caso& c : casi) EXPECT_EQ(t->scambia(c.richiesta), c.risposta) << c.richiesta.constData();
    EXPECT_EQ(scritte(), prima);
    // Two requests in one packet: two replies, in order.
    EXPECT_EQ(t->scambia("x\x03" "BC;L1;1\x03"), inCornice("1;Formato Errato") + inCornice("0;Articolo Ingressato"));
    EXPECT_TRUE(log().contains("Sringa Ricevuta=XX;L1;1"));
    EXPECT_TRUE(log().contains("FROM IP: 127.0.0.1"));
}

TEST_F(TerminaliIngressoTest, PassoFallitoRispondeErroreENonScriveNulla) {
    // A traced lot and a non-conformity written, then the movement refused.
    db().execScript(
        "CREATE FUNCTION rifiuta_movimento() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'Magazzino bloccato'; END $$;"
        "CREATE TRIGGER rifiuta_movimento BEFORE INSERT ON movimenti_magazzino"
        " FOR EACH ROW EXECUTE FUNCTION rifiuta_movimento();");
    // With NC1 on the panel and the traced article AT, the step has a lot, a non-conformity and
    // its report to undo when the trigger refuses the movement.
    pannello = [](const im::ArticoloFornitore&) {
        im::PassoIngresso p;
        p.codiceNonConformita = "NC1";
        return p;
    };
    auto t = terminale();
    const QByteArray risposta = t->scambia("BT;L9;1\x03");
    // Only the beginning is fixed, since the text coming from the database follows it; the next
    // check looks for the trigger's own message in there.
    EXPECT_TRUE(risposta.startsWith(inCornice("1;Errore:").chopped(1))) << risposta.constData();
    EXPECT_TRUE(risposta.contains("Magazzino bloccato")) << risposta.constData();
    EXPECT_EQ(scritte(), 0);
    EXPECT_FALSE(db().inTransaction());

    // "Scegli da Consegna" with a lot id that is not a number.
    pannello = [](const im::ArticoloFornitore&) {
        // With nuovoLotto false the chosen id counts instead of the L9 in the request. The trigger
        // is still in place, so getting the lot error rather than "Magazzino bloccato" shows that
        // the id is checked before any movement is tried.
        im::PassoIngresso p;
        p.nuovoLotto = false;
        p.idLottoScelto = "abc";
        return p;
    };
    EXPECT_EQ(t->scambia("BT;L9;1\x03"), inCornice(("1;Errore:" + im::ErroreLottoFornitore).toLatin1()));
    EXPECT_EQ(scritte(), 0);
    // Both failures came over the same connection: an error reply does not cost the terminal its
    // link.
    EXPECT_TRUE(t->connesso());
}

// Once another station confirmed the direct receipt or closed the note, a
// request gets the error reply and the stock stays as it was.
TEST_F(TerminaliIngressoTest, NotaConfermataOChiusaRispondeErrore) {
    auto t = terminale();
    ASSERT_EQ(t->scambia("BC;L1;1\x03"), inCornice("0;Articolo Ingressato"));
    auto stazione = altraConnessione();
    ASSERT_EQ(im::ConfermaIngresso(*stazione, idDDT), 1);
    // Counted after the confirmation, so rows that the confirmation itself may write are not
    // charged to the refused requests.
    const int confermata = scritte();
    EXPECT_EQ(t->scambia("BC;L1;1\x03"), inCornice(("1;Errore:" + im::ErroreConfermaRipetuta).toLatin1()));
    EXPECT_EQ(ricevuto("A2"), "2");

    // A second note is needed because the first, already confirmed, would answer with the
    // confirmation error instead of the closed-note one.
    const int altraNota = nuovaNota();
    stazione->exec("UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = :id", {{"id", altraNota}});
    idDDT = altraNota;
    EXPECT_EQ(t->scambia("BC;L1;1\x03"), inCornice(("1;Errore:" + ingresso_ddt::ErroreDDTChiuso).toLatin1()));
    EXPECT_EQ(scritte(), confermata);
    EXPECT_EQ(ricevuto("A2"), "2");
    EXPECT_TRUE(t->connesso());
}

// A request that arrives while another station is closing the note waits
// for the closing's commit and is then refused.
TEST_F(TerminaliIngressoTest, RichiestaInAttesaDellaChiusuraRifiutata) {
    auto stazione = altraConnessione();
    auto chiusura = std::make_unique<UnitOfWork>(*stazione);
    // The row lock lasts until chiusura commits, and it is what the terminal's request on the same
    // note runs into.
    stazione->exec("SELECT 1 FROM ddt_ingresso WHERE id_ddt_ingresso = :id FOR UPDATE", {{"id", idDDT}});
    stazione->exec("UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = :id", {{"id", idDDT}});
    // The server answers on this thread: the closing commits from another one
    // once the request waits on its lock.
    const int pid = db().scalar<int>("SELECT pg_backend_pid()");
    bool inAttesa = false;
    // A third connection, because db() will be blocked and stazione is in the middle of its
    // transaction.
    auto osservatore = altraConnessione();
    // Started before the request, since scambia keeps this thread busy until the reply comes. The
    // commit follows whatever sessioneInAttesa returns, so a wait that is never seen fails the
    // check on inAttesa instead of leaving the request blocked.
    std::thread chiude([&] {
        inAttesa = sessioneInAttesa(*osservatore, pid);
        chiusura->commit();
    });
    auto t = terminale();
    const QByteArray risposta = t->scambia("BC;L1;1\x03");
    // inAttesa is a plain bool written by the other thread; it may be read only after the join.
    chiude.join();
    EXPECT_TRUE(inAttesa);
    EXPECT_EQ(risposta, inCornice(("1;Errore:" + ingresso_ddt::ErroreDDTChiuso).toLatin1()));
    EXPECT_EQ(scritte(), 0);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(TerminaliIngressoTest, PortaOccupataDaAltroSocket) {
    QTcpServer occupante;
    ASSERT_TRUE(occupante.listen(QHostAddress::LocalHost, 0));
    // A second plain socket fails on the same port to obtain the system's own error text, which
    // the last check expects after the "Errore..." prefix.
    QTcpServer prova;
    ASSERT_FALSE(prova.listen(QHostAddress::LocalHost, occupante.serverPort()));

    ServerIngressi s([](const QByteArray&) { return QByteArray(); });
    ServerIngressi::Configurazione c;
    c.indirizzo = QHostAddress::LocalHost;
    c.porta = occupante.serverPort();
    s.impostaConfigurazione(c);
    bool segnalato = false;
    // Connected after the configuration is set, so the flag reports only what avvia does: a failed
    // start must not announce a change of state.
    QObject::connect(&s, &ServerIngressi::statoCambiato, [&] { segnalato = true; });
    EXPECT_FALSE(s.avvia());
    EXPECT_FALSE(s.attivo());
    EXPECT_FALSE(segnalato);
    EXPECT_EQ(s.errore(), "Errore..." + prova.errorString());
}

TEST_F(TerminaliIngressoTest, PeerNonAmmessoChiusoSenzaRispostaELettureLimitate) {
    int elaborate = 0;
    ServerIngressi s([&](const QByteArray&) {
        ++elaborate;
        return inCornice("ok");
    });
    ServerIngressi::Configurazione c;
    c.indirizzo = QHostAddress::LocalHost;
    c.porta = 0;
    c.ammessi = {QHostAddress::parseSubnet("10.11.12.0/24")};
    s.impostaConfigurazione(c);
    ASSERT_TRUE(s.avvia());
    {
        TerminaleProva t(s.porta());
        t.socket.write("BC;L1;1\x03");
        EXPECT_TRUE(t.chiuso());
        EXPECT_TRUE(t.socket.readAll().isEmpty());
        EXPECT_EQ(elaborate, 0);
        EXPECT_TRUE(log().contains("RIFIUTATO IP: 127.0.0.1"));
    }
    // The server is stopped before it gets the new list and started again. With port 0 the number
    // may change, so each terminal below asks for porta() anew.
    s.ferma();
    c.ammessi = {QHostAddress::parseSubnet("127.0.0.0/8")};
    s.impostaConfigurazione(c);
    s.impostaAttesaLettura(300);
    ASSERT_TRUE(s.avvia());
    struct Caso { QByteArray dati; bool chiusa; };
    // The cap includes the ETX: the first case is one byte under it plus ETX, exactly the maximum,
    // and is answered. The second passes the cap and the third is too slow; both are closed
    // without reaching the callback.
    const Caso casi[] = {
        {QByteArray(ServerIngressi::MassimoByteRichiesta - 1, 'A') + '\x03', false},
        {QByteArray(ServerIngressi::MassimoByteRichiesta + 1, 'B'), true},   // past the cap, no ETX yet
        {"BC;L1", true},                                                     // no ETX within the time-out
    };
    for (const Caso& k : casi) {
        elaborate = 0;
        TerminaleProva t(s.porta());
        const QByteArray risposta = t.scambia(k.dati);
        // A closing is given up to 5000 to happen. A connection that must stay open is watched for
        // 600, twice the read time-out of 300, to show that the time-out does not cut a terminal
        // idle after a complete request.
        EXPECT_EQ(t.chiuso(k.chiusa ? 5000 : 600), k.chiusa) << k.dati.left(8).constData();
        EXPECT_EQ(risposta.isEmpty(), k.chiusa) << k.dati.left(8).constData();
        EXPECT_EQ(elaborate, k.chiusa ? 0 : 1) << k.dati.left(8).constData();
    }
}

TEST_F(TerminaliIngressoTest, PeerOstiliLimitatiEIlTerminaleServitoSempre) {
    auto t = terminale();
    // A barcode foreign to F1 has a fixed reply and writes nothing, so it can be repeated at will
    // and the final count must still be 0.
    const QByteArray reale = "XX;L1;1\x03";
    const QByteArray attesa = inCornice("1;Articolo non esistente per Fornitore con Barcode: XX");
    const int tetto = server->limiti().massimoConnessioni;
    ASSERT_EQ(t->scambia(reale), attesa);
    // More newcomers than the cap between two readings.
    peer_ostili::connessioniMute(server->porta(), 300, 100, tetto, [&] { return server->connessioniAperte(); },
                                 [&] { EXPECT_EQ(t->scambia(reale), attesa); });

    server->impostaAttesaLettura(300);
    EXPECT_TRUE(peer_ostili::goccia(server->porta(), 50, 5000));
    EXPECT_EQ(t->scambia(reale), attesa);

    // Each request answered with its long barcode, none of it read.
    sezionatura::LimitiConnessioni l = server->limiti();
    l.massimoByteRisposte = 4096;
    server->impostaLimiti(l);
    const QByteArray lunga = QByteArray(200, 'B') + ";L1;1\x03";
    const int inviate = peer_ostili::nonLegge(server->porta(), lunga, 4, 400, [&] { return risposte; });
    // -1 would also pass the next check, so it is ruled out first. Fewer than 400 means the peer
    // that does not read was stopped before it had sent everything.
    EXPECT_NE(inviate, -1);
    EXPECT_LT(inviate, 400);
    EXPECT_EQ(t->scambia(reale), attesa);
    EXPECT_EQ(scritte(), 0);
}

TEST_F(TerminaliIngressoTest, CaratteriDiControlloDelPeerNonSpezzanoIlLog) {
    auto t = terminale();
    // The barcode carries a line break followed by a well-formed log line, then a terminal escape
    // sequence.
    const QByteArray falsa = "XX\r\n2020-01-01 00:00:00.000;0;Falso;Falso;RIGA FALSA\x1b[2K;L1;1\x03";
    EXPECT_TRUE(t->scambia(falsa).startsWith(inCornice("1;").chopped(1)));
    const QStringList righe = log().split('\n', Qt::SkipEmptyParts);
    // Without any line the loop below would pass having checked nothing.
    ASSERT_FALSE(righe.isEmpty());
    // The forged line has a valid timestamp and digit, but "Falso" where the form name belongs, so
    // it would fail this pattern if the line break reached the file as such.
    const QRegularExpression riga(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3};\d;TFormIngressoMaterialiDiretto;)");
    for (const QString& r : righe) {
        EXPECT_TRUE(riga.match(r).hasMatch()) << r.toStdString();
        EXPECT_FALSE(r.contains('\r') || r.contains(QChar(0x1b))) << r.toStdString();
    }
    // Control characters are logged as visible text: CR and LF as a backslash and a letter, ESC as
    // \x1B with a capital B.
    EXPECT_TRUE(log().contains("Sringa Ricevuta=XX\\r\\n2020-01-01 00:00:00.000;0;Falso;Falso;RIGA FALSA\\x1B[2K"))
        << log().toStdString();
}

TEST(ConfigurazioneTerminaliIngresso, VoceIlleggibileFermaIlServer) {
    struct Caso { const char* voci; QString errore; };
    // In turn: an octet above 255, a prefix longer than 32 bits, a host name, and a bad listening
    // address beside a good list. One bad entry stops the start even among good ones; it is not
    // skipped.
    const Caso casi[] = {
        {"Ammessi=127.0.0.0/8;10.0.0.300;192.168.1.0/24\n", "10.0.0.300"},
        {"Ammessi=127.0.0.1;192.168.1.0/33\n", "192.168.1.0/33"},
        {"Ammessi=terminale-1\n", "terminale-1"},
        {"Indirizzo=127.0.0.256\nAmmessi=127.0.0.1\n", "127.0.0.256"},
    };
    for (const Caso& c : casi) {
        QTemporaryDir d;
        QFile f(d.path() + "/Kanvatra.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[TERMINALI INGRESSO]\nPorta=0\n") + c.voci);
        // Closing flushes the text to disk before LeggiConfigurazione opens the file by its
        // folder.
        f.close();
        ServerIngressi s([](const QByteArray&) { return inCornice("ok"); });
        s.impostaConfigurazione(ServerIngressi::LeggiConfigurazione(d.path() + "/"));
        // Reading the bad entry raises nothing by itself; the refusal comes from avvia, with the
        // entry quoted and the section named in the error.
        EXPECT_FALSE(s.avvia()) << c.voci;
        EXPECT_FALSE(s.attivo()) << c.voci;
        EXPECT_TRUE(s.errore().startsWith("Errore...")) << s.errore().toStdString();
        EXPECT_TRUE(s.errore().contains("\"" + c.errore + "\"")) << s.errore().toStdString();
        EXPECT_TRUE(s.errore().contains("TERMINALI INGRESSO")) << s.errore().toStdString();
    }
}

TEST_F(TerminaliIngressoTest, NonConformitaUnRapportoPerNota) {
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo)"
              " VALUES (77, 'AT', 0)");
    const int altraNota = nuovaNota();
    // Calls the database function directly, bypassing the server. A lot of -2 stands for no lot,
    // and then the article must be named; with a real lot the article is passed as null and taken
    // from the lot.
    const auto nc = [&](int ddt, int lotto, const QVariant& articolo) {
        return db().scalar<int>("SELECT ingresso_materiale_non_conforme(:ddt, :lotto, 2.5, 'NC1',"
                                " timestamp '2026-03-02 10:00', :articolo, 'AS00')",
                                {{"ddt", ddt}, {"lotto", lotto}, {"articolo", articolo}});
    };
    const int primo = nc(idDDT, 77, QVariant());
    const int secondo = nc(idDDT, -2, "A2");
    const int terzo = nc(altraNota, -2, "A2");
    const RowSet r = db().query(
        "SELECT id_nc_rilevata, id_rnc, id_nc, codice_nc, quantita::text, id_lotto_materiale, codice_articolo,"
        "       revisione_articolo, codice_magazzino, id_ddt_ingresso, codice_soggetto,"
        "       data_ora_rilevazione::text AS ora"
        "  FROM non_conformita_rilevate ORDER BY id_nc_rilevata");
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.at(0, "id_nc_rilevata").asInteger(), primo);
    EXPECT_EQ(r.at(1, "id_nc_rilevata").asInteger(), secondo);
    EXPECT_EQ(r.at(2, "id_nc_rilevata").asInteger(), terzo);
    // One report per note, numbered by the year's counter; rows 1, 2 inside it.
    const int anno = QDate::currentDate().year();
    // The report number is the year times 100000 plus the counter, so the first of 2026 would be
    // 202600001.
    EXPECT_EQ(r.at(0, "id_rnc").asInteger(), anno * 100000 + 1);
    EXPECT_EQ(r.at(1, "id_rnc").asInteger(), anno * 100000 + 1);
    EXPECT_EQ(r.at(2, "id_rnc").asInteger(), anno * 100000 + 2);
    // Row numbers restart in each report: the second row of the first note is 2, the only row of
    // the other note is 1.
    EXPECT_EQ(r.at(1, "id_nc").asInteger(), 2);
    EXPECT_EQ(r.at(2, "id_nc").asInteger(), 1);
    // The 1 matches the responsabile_carico that nuovaNota gives both notes.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc WHERE responsabile_rilevazione = 1"), 2);
    // The lot and its article, or none (−2) and the article named.
    EXPECT_EQ(r.at(0, "id_lotto_materiale").asInteger(), 77);
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "AT");
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_TRUE(r.at(1, "id_lotto_materiale").isNull());
    EXPECT_EQ(r.at(1, "codice_articolo").asString(), "A2");
    EXPECT_EQ(r.at(1, "codice_magazzino").asString(), "AS00");
    EXPECT_EQ(r.at(1, "quantita").asString(), "2.5");
    EXPECT_EQ(r.at(1, "codice_nc").asString(), "NC1");
    EXPECT_EQ(r.at(1, "id_ddt_ingresso").asInteger(), idDDT);
    EXPECT_EQ(r.at(1, "codice_soggetto").asString(), "F1");
    EXPECT_EQ(r.at(1, "ora").asString(), "2026-03-02 10:00:00");

    // The fiscal year of the company when set; an unknown code writes nothing.
    db().exec("INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('F1', 2030)");
    const int nota3 = nuovaNota();
    nc(nota3, -2, "A2");
    // The counter belongs to the year: with 2030 set it starts again at 1, giving 203000001,
    // although two reports already exist.
    EXPECT_EQ(db().scalar<int>("SELECT id_rnc FROM non_conformita_rilevate WHERE id_ddt_ingresso = :d",
                               {{"d", nota3}}),
              2030 * 100000 + 1);
    const int nota4 = nuovaNota();
    EXPECT_THROW(db().exec("SELECT ingresso_materiale_non_conforme(:d, -2, 1, 'ZZ', now()::timestamp)",
                           {{"d", nota4}}),
                 EKvaError);
    // One report each for the first three notes; the call with the unknown code ZZ left none
    // behind for the fourth.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc"), 3);
}

}  // namespace terminali_ingresso_test
