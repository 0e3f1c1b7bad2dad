/*
 * Reads what the start dialog offers, builds the SQL conditions of its registries and performs the
 * start itself. One setting, read by filtroAreaReparto, decides whether the starting conditions
 * are narrowed to the monitor's area. The conditions name tables directly, so they only fit a
 * query that joins those tables, as registroBolle does for the tickets. avvia repeats the dialog's
 * check, converts the texts and then opens one work per operator in a single unit of work.
 */
#include "shopfloor/incorso/avvioLavorazioni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"

namespace avvioLavorazioni {

// The names returned are keys that the dialog maps to its widgets, so they must match on both
// sides. Text made only of spaces counts as missing.
QStringList campiMancanti(const Avvio& avvio) {
    QStringList mancanti;
    if (avvio.operatori.isEmpty()) mancanti << QStringLiteral("operatori");
    if (avvio.bolla.trimmed().isEmpty()) mancanti << QStringLiteral("bolla");
    if (avvio.risorsa.trimmed().isEmpty()) mancanti << QStringLiteral("risorsa");
    if (!avvio.inizio.isValid()) mancanti << QStringLiteral("inizio");
    if (avvio.terminale.trimmed().isEmpty()) mancanti << QStringLiteral("terminale");
    if (avvio.causale.trimmed().isEmpty()) mancanti << QStringLiteral("causale");
    return mancanti;
}

QString controllaAvvio(const Avvio& avvio) { return campiMancanti(avvio).isEmpty() ? QString() : ErroreCampiMancanti; }

RowSet leggiOperatore(Connection& db, int idOperatore) {
    return db.query("SELECT id_operatore, nome_operatore, cognome_operatore, codice_area FROM operatori"
                    " WHERE id_operatore = :id",
                    {{"id", idOperatore}});
}

// The left joins keep a ticket whose phase or activity is not found: the row comes back with a
// null description or area, and the dialog then looks for the area elsewhere.
RowSet leggiBolla(Connection& db, const QString& codiceBolla) {
    return db.query("SELECT b.codice_bolla_lavoro, f.descrizione_fase, a.codice_area"
                    "  FROM bolle_di_lavoro b"
                    "  LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
                    "  LEFT JOIN attivita a ON a.codice_attivita = b.codice_attivita"
                    " WHERE b.codice_bolla_lavoro = :bolla",
                    {{"bolla", codiceBolla}});
}

// Only causes linked to the area are returned, so an area without links gives an empty list and no
// work can be started from the dialog.
RowSet leggiCausali(Connection& db, const QString& codiceArea) {
    return db.query("SELECT c.id_causale_lavorazione, c.nome_causale_lavorazione"
                    "  FROM causali_lavorazione c"
                    "  JOIN causali_lavorazione_per_area p ON p.id_causale_lavorazione = c.id_causale_lavorazione"
                    " WHERE p.codice_area = :area"
                    " ORDER BY c.nome_causale_lavorazione",
                    {{"area", codiceArea}});
}

// The `ordine` column keeps the "TUTTE" entry first whatever the codes of the real areas are,
// which follow sorted by code.
RowSet leggiAree(Connection& db) {
    return db.query("SELECT '000' AS codice_area, 'TUTTE' AS nome_area, 0 AS ordine"
                    " UNION ALL SELECT codice_area, nome_area, 1 FROM aree"
                    " ORDER BY ordine, codice_area");
}

// Lets callers pass the name of the all-areas entry in place of its code. The match is exact, and
// any other text passes unchanged.
QString normalizzaArea(const QString& area) {
    return area == QLatin1String("TUTTE") ? AreaTutte : area;
}

// A whole number counts as true unless it is zero, so "1" and "-2" switch the filter on and "0"
// does not; other text is true only as "true" in any case, so "yes" is false. The CASE keeps the
// cast away from text that is not a number, and numeric takes digit strings too long for an
// integer. A missing row or a null value gives false, and with several rows the first
// sub_categoria wins.
bool filtroAreaReparto(Connection& db) {
    return db.scalar<bool>("SELECT coalesce((SELECT CASE WHEN btrim(value) ~ '^[+-]?[0-9]+$'"
                           "                             THEN CAST(btrim(value) AS numeric) <> 0"
                           "                             ELSE lower(btrim(value)) = 'true' END"
                           "                   FROM sys_config_kanvatra"
                           "                  WHERE categoria = 'PRODUZIONE' AND key = 'FILTRO_AREA_REPARTO'"
                           "                  ORDER BY sub_categoria LIMIT 1), false)");
}

// Tickets of closed job orders are left out in every branch. With the filter on, the area is
// translated into its activity, and tickets without an activity stay visible beside those of that
// one. An area with no activity narrows nothing.
FrammentoSql condizioneIniziale(Connection& db, const QString& areaMonitor) {
    if (!filtroAreaReparto(db)) return FrammentoSql("commesse.chiusa = false");
    const QString attivita = db.scalar<QString>("SELECT codice_attivita FROM aree WHERE codice_area = :area",
                                                {{"area", areaMonitor}});
    if (attivita.isEmpty()) return FrammentoSql("commesse.chiusa = false AND 0=0");
    return FrammentoSql("commesse.chiusa = false AND (attivita.codice_attivita = ") + FrammentoSql::valore(attivita)
           + " OR attivita.codice_attivita IS NULL)";
}

// Unlike the tickets' condition, this one has no IS NULL branch: with the filter on, operators
// without an area are not listed. An empty monitor area leaves every operator in service.
FrammentoSql condizioneOperatori(Connection& db, const QString& areaMonitor) {
    if (!filtroAreaReparto(db) || areaMonitor.isEmpty()) return FrammentoSql("in_servizio = true AND 0=0");
    return FrammentoSql("in_servizio = true AND (codice_area = ") + FrammentoSql::valore(areaMonitor) + ")";
}

// Tickets whose activity is missing or has no area are kept under every area, so they cannot
// vanish from the registry when one is chosen.
FrammentoSql condizioneArea(const QString& area) {
    const QString codice = normalizzaArea(area);
    if (codice == AreaTutte) return FrammentoSql("0=0");
    return FrammentoSql("(attivita.codice_area = ") + FrammentoSql::valore(codice) +
           " OR attivita.codice_area IS NULL)";
}

namespace {

// DISTINCT makes the closing function run once per work, even when the operator has several rows
// on the same one. Work that already has an end is not touched.
void avvChiudiLavorazioniOperatore(Connection& db, int idOperatore, const QDateTime& fine) {
    db.exec("SELECT acq.chiudi_lavorazione_in_corso(a.id_lavorazione, :fine)"
            "  FROM (SELECT DISTINCT c.id_lavorazione"
            "          FROM lavorazioni_in_corso c"
            "          JOIN risorse_x_lavorazioni_in_corso r ON r.id_lavorazione = c.id_lavorazione"
            "         WHERE r.id_operatore = :operatore AND c.data_ora_fine IS NULL) a",
            {{"operatore", idOperatore}, {"fine", fine}});
}

// The database function takes an array of operators but is given one at a time, so each operator
// gets a separate work with its own id.
int avvAvviaLavorazione(Connection& db, const Avvio& avvio, int terminale, int causale, int idOperatore) {
    return db.scalar<int>("SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(:nterm, :codRis, :codBolla,"
                          " :dataOra, ARRAY[CAST(:idOp AS integer)], :id_causale_lavorazione)",
                          {{"nterm", terminale},
                           {"codRis", avvio.risorsa},
                           {"codBolla", avvio.bolla},
                           {"dataOra", avvio.inizio},
                           {"idOp", idOperatore},
                           {"id_causale_lavorazione", causale}});
}

// Surrounding spaces are allowed; "12a", an empty text or a number beyond the range of int raises
// an error naming the field.
int avvIntero(const QString& testo, const QString& campo) {
    bool ok = false;
    const int valore = testo.trimmed().toInt(&ok);
    if (!ok) throw EKvaError(QStringLiteral("'%1' non è un valore valido per %2").arg(testo, campo));
    return valore;
}

}  // namespace

// The check and both conversions come before the unit of work is opened, so a bad field stops the
// start before anything is written. The ids returned follow the order of the operators.
QList<int> avvia(Connection& db, const Avvio& avvio, const QDateTime& adesso) {
    const QString errore = controllaAvvio(avvio);
    if (!errore.isEmpty()) throw EKvaError(errore);
    const int terminale = avvIntero(avvio.terminale, QStringLiteral("Terminale"));
    const int causale = avvIntero(avvio.causale, QStringLiteral("Causale"));
    // A scheduled start is opened and closed at once at that time.
    const bool programmata = KvaDate::InProgrammazione(avvio.inizio, adesso);

    QList<int> nuove;
    // One unit of work spans all the operators and is committed after the last: an error on the
    // third leaves the loop before the first two are committed.
    UnitOfWork uow(db);
    for (const int operatore : avvio.operatori) {
        // This has to come before the new work is opened, because it closes every open work of the
        // operator and would close the new one too. The old work ends at the instant the new one
        // begins: with a start at 10:00, both carry 10:00. A scheduled start leaves the current
        // work running.
        if (avvio.modalitaCambio && !programmata) avvChiudiLavorazioniOperatore(db, operatore, avvio.inizio);
        const int id = avvAvviaLavorazione(db, avvio, terminale, causale, operatore);
        if (programmata)
            db.exec("SELECT acq.chiudi_lavorazione_in_corso(:id_lavorazione, :data_ora)",
                    {{"id_lavorazione", id}, {"data_ora", avvio.inizio}});
        nuove << id;
    }
    uow.commit();
    return nuove;
}

// The fixed condition comes from the caller, here condizioneIniziale or later condizioneArea, and
// refers to commesse and attivita by name, so those tables must stay in the join without aliases.
DefinizioneRegistro registroBolle(const FrammentoSql& condizioneFissa) {
    DefinizioneRegistro d;
    // codice_bolla_lavoro has to remain among the fields, since the dialog reads it from the
    // dropped row to set the ticket.
    d.campi = FrammentoSql("bolle_di_lavoro.codice_bolla_lavoro, commesse.codice_commessa, commesse.descrizione_commessa,"
                           " bolle_di_lavoro.fase, attivita.codice_attivita, attivita_x_commessa.descrizione_fase,"
                           " attivita.codice_area");
    // attivita is left-joined so that tickets without an activity survive; the IS NULL branches of
    // the conditions depend on it.
    d.tabella = FrammentoSql("bolle_di_lavoro"
                             " JOIN commesse ON commesse.codice_commessa = bolle_di_lavoro.codice_commessa"
                             " LEFT JOIN attivita_x_commessa ON attivita_x_commessa.codice_commessa ="
                             " bolle_di_lavoro.codice_commessa AND attivita_x_commessa.codice_attivita ="
                             " bolle_di_lavoro.codice_attivita AND attivita_x_commessa.fase = bolle_di_lavoro.fase"
                             " LEFT JOIN attivita ON attivita.codice_attivita = bolle_di_lavoro.codice_attivita");
    d.condizioneFissa = condizioneFissa;
    d.ordinamento = FrammentoSql("commesse.codice_commessa, attivita.codice_attivita");
    d.colonne = {{"codice_commessa", "Cod. Commessa", false, true, 100},
                 {"descrizione_commessa", "Descrizione", false, true, 100},
                 {"codice_attivita", "Cod. Attivita", false, true, 70},
                 {"descrizione_fase", "Nome Attivita", false, true, 100},
                 {"codice_bolla_lavoro", "Cod. Bolla", true, true, 100}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Commessa",
                                            "commesse.codice_commessa,commesse.descrizione_commessa")};
    return d;
}

}  // namespace avvioLavorazioni
