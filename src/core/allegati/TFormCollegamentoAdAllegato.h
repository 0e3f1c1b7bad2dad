#pragma once
#include "db/RowSet.h"
#include <QDialog>
#include <optional>

class Connection;
class KvaGriglia;
class QLineEdit;
class QTimer;

// "Collegamento ad Allegato": searches the stored documents by file name and
// title and returns the one to link.
class TFormCollegamentoAdAllegato : public QDialog {
    Q_OBJECT
public:
    explicit TFormCollegamentoAdAllegato(Connection& db, QWidget* parent = nullptr);

    // Runs the search with the two texts as they are now.
    void Filtra();
    // The focused document's id; std::nullopt when nothing is listed.
    std::optional<int> idScelto() const;
    // "Allega": OK only with a document focused.
    void allega();

    QTimer* timerFiltro() const { return timer_; }
    const RowSet& documenti() const { return documenti_; }

    // The dialog seam first (request "collegamento_allegato"; the answer is
    // the id to link, an empty QVariant for "Chiudi"), otherwise the dialog.
    static std::optional<int> Chiedi(Connection& db, QWidget* parent);

protected:
    void showEvent(QShowEvent* e) override;

private:
    Connection& db_;
    QLineEdit* edNome_;
    QLineEdit* edTitolo_;
    QTimer* timer_;
    KvaGriglia* griglia_;
    RowSet documenti_;
};
