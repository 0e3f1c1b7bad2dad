/*
 * Prepares the invoice lines that concern deposits on customer orders. For a deposit invoice,
 * LeggiBaseAcconto() reads the order once and ImpostaRigheAcconto() and CondizioniAcconto() fill
 * lines and header from that result without going back to the database. For a later invoice,
 * RichiamaAcconti() adds negative lines that take the deposit back, in proportion or at the
 * balance as the order says. The remaining functions choose an invoice and add the lines that
 * charge interest on it. The database is only read here: the changes are made to the RowSets
 * passed in.
 */
#include "invoicing/Acconti.h"
#include "db/Connection.h"
#include "invoicing/SalvataggioFattura.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/RigheDaFatturare.h"
#include <QHash>
#include <QList>
#include <algorithm>
#include <optional>
#include <vector>

// A line's discounted amount as the server computes it (lines aliased r).
#define ACCONTI_IMPORTO_SCONTATO                                                                                    \
    "calcola_sconto(r.prezzo_unitario, coalesce(r.sconto_1, 0), coalesce(r.sconto_2, 0), coalesce(r.sconto_3, 0)," \
    " coalesce(r.sconto_4, 0)) * r.quantita"

namespace fatture {

namespace {

Decimal decimaleAcconti(const QVariant& v) { return Campo(v).asDecimal(); }

int nuovaRigaAcconti(RowSet& righe, const QString& descrizione) {
    // The row index is returned so that the caller can fill the remaining cells; only the
    // description is set here.
    const int r = righe.appendRow();
    righe.setValue(r, "descrizione_riga", descrizione);
    return r;
}

void svuotaRigheAcconto(RowSet& righe) {
    // Rows are deleted from the last to the first, since each deletion shifts the rows after it.
    for (int i = righe.rowCount() - 1; i >= 0; --i) righe.deleteRow(i);
}

// The amount a share of the deposit comes to for an open value.
Decimal importoAcconto(const BaseAcconto& base, const Decimal& aperto) {
    const Decimal percentuale = base.ordine.at(0, "acconto_percentuale").asDecimal();
    // A percentage takes precedence over a fixed amount: 30 percent of an open value of 1000 is
    // 300, whatever acconto_valore says.
    if (percentuale > Decimal(0)) return (percentuale * aperto).divide(Decimal(100), Decimal::MaxScale - 4);
    const Decimal valore = base.ordine.at(0, "acconto_valore").asDecimal();
    // A fixed deposit is spread in proportion to the open value: 200 on an order worth 1000, of
    // which 500 is open in this group, gives 200 * 500 / 1000 = 100. verificaAcconto() must have
    // run before, as it rules out a zero divisor.
    return (valore * aperto).divide(base.valoreConAcconto, Decimal::MaxScale - 4);
}

void verificaAcconto(const BaseAcconto& base) {
    // This test has to come first, because the ones below read row 0 of the order.
    if (base.ordine.isEmpty())
        throw EKvaValidation("Errore: ordine " + QString::number(base.idOrdine) + " inesistente");
    // With a percentage, importoAcconto() uses neither the fixed amount nor the order's total, so
    // the two checks below do not apply.
    if (base.ordine.at(0, "acconto_percentuale").asDecimal() > Decimal(0)) return;
    if (!(base.ordine.at(0, "acconto_valore").asDecimal() > Decimal(0))) throw EKvaValidation(ErroreAccontoMancante);
    if (base.valoreConAcconto.isZero()) throw EKvaValidation(ErroreAccontoSenzaTermini);
}

// ---- recall ----------------------------------------------------------------------------

bool quantitaConta(const RowSet& righe, int i) {
    // The quantity is judged after rounding to a whole number, halves going to the even one: 0.5
    // becomes 0 and does not count, 0.6 becomes 1 and does. Zero and negative quantities do not
    // count either.
    return decimaleAcconti(righe.value(i, "quantita")).roundHalfEven(0) > Decimal(0);
}

int ordineRiga(const RowSet& righe, int i) {
    const Decimal ordine = decimaleAcconti(righe.value(i, "id_ordine_cliente"));
    // 0 stands for a line tied to no order, and ordiniFatturati() skips it.
    return ordine.isZero() ? 0 : int(ordine.toLongLong());
}

void togliRichiami(RowSet& righe) {
    // A recall line is known by its description or by its flag; either is enough. The walk goes
    // backwards because deleting shifts the rows that follow.
    for (int i = righe.rowCount() - 1; i >= 0; --i)
        if (Campo(righe.value(i, "descrizione_riga")).asString().startsWith(DescrizioneRichiamo) ||
            Campo(righe.value(i, "richiamo_acconto")).asBoolean())
            righe.deleteRow(i);
}

QList<int> ordiniFatturati(const RowSet& righe) {
    // Each order is listed once, in order of first appearance. The list is complete before any
    // recall is added, so the new lines cannot influence it.
    QList<int> ordini;
    for (int i = 0; i < righe.rowCount(); ++i) {
        const int ordine = ordineRiga(righe, i);
        if (ordine != 0 && quantitaConta(righe, i) && !ordini.contains(ordine)) ordini << ordine;
    }
    return ordini;
}

// Kept in a vector and not in a hash, so that the recall lines follow the order in which the VAT
// codes appear on the invoice.
struct ImportoIva {
    QString iva;
    Decimal importo;
};

// What this invoice bills of the order, per VAT code in order of appearance.
std::vector<ImportoIva> fatturatoOrdine(const RowSet& righe, int ordine) {
    std::vector<ImportoIva> importi;
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (ordineRiga(righe, i) != ordine || !quantitaConta(righe, i)) continue;
        const Decimal prezzo = RoundTo4Decimals(decimaleAcconti(righe.value(i, "prezzo")));
        // Lines with a zero or negative price add nothing to the billed amount, so they do not
        // reduce the recall either.
        if (!(prezzo > Decimal(0))) continue;
        const Decimal scontato = KvaUtils::ApplyCascadeDiscounts(
            prezzo, decimaleAcconti(righe.value(i, "sconto_1")), decimaleAcconti(righe.value(i, "sconto_2")),
            decimaleAcconti(righe.value(i, "sconto_3")), decimaleAcconti(righe.value(i, "sconto_4")));
        const QString iva = Campo(righe.value(i, "iva")).asString().trimmed();
        auto it = std::find_if(importi.begin(), importi.end(), [&](const ImportoIva& x) { return x.iva == iva; });
        // insert() returns an iterator to the new element; the old one would be invalid if the
        // vector had to grow.
        if (it == importi.end()) it = importi.insert(importi.end(), ImportoIva{iva, Decimal(0)});
        // The quantity enters unrounded here, the whole number serving only for the test above:
        // 2.5 pieces at 10 count for 25.
        it->importo += decimaleAcconti(righe.value(i, "quantita")) * scontato;
    }
    return importi;
}

// The number stays a QVariant because richiamoASaldo() writes it back into the lines just as it
// was read.
struct FatturaAcconto {
    QVariant numero;
    QDate data;
    Decimal imponibile;
};

// The first deposit invoice of the order per VAT code of its lines.
QHash<QString, FatturaAcconto> fattureAcconto(Connection& db, int ordine) {
    // The query gives one row for each VAT code and invoice. Groups that add up to zero are
    // dropped, so such an invoice cannot be picked as the one to recall.
    const RowSet r = db.query(
        "SELECT btrim(r.codice_iva) AS codice_iva, f.numero_fattura, f.data_fattura,"
        " sum(" ACCONTI_IMPORTO_SCONTATO ") AS imponibile_riga"
        " FROM fatture_vendita f JOIN fatture_vendita_righe r ON r.id_fattura_vendita = f.id_fattura_vendita"
        " WHERE f.fattura_acconto AND f.rif_ordine_x_anticipo = :ordine"
        " GROUP BY btrim(r.codice_iva), f.numero_fattura, f.data_fattura"
        " HAVING sum(" ACCONTI_IMPORTO_SCONTATO ") <> 0"
        " ORDER BY f.numero_fattura DESC, f.data_fattura DESC",
        {{"ordine", ordine}});
    // insert() replaces the value of a key already present. With invoices 8 and 5 under the same
    // code, 8 goes in first and 5 takes its place.
    QHash<QString, FatturaAcconto> fatture;
    for (int i = 0; i < r.rowCount(); ++i)   // descending: the first one written last
        fatture.insert(r.at(i, "codice_iva").asString(),
                       {r.value(i, "numero_fattura"), r.at(i, "data_fattura").asDate(),
                        r.at(i, "imponibile_riga").asDecimal()});
    return fatture;
}

QString descrizioneRichiamo(int ordine, const FatturaAcconto& f) {
    // The text must keep starting with DescrizioneRichiamo: togliRichiami() looks for that prefix.
    return DescrizioneRichiamo + " Ns. Ordine n. " + QString::number(ordine) + " già versato a mezzo fattura n. " +
           Campo(f.numero).asString() + " del " + f.data.toString("dd/MM/yyyy");
}

int aggiungiRichiamo(RowSet& righe, int ordine, const QString& iva, const FatturaAcconto& f, const Decimal& importo) {
    const int r = nuovaRigaAcconti(righe, descrizioneRichiamo(ordine, f));
    righe.setValue(r, "quantita", QVariant::fromValue(Decimal(1)));
    // The amount arrives positive and is negated here, so callers pass what has to be taken back.
    righe.setValue(r, "prezzo", QVariant::fromValue(-importo));
    righe.setValue(r, "iva", iva);
    righe.setValue(r, "id_ordine_cliente", ordine);
    // The flag lets togliRichiami() find the line even after its description has been edited.
    righe.setValue(r, "richiamo_acconto", true);
    righe.setValue(r, "data_fattura_acconto", QVariant());
    return r;
}

// The amounts summed per code of `chiave`: an exempt customer's code gathers
// every VAT code of the order's articles.
QHash<QString, Decimal> importiPerIva(const RowSet& r, const char* chiave) {
    // The rows are grouped by article code and exemption code together, so one code can occur in
    // several rows and has to be summed. Rows where the code is NULL are left out.
    QHash<QString, Decimal> importi;
    for (int i = 0; i < r.rowCount(); ++i)
        if (!r.value(i, chiave).isNull()) importi[r.at(i, chiave).asString()] += r.at(i, "importo").asDecimal();
    return importi;
}

void richiamoProporzionale(Connection& db, RowSet& righe, int ordine, const std::vector<ImportoIva>& fatturato) {
    const QHash<QString, FatturaAcconto> acconti = fattureAcconto(db, ordine);
    // The divisor is the value of the whole order, with no condition on the state of its lines.
    const Decimal totale = db.scalar<Decimal>(
        "SELECT coalesce(sum(" ACCONTI_IMPORTO_SCONTATO "), 0) FROM ordini_clienti_righe r"
        " WHERE r.id_ordine_cliente = :ordine",
        {{"ordine", ordine}});
    // An order worth nothing has no proportion to compute, and the division below would be by
    // zero.
    if (totale.isZero()) return;
    for (const ImportoIva& v : fatturato) {
        const auto f = acconti.constFind(v.iva);
        // A VAT code under which no deposit was invoiced gets no recall line.
        if (f == acconti.cend()) continue;
        // With 300 deposited under this code, 400 billed now and an order worth 1000, the line
        // takes back 300 * 400 / 1000 = 120, rounded to 4 decimals.
        aggiungiRichiamo(righe, ordine, v.iva, *f,
                         (f->imponibile * v.importo).divide(totale, 4, Decimal::Rounding::HalfEven));
    }
}

void richiamoASaldo(Connection& db, RowSet& righe, int ordine, const std::vector<ImportoIva>& fatturato) {
    const QHash<QString, FatturaAcconto> acconti = fattureAcconto(db, ordine);
    const Params p{{"ordine", ordine}};
    // Counts the stored invoice lines tied to the order, whichever invoice they belong to, so the
    // lines of a deposit invoice are part of the sum.
    const QHash<QString, Decimal> giaFatturato = importiPerIva(
        db.query("SELECT btrim(r.codice_iva) AS codice_iva, sum(" ACCONTI_IMPORTO_SCONTATO ") AS importo"
                 " FROM fatture_vendita_righe r WHERE r.id_ordine_cliente = :ordine GROUP BY btrim(r.codice_iva)",
                 p),
        "codice_iva");
    // The order's value counts only lines with stato_riga below 2, and only if its payment terms
    // provide for a deposit. The inner join on the terms otherwise leaves no rows, and the loop
    // below then raises for a code that has a deposit.
    const RowSet conAcconto =
        db.query("SELECT a.codice_iva, btrim(c.codice_esenzione) AS codice_esenzione,"
                 " sum(" ACCONTI_IMPORTO_SCONTATO ") AS importo"
                 " FROM ordini_clienti_righe r JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                 " JOIN termini_pagamento t ON t.codice_termine_pagamento = o.termini_pagamento"
                 "   AND t.prevede_acconto"
                 " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                 " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
                 " WHERE r.id_ordine_cliente = :ordine AND r.stato_riga < 2"
                 " GROUP BY a.codice_iva, btrim(c.codice_esenzione)",
                 p);
    const QHash<QString, Decimal> perArticolo = importiPerIva(conAcconto, "codice_iva");
    const QHash<QString, Decimal> perEsenzione = importiPerIva(conAcconto, "codice_esenzione");
    for (const ImportoIva& v : fatturato) {
        const auto f = acconti.constFind(v.iva);
        if (f == acconti.cend()) continue;
        const auto fatto = giaFatturato.constFind(v.iva);
        // The article's own VAT code is looked up first, the customer's exemption code second. If
        // neither matches, the value stays empty and the check below raises.
        const std::optional<Decimal> valore = perArticolo.contains(v.iva)    ? perArticolo.value(v.iva)
                                              : perEsenzione.contains(v.iva) ? perEsenzione.value(v.iva)
                                                                             : std::optional<Decimal>();
        // Both figures are needed for the difference below, so a missing one stops the work
        // instead of counting as zero. Codes without a deposit have already been skipped.
        if (fatto == giaFatturato.cend() || !valore)
            throw EKvaValidation("Codice IVA " + v.iva + " non trovato nel calcolo del richiamo Acconto.");
        // Only what exceeds the order's value is taken back. For an order of 1000 with a stored
        // deposit of 300, billing 600 gives 300 + 600 - 1000 = -100 and no recall. With 900
        // stored, billing the last 400 gives 900 + 400 - 1000 = 300, the whole deposit.
        const Decimal eccedenza = RoundTo4Decimals(*fatto + v.importo - *valore);
        if (!(eccedenza > Decimal(0))) continue;
        aggiungiRichiamo(righe, ordine, v.iva, *f, eccedenza);
        // The recall line just added carries the order's number too, so it receives the deposit
        // invoice's number and date along with the article lines.
        for (int i = 0; i < righe.rowCount(); ++i)
            if (ordineRiga(righe, i) == ordine) {
                righe.setValue(i, "numero_fattura_acconto", f->numero);
                righe.setValue(i, "data_fattura_acconto", f->data);
            }
    }
}

}  // namespace

RowSet OrdiniPerAcconto(Connection& db, const QString& codiceCliente) {
    // Offers orders that have a deposit agreed, at least one line with stato_riga 0 and no invoice
    // that already refers to them as a deposit. An empty or null customer code lifts the
    // restriction to one customer.
    return db.query(
        "SELECT CAST(o.id_ordine_cliente AS text) AS id_ordine_cliente, o.data_ordine, o.codice_soggetto"
        " FROM ordini_clienti o"
        " WHERE (coalesce(o.acconto_valore, 0) > 0 OR coalesce(o.acconto_percentuale, 0) > 0)"
        "   AND EXISTS (SELECT 1 FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = o.id_ordine_cliente"
        "     AND r.stato_riga = 0)"
        "   AND NOT EXISTS (SELECT 1 FROM fatture_vendita f WHERE f.rif_ordine_x_anticipo = o.id_ordine_cliente)"
        "   AND (coalesce(CAST(:cliente AS text), '') = '' OR o.codice_soggetto = :cliente)"
        " ORDER BY o.id_ordine_cliente",
        {{"cliente", codiceCliente}});
}

void CondizioniAcconto(RowSet& testata, const BaseAcconto& base) {
    // The direct remittance mode found by LeggiBaseAcconto() replaces the order's own payment
    // mode; the order's applies only if none was found. Row 0 must exist in the header and in
    // base.ordine.
    testata.setValue(0, "codice_modalita_pagamento",
                     base.modalitaRimessaDiretta.isEmpty() ? base.ordine.value(0, "modalita_pagamento")
                                                           : QVariant(base.modalitaRimessaDiretta));
    testata.setValue(0, "codice_termine_pagamento", base.ordine.value(0, "termini_pagamento"));
}

QVariant FatturaInteressiMostrata(const DatiFattura& f) {
    if (f.testata.isEmpty()) return {};
    // The id held in idFatturaInteressi comes first, then the reference stored in the header, and
    // last the invoice chosen on screen but not yet in either.
    if (!f.idFatturaInteressi.isNull()) return f.idFatturaInteressi;
    const QVariant rif = f.testata.value(0, "rif_fattura_x_interessi");
    return !rif.isNull() ? rif : f.fatturaInteressiScelta;
}

BaseAcconto LeggiBaseAcconto(Connection& db, int idOrdine) {
    const Params p{{"ordine", idOrdine}};
    BaseAcconto b;
    b.idOrdine = idOrdine;
    // The left join keeps the order even when its customer is not found. If the order itself does
    // not exist the result is empty, and verificaAcconto() reports it later.
    b.ordine = db.query(
        "SELECT o.riferimento_cliente, o.data_ordine, o.termini_pagamento, o.modalita_pagamento, o.codice_soggetto,"
        " btrim(c.codice_esenzione) AS codice_esenzione, coalesce(o.acconto_valore, 0) AS acconto_valore,"
        " coalesce(o.acconto_percentuale, 0) AS acconto_percentuale"
        " FROM ordini_clienti o LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
        " WHERE o.id_ordine_cliente = :ordine",
        p);
    // Takes only lines with stato_riga 0, one row for each VAT code. The highest rate comes first
    // and codes without a rate last, which becomes the order of the deposit lines.
    b.apertoPerIva = db.query(
        "SELECT a.codice_iva, ci.iva, sum(" ACCONTI_IMPORTO_SCONTATO ") AS importo"
        " FROM ordini_clienti_righe r JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN codici_iva ci ON ci.codice_iva = a.codice_iva"
        " WHERE r.id_ordine_cliente = :ordine AND r.stato_riga = 0"
        " GROUP BY a.codice_iva, ci.iva ORDER BY ci.iva DESC NULLS LAST, a.codice_iva",
        p);
    // Wider than the query above, as it takes lines with stato_riga below 2. It is zero when the
    // payment terms provide for no deposit, and verificaAcconto() refuses a fixed amount in that
    // case.
    b.valoreConAcconto = db.scalar<Decimal>(
        "SELECT coalesce(sum(" ACCONTI_IMPORTO_SCONTATO "), 0) FROM ordini_clienti_righe r"
        " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " JOIN termini_pagamento t ON t.codice_termine_pagamento = o.termini_pagamento AND t.prevede_acconto"
        " WHERE r.id_ordine_cliente = :ordine AND r.stato_riga < 2",
        p);
    // The match is case-sensitive, hence the three spellings. min() settles on a single code if
    // several fit, and the empty text means that there is none.
    b.modalitaRimessaDiretta = db.scalar<QString>(
        "SELECT coalesce(min(codice_modalita_pagamento), '') FROM modalita_pagamenti"
        " WHERE descrizione_modalita_pagamento ~ '(rimessa dir|Rimessa Dir|RIMESSA DIR)'");
    return b;
}

void ImpostaRigheAcconto(RowSet& righe, const BaseAcconto& base, const QString& ivaEsenzione) {
    // The check comes before the lines are cleared, so when it throws the invoice keeps the lines
    // it had.
    verificaAcconto(base);
    svuotaRigheAcconto(righe);
    nuovaRigaAcconti(righe, "Rif. Vs Ordine " + base.ordine.at(0, "riferimento_cliente").asString() + " del " +
                            base.ordine.at(0, "data_ordine").asDate().toString("dd/MM/yyyy"));
    const RowSet& gruppi = base.apertoPerIva;
    // One deposit line is made for each VAT code: at 30 percent, open values of 1000 and 500 give
    // lines of 300 and 150.
    for (int g = 0; g < gruppi.rowCount(); ++g) {
        const int r = nuovaRigaAcconti(righe, QStringLiteral("Acconto su Ordine in Corso"));
        righe.setValue(r, "quantita", QVariant::fromValue(Decimal(1)));
        righe.setValue(r, "prezzo", QVariant::fromValue(importoAcconto(base, gruppi.at(g, "importo").asDecimal())));
        righe.setValue(r, "id_ordine_cliente", base.idOrdine);
        // An exemption code, if given, replaces the code of the articles on each deposit line.
        righe.setValue(r, "iva", ivaEsenzione.isEmpty() ? gruppi.value(g, "codice_iva") : QVariant(ivaEsenzione));
        righe.setValue(r, "percentuale_iva", gruppi.value(g, "iva"));
    }
    RinumeraRighe(righe);
}

void RichiamaAcconti(Connection& db, RowSet& righe) {
    // Earlier recalls are removed first, so the function can be called again after a change to the
    // lines without taking the deposit back twice.
    togliRichiami(righe);
    for (int ordine : ordiniFatturati(righe)) {
        const std::vector<ImportoIva> fatturato = fatturatoOrdine(righe, ordine);
        const int modo = db.scalar<int>(
            "SELECT coalesce(richiamo_acconto, 0) FROM ordini_clienti WHERE id_ordine_cliente = :ordine",
            {{"ordine", ordine}});
        // Mode 1 takes back a share with each invoice, mode 2 only what exceeds the order's value.
        // With any other mode no recall is added.
        if (modo == 1) richiamoProporzionale(db, righe, ordine, fatturato);
        else if (modo == 2) richiamoASaldo(db, righe, ordine, fatturato);
    }
    // Renumbering is needed even if nothing was added, because old recall lines may have been
    // removed.
    RinumeraRighe(righe);
}

RowSet FatturaPerInteressi(Connection& db, const QVariant& idFattura, const QString& codiceCliente) {
    // The customer condition keeps out an invoice of somebody else; with an empty code it is not
    // applied. A null id matches no row, since nothing equals NULL in SQL.
    return db.query("SELECT CAST(id_fattura_vendita AS text) AS id_fattura_vendita, numero_fattura, data_fattura,"
                    " codice_soggetto, rif_fattura_x_interessi FROM fatture_vendita"
                    " WHERE id_fattura_vendita = :id"
                    "   AND (coalesce(CAST(:cliente AS text), '') = '' OR codice_soggetto = :cliente)",
                    {{"id", idFattura}, {"cliente", codiceCliente}});
}

RowSet FattureXInteressi(Connection& db, const QString& codiceCliente) {
    // The newest invoices come first, and the id settles the order among those of the same date.
    return db.query("SELECT CAST(id_fattura_vendita AS text) AS id_fattura_vendita, numero_fattura, data_fattura,"
                    " codice_soggetto, rif_fattura_x_interessi FROM fatture_vendita"
                    " WHERE coalesce(CAST(:cliente AS text), '') = '' OR codice_soggetto = :cliente"
                    " ORDER BY data_fattura DESC, id_fattura_vendita DESC",
                    {{"cliente", codiceCliente}});
}

void AggiungiRigheInteressi(RowSet& righe, const QString& numeroFattura, const QDate& dataFattura) {
    const QString riferimento = QStringLiteral("Rif. ns Fattura ");
    // All lines are examined before any is added, so the exception leaves the invoice as it was.
    // The prefix alone is compared, without the number: a reference to any invoice blocks a second
    // one.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (Campo(righe.value(i, "descrizione_riga")).asString().startsWith(riferimento))
            throw EKvaValidation(ErroreFatturaGiaTrascinata);
    // The reference and its interest line are one block, like a dropped DDT.
    const int blocco = ProssimoBlocco(righe);
    const int rif = nuovaRigaAcconti(righe, riferimento + numeroFattura + " del " + dataFattura.toString("dd/MM/yyyy"));
    // Both lines get the number that was read once before the first was appended, which is what
    // ties them together.
    righe.setValue(rif, "numero_blocco", blocco);
    const int r = nuovaRigaAcconti(righe, DescrizioneInteressi);
    righe.setValue(r, "numero_blocco", blocco);
    // Quantity and VAT code are filled in, but no price is set here.
    righe.setValue(r, "quantita", QVariant::fromValue(Decimal(1)));
    righe.setValue(r, "iva", CodiceIvaBolli);
    RinumeraRighe(righe);
}

}  // namespace fatture

#undef ACCONTI_IMPORTO_SCONTATO
