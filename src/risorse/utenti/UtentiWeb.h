#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>

// A web account of a sales agent as its window edits it, and the rules that
// read and write it. The outside web service compares the unsalted MD5
// digest of the password (digestPasswordWeb) with `passwd`, so that is what
// is stored, through imposta_password_utente_web: nobody reads it back. No
// widget here.
struct DatiUtenteWeb {
    RowSet utente;      // nome_utente, passwd, codice_agente
    QString password;   // typed; empty keeps the stored digest

    QString nome() const;
    // The name the account is stored under (empty for a new one).
    QString nomeSalvato() const;
};

namespace utentiWeb {

// A web account as two stations may hold it.
extern const TipoDocumento TipoUtenteWeb;

inline const QString MessaggioNomeMancante = QStringLiteral("Indicare il Nome Utente");
inline const QString MessaggioPasswordMancante = QStringLiteral("Indicare la Password");

// Insert, update and delete of utenti_web by the name as read, so an
// account may be renamed.
UpdateSql sqlUtenteWeb();

RowSet leggiUtenteWeb(Connection& db, const QString& nome);
void carica(Connection& db, DatiUtenteWeb& d, const QString& nome);
// A new account: one empty row.
void nuovo(Connection& db, DatiUtenteWeb& d);

// The save: a name, and for a new account a password, required before
// anything is written; a typed password stored as its digest, none typed
// keeps the stored one.
gestione::ParteSalvataggio parteUtenteWeb(DatiUtenteWeb& d);
void impostaChiave(gestione::SalvataggioGestione& s, DatiUtenteWeb& d);
gestione::SalvataggioGestione salvataggio(DatiUtenteWeb& d);

void elimina(UnitOfWork& uow, const QString& nome);
void elimina(Connection& db, const QString& nome);

DefinizioneRegistro registroUtentiWeb();

}  // namespace utentiWeb
