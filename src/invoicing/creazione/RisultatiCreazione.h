#pragma once
#include "core/InvioDocumenti.h"
#include "db/RowSet.h"
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class Connection;

// What "Creazione Fatture" does after a run with the invoices it created
// (`FattureCreate`, in creation order): the price check, the e-mail and the
// deletion. No widget here.
namespace creazioneFatture {

inline const QString AvvisoPrezziMancanti =
    QStringLiteral("Attenzione sono presenti delle fatture con articoli senza prezzo");

// ControllaPrezziMancanti: the invoices with an article line priced 0 (an
// empty price counts 0), each once, in the run's order: numero_fattura,
// codice_soggetto, id_fattura_vendita.
RowSet FattureSenzaPrezzo(Connection& db, const QList<int>& fatture);

// One mail to send: the invoice and its customer's invoice contact.
struct InvioFattura {
    int idFattura = 0;
    QString numero;
    QString cliente;
    invioDocumenti::Indirizzo destinatario;
};

// The checks before any mail leaves, each stopping at the first fault
// (EKvaValidation): the connected user's address, then for every invoice its
// customer's first invoice contact and that contact's address ("mailto:"
// cut). The mails in id order.
std::vector<InvioFattura> ControllaInvioEmail(Connection& db, const QList<int>& fatture);
QString OggettoEmail(const QString& numero);
QString CorpoEmail(const QString& numero);
QString NomeAllegato(const QString& numero);

// An invoice the server refused to delete, with its reason.
struct FatturaNonEliminata {
    int idFattura = 0;
    QString numero;
    QString errore;
};

// "Elimina Fatture Create": each invoice in its own unit of work
// (fatture::EliminaFattura); a refusal of the server leaves that invoice
// whole and the next one is handled. `dopoOgni` hears each invoice handled.
std::vector<FatturaNonEliminata> EliminaFattureCreate(Connection& db, const QList<int>& fatture,
                                                      const std::function<void(int idFattura)>& dopoOgni = {});

}  // namespace creazioneFatture
