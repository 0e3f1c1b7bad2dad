#include "core/KvaApplication.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include "core/KvaMessageDialog.h"
#include "core/Schermo.h"
#include "db/Connection.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTabBar>
#include <QTranslator>
#include <algorithm>
#include <ctime>

namespace {

// Runs before QApplication's constructor: nothing of Qt has read the
// machine's zone yet, and libc's local time follows TZ after tzset().
int& nelFusoDellaSessione(int& argc) {
    qputenv("TZ", Connection::FusoOrarioSessione);
    tzset();
    return argc;
}

// After the window's own showEvent, before it appears.
void adattaAlloSchermo(QObject* oggetto) {
    auto* w = qobject_cast<QWidget*>(oggetto);
    if (!w || !w->isWindow()) return;
    const Qt::WindowType tipo = w->windowType();
    if (tipo == Qt::Window || tipo == Qt::Dialog) schermo::adattaFinestra(w);
}

// Before a control is first laid out, what could widen its window past the
// screen is bounded: tabs that do not fit scroll behind the bar's arrows,
// whole; a combo box asks for room for a code or a short name, not for its
// longest entry (the list it opens shows entries whole), or for the
// characters its window asked, unless its window chose its width.
constexpr int CaratteriCombo = 12;

void controlliContenuti(QObject* oggetto) {
    if (auto* barra = qobject_cast<QTabBar*>(oggetto)) {
        barra->setUsesScrollButtons(true);
        barra->setElideMode(Qt::ElideNone);
    } else if (auto* data = qobject_cast<QDateTimeEdit*>(oggetto)) {
        KvaEditData::digitazioneIntera(data);
    } else if (auto* combo = qobject_cast<QComboBox*>(oggetto)) {
        // A minimum of its own, which layouts take over the combo's hint; its
        // preferred width stays that of its entries.
        if (combo->minimumWidth() > 0) return;
        QStyleOptionComboBox opzioni;
        opzioni.initFrom(combo);
        const int caratteri = std::max(CaratteriCombo, combo->minimumContentsLength());
        const QSize testo(combo->fontMetrics().horizontalAdvance(QLatin1Char('x')) * caratteri,
                          combo->fontMetrics().height());
        combo->setMinimumWidth(
            combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opzioni, testo, combo).width());
    }
}

void traduzioniQt(QCoreApplication* app) {
    auto* traduzioni = new QTranslator(app);
    if (traduzioni->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traduzioni);
}

// The file list's "Date Modified" column in the application's language.
class DateDeiFile : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& indice, int ruolo) const override {
        auto* file = qobject_cast<QFileSystemModel*>(sourceModel());
        if (ruolo != Qt::DisplayRole || indice.column() != 3 || !file)
            return QIdentityProxyModel::data(indice, ruolo);
        const QDateTime modificato = file->lastModified(mapToSource(indice));
        return modificato.isValid() ? QLocale().toString(modificato, QStringLiteral("d MMM yyyy HH:mm")) : QVariant();
    }
};

}  // namespace

void KvaApplication::impostaDialogoFile(QFileDialog& dialogo) {
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setProxyModel(new DateDeiFile(&dialogo));
}

KvaApplication::KvaApplication(int& argc, char** argv) : QApplication(nelFusoDellaSessione(argc), argv) {
    setApplicationName("Kanvatra One");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    traduzioniQt(this);
}

bool KvaApplication::notify(QObject* destinatario, QEvent* evento) {
    try {
        if (evento->type() == QEvent::Polish) controlliContenuti(destinatario);
        schermo::annotaInput(destinatario, evento);
        if (evento->type() != QEvent::Show || evento->spontaneous()) return QApplication::notify(destinatario, evento);
        const QPointer<QObject> mostrato(destinatario);
        const bool esito = QApplication::notify(destinatario, evento);
        if (mostrato) adattaAlloSchermo(mostrato);
        return esito;
    } catch (...) {
        if (MDPrincipale)
            MDPrincipale->ApplicationException(std::current_exception());
        else
            KvaMessageDialog::MessaggioDlg("Errore durante l'avvio del programma", 2, 4);
        return false;
    }
}
