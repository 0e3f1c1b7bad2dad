/*
 * Builds the row sets behind the two spare-part prints and a joined list of machine codes, each
 * with one SQL statement and named parameters. Both prints start from the function aggiungisaldo
 * over the period and keep different rows of it. Nothing is held between calls.
 */
#include "maintenance/pianificazione/StampeRicambi.h"
#include "db/Connection.h"

namespace stampeRicambi {

// A balance row counts only when its riferimento is a job order whose own article is in a class of
// type 1. HAVING drops articles whose lowest balance is zero or more: balances 5, -2 and -7 keep
// the article, with massimo_impegno_nel_periodo 7.
RowSet perFornitore(Connection& db, const QDate& dal, const QDate& al) {
    return db.query(
        "WITH saldi AS (SELECT * FROM aggiungisaldo(:dal, :al)),"
        " impegni AS ("
        "   SELECT s.codice_articolo, min(s.data) AS prima_data_di_impegno, min(s.saldo) AS saldo_minimo"
        "     FROM saldi s"
        "     JOIN commesse c ON c.codice_commessa = s.riferimento"
        "     JOIN articoli m ON m.codice_articolo = c.codice_articolo"
        "     JOIN classi_articolo cl ON cl.codice_classe_articolo = m.codice_classe_articolo"
        "    WHERE cl.id_tipo_classe_articolo = 1"
        "    GROUP BY s.codice_articolo"
        "   HAVING min(s.saldo) < 0)"
        " SELECT DISTINCT cf.codice_soggetto, cf.nome_soggetto, k.contatto, cf.partita_iva, ind.telefono, cf.email,"
        "        ind.fax, ind.indirizzo, ind.citta, ind.provincia, ind.cap, a.codice_articolo, a.descrizione_articolo,"
        "        f.prezzo_ultimo, i.prima_data_di_impegno, -i.saldo_minimo AS massimo_impegno_nel_periodo"
        "   FROM impegni i"
        "   JOIN articoli a ON a.codice_articolo = i.codice_articolo AND NOT COALESCE(a.fittizio, false)"
        "   JOIN articoli_x_fornitore f ON f.codice_articolo = a.codice_articolo"
        "   JOIN clienti_fornitori cf ON cf.codice_soggetto = f.codice_soggetto"
        "   LEFT JOIN clienti_fornitori_contatti k ON k.codice_soggetto = cf.codice_soggetto"
        "   LEFT JOIN clienti_fornitori_indirizzi ind ON ind.codice_soggetto = cf.codice_soggetto"
        "    AND ind.flag_indirizzo_fiscale"
        "  ORDER BY cf.nome_soggetto, a.codice_articolo, k.contatto",
        {{"dal", dal}, {"al", al}});
}

// The balances are joined to themselves to find the availability row. IS NOT DISTINCT FROM lets
// two null revisions match, and the left join keeps an article without such a row, with
// disponibilita null.
RowSet perCommessa(Connection& db, const QString& codiceCommessa, const QDate& dal, const QDate& al) {
    return db.query(
        "WITH saldi AS (SELECT * FROM aggiungisaldo(:dal, :al))"
        " SELECT c.codice_articolo, c.revisione_articolo, a.descrizione_articolo, d.quantita AS disponibilita,"
        "        c.saldo, c.riferimento, c.quantita, c.data"
        "   FROM saldi c"
        "   JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "   LEFT JOIN saldi d ON d.codice_articolo = c.codice_articolo"
        "    AND d.revisione_articolo IS NOT DISTINCT FROM c.revisione_articolo AND d.riferimento = 'DISPONIBILITA'"
        "  WHERE c.riferimento = :commessa"
        "  ORDER BY c.codice_articolo, c.data",
        {{"dal", dal}, {"al", al}, {"commessa", codiceCommessa}});
}

// string_agg over no rows gives null, so COALESCE makes a maintenance without machines an empty
// string.
QString codiciRisorse(Connection& db, const QString& articoloManutenzione) {
    return db.scalar<QString>("SELECT COALESCE(string_agg(codice_risorsa_tecnologica, ','"
                              " ORDER BY codice_risorsa_tecnologica), '')"
                              "  FROM manutenzioni_x_risorse_tecnologiche WHERE codice_articolo = :a",
                              {{"a", articoloManutenzione}});
}

}  // namespace stampeRicambi
