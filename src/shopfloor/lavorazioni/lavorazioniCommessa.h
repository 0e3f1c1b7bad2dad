#pragma once
#include "db/RowSet.h"
#include "core/Gestione.h"
#include <QString>
#include <QVariant>

class Connection;

// The work list of a job order without widgets: its tickets, the work
// recorded against them, the typology cards, and the commands of the list
// (deleting a record, ending a work in progress, closing a ticket or a
// typology). Ticket and phase times are minutes per piece as stored.
namespace lavorazioniCommessa {

// "Solo le Attività e Lavorazioni dell'Area": with no area chosen nothing
// passes (a missing area equals no area).
struct FiltroArea {
    bool soloArea = false;
    QString area;
};
// A ticket passes without an area of its own too.
bool bollaPassaFiltro(const FiltroArea& filtro, const QVariant& areaBolla);

// `codice_commessa`, `codice_articolo`, `revisione_articolo`,
// `quantita_totale`, `genera_sn`, `chiusa`; no row for an unknown code.
RowSet leggiInfoCommessa(Connection& db, const QString& codiceCommessa);
// The job order's tickets of phase 0 (soloFase0) or above, with their worked
// and planned hours, and the preforming tickets; by phase.
RowSet leggiBolle(Connection& db, const QString& codiceCommessa, bool soloFase0);
// What a ticket edit writes (planned dates, end date, associated machine),
// guarded against another station's change since the list was read.
UpdateSql aggiornamentoBolle();
// The confirmed work of one typology on one ticket (the phase-0 tickets when
// empty), newest first, with its split worked time.
RowSet leggiLavorazioni(Connection& db, const QString& codiceCommessa, int tipologia, const QString& codiceBolla,
                        const FiltroArea& filtro);
// The operator and machine rows of one work record, done and in progress.
RowSet leggiRisorse(Connection& db, int idLavorazione);
// The typology cards: direct-cost typologies the job order has, with their
// planned hours and the split worked time of their own phase-0 records.
RowSet leggiTipologie(Connection& db, const QString& codiceCommessa);
RowSet leggiAree(Connection& db);
// The worked hours of a ticket as the ticket list shows them.
Decimal oreLavorateBolla(Connection& db, const QString& codiceBolla);

// The focused work record's check before a save; empty when it passes.
QString erroreLavorazione(const RowSet& lavorazioni, int riga);

// A serialised job order keeps work that has quantities.
bool eliminazioneRifiutata(const RowSet& lavorazioni, int riga, bool generaSn);
QString testoCommessaSerializzata();

// The recording window's entry array: [0] ticket, [1] work id, [2] mode,
// [3] typology, [4] direct-cost flag; ten elements.
ParametriGestione parametriRegistrazione(const QString& codiceBolla, const QString& idLavorazione, bool perBolla,
                                         int tipologia, bool costoDiretto);

// Deletes a work record with its log, resources and movements, one unit of
// work, under its job order's lock: refused for a closed job order and for a
// work still running.
void eliminaLavorazione(Connection& db, int idLavorazione);
// Ends the work in progress now (acq.chiudi_lavorazione_in_corso), one unit of work.
void chiudiLavorazioneInCorso(Connection& db, int idLavorazione);
// Reopens a closed ticket or closes an open one today.
void apriChiudiBolla(Connection& db, const QString& codiceBolla, bool chiusa);
// Turns a typology of the job order closed or open again, one unit of work.
void commutaTipologia(Connection& db, const QString& codiceCommessa, int tipologia, bool chiusaOra);

}  // namespace lavorazioniCommessa
