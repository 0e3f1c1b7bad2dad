/*
 * Computes stock by summing quantita_movimento over the movements, with one read-only query per
 * function on the caller's connection. The functions differ in which movements they count: by
 * phase, revision, date, warehouse flags, and whether ONLY leaves out the rows of tables
 * inheriting from movimenti_magazzino. Two of them can therefore give different figures for the
 * same article.
 */
#include "stock/giacenze.h"
#include "db/Connection.h"

namespace giacenze {

// Current stock per warehouse, limited to those flagged determina_giacenza. A null or invalid
// revision sums all revisions together; any other value, -1 included, must match exactly. The CAST
// gives the parameter a type even when it is null. Warehouses whose movements cancel out, such as
// +10 and -10, are dropped, while negative stock stays.
RowSet calcolatore(Connection& db, const QString& codiceArticolo, const QVariant& revisione) {
    return db.query("SELECT m.codice_magazzino, sum(m.quantita_movimento) AS giacenza"
                    " FROM movimenti_magazzino m"
                    " JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"
                    " WHERE m.codice_articolo = :articolo AND m.fase IS NULL AND g.determina_giacenza"
                    " AND (CAST(:revisione AS integer) IS NULL OR m.revisione_articolo = :revisione)"
                    " GROUP BY m.codice_magazzino"
                    " HAVING sum(m.quantita_movimento) <> 0"
                    " ORDER BY m.codice_magazzino",
                    {{"articolo", codiceArticolo}, {"revisione", revisione.isValid() ? revisione : QVariant()}});
}

// Lists the lots with positive stock in the article's own magazzino_destinazione; stock held
// elsewhere does not count. Movements are summed whatever their phase. The delivery and supplier
// joins are outer, so a lot without a delivery note still appears, with those fields null. The id
// is returned as text, but the ordering uses the table's column, so 9 comes before 10.
RowSet lottiArticolo(Connection& db, const QString& codiceArticolo) {
    return db.query("SELECT CAST(l.id_lotto_materiale AS text) AS id_lotto_materiale, d.data_bolla, d.codice_bolla,"
                    " d.codice_soggetto, c.nome_soggetto, a.quantita_minima, s.giacenza"
                    " FROM lotti_materiale l"
                    " JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                    " JOIN (SELECT m.id_lotto_materiale, sum(m.quantita_movimento) AS giacenza"
                    "       FROM movimenti_magazzino m"
                    "       JOIN articoli am ON am.codice_articolo = m.codice_articolo"
                    "        AND am.magazzino_destinazione = m.codice_magazzino"
                    "       WHERE m.codice_articolo = :articolo AND m.id_lotto_materiale IS NOT NULL"
                    "       GROUP BY m.id_lotto_materiale"
                    "       HAVING sum(m.quantita_movimento) > 0) s ON s.id_lotto_materiale = l.id_lotto_materiale"
                    " LEFT JOIN ddt_ingresso d ON d.id_ddt_ingresso = l.id_ddt_ingresso"
                    " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = d.codice_soggetto"
                    " WHERE l.codice_articolo = :articolo"
                    " ORDER BY l.id_lotto_materiale",
                    {{"articolo", codiceArticolo}});
}

// Returns every warehouse, even those the article never touched. The article and date conditions
// sit inside the subquery for this reason: in the outer WHERE they would remove the unmatched
// warehouses. giacenza is null where no movement counts up to `momento`, and 0 where movements
// cancel out.
RowSet magazziniAllaData(Connection& db, const QString& codiceArticolo, const QDateTime& momento) {
    return db.query("SELECT g.codice_magazzino, g.nome_magazzino, s.giacenza"
                    " FROM magazzini g"
                    " LEFT JOIN (SELECT m.codice_magazzino, sum(m.quantita_movimento) AS giacenza"
                    "            FROM ONLY movimenti_magazzino m"
                    "            WHERE m.codice_articolo = :articolo AND m.fase IS NULL"
                    "              AND m.data_e_ora <= :momento"
                    "            GROUP BY m.codice_magazzino) s ON s.codice_magazzino = g.codice_magazzino"
                    " ORDER BY g.codice_magazzino",
                    {{"articolo", codiceArticolo}, {"momento", momento}});
}

// One row per lot and warehouse, newest lot id first. A lot with no counted movement gives a
// single row with null warehouse and stock. `soloNonNulli` drops these as well as the zeros,
// because null <> 0 is not true in SQL; negative stock remains. A lot with 5 in one warehouse and
// 0 in another gives two rows, or one with the flag. A null magazzino_attesa_controllo is read as
// false.
RowSet lottiPerMagazzino(Connection& db, const QString& codiceArticolo, bool soloNonNulli) {
    return db.query("SELECT l.id_lotto_materiale, s.codice_magazzino, s.giacenza"
                    " FROM lotti_materiale l"
                    " LEFT JOIN (SELECT m.id_lotto_materiale, m.codice_magazzino,"
                    "                   sum(m.quantita_movimento) AS giacenza"
                    "            FROM ONLY movimenti_magazzino m"
                    "            JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"
                    "            WHERE m.codice_articolo = :articolo AND m.id_lotto_materiale IS NOT NULL"
                    "              AND m.fase IS NULL AND NOT coalesce(g.magazzino_attesa_controllo, false)"
                    "            GROUP BY m.id_lotto_materiale, m.codice_magazzino) s"
                    "        ON s.id_lotto_materiale = l.id_lotto_materiale"
                    " WHERE l.codice_articolo = :articolo"
                    "   AND (NOT CAST(:solo AS boolean) OR s.giacenza <> 0)"
                    " ORDER BY l.id_lotto_materiale DESC, s.codice_magazzino",
                    {{"articolo", codiceArticolo}, {"solo", soloNonNulli}});
}

// Applies the movement filters of lottiPerMagazzino to one lot and warehouse, plus the date limit,
// which includes `momento` itself. With +10 at 9:00 and -4 at 11:00, asking for 10:00 gives 10 and
// for 11:00 gives 6. The coalesce turns the null sum of no rows into 0, which is also the result
// for a warehouse flagged magazzino_attesa_controllo.
Decimal giacenzaLottoAllaData(Connection& db, const QString& codiceArticolo, int idLotto,
                              const QString& codiceMagazzino, const QDateTime& momento) {
    return db.scalar<Decimal>("SELECT coalesce(sum(m.quantita_movimento), 0)"
                              " FROM ONLY movimenti_magazzino m"
                              " JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino"
                              " WHERE m.codice_articolo = :articolo AND m.id_lotto_materiale = :lotto"
                              "   AND m.codice_magazzino = :magazzino AND m.fase IS NULL"
                              "   AND NOT coalesce(g.magazzino_attesa_controllo, false)"
                              "   AND m.data_e_ora <= :momento",
                              {{"articolo", codiceArticolo}, {"lotto", idLotto},
                               {"magazzino", codiceMagazzino}, {"momento", momento}});
}

}  // namespace giacenze
