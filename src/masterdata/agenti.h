#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>

// The data of one sales agent as the agents window edits it, and the rules
// that read and write it. No widget here.
struct DatiAgente {
    RowSet agente;        // queryAgenti: the agent's row (cached updates)
    RowSet aree;          // queryAreeGeografichexAgenti: areas with their municipality (cached updates)
    RowSet clienti;       // mdClientiAssociati: codice_soggetto, nome_soggetto
    RowSet provvigioni;   // mdProvvigionixAgenti: fino_a_sconto, provvigione, codice_agente
    // password_agente as read, to tell whether the user typed a new one.
    QVariant passwordLetta;
    // The two password boxes were seen to differ.
    bool passwordErrata = false;

    QString codice() const;
};

namespace agenti {

// queryAgenti writes agenti by codice_agente; queryAreeGeografichexAgenti
// writes agenti_x_aree_geografiche only.
UpdateSql sqlAgenti();
UpdateSql sqlAree();

// The agent `codice` with its areas, customers and bands (sorted on
// fino_a_sconto). An unknown or empty code gives empty sets.
void carica(Connection& db, DatiAgente& d, const QString& codice);
// A new agent: one row with the placeholder code, no areas or customers, and
// the default bands of `provvigioni` (when there are any) under the
// placeholder.
void nuovo(Connection& db, DatiAgente& d);

// The next code of the counter "id_agente" (never restarts), as text.
QString nuovoCodice(Connection& db);

// The save of an agent, in this order in one unit of work: the agent (a new
// one numbered; a password typed since it was read stored as its MD5 digest),
// its areas, its bands (rewritten), its customers (relinked). "Password
// errata" when the two boxes differ, before anything is written.
gestione::SalvataggioGestione salvataggio(DatiAgente& d);

// Deletes the agent and its bands in one unit of work; errors reach the caller.
void elimina(Connection& db, const QString& codice);

// Drag and drop into the lists. False when the customer (compared without
// regard to case) or the municipality is already there.
bool aggiungiCliente(DatiAgente& d, const QVariant& codiceSoggetto, const QVariant& nomeSoggetto);
bool aggiungiArea(DatiAgente& d, const QVariant& codiceIstat, const QVariant& comune, const QVariant& provincia,
                  const QVariant& regione);

// The e-mail as stored: without a leading "mailto:".
QString senzaMailto(const QString& email);

// "Agente: <nome> <cognome>".
QString didascalia(const DatiAgente& d);

}  // namespace agenti
