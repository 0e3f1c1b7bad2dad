#pragma once
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>

// The working-time tables (holidays, day categories, hour types, shifts,
// work groups and their shift rules) and the year calendar the server
// builds from them. No widget here.
namespace disponibilitaRisorse {

// Holidays with the name of their category, as the window lists them.
RowSet leggiFestivita(Connection& db);
RowSet leggiCategorie(Connection& db);
RowSet leggiTipoOre(Connection& db);
RowSet leggiTurni(Connection& db);
RowSet leggiGruppi(Connection& db);
RowSet leggiOperatoriGruppo(Connection& db, const QString& codiceGruppo);

// Holidays are written by the company window's statements
// (orari::sqlFestivita), day categories by its lookup table's.
UpdateSql sqlCategorie();
UpdateSql sqlTipoOre();
UpdateSql sqlTurni();
// A group saved here is always managed in the simplified way.
UpdateSql sqlGruppi();

// Rewrites the calendar of `anno` in the caller's unit of work: the year's
// rows go, then genera_calendario_annuale fills calendario and
// calendario_aziendale again.
void rigeneraAnno(Connection& db, int anno);

// The post of a holiday, day category or hour type: its pending rows and
// the regeneration of `anno`, in one unit of work. The rows are confirmed
// only after the commit; on a failure they stay pending.
void postaTabellaCalendario(Connection& db, RowSet& righe, const UpdateSql& sql, int anno);

// The post of a shift or a work group: its pending rows in one unit of work.
void postaTabella(Connection& db, RowSet& righe, const UpdateSql& sql);

// "Genera Calendario Annuale": the year regenerated in a unit of work of its own.
void generaCalendarioAnnuale(Connection& db, int anno);

// The rules of a group, each stored rule once, with the timetable of its
// shift when there is one (that group's first, else another group's).
RowSet leggiRegole(Connection& db, const QString& codiceGruppo);
// Each rule is identified by all its columns: updates and deletes are keyed
// on all the old values.
UpdateSql sqlRegole();
// A new rule of the group, appended to `regole`; returns its row.
int nuovaRegola(RowSet& regole, const QString& codiceGruppo, const QString& nomeGruppo);
// "Conferma": the held changes of the rule list in one unit of work.
void confermaRegole(Connection& db, RowSet& regole);

}  // namespace disponibilitaRisorse
