/*
 * Builds a small modal form in code and converts its quantities between text and Decimal. The
 * constructor creates the widgets and keeps them in the public pointers. The caller then sets the
 * ordered quantity through ImpostaQuantita, runs the dialog and calls QuantitaDaEvadere.
 */
#include "purchasing/evasione/TFormEvadiRiga.h"
#include "core/grid/Formati.h"
#include "db/Errors.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormEvadiRiga::TFormEvadiRiga(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormEvadiRiga");
    setWindowTitle("Evasione Ordine Cliente");
    auto* layout = new QVBoxLayout(this);
    auto etichetta = [this](const char* nome) {
        auto* l = new QLabel(this);
        l->setObjectName(nome);
        return l;
    };
    labelCodice = etichetta("labelCodice");
    labelTesto = etichetta("labelTesto");
    labelTesto->setWordWrap(true);
    labelTesto->setMinimumWidth(260);
    labelUM = etichetta("labelUM");
    layout->addWidget(labelCodice);
    layout->addWidget(labelTesto);

    auto* campi = new QFormLayout;
    editQtaOrdine = new QLineEdit(this);
    editQtaOrdine->setObjectName("editQtaOrdine");
    editQtaOrdine->setReadOnly(true);
    editQtaOrdine->setAlignment(Qt::AlignRight);
    editQtaEvadere = new QLineEdit(this);
    editQtaEvadere->setObjectName("editQtaEvadere");
    editQtaEvadere->setAlignment(Qt::AlignRight);
    auto* riga = new QHBoxLayout;
    riga->addWidget(editQtaEvadere);
    riga->addWidget(labelUM);
    campi->addRow("Q.tà in Ordine", editQtaOrdine);
    campi->addRow("Q.tà da Evadere", riga);
    layout->addLayout(campi);

    auto* pulsanti = new QHBoxLayout;
    btnOk = new QPushButton("&Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnAnnulla = new QPushButton("&Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addStretch();
    pulsanti->addWidget(btnOk);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
    // The typed text is not read on "&Ok": a bad number comes to light only when QuantitaDaEvadere
    // throws, after the dialog has closed. Escape ends with QDialog's own 0, which is neither
    // Esito value, so callers should test for EsitoOk.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(EsitoOk); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { done(EsitoAnnulla); });
}

void TFormEvadiRiga::ImpostaQuantita(const Decimal& quantita) {
    // The mask's first section starts with a space, which the trim takes off.
    editQtaOrdine->setText(formati::formattaMaschera(quantita, MascheraQuantita).trimmed());
}

Decimal TFormEvadiRiga::QuantitaDaEvadere() const {
    Decimal q;
    // Blank text returns before leggiNumero is asked, so an empty field is not an error.
    if (editQtaEvadere->text().trimmed().isEmpty()) return q;
    if (!formati::leggiNumero(editQtaEvadere->text().trimmed(), q))
        throw EKvaValidation("Quantità non valida: " + editQtaEvadere->text());
    return q;
}
