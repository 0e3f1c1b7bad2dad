/*
 * Works out, stores and deletes the credit and debit notes issued on sales invoices, together with
 * their VAT summary and ledger rows. `Salva` hands `scriviNota` to `salvaCopia` as a callback;
 * `scriviNota` validates, totals the lines, locks the invoices, checks how much may still be
 * credited, and then writes header, lines, summary and ledger in that order. The lock has to come
 * before the check, and the lines before the ledger, because later steps read what earlier ones
 * secured or wrote. `Elimina` locks and checks in the same way before it deletes. The reading
 * functions supply the row sets gathered in `DatiNota`, with calculated columns filled in after
 * the query.
 */
#include "invoicing/note/NoteAccredito.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include "invoicing/CalcoliFattura.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/SalvataggioFattura.h"
#include "shared_units/KvaDBUtils.h"
#include <QSet>
#include <optional>

namespace noteAccredito {

// `LeggiTestata` takes the version column from this description, and `Salva` uses the same
// description to save against that version.
const TipoDocumento TipoNotaAccreditoAddebito({
    .nome = QStringLiteral("Nota di accredito/addebito"),
    .tabella = "note_accredito_addebito_vendita",
    .chiave = {"id_nota_accredito_addebito_vendita"},
});

namespace {

// A missing value counts as zero, which suits sums. Code that must tell "no price" from "price 0"
// has to test for null before calling this.
Decimal notaDecimale(const QVariant& v) { return v.isValid() && !v.isNull() ? Campo(v).asDecimal() : Decimal(); }

QVariant notaValore(const Decimal& d) { return QVariant::fromValue(d); }

// Blank text is stored as null, but other text comes back untrimmed: "  " becomes null, while " A
// " keeps its spaces.
QVariant notaTestoONull(const QVariant& v) {
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty() ? QVariant() : v;
}

// The order of the four is kept, because `PrezzoTotale` applies them one after the other and
// rounds in between.
std::array<QVariant, 4> notaSconti(const RowSet& rs, int riga) {
    return {rs.value(riga, "sconto_1"), rs.value(riga, "sconto_2"), rs.value(riga, "sconto_3"),
            rs.value(riga, "sconto_4")};
}

// The same name is used for the note's column and for its counter in `parametri_contatori`, so
// both depend on this one choice.
const char* notaColonnaNumero(Tipo tipo) {
    return tipo == Tipo::Credito ? "numero_nota_accredito_vendita" : "numero_nota_addebito_vendita";
}

// After the note's own header: the invoices it refers to and changes (its
// invoice, those of its allocation), in one statement in key order. Returns
// the note's invoice total, none when that invoice is gone.
std::optional<Decimal> notaBloccaFatture(Connection& db, const QVariant& idFattura, QVariantList altre) {
    // The note's invoice may also be in the allocation; ANY still returns it once. Locking in key
    // order keeps two saves that share several invoices from each holding a row the other is
    // waiting for.
    altre << idFattura;
    const RowSet f = db.query("SELECT id_fattura_vendita, totale FROM fatture_vendita"
                              " WHERE id_fattura_vendita = ANY(:fatture) ORDER BY id_fattura_vendita FOR UPDATE",
                              {{"fatture", altre}});
    for (int r = 0; r < f.rowCount(); ++r)
        if (valori::uguali(f.value(r, "id_fattura_vendita"), idFattura)) return notaDecimale(f.value(r, "totale"));
    // `scriviNota` turns this empty result into an error, while `Elimina` just skips its check.
    return std::nullopt;
}

// Under the invoice's lock, with the notes already issued for it read again
// (the note `id` left out): the credit notes together never exceed the
// invoice total plus its debit notes. `credito`/`debito` are what this note
// adds of each kind (0 for the kind it is not; both 0 when it is removed).
void notaVerificaCapienza(Connection& db, const QVariant& idFattura, int id, const Decimal& totaleFattura,
                          const Decimal& credito, const Decimal& debito) {
    // Leaving out the note itself keeps its old total from being counted next to the new one when
    // it is saved again. The coalesce gives 0 when there are no other notes of a kind.
    const RowSet emesse = db.query(
        "SELECT coalesce(sum(totale_nota_accredito) FILTER (WHERE nota_accredito), 0) AS crediti,"
        " coalesce(sum(totale_nota_accredito) FILTER (WHERE NOT nota_accredito), 0) AS debiti"
        " FROM note_accredito_addebito_vendita"
        " WHERE id_fattura_vendita = :fattura AND id_nota_accredito_addebito_vendita <> :id",
        {{"fattura", idFattura}, {"id", id}});
    const Decimal crediti = notaDecimale(emesse.value(0, "crediti"));
    // With an invoice of 100, debit notes of 20 and earlier credits of 90, a new credit of 40
    // meets a limit of 120. It passes the first test alone, but 90 + 40 = 130 fails the second.
    // The first test exists to give a separate message when this note is too large by itself.
    const Decimal capienza = totaleFattura + notaDecimale(emesse.value(0, "debiti")) + debito;
    if (credito.truncate(2) > capienza) throw EKvaValidation(ErroreSuperaFattura);
    if (crediti + credito > capienza) throw EKvaValidation(ErroreNoteSuperanoFattura);
}

// The invoices of the allocation the note posts (ticked rows).
QVariantList notaFattureAllocate(const DatiNota& d) {
    // These are the invoices whose ledger rows and `fattura_incassata` the note is about to
    // change, so they must be locked along with its own. A debit note, or a note without
    // accounting, has none.
    QVariantList fatture;
    if (!d.contabilita || d.tipo() != Tipo::Credito) return fatture;
    const RowSet& e = d.allocazione.elenco;
    for (int r = 0; r < e.rowCount(); ++r)
        if (e.at(r, "storno_importo").asBoolean()) fatture << e.value(r, "id_fattura_vendita");
    return fatture;
}

// fattura_incassata of each invoice from its expected collections: true when they balance.
void notaRicalcolaIncassate(Connection& db, const QVariantList& fatture) {
    // The flag is derived from the ledger as it stands, so this must run after the note's
    // expected-collection rows have been inserted or deleted. An invoice without such rows
    // compares 0 with 0 and becomes true.
    if (fatture.isEmpty()) return;
    db.exec("UPDATE fatture_vendita f SET fattura_incassata ="
            " (SELECT coalesce(sum(m.avere), 0) = coalesce(sum(m.dare), 0) FROM movimenti_contabili m"
            "   WHERE m.id_fattura_vendita = f.id_fattura_vendita AND m.codice_conto = :conto)"
            " WHERE f.id_fattura_vendita = ANY(:fatture)",
            {{"conto", ContoIncassoPrevisto}, {"fatture", fatture}});
}

// ---- ledger rows ----

struct RegistrazioneNota {
    Connection& db;
    // All the rows of one posting share this id, taken once in `notaScriviMovimenti`.
    int idMovimento;
    int idNota;
    QDate data;
    QString cliente;
    QString descrizione;
    // The invoice the note refers to. Single rows may carry another invoice from the allocation,
    // or none.
    QVariant idFattura;

    // Both amounts are written on each row, with zero on the side that isn't used. The note's id
    // on the row is what lets a later save or deletion find the posting again.
    void riga(const QString& conto, const char* tipoConto, const Decimal& dare, const Decimal& avere,
              const QVariant& fattura, const QString& testo) const {
        db.exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
                " tipo_conto, codice_cliente, descrizione_movimento, id_fattura_vendita,"
                " id_nota_accredito_addebito_vendita)"
                " VALUES (:mov, :data, :dare, :avere, :conto, :tipo, :cliente, :descrizione, :fattura, :nota)",
                {{"mov", idMovimento},
                 {"data", data},
                 {"dare", notaValore(dare)},
                 {"avere", notaValore(avere)},
                 {"conto", conto},
                 {"tipo", QString::fromLatin1(tipoConto)},
                 {"cliente", cliente},
                 {"descrizione", testo},
                 {"fattura", fattura},
                 {"nota", idNota}});
    }
    void dare(const QString& conto, const char* tipo, const Decimal& importo) const {
        riga(conto, tipo, importo, Decimal(), idFattura, descrizione);
    }
    // The invoice is a parameter here, unlike in `dare`, because the credit side can settle
    // invoices other than the note's own.
    void avere(const QString& conto, const char* tipo, const Decimal& importo, const QVariant& fattura) const {
        riga(conto, tipo, Decimal(), importo, fattura, descrizione);
    }
};

struct ImportiNota {
    Decimal imponibile, iva, totale;
};

// For 100 plus 22 of VAT, revenue and VAT get 100 and 22 in `dare` and the customer 122 in
// `avere`. The further 122 on expected collections lowers what is still to be collected on the
// invoice.
void notaRegistraCreditoSenzaContabilita(const RegistrazioneNota& r, const ImportiNota& i) {
    r.dare(ContoRicavi, "E", i.imponibile);
    if (!i.iva.isZero()) r.dare(ContoIva, "P", i.iva);
    r.avere(ContoCliente, "P", i.totale, r.idFattura);
    r.avere(ContoIncassoPrevisto, "E", i.totale, r.idFattura);
}

// The customer's credit R: receivable and expected collection, or the receivable alone.
void notaRegistraDebitoCliente(const RegistrazioneNota& r, const Decimal& importo, const QVariant& fattura,
                           bool conIncassoPrevisto) {
    // The longer text sets apart what remains owed to the customer from the rows that settle
    // invoices, which carry the plain description.
    const QString testo = "Debito verso il Cliente " + r.cliente + " per la " + r.descrizione;
    // `fattura` may be null: the credit then belongs to the customer but to no invoice, and
    // `SqlIncassiPrevistiNota` leaves such rows out.
    r.riga(ContoCliente, "P", Decimal(), importo, fattura, testo);
    if (conIncassoPrevisto) r.riga(ContoIncassoPrevisto, "E", Decimal(), importo, fattura, testo);
}

void notaRegistraCreditoConContabilita(const RegistrazioneNota& r, const DatiNota& d, const ImportiNota& i) {
    // Each priced line is posted to its own account, which `Valida` has already required.
    // Descriptive lines have a null total and produce no row.
    for (int k = 0; k < d.righe.rowCount(); ++k)
        if (!d.righe.value(k, "prezzo_totale").isNull())
            r.dare(d.righe.at(k, "codice_conto").asString(), "E", notaDecimale(d.righe.value(k, "prezzo_totale")));
    if (!i.iva.isZero()) r.dare(ContoIva, "P", i.iva);

    const Allocazione& a = d.allocazione;
    // A note of 122 that settles 50 on one invoice and 30 on another leaves 42. If either credit
    // option is set, the 42 goes to the customer and to expected collections; otherwise it goes to
    // the customer alone, at the end.
    const Decimal residuo = i.totale - TotaleStornato(a.elenco);
    const bool domanda = a.creditoDisponibile || a.creditoDaRestituire;
    // When both options are set, `creditoDaRestituire` decides and the remainder is tied to the
    // note's invoice. A credit that is just available carries no invoice.
    if (domanda && residuo > Decimal())
        notaRegistraDebitoCliente(r, residuo, a.creditoDaRestituire ? r.idFattura : QVariant(), true);
    QVariantList stornate;
    for (int k = 0; k < a.elenco.rowCount(); ++k)
        if (a.elenco.at(k, "storno_importo").asBoolean()) {
            r.avere(ContoIncassoPrevisto, "E", notaDecimale(a.elenco.value(k, "importo_da_stornare")),
                    a.elenco.value(k, "id_fattura_vendita"));
            stornate << a.elenco.value(k, "id_fattura_vendita");
        }
    // The flags depend on the expected-collection rows inserted just above. An invoice with 122 in
    // `dare` that now reaches 122 in `avere` becomes collected here; the customer rows that follow
    // don't affect it.
    notaRicalcolaIncassate(r.db, stornate);
    for (int k = 0; k < a.elenco.rowCount(); ++k)
        if (a.elenco.at(k, "storno_importo").asBoolean())
            r.avere(ContoCliente, "P", notaDecimale(a.elenco.value(k, "importo_da_stornare")),
                    a.elenco.value(k, "id_fattura_vendita"));
    if (!domanda && residuo > Decimal()) notaRegistraDebitoCliente(r, residuo, QVariant(), false);
}

void notaRegistraAddebito(const RegistrazioneNota& r, const ImportiNota& i) {
    r.dare(ContoCliente, "P", i.totale);
    // The revenue rows come from the stored lines, one per account of the articles, so
    // `notaScriviRighe` must have run in the same save. Two lines of 30 and 20 on the same account
    // become one row of 50.
    r.db.exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
              " tipo_conto, codice_cliente, descrizione_movimento, id_fattura_vendita,"
              " id_nota_accredito_addebito_vendita)"
              " SELECT :mov, :data, 0, sum(get_prezzo_scontato(r.quantita * r.prezzo_unitario, r.sconto_1,"
              "  r.sconto_2, r.sconto_3, r.sconto_4)), a.codice_conto, 'E', :cliente, :descrizione, :fattura, :nota"
              " FROM note_accredito_addebito_vendita_righe r JOIN articoli a USING (codice_articolo)"
              " WHERE r.id_nota_accredito_addebito_vendita = :nota AND r.prezzo_unitario IS NOT NULL"
              " GROUP BY a.codice_conto ORDER BY a.codice_conto",
              {{"mov", r.idMovimento},
               {"data", r.data},
               {"cliente", r.cliente},
               {"descrizione", r.descrizione},
               {"fattura", r.idFattura},
               {"nota", r.idNota}});
    if (!i.iva.isZero()) r.avere(ContoIva, "P", i.iva, r.idFattura);
}

// One of the two number columns is filled and the other set to null, according to the kind.
// `totale_nota_accredito` holds the total for debit notes too, which is why `notaVerificaCapienza`
// separates the kinds by flag and not by column.
void notaScriviTestata(Connection& db, const DatiNota& d, int id, const QVariant& numero, const ImportiNota& i) {
    const RowSet& t = d.testata;
    const bool credito = d.tipo() == Tipo::Credito;
    const Params p{{"id", id},
                   {"accredito", credito},
                   {"addebito", !credito},
                   {"numero_accredito", credito ? numero : QVariant()},
                   {"numero_addebito", credito ? QVariant() : numero},
                   {"anno", t.value(0, "anno")},
                   {"data", t.value(0, "data_nota_accredito_addebito")},
                   {"cliente", t.at(0, "codice_soggetto").asString().trimmed()},
                   {"fattura", t.value(0, "id_fattura_vendita")},
                   {"imponibile", notaValore(i.imponibile)},
                   {"totale", notaValore(i.totale)},
                   {"contatto", notaTestoONull(t.value(0, "contatto"))}};
    if (d.nuova())
        db.exec("INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito,"
                " nota_addebito, numero_nota_accredito_vendita, numero_nota_addebito_vendita, anno,"
                " data_nota_accredito_addebito, codice_soggetto, id_fattura_vendita, totale_imponibile,"
                " totale_nota_accredito, contatto) VALUES (:id, :accredito, :addebito, :numero_accredito,"
                " :numero_addebito, :anno, :data, :cliente, :fattura, :imponibile, :totale, :contatto)",
                p);
    else
        db.exec("UPDATE note_accredito_addebito_vendita SET nota_accredito = :accredito, nota_addebito = :addebito,"
                " numero_nota_accredito_vendita = :numero_accredito, numero_nota_addebito_vendita = :numero_addebito,"
                " anno = :anno, data_nota_accredito_addebito = :data, codice_soggetto = :cliente,"
                " id_fattura_vendita = :fattura, totale_imponibile = :imponibile, totale_nota_accredito = :totale,"
                " contatto = :contatto WHERE id_nota_accredito_addebito_vendita = :id",
                p);
}

void notaScriviRighe(Connection& db, const DatiNota& d, int id) {
    // The lines are replaced as a whole, so lines removed or moved in the row set need no
    // tracking. Their position decides the number: the first row becomes 1, whatever `numero_riga`
    // held.
    db.exec("DELETE FROM note_accredito_addebito_vendita_righe WHERE id_nota_accredito_addebito_vendita = :id",
            {{"id", id}});
    const RowSet& r = d.righe;
    for (int k = 0; k < r.rowCount(); ++k) {
        // A null price stays null and marks a line without an amount. A real price is rounded to
        // four decimals exactly as `PrezzoTotale` does, so the stored price gives the same total
        // when the line is read again.
        const QVariant prezzo = r.value(k, "prezzo_unitario");
        db.exec("INSERT INTO note_accredito_addebito_vendita_righe (id_nota_accredito_addebito_vendita, numero_riga,"
                " codice_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, codice_iva,"
                " codice_conto, sconto_1, sconto_2, sconto_3, sconto_4, prezzo_totale) VALUES (:id, :riga, :articolo,"
                " :descrizione, :unita, :quantita, :prezzo, :iva, :conto, :s1, :s2, :s3, :s4, :totale)",
                {{"id", id},
                 {"riga", k + 1},
                 {"articolo", notaTestoONull(r.value(k, "codice_articolo"))},
                 {"descrizione", r.value(k, "descrizione_riga")},
                 {"unita", notaTestoONull(r.value(k, "codice_unita_misura"))},
                 {"quantita", r.value(k, "quantita")},
                 {"prezzo", prezzo.isNull() ? QVariant() : notaValore(RoundTo4Decimals(notaDecimale(prezzo)))},
                 {"iva", notaTestoONull(r.value(k, "codice_iva"))},
                 {"conto", d.contabilita ? r.value(k, "codice_conto") : QVariant()},
                 {"s1", notaValore(notaDecimale(r.value(k, "sconto_1")))},
                 {"s2", notaValore(notaDecimale(r.value(k, "sconto_2")))},
                 {"s3", notaValore(notaDecimale(r.value(k, "sconto_3")))},
                 {"s4", notaValore(notaDecimale(r.value(k, "sconto_4")))},
                 {"totale", r.value(k, "prezzo_totale")}});
    }
}

// The VAT summary the header's totals are made of, for the print and the electronic document.
void notaScriviRiepilogo(Connection& db, int id, const std::vector<fatture::RigaRiepilogo>& riepilogo) {
    db.exec("DELETE FROM note_accredito_addebito_vendita_iva WHERE id_nota_accredito_addebito_vendita = :id",
            {{"id", id}});
    // The four lists run in parallel: position k in each of them makes one row in the unnest
    // below, so they must grow together.
    QVariantList codici, aliquote, imponibili, imposte;
    for (const fatture::RigaRiepilogo& r : riepilogo) {
        codici << r.iva;
        // A summary row without a rate is stored with 0.
        aliquote << notaValore(r.percentuale.value_or(Decimal(0)));
        imponibili << notaValore(r.imponibile);
        imposte << notaValore(r.imposta);
    }
    // This comes after the DELETE, so a note left without priced lines also loses its old summary.
    if (codici.isEmpty()) return;
    db.exec("INSERT INTO note_accredito_addebito_vendita_iva (id_nota_accredito_addebito_vendita, codice_iva,"
            " aliquota_iva, imponibile, imposta)"
            " SELECT :id, r.codice, r.aliquota, r.imponibile, r.imposta"
            " FROM unnest(CAST(:codici AS text[]), CAST(:aliquote AS numeric[]), CAST(:imponibili AS numeric[]),"
            " CAST(:imposte AS numeric[])) AS r(codice, aliquota, imponibile, imposta)",
            {{"id", id}, {"codici", codici}, {"aliquote", aliquote}, {"imponibili", imponibili}, {"imposte", imposte}});
}

void notaScriviMovimenti(Connection& db, const DatiNota& d, int id, const QVariant& numero, const ImportiNota& i) {
    // The posting is rebuilt from nothing at each save; otherwise the amounts of the earlier
    // version would add to the new ones.
    db.exec("DELETE FROM movimenti_contabili WHERE id_nota_accredito_addebito_vendita = :id", {{"id", id}});
    const QDate data = d.testata.at(0, "data_nota_accredito_addebito").asDate();
    const QString tipo = d.tipo() == Tipo::Credito ? QStringLiteral("Nota di Accredito nr: ")
                                                   : QStringLiteral("Nota di Addebito nr: ");
    // The description reads like "Nota di Accredito nr: 12 del" followed by the date as day, month
    // and year. The object holds a reference to the connection and is used up within this call.
    const RegistrazioneNota r{db,
                          KvaDBUtils::GetNextIdMovimentoContabile(db),
                          id,
                          data,
                          d.testata.at(0, "codice_soggetto").asString().trimmed(),
                          tipo + numero.toString() + " del " + data.toString("dd/MM/yyyy"),
                          d.testata.value(0, "id_fattura_vendita")};
    // Accounting makes a difference for credit notes alone; a debit note is posted the same way
    // with or without it.
    if (d.tipo() == Tipo::Debito) notaRegistraAddebito(r, i);
    else if (d.contabilita) notaRegistraCreditoConContabilita(r, d, i);
    else notaRegistraCreditoSenzaContabilita(r, i);
}

}  // namespace

// ---- numbering ------------------------------------------------------------------------------

bool NumerazioneCondivisa(Connection& db) {
    const RowSet rs = db.query("SELECT value FROM sys_config_kanvatra WHERE categoria = 'Note_credito_debito'"
                               " ORDER BY sub_categoria, key LIMIT 1");
    // Numbering is shared unless the first setting is exactly "false". A missing row, or any other
    // spelling such as "False", means shared.
    return rs.isEmpty() || rs.at(0, "value").asString() != "false";
}

// This reads the counter without advancing it: 41 proposes 42, and a year without a row or with an
// empty counter proposes 1. The final number is taken by `AssegnaNumero` during the save and may
// differ if another document was numbered meanwhile.
int NumeroProposto(Connection& db, int anno, Tipo tipo, bool condivisa) {
    const char* colonna = condivisa ? "id_fattura_vendita" : notaColonnaNumero(tipo);
    const RowSet rs = db.query("SELECT id_fattura_vendita, numero_nota_accredito_vendita, numero_nota_addebito_vendita"
                               " FROM parametri_contatori WHERE anno = :anno",
                               {{"anno", anno}});
    if (rs.isEmpty() || rs.at(0, colonna).isNull()) return 1;
    return rs.at(0, colonna).asInteger() + 1;
}

// With shared numbering both the id and the number come from the invoices' sequence and counter;
// otherwise from the notes' own. A sequence value isn't given back on rollback, so ids may have
// gaps.
Numerazione AssegnaNumero(Connection& db, Tipo tipo, int anno, bool condivisa) {
    Numerazione n;
    if (condivisa) n.id = db.scalar<int>("SELECT CAST(nextval('id_fattura_vendita_seq') AS integer)");
    else n.id = db.scalar<int>("SELECT CAST(nextval('id_nota_accredito_addebito_vendita_seq') AS integer)");
    const QString contatore =
        condivisa ? QStringLiteral("id_fattura_vendita") : QString::fromLatin1(notaColonnaNumero(tipo));
    n.numero = fatture::NumeroDaContatore(KvaDBUtils::GetNextId(db, contatore, anno).toString());
    return n;
}

// ---- money ----------------------------------------------------------------------------------

QVariant PrezzoTotale(const QVariant& quantita, const QVariant& prezzo, const std::array<QVariant, 4>& sconti) {
    // No price gives no total, which keeps descriptive lines out of the VAT summary and the
    // ledger; a price of 0 gives a total of 0.
    if (!prezzo.isValid() || prezzo.isNull()) return {};
    Decimal p = RoundTo4Decimals(notaDecimale(prezzo));
    // Each discount works on the price already reduced by the one before, rounded to four
    // decimals. Price 10 with discounts 10 and 5 goes to 9, then 8.55, and quantity 3 gives 25.65.
    // The rounding shows on large quantities: 1.2346 less 10 is 1.11114, kept as 1.1111, so 1000
    // pieces cost 1111.10 and not 1111.14.
    for (const QVariant& s : sconti)
        p = RoundTo4Decimals(p - (p * notaDecimale(s)).divide(Decimal(100), 12, Decimal::Rounding::HalfEven));
    const Decimal t = notaDecimale(quantita).multiply(p, 4, Decimal::Rounding::HalfEven);
    return notaValore(RoundTo2Decimals(t));
}

// The total isn't kept up to date by itself: call this after a change to quantity, price or any
// discount of the line.
void CalcolaRiga(RowSet& righe, int riga) {
    righe.setValue(riga, "prezzo_totale",
                   PrezzoTotale(righe.value(riga, "quantita"), righe.value(riga, "prezzo_unitario"),
                                notaSconti(righe, riga)));
}

// The line totals are already rounded to cents by `PrezzoTotale`, so the sum adds no rounding of
// its own.
Decimal TotaleImponibile(const RowSet& righe) {
    Decimal somma;
    for (int r = 0; r < righe.rowCount(); ++r) somma += notaDecimale(righe.value(r, "prezzo_totale"));
    return somma;
}

// Lines without a total are left out, so a text line with no VAT code doesn't open a group.
// `scriviNota` stores this same summary next to the totals.
std::vector<fatture::RigaRiepilogo> RiepilogoIva(const RowSet& righe, bool clienteEsente) {
    std::vector<fatture::ImponibileRiga> importi;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!righe.value(r, "prezzo_totale").isNull())
            importi.push_back({righe.at(r, "codice_iva").asString(), notaDecimale(righe.value(r, "iva")), false,
                               notaDecimale(righe.value(r, "prezzo_totale"))});
    return fatture::RiepilogoPerCodice(importi, clienteEsente);
}

// The tax is added up from the summary groups and not line by line, so the header agrees with the
// stored VAT rows.
Decimal TotaleIva(const RowSet& righe, bool clienteEsente) {
    Decimal somma;
    for (const fatture::RigaRiepilogo& r : RiepilogoIva(righe, clienteEsente)) somma += r.imposta;
    return somma;
}

Decimal TotaleNota(const RowSet& righe, bool clienteEsente) {
    return RoundTo2Decimals(TotaleImponibile(righe) + TotaleIva(righe, clienteEsente));
}

// Discounts 15, 5, 0, 0 become "15+5%". A discount whose whole part is zero is left out, and with
// none left the text stays empty, without a percent sign.
QString TestoSconti(const std::array<QVariant, 4>& sconti) {
    QString testo;
    for (size_t k = 0; k < sconti.size(); ++k) {
        const Decimal s = notaDecimale(sconti[k]);
        if (s.truncate(0).isZero()) continue;
        if (k > 0) testo += '+';
        testo += s.normalized().toString();
    }
    return testo.isEmpty() ? testo : testo + '%';
}

// This is the wording for `RigheSalvate`; the editable lines use `TestoSconti`. The two go through
// different code, so a change to one doesn't reach the other.
QString TestoScontiStampa(const std::array<QVariant, 4>& sconti) {
    return KvaUtils::TestoSconti(
        {notaDecimale(sconti[0]), notaDecimale(sconti[1]), notaDecimale(sconti[2]), notaDecimale(sconti[3])});
}

// ---- customer -------------------------------------------------------------------------------

bool ClienteEsente(Connection& db, const QString& codiceCliente, const QDate& dataNota) {
    // Exemption is judged on the date of the note, so the same customer can give different VAT on
    // two notes.
    return fatture::ClienteEsente(fatture::EsenzioneDi(fatture::LeggiClienteFattura(db, codiceCliente)), dataNota);
}

RowSet ContattiCliente(Connection& db, const QString& codiceCliente) {
    return db.query("SELECT contatto, telefono, fax, email FROM clienti_fornitori_contatti"
                    " WHERE codice_soggetto = :codice ORDER BY contatto",
                    {{"codice", codiceCliente}});
}

// ---- reading --------------------------------------------------------------------------------

RowSet LeggiTestata(Connection& db, int id) {
    // The added version column is what `Salva` later passes back as "versione". An id that doesn't
    // exist gives an empty set that still has its columns, and `NuovaTestata` builds on that.
    return db.query(SqlDinamico(QStringLiteral("SELECT n.*, %1 FROM note_accredito_addebito_vendita n"
                    " WHERE n.id_nota_accredito_addebito_vendita = :id")
                        .arg(TipoNotaAccreditoAddebito.colonnaVersione("n"))),
                    {{"id", id}});
}

RowSet NuovaTestata(Connection& db, Tipo tipo, int anno, int numeroProposto, const QDate& data) {
    // Reading id -1 is a way to get the header's columns without rows; it relies on no stored note
    // having that id.
    RowSet t = LeggiTestata(db, -1);
    t.appendRow();
    const bool credito = tipo == Tipo::Credito;
    // This key is what makes `DatiNota::nuova` true, until `Salva` replaces it with the real id.
    t.setValue(0, "id_nota_accredito_addebito_vendita", ChiaveNuova);
    t.setValue(0, "nota_accredito", credito);
    t.setValue(0, "nota_addebito", !credito);
    t.setValue(0, notaColonnaNumero(tipo), numeroProposto);
    t.setValue(0, "anno", anno);
    t.setValue(0, "data_nota_accredito_addebito", data);
    return t;
}

// The kind rests on `nota_accredito` alone; `nota_addebito` is written as its opposite and not
// consulted here.
Tipo TipoDi(const RowSet& testata) {
    return testata.at(0, "nota_accredito").asBoolean() ? Tipo::Credito : Tipo::Debito;
}

QVariant NumeroDi(const RowSet& testata) { return testata.value(0, notaColonnaNumero(TipoDi(testata))); }

RowSet LeggiRighe(Connection& db, int id) {
    // The total is selected as an empty typed column and calculated below, not read from the
    // table. `riga_fattura` stays null, so reloaded lines no longer know which invoice line they
    // came from.
    RowSet righe = db.query(
        "SELECT r.id_nota_accredito_addebito_vendita, n.id_fattura_vendita, r.numero_riga, r.codice_articolo,"
        " r.descrizione_riga, r.codice_unita_misura, r.quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2,"
        " r.sconto_3, r.sconto_4, r.codice_iva, ci.iva, r.codice_conto, CAST(NULL AS text) AS sconto,"
        " CAST(NULL AS numeric) AS prezzo_totale, CAST(NULL AS integer) AS riga_fattura"
        " FROM note_accredito_addebito_vendita_righe r"
        " JOIN note_accredito_addebito_vendita n USING (id_nota_accredito_addebito_vendita)"
        " LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva"
        " WHERE r.id_nota_accredito_addebito_vendita = :id ORDER BY r.numero_riga",
        {{"id", id}});
    for (int r = 0; r < righe.rowCount(); ++r) {
        righe.setValue(r, "sconto", TestoSconti(notaSconti(righe, r)));
        CalcolaRiga(righe, r);
    }
    // Committed after the calculated columns are filled, so that filling them doesn't remain as a
    // pending change.
    righe.commitUpdates();
    return righe;
}

// Unlike `LeggiRighe`, this keeps the stored `prezzo_totale` and calculates nothing but the
// discount text.
RowSet RigheSalvate(Connection& db, int id) {
    RowSet righe = db.query("SELECT r.*, ci.iva, CAST(NULL AS text) AS sconto"
                            " FROM note_accredito_addebito_vendita_righe r"
                            " LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva"
                            " WHERE r.id_nota_accredito_addebito_vendita = :id ORDER BY r.numero_riga",
                            {{"id", id}});
    for (int r = 0; r < righe.rowCount(); ++r) righe.setValue(r, "sconto", TestoScontiStampa(notaSconti(righe, r)));
    righe.commitUpdates();
    return righe;
}

// The rates and amounts are those stored with the note, so a later change in `codici_iva` doesn't
// alter them.
RowSet GruppiIva(Connection& db, int id) {
    return db.query("SELECT codice_iva, aliquota_iva AS iva, imponibile, imposta AS importo_iva"
                    " FROM note_accredito_addebito_vendita_iva WHERE id_nota_accredito_addebito_vendita = :id"
                    " ORDER BY codice_iva",
                    {{"id", id}});
}

RowSet BancheCliente(Connection& db, const QString& codiceCliente) {
    return db.query("SELECT * FROM banche_x_clienti_fornitori WHERE codice_soggetto = :codice"
                    " ORDER BY codice_soggetto, nome_banca, id_banca",
                    {{"codice", codiceCliente}});
}

// A null `obsoleta` counts as still in use. The id settles the order between banks of the same
// name, and a customer without a usable bank gives an empty set.
RowSet PrimaBanca(Connection& db, const QString& codiceSoggetto) {
    return db.query("SELECT nome_banca, abi, cab, paese, cin, check_digit, conto_corrente FROM banche_x_clienti_fornitori"
                    " WHERE codice_soggetto = :codice AND NOT coalesce(obsoleta, false)"
                    " ORDER BY nome_banca, id_banca LIMIT 1",
                    {{"codice", codiceSoggetto}});
}

RowSet RigheFattura(Connection& db, const QVariant& idFattura) {
    RowSet righe = db.query(
        "SELECT r.id_fattura_vendita, r.numero_riga, r.codice_articolo, r.descrizione_riga, r.codice_unita_misura,"
        " r.quantita, r.codice_iva, ci.iva, r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4,"
        " f.codice_soggetto, f.data_fattura, f.numero_fattura, f.totale, false AS trascinato,"
        " CAST(NULL AS numeric) AS totale_riga"
        " FROM fatture_vendita_righe r JOIN fatture_vendita f USING (id_fattura_vendita)"
        " LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva"
        " WHERE r.id_fattura_vendita = :id ORDER BY r.numero_riga",
        {{"id", idFattura}});
    for (int r = 0; r < righe.rowCount(); ++r) {
        // The discounts are applied to quantity times price here, whereas `PrezzoTotale` discounts
        // and rounds the unit price first. The invoice line and the note line made from it can
        // therefore differ by some cents.
        const Decimal lordo = notaDecimale(righe.value(r, "quantita"))
                                  .multiply(notaDecimale(righe.value(r, "prezzo_unitario")), 4,
                                            Decimal::Rounding::HalfEven);
        const auto s = notaSconti(righe, r);
        const Decimal scontato = KvaUtils::ApplyCascadeDiscounts(lordo, notaDecimale(s[0]), notaDecimale(s[1]),
                                                                 notaDecimale(s[2]), notaDecimale(s[3]));
        righe.setValue(r, "totale_riga", notaValore(RoundTo2Decimals(scontato)));
    }
    righe.commitUpdates();
    return righe;
}

int AggiungiRigaFattura(RowSet& righeFattura, int rigaFattura, RowSet& righe) {
    // An invoice line can be carried over once; `EliminaRiga` makes it available again.
    if (righeFattura.at(rigaFattura, "trascinato").asBoolean()) throw EKvaValidation(ErroreRigaGiaTrascinata);
    const int r = righe.appendRow();
    // A line without an article passes on its description alone. Its price stays null, so
    // `CalcolaRiga` leaves it without a total.
    const bool articolo = !righeFattura.at(rigaFattura, "codice_articolo").asString().trimmed().isEmpty();
    righe.setValue(r, "descrizione_riga", righeFattura.value(rigaFattura, "descrizione_riga"));
    if (articolo)
        for (const char* c : {"codice_articolo", "codice_unita_misura", "quantita", "sconto_1", "sconto_2", "sconto_3",
                              "sconto_4", "prezzo_unitario", "codice_iva", "iva"})
            righe.setValue(r, c, righeFattura.value(rigaFattura, c));
    // The invoice id and the line number together are the link `EliminaRiga` follows back to the
    // source line.
    righe.setValue(r, "id_fattura_vendita", righeFattura.value(rigaFattura, "id_fattura_vendita"));
    righe.setValue(r, "riga_fattura", righeFattura.value(rigaFattura, "numero_riga"));
    // The row has already been appended, so the row count is the number of this last line.
    righe.setValue(r, "numero_riga", righe.rowCount());
    righe.setValue(r, "sconto", TestoSconti(notaSconti(righe, r)));
    CalcolaRiga(righe, r);
    righeFattura.setValue(rigaFattura, "trascinato", true);
    return r;
}

void EliminaRiga(RowSet& righe, int riga, RowSet& righeFattura) {
    // Both links are read before the deletion, because afterwards the same index would mean the
    // next row or none.
    const QVariant rigaFattura = righe.value(riga, "riga_fattura");
    const QVariant fattura = righe.value(riga, "id_fattura_vendita");
    righe.deleteRow(riga);
    // A null link means the line has no known source, as with reloaded lines, so there is nothing
    // to release.
    if (!rigaFattura.isNull())
        for (int r = 0; r < righeFattura.rowCount(); ++r)
            if (righeFattura.value(r, "numero_riga") == rigaFattura &&
                righeFattura.value(r, "id_fattura_vendita") == fattura)
                righeFattura.setValue(r, "trascinato", false);
    // Numbers are set again where they differ from the position: deleting the second of 1, 2, 3, 4
    // leaves 1, 3, 4, which becomes 1, 2, 3. Rows already numbered correctly aren't written to.
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "numero_riga").isNull() || righe.at(r, "numero_riga").asInteger() != r + 1)
            righe.setValue(r, "numero_riga", r + 1);
}

void SpostaRiga(RowSet& righe, int da, int destinazione) {
    // Moving a row onto itself or using an index outside the set does nothing.
    if (da == destinazione || da < 0 || destinazione < 0 || da >= righe.rowCount() ||
        destinazione >= righe.rowCount())
        return;
    // The values are copied out in full first, since writing the new order straight into the set
    // would overwrite rows still to be read.
    std::vector<std::vector<QVariant>> valori;
    for (int r = 0; r < righe.rowCount(); ++r) {
        std::vector<QVariant> v;
        for (int c = 0; c < righe.columnCount(); ++c) v.push_back(righe.value(r, c));
        valori.push_back(std::move(v));
    }
    auto riga = valori[size_t(da)];
    valori.erase(valori.begin() + da);
    // `destinazione` is the final position, counted after the row has been taken out. Moving index
    // 0 of A, B, C, D to 2 gives B, C, A, D. The last index is valid too, as it then equals the
    // end of the shortened list.
    valori.insert(valori.begin() + destinazione, riga);
    const int numero = righe.indexOf("numero_riga");
    for (int r = 0; r < righe.rowCount(); ++r)
        for (int c = 0; c < righe.columnCount(); ++c)
            righe.setValue(r, c, c == numero ? QVariant(r + 1) : valori[size_t(r)][size_t(c)]);
}

// An invoice is left out once a single note has the same total as the invoice. The start is moved
// back to the first of its month, so the 17th becomes the 1st; the end is used as given.
RowSet FattureCliente(Connection& db, const QString& codiceCliente, const QDate& dal, const QDate& al) {
    return db.query(
        "SELECT f.id_fattura_vendita, f.numero_fattura, f.data_fattura, f.codice_soggetto, f.imponibile, f.iva,"
        " f.totale FROM fatture_vendita f"
        " WHERE f.codice_soggetto = :cliente AND f.data_fattura BETWEEN :dal AND :al"
        " AND NOT EXISTS (SELECT 1 FROM note_accredito_addebito_vendita n"
        "  WHERE n.id_fattura_vendita = f.id_fattura_vendita AND n.totale_nota_accredito = f.totale)"
        " ORDER BY f.data_fattura DESC, f.numero_fattura DESC",
        {{"cliente", codiceCliente}, {"dal", QDate(dal.year(), dal.month(), 1)}, {"al", al}});
}

// Together with the move to the first of the month in `FattureCliente` this covers twelve calendar
// months: a note of 15 December starts from 15 January, hence from 1 January.
QDate InizioPeriodo(const QDate& dataNota) { return dataNota.addMonths(-11); }

// The note being edited is passed as `escludi` so that it isn't listed among the others. VAT is
// added line by line, with a missing rate taken as 0: two pieces at 50 with 22 percent and no
// discount give 122.
RowSet NoteEmesse(Connection& db, const QVariant& idFattura, int escludi) {
    return db.query(
        "SELECT n.numero_nota_accredito_vendita, n.numero_nota_addebito_vendita, r.numero_riga, r.codice_articolo,"
        " r.quantita, r.prezzo_unitario, r.codice_iva, ci.iva,"
        " r.quantita * calcola_sconto(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4)"
        "  * (1 + coalesce(ci.iva, 0) / 100) AS totale_riga"
        " FROM note_accredito_addebito_vendita n"
        " JOIN note_accredito_addebito_vendita_righe r USING (id_nota_accredito_addebito_vendita)"
        " LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva"
        " WHERE n.id_fattura_vendita = :fattura AND n.id_nota_accredito_addebito_vendita <> :escludi"
        " ORDER BY n.id_nota_accredito_addebito_vendita, r.numero_riga",
        {{"fattura", idFattura}, {"escludi", escludi}});
}

// This sum comes from the lines' calculated amounts. The check made on saving uses the stored note
// totals instead, in `notaVerificaCapienza`.
Decimal TotaleNoteEmesse(const RowSet& noteEmesse) {
    Decimal somma;
    for (int r = 0; r < noteEmesse.rowCount(); ++r) somma += notaDecimale(noteEmesse.value(r, "totale_riga"));
    return somma;
}

RowSet UltimaCreazioneFE(Connection& db, int id) {
    return db.query("SELECT data_ora_creazione, datitrasmissione_progressivoinvio FROM fe_principale"
                    " WHERE id_nota_accredito_addebito_vendita = :id ORDER BY data_ora_creazione DESC LIMIT 1",
                    {{"id", id}});
}

// ---- allocation -----------------------------------------------------------------------------

namespace {

// One row per invoice from the expected-collection account, and whoever embeds it must bind
// `:nota`. With 122 in `dare`, 50 collected and 30 settled by that note, the remainder is 42,
// `incassato` 50 and `stornato` 30. `stornato` is null, not 0, when the note has no row on the
// invoice.
const char* const SqlIncassiPrevistiNota =
    " (SELECT id_fattura_vendita, sum(dare) AS totale_fattura, sum(avere) AS importo_incassato,"
    "  sum(dare) - sum(avere) AS rimanenza_da_incassare,"
    "  sum(avere) FILTER (WHERE id_nota_accredito_addebito_vendita IS NULL) AS incassato,"
    "  sum(avere) FILTER (WHERE id_nota_accredito_addebito_vendita = :nota) AS stornato"
    "  FROM movimenti_contabili WHERE codice_conto = 'XX.Inc_Prev' AND id_fattura_vendita IS NOT NULL"
    "  GROUP BY id_fattura_vendita) m";

}  // namespace

RowSet FattureAperte(Connection& db, const QString& codiceCliente) {
    // The first two columns are the tick and the amount the allocation fills in. The inner join
    // drops invoices without expected-collection rows, and a null `fattura_incassata` counts as
    // open.
    return db.query(SqlDinamico(QString("SELECT false AS storno_importo, CAST(NULL AS numeric) AS importo_da_stornare,"
                            " f.numero_fattura, f.data_fattura, f.codice_termine_pagamento, m.totale_fattura,"
                            " m.importo_incassato, m.rimanenza_da_incassare, f.id_fattura_vendita,"
                            " CAST(NULL AS numeric) AS incassato, CAST(NULL AS numeric) AS stornato"
                            " FROM fatture_vendita f JOIN") +
                        SqlIncassiPrevistiNota +
                        " USING (id_fattura_vendita)"
                        " WHERE f.codice_soggetto = :cliente AND NOT coalesce(f.fattura_incassata, false)"
                        " ORDER BY f.numero_fattura"),
                    {{"cliente", codiceCliente}, {"nota", -1}});
}

QVariant RimanenzaDaIncassare(Connection& db, const QVariant& idFattura) {
    const RowSet rs = db.query(SqlDinamico(QString("SELECT m.rimanenza_da_incassare FROM") + SqlIncassiPrevistiNota +
                                           " WHERE m.id_fattura_vendita = :fattura"),
                               {{"fattura", idFattura}, {"nota", -1}});
    // An empty value means the invoice has no expected-collection rows, which is different from a
    // remainder of 0.
    return rs.isEmpty() ? QVariant() : rs.value(0, "rimanenza_da_incassare");
}

// The null test on `stornato` picks the invoices this note has posted to. The tick is false on
// these rows, so `TotaleStornato` would give 0 on them; the saved amounts are in `stornato`.
RowSet StornoSalvato(Connection& db, int id) {
    return db.query(SqlDinamico(QString("SELECT false AS storno_importo, CAST(NULL AS numeric) AS importo_da_stornare,"
                            " f.numero_fattura, f.data_fattura, f.codice_termine_pagamento, m.totale_fattura,"
                            " m.importo_incassato, m.rimanenza_da_incassare, f.id_fattura_vendita,"
                            " coalesce(m.incassato, 0) AS incassato, m.stornato"
                            " FROM fatture_vendita f JOIN") +
                        SqlIncassiPrevistiNota +
                        " USING (id_fattura_vendita) WHERE m.stornato IS NOT NULL ORDER BY f.numero_fattura"),
                    {{"nota", id}});
}

Domanda DomandaConferma(const RowSet& fattureAperte, const Decimal& totaleNota) {
    // No open invoices is a case of its own and is settled before the sums. With remainders of 80
    // and 42, a note of 150 exceeds 122 and asks for confirmation, while one of 100 doesn't. A
    // remainder of exactly 0 on listed invoices asks nothing.
    if (fattureAperte.isEmpty()) return Domanda::FatturaSaldata;
    Decimal rimanenza;
    for (int r = 0; r < fattureAperte.rowCount(); ++r)
        rimanenza += notaDecimale(fattureAperte.value(r, "rimanenza_da_incassare"));
    if (totaleNota > rimanenza && !rimanenza.isZero()) return Domanda::RimanenzaInsufficiente;
    return Domanda::Nessuna;
}

// An amount left on an unticked row isn't counted. The ledger posting uses the same tick, so the
// remainder it calculates matches the rows it writes.
Decimal TotaleStornato(const RowSet& elenco) {
    Decimal somma;
    for (int r = 0; r < elenco.rowCount(); ++r)
        if (elenco.at(r, "storno_importo").asBoolean()) somma += notaDecimale(elenco.value(r, "importo_da_stornare"));
    return somma;
}

// ---- save and delete ------------------------------------------------------------------------

int DatiNota::id() const { return testata.at(0, "id_nota_accredito_addebito_vendita").asInteger(); }
// The answer changes as soon as `Salva` puts the real id into the header, so it must be asked
// before that.
bool DatiNota::nuova() const { return id() == ChiaveNuova; }
Tipo DatiNota::tipo() const { return TipoDi(testata); }

// The first rule broken decides the message. A debit note needs no confirmed allocation, and the
// account is required on all lines, descriptive ones included, when accounting is on.
void Valida(const DatiNota& d) {
    if (d.testata.at(0, "codice_soggetto").asString().trimmed().isEmpty()) throw EKvaValidation(ErroreCliente);
    if (d.contabilita && d.tipo() == Tipo::Credito && !d.allocazione.confermata)
        throw EKvaValidation(ErroreNonConfermata);
    if (d.totaleFattura.isNull() || !d.totaleFattura.isValid() || d.testata.value(0, "id_fattura_vendita").isNull())
        throw EKvaValidation(ErroreFattura);
    if (d.contabilita)
        for (int r = 0; r < d.righe.rowCount(); ++r)
            if (d.righe.at(r, "codice_conto").asString().trimmed().isEmpty())
                throw EKvaValidation(ErroreCodiceConto);
}

namespace {

// What a write produced, handed back separately so that the caller's `DatiNota` isn't changed
// while the save can still fail.
struct NotaScritta {
    int id;
    QVariant numero;
    ImportiNota importi;
    QVariant versione;
};

NotaScritta scriviNota(const DocumentoBloccato& nota, DatiNota& d) {
    Valida(d);
    Connection& db = nota.db();
    const std::vector<fatture::RigaRiepilogo> riepilogo = RiepilogoIva(d.righe, d.clienteEsente);
    const ImportiNota importi{TotaleImponibile(d.righe), TotaleIva(d.righe, d.clienteEsente),
                          TotaleNota(d.righe, d.clienteEsente)};
    int id = d.id();
    const QVariant idFattura = d.testata.value(0, "id_fattura_vendita");
    // With the invoice locked, a second note on it waits here and then counts this one too.
    // Reading the earlier notes before the lock would let both pass the limit.
    const std::optional<Decimal> totaleFattura = notaBloccaFatture(db, idFattura, notaFattureAllocate(d));
    if (!totaleFattura) throw EKvaValidation(ErroreFatturaEliminata);
    const bool credito = d.tipo() == Tipo::Credito;
    // `id` is still the one from the header, so a note being edited is left out of its own check.
    notaVerificaCapienza(db, idFattura, id, *totaleFattura, credito ? importi.totale : Decimal(),
                         credito ? Decimal() : importi.totale);
    QVariant numero = NumeroDi(d.testata);
    // The number is drawn after the checks, so a refused note doesn't use one up. An existing note
    // keeps its id and number.
    if (d.nuova()) {
        const Numerazione n = AssegnaNumero(db, d.tipo(), d.testata.at(0, "anno").asInteger(), d.condivisa);
        id = n.id;
        numero = n.numero;
    }
    notaScriviTestata(db, d, id, numero, importi);
    notaScriviRighe(db, d, id);
    notaScriviRiepilogo(db, id, riepilogo);
    notaScriviMovimenti(db, d, id, numero, importi);
    // The version is read after the writes, so that the next save compares against the state this
    // one left.
    return {id, numero, importi, TipoNotaAccreditoAddebito.leggiVersione(db, QVariant(id))};
}

}  // namespace

// The caller gets the id alone: unlike `Salva`, this doesn't bring the number, totals or version
// back into `d`.
int Scrivi(const DocumentoBloccato& nota, DatiNota& d) { return scriviNota(nota, d).id; }

int Salva(Connection& db, DatiNota& d) {
    std::optional<NotaScritta> scritta;
    // The callback leaves its result in `scritta`, because `salvaCopia` asks for nothing but the
    // id in return.
    const auto scrivi = [&](const DocumentoBloccato& nota) {
        scritta = scriviNota(nota, d);
        return QVariant(scritta->id);
    };
    // If this throws, `d` still holds what the user entered, including the new-note key, and can
    // be saved again.
    TipoNotaAccreditoAddebito.salvaCopia(db, !d.nuova(), QVariant(d.id()), d.testata.value(0, "versione"), scrivi);

    const int id = scritta->id;
    // From here on the header describes a stored note: the assigned number replaces the proposed
    // one, and the new version allows a further save without reading the note again.
    d.testata.setValue(0, "id_nota_accredito_addebito_vendita", id);
    d.testata.setValue(0, notaColonnaNumero(d.tipo()), scritta->numero);
    d.testata.setValue(0, "totale_imponibile", notaValore(scritta->importi.imponibile));
    d.testata.setValue(0, "totale_nota_accredito", notaValore(scritta->importi.totale));
    d.testata.setValue(0, "versione", scritta->versione);
    d.testata.commitUpdates();
    // The same numbering as in `notaScriviRighe`, so the row set and the table agree.
    for (int r = 0; r < d.righe.rowCount(); ++r) {
        d.righe.setValue(r, "id_nota_accredito_addebito_vendita", id);
        d.righe.setValue(r, "numero_riga", r + 1);
    }
    d.righe.commitUpdates();
    return id;
}

void Elimina(const DocumentoBloccato& documento, bool contabilita) {
    Connection& db = documento.db();
    const int id = Campo(documento.id()).asInteger();
    const RowSet nota = db.query("SELECT id_fattura_vendita, nota_accredito FROM note_accredito_addebito_vendita"
                                 " WHERE id_nota_accredito_addebito_vendita = :id",
                                 {{"id", id}});
    QVariantList fatture;
    if (contabilita) {
        // This must be read before the ledger rows are deleted, since they are the record of which
        // invoices the note settled.
        const RowSet storno = StornoSalvato(db, id);
        for (int r = 0; r < storno.rowCount(); ++r) fatture << storno.value(r, "id_fattura_vendita");
    }
    const QVariant idFattura = nota.value(0, "id_fattura_vendita");
    // For a debit note of 20 on an invoice of 100 with credits of 110, the check below finds a
    // limit of 100 without it and refuses the deletion. If the invoice no longer exists there is
    // no limit to check.
    const std::optional<Decimal> totaleFattura = notaBloccaFatture(db, idFattura, fatture);
    // Without its debit note the invoice must still hold the credit notes issued on it.
    if (totaleFattura && !nota.at(0, "nota_accredito").asBoolean())
        notaVerificaCapienza(db, idFattura, id, *totaleFattura, Decimal(), Decimal());
    db.exec("DELETE FROM movimenti_contabili WHERE id_nota_accredito_addebito_vendita = :id", {{"id", id}});
    // With the note's rows gone, an invoice it had settled no longer balances and returns to open.
    // Without accounting the list is empty and nothing is recalculated.
    notaRicalcolaIncassate(db, fatture);
    // Lines go by cascade.
    db.exec("DELETE FROM note_accredito_addebito_vendita WHERE id_nota_accredito_addebito_vendita = :id",
            {{"id", id}});
}

}  // namespace noteAccredito
