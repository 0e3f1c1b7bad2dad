/*
 * Helpers that build and bind form fields on a grid, and create lookup lists from database
 * queries. The VAT number builder combines the others: it places the widgets, binds each to a
 * column through the caller's LegameCampi, then adds the upper-case conversion and the input
 * masks. Nothing is kept between calls.
 */
#include "masterdata/soggetti/CampiSoggetto.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "masterdata/soggetti/Soggetti.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace soggetti::campi {

// Each logical column takes two grid columns, label then field, so col 1 puts the box in grid
// column 3. The box carries its own text, so the label cell stays free.
QCheckBox* casella(QGridLayout* g, QWidget* parent, const char* nome, const QString& testo, int riga, int col) {
    auto* c = new QCheckBox(testo, parent);
    c->setObjectName(nome);
    g->addWidget(c, riga, col * 2 + 1);
    return c;
}

Legame& maiuscolo(Legame& legame) {
    // A null passes through untouched, because toString() would turn it into an empty string.
    return legame.convertitore([](const QVariant& v) { return v; },
                               [](const QVariant& v) { return v.isNull() ? v : QVariant(v.toString().toUpper()); });
}

void maschera(QLineEdit* edit, const QString& regola, const QString& messaggio) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(regola), edit));
    if (messaggio.isEmpty()) return;
    // With a message, each refused keystroke opens a dialog; with an empty one the character is
    // just dropped.
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [messaggio] {
        KvaMessageDialog::MessaggioDlg(messaggio, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
    });
}

void togliPrefisso(QLineEdit* edit, const QString& prefisso) {
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, prefisso] {
        const QString ripulito = senzaPrefisso(edit->text(), prefisso);
        // Setting the text from code does not emit editingFinished, so this cannot loop.
        if (ripulito != edit->text()) edit->setText(ripulito);
    });
}

CampiPartitaIva partitaIva(QGridLayout* g, QWidget* parent, LegameCampi& legami, int riga, int col) {
    auto* etichetta = new QLabel("Partita IVA", parent);
    CampiPartitaIva campi{new QLineEdit(parent), new QLineEdit(parent)};
    campi.prefisso->setObjectName("editPrefissoPiva");
    campi.numero->setObjectName("editPartitaIva");
    etichetta->setBuddy(campi.numero);
    auto* riquadro = new QHBoxLayout;
    riquadro->addWidget(campi.prefisso);
    riquadro->addWidget(campi.numero, 1);
    g->addWidget(etichetta, riga, col * 2);
    g->addLayout(riquadro, riga, col * 2 + 1);
    maiuscolo(legami.testo(campi.prefisso, "prefisso_piva").lunghezzaMassima(3).larghezzaCaratteri(4));
    legami.testo(campi.numero, "partita_iva", etichetta).lunghezzaMassima(20);
    // Lower case is let through here because the binding above converts it.
    maschera(campi.prefisso, "[a-zA-Z]*");
    // The star also accepts an empty number; typing "12A" stops at "12" with the message.
    maschera(campi.numero, "\\d*", "valore Partita Iva errato");
    return campi;
}

std::shared_ptr<ListaLookup> listaTerminiPagamento(Connection& db) {
    // The query reads one column, so its name is passed twice.
    return ListaLookup::crea(db, "SELECT codice_termine_pagamento FROM termini_pagamento ORDER BY 1",
                             "codice_termine_pagamento", "codice_termine_pagamento");
}

std::shared_ptr<ListaLookup> listaModalitaPagamento(Connection& db) {
    return ListaLookup::crea(db,
                             "SELECT codice_modalita_pagamento, descrizione_modalita_pagamento"
                             " FROM modalita_pagamenti ORDER BY codice_modalita_pagamento",
                             "codice_modalita_pagamento", "descrizione_modalita_pagamento");
}

}  // namespace soggetti::campi
