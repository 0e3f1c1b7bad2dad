#pragma once
#include "core/TFormGestione.h"
#include "risorse/macchine/AcquisizioneDati.h"

class KvaGriglia;
class QGroupBox;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Configurazione Acquisizione": the tags the outside acquisition service
// reads, with the last values it wrote back, and the custom commands of each
// machine. Shown directly, with no record of its own: both lists are edited
// as they are and written together by "&Salva".
class TFormConfigurazioneAcquisizione : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormConfigurazioneAcquisizione(QWidget* owner = nullptr);
    ~TFormConfigurazioneAcquisizione() override;

    // Parametri are ignored: both lists are read again.
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    // Entering fgIniziale reads both lists again.
    void SetStato(TFormGestioneStato Value) override;
    // "Aggiorna" (and F5): the tags read again on the focused row, to show
    // the service's latest values.
    void AggiornaDati() override;

    // What a drop on the tag grid does: a machine or a procedure for the tag.
    bool rilascioTags(const PayloadRegistro& payload, int riga);
    void TogliRisorsa();
    void TogliProcedura();
    // "Aggiungi" of the commands: a command of the focused machine.
    void AggiungiComando();

    RowSet& Tags() { return tags_; }
    // The commands shown (of the focused machine); null without machines.
    RowSet* Comandi() const { return comandiMostrati_; }
    QString RisorsaComandi() const;

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroProcedure;   // "FrameRegistroProcedure"
    TFrameRegistroSpalla* frameRegistroRisorse;     // "FrameRegistroRisorseTecnologiche"
    QGroupBox* gbTags;                              // "Tags Di Acquisizione"
    KvaGriglia* gridTags = nullptr;
    TFrameNavBarGriglia* navBarTags;
    QAction* nbiTogliRisorsa;
    QAction* nbiTogliProcedura;
    QGroupBox* gbComandi;                           // "Comandi Personalizzati Per Risorsa Tecnologica"
    KvaGriglia* gridComandi;
    TFrameNavBarGriglia* navBarComandi;
    KvaGriglia* gridRisorse;
    QAction* actAggiorna;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaTags();
    void creaComandi();
    void creaRegistri();
    void creaBarra();
    void riapriElenchi();
    void ricaricaTags();
    void mostraComandi();
    void tagCambiato(int riga);

    acquisizione::ComandiPerRisorsa comandi_;
    RowSet tags_;
    RowSet risorse_;
    RowSet* comandiMostrati_ = nullptr;
    bool pronta_ = false;
};
