#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include <QString>

class KvaGriglia;
class QAction;
class QToolBar;

// "Controllo Revisione": where an article revision is used, in the other
// articles' bills of materials and in open customer-order rows. Two read-only
// lists; a double click (or the list's button) opens the parent article or
// the order in its own window, when that window is registered.
class TFormControlloRevisione : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormControlloRevisione(QWidget* owner = nullptr);
    ~TFormControlloRevisione() override;

    // Reads both lists for the article revision and captions the window.
    void Carica(const QString& CodiceArticolo, int Revisione);
    const RowSet& Distinte() const { return distinte_; }
    const RowSet& Ordini() const { return ordini_; }

    // The parent article of a BOM row / the order of an order row, opened in
    // its window (nothing when that window is not registered).
    void ApriArticoloPadre(int riga);
    void ApriOrdine(int riga);

    KvaGriglia* gridDistinte;
    KvaGriglia* gridOrdini;
    QAction* actApriArticolo;
    QAction* actApriOrdine;
    QAction* actChiudi;

private:
    QToolBar* navigatore(KvaGriglia* griglia, const QString& nome, QAction* apri);

    RowSet distinte_;
    RowSet ordini_;
};

namespace ControlloRevisioniContenute {

// Opens the where-used window of the article revision. With SoloSeUsata the
// window is shown only when the revision is in a BOM or an open order row,
// and otherwise discarded at once. Returns the window shown (it frees itself
// when closed), nullptr when none.
TFormControlloRevisione* ControllaRevisione(const QString& CodiceArticolo, int Revisione, bool SoloSeUsata);

}  // namespace ControlloRevisioniContenute
