#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>

class Connection;
struct PayloadRegistro;

// The links of a job order to customer-order rows (legami_pianificazione),
// without widgets: the rows shown, the open rows that may be dragged in, the
// planning id, the writes of the save and the flag propagation.
namespace legamiCommessa {

// Name of the open-rows grid as a drag source; drops from anything else are refused.
inline const QString RegistroOrdiniAperti = QStringLiteral("Ordini Cliente Aperti");
inline const QString TestoRigaGiaPresente = QStringLiteral("Attenzione Riga Ordine già presente nella Commessa");

// "Righe Ordine Cliente Associate": the level-0 rows naming a customer-order
// row of every planning the job order has a link in, with the order, the
// customer, the order rows grouped by rif_riga (quantity, delivered quantity
// of stato_riga 1, earliest delivery of the open rows) and the job order's
// own link (quantita_legame_diretto, livello_legame_diretto,
// codice_unita_misura_diretto). An empty code gives the empty list with its columns.
RowSet leggiRigheAssociate(Connection& db, const QString& codiceCommessa);
// Writes the link rows; modify and delete match the old values NULL-safe.
const UpdateSql& sqlRigheAssociate();

// "Ordini Cliente Aperti": the open rows (stato_riga 0) of the article,
// flagged "pianificato" when a planning link names them.
RowSet leggiRigheOrdiniAperti(Connection& db, const QString& codiceArticolo);

// The provisional planning id of the job order and the label that shows it.
struct IdPPP {
    qint64 id = 1;
    QString etichetta;
};
// The id of the job order's first link; else the highest id in use + 1;
// else 1 with "<Non Assegnato>". A new job order's label reads "ID PPP = <NON ASSEGNATO> ".
IdPPP LeggiIDPPP(Connection& db, const QString& codiceCommessa, bool nuova);

// Whether the list already holds the order row for this job order.
bool rigaGiaAssociata(const RowSet& associate, const QVariant& idOrdine, const QVariant& numeroRiga);
// Adds the dropped open rows as new links of the job order (level 0, the
// job order's total as linked quantity, the provisional id). Rows already
// linked are skipped; returns how many were skipped.
int AggiungiRigheOrdine(RowSet& associate, const PayloadRegistro& payload, const QString& codiceCommessa,
                        qint64 idPPP, const Decimal& quantitaTotale);

// ---- the save (inside its unit of work) ----

// The planning id the job order's new links get: the id already stored for
// the job order, else a new one from the counter "id_ppp" (the sequence).
qint64 idPPPPerSalvataggio(Connection& db, const QString& codiceCommessa);
// Gives the new rows their planning id (only when some are new: no id is
// drawn otherwise) and writes the pending rows, the placeholder code
// replaced by `codiceCommessa`.
void salvaRigheAssociate(Connection& db, RowSet& associate, const QString& codiceCommessa);
// The exclusion from actual costing copied to every job order of the
// plannings the job order is stored in (a planning id not yet stored
// reaches nobody else). Returns the job orders changed.
int AggiornaFlagCostiCommesseIDPPP(Connection& db, const QString& codiceCommessa, bool escludi);
// After the commit: id_ppp_seq moved past the highest id in use, never back.
void ReimpostaSequenzaIDPPP(Connection& db);

}  // namespace legamiCommessa
