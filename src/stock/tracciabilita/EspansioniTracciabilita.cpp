/*
 * Grows the traceability tree below a given node: each expansion checks the node's kind, queries
 * the database with keys held in the node and adds the rows as children. A lot is looked up by
 * id_lotto_materiale, a serial by codice_articolo and codice, a job order by codice, so new nodes
 * must carry these fields to be expandable in turn. The expansion of a lot into products builds
 * several levels from one statement; the others add a single level. Children already present are
 * not removed, so a second call on the same node adds them again.
 */
#include "stock/tracciabilita/EspansioniTracciabilita.h"
#include "db/Connection.h"
#include <QElapsedTimer>
#include <QHash>
#include <cmath>
#include <vector>

namespace espansioniTracciabilita {

namespace {

// The work records whose material came from the lot, by either route: the
// records' pickings, or the movements consumed for the job order's article.
// Every joined row counts (the products sum the job orders' totals over them).
#define TRACC_USO_LOTTO                                                                                       \
    "uso_pickings AS ("                                                                                       \
    "  SELECT c.codice_commessa, c.codice_articolo, a.descrizione_articolo, c.quantita_totale,"              \
    "         c.data_avvio, c.data_chiusura"                                                                  \
    "    FROM allestimenti_materiali am"                                                                      \
    "    JOIN lavorazioni l ON l.id_allestimento = am.id_allestimento"                                        \
    "    JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"                             \
    "    JOIN commesse c ON c.codice_commessa = b.codice_commessa"                                            \
    "    JOIN articoli a ON a.codice_articolo = c.codice_articolo"                                            \
    "   WHERE am.id_lotto_materiale = :lotto),"                                                               \
    " uso_movimenti AS ("                                                                                     \
    "  SELECT c.codice_commessa, c.codice_articolo, a.descrizione_articolo, c.quantita_totale,"              \
    "         c.data_avvio, c.data_chiusura"                                                                  \
    "    FROM movimenti_magazzino mm"                                                                         \
    "    JOIN lavorazioni l ON l.id_lavorazione = mm.id_lavorazione"                                          \
    "    JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"                             \
    "    JOIN commesse c ON c.codice_commessa = b.codice_commessa AND c.codice_articolo = mm.codice_articolo_padre" \
    "    JOIN articoli a ON a.codice_articolo = c.codice_articolo"                                            \
    "   WHERE mm.id_lotto_materiale = :lotto),"

// Products, job orders, serials and their base chains in one statement; rows
// told apart by `tipo` (1 product, 2 job order, 3 serial, 4 base serial).
constexpr const char* tracciaSqlProdotti =
    "WITH RECURSIVE " TRACC_USO_LOTTO
    " prodotti AS ("
    "  SELECT codice_articolo, descrizione_articolo, SUM(quantita_totale) AS quantita FROM uso_pickings"
    "   GROUP BY codice_articolo, descrizione_articolo"
    "  UNION"
    "  SELECT codice_articolo, descrizione_articolo, SUM(quantita_totale) FROM uso_movimenti"
    "   GROUP BY codice_articolo, descrizione_articolo),"
    " commesse_lotto AS ("
    "  SELECT codice_commessa, codice_articolo, descrizione_articolo, quantita_totale, data_avvio, data_chiusura"
    "    FROM uso_pickings WHERE :con_commesse"
    "  UNION"
    "  SELECT codice_commessa, codice_articolo, descrizione_articolo, quantita_totale, data_avvio, data_chiusura"
    "    FROM uso_movimenti WHERE :con_commesse),"
    " seriali AS ("
    "  SELECT s.codice_articolo, s.sn, lx.data_ora_inizio_lavorazione_sn, lx.fase, s.codice_commessa,"
    "         l.id_lavorazione, am.id_dettaglio_allestimento, s.id_packing, d.codice_soggetto, d.id_ddt_uscita,"
    "         d.codice_bolla, d.data_bolla"
    "    FROM sn s"
    "    JOIN lavorazioni_x_sn lx ON lx.codice_articolo = s.codice_articolo AND lx.sn = s.sn"
    "    JOIN lavorazioni l ON l.id_lavorazione = lx.id_lavorazione"
    "    JOIN allestimenti_materiali am ON am.id_allestimento = lx.id_allestimento"
    "    LEFT JOIN packing p ON p.id_packing = s.id_packing"
    "    LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = p.id_ddt_uscita"
    "   WHERE :con_seriali AND am.id_lotto_materiale = :lotto"
    "     AND s.codice_commessa IN (SELECT codice_commessa FROM commesse_lotto)"
    "  UNION"
    "  SELECT s.codice_articolo, s.sn, lx.data_ora_inizio_lavorazione_sn, lx.fase, s.codice_commessa,"
    "         l.id_lavorazione, 0, mm.id_packing, d.codice_soggetto, d.id_ddt_uscita, d.codice_bolla, d.data_bolla"
    "    FROM sn s"
    "    JOIN lavorazioni_x_sn lx ON lx.codice_articolo = s.codice_articolo AND lx.sn = s.sn"
    "    JOIN lavorazioni l ON l.id_lavorazione = lx.id_lavorazione"
    "    JOIN movimenti_magazzino mm ON mm.id_lavorazione = l.id_lavorazione"
    "     AND mm.codice_articolo_padre = s.codice_articolo"
    "    LEFT JOIN packing p ON p.id_packing = mm.id_packing"
    "    LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = mm.id_ddt_uscita"
    "   WHERE :con_seriali AND mm.id_lotto_materiale = :lotto"
    "     AND s.codice_commessa IN (SELECT codice_commessa FROM commesse_lotto)),"
    // A chain stops at a serial already on it (the key carries the article's length, so no two differ only
    // in where the article ends).
    " basi AS ("
    "  SELECT st.codice_articolo AS articolo0, st.sn AS sn0, 1 AS passo, b.codice_articolo, b.sn,"
    "         b.codice_commessa, a.descrizione_articolo,"
    "         ARRAY[length(st.codice_articolo) || ':' || st.codice_articolo || ':' || st.sn,"
    "               length(b.codice_articolo) || ':' || b.codice_articolo || ':' || b.sn] AS percorso"
    "    FROM (SELECT DISTINCT codice_articolo, sn FROM seriali) st"
    "    JOIN sn s0 ON s0.codice_articolo = st.codice_articolo AND s0.sn = st.sn"
    "    JOIN sn b ON b.codice_articolo = s0.codice_articolo_base AND b.sn = s0.sn_base"
    "    JOIN articoli a ON a.codice_articolo = b.codice_articolo"
    "   WHERE NOT (b.codice_articolo = st.codice_articolo AND b.sn = st.sn)"
    "  UNION ALL"
    "  SELECT r.articolo0, r.sn0, r.passo + 1, b.codice_articolo, b.sn, b.codice_commessa, a.descrizione_articolo,"
    "         r.percorso || (length(b.codice_articolo) || ':' || b.codice_articolo || ':' || b.sn)"
    "    FROM basi r"
    "    JOIN sn s0 ON s0.codice_articolo = r.codice_articolo AND s0.sn = r.sn"
    "    JOIN sn b ON b.codice_articolo = s0.codice_articolo_base AND b.sn = s0.sn_base"
    "    JOIN articoli a ON a.codice_articolo = b.codice_articolo"
    "   WHERE NOT (length(b.codice_articolo) || ':' || b.codice_articolo || ':' || b.sn) = ANY (r.percorso))"
    " SELECT 1 AS tipo, codice_articolo AS chiave, NULL::integer AS chiave_sn, 0 AS passo,"
    "        codice_articolo AS articolo, NULL::integer AS sn, descrizione_articolo AS descrizione, quantita,"
    "        NULL::timestamp AS data1, NULL::timestamp AS data2, NULL::integer AS fase, NULL::text AS commessa,"
    "        NULL::integer AS id_packing, NULL::text AS codice_soggetto, NULL::integer AS id_ddt_uscita,"
    "        NULL::text AS codice_bolla"
    "   FROM prodotti"
    " UNION ALL"
    " SELECT 2, codice_articolo, NULL, 0, codice_articolo, NULL, descrizione_articolo, quantita_totale,"
    "        data_avvio, data_chiusura, NULL, codice_commessa, NULL, NULL, NULL, NULL"
    "   FROM commesse_lotto"
    " UNION ALL"
    " SELECT 3, codice_commessa, NULL, 0, codice_articolo, sn, NULL, NULL, data_ora_inizio_lavorazione_sn,"
    "        NULL, fase, codice_commessa, id_packing, codice_soggetto, id_ddt_uscita, codice_bolla"
    "   FROM seriali"
    " UNION ALL"
    " SELECT 4, articolo0, sn0, passo, codice_articolo, sn, descrizione_articolo, NULL, NULL, NULL, NULL,"
    "        codice_commessa, NULL, NULL, NULL, NULL"
    "   FROM basi"
    " ORDER BY tipo, chiave, chiave_sn, passo, commessa, articolo, sn, data1, fase, quantita, id_packing";

// Column positions in the final SELECT of tracciaSqlProdotti, whose four UNION ALL branches share
// one layout and fill the unused places with NULL. A new column has to go into the same place in
// each branch and here. The meaning of tpChiave depends on the kind of row: the article for
// products and job orders, the job order for serials, the starting article for base serials.
enum TracciaColonnaProdotti {
    tpTipo, tpChiave, tpChiaveSn, tpPasso, tpArticolo, tpSn, tpDescrizione, tpQuantita, tpData1, tpData2,
    tpFase, tpCommessa, tpIdPacking, tpSoggetto, tpIdDdt, tpBolla
};

QString tracciaTesto(const RowSet& rs, int r, int c) { return rs.value(r, c).toString(); }

// Gives nullptr both for an id the tree doesn't hold and for a node of another kind, so one test
// in the caller covers both and the expansion ends without a query.
const NodoTracciabilita* tracciaNodoDiNatura(const AlberoTracciabilita& albero, int id, int natura) {
    const NodoTracciabilita* n = albero.nodo(id);
    return n != nullptr && n->natura_nodo == natura ? n : nullptr;
}

// The rows of one kind grouped by a key, in the statement's order.
QHash<QString, std::vector<int>> tracciaPerChiave(const RowSet& rs, int tipo) {
    // Holds row numbers, not copies of the rows, so the map is of use only together with the same
    // RowSet. Grouping once spares a search through all the rows for each product, job order or
    // serial. A key with no rows is simply absent, and value() then gives an empty list.
    QHash<QString, std::vector<int>> out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        if (rs.value(r, tpTipo).toInt() != tipo) continue;
        QString chiave = tracciaTesto(rs, r, tpChiave);
        // A base chain is found by its starting article and serial together. The separator keeps
        // the pairs apart: article A1 with serial 17 and article A11 with serial 7 would both read
        // A117 without it. catenaBase() builds the same key, so the two must change together.
        if (tipo == 4) chiave += QChar(0x1f) + tracciaTesto(rs, r, tpChiaveSn);
        out[chiave].push_back(r);
    }
    return out;
}

// With packing 12, delivery note 45 and subject C001 the text is "Packing: 12 DDT N.45 (C001)".
// Without a delivery note it stops at "Packing: 12", and without a packing it is empty even if the
// row has a delivery note.
QString tracciaRiferimentoSeriale(const RowSet& rs, int r) {
    if (rs.value(r, tpIdPacking).isNull()) return {};
    QString testo = QStringLiteral("Packing: ") + tracciaTesto(rs, r, tpIdPacking);
    if (!rs.value(r, tpIdDdt).isNull())
        testo += QStringLiteral(" DDT N.") + tracciaTesto(rs, r, tpBolla) + QStringLiteral(" (") +
                 tracciaTesto(rs, r, tpSoggetto) + QStringLiteral(")");
    return testo;
}

// Turns the rows of tracciaSqlProdotti into nodes: a job order, its serials, and the chain of base
// serials under each one. It refers to the tree, the rows and the progress callbacks without
// owning them, so it must not outlive the call that creates it. It is filled by an aggregate
// initializer, so the order of the fields matters there.
struct TracciaAssemblaggio {
    AlberoTracciabilita& albero;
    const RowSet& rs;
    QHash<QString, std::vector<int>> commesse;
    QHash<QString, std::vector<int>> seriali;
    QHash<QString, std::vector<int>> basi;
    const Avanzamento& avanzamento;
    QString lotto;
    QElapsedTimer orologio{};
    bool mostrato = false;

    void catenaBase(int idSeriale, const QString& articolo, const QString& sn) {
        // Each base serial hangs under the one before it, not beside it. If serial 10 was made
        // from 7, and 7 from 3, the rows come as step 1 with 7 and step 2 with 3, giving 10, then
        // 7 below it, then 3 below 7. This relies on the statement sorting the rows of a chain by
        // passo.
        int padre = idSeriale;
        for (const int r : basi.value(articolo + QChar(0x1f) + sn)) {
            NodoTracciabilita n;
            n.natura_nodo = natura::Seriale;
            n.codice = tracciaTesto(rs, r, tpSn);
            n.riferimento = tracciaTesto(rs, r, tpCommessa);
            n.codice_articolo = tracciaTesto(rs, r, tpArticolo);
            n.descrizione_codice = n.codice_articolo + QStringLiteral(" - ") + tracciaTesto(rs, r, tpDescrizione);
            padre = albero.aggiungi(std::move(n), padre);
        }
    }

    // A row stands for a serial in one work record and phase, not for the serial alone. A serial
    // for which the statement returns two phases gets two nodes under the job order, each with its
    // own copy of the base chain.
    void seriale(int idCommessa, int r) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Seriale;
        n.codice = tracciaTesto(rs, r, tpSn);
        n.descrizione_codice = QStringLiteral("Lavorato il ") + testoData(rs.value(r, tpData1).toDateTime());
        n.riferimento = QStringLiteral("Fase: ") + tracciaTesto(rs, r, tpFase);
        n.codice_articolo = tracciaTesto(rs, r, tpArticolo);
        n.descrizione_riferimento = tracciaRiferimentoSeriale(rs, r);
        // Both texts are copied out because n is moved into the tree on the next call, and
        // catenaBase() needs them afterwards for its key.
        const QString articolo = n.codice_articolo;
        const QString sn = n.codice;
        catenaBase(albero.aggiungi(std::move(n), idCommessa), articolo, sn);
    }

    // The progress window repaints at most every 100 ms: a repaint per job order or serial would cost more
    // than the search itself.
    void segnala(const QString& testo, int posizione) {
        // The first message passes at once: mostrato is still false, so the clock is not read
        // before restart() has started it. Later calls within 100 ms are dropped, which may
        // include the last one of a job order. mostrato also tells EspandiProdottiDelLotto() at
        // the end whether there is anything to hide.
        if (!avanzamento.avanza || (mostrato && orologio.elapsed() < 100)) return;
        avanzamento.avanza(testo, posizione);
        mostrato = true;
        orologio.restart();
    }

    void serialiDellaCommessa(int idCommessa, const QString& commessa) {
        const std::vector<int> righe = seriali.value(commessa);
        // Announced before the loop, so the job order is named even when it has no serials. In
        // that case the loop doesn't run and the division by totale below is not reached.
        segnala(QStringLiteral("Ricerca SN per %1 LT%2").arg(commessa, lotto), 0);
        const int totale = int(righe.size());
        for (int i = 0; i < totale; ++i) {
            seriale(idCommessa, righe[size_t(i)]);
            // The position is a rounded percentage of the serials done: the third of 8 gives 37.5
            // and is sent as 38, the last one gives 100.
            segnala(QStringLiteral("Ricerca SN per %1 %2/%3").arg(commessa).arg(i + 1).arg(totale),
                    int(std::lround((i + 1) * 100.0 / totale)));
        }
    }

    // Adds one job order under its product and, if asked, its serials. A job order without a
    // closing date shows nothing after "- C: ", because testoData() gives an empty text for an
    // invalid date.
    void commessa(int idProdotto, int r, bool conSeriali) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Commessa;
        n.codice = tracciaTesto(rs, r, tpCommessa);
        n.descrizione_codice = tracciaTesto(rs, r, tpDescrizione);
        n.quantita = rs.value(r, tpQuantita);
        n.descrizione_riferimento = QStringLiteral("A: ") + testoData(rs.value(r, tpData1).toDateTime()) +
                                    QStringLiteral(" - C: ") + testoData(rs.value(r, tpData2).toDateTime());
        // Kept aside because the node is moved into the tree before the serials are looked up by
        // this code.
        const QString codice = n.codice;
        const int id = albero.aggiungi(std::move(n), idProdotto);
        if (conSeriali) serialiDellaCommessa(id, codice);
    }
};

}  // namespace

// A time of exactly midnight is taken as a date without a time, and only the day is shown. With
// 14:30 the text goes on with "14:30:00".
QString testoData(const QDateTime& data) {
    if (!data.isValid()) return {};
    if (data.time() == QTime(0, 0)) return data.toString(QStringLiteral("dd/MM/yyyy"));
    return data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// From M1 to M2 reads "M1 -> M2". A movement that only enters M2 has blanks in place of the source
// before the arrow, and one that only leaves M1 ends after the arrow.
QString testoMagazzini(const QString& provenienza, const QString& destinazione) {
    if (provenienza.isEmpty()) return QStringLiteral("        -> ") + destinazione;
    if (destinazione.isEmpty()) return provenienza + QStringLiteral(" -> ");
    return provenienza + QStringLiteral(" -> ") + destinazione;
}

// The tests run in order and a later match replaces an earlier one, so causal 800 wins over
// whatever the load or unload mark gave. C with A gives CaricoAttivo, C with anything else Carico,
// but C with A and causal 800 gives Causale800. The two transfer kinds need an empty load or
// unload mark as well as the counterpart flag. 0 is left when nothing matches.
int naturaMovimento(const QString& caricoScarico, const QString& attivoPassivo, const QString& causale,
                    bool contropartita) {
    int n = 0;
    if (caricoScarico == QLatin1String("C"))
        n = attivoPassivo == QLatin1String("A") ? natura::CaricoAttivo : natura::Carico;
    if (caricoScarico == QLatin1String("S")) n = natura::Scarico;
    if (caricoScarico.isEmpty() && contropartita) {
        if (causale == QLatin1String("996")) n = natura::Trasferimento996;
        if (causale == QLatin1String("997")) n = natura::Trasferimento997;
    }
    if (causale == QLatin1String("800")) n = natura::Causale800;
    return n;
}

void EspandiProdottiDelLotto(Connection& db, AlberoTracciabilita& albero, int IdNodo, bool ConCommesse,
                             bool ConSeriali, const Avanzamento& avanzamento) {
    const NodoTracciabilita* nodo = tracciaNodoDiNatura(albero, IdNodo, natura::Lotto);
    // A lot node without a lot id has nothing to search by and stays as it is.
    if (nodo == nullptr || nodo->id_lotto_materiale.isNull()) return;
    // Copied now because nodo points into the tree, and the first aggiungi() below may move the
    // entry it points to. Nothing after this line may use nodo.
    const QVariant lotto = nodo->id_lotto_materiale;
    // One statement brings all the levels, and the two flags switch parts of it off. Without
    // ConCommesse the set of job orders is empty. Serials hang under job orders, so ConSeriali
    // counts only together with ConCommesse; with no serials there are no base chains either,
    // since those start from the serials found.
    const RowSet rs = db.query(tracciaSqlProdotti,
                               {{"lotto", lotto}, {"con_commesse", ConCommesse},
                                {"con_seriali", ConCommesse && ConSeriali}});
    // The values follow the order of the fields in TracciaAssemblaggio: rows of kind 2 are the job
    // orders, 3 the serials, 4 the base serials. The clock and mostrato keep their defaults.
    TracciaAssemblaggio a{albero, rs, tracciaPerChiave(rs, 2), tracciaPerChiave(rs, 3), tracciaPerChiave(rs, 4),
                          avanzamento, lotto.toString()};
    // The products are the first rows, since the statement sorts by tipo, so the loop can stop at
    // the first row of another kind. The rest of the rows are reached through the maps.
    for (int r = 0; r < rs.rowCount() && rs.value(r, tpTipo).toInt() == 1; ++r) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Prodotto;
        n.codice = tracciaTesto(rs, r, tpArticolo);
        n.descrizione_codice = tracciaTesto(rs, r, tpDescrizione);
        n.quantita = rs.value(r, tpQuantita);
        const QString articolo = n.codice;
        const int id = albero.aggiungi(std::move(n), IdNodo);
        if (!ConCommesse) continue;
        // The job orders are keyed by article, so each product picks up the ones that made that
        // article. They come in the order of the statement, by job order code within the article.
        for (const int c : a.commesse.value(articolo)) a.commessa(id, c, ConSeriali);
    }
    // Hidden only if segnala() showed something; a search without job orders never reports
    // progress.
    if (a.mostrato && avanzamento.nascondi) avanzamento.nascondi();
}

// ---- movements ---------------------------------------------------------------------------------------

namespace {

// The three levels of the movement lists: the movements with their causal
// and the warehouse they enter or leave; then the source warehouse carried
// from the row before within one header and causal (so a transfer's
// destination row learns its source) and the subject of the document; then
// the subject's name, keeping a transfer only on its destination row and
// dropping causals of no kind.
#define TRACC_MOV_INTERNO                                                                                     \
    "SELECT mm.id_movimento_magazzino,"                                                                       \
    "       CASE WHEN mm.quantita_movimento > 0 THEN mm.codice_magazzino END AS magazzino_destinazione,"      \
    "       CASE WHEN mm.quantita_movimento < 0 THEN mm.codice_magazzino END AS magazzino_provenienza,"       \
    "       abs(mm.quantita_movimento) AS quantita_assoluta, mm.quantita_movimento, mm.id_movimento_interno,"  \
    "       mm.data_e_ora, ca.carico_scarico, ca.attivo_passivo, mm.codice_causale, ca.descrizione_causale,"   \
    "       COALESCE(ca.contropartita, false) AS contropartita, mm.id_ddt_ingresso, mm.id_ddt_uscita,"        \
    "       mm.id_packing"                                                                                    \
    "  FROM movimenti_magazzino mm JOIN causali ca ON ca.codice_causale = mm.codice_causale"

// Worked case: a transfer of 10 from M1 to M2 under one header and causal has a row of -10 in M1
// and, at the same time, one of +10 in M2. The negative row sorts first, and the window of the
// previous and current row gives the second row M1 as its source. The outer filter then drops the
// first row, which has no destination, and a single line M1 to M2 remains. The argument is joined
// to the text around it by the preprocessor, so it must be a string literal.
#define TRACC_MOV_ESTERNO(interno)                                                                            \
    "SELECT m.*, cf.nome_soggetto FROM ("                                                                     \
    " SELECT i.id_movimento_magazzino, i.magazzino_destinazione,"                                             \
    "        first_value(i.magazzino_provenienza) OVER (PARTITION BY i.id_movimento_interno, i.codice_causale" \
    "          ORDER BY i.data_e_ora, i.contropartita, i.quantita_movimento, i.id_movimento_magazzino"         \
    "          ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS magazzino_provenienza,"                            \
    "        i.quantita_assoluta, i.data_e_ora, i.carico_scarico, i.attivo_passivo, i.codice_causale,"         \
    "        i.descrizione_causale, i.contropartita,"                                                          \
    "        CASE WHEN i.id_packing IS NOT NULL THEN p.codice_soggetto"                                       \
    "             WHEN i.id_ddt_ingresso IS NOT NULL THEN di.codice_soggetto"                                 \
    "             ELSE du.codice_soggetto END AS codice_soggetto"                                             \
    "   FROM (" interno ") i"                                                                                 \
    "   LEFT JOIN packing p ON p.id_packing = i.id_packing"                                                   \
    "   LEFT JOIN ddt_ingresso di ON di.id_ddt_ingresso = i.id_ddt_ingresso"                                  \
    "   LEFT JOIN ddt_uscita du ON du.id_ddt_uscita = i.id_ddt_uscita) m"                                     \
    " LEFT JOIN clienti_fornitori cf ON cf.codice_soggetto = m.codice_soggetto"                               \
    " WHERE (NOT m.contropartita OR m.magazzino_destinazione IS NOT NULL)"                                    \
    "   AND (m.contropartita OR COALESCE(m.carico_scarico, '') <> '' OR COALESCE(m.attivo_passivo, '') <> '')" \
    " ORDER BY m.data_e_ora, m.codice_causale, m.id_movimento_magazzino"

// The condition lands inside the innermost SELECT, before the window is computed. The row that
// lends its source warehouse is therefore looked for only among the movements of this lot.
constexpr const char* tracciaSqlMovimentiLotto =
    TRACC_MOV_ESTERNO(TRACC_MOV_INTERNO " WHERE mm.id_lotto_materiale = :lotto");
// A serial is identified by article and number together; the number alone could match serials of
// other articles.
constexpr const char* tracciaSqlMovimentiSeriale =
    TRACC_MOV_ESTERNO(TRACC_MOV_INTERNO " WHERE mm.codice_articolo = :articolo AND mm.sn = :sn");

// The movements of the lot that carry a job order, once per distinct row;
// any row is kept that is a load or unload, or not "800", or enters a warehouse.
constexpr const char* tracciaSqlCommessaProduzione =
    "SELECT m.* FROM ("
    " SELECT i.magazzino_destinazione,"
    "        first_value(i.magazzino_provenienza) OVER (PARTITION BY i.id_movimento_interno, i.codice_causale"
    "          ORDER BY i.data_e_ora, i.contropartita, i.quantita_movimento"
    "          ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS magazzino_provenienza,"
    "        i.quantita_assoluta, i.data_e_ora, i.carico_scarico, i.attivo_passivo, i.codice_causale,"
    "        i.contropartita, i.id_lotto_materiale, i.codice_commessa, i.id_lavorazione"
    "   FROM ("
    "    SELECT CASE WHEN mm.quantita_movimento > 0 THEN mm.codice_magazzino END AS magazzino_destinazione,"
    "           CASE WHEN mm.quantita_movimento < 0 THEN mm.codice_magazzino END AS magazzino_provenienza,"
    "           abs(mm.quantita_movimento) AS quantita_assoluta, mm.quantita_movimento, mm.id_movimento_interno,"
    "           mm.data_e_ora, ca.carico_scarico, ca.attivo_passivo, mm.codice_causale,"
    "           COALESCE(ca.contropartita, false) AS contropartita, mm.id_lotto_materiale, mm.codice_commessa,"
    "           mm.id_lavorazione"
    "      FROM movimenti_magazzino mm JOIN causali ca ON ca.codice_causale = mm.codice_causale"
    "     WHERE mm.id_lotto_materiale = :lotto AND mm.codice_commessa IS NOT NULL"
    "     GROUP BY mm.data_e_ora, mm.quantita_movimento, mm.codice_magazzino, mm.codice_articolo,"
    "              mm.id_movimento_interno, ca.carico_scarico, ca.attivo_passivo, mm.codice_causale,"
    "              ca.descrizione_causale, ca.contropartita, mm.id_ddt_ingresso, mm.id_ddt_uscita, mm.id_packing,"
    "              mm.id_lotto_materiale, mm.codice_commessa, mm.id_lavorazione, mm.id_allestimento,"
    "              mm.id_dettaglio_allestimento) i) m"
    " LEFT JOIN commesse c ON c.codice_commessa = m.codice_commessa"
    " WHERE ((NOT m.contropartita OR m.magazzino_destinazione IS NOT NULL)"
    "        AND (m.contropartita OR COALESCE(m.carico_scarico, '') <> '' OR COALESCE(m.attivo_passivo, '') <> ''))"
    "    OR (COALESCE(m.codice_causale, '') <> '800' OR m.magazzino_destinazione IS NOT NULL)"
    " ORDER BY m.data_e_ora, m.codice_causale, m.codice_commessa";

// The materials consumed by the loads of the lot: the rows of the same
// internal movement whose parent article is the loaded one, the load being
// the lot's movement into its article's destination warehouse.
constexpr const char* tracciaSqlMateriePrime =
    "SELECT m.* FROM ("
    " SELECT i.*,"
    "        first_value(i.magazzino_provenienza_riga) OVER (PARTITION BY i.id_movimento_interno, i.codice_causale"
    "          ORDER BY i.data_e_ora, i.contropartita, i.quantita"
    "          ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS magazzino_provenienza"
    "   FROM ("
    "    SELECT mmp.id_movimento_magazzino, mmp.codice_articolo, mmp.id_lotto_materiale, mmp.id_allestimento,"
    "           mmp.id_dettaglio_allestimento, mmp.data_e_ora, mmp.codice_causale, mmp.id_movimento_interno,"
    "           COALESCE(ca.contropartita, false) AS contropartita, -abs(mmp.quantita_movimento) AS quantita,"
    "           CASE WHEN mmp.quantita_movimento < 0 THEN mmp.codice_magazzino END AS magazzino_provenienza_riga,"
    "           ap.codice_classe_articolo"
    "      FROM movimenti_magazzino mm"
    "      JOIN articoli a ON a.codice_articolo = mm.codice_articolo"
    "       AND a.magazzino_destinazione = mm.codice_magazzino"
    "      JOIN movimenti_magazzino mmp ON mmp.id_movimento_interno = mm.id_movimento_interno"
    "       AND mmp.codice_articolo_padre = mm.codice_articolo"
    "      LEFT JOIN causali ca ON ca.codice_causale = mmp.codice_causale"
    "      LEFT JOIN articoli ap ON ap.codice_articolo = mmp.codice_articolo"
    "     WHERE mm.id_lotto_materiale = :lotto"
    "     GROUP BY mmp.id_movimento_magazzino, mmp.codice_articolo, mmp.id_lotto_materiale, mmp.id_allestimento,"
    "              mmp.id_dettaglio_allestimento, mmp.data_e_ora, mmp.codice_causale, mmp.id_movimento_interno,"
    "              ca.contropartita, mmp.quantita_movimento, mmp.codice_magazzino, ap.codice_classe_articolo"
    "   ) i) m"
    " ORDER BY m.data_e_ora, m.codice_causale, m.codice_articolo, m.id_movimento_magazzino";

// Reads by column name, where tracciaTesto() reads by position. Columns of these statements can be
// reordered freely, but a renamed alias must be renamed in the callers too.
QString tracciaValore(const RowSet& rs, int r, const char* colonna) {
    return rs.value(r, QString::fromLatin1(colonna)).toString();
}

}  // namespace

// Works for a lot or a serial and leaves any other kind of node alone. The two statements return
// the same columns, so a single loop builds the nodes for both. The kinds given by
// naturaMovimento() are not lot, serial or job order, so the nodes added here can't be expanded
// further by the functions of this namespace.
void EspandiMovimenti(Connection& db, AlberoTracciabilita& albero, int IdNodo) {
    const NodoTracciabilita* nodo = albero.nodo(IdNodo);
    if (nodo == nullptr) return;
    RowSet rs;
    if (nodo->natura_nodo == natura::Lotto) {
        if (nodo->id_lotto_materiale.isNull()) return;
        rs = db.query(tracciaSqlMovimentiLotto, {{"lotto", nodo->id_lotto_materiale}});
    } else if (nodo->natura_nodo == natura::Seriale) {
        bool ok = false;
        // The tree keeps a serial's number as text, while the query takes an integer. A text that
        // is not a whole number ends the expansion before any query.
        const int sn = nodo->codice.toInt(&ok);
        if (!ok) return;
        rs = db.query(tracciaSqlMovimentiSeriale, {{"articolo", nodo->codice_articolo}, {"sn", sn}});
    } else {
        return;
    }
    for (int r = 0; r < rs.rowCount(); ++r) {
        NodoTracciabilita n;
        n.codice = tracciaValore(rs, r, "descrizione_causale");
        n.riferimento = tracciaValore(rs, r, "codice_causale");
        // For a transfer the source comes from the row before it, as worked out in the statement,
        // so both warehouses show on one node.
        n.descrizione_codice = testoMagazzini(tracciaValore(rs, r, "magazzino_provenienza"),
                                              tracciaValore(rs, r, "magazzino_destinazione"));
        // The quantity has no sign here: 10 in and 10 out both read 10. The direction is told by
        // the kind of the node and by the side of the arrow the warehouse is on.
        n.quantita = rs.value(r, QStringLiteral("quantita_assoluta"));
        n.data = rs.value(r, QStringLiteral("data_e_ora")).toDateTime();
        n.descrizione_riferimento = tracciaValore(rs, r, "nome_soggetto");
        // Uses n.riferimento as the causal code, so that field has to be filled before this line.
        n.natura_nodo = naturaMovimento(tracciaValore(rs, r, "carico_scarico"), tracciaValore(rs, r, "attivo_passivo"),
                                        n.riferimento, rs.value(r, QStringLiteral("contropartita")).toBool());
        albero.aggiungi(std::move(n), IdNodo);
    }
}

// Goes from a lot to the job orders named on its movements. The children are one per movement row
// left after grouping, not one per job order, so the same code can appear several times with
// different dates, quantities or warehouses. Movements without a job order are left out by the
// statement.
void EspandiCommessaDiProduzione(Connection& db, AlberoTracciabilita& albero, int IdNodo) {
    const NodoTracciabilita* nodo = tracciaNodoDiNatura(albero, IdNodo, natura::Lotto);
    if (nodo == nullptr || nodo->id_lotto_materiale.isNull()) return;
    const RowSet rs = db.query(tracciaSqlCommessaProduzione, {{"lotto", nodo->id_lotto_materiale}});
    for (int r = 0; r < rs.rowCount(); ++r) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Commessa;
        // This code is the key with which EspandiLavorazioniCommessa() and EspandiLottiProdotti()
        // go on from the node.
        n.codice = tracciaValore(rs, r, "codice_commessa");
        n.descrizione_codice = testoMagazzini(tracciaValore(rs, r, "magazzino_provenienza"),
                                              tracciaValore(rs, r, "magazzino_destinazione"));
        n.quantita = rs.value(r, QStringLiteral("quantita_assoluta"));
        n.data = rs.value(r, QStringLiteral("data_e_ora")).toDateTime();
        n.descrizione_riferimento = QStringLiteral("ID LAVORAZIONE = ") + tracciaValore(rs, r, "id_lavorazione");
        // The lot the search started from is kept on the job order node. It doesn't make the node
        // a lot: the lot expansions test natura_nodo first.
        n.id_lotto_materiale = rs.value(r, QStringLiteral("id_lotto_materiale"));
        albero.aggiungi(std::move(n), IdNodo);
    }
}

// Goes backwards from a lot to what was consumed to make it. The statement finds the lot's own
// movement first, then the rows of the same internal movement that name the lot's article as their
// parent. Grouping by movement id keeps a consumed row from being repeated when several movements
// of the lot lead to it.
void EspandiMateriePrime(Connection& db, AlberoTracciabilita& albero, int IdNodo) {
    const NodoTracciabilita* nodo = tracciaNodoDiNatura(albero, IdNodo, natura::Lotto);
    if (nodo == nullptr || nodo->id_lotto_materiale.isNull()) return;
    const RowSet rs = db.query(tracciaSqlMateriePrime, {{"lotto", nodo->id_lotto_materiale}});
    for (int r = 0; r < rs.rowCount(); ++r) {
        NodoTracciabilita n;
        // Here the code of the node is the article, while lots found by other expansions carry the
        // lot id in codice. The later queries are not affected, since they take the lot from
        // id_lotto_materiale.
        n.codice = tracciaValore(rs, r, "codice_articolo");
        n.riferimento = tracciaValore(rs, r, "magazzino_provenienza");
        n.descrizione_codice =
            QStringLiteral("ID LOTTO MATERIALE PRELEVATO ") + tracciaValore(rs, r, "id_lotto_materiale");
        // The statement returns minus the absolute value, so a movement stored as 5 or as -5 shows
        // as -5: a consumption.
        n.quantita = rs.value(r, QStringLiteral("quantita"));
        n.data = rs.value(r, QStringLiteral("data_e_ora")).toDateTime();
        n.descrizione_riferimento = QStringLiteral("ID ALLESTIMENTO ") + tracciaValore(rs, r, "id_allestimento") +
                                    QStringLiteral(" ID DETTAGLIO ALLESTIMENTO ") +
                                    tracciaValore(rs, r, "id_dettaglio_allestimento");
        n.id_lotto_materiale = rs.value(r, QStringLiteral("id_lotto_materiale"));
        // Class MP marks the end of the line: the lot expansions don't accept a MateriaPrima node.
        // Any other class, or none, gives a lot that can be expanded again to reach its own
        // materials. If that row has no lot id, the null test at the start of those functions
        // stops them.
        n.natura_nodo = tracciaValore(rs, r, "codice_classe_articolo") == QLatin1String("MP") ? natura::MateriaPrima
                                                                                              : natura::Lotto;
        albero.aggiungi(std::move(n), IdNodo);
    }
}

// ---- downward from a serial, and the job orders ---------------------------------------------------------

namespace {

// Finds the materials of a serial by two routes. The first goes through the picking: when the
// serial's record names a detail only that detail counts, otherwise the whole picking does. Its
// LEFT JOIN keeps materials with no lot, which sort last. The second goes through the movements
// booked with this serial as parent, and returns only rows that have a lot. Column names come from
// the first branch, so the quantity of a movement also arrives as quantita_allestimento, with its
// sign.
constexpr const char* tracciaSqlLottiSeriale =
    "SELECT DISTINCT * FROM ("
    " SELECT am.id_lotto_materiale, am.codice_articolo, a.descrizione_articolo, lm.quantita_lotto,"
    "        am.quantita AS quantita_allestimento, di.codice_soggetto, di.id_ddt_ingresso, di.codice_bolla,"
    "        di.data_bolla, lx.id_dettaglio_allestimento"
    "   FROM lavorazioni_x_sn lx"
    "   JOIN lavorazioni l ON l.id_lavorazione = lx.id_lavorazione AND l.id_allestimento = lx.id_allestimento"
    "   JOIN allestimenti_materiali am ON am.id_allestimento = lx.id_allestimento"
    "   JOIN articoli a ON a.codice_articolo = am.codice_articolo"
    "   LEFT JOIN lotti_materiale lm ON lm.id_lotto_materiale = am.id_lotto_materiale"
    "   LEFT JOIN ddt_ingresso di ON di.id_ddt_ingresso = lm.id_ddt_ingresso"
    "  WHERE lx.codice_articolo = :articolo AND lx.sn = :sn"
    "    AND (lx.id_dettaglio_allestimento IS NULL OR am.id_dettaglio_allestimento = lx.id_dettaglio_allestimento)"
    "    AND am.stato_disponibilita = 0"
    " UNION"
    " SELECT lm.id_lotto_materiale, lm.codice_articolo, a.descrizione_articolo, lm.quantita_lotto,"
    "        mm.quantita_movimento, di.codice_soggetto, di.id_ddt_ingresso, di.codice_bolla, di.data_bolla, 0"
    "   FROM lavorazioni_x_sn lx"
    "   JOIN lavorazioni l ON l.id_lavorazione = lx.id_lavorazione"
    "   JOIN movimenti_magazzino mm ON mm.id_lavorazione = l.id_lavorazione"
    "    AND mm.codice_articolo_padre = lx.codice_articolo AND mm.sn_padre = lx.sn"
    "   JOIN lotti_materiale lm ON lm.id_lotto_materiale = mm.id_lotto_materiale"
    "   JOIN articoli a ON a.codice_articolo = lm.codice_articolo"
    "   LEFT JOIN ddt_ingresso di ON di.id_ddt_ingresso = lm.id_ddt_ingresso"
    "  WHERE lx.codice_articolo = :articolo AND lx.sn = :sn) u"
    " ORDER BY id_lotto_materiale NULLS LAST, codice_articolo, quantita_allestimento";

// The opposite direction of the base chains in tracciaSqlProdotti: there a serial leads to the one
// it was made from, here to those made from it. One call gives one step only.
constexpr const char* tracciaSqlSerialiDerivati =
    "SELECT s.sn, s.codice_articolo, s.codice_commessa, a.descrizione_articolo"
    "  FROM sn s JOIN articoli a ON a.codice_articolo = s.codice_articolo"
    " WHERE s.codice_articolo_base = :articolo AND s.sn_base = :sn"
    " ORDER BY s.codice_articolo, s.sn";

}  // namespace

// Adds two groups of children under a serial: first the lots and untraceable materials that went
// into it, then the serials that have it as their base. Either group may be empty without
// affecting the other.
void EspandiLottiDelSeriale(Connection& db, AlberoTracciabilita& albero, int IdNodo) {
    const NodoTracciabilita* nodo = tracciaNodoDiNatura(albero, IdNodo, natura::Seriale);
    if (nodo == nullptr) return;
    bool ok = false;
    const int sn = nodo->codice.toInt(&ok);
    if (!ok) return;
    // Serves both queries. The second one runs after nodes have been added, when nodo may no
    // longer point to a valid entry, so its values are taken here once.
    const Params parametri{{"articolo", nodo->codice_articolo}, {"sn", sn}};
    const RowSet lotti = db.query(tracciaSqlLottiSeriale, parametri);
    for (int r = 0; r < lotti.rowCount(); ++r) {
        NodoTracciabilita n;
        const QVariant lotto = lotti.value(r, QStringLiteral("id_lotto_materiale"));
        // A material without a lot still gets a node, so that the gap is visible in the tree. Its
        // own kind and its unset id_lotto_materiale keep the lot expansions from starting on it.
        n.natura_nodo = lotto.isNull() ? natura::NonTracciabile : natura::Lotto;
        n.codice = lotto.isNull() ? QStringLiteral("<NON TRACCIABILE>") : lotto.toString();
        if (!lotto.isNull()) n.id_lotto_materiale = lotto;
        n.quantita = lotti.value(r, QStringLiteral("quantita_allestimento"));
        n.riferimento = tracciaValore(lotti, r, "codice_articolo");
        n.descrizione_codice = tracciaValore(lotti, r, "descrizione_articolo");
        n.descrizione_riferimento = tracciaValore(lotti, r, "codice_soggetto");
        albero.aggiungi(std::move(n), IdNodo);
    }
    // Run after the lots, so the derived serials follow them among the children, which keep their
    // order of insertion.
    const RowSet derivati = db.query(tracciaSqlSerialiDerivati, parametri);
    for (int r = 0; r < derivati.rowCount(); ++r) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Seriale;
        n.codice = tracciaValore(derivati, r, "sn");
        n.riferimento = tracciaValore(derivati, r, "codice_commessa");
        // Needed for the next step: a serial node is searched by article and number, so without
        // the article neither its lots nor its movements could be found.
        n.codice_articolo = tracciaValore(derivati, r, "codice_articolo");
        n.descrizione_codice =
            n.codice_articolo + QStringLiteral(" - ") + tracciaValore(derivati, r, "descrizione_articolo");
        albero.aggiungi(std::move(n), IdNodo);
    }
}

// Lists the work records of a job order, reached through its work sheets, oldest start first and
// by id when the starts are equal. The nodes borrow the kind Causale800, which no function here
// expands, so this branch ends with them.
void EspandiLavorazioniCommessa(Connection& db, AlberoTracciabilita& albero, int IdNodo) {
    const NodoTracciabilita* nodo = tracciaNodoDiNatura(albero, IdNodo, natura::Commessa);
    if (nodo == nullptr) return;
    const RowSet rs = db.query(
        "SELECT l.id_lavorazione, l.codice_bolla_lavoro, l.quantita_buoni, l.data_ora_inizio,"
        "       l.id_allestimento"
        "  FROM lavorazioni l JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        " WHERE b.codice_commessa = :commessa"
        " ORDER BY l.data_ora_inizio, l.id_lavorazione",
        {{"commessa", nodo->codice}});
    for (int r = 0; r < rs.rowCount(); ++r) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Causale800;
        // The code is a fixed label, the same on each of these nodes; the id of the work record is
        // in riferimento.
        n.codice = QStringLiteral("ID LAVORAZIONE ");
        n.riferimento = tracciaValore(rs, r, "id_lavorazione");
        n.descrizione_codice = QStringLiteral("CODICE BOLLA LAVORO: ") + tracciaValore(rs, r, "codice_bolla_lavoro");
        n.quantita = rs.value(r, QStringLiteral("quantita_buoni"));
        n.data = rs.value(r, QStringLiteral("data_ora_inizio")).toDateTime();
        n.descrizione_riferimento = QStringLiteral("ID ALLESTIMENTO: ") + tracciaValore(rs, r, "id_allestimento");
        // 0 is a value and not NULL, so isNull() is false on these nodes. The lot expansions still
        // pass them over, because they check the kind before the id.
        n.id_lotto_materiale = 0;
        albero.aggiungi(std::move(n), IdNodo);
    }
}

// Goes from a job order to the lots registered under its code. Together with
// EspandiCommessaDiProduzione() it can lead in a circle, from a lot to its job order and back to
// the same lot. That doesn't run away, since each call adds one level and the repeated lot becomes
// a new node with its own id.
void EspandiLottiProdotti(Connection& db, AlberoTracciabilita& albero, int IdNodo) {
    const NodoTracciabilita* nodo = tracciaNodoDiNatura(albero, IdNodo, natura::Commessa);
    if (nodo == nullptr) return;
    const RowSet rs = db.query(
        "SELECT lm.id_lotto_materiale, lm.codice_articolo, a.descrizione_articolo, lm.quantita_lotto"
        "  FROM lotti_materiale lm JOIN articoli a ON a.codice_articolo = lm.codice_articolo"
        " WHERE lm.codice_commessa = :commessa"
        " ORDER BY lm.id_lotto_materiale",
        {{"commessa", nodo->codice}});
    for (int r = 0; r < rs.rowCount(); ++r) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Lotto;
        n.codice = tracciaValore(rs, r, "id_lotto_materiale");
        n.riferimento = tracciaValore(rs, r, "codice_articolo");
        n.descrizione_codice = tracciaValore(rs, r, "descrizione_articolo");
        n.quantita = rs.value(r, QStringLiteral("quantita_lotto"));
        // Set as well as codice, although both hold the lot id: codice is the text shown, this is
        // the value the lot expansions query with.
        n.id_lotto_materiale = rs.value(r, QStringLiteral("id_lotto_materiale"));
        albero.aggiungi(std::move(n), IdNodo);
    }
}

}  // namespace espansioniTracciabilita
