#pragma once
#include "planning/scheduling/Occupazione.h"
#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Occupa Risorsa": allocates machine time of one work ticket to a machine
// from a day, split into setup and standard work. One instance serves the
// whole run (FormAssegnaLavorazioni()); OccupaRisorsa sets it up anew each
// time. Both calls of one "Assegna" are one unit of work.
class TFormAssegnaLavorazioni : public QDialog {
    Q_OBJECT
public:
    explicit TFormAssegnaLavorazioni(QWidget* parent = nullptr);

    // Refused (RisorsaAdeguata false): the message, no dialog, result 2.
    // Otherwise the modal result: 1 after "Assegna", 2 after "Annulla".
    int OccupaRisorsa(const QString& bolla, const QString& risorsa, const QDate& giorno);

    // The set-up of OccupaRisorsa without showing; false when refused.
    bool Prepara(const QString& bolla, const QString& risorsa, const QDate& giorno);
    // "Tipo Lavorazione" and what it puts into "Assegna a Risorsa".
    void ImpostaTipo(occupazione::TipoAssegnazione tipo);
    // "Assegna": writes and closes with result 1.
    void AssegnaOccupazione();

    QDateEdit* editDataRiferimento = nullptr;
    QComboBox* cbRisorsaPianificata = nullptr;
    QDoubleSpinBox* editAssegnaARisorsa = nullptr;
    QLineEdit* editTempoSetup = nullptr;
    QLineEdit* editTempoLavoro = nullptr;
    QLineEdit* editTotDaAllocare = nullptr;
    QRadioButton* rbSetupStandard = nullptr;
    QRadioButton* rbSetup = nullptr;
    QRadioButton* rbStandard = nullptr;
    QPushButton* btnAssegna = nullptr;
    QPushButton* btnAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* campo(const QString& nome);
    void caricaCommessa(const QString& commessa);
    void caricaRisorse(const QString& risorsa);
    occupazione::TipoAssegnazione tipo() const;

    QHash<QString, QLineEdit*> campi_;
    QLabel* lblDescrizioneRisorsa = nullptr;
    occupazione::DatiBolla bolla_;
    QString risorsaProposta_;
};

// The one instance of the run.
TFormAssegnaLavorazioni* FormAssegnaLavorazioni();
