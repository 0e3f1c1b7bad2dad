#pragma once
#include "core/grid/KvaRowSetModel.h"
#include <QColor>
#include <QWidget>
#include <functional>

class QListView;

// Rows of a row set shown as cards side by side, wrapping to the width: each
// card lists the visible columns as "caption value" lines. The columns, the
// row set and the styles are those of a KvaRowSetModel, as in a grid; rows
// are addressed by their row-set index.
class KvaSchede : public QWidget {
    Q_OBJECT
public:
    explicit KvaSchede(QWidget* parent = nullptr, const QString& nome = {});

    KvaRowSetModel* modello() const { return modello_; }
    QListView* vista() const { return vista_; }
    void impostaRowSet(RowSet* rs) { modello_->impostaRowSet(rs); }
    RowSet* rowSet() const { return modello_->rowSet(); }

    int rigaCorrente() const;
    void impostaRigaCorrente(int riga);

    // A card's colours for its row; without it, the row's cell styles.
    struct Colori {
        QColor sfondo;
        QColor testo;
    };
    void impostaColori(std::function<Colori(int riga)> colori);
    Colori coloriScheda(int riga) const;
    // The lines a card shows, in order.
    QStringList righeScheda(int riga) const;

signals:
    void rigaCorrenteCambiata(int riga);
    void schedaAttivata(int riga);   // double click

private:
    KvaRowSetModel* modello_;
    QListView* vista_;
    std::function<Colori(int)> colori_;
};
