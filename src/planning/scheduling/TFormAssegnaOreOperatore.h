#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QDialog>
#include <array>

class KvaGriglia;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Operator hours of one day: the operator, in one shift, on the machine
// allocations of the day with the hours of each. One instance serves the
// whole run (FormAssegnaOreOperatore()) and keeps "Mostra Tutte le Risorse"
// and the other days' fields between calls.
class TFormAssegnaOreOperatore : public QDialog {
    Q_OBJECT
public:
    explicit TFormAssegnaOreOperatore(QWidget* parent = nullptr);

    // Modal result: 1 after "Assegna", 2 after "Annulla". risorsa "*" lists
    // every machine; indiceTurno 0..2.
    int AssegnaOre(int idOperatore, const QString& risorsa, int indiceTurno, const QDate& giorno);
    // The set-up of AssegnaOre without showing.
    void Prepara(int idOperatore, const QString& risorsa, int indiceTurno, const QDate& giorno);

    void SelezionaGiorno(int indice);   // 0 Monday ... 6 Sunday
    void CaricaAllocazioni();
    void AggiornaTotaleGiorno();
    // Ticking a row proposes its hours; unticking only updates the day.
    void SpuntaRiga(int riga, bool spuntata);
    void ImpostaAssegnate(int riga, double ore);
    // "Assegna": one unit of work, then result 1.
    void Assegna();

    QDate DataSelezionata() const { return dataSelezionata_; }
    double OreGiorno(int indice) const;
    const RowSet& Allocazioni() const { return allocazioni_; }

    QComboBox* cbTurno = nullptr;
    QCheckBox* ckMostraTutteRisorse = nullptr;
    QDoubleSpinBox* editMaxOreTurno = nullptr;
    QLabel* lblDataSelezionata = nullptr;
    KvaGriglia* gridAllocazioni = nullptr;
    QPushButton* btnAssegna = nullptr;
    QPushButton* btnAnnulla = nullptr;
    std::array<QRadioButton*, 7> rbGiorni{};
    std::array<QDoubleSpinBox*, 7> editOreGiorni{};

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cellaModificata(int riga, const QString& campo);

    QLineEdit* editCodice = nullptr;
    QLineEdit* editNome = nullptr;
    QLineEdit* editCognome = nullptr;
    QLineEdit* editRisorsa = nullptr;
    QLineEdit* editDescrizioneRisorsa = nullptr;
    int idOperatore_ = 0;
    QString risorsa_;
    QDate lunedi_;
    int giorno_ = 0;
    QDate dataSelezionata_;
    RowSet allocazioni_;
    bool inAggiornamento_ = false;
};

TFormAssegnaOreOperatore* FormAssegnaOreOperatore();
