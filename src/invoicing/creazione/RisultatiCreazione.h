#pragma once
#include "core/InvioDocumenti.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QList>
#include <QString>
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

// "Elimina Fatture Create": the run's invoices all together in one unit of
// work, or none of them, a command on the stored invoices with no copy of
// them. The sales invoices' series has no gaps, so only its tail can go:
// under the lock of the year's counter (taken after the invoices', the DDTs'
// and the orders', before anything is written), a run followed by a later
// number of its year (another station's invoice, a note on the same counter)
// is refused with a message naming it (EKvaValidation), and a station that
// was drawing that number is waited for first; otherwise the numbers go back
// to the counter through the server's give-back, which any user who may
// delete the run may call, and the next invoice takes the first of them. A
// refusal of the server (a note issued against one of them) refuses the
// whole run (EKvaError). Returns how many invoices were deleted (0: already
// gone).
extern const ComandoDocumento EliminazioneFattureCreate;
int EliminaFattureCreate(Connection& db, const QList<int>& fatture);

}  // namespace creazioneFatture
