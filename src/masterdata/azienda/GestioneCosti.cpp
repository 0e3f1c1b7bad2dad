/*
 * Costs articles and job orders in bulk by reading a work list and then sending the server one
 * statement per item. The two runs that take a Periodo check it first and turn it into an SQL
 * condition, put into their query through the macro intervallo_date. Progress, item errors and the
 * stop request pass through the callbacks of Avanzamento. The standard and job-order runs report a
 * failing item and go on, while the forecast and actual-cost runs let the exception out. Only
 * valorizzaConsuntivo opens a unit of work.
 */
#include "masterdata/azienda/GestioneCosti.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include <cmath>

namespace gestioneCosti {

namespace {

// Calls a callback only when it is set, since calling an empty std::function throws. The values
// form a pack of their own, so an argument only has to convert to the callback's parameter type,
// not match it exactly.
template <class... Argomenti, class... Valori>
void costiAvvisa(const std::function<void(Argomenti...)>& f, Valori&&... valori) {
    if (f) f(std::forward<Valori>(valori)...);
}

// Without a `fermato` callback a run cannot be stopped.
bool costiFermato(const Avanzamento& a) { return a.fermato && a.fermato(); }

QDateTime costiAdesso(const Avanzamento& a) { return a.adesso ? a.adesso() : QDateTime::currentDateTime(); }

// data_avvio has no table alias here or in the two interval functions, so a query that takes the
// condition must find just one column of that name among its joined tables.
FrammentoSql costiAnno(int annoEsercizio) {
    return "date_part('year', data_avvio) = " + FrammentoSql::valore(annoEsercizio);
}

// Each item of a run: its progress after it, then the window's events.
void costiDopoElemento(const Avanzamento& a, int fatti, int totale) {
    costiAvvisa(a.percentuale, percentuale(fatti, totale));
    costiAvvisa(a.elaboraEventi);
}

}  // namespace

// In fiscal-year mode the two dates are ignored and may be unset. Otherwise both are required, and
// the same day in both is a valid one-day range.
void validaPeriodo(const Periodo& periodo) {
    if (periodo.annoEsercizio) return;
    if (!periodo.dal.isValid() || !periodo.al.isValid())
        throw EKvaValidation("Errore: Indicare le date iniziale e finale delle commesse");
    if (periodo.dal > periodo.al)
        throw EKvaValidation("Errore: La data iniziale delle commesse è successiva alla data finale");
}

// With 1 March to 31 March the condition is BETWEEN 1 March AND 1 April: a start at 00:00 on 1
// April is in, one at 00:01 is out.
FrammentoSql intervalloCommesse(const Periodo& periodo, int annoEsercizio) {
    if (periodo.annoEsercizio) return costiAnno(annoEsercizio);
    return "data_avvio BETWEEN " + FrammentoSql::valore(periodo.dal) + " AND " +
           FrammentoSql::valore(periodo.al.addDays(1));
}

// The upper bound is exclusive here: for a range ending on 31 March, a start at 23:59 that day is
// in and one at 00:00 on 1 April is out.
FrammentoSql intervalloConsuntivo(const Periodo& periodo, int annoEsercizio) {
    if (periodo.annoEsercizio) return costiAnno(annoEsercizio);
    // data_avvio carries the time of day: a job order started in the
    // afternoon of the last day belongs to the range too.
    return "data_avvio >= " + FrammentoSql::valore(periodo.dal) + " AND data_avvio < " +
           FrammentoSql::valore(periodo.al.addDays(1));
}

// The WHERE drops rows whose genera_distinta is null as well as false. The left join to
// distinta_base keeps an article that has no row there, so it is still part of the work list and
// of the progress total.
RowSet articoliConDistinta(Connection& db) {
    return db.query("SELECT id_distinta, codice_articolo, revisione_articolo, codice_classe_articolo"
                    "  FROM articoli"
                    "  LEFT JOIN classi_articolo USING (codice_classe_articolo)"
                    "  LEFT JOIN distinta_base USING (codice_articolo)"
                    " WHERE genera_distinta"
                    " ORDER BY codice_articolo, revisione_articolo");
}

RowSet commesseDaValorizzare(Connection& db, const Periodo& periodo, int annoEsercizio) {
    TzMacroQuery q(&db);
    // DISTINCT keeps a job order with several level-0 links from being costed more than once.
    // data_avvio is selected because a DISTINCT query can sort only by columns it returns; the run
    // itself reads just codice_commessa.
    q.setSQL({"SELECT DISTINCT data_avvio, codice_commessa",
              "FROM commesse",
              "  JOIN legami_pianificazione using (codice_commessa)",
              "WHERE legami_pianificazione.livello_legame = 0 ",
              "  AND (%intervallo_date)",
              "  AND codice_commessa not in (SELECT codice_commessa FROM acq.commesse_non_valorizzabili)",
              "ORDER BY data_avvio, codice_commessa"});
    q.MacroByName("intervallo_date").setValore(intervalloCommesse(periodo, annoEsercizio));
    return q.Open();
}

int percentuale(int fatti, int totale) {
    if (totale <= 0) return 0;
    // The product is taken in 64 bits because fatti * 100 would overflow an int beyond about 21
    // million items. The division truncates: 7 of 12 gives 58, and 100 appears only when the last
    // item is done.
    return int(qint64(fatti) * 100 / totale);
}

QString stimaRimanente(int totale, int fatti, qint64 msTrascorsi, const QDateTime& adesso) {
    if (fatti < 6) return {};
    // Assumes the remaining items take the average time of those done. With 10 of 100 done in
    // 120000 ms, the average is 12000 ms and 90 items need 1080000 ms: 18 minutes, so a clock at
    // 10:00 gives 10:18.
    const double rimanenteMs = double(totale - fatti) * (double(msTrascorsi) / fatti);
    return QStringLiteral("Rimanente:") + QString::number(std::llround(rimanenteMs / 60000.0)) +
           QStringLiteral(" minuti, ") + QStringLiteral("Comp. Previsto per :") +
           adesso.addMSecs(qint64(rimanenteMs)).toString(QStringLiteral("hh:mm"));
}

QString rigaErrore(const std::exception& e) {
    // The server's primary message is preferred; a database error without one falls through to the
    // next cases, ending with the plain what() text.
    QString testo;
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e); db && !db->campi().primario.isEmpty())
        testo = db->campi().primario;
    else if (const auto* k = dynamic_cast<const EKvaError*>(&e))
        testo = k->messaggio();
    else
        testo = QString::fromUtf8(e.what());
    return QStringLiteral("ERRORE: ") + testo;
}

void valorizzaDistinteBase(Connection& db, const Avanzamento& a) {
    const RowSet articoli = articoliConDistinta(db);
    const int totale = articoli.rowCount();
    // The stop flag is read before each item, after costiDopoElemento has let the window handle
    // its events, so a stop takes effect between two articles and never in the middle of one.
    for (int i = 0; i < totale && !costiFermato(a); ++i) {
        try {
            db.exec("SELECT * FROM valorizza_distinta_standard(:codice_articolo,:revisione_articolo)",
                    {{"codice_articolo", articoli.at(i, "codice_articolo").asString()},
                     {"revisione_articolo", articoli.at(i, "revisione_articolo").asInteger()}});
        } catch (const EKvaError& e) {
            // Only EKvaError is turned into a line of the list; another kind of exception ends the
            // run. A failed article still counts as done in the progress.
            costiAvvisa(a.errore, rigaErrore(e));
        }
        costiDopoElemento(a, i + 1, totale);
    }
}

void valorizzaPrevisionale(Connection& db, const Avanzamento& a) {
    const RowSet articoli = articoliConDistinta(db);
    const int totale = articoli.rowCount();
    // No stop check and no event handling in this loop: the page is only redrawn between articles,
    // and the run ends after the last one or at the first exception.
    for (int i = 0; i < totale; ++i) {
        db.exec("SELECT * FROM valorizza_distinta_previsionale(:codice_articolo,:revisione_articolo)",
                {{"codice_articolo", articoli.at(i, "codice_articolo").asString()},
                 {"revisione_articolo", articoli.at(i, "revisione_articolo").asInteger()}});
        costiAvvisa(a.percentuale, percentuale(i + 1, totale));
        costiAvvisa(a.ridisegna);
    }
}

namespace {

void costiValorizzaCommessa(Connection& db, const QString& codice, const Avanzamento& a) {
    try {
        const RowSet costi =
            db.query("SELECT * FROM acq.calcolo_costi_commessa(:codice_commessa)", {{"codice_commessa", codice}});
        // The call can succeed and still yield no usable cost. No row, or a null costo_mo in the
        // first one, is reported as an error of this job order, and the run goes on.
        if (costi.isEmpty() || costi.at(0, "costo_mo").isNull())
            costiAvvisa(a.errore, QStringLiteral("ERRORE CALCOLO COMMESSA: ") + codice +
                                      QStringLiteral("VALORI COSTO NON RILEVABILI, CONTROLLARE LAVORAZIONI"));
    } catch (const EKvaError& e) {
        costiAvvisa(a.errore, rigaErrore(e));
    }
}

}  // namespace

bool valorizzaCommesse(Connection& db, const Periodo& periodo, const Avanzamento& a) {
    validaPeriodo(periodo);
    const RowSet commesse = commesseDaValorizzare(db, periodo, KvaDBUtils::GetAnnoEsercizio(db));
    const int totale = commesse.rowCount();
    // Taken after the list has been read, so the time of that query does not weigh on the average
    // per job order.
    const QDateTime inizio = costiAdesso(a);
    for (int i = 0; i < totale; ++i) {
        const QString codice = commesse.at(i, "codice_commessa").asString();
        costiAvvisa(a.commessa, codice);
        costiAvvisa(a.ridisegna);
        costiValorizzaCommessa(db, codice, a);
        costiAvvisa(a.elaboraEventi);
        // Checked right after the events are handled, so a click made during this job order counts
        // at once. The "-" replaces the last estimate on the page. A stop during the last job
        // order also returns false and skips the purchase update.
        if (costiFermato(a)) {
            costiAvvisa(a.informazione, QStringLiteral("-"));
            return false;
        }
        costiAvvisa(a.percentuale, percentuale(i + 1, totale));
        const QDateTime adesso = costiAdesso(a);
        const QString stima = stimaRimanente(totale, i + 1, inizio.msecsTo(adesso), adesso);
        if (!stima.isEmpty()) costiAvvisa(a.informazione, stima);
    }
    // Reached only when the whole list has been worked through. It is not limited to the articles
    // of the period: every cost row with a match in articoli_ultimi_acquisti is updated.
    db.exec("UPDATE costi_x_articolo"
            "   SET costo_ultimo_mp = a.costo_ultimo_mp"
            "  FROM articoli_ultimi_acquisti a"
            " WHERE costi_x_articolo.codice_articolo = a.codice_articolo");
    costiAvvisa(a.informazione, QStringLiteral("Complelato alle ") + costiAdesso(a).toString(QStringLiteral("hh:mm")));
    return true;
}

namespace {

// The actual costs of one article: per job order of the period the sums of
// its significant tickets' unit costs, averaged over the job orders; an
// article without job orders gets zeros.
TzMacroQuery costiQueryConsuntivo(Connection& db, const Periodo& periodo, int annoEsercizio) {
    TzMacroQuery q(&db);
    // The outer averages have no GROUP BY, so they return one row even when no ticket matches;
    // that row lets the update run and coalesce write the zeros. Tickets are summed per job order
    // first: tickets of 4 and 6 in one and 20 in another give (10 + 20) / 2 = 15, not 30 / 3 = 10.
    // IS NOT TRUE also keeps tickets whose flag is null.
    q.setSQL({"UPDATE costi_x_articolo",
              "   SET costo_consuntivo_ohf = coalesce(m.costo_ohf, 0),",
              "       costo_consuntivo_ohv = coalesce(m.costo_ohv, 0),",
              "       costo_consuntivo_mo = coalesce(m.costo_mo, 0),",
              "       costo_consuntivo_mp = coalesce(m.costo_mp, 0)",
              "  FROM (SELECT avg(s.costo_mp) AS costo_mp, avg(s.costo_mo) AS costo_mo,",
              "               avg(s.costo_ohv) AS costo_ohv, avg(s.costo_ohf) AS costo_ohf",
              "          FROM (SELECT c.codice_commessa,",
              "                       sum(b.costo_mp_unitario) AS costo_mp, sum(b.costo_mo_unitario) AS costo_mo,",
              "                       sum(b.costo_ohv_unitario) AS costo_ohv, sum(b.costo_ohf_unitario) AS costo_ohf",
              "                  FROM commesse c",
              "                  JOIN bolle_di_lavoro b ON b.codice_commessa = c.codice_commessa",
              "                 WHERE c.codice_articolo = :codice_articolo",
              "                   AND b.rilevazione_tempi_non_significativa IS NOT TRUE",
              "                   AND (%intervallo_date)",
              "                 GROUP BY c.codice_commessa) s) m",
              " WHERE costi_x_articolo.codice_articolo = :codice_articolo"});
    // The period is fixed once for the whole run; only the parameter codice_articolo changes from
    // one execution to the next.
    q.MacroByName("intervallo_date").setValore(intervalloConsuntivo(periodo, annoEsercizio));
    return q;
}

// The material actual cost of every article bought in the fiscal year: the
// average net price of its priced incoming lines (no discount counts as
// none).
void costiAcquistiConsuntivo(Connection& db, int annoEsercizio) {
    db.exec("UPDATE costi_x_articolo"
            "   SET costo_consuntivo_mp = a.costo_mp"
            "  FROM (SELECT r.codice_articolo,"
            "               avg(calcola_sconto_cascata(r.prezzo_unitario, r.sconto1, 0, 0, 0)) AS costo_mp"
            "          FROM ddt_ingresso_righe r"
            "          JOIN ddt_ingresso d ON d.id_ddt_ingresso = r.id_ddt_ingresso"
            "         WHERE date_part('year', d.data_ricevimento) = :anno_esercizio"
            "           AND r.prezzo_unitario > 0"
            "         GROUP BY r.codice_articolo) a"
            " WHERE costi_x_articolo.codice_articolo = a.codice_articolo",
            {{"anno_esercizio", annoEsercizio}});
}

}  // namespace

void valorizzaConsuntivo(Connection& db, const Periodo& periodo, const Avanzamento& a) {
    validaPeriodo(periodo);
    // Opened before the first update, so an exception in the loop or in the purchase update leaves
    // before commit() and no article keeps a partial result.
    UnitOfWork uow(db);
    const int anno = KvaDBUtils::GetAnnoEsercizio(db);
    const RowSet articoli = articoliConDistinta(db);
    TzMacroQuery q = costiQueryConsuntivo(db, periodo, anno);
    const int totale = articoli.rowCount();
    for (int i = 0; i < totale && !costiFermato(a); ++i) {
        q.setParametro("codice_articolo", articoli.at(i, "codice_articolo").asString());
        q.ExecSQL();
        costiDopoElemento(a, i + 1, totale);
    }
    // Must follow the loop, which writes costo_consuntivo_mp too and would overwrite the purchase
    // price. Articles without priced purchases in the year keep the value from their job orders.
    // After a stop, the articles already costed are committed as well.
    costiAcquistiConsuntivo(db, anno);
    uow.commit();
}

}  // namespace gestioneCosti
