/*
 * Builds the header and line values of an outgoing delivery note from a subcontracting order held
 * in memory, and deletes the stored note of such an order. The two builders only read the database
 * and return maps keyed by column name, header and lines sharing the placeholder number
 * IdNuovoDDT. One tolerant quantity reader serves both the check for something to send and the
 * line building, so they agree on which rows count. Deletion works through callbacks supplied by
 * the caller and depends on its order: lock the order, lock the note, undo its effects, delete it.
 */
#include "purchasing/contolavoro/DDTContoLavoro.h"
#include "db/Errors.h"

namespace ddt_conto_lavoro {

namespace {

// Text that is not a number reads as 0 here, so such a row is left out instead of stopping the
// whole note.
Decimal ddtclQuantita(const QVariant& v) { return ordini_conto_lavoro::quantitaLetta(v); }

// The order line a group of material rows belongs to: the line numbered so,
// else the first line.
int ddtclRigaOrdine(const RowSet& righe, const QString& numero) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.at(i, "numero_riga").asString() == numero) return i;
    // The result is -1 only when the order has no lines; righeInCorso then leaves article and
    // revision blank in the description.
    return righe.isEmpty() ? -1 : 0;
}

}  // namespace

bool haMaterialiDaInviare(const RowSet& materiali) {
    // An empty list, or one holding just blanks, zeros and negatives, gives false.
    for (int i = 0; i < materiali.rowCount(); ++i)
        if (ddtclQuantita(materiali.value(i, "qta_conto_lavoro")).sign() > 0) return true;
    return false;
}

QVariant primoDDTOrdine(Connection& db, const QVariant& idOrdine) {
    // min() over no rows still returns one row holding null, which is how "no note" reaches the
    // caller.
    return db.scalarValue("SELECT min(id_ddt_uscita) FROM ddt_uscita_righe WHERE id_ordine_fornitore = :id",
                          {{"id", idOrdine}});
}

QVariantMap campiTestata(Connection& db, const DatiOrdineContoLavoro& d, const QDate& oggi) {
    const QString fornitore = d.codiceFornitore();
    QVariantMap c = {{"id_ddt_uscita", IdNuovoDDT},
                     {"codice_soggetto", fornitore},
                     {"codice_causale", d.causale},
                     {"anno", oggi.year()},
                     {"data_bolla", oggi},
                     {"nome_utente", db.scalarValue("SELECT current_user")}};
    // LIMIT 1 picks the fiscal address with the lowest serial, so a supplier with several still
    // gives one row. The LEFT JOIN keeps a supplier without such an address, its address columns
    // being null.
    const RowSet s = db.query(
        "SELECT c.nome_soggetto, c.cliente, c.codice_modalita_pagamento, c.codice_termine_pagamento, c.partita_iva,"
        "       i.seriale_indirizzi, i.indirizzo, i.cap, i.citta, i.provincia, i.stato"
        "  FROM clienti_fornitori c"
        "  LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi x WHERE x.codice_soggetto = c.codice_soggetto"
        "        AND x.flag_indirizzo_fiscale ORDER BY x.seriale_indirizzi LIMIT 1) i ON true"
        " WHERE c.codice_soggetto = :codice",
        {{"codice", fornitore}});
    // For an unknown supplier code the map goes back without the addressee and destination keys.
    if (s.isEmpty()) return c;
    const bool cliente = s.at(0, "cliente").asBoolean();
    const std::pair<const char*, const char*> intestatario[] = {
        {"nome_intestatario", "nome_soggetto"},   {"indirizzo_intestatario", "indirizzo"},
        {"cap_intestatario", "cap"},              {"citta_intestatario", "citta"},
        {"provincia_intestatario", "provincia"},  {"stato_intestatario", "stato"},
        {"codice_modalita_pagamento", "codice_modalita_pagamento"},
        {"codice_termine_pagamento", "codice_termine_pagamento"},
        {"partita_iva", "partita_iva"}};
    // When the supplier is not a customer the keys are still inserted, holding empty text.
    for (const auto& [campo, colonna] : intestatario)
        c.insert(campo, cliente ? s.value(0, colonna) : QVariant(QString()));
    const std::pair<const char*, const char*> destinatario[] = {
        {"nome_destinatario", "nome_soggetto"},  {"indirizzo_destinatario", "indirizzo"},
        {"cap_destinatario", "cap"},             {"citta_destinatario", "citta"},
        {"provincia_destinatario", "provincia"}, {"stato_destinatario", "stato"},
        {"seriale_indirizzo_destinazione", "seriale_indirizzi"}};
    for (const auto& [campo, colonna] : destinatario) c.insert(campo, s.value(0, colonna));
    return c;
}

QList<QVariantMap> righeInCorso(Connection& db, const DatiOrdineContoLavoro& d) {
    QList<QVariantMap> righe;
    const RowSet& m = d.materiali;
    const QVariant id = d.id();
    QString gruppo;
    bool primo = true;
    for (int i = 0; i < m.rowCount(); ++i) {
        const QString numero = m.at(i, "numero_riga").asString();
        // The flag opens the first group even when its number is empty text, which would equal the
        // initial gruppo. A group is a run of adjacent rows: if rows of one number were scattered,
        // its description line would be repeated.
        if (primo || numero != gruppo) {
            gruppo = numero;
            primo = false;
            // A new group: its description line comes with its first row sent.
            for (int j = i; j < m.rowCount() && m.at(j, "numero_riga").asString() == numero; ++j) {
                // A group with nothing to send runs through this loop without adding a line. With
                // quantities 0, 5 and 3 the description takes riga 1 and the two materials sent
                // take 2 and 3.
                if (ddtclQuantita(m.value(j, "qta_conto_lavoro")).sign() <= 0) continue;
                const int r = ddtclRigaOrdine(d.righe, numero);
                const QString articolo = r < 0 ? QString() : d.righe.at(r, "codice_articolo").asString();
                const QString revisione = r < 0 ? QString() : d.righe.at(r, "revisione_articolo").asString();
                const int n = int(righe.size()) + 1;
                righe << QVariantMap{{"id_ddt_uscita", IdNuovoDDT},
                                     {"riga", n},
                                     {"descrizione_riga", "Ordine di Conto Lavoro N. " + Campo(id).asString() +
                                                              " del " + d.dataOrdine().toString("dd/MM/yyyy") +
                                                              "\rmateriale per articolo " + articolo + " rev. " +
                                                              revisione},
                                     {"id_ordine_fornitore", id},
                                     {"ordine_fornitore_numero_riga", numero.toInt()},
                                     {"posizione_riga_aggiuntiva", n}};
                break;
            }
        }
        const Decimal quantita = ddtclQuantita(m.value(i, "qta_conto_lavoro"));
        if (quantita.sign() <= 0) continue;
        const QString articolo = m.at(i, "codice_articolo").asString();
        const int n = int(righe.size()) + 1;
        const QVariant revisione = m.value(i, "revisione_articolo");
        righe << QVariantMap{
            {"id_ddt_uscita", IdNuovoDDT},
            {"riga", n},
            {"descrizione_riga", m.value(i, "descrizione_articolo")},
            {"codice_articolo", articolo},
            {"codice_unita_misura", m.value(i, "codice_unita_misura")},
            {"revisione_articolo", revisione.isNull() ? QVariant() : QVariant(Campo(revisione).asInteger())},
            {"quantita", quantita.toString()},
            {"magazzino_provenienza",
             db.scalarValue("SELECT magazzino_destinazione FROM articoli WHERE codice_articolo = :a",
                            {{"a", articolo}})},
            {"id_ordine_fornitore", id},
            {"ordine_fornitore_numero_riga", numero.toInt()},
            {"posizione_riga_aggiuntiva", n}};
    }
    return righe;
}

bool eliminaDDTOrdine(Connection& db, const QVariant& idOrdine, const QVariant& versioneLetta,
                      const AnnullaEffetti& blocca, const AnnullaEffetti& annulla) {
    // Comes before the search for the note, so that the search already runs under the order's
    // lock.
    ordini_conto_lavoro::TipoOrdineContoLavoro.blocca(db, idOrdine, versioneLetta);
    const QVariant ddt = primoDDTOrdine(db, idOrdine);
    if (ddt.isNull()) return false;
    // Tested only once a note is found: an order without one returns false even if the callbacks
    // are empty. Nothing has been undone yet when this throws.
    if (!annulla || !blocca) throw EKvaError(QStringLiteral("Errore: annullamento del DDT di uscita non disponibile"));
    // Locked first: a note saved again meanwhile by its window waits for this.
    blocca(db, Campo(ddt).asInteger());
    // The callback receives just the number, so it has to run while the note's rows still exist;
    // after the DELETE there would be nothing left to read the effects from.
    annulla(db, Campo(ddt).asInteger());
    db.exec("DELETE FROM ddt_uscita WHERE id_ddt_uscita = :id", {{"id", ddt}});
    return true;
}

}  // namespace ddt_conto_lavoro
