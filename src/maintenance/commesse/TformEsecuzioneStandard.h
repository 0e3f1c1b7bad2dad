#pragma once
#include "db/RowSet.h"
#include <QDialog>
#include <memory>

class KvaGriglia;
class ListaLookup;
class QDateTimeEdit;
class QPushButton;

// "Esecuzione Standard": every ticket of a launched maintenance job order on
// every machine of the maintenance, recorded at its standard time by the
// responsible of its row, one work after the other from "Ora Inizio".
// Accepted once recorded; a failure records nothing and keeps it open.
class TformEsecuzioneStandard : public QDialog {
    Q_OBJECT
public:
    explicit TformEsecuzioneStandard(QWidget* owner = nullptr);
    ~TformEsecuzioneStandard() override;

    QString CodiceCommessa;
    void ImpostaResponsabile(int idOperatore) { idResponsabile_ = idOperatore; }
    // Reads the rows (the dialog does it when shown).
    void Carica();
    // "CONFERMA".
    void btnConfermaClick();

    RowSet& Righe() { return righe_; }
    int NumeroTerminale = 0;
    KvaGriglia* gridRighe;
    QDateTimeEdit* editOraInizio;
    QPushButton* btnConferma;
    QPushButton* btnAnnulla;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    RowSet righe_;
    std::shared_ptr<ListaLookup> operatori_;
    int idResponsabile_ = 0;
    bool caricato_ = false;
};
