/*
 * Asks for one line of text and returns it, or a fixed marker on cancel. The entry function stores
 * the upper-case setting, offers the question to the dialog seam and opens the window only when
 * nothing answers. While the window is open an event filter reads that shared setting at each key
 * release, so it has to be set before the window runs.
 */
#include "core/forms/TKvaInputBoxForm.h"
#include "core/Dialoghi.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TKvaInputBoxForm::TKvaInputBoxForm(const QString& Titolo, const QString& Etichetta,
                                   const QString& Predefinito, QWidget* owner)
    : QDialog(owner) {
    setObjectName("KvaInputBoxForm");
    setWindowTitle(Titolo);
    resize(417, 130);

    lblTestoInput = new QLabel(Etichetta, this);
    lblTestoInput->setObjectName("lblTestoInput");
    editInput = new QLineEdit(Predefinito, this);
    editInput->setObjectName("editInput");
    editInput->setFixedWidth(385);
    // Keys go to the text box that has the focus, so the dialog sees their release only through a
    // filter.
    editInput->installEventFilter(this);
    lblTestoInput->setBuddy(editInput);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName("btnAnnulla");
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(lblTestoInput);
    colonna->addWidget(editInput);
    colonna->addStretch();
    colonna->addLayout(pulsanti);
}

bool TKvaInputBoxForm::eventFilter(QObject* oggetto, QEvent* evento) {
    // As each letter key comes up the whole text is upper-cased; the caret
    // stays where the user left it.
    if (oggetto == editInput && evento->type() == QEvent::KeyRelease && KvaInputBoxUnit::Maiuscolo) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        // Digits, arrows and other keys start no conversion, but the next letter released converts
        // the whole text, the default text included.
        if (tasto >= Qt::Key_A && tasto <= Qt::Key_Z) {
            // setText moves the caret to the end, so its place is saved first. Typing b between A
            // and C gives "AbC" with the caret at 2; the text becomes "ABC" and the caret returns
            // to 2.
            const int cursore = editInput->cursorPosition();
            editInput->setText(editInput->text().toUpper());
            editInput->setCursorPosition(cursore);
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

// An empty text that was confirmed comes back empty, which keeps it distinct from a cancel.
QString TKvaInputBoxForm::Risultato(int esito) const {
    return esito == QDialog::Accepted ? editInput->text() : KvaInputBoxUnit::Annullato;
}

QString KvaInputBox(const QString& Titolo, const QString& Etichetta, const QString& Predefinito,
                    bool Maiuscolo) {
    // Written on each call, so a setting left by an earlier question does not carry over.
    KvaInputBoxUnit::Maiuscolo = Maiuscolo;
    RichiestaDialogo r;
    r.genere = QStringLiteral("input_box");
    r.titolo = Titolo;
    r.testo = Etichetta;
    r.valori = {{QStringLiteral("predefinito"), Predefinito}, {QStringLiteral("maiuscolo"), Maiuscolo}};
    if (const auto risposta = risposte().rispondi(r, QVariant()))
        return risposta->isNull() ? KvaInputBoxUnit::Annullato : risposta->toString();
    TKvaInputBoxForm finestra(Titolo, Etichetta, Predefinito, QApplication::activeWindow());
    return finestra.Risultato(finestra.exec());
}
