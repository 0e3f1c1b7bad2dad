/*
 * Supplies a summary of work in progress by machine and by operator, together with the state and
 * colours of its rows and two commands for the machines. The readers take their area and open-work
 * conditions as SQL fragments put in place of macros. For the operators, leggiVistaOperatori
 * chooses between a stored query and the built-in one, and apriVistaOperatori fills the macros of
 * the chosen text and runs it. JSON texts can set columns and restyle the states. The state
 * functions reduce flags and times to one Stato, which stile uses as the position in the list of
 * styles.
 */
#include "shopfloor/incorso/riepilogoLavorazioni.h"
#include "core/querybuilder/Interrogazioni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

namespace riepilogoLavorazioni {

// The constant `tipo` puts the "TUTTE" entry first; sorted by code alone it would land among the
// real areas.
RowSet leggiAree(Connection& db) {
    return db.query("SELECT CAST('TUTTE' AS varchar(10)) AS codice_area,"
                    " CAST('Intera area aziendale' AS varchar(50)) AS nome_area, 0 AS tipo"
                    " UNION ALL SELECT codice_area, nome_area, 1 FROM aree"
                    " ORDER BY tipo, codice_area");
}

// `0=0` keeps the WHERE clause valid when no area is to be filtered. The column name has no table
// prefix, so the query using the fragment must expose a single `codice_area`; the readers here get
// that by wrapping their joins in a subquery `q`.
FrammentoSql condizioneArea(const QString& codiceArea) {
    if (codiceArea.isEmpty() || codiceArea == AreaTutte) return FrammentoSql("0=0");
    return FrammentoSql("codice_area = ") + FrammentoSql::valore(codiceArea);
}

// Like the area condition, this fragment names its column without a prefix and falls back to
// `0=0`, so it can stand after WHERE or AND in both cases.
FrammentoSql condizioneTerminata(bool soloAperte) {
    return soloAperte ? FrammentoSql("(terminata = false)") : FrammentoSql("0=0");
}

// The rows start from the machines, and `%terminata` sits inside the joined subquery: a machine
// without matching work keeps its row, with null work columns. Moved to the outer WHERE, the
// open-work condition would drop those machines. `pezzi` adds the good pieces of the works in
// progress on the same ticket to the job order's produced quantity. A suspension still open counts
// up to the present, so one begun 90 minutes ago reads "00 01:30:00".
RowSet leggiLavorazioni(Connection& db, const QString& codiceArea, const FrammentoSql& terminata) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT * FROM (",
              "SELECT r.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica, r.codice_area, a.nome_area,",
              "  r.codice_gruppo_risorse_tecnologiche, r.numero_terminale, r.tempo_battuta,",
              "  v.id_lavorazione, v.codice_bolla_lavoro, v.codice_commessa, v.codice_attivita, v.codice_articolo,",
              "  v.is_sottofase, v.id_causale_lavorazione, v.ora_inizio, v.non_chiusa, v.terminata, v.sospesa,",
              "  v.quantita_buoni, v.quantita_scarti, v.quantita_da_rilavorare, k.quantita_totale, p.pezzi,",
              "  round(p.pezzi / no_zero(k.quantita_totale, 1) * 100, 2) AS progressivo,",
              "  (SELECT to_char(sum(coalesce(g.data_ora_fine, localtimestamp) - g.data_ora_inizio), 'DD HH24:MI:SS')",
              "     FROM log_lavorazioni_in_corso g WHERE g.id_lavorazione = v.id_lavorazione",
              "      AND g.codice_causale_produzione IN ('SOSP', 'MANU')) AS sospensione,",
              "  (SELECT t.nome_attivita FROM distinta_base d",
              "     JOIN attivita_x_distinta_base x ON x.id_distinta = d.id_distinta",
              "     JOIN attivita t ON t.codice_attivita = x.codice_attivita",
              "    WHERE d.codice_articolo = v.codice_articolo AND d.revisione_articolo = v.revisione_articolo",
              "      AND x.fase = v.fase LIMIT 1) AS nome_attivita,",
              "  CAST(make_interval(secs => CAST(trunc(m.tempo_risorsa_attiva) AS double precision)) AS text)",
              "    AS tempo_risorsa_attiva, m.risorsa_attiva,",
              "  CAST(make_interval(secs => CAST(round(CAST(extract(epoch FROM localtimestamp - v.data_ora_inizio)",
              "    AS numeric), 2) AS double precision)) AS text) AS totale_tempo_lavorate,",
              "  localtimestamp AS adesso",
              "  FROM risorse_tecnologiche r",
              "  LEFT JOIN aree a ON a.codice_area = r.codice_area",
              "  LEFT JOIN (SELECT * FROM lavorazioni_in_corso_con_bolle_sottofasi WHERE %terminata) v",
              "         ON v.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica",
              "  LEFT JOIN commesse k ON k.codice_commessa = v.codice_commessa",
              "  LEFT JOIN risorse_x_lavorazioni_in_corso m",
              "         ON m.id_lavorazione = v.id_lavorazione AND m.codice_risorsa_tecnologica IS NOT NULL",
              "  LEFT JOIN LATERAL (SELECT k.quantita_prodotta + coalesce((SELECT sum(c.quantita_buoni)",
              "       FROM lavorazioni_in_corso c WHERE c.codice_bolla_lavoro = v.codice_bolla_lavoro), 0) AS pezzi) p",
              "         ON true",
              ") q WHERE %area",
              "ORDER BY codice_risorsa_tecnologica, ora_inizio, id_lavorazione"});
    // The two fragments land at different levels: this one filters works before the join to the
    // machines, the next one filters the finished rows by area.
    q.MacroByName("terminata").setValore(terminata);
    q.MacroByName("area").setValore(condizioneArea(codiceArea));
    return q.Open();
}

// Here the rows start from the works, so a machine without one does not appear. The outer WHERE
// acts before row_number is computed, so `sequenza` runs from 1 without gaps over the rows
// returned. The progress differs from leggiLavorazioni: it adds the good pieces in progress on
// every ticket of the job order, not just on the row's own ticket. The suspended time also
// differs, as it sums the log entries that have a suspension code instead of those with certain
// production causes.
RowSet leggiLavorazioniAttive(Connection& db, const QString& codiceArea, const FrammentoSql& terminata) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT row_number() OVER (ORDER BY codice_risorsa_tecnologica, ora_inizio, id_lavorazione)",
              "       AS sequenza, q.* FROM (",
              "SELECT v.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica, r.codice_area,",
              "  v.id_lavorazione, v.codice_bolla_lavoro, v.codice_commessa, v.codice_articolo, v.ora_inizio,",
              "  v.terminata, v.sospesa, v.non_chiusa,",
              "  coalesce(v.quantita_buoni, 0) AS quantita_buoni, coalesce(v.quantita_scarti, 0) AS quantita_scarti,",
              "  coalesce(v.quantita_da_rilavorare, 0) AS quantita_da_rilavorare, k.quantita_totale,",
              "  round((k.quantita_prodotta + coalesce((SELECT sum(c.quantita_buoni) FROM lavorazioni_in_corso c",
              "      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = c.codice_bolla_lavoro",
              "     WHERE b.codice_commessa = v.codice_commessa), 0)) / no_zero(k.quantita_totale, 1) * 100, 2)",
              "    AS progressivo,",
              "  (SELECT to_char(sum(coalesce(g.data_ora_fine, localtimestamp) - g.data_ora_inizio), 'DD HH24:MI:SS')",
              "     FROM log_lavorazioni_in_corso g WHERE g.id_lavorazione = v.id_lavorazione",
              "      AND g.codice_sospensione IS NOT NULL) AS sospensione",
              "  FROM lavorazioni_in_corso_con_bolle_sottofasi v",
              "  JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = v.codice_risorsa_tecnologica",
              "  LEFT JOIN commesse k ON k.codice_commessa = v.codice_commessa",
              " WHERE %terminata",
              ") q WHERE %area AND %solo_in_lavorazione",
              "ORDER BY sequenza"});
    q.MacroByName("terminata").setValore(terminata);
    q.MacroByName("area").setValore(condizioneArea(codiceArea));
    return q.Open();
}

// The joins multiply the log entries by the operators: with one machine row, three entries and two
// operators give six rows. Anyone summing `differenza` must allow for that. An entry still open
// has a null difference.
RowSet leggiDettagli(Connection& db, int idLavorazione) {
    return db.query("SELECT g.id_lavorazione, o.id_operatore, g.data_ora_inizio, g.data_ora_fine,"
                    " CAST(date_trunc('second', g.data_ora_fine - g.data_ora_inizio) AS text) AS differenza,"
                    " g.codice_causale_produzione, g.codice_sospensione, s.descrizione_sospensione,"
                    " m.numero_terminale"
                    "  FROM log_lavorazioni_in_corso g"
                    "  LEFT JOIN risorse_x_lavorazioni_in_corso o"
                    "         ON o.id_lavorazione = g.id_lavorazione AND o.id_operatore IS NOT NULL"
                    "  LEFT JOIN risorse_x_lavorazioni_in_corso m"
                    "         ON m.id_lavorazione = g.id_lavorazione AND m.codice_risorsa_tecnologica IS NOT NULL"
                    "  LEFT JOIN sospensioni s ON s.codice_sospensione = g.codice_sospensione"
                    " WHERE g.id_lavorazione = :id_lavorazione"
                    " ORDER BY g.data_ora_inizio, g.id_log_lavorazione_in_corso, o.id_operatore",
                    {{"id_lavorazione", idLavorazione}});
}

// Excluding finished works in the join condition, not in WHERE, keeps idle machines in the result.
// False sorts before true, so `v.id_lavorazione IS NULL` places machines with work first. The area
// is compared directly, without the case for all areas that condizioneArea has.
RowSet leggiRisorse(Connection& db, const QString& codiceArea) {
    return db.query("SELECT r.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica, v.id_lavorazione,"
                    " v.codice_commessa, v.codice_sospensione, v.codice_causale_produzione, v.sospesa,"
                    " v.non_chiusa AS non_chiuso, v.ora_inizio, localtimestamp AS adesso,"
                    " get_operatori_x_lavorazioni_in_corso(v.id_lavorazione) AS operatori"
                    "  FROM risorse_tecnologiche r"
                    "  LEFT JOIN lavorazioni_in_corso_con_bolle_sottofasi v"
                    "         ON v.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica AND NOT v.terminata"
                    " WHERE r.codice_area = :codice_area"
                    " ORDER BY (v.id_lavorazione IS NULL), r.codice_risorsa_tecnologica, v.id_lavorazione",
                    {{"codice_area", codiceArea}});
}

RowSet leggiComandi(Connection& db, const QString& codiceRisorsa) {
    return db.query("SELECT codice_comando, codice_risorsa_tecnologica, valore_comando_default,"
                    " descrizione_comando, invio_diretto"
                    "  FROM acq.comandi_per_risorsa WHERE codice_risorsa_tecnologica = :risorsa"
                    " ORDER BY codice_comando, valore_comando_default",
                    {{"risorsa", codiceRisorsa}});
}

// ---- per-operator view ----

namespace {

// The subquery `q` gives the two macros plain column names to filter on. An operator without work
// has a null `terminata`, so that row comes through with `0=0` but not with `terminata = false`.
// The columns `stato2` to `stato4` match the parameters of statoOperatore, and coalesce keeps the
// first two from being null when no work exists. Progress here counts the good pieces of the row's
// own work, not those of other works on the job order.
const char* const rlQueryOperatori =
    "SELECT * FROM ("
    "SELECT o.id_operatore,"
    "  CAST(coalesce(o.cognome_operatore, '') || ' ' || coalesce(o.nome_operatore, '') AS text) AS operatore,"
    "  o.codice_area, v.id_lavorazione, v.codice_bolla_lavoro, v.codice_risorsa_tecnologica, v.codice_commessa,"
    "  v.fase, v.codice_attivita, v.codice_articolo, ar.descrizione_articolo, f.descrizione_fase, v.ora_inizio,"
    "  v.id_causale_lavorazione, c.nome_causale_lavorazione, v.quantita_buoni, v.quantita_scarti,"
    "  k.quantita_totale, rt.descrizione_risorsa_tecnologica, v.terminata, v.operatori,"
    "  round((k.quantita_prodotta + coalesce(v.quantita_buoni, 0)) / no_zero(k.quantita_totale, 1) * 100, 2)"
    "    AS progressivo,"
    "  (SELECT to_char(sum(coalesce(g.data_ora_fine, localtimestamp) - g.data_ora_inizio), 'DD HH24:MI:SS')"
    "     FROM log_lavorazioni_in_corso g WHERE g.id_lavorazione = v.id_lavorazione"
    "      AND g.codice_causale_produzione IN ('SOSP', 'MANU')) AS sospensione,"
    "  CAST(make_interval(secs => CAST(trunc(m.tempo_risorsa_attiva) AS double precision)) AS text)"
    "    AS tempo_risorsa_attiva, coalesce(m.risorsa_attiva, false) AS risorsa_attiva,"
    "  (v.id_lavorazione IS NOT NULL) AS stato1, coalesce(v.sospesa, false) AS stato2,"
    "  coalesce(v.non_chiusa, false) AS stato3, (v.id_lavorazione IS NULL) AS stato4, a.nome_area"
    "  FROM operatori o"
    "  LEFT JOIN vista_lavorazioni_in_corso v ON v.id_operatore = o.id_operatore"
    "  LEFT JOIN aree a ON a.codice_area = o.codice_area"
    "  LEFT JOIN risorse_x_lavorazioni_in_corso m"
    "         ON m.id_lavorazione = v.id_lavorazione AND m.codice_risorsa_tecnologica IS NOT NULL"
    "  LEFT JOIN commesse k ON k.codice_commessa = v.codice_commessa"
    "  LEFT JOIN articoli ar ON ar.codice_articolo = v.codice_articolo"
    "  LEFT JOIN attivita_x_commessa f ON f.codice_commessa = v.codice_commessa AND f.fase = v.fase"
    "  LEFT JOIN causali_lavorazione c ON c.id_causale_lavorazione = v.id_causale_lavorazione"
    "  LEFT JOIN risorse_tecnologiche rt ON rt.codice_risorsa_tecnologica = v.codice_risorsa_tecnologica"
    " WHERE o.in_servizio"
    ") q WHERE %area AND %terminata"
    " ORDER BY operatore, id_operatore, id_lavorazione";

// Puts `frammento` in place of every %nome of `sql` outside quotes; its
// values join `parametri`. Raises when the SQL has no such macro.
QString rlSostituisciMacro(const QString& sql, const QString& nome, const FrammentoSql& frammento,
                           Params& parametri, int& contatore) {
    // The lookahead demands the end of the name: `%area` matches before a blank or a bracket but
    // not at the start of `%area_reparto`. Case is ignored.
    const QRegularExpression re(QStringLiteral("%") + nome + QStringLiteral("(?![A-Za-z0-9_])"),
                                QRegularExpression::CaseInsensitiveOption);
    QString risultato;
    bool trovata = false;
    bool inStringa = false;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        // A doubled quote inside a literal flips the flag twice and so leaves it unchanged. Thanks
        // to the flag, the pattern in `LIKE '%area'` stays as written.
        if (c == u'\'') inStringa = !inStringa;
        if (!inStringa && c == u'%') {
            // The match is tied to position `i`; a free search could find a macro further on and
            // replace it at the wrong place.
            const QRegularExpressionMatch m = re.match(sql, i, QRegularExpression::NormalMatch,
                                                       QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                risultato += frammento.scrivi(parametri, contatore, QStringLiteral("__rl"));
                i += m.capturedLength();
                trovata = true;
                // Skipping the plain copy below matters, because `i` already stands past the
                // macro. The inserted text goes to `risultato` and is not scanned in this call.
                continue;
            }
        }
        risultato += c;
        ++i;
    }
    // A query lacking the macro would run without its filter and show rows of other areas or
    // finished works, so it is refused.
    if (!trovata) throw EKvaError(QStringLiteral("Macro '%1' non trovata").arg(nome));
    return risultato;
}

}  // namespace

VistaOperatori leggiVistaOperatori(Connection& db) {
    const RowSet r = db.query("SELECT sql_query, configurazione_campi, configurazione_stati"
                              "  FROM interrogazioni_personalizzate WHERE codice_interrogazione = :codice",
                              {{"codice", InterrogazioneOperatori}});
    // A blank stored query counts as none. In that case the stored column and state settings are
    // dropped too, since they belong to a query that is not run; the last field tells the caller
    // which of the two it got.
    if (r.isEmpty() || r.at(0, "sql_query").asString().trimmed().isEmpty())
        return {QString::fromUtf8(rlQueryOperatori), {}, {}, false};
    return {r.at(0, "sql_query").asString(), r.at(0, "configurazione_campi").asString(),
            r.at(0, "configurazione_stati").asString(), true};
}

RowSet apriVistaOperatori(Connection& db, const QString& sql, const QString& codiceArea,
                          const FrammentoSql& terminata) {
    // Both replacements write into the same parameter list and share the counter, and the second
    // one works on the text the first produced. The final read needs that one list for the values
    // of both conditions.
    Params parametri;
    int contatore = 0;
    QString testo = rlSostituisciMacro(sql, QStringLiteral("area"), condizioneArea(codiceArea), parametri, contatore);
    testo = rlSostituisciMacro(testo, QStringLiteral("terminata"), terminata, parametri, contatore);
    return interrogazioni::leggiSolaLettura(db, testo, parametri);
}

// Text that is not a JSON array gives an empty list, not an error. An entry that is not an object,
// or has a blank `field_name`, is skipped while the others are kept.
QList<ColonnaPersonalizzata> colonnePersonalizzate(const QString& json) {
    QList<ColonnaPersonalizzata> colonne;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray()) return colonne;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString campo = o.value("field_name").toString().trimmed();
        if (campo.isEmpty()) continue;
        // The width may be a number or a text: 80 and "80" both give 80. A missing width gives
        // 100, whereas a text that is no number gives 0. A missing caption falls back to the field
        // name.
        const QJsonValue larghezza = o.value("width");
        colonne << ColonnaPersonalizzata{campo, o.value("caption").toString(campo),
                                         larghezza.isString() ? larghezza.toString().toInt()
                                                              : larghezza.toInt(100)};
    }
    return colonne;
}

// ---- row states ----

StiliStati stiliPredefiniti() {
    // The order is fixed by the values of Stato, because stile takes the state's number minus one
    // as the index. A new state needs its entry at the matching place.
    return {StileStato{" Lavorazione in corso ", QColor(0x52, 0xB5, 0xEF), Qt::black},
            StileStato{" Lavorazione sospesa ", QColor(0xFF, 0xFF, 0x80), Qt::black},
            StileStato{" Chiusura non effettuata a fine turno ", QColor(0xFF, 0x80, 0x00), Qt::black},
            StileStato{" Risorsa non Attiva ", Qt::white, Qt::gray}};
}

// Entries apply by position, the first to the first state and so on. Surplus entries are ignored,
// and one that is not an object leaves its state's style alone, so it can serve to skip a place.
// The caption and the background can be changed; the text colour stays as passed in.
StiliStati stiliPersonalizzati(const QString& json, StiliStati stili) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray()) return stili;
    const QJsonArray a = doc.array();
    for (qsizetype i = 0; i < a.size() && i < qsizetype(stili.size()); ++i) {
        if (!a.at(i).isObject()) continue;
        const QJsonObject o = a.at(i).toObject();
        if (o.contains("caption")) stili[size_t(i)].didascalia = o.value("caption").toString();
        const QJsonValue colore = o.value("color");
        // The colour may be a number or its decimal text. With anything else, or a value outside
        // the range tested below, `ok` or the range test fails and the present background stays.
        // For example 33023 is 0x0080FF: red 0xFF, green 0x80, blue 0x00, an orange.
        bool ok = colore.isDouble();
        qint64 numero = colore.toInteger();
        if (colore.isString()) numero = colore.toString().toLongLong(&ok);
        // The desktop's colour numbers are 0x00BBGGRR.
        if (ok && numero >= 0 && numero <= 0xFFFFFF)
            stili[size_t(i)].sfondo = QColor(int(numero & 0xFF), int((numero >> 8) & 0xFF), int((numero >> 16) & 0xFF));
    }
    return stili;
}

// The result refers into the list passed in, so that list must outlive it; a temporary list would
// leave the reference dangling.
const StileStato& stile(const StiliStati& stili, Stato stato) { return stili[size_t(int(stato) - 1)]; }

// The order of the tests sets the priority: a work past the shift's hours is shown as not closed
// even when it is also suspended. leggiLavorazioni and leggiRisorse return the database's time as
// `adesso`, which allows a comparison free of the station's own clock.
Stato statoMacchina(bool haLavorazione, bool sospesa, const QDateTime& inizio, const QDateTime& adesso) {
    if (!haLavorazione) return Stato::NonAttiva;
    if (KvaDate::OltreOre(inizio, adesso, OreTurno)) return Stato::NonChiusa;
    return sospesa ? Stato::Sospesa : Stato::InCorso;
}

// The same priority as for machines, but on flags already worked out by the query. `stato1` is not
// needed, being the opposite of `stato4` in the built-in query.
Stato statoOperatore(bool stato2, bool stato3, bool stato4) {
    if (stato4) return Stato::NonAttiva;
    if (stato3) return Stato::NonChiusa;
    return stato2 ? Stato::Sospesa : Stato::InCorso;
}

// The suspended state depends on the cause "SOSP" alone; another cause, such as "MANU", counts as
// work in progress.
Stato statoScheda(bool haLavorazione, const QString& causaleProduzione, bool nonChiuso) {
    if (!haLavorazione) return Stato::NonAttiva;
    if (nonChiuso) return Stato::NonChiusa;
    return causaleProduzione == QLatin1String("SOSP") ? Stato::Sospesa : Stato::InCorso;
}

QColor testoScheda(bool haLavorazione, bool sospesa) {
    if (!haLavorazione) return Qt::red;
    return sospesa ? QColor(Qt::gray) : QColor(Qt::black);
}

// From 0 the count goes 1, 2 and so on up to TickPerRicarica itself, then back to 1, so it does
// not return to 0.
int prossimoTick(int conteggio) { return conteggio >= TickPerRicarica ? 1 : conteggio + 1; }

// ---- commands ----

void chiudiLavorazione(Connection& db, int idLavorazione) {
    // An id of zero or less stands for a row without work, and is refused before the database is
    // called.
    if (idLavorazione <= 0) throw EKvaError(MessaggioNonAttiva);
    // The cast turns the current instant into a time without zone, in the time zone of the
    // database session.
    db.exec("SELECT acq.chiudi_lavorazione_in_corso(:idLavorazione, CAST(current_timestamp AS timestamp))",
            {{"idLavorazione", idLavorazione}});
}

// The new identifier is returned so that the caller can find this command's row again; the answer
// columns start out null. The returned text has braces, which PostgreSQL accepts on input but does
// not print, so compare it as a uuid and not as text.
QString scriviComando(Connection& db, const QString& codiceComando, const QString& codiceRisorsa,
                      const QString& valore) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithBraces);
    db.exec("INSERT INTO acq.comandi_per_risorsa_in_corso"
            " (codice_comando, codice_risorsa_tecnologica, valore_comando, timestamp_invio, uuid_comando,"
            "  stato_risposta, data_ora_risposta, messaggio_risposta, dati_messaggio)"
            " VALUES (:comando, :risorsa, :valore, localtimestamp, CAST(:uuid AS uuid), NULL, NULL, NULL, NULL)",
            {{"comando", codiceComando}, {"risorsa", codiceRisorsa}, {"valore", valore}, {"uuid", uuid}});
    return uuid;
}

}  // namespace riepilogoLavorazioni
