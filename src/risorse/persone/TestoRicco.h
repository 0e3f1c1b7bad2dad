#pragma once
#include <QVariant>
#include <functional>

class QTextEdit;

// A rich-text editor bound to one text column: the windows of people and
// profiles keep duties, notes and visit reasons as rich text.
namespace testoRicco {

// Shows a stored value: HTML when it reads as rich text, plain text otherwise.
void mostra(QTextEdit* edit, const QVariant& valore);
// The value to store: NULL for an emptied editor (not the markup of an empty
// page), the HTML otherwise.
QVariant valore(const QTextEdit* edit);
// Calls `scrivi` with valore() at every user edit; edits made while `mostra`
// runs are not reported.
void collega(QTextEdit* edit, std::function<void(const QVariant&)> scrivi);

}  // namespace testoRicco
