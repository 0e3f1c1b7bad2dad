/*
 * Reads, edits in memory, saves, revises and prints customer offers, each held in a DatiOfferta
 * with its header, rows, revision list and customer discounts. A caller fills it through carica or
 * nuovo, changes it with the customer and row functions, and hands it to salva, which checks it,
 * draws a number if needed, writes header then rows and reads the result back. Rows are identified
 * by numero_riga, which order lines and feasibility requests also refer to, so saving renumbers
 * rows and carries the order lines along. The remaining functions build registry filters, copy a
 * revision with its dependents and look up e-mail and print data.
 */
#include "sales/offerte/Offerte.h"
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shared_units/KvaDBUtils.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

using gestione::ChiaveProvvisoria;

QVariant DatiOfferta::id() const { return testata.isEmpty() ? QVariant() : testata.value(0, "id_offerta"); }

// Gives 0 without a header, which is also the number of a first revision, so the result alone
// doesn't tell whether an offer is loaded.
int DatiOfferta::revisione() const { return testata.isEmpty() ? 0 : testata.at(0, "revisione_offerta").asInteger(); }

QString DatiOfferta::codiceSoggetto() const {
    return testata.isEmpty() ? QString() : testata.at(0, "codice_soggetto").asString();
}

QDate DatiOfferta::dataOfferta() const { return testata.isEmpty() ? QDate() : testata.at(0, "data_offerta").asDate(); }

// Relies on leggiRevisioni sorting newest first, so row 0 holds the highest number. With revisions
// 2, 1, 0 listed, only revision 2 answers true. An empty list, as for an offer just started, also
// answers true.
bool DatiOfferta::ultimaRevisione() const {
    return revisioni.isEmpty() || revisioni.at(0, "revisione_offerta").asInteger() == revisione();
}

namespace offerte {

// An offer document is one revision, hence the two-column key. The subquery gives the lowest order
// number with a line taken from this revision, or null when there is none; `d` stands for the
// offer's own row.
const TipoDocumento TipoOffertaCliente({
    .nome = QStringLiteral("Offerta cliente"),
    .tabella = "offerte_clienti",
    .chiave = {"id_offerta", "revisione_offerta"},
    .vietaEliminazione = {{"(SELECT min(r.id_ordine_cliente) FROM ordini_clienti_righe r"
                           " WHERE r.id_offerta = d.id_offerta AND r.revisione_offerta = d.revisione_offerta)",
                           MessaggioRevisioneInOrdine}},
});

Params offerteChiave(const QVariant& idOfferta, const QVariant& revisione) {
    return {{"id_offerta", idOfferta}, {"revisione_offerta", revisione}};
}

namespace {

// Null, invalid and blank text count as zero, so a field the user has emptied can be compared or
// rounded without a conversion of empty text.
Decimal offerteDec(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return Decimal();
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return Decimal();
    return Campo(v).asDecimal();
}

Decimal offertePrezzo(Connection& db, const DatiOfferta& d, const QString& articolo, const QVariant& revisione,
                      const Decimal& quantita) {
    // Without a header the price list code is empty, and a null revision becomes empty text. The
    // price is asked for at the offer's date, not today's, so changing that date can change later
    // prices.
    const QString listino = d.testata.isEmpty() ? QString() : d.testata.at(0, "codice_listino").asString();
    const QString rev = revisione.isNull() ? QString() : Campo(revisione).asString();
    return KvaDBUtils::GetPrezzoListino(db, listino, articolo, rev, quantita, d.dataOfferta());
}

void offerteScontiCliente(DatiOfferta& d, int riga) {
    // Array positions 0 to 3 go to columns sconto_1 to sconto_4. The values are those last loaded
    // into ScontiCliente, and whatever the row held before is overwritten.
    for (int i = 0; i < 4; ++i)
        d.righe.setValue(riga, QStringLiteral("sconto_%1").arg(i + 1), QVariant::fromValue(d.ScontiCliente[size_t(i)]));
}

// Text for a JSON value that PostgreSQL reads back exactly (numbers as their text).
QJsonValue offerteJson(const QVariant& v) {
    // Must come before the type switch: a typed null would otherwise be sent as false or as an
    // empty text, which the numeric and date columns of the insert can't read.
    if (v.isNull() || !v.isValid()) return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return v.toDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
    default: break;
    }
    // Sent as text because a JSON number in Qt may pass through a double and lose decimal digits.
    // The record definition in the insert turns the text back into numeric.
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toString();
    const QString t = v.toString();
    return t;
}

// Blank codes become null rather than empty text, since an empty text would be a value in its own
// right for comparisons and references.
QVariant offerteTestoONull(const QVariant& v) {
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty() ? QVariant() : v;
}

}  // namespace

// The filters overlap on purpose of their conditions: a valid offer with one row ordered and one
// not matches both InAttesaDiOrdine and TrasformateInOrdine. A null data_validita makes the date
// comparisons null, so such an offer appears in none of the filters that test the date.
FrammentoSql condizioneTipologia(int tipologia) {
    // `o` is the newest revision of each offer in the registry.
    switch (tipologia) {
    case InAttesaDiOrdine:
        return FrammentoSql("EXISTS (SELECT 1 FROM offerte_clienti_righe r WHERE r.id_offerta = o.id_offerta"
               " AND r.revisione_offerta = o.revisione_offerta AND NOT r.trasformata_in_ordine)"
               " AND o.data_validita >= current_date");
    case TrasformateInOrdine:
        return FrammentoSql("EXISTS (SELECT 1 FROM offerte_clienti_righe r WHERE r.id_offerta = o.id_offerta"
               " AND r.revisione_offerta = o.revisione_offerta AND r.trasformata_in_ordine)");
    case Scadute:
        // The last day of validity still counts as valid: an offer valid until today is not
        // expired until tomorrow. One ordered row is enough to keep an offer out of this list,
        // whatever its date.
        return FrammentoSql("o.data_validita < current_date AND NOT EXISTS (SELECT 1 FROM offerte_clienti_righe r"
               " WHERE r.id_offerta = o.id_offerta AND r.revisione_offerta = o.revisione_offerta"
               " AND r.trasformata_in_ordine)");
    case NonScadute:
        // Differs from InAttesaDiOrdine in that rows already turned into orders count too; one row
        // of any kind in the newest revision is enough.
        return FrammentoSql("EXISTS (SELECT 1 FROM offerte_clienti_righe r WHERE r.id_offerta = o.id_offerta"
               " AND r.revisione_offerta = o.revisione_offerta) AND o.data_validita >= current_date");
    // An unknown value filters nothing. It has to be a complete condition because
    // condizioneRegistro appends it after an AND.
    default: return FrammentoSql("true");
    }
}

FrammentoSql condizioneRegistro(int tipologia) {
    // Keeps one line per offer, its highest revision. The row test looks at the offer as a whole
    // and not at that revision, so an offer whose newest revision is empty still shows if an older
    // one has rows.
    return FrammentoSql("o.revisione_offerta = (SELECT max(m.revisione_offerta) FROM offerte_clienti m"
                        " WHERE m.id_offerta = o.id_offerta) AND EXISTS (SELECT 1 FROM offerte_clienti_righe e"
                        " WHERE e.id_offerta = o.id_offerta) AND ") +
           condizioneTipologia(tipologia);
}

// ---- reading ----------------------------------------------------------------------

// The header's row version, read in the header's own statement, is the
// version TipoOffertaCliente declares.
RowSet leggiTestata(Connection& db, const QVariant& idOfferta, int revisione) {
    // The joins are outer joins, so a header with no customer, author or payment method is still
    // returned. The lateral query takes one fiscal address, the one with the lowest serial,
    // because several would otherwise multiply the header row. The state is selected twice, as
    // stato and as stato_offerta, and nuovo fills both.
    return db.query(
        SqlDinamico(QStringLiteral("SELECT o.*, o.stato AS stato_offerta, %1, c.nome_soggetto, c.codice_listino,"
        "       c.email AS email_cliente, i.indirizzo, i.cap, i.citta, i.provincia,"
        "       u.nome_completo AS nome_completo_relatore, m.descrizione_modalita_pagamento"
        "  FROM offerte_clienti o"
        "  LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
        "  LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi f WHERE f.codice_soggetto = o.codice_soggetto"
        "             AND f.flag_indirizzo_fiscale ORDER BY f.seriale_indirizzi LIMIT 1) i ON true"
        "  LEFT JOIN utenti_software u ON u.nome_utente = o.relatore_offerta"
        "  LEFT JOIN modalita_pagamenti m ON m.codice_modalita_pagamento = o.modalita_pagamento"
        " WHERE o.id_offerta = :id AND o.revisione_offerta = :revisione").arg(TipoOffertaCliente.colonnaVersione("o"))),
        {{"id", idOfferta}, {"revisione", revisione}});
}

RowSet leggiRevisioni(Connection& db, const QVariant& idOfferta) {
    // The descending order is part of the contract: carica and ultimaRevisione take row 0 as the
    // newest revision. The author falls back to the stored user name when no user record gives a
    // full name.
    return db.query("SELECT o.revisione_offerta, o.data_offerta, coalesce(u.nome_completo, o.relatore_offerta)"
                    " AS relatore FROM offerte_clienti o"
                    " LEFT JOIN utenti_software u ON u.nome_utente = o.relatore_offerta"
                    " WHERE o.id_offerta = :id ORDER BY o.revisione_offerta DESC",
                    {{"id", idOfferta}});
}

RowSet leggiRighe(Connection& db, const QVariant& idOfferta, int revisione) {
    // The two null columns have no stored counterpart. They give the row set typed places that
    // calcolaRighe fills, so rows read here show no totals until it has run.
    RowSet r = db.query("SELECT r.*, NULL::numeric AS sub_totale, NULL::text AS sconto_totale"
                        " FROM offerte_clienti_righe r WHERE r.id_offerta = :id AND r.revisione_offerta = :revisione"
                        " ORDER BY r.numero_riga",
                        {{"id", idOfferta}, {"revisione", revisione}});
    return r;
}

void carica(Connection& db, DatiOfferta& d, const QVariant& idOfferta, int revisione) {
    d.revisioni = leggiRevisioni(db, idOfferta);
    // A negative revision asks for the newest one. With revisions 3, 2, 1 stored, -1 loads 3,
    // while 2 loads 2 as asked. For an offer with no revisions it becomes 0.
    if (revisione < 0) revisione = d.revisioni.isEmpty() ? 0 : d.revisioni.at(0, "revisione_offerta").asInteger();
    d.testata = leggiTestata(db, idOfferta, revisione);
    d.righe = leggiRighe(db, idOfferta, revisione);
    // Comes after the header is read, because the customer code is taken from it.
    d.ScontiCliente = ordini::scontiCliente(db, d.codiceSoggetto());
}

QString ElencoRevisioni(Connection& db, const QVariant& idOfferta) {
    // Gives text such as "2;1;0", newest first. The coalesce covers an offer with no revisions,
    // for which string_agg returns null.
    return db.scalar<QString>("SELECT coalesce(string_agg(revisione_offerta::text, ';' ORDER BY revisione_offerta"
                              " DESC), '') FROM offerte_clienti WHERE id_offerta = :id",
                              {{"id", idOfferta}});
}

void nuovo(Connection& db, DatiOfferta& d, const QDate& oggi) {
    // Reading with the provisional key gives the row sets the same columns as a loaded offer, so
    // the later code needs no separate case for a new one.
    d.testata = leggiTestata(db, ChiaveProvvisoria.toInt(), 0);
    d.revisioni = leggiRevisioni(db, ChiaveProvvisoria.toInt());
    d.righe = leggiRighe(db, ChiaveProvvisoria.toInt(), 0);
    d.ScontiCliente = {};
    // An appended row has the state Inserita, which is what nuova and offerteScriviTestata use to
    // choose an insert over an update.
    const int r = d.testata.appendRow();
    // A placeholder until the save: preparaSalvataggio recognises it and draws the real number, so
    // an abandoned offer uses up none.
    d.testata.setValue(r, "id_offerta", ChiaveProvvisoria.toInt());
    d.testata.setValue(r, "revisione_offerta", 0);
    d.testata.setValue(r, "data_offerta", oggi);
    // A starting value one day after the offer date: an offer dated the 10th is valid through the
    // 11th unless it is changed.
    d.testata.setValue(r, "data_validita", oggi.addDays(1));
    d.testata.setValue(r, "stato", StatoInPreparazione);
    d.testata.setValue(r, "stato_offerta", StatoInPreparazione);
}

// ---- customer ---------------------------------------------------------------------

void impostaCliente(Connection& db, DatiOfferta& d, const QString& codiceSoggetto) {
    // Each payment code is looked up in its own table, so a code on the customer that no longer
    // exists there comes back as null instead of being copied to the offer.
    const RowSet c = db.query(
        "SELECT c.nome_soggetto, c.codice_listino, c.email AS email_cliente,"
        "       (SELECT t.codice_termine_pagamento FROM termini_pagamento t"
        "         WHERE t.codice_termine_pagamento = c.codice_termine_pagamento) AS termini_pagamento,"
        "       (SELECT m.codice_modalita_pagamento FROM modalita_pagamenti m"
        "         WHERE m.codice_modalita_pagamento = c.codice_modalita_pagamento) AS modalita_pagamento"
        "  FROM clienti_fornitori c WHERE c.codice_soggetto = :codice",
        {{"codice", codiceSoggetto}});
    // An unknown code leaves the offer exactly as it was, with its former customer and discounts.
    if (c.isEmpty() || d.testata.isEmpty()) return;
    d.testata.setValue(0, "codice_soggetto", codiceSoggetto);
    for (const char* campo : {"nome_soggetto", "codice_listino", "email_cliente"})
        d.testata.setValue(0, campo, c.value(0, campo));
    // Null payment terms don't replace those on the offer, whereas the name, price list and e-mail
    // above are overwritten even with null because they describe the customer itself.
    for (const char* campo : {"termini_pagamento", "modalita_pagamento"})
        if (!c.value(0, campo).isNull()) d.testata.setValue(0, campo, c.value(0, campo));
    // The new discounts reach a row when it is created or its article is set. Rows already in the
    // offer keep theirs, and their prices are not looked up again here.
    d.ScontiCliente = ordini::scontiCliente(db, codiceSoggetto);
}

// ---- rows -------------------------------------------------------------------------

QList<int> ordineRighe(const RowSet& righe) {
    // Returns row set indexes in display order and leaves the rows where they are. For numbers 3,
    // null, 1 the result is 2, 0, 1.
    QList<int> ordine;
    for (int i = 0; i < righe.rowCount(); ++i) ordine << i;
    std::stable_sort(ordine.begin(), ordine.end(), [&righe](int a, int b) {
        const QVariant na = righe.value(a, "numero_riga"), nb = righe.value(b, "numero_riga");
        // Rows without a number go last. Two such rows compare as equal, as the sort requires, and
        // being a stable sort it keeps them in their row set order.
        if (na.isNull() || nb.isNull()) return !na.isNull() && nb.isNull();
        return Campo(na).asInteger() < Campo(nb).asInteger();
    });
    return ordine;
}

int nuovaRiga(DatiOfferta& d, const QDateTime& adesso) {
    const int riga = d.righe.appendRow();
    // The row must be appended first, since the defaults are written by index and the next number
    // is worked out from the other rows.
    valoriNuovaRiga(d, riga, adesso);
    return riga;
}

void valoriNuovaRiga(DatiOfferta& d, int riga, const QDateTime& adesso) {
    RowSet& r = d.righe;
    // Without a header the row gets no key. This does no harm to a save, which takes the key of
    // the rows from the header.
    if (!d.testata.isEmpty()) {
        r.setValue(riga, "id_offerta", d.id());
        r.setValue(riga, "revisione_offerta", d.revisione());
    }
    r.setValue(riga, "data_inserimento", adesso);
    for (const char* flag : {"trasformata_in_ordine", "parere_fattibilita_necessario", "fattibile"})
        r.setValue(riga, flag, false);
    offerteScontiCliente(d, riga);
    int ultimo = 0;
    // The row itself is left out, so a number it already carries doesn't push the result up. With
    // other rows numbered 1, 2 and 4 the new one gets 5, as gaps are not filled; the first row
    // gets 1.
    for (int i = 0; i < r.rowCount(); ++i)
        if (i != riga) ultimo = std::max(ultimo, r.at(i, "numero_riga").asInteger());
    r.setValue(riga, "numero_riga", ultimo + 1);
}

void impostaArticolo(Connection& db, DatiOfferta& d, int riga, const QString& codiceArticolo) {
    RowSet& r = d.righe;
    // Resets the four discounts to the customer's, so discounts typed on this row are lost when
    // its article changes.
    offerteScontiCliente(d, riga);
    r.setValue(riga, "codice_articolo", codiceArticolo.isEmpty() ? QVariant() : QVariant(codiceArticolo));
    const RowSet a = db.query("SELECT descrizione_articolo, codice_unita_misura, prezzo_listino FROM articoli"
                              " WHERE codice_articolo = :a",
                              {{"a", codiceArticolo}});
    // For a code not in articoli the description and unit stay as they are, which lets free text
    // survive.
    if (!a.isEmpty()) {
        r.setValue(riga, "descrizione_riga", a.value(0, "descrizione_articolo"));
        r.setValue(riga, "codice_unita_misura", a.value(0, "codice_unita_misura"));
        r.setValue(riga, "prezzo_unitario", a.value(0, "prezzo_listino"));
    }
    const QVariantList rev = ordini::revisioniArticolo(db, codiceArticolo);
    // Must be set before the price, which is looked up for the revision read back from the row. An
    // article with no revisions gets null.
    r.setValue(riga, "revisione_articolo", rev.isEmpty() ? QVariant() : rev.first());
    // The price is that for a quantity of 1, whatever quantity the row has. impostaQuantita looks
    // it up again for the real quantity.
    r.setValue(riga, "prezzo_unitario",
               QVariant::fromValue(offertePrezzo(db, d, codiceArticolo, r.value(riga, "revisione_articolo"), Decimal(1))));
    calcolaRighe(r);
}

void impostaQuantita(Connection& db, DatiOfferta& d, int riga, const QVariant& quantita) {
    RowSet& r = d.righe;
    const Decimal p = offertePrezzo(db, d, r.at(riga, "codice_articolo").asString(), r.value(riga, "revisione_articolo"),
                                    offerteDec(quantita));
    // The price for the new quantity replaces the row's price only when it is above zero. If the
    // price list gives nothing, a price typed by hand or taken earlier stays.
    if (p.sign() > 0) r.setValue(riga, "prezzo_unitario", QVariant::fromValue(p));
    // Stores the value as received, so an emptied quantity remains null in the row even though the
    // price look-up treated it as zero. RigaQuantitaNonValida can then report it.
    r.setValue(riga, "quantita", quantita);
    calcolaRighe(r);
}

int aggiungiArticolo(Connection& db, DatiOfferta& d, const QString& codiceArticolo, const QVariant& descrizione,
                     const QVariant& unitaMisura, const QVariant& prezzoListino, const QDateTime& adesso) {
    // nuovaRiga has already set the number, flags and customer discounts. Description and unit
    // come from the caller, so articoli is not queried for them.
    const int riga = nuovaRiga(d, adesso);
    RowSet& r = d.righe;
    r.setValue(riga, "codice_articolo", codiceArticolo);
    r.setValue(riga, "descrizione_riga", descrizione);
    r.setValue(riga, "codice_unita_misura", unitaMisura);
    r.setValue(riga, "prezzo_unitario", prezzoListino);
    const QVariantList rev = ordini::revisioniArticolo(db, codiceArticolo);
    // Comes before the price look-up for the same reason as in impostaArticolo: the row's revision
    // is one of its arguments.
    r.setValue(riga, "revisione_articolo", rev.isEmpty() ? QVariant() : rev.first());
    r.setValue(riga, "prezzo_unitario",
               QVariant::fromValue(offertePrezzo(db, d, codiceArticolo, r.value(riga, "revisione_articolo"), Decimal(1))));
    calcolaRighe(r);
    return riga;
}

// `da` and `a` are positions in display order, counted from 0, not row set indexes. The arithmetic
// assumes that the rows are numbered 1 to n without gaps, as RinumeraRighe leaves them.
void SpostaRiga(RowSet& righe, int da, int a) {
    // The order is taken once, before a number changes, so ordine[da] keeps meaning the moved row
    // throughout.
    const QList<int> ordine = ordineRighe(righe);
    if (da == a || da < 0 || a < 0 || da >= ordine.size() || a >= ordine.size()) return;
    const int b = da + 1, c = a + 1;
    for (int riga : ordine) {
        const int n = righe.at(riga, "numero_riga").asInteger();
        if (riga == ordine[da]) continue;
        // Moving down closes the gap: from position 0 to 2, b is 1 and c is 3, so rows 2 and 3
        // become 1 and 2. The moved row then takes 3.
        if (b < c && n >= b + 1 && n <= c) righe.setValue(riga, "numero_riga", n - 1);
        // Moving up makes room: from position 3 to 1, b is 4 and c is 2, so rows 2 and 3 become 3
        // and 4. The moved row then takes 2.
        if (b > c && n >= c && n <= b - 1) righe.setValue(riga, "numero_riga", n + 1);
    }
    righe.setValue(ordine[da], "numero_riga", c);
}

// Closes gaps and numbers the rows that have none, keeping the display order: 1, 3, null becomes
// 1, 2, 3. A row that already has the right number is not written.
void RinumeraRighe(RowSet& righe) {
    const QList<int> ordine = ordineRighe(righe);
    for (int i = 0; i < ordine.size(); ++i)
        if (righe.value(ordine[i], "numero_riga").isNull() || righe.at(ordine[i], "numero_riga").asInteger() != i + 1)
            righe.setValue(ordine[i], "numero_riga", i + 1);
}

void eliminaRiga(RowSet& righe, int riga) {
    // The index is a row set index, not a display position or a numero_riga. One out of range is
    // ignored, so a call with no row selected changes nothing.
    if (riga < 0 || riga >= righe.rowCount()) return;
    righe.deleteRow(riga);
    RinumeraRighe(righe);
}

// Works on every row, so it can follow any edit without knowing which row changed. The two results
// exist in memory only: offerteScriviRighe doesn't write them, and they have to be worked out
// again after each read.
void calcolaRighe(RowSet& righe) {
    for (int i = 0; i < righe.rowCount(); ++i) {
        const QVariant s1 = righe.value(i, "sconto_1"), s2 = righe.value(i, "sconto_2"),
                       s3 = righe.value(i, "sconto_3"), s4 = righe.value(i, "sconto_4");
        righe.setValue(i, "sub_totale", QVariant::fromValue(ordini::subTotale(righe.value(i, "quantita"),
                                                                              righe.value(i, "prezzo_unitario"), s1,
                                                                              s2, s3, s4)));
        righe.setValue(i, "sconto_totale", ordini::scontoTotale(s1, s2, s3, s4));
    }
}

Decimal totaleOfferta(const RowSet& righe) {
    Decimal t;
    // Each row is worked out again instead of summing through a stored total. An offer without
    // rows gives the initial value of the sum.
    for (int i = 0; i < righe.rowCount(); ++i) t += ordini::subTotaleRiga(righe, i);
    return t;
}

// Returns the display position counted from 1, so that 0 can mean that no row is wrong. With
// quantities 5, 0, 2 on three articles it returns 2.
int RigaQuantitaNonValida(const RowSet& righe) {
    const QList<int> ordine = ordineRighe(righe);
    for (int p = 0; p < ordine.size(); ++p) {
        const int i = ordine[p];
        // Rows without an article code, such as plain text lines, may have no quantity. For the
        // others null, zero and negative values are refused alike.
        if (!righe.at(i, "codice_articolo").asString().isEmpty() &&
            (righe.value(i, "quantita").isNull() || offerteDec(righe.value(i, "quantita")).sign() <= 0))
            return p + 1;
    }
    return 0;
}

// ---- saving -----------------------------------------------------------------------

QVariant AssegnaNumeroOfferta(Connection& db, DatiOfferta& d) {
    // The counter goes by the year of the offer date, not the current year, so that date must be
    // set before the number is drawn. A header row must exist, as the number is written to row 0.
    const QVariant numero = KvaDBUtils::GetNextId(db, "id_offerta_cliente", d.dataOfferta().year());
    d.testata.setValue(0, "id_offerta", Campo(numero).asInteger());
    return d.testata.value(0, "id_offerta");
}

namespace {

// The names serve both as header fields and as parameter names, so each must match a placeholder
// in the insert and the update below. A new header column has to be added in all three places.
const char* const ColonneTestata[] = {
    "codice_soggetto", "data_offerta",       "data_validita",   "descrizione",      "note",
    "tempi_consegna",  "esecuzione_trasporto", "termini_pagamento", "modalita_pagamento", "referente",
    "relatore_offerta", "stato",             "imballo_incluso", "codice_trasporto", "vs_riferimento",
    "rifiutata",       "id_progetto"};

Params offerteParametriTestata(const RowSet& t) {
    Params p;
    for (const char* c : ColonneTestata) p.set(c, t.value(0, c));
    // Set again after the loop, so that a blank customer code is sent as null instead of as empty
    // text.
    p.set("codice_soggetto", offerteTestoONull(t.value(0, "codice_soggetto")));
    p.set("id", t.value(0, "id_offerta"));
    p.set("revisione", t.value(0, "revisione_offerta"));
    return p;
}

void offerteScriviTestata(Connection& db, const RowSet& t) {
    Params p = offerteParametriTestata(t);
    // The row's state chooses the statement, not its key: by now a new offer already has its real
    // number. The defaults for stato, imballo_incluso and rifiutata apply to the insert alone; the
    // update writes what the header holds.
    if (t.stato(0) == RowSet::Stato::Inserita) {
        db.exec("INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta,"
                " data_validita, descrizione, note, tempi_consegna, esecuzione_trasporto, termini_pagamento,"
                " modalita_pagamento, referente, relatore_offerta, stato, imballo_incluso, codice_trasporto,"
                " vs_riferimento, rifiutata, id_progetto)"
                " VALUES (:id, :revisione, :codice_soggetto, :data_offerta, :data_validita, :descrizione, :note,"
                " :tempi_consegna, :esecuzione_trasporto, :termini_pagamento, :modalita_pagamento, :referente,"
                " :relatore_offerta, coalesce(:stato, 'IN PREPARAZIONE'), coalesce(:imballo_incluso, false),"
                " :codice_trasporto, :vs_riferimento, coalesce(:rifiutata, false), :id_progetto)",
                p);
        return;
    }
    // Written even when unchanged: a save of the rows alone moves the version
    // too, so an order copy that took rows before it sees the renumbering.
    p.set("old_id", t.oldValue(0, "id_offerta"));
    // The old values are the key as it was read, so the update finds the stored row even if the
    // key fields in memory have changed since.
    p.set("old_revisione", t.oldValue(0, "revisione_offerta"));
    db.exec("UPDATE offerte_clienti SET codice_soggetto = :codice_soggetto, data_offerta = :data_offerta,"
            " data_validita = :data_validita, descrizione = :descrizione, note = :note,"
            " tempi_consegna = :tempi_consegna, esecuzione_trasporto = :esecuzione_trasporto,"
            " termini_pagamento = :termini_pagamento, modalita_pagamento = :modalita_pagamento,"
            " referente = :referente, relatore_offerta = :relatore_offerta, stato = :stato,"
            " imballo_incluso = :imballo_incluso, codice_trasporto = :codice_trasporto,"
            " vs_riferimento = :vs_riferimento, rifiutata = :rifiutata, id_progetto = :id_progetto"
            " WHERE id_offerta = :old_id AND revisione_offerta = :old_revisione",
            p);
}

// Deletes the revision's rows and inserts them again 1..n in display order in
// one statement. The flags other windows set are taken as stored now, by the
// number the row was read with; the "APERTO" rule reads them.
void offerteScriviRighe(Connection& db, const RowSet& t, const RowSet& righe) {
    const Params chiave{{"id", t.value(0, "id_offerta")}, {"revisione", t.value(0, "revisione_offerta")}};
    // The lock holds these rows until the transaction ends, so another window can't change a flag
    // between this read and the new insert, which would put the old value back.
    const RowSet memorizzate = db.query("SELECT numero_riga, trasformata_in_ordine, fattibile FROM offerte_clienti_righe"
                                        " WHERE id_offerta = :id AND revisione_offerta = :revisione FOR UPDATE",
                                        chiave);
    QHash<int, std::pair<bool, bool>> flag;
    // Indexed by the stored number, because a row in memory may have been moved since it was read
    // and can be matched only through its old value.
    for (int i = 0; i < memorizzate.rowCount(); ++i)
        flag.insert(memorizzate.at(i, "numero_riga").asInteger(),
                    {memorizzate.at(i, "trasformata_in_ordine").asBoolean(), memorizzate.at(i, "fattibile").asBoolean()});
    const bool aperto = t.at(0, "stato").asString() == StatoAperto;
    bool fattibile = true;
    QJsonArray json;
    const QList<int> ordine = ordineRighe(righe);
    for (int p = 0; p < ordine.size(); ++p) {
        const int i = ordine[p];
        std::pair<bool, bool> f{false, false};
        // A new row has both flags false, whatever its fields say. A row that was read but is no
        // longer stored also falls back to false, the default given to the search.
        if (righe.stato(i) != RowSet::Stato::Inserita)
            f = flag.value(Campo(righe.oldValue(i, "numero_riga")).asInteger(), f);
        // In an open offer each row that needs an opinion must already have a positive one stored.
        // A row needing none passes with fattibile false, and in other states nothing is checked.
        if (aperto && righe.at(i, "parere_fattibilita_necessario").asBoolean() && !f.second) fattibile = false;
        QJsonObject o;
        // The position decides the number and the row's own numero_riga isn't used, so rows
        // numbered 1, 2, 5 are stored as 1, 2, 3.
        o["numero_riga"] = p + 1;
        for (const char* c : {"data_inserimento", "codice_articolo", "revisione_articolo", "descrizione_riga",
                              "codice_unita_misura", "quantita", "sconto_1", "sconto_2", "sconto_3", "sconto_4",
                              "data_consegna_prevista", "parere_fattibilita_necessario", "annullata"})
            o[c] = offerteJson(righe.value(i, c));
        // Replaces the value put there by the loop above, turning a blank article code into null.
        o["codice_articolo"] = offerteJson(offerteTestoONull(righe.value(i, "codice_articolo")));
        // Rounded to four decimals, but a null price stays null and doesn't become zero, which
        // offerteDec alone would make of it.
        o["prezzo_unitario"] = offerteJson(
            righe.value(i, "prezzo_unitario").isNull()
                ? QVariant()
                : QVariant::fromValue(RoundTo4Decimals(offerteDec(righe.value(i, "prezzo_unitario")))));
        o["trasformata_in_ordine"] = f.first;
        o["fattibile"] = f.second;
        json.append(o);
    }
    // Raised before the order lines and stored rows are changed. The header has been written by
    // now, so undoing it is up to the transaction around the save.
    if (!fattibile) throw EKvaValidation(ErroreNonFattibili);
    // Each stored row the copy keeps, by the number it was read with, and
    // the number it takes now.
    QVariantList tenuti, vecchi, nuovi;
    for (int p = 0; p < ordine.size(); ++p) {
        const int i = ordine[p];
        if (righe.stato(i) == RowSet::Stato::Inserita) continue;
        const int vecchio = Campo(righe.oldValue(i, "numero_riga")).asInteger();
        tenuti << vecchio;
        // A row that keeps its number stays out of the two move lists. If stored row 1 of three is
        // deleted, tenuti is 2, 3, vecchi is 2, 3 and nuovi is 1, 2.
        if (vecchio == p + 1) continue;
        vecchi << vecchio;
        nuovi << p + 1;
    }
    Params numeri = chiave;
    numeri.set("tenuti", tenuti);
    numeri.set("vecchi", vecchi);
    numeri.set("nuovi", nuovi);
    // An order line keeps pointing at the row it took: such a row is not
    // deleted, and the lines of a row that moves follow its new number
    // (locked first, in the order of their key; only those, so a save that
    // moves no row touches no order). No order line of this revision appears
    // meanwhile: an order's save locks this header before it writes its lines.
    const RowSet tenuta = db.query("SELECT r.riga_offerta, min(r.id_ordine_cliente) AS id_ordine_cliente"
                                   "  FROM ordini_clienti_righe r"
                                   " WHERE r.id_offerta = :id AND r.revisione_offerta = :revisione"
                                   "   AND r.riga_offerta <> ALL (CAST(:tenuti AS integer[]))"
                                   " GROUP BY r.riga_offerta ORDER BY r.riga_offerta LIMIT 1",
                                   numeri);
    // Finds an order line whose row is not among those kept, and names the lowest such row. If no
    // stored row is kept, the ALL test holds for every line that has a row number, so one order
    // line is enough to refuse the save.
    if (!tenuta.isEmpty())
        throw EKvaValidation(messaggioRigaInOrdine(tenuta.value(0, "riga_offerta"), tenuta.value(0, "id_ordine_cliente")));
    if (!vecchi.isEmpty()) {
        db.query("SELECT 1 FROM ordini_clienti_righe r WHERE r.id_offerta = :id AND r.revisione_offerta = :revisione"
                 "   AND r.riga_offerta = ANY (CAST(:vecchi AS integer[]))"
                 " ORDER BY r.id_ordine_cliente, r.numero_riga FOR UPDATE",
                 numeri);
        // The pairs are applied in one statement, so each line is changed once from its old
        // number. Rows 1 and 2 can swap; with one update per pair, lines moved from 1 to 2 would
        // be moved back to 1.
        db.exec("UPDATE ordini_clienti_righe r SET riga_offerta = m.nuovo"
                "  FROM unnest(CAST(:vecchi AS integer[]), CAST(:nuovi AS integer[])) AS m(vecchio, nuovo)"
                " WHERE r.id_offerta = :id AND r.revisione_offerta = :revisione AND r.riga_offerta = m.vecchio",
                numeri);
    }
    // Comes after the order check and the lock on the stored rows. Deleting first means that the
    // new numbers can't collide with the old ones.
    db.exec("DELETE FROM offerte_clienti_righe WHERE id_offerta = :id AND revisione_offerta = :revisione", chiave);
    Params p = chiave;
    p.set("righe", QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    // The fields are matched by name, so each name in the record definition must equal a key put
    // into the JSON above; one that doesn't match arrives as null without an error. Missing
    // discounts become 0, missing flags false and a missing entry date today, and the casts to
    // date drop the time of day.
    db.exec("INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, data_inserimento,"
            " codice_articolo, revisione_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario,"
            " sconto_1, sconto_2, sconto_3, sconto_4, data_consegna_prevista, trasformata_in_ordine,"
            " parere_fattibilita_necessario, fattibile, annullata)"
            " SELECT :id, :revisione, r.numero_riga, coalesce(r.data_inserimento::date, current_date),"
            " r.codice_articolo, r.revisione_articolo, r.descrizione_riga, r.codice_unita_misura, r.quantita,"
            " r.prezzo_unitario, coalesce(r.sconto_1, 0), coalesce(r.sconto_2, 0), coalesce(r.sconto_3, 0),"
            " coalesce(r.sconto_4, 0), r.data_consegna_prevista::date, r.trasformata_in_ordine,"
            " coalesce(r.parere_fattibilita_necessario, false), r.fattibile, coalesce(r.annullata, false)"
            " FROM jsonb_to_recordset(CAST(:righe AS jsonb)) AS r(numero_riga integer, data_inserimento timestamp,"
            " codice_articolo text, revisione_articolo integer, descrizione_riga text, codice_unita_misura text,"
            " quantita numeric, prezzo_unitario numeric, sconto_1 numeric, sconto_2 numeric, sconto_3 numeric,"
            " sconto_4 numeric, data_consegna_prevista timestamp, trasformata_in_ordine boolean,"
            " parere_fattibilita_necessario boolean, fattibile boolean, annullata boolean)",
            p);
}

}  // namespace

void preparaSalvataggio(Connection& db, DatiOfferta& d) {
    // The checks come before a number is drawn, so an offer that is refused here doesn't use one
    // up.
    if (d.testata.isEmpty() || d.righe.isEmpty()) throw EKvaValidation(ErroreSenzaRighe);
    // The result is both the test and the position shown to the user: 0 skips the throw, while 2
    // names the second row.
    if (const int r = RigaQuantitaNonValida(d.righe)) throw EKvaValidation(ErroreQuantita + QString::number(r));
    // Drawn outside the unit of work: a save that fails later keeps the
    // number in the header and uses it on the retry.
    if (gestione::eProvvisoria(d.id())) AssegnaNumeroOfferta(db, d);
}

// An empty header counts as new, which also keeps salva from asking chiaveLetta for the old values
// of a row that isn't there.
bool nuova(const DatiOfferta& d) { return d.testata.isEmpty() || d.testata.stato(0) == RowSet::Stato::Inserita; }

// Needs a header row that was read from the database; salva calls it only when nuova is false.
Params chiaveLetta(const DatiOfferta& d) {
    return offerteChiave(d.testata.oldValue(0, "id_offerta"), d.testata.oldValue(0, "revisione_offerta"));
}

// The header goes first. Its update locks the row that an order's save also locks, so
// offerteScriviRighe can then rely on no new order line appearing for this revision.
QVariant scrivi(const DocumentoBloccato& offerta, DatiOfferta& d) {
    offerteScriviTestata(offerta.db(), d.testata);
    offerteScriviRighe(offerta.db(), d.testata, d.righe);
    return d.id();
}

void rileggiSalvata(Connection& db, DatiOfferta& d, const QVariant& id, int revisione) {
    // Replaces all four parts of the offer, so row states and old values start afresh from what is
    // stored. A second save then updates instead of inserting, and matches rows by their new
    // numbers.
    carica(db, d, id, revisione);
    // The rows just read have null totals until this runs.
    calcolaRighe(d.righe);
}

QVariant salva(Connection& db, DatiOfferta& d) {
    preparaSalvataggio(db, d);
    // Taken after preparaSalvataggio, which may have replaced the provisional key with the drawn
    // number; read earlier, it would reload the wrong offer.
    const QVariant id = d.id();
    const int revisione = d.revisione();
    const auto scriviOfferta = [&d](const DocumentoBloccato& offerta) { return scrivi(offerta, d); };
    // A new offer passes an empty key; a stored one passes the key and version it was read with.
    // The writing itself happens in the callback, on the document that it is given.
    TipoOffertaCliente.salvaCopia(db, !nuova(d), nuova(d) ? Params() : chiaveLetta(d), d.testata.value(0, "versione"),
                                  scriviOfferta);
    rileggiSalvata(db, d, id, revisione);
    return id;
}

// Copies one revision, with its rows, attachment links and feasibility requests, under the next
// free number and returns that number. The source need not be the newest revision. An exception on
// the way leaves before the commit, so no partial copy is kept.
int RevisionaOfferta(Connection& db, const QVariant& idOfferta, int daRevisione) {
    UnitOfWork uow(db);
    const Params da{{"id", idOfferta}, {"da", daRevisione}};
    // Every revision of the offer is locked: two copies at once take MAX + 1 one after the other.
    const RowSet esistenti = db.query("SELECT revisione_offerta FROM offerte_clienti WHERE id_offerta = :id"
                                      " ORDER BY revisione_offerta FOR UPDATE",
                                      {{"id", idOfferta}});
    int n = 0;
    bool trovata = false;
    for (int i = 0; i < esistenti.rowCount(); ++i) {
        // The new number follows the highest one, not the source: copying revision 1 when 0, 1 and
        // 3 exist gives 4.
        n = std::max(n, esistenti.at(i, "revisione_offerta").asInteger() + 1);
        trovata |= esistenti.at(i, "revisione_offerta").asInteger() == daRevisione;
    }
    // An unknown source is refused here, because the INSERT ... SELECT statements below would copy
    // nothing and still report success.
    if (!trovata) throw EKvaValidation("Errore: revisione dell'offerta inesistente");
    Params p = da;
    p.set("n", n);
    // The copy is dated today, while the validity date and state are carried over unchanged, so a
    // copy of an expired offer starts out expired.
    db.exec("INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta, data_validita,"
            " descrizione, note, tempi_consegna, esecuzione_trasporto, termini_pagamento, modalita_pagamento,"
            " referente, relatore_offerta, stato, imballo_incluso, codice_trasporto, vs_riferimento, rifiutata,"
            " id_progetto, trasformata_in_ordine)"
            " SELECT id_offerta, :n, codice_soggetto, current_date, data_validita, descrizione, note, tempi_consegna,"
            " esecuzione_trasporto, termini_pagamento, modalita_pagamento, referente, relatore_offerta, stato,"
            " imballo_incluso, codice_trasporto, vs_riferimento, rifiutata, id_progetto, trasformata_in_ordine"
            " FROM offerte_clienti WHERE id_offerta = :id AND revisione_offerta = :da",
            p);
    // Copies the links and not the documents: both revisions refer to the same id_file.
    db.exec("INSERT INTO allegati_x_offerte_clienti (id_offerta, id_file, revisione_offerta, annullata,"
            " allegato_interno, provenienza)"
            " SELECT id_offerta, id_file, :n, annullata, allegato_interno, provenienza FROM allegati_x_offerte_clienti"
            " WHERE id_offerta = :id AND revisione_offerta = :da",
            p);
    // Row numbers are kept as they are, which lets the copied feasibility requests refer to the
    // same numbers in the new revision. The feasibility and order flags are carried over too.
    db.exec("INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, data_inserimento,"
            " codice_articolo, revisione_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario,"
            " sconto_1, sconto_2, sconto_3, sconto_4, data_consegna_prevista, trasformata_in_ordine,"
            " parere_fattibilita_necessario, fattibile, annullata)"
            " SELECT id_offerta, :n, numero_riga, data_inserimento, codice_articolo, revisione_articolo,"
            " descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3,"
            " sconto_4, data_consegna_prevista, trasformata_in_ordine, parere_fattibilita_necessario, fattibile,"
            " annullata FROM offerte_clienti_righe WHERE id_offerta = :id AND revisione_offerta = :da",
            p);
    // The copies draw their keys from the counter "id_progetto", as a new
    // project does: a key the numbering did not hand out is refused.
    db.exec("INSERT INTO qualita_fattibilita_progetto (id_progetto, nome_prodotto, riferimento, oggetto, obiettivi,"
            " requisiti, codice_soggetto, utente_richiesta, data_richiesta, utente_parere_tecnico,"
            " data_parere_tecnico, parere_tecnico, fattibilita, tempi_studio, tempi_realizzazione,"
            " costo_progettazione, costo_manodopera, costo_materie_prime, esiste_offerta_prov, id_offerta_prov,"
            " numero_riga_offerta_prov, revisione_offerta_prov)"
            " SELECT get_next_id('id_progetto', 0),"
            " nome_prodotto, riferimento, oggetto, obiettivi, requisiti, codice_soggetto, utente_richiesta,"
            " data_richiesta, utente_parere_tecnico, data_parere_tecnico, parere_tecnico, fattibilita, tempi_studio,"
            " tempi_realizzazione, costo_progettazione, costo_manodopera, costo_materie_prime, esiste_offerta_prov,"
            " id_offerta_prov, numero_riga_offerta_prov, :n"
            " FROM qualita_fattibilita_progetto WHERE id_offerta_prov = :id AND revisione_offerta_prov = :da",
            p);
    // The row locks taken at the start are held until here, so another copy of this offer waits
    // and then counts this revision too.
    uow.commit();
    return n;
}

QString messaggioRigaInOrdine(const QVariant& riga, const QVariant& ordine) {
    // Both values go through Campo to become text, so the row and the order can be passed just as
    // the query returned them.
    return QStringLiteral("Errore: la riga %1 dell'offerta è stata trasformata nell'ordine cliente %2 e non può"
                          " essere eliminata")
        .arg(Campo(riga).asString(), Campo(ordine).asString());
}

void elimina(const DocumentoBloccato& documento) {
    Connection& db = documento.db();
    // The key comes from the locked document and not from the caller, so the revision deleted is
    // the one that was locked. Other revisions of the offer are left alone.
    const QVariant idOfferta = documento.chiave().valore("id_offerta");
    const QVariant revisione = documento.chiave().valore("revisione_offerta");
    db.exec("DELETE FROM offerte_clienti WHERE id_offerta = :id AND revisione_offerta = :revisione",
            {{"id", idOfferta}, {"revisione", revisione}});
}

// ---- feasibility ------------------------------------------------------------------

QVariant EsisteFattibilitaRiga(Connection& db, const QVariant& idOfferta, int revisione, const QVariant& numeroRiga) {
    // If several requests point at the same row, the lowest id_progetto is returned, so repeated
    // calls agree. Requests copied by RevisionaOfferta carry the new revision number, so each
    // revision finds its own. A null result means there is none.
    const RowSet r = db.query("SELECT id_progetto FROM qualita_fattibilita_progetto WHERE id_offerta_prov = :id"
                              " AND numero_riga_offerta_prov = :riga AND revisione_offerta_prov = :revisione"
                              " AND esiste_offerta_prov ORDER BY id_progetto LIMIT 1",
                              {{"id", idOfferta}, {"riga", numeroRiga}, {"revisione", revisione}});
    return r.isEmpty() ? QVariant() : r.value(0, "id_progetto");
}

// ---- print and e-mail ---------------------------------------------------------------

namespace {
QString offerteSenzaMailto(QString email) {
    email = email.trimmed();
    // The prefix is 7 characters long and is matched in any letter case; the second trim removes
    // spaces left between it and the address.
    if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) email = email.mid(7).trimmed();
    return email;
}
}  // namespace

Indirizzo destinatario(Connection& db, const QString& codiceSoggetto, const QString& referente) {
    // The contact whose name equals the offer's referente comes first. If the name occurs more
    // than once, an entry without an address serial wins, then the lowest serial.
    const RowSet c = db.query("SELECT contatto, email FROM clienti_fornitori_contatti"
                              " WHERE codice_soggetto = :codice AND contatto = :referente"
                              " ORDER BY seriale_indirizzi NULLS FIRST LIMIT 1",
                              {{"codice", codiceSoggetto}, {"referente", referente}});
    // A contact that is found is used even if its e-mail is empty; the customer's own address is
    // the fallback only when no contact matches.
    if (!c.isEmpty()) return {c.at(0, "contatto").asString(), offerteSenzaMailto(c.at(0, "email").asString())};
    const RowSet s = db.query("SELECT nome_soggetto, email FROM clienti_fornitori WHERE codice_soggetto = :codice",
                              {{"codice", codiceSoggetto}});
    // An unknown customer gives an empty recipient, which the caller has to expect.
    if (s.isEmpty()) return {};
    return {s.at(0, "nome_soggetto").asString(), offerteSenzaMailto(s.at(0, "email").asString())};
}

Indirizzo relatore(Connection& db, const QString& nomeUtente) {
    const RowSet u = db.query("SELECT coalesce(nome_completo, nome_utente) AS nome, e_mail FROM utenti_software"
                              " WHERE nome_utente = :utente",
                              {{"utente", nomeUtente}});
    // An unknown user gives an empty sender instead of an error. For a known one the user name
    // stands in when the full name is null.
    if (u.isEmpty()) return {};
    return {u.at(0, "nome").asString(), u.at(0, "e_mail").asString().trimmed()};
}

QString ruoloRelatore(Connection& db, const QString& nomeUtente) {
    // The role comes from the profiles of the operator linked to the user. A user who is unknown,
    // has no operator or lacks that profile makes the test false and gets the other title.
    const bool responsabile = db.scalar<bool>(
        "SELECT EXISTS (SELECT 1 FROM utenti_software u"
        " JOIN operatori_x_profili_professionali op ON op.id_operatore = u.id_operatore"
        " JOIN profili_professionali p ON p.codice_profilo_professionale = op.codice_profilo_professionale"
        " WHERE u.nome_utente = :utente AND p.descrizione_profilo = 'Responsabile Commerciale')",
        {{"utente", nomeUtente}});
    return responsabile ? QStringLiteral("Responsabile Commerciale") : QStringLiteral("Segreteria Commerciale");
}

QString testoEmail(Connection& db) {
    // A missing setting and one stored as null both give an empty text, so a mail can be prepared
    // before the text has been configured.
    return db.scalar<QString>("SELECT coalesce((SELECT value FROM sys_config_kanvatra WHERE categoria = 'OFFERTE CLIENTI'"
                              " AND sub_categoria = 'EMAIL' AND key = 'TESTO'), '')");
}

RowSet clienteStampa(Connection& db, const QString& codiceSoggetto) {
    // The lateral query picks the fiscal address with the lowest serial, as leggiTestata does, so
    // the print shows the address seen on the offer. A customer without one still gives a row,
    // with the address fields null.
    return db.query("SELECT c.*, i.indirizzo, i.cap, i.citta, i.provincia, i.telefono, i.fax FROM clienti_fornitori c"
                    "  LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi f"
                    "   WHERE f.codice_soggetto = c.codice_soggetto AND f.flag_indirizzo_fiscale"
                    "   ORDER BY f.seriale_indirizzi LIMIT 1) i ON true"
                    " WHERE c.codice_soggetto = :codice",
                    {{"codice", codiceSoggetto}});
}

QString StileRegistro(const QVariant& trasformataInOrdine) {
    return Campo(trasformataInOrdine).asBoolean() ? QStringLiteral("cxStyleRigaConDiscordanza")
                                                  : QStringLiteral("cxStyleRigaStandard");
}

}  // namespace offerte
