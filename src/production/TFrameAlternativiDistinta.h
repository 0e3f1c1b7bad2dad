#pragma once
#include "db/RowSet.h"
#include "production/DistintaSupplementi.h"
#include <QWidget>
#include <vector>

class KvaGriglia;
class QAction;
struct PayloadRegistro;

// Tab "Alternative" of the article detail: the alternative articles of the
// focused component (grid "Alternativo", "Rev", "Qta"), a bar with
// "Elimina Articolo Alternativo" (no confirmation), and the drop of rows of
// the article registry. The rows live in the frame's SupplementiDistinta.
//
// The frame: Collega() once, MostraNodo() on every settled focus,
// ImpostaSolaLettura() with the tree; it connects modificato() to its
// DistintaModificata (with the job-order check).
class TFrameAlternativiDistinta : public QWidget {
    Q_OBJECT
public:
    explicit TFrameAlternativiDistinta(QWidget* parent = nullptr);

    void Collega(supplementiDistinta::SupplementiDistinta* dati) { dati_ = dati; }
    // Shows the alternatives of a component; any other node shows none and refuses drops.
    void MostraNodo(const supplementiDistinta::NodoDistinta& nodo);
    // Shows again what the memory holds for the node shown (after a load).
    void Aggiorna();
    void ImpostaSolaLettura(bool v);

    // The drop of article-registry rows (codice_articolo, revisione_articolo,
    // descrizione_articolo): one alternative per row, an article already
    // listed for the component adds nothing. True when something was added.
    bool AggiungiDaRegistro(const PayloadRegistro& payload);
    // "Elimina Articolo Alternativo": the focused alternative.
    void EliminaCorrente();

    KvaGriglia* gridAlternativi;
    QAction* actEliminaAlternativo;

signals:
    void modificato();

private:
    void quantitaCambiata(int riga);

    supplementiDistinta::SupplementiDistinta* dati_ = nullptr;
    supplementiDistinta::NodoDistinta nodo_;
    RowSet righe_;                 // what the grid shows
    std::vector<int> indici_;      // righe_ row -> index in the memory table
    bool solaLettura_ = false;
};
