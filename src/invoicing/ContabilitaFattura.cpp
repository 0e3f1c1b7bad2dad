/*
 * Rewrites the ledger lines of a sales invoice in movimenti_contabili and reads its due dates and
 * collections back. A rewrite first collects the marks of the old due dates, deletes everything
 * except the recorded collections, then gathers the new lines in one RigheContabili that a single
 * INSERT writes in order. Amounts come from DatiContabili, but the revenue accounts and the
 * split-payment flag are read from the stored invoice, so its header and rows must be saved before
 * the rewrite runs. No unit of work is opened here: the deletion and the new lines hold together
 * only inside the caller's.
 */
#include "invoicing/ContabilitaFattura.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "invoicing/CalcoliFattura.h"
#include "shared_units/KvaDBUtils.h"
#include <QHash>
#include <QMap>
#include <QSet>
#include <iterator>

namespace fatture {

namespace {

// The accounts of the invoice configuration by key, read once for the save.
class ContiConfigurati {
public:
    explicit ContiConfigurati(Connection& db) {
        const RowSet r = db.query("SELECT key, coalesce(value, '') AS value FROM sys_config_kanvatra"
                                  " WHERE categoria = 'FATTURE CLIENTI' AND sub_categoria = 'CODICI CONTO'");
        // insert replaces an earlier entry, so a key found twice keeps the value read last.
        for (int i = 0; i < r.rowCount(); ++i) conti_.insert(r.at(i, "key").asString(), r.at(i, "value").asString());
    }
    // Empty (not null) when the key is missing.
    QString conto(const QString& chiave) const { return conti_.value(chiave, QStringLiteral("")); }

private:
    QHash<QString, QString> conti_;
};

// Identifies a due date across a rewrite by its date and amount, as the row ids do not survive it.
// The keys are compared as text, so the amount is normalized first: a stored 100.00 and a computed
// 100 have to meet.
QString chiaveScadenza(const QDate& data, const Decimal& importo) {
    return data.toString(Qt::ISODate) + '|' + importo.normalized().toString();
}

// The expected collections already marked effettuato. Being a set, it cannot tell apart two due
// dates with the same date and amount: if one was marked, both are marked when written again.
QSet<QString> scadenzeEffettuate(Connection& db, int idFattura) {
    QSet<QString> esito;
    const RowSet r = db.query("SELECT data_movimento, dare FROM movimenti_contabili WHERE id_fattura_vendita = :id"
                              " AND codice_conto = 'XX.Inc_Prev' AND coalesce(dare, 0) <> 0 AND effettuato",
                              {{"id", idFattura}});
    for (int i = 0; i < r.rowCount(); ++i)
        esito.insert(chiaveScadenza(r.at(i, "data_movimento").asDate(), r.at(i, "dare").asDecimal()));
    return esito;
}

// The invoice's new ledger lines, as arrays for one statement, in the order
// they are written: their row ids follow it.
struct RigheContabili {
    // Parallel lists: position i in each of them belongs to the same ledger line. Lines must go in
    // through aggiungi, which appends to all the lists; with unequal lengths unnest would fill the
    // shorter ones with nulls.
    QVariantList data, dare, avere, conto, tipo, cliente, descrizione, banca, effettuato;

    void aggiungi(const QDate& giorno, const Decimal& importoDare, const Decimal& importoAvere,
                  const QVariant& codiceConto, const QString& tipoConto, const QVariant& codiceCliente = {},
                  const QVariant& testo = {}, const QVariant& idBanca = {}, bool segnata = false) {
        data << giorno;
        dare << QVariant::fromValue(importoDare);
        avere << QVariant::fromValue(importoAvere);
        conto << codiceConto;
        tipo << tipoConto;
        cliente << codiceCliente;
        descrizione << testo;
        banca << idBanca;
        effettuato << segnata;
    }
};

void inserisciMovimenti(Connection& db, int idMovimento, const DatiContabili& d, const RigheContabili& r) {
    if (r.data.isEmpty()) return;
    // unnest turns the arrays back into rows, and the ordinality column carries their position, so
    // that the ORDER BY hands out row ids in the order of the lists. The movement number and the
    // invoice id are the same for all the lines and stay single parameters.
    db.exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
            " tipo_conto, codice_cliente, descrizione_movimento, id_fattura_vendita, id_banca, effettuato)"
            " SELECT :mov, r.data, r.dare, r.avere, r.conto, r.tipo, r.cliente, r.descrizione, :id, r.banca,"
            " r.effettuato"
            " FROM unnest(CAST(:data AS date[]), CAST(:dare AS numeric[]), CAST(:avere AS numeric[]),"
            " CAST(:conto AS text[]), CAST(:tipo AS text[]), CAST(:cliente AS text[]), CAST(:descrizione AS text[]),"
            " CAST(:banca AS integer[]), CAST(:effettuato AS boolean[])) WITH ORDINALITY"
            " AS r(data, dare, avere, conto, tipo, cliente, descrizione, banca, effettuato, posizione)"
            " ORDER BY r.posizione",
            {{"mov", idMovimento},
             {"id", d.idFattura},
             {"data", r.data},
             {"dare", r.dare},
             {"avere", r.avere},
             {"conto", r.conto},
             {"tipo", r.tipo},
             {"cliente", r.cliente},
             {"descrizione", r.descrizione},
             {"banca", r.banca},
             {"effettuato", r.effettuato}});
}

// One credit line of the invoice date; a null account stays null.
void aggiungiAvere(RigheContabili& r, const DatiContabili& d, const QVariant& conto, const Decimal& avere,
                   const QString& tipoConto) {
    // The debit is a plain 0 and the customer, description and bank keep their null defaults, so
    // only the receivable and the due dates carry the customer's code.
    r.aggiungi(d.dataFattura, Decimal(0), avere, conto, tipoConto);
}

// An exempt customer counts as 0 whatever d.iva holds. Revenue, receivable and VAT line all go
// through this function, which keeps them in agreement.
Decimal ivaRegistrata(const DatiContabili& d) { return d.clienteEsente ? Decimal(0) : d.iva; }

// The VAT the invoice charges the customer: none under split payment, where
// the public customer pays it to the State.
Decimal ivaAlCliente(const DatiContabili& d, bool scissione) { return scissione ? Decimal(0) : ivaRegistrata(d); }

// The invoice as just saved is under split payment (esigibilita_iva "S").
bool conScissionePagamenti(Connection& db, int idFattura) {
    // DatiContabili has no field for this, so the answer comes from the stored header. If no row
    // is found the invoice counts as not under split payment.
    const RowSet r = db.query("SELECT esigibilita_iva FROM fatture_vendita WHERE id_fattura_vendita = :id",
                              {{"id", idFattura}});
    return !r.isEmpty() && ScissionePagamenti(r.value(0, "esigibilita_iva"));
}

// As the VAT summary takes it: only a positive stamp duty is charged.
Decimal bolliAddebitati(const DatiContabili& d) { return d.speseBolli > 0 ? d.speseBolli : Decimal(0); }

// What the receivable leaves to revenue: the discounts on total are in it.
Decimal ricaviNetti(const DatiContabili& d) {
    // With a total of 1230, VAT 220, collection 5 and transport 5, revenue is 1000. The whole VAT
    // is taken off even under split payment, because the receivable drops by the same 220: 1010
    // against 1000 + 5 + 5.
    return d.totale - ivaRegistrata(d) - d.speseIncasso - d.speseTrasporto - d.speseImballo - bolliAddebitati(d);
}

// The rows' amounts (the summary's row rule) per revenue account: the
// article's, else the row's own; rows with neither make a line without account.
QMap<QString, Decimal> merciPerConto(Connection& db, int idFattura) {
    // The aliases are the names ColonneImporto looks for. Rows without a price are left out here,
    // which is what allows the result of TotaleRiga to be dereferenced below without a test.
    const RowSet r = db.query(
        "SELECT coalesce(a.codice_conto, r.codice_conto, '') AS conto, r.prezzo_unitario AS prezzo, r.quantita,"
        " r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, r.codice_iva AS iva"
        " FROM fatture_vendita_righe r LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " WHERE r.id_fattura_vendita = :id AND r.prezzo_unitario IS NOT NULL ORDER BY r.numero_riga",
        {{"id", idFattura}});
    QMap<QString, Decimal> esito;
    if (r.isEmpty()) return esito;
    const ColonneImporto colonne(r);
    const int conto = r.indexOf(QStringLiteral("conto"));
    // Amounts add up under one key per account, and rows without an account share the empty key.
    // The map sorts by account code, which later decides which account comes last and takes the
    // rounding remainder.
    for (int i = 0; i < r.rowCount(); ++i)
        esito[Campo(r.value(i, conto)).asString()] += *TotaleRiga(RigaImportoDa(r, i, colonne));
    return esito;
}

// The net revenue over the accounts in proportion to their goods, two
// decimals each; the last account takes what rounding left.
QMap<QString, Decimal> ripartisciRicavi(const QMap<QString, Decimal>& merci, const Decimal& ricavi) {
    // Three accounts with goods of 50 each and a revenue of 100 get 33.33, 33.33 and 33.34, so the
    // shares add up to the revenue exactly.
    Decimal totaleMerci;
    for (const Decimal& m : merci) totaleMerci += m;
    QMap<QString, Decimal> esito;
    Decimal assegnati;
    for (auto it = merci.cbegin(); it != merci.cend(); ++it) {
        // The last account is handled before any division, so a single account takes the whole
        // revenue even when its goods are worth 0.
        if (std::next(it) == merci.cend()) {
            esito.insert(it.key(), ricavi - assegnati);
            break;
        }
        // If the goods add up to 0 there is no proportion to follow: the earlier accounts get 0
        // and the last one all the revenue. Multiplying before dividing leaves the cut to two
        // decimals as the final step.
        const Decimal quota = totaleMerci.isZero() ? Decimal(0) : (ricavi * it.value()).divide(totaleMerci, 2);
        esito.insert(it.key(), quota);
        assegnati += quota;
    }
    return esito;
}

void scriviCreditoEScadenze(RigheContabili& r, const DatiContabili& d, const ContiConfigurati& conti,
                            const QSet<QString>& effettuate, bool scissione) {
    // The bracket is the VAT the customer does not pay to us. On a total of 1220 with 220 of VAT
    // it is 0 normally, for a receivable of 1220, and 220 under split payment, for a receivable of
    // 1000.
    const Decimal credito = d.totale - (ivaRegistrata(d) - ivaAlCliente(d, scissione));
    r.aggiungi(d.dataFattura, credito, Decimal(0), conti.conto(QStringLiteral("Crediti vs Clienti")),
               QStringLiteral("P"), d.codiceCliente,
               "Fattura nr: " + d.numeroFattura + " del " + d.dataFattura.toString("dd/MM/yyyy"));
    // The mark is carried over by date and amount, so a due date with either of them changed
    // starts unmarked.
    for (const Scadenza& s : d.scadenze)
        r.aggiungi(s.data, s.importo, Decimal(0), ContoIncassoPrevisto, QStringLiteral("E"), d.codiceCliente, {},
                   s.idBanca, effettuate.contains(chiaveScadenza(s.data, s.importo)));
}

void scriviRicavi(Connection& db, RigheContabili& r, const DatiContabili& d, const ContiConfigurati& conti) {
    // Down payment and interest invoices put the whole net revenue on one configured account and
    // never read the rows. Only an ordinary invoice is split over the accounts of its articles.
    switch (d.tipo) {
    case TipoFattura::Acconto:
        return aggiungiAvere(r, d, conti.conto(QStringLiteral("Fattura Acconto")), ricaviNetti(d), "P");
    case TipoFattura::Interessi:
        return aggiungiAvere(r, d, conti.conto(QStringLiteral("Fattura Interessi")), ricaviNetti(d), "E");
    case TipoFattura::Ordinaria:
        break;
    }
    QMap<QString, Decimal> merci = merciPerConto(db, d.idFattura);
    // Revenue with no goods (the discount share of stamp duty alone) still needs its line.
    if (merci.isEmpty() && !ricaviNetti(d).isZero()) merci.insert(QString(), Decimal(0));
    const QMap<QString, Decimal> ricavi = ripartisciRicavi(merci, ricaviNetti(d));
    // An account with priced rows gets its line even when its share is 0. The empty key of rows
    // without an account is written as a null account, not as empty text.
    for (auto it = ricavi.cbegin(); it != ricavi.cend(); ++it)
        aggiungiAvere(r, d, it.key().isEmpty() ? QVariant() : QVariant(it.key()), it.value(), "E");
}

void scriviSpeseEIva(RigheContabili& r, const DatiContabili& d, const ContiConfigurati& conti, bool scissione) {
    const auto riga = [&](const char* chiave, const Decimal& avere, const char* tipo) {
        aggiungiAvere(r, d, conti.conto(QString::fromLatin1(chiave)), avere, QString::fromLatin1(tipo));
    };
    if (!d.speseIncasso.isZero()) riga("Spese Incasso", d.speseIncasso, "E");
    // Transport and packing share one line on the transport account: 12 and 3 give a single credit
    // of 15.
    if (!d.speseTrasporto.isZero() || !d.speseImballo.isZero())
        riga("Spese Trasporto", d.speseTrasporto + d.speseImballo, "E");
    if (!bolliAddebitati(d).isZero()) riga("Spese Bolli", d.speseBolli, "E");
    // The test uses the VAT charged to the customer, so the line drops out for an exempt customer
    // and under split payment. In the cases that pass, that figure is d.iva itself.
    if (!ivaAlCliente(d, scissione).isZero()) riga("Iva", d.iva, "P");
}

}  // namespace

void ScriviMovimentiContabili(Connection& db, const DatiContabili& d) {
    // Must come before the DELETE, which removes the expected collections that hold these marks.
    const QSet<QString> effettuate = scadenzeEffettuate(db, d.idFattura);
    const int idMovimento = KvaDBUtils::GetNextIdMovimentoContabile(db);
    // The recorded collections are kept in place rather than deleted and written
    // again: same values, and the rows keep their ids.
    db.exec("DELETE FROM movimenti_contabili WHERE id_fattura_vendita = :id AND NOT coalesce("
            "(codice_conto IN ('XX.Inc_Prev', '05.01') AND coalesce(avere, 0) <> 0)"
            " OR (codice_conto IN ('08.01', '8.30') AND coalesce(dare, 0) <> 0), false)",
            {{"id", d.idFattura}});
    // Tidies the collections that were kept, leaving their movement number alone. A null account
    // simply fails to match here, but the DELETE needs its coalesce to false: NOT over null would
    // spare the revenue lines without an account, and each save would add them again.
    db.exec(
        "UPDATE movimenti_contabili SET dare = coalesce(dare, 0), avere = coalesce(avere, 0),"
        " codice_modalita_pagamento = nullif(codice_modalita_pagamento, ''),"
        " codice_cliente = nullif(codice_cliente, ''),"
        " id_banca = CASE WHEN id_banca < 1 THEN NULL ELSE id_banca END"
        " WHERE id_fattura_vendita = :id AND ((codice_conto IN ('XX.Inc_Prev', '05.01') AND coalesce(avere, 0) <> 0)"
        " OR (codice_conto IN ('08.01', '8.30') AND coalesce(dare, 0) <> 0))",
        {{"id", d.idFattura}});
    const ContiConfigurati conti(db);
    const bool scissione = conScissionePagamenti(db, d.idFattura);
    // The calls below fix the order of the stored lines: receivable, due dates, revenue, expenses,
    // VAT.
    RigheContabili righe;
    scriviCreditoEScadenze(righe, d, conti, effettuate, scissione);
    scriviRicavi(db, righe, d, conti);
    scriviSpeseEIva(righe, d, conti, scissione);
    inserisciMovimenti(db, idMovimento, d, righe);
}

std::vector<Scadenza> LeggiScadenze(Connection& db, int idFattura) {
    // Expected and recorded collections share this account, and the debit side picks the expected
    // ones. The row id settles the order of due dates on the same day.
    const RowSet r = db.query("SELECT data_movimento, dare, id_banca FROM movimenti_contabili"
                              " WHERE id_fattura_vendita = :id AND codice_conto = 'XX.Inc_Prev'"
                              " AND coalesce(dare, 0) <> 0 ORDER BY data_movimento, id_riga_movimento_contabile",
                              {{"id", idFattura}});
    std::vector<Scadenza> esito;
    for (int i = 0; i < r.rowCount(); ++i)
        esito.push_back({r.at(i, "data_movimento").asDate(), r.at(i, "dare").asDecimal(), r.value(i, "id_banca")});
    return esito;
}

RowSet LeggiIncassi(Connection& db, int idFattura) {
    // The credit side of the same account, which the rewrite keeps. Kept lines on the other
    // accounts are not returned.
    return db.query("SELECT data_movimento, avere, descrizione_movimento FROM movimenti_contabili"
                    " WHERE id_fattura_vendita = :id AND codice_conto = 'XX.Inc_Prev' AND coalesce(avere, 0) <> 0"
                    " ORDER BY data_movimento",
                    {{"id", idFattura}});
}

}  // namespace fatture
