#pragma once
#include "db/TipoDocumento.h"
#include "core/Gestione.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>

class Connection;

// A professional profile as its window edits it: the profile's row and its
// five link lists, all pending until the save.
struct DatiProfilo {
    RowSet profilo;
    RowSet attivita;    // production activities enabled
    RowSet tipologie;   // job-order work types enabled
    RowSet operatori;   // people holding the profile, one row per period
    RowSet gruppi;      // database user groups
    RowSet utenti;      // software users

    QString codice() const;
    // The code the profile is stored under (empty for a new one).
    QString codiceSalvato() const;
};

// The rules of the professional-profiles window that need no widget.
namespace profili {

// A professional profile as two stations may hold it.
extern const TipoDocumento TipoProfiloProfessionale;

inline const QString MessaggioDescrizione = QStringLiteral("Indicare La Descrizione del Profilo Professionale");
inline const QString MessaggioDataInizio =
    QStringLiteral("Indicare la data di inizio Abilitazione dell'Operatore ");
inline const QString MessaggioGruppo =
    QStringLiteral("Indicare il Gruppo Utenti a cui associare il Profilo Professionale");
inline const QString MessaggioAttivitaAssociata =
    QStringLiteral("Attenzione Attività già Associata al Profilo Professionale");
inline const QString MessaggioTipologiaAssociata =
    QStringLiteral("Attenzione Attività di Commessa già Associata al Profilo Professionale");
inline const QString MessaggioOperatoreAssociato =
    QStringLiteral("Attenzione Operatore già Associato al Profilo Professionale");
inline const QString MessaggioUtenteAssociato =
    QStringLiteral("Attenzione Utente già Associato al Profilo Professionale");
inline const QString MessaggioOperatoriCollegati =
    QStringLiteral("Ci sono ancora operatori collegati al profilo professionale\r\nMostrare questi operatori?");

RowSet leggiProfilo(Connection& db, const QString& codice);
RowSet leggiAttivita(Connection& db, const QString& codice);
RowSet leggiTipologie(Connection& db, const QString& codice);
// The people of the profile: in service only unless `ancheNonInServizio`.
RowSet leggiOperatori(Connection& db, const QString& codice, bool ancheNonInServizio);
RowSet leggiGruppi(Connection& db, const QString& codice);
RowSet leggiUtenti(Connection& db, const QString& codice);
// The database server's groups, for the "Gruppo Utenti" choice.
RowSet leggiGruppiServer(Connection& db);

void carica(Connection& db, DatiProfilo& d, const QString& codice, bool ancheNonInServizio);
// A new profile under the placeholder code, with empty lists.
void nuovo(Connection& db, DatiProfilo& d, bool ancheNonInServizio);
// The operators' list alone, read again.
void ricaricaOperatori(Connection& db, DatiProfilo& d, bool ancheNonInServizio);

// The checks of the save, in order (EKvaValidation; nothing written).
void valida(const DatiProfilo& d);
// The next value of codice_profilo_professionale_seq, as text.
QString nuovoCodice(Connection& db);
// The profile and every link row still carrying the placeholder take `codice`.
void assegnaCodice(DatiProfilo& d, const QString& codice);

// Drops; false when already linked.
bool aggiungiAttivita(DatiProfilo& d, const QVariant& codice, const QVariant& nome, const QVariant& istruzioni,
                      const QVariant& note);
bool aggiungiTipologia(DatiProfilo& d, const QVariant& tipologia, const QVariant& nome);
// Any period of the same person counts as already linked.
bool aggiungiOperatore(DatiProfilo& d, const QVariant& id, const QVariant& matricola, const QVariant& cognome,
                       const QVariant& nome);
bool aggiungiUtente(DatiProfilo& d, const QVariant& utente, const QVariant& nomeCompleto, const QVariant& validita);
// A new user-group row (its group is chosen afterwards).
int aggiungiGruppo(DatiProfilo& d);

// "Validità" of a software user as shown: none for none or the zero date
// 30/12/1899, the date otherwise.
QVariant validitaMostrata(const QVariant& validita);

// How many people hold the profile, in service or not.
int numeroOperatori(Connection& db, const QString& codice);

UpdateSql sqlProfilo();
UpdateSql sqlAttivita();
UpdateSql sqlTipologie();
UpdateSql sqlOperatori();
UpdateSql sqlGruppi();
UpdateSql sqlUtenti();
// The profile first, then activities, work types, operators, users, groups.
QList<gestione::ParteSalvataggio> partiSalvataggio(DatiProfilo& d);
// The key: the code the window gives the profile before the save.
void impostaChiave(gestione::SalvataggioGestione& s, DatiProfilo& d);

// Deletes the profile's row alone in a unit of work of its own.
void elimina(UnitOfWork& uow, const QString& codice);
void elimina(Connection& db, const QString& codice);

}  // namespace profili
