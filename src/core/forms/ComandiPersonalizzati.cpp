/*
 * Reads a machine's commands, interprets their state and changes or withdraws one that is still in
 * progress. LeggiComandi returns the rows that the two Ci sono checks scan, while the small
 * predicates judge a single stato_risposta value. The two writing functions touch only the
 * in-progress table, each inside its own UnitOfWork that takes effect at commit.
 */
#include "core/forms/ComandiPersonalizzati.h"

#include "db/Connection.h"

namespace comandiPersonalizzati {

namespace {

// The uuid and the answer's data are read as text, as the grid shows them;
// the monitor hands the uuid over braced, which the cast accepts. The macro
// is undefined at the end of the file: files are compiled in batches.
#define KVA_COMANDI_UNIONE                                                                             \
    "SELECT * FROM ("                                                                                  \
    " SELECT codice_comando, codice_risorsa_tecnologica, valore_comando, timestamp_invio,"             \
    " uuid_comando::text AS uuid_comando, stato_risposta, data_ora_risposta, messaggio_risposta,"      \
    " dati_messaggio::text AS dati_messaggio"                                                          \
    " FROM acq.comandi_per_risorsa_in_corso"                                                           \
    " WHERE codice_risorsa_tecnologica = :risorsa AND uuid_comando = CAST(:uuid AS uuid)"              \
    " UNION ALL"                                                                                       \
    " SELECT codice_comando, codice_risorsa_tecnologica, valore_comando, timestamp_invio,"             \
    " uuid_comando::text, stato_risposta, data_ora_risposta, messaggio_risposta, dati_messaggio::text" \
    " FROM acq.comandi_per_risorsa_storico WHERE codice_risorsa_tecnologica = :risorsa"                \
    ") c ORDER BY timestamp_invio DESC NULLS LAST"

// The cancelled state -2 counts as negative too, just like -1 and the other codes below zero.
bool statoComandoNegativo(const QVariant& v) { return !v.isNull() && v.toInt() < 0; }

}  // namespace

// The uuid filters only the in-progress half of the union; the history half returns every command
// of the machine.
RowSet LeggiComandi(Connection& db, const QString& risorsa, const QString& uuid, bool tutti) {
    const Params p{{"risorsa", risorsa}, {"uuid", uuid}};
    if (tutti) return db.query(KVA_COMANDI_UNIONE, p);
    // The literal joins the end of the macro, after its ORDER BY, so the limit applies to the
    // sorted union of both tables. NULLS LAST keeps a row without a send time from being taken as
    // the newest.
    return db.query(KVA_COMANDI_UNIONE " LIMIT 1", p);
}

bool CiSonoComandiNonFiniti(const RowSet& righe) {
    for (int r = 0; r < righe.rowCount(); ++r)
        if (statoComandoNegativo(righe.value(r, "stato_risposta"))) return true;
    return false;
}

bool CiSonoComandiInAttesaDiRisposta(const RowSet& righe) {
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QVariant v = righe.value(r, "stato_risposta");
        if (!v.isNull() && v.toInt() == StatoInviato) return true;
    }
    return false;
}

// The restart depends on the bar's value, not on the counter: (4, 80) gives 5, while (5, 100)
// gives 1.
int ProssimoContatore(int contatore, int valoreBarra) { return valoreBarra >= 100 ? 1 : contatore + 1; }

// NULL needs its own test, because toInt turns it into 0, which would read as a finished command.
bool ChiusuraDaConfermare(const QVariant& stato) { return stato.isNull() || stato.toInt() == StatoInviato; }

bool RiprovaPossibile(const QVariant& stato) { return !stato.isNull() && stato.toInt() == StatoAnnullato; }

// A uuid that matches no row changes nothing and raises no error here, since the count of updated
// rows is not looked at.
void ImpostaStato(Connection& db, const QString& uuid, std::optional<int> stato) {
    UnitOfWork uow(db);
    db.exec(
        "UPDATE acq.comandi_per_risorsa_in_corso SET stato_risposta = :stato"
        " WHERE uuid_comando = CAST(:uuid AS uuid)",
        {{"stato", stato ? QVariant(*stato) : QVariant(QMetaType::fromType<int>())}, {"uuid", uuid}});
    uow.commit();
}

// Returns false both when no in-progress row has the uuid and when its state is neither NULL nor
// -2, for example -1 or 0.
bool RitiraSeNonInviato(Connection& db, const QString& uuid) {
    UnitOfWork uow(db);
    const RowSet riga = db.query(
        "SELECT * FROM acq.comandi_per_risorsa_in_corso WHERE uuid_comando = CAST(:uuid AS uuid)", {{"uuid", uuid}});
    bool ritirato = false;
    if (!riga.isEmpty()) {
        const QVariant stato = riga.value(0, "stato_risposta");
        if (stato.isNull() || stato.toInt() == StatoAnnullato) {
            db.exec("DELETE FROM acq.comandi_per_risorsa_in_corso WHERE uuid_comando = CAST(:uuid AS uuid)",
                    {{"uuid", uuid}});
            ritirato = true;
        }
    }
    // Reached on every normal path, so the unit of work is closed even when nothing was deleted.
    uow.commit();
    return ritirato;
}

}  // namespace comandiPersonalizzati

#undef KVA_COMANDI_UNIONE
