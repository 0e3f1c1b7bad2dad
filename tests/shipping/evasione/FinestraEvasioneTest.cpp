/*
 * Drives the order-fulfilment workbench through its real window: orders, picking lists and
 * movements are inserted by SQL, order rows are dropped onto a work list, and the window's actions
 * then close or split order rows, open a pre-filled delivery note or create a picking list. The
 * tests read the outcome back from the order tables, from the texts of the scripted dialogs and
 * from the window's state. Data has to be in the database before the window is opened, since its
 * lists are filled from there. The window registry and the dialog answers are shared by the tests,
 * so the fixture resets both after each one.
 */
#include "core/DDTUscitaInterfacce.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "db/Connection.h"
#include "sales/RegistrazioniVendite.h"
#include "sales/evasione/TFormEvasioniOrdiniCliente.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/evasione/ElenchiEvasioneTestComune.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
using evasione::TipoElenco;

namespace {

namespace du = ddt_uscita;

// Fixture for the tests below. The helpers act on the window held in f, so a test calls apri(), or
// sets f itself, before using them.
class FinestraEvasioneTest : public EvasioneElenchiTest {
protected:
    void SetUp() override {
        EvasioneElenchiTest::SetUp();
        // TearDown resets the registry, so the window classes are registered again for each test.
        // The windows open one another through it: the workbench opens delivery notes, the
        // customer order opens the workbench.
        registraFinestreCore();
        registraFinestreSpedizioni();
        registraFinestreVendite();
    }
    void TearDown() override {
        // Guarded pointers are needed because these windows can own one another: deleting one may
        // already have destroyed the next in the list, and a cleared pointer makes its delete do
        // nothing.
        QList<QPointer<QWidget>> finestre;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TFormDDTUscita") || w->inherits("TFormOrdiniCliente")) finestre << w;
        for (const QPointer<QWidget>& w : finestre) delete w.data();
        // Null when no test step made the window or when its parent has just taken it along, as in
        // DaOrdineCliente, where the order window owns it.
        delete f.data();
        registroFinestre().azzera();
        risposte().azzera();
        EvasioneElenchiTest::TearDown();
    }

    // A new work list with the list of the view listed.
    void apri(bool raggruppa = false) {
        // Created without a parent, so TearDown has to delete it.
        f = new TFormEvasioniOrdiniCliente();
        f->show();
        f->actNuovo->trigger();
        // The grouping is chosen before the click, because the click is what fills the lists.
        // Tests pass true to work with the customer groups and details, and the default for the
        // flat list.
        f->cbRaggruppa->setChecked(raggruppa);
        f->btnMovimenti->click();
    }
    // Drops rows of a list (by index) onto the work list.
    void rilascia(TipoElenco tipo, const QStringList& chiavi, const std::vector<int>& righe) {
        // Stands in for a mouse drag: the payload is built from the chosen rows and key columns,
        // with the source grid's object name, and goes straight to the drop handler. The keys must
        // be columns of the list named by tipo.
        const KvaGriglia* g = f->Griglia(tipo);
        f->RilascioEvasione(mimeRegistro::daRowSet(g->objectName(), f->Elenco(tipo), chiavi, righe));
    }
    // Index of an order row in the flat list, or -1 when it is not listed. Look it up again after
    // each refresh, because positions can change.
    int rigaPiatta(int ordine, int riga) {
        const RowSet& rs = f->Elenco(TipoElenco::Piatto);
        for (int i = 0; i < rs.rowCount(); ++i)
            if (rs.at(i, "id_ordine_cliente").asInteger() == ordine && rs.at(i, "numero_riga").asInteger() == riga)
                return i;
        return -1;
    }
    // The order row must be in the flat list: the index found is passed on as it is.
    void rilasciaPiatta(int ordine, int riga) {
        rilascia(TipoElenco::Piatto, {"id_ordine_cliente", "numero_riga"}, {rigaPiatta(ordine, riga)});
    }
    // Writes through the grid's model, as an edit in the cell would. A failed ASSERT leaves just
    // this helper, and the calling test goes on.
    void qtaEvasa(int record, int quantita) {
        KvaRowSetModel* m = f->gridEvasione->modello();
        ASSERT_TRUE(m->impostaValore(record, m->colonnaDi("qta_evasa"), quantita));
    }
    // Texts of the dialogs recorded since the last azzera(), oldest first. A test that compares
    // the whole list therefore clears the earlier ones first if there were any.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste()) t << r.testo;
        return t;
    }
    // "numero stato quantita rif" of each row of the order.
    QStringList righeOrdine(int id) {
        // trim_scale drops trailing zeros, so that quantities compare as plain text. "3 1 4 1"
        // reads as row 3, state 1, quantity 4, split from row 1.
        const RowSet r = db().query("SELECT numero_riga || ' ' || stato_riga || ' ' || trim_scale(quantita) || ' '"
                                    " || rif_riga AS t FROM ordini_clienti_righe WHERE id_ordine_cliente = :id"
                                    " ORDER BY numero_riga",
                                    {{"id", id}});
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "t").asString();
        return t;
    }
    // First open delivery-note window, or null when there is none.
    static TFormDDTUscita* ddtAperto() {
        const QList<QWidget*> aperte = registroFinestre().aperte(ClasseDDTUscita);
        return aperte.isEmpty() ? nullptr : qobject_cast<TFormDDTUscita*>(aperte.first());
    }

    // Becomes null by itself when the window is destroyed, also when that happens through its
    // parent.
    QPointer<TFormEvasioniOrdiniCliente> f;
};

}  // namespace

// The customer view lists a row once per picking list, with the availability
// read when the window was made; groups and rows are refused a second time.
TEST_F(FinestraEvasioneTest, VistaClienteERifiuti) {
    ordineCliente(1, "C1", {{"A", 10, QDate(2000, 1, 3)}, {"B", 2}});
    picking(70, 1, 1, "A", 3);
    picking(71, 1, 1, "A", 2);
    apri(true);
    // Row 1 is listed for picking lists 70 and 71 and row 2 once, which makes three details under
    // a single customer group.
    EXPECT_EQ(f->Elenco(TipoElenco::DettaglioClienti).rowCount(), 3);
    EXPECT_EQ(f->Elenco(TipoElenco::GruppoClienti).rowCount(), 1);
    // Stock that arrives later is not seen until the window is made again.
    movimento("A", 50);
    f->btnMovimenti->click();
    const RowSet& d = f->Elenco(TipoElenco::DettaglioClienti);
    EXPECT_EQ(d.at(0, "giacenza").asDecimal(), Decimal(0));
    EXPECT_EQ(d.at(0, "evadibilita").asInteger(), 2);   // delivery long past, available from today

    const QStringList chiaveGruppo{"codice_soggetto", "seriale_indirizzo_destinazione"};
    rilascia(TipoElenco::GruppoClienti, chiaveGruppo, {0});
    // Three details give two records, because order row 1 is taken once although it is listed
    // twice. Its 7 is the 10 ordered less the 3 of one picking list.
    ASSERT_EQ(f->Lista().rowCount(), 2);
    EXPECT_EQ(f->Lista().at(0, "qta_evasa").asDecimal(), Decimal(7));
    EXPECT_TRUE(f->btnEvadiOrdini->isVisible());
    EXPECT_TRUE(f->btnEvadiOrdini->isEnabled());
    EXPECT_EQ(f->Stato(), fgInEdit);
    rilascia(TipoElenco::GruppoClienti, chiaveGruppo, {0});
    rilascia(TipoElenco::DettaglioClienti, {"id_ordine_cliente", "numero_riga", "id_picking_list"}, {2});
    // Comparing the whole list also shows that nothing was asked or warned before, not even by the
    // second listing, which ran while the work list was still empty.
    EXPECT_EQ(messaggi(), QStringList({"Attenzione Righe Ordine già in evasione",
                                       "Attenzione Riga Ordine già in evasione"}));
    EXPECT_EQ(f->Lista().rowCount(), 2);
    // "Mostra Ordini" with a work list asks first; "No" keeps it.
    risposte().push(Dlg::No);
    // The click does not return until its question is answered, so the answer had to be queued
    // first.
    f->btnMovimenti->click();
    EXPECT_EQ(f->Lista().rowCount(), 2);
}

// Services only: closed or split at once, no delivery note.
TEST_F(FinestraEvasioneTest, SoloServizi) {
    ordineCliente(1, "C1", {{"S", 10}, {"S", 3}});
    apri();
    rilasciaPiatta(1, 1);
    rilasciaPiatta(1, 2);
    // Records follow the order of the drops: record 0 is order row 1, fulfilled for 4 of 10, and
    // record 1 is order row 2, fulfilled for nothing.
    qtaEvasa(0, 4);
    qtaEvasa(1, 0);
    f->btnEvadiOrdini->trigger();
    // Row 1 stays open with 10 - 4 = 6, and the 4 go to a new closed row 3 that points back to it
    // through rif_riga. Row 2 keeps its 3, and its zero still produces a closed row 4 of quantity
    // 0.
    EXPECT_EQ(righeOrdine(1), QStringList({"1 0 6 1", "2 0 3 2", "3 1 4 1", "4 1 0 2"}));
    EXPECT_TRUE(messaggi().contains("Evasione beni non materiali/servizi effettuata"));
    EXPECT_EQ(ddtAperto(), nullptr);
    // With no goods there is no note to wait for, so the run itself ends the work and leaves the
    // window as at the start.
    EXPECT_TRUE(f->Lista().isEmpty());
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
}

// Goods go to a pre-filled note; its services are closed once only, however
// often "Evadi Ordini" runs; the note's save empties the work list.
TEST_F(FinestraEvasioneTest, BeniApronoIlDDTPrecompilato) {
    ordineCliente(1, "C1", {{"A", 5}, {"S", 10}});
    apri();
    rilasciaPiatta(1, 1);
    rilasciaPiatta(1, 2);
    // Only the service is cut to 4; the goods record keeps the 5 proposed by the drop.
    qtaEvasa(1, 4);
    f->btnEvadiOrdini->trigger();
    TFormDDTUscita* ddt = ddtAperto();
    ASSERT_TRUE(ddt);
    // As a child of the workbench, the note's window is destroyed with it.
    EXPECT_EQ(ddt->parent(), f.data());
    EXPECT_EQ(ddt->Testata().at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(ddt->Testata().at(0, "indirizzo_intestatario").asString(), "Via Roma 1");
    // The goods row alone reaches the note's working table, with its order reference and the
    // order's unit price of 7.5, before the discount of 10.
    const RowSet lavoro = db().query("SELECT codice_articolo, quantita, prezzo_listino, id_ordine_cliente,"
                                     " ordine_cliente_numero_riga FROM ddt_uscita_righe_in_corso");
    ASSERT_EQ(lavoro.rowCount(), 1);
    EXPECT_EQ(lavoro.at(0, "codice_articolo").asString(), "A");
    EXPECT_EQ(lavoro.at(0, "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(lavoro.at(0, "prezzo_listino").asDecimal(), Decimal("7.5"));
    // The service is split at once, into 6 open and 4 closed, while the goods row stays open until
    // the note is saved.
    EXPECT_EQ(righeOrdine(1), QStringList({"1 0 5 1", "2 0 6 2", "3 1 4 2"}));
    // The closed service has left the work list and the goods remain. This is why a second run
    // finds no service to split.
    ASSERT_EQ(f->Lista().rowCount(), 1);
    // The note's row says it comes from the order's fulfilment, a row typed
    // beside it that it was typed; a stored note read again keeps both.
    ddt->InserisciRigaInCorso({{"codice_articolo", "A"}, {"quantita", 1}, {"posizione_riga_aggiuntiva", 9}});
    // The insert goes to the working table; this call reads it back into Righe().
    ddt->CaricaRigheInCorso();
    // Rows without an article are skipped, so that blank lines in the grid do not count.
    const auto origini = [](const RowSet& righe) {
        QStringList o;
        for (int r = 0; r < righe.rowCount(); ++r)
            if (!righe.at(r, "codice_articolo").asString().isEmpty())
                o << righe.at(r, "codice_articolo").asString() + " " +
                         du::nomeOrigineRiga(righe.value(r, "immagine_riga"));
        return o;
    };
    EXPECT_EQ(origini(ddt->Righe()), QStringList({"A Da Tastiera", "A Da Evasione Ordine"}));
    // Note 4343 is a stored copy of the working rows. Reading it back must give origin 2 at
    // position 1, from the order, and 0 at position 9, typed; COALESCE lets a null origin count as
    // 0.
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_soggetto) VALUES (4343, 'C1')");
    db().exec("INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, quantita,"
              " posizione_riga_aggiuntiva, origine_riga)"
              " SELECT 4343, row_number() OVER (), codice_articolo, quantita, posizione_riga_aggiuntiva, origine_riga"
              " FROM ddt_uscita_righe_in_corso");
    RigheDDTInCorso(db()).caricaDaDDT(4343);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(posizione_riga_aggiuntiva || ':' || COALESCE(origine_riga, 0),"
                                   " ' ' ORDER BY posizione_riga_aggiuntiva) FROM ddt_uscita_righe_in_corso"),
              "1:2 9:0");
    // The copy is removed again, rows before their header, and the working table emptied, so that
    // the rest of the test starts without them.
    db().exec("DELETE FROM ddt_uscita_righe WHERE id_ddt_uscita = 4343");
    db().exec("DELETE FROM ddt_uscita WHERE id_ddt_uscita = 4343");
    RigheDDTInCorso(db()).svuota();

    // Closed unsaved and run again: the service is not split a second time.
    delete ddt;
    f->btnEvadiOrdini->trigger();
    ASSERT_TRUE(ddtAperto());
    EXPECT_EQ(righeOrdine(1), QStringList({"1 0 5 1", "2 0 6 2", "3 1 4 2"}));

    f->AggiornaDopoDDT(424242);   // no such note: nothing changes
    EXPECT_EQ(f->Lista().rowCount(), 1);
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_soggetto) VALUES (4242, 'C1')");
    // Stands in for the note's save: the header exists and the goods row is closed by hand before
    // the workbench is told.
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1 WHERE id_ordine_cliente = 1 AND numero_riga = 1");
    f->AggiornaDopoDDT(4242);
    EXPECT_TRUE(f->Lista().isEmpty());
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->btnEvadiOrdini->isVisible());
    // The flat list was read again as well: the closed order row is no longer in it.
    EXPECT_EQ(rigaPiatta(1, 1), -1);
}

// An open delivery-note window refuses the run before anything is written.
TEST_F(FinestraEvasioneTest, DDTGiaAperto) {
    ordineCliente(1, "C1", {{"S", 10}});
    // Opened on its own, with no workbench as parent.
    QPointer<QWidget> ddt = registroFinestre().apri(ClasseDDTUscita, nullptr);
    ASSERT_TRUE(ddt);
    apri();
    rilasciaPiatta(1, 1);
    qtaEvasa(0, 4);
    risposte().azzera();
    // The work list holds just a service, which would need no note, and the run is refused all the
    // same.
    f->btnEvadiOrdini->trigger();
    EXPECT_EQ(messaggi(), QStringList({"Attenzione! Form gia aperta"}));
    // Still a single row of 10: the check comes before the split. The work list also stays, so the
    // run can be repeated once the other window is closed.
    EXPECT_EQ(righeOrdine(1), QStringList({"1 0 10 1"}));
    EXPECT_EQ(f->Lista().rowCount(), 1);
    EXPECT_TRUE(f->DatiModificati());
    risposte().azzera();
    f->actDDTAssociatoExecute();
    EXPECT_EQ(messaggi(), QStringList({"Attenzione! Form gia aperta"}));
    delete ddt.data();
}

// The customer order's button opens the workbench on its customer.
TEST_F(FinestraEvasioneTest, DaOrdineCliente) {
    ordineCliente(1, "C1", {{"A", 10}});
    // An order of another customer, there to show that the list is filtered.
    ordineCliente(2, "C2", {{"B", 1}});
    auto* ordini = new TFormOrdiniCliente();
    ordini->show();
    ordini->ApriPerModifica({1});
    ASSERT_TRUE(ordini->btnEvasioneOrdini->isVisible());
    ordini->btnEvasioneOrdini->trigger();
    TFormEvasioniOrdiniCliente* w = nullptr;
    for (QWidget* x : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TFormEvasioniOrdiniCliente*>(x)) w = e;
    ASSERT_TRUE(w);
    // Handed to the fixture so that TearDown covers it; its parent, the order window, is deleted
    // first and takes it along.
    f = w;
    EXPECT_EQ(w->parent(), ordini);
    EXPECT_TRUE(w->cbCliente->isChecked());
    EXPECT_EQ(w->editCliente->currentData().toString(), "C1");
    EXPECT_EQ(w->Stato(), fgAfterInsert);
    // The list is already filled, without a click on the button, and order 2 of C2 is not in it.
    EXPECT_EQ(righeDi(w->Elenco(TipoElenco::DettaglioClienti)), QStringList({"1/1"}));
}

// With picking lists managed: a traceable article goes only through "Crea
// Picking", which closes the services too; a past fulfilment loads for reference.
TEST_F(FinestraEvasioneTest, CreaPickingEEvasioneEffettuata) {
    // Set before apri(), so that the window is made with picking lists managed.
    db().exec("INSERT INTO parametri_aziendali (codice_soggetto, gestione_liste_prelievo) VALUES ('C1', true)");
    ordineCliente(1, "C1", {{"T", 5}, {"S", 2}});
    apri();
    ASSERT_TRUE(f->GestioneListePrelievo());
    rilasciaPiatta(1, 1);
    rilasciaPiatta(1, 2);
    EXPECT_TRUE(f->btnCreaPicking->isVisible());
    f->btnEvadiOrdini->trigger();
    EXPECT_TRUE(
        messaggi().contains("Attenzione: in evasione ci sono articoli tracciabili richiesta lista di prelievo"));
    // The traceable article stops the whole run: the service beside it stays open too.
    EXPECT_EQ(righeOrdine(1), QStringList({"1 0 5 1", "2 0 2 2"}));
    f->btnCreaPicking->trigger();
    EXPECT_TRUE(messaggi().contains("Picking generata"));
    // The service is fulfilled in full, 2 of 2, so its row is closed in place without a split. T
    // stays open, since it has only been put on a picking list.
    EXPECT_EQ(righeOrdine(1), QStringList({"1 0 5 1", "2 1 2 2"}));
    const int idPicking =
        db().scalar<int>("SELECT id_picking_list FROM picking_list_righe WHERE codice_articolo = 'T'");
    EXPECT_EQ(f->Lista().at(0, "picking_list").asInteger(), idPicking);
    EXPECT_TRUE(f->btnPickingAssociata->isVisible());
    EXPECT_FALSE(f->btnCreaPicking->isVisible());
    EXPECT_EQ(f->Stato(), fgIniziale);

    const QDate giorno = f->editDataEvasione->data();
    // A past fulfilment is identified by customer and day. T is missing from it because its row is
    // still open.
    f->ApriPerModifica({"C1", giorno});
    ASSERT_EQ(f->Lista().rowCount(), 1);
    EXPECT_EQ(f->Lista().at(0, "codice_articolo").asString(), "S");
    EXPECT_EQ(f->Lista().at(0, "qta_evasa").asDecimal(), Decimal(2));
    EXPECT_EQ(f->Lista().at(0, "magazzino_prelievo").asString(), "MA");
    EXPECT_TRUE(f->actDDTAssociato->isVisible());
    EXPECT_FALSE(f->btnMovimenti->isEnabled());
}
