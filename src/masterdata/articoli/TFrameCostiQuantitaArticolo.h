#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QGroupBox>
#include <functional>

class KvaGriglia;
class QChart;
class QChartView;
class QLineEdit;
class QLineSeries;
class QPushButton;

// The group "Costi Standard Produzione" of the article's "Costi" page: the
// unit cost of the article made in lots of each quantity break, in a grid
// and as a line chart of unit cost against lot size. The breaks are written
// at once (not by the article's save); the economic lot's editor belongs to
// the cost row and is bound by the cost page.
//
// The rules without widgets are in CostiArticolo.h.
class TFrameCostiQuantitaArticolo : public QGroupBox {
    Q_OBJECT
public:
    // What the frame reads of the window.
    struct Ospite {
        std::function<QString()> codiceArticolo;
        // The article revision shown in the window's header; -1 when none.
        std::function<int()> revisione;
        std::function<Decimal()> lottoEconomico;
    };

    explicit TFrameCostiQuantitaArticolo(QWidget* parent = nullptr);
    ~TFrameCostiQuantitaArticolo() override;
    void impostaOspite(Ospite ospite) { ospite_ = std::move(ospite); }

    // An empty table and an empty chart.
    void Svuota();
    // "Refresh Costi": the stored breaks (the defaults when the article has
    // none), the economic lot among them, the costs and the chart.
    void BtnCaricaQuantitaClick();
    // "Ripristinta Quantita/Markup di Default": asks, restores, refreshes.
    void btnBtnCalcolaCostiPerLottoClick();
    // The costs of every row, in order; the table keeps the rows computed
    // before an error.
    void CalcolaCostiPerQuantita();
    // The edited row's break is stored at once (rounded quantity).
    void RigaModificata(int riga);
    // The row goes and its stored break with it, without asking.
    void EliminaRiga(int riga);

    // Runs a handler of a button or an edit: an error goes to the
    // application's handler and stops only that step.
    static void protetto(const std::function<void()>& f);

    RowSet& Tabella() { return tabella_; }
    // The points of the chart (quantity, unit cost).
    QList<QPointF> PuntiGrafico() const;
    QStringList EtichetteGrafico() const;

    QPushButton* BtnCaricaQuantita;
    QPushButton* btnBtnCalcolaCostiPerLotto;
    QLineEdit* edLottoEconomico;
    KvaGriglia* gridCostiXQuantita;
    QChartView* chartCostiXQuantita;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaGriglia();
    void creaGrafico();
    void disegnaGrafico();
    QString stileRiga(int riga) const;

    Ospite ospite_;
    RowSet tabella_;
    QChart* grafico_;
    QLineSeries* serie_;
    // The post and delete rules are off while the frame fills the table.
    bool regoleAttive_ = true;
};
