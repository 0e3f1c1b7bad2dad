#pragma once
#include "db/TipoDocumento.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// Machine cards (schede_macchina): tickets put into numbered groups on a
// machine day, the ticket list of the card scheduler and its day detail, and
// the card dialog's writes. No widget here; each write is one unit of work.
namespace schedeMacchina {

inline const QString MsgCommessaNonChiusa = QStringLiteral("Commessa selezionata non Chiusa");
inline const QString MsgNessunaScheda = QStringLiteral("Nessuna Schedulazione Presente");
inline const QString MsgNessunRaggruppamento = QStringLiteral("Nessun Raggruppamento Assegnato");
inline const QString MsgNessunaQuantita = QStringLiteral("Nessuna quantita inserita");

// The board: code, description and per day (lunedi ... domenica) "O" when
// the machine has cards that day, else NULL; every machine with "*".
RowSet risorseSettimana(Connection& db, const QString& classe, const QDate& lunedi);
// The cards of one machine day with their ticket, job order and article.
RowSet dettaglioGiorno(Connection& db, const QString& risorsa, const QDate& giorno);

// The attribute codes that become ticket-list columns (code, description).
RowSet codiciAttributi(Connection& db);
// Tickets of phase > 0 of open job orders that have attribute values, by job
// order and phase; with a customer, only the job orders linked to its orders,
// each row carrying that customer in codice_soggetto (NULL without one).
RowSet bolleAttive(Connection& db, const QString& cliente = {});
// Per job order and attribute code, its values joined with ",".
using ValoriAttributi = QHash<QString, QHash<QString, QString>>;
ValoriAttributi valoriAttributi(Connection& db);
// The customer-order rows a job order was planned for.
RowSet righeOrdineCommessa(Connection& db, const QString& commessa);
RowSet clienti(Connection& db);

// "Rimuovi Allocazione": a day before `oggi` is refused
// ("Impossibile Eliminare Pianificazioni Passate"), else the day's cards go.
void rimuoviSchedeGiorno(Connection& db, const QString& risorsa, const QDate& giorno, const QDate& oggi);
void rimuoviSchedeBolla(Connection& db, const QString& bolla);

// " Apri Commessa": a closed job order reopened with the card's ticket, in
// one unit of work; an open one is refused with MsgCommessaNonChiusa.
extern const ComandoDocumento ComandoRiapriDaSchede;
void apriCommessa(Connection& db, const QString& commessa, const QString& bolla);
// "Chiudi Commessa": the job order's close and, when configured, its cost run.
void chiudiCommessa(Connection& db, const QString& commessa);
// The text "Errore :" + message these two buttons show on a failure.
QString messaggioErrore(const QString& testo);

// ---- the card dialog ----
// The groups a new card may go in: "1" ... the highest group of the machine
// day + 1.
QStringList gruppiDisponibili(Connection& db, const QString& risorsa, const QDate& giorno);
RowSet leggiBolla(Connection& db, const QString& bolla);
RowSet leggiCommessa(Connection& db, const QString& commessa);
// The cards of the machine day with the ticket's article, by group and ticket.
RowSet schedeGiorno(Connection& db, const QString& risorsa, const QDate& giorno);
// The job order's own values (kind "C") and its article's (kind "A").
RowSet attributiCommessa(Connection& db, const QString& commessa, const QString& articolo);

struct Scheda {
    int gruppo = 1;
    QString risorsa;
    QDate giorno;
    QString bolla;
    Decimal quantita;
};
void assegnaScheda(Connection& db, const Scheda& s);
void eliminaScheda(Connection& db, int idSequenza);
void cambiaGruppo(Connection& db, int idSequenza, int gruppo);
void cambiaQuantita(Connection& db, int idSequenza, const Decimal& quantita);
void salvaIstruzioni(Connection& db, const QString& commessa, int fase, const QString& istruzioni);
// Every row of kind "C", in order; rows of kind "A" are never written.
void salvaAttributi(Connection& db, const QString& commessa, const RowSet& attributi);

}  // namespace schedeMacchina
