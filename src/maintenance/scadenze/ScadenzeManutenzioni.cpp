/*
 * Works out which maintenance job orders fall in a period, what state each is in, and which
 * machines and spare parts belong to it. A period, preset or entered by hand, becomes time bounds
 * through limiti(); leggi() feeds those bounds and the other filters to one query, then passes
 * each row through stato() and legenda() to fill a column that SQL returns empty. The two detail
 * queries stand apart from the list: one starts from an article code, the other from a job order
 * code. The functions share no state, and the current day and time come in as arguments.
 */
#include "maintenance/scadenze/ScadenzeManutenzioni.h"
#include "db/Connection.h"

namespace scadenzeManutenzioni {

// Closed wins over launched, and both win over the dates, so a closed order is never shown as
// overdue.
Stato stato(bool chiusa, bool lanciata, const QDateTime& avvioPrevisto, int giorniPreavviso, const QDateTime& adesso) {
    if (chiusa) return Stato::Chiusa;
    if (lanciata) return Stato::Lanciata;
    // The notice is an exact span of seconds, limit included: with 3 days of notice and a start on
    // 10 June at 08:00, the warning begins on 7 June at 08:00. The product is widened to qint64
    // because a large number of days would overflow an int.
    const bool warning = adesso.secsTo(avvioPrevisto) <= qint64(giorniPreavviso) * 86400;
    if (!warning) return Stato::InProgramma;
    // Only calendar days count here. An order planned for 08:00 today is still "in scadenza" at
    // 15:00 and becomes "scaduta" at midnight.
    return avvioPrevisto.date() < adesso.date() ? Stato::Scaduta : Stato::InScadenza;
}

// leggi() writes these texts into the "stato" column, so changing one changes the data of the
// list.
QString legenda(Stato s) {
    switch (s) {
    case Stato::Chiusa: return QStringLiteral("Manut. Chiusa");
    case Stato::Lanciata: return QStringLiteral("Manut. Lanciata");
    case Stato::InProgramma: return QStringLiteral("Manut. in Programma");
    case Stato::InScadenza: return QStringLiteral("Manut.in Scadenza");
    case Stato::Scaduta: return QStringLiteral("Manut. Scaduta");
    }
    // Reached only by a value outside the enum; a new state needs its own case here and in
    // stile().
    return {};
}

QString stile(Stato s) {
    switch (s) {
    case Stato::Chiusa: return QStringLiteral("cxStyleRigaAnnullata");
    case Stato::Lanciata: return QStringLiteral("cxStyleRigaTotalmenteIngressata");
    case Stato::InProgramma: return QStringLiteral("cxStyleFornitorePrincipale");
    case Stato::InScadenza: return QStringLiteral("cxStyleRigaDaStampare");
    case Stato::Scaduta: return QStringLiteral("cxStyleMovimentiMagazzinoPositivi");
    }
    return {};
}

Periodo trimestreAttuale(const QDate& oggi) {
    // Integer division drops the position within the quarter: August gives (8 - 1) / 3 * 3 + 1 =
    // 7, so the period runs from 1 July to 30 September.
    const int primo = (oggi.month() - 1) / 3 * 3 + 1;
    const QDate inizio(oggi.year(), primo, 1);
    return {inizio, inizio.addMonths(3).addDays(-1)};
}

Periodo meseAttuale(const QDate& oggi) {
    const QDate inizio(oggi.year(), oggi.month(), 1);
    // Unlike the quarter, which ends on its last day, this ends on the first of the next month:
    // any day in December 2024 gives 1 December 2024 to 1 January 2025.
    return {inizio, inizio.addMonths(1)};
}

Limiti limiti(const Periodo& p, const QDate& oggi) {
    const auto mezzanotte = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
    // Has to come before the two-day case, where equal days would shrink to the single instant of
    // midnight.
    if (p.dal.isValid() && (!p.al.isValid() || p.dal == p.al)) return {mezzanotte(p.dal), mezzanotte(p.dal.addDays(1))};
    // The flag makes the upper midnight itself match: 1 to 30 September admits a start on the 30th
    // at 00:00, but not one at 00:01.
    if (p.dal.isValid()) return {mezzanotte(p.dal), mezzanotte(p.al), true};
    if (p.al.isValid()) return {};
    return {mezzanotte(oggi), {}};
}

// `oggi` drives the SQL filters and `adesso` the state texts, so both should describe the same day
// or the two can disagree.
RowSet leggi(Connection& db, const Filtri& f, const QDate& oggi, const QDateTime& adesso) {
    const Limiti l = limiti(f.periodo, oggi);
    // "TT" becomes an empty string, which the query treats as no area filter. With a real area,
    // machines that have no area drop out despite the LEFT JOIN.
    const QString area = f.area == "TT" ? QString() : f.area;
    // An article may be tied to several machines; DISTINCT ON keeps one row per order, the one
    // with the lowest machine code, and relies on the ORDER BY starting with the order code. The
    // flags narrow the list together: "lanciate" alone leaves out closed orders, with "chiuse" it
    // returns those both launched and closed, and "scadute" with "chiuse" returns nothing.
    RowSet r = db.query(
        "SELECT DISTINCT ON (c.codice_commessa) c.codice_commessa, c.descrizione_commessa, c.codice_articolo,"
        "       c.revisione_articolo, a.descrizione_articolo, t.codice_risorsa_tecnologica,"
        "       t.descrizione_risorsa_tecnologica, r.nome_area, c.data_avvio_previsto, c.data_chiusura_prevista,"
        "       c.data_avvio, c.data_chiusura, c.chiusa,"
        "       concat_ws(' ', o.cognome_operatore, o.nome_operatore) AS cognome_nome,"
        "       COALESCE((SELECT min(op.cognome_operatore) FROM bolle_di_lavoro b"
        "                   JOIN lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "                   JOIN risorse_x_lavorazioni x ON x.id_lavorazione = l.id_lavorazione"
        "                   JOIN operatori op ON op.id_operatore = x.id_operatore"
        "                  WHERE b.codice_commessa = c.codice_commessa),"
        "                CASE WHEN c.chiusa THEN o.cognome_operatore END) AS operatore_chiusura,"
        "       COALESCE(m.giorni_preavviso, 0) AS giorni_preavviso,"
        "       EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)"
        "           AS commessa_lanciata,"
        "       CAST(NULL AS text) AS stato"
        "  FROM commesse c"
        "  JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = c.codice_articolo"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
        "  JOIN operatori o ON o.id_operatore = m.id_operatore"
        "  LEFT JOIN aree r ON r.codice_area = t.codice_area"
        " WHERE (COALESCE(:area, '') = '' OR r.codice_area = :area)"
        "   AND (COALESCE(:risorsa, '') = '' OR t.codice_risorsa_tecnologica = :risorsa)"
        "   AND (NOT :chiuse OR c.chiusa)"
        "   AND (NOT :lanciate OR (EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)"
        "                          AND (:chiuse OR NOT c.chiusa)))"
        "   AND (NOT :scadute OR (c.data_avvio_previsto < CAST(:oggi AS date) AND NOT c.chiusa))"
        "   AND (NOT :inlavorazione OR EXISTS (SELECT 1 FROM bolle_di_lavoro b"
        "          JOIN lavorazioni_in_corso w ON w.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "         WHERE b.codice_commessa = c.codice_commessa))"
        "   AND (CAST(:da AS timestamp) IS NULL OR c.data_avvio_previsto >= CAST(:da AS timestamp))"
        "   AND (CAST(:a AS timestamp) IS NULL OR c.data_avvio_previsto < CAST(:a AS timestamp)"
        "        OR (:inclusoa AND c.data_avvio_previsto = CAST(:a AS timestamp)))"
        " ORDER BY c.codice_commessa, t.codice_risorsa_tecnologica",
        {{"area", area},
         {"risorsa", f.risorsa},
         {"chiuse", f.chiuse},
         {"lanciate", f.lanciate},
         {"scadute", f.scadute},
         {"inlavorazione", f.inLavorazione},
         {"oggi", oggi},
         {"da", l.da},
         {"a", l.a},
         {"inclusoa", l.inclusoA}});
    // The state depends on the notice days and the exact time, so it is computed here from columns
    // the SELECT must keep supplying. A missing notice arrives as 0, which starts the warning at
    // the planned time.
    for (int i = 0; i < r.rowCount(); ++i)
        r.setValue(i, "stato",
                   legenda(stato(r.at(i, "chiusa").asBoolean(), r.at(i, "commessa_lanciata").asBoolean(),
                                 r.at(i, "data_avvio_previsto").asDateTime(), r.at(i, "giorni_preavviso").asInteger(),
                                 adesso)));
    r.commitUpdates();
    return r;
}

// Takes the article code, not the order code. Machines without an area stay in the result with an
// empty area name.
RowSet risorse(Connection& db, const QString& articolo) {
    return db.query("SELECT t.codice_risorsa_tecnologica, t.descrizione_risorsa_tecnologica, r.nome_area"
                    "  FROM manutenzioni_x_risorse_tecnologiche m"
                    "  JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
                    "  LEFT JOIN aree r ON r.codice_area = t.codice_area"
                    " WHERE m.codice_articolo = :a ORDER BY 1",
                    {{"a", articolo}});
}

RowSet ricambi(Connection& db, const QString& codiceCommessa) {
    // The first half takes the order's 'IC' rows from aggiungisaldo, run for the planned start
    // day, and flips their sign: -4 is returned as 4. The second adds the order's own article list
    // only when it is closed, with 0 as the later balance and availability summed from stock
    // movements, matching a missing revision with -1. UNION ALL removes no duplicates, and both
    // halves must keep the same column order, since the names come from the first.
    return db.query(
        "WITH c AS (SELECT * FROM commesse WHERE codice_commessa = :c),"
        "     s AS (SELECT s.* FROM c, aggiungisaldo(CAST(CAST(c.data_avvio_previsto AS date) AS timestamp),"
        "                                              CAST(CAST(c.data_avvio_previsto AS date) AS timestamp)) s)"
        " SELECT i.codice_articolo, a.descrizione_articolo,"
        "        CASE WHEN i.revisione_articolo >= 0 THEN i.revisione_articolo END AS revisione,"
        "        -i.quantita AS quantita, i.saldo AS saldo_al,"
        "        (SELECT sum(d.quantita) FROM s d WHERE d.codice_articolo = i.codice_articolo AND d.causale = 'DM')"
        "            AS saldo_attuale,"
        "        (SELECT f.lead_time FROM articoli_x_fornitore f"
        "          WHERE f.codice_articolo = i.codice_articolo AND f.principale LIMIT 1) AS lead_time"
        "   FROM s i JOIN articoli a ON a.codice_articolo = i.codice_articolo"
        "  WHERE i.causale = 'IC' AND i.riferimento = :c"
        " UNION ALL"
        " SELECT x.codice_articolo, a.descrizione_articolo,"
        "        CASE WHEN x.revisione_articolo >= 0 THEN x.revisione_articolo END, x.quantita, 0,"
        "        (SELECT sum(mm.quantita_movimento) FROM ONLY movimenti_magazzino mm"
        "           JOIN magazzini g ON g.codice_magazzino = mm.codice_magazzino"
        "          WHERE mm.codice_articolo = x.codice_articolo"
        "            AND COALESCE(mm.revisione_articolo, -1) = COALESCE(x.revisione_articolo, -1)"
        "            AND NOT COALESCE(g.magazzino_attesa_controllo, false)"
        "            AND NOT COALESCE(g.magazzino_zona_franca, false)"
        "            AND (NOT COALESCE(g.magazzino_working_progress, false) OR mm.codice_commessa IS NULL)),"
        "        (SELECT f.lead_time FROM articoli_x_fornitore f"
        "          WHERE f.codice_articolo = x.codice_articolo AND f.principale LIMIT 1)"
        "   FROM c JOIN articoli_x_commessa x ON x.codice_commessa = c.codice_commessa"
        "   JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        "  WHERE c.chiusa"
        " ORDER BY 1",
        {{"c", codiceCommessa}});
}

}  // namespace scadenzeManutenzioni
