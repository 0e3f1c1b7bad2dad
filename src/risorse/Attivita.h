#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// An activity as its window edits it: the activity's row and its two link
// lists, all as pending (cached) changes until the save.
struct DatiAttivita {
    RowSet attivita;   // the activity's row
    RowSet classi;     // enabled machine classes, with description and default machine
    RowSet profili;    // enabled professional profiles, with description, duties, behaviour

    QString codice() const;
    // The code the activity is stored under (empty for a new one).
    QString codiceSalvato() const;
};

// The rules of the activities window that need no widget: reading and
// writing an activity with its enabled classes and profiles, numbering a new
// one, the checks of the save, the registry's "Tipologia" conditions and the
// feed of the activity sheet.
namespace attivita {

// An activity as two stations may hold it.
extern const TipoDocumento TipoAttivita;

inline const QString MessaggioDescrizione = QStringLiteral("Indicare La Descrizione della Attività");
inline const QString MessaggioArea = QStringLiteral("Inserire l'Area dove si effettua l'attività");
inline const QString MessaggioClasseAssociata =
    QStringLiteral("Attenzione Classe già Associata alla risorsa Tecnologica");
inline const QString MessaggioProfiloAssociato = QStringLiteral("Attenzione Profilo Professionale già Associato");

// The flags a new activity starts with, all false.
const QStringList& flagNuovaAttivita();

RowSet leggiAttivita(Connection& db, const QString& codice);
RowSet leggiClassi(Connection& db, const QString& codice);
RowSet leggiProfili(Connection& db, const QString& codice);
// The machines of a class and the operators holding a profile (read only).
RowSet leggiRisorseClasse(Connection& db, const QString& classe);
RowSet leggiOperatoriProfilo(Connection& db, const QString& profilo);

// The activity `codice` with its two lists.
void carica(Connection& db, DatiAttivita& d, const QString& codice);
// A new activity: the placeholder code, unit "MIN", every flag false, no links.
void nuova(Connection& db, DatiAttivita& d);

// The description and the area are required (EKvaValidation, nothing written).
void valida(const DatiAttivita& d);
// The next number of the counter "id_attivita" (year 0), as text.
QString nuovoCodice(Connection& db);
// The activity and every link row take `codice` (the new number, or the code
// the user typed).
void assegnaCodice(DatiAttivita& d, const QString& codice);
// The default class is always among the enabled ones: appended (with its
// description and default machine) when missing.
void assicuraClasseDefault(Connection& db, DatiAttivita& d);

// Drops into the link lists; false when the code is already there.
bool aggiungiClasse(DatiAttivita& d, const QVariant& classe, const QVariant& descrizione,
                    const QVariant& risorsaDefault);
bool aggiungiProfilo(DatiAttivita& d, const QVariant& profilo, const QVariant& descrizione, const QVariant& mansioni,
                     const QVariant& comportamento);

UpdateSql sqlAttivita();
UpdateSql sqlClassi();
UpdateSql sqlProfili();

// The parts of the save, in the order they are written in one unit of work:
// the links first, found under the codes as read, then the activity, whose
// change of code they follow. A new activity's links are checked against it
// at commit.
gestione::ParteSalvataggio parteClassi(DatiAttivita& d);
gestione::ParteSalvataggio parteProfili(DatiAttivita& d);
gestione::ParteSalvataggio parteAttivita(DatiAttivita& d);
// The key: the code given by assegnaCodice before the save.
void impostaChiave(gestione::SalvataggioGestione& s, DatiAttivita& d);
gestione::SalvataggioGestione salvataggio(DatiAttivita& d);

// Deletes the activity alone in the caller's unit of work (its links go with
// it); the database's refusal reaches the caller.
void elimina(UnitOfWork& uow, const QString& codice);

// The "Tipologia" entries of the registry and the fixed condition of each
// ("0=0" for anything unknown).
const QStringList& tipologie();
FrammentoSql condizioneTipologia(const QString& tipologia);

// "AT" followed by the activity's code: what the sheet's barcode carries.
QString codiceABarre(const QVariant& codice);
// The sheet's dataset: codice_attivita, nome_attivita, note_attivita of the
// registry's rows, in their order, and bar_code_attivita.
RowSet datasetStampa(const RowSet& registro);

}  // namespace attivita
