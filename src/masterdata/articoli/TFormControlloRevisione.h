#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include <QString>

class KvaGriglia;
class QAction;
class QToolBar;

// "Controllo Revisione": where an article revision is used, in the other
// articles' bills of materials and in open customer-order rows: two
// read-only lists.
class TFormControlloRevisione : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormControlloRevisione(QWidget* owner = nullptr);
    ~TFormControlloRevisione() override;

    // Reads both lists for the article revision and captions the window.
    void Carica(const QString& CodiceArticolo, int Revisione);
    const RowSet& Distinte() const { return distinte_; }
    const RowSet& Ordini() const { return ordini_; }

    KvaGriglia* gridDistinte;
    KvaGriglia* gridOrdini;
    QAction* actChiudi;

private:
    QToolBar* navigatore(KvaGriglia* griglia, const QString& nome);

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
