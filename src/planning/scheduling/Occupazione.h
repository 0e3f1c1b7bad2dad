#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include "db/RowSet.h"

class Connection;

// Rules of machine capacity and allocation with no widget: the allocation
// of a ticket's time to a machine, of operator hours to a machine day, the
// writing of availability, and the removals the boards offer. Each write is
// one unit of work of its own; errors are thrown.
namespace occupazione {

inline const QString MsgRisorsaNonAdeguata = QStringLiteral("Risorsa non adeguata per Lavorazione scelta");
inline const QString MsgPianificazioniPassate = QStringLiteral("Impossibile Eliminare Pianificazioni Passate");
inline const QString MsgOreNonValide = QStringLiteral("Disponibilità giornaliera non valida: ammesse da 0 a 24 ore");
inline const QString MsgTurniNonValidi = QStringLiteral("Numero di turni non valido: ammessi da 1 a 3");

// Work kinds of allocazione_risorse_x_commessa.
inline constexpr int TipoStandard = 0;
inline constexpr int TipoSetup = 2;

// The machine is in a class the ticket's activity allows.
bool RisorsaAdeguata(Connection& db, const QString& bolla, const QString& risorsa);

// "Tipo Lavorazione" of "Occupa Risorsa", in the order of its radio group.
enum class TipoAssegnazione { SetupStandard = 0, Setup = 1, Standard = 2 };

struct ParteTempo {
    int tipo = TipoStandard;   // TipoSetup or TipoStandard
    double ore = 0;
    bool operator==(const ParteTempo&) const = default;
};

// The ticket as "Occupa Risorsa" shows it; hours still to allocate count
// the allocations from today on (setup and standard apart).
struct DatiBolla {
    bool trovata = false;
    QString bolla, commessa, attivita, descrizioneFase, risorsaAssociata, descrizioneRisorsaAssociata;
    int fase = 0;
    double quantitaRimanente = 0;
    double oreSetup = 0;            // ore_da_allocare_setup
    double oreLavoro = 0;           // ore_da_allocare
    double oreTotali() const { return oreSetup + oreLavoro; }
    double percentualeUomo = 100;
    double percentualeUomoSetup = 100;
};
DatiBolla LeggiBolla(Connection& db, const QString& bolla);

// The calls "Assegna" makes for `ore` hours: "Setup + Standard" takes the
// setup part first (at most `oreSetup`), the rest as standard work; parts
// of 0 hours make no call.
QList<ParteTempo> PartiAssegnazione(TipoAssegnazione tipo, double ore, double oreSetup);

// What "Occupa Risorsa" writes.
struct Occupazione {
    QDate data;
    QString bolla;
    QString risorsaProposta;     // the machine the caller dropped on (already checked)
    QString risorsaPianificata;  // the machine chosen in the dialog
    TipoAssegnazione tipo = TipoAssegnazione::SetupStandard;
    double ore = 0;
    double oreSetup = 0;
    double percentualeUomo = 100;
    double percentualeUomoSetup = 100;
};

// Every call of one "Assegna" in one unit of work; a planned machine other
// than the proposed one is checked again (MsgRisorsaNonAdeguata, nothing
// written).
void AssegnaOccupazione(Connection& db, const Occupazione& o);

// Hours proposed when a row of the operator dialog is ticked: the machine
// hours and the shift limit, each rounded to whole hours (ties to even),
// the smaller of the two.
int OreProposte(double oreRisorsa, double maxOreTurno);

struct RigaOreOperatore {
    int idAllocazione = 0;
    bool selezionata = false;
    bool haAssegnate = false;
    double assegnate = 0;        // hours
    double percentualeUomo = 100;
};

// The day total of the operator dialog: ticked rows' hours x share / 100.
double TotaleGiorno(const QList<RigaOreOperatore>& righe);

// "Assegna" of the operator dialog in one unit of work: the operator's
// allocations of the date (any machine) are deleted, the ticked rows
// inserted with shift sceltaTurno + 1 and Trunc(hours x 3600) seconds.
void AssegnaOreOperatore(Connection& db, int idOperatore, const QDate& data, int sceltaTurno,
                         const QList<RigaOreOperatore>& righe);

// Shifts proposed for the hours of a day: 1 below 9, 2 below 17, else 3.
int TurniProposti(double ore);

// Availability for a machine or every machine of a class over a range and a
// set of weekdays (Monday first), in one unit of work; hours outside 0-24 or
// shifts outside 1-3 are refused before anything is written.
struct Disponibilita {
    bool classe = false;
    QString codice;              // machine code, or class code without the tree's "C"
    QDate dal;
    QDate al;
    std::array<bool, 7> giorni{true, true, true, true, true, true, true};
    double ore = 0;
    int turni = 1;
};
void ScriviDisponibilita(Connection& db, const Disponibilita& d);

// Removals of the boards. A past machine day is refused
// (MsgPianificazioniPassate) before anything is deleted.
void RimuoviAllocazioneGiorno(Connection& db, const QString& risorsa, const QDate& giorno, const QDate& oggi);
void RimuoviAllocazioniBolla(Connection& db, const QString& bolla);
void RimuoviAllocazioniOperatore(Connection& db, int idOperatore, const QDate& dal, const QDate& al);

// The year of one machine for the calendar: per day, available and
// allocated seconds; days with allocations and no availability row too.
struct GiornoCalendario {
    QDate data;
    int secondiDisponibilita = 0;
    int secondiOccupazione = 0;
};
QList<GiornoCalendario> DisponibilitaAnno(Connection& db, const QString& risorsa, int anno);

// The queries of the assisted scheduler's views.
// Board: code, description and the seven day texts of every machine of the
// class ("*" every class) from `lunedi`.
RowSet RisorseSettimana(Connection& db, const QString& classe, const QDate& lunedi);
// Operator board: id, code, surname, name and the seven day texts of every
// operator in service.
RowSet OperatoriSettimana(Connection& db, const QDate& lunedi);
// The work tickets of phase > 0 of open job orders, by job order and phase.
RowSet BolleAperte(Connection& db);
// The allocations of one machine day.
RowSet DettaglioGiorno(Connection& db, const QString& risorsa, const QDate& giorno);
// The classes of a machine (code, description).
RowSet ClassiDiRisorsa(Connection& db, const QString& risorsa);

}  // namespace occupazione
