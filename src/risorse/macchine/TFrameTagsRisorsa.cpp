/*
 * Shows the acquisition tags of one machine in a read-only grid and holds their unsaved changes
 * until the host saves. caricaPer and nuovoRecord replace the rows in tags_ through the grid's
 * model, and aggiungiTag appends to them. parteSalvataggio hands the same row set to the host,
 * with callbacks that settle the pending changes and refresh the grid.
 */
#include "risorse/macchine/TFrameTagsRisorsa.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Valori.h"
#include "risorse/macchine/AcquisizioneDati.h"
#include <QVBoxLayout>

namespace {

// Shown only: the grid is read only.
std::vector<ColonnaGriglia> tagsRisorsaColonne() {
    return {{.campo = "nome_acquisizione", .didascalia = "Nome Tag", .larghezza = 160},
            {.campo = "tipo_acquisizione", .didascalia = "Tipo Acquisizione", .larghezza = 120},
            {.campo = "id_sorgente", .didascalia = "Id Sorgente", .larghezza = 80},
            {.campo = "ip_sorgente", .didascalia = "Ip Sorgente", .larghezza = 110},
            {.campo = "locazione_sorgente", .didascalia = "Locazione Sorgente", .larghezza = 110},
            {.campo = "unita_misura", .didascalia = "Unita Misura", .larghezza = 80},
            {.campo = "allarme", .didascalia = "Allarme", .larghezza = 60},
            {.campo = "nome_procedura", .didascalia = "Nome Procedura", .larghezza = 160}};
}

}  // namespace

TFrameTagsRisorsa::TFrameTagsRisorsa(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFrameTagsRisorsa"));
    gridTags = new KvaGriglia(this, QStringLiteral("gridTags"));
    gridTags->impostaRowSet(&tags_);
    gridTags->modello()->impostaColonne(tagsRisorsaColonne());
    gridTags->modello()->impostaSolaLettura(true);
    gridTags->impostaTestoVuoto(QStringLiteral("<Nessun tag inserito per la risorsa>"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gridTags);
}

// Members are destroyed before the QWidget base deletes its children, so without this the grid
// would still point at tags_ after it had gone.
TFrameTagsRisorsa::~TFrameTagsRisorsa() { gridTags->impostaRowSet(nullptr); }

void TFrameTagsRisorsa::mostra(RowSet righe) { gridTags->modello()->sostituisci(std::move(righe)); }

void TFrameTagsRisorsa::caricaPer(const gestione::ChiaviRecord& chiavi) {
    const QVariant chiave = chiavi.value(QStringLiteral("codice_risorsa_tecnologica"));
    // A placeholder key belongs to a machine not yet saved; it is turned into an empty code, as in
    // nuovoRecord.
    codiceRisorsa_ = gestione::eProvvisoria(chiave) ? QString() : Campo(chiave).asString();
    mostra(acquisizione::leggiTagsRisorsa(MDPrincipale->DB2, codiceRisorsa_));
}

void TFrameTagsRisorsa::nuovoRecord(const gestione::ChiaviRecord&) {
    codiceRisorsa_.clear();
    mostra(acquisizione::leggiTagsRisorsa(MDPrincipale->DB2, QString()));
}

bool TFrameTagsRisorsa::modificato() const { return tags_.hasPendingUpdates(); }

gestione::ParteSalvataggio TFrameTagsRisorsa::parteSalvataggio() {
    gestione::ParteSalvataggio p = acquisizione::parteTagsRisorsa(&tags_);
    // Both callbacks capture the frame, so the part must not be used after the frame is destroyed.
    p.conferma = [this] {
        tags_.commitUpdates();
        gridTags->modello()->aggiorna();
    };
    p.annulla = [this] {
        // Cancelling changes the rows behind the grid's back, hence the refresh.
        tags_.cancelUpdates();
        gridTags->modello()->aggiorna();
    };
    return p;
}

int TFrameTagsRisorsa::aggiungiTag(const QString& nomeAcquisizione) {
    const int r = acquisizione::aggiungiTagRisorsa(tags_, nomeAcquisizione);
    // The row was added directly to tags_, so the grid is refreshed before the host is told of the
    // change.
    gridTags->modello()->aggiorna();
    avvisaModifica();
    return r;
}
