#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QString>
#include <QStringList>

class Connection;
class UnitOfWork;

// The rules of the warehouse window that need no widget: reading and
// writing a warehouse, what a system warehouse allows, the lot option, and
// the stock that lies in one warehouse with its filters.
namespace magazzini {

// A warehouse as two stations may hold it.
extern const TipoDocumento TipoMagazzino;

inline const QString MessaggioSistema = QStringLiteral("Impossibile Modificare Magazzino di sistema!");
inline const QString MessaggioEliminazione = QStringLiteral("Impossibile eliminare il magazzino");
inline const QString MessaggioCodice = QStringLiteral("Errore: inserire un codice magazzino valido!");
// What a filter box holds when it filters nothing.
inline const QString Tutti = QStringLiteral("<TUTTI>");

// The role flags this window lets the user change (outside system warehouses).
const QStringList& ruoliModificabili();
// Every flag a new warehouse starts with false: the roles, the system flag
// and the five shown only; the two counting flags keep the table's default.
const QStringList& ruoliNuovoMagazzino();

// The warehouse (every column), empty for an unknown code.
RowSet leggiMagazzino(Connection& db, const QString& codice);
// A new warehouse: one appended row with every flag of ruoliNuovoMagazzino
// false and the counting flags true; the user types the code.
RowSet nuovoMagazzino(Connection& db);
QString codice(const RowSet& magazzino);
// The code the warehouse is stored under (empty for a new one).
QString codiceLetto(const RowSet& magazzino);
bool diSistema(const RowSet& magazzino);

// The warehouse row written with its seventeen columns, found by its code as
// read. The part refuses an empty code (MessaggioCodice, on the code's
// editor `controlloCodice`) before anything is written.
UpdateSql sqlMagazzini();
gestione::ParteSalvataggio parteMagazzino(RowSet& magazzino, const QString& controlloCodice);

// A warehouse awaiting inspection lists its stock merged over lots, so the
// lot option is off (and locked) for it.
bool lottiAmmessi(Connection& db, const QString& codice);

// Deletes the warehouse in the caller's unit of work (the window's, under
// TipoMagazzino's guard); a warehouse still used is refused by the database
// (EDatabaseError).
void elimina(UnitOfWork& uow, const QString& codice);
// The same in a unit of work of its own. False when the database refuses
// (still used, or a warehouse the system relies on) and for a system
// warehouse, which is never sent.
bool elimina(Connection& db, const QString& codice);

// ---- the stock list ----------------------------------------------------------------

// A filter box filters only when it holds something other than "<TUTTI>".
bool filtroAttivo(const QString& testo);

struct FiltriGiacenza {
    QString magazzino;
    QString proprietario;   // the owner's code, or "<TUTTI>"/empty for all
    QString classe;         // the class's code, or "<TUTTI>"/empty
    QString categoria;      // the category's code, or "<TUTTI>"/empty
    QDate data;             // the stock at 00:00 of this day; invalid for now
    bool lotti = true;      // one row per lot; false merges the lots
    bool fasi = false;      // movements of every phase, by phase; false leaves the phases out
    bool conGiacenzaZero = false;
};

// The stock of the warehouse per article, revision, phase and (with lots)
// lot, with the article's data and its standard and last costs; ordered by
// article. Every value is bound; the options choose fixed fragments.
TzMacroQuery queryGiacenza(Connection& db, const FiltriGiacenza& filtri);
RowSet leggiGiacenza(Connection& db, const FiltriGiacenza& filtri);

// The texts of the print's heading, empty for a filter that is off:
// "Proprietario: X", "Classe Articolo: X", "Categoria Articolo: X",
// "Situazione al: dd/MM/yyyy". The values are what the boxes show.
struct TestiStampa {
    QString proprietario;
    QString classe;
    QString categoria;
    QString data;
};
TestiStampa testiStampa(const QString& proprietario, const QString& classe, const QString& categoria,
                        const QDate& data);

// The filter lists, "<TUTTI>" first: codes with their names.
RowSet proprietari(Connection& db);   // codice, descrizione ("Tutti i Proprietari")
RowSet classi(Connection& db);        // codice, descrizione ("Tutte le Classi")
RowSet categorie(Connection& db);     // codice, descrizione ("<TUTTI>"); shown by name

}  // namespace magazzini
