#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// A customer order (or a row added to the customer's order with a given
// reference) made from a job order, tied to it by a planning link; without
// widgets.
namespace creaOrdiniDaCommessa {

// "Conferma Creazione" as a command on the job order the dialog read
// (commesse::TipoCommessa): the job order locked and its copy compared first,
// so two stations never both tie it to an order; then the header of the
// order that receives the row.
extern const ComandoDocumento CreaOrdineDaCommessa;

// The job order with its article's description, class and unit.
RowSet leggiCommessa(Connection& db, const QString& codiceCommessa);
// Sales-side unload causals ("Codice", "Descrizione").
RowSet leggiCausali(Connection& db);
// Customers with their fiscal address, payment, discounts, list and agent.
RowSet leggiClienti(Connection& db);
// "Riferimenti Ordini Attivi": the orders with a non-invoiceable causal that
// have a row of the article.
DefinizioneRegistro registroOrdiniAttivi(const QString& codiceArticolo);

struct Richiesta {
    QString codiceCommessa;
    QString causale;
    QString cliente;
    QString riferimento;   // as typed; trimmed only to decide whether one was given
    QString descrizione;
    // The job order's version as the dialog read it (TipoCommessa); null
    // when there was no job order to read.
    QVariant versioneCommessa;
};

struct Esito {
    int idOrdine = 0;
    int numeroRiga = 0;
    bool nuovoOrdine = false;
    qint64 idPPP = 0;
};

// "Inserire la causale per l'ordine cliente" / "Inserire il cliente per
// l'ordine" (EKvaValidation).
void valida(const Richiesta& r);
// The refusal when a planning link already names the job order:
// "Per la commessa è gia creato l'ordine:" + the first link's order (empty
// when it names none) + "\r\n" + "Impossibile eseguire la creazione".
std::optional<QString> ordineGiaCreato(Connection& db, const QString& codiceCommessa);

// The steps, each inside the caller's unit of work.
// The customer's newest order carrying the reference (none without one).
std::optional<int> ordineConRiferimento(Connection& db, const QString& cliente, const QString& riferimento);
int CreaOrdineCliente(Connection& db, const RowSet& commessa, const RowSet& cliente, const Richiesta& r);
// Locks the receiving order's header before reading its highest row number,
// so two rows added at once never take the same one.
int CreaRigaOrdine(Connection& db, int idOrdine, const RowSet& commessa, const RowSet& cliente,
                   const Richiesta& r);
void CreaLegamePianificazione(Connection& db, qint64 idPPP, const QString& codiceCommessa, int idOrdine,
                              int numeroRiga);

// Inside the caller's unit of work: the command's guard on the job order,
// then, read after it, the refusal of a job order already linked, the job
// order and customer, header (when needed), row and link. The planning id is
// the one stored for the job order, else a new one from the sequence.
Esito scrivi(Connection& db, const Richiesta& r);
// The whole creation: valida, then scrivi in one unit of work. Any failure
// leaves nothing written.
Esito crea(Connection& db, const Richiesta& r);

}  // namespace creaOrdiniDaCommessa
