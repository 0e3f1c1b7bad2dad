/*
 * Reads, checks, saves and deletes supplier orders, and builds the SQL conditions and list
 * definitions used to look up orders, suppliers and articles. carica or nuovo fills a
 * DatiOrdineFornitore with header, version and lines; after editing, salva turns it into an
 * ordered list of save parts written on the locked document. A new order carries the provisional
 * key until the save assigns its number. The version read with the header goes back to the save,
 * which replaces it with the one it produces. Line states are 9 to print, 0 to fulfil, 1 fulfilled
 * and 2 cancelled.
 */
#include "purchasing/ordini/OrdiniFornitore.h"
#include "core/RegistroSpalla.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "purchasing/ordini/ConfermaOrdineFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include <memory>

using gestione::ChiaveProvvisoria;

// Null means that no header is loaded, which is different from a new order: that one has a header
// row and returns the provisional key. versioneDi and salvaDocumento test for both cases.
QVariant DatiOrdineFornitore::id() const {
    return testata.isEmpty() ? QVariant() : testata.value(0, "id_ordine_fornitore");
}

QDate DatiOrdineFornitore::dataOrdine() const {
    return testata.isEmpty() ? QDate() : testata.at(0, "data_ordine").asDate();
}

QString DatiOrdineFornitore::codiceFornitore() const {
    return testata.isEmpty() ? QString() : testata.at(0, "codice_soggetto").asString();
}

namespace ordini_fornitore {

namespace {

// Null, invalid and blank text count as zero, so a cell the user has emptied can enter the totals
// and the quantity check without a conversion of blank text.
Decimal fornitoreDec(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return Decimal();
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return Decimal();
    return Campo(v).asDecimal();
}

}  // namespace

// Null and unknown states give an empty name instead of an error, so a list can show such a line
// with a blank state.
QString nomeStato(const QVariant& stato) {
    if (stato.isNull()) return {};
    switch (Campo(stato).asInteger()) {
    case DaStampare: return QStringLiteral("Da Stampare");
    case DaEvadere: return QStringLiteral("Da Evadere");
    case Evasa: return QStringLiteral("Evasa");
    case Annullata: return QStringLiteral("Annullata");
    default: return {};
    }
}

// ---- registry types and alarms ---------------------------------------------------

QStringList nomiTipologie() {
    return {"Da Confermare", "Non Evasi", "Evasi", "In Ritardo", "Tutti gli ordini"};
}

// The bracket opened in tipo is closed by each branch, so a new branch must close it too; the
// result can then be joined to other conditions as one unit. The subqueries refer to the outer
// table as ordini_fornitori, so the query using this condition must not give that table an alias.
FrammentoSql condizioneRegistro(int tipologia, bool contoLavoro) {
    const FrammentoSql tipo = contoLavoro ? FrammentoSql("(per_conto_lavoro = true") : FrammentoSql("(per_conto_lavoro = false");
    switch (tipologia) {
    // An order with no lines at all also counts as to confirm, the same rule
    // esistonoOrdiniDaConfermare applies, so alarm and list agree.
    case TipoDaConfermare:
        return tipo + " AND (EXISTS (SELECT 1 FROM ordini_fornitori_righe l"
               " WHERE l.id_ordine_fornitore = ordini_fornitori.id_ordine_fornitore AND l.stato_riga = 9)"
               " OR NOT EXISTS (SELECT 1 FROM ordini_fornitori_righe l"
               " WHERE l.id_ordine_fornitore = ordini_fornitori.id_ordine_fornitore)))";
    case TipoNonEvasi:
        return tipo + " AND EXISTS (SELECT 1 FROM ordini_fornitori_righe l"
               " WHERE l.id_ordine_fornitore = ordini_fornitori.id_ordine_fornitore AND l.stato_riga = 0))";
    case TipoEvasi:
        return tipo + " AND EXISTS (SELECT 1 FROM ordini_fornitori_righe l"
               " WHERE l.id_ordine_fornitore = ordini_fornitori.id_ordine_fornitore AND l.stato_riga = 1))";
    // Strictly before current_date: a line due today is not late, and one without a planned date
    // never matches, because comparing null does not give true.
    case TipoInRitardo:
        return tipo + " AND EXISTS (SELECT 1 FROM ordini_fornitori_righe l"
               " WHERE l.id_ordine_fornitore = ordini_fornitori.id_ordine_fornitore AND l.stato_riga = 0"
               " AND l.data_consegna_prevista < current_date))";
    default: return tipo + ")";
    }
}

// Decides which lines are visible under a registry type, which is wider than righeValide for two
// of them: under TipoNonEvasi and TipoEvasi an order shows its open and fulfilled lines side by
// side, and only cancelled ones are hidden.
FrammentoSql righeMostrate(int tipologia) {
    switch (tipologia) {
    case TipoDaConfermare: return FrammentoSql("(stato_riga = 9)");
    case TipoNonEvasi:
    case TipoEvasi: return FrammentoSql("(stato_riga <> 2)");
    case TipoInRitardo: return FrammentoSql("(stato_riga = 0 OR stato_riga = 9)");
    default: return FrammentoSql("(0=0)");
    }
}

// The lines that make an order belong to the type, narrower than what righeMostrate displays. For
// an order with one line in 0 and one in 1, TipoNonEvasi shows both but only the first is valid.
// The default still leaves out cancelled lines, while righeMostrate lets them through.
FrammentoSql righeValide(int tipologia) {
    switch (tipologia) {
    case TipoDaConfermare: return FrammentoSql("(stato_riga = 9)");
    case TipoNonEvasi: return FrammentoSql("(stato_riga = 0)");
    case TipoEvasi: return FrammentoSql("(stato_riga = 1)");
    case TipoInRitardo: return FrammentoSql("(stato_riga = 0 OR stato_riga = 9)");
    default: return FrammentoSql("(stato_riga <> 2)");
    }
}

QString didascaliaPannelloRighe(int tipologia) {
    switch (tipologia) {
    case TipoDaConfermare: return QStringLiteral("Righe di Ordine da Confermare");
    case TipoNonEvasi: return QStringLiteral("Righe di Ordine da Evadere");
    case TipoEvasi: return QStringLiteral("Righe di Ordine Evase");
    case TipoInRitardo: return QStringLiteral("Righe di Ordine in Ritardo");
    default: return QStringLiteral("Righe di Ordine");
    }
}

// Same test as TipoInRitardo in condizioneRegistro, so the alarm is raised exactly when that list
// would have an order to show. A change to one needs the same change in the other.
bool esistonoRigheInRitardo(Connection& db, bool contoLavoro) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ordini_fornitori_righe r"
                           " JOIN ordini_fornitori o USING (id_ordine_fornitore)"
                           " WHERE r.stato_riga = 0 AND r.data_consegna_prevista < current_date"
                           " AND o.per_conto_lavoro = :cl)",
                           {{"cl", contoLavoro}});
}

// The lateral probe returns at most one row per order, and l.riga IS NULL keeps the orders for
// which it found none, that is, those without lines.
bool esistonoOrdiniDaConfermare(Connection& db, bool contoLavoro) {
    // A line to confirm answers from the state index; only without one are
    // the orders looked at for one without lines, each by a probe of the
    // lines' index (an anti-join would read every line first).
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ordini_fornitori_righe r"
                           " JOIN ordini_fornitori o USING (id_ordine_fornitore)"
                           " WHERE r.stato_riga = 9 AND o.per_conto_lavoro = :cl)"
                           " OR EXISTS (SELECT 1 FROM ordini_fornitori o LEFT JOIN LATERAL (SELECT 1 AS riga"
                           " FROM ordini_fornitori_righe l WHERE l.id_ordine_fornitore = o.id_ordine_fornitore"
                           " LIMIT 1) l ON true WHERE o.per_conto_lavoro = :cl AND l.riga IS NULL)",
                           {{"cl", contoLavoro}});
}

// Orders to confirm win over late ones when both alarms are on; with neither, the registry opens
// on the full list.
int tipologiaIniziale(bool daConfermare, bool inRitardo) {
    if (daConfermare) return TipoDaConfermare;
    if (inRitardo) return TipoInRitardo;
    return TipoTutti;
}

// Blank text must give a condition that is true for every row, since the result is joined to
// others. Otherwise the search runs inside a subquery on articoli, with the column qualified by a,
// so that it is matched against the article table and not against the outer query's column of the
// same name.
FrammentoSql condizioneCercaArticolo(const QString& testo) {
    if (testo.trimmed().isEmpty()) return FrammentoSql("0=0");
    TFiltroRegistro articoli;
    articoli.Campi = QStringLiteral("a.codice_articolo");
    return FrammentoSql("codice_articolo IN (SELECT a.codice_articolo FROM articoli a WHERE ") +
           registroSpalla::condizioneRicerca(articoli, testo) + ")";
}

FrammentoSql condizioneFornitore(const QString& codiceSoggetto) {
    // The code enters the fragment as a value and not as SQL text, so quotes inside it do not
    // change the condition.
    return FrammentoSql("codice_soggetto = ") + FrammentoSql::valore(codiceSoggetto);
}

// ---- the guard --------------------------------------------------------------------

TipoDocumento::Definizione definizioneOrdine(const QString& nome) {
    // The conditions here refer to the document's row as d, so the alias must be kept in any text
    // added. The deletion ban is an SQL test paired with the message for the user: one line in
    // state 1 is enough to block the whole order.
    return {
        .nome = nome,
        .tabella = "ordini_fornitori",
        .chiave = {"id_ordine_fornitore"},
        .versione = "versione_ordine_fornitore(d.id_ordine_fornitore)",
        .vietaEliminazione = {{"EXISTS (SELECT 1 FROM ordini_fornitori_righe l"
                               " WHERE l.id_ordine_fornitore = d.id_ordine_fornitore AND l.stato_riga = 1)",
                               MessaggioOrdineEvaso}},
    };
}

const TipoDocumento TipoOrdineFornitore(definizioneOrdine(QStringLiteral("Ordine fornitore")));

QVariant versioneDi(Connection& db, const TipoDocumento& tipo, const QVariant& id) {
    // An order not yet stored has no version to read, so null and provisional keys return null
    // without a query.
    if (id.isNull() || gestione::eProvvisoria(id)) return {};
    return tipo.leggiVersione(db, id);
}

// Wraps a check as a save part. The id is asked for when the part runs, not when it is built, and
// a provisional id skips the check, since a new order has no stored history to compare with. The
// check stops the save by throwing, and runs on the save's own connection, so it sees the data as
// the save does.
gestione::ParteSalvataggio parteControllo(std::function<QVariant()> id, std::function<void(Connection&)> controllo) {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("controllo_documento");
    p.scrivi = [id = std::move(id), controllo = std::move(controllo)](UnitOfWork& uow, gestione::ChiaviRecord&) {
        if (!gestione::eProvvisoria(id())) controllo(uow.db());
    };
    return p;
}

QVariant salvaDocumento(Connection& db, const TipoDocumento& tipo, const QVariant& id, const QVariant& versione,
                        const std::function<void(gestione::SalvataggioGestione&)>& parti) {
    // The parts are built inside the callback, once the document has been handed over, on a
    // SalvataggioGestione that lives for this one write. Whatever s.scrivi returns becomes the
    // result of salvaCopia's callback.
    const auto scrivi = [&](const DocumentoBloccato& documento) {
        gestione::SalvataggioGestione s;
        parti(s);
        return s.scrivi(documento.uow());
    };
    // The flag tells salvaCopia whether the order already exists: a null or provisional id means a
    // first save, with no stored row or version to compare.
    return tipo.salvaCopia(db, !id.isNull() && !gestione::eProvvisoria(id), id, versione, scrivi);
}

// The part keeps tipo by reference and versione as a pointer, so both must outlive the save
// object. The key comes from the save's own keys, not from the header, which is how a new order's
// version can be read under the number just assigned.
gestione::ParteSalvataggio parteVersione(const TipoDocumento& tipo, const QString& chiave, QVariant* versione) {
    gestione::ParteSalvataggio p;
    p.nome = ParteVersione;
    // The version is read while the unit of work is open but held here until conferma runs.
    // Written straight to *versione, it would leave the caller with a version that was never
    // stored if the save failed afterwards.
    auto scritta = std::make_shared<QVariant>();
    p.scrivi = [&tipo, chiave, scritta](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        *scritta = versioneDi(uow.db(), tipo, chiavi.value(chiave));
    };
    p.conferma = [versione, scritta] { *versione = *scritta; };
    return p;
}

namespace {

// "Riattiva Riga" on a fulfilled line asked for receipts when it was pressed;
// a note row saved since then against the order changes none of the order's
// rows, so the version does not show it: asked again under the lock.
bool riattivaRigheEvase(const RowSet& righe) {
    // Compares the state as read with the state now. Only modified rows can qualify, since a new
    // line has no earlier state. A line going from 1 to 0 returns true; one going from 0 to 1, or
    // read as 1 and changed only in price, does not.
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (righe.stato(i) != RowSet::Stato::Modificata) continue;
        const QVariant letto = righe.oldValue(i, "stato_riga");
        const QVariant ora = righe.value(i, "stato_riga");
        if (!letto.isNull() && !ora.isNull() && Campo(letto).asInteger() == Evasa &&
            Campo(ora).asInteger() != Evasa)
            return true;
    }
    return false;
}

}  // namespace

// The receipts query runs only when some line leaves the fulfilled state, so ordinary saves do not
// pay for it. The pointer d is used when the part runs, so the order must still be alive then.
gestione::ParteSalvataggio parteControlloOrdine(DatiOrdineFornitore* d) {
    return parteControllo([d] { return d->id(); },
                          [d](Connection& db) {
                              if (riattivaRigheEvase(d->righe) && haIngressi(db, d->id()))
                                  throw EKvaValidation(RifiutoRiattivaConIngressi);
                          });
}

gestione::ParteSalvataggio parteVersioneOrdine(DatiOrdineFornitore* d) {
    return parteVersione(*d->tipo, QStringLiteral("id_ordine_fornitore"), &d->versione);
}

// ---- reading ----------------------------------------------------------------------

UpdateSql sqlTestata() {
    // Only columns of ordini_fornitori appear here. The supplier, address, bank and carrier
    // columns that leggiTestata joins in are for display, and changing them in the cache writes
    // nothing through these statements.
    UpdateSql u;
    u.insertSql =
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista,"
        " relatore_ordine, referente_fornitore, descrizione_testata, note, termini_pagamento, modalita_pagamento,"
        " esecuzione_trasporto, codice_vettore, codice_causale, rif_ordine, codice_trasporto)"
        " VALUES (:id_ordine_fornitore, :codice_soggetto, :data_ordine, :data_consegna_prevista, :relatore_ordine,"
        " :referente_fornitore, :descrizione_testata, :note, :termini_pagamento, :modalita_pagamento,"
        " :esecuzione_trasporto, :codice_vettore, :codice_causale, :rif_ordine, :codice_trasporto)";
    // The WHERE uses the key as it was read (:OLD_), because the SET list writes the key as well;
    // matching on the new value would miss the row if the two differed.
    u.modifySql =
        "UPDATE ordini_fornitori SET id_ordine_fornitore = :id_ordine_fornitore, codice_soggetto = :codice_soggetto,"
        " data_ordine = :data_ordine, data_consegna_prevista = :data_consegna_prevista,"
        " relatore_ordine = :relatore_ordine, referente_fornitore = :referente_fornitore,"
        " descrizione_testata = :descrizione_testata, note = :note, termini_pagamento = :termini_pagamento,"
        " modalita_pagamento = :modalita_pagamento, esecuzione_trasporto = :esecuzione_trasporto,"
        " codice_vettore = :codice_vettore, codice_causale = :codice_causale, rif_ordine = :rif_ordine,"
        " codice_trasporto = :codice_trasporto"
        " WHERE id_ordine_fornitore = :OLD_id_ordine_fornitore";
    u.deleteSql = "DELETE FROM ordini_fornitori WHERE id_ordine_fornitore = :OLD_id_ordine_fornitore";
    return u;
}

// Null brand, discount and state are stored as 'ND', 0 and 9 on both insert and update, so
// emptying one of these cells brings back its default. The insertion date falls back to now() on
// insert alone. Rows are found by the old order and line number, so a line can be renumbered in
// the cache and still update its own row.
UpdateSql sqlRighe() {
    UpdateSql u;
    u.insertSql =
        "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
        " revisione_articolo, codice_marca, descrizione_aggiuntiva, codice_articolo_fornitore, codice_unita_misura,"
        " quantita, prezzo_unitario, sconto1, data_consegna_prevista, data_inserimento, stato_riga, data_operazione)"
        " VALUES (:id_ordine_fornitore, :numero_riga, :rif_riga, :codice_articolo, :revisione_articolo,"
        " coalesce(:codice_marca, 'ND'), :descrizione_aggiuntiva, :codice_articolo_fornitore, :codice_unita_misura,"
        " :quantita, :prezzo_unitario, coalesce(:sconto1, 0), :data_consegna_prevista,"
        " coalesce(:data_inserimento, now()), coalesce(:stato_riga, 9), :data_operazione)";
    u.modifySql =
        "UPDATE ordini_fornitori_righe SET id_ordine_fornitore = :id_ordine_fornitore, numero_riga = :numero_riga,"
        " rif_riga = :rif_riga, codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
        " codice_marca = coalesce(:codice_marca, 'ND'), descrizione_aggiuntiva = :descrizione_aggiuntiva,"
        " codice_articolo_fornitore = :codice_articolo_fornitore, codice_unita_misura = :codice_unita_misura,"
        " quantita = :quantita, prezzo_unitario = :prezzo_unitario, sconto1 = coalesce(:sconto1, 0),"
        " data_consegna_prevista = :data_consegna_prevista, data_inserimento = :data_inserimento,"
        " stato_riga = coalesce(:stato_riga, 9), data_operazione = :data_operazione"
        " WHERE id_ordine_fornitore = :OLD_id_ordine_fornitore AND numero_riga = :OLD_numero_riga";
    u.deleteSql = "DELETE FROM ordini_fornitori_righe"
                  " WHERE id_ordine_fornitore = :OLD_id_ordine_fornitore AND numero_riga = :OLD_numero_riga";
    return u;
}

// Returns one row for an existing order and none for an unknown id. Each LATERAL is cut to one
// row, since a supplier with two banks or two fiscal addresses would otherwise double the header.
// The default bank comes first; NULLS LAST is needed because PostgreSQL sorts nulls first in
// descending order. Each piece of the iban goes through coalesce, as a single null would make the
// whole concatenation null.
RowSet leggiTestata(Connection& db, const QVariant& idOrdine) {
    return db.query(
        "SELECT o.*, c.nome_soggetto, c.partita_iva, c.codice_fiscale, c.email, c.codice_modalita_pagamento,"
        "       c.codice_termine_pagamento, c.prefisso_piva, c.codice_listino, c.pec, c.note_soggetto,"
        "       i.seriale_indirizzi, i.telefono, i.fax, i.indirizzo, i.cap, i.citta, i.provincia, i.stato,"
        "       i.tipo_indirizzo, b.iban, b.bic_swift, b.nome_banca, b.nome_agenzia, v.nome_vettore"
        "  FROM ordini_fornitori o"
        "  LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
        "  LEFT JOIN LATERAL (SELECT * FROM clienti_fornitori_indirizzi x"
        "        WHERE x.codice_soggetto = o.codice_soggetto AND x.flag_indirizzo_fiscale"
        "        ORDER BY x.seriale_indirizzi LIMIT 1) i ON true"
        "  LEFT JOIN LATERAL (SELECT coalesce(k.paese, '') || coalesce(k.check_digit, '') || coalesce(k.cin, '')"
        "        || coalesce(k.abi, '') || coalesce(k.cab, '') || coalesce(k.conto_corrente, '') AS iban,"
        "        k.bic_swift, k.nome_banca, k.nome_agenzia FROM banche_x_clienti_fornitori k"
        "        WHERE k.codice_soggetto = o.codice_soggetto"
        "        ORDER BY k.default_fornitore DESC NULLS LAST, k.id_banca LIMIT 1) b ON true"
        "  LEFT JOIN vettori v ON v.codice_vettore = o.codice_vettore"
        " WHERE o.id_ordine_fornitore = :id",
        {{"id", idOrdine}});
}

RowSet leggiRighe(Connection& db, const QVariant& idOrdine, const FrammentoSql& mostrate) {
    // The id is a parameter, while mostrate is SQL placed at %stato. Those fragments name
    // stato_riga without an alias, so a table joined here later must not have a column of that
    // name. The typed NULL columns give the row set cells for sub_totale, stato and link, which
    // sqlRighe never writes. Sorting by rif_riga first keeps the remainders of one parent line
    // together.
    TzMacroQuery q(&db);
    q.setSQL({"SELECT r.id_ordine_fornitore, r.numero_riga, r.rif_riga, r.codice_articolo, r.revisione_articolo,",
              " r.codice_marca, r.descrizione_aggiuntiva, r.codice_articolo_fornitore, r.codice_unita_misura,",
              " r.quantita, r.prezzo_unitario, r.sconto1, r.data_consegna_prevista, r.data_inserimento,",
              " r.stato_riga, r.data_operazione, af.descrizione_articolo_fornitore, m.nome_marca,",
              " (SELECT x.codice_costruttore FROM marche_x_articolo x WHERE x.codice_marca = r.codice_marca",
              "   AND x.codice_articolo = r.codice_articolo LIMIT 1) AS codice_costruttore,",
              " NULL::numeric AS sub_totale, NULL::text AS stato, NULL::text AS link",
              "FROM ordini_fornitori_righe r JOIN ordini_fornitori o USING (id_ordine_fornitore)",
              " LEFT JOIN articoli_x_fornitore af ON af.codice_articolo = r.codice_articolo",
              "   AND af.codice_soggetto = o.codice_soggetto AND af.codice_marca = r.codice_marca",
              " LEFT JOIN marche_articoli m ON m.codice_marca = r.codice_marca",
              "WHERE r.id_ordine_fornitore = :id AND %stato",
              "ORDER BY r.rif_riga, r.numero_riga"});
    q.MacroByName("stato").setValore(mostrate);
    q.setParametro("id", idOrdine);
    return q.Open();
}

// The database function returns the next free number and the cache keeps the last one used, hence
// the minus one: if 8 is next, 7 is stored.
int ultimoNumeroRiga(Connection& db, const QVariant& idOrdine) {
    // A number taken back with a remainder, or named by a note's row, is
    // never given to a new line.
    return db.scalar<int>("SELECT prossima_riga_ordine_fornitore(CAST(:id AS integer)) - 1", {{"id", idOrdine}});
}

// The last number is asked for the whole order, not taken from the rows just loaded. With a filter
// in mostrate, hidden lines could hold higher numbers, and counting from the visible ones would
// give a new line a number already in use.
void caricaRighe(Connection& db, DatiOrdineFornitore& d, const QVariant& idOrdine, const FrammentoSql& mostrate) {
    d.righe = leggiRighe(db, idOrdine, mostrate);
    d.UltimoNumeroRiga = ultimoNumeroRiga(db, idOrdine);
}

// The version is read before the data. If someone else saves between the two reads, the order
// holds an old version with newer data, which a later comparison can notice; the other way round,
// old data would pass under the new version.
void caricaTestata(Connection& db, DatiOrdineFornitore& d, const QVariant& idOrdine) {
    d.versione = versioneDi(db, *d.tipo, idOrdine);
    d.testata = leggiTestata(db, idOrdine);
}

void carica(Connection& db, DatiOrdineFornitore& d, const QVariant& idOrdine, const FrammentoSql& mostrate) {
    caricaTestata(db, d, idOrdine);
    caricaRighe(db, d, idOrdine, mostrate);
}

// Both reads use the provisional key to obtain row sets with the same columns as a stored order,
// to which the one header row is then added. The version stays null because nothing has been saved
// yet.
void nuovo(Connection& db, DatiOrdineFornitore& d, const QDate& oggi) {
    d.versione = QVariant();
    d.testata = leggiTestata(db, ChiaveProvvisoria);
    const int r = d.testata.appendRow();
    d.testata.setValue(r, "id_ordine_fornitore", ChiaveProvvisoria.toInt());
    d.testata.setValue(r, "data_ordine", oggi);
    caricaRighe(db, d, ChiaveProvvisoria, FrammentoSql("(0=0)"));
}

// ---- lines ------------------------------------------------------------------------

Decimal subTotale(const QVariant& quantita, const QVariant& prezzo, const QVariant& sconto) {
    // The discount is a percentage: 10 pieces at 5 with 20 give 10 * (5 - 5 * 20 * 0.01) = 40. The
    // result is not rounded, and the factor is built from text so that it is exactly 0.01 and not
    // a binary approximation.
    const Decimal p = fornitoreDec(prezzo);
    return fornitoreDec(quantita) * (p - p * fornitoreDec(sconto) * Decimal("0.01"));
}

// Adds the unrounded subtotals of the rows in the set, so the figure covers the lines that were
// loaded and not those a filter left out.
Decimal totaleOrdine(const RowSet& righe) {
    Decimal t;
    for (int i = 0; i < righe.rowCount(); ++i)
        t += subTotale(righe.value(i, "quantita"), righe.value(i, "prezzo_unitario"), righe.value(i, "sconto1"));
    return t;
}

// A null state does not count as to print here; at least one line must carry the value explicitly.
bool righeDaStampare(const RowSet& righe) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!righe.value(i, "stato_riga").isNull() && righe.at(i, "stato_riga").asInteger() == DaStampare)
            return true;
    return false;
}

int aggiornaDateConsegna(DatiOrdineFornitore& d, const QDate& data) {
    int cambiate = 0;
    // Fulfilled and cancelled lines keep their date. A null state is treated as still open. The
    // count covers lines that already had this date too, so it says how many were open, not how
    // many differ from before.
    for (int i = 0; i < d.righe.rowCount(); ++i) {
        const QVariant stato = d.righe.value(i, "stato_riga");
        if (!stato.isNull() && Campo(stato).asInteger() != DaEvadere && Campo(stato).asInteger() != DaStampare)
            continue;
        d.righe.setValue(i, "data_consegna_prevista", QDateTime(data, QTime(0, 0)));
        ++cambiate;
    }
    return cambiate;
}

// ---- saving -----------------------------------------------------------------------

void controllaRighe(const RowSet& righe) {
    // The first failure stops the save. Missing articles are looked for in the whole set before
    // quantities, so an order with both problems reports the article first. A blank quantity reads
    // as zero and is refused like a negative one, and the row in the message counts from 1.
    if (righe.isEmpty()) throw EKvaValidation("Attenzione! Impossibile salvare l'Ordine senza righe");
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.at(i, "codice_articolo").asString().isEmpty())
            throw EKvaValidation("Errore: Impossibile salvare l'Ordine con righe aventi codice articolo nullo");
    for (int i = 0; i < righe.rowCount(); ++i)
        if (fornitoreDec(righe.value(i, "quantita")).sign() <= 0)
            throw EKvaValidation("Errore: Quantità per articolo non valida nella riga:" + QString::number(i + 1));
}

// The number is drawn for the year of the order's date, not of the day it is saved, so an order
// dated last December takes its number from that year. A null result is passed on as it is,
// without being converted to 0.
QVariant assegnaNumeroOrdine(Connection& db, DatiOrdineFornitore& d) {
    const QVariant numero = KvaDBUtils::GetNextId(db, "id_ordine_fornitore", d.dataOrdine().year());
    return numero.isNull() ? numero : QVariant(Campo(numero).asInteger());
}

namespace {

// The supplier-article rows the lines bring in step are shared by every
// document of the article and the article's own page: two saves of one
// article at once both insert them, so each statement inserts or updates
// (the second save waits for the first one's row, then updates it), never
// reads and then inserts. Rows are written in key order, so two saves wait
// on each other's rows in one order only; several lines of one article and
// brand leave what line after line would: the last line's codes, the first
// line's description on a row this save inserts.
void scriviArticoliFornitore(Connection& db, const RowSet& righe, const QString& fornitore) {
    // Nothing to bring in step without lines, so both statements are skipped.
    if (righe.isEmpty()) return;
    const auto testo = [&righe](int r, const char* colonna) {
        const QVariant v = righe.value(r, colonna);
        return valori::nullo(v) ? QString() : Campo(v).asString();
    };
    // Five lists filled in one pass, one entry per line even where a value is null: unnest matches
    // them by position, so skipping an entry in one list would shift its later values onto the
    // wrong articles.
    QStringList articoli, marche, costruttori, codici, descrizioni;
    for (int r = 0; r < righe.rowCount(); ++r) {
        articoli << testo(r, "codice_articolo");
        marche << testo(r, "codice_marca");
        costruttori << testo(r, "codice_costruttore");
        codici << testo(r, "codice_articolo_fornitore");
        descrizioni << testo(r, "descrizione_articolo_fornitore");
    }
    const Params p{{"articoli", articoli}, {"marche", marche},           {"costruttori", costruttori},
                   {"codici", codici},     {"descrizioni", descrizioni}, {"fornitore", fornitore}};
#define OF_RIGHE_ARTICOLI                                                                                       \
    "WITH righe AS ("                                                                                           \
    "    SELECT x.*, first_value(x.descrizione) OVER (PARTITION BY x.articolo, x.marca ORDER BY x.n)"             \
    "           AS prima_descrizione"                                                                         \
    "      FROM unnest(CAST(:articoli AS text[]), CAST(:marche AS text[]), CAST(:costruttori AS text[]),"       \
    "                  CAST(:codici AS text[]), CAST(:descrizioni AS text[]))"                                 \
    "           WITH ORDINALITY AS x(articolo, marca, costruttore, codice, descrizione, n)"                   \
    "), ultime AS (SELECT DISTINCT ON (articolo, marca) * FROM righe ORDER BY articolo, marca, n DESC) "
    // The WHERE on the update leaves rows with an unchanged manufacturer code alone, with null and
    // empty text counted as equal, so saving an order again does not rewrite them.
    db.exec(OF_RIGHE_ARTICOLI
            "INSERT INTO marche_x_articolo AS m (codice_marca, codice_articolo, codice_costruttore)"
            " SELECT marca, articolo, costruttore FROM ultime ORDER BY articolo, marca"
            " ON CONFLICT (codice_articolo, codice_marca)"
            " DO UPDATE SET codice_costruttore = EXCLUDED.codice_costruttore"
            "  WHERE coalesce(m.codice_costruttore, '') <> coalesce(EXCLUDED.codice_costruttore, '')",
            p);
    // An existing row takes only the supplier's article code from the line; its description stays,
    // since that page may have its own text. New rows are inserted without prices, which
    // preparaConferma's price step provides for by running before this part.
    db.exec(OF_RIGHE_ARTICOLI
            "INSERT INTO articoli_x_fornitore AS f (codice_articolo, codice_marca, codice_soggetto,"
            "  codice_articolo_fornitore, descrizione_articolo_fornitore)"
            " SELECT articolo, marca, :fornitore, codice, prima_descrizione FROM ultime ORDER BY articolo, marca"
            " ON CONFLICT (codice_articolo, codice_soggetto, codice_marca)"
            " DO UPDATE SET codice_articolo_fornitore = EXCLUDED.codice_articolo_fornitore"
            "  WHERE coalesce(f.codice_articolo_fornitore, '') <> coalesce(EXCLUDED.codice_articolo_fornitore, '')",
            p);
#undef OF_RIGHE_ARTICOLI
}

}  // namespace

// The supplier comes through a function, called when the part runs, so a supplier changed after
// the save was set up is the one written. preparaConferma looks for this part by its name: renamed
// here, the price step would land just before ParteVersione instead, after this part.
gestione::ParteSalvataggio parteArticoliFornitore(const RowSet* righe, std::function<QString()> fornitore) {
    gestione::ParteSalvataggio articoli;
    articoli.nome = QStringLiteral("articoli_fornitore");
    articoli.scrivi = [righe, fornitore = std::move(fornitore)](UnitOfWork& uow, gestione::ChiaviRecord&) {
        scriviArticoliFornitore(uow.db(), *righe, fornitore());
    };
    return articoli;
}

// The order of the parts matters: the check comes first so a refusal is raised before writing,
// then header, lines and supplier-article rows, and the version last so it reflects those writes.
// cfAggiungiPrima depends on the last two names. The parts and key functions hold pointers to d,
// which must outlive s.
void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiOrdineFornitore& d) {
    DatiOrdineFornitore* dati = &d;
    s.aggiungi(parteControlloOrdine(dati));
    s.aggiungi(gestione::parteRowSet("testata", &d.testata, sqlTestata()));
    gestione::ParteSalvataggio righe = gestione::parteRowSet("righe", &d.righe, sqlRighe());
    righe.valida = [dati] { controllaRighe(dati->righe); };
    s.aggiungi(righe);
    s.aggiungi(parteArticoliFornitore(&d.righe, [dati] { return dati->codiceFornitore(); }));
    s.aggiungi(parteVersioneOrdine(dati));
    // The first function gives the save the current key, the second draws the final number inside
    // the save's unit of work.
    s.impostaChiave(
        "id_ordine_fornitore", [dati] { return dati->id(); },
        [dati](UnitOfWork& uow) { return assegnaNumeroOrdine(uow.db(), *dati); });
}

// Passes the version that caricaTestata read, so d must come from carica or nuovo, or from an
// earlier save that refreshed it.
QVariant salva(Connection& db, DatiOrdineFornitore& d) {
    return salvaDocumento(db, *d.tipo, d.id(), d.versione,
                          [&d](gestione::SalvataggioGestione& s) { impostaSalvataggio(s, d); });
}

// ---- deleting ---------------------------------------------------------------------

bool haRigheEvase(Connection& db, const QVariant& idOrdine) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ordini_fornitori_righe"
                           " WHERE id_ordine_fornitore = :id AND stato_riga = 1)",
                           {{"id", idOrdine}});
}

// Takes a document already locked, so the caller must obtain the lock first, and the delete goes
// through that document's connection. The statement names only the header table.
void elimina(const DocumentoBloccato& documento) {
    Connection& db = documento.db();
    const QVariant idOrdine = documento.id();
    db.exec("DELETE FROM ordini_fornitori WHERE id_ordine_fornitore = :id", {{"id", idOrdine}});
}

// Joining the contacts gives a supplier one row per contact, and DISTINCT folds them back: three
// contacts, one row. The join is there for the contact filter. With soloAttivi, clienti_fornitori
// is cut to two columns, because joining it whole would bring in a second nome_soggetto and make
// the unqualified name ambiguous. A supplier without a matching row there has a null flag and is
// left out.
DefinizioneRegistro registroFornitori(bool soloAttivi) {
    DefinizioneRegistro d;
    if (soloAttivi) {
        d.campi = FrammentoSql("DISTINCT codice_soggetto, nome_soggetto, tipo, valutazione, soggetto_attivo");
        d.tabella = FrammentoSql("qualificazione_fornitori LEFT JOIN (SELECT codice_soggetto, soggetto_attivo"
                                 " FROM clienti_fornitori) AS foo USING (codice_soggetto)"
                                 " LEFT JOIN clienti_fornitori_contatti USING (codice_soggetto)");
        d.condizioneFissa = FrammentoSql("soggetto_attivo");
    } else {
        d.campi = FrammentoSql("DISTINCT codice_soggetto, nome_soggetto, tipo, valutazione");
        d.tabella =
            FrammentoSql("qualificazione_fornitori LEFT JOIN clienti_fornitori_contatti USING (codice_soggetto)");
    }
    d.ordinamento = FrammentoSql("codice_soggetto");
    d.colonne = {{"codice_soggetto", "Codice", true, true, 100},
                 {"nome_soggetto", "Nome Cliente", false, true, 200},
                 {"valutazione", "Punti", false, false, 60},
                 {"tipo", "Qualificazione", false, true, 60}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Nome Fornitore", "codice_soggetto,nome_soggetto"),
                DefinizioneRegistro::filtro("Codice Fornitore", "codice_soggetto"),
                DefinizioneRegistro::filtro("Nome Fornitore", "nome_soggetto"),
                DefinizioneRegistro::filtro("Nome Contatto", "contatto")};
    return d;
}

// The caller's condition stays in force whatever filter the user picks, for example the one from
// condizioneFornitore, whose codice_soggetto belongs to articoli_x_fornitore here. The inner join
// leaves out rows with no article.
DefinizioneRegistro registroArticoliFornitore(const FrammentoSql& condizioneFissa) {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("codice_soggetto, codice_articolo, descrizione_articolo, codice_articolo_fornitore,"
                           " descrizione_articolo_fornitore, lotto_minimo, lead_time, prezzo_pattuito, prezzo_ultimo,"
                           " sconto, tolleranza_percent");
    d.tabella = FrammentoSql("articoli_x_fornitore JOIN articoli USING (codice_articolo)");
    d.condizioneFissa = condizioneFissa;
    d.ordinamento = FrammentoSql("codice_articolo");
    d.colonne = {{"codice_articolo", "Articolo", true, true, 120},
                 {"codice_articolo_fornitore", "Articolo Fornitore", true, true, 120},
                 {"descrizione_articolo", "Descrizione", false, true, 150},
                 {"descrizione_articolo_fornitore", "Desc. For.", false, true, 100},
                 {"lotto_minimo", "Lot. Min.", false, true, 50},
                 {"lead_time", "Lead Time", false, true, 50},
                 {"prezzo_pattuito", "Prezzo Pattuito [€]", false, true, 80},
                 {"prezzo_ultimo", "Ultimo Prezzo  [€]", false, true, 80},
                 {"sconto", "Sc %", false, true, 40},
                 {"tolleranza_percent", "Toll. [%]", false, false, 40}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione",
                                            "codice_articolo,codice_articolo_fornitore,descrizione_articolo_fornitore")};
    return d;
}

// The supplier tables are joined so that the second filter can search by supplier, and LEFT keeps
// articles nobody supplies yet. An article with two suppliers would appear twice without distinct,
// which works because no supplier column is selected; adding one to campi would bring the repeats
// back.
DefinizioneRegistro registroArticoliAcquisto() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("distinct codice_articolo, descrizione_articolo, codice_unita_misura");
    d.tabella = FrammentoSql("articoli LEFT JOIN classi_articolo USING (codice_classe_articolo)"
                             " LEFT JOIN articoli_x_fornitore USING (codice_articolo)"
                             " LEFT JOIN clienti_fornitori USING (codice_soggetto)");
    d.condizioneFissa = FrammentoSql("NOT articolo_obsoleto");
    d.ordinamento = FrammentoSql("codice_articolo");
    d.colonne = {{"codice_articolo", "Articolo", true, true, 100},
                 {"descrizione_articolo", "Descrizione", false, true, 130}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Articolo", "codice_articolo,descrizione_articolo"),
                DefinizioneRegistro::filtro("Codice o Nome Fornitore", "codice_soggetto,nome_soggetto"),
                DefinizioneRegistro::filtro("Categoria Merceologica", "codice_categoria_articolo"),
                DefinizioneRegistro::filtro("Classe Articolo", "codice_classe_articolo")};
    return d;
}

}  // namespace ordini_fornitore
