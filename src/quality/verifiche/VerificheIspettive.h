#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include <QDate>
#include <QString>

class Connection;

// The rules of the internal audits that need no widget: the planning sheet
// of a year, the audit and check list of a process, the date an audit may
// take, the save, the delete and the copy of a check list.
namespace verificheIspettive {

inline const QString TitoloFinestra = QStringLiteral("Verifiche Ispettive Interne");
inline const QString Pianificato = QStringLiteral("PIANIFICATO");
inline const QString Eseguito = QStringLiteral("ESEGUITO");

inline const QString MsgGiaEseguita = QStringLiteral("Attenzione! La Verifica del processo è già stata Eseguita");
inline const QString MsgRipianificare =
    QStringLiteral("Attenzione! La Verifica del processo è già stata Pianificata\r si vuole ripianificare?");
inline const QString MsgCampiNuovoPiano =
    QStringLiteral("Attenzione! Per generare una nuova verifica è necessario compilare tutti i campi");
inline const QString MsgGiaPianificata =
    QStringLiteral("Attenzione! La Verifica del processo è già stata Pianificata\r Selezionare una nuova pianificazione");
inline const QString MsgCampiCopia = QStringLiteral("Attenzione! Compilare tutti i campi");
inline const QString MsgCopiaNonPianificata = QStringLiteral(
    "Attenzione! Prima di copiare la Check List è necessario pianificare la relativa visita ispettiva");
inline const QString MsgChecklistPresente = QStringLiteral(
    "Attenzione! Check List già presente\rLe righe della nuova Check List verranno accodate, proseguire?");
inline const QString MsgDatiModificati = QStringLiteral("Dati Modificati, Salvare?");
inline const QStringList Esiti = {QStringLiteral("NO"), QStringLiteral("SCARSA"), QStringLiteral("BUONA"),
                                  QStringLiteral("ELEVATA")};

// "Pianificare la verifica del processo <code> nel mese Selezionato ?"
QString domandaPianifica(const QString& processo);

// The month columns of planning_vii, "gennaio" to "dicembre" (1 to 12).
const QStringList& campiMesi();
// The month of a column of the sheet; 0 for any other column.
int meseDiCampo(const QString& campo);

// The days an audit of that month may take: the first to the last of the month.
struct LimitiData {
    QDate da;
    QDate a;
};
LimitiData limitiData(int anno, int mese);
// The date kept inside the limits (an invalid date stays invalid).
QDate dentroLimiti(const QDate& data, const LimitiData& limiti);

// One audit process, year and month.
struct ChiaveVerifica {
    int anno = 0;
    QString processo;
    int mese = 0;
    bool completa() const { return anno > 0 && !processo.trimmed().isEmpty() && mese >= 1 && mese <= 12; }
};

// Years that have audits (the main registry).
DefinizioneRegistro registroAnni();
// Every process, with its row of the year's sheet (no row: empty months,
// no year).
RowSet leggiPianificazione(Connection& db, int anno);
// The audit of a process in a year (the first one the database returns),
// with the process's description; no row when there is none.
RowSet leggiVerifica(Connection& db, int anno, const QString& processo);
// The check-list items of a process in a year, every month.
RowSet leggiChecklist(Connection& db, int anno, const QString& processo);
bool esisteVerifica(Connection& db, const ChiaveVerifica& k);
bool haChecklist(Connection& db, const ChiaveVerifica& k);
// Every process (codice_processo, descrizione_processo).
RowSet leggiProcessi(Connection& db);

// The audit row of `verifica` (the first, or a new one) planned in that
// process, year and month: planned as asked, not carried out.
void pianifica(RowSet& verifica, const ChiaveVerifica& k, bool pianificato = true);
// A new check-list item: no outcome yet.
void nuovaVoce(RowSet& checklist, int riga);

UpdateSql sqlVerifica();
UpdateSql sqlChecklist();

// The save, in one unit of work: an audit numbered 0 takes the next
// "id_verifica_ii" (year 0), new items take the audit's process, year and
// month and the highest saved number + 1, + 2, ... in row order; the audit
// is written, then the items. After the commit the caches are confirmed;
// on a failure the numbers given are taken back and the caches stay.
void salva(Connection& db, RowSet& verifica, RowSet& checklist);
// Deletes the audit shown (its items stay), in one unit of work.
void elimina(Connection& db, RowSet& verifica);
// One statement: the saved items of `da` copied to `a`, each under its
// number + 1, outcomes included.
void copiaChecklist(Connection& db, const ChiaveVerifica& da, const ChiaveVerifica& a);

}  // namespace verificheIspettive
