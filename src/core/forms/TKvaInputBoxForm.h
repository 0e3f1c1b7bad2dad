#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// Whether the input box upper-cases what is typed: one setting for the
// whole program, set by each KvaInputBox call.
namespace KvaInputBoxUnit {
inline bool Maiuscolo = false;
// What KvaInputBox answers when the user cancels.
inline const QString Annullato = QStringLiteral("KVACANCEL");
}

// The one-line input box: a label, a text box, "OK" and "Annulla".
class TKvaInputBoxForm : public QDialog {
    Q_OBJECT
public:
    TKvaInputBoxForm(const QString& Titolo, const QString& Etichetta, const QString& Predefinito,
                     QWidget* owner = nullptr);

    // What the call answers for a dialog that ended with `esito`.
    QString Risultato(int esito) const;

    QLabel* lblTestoInput;
    QLineEdit* editInput;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
};

// Asks for one line of text (request "input_box" of the dialog seam: titolo,
// testo = the label, valori "predefinito" and "maiuscolo"; the answer is the
// text, or nothing for "Annulla"). Returns the text, or "KVACANCEL" when
// cancelled, also when a default text was given.
QString KvaInputBox(const QString& Titolo, const QString& Etichetta, const QString& Predefinito,
                    bool Maiuscolo);
