#pragma once
#include "db/RowSet.h"
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFormInventario;

// "Crea Nuovo Cartellino": adds a tag by hand for stock that had none (an
// article, or a lot, found in a warehouse), optionally with a new lot, or adds
// a further quantity to the tag the article already has in that warehouse.
// Modeless, owned by the inventory window, whose code it works on.
class TformNuovoCartellino : public QDialog {
    Q_OBJECT
public:
    explicit TformNuovoCartellino(TFormInventario* owner);

    // What the controls do (tests call them).
    void PreparaCartellino();
    void ScegliArticolo(const QString& codice);
    void ScegliMagazzino(const QString& codice);
    void ScegliLotto(int idLotto);
    bool Salva();
    bool AggiungiQta();
    void GeneraNuovoCartellino();
    void StampaCartellino();
    void StampaLotto();

    int CartellinoEsistente() const { return esistente_; }

    QRadioButton* rbInserisciArticolo;
    QRadioButton* rbInserisciLotto;
    QLineEdit* edCodiceInventario;
    QLineEdit* edIdCartellino;
    QComboBox* cbArticolo;
    QLineEdit* edDescrizioneArticolo;
    QLineEdit* edRevisione;
    QComboBox* cbMagazzino;
    QComboBox* cbLottoRicerca;
    QComboBox* cbLottiArticolo;
    QLineEdit* edLotto;
    QCheckBox* ckGeneraNuovoLotto;
    QPushButton* btnStampaLotto;
    QLineEdit* edQtaInventario;
    QLabel* lblUM;
    QLineEdit* edIdCartellinoEsistente;
    QLineEdit* edQtaLetta;
    QLineEdit* edQtaDaAggiungere;
    QPushButton* btnSalva;
    QPushButton* btnAggiungiQta;
    QPushButton* btnStampaCartellino;
    QPushButton* btnGeneraNuovoCartellino;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void costruisci();
    void collega();
    void protetto(const std::function<void()>& f);
    void cercaEsistente();
    void dopoScrittura();
    void abilitaInserimento(bool abilita);
    QString magazzinoScelto() const;

    TFormInventario* inventario_;
    RowSet articoli_;
    RowSet magazzini_;
    RowSet lotti_;
    int esistente_ = 0;
    bool caricamento_ = false;
};
