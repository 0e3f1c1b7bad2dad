/*
 * Confirming, removing, cloning and listing the goods received on a delivery note are checked here
 * by the rows they leave in the database. The fixture writes movements and lots directly, so each
 * test sets up just the receipt steps it needs, and the movements of one step share a group number
 * that later commands use to find them. Confirmation turns the steps into note rows and balancing
 * movements in the intake area "AI00", after which the note accepts no more changes. Where two
 * stations compete, further connections hold the note's row lock and watch for the wait, so the
 * order of events does not depend on timing.
 */
#include "purchasing/ingresso_materiali/ElencoIngressi.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ingresso_materiali/DueStazioni.h"
#include "stock/Movimenti.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>
#include <functional>
#include <thread>

using namespace ingresso_materiali;

namespace {

// Must stay equal to the data_ricevimento of note 7 in the seed script. Movements are dated five
// seconds later.
const QDateTime RicevimentoElenco(QDate(2024, 5, 3), QTime(10, 0));

// Supplier F1; note 7 under the passive causal CDT, arrived at
// RicevimentoElenco; articles A1 (pieces, standard cost 2.5 without revision
// and 9 for revision 0), A5 (bought from F1 in boxes of 5), AL (lots), AS
// (serial numbers); the attribute COL; the stock warehouse M01 and CQ,
// awaiting control.
class ElencoIngressiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Note 6 is there to own a lot that note 7 only draws on. A1 has two cost rows, so a join
        // on the article alone would count its goods twice.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, false, true);"
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_attesa_controllo)"
            "  VALUES ('M01', 'Magazzino', false), ('CQ', 'Attesa controllo', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile, moltiplicatore_di_misura) VALUES"
            "  ('A1', 'Vite', 'MP', 'PZ', 'M01', false, 1), ('A5', 'Rondella', 'MP', 'PZ', 'M01', false, 5),"
            "  ('AL', 'A lotti', 'MP', 'PZ', 'M01', true, 1), ('AS', 'Seriale', 'MP', 'PZ', 'M01', true, 1);"
            "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_unita_misura_acquisto)"
            "  VALUES ('A5', 'F1', 'N.');"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp)"
            "  VALUES ('A1', -1, 2.5), ('A1', 0, 9);"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COL', 'Colore');"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CDT', 'Carico DDT', 'C', 'P');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, codice_soggetto, codice_causale,"
            "  data_ricevimento, tipo_ingresso_materiali) VALUES (6, 'B6', 'F1', 'CDT', '2024-04-01 09:00', 3),"
            "  (7, 'B7', 'F1', 'CDT', '2024-05-03 10:00', 3);");
    }

    // One movement of a receipt step of note 7 under `gruppo` (a new group when 0).
    int movimento(const QString& articolo, const QString& magazzino, const char* quantita, QVariant lotto = {},
                  QVariant sn = {}, int gruppo = 0, const QString& causale = "997") {
        // With 0 a new movement header is created. Passing the number returned by an earlier call
        // adds to that step instead, which is how steps with several movements are built.
        if (gruppo == 0) gruppo = movimenti::nuovaTestata(db());
        movimenti::RigaMovimento m;
        m.codiceArticolo = articolo;
        // All movements get the same instant, so no test may rely on time to order them.
        m.dataEOra = RicevimentoElenco.addSecs(5);
        m.codiceCausale = causale;
        m.codiceMagazzino = magazzino;
        m.quantita = Decimal(quantita);
        m.idMovimentoInterno = gruppo;
        m.idLottoMateriale = lotto;
        m.sn = sn;
        m.idDDTIngresso = 7;
        movimenti::inserisciMovimento(db(), m);
        return gruppo;
    }

    // A lot of note `ddt` with one attribute value.
    void lotto(int id, const QString& articolo, const char* quantita, int ddt = 7) {
        // Writes the lot row only; the movements are added separately, and lot quantity and
        // movements agree only if the test makes them. The quantity travels as text and is cast in
        // SQL, so it does not pass through floating point.
        db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, id_ddt_ingresso, quantita_lotto)"
                  " VALUES (:id, :articolo, :ddt, CAST(:quantita AS numeric))",
                  {{"id", id}, {"articolo", articolo}, {"ddt", ddt}, {"quantita", QString(quantita)}});
        // Gives the lot a dependent row, so that removals can be checked for the attribute values
        // as well.
        InserisciAttributoLotto(db(), id, "COL", "rosso");
    }

    // An entry of note 7.
    static VoceIngresso voce(const QString& articolo, int gruppo, QVariant lotto = {}, QVariant sn = {}) {
        // Fills what identifies an entry and leaves warehouse and quantity unset; the cloning
        // tests set those two themselves.
        VoceIngresso v;
        v.idDDT = 7;
        v.codiceArticolo = articolo;
        v.idMovimentoInterno = gruppo;
        v.idLotto = lotto;
        v.sn = sn;
        return v;
    }

    int conta(const char* sql, int parametro = 0) {
        // The parameter is passed on every call, 0 by default, also when the statement has no :p.
        return db().scalar<int>(SqlDinamico(QString::fromUtf8(sql)), {{"p", parametro}});
    }
};

// A disposition of quality made before the confirmation moves goods already
// received (1 of the 3 A1 into A5 in M01): the note's rows are what the
// receipt steps brought.
TEST_F(ElencoIngressiTest, ConfermaScriveSoloCioCheIPassiHannoRicevuto) {
    movimento("A1", "M01", "3");
    // The two sides of the transfer share one group under causal 702. A plain sum by article would
    // give A1 2 and A5 1 instead of the 3 A1 that arrived.
    const int disposizione = movimento("A1", "M01", "-1", {}, {}, 0, "702");
    movimento("A5", "M01", "1", {}, {}, disposizione, "702");
    // The result is the number of note rows written, not of movements read.
    EXPECT_EQ(ConfermaIngresso(db(), 7), 1);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || ' ' || trim_scale(quantita), ', '"
                                   " ORDER BY numero_riga) FROM ddt_ingresso_righe WHERE id_ddt_ingresso = 7"),
              "A1 3");
}

TEST_F(ElencoIngressiTest, ConfermaScriveRigheEMovimentiAreaIngressoUnaVolta) {
    // Two separate steps of the same article must end up in one note row, 3 + 2 = 5.
    movimento("A1", "M01", "3");
    movimento("A1", "M01", "2");
    movimento("A5", "M01", "2");                       // 2 pieces = 10 in the note's boxes
    movimento("A1", "CQ", "4");                        // awaiting control: no row
    movimento("AL", "CQ", "1");

    // Five steps give two rows: the A1 steps in stock are merged, A5 has its own, and the two
    // steps in CQ are left out.
    EXPECT_EQ(ConfermaIngresso(db(), 7), 2);

    const RowSet righe = db().query("SELECT numero_riga, codice_articolo, quantita, prezzo_unitario,"
                                    " revisione_articolo, id_ordine_fornitore FROM ddt_ingresso_righe"
                                    " WHERE id_ddt_ingresso = 7 ORDER BY numero_riga");
    ASSERT_EQ(righe.rowCount(), 2);
    EXPECT_EQ(righe.at(0, "numero_riga").asInteger(), 1);
    EXPECT_EQ(righe.at(0, "codice_articolo").asString(), "A1");
    EXPECT_EQ(righe.at(0, "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(righe.at(0, "prezzo_unitario").asDecimal(), Decimal("2.5"));   // once, not once per costed revision
    EXPECT_TRUE(righe.at(0, "revisione_articolo").isNull());
    EXPECT_EQ(righe.at(1, "numero_riga").asInteger(), 2);
    EXPECT_EQ(righe.at(1, "codice_articolo").asString(), "A5");
    EXPECT_EQ(righe.at(1, "quantita").asDecimal(), Decimal(10));

    // In the intake area each article must come to zero: a CDT load of the note quantity and a 997
    // unload of the same amount. Each entry in the text column reads causal:quantity:note row, so
    // A5, which is row 2, gives CDT:10:2 and 997:-10:2.
    const RowSet area = db().query(
        "SELECT codice_articolo, sum(quantita_movimento) AS saldo, count(*) AS n,"
        "       count(DISTINCT id_movimento_interno) AS gruppi, min(data_e_ora) = max(data_e_ora) AS stessa_ora,"
        "       min(data_e_ora) AS ora, string_agg(codice_causale || ':' || trim_scale(quantita_movimento)::text || ':'"
        "         || riga_documento::text, ' ' ORDER BY quantita_movimento DESC) AS righe"
        "  FROM movimenti_magazzino WHERE codice_magazzino = 'AI00' AND id_ddt_ingresso = 7"
        " GROUP BY codice_articolo ORDER BY codice_articolo");
    ASSERT_EQ(area.rowCount(), 2);
    EXPECT_EQ(area.at(0, "saldo").asDecimal(), Decimal(0));
    EXPECT_EQ(area.at(0, "righe").asString(), "CDT:5:1 997:-5:1");
    EXPECT_EQ(area.at(1, "saldo").asDecimal(), Decimal(0));
    EXPECT_EQ(area.at(1, "righe").asString(), "CDT:10:2 997:-10:2");
    // Receipt time plus five seconds, the same instant the fixture gives its own movements.
    EXPECT_EQ(area.at(0, "ora").asDateTime(), RicevimentoElenco.addSecs(5));
    // Both articles share a single movement group: one confirmation creates one header, not one
    // for each row.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"
                    " WHERE codice_magazzino = 'AI00'"), 1);

    // Confirmed once: a second confirmation is refused and writes nothing.
    const int movimentiPrima = conta("SELECT count(*) FROM movimenti_magazzino");
    try {
        ConfermaIngresso(db(), 7);
        ADD_FAILURE() << "seconda conferma accettata";
    } catch (const EKvaValidation& e) {
        // The exact text is compared, because another validation error would also be an
        // EKvaValidation and would hide a wrong refusal.
        EXPECT_EQ(QString::fromUtf8(e.what()), ErroreConfermaRipetuta);
    }
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso_righe"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), movimentiPrima);
}

// Two stations confirm the same note: the second waits for the first and is
// refused, instead of writing the rows a second time.
TEST_F(ElencoIngressiTest, ConfermaConcorrenteRifiutata) {
    movimento("A1", "M01", "3");
    auto stazione = altraConnessione();
    // The unit of work keeps the transaction open, and with it the row lock taken next, until
    // commit. The note row inserted here stays invisible to the first station until then.
    UnitOfWork altraConferma(*stazione);
    stazione->exec("SELECT 1 FROM ddt_ingresso WHERE id_ddt_ingresso = 7 FOR UPDATE");
    stazione->exec("INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita)"
                   " VALUES (7, 1, 'A1', 3)");

    // Read before the thread starts, because from then on the thread uses db() and a connection
    // must not serve two threads at once.
    const int pid = db().scalar<int>("SELECT pg_backend_pid()");
    // An exception that left the thread function would end the program, so it is carried out as a
    // pointer and examined after the join.
    std::exception_ptr errore;
    std::thread nostra([&] {
        try {
            ConfermaIngresso(db(), 7);
        } catch (...) {
            errore = std::current_exception();
        }
    });
    // A third connection is needed to watch: the first is blocked in the thread and the second is
    // inside its transaction.
    auto osservatore = altraConnessione();
    // The commit must come after the wait has been seen. Otherwise the second confirmation might
    // simply have started late, and the test would prove nothing about the lock.
    const bool inAttesa = sessioneInAttesa(*osservatore, pid);
    // Commit, then join, then assert. Joining first would hang, since the thread waits for this
    // commit, and a fatal assertion before the join would destroy a running thread and end the
    // program.
    altraConferma.commit();
    nostra.join();
    ASSERT_TRUE(inAttesa);
    ASSERT_TRUE(errore) << "confermato sopra l'altra stazione";
    EXPECT_THROW(std::rethrow_exception(errore), EKvaValidation);
    // The one row left is the other station's, and no intake-area movement was written by the
    // refused confirmation.
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso_righe"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_magazzino = 'AI00'"), 0);
}

// Once the note is closed, or its direct receipt confirmed by another
// station, no command of the receipt changes what was received: a step, a
// removal, a clone and a confirmation are refused and write nothing.
TEST_F(ElencoIngressiTest, NotaChiusaOConfermataNonCambiaPiu) {
    lotto(501, "AL", "3");
    const int gruppoLotto = movimento("AL", "M01", "3", 501);
    const int gruppo = movimento("A1", "M01", "2");
    PassoIngresso passo;
    passo.idDDT = 7;
    passo.codiceArticolo = "A1";
    passo.magazzino = "M01";
    passo.quantita = Decimal(1);
    // A clone entry also needs a warehouse and a quantity, so that the only reason to refuse it is
    // the state of the note.
    VoceIngresso clone = voce("A1", gruppo);
    clone.codiceMagazzino = "M01";
    clone.quantita = Decimal(2);
    struct Comando {
        const char* nome;
        std::function<void()> esegui;
    };
    // The list is run three times against different states of the note. InserisciArticolo is
    // called inside a unit of work of the caller, while the other commands are called without one.
    const Comando comandi[] = {
        {"Inserisci",
         [&] {
             UnitOfWork uow(db());
             InserisciArticolo(db(), passo);
             uow.commit();
         }},
        {"Elimina lotto", [&] { EliminaIngresso(db(), Lotti, voce("AL", gruppoLotto, 501)); }},
        {"Elimina", [&] { EliminaIngresso(db(), NonTracciato, voce("A1", gruppo)); }},
        {"Clona", [&] { ClonaIngresso(db(), LottiNonTracciati, clone, passo); }},
        {"Conferma", [&] { ConfermaIngresso(db(), 7); }},
    };
    // Row counts of movements, lots and note rows in one string, so a row added or removed by a
    // refused command changes it.
    const auto stato = [&] {
        return db().scalar<QString>(
            "SELECT (SELECT count(*) FROM movimenti_magazzino) || '/' || (SELECT count(*) FROM lotti_materiale)"
            " || '/' || (SELECT count(*) FROM ddt_ingresso_righe)");
    };

    auto stazione = altraConnessione();
    // Confirmed over the other connection, so the commands on db() must learn it from the
    // database. AL and A1 give the two rows.
    ASSERT_EQ(ConfermaIngresso(*stazione, 7), 2);
    const QString confermata = stato();
    for (const Comando& c : comandi)
        EXPECT_EQ(due_stazioni::rifiuto(c.esegui), ErroreConfermaRipetuta) << c.nome;
    EXPECT_EQ(stato(), confermata);

    // The note is now both confirmed and closed, and the closed message must win over the one for
    // a repeated confirmation.
    stazione->exec("UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = 7");
    for (const Comando& c : comandi)
        EXPECT_EQ(due_stazioni::rifiuto(c.esegui), ingresso_ddt::ErroreDDTChiuso) << c.nome;
    EXPECT_EQ(stato(), confermata);

    // Closed without a confirmation: refused as well.
    stazione->execScript("DELETE FROM movimenti_magazzino WHERE codice_magazzino = 'AI00';"
                         "DELETE FROM ddt_ingresso_righe;");
    // Taken again because the deletion changed the counts. With the confirmation's rows gone, the
    // closed flag is the only ground left for refusing.
    const QString chiusa = stato();
    for (const Comando& c : comandi)
        EXPECT_EQ(due_stazioni::rifiuto(c.esegui), ingresso_ddt::ErroreDDTChiuso) << c.nome;
    EXPECT_EQ(stato(), chiusa);
}

// A removal waiting on a confirmation of another station is refused once
// that confirmation commits, instead of taking goods off rows just written.
TEST_F(ElencoIngressiTest, EliminaInAttesaDellaConfermaRifiutata) {
    const int gruppo = movimento("A1", "M01", "2");
    auto stazione = altraConnessione();
    UnitOfWork conferma(*stazione);
    // The other station's confirmation is written out by hand (lock, note row, intake-area load)
    // so that the test can stop it halfway, before the commit.
    stazione->exec("SELECT 1 FROM ddt_ingresso WHERE id_ddt_ingresso = 7 FOR UPDATE");
    stazione->exec("INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita)"
                   " VALUES (7, 1, 'A1', 2)");
    // The load under CDT into AI00, matching the 2 pieces of the note row. Like that row, it is
    // not visible to db() before the commit.
    movimenti::RigaMovimento m;
    m.codiceArticolo = "A1";
    m.dataEOra = RicevimentoElenco.addSecs(5);
    m.codiceCausale = "CDT";
    m.codiceMagazzino = "AI00";
    m.quantita = Decimal(2);
    m.idMovimentoInterno = movimenti::nuovaTestata(*stazione);
    m.idDDTIngresso = 7;
    movimenti::inserisciMovimento(*stazione, m);
    auto osservatore = altraConnessione();
    // The helper receives the other station's unit of work because the removal can only proceed
    // once that transaction has ended.
    const due_stazioni::Esito e = due_stazioni::dopoLAltraStazione(
        db(), *osservatore, conferma, [&] { EliminaIngresso(db(), NonTracciato, voce("A1", gruppo)); });
    EXPECT_TRUE(e.inAttesa);
    EXPECT_EQ(e.messaggio, ErroreConfermaRipetuta);
    // The step the user tried to remove still has its single movement.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p", gruppo), 1);
}

TEST_F(ElencoIngressiTest, EliminaPerTipo) {
    // Kind 1: an intake-area step onto lot 501, its four movements in one group.
    lotto(501, "AL", "3");
    // The goods leave the intake area without a lot (-3), return under lot 501 (+3), leave again
    // (-3) and reach M01 (+3). The net effect is 3 pieces moved from AI00 to M01 and now tied to
    // the lot.
    const int g1 = movimento("AL", "AI00", "-3", {}, {}, 0, "CDT");
    movimento("AL", "AI00", "3", 501, {}, g1, "CDT");
    movimento("AL", "AI00", "-3", 501, {}, g1);
    movimento("AL", "M01", "3", 501, {}, g1);
    // Kinds 0 and 3: a direct step; the kind-3 lot row 502 is not on the movements.
    lotto(502, "A1", "2");
    // Nothing links this step to lot 502, so removing it must leave that lot row alone.
    const int g3 = movimento("A1", "M01", "2");
    // Kind 2: serial 42 from the intake area; serial 43 stays.
    movimento("AS", "AI00", "-1", {}, 42);
    // Each movement of serial 42 opens its own group, so no single group number would find both.
    movimento("AS", "M01", "1", {}, 42);
    const int g43 = movimento("AS", "M01", "1", {}, 43);

    // Removing by lot clears the whole group, the CDT movements included, and then the lot with
    // its attribute values, since no other step uses it.
    EliminaIngresso(db(), Lotti, voce("AL", g1, 501));
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p", g1), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE id_lotto_materiale = 501"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale_attributi_valori WHERE id_lotto_materiale = 501"), 0);

    EliminaIngresso(db(), LottiNonTracciati, voce("A1", g3));
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p", g3), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE id_lotto_materiale = 502"), 1);

    // The entry carries group 0, so the serial number is what selects the movements. Both
    // movements of 42 go, while 43 of the same article stays.
    EliminaIngresso(db(), NumeriSerie, voce("AS", 0, {}, 42));
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE sn = 42"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p", g43), 1);
}

// Kinds 0 and 3 take only the "997" movements of the entry's group.
TEST_F(ElencoIngressiTest, EliminaSenzaLottoSoloIl997) {
    // Both kinds must behave alike. The rows of the first pass remain in the table, so each pass
    // uses new groups and counts by group.
    for (int tipo : {NonTracciato, LottiNonTracciati}) {
        // The CDT load shares its group with the 997 movement added next. Unlike a removal by lot,
        // which clears the group, this one must leave the load in place.
        const int g = movimento("A1", "AI00", "2", {}, {}, 0, "CDT");
        movimento("A1", "M01", "2", {}, {}, g);
        // A separate step of the same article, which shows that the removal goes by group and not
        // by article.
        const int altro = movimento("A1", "M01", "1");
        EliminaIngresso(db(), tipo, voce("A1", g));
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p"
                        " AND codice_causale = '997'", g), 0) << tipo;
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p"
                        " AND codice_causale = 'CDT'", g), 1) << tipo;
        EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p", altro), 1) << tipo;
    }
}

// A merged supplier lot keeps its row while another step names it; a lot of
// an earlier note is never removed.
TEST_F(ElencoIngressiTest, EliminaUnIngressoDiLottoRaggruppato) {
    // The lot quantity 7 is the sum of the two steps that follow, 3 and 4.
    lotto(600, "AL", "7");
    const int g1 = movimento("AL", "M01", "3", 600);
    const int g2 = movimento("AL", "M01", "4", 600);
    // Lot 700 belongs to note 6, although note 7 moves 2 pieces of it.
    lotto(700, "AL", "5", 6);
    const int g3 = movimento("AL", "M01", "2", 700);

    // The first removal takes its 3 pieces off the lot, 7 - 3 = 4. The lot and its attribute stay
    // because the second step still refers to them.
    EliminaIngresso(db(), Lotti, voce("AL", g1, 600));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto FROM lotti_materiale WHERE id_lotto_materiale = 600"),
              Decimal(4));
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale_attributi_valori WHERE id_lotto_materiale = 600"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p", g2), 1);

    // With the last step gone nothing names the lot any more, so this time its row and attribute
    // values are deleted too.
    EliminaIngresso(db(), Lotti, voce("AL", g2, 600));
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale WHERE id_lotto_materiale = 600"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale_attributi_valori WHERE id_lotto_materiale = 600"), 0);

    // For a lot of another note only the movements go. Its quantity stays at 5 and is not reduced
    // to 3, because it records what the earlier note brought.
    EliminaIngresso(db(), Lotti, voce("AL", g3, 700));
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_movimento_interno = :p", g3), 0);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto FROM lotti_materiale WHERE id_lotto_materiale = 700"),
              Decimal(5));
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale_attributi_valori WHERE id_lotto_materiale = 700"), 1);
}

TEST_F(ElencoIngressiTest, ClonaSoloSenzaTracciabilita) {
    const int g = movimento("A1", "M01", "2");
    // These are the kinds for which cloning is refused; LottiNonTracciati is the one left out. The
    // entry is otherwise complete, so the kind is what decides, and an empty step is enough
    // because the refusal is expected first.
    for (int tipo : {NonTracciato, Lotti, NumeriSerie}) {
        VoceIngresso v = voce("A1", g);
        v.codiceMagazzino = "M01";
        v.quantita = Decimal(2);
        try {
            ClonaIngresso(db(), tipo, v, PassoIngresso{});
            ADD_FAILURE() << tipo;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), FunzioneNonAbilitata) << tipo;
        }
    }
    // The one movement is the step created at the start: no refused clone added a movement or a
    // lot.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale"), 0);
}

// The per-lot view lists the transfers into stock of the article, by lot,
// not the intake-area reclassification nor order-linked rows; the
// per-article view every movement outside "AI00"; a revision narrows both.
TEST_F(ElencoIngressiTest, VisteDellElenco) {
    lotto(800, "AL", "3");
    lotto(801, "AL", "1");
    // Lot 801 is moved before lot 800, so the expected order 800, 801 can come from sorting by lot
    // but not from the order of insertion.
    const int g = movimento("AL", "AI00", "3", 801, {}, 0, "CDT");
    movimento("AL", "M01", "3", 801, {}, g);
    movimento("AL", "M01", "1", 800);
    db().exec("UPDATE movimenti_magazzino SET revisione_articolo = 2 WHERE id_lotto_materiale = 800");

    const RowSet perLotto = CaricaElencoPerLotto(db(), 7, "AL", {});
    // Two of the three movements qualify; the load of lot 801 into AI00 is left out although it
    // shares a group with a listed row.
    ASSERT_EQ(perLotto.rowCount(), 2);
    EXPECT_EQ(perLotto.at(0, "id_lotto_materiale").asInteger(), 800);
    EXPECT_EQ(perLotto.at(1, "id_lotto_materiale").asInteger(), 801);
    EXPECT_EQ(perLotto.at(1, "codice_magazzino").asString(), "M01");
    EXPECT_EQ(perLotto.at(1, "id_movimento_interno").asInteger(), g);
    // Revision 2 was set on the movement of lot 800 alone, so the filter leaves one row. An empty
    // revision, as in the call above, means no filter.
    EXPECT_EQ(CaricaElencoPerLotto(db(), 7, "AL", 2).rowCount(), 1);

    EXPECT_EQ(CaricaElencoPerArticolo(db(), 7, "AL", {}).rowCount(), 2);
    EXPECT_EQ(CaricaElencoPerArticolo(db(), 7, "AL", 2).rowCount(), 1);
}

}  // namespace
