// Every window the program registers opens within the screen: neither its
// minimum size nor the size it opens with asks for more than the screen's
// available area. Its central grid shows a first screen of rows and every
// column in sight, and no button it shows is squashed to nothing.
#include "app/RegistrazioniProgramma.h"
#include "core/Schermo.h"
#include "core/grid/KvaGriglia.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include <QCoreApplication>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTreeView>
#include <QWindow>
#include <QLayout>
#include <QDebug>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Passes on any screen; FinestreSuSchermoPortatile runs it on 1366×768.
class FinestreNelloSchermo : public DbTest {
protected:
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
};

QString testo(const QSize& s) { return QString("%1×%2").arg(s.width()).arg(s.height()); }

bool entra(const QSize& s, const QRect& area) { return s.width() <= area.width() && s.height() <= area.height(); }

constexpr int RighePrimaSchermata = 8;

// The height of one row: a row's own when the grid has any, otherwise the
// style's item height for the view's font.
int altezzaRiga(QTreeView* v) {
    if (v->model() && v->model()->rowCount() > 0) return std::max(1, v->sizeHintForRow(0));
    const int margine = v->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, v) + 1;
    return v->fontMetrics().height() + 2 * margine;
}

// The part of `w` not cut off by the widgets it lies in (a scroll area's
// viewport, the window's edge), in the window's coordinates.
QRect parteInVista(const QWidget* w) {
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(w->window(), QPoint(0, 0)), p->size());
    return r;
}

QString rettangolo(const QRect& r) { return QString("%1,%2 %3").arg(r.x()).arg(r.y()).arg(testo(r.size())); }

// What keeps the window's first screen from being read whole.
QStringList difettiPrimaSchermata(QWidget* w) {
    QStringList difetti;
    if (KvaGriglia* g = schermo::grigliaCentrale(w)) {
        QTreeView* v = g->vista();
        const QString nome = "griglia " + g->objectName();
        const int righe = v->viewport()->height() / altezzaRiga(v);
        if (righe < RighePrimaSchermata) difetti << nome + QString(" mostra %1 righe").arg(righe);
        if (v->header()->length() > v->viewport()->width())
            difetti << nome + QString(" colonne %1 in %2").arg(v->header()->length()).arg(v->viewport()->width());
        const QRect intera(g->mapTo(w, QPoint(0, 0)), g->size());
        if (parteInVista(g) != intera) difetti << nome + " in vista " + rettangolo(parteInVista(g)) + " di " + rettangolo(intera);
    }
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->height() < b->minimumSizeHint().height() / 2 || b->width() == 0))
            difetti << QString("pulsante %1 \"%2\" in %3 %4")
                           .arg(b->objectName(), b->text(), b->parentWidget()->objectName(), testo(b->size()));
    return difetti;
}

void diag(QWidget* w) {
    KvaGriglia* g = schermo::grigliaCentrale(w);
    if (!g) return;
    for (QWidget* p = g; p; p = p->parentWidget()) {
        QString l = QString("%1 %2 size %3 min %4 minHint %5 hint %6").arg(p->metaObject()->className(), p->objectName(), testo(p->size()), testo(p->minimumSize()), testo(p->minimumSizeHint()), testo(p->sizeHint()));
        if (p->layout()) {
            l += " layout";
            for (int i = 0; i < p->layout()->count(); ++i) {
                QWidget* c = p->layout()->itemAt(i)->widget();
                if (c) l += QString(" [%1 %2 min %3]").arg(c->metaObject()->className(), c->objectName(), testo(c->minimumSizeHint()));
            }
        }
        qWarning().noquote() << l;
    }
}

}  // namespace

TEST_F(FinestreNelloSchermo, OgniFinestraRegistrataSiApreNelloSchermo) {
    registraFinestreProgramma();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QStringList classi = registroFinestre().finestre();
    ASSERT_GT(classi.size(), 40);
    QStringList fuori;
    for (const QString& classe : classi) {
        QWidget* aperta = registroFinestre().apri(classe, nullptr);
        ASSERT_NE(aperta, nullptr) << classe.toStdString();
        QWidget* w = aperta->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << classe.toStdString();
        const QSize minima =
            w->minimumSize().expandedTo(w->minimumSizeHint()).grownBy(w->windowHandle()->frameMargins());
        if (!entra(minima, area)) fuori << classe + " minima " + testo(minima);
        if (!area.contains(w->frameGeometry()))
            fuori << classe + " aperta " + testo(w->frameGeometry().size()) + " in " +
                         QString("%1,%2").arg(w->frameGeometry().x()).arg(w->frameGeometry().y());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QString& d : difettiPrimaSchermata(w)) fuori << classe + " " + d;
        if (qEnvironmentVariable("KVA_DIAG").split(',').contains(classe)) diag(w);
        w->close();
        w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(fuori.isEmpty()) << "schermo " << testo(area.size()).toStdString() << "\n"
                                 << fuori.join('\n').toStdString();
}

TEST(FinestreSuSchermoPortatile, OgniFinestraEntraIn1366x768) {
    const EsitoProcessoFiglio esito = eseguiTestSuSchermo("FinestreNelloSchermo.*", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}
