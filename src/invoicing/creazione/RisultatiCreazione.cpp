#include "invoicing/creazione/RisultatiCreazione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/FattureVendita.h"
#include <QHash>

namespace creazioneFatture {

namespace {

QVariantList idsLegati(const QList<int>& fatture) {
    QVariantList ids;
    for (int id : fatture) ids << id;
    return ids;
}

}  // namespace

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
    invioDocumenti::mittente(db);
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
        if (r.at(i, "contatto").isNull())
            throw EKvaValidation("Inserire il contatto per il cliente " + invio.cliente);
        invio.destinatario.nome = r.at(i, "contatto").asString();
        QString email = r.at(i, "email").asString().trimmed();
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
    return QStringLiteral("Si invia In Allegato la Fattura n°:") + numero + QStringLiteral("\r\n\r\nDistinti Saluti");
}

QString NomeAllegato(const QString& numero) { return QStringLiteral("Fattura_n") + numero + QStringLiteral(".pdf"); }

std::vector<FatturaNonEliminata> EliminaFattureCreate(Connection& db, const QList<int>& fatture,
                                                      const std::function<void(int)>& dopoOgni) {
    const RowSet numeri = db.query("SELECT id_fattura_vendita, numero_fattura FROM fatture_vendita"
                                   " WHERE id_fattura_vendita = ANY(CAST(:ids AS integer[]))",
                                   {{"ids", idsLegati(fatture)}});
    QHash<int, QString> numero;
    for (int i = 0; i < numeri.rowCount(); ++i)
        numero.insert(numeri.at(i, "id_fattura_vendita").asInteger(), numeri.at(i, "numero_fattura").asString());
    std::vector<FatturaNonEliminata> rifiutate;
    for (int id : fatture) {
        if (!numero.contains(id)) continue;   // already gone
        try {
            fatture::EliminaFattura(db, id);
        } catch (const EDatabaseError& e) {
            rifiutate.push_back({id, numero.value(id), e.messaggio()});
        }
        if (dopoOgni) dopoOgni(id);
    }
    return rifiutate;
}

}  // namespace creazioneFatture
