/*
 * Shows the articles preformed from one article in an editable grid and hands their changes to the
 * article's save. Carica fills two row sets: the rows, which the grid edits through a pointer, and
 * the articles to choose from, which the cell delegate reads. Adding a row or choosing an article
 * changes only the cached rows; the part built by parteSalvataggio validates them and then commits
 * or cancels the cache.
 */
#include "masterdata/articoli/TFramePreformaturaArticolo.h"
#include "core/Gestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/articoli/DelegatoSceltaRiga.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTreeView>

namespace pa = produzioneArticolo;

TFramePreformaturaArticolo::TFramePreformaturaArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FramePreformaturaArticolo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* riquadro = new QGroupBox(QStringLiteral("Preformatura Articolo"), this);
    auto* riga = new QHBoxLayout(riquadro);
    gridPreformature = new KvaGriglia(riquadro, QStringLiteral("gridPreformature"));
    gridPreformature->impostaRowSet(&righe_);
    gridPreformature->modello()->impostaColonne(
        {{.campo = "codice_articolo_da_preformare", .visibile = false},
         {.campo = "codice_articolo_preformato", .didascalia = "Codice Articolo Preformato", .larghezza = 160},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione Articolo Preformato", .modificabile = false,
          .larghezza = 280}});
    // The delegate keeps the address of articoli_, so Carica can assign a new list to that member
    // without setting the delegate up again. The column is looked up by field name, which needs
    // impostaColonne to have run.
    gridPreformature->vista()->setItemDelegateForColumn(
        gridPreformature->modello()->colonnaDi(QStringLiteral("codice_articolo_preformato")),
        new DelegatoSceltaRiga(&articoli_, QStringLiteral("codice_articolo"), QStringLiteral("codice_articolo"),
                               [this](int r, int a) { ScegliArticolo(r, a); }, gridPreformature));
    connect(gridPreformature->modello(), &KvaRowSetModel::datiModificati, this,
            &TFramePreformaturaArticolo::modificato);

    FrameNavBarPreformature = new TFrameNavBarGriglia(riquadro);
    FrameNavBarPreformature->setObjectName(QStringLiteral("FrameNavBarPreformature"));
    FrameNavBarPreformature->ImpostaGriglia(gridPreformature);
    for (QAction* a : {FrameNavBarPreformature->nbiStampa, FrameNavBarPreformature->nbiEsportaCSV,
                       FrameNavBarPreformature->nbiEsportaXLS, FrameNavBarPreformature->nbiAdatta})
        a->setVisible(false);
    QAction* aggiungi = FrameNavBarPreformature->nbiAggiungi;
    // Removes only the connections whose receiver is the bar itself, so a click no longer runs the
    // bar's own add. The connection below has this frame as its context and is the one that
    // answers.
    disconnect(aggiungi, &QAction::triggered, FrameNavBarPreformature, nullptr);
    connect(aggiungi, &QAction::triggered, this, [this] { eseguiGestito([this] { Aggiungi(); }); });
    riga->addWidget(gridPreformature, 1);
    riga->addWidget(FrameNavBarPreformature);
    layout->addWidget(riquadro);
}

// The grid is a child widget, destroyed by the QWidget base after the members are gone. Without
// this it would still point to a dead righe_.
TFramePreformaturaArticolo::~TFramePreformaturaArticolo() { gridPreformature->impostaRowSet(nullptr); }

void TFramePreformaturaArticolo::Carica(const QString& codiceArticolo) {
    Connection& db = ConnessionePrincipale();
    articoli_ = pa::leggiArticoliPreformabili(db);
    gridPreformature->modello()->sostituisci(pa::leggiPreformature(db, codiceArticolo));
    // Raised after both reads, so an exception during the first load leaves Aggiungi without
    // effect.
    aperta_ = true;
}

void TFramePreformaturaArticolo::Chiudi() {
    aperta_ = false;
    righe_ = RowSet();
    gridPreformature->modello()->aggiorna();
}

void TFramePreformaturaArticolo::Aggiungi() {
    if (!aperta_) return;
    const int r = gridPreformature->modello()->aggiungiRiga();
    righe_.setValue(r, "codice_articolo_da_preformare", codiceArticolo_ ? codiceArticolo_() : QString());
    gridPreformature->modello()->rigaCambiata(r);
    gridPreformature->impostaRigaCorrente(r);
}

// Both indexes must lie in 0..rowCount-1: with three articles, rigaArticolo 3 is ignored. The
// chosen code goes into the row before completaPreformatura gets that row.
void TFramePreformaturaArticolo::ScegliArticolo(int riga, int rigaArticolo) {
    if (riga < 0 || riga >= righe_.rowCount() || rigaArticolo < 0 || rigaArticolo >= articoli_.rowCount()) return;
    righe_.setValue(riga, "codice_articolo_preformato", articoli_.value(rigaArticolo, "codice_articolo"));
    pa::completaPreformatura(righe_, riga, codiceArticolo_ ? codiceArticolo_() : QString(), articoli_);
    gridPreformature->modello()->rigaCambiata(riga);
    emit modificato();
}

gestione::ParteSalvataggio TFramePreformaturaArticolo::parteSalvataggio() {
    gestione::ParteSalvataggio p = pa::parteRighe(QStringLiteral("preformatura"), &righe_, pa::sqlPreformature(),
                                                  QStringLiteral("codice_articolo_da_preformare"), {});
    p.valida = [this] { pa::validaPreformature(righe_); };
    p.conferma = [this] {
        righe_.commitUpdates();
        gridPreformature->modello()->aggiorna();
    };
    // Until the save ends in one of these two ways the edits stay pending in righe_; the grid is
    // refreshed after either.
    p.annulla = [this] {
        righe_.cancelUpdates();
        gridPreformature->modello()->aggiorna();
    };
    return p;
}
