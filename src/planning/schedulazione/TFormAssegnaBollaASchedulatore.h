#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QDialog>

class KvaGriglia;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Assegna Bolle a Risorsa": puts a ticket into a group of a machine day
// and edits that day's cards, the phase instructions and the job order's
// attribute values. Every button commits its own statement, so "Esci" after
// changes keeps them.
class TFormAssegnaBollaASchedulatore : public QDialog {
    Q_OBJECT
public:
    enum Esito { EsitoAssegna = 1, EsitoEsci = 2 };

    explicit TFormAssegnaBollaASchedulatore(QWidget* owner = nullptr);
    ~TFormAssegnaBollaASchedulatore() override;

    // With a ticket: refused when the machine does not suit its activity
    // (message, result 2, not shown). Without one, "Assegna" is off and the
    // upper panels follow the focused card. Returns the modal result.
    int AssegnaBolla(const QString& bolla, const QString& risorsa, const QDate& giorno);
    // The set-up AssegnaBolla does before showing; false when refused.
    bool Prepara(const QString& bolla, const QString& risorsa, const QDate& giorno);

    // The buttons.
    void Assegna();
    void EliminaRiga();
    void ConfermaGruppo();
    void ConfermaQuantita();
    void SalvaIstruzioni();
    void SalvaAttributi();
    // Double-click on a card: its group and quantity into the fields beside the list.
    void SchedaScelta(int riga);

    RowSet& Schede() { return schede_; }
    RowSet& Attributi() { return attributi_; }

    // Components (objectName in quotes).
    QLabel* lblDataRiferimento;         // "editDataRiferimento"
    QLabel* lblRisorsa;                 // "editRisorsa"
    QLabel* lblCommessa;                // "editCommessa"
    QLabel* lblArticolo;                // "editArticolo"
    QLabel* lblRevisione;               // "editRevisione"
    QLabel* lblQuantitaTotale;          // "editQuantitaTotale", with the unit
    QLabel* lblDescrizioneArticolo;     // "editDescrizioneArticolo"
    QLabel* lblNomeCliente;             // "editNomeCliente"
    QLabel* lblQuantitaProdotta;        // "editQuantitaProdotta", with the unit
    QLabel* lblBolla;                   // "editBolla"
    QLabel* lblFase;                    // "editFase"
    QLabel* lblAttivita;                // "editAttivita"
    QLabel* lblDescrizioneFase;         // "editDescrizioneFase"
    QPlainTextEdit* memoIstruzioni;     // "memoIstruzioni"
    QPushButton* btnSalvaIstruzioni;    // "btnSalvaIstr"
    KvaGriglia* gridAttributi;          // "gridAttributi"
    QPushButton* btnSalvaAttributi;     // "btnSalvaAttributi"
    KvaGriglia* gridSchede;             // "gridSchede"
    QPushButton* btnEliminaRiga;        // "btnEliminaRiga"
    QComboBox* cmbGruppoScheda;         // "cmbRaggruppamento"
    QPushButton* btnConfermaGruppo;     // "btnConfermaRaggruppamento"
    QLineEdit* editQuantitaScheda;      // "editQuantita"
    QPushButton* btnConfermaQuantita;   // "btnConfermaQuantita"
    QComboBox* cmbGruppo;               // "cmbInserireNelRaggruppamento"
    QLineEdit* editQta;                 // "editQta"
    QPushButton* btnAssegna;            // "btnAssegna"
    QPushButton* btnEsci;               // "btnEsci"

private:
    void caricaBolla(const QString& bolla);
    void caricaSchede();
    void schedaCorrenteCambiata(int riga);
    int schedaCorrente() const;

    QString bolla_;
    QString commessa_;
    int fase_ = 0;
    QString risorsa_;
    QDate giorno_;
    RowSet schede_;
    RowSet attributi_;
};
