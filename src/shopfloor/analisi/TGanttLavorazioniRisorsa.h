#pragma once
#include "db/RowSet.h"
#include <QDateTime>
#include <QGraphicsView>
#include <QImage>

class QGraphicsRectItem;
class QGraphicsItemGroup;
class QGraphicsSimpleTextItem;
class QRubberBand;

// The per-machine log's Gantt: the work records and suspensions as bars on
// their job order's line, over the company calendar's working-day, holiday
// and shift bands, under a time axis of dates and times at 45°. A drag to
// the right zooms to the dragged times, one to the left shows the whole axis
// again; after ImpostaSelezione(true) a drag hands the times under the press
// and the release to the window instead. Hovering a work bar highlights it.
class TGanttLavorazioniRisorsa : public QGraphicsView {
    Q_OBJECT
public:
    explicit TGanttLavorazioniRisorsa(QWidget* parent = nullptr);

    // Draws the rows (index = line); the bands cover 2.75 days before the
    // first start to 3.25 days after the last one.
    void Carica(const RowSet& lavorazioni, const RowSet& sospensioni, const RowSet& calendario,
                const RowSet& turni);
    void ImpostaVediTurni(bool vedi);
    void ImpostaVediSospensioni(bool vedi);
    void ImpostaSelezione(bool abilitata) { selezione_ = abilitata; }
    void ImpostaTitolo(const QString& titolo);

    // The times the view shows across its width: the whole axis, or the
    // zoomed span.
    void Zooma(const QDateTime& da, const QDateTime& a);
    void AnnullaZoom();
    bool Zoomato() const { return zoomDa_.isValid(); }
    QDateTime InizioVisibile() const { return Zoomato() ? zoomDa_ : inizioAsse_; }
    QDateTime FineVisibile() const { return Zoomato() ? zoomA_ : fineAsse_; }
    // The texts under the time axis, left to right.
    QStringList EtichetteTempo() const;

    // The span of the time axis and the conversions.
    QDateTime InizioAsse() const { return inizioAsse_; }
    QDateTime FineAsse() const { return fineAsse_; }
    double XDi(const QDateTime& t) const;
    QDateTime TempoDi(double x) const;
    int NumeroBarre() const { return int(barre_.size()); }
    int NumeroBandeTurni() const;
    QImage Immagine(const QSize& dimensione) const;

    // What the mouse does, also reachable by tests.
    void Sopra(int indiceBarra);
    void Trascina(const QDateTime& pressione, const QDateTime& rilascio) { emit finestraSelezionata(pressione, rilascio); }

    static QColor ColoreBarra() { return {255, 128, 0}; }
    static QColor ColoreEvidenziato() { return {166, 202, 240}; }
    QColor ColoreDi(int indiceBarra) const;

signals:
    void finestraSelezionata(const QDateTime& pressione, const QDateTime& rilascio);
    void barraSopra(int riga);
    void barraCliccata(int riga, bool sospensione);
    // A zoom or its undoing: the span now shown.
    void zoomCambiato(const QDateTime& da, const QDateTime& a);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int barraIn(const QPoint& punto, bool* sospensione = nullptr) const;
    void disegna();
    void bandeCalendario();
    void disegnaBarre();
    void asseTempo();
    double larghezzaUtile() const;
    void banda(const QDateTime& da, const QDateTime& a, QColor colore, double trasparenza, QGraphicsItemGroup* gruppo);

    QGraphicsScene* scena_;
    RowSet lavorazioni_, sospensioni_, calendario_, turni_;
    QString titolo_;
    QDateTime zoomDa_, zoomA_;
    QList<QGraphicsSimpleTextItem*> etichetteTempo_;
    bool vediTurni_ = true;
    bool vediSospensioni_ = false;
    QDateTime inizioAsse_, fineAsse_;
    double pxOra_ = 10;
    double altezzaLinea_ = 22;
    double altezza_ = 0;
    std::vector<QGraphicsRectItem*> barre_;         // work bars, by row
    std::vector<QGraphicsRectItem*> barreSosp_;     // suspensions, by row
    QGraphicsItemGroup* gruppoTurni_ = nullptr;
    QGraphicsItemGroup* gruppoSosp_ = nullptr;
    int evidenziata_ = -1;
    bool selezione_ = false;
    QRubberBand* banda_ = nullptr;
    QPoint pressione_;
    bool trascina_ = false;
    bool zoomTrascina_ = false;
};
