/*
 * Runs the two lot searches behind the dialog, one over outgoing delivery-note rows and one over
 * the lots themselves. Each criterion reaches the query as a bound value or NULL, and a NULL
 * switches its condition off, so one SQL text serves every combination. The customer search
 * combines its criteria, while the supplier search binds at most one. Nothing is kept between
 * calls: the rows go back to the frame that asked.
 */
#include "purchasing/cerca_lotto/CercaLotto.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace cerca_lotto {

namespace {

// The criterion's text, bound; NULL (no condition) when it does not apply.
QVariant valoreCriterio(const Criterio& c) {
    // Trimmed because applicato() tests the trimmed text: a ticked " AB " is searched as "AB".
    return c.applicato() ? QVariant(c.testo.trimmed()) : QVariant();
}

}  // namespace

RowSet CercaLottiCliente(Connection& db, const QString& codiceArticolo, const CriteriCliente& criteri) {
    QVariant ordine;
    // The one criterion compared as an integer, so it is parsed before the query runs: "12a" or a
    // number beyond int throws, while a blank or unticked box leaves ordine null.
    if (criteri.ordineCliente.applicato()) {
        bool ok = false;
        ordine = criteri.ordineCliente.testo.trimmed().toInt(&ok);
        if (!ok) throw EKvaError(QStringLiteral("ID Ordine Cliente non valido"));
    }
    // Both laterals take the lot with the lowest id, so a note row stays one row however many lots
    // fit. Id and supplier code test the same pl.id_lotto_materiale and so come from the same lot.
    // A row with no lot is kept with NULLs, except under a supplier-lot criterion, where strpos on
    // NULL is not true.
    return db.query(
        "SELECT CASE WHEN pl.id_lotto_materiale IS NOT NULL THEN pl.id_lotto_materiale"
        "            ELSE lv.id_lotto_materiale END AS id_lotto_materiale,"
        "       CASE WHEN pl.id_lotto_materiale IS NOT NULL THEN pl.codice_lotto_fornitore"
        "            ELSE lv.codice_lotto_fornitore END AS codice_lotto_fornitore,"
        "       r.codice_variante_extra, r.id_ordine_cliente, u.codice_bolla, r.id_ddt_uscita, r.codice_variante"
        "  FROM ddt_uscita_righe r"
        "  JOIN ddt_uscita u ON u.id_ddt_uscita = r.id_ddt_uscita"
        "  LEFT JOIN LATERAL (SELECT l.id_lotto_materiale, l.codice_lotto_fornitore"
        "                       FROM packing p"
        "                       JOIN packing_righe pr ON pr.id_packing = p.id_packing"
        "                       JOIN lotti_materiale l ON l.id_lotto_materiale = pr.id_lotto_materiale"
        "                      WHERE p.id_ddt_uscita = r.id_ddt_uscita AND pr.codice_articolo = r.codice_articolo"
        "                      ORDER BY l.id_lotto_materiale LIMIT 1) pl ON true"
        "  LEFT JOIN LATERAL (SELECT l.id_lotto_materiale, l.codice_lotto_fornitore"
        "                       FROM lotti_materiale l"
        "                      WHERE l.codice_variante_extra = r.codice_variante_extra"
        "                        AND l.codice_variante_extra <> ''"
        "                      ORDER BY l.id_lotto_materiale LIMIT 1) lv ON true"
        " WHERE r.codice_articolo = :articolo"
        "   AND (CAST(:ordine AS integer) IS NULL OR r.id_ordine_cliente = CAST(:ordine AS integer))"
        "   AND (CAST(:variante AS text) IS NULL OR r.codice_variante_extra = CAST(:variante AS text))"
        "   AND (CAST(:ddt AS text) IS NULL OR u.codice_bolla = CAST(:ddt AS text))"
        "   AND (CAST(:lotto AS text) IS NULL OR strpos(lower(CASE WHEN pl.id_lotto_materiale IS NOT NULL"
        "        THEN pl.codice_lotto_fornitore ELSE lv.codice_lotto_fornitore END), lower(CAST(:lotto AS text))) > 0)"
        " ORDER BY u.codice_bolla, r.riga",
        {{"articolo", codiceArticolo},
         {"ordine", ordine},
         {"variante", valoreCriterio(criteri.variante)},
         {"ddt", valoreCriterio(criteri.ddt)},
         {"lotto", valoreCriterio(criteri.lottoFornitore)}});
}

RowSet CercaLottiFornitore(Connection& db, const QString& codiceArticolo, const CriteriFornitore& criteri) {
    QVariant ddt, lotto, ordine;
    // With order and DDT both applied only ordine is bound. With none applied the last branch gets
    // a null from valoreCriterio(), and every lot of the article is listed.
    if (criteri.ordineFornitore.applicato()) ordine = valoreCriterio(criteri.ordineFornitore);
    else if (criteri.lottoFornitore.applicato()) lotto = valoreCriterio(criteri.lottoFornitore);
    else ddt = valoreCriterio(criteri.ddt);
    // The order is matched as text, so "12" finds 12, 112 and 1205. The lateral takes the first
    // note line of the article that has its order line, which keeps one row per lot. Lots without
    // a note or order appear too, unless the criterion applied looks at the missing value.
    return db.query(
        "SELECT l.id_lotto_materiale, l.codice_lotto_fornitore, o.id_ordine_fornitore,"
        "       d.codice_bolla, d.data_bolla, d.codice_soggetto"
        "  FROM lotti_materiale l"
        "  LEFT JOIN ddt_ingresso d ON d.id_ddt_ingresso = l.id_ddt_ingresso"
        "  LEFT JOIN LATERAL (SELECT orr.id_ordine_fornitore"
        "                       FROM ddt_ingresso_righe dr"
        "                       JOIN ordini_fornitori_righe orr ON orr.id_ordine_fornitore = dr.id_ordine_fornitore"
        "                                                      AND orr.numero_riga = dr.ordine_fornitore_numero_riga"
        "                      WHERE dr.id_ddt_ingresso = l.id_ddt_ingresso AND dr.codice_articolo = l.codice_articolo"
        "                      ORDER BY dr.numero_riga LIMIT 1) o ON true"
        " WHERE l.codice_articolo = :articolo"
        "   AND (CAST(:ddt AS text) IS NULL OR strpos(lower(d.codice_bolla), lower(CAST(:ddt AS text))) > 0)"
        "   AND (CAST(:lotto AS text) IS NULL"
        "        OR strpos(lower(l.codice_lotto_fornitore), lower(CAST(:lotto AS text))) > 0)"
        "   AND (CAST(:ordine AS text) IS NULL"
        "        OR strpos(o.id_ordine_fornitore::text, CAST(:ordine AS text)) > 0)"
        " ORDER BY l.id_lotto_materiale",
        {{"articolo", codiceArticolo}, {"ddt", ddt}, {"lotto", lotto}, {"ordine", ordine}});
}

}  // namespace cerca_lotto
