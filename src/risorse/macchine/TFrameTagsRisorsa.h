#pragma once
#include "core/FrameGestione.h"
#include "db/RowSet.h"
#include <QWidget>

class KvaGriglia;

// The panel "Tags di Acquisizione" of the machines window: the acquisition
// tags of one machine, read only on screen. Its rows stay pending until the
// machine's save writes them (last in its order) under the machine's real
// code. The host keys the record by "codice_risorsa_tecnologica".
class TFrameTagsRisorsa : public QWidget, public FrameGestione {
    Q_OBJECT
public:
    explicit TFrameTagsRisorsa(QWidget* parent = nullptr);
    ~TFrameTagsRisorsa() override;

    // ---- FrameGestione ----
    // Reads the tags of the machine under "codice_risorsa_tecnologica"
    // (none for the placeholder or an empty code).
    void caricaPer(const gestione::ChiaviRecord& chiavi) override;
    void nuovoRecord(const gestione::ChiaviRecord& chiavi) override;
    bool modificato() const override;
    // Writes the pending tags in the host's unit of work; a new tag gets the
    // machine's real code and `visibile` true.
    gestione::ParteSalvataggio parteSalvataggio() override;

    // The tags shown, with their pending changes (columns as the panel reads them).
    RowSet& tags() { return tags_; }
    // A tag appended for the machine shown, pending until the save.
    int aggiungiTag(const QString& nomeAcquisizione);

    KvaGriglia* gridTags;

private:
    void mostra(RowSet righe);

    RowSet tags_;
    QString codiceRisorsa_;
};
