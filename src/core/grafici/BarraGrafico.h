#pragma once
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QToolBar>

class QAbstractAxis;
class QChart;
class QChartView;

// The toolbar above a chart: the mouse tools ("Normale", "Zoom" by a
// dragged rectangle, "Sposta" to drag the chart), "Ripristina" back to the
// whole chart, "Modifica..." opening the chart's editor, and "Copia",
// "Salva..." and "Stampa..." of the chart's picture.
class BarraGrafico : public QToolBar {
    Q_OBJECT
public:
    enum Strumento { Normale, Zoom, Sposta };

    explicit BarraGrafico(QChartView* vista, QWidget* parent = nullptr);

    QChartView* Vista() const { return vista_; }
    Strumento StrumentoAttivo() const { return strumento_; }
    void ImpostaStrumento(Strumento strumento);
    // Drags the chart by the given pixels, as "Sposta" does.
    void SpostaDi(const QPointF& pixel);
    void Ripristina();
    // The editor, modal (dialog seam request "editor_grafico").
    int Modifica();
    QImage Immagine() const;
    bool Salva(const QString& file) const;   // "Salva...": the file asked through the seam "file_salva"
    void Stampa();                           // "Stampa...": preview, seam request "anteprima"

    QAction *actNormale, *actZoom, *actSposta, *actRipristina, *actModifica, *actCopia, *actSalva, *actStampa;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void ricordaIntervalli();

    QChartView* vista_;
    Strumento strumento_ = Normale;
    QPointF ultimo_;
    bool trascina_ = false;
    // The axes' ranges before the first zoom or move, for "Ripristina".
    QHash<QAbstractAxis*, QPair<QVariant, QVariant>> intervalli_;
};
