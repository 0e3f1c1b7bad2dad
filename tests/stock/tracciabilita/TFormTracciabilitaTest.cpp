/*
 * Drives the traceability window against a seeded database: registry rows are turned into drop
 * payloads, the drops make root nodes, and menu actions found by object name fill in the children.
 * The checks read the tree from the data module by node id, a number separate from the lot's own
 * id. Dialogs take their answers from a queue, so an answer is pushed before the click or trigger
 * that asks for it. The fixture makes a new database and window for each test.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/MimeRegistro.h"
#include "core/querybuilder/EsportazioneXlsx.h"
#include "stock/RegistrazioniStock.h"
#include "stock/tracciabilita/CatenaTracciabilita.h"
#include "stock/tracciabilita/ModelloTracciabilita.h"
#include "stock/tracciabilita/TFormTracciabilita.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

class FinestraTracciabilitaTest : public DbTest {
protected:
    void SetUp() override {
        // The base class comes first: db() dereferences the data module created there.
        DbTest::SetUp();
        seminaCatenaTracciabilita(db());
        registraFinestreStock();
        // The cast gives null for an object of another class; the assertion then keeps the test
        // body from running, while TearDown still runs.
        f = qobject_cast<TFormTracciabilita*>(registroFinestre().crea("TFormTracciabilita", nullptr));
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The window goes before the base class's TearDown, which destroys the data module and
        // drops the database. The QPointer reads null if the window is already gone, and deleting
        // null does nothing.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // The registry's payload of its rows whose `campo` is among `valori`, in that order.
    PayloadRegistro payload(TFrameRegistroSpalla* r, const QString& campo, const QVariantList& valori) {
        // Loading is completed before the search, as a registry can have a row limit for its
        // window, 100 for the lots.
        r->CompletaCaricamento();
        RowSet& rs = r->GetQueryRegistro();
        std::vector<int> righe;
        for (const QVariant& v : valori) {
            // EXPECT and not ASSERT, which needs a function returning void. The row number is
            // saved at once, since the next locate moves the cursor.
            EXPECT_TRUE(rs.locate(campo, v)) << v.toString().toStdString();
            righe.push_back(rs.cursore());
        }
        QStringList chiavi;
        for (const TColumnRegistro& c : r->Colonne())
            if (c.ChiavePrimaria) chiavi << c.Campo;
        return mimeRegistro::daRowSet(r->objectName(), rs, chiavi, righe);
    }

    // Drops the lots on the window in the order given. A failed assertion here or in esegui
    // returns from the helper alone, not from the test that called it.
    void lotti(const QVariantList& ids) {
        ASSERT_TRUE(f->rilascia(payload(f->FrameRegistroLotti, "id_lotto_materiale", ids)));
    }

    // Makes the node current, then triggers the action. The lookup is by object name, so renaming
    // an action in the window fails the tests that use it.
    void esegui(int nodo, const char* azione) {
        f->ImpostaNodoCorrente(nodo);
        QAction* a = f->findChild<QAction*>(azione);
        ASSERT_TRUE(a) << azione;
        a->trigger();
    }

    const std::vector<int>& radici() { return f->mdTracciabilita().figli(0); }
    const std::vector<int>& figli(int id) { return f->mdTracciabilita().figli(id); }
    // The id must be that of a node still in the tree, since the pointer is dereferenced.
    const NodoTracciabilita& nodo(int id) { return *f->mdTracciabilita().nodo(id); }

    QPointer<TFormTracciabilita> f;
};

TEST_F(FinestraTracciabilitaTest, FinestraNonModaleERegistriSecondari) {
    EXPECT_EQ(f->windowTitle(), "Tracciabilità");
    EXPECT_FALSE(f->isModal());
    EXPECT_TRUE(f->isWindow());
    EXPECT_EQ(f->dockLotti->windowTitle(), "Lotti Materiale");
    EXPECT_EQ(f->dockSeriali->windowTitle(), "Serial Numbers");
    EXPECT_FALSE(f->FrameRegistroLotti->Principale());
    EXPECT_EQ(f->FrameRegistroLotti->ParametriCaricamento().limiteFinestra.value_or(0), 100);
    f->FrameRegistroSeriali->CompletaCaricamento();
    EXPECT_EQ(f->FrameRegistroSeriali->GetQueryRegistro().rowCount(), 7);
    EXPECT_EQ(f->modello()->headerData(0, Qt::Horizontal).toString(), "Codice");
    EXPECT_EQ(f->modello()->headerData(5, Qt::Horizontal).toString(), "Descrizione Riferimento");
}

TEST_F(FinestraTracciabilitaTest, TreLottiRilasciatiSvuotaEIdSempreCrescenti) {
    lotti({3, 1, 2});
    // Node ids follow the drop order, not the lot ids: node 1 shows lot 3 and node 2 shows lot 1.
    ASSERT_EQ(radici(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(nodo(1).codice, "3");
    EXPECT_EQ(nodo(2).codice, "1");
    EXPECT_EQ(nodo(2).riferimento, "MAT");
    EXPECT_EQ(nodo(2).descrizione_codice, "Materia");
    EXPECT_EQ(nodo(2).descrizione_riferimento, "Fornitore Uno");
    EXPECT_EQ(nodo(2).natura_nodo, natura::Lotto);
    EXPECT_EQ(nodo(2).id_lotto_materiale.toInt(), 1);
    EXPECT_EQ(f->MenuPerNodo(2), f->PopupMenuLotti);

    // A serial and the same lot again: roots of their own.
    ASSERT_TRUE(f->rilascia(payload(f->FrameRegistroSeriali, "custom_sn", {"CUST-1"})));
    lotti({1});
    EXPECT_EQ(nodo(4).natura_nodo, natura::Seriale);
    EXPECT_EQ(nodo(4).codice_articolo, "PROD");
    EXPECT_EQ(nodo(4).descrizione_riferimento, "CUST-1");
    EXPECT_EQ(nodo(5).codice, "1");
    EXPECT_EQ(f->MenuPerNodo(4), f->PopupMenuSN);

    // A refusal must leave all five nodes: three lots, the serial and the repeated lot.
    risposte().push(Dlg::No);
    f->btnElimina->click();
    EXPECT_EQ(f->mdTracciabilita().conteggio(), 5);
    risposte().push(Dlg::Si);
    f->btnElimina->click();
    EXPECT_EQ(risposte().richieste().last().testo, "Cancellare l'Albero?");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoConferma);
    EXPECT_EQ(f->mdTracciabilita().conteggio(), 0);
    lotti({2});
    // Clearing the tree does not restart the numbering: ids 1 to 5 are spent, so the next root is
    // 6.
    EXPECT_EQ(radici(), std::vector<int>{6});
}

TEST_F(FinestraTracciabilitaTest, EspandereDueVolteDaIFigliUnaVoltaETogliereUnFiglio) {
    lotti({2, 1});
    esegui(1, "MovimentiMagazzino1");
    ASSERT_EQ(figli(1).size(), 6u);
    EXPECT_TRUE(f->NodoEspanso(1));
    EXPECT_EQ(f->NodoCorrente(), 1);
    esegui(1, "MovimentiMagazzino1");
    // Expanding again replaces the children instead of adding to them. The roots took ids 1 and 2
    // and the first six children 3 to 8, so the new ones lie above 8 and the total stays at 8
    // nodes.
    ASSERT_EQ(figli(1).size(), 6u);
    EXPECT_GT(figli(1).front(), 8);   // new ids, never reused
    EXPECT_EQ(f->mdTracciabilita().conteggio(), 8);

    esegui(2, "SerialNumbersincuistatousatoilLotto1");
    const int prod = figli(2)[0];
    const int c1 = figli(prod)[0];
    ASSERT_EQ(figli(c1).size(), 2u);
    // The ids are copied out because figli returns a reference to a list that the deletion below
    // changes.
    const int sn1 = figli(c1)[0], sn2 = figli(c1)[1];
    EXPECT_EQ(f->MenuPerNodo(c1), f->PopupMenuProduzione);
    f->SelezionaNodi({sn1});
    risposte().push(Dlg::Si);
    f->findChild<QAction*>("CancellaNodoSeriale")->trigger();
    EXPECT_EQ(risposte().richieste().last().testo, "Sicuro di voler togliere le righe selezionate?");
    EXPECT_EQ(figli(c1), std::vector<int>{sn2});
    // The serials action added 11 nodes to the 8 present; removing sn1 takes away 3, itself and
    // two beneath it, which leaves 16.
    EXPECT_EQ(f->mdTracciabilita().conteggio(), 8 + 11 - 3);
    // The model behind the view must agree with the data module after the removal.
    EXPECT_EQ(f->modello()->rowCount(f->modello()->indiceNodo(c1)), 1);
}

TEST_F(FinestraTracciabilitaTest, MenuSullaSelezioneEInformazioniLotto) {
    lotti({3, 4});
    f->SelezionaNodi({1, 2});
    // One trigger must serve both selected nodes: each root is then checked for a child of its
    // own.
    f->findChild<QAction*>("MateriePrimeUtilizzate1")->trigger();
    EXPECT_EQ(nodo(figli(1)[0]).natura_nodo, natura::MateriaPrima);
    EXPECT_EQ(nodo(figli(2)[0]).natura_nodo, natura::Lotto);
    EXPECT_EQ(f->MenuPerNodo(figli(1)[0]), nullptr);

    std::vector<int> aperti;
    f->MostraInfoLotto = [&](QWidget*, int id) { aperti.push_back(id); };
    esegui(figli(2)[0], "InformazioniLotto1");   // the consumed semi-finished lot
    esegui(1, "InformazioniLotto1");
    // Both nodes stand for lot 3, one as a child of lot 4 and one as a root, so the callback must
    // receive the lot id and not the node id.
    EXPECT_EQ(aperti, (std::vector<int>{3, 3}));
}

TEST_F(FinestraTracciabilitaTest, EspandiTuttiAlternaIlTesto) {
    lotti({4});
    esegui(1, "MateriePrimeUtilizzate1");
    esegui(1, "Commessadiproduzionedellotto1");   // expands its node afterwards
    // The second action replaces what the first had put under the node, rather than adding to it.
    EXPECT_EQ(figli(1).size(), 1u);
    EXPECT_TRUE(f->NodoEspanso(1));
    lotti({1});
    const int lotto = radici().back();
    esegui(lotto, "CommeseincuistatoutilizzatoilLotto1");
    ASSERT_FALSE(figli(lotto).empty());
    // Unlike the action on node 1, this one fills the node but leaves it closed, so the button has
    // something to open.
    EXPECT_FALSE(f->NodoEspanso(lotto));
    f->btnEspandiTutti->click();
    EXPECT_TRUE(f->NodoEspanso(lotto));
    EXPECT_TRUE(f->NodoEspanso(figli(lotto)[0]));
    EXPECT_EQ(f->btnEspandiTutti->text(), "Chiudi tutti");
    // An expansion keeps the nodes that are open.
    esegui(1, "MovimentiMagazzino1");
    EXPECT_TRUE(f->NodoEspanso(figli(lotto)[0]));
    f->btnEspandiTutti->click();
    EXPECT_FALSE(f->NodoEspanso(lotto));
    EXPECT_EQ(f->btnEspandiTutti->text(), "Espandi tutti");
}

TEST_F(FinestraTracciabilitaTest, StampaEdEsportazioneDellAlbero) {
    lotti({1});
    esegui(1, "SerialNumbersincuistatousatoilLotto1");
    const QString pdf = cartellaTemporanea() + "/albero.pdf";
    // The path answers the print's request for a file.
    risposte().push(pdf);
    f->btnPrint->click();
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Traceability Report Tree")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Kanvatra One"));
    EXPECT_TRUE(testo.contains("1 of 1"));
    EXPECT_TRUE(testo.contains("PROD2"));

    const QString xlsx = cartellaTemporanea() + "/albero.xlsx";
    {
        // A file that is no archive already stands at the path, and the export must replace it for
        // the reading below to work. The inner block closes it before the export starts.
        QFile vecchio(xlsx);
        ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
        vecchio.write("non un foglio");
    }
    risposte().push(xlsx);
    f->btnXLS->click();
    // The request to open the finished file comes last, so the save dialog is the last but one.
    const RichiestaDialogo& dialogo = risposte().richieste().at(risposte().richieste().size() - 2);
    EXPECT_EQ(dialogo.titolo, "Salva su Foglio di Lavoro Excel");
    EXPECT_EQ(risposte().richieste().last().genere, "apri_url");
    EXPECT_TRUE(risposte().richieste().last().testo.endsWith("albero.xlsx"));
    QByteArray stringhe;
    for (const auto& voce : esportazionexlsx::leggiArchivio(xlsx))
        if (voce.nome == "xl/sharedStrings.xml") stringhe = voce.dati;
    ASSERT_FALSE(stringhe.isEmpty());
    // Each node of the tree must reach the sheet. The search runs over raw XML bytes, so it suits
    // codes without characters that XML escapes.
    for (const auto& [id, livello] : f->mdTracciabilita().inOrdine())
        EXPECT_TRUE(stringhe.contains(nodo(id).codice.toUtf8())) << nodo(id).codice.toStdString();
    EXPECT_TRUE(stringhe.contains("Livello"));
}

}  // namespace
