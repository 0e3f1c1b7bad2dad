/*
 * Turns the focused line of a customer order into a small set of keys and runs the read-only
 * queries that fill the detail panels. rigaFocalizzata takes the keys from the grid's rows, and
 * the fulfilment, picking and processing queries use them, switching between standard and detail
 * view inside the SQL through boolean parameters. The stock query works on the whole set of lines
 * instead, and the bound material on the order's id alone. No state is kept between calls, so a
 * panel must be queried again when the focus or the view changes.
 */
#include "sales/ordini/DettagliOrdine.h"
#include "db/Connection.h"
#include <utility>

namespace dettagliOrdine {

namespace {

// Serves both as the kind and as the description of a job order row. It is bound into the SQL of
// datiLavorazione and compared in descrizioneTipo, so the two agree.
const QString Commessa = QStringLiteral("Commessa");
const QString MagazzinoEscluso = QStringLiteral("AI00");

// The netting causals and their descriptions; "SM", the stock row the
// netting function gives today, reads as "DM".
const std::pair<const char*, const char*> DescrizioniCausali[] = {
    {"DM", "Disponibilità Magazzino"},
    {"SM", "Disponibilità Magazzino"},
    {"AC", "Approvigionamento per Commesse"},
    {"IO", "Impegno per Ordine"},
    {"IC", "Impegno per Commesse"},
    {"AO", "Approvigionamento per Ordine"},
    {"IL", "Impegno per Conto Lavoro"},
};

}  // namespace

// With no focused line (index negative or past the end) the order id and the view are still set
// and the rest stays empty. In the detail view documentiEvasione then finds neither document and
// returns no rows.
RigaFocalizzata rigaFocalizzata(const RowSet& righe, int riga, const QVariant& idOrdine, bool vistaDettagli) {
    RigaFocalizzata r;
    r.idOrdine = idOrdine;
    r.vistaDettagli = vistaDettagli;
    if (riga < 0 || riga >= righe.rowCount()) return r;
    r.codiceArticolo = righe.at(riga, "codice_articolo").asString();
    // Read with value() and not as a number, so that NULL survives: the queries take a NULL
    // revision as no restriction at all.
    r.revisione = righe.value(riga, "revisione_articolo");
    r.rifRiga = righe.value(riga, "rif_riga");
    r.idDdt = righe.value(riga, "id_ddt_uscita");
    r.rigaDdt = righe.value(riga, "riga_ddt_uscita");
    r.idFattura = righe.value(riga, "id_fattura_vendita");
    return r;
}

RowSet documentiEvasione(Connection& db, const RigaFocalizzata& r) {
    // In the detail view a line with neither document has none to show.
    const bool nessuno = r.vistaDettagli && r.idDdt.isNull() && r.idFattura.isNull();
    // In the detail view each document the line has must match together with its own line
    // reference, and a missing one sets no condition. A line with invoice 5 and rif_riga 2 finds
    // the stored lines with that pair. With both missing, both conditions would vanish and the
    // whole order's documents would come back, which is what :nessuno prevents. The casts give a
    // NULL parameter a type in the IS NULL tests.
    return db.query(
        "SELECT r.numero_riga, r.id_ddt_uscita, b.codice_bolla, b.data_bolla, r.codice_unita_misura, r.quantita,"
        " r.id_fattura_vendita, f.numero_fattura, f.data_fattura"
        " FROM ordini_clienti_righe r"
        " LEFT JOIN ddt_uscita b ON b.id_ddt_uscita = r.id_ddt_uscita"
        " LEFT JOIN fatture_vendita f ON f.id_fattura_vendita = r.id_fattura_vendita"
        " WHERE r.id_ordine_cliente = :id AND r.stato_riga = 1 AND NOT :nessuno"
        "   AND (r.id_ddt_uscita IS NOT NULL OR r.id_fattura_vendita IS NOT NULL)"
        "   AND (:dettagli OR (r.codice_articolo = :articolo"
        "        AND (CAST(:revisione AS integer) IS NULL OR r.revisione_articolo = :revisione)))"
        "   AND (NOT :dettagli OR ("
        "        (CAST(:fattura AS integer) IS NULL OR (r.id_fattura_vendita = :fattura AND r.rif_riga = :rif))"
        "        AND (CAST(:ddt AS integer) IS NULL OR (r.id_ddt_uscita = :ddt AND r.riga_ddt_uscita = :riga_ddt))))"
        " ORDER BY b.codice_bolla, f.numero_fattura, r.numero_riga",
        {{"id", r.idOrdine},
         {"nessuno", nessuno},
         {"dettagli", r.vistaDettagli},
         {"articolo", r.codiceArticolo},
         {"revisione", r.revisione},
         {"fattura", r.idFattura},
         {"rif", r.rifRiga},
         {"ddt", r.idDdt},
         {"riga_ddt", r.rigaDdt}});
}

RowSet documentiPrelievo(Connection& db, const RigaFocalizzata& r) {
    // The left joins keep picking lines that have no pick, packing or delivery note yet. Picks are
    // joined by list and article, so a picking line appears once for each matching pick.
    return db.query(
        "SELECT p.id_picking_list, p.quantita_da_prelevare, p.codice_articolo, p.revisione_articolo, x.id_packing,"
        " k.id_ddt_uscita, b.codice_bolla"
        " FROM picking_list_righe p"
        " LEFT JOIN prelievi_x_picking_list x ON x.id_picking_list = p.id_picking_list"
        "  AND x.codice_articolo = p.codice_articolo"
        " LEFT JOIN packing k ON k.id_packing = x.id_packing"
        " LEFT JOIN ddt_uscita b ON b.id_ddt_uscita = k.id_ddt_uscita"
        " WHERE p.id_ordine_cliente = :id AND p.codice_articolo = :articolo"
        "   AND (CAST(:revisione AS integer) IS NULL OR p.revisione_articolo = :revisione)"
        "   AND (NOT :dettagli OR p.rif_riga = :rif)"
        " ORDER BY p.id_picking_list, x.id_packing",
        {{"id", r.idOrdine},
         {"articolo", r.codiceArticolo},
         {"revisione", r.revisione},
         {"dettagli", r.vistaDettagli},
         {"rif", r.rifRiga}});
}

// The job order kind is tested first because it is not in the causal table. Descriptions are
// stored as UTF-8 bytes for their accents and must be decoded as such.
QString descrizioneTipo(const QString& tipo) {
    if (tipo == Commessa) return Commessa;
    for (const auto& [causale, descrizione] : DescrizioniCausali)
        if (tipo == QLatin1String(causale)) return QString::fromUtf8(descrizione);
    return {};
}

// A header without a valid date gives today even when the line has a date of its own. With a
// header date, the line's date is used if valid, and today otherwise.
QDate dataFineLavorazione(const QVariant& consegnaTestata, const QVariant& consegnaRiga, const QDate& oggi) {
    if (consegnaTestata.isNull() || !Campo(consegnaTestata).asDate().isValid()) return oggi;
    const QDate riga = Campo(consegnaRiga).asDate();
    return riga.isValid() ? riga : oggi;
}

RowSet datiLavorazione(Connection& db, const RigaFocalizzata& r, const QDate& dal, const QDate& al) {
    QStringList causali, descrizioni;
    // The two lists are filled in step, because the SQL unnests them side by side into a table
    // that pairs a causal with its description. A different length or order would mislabel rows.
    for (const auto& [causale, descrizione] : DescrizioniCausali) {
        causali << QString::fromLatin1(causale);
        descrizioni << QString::fromUtf8(descrizione);
    }
    // The job orders are not limited by the two dates, which go just to the netting function. Its
    // rows are kept when their causal has no description, and when they have no revision even if
    // the line has one. Rows without a date sort last.
    return db.query(
        "SELECT c.tipo, c.descrizione, c.numero, c.data, c.quantita FROM ("
        " SELECT CAST(:commessa AS text) AS tipo, CAST(:commessa AS text) AS descrizione,"
        "  c.codice_commessa AS numero, c.data_chiusura AS data, c.quantita_totale AS quantita"
        "  FROM commesse c"
        "  WHERE c.codice_commessa IN (SELECT l.codice_commessa FROM legami_pianificazione l"
        "   WHERE l.id_ordine_cliente = :id AND l.codice_articolo = :articolo)"
        "   AND (CAST(:revisione AS integer) IS NULL OR c.revisione_articolo = :revisione)"
        " UNION ALL"
        " SELECT s.causale, d.descrizione, s.riferimento, s.data, s.quantita"
        "  FROM aggiungisaldo(CAST(:dal AS timestamp), CAST(:al AS timestamp)) s"
        "  LEFT JOIN unnest(CAST(:causali AS text[]), CAST(:descrizioni AS text[])) AS d(causale, descrizione)"
        "   ON d.causale = s.causale"
        "  WHERE s.codice_articolo = :articolo AND NOT s.causale = ANY(CAST(:escluse AS text[]))"
        "   AND (CAST(:revisione AS integer) IS NULL OR s.revisione_articolo IS NULL"
        "        OR s.revisione_articolo = :revisione)"
        ") c ORDER BY c.data NULLS LAST",
        {{"commessa", Commessa},
         {"id", r.idOrdine},
         {"articolo", r.codiceArticolo},
         {"revisione", r.revisione},
         {"dal", dal},
         {"al", al},
         {"causali", causali},
         {"descrizioni", descrizioni},
         {"escluse", CausaliEscluse}});
}

// Articles and revisions are parallel lists, so a skipped line is skipped in both. Repeated
// articles keep one result row per line, and the ordinality keeps the lines' order. With movements
// of 5 in "KG" and 20 in "PZ", the stock is 5, the unit that sorts first. No matching movement
// gives 0.
RowSet giacenze(Connection& db, const RowSet& righe) {
    QStringList articoli;
    QVariantList revisioni;
    for (int i = 0; i < righe.rowCount(); ++i) {
        const QString a = righe.at(i, "codice_articolo").asString();
        if (a.isEmpty()) continue;
        articoli << a;
        revisioni << righe.value(i, "revisione_articolo");
    }
    // Quantities in different units do not add up: the stock is the sum of
    // the first unit found (by unit code), as get_giacenza_articolo counts it.
    return db.query("SELECT g.codice_articolo, g.revisione_articolo, coalesce(u.giacenza, 0) AS giacenza"
                    " FROM unnest(CAST(:articoli AS text[]), CAST(:revisioni AS integer[])) WITH ORDINALITY"
                    "  AS g(codice_articolo, revisione_articolo, posizione)"
                    " LEFT JOIN LATERAL (SELECT sum(m.quantita_movimento) AS giacenza"
                    "  FROM ONLY movimenti_magazzino m JOIN magazzini w ON w.codice_magazzino = m.codice_magazzino"
                    "  WHERE m.codice_articolo = g.codice_articolo"
                    "   AND (g.revisione_articolo IS NULL OR m.revisione_articolo = g.revisione_articolo)"
                    "   AND m.fase IS NULL AND NOT coalesce(w.magazzino_attesa_controllo, false)"
                    "   AND NOT coalesce(w.magazzino_non_conformi, false) AND NOT coalesce(w.magazzino_zona_franca, false)"
                    "  GROUP BY m.codice_unita_misura ORDER BY m.codice_unita_misura NULLS LAST LIMIT 1) u ON true"
                    " ORDER BY g.posizione",
                    {{"articoli", articoli}, {"revisioni", revisioni}});
}

// The bound code is a text column, hence the id passed as text. The filter is searched with
// strpos, so % and _ are ordinary characters, and a blank filter keeps everything. The macro holds
// the shared FROM and WHERE, so that the list and the sums cover the same movements.
RowSet materialiVincolati(Connection& db, const QVariant& idOrdine, const QString& filtro, bool perGiacenza) {
    const Params p{{"vincolo", Campo(idOrdine).asString()},
                   {"escluso", MagazzinoEscluso},
                   {"filtro", filtro.trimmed()}};
#define VINCOLATI_DA                                                                                  \
    " FROM movimenti_magazzino m"                                                                     \
    " LEFT JOIN articoli a ON a.codice_articolo = m.codice_articolo"                                  \
    " WHERE m.codice_vincolo_di_magazzino = :vincolo AND m.codice_magazzino <> :escluso"              \
    "   AND (:filtro = '' OR strpos(lower(m.codice_articolo), lower(:filtro)) > 0"                   \
    "        OR strpos(lower(coalesce(a.descrizione_articolo, '')), lower(:filtro)) > 0)"
    if (perGiacenza)
        return db.query("SELECT m.codice_articolo, a.descrizione_articolo, m.codice_magazzino,"
                        " m.codice_vincolo_di_magazzino, sum(m.quantita_movimento) AS giacenza" VINCOLATI_DA
                        " GROUP BY m.codice_articolo, a.descrizione_articolo, m.codice_magazzino,"
                        " m.codice_vincolo_di_magazzino ORDER BY m.codice_articolo, m.codice_magazzino",
                        p);
    return db.query("SELECT m.data_e_ora, m.codice_articolo, a.descrizione_articolo, m.codice_magazzino,"
                    " m.codice_vincolo_di_magazzino, m.quantita_movimento" VINCOLATI_DA
                    " ORDER BY m.codice_articolo, m.data_e_ora",
                    p);
#undef VINCOLATI_DA
}

}  // namespace dettagliOrdine
