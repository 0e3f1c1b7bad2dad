/*
 * Declares a wizard page that owns its row sets by value and exposes its widgets as public
 * members, so code holding the page can read and drive the controls directly. The widget pointers
 * have no default value here, so they are usable only after they have been assigned.
 */
#pragma once
#include "db/RowSet.h"
#include "production/utilita/PaginaUtilita.h"
#include "production/utilita/UtilitaDistinte.h"

class KvaGriglia;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Page "Gestione Articoli In distinta" of the bulk utilities wizard: replaces,
// inserts or deletes a component article in every BOM line that uses the
// reference article revision, with a bulk change of the new quantities.
class TFramePaginaArticoliDistinta : public PaginaUtilita {
    Q_OBJECT
public:
    explicit TFramePaginaArticoliDistinta(QWidget* parent = nullptr);
    QString Titolo() const override { return QStringLiteral("Gestione Articoli In distinta"); }
    void Entra() override;

    // Returns the page's own row set by reference, not a copy. A change made through it changes
    // what the page holds, and the reference must not outlive the page.
    RowSet& Distinte() { return mdDistinte_; }
    utilita::Modo ModoCorrente() const;

    QComboBox* P1editScegliArticolo;
    QLabel* P1lblDescrizioneArticolo;
    QComboBox* P1cbRevisione;
    QLabel* P1lblArticoloSostituito;
    QComboBox* P1editArticoloSostituito;
    QLabel* P1lblDescrizioneSostituito;
    QComboBox* P1cbRevisioneSostituito;
    QRadioButton* P1rbModifica;
    QRadioButton* P1rbInserisci;
    QRadioButton* P1rbElimina;
    QPushButton* P1btnVisualizzaDistinte;
    QPushButton* P1btnSeleziona;
    QPushButton* P1btnDeseleziona;
    QRadioButton* P1rbModificaPercentuale;
    QRadioButton* P1rbModificaValore;
    QLineEdit* P1editPercentuale;
    QLineEdit* P1editValore;
    QPushButton* P1btnApplicaModificaQuantita;
    QPushButton* P1btnApplicaModifiche;
    KvaGriglia* gridDistinte;

private:
    QWidget* creaScelte();
    QWidget* creaQuantita();
    void sceltaArticolo(QComboBox* codice, QComboBox* revisione, QLabel* descrizione);
    void impostaModo(utilita::Modo modo);
    // The two flags are independent, so the signature also allows neither or both, unlike a single
    // percent-or-value switch.
    void impostaRadioQuantita(bool percentuale, bool valore);
    void visualizzaDistinte();
    void applicaModificaQuantita();
    void applicaModifiche();
    utilita::Articolo articolo(const QComboBox* codice, const QComboBox* revisione) const;
    void svuotaLista();

    QButtonGroup* gruppoQuantita_;
    RowSet articoli_;
    RowSet mdDistinte_;
};
