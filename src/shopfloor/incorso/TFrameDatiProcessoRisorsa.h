#pragma once
#include "db/RowSet.h"
#include "shared_units/KvaDate.h"
#include <QStringList>
#include <QWidget>
#include <functional>

class Connection;
class KvaGriglia;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateTimeAxis;
class QDateTimeEdit;
class QDoubleSpinBox;
class QVBoxLayout;
class QLineSeries;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QValueAxis;

// The monitor's "Dravic" panel: the acquired tags of the focused machine with
// their last values, and the history of the tags put on the chart, as line
// series or as a table, over the last minutes or a given range. The rules are
// in datiProcessoRisorsa.h.
class TFrameDatiProcessoRisorsa : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDatiProcessoRisorsa(QWidget* parent = nullptr);

    // The machine focused in the monitor: its tags are reopened.
    void ImpostaRisorsa(const QString& codiceRisorsa);
    // Puts the tag on the chart, or takes it off when it is there; then refreshes.
    void CambiaTag(const QString& tag);
    // "Aggiorna": every charted tag's history and the table over the period.
    void Aggiorna();
    // The period of the next refresh, from the database's clock.
    KvaDate::Periodo Periodo();

    // The state styles of the monitor: a charted tag's row takes the first.
    void ImpostaStileGraficato(const QString& nomeStile) { stileGraficato_ = nomeStile; }

    const QStringList& TagGraficati() const { return graficati_; }
    QLineSeries* Serie(const QString& tag) const;
    RowSet& Tag() { return tag_; }
    RowSet& Tabella() { return tabella_; }

    KvaGriglia* gridTag;             // "cxGridDravic"
    QRadioButton* rbMostraUltimi;    // "Mostra Valori ultimi"
    QComboBox* cbIntervallo;
    QRadioButton* rbIntervalloScelto;
    QDateTimeEdit* editDal;
    QDateTimeEdit* editAl;
    QPushButton* btnAggiorna;
    QCheckBox* ckMostraPunti;        // "Mostra Punti"
    QCheckBox* ckAsseYAuto;          // "AsseY Auto"
    QDoubleSpinBox* editMinimoY;
    QPushButton* btnGrafico;
    QPushButton* btnTabella;
    QStackedWidget* pilaVista;
    QChartView* vistaGrafico;
    QChart* grafico;
    QDateTimeAxis* asseTempo;
    QValueAxis* asseValori;
    KvaGriglia* gridTabella;

private:
    QVBoxLayout* creaComandi();
    void creaGrafico();
    void applicaPunti(QLineSeries* serie);
    void aggiornaAsseY();
    void intervalloScelto(bool attivo);
    QDateTime adesso();

    Connection& db_;
    QString risorsa_;
    RowSet tag_;
    RowSet tabella_;
    QStringList graficati_;
    QList<QLineSeries*> serie_;
    QString stileGraficato_;
};
