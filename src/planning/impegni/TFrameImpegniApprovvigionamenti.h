#pragma once
#include "db/RowSet.h"
#include "planning/impegni/ImpegniApprovvigionamenti.h"
#include <QDateTime>
#include <QWidget>

class KvaEditData;
class KvaGriglia;
class QLineEdit;
class QToolButton;

// The dated demands and supplies of one article with its running balance,
// the dock "Impegni Articoli" of the job-order window. The host sets the
// article with ImpostaArticolo (called by name); the list stays closed until
// "Aggiorna" or a new "Termine", and is read again from the server each time.
// A double click opens the job order or the order behind a row. Rules
// without widgets are in ImpegniApprovvigionamenti.h.
class TFrameImpegniApprovvigionamenti : public QWidget {
    Q_OBJECT
public:
    explicit TFrameImpegniApprovvigionamenti(QWidget* parent = nullptr);
    ~TFrameImpegniApprovvigionamenti() override;

    // The article and revision as text (an empty or negative revision lists
    // every revision); the list closes.
    Q_INVOKABLE void ImpostaArticolo(const QString& CodiceArticolo, const QString& Revisione);
    // The list again, from today to the term.
    void CaricaImpegni();
    // The double click on a row of the list.
    void ApriRiga(int riga);

    bool ListaAperta() const { return aperta_; }
    const RowSet& Impegni() const { return impegni_; }

    // Components.
    QLineEdit* edCodArticolo;
    QLineEdit* edRevArticolo;
    QLineEdit* edDescrArticolo;
    KvaEditData* edTermine;
    QToolButton* btnAggiorna;
    KvaGriglia* gridIA;

private:
    void creaPannello();
    void creaGriglia();
    void chiudiLista();
    void termineCambiato();

    impegniApprovvigionamenti::Articolo articolo_;
    QDateTime termine_;
    RowSet impegni_;
    bool aperta_ = false;
};
