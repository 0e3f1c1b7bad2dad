/*
 * Reads the rows that the lot, receipt, picking and serial-number labels print. Each query
 * function runs one parameterised SELECT on the connection it is given and keeps nothing between
 * calls, so they can run in any order. The lot, receipt and picking queries share column names
 * such as quantita_lotto, quantita and revisione_articolo, which lets one routine set the report
 * variables from each of them.
 */
#include "purchasing/etichette/EtichetteLotto.h"
#include "db/Connection.h"

namespace etichette_lotto {

QString MessaggioSenzaEtichetta(const QString& codiceArticolo) {
    return QStringLiteral("All'articolo ") + codiceArticolo +
           QStringLiteral(" non è associata alcuna etichetta di ingresso\r\n") +
           QStringLiteral("Aprire l'anagrafica e correggere");
}

QString NomeReportEtichettaArticolo(Connection& db, const QString& codiceArticolo) {
    const RowSet r = db.query("SELECT t.nome_report FROM articoli a"
                              " JOIN tipologia_etichette_ingresso t"
                              "   ON t.tipo_etichetta_ingresso = a.tipo_etichetta_ingresso"
                              " WHERE a.codice_articolo = :articolo",
                              {{"articolo", codiceArticolo}});
    // An unknown article, a NULL type and a type without its own row all end here with no row,
    // since the inner join drops them. Callers test for the empty name, to throw or to fall back
    // on a default report.
    return r.isEmpty() ? QString() : r.at(0, "nome_report").asString();
}

// Only the article is an inner join: a lot without note, subject, job order or COLOR keeps its
// row, with NULLs there. The coalesce replaces NULL only: no company code and supplier code F12
// give F12, while an empty company code stays empty.
RowSet DatiLotto(Connection& db, int idLotto) {
    // The lot's own columns come first: a name repeated by the joined tables reads the lot's.
    return db.query("SELECT l.revisione_articolo, l.id_lotto_materiale, l.quantita_lotto,"
                    " l.codice_lotto_fornitore, l.codice_lotto_cliente,"
                    " coalesce(l.codice_lotto_azienda, l.codice_lotto_fornitore) AS lotto_azienda,"
                    " l.data_scadenza, l.data_scadenza_string, l.codice_commessa, l.id_ddt_ingresso,"
                    " a.*, r.quantita, s.nome_soggetto, col.valore AS color, d.*, c.*"
                    " FROM lotti_materiale l"
                    " JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                    " LEFT JOIN ddt_ingresso d ON d.id_ddt_ingresso = l.id_ddt_ingresso"
                    " LEFT JOIN ddt_ingresso_righe_raggruppate r"
                    "   ON r.id_ddt_ingresso = l.id_ddt_ingresso AND r.codice_articolo = l.codice_articolo"
                    " LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto"
                    " LEFT JOIN commesse c ON c.codice_commessa = l.codice_commessa"
                    " LEFT JOIN attributi_x_articolo col"
                    "   ON col.codice_articolo = l.codice_articolo AND col.codice_attributo = 'COLOR'"
                    " WHERE l.id_lotto_materiale = :lotto",
                    {{"lotto", idLotto}});
}

RowSet AttributiArticolo(Connection& db, const QString& codiceArticolo) {
    return db.query("SELECT * FROM attributi_x_articolo WHERE codice_articolo = :articolo"
                    " ORDER BY codice_attributo",
                    {{"articolo", codiceArticolo}});
}

RowSet DatiIngresso(Connection& db, const QString& codiceArticolo, int revisione, int idDdtIngresso,
                    const Decimal& quantita) {
    // The typed NULLs stand where DatiLotto has lot columns, so the same names can be read. The
    // WHERE holds the cross join to one article and one note; an article that is not on the note
    // still gives a row, with a NULL sum. For note rows of 10 and 15 and a label for 5, quantita
    // is 25 and quantita_lotto is 5. Revision 0 is kept, -1 becomes NULL.
    return db.query(
        "SELECT CAST(:revisione AS integer) AS revisione_articolo, CAST(NULL AS integer) AS id_lotto_materiale,"
        " CAST(:quantita AS numeric) AS quantita_lotto, CAST(NULL AS text) AS codice_lotto_fornitore,"
        " CAST(NULL AS text) AS codice_lotto_cliente, CAST(NULL AS text) AS lotto_azienda,"
        " CAST(NULL AS timestamp) AS data_scadenza, CAST(NULL AS text) AS data_scadenza_string,"
        " (SELECT sum(quantita) FROM ddt_ingresso_righe"
        "   WHERE id_ddt_ingresso = d.id_ddt_ingresso AND codice_articolo = a.codice_articolo) AS quantita,"
        " a.tracciabile, s.nome_soggetto, a.*, d.*"
        " FROM articoli a CROSS JOIN ddt_ingresso d"
        " LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto"
        " WHERE a.codice_articolo = :articolo AND d.id_ddt_ingresso = :ddt",
        {{"revisione", revisione < 0 ? QVariant() : QVariant(revisione)},
         {"quantita", QVariant::fromValue(quantita)},
         {"articolo", codiceArticolo},
         {"ddt", idDdtIngresso}});
}

RowSet DatiPrelievo(Connection& db, int idLotto, int idPrelievo, const Decimal& quantita) {
    // DISTINCT reduces the details before the joins: two rows of 5 for the same lot and picking
    // become one label row. The quantity must equal the stored one exactly, or no row comes back.
    // The job order is the picking's, not the lot's as in DatiLotto, and its article is renamed
    // codice_prodotto to keep it apart from the picked material.
    return db.query("SELECT l.revisione_articolo, l.id_lotto_materiale, l.quantita_lotto,"
                    " l.codice_lotto_fornitore, l.id_ddt_ingresso, p.quantita_prelevata,"
                    " c.codice_commessa, c.data_avvio, c.codice_articolo AS codice_prodotto,"
                    " a.*, r.quantita, s.nome_soggetto, d.*"
                    " FROM (SELECT DISTINCT id_prelievo, id_lotto_materiale, quantita_lotto AS quantita_prelevata"
                    "         FROM prelievi_x_produzione_componenti_dett_mag_lot"
                    "        WHERE id_lotto_materiale = :lotto AND id_prelievo = :prelievo"
                    "          AND quantita_lotto = :quantita) p"
                    " JOIN lotti_materiale l ON l.id_lotto_materiale = p.id_lotto_materiale"
                    " JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                    " JOIN prelievi_x_produzione x ON x.id_prelievo = p.id_prelievo"
                    " LEFT JOIN commesse c ON c.codice_commessa = x.codice_commessa"
                    " LEFT JOIN ddt_ingresso d ON d.id_ddt_ingresso = l.id_ddt_ingresso"
                    " LEFT JOIN ddt_ingresso_righe_raggruppate r"
                    "   ON r.id_ddt_ingresso = l.id_ddt_ingresso AND r.codice_articolo = l.codice_articolo"
                    " LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto",
                    {{"lotto", idLotto}, {"prelievo", idPrelievo}, {"quantita", QVariant::fromValue(quantita)}});
}

RowSet DatiSN(Connection& db, const QString& codiceArticolo, int sn, int idDdtIngresso) {
    // EXISTS ties the number to the note without repeating the row when several movements match.
    // lpad would cut a number longer than six digits, hence the CASE: with label code AB, 42 gives
    // SNAB000042 and 1234567 gives SNAB1234567. Without the coalesce a NULL label code would make
    // the whole string NULL.
    return db.query(
        "SELECT s.codice_articolo, s.revisione_articolo, s.data_ora_stampa AS data_ora_creazione,"
        " d.id_ddt_ingresso, d.codice_soggetto, d.codice_bolla, d.data_bolla, a.descrizione_articolo,"
        " a.codice_unita_misura, s.quantita_per_etichetta AS quantita, s.sn, a.codice_etichetta,"
        " 'SN' || coalesce(a.codice_etichetta, '') ||"
        "   CASE WHEN length(s.sn::text) >= 6 THEN s.sn::text ELSE lpad(s.sn::text, 6, '0') END AS etichetta_sn"
        " FROM sn s"
        " JOIN articoli a ON a.codice_articolo = s.codice_articolo"
        " JOIN ddt_ingresso d ON d.id_ddt_ingresso = :ddt"
        " WHERE s.codice_articolo = :articolo AND s.sn = :sn"
        "   AND EXISTS (SELECT 1 FROM movimenti_magazzino m"
        "                WHERE m.codice_articolo = s.codice_articolo AND m.sn = s.sn"
        "                  AND m.id_ddt_ingresso = d.id_ddt_ingresso AND m.codice_causale = '997'"
        "                  AND m.quantita_movimento > 0)",
        {{"articolo", codiceArticolo}, {"sn", sn}, {"ddt", idDdtIngresso}});
}

}  // namespace etichette_lotto
