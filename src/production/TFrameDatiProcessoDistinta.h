#pragma once
#include "db/RowSet.h"
#include "production/DistintaSupplementi.h"
#include <QWidget>
#include <vector>

class KvaGriglia;
class QAction;
class QComboBox;

// Group "Info Dati Processo" of the side panel: the process-data items to
// record at the focused phase (grid "Codice Info", "Fase") with a bar to
// add and delete. The rows live in the frame's SupplementiDistinta.
//
// The frame: Collega() once, MostraNodo() on every settled focus; it
// connects modificato() to DistintaModificata and refreshes the tree's
// "Info" column (SupplementiDistinta::RichiedeInfo) on datiCambiati().
class TFrameDatiProcessoDistinta : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDatiProcessoDistinta(QWidget* parent = nullptr);

    void Collega(supplementiDistinta::SupplementiDistinta* dati) { dati_ = dati; }
    void MostraNodo(const supplementiDistinta::NodoDistinta& nodo);
    void Aggiorna();
    void ImpostaSolaLettura(bool v);

    // A new link at the focused phase with the code chosen in the catalogue
    // box: without a phase, "Prima scegliere la fase per Info" (Informazione,
    // Ok) and nothing added; a code the phase has already adds nothing.
    bool AggiungiInfo(const QString& codiceInfo);
    void EliminaCorrente();

    KvaGriglia* gridDatiProcesso;
    QComboBox* cbCodiceInfo;       // the catalogue: "INFO", "Descrizione", "Persist."
    QAction* actAggiungiInfo;
    QAction* actEliminaInfo;

signals:
    void modificato();
    void datiCambiati();

private:
    void riempiCatalogo();

    supplementiDistinta::SupplementiDistinta* dati_ = nullptr;
    supplementiDistinta::NodoDistinta nodo_;
    RowSet righe_;
    std::vector<int> indici_;
    bool solaLettura_ = false;
};
