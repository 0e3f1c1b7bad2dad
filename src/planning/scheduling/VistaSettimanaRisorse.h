#pragma once
#include "core/grid/MimeRegistro.h"
#include <QTableView>
#include <functional>

// The view of a weekly machine board: rows 100 pixels high, cells not
// editable, several selectable, a drop target of registry rows (the grid
// toolkit's payload). While a payload is dragged over it, `sopra` gets the
// cell under the pointer (row and column -1 outside the cells), the pointer
// and the cell's rectangle, and the view repaints; `rilascio` gets the drop
// the same way. The window keeps the rules in plain methods that tests call.
class VistaSettimanaRisorse : public QTableView {
    Q_OBJECT
public:
    using Sopra = std::function<void(const PayloadRegistro&, int riga, int colonna, const QPoint&, const QRect&)>;
    using Rilascio = std::function<void(const PayloadRegistro&, int riga, int colonna, const QPoint&, const QRect&)>;

    explicit VistaSettimanaRisorse(QWidget* parent = nullptr);

    void impostaGestori(Sopra sopra, Rilascio rilascio, std::function<void()> uscita = {});

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    Sopra sopra_;
    Rilascio rilascio_;
    std::function<void()> uscita_;
};
