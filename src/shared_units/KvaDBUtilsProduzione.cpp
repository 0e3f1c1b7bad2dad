/*
 * Rebuilds and checks bills of materials, clears provisional job orders and answers short look-ups
 * for production, leaving the explosion of a bill, lot coding and stock balances to server
 * functions. ArticoloEquivalente, GetCodiceLottoAzienda and GetInfoLotto run through
 * produzioneLetturaConRipiego, which turns a database error into a fallback answer; the other
 * routines let the error rise. CreaDistintaCommessaDaArticolo writes in several statements and
 * needs the caller's unit of work to be all or nothing, while PulisciCommesseProvvisorie gets the
 * same effect from one statement.
 */
#include "shared_units/KvaDBUtilsProduzione.h"

#include "db/Connection.h"
#include "db/Errors.h"

#include <optional>

namespace {

// Runs a look-up whose failure the caller turns into a fallback answer. Inside
// the caller's unit of work the failed statement would leave the transaction
// able only to roll back, so the look-up runs behind a savepoint that undoes
// just the failure. Returns whether the look-up succeeded.
template <class Lettura> bool produzioneLetturaConRipiego(Connection& db, Lettura&& lettura) {
    try {
        // Declared inside the try block on purpose: when the look-up throws, the savepoint object
        // is destroyed before the catch body runs, so the transaction is usable again by the time
        // false is returned. Outside a transaction it stays empty, because a savepoint needs an
        // open one.
        std::optional<Savepoint> sp;
        if (db.inTransaction()) sp.emplace(db);
        lettura();
        if (sp) sp->release();
        return true;
    } catch (const EKvaError&) {
        // Only EKvaError becomes a fallback; another exception type, such as a failed allocation,
        // still reaches the caller. An EKvaError raised while setting or releasing the savepoint
        // also counts as a failed look-up.
        return false;
    }
}

}  // namespace

namespace KvaDBUtils {

// ---- Job-order bill of materials ----------------------------------------------

bool CreaDistintaCommessaDaArticolo(Connection& db, const QString& codiceCommessa, const QString& codiceArticolo,
                                    int revisioneArticolo) {
    // The old components and phases must go before the server function builds the new ones;
    // deleting afterwards would remove the fresh rows as well.
    db.exec("DELETE FROM articoli_x_commessa"
            " WHERE codice_commessa = :codice_commessa",
            {{"codice_commessa", codiceCommessa}});
    db.exec("DELETE FROM attivita_x_commessa"
            " WHERE codice_commessa = :codice_commessa",
            {{"codice_commessa", codiceCommessa}});
    // Called for its effect on the server; the returned row set is not used.
    db.query("SELECT public.bom_crea_distinta_per_commessa_da_articolo("
             "  :codice_commessa,:codice_articolo,:revisione_articolo)",
             {{"codice_commessa", codiceCommessa},
              {"codice_articolo", codiceArticolo},
              {"revisione_articolo", revisioneArticolo}});
    const int idDistinta = db.scalar<int>(
        "SELECT id_distinta FROM distinta_base"
        " WHERE codice_articolo = :codice_articolo AND revisione_articolo = :revisione_articolo",
        {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisioneArticolo}});
    // Adds only the missing links: a job order with files 4 and 7 and a bill of materials with 7
    // and 9 gets just 9. Links already present are not deleted, even when the new bill of
    // materials does not have them, and a second run adds no duplicates.
    db.exec("INSERT INTO allegati_x_commessa (id_file, codice_commessa)"
            " SELECT a.id_file, :codice_commessa FROM allegati_x_distinta_base a"
            " WHERE a.id_distinta = :id_distinta"
            "   AND NOT EXISTS (SELECT 1 FROM allegati_x_commessa c"
            "                    WHERE c.codice_commessa = :codice_commessa AND c.id_file = a.id_file)",
            {{"codice_commessa", codiceCommessa}, {"id_distinta", idDistinta}});
    return true;
}

bool VerificaCicloDistinta(Connection& db, const QString& articoloPadre, const QString& articoloFiglio,
                           int revisioneFiglio) {
    // Explodes the child and looks for the parent's code in the result. If A contains B and B
    // contains C, putting A under C means searching A's tree for C, which is found, so the answer
    // is true. The parent's own revision is not compared: its code at revision 0 or above is
    // enough.
    return db.scalar<bool>(
        "SELECT COUNT(*) > 0"
        " FROM bom_genera_albero_distinta("
        "   (SELECT id_distinta FROM distinta_base"
        "     WHERE codice_articolo = :articolo_figlio AND revisione_articolo = :revisione_figlio),"
        "   NULL::integer, 0, 0, 0, true) t"
        " WHERE t.revisione >= 0 AND t.codice = :articolo_padre",
        {{"articolo_figlio", articoloFiglio},
         {"revisione_figlio", revisioneFiglio},
         {"articolo_padre", articoloPadre}});
}

// The final DELETE does not refer to the WITH parts, but PostgreSQL runs data-modifying ones to
// completion anyway. The two _temp tables are emptied without a condition. The job-order tables
// are filtered by "-%", which matches "-12" but not "A-12".
bool PulisciCommesseProvvisorie(Connection& db, bool valore) {
    // One statement, so that outside a unit of work too it deletes all or
    // nothing. The simulation's job orders are coded "-" followed by a number.
    db.exec("WITH risorse AS (DELETE FROM risorse_x_bolla_di_lavoro_temp),"
            "     bolle AS (DELETE FROM bolle_di_lavoro_temp),"
            "     fasi AS (DELETE FROM attivita_x_commessa WHERE codice_commessa ILIKE :provvisorie),"
            "     componenti AS (DELETE FROM articoli_x_commessa WHERE codice_commessa ILIKE :provvisorie)"
            " DELETE FROM commesse WHERE codice_commessa ILIKE :provvisorie",
            {{"provvisorie", QStringLiteral("-%")}});
    return valore;
}

bool CommessaHaBolle(Connection& db, const QString& codiceCommessa) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM bolle_di_lavoro WHERE codice_commessa = :codice_commessa)",
                           {{"codice_commessa", codiceCommessa}});
}

// ---- Warehouses -------------------------------------------------------------------

QString GetMagazzinoDistinta(Connection& db, const QString& codiceArticolo, int revisioneArticolo) {
    return db.scalar<QString>(
        "SELECT codice_magazzino FROM distinta_base"
        " WHERE codice_articolo = :codice_articolo AND revisione_articolo = :revisione_articolo",
        {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisioneArticolo}});
}

QString GetMagazzinoDestinazioneArticolo(Connection& db, const QString& codiceArticolo) {
    return db.scalar<QString>("SELECT magazzino_destinazione FROM articoli WHERE codice_articolo = :codice_articolo",
                              {{"codice_articolo", codiceArticolo}});
}

QString GetMagazzinoCommessa(Connection& db, const QString& codiceCommessa) {
    // The lowest phase, so that the answer does not change with the order the
    // server happens to return the rows in.
    const QString linea = db.scalar<QString>(
        "SELECT codice_magazzino FROM attivita_x_commessa"
        " WHERE codice_commessa = :codice_commessa ORDER BY fase LIMIT 1",
        {{"codice_commessa", codiceCommessa}});
    // Only the lowest phase is consulted. If phase 10 has no warehouse and phase 20 has one, the
    // answer is the job order's own warehouse, not that of phase 20.
    if (!linea.isEmpty()) return linea;
    return db.scalar<QString>("SELECT codice_magazzino FROM commesse WHERE codice_commessa = :codice_commessa",
                              {{"codice_commessa", codiceCommessa}});
}

// ---- Articles and activities ---------------------------------------------------

bool GeneraDistinta(Connection& db, const QString& codiceArticolo) {
    return db.scalar<bool>(
        "SELECT c.genera_distinta FROM articoli a"
        " JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE a.codice_articolo = :codice_articolo",
        {{"codice_articolo", codiceArticolo}});
}

// Both tables must have a row for the join to give a coefficient. Since 0 stands for "unknown", a
// caller that divides by the result has to test it first.
double GetCoefficienteConversioneAttivita(Connection& db, const QString& codiceAttivita) {
    return db.scalar<double>(
        "SELECT u.coefficiente_di_conversione FROM attivita a"
        " JOIN unita_misura u ON u.codice_unita_misura = a.codice_unita_misura"
        " WHERE a.codice_attivita = :codice_attivita",
        {{"codice_attivita", codiceAttivita}});
}

bool ArticoloEquivalente(Connection& db, const QString& articolo1, const QString& articolo2) {
    const Params articoli{{"codice_articolo1", articolo1}, {"codice_articolo2", articolo2}};
    bool equivalente = false;
    // Both tests share one savepoint and one set of parameters. The alternatives table is read
    // only when the server function says no, and in one direction: articolo2 must be listed as an
    // alternative of articolo1, not the reverse.
    const bool letto = produzioneLetturaConRipiego(db, [&] {
        equivalente = db.scalar<bool>("SELECT articolo_equivalente(:codice_articolo1,:codice_articolo2);", articoli);
        if (equivalente) return;
        equivalente = db.scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM articoli_x_commessa_alternativi x"
            "                JOIN articoli a ON a.codice_articolo = x.codice_articolo"
            "               WHERE x.codice_articolo = :codice_articolo1"
            "                 AND x.codice_articolo_alternativo = :codice_articolo2)",
            articoli);
    });
    // `equivalente` may already be true if the error comes only when the savepoint is released, so
    // the success of the look-up is tested as well.
    return letto && equivalente;
}

// ---- Lots and serial numbers ------------------------------------------------------

QString GetCodiceLottoAzienda(Connection& db, const QString& codiceCommessa, const QDateTime& dataOra) {
    QString codice;
    const bool letto = produzioneLetturaConRipiego(db, [&] {
        codice = db.scalar<QString>("SELECT acq_custom.get_codice_lotto_azienda(:codice_commessa,:data_ora)",
                                    {{"codice_commessa", codiceCommessa}, {"data_ora", dataOra}});
    });
    // The job-order code replaces a failed look-up only. An empty code from a look-up that
    // succeeded is returned as it is.
    return letto ? codice : codiceCommessa;
}

bool GetInfoLotto(Connection& db, int idLottoMateriale, QString& codiceArticolo, QString& descrizioneArticolo) {
    // The row is collected in a local set and copied out only after success, which is what leaves
    // the caller's texts untouched on failure. Because of the inner join, a lot whose article has
    // no row in articoli looks the same as an unknown lot.
    RowSet lotto;
    const bool letto = produzioneLetturaConRipiego(db, [&] {
        lotto = db.query("SELECT l.codice_articolo, a.descrizione_articolo FROM lotti_materiale l"
                         " JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                         " WHERE l.id_lotto_materiale = :id_lotto_materiale",
                         {{"id_lotto_materiale", idLottoMateriale}});
    });
    if (!letto) return false;
    codiceArticolo = lotto.isEmpty() ? QString() : lotto.at(0, "codice_articolo").asString();
    descrizioneArticolo = lotto.isEmpty() ? QString() : lotto.at(0, "descrizione_articolo").asString();
    return true;
}

int GetFasePrecedenteObbligatoria(Connection& db, const QString& codiceCommessa, int fase) {
    return db.scalar<int>("SELECT get_fase_precedente_obbligatoria(:codiceCommessa,:fase)",
                          {{"codiceCommessa", codiceCommessa}, {"fase", fase}});
}

int ContaSNOltreFase(Connection& db, const QString& codiceCommessa, int fase, int idLavorazione) {
    // The comparison is strict: for `fase` 20, a unit at phase 20 is not counted and one at 30 is.
    // The join uses article and serial number together, so equal serial numbers of different
    // articles are not mixed up.
    return db.scalar<int>(
        "SELECT count(*) FROM sn s"
        " JOIN lavorazioni_x_sn l ON l.codice_articolo = s.codice_articolo AND l.sn = s.sn"
        " WHERE s.codice_commessa = :codice_commessa AND s.fase > :fase AND l.id_lavorazione = :id_lavorazione",
        {{"codice_commessa", codiceCommessa}, {"fase", fase}, {"id_lavorazione", idLavorazione}});
}

// ---- Stock ------------------------------------------------------------------------

void CalcolaSaldoMagazzino(Connection& db) {
    // Sent as a query because the function is called through SELECT; its result is ignored, and a
    // failure reaches the caller.
    db.query("SELECT calcola_saldo_magazzino()");
}

}  // namespace KvaDBUtils
