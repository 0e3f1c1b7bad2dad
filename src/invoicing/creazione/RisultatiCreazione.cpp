/*
 * Follows up a finished batch run: finds the invoices that hold an article line without a price,
 * works out who receives each invoice by e-mail and with which texts, and deletes the run as a
 * whole. The database functions take the run's invoice ids and bind them as one integer array, so
 * a whole run is read by a single select. The deletion opens its own unit of work and goes through
 * fixed stages: locks, comparison of each year's counter with the run's last number, deletion,
 * return of the numbers, commit. A refusal at any stage is a throw that leaves before the commit.
 */
#include "invoicing/creazione/RisultatiCreazione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"

namespace creazioneFatture {

namespace {

// The queries cast the bound list to integer[]; with an empty array = ANY matches no row.
QVariantList idsLegati(const QList<int>& fatture) {
    QVariantList ids;
    for (int id : fatture) ids << id;
    return ids;
}

}  // namespace

// EXISTS keeps an invoice to one row however many of its lines lack a price, where a join would
// repeat it. Lines with a blank article code are left out, so a purely descriptive line does not
// flag its invoice. = ANY promises no order, so array_position restores the run's: ids 12, 10, 11
// come back in that sequence.
RowSet FattureSenzaPrezzo(Connection& db, const QList<int>& fatture) {
    return db.query("SELECT f.numero_fattura, f.codice_soggetto, f.id_fattura_vendita FROM fatture_vendita f"
                    " WHERE f.id_fattura_vendita = ANY(CAST(:ids AS integer[]))"
                    " AND EXISTS (SELECT 1 FROM fatture_vendita_righe r"
                    "   WHERE r.id_fattura_vendita = f.id_fattura_vendita"
                    "   AND btrim(coalesce(r.codice_articolo, '')) <> '' AND coalesce(r.prezzo_unitario, 0) = 0)"
                    " ORDER BY array_position(CAST(:ids AS integer[]), f.id_fattura_vendita)",
                    {{"ids", idsLegati(fatture)}});
}

std::vector<InvioFattura> ControllaInvioEmail(Connection& db, const QList<int>& fatture) {
    // Called for its check alone, the result is dropped; a throw here comes before the invoices
    // are read.
    invioDocumenti::mittente(db);
    // The lateral subquery takes one contact per invoice, by name and then by address serial, a
    // missing serial first. The LEFT JOIN keeps an invoice whose customer has no such contact,
    // with null columns, so the loop can refuse it by name instead of losing it silently.
    const RowSet r = db.query(
        "SELECT f.id_fattura_vendita, f.numero_fattura, f.codice_soggetto, c.contatto, c.email"
        " FROM fatture_vendita f"
        " LEFT JOIN LATERAL (SELECT x.contatto, x.email FROM clienti_fornitori_contatti x"
        "   WHERE x.codice_soggetto = f.codice_soggetto AND x.contatto_x_invio_fatture"
        "   ORDER BY x.contatto, x.seriale_indirizzi NULLS FIRST LIMIT 1) c ON true"
        " WHERE f.id_fattura_vendita = ANY(CAST(:ids AS integer[])) ORDER BY f.id_fattura_vendita",
        {{"ids", idsLegati(fatture)}});
    std::vector<InvioFattura> invii;
    for (int i = 0; i < r.rowCount(); ++i) {
        InvioFattura invio;
        invio.idFattura = r.at(i, "id_fattura_vendita").asInteger();
        invio.numero = r.at(i, "numero_fattura").asString();
        invio.cliente = r.at(i, "codice_soggetto").asString();
        // Null when the join found no contact, or when the one it found has no name.
        if (r.at(i, "contatto").isNull())
            throw EKvaValidation("Inserire il contatto per il cliente " + invio.cliente);
        invio.destinatario.nome = r.at(i, "contatto").asString();
        QString email = r.at(i, "email").asString().trimmed();
        // 7 is the length of "mailto:". The second trim drops blanks after the prefix, and a value
        // made of the prefix alone becomes empty and is refused below.
        if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) email = email.mid(7).trimmed();
        if (email.isEmpty())
            throw EKvaValidation("Inserire l'indirizzo e-mail per il contatto " + invio.destinatario.nome +
                                 "relativo al cliente " + invio.cliente);
        invio.destinatario.email = email;
        invii.push_back(invio);
    }
    return invii;
}

QString OggettoEmail(const QString& numero) { return QStringLiteral("Fattura n°:") + numero; }

QString CorpoEmail(const QString& numero) {
    // The double CR LF leaves a blank line before the closing words.
    return QStringLiteral("Si invia In Allegato la Fattura n°:") + numero + QStringLiteral("\r\n\r\nDistinti Saluti");
}

QString NomeAllegato(const QString& numero) { return QStringLiteral("Fattura_n") + numero + QStringLiteral(".pdf"); }

namespace {

// Why the run cannot go: the first number of the series after it.
QString rifiutoNumerazione(Connection& db, int anno, int ultimo, int contatore) {
    // The nearest later number is the one to name: for a run ending at 120 with 121 and 125
    // stored, the message cites 121.
    const RowSet f = db.query("SELECT numero_fattura, data_fattura FROM fatture_vendita"
                              " WHERE anno = :anno AND numero_fattura > :ultimo ORDER BY numero_fattura LIMIT 1",
                              {{"anno", anno}, {"ultimo", ultimo}});
    if (!f.isEmpty())
        return QStringLiteral("Impossibile eliminare le fatture create: la fattura n° %1 del %2 le segue nella"
                              " numerazione dell'anno %3, che non può avere numeri mancanti")
            .arg(f.at(0, "numero_fattura").asString(), f.at(0, "data_fattura").asDate().toString("dd/MM/yyyy"),
                 QString::number(anno));
    // No later sales invoice is stored, so the message can give only the counter's value.
    return QStringLiteral("Impossibile eliminare le fatture create: la numerazione dell'anno %1 è già arrivata al"
                          " n° %2 e non può avere numeri mancanti")
        .arg(QString::number(anno), QString::number(contatore));
}

}  // namespace

const ComandoDocumento EliminazioneFattureCreate(fatture::TipoFatturaVendita,
                                                QStringLiteral("Elimina Fatture Create"));

int EliminaFattureCreate(Connection& db, const QList<int>& fatture) {
    UnitOfWork uow(db);
    // The lock order of every numbered command: the run's invoices in key
    // order, the DDTs and orders whose rows they bill, then the counter of
    // each year, before a row is written.
    const RowSet presenti = db.query("SELECT id_fattura_vendita FROM fatture_vendita"
                                     " WHERE id_fattura_vendita = ANY(CAST(:ids AS integer[]))"
                                     " ORDER BY id_fattura_vendita",
                                     {{"ids", idsLegati(fatture)}});
    if (presenti.isEmpty()) return 0;   // already gone
    // From here on the work is on the ids found, not those asked for: with 10, 11 and 12 asked and
    // 11 already gone, 10 and 12 go on. They are locked in ascending order, so two stations with
    // overlapping runs queue up instead of blocking each other.
    QVariantList ids;
    for (int i = 0; i < presenti.rowCount(); ++i) {
        ids << presenti.value(i, "id_fattura_vendita");
        EliminazioneFattureCreate.bloccaSenzaCopia(db, ids.last());
    }
    fatture::BloccaDocumentiFatturati(db, ids);

    // Read under the invoices' locks: nobody renumbers them meanwhile.
    const RowSet numeri = db.query("SELECT anno, min(numero_fattura) AS primo, max(numero_fattura) AS ultimo"
                                   " FROM fatture_vendita WHERE id_fattura_vendita = ANY(CAST(:ids AS integer[]))"
                                   " GROUP BY anno ORDER BY anno",
                                   {{"ids", ids}});
    // A run may span years, and each year has its own counter, so the test is made per year, in
    // ascending order.
    for (int i = 0; i < numeri.rowCount(); ++i) {
        const int anno = numeri.at(i, "anno").asInteger(), ultimo = numeri.at(i, "ultimo").asInteger();
        const int contatore = db.scalar<int>("SELECT ultimo FROM blocca_contatori(:anno, ARRAY['id_fattura_vendita'])",
                                             {{"anno", anno}});
        // The run must hold the top number of its year: 118 to 120 passes with the counter at 120
        // and is refused with it at 121.
        if (contatore != ultimo) throw EKvaValidation(rifiutoNumerazione(db, anno, ultimo, contatore));
    }
    try {
        db.query("SELECT elimina_fattura_vendita(id) FROM unnest(CAST(:ids AS integer[])) AS t(id) ORDER BY id",
                 {{"ids", ids}});
    } catch (const EDatabaseError& e) {
        // Only database errors are reworded, keeping the server's text after the heading; other
        // exceptions pass through unchanged.
        throw EKvaError(QStringLiteral("Impossibile eliminare le fatture create\r") + e.messaggio());
    }
    for (int i = 0; i < numeri.rowCount(); ++i) {
        const int anno = numeri.at(i, "anno").asInteger(), ultimo = numeri.at(i, "ultimo").asInteger();
        const int contatore = db.scalar<int>("SELECT restituisci_numeri_fattura_vendita(:anno, :primo, :ultimo)",
                                             {{"anno", anno}, {"primo", numeri.value(i, "primo")}, {"ultimo", ultimo}});
        // The give-back must answer with the run's last number. Any other value is a refusal, and
        // since nothing is committed yet it takes the deletion above with it.
        if (contatore != ultimo) throw EKvaValidation(rifiutoNumerazione(db, anno, ultimo, contatore));
    }
    // Deletion and returned numbers become final together; one without the other would leave a
    // hole in the series or numbers handed out twice.
    uow.commit();
    return presenti.rowCount();
}

}  // namespace creazioneFatture
