/*
 * Builds a window with a grid of job orders on one tab and the details of a single job order on
 * another. Calcola refills the grid from the database, and the button on a row then runs
 * CalcolaCommessa, which loads that row's times tree and tickets. The grids are bound by pointer
 * to commesse_ and bolle_, so new rows go in through the grid's model while the methods read them
 * back from the members. Moving to another row empties the details, which stay empty until
 * CalcolaCommessa runs again.
 */
#include "shopfloor/analisi/TFormRiepilogoTempi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/Immagini.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/analisi/riepilogoCommesse.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rc = riepilogoCommesse;
namespace Dlg = KvaMessageDialog;

TFormRiepilogoTempi::TFormRiepilogoTempi(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormRiepilogoTempi");
    setWindowTitle("Riepilogo Tempi");
    // The inherited actions for creating, saving, deleting, printing and cancelling are hidden,
    // since nothing in this window can be edited.
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    auto* v = new QVBoxLayout(AreaGestione());
    auto* comandi = new QHBoxLayout;
    edAnnoEsercizio = new QSpinBox(AreaGestione());
    edAnnoEsercizio->setObjectName("edAnnoEsercizio");
    edAnnoEsercizio->setRange(1900, 9999);
    ckSoloSignificative = new QCheckBox("Solo Significative", AreaGestione());
    ckSoloSignificative->setObjectName("ckSoloSignificative");
    ckSoloSignificative->setChecked(true);
    btnCalcola = new QPushButton("Calcola", AreaGestione());
    btnCalcola->setObjectName("btnCalcola");
    comandi->addWidget(new QLabel("Anno di Esercizio", AreaGestione()));
    comandi->addWidget(edAnnoEsercizio);
    comandi->addWidget(ckSoloSignificative);
    comandi->addWidget(btnCalcola);
    comandi->addStretch(1);
    v->addLayout(comandi);

    pcPagine = new QTabWidget(AreaGestione());
    pcPagine->setObjectName("pcPagine");
    // Builds a duration column by adding "_hms" to the field name: "tempo_standard" is shown
    // through the field "tempo_standard_hms". The rows must therefore carry the suffixed field as
    // well as the plain one.
    auto durata = [](const char* campo, const char* titolo) {
        return colonnaGriglia(QString(campo) + "_hms", titolo, 100);
    };
    gridCommesse = new KvaGriglia(pcPagine, "cxGridCommesse");
    gridCommesse->modello()->impostaColonne(
        {colonnaGriglia("codice_commessa", "Commessa", 90), colonnaGriglia("legame_prodotti", "Legame", 50),
         colonnaGriglia("rilevazione_tempi_non_significativa", "Non Sign.", 50),
         colonnaGriglia("revisione_articolo", "Rev", 35), colonnaGriglia("data_avvio", "Data Avvio", 90),
         colonnaGriglia("quantita_totale", "Qta Totale", 70), colonnaGriglia("quantita_prodotta", "Prodotta", 70),
         colonnaGriglia("chiusa", "Chiusa", 50), colonnaGriglia("calc", "Calc", 45),
         durata("tempo_standard", "Tempo Standard"),
         durata("totale_tempo_lavorazioni", "Tot. Tempo Commessa"),
         durata("tempo_effettivo_risorsa_umana", "Tot. Effettivo Commessa"),
         durata("totale_tempo_sospensioni", "Tot. Tempo Sospensioni"),
         durata("tempo_effettivo_sospensione", "Tot. effettivo Sospensioni"),
         colonnaGriglia("codice_classe_articolo", "Classe", 70),
         colonnaGriglia("codice_categoria_articolo", "Categoria Articolo", 90),
         colonnaGriglia("id_ppp", "Id PPP", 60), colonnaGriglia("famiglia", "Famiglia", 90, {.visibile = false}),
         colonnaGriglia("categoria_merceologica", "Categoria Merceologica", 90, {.visibile = false}),
         colonnaGriglia("pianificato", "Pian.", 40, {.visibile = false}),
         colonnaGriglia("categoria_omogenea", "Categoria Omogenea", 120),
         colonnaGriglia("marca_articolo", "Marca", 90), colonnaGriglia("codice_articolo", "Articolo", 90)});
    gridCommesse->modello()->impostaSolaLettura(true);
    // The grid gets the address of the member, so commesse_ must outlive this binding; the
    // destructor undoes it before the member goes away.
    gridCommesse->impostaRowSet(&commesse_);
    gridCommesse->raggruppa({"categoria_omogenea", "marca_articolo", "codice_articolo"});
    // The handler receives a row index that is used directly on commesse_. It goes through
    // eseguiProtetto, as the "Calc" and "Calcola" buttons do, and the index is captured by value.
    pulsanteCella::ImpostaColonna(
        gridCommesse, "codice_commessa", [this](int riga) { eseguiProtetto([=, this] { ApriCommessa(riga); }); }, true);
    pulsanteCella::ImpostaColonna(
        gridCommesse, "calc", [this](int riga) { eseguiProtetto([=, this] { CalcolaCommessa(riga); }); }, false, "Calc");
    pcPagine->addTab(gridCommesse, "Riepilogo Tempi Commesse ");

    auto* dettagli = new QWidget(pcPagine);
    auto* vd = new QVBoxLayout(dettagli);
    tlAlbero = new QTreeWidget(dettagli);
    tlAlbero->setObjectName("tlAlbero");
    tlAlbero->setHeaderLabels({"Codice", "Descrizione", "Fase", "Tempo Standard", "Tempo Effettivo Risorsa Umana",
                               "Tempo Effettivo Sospensione", "Tempo Netto Lavorazione", "Tempo Netto Sospensione",
                               "% Uomo Utilizzata"});
    gridBolle = new KvaGriglia(dettagli, "cxGridBolle");
    gridBolle->modello()->impostaColonne(
        {colonnaGriglia("codice_bolla_lavoro", "Bolla Lavoro", 90), colonnaGriglia("fase", "Fase", 45),
         colonnaGriglia("data_inizio", "Data inizio", 90), colonnaGriglia("data_fine", "Data fine", 90),
         colonnaGriglia("codice_attivita", "Codice attività", 90),
         colonnaGriglia("quantita_prodotta_bolla", "Quantità prodotta", 80),
         durata("tempo_standard", "Tempo Standard Bolla"), durata("totale_tempo_lavorazioni", "Totale tempo bolla"),
         durata("tempo_effettivo_risorsa_umana", "Totale tempo Effettivo "),
         durata("totale_tempo_sospensioni", "Totale tempo sospensioni"),
         durata("tempo_effettivo_sospensione", "Totale effettivo sospensione"),
         colonnaGriglia("media_percentuale_utilizzo_uomo", "% uomo utilizzata", 80)});
    gridBolle->modello()->impostaSolaLettura(true);
    gridBolle->impostaRowSet(&bolle_);
    vd->addWidget(tlAlbero, 2);
    vd->addWidget(gridBolle, 1);
    pcPagine->addTab(dettagli, "Dettagli per commessa");
    v->addWidget(pcPagine, 1);

    connect(btnCalcola, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { Calcola(); }); });
    // Details belong to the row they were calculated for, so they are emptied as soon as the
    // current row changes. Without this the second tab would show one job order's tree while the
    // grid stands on another.
    connect(gridCommesse, &KvaGriglia::rigaCorrenteCambiata, this, [this] { svuotaDettagli(); });
    // The year is only proposed here. No rows are read until "Calcola" is pressed, which takes the
    // year and the check box as they stand then.
    edAnnoEsercizio->setValue(KvaDBUtils::GetAnnoEsercizio(ConnessionePrincipale()));
    resize(1200, 750);
}

// The RowSet members are destroyed before the base class deletes the child grids, so the grids
// must let go of them here. The signals are disconnected first, so that detaching the rows cannot
// call svuotaDettagli on a window that is being torn down.
TFormRiepilogoTempi::~TFormRiepilogoTempi() {
    gridCommesse->disconnect(this);
    gridCommesse->impostaRowSet(nullptr);
    gridBolle->impostaRowSet(nullptr);
}

void TFormRiepilogoTempi::Calcola() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on each way out, including an exception from the query;
    // otherwise the wait cursor would stay on for the whole application.
    const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    gridCommesse->modello()->sostituisci(
        rc::leggiTempi(ConnessionePrincipale(), edAnnoEsercizio->value(), ckSoloSignificative->isChecked()));
    gridCommesse->espandiTutto();
}

// Empties the tree widget, its rows and the ticket grid together, so the three stay in step. The
// empty ticket set is built with the present columns of bolle_, so the grid loses its rows but not
// its field layout.
void TFormRiepilogoTempi::svuotaDettagli() {
    tlAlbero->clear();
    albero_ = RowSet();
    gridBolle->modello()->sostituisci(RowSet(bolle_.colonne()));
}

// Fills the details tab for one row of commesse_. An index outside the rows, such as -1, is
// ignored.
void TFormRiepilogoTempi::CalcolaCommessa(int riga) {
    if (riga < 0 || riga >= commesse_.rowCount()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const QString commessa = commesse_.at(riga, "codice_commessa").asString();
    Connection& db = ConnessionePrincipale();
    // Emptying comes before the queries, so if one of them throws, the previous job order's
    // details are not left on show.
    svuotaDettagli();
    albero_ = rc::leggiAlberoTempi(db, commessa);
    // Maps id_nodo to the item already made for it, so that children find their parent in a single
    // pass. A parent must come before its children in the rows: with node 1 read first, a row with
    // id_nodo 2 and id_nodo_padre 1 hangs under it. A parent not yet in the map gives a null
    // pointer, and the node becomes a top-level one.
    QHash<int, QTreeWidgetItem*> nodi;
    for (int i = 0; i < albero_.rowCount(); ++i) {
        QTreeWidgetItem* padre = nodi.value(albero_.at(i, "id_nodo_padre").asInteger());
        auto* n = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(tlAlbero);
        n->setText(0, albero_.at(i, "codice").asString());
        // The node's picture is its kind's in the bill-of-materials list.
        const int tipo = albero_.value(i, "tipo_codice").isNull() ? -1 : albero_.at(i, "tipo_codice").asInteger();
        n->setIcon(0, immagini::Distinta(tipo));
        // The kind is kept on the item as data, with -1 standing for a null tipo_codice.
        n->setData(0, Qt::UserRole, tipo);
        n->setText(1, albero_.at(i, "descrizione").asString());
        n->setText(2, albero_.at(i, "fase").asString());
        // The five durations fill columns 3 to 7 in the order of the header labels, which leaves c
        // at 8 for the percentage. A field added to this list needs a label at the same place.
        int c = 3;
        for (const char* campo : {"tempo_standard", "tempo_effettivo_risorsa_umana", "tempo_effettivo_sospensione",
                                  "tempo_netto_lavorazione", "tempo_netto_sospensione"})
            n->setText(c++, rc::formatoDurata(albero_.value(i, campo)));
        n->setText(c, albero_.at(i, "percentuale_uomo_utilizzata").asString());
        nodi.insert(albero_.at(i, "id_nodo").asInteger(), n);
    }
    tlAlbero->expandAll();
    pcPagine->setCurrentIndex(1);
    // An empty tree brings a warning but does not end the method: the tickets are still read and
    // shown below.
    if (albero_.isEmpty())
        Dlg::MessaggioDlg("Valorizzazione non riuscita, controllare chiusura Commessa", Dlg::TipoAttenzione, Dlg::Ok);
    gridBolle->modello()->sostituisci(rc::leggiBolle(db, commessa));
}

// Opens the job order's own window and moves it to the code in this row. If the registry gives
// back nothing that is a TFormGestione, the cast yields null and nothing happens.
void TFormRiepilogoTempi::ApriCommessa(int riga) {
    if (riga < 0 || riga >= commesse_.rowCount()) return;
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormCommesse", this))) {
        f->show();
        f->PosizionaSuRecord("codice_commessa", commesse_.at(riga, "codice_commessa").asString(), 2);
    }
}

void TFormRiepilogoTempi::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // Sizing and the choice of the first tab happen on the first show alone. Later shows leave the
    // size and the tab as they were.
    if (dimensionata_) return;
    dimensionata_ = true;
    dimensionaAllaPrimaApertura(0.9);
    pcPagine->setCurrentIndex(0);
}
