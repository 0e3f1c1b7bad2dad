#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>
#include <vector>

class Connection;
class TMDPrincipale;

// The company parameters (the one parametri_aziendali row) and the yearly
// document counters (parametri_contatori) as the company window edits them.
// No widget here.
namespace parametriAziendali {

// A yearly counter shown as a column of parametri_contatori, with the
// caption of its column in the company window.
struct ContatoreAnnuale {
    const char* campo;
    const char* didascalia;
};
// Every counter column, in the grid's order (after "Anno").
const std::vector<ContatoreAnnuale>& contatoriAnnuali();

// The refusal of a counter the user changed on a copy that another station
// (its numbering) moved on meanwhile.
QString messaggioContatoreCambiato(const QString& didascalia, int anno, int ora, int letto);

// The row is written with its six own columns only, by the code it was read
// with (the company may have been renamed since); the logos travel apart.
UpdateSql sqlParametri();
// A counter year is written by the year it was read with, and of its
// counters only those the user changed: the others move on with the
// documents they number while the window holds its copy.
UpdateSql sqlContatori();
// Before the counters are written: every counter the user changed in a year
// read from the database must still hold the value the window read, compared
// under the lock the numbering takes (a station drawing it is waited for);
// otherwise EKvaValidation names the first one and nothing is written.
void verificaContatoriLetti(Connection& db, const RowSet& contatori);

// The parameters as stored: no row on a fresh installation. A database
// error reaches the caller.
RowSet leggiParametri(Connection& db);
// Every counter year, in order of year.
RowSet leggiContatori(Connection& db);

// The parameters row always exists in memory, so that the first change of
// any of its editors (a bound field, the header's fiscal regime, a logo)
// lands somewhere: an empty table gets a blank row, which is stored only
// once something was put in it. A row set without columns (not read) is
// left alone.
void assicuraRiga(RowSet& parametri);
// The blank row of an empty table that nobody has touched yet.
bool rigaVergine(const RowSet& parametri);
// There is something to write: the row changed (and is not a blank one).
bool daScrivere(const RowSet& parametri);

// What storing the row implies: it belongs to the company `codiceSoggetto`,
// and an empty non-conformity switch means "off".
void preparaPerScrittura(RowSet& parametri, const QVariant& codiceSoggetto);

// The fiscal year of the parameters; 0 when there is none.
int annoEsercizio(const RowSet& parametri);
// The counter row of `anno`; the first row (0) when there is none, -1 when
// there are no rows.
int rigaAnno(const RowSet& contatori, int anno);

// The parameters' part of the company save. Written when the row changed or
// when it still carries a company code other than the record's (a renamed
// company), always under the record's code ("codice_soggetto" of the keys);
// a blank row never is. After a rollback the row is as before the save.
gestione::ParteSalvataggio parteParametri(RowSet& parametri);
// The counters' part: every added, changed or deleted year, a changed one
// checked by verificaContatoriLetti first.
gestione::ParteSalvataggio parteContatori(RowSet& contatori);

// The switches other subsystems read from the data module without asking
// the database again: taken after each successful save.
void applicaAlModuloDati(const RowSet& parametri, TMDPrincipale& md);

}  // namespace parametriAziendali
