#pragma once
#include "db/TipoDocumento.h"
#include "db/Decimal.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

// Launching a job order into production ("Crea Staccati"), undoing it and
// changing its total, without widgets. Every function runs on the connection
// it is given; the launch opens its own unit of work.
namespace staccati {

using Traccia = std::function<void(const QString&)>;

// Whether the job order's BOM has at least one phase.
bool esistonoFasi(Connection& db, const QString& codice);
// parametri_aziendali.sn_creati_in_produzione.
bool snCreatiInProduzione(Connection& db);

// The job lot: the one that carries the job order's code, else a new lot from
// id_lotto_materiale_seq. Refuses a serialised article that is not traceable.
int creaLottoCommessa(Connection& db, const QString& codice, const QDateTime& adesso);
// One ticket per phase of the job order's BOM plus the phase-0 ticket; the
// planned dates are the job order's. Returns the ticket codes.
QStringList creaStaccati(Connection& db, const QString& codice);
// The "800" load movement of the total at phase 0, into the warehouse of the
// lowest phase, with a header of its own.
void caricaMovimentoCommessa(Connection& db, const QString& codice, int idLotto, const QDateTime& adesso);
// The warnings after the serial numbers were created (plain messages that
// never stop the launch).
QStringList controllaCreazioneStaccati(Connection& db, const QString& codice);

struct EsitoLancio {
    int idLotto = 0;
    QStringList bolle;
    QStringList avvisi;   // ControllaCreazioneStaccati's, when serials were created
};
// The whole launch in one unit of work: the job order's row locked and
// re-checked for tickets ("Staccati già creati per la Commessa n° …" when a
// second window got there first), lot, tickets, load movement (none when
// serials are created in production), serials and commessa_confermata.
extern const ComandoDocumento ComandoCreaStaccati;
EsitoLancio lancia(Connection& db, const QString& codice, const Traccia& traccia = {});

// ---- undo ----
int lavorazioniInCorso(Connection& db, const QString& codice);
int lavorazioniRegistrate(Connection& db, const QString& codice);
// "SELECT elimina_staccati_commessa(:codiceCommessa)".
void eliminaStaccati(Connection& db, const QString& codice);

// ---- total ----
// The typed total as a number (comma or point); anything else raises the
// conversion error "'<testo>' non è un valore numerico valido".
Decimal leggiQuantita(const QString& testo);

}  // namespace staccati
