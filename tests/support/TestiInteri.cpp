/*
 * Finds captions cut short by comparing the actual width of each visible button and tab with the
 * width its text needs in the current font and style. Each shortfall becomes a line giving the
 * caption, a widget name and both widths. The window must be shown and laid out beforehand, since
 * hidden widgets are skipped.
 */
#include "support/TestiInteri.h"
#include <QAbstractButton>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>

QStringList didascalieElise(const QWidget* finestra) {
    QStringList elise;
    // A widget without an object name is reported under its nearest named ancestor.
    const auto nome = [](const QWidget* w) {
        QString n = w->objectName();
        for (const QWidget* p = w->parentWidget(); n.isEmpty() && p; p = p->parentWidget()) n = p->objectName();
        return n;
    };
    for (const QAbstractButton* b : finestra->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty() ||
            !(qobject_cast<const QPushButton*>(b) || qobject_cast<const QToolButton*>(b)))
            continue;
        if (const auto* t = qobject_cast<const QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        // A push button asks for a width of its style's beyond its caption's.
        int serve = b->sizeHint().width();
        // The smaller figure wins: with a hint of 80, text of 60, margin 6 and frame 2, the need
        // is 60 + 12 + 4 = 76, so a 78 px button passes.
        if (qobject_cast<const QPushButton*>(b))
            serve = std::min(serve, b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() +
                                        2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                                        2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
        if (b->width() < serve)
            elise << QString("pulsante \"%1\" (%2) %3 px per %4").arg(b->text(), nome(b)).arg(b->width()).arg(serve);
    }
    for (const QTabBar* barra : finestra->findChildren<QTabBar*>()) {
        if (!barra->isVisible()) continue;
        // As QTabBar sizes a tab: its text and the style's room around it.
        const int margini = barra->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, barra);
        for (int i = 0; i < barra->count(); ++i) {
            // TextShowMnemonic leaves the '&' of a shortcut out of the measured width.
            const int serve = barra->fontMetrics().size(Qt::TextShowMnemonic, barra->tabText(i)).width() + margini;
            if (barra->isTabVisible(i) && barra->tabRect(i).width() < serve)
                elise << QString("scheda \"%1\" (%2) %3 px per %4")
                             .arg(barra->tabText(i), nome(barra))
                             .arg(barra->tabRect(i).width())
                             .arg(serve);
        }
    }
    return elise;
}
