/*
 * Builds the data behind a machine's Gantt chart, its efficiency index and its productivity table.
 * leggiLavorazioni comes first: it numbers the chart lines that leggiSospensioni reuses, and its
 * rows are what commesseFinestra searches for the job orders in a time window, whose codes then go
 * to indiceEfficienza. Productivity runs on a separate path, where the articles and job orders
 * offered by leggiArticoli and leggiCommesse narrow leggiProduttivita, and calcolaRiga completes
 * each row. The queries share the same period rule, so lists and totals cover the same days.
 */
#include "shopfloor/analisi/lavorazioniRisorsa.h"
#include <QHash>
#include "db/Connection.h"
#include <QMap>
#include <cmath>

namespace lavorazioniRisorsa {

RowSet leggiRisorse(Connection& db) {
    return db.query(
        "SELECT r.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica,"
        "       r.codice_gruppo_risorse_tecnologiche, r.tempo_battuta, r.codice_area, a.nome_area"
        "  FROM risorse_tecnologiche r LEFT JOIN aree a ON a.codice_area = r.codice_area"
        " ORDER BY r.codice_risorsa_tecnologica");
}

// Seconds to minutes: 90 gives "1.5". A null stays an empty text rather than "0", which would read
// as a real cycle time.
QString tempoCiclo(const QVariant& tempoBattuta) {
    if (tempoBattuta.isNull()) return {};
    return QString::number(Campo(tempoBattuta).asFloat() / 60);
}

// The shift join has two cases. For 06:00-14:00 the start must lie between the two times; for
// 22:00-06:00 either side of midnight will do, so 23:30 and 02:00 both match. It is an inner join:
// a start outside every shift drops the record, and overlapping shifts return it once for each.
// The upper bound is a date, hence midnight: with `al` on the 8th, a start at 08:00 on the 8th is
// left out. periodo is null while a record has no end.
RowSet leggiLavorazioni(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al) {
    RowSet r = db.query(
        "SELECT l.id_lavorazione, l.data_ora_inizio, l.data_ora_fine, l.codice_bolla_lavoro,"
        "       extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) / 3600 AS periodo,"
        "       x.codice_risorsa_tecnologica, t.id_turno_aziendale, t.descrizione_turno_aziendale,"
        "       b.codice_commessa, 0 AS index"
        "  FROM lavorazioni l"
        "  JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo AND NOT coalesce(a.fittizio, false)"
        "  JOIN turni_aziendali t ON CASE WHEN t.ora_inizio_turno::time < t.ora_fine_turno::time"
        "       THEN l.data_ora_inizio::time >= t.ora_inizio_turno::time AND l.data_ora_inizio::time < t.ora_fine_turno::time"
        "       ELSE l.data_ora_inizio::time >= t.ora_inizio_turno::time OR l.data_ora_inizio::time < t.ora_fine_turno::time END"
        " WHERE x.codice_risorsa_tecnologica = :risorsa"
        "   AND l.data_ora_inizio BETWEEN CAST(:dal AS date) AND CAST(:al AS date)"
        " ORDER BY l.id_lavorazione, b.codice_commessa, l.data_ora_inizio, l.data_ora_fine",
        {{"risorsa", risorsa}, {"dal", dal}, {"al", al}});
    int linea = 0;
    QString precedente;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString commessa = r.at(i, "codice_commessa").asString();
        if (i == 0 || commessa != precedente) ++linea;
        precedente = commessa;
        r.setValue(i, "index", linea);
    }
    return r;
}

// Pass the rows leggiLavorazioni returned for the same machine and period, or the line numbers
// will not match the chart. Period and shift are judged on the suspension's own start, not on its
// work record's, so a suspension can appear although its record began before `dal`. A null
// codice_sospensione fails the NOT IN and is left out; a code absent from sospensioni is kept
// without a description.
RowSet leggiSospensioni(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al,
                        const RowSet& lavorazioni) {
    RowSet r = db.query(
        "SELECT g.id_lavorazione, g.data_ora_inizio, g.data_ora_fine, g.codice_sospensione,"
        "       s.descrizione_sospensione, b.codice_commessa, t.id_turno_aziendale, 0 AS index"
        "  FROM log_lavorazioni g"
        "  JOIN lavorazioni l ON l.id_lavorazione = g.id_lavorazione"
        "  JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo AND NOT coalesce(a.fittizio, false)"
        "  LEFT JOIN sospensioni s ON s.codice_sospensione = g.codice_sospensione"
        "  JOIN turni_aziendali t ON CASE WHEN t.ora_inizio_turno::time < t.ora_fine_turno::time"
        "       THEN g.data_ora_inizio::time >= t.ora_inizio_turno::time AND g.data_ora_inizio::time < t.ora_fine_turno::time"
        "       ELSE g.data_ora_inizio::time >= t.ora_inizio_turno::time OR g.data_ora_inizio::time < t.ora_fine_turno::time END"
        " WHERE x.codice_risorsa_tecnologica = :risorsa AND g.codice_causale_produzione = 'SOSP'"
        "   AND g.codice_sospensione NOT IN ('MF', 'L')"
        "   AND g.data_ora_inizio BETWEEN CAST(:dal AS date) AND CAST(:al AS date)"
        " ORDER BY b.codice_commessa, g.data_ora_inizio, g.data_ora_fine",
        {{"risorsa", risorsa}, {"dal", dal}, {"al", al}});
    QMap<QString, int> lineaDi;
    for (int i = lavorazioni.rowCount() - 1; i >= 0; --i)
        lineaDi.insert(lavorazioni.at(i, "codice_commessa").asString(), lavorazioni.at(i, "index").asInteger());
    for (int i = 0; i < r.rowCount(); ++i) r.setValue(i, "index", lineaDi.value(r.at(i, "codice_commessa").asString(), 0));
    return r;
}

// Works in two passes. The first collects job orders with at least one finished row strictly
// inside the window. The second runs only if several were found, and keeps those whose whole span
// over the given rows fits, bounds included. So a lone job order stays even if other rows of it
// lie outside, while among several the same job order would be dropped; if none fits, the result
// is empty.
CommesseFinestra commesseFinestra(const RowSet& lavorazioni, const QDateTime& inizio, const QDateTime& fine) {
    QStringList trovate;
    int ultimaLinea = -1;
    for (int i = 0; i < lavorazioni.rowCount(); ++i) {
        const QDateTime da = lavorazioni.at(i, "data_ora_inizio").asDateTime();
        const QDateTime a = lavorazioni.at(i, "data_ora_fine").asDateTime();
        const int linea = lavorazioni.at(i, "index").asInteger();
        // The line check only saves repeated lookups within a run; a job order returning on a
        // later line is caught by the contains test below.
        if (da > inizio && a.isValid() && a < fine && linea != ultimaLinea) {
            const QString c = lavorazioni.at(i, "codice_commessa").asString();
            if (!trovate.contains(c)) trovate << c;
            ultimaLinea = linea;
        }
    }
    if (trovate.size() > 1) {
        QStringList dentro;
        for (const QString& c : trovate) {
            QDateTime primo, ultimo;
            // Scans all rows again, not just those that matched, since a row outside the window is
            // what disqualifies a job order.
            for (int i = 0; i < lavorazioni.rowCount(); ++i) {
                if (lavorazioni.at(i, "codice_commessa").asString() != c) continue;
                const QDateTime da = lavorazioni.at(i, "data_ora_inizio").asDateTime();
                const QDateTime a = lavorazioni.at(i, "data_ora_fine").asDateTime();
                if (!primo.isValid() || da < primo) primo = da;
                if (!ultimo.isValid() || a > ultimo) ultimo = a;
            }
            if (primo >= inizio && ultimo <= fine) dentro << c;
        }
        trovate = dentro;
    }
    // The quoted text is for the field; `codici` holds the same codes unquoted, the form
    // indiceEfficienza takes.
    CommesseFinestra f{trovate, {}};
    QStringList quotati;
    for (const QString& c : trovate) quotati << "'" + c + "'";
    f.testo = trovate.isEmpty() ? QString("Nessuna commessa selezionata") : quotati.join(", ");
    return f;
}

// 100 good pieces at 1.5 minutes are 150 standard minutes; over 3 hours of work the index is 100 *
// 150 / 180 = 83.33. A record without a standard time adds nothing above the line but its minutes
// still count below, lowering the index. nullif turns zero minutes into a null result instead of a
// division error.
QVariant indiceEfficienza(Connection& db, const QString& risorsa, const QDateTime& inizio, const QDateTime& fine,
                          const QStringList& commesse) {
    if (commesse.isEmpty()) return {};
    const QVariant v = db.scalarValue(
        "SELECT round(CAST(100 * sum(l.quantita_buoni * coalesce(l.tempo_standard, 0))"
        "             / nullif(sum(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio)) / 60, 0) AS real)::numeric, 2)"
        "  FROM lavorazioni l"
        "  JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        " WHERE x.codice_risorsa_tecnologica = :risorsa AND l.data_ora_inizio BETWEEN :inizio AND :fine"
        "   AND b.codice_commessa = ANY(:commesse)",
        {{"risorsa", risorsa}, {"inizio", inizio}, {"fine", fine}, {"commesse", commesse}});
    return v;
}

// Only a null index becomes the dash; a computed 0 is shown as a number.
QString testoIndice(const QVariant& indice) {
    return indice.isNull() ? QString("-") : Campo(indice).asDecimal().toString();
}

// Uses the joins and period of leggiLavorazioni without the shift, so articles worked outside
// every shift are offered too.
RowSet leggiArticoli(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al) {
    return db.query(
        "SELECT DISTINCT c.codice_articolo, a.descrizione_articolo"
        "  FROM lavorazioni l"
        "  JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo AND NOT coalesce(a.fittizio, false)"
        " WHERE x.codice_risorsa_tecnologica = :risorsa"
        "   AND l.data_ora_inizio BETWEEN CAST(:dal AS date) AND CAST(:al AS date)"
        " ORDER BY 1",
        {{"risorsa", risorsa}, {"dal", dal}, {"al", al}});
}

// An empty article list matches nothing here and returns no rows, whereas in leggiProduttivita it
// means no filter.
RowSet leggiCommesse(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al,
                     const QStringList& articoli) {
    return db.query(
        "SELECT DISTINCT c.codice_commessa, c.descrizione_commessa"
        "  FROM lavorazioni l"
        "  JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo AND NOT coalesce(a.fittizio, false)"
        " WHERE x.codice_risorsa_tecnologica = :risorsa"
        "   AND l.data_ora_inizio BETWEEN CAST(:dal AS date) AND CAST(:al AS date)"
        "   AND c.codice_articolo = ANY(:articoli)"
        " ORDER BY 1",
        {{"risorsa", risorsa}, {"dal", dal}, {"al", al}, {"articoli", articoli}});
}

// The two flags switch both the filters and the grouping: when one is off, its CASE yields null on
// every row and the GROUP BY collapses that key. tempo_standard always stays a key, because the
// quantity sums are multiplied by it: 120 good pieces at 0.5 minutes make t_buoni 1 hour. Net time
// is a subquery per record, so several log rows do not multiply the quantities.
RowSet leggiProduttivita(Connection& db, const QString& risorsa, const QDate& dal, const QDate& al,
                         const QStringList& articoli, const QStringList& commesse) {
    const bool perArticolo = !articoli.isEmpty();
    // Job orders count only together with articles; without an article checked the list is
    // ignored.
    const bool perCommessa = perArticolo && !commesse.isEmpty();
    RowSet r = db.query(
        "WITH l AS ("
        "  SELECT c.codice_articolo, c.codice_commessa, l.tempo_standard, l.quantita_buoni, l.quantita_scarti,"
        "         l.quantita_da_rilavorare,"
        "         coalesce(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio), 0) / 3600 AS lordo,"
        "         (SELECT coalesce(sum(extract(epoch FROM g.data_ora_fine - g.data_ora_inizio)), 0) / 3600"
        "            FROM log_lavorazioni g"
        "           WHERE g.id_lavorazione = l.id_lavorazione AND g.codice_causale_produzione = 'PROD') AS netto"
        "    FROM lavorazioni l"
        "    JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "    JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "    JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "    JOIN articoli a ON a.codice_articolo = c.codice_articolo AND NOT coalesce(a.fittizio, false)"
        "   WHERE x.codice_risorsa_tecnologica = :risorsa"
        "     AND l.data_ora_inizio BETWEEN CAST(:dal AS date) AND CAST(:al AS date)"
        "     AND (NOT :perarticolo OR c.codice_articolo = ANY(:articoli))"
        "     AND (NOT :percommessa OR c.codice_commessa = ANY(:commesse)))"
        " SELECT CASE WHEN :perarticolo THEN codice_articolo END AS codice_articolo,"
        "        CASE WHEN :percommessa THEN codice_commessa END AS codice_commessa,"
        "        sum(quantita_buoni) AS buoni, sum(quantita_scarti) AS scarto, sum(quantita_da_rilavorare) AS rilav,"
        "        tempo_standard AS t_std, sum(lordo) AS t_lordo,"
        "        sum(quantita_buoni) * tempo_standard / 60 AS t_buoni,"
        "        sum(quantita_scarti) * tempo_standard / 60 AS t_scarto,"
        "        sum(quantita_da_rilavorare) * tempo_standard / 60 AS t_rilav, sum(netto) AS t_netto,"
        "        NULL::float8 AS t_pz_lordo, NULL::float8 AS t_reale, NULL::float8 AS t_microf,"
        "        NULL::float8 AS \"D_scarti\", NULL::float8 AS \"D_rilav\", NULL::float8 AS \"D_microf\","
        "        NULL::float8 AS pz_ora"
        "   FROM l GROUP BY 1, 2, tempo_standard ORDER BY 1, 2, tempo_standard",
        {{"risorsa", risorsa}, {"dal", dal}, {"al", al}, {"perarticolo", perArticolo},
         {"percommessa", perCommessa}, {"articoli", articoli}, {"commesse", commesse}});
    // The typed NULL columns of the query are placeholders that this loop fills in place.
    for (int i = 0; i < r.rowCount(); ++i) calcolaRiga(r, i);
    return r;
}

// nearbyint follows the current rounding mode, by default halves to even; std::round would move
// halves away from zero. For 0.7 minutes the result is 85.71.
QVariant pezziOra(double tPzLordo) {
    if (tPzLordo == 0) return {};
    return std::nearbyint(60 / tPzLordo * 100) / 100;
}

// Totals are hours, per-piece figures minutes. Take 120 good pieces at 0.5 minutes with t_scarto
// 0.1, t_rilav 0, t_netto 1.5 and t_lordo 2: t_microf is 1.5 - 1.1 = 0.4, t_pz_lordo 1, t_reale
// 0.75, D_scarti 0.05, D_microf 0.2 and pz_ora 60. The standard time plus the three D columns
// gives t_reale again: 0.5 + 0.05 + 0 + 0.2.
void calcolaRiga(RowSet& p, int r) {
    // A null here comes from a missing standard time or quantity; the calculated columns then stay
    // null instead of showing misleading zeros.
    if (p.value(r, "t_buoni").isNull() || p.value(r, "t_scarto").isNull() || p.value(r, "t_rilav").isNull()) return;
    auto num = [&](const char* c) { return p.value(r, c).isNull() ? 0.0 : Campo(p.value(r, c)).asFloat(); };
    const double buoni = num("buoni"), lordo = num("t_lordo"), netto = num("t_netto");
    const double tb = num("t_buoni"), ts = num("t_scarto"), tr = num("t_rilav");
    // Held at 0 when the pieces at standard time need more than the net hours; the D columns then
    // no longer add up to t_reale.
    const double microf = std::max(netto - (tb + ts + tr), 0.0);
    // Guards every division by `buoni`. Without good pieces the per-piece columns are 0 and pz_ora
    // is empty, but t_microf is still set.
    const bool pezzi = buoni > 0;
    const double pzLordo = pezzi ? lordo / buoni * 60 : 0;
    p.setValue(r, "t_pz_lordo", pzLordo);
    p.setValue(r, "t_reale", pezzi ? netto / buoni * 60 : 0);
    p.setValue(r, "t_microf", microf);
    p.setValue(r, "D_scarti", pezzi ? ts / buoni * 60 : 0);
    p.setValue(r, "D_rilav", pezzi ? tr / buoni * 60 : 0);
    p.setValue(r, "D_microf", pezzi ? microf / buoni * 60 : 0);
    p.setValue(r, "pz_ora", pezzi ? pezziOra(pzLordo) : QVariant());
}

// Covers the columns of both leggiLavorazioni and leggiSospensioni; a column added to either query
// shows its raw name until it gets an entry here.
QString didascalia(const QString& campo) {
    static const QHash<QString, QString> didascalie{
        {"id_lavorazione", "ID Lavorazione"},
        {"data_ora_inizio", "Data Ora Inizio"},
        {"data_ora_fine", "Data Ora Fine"},
        {"codice_bolla_lavoro", "Bolla di Lavoro"},
        {"periodo", "Durata (ore)"},
        {"codice_risorsa_tecnologica", "Risorsa Tecnologica"},
        {"id_turno_aziendale", "ID Turno"},
        {"descrizione_turno_aziendale", "Turno"},
        {"codice_commessa", "Cod.Commessa"},
        {"index", "Linea"},
        {"codice_sospensione", "Codice Sospensione"},
        {"descrizione_sospensione", "Descrizione Sospensione"}};
    return didascalie.value(campo, campo);
}

// Lines follow the column order of the SELECT, so reordering a query reorders this text. A row
// index outside the set gives an empty text.
QString testoRiga(const RowSet& righe, int riga) {
    if (riga < 0 || riga >= righe.rowCount()) return {};
    QStringList testo;
    for (int c = 0; c < righe.columnCount(); ++c)
        testo << didascalia(righe.columnName(c)) + ": " + Campo(righe.value(riga, c)).asString();
    return testo.join("\n");
}

// The limit is strict: 10 days and 23 hours give true, exactly 11 days false.
bool vediTurni(const QDateTime& inizio, const QDateTime& fine) {
    return inizio.secsTo(fine) < 11 * 86400;
}

// Both days are included, unlike the midnight bound on work records; a day missing from the
// calendar simply has no row.
RowSet leggiCalendario(Connection& db, const QDate& dal, const QDate& al) {
    return db.query("SELECT data_di_lavoro, id_categoria FROM calendario_aziendale"
                    " WHERE data_di_lavoro BETWEEN :dal AND :al ORDER BY data_di_lavoro",
                    {{"dal", dal}, {"al", al}});
}

// A shift whose `inizio` is not before its `fine` runs past midnight, the same reading as the
// shift join in leggiLavorazioni.
RowSet leggiTurni(Connection& db) {
    return db.query("SELECT id_turno_aziendale, descrizione_turno_aziendale, ora_inizio_turno::time AS inizio,"
                    " ora_fine_turno::time AS fine FROM turni_aziendali ORDER BY id_turno_aziendale");
}

}  // namespace lavorazioniRisorsa
