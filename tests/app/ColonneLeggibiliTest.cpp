// The central grids of the windows a user reads most, on the demonstration
// data at 1366×768: every caption and every short cell (prices, quantities,
// codes, dates) read whole when the window opens, once it is maximised, and
// once it is made small again, where the columns scroll sideways instead of
// being cut.
#include "app/DbDimostrativo.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/KvaEditData.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include "invoicing/TFormFattureVendita.h"
#include "sales/evasione/TFormEvasioniOrdiniCliente.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "stock/inventario/Inventario.h"
#include "stock/inventario/TFormInventario.h"
#include "support/ColonneGriglia.h"
#include "support/ProcessoFiglio.h"
#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Run directly, these tests measure on whatever screen the process has. The last test of the file
// runs them again in a child process at the laptop size.
class ColonneLeggibili : public DbDimostrativo {
protected:
    // The window is found by its class name and cast to Finestra, so both must name the same
    // class. A failure here is recorded without stopping the test, and null comes back, so each
    // caller asserts on the result. Waiting for exposure matters because widths mean little before
    // the window is on the screen.
    template <class Finestra>
    Finestra* apri(const QString& classe) {
        auto* f = qobject_cast<Finestra*>(registroFinestre().apri(classe, nullptr));
        EXPECT_TRUE(f) << classe.toStdString();
        if (f) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(f)) << classe.toStdString();
        }
        return f;
    }

    // The grid read whole as the window opened, maximised, then at 900×600.
    static void leggibile(QWidget* finestra, const KvaGriglia* griglia) {
        // An empty grid has no cell to cut and would pass unread. The assertion leaves only this
        // method, not the test that called it.
        ASSERT_GT(griglia->vista()->model()->rowCount(), 0) << griglia->objectName().toStdString();
        // Taken before maximising, as it limits the size the window is given at the end.
        const QSize aperta = finestra->size();
        auto controlla = [&](const char* quando) {
            // Pending layout requests are delivered first, then the events they give rise to;
            // otherwise the columns would be measured at the widths of the previous size.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            // Captions and cells are joined in one list, so a single failure names every cut text
            // together with the viewport width it was found at.
            const QStringList difetti = didascalieTagliate(griglia) + celleTagliate(griglia);
            EXPECT_TRUE(difetti.isEmpty()) << griglia->objectName().toStdString() << " " << quando << " "
                                           << QString::number(griglia->vista()->viewport()->width()).toStdString()
                                           << " px\n" << difetti.join('\n').toStdString();
        };
        controlla("aperta");
        finestra->showMaximized();
        controlla("ingrandita");
        finestra->showNormal();
        // The smaller of each dimension wins, so the window never grows here: one opened at
        // 1200×580 becomes 900×580.
        finestra->resize(aperta.boundedTo(QSize(900, 600)));
        controlla("rimpicciolita");
    }
};

}  // namespace

TEST_F(ColonneLeggibili, RigheDellOrdineCliente) {
    const int ordine = db().scalar<int>("SELECT min(id_ordine_cliente) FROM ordini_clienti");
    auto* f = apri<TFormOrdiniCliente>("TFormOrdiniCliente");
    ASSERT_TRUE(f);
    f->ApriPerModifica({ordine});
    leggibile(f, f->gridRighe);
}

// The part of `w` its window shows, not cut off by a scroll area's viewport.
static QRect inVista(const QWidget* w) {
    // Works in window coordinates and narrows the rectangle by each ancestor below the window. A
    // label 120 px wide at x 300, inside a viewport ending at 380, keeps 80 px; one scrolled
    // wholly out of sight gives width 0.
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        r &= QRect(p->mapTo(w->window(), QPoint(0, 0)), p->size());
    return r;
}

// Once the order is shown its content is wider: the side panels give way,
// so that the total and the delivery date's button are read whole.
TEST_F(ColonneLeggibili, TotaleEDataConsegnaDellOrdineInteri) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The available area leaves out taskbars and panels, so a 1366×768 desktop with a taskbar is
    // skipped, not failed.
    if (area.width() < 1366 || area.height() < 768) GTEST_SKIP() << "laid out for 1366×768 and more";
    const int ordine = db().scalar<int>("SELECT min(id_ordine_cliente) FROM ordini_clienti");
    auto* f = apri<TFormOrdiniCliente>("TFormOrdiniCliente");
    ASSERT_TRUE(f);
    f->ApriPerModifica({ordine});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    // Handling the first round can post new layout requests, as panels and content settle against
    // each other; these are delivered before measuring.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Without this an empty label, whose size hint is tiny, would pass the width check.
    ASSERT_TRUE(f->labelTotale->text().startsWith("Totale: € "));
    for (const QWidget* w : {static_cast<QWidget*>(f->labelTotale),
                             static_cast<QWidget*>(f->editDataConsegna->pulsanteCalendario())})
        EXPECT_GE(inVista(w).width(), w->sizeHint().width()) << w->objectName().toStdString();
}

// The customer's heading beside the invoice's fields: each line of the
// address on one line of the box, in sight, not broken inside a word.
TEST_F(ColonneLeggibili, IntestazioneDelClienteInFattura) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.width() < 1366 || area.height() < 768) GTEST_SKIP() << "laid out for 1366×768 and more";
    auto* f = apri<TFormFattureVendita>("TFormFattureVendita");
    ASSERT_TRUE(f);
    f->actNuovo->trigger();
    f->ImpostaCliente("CL0001");
    // Two rounds, because the first layout can ask for another, and the line breaks counted below
    // depend on the final width of the box.
    for (int giro = 0; giro < 2; ++giro) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const QPlainTextEdit* memo = f->memoIntestazione;
    ASSERT_TRUE(memo->toPlainText().startsWith("Termoidraulica Valfiorita S.r.l.\nVia dei Mestieri 8\n"))
        << memo->toPlainText().toStdString();
    // Each text block is one line of the heading, and its layout counts the lines it takes on
    // screen: 2 would mean it was wrapped.
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString() << " in " << memo->width() << " px";
    EXPECT_GE(inVista(memo).width(), memo->minimumWidth());

    // A name longer than the box may grow: broken between words only.
    const QString lungo = "Officine Meccaniche Riunite di Borgoalto e della Valfiorita S.p.A.";
    // The name is changed before the customer is set, so that the heading is made from the long
    // one.
    db().exec("UPDATE clienti_fornitori SET nome_soggetto = :n WHERE codice_soggetto = 'CL0002'", {{"n", lungo}});
    f->ImpostaCliente("CL0002");
    for (int giro = 0; giro < 2; ++giro) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const QTextBlock nome = memo->document()->begin();
    ASSERT_EQ(nome.text(), lungo);
    // Also makes sure that the loop below has a break to look at.
    EXPECT_GT(nome.layout()->lineCount(), 1);
    // Starts from the second line, since the first has no character before it. A line beginning
    // with "Riunite" starts at position 20, and position 19 must be the space.
    for (int i = 1; i < nome.layout()->lineCount(); ++i)
        EXPECT_EQ(lungo.at(nome.layout()->lineAt(i).textStart() - 1), ' ')
            << lungo.mid(nome.layout()->lineAt(i).textStart()).toStdString();
    EXPECT_GE(inVista(memo).width(), memo->minimumWidth());
}

TEST_F(ColonneLeggibili, ElencoDellEvasione) {
    auto* e = apri<TFormEvasioniOrdiniCliente>("TFormEvasioniOrdiniCliente");
    ASSERT_TRUE(e);
    e->actNuovo->trigger();
    e->btnMovimenti->click();
    leggibile(e, e->Griglia(evasione::TipoElenco::Piatto));
}

TEST_F(ColonneLeggibili, RigheDellaFattura) {
    auto* f = apri<TFormFattureVendita>("TFormFattureVendita");
    ASSERT_TRUE(f);
    f->actNuovo->trigger();
    f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    KvaRowSetModel* m = f->gridRighe->modello();
    ASSERT_EQ(m->rowCount(), 1);
    // Article first, then quantity and price, so that these two stand whatever the article writes
    // in the line. They are long on purpose: 1250 × 1234,56 makes 1543200.
    m->setData(m->index(0, m->colonnaDi("codice_articolo")), "VS-DN20");
    m->setData(m->index(0, m->colonnaDi("quantita")), "1250");
    m->setData(m->index(0, m->colonnaDi("prezzo")), "1234,56");
    leggibile(f, f->gridRighe);
}

TEST_F(ColonneLeggibili, CartelliniDellInventario) {
    namespace inv = inventario;
    inv::Definizione d;
    d.codice = "INV-PROVA";
    d.descrizione = "Inventario di prova";
    auto tutti = [](const RowSet& lista, const QString& campo) {
        QStringList codici;
        for (int r = 0; r < lista.rowCount(); ++r) codici << lista.at(r, campo).asString();
        return codici;
    };
    // Every class, category, warehouse and owner on offer is chosen, and articles without an owner
    // too, so the criteria leave as few articles out as possible.
    d.classi = tutti(inv::classiSelezionabili(db()), "codice_classe_articolo");
    d.categorie = tutti(inv::categorieSelezionabili(db()), "codice_categoria_articolo");
    d.magazzini = tutti(inv::magazziniSelezionabili(db()), "codice_magazzino");
    inv::CriteriArticoli criteri;
    criteri.classi = d.classi;
    criteri.categorie = d.categorie;
    criteri.proprietari = d.proprietari = tutti(inv::proprietariSelezionabili(db()), "proprietario_articolo");
    criteri.senzaProprietario = true;
    d.articoli = tutti(inv::articoliSelezionati(db(), criteri), "codice_articolo");
    ASSERT_FALSE(d.articoli.isEmpty());
    inv::creaInventario(db(), d);
    // Cards are generated for an inventory already stored, since only its code is passed; with
    // none the grid would be empty.
    ASSERT_GT(inv::generaCartellini(db(), d.codice, QDateTime::currentDateTime()), 0);
    auto* f = apri<TFormInventario>("TFormInventario");
    ASSERT_TRUE(f);
    f->ApriPerModifica({d.codice});
    leggibile(f, f->gridCartellini);
}

// The filter needs the dot right after the fixture's name, so it does not match this test's own
// suite and the child does not start itself again.
TEST(ColonneLeggibiliSuSchermoPortatile, In1366x768) {
    const EsitoProcessoFiglio esito = eseguiTestSuSchermo("ColonneLeggibili.*", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
