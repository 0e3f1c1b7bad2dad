/*
 * Carries a work list of customer order rows through fulfilment: it checks the list, writes
 * service rows back to their orders, puts goods on picking lists and prefills a delivery note
 * through IPrecompilazioneDDT. The list is a RowSet laid out by NuovaListaEvasione, and its
 * bene_materiale flag decides whether a record takes the service path or the picking path. The
 * Verifica functions are not called by the writers, so a caller runs them first. Service rows are
 * locked and compared with what the list read before they are written, and those locks last until
 * the transaction ends, so a step belongs inside one transaction. Steps that write collect their
 * results as pairs and put them into the list once the database work has succeeded.
 */
#include "sales/evasione/AzioniEvasione.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shared_units/KvaDBUtils.h"
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace evasione {

// azioniBloccaServizi takes the guard of each order in the name of this command before it touches
// the order's service rows.
const ComandoDocumento EvadiRigheServizio(ordini::TipoOrdineCliente, QStringLiteral("Evadi righe di servizio"));

// The parameters come order first but the text names the row first, so the arg calls run the other
// way round: order 120, row 7 reads "la riga 7 dell'ordine 120".
QString MessaggioRigaEvasaAltrove(int idOrdine, int numeroRiga) {
    return QString("Errore: la riga %1 dell'ordine %2 è già stata evasa o modificata da un'altra postazione:"
                   " ricaricare gli ordini da evadere")
        .arg(numeroRiga)
        .arg(idOrdine);
}

// The last arg call passes both quantities together, so %3 and %4 are filled in one pass: `ora` is
// what the database holds now, `letta` what the work list had read.
QString MessaggioQuantitaCambiata(int idOrdine, int numeroRiga, const Decimal& ora, const Decimal& letta) {
    return QString("Errore: la quantità della riga %1 dell'ordine %2 è stata cambiata da un'altra postazione"
                   " (ora %3, letta %4): ricaricare gli ordini da evadere")
        .arg(numeroRiga)
        .arg(idOrdine)
        .arg(ora.normalized().toString(), letta.normalized().toString());
}

namespace {

// (record, new value) pairs applied to the work list only once every write of
// the step has gone through, so a failed step leaves the list as it was.
using AzioniModifiche = std::vector<std::pair<int, QVariant>>;

// An empty value (NULL or blank text) counts as 0.
Decimal azioniDecimale(const RowSet& lista, int r, const QString& colonna) {
    const QVariant v = lista.value(r, colonna);
    if (v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())) return {};
    return Campo(v).asDecimal();
}

// Wraps the number for binding, so a blank quantity or discount is written as 0 and not as NULL;
// azioniValoreONull is the counterpart for columns where blank must stay NULL.
QVariant azioniDecimaleVariant(const RowSet& lista, int r, const QString& colonna) {
    return QVariant::fromValue(azioniDecimale(lista, r, colonna));
}

// Blank text binds NULL (codes with a foreign key).
QVariant azioniTestoONull(const QString& testo) {
    return testo.trimmed().isEmpty() ? QVariant() : QVariant(testo);
}

// Blank text becomes NULL, while any other value goes through untouched, with its own type and its
// surrounding spaces. Serials, codes and units are bound this way.
QVariant azioniValoreONull(const RowSet& lista, int r, const QString& colonna) {
    const QVariant v = lista.value(r, colonna);
    if (v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())) return {};
    return v;
}

// Reads the flag stored in the list record. azioniRigheDDT does not use it: it asks the articoli
// table instead, so the two answers can differ if the article changed after the list was filled.
bool azioniMateriale(const RowSet& lista, int r) { return lista.at(r, "bene_materiale").asBoolean(); }

int azioniIntero(const RowSet& lista, int r, const QString& colonna) { return lista.at(r, colonna).asInteger(); }

// Distinct codes in order of first appearance, records without a code left out: A, B, A and an
// empty code give A, B.
QStringList azioniArticoli(const RowSet& lista) {
    QStringList codici;
    for (int r = 0; r < lista.rowCount(); ++r) {
        const QString c = lista.at(r, "codice_articolo").asString();
        if (!c.isEmpty() && !codici.contains(c)) codici << c;
    }
    return codici;
}

// The articles of the list whose flag (tracciabile or bene_materiale) is true.
QStringList azioniArticoliCon(Connection& db, const RowSet& lista, const QString& colonna) {
    // `colonna` has to be one of the two columns selected below. With no codes there is nothing to
    // ask, and the query is skipped.
    const QStringList codici = azioniArticoli(lista);
    if (codici.isEmpty()) return {};
    // A NULL flag gets a default for each column: an article not marked is untracked and counts as
    // goods. A code missing from articoli gives no row, so it is in neither result.
    const RowSet a = db.query("SELECT codice_articolo, COALESCE(tracciabile, false) AS tracciabile,"
                              " COALESCE(bene_materiale, true) AS bene_materiale"
                              " FROM articoli WHERE codice_articolo = ANY(:c)",
                              {{"c", codici}});
    QStringList con;
    for (int r = 0; r < a.rowCount(); ++r)
        if (a.at(r, colonna).asBoolean()) con << a.at(r, "codice_articolo").asString();
    return con;
}

// `toccate` is the number of rows an UPDATE hit, or 0 or 1 from the lookup in azioniBloccaServizi.
// Anything but 1 stops the step with an exception, which leaves the caller to roll back what was
// already written.
void azioniRichiediUnaRiga(int toccate, int idOrdine, int numeroRiga) {
    if (toccate != 1)
        throw EKvaValidation(
            QString("Errore: la riga %1 dell'ordine %2 non esiste più").arg(numeroRiga).arg(idOrdine));
}

// Before a service row is written: their orders locked (several in one
// statement, in key order, so two runs never wait on each other in a
// circle), the command's guard on each, then the rows read again in a
// statement of their own under their lock, and each compared with what the
// list read. The first difference refuses the run.
void azioniBloccaServizi(Connection& db, const RowSet& lista) {
    // The set gives each order once and in ascending order, for the locks; the two lists below
    // keep one entry per service record and must stay in step, since entry i of both together
    // names one order row.
    std::set<int> ordini;
    QVariantList idOrdini, numeri;
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (azioniMateriale(lista, r)) continue;
        ordini.insert(azioniIntero(lista, r, "id_ordine_cliente"));
        idOrdini << azioniIntero(lista, r, "id_ordine_cliente");
        numeri << azioniIntero(lista, r, "numero_riga");
    }
    // A list of goods alone takes no lock at all.
    if (ordini.empty()) return;
    db.query("SELECT id_ordine_cliente FROM ordini_clienti WHERE id_ordine_cliente = ANY(CAST(:ordini AS integer[]))"
             " ORDER BY id_ordine_cliente FOR UPDATE",
             {{"ordini", QVariantList(ordini.begin(), ordini.end())}});
    for (int id : ordini) EvadiRigheServizio.bloccaSenzaCopia(db, id);
    // The two arrays are paired by position: orders 10, 10, 12 with rows 1, 3, 2 select 10/1, 10/3
    // and 12/2. Being a separate statement matters under read committed isolation: it starts after
    // the order locks were granted, so it sees what a session that held them has committed.
    const RowSet lette = db.query("SELECT r.id_ordine_cliente, r.numero_riga, r.quantita, r.stato_riga"
                                  " FROM ordini_clienti_righe r"
                                  " JOIN unnest(CAST(:ordini AS integer[]), CAST(:righe AS integer[])) AS l(ordine, riga)"
                                  "   ON r.id_ordine_cliente = l.ordine AND r.numero_riga = l.riga"
                                  " ORDER BY r.id_ordine_cliente, r.numero_riga FOR UPDATE OF r",
                                  {{"ordini", idOrdini}, {"righe", numeri}});
    // Maps (order, row number) to the position in `lette`, since the rows come back in key order
    // and not in the order of the list, and a deleted row does not come back at all.
    QHash<std::pair<int, int>, int> indice;
    for (int i = 0; i < lette.rowCount(); ++i)
        indice.insert({lette.at(i, "id_ordine_cliente").asInteger(), lette.at(i, "numero_riga").asInteger()}, i);
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (azioniMateriale(lista, r)) continue;
        const int id = azioniIntero(lista, r, "id_ordine_cliente");
        const int riga = azioniIntero(lista, r, "numero_riga");
        // A row that was not found gives -1 and is refused on the next line, before `i` is used to
        // read from `lette`.
        const int i = indice.value({id, riga}, -1);
        azioniRichiediUnaRiga(i < 0 ? 0 : 1, id, riga);
        // The state is compared before the quantity, so a row that was both closed and changed
        // elsewhere is reported as already fulfilled.
        if (!valori::uguali(lette.value(i, "stato_riga"), lista.value(r, "stato_riga")))
            throw EKvaValidation(MessaggioRigaEvasaAltrove(id, riga));
        // Numeric comparison with blank as 0 on both sides: a NULL quantity in the database and a
        // blank one in the list count as equal.
        const Decimal ora = azioniDecimale(lette, i, "quantita");
        const Decimal letta = azioniDecimale(lista, r, "quantita");
        if (ora != letta) throw EKvaValidation(MessaggioQuantitaCambiata(id, riga, ora, letta));
    }
}

// Fulfils the service records; returns the new numero_riga of the split ones.
AzioniModifiche azioniEvadiServizi(Connection& db, const RowSet& lista, const QDate& dataEvasione) {
    // This has to come before the first write: the split below computes the remainder from the
    // quantity in the list, which is correct only because it has just been compared with the
    // locked row.
    azioniBloccaServizi(db, lista);
    AzioniModifiche rinumerate;
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (azioniMateriale(lista, r)) continue;
        const int id = azioniIntero(lista, r, "id_ordine_cliente");
        const int riga = azioniIntero(lista, r, "numero_riga");
        const QString magazzino = lista.at(r, "magazzino_prelievo").asString();
        const Decimal quantita = azioniDecimale(lista, r, "quantita");
        const Decimal qtaEvasa = azioniDecimale(lista, r, "qta_evasa");
        // Partial fulfilment splits the row, anything else closes it. With 10 ordered and 4
        // fulfilled, the old row keeps 6 and a new one takes 4; with 10 or 12 fulfilled, the row
        // itself is closed with that quantity. Only a split yields a new number for the list.
        if (quantita > qtaEvasa)
            rinumerate.emplace_back(r, DividiRigaOrdine(db, id, riga, magazzino, quantita, qtaEvasa, dataEvasione));
        else
            ChiudiRigaOrdine(db, id, riga, qtaEvasa, magazzino, dataEvasione);
    }
    return rinumerate;
}

// The pairs hold record positions, so no record may be deleted or moved between collecting them
// and this call; RimuoviServiziEvasi therefore has to run afterwards.
void azioniApplica(RowSet& lista, const AzioniModifiche& modifiche, const QString& colonna) {
    for (const auto& [r, valore] : modifiche) lista.setValue(r, colonna, valore);
}

// The sort key of CreaPickingList: order, destination serial (none first), causal.
using AzioniChiavePicking = std::tuple<int, bool, int, QString>;
AzioniChiavePicking azioniChiavePicking(const RowSet& lista, int r) {
    // false sorts before true, so within an order the records without a destination serial come
    // first. The 0 merely fills the slot: the flag ahead of it already separates a missing serial
    // from a real serial 0.
    const QVariant seriale = azioniValoreONull(lista, r, "seriale_indirizzo_destinazione");
    return {azioniIntero(lista, r, "id_ordine_cliente"), !seriale.isNull(),
            seriale.isNull() ? 0 : Campo(seriale).asInteger(), lista.at(r, "precarico_causale").asString()};
}

// What makes a new list: customer, destination serial, causal.
using AzioniGruppoPicking = std::tuple<QString, QString, QString>;
// The order is not part of the group, so neighbouring orders of one customer with the same
// destination and causal share a list.
AzioniGruppoPicking azioniGruppoPicking(const RowSet& lista, int r) {
    return {lista.at(r, "codice_soggetto").asString(), lista.at(r, "seriale_indirizzo_destinazione").asString(),
            lista.at(r, "precarico_causale").asString()};
}

// The header is inserted before any of its rows, and as not yet executed; the id is returned for
// azioniRigaPicking to attach the rows to.
int azioniNuovaPickingList(Connection& db) {
    const int id = KvaDBUtils::GetNextId(db, "id_picking_list", 0).toInt();
    db.exec("INSERT INTO picking_list (id_picking_list, data_e_ora_creazione, eseguita) VALUES (:id, now(), false)",
            {{"id", id}});
    return id;
}

void azioniRigaPicking(Connection& db, const RowSet& lista, int r, int id) {
    // The quantity to pick is qta_evasa, what is being fulfilled now, not the ordered quantity.
    // The supplier order stays NULL because these rows come from customer orders.
    db.exec("INSERT INTO picking_list_righe (id_picking_list, id_ordine_cliente, rif_riga, id_ordine_fornitore,"
            " codice_articolo, quantita_da_prelevare, codice_soggetto, revisione_articolo, precarico_causale)"
            " VALUES (:id, :ordine, :rif, NULL, :articolo, :qta, :soggetto, :revisione, :causale)",
            {{"id", id},
             {"ordine", lista.value(r, "id_ordine_cliente")},
             {"rif", azioniValoreONull(lista, r, "rif_riga")},
             {"articolo", azioniValoreONull(lista, r, "codice_articolo")},
             {"qta", azioniDecimaleVariant(lista, r, "qta_evasa")},
             {"soggetto", azioniValoreONull(lista, r, "codice_soggetto")},
             {"revisione", azioniValoreONull(lista, r, "revisione_articolo")},
             {"causale", azioniValoreONull(lista, r, "precarico_causale")}});
}

// Writes the lists; returns the picking_list of each record put on one.
AzioniModifiche azioniCreaPickingList(Connection& db, const RowSet& lista) {
    // Positions are sorted, not the records: the list keeps its order on screen and the pairs
    // returned still point at the right records. The stable sort leaves records with equal keys in
    // list order.
    std::vector<int> ordine(size_t(lista.rowCount()));
    for (int r = 0; r < lista.rowCount(); ++r) ordine[size_t(r)] = r;
    std::stable_sort(ordine.begin(), ordine.end(), [&lista](int a, int b) {
        return azioniChiavePicking(lista, a) < azioniChiavePicking(lista, b);
    });
    AzioniModifiche assegnate;
    bool primo = true;
    AzioniGruppoPicking ultimo;
    int id = 0;
    for (int r : ordine) {
        // Services and records with nothing to fulfil are passed over before the group is looked
        // at, so they neither open a list nor break one in two.
        if (!azioniMateriale(lista, r) || azioniDecimale(lista, r, "qta_evasa") <= Decimal(0)) continue;
        const AzioniGruppoPicking gruppo = azioniGruppoPicking(lista, r);
        // The group is compared with the previous one only, and the order number leads the sort.
        // Orders 10 and 11 of customer A followed by 12 of B make two lists; 10 of A, 11 of B and
        // 12 of A make three.
        if (primo || gruppo != ultimo) {
            id = azioniNuovaPickingList(db);
            ultimo = gruppo;
            primo = false;
        }
        azioniRigaPicking(db, lista, r, id);
        assegnate.emplace_back(r, id);
    }
    return assegnate;
}

struct AzioniIndirizzo {
    bool trovato = false;
    QString nome, indirizzo, cap, citta, provincia, stato, partitaIva;
    QVariant modalita, termine;
};

// The join needs both the customer flag and an address flagged as fiscal. Without such an address
// the whole result stays empty, including name, VAT number and payment codes. If several are
// flagged, the lowest serial wins.
AzioniIndirizzo azioniIndirizzoFiscale(Connection& db, const QString& cliente) {
    const RowSet s = db.query("SELECT s.nome_soggetto, i.indirizzo, i.cap, i.citta, i.provincia, i.stato,"
                              " s.partita_iva, s.codice_modalita_pagamento, s.codice_termine_pagamento"
                              " FROM clienti_fornitori s JOIN clienti_fornitori_indirizzi i"
                              "   ON i.codice_soggetto = s.codice_soggetto AND i.flag_indirizzo_fiscale"
                              " WHERE s.codice_soggetto = :c AND s.cliente"
                              " ORDER BY i.seriale_indirizzi LIMIT 1",
                              {{"c", cliente}});
    AzioniIndirizzo a;
    if (s.isEmpty()) return a;
    a = {true,
         s.at(0, "nome_soggetto").asString(),
         s.at(0, "indirizzo").asString(),
         s.at(0, "cap").asString(),
         s.at(0, "citta").asString(),
         s.at(0, "provincia").asString(),
         s.at(0, "stato").asString(),
         s.at(0, "partita_iva").asString(),
         s.value(0, "codice_modalita_pagamento"),
         s.value(0, "codice_termine_pagamento")};
    return a;
}

// An address is identified by subject and serial together. If either is missing, or no such
// address exists, `trovata` keeps its default and callers treat the destination as absent.
DestinazioneDDT azioniDestinazione(Connection& db, const QString& soggetto, const QVariant& seriale) {
    DestinazioneDDT d;
    if (seriale.isNull() || soggetto.isEmpty()) return d;
    const RowSet s = db.query("SELECT s.nome_soggetto, i.indirizzo, i.cap, i.citta, i.provincia, i.stato"
                              " FROM clienti_fornitori_indirizzi i"
                              " JOIN clienti_fornitori s ON s.codice_soggetto = i.codice_soggetto"
                              " WHERE i.codice_soggetto = :s AND i.seriale_indirizzi = :n",
                              {{"s", soggetto}, {"n", seriale}});
    if (s.isEmpty()) return d;
    d.trovata = true;
    d.nome = s.at(0, "nome_soggetto").asString();
    d.indirizzo = s.at(0, "indirizzo").asString();
    d.cap = s.at(0, "cap").asString();
    d.citta = s.at(0, "citta").asString();
    d.provincia = s.at(0, "provincia").asString();
    d.stato = s.at(0, "stato").asString();
    return d;
}

// All six fields are written in either case: a destination that was not found sets them to NULL,
// so nothing from an earlier destination stays in the header.
void azioniScriviDestinazione(IPrecompilazioneDDT& ddt, const DestinazioneDDT& d) {
    const std::pair<const char*, QString> campi[] = {
        {"nome_destinatario", d.nome},           {"indirizzo_destinatario", d.indirizzo},
        {"cap_destinatario", d.cap},             {"citta_destinatario", d.citta},
        {"provincia_destinatario", d.provincia}, {"stato_destinatario", d.stato}};
    for (const auto& [campo, valore] : campi)
        ddt.ImpostaCampoTestata(campo, d.trovata ? azioniTestoONull(valore) : QVariant());
}

void azioniRigheDDT(Connection& db, IPrecompilazioneDDT& ddt, const RowSet& lista) {
    // Goods are recognised from the articoli table, so a record whose code is empty or unknown
    // there gets no line on the note.
    const QStringList materiali = azioniArticoliCon(db, lista, "bene_materiale");
    int n = 1;
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!materiali.contains(lista.at(r, "codice_articolo").asString())) continue;
        // The price is rounded to four decimals before it goes on the note; quantity and discounts
        // are passed as they are.
        const Decimal prezzo = RoundTo4Decimals(azioniDecimale(lista, r, "prezzo_unitario"));
        // id_ddt_uscita stays NULL: the window lists the working rows of no
        // note or of its own, and the table holds only the new note's.
        ddt.InserisciRigaInCorso({{"riga", n},
                                  {"codice_articolo", lista.value(r, "codice_articolo")},
                                  {"codice_unita_misura", azioniValoreONull(lista, r, "codice_unita_misura")},
                                  {"revisione_articolo", azioniValoreONull(lista, r, "revisione_articolo")},
                                  {"quantita", azioniDecimaleVariant(lista, r, "qta_evasa")},
                                  {"prezzo_listino", QVariant::fromValue(prezzo)},
                                  {"magazzino_provenienza", azioniValoreONull(lista, r, "magazzino_prelievo")},
                                  {"descrizione_riga", lista.value(r, "descrizione_riga")},
                                  {"id_ordine_cliente", lista.value(r, "id_ordine_cliente")},
                                  {"id_ordine_fornitore", QVariant()},
                                  {"ordine_cliente_numero_riga", lista.value(r, "numero_riga")},
                                  {"ordine_fornitore_numero_riga", QVariant()},
                                  {"sconto_1", azioniDecimaleVariant(lista, r, "sconto_1")},
                                  {"sconto_2", azioniDecimaleVariant(lista, r, "sconto_2")},
                                  {"sconto_3", azioniDecimaleVariant(lista, r, "sconto_3")},
                                  {"sconto_4", azioniDecimaleVariant(lista, r, "sconto_4")},
                                  {"id_packing", QVariant()},
                                  {"posizione_riga_aggiuntiva", n},
                                  {"origine_riga", OrigineRigaDaEvasioneOrdine}});
        ++n;
    }
}

// Steps up to the working rows; returns whether the note goes to another destination.
bool azioniPreparaDDT(Connection& db, IPrecompilazioneDDT& ddt, const RowSet& lista, const QDate& dataEvasione,
                      DestinazioneDDT& d) {
    ddt.NuovoDDT();
    // The header is taken from the first record, so the list must not be empty, which
    // PreparaDDTUscita ensures. The record can speak for the others on customer, destination
    // serial and causal when VerificaUnicoDDT has passed.
    const QString cliente = lista.at(0, "codice_soggetto").asString();
    const QString causale = lista.at(0, "precarico_causale").asString();
    QString codiceDestinazione = lista.at(0, "codice_soggetto_destinazione").asString();
    // No separate destination subject means the goods go to the customer, and the serial is then
    // looked up among the customer's own addresses.
    if (codiceDestinazione.isEmpty()) codiceDestinazione = cliente;
    const QVariant seriale = azioniValoreONull(lista, 0, "seriale_indirizzo_destinazione");
    d = ImpostaTestataDDT(db, ddt, cliente, seriale, causale, codiceDestinazione, dataEvasione);
    // An address that cannot be read is no other destination: the window then
    // keeps the addressee's.
    const bool diversa = cliente != codiceDestinazione || (d.trovata && d.indirizzo != d.indirizzoIntestatario);
    ddt.ImpostaDestinazioneDiversa(diversa);
    ddt.ApplicaCausale(causale);
    ddt.ImpostaIntestatario(cliente);
    azioniRigheDDT(db, ddt, lista);
    ddt.CaricaRigheInCorso();
    return diversa;
}

}  // namespace

// ---- work list ----------------------------------------------------------------------

RowSet NuovaListaEvasione() {
    // These names are the contract of the list: the functions here look columns up by name, so
    // renaming one means changing its readers and the SQL results copied into it. The list is
    // returned with columns and no records.
    static const char* const nomi[] = {
        "id_ordine_cliente", "numero_riga", "data_consegna_prevista", "codice_soggetto", "nome_soggetto",
        "codice_articolo", "revisione_articolo", "descrizione_riga", "codice_unita_misura", "quantita",
        "qta_evasa", "prezzo_unitario", "sconto_1", "sconto_2", "sconto_3", "sconto_4", "stato_riga", "rif_riga",
        "codice_soggetto_destinazione", "seriale_indirizzo_destinazione", "precarico_causale",
        "magazzino_prelievo", "bene_materiale", "tracciabile", "giacenza", "picking_list", "data_operazione",
        "id_ddt_uscita", "codice_bolla", "id_fattura_vendita", "data_fattura"};
    std::vector<RowSet::Colonna> colonne;
    for (const char* n : nomi) colonne.push_back({QString::fromLatin1(n)});
    return RowSet(std::move(colonne));
}

bool HaBeniMateriali(const RowSet& lista) {
    for (int r = 0; r < lista.rowCount(); ++r)
        if (azioniMateriale(lista, r)) return true;
    return false;
}

// ---- checks -------------------------------------------------------------------------

void LeggiPagamentoOrdine(Connection& db, int idOrdine, QString& modalita, QString& termini) {
    // An order that cannot be found reads as two empty strings, the same as an order without
    // payment terms. Both outputs are overwritten in either case.
    const RowSet o = db.query("SELECT modalita_pagamento, termini_pagamento FROM ordini_clienti"
                              " WHERE id_ordine_cliente = :id",
                              {{"id", idOrdine}});
    modalita = o.isEmpty() ? QString() : o.at(0, "modalita_pagamento").asString();
    termini = o.isEmpty() ? QString() : o.at(0, "termini_pagamento").asString();
}

bool VerificaPagamenti(Connection& db, const RowSet& lista, QString& elenco) {
    elenco.clear();
    if (lista.isEmpty()) return true;
    const int primo = azioniIntero(lista, 0, "id_ordine_cliente");
    QString modalita, termini;
    LeggiPagamentoOrdine(db, primo, modalita, termini);
    // Orders already read, so each is queried once however many rows it has: rows of orders 5, 5,
    // 8, 8 cost two queries.
    QList<int> letti{primo};
    for (int r = 1; r < lista.rowCount(); ++r) {
        const int id = azioniIntero(lista, r, "id_ordine_cliente");
        if (letti.contains(id)) continue;
        letti << id;
        QString m, t;
        LeggiPagamentoOrdine(db, id, m, t);
        // Each order is compared with the first one, which is enough to prove them all equal. The
        // check stops at the first that differs, so the message names two orders even if more
        // disagree.
        if (m == modalita && t == termini) continue;
        elenco = "Attenzione, Inseriti ordini con diverse Modalità Pagamento\r\n"
                 "ORDINE " + QString::number(primo) + " MOD " + modalita + " TERM " + termini + "\r\n" +
                 "ORDINE " + QString::number(id) + " MOD " + m + " TERM " + t + "\r\n" +
                 "Creare una DDT per Ogni Modalità o Termine di Pagamento";
        return false;
    }
    return true;
}

bool VerificaUnicoDDT(const RowSet& lista) {
    if (lista.isEmpty()) return true;
    // Sorting first (customer, destination serial) changes which record is
    // "first", not whether they all agree: compare them with any one.
    const auto chiave = [&lista](int r) {
        // The same three fields as azioniGruppoPicking, so a list that passes here also yields at
        // most one picking list. Change the two together.
        return std::make_tuple(lista.at(r, "codice_soggetto").asString(),
                               lista.at(r, "seriale_indirizzo_destinazione").asString(),
                               lista.at(r, "precarico_causale").asString());
    };
    for (int r = 1; r < lista.rowCount(); ++r)
        if (chiave(r) != chiave(0)) return false;
    return true;
}

bool VerificaTracciabili(Connection& db, const RowSet& lista) {
    // Asks articoli and not the tracciabile column of the list, so a flag changed after the list
    // was filled is seen.
    return azioniArticoliCon(db, lista, "tracciabile").isEmpty();
}

// Returns a position counted from 1, so that 0 can mean every record is valid: if the second
// record is the first bad one, the result is 2. Blank, zero and negative quantities are all
// refused.
int RigaQuantitaNonValida(const RowSet& lista) {
    for (int r = 0; r < lista.rowCount(); ++r) {
        const QVariant q = azioniValoreONull(lista, r, "quantita");
        if (q.isNull() || Campo(q).asDecimal() <= Decimal(0)) return r + 1;
    }
    return 0;
}

void VerificaQuantita(const RowSet& lista) {
    if (const int riga = RigaQuantitaNonValida(lista))
        throw EKvaValidation("Errore: Quantità evasa non valida nella riga:" + QString::number(riga));
}

// Throws on the first check that fails, in this order, so the user sees one problem at a time. It
// reads the database but writes nothing, and an empty list passes.
void VerificaEvadiOrdini(Connection& db, const RowSet& lista) {
    QString elenco;
    if (!VerificaPagamenti(db, lista, elenco)) throw EKvaValidation(elenco);
    if (!VerificaUnicoDDT(lista))
        throw EKvaValidation("Attenzione: l'evasione ordine genera più di un DDT uscita");
    if (!VerificaTracciabili(db, lista))
        throw EKvaValidation("Attenzione: in evasione ci sono articoli tracciabili richiesta lista di prelievo");
    VerificaQuantita(lista);
}

// ---- order-row writers --------------------------------------------------------------

void ChiudiRigaOrdine(Connection& db, int idOrdine, int numeroRiga, const Decimal& quantita,
                      const QString& magazzino, const QDate& dataEvasione) {
    // Overwrites the row's quantity with the fulfilled one, so a row of 10 closed with 12 holds 12
    // afterwards. An empty warehouse is stored as NULL.
    const int n = db.exec("UPDATE ordini_clienti_righe SET stato_riga = 1, data_operazione = :data,"
                          " codice_magazzino = :mag, quantita = :qta"
                          " WHERE id_ordine_cliente = :id AND numero_riga = :riga",
                          {{"data", dataEvasione},
                           {"mag", azioniTestoONull(magazzino)},
                           {"qta", QVariant::fromValue(quantita)},
                           {"id", idOrdine},
                           {"riga", numeroRiga}});
    azioniRichiediUnaRiga(n, idOrdine, numeroRiga);
}

int DividiRigaOrdine(Connection& db, int idOrdine, int numeroRiga, const QString& magazzino,
                     const Decimal& qtaOrdine, const Decimal& qtaEvasa, const QDate& dataEvasione) {
    // The header's lock keeps two sessions from numbering the same new row.
    db.query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = :id FOR UPDATE", {{"id", idOrdine}});
    // Read after the header lock, otherwise two sessions could both see 4 as the highest number
    // and both insert row 5. An order without rows would start at 1.
    const int nuova = db.scalar<int>("SELECT COALESCE(max(numero_riga), 0) + 1 FROM ordini_clienti_righe"
                                     " WHERE id_ordine_cliente = :id",
                                     {{"id", idOrdine}});
    // The old number keeps the open remainder, and its state is not touched. `qtaOrdine` comes
    // from the caller and is not read again here, so it must match the stored quantity.
    const int n = db.exec("UPDATE ordini_clienti_righe SET quantita = :qta"
                          " WHERE id_ordine_cliente = :id AND numero_riga = :riga",
                          {{"qta", QVariant::fromValue(qtaOrdine - qtaEvasa)}, {"id", idOrdine}, {"riga", numeroRiga}});
    azioniRichiediUnaRiga(n, idOrdine, numeroRiga);
    // The copy takes its quantity from :qta, so it does not matter that the source row was reduced
    // just before. References to a delivery note and the extra invoice text start as NULL; price,
    // discounts, offer and project carry over.
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, data_inserimento, quantita, stato_riga,"
            " data_operazione, codice_magazzino, id_ddt_uscita, riga_ddt_uscita, descrizione_aggiuntiva_fattura,"
            " prezzo_unitario, codice_articolo, descrizione_riga, revisione_articolo, data_consegna_prevista,"
            " id_offerta, revisione_offerta, riga_offerta, id_progetto, codice_unita_misura, rif_riga,"
            " id_fattura_vendita, sconto_1, sconto_2, sconto_3, sconto_4, percentuale_provvigioni, provvigione)"
            " SELECT id_ordine_cliente, :nuova, now(), :qta, 1, :data, :mag, NULL, NULL, NULL,"
            " prezzo_unitario, codice_articolo, descrizione_riga, revisione_articolo, data_consegna_prevista,"
            " id_offerta, revisione_offerta, riga_offerta, id_progetto, codice_unita_misura, rif_riga,"
            " id_fattura_vendita, sconto_1, sconto_2, sconto_3, sconto_4, percentuale_provvigioni, provvigione"
            " FROM ordini_clienti_righe WHERE id_ordine_cliente = :id AND numero_riga = :riga",
            {{"nuova", nuova},
             {"qta", QVariant::fromValue(qtaEvasa)},
             {"data", dataEvasione},
             {"mag", azioniTestoONull(magazzino)},
             {"id", idOrdine},
             {"riga", numeroRiga}});
    return nuova;
}

void EvadiServizi(Connection& db, RowSet& lista, const QDate& dataEvasione) {
    // The database work runs while the argument is evaluated, so an exception there leaves the
    // list unchanged. Split records then point at the new, closed row instead of the remainder.
    azioniApplica(lista, azioniEvadiServizi(db, lista, dataEvasione), "numero_riga");
}

void RimuoviServiziEvasi(RowSet& lista) {
    // Runs from the end because deleting a record shifts the ones after it; going forward would
    // skip the second of two adjacent services.
    for (int r = lista.rowCount() - 1; r >= 0; --r)
        if (!azioniMateriale(lista, r)) lista.deleteRow(r);
}

// ---- DDT hand-off -------------------------------------------------------------------

DestinazioneDDT ImpostaTestataDDT(Connection& db, IPrecompilazioneDDT& ddt, const QString& cliente,
                                  const QVariant& serialeDestinazione, const QString& causale,
                                  const QString& codiceDestinazione, const QDate& dataEvasione) {
    const AzioniIndirizzo f = azioniIndirizzoFiscale(db, cliente);
    DestinazioneDDT d = azioniDestinazione(db, codiceDestinazione, serialeDestinazione);
    // Kept with the destination so that azioniPreparaDDT can tell whether the two addresses differ
    // without another query. It stays empty if the customer has no fiscal address.
    d.indirizzoIntestatario = f.indirizzo;
    const QString utente = db.scalar<QString>("SELECT current_user");
    ddt.ImpostaCampoTestata("id_ddt_uscita", 999999999);
    ddt.ImpostaCampoTestata("codice_soggetto", cliente);
    ddt.ImpostaCampoTestata("codice_causale", causale);
    ddt.ImpostaCampoTestata("anno", dataEvasione.toString("yyyy"));
    ddt.ImpostaCampoTestata("data_bolla", dataEvasione);
    const std::pair<const char*, QString> intestatario[] = {
        {"nome_intestatario", f.nome},           {"indirizzo_intestatario", f.indirizzo},
        {"cap_intestatario", f.cap},             {"citta_intestatario", f.citta},
        {"provincia_intestatario", f.provincia}, {"stato_intestatario", f.stato}};
    for (const auto& [campo, valore] : intestatario) ddt.ImpostaCampoTestata(campo, azioniTestoONull(valore));
    // The payment codes come from the customer's own record, not from the orders, and are passed
    // on as read, NULL included.
    ddt.ImpostaCampoTestata("codice_modalita_pagamento", f.modalita);
    ddt.ImpostaCampoTestata("codice_termine_pagamento", f.termine);
    azioniScriviDestinazione(ddt, d);
    ddt.ImpostaCampoTestata("nome_utente", utente);
    ddt.ImpostaCampoTestata("seriale_indirizzo_destinazione", serialeDestinazione);
    ddt.ImpostaCampoTestata("partita_iva", azioniTestoONull(f.partitaIva));
    return d;
}

void PreparaDDTUscita(Connection& db, IPrecompilazioneDDT& ddt, const RowSet& lista, const QDate& dataEvasione) {
    // With no records there is no header to build, and the window is left untouched: not even
    // NuovoDDT is called.
    if (lista.isEmpty()) return;
    // Declared outside the try block because the destination found during preparation is needed
    // again after the addressee has been re-applied.
    DestinazioneDDT d;
    bool diversa = false;
    try {
        diversa = azioniPreparaDDT(db, ddt, lista, dataEvasione, d);
    } catch (...) {
        // The addressee is re-applied whatever happened; the error goes on.
        ddt.RicaricaIntestatario();
        throw;
    }
    ddt.RicaricaIntestatario();
    // Re-applying the addressee under "another destination" empties the
    // destination: it is written after it.
    if (diversa) {
        azioniScriviDestinazione(ddt, d);
        ddt.ImpostaCampoTestata("seriale_indirizzo_destinazione",
                                azioniValoreONull(lista, 0, "seriale_indirizzo_destinazione"));
    }
}

// ---- picking lists ------------------------------------------------------------------

QString MessaggioPicking(EsitoPicking esito) {
    switch (esito) {
    case EsitoPicking::Generata: return "Picking generata";
    case EsitoPicking::GiaAperta:
        return "Picking non generata perchè già presente una Picking Aperta per gli articoli";
    case EsitoPicking::SoloServizi: return "Picking non generata perchè beni immateriali in evasione";
    }
    // Reached only by a value outside the three cases; the switch has no default, so a compiler
    // can warn when a new outcome is added without a text.
    return {};
}

void CreaPickingList(Connection& db, RowSet& lista) {
    azioniApplica(lista, azioniCreaPickingList(db, lista), "picking_list");
}

EsitoPicking CreaPicking(Connection& db, RowSet& lista, const QDate& dataEvasione) {
    // Two separate facts are needed for the outcome: whether there are goods at all, and whether
    // any of them has a quantity left to pick. They are gathered before anything is written.
    bool materiali = false, daPrelevare = false;
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!azioniMateriale(lista, r)) continue;
        materiali = true;
        if (azioniDecimale(lista, r, "qta_evasa") > Decimal(0)) daPrelevare = true;
    }
    // Both database steps run before the list is changed. If creating the picking lists throws,
    // the new row numbers of the services are not applied either, and the list still matches the
    // database once the caller rolls back.
    const AzioniModifiche rinumerate = azioniEvadiServizi(db, lista, dataEvasione);
    AzioniModifiche assegnate;
    if (daPrelevare) assegnate = azioniCreaPickingList(db, lista);
    azioniApplica(lista, rinumerate, "numero_riga");
    azioniApplica(lista, assegnate, "picking_list");
    if (daPrelevare) return EsitoPicking::Generata;
    // Services are fulfilled whatever the outcome. Goods that all have qta_evasa 0 report
    // GiaAperta, a list of services alone reports SoloServizi, and a single goods record above 0
    // is enough for Generata.
    return materiali ? EsitoPicking::GiaAperta : EsitoPicking::SoloServizi;
}

bool DDTEsiste(Connection& db, int idDDT) {
    // EXISTS yields exactly one row holding true or false, so an unknown id gives false and not an
    // empty result.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ddt_uscita WHERE id_ddt_uscita = :id)", {{"id", idDDT}});
}

}  // namespace evasione
