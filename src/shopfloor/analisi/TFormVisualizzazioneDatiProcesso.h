#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include <QMap>

class QChart;
class QComboBox;
class QDateTimeAxis;
class QDateTimeEdit;
class QLineSeries;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QValueAxis;

// "Visualizzazione Dati Processo": the performance readings of the ticked
// machines as lines on one time chart. It writes nothing.
class TFormVisualizzazioneDatiProcesso : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormVisualizzazioneDatiProcesso(QWidget* owner = nullptr);

    void ScegliClasse(int indice);
    // Ticking draws the machine's series (once), unticking removes it.
    void ImpostaPresente(const QString& risorsa, bool presente);
    void Filtra();   // "Filtra": every series read again

    QLineSeries* Serie(const QString& risorsa) const { return serie_.value(risorsa); }
    QChart* Grafico() const { return chart_; }

    QComboBox* lcClasse = nullptr;
    QTreeWidget* gridRisorse = nullptr;
    QDateTimeEdit* editDal = nullptr;
    QDateTimeEdit* editAl = nullptr;
    QPushButton* btnFiltra = nullptr;

private:
    void caricaSerie(const QString& risorsa, QLineSeries* serie);
    void adattaAssi();

    RowSet classi_;
    QChart* chart_ = nullptr;
    QDateTimeAxis* asseTempo_ = nullptr;
    QValueAxis* asseValori_ = nullptr;
    QMap<QString, QLineSeries*> serie_;
    bool caricando_ = false;
};
