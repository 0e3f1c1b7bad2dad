/*
 * Checks yearly calendar generation, the per-machine schedule count for a day, and the window that
 * edits holidays, shifts, groups and shift rules. The first fixture calls the database functions
 * directly with fixed dates. The second goes mostly through the window, where posting holidays
 * also regenerates the current year, so its dates are derived from today. The third covers shift
 * rules, first through the free functions and then through the window. The tests seed rows, run
 * one operation and read the tables back with plain SQL, so results are judged by what was stored
 * and not only by the row sets in memory.
 */
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/azienda/OrariAziendali.h"
#include "planning/calendario/DisponibilitaRisorse.h"
#include "planning/calendario/TFormGestioneDisponibilitaRisorse.h"
#include "support/DbTest.h"
#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <gtest/gtest.h>

namespace dr = disponibilitaRisorse;

namespace {

// The template's company week: Monday to Friday category 1, the weekend 2.
class CalendarioAnnualeTest : public DbTest {
protected:
    // A NULL category comes back as 0 through toInt, so it can't be mistaken for category 1, 2 or
    // 3.
    int categoria(const QDate& d) {
        return db().query("SELECT id_categoria FROM calendario WHERE anno = :a AND mese = :m AND giorno = :g",
                          {{"a", d.year()}, {"m", d.month()}, {"g", d.day()}})
            .value(0, 0)
            .toInt();
    }
    // Only the exact name "calendario" selects the first count; another name falls through to the
    // company calendar. That table holds a whole date and no year column, hence the extract.
    int righe(const char* tabella, int anno) {
        if (QLatin1String(tabella) == QLatin1String("calendario"))
            return db().scalar<int>("SELECT count(*) FROM calendario WHERE anno = :a", {{"a", anno}});
        return db().scalar<int>("SELECT count(*) FROM calendario_aziendale WHERE extract(year FROM data_di_lavoro) = :a",
                                {{"a", anno}});
    }
};

TEST_F(CalendarioAnnualeTest, LaFestivitaVinceSulGiornoDellaSettimanaEICalendariConcordano) {
    // 4 March 2026 is a Wednesday, so category 3 can only come from the holiday. 8 March is a
    // Sunday whose holiday has the weekend's own category. The 5th and 6th are working days preset
    // to 3, which generation must turn back to 1.
    db().execScript(
        "INSERT INTO categorie_giorni VALUES (3, 'Ponte', NULL);"
        "INSERT INTO festivita (nome_festivita, giorno, mese, id_categoria) VALUES ('Patrono', 4, 3, 3),"
        "  ('Domenica di festa', 8, 3, 2);"
        // A hand-set day and a stale company-calendar day of the year are replaced.
        "INSERT INTO calendario VALUES (2026, 3, 5, 3);"
        "INSERT INTO calendario_aziendale VALUES ('2026-03-06', 3), ('2025-12-31', 3);");
    // The function returns the number of days it generated. The two counts that follow also show
    // that the preset rows were replaced and not added to.
    EXPECT_EQ(db().scalar<int>("SELECT genera_calendario_annuale(2026)"), 365);
    EXPECT_EQ(righe("calendario", 2026), 365);
    EXPECT_EQ(righe("calendario_aziendale", 2026), 365);
    EXPECT_EQ(categoria(QDate(2026, 3, 4)), 3);   // Wednesday, holiday
    EXPECT_EQ(categoria(QDate(2026, 3, 5)), 1);   // hand-set value replaced
    EXPECT_EQ(categoria(QDate(2026, 3, 7)), 2);   // Saturday
    // Both calendars give, day by day, what get_calendario_mese gives.
    EXPECT_EQ(db().scalar<int>(
                  "SELECT count(*) FROM generate_series(1, 12) m CROSS JOIN LATERAL get_calendario_mese(m, 2026) g"
                  " LEFT JOIN calendario c ON c.anno = 2026 AND c.mese = m AND c.giorno = extract(day FROM g.data)"
                  " LEFT JOIN calendario_aziendale a ON a.data_di_lavoro = g.data"
                  " WHERE c.id_categoria IS DISTINCT FROM g.stato OR a.id_categoria IS DISTINCT FROM g.stato"),
              0);
    // Another year is left alone.
    EXPECT_EQ(db().scalar<int>("SELECT id_categoria FROM calendario_aziendale WHERE data_di_lavoro = '2025-12-31'"), 3);
    // 2028 is a leap year, so 29 February must be generated too.
    EXPECT_EQ(db().scalar<int>("SELECT genera_calendario_annuale(2028)"), 366);
}

TEST_F(CalendarioAnnualeTest, UnGiornoSenzaCategoriaRestaSenzaNelCalendarioAziendale) {
    // 2026 has 365 days, 52 weeks and one day, and starts on a Thursday. Only Thursday occurs 53
    // times, so the weekday cleared here loses its category on 52 days.
    db().exec("UPDATE tipical_week SET id_categoria = NULL WHERE id_giorno = 7");
    db().scalar<int>("SELECT genera_calendario_annuale(2026)");
    EXPECT_EQ(righe("calendario", 2026), 365);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM calendario WHERE anno = 2026 AND id_categoria IS NULL"), 52);
    // The two tables treat a day without category differently: calendario keeps the row with NULL,
    // while the company calendar has no row at all, which leaves 313.
    EXPECT_EQ(righe("calendario_aziendale", 2026), 365 - 52);
}

TEST_F(CalendarioAnnualeTest, SchedeDelGiornoDiUnaMacchina) {
    db().execScript(
        "INSERT INTO articoli (codice_articolo) VALUES ('A1');"
        "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C1', 'A1');"
        "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('B1', 'C1', 10), ('B2', 'C1', 20);"
        "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica) VALUES ('M1'), ('M2');");
    // M1 has two tickets on 2 March and one on the 3rd. B1 is also planned on M2 on the 2nd, so a
    // count that ignored the machine would give 3 instead of 2.
    db().exec("INSERT INTO schede_macchina (codice_risorsa_tecnologica, data_pianificazione, codice_bolla_lavoro)"
              " VALUES ('M1', '2026-03-02', 'B1'), ('M1', '2026-03-02', 'B2'), ('M2', '2026-03-02', 'B1'),"
              " ('M1', '2026-03-03', 'B1')");
    struct Caso { const char* giorno; const char* macchina; int atteso; };
    // Only the first element names Caso; the list's type is deduced from it and the bare braces
    // convert to it. M3 is not among the inserted machines and must give 0, not an error.
    for (auto [giorno, macchina, atteso] : {Caso{"2026-03-02", "M1", 2}, {"2026-03-03", "M1", 1},
                                            {"2026-03-04", "M1", 0}, {"2026-03-02", "M3", 0}}) {
        EXPECT_EQ(db().scalar<int>("SELECT get_json_schedulazione_giorno_risorsa(:d, :m)",
                                   {{"d", QDate::fromString(giorno, Qt::ISODate)}, {"m", macchina}}),
                  atteso)
            << giorno << " " << macchina;
    }
}

class DisponibilitaRisorseTest : public DbTest {
protected:
    // Posting from the window regenerates the current year, so expected dates are built from
    // today's year and not fixed.
    int anno() const { return QDate::currentDate().year(); }
    // A day of the current year that is a working weekday and not 1 January.
    QDate giornoLavorativo() const {
        // Starts from 10 June and moves past a weekend. In 2028 that day is a Saturday, so the
        // result is Monday 12 June. A working day is needed because a holiday of category 2 would
        // change nothing on a weekend.
        QDate d(anno(), 6, 10);
        while (d.dayOfWeek() > 5) d = d.addDays(1);
        return d;
    }
    int categoria(const QDate& d) {
        return db().query("SELECT id_categoria FROM calendario WHERE anno = :a AND mese = :m AND giorno = :g",
                          {{"a", d.year()}, {"m", d.month()}, {"g", d.day()}})
            .value(0, 0)
            .toInt();
    }
    // Fills a pending row only; nothing reaches the database until the row set is posted.
    // id_festivita is left unset, and a later check expects it to be filled after posting.
    void aggiungiFestivita(RowSet& festivita, const QDate& d) {
        const int r = festivita.appendRow();
        festivita.setValue(r, "nome_festivita", "Patrono");
        festivita.setValue(r, "giorno", d.day());
        festivita.setValue(r, "mese", d.month());
        festivita.setValue(r, "id_categoria", 2);
    }
};

TEST_F(DisponibilitaRisorseTest, UnaFestivitaAggiuntaRigeneraLAnnoCorrente) {
    const QDate giorno = giornoLavorativo();
    // A hand-set day of this year, and a day of last year that stays as it is.
    db().exec("INSERT INTO calendario VALUES (:a, 2, 1, 2), (:a - 1, 6, 10, 2)", {{"a", anno()}});
    db().exec("INSERT INTO calendario_aziendale VALUES (make_date(:a - 1, 6, 10), 2)", {{"a", anno()}});
    TFormGestioneDisponibilitaRisorse f;
    f.show();
    aggiungiFestivita(f.Festivita(), giorno);
    f.PostaFestivita();
    EXPECT_EQ(categoria(giorno), 2);
    // The day number of 31 December is the length of the year, 365 or 366, so the check holds in
    // leap years.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM calendario WHERE anno = :a", {{"a", anno()}}),
              QDate(anno(), 12, 31).dayOfYear());
    // The hand-set 2 must give way to the weekday's own category. In 2027, 1 February is a Monday
    // and gives 1; in 2026 it is a Sunday and gives 2.
    EXPECT_EQ(categoria(QDate(anno(), 2, 1)), QDate(anno(), 2, 1).dayOfWeek() > 5 ? 2 : 1);
    EXPECT_EQ(db().scalar<int>("SELECT id_categoria FROM calendario_aziendale WHERE data_di_lavoro = :d",
                               {{"d", giorno}}),
              2);
    EXPECT_EQ(categoria(QDate(anno() - 1, 6, 10)), 2);
    // Last year still has just the one row inserted above, so regeneration did not spread to it.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM calendario WHERE anno = :a", {{"a", anno() - 1}}), 1);
    // The holiday was read back with its stored identity and its category's name.
    ASSERT_EQ(f.Festivita().rowCount(), 1);
    EXPECT_FALSE(f.Festivita().value(0, "id_festivita").isNull());
    EXPECT_EQ(f.Festivita().at(0, "nome_categoria").asString(), "Festivo");
}

TEST_F(DisponibilitaRisorseTest, UnaRigaNuovaSiScriveQuandoLaSiLascia) {
    // A second holiday must already exist, because the write is triggered by moving from the new
    // row to another one.
    db().exec("INSERT INTO festivita (nome_festivita, giorno, mese, id_categoria) VALUES ('Capodanno', 1, 1, 2)");
    TFormGestioneDisponibilitaRisorse f;
    f.show();
    f.navFestivita->nbiAggiungi->trigger();   // the new row takes the focus: nothing written yet
    ASSERT_EQ(f.Festivita().rowCount(), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM festivita"), 1);
    // The grid is asked where the new row is, so the test doesn't depend on whether it was
    // inserted first or last.
    const int nuova = f.gridFestivita->rigaCorrente();
    for (auto [c, v] : {std::pair<const char*, QVariant>{"nome_festivita", "Patrono"}, {"giorno", giornoLavorativo().day()},
                        {"mese", giornoLavorativo().month()}, {"id_categoria", 2}})
        f.Festivita().setValue(nuova, c, v);
    // With two rows, the other one is 1 when the new row is 0, and 0 otherwise. Leaving the row is
    // what posts it; no Posta method is called here.
    f.gridFestivita->impostaRigaCorrente(nuova == 0 ? 1 : 0);
    // Lets queued events run before the table is read, in case the write is not done inside the
    // row change itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM festivita"), 2);
    // Leaving the row also regenerated the year, since the working day now has the holiday's
    // category.
    EXPECT_EQ(categoria(giornoLavorativo()), 2);
}

TEST_F(DisponibilitaRisorseTest, UnaRigenerazioneFallitaLasciaAnnoEFestivitaComeErano) {
    // Builds a complete year first, so that a failed regeneration has something to damage and the
    // later counts mean something.
    db().query("SELECT genera_calendario_annuale(:a)", {{"a", anno()}});
    // Replaces the function under the same signature, so calls made from C++ reach the failing
    // body.
    db().exec("CREATE OR REPLACE FUNCTION genera_calendario_annuale(anno integer) RETURNS integer"
              " LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'rigenerazione fallita'; END $$");
    RowSet festivita = dr::leggiFestivita(db());
    aggiungiFestivita(festivita, giornoLavorativo());
    EXPECT_THROW(dr::postaTabellaCalendario(db(), festivita, orari::sqlFestivita(), anno()), EDatabaseError);
    // The holiday insert and the regeneration stand or fall together: when the second fails, the
    // new holiday is gone as well.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM festivita"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM calendario WHERE anno = :a", {{"a", anno()}}),
              QDate(anno(), 12, 31).dayOfYear());
    EXPECT_EQ(categoria(giornoLavorativo()), 1);
    EXPECT_TRUE(festivita.hasPendingUpdates());   // the row stays in edit
    // "Genera Calendario Annuale" shows the error instead of swallowing it.
    EXPECT_THROW(dr::generaCalendarioAnnuale(db(), anno()), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM calendario WHERE anno = :a", {{"a", anno()}}),
              QDate(anno(), 12, 31).dayOfYear());
}

TEST_F(DisponibilitaRisorseTest, TurniEGruppiPostatiSonoScritti) {
    db().exec("INSERT INTO gruppi_lavoro (codice_gruppo, nome_gruppo, gestione_semplificata) VALUES ('G1', 'Uno', false)");
    TFormGestioneDisponibilitaRisorse f;
    f.show();
    RowSet& gruppi = f.Gruppi();
    gruppi.setValue(0, "nome_gruppo", "Primo");
    const int nuovo = gruppi.appendRow();
    gruppi.setValue(nuovo, "codice_gruppo", "G2");
    gruppi.setValue(nuovo, "nome_gruppo", "Secondo");
    f.PostaGruppi();
    // G1 was inserted with false and G2 never set the flag, so a count of 2 shows that posting
    // groups turns it on for both rows.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM gruppi_lavoro WHERE gestione_semplificata"), 2);
    EXPECT_EQ(db().scalar<QString>("SELECT nome_gruppo FROM gruppi_lavoro WHERE codice_gruppo = 'G1'"), "Primo");

    RowSet& turni = f.Turni();
    const int turno = turni.appendRow();
    turni.setValue(turno, "nome_turno", "Mattina");
    f.PostaTurni();
    // The row set is fetched again after posting. Only the name was entered, so a non-null
    // id_turno shows that the key was assigned while saving and then read back.
    ASSERT_EQ(f.Turni().rowCount(), 1);
    EXPECT_FALSE(f.Turni().value(0, "id_turno").isNull());
    EXPECT_EQ(db().scalar<QString>("SELECT nome_turno FROM turni"), "Mattina");
}

class RegoleTurniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The first rule covers the whole year with shift 1, the second runs from June to August
        // with shift 2. A plain join to the timetables would list the first rule twice and drop
        // the second.
        db().execScript(
            "INSERT INTO gruppi_lavoro (codice_gruppo, nome_gruppo) VALUES ('G1', 'Uno');"
            "INSERT INTO turni (id_turno, nome_turno) VALUES (1, 'Mattina'), (2, 'Senza orario');"
            // Shift 1 has two timetables; shift 2 none.
            "INSERT INTO orario_turni (id_turno, codice_gruppo, id_categoria, ingresso, uscita) VALUES"
            "  (1, 'G1', 1, '08:00', '12:00'), (1, 'G1', 1, '13:00', '17:00');"
            "INSERT INTO regole_turni_x_gruppo (codice_gruppo, dal_giorno, dal_mese, al_giorno, al_mese, id_turno, lun)"
            "  VALUES ('G1', 1, 1, 31, 12, 1, true), ('G1', 1, 6, 31, 8, 2, true);");
    }
};

TEST_F(RegoleTurniTest, OgniRegolaUnaVoltaAncheSenzaOrarioDopoConferma) {
    RowSet regole = dr::leggiRegole(db(), "G1");
    ASSERT_EQ(regole.rowCount(), 2);
    // Of the two timetables, 08:00 and 13:00, the rule shows the earlier entry time.
    EXPECT_EQ(regole.at(0, "ingresso").asTime(), QTime(8, 0));
    EXPECT_TRUE(regole.value(1, "ingresso").isNull());

    // A changed rule is keyed on its old values; a new one takes the group.
    regole.setValue(1, "mar", true);
    const int nuova = dr::nuovaRegola(regole, "G1", "Uno");
    for (auto [c, v] : {std::pair{"dal_giorno", 1}, {"dal_mese", 9}, {"al_giorno", 30}, {"al_mese", 9}, {"id_turno", 2}})
        regole.setValue(nuova, c, v);
    dr::confermaRegole(db(), regole);

    const RowSet dopo = dr::leggiRegole(db(), "G1");
    ASSERT_EQ(dopo.rowCount(), 3);
    // The June rule must carry both days in one row: it was updated in place, not inserted again
    // beside the old one.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM regole_turni_x_gruppo WHERE id_turno = 2 AND dal_mese = 6"
                               " AND lun AND mar"),
              1);
    EXPECT_EQ(dopo.at(2, "nome_gruppo").asString(), "Uno");
    // Two seeded rules plus the new one. Any other total would mean a duplicated or lost rule.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM regole_turni_x_gruppo"), 3);
}

TEST_F(RegoleTurniTest, LaFinestraElencaLeRegoleDelGruppoScelto) {
    TFormGestioneDisponibilitaRisorse f;
    f.show();
    // No group is chosen here: G1 is the only one, and its rules are already loaded once the
    // window is shown.
    EXPECT_EQ(f.Regole().rowCount(), 2);
    f.NuovaRegola();
    RowSet& regole = f.Regole();
    // NuovaRegola appends, so the new rule is the last row. Its dates and shift are filled in
    // before Conferma writes it.
    const int nuova = regole.rowCount() - 1;
    for (auto [c, v] : {std::pair{"dal_giorno", 2}, {"dal_mese", 2}, {"al_giorno", 3}, {"al_mese", 3}, {"id_turno", 2}})
        regole.setValue(nuova, c, v);
    f.Conferma();
    EXPECT_EQ(f.Regole().rowCount(), 3);
    // After confirming, no edit is left pending, so a second confirmation would have nothing to
    // write.
    EXPECT_FALSE(f.Regole().hasPendingUpdates());
}

}  // namespace
