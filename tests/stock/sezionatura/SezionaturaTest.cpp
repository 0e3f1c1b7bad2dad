/*
 * Checks the cutting of a material lot into child lots at three levels: the sezionatura functions
 * on the database, the TFormSezionaturaMateriali window, and the byte protocol by which a reader
 * sends lot numbers over TCP. A lot id, typed or received, selects the parent; child articles are
 * dropped on the window; the save writes the child lots, loads them and unloads the parent under
 * one movement header. A child's share is the parent's stock × child characteristic / parent
 * characteristic. The server port is a global, so a test sets it before opening the window and
 * TearDown() puts it back.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "stock/RegistrazioniStock.h"
#include "stock/sezionatura/ServerLotti.h"
#include "stock/sezionatura/Sezionatura.h"
#include "stock/sezionatura/TFormSezionaturaMateriali.h"
#include "support/DbTest.h"
#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace sz = sezionatura;

namespace {

// A free port on the local address.
quint16 portaLiberaSezionatura() {
    // Port 0 lets the system choose. The listener closes when s goes out of scope, so the port is
    // free at that moment but not reserved.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A reader on loopback: connects, writes bytes, collects replies up to a number of ETX.
class LettoreSezionatura {
public:
    // The wait runs the event loop, which a server in the same thread needs in order to accept the
    // connection. EXPECT is used because the fatal ASSERT macros cannot be used in a constructor.
    explicit LettoreSezionatura(quint16 porta) {
        socket.connectToHost(QHostAddress::LocalHost, porta);
        EXPECT_TRUE(QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    }
    // With empty data it sends nothing and just waits, which collects the reply to a request
    // written earlier. The wait runs the event loop, so a server in this same thread can answer.
    // After 5 seconds the test is marked as failed, and what has arrived is returned all the same.
    QByteArray scambia(const QByteArray& dati, int risposte = 1) {
        if (!dati.isEmpty()) socket.write(dati);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Appended, because TCP may deliver one reply in pieces or several replies in one
                // read.
                letto += socket.readAll();
                return letto.count(sz::Etx) >= risposte;
            },
            5000));
        // Hands over everything received, also bytes past the last ETX counted, so that the next
        // exchange starts from an empty buffer.
        QByteArray out = letto;
        letto.clear();
        return out;
    }
    QTcpSocket socket;
    QByteArray letto;
};

// Encloses a body between STX and ETX: "LT42" becomes the six bytes 02 4C 54 34 32 03.
QByteArray trama(const QByteArray& corpo) { return QByteArray(1, sz::Stx) + corpo + sz::Etx; }

// Warehouse MP1, homogeneous category BAR: the bar BARRA (characteristic
// 6000) and the pieces P2000, P1000, P1; incoming delivery note 5 with lot
// 42 of BARRA, stock 12 in MP1.
class SezionaturaTest : public DbTest {
protected:
    // The stock of 12 is the sum of two movements, 10 and 2; the third, 5 in warehouse X, is there
    // to be left out. Tests also count from this start of three movements and one lot.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('MP1', 'Materie prime'), ('X', 'Altro');"
            "INSERT INTO categorie_omogenee (codice_categoria_omogenea) VALUES ('BAR');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, caratteristica, codice_categoria_omogenea) VALUES"
            "  ('BARRA', 'Barra 6 m', 'MP', 'PZ', 'MP1', 6000, 'BAR'), ('P2000', 'Spezzone 2 m', 'MP', 'PZ', 'MP1', "
            "2000, 'BAR'),"
            "  ('P1000', 'Spezzone 1 m', 'MP', 'PZ', 'MP1', 1000, 'BAR'), ('P1', 'Sfrido', 'MP', 'PZ', 'MP1', 1, "
            "'BAR'),"
            "  ('ALTRO', 'Altro', 'MP', 'PZ', 'MP1', 0, NULL);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore) VALUES ('F1', 'Acciai', true);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto)"
            "  VALUES (5, 'B77', '2026-12-01', 'F1');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto, id_ddt_ingresso,"
            "  codice_lotto_fornitore) VALUES (42, 'BARRA', 12, 5, 'LF9');"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, "
            "id_lotto_materiale,"
            "  codice_causale) VALUES ('BARRA', 'MP1', 10, 42, '800'), ('BARRA', 'MP1', 2, 42, '800'),"
            "  ('BARRA', 'X', 5, 42, '800');");
    }
    // The port is a global that outlives the window, so a test's own port would otherwise carry
    // over to the next test.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        sz::PortaServer = 1231;
        DbTest::TearDown();
    }

    // Registers the windows on each call because TearDown() empties the registry. The label
    // service has to be registered before this call, since the print action is shown or hidden
    // according to it.
    void apri() {
        registraFinestreStock();
        f = qobject_cast<TFormSezionaturaMateriali*>(registroFinestre().apri("TFormSezionaturaMateriali", nullptr));
        ASSERT_TRUE(f);
    }
    // The lot typed and its data loaded.
    void caricaLotto(const QString& id) {
        // Calls by hand the timer step that loads the lot's data, so that a test does not have to
        // wait for the timer.
        f->dbEditLotto->setText(id);
        f->ConvalidaLotto();
        f->timerQueryTimer();
    }
    // Builds the payload of a drag from the register of child articles and requires the window to
    // accept it. Calling it twice with the same article adds two children, as cutting two equal
    // pieces needs.
    void trascina(const QString& articolo) {
        PayloadRegistro p;
        p.registro = "frameRegistroLottiFigli";
        p.campiChiave = {"codice_articolo"};
        p.righe.append({{articolo},
                        {{"codice_articolo", articolo},
                         {"descrizione_articolo", "Pezzo " + articolo},
                         {"codice_unita_misura", "PZ"}}});
        ASSERT_TRUE(f->AggiungiFiglio(p));
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // "article:quantity" of the movements of one header in the order written.
    std::string movimenti(int idMovimento) {
        // Writes each movement as article:quantity:causale:warehouse, for example
        // "P2000:4:800:MP1". The order by id shows the children written before the parent, and
        // normalized() drops trailing zeros, so the text does not depend on the decimals of the
        // column.
        const RowSet rs = db().query("SELECT codice_articolo, quantita_movimento, codice_causale, codice_magazzino"
                                     " FROM movimenti_magazzino WHERE id_movimento_interno = :m"
                                     " ORDER BY id_movimento_magazzino",
                                     {{"m", idMovimento}});
        QStringList out;
        for (int i = 0; i < rs.rowCount(); ++i)
            out << rs.at(i, "codice_articolo").asString() + ":" +
                       rs.at(i, "quantita_movimento").asDecimal().normalized().toString() + ":" +
                       rs.at(i, "codice_causale").asString() + ":" + rs.at(i, "codice_magazzino").asString();
        return out.join(' ').toStdString();
    }

    // Null until apri() is called, so the delete in TearDown() does nothing in tests that work on
    // the database alone.
    QPointer<TFormSezionaturaMateriali> f;
};

TEST_F(SezionaturaTest, LottoIngressoConGiacenzaNelMagazzinoDellArticolo) {
    const RowSet l = sz::lottoIngresso(db(), 42);
    ASSERT_EQ(l.rowCount(), 1);
    // 10 + 2 in MP1, the warehouse set on the article; the 5 in X are not counted.
    EXPECT_EQ(l.at(0, "giacenza").asDecimal(), Decimal(12));
    EXPECT_EQ(l.at(0, "codice_bolla").asString(), "B77");
    EXPECT_EQ(l.at(0, "codice_categoria_omogenea").asString(), "BAR");
    // Without an incoming delivery note the lot is not found.
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (43, 'BARRA')");
    EXPECT_TRUE(sz::lottoIngresso(db(), 43).isEmpty());
}

TEST_F(SezionaturaTest, SezionaturaProporzionaleSottoUnaTestata) {
    const sz::EsitoSezionatura e = sz::seziona(db(), 42, {"P2000", "P2000", "P1000"}, 5);
    ASSERT_EQ(e.lottiFigli.size(), 3);
    // 12 × 2000 / 6000 = 4 for each long piece and 12 × 1000 / 6000 = 2 for the short one. The
    // pieces use 5000 of the 6000, so 2 of the 12 go to no child, yet the parent is unloaded in
    // full.
    EXPECT_EQ(movimenti(e.idMovimento), "P2000:4:800:MP1 P2000:4:800:MP1 P1000:2:800:MP1 BARRA:-12:800:MP1");
    // Sorting by id keeps the order in which the children were passed, on which the check by index
    // below relies.
    const RowSet lotti = db().query(
        "SELECT id_lotto_materiale, codice_articolo, quantita_lotto, id_ddt_ingresso, codice_lotto_fornitore, esaurito,"
        " id_lotto_ingresso_padre FROM lotti_materiale WHERE id_lotto_materiale = ANY(:id) ORDER BY id_lotto_materiale",
        {{"id", QVariantList{e.lottiFigli[0], e.lottiFigli[1], e.lottiFigli[2]}}});
    ASSERT_EQ(lotti.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lotti.at(i, "quantita_lotto").asDecimal(), Decimal(i < 2 ? 4 : 2));
        // The children take over the parent's delivery note and supplier lot code. Without a
        // delivery note lottoIngresso() would not find them, and they could not be cut in their
        // turn.
        EXPECT_EQ(lotti.at(i, "id_ddt_ingresso").asInteger(), 5);
        EXPECT_EQ(lotti.at(i, "codice_lotto_fornitore").asString(), "LF9");
        EXPECT_FALSE(lotti.at(i, "esaurito").asBoolean());
        // The field reads 0 and not 42, so it does not lead from a child back to the lot it was
        // cut from.
        EXPECT_EQ(lotti.at(i, "id_lotto_ingresso_padre").asInteger(), 0);
    }
    EXPECT_TRUE(db().scalar<bool>("SELECT esaurito FROM lotti_materiale WHERE id_lotto_materiale = 42"));
    // Saving the same parent again.
    try {
        // A try block instead of EXPECT_THROW, because the message has to be checked as well;
        // ADD_FAILURE() catches the case where nothing is thrown.
        sz::seziona(db(), 42, {"P2000"}, 5);
        ADD_FAILURE() << "sezionato due volte";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), sz::MsgEsaurito);
    }
    // The refused attempt must leave no open transaction and no new lot: the parent and its three
    // children make 4.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale"), 4);
}

TEST_F(SezionaturaTest, CapacitaECaratteristicheRifiutatePrimaDiScrivere) {
    struct Caso {
        QStringList figli;
        QString errore;   // empty: accepted
    };
    // The limit itself is allowed: 2000 + 2000 + 1000 + 1000 = 6000 passes, while 3 × 2000 + 1 =
    // 6001 is refused for a single unit.
    const QList<Caso> casi = {
        {{"P2000", "P2000", "P1000", "P1000"}, {}},   // exactly 6000
        {{"P2000", "P2000", "P2000", "P1"}, sz::MsgSuperiori},
        {{"ALTRO"}, {}},   // characteristic 0: a lot of 0
    };
    for (const Caso& c : casi) EXPECT_EQ(sz::verificaCaratteristiche(db(), "BARRA", c.figli), c.errore.isEmpty());
    EXPECT_THROW(sz::seziona(db(), 42, casi[1].figli, 5), EKvaValidation);
    // A parent without characteristic cannot share its stock.
    db().exec("UPDATE articoli SET caratteristica = NULL WHERE codice_articolo = 'BARRA'");
    // ALTRO has characteristic 0 and passed the capacity check above, so the refusal comes from
    // the parent, whose null characteristic gives nothing to divide by.
    try {
        sz::seziona(db(), 42, {"ALTRO"}, 5);
        ADD_FAILURE() << "nessun errore";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), sz::MsgCaratteristicaNulla);
    }
    // Still the three movements of the fixture: neither refused attempt wrote anything.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 3);
    EXPECT_FALSE(db().scalar<bool>("SELECT esaurito FROM lotti_materiale WHERE id_lotto_materiale = 42"));
    // No children: the parent is used up and its whole stock unloaded.
    const sz::EsitoSezionatura e = sz::seziona(db(), 42, {}, 5);
    // BARRA's characteristic is still null here; without children there is no share to compute, so
    // it does no harm.
    EXPECT_TRUE(e.lottiFigli.isEmpty());
    EXPECT_EQ(movimenti(e.idMovimento), "BARRA:-12:800:MP1");
}

TEST_F(SezionaturaTest, QuotaArrotondataAiDecimaliDellaQuantita) {
    // Turns the movement of 2 into 1, so the stock becomes 10 + 1 = 11 and the division no longer
    // comes out even.
    db().exec("UPDATE movimenti_magazzino SET quantita_movimento = 1 WHERE quantita_movimento = 2");
    // 11 × 2000 / 6000 = 3.666...
    const sz::EsitoSezionatura e = sz::seziona(db(), 42, {"P2000"}, 3);
    // The child is rounded to the three decimals asked for, while the parent gives up its full 11.
    EXPECT_EQ(movimenti(e.idMovimento), "P2000:3.667:800:MP1 BARRA:-11:800:MP1");
}

// Shares rounded one by one would add up to more than the parent gave: the
// last child takes what the rounded total leaves.
TEST_F(SezionaturaTest, QuoteDeiFigliSommanoEsattamenteAlPrelievo) {
    struct Caso { QStringList figli; int decimali; const char* movimenti; const char* totale; };
    // In the first case each share is 2 × 1000 / 3000 = 0.666..., rounded to 0.67. Three of them
    // would make 2.01, so the last child gets 2 - 0.67 - 0.67 = 0.66.
    const QList<Caso> casi = {
        {{"P1000", "P1000", "P1000"}, 2, "P1000:0.67:800:MP1 P1000:0.67:800:MP1 P1000:0.66:800:MP1 B3000:-2:800:MP1",
         "2"},
        {{"P1000", "P1000", "P1000"}, 5,
         "P1000:0.66667:800:MP1 P1000:0.66667:800:MP1 P1000:0.66666:800:MP1 B3000:-2:800:MP1", "2"},
        // 2 × 2000 / 3000 = 1.333...: the third not taken is not booked.
        {{"P1000", "P1000"}, 2, "P1000:0.67:800:MP1 P1000:0.66:800:MP1 B3000:-2:800:MP1", "1.33"},
        // 2 × 2001 / 3000 = 1.334: the second share is held to what is left, none goes below zero.
        {{"P1000", "P1000", "P1"}, 2, "P1000:0.67:800:MP1 P1000:0.66:800:MP1 P1:0:800:MP1 B3000:-2:800:MP1",
         "1.33"},
    };
    db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
              " codice_unita_misura, magazzino_destinazione, caratteristica, codice_categoria_omogenea)"
              " VALUES ('B3000', 'Barra 3 m', 'MP', 'PZ', 'MP1', 3000, 'BAR')");
    // Each case gets a lot of its own, because a lot that has been cut is used up and would be
    // refused the second time.
    int lotto = 50;
    for (const Caso& c : casi) {
        // Adds the expected movements to a failure message, which tells the cases apart.
        SCOPED_TRACE(c.movimenti);
        ++lotto;
        db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto, id_ddt_ingresso)"
                  " VALUES (:lotto, 'B3000', 2, 5)",
                  {{"lotto", lotto}});
        // The stock comes from the movements and not from quantita_lotto: the rounding test above
        // gets 11 while the lot still says 12. A lot without a movement would have nothing to
        // share.
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                  " id_lotto_materiale, codice_causale) VALUES ('B3000', 'MP1', 2, :lotto, '800')",
                  {{"lotto", lotto}});
        const sz::EsitoSezionatura e = sz::seziona(db(), lotto, c.figli, c.decimali);
        EXPECT_EQ(movimenti(e.idMovimento), c.movimenti);
        // The quantity is stored on the child lot as well as in its movement, so the lots are
        // summed separately. Where the pieces do not use the whole bar the sum stays at 1.33,
        // although the parent is unloaded by 2.
        EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_lotto) FROM lotti_materiale"
                                       " WHERE id_lotto_materiale = ANY(:figli)",
                                       {{"figli", QVariantList(e.lottiFigli.begin(), e.lottiFigli.end())}})
                      .normalized()
                      .toString(),
                  c.totale);
    }
}

TEST_F(SezionaturaTest, ProtocolloABytes) {
    sz::BufferRichieste b;
    // A request without its ETX yields nothing and is kept for the next bytes.
    EXPECT_TRUE(b.aggiungi(QByteArray("\x02LT4", 4)).isEmpty());
    // The "2" completes the "LT4" kept from before, LT7 arrives whole, and the "X" begins a third
    // request. A returned request keeps its STX and loses its ETX.
    EXPECT_EQ(b.aggiungi(QByteArray("2\x03\x02LT7\x03\x02X", 9)),
              QList<QByteArray>({QByteArray("\x02LT42"), QByteArray("\x02LT7")}));
    EXPECT_EQ(b.inAttesa(), QByteArray("\x02X"));
    QString id;
    EXPECT_TRUE(sz::richiestaLotto(QByteArray("\x02LT42"), id));
    EXPECT_EQ(id, "42");
    // The same text without STX is not a lot request.
    EXPECT_FALSE(sz::richiestaLotto(QByteArray("LT42"), id));
    // The explicit length is needed because of the zero byte, which would end a C string. The echo
    // has to return these bytes unchanged, also those that are not ASCII.
    const QByteArray strana("XY\xe8\x00z", 5);
    EXPECT_EQ(sz::rispostaEco(strana), QByteArray("\x02Stringa ricevuta", 17) + strana + '\x03');
    // The digit before the semicolon is the outcome: 0 for a lot that was found, 1 for an invalid
    // or unknown one.
    EXPECT_EQ(sz::cercaLotto(db(), "42").risposta, "0;Trovato Articolo BARRA");
    EXPECT_EQ(sz::cercaLotto(db(), "abc").risposta, "1;Dato non Valido");
    EXPECT_EQ(sz::cercaLotto(db(), "999").risposta, "1;Errore: Lotto non Trovato");
}

TEST_F(SezionaturaTest, FinestraSezionaEStampaLeEtichette) {
    QList<int> etichette;
    // Stands in for the label printing and records the lot ids. It is registered before apri(),
    // which is why the print action is visible here and hidden in the next test.
    registroFinestre().registraServizio<TFormSezionaturaMateriali::FirmaEtichettaLotto>(
        TFormSezionaturaMateriali::ServizioEtichettaLotto, [&](int id, bool anteprima) {
            EXPECT_TRUE(anteprima);
            etichette << id;
        });
    apri();
    EXPECT_EQ(f->windowTitle(), "Sezionatura Materiali");
    EXPECT_FALSE(f->actNuovo->isVisible());
    EXPECT_FALSE(f->actElimina->isVisible());
    EXPECT_TRUE(f->actStampa->isVisible());
    caricaLotto("42");
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->actSalva->isEnabled());
    // The labels are printed by child lot id, and those ids do not exist until the save has
    // written the lots.
    EXPECT_FALSE(f->actStampa->isEnabled());
    EXPECT_EQ(f->editGiacenza->text(), "12");
    EXPECT_EQ(f->editCodiceArticolo->text(), "BARRA");
    // Completes the loading of the register, so that its rows can be counted at once.
    f->frameRegistroLottiFigli->CompletaCaricamento();
    // BARRA itself, P2000, P1000 and P1; ALTRO has no category and stays out.
    EXPECT_EQ(f->frameRegistroLottiFigli->GetQueryRegistro().rowCount(), 4);   // the BAR category
    for (const char* a : {"P2000", "P2000", "P1000"}) trascina(a);
    // A payload that names another register is refused and adds no row, even though P1 is an
    // article of the right category.
    PayloadRegistro estraneo;
    estraneo.registro = "FrameRegistroArticoli";
    estraneo.righe.append({{"P1"}, {{"codice_articolo", "P1"}}});
    EXPECT_FALSE(f->AggiungiFiglio(estraneo));
    ASSERT_EQ(f->ArticoliFigli().rowCount(), 3);
    // Before the save the row shows the parent's whole stock of 12, not the share of 4 that the
    // article is due.
    EXPECT_EQ(f->ArticoliFigli().at(0, "quantita").asDecimal(), Decimal(12));

    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), sz::MsgTerminata);
    EXPECT_TRUE(f->actStampa->isEnabled());
    // The window stays in edit after a good save, so a second save of the same lot is possible and
    // has to be refused by the check on the used-up lot.
    EXPECT_EQ(f->Stato(), fgInEdit);
    f->actStampa->trigger();
    // One label for each child, with the id that the save put on its row.
    ASSERT_EQ(etichette.size(), 3);
    EXPECT_EQ(etichette[0], f->ArticoliFigli().at(0, "id_lotto_materiale").asInteger());

    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), sz::MsgEsaurito);
    EXPECT_FALSE(db().inTransaction());

    f->actAnnulla->trigger();
    EXPECT_TRUE(f->ArticoliFigli().isEmpty());
}

TEST_F(SezionaturaTest, FinestraRifiutiDelLotto) {
    apri();
    EXPECT_FALSE(f->actStampa->isVisible());   // no label service
    struct Caso {
        QString testo;
        QString messaggio;
    };
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, esaurito) VALUES (44, 'BARRA', true)");
    for (const Caso& c : {Caso{"44", sz::MsgInseritoEsaurito}, Caso{"", "'' non è un valore intero valido"}}) {
        // Cleared for each case, so that a message left by the previous one cannot satisfy the
        // check.
        risposte().azzera();
        f->dbEditLotto->setText(c.testo);
        // setText() resets the modified flag, so it is set again to leave the field as typing
        // would.
        f->dbEditLotto->setModified(true);
        // Emits the signal that the field sends on Enter or on losing focus, which a hidden test
        // window would not produce.
        QMetaObject::invokeMethod(f->dbEditLotto, "editingFinished");
        EXPECT_EQ(ultimoMessaggio(), c.messaggio);
        EXPECT_NE(f->Stato(), fgInEdit);
    }
    // Too long children: refused before anything is written.
    caricaLotto("42");
    // The pieces add up to 6001, one more than the bar.
    for (const char* a : {"P2000", "P2000", "P2000", "P1"}) trascina(a);
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), sz::MsgSuperiori);
    EXPECT_FALSE(db().scalar<bool>("SELECT esaurito FROM lotti_materiale WHERE id_lotto_materiale = 42"));
    // "Inserisci Lotto": cancelled does nothing, an unknown lot shows the answer without "1;".
    risposte().azzera();
    // An invalid QVariant is the answer of a cancelled input. The single request counted below is
    // the input itself, so no message followed it.
    risposte().push(QVariant());
    f->actInserisciLotto->trigger();
    EXPECT_EQ(risposte().richieste().size(), 1);
    // The outcome digit and its semicolon are meant for the reader, so they are removed before the
    // text is shown to the user.
    risposte().push(QString("999"));
    f->actInserisciLotto->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Lotto non Trovato");
}

// A reading during a sectioning never redirects it: a lot not found leaves
// the lot on screen as the one sectioned; a lot found but not shown yet
// stops the save, named, until it is shown.
TEST_F(SezionaturaTest, SiSezionaIlLottoAVideo) {
    // A second lot of the same article with a stock of its own, 3, so the stock on screen tells
    // which of the two lots is shown.
    db().execScript("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto, id_ddt_ingresso)"
                    "  VALUES (43, 'BARRA', 3, 5);"
                    "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                    "  id_lotto_materiale, codice_causale) VALUES ('BARRA', 'MP1', 3, 43, '800');");
    apri();
    caricaLotto("42");
    trascina("P1000");
    EXPECT_EQ(f->ElaboraRichiestaLotto("999"), "1;Errore: Lotto non Trovato");
    EXPECT_EQ(f->IdLottoMostrato(), 42);
    // The reader gets its answer at once, but the screen changes only at the next timer step.
    // Until then the lot read is 43 and the one shown is 42.
    EXPECT_EQ(f->ElaboraRichiestaLotto("43"), "0;Trovato Articolo BARRA");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), sz::msgLottoCambiato(42, 43));
    // The save stopped before writing: neither lot is used up, and the screen still shows the
    // stock of 42.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale WHERE esaurito"), 0);
    EXPECT_EQ(f->editGiacenza->text(), "12");

    // The timer step brings lot 43 to the screen; shown and read now agree, so the save goes
    // through.
    f->timerQueryTimer();
    EXPECT_EQ(f->IdLottoMostrato(), 43);
    EXPECT_EQ(f->editGiacenza->text(), "3");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), sz::MsgTerminata);
    // Lists every used-up lot, which proves both that 43 was cut and that 42 was left alone.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_lotto_materiale::text, ',' ORDER BY 1) FROM lotti_materiale"
                                   " WHERE esaurito"),
              "43");
}

TEST_F(SezionaturaTest, LettoreSuLoopback) {
    // Set before the window is opened, so the server starts on a port known to be free and not on
    // the usual one.
    sz::PortaServer = portaLiberaSezionatura();
    apri();
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, esaurito) VALUES (44, 'BARRA', true)");
    f->btnLettura->trigger();
    EXPECT_TRUE(f->dbEditLotto->isReadOnly());
    ASSERT_TRUE(f->Server()->attivo());
    LettoreSezionatura lettore(sz::PortaServer);
    // The connection is accepted inside the event loop, so the label changes some time after the
    // socket reports itself connected.
    EXPECT_TRUE(QTest::qWaitFor([this] { return f->lblStato->text() == "Ricezione Dati"; }, 2000));

    EXPECT_EQ(lettore.scambia(trama("LT42")), trama("0;Trovato Articolo BARRA"));
    EXPECT_EQ(f->IdLottoCorrente(), 42);
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_EQ(f->lblStato->text(), ".");
    EXPECT_EQ(lettore.scambia(trama("LTabc")), trama("1;Dato non Valido"));
    EXPECT_EQ(lettore.scambia(trama("LT999")), trama("1;Errore: Lotto non Trovato"));
    // An exhausted lot is found; its save is refused.
    EXPECT_EQ(lettore.scambia(trama("LT44")), trama("0;Trovato Articolo BARRA"));
    // Two requests in one write, one request over two writes.
    EXPECT_EQ(lettore.scambia(trama("LT42") + trama("LT999"), 2),
              trama("0;Trovato Articolo BARRA") + trama("1;Errore: Lotto non Trovato"));
    // The pause lets the first bytes reach the server alone, so that the request really spans two
    // reads. Without it both writes could arrive together.
    lettore.socket.write(QByteArray("\x02LT", 3));
    QTest::qWait(50);
    EXPECT_EQ(lettore.scambia(QByteArray("42\x03", 3)), trama("0;Trovato Articolo BARRA"));
    // Anything else: the message, then the echo of the very bytes.
    risposte().azzera();
    const QByteArray strana("XY\xe8", 3);
    // The bytes carry no STX, so they match no lot request. The reply frames them after "Stringa
    // ricevuta", and an unknown request does not cost the reader its connection.
    EXPECT_EQ(lettore.scambia(strana + sz::Etx), trama("Stringa ricevuta" + strana));
    EXPECT_EQ(ultimoMessaggio(), sz::MsgNonCorrispondente);
    EXPECT_EQ(lettore.socket.state(), QAbstractSocket::ConnectedState);

    // The second press makes the field editable again and leaves the server on.
    f->btnLettura->trigger();
    EXPECT_FALSE(f->dbEditLotto->isReadOnly());
    EXPECT_TRUE(f->Server()->attivo());
    f->close();
    // Closing the window also ends the reader's connection, which the reader notices through its
    // own event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lettore.socket.state() != QAbstractSocket::ConnectedState; }, 2000));
}

TEST_F(SezionaturaTest, PortaOccupataMostraErroreERiprova) {
    // Keeps the port busy until close() is called further down, so the first start has to fail.
    QTcpServer occupante;
    ASSERT_TRUE(occupante.listen(QHostAddress::LocalHost, 0));
    sz::PortaServer = occupante.serverPort();
    apri();
    risposte().azzera();
    f->btnLettura->trigger();
    EXPECT_TRUE(ultimoMessaggio().startsWith("Errore...")) << ultimoMessaggio().toStdString();
    // Longer than the fixed text, so a reason follows the prefix.
    EXPECT_GT(ultimoMessaggio().size(), QString("Errore...").size());
    EXPECT_FALSE(f->Server()->attivo());
    // The button comes back up after the failure, so the next press is a new attempt and not a
    // switch-off.
    EXPECT_FALSE(f->btnLettura->isChecked());
    occupante.close();
    f->btnLettura->trigger();
    EXPECT_TRUE(f->Server()->attivo());
}

// Needs no window and no database: the handler itself plays the part of a modal message while a
// second reader sends its request.
TEST(ServerLottiCoda, UnaRichiestaAllaVoltaAncheDuranteUnMessaggio) {
    int profondita = 0;
    int massima = 0;
    QList<QByteArray> ordine;
    ServerLotti server([&](const QByteArray& r) {
        // profondita counts the handler calls in progress and massima keeps its peak. If the
        // server called the handler again from the nested event loop, the peak would be 2.
        massima = std::max(massima, ++profondita);
        ordine << r;
        if (r == "primo") {
            // A modal message's event loop: the other reader's bytes arrive meanwhile.
            QEventLoop attesa;
            QTimer::singleShot(300, &attesa, &QEventLoop::quit);
            attesa.exec();
        }
        --profondita;
        return trama(r);
    });
    QString errore;
    ASSERT_TRUE(server.avvia(0, errore)) << errore.toStdString();
    LettoreSezionatura a(server.porta());
    LettoreSezionatura b(server.porta());
    a.socket.write("primo\x03");
    // Sent 100 ms in, while the first handler keeps its loop running for 300 ms, so the bytes
    // arrive during the message and have to wait in the queue.
    QTimer::singleShot(100, [&] { b.socket.write("secondo\x03"); });
    // The empty argument sends nothing: it just waits for the reply to the request already
    // written. This wait also runs the event loop that lets the server and the timers work.
    EXPECT_EQ(a.scambia({}), trama("primo"));
    EXPECT_EQ(b.scambia({}), trama("secondo"));
    EXPECT_EQ(massima, 1);
    EXPECT_EQ(ordine, QList<QByteArray>({"primo", "secondo"}));
}

}  // namespace
