#pragma once
#include "core/TFormKanvatra.h"
#include "planning/ordini/pianificazioneOrdini.h"
#include <QStringList>

class QAbstractSeries;
class QBarSet;
class QGraphicsSimpleTextItem;
class QChart;
class QLineEdit;
class QPushButton;

// "Pianificazione Ordini RiepilogoTempi": per month or ISO week of a year, the
// standard time still to plan beside the time planned and not yet produced,
// as two stacked bars.
class TFormPianificazioneOrdiniRiepilogoTempi : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormPianificazioneOrdiniRiepilogoTempi(QWidget* owner = nullptr);

    // tipo 1 months, any other weeks; numero 0 the whole year. Shown modally.
    void ApriRiepilogo(int tipo, int numero, const QString& etichetta, int anno);

    const QList<pianificazioneOrdini::TempiPeriodo>& Tempi() const { return tempi_; }
    QChart* Grafico() const { return grafico_; }
    // The marks on the bars, "Tempo Pianificato" first, in period order.
    QStringList Etichette() const;

    QLineEdit* editPeriodo = nullptr;
    QLineEdit* editAnno = nullptr;
    QPushButton* btnEsci = nullptr;

private:
    void disegna();
    void posizionaEtichette();

    QChart* grafico_ = nullptr;
    QAbstractSeries* serie_ = nullptr;
    QList<pianificazioneOrdini::TempiPeriodo> tempi_;
    QList<QGraphicsSimpleTextItem*> etichette_;   // two per period
};
