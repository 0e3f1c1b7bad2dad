#pragma once
#include "db/RowSet.h"
#include "production/utilita/PaginaUtilita.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Page "Trasforma un articolo NON serializzato in serializzato" of the bulk
// utilities wizard: once the article's stock is zero at every revision, it
// moves the article to a class with serial numbers and makes it traced.
class TFramePaginaSerializzazione : public PaginaUtilita {
    Q_OBJECT
public:
    static inline const QString TestoSelezionaClasse = QStringLiteral("Seleziona nuova classe articolo");

    explicit TFramePaginaSerializzazione(QWidget* parent = nullptr);
    QString Titolo() const override {
        return QStringLiteral("Trasforma un articolo NON serializzato in serializzato");
    }
    void Entra() override;
    void Lascia() override;

    QComboBox* ComboArticoli;
    QLabel* lblDescrizioneArticolo;
    QPushButton* btnVerifica;
    QPushButton* BtnApriArticoli;
    QGroupBox* pnlConversione;
    QLabel* lblClasseDaSostituire;
    QComboBox* ComboClassiArticoloSerializzate;
    QLabel* lblNuovaClasse;
    QLabel* lblNotaTracciabilita;
    QSpinBox* editQuantitaEtichetta;
    QCheckBox* ckTracciabile;
    QPushButton* BtnTraformaArticolo;

private:
    QWidget* creaPannello();
    void caricaCandidati();
    void sceltaArticolo();
    void verifica();
    void trasforma();
    void apriArticoli();
    int rigaCandidato() const;

    RowSet candidati_;
    RowSet classi_;
};
