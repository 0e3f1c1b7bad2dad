/*
 * Turns the tickets of a job order into work records laid end to end on the time line. `righe`
 * builds the proposal and fills in time and operator, `controlla` tells whether it is complete,
 * and `registra` runs that check again before it opens a unit of work and calls the database
 * functions that start, advance and close each work. The end of one work becomes the start of the
 * next, so the order of the rows decides the times.
 */
#include "maintenance/commesse/EsecuzioneStandard.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace esecuzioneStandard {

int tempoImpiegato(const Decimal& minuti) { return minuti.roundHalfEven(0).toString().toInt(); }

RowSet righe(Connection& db, const QString& codiceCommessa, int responsabile) {
    // Inner joins leave out a ticket without a matching phase, and leave nothing when the article
    // has no machine. IS NOT DISTINCT FROM also pairs a ticket and a phase that both lack an
    // activity, which a plain = would drop. The two NULL casts reserve typed columns for the loop
    // below.
    RowSet r = db.query("SELECT m.codice_risorsa_tecnologica, b.codice_attivita, f.descrizione_fase,"
                        "       CAST(NULL AS text) AS responsabile, f.quantita AS minuti,"
                        "       CAST(NULL AS integer) AS tempo_impiegato, b.codice_bolla_lavoro"
                        "  FROM bolle_di_lavoro b"
                        "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
                        "  JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
                        "   AND f.codice_attivita IS NOT DISTINCT FROM b.codice_attivita"
                        "  JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = c.codice_articolo"
                        "  JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
                        " WHERE b.codice_commessa = :c"
                        " ORDER BY m.codice_risorsa_tecnologica, b.fase",
                        {{"c", codiceCommessa}});
    for (int i = 0; i < r.rowCount(); ++i) {
        r.setValue(i, "tempo_impiegato", tempoImpiegato(r.at(i, "minuti").asDecimal()));
        if (responsabile > 0) r.setValue(i, "responsabile", QString::number(responsabile));
    }
    r.commitUpdates();
    return r;
}

RowSet operatori(Connection& db) {
    return db.query("SELECT CAST(o.id_operatore AS text) AS codice,"
                    "       concat(o.cognome_operatore, ' ', o.nome_operatore) AS cognome_nome"
                    "  FROM operatori o"
                    "  LEFT JOIN operatori_x_profili_professionali p ON p.id_operatore = o.id_operatore"
                    " WHERE o.in_servizio"
                    " ORDER BY p.codice_profilo_professionale, o.cognome_operatore");
}

int numeroTerminale(Connection& db) {
    const RowSet r = db.query("SELECT numero_terminale FROM terminali ORDER BY numero_terminale LIMIT 1");
    return r.isEmpty() ? 0 : r.at(0, "numero_terminale").asInteger();
}

QString controlla(const RowSet& righe) {
    // Stops at the first incomplete row; an operator made of blanks counts as missing, and a set
    // without rows passes.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.value(i, "tempo_impiegato").isNull() || righe.at(i, "responsabile").asString().trimmed().isEmpty())
            return ErroreDati;
    return {};
}

QList<std::pair<QDateTime, QDateTime>> registra(Connection& db, const RowSet& righe, const QDateTime& inizio,
                                               int terminale) {
    const QString errore = controlla(righe);
    if (!errore.isEmpty()) throw EKvaValidation(errore);
    QList<std::pair<QDateTime, QDateTime>> lavori;
    UnitOfWork uow(db);
    QDateTime da = inizio;
    for (int i = 0; i < righe.rowCount(); ++i) {
        const int id = db.scalar<int>(
            "SELECT acq.avvia_nuova_lavorazione_in_corso(:terminale, :risorsa, :bolla, :inizio, ARRAY[:operatore])",
            {{"terminale", terminale},
             {"risorsa", righe.value(i, "codice_risorsa_tecnologica")},
             {"bolla", righe.value(i, "codice_bolla_lavoro")},
             {"inizio", da},
             {"operatore", righe.at(i, "responsabile").asString().toInt()}});
        // Without a positive id there is nothing to advance or close: the row adds no interval and
        // the next one starts at the same `da`.
        if (id <= 0) continue;
        db.exec("SELECT acq.avanzamento_quantita_buoni(:id, 1, NULL, :t)", {{"id", id}, {"t", da}});
        // Minutes become seconds in 64 bits: from 08:00, rows of 90 and 30 minutes give
        // 08:00-09:30 and 09:30-10:00.
        const QDateTime a = da.addSecs(qint64(righe.at(i, "tempo_impiegato").asInteger()) * 60);
        db.exec("SELECT acq.chiudi_lavorazione_in_corso(:id, :t)", {{"id", id}, {"t", a}});
        lavori << std::pair{da, a};
        da = a;
    }
    // Reached only when no call has thrown, so the works are committed together.
    uow.commit();
    return lavori;
}

}  // namespace esecuzioneStandard
