// The attribute panel of the order window: the values a line's article
// category asks for, kept in the order's cached attribute rows.
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/TMDPrincipale.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// Builds a hidden panel over the order's lines and runs its edit cycle. Clicking a line's
// "attributi_riga" cell loads that line's attributes into elencoAttributi_, a working set shown by
// the panel's grid. Conferma passes the set to ordini::confermaAttributi, then closes through the
// same method as Annulla, which empties it. rigaAttributi_ ties the panel to its line and is -1
// while the panel is closed. gridRighe and dpCorpoOrdine must exist before creaAttributi runs.
void TFormOrdiniCliente::creaAttributi() {
    gestioneAttributi_ = ordini::gestioneAttributi(ConnessionePrincipale());
    KvaRowSetModel* m = gridRighe->modello();
    m->modificaColonna(m->colonnaDi("attributi_riga"), [this](ColonnaGriglia& c) { c.visibile = gestioneAttributi_; });
    // The column's cell opens the panel, in the detail view only.
    connect(gridRighe->vista(), &QTreeView::clicked, this, [this](const QModelIndex& indice) {
        KvaRowSetModel* modello = gridRighe->modello();
        if (!gestioneAttributi_ || !dati_.vistaDettagli ||
            modello->colonna(indice.column()).campo != QLatin1String("attributi_riga"))
            return;
        // ApriPannelloAttributi indexes dati_.righe, so the view's index is first turned into a
        // source row.
        eseguiProtetto([&] { ApriPannelloAttributi(gridRighe->rigaSorgente(indice)); });
    });

    auto* pannello = new QFrame(dpCorpoOrdine);
    pnlAttributi = pannello;
    pannello->setObjectName("pnlAttributi");
    pannello->setFrameShape(QFrame::StyledPanel);
    pannello->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(pannello);
    v->addWidget(new QLabel("Attributi della riga", pannello));
    gridAttributi = new KvaGriglia(pannello, "gridAttributi");
    v->addWidget(gridAttributi, 1);
    auto* pulsanti = new QHBoxLayout;
    btnConfermaAttributi = new QPushButton("Conferma", pannello);
    btnConfermaAttributi->setObjectName("btnConfermaAttributi");
    btnAnnullaAttributi = new QPushButton("Annulla", pannello);
    btnAnnullaAttributi->setObjectName("btnAnnullaAttributi");
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnConfermaAttributi);
    pulsanti->addWidget(btnAnnullaAttributi);
    v->addLayout(pulsanti);
    pannello->hide();

    // The grid gets the member's address, so later loads assign into elencoAttributi_ and call
    // aggiorna() instead of binding a new set.
    gridAttributi->impostaRowSet(&elencoAttributi_);
    gridAttributi->modello()->impostaColonne({
        colonnaGriglia("codice_attributo", "Attributo", 100),
        colonnaGriglia("descrizione_attributo", "Descrizione", 200),
        colonnaGriglia("numerico", "Numerico", 60),
        colonnaGriglia("codice_unita_misura", "UM", 50),
        colonnaGriglia("obbligatorio", "Obbligatorio", 70),
        colonnaGriglia("valore_attributo", "Valore", 150, {.modificabile = true}),
    });
    connect(btnConfermaAttributi, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { btnConfermaAttributiClick(); }); });
    connect(btnAnnullaAttributi, &QPushButton::clicked, this, [this] { btnAnnullaAttributiClick(); });
}

void TFormOrdiniCliente::ApriPannelloAttributi(int riga) {
    if (riga < 0 || riga >= dati_.righe.rowCount() || !dati_.vistaDettagli) return;
    rigaAttributi_ = riga;
    // The assignment replaces the whole set: opening another line without Conferma drops the
    // values typed for the previous one.
    elencoAttributi_ = ordini::attributiRiga(ConnessionePrincipale(), dati_, riga);
    gridAttributi->modello()->aggiorna();
    // The panel is in no layout, so its place is worked out at each opening: an 800 x 600 area
    // gives a 720 x 520 panel.
    pnlAttributi->setGeometry(dpCorpoOrdine->rect().adjusted(40, 40, -40, -40));
    pnlAttributi->show();
    pnlAttributi->raise();
}

void TFormOrdiniCliente::btnConfermaAttributiClick() {
    if (rigaAttributi_ < 0 || rigaAttributi_ >= dati_.righe.rowCount()) return;
    ConfermaControlloAttivo();
    ordini::confermaAttributi(dati_, rigaAttributi_, elencoAttributi_);
    // Must run before the panel is closed below, because closing sets rigaAttributi_ back to -1.
    gridRighe->modello()->rigaCambiata(rigaAttributi_);
    ImpostaDatiModificati();
    btnAnnullaAttributiClick();
}

void TFormOrdiniCliente::btnAnnullaAttributiClick() {
    if (!pnlAttributi) return;   // an order loaded while the window is being built
    // With -1 here, a further Conferma stops at its range check.
    rigaAttributi_ = -1;
    elencoAttributi_ = RowSet();
    gridAttributi->modello()->aggiorna();
    pnlAttributi->hide();
}
