#pragma once
#include "production/DistintaSupplementi.h"
#include <QWidget>

class KvaGriglia;
struct PayloadRegistro;

// The work-category grid under the tree: "Tipologia" (read only), "Tempo
// Standard" (editable, minutes), "U.M." ("MIN"). Rows of the work-typology
// registry dropped on it add a category; the rows are the cached rows of
// the frame's SupplementiDistinta, written by the BOM save.
//
// The frame: Collega() once, Aggiorna() after each load; it connects
// modificato() to DistintaModificata, rilasciata() to its 50 ms refocus of
// the tree, and focalizzata() to caption its delete entry "&Elimina
// Tipologia", whose handler calls EliminaCategoriaSelezionata().
class TFrameCategorieLavoroDistinta : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCategorieLavoroDistinta(QWidget* parent = nullptr);

    void Collega(supplementiDistinta::SupplementiDistinta* dati);
    void Aggiorna();
    void ImpostaSolaLettura(bool v);

    // A drop: accepted only when the rows carry tipologia_lavorazione and
    // nome_tipologia (the work-typology registry); one row per typology
    // dropped, tempo_standard 0 (a typology dropped twice is added twice: the
    // save's refusal tells). True when something was added.
    bool AggiungiDaRegistro(const PayloadRegistro& payload);
    // "Si desidera Eliminare la Categoria Selezionata?" (Si/No); Si deletes
    // the focused row (written by the save). True when a row was deleted.
    bool EliminaCategoriaSelezionata();

    KvaGriglia* gridCategorie;

signals:
    void modificato();
    void rilasciata();
    void focalizzata();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    supplementiDistinta::SupplementiDistinta* dati_ = nullptr;
    bool solaLettura_ = false;
};
