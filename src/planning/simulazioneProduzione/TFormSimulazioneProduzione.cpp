/*
 * Works out what a list of articles needs and marks which needs the stock covers. Articles dragged
 * from the side registry collect in articoli_; Calcola loads their requirements into a database
 * table and reads the results into tutti_, while risultati_ holds the filtered part on screen. The
 * table has to exist before a calculation: showEvent creates it, an accepted close drops it, and
 * tabellaCreata_ records which of the two holds. Changing the filter works on tutti_ in memory,
 * without a new query.
 */
#include "planning/simulazioneProduzione/TFormSimulazioneProduzione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace spr = simulazioneProduzione;

TFormSimulazioneProduzione::TFormSimulazioneProduzione(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormSimulazioneProduzione");
    setWindowTitle("Simulazione Produzione");
    actCalcola = new QAction("Calcola", this);
    actCalcola->setObjectName("btnCalcola");
    barraGestione->insertAction(actEsci, actCalcola);
    connect(actCalcola, &QAction::triggered, this, [this] { eseguiProtetto([this] { Calcola(); }); });

    registroArticoli = aggiungiRegistro("Articoli", "dpArticoli", "FrameRegistroSpallaArticoli", Qt::RightDockWidgetArea);
    registroArticoli->Inizializza(true);
    registroArticoli->ImpostaCampi("codice_articolo,descrizione_articolo");
    registroArticoli->ImpostaTabella("articoli JOIN classi_articolo USING(codice_classe_articolo)");
    registroArticoli->ImpostaCondizioneFissa("genera_distinta = TRUE");
    registroArticoli->ImpostaOrdinamento("codice_articolo");
    registroArticoli->AggiungiColonna("codice_articolo", "Cod.Art.", true, true, 120);
    registroArticoli->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 220);
    registroArticoli->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    AssociatedRegistroPrincipale = registroArticoli;
    // Opened last, once the table, the fixed condition, the order, the columns and the filter are
    // in place.
    registroArticoli->Apri();

    auto* dock = new QDockWidget("Articoli da simulare per produzione", this);
    dock->setObjectName("dpArticoliDaSimulare");
    // Gives the row set its columns before the grid is bound to it; actNuovoExecute empties the
    // list with the same call.
    articoli_ = spr::articoliVuoti(ConnessionePrincipale());
    gridArticoli = new KvaGriglia(dock, "cxGridArticoli");
    gridArticoli->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Cod.Art.", 120), colonnaGriglia("descrizione_articolo", "Descrizione", 200),
         colonnaGriglia("revisione", "Rev", 50, {.modificabile = true}),
         colonnaGriglia("quantita", "Qta.", 60, {.modificabile = true})});
    gridArticoli->impostaRowSet(&articoli_);
    gridArticoli->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return RilascioArticoli(p); });
    dock->setWidget(gridArticoli);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    auto* v = new QVBoxLayout(AreaGestione());
    gridRisultati = new KvaGriglia(AreaGestione(), "cxGridRisultati");
    gridRisultati->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Cod.Art.", 140), colonnaGriglia("revisione_articolo", "Rev", 50),
         colonnaGriglia("quantita_necessaria", "Qta.Necessaria", 100), colonnaGriglia("giacenza_magazzino", "Giacenza", 100),
         colonnaGriglia("realizzabile", "Realizzabile", 60, {.visibile = false})});
    gridRisultati->modello()->impostaSolaLettura(true);
    gridRisultati->impostaRowSet(&risultati_);
    // The realizzabile column is hidden and is there for this choice: true gives the positive
    // style, false the negative one.
    gridRisultati->modello()->impostaStileRiga([this](int riga) {
        return risultati_.at(riga, "realizzabile").asBoolean() ? QStringLiteral("cxStyleMovimentiMagazzinoPositivi")
                                                               : QStringLiteral("cxStyleMovimentiMagazzinoNegativi");
    });
    v->addWidget(gridRisultati, 1);
    auto* filtri = new QHBoxLayout;
    ckSufficiente = new QCheckBox("Giacenza Sufficiente", AreaGestione());
    ckSufficiente->setObjectName("ckGiacenzaSufficiente");
    ckInsufficiente = new QCheckBox("Giacenza Insufficiente", AreaGestione());
    ckInsufficiente->setObjectName("ckGiacenzaInsufficiente");
    for (QCheckBox* c : {ckSufficiente, ckInsufficiente}) {
        c->setChecked(true);
        filtri->addWidget(c);
        // clicked answers the user's action and not setChecked, so code that changes a box must
        // call ApplicaFiltro itself.
        connect(c, &QCheckBox::clicked, this, [this] { ApplicaFiltro(); });
    }
    filtri->addStretch(1);
    v->addLayout(filtri);
    resize(1000, 650);
    SetStato(fgIniziale);
}

TFormSimulazioneProduzione::~TFormSimulazioneProduzione() {
    // The grids are destroyed by the base class after the row sets, so they must let go of them
    // here.
    gridArticoli->impostaRowSet(nullptr);
    gridRisultati->impostaRowSet(nullptr);
    // closeEvent lowers the flag, so after a normal close the table is not dropped twice.
    if (!tabellaCreata_) return;
    // A window freed without closing still leaves the session as it found it.
    try {
        spr::eliminaTabella(ConnessionePrincipale());
    } catch (const EDatabaseError&) {
    }
}

void TFormSimulazioneProduzione::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // A window can be shown more than once. The flag keeps the table and its rows when it is shown
    // again without a close, and lets a new one be made after a close.
    if (!tabellaCreata_) {
        spr::creaTabella(ConnessionePrincipale());
        tabellaCreata_ = true;
    }
    actElimina->setEnabled(false);
}

void TFormSimulazioneProduzione::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    // The base class may refuse the close, and the window then still needs its table. The flag is
    // lowered after the drop, so if that throws the destructor tries again.
    if (!evento->isAccepted() || !tabellaCreata_) return;
    spr::eliminaTabella(ConnessionePrincipale());
    tabellaCreata_ = false;
}

// Appends a row for each payload row that has a code, with revision 0 and quantity 1 as editable
// defaults. Three dropped rows, one without a code, add two and return true. Duplicates are not
// merged: dropping an article twice gives two rows.
bool TFormSimulazioneProduzione::RilascioArticoli(const PayloadRegistro& payload) {
    bool aggiunto = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        const QVariant codice = payload.valore(i, "codice_articolo");
        if (codice.toString().isEmpty()) continue;
        const int r = articoli_.appendRow();
        articoli_.setValue(r, "codice_articolo", codice);
        articoli_.setValue(r, "descrizione_articolo", payload.valore(i, "descrizione_articolo"));
        articoli_.setValue(r, "revisione", 0);
        articoli_.setValue(r, "quantita", 1);
        aggiunto = true;
    }
    articoli_.commitUpdates();
    gridArticoli->modello()->aggiorna();
    return aggiunto;
}

// The order matters: emptying the table first keeps a second run from building on the rows of the
// one before, and it clears the screen, so a failure while loading does not leave old results on
// view.
void TFormSimulazioneProduzione::Calcola() {
    SvuotaRisultati();
    CaricaFabbisogni();
    MostraRisultati();
    registroArticoli->setFocus();
}

void TFormSimulazioneProduzione::SvuotaRisultati() {
    spr::svuota(ConnessionePrincipale());
    // A row set without columns marks that nothing has been calculated; ApplicaFiltro tests for
    // this.
    tutti_ = RowSet();
    gridRisultati->modello()->sostituisci(RowSet());
}

void TFormSimulazioneProduzione::CaricaFabbisogni() { spr::caricaFabbisogni(ConnessionePrincipale(), articoli_); }

void TFormSimulazioneProduzione::MostraRisultati() {
    // The full set is kept beside the filtered one. If 4 of 10 results pass the filter, the grid
    // gets 4 and tutti_ keeps 10, ready for the next change of the boxes.
    tutti_ = spr::risultati(ConnessionePrincipale());
    gridRisultati->modello()->sostituisci(spr::filtra(tutti_, filtro_));
}

void TFormSimulazioneProduzione::ApplicaFiltro() {
    // The current filter is passed in as well, so the new one can depend on it and not just on the
    // two boxes.
    filtro_ = spr::filtro(ckSufficiente->isChecked(), ckInsufficiente->isChecked(), filtro_);
    // Counting columns, not rows, separates a calculation that found nothing from one not yet
    // made.
    if (tutti_.columnCount() > 0) gridRisultati->modello()->sostituisci(spr::filtra(tutti_, filtro_));
}

// Starts over with no articles and no results; the table itself and the chosen filter remain.
bool TFormSimulazioneProduzione::actNuovoExecute() {
    articoli_ = spr::articoliVuoti(ConnessionePrincipale());
    gridArticoli->modello()->aggiorna();
    SvuotaRisultati();
    return true;
}

bool TFormSimulazioneProduzione::actStampaExecute() {
    // The base class can stop the print, and the report file is then not read.
    if (!TFormGestione::actStampaExecute()) return false;
    const QString percorso = KvaDBUtils::GetPercorsoReport(spr::NomeReport);
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) throw EKvaError("Errore:report " + spr::NomeReport + " non trovato!");
    report_.CaricaDaTesto(QString::fromUtf8(file.readAll()));
    report_.ImpostaNome(QFileInfo(spr::NomeReport).completeBaseName());
    // The report gets risultati_, not tutti_, so it prints the rows the filter leaves on screen.
    report_.ImpostaDataset("frxListaArticoliPerProdotto", &risultati_);
    TFormAnteprimaReport::Mostra(report_, this);
    return true;
}
