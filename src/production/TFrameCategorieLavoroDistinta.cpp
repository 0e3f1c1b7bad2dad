/*
 * Shows the work categories held in a shared SupplementiDistinta and lets the user add them by
 * drop, edit the standard time and delete one after a confirmation. The grid works straight on the
 * row set returned by Categorie(), so an edit lands in the memory its owner saves. Collega() hands
 * that memory over, and Aggiorna() must run again after each load, because the columns are set up
 * only when the set has some. Changes go out through modificato().
 */
#include "production/TFrameCategorieLavoroDistinta.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include <QEvent>
#include <QTreeView>
#include <QVBoxLayout>

TFrameCategorieLavoroDistinta::TFrameCategorieLavoroDistinta(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameCategorieLavoroDistinta");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gridCategorie = new KvaGriglia(this, "gridCategorieLavorazioni");
    layout->addWidget(gridCategorie);
    gridCategorie->impostaGestoreRilascio(
        [this](const PayloadRegistro& payload, int) { return AggiungiDaRegistro(payload); });
    gridCategorie->vista()->installEventFilter(this);
    connect(gridCategorie->modello(), &KvaRowSetModel::datiModificati, this,
            &TFrameCategorieLavoroDistinta::modificato);
}

void TFrameCategorieLavoroDistinta::Collega(supplementiDistinta::SupplementiDistinta* dati) {
    dati_ = dati;
    Aggiorna();
}

void TFrameCategorieLavoroDistinta::Aggiorna() {
    // A set without columns holds no loaded data: the grid then gets no row set at all, and
    // AggiungiDaRegistro() refuses drops on the same test.
    RowSet* rs = dati_ && dati_->Categorie().columnCount() > 0 ? &dati_->Categorie() : nullptr;
    gridCategorie->impostaRowSet(rs);
    if (!rs) return;
    gridCategorie->modello()->impostaColonne({
        {.campo = "nome_tipologia", .didascalia = "Tipologia", .modificabile = false, .larghezza = 160},
        {.campo = "tempo_standard", .didascalia = "Tempo Standard", .larghezza = 90},
        {.campo = "um", .didascalia = "U.M.", .modificabile = false, .larghezza = 45},
    });
    gridCategorie->modello()->impostaSolaLettura(solaLettura_);
    gridCategorie->modello()->aggiorna();
}

void TFrameCategorieLavoroDistinta::ImpostaSolaLettura(bool v) {
    // Kept in the field as well, because Aggiorna() applies it again each time it sets the rows.
    solaLettura_ = v;
    gridCategorie->modello()->impostaSolaLettura(v);
}

bool TFrameCategorieLavoroDistinta::AggiungiDaRegistro(const PayloadRegistro& payload) {
    if (!dati_ || solaLettura_ || dati_->Categorie().columnCount() == 0) return false;
    bool aggiunto = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        const QVariant tipologia = payload.valore(i, "tipologia_lavorazione");
        if (!tipologia.isValid() || tipologia.isNull()) continue;   // not the work-typology registry
        dati_->AggiungiCategoria(Campo(tipologia).asInteger(), Campo(payload.valore(i, "nome_tipologia")).asString());
        aggiunto = true;
    }
    if (!aggiunto) return false;
    // The rows were added to the set directly, not through the model, so the model is refreshed
    // before the signals go out.
    gridCategorie->modello()->aggiorna();
    emit modificato();
    emit rilasciata();
    return true;
}

bool TFrameCategorieLavoroDistinta::EliminaCategoriaSelezionata() {
    const int r = gridCategorie->rigaCorrente();
    if (!dati_ || solaLettura_ || r < 0) return false;
    if (KvaMessageDialog::MessaggioDlg("Si desidera Eliminare la Categoria Selezionata?",
                                       KvaMessageDialog::TipoConferma,
                                       KvaMessageDialog::Si | KvaMessageDialog::No) != KvaMessageDialog::EsitoSi)
        return false;
    gridCategorie->modello()->eliminaRiga(r);
    return true;
}

bool TFrameCategorieLavoroDistinta::eventFilter(QObject* oggetto, QEvent* evento) {
    // The event is only observed: the base class's answer is returned, so the view still handles
    // the focus itself.
    if (evento->type() == QEvent::FocusIn) emit focalizzata();
    return QWidget::eventFilter(oggetto, evento);
}
