#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>

// The rules of a business subject (a row of clienti_fornitori with its
// sites, contacts and bank accounts) that every window editing one applies:
// the customer and supplier windows and the own company's. What differs by
// window is said by the role, or stays in that window's own rules. No widget
// here.

namespace soggetti {

// The role a window keeps: its column of clienti_fornitori.
enum class Ruolo { Cliente, Fornitore };
QString colonnaRuolo(Ruolo ruolo);

// A subject as a record two stations may hold (a customer window here, a
// supplier window there): the windows' saves and deletes lock its row and
// compare the version their copy was read with.
extern const TipoDocumento TipoSoggetto;

// ---- reading ----------------------------------------------------------------------

// The subject's row, every column, with its version ("versione",
// TipoSoggetto's) read in the same statement.
RowSet leggiSoggetto(Connection& db, const QString& codice);
// The code the row was read with; empty for a new subject.
QString codiceLetto(const RowSet& soggetto);

// Registered site first.
RowSet leggiIndirizzi(Connection& db, const QString& codice);
RowSet leggiContatti(Connection& db, const QString& codice);
// `soloAttive`: the accounts not obsolete ("NOT obsoleta"), otherwise all.
RowSet leggiBanche(Connection& db, const QString& codice, bool soloAttive);

// ---- new rows ---------------------------------------------------------------------

// A new subject's row: its role true, the other false, prefix "IT", active.
void valoriNuovoSoggetto(RowSet& soggetto, int riga, Ruolo ruolo);
// A site without serial draws one from the counter "clienti_fornitori_indirizzi"
// (year 0, never restarting, so serials are unique over all subjects); it
// takes the subject's code and is not the registered site.
void valoriNuovoIndirizzo(Connection& db, RowSet& indirizzi, int riga, const QString& codice);
// The one site a new subject starts with: "SEDE LEGALE", registered.
int aggiungiSedeLegale(Connection& db, RowSet& indirizzi, const QString& codice);
// A contact without site belongs to `serialeIndirizzo` (the focused site).
void valoriNuovoContatto(RowSet& contatti, int riga, const QVariant& serialeIndirizzo, const QString& codice);
// An account is the subject's for the role of the window that adds it.
void valoriNuovaBanca(RowSet& banche, int riga, const QString& codice, Ruolo ruolo);

// ---- checks -----------------------------------------------------------------------

// The registered site cannot be deleted.
bool indirizzoEliminabile(const RowSet& indirizzi, int riga);
inline const QString MessaggioSedeLegale = QStringLiteral("Impossibile eliminare la sede legale");

// A bank row may be stored: ABI present, then CAB present, then each of
// five digits ("Valore ABI errato", "Valore CAB errato"), the check digit two
// digits and the CIN one capital letter when given; EKvaValidation.
void validaBanca(const RowSet& banche, int riga);
// Every row changed since it was read.
void validaBanche(const RowSet& banche);
// ABI and CAB are five digits; an empty value is left to validaBanca.
bool codiceBancaValido(const QString& valore);
// The first contact without a name stops the save, naming its row (from 1);
// then a changed contact whose e-mail is not a plain address
// (posta::VerificaIndirizzoDaSalvare).
void validaContatti(const RowSet& contatti);
// The customer's or supplier's own e-mail (column "email" of its record's
// row), when written or changed: a plain address only, as a contact's.
void validaEmailSoggetto(const RowSet& soggetto);
// An inactive subject may not keep open order lines: the reason of
// KvaDBUtils::SoggettoEliminabile stops the save. An active one passes.
void validaSoggettoAttivo(Connection& db, const QString& codice, bool attivo);

// The text without a leading `prefisso`, exact case ("mailTo:", "http://").
QString senzaPrefisso(const QString& testo, const QString& prefisso);
// VAT number: digits only; postal code five digits. An empty value is valid.
bool partitaIvaValida(const QString& valore);
bool capValido(const QString& valore);

// ---- saving -----------------------------------------------------------------------

// The accounts without id_banca take the next value of id_banca_seq, in list
// order; an empty riba_accredito_immediato or obsoleta becomes false. Drawn
// outside the save's unit of work: the numbers stay used when the save fails.
void numeraBanche(Connection& db, RowSet& banche);

// An account is found by its number alone: a renamed subject's accounts
// follow the new code in the database (the reference cascades) before they
// are written.
UpdateSql sqlBanche();

// Rows of the subject written as cached updates under the record's code:
// rows changed in memory take it (a new subject's code is typed after its
// rows were added); the codes they had come back when the save fails.
gestione::ParteSalvataggio parteRigheSoggetto(const QString& nome, RowSet& righe, const UpdateSql& sql);
// The accounts, checked, under the record's code.
gestione::ParteSalvataggio parteBanche(RowSet& banche);
// Sites and contacts are rewritten whole under the record's code: every
// stored one of the code is deleted and the rows shown are inserted again.
// So a renamed subject takes them along and a renamed contact is stored
// under its new name only. The contacts are checked first.
gestione::ParteSalvataggio parteIndirizziContatti(RowSet& indirizzi, RowSet& contatti);

// ---- deleting ---------------------------------------------------------------------

enum class EsitoEliminazioneSoggetto { Eliminato, RuoloTolto };

// Deletes the subject from the window of `ruolo`, inside the caller's unit
// of work. A subject that also holds the other role keeps its row, sites and
// contacts and only loses this role; otherwise its contacts, its sites and
// then its row are deleted (the database's references decide the rest).
EsitoEliminazioneSoggetto elimina(Connection& db, const QString& codice, Ruolo ruolo);

}  // namespace soggetti
