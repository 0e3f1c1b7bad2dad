#pragma once
#include "db/RowSet.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include <QVariant>
#include <QWidget>
#include <functional>

class KvaGriglia;
class TFrameNavBarGriglia;
namespace gestione { struct ParteSalvataggio; }

// The article window's page "Programmi Macchina": the activities of the
// selected revision and, for the focused one, every machine of its class
// with the program file it runs for this product. Programs are chosen among
// the files already used as programs, or uploaded from a file ("Assegna da
// File..."); the assignments are written when the user leaves the activity
// and confirms, after an upload, or by the article's save.
//
// The rules without widgets are in ProduzioneArticolo.h.
class TFrameProgrammiArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameProgrammiArticolo(QWidget* parent = nullptr);
    ~TFrameProgrammiArticolo() override;

    // How a program file reaches the attachment store (file, id); raises on failure.
    void impostaInvio(std::function<void(const QString&, int)> invia) { invia_ = std::move(invia); }

    // Opens the activities of the revision (0 when the article has none);
    // nothing when they are open for the same article and revision.
    void Carica(const QString& codiceArticolo, const QVariant& revisione);
    void Chiudi();
    bool Aperta() const { return aperta_; }

    // "Assegna da File..." and "Elimina" of the machine grid's bar.
    void AssegnaDaFile();
    void EliminaProgramma();
    // Writes the focused activity's assignments and clears the flag.
    void SalvaProgrammiMacchina();
    // The focus moved to another activity (the question about pending assignments first).
    void AttivitaCambiata(int riga);
    // A program file of the list chosen for a machine row.
    void ScegliProgramma(int riga, int rigaFile);

    bool Modificati() const { return modificati_; }
    // The part "programmi" of the article's save.
    gestione::ParteSalvataggio parteSalvataggio();

    // The work sheet's rows: the tools of the focused phase, every program of the revision.
    void PreparaSchedaLavorazione();
    RowSet& AttrezzatureFase() { return attrezzatureFase_; }
    RowSet& ProgrammiDistinta() { return programmiDistinta_; }

    RowSet& Attivita() { return attivita_; }
    RowSet& Macchine() { return macchine_; }
    RowSet& FileProgrammi() { return fileProgrammi_; }
    produzioneArticolo::AttivitaDistinta AttivitaCorrente() const;

    KvaGriglia* gridProgrammiMacchina;                   // the activities
    KvaGriglia* gridAssegnaFile;                         // the machines of the focused activity
    TFrameNavBarGriglia* FrameNavBarAssFileRisTecnologica;

signals:
    // An assignment changed by the user.
    void modificato();

private:
    void caricaMacchine();
    void ricaricaFileProgrammi();
    void segnaModifica();

    RowSet attivita_;
    RowSet macchine_;
    RowSet fileProgrammi_;
    RowSet attrezzatureFase_;
    RowSet programmiDistinta_;
    QString codiceArticolo_;
    QVariant revisione_;
    std::function<void(const QString&, int)> invia_;
    int attivitaCorrente_ = -1;
    bool aperta_ = false;
    bool modificati_ = false;
};
