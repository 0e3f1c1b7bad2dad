/*
 * Writes the lines that take back, on newly created invoices, the deposits already billed for
 * their orders. The deposit invoices are locked and looked up by order; their number and date,
 * once on the invoice lines, tell RichiamaAcconti what to recall. It groups those lines by
 * invoice, order and deposit, works out an amount for a group, splits it over the invoice's VAT
 * codes and inserts the negative lines together at the end. Row locks last until the transaction
 * ends, so locking, reading and writing must share one transaction.
 */
#include "invoicing/creazione/AccontiCreazione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/SalvataggioFattura.h"
#include <QHash>
#include <QSet>

namespace creazioneFatture {

const ComandoDocumento RichiamoAccontiCreazione(fatture::TipoFatturaVendita,
                                                QStringLiteral("Richiamo acconti nella creazione fatture"));

// The documents lead to their deposit invoices by order, either given directly or reached through
// the order rows of a DDT. Locking in key order keeps two runs with overlapping sets from waiting
// for each other in a circle. EXISTS yields an invoice once however many lines match, where
// DISTINCT could not be combined with FOR UPDATE. The positive price leaves out invoices that hold
// just negative lines for the order.
void BloccaFattureAcconto(Connection& db, const QVariantList& ddt, const QVariantList& ordini) {
    if (ddt.isEmpty() && ordini.isEmpty()) return;
    db.query("SELECT f.id_fattura_vendita FROM fatture_vendita f"
             " WHERE f.fattura_acconto AND EXISTS (SELECT 1 FROM fatture_vendita_righe r"
             "   WHERE r.id_fattura_vendita = f.id_fattura_vendita AND r.prezzo_unitario > 0"
             "     AND (r.id_ordine_cliente = ANY(CAST(:ordini AS integer[]))"
             "       OR r.id_ordine_cliente IN (SELECT o.id_ordine_cliente FROM ordini_clienti_righe o"
             "         WHERE o.id_ddt_uscita = ANY(CAST(:ddt AS integer[])))))"
             " ORDER BY f.id_fattura_vendita FOR UPDATE OF f",
             {{"ddt", ddt}, {"ordini", ordini}});
}

// With several deposit invoices for the order, the earliest by date wins, then the lowest number:
// number 9 of 2 March comes before number 5 of 10 March.
std::optional<FatturaAcconto> TrovaFatturaAcconto(Connection& db, int idOrdine) {
    const RowSet r = db.query("SELECT f.numero_fattura, f.data_fattura FROM fatture_vendita f"
                              " JOIN fatture_vendita_righe r ON r.id_fattura_vendita = f.id_fattura_vendita"
                              " WHERE f.fattura_acconto AND r.id_ordine_cliente = :ordine AND r.prezzo_unitario > 0"
                              " ORDER BY f.data_fattura, f.numero_fattura, r.numero_riga LIMIT 1",
                              {{"ordine", idOrdine}});
    if (r.isEmpty()) return std::nullopt;
    return FatturaAcconto{r.at(0, "numero_fattura").asInteger(), r.at(0, "data_fattura").asDate()};
}

// The shares follow the order of the weights and add up exactly to the amount, because the last
// one is what remains after the others. 100 over weights 1, 1, 1 gives 33.33, 33.33 and 33.34. If
// the weights total zero, the last share takes the whole amount.
std::vector<Decimal> RipartisciRichiamo(const Decimal& importo, const std::vector<Decimal>& pesi) {
    std::vector<Decimal> quote(pesi.size());
    // Without this, quote.back() below would be called on an empty vector, which is undefined.
    if (pesi.empty()) return quote;
    Decimal totale;
    for (const Decimal& p : pesi) totale += p;
    Decimal assegnato;
    for (size_t i = 0; i + 1 < pesi.size(); ++i) {
        // Multiplies before dividing, so the one rounding happens at the end. A single weight
        // skips this loop and receives everything.
        quote[i] = totale.isZero() ? Decimal(0) : (importo * pesi[i]).divide(totale, 2);
        assegnato += quote[i];
    }
    quote.back() = importo - assegnato;
    return quote;
}

namespace {

QString dataTesto(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// One deposit recall: an order on an invoice of the run, with the deposit
// invoice its lines name (its key null when no deposit invoice has that
// number and date) and their net.
struct GruppoRichiamo {
    // The key of the run's own invoice, under which the recall lines are written; numero and
    // dataFattura serve the error messages.
    int fattura = 0;
    QString numero;
    QDate dataFattura;
    int ordine = 0;
    int numeroAcconto = 0;
    QDate dataAcconto;
    QVariant idAcconto;
    Decimal netto;   // I
};

// Lines with no deposit number or with a zero price form no group. The min() reduces several
// deposit invoices with the same number and date to one key, and gives null when there is none.
// RichiamaAcconti relies on the order by invoice to number its lines.
std::vector<GruppoRichiamo> leggiGruppi(Connection& db, const QVariantList& fatture) {
    const RowSet r = db.query(
        "SELECT r.id_fattura_vendita, f.numero_fattura, f.data_fattura, r.id_ordine_cliente,"
        " r.numero_fattura_acconto, r.data_fattura_acconto,"
        " (SELECT min(a.id_fattura_vendita) FROM fatture_vendita a WHERE a.fattura_acconto"
        "   AND a.numero_fattura = r.numero_fattura_acconto AND a.data_fattura = r.data_fattura_acconto)"
        "   AS id_acconto,"
        " sum(calcola_sconto(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4) * r.quantita)"
        "   AS netto"
        " FROM fatture_vendita_righe r JOIN fatture_vendita f ON f.id_fattura_vendita = r.id_fattura_vendita"
        " WHERE r.id_fattura_vendita = ANY(CAST(:fatture AS integer[])) AND coalesce(r.numero_fattura_acconto, 0) <> 0"
        "   AND coalesce(r.prezzo_unitario, 0) <> 0"
        " GROUP BY r.id_fattura_vendita, f.numero_fattura, f.data_fattura, r.id_ordine_cliente,"
        "   r.numero_fattura_acconto, r.data_fattura_acconto"
        " ORDER BY r.id_fattura_vendita, f.data_fattura, f.numero_fattura, r.id_ordine_cliente",
        {{"fatture", fatture}});
    std::vector<GruppoRichiamo> gruppi;
    // The values fill GruppoRichiamo by position, so they must keep the order of its fields.
    for (int i = 0; i < r.rowCount(); ++i)
        gruppi.push_back({r.at(i, "id_fattura_vendita").asInteger(), r.at(i, "numero_fattura").asString(),
                          r.at(i, "data_fattura").asDate(), r.at(i, "id_ordine_cliente").asInteger(),
                          r.at(i, "numero_fattura_acconto").asInteger(), r.at(i, "data_fattura_acconto").asDate(),
                          r.value(i, "id_acconto"), r.at(i, "netto").asDecimal()});
    return gruppi;
}

// The order's net per article VAT code and customer exemption code, over
// its rows not yet closed, for an order whose term asks for a deposit.
struct ValoreOrdine {
    // Both codes arrive trimmed, with empty text in place of null, so they can be compared
    // directly.
    QString iva, esenzione;
    Decimal netto;
};

// The inner join on the payment term empties the result for an order whose term asks for no
// deposit, and the caller then counts its value as zero. The left joins keep rows whose article or
// customer is not found, with an empty code, so their net still enters the order's total.
std::vector<ValoreOrdine> valoreOrdine(Connection& db, int ordine) {
    const RowSet r = db.query(
        "SELECT btrim(coalesce(a.codice_iva, '')) AS iva, btrim(coalesce(c.codice_esenzione, '')) AS esenzione,"
        " sum(calcola_sconto(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4) * r.quantita)"
        "   AS netto"
        " FROM ordini_clienti_righe r"
        " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " JOIN termini_pagamento t ON t.codice_termine_pagamento = o.termini_pagamento AND t.prevede_acconto"
        " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
        " WHERE r.id_ordine_cliente = :ordine AND r.stato_riga < 2"
        " GROUP BY 1, 2 ORDER BY 1, 2",
        {{"ordine", ordine}});
    std::vector<ValoreOrdine> v;
    for (int i = 0; i < r.rowCount(); ++i)
        v.push_back({r.at(i, "iva").asString(), r.at(i, "esenzione").asString(), r.at(i, "netto").asDecimal()});
    return v;
}

// The order's net that a VAT code of the invoice bills: its article code's
// rows, else (a code that is the customer's exemption) all of them.
Decimal pesoCodice(const std::vector<ValoreOrdine>& valore, const QString& codice) {
    // Take rows of 100 with article code A and 50 with code B, for a customer with exemption E.
    // Code A weighs 100, while E matches no article and weighs 150.
    Decimal perArticolo, perEsenzione;
    for (const ValoreOrdine& v : valore) {
        if (v.iva == codice) perArticolo += v.netto;
        if (v.esenzione == codice) perEsenzione += v.netto;
    }
    return perArticolo.isZero() ? perEsenzione : perArticolo;
}

// A sum over no rows is null in SQL, which is why the queries passed here wrap it in coalesce.
Decimal sommaNetto(Connection& db, const TestoSql& sql, const Params& p) {
    return Campo(db.scalarValue(sql, p)).asDecimal();
}

// The deposit invoice's taxable over its lines with a VAT code (D): the
// recall is split over the codes afterwards, so D and O cover all of them.
Decimal imponibileAcconto(Connection& db, const GruppoRichiamo& g) {
    return sommaNetto(db,
                      "SELECT coalesce(sum(calcola_sconto(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3,"
                      "   r.sconto_4) * r.quantita), 0)"
                      " FROM fatture_vendita_righe r"
                      " WHERE r.id_fattura_vendita = :acconto AND btrim(coalesce(r.codice_iva, '')) <> ''",
                      {{"acconto", g.idAcconto}});
}

// Every deposit invoice the groups recall, under the command's guard: the run
// locked them first, so this waits only for one issued since the run looked
// for them. One gone since its number was put on the lines (no key) is
// refused by the guard as a record deleted by another station.
void bloccaAcconti(Connection& db, const std::vector<GruppoRichiamo>& gruppi) {
    QSet<qint64> bloccati;
    for (const GruppoRichiamo& g : gruppi) {
        // A missing key becomes 0 and is not skipped, so it does reach the guard. A deposit shared
        // by several groups is locked once.
        const qint64 id = Campo(g.idAcconto).isNull() ? 0 : Campo(g.idAcconto).asLargeInt();
        if (id != 0 && bloccati.contains(id)) continue;
        RichiamoAccontiCreazione.bloccaSenzaCopia(db, g.idAcconto);
        bloccati.insert(id);
    }
}

// Every invoice line of the order, of any invoice.
Decimal fatturatoOrdine(Connection& db, int ordine) {
    // Counts the deposit lines, the goods lines and earlier recalls alike. Recalls carry the order
    // and a negative price, so what was already taken back lowers the sum.
    return sommaNetto(db,
                      "SELECT coalesce(sum(calcola_sconto(prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4)"
                      "   * quantita), 0) FROM fatture_vendita_righe WHERE id_ordine_cliente = :ordine",
                      {{"ordine", ordine}});
}

// The checks a VAT code of the invoice passes before it takes a recall line.
struct VerificaCodici {
    QSet<QString> codiciIva;            // codici_iva
    QSet<QString> fatturatiOrdine;      // codes of the order's invoice lines
    QString esenzioneCliente;

    // The code must exist in the VAT table, appear on a line billed for the order, and be either
    // an article code of the order or the customer's exemption. The first failed test throws, and
    // as lines are inserted only after the last group, none of them has been written by then.
    void verifica(const QString& codice, const GruppoRichiamo& g, const std::vector<ValoreOrdine>& valore) const {
        const auto messaggio = [&](const char* testo) {
            // The three-argument arg() fills its places in one pass, so a percent sign inside a
            // code is not taken for another place.
            return QString::fromUtf8(testo).arg(codice, g.numero, dataTesto(g.dataFattura));
        };
        if (!codiciIva.contains(codice))
            throw EKvaValidation(messaggio("Codice IVA %1 non trovato (fattura %2 del %3)."));
        const char* nelRichiamo = "Codice IVA %1 non trovato nel calcolo del richiamo Acconto (fattura %2 del %3).";
        if (!fatturatiOrdine.contains(codice)) throw EKvaValidation(messaggio(nelRichiamo));
        bool nellOrdine = codice == esenzioneCliente;
        for (const ValoreOrdine& v : valore) nellOrdine = nellOrdine || v.iva == codice;
        if (!nellOrdine) throw EKvaValidation(messaggio(nelRichiamo));
    }
};

QSet<QString> insieme(const RowSet& r, const QString& colonna) {
    QSet<QString> s;
    for (int i = 0; i < r.rowCount(); ++i) s.insert(r.at(i, colonna).asString());
    return s;
}

// The recall lines collected before they are written, as arrays.
struct RigheRichiamo {
    // Parallel lists: the same position in all six describes one line, so they must grow together.
    QVariantList fattura, numero, ordine, descrizione, prezzo, iva;
};

}  // namespace

void RichiamaAcconti(Connection& db, const QList<int>& fatture) {
    QVariantList ids;
    for (int id : fatture) ids << id;
    const std::vector<GruppoRichiamo> gruppi = leggiGruppi(db, ids);
    if (gruppi.empty()) return;
    // Locked before any amount is read, so the deposit's taxable cannot change between the
    // calculation and the insert through another transaction that takes the same locks.
    bloccaAcconti(db, gruppi);
    const QSet<QString> codiciIva = insieme(db.query("SELECT codice_iva FROM codici_iva WHERE codice_iva IS NOT NULL"),
                                            QStringLiteral("codice_iva"));

    RigheRichiamo righe;
    // What the run recalls at balance per order, not yet written: an order on
    // two of the run's invoices counts the first one's recall.
    QHash<int, Decimal> richiamatoASaldo;
    // ultimaRiga runs on through the groups of one invoice, since their new lines are not in the
    // table yet.
    int fatturaPrecedente = 0, ultimaRiga = 0;
    for (const GruppoRichiamo& g : gruppi) {
        const std::vector<ValoreOrdine> valore = valoreOrdine(db, g.ordine);
        // A value of 1 spreads the deposit in proportion over the invoices; other values, null
        // included, recall it at balance.
        const int richiamo = db.scalar<int>("SELECT coalesce(richiamo_acconto, 0) FROM ordini_clienti"
                                            " WHERE id_ordine_cliente = :ordine",
                                            {{"ordine", g.ordine}});
        Decimal totaleOrdine;
        for (const ValoreOrdine& v : valore) totaleOrdine += v.netto;
        Decimal importo;
        QString descrizione;
        if (richiamo == 1) {
            const Decimal& o = totaleOrdine;
            // The order's value is the divisor below, so zero has to be refused here.
            if (o.isZero())
                throw EKvaValidation(QStringLiteral("Errore: impossibile calcolare il richiamo acconto dell'ordine %1"
                                                    " (fattura %2 del %3): l'ordine non ha valore")
                                         .arg(QString::number(g.ordine), g.numero, dataTesto(g.dataFattura)));
            // Deposit taxable times net billed here, over the order's value. With a deposit of 300
            // on an order of 1000, an invoice for 400 recalls 120 and a later one for 600 recalls
            // 180, together 300.
            importo = RoundTo4Decimals((imponibileAcconto(db, g) * g.netto).divide(o, 8));
            descrizione = QString::fromUtf8("Richiamo acconto già versato, ns. fattura n. ");
        } else {
            // What was billed beyond the order's value. For an order of 1000 with all rows open
            // and a deposit of 300, goods billed for 400 give 700 - 1000, so nothing is recalled
            // yet; once the full 1000 is billed, 1300 - 1000 recalls 300. If two invoices of the
            // run share that order, the first takes the 300 and the second finds 0.
            importo = RoundTo4Decimals(fatturatoOrdine(db, g.ordine) - totaleOrdine - richiamatoASaldo.value(g.ordine));
            descrizione = QString::fromUtf8("Richiamo a saldo acconto già versato, ns. fattura n. ");
            // A negative result must stay out, as subtracting it would inflate the amount of the
            // order's next group.
            if (importo > 0) richiamatoASaldo[g.ordine] += importo;
        }
        descrizione = (descrizione + QString::number(g.numeroAcconto) + " del " + dataTesto(g.dataAcconto)).left(500);
        // Nothing to take back: the group gets no line, and its VAT codes are not checked.
        if (!(importo > 0)) continue;

        // Groups arrive sorted by invoice, so the highest line number is read once per invoice. If
        // it is 7 and the first group adds two lines, they become 8 and 9 and the next group
        // starts at 10.
        if (g.fattura != fatturaPrecedente) {
            fatturaPrecedente = g.fattura;
            ultimaRiga = db.scalar<int>("SELECT coalesce(max(numero_riga), 0) FROM fatture_vendita_righe"
                                        " WHERE id_fattura_vendita = :id",
                                        {{"id", g.fattura}});
        }
        // These are the codes of the whole invoice, not just of this order's lines, and the recall
        // gets one line for each.
        const RowSet codiciFattura =
            db.query("SELECT DISTINCT btrim(codice_iva) AS iva FROM fatture_vendita_righe"
                     " WHERE id_fattura_vendita = :id AND btrim(coalesce(codice_iva, '')) <> '' ORDER BY 1",
                     {{"id", g.fattura}});
        const VerificaCodici verifica{
            codiciIva,
            insieme(db.query("SELECT DISTINCT btrim(codice_iva) AS iva FROM fatture_vendita_righe"
                             " WHERE id_ordine_cliente = :ordine AND codice_iva IS NOT NULL",
                             {{"ordine", g.ordine}}),
                    QStringLiteral("iva")),
            db.scalar<QString>("SELECT btrim(coalesce(c.codice_esenzione, '')) FROM ordini_clienti o"
                               " JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
                               " WHERE o.id_ordine_cliente = :ordine",
                               {{"ordine", g.ordine}})};
        std::vector<Decimal> pesi;
        for (int i = 0; i < codiciFattura.rowCount(); ++i) {
            const QString codice = codiciFattura.at(i, "iva").asString();
            verifica.verifica(codice, g, valore);
            pesi.push_back(pesoCodice(valore, codice));
        }
        // Weights were added in the order of codiciFattura, so share i belongs to its row i.
        const std::vector<Decimal> quote = RipartisciRichiamo(importo, pesi);
        for (int i = 0; i < codiciFattura.rowCount(); ++i) {
            righe.fattura << g.fattura;
            righe.numero << ++ultimaRiga;
            righe.ordine << g.ordine;
            righe.descrizione << descrizione;
            // The quantity is 1 and the discounts are 0, so the negated share is the line's whole
            // net.
            righe.prezzo << QVariant::fromValue(-quote[size_t(i)]);
            righe.iva << codiciFattura.at(i, "iva").asString();
        }
    }
    if (righe.fattura.isEmpty()) return;
    // One statement writes the lines of the whole run. unnest pairs the arrays by position and
    // would fill a shorter one with nulls, and the SELECT must follow the order of the column
    // list.
    db.exec("INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario,"
            " codice_unita_misura, sconto_1, sconto_2, sconto_3, sconto_4, codice_iva, id_ordine_cliente,"
            " descrizione_riga)"
            " SELECT r.fattura, r.numero, 1, r.prezzo, 'N.', 0, 0, 0, 0, r.iva, r.ordine, r.descrizione"
            " FROM unnest(CAST(:fattura AS integer[]), CAST(:numero AS integer[]), CAST(:prezzo AS numeric[]),"
            "   CAST(:iva AS text[]), CAST(:ordine AS integer[]), CAST(:descrizione AS text[]))"
            "   AS r(fattura, numero, prezzo, iva, ordine, descrizione)",
            {{"fattura", righe.fattura},
             {"numero", righe.numero},
             {"prezzo", righe.prezzo},
             {"iva", righe.iva},
             {"ordine", righe.ordine},
             {"descrizione", righe.descrizione}});
}

}  // namespace creazioneFatture
