#pragma once
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// Requests for a technical feasibility opinion (qualita_fattibilita_progetto):
// the checks, the save with the verdict pushed onto the offer row the request
// comes from, the delete, and what the register and the print read. No widget here.
namespace fattibilita {

extern const TipoDocumento TipoRichiestaFattibilita;

inline const QString ErroreCommittente = QStringLiteral("Attenzione! Inserire il committente");
inline const QString ErroreAutoreRichiesta = QStringLiteral("Attenzione! Inserire l'Autore della richiesta del parere");
inline const QString ErroreAutoreParere = QStringLiteral("Attenzione! Inserire l'Autore del parere tencico");

// The verdicts the opinion may give; empty is allowed too.
inline const QStringList Verdetti{QStringLiteral("NO"), QStringLiteral("SCARSA"), QStringLiteral("BUONA"),
                                  QStringLiteral("ELEVATA")};

// The value the verdict gives an offer row's fattibile: true for "SCARSA",
// "BUONA" and "ELEVATA", false for "NO", empty or anything else.
bool Fattibile(const QString& fattibilita);

// The request with every column and versione (the row's version that guards
// saves and deletes). Empty with its columns when not stored.
RowSet Leggi(Connection& db, const QVariant& idProgetto);
// A new request, not stored: no number, standalone (esiste_offerta_prov
// false, the offer link 0).
RowSet Nuova(Connection& db);
// The new request links to the row `numeroRiga` of the offer revision.
void CollegaRigaOfferta(RowSet& progetto, const QVariant& idOfferta, const QVariant& revisione,
                        const QVariant& numeroRiga);

// The three required operators and customer, in order; each raises EKvaValidation.
void Valida(const RowSet& progetto);

// The save in one unit of work: the request (number from the counter
// "id_progetto" when it has none, drawn before the transaction and kept by
// the row when the save fails) and, for a request from an offer row, its
// verdict on that row number in every revision of the offer. A stored request
// is refused (ERecordModificato) when saved or deleted elsewhere since it was
// read. On success the row holds number and version; returns the number.
int Salva(Connection& db, RowSet& progetto);

// Sets fattibile of the row `numero_riga_offerta_prov` in every revision of
// the offer `id_offerta_prov` from the verdict; a standalone request touches nothing.
void AggiornaFattibilitaRigaOfferta(Connection& db, const RowSet& progetto, const QString& fattibilita);

// The delete in one unit of work: the offer rows it comes from become not
// feasible, the request goes (attachment links by cascade). ERecordModificato
// when gone or saved elsewhere since `versione` was read.
void Elimina(Connection& db, int idProgetto, const QVariant& versione);

// The register's columns and table, shared by the window and its tests.
inline constexpr const char* CampiRegistro =
    "id_progetto,nome_prodotto,c.nome_soggetto,data_richiesta,data_parere_tecnico,fattibilita,id_offerta_prov,"
    "revisione_offerta_prov";
inline constexpr const char* TabellaRegistro =
    "qualita_fattibilita_progetto p LEFT JOIN clienti_fornitori c ON c.codice_soggetto = p.codice_soggetto";

// The print's dataset: the request with C_UR, N_UR (the requester's surname
// and first name), C_UP, N_UP (the opinion author's) and the customer's nome_soggetto.
RowSet DatiStampa(Connection& db, int idProgetto);

}  // namespace fattibilita
