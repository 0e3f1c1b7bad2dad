/*
 * Loads, prices, checks and stores direct sales, each a header row plus lines held in RowSet
 * objects, and hands a sale over to a delivery note. A save goes from salva through the document
 * type's locked write into scrivi, which draws the key and number, writes header and lines,
 * rebuilds the stock movements and finally stores the VAT slots. That order matters, because the
 * VAT grouping reads the rows back from the database. scrivi repeats only the quantity and price
 * check, so callers run valida first for the other rules. Line totals live only in memory and come
 * from calcolaRiga.
 */
#include "shipping/vendita/VenditaDiretta.h"
#include "core/DDTUscitaInterfacce.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "shared_units/KvaDBUtils.h"
#include "stock/Movimenti.h"
#include "stock/scarichi/Scarichi.h"
#include <QSet>

namespace vendita_diretta {

// Ties the sale to its table and key for the shared document code: salva saves through it, while
// leggiTestata and scrivi take the row version from it. The veto matches a sale that already has a
// delivery note and pairs it with ErroreEliminaConDDT.
const TipoDocumento TipoVenditaDiretta({
    .nome = "Vendita diretta",
    .tabella = "vendita_diretta",
    .chiave = {"id_vendita_diretta"},
    .vietaEliminazione = {{"d.id_ddt_uscita IS NOT NULL", ErroreEliminaConDDT}},
});

namespace {

// RowSet cells and query parameters take QVariant, so a Decimal is wrapped here before it is
// stored or bound.
QVariant venditaDecimale(const Decimal& d) { return QVariant::fromValue(d); }

// Folds an invalid and a null variant into one plain empty QVariant. Blank text passes through
// unchanged, unlike in venditaTestoONull.
QVariant venditaNullabile(const QVariant& v) { return v.isValid() && !v.isNull() ? v : QVariant(); }

// Empty or blank text is NULL.
QVariant venditaTestoONull(const QVariant& v) {
    // The trim serves only the test: a value with text in it is returned as it came, outer spaces
    // included.
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty() ? QVariant() : v;
}

// Text made only of spaces counts as empty, so a warehouse code of three blanks fails the
// mandatory checks just as "" does.
bool venditaVuoto(const RowSet& rs, int riga, const char* colonna) {
    return rs.at(riga, colonna).asString().trimmed().isEmpty();
}

// Both flags start false, so an article missing from the hash, for which value() returns a default
// object, asks for neither lot nor serial.
struct FlagArticolo {
    bool tracciabile = false;
    bool generaSn = false;
};

// The trace flags of every article of the lines, in one read.
QHash<QString, FlagArticolo> venditaFlagArticoli(Connection& db, const RowSet& righe) {
    // Codes are collected with repeats, which is harmless: ANY tests membership, so an article on
    // three lines still comes back as one row.
    QStringList codici;
    for (int r = 0; r < righe.rowCount(); ++r) codici << righe.at(r, "codice_articolo").asString();
    // The LEFT JOIN keeps articles without a class, and coalesce then reads their missing
    // genera_sn as false. A code not found in articoli yields no row and so no entry in the hash.
    const RowSet rs = db.query(
        "SELECT a.codice_articolo, coalesce(a.tracciabile, false) AS tracciabile,"
        " coalesce(c.genera_sn, false) AS genera_sn"
        " FROM articoli a LEFT JOIN classi_articolo c USING (codice_classe_articolo)"
        " WHERE a.codice_articolo = ANY(:codici)",
        {{"codici", codici}});
    QHash<QString, FlagArticolo> flag;
    for (int r = 0; r < rs.rowCount(); ++r)
        flag.insert(rs.at(r, "codice_articolo").asString(),
                    {rs.at(r, "tracciabile").asBoolean(), rs.at(r, "genera_sn").asBoolean()});
    return flag;
}

// At most one of the two checks applies to a line. A traced article needs a lot when its class
// does not generate serials and a serial when it does; an untraced article needs neither, whatever
// genera_sn says.
void venditaLottoESerial(const FlagArticolo& f, const RowSet& righe, int r) {
    if (f.tracciabile && !f.generaSn && righe.at(r, "id_lotto_materiale").isNull()) throw EKvaValidation(ErroreLotto);
    if (f.tracciabile && f.generaSn && righe.at(r, "sn").isNull()) throw EKvaValidation(ErroreSerial);
}

// The distinct VAT codes of the lines as the grouped query sees them: NULL is one.
int venditaCodiciIvaDistinti(const RowSet& righe) {
    // The "\x01" marker stands for NULL in the set and keeps it apart from an empty string, which
    // SQL grouping also treats as another value. Lines with codes A, A, B and NULL give 3.
    QSet<QString> codici;
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QVariant v = righe.value(r, "codice_iva");
        codici.insert(v.isNull() || !v.isValid() ? QStringLiteral("\x01") : v.toString());
    }
    return int(codici.size());
}

// Completes the header in memory before it is written. The totals have to be in place by then,
// because gruppiIva later reads totale_documento and both surcharge fields from the stored row.
void venditaScriviTestata(RowSet& testata, const OpzioniSalvataggio& opzioni) {
    // An absent percentage or amount becomes an explicit 0, so the two reads below and the stored
    // row work with the same number.
    for (const char* c : {"sc_maggior_percentuale_su_totale", "sc_maggior_valuta_su_totale"})
        if (testata.value(0, c).isNull()) testata.setValue(0, c, venditaDecimale(Decimal()));
    const Decimal p = decimale(testata.value(0, "sc_maggior_percentuale_su_totale"));
    const Decimal a = decimale(testata.value(0, "sc_maggior_valuta_su_totale"));
    testata.setValue(0, "totale_documento", venditaDecimale(opzioni.totaleRighe));
    testata.setValue(0, "totale_sconti_maggiorazioni", venditaDecimale(scontiMaggiorazioni(opzioni.totaleRighe, p, a)));
    // Blank customer text is turned into NULL, so a sale without a customer is stored one way
    // only. The isNull test skips the assignment when the field is NULL already.
    if (venditaVuoto(testata, 0, "codice_soggetto") && !testata.value(0, "codice_soggetto").isNull())
        testata.setValue(0, "codice_soggetto", QVariant());
    // Fills only the missing amounts, so the first write of a new sale carries zeros instead of
    // NULLs. venditaScriviSlot replaces them once the groups are known. The codes iva1 to iva4 are
    // left alone, since an unused slot has a NULL code.
    for (int n = 1; n <= 4; ++n)
        for (const QString& c : {QStringLiteral("percentuale_iva%1"), QStringLiteral("importo_iva%1"),
                                 QStringLiteral("imponibile%1")})
            if (testata.value(0, c.arg(n)).isNull()) testata.setValue(0, c.arg(n), venditaDecimale(Decimal()));
}

// Writes one stock movement per line, linked to the sale by id and to the line by its number. Date
// and customer come from the header, the rest from the line. It adds without looking for earlier
// movements, so scrivi removes those of an existing sale first.
void venditaScriviMovimenti(Connection& db, int id, const RowSet& testata, const RowSet& righe) {
    for (int r = 0; r < righe.rowCount(); ++r) {
        movimenti::RigaMovimento m;
        m.codiceArticolo = righe.at(r, "codice_articolo").asString();
        m.revisioneArticolo = venditaTestoONull(righe.value(r, "revisione_articolo"));
        m.dataEOra = testata.at(0, "data_ora_vendita").asDateTime();
        m.codiceCausale = CausaleVendita;
        m.codiceMagazzino = righe.at(r, "codice_magazzino").asString();
        // A sale takes goods out, so the sign is turned: a line of 3 pieces moves -3. This relies
        // on controllaQuantitaEPrezzi having refused zero and negative quantities.
        m.quantita = -decimale(righe.value(r, "quantita"));
        // The id is drawn inside the loop, so each line gets its own movement header.
        // venditaEliminaMovimenti later removes these headers together with their movements.
        m.idMovimentoInterno = KvaDBUtils::GetNextIdMovimento(db);
        m.rigaDocumento = righe.value(r, "numero_riga");
        m.idLottoMateriale = venditaNullabile(righe.value(r, "id_lotto_materiale"));
        m.sn = venditaNullabile(righe.value(r, "sn"));
        // The cost is the one loaded with the line, not a fresh read at save time, and is rounded
        // to four decimals for the movement.
        m.costi.standardMp = RoundTo4Decimals(decimale(righe.value(r, "costo_standard_mp")));
        m.idVenditaDiretta = id;
        m.codiceSoggetto = venditaTestoONull(testata.value(0, "codice_soggetto"));
        movimenti::inserisciMovimento(db, m);
    }
}

// The groups into slots 1-4, on the server and in memory; unused slots 0 and no code.
void venditaScriviSlot(Connection& db, int id, RowSet& testata) {
    // The groups are computed by SQL on the stored rows, so header and lines must already be
    // written in this transaction. Called earlier, it would group the previous state of the sale,
    // or nothing for a new one.
    const RowSet gruppi = gruppiIva(db, id);
    // The table has four slots, and a fifth group would be dropped silently without this check. It
    // counts the groups really stored, whereas valida counts the codes in memory before the write.
    if (gruppi.rowCount() > 4) throw EKvaValidation(ErroreQuattroIva);
    Params p{{"id", id}};
    for (int n = 1; n <= 4; ++n) {
        // With two groups, slots 1 and 2 take rows 0 and 1, while 3 and 4 get zeros and a NULL
        // code. Writing the unused slots too clears what an earlier save with more codes had left
        // there.
        const bool usato = n <= gruppi.rowCount();
        const QString s = QString::number(n);
        const QVariant imponibile = usato ? gruppi.value(n - 1, "totale_imponibile_scontato") : venditaDecimale(0);
        const QVariant codice = usato ? gruppi.value(n - 1, "codice_iva") : QVariant();
        const QVariant aliquota = usato ? gruppi.value(n - 1, "iva") : venditaDecimale(0);
        const QVariant imposta = usato ? gruppi.value(n - 1, "totale_iva") : venditaDecimale(0);
        p.set("imponibile" + s, imponibile);
        p.set("iva" + s, codice);
        p.set("percentuale" + s, aliquota);
        p.set("importo" + s, imposta);
        // The header has already been sent by applyUpdates, so the UPDATE below carries these
        // values to the table. Setting them here as well keeps the in-memory header equal to the
        // stored row.
        testata.setValue(0, "imponibile" + s, imponibile);
        testata.setValue(0, "iva" + s, codice);
        testata.setValue(0, "percentuale_iva" + s, aliquota);
        testata.setValue(0, "importo_iva" + s, imposta);
    }
    db.exec(
        "UPDATE vendita_diretta SET imponibile1 = :imponibile1, iva1 = :iva1, percentuale_iva1 = :percentuale1,"
        " importo_iva1 = :importo1, imponibile2 = :imponibile2, iva2 = :iva2, percentuale_iva2 = :percentuale2,"
        " importo_iva2 = :importo2, imponibile3 = :imponibile3, iva3 = :iva3, percentuale_iva3 = :percentuale3,"
        " importo_iva3 = :importo3, imponibile4 = :imponibile4, iva4 = :iva4, percentuale_iva4 = :percentuale4,"
        " importo_iva4 = :importo4 WHERE id_vendita_diretta = :id",
        p);
}

}  // namespace

// ---- configuration --------------------------------------------------------------------------

bool ricevuteFiscali(const QVariant& valore) { return !valore.isNull() && valore.toString() == "true"; }

// Shows the number the next sale would get, without reserving it: scrivi draws the real one
// through GetNextId at save time. The text "true" picks the fiscal receipt counter, "false" the
// other one, and anything else, NULL included, gives an empty result.
QVariant anteprimaNumero(Connection& db, int anno, const QVariant& valore) {
    const char* colonna = nullptr;
    if (ricevuteFiscali(valore)) colonna = "numero_ricevuta_fiscale";
    else if (!valore.isNull() && valore.toString() == "false") colonna = "numero_scontrino";
    else return {};
    const RowSet rs = db.query("SELECT numero_ricevuta_fiscale, numero_scontrino FROM parametri_contatori"
                               " WHERE anno = :anno",
                               {{"anno", anno}});
    // A year without a counter row, or with a NULL counter, starts at 1.
    if (rs.isEmpty() || rs.at(0, colonna).isNull()) return 1;
    // The table holds the last number used, so a stored 41 is shown as 42.
    return rs.at(0, colonna).asInteger() + 1;
}

// ---- money ----------------------------------------------------------------------------------

CodiciIva leggiCodiciIva(Connection& db) {
    // A missing rate is read as 0 and a missing exemption flag as false, so totaliRiga never meets
    // a NULL in these two fields.
    const RowSet rs = db.query("SELECT codice_iva, coalesce(iva, 0) AS iva, coalesce(esenzione, false) AS esenzione"
                               " FROM codici_iva");
    CodiciIva codici;
    for (int r = 0; r < rs.rowCount(); ++r)
        codici.insert(rs.at(r, "codice_iva").asString(),
                      {rs.at(r, "iva").asDecimal(), rs.at(r, "esenzione").asBoolean()});
    return codici;
}

// Prices one line: gross, cascade discounts, net rounded to two decimals, then tax on that rounded
// net. Without discounts, 3 pieces at 9.99 with a rate of 22 give 29.97 net, 6.5934 rounded to
// 6.59 tax, and 36.56 in total.
TotaliRiga totaliRiga(const QVariant& quantita, const QVariant& prezzo, const std::array<QVariant, 4>& sconti,
                      const QString& codiceIva, const CodiciIva& codici, bool clienteEsente) {
    // A line without a price has no totals rather than zero totals, which keeps "not priced yet"
    // apart from a price of 0.
    if (prezzo.isNull() || !prezzo.isValid()) return {};
    // The gross is cut to four decimals before the discounts, with ties going to the even digit:
    // 0.5 times 0.0001 is 0.00005 and becomes 0.0000.
    const Decimal lordo = decimale(quantita).multiply(decimale(prezzo), 4, Decimal::Rounding::HalfEven);
    const Decimal imponibile = RoundTo2Decimals(KvaUtils::ApplyCascadeDiscounts(
        lordo, decimale(sconti[0]), decimale(sconti[1]), decimale(sconti[2]), decimale(sconti[3])));
    Decimal iva;
    const auto codice = codici.constFind(codiceIva);
    // Tax stays 0 for an exempt customer, a blank code, a code not in the table and an exempt
    // code. The blank test trims but the lookup does not, so a code must match its key exactly,
    // spaces included.
    if (!clienteEsente && !codiceIva.trimmed().isEmpty() && codice != codici.constEnd() && !codice->esenzione)
        iva = RoundTo2Decimals((imponibile * codice->aliquota).divide(Decimal(100), 12));
    return {venditaDecimale(imponibile), venditaDecimale(iva), venditaDecimale(imponibile + iva)};
}

// The three totals are not stored with the line: leggiRighe returns them as NULL and updateRighe
// does not write them. Run this after loading and after a change of quantity, price, discount, VAT
// code or customer exemption, before totaleRighe adds them up.
void calcolaRiga(RowSet& righe, int riga, const CodiciIva& codici, bool clienteEsente) {
    const TotaliRiga t = totaliRiga(righe.value(riga, "quantita"), righe.value(riga, "prezzo_unitario"),
                                    {righe.value(riga, "sconto_1"), righe.value(riga, "sconto_2"),
                                     righe.value(riga, "sconto_3"), righe.value(riga, "sconto_4")},
                                    righe.at(riga, "codice_iva").asString(), codici, clienteEsente);
    righe.setValue(riga, "totale_imponibile_riga", t.imponibile);
    righe.setValue(riga, "totale_iva_riga", t.iva);
    righe.setValue(riga, "totale_riga", t.totale);
}

// Adds up the tax-included totals, so it reflects the lines as of their last calcolaRiga. An empty
// set gives 0.
Decimal totaleRighe(const RowSet& righe) {
    Decimal somma;
    for (int r = 0; r < righe.rowCount(); ++r) somma += decimale(righe.value(r, "totale_riga"));
    return somma;
}

QString testoSconti(const RowSet& righe, int riga) {
    return scarichi::componiSconti(righe.value(riga, "sconto_1"), righe.value(riga, "sconto_2"),
                                   righe.value(riga, "sconto_3"), righe.value(riga, "sconto_4"));
}

// ---- customer -------------------------------------------------------------------------------

RowSet leggiCliente(Connection& db, const QString& codice) {
    // Each lateral join takes at most one row, the fiscal address with the lowest serial and the
    // latest revision of the price list, so neither can multiply the customer. Customers lacking
    // them still come back, with NULLs. A code that belongs to a supplier only gives no row. The
    // exemption code is matched without regard to case or outer spaces.
    return db.query(
        "SELECT c.codice_soggetto, c.nome_soggetto, i.indirizzo, i.cap, i.citta, i.provincia, i.stato,"
        " c.prefisso_piva, c.partita_iva, c.codice_fiscale, i.telefono, i.fax,"
        " l.codice_listino, l.descrizione_listino, l.validita_dal, l.validita_al,"
        " c.sconto_1, c.sconto_2, c.sconto_3, c.sconto_4, coalesce(c.non_soggetto_iva, false) AS non_soggetto_iva,"
        " c.codice_esenzione, coalesce(ci.data_esenzione, false) AS flag_data_esenzione, c.data_inizio_esenzione,"
        " c.data_fine_esenzione, c.codice_modalita_pagamento, c.codice_termine_pagamento"
        " FROM clienti_fornitori c"
        " LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi x WHERE x.codice_soggetto = c.codice_soggetto"
        "   AND x.flag_indirizzo_fiscale ORDER BY x.seriale_indirizzi LIMIT 1) i ON true"
        " LEFT JOIN LATERAL (SELECT * FROM listini x WHERE x.codice_listino = c.codice_listino"
        "   ORDER BY x.revisione_listino DESC LIMIT 1) l ON true"
        " LEFT JOIN codici_iva ci ON upper(ci.codice_iva) = upper(btrim(c.codice_esenzione))"
        " WHERE c.cliente AND c.codice_soggetto = :codice",
        {{"codice", codice}});
}

// Splits a customer's VAT position into two outcomes that exclude each other: esente needs
// non_soggetto_iva set, conCodice needs it unset plus a non-blank exemption code. Both can be
// false for an ordinary customer.
Esenzione esenzione(const RowSet& cliente, int riga, const QDateTime& dataVendita) {
    Esenzione e;
    const bool nonSoggetto = cliente.at(riga, "non_soggetto_iva").asBoolean();
    e.codice = cliente.at(riga, "codice_esenzione").asString().trimmed();
    const QDate inizio = cliente.at(riga, "data_inizio_esenzione").asDate();
    const QDate fine = cliente.at(riga, "data_fine_esenzione").asDate();
    // Midnight of the start and end dates is taken in the time zone of the sale, so the comparison
    // does not shift with the zone of the machine.
    const QTimeZone fuso = dataVendita.timeZone();
    // Both bounds are strict and stand at the start of their day. For a period from 1 January to
    // 31 December, a sale on 30 December at 23:59 is inside, while one on 31 December at 00:00 or
    // later is outside. A missing date leaves every sale outside.
    const bool dentro = inizio.isValid() && fine.isValid() && inizio.startOfDay(fuso) < dataVendita &&
                        dataVendita < fine.startOfDay(fuso);
    // The period matters only when the exemption code asks for dates; otherwise the customer's
    // flag is enough by itself.
    e.esente = nonSoggetto && (!cliente.at(riga, "flag_data_esenzione").asBoolean() || dentro);
    e.conCodice = !nonSoggetto && !e.codice.isEmpty();
    return e;
}

// Both end days count, unlike in esenzione: a list valid from 1 to 31 March holds on 31 March. A
// list missing either date is not valid on any day.
bool listinoValido(const QVariant& validitaDal, const QVariant& validitaAl, const QDate& giorno) {
    const QDate dal = Campo(validitaDal).asDate();
    const QDate al = Campo(validitaAl).asDate();
    return dal.isValid() && al.isValid() && dal <= giorno && giorno <= al;
}

std::pair<QString, QString> listinoDefault(Connection& db, const QDate& giorno) {
    return scarichi::listinoDefault(db, giorno);
}

// ---- reading --------------------------------------------------------------------------------

RowSet leggiTestata(Connection& db, int id) {
    // The placeholder %1 receives the version column for alias v, and salva later reads it from
    // the row as "versione". The LEFT JOIN keeps sales without a delivery note, with codice_bolla
    // NULL.
    return db.query(SqlDinamico(QStringLiteral("SELECT v.*, d.codice_bolla, %1 FROM vendita_diretta v"
                    " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = v.id_ddt_uscita"
                    " WHERE v.id_vendita_diretta = :id").arg(TipoVenditaDiretta.colonnaVersione("v"))),
                    {{"id", id}});
}

// Reads id -1 only to obtain an empty set with the same columns as a loaded header, then adds the
// single row. This relies on no stored sale having that id.
RowSet testataNuova(Connection& db, int anno) {
    RowSet t = leggiTestata(db, -1);
    t.appendRow();
    // The placeholder key marks the sale as not saved yet; salva and scrivi compare against it to
    // choose between insert and update.
    t.setValue(0, "id_vendita_diretta", ChiaveNuova);
    t.setValue(0, "anno", anno);
    t.setValue(0, "data_ora_vendita", db.adesso());
    for (const char* c : {"sc_maggior_percentuale_su_totale", "sc_maggior_valuta_su_totale"})
        t.setValue(0, c, venditaDecimale(Decimal()));
    return t;
}

// Adds working columns to the stored ones. The typed NULLs give the set columns that can be filled
// in memory but are absent from updateRighe, so they are not saved. The cost joins on the line's
// revision, with -1 standing for a line without one, and stays NULL when there is no cost row.
RowSet leggiRighe(Connection& db, int id) {
    return db.query(
        "SELECT r.*, k.costo_standard_mp, CAST(NULL AS integer) AS id_prelievo_x_vendita,"
        " CAST(NULL AS numeric) AS totale_imponibile_riga, CAST(NULL AS numeric) AS totale_iva_riga,"
        " CAST(NULL AS numeric) AS totale_riga, CAST(NULL AS text) AS apri, CAST(NULL AS text) AS somma_sconti"
        " FROM vendita_diretta_righe r LEFT JOIN costi_x_articolo k ON k.codice_articolo = r.codice_articolo"
        "  AND k.revisione_articolo = coalesce(r.revisione_articolo, -1)"
        " WHERE r.id_vendita_diretta = :id ORDER BY r.numero_riga",
        {{"id", id}});
}

int numeroRigaMassimo(const RowSet& righe) { return scarichi::numeroRigaMassimo(righe); }

// The cost is that of revision -1, the row used for an article without a revision. leggiRighe and
// righePrelievo look up the cost of the actual revision instead.
RowSet leggiArticolo(Connection& db, const QString& codice) {
    return db.query(
        "SELECT a.codice_articolo, a.descrizione_articolo, a.codice_unita_misura, a.codice_iva, a.codice_conto,"
        " a.magazzino_destinazione, k.costo_standard_mp"
        " FROM articoli a LEFT JOIN costi_x_articolo k ON k.codice_articolo = a.codice_articolo"
        "  AND k.revisione_articolo = -1"
        " WHERE a.codice_articolo = :codice",
        {{"codice", codice}});
}

QList<int> revisioniArticolo(Connection& db, const QString& codice) {
    return scarichi::revisioniArticolo(db, codice);
}

// Only order lines in state 0 are returned. The VAT code on the order line wins over that of the
// article, which serves as a fallback, and lines whose article is not found are kept, with NULL in
// the columns taken from the article.
RowSet righeOrdineAperte(Connection& db, int idOrdine) {
    return db.query(
        "SELECT r.numero_riga, r.codice_articolo, r.descrizione_riga, r.codice_unita_misura, r.prezzo_unitario,"
        " r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, r.quantita,"
        " coalesce(r.codice_iva, a.codice_iva) AS codice_iva,"
        " a.codice_conto, a.magazzino_destinazione"
        " FROM ordini_clienti_righe r LEFT JOIN articoli a USING (codice_articolo)"
        " WHERE r.id_ordine_cliente = :ordine AND r.stato_riga = 0 ORDER BY r.numero_riga",
        {{"ordine", idOrdine}});
}

// The rows carry no price or discounts, only what the pick and the article know. The cost follows
// the picked revision, or -1 when there is none.
RowSet righePrelievo(Connection& db, int idPrelievo) {
    return db.query(
        "SELECT p.codice_articolo, p.quantita, p.revisione_articolo, p.sn, a.descrizione_articolo,"
        " a.codice_unita_misura, a.magazzino_destinazione, a.codice_iva, a.codice_conto, k.costo_standard_mp"
        " FROM prelievi_x_vendite_righe p LEFT JOIN articoli a USING (codice_articolo)"
        " LEFT JOIN costi_x_articolo k ON k.codice_articolo = p.codice_articolo"
        "  AND k.revisione_articolo = coalesce(p.revisione_articolo, -1)"
        " WHERE p.id_prelievo_x_vendita = :prelievo ORDER BY p.codice_articolo, p.revisione_articolo, p.sn",
        {{"prelievo", idPrelievo}});
}

// ---- save -----------------------------------------------------------------------------------

void controllaQuantitaEPrezzi(const RowSet& righe) {
    // A quantity of -2 would put two pieces back into stock through a "501" movement.
    for (int r = 0; r < righe.rowCount(); ++r) {
        // A quantity may reach this point as text, so a blank string is recognised before any
        // conversion. NULL, blank, 0 and negative values all end in the same error, which names
        // the line.
        const QVariant quantita = righe.value(r, "quantita");
        const bool vuota = Campo(quantita).isNull() ||
                           (quantita.metaType().id() == QMetaType::QString && quantita.toString().trimmed().isEmpty());
        if (vuota || !(decimale(quantita) > Decimal()))
            throw EKvaValidation(ErroreQuantitaRiga + righe.at(r, "numero_riga").asString());
        // A missing price and a price of 0 are both accepted; only a negative one stops the save.
        const QVariant prezzo = righe.value(r, "prezzo_unitario");
        if (!Campo(prezzo).isNull() && decimale(prezzo).isNegative())
            throw EKvaValidation(ErrorePrezzoRiga + righe.at(r, "numero_riga").asString());
    }
}

// Checks a sale before it is written and throws at the first rule broken, payment first, then the
// lines. It changes nothing, so the caller can correct the data and run it again.
void valida(Connection& db, const RowSet& testata, const RowSet& righe, bool tipoRicevuta, bool fiscali,
            const Pagamento& pagamento) {
    // The choice between paid and unpaid is compulsory only for a receipt-type sale with fiscal
    // receipts in use; in the other cases both flags may be off.
    if (tipoRicevuta && fiscali && !pagamento.pagata && !pagamento.nonPagata)
        throw EKvaValidation(ErroreTipologiaPagamento);
    // A sale marked as paid needs both the amount and the payment method. An amount of 0 passes,
    // because only NULL is refused.
    if (pagamento.pagata && testata.value(0, "corrispettivo_pagato").isNull()) throw EKvaValidation(ErrorePagato);
    if (pagamento.pagata && venditaVuoto(testata, 0, "codice_modalita_pagamento"))
        throw EKvaValidation(ErroreModalita);
    if (righe.isEmpty()) throw EKvaValidation(ErroreNessunaRiga);
    controllaQuantitaEPrezzi(righe);
    // One query fetches the flags for all lines ahead of the loop, instead of one query per line.
    const QHash<QString, FlagArticolo> flag = venditaFlagArticoli(db, righe);
    for (int r = 0; r < righe.rowCount(); ++r) {
        venditaLottoESerial(flag.value(righe.at(r, "codice_articolo").asString()), righe, r);
        if (venditaVuoto(righe, r, "codice_magazzino"))
            throw EKvaValidation(ErroreMagazzinoRiga + righe.at(r, "numero_riga").asString());
    }
    // Refuses a fifth VAT code before anything is written. NULL counts as a code, since it takes a
    // slot of its own when the lines are grouped.
    if (venditaCodiciIvaDistinti(righe) > 4) throw EKvaValidation(ErroreQuattroIva);
}

namespace {

// The sale's movements with the headers they leave empty (each line has its own).
void venditaEliminaMovimenti(Connection& db, int id) {
    // In PostgreSQL both deletes of this statement see the same snapshot, so the movements removed
    // in "tolti" are still visible to NOT EXISTS. The IS DISTINCT FROM test discounts them;
    // without it no header would qualify. It also counts movements with a NULL sale id, so a
    // header shared with another document stays.
    db.exec("WITH tolti AS (DELETE FROM movimenti_magazzino WHERE id_vendita_diretta = :id"
            "  RETURNING id_movimento_interno)"
            " DELETE FROM movimenti_interni i WHERE i.id_movimento_interno IN (SELECT id_movimento_interno FROM tolti)"
            " AND NOT EXISTS (SELECT 1 FROM movimenti_magazzino m WHERE m.id_movimento_interno = i.id_movimento_interno"
            "  AND m.id_vendita_diretta IS DISTINCT FROM :id)",
            {{"id", id}});
}

}  // namespace

// Saves through the document type, passing whether the sale exists, its key and the version it was
// read with, and returns the final key. The actual writing is done by scrivi inside the callback,
// on the document that the type has locked.
int salva(Connection& db, RowSet& testata, RowSet& righe, const OpzioniSalvataggio& opzioni) {
    const auto scriviVendita = [&](const DocumentoBloccato& vendita) {
        return QVariant(scrivi(vendita, testata, righe, opzioni));
    };
    const QVariant id = testata.value(0, "id_vendita_diretta");
    const int salvata = Campo(TipoVenditaDiretta.salvaCopia(db, Campo(id).asInteger() != ChiaveNuova, id,
                                                            testata.value(0, "versione"), scriviVendita))
                            .asInteger();
    // Pending changes are marked as stored only once the save has returned. An exception from it
    // skips both calls, so the rows remain to be written.
    testata.commitUpdates();
    righe.commitUpdates();
    return salvata;
}

// Writes a sale within the transaction of the locked document and returns its key. The steps
// depend on each other: key, header, lines, movements, VAT slots, version.
int scrivi(const DocumentoBloccato& vendita, RowSet& testata, RowSet& righe, const OpzioniSalvataggio& opzioni) {
    Connection& db = vendita.db();
    controllaQuantitaEPrezzi(righe);
    int id = testata.at(0, "id_vendita_diretta").asInteger();
    const bool nuova = id == ChiaveNuova;
    if (nuova) {
        // The key is drawn before the insert because lines, movements and slots all need it. A
        // sequence does not roll back, so a failed save leaves a gap in the ids.
        id = db.scalar<int>("SELECT CAST(nextval('id_vendita_diretta_seq') AS integer)");
        // Only a new receipt-type sale draws a number; saving an existing one keeps the number it
        // has. The counter's name is also the name of the header column that receives it.
        if (opzioni.tipoRicevuta) {
            const QString contatore =
                opzioni.fiscali ? QStringLiteral("numero_ricevuta_fiscale") : QStringLiteral("numero_scontrino");
            const QString risposta =
                KvaDBUtils::GetNextId(db, contatore, testata.at(0, "anno").asInteger()).toString();
            // Skips the first four characters of the reply and reads up to nine after them:
            // "2024000000041" gives "000000041", stored as 41.
            testata.setValue(0, contatore, Campo(risposta.mid(4, 9)).asInteger());
        }
    }
    // The lines keep the placeholder until the commit; the write puts the key in.
    const int chiaveRighe = nuova ? ChiaveNuova : id;
    // Lines added in memory may have no key or a different one, so they are aligned here. Lines
    // that already match are not touched.
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "id_vendita_diretta").isNull() || righe.at(r, "id_vendita_diretta").asInteger() != chiaveRighe)
            righe.setValue(r, "id_vendita_diretta", chiaveRighe);
    // Must come before the header is applied, since the totals and defaults it sets are part of
    // that write.
    venditaScriviTestata(testata, opzioni);
    const QVariantMap chiave{{"id_vendita_diretta", id}};
    // The header goes first because the lines depend on its row, and on a new sale that row does
    // not exist until now. The map puts the real key in place of the placeholder in both writes.
    testata.applyUpdates(db, updateTestata(), chiave);
    righe.applyUpdates(db, updateRighe(), chiave);
    // Also for the invoice kind: a sale turned from receipt to invoice keeps
    // no movement of its own beside those of its delivery note.
    if (!nuova) venditaEliminaMovimenti(db, id);
    // Movements are rebuilt from the current lines rather than adjusted, so a changed quantity or
    // a removed line needs no comparison. This has to follow the deletion above, which would
    // otherwise take the new rows too.
    if (opzioni.tipoRicevuta) venditaScriviMovimenti(db, id, testata, righe);
    venditaScriviSlot(db, id, testata);
    // A drawn key equal to the placeholder would make the stored sale look like a new one at its
    // next save, so the write is abandoned.
    if (id == ChiaveNuova) throw EKvaValidation(ErroreChiaveProvvisoria);
    // Read last, after the slot UPDATE has touched the row once more, so the header in memory
    // carries the version that the next salva will hand in.
    testata.setValue(0, "versione", TipoVenditaDiretta.leggiVersione(db, QVariant(id)));
    return id;
}

// Returns one row per VAT code with its taxable amount and tax after the document surcharges,
// which are shared among the groups. For 100 net at rate 22 and a percentage of -10, totale_ivato
// is 122.00 and sconto1 -12.20, so the gross is 109.80, the taxable amount 90.00 and the tax
// 19.80.
RowSet gruppiIva(Connection& db, int id) {
    // totale_ivato adds amounts rounded line by line, while the surcharge shares start from the
    // unrounded group sum. sconto2 splits the fixed amount by the group's weight: -10 on a
    // document of 200 gives a group of 122 a share of -6.10. A document total of 0 gives 0, which
    // avoids dividing by it.
    RowSet gruppi = db.query(
        "SELECT x.totale_ivato, x.sconto1, x.sconto2, x.codice_iva, x.iva,"
        " CAST(NULL AS numeric) AS totale_imponibile_scontato, CAST(NULL AS numeric) AS totale_iva"
        " FROM (SELECT r.codice_iva, coalesce(ci.iva, 0) AS iva,"
        "   sum(arrotondamentomatematico(s.g * r.quantita))"
        "    + sum(arrotondamentomatematico(s.g * r.quantita * coalesce(ci.iva, 0) / 100)) AS totale_ivato,"
        "   arrotondamentomatematico(round(sum(s.g * r.quantita) + sum(s.g * r.quantita) * coalesce(ci.iva, 0) / 100,"
        "    2) * coalesce(t.sc_maggior_percentuale_su_totale, 0) / 100) AS sconto1,"
        "   CASE WHEN coalesce(t.totale_documento, 0) <> 0"
        "    THEN arrotondamentomatematico((sum(s.g * r.quantita)"
        "     + arrotondamentomatematico(sum(s.g * r.quantita) * coalesce(ci.iva, 0) / 100))"
        "     * coalesce(t.sc_maggior_valuta_su_totale, 0) / t.totale_documento)"
        "    ELSE 0 END AS sconto2"
        "  FROM vendita_diretta_righe r"
        "  LEFT JOIN vendita_diretta t ON t.id_vendita_diretta = r.id_vendita_diretta"
        "  LEFT JOIN codici_iva ci ON ci.codice_iva = r.codice_iva"
        "  CROSS JOIN LATERAL (SELECT get_prezzo_scontato(r.prezzo_unitario, r.sconto_1, r.sconto_2, r.sconto_3,"
        "   r.sconto_4) AS g) s"
        "  WHERE r.id_vendita_diretta = :id"
        "  GROUP BY r.codice_iva, coalesce(ci.iva, 0), t.sc_maggior_valuta_su_totale, t.totale_documento,"
        "   t.sc_maggior_percentuale_su_totale) x"
        " ORDER BY x.codice_iva NULLS LAST",
        {{"id", id}});
    for (int g = 0; g < gruppi.rowCount(); ++g) {
        const Decimal aliquota = decimale(gruppi.value(g, "iva"));
        // The surcharges are added with their own sign, so a negative value is a discount and a
        // positive one an increase.
        const Decimal lordo = RoundTo2Decimals(RoundTo2Decimals(decimale(gruppi.value(g, "sconto1"))) +
                                               decimale(gruppi.value(g, "totale_ivato")) +
                                               decimale(gruppi.value(g, "sconto2")));
        // lordo / (1 + iva / 100), rounded once to two decimals half away from zero
        const Decimal imponibile = (lordo * Decimal(100)).divide(Decimal(100) + aliquota, 2);
        // Tax is worked out from the rounded taxable amount, not as the remainder of the gross, so
        // the two need not add up to it exactly. A gross of 0.03 at rate 22 gives 0.02 taxable and
        // 0.00 tax.
        gruppi.setValue(g, "totale_imponibile_scontato", venditaDecimale(imponibile));
        gruppi.setValue(g, "totale_iva",
                        venditaDecimale(RoundTo2Decimals((aliquota * imponibile).divide(Decimal(100), 12))));
    }
    return gruppi;
}

// Adds up figures already rounded per group, so the receipt totals agree with the VAT slots to the
// cent. It expects the rows of gruppiIva.
TotaliRicevuta totaliRicevuta(const RowSet& gruppi) {
    TotaliRicevuta t;
    for (int g = 0; g < gruppi.rowCount(); ++g) {
        t.imponibile += decimale(gruppi.value(g, "totale_imponibile_scontato"));
        t.iva += decimale(gruppi.value(g, "totale_iva"));
    }
    return t;
}

// Movements go first, while the sale id that identifies them still has its row. The veto on sales
// with a delivery note is declared in TipoVenditaDiretta and not tested again here.
void elimina(const DocumentoBloccato& documento) {
    Connection& db = documento.db();
    const int id = Campo(documento.id()).asInteger();
    venditaEliminaMovimenti(db, id);
    // Lines go by cascade.
    db.exec("DELETE FROM vendita_diretta WHERE id_vendita_diretta = :id", {{"id", id}});
}

// Changes the header in memory only; the link reaches the table at the next save. If the sale had
// a receipt number, that number and the payment data are cleared, as the delivery note takes over.
// Without a number the payment fields stay as they are.
void collegaDDT(RowSet& testata, int idDDT) {
    testata.setValue(0, "id_ddt_uscita", idDDT);
    if (testata.value(0, "numero_ricevuta_fiscale").isNull() && testata.value(0, "numero_scontrino").isNull())
        return;
    for (const char* c : {"numero_ricevuta_fiscale", "numero_scontrino", "corrispettivo_pagato",
                          "codice_modalita_pagamento"})
        testata.setValue(0, c, QVariant());
}

// Should several sales point to the same note, the one with the lowest id is returned, so the
// answer is the same on each call.
std::optional<int> venditaDelDDT(Connection& db, int idDDT) {
    const RowSet rs = db.query("SELECT id_vendita_diretta FROM vendita_diretta WHERE id_ddt_uscita = :ddt"
                               " ORDER BY id_vendita_diretta LIMIT 1",
                               {{"ddt", idDDT}});
    if (rs.isEmpty()) return std::nullopt;
    return rs.at(0, "id_vendita_diretta").asInteger();
}

// An empty list returns before a unit of work is opened. Otherwise one UPDATE marks all the picks
// together, and repeated ids do no harm.
void segnaPrelieviEseguiti(Connection& db, const QList<int>& prelievi) {
    if (prelievi.isEmpty()) return;
    QVariantList ids;
    for (int p : prelievi) ids << p;
    UnitOfWork uow(db);
    db.exec("UPDATE prelievi_x_vendite SET eseguita = true WHERE id_prelievo_x_vendita = ANY(:ids)", {{"ids", ids}});
    uow.commit();
}

// The computed surcharge travels as a parameter and comes back as a column, so the print finds it
// in the same row as the header. The cast gives the bare parameter a numeric type.
RowSet testataStampa(Connection& db, int id, const Decimal& calcoloScontiMaggiorazioni) {
    return db.query("SELECT v.*, d.codice_bolla, CAST(:calcolo AS numeric) AS calcolo_totale_sconti_magg"
                    " FROM vendita_diretta v LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = v.id_ddt_uscita"
                    " WHERE v.id_vendita_diretta = :id",
                    {{"id", id}, {"calcolo", venditaDecimale(calcoloScontiMaggiorazioni)}});
}

// ---- hand-over to a delivery note -----------------------------------------------------------

void verificaPerDDT(Connection& db, const RowSet& testata, const RowSet& righe) {
    // A sale can do without a customer but a delivery note cannot, so this is checked first and
    // the query below can rely on a code.
    if (venditaVuoto(testata, 0, "codice_soggetto")) throw EKvaValidation(ErroreCliente);
    if (righe.isEmpty()) throw EKvaValidation(ErroreNessunaRiga);
    // Payment terms are read from the customer's record, not from the sale. A code with no
    // matching record fails with the same error as a record without terms.
    const RowSet termini = db.query(
        "SELECT codice_termine_pagamento FROM clienti_fornitori WHERE codice_soggetto = :codice",
        {{"codice", testata.at(0, "codice_soggetto").asString().trimmed()}});
    if (termini.isEmpty() || venditaVuoto(termini, 0, "codice_termine_pagamento"))
        throw EKvaValidation(ErroreTerminiPagamento);
    // The warehouse, lot and serial rules of valida are repeated here on the lines given, with a
    // warehouse error that does not name the line.
    const QHash<QString, FlagArticolo> flag = venditaFlagArticoli(db, righe);
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (venditaVuoto(righe, r, "codice_magazzino")) throw EKvaValidation(ErroreMagazzino);
        venditaLottoESerial(flag.value(righe.at(r, "codice_articolo").asString()), righe, r);
    }
}

// Fills a new delivery note from the sale through the interface only, so nothing is written here
// directly. The note is opened first, then its header is filled, then the lines are inserted, and
// the prefilled fields are locked at the end.
void preparaDDT(IPrecompilazioneDDT& ddt, const RowSet& testata, const RowSet& righe) {
    const QString cliente = testata.at(0, "codice_soggetto").asString().trimmed();
    const QDate data = testata.at(0, "data_ora_vendita").asDateTime().date();
    ddt.NuovoDDT();
    ddt.ImpostaCampoTestata("codice_causale", CausaleVendita);
    ddt.ImpostaCampoTestata("codice_soggetto", cliente);
    ddt.ImpostaIntestatario(cliente);
    ddt.ImpostaCampoTestata("data_bolla", data);
    // The year comes from the date of the sale, not from today, so a December sale handed over in
    // January keeps its own year.
    ddt.ImpostaCampoTestata("anno", QString::number(data.year()));
    ddt.ImpostaCampoTestata("sc_maggior_valuta_su_totale",
                            venditaDecimale(decimale(testata.value(0, "sc_maggior_valuta_su_totale"))));
    ddt.ImpostaCampoTestata("sc_maggior_percentuale_su_totale",
                            venditaDecimale(decimale(testata.value(0, "sc_maggior_percentuale_su_totale"))));
    ddt.CaricaRigheInCorso();
    // immagine_riga is the working table's 0 for every row with a position:
    // the position is what makes the row one of this hand-over.
    for (int r = 0; r < righe.rowCount(); ++r)
        ddt.InserisciRigaInCorso({{"riga", r + 1},
                                  {"codice_articolo", righe.value(r, "codice_articolo")},
                                  {"descrizione_riga", righe.value(r, "descrizione_riga")},
                                  {"revisione_articolo", venditaNullabile(righe.value(r, "revisione_articolo"))},
                                  {"codice_unita_misura", venditaNullabile(righe.value(r, "codice_unita_misura"))},
                                  {"quantita", venditaDecimale(decimale(righe.value(r, "quantita")))},
                                  {"prezzo_listino", venditaDecimale(decimale(righe.value(r, "prezzo_unitario")))},
                                  {"sconto_1", venditaDecimale(decimale(righe.value(r, "sconto_1")))},
                                  {"sconto_2", venditaDecimale(decimale(righe.value(r, "sconto_2")))},
                                  {"sconto_3", venditaDecimale(decimale(righe.value(r, "sconto_3")))},
                                  {"sconto_4", venditaDecimale(decimale(righe.value(r, "sconto_4")))},
                                  {"magazzino_provenienza", venditaNullabile(righe.value(r, "codice_magazzino"))},
                                  {"id_packing", QVariant()},
                                  {"posizione_riga_aggiuntiva", ddt.NuovaPosizioneRiga()}});
    ddt.CaricaRigheInCorso();
    ddt.BloccaCampiPrecompilati();
}

// ---- statements -----------------------------------------------------------------------------

const UpdateSql& updateTestata() {
    // Parameters take the names of the header columns, so a new stored column has to be added to
    // the insert list, its values and the update alike. Columns that leggiTestata merely joins or
    // computes, such as codice_bolla, are left out. The OLD_ key finds the row by the value it had
    // before the change.
    static const UpdateSql sql{
        "INSERT INTO vendita_diretta (id_vendita_diretta, data_ora_vendita, anno, numero_ricevuta_fiscale,"
        " numero_scontrino, id_ddt_uscita, codice_soggetto, nome_soggetto, indirizzo, cap, citta, provincia, stato,"
        " prefisso_piva, partita_iva, codice_fiscale, telefono, fax, corrispettivo_pagato, codice_modalita_pagamento,"
        " sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale, totale_sconti_maggiorazioni,"
        " totale_documento, imponibile1, imponibile2, imponibile3, imponibile4, iva1, iva2, iva3, iva4,"
        " percentuale_iva1, percentuale_iva2, percentuale_iva3, percentuale_iva4, importo_iva1, importo_iva2,"
        " importo_iva3, importo_iva4) VALUES"
        " (:id_vendita_diretta, :data_ora_vendita, :anno, :numero_ricevuta_fiscale, :numero_scontrino,"
        " :id_ddt_uscita, :codice_soggetto, :nome_soggetto, :indirizzo, :cap, :citta, :provincia, :stato,"
        " :prefisso_piva, :partita_iva, :codice_fiscale, :telefono, :fax, :corrispettivo_pagato,"
        " :codice_modalita_pagamento, :sc_maggior_percentuale_su_totale, :sc_maggior_valuta_su_totale,"
        " :totale_sconti_maggiorazioni, :totale_documento, :imponibile1, :imponibile2, :imponibile3, :imponibile4,"
        " :iva1, :iva2, :iva3, :iva4, :percentuale_iva1, :percentuale_iva2, :percentuale_iva3, :percentuale_iva4,"
        " :importo_iva1, :importo_iva2, :importo_iva3, :importo_iva4)",
        "UPDATE vendita_diretta SET id_vendita_diretta = :id_vendita_diretta, data_ora_vendita = :data_ora_vendita,"
        " anno = :anno, numero_ricevuta_fiscale = :numero_ricevuta_fiscale, numero_scontrino = :numero_scontrino,"
        " id_ddt_uscita = :id_ddt_uscita, codice_soggetto = :codice_soggetto, nome_soggetto = :nome_soggetto,"
        " indirizzo = :indirizzo, cap = :cap, citta = :citta, provincia = :provincia, stato = :stato,"
        " prefisso_piva = :prefisso_piva, partita_iva = :partita_iva, codice_fiscale = :codice_fiscale,"
        " telefono = :telefono, fax = :fax, corrispettivo_pagato = :corrispettivo_pagato,"
        " codice_modalita_pagamento = :codice_modalita_pagamento,"
        " sc_maggior_percentuale_su_totale = :sc_maggior_percentuale_su_totale,"
        " sc_maggior_valuta_su_totale = :sc_maggior_valuta_su_totale,"
        " totale_sconti_maggiorazioni = :totale_sconti_maggiorazioni, totale_documento = :totale_documento,"
        " imponibile1 = :imponibile1, imponibile2 = :imponibile2, imponibile3 = :imponibile3,"
        " imponibile4 = :imponibile4, iva1 = :iva1, iva2 = :iva2, iva3 = :iva3, iva4 = :iva4,"
        " percentuale_iva1 = :percentuale_iva1, percentuale_iva2 = :percentuale_iva2,"
        " percentuale_iva3 = :percentuale_iva3, percentuale_iva4 = :percentuale_iva4,"
        " importo_iva1 = :importo_iva1, importo_iva2 = :importo_iva2, importo_iva3 = :importo_iva3,"
        " importo_iva4 = :importo_iva4"
        " WHERE id_vendita_diretta = :OLD_id_vendita_diretta",
        "DELETE FROM vendita_diretta WHERE id_vendita_diretta = :OLD_id_vendita_diretta"};
    return sql;
}

const UpdateSql& updateRighe() {
    // Discounts left NULL are stored as 0, and the cast gives the NULL parameter a type that
    // coalesce can use. Since the WHERE uses the OLD_ line number, a renumbered line still finds
    // its own row.
    static const UpdateSql sql{
        "INSERT INTO vendita_diretta_righe (id_vendita_diretta, numero_riga, codice_articolo, revisione_articolo,"
        " descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,"
        " codice_iva, codice_conto, id_lotto_materiale, sn, codice_magazzino) VALUES"
        " (:id_vendita_diretta, :numero_riga, :codice_articolo, :revisione_articolo, :descrizione_riga,"
        " :codice_unita_misura, :quantita, :prezzo_unitario, coalesce(CAST(:sconto_1 AS numeric), 0),"
        " coalesce(CAST(:sconto_2 AS numeric), 0), coalesce(CAST(:sconto_3 AS numeric), 0),"
        " coalesce(CAST(:sconto_4 AS numeric), 0), :codice_iva, :codice_conto, :id_lotto_materiale, :sn,"
        " :codice_magazzino)",
        "UPDATE vendita_diretta_righe SET id_vendita_diretta = :id_vendita_diretta, numero_riga = :numero_riga,"
        " codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
        " descrizione_riga = :descrizione_riga, codice_unita_misura = :codice_unita_misura, quantita = :quantita,"
        " prezzo_unitario = :prezzo_unitario, sconto_1 = coalesce(CAST(:sconto_1 AS numeric), 0),"
        " sconto_2 = coalesce(CAST(:sconto_2 AS numeric), 0), sconto_3 = coalesce(CAST(:sconto_3 AS numeric), 0),"
        " sconto_4 = coalesce(CAST(:sconto_4 AS numeric), 0), codice_iva = :codice_iva,"
        " codice_conto = :codice_conto, id_lotto_materiale = :id_lotto_materiale, sn = :sn,"
        " codice_magazzino = :codice_magazzino"
        " WHERE id_vendita_diretta = :OLD_id_vendita_diretta AND numero_riga = :OLD_numero_riga",
        "DELETE FROM vendita_diretta_righe WHERE id_vendita_diretta = :OLD_id_vendita_diretta"
        " AND numero_riga = :OLD_numero_riga"};
    return sql;
}

}  // namespace vendita_diretta
