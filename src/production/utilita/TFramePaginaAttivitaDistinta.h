#pragma once
#include "db/RowSet.h"
#include "production/utilita/PaginaUtilita.h"

class KvaGriglia;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Page "Modifica Attività In distinta" of the bulk utilities wizard: replaces
// an activity in every BOM phase that uses it, writing the phases' recomputed
// quantity, man percentage and overlap with it.
class TFramePaginaAttivitaDistinta : public PaginaUtilita {
    Q_OBJECT
public:
    // One bulk adjustment: its radio buttons, edits and button, and the column it changes.
    struct Regolazione {
        QRadioButton* percentuale;
        QRadioButton* valore;
        QLineEdit* editPercentuale;
        QLineEdit* editValore;
        QPushButton* applica;
        QString colonna;
    };
    enum { Quantita, PercentualeUomo, Sovrapposizione };

    explicit TFramePaginaAttivitaDistinta(QWidget* parent = nullptr);
    QString Titolo() const override { return QStringLiteral("Modifica Attività In distinta"); }
    void Entra() override;

    RowSet& Fasi() { return mdDistinteAttivita_; }
    const Regolazione& regolazione(int i) const { return regolazioni_[i]; }

    QComboBox* P2editScegliAttivita;
    QLabel* P2lblNomeAttivita;
    QComboBox* P2editAttivitaSostituita;
    QLabel* P2lblNomeAttivitaSostituita;
    QPushButton* P2btnVisualizzaDistinteAttivita;
    QPushButton* P2btnSelezioneTuttiAttivita;
    QPushButton* P2btnDeselezionaTuttiAttivita;
    QPushButton* P2ApplicaModifiche;
    KvaGriglia* gridDistinteAttivita;

private:
    QWidget* creaScelte();
    QWidget* creaRegolazioni();
    void sceltaAttivita(QComboBox* codice, QLabel* nome);
    void sceltaRadio(int i, bool percentuale);
    void visualizzaDistinte();
    void applicaRegolazione(int i);
    void applicaModifiche();

    Regolazione regolazioni_[3] = {};
    RowSet attivita_;
    RowSet mdDistinteAttivita_;
};
