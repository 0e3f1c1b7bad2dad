/*
 * Turns the choices made in the wizard into access rules, using temporary tables as a staging
 * area. genera fills one table each for groups, areas, periods and time windows and crosses them
 * into proposed rules; leggiRiepilogo reads these for review, and scriviRegole copies them to the
 * permanent table. These steps must run in that order on the same connection, because temporary
 * tables belong to the database session. The small functions before them validate or adjust single
 * choices and touch no database.
 */
#include "risorse/accessi/WizardRegoleAccessi.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace wizardRegole {

// Monday (0) is the highest bit: 0 gives 128, 2 gives 32 and 6 gives 2. Bit 1 is left unused for
// days 0..6.
int mascheraGiorno(int giorno) { return 128 >> giorno; }

// The list changes only when the result is Aggiunto. A period of a single day is allowed, since
// only a start after the end is refused.
EsitoPeriodo aggiungiPeriodo(QList<Periodo>& periodi, const QDate& dal, const QDate& al) {
    if (!dal.isValid() || !al.isValid()) return EsitoPeriodo::Incompleto;
    if (dal > al) return EsitoPeriodo::FineMinoreInizio;
    // The new start may not precede the end of any stored period, so the list stays in date order.
    // With 1 to 10 March stored, a start on 9 March is refused and one on 10 March accepted.
    for (const Periodo& p : periodi)
        if (dal < p.al) return EsitoPeriodo::InizioSovrapposto;
    periodi.append({dal, al});
    return EsitoPeriodo::Aggiunto;
}

// Gives the index to remove, or -1 for an empty list. Without a selection it is the first period;
// with several it is the last listed, so {0, 2} gives 2.
int periodoDaEliminare(int quanti, const QList<int>& selezionati) {
    if (quanti <= 0) return -1;
    return selezionati.isEmpty() ? 0 : selezionati.last();
}

// A window cannot run past midnight: 18:00 to 08:00 becomes 18:00 to 23:59:59. An end equal to the
// start is kept.
QTime oraFineCorretta(const QTime& inizio, const QTime& fine) { return fine < inizio ? QTime(23, 59, 59) : fine; }

QString controlloGruppi(const Scelte& s) {
    return s.gruppi.isEmpty() ? QStringLiteral("Attenzione! selezionare almeno un Gruppo") : QString();
}

QString controlloAree(const Scelte& s) {
    return s.aree.isEmpty() ? QStringLiteral("Attenzione! Selezionare almeno un Area") : QString();
}

// An empty text means the page may be left. Any period needs no list, so the periods are looked at
// only when that choice is off.
QString controlloPeriodi(const Scelte& s) {
    return !s.qualsiasiPeriodo && s.periodi.isEmpty() ? QStringLiteral("Attenzione! Inserire almeno un Periodo")
                                                       : QString();
}

QString controlloGiorni(const Scelte& s) {
    // The general window applies without choosing days, so there is nothing to check in that mode.
    if (!s.perGiorni) return {};
    for (const FasciaGiorno& g : s.giorni)
        if (g.attivo) return {};
    return QStringLiteral("Attenzione! Selezionare almeno un giorno della settimana");
}

// Can be called repeatedly: existing tables are kept with their rows, which is why genera empties
// them. The last table copies the structure of a permanent one with the same name; the "public."
// prefix is needed because the bare name would find the temporary table first.
void creaTabelleLavoro(Connection& db) {
    // The grouped mask is varchar, not char(1): Wednesday alone is the code
    // of a blank, which char(1) would drop.
    db.execScript("CREATE TEMP TABLE IF NOT EXISTS tmp_regole_gruppi (id_gruppo_accessi int4);"
                  "CREATE TEMP TABLE IF NOT EXISTS tmp_regole_aree (codice_area varchar(20));"
                  "CREATE TEMP TABLE IF NOT EXISTS tmp_regole_periodi (qualsiasi_periodo bool, dal date, al date);"
                  "CREATE TEMP TABLE IF NOT EXISTS tmp_regole_giorni_orari (qualsiasi_orario bool,"
                  " dalle_ore time, alle_ore time, giorni_settimana int4);"
                  "CREATE TEMP TABLE IF NOT EXISTS tmp_regole_giorni_orari_ragr (qualsiasi_orario bool,"
                  " dalle_ore time, alle_ore time, giorni_settimana varchar(1));"
                  "CREATE TEMP TABLE IF NOT EXISTS tmp_policies_x_gruppi_accessi"
                  " (LIKE public.tmp_policies_x_gruppi_accessi INCLUDING DEFAULTS INCLUDING CONSTRAINTS"
                  " INCLUDING INDEXES);");
}

// The pg_temp prefix keeps the drop away from the permanent table that shares a name with a
// temporary one. Tables never created are skipped.
void eliminaTabelleLavoro(Connection& db) {
    db.execScript("DROP TABLE IF EXISTS pg_temp.tmp_regole_gruppi, pg_temp.tmp_regole_aree,"
                  " pg_temp.tmp_regole_periodi, pg_temp.tmp_regole_giorni_orari,"
                  " pg_temp.tmp_regole_giorni_orari_ragr, pg_temp.tmp_policies_x_gruppi_accessi;");
}

namespace {

// Without this, a second generation in the same session would also combine the choices of the
// first.
void svuotaWizardRegole(Connection& db) {
    db.execScript("DELETE FROM pg_temp.tmp_regole_gruppi; DELETE FROM pg_temp.tmp_regole_aree;"
                  " DELETE FROM pg_temp.tmp_regole_periodi; DELETE FROM pg_temp.tmp_regole_giorni_orari;"
                  " DELETE FROM pg_temp.tmp_regole_giorni_orari_ragr;"
                  " DELETE FROM pg_temp.tmp_policies_x_gruppi_accessi;");
}

void periodiWizardRegole(Connection& db, const Scelte& s) {
    auto inserisci = [&db](bool qualsiasi, const QDate& dal, const QDate& al) {
        db.exec("INSERT INTO pg_temp.tmp_regole_periodi (qualsiasi_periodo, dal, al) VALUES (:qualsiasi, :dal, :al)",
                {{"qualsiasi", qualsiasi}, {"dal", dal}, {"al", al}});
    };
    // This choice wins over the list: periods still held in `s` are ignored.
    if (s.qualsiasiPeriodo) {
        // 30, not 31, December: the year of "any period" as the terminals know it.
        inserisci(true, QDate(s.oggi.year(), 1, 1), QDate(s.oggi.year(), 12, 30));
        return;
    }
    for (const Periodo& p : s.periodi) inserisci(false, p.dal, p.al);
}

// Fills two tables: the windows as chosen, and the grouped ones with the mask as a character. Only
// the grouped table feeds the rules in genera.
void finestreWizardRegole(Connection& db, const Scelte& s) {
    if (!s.perGiorni) {
        db.exec("INSERT INTO pg_temp.tmp_regole_giorni_orari (qualsiasi_orario, dalle_ore, alle_ore)"
                " VALUES (:qualsiasi, :dalle, :alle)",
                {{"qualsiasi", s.qualsiasiOra},
                 {"dalle", s.qualsiasiOra ? QVariant() : QVariant(s.oraInizio)},
                 {"alle", s.qualsiasiOra ? QVariant() : QVariant(s.oraFine)}});
        // Unlike the row above, this one keeps both times even when any hour is chosen, so the
        // generated rules carry them beside the flag.
        db.exec("INSERT INTO pg_temp.tmp_regole_giorni_orari_ragr (qualsiasi_orario, dalle_ore, alle_ore,"
                " giorni_settimana) VALUES (:qualsiasi, :dalle, :alle, chr(:maschera))",
                {{"qualsiasi", s.qualsiasiOra},
                 {"dalle", s.oraInizio},
                 {"alle", s.oraFine},
                 {"maschera", MascheraQualsiasiGiorno}});
        return;
    }
    // The masks are stored as numbers so that the grouping below can add them; each day has its
    // own bit, so a sum never mixes days up. Monday and Wednesday from 08:00 to 17:00 give 128 +
    // 32 = 160 in one row, while Saturday from 08:00 to 12:00 stays apart with 4.
    for (int g = 0; g < 7; ++g) {
        const FasciaGiorno& f = s.giorni[size_t(g)];
        if (!f.attivo) continue;
        db.exec("INSERT INTO pg_temp.tmp_regole_giorni_orari (qualsiasi_orario, dalle_ore, alle_ore,"
                " giorni_settimana) VALUES (false, :dalle, :alle, :maschera)",
                {{"dalle", f.inizio}, {"alle", f.fine}, {"maschera", mascheraGiorno(g)}});
    }
    // Days with the same window share one mask.
    db.exec("INSERT INTO pg_temp.tmp_regole_giorni_orari_ragr (qualsiasi_orario, dalle_ore, alle_ore,"
            " giorni_settimana)"
            " SELECT false, dalle_ore, alle_ore, chr(sum(giorni_settimana)::int)"
            " FROM pg_temp.tmp_regole_giorni_orari GROUP BY dalle_ore, alle_ore");
}

}  // namespace

void genera(Connection& db, const Scelte& s) {
    creaTabelleLavoro(db);
    UnitOfWork uow(db);
    // Needs the tables created above, and must precede the inserts that refill them.
    svuotaWizardRegole(db);
    // The ids are looked up in the registry instead of being inserted directly, so one that no
    // longer exists drops out and one listed twice still gives a single row. The areas below work
    // the same way.
    db.exec("INSERT INTO pg_temp.tmp_regole_gruppi SELECT id_gruppo_accessi FROM gruppi_accessi"
            " WHERE id_gruppo_accessi = ANY(:gruppi)",
            {{"gruppi", s.gruppi}});
    db.exec("INSERT INTO pg_temp.tmp_regole_aree SELECT codice_area FROM aree WHERE codice_area = ANY(:aree)",
            {{"aree", s.aree}});
    periodiWizardRegole(db, s);
    finestreWizardRegole(db, s);
    // The tables are joined without a condition, so every combination becomes a rule: 2 groups, 3
    // areas, 1 period and 2 windows give 12. If one table is empty, no rule results. The ids come
    // from the sequence already here, so rules that are never written leave gaps in the numbering.
    db.exec("INSERT INTO pg_temp.tmp_policies_x_gruppi_accessi (id_regola_accessi, id_gruppo_accessi, codice_area,"
            " qualsiasi_orario, dalle_ore, alle_ore, qualsiasi_periodo, dal, al, giorni_settimana, attiva)"
            " SELECT nextval('id_regola_accessi_seq'), id_gruppo_accessi, codice_area, qualsiasi_orario,"
            " dalle_ore, alle_ore, qualsiasi_periodo, dal, al, giorni_settimana, TRUE"
            " FROM pg_temp.tmp_regole_gruppi, pg_temp.tmp_regole_aree, pg_temp.tmp_regole_periodi,"
            " pg_temp.tmp_regole_giorni_orari_ragr");
    uow.commit();
}

RowSet leggiRiepilogo(Connection& db) {
    // The extra column spells the mask as bits for showing day names: Monday to Friday is 248,
    // hence 11111000.
    return db.query("SELECT *, cast(ascii(giorni_settimana) as bit(8)) as ggbit"
                    " FROM pg_temp.tmp_policies_x_gruppi_accessi"
                    " JOIN gruppi_accessi USING (id_gruppo_accessi)"
                    " JOIN aree USING (codice_area)"
                    " ORDER BY id_regola_accessi");
}

void scriviRegole(Connection& db, RowSet& riepilogo) {
    UnitOfWork uow(db);
    // Brings the review's switches into the work table; it must run before the insert, which reads
    // `attiva` from there. No other edited column is written back.
    riepilogo.applyUpdates(db, {{},
                                "UPDATE pg_temp.tmp_policies_x_gruppi_accessi SET attiva = :attiva"
                                " WHERE id_regola_accessi = :OLD_id_regola_accessi",
                                {}});
    // Rules switched off are copied too, with `attiva` false, and every rule keeps the id it was
    // shown with.
    db.exec("INSERT INTO policies_x_gruppi_accessi (id_regola_accessi, attiva, id_gruppo_accessi, codice_area,"
            " qualsiasi_orario, dalle_ore, alle_ore, qualsiasi_periodo, dal, al, giorni_settimana)"
            " SELECT id_regola_accessi, attiva, id_gruppo_accessi, codice_area, qualsiasi_orario, dalle_ore,"
            " alle_ore, qualsiasi_periodo, dal, al, giorni_settimana FROM pg_temp.tmp_policies_x_gruppi_accessi");
    uow.commit();
    // Reached only after the commit succeeded, so a failure above does not mark the edits as
    // stored.
    riepilogo.commitUpdates();
}

}  // namespace wizardRegole
