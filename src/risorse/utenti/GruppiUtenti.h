#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>

// A user group as its window edits it: the group, its members and the
// components it is granted (which the rights routine reads), and the rules
// that read and write them. No widget here.
struct DatiGruppo {
    RowSet gruppo;     // id_gruppo_utenti (999999999 while new), descrizione_gruppo_utenti
    RowSet membri;     // id_gruppo_utenti, nome_utente, nome_completo
    // nome_componente, nome_form, id_gruppo_utenti, componente_abilitato,
    // gruppo_funzionale, descrizione
    RowSet concessi;

    // The id shown: the placeholder for a new group; invalid without a row.
    QVariant id() const;
};

namespace gruppiUtenti {

inline const QString MessaggioUtentePresente = QStringLiteral("Nome Utente già Associato");
inline const QString MessaggioComponentePresente = QStringLiteral("Nome Componente già Associato");

// Written by the id as read; members and grants by their old key columns;
// all through the server's functions, which refuse anyone but an
// administrator. A new grant leaves componente_abilitato to the column's
// default.
UpdateSql sqlGruppo();
UpdateSql sqlMembri();
UpdateSql sqlConcessi();

RowSet leggiGruppo(Connection& db, const QVariant& id);
RowSet leggiMembri(Connection& db, const QVariant& id);
RowSet leggiConcessi(Connection& db, const QVariant& id);

void carica(Connection& db, DatiGruppo& d, const QVariant& id);
void caricaGruppo(Connection& db, DatiGruppo& d, const QVariant& id);
// A new group under `id` (the placeholder from "Nuovo"), without members or grants.
void nuovo(Connection& db, DatiGruppo& d, const QVariant& id = gestione::ChiaveProvvisoria);
void nuovoGruppo(Connection& db, DatiGruppo& d, const QVariant& id = gestione::ChiaveProvvisoria);

// Drag and drop: false, and nothing added, when the user (the component of
// that window) is already there. Rows take the group's id of the moment;
// the save gives a new group's rows its number.
bool aggiungiMembro(DatiGruppo& d, const QVariant& nomeUtente, const QVariant& nomeCompleto);
bool aggiungiConcesso(DatiGruppo& d, const QVariant& nomeComponente, const QVariant& nomeForm,
                      const QVariant& gruppoFunzionale, const QVariant& descrizione);

// The parts of the save, in this order in one unit of work: the group,
// its members, its grants (cached updates; the placeholder id replaced by
// the number the save draws from id_gruppo_utente_seq).
gestione::ParteSalvataggio parteGruppo(DatiGruppo& d);
gestione::ParteSalvataggio parteMembri(DatiGruppo& d);
gestione::ParteSalvataggio parteConcessi(DatiGruppo& d);
void impostaChiave(gestione::SalvataggioGestione& s, DatiGruppo& d);
gestione::SalvataggioGestione salvataggio(DatiGruppo& d);

// Deletes the group in one unit of work; members and grants go with it.
void elimina(Connection& db, const QVariant& id);

// "Gruppo Utente: <id> - <descrizione>".
QString didascalia(const DatiGruppo& d);

// The registries of the window: the groups (main), the users and the
// registered components (drag sources).
DefinizioneRegistro registroGruppi();
DefinizioneRegistro registroUtenti();
DefinizioneRegistro registroComponenti();

}  // namespace gruppiUtenti
