#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QPointer>
#include <QWidget>
#include <functional>

class Connection;
class KvaGriglia;
class QLabel;
class TFrameNavBarGriglia;
struct PayloadRegistro;

// "Righe Ordine Cliente Associate" of the job-order window, with the open
// customer-order rows of the job order's article ("Ordini Cliente Aperti",
// a grid the window docks as "Registro Ordini Cliente") that are dragged onto
// it. The rows are cached; the window writes them in its save
// (legamiCommessa::salvaRigheAssociate) and confirms or cancels them.
class TFrameRigheOrdineAssociate : public QWidget {
    Q_OBJECT
public:
    // What the frame needs of the job order when rows are dropped.
    struct Commessa {
        QString codice;
        Decimal quantitaTotale;
        bool chiusa = false;
    };

    explicit TFrameRigheOrdineAssociate(QWidget* parent = nullptr);
    ~TFrameRigheOrdineAssociate() override;

    // The grid of open rows, made once, for the window's dock.
    QWidget* creaPannelloOrdiniAperti(QWidget* parent);
    void impostaCommessa(std::function<Commessa()> commessa) { commessa_ = std::move(commessa); }

    // Reads the links, the open rows of the article and the provisional
    // planning id (into `etichetta` when given).
    void Carica(const QString& codiceCommessa, const QString& codiceArticolo, bool nuova, QLabel* etichetta);
    void CaricaOrdiniAperti(const QString& codiceArticolo);
    // The drop on the links: refused from any source but the open rows, and
    // on a closed job order; already linked rows are skipped with the warning.
    bool rilascioRigheOrdine(const PayloadRegistro& payload);

    qint64 IdPPP() const { return idPPP_; }
    RowSet& RigheAssociate() { return associate_; }
    RowSet& RigheOrdiniAperti() { return aperte_; }
    // The id of the focused link, else the provisional one (the ticket print's choice).
    qint64 IdPPPSelezionato() const;

    KvaGriglia* gridRigheAssociate;
    QPointer<KvaGriglia> gridOrdiniAperti;   // in the window's dock, which may go first
    TFrameNavBarGriglia* navBar;

signals:
    void modificato();

private:
    void apriDaCella(int riga, const QString& campo);

    RowSet associate_;
    RowSet aperte_;
    qint64 idPPP_ = 1;
    std::function<Commessa()> commessa_;
};
