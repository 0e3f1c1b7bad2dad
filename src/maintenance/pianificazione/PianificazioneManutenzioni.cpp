/*
 * Plans the job orders of periodic maintenances over a range of dates, and lists, creates,
 * changes, deletes and launches them. Generation runs from ElaboraManutenzioniSelezionate through
 * generaCommesse, which cuts the selection into blocks, to pmGeneraBlocco, which in one unit of
 * work locks, clears the replaceable orders, reads the rules, picks the dates and inserts. A map
 * of PmManutenzione keyed by id_distinta carries the data between those steps. The commands that
 * write lock their rows first and decide on what they read afterwards, so the order of their
 * statements matters.
 */
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace pianificazioneManutenzioni {

namespace {

// Ties to even, as the periodicity's value is rounded.
int pmArrotonda(double v) { return int(std::nearbyint(v)); }

// Turns the ids into the list form in which they are bound to an array parameter such as
// ANY(:ids).
QVariantList pmInteri(const QList<int>& valori) {
    QVariantList l;
    for (int v : valori) l << v;
    return l;
}

// The result passed in must have a codice_commessa column; the order of its rows is kept.
QStringList pmCodici(const RowSet& r) {
    QStringList l;
    for (int i = 0; i < r.rowCount(); ++i) l << r.at(i, "codice_commessa").asString();
    return l;
}

// Each listed job order locked through its kind's guard (`blocca`, or
// `bloccaPerSalvare` / `bloccaPerEliminare` for the list's save and delete),
// in code order so that two stations locking overlapping lists never wait on
// each other crosswise, and refused when it is gone or its row changed since
// the list read it. What the caller decides on is read after this, by
// statements of its own.
using BloccoCommessa = GuardiaDocumento (TipoDocumento::*)(Connection&, const QVariant&, const QVariant&) const;
QStringList pmBloccaCommesse(Connection& db, QList<CommessaLetta> commesse,
                             BloccoCommessa blocco = &TipoDocumento::blocca) {
    // The list is taken by value, so the caller's own order stays as it was. The comparison is by
    // text, with "10" before "9"; what counts is that all callers of this function lock in the
    // same order. The locks have to outlast this call, so it needs the caller's open unit of work.
    std::sort(commesse.begin(), commesse.end(),
              [](const CommessaLetta& a, const CommessaLetta& b) { return a.codice < b.codice; });
    QStringList codici;
    for (const CommessaLetta& c : commesse) {
        (commesseManutenzione::TipoCommessaManutenzione.*blocco)(db, QVariant(c.codice), c.versione);
        codici << c.codice;
    }
    return codici;
}

// Activities and articles go before the job orders they name. The caller must have locked the
// orders, left out the launched ones and opened the unit of work, since nothing is checked here.
void pmEliminaCommesse(Connection& db, const QStringList& codici) {
    if (codici.isEmpty()) return;
    const Params p{{"codici", codici}};
    db.exec("DELETE FROM attivita_x_commessa WHERE codice_commessa = ANY(:codici)", p);
    db.exec("DELETE FROM articoli_x_commessa WHERE codice_commessa = ANY(:codici)", p);
    db.exec("DELETE FROM commesse WHERE codice_commessa = ANY(:codici)", p);
}

// How the commands that write a maintenance's job orders (the generation,
// the manual creation) start: its bill-of-materials revision locked.
GuardiaDocumento bloccaManutenzione(Connection& db, int idDistinta) {
    return GuardiaDocumento::blocca(
        db, "SELECT codice_articolo, revisione_articolo FROM distinta_base WHERE id_distinta = :id FOR UPDATE",
        {{"id", idDistinta}});
}

}  // namespace

// The link rows of a maintenance carry the same periodicity, so one is enough; ordering by machine
// makes the choice repeatable. Without link rows the default Periodicita is returned.
Periodicita leggiPeriodicita(Connection& db, const QString& articolo) {
    const RowSet r = db.query("SELECT codice_unita_misura, valore FROM manutenzioni_x_risorse_tecnologiche"
                              " WHERE codice_articolo = :a ORDER BY codice_risorsa_tecnologica LIMIT 1",
                              {{"a", articolo}});
    if (r.isEmpty()) return {};
    return {r.at(0, "codice_unita_misura").asString(), r.at(0, "valore").asFloat()};
}

// Returns the start day and then one day per step, up to midnight at the beginning of `fine`. The
// start's time of day counts: every 5 days from 10 January 14:00 to 20 January gives the 10th and
// the 15th, because 14:00 on the 20th is past the limit. From midnight on the 10th, the 20th is
// included. An unknown unit gives no dates.
QList<QDate> CalcolaDateInizioCommesse(const Periodicita& p, const QDateTime& inizio, const QDate& fine) {
    QList<QDate> date;
    // Ties go to the even number, so 2.5 becomes 2 and 3.5 becomes 4.
    const int v = pmArrotonda(p.valore);
    const QDateTime limite(fine, QTime(0, 0));
    QDateTime d = inizio;
    if (p.unita == "MES") {
        // A value that rounds to 0, such as 0.5, would never move the date forward and the loop
        // would not end.
        if (v < 1) return date;
        while (d <= limite) {
            date << d.date();
            if (d == limite) break;
            // Each step starts from the previous date, and addMonths falls back to the last day of
            // a shorter month. Monthly from 31 January 2023 gives 28 February and then 28 March.
            d = d.addMonths(v);
        }
    } else if (p.unita == "GIO") {
        if (v < 1) return date;
        for (; d <= limite; d = d.addDays(v)) date << d.date();
    } else if (p.unita == "ORE") {
        // Hours become whole days: up to 24 give one day, 48 give two, and 100 give four because
        // the remainder is dropped. The step is at least 1, so this loop ends without the check
        // the other units need.
        const int passo = v <= 24 ? 1 : v / 24;
        for (; d <= limite; d = d.addDays(passo)) date << d.date();
    }
    return date;
}

// Half a period in days, with a month counted as 30 and the fraction cut off: 1 month gives 15, 7
// days give 3.
int GetMezzoPeriodo(const Periodicita& p) {
    const double b = p.unita == "MES" ? p.valore * 30 : p.valore;
    return int(std::trunc(b / 2));
}

// Compares days and ignores the time of the start; both ends belong to the range. With 15 March
// and a half period of 3, starts from 12 to 18 March are inside.
bool nelMezzoPeriodo(const QDateTime& avvio, const QDate& data, int mezzo) {
    const QDate giorno = avvio.date();
    return giorno >= data.addDays(-mezzo) && giorno <= data.addDays(mezzo);
}

namespace {

// The phases' minutes once per linked machine that exists, in whole seconds
// (ties to even).
qint64 pmDurata(const Decimal& minuti, int macchine) {
    // Phases of 30 minutes on 2 machines give 3600 seconds. With no machine the duration is 0. The
    // product stays decimal until the one rounding at the end.
    return (minuti * Decimal(macchine) * Decimal(60)).roundHalfEven(0).toLongLong();
}

// What the generation of one maintenance works from, read under its lock.
struct PmManutenzione {
    // Filled in stages: pmBloccaBlocco sets article and revision, pmLeggiRegole the periodicity
    // and duration, pmLeggiBlocco the starts. pmDateNuove then adds the dates it keeps to giorni.
    QString articolo;
    int revisione = 0;
    Periodicita periodicita;
    // Whole seconds, as pmDurata returns them.
    qint64 durata = 0;
    QDateTime ultimoAvvio;     // latest actual start of its job orders
    std::multiset<int> giorni; // days (Julian) of their planned starts
};

// The maintenances of a block, locked in id order (two stations locking
// overlapping blocks never wait on each other crosswise): one gone refuses
// the block. Then the job orders still to come and never launched give way
// to the new plan: locked first, then asked for tickets by a statement of
// their own, so one launched by another station while the lock was awaited
// is kept.
std::map<int, PmManutenzione> pmBloccaBlocco(Connection& db, const QList<int>& ids, const QDateTime& adesso) {
    // One maintenance through the document guard; a block by one statement
    // (the guard holds one row).
    const RowSet bloccate =
        ids.size() == 1 ? bloccaManutenzione(db, ids.first()).stato()
                        : db.query("SELECT id_distinta, codice_articolo, revisione_articolo FROM distinta_base"
                                   " WHERE id_distinta = ANY(:ids) ORDER BY id_distinta FOR UPDATE",
                                   {{"ids", pmInteri(ids)}});
    // Fewer rows than ids means that a bill of materials is gone. The same id twice would also
    // fail this test, which is why pmBlocchi keeps the ids of a block distinct.
    if (bloccate.rowCount() != ids.size()) throw ERecordModificato();
    std::map<int, PmManutenzione> m;
    for (int i = 0; i < bloccate.rowCount(); ++i) {
        // The guard's statement for a single maintenance does not select id_distinta, so the key
        // then comes from the request.
        PmManutenzione& x = m[ids.size() == 1 ? ids.first() : bloccate.at(i, "id_distinta").asInteger()];
        x.articolo = bloccate.at(i, "codice_articolo").asString();
        x.revisione = bloccate.at(i, "revisione_articolo").asInteger();
    }
    // A job order names its bill of materials by article and revision, so orders of other
    // revisions are left alone. FOR UPDATE OF c locks the job orders without locking the joined
    // rows too.
    const QStringList future = pmCodici(db.query("SELECT c.codice_commessa FROM commesse c"
                                                 "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
                                                 "                      AND d.revisione_articolo = c.revisione_articolo"
                                                 " WHERE d.id_distinta = ANY(:ids) AND c.data_avvio_previsto >= :adesso"
                                                 " ORDER BY c.codice_commessa FOR UPDATE OF c",
                                                 {{"ids", pmInteri(ids)}, {"adesso", adesso}}));
    if (!future.isEmpty())
        pmEliminaCommesse(db, pmCodici(db.query(
                                  "SELECT c.codice_commessa FROM commesse c WHERE c.codice_commessa = ANY(:codici)"
                                  "   AND NOT EXISTS (SELECT 1 FROM bolle_di_lavoro b"
                                  "                    WHERE b.codice_commessa = c.codice_commessa)",
                                  {{"codici", future}})));
    return m;
}

// Periodicity (the first link row by machine) and duration of every
// maintenance of the block, by one statement.
void pmLeggiRegole(Connection& db, const QList<int>& ids, std::map<int, PmManutenzione>& m) {
    const Params chiave{{"ids", pmInteri(ids)}};
    // Periodicity, phase minutes and machine count are each reduced to one row per maintenance
    // before they are joined; joined directly, three link rows would triple the minutes. The left
    // joins keep a maintenance without phases or machines, with 0 in their place.
    const RowSet regole = db.query(
        "SELECT d.id_distinta, p.codice_unita_misura, p.valore, COALESCE(f.minuti, 0) AS minuti,"
        "       COALESCE(r.macchine, 0) AS macchine"
        "  FROM distinta_base d"
        "  LEFT JOIN (SELECT DISTINCT ON (codice_articolo) codice_articolo, codice_unita_misura, valore"
        "               FROM manutenzioni_x_risorse_tecnologiche"
        "              WHERE codice_articolo IN (SELECT codice_articolo FROM distinta_base WHERE id_distinta = ANY(:ids))"
        "              ORDER BY codice_articolo, codice_risorsa_tecnologica) p ON p.codice_articolo = d.codice_articolo"
        "  LEFT JOIN (SELECT id_distinta, sum(quantita) AS minuti FROM attivita_x_distinta_base"
        "              WHERE id_distinta = ANY(:ids) GROUP BY id_distinta) f ON f.id_distinta = d.id_distinta"
        "  LEFT JOIN (SELECT x.codice_articolo, count(*) AS macchine FROM manutenzioni_x_risorse_tecnologiche x"
        "               JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = x.codice_risorsa_tecnologica"
        "              WHERE x.codice_articolo IN (SELECT codice_articolo FROM distinta_base"
        "                                           WHERE id_distinta = ANY(:ids))"
        "              GROUP BY x.codice_articolo) r ON r.codice_articolo = d.codice_articolo"
        " WHERE d.id_distinta = ANY(:ids)",
        chiave);
    for (int i = 0; i < regole.rowCount(); ++i) {
        // Creates the entry if the map doesn't have it yet. GetDurataDistinta relies on this, as
        // it starts from an empty map.
        PmManutenzione& x = m[regole.at(i, "id_distinta").asInteger()];
        // Without a link row both columns are null and the default periodicity stays.
        if (!regole.at(i, "codice_unita_misura").isNull() || !regole.at(i, "valore").isNull())
            x.periodicita = {regole.at(i, "codice_unita_misura").asString(), regole.at(i, "valore").asFloat()};
        x.durata = pmDurata(regole.at(i, "minuti").asDecimal(), regole.at(i, "macchine").asInteger());
    }
}

// The rules and the job orders left of every maintenance of the block.
void pmLeggiBlocco(Connection& db, const QList<int>& ids, std::map<int, PmManutenzione>& m) {
    // Has to run after pmBloccaBlocco has deleted the replaceable job orders, otherwise their days
    // would still block new dates.
    pmLeggiRegole(db, ids, m);
    const Params chiave{{"ids", pmInteri(ids)}};
    const RowSet esistenti = db.query("SELECT d.id_distinta, c.data_avvio_previsto, c.data_avvio FROM commesse c"
                                      "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
                                      "                      AND d.revisione_articolo = c.revisione_articolo"
                                      " WHERE d.id_distinta = ANY(:ids)",
                                      chiave);
    for (int i = 0; i < esistenti.rowCount(); ++i) {
        PmManutenzione& x = m[esistenti.at(i, "id_distinta").asInteger()];
        // An order without a planned start takes up no day, though its actual start still counts
        // below.
        if (!esistenti.at(i, "data_avvio_previsto").isNull())
            x.giorni.insert(int(esistenti.at(i, "data_avvio_previsto").asDateTime().date().toJulianDay()));
        const QDateTime a = esistenti.at(i, "data_avvio").asDateTime();
        if (a.isValid() && (!x.ultimoAvvio.isValid() || a > x.ultimoAvvio)) x.ultimoAvvio = a;
    }
}

// The due dates kept: from the latest actual start (the period's start when
// none has started), each one not within the half period of a job order
// left or of one kept before it.
QList<QDate> pmDateNuove(PmManutenzione& x, const QDate& inizioPeriodo, const QDate& finePeriodo) {
    // Example: every 10 days from 1 to 31 March, nothing started, one job order left on the 14th.
    // The candidates are the 1st, 11th, 21st and 31st and the half period is 5. The 11th is
    // dropped because the 14th lies between the 6th and the 16th; the other three are kept. When
    // an order has started, its start day is the first candidate, and it is dropped if a planned
    // day lies close enough.
    const QDateTime inizio = x.ultimoAvvio.isValid() ? x.ultimoAvvio : QDateTime(inizioPeriodo, QTime(0, 0));
    const int mezzo = GetMezzoPeriodo(x.periodicita);
    QList<QDate> nuove;
    for (const QDate& data : CalcolaDateInizioCommesse(x.periodicita, inizio, finePeriodo)) {
        const int giorno = int(data.toJulianDay());
        // Finds the first taken day not before the window. The days are sorted, so if that one
        // lies past the window's end, no other is inside and one look-up is enough.
        const auto vicino = x.giorni.lower_bound(giorno - mezzo);
        if (vicino != x.giorni.end() && *vicino <= giorno + mezzo) continue;
        nuove << data;
        // Kept dates count as taken for the candidates that follow.
        x.giorni.insert(giorno);
    }
    return nuove;
}

// The job orders of a block of distinct maintenances, in one unit of work:
// numbered as one maintenance after the other in the block's order, each by
// its dates, one block of numbers per year of the counter.
QStringList pmGeneraBlocco(Connection& db, const QList<int>& ids, const QDate& inizioPeriodo, const QDate& finePeriodo,
                           const QDateTime& adesso) {
    UnitOfWork uow(db);
    // A second station generating a maintenance waits for this one, then
    // plans over what it wrote.
    std::map<int, PmManutenzione> manutenzioni = pmBloccaBlocco(db, ids, adesso);
    pmLeggiBlocco(db, ids, manutenzioni);
    // Three parallel lists with one position per new job order. They must stay the same length,
    // because the statement below puts them together again by position.
    QVariantList distinte, date, durate;
    for (int id : ids) {
        PmManutenzione& x = manutenzioni[id];
        for (const QDate& d : pmDateNuove(x, inizioPeriodo, finePeriodo)) {
            distinte << id;
            date << d;
            durate << double(x.durata);
        }
    }
    // One statement numbers and inserts all the orders. For dates in 2024, 2025 and 2024 again, n
    // is 1, 2, 3 and k is 1, 1, 2. The counter is asked once per year, for two numbers of 2024 and
    // one of 2025, and k picks the number within its year. An order starts at 08:00 and its
    // expected end is the duration later, so 3600 seconds end at 09:00.
    QStringList scritte;
    if (!date.isEmpty())
        scritte = pmCodici(db.query(
            "WITH nuove AS MATERIALIZED ("
            "    SELECT u.n, u.id, u.d, u.durata, CAST(extract(year FROM u.d) AS int4) AS anno,"
            "           row_number() OVER (PARTITION BY extract(year FROM u.d) ORDER BY u.n) AS k"
            "      FROM unnest(CAST(:distinte AS int4[]), CAST(:date AS date[]), CAST(:durate AS float8[]))"
            "           WITH ORDINALITY AS u(id, d, durata, n)),"
            " numeri AS MATERIALIZED ("
            "    SELECT anno, get_next_ids('id_commessa', anno, CAST(count(*) AS int4)) AS codici"
            "      FROM nuove GROUP BY anno ORDER BY anno)"
            " INSERT INTO commesse (codice_commessa, descrizione_commessa, codice_articolo, revisione_articolo,"
            "                       data_avvio_previsto, data_chiusura_prevista, quantita_totale)"
            " SELECT CAST(x.codici[n.k] AS text),"
            "        'Commessa per ' || b.codice_articolo || ' rev. ' || b.revisione_articolo,"
            "        b.codice_articolo, b.revisione_articolo, n.d + time '08:00',"
            "        n.d + time '08:00' + make_interval(secs => n.durata), 1"
            "   FROM nuove n JOIN numeri x ON x.anno = n.anno JOIN distinta_base b ON b.id_distinta = n.id"
            "  ORDER BY n.n"
            " RETURNING codice_commessa",
            {{"distinte", distinte}, {"date", date}, {"durate", durate}}));
    // Reached even when there are no new dates, because the deletions made by pmBloccaBlocco have
    // to stand as well.
    uow.commit();
    return scritte;
}

// The maintenances written together: a block ends before one already in
// it (the same maintenance twice is planned twice, one after the other).
QList<QList<int>> pmBlocchi(const QList<int>& ids) {
    // The order of the ids is kept. 600 distinct ids give blocks of 250, 250 and 100, while 1, 2,
    // 1 gives 1, 2 and then 1 alone. The second run of a repeated maintenance then finds the
    // orders the first one committed.
    constexpr int Massimo = 250;
    QList<QList<int>> blocchi;
    std::set<int> nelBlocco;
    for (int id : ids) {
        if (blocchi.isEmpty() || blocchi.last().size() >= Massimo || nelBlocco.count(id)) {
            blocchi.append(QList<int>());
            nelBlocco.clear();
        }
        blocchi.last() << id;
        nelBlocco.insert(id);
    }
    return blocchi;
}

}  // namespace

// Uses the same rules as the generation, but without a lock. An unknown id yields no row, so the
// map stays empty and the call throws.
qint64 GetDurataDistinta(Connection& db, int idDistinta) {
    std::map<int, PmManutenzione> m;
    pmLeggiRegole(db, {idDistinta}, m);
    if (m.empty()) throw EKvaError(QStringLiteral("Distinta base inesistente: %1").arg(idDistinta));
    return m.begin()->second.durata;
}

// A block of one. A failure reaches the caller as an exception, which generaCommesse relies on
// when it repeats a failed block one maintenance at a time.
QStringList CreaCommesseManutenzione(Connection& db, int idDistinta, const QDate& inizioPeriodo,
                                     const QDate& finePeriodo, const QDateTime& adesso) {
    return pmGeneraBlocco(db, {idDistinta}, inizioPeriodo, finePeriodo, adesso);
}

// Each block has its own unit of work, so blocks already written stay when a later one fails. The
// result holds one message per maintenance that failed, in the order given, and is empty when
// there were none. Exceptions other than EKvaError are not caught here and end the whole run.
QStringList generaCommesse(Connection& db, const QList<int>& idDistinte, const QDate& inizioPeriodo,
                           const QDate& finePeriodo, const QDateTime& adesso,
                           const std::function<void(int)>& prossime) {
    QStringList errori;
    int contate = 0;
    for (const QList<int>& blocco : pmBlocchi(idDistinte)) {
        contate += int(blocco.size());
        // Called before the block is written, with the count including it: 600 distinct ids report
        // 250, 500 and 600.
        if (prossime) prossime(contate);
        try {
            pmGeneraBlocco(db, blocco, inizioPeriodo, finePeriodo, adesso);
        } catch (const EKvaError&) {
            // Rolled back whole: each maintenance again on its own, so a
            // failure keeps only its own and yields its message.
            for (int id : blocco) {
                try {
                    CreaCommesseManutenzione(db, id, inizioPeriodo, finePeriodo, adesso);
                } catch (const EKvaError& e) {
                    errori << PrefissoErroreCreazione + e.messaggio();
                }
            }
        }
    }
    return errori;
}

// Article "M12" on row 3 of 40 gives "M12 3/40".
QString testoAvanzamento(const QString& articolo, int riga, int righe) {
    return articolo + QLatin1Char(' ') + QString::number(riga) + QLatin1Char('/') + QString::number(righe);
}

// Progress covers all the rows of the list, while just the ticked ones are generated. With rows 2
// and 4 ticked out of four, rigaDi is 2, 4. Their common block reports 2, which leads to row 4, so
// rows 1 to 4 are shown at 25, 50, 75 and 100 percent before that block is written.
QStringList ElaboraManutenzioniSelezionate(Connection& db, const QList<RigaElaborazione>& righe,
                                           const QDate& inizioPeriodo, const QDate& finePeriodo,
                                           const QDateTime& adesso, const Avanzamento& avanza) {
    const auto mostra = [&](const QString& testo, int posizione) {
        if (avanza) avanza(testo, posizione);
    };
    mostra(TestoInizioElaborazione, 0);
    QList<int> selezionate;
    QList<int> rigaDi;  // the row (from 1) of each ticked maintenance
    for (int i = 0; i < righe.size(); ++i)
        if (righe[i].selezionata) selezionate << righe[i].idDistinta, rigaDi << i + 1;
    const int totale = int(righe.size());
    int mostrate = 0;
    // The rows up to `fino` shown, each with its code and place.
    const auto mostraFino = [&](int fino) {
        // mostrate moves forward only, so no row is shown twice. With an empty list the loop
        // doesn't run and there is no division by zero.
        for (; mostrate < fino; ++mostrate)
            mostra(testoAvanzamento(righe[mostrate].articolo, mostrate + 1, totale), (mostrate + 1) * 100 / totale);
    };
    const QStringList errori = generaCommesse(db, selezionate, inizioPeriodo, finePeriodo, adesso,
                                              [&](int finoA) { mostraFino(rigaDi[finoA - 1]); });
    // Shows the rows after the last ticked one, or the whole list when none is ticked.
    mostraFino(totale);
    return errori;
}

// The filter matches the beginning of the machine code, ignoring case; a null filter matches all
// codes. The area "TT", also used when the area is empty, stands for all areas.
RowSet risorse(Connection& db, const QString& area, const QString& filtro) {
    return db.query("SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica, codice_area"
                    "  FROM risorse_tecnologiche"
                    " WHERE codice_risorsa_tecnologica ILIKE COALESCE(:filtro, '') || '%'"
                    "   AND (:area = 'TT' OR codice_area = :area)"
                    " ORDER BY codice_area, codice_risorsa_tecnologica",
                    {{"filtro", filtro}, {"area", area.isEmpty() ? QStringLiteral("TT") : area}});
}

// With `tutte` the machines are chosen by area and `codici` is ignored; without it `codici`
// decides and the area is ignored. DISTINCT folds the machines of a maintenance into one line as
// long as their link rows carry the same values. Each bill-of-materials revision still gets its
// own line, while `pianificata` looks at the open job orders of any revision.
RowSet manutenzioni(Connection& db, const QString& area, const QStringList& codici, bool tutte) {
    return db.query(
        "SELECT DISTINCT a.codice_articolo, a.descrizione_articolo, d.revisione_articolo, d.id_distinta,"
        "       EXISTS (SELECT 1 FROM commesse c WHERE c.codice_articolo = a.codice_articolo AND NOT c.chiusa)"
        "           AS pianificata,"
        "       concat_ws(' ', o.cognome_operatore, o.nome_operatore) AS cognome_nome,"
        "       CASE WHEN m.tipo_manutenzione = 'T' THEN 'TEMPO' ELSE 'PEZZI' END AS tipo_manutenzione,"
        "       m.valore,"
        "       CASE m.codice_unita_misura WHEN 'GIO' THEN 'GIORNI' WHEN 'MES' THEN 'MESI' WHEN 'ORE' THEN 'ORE'"
        "            ELSE 'PEZZI' END AS codice_unita_misura,"
        "       false AS selezionato"
        "  FROM articoli a"
        "  JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = a.codice_articolo"
        "  JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
        "  JOIN distinta_base d ON d.codice_articolo = a.codice_articolo"
        "  LEFT JOIN operatori o ON o.id_operatore = m.id_operatore"
        " WHERE NOT m.manutenzione_straordinaria"
        "   AND CASE WHEN :tutte THEN (:area = 'TT' OR t.codice_area = :area)"
        "            ELSE m.codice_risorsa_tecnologica = ANY(:codici) END"
        " ORDER BY a.codice_articolo, d.revisione_articolo",
        {{"tutte", tutte}, {"area", area.isEmpty() ? QStringLiteral("TT") : area}, {"codici", codici}});
}

// The end is the midnight after `fine`, not included, so with 31 March an order at 08:00 that day
// is still listed. The version column goes in at %1; read along with the row, it lets later
// commands notice that the job order has changed since.
RowSet commesse(Connection& db, const QList<int>& idDistinte, const QDate& inizio, const QDate& fine) {
    return db.query(
        SqlDinamico(QStringLiteral("SELECT c.*, %1, a.descrizione_articolo, a.note, false AS da_lanciare,"
        "       EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)"
        "           AS commessa_lanciata"
        "  FROM commesse c"
        "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
        "                      AND d.revisione_articolo = c.revisione_articolo"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE d.id_distinta = ANY(CAST(:distinte AS int[])) AND k.id_tipo_classe_articolo = 1"
        "   AND c.data_avvio_previsto >= :inizio AND c.data_avvio_previsto < :dopo"
        " ORDER BY c.data_avvio_previsto, c.codice_commessa").arg(commesseManutenzione::TipoCommessaManutenzione.colonnaVersione("c"))),
        {{"distinte", pmInteri(idDistinte)},
         {"inizio", QDateTime(inizio, QTime(0, 0))},
         {"dopo", QDateTime(fine.addDays(1), QTime(0, 0))}});
}

// True when no responsible is given, since there is then no address to require. An operator who
// isn't found or has a blank email gives false.
bool ResponsabileConEmail(Connection& db, const QVariant& idOperatore) {
    if (Campo(idOperatore).asString().trimmed().isEmpty()) return true;
    const RowSet r = db.query("SELECT email FROM operatori WHERE id_operatore = :id",
                              {{"id", Campo(idOperatore).asInteger()}});
    return !r.isEmpty() && !r.at(0, "email").asString().trimmed().isEmpty();
}

// Job orders already started or launched are passed over without an error, so the result can be
// lower than the number asked for: of five with two launched, three are deleted. The locks are
// taken while the query's parameters are built, hence before it looks for work tickets.
int eliminaCommesse(Connection& db, const QList<CommessaLetta>& commesse) {
    if (commesse.isEmpty()) return 0;
    UnitOfWork uow(db);
    const QStringList eliminabili = pmCodici(db.query(
        "SELECT c.codice_commessa FROM commesse c"
        " WHERE c.codice_commessa = ANY(:codici) AND c.data_avvio IS NULL"
        "   AND NOT EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)",
        {{"codici", pmBloccaCommesse(db, commesse, &TipoDocumento::bloccaPerEliminare)}}));
    pmEliminaCommesse(db, eliminabili);
    uow.commit();
    return int(eliminabili.size());
}

// Locks just the modified rows, under the code they had when read, and refuses the save if one has
// changed in the database since. This comes before the first update, so nothing is written in that
// case. Only the update statement is supplied, and it touches the two planned dates and the
// operator.
void salvaCommesse(Connection& db, const RowSet& commesse) {
    RowSet righe = commesse;
    QList<CommessaLetta> cambiate;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.stato(i) == RowSet::Stato::Modificata)
            cambiate << CommessaLetta{righe.oldValue(i, "codice_commessa").toString(), righe.value(i, "versione")};
    UnitOfWork uow(db);
    pmBloccaCommesse(db, cambiate, &TipoDocumento::bloccaPerSalvare);
    righe.applyUpdates(db, UpdateSql{{},
                                     "UPDATE commesse SET data_avvio_previsto = :data_avvio_previsto,"
                                     " data_chiusura_prevista = :data_chiusura_prevista, id_operatore = :id_operatore"
                                     " WHERE codice_commessa = :OLD_codice_commessa",
                                     {}});
    uow.commit();
}

QString articoloDistinta(Connection& db, int idDistinta) {
    return db.scalar<QString>("SELECT codice_articolo FROM distinta_base WHERE id_distinta = :id", {{"id", idDistinta}});
}

// Compares the day alone, so an order planned at 08:00 counts for that date. Orders of other
// revisions of the article do not.
bool esisteCommessaNelGiorno(Connection& db, int idDistinta, const QDate& data) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM commesse c"
                           "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
                           "                      AND d.revisione_articolo = c.revisione_articolo"
                           " WHERE d.id_distinta = :id AND CAST(c.data_avvio_previsto AS date) = :data)",
                           {{"id", idDistinta}, {"data", data}});
}

QString creaCommessaManuale(Connection& db, int idDistinta, const QDate& data) {
    UnitOfWork uow(db);
    // Under the maintenance's lock, as the generation writes, the day is asked
    // again: a job order another station wrote on it meanwhile is not doubled.
    const GuardiaDocumento manutenzione = bloccaManutenzione(db, idDistinta);
    manutenzione.rifiutaSe(esisteCommessaNelGiorno(db, idDistinta, data), erroreCommessaEsistente(data));
    // Article and revision are taken from the locked row itself, and the number from the counter
    // of the planned date's year, not of the current one. The planned start is midnight of the
    // day, where generated orders start at 08:00, and no expected end is written.
    const QString codice = db.scalar<QString>(
        "INSERT INTO commesse (codice_commessa, descrizione_commessa, codice_articolo, revisione_articolo,"
        "                      data_avvio_previsto, quantita_totale)"
        " SELECT CAST(get_next_id('id_commessa', :anno) AS text),"
        "        'Commessa per ' || codice_articolo || ' rev. ' || revisione_articolo,"
        "        codice_articolo, revisione_articolo, CAST(:data AS date), 1"
        "   FROM distinta_base WHERE id_distinta = :id"
        " RETURNING codice_commessa",
        {{"anno", data.year()}, {"data", data}, {"id", idDistinta}});
    uow.commit();
    return codice;
}

// Launches the orders in the sequence given, since pmBloccaCommesse sorts just its own copy. They
// share one unit of work: if one launch throws, the commit isn't reached and none of them stays
// launched. The result names the orders launched here, without those that had been launched
// before.
QStringList LanciaCommesseSelezionate(Connection& db, const QList<CommessaLetta>& commesse) {
    QStringList lanciate;
    if (commesse.isEmpty()) return lanciate;
    UnitOfWork uow(db);
    pmBloccaCommesse(db, commesse);
    QStringList codici;
    for (const CommessaLetta& c : commesse) codici << c.codice;
    // Asked after the locks, so tickets written by another station while this one was waiting are
    // seen and their orders skipped.
    const QStringList giaLanciate = pmCodici(db.query(
        "SELECT DISTINCT codice_commessa FROM bolle_di_lavoro WHERE codice_commessa = ANY(:codici)",
        {{"codici", codici}}));
    commesseManutenzione::OpzioniLancio opzioni;
    opzioni.singolaCommessa = false;
    opzioni.chiusuraDaUltimaBolla = true;
    for (const QString& codice : codici) {
        if (giaLanciate.contains(codice)) continue;
        commesseManutenzione::lanciaInElenco(db, codice, opzioni);
        lanciate << codice;
    }
    uow.commit();
    return lanciate;
}

// Description of a movement's reason code; an unknown code gives an empty text.
QString ref(const QString& causale) {
    if (causale == "IC") return QStringLiteral("Impegno Per Commessa");
    if (causale == "AO") return QStringLiteral("Approvvigionamento Per Ordine");
    if (causale == "AC") return QStringLiteral("Approvvigionamento Per Commessa");
    if (causale == "DM") return QStringLiteral("Disponibilità In Magazzino");
    return {};
}

// Splits a signed quantity together with approvvigionamento: negative ones are commitments and
// shown as positive. An "IC" of -5 gives 5 here and 0 there, an "AO" of 8 gives 0 here and 8
// there. "DM" does not go by sign: 20 gives -20 here and 20 there.
Decimal impegno(const QString& causale, const Decimal& quantita) {
    if (causale == "DM" || quantita == Decimal(0)) return -quantita;
    return quantita < Decimal(0) ? -quantita : Decimal(0);
}

// The counterpart of impegno: positive quantities pass, negative ones become 0, and "DM" passes
// with whatever sign it has.
Decimal approvvigionamento(const QString& causale, const Decimal& quantita) {
    if (causale == "DM" || quantita == Decimal(0)) return quantita;
    return quantita > Decimal(0) ? quantita : Decimal(0);
}

// Grouping without an aggregate removes repetitions, so a component used on several lines of the
// bill of materials comes out once. A negative revision is turned into null, which disponibilita
// takes to mean any revision.
QList<Componente> componenti(Connection& db, const QString& codiceCommessa) {
    const RowSet r = db.query(
        "SELECT x.codice_articolo, CASE WHEN x.revisione_articolo >= 0 THEN x.revisione_articolo END AS revisione,"
        "       a.descrizione_articolo"
        "  FROM commesse c"
        "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo AND d.revisione_articolo = c.revisione_articolo"
        "  JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta"
        "  JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        " WHERE c.codice_commessa = :c"
        " GROUP BY 2, 1, 3 ORDER BY 1, 2",
        {{"c", codiceCommessa}});
    QList<Componente> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << Componente{r.at(i, "codice_articolo").asString(), r.value(i, "revisione"),
                        r.at(i, "descrizione_articolo").asString()};
    return l;
}

// A null revision and an empty reference each switch their own filter off. Fictitious articles
// give no rows, and an article with no value in that column counts as a real one. The casts give
// the revision parameter a type even when it is null.
RowSet disponibilita(Connection& db, const Componente& c, const QDateTime& inizio, const QDateTime& fine,
                     const QString& riferimento) {
    return db.query("SELECT s.data, s.riferimento, s.causale, s.quantita, s.saldo, a.quantita_minima,"
                    "       a.codice_unita_misura"
                    "  FROM aggiungisaldo(:inizio, :fine) s"
                    "  JOIN articoli a ON a.codice_articolo = s.codice_articolo"
                    " WHERE s.codice_articolo = :articolo AND NOT COALESCE(a.fittizio, false)"
                    "   AND (CAST(:revisione AS int) IS NULL OR s.revisione_articolo = CAST(:revisione AS int))"
                    "   AND (COALESCE(:riferimento, '') = '' OR s.riferimento = :riferimento)",
                    {{"inizio", inizio},
                     {"fine", fine},
                     {"articolo", c.articolo},
                     {"revisione", c.revisione},
                     {"riferimento", riferimento}});
}

}  // namespace pianificazioneManutenzioni
