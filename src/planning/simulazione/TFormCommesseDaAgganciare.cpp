/*
 * Shows the open job orders of one article revision in a modal list and returns the code of the
 * one picked. The caller first runs CaricaCommesse, which fills the list and tells whether there
 * is anything to choose, and then ScegliCommessa, which leaves its answer in CommessaScelta. The
 * grid works on the dialog's own row set, so the chosen row can be read back from it by index.
 */
#include "planning/simulazione/TFormCommesseDaAgganciare.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "planning/simulazione.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormCommesseDaAgganciare::TFormCommesseDaAgganciare(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormCommesseDaAgganciare"));
    setWindowTitle(QStringLiteral("Commesse da Agganciare"));
    auto* layout = new QVBoxLayout(this);
    auto* titolo = new QLabel(QStringLiteral("Commesse Attive rilevate per l'Articolo"), this);
    titolo->setObjectName(QStringLiteral("lblTitolo"));
    layout->addWidget(titolo);
    gridCommesse = new KvaGriglia(this, QStringLiteral("gridCommesse"));
    gridCommesse->impostaRowSet(&commesse_);
    gridCommesse->modello()->impostaColonne({
        colonnaGriglia("codice_commessa", "Commessa", 90),
        colonnaGriglia("codice_articolo", "Articolo", 110),
        colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 200),
        colonnaGriglia("revisione_articolo", "Revisione", 60),
        colonnaGriglia("quantita_totale", "Qta", 70),
        colonnaGriglia("quantita_prodotta", "Già Prodotta", 80),
        colonnaGriglia("codice_unita_misura", "UM", 40),
        colonnaGriglia("data_avvio", "Avviata il", 90),
        colonnaGriglia("data_avvio_previsto", "Avvio Previsto", 90),
        colonnaGriglia("data_chiusura_prevista", "Chiusura Prevista", 90),
    });
    layout->addWidget(gridCommesse, 1);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    btnAggancia = new QPushButton(QStringLiteral("Aggancia"), this);
    btnAggancia->setObjectName(QStringLiteral("btnAggancia"));
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    pulsanti->addWidget(btnAggancia);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
    connect(btnAggancia, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    resize(QSize(900, 400));
}

bool TFormCommesseDaAgganciare::CaricaCommesse(const QString& codiceArticolo, int revisioneArticolo) {
    // The rows are replaced through the model, which is bound to commesse_; the row count below
    // therefore already refers to the new result.
    gridCommesse->modello()->sostituisci(
        simulazione::CommesseDaAgganciare(ConnessionePrincipale(), codiceArticolo, revisioneArticolo));
    return commesse_.rowCount() > 0;
}

int TFormCommesseDaAgganciare::ScegliCommessa() {
    const int esito = exec();
    // The focused row may be missing, for example with an empty list. The dialog can then return
    // Accepted while CommessaScelta is empty, so callers should test the code as well as the
    // result.
    const int riga = gridCommesse->rigaCorrente();
    CommessaScelta = esito == QDialog::Accepted && riga >= 0 && riga < commesse_.rowCount()
                         ? commesse_.at(riga, "codice_commessa").asString()
                         : QString();
    return esito;
}
