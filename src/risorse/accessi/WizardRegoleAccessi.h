#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>
#include <array>

class Connection;

// The rules of the access-rule wizard that need no widget: the weekday masks,
// the list of periods, the end-time check, and the generation of the rules
// through the session's own work tables into the staging table, then into
// policies_x_gruppi_accessi.
//
// Every work table, the staging table tmp_policies_x_gruppi_accessi
// included, is a temporary table of the session: the staging table hides the
// shared table of the same name, so two users generating rules at the same
// time never empty each other's rows.
namespace wizardRegole {

// Monday 128, Tuesday 64 ... Sunday 2; a window for any day carries 255.
inline constexpr int MascheraQualsiasiGiorno = 255;
// giorno: 0 Monday ... 6 Sunday.
int mascheraGiorno(int giorno);

inline const QString MsgFineMinoreInizio =
    QStringLiteral("Attenzione! La data di fine periodo immessa è minore della data inizio");
inline const QString MsgPeriodiSovrapposti =
    QStringLiteral("Attenzione! Esistono già periodi immessi con Data Inizio maggiore di quella immessa");
inline const QString MsgOraFine = QStringLiteral("Attenzione! L'Ora Fine immessa è minore della l'Ora Inizio");

struct Periodo {
    QDate dal;
    QDate al;
};

enum class EsitoPeriodo {
    Incompleto,            // a date is missing: nothing happens
    FineMinoreInizio,      // refused, the end date is cleared
    InizioSovrapposto,     // refused, the start date is cleared
    Aggiunto,              // appended, both dates cleared
};
// "Aggiungi Periodo": periods go in ascending order; a start equal to a
// listed end is accepted.
EsitoPeriodo aggiungiPeriodo(QList<Periodo>& periodi, const QDate& dal, const QDate& al);
// "Elimina Periodo": the index removed (the last of the selected, the first
// with none selected); -1 on an empty list.
int periodoDaEliminare(int quanti, const QList<int>& selezionati);

// The end time an edit leaves: itself, or 23:59:59 when it is before the start.
QTime oraFineCorretta(const QTime& inizio, const QTime& fine);

struct FasciaGiorno {
    bool attivo = false;
    QTime inizio{0, 0};
    QTime fine{0, 0};
};

// What the four pages chose.
struct Scelte {
    QVariantList gruppi;         // id_gruppo_accessi ticked
    QStringList aree;            // codice_area ticked
    bool qualsiasiPeriodo = true;
    QList<Periodo> periodi;
    bool perGiorni = false;      // "GG della settimana" (else "Fasce Orarie")
    bool qualsiasiOra = false;
    QTime oraInizio{0, 0};
    QTime oraFine{0, 0};
    std::array<FasciaGiorno, 7> giorni{};   // Monday ... Sunday
    QDate oggi;                             // the database's: "Qualsiasi Periodo" is its year
};

// The page messages for what is missing; empty when the page may be left.
QString controlloGruppi(const Scelte& s);
QString controlloAree(const Scelte& s);
QString controlloPeriodi(const Scelte& s);
QString controlloGiorni(const Scelte& s);

// The session's work tables and its staging table (created when missing).
void creaTabelleLavoro(Connection& db);
// Drops them (only the session's own: the shared staging table stays).
void eliminaTabelleLavoro(Connection& db);

// Empties the work and staging tables and generates one active rule per
// group, area, period and time window, each numbered from
// id_regola_accessi_seq, in one unit of work.
void genera(Connection& db, const Scelte& s);
// The generated rules with group and area (ggbit: the weekday bits).
RowSet leggiRiepilogo(Connection& db);
// Writes the summary's switches into the staging rows and copies them all
// into policies_x_gruppi_accessi, in one unit of work; the summary's changes
// are confirmed after the commit. A failure writes nothing and keeps the
// staging rows.
void scriviRegole(Connection& db, RowSet& riepilogo);

}  // namespace wizardRegole
