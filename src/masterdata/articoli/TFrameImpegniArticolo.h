#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

class KvaGriglia;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TFrameIntervalloTemporale;
class TFrameNavBarGriglia;

// The article's commitments and supplies, the page "Impegni
// Approvvigionamenti" of the article window: the events that take the
// article out of stock and bring it in, in time order from the current
// stock, with the availability after each one, filtered by nature, kind,
// revision and period; the "Riferimento" cell opens the document behind a
// row. Rules without widgets are in ImpegniArticolo.h.
//
// The window calls Carica each time the page comes to the front; "Mostra"
// filters, and its filter stays for the next articles. Read only.
class TFrameImpegniArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameImpegniArticolo(QWidget* parent = nullptr);
    ~TFrameImpegniArticolo() override;

    // The page came to the front for the article: its revisions, then the
    // list from the highest one (none without revisions) and the stock
    // rounded to a whole number, under the filter of the last "Mostra".
    void Carica(const QString& codiceArticolo);
    // No article (a new one is being entered).
    void Svuota();
    // "Mostra": the filter from the selectors, then the list again from the
    // chosen revision and the stock with its decimals.
    void ApplicaFiltro();
    // The open button of the "Riferimento" cell of a row of the list.
    void ApriRiferimento(int riga);

    const RowSet& Impegni() const { return impegni_; }
    const FrammentoSql& Filtro() const { return filtro_; }

    // Components.
    QGroupBox* gbFiltro;
    QComboBox* cbNaturaEventoImpAppr;
    QComboBox* cbTipoEventoImpAppr;
    QLabel* lblSelezionaRevisioneImpAppr;
    QComboBox* cbSelezionaRevisioneImpAppr;
    TFrameIntervalloTemporale* fIT2;
    QPushButton* btApplicaFiltroImpAppr;
    KvaGriglia* tvImpAppr;
    TFrameNavBarGriglia* navBarImpAppr;

signals:
    // The user chose another revision: the stock figures follow it; the list
    // waits for the next "Mostra".
    void revisioneCambiata();

private:
    void creaFiltro();
    void creaGriglia();
    void creaLegenda();
    void apri(const std::optional<int>& revisione, const QVariant& giacenza);
    Decimal giacenzaTotale() const;
    bool riferimentoConPulsante(int riga) const;

    RowSet impegni_;
    QDate oggiImpegni_;   // the database's today, read with the rows
    FrammentoSql filtro_;
    QString codiceArticolo_;
};
