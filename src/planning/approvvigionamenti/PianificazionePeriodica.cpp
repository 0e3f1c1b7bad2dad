/*
 * Plans production of articles that have run low, from the candidate list to the job orders.
 * candidati reads stock, open demands and consumption and keeps what sottoScorta accepts;
 * scriviDaPianificare stores the chosen rows in a working table; dimensiona explodes them and
 * sizes the components through quantitaComponente; crea turns the result into job orders,
 * internal-order lines and planning links. The last three share working rows that are read back by
 * pg_backend_pid(), so they have to run in that order on the same connection. Variante changes the
 * filter, the lot rule and the stored functions used.
 */
#include "planning/approvvigionamenti/PianificazionePeriodica.h"
#include "core/ListaLookup.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/Staccati.h"
#include "shared_units/KvaDBUtils.h"
#include <QDateTime>

namespace pianificazionePeriodica {

// The two variants differ at the boundary. With a minimum of 10 and a factor of 1.5 the threshold
// is 15: an availability of exactly 15 is not under stock for Sviluppo, which uses <, but is for
// Classi, which uses <=.
bool sottoScorta(Variante v, const Decimal& giacenza, const Decimal& impegnoApprovvigionamento,
                 const Decimal& quantitaMinima, const Decimal& fattore) {
    // The demands and supplies are added as one signed sum, so net demand has to arrive as a
    // negative number: stock 20 with -8 leaves 12.
    const Decimal disponibile = giacenza + impegnoApprovvigionamento;
    if (v == Variante::Sviluppo) return disponibile < quantitaMinima * fattore;
    // disponibile / minimo <= fattore, without dividing (the minimum is above 0 for every candidate).
    return quantitaMinima > Decimal() && disponibile <= quantitaMinima * fattore;
}

// sottoscorta is negative when stock is short, hence the sign changes below. Classi ignores the
// size of the shortage and proposes one economic lot.
Decimal quantitaProposta(Variante v, const Decimal& sottoscorta, const Decimal& lottoEconomico) {
    if (v == Variante::Classi) return lottoEconomico;
    // Has to come before the division, which would otherwise divide by zero; without a lot the
    // bare shortage is proposed.
    if (lottoEconomico.isZero()) return -sottoscorta;
    // Truncates to the full lots inside the shortage, then adds one unconditionally. A shortage of
    // -25 with lots of 10 gives 2 + 1 = 3 lots, so 30; a sottoscorta of 0 still gives one lot.
    const Decimal lotti = (-sottoscorta).divide(lottoEconomico, 0, Decimal::Rounding::TowardZero);
    return (lotti + Decimal(1)) * lottoEconomico;
}

// The test and the quantity use different figures: somma and the minimum stock decide whether to
// plan, quantitaNecessaria decides how much. With availability 5, somma 8 and minimum 2 the
// balance is -5, so it is planned; with 12.5 necessary and a lot of 5 the shortage of 7.5 wins and
// is rounded up to 8.
std::optional<Decimal> quantitaComponente(const Decimal& disponibilita, const Decimal& somma,
                                          const Decimal& quantitaMinima, const Decimal& quantitaNecessaria,
                                          const Decimal& lottoEconomico) {
    // A balance of exactly zero counts as covered: 10 available against 8 needed and a minimum of
    // 2 plans nothing.
    if (!(disponibilita - somma - quantitaMinima < Decimal())) return std::nullopt;
    const Decimal mancante = quantitaNecessaria - disponibilita;
    // The economic lot is a floor and not a multiple: a shortage of 12 with a lot of 5 stays 12,
    // while a shortage of 3 becomes 5.
    const Decimal q = mancante > lottoEconomico ? mancante : lottoEconomico;
    return q.ceil();
}

std::shared_ptr<ListaLookup> listaArticoliManuali(Connection& db) {
    return ListaLookup::crea(db,
                             "SELECT a.codice_articolo, a.descrizione_articolo, a.codice_unita_misura"
                             "  FROM articoli a JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
                             " WHERE c.id_tipo_classe_articolo IN (0, 2, 7)"
                             " ORDER BY a.codice_articolo",
                             "codice_articolo", "descrizione_articolo");
}

// The codes are compared for equality in the query of candidati, so the blanks around each one are
// trimmed: "SL , PR" yields SL and PR.
QStringList classiPianificazione(Connection& db) {
    QString valore =
        KvaDBUtils::GetValoreConfigurazione(db, "CLASSI_PIANIFICAZIONE_PERIODICA", "PRODUZIONE", "ORDINI_INTERNI");
    // A value made only of blanks counts as not set; without the default the Classi variant would
    // match no class at all.
    if (valore.trimmed().isEmpty()) valore = QStringLiteral("SL,PR");
    QStringList classi;
    for (const QString& c : valore.split(',', Qt::SkipEmptyParts)) classi << c.trimmed();
    return classi;
}

// The SQL narrows the articles and computes the displayed figures; the under-stock test itself
// runs afterwards in sottoScorta. An article with attributes but no DIAM is left out, one without
// attributes is kept. Demands count strictly before dataLimite, or all of them when it is null.
// Consumption is per 30 days: 120 withdrawn between dates 60 days apart gives 120 / 2 = 60, and
// equal dates give 0 through nullif and coalesce. Classi requires a positive lot because
// quantitaProposta returns that lot as the quantity.
RowSet candidati(Connection& db, Variante v, const Parametri& p) {
    RowSet r = db.query(
        "SELECT a.codice_articolo, a.descrizione_articolo, a.codice_unita_misura, dm.valore AS diametro,"
        "       coalesce(g.giacenza, 0) AS giacenza, coalesce(i.quantita, 0) AS impegno_approvigionamento,"
        "       coalesce(c.consumo, 0) AS quantita_consumata, a.codice_classe_articolo,"
        "       coalesce(l.lotto_economico, 0) AS lotto_economico, a.quantita_minima, a.quantita_massima,"
        "       coalesce(g.giacenza, 0) - a.quantita_minima + coalesce(i.quantita, 0) AS sottoscorta,"
        "       coalesce(g.giacenza, 0) - coalesce(a.quantita_massima, 0) + coalesce(i.quantita, 0) AS sottoscorta_max,"
        "       i.min_data AS min_data_utile, a.codice_classe_acquisto, coalesce(a.caratteristica, 0) AS caratteristica,"
        "       (SELECT coalesce(max(d.revisione_articolo), 0) FROM distinta_base d"
        "         WHERE d.codice_articolo = a.codice_articolo) AS revisione_articolo,"
        "       false AS inserito"
        "  FROM articoli a"
        "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        "  LEFT JOIN acq_custom.giacenza_articoli g ON g.codice_articolo = a.codice_articolo"
        "  LEFT JOIN (SELECT s.codice_articolo, sum(s.quantita) AS quantita, min(s.data) AS min_data"
        "               FROM impegni_approvvigionamenti s"
        "              WHERE CAST(:data_limite AS date) IS NULL OR s.data < CAST(:data_limite AS date)"
        "              GROUP BY 1) i ON i.codice_articolo = a.codice_articolo"
        "  LEFT JOIN attributi_x_articolo dm ON dm.codice_articolo = a.codice_articolo AND dm.codice_attributo = 'DIAM'"
        "  LEFT JOIN LATERAL (SELECT x.lotto_economico FROM costi_x_articolo x WHERE x.codice_articolo = a.codice_articolo"
        "                      ORDER BY x.revisione_articolo NULLS LAST LIMIT 1) l ON true"
        "  LEFT JOIN LATERAL ("
        "      SELECT -sum(m.quantita_movimento)"
        "             / nullif((CAST(:al AS date) - CAST(:dal AS date)) / 30.00, 0) AS consumo"
        "        FROM ONLY movimenti_magazzino m"
        "        JOIN magazzini w ON w.codice_magazzino = m.codice_magazzino"
        "        LEFT JOIN causali ca ON ca.codice_causale = m.codice_causale"
        "       WHERE m.codice_articolo = a.codice_articolo AND m.fase IS NULL AND m.quantita_movimento < 0"
        "         AND w.determina_disponibilita AND (ca.carico_scarico = 'S' OR m.codice_commessa IS NOT NULL)"
        "         AND m.data_e_ora >= CAST(:dal AS date) AND m.data_e_ora < CAST(:al AS date) + 1) c ON true"
        " WHERE (dm.codice_articolo IS NOT NULL"
        "        OR NOT EXISTS (SELECT 1 FROM attributi_x_articolo x WHERE x.codice_articolo = a.codice_articolo))"
        "   AND a.quantita_minima > 0"
        "   AND CASE WHEN :classi THEN a.codice_classe_articolo = ANY(:codici) AND coalesce(l.lotto_economico, 0) > 0"
        "                              AND g.codice_articolo IS NOT NULL"
        "            ELSE k.genera_distinta END"
        " ORDER BY dm.valore, a.codice_articolo",
        {{"data_limite", p.dataLimite}, {"dal", p.consumiDal}, {"al", p.consumiAl},
         {"classi", v == Variante::Classi}, {"codici", classiPianificazione(db)}});
    // Runs from the last row to the first, because a deletion moves the later rows down by one and
    // a forward loop would skip the row after each deleted one.
    for (int i = r.rowCount() - 1; i >= 0; --i)
        if (!sottoScorta(v, r.at(i, "giacenza").asDecimal(), r.at(i, "impegno_approvigionamento").asDecimal(),
                         r.at(i, "quantita_minima").asDecimal(), p.fattore))
            r.deleteRow(i);
    r.commitUpdates();
    return r;
}

// Clearing, inserting and totalling share one unit of work, so a failed insert does not leave the
// session with half a list. The insert names no id_sessione although the total filters on it, so
// that value has to be supplied by the table itself.
Decimal scriviDaPianificare(Connection& db, const QList<RigaDaPianificare>& righe) {
    UnitOfWork uow(db);
    db.exec("SELECT acq_custom.svuota_tabella_di_lavoro('acq_custom.articoli_in_pianificazione')");
    for (const RigaDaPianificare& r : righe)
        db.exec("INSERT INTO acq_custom.articoli_in_pianificazione (codice_articolo, revisione_articolo, quantita)"
                " VALUES (:a, :r, :q)",
                {{"a", r.codiceArticolo}, {"r", r.revisione}, {"q", QVariant::fromValue(r.quantita)}});
    // The time is looked up per article and revision and weighted by quantity; coalesce turns the
    // total of an empty list into 0 instead of NULL.
    const Decimal ore = db.scalar<Decimal>(
        "SELECT coalesce(sum(acq_custom.valorizza_tempo_standard(codice_articolo, revisione_articolo) * quantita), 0)"
        "  FROM acq_custom.articoli_in_pianificazione WHERE id_sessione = pg_backend_pid()");
    uow.commit();
    return ore;
}

// Phase times are stored in minutes (0033), as valorizza_tempo_standard reads them.
Decimal oreInCorso(Connection& db) {
    // Each phase is charged for all the pieces still to be made: 30 minutes a piece with 100
    // ordered and 40 produced is 30 * 60 / 60 = 30 hours. Job orders produced beyond their total
    // are filtered out, since their negative remainder would lower the workload of the others.
    return db.scalar<Decimal>(
        "SELECT coalesce(sum(f.quantita * (c.quantita_totale - c.quantita_prodotta)), 0) / 60"
        "  FROM commesse c JOIN attivita_x_commessa f ON f.codice_commessa = c.codice_commessa"
        " WHERE NOT c.chiusa AND c.quantita_totale > c.quantita_prodotta");
}

// Unlike candidati, the demands here include the day of dataLimite itself (before the date + 1).
// Rows are sorted by the deepest level at which an article occurs, while livello keeps the lowest
// one, so an article that is both in the list and a component of another comes early and still
// carries level 0.
QList<Pianificato> dimensiona(Connection& db, Variante v, const QDate& dataLimite) {
    // Fills the exploded rows that the query below and later crea read, so it has to come first,
    // after scriviDaPianificare has written the list.
    db.exec("SELECT acq_custom.popola_esploso_articoli_in_pianificazione()");
    const RowSet r = db.query(
        "SELECT e.codice_articolo, a.descrizione_articolo, coalesce(e.revisione_articolo, 0) AS revisione_articolo,"
        "       a.codice_unita_misura, coalesce(a.quantita_minima, 0) AS quantita_minima,"
        "       coalesce(l.lotto_economico, 0) AS lotto_economico, sum(e.quantita) AS somma, min(e.livello) AS livello,"
        "       coalesce(max(g.giacenza), 0) AS giacenza, coalesce(max(i.quantita), 0) AS impegno,"
        "       sum(e.quantita_necessaria) AS quantita_necessaria, bool_or(g.codice_articolo IS NOT NULL) AS con_giacenza"
        "  FROM acq_custom.articoli_esplosi_in_pianificazione e"
        "  JOIN articoli a ON a.codice_articolo = e.codice_articolo"
        "  LEFT JOIN acq_custom.giacenza_articoli_no_sfrido g ON g.codice_articolo = e.codice_articolo"
        "  LEFT JOIN (SELECT s.codice_articolo, sum(s.quantita) AS quantita FROM impegni_approvvigionamenti s"
        "              WHERE CAST(:data_limite AS date) IS NULL OR s.data < CAST(:data_limite AS date) + 1"
        "              GROUP BY 1) i ON i.codice_articolo = e.codice_articolo"
        "  LEFT JOIN LATERAL (SELECT x.lotto_economico FROM costi_x_articolo x WHERE x.codice_articolo = e.codice_articolo"
        "                      ORDER BY x.revisione_articolo NULLS LAST LIMIT 1) l ON true"
        " WHERE e.id_sessione = pg_backend_pid()"
        " GROUP BY e.codice_articolo, a.descrizione_articolo, coalesce(e.revisione_articolo, 0), a.codice_unita_misura,"
        "          a.quantita_minima, l.lotto_economico"
        " ORDER BY max(e.livello) DESC, e.codice_articolo",
        {{"data_limite", dataLimite}});
    QList<Pianificato> pianificati;
    for (int i = 0; i < r.rowCount(); ++i) {
        // Without a stock row the other installation's regrouping leaves the article out.
        if (v == Variante::Classi && !r.at(i, "con_giacenza").asBoolean()) continue;
        Pianificato p;
        p.codiceArticolo = r.at(i, "codice_articolo").asString();
        p.revisione = r.at(i, "revisione_articolo").asInteger();
        p.descrizione = r.at(i, "descrizione_articolo").asString();
        p.unitaMisura = r.at(i, "codice_unita_misura").asString();
        p.livello = r.at(i, "livello").asInteger();
        p.giacenza = r.at(i, "giacenza").asDecimal();
        p.disponibilita = p.giacenza + r.at(i, "impegno").asDecimal();
        p.quantitaNecessaria = r.at(i, "quantita_necessaria").asDecimal();
        // Level 0 marks an article of the list: its summed quantity is taken as it stands, with no
        // check against stock. If it is listed for 10 and also needed for 4 as a component, it is
        // planned for 14.
        if (p.livello == 0) {
            p.quantita = r.at(i, "somma").asDecimal();
        } else {
            const auto q = quantitaComponente(p.disponibilita, r.at(i, "somma").asDecimal(),
                                              r.at(i, "quantita_minima").asDecimal(), p.quantitaNecessaria,
                                              r.at(i, "lotto_economico").asDecimal());
            // A covered component gets no row, and therefore no job order in crea.
            if (!q) continue;
            p.quantita = *q;
        }
        pianificati << p;
    }
    return pianificati;
}

namespace {

// commessa may be a null QVariant: the link then ties the planning id to the order line alone.
void periodicaLegame(Connection& db, int idPpp, int livello, const Ordine& o, int riga, const QVariant& commessa) {
    db.exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame, id_ordine_interno,"
            " numero_riga) VALUES (:id_ppp, :codice_commessa, :livello, :ordine, :riga)",
            {{"id_ppp", idPpp}, {"codice_commessa", commessa}, {"livello", livello}, {"ordine", o.idOrdineInterno},
             {"riga", riga}});
}

// A line of the internal order for the article with its planned quantity, its
// link and a new planning id (returned).
int periodicaRiga(Connection& db, const Ordine& o, int riga, const QString& articolo, int revisione,
                  const QList<Pianificato>& pianificati) {
    // Stays null when the explosion holds an article that the planned list lacks, as when
    // dimensiona drops a Classi article without a stock row. The line is then written with
    // quantity 0 and no description or unit.
    const Pianificato* p = nullptr;
    for (const Pianificato& x : pianificati)
        if (x.codiceArticolo == articolo && x.revisione == revisione) p = &x;
    db.exec("INSERT INTO ordini_interni_righe (id_ordine_interno, numero_riga, codice_articolo, revisione_articolo,"
            " quantita, pianificato, data_termine, descrizione_articolo, codice_unita_misura)"
            " VALUES (:ordine, :riga, :articolo, :revisione, :quantita, true, :termine, :descrizione, :um)",
            {{"ordine", o.idOrdineInterno}, {"riga", riga}, {"articolo", articolo}, {"revisione", revisione},
             {"quantita", QVariant::fromValue(p ? p->quantita : Decimal())}, {"termine", o.fine},
             {"descrizione", p ? QVariant(p->descrizione) : QVariant()},
             {"um", p ? QVariant(p->unitaMisura) : QVariant()}});
    // One planning id per order line: the link without a job order is written here, and crea
    // reuses the returned id for the links to the job orders.
    const int idPpp = db.scalar<int>("SELECT CAST(nextval('id_ppp_seq') AS integer)");
    periodicaLegame(db, idPpp, 0, o, riga, QVariant());
    return idPpp;
}

// Limited to the codes created in this run, so that older job orders of the same article are not
// linked to the new order line.
QStringList periodicaCommesseDi(Connection& db, const QStringList& create, const QString& articolo) {
    const RowSet r = db.query("SELECT codice_commessa FROM commesse WHERE codice_commessa = ANY(:create)"
                              " AND codice_articolo = :articolo ORDER BY codice_commessa",
                              {{"create", create}, {"articolo", articolo}});
    QStringList c;
    for (int i = 0; i < r.rowCount(); ++i) c << r.at(i, "codice_commessa").asString();
    return c;
}

}  // namespace

// Expects the explosion left by dimensiona to be still in the session's working rows, as it reads
// them again without recomputing them. Job orders are created first, because the links and the
// movements below look them up in commesse by the collected codes.
QStringList crea(Connection& db, Variante v, const Ordine& o, const QList<Pianificato>& pianificati) {
    try {
        UnitOfWork uow(db);
        const QDateTime adesso = db.adesso();
        QStringList create;
        for (const Pianificato& p : pianificati) {
            const Params valori{{"a", p.codiceArticolo},
                                {"r", QString::number(p.revisione)},
                                {"q", QVariant::fromValue(p.quantita)},
                                {"inizio", o.inizio},
                                {"fine", o.fine}};
            // Both variants pass the same five arguments; only the schema of the function that
            // generates the job order changes.
            const QString codice =
                v == Variante::Sviluppo
                    ? db.scalar<QString>("SELECT genera_commessa_per_articolo(:a, :r, :q, :inizio, :fine)", valori)
                    : db.scalar<QString>("SELECT acq_custom.genera_commessa_per_articolo(:a, :r, :q, :inizio, :fine)",
                                         valori);
            // Comes before the movements at the end, which look up the lot of each job order in
            // lotti_materiale.
            staccati::creaLottoCommessa(db, codice, adesso);
            staccati::creaStaccati(db, codice);
            create << codice;
        }
        // Numbering continues after the lines the order already has: with a highest number of 4
        // the next is 5, and an order without lines starts at 1.
        int riga = db.scalar<int>("SELECT coalesce(max(numero_riga), 0) FROM ordini_interni_righe"
                                  " WHERE id_ordine_interno = :ordine",
                                  {{"ordine", o.idOrdineInterno}});
        // The explosion grouped per article and revision: how often and at which lowest level it occurs.
        const RowSet esploso = db.query(
            "SELECT codice_articolo, coalesce(revisione_articolo, 0) AS revisione_articolo, count(*) AS volte,"
            "       min(livello) AS livello"
            "  FROM acq_custom.articoli_esplosi_in_pianificazione WHERE id_sessione = pg_backend_pid()"
            " GROUP BY 1, 2 ORDER BY min(livello), 1, 2");
        for (int i = 0; i < esploso.rowCount(); ++i) {
            const QString articolo = esploso.at(i, "codice_articolo").asString();
            const int revisione = esploso.at(i, "revisione_articolo").asInteger();
            const bool delElenco = esploso.at(i, "livello").asInteger() == 0;
            bool pianificato = false;
            for (const Pianificato& p : pianificati) pianificato |= p.codiceArticolo == articolo && p.revisione == revisione;
            // An article of the list always gets its line. A component gets one only if it occurs
            // more than once and was planned, since it then serves several places; one met a
            // single time is linked at level 1 under the list's article instead.
            if (!delElenco && !(esploso.at(i, "volte").asInteger() > 1 && pianificato)) continue;
            const int idPpp = periodicaRiga(db, o, ++riga, articolo, revisione, pianificati);
            for (const QString& c : periodicaCommesseDi(db, create, articolo)) periodicaLegame(db, idPpp, 0, o, riga, c);
            // Only articles of the list go on to the level 1 links; a shared component ends with
            // its own line and level 0 links.
            if (!delElenco) continue;
            // Level 1: job orders of made components met once in the explosion and in this article's BOM tree.
            const RowSet componenti = db.query(
                "SELECT DISTINCT c.codice_commessa FROM commesse c"
                "  JOIN (SELECT codice_articolo, coalesce(revisione_articolo, 0) AS revisione_articolo"
                "          FROM acq_custom.articoli_esplosi_in_pianificazione WHERE id_sessione = pg_backend_pid()"
                "         GROUP BY 1, 2 HAVING count(*) = 1) u"
                "    ON u.codice_articolo = c.codice_articolo AND u.revisione_articolo = c.revisione_articolo"
                "  JOIN bom_genera_albero_distinta((SELECT d.id_distinta FROM distinta_base d"
                "                                    WHERE d.codice_articolo = :articolo"
                "                                      AND d.revisione_articolo = :revisione), 0, 0, NULL, 0, true) t"
                "    ON t.codice = c.codice_articolo AND t.revisione = c.revisione_articolo"
                "   AND t.tipo = '2' AND t.revisione >= 0"
                " WHERE c.codice_commessa = ANY(:create) ORDER BY 1",
                {{"articolo", articolo}, {"revisione", revisione}, {"create", create}});
            for (int k = 0; k < componenti.rowCount(); ++k)
                periodicaLegame(db, idPpp, 1, o, riga, componenti.value(k, "codice_commessa"));
        }
        // Sviluppo alone loads the full quantity of each new job order, dated at its planned start
        // and not at the time of creation.
        if (v == Variante::Sviluppo)
            db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                    " codice_commessa, codice_causale, id_lotto_materiale, quantita_movimento, fase,"
                    " id_movimento_interno, data_e_ora)"
                    " SELECT c.codice_articolo, c.revisione_articolo, c.codice_magazzino, c.codice_commessa, '800',"
                    "        (SELECT min(l.id_lotto_materiale) FROM lotti_materiale l"
                    "          WHERE l.codice_commessa = c.codice_commessa),"
                    "        c.quantita_totale, 0, get_next_id_movimento(), c.data_avvio_previsto"
                    "   FROM commesse c WHERE c.codice_commessa = ANY(:create) ORDER BY c.codice_commessa",
                    {{"create", create}});
        // The commit is the last step, so an exception anywhere above leaves the block before it
        // and none of the job orders, lines or links remain.
        uow.commit();
        return create;
    } catch (const EDatabaseError& e) {
        throw EKvaError("ERRORE:" + e.messaggio());
    } catch (const EKvaError& e) {
        // A text that already has the prefix is passed on unchanged, so that callers never see
        // "ERRORE:ERRORE:".
        if (e.messaggio().startsWith("ERRORE:")) throw;
        throw EKvaError("ERRORE:" + e.messaggio());
    }
}

}  // namespace pianificazionePeriodica
