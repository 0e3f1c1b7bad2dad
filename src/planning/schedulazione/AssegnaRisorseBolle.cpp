/*
 * Reads and changes which operators work on which tickets on a given day. Three queries return the
 * day's tickets, its assignments and the operators with their load; one function adds assignments
 * in a unit of work and another deletes a single one. Nothing is kept in memory between calls, so
 * a change shows only when the queries are run again. Ticket hours and operator load use the same
 * formula, which has to stay identical in both queries for the figures to agree.
 */
#include "planning/schedulazione/AssegnaRisorseBolle.h"
#include "db/Decimal.h"
#include "db/Errors.h"

namespace assegnaRisorse {

// Both ends of the planned period count. A ticket without a matching activity row stays in the
// list with 0 hours. For example, 6 minutes a piece, a total of 100 and 50 percent give 360 × 100
// × 0.5 / 3600 = 5 hours.
RowSet leggiBolle(Connection& db, const QDate& giorno) {
    return db.query(
        "SELECT b.codice_commessa, b.codice_bolla_lavoro,"
        " concat_ws(' ', c.codice_articolo, a.descrizione_articolo) AS articolo,"
        " b.fase, b.codice_attivita, x.descrizione_fase, x.percentuale_uomo,"
        " secondi_da_minuti(b.quantita) * c.quantita_totale * (coalesce(x.percentuale_uomo, 0) / 100) / 3600"
        "   AS impegno_ore"
        " FROM bolle_di_lavoro b"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " LEFT JOIN attivita_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        " LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " WHERE NOT c.chiusa AND b.data_inizio_prevista <= :giorno AND b.data_fine_prevista >= :giorno"
        " ORDER BY c.codice_articolo, b.codice_commessa, b.codice_bolla_lavoro",
        {{"giorno", giorno}});
}

RowSet leggiAssegnazioni(Connection& db, const QDate& giorno) {
    return db.query(
        "SELECT r.codice_bolla_lavoro, r.id_operatore, r.data_di_lavoro,"
        " concat_ws(' ', o.cognome_operatore, o.nome_operatore) AS operatore"
        " FROM risorse_x_bolla_di_lavoro r"
        " JOIN operatori o ON o.id_operatore = r.id_operatore"
        " WHERE r.data_di_lavoro = :giorno"
        " ORDER BY r.codice_bolla_lavoro, operatore",
        {{"giorno", giorno}});
}

// The load is summed per operator before the outer join, so an operator without tickets keeps a
// row with NULL. Unlike leggiBolle, it also counts tickets of closed job orders and those whose
// planned period does not cover the day.
RowSet leggiOperatori(Connection& db, const QDate& giorno) {
    return db.query(
        "SELECT o.id_operatore, o.cognome_operatore, o.nome_operatore, i.impegno_ore"
        " FROM operatori o"
        " LEFT JOIN ("
        "   SELECT r.id_operatore,"
        "     sum(secondi_da_minuti(b.quantita) * c.quantita_totale * (coalesce(x.percentuale_uomo, 0) / 100) / 3600)"
        "       AS impegno_ore"
        "   FROM risorse_x_bolla_di_lavoro r"
        "   JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = r.codice_bolla_lavoro"
        "   JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "   LEFT JOIN attivita_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        "   WHERE r.data_di_lavoro = :giorno AND r.id_operatore IS NOT NULL"
        "   GROUP BY r.id_operatore"
        " ) i ON i.id_operatore = o.id_operatore"
        " WHERE o.in_servizio"
        " ORDER BY o.cognome_operatore, o.nome_operatore, o.id_operatore",
        {{"giorno", giorno}});
}

// NULL, meaning no tickets, is not an overload. The limit is strict: 8 gives false, 8.01 gives
// true.
bool sovraccarico(const QVariant& impegnoOre) {
    return !impegnoOre.isNull() && Campo(impegnoOre).asDecimal() > Decimal(8);
}

void assegnaOperatore(Connection& db, int idOperatore, const QDate& giorno, const std::vector<BollaScelta>& bolle) {
    if (bolle.empty()) return;
    // The row lock lasts until the transaction ends and must precede the counts below; otherwise
    // two stations could both count 0 and both insert.
    UnitOfWork uow(db);
    // The operator's row, so two stations assigning him go one after the other.
    db.query("SELECT 1 FROM operatori WHERE id_operatore = :id_operatore FOR UPDATE", {{"id_operatore", idOperatore}});
    for (const BollaScelta& b : bolle) {
        // One shared profile is enough; the count is only compared with 0.
        const int abilitanti = db.scalar<int>(
            "SELECT count(*) FROM attivita_x_profili_professionali"
            " JOIN operatori_x_profili_professionali USING (codice_profilo_professionale)"
            " WHERE id_operatore = :id_operatore AND codice_attivita = :codice_attivita",
            {{"id_operatore", idOperatore}, {"codice_attivita", b.codiceAttivita}});
        if (abilitanti == 0) throw EKvaValidation(QStringLiteral("ERRORE: l'Operatore non è abilitato a svolgere l'attività"));
        const int presenti = db.scalar<int>(
            "SELECT count(*) FROM risorse_x_bolla_di_lavoro WHERE codice_bolla_lavoro = :codice_bolla_lavoro"
            " AND id_operatore = :id_operatore AND data_di_lavoro = :data_di_lavoro",
            {{"codice_bolla_lavoro", b.codiceBolla}, {"id_operatore", idOperatore}, {"data_di_lavoro", giorno}});
        if (presenti > 0) throw EKvaValidation(QStringLiteral("Operatore Già Presente"));
    }
    for (const BollaScelta& b : bolle)
        db.exec("INSERT INTO risorse_x_bolla_di_lavoro (codice_bolla_lavoro, id_operatore, data_di_lavoro)"
                " VALUES (:codice_bolla_lavoro, :id_operatore, :data_di_lavoro)",
                {{"codice_bolla_lavoro", b.codiceBolla}, {"id_operatore", idOperatore}, {"data_di_lavoro", giorno}});
    // An exception before this point leaves without committing, so no insert remains.
    uow.commit();
}

void eliminaAssegnazione(Connection& db, const QString& codiceBolla, const QVariant& idOperatore,
                         const QVariant& giorno) {
    // A plain = against NULL matches no row, hence IS NOT DISTINCT FROM. When nothing matches, the
    // statement deletes nothing and the caller is not told.
    db.exec("DELETE FROM risorse_x_bolla_di_lavoro WHERE codice_bolla_lavoro = :codice_bolla_lavoro"
            " AND id_operatore IS NOT DISTINCT FROM :id_operatore"
            " AND data_di_lavoro IS NOT DISTINCT FROM :data_di_lavoro",
            {{"codice_bolla_lavoro", codiceBolla}, {"id_operatore", idOperatore}, {"data_di_lavoro", giorno}});
}

}  // namespace assegnaRisorse
