#pragma once
#include <QDate>
#include <QFrame>
#include <QStringList>
#include <utility>

class KvaEditData;
class QComboBox;
class QPushButton;

// The period of a side panel of the sales invoice: "Dal", "Al", a list of
// presets and "Trova".
class TFramePeriodoDaFatturare : public QFrame {
    Q_OBJECT
public:
    explicit TFramePeriodoDaFatturare(QWidget* parent, const QString& nome);

    // The presets, by item: "Mese corrente", "Mese Precedente", "Ultimo
    // semestre", "Anno precedente", "Anno corrente".
    static const QStringList Periodi;
    static std::pair<QDate, QDate> Periodo(int voce, const QDate& oggi);

    void ImpostaDate(const QDate& dal, const QDate& al);
    // The dates shown; invalid when a box is empty.
    QDate Dal() const;
    QDate Al() const;

    KvaEditData* edDal;
    KvaEditData* edAl;
    QComboBox* cbPeriodo;
    QPushButton* btnTrova;

signals:
    void trova();
};
