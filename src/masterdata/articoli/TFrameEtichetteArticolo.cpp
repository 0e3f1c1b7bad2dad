/*
 * Lets the user tie labels to an article revision by dragging them from a list of known labels
 * onto the article's own grid. The list is read at load time and then filtered in memory by text
 * and class. Drops and deletions change a cached row set and mark it modified; the article's save
 * writes them through parteSalvataggio, whose confirm and cancel callbacks settle the cache.
 * Loading the same article and revision again keeps changes that are still waiting.
 */
#include "masterdata/articoli/TFrameEtichetteArticolo.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include "masterdata/articoli/RegistroArticoli.h"
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pa = produzioneArticolo;
namespace Dlg = KvaMessageDialog;

// Both grids are read-only, so the article's rows change through a drop or the delete action and
// not by typing. Each grid is bound to a member row set by address.
TFrameEtichetteArticolo::TFrameEtichetteArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameEtichetteArticolo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* sinistra = new QGroupBox(QStringLiteral("Etichette"), this);
    auto* colonna = new QVBoxLayout(sinistra);
    auto* filtro = new QHBoxLayout;
    edFilter = new QLineEdit(sinistra);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    cbCodiceClasseQueryBuilder = new QComboBox(sinistra);
    cbCodiceClasseQueryBuilder->setObjectName(QStringLiteral("cbCodiceClasseQueryBuilder"));
    btnAzzeraFiltri = new QPushButton(QStringLiteral("Azzera Filtri"), sinistra);
    btnAzzeraFiltri->setObjectName(QStringLiteral("btnAzzeraFiltri"));
    filtro->addWidget(new QLabel(QStringLiteral("Filtro"), sinistra));
    filtro->addWidget(edFilter, 1);
    filtro->addWidget(cbCodiceClasseQueryBuilder);
    filtro->addWidget(btnAzzeraFiltri);
    colonna->addLayout(filtro);
    gridListaEtichette = new KvaGriglia(sinistra, QStringLiteral("gridListaEtichette"));
    gridListaEtichette->impostaRowSet(&listaFiltrata_);
    gridListaEtichette->modello()->impostaSolaLettura(true);
    gridListaEtichette->modello()->impostaColonne(
        {{.campo = "querybuilder_name", .didascalia = "Nome Etichetta", .larghezza = 250},
         {.campo = "codice_classe_querybuilder", .visibile = false}});
    // The name given here has to match the object name that rilascioEtichetta checks, and the
    // label's name is the field it reads from the drag.
    gridListaEtichette->impostaTrascinamento(QStringLiteral("gridListaEtichette"),
                                             {QStringLiteral("querybuilder_name")});
    colonna->addWidget(gridListaEtichette, 1);
    connect(edFilter, &QLineEdit::textChanged, this, [this] { ApplicaFiltro(); });
    connect(cbCodiceClasseQueryBuilder, &QComboBox::currentIndexChanged, this, [this] { ApplicaFiltro(); });
    connect(btnAzzeraFiltri, &QPushButton::clicked, this, [this] { AzzeraFiltri(); });

    auto* destra = new QGroupBox(QStringLiteral("Etichette Articolo"), this);
    auto* colonnaArticolo = new QVBoxLayout(destra);
    gridEtichettePerArticolo = new KvaGriglia(destra, QStringLiteral("gridEtichettePerArticolo"));
    gridEtichettePerArticolo->impostaRowSet(&etichette_);
    gridEtichettePerArticolo->modello()->impostaSolaLettura(true);
    gridEtichettePerArticolo->modello()->impostaColonne(
        {{.campo = "codice_articolo", .visibile = false},
         {.campo = "querybuilder_name", .didascalia = "Nome Etichetta", .larghezza = 250},
         {.campo = "revisione_articolo", .didascalia = "Revisione Articolo", .larghezza = 110}});
    gridEtichettePerArticolo->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return rilascioEtichetta(p); });
    colonnaArticolo->addWidget(gridEtichettePerArticolo, 1);
    nbiEliminaEtichetta = new QAction(QStringLiteral("Elimina"), this);
    nbiEliminaEtichetta->setObjectName(QStringLiteral("nbiEliminaEtichetta"));
    auto* elimina = new QToolButton(destra);
    elimina->setDefaultAction(nbiEliminaEtichetta);
    colonnaArticolo->addWidget(elimina);
    connect(nbiEliminaEtichetta, &QAction::triggered, this,
            [this] { eseguiGestito([this] { EliminaEtichetta(); }); });
    layout->addWidget(sinistra, 1);
    layout->addWidget(destra, 1);
}

// The grids outlive the member row sets, because child widgets are destroyed by the base class
// afterwards. They are detached first so that no grid points to a destroyed row set.
TFrameEtichetteArticolo::~TFrameEtichetteArticolo() {
    gridEtichettePerArticolo->impostaRowSet(nullptr);
    gridListaEtichette->impostaRowSet(nullptr);
}

// Signals are blocked because clearing and filling the box would run the filter on half-finished
// values. A failed query shows a message and leaves the box empty, and the load goes on.
void TFrameEtichetteArticolo::caricaClassi() {
    QSignalBlocker blocco(cbCodiceClasseQueryBuilder);
    const QString scelta = cbCodiceClasseQueryBuilder->currentText();
    cbCodiceClasseQueryBuilder->clear();
    try {
        cbCodiceClasseQueryBuilder->addItems(registroArticoli::classiQueryBuilder(ConnessionePrincipale()));
    } catch (const EDatabaseError& e) {
        Dlg::MessaggioDlg(QStringLiteral("Error on get codice_classe_querybuilder: \r\n") + e.messaggio(),
                          Dlg::TipoErrore, Dlg::Ok);
    }
    // findText gives -1 when the earlier choice is no longer offered; max turns that into 0, the
    // first entry.
    cbCodiceClasseQueryBuilder->setCurrentIndex(std::max(0, cbCodiceClasseQueryBuilder->findText(scelta)));
}

void TFrameEtichetteArticolo::Carica(const QString& codiceArticolo, int revisione) {
    Connection& db = ConnessionePrincipale();
    lista_ = registroArticoli::listaEtichette(db);
    caricaClassi();
    // Called by hand because caricaClassi refills the box with its signals blocked.
    ApplicaFiltro();
    // Links dropped and not saved yet stay while the same article is shown.
    const bool inAttesa =
        codiceArticolo == codiceArticolo_ && revisione == revisione_ && etichette_.hasPendingUpdates();
    // Assigned after the comparison above, which needs the previous article and revision.
    codiceArticolo_ = codiceArticolo;
    revisione_ = revisione;
    if (inAttesa) return;
    // Reached for another article or revision, or when nothing is pending; cached changes of the
    // previous article are dropped here.
    modificati_ = false;
    gridEtichettePerArticolo->modello()->sostituisci(pa::leggiEtichette(db, codiceArticolo, revisione));
}

// The grid stays bound to the same member, so assigning an empty row set needs a refresh but no
// new binding. The list of known labels is kept.
void TFrameEtichetteArticolo::Chiudi() {
    codiceArticolo_.clear();
    revisione_ = -1;
    modificati_ = false;
    etichette_ = RowSet();
    gridEtichettePerArticolo->modello()->aggiorna();
}

// Rebuilds the shown rows from lista_, so loosening the filter brings rows back without a query.
// Copying the columns first lets the values be moved over by index.
void TFrameEtichetteArticolo::ApplicaFiltro() {
    RowSet filtrata(lista_.colonne());
    const QString testo = edFilter->text();
    const int indice = cbCodiceClasseQueryBuilder->currentIndex();
    const QString classe = cbCodiceClasseQueryBuilder->currentText();
    for (int r = 0; r < lista_.rowCount(); ++r) {
        if (!registroArticoli::etichettaVisibile(lista_.at(r, "querybuilder_name").asString(),
                                                 lista_.at(r, "codice_classe_querybuilder").asString(), testo, indice,
                                                 classe))
            continue;
        const int n = filtrata.appendRow();
        for (int c = 0; c < lista_.columnCount(); ++c) filtrata.setValue(n, c, lista_.value(r, c));
    }
    gridListaEtichette->modello()->sostituisci(std::move(filtrata));
}

// The blockers keep the two resets from running the filter themselves; it runs once, when both are
// done.
void TFrameEtichetteArticolo::AzzeraFiltri() {
    QSignalBlocker bloccoTesto(edFilter);
    QSignalBlocker bloccoClasse(cbCodiceClasseQueryBuilder);
    edFilter->clear();
    cbCodiceClasseQueryBuilder->setCurrentIndex(0);
    ApplicaFiltro();
}

// Takes drops from the label list alone and refuses them while the article's row set has no
// columns. The first dragged row is used, and the new link stays in the cache until the save.
bool TFrameEtichetteArticolo::rilascioEtichetta(const PayloadRegistro& payload) {
    if (payload.registro != gridListaEtichette->objectName() || payload.isEmpty() || etichette_.columnCount() == 0)
        return false;
    const int r = pa::aggiungiEtichetta(etichette_, codiceArticolo_, payload.valore(0, "querybuilder_name").toString(),
                                        revisione_);
    // A negative index means the label is already tied to the article; the user is told and the
    // modified flag stays as it was.
    if (r < 0) {
        Dlg::MessaggioDlg(pa::ErroreEtichettaGiaAssociata, Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    gridEtichettePerArticolo->modello()->aggiorna();
    gridEtichettePerArticolo->impostaRigaCorrente(r);
    modificati_ = true;
    emit modificato();
    return true;
}

// Deletes in the cached row set after a Si; the database is not touched until the article is
// saved.
void TFrameEtichetteArticolo::EliminaEtichetta() {
    const int riga = gridEtichettePerArticolo->rigaCorrente();
    if (riga < 0) return;
    if (Dlg::MessaggioDlg(pa::DomandaEliminaEtichetta, Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    etichette_.deleteRow(riga);
    gridEtichettePerArticolo->modello()->aggiorna();
    modificati_ = true;
    emit modificato();
}

// The callbacks capture this frame, so the part must not outlive it. The flag is passed as a
// function so that its value is read when asked for, not when the part is built.
gestione::ParteSalvataggio TFrameEtichetteArticolo::parteSalvataggio() {
    gestione::ParteSalvataggio p = pa::parteRighe(QStringLiteral("etichette"), &etichette_, pa::sqlEtichette(),
                                                  QStringLiteral("codice_articolo"), [this] { return modificati_; });
    p.conferma = [this] {
        etichette_.commitUpdates();
        // Takes the code from the saved rows, so that the next Carica compares with it and new
        // drops use it. With no rows left there is nothing to read and the known code stays.
        codiceArticolo_ = etichette_.isEmpty() ? codiceArticolo_ : etichette_.at(0, "codice_articolo").asString();
        gridEtichettePerArticolo->modello()->aggiorna();
        modificati_ = false;
    };
    // Undoes the drops and deletions still in the cache and clears the flag, since nothing is left
    // to save.
    p.annulla = [this] {
        etichette_.cancelUpdates();
        gridEtichettePerArticolo->modello()->aggiorna();
        modificati_ = false;
    };
    return p;
}
