/*
 * Lists the process-data codes linked to the focused phase and lets the user add one from a
 * catalogue box or delete the focused one. The grid shows righe_, a display copy that Aggiorna()
 * rebuilds from the shared SupplementiDistinta, while indici_ maps each shown row to its index in
 * DatiProcesso(). MostraNodo() sets the phase. AggiungiInfo() and EliminaCorrente() change the
 * shared memory, rebuild the copy and then emit modificato() and datiCambiati().
 */
#include "production/TFrameDatiProcessoDistinta.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// An empty set that already has its columns: the grid has a structure before any phase is shown,
// and each refresh starts from no rows.
RowSet righeVuoteDatiProcesso() {
    return RowSet({{"codice_info", 25}, {"fase", 23}, {"descrizione_info", 25}});
}

}  // namespace

TFrameDatiProcessoDistinta::TFrameDatiProcessoDistinta(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameDatiProcessoDistinta");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* barra = new QToolBar(this);
    barra->setObjectName("nbDatiProcesso");
    cbCodiceInfo = new QComboBox(barra);
    cbCodiceInfo->setObjectName("cbCodiceInfo");
    cbCodiceInfo->setMinimumContentsLength(12);
    barra->addWidget(cbCodiceInfo);
    actAggiungiInfo = barra->addAction("Aggiungi");
    actAggiungiInfo->setObjectName("actAggiungiInfo");
    actEliminaInfo = barra->addAction("Elimina");
    actEliminaInfo->setObjectName("actEliminaInfo");
    layout->addWidget(barra);
    gridDatiProcesso = new KvaGriglia(this, "gridDatiProcesso");
    layout->addWidget(gridDatiProcesso);
    righe_ = righeVuoteDatiProcesso();
    gridDatiProcesso->impostaRowSet(&righe_);
    gridDatiProcesso->modello()->impostaColonne({
        {.campo = "codice_info", .didascalia = "Codice Info", .modificabile = false, .larghezza = 90},
        {.campo = "fase", .didascalia = "Fase", .modificabile = false, .larghezza = 45},
        {.campo = "descrizione_info", .didascalia = "Descrizione", .modificabile = false, .larghezza = 140},
    });
    // Read only whatever solaLettura_ says: the rows are a copy, so a value typed in a cell would
    // not reach the shared memory.
    gridDatiProcesso->modello()->impostaSolaLettura(true);
    connect(actAggiungiInfo, &QAction::triggered, this,
            [this] { AggiungiInfo(cbCodiceInfo->currentData().toString()); });
    connect(actEliminaInfo, &QAction::triggered, this, [this] { EliminaCorrente(); });
}

void TFrameDatiProcessoDistinta::MostraNodo(const supplementiDistinta::NodoDistinta& nodo) {
    nodo_ = nodo;
    Aggiorna();
}

void TFrameDatiProcessoDistinta::riempiCatalogo() {
    // The choice is remembered by code, not by position, since clear() loses it and the refilled
    // catalogue may list it elsewhere.
    const QVariant scelto = cbCodiceInfo->currentData();
    cbCodiceInfo->clear();
    if (!dati_) return;
    const RowSet& c = dati_->CatalogoInfo();
    for (int i = 0; i < c.rowCount(); ++i)
        cbCodiceInfo->addItem(c.at(i, "codice_info").asString() + " - " + c.at(i, "descrizione_info").asString() +
                                  (c.at(i, "flag_persistente").asBoolean() ? " (Persist.)" : ""),
                              c.at(i, "codice_info").asString());
    const int i = cbCodiceInfo->findData(scelto);
    if (i >= 0) cbCodiceInfo->setCurrentIndex(i);
}

void TFrameDatiProcessoDistinta::Aggiorna() {
    if (dati_ && cbCodiceInfo->count() != dati_->CatalogoInfo().rowCount()) riempiCatalogo();
    RowSet nuove = righeVuoteDatiProcesso();
    indici_.clear();
    // A node without a phase leaves the index list empty, so the grid shows no rows and the delete
    // action is off.
    if (dati_ && nodo_.fase) indici_ = dati_->DatiProcessoDi(*nodo_.fase);
    for (int i : indici_) {
        const supplementiDistinta::DatoProcessoFase& d = dati_->DatiProcesso()[size_t(i)];
        const int r = nuove.appendRow();
        nuove.setValue(r, "codice_info", d.codiceInfo);
        nuove.setValue(r, "fase", d.fase);
        // The description is looked up by code; a code that the catalogue lacks is listed without
        // one.
        const RowSet& catalogo = dati_->CatalogoInfo();
        for (int k = 0; k < catalogo.rowCount(); ++k)
            if (catalogo.at(k, "codice_info").asString() == d.codiceInfo)
                nuove.setValue(r, "descrizione_info", catalogo.value(k, "descrizione_info"));
    }
    gridDatiProcesso->modello()->sostituisci(std::move(nuove));
    actAggiungiInfo->setEnabled(!solaLettura_);
    actEliminaInfo->setEnabled(!solaLettura_ && !indici_.empty());
}

void TFrameDatiProcessoDistinta::ImpostaSolaLettura(bool v) {
    solaLettura_ = v;
    Aggiorna();
}

bool TFrameDatiProcessoDistinta::AggiungiInfo(const QString& codiceInfo) {
    if (!dati_ || solaLettura_) return false;
    if (!nodo_.fase) {
        KvaMessageDialog::MessaggioDlg("Prima scegliere la fase per Info", KvaMessageDialog::TipoInformazione,
                                       KvaMessageDialog::Ok);
        return false;
    }
    if (codiceInfo.isEmpty() || !dati_->AggiungiDatoProcesso(*nodo_.fase, codiceInfo)) return false;
    Aggiorna();
    emit modificato();
    emit datiCambiati();
    return true;
}

void TFrameDatiProcessoDistinta::EliminaCorrente() {
    const int r = gridDatiProcesso->rigaCorrente();
    // The grid row is translated through indici_: with indici_ = {2, 5}, deleting grid row 1
    // removes entry 5 of the shared table. Aggiorna() follows at once, so that the indexes kept
    // here match the table again.
    if (!dati_ || solaLettura_ || r < 0 || r >= int(indici_.size())) return;
    dati_->EliminaDatoProcesso(indici_[size_t(r)]);
    Aggiorna();
    emit modificato();
    emit datiCambiati();
}
