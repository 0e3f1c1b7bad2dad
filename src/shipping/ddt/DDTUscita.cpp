/*
 * Reads, numbers, checks, unlocks and deletes outgoing delivery notes, and prepares the data their
 * window edits. The window's copy is a one-row header RowSet plus a list rebuilt from the working
 * table ddt_uscita_righe_in_corso, where CalcolaRiga gives a row its total and its state against
 * the linked order line. Saving goes through ApriSalvataggio, which locks the note against the
 * version read with the header; AssegnaNumeroDDT belongs inside that transaction. Order rows carry
 * the order's version too, so that RisolviDifferenzaOrdine can write to the order and then refresh
 * the version on the rows that share it.
 */
#include "shipping/ddt/DDTUscita.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/KvaUtilsPuri.h"
#include "db/Valori.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shared_units/KvaDBUtils.h"
#include <QApplication>
#include <QStyle>
#include <stdexcept>
#include <string>

namespace ddt_uscita {

namespace {

// The invoice of a line that names the note, or of an order row it fulfilled
// that an invoice holds (the period run links the order rows): its number,
// the key while it has none. Both the save and the delete are refused by it.
constexpr char FatturaDelDDT[] =
    "(SELECT COALESCE(CAST(f.numero_fattura AS text), CAST(f.id_fattura_vendita AS text))"
    " FROM fatture_vendita f WHERE f.id_fattura_vendita IN"
    " (SELECT r.id_fattura_vendita FROM fatture_vendita_righe r WHERE r.id_ddt_uscita = d.id_ddt_uscita"
    "  UNION SELECT o.id_fattura_vendita FROM ordini_clienti_righe o WHERE o.id_ddt_uscita = d.id_ddt_uscita)"
    " ORDER BY f.anno, f.numero_fattura, f.id_fattura_vendita LIMIT 1)";

// An order of the note's rows with a line of the same order line cancelled
// after the note (split lines share their first line's rif_riga), or one
// whose lines the note's own unlink cancelled: the lowest such order.
constexpr char OrdineConRigheAnnullate[] =
    "(SELECT min(o.id_ordine_cliente) FROM ordini_clienti_righe o"
    " WHERE o.stato_riga = 2 AND (o.id_ddt_uscita_annullamento = d.id_ddt_uscita"
    "  OR (o.id_ordine_cliente, o.rif_riga) IN (SELECT l.id_ordine_cliente, l.rif_riga FROM ddt_uscita_righe w"
    "   JOIN ordini_clienti_righe l ON l.id_ordine_cliente = w.id_ordine_cliente"
    "    AND l.numero_riga = w.ordine_cliente_numero_riga WHERE w.id_ddt_uscita = d.id_ddt_uscita)))";

}  // namespace

// The refusal queries refer to the note by the alias d, so they depend on the document type using
// that alias for its table. FatturaDelDDT yields NULL when no invoice is found, and otherwise the
// text meant for the %1 of the message.
const TipoDocumento TipoDDTUscita({
    .nome = "DDT di uscita",
    .tabella = "ddt_uscita",
    .chiave = {"id_ddt_uscita"},
    .vietaSalvataggio = {{FatturaDelDDT, ErroreDDTFatturato + "%1"}},
    .vietaEliminazione = {{FatturaDelDDT, ErroreDDTFatturato + "%1"}},
});

// Unlocking is refused for two reasons, an invoice or cancelled order lines. This object and the
// next are constructed from TipoDDTUscita, so they must stay below it: objects of one source file
// are initialised in the order they are defined.
const ComandoDocumento SbloccaDDTEvaso(TipoDDTUscita, "Sblocca DDT Evaso",
                                       {{FatturaDelDDT, ErroreDDTFatturato + "%1"},
                                        {OrdineConRigheAnnullate, ErroreRigheAnnullate}});
// Used when another document removes its note. Cancelled order lines do not stop this command, an
// invoice does.
const ComandoDocumento EliminaDDTDaAltroDocumento(TipoDDTUscita, "Elimina DDT di un altro documento",
                                                  {{FatturaDelDDT, ErroreDDTFatturato + "%1"}});

// ---- causals -------------------------------------------------------------------------------

RowSet leggiCausali(Connection& db) {
    // Keeps to unloading causals marked A or P. causaleDa reads these columns by name, so a column
    // dropped here breaks it.
    return db.query("SELECT codice_causale, descrizione_causale, attivo_passivo, fatturabile, consegna_parte_di,"
                    " contropartita FROM causali"
                    " WHERE carico_scarico = 'S' AND attivo_passivo IN ('A', 'P') ORDER BY codice_causale");
}

// Searches the set already read by leggiCausali, with no new query. The comparison is exact, and
// an unknown code returns a default Causale whose codice is empty, which is how the caller can
// tell.
Causale causaleDa(const RowSet& causali, const QString& codice) {
    Causale c;
    for (int r = 0; r < causali.rowCount(); ++r) {
        if (causali.at(r, "codice_causale").asString() != codice) continue;
        c.codice = codice;
        c.descrizione = causali.at(r, "descrizione_causale").asString();
        c.attivoPassivo = causali.at(r, "attivo_passivo").asString();
        c.fatturabile = causali.at(r, "fatturabile").asBoolean();
        c.consegnaParteDi = causali.at(r, "consegna_parte_di").asBoolean();
        c.contropartita = causali.at(r, "contropartita").asBoolean();
    }
    return c;
}

// Chooses the label, the form to open, the list title and the filter for the subject of a causal.
// P means suppliers, A customers, and any other value, including an empty one, accepts both.
ImpostazioniSoggetti impostazioniSoggetti(const QString& attivoPassivo) {
    if (attivoPassivo == "P")
        return {"Fornitore", "TFormFornitori", "Fornitori", "fornitore = TRUE AND soggetto_attivo", true};
    if (attivoPassivo == "A")
        return {"Cliente", "TFormClienti", "Clienti", "cliente = TRUE AND soggetto_attivo", false};
    // The 0=0 keeps the filter in the same shape as the other two, a complete condition joined to
    // soggetto_attivo by AND.
    return {"Codice Intestatario", "TFormClienti", "Clienti/Fornitori", "0=0 AND soggetto_attivo", false};
}

// ---- addressee and destination ---------------------------------------------------------------

RowSet leggiIndirizzi(Connection& db, const QString& codiceSoggetto) {
    // The fiscal address sorts first, a missing flag counting as not fiscal, and the serial
    // settles ties. leggiIntestatario relies on this order when it takes row 0 as the main
    // address.
    return db.query(
        "SELECT i.seriale_indirizzi, s.nome_soggetto, i.indirizzo, i.cap, i.citta, i.provincia, i.stato,"
        " i.flag_indirizzo_fiscale"
        " FROM clienti_fornitori_indirizzi i JOIN clienti_fornitori s ON s.codice_soggetto = i.codice_soggetto"
        " WHERE i.codice_soggetto = :s"
        " ORDER BY COALESCE(i.flag_indirizzo_fiscale, false) DESC, i.seriale_indirizzi",
        {{"s", codiceSoggetto}});
}

// The serial stays a QVariant while the other fields become text, so it can be written back to the
// header as it was read. The row r must exist.
Indirizzo indirizzoDa(const RowSet& indirizzi, int r) {
    return {indirizzi.value(r, "seriale_indirizzi"),      indirizzi.at(r, "nome_soggetto").asString(),
            indirizzi.at(r, "indirizzo").asString(),       indirizzi.at(r, "cap").asString(),
            indirizzi.at(r, "citta").asString(),           indirizzi.at(r, "provincia").asString(),
            indirizzi.at(r, "stato").asString()};
}

// Looks the subject up ignoring case, but only in the role asked for: a customer who is not also a
// supplier is not found when fornitori is true. A missing VAT number falls back to the tax code,
// and missing discounts become 0.
Intestatario leggiIntestatario(Connection& db, const QString& codice, bool fornitori) {
    Intestatario i;
    RowSet s = db.query("SELECT s.codice_soggetto, s.nome_soggetto, COALESCE(s.partita_iva, s.codice_fiscale) AS piva,"
                        " s.codice_modalita_pagamento, s.codice_termine_pagamento, s.codice_listino,"
                        " COALESCE(s.sconto_1, 0) AS sconto_1, COALESCE(s.sconto_2, 0) AS sconto_2,"
                        " COALESCE(s.sconto_3, 0) AS sconto_3, COALESCE(s.sconto_4, 0) AS sconto_4,"
                        " a.codice_agente, a.cognome_agente, a.nome_agente"
                        " FROM clienti_fornitori s LEFT JOIN agenti a ON a.codice_agente = s.codice_agente"
                        " WHERE upper(s.codice_soggetto) = upper(:c)"
                        "   AND CASE WHEN :fornitori THEN s.fornitore ELSE s.cliente END",
                        {{"c", codice}, {"fornitori", fornitori}});
    // Nothing found returns the default Intestatario, so callers should test trovato before using
    // the fields.
    if (s.isEmpty()) return i;
    i.trovato = true;
    i.codice = s.at(0, "codice_soggetto").asString();
    i.nome = s.at(0, "nome_soggetto").asString();
    i.partitaIva = s.at(0, "piva").asString();
    i.modalitaPagamento = s.value(0, "codice_modalita_pagamento");
    i.terminePagamento = s.value(0, "codice_termine_pagamento");
    i.codiceListino = s.at(0, "codice_listino").asString();
    for (int k = 0; k < 4; ++k) i.sconti[size_t(k)] = s.at(0, QString("sconto_%1").arg(k + 1)).asDecimal();
    // The code comes from the joined agenti table, not from the subject, so it is NULL both when
    // the subject has no agent and when the agent's row does not exist. The name below is then
    // left empty.
    i.codiceAgente = s.value(0, "codice_agente");
    if (!i.codiceAgente.isNull())
        i.testoAgente = s.at(0, "cognome_agente").asString() + " " + s.at(0, "nome_agente").asString();
    // Uses the stored spelling, not the argument: a code typed as "abc" finds "ABC" above, while
    // leggiIndirizzi compares exactly and would return nothing for "abc".
    const RowSet indirizzi = leggiIndirizzi(db, i.codice);
    // Row 0 is the fiscal address if there is one, otherwise the lowest serial. Without addresses
    // primoIndirizzo stays unset, and applicaIntestatario checks for that.
    if (!indirizzi.isEmpty()) i.primoIndirizzo = indirizzoDa(indirizzi, 0);
    return i;
}

// A NULL serial gives an empty string without asking the database.
QString CodiceSoggettoIndirizzo(Connection& db, const QVariant& seriale) {
    if (seriale.isNull()) return {};
    return db.scalarValue("SELECT codice_soggetto FROM clienti_fornitori_indirizzi WHERE seriale_indirizzi = :s",
                          {{"s", seriale}})
        .toString();
}

// Ignores case like leggiIntestatario, but does not look at the customer or supplier role.
QString nomeSoggetto(Connection& db, const QString& codice) {
    return db.scalarValue("SELECT nome_soggetto FROM clienti_fornitori WHERE upper(codice_soggetto) = upper(:c)",
                          {{"c", codice}})
        .toString();
}

// ---- numbering ----------------------------------------------------------------------------

int AssegnaNumeroDDT(Connection& db, RowSet& testata, const std::function<bool()>& continua) {
    // Gives a new header its key and its note number, within the transaction of the save. The
    // counter is locked first, then compared with the highest stored number; if they disagree,
    // continua decides whether to go on. Any exception puts the header back to its unsaved markers
    // before it leaves.
    const QString anno = testata.at(0, "anno").asString();
    try {
        // The counter's row first (held until the commit, as the draw below
        // holds it): a save of the series that is committing is waited for,
        // and the highest number, read after, is the one it left.
        const qint64 contatore = db.scalar<qint64>(
            "SELECT ultimo FROM blocca_contatori(:anno, ARRAY['id_ddt_uscita'])", {{"anno", anno.toInt()}});
        QString massimo = db.scalarValue("SELECT max(codice_bolla) FROM ddt_uscita WHERE anno = :anno",
                                         {{"anno", anno}}).toString();
        // The first note of a year has no maximum, so the base of the series stands in: for year
        // 2024 that is 202400000, which equals atteso when the counter is 0.
        if (massimo.isEmpty()) massimo = anno + "00000";
        // Rebuilds the full number from the year and the counter, for example 37 in 2024 gives 37
        // + 2024 * 100000 = 202400037. The comparison below is between texts, so both sides must
        // have this form.
        const QString atteso = QString::number(contatore + anno.toLongLong() * 100000);
        const int id = db.scalar<int>("SELECT nextval('id_ddt_uscita_seq')::integer");
        // Written before the question below is asked, so a refusal leaves a key in the header that
        // the catch block has to take back.
        testata.setValue(0, "id_ddt_uscita", id);
        // continua is called only when the two numbers differ. Answering false abandons the save
        // with the highest number found in the message; answering true lets the counter's own next
        // number be used.
        if (atteso != massimo && !continua())
            throw EKvaError("Errore Assegnazione numero DDT:\r il valore da incrementare risulta:" + massimo);
        // Drawn after the check, so a refused save does not reach the draw. The counter row is
        // already held by then, which keeps another save of the same year from taking a number in
        // between.
        testata.setValue(0, "codice_bolla", KvaDBUtils::GetNextIdDDTUscita(db, anno));
        return id;
    } catch (...) {
        // A number drawn in the rolled-back save is handed out again by
        // get_next_id: keeping it would collide with the retry.
        testata.setValue(0, "id_ddt_uscita", ChiaveNuovo.toInt());
        testata.setValue(0, "codice_bolla", ChiaveNuovo);
        // Rethrows the original error, so the caller still learns why the save failed and can end
        // its transaction, while the header is ready for another attempt.
        throw;
    }
}

// ---- save ---------------------------------------------------------------------------------

QVariant ApriSalvataggio(Connection& db, const RowSet& testata,
                         const std::function<QVariant(const DocumentoBloccato&)>& scrivi) {
    // The header may come without a version column at all, so its presence is tested before
    // reading; a missing column is treated like a NULL version.
    const QVariant versione = testata.indexOf("versione") >= 0 ? testata.value(0, "versione") : QVariant();
    // A header numbered but never written has no version and nothing to
    // lock; Salva refuses a stored note that comes without its version.
    const bool memorizzato = testata.at(0, "id_ddt_uscita").asInteger() != ChiaveNuovo.toInt() && !valori::nullo(versione);
    // Hands over to the document type, which passes the locked note to scrivi. The flag
    // memorizzato tells it whether there is a stored note to lock and compare with versione.
    return TipoDDTUscita.salvaCopia(db, memorizzato, testata.value(0, "id_ddt_uscita"), versione, scrivi);
}

// ---- unlock and delete ---------------------------------------------------------------------

void SbloccaDDT(Connection& db, int idDDT, const QVariant& versioneLetta) {
    // With a transaction already open, the guard runs in it and its lock lasts as long as the
    // caller's transaction, so the caller can go on to write under it.
    if (db.inTransaction()) {
        SbloccaDDTEvaso.blocca(db, QVariant(idDDT), versioneLetta);
        return;
    }
    // Nothing is written here, so this unit of work has no commit. It gives the guard a
    // transaction to run in when the caller has none.
    UnitOfWork lettura(db);
    SbloccaDDTEvaso.blocca(db, QVariant(idDDT), versioneLetta);
}

void BloccaPerEliminareSenzaCopia(Connection& db, int idDDT) {
    // The caller has no version to compare, so the guard rests on the note as it is now stored and
    // on the invoice condition of the command.
    EliminaDDTDaAltroDocumento.bloccaSenzaCopia(db, QVariant(idDDT));
}

void EliminaDDT(const DocumentoBloccato& documento, const AnnullaEffetti& annulla, std::optional<int> idVenditaDiretta) {
    // Requires a note already locked, which the DocumentoBloccato argument stands for, and leaves
    // the commit to the caller. A missing annulla is refused before anything is written, because
    // deleting the note alone would leave its effects in place.
    if (!annulla) throw EKvaError("Eliminazione DDT non disponibile");
    Connection& db = documento.db();
    const int idDDT = Campo(documento.id()).asInteger();
    // Comes first, while the note's row still exists: the callback receives just the connection
    // and the key, so whatever it needs from the note it has to read.
    annulla(db, idDDT);
    // Movements recorded under the direct sale carry the sale's key rather than the note's, so
    // they need their own delete. Without a direct sale this step is skipped.
    if (idVenditaDiretta)
        db.exec("DELETE FROM movimenti_magazzino WHERE id_vendita_diretta = :v", {{"v", *idVenditaDiretta}});
    db.exec("DELETE FROM ddt_uscita WHERE id_ddt_uscita = :id", {{"id", idDDT}});
}

// ---- rows --------------------------------------------------------------------------------

std::optional<Decimal> totaleRiga(const QVariant& prezzo, const QVariant& quantita,
                                  const std::array<QVariant, 4>& sconti) {
    // A missing price or quantity means that there is no total, which is different from a total of
    // zero; CalcolaRiga shows it as an empty cell.
    if (prezzo.isNull() || quantita.isNull()) return std::nullopt;
    std::array<Decimal, 4> s{};
    // A discount left empty counts as 0, so it takes no part in the cascade.
    for (size_t k = 0; k < 4; ++k) s[k] = Campo(sconti[k]).isNull() ? Decimal(0) : Campo(sconti[k]).asDecimal();
    const Decimal netto = KvaUtils::ApplyCascadeDiscounts(Campo(prezzo).asDecimal(), s[0], s[1], s[2], s[3]);
    const Decimal q = RoundTo4Decimals(Campo(quantita).asDecimal());
    // Rounds in stages: the quantity to 4 decimals, the product to 4, then the total to 2. With
    // price 10, no discounts and quantity 1.23456, the quantity becomes 1.2346, the product 12.346
    // and the total 12.35. Changing the stages can move a total by a cent.
    return RoundTo2Decimals(RoundTo4Decimals(netto * q));
}

// SenzaStato and unknown values have no text of their own and give an empty string.
QString descrizioneStato(int stato) {
    switch (stato) {
    case StatoOk: return "OK";
    case ArticoloNonCorrispondente: return "Articolo non Corrispondente";
    case QuantitaSuperiore: return "Quantita in DDT Superiore";
    case ArticoloNonInOrdine: return "Articolo non in Ordine";
    case EsisteOrdinePerArticolo: return "Esiste Ordine Per Articolo";
    default: return {};
    }
}

// Decides the state of a row in a fixed order: no article, then the linked order line, then the
// search for some other order. The article is checked before the quantity, since comparing
// quantities of different articles would mean nothing.
int statoRiga(const QString& articolo, const QVariant& quantita, const QVariant& articoloOrdine,
              const QVariant& quantitaOrdine, const std::function<bool()>& esisteOrdine) {
    if (articolo.isEmpty()) return SenzaStato;
    // The order's article is NULL when the row has no order link, and also when another note has
    // fulfilled that order line, because the query in ddtLeggiRigheInCorso does not join it. Both
    // cases go on to the search below.
    if (!articoloOrdine.isNull()) {
        if (articoloOrdine.toString() != articolo) return ArticoloNonCorrispondente;
        const Decimal q = Campo(quantita).isNull() ? Decimal(0) : Campo(quantita).asDecimal();
        const Decimal qo = Campo(quantitaOrdine).isNull() ? Decimal(0) : Campo(quantitaOrdine).asDecimal();
        // Shipping less than ordered is fine: 3 against an ordered 5 is StatoOk, while 5 against 3
        // is QuantitaSuperiore. Missing quantities were taken as 0 above.
        return q > qo ? QuantitaSuperiore : StatoOk;
    }
    // The callback runs a query, so it is called only here, when the row has no order line to
    // compare with.
    return esisteOrdine() ? EsisteOrdinePerArticolo : ArticoloNonInOrdine;
}

bool EsisteOrdineArticolo(Connection& db, const QString& soggetto, const QString& articolo, const QString& causale) {
    // Looks for an order line in state 0 with the same subject, article and causal. The causal
    // matters: an order under a different one does not count, though primaRigaOrdineAperta would
    // still find it.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ordini_clienti_righe r"
                           " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                           " WHERE o.codice_soggetto = :s AND r.codice_articolo = :a AND o.codice_causale = :c"
                           "   AND r.stato_riga = 0)",
                           {{"s", soggetto}, {"a", articolo}, {"c", causale}});
}

QString RiferimentoOrdine(Connection& db, int idOrdine, bool ordineCliente) {
    // Both branches return the same three column names, so the text below is built once. Supplier
    // orders have no generato_da_ddt here, hence the constant false.
    const RowSet o = ordineCliente
                         ? db.query("SELECT generato_da_ddt, riferimento_cliente AS riferimento, data_ordine"
                                    " FROM ordini_clienti WHERE id_ordine_cliente = :id",
                                    {{"id", idOrdine}})
                         : db.query("SELECT false AS generato_da_ddt, rif_ordine AS riferimento, data_ordine"
                                    " FROM ordini_fornitori WHERE id_ordine_fornitore = :id",
                                    {{"id", idOrdine}});
    // An order generated from a note gets no reference, nor does one that cannot be found.
    // CaricaRigheInCorso then inserts no heading line.
    if (o.isEmpty() || o.at(0, "generato_da_ddt").asBoolean()) return {};
    const QString riferimento = o.at(0, "riferimento").asString();
    // The other party's reference is preferred and marked "Vs"; without one our own order number
    // is used and marked "Ns".
    QString testo = riferimento.isEmpty() ? "Rif. Ns Ordine " + QString::number(idOrdine)
                                          : "Rif. Vs Ordine " + riferimento;
    // References are often typed with their date, as in "45 del 5 maggio", and a second date would
    // then be repeated. The order date is added only if the text does not contain "del" or "DEL".
    if (!testo.contains("del") && !testo.contains("DEL"))
        testo += " del " + o.at(0, "data_ordine").asDate().toString("dd/MM/yyyy");
    return testo;
}

// Fixes the columns of the window's list. ddtCopiaRiga copies just the names found here, so a
// column added to the query of ddtLeggiRigheInCorso is silently dropped until it is named here
// too.
RowSet listaRigheVuota() {
    std::vector<RowSet::Colonna> c;
    for (const char* nome :
         {"id_ddt_uscita", "riga", "posizione_riga_aggiuntiva", "codice_articolo", "codice_unita_misura",
          "revisione_articolo", "quantita", "prezzo_listino", "magazzino_provenienza", "descrizione_riga",
          "id_ordine_cliente", "ordine_cliente_numero_riga", "id_ordine_fornitore", "ordine_fornitore_numero_riga",
          "sconto_1", "sconto_2", "sconto_3", "sconto_4", "id_packing", "totale", "immagine_riga", "quantita_ordine",
          "codice_articolo_ordine", "stato_errore", "generato_da_ddt", "tracciabile", "genera_sn",
          "versione_ordine"})
        c.push_back(RowSet::Colonna{nome});
    return RowSet(std::move(c));
}

namespace {

RowSet ddtLeggiRigheInCorso(Connection& db, const OpzioniLista& o) {
    // Merges working rows that agree on article, order line, price, discounts, warehouse and the
    // other grouped fields, and adds up their quantities. Rows with no note key or with this
    // note's key are taken. The order quantity is the linked line plus its open siblings: 4 on the
    // line and 6 still open give 10. If the line is not joined, both order columns are NULL. The
    // sort puts rows without a true customer order first and keeps those of one order together, as
    // the headings in CaricaRigheInCorso need.
    return db.query(
        SqlDinamico(QStringLiteral("SELECT r.codice_articolo, r.revisione_articolo,"
        "  CASE WHEN :usa_descrizione AND g.id_ordine_cliente IS NOT NULL THEN g.descrizione_riga"
        "   ELSE r.descrizione_riga END AS descrizione_riga,"
        "  r.id_ordine_cliente, r.ordine_cliente_numero_riga, r.id_ordine_fornitore, r.ordine_fornitore_numero_riga,"
        "  COALESCE(o.generato_da_ddt, false) AS generato_da_ddt, r.prezzo_listino, r.sconto_1, r.sconto_2,"
        "  r.sconto_3, r.sconto_4, r.magazzino_provenienza, r.codice_unita_misura,"
        "  COALESCE(c.tracciabile, false) AS tracciabile, COALESCE(c.genera_sn, false) AS genera_sn,"
        "  r.posizione_riga_aggiuntiva, sum(r.quantita) AS quantita, g.quantita + x.aperta AS quantita_ordine,"
        "  g.codice_articolo AS codice_articolo_ordine,"
        "  CASE WHEN COALESCE(r.posizione_riga_aggiuntiva, 0) = 0 THEN 1 ELSE COALESCE(r.origine_riga, 0) END"
        "   AS immagine_riga,"
        // The order's version (TipoOrdineCliente) read with its line: the
        // copy the row remedies act on.
        "  vo.versione AS versione_ordine"
        " FROM ddt_uscita_righe_in_corso r"
        " JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        // Once per order of the list, not once per row.
        " LEFT JOIN (SELECT k.id_ordine_cliente, %1"
        "   FROM (SELECT DISTINCT w.id_ordine_cliente FROM ddt_uscita_righe_in_corso w"
        "    WHERE w.id_ordine_cliente IS NOT NULL AND (w.id_ddt_uscita IS NULL OR w.id_ddt_uscita = :id)) k) vo"
        "  ON vo.id_ordine_cliente = r.id_ordine_cliente"
        // The order row, unless another note fulfilled it.
        " LEFT JOIN ordini_clienti_righe_raggruppate g ON g.id_ordine_cliente = r.id_ordine_cliente"
        "  AND g.numero_riga = r.ordine_cliente_numero_riga AND (g.id_ddt_uscita IS NULL OR g.id_ddt_uscita = :id)"
        // The open rows the save folds into it (never across a planning
        // link): a stored note may raise its row up to what is still open of
        // the same order row.
        " LEFT JOIN LATERAL (SELECT COALESCE(sum(s.quantita), 0) AS aperta FROM ordini_clienti_righe l"
        "  JOIN ordini_clienti_righe s ON s.id_ordine_cliente = l.id_ordine_cliente"
        "   AND s.numero_riga <> l.numero_riga AND s.stato_riga = 0"
        "   AND NOT riga_ordine_pianificata(s.id_ordine_cliente, s.numero_riga)"
        "   AND NOT riga_ordine_pianificata(l.id_ordine_cliente, l.numero_riga)"
        "   AND s.rif_riga IS NOT DISTINCT FROM l.rif_riga AND s.codice_articolo IS NOT DISTINCT FROM l.codice_articolo"
        "   AND s.revisione_articolo IS NOT DISTINCT FROM l.revisione_articolo"
        "   AND s.prezzo_unitario IS NOT DISTINCT FROM l.prezzo_unitario"
        "   AND s.sconto_1 IS NOT DISTINCT FROM l.sconto_1 AND s.sconto_2 IS NOT DISTINCT FROM l.sconto_2"
        "   AND s.sconto_3 IS NOT DISTINCT FROM l.sconto_3 AND s.sconto_4 IS NOT DISTINCT FROM l.sconto_4"
        "  WHERE l.id_ordine_cliente = g.id_ordine_cliente AND l.numero_riga = g.numero_riga"
        "   AND (l.stato_riga = 0 OR l.id_ddt_uscita = :id)) x ON true"
        " WHERE (r.id_ddt_uscita IS NULL OR r.id_ddt_uscita = :id)"
        " GROUP BY r.codice_articolo, r.revisione_articolo, 3, r.id_ordine_cliente, r.ordine_cliente_numero_riga,"
        "  r.id_ordine_fornitore, r.ordine_fornitore_numero_riga, o.generato_da_ddt, r.prezzo_listino, r.sconto_1,"
        "  r.sconto_2, r.sconto_3, r.sconto_4, r.magazzino_provenienza, r.codice_unita_misura, c.tracciabile,"
        "  c.genera_sn, r.posizione_riga_aggiuntiva, g.id_ordine_cliente, g.quantita, x.aperta, g.codice_articolo,"
        "  g.descrizione_riga, vo.versione, r.origine_riga"
        " ORDER BY (r.id_ordine_cliente IS NOT NULL AND NOT COALESCE(o.generato_da_ddt, false)),"
        "  r.id_ordine_cliente, r.ordine_cliente_numero_riga, r.posizione_riga_aggiuntiva, r.codice_articolo")
            .arg(ordini::TipoOrdineCliente.colonnaVersione("k"))),
        {{"usa_descrizione", o.usaDescrizioneOrdine}, {"id", o.idDDT}});
}

// Copies by column name, not position, so the two sets may differ. Target columns missing from the
// source, such as riga or totale, stay as they are and are filled in afterwards.
void ddtCopiaRiga(const RowSet& da, int r, RowSet& a, int riga) {
    for (int c = 0; c < da.columnCount(); ++c)
        if (a.indexOf(da.columnName(c)) >= 0) a.setValue(riga, da.columnName(c), da.value(r, c));
}

// Turns NULL into 0, the value that means "no order" throughout the loading of the list.
int ddtIntero(const QVariant& v) { return v.isNull() ? 0 : Campo(v).asInteger(); }

}  // namespace

// Builds the window's list from the merged working rows, placing a description line with the order
// reference where a new order begins. Headings are numbered too: two rows without an order, then
// two of order 7, give rows 1 and 2, the heading as 3, and rows 4 and 5.
RowSet CaricaRigheInCorso(Connection& db, const OpzioniLista& o) {
    const RowSet lette = ddtLeggiRigheInCorso(db, o);
    RowSet righe = listaRigheVuota();
    int ultimoOrdine = 0;
    int numero = 0;
    for (int r = 0; r < lette.rowCount(); ++r) {
        const int cliente = ddtIntero(lette.value(r, "id_ordine_cliente"));
        const int fornitore = ddtIntero(lette.value(r, "id_ordine_fornitore"));
        // A customer order takes precedence; the supplier order is looked at only when there is no
        // customer one. Rows with neither never start a heading.
        const bool nuovoOrdine = cliente != 0 ? cliente != ultimoOrdine : (fornitore != 0 && fornitore != ultimoOrdine);
        if (nuovoOrdine) {
            const QString testo = RiferimentoOrdine(db, cliente != 0 ? cliente : fornitore, cliente != 0);
            if (!testo.isEmpty()) {
                const int d = righe.appendRow();
                righe.setValue(d, "riga", ++numero);
                righe.setValue(d, "descrizione_riga", testo);
                // Both keys are written, and the absent one becomes 0 instead of NULL. That is why
                // the code reading the list treats 0 and NULL alike as no link.
                righe.setValue(d, "id_ordine_cliente", cliente);
                righe.setValue(d, "id_ordine_fornitore", fornitore);
                // A heading has no article to compare, so it is given SenzaStato directly and does
                // not pass through CalcolaRiga.
                if (o.causaleAttiva) righe.setValue(d, "stato_errore", int(SenzaStato));
            }
            ultimoOrdine = o.causaleAttiva ? cliente : fornitore;
        }
        const int riga = righe.appendRow();
        ddtCopiaRiga(lette, r, righe, riga);
        righe.setValue(riga, "riga", ++numero);
        // Must follow the copy, because the total and the state are computed from the values just
        // placed in the row.
        CalcolaRiga(db, righe, riga, o);
    }
    righe.commitUpdates();
    return righe;
}

// Recomputes the two derived cells of a row, totale and stato_errore, from its current values. It
// should be run again after a change to price, quantity, discounts, article or the order columns,
// which do not update them by themselves.
void CalcolaRiga(Connection& db, RowSet& righe, int riga, const OpzioniLista& o) {
    const std::array<QVariant, 4> sconti{righe.value(riga, "sconto_1"), righe.value(riga, "sconto_2"),
                                         righe.value(riga, "sconto_3"), righe.value(riga, "sconto_4")};
    const auto totale = totaleRiga(righe.value(riga, "prezzo_listino"), righe.value(riga, "quantita"), sconti);
    righe.setValue(riga, "totale", totale ? QVariant::fromValue(*totale) : QVariant());
    // States compare the note with customer orders, so they have meaning only under an active
    // causal. Otherwise the cell is cleared, which also removes a state left from before.
    if (!o.causaleAttiva) {
        righe.setValue(riga, "stato_errore", QVariant());
        return;
    }
    const QString articolo = righe.at(riga, "codice_articolo").asString();
    // The search for other orders is passed as a function and runs only if statoRiga finds no
    // linked order article, which saves a query on rows that have one.
    righe.setValue(riga, "stato_errore",
                   statoRiga(articolo, righe.value(riga, "quantita"), righe.value(riga, "codice_articolo_ordine"),
                             righe.value(riga, "quantita_ordine"),
                             [&] { return EsisteOrdineArticolo(db, o.soggetto, articolo, o.causale); }));
}

// ---- articles and prices -----------------------------------------------------------------

DatiArticolo leggiArticolo(Connection& db, const QString& codice) {
    // The class is joined loosely, so an article without a class is still found, with its three
    // flags false. The code must match exactly; if it does not, trovato stays false.
    const RowSet a = db.query("SELECT a.codice_articolo, a.descrizione_articolo, a.codice_unita_misura,"
                              " a.magazzino_destinazione, COALESCE(c.tracciabile, false) AS tracciabile,"
                              " COALESCE(c.genera_sn, false) AS genera_sn,"
                              " COALESCE(c.genera_distinta, false) AS genera_distinta"
                              " FROM articoli a LEFT JOIN classi_articolo c"
                              "  ON c.codice_classe_articolo = a.codice_classe_articolo"
                              " WHERE a.codice_articolo = :c",
                              {{"c", codice}});
    DatiArticolo d;
    if (a.isEmpty()) return d;
    d.trovato = true;
    d.codice = a.at(0, "codice_articolo").asString();
    d.descrizione = a.at(0, "descrizione_articolo").asString();
    d.unita = a.at(0, "codice_unita_misura").asString();
    d.magazzino = a.at(0, "magazzino_destinazione").asString();
    d.tracciabile = a.at(0, "tracciabile").asBoolean();
    d.generaSn = a.at(0, "genera_sn").asBoolean();
    d.generaDistinta = a.at(0, "genera_distinta").asBoolean();
    return d;
}

// Returns the revisions to choose from, highest first, and ImpostaArticoloRiga takes the first as
// its default. An article without a bill of materials gives an empty list, meaning no revision at
// all.
QStringList CaricaRevisioni(Connection& db, const QString& codice) {
    const RowSet r = db.query("SELECT revisione_articolo FROM distinta_base WHERE codice_articolo = :c"
                              " ORDER BY revisione_articolo DESC",
                              {{"c", codice}});
    if (r.isEmpty()) return {};
    // When there is a single revision and the class has genera_distinta set, the choice is "0"
    // whatever revision is stored. The article is read only in this case, because the row count is
    // tested first.
    if (r.rowCount() == 1 && leggiArticolo(db, codice).generaDistinta) return {"0"};
    QStringList scelte;
    for (int i = 0; i < r.rowCount(); ++i) scelte << r.at(i, "revisione_articolo").asString();
    return scelte;
}

RowSet revisioniDistinta(Connection& db, const QString& codice) {
    // Unlike CaricaRevisioni this keeps the key of the bill of materials, which
    // EsplosoPrimoLivello needs. If a revision occurs more than once, the highest key comes first.
    return db.query("SELECT id_distinta, codice_articolo, revisione_articolo FROM distinta_base"
                    " WHERE codice_articolo = :c ORDER BY revisione_articolo DESC, id_distinta DESC",
                    {{"c", codice}});
}

RowSet EsplosoPrimoLivello(Connection& db, const QVariant& idDistinta, const Decimal& quantita) {
    // Goes down one level only: a component that has its own bill of materials is returned as it
    // is. Quantities are multiplied by the one requested, so a component used 2 times per piece
    // comes out as 10 for 5 pieces.
    return db.query("SELECT x.codice_articolo, x.revisione_articolo, a.descrizione_articolo, a.codice_unita_misura,"
                    " x.quantita * :q AS quantita"
                    " FROM articoli_x_distinta_base x JOIN articoli a ON a.codice_articolo = x.codice_articolo"
                    " WHERE x.id_distinta = :d ORDER BY x.fase, x.id_sequenza_articolo, x.codice_articolo",
                    {{"q", QVariant::fromValue(quantita)}, {"d", idDistinta}});
}

// Finds the subject's price list first, then asks for the price at this quantity and date. The
// subject code is compared exactly, so it should be the stored spelling. A NULL revision is passed
// on as an empty string.
Decimal prezzoArticolo(Connection& db, const QString& soggetto, const QString& articolo, const QVariant& revisione,
                       const Decimal& quantita, const QDate& data) {
    const QString listino =
        db.scalarValue("SELECT codice_listino FROM clienti_fornitori WHERE codice_soggetto = :s", {{"s", soggetto}})
            .toString();
    return KvaDBUtils::GetPrezzoListino(db, listino, articolo, revisione.isNull() ? QString() : revisione.toString(),
                                        quantita, data);
}

// ---- order links -------------------------------------------------------------------------

std::optional<RigaOrdine> primaRigaOrdineAperta(Connection& db, const QString& soggetto, const QString& articolo) {
    // Takes the lowest order number, then the lowest line, so the same data gives the same answer
    // each time. The causal is not considered.
    const RowSet r = db.query("SELECT r.id_ordine_cliente, r.numero_riga FROM ordini_clienti_righe r"
                              " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                              " WHERE o.codice_soggetto = :s AND r.codice_articolo = :a AND r.stato_riga = 0"
                              " ORDER BY r.id_ordine_cliente, r.numero_riga LIMIT 1",
                              {{"s", soggetto}, {"a", articolo}});
    if (r.isEmpty()) return std::nullopt;
    return RigaOrdine{r.at(0, "id_ordine_cliente").asInteger(), r.at(0, "numero_riga").asInteger()};
}

// Tells whether an order can join the note, given the orders already linked in the working table.
// Two missing terms count as equal, but a missing one against a set one does not. With no linked
// orders yet the answer is true, since there is nothing to disagree with.
bool PagamentiCompatibili(Connection& db, int idOrdine) {
    return db.scalar<bool>(
        "SELECT NOT EXISTS (SELECT 1 FROM ordini_clienti n, ordini_clienti l"
        " WHERE n.id_ordine_cliente = :id"
        "   AND l.id_ordine_cliente IN (SELECT id_ordine_cliente FROM ddt_uscita_righe_in_corso"
        "                                WHERE id_ordine_cliente IS NOT NULL)"
        "   AND (n.modalita_pagamento IS DISTINCT FROM l.modalita_pagamento"
        "        OR n.termini_pagamento IS DISTINCT FROM l.termini_pagamento))",
        {{"id", idOrdine}});
}

// This command and the next share the order's document type and add no conditions of their own.
// The test on the individual line is made in ddtAggiornaRigaOrdine.
const ComandoDocumento AggiornaOrdineConNuovoArticolo(ordini::TipoOrdineCliente,
                                                      "Aggiorna Ordine con il Nuovo Articolo");
const ComandoDocumento AggiornaOrdineConQuantitaDDT(ordini::TipoOrdineCliente,
                                                    "Aggiorna l'Ordine con la quantità in DDT");

namespace {

// The remedy's unit of work: the order's guard on the window's copy, the
// line read again (a shipped, invoiced or cancelled line is never written),
// `scrivi` on it, and the order's new version.
QVariant ddtAggiornaRigaOrdine(Connection& db, const ComandoDocumento& comando, int idOrdine, int numeroRiga,
                               const QVariant& versioneOrdine, const std::function<void(const RowSet& riga)>& scrivi) {
    // Opened before the guard, so that the lock, the check, the write and the reading of the new
    // version belong to one transaction. An exception on the way skips the commit.
    UnitOfWork uow(db);
    // Must precede the reading of the line: once the order is locked at the version the window
    // saw, the state read next can be relied on until the commit.
    comando.blocca(db, idOrdine, versioneOrdine);
    // A line counts as open in state 0 or 9, provided that no note and no invoice holds it. The
    // quantity is read too because aggiornaQuantitaOrdine works from the stored value.
    const RowSet riga = db.query("SELECT quantita, stato_riga IN (0, 9) AND id_ddt_uscita IS NULL"
                                 "  AND id_fattura_vendita IS NULL AS aperta"
                                 " FROM ordini_clienti_righe WHERE id_ordine_cliente = :o AND numero_riga = :r",
                                 {{"o", idOrdine}, {"r", numeroRiga}});
    // The line the window refers to is no longer there, so this is reported as a record changed in
    // the meantime, not as a line that is closed.
    if (riga.isEmpty()) throw ERecordModificato(0);
    if (!riga.at(0, "aperta").asBoolean())
        throw EKvaValidation(ErroreRigaOrdineNonAperta.arg(idOrdine).arg(numeroRiga));
    scrivi(riga);
    // Read after the write and before the commit, so it is the version this change produced. Read
    // later, it could already belong to somebody else's change, which the window would then
    // overlook.
    const QVariant versione = ordini::TipoOrdineCliente.leggiVersione(db, QVariant(idOrdine));
    uow.commit();
    return versione;
}

}  // namespace

// Returns the order's new version, which the caller must store in its rows before it tries another
// remedy on the same order.
QVariant aggiornaArticoloOrdine(Connection& db, int idOrdine, int numeroRiga, const QVariant& versioneOrdine,
                                const QString& articolo) {
    return ddtAggiornaRigaOrdine(db, AggiornaOrdineConNuovoArticolo, idOrdine, numeroRiga, versioneOrdine,
                                 [&](const RowSet&) {
                                     db.exec("UPDATE ordini_clienti_righe SET codice_articolo = :a"
                                             " WHERE id_ordine_cliente = :o AND numero_riga = :r",
                                             {{"a", articolo}, {"o", idOrdine}, {"r", numeroRiga}});
                                 });
}

// Takes the order quantity the window displayed as well as the wanted one, because the displayed
// figure can include open sibling lines and is not necessarily what this line holds.
QVariant aggiornaQuantitaOrdine(Connection& db, int idOrdine, int numeroRiga, const QVariant& versioneOrdine,
                                const Decimal& quantitaMostrata, const Decimal& quantita) {
    return ddtAggiornaRigaOrdine(
        db, AggiornaOrdineConQuantitaDDT, idOrdine, numeroRiga, versioneOrdine, [&](const RowSet& riga) {
            const Decimal nuova = riga.at(0, "quantita").asDecimal() + (quantita - quantitaMostrata);
            db.exec("UPDATE ordini_clienti_righe SET quantita = :q WHERE id_ordine_cliente = :o AND numero_riga = :r",
                    {{"q", QVariant::fromValue(nuova)}, {"o", idOrdine}, {"r", numeroRiga}});
        });
}

RowSet ordiniParteDi(Connection& db, const QString& soggetto) {
    // An empty or NULL subject switches the filter off and lists the open lines of all subjects.
    return db.query("SELECT r.id_ordine_cliente, r.numero_riga, r.codice_articolo, r.descrizione_riga, r.quantita,"
                    " r.data_consegna_prevista FROM ordini_clienti_righe r"
                    " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                    " WHERE r.stato_riga = 0 AND (COALESCE(:s, '') = '' OR o.codice_soggetto = :s)"
                    " ORDER BY r.id_ordine_cliente, r.numero_riga",
                    {{"s", soggetto}});
}

// Reads a cell that may be NULL or hold typed text. Blank text is caught separately, since it is
// not NULL and yet contains no number.
Decimal decimaleOZero(const QVariant& v) {
    if (Campo(v).isNull()) return 0;
    if (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty()) return 0;
    return Campo(v).asDecimal();
}

// Takes the direct sale with the lowest key if the note has more than one. A note without a direct
// sale returns a default ScontoTotale.
ScontoTotale scontoVenditaDiretta(Connection& db, int idDDT) {
    const RowSet v = db.query("SELECT sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale"
                              " FROM vendita_diretta WHERE id_ddt_uscita = :id ORDER BY id_vendita_diretta LIMIT 1",
                              {{"id", idDDT}});
    if (v.isEmpty()) return {};
    return {decimaleOZero(v.value(0, CampoScontoPercentuale)), decimaleOZero(v.value(0, CampoScontoValuta))};
}

RowSet soggettiPacking(Connection& db, const QString& soggetto, const QString& causale) {
    // Lists the subject and causal pairs that have packings not yet on a note, one row per pair.
    // Empty filters are ignored. The constant inserito column gives segnaInserito a flag to set in
    // memory.
    return db.query("SELECT p.codice_soggetto, s.nome_soggetto, p.precarico_causale, false AS inserito"
                    " FROM packing p JOIN clienti_fornitori s ON s.codice_soggetto = p.codice_soggetto"
                    " WHERE p.id_ddt_uscita IS NULL AND (COALESCE(:s, '') = '' OR p.codice_soggetto = :s)"
                    " AND (COALESCE(:c, '') = '' OR p.precarico_causale = :c)"
                    " GROUP BY p.codice_soggetto, s.nome_soggetto, p.precarico_causale"
                    " ORDER BY p.codice_soggetto, p.precarico_causale",
                    {{"s", soggetto}, {"c", causale}});
}

RowSet listaPacking(Connection& db, const QString& soggetto, const QString& causale) {
    // Lists the free packings of exactly one subject and causal. The order column is collected
    // through the serial numbers: their job codes lead, by links of level 0, to customer orders,
    // shown once each as in "12, 15". A packing without such links still appears, with that column
    // empty.
    return db.query("SELECT p.id_packing, p.data_ora_creazione, false AS inserito, p.id_raggruppamento_packing,"
                    "  o.ordine_cliente"
                    " FROM packing p"
                    " LEFT JOIN LATERAL (SELECT array_to_string(array_agg(DISTINCT c.id_ordine_cliente"
                    "   ORDER BY c.id_ordine_cliente), ', ') AS ordine_cliente"
                    "  FROM sn s"
                    "  JOIN legami_pianificazione l ON l.codice_commessa = s.codice_commessa AND l.livello_legame = 0"
                    "  JOIN ordini_clienti c ON c.id_ordine_cliente = l.id_ordine_cliente"
                    "  WHERE s.id_packing = p.id_packing) o ON true"
                    " WHERE p.id_ddt_uscita IS NULL AND p.codice_soggetto = :s"
                    " AND p.precarico_causale IS NOT DISTINCT FROM :c ORDER BY p.id_packing",
                    {{"s", soggetto}, {"c", causale.isEmpty() ? QVariant() : QVariant(causale)}});
}

// Gives the text for a row's origin; iconaOrigineRiga covers the same three values, so a new
// origin must be added to both. NULL and unknown values give an empty string.
QString nomeOrigineRiga(const QVariant& origine) {
    if (origine.isNull()) return {};
    switch (Campo(origine).asInteger()) {
    case DaTastiera: return QStringLiteral("Da Tastiera");
    case DaPacking: return QStringLiteral("Da Packing");
    case DaEvasioneOrdine: return QStringLiteral("Da Evasione Ordine");
    default: return {};
    }
}

// Uses the icons of the current style, so a QApplication must exist before this is called with a
// non-null origin. An unknown origin gives an empty icon.
QIcon iconaOrigineRiga(const QVariant& origine) {
    if (origine.isNull()) return {};
    QStyle* s = QApplication::style();
    switch (Campo(origine).asInteger()) {
    case DaTastiera: return s->standardIcon(QStyle::SP_FileIcon);
    case DaPacking: return s->standardIcon(QStyle::SP_DirIcon);
    case DaEvasioneOrdine: return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    default: return {};
    }
}

}  // namespace ddt_uscita

// ---- the window's copy ---------------------------------------------------------------------

namespace ddt_uscita {

RowSet leggiTestata(Connection& db, const QVariant& id) {
    // Returns the note's columns plus the causal's fatturabile, the version that later saves are
    // checked against, and bloccata, which is the opposite of da_evadere. A NULL da_evadere counts
    // as false, so such a note reads as locked. The causal is joined loosely so that a note
    // without one is still found.
    return db.query(SqlDinamico(QStringLiteral(
        "SELECT d.*, NOT COALESCE(d.da_evadere, false) AS bloccata, c.fatturabile,"
        " %1"
        " FROM ddt_uscita d LEFT JOIN causali c ON c.codice_causale = d.codice_causale"
        " WHERE d.id_ddt_uscita = :id").arg(TipoDDTUscita.colonnaVersione("d"))),
                    {{"id", id}});
}

RowSet testataNuova(Connection& db, const QDate& oggi) {
    // A NULL key matches no note, so the result is empty but has the full set of columns. That
    // gives the new header the same layout as a stored one.
    RowSet testata = leggiTestata(db, QVariant());
    testata.appendRow();
    // These markers mean "not yet saved": ApriSalvataggio compares the key with them, and
    // AssegnaNumeroDDT replaces them and restores them on failure.
    testata.setValue(0, "id_ddt_uscita", ChiaveNuovo.toInt());
    testata.setValue(0, "codice_bolla", ChiaveNuovo);
    testata.setValue(0, "data_bolla", oggi);
    // The year is the accounting year from the database, not the year of oggi, and it decides
    // which number series the note will draw from.
    testata.setValue(0, "anno", QString::number(KvaDBUtils::GetAnnoEsercizio(db)));
    // Marks the new note as still open, since leggiTestata would read a missing value as locked.
    testata.setValue(0, "da_evadere", true);
    return testata;
}

int ultimaRiga(Connection& db, int idDDT) {
    // Returns 0 for a note without rows, so the number after it is 1.
    return db.scalar<int>("SELECT COALESCE(max(riga), 0) FROM ddt_uscita_righe WHERE id_ddt_uscita = :id",
                          {{"id", idDDT}});
}

// Copies a subject into the header, replacing what the previous one left in these fields. The
// destination is treated differently and is filled in only while it is empty.
void applicaIntestatario(RowSet& testata, const Intestatario& s) {
    testata.setValue(0, "codice_soggetto", s.codice);
    // Cut to 50 characters, as the address is below; the city is cut to 30. Longer master data is
    // shortened here instead of being passed on to the save.
    testata.setValue(0, "nome_intestatario", s.nome.left(50));
    // Stored as NULL when absent, not as an empty text.
    testata.setValue(0, "partita_iva", s.partitaIva.isEmpty() ? QVariant() : QVariant(s.partitaIva));
    testata.setValue(0, "codice_modalita_pagamento", s.modalitaPagamento);
    testata.setValue(0, "codice_termine_pagamento", s.terminePagamento);
    // A subject without an agent leaves none of the previous subject's.
    testata.setValue(0, "codice_agente", s.codiceAgente);
    if (!s.primoIndirizzo) return;
    const Indirizzo& a = *s.primoIndirizzo;
    // The subject's side takes no serial, because the only serial column in the header belongs to
    // the destination.
    copiaIndirizzo(testata, a, "intestatario", false);
    // A destination already chosen survives a change of subject. The test is on the name being
    // NULL, the condition that svuotaDestinazione creates.
    if (testata.value(0, "nome_destinatario").isNull()) {
        testata.setValue(0, "nome_destinatario", a.nome.left(50));
        copiaIndirizzo(testata, a, "destinatario", true);
    }
}

// The side is the ending of the column names, "intestatario" or "destinatario". The name is not
// copied, so callers set it themselves.
void copiaIndirizzo(RowSet& testata, const Indirizzo& a, const QString& lato, bool conSeriale) {
    testata.setValue(0, "indirizzo_" + lato, a.indirizzo.left(50));
    testata.setValue(0, "cap_" + lato, a.cap);
    testata.setValue(0, "citta_" + lato, a.citta.left(30));
    testata.setValue(0, "provincia_" + lato, a.provincia);
    testata.setValue(0, "stato_" + lato, a.stato);
    if (conSeriale) testata.setValue(0, "seriale_indirizzo_destinazione", a.seriale);
}

// Copies the six fields of the subject to the destination. The serial has to come from the caller,
// since the subject's side of the header does not keep one.
void destinazioneComeIntestatario(RowSet& testata, const QVariant& seriale) {
    for (const char* c : {"nome", "indirizzo", "cap", "citta", "provincia", "stato"})
        testata.setValue(0, QString(c) + "_destinatario",
                         c == QString("nome") ? testata.value(0, "nome_intestatario")
                                              : testata.value(0, QString(c) + "_intestatario"));
    testata.setValue(0, "seriale_indirizzo_destinazione", seriale);
}

// Writes NULL, not empty text, so that applicaIntestatario sees the destination as unset and fills
// it in again. The serial is cleared with the address it identifies.
void svuotaDestinazione(RowSet& testata) {
    for (const char* c : {"nome_destinatario", "indirizzo_destinatario", "cap_destinatario", "citta_destinatario",
                          "provincia_destinatario", "stato_destinatario", "seriale_indirizzo_destinazione"})
        testata.setValue(0, c, QVariant());
}

// Compares name and street only; a difference just in city, postcode, province or country does not
// make the destination count as different.
bool destinazioneDiversa(const RowSet& testata) {
    return testata.at(0, "nome_destinatario").asString() != testata.at(0, "nome_intestatario").asString() ||
           testata.at(0, "indirizzo_destinatario").asString() != testata.at(0, "indirizzo_intestatario").asString();
}

QString descrizioneVettore(Connection& db, const QVariant& codice) {
    // NULL or unknown codes both give an empty string; otherwise the result is the name and the
    // address joined by a dash.
    if (codice.isNull()) return QString();
    const RowSet v =
        db.query("SELECT nome_vettore, indirizzo FROM vettori WHERE codice_vettore = :c", {{"c", codice}});
    return v.isEmpty() ? QString() : v.at(0, "nome_vettore").asString() + " - " + v.at(0, "indirizzo").asString();
}

QString nomeMagazzino(Connection& db, const QVariant& codice) {
    return codice.isNull()
               ? QString()
               : db.scalarValue("SELECT nome_magazzino FROM magazzini WHERE codice_magazzino = :m", {{"m", codice}})
                     .toString();
}

QString soggettoConNome(Connection& db, const QString& nome) {
    // Names need not be unique, so the lowest code wins and repeated calls agree. An unknown name
    // gives an empty string.
    return db.scalarValue("SELECT codice_soggetto FROM clienti_fornitori"
                          " WHERE upper(nome_soggetto) = upper(:n) ORDER BY 1 LIMIT 1",
                          {{"n", nome}})
        .toString();
}

RowSet magazziniDestinazione(Connection& db) {
    // A warehouse qualifies if at least one of the three flags is set: storage, subcontracting or
    // consignment.
    return db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini WHERE magazzino_stoccaggio"
                    " OR magazzino_conto_lavoro OR magazzino_conto_deposito ORDER BY codice_magazzino");
}

void ImpostaArticoloRiga(Connection& db, RowSet& righe, int riga, const QString& articolo, int revisione,
                         const Decimal& quantita, const QString& soggetto, bool fornitori, const QDate& data) {
    // Fills a row from the article master, then adds the subject's discounts and the price. The
    // article is checked before the first write, so an unknown code leaves the row as it was.
    // Total and state are not touched; CalcolaRiga does that.
    const DatiArticolo a = leggiArticolo(db, articolo);
    if (!a.trovato) throw EKvaError("Articolo inesistente: " + articolo);
    righe.setValue(riga, "codice_articolo", a.codice);
    righe.setValue(riga, "descrizione_riga", a.descrizione);
    righe.setValue(riga, "codice_unita_misura", a.unita);
    righe.setValue(riga, "magazzino_provenienza", a.magazzino.isEmpty() ? QVariant() : QVariant(a.magazzino));
    // A quantity already in the row is kept, so changing the article does not lose what was typed.
    if (righe.value(riga, "quantita").isNull()) righe.setValue(riga, "quantita", QVariant::fromValue(quantita));
    righe.setValue(riga, "tracciabile", a.tracciabile);
    righe.setValue(riga, "genera_sn", a.generaSn);
    const QStringList revisioni = CaricaRevisioni(db, a.codice);
    // The default is the first choice of CaricaRevisioni, the highest revision or 0 in its special
    // case. An article without revisions keeps NULL.
    QVariant rev = revisioni.isEmpty() ? QVariant() : QVariant(revisioni.first().toInt());
    // Zero is a real revision, so a negative argument is what means "not specified".
    if (revisione >= 0) rev = revisione;
    righe.setValue(riga, "revisione_articolo", rev);
    // Read again for the discounts and for the stored spelling of the code, which prezzoArticolo
    // needs because it compares exactly.
    const Intestatario s = leggiIntestatario(db, soggetto, fornitori);
    for (int k = 0; k < 4; ++k)
        righe.setValue(riga, QString("sconto_%1").arg(k + 1), QVariant::fromValue(s.sconti[size_t(k)]));
    // Priced for a quantity of 1, whatever the row holds. PrezzoPerQuantita looks the price up for
    // the actual quantity.
    righe.setValue(riga, "prezzo_listino",
                   QVariant::fromValue(prezzoArticolo(db, s.codice, a.codice, rev, Decimal(1), data)));
}

// Looks up the list price again for the row's quantity, article and revision. A missing quantity
// is asked for as 0.
void PrezzoPerQuantita(Connection& db, RowSet& righe, int riga, const QString& soggetto, const QDate& data) {
    const QVariant q = righe.value(riga, "quantita");
    const Decimal quantita = q.isNull() ? Decimal(0) : Campo(q).asDecimal();
    const Decimal prezzo = prezzoArticolo(db, soggetto, righe.at(riga, "codice_articolo").asString(),
                                          righe.value(riga, "revisione_articolo"), quantita, data);
    // A result of zero does not overwrite the cell, so a price already there, perhaps typed by
    // hand, is kept when the list offers none.
    if (prezzo > Decimal(0)) righe.setValue(riga, "prezzo_listino", QVariant::fromValue(prezzo));
}

namespace {

// Reads an order key with NULL as 0, so that rows from the database and heading rows holding a
// plain 0 are judged alike.
int copiaIntero(const QVariant& v) { return v.isNull() ? 0 : Campo(v).asInteger(); }

}  // namespace

// Tells whether the article already stands on a row without a customer order. A supplier order
// link is not considered.
bool ArticoloSenzaOrdine(const RowSet& righe, const QString& articolo) {
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "codice_articolo").asString() == articolo &&
            copiaIntero(righe.value(r, "id_ordine_cliente")) == 0)
            return true;
    return false;
}

// Translates a row of the window into the values and order links of the working table, the reverse
// of what CaricaRigheInCorso does. The totals, states and order columns are left out because they
// are computed again on loading.
std::pair<RigheDDTInCorso::ValoriRiga, RigheDDTInCorso::LinkOrdine> valoriInCorso(const RowSet& righe, int riga) {
    // Emptying a cell may leave an empty text behind. For the article and the revision it becomes
    // NULL, so it is not taken for a code.
    auto nullo = [](const QVariant& v) { return v.isNull() || v.toString().isEmpty() ? QVariant() : v; };
    RigheDDTInCorso::ValoriRiga v;
    v.descrizione = righe.value(riga, "descrizione_riga");
    v.quantita = righe.value(riga, "quantita");
    v.codiceArticolo = nullo(righe.value(riga, "codice_articolo"));
    v.revisione = nullo(righe.value(riga, "revisione_articolo"));
    v.unita = righe.value(riga, "codice_unita_misura");
    v.prezzo = righe.value(riga, "prezzo_listino");
    v.magazzino = righe.value(riga, "magazzino_provenienza");
    for (int k = 0; k < 4; ++k) v.sconto[k] = righe.value(riga, QString("sconto_%1").arg(k + 1));
    RigheDDTInCorso::LinkOrdine f;
    // The order and its line number travel together: if the key is NULL or 0, both stay unset, so
    // a leftover line number is never passed on without its order.
    if (copiaIntero(righe.value(riga, "id_ordine_cliente")) != 0) {
        f.idOrdineCliente = righe.value(riga, "id_ordine_cliente");
        f.rigaOrdineCliente = righe.value(riga, "ordine_cliente_numero_riga");
    }
    if (copiaIntero(righe.value(riga, "id_ordine_fornitore")) != 0) {
        f.idOrdineFornitore = righe.value(riga, "id_ordine_fornitore");
        f.rigaOrdineFornitore = righe.value(riga, "ordine_fornitore_numero_riga");
    }
    return {v, f};
}

int posizioneRiga(const RowSet& righe, int riga) {
    const QVariant p = righe.value(riga, "posizione_riga_aggiuntiva");
    // Missing and negative positions both become 0, the value the loading query treats as an
    // ordinary row.
    return p.isNull() ? 0 : std::max(0, p.toInt());
}

// Stores a typed discount in the member its column name points to. The return value says whether
// the name was one of the two known columns, compared without regard to case; if not, sconto is
// unchanged.
bool ImpostaScontoTotale(ScontoTotale& sconto, const QString& campo, const QVariant& valore) {
    const bool percentuale = campo.compare(CampoScontoPercentuale, Qt::CaseInsensitive) == 0;
    if (!percentuale && campo.compare(CampoScontoValuta, Qt::CaseInsensitive) != 0) return false;
    (percentuale ? sconto.percentuale : sconto.valuta) = decimaleOZero(valore);
    return true;
}

// Finds the list row of the note's destination. With a serial it must match, and there is no
// fallback to the fiscal address; without one the first fiscal address is chosen. The result is -1
// when nothing fits, so check it before using it as an index.
int indirizzoDestinazione(const RowSet& indirizzi, const QVariant& seriale) {
    int corrente = -1;
    for (int r = 0; r < indirizzi.rowCount(); ++r) {
        if (!seriale.isNull() && indirizzi.at(r, "seriale_indirizzi").asInteger() == seriale.toInt()) corrente = r;
        if (seriale.isNull() && corrente < 0 && indirizzi.at(r, "flag_indirizzo_fiscale").asBoolean()) corrente = r;
    }
    return corrente;
}

// Settles a mismatch between a row and its order line. Choice 1 takes the order's value into the
// row, choice 0 writes the row's value to the order, and anything else changes nothing. The result
// is true only when the row's own article or quantity was changed. States other than
// ArticoloNonCorrispondente are handled as a quantity difference.
bool RisolviDifferenzaOrdine(Connection& db, RowSet& righe, int riga, int stato, int scelta) {
    const bool articolo = stato == ArticoloNonCorrispondente;
    const QString campo = articolo ? "codice_articolo" : "quantita";
    const QString campoOrdine = articolo ? "codice_articolo_ordine" : "quantita_ordine";
    if (scelta == 1) {
        righe.setValue(riga, campo, righe.value(riga, campoOrdine));
        return true;
    }
    if (scelta != 0) return false;
    const int idOrdine = copiaIntero(righe.value(riga, "id_ordine_cliente"));
    const int rigaOrdine = copiaIntero(righe.value(riga, "ordine_cliente_numero_riga"));
    // The version read with the row proves which copy of the order the user was looking at; the
    // update is refused if the order has moved on since.
    const QVariant versione = righe.value(riga, "versione_ordine");
    QVariant nuova;
    if (articolo) {
        const QString codice = righe.at(riga, "codice_articolo").asString();
        // The database is written first and the row's copy of the order value after it. If the
        // update throws, the row still shows the mismatch.
        nuova = aggiornaArticoloOrdine(db, idOrdine, rigaOrdine, versione, codice);
        righe.setValue(riga, campoOrdine, codice);
    } else {
        // The order quantity comes before the note's quantity. aggiornaQuantitaOrdine adds the
        // difference between them, so swapping the two would change the order in the wrong
        // direction.
        nuova = aggiornaQuantitaOrdine(db, idOrdine, rigaOrdine, versione, righe.at(riga, "quantita_ordine").asDecimal(),
                                       righe.at(riga, "quantita").asDecimal());
        // Brings the order column level with the row, so that CalcolaRiga no longer finds a
        // difference.
        righe.setValue(riga, campoOrdine, righe.value(riga, "quantita"));
    }
    // The rows' copy of the order is the one just written.
    for (int r = 0; r < righe.rowCount(); ++r)
        if (copiaIntero(righe.value(r, "id_ordine_cliente")) == idOrdine) righe.setValue(r, "versione_ordine", nuova);
    // Other rows of the same order have just received the new version as well; with the old one,
    // the next remedy on any of them would be refused as out of date.
    return false;
}

RowSet listaPackingDi(Connection& db, const RowSet& soggetti, int riga) {
    // An empty causal is turned back into NULL by listaPacking, so the group of packings without a
    // causal opens its own packings.
    return listaPacking(db, soggetti.at(riga, "codice_soggetto").asString(),
                        soggetti.at(riga, "precarico_causale").asString());
}

// Finds the list rows that match the dragged ones, in the order they were dragged. Keys are
// compared as text, because the dragged values may have another type. Dragged rows with no match
// are skipped, so the result can be shorter. With no keys every dragged row would match row 0, so
// chiavi must not be empty.
QList<int> righeTrascinate(const RowSet& elenco, const PayloadRegistro& trascinate, const QStringList& chiavi) {
    QList<int> righe;
    for (int p = 0; p < trascinate.righe.size(); ++p)
        for (int r = 0; r < elenco.rowCount(); ++r) {
            bool uguale = true;
            for (const QString& c : chiavi)
                uguale = uguale && elenco.at(r, c).asString() == Campo(trascinate.valore(p, c)).asString();
            if (uguale) {
                righe << r;
                // Stops at the first match, so one dragged row yields at most one index even if
                // the list repeats its keys.
                break;
            }
        }
    return righe;
}

// Changes the list in memory only and marks all rows with the value, not just the first. The list
// needs an inserito column, which soggettiPacking and listaPacking provide.
void segnaInserito(RowSet& elenco, const QString& colonna, const QVariant& valore) {
    for (int r = 0; r < elenco.rowCount(); ++r)
        if (elenco.at(r, colonna).asString() == Campo(valore).asString()) elenco.setValue(r, "inserito", true);
}

RowSet articoliPacking(Connection& db, const QVariant& idPacking) {
    // Adds up the picked quantities by article and revision, so several picks of one article show
    // as a single row. Articles missing from the master remain, with an empty description.
    return db.query("SELECT r.codice_articolo, a.descrizione_articolo, r.revisione_articolo,"
                    " sum(r.quantita_prelevata) AS qta FROM packing_righe r"
                    " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " WHERE r.id_packing = :p GROUP BY r.codice_articolo, a.descrizione_articolo,"
                    " r.revisione_articolo ORDER BY r.codice_articolo, r.revisione_articolo",
                    {{"p", idPacking}});
}

RowSet soggettoCausalePacking(Connection& db, int idPacking) {
    // An unknown packing gives an empty set, so test for that before reading row 0.
    return db.query("SELECT codice_soggetto, precarico_causale FROM packing WHERE id_packing = :p",
                    {{"p", idPacking}});
}

}  // namespace ddt_uscita
