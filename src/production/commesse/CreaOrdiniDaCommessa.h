#pragma once
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include <QString>
#include <optional>

class Connection;

// A customer order (or a row added to the customer's order with a given
// reference) made from a job order, tied to it by a planning link; without
// widgets.
namespace creaOrdiniDaCommessa {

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
int CreaRigaOrdine(Connection& db, int idOrdine, const RowSet& commessa, const RowSet& cliente,
                   const Richiesta& r);
void CreaLegamePianificazione(Connection& db, qint64 idPPP, const QString& codiceCommessa, int idOrdine,
                              int numeroRiga);

// The whole creation: checks, then header (when needed), row and link in one
// unit of work; the planning id is the one stored for the job order, else a
// new one from the sequence. Any failure leaves nothing written.
Esito crea(Connection& db, const Richiesta& r);

}  // namespace creaOrdiniDaCommessa
