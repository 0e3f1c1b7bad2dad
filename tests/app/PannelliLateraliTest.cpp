// The side panels of the windows whose registries and panels slide out from
// the window's edge, on the 1366×768 screen: each folded to a tab on its
// edge's strip (or pinned open at that edge), none of them taking room from
// the window's content, and the central grid taking the height they leave.
#include "app/RegistrazioniProgramma.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/Schermo.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/incorso/TformAvvioLavorazioniInCorso.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include <QCoreApplication>
#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class PannelliAlBordo : public DbTest {
protected:
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // The registered window of `classe`, shown, the pointer away from the
    // edges where it would open a panel.
    template <class Finestra>
    std::unique_ptr<Finestra> mostrata(const char* classe) {
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
        std::unique_ptr<Finestra> f(qobject_cast<Finestra*>(registroFinestre().apri(classe, nullptr)));
        if (!f) return f;
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get())) << classe;
        return f;
    }
};

constexpr Qt::DockWidgetArea S = Qt::LeftDockWidgetArea;
constexpr Qt::DockWidgetArea D = Qt::RightDockWidgetArea;
constexpr Qt::DockWidgetArea A = Qt::TopDockWidgetArea;
constexpr Qt::DockWidgetArea B = Qt::BottomDockWidgetArea;

struct Pannello {
    const char* dock;
    Qt::DockWidgetArea lato;
    bool fissato = false;
};

struct Finestra {
    const char* classe;
    std::vector<Pannello> pannelli;
    // Rows the central grid shows at least, where a panel folded at the top
    // or bottom edge gives it its height (0: not measured here).
    int righe = 0;
    // For a window the registry does not open (the monitor's own dialog).
    QMainWindow* (*crea)() = nullptr;
};

// A dock of the window still standing in `lato`'s dock area.
bool dockSulLato(const QMainWindow* w, Qt::DockWidgetArea lato) {
    for (QDockWidget* d : w->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (w->dockWidgetArea(d) == lato && d->isVisible()) return true;
    return false;
}

// The gap between the window's content and the strip on its edge.
int distanzaDallaStriscia(const QRect& centro, const QRect& striscia, Qt::DockWidgetArea lato) {
    switch (lato) {
    case Qt::LeftDockWidgetArea: return centro.left() - striscia.right() - 1;
    case Qt::TopDockWidgetArea: return centro.top() - striscia.bottom() - 1;
    case Qt::BottomDockWidgetArea: return striscia.top() - centro.bottom() - 1;
    default: return striscia.left() - centro.right() - 1;
    }
}


const std::vector<Finestra> Finestre = {
    {"TFormArticoli", {{"dockRegistroClienti", D}, {"dockRegistroFornitori", D}}},
    {"TFormGestioneAgenti", {{"dockRegistroClienti", D}, {"dockRegistroAreeGeografiche", D}}},
    {"TFormOperatori", {{"dockRegistroProfili", D}, {"dockRegistroGruppi", D}, {"dockRegistroFormazione", D}}},
    {"TFormAttivita", {{"dockRegistroClassi", D}, {"dockRegistroProfili", D}}},
    {"TFormClassiRisorseTecnologiche", {{"dockRegistroRisorseTecnologiche", D}, {"dockRegistroAttivita", D}}},
    {"TFormRisorseTecnologiche", {{"dockRegistroClassi", D}, {"dockAllegati", D}}},
    {"TFormConfigurazioneAcquisizione", {{"dockRegistroProcedure", D}, {"dockRegistroRisorseTecnologiche", D}}},
    {"TFormProfiliProfessionali",
     {{"dockRegistroAttivita", D}, {"dockRegistroTipologie", D}, {"dockRegistroOperatori", D},
      {"dockRegistroUtenti", D}}},
    {"TFormGestioneCentriDiCosto", {{"dockRegistroOperatori", D}, {"dockRegistroRisorseTecnologiche", D}}},
    {"TFormAnagraficaSospensioni", {{"dockRegistroGruppiSospensioni", A}}, 20},
    {"TFormOrdiniInterni", {{"dpRegistroArticoli", D}, {"dpGiacenze", B}, {"dpStampaStaccati", B}}, 20},
    {"TFormTracciabilita", {{"dockLotti", S}, {"dockSeriali", S}}},
    {"TFormMovimentiInterni", {{"dockRegistroArticoli", D}, {"dockCalcoloGiacenze", D}}},
    {"TFormScaricoDoppio", {{"dpRegistroArticoli", D}, {"dpRegistroOrdini", D}}},
    {"TFormAvanzamentoProduzioneManuale",
     {{"dpOperatori", S}, {"dpSerialNumber", S}, {"dpLottiMateriale", S}, {"dpSospensioni", D},
      {"dpLavorazioniConcomitanti", D}}},
    {"TformAvvioLavorazioniInCorso", {{"dpOperatori", D}, {"dpBolle", D}}, 0,
     []() -> QMainWindow* { return new TformAvvioLavorazioniInCorso(nullptr, QString()); }},
    {"TFormEvasioniOrdiniCliente", {{"dpEvasioniEffettuate", S}, {"dpDatiProduzione", D}}},
    {"TFormDDTUscita", {{"dockRegistroDDT", S, true}}},
    {"TFormGestionePickingList", {{"dockRegistroPicking", S}, {"dockPrelievi", D}}},
    {"TFormOrdiniFornitore",
     {{"dockRegistroArticoli", D}, {"dockArticoliFornitore", D}, {"dockRegistroFornitori", D},
      {"dpDatiEvasione", D}, {"dpCostiArticolo", D}, {"dockAllegati", B}}},
    {"TFormGestioneNC", {{"dpRegistroNC", S}}},
    {"TFormAnagraficaNC", {{"dpInformazioniProcessoNC", D}}},
    {"TFormStrumentazione", {{"dpAllegatiStrumento", D}}},
    {"TFormPianoFormazione", {{"dockRegistroOperatori", D}}},
    {"TFormGestioneDocumentiAttivi", {{"dpDettagliDocumento", D}}},
};

}  // namespace

TEST_F(PannelliAlBordo, PiegatiSulBordoDellaParte) {
    registraFinestreProgramma();
    for (const Finestra& f : Finestre) {
        SCOPED_TRACE(f.classe);
        // The pointer away from the edges, where it would open a panel.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
        QMainWindow* w = f.crea ? f.crea() : qobject_cast<QMainWindow*>(registroFinestre().apri(f.classe, nullptr));
        ASSERT_NE(w, nullptr);
        w->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        KvaGriglia* griglia = schermo::grigliaCentrale(w);
        const QRect centro = w->centralWidget()->geometry();
        for (const Pannello& p : f.pannelli) {
            SCOPED_TRACE(p.dock);
            auto* dock = w->findChild<QDockWidget*>(p.dock);
            ASSERT_NE(dock, nullptr);
            PannelloAutoNascosto* pannello = PannelloAutoNascosto::Di(dock);
            ASSERT_NE(pannello, nullptr);
            EXPECT_EQ(pannello->Fissato(), p.fissato);
            // Qt numbers a toolbar area as the dock area of the same edge.
            EXPECT_EQ(int(w->toolBarArea(pannello->Striscia())), int(p.lato));
            if (p.fissato) {
                EXPECT_EQ(w->dockWidgetArea(dock), p.lato);
                EXPECT_TRUE(dock->isVisible());
                continue;
            }
            EXPECT_EQ(w->dockWidgetArea(dock), Qt::NoDockWidgetArea);
            EXPECT_FALSE(dock->isVisible());
            ASSERT_TRUE(pannello->Linguetta()->isVisible());
            EXPECT_EQ(pannello->Linguetta()->text(), dock->windowTitle());
            // Folded, it leaves its edge to the content, up to the strip.
            if (!dockSulLato(w, p.lato))
                EXPECT_LE(distanzaDallaStriscia(centro, pannello->Striscia()->geometry(), p.lato), 8);
            // Pointed at, it opens over the content, which stays as it was,
            // and folds back once the pointer has left.
            QEvent entra(QEvent::Enter);
            QCoreApplication::sendEvent(pannello->Linguetta(), &entra);
            EXPECT_TRUE(dock->isVisible());
            EXPECT_TRUE(w->rect().contains(dock->geometry()));
            EXPECT_EQ(w->centralWidget()->geometry(), centro);
            QEvent esce(QEvent::Leave);
            QCoreApplication::sendEvent(pannello->Linguetta(), &esce);
            pannello->VerificaChiusura();
            EXPECT_FALSE(dock->isVisible());
        }
        if (f.righe > 0) {
            ASSERT_NE(griglia, nullptr);
            EXPECT_GE(griglia->vista()->viewport()->height() / griglia->altezzaRiga(), f.righe);
        }
        w->close();
        delete w;
    }
}

// The DDT registry stands pinned beside the note until "&Nuovo" sets it to
// auto-hide, and stays reachable from its tab.
TEST_F(PannelliAlBordo, IlNuovoDDTPiegaIlRegistro) {
    registraFinestreProgramma();
    std::unique_ptr<TFormGestione> f = mostrata<TFormGestione>("TFormDDTUscita");
    ASSERT_NE(f, nullptr);
    auto* dock = f->findChild<QDockWidget*>("dockRegistroDDT");
    PannelloAutoNascosto* registro = PannelloAutoNascosto::Di(dock);
    ASSERT_NE(registro, nullptr);
    ASSERT_TRUE(registro->Fissato());
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_FALSE(registro->Fissato());
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(f->dockWidgetArea(dock), Qt::NoDockWidgetArea);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(registro->Linguetta()->isVisible());
}

// Of the internal movements' side panels "Packing" is an ordinary one, shown
// docked at the right without any menu; the article registry and the stock
// calculator fold to that edge.
TEST_F(PannelliAlBordo, IlPackingDeiMovimentiInterniSiVede) {
    registraFinestreProgramma();
    std::unique_ptr<QMainWindow> f = mostrata<QMainWindow>("TFormMovimentiInterni");
    ASSERT_NE(f, nullptr);
    auto* packing = f->findChild<QDockWidget*>("dockLottiInPacking");
    ASSERT_NE(packing, nullptr);
    EXPECT_EQ(PannelloAutoNascosto::Di(packing), nullptr);
    EXPECT_TRUE(packing->isVisible());
    EXPECT_EQ(f->dockWidgetArea(packing), Qt::RightDockWidgetArea);
    for (const char* nome : {"dockRegistroArticoli", "dockCalcoloGiacenze"}) {
        auto* d = f->findChild<QDockWidget*>(nome);
        EXPECT_TRUE(PannelloAutoNascosto::Di(d) && PannelloAutoNascosto::Di(d)->Linguetta()->isVisible()) << nome;
    }
}

TEST(PannelliSuSchermoPortatile, PiegatiSulBordoIn1366x768) {
    const EsitoProcessoFiglio esito = eseguiTestSuSchermo("PannelliAlBordo.*", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
