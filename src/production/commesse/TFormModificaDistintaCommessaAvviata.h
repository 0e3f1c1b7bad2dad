#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"
#include <QPointer>

class KvaGriglia;
class QPushButton;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Modifica Distinta Commessa Avviata": new phases, their components and one
// ticket per new phase for a job order that already has tickets. The BOM
// frame creates it (owner: the frame) and calls Apri; rows stay in memory
// until "CONFERMA" writes them in one unit of work (DistintaCommessaAvviata.h)
// and the frame reloads the job order's BOM.
class TFormModificaDistintaCommessaAvviata : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormModificaDistintaCommessaAvviata(QWidget* owner = nullptr);

    Q_INVOKABLE void Apri(const QString& codiceCommessa, QWidget* frameDistinta);

    // What the drops, the phase cell and the buttons do (tests call them).
    bool rilascioAttivita(const PayloadRegistro& payload);
    bool rilascioArticolo(const PayloadRegistro& payload);
    // Checks a typed phase number; a refused one is cleared from the row.
    void VerificaFase(int riga);
    void EliminaFase(int riga);
    void SelezionaFase(int riga);
    // True when the confirmation was written (the window then closes).
    bool Conferma();

    RowSet& Fasi() { return fasi_; }
    RowSet& Componenti() { return componenti_; }
    const QString& CodiceCommessa() const { return codice_; }

    KvaGriglia* gridFasi;
    KvaGriglia* gridComponenti;
    TFrameRegistroSpalla* frameRegistroAttivita;
    TFrameRegistroSpalla* frameRegistroArticoli;
    QPushButton* btnConferma;
    QPushButton* btnAnnulla;

private:
    void creaRegistri(QWidget* attivita, QWidget* articoli);
    void filtraComponenti();
    int faseCorrente() const;

    QString codice_;
    QPointer<QWidget> frameDistinta_;
    RowSet fasi_;
    RowSet componenti_;
    int rigaFase_ = -1;
};
