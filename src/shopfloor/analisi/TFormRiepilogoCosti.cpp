/*
 * Reads the closed job orders' unit costs for a fiscal year and shows them in a read-only grid,
 * grouped from homogeneous category down to article. Calcola is the one way in for data: the first
 * show and both buttons go through it, and it takes year, filter and threshold from the controls.
 * The constructor must therefore have set the year before the window is shown. The button in the
 * order's cell leads to ApriCommessa, which opens the job order window on that order.
 */
#include "shopfloor/analisi/TFormRiepilogoCosti.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/Immagini.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/analisi/riepilogoCommesse.h"
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

namespace rc = riepilogoCommesse;

TFormRiepilogoCosti::TFormRiepilogoCosti(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormRiepilogoCosti");
    setWindowTitle("Riepilogo Costi");
    // Closing the window deletes it, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* centro = new QWidget(this);
    setCentralWidget(centro);
    auto* v = new QVBoxLayout(centro);
    auto* comandi = new QHBoxLayout;
    edAnnoEsercizio = new QSpinBox(centro);
    edAnnoEsercizio->setObjectName("edAnnoEsercizio");
    // The range has to come before the year is set: a QSpinBox clamps to its range, by default 0
    // to 99, and would turn 2024 into 99.
    edAnnoEsercizio->setRange(1900, 9999);
    ckSoloSignificative = new QCheckBox("Solo Significative", centro);
    ckSoloSignificative->setObjectName("ckSoloSignificative");
    ckSoloSignificative->setChecked(true);
    edSoglia = new QDoubleSpinBox(centro);
    edSoglia->setObjectName("edSoglia");
    edSoglia->setRange(0, 100);
    edSoglia->setValue(50);
    btnCalcola = new QPushButton("Calcola", centro);
    btnCalcola->setObjectName("btnCalcola");
    btnMostra = new QPushButton("Mostra", centro);
    btnMostra->setObjectName("btnMostra");
    comandi->addWidget(new QLabel("Anno di Esercizio", centro));
    comandi->addWidget(edAnnoEsercizio);
    comandi->addWidget(ckSoloSignificative);
    comandi->addWidget(btnCalcola);
    comandi->addWidget(new QLabel("Soglia di Attenzione", centro));
    comandi->addWidget(edSoglia);
    comandi->addWidget(btnMostra);
    comandi->addStretch(1);
    v->addLayout(comandi);

    const OpzioniColonna costo{.formato = {.maschera = "€ 0.00##;-€ 0.00##"}};
    // Unit costs are averaged over the orders, as their sum would mean nothing. The standard
    // labour cost uses the format without a summary.
    const OpzioniColonna media{.formato = {.maschera = "€ 0.00##;-€ 0.00##"}, .somma = TipoSomma::Media};
    ColonnaGriglia standardMo = colonnaGriglia("costo_standard_mo", "Std MO", 90, costo);
    standardMo.stile = "cxStyleColonnaStandard";
    gridCommesse = new KvaGriglia(centro, "cxGridCosti");
    gridCommesse->modello()->impostaColonne(
        {colonnaGriglia("codice_commessa", "Commessa", 90), colonnaGriglia("legame_prodotti", "Legame", 50),
         colonnaGriglia("rilevazione_tempi_non_significativa", "Non Sign.", 50),
         colonnaGriglia("revisione_articolo", "Rev", 35), colonnaGriglia("marca_articolo", "Marca", 90),
         colonnaGriglia("data_avvio", "Data Avvio", 90), colonnaGriglia("quantita_totale", "Qta Totale", 70),
         colonnaGriglia("quantita_prodotta", "Prodotta", 70), colonnaGriglia("chiusa", "Chiusa", 50),
         colonnaGriglia("costo_mo_unitario", "Costo MO", 90, media),
         standardMo, colonnaGriglia("warning", "Att", 35),
         colonnaGriglia("costo_mp_unitario", "Costo MP", 90, media),
         colonnaGriglia("costo_ohv_unitario", "Costo OHV", 90, media),
         colonnaGriglia("costo_ohf_unitario", "Costo OHF", 90, media),
         colonnaGriglia("codice_classe_articolo", "Classe", 70),
         colonnaGriglia("codice_categoria_articolo", "Categoria Articolo", 90),
         colonnaGriglia("id_ppp", "Id PPP", 60), colonnaGriglia("pianificato", "Pian.", 40, {.visibile = false}),
         colonnaGriglia("categoria_omogenea", "Categoria Omogenea", 120),
         colonnaGriglia("categoria_merceologica", "Categoria Merceologica", 120),
         colonnaGriglia("famiglia", "Famiglia", 90), colonnaGriglia("codice_articolo", "Articolo", 90)});
    gridCommesse->modello()->impostaSolaLettura(true);
    // The null test comes first, so a missing warning is not read as a number. Only the value 1
    // gives the icon; the rest give -1.
    gridCommesse->modello()->impostaIconaColonna("warning", [this](int riga) {
        return !commesse_.value(riga, "warning").isNull() && commesse_.at(riga, "warning").asInteger() == 1
                   ? immagini::Attenzione
                   : -1;
    });
    gridCommesse->impostaRowSet(&commesse_);
    // The order of the fields is the nesting, outermost first: changing it changes the groups the
    // averages are seen in.
    gridCommesse->raggruppa({"categoria_omogenea", "categoria_merceologica", "famiglia", "codice_articolo"});
    v->addWidget(gridCommesse, 1);

    connect(btnCalcola, &QPushButton::clicked, this, [this] { Calcola(); });
    connect(btnMostra, &QPushButton::clicked, this, [this] { Calcola(); });
    pulsanteCella::ImpostaColonna(gridCommesse, "codice_commessa", [this](int riga) { ApriCommessa(riga); }, true);
    // The starting year comes from the database and must be in place before showEvent runs the
    // first Calcola.
    edAnnoEsercizio->setValue(KvaDBUtils::GetAnnoEsercizio(ConnessionePrincipale()));
    resize(1200, 750);
}

// The grid outlives commesse_, a member, by the rest of the destruction, so it is detached first.
TFormRiepilogoCosti::~TFormRiepilogoCosti() { gridCommesse->impostaRowSet(nullptr); }

// The controls are read on each call and nothing listens to their changes: a new year or threshold
// takes effect only when a button is pressed.
void TFormRiepilogoCosti::Calcola() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on a thrown error too; override cursors stack up, so each set needs its
    // restore.
    const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    gridCommesse->modello()->sostituisci(rc::leggiCosti(ConnessionePrincipale(), edAnnoEsercizio->value(),
                                                        ckSoloSignificative->isChecked(),
                                                        Decimal::fromDouble(edSoglia->value())));
    // Groups are built from the row values, so they are expanded after the new rows are in.
    gridCommesse->espandiTutto();
}

// A row outside the row set is ignored. If the registry gives no window, or one that is not a
// TFormGestione, the cast yields null and nothing opens.
void TFormRiepilogoCosti::ApriCommessa(int riga) {
    if (riga < 0 || riga >= commesse_.rowCount()) return;
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormCommesse", this))) {
        f->show();
        f->PosizionaSuRecord("codice_commessa", commesse_.at(riga, "codice_commessa").asString(), 2);
    }
}

void TFormRiepilogoCosti::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    if (caricata_) return;
    // Set before the read, so a query that fails is not run again at the next show; the buttons
    // can still repeat it.
    caricata_ = true;
    Calcola();
}
