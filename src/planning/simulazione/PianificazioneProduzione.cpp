/*
 * Queries the demands that production planning starts from and keeps the customer list current
 * while it is on display. The attributes found on open customer lines are handed by the caller to
 * the customer-order query, which turns each into an extra column. Marking and styling then work
 * on the returned rows by column name; they need the order reference, line number, state and
 * planned flag, which the customer list supplies and the internal-order list does not. The
 * functions share no state beyond the connection and the row set passed in, and only the
 * simulation-field alignment writes to the database.
 */
#include "planning/simulazione/PianificazioneProduzione.h"
#include "db/Connection.h"
#include "db/TzMacroQuery.h"

namespace pianificazioneProduzione {

// Grouping gives one entry per attribute however many lines use it, and sorting by code keeps the
// column order stable between loads. No date range applies here, so an attribute may yield a
// column that is empty on every row of a narrower list.
QList<Attributo> AttributiOrdini(Connection& db) {
    // Values hang on rif_riga, not numero_riga, so lines of an order with the same rif_riga share
    // their attributes.
    const RowSet rs = db.query("SELECT v.codice_attributo, a.descrizione_attributo"
                               " FROM ordini_clienti_righe r"
                               " JOIN ordini_clienti_righe_attributi_valori v"
                               "   ON v.id_ordine_cliente = r.id_ordine_cliente AND v.rif_riga = r.rif_riga"
                               " JOIN attributi_articoli a ON a.codice_attributo = v.codice_attributo"
                               " WHERE r.stato_riga IN (0, 6)"
                               " GROUP BY v.codice_attributo, a.descrizione_attributo"
                               " ORDER BY v.codice_attributo");
    QList<Attributo> out;
    for (int i = 0; i < rs.rowCount(); ++i)
        out.append({rs.at(i, "codice_attributo").asString(), rs.at(i, "descrizione_attributo").asString()});
    return out;
}

// Each item ends in its own comma because the text is placed just before the last column of the
// select list; an empty list therefore still leaves valid SQL.
FrammentoSql ListaAttributi(const QList<Attributo>& attributi) {
    FrammentoSql lista;
    // STRING_AGG skips nulls: a line with values "red" and "blue" for this code reads "red,blue"
    // (in no guaranteed order), and one without the attribute gets NULL. Being aggregates, these
    // columns need no entry in the query's GROUP BY.
    for (const Attributo& a : attributi)
        lista += "cast(STRING_AGG(CASE WHEN v.codice_attributo = " + FrammentoSql::valore(a.codice) +
                 " THEN v.valore_attributo ELSE null END, ',') as varchar(100)) as " +
                 FrammentoSql::identificatore(a.codice) + ",";
    return lista;
}

// The balance filter runs after the pairing numbers are given, so hiding covered demands does not
// shift the others onto wrong lines. It and the date range act on the netted demands only; the
// class-type-7 lines of the second branch are listed regardless of both.
RowSet OrdiniInevasi(Connection& db, const QDate& inizio, const QDate& fine, bool saldoPositivo,
                     const QList<Attributo>& attributi) {
    TzMacroQuery q(&db);
    // A demand row carries no line number: rows and lines of one order,
    // article, date and quantity are paired in order, so each line is listed
    // once.
    q.setSQL({"WITH saldi AS (",
              "  SELECT s.*, row_number() OVER (PARTITION BY s.riferimento, s.codice_articolo, s.data, s.quantita",
              "    ORDER BY s.saldo DESC) AS n",
              "  FROM aggiungisaldo(CAST(:inizio AS timestamp), CAST(:fine AS timestamp)) s WHERE s.causale = 'IO'),",
              "linee AS (",
              "  SELECT r.*, row_number() OVER (PARTITION BY r.id_ordine_cliente, r.codice_articolo,",
              "    r.data_consegna_prevista, coalesce(r.quantita, 0) ORDER BY r.numero_riga) AS n",
              "  FROM ordini_clienti_righe r WHERE r.stato_riga IN (0, 6, 9)),",
              "righe AS (",
              "  SELECT s.data, s.codice_articolo, s.revisione_articolo, r.descrizione_riga, s.quantita,",
              "    s.riferimento, o.riferimento_cliente, s.saldo,",
              "    EXISTS (SELECT 1 FROM legami_pianificazione l WHERE l.livello_legame = 0",
              "      AND l.id_ordine_cliente = r.id_ordine_cliente AND l.numero_riga = r.numero_riga) AS pianificato,",
              "    a.codice_categoria_articolo, o.codice_soggetto, a.descrizione_articolo, s.causale,",
              "    s.codice_magazzino, r.id_ordine_cliente, r.numero_riga, r.rif_riga, r.stato_riga",
              "  FROM saldi s",
              "  JOIN articoli a ON a.codice_articolo = s.codice_articolo",
              "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo AND k.genera_distinta",
              "  JOIN ordini_clienti o ON CAST(o.id_ordine_cliente AS text) = s.riferimento",
              "  JOIN linee r ON r.id_ordine_cliente = o.id_ordine_cliente AND r.codice_articolo = s.codice_articolo",
              "    AND r.data_consegna_prevista = CAST(s.data AS date) AND -coalesce(r.quantita, 0) = s.quantita AND r.n = s.n",
              "  WHERE r.stato_riga IN (0, 6) AND (NOT :saldo_positivo OR s.saldo < 0)",
              "  UNION ALL",
              "  SELECT CAST(r.data_consegna_prevista AS timestamp), r.codice_articolo, r.revisione_articolo,",
              "    r.descrizione_riga, -r.quantita, CAST(r.id_ordine_cliente AS text), o.riferimento_cliente,",
              "    -r.quantita, false, a.codice_categoria_articolo, o.codice_soggetto, a.descrizione_articolo, 'IO',",
              "    NULL, r.id_ordine_cliente, r.numero_riga, r.rif_riga, r.stato_riga",
              "  FROM ordini_clienti_righe r JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente",
              "  JOIN articoli a ON a.codice_articolo = r.codice_articolo",
              "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo",
              "  WHERE r.stato_riga IN (0, 6) AND k.id_tipo_classe_articolo = 7",
              "    AND NOT EXISTS (SELECT 1 FROM legami_pianificazione l",
              "      WHERE l.id_ordine_cliente = r.id_ordine_cliente AND l.numero_riga = r.numero_riga))",
              "SELECT x.data, x.codice_articolo, x.revisione_articolo, x.descrizione_riga, x.quantita, x.riferimento,",
              "  x.riferimento_cliente, x.saldo, x.pianificato, m.nome_categoria_articolo, c.nome_soggetto,",
              "  x.descrizione_articolo, x.causale, x.codice_magazzino, x.numero_riga, x.stato_riga,",
              "  %ListaAttributi",
              "  x.id_ordine_cliente",
              "FROM righe x",
              "LEFT JOIN categorie_merceologiche m ON m.codice_categoria_articolo = x.codice_categoria_articolo",
              "LEFT JOIN clienti_fornitori c ON c.codice_soggetto = x.codice_soggetto",
              "LEFT JOIN ordini_clienti_righe_attributi_valori v",
              "  ON v.id_ordine_cliente = x.id_ordine_cliente AND v.rif_riga = x.rif_riga",
              "GROUP BY x.data, x.codice_articolo, x.revisione_articolo, x.descrizione_riga, x.quantita,",
              "  x.riferimento, x.riferimento_cliente, x.saldo, x.pianificato, m.nome_categoria_articolo,",
              "  c.nome_soggetto, x.descrizione_articolo, x.causale, x.codice_magazzino, x.numero_riga,",
              "  x.stato_riga, x.id_ordine_cliente",
              "ORDER BY x.data, x.codice_articolo, x.id_ordine_cliente, x.numero_riga"});
    q.MacroByName("ListaAttributi").setValore(attributi.isEmpty() ? FrammentoSql() : ListaAttributi(attributi));
    // An invalid date is sent as NULL; the casts in the SQL give that NULL a type.
    q.setParametro("inizio", inizio.isValid() ? QVariant(inizio) : QVariant());
    q.setParametro("fine", fine.isValid() ? QVariant(fine) : QVariant());
    q.setParametro("saldo_positivo", saldoPositivo);
    return q.Open();
}

// Both ends of the range are included. The end counts only together with a start: with an end of
// 31 March and no start, April lines are listed as well. Once a start is given, lines without a
// due date drop out. The balance is simply the line's quantity, as no netting takes part.
RowSet OrdiniInterni(Connection& db, const QDate& inizio, const QDate& fine) {
    return db.query("SELECT r.codice_articolo, r.revisione_articolo, coalesce(r.descrizione_articolo,"
                    "   a.descrizione_articolo) AS descrizione_articolo, r.quantita, r.data_termine,"
                    "   r.id_ordine_interno, r.quantita AS saldo, r.pianificato, r.numero_riga"
                    " FROM ordini_interni_righe r LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " WHERE NOT r.pianificato AND (CAST(:inizio AS date) IS NULL"
                    "   OR (r.data_termine >= CAST(:inizio AS date)"
                    "     AND (CAST(:fine AS date) IS NULL OR r.data_termine <= CAST(:fine AS date))))"
                    " ORDER BY r.data_termine, r.codice_articolo",
                    {{"inizio", inizio.isValid() ? QVariant(inizio) : QVariant()},
                     {"fine", fine.isValid() ? QVariant(fine) : QVariant()}});
}

void AllineaCampiSimulazione(Connection& db) {
    // IS DISTINCT FROM treats NULL as a comparable value, so job orders whose simulation fields
    // are still empty are filled, which a plain <> would skip. The condition spares rows already
    // aligned, and the cast keeps a time of day in the closing date from counting as a difference.
    // No job order is excluded, so differing simulation values are overwritten throughout.
    db.exec("UPDATE commesse SET data_consegna_simulazione = data_chiusura, quantita_simulazione = quantita_totale"
            " WHERE quantita_simulazione IS DISTINCT FROM quantita_totale"
            "   OR data_consegna_simulazione IS DISTINCT FROM CAST(data_chiusura AS date)");
}

// Order reference and line number must both match, since line numbers repeat from one order to
// another. The flag is only ever set: rows without a match keep the value they were loaded with.
void SegnaPianificate(RowSet& ordini, const QList<simulazione::RigaSelezionata>& righe) {
    for (int i = 0; i < ordini.rowCount(); ++i)
        for (const simulazione::RigaSelezionata& r : righe)
            if (ordini.at(i, "riferimento").asString() == r.riferimento &&
                ordini.at(i, "numero_riga").asInteger() == r.numeroRiga)
                ordini.setValue(i, "pianificato", true);
}

QString StileRiga(const RowSet& ordini, int riga) {
    // Tested first so that a planned line looks disabled whatever its state, a state 6 line
    // included. Rows marked by SegnaPianificate change style without a reload.
    if (ordini.at(riga, "pianificato").asBoolean()) return QStringLiteral("cxStyleRigaDisabilitata");
    if (ordini.at(riga, "stato_riga").asInteger() == 6) return QStringLiteral("cxStyleRigaPrevisionale");
    // In the list from OrdiniInevasi this leaves the unplanned lines in state 0, as its query
    // admits only states 0 and 6.
    return QStringLiteral("cxStyleRigaStandard");
}

}  // namespace pianificazioneProduzione
