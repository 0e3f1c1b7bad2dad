#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// A software user as the users window edits it, and the rules that read and
// write it. A user is a PostgreSQL login role plus its utenti_software row;
// both change in the same unit of work. No widget here.
struct DatiUtente {
    // nome_utente, password, livello, nome_completo, id_operatore, e_mail,
    // validita ('infinity' read as NULL), proprieta_amministrazione,
    // login_kanvatra_abilitato, con_scadenza
    RowSet utente;
    RowSet gruppi;   // id_gruppo_utenti, nome_utente, descrizione_gruppo_utenti
    // The groups as read (or last saved): the save writes the memberships
    // added and removed since.
    std::shared_ptr<QVariantList> gruppiLetti = std::make_shared<QVariantList>();

    // The two password fields as typed; both empty keep the stored password.
    QString password;
    QString ripetiPassword;
    // The repeat differs from the password (always set for a new user until
    // both agree).
    bool passwordErrata = false;
    // "Con Scadenza": unchecked, the account has no validity date.
    bool conScadenza = false;

    // The name typed now; empty without a row.
    QString nome() const;
    // The name the user is stored under (empty for a new user).
    QString nomeSalvato() const;
};

namespace utenti {

// A software user as two stations may hold it.
extern const TipoDocumento TipoUtente;

inline const QString MessaggioPasswordErrata = QStringLiteral("Password errata");
inline const QString MessaggioNomeMancante = QStringLiteral("Indicare il Nome Utente");
inline const QString MessaggioPasswordMancante = QStringLiteral("Indicare la Password");
inline const QString MessaggioRuoloEsistente = QStringLiteral("Nome utente già esistente nel database");
inline const QString StatoPasswordOk = QStringLiteral("Password Ok");
inline const QString StatoPasswordErrata = QStringLiteral("Password Errata");

// Insert, update and delete of utenti_software, by the name as read, so a
// user may be renamed: through the server's functions, which refuse anyone
// but an administrator. The update keeps the stored verifier when the row
// carries none (the row is read without it).
UpdateSql sqlUtente();

RowSet leggiUtente(Connection& db, const QString& nome);
RowSet leggiGruppi(Connection& db, const QString& nome);

// The user and the groups; password fields empty, no mismatch.
void carica(Connection& db, DatiUtente& d, const QString& nome);
void caricaUtente(Connection& db, DatiUtente& d, const QString& nome);
// A new user: one row, not an administrator, no groups; the mismatch mark set.
void nuovo(Connection& db, DatiUtente& d);
void nuovoUtente(Connection& db, DatiUtente& d);
void ricordaGruppiLetti(DatiUtente& d);

// The two fields typed: recomputes the mismatch mark. True when they agree.
bool impostaPassword(DatiUtente& d, const QString& password, const QString& ripeti);

// "Con Scadenza" checked or not; unchecked empties the validity.
void impostaScadenza(DatiUtente& d, bool conScadenza);

// Drag and drop of a group: false, and nothing added, when the user is
// already in it (compared by id). The row takes the name typed now.
bool aggiungiGruppo(DatiUtente& d, const QVariant& idGruppo, const QVariant& descrizione);

// A part that writes row 0 of `righe`, made to store a typed password as
// `cifra` makes it (a one-way hash computed on the client) in `colonna`:
// while `*digitata` holds text, the row takes the hash before it is
// written, gets the stored value back when the save fails, and the typed
// text is forgotten after the commit. The part counts as changed while a
// password is typed.
gestione::ParteSalvataggio conPasswordCifrata(gestione::ParteSalvataggio parte, RowSet* righe,
                                              const QString& colonna, QString* digitata,
                                              std::function<QString(Connection&, const QString&)> cifra);

// The parts of the save, in this order in one unit of work:
// - the user: "Password errata" while the fields differ, a name and (for a
//   new user) a password required, all before anything is written; the row
//   written (validity NULL without "Con Scadenza"); then the login role:
//   a new user gets CREATE ROLE ... LOGIN, joining the program's group role;
//   a new name ALTER ROLE ... RENAME TO; a typed password ALTER ROLE ...
//   PASSWORD. The password reaches row and role only as a SCRAM verifier
//   computed on the client; empty fields keep both as they are;
// - the memberships added and removed since they were read, under the name
//   the user is saved with.
gestione::ParteSalvataggio parteUtente(DatiUtente& d);
gestione::ParteSalvataggio parteGruppi(DatiUtente& d);
// The key: the name typed (there is no numbering).
void impostaChiave(gestione::SalvataggioGestione& s, DatiUtente& d);
gestione::SalvataggioGestione salvataggio(DatiUtente& d);

// Deletes the user stored as `nome` in one unit of work: its row (the
// memberships go with it) and its role's login (NOLOGIN: the role may own
// objects or rights elsewhere in the cluster). A superuser role keeps its
// login: without the row it cannot use the program anyway.
void elimina(UnitOfWork& uow, const QString& nome);
void elimina(Connection& db, const QString& nome);

// "Utente: <nome>".
QString didascalia(const DatiUtente& d);

// The users' side registry, shared by the windows that list or drag users.
DefinizioneRegistro registroUtenti();
// The user groups' registry (drag source of the users window).
DefinizioneRegistro registroGruppi();

}  // namespace utenti
