#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDateTime>
#include <QList>
#include <QString>

class Connection;
class UnitOfWork;

// The rules of the measuring instruments that need no widget: the registry
// with its kinds, reading an instrument with its controls, the planning of
// the next control, the save, the delete and the list print's feed.
namespace strumentazione {

inline const QString TitoloFinestra = QStringLiteral("Strumentazione");
inline const QString NomeReport = QStringLiteral("elenco_strumenti.fr3");
inline const QString TabellaAllegati = QStringLiteral("allegati_x_strumenti_di_misura");

// "Strumento: <code> <description>"
QString didascalia(const QString& codice, const QString& descrizione);

// The entries of "Tipologia" with the registry's fixed condition each sets.
struct Tipologia {
    QString didascalia;
    FrammentoSql condizione;
};
const QList<Tipologia>& tipologie();

// One line per control not carried out (one line without any).
DefinizioneRegistro registroStrumenti();

// The instrument: its row and its controls, which another station's save
// plans apart from the row (the version covers them).
extern const TipoDocumento TipoStrumento;

// The instrument with the version it was read at ("versione", TipoStrumento).
RowSet leggiStrumento(Connection& db, const QString& codice);
RowSet leggiControlli(Connection& db, const QString& codice);
// A new instrument: subject to control, in service, frequency 0.
void nuovoStrumento(RowSet& strumento);

// `base` plus `mesi` calendar months; a day the target month lacks becomes
// its last day.
QDateTime prossimoControllo(const QDateTime& base, int mesi);
// The next control of an instrument whose frequency is `mesi` (> 0): none
// while the last control (the latest date) is not carried out; from `adesso`
// without controls, else from the last one's date. The row is appended to
// `controlli`; returns whether one was.
bool PianificaControllo(RowSet& controlli, const QString& codice, int mesi, const QDateTime& adesso);

UpdateSql sqlStrumento();
UpdateSql sqlControlli();
// The save in one unit of work: a stored instrument locked and refused
// (ERecordModificato) when gone or not at the version read, then the
// instrument, the next control when its frequency is positive, the controls.
// Caches confirmed after the commit, the copy given the new version; a
// control planned by a save that failed is taken back.
void salva(Connection& db, RowSet& strumento, RowSet& controlli, const QDateTime& adesso);
// Deletes the instrument shown (the database takes its controls and
// attachment links along), locked and refused as the save is: in the
// caller's unit of work, or in one of its own that leaves the copy empty.
void elimina(UnitOfWork& uow, const RowSet& strumento);
void elimina(Connection& db, RowSet& strumento);

}  // namespace strumentazione
