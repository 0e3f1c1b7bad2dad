/*
 * Shows the alternatives of one BOM component and writes the user's changes back to the shared
 * data behind dati_. MostraNodo stores the node and Aggiorna rebuilds the grid rows together with
 * indici_, which ties each grid row to its entry in the data. Drops, deletions and quantity edits
 * change the data first and then emit modificato.
 */
#include "production/TFrameAlternativiDistinta.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The columns of what the grid shows: the memory rows of one component.
RowSet righeVuoteAlternativi() {
    return RowSet({{"codice_articolo_alternativo", 25},
                   {"revisione_alternativo_display", 25},
                   {"quantita_articolo_alternativo", 1700},
                   {"descrizione_articolo", 25}});
}

// An absent or empty revision becomes -1 before the conversion, so it is not confused with
// revision 0: "" gives -1, "0" gives 0.
int revisioneDaRegistroAlternativi(const QVariant& v) {
    if (!v.isValid() || v.isNull() || v.toString().isEmpty()) return -1;
    return Campo(v).asInteger();
}

}  // namespace

TFrameAlternativiDistinta::TFrameAlternativiDistinta(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameAlternativiDistinta");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* barra = new QToolBar(this);
    barra->setObjectName("nbAlternativi");
    actEliminaAlternativo = barra->addAction("Elimina Articolo Alternativo");
    actEliminaAlternativo->setObjectName("actEliminaAlternativo");
    layout->addWidget(barra);
    gridAlternativi = new KvaGriglia(this, "gridAlternativi");
    layout->addWidget(gridAlternativi);
    righe_ = righeVuoteAlternativi();
    // The grid works on righe_ through this pointer, and quantitaCambiata reads the edited
    // quantities from the same member.
    gridAlternativi->impostaRowSet(&righe_);
    gridAlternativi->modello()->impostaColonne({
        {.campo = "codice_articolo_alternativo", .didascalia = "Alternativo", .modificabile = false, .larghezza = 110},
        {.campo = "revisione_alternativo_display", .didascalia = "Rev", .modificabile = false, .larghezza = 40},
        {.campo = "quantita_articolo_alternativo", .didascalia = "Qta", .larghezza = 70},
    });
    gridAlternativi->impostaGestoreRilascio(
        [this](const PayloadRegistro& payload, int) { return AggiungiDaRegistro(payload); });
    connect(gridAlternativi->modello(), &KvaRowSetModel::datiModificati, this, [this] { quantitaCambiata(-1); });
    connect(actEliminaAlternativo, &QAction::triggered, this, [this] { EliminaCorrente(); });
    // An empty node puts the grid and the delete action in their locked state until a component is
    // shown.
    MostraNodo({});
}

void TFrameAlternativiDistinta::MostraNodo(const supplementiDistinta::NodoDistinta& nodo) {
    nodo_ = nodo;
    Aggiorna();
}

void TFrameAlternativiDistinta::Aggiorna() {
    RowSet nuove = righeVuoteAlternativi();
    indici_.clear();
    // Only a node of type 2 with a phase has alternatives here. Otherwise indici_ stays empty, so
    // no index of the previous node survives.
    if (dati_ && nodo_.tipo == 2 && nodo_.fase) indici_ = dati_->AlternativiDi(*nodo_.fase, nodo_.codice);
    // Rows are appended in the order of indici_: with indexes 4 and 7, grid row 1 stands for entry
    // 7. Sorting or skipping rows here would send edits to the wrong entry.
    for (int i : indici_) {
        const supplementiDistinta::ArticoloAlternativo& a = dati_->Alternativi()[size_t(i)];
        const int r = nuove.appendRow();
        nuove.setValue(r, "codice_articolo_alternativo", a.codiceArticoloAlternativo);
        // A negative revision means none and is shown blank, while revision 0 is shown as "0".
        nuove.setValue(
            r, "revisione_alternativo_display",
            a.revisioneArticoloAlternativo < 0 ? QString() : QString::number(a.revisioneArticoloAlternativo));
        nuove.setValue(r, "quantita_articolo_alternativo", a.quantita);
        nuove.setValue(r, "descrizione_articolo", a.descrizione);
    }
    gridAlternativi->modello()->sostituisci(std::move(nuove));
    const bool componente = nodo_.tipo == 2 && nodo_.fase.has_value();
    gridAlternativi->modello()->impostaSolaLettura(solaLettura_ || !componente);
    actEliminaAlternativo->setEnabled(!solaLettura_ && componente);
}

void TFrameAlternativiDistinta::ImpostaSolaLettura(bool v) {
    solaLettura_ = v;
    Aggiorna();
}

bool TFrameAlternativiDistinta::AggiungiDaRegistro(const PayloadRegistro& payload) {
    // Drops do not pass through the delete action or the cell lock, so the same conditions are
    // checked again here.
    if (!dati_ || solaLettura_ || nodo_.tipo != 2 || !nodo_.fase) return false;
    bool aggiunto = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        QVariant codice = payload.valore(i, "codice_articolo");
        // A payload without the article code column falls back on the row's key; a row with no
        // code at all is skipped and the others go on.
        if (!codice.isValid()) codice = payload.chiave(i);
        if (Campo(codice).asString().isEmpty()) continue;
        // The |= operator makes the call for every row, where || would stop at the first one
        // added.
        aggiunto |= dati_->AggiungiAlternativo(nodo_, Campo(codice).asString(),
                                               revisioneDaRegistroAlternativi(payload.valore(i, "revisione_articolo")),
                                               Campo(payload.valore(i, "descrizione_articolo")).asString());
    }
    if (!aggiunto) return false;
    Aggiorna();
    emit modificato();
    return true;
}

void TFrameAlternativiDistinta::EliminaCorrente() {
    const int r = gridAlternativi->rigaCorrente();
    if (!dati_ || solaLettura_ || r < 0 || r >= int(indici_.size())) return;
    // Removing an entry can shift the positions after it, so Aggiorna must recompute indici_
    // before another row is used.
    dati_->EliminaAlternativo(indici_[size_t(r)]);
    Aggiorna();
    emit modificato();
}

// The row argument is ignored and all shown quantities are written back. The rows are not rebuilt,
// since the grid already holds the typed values and no index moves.
void TFrameAlternativiDistinta::quantitaCambiata(int) {
    if (!dati_) return;
    for (int r = 0; r < righe_.rowCount() && r < int(indici_.size()); ++r)
        dati_->ImpostaQuantitaAlternativo(indici_[size_t(r)], righe_.value(r, "quantita_articolo_alternativo"));
    emit modificato();
}
