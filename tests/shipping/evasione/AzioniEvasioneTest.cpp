/*
 * Exercises the actions that turn a work list of order rows into fulfilled services, picking lists
 * and a pre-filled delivery note, against a real database. A test writes orders with ordine(),
 * copies some of their rows into a work list with inEvasione(), runs an action and compares the
 * order rows as short strings from righeOrdine(). The actions that write order rows run inside a
 * UnitOfWork opened by the caller, so a throw before commit() undoes the whole run. The later
 * tests add a real note window, a fake one that throws, and second connections that compete for
 * the same order.
 */
#include "core/DDTUscitaInterfacce.h"
#include "core/RegistroFinestre.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "sales/evasione/AzioniEvasione.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "support/CellaGriglia.h"
#include "support/SessioneInAttesa.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace ev = evasione;

namespace {

// One fixed day is passed to the actions, so the operation date on closed rows (2031-03-15) and
// the year of the note (2031) can be written out literally in the expected values.
const QDate AzioniDataEvasione(2031, 3, 15);

// Besides DDTTest's data: the service S, the traceable article T, warehouse
// MB, payment modes and terms, C1's destination address 12 and C2's payment.
class AzioniEvasioneTest : public DDTTest {
protected:
    // The base SetUp must run first: these statements build on its class MP, unit PZ and customer
    // C1, and the UPDATE would silently change nothing if C1 were not there. C1 gets BB/60GG while
    // ordine() defaults to RB/30GG, so a test can tell the customer's payment from the order's.
    void SetUp() override {
        DDTTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('MB', 'B', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  bene_materiale, tracciabile) VALUES ('S', 'Montaggio', 'MP', 'PZ', false, false),"
            "  ('T', 'Lotto', 'MP', 'PZ', true, true);"
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG'), ('60GG');"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento) VALUES ('RB'), ('BB');"
            "UPDATE clienti_fornitori SET codice_modalita_pagamento = 'BB', codice_termine_pagamento = '60GG'"
            "  WHERE codice_soggetto = 'C1';"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, cap, citta, provincia) VALUES ('C1', 12, false, 'Via Magazzino 9', '20900', 'Monza', 'MB');");
    }

    struct Riga {
        QString articolo;
        int quantita;
        int numero = 0;   // 0: the next one
    };
    // Writes the order header, then its rows as open (state 0). An empty destinazione means the
    // customer is its own recipient, and an invalid seriale is stored as NULL, meaning no
    // particular address. Price, discounts and delivery day are the same for every row, so tests
    // can quote them.
    void ordine(int id, const QString& cliente, const QList<Riga>& righe, const QString& destinazione = QString(),
                const QVariant& seriale = {}, const QString& modalita = "RB", const QString& termini = "30GG",
                const QString& causale = "VEN") {
        db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, codice_causale,"
                  " modalita_pagamento, termini_pagamento, codice_soggetto_destinazione,"
                  " seriale_indirizzo_destinazione) VALUES (:id, '2031-01-10', :c, :causale, :m, :t, :d, :s)",
                  {{"id", id}, {"c", cliente}, {"causale", causale}, {"m", modalita}, {"t", termini},
                   {"d", destinazione.isEmpty() ? cliente : destinazione}, {"s", seriale}});
        int n = 0;
        for (const Riga& r : righe) {
            // An explicit number also moves the counter. Four rows without a number followed by
            // {"A", 2, 9} become 1, 2, 3, 4, 9, and a further row without one would be 10.
            n = r.numero ? r.numero : n + 1;
            // rif_riga starts equal to numero_riga. The two part ways when a row is split, because
            // the new row takes a new number but keeps the old reference.
            db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                      " descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2,"
                      " data_consegna_prevista, stato_riga) VALUES (:id, :n, :n, :a, 'Riga ' || :a, 'PZ', :q,"
                      " 12.34567, 10, 5, '2031-02-01', 0)",
                      {{"id", id}, {"n", n}, {"a", r.articolo}, {"q", r.quantita}});
        }
    }
    // A work-list record of an order row, as the workbench fills it.
    void inEvasione(RowSet& lista, int id, int numero, int qtaEvasa, const QString& magazzino = "MA") {
        // The values are a snapshot of the order at this moment. A test that changes the order
        // afterwards leaves the work list out of date, which several tests do on purpose. qtaEvasa
        // is not checked here against the ordered quantity, so invalid amounts can be set up too.
        const RowSet o = db().query(
            "SELECT r.*, o.codice_soggetto, o.codice_soggetto_destinazione, o.seriale_indirizzo_destinazione,"
            " o.codice_causale, a.bene_materiale, a.tracciabile"
            " FROM ordini_clienti_righe r JOIN ordini_clienti o USING (id_ordine_cliente)"
            " JOIN articoli a USING (codice_articolo) WHERE r.id_ordine_cliente = :id AND r.numero_riga = :n",
            {{"id", id}, {"n", numero}});
        // A fatal assertion leaves this helper but not the test that called it, so a wrong order
        // or row number is reported here and the test goes on with a shorter list.
        ASSERT_EQ(o.rowCount(), 1);
        const int r = lista.appendRow();
        for (const char* c : {"id_ordine_cliente", "numero_riga", "rif_riga", "stato_riga", "codice_articolo",
                              "revisione_articolo", "descrizione_riga", "codice_unita_misura", "quantita",
                              "prezzo_unitario", "sconto_1", "sconto_2", "sconto_3", "sconto_4",
                              "codice_soggetto", "codice_soggetto_destinazione", "seriale_indirizzo_destinazione",
                              "bene_materiale", "tracciabile"})
            lista.setValue(r, c, o.value(0, c));
        lista.setValue(r, "data_consegna_prevista", o.value(0, "data_consegna_prevista"));
        // The order's reason code has a different name in the work list, so it can't go through
        // the loop above, which copies between columns of equal name.
        lista.setValue(r, "precarico_causale", o.value(0, "codice_causale"));
        lista.setValue(r, "qta_evasa", qtaEvasa);
        lista.setValue(r, "magazzino_prelievo", magazzino);
    }
    // "numero stato quantita data magazzino rif" of each row of the order.
    QStringList righeOrdine(int id) {
        // COALESCE is needed because joining a NULL with || makes the whole string NULL, and an
        // open row has neither date nor warehouse. trim_scale drops trailing zeros, so a quantity
        // reads 6 whatever the scale of the column.
        const RowSet r = db().query(
            "SELECT numero_riga || ' ' || stato_riga || ' ' || trim_scale(quantita) || ' '"
            " || COALESCE(to_char(data_operazione, 'YYYY-MM-DD'), '-') || ' ' || COALESCE(codice_magazzino, '-')"
            " || ' ' || rif_riga AS t FROM ordini_clienti_righe WHERE id_ordine_cliente = :id ORDER BY numero_riga",
            {{"id", id}});
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "t").asString();
        return t;
    }
    // Returns the text of a validation error, or an empty string when f ends normally, so
    // comparing with QString() asserts success. Another kind of exception isn't caught here and
    // fails the test.
    QString messaggioDi(const std::function<void()>& f) {
        try {
            f();
        } catch (const EKvaValidation& e) {
            return e.messaggio();
        }
        return QString();
    }
};

}  // namespace

// Covers the four ways a service row can end. 4 of 10 leaves 6 open and puts 4 in a new closed
// row; 0 of 5 leaves the row as it was and adds a closed row of 0; 7 of 5 closes the row in place
// with 7; 3 of 3 closes it as it is. Row 9 holds goods, so it stays open.
TEST_F(AzioniEvasioneTest, ServiziChiusiODivisiUnaSolaVolta) {
    // Row 9 of A makes the order's highest number: new rows go above it.
    ordine(10, "C1", {{"S", 10}, {"S", 5}, {"S", 5}, {"S", 3}, {"A", 2, 9}});
    RowSet lista = ev::NuovaListaEvasione();
    inEvasione(lista, 10, 1, 4);
    inEvasione(lista, 10, 2, 0, "MB");
    inEvasione(lista, 10, 3, 7);
    inEvasione(lista, 10, 4, 3);
    inEvasione(lista, 10, 9, 2);
    {
        // The caller owns the transaction: EvadiServizi writes inside it, and nothing would remain
        // in the database without the commit.
        UnitOfWork uow(db());
        ev::EvadiServizi(db(), lista, AzioniDataEvasione);
        uow.commit();
    }
    // New rows take numbers after the highest one, 9, in work list order: the split of row 1
    // becomes 10 and that of row 2 becomes 11. Their last field still names the row they came
    // from.
    EXPECT_EQ(righeOrdine(10), QStringList({"1 0 6 - - 1", "2 0 5 - - 2", "3 1 7 2031-03-15 MA 3",
                                            "4 1 3 2031-03-15 MA 4", "9 0 2 - - 9", "10 1 4 2031-03-15 MA 1",
                                            "11 1 0 2031-03-15 MB 2"}));
    // The split row copies the order row's price, discounts and delivery day.
    EXPECT_EQ(db().scalar<QString>("SELECT prezzo_unitario || ' ' || sconto_1 || ' ' || data_consegna_prevista"
                                   " || ' ' || descrizione_riga FROM ordini_clienti_righe"
                                   " WHERE id_ordine_cliente = 10 AND numero_riga = 10"),
              "12.34567 10 2031-02-01 Riga S");
    // After a split the work list points at the fulfilled part, not at the remainder: its records
    // for rows 1 and 2 now say 10 and 11. Later steps using the list would otherwise act on the
    // quantity still open.
    QList<int> numeri;
    for (int r = 0; r < lista.rowCount(); ++r) numeri << lista.at(r, "numero_riga").asInteger();
    EXPECT_EQ(numeri, QList<int>({10, 11, 3, 4, 9}));

    // After the commit the fulfilled services leave the list: a rerun touches nothing.
    ev::RimuoviServiziEvasi(lista);
    ASSERT_EQ(lista.rowCount(), 1);
    EXPECT_EQ(lista.at(0, "codice_articolo").asString(), "A");
    {
        UnitOfWork uow(db());
        ev::EvadiServizi(db(), lista, AzioniDataEvasione);
        uow.commit();
    }
    // Still the five original rows plus the two from the splits.
    EXPECT_EQ(righeOrdine(10).size(), 7);
}

// The first record could be split into 6 and 4, but the second points at a row that is gone. The
// run must leave no trace of the first.
TEST_F(AzioniEvasioneTest, ErroreDiUnaRigaAnnullaTuttoIlGiro) {
    ordine(10, "C1", {{"S", 10}, {"S", 5}, {"S", 1}});
    RowSet lista = ev::NuovaListaEvasione();
    inEvasione(lista, 10, 1, 4);
    inEvasione(lista, 10, 2, 5);
    // Another session removed the second row meanwhile.
    db().exec("DELETE FROM ordini_clienti_righe WHERE id_ordine_cliente = 10 AND numero_riga = 2");
    // The exception leaves the lambda before commit() is reached, and the UnitOfWork undoes the
    // open transaction as it is destroyed. Row 1 is therefore back to 10.
    const QString msg = messaggioDi([&] {
        UnitOfWork uow(db());
        ev::EvadiServizi(db(), lista, AzioniDataEvasione);
        uow.commit();
    });
    EXPECT_EQ(msg, "Errore: la riga 2 dell'ordine 10 non esiste più");
    EXPECT_EQ(righeOrdine(10), QStringList({"1 0 10 - - 1", "3 0 1 - - 3"}));
    // The work list still points at the rows it had.
    EXPECT_EQ(lista.at(0, "numero_riga").asInteger(), 1);
}

// Orders 1 and 7 agree in everything and may share a note. Orders 2 to 6 each depart from order 1
// in one respect: payment mode, destination address, reason code, a traceable article, and a
// quantity of 0. The cases combine them to show which message comes out.
TEST_F(AzioniEvasioneTest, ControlliDiEvadiOrdiniInOrdine) {
    ordine(1, "C1", {{"A", 5}, {"S", 2}});
    ordine(2, "C1", {{"B", 5}}, QString(), {}, "BB", "30GG");
    ordine(3, "C1", {{"B", 5}}, "C1", 12);
    ordine(4, "C1", {{"B", 5}}, QString(), {}, "RB", "30GG", "PAR");
    ordine(5, "C1", {{"T", 5}});
    ordine(6, "C1", {{"A", 0}});
    ordine(7, "C1", {{"A", 3}});
    struct Caso {
        QList<std::pair<int, int>> righe;   // (order, row)
        QString messaggio;
    };
    // The payment message names the first order and the one that differs, so order 7, which agrees
    // with order 1, is left out of it. The number in "nella riga:3" is the position in the work
    // list counted from 1, not the order's row number, which is 1 there.
    const QList<Caso> casi = {
        {{{1, 1}, {1, 2}, {7, 1}}, QString()},
        {{{1, 1}, {7, 1}, {2, 1}},
         "Attenzione, Inseriti ordini con diverse Modalità Pagamento\r\nORDINE 1 MOD RB TERM 30GG\r\n"
         "ORDINE 2 MOD BB TERM 30GG\r\nCreare una DDT per Ogni Modalità o Termine di Pagamento"},
        {{{1, 1}, {3, 1}}, "Attenzione: l'evasione ordine genera più di un DDT uscita"},
        {{{1, 1}, {4, 1}}, "Attenzione: l'evasione ordine genera più di un DDT uscita"},
        {{{1, 1}, {5, 1}}, "Attenzione: in evasione ci sono articoli tracciabili richiesta lista di prelievo"},
        {{{1, 1}, {7, 1}, {6, 1}}, "Errore: Quantità evasa non valida nella riga:3"},
        // The payment check comes first.
        {{{6, 1}, {5, 1}, {2, 1}}, "Attenzione, Inseriti ordini con diverse Modalità Pagamento\r\n"
                                   "ORDINE 6 MOD RB TERM 30GG\r\nORDINE 2 MOD BB TERM 30GG\r\n"
                                   "Creare una DDT per Ogni Modalità o Termine di Pagamento"},
    };
    // VerificaEvadiOrdini must check without writing. The number of open rows is taken before the
    // cases and compared after them, since a fulfilled service would lower it.
    const int righePrima = db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE stato_riga = 0");
    for (const Caso& c : casi) {
        RowSet lista = ev::NuovaListaEvasione();
        // One piece is asked of each row. That is valid everywhere but on order 6, whose row has
        // an ordered quantity of 0.
        for (const auto& [id, n] : c.righe) inEvasione(lista, id, n, 1);
        EXPECT_EQ(messaggioDi([&] { ev::VerificaEvadiOrdini(db(), lista); }), c.messaggio) << c.messaggio.toStdString();
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE stato_riga = 0"), righePrima);
    // "Crea Picking" checks the quantities only: the traceable article goes.
    RowSet lista = ev::NuovaListaEvasione();
    inEvasione(lista, 5, 1, 5);
    // This order pays differently from order 5, which VerificaEvadiOrdini would refuse.
    // VerificaQuantita accepts the pair.
    inEvasione(lista, 2, 1, 5);
    EXPECT_EQ(messaggioDi([&] { ev::VerificaQuantita(lista); }), QString());
    // Here 0 of 0 is refused, while the loop above had 1 of 0 refused with the same text.
    inEvasione(lista, 6, 1, 0);
    EXPECT_EQ(messaggioDi([&] { ev::VerificaQuantita(lista); }), "Errore: Quantità evasa non valida nella riga:3");
}

// The work list is deliberately out of order (22, 20, 21, 20, 20) to show that picking lists are
// numbered by order and not by position: 20 gets list 1, 21 gets 2 and 22 gets 3. Orders 20 and 22
// belong to the same customer but end up on separate lists, with C2's order 21 between them.
TEST_F(AzioniEvasioneTest, CreaPickingUnaListaPerOrdiniAdiacenti) {
    ordine(20, "C1", {{"A", 5}, {"B", 4}, {"S", 2}});
    ordine(21, "C2", {{"A", 1}});
    ordine(22, "C1", {{"T", 3}});
    RowSet lista = ev::NuovaListaEvasione();
    inEvasione(lista, 22, 1, 3);
    inEvasione(lista, 20, 1, 5);
    inEvasione(lista, 21, 1, 1);
    inEvasione(lista, 20, 3, 1);
    inEvasione(lista, 20, 2, 4);
    ev::EsitoPicking esito;
    {
        UnitOfWork uow(db());
        esito = ev::CreaPicking(db(), lista, AzioniDataEvasione);
        uow.commit();
    }
    EXPECT_EQ(esito, ev::EsitoPicking::Generata);
    EXPECT_EQ(ev::MessaggioPicking(esito), "Picking generata");
    const RowSet righe = db().query(
        "SELECT id_picking_list || ' ' || id_ordine_cliente || '/' || rif_riga || ' ' || codice_articolo || ' '"
        " || trim_scale(quantita_da_prelevare) || ' ' || codice_soggetto || ' ' || precarico_causale AS t"
        " FROM picking_list_righe JOIN picking_list USING (id_picking_list) WHERE NOT eseguita"
        " ORDER BY id_picking_list, rif_riga");
    QStringList t;
    for (int r = 0; r < righe.rowCount(); ++r) t << righe.at(r, "t").asString();
    // The service row 20/3 is on no picking list, since there is nothing to pick for it;
    // CreaPicking fulfils it in the same run instead. The traceable article T is listed like the
    // other goods.
    EXPECT_EQ(t, QStringList({"1 20/1 A 5 C1 VEN", "1 20/2 B 4 C1 VEN", "2 21/1 A 1 C2 VEN", "3 22/1 T 3 C1 VEN"}));
    QList<int> liste;
    for (int r = 0; r < lista.rowCount(); ++r) liste << lista.at(r, "picking_list").asInteger();
    // The work list keeps its own order and gets the list number written back record by record.
    // The service, fourth in the list, reads 0.
    EXPECT_EQ(liste, QList<int>({3, 1, 2, 0, 1}));
    EXPECT_EQ(lista.rowCount(), 5);
    // The service was split: 1 of 2.
    EXPECT_EQ(righeOrdine(20).mid(2), QStringList({"3 0 1 - - 3", "4 1 1 2031-03-15 MA 3"}));
    // The record of the split service now points at the new row 4, as it does after a plain
    // EvadiServizi.
    EXPECT_EQ(lista.at(3, "numero_riga").asInteger(), 4);
}

// Two different reasons for creating no picking list. Both cases use order 30 and commit, so the
// second starts from what the first left, and it takes row 3 because row 2 is already closed by
// then.
TEST_F(AzioniEvasioneTest, CreaPickingSenzaRigheDaPrelevare) {
    ordine(30, "C1", {{"A", 5}, {"S", 2}, {"S", 2}});
    struct Caso {
        QList<std::pair<int, int>> righe;   // (row, qta_evasa)
        ev::EsitoPicking esito;
        QString messaggio;
    };
    // What decides is whether goods are present at all. A goods row with quantity 0 next to a
    // service gives GiaAperta, while a list made of services alone gives SoloServizi.
    const QList<Caso> casi = {
        {{{1, 0}, {2, 2}}, ev::EsitoPicking::GiaAperta,
         "Picking non generata perchè già presente una Picking Aperta per gli articoli"},
        {{{3, 1}}, ev::EsitoPicking::SoloServizi, "Picking non generata perchè beni immateriali in evasione"},
    };
    for (const Caso& c : casi) {
        RowSet lista = ev::NuovaListaEvasione();
        for (const auto& [n, q] : c.righe) inEvasione(lista, 30, n, q);
        UnitOfWork uow(db());
        const ev::EsitoPicking esito = ev::CreaPicking(db(), lista, AzioniDataEvasione);
        uow.commit();
        EXPECT_EQ(esito, c.esito);
        EXPECT_EQ(ev::MessaggioPicking(esito), c.messaggio);
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM picking_list"), 0);
    // The services were fulfilled all the same (row 3 split: 1 of 2).
    EXPECT_EQ(righeOrdine(30), QStringList({"1 0 5 - - 1", "2 1 2 2031-03-15 MA 2", "3 0 1 - - 3",
                                            "4 1 1 2031-03-15 MA 3"}));
}

namespace {

// Adds a real delivery note window, created through the window registry, to the orders and work
// lists of the base fixture.
class PreparaDDTTest : public AzioniEvasioneTest {
protected:
    void SetUp() override {
        AzioniEvasioneTest::SetUp();
        registraFinestreCore();
        registraFinestreSpedizioni();
        // The registration calls must come first, because crea() looks the class up in the
        // registry. The cast gives null if the window is missing or of another class, and the
        // assertion then stops the test before f is used.
        f = qobject_cast<TFormDDTUscita*>(registroFinestre().crea(ClasseDDTUscita, nullptr));
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The window goes first, while the registry and the database fixture still exist. The
        // QPointer turns null if the window was already destroyed, and deleting null does nothing,
        // so this also holds when SetUp stopped early.
        delete f.data();
        registroFinestre().azzera();
        AzioniEvasioneTest::TearDown();
    }
    QString testata(const char* campo) const { return f->Testata().at(0, campo).asString(); }
    // Reads the working rows straight from their table, in row order, so that they are checked
    // apart from what the grid shows. There is no COALESCE here: one missing value would blank the
    // whole string and fail the comparison.
    QStringList righeInCorso() {
        const RowSet r = db().query(
            "SELECT riga || ' ' || codice_articolo || ' ' || trim_scale(quantita) || ' ' || trim_scale(prezzo_listino)"
            " || ' ' || trim_scale(sconto_1) || ' ' || trim_scale(sconto_2) || ' ' || magazzino_provenienza || ' '"
            " || id_ordine_cliente || '/' || ordine_cliente_numero_riga || ' ' || posizione_riga_aggiuntiva AS t"
            " FROM ddt_uscita_righe_in_corso ORDER BY riga");
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "t").asString();
        return t;
    }
    QPointer<TFormDDTUscita> f;
};

}  // namespace

// Order 40 mixes goods and a service. The service row is left out of the note, and the position
// counts the note's own rows, so order row 40/3 becomes the second one.
TEST_F(PreparaDDTTest, NotaConIntestatarioFiscaleERigheDeiBeni) {
    ordine(40, "C1", {{"A", 10}, {"S", 2}, {"B", 3}});
    RowSet lista = ev::NuovaListaEvasione();
    inEvasione(lista, 40, 1, 4, "MB");
    inEvasione(lista, 40, 2, 2);
    inEvasione(lista, 40, 3, 3);
    ev::PreparaDDTUscita(db(), *f, lista, AzioniDataEvasione);
    EXPECT_EQ(testata("codice_soggetto"), "C1");
    EXPECT_EQ(testata("nome_intestatario"), "Alfa Srl");
    EXPECT_EQ(testata("indirizzo_intestatario"), "Via Roma 1");
    EXPECT_EQ(testata("citta_intestatario"), "Milano");
    EXPECT_EQ(testata("partita_iva"), "01234567890");
    // The customer's payment, not the order's.
    EXPECT_EQ(testata("codice_modalita_pagamento"), "BB");
    EXPECT_EQ(testata("codice_termine_pagamento"), "60GG");
    EXPECT_EQ(testata("codice_causale"), "VEN");
    EXPECT_EQ(f->Testata().at(0, "data_bolla").asDate(), AzioniDataEvasione);
    EXPECT_EQ(testata("anno"), "2031");
    EXPECT_EQ(testata("indirizzo_destinatario"), "Via Roma 1");
    EXPECT_EQ(testata("id_ddt_uscita"), "999999999");
    EXPECT_TRUE(f->rbUgualeIntestatario->isChecked());
    // Quantity and warehouse come from the work list (4 from MB), not from the order row, which
    // has 10. The price 12.34567 arrives rounded to four decimals, 12.3457.
    EXPECT_EQ(righeInCorso(), QStringList({"1 A 4 12.3457 10 5 MB 40/1 1", "2 B 3 12.3457 10 5 MA 40/3 2"}));
    // The window shows them (under the order's heading row).
    QStringList articoli;
    for (int r = 0; r < f->Righe().rowCount(); ++r) articoli << f->Righe().at(r, "codice_articolo").asString();
    EXPECT_EQ(articoli, QStringList({"", "A", "B"}));
}

// The recipient is the customer itself but at address 12, and that is enough to switch to a
// different destination. The holder's own address must stay Via Roma 1.
TEST_F(PreparaDDTTest, AltraDestinazioneDelCliente) {
    ordine(41, "C1", {{"A", 1}}, "C1", 12);
    RowSet lista = ev::NuovaListaEvasione();
    inEvasione(lista, 41, 1, 1);
    ev::PreparaDDTUscita(db(), *f, lista, AzioniDataEvasione);
    EXPECT_TRUE(f->rbDiversaIntestatario->isChecked());
    EXPECT_EQ(testata("indirizzo_intestatario"), "Via Roma 1");
    EXPECT_EQ(testata("nome_destinatario"), "Alfa Srl");
    EXPECT_EQ(testata("indirizzo_destinatario"), "Via Magazzino 9");
    EXPECT_EQ(testata("citta_destinatario"), "Monza");
    EXPECT_EQ(testata("provincia_destinatario"), "MB");
    EXPECT_EQ(f->Testata().at(0, "seriale_indirizzo_destinazione").asInteger(), 12);
    // Preparing the note fills the window without storing anything: the id shown in the header is
    // not found among the saved notes.
    EXPECT_FALSE(ev::DDTEsiste(db(), 999999999));
}

// Both cases go through the same window one after the other, so the second also shows that no
// recipient or working row remains from the first. One recipient is the customer at another
// address, the other a different customer.
TEST_F(PreparaDDTTest, DestinazioneNeiCampiDellaFinestraERigaDigitataDopo) {
    db().exec("INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
              " indirizzo, cap, citta) VALUES ('C2', 22, false, 'Via Dora 4', '10150', 'Torino')");
    struct Caso {
        QString destinatario;
        int seriale;
        QString nome, indirizzo, citta;
    };
    int id = 44;
    for (const Caso& c : {Caso{"C1", 12, "Alfa Srl", "Via Magazzino 9", "Monza"},
                          Caso{"C2", 22, "Beta", "Via Dora 4", "Torino"}}) {
        ordine(id, "C1", {{"A", 5}, {"B", 5}}, c.destinatario, c.seriale);
        RowSet lista = ev::NuovaListaEvasione();
        inEvasione(lista, id, 1, 2);
        inEvasione(lista, id, 2, 3);
        ev::PreparaDDTUscita(db(), *f, lista, AzioniDataEvasione);
        ++id;
        SCOPED_TRACE(c.destinatario.toStdString());
        EXPECT_TRUE(f->rbDiversaIntestatario->isChecked());
        EXPECT_EQ(f->editDestinatario->text(), c.destinatario);
        EXPECT_EQ(f->editNomeDestinatario->text(), c.nome);
        EXPECT_EQ(f->editIndirizzoDestinazione->currentText(), c.indirizzo);
        EXPECT_EQ(f->editCittaDestinatario->text(), c.citta);
        EXPECT_EQ(f->Testata().at(0, "seriale_indirizzo_destinazione").asInteger(), c.seriale);
        // The destination comes from the order, so the fields that could change it are locked once
        // the note is pre-filled.
        EXPECT_FALSE(f->editDestinatario->isEnabled());
        EXPECT_FALSE(f->ckAltriDestinatari->isEnabled());
        EXPECT_FALSE(f->editIndirizzoDestinazione->isEnabled());
    }

    // A row typed after the pre-filled ones takes the next position.
    f->show();
    f->gridRighe->impostaRigaCorrente(f->Righe().rowCount() - 1);
    QTest::keyClick(f->gridRighe->vista(), Qt::Key_Tab);
    // Read after the Tab key, because the grid's row count may have changed with it.
    const int nuova = f->Righe().rowCount() - 1;
    ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, nuova, "codice_articolo", "A"));
    EXPECT_EQ(f->Righe().at(nuova, "posizione_riga_aggiuntiva").asInteger(), 3);
    // Three rows, not five: the two working rows of order 44 were dropped when order 45 was
    // prepared, and numbering went on from the latter's two.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(posizione_riga_aggiuntiva || ' ' || codice_articolo, ', '"
                                   " ORDER BY posizione_riga_aggiuntiva) FROM ddt_uscita_righe_in_corso"),
              "1 A, 2 B, 3 A");

    // The lock is the pre-filled note's: a stored note loaded next has its address list and
    // "Altri Destinatari" back.
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto,"
              " nome_intestatario, nome_destinatario, seriale_indirizzo_destinazione, codice_causale, da_evadere)"
              " VALUES (50, '203100050', '2031', '2031-02-01', 'C1', 'Alfa Srl', 'Beta', 21, 'VEN', true)");
    f->AnnullaModifiche();
    f->ApriPerModifica({50});
    // The stored note carries no recipient code, just the name Beta and address serial 21, so the
    // window has to find C2 from the address.
    EXPECT_EQ(f->editDestinatario->text(), "C2");
    // (The stored note is read-only: its group, not these, is disabled.)
    auto* gruppo = f->findChild<QGroupBox*>("gbDestinatario");
    ASSERT_TRUE(gruppo);
    // isEnabledTo ignores the state of the group itself and tells whether the control was disabled
    // below it. Plain isEnabled() would be false here in either case, because a disabled group
    // disables its children.
    EXPECT_TRUE(f->ckAltriDestinatari->isEnabledTo(gruppo));
    EXPECT_TRUE(f->editIndirizzoDestinazione->isEnabledTo(gruppo));
}

namespace {

// A note window that fails on the first working row.
class AzioniDDTCheFallisce : public IPrecompilazioneDDT {
public:
    // Records the calls whose order matters. The header setters stay silent to keep the expected
    // list short, while the two steps that follow the rows are recorded so that their absence can
    // be seen.
    QStringList chiamate;
    void NuovoDDT() override { chiamate << "NuovoDDT"; }
    void ImpostaCampoTestata(const QString&, const QVariant&) override {}
    void ImpostaDestinazioneDiversa(bool) override {}
    void ApplicaCausale(const QString&) override {}
    void ImpostaIntestatario(const QString&) override { chiamate << "ImpostaIntestatario"; }
    void RicaricaIntestatario() override { chiamate << "RicaricaIntestatario"; }
    void InserisciRigaInCorso(const QVariantMap&) override { throw EKvaError("riga rifiutata"); }
    int NuovaPosizioneRiga() override { return 1; }
    void CaricaRigheInCorso() override { chiamate << "CaricaRigheInCorso"; }
    void BloccaCampiPrecompilati() override { chiamate << "BloccaCampiPrecompilati"; }
};

}  // namespace

// The failure must reach the caller, and the holder must have been loaded again by then.
// CaricaRigheInCorso and BloccaCampiPrecompilati are missing from the calls: a half-filled note is
// neither shown with rows nor locked.
TEST_F(AzioniEvasioneTest, ErroreNelRiempireLaNotaRiapplicaLIntestatario) {
    ordine(42, "C1", {{"A", 1}});
    RowSet lista = ev::NuovaListaEvasione();
    inEvasione(lista, 42, 1, 1);
    AzioniDDTCheFallisce ddt;
    EXPECT_THROW(ev::PreparaDDTUscita(db(), ddt, lista, AzioniDataEvasione), EKvaError);
    EXPECT_EQ(ddt.chiamate, QStringList({"NuovoDDT", "ImpostaIntestatario", "RicaricaIntestatario"}));
}

// Splitting 3 off a row of 10 returns the new row's number, 2, and leaves 7 open. Since that
// number is the highest plus one, two sessions could pick the same one, hence the lock on the
// order header.
TEST_F(AzioniEvasioneTest, DivisioneBloccaLaTestataDellOrdine) {
    ordine(43, "C1", {{"S", 10}});
    UnitOfWork uow(db());
    EXPECT_EQ(ev::DividiRigaOrdine(db(), 43, 1, "MA", Decimal(10), Decimal(3), AzioniDataEvasione), 2);
    // Another session cannot number a row of the same order until the commit.
    std::unique_ptr<Connection> altra = altraConnessione();
    try {
        // NOWAIT makes PostgreSQL refuse at once with 55P03. A plain FOR UPDATE would wait for a
        // lock that this same thread holds, and the test would hang.
        altra->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 43 FOR UPDATE NOWAIT");
        ADD_FAILURE() << "testata non bloccata";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "55P03");
    }
    uow.commit();
    EXPECT_EQ(righeOrdine(43), QStringList({"1 0 7 - - 1", "2 1 3 2031-03-15 MA 1"}));
}

// Two work lists read the same service line of 10. The other station's run
// fulfils part or all of it and holds the order; ours waits, then finds the
// line no longer as its list read it and is refused, writing nothing: the
// order never holds more fulfilled than ordered.
TEST_F(AzioniEvasioneTest, DueElenchiSullaStessaRigaNonEvadonoPiuDelOrdinato) {
    struct Caso {
        int loro;                 // what the other list fulfils of line 1
        QString messaggio;
        QStringList righe;        // the order after both runs
    };
    // With 4 fulfilled elsewhere the line is still open but holds 6, so the message can quote both
    // quantities. With 10 it was closed in place, so there is nothing left to compare and the
    // other message applies.
    const QList<Caso> casi = {
        {4,
         "Errore: la quantità della riga 1 dell'ordine 60 è stata cambiata da un'altra postazione"
         " (ora 6, letta 10): ricaricare gli ordini da evadere",
         {"1 0 6 - - 1", "2 0 5 - - 2", "3 1 4 2031-03-15 MB 1"}},
        {10,
         "Errore: la riga 1 dell'ordine 60 è già stata evasa o modificata da un'altra postazione:"
         " ricaricare gli ordini da evadere",
         {"1 1 10 2031-03-15 MB 1", "2 0 5 - - 2"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.loro);
        // Both cases reuse order 60, so it is rebuilt each time, rows before the header they refer
        // to. On the first pass there is nothing to delete.
        db().exec("DELETE FROM ordini_clienti_righe WHERE id_ordine_cliente = 60");
        db().exec("DELETE FROM ordini_clienti WHERE id_ordine_cliente = 60");
        ordine(60, "C1", {{"S", 10}, {"S", 5}});
        RowSet loro = ev::NuovaListaEvasione();
        inEvasione(loro, 60, 1, c.loro, "MB");
        RowSet nostra = ev::NuovaListaEvasione();
        inEvasione(nostra, 60, 2, 5);
        inEvasione(nostra, 60, 1, 10);

        auto altra = altraConnessione();
        // A third connection, because the other station's has its transaction open and ours will
        // be waiting for the lock.
        auto osservatore = altraConnessione();
        UnitOfWork suo(*altra);
        ev::EvadiServizi(*altra, loro, AzioniDataEvasione);
        const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, suo, [&] {
            UnitOfWork uow(db());
            ev::EvadiServizi(db(), nostra, AzioniDataEvasione);
            uow.commit();
        });
        EXPECT_TRUE(esito.inAttesa);
        EXPECT_EQ(esito.messaggio(), c.messaggio);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(righeOrdine(60), c.righe);
        // Summing by rif_riga gathers a line and the rows split from it: 6 + 4 in the first case,
        // 10 alone in the second.
        EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita) FROM ordini_clienti_righe"
                                       " WHERE id_ordine_cliente = 60 AND rif_riga = 1"),
                  Decimal(10));
        // Our list still points at the lines it had.
        EXPECT_EQ(nostra.at(1, "numero_riga").asInteger(), 1);
    }
    // A list read again fulfils what is still open.
    RowSet riletta = ev::NuovaListaEvasione();
    inEvasione(riletta, 60, 2, 5);
    UnitOfWork uow(db());
    ev::EvadiServizi(db(), riletta, AzioniDataEvasione);
    uow.commit();
    EXPECT_EQ(righeOrdine(60), QStringList({"1 1 10 2031-03-15 MB 1", "2 1 5 2031-03-15 MA 2"}));
}
