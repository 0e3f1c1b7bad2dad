// The picking window's terminal protocol over real TCP, and its execution.
#include "PrelieviTestComune.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "shopfloor/prelievi/PrelieviProduzione.h"
#include "shopfloor/prelievi/ServerPrelievi.h"
#include "support/PeerOstili.h"
#include "support/TerminaleProva.h"
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace pp = prelieviProduzione;

namespace {

// Checks two halves of the picking work: the text protocol that terminals speak to the server over
// TCP, and the execution that turns a prepared pick into stock movements. A terminal sends store,
// code and quantity ended by ETX; the server hands the request to a handler that sets the quantity
// to use on the lines of the pick currently shown and replies between STX and ETX. Other tests
// cover allowed peers, connection limits and the settings read from the INI file. Execution then
// reads those quantities and must write every movement or none.
QByteArray ppEtx(const QByteArray& testo) { return testo + '\x03'; }
QByteArray ppRisposta(const QByteArray& testo) { return '\x02' + testo + '\x03'; }

// Pick 600 of C1: LAM lot 123 in MAG1 (stock 5) and in MAG2 (4), VITE 4711
// without lot in MAG1 (stock 9, two lines) for machine M1.
class TerminaliPrelievi : public AvanzamentoDbTest {
protected:
    // The pick's rows must exist before the server starts, since its handler queries them. The two
    // lines of 4711 are identical and have lot 0, so they can only be told apart by their line id.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('4711', 'Dado', 'MP', 'PZ');"
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('MAG1', 'Uno', true), ('MAG2', 'Due', true);"
            "INSERT INTO prelievi_x_produzione (id_prelievo, codice_commessa) VALUES (600, 'C1');"
            "INSERT INTO prelievi_x_produzione_componenti (id_prelievo, codice_articolo,"
            "  codice_risorsa_tecnologica_associata, fase, quantita_necessaria) VALUES"
            "  (600, 'LAM', 'M1', 20, 10), (600, '4711', 'M1', 20, 2);"
            "INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
            "  codice_risorsa_tecnologica_associata, id_lotto_materiale, quantita_lotto, codice_magazzino) VALUES"
            "  (600, 'LAM', 'M1', 123, 5, 'MAG1'), (600, 'LAM', 'M1', 123, 4, 'MAG2'),"
            "  (600, '4711', 'M1', 0, 9, 'MAG1'), (600, '4711', 'M1', 0, 9, 'MAG1');");
        // The handler reads mostrato at each request, so a test can change the pick shown without
        // restarting the server. The counter rises before the reply is built, so refused requests
        // count too.
        server = std::make_unique<ServerPrelievi>([this](const QByteArray& r) {
            ++risposte;
            return pp::rispostaTerminale(db(), mostrato, r);
        });
        sezionatura::ConfigurazioneTerminali c;
        c.indirizzo = QHostAddress::LocalHost;
        // Port 0 lets the system choose a free one; clients must therefore ask server->porta()
        // after the start.
        c.porta = 0;
        c.ammessi = {{QHostAddress(QHostAddress::LocalHost), 8}};
        server->impostaConfigurazione(c);
        ASSERT_TRUE(server->avvia()) << server->errore().toStdString();
    }
    void TearDown() override {
        // The handler uses db(), so the server must stop before the base fixture takes the
        // database away.
        server.reset();
        AvanzamentoDbTest::TearDown();
    }
    // Adds up the quantity to use over all the article's lines in that store, so 4711, which has
    // two lines, gives one total. Rows are not filtered by pick.
    Decimal daUsare(const char* magazzino, const char* articolo) {
        return db().scalar<Decimal>("SELECT sum(quantita_lotto_da_usare) FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                    " WHERE codice_magazzino = :m AND codice_articolo = :a",
                                    {{"m", QString(magazzino)}, {"a", QString(articolo)}});
    }
    int mostrato = 600;
    int risposte = 0;   // requests the server answered
    std::unique_ptr<ServerPrelievi> server;
};

}  // namespace

TEST_F(TerminaliPrelievi, RichiesteERisposte) {
    TerminaleProva t(server->porta());
    struct Caso { QByteArray richiesta, risposta; };
    // All cases run on one connection and in this order, so an error reply must leave the
    // connection open. They also build on each other: the empty quantity takes the 5 of lot 123,
    // and the later 6 is refused without disturbing them. The last two show that comma and point
    // both work as decimal separators, and that a leading STX or a trailing line break is ignored.
    for (const Caso& c : {Caso{"RM", "MAG1;MAG2"},
                          {"MAG1;LT123;", "0;Ok"},
                          {"MAG9;LT123;1", "1;Errore! codice magazzino non trovato"},
                          {"MAG1;LT999;1", "1;Errore! codice lotto/articolo non trovato"},
                          {"MAG1;XX1;1", "1;Errore! codice lotto/articolo non trovato"},
                          {"MAG1;LT123;6", "1;QTA immessa non disponibile!"},
                          {"\x02MAG1;AR4711;2,5", "0;Ok"},
                          {"MAG2;LT123;3.5\r\n", "0;Ok"}})
        EXPECT_EQ(t.scambia(ppEtx(c.richiesta)), ppRisposta(c.risposta)) << c.richiesta.toStdString();
    EXPECT_EQ(daUsare("MAG1", "LAM"), Decimal(5));   // empty quantity: the line's stock
    EXPECT_EQ(daUsare("MAG1", "4711"), Decimal("2.5"));   // shared over the article's lines
    EXPECT_EQ(daUsare("MAG2", "LAM"), Decimal("3.5"));
    // The quantity in progress sums both stores, 5 + 3.5, with nothing from the refused requests.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_in_corso FROM prelievi_x_produzione_componenti"
                                   " WHERE id_prelievo = 600 AND codice_articolo = 'LAM'"),
              Decimal("8.5"));
}

// An article's quantity is shared over its lines in the store, in order,
// each up to what its lot holds; what no line can hold is refused; the
// execution refuses a line above its lot all the same.
TEST_F(TerminaliPrelievi, QuantitaDellArticoloRipartitaSuiLotti) {
    // With this line LAM has 5 + 1 = 6 available in MAG1, and its second lot there comes after the
    // MAG2 line.
    db().exec("INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
              "  codice_risorsa_tecnologica_associata, id_lotto_materiale, quantita_lotto, codice_magazzino)"
              "  VALUES (600, 'LAM', 'M1', 124, 1, 'MAG1')");
    // Shows the quantity to use on each LAM line, in line order. The cast to float8 drops trailing
    // zeros, so a half appears as 0.5, and a line not yet touched reads 0.
    const auto lotti = [this] {
        return db().scalar<QString>("SELECT string_agg(id_lotto_materiale || '@' || codice_magazzino || '='"
                                    "   || coalesce(quantita_lotto_da_usare, 0)::float8, ' ' ORDER BY id_dettaglio_prelievo)"
                                    "  FROM prelievi_x_produzione_componenti_dett_mag_lot WHERE codice_articolo = 'LAM'");
    };
    TerminaleProva t(server->porta());
    struct Caso { QByteArray richiesta, risposta; QString lotti; };
    // Each quantity replaces the previous one instead of adding to it. 5,5 fills lot 123 with 5
    // and leaves 0.5 for lot 124; the later 2 fits in the first line, so the second returns to 0.
    // 7 is above the 6 available and changes neither line, and 2 on lot 124 is above its 1. The
    // MAG2 line stays at 0 throughout because every request names MAG1.
    for (const Caso& c : {Caso{"MAG1;ARLAM;3", "0;Ok", "123@MAG1=3 123@MAG2=0 124@MAG1=0"},
                          {"MAG1;ARLAM;5,5", "0;Ok", "123@MAG1=5 123@MAG2=0 124@MAG1=0.5"},
                          {"MAG1;ARLAM;6", "0;Ok", "123@MAG1=5 123@MAG2=0 124@MAG1=1"},
                          {"MAG1;ARLAM;2", "0;Ok", "123@MAG1=2 123@MAG2=0 124@MAG1=0"},
                          {"MAG1;ARLAM;7", "1;QTA immessa non disponibile!", "123@MAG1=2 123@MAG2=0 124@MAG1=0"},
                          {"MAG1;LT124;2", "1;QTA immessa non disponibile!", "123@MAG1=2 123@MAG2=0 124@MAG1=0"},
                          {"MAG1;ARLAM;", "0;Ok", "123@MAG1=5 123@MAG2=0 124@MAG1=1"}}) {
        EXPECT_EQ(t.scambia(ppEtx(c.richiesta)), ppRisposta(c.risposta)) << c.richiesta.toStdString();
        EXPECT_EQ(lotti(), c.lotti) << c.richiesta.toStdString();
    }
    // Written straight to the table to get past the terminal's own check: 3 on a lot of 1.
    db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_lotto_da_usare = 3"
              " WHERE id_lotto_materiale = 124");
    try {
        pp::eseguiMovimentazione(db(), 600);
        // Reached only if the execution raised nothing.
        ADD_FAILURE() << "eseguito oltre il lotto";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Il prelievo 600 ha righe con quantità da prelevare superiore alla quantità del lotto");
    }
    // A refused execution must not leave the pick marked as executed.
    EXPECT_FALSE(db().scalar<bool>("SELECT prelievo_movimentato FROM prelievi_x_produzione WHERE id_prelievo = 600"));
}

// A negative quantity is answered and changes nothing; 0 and empty still
// take the line's whole stock.
TEST_F(TerminaliPrelievi, QuantitaNegativaRifiutataZeroEVuotaPrendonoTutto) {
    TerminaleProva t(server->porta());
    // -0 is refused like the others, so the sign itself is tested and not just the value;
    // otherwise it would count as 0 and take the whole stock.
    for (const QByteArray r : {"MAG1;LT123;-3", "MAG1;AR4711;-0,5", "MAG2;LT123;-0"})
        EXPECT_EQ(t.scambia(ppEtx(r)), ppRisposta("1;QTA immessa non valida!")) << r.toStdString();
    EXPECT_EQ(daUsare("MAG1", "LAM"), Decimal(0));
    EXPECT_EQ(daUsare("MAG1", "4711"), Decimal(0));
    EXPECT_EQ(daUsare("MAG2", "LAM"), Decimal(0));
    // The component's quantity in progress must stay still as well as the lines, since the two are
    // updated together.
    EXPECT_EQ(db().scalar<Decimal>("SELECT coalesce(sum(quantita_in_corso), 0) FROM prelievi_x_produzione_componenti"
                                   " WHERE id_prelievo = 600"),
              Decimal(0));
    EXPECT_EQ(t.scambia(ppEtx("MAG1;LT123;0")), ppRisposta("0;Ok"));
    EXPECT_EQ(t.scambia(ppEtx("MAG2;LT123;")), ppRisposta("0;Ok"));
    EXPECT_EQ(daUsare("MAG1", "LAM"), Decimal(5));
    EXPECT_EQ(daUsare("MAG2", "LAM"), Decimal(4));
    // Wrong quantities get a reply and never cost the terminal its connection.
    EXPECT_TRUE(t.connesso());
}

// A pick executed meanwhile (by another station) is no longer changed by a
// terminal still pointed at it.
TEST_F(TerminaliPrelievi, PrelievoMovimentatoNelFrattempoNonCambia) {
    // Set directly in the database, as another station would, while the terminal still shows pick
    // 600.
    db().exec("UPDATE prelievi_x_produzione SET prelievo_movimentato = true WHERE id_prelievo = 600");
    TerminaleProva t(server->porta());
    EXPECT_EQ(t.scambia(ppEtx("MAG1;LT123;1")), ppRisposta("1;Errore! prelievo movimentato"));
    EXPECT_EQ(daUsare("MAG1", "LAM"), Decimal(0));
}

TEST_F(TerminaliPrelievi, SenzaPrelievoMostrato) {
    // 0 means no pick is shown. The list of stores is then empty but still framed, and any store
    // sent is unknown because there are no lines to find it in.
    mostrato = 0;
    TerminaleProva t(server->porta());
    EXPECT_EQ(t.scambia(ppEtx("RM")), ppRisposta(""));
    EXPECT_EQ(t.scambia(ppEtx("MAG1;LT123;1")), ppRisposta("1;Errore! codice magazzino non trovato"));
}

// A quantity that is no number, or a request over the byte cap, closes the
// connection, and the daily log says why (no request bytes in it); a number
// too long to read is answered as a quantity no lot holds.
TEST_F(TerminaliPrelievi, QuantitaNonNumericaORichiestaTroppoLungaChiudono) {
    // Reads the whole daily log, or an empty text if the file is not there yet.
    const auto log = [] {
        QFile f(TMDPrincipale::PercorsoLogGiornaliero(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // The log is shared by everything that runs that day, so the test looks only at what is
    // appended after this point.
    const qsizetype prima = log().size();
    TerminaleProva a(server->porta());
    a.socket.write(ppEtx("MAG1;AR4711;2x"));
    EXPECT_TRUE(a.chiuso());
    // The connection closes with no reply at all, not even an error text.
    EXPECT_TRUE(a.socket.readAll().isEmpty());
    EXPECT_EQ(daUsare("MAG1", "4711"), Decimal(0));
    TerminaleProva b(server->porta());
    // 2048 bytes with no ETX: the request never ends, so only the cap on its length can close it.
    b.socket.write(QByteArray(2048, 'A'));
    EXPECT_TRUE(b.chiuso());
    const QString scritto = log().mid(prima);
    EXPECT_TRUE(scritto.contains("CHIUSO IP: 127.0.0.1 - richiesta non valida")) << scritto.toStdString();
    EXPECT_TRUE(scritto.contains("CHIUSO IP: 127.0.0.1 - richieste oltre")) << scritto.toStdString();
    // The log gives the reason and the address but must not repeat what the terminal sent.
    EXPECT_FALSE(scritto.contains("AR4711")) << scritto.toStdString();

    TerminaleProva c(server->porta());
    // Thirty digits are still a number, so unlike "2x" they get the ordinary refusal and the
    // connection stays open.
    EXPECT_EQ(c.scambia(ppEtx("MAG1;AR4711;123456789012345678901234567890")),
              ppRisposta("1;QTA immessa non disponibile!"));
    EXPECT_TRUE(c.connesso());
}

TEST_F(TerminaliPrelievi, DueTerminaliServitiATurnoESilenzioChiude) {
    TerminaleProva a(server->porta());
    TerminaleProva b(server->porta());
    // Both requests are sent before either reply is read, so each terminal must get its own answer
    // without waiting for the other to finish.
    a.socket.write(ppEtx("MAG1;LT123;1"));
    b.socket.write(ppEtx("MAG2;LT123;2"));
    // An empty exchange sends nothing more and only waits for the reply to the request already
    // written.
    EXPECT_EQ(a.scambia({}), ppRisposta("0;Ok"));
    EXPECT_EQ(b.scambia({}), ppRisposta("0;Ok"));
    EXPECT_EQ(daUsare("MAG2", "LAM"), Decimal(2));
    // The idle time is shortened after the two exchanges, so that it acts on the new client, which
    // connects and stays silent.
    server->impostaAttesa(100);
    TerminaleProva c(server->porta());
    EXPECT_TRUE(c.chiuso(3000));
}

TEST_F(TerminaliPrelievi, PeerNonAmmessoChiusoSenzaRisposta) {
    // The server is stopped before the new settings are given and then started again, which may
    // change the port; the client below asks for it afresh.
    server->ferma();
    sezionatura::ConfigurazioneTerminali c = server->configurazione();
    // This network leaves out the loopback address the test connects from.
    c.ammessi = {QHostAddress::parseSubnet("10.99.0.0/16")};
    server->impostaConfigurazione(c);
    ASSERT_TRUE(server->avvia());
    TerminaleProva t(server->porta());
    // The request is written although the peer is not admitted; the connection must close whatever
    // it sends.
    t.socket.write(ppEtx("RM"));
    EXPECT_TRUE(t.chiuso());
}

TEST_F(TerminaliPrelievi, PeerOstiliLimitatiEIlTerminaleServitoSempre) {
    TerminaleProva t(server->porta());
    // An honest terminal, connected from the beginning, repeats its request after each kind of
    // abuse. It proves that the limits strike the offending peer and not those already being
    // served.
    const auto reale = [&] { EXPECT_EQ(t.scambia(ppEtx("RM")), ppRisposta("MAG1;MAG2")); };
    const int tetto = server->limiti().massimoConnessioni;
    reale();
    // More newcomers than the cap between two readings.
    peer_ostili::connessioniMute(server->porta(), 300, 100, tetto, [&] { return server->connessioniAperte(); }, reale);

    sezionatura::LimitiConnessioni l = server->limiti();
    // Bounds how long one request may take from its beginning to its end, so a peer that keeps
    // sending a little at a time cannot hold the connection by never being idle.
    l.durataRichiestaMs = 300;
    server->impostaLimiti(l);
    EXPECT_TRUE(peer_ostili::goccia(server->porta(), 50, 5000, '7'));
    reale();

    // "RM" answered with the stores, none of it read.
    l.massimoByteRisposte = 4096;
    server->impostaLimiti(l);
    // The client keeps asking without reading. Once the unread replies pass 4096 bytes the server
    // must give up on it, so the requests sent have to end well before the 30000 allowed.
    const int inviate = peer_ostili::nonLegge(server->porta(), ppEtx("RM"), 300, 30000, [&] { return risposte; });
    EXPECT_NE(inviate, -1);
    EXPECT_LT(inviate, 30000);
    reale();
    EXPECT_TRUE(t.connesso());
}

TEST_F(TerminaliPrelievi, TerminaleFermoTraDueRichiesteResta) {
    // Silence between two requests is a terminal's pause, not a peer's fault.
    sezionatura::LimitiConnessioni l = server->limiti();
    // Far shorter than the silence tested below: 100 ms against 400.
    l.durataRichiestaMs = 100;
    server->impostaLimiti(l);
    TerminaleProva t(server->porta());
    EXPECT_EQ(t.scambia(ppEtx("RM")), ppRisposta("MAG1;MAG2"));
    // Still connected after the pause, so the time limit on a request does not run while no
    // request has begun.
    EXPECT_FALSE(t.chiuso(400));
    EXPECT_EQ(t.scambia(ppEtx("RM")), ppRisposta("MAG1;MAG2"));
}

TEST(ConfigurazioneTerminaliPrelievi, LimitiDalFileIni) {
    QTemporaryDir d;
    QFile f(d.path() + "/Kanvatra.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The two times are written in seconds and held in milliseconds, so 120 becomes 120000 and 7
    // becomes 7000; connections and bytes are taken as they are.
    f.write("[TERMINALI PRELIEVI]\nMassimoConnessioni=5\nInattivita=120\nDurataRichiesta=7\n"
            "MassimoByteRisposte=2048\n");
    f.close();
    const auto letta = sezionatura::ConfigurazioneTerminali::Leggi(d.path() + "/", ServerPrelievi::SezioneIni,
                                                                   ServerPrelievi::PortaPredefinita);
    EXPECT_EQ(letta.limiti.massimoConnessioni, 5);
    EXPECT_EQ(letta.limiti.inattivitaMs, 120000);
    EXPECT_EQ(letta.limiti.durataRichiestaMs, 7000);
    EXPECT_EQ(letta.limiti.massimoByteRisposte, 2048);
    // This server is never started; it only shows that limits read from the file reach it through
    // the configuration.
    ServerPrelievi s([](const QByteArray&) { return QByteArray("ok"); });
    s.impostaConfigurazione(letta);
    EXPECT_EQ(s.limiti().massimoConnessioni, 5);

    // Missing, not numbers or below one: the defaults.
    const sezionatura::LimitiConnessioni predefiniti;
    // Two files are tried: one with the section and no entries, one with a zero, a word and a
    // negative number. Each entry falls back to its own default, without an error being reported.
    for (const QByteArray& voci : {QByteArray(), QByteArray("MassimoConnessioni=0\nInattivita=abc\nDurataRichiesta=-3\n")}) {
        QFile g(d.path() + "/Kanvatra.INI");
        // Truncating removes the entries left by the previous write, which would otherwise survive
        // after the shorter text.
        ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        g.write("[TERMINALI PRELIEVI]\n" + voci);
        g.close();
        const auto c = sezionatura::ConfigurazioneTerminali::Leggi(d.path() + "/", ServerPrelievi::SezioneIni,
                                                                   ServerPrelievi::PortaPredefinita);
        EXPECT_EQ(c.limiti.massimoConnessioni, predefiniti.massimoConnessioni) << voci.constData();
        EXPECT_EQ(c.limiti.inattivitaMs, predefiniti.inattivitaMs) << voci.constData();
        EXPECT_EQ(c.limiti.durataRichiestaMs, predefiniti.durataRichiestaMs) << voci.constData();
        EXPECT_TRUE(c.errore.isEmpty()) << voci.constData();
    }
    // A terminal's pause between requests is minutes: the idle time is longer.
    EXPECT_GE(predefiniti.inattivitaMs, 30 * 60 * 1000);
}

TEST(ConfigurazioneTerminaliPrelievi, DalFileIni) {
    QTemporaryDir d;
    QFile f(d.path() + "/Kanvatra.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Allowed peers are separated by semicolons, each a network or a single address.
    f.write("[TERMINALI PRELIEVI]\nPorta=1900\nIndirizzo=127.0.0.1\nAmmessi=192.168.1.0/24;10.0.0.5\n");
    f.close();
    const auto c = sezionatura::ConfigurazioneTerminali::Leggi(d.path() + "/", ServerPrelievi::SezioneIni,
                                                               ServerPrelievi::PortaPredefinita);
    EXPECT_EQ(c.porta, 1900);
    EXPECT_EQ(c.indirizzo, QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(c.ammesso(QHostAddress("192.168.1.7")));
    EXPECT_TRUE(c.ammesso(QHostAddress("10.0.0.5")));
    EXPECT_FALSE(c.ammesso(QHostAddress("10.0.0.6")));
    // The folder does not exist, so every setting comes from the defaults: port 1800, with the
    // local machine admitted.
    const auto vuota = sezionatura::ConfigurazioneTerminali::Leggi(d.path() + "/manca/", ServerPrelievi::SezioneIni,
                                                                   ServerPrelievi::PortaPredefinita);
    EXPECT_EQ(vuota.porta, 1800);
    EXPECT_TRUE(vuota.ammesso(QHostAddress(QHostAddress::LocalHost)));
}

// ---- execution ----

namespace {

// Runs the execution directly, without server or terminals, on pick 700 prepared by the base
// fixture. Its two lines take 6 from MAG1 and 7 from MAG2.
class EsecuzionePrelievi : public PrelievoDellaFinestraDbTest {
protected:
    // Lists the pick's movements as "store quantity job order" in the order they were written, so
    // a test checks sequence as well as amounts. A movement without job order ends with a space
    // and nothing after it.
    QStringList movimenti() {
        RowSet m = db().query("SELECT codice_magazzino, quantita_movimento, coalesce(codice_commessa, '') AS c"
                              " FROM ONLY movimenti_magazzino WHERE id_prelievo = 700 AND codice_causale = '801'"
                              " ORDER BY id_movimento_magazzino");
        QStringList s;
        for (int i = 0; i < m.rowCount(); ++i)
            s << QString("%1 %2 %3").arg(m.at(i, "codice_magazzino").asString(),
                                         m.at(i, "quantita_movimento").asDecimal().toString(), m.at(i, "c").asString());
        return s;
    }
};

}  // namespace

TEST_F(EsecuzionePrelievi, EccedenzaSenzaCommessa) {
    pp::eseguiMovimentazione(db(), 700);
    // 13 pieces are picked but only 10 are charged to C1. MAG1 gives 6, MAG2 completes them with
    // 4, and its remaining 3 move without a job order. Each share is a pair, out of its store and
    // into WP03, which makes six movements.
    EXPECT_EQ(movimenti(), (QStringList{"MAG1 -6 C1", "WP03 6 C1", "MAG2 -4 C1", "WP03 4 C1", "MAG2 -3 ", "WP03 3 "}));
    EXPECT_TRUE(movimentato());
    // A second execution is refused; without that the stock would be moved twice.
    EXPECT_THROW(pp::eseguiMovimentazione(db(), 700), EKvaValidation);
    EXPECT_EQ(movimenti().size(), 6);
}

// A negative quantity to pick would load the line's store from WP03: it is
// refused by hand and, written on the line anyway, by the execution.
TEST_F(EsecuzionePrelievi, QuantitaNegativaNonSiPrelevaNeSiMovimenta) {
    const int riga = db().scalar<int>("SELECT id_dettaglio_prelievo FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                      " WHERE id_prelievo = 700 AND codice_magazzino = 'MAG2'");
    EXPECT_THROW(pp::impostaDaPrelevare(db(), riga, Decimal(-3)), EKvaValidation);
    // The refused value must leave the 7 already set on the line.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto_da_usare FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                   " WHERE id_dettaglio_prelievo = :d",
                                   {{"d", riga}}),
              Decimal(7));
    // Bypasses the check made on entry, so that the execution has to find the negative quantity by
    // itself.
    db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_lotto_da_usare = -3"
              " WHERE id_dettaglio_prelievo = :d",
              {{"d", riga}});
    EXPECT_THROW(pp::eseguiMovimentazione(db(), 700), EKvaValidation);
    // The MAG1 line is valid, yet it is not moved either: one bad line stops the whole pick.
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_FALSE(movimentato());
}

TEST_F(EsecuzionePrelievi, UnErroreAllUltimaCoppiaNonScriveNulla) {
    // The trigger rejects only a positive movement with an empty job order. That is the last of
    // the six, the 3 loaded into WP03, so five have already been inserted when the error comes.
    db().execScript(
        "CREATE FUNCTION rifiuta() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN IF NEW.codice_commessa = '' AND NEW.quantita_movimento > 0 THEN RAISE EXCEPTION 'rifiutato'; END IF;"
        " RETURN NEW; END $$;"
        "CREATE TRIGGER rifiuta BEFORE INSERT ON movimenti_magazzino FOR EACH ROW EXECUTE FUNCTION rifiuta();");
    EXPECT_THROW(pp::eseguiMovimentazione(db(), 700), EDatabaseError);
    // The five earlier rows must be rolled back and the pick left unexecuted, so that it can be
    // run again in full.
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_FALSE(movimentato());
}
