#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>
#include <memory>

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
    // The customers' codes as read (or last saved): the save writes only the
    // links added or removed since, so links made by another session stay.
    std::shared_ptr<QVariantList> clientiLetti = std::make_shared<QVariantList>();

    QString codice() const;
    // The code the agent is stored under (empty for a new one).
    QString codiceSalvato() const;
};

namespace agenti {

// An agent as two stations may hold it: the agents row by its code.
extern const TipoDocumento TipoAgente;

// queryAgenti writes agenti by codice_agente; queryAreeGeografichexAgenti
// writes agenti_x_aree_geografiche only.
UpdateSql sqlAgenti();
UpdateSql sqlAree();

// The agent's row, areas, customers and bands (sorted on fino_a_sconto) for
// `codice`; an unknown or empty code gives empty sets.
RowSet leggiAgente(Connection& db, const QString& codice);
RowSet leggiAree(Connection& db, const QString& codice);
RowSet leggiClienti(Connection& db, const QString& codice);
RowSet leggiProvvigioni(Connection& db, const QString& codice);

// The agent `codice` with its areas, customers and bands.
void carica(Connection& db, DatiAgente& d, const QString& codice);
// Only the agent's row (the pages read their rows themselves).
void caricaAgente(Connection& db, DatiAgente& d, const QString& codice);
// A new agent: one row with the placeholder code, no areas or customers, and
// the default bands of `provvigioni` (when there are any) under the
// placeholder.
void nuovo(Connection& db, DatiAgente& d);
void nuovoAgente(Connection& db, DatiAgente& d);
// Appends the default bands, under the placeholder code.
void provvigioniPredefinite(Connection& db, RowSet& provvigioni);
// The customers shown become the ones read (after loading them).
void ricordaClientiLetti(DatiAgente& d);

// The next code of the counter "id_agente" (never restarts), as text.
QString nuovoCodice(Connection& db);

// The parts of an agent's save, in this order in one unit of work; a part
// without changes writes nothing:
// - the agent (a new one numbered; a password typed since it was read stored
//   as its MD5 digest; "Password errata" when the two boxes differ, before
//   anything is written); deleting the agent deletes its row last;
// - its areas (cached updates);
// - its bands, rewritten when any changed; deleted with the agent;
// - its customers: only those added are linked and only those removed are
//   unlinked (and only while still linked to this agent).
gestione::ParteSalvataggio parteAgente(DatiAgente& d);
gestione::ParteSalvataggio parteAree(DatiAgente& d);
gestione::ParteSalvataggio parteProvvigioni(DatiAgente& d);
gestione::ParteSalvataggio parteClienti(DatiAgente& d);
// The key of the save: codice_agente, numbered while it is the placeholder.
void impostaChiave(gestione::SalvataggioGestione& s, DatiAgente& d);
// The four parts and the key.
gestione::SalvataggioGestione salvataggio(DatiAgente& d);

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
