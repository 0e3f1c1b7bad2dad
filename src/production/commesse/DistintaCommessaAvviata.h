#pragma once
#include "db/Decimal.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// Adding phases, their components and their tickets to a launched job order,
// without widgets (the window TFormModificaDistintaCommessaAvviata).
namespace distintaAvviata {

struct NuovaFase {
    QVariant fase;                 // int; empty until typed
    QString codiceAttivita;
    QString descrizioneFase;
    Decimal quantita;              // in the activity's unit, as typed
    QString codiceUnitaMisura;
    int percentualeUomoSetup = 100;
    QString codiceMagazzino;
    QString codiceClasseRisorsa;
    bool faseSaltabile = false;
};

struct NuovoComponente {
    int fase = 0;
    QString codiceArticolo;
    QString descrizioneArticolo;
    int revisioneArticolo = 0;
    Decimal quantita;
    QString codiceUnitaMisura;
    QString magazzinoDestinazione;
};

// The checks of a typed phase number against the job order's stored phases
// and recorded work; raises EKvaValidation with the refusal's text.
void verificaFase(Connection& db, const QString& codiceCommessa, int fase);

// "CONFERMA" step 2: raises EKvaValidation when a component has quantity 0 or
// a phase has no number.
void controlla(const QList<NuovaFase>& fasi, const QList<NuovoComponente>& componenti);

// Writes the phases (their time multiplied by the activity unit's minutes,
// as the BOM save stores it), the components numbered on after the highest
// sequence, and one ticket per phase with the job order's planned dates and
// the default machine of the phase's class, in one unit of work. Returns the
// ticket codes. Any error rolls everything back and raises
// EKvaError("Errore: " + the error's text).
QStringList conferma(Connection& db, const QString& codiceCommessa, const QList<NuovaFase>& fasi,
                     const QList<NuovoComponente>& componenti);

}  // namespace distintaAvviata
