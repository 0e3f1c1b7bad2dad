#pragma once
#include <QDate>
#include <QDialog>
#include <array>

class QCheckBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Assegna Disponibilità": the range, weekdays, hours and shifts to write as
// availability for a machine or a class. One instance serves the whole run
// (FormAssegnaDisponibilita()); "Assegna Ore" and "Turni" keep the values
// of the previous use, the weekdays are all ticked at each call.
class TFormAssegnaDisponibilita : public QDialog {
    Q_OBJECT
public:
    explicit TFormAssegnaDisponibilita(QWidget* parent = nullptr);

    // tipo != 0: a machine. Modal result 1 (OK) or 2 (Cancel).
    int ChiediDisponibilita(int tipo, const QString& codice, const QDate& ultimoGiorno, const QDate& primoGiorno);
    // The set-up of ChiediDisponibilita without showing.
    void Prepara(int tipo, const QString& codice, const QDate& ultimoGiorno, const QDate& primoGiorno);
    void Conferma();   // OK: stores the weekdays, result 1

    QDate Dal() const;
    QDate Al() const;
    double AssegnaOre() const;
    int Turni() const;
    const std::array<bool, 7>& Giorni() const { return giorni_; }

    QLabel* lblRisorsa = nullptr;
    QDateEdit* editDal = nullptr;
    QDateEdit* editAl = nullptr;
    QDoubleSpinBox* editAssegnaOre = nullptr;
    QSpinBox* editTurni = nullptr;
    std::array<QCheckBox*, 7> ckGiorni{};
    QPushButton* btnOk = nullptr;
    QPushButton* btnAnnulla = nullptr;

private:
    std::array<bool, 7> giorni_{true, true, true, true, true, true, true};
};

TFormAssegnaDisponibilita* FormAssegnaDisponibilita();
