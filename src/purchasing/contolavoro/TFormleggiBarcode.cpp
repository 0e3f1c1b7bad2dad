/*
 * Builds a small modal-style entry form that turns a barcode into an article code and collects a
 * quantity beside it. Each showing resets the fields; leaving an editable field or pressing the
 * button derives the code again from the barcode text. The results stay in the fields for the
 * caller to read.
 */
#include "purchasing/contolavoro/TFormleggiBarcode.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormleggiBarcode::TFormleggiBarcode(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormleggiBarcode");
    setWindowTitle("Leggi Barcode");
    auto* v = new QVBoxLayout(this);
    auto* campi = new QFormLayout();
    auto edit = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };
    cxEditBarcode = edit("cxEditBarcode");
    cxEditCodiceArticolo = edit("cxEditCodiceArticolo");
    // Read-only because the code is always derived from the barcode.
    cxEditCodiceArticolo->setReadOnly(true);
    cxEditQuantita = edit("cxEditQuantita");
    campi->addRow("Barcode", cxEditBarcode);
    campi->addRow("Codice Articolo", cxEditCodiceArticolo);
    campi->addRow("Quantità", cxEditQuantita);
    v->addLayout(campi);
    btnAggiornaPeriodo = new QPushButton("OK", this);
    btnAggiornaPeriodo->setObjectName("btnAggiornaPeriodo");
    v->addWidget(btnAggiornaPeriodo);
    for (QLineEdit* e : {cxEditBarcode, cxEditQuantita}) {
        connect(e, &QLineEdit::textEdited, e, [e](const QString& testo) {
            // setText does not emit textEdited, so the handler can't call itself. It does move the
            // cursor to the end, hence the saved position.
            if (testo == testo.toUpper()) return;
            const int cursore = e->cursorPosition();
            e->setText(testo.toUpper());
            e->setCursorPosition(cursore);
        });
        connect(e, &QLineEdit::editingFinished, this, [this] { cxEditBarcodeExit(); });
    }
    connect(btnAggiornaPeriodo, &QPushButton::clicked, this, [this] {
        // Derives the code once more before closing, so the caller gets one that matches the
        // barcode.
        cxEditBarcodeExit();
        accept();
    });
}

// For example, "ABX12" gives "X12", while "AB" gives an empty code.
QString TFormleggiBarcode::articoloDaBarcode(const QString& barcode) {
    return barcode.size() <= 2 ? QString() : barcode.mid(2);
}

void TFormleggiBarcode::FormShow() {
    cxEditBarcode->clear();
    // A reading is never handed on twice: the last code goes with the barcode.
    cxEditCodiceArticolo->clear();
    cxEditQuantita->setText("0");
    cxEditBarcode->setFocus();
}

void TFormleggiBarcode::cxEditBarcodeExit() {
    cxEditCodiceArticolo->setText(articoloDaBarcode(cxEditBarcode->text()));
}

void TFormleggiBarcode::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    FormShow();
}
