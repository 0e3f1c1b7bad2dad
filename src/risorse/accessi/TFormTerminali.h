#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <QString>
#include <functional>
#include <memory>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TFrameRegistroSpalla;

// The access-control and data-collection terminals: number, address, area,
// nature, the access-terminal settings, the programming-terminal flag, and
// the rules of the terminal's area (read only). Commands reach the terminal
// through the terminal command dialog.
class TFormTerminali : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormTerminali(QWidget* owner = nullptr);
    ~TFormTerminali() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    void AggiornaDati() override;
    void salvaDati() override;
    void SetStato(TFormGestioneStato Value) override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    bool actStampaExecute() override;

    // The terminal commands (tests call them).
    void Programma();
    void Testo();
    void Sirene();
    void CambiaNumeroTerminale();

    // How a command is sent: (terminal number, command id, Param1, Param2,
    // AutoConferma) -> the dialog's result. By default the terminal command
    // dialog, owned by this window.
    std::function<int(int, int, const QString&, const QString&, bool)> EseguiComando;

    RowSet& Terminale() { return terminale_; }
    RowSet& Regole() { return regole_; }
    KvaReport& Report() { return report_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroTerminali;
    QGroupBox* gbTerminale;
    QLineEdit* editNumeroTerminale;
    QLineEdit* editDescrizioneTerminale;
    QComboBox* comboArea;
    QLineEdit* editNomeArea;
    QLineEdit* editIndirizzoIP;
    QComboBox* comboNaturaTerminale;
    QLineEdit* editDescrizioneNatura;
    QLineEdit* editVersioneFirmware;
    QLineEdit* editVersioneRegoleAccessi;
    QCheckBox* cbTerminaleDiProgrammazione;
    QGroupBox* gbTerminaleAccessi;
    QComboBox* comboTipoTerminaleAccessi;
    QLineEdit* editDescrizioneTipo;
    QLineEdit* editApPorta;                 // second_time_open
    QComboBox* comboGestioneRelay;          // output_mode
    QCheckBox* cbSupervisione;
    QCheckBox* cbBloccaSeBufferPieno;
    QPushButton* btnProgramma;
    QPushButton* btnTesto;
    QPushButton* btnSirene;
    QGroupBox* gbAreaProvenienza;
    QComboBox* comboAreaProvenienza;
    QLineEdit* editNomeAreaProvenienza;
    QGroupBox* gbRegole;                    // "Gruppi Accessi"
    KvaGriglia* gridRegole;
    QAction* actCambiaNumeroTerminale;

protected:
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;

private:
    void creaTestata();
    void creaTerminaleAccessi();
    void creaRegole();
    void creaRegistro();
    void mostraTerminale();
    void mostraVuoto();
    void aggiornaRiquadri();
    void numeroModificabile(bool modificabile);
    void ricaricaListe();
    int comando(int id, const QString& param1, bool autoConferma);
    int eseguiConDialogo(int numero, int id, const QString& param1, const QString& param2, bool autoConferma);
    void preparaStampa();

    RowSet terminale_;
    RowSet regole_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> aree_;
    std::shared_ptr<ListaLookup> areeProvenienza_;
    std::shared_ptr<ListaLookup> nature_;
    std::shared_ptr<ListaLookup> tipi_;
    std::shared_ptr<ListaLookup> relay_;
    KvaReport report_;
    bool caricamento_ = false;
};
