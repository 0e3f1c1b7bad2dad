/*
 * Works out what has to be bought: figures per article, the movements behind them, and the
 * quantities and delivery dates proposed from both. The chosen customer order lines are kept in a
 * work table tied to the database session, so writing them and reading them back must go through
 * the same connection. The per-article rows feed the list and drag quantities, while the detail
 * rows feed the proposed delivery date; those steps work on rows already read and run no query.
 * Demands carry a minus sign, so an uncovered balance is below zero and is negated to become a
 * quantity to buy.
 */
#include "planning/approvvigionamenti/PianificazioneAcquisti.h"
#include "db/Connection.h"
#include "shared_units/KvaDate.h"
#include <QLocale>

namespace pianificazioneAcquisti {

namespace {
// The explosion sorts every open line's rows for its running balance and
// the sums group them per article, in one statement: memory enough that
// neither spills to disk, for the transaction only.
void memoriaPerEsplosione(Connection& db) { db.exec("SELECT set_config('work_mem', '64MB', true)"); }
}  // namespace

// With `tutti` the pairs in `righe` are ignored, and without it `dataLimite` is. The earlier
// selection is dropped in both cases, so a call replaces and never adds.
void scriviRigheScelte(Connection& db, bool tutti, const QList<QPair<int, int>>& righe, const QDate& dataLimite) {
    // Emptying and filling belong to one transaction, so a failed insert does not leave the
    // session with its old selection gone and no new one.
    UnitOfWork uow(db);
    db.exec("SELECT acq_custom.svuota_tabella_di_lavoro('acquisti_ordini_clienti_in_pianificazione')");
    if (tutti) {
        // The insert names no id_sessione, although elencoRigheScelte filters on it: the table
        // itself has to fill that column.
        db.exec("INSERT INTO acquisti_ordini_clienti_in_pianificazione (id_ordine_cliente, numero_riga)"
                " SELECT id_ordine_cliente, numero_riga FROM ordini_clienti_righe"
                " WHERE stato_riga = 0 AND data_consegna_prevista <= :data_limite",
                {{"data_limite", dataLimite}});
    } else {
        QVariantList ordini, numeri;
        // The pairs are split into two parallel arrays that unnest joins again by position, so
        // both must grow together. For example (12, 1), (12, 3), (12, 3) become {12, 12, 12} and
        // {1, 3, 3}, and DISTINCT then leaves the two rows (12, 1) and (12, 3).
        for (const auto& [ordine, riga] : righe) ordini << ordine, numeri << riga;
        db.exec("INSERT INTO acquisti_ordini_clienti_in_pianificazione (id_ordine_cliente, numero_riga)"
                " SELECT DISTINCT o, n FROM unnest(CAST(:ordini AS integer[]), CAST(:righe AS integer[])) AS s(o, n)",
                {{"ordini", ordini}, {"righe", numeri}});
    }
    uow.commit();
}

// The rows are summed per article first (without the rows of a stock of
// nothing, which add nothing), the uncovered balances from those sums
// (exact, and one addition per article instead of per row); the article's
// supplier, cost and open requests for quotation are then joined once per
// article.
RowSet articoli(Connection& db, const Filtri& filtri) {
    // The transaction is needed although nothing is written: the work_mem setting is local to it,
    // and outside one it would be gone before the query below ran.
    UnitOfWork uow(db);
    memoriaPerEsplosione(db);
    // The two uncovered figures are plain sums because demands are already negative. With a stock
    // of 10, direct demands of -30, other demands of -5 and supplies of 12 by the date,
    // impegno_scoperto_in_data is -13; a further -4 after the date makes impegno_scoperto_totale
    // -17. `solo_mancanti` looks at the warning flags and not at these sums. Where an article has
    // several principal suppliers the lowest codice_soggetto wins, and the cost is that of its
    // highest revision, a NULL revision coming last; DISTINCT ON keeps both joins from multiplying
    // the article's row.
    RowSet righe = db.query(
        "SELECT r.codice_articolo, r.warning, r.warning_order,"
        "       a.magazzino_destinazione, a.locazione, a.descrizione_articolo, p.nome_soggetto AS"
        "       nome_proprietario_articolo, coalesce(f.codice_soggetto, '') AS codice_soggetto, s.nome_soggetto,"
        "       a.proprietario_articolo, c.costo_standard_mp, coalesce(a.codice_unita_misura, '') AS codice_unita_misura,"
        "       r.giacenza, r.impegno_diretto_in_data, r.altri_impegni_in_data, r.approvigionamenti_in_data,"
        "       r.giacenza + r.impegno_diretto_in_data + r.altri_impegni_in_data + r.approvigionamenti_in_data"
        "           AS impegno_scoperto_in_data,"
        "       r.impegno_diretto_fuori_data, r.altri_impegni_fuori_data, r.approvigionamenti_fuori_data,"
        "       r.giacenza + r.impegno_diretto_in_data + r.altri_impegni_in_data + r.approvigionamenti_in_data"
        "       + r.impegno_diretto_fuori_data + r.altri_impegni_fuori_data + r.approvigionamenti_fuori_data"
        "           AS impegno_scoperto_totale,"
        "       q.richieste AS richieste_offerta_in_corso,"
        "       false AS dragged, f.codice_soggetto IS NOT NULL AS principale,"
        "       coalesce(f.codice_articolo_fornitore, '') AS codice_articolo_fornitore"
        "  FROM (SELECT r.codice_articolo, bool_or(r.warning) AS warning, bool_or(r.warning_order) AS warning_order,"
        "               sum(r.giacenza) AS giacenza, sum(r.impegno_diretto_in_data) AS impegno_diretto_in_data,"
        "               sum(r.altri_impegni_in_data) AS altri_impegni_in_data,"
        "               sum(r.approvigionamenti_in_data) AS approvigionamenti_in_data,"
        "               sum(r.impegno_diretto_fuori_data) AS impegno_diretto_fuori_data,"
        "               sum(r.altri_impegni_fuori_data) AS altri_impegni_fuori_data,"
        "               sum(r.approvigionamenti_fuori_data) AS approvigionamenti_fuori_data,"
        "               bool_or(r.riga_scelta OR r.commessa_diretta) AS interessato"
        "          FROM acq_custom.righe_pianificazione_acquisti(:data_limite, :solo_impegni_ordini_scelti,"
        "                                                        NULL, false) r"
        "         GROUP BY r.codice_articolo) r"
        "  JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN clienti_fornitori p ON p.codice_soggetto = a.proprietario_articolo"
        "  LEFT JOIN (SELECT DISTINCT ON (x.codice_articolo) x.codice_articolo, x.codice_soggetto,"
        "                    x.codice_articolo_fornitore"
        "               FROM articoli_x_fornitore x WHERE x.principale"
        "              ORDER BY x.codice_articolo, x.codice_soggetto) f ON f.codice_articolo = r.codice_articolo"
        "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = f.codice_soggetto"
        "  LEFT JOIN (SELECT DISTINCT ON (k.codice_articolo) k.codice_articolo, k.costo_standard_mp"
        "               FROM costi_x_articolo k"
        "              ORDER BY k.codice_articolo, k.revisione_articolo DESC NULLS LAST) c"
        "    ON c.codice_articolo = r.codice_articolo"
        "  LEFT JOIN richieste_offerta_in_corso_per_articolo q ON q.codice_articolo = r.codice_articolo"
        " WHERE (NOT :solo_articoli_interessati OR r.interessato)"
        "   AND (NOT :solo_mancanti OR r.warning OR r.warning_order)"
        " ORDER BY r.codice_articolo",
        {{"data_limite", filtri.dataLimite},
         {"solo_impegni_ordini_scelti", filtri.soloImpegniOrdiniScelti},
         {"solo_articoli_interessati", filtri.soloArticoliInteressati},
         {"solo_mancanti", filtri.soloMancanti}});
    uow.commit();
    return righe;
}

// The articles' own filters are read over their own rows: whether any of
// them is of interest or short, for each article once.
RowSet dettaglio(Connection& db, const Filtri& filtri, const QStringList& codiciArticolo) {
    // The flags interessato and mancante are window aggregates taken before the outer WHERE, so
    // one short row keeps all the rows of its article and the running balance can still be read
    // from its start. An empty article list is bound as NULL, not as an empty array. The order
    // number is cast to text for the join, rather than riferimento to a number, because
    // riferimento also holds job codes for other causali. Each row's residual availability goes
    // into one of two columns, by date or after it, and the other stays NULL.
    return db.query(
        "SELECT r.*, CASE WHEN r.causale = 'IC' THEN get_ordini_legame_commessa(r.riferimento)"
        "                 ELSE r.riferimento END AS rif_ordini,"
        "       CASE WHEN r.causale = 'IC' THEN r.riferimento END AS commessa,"
        "       CASE WHEN r.causale = 'IC' THEN get_riferimenti_cliente_da_commessa(r.riferimento)"
        "            ELSE o.riferimento_cliente END AS rif_cliente,"
        "       CASE WHEN r.in_data THEN r.disponibilita_residua END AS disponibilita_in_data,"
        "       CASE WHEN NOT r.in_data THEN r.disponibilita_residua END AS disponibilita_fuori_data,"
        "       a.descrizione_articolo, p.descrizione_articolo AS descrizione_articolo_riferimento,"
        "       a.codice_unita_misura"
        "  FROM (SELECT x.*, bool_or(x.riga_scelta OR x.commessa_diretta) OVER articolo AS interessato,"
        "               bool_or(x.warning OR x.warning_order) OVER articolo AS mancante"
        "          FROM acq_custom.righe_pianificazione_acquisti(:data_limite, :solo_impegni_ordini_scelti,"
        "                                                        CAST(:articoli AS text[])) x"
        "        WINDOW articolo AS (PARTITION BY x.codice_articolo)) r"
        "  JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN articoli p ON p.codice_articolo = r.codice_articolo_riferimento"
        "  LEFT JOIN ordini_clienti o ON r.causale ILIKE 'IO%' AND CAST(o.id_ordine_cliente AS text) = r.riferimento"
        " WHERE (NOT :solo_articoli_interessati OR r.interessato) AND (NOT :solo_mancanti OR r.mancante)"
        " ORDER BY r.codice_articolo, r.data, r.disponibilita_residua DESC",
        {{"data_limite", filtri.dataLimite},
         {"solo_impegni_ordini_scelti", filtri.soloImpegniOrdiniScelti},
         {"articoli", codiciArticolo.isEmpty() ? QVariant() : QVariant(codiciArticolo)},
         {"solo_articoli_interessati", filtri.soloArticoliInteressati},
         {"solo_mancanti", filtri.soloMancanti}});
}

// Takes a row of articoli(). Direct demands of -30 with a stock of 10 give 30 - 10 = 20. Other
// demands and supplies do not enter, and the result is not cut at zero: a stock of 40 would give
// -10.
Decimal quantitaGeneraLista(const RowSet& articoli, int riga) {
    return -articoli.at(riga, "impegno_diretto_in_data").asDecimal() - articoli.at(riga, "giacenza").asDecimal();
}

namespace {
// A negative figure as its text, empty otherwise (the "Impegno Scoperto" columns).
QString acquistiTestoScoperto(const Decimal& d) { return d < Decimal() ? d.toString() : QString(); }
}  // namespace

// The column decides which figure is dragged: 13 the direct demands, 14 and above the total
// uncovered balance, and the columns before 13 the uncovered balance by the limit date. The text
// shows the figure with its own sign while the quantity has it turned, so -13 in the text goes
// with a quantity of 13.
Trascinamento trascinamento(const RowSet& articoli, int riga, int colonna, const QDate& dataLimite) {
    const QString codice = articoli.at(riga, "codice_articolo").asString();
    // Direct demands are passed on as they are, without the test for a negative figure that the
    // other two cases make.
    if (colonna == ColonnaImpegniOrdiniScelti) {
        const Decimal diretto = articoli.at(riga, "impegno_diretto_in_data").asDecimal();
        return {codice + " Impegno Ordine scleto: " + diretto.toString(), -diretto};
    }
    // A balance of zero or more counts as covered: its text stays empty and the quantity is zero,
    // so a surplus never becomes a negative quantity to buy.
    if (colonna >= ColonnaAltriImpegni) {
        const QString testo = acquistiTestoScoperto(articoli.at(riga, "impegno_scoperto_totale").asDecimal());
        return {codice + " Impegno Scoperto Successivo al " + QLocale(QLocale::Italian).toString(dataLimite, "dd/MMM/yy") +
                    ": " + testo,
                testo.isEmpty() ? Decimal() : -articoli.at(riga, "impegno_scoperto_totale").asDecimal()};
    }
    const QString testo = acquistiTestoScoperto(articoli.at(riga, "impegno_scoperto_in_data").asDecimal());
    return {codice + " Impegno Scoperto: " + testo,
            testo.isEmpty() ? Decimal() : -articoli.at(riga, "impegno_scoperto_in_data").asDecimal()};
}

// Relies on the order given by dettaglio(), by date within the article, since the search stops at
// the first match. With a limit on the 30th, a row of the 3rd at -2 without direct demand is
// passed over and one of the 10th at -5 with direct demand is taken. Without a match `primo` stays
// invalid and is handed on like that.
QDate dataConsegnaProposta(const RowSet& dettaglio, const QString& codiceArticolo, const QDate& dataLimite,
                           int anticipo, const QDate& oggi) {
    QDate primo;
    for (int i = 0; i < dettaglio.rowCount() && !primo.isValid(); ++i) {
        if (dettaglio.at(i, "codice_articolo").asString() != codiceArticolo) continue;
        const QDate data = dettaglio.at(i, "data").asDate();
        if (data <= dataLimite && dettaglio.at(i, "disponibilita_residua").asDecimal() < Decimal() &&
            !dettaglio.at(i, "impegno_diretto_in_data").asDecimal().isZero())
            primo = data;
    }
    return KvaDate::DataConsegnaProposta(primo, dataLimite, anticipo, oggi);
}

QString elencoRigheScelte(Connection& db) {
    // The inner coalesces matter: joining text with a NULL gives NULL, and string_agg would then
    // drop the whole order line without notice. The line feed is part of each piece and the
    // separator is empty, so the last line ends with one too. The outer coalesce turns an empty
    // selection into an empty string. trim_scale shows 5.000 as 5.
    return db.scalar<QString>(
        "SELECT coalesce(string_agg(s.id_ordine_cliente || ' (' || s.numero_riga || ') '"
        "       || CASE WHEN coalesce(o.riferimento_cliente, '') <> '' THEN '[' || o.riferimento_cliente || ']'"
        "               ELSE '' END"
        "       || ' Art:' || coalesce(r.codice_articolo, '') || ' Rev.' || coalesce(CAST(r.revisione_articolo AS text), '')"
        "       || ' Qta:' || coalesce(CAST(trim_scale(r.quantita) AS text), '')"
        "       || ' Data:' || coalesce(to_char(r.data_consegna_prevista, 'DD/MM/YYYY'), '') || chr(10), ''"
        "       ORDER BY s.id_ordine_cliente, s.numero_riga), '')"
        "  FROM acquisti_ordini_clienti_in_pianificazione s"
        "  JOIN ordini_clienti_righe r ON r.id_ordine_cliente = s.id_ordine_cliente AND r.numero_riga = s.numero_riga"
        "  JOIN ordini_clienti o ON o.id_ordine_cliente = s.id_ordine_cliente"
        " WHERE s.id_sessione = pg_backend_pid()");
}

}  // namespace pianificazioneAcquisti
