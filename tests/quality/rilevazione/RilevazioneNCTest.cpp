/*
 * Checks the twelve search lists docked beside a nonconformity report and the values that a row
 * dragged from them writes into it. The first tests need no database: they check the flags of the
 * working list and the table that maps a dragged row to report columns. The others use a seeded
 * database and a small host window. There a search fills a grid, focusing a row of the working
 * list prepares searches in its sibling lists, and the dragged payload is turned into column
 * values, partly read from a sibling's focused row.
 */
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "db/Decimal.h"
#include "db/Valori.h"
#include "quality/rilevazione/ListeRilevazione.h"
#include "quality/rilevazione/RilevazioneNC.h"
#include "support/DbTest.h"
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>

// A namespace of its own: the test files of a folder share one unity batch.
namespace test_rilevazione_nc {

using Lista = RilevazioneNC::Lista;
using R = RilevazioneNC;
namespace lr = listeRilevazione;

namespace {

// Quantities are compared as Decimal, so the expected ones are built from text and not from a
// double.
QVariant dec(const char* v) { return QVariant::fromValue(Decimal(v)); }
// An invalid QVariant, used for NULL both in the dragged rows and in the expected values. A column
// expected as NULL has to be written as NULL, which differs from a column left out of the map.
const QVariant Nullo;

// The same columns, each with the same value (typed: 1 = 1.0), NULL only as NULL.
void confronta(const QVariantMap& atteso, const QVariantMap& ottenuto) {
    // QMap returns its keys sorted, so the order of writing does not matter, but one column too
    // many or too few fails.
    EXPECT_EQ(ottenuto.keys(), atteso.keys());
    for (auto i = atteso.constBegin(); i != atteso.constEnd(); ++i) {
        const QVariant v = ottenuto.value(i.key());
        // Nullness is compared apart from the value, so that a NULL cannot pass for 0 or for an
        // empty text. The value check is then skipped for expected NULLs.
        EXPECT_EQ(valori::nullo(v), valori::nullo(*i)) << i.key().toStdString();
        if (valori::nullo(*i)) continue;
        EXPECT_TRUE(valori::uguali(v, *i)) << i.key().toStdString() << ": " << v.toString().toStdString()
                                           << " invece di " << i->toString().toStdString();
    }
}

TEST(ListeRilevazione, UnaSolaListaAllaVolta) {
    lr::TTipoRicerca t;
    EXPECT_EQ(t.Attiva(), R::Nessuna);
    t.Entra(R::Bolle);
    EXPECT_EQ(t.Attiva(), R::Bolle);
    t.Entra(R::Lotti);
    EXPECT_EQ(t.Attiva(), R::Lotti);
    // Counts the flags themselves, because Attiva() returns a single list and would not show that
    // the flag of Bolle had stayed on beside the one of Lotti.
    EXPECT_EQ(std::count(t.flag.begin(), t.flag.end(), true), 1);
    t.ImpostaTutti(false);
    EXPECT_EQ(t.Attiva(), R::Nessuna);
}

// One row per list, then the rows that tell "copied" and "if empty" apart
// from plain writing.
TEST(ListeRilevazione, RilascioScriveLaTabellaDellaLista) {
    // One drop: sorgente is the dragged row, riga the report row as it stands before the drop,
    // sorella the focused row of the sibling list, and atteso exactly the columns to be written. A
    // column not in atteso keeps its value in the report.
    struct Caso {
        const char* nome;
        Lista lista;
        QVariantMap sorgente, riga, sorella, atteso;
    };
    // Stands for a sibling list that has no focused row to read from.
    const QVariantMap senzaArticolo;
    // Plain writing replaces what is there: article A1 with a NULL revision overwrites A9 and 3.
    // "If empty" yields to the row: an order dropped on A9 writes no article. "Copied" skips
    // NULLs: a serial without a delivery note leaves note 70 in the row. For delivery notes the
    // sibling's order wins, so 99 in the source and 5 in the sibling give 5; a note with a NULL
    // order writes NULL, even with 15 focused in the sibling. A ticket takes its article from the
    // sibling too, A2 and not its own X.
    const Caso casi[] = {
        {"clienti", R::Clienti, {{"codice_soggetto", "C1"}, {"nome_soggetto", "Rossi"}}, {}, {},
         {{"codice_origine_nc", "CLIENTI"}}},
        {"ordini cliente", R::OrdiniClienti,
         {{"id_ordine_cliente", 5}, {"numero_riga", 1}, {"codice_articolo", "A1"}, {"codice_soggetto", "C1"}}, {}, {},
         {{"codice_origine_nc", "CLIENTI"}, {"id_ordine_cliente", 5}, {"numero_riga", 1}, {"codice_articolo", "A1"}}},
        {"DDT emessi", R::DDTClienti,
         {{"id_ddt_uscita", 70}, {"riga", 2}, {"codice_articolo", "A1"}, {"id_ordine_cliente", 99}}, {},
         {{"id_ordine_cliente", 5}},
         {{"codice_origine_nc", "CLIENTI"}, {"id_ordine_cliente", 5}, {"id_ddt_uscita", 70},
          {"codice_articolo", "A1"}, {"numero_riga", 2}}},
        {"fornitori", R::Fornitori, {{"codice_soggetto", "F1"}}, {}, {}, {{"codice_origine_nc", "FORNITORI"}}},
        {"ordini fornitore", R::OrdiniFornitori,
         {{"id_ordine_fornitore", 8}, {"numero_riga", 3}, {"codice_articolo", "A1"}}, {}, {},
         {{"codice_origine_nc", "FORNITORI"}, {"id_ordine_fornitore", 8}, {"numero_riga", 3},
          {"codice_articolo", "A1"}}},
        {"DDT ingressati", R::DDTFornitori,
         {{"id_ddt_ingresso", 90}, {"numero_riga", 4}, {"codice_articolo", "A1"}, {"id_ordine_fornitore", 8}}, {},
         {{"id_ordine_fornitore", 18}},
         {{"codice_origine_nc", "FORNITORI"}, {"codice_articolo", "A1"}, {"id_ordine_fornitore", 18},
          {"id_ddt_ingresso", 90}, {"numero_riga", 4}}},
        {"commesse", R::Commesse,
         {{"codice_commessa", "K1"}, {"codice_articolo", "A2"}, {"revisione_articolo", 1},
          {"id_lotto_materiale", 42}},
         {}, {},
         {{"codice_origine_nc", "PRODUZIONE"}, {"codice_commessa", "K1"}, {"codice_articolo", "A2"},
          {"revisione_articolo", 1}, {"id_lotto_materiale", 42}}},
        {"bolle", R::Bolle,
         {{"codice_bolla_lavoro", "BL1"}, {"codice_commessa", "K1"}, {"fase", 10}, {"codice_magazzino", "W2"},
          {"id_lotto_materiale", 42}, {"codice_articolo", "X"}},
         {}, {{"codice_articolo", "A2"}, {"revisione_articolo", 1}},
         {{"codice_origine_nc", "PRODUZIONE"}, {"codice_commessa", "K1"}, {"codice_magazzino", "W2"},
          {"codice_articolo", "A2"}, {"revisione_articolo", 1}, {"fase", 10}, {"id_lotto_materiale", 42}}},
        {"lavorazioni", R::Lavorazioni,
         {{"codice_commessa", "K1"}, {"codice_articolo", "A2"}, {"revisione_articolo", 1}, {"fase", 10},
          {"id_lavorazione", 300}, {"codice_magazzino", "W2"}, {"id_lotto_materiale", Nullo}},
         {}, {},
         {{"codice_origine_nc", "PRODUZIONE"}, {"codice_commessa", "K1"}, {"codice_articolo", "A2"},
          {"revisione_articolo", 1}, {"fase", 10}, {"id_lavorazione", 300}, {"codice_magazzino", "W2"},
          {"id_lotto_materiale", Nullo}}},
        {"articoli", R::Articoli, {{"codice_articolo", "A1"}, {"revisione_articolo", Nullo}},
         {{"codice_articolo", "A9"}, {"revisione_articolo", 3}}, {},
         {{"codice_origine_nc", "ARTICOLI"}, {"codice_articolo", "A1"}, {"revisione_articolo", Nullo}}},
        {"serial number", R::SN,
         {{"sn", 1001}, {"codice_articolo", "A2"}, {"revisione_articolo", 1}, {"id_ddt_uscita", Nullo},
          {"codice_commessa", "K1"}, {"codice_magazzino", "W2"}},
         {{"id_ddt_uscita", 70}}, {},
         {{"codice_origine_nc", "ARTICOLI"}, {"sn", 1001}, {"codice_articolo", "A2"}, {"revisione_articolo", 1},
          {"codice_commessa", "K1"}, {"codice_magazzino", "W2"}, {"quantita", dec("1")}}},
        {"lotti", R::Lotti,
         {{"id_lotto_materiale", 40}, {"codice_articolo", "A1"}, {"revisione_articolo", 0}, {"id_ddt_ingresso", 90},
          {"codice_magazzino", "W1"}, {"giacenza", dec("70.5")}, {"codice_commessa", "K1"}},
         {}, {},
         {{"codice_origine_nc", "ARTICOLI"}, {"id_lotto_materiale", 40}, {"codice_articolo", "A1"},
          {"revisione_articolo", 0}, {"id_ddt_ingresso", 90}, {"codice_magazzino", "W1"},
          {"quantita", dec("70.5")}, {"codice_commessa", "K1"}}},
        // A lot without stock: quantity 0 and no warehouse.
        {"lotto senza giacenza", R::Lotti,
         {{"id_lotto_materiale", 41}, {"codice_articolo", "A1"}, {"revisione_articolo", 0},
          {"id_ddt_ingresso", Nullo}, {"codice_magazzino", Nullo}, {"giacenza", Nullo}},
         {{"codice_commessa", "K9"}, {"codice_magazzino", "W5"}}, {},
         {{"codice_origine_nc", "ARTICOLI"}, {"id_lotto_materiale", 41}, {"codice_articolo", "A1"},
          {"revisione_articolo", 0}, {"codice_magazzino", Nullo}, {"quantita", dec("0")}}},
        // "if empty" keeps the row's article; "copied" writes nothing absent.
        {"ordine su riga con articolo", R::OrdiniClienti,
         {{"id_ordine_cliente", 5}, {"numero_riga", Nullo}, {"codice_articolo", "A1"}}, {{"codice_articolo", "A9"}}, {},
         {{"codice_origine_nc", "CLIENTI"}, {"id_ordine_cliente", 5}}},
        // A job order dropped after an article keeps the article.
        {"commessa dopo articolo", R::Commesse,
         {{"codice_commessa", "K2"}, {"codice_articolo", "A2"}, {"revisione_articolo", 1},
          {"id_lotto_materiale", Nullo}},
         {{"codice_articolo", "A1"}, {"id_lotto_materiale", 40}}, {},
         {{"codice_origine_nc", "PRODUZIONE"}, {"codice_commessa", "K2"}, {"id_lotto_materiale", Nullo}}},
        // An empty text counts as no article.
        {"bolla su articolo vuoto, commessa senza riga", R::Bolle,
         {{"codice_commessa", "K1"}, {"fase", 10}, {"codice_magazzino", "W2"}, {"id_lotto_materiale", 42}},
         {{"codice_articolo", ""}}, senzaArticolo,
         {{"codice_origine_nc", "PRODUZIONE"}, {"codice_commessa", "K1"}, {"codice_magazzino", "W2"},
          {"fase", 10}, {"id_lotto_materiale", 42}}},
        // A note row without order: the orders list shows every order.
        {"DDT senza ordine", R::DDTClienti,
         {{"id_ddt_uscita", 70}, {"riga", 2}, {"codice_articolo", "A1"}, {"id_ordine_cliente", Nullo}},
         {{"id_ordine_cliente", 5}}, {{"id_ordine_cliente", 15}},
         {{"codice_origine_nc", "CLIENTI"}, {"id_ordine_cliente", Nullo}, {"id_ddt_uscita", 70},
          {"codice_articolo", "A1"}, {"numero_riga", 2}}},
        {"nessuna lista", R::Nessuna, {{"codice_articolo", "A1"}}, {}, {}, {}},
    };
    for (const Caso& c : casi) {
        // Names the case in each failure, since all of them fail on the same lines of confronta.
        SCOPED_TRACE(c.nome);
        confronta(c.atteso, lr::valoriRilascio(c.lista, c.sorgente, c.riga, c.sorella));
    }
}

// A minimal report window hosting the lists.
class FormRilevazioneProva : public TFormGestione {
public:
    FormRilevazioneProva() {
        // The host is named before the lists are created, so their constructor already finds the
        // name in place.
        setObjectName("TFormGestioneNC");
        rilevazione = new RilevazioneNC(this);
    }
    RilevazioneNC* rilevazione;
};

// Customers C1 (orders 5 and 15, delivery note 70 of order 5) and C10;
// supplier F1 (orders 8 and 18, incoming note 90 of order 8); job orders K1
// (lot 42, ticket BL1, work 300 on M1) and K2 (no lot, ticket BL2);
// articles A1 (lot 40 from note 90 with 70 in W1, lot 41 without stock) and
// A2 (serials 1001 in W2 and 1002 without stock).
class RilevazioneNCTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Rows are inserted after the ones they refer to, so a new one has to go below its
        // parents. Several codes contain one another on purpose: C1 is in C10, 5 in 15 and 8 in
        // 18, so a text search finds both and the tests can tell whether the right row gets the
        // focus. The stock of lot 40 comes from its movements, 100 - 30 = 70; lots 41 and 42 and
        // serial 1002 have no movements. The row counts expected by
        // OgniListaEOgniRicercaLeggonoLoSchema depend on this data.
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('W1', 'Centrale'), ('W2', 'Reparto');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore) VALUES"
            "  ('C1', 'Rossi Spa', true, false), ('C10', 'Rossini Srl', true, false),"
            "  ('F1', 'Bianchi Srl', false, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
            "  ('A1', 'Staffa', 'MP'), ('A2', 'Piastra', 'PR');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto) VALUES"
            "  (5, '2024-03-01', 'C1'), (15, '2024-03-02', 'C1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, descrizione_riga,"
            "  quantita) VALUES (5, 1, 'A1', 'Staffa', 10), (15, 1, 'A2', 'Piastra', 3);"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto, nome_utente)"
            "  VALUES (70, '70', '2024', '2024-03-05', 'C1', 'admin');"
            "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, descrizione_riga, quantita,"
            "  id_ordine_cliente) VALUES (70, 2, 'A1', 'Staffa', 10, 5);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine) VALUES"
            "  (8, 'F1', '2024-02-01'), (18, 'F1', '2024-02-02');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo,"
            "  descrizione_aggiuntiva, quantita) VALUES (8, 3, 'A1', 'Staffa', 100), (18, 1, 'A2', 'Piastra', 5);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, codice_soggetto) VALUES"
            "  (90, 'B90', '2024-02-10', 'F1');"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, descrizione_articolo,"
            "  quantita, id_ordine_fornitore) VALUES (90, 4, 'A1', 'Staffa', 100, 8);"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('TAG', 'Taglio');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
            "  quantita_prodotta, descrizione_commessa) VALUES ('K1', 'A2', 1, 10, 0, 'Piastre'),"
            "  ('K2', 'A2', 1, 5, 0, 'Senza lotti');"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_attivita, codice_magazzino) VALUES"
            "  ('K1', 10, 'TAG', 'W2'), ('K2', 10, 'TAG', 'W2');"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita) VALUES"
            "  ('BL1', 'K1', 10, 'TAG'), ('BL2', 'K2', 10, 'TAG');"
            "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio) VALUES"
            "  (300, 'BL1', '2024-03-10 08:00');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('M1', 'Sega');"
            "INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (300, 'M1');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo, quantita_lotto,"
            "  id_ddt_ingresso, codice_commessa) VALUES (40, 'A1', 0, 100, 90, NULL), (41, 'A1', 0, 5, NULL, NULL),"
            "  (42, 'A2', 1, 10, NULL, 'K1');"
            "INSERT INTO sn (codice_articolo, sn, revisione_articolo, codice_commessa, fase, quantita_per_etichetta)"
            "  VALUES ('A2', 1001, 1, 'K1', 10, 1), ('A2', 1002, 1, 'K1', 10, 1);"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            "  quantita_movimento, id_lotto_materiale, sn) VALUES"
            "  ('A1', 0, '2024-01-10 10:00', 'W1', 100, 40, NULL), ('A1', 0, '2024-01-11 10:00', 'W1', -30, 40, NULL),"
            "  ('A2', 1, '2024-03-12 10:00', 'W2', 1, NULL, 1001);");
        // Built after the seed, and released in TearDown before the database it reads from.
        f = std::make_unique<FormRilevazioneProva>();
        f->resize(1200, 800);
        r = f->rilevazione;
    }
    void TearDown() override {
        f.reset();
        DbTest::TearDown();
    }

    TFrameRegistroSpalla* lista(Lista l) const { return r->Registro(l); }
    // A search as the user runs it: the entry chosen, the text typed, Enter.
    void cerca(Lista l, const QString& testo = {}, const QString& filtro = {}) {
        TFrameRegistroSpalla* reg = lista(l);
        // Without a filter the entry chosen earlier stays selected, so a test that depends on a
        // given entry has to name it.
        if (!filtro.isEmpty()) reg->SelezionaFiltro(filtro);
        reg->edFiltro->setEditText(testo);
        // Calls the timer's handler directly, so the search runs at once and the caller can read
        // the rows without waiting for the delay.
        reg->TimerFiltroTimer();
    }
    // The focus moved to the row whose `campo` is `valore`.
    void focalizza(Lista l, const QString& campo, const QVariant& valore) {
        TFrameRegistroSpalla* reg = lista(l);
        const int riga = registroSpalla::trova(reg->GetQueryRegistro(), campo, valore);
        // A failed ASSERT leaves only this helper, not the test that called it: the caller goes on
        // with the old focus, and its later failures are a consequence of this one.
        ASSERT_GE(riga, 0) << campo.toStdString();
        // Moving the current row is also what starts the synchronisation of the siblings, when
        // this list is the active one.
        reg->gridRegistro->impostaRigaCorrente(riga);
    }
    QString focalizzato(Lista l, const QString& campo) {
        TFrameRegistroSpalla* reg = lista(l);
        const int riga = reg->RigaCorrente();
        // Returns text so that it can be compared with what the search box holds. No focused row
        // gives an empty string, as an empty field would.
        return riga < 0 ? QString() : Campo(reg->GetQueryRegistro().value(riga, campo)).asString();
    }
    PayloadRegistro trascina(Lista l, const QString& campo, const QVariant& valore) {
        // An empty search lists every row, so the wanted one can be found whatever was searched
        // before. The payload is then taken from the grid's selection, which has to follow the
        // focused row.
        cerca(l);
        focalizza(l, campo, valore);
        return lista(l)->gridRegistro->payloadSelezione();
    }

    std::unique_ptr<FormRilevazioneProva> f;
    // Taken from f in SetUp and valid only as long as that window exists.
    RilevazioneNC* r = nullptr;
};

TEST_F(RilevazioneNCTest, QuattroPannelliDiTreListeVuoteFinoAllaPrimaRicerca) {
    const QStringList nomi = r->NomiRegistri();
    // Nessuna follows the last real list, so it doubles as their number. The check has to stop the
    // test here, because the loop indexes nomi with the same values: name i belongs to Lista(i).
    ASSERT_EQ(nomi.size(), 12);
    for (int i = 0; i < R::Nessuna; ++i) {
        const Lista l = Lista(i);
        SCOPED_TRACE(lr::titolo(l).toStdString());
        TFrameRegistroSpalla* reg = lista(l);
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->objectName(), nomi[i]);
        EXPECT_EQ(reg->findChild<QLabel*>("labelTitolo")->text(), lr::titolo(l));
        EXPECT_FALSE(reg->Principale());
        EXPECT_FALSE(reg->gridRegistro->larghezzaAutomatica());
        // Building the window runs no search: a list stays empty until the user asks for
        // something.
        EXPECT_EQ(reg->GetQueryRegistro().rowCount(), 0);
        auto* dock = f->findChild<QDockWidget*>("dp" + lr::pannello(l));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->windowTitle(), lr::pannello(l));
        EXPECT_TRUE(dock->isAncestorOf(reg));
        EXPECT_EQ(f->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        PayloadRegistro p;
        // The register's name alone is enough to recognise the list; the payload carries no rows
        // here.
        p.registro = nomi[i];
        EXPECT_EQ(r->ListaDi(p), l);
    }
    EXPECT_TRUE(f->AssociatedRegistroPrincipale.isNull());
    auto* stati = f->findChild<QComboBox*>("cbSNProperties");
    ASSERT_NE(stati, nullptr);
    EXPECT_EQ(stati->count(), 2);
    EXPECT_EQ(stati->itemText(0), "Consegnati");
    // The second entry is the starting one, so the combo does not simply open on its first item.
    EXPECT_EQ(stati->currentText(), "Non Consegnati");
    // Qt returns the other docks of the tab group without the one asked about, so 3 means that all
    // four panels are tabbed together.
    EXPECT_EQ(f->tabifiedDockWidgets(f->findChild<QDockWidget*>("dpClienti")).size(), 3);

    PayloadRegistro altro;
    altro.registro = "FrameRegistroSpallaArticoli";
    // The row carries a codice_articolo that the Articoli list would accept, but it comes from a
    // register that is not one of the twelve, so nothing may be written.
    altro.righe = {RigaRegistro{{"A1"}, {{"codice_articolo", "A1"}}}};
    EXPECT_EQ(r->ListaDi(altro), R::Nessuna);
    EXPECT_TRUE(r->ValoriRilascio(altro, {}).isEmpty());
}

// Every statement and every search entry of every list runs on the schema;
// the first search with an empty text lists the whole list.
TEST_F(RilevazioneNCTest, OgniListaEOgniRicercaLeggonoLoSchema) {
    // Rows expected in each list, in the order of the Lista enum: two customers come first and the
    // three lots last. A new seed row or a reordered enum requires a change here.
    const std::array<int, R::Nessuna> righe = {2, 2, 1, 1, 2, 1, 2, 2, 1, 2, 2, 3};
    for (int i = 0; i < R::Nessuna; ++i) {
        const Lista l = Lista(i);
        SCOPED_TRACE(lr::titolo(l).toStdString());
        TFrameRegistroSpalla* reg = lista(l);
        cerca(l);
        // Loading is completed before the rows are counted.
        reg->CompletaCaricamento();
        EXPECT_EQ(reg->GetQueryRegistro().rowCount(), righe[i]);
        for (const TFiltroRegistro& filtro : reg->Filtri()) {
            SCOPED_TRACE(filtro.Didascalia.toStdString());
            // Only the absence of errors is checked, not the rows found. The text "1" can be read
            // both as a number and as a text, so it suits entries on either kind of column; lookup
            // entries get "PR" instead.
            EXPECT_NO_THROW(cerca(l, filtro.Lookup ? "PR" : "1", filtro.Didascalia));
        }
    }
}

TEST_F(RilevazioneNCTest, LaListaNavigataFiltraLeSorelle) {
    struct Navigazione {
        Lista lista;
        const char* campo;
        QVariant valore;
    };
    // One row for each list, chosen so that the fields its siblings are searched by are filled in.
    // Lot 42 is used because it belongs to job order K1, and order 15 because it is not the first
    // one.
    const Navigazione navigazioni[] = {
        {R::Clienti, "codice_soggetto", "C1"},         {R::OrdiniClienti, "id_ordine_cliente", 15},
        {R::DDTClienti, "id_ddt_uscita", 70},          {R::Fornitori, "codice_soggetto", "F1"},
        {R::OrdiniFornitori, "id_ordine_fornitore", 8}, {R::DDTFornitori, "id_ddt_ingresso", 90},
        {R::Commesse, "codice_commessa", "K1"},        {R::Bolle, "codice_bolla_lavoro", "BL1"},
        {R::Lavorazioni, "id_lavorazione", 300},       {R::Articoli, "codice_articolo", "A2"},
        {R::Lotti, "id_lotto_materiale", 42},          {R::SN, "sn", 1002},
    };
    for (const Navigazione& n : navigazioni) {
        SCOPED_TRACE(lr::titolo(n.lista).toStdString());
        // The list has to be made active before its focus moves, since focus changes in any other
        // list are not passed on.
        r->ImpostaListaAttiva(n.lista);
        cerca(n.lista);
        focalizza(n.lista, n.campo, n.valore);
        const QList<lr::Sincronizzazione> sorelle = lr::sincronizzazioni(n.lista);
        // Only the serial-number list drives no other.
        EXPECT_EQ(sorelle.isEmpty(), n.lista == R::SN);
        for (const lr::Sincronizzazione& s : sorelle) {
            SCOPED_TRACE(lr::titolo(s.sorella).toStdString());
            TFrameRegistroSpalla* sorella = lista(s.sorella);
            const QString atteso = focalizzato(n.lista, s.campo);
            // An empty text would list the whole sibling, and the comparisons below would prove
            // nothing.
            ASSERT_FALSE(atteso.isEmpty());
            EXPECT_EQ(sorella->labelFiltro->text(), s.filtro);
            EXPECT_EQ(sorella->edFiltro->currentText(), atteso);
            // Synchronising only prepares the search: entry and text are set and the 500 ms timer
            // is started. The sibling's rows change when the timer fires, which the test does by
            // hand just below.
            EXPECT_TRUE(sorella->TimerFiltro->isActive());
            EXPECT_EQ(sorella->TimerFiltro->interval(), 500);
            sorella->TimerFiltroTimer();
            // The search contains the text ("5" also finds 15): the very value is focused.
            EXPECT_EQ(focalizzato(s.sorella, s.campo), atteso);
        }
    }
}

TEST_F(RilevazioneNCTest, SenzaIlFlagDellaListaNienteSincronizzazione) {
    // The focus moves in Clienti while OrdiniClienti is the active list, so neither sibling may
    // receive a text or a running timer.
    r->ImpostaListaAttiva(R::OrdiniClienti);
    cerca(R::Clienti);
    focalizza(R::Clienti, "codice_soggetto", "C10");
    EXPECT_FALSE(lista(R::OrdiniClienti)->TimerFiltro->isActive());
    EXPECT_FALSE(lista(R::DDTClienti)->TimerFiltro->isActive());
    EXPECT_EQ(lista(R::DDTClienti)->edFiltro->currentText(), "");
}

// Entering a grid sets its list; entering the search box too, but for the
// article, serial-number and lot lists.
TEST_F(RilevazioneNCTest, EntrareInUnaListaLaRendeQuellaDiLavoro) {
    f->show();
    f->activateWindow();
    // Focus events reach the widgets only in an active window, so the test cannot go on without
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    EXPECT_EQ(r->ListaAttiva(), R::Nessuna);
    for (int i = 0; i < R::Nessuna; ++i) {
        const Lista l = Lista(i);
        SCOPED_TRACE(lr::titolo(l).toStdString());
        // The docks share one tab group, and a widget on a covered tab would not take the focus.
        f->findChild<QDockWidget*>("dp" + lr::pannello(l))->raise();
        QApplication::processEvents();
        // Clears the list set by the previous round, so that what is read below can only come from
        // this focus change.
        r->ImpostaListaAttiva(R::Nessuna);
        lista(l)->edFiltro->lineEdit()->setFocus();
        QApplication::processEvents();
        QWidget* fuoco = QApplication::focusWidget();
        // The focus may be reported on the combo box or on its inner line edit; both count as the
        // search box.
        ASSERT_TRUE(fuoco == lista(l)->edFiltro || fuoco == lista(l)->edFiltro->lineEdit());
        // For the three lists that are not entered from the search box the active list stays
        // Nessuna, until the grid takes the focus just after.
        EXPECT_EQ(r->ListaAttiva(), lr::entraDalFiltro(l) ? l : R::Nessuna);
        lista(l)->gridRegistro->vista()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(r->ListaAttiva(), l);
    }
    EXPECT_FALSE(lr::entraDalFiltro(R::Articoli) || lr::entraDalFiltro(R::SN) || lr::entraDalFiltro(R::Lotti));
}

// A delivery note's order and a ticket's article come from the sibling's
// focused row, once the synchronisation has searched it.
TEST_F(RilevazioneNCTest, RilascioLeggeLaSorellaDopoLaSincronizzazione) {
    struct Caso {
        Lista lista;
        const char* campo;
        QVariant valore;
        const char* colonna;
        QVariant atteso;
    };
    const Caso casi[] = {
        {R::DDTClienti, "id_ddt_uscita", 70, "id_ordine_cliente", 5},
        {R::DDTFornitori, "id_ddt_ingresso", 90, "id_ordine_fornitore", 8},
        {R::Bolle, "codice_bolla_lavoro", "BL1", "codice_articolo", "A2"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(lr::titolo(c.lista).toStdString());
        r->ImpostaListaAttiva(c.lista);
        // The helper searches and focuses only the dragged list. Unlike the synchronisation test,
        // this one does not run the siblings' timers, so the values have to come out right without
        // that step.
        const PayloadRegistro p = trascina(c.lista, c.campo, c.valore);
        ASSERT_EQ(r->ListaDi(p), c.lista);
        // The report row is passed empty, so no "if empty" column is held back by an earlier
        // value.
        const QVariantMap valori = r->ValoriRilascio(p, {});
        EXPECT_TRUE(valori::uguali(valori.value(c.colonna), c.atteso))
            << valori.value(c.colonna).toString().toStdString();
    }
    // Bolle is still the active list from the last round of the loop. The ticket belongs to job
    // order K1, which is for A2 at revision 1.
    EXPECT_EQ(r->ValoriRilascio(trascina(R::Bolle, "codice_bolla_lavoro", "BL1"), {}).value("revisione_articolo"), 1);
}

// Lots and serial numbers dragged from their grids: warehouse and stock of
// the row, nothing for a note they did not come with.
TEST_F(RilevazioneNCTest, LottiESerialTrascinatiDallaGriglia) {
    struct Caso {
        const char* nome;
        Lista lista;
        const char* campo;
        QVariant valore;
        QVariantMap atteso;
    };
    // Quantities follow two rules. A lot takes its stock, 100 - 30 = 70 for lot 40 and 0 for lots
    // without movements, whereas a serial counts 1 even when it has no stock, as 1002 shows.
    // Without stock the warehouse is written as NULL and not left out. The incoming note appears
    // only for lot 40, the one that came with note 90.
    const Caso casi[] = {
        {"lotto in giacenza", R::Lotti, "id_lotto_materiale", 40,
         {{"codice_origine_nc", "ARTICOLI"}, {"id_lotto_materiale", 40}, {"codice_articolo", "A1"},
          {"revisione_articolo", 0}, {"id_ddt_ingresso", 90}, {"codice_magazzino", "W1"}, {"quantita", dec("70")}}},
        {"lotto senza giacenza", R::Lotti, "id_lotto_materiale", 41,
         {{"codice_origine_nc", "ARTICOLI"}, {"id_lotto_materiale", 41}, {"codice_articolo", "A1"},
          {"revisione_articolo", 0}, {"codice_magazzino", Nullo}, {"quantita", dec("0")}}},
        {"lotto di commessa", R::Lotti, "id_lotto_materiale", 42,
         {{"codice_origine_nc", "ARTICOLI"}, {"id_lotto_materiale", 42}, {"codice_articolo", "A2"},
          {"revisione_articolo", 1}, {"codice_magazzino", Nullo}, {"quantita", dec("0")},
          {"codice_commessa", "K1"}}},
        {"serial in giacenza", R::SN, "sn", 1001,
         {{"codice_origine_nc", "ARTICOLI"}, {"sn", 1001}, {"codice_articolo", "A2"}, {"revisione_articolo", 1},
          {"codice_commessa", "K1"}, {"codice_magazzino", "W2"}, {"quantita", dec("1")}}},
        {"serial senza giacenza", R::SN, "sn", 1002,
         {{"codice_origine_nc", "ARTICOLI"}, {"sn", 1002}, {"codice_articolo", "A2"}, {"revisione_articolo", 1},
          {"codice_commessa", "K1"}, {"codice_magazzino", Nullo}, {"quantita", dec("1")}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        confronta(c.atteso, r->ValoriRilascio(trascina(c.lista, c.campo, c.valore), {}));
    }
}

TEST_F(RilevazioneNCTest, StatiDeiSerialNumberCambianoLaCondizione) {
    // Marks 1002 as delivered straight in the table, leaving 1001 as the only one not delivered.
    // The combo's two states then pick one row each.
    db().exec("UPDATE sn SET consegnato = true WHERE sn = 1002");
    auto* stati = f->findChild<QComboBox*>("cbSNProperties");
    TFrameRegistroSpalla* sn = lista(R::SN);
    stati->setCurrentIndex(0);
    EXPECT_EQ(sn->GetQueryRegistro().rowCount(), 0);   // not searched yet: still empty
    // Goes back to the undelivered state before the first search, so that the rows found below
    // belong to it.
    stati->setCurrentIndex(1);
    // Both serials are of article A2, so the text alone would find two rows; the state in the
    // combo reduces them to 1001.
    cerca(R::SN, "A2");
    ASSERT_EQ(sn->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(focalizzato(R::SN, "sn"), "1001");
    // Once a search has been made, changing the state repeats it at once with the same text: no
    // call to cerca is needed here, and the box still holds A2.
    stati->setCurrentIndex(0);
    ASSERT_EQ(sn->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(focalizzato(R::SN, "sn"), "1002");
    EXPECT_EQ(sn->edFiltro->currentText(), "A2");
}

}  // namespace
}  // namespace test_rilevazione_nc
