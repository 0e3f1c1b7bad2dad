#pragma once
#include "core/TFormKanvatra.h"
#include "planning/gantt/GanttCommesse.h"
#include <QPoint>
#include <vector>

class QDateEdit;
class QGraphicsScene;
class QGraphicsView;
class QPushButton;
class GanttGrafico;

// "Andamento Pianificazione Commesse": the open job orders starting within
// 30 days as a Gantt over 60 days, one group row per job order and one row
// per ticket. Dragging a ticket bar's start or end to another day of its row
// writes the planned dates of the job order's tickets and of the job order;
// the row below counts one machine's tickets per day.
class TFormGanttCommesse : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormGanttCommesse(QWidget* owner = nullptr);
    ~TFormGanttCommesse() override;

    // Layout of the chart, in scene pixels.
    static constexpr int AltezzaRiga = 18;
    static constexpr int LarghezzaGiorno = 10;
    static constexpr int LarghezzaEtichette = 300;   // "Bolla di Lavoro" ... "Da produrre"
    static constexpr int AltezzaOccupazione = 80;

    // A row of the chart: a job order's group row or one of its tickets.
    struct RigaVista {
        bool gruppo = false;
        int indice = 0;   // the job order's place in ordineCommesse, or the ticket's row
    };

    // Reads the chart from `dal` ("Periodo dal" changes call it too).
    void CaricaDati(const QDate& dal);
    const gantt::DatiGantt& Dati() const { return dati_; }
    const std::vector<RigaVista>& RigheVista() const { return righeVista_; }
    int RigaVistaDiBolla(const QString& codiceBolla) const;

    // The mouse on the chart, by view row and day column (-1: a label column).
    void PremiCella(int rigaVista, int colonna);
    void MuoviSu(int rigaVista, int colonna, bool premuto);
    void RilasciaSu(int rigaVista, int colonna);
    gantt::Modo ModoTrascinamento() const { return modo_; }
    // A drop on day `d` of ticket `rigaBolla` in the given mode.
    void Rilascia(int rigaBolla, gantt::Modo modo, const QDate& d);

    // The occupation row: the machine shown ("SELECT" before any) and its
    // tickets per day.
    void CalcolaOccupazioneRisorsa(const QString& risorsa);
    void RicalcolaOccupazione();
    const QString& RisorsaOccupazione() const { return risorsaOccupazione_; }
    const std::vector<int>& Occupazione() const { return occupazione_; }

    // Components (objectName in quotes).
    QDateEdit* editPeriodoDal;              // "editPeriodoDal"
    QPushButton* btnRicalcolaOccupazione;   // "btnRicalcolaOccupazione"
    QGraphicsView* vistaIntestazione;       // "gridIntestazione"
    QGraphicsView* vistaGrafico;            // "gridGrafico"
    QGraphicsView* vistaOccupazione;        // "gridOccupazione"

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    friend class GanttGrafico;
    void costruisciRighe();
    void aggiornaScene();
    std::pair<int, int> cellaDa(const QPoint& puntoViewport) const;

    gantt::DatiGantt dati_;
    std::vector<RigaVista> righeVista_;
    QGraphicsScene* scenaIntestazione_;
    QGraphicsScene* scenaGrafico_;
    QGraphicsScene* scenaOccupazione_;
    GanttGrafico* grafico_ = nullptr;
    QString risorsaOccupazione_ = QStringLiteral("SELECT");
    std::vector<int> occupazione_;
    // The mouse: the cell under it, the pressed cell, the drop target.
    int rigaMouse_ = -1, colonnaMouse_ = -1;
    int rigaPremuta_ = -1, colonnaPremuta_ = -1;
    int colonnaBersaglio_ = -1;
    bool trascinamento_ = false;
    gantt::Modo modo_ = gantt::Modo::Fuori;
    bool caricato_ = false;
};
