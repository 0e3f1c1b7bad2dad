/*
 * Reads and changes the planning of machines and operators in the database, and works out the
 * figures proposed along the way. The functions share no state: each database function works on
 * the Connection it is given, while PartiAssegnazione, OreProposte, TotaleGiorno and TurniProposti
 * only calculate. Writes made of several statements run inside a UnitOfWork and commit as their
 * last step, so an exception on the way leaves before the commit. The two weekly readers return
 * their columns in the order in which the board models read them, by position.
 */
#include "planning/scheduling/Occupazione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QVariantList>
#include <cmath>

namespace occupazione {

bool RisorsaAdeguata(Connection& db, const QString& bolla, const QString& risorsa) {
    // The path runs from the bolla to its activity, from there to the classes linked to that
    // activity, and then to the machines in those classes. One row is enough for a yes, hence
    // LIMIT 1. An unknown bolla makes the subquery null, which equals nothing, so the answer is
    // false.
    const RowSet r = db.query(
        "SELECT codice_risorsa_tecnologica"
        " FROM attivita_x_classi_risorse_tecnologiche"
        "   JOIN classi_risorse_tecnologiche USING (codice_classe_risorsa)"
        "   JOIN risorse_tecnologiche_x_classi USING (codice_classe_risorsa)"
        " WHERE codice_attivita = ("
        "     SELECT codice_attivita FROM bolle_di_lavoro"
        "     WHERE codice_bolla_lavoro = :codice_bolla_lavoro"
        "   )"
        "   AND codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
        " LIMIT 1",
        {{"codice_bolla_lavoro", bolla}, {"codice_risorsa_tecnologica", risorsa}});
    return !r.isEmpty();
}

DatiBolla LeggiBolla(Connection& db, const QString& bolla) {
    // Hours left are the time needed minus the time already planned from today on; allocations of
    // past days are not subtracted. If secondi_da_minuti gives 120 for f.quantita, 30 pieces
    // remain and 1800 seconds are planned, the result is (3600 - 1800) / 3600.0 = 0.5. Planning
    // beyond the need gives a negative figure. Type 0 allocations count against the work and type
    // 2 against the setup. The coalesce around each sum is needed because a sum over no rows is
    // null, which would turn the whole difference null.
    const RowSet r = db.query(
        "SELECT b.codice_bolla_lavoro, b.codice_commessa, b.fase, b.codice_attivita, f.descrizione_fase,"
        "       b.codice_risorsa_tecnologica_associata, rt.descrizione_risorsa_tecnologica,"
        "       c.quantita_totale - coalesce(b.quantita_prodotta_bolla, 0) AS quantita_rimanente,"
        "       (round(secondi_da_minuti(f.tempo_di_setup)) - coalesce(al.secondi_allocati_setup, 0)) / 3600.0"
        "           AS ore_da_allocare_setup,"
        "       (round(secondi_da_minuti(f.quantita) * (c.quantita_totale - coalesce(b.quantita_prodotta_bolla, 0)))"
        "           - coalesce(al.secondi_allocati, 0)) / 3600.0 AS ore_da_allocare,"
        "       coalesce(f.percentuale_uomo, 100) AS percentuale_uomo,"
        "       coalesce(f.percentuale_uomo_setup, 100) AS percentuale_uomo_setup"
        " FROM bolle_di_lavoro b"
        "   JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "   LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "   LEFT JOIN risorse_tecnologiche rt"
        "          ON rt.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        "   LEFT JOIN LATERAL ("
        "       SELECT sum(a.tempo_allocazione) FILTER (WHERE a.tipologia_lavorazione = 0) AS secondi_allocati,"
        "              sum(a.tempo_allocazione) FILTER (WHERE a.tipologia_lavorazione = 2) AS secondi_allocati_setup"
        "         FROM allocazione_risorse_x_commessa a"
        "        WHERE a.codice_bolla_lavoro = b.codice_bolla_lavoro AND a.data_calendario >= current_date) al ON true"
        " WHERE b.codice_bolla_lavoro = :codice_bolla_lavoro",
        {{"codice_bolla_lavoro", bolla}});
    DatiBolla d;
    // No row comes back for an unknown bolla, nor for one whose commessa is not found, as that
    // join is an inner one. The caller has to look at trovata before using the other fields. A
    // phase or machine that is not found still gives a row, thanks to the left joins.
    if (r.isEmpty()) return d;
    d.trovata = true;
    d.bolla = r.at(0, "codice_bolla_lavoro").asString();
    d.commessa = r.at(0, "codice_commessa").asString();
    d.fase = r.value(0, "fase").toInt();
    d.attivita = r.at(0, "codice_attivita").asString();
    d.descrizioneFase = r.at(0, "descrizione_fase").asString();
    d.risorsaAssociata = r.at(0, "codice_risorsa_tecnologica_associata").asString();
    d.descrizioneRisorsaAssociata = r.at(0, "descrizione_risorsa_tecnologica").asString();
    d.quantitaRimanente = r.at(0, "quantita_rimanente").asFloat();
    d.oreSetup = r.at(0, "ore_da_allocare_setup").asFloat();
    d.oreLavoro = r.at(0, "ore_da_allocare").asFloat();
    d.percentualeUomo = r.at(0, "percentuale_uomo").asFloat();
    d.percentualeUomoSetup = r.at(0, "percentuale_uomo_setup").asFloat();
    return d;
}

QList<ParteTempo> PartiAssegnazione(TipoAssegnazione tipo, double ore, double oreSetup) {
    QList<ParteTempo> parti;
    // Parts of zero or negative hours are never added, so the list can be empty and
    // AssegnaOccupazione then writes nothing.
    switch (tipo) {
    case TipoAssegnazione::Standard:
        if (ore > 0) parti.append({TipoStandard, ore});
        break;
    case TipoAssegnazione::Setup:
        if (ore > 0) parti.append({TipoSetup, ore});
        break;
    // Here ore is the whole time, setup included, and the setup is served first. With ore 5 and
    // oreSetup 2 the parts are 2 of setup and 3 of standard; with ore 1 and oreSetup 2 there is a
    // single setup part of 1. An oreSetup of 0 or less leaves all the hours to the standard part.
    case TipoAssegnazione::SetupStandard: {
        double standard = ore;
        if (oreSetup > 0) {
            const double setup = ore < oreSetup ? ore : oreSetup;
            standard = ore < oreSetup ? 0 : ore - oreSetup;
            if (setup > 0) parti.append({TipoSetup, setup});
        }
        if (standard > 0) parti.append({TipoStandard, standard});
        break;
    }
    }
    return parti;
}

void AssegnaOccupazione(Connection& db, const Occupazione& o) {
    UnitOfWork uow(db);
    // The check runs only when the planned machine differs from the proposed one, which is
    // accepted as it is. It comes before the first part is written.
    if (o.risorsaPianificata != o.risorsaProposta && !RisorsaAdeguata(db, o.bolla, o.risorsaPianificata))
        throw EKvaValidation(MsgRisorsaNonAdeguata);
    for (const ParteTempo& p : PartiAssegnazione(o.tipo, o.ore, o.oreSetup)) {
        // The value bound to :minuti is hours x 3600, so 1.5 hours are sent as 5400; keep this
        // unit whatever the parameter is called. A SetupStandard assignment can make two calls,
        // each with the operator percentage of its own part, and the single commit after the loop
        // covers both.
        db.query("SELECT assegna_tempo_bolla_a_risorsa(:data_calendario, :codice_risorsa_tecnologica,"
                 " :codice_bolla_lavoro, :minuti, :tipo_lavorazione, :percentuale_uomo)",
                 {{"data_calendario", o.data},
                  {"codice_risorsa_tecnologica", o.risorsaPianificata},
                  {"codice_bolla_lavoro", o.bolla},
                  {"minuti", p.ore * 60 * 60},
                  {"tipo_lavorazione", p.tipo},
                  {"percentuale_uomo", p.tipo == TipoSetup ? o.percentualeUomoSetup : o.percentualeUomo}});
    }
    uow.commit();
}

int OreProposte(double oreRisorsa, double maxOreTurno) {
    // nearbyint follows the current rounding mode, by default to the nearest with ties to even:
    // 6.5 becomes 6 and 7.5 becomes 8. Both figures are rounded before they are compared, so 7.6
    // machine hours against a shift limit of 8 propose 8.
    const double a = std::nearbyint(oreRisorsa);
    const double b = std::nearbyint(maxOreTurno);
    return int(a < b ? a : b);
}

double TotaleGiorno(const QList<RigaOreOperatore>& righe) {
    // Hours are weighted by the operator's share: 4 hours at 50 percent add 2. Rows that are not
    // selected or have no hours entered add nothing.
    double totale = 0;
    for (const RigaOreOperatore& r : righe)
        if (r.selezionata && r.haAssegnate) totale += r.assegnate * r.percentualeUomo / 100.0;
    return totale;
}

void AssegnaOreOperatore(Connection& db, int idOperatore, const QDate& data, int sceltaTurno,
                         const QList<RigaOreOperatore>& righe) {
    UnitOfWork uow(db);
    // The day is rewritten as a whole: all the operator's rows for that date go first, whatever
    // their shift, and only the selected ones come back. A row left unselected is therefore
    // removed, and an empty list clears the day. The date is looked up on the machine allocation
    // that each operator row refers to.
    db.exec("DELETE FROM allocazione_operatori_x_commessa"
            " WHERE id_operatore = :id_operatore"
            " AND id_allocazione IN (SELECT id_allocazione FROM allocazione_risorse_x_commessa"
            "   WHERE data_calendario = :data_calendario)",
            {{"id_operatore", idOperatore}, {"data_calendario", data}});
    for (const RigaOreOperatore& r : righe) {
        if (!r.selezionata) continue;
        // sceltaTurno counts from 0 while the stored shift counts from 1. Hours become whole
        // seconds by cutting the fraction, so 0.3333 hours (1199.88 seconds) are stored as 1199. A
        // selected row without hours is still inserted, with a time of 0.
        db.exec("INSERT INTO allocazione_operatori_x_commessa"
                "   (id_allocazione, id_operatore, turno, tempo_allocazione)"
                " VALUES"
                "   (:id_allocazione, :id_operatore, :turno, :tempo_allocazione)",
                {{"id_allocazione", r.idAllocazione},
                 {"id_operatore", idOperatore},
                 {"turno", sceltaTurno + 1},
                 {"tempo_allocazione", r.haAssegnate ? qint64(std::trunc(r.assegnate * 3600)) : qint64(0)}});
    }
    uow.commit();
}

int TurniProposti(double ore) {
    // The limits belong to the higher step: 8 hours give 1 shift, 9 give 2, 16 give 2 and 17 give
    // 3.
    if (ore < 9) return 1;
    if (ore < 17) return 2;
    return 3;
}

void ScriviDisponibilita(Connection& db, const Disponibilita& d) {
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too. Both 0 and 24 are accepted, and 0 hours write rows with 0 seconds rather than none. The
    // two checks come before the transaction opens.
    if (!(d.ore >= 0 && d.ore <= 24)) throw EKvaValidation(MsgOreNonValide);
    if (d.turni < 1 || d.turni > 3) throw EKvaValidation(MsgTurniNonValidi);
    QVariantList giorni;   // PostgreSQL's dow: Sunday 0, Monday 1 ... Saturday 6
    // giorni is indexed from Monday, so Monday (0) becomes 1, Saturday (5) becomes 6 and Sunday
    // (6) wraps to 0.
    for (int i = 0; i < 7; ++i)
        if (d.giorni[size_t(i)]) giorni << (i + 1) % 7;
    // One set of parameters serves the delete and the insert of either branch, which keeps their
    // dates and weekdays the same. The hours are rounded to the nearest second, so 7.5 gives
    // 27000.
    const Params p{{"codice", d.codice}, {"data_dal", d.dal}, {"data_al", d.al}, {"giorni", giorni},
                   {"secondi", qint64(std::llround(d.ore * 3600))}, {"numero_turni", d.turni}};
    UnitOfWork uow(db);
    if (d.classe) {
        // Old rows are removed before the new ones go in, for every machine of the class. The
        // weekday filter must match the one in the insert: with a narrower filter here, old rows
        // would stay beside the new ones, and with a wider one, days that were not chosen would
        // lose their availability.
        db.exec("DELETE FROM disponibilita_risorse_tecnologiche"
                " WHERE codice_risorsa_tecnologica IN ("
                "   SELECT codice_risorsa_tecnologica"
                "   FROM risorse_tecnologiche_x_classi"
                "   WHERE codice_classe_risorsa = :codice"
                "   )"
                "   AND data_calendario BETWEEN :data_dal AND :data_al"
                "   AND CAST(date_part('dow', data_calendario) AS integer) = ANY(:giorni)",
                p);
        // The cross join makes one row for each machine of the class and each day of the period,
        // and the filter then keeps the chosen weekdays. Both ends of the period are included. If
        // data_dal falls after data_al the series is empty and BETWEEN matches nothing, so neither
        // statement changes a row.
        db.exec("INSERT INTO disponibilita_risorse_tecnologiche"
                "   (codice_risorsa_tecnologica, data_calendario, secondi_disponibilita, numero_turni)"
                " SELECT x.codice_risorsa_tecnologica, g::date, :secondi, :numero_turni"
                " FROM risorse_tecnologiche_x_classi x"
                "   CROSS JOIN generate_series(CAST(:data_dal AS date), CAST(:data_al AS date), interval '1 day') g"
                " WHERE x.codice_classe_risorsa = :codice"
                "   AND CAST(date_part('dow', g) AS integer) = ANY(:giorni)",
                p);
    } else {
        // The same replacement for one machine, where :codice is the machine's own code instead of
        // a class code.
        db.exec("DELETE FROM disponibilita_risorse_tecnologiche"
                " WHERE codice_risorsa_tecnologica = :codice"
                "   AND data_calendario BETWEEN :data_dal AND :data_al"
                "   AND CAST(date_part('dow', data_calendario) AS integer) = ANY(:giorni)",
                p);
        db.exec("INSERT INTO disponibilita_risorse_tecnologiche"
                "   (codice_risorsa_tecnologica, data_calendario, secondi_disponibilita, numero_turni)"
                " SELECT :codice, g::date, :secondi, :numero_turni"
                " FROM generate_series(CAST(:data_dal AS date), CAST(:data_al AS date), interval '1 day') g"
                " WHERE CAST(date_part('dow', g) AS integer) = ANY(:giorni)",
                p);
    }
    uow.commit();
}

void RimuoviAllocazioneGiorno(Connection& db, const QString& risorsa, const QDate& giorno, const QDate& oggi) {
    // Today can still be cleared; only earlier days are refused. The caller supplies the current
    // date, so the outcome does not depend on the clock of the database.
    if (giorno < oggi) throw EKvaValidation(MsgPianificazioniPassate);
    db.exec("DELETE FROM allocazione_risorse_x_commessa"
            " WHERE data_calendario = CAST(:data_calendario AS date)"
            "   AND codice_risorsa_tecnologica = :codice_risorsa_tecnologica",
            {{"data_calendario", giorno}, {"codice_risorsa_tecnologica", risorsa}});
}

void RimuoviAllocazioniBolla(Connection& db, const QString& bolla) {
    // There is no date condition, unlike the removal by day: past allocations of the bolla go
    // together with the future ones.
    db.exec("DELETE FROM allocazione_risorse_x_commessa WHERE codice_bolla_lavoro = :codice_bolla_lavoro",
            {{"codice_bolla_lavoro", bolla}});
}

void RimuoviAllocazioniOperatore(Connection& db, int idOperatore, const QDate& dal, const QDate& al) {
    // Operator rows are matched to a date through the machine allocation they point to. Both end
    // dates are included, and the machine allocations themselves stay in place.
    db.exec("DELETE FROM public.allocazione_operatori_x_commessa"
            " WHERE id_operatore = :id_operatore"
            "   AND id_allocazione IN ("
            " SELECT id_allocazione"
            " FROM allocazione_risorse_x_commessa"
            " WHERE data_calendario BETWEEN :data1 AND :data2"
            " )",
            {{"id_operatore", idOperatore}, {"data1", dal}, {"data2", al}});
}

QList<GiornoCalendario> DisponibilitaAnno(Connection& db, const QString& risorsa, int anno) {
    // The full join keeps days that have only availability or only allocations, with 0 for the
    // side not there; a day with neither gives no row. The machine and year conditions must stay
    // inside the two subqueries, because in an outer WHERE they would drop the days whose other
    // side is null. Allocations are summed by day before the join, so several on one day do not
    // repeat the availability.
    const RowSet r = db.query(
        "SELECT coalesce(d.data_calendario, a.data_calendario) AS data_calendario,"
        "       coalesce(d.secondi_disponibilita, 0) AS secondi_disponibilita,"
        "       coalesce(a.secondi, 0) AS secondi_occupazione"
        " FROM (SELECT data_calendario, secondi_disponibilita FROM disponibilita_risorse_tecnologiche"
        "        WHERE codice_risorsa_tecnologica = :risorsa"
        "          AND data_calendario BETWEEN make_date(:anno, 1, 1) AND make_date(:anno, 12, 31)) d"
        " FULL JOIN (SELECT data_calendario, sum(tempo_allocazione) AS secondi"
        "              FROM allocazione_risorse_x_commessa"
        "             WHERE codice_risorsa_tecnologica = :risorsa"
        "               AND data_calendario BETWEEN make_date(:anno, 1, 1) AND make_date(:anno, 12, 31)"
        "             GROUP BY data_calendario) a USING (data_calendario)"
        " ORDER BY 1",
        {{"risorsa", risorsa}, {"anno", anno}});
    QList<GiornoCalendario> giorni;
    for (int i = 0; i < r.rowCount(); ++i)
        giorni.append({r.value(i, 0).toDate(), r.value(i, 1).toInt(), r.value(i, 2).toInt()});
    return giorni;
}

// The seven day columns come from one grouped pass of the period functions
// (the same objects the one-day functions return), pivoted by day.
RowSet RisorseSettimana(Connection& db, const QString& classe, const QDate& lunedi) {
    // DISTINCT ON leaves one row for a machine that belongs to several classes, which matters most
    // with '*', where every class is taken. A machine for which the period function gives no row
    // drops out through the inner join. max only serves to lift the day's text out of the group,
    // and needs the cast to text because the json type has no max. A text has to fit in 4096
    // characters, as the explicit cast cuts the rest without an error. Code, description, then
    // Monday to Sunday is the order ModelloSettimanaRisorse::carica reads.
    return db.query(
        "SELECT m.codice_risorsa_tecnologica, m.descrizione_risorsa_tecnologica,"
        "  CAST(max(CAST(p.occupazione AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_inizio AS date)) AS varchar(4096)) AS lunedi,"
        "  CAST(max(CAST(p.occupazione AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_inizio AS date) + 1) AS varchar(4096)) AS martedi,"
        "  CAST(max(CAST(p.occupazione AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_inizio AS date) + 2) AS varchar(4096)) AS mercoledi,"
        "  CAST(max(CAST(p.occupazione AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_inizio AS date) + 3) AS varchar(4096)) AS giovedi,"
        "  CAST(max(CAST(p.occupazione AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_inizio AS date) + 4) AS varchar(4096)) AS venerdi,"
        "  CAST(max(CAST(p.occupazione AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_inizio AS date) + 5) AS varchar(4096)) AS sabato,"
        "  CAST(max(CAST(p.occupazione AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_inizio AS date) + 6) AS varchar(4096)) AS domenica"
        " FROM (SELECT DISTINCT ON (codice_risorsa_tecnologica) codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica"
        "         FROM risorse_tecnologiche_x_classi x"
        "         JOIN risorse_tecnologiche r USING (codice_risorsa_tecnologica)"
        "        WHERE :codice_classe_risorsa = '*' OR x.codice_classe_risorsa = :codice_classe_risorsa"
        "        ORDER BY codice_risorsa_tecnologica) m"
        " JOIN get_occupazione_risorse_periodo(CAST(:data_inizio AS date), CAST(:data_inizio AS date) + 6) p"
        "   ON p.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
        " GROUP BY m.codice_risorsa_tecnologica, m.descrizione_risorsa_tecnologica"
        " ORDER BY m.codice_risorsa_tecnologica",
        {{"data_inizio", lunedi}, {"codice_classe_risorsa", classe}});
}

RowSet OperatoriSettimana(Connection& db, const QDate& lunedi) {
    // The left join keeps operators in service who have nothing allocated in the week; their day
    // columns are null. The id closes the ordering so that people with the same surname and name
    // keep a fixed order. ModelloOperatoriSettimana::carica reads these columns by position: four
    // of the operator, then the seven days.
    return db.query(
        "SELECT o.id_operatore, o.codice_operatore, o.cognome_operatore, o.nome_operatore,"
        "  max(CAST(p.allocazioni AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_calendario AS date)) AS lunedi,"
        "  max(CAST(p.allocazioni AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_calendario AS date) + 1) AS martedi,"
        "  max(CAST(p.allocazioni AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_calendario AS date) + 2) AS mercoledi,"
        "  max(CAST(p.allocazioni AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_calendario AS date) + 3) AS giovedi,"
        "  max(CAST(p.allocazioni AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_calendario AS date) + 4) AS venerdi,"
        "  max(CAST(p.allocazioni AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_calendario AS date) + 5) AS sabato,"
        "  max(CAST(p.allocazioni AS text)) FILTER (WHERE p.data_riferimento = CAST(:data_calendario AS date) + 6) AS domenica"
        " FROM operatori o"
        " LEFT JOIN get_allocazioni_operatori_periodo(CAST(:data_calendario AS date), CAST(:data_calendario AS date) + 6) p"
        "   ON p.id_operatore = o.id_operatore"
        " WHERE o.in_servizio"
        " GROUP BY o.id_operatore, o.codice_operatore, o.cognome_operatore, o.nome_operatore"
        " ORDER BY o.cognome_operatore, o.nome_operatore, o.id_operatore",
        {{"data_calendario", lunedi}});
}

RowSet BolleAperte(Connection& db) {
    // Each total comes from its own lateral subquery giving at most one row, so allocations and
    // work periods do not multiply each other's sums. Theoretical time covers the whole commessa
    // quantity plus setup, not the pieces left as in LeggiBolla, while allocated time again starts
    // from today. ONLY leaves out tables that inherit from lavorazioni, so work in progress, added
    // by the UNION ALL, is not counted twice should its table be one of them. The cast to real
    // keeps the fraction when seconds are divided into hours.
    return db.query(
        "SELECT (coalesce(b.quantita_prodotta_bolla, 0) >= c.quantita_totale) AS pezzi_bolla_completati,"
        "       b.codice_commessa, c.codice_articolo, ar.descrizione_articolo, b.data_fine_prevista,"
        "       b.data_inizio_prevista, b.codice_risorsa_tecnologica_associata, b.fase, f.descrizione_fase,"
        "       t.secondi_teorici_totali / 60 / 60 AS ore_teoriche_totali, lav.ore_lavorate_bolla,"
        "       al.ore_allocate, f.quantita, c.quantita_totale, b.codice_bolla_lavoro, b.data_inizio, b.data_fine,"
        "       b.codice_attivita, b.quantita_prodotta_bolla, rt.descrizione_risorsa_tecnologica,"
        "       ar.codice_unita_misura, coalesce(inc.in_corso, false) AS lavorazione_in_corso,"
        "       f.codice_classe_risorsa, t.secondi_teorici_totali, al.secondi_allocati"
        " FROM bolle_di_lavoro b"
        "   JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "   LEFT JOIN articoli ar ON ar.codice_articolo = c.codice_articolo"
        "   LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        "   LEFT JOIN risorse_tecnologiche rt ON rt.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        "   LEFT JOIN LATERAL ("
        "       SELECT sum(secondi_da_minuti(coalesce(f2.tempo_di_setup, 0) + coalesce(f2.quantita, 0) * c.quantita_totale))"
        "                  AS secondi_teorici_totali"
        "         FROM attivita_x_commessa f2"
        "        WHERE f2.codice_commessa = b.codice_commessa AND f2.fase = b.fase) t ON true"
        "   LEFT JOIN LATERAL ("
        "       SELECT sum(extract(epoch FROM (w.data_ora_fine - w.data_ora_inizio))) / 3600 AS ore_lavorate_bolla"
        "         FROM (SELECT l.data_ora_inizio, l.data_ora_fine FROM ONLY lavorazioni l"
        "                WHERE l.codice_bolla_lavoro = b.codice_bolla_lavoro"
        "               UNION ALL"
        "               SELECT i.data_ora_inizio, i.data_ora_fine FROM lavorazioni_in_corso i"
        "                WHERE i.codice_bolla_lavoro = b.codice_bolla_lavoro) w) lav ON true"
        "   LEFT JOIN LATERAL ("
        "       SELECT true AS in_corso FROM lavorazioni_in_corso i"
        "        WHERE i.codice_bolla_lavoro = b.codice_bolla_lavoro LIMIT 1) inc ON true"
        "   LEFT JOIN LATERAL ("
        "       SELECT sum(a.tempo_allocazione) AS secondi_allocati,"
        "              CAST(sum(a.tempo_allocazione) AS real) / 60 / 60 AS ore_allocate"
        "         FROM allocazione_risorse_x_commessa a"
        "        WHERE a.codice_bolla_lavoro = b.codice_bolla_lavoro AND a.data_calendario >= current_date) al ON true"
        " WHERE b.fase > 0 AND NOT c.chiusa"
        " ORDER BY b.codice_commessa, b.fase");
}

RowSet DettaglioGiorno(Connection& db, const QString& risorsa, const QDate& giorno) {
    // Gives one row per allocation, not per bolla, so a bolla with setup and standard time on the
    // same day appears twice. Dividing by 3600.0 rather than 3600 keeps the fraction: 5400 seconds
    // give 1.5 hours. Allocations whose article or type name is not found still appear, with those
    // columns null.
    return db.query(
        "SELECT a.codice_bolla_lavoro, b.fase, b.codice_attivita, b.codice_commessa, a.tempo_allocazione,"
        "       a.tempo_allocazione / 3600.0 AS ore_allocazione, c.codice_articolo, ar.descrizione_articolo,"
        "       a.tipologia_lavorazione, t.nome_tipologia, a.percentuale_uomo"
        " FROM allocazione_risorse_x_commessa a"
        "   JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = a.codice_bolla_lavoro"
        "   JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        "   LEFT JOIN articoli ar ON ar.codice_articolo = c.codice_articolo"
        "   LEFT JOIN tipologia_lavorazione t ON t.tipologia_lavorazione = a.tipologia_lavorazione"
        " WHERE a.codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
        "   AND a.data_calendario = :data_calendario"
        " ORDER BY a.id_allocazione",
        {{"codice_risorsa_tecnologica", risorsa}, {"data_calendario", giorno}});
}

RowSet ClassiDiRisorsa(Connection& db, const QString& risorsa) {
    // Follows the same link between machines and classes as RisorsaAdeguata, starting from the
    // machine. A machine in no class gives an empty row set.
    return db.query(
        "SELECT codice_classe_risorsa, descrizione_classe_risorsa"
        " FROM risorse_tecnologiche_x_classi"
        "   JOIN classi_risorse_tecnologiche USING (codice_classe_risorsa)"
        " WHERE codice_risorsa_tecnologica = :codice_risorsa_tecnologica"
        " ORDER BY codice_classe_risorsa",
        {{"codice_risorsa_tecnologica", risorsa}});
}

}  // namespace occupazione
