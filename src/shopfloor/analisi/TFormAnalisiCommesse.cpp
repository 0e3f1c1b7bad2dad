/*
 * Fills a master grid with the open job orders and gives each order a detail grid with its work
 * tickets, read through a callback by the order's code. The constructor binds the grid to
 * commesse_ and loads it at once. The refresh button reads the orders, runs the feasibility check
 * on them and reads them again. Row colour and icon in both grids come from the "la" value of the
 * row shown.
 */
#include "shopfloor/analisi/TFormAnalisiCommesse.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "shopfloor/analisi/analisiCommesse.h"
#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace an = analisiCommesse;

TFormAnalisiCommesse::TFormAnalisiCommesse(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormAnalisiCommesse");
    setWindowTitle("FormAnalisiCommesse");
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    auto* v = new QVBoxLayout(AreaGestione());
    auto* comandi = new QHBoxLayout;
    btnAggiornaDati = new QPushButton("Aggiornamento Dati", AreaGestione());
    btnAggiornaDati->setObjectName("btnAggiornaDati");
    btnEsci = new QPushButton("&Esci", AreaGestione());
    btnEsci->setObjectName("btnEsciAnalisi");
    comandi->addWidget(btnAggiornaDati);
    comandi->addStretch(1);
    comandi->addWidget(btnEsci);
    v->addLayout(comandi);

    const OpzioniColonna ore{.formato = {.decimali = 2}};
    gridCommesse = new KvaGriglia(AreaGestione(), "cxGridCommesse");
    gridCommesse->modello()->impostaColonne(
        {colonnaGriglia("la", "LA", 30), colonnaGriglia("codice_commessa", "Commessa", 90),
         colonnaGriglia("codice_articolo", "Codice Articolo", 100), colonnaGriglia("revisione_articolo", "Rev", 35),
         colonnaGriglia("descrizione_articolo", "Descrizione", 180),
         colonnaGriglia("quantita_totale", "Qtà Totale", 70), colonnaGriglia("quantita_prodotta", "Qtà Prodotta", 70),
         colonnaGriglia("data_avvio", "Data Avvio", 90),
         colonnaGriglia("data_chiusura_prevista", "Data Chiusura Prevista", 100),
         colonnaGriglia("data_avvio_previsto", "Data Avvio Previsto", 100),
         colonnaGriglia("ore_teoriche", "Ore Teoriche", 80, ore),
         colonnaGriglia("tempo_pianificato", "Tempo Pianificato", 80, ore),
         colonnaGriglia("tempo_lavorato", "Tempo Lavorato", 80, ore)});
    gridCommesse->modello()->impostaSolaLettura(true);
    // Style and icon are worked out from commesse_ by row number when the grid asks for them, so
    // they follow a reload with no further step.
    gridCommesse->modello()->impostaStileRiga(
        [this](int riga) { return an::stileLivello(commesse_.value(riga, "la")); });
    gridCommesse->modello()->impostaIconaColonna(
        "la", [this](int riga) { return an::iconaLivello(commesse_.value(riga, "la")); });
    // The grid keeps a pointer to the member commesse_, which is why the destructor has to detach
    // it.
    gridCommesse->impostaRowSet(&commesse_);
    gridCommesse->impostaDettaglio([this](int riga) {
        return an::leggiBolle(ConnessionePrincipale(), commesse_.at(riga, "codice_commessa").asString());
    });
    // dettaglio() is tested because it may give no grid; the ticket columns are set up only when
    // it does.
    if (KvaGriglia* d = gridCommesse->dettaglio()) {
        d->setObjectName("cxGridBolle");
        d->modello()->impostaColonne(
            {colonnaGriglia("la", "LA", 30), colonnaGriglia("codice_bolla_lavoro", "Codice Bolla Lavoro", 90),
             colonnaGriglia("fase", "Fase", 45), colonnaGriglia("codice_attivita", "Codice Attività", 80),
             colonnaGriglia("nome_attivita", "Nome Attività", 140),
             colonnaGriglia("codice_risorsa_tecnologica_associata", "Codice Risorsa Associata", 90),
             colonnaGriglia("descrizione_risorsa_tecnologica", "Nome Risorsa Tecnologica", 140),
             colonnaGriglia("quantita_totale", "Qtà Totale", 70),
             colonnaGriglia("quantita_prodotta", "Qtà Prodotta", 70),
             colonnaGriglia("ore_teoriche", "Ore teoriche", 80, ore),
             colonnaGriglia("tempo_pianificato", "Tempo Pianificato (ore)", 90, ore),
             colonnaGriglia("tempo_lavorato", "Tempo lavorato (ore)", 90, ore),
             colonnaGriglia("data_avvio", "Data Avvio", 90)});
        d->modello()->impostaSolaLettura(true);
        // The form holds no row set for the tickets, so these callbacks ask the detail grid for
        // its current one. While there is none, they give an empty style and -1 as the icon.
        d->modello()->impostaStileRiga(
            [d](int riga) { return d->rowSet() ? an::stileLivello(d->rowSet()->value(riga, "la")) : QString(); });
        d->modello()->impostaIconaColonna(
            "la", [d](int riga) { return d->rowSet() ? an::iconaLivello(d->rowSet()->value(riga, "la")) : -1; });
    }
    v->addWidget(gridCommesse, 1);
    connect(btnAggiornaDati, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { AggiornamentoDati(); }); });
    connect(btnEsci, &QPushButton::clicked, this, &QWidget::close);
    resize(1100, 650);
    CaricaElenchi();
}

// commesse_ is destroyed as soon as this body ends, while the grid, a child widget, lives on until
// the base destructor. Detaching it here keeps it from reaching a dead row set.
TFormAnalisiCommesse::~TFormAnalisiCommesse() {
    gridCommesse->impostaRowSet(nullptr);
}

// The rows are replaced through the model bound to commesse_, so that grid and row set change
// together.
void TFormAnalisiCommesse::CaricaElenchi() {
    gridCommesse->modello()->sostituisci(an::leggiCommesse(ConnessionePrincipale()));
}

// The first load makes the check run on the orders open now, not on those read when the window
// opened; the second shows what the check has changed. Repainting is off in between, so the middle
// state is not drawn.
void TFormAnalisiCommesse::AggiornamentoDati() {
    gridCommesse->setUpdatesEnabled(false);
    // The guard turns repainting on again even when a query throws; otherwise the grid would stay
    // frozen.
    const auto sblocca = qScopeGuard([this] { gridCommesse->setUpdatesEnabled(true); });
    CaricaElenchi();
    an::aggiornaFattibilita(ConnessionePrincipale(), commesse_);
    CaricaElenchi();
}

void TFormAnalisiCommesse::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // Show events also come after the window has been hidden, so the size is adapted just once and
    // later changes by the user are kept.
    if (dimensionata_) return;
    dimensionata_ = true;
    if (const QScreen* s = screen()) resize(an::dimensionePerSchermo(size(), s->size()));
}
