/*
 * Builds a search bar, a grid and a row of buttons that all work on one row set,
 * queryArticoliObsoleti_. A search replaces its rows through the grid's model, the two selection
 * buttons set articolo_obsoleto in memory, and Applica hands the pending changes to the database
 * function. Nothing is stored before that last step.
 */
#include "production/utilita/TFramePaginaArticoliObsoleti.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "production/utilita/UtilitaDistinte.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFramePaginaArticoliObsoleti::TFramePaginaArticoliObsoleti(QWidget* parent) : PaginaUtilita(parent) {
    setObjectName("PageGestioneArticoliObsoleti");
    auto* v = new QVBoxLayout(this);
    auto* filtri = new QHBoxLayout;
    editCodiceArticolo = new QLineEdit(this);
    editCodiceArticolo->setObjectName("editCodiceArticolo");
    editDescrizione = new QLineEdit(this);
    editDescrizione->setObjectName("editDescrizione");
    cbObsoleto = new QComboBox(this);
    cbObsoleto->setObjectName("cbObsoleto");
    // The order of these items is a contract with cerca(), which reads the index and not the text:
    // 1 means NO, 2 means TUTTI, and the rest means SI.
    cbObsoleto->addItems({"SI", "NO", "TUTTI"});
    BitBtn1 = pulsante(this, "BitBtn1", "Cerca");
    filtri->addWidget(new QLabel("Codice Articolo", this));
    filtri->addWidget(editCodiceArticolo);
    filtri->addWidget(new QLabel("Descrizione", this));
    filtri->addWidget(editDescrizione, 1);
    filtri->addWidget(new QLabel("Obsoleto", this));
    filtri->addWidget(cbObsoleto);
    filtri->addWidget(BitBtn1);
    v->addLayout(filtri);
    // The grid is bound to the member row set by address, so a search and the row styles see the
    // same rows. Three columns are explicitly read-only, while articolo_obsoleto keeps the default
    // and is the one to tick.
    gridArticoliObsoleti =
        griglia(this, "gridArticoliObsoleti", &queryArticoliObsoleti_,
                {{.campo = "codice_articolo", .didascalia = "Codice", .modificabile = false, .larghezza = 160},
                 {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false,
                  .larghezza = 320},
                 {.campo = "codice_unita_misura", .didascalia = "UM", .modificabile = false, .larghezza = 50},
                 {.campo = "articolo_obsoleto", .didascalia = "Obsoleto", .larghezza = 70}});
    // The style is worked out from the row's present flag each time the callback runs, so an
    // unsaved tick already counts.
    gridArticoliObsoleti->modello()->impostaStileRiga([this](int riga) {
        return queryArticoliObsoleti_.at(riga, "articolo_obsoleto").asBoolean() ? "cxStyleRigaDataScaduta"
                                                                                : "cxStyleRigaEvasa";
    });
    v->addWidget(gridArticoliObsoleti, 1);
    auto* pulsanti = new QHBoxLayout;
    btnSelezionaTutti = pulsante(this, "btnSelezionaTutti", "Seleziona Tutti");
    btnDeselezionaTutti = pulsante(this, "btnDeselezionaTutti", "Deseleziona Tutti");
    btnApplicaObsoleti = pulsante(this, "btnApplicaObsoleti", "Applica");
    pulsanti->addWidget(btnSelezionaTutti);
    pulsanti->addWidget(btnDeselezionaTutti);
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnApplicaObsoleti);
    v->addLayout(pulsanti);
    collega(BitBtn1, [this] { cerca(); });
    collega(btnSelezionaTutti,
            [this] { selezionaTutte(gridArticoliObsoleti, queryArticoliObsoleti_, true, "articolo_obsoleto"); });
    collega(btnDeselezionaTutti,
            [this] { selezionaTutte(gridArticoliObsoleti, queryArticoliObsoleti_, false, "articolo_obsoleto"); });
    collega(btnApplicaObsoleti, [this] { applica(); });
}

void TFramePaginaArticoliObsoleti::cerca() {
    // Index 0 and the -1 of a combo without a selection both fall through to Si. TUTTI, for
    // instance, has index 2, fails the first test and matches the second.
    const auto filtro = cbObsoleto->currentIndex() == 1   ? utilita::FiltroObsoleti::No
                        : cbObsoleto->currentIndex() == 2 ? utilita::FiltroObsoleti::Tutti
                                                          : utilita::FiltroObsoleti::Si;
    gridArticoliObsoleti->modello()->sostituisci(utilita::cercaArticoliObsoleti(
        ConnessionePrincipale(), editCodiceArticolo->text(), editDescrizione->text(), filtro));
}

void TFramePaginaArticoliObsoleti::applica() {
    // Without pending changes there is neither a database call nor a grid refresh.
    if (!queryArticoliObsoleti_.hasPendingUpdates()) return;
    utilita::applicaObsoleti(ConnessionePrincipale(), queryArticoliObsoleti_);
    // The row set was passed to the function directly, not through the model, so the grid has to
    // be told to show its present state.
    gridArticoliObsoleti->modello()->aggiorna();
}
