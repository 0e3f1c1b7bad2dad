/*
 * Tests the occupation rules on both sides: the database functions that report or spread time, and
 * the C++ operations that validate and write it. Most cases insert availability, allocations and
 * operator times through the fixture, run one operation, and read the tables back. Pure
 * calculations such as splitting hours or proposing shifts run without a database. Dates hang on a
 * fixed Monday, so weekday and week limits stay predictable.
 */
#include "db/Errors.h"
#include "planning/scheduling/JSONResourceData.h"
#include "planning/scheduling/Occupazione.h"
#include "planning/scheduling/SchedulingFixture.h"
#include <gtest/gtest.h>

namespace {

using namespace occupazione;
const QDate Lun(2026, 3, 2);   // a Monday

class OccupazioneTest : public SchedulingDbTest {
protected:
    TResourceDayData giorno(const QString& risorsa, const QDate& d) {
        // The cast makes the JSON arrive as text, the form the TResourceDayData constructor
        // parses.
        return TResourceDayData(db().query("SELECT CAST(get_json_occupazione_giorno_risorsa(:d, :r) AS varchar(4096))",
                                           {{"d", d}, {"r", risorsa}})
                                    .value(0, 0)
                                    .toString());
    }
    // Returns the raw value instead of a parsed object, so a test can tell a NULL, meaning no
    // assignment, from an assignment of zero seconds.
    QVariant operatoreGiorno(int id, const QDate& d) {
        return db().query("SELECT CAST(get_allocazione_operatore_data(:o, :d) AS text)", {{"o", id}, {"d", d}})
            .value(0, 0);
    }
    // Calls the database function directly, without the checks made by AssegnaOccupazione. The
    // ticket is fixed to B10, the type to 0 and the percentage to 100.
    void assegna(const QDate& d, const QString& risorsa, double secondi) {
        db().query("SELECT assegna_tempo_bolla_a_risorsa(:d, :r, 'B10', :s, 0, 100.0)",
                   {{"d", d}, {"r", risorsa}, {"s", secondi}});
    }
};

TEST_F(OccupazioneTest, GiornoRisorsaConESenzaDisponibilita) {
    disponibilita("T1", Lun, 28800, 2);
    const int a = allocazione("T1", Lun, 7200);
    allocazione("T1", Lun, 3600);
    // A row on another machine, with a time that would show up in the sums if the query didn't
    // filter by machine.
    allocazione("T2", Lun, 999);
    operatore(a, 1, 1, 3600);
    operatore(a, 2, 2, 1800);
    const TResourceDayData d = giorno("T1", Lun);
    EXPECT_EQ(d.codice_risorsa_tecnologica, "T1");
    EXPECT_EQ(d.data_riferimento.date(), Lun);
    EXPECT_EQ(d.secondi_disponibilita_totale, 28800);
    // 7200 + 3600 = 10800 s allocated, which leaves 28800 - 10800 = 18000 s free. The operators'
    // times are reported by shift and don't reduce the free time.
    EXPECT_EQ(d.secondi_allocati, 10800);
    EXPECT_EQ(d.secondi_disponibilita, 18000);
    EXPECT_EQ(d.numero_turni, 2);
    EXPECT_EQ(d.tempo_operatore_t1, 3600);
    EXPECT_EQ(d.tempo_operatore_t2, 1800);
    EXPECT_EQ(d.tempo_operatore_t3, 0);

    // No availability row: total 0, one shift, the free rest never below 0.
    allocazione("T1", Lun.addDays(1), 5000);
    const TResourceDayData senza = giorno("T1", Lun.addDays(1));
    EXPECT_EQ(senza.secondi_disponibilita_totale, 0);
    EXPECT_EQ(senza.secondi_allocati, 5000);
    EXPECT_EQ(senza.secondi_disponibilita, 0);
    EXPECT_EQ(senza.numero_turni, 1);
}

TEST_F(OccupazioneTest, GiornoOperatoreIlSuoTempoComeNelDialogo) {
    EXPECT_TRUE(operatoreGiorno(1, Lun).isNull());
    const int a = allocazione("T1", Lun, 14400, 0, 50);
    const int b = allocazione("T2", Lun, 7200, 0, 100);
    operatore(a, 1, 2, 4 * 3600);
    operatore(b, 1, 2, 3600);
    allocazione("T1", Lun.addDays(1), 3600);
    const TDatiAssegnazioneOperatore o(operatoreGiorno(1, Lun).toString());
    EXPECT_EQ(o.id_operatore, 1);
    EXPECT_EQ(o.turno, 2);
    // The dialog's day total: 4 h x 50 % + 1 h x 100 % = 3 h.
    const double totale = TotaleGiorno({{a, true, true, 4, 50}, {b, true, true, 1, 100}});
    // The database and the dialog compute this total separately, so the test ties them together: 3
    // h x 3600 = 10800 s. A change to the weighting on one side has to be made on the other too.
    EXPECT_EQ(o.secondi_allocati, qint32(totale * 3600));
    // The day has allocations, but none for operator 2, so the answer is still NULL.
    EXPECT_TRUE(operatoreGiorno(2, Lun).isNull());
}

TEST_F(OccupazioneTest, AssegnaTempoRiempieIGiorniLiberi) {
    // 8 h a day on Monday, Wednesday and Thursday (none on Tuesday), 2 h
    // already on Monday: 10 h go 6 h on Monday and 4 h on Wednesday.
    for (const QDate& d : {Lun, Lun.addDays(2), Lun.addDays(3)}) disponibilita("T1", d, 28800);
    allocazione("T1", Lun, 7200);
    assegna(Lun, "T1", 36000);
    // The new 6 h on Monday form a second row next to the 2 h already there, which are not
    // changed. Thursday gets nothing because the 10 h run out on Wednesday.
    EXPECT_EQ(allocazioni("T1"), (QList<std::tuple<QDate, int, int>>{
                                     {Lun, 7200, 0}, {Lun, 21600, 0}, {Lun.addDays(2), 14400, 0}}));
}

TEST_F(OccupazioneTest, AssegnaTempoSenzaDisponibilitaSovraccaricaIlGiorno) {
    disponibilita("T1", Lun, 3600);
    // One hour is free and 6400 s find no other day, yet the result is a single row of 10000 s,
    // not one for the free part and one for the excess.
    assegna(Lun, "T1", 10000);
    assegna(Lun, "T2", 5400);
    // What finds no free day stays on the day, in that day's row.
    EXPECT_EQ(allocazioni("T1"), (QList<std::tuple<QDate, int, int>>{{Lun, 10000, 0}}));
    EXPECT_EQ(allocazioni("T2"), (QList<std::tuple<QDate, int, int>>{{Lun, 5400, 0}}));
    // Zero seconds must not leave an empty allocation behind.
    assegna(Lun, "F1", 0);
    EXPECT_TRUE(allocazioni("F1").isEmpty());
}

TEST(PartiAssegnazione, SetupPrimaPoiStandard) {
    struct Caso { TipoAssegnazione tipo; double ore; QList<ParteTempo> attese; };
    // Setup takes up to its 1.5 h first, so 4 h split into 1.5 and 2.5, and 1 h is used up by
    // setup alone. When setup is chosen by itself the limit doesn't apply and all 2 h are setup. A
    // part with no time is left out, so zero hours give an empty list.
    for (const auto& [tipo, ore, attese] : {
             Caso{TipoAssegnazione::SetupStandard, 4, {{TipoSetup, 1.5}, {TipoStandard, 2.5}}},
             Caso{TipoAssegnazione::SetupStandard, 1, {{TipoSetup, 1}}},
             Caso{TipoAssegnazione::Setup, 2, {{TipoSetup, 2}}},
             Caso{TipoAssegnazione::Standard, 0, {}},
             Caso{TipoAssegnazione::Setup, 0, {}},
         }) {
        EXPECT_EQ(PartiAssegnazione(tipo, ore, 1.5), attese) << ore;
    }
    EXPECT_EQ(PartiAssegnazione(TipoAssegnazione::SetupStandard, 3, 0), (QList<ParteTempo>{{TipoStandard, 3}}));
}

TEST_F(OccupazioneTest, OccupazioneSetupEStandardInUnaSolaUnita) {
    // The last two values are percentages: 50 ends up on the standard row and 100 on the setup
    // row. The 4 h with 1.5 h of setup become 5400 s and 9000 s.
    Occupazione o{Lun, "B10", "T1", "T1", TipoAssegnazione::SetupStandard, 4, 1.5, 50, 100};
    AssegnaOccupazione(db(), o);
    const RowSet r = db().query("SELECT tempo_allocazione, tipologia_lavorazione, percentuale_uomo"
                                " FROM allocazione_risorse_x_commessa ORDER BY id_allocazione");
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toInt(), 5400);
    EXPECT_EQ(r.value(0, 1).toInt(), TipoSetup);
    EXPECT_EQ(r.at(0, "percentuale_uomo").asFloat(), 100);
    EXPECT_EQ(r.value(1, 0).toInt(), 9000);
    EXPECT_EQ(r.value(1, 1).toInt(), TipoStandard);
    EXPECT_EQ(r.at(1, "percentuale_uomo").asFloat(), 50);

    // Another planned machine is checked again: F1 is not a lathe.
    o.risorsaPianificata = "F1";
    // The exception is caught by hand because its text is compared as well. ADD_FAILURE doesn't
    // throw, so it reports the case where the call returns normally.
    try {
        AssegnaOccupazione(db(), o);
        ADD_FAILURE() << "F1 accettata";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), MsgRisorsaNonAdeguata);
    }
    EXPECT_TRUE(allocazioni("F1").isEmpty());
    o.risorsaPianificata = "T2";
    o.tipo = TipoAssegnazione::SetupStandard;
    // One hour is less than the 1.5 h of setup, so a single setup row is expected, and it lands on
    // the planned machine T2.
    o.ore = 1;
    AssegnaOccupazione(db(), o);
    EXPECT_EQ(allocazioni("T2"), (QList<std::tuple<QDate, int, int>>{{Lun, 3600, TipoSetup}}));
}

TEST_F(OccupazioneTest, RisorsaAdeguataSeguendoLeClassiDellAttivita) {
    EXPECT_TRUE(RisorsaAdeguata(db(), "B10", "T1"));
    EXPECT_TRUE(RisorsaAdeguata(db(), "B10", "T2"));
    EXPECT_FALSE(RisorsaAdeguata(db(), "B10", "F1"));
    // An unknown ticket gives false rather than an error, so callers can't tell it apart from an
    // unsuitable machine.
    EXPECT_FALSE(RisorsaAdeguata(db(), "NESSUNA", "T1"));
}

TEST(OreOperatore, PropostaETotaleDelGiorno) {
    struct Caso { double ore; int attese; };
    // Hours are rounded to a whole number, with ties to the even one, and capped at the limit
    // passed in: 2.5 gives 2, 3.5 gives 4, 11 stops at 8. Very short times can therefore be
    // proposed as 0.
    for (auto [ore, attese] : {Caso{2.5, 2}, {3.5, 4}, {11, 8}, {0.4, 0}}) EXPECT_EQ(OreProposte(ore, 8.0), attese) << ore;
    EXPECT_DOUBLE_EQ(TotaleGiorno({{1, true, true, 4, 50}}), 2.0);
    // A ticked row with no hours and a row with hours but no tick both contribute nothing to the
    // total.
    EXPECT_DOUBLE_EQ(TotaleGiorno({{1, true, false, 0, 50}, {2, false, true, 3, 100}}), 0.0);
}

TEST_F(OccupazioneTest, AssegnaOreOperatoreSostituisceIlGiornoOTuttoONiente) {
    const int a = allocazione("T1", Lun, 14400);
    const int b = allocazione("T2", Lun, 7200);
    const int altro = allocazione("T1", Lun.addDays(1), 3600);
    operatore(a, 1, 1, 3600);
    operatore(altro, 1, 1, 3600);
    // The list replaces the operator's whole day: the existing row on allocation a is removed
    // because its entry isn't ticked, and b is inserted. Shift index 2 is stored as 3, and 2.5 h
    // are saved exactly as 9000 s, since rounding belongs to the proposal.
    AssegnaOreOperatore(db(), 1, Lun, 2, {{a, false, true, 4, 100}, {b, true, true, 2.5, 100}});
    // Runs the query again on each call, so the same check can follow each write. Sorting by
    // allocation puts b before altro, which was created later.
    auto righe = [&] {
        return db().query("SELECT id_allocazione, turno, tempo_allocazione FROM allocazione_operatori_x_commessa"
                          " WHERE id_operatore = 1 ORDER BY id_allocazione");
    };
    RowSet r = righe();
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toInt(), b);
    EXPECT_EQ(r.value(0, 1).toInt(), 3);
    EXPECT_EQ(r.value(0, 2).toInt(), 9000);
    EXPECT_EQ(r.value(1, 0).toInt(), altro);   // another day stays

    // An insert that fails (no such allocation) leaves the day as it was.
    EXPECT_THROW(AssegnaOreOperatore(db(), 1, Lun, 0, {{a, true, true, 1, 100}, {999999, true, true, 1, 100}}),
                 EDatabaseError);
    r = righe();
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toInt(), b);

    // Nothing ticked empties the operator's day.
    AssegnaOreOperatore(db(), 1, Lun, 0, {});
    r = righe();
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toInt(), altro);
}

TEST_F(OccupazioneTest, DisponibilitaDiUnaClasseNeiGiorniScelti) {
    disponibilita("T1", QDate(2026, 3, 7), 3600);    // a Saturday, stays
    disponibilita("T1", QDate(2026, 3, 3), 3600);    // a Tuesday, rewritten
    disponibilita("F1", QDate(2026, 3, 3), 3600);    // another class, stays
    // The day flags run from Monday to Sunday, so the last two switch off the weekend. The first
    // value makes the code mean a class instead of a single machine, which is why both T1 and T2
    // get rows.
    Disponibilita d{true, "CT", QDate(2026, 3, 1), QDate(2026, 3, 31), {true, true, true, true, true, false, false}, 8, 1};
    ScriviDisponibilita(db(), d);
    const RowSet r = db().query(
        "SELECT codice_risorsa_tecnologica, count(*), min(secondi_disponibilita), max(secondi_disponibilita),"
        "       count(*) FILTER (WHERE extract(isodow FROM data_calendario) > 5)"
        " FROM disponibilita_risorse_tecnologiche GROUP BY 1 ORDER BY 1");
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.value(0, 0).toString(), "F1");
    EXPECT_EQ(r.value(0, 1).toInt(), 1);
    // Sorted by code, row 1 is T1 and row 2 is T2. The count of 23 for T1 also shows that the
    // existing Tuesday was replaced and not added a second time.
    for (int i : {1, 2}) {
        // 22 weekdays in March 2026, plus T1's Saturday.
        EXPECT_EQ(r.value(i, 1).toInt(), i == 1 ? 23 : 22);
        EXPECT_EQ(r.value(i, 3).toInt(), 28800);
        EXPECT_EQ(r.value(i, 4).toInt(), i == 1 ? 1 : 0);
    }
    // The weekend flags are off, so the old Saturday value has to survive although its date lies
    // inside the period.
    EXPECT_EQ(db().scalar<int>("SELECT secondi_disponibilita FROM disponibilita_risorse_tecnologiche"
                               " WHERE codice_risorsa_tecnologica = 'T1' AND data_calendario = '2026-03-07'"),
              3600);
}

TEST_F(OccupazioneTest, DisponibilitaRifiutataPrimaDiScrivere) {
    disponibilita("T1", Lun, 3600);
    Disponibilita d{false, "T1", Lun, Lun, {true, true, true, true, true, true, true}, 25, 1};
    EXPECT_THROW(ScriviDisponibilita(db(), d), EKvaValidation);
    // The hours return to a valid value before the shifts become invalid, so each exception has a
    // single cause: first 25 hours, then 4 shifts.
    d.ore = 8;
    d.turni = 4;
    EXPECT_THROW(ScriviDisponibilita(db(), d), EKvaValidation);
    // Reading a single value without a WHERE clause works because the table holds just the row
    // inserted at the start.
    EXPECT_EQ(db().scalar<int>("SELECT secondi_disponibilita FROM disponibilita_risorse_tecnologiche"), 3600);
    // A last day before the first writes nothing.
    d.turni = 2;
    d.al = Lun.addDays(-1);
    // A reversed period is accepted quietly, unlike the invalid hours and shifts: the call returns
    // without an exception and the stored shift count stays 1 instead of 2.
    ScriviDisponibilita(db(), d);
    EXPECT_EQ(db().scalar<int>("SELECT numero_turni FROM disponibilita_risorse_tecnologiche"), 1);
}

TEST(TurniProposti, DalleOre) {
    // Up to 8 hours fit in one shift and 9 need a second. Half an hour beyond 16 doesn't open a
    // third shift, while 17 hours do.
    EXPECT_EQ(TurniProposti(8), 1);
    EXPECT_EQ(TurniProposti(9), 2);
    EXPECT_EQ(TurniProposti(16.5), 2);
    EXPECT_EQ(TurniProposti(17), 3);
}

TEST_F(OccupazioneTest, RimozioniEAnnoDelCalendario) {
    const QDate oggi(2026, 3, 4);
    allocazione("T1", Lun, 3600);
    allocazione("T1", oggi, 3600);
    // Monday lies before the date passed as today, so its allocation is refused. Passing today as
    // an argument keeps the test independent of the system clock.
    EXPECT_THROW(RimuoviAllocazioneGiorno(db(), "T1", Lun, oggi), EKvaValidation);
    disponibilita("T1", oggi.addDays(1), 28800);
    const QList<GiornoCalendario> anno = DisponibilitaAnno(db(), "T1", 2026);
    // The three days are Monday and Wednesday, which have allocations, and Thursday, which has
    // availability, in date order.
    ASSERT_EQ(anno.size(), 3);
    EXPECT_EQ(anno[0].data, Lun);   // allocations without an availability row are listed
    EXPECT_EQ(anno[0].secondiDisponibilita, 0);
    EXPECT_EQ(anno[0].secondiOccupazione, 3600);
    EXPECT_EQ(anno[2].secondiDisponibilita, 28800);
    // The current day can still be cleared, so the limit excludes earlier dates but not today
    // itself.
    RimuoviAllocazioneGiorno(db(), "T1", oggi, oggi);
    EXPECT_EQ(allocazioni("T1").size(), 1);
    // Removal by ticket has no such date limit: it also deletes the past Monday that the removal
    // by day refused.
    RimuoviAllocazioniBolla(db(), "B10");
    EXPECT_TRUE(allocazioni("T1").isEmpty());
}

TEST_F(OccupazioneTest, RimozioneOperatoreDellaSettimana) {
    const int dom = allocazione("T1", Lun.addDays(6), 3600);
    const int lunSucc = allocazione("T1", Lun.addDays(7), 3600);
    operatore(dom, 1, 1, 3600);
    operatore(lunSucc, 1, 1, 3600);
    // Both ends of the period are included: the Sunday row is deleted, while the Monday that
    // follows it stays.
    RimuoviAllocazioniOperatore(db(), 1, Lun, Lun.addDays(6));
    EXPECT_EQ(db().scalar<int>("SELECT id_allocazione FROM allocazione_operatori_x_commessa"), lunSucc);
}

}  // namespace
