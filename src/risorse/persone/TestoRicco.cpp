/*
 * Carries text between a stored column and its editor, with valore as the single reading path that
 * collega uses on each change.
 */
#include "risorse/persone/TestoRicco.h"
#include <QSignalBlocker>
#include <QTextEdit>

namespace testoRicco {

void mostra(QTextEdit* edit, const QVariant& valore) {
    QSignalBlocker blocco(edit);
    const QString testo = valore.isNull() ? QString() : valore.toString();
    if (Qt::mightBeRichText(testo))
        edit->setHtml(testo);
    else
        edit->setPlainText(testo);
}

QVariant valore(const QTextEdit* edit) {
    if (edit->toPlainText().trimmed().isEmpty()) return QVariant();
    return edit->toHtml();
}

void collega(QTextEdit* edit, std::function<void(const QVariant&)> scrivi) {
    // Passing edit as context ends the connection when the editor is destroyed.
    QObject::connect(edit, &QTextEdit::textChanged, edit, [edit, scrivi] { scrivi(valore(edit)); });
}

}  // namespace testoRicco
