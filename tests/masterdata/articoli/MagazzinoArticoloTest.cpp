/*
 * Checks an article's stock, availability and movement list, first through the magazzinoArticolo
 * functions and the SQL functions, then through the page in the article window. For the list, a
 * set of filters becomes a query, the opening balance comes from a separate reading, and the
 * running balances are then written into the rows already read. The figures deliberately count
 * different movements, so the same seed gives different totals for stock, availability and the
 * server's own sum. The page fixture adds stub windows and a stub realignment dialog that keep
 * what they receive in static members, reset before each test.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/KvaEditData.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/MagazzinoArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameMagazzinoArticolo.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace mga = magazzinoArticolo;

namespace {

// A1 (no bill of materials) moved in M1 and M2, in the intake area AI00
// (awaiting inspection), in ND (not counting for stock) and in production;
// lot 99 does not exist. P1 has revisions 0 and 1 and moved in both. A2
// shows what availability counts: a work-in-progress warehouse with and
// without job order, a free zone, the intake area and a phase.
//
// A1's list without filters, in order (day, time, loads first):
//   03-01 08:00 M1 +10 lot 1 CAR  DDT in "B-100"         balance 10
//   03-02 09:00 M2  +5 lot 99 CAR  -                      15
//   03-02 09:00 M1  -3 lot 1 SCA  DDT out "202400001"     12
//   03-05 00:00 M1   0 lot 2 INT  manual movement 3       12   (+4 and -4 in one group)
//   03-06 10:00 AI00 +7 lot 1 CAR  -                      19
//   03-06 12:00 M1  +1 lot 1 SCA  job order C1            20
//   03-07 00:00 M2  +1 lot 2 CAR  - (counterpart)         21
//   03-08 00:00 ND +100 lot 1 CAR  -                      121
class MagazzinoArticoloTest : public DbTest {
protected:
    // The base set-up comes first because it provides the database used here. Derived fixtures and
    // single tests add their own rows on top of this seed.
    void SetUp() override {
        DbTest::SetUp();
        // Some rows look alike but count differently. The +2 of 03-06 10:00 has a phase, so it is
        // production and is missing from the list; the +1 of 12:00 has just a parent phase and is
        // ordinary stock. That +1 also carries the unloading causal SCA with a positive quantity,
        // which separates the filter by sign from the filter by kind of causal. The +4 and -4 of
        // 03-05 differ in quantity alone and form one group.
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza, magazzino_zona_franca)"
            "  VALUES ('M1', 'Magazzino uno', true, false), ('M2', 'Magazzino due', true, false),"
            "  ('ND', 'Non conta', false, false), ('ZF', 'Zona franca', true, true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico) VALUES"
            "  ('CAR', 'Carico', 'C'), ('SCA', 'Scarico', 'S'), ('INT', 'Interno', NULL);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, bene_materiale, magazzino_destinazione) VALUES"
            "  ('A1', 'Vite', 'MP', 'PZ', true, 'AI00'), ('A2', 'Dado', 'MP', 'PZ', true, 'AI00'),"
            "  ('P1', 'Telaio', 'PR', 'PZ', true, 'AI00');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (9001, 'P1', 0), (9002, 'P1', 1);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_lotto_fornitore) VALUES"
            "  (1, 'A1', 'LF1'), (2, 'A1', 'LF2');"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES"
            "  ('D''ANGOLO', 'Angolare'), ('COL', 'Colore');"
            "INSERT INTO lotti_materiale_attributi_valori (id_lotto_materiale, codice_attributo, valore_attributo)"
            "  VALUES (1, 'D''ANGOLO', 'sì'), (1, 'COL', 'rosso'), (2, 'COL', 'blu');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, note_commessa, data_avvio)"
            "  VALUES ('C1', 'P1', 'Nota commessa', '2024-03-01');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore) VALUES"
            "  ('F1', 'Fornitore Uno', false, true), ('K1', 'Cliente Uno', true, false);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, anno, codice_soggetto, note, data_ricevimento)"
            "  VALUES (1, 'B-100', '2024', 'F1', 'Nota ingresso', '2024-03-01 08:00');"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, id_ordine_fornitore)"
            "  VALUES (1, 1, 'A1', 55);"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, codice_soggetto, note)"
            "  VALUES (7, '202400001', '2024', 'K1', 'Nota uscita');"
            "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, id_ordine_cliente)"
            "  VALUES (7, 1, 'A1', 42);"
            "INSERT INTO movimenti_interni (id_movimento_interno, movimento_manuale, nome_utente, note)"
            "  VALUES (3, true, 'mario', 'Nota interna'), (4, false, 'auto', 'Automatico');"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            "  quantita_movimento, id_lotto_materiale, codice_causale, fase, fase_padre, codice_commessa,"
            "  id_ddt_ingresso, id_ddt_uscita, id_movimento_interno, contropartita, codice_unita_misura) VALUES"
            "  ('A1', NULL, '2024-03-01 08:00', 'M1', 10, 1, 'CAR', NULL, NULL, NULL, 1, NULL, NULL, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-02 09:00', 'M1', -3, 1, 'SCA', NULL, NULL, NULL, NULL, 7, NULL, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-02 09:00', 'M2', 5, 99, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-05 00:00', 'M1', 4, 2, 'INT', NULL, NULL, NULL, NULL, NULL, 3, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-05 00:00', 'M1', -4, 2, 'INT', NULL, NULL, NULL, NULL, NULL, 3, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-06 10:00', 'AI00', 7, 1, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-06 10:00', 'M1', 2, NULL, 'CAR', 10, NULL, 'C1', NULL, NULL, NULL, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-06 12:00', 'M1', 1, 1, 'SCA', NULL, 20, 'C1', NULL, NULL, NULL, false, 'PZ'),"
            "  ('A1', NULL, '2024-03-07 00:00', 'M2', 1, 2, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, true, 'PZ'),"
            "  ('A1', NULL, '2024-03-08 00:00', 'ND', 100, 1, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, 'PZ'),"
            "  ('P1', 0, '2024-03-01 08:00', 'M1', 3, NULL, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, 'PZ'),"
            "  ('P1', 1, '2024-03-02 08:00', 'M1', 2, NULL, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, 'PZ'),"
            "  ('A2', NULL, '2024-03-01 08:00', 'WP01', 6, NULL, 'CAR', NULL, NULL, 'C1', NULL, NULL, NULL, false, "
            "'PZ'),"
            "  ('A2', NULL, '2024-03-01 08:00', 'WP01', 8, NULL, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, "
            "'PZ'),"
            "  ('A2', NULL, '2024-03-01 08:00', 'ZF', 3, NULL, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, 'PZ'),"
            "  ('A2', NULL, '2024-03-01 08:00', 'AI00', 5, NULL, 'CAR', NULL, NULL, NULL, NULL, NULL, NULL, false, "
            "'PZ'),"
            "  ('A2', NULL, '2024-03-01 08:00', 'M1', 1, NULL, 'CAR', 3, NULL, NULL, NULL, NULL, NULL, false, 'PZ');");
    }
    // The registrations go before the database is torn down, so that one test's window classes do
    // not reach the next.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Just the article is set; the other filters keep their defaults, which restrict nothing.
    // Tests start from here and change one thing at a time.
    mga::FiltriMovimenti filtri(const QString& codice = "A1") {
        mga::FiltriMovimenti f;
        f.codiceArticolo = codice;
        return f;
    }
    // "quantity@reference" per row, in list order.
    std::string lista(const mga::FiltriMovimenti& f) {
        // Runs the query anew at each call. Rows without a document end in a bare "@", which keeps
        // them visible in the expected text.
        const RowSet r = mga::queryMovimenti(db(), f).Open();
        QStringList righe;
        for (int i = 0; i < r.rowCount(); ++i)
            righe << r.at(i, "quantita").asDecimal().normalized().toString() + "@" + r.at(i, "riferimento").asString();
        return righe.join(';').toStdString();
    }
    // "warehouse/lot code=stock" per row of the warehouse grid.
    std::string magazzini(const QString& codice, std::optional<int> rev, mga::OpzioniGiacenzaMagazzini o = {}) {
        // The middle part is the lot id and stays empty unless lot detail is requested, so the
        // same format serves both forms of the grid.
        const RowSet r = mga::queryGiacenzaMagazzini(db(), codice, rev, o).Open();
        QStringList righe;
        for (int i = 0; i < r.rowCount(); ++i)
            righe << r.at(i, "codice_magazzino").asString() + "/" + r.at(i, "id_lotto_materiale").asString() + "/" +
                         r.at(i, "codice_lotto_fornitore").asString() + "=" +
                         r.at(i, "giacenza").asDecimal().normalized().toString();
        return righe.join(';').toStdString();
    }
    // Drops trailing zeros, so a figure read with more decimals compares equal to the plain number
    // in the test.
    std::string dec(const Decimal& d) { return d.normalized().toString().toStdString(); }
};

// ---- server functions ------------------------------------------------------------------

TEST_F(MagazzinoArticoloTest, TrovaNotaPerOgniTipoDiRiferimento) {
    // The key is a variant because the function is called with text, with a number and with NULL;
    // a null expected text stands for a NULL result.
    struct Caso {
        const char* tipo;
        QVariant pk;
        const char* atteso;   // nullptr: NULL
    };
    // The kind decides the table in which the key is looked up. A key that cannot belong there
    // gives NULL instead of an error: a missing job order, text that is no number, a number beyond
    // the 32-bit range such as 99999999999, an unknown kind, or no key.
    const Caso casi[] = {
        {"COM", "C1", "Nota commessa"},     {"DIN", "1", "Nota ingresso"}, {"DOU", "7", "Nota uscita"},
        {"MVI", "3", "Nota interna"},       {"DIN", 1, "Nota ingresso"},   {"COM", "C9", nullptr},
        {"DIN", "uno", nullptr},            {"DOU", "99999999999", nullptr}, {"XXX", "1", nullptr},
        {"MVI", QVariant(), nullptr},
    };
    for (const Caso& c : casi) {
        // Read as a variant, so that a NULL note can be told from an empty one.
        const QVariant nota = db().scalarValue("SELECT trova_nota(:tipo, :pk)", {{"tipo", c.tipo}, {"pk", c.pk}});
        if (c.atteso) EXPECT_EQ(nota.toString(), c.atteso) << c.tipo << " " << c.pk.toString().toStdString();
        else EXPECT_TRUE(nota.isNull()) << c.tipo << " " << c.pk.toString().toStdString();
    }
}

// The server's own sum makes no distinction of warehouse, phase or counterpart, unlike the stock
// figures of the page tested further on.
TEST_F(MagazzinoArticoloTest, GiacenzaArticoloServerContaOgniMovimento) {
    auto giacenza = [&](const QString& codice, const QVariant& rev) {
        return dec(db().scalar<Decimal>("SELECT magazzino_giacenza_articolo(:c, CAST(:r AS integer))",
                                        {{"c", codice}, {"r", rev}}));
    };
    // Every warehouse and phase: 10-3+5+4-4+7+2+1+1+100.
    EXPECT_EQ(giacenza("A1", QVariant()), "123");
    // P1 has 3 pieces in revision 0 and 2 in revision 1. Without a revision both count; an article
    // that has not moved gives 0, not NULL.
    EXPECT_EQ(giacenza("P1", QVariant()), "5");
    EXPECT_EQ(giacenza("P1", 1), "2");
    EXPECT_EQ(giacenza("NESSUNO", QVariant()), "0");
    // The caller's own form, with an untyped NULL.
    EXPECT_EQ(dec(db().scalar<Decimal>("SELECT magazzino_giacenza_articolo('A1', NULL)")), "123");
}

// ---- the stock figures -------------------------------------------------------------------

TEST_F(MagazzinoArticoloTest, QuattroFigureDiGiacenza) {
    // Total: M1 10-3+4-4+1, M2 5+1; neither the intake area, nor ND, nor the phase.
    const mga::Giacenza totale = mga::leggiGiacenza(db(), "A1", std::nullopt);
    // M1 holds 8 and M2 holds 6. The 7 in AI00, the 100 in ND and the 2 in phase 10 would each
    // change the result if they slipped in.
    EXPECT_EQ(dec(totale.quantita), "14");
    EXPECT_EQ(totale.unita, "PZ");
    // The grid adds up to the total: lot 99 is missing, its stock stands
    // without a supplier code; M1's lot 2 nets to zero.
    EXPECT_EQ(magazzini("A1", std::nullopt), "M1//LF1=8;M2//LF2=1;M2//=5");
    // With lot detail the lot id appears and the figures stay the same. Lot 99 now shows its id,
    // though it has no supplier code, and lot 2 in M1 still has no row because +4 and -4 cancel
    // out.
    EXPECT_EQ(magazzini("A1", std::nullopt, {.dettaglioLotti = true}), "M1/1/LF1=8;M2/2/LF2=1;M2/99/=5");
    const RowSet produzione = mga::queryGiacenzaDiProduzione(db(), "A1", std::nullopt).Open();
    // The movement in phase 10, left out of the total above, is what the production figure shows,
    // with its warehouse and phase.
    ASSERT_EQ(produzione.rowCount(), 1);
    EXPECT_EQ(produzione.at(0, "codice_magazzino").asString(), "M1");
    EXPECT_EQ(produzione.at(0, "fase").asInteger(), 10);
    EXPECT_EQ(dec(produzione.at(0, "giacenza").asDecimal()), "2");
    // Availability of A2: WP01 without job order and the phase; not the job
    // order's, the free zone or the intake area.
    EXPECT_EQ(dec(mga::leggiDisponibilita(db(), "A2", std::nullopt)), "9");

    // Revisions.
    EXPECT_EQ(dec(mga::leggiGiacenza(db(), "P1", std::nullopt).quantita), "5");
    // With a revision the stock covers that revision alone: 2 for revision 1, and 3 for the
    // availability of revision 0.
    EXPECT_EQ(dec(mga::leggiGiacenza(db(), "P1", 1).quantita), "2");
    EXPECT_EQ(dec(mga::leggiDisponibilita(db(), "P1", 0)), "3");
    // Nothing moved: 0.
    const mga::Giacenza vuota = mga::leggiGiacenza(db(), "NESSUNO", std::nullopt);
    // An article without movements gives a usable zero and an empty unit of measure, since there
    // is no movement to take the unit from.
    EXPECT_EQ(dec(vuota.quantita), "0");
    EXPECT_TRUE(vuota.unita.isEmpty());

    // "Utilizzato": the server's figure per revision row, less the stock.
    EXPECT_EQ(dec(mga::utilizzato(db(), "A1", totale.quantita)), "109");
    // For A1 the server's 123 less the stock of 14 gives 109. For P1 the expected 5 stands for 10
    // less 5: the article's 5 counted once for each of its two revision rows.
    EXPECT_EQ(dec(mga::utilizzato(db(), "P1", Decimal(5))), "5");
}

// In PostgreSQL a query on a parent table also reads the tables that inherit from it, unless it
// says ONLY. The test fixes which figures include such rows and which do not.
TEST_F(MagazzinoArticoloTest, TabelleFiglieSoloInTempoRealeENellaDisponibilita) {
    // The child table has an empty column list because it takes its columns from the parent. Its
    // single row, 50 pieces of lot 1 in M1, is enough to tell the two ways of reading apart.
    db().execScript("CREATE TABLE movimenti_magazzino_in_tempo_reale () INHERITS (movimenti_magazzino);"
                    "INSERT INTO movimenti_magazzino_in_tempo_reale (codice_articolo, data_e_ora, codice_magazzino,"
                    "  quantita_movimento, id_lotto_materiale, codice_causale)"
                    "  VALUES ('A1', '2024-03-09 10:00', 'M1', 50, 1, 'CAR');");
    // Without the real-time option the total and the grid ignore the child row. With it, lot 1 in
    // M1 goes from 8 to 58.
    EXPECT_EQ(dec(mga::leggiGiacenza(db(), "A1", std::nullopt).quantita), "14");
    EXPECT_EQ(magazzini("A1", std::nullopt), "M1//LF1=8;M2//LF2=1;M2//=5");
    EXPECT_EQ(magazzini("A1", std::nullopt, {.realTime = true}), "M1//LF1=58;M2//LF2=1;M2//=5");
    // Availability includes the child row without being asked. It is the stock of 14, plus 2 in
    // phase 10, 100 in ND and 50 in the child table, 166 in all; the 7 in the intake area stay
    // out.
    EXPECT_EQ(dec(mga::leggiDisponibilita(db(), "A1", std::nullopt)), "166");
    mga::FiltriMovimenti f = filtri();
    EXPECT_EQ(mga::queryMovimenti(db(), f).Open().rowCount(), 8);
    f.realTime = true;
    // The ninth row is the child table's movement of 9 March.
    EXPECT_EQ(mga::queryMovimenti(db(), f).Open().rowCount(), 9);
}

// ---- the movement list -------------------------------------------------------------------

TEST_F(MagazzinoArticoloTest, ListaInOrdineConSaldoProgressivoEColori) {
    // Follows the steps the list needs: read the rows, read the opening balance, then let
    // calcolaProgressivi fill in the running columns and return the closing balance.
    const mga::FiltriMovimenti f = filtri();
    RowSet r = mga::queryMovimenti(db(), f).Open();
    EXPECT_EQ(lista(f), "10@B-100;5@;-3@202400001;0@3;7@;1@C1;1@;100@");
    const Decimal saldo = mga::calcolaProgressivi(r, mga::saldoIniziale(db(), f));
    // Without a date the opening balance is 0 and the closing one the sum of the list.
    EXPECT_EQ(dec(saldo), "121");
    // The running balance and the colour are display values. Writing them into the rows must not
    // mark the rows as changed.
    EXPECT_FALSE(r.hasPendingUpdates());
    QStringList progressivi, colori, tipi;
    for (int i = 0; i < r.rowCount(); ++i) {
        // Read after the calculation, which fills this column row by row from the opening balance:
        // 0 + 10 = 10, + 5 = 15, - 3 = 12, and so on.
        progressivi << r.at(i, "progressivo_pezzi").asDecimal().normalized().toString();
        colori << r.at(i, "colore").asString();
        tipi << r.at(i, "tipo_riferimento").asString() + ":" + r.at(i, "pk").asString();
    }
    EXPECT_EQ(progressivi.join(' '), "10 15 12 12 19 20 21 121");
    // The last two share the empty reference; an empty one after a reference switches.
    EXPECT_EQ(colori.join(' '), "1 0 1 0 1 0 1 1");
    // Kind and key identify the document, while the reference is the number printed on it: the
    // incoming note B-100 has key 1. Rows without a document have neither, hence the bare colons.
    EXPECT_EQ(tipi.join(' '), "DIN:1 : DOU:7 MVI:3 : COM:C1 : :");
    EXPECT_EQ(r.at(0, "nota").asString(), "Nota ingresso");
    EXPECT_EQ(r.at(0, "descrizione_causale").asString(), "Carico");
    EXPECT_EQ(r.at(0, "data").asDate(), QDate(2024, 3, 1));

    // With no date filter the captions take the days of the first and last rows.
    const mga::DidascalieSaldo d = mga::didascalieSaldo(f, r);
    EXPECT_EQ(d.dal, "Saldo al 01/03/2024");
    EXPECT_EQ(d.al, "Saldo al 08/03/2024");
    // The text has a decimal comma and two decimals at least; 1.23456 is rounded to four, 1,2346.
    EXPECT_EQ(mga::testoSaldo(saldo), "121,00");
    EXPECT_EQ(mga::testoSaldo(Decimal("1.23456")), "1,2346");

    // An article without movements.
    RowSet vuota = mga::queryMovimenti(db(), filtri("NESSUNO")).Open();
    // With no rows the closing balance is the opening one, here a default Decimal that prints as
    // "0,00". There is no day to show, so both captions stay empty.
    EXPECT_EQ(mga::testoSaldo(mga::calcolaProgressivi(vuota, Decimal())), "0,00");
    const mga::DidascalieSaldo dv = mga::didascalieSaldo(filtri("NESSUNO"), vuota);
    EXPECT_TRUE(dv.dal.isEmpty() && dv.al.isEmpty());
}

TEST_F(MagazzinoArticoloTest, FiltriDellaLista) {
    // Each case holds a function that changes a fresh set of default filters, so that the table
    // shows just what differs from the full list.
    struct Caso {
        const char* nome;
        std::function<void(mga::FiltriMovimenti&)> imposta;
        const char* atteso;
    };
    // The sign is judged on the sum of a group. The +4 and -4 of 5 March make 0, which passes as
    // positive and does not appear among the negatives. Setting a date has no effect until the
    // date filter itself is switched on. The counterpart filter removes the single +1 of 7 March,
    // and lot 2 keeps the zero group and that same +1.
    const Caso casi[] = {
        {"solo positivi: il gruppo a somma zero resta", [](auto& f) { f.segno = mga::Segno::Positivi; },
         "10@B-100;5@;0@3;7@;1@C1;1@;100@"},
        {"solo negativi", [](auto& f) { f.segno = mga::Segno::Negativi; }, "-3@202400001"},
        {"fine 06/03 comprende il primo istante del 07/03",
         [](auto& f) {
             // The end reaches 7 March at 00:00 included, so the +1 of that instant is still in
             // the list and the +100 of the 8th is not.
             f.filtraData = true;
             f.fine = QDate(2024, 3, 6);
         },
         "10@B-100;5@;-3@202400001;0@3;7@;1@C1;1@"},
        {"date senza Filtra per Data non contano", [](auto& f) { f.fine = QDate(2024, 3, 1); },
         "10@B-100;5@;-3@202400001;0@3;7@;1@C1;1@;100@"},
        {"dal 05/03",
         [](auto& f) {
             // The start is inclusive: the group of 5 March lies exactly at midnight and is the
             // first row.
             f.filtraData = true;
             f.inizio = QDate(2024, 3, 5);
         },
         "0@3;7@;1@C1;1@;100@"},
        {"lotto 2", [](auto& f) { f.lotto = 2; }, "0@3;1@"},
        {"senza contropartita", [](auto& f) { f.escludiContropartita = true; },
         "10@B-100;5@;-3@202400001;0@3;7@;1@C1;100@"},
        {"magazzino M2",
         [](auto& f) { f.magazzino = "codice_magazzino = ANY(" + FrammentoSql::valore(QStringList{"M2"}) + ")"; },
         "5@;1@"},
        {"revisione 1 di P1",
         [](auto& f) {
             f.codiceArticolo = "P1";
             f.revisione = 1;
         },
         "2@"},
    };
    for (const Caso& c : casi) {
        // Built anew for each case, so that one case's filter does not carry over into the next.
        mga::FiltriMovimenti f = filtri();
        c.imposta(f);
        EXPECT_EQ(lista(f), c.atteso) << c.nome;
    }
}

// A first page is the head of the whole list, whatever its length: cut
// between the two groups of 03-02 09:00 it holds the load, and filters
// (the sign one among the groups) apply before the cut.
TEST_F(MagazzinoArticoloTest, PrimaPaginaComeTestaDellaLista) {
    // Turns the first n rows into text with all their columns, so two lists are compared on
    // everything they hold and not just on quantities. Asking for more rows than there are is
    // fine, because the count is capped.
    auto righe = [](const RowSet& r, int n) {
        QStringList testi;
        for (int i = 0; i < std::min(n, r.rowCount()); ++i) {
            QStringList valori;
            for (int c = 0; c < r.columnCount(); ++c) valori << Campo(r.value(i, c)).asString();
            testi << valori.join('|');
        }
        return testi;
    };
    // Three kinds of filter whose place in the query matters: none, one on the sum of a group, and
    // two on the single movements.
    const std::function<void(mga::FiltriMovimenti&)> casi[] = {
        [](auto&) {},
        [](auto& f) { f.segno = mga::Segno::Positivi; },
        [](auto& f) {
            f.filtraData = true;
            f.inizio = QDate(2024, 3, 2);
            f.magazzino = "codice_magazzino = ANY(" + FrammentoSql::valore(QStringList{"M1", "M2"}) + ")";
        },
    };
    for (size_t c = 0; c < std::size(casi); ++c) {
        mga::FiltriMovimenti f = filtri();
        casi[c](f);
        const RowSet intera = mga::queryMovimenti(db(), f).Open();
        // Goes one past the length of the list, so a page larger than the list is covered too and
        // must equal the whole of it.
        for (int n = 1; n <= intera.rowCount() + 1; ++n) {
            const RowSet pagina = mga::queryPrimaPaginaMovimenti(db(), f, n).Open();
            // The page is read with room for one more row than requested. If the query returned n
            // + 1 rows, the extra one would show up as a difference.
            EXPECT_EQ(righe(pagina, n + 1), righe(intera, n)) << "caso " << c << ", " << n << " righe";
        }
    }
    // The second row is the load of 5, not the unload of 3 made at the same minute, so loads come
    // first even when the cut falls between them.
    EXPECT_EQ(mga::queryPrimaPaginaMovimenti(db(), filtri(), 2).Open().at(1, "quantita").asDecimal(), Decimal(5));
}

// With a start date the list begins in the middle of the history, and the opening balance has to
// carry what came before it.
TEST_F(MagazzinoArticoloTest, SaldoInizialeEDidascalieConLeDate) {
    mga::FiltriMovimenti f = filtri();
    f.filtraData = true;
    f.inizio = QDate(2024, 3, 5);
    f.fine = QDate(2024, 3, 6);
    // Before the 5th, outside the intake area: 10 - 3 + 5.
    const Decimal iniziale = mga::saldoIniziale(db(), f);
    EXPECT_EQ(dec(iniziale), "12");
    RowSet r = mga::queryMovimenti(db(), f).Open();
    // From 12 the list adds 0, 7, 1 and 1, which makes 21. The last 1 is the movement at the first
    // instant of 7 March, which the end date of the 6th still takes in.
    EXPECT_EQ(dec(mga::calcolaProgressivi(r, iniziale)), "21");
    const mga::DidascalieSaldo d = mga::didascalieSaldo(f, r);
    EXPECT_EQ(d.dal, "Saldo al 05/03/2024");
    // The closing caption shows the chosen end date, although the last row belongs to the 7th.
    EXPECT_EQ(d.al, "Saldo al 06/03/2024");
    // Only an end date: the start caption takes the first row's day.
    f.inizio = QDate();
    RowSet tutte = mga::queryMovimenti(db(), f).Open();
    // Without a start date the list covers everything from the first movement, so there is nothing
    // to carry over and the opening balance is 0.
    EXPECT_EQ(dec(mga::saldoIniziale(db(), f)), "0");
    EXPECT_EQ(mga::didascalieSaldo(f, tutte).dal, "Saldo al 01/03/2024");
    // The opening balance follows the warehouse condition.
    f.inizio = QDate(2024, 3, 5);
    f.magazzino = "codice_magazzino = ANY(" + FrammentoSql::valore(QStringList{"M2"}) + ")";
    // Before 5 March M2 had received the 5 pieces of lot 99. The balance must use the same
    // warehouse condition as the list, or the running figures would start from another warehouse's
    // stock.
    EXPECT_EQ(dec(mga::saldoIniziale(db(), f)), "5");
}

// The attribute code contains an apostrophe, so it has to reach the query without ending a text
// literal.
TEST_F(MagazzinoArticoloTest, AttributoDelLottoConApostrofo) {
    mga::FiltriMovimenti f = filtri();
    f.attributo = "D'ANGOLO";
    const RowSet r = mga::queryMovimenti(db(), f).Open();
    QStringList valori;
    for (int i = 0; i < r.rowCount(); ++i) valori << r.at(i, "json_attributi").asString();
    // Lot 1 has the attribute and shows its value in its five rows. Lot 2 has just the colour and
    // lot 99 has no record, so their rows stay empty but remain in the list.
    EXPECT_EQ(valori.join('|'), "sì||sì||sì|sì||sì");
    // With no attribute chosen the column is still there, and empty.
    f.attributo.clear();
    const RowSet senza = mga::queryMovimenti(db(), f).Open();
    EXPECT_TRUE(senza.at(0, "json_attributi").asString().isEmpty());
}

// The selector's kind is translated into a condition on the causals, which depends on the load or
// unload mark each causal has in the database.
TEST_F(MagazzinoArticoloTest, CausaliPerTipo) {
    auto righe = [&](int tipo) {
        mga::FiltriMovimenti f = filtri();
        f.causale = mga::condizioneCausaliPerTipo(db(), tipo);
        return lista(f);
    };
    // Kind 2 takes the causals marked as loads and kind 3 those marked as unloads. The row 1@C1 is
    // under kind 3 despite its positive quantity, because the causal decides and not the sign.
    EXPECT_EQ(righe(2), "10@B-100;5@;7@;1@;100@");
    EXPECT_EQ(righe(3), "-3@202400001;1@C1");
    // "Mov.ti Interni": causals without a load/unload kind.
    EXPECT_EQ(righe(4), "0@3");
    // Kind 1 takes loads and unloads together and leaves out the one row whose causal has neither
    // mark.
    EXPECT_EQ(righe(1), "10@B-100;5@;-3@202400001;7@;1@C1;1@;100@");
    // No selector entry, and a kind no causal has: no filter at all.
    EXPECT_EQ(mga::condizioneCausaliPerTipo(db(), -1).testo(), "0=0");
    // After this change no causal is marked as an unload. Kind 3 then finds nothing to list and
    // gives the condition that is true for every row, as with no entry selected.
    db().exec("UPDATE causali SET carico_scarico = 'C' WHERE carico_scarico = 'S'");
    EXPECT_EQ(mga::condizioneCausaliPerTipo(db(), 3).testo(), "0=0");
}

// The dialog gets its parameters as a list of texts in a fixed order: article, revision,
// warehouse, stock.
TEST_F(MagazzinoArticoloTest, ParametriDelRiallineamento) {
    // An article with a bill of materials needs a revision. Without one there is no parameter list
    // at all, and the page uses this to refuse the action.
    EXPECT_FALSE(mga::parametriRiallineamento("P1", true, std::nullopt, "M1", 5).has_value());
    // The stock travels as text without trailing zeros, so 2.50 becomes "2.5".
    EXPECT_EQ(*mga::parametriRiallineamento("P1", true, 1, "M1", QVariant::fromValue(Decimal("2.50"))),
              (QVariantList{"P1", "1", "M1", "2.5"}));
    // An article without a bill of materials passes -1 as its revision, and a missing stock
    // becomes an empty text.
    EXPECT_EQ(*mga::parametriRiallineamento("A1", false, std::nullopt, "M2", QVariant()),
              (QVariantList{"A1", "-1", "M2", ""}));
    // Spaces around the number are accepted. The entry for all revisions, or text that is not
    // wholly a number, gives no revision.
    EXPECT_EQ(mga::revisioneDaTesto(" 2 ").value_or(-1), 2);
    EXPECT_FALSE(mga::revisioneDaTesto(mga::Tutte).has_value());
    EXPECT_FALSE(mga::revisioneDaTesto("1 OR 1=1").has_value());
}

// ---- the page in the article window ------------------------------------------------------

// A window of another subsystem as the page opens it: what it was asked to show.
class DocumentoMagazzinoRegistrato : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Writes down the window, the field, the key with its type and the index, and opens no record.
    // The type matters because the windows here do not all receive the same kind of key.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("%1|%2|%3|%4|%5")
                        .arg(objectName(), Campo, Valore.toString(), Valore.typeName())
                        .arg(Indice);
    }
    static inline QStringList chiamate;
};

// The realignment dialog of stock: records its parameters, closes as told.
class RiallineamentoFinto : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Invokable, so it can be called by name through Qt's meta-object on a dialog known just as a
    // QDialog. The class is declared in this source, which is why the moc output is included at
    // the end.
    Q_INVOKABLE void ImpostaArticolo(const QVariantList& parametri) { ricevuti = parametri; }
    // Replaces the modal loop, which would wait for a user. It runs the prepared action, if there
    // is one, and returns the result chosen by the test.
    int exec() override {
        if (scrivi) scrivi();
        return esito;
    }
    // Static, because the dialog is created by the registry's factory and the test has no pointer
    // to it. The test sets the outcome before the click and reads the parameters after it.
    static inline QVariantList ricevuti;
    static inline int esito = QDialog::Rejected;
    static inline std::function<void()> scrivi;
};

class PaginaMagazzinoTest : public MagazzinoArticoloTest {
protected:
    // The static members are cleared first, since they outlive the test that filled them. The stub
    // windows are registered before the article window opens, because the page hides the buttons
    // of windows that are not there.
    void SetUp() override {
        MagazzinoArticoloTest::SetUp();
        DocumentoMagazzinoRegistrato::chiamate.clear();
        RiallineamentoFinto::ricevuti.clear();
        RiallineamentoFinto::esito = QDialog::Rejected;
        RiallineamentoFinto::scrivi = nullptr;
        registraFinestreAnagrafiche();
        // Marks the outgoing delivery note as a window that can be open once, which lets a test
        // provoke the refusal of a second one.
        registroFinestre().impostaIstanzaUnica("TFormDDTUscita");
        for (const QString classe : {"TFormCommesse", "TFormIngressoDDT", "TFormDDTUscita"}) {
            // The factory runs when a button is pressed, after this loop has ended, so it keeps
            // its own copy of the class name.
            registroFinestre().registraFinestra(classe, [classe](QWidget* owner) {
                auto* w = new DocumentoMagazzinoRegistrato(owner);
                w->setObjectName(classe);
                return w;
            });
        }
        registroFinestre().registraFinestra(TFrameMagazzinoArticolo::ClasseRiallineamento,
                                            [](QWidget* owner) { return new RiallineamentoFinto(owner); });
    }
    // The window is destroyed before the parent fixture empties the registry and closes the
    // database part of the test.
    void TearDown() override {
        delete f.data();
        MagazzinoArticoloTest::TearDown();
    }
    // Opens the article window, moves to the article and brings the page to the front, which is
    // what makes it load. A failed assertion leaves just this helper, so the test that called it
    // would go on.
    void apri(const QString& codice) {
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice);
        f->tcArticoli->setCurrentWidget(f->pagina("Magazzino"));
        p = f->frameMagazzino;
        ASSERT_TRUE(p->Caricato());
        // Forgets the messages recorded so far, so that a test sees just those caused by its own
        // clicks.
        risposte().azzera();
    }
    // An empty text means that no message was asked for since the last reset.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    QPointer<TFormArticoli> f;
    TFrameMagazzinoArticolo* p = nullptr;
};

// Goes through the page as a user would: figures, list, warehouse filter, lot filter, then a
// change of article.
TEST_F(PaginaMagazzinoTest, FigureEListaDallaPagina) {
    apri("A1");
    EXPECT_TRUE(f->paginaVisibile("Magazzino"));
    EXPECT_EQ(f->btnMostraMovimenti, p->btnMovimenti);
    EXPECT_EQ(p->edGiacenza->text(), "14,00");
    EXPECT_EQ(p->lblUMGiacenza->text(), "PZ");
    // The grid has lot 1 in M1 and lots 2 and 99 in M2; the production grid has the one row of
    // phase 10.
    EXPECT_EQ(p->GiacenzaMagazzini().rowCount(), 3);
    EXPECT_EQ(p->GiacenzaDiProduzione().rowCount(), 1);
    EXPECT_FALSE(p->cbRevisioniMagazzino->isVisibleTo(p));
    // This figure is not worked out on loading. It shows a question mark until its button is
    // pressed, then 123 - 14 = 109.
    EXPECT_EQ(p->edUtilizzato->text(), "?");
    p->btnCalcolaUtilizzato->click();
    EXPECT_EQ(p->edUtilizzato->text(), "109");

    p->btnMovimenti->click();
    EXPECT_EQ(p->Movimenti().rowCount(), 8);
    EXPECT_EQ(p->edSaldo->text(), "121,00");
    EXPECT_EQ(p->lSaldoda->text(), "Saldo al 01/03/2024");
    // The first row's incoming note shows with its open button.
    EXPECT_FALSE(p->nbgDDTIngresso->isHidden());
    EXPECT_TRUE(p->nbgCommesse->isHidden());

    // Ticking "Filtra per Magazzini" and nothing else filters nothing.
    p->rbSelMag->setChecked(true);
    EXPECT_FALSE(p->nbgFiltroMagazzini->isHidden());
    // Both texts are conditions that hold for every row. They differ so that a ticked selector
    // without a restriction can be told from one that is switched off.
    EXPECT_EQ(p->lvMagazzini->CondizioneIn().testo(), "1=1");
    p->btnMovimenti->click();
    EXPECT_EQ(p->Movimenti().rowCount(), 8);
    // Only M2.
    for (int i = 0; i < p->lvMagazzini->topLevelItemCount(); ++i)
        p->lvMagazzini->ImpostaSelezionato(i, p->lvMagazzini->Codice(i).toString() == "M2");
    p->btnMovimenti->click();
    // The two movements of M2 are the +5 of 2 March and the +1 of 7 March.
    EXPECT_EQ(p->Movimenti().rowCount(), 2);
    p->rbSelMag->setChecked(false);
    EXPECT_EQ(p->lvMagazzini->CondizioneIn().testo(), "0=0");

    // "Dettaglio Lotti": the list keeps to the focused lot.
    p->ckDettagliLotto->setChecked(true);
    // The grid has to be read again after the tick, because without detail its rows have no lot id
    // for the list to follow.
    p->btnRefreshGiacenzaMagazzino->click();
    // Row 1 is lot 2 in M2. The filter takes the lot and not the warehouse, so the list shows the
    // zero group in M1 as well as the +1 in M2.
    p->gridGiacenzaMagazzini->impostaRigaCorrente(1);
    p->btnMovimenti->click();
    EXPECT_EQ(p->lblMovimentiperlotto->text(), "Movimenti del ID lotto 2");
    EXPECT_EQ(p->Movimenti().rowCount(), 2);

    // Another article: the page's data are gone until it shows again.
    f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", "A2");
    // Moving to another article must not leave the old list under the new heading; rows and
    // captions are both cleared.
    EXPECT_EQ(p->Movimenti().rowCount(), 0);
    EXPECT_TRUE(p->lSaldoda->text().isEmpty());
}

// Stock loaded without lots (an opening load) lies in the warehouse grid as
// in the total above it: the grid's footer adds up to "Tot. Giacenza".
TEST_F(PaginaMagazzinoTest, GiacenzaSenzaLottiNellaGrigliaDeiMagazzini) {
    // M1 gets 300 and M2 gets 20 - 5 = 15, none of them with a lot. Total and grid must both
    // arrive at 315.
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
        "  bene_materiale, magazzino_destinazione) VALUES ('S1', 'Scatola', 'MP', 'PZ', true, 'M1');"
        "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_magazzino, quantita_movimento,"
        "  codice_causale, codice_unita_misura) VALUES ('S1', '2024-03-01 08:00', 'M1', 300, 'CAR', 'PZ'),"
        "  ('S1', '2024-03-02 08:00', 'M2', 20, 'CAR', 'PZ'), ('S1', '2024-03-03 08:00', 'M2', -5, 'SCA', 'PZ');");
    apri("S1");
    EXPECT_EQ(p->edGiacenza->text(), "315,00");
    const RowSet& g = p->GiacenzaMagazzini();
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.at(0, "codice_magazzino").asString(), "M1");
    EXPECT_EQ(g.at(0, "giacenza").asDecimal(), Decimal(300));
    // The missing lot stays NULL in the grid and the row is kept, so a join that needs a lot would
    // lose it.
    EXPECT_TRUE(g.value(0, "id_lotto_materiale").isNull());
    EXPECT_EQ(g.at(1, "codice_magazzino").asString(), "M2");
    EXPECT_EQ(g.at(1, "giacenza").asDecimal(), Decimal(15));
    EXPECT_EQ(Campo(p->gridGiacenzaMagazzini->valorePiede("giacenza")).asDecimal(), Decimal(315));
}

// A list longer than a page: its first 200 rows show at once with their
// running balance, the rest follows on the event loop (never inside an open
// transaction), and the whole list is the one the statement reads whole.
TEST_F(PaginaMagazzinoTest, ListaLungaPrimaPaginaSubitoPoiIntera) {
    // One piece an hour from 01:00 on 1 January, 250 times. The running balance of a row is then
    // its position plus one, and the last movement falls on 11 January.
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
        "  VALUES ('A3', 'Rondella', 'MP', 'PZ');"
        "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_magazzino, quantita_movimento,"
        "  codice_causale) SELECT 'A3', timestamp '2024-01-01' + n * interval '1 hour', 'M1', 1, 'CAR'"
        "  FROM generate_series(1, 250) n;");
    apri("A3");
    // Created before the click, so that the signal is caught however soon it comes.
    QSignalSpy caricati(p, &TFrameMagazzinoArticolo::movimentiCaricati);
    // Lets the event loop run until the signal arrives, and gives up after five seconds so that a
    // failure does not hang the test.
    auto attendi = [&] {
        QElapsedTimer t;
        t.start();
        while (caricati.isEmpty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };

    p->btnMovimenti->click();
    ASSERT_EQ(p->Movimenti().rowCount(), 200);
    EXPECT_EQ(p->Movimenti().at(199, "progressivo_pezzi").asDecimal(), Decimal(200));
    EXPECT_EQ(p->lSaldoda->text(), "Saldo al 01/01/2024");
    // The closing balance is not known until the whole list is there, so its field stays empty
    // instead of showing 200.
    EXPECT_TRUE(p->edSaldo->text().isEmpty());
    EXPECT_TRUE(caricati.isEmpty());
    // A row inside the first page is chosen now, to check later that the arrival of the rest does
    // not move it.
    p->gridMovimenti->impostaRigaCorrente(150);
    {
        // While this unit of work is open the page must hold back its second reading. Twenty
        // rounds of the event loop give it the chance to load; the row count proves that it
        // waited.
        UnitOfWork uow(db());
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(p->Movimenti().rowCount(), 200);
    }
    attendi();
    ASSERT_EQ(caricati.count(), 1);
    // The reference list uses the filters the page really applied, and starts from 0 as the list
    // has no start date.
    RowSet intera = mga::queryMovimenti(db(), p->FiltriApplicati()).Open();
    mga::calcolaProgressivi(intera, Decimal());
    ASSERT_EQ(p->Movimenti().rowCount(), intera.rowCount());
    for (int r = 0; r < intera.rowCount(); ++r)
        for (const char* campo : {"data_e_ora", "quantita", "progressivo_pezzi", "colore"})
            ASSERT_EQ(p->Movimenti().at(r, campo).asString(), intera.at(r, campo).asString()) << r << campo;
    EXPECT_EQ(p->edSaldo->text(), "250,00");
    EXPECT_EQ(p->lSaldoA->text(), "Saldo al 11/01/2024");
    EXPECT_EQ(p->gridMovimenti->rigaCorrente(), 150);

    // Closed before the rest came: nothing comes after.
    caricati.clear();
    // Starts a second load and closes the page before the remaining rows are read. The rounds that
    // follow show that the pending work was dropped: no rows come in and no signal is sent.
    p->btnMovimenti->click();
    p->Chiudi();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(p->Movimenti().rowCount(), 0);
    EXPECT_TRUE(caricati.isEmpty());
}

// Moves through the rows of the list, where the panel on show follows the document of the current
// row.
TEST_F(PaginaMagazzinoTest, DocumentiApertiDalDettaglio) {
    apri("A1");
    p->btnMovimenti->click();
    ASSERT_FALSE(p->btnApriDDTIngresso->isHidden());
    // The first row is current after loading and belongs to the incoming note. Rows 2, 5 and 3,
    // counted from zero, are the outgoing note, the job order and the internal movement.
    p->btnApriDDTIngresso->click();
    p->gridMovimenti->impostaRigaCorrente(2);
    ASSERT_FALSE(p->nbgDDTUscita->isHidden());
    p->btnApriDDTUscita->click();
    p->gridMovimenti->impostaRigaCorrente(5);
    ASSERT_FALSE(p->nbgCommesse->isHidden());
    p->btnApriCommessa->click();
    p->gridMovimenti->impostaRigaCorrente(3);
    EXPECT_FALSE(p->nbgMovimentiInterni->isHidden());
    // Three entries, because the internal movement shows its panel and nothing is opened for it
    // here. The incoming note is located with an int key, the other two with text.
    EXPECT_EQ(DocumentoMagazzinoRegistrato::chiamate,
              (QStringList{"TFormIngressoDDT|id_ddt_ingresso|1|int|0", "TFormDDTUscita|id_ddt_uscita|7|QString|0",
                           "TFormCommesse|codice_commessa|C1|QString|0"}));

    // A second delivery-note window is refused.
    p->gridMovimenti->impostaRigaCorrente(2);
    // The window opened by the earlier click is still alive and its class allows a single
    // instance. The page reports this with a message, and the stub receives no further call.
    p->btnApriDDTUscita->click();
    EXPECT_EQ(ultimoMessaggio(), RegistroFinestre::MessaggioFormAperta);
    EXPECT_EQ(DocumentoMagazzinoRegistrato::chiamate.size(), 3);
}

// P1 has a bill of materials, so the realignment needs a revision and the selector is on show.
TEST_F(PaginaMagazzinoTest, RiallineamentoConRevisione) {
    apri("P1");
    EXPECT_TRUE(p->cbRevisioniMagazzino->isVisibleTo(p));
    // The entry for all revisions, then 1 and 0, with the highest first.
    ASSERT_EQ(p->cbRevisioniMagazzino->count(), 3);
    EXPECT_EQ(p->cbRevisioniMagazzino->itemText(0), "<TUTTE>");
    EXPECT_EQ(p->cbRevisioniMagazzino->itemText(1), "1");
    ASSERT_FALSE(p->btnRiallineaGiacenze->isHidden());

    // A BOM article on "<TUTTE>" is refused.
    p->btnRiallineaGiacenze->click();
    EXPECT_EQ(ultimoMessaggio(), "Attenzione: selezionare la revisione dell'articolo");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoAttenzione);
    // The refusal comes before the dialog is given its parameters, so the stub has received
    // nothing.
    EXPECT_TRUE(RiallineamentoFinto::ricevuti.isEmpty());

    // Revision 1: its figures; the dialog gets it with the focused warehouse
    // row (stock without lots is listed), and OK reloads the stock.
    p->cbRevisioniMagazzino->setCurrentIndex(1);
    EXPECT_EQ(p->edGiacenza->text(), "2,00");
    RiallineamentoFinto::esito = QDialog::Accepted;
    // Runs while the stub dialog is executing, in place of the movement a real realignment would
    // write. If the page did not read the stock again after OK, the field would still show 2.
    RiallineamentoFinto::scrivi = [this] {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                  " quantita_movimento, codice_unita_misura) VALUES ('P1', 1, 'M1', 4, 'PZ')");
    };
    p->gridGiacenzaMagazzini->impostaRigaCorrente(0);
    p->btnRiallineaGiacenze->click();
    // The stock passed is the 2 pieces present before the dialog ran; afterwards the page shows 2
    // + 4 = 6.
    EXPECT_EQ(RiallineamentoFinto::ricevuti, (QVariantList{"P1", "1", "M1", "2"}));
    EXPECT_EQ(p->edGiacenza->text(), "6,00");
    // The guarded fields follow: the article has movements.
    EXPECT_FALSE(f->CampiProtetti().Motivo("codice_unita_misura").isEmpty());
}

// A1 has no bill of materials, so no revision is asked for and -1 is passed. The focused row is
// lot 1 in M1, whose 8 pieces go to the dialog.
TEST_F(PaginaMagazzinoTest, RiallineamentoArticoloSenzaDistinta) {
    apri("A1");
    p->gridGiacenzaMagazzini->impostaRigaCorrente(0);
    p->btnRiallineaGiacenze->click();
    EXPECT_EQ(RiallineamentoFinto::ricevuti, (QVariantList{"A1", "-1", "M1", "8"}));
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
}

TEST_F(PaginaMagazzinoTest, PulsantiNascostiSenzaFinestre) {
    // Both classes are removed before the article window opens, so the page finds them missing
    // when it sets up its buttons. The button of the class that is still registered must stay
    // visible.
    registroFinestre().rimuovi("TFormCommesse");
    registroFinestre().rimuovi(TFrameMagazzinoArticolo::ClasseRiallineamento);
    apri("A1");
    EXPECT_TRUE(p->btnApriCommessa->isHidden());
    EXPECT_TRUE(p->btnRiallineaGiacenze->isHidden());
    EXPECT_FALSE(p->btnApriDDTIngresso->isHidden());
}

}  // namespace

#include "MagazzinoArticoloTest.moc"
