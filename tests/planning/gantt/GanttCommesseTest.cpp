/*
 * Checks the Gantt of job orders at three levels: the pure rules that turn dates into columns and
 * drag modes, the load and drop functions against the database, and the window driven by mouse
 * events. A drop changes one ticket, then derives the job order's dates from the earliest start
 * and latest end of its tickets, and writes both or neither. The loaded data also serves as the
 * reference for detecting changes made elsewhere, so it must be loaded before the drop. Dates are
 * written as day offsets from a fixed Monday, which match the chart's columns.
 */
#include "support/FusoDelClient.h"
#include "db/Errors.h"
#include "planning/gantt/GanttCommesse.h"
#include "planning/gantt/TFormGanttCommesse.h"
#include "support/DbTest.h"
#include <QDate>
#include <QDateEdit>
#include <QGraphicsView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDate Dal(2026, 3, 2);   // a Monday

// Offsets count from zero: giorno(0) is 2 March and giorno(3) is 5 March, the same number as the
// chart column.
QDate giorno(int k) { return Dal.addDays(k); }

TEST(GanttRegole, ColonneDellaBarra) {
    // An empty attese means that no bar is drawn. The chart has 60 columns, 0 to 59, so a start on
    // day 60 is already outside.
    struct Caso { int inizio, fine; std::optional<std::pair<int, int>> attese; };
    const Caso casi[] = {
        {3, 7, std::pair{3, 7}},
        {7, 3, std::pair{7, 7}},        // end before start: one cell at the start
        {-5, 2, std::pair{0, 2}},       // started before the chart
        {50, 90, std::pair{50, 59}},    // beyond the 60th day: up to the last column
        {60, 65, std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(gantt::colonneBarra(giorno(c.inizio), giorno(c.fine), Dal), c.attese) << c.inizio << " " << c.fine;
    // An invalid start date gives no bar, even when the end is inside the chart.
    EXPECT_EQ(gantt::colonneBarra(QDate(), giorno(3), Dal), std::nullopt);
    // Both dates fall before the chart and the end precedes the start, yet the job order still
    // occupies column 0.
    gantt::TCommessa c{"C", "A", "D", giorno(-3), giorno(-10)};
    EXPECT_EQ(gantt::colonneCommessa(c, Dal), (std::pair{0, 0}));
}

TEST(GanttRegole, ModoDelTrascinamentoEGiorni) {
    using gantt::Modo;
    struct Caso { int p; bool prima; Modo atteso; };
    // The bar runs from day 3 to day 7. With the flag set, day 0 counts as grabbing the start
    // although it lies before the bar; day 7 remains the end in either case.
    for (auto [p, prima, atteso] : {Caso{7, false, Modo::Fine}, {3, false, Modo::Inizio}, {5, false, Modo::Mezzo},
                                    {9, false, Modo::Fuori}, {0, true, Modo::Inizio}, {7, true, Modo::Fine}})
        EXPECT_EQ(gantt::modoTrascinamento(giorno(p), giorno(3), giorno(7), prima), atteso) << p;
    // 1 March 2026 is a Sunday, so these seven days cover each weekday once, from Sunday to
    // Saturday.
    EXPECT_EQ(gantt::letteraGiorno(QDate(2026, 3, 1)) + gantt::letteraGiorno(QDate(2026, 3, 2)) +
                  gantt::letteraGiorno(QDate(2026, 3, 3)) + gantt::letteraGiorno(QDate(2026, 3, 4)) +
                  gantt::letteraGiorno(QDate(2026, 3, 5)) + gantt::letteraGiorno(QDate(2026, 3, 6)) +
                  gantt::letteraGiorno(QDate(2026, 3, 7)),
              "DLMMGVS");
}

// Job order C1: tickets B1 (days 2-4, machine M1) and B2 (days 5-8, M2),
// the job order's own dates stale; C2 (M1, days 3-5); C3 closed; C4 starting
// beyond 30 days.
class GanttCommesseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // C1's own dates, days -1 to 18, deliberately disagree with its tickets, which span days 2
        // to 8. C4 starts on day 44, past the 30-day limit when loading from Dal.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('A1', 'Staffa'), ('A2', 'Piastra');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica) VALUES ('M1'), ('M2');"
            "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale, data_avvio_previsto,"
            "  data_chiusura_prevista, chiusa) VALUES"
            "  ('C1', 'A1', 10, '2026-03-01', '2026-03-20', false), ('C2', 'A2', 5, '2026-03-05', '2026-03-07', false),"
            "  ('C3', 'A1', 1, '2026-03-03', '2026-03-04', true), ('C4', 'A1', 1, '2026-04-15', '2026-04-20', false);"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase) VALUES ('C1', 10), ('C1', 20), ('C2', 10),"
            "  ('C3', 10), ('C4', 10);"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, data_inizio_prevista,"
            "  data_fine_prevista, codice_risorsa_tecnologica_associata) VALUES"
            "  ('B1', 'C1', 10, '2026-03-04', '2026-03-06', 'M1'), ('B2', 'C1', 20, '2026-03-07', '2026-03-10', 'M2'),"
            "  ('B3', 'C2', 10, '2026-03-05', '2026-03-07', 'M1'), ('B4', 'C3', 10, '2026-03-03', '2026-03-04', 'M1'),"
            "  ('B5', 'C4', 10, '2026-04-15', '2026-04-20', 'M1');");
    }
    // Returns -1 for a ticket that isn't loaded. Callers use the result directly as an index, so
    // they must ask for a ticket that carica returned.
    int riga(const gantt::DatiGantt& d, const QString& bolla) {
        for (int i = 0; i < int(d.righe.size()); ++i)
            if (d.righe[size_t(i)].codiceBolla == bolla) return i;
        return -1;
    }
    // Reads the stored dates, not those in DatiGantt, so a drop that only changed memory would be
    // noticed.
    std::pair<QDate, QDate> dateBolla(const char* bolla) {
        const RowSet r = db().query("SELECT data_inizio_prevista, data_fine_prevista FROM bolle_di_lavoro"
                                    " WHERE codice_bolla_lavoro = :b",
                                    {{"b", bolla}});
        return {r.at(0, "data_inizio_prevista").asDate(), r.at(0, "data_fine_prevista").asDate()};
    }
    std::pair<QDate, QDate> dateCommessa(const char* commessa) {
        // The casts drop any time of day, so the values compare equal to whole dates.
        const RowSet r = db().query("SELECT data_avvio_previsto::date AS s, data_chiusura_prevista::date AS e"
                                    " FROM commesse WHERE codice_commessa = :c",
                                    {{"c", commessa}});
        return {r.at(0, "s").asDate(), r.at(0, "e").asDate()};
    }
};

TEST_F(GanttCommesseTest, CommesseAperteEntroTrentaGiorniOgniBollaUnaVolta) {
    const gantt::DatiGantt d = gantt::carica(db(), Dal);
    QStringList bolle;
    for (const auto& r : d.righe) bolle << r.codiceBolla;
    // B4 is left out because C3 is closed, B5 because C4 starts too late. B1 and B2 share a job
    // order but appear once each.
    EXPECT_EQ(bolle, (QStringList{"B1", "B2", "B3"}));
    EXPECT_EQ(d.ordineCommesse, (QStringList{"C1", "C2"}));
    EXPECT_EQ(d.commesse["C1"].descrizioneArticolo, "Staffa");
    // Occupation of M1: B1 on days 2-4, B3 on days 3-5.
    const std::vector<int> m1 = gantt::occupazioneRisorsa(d, "M1");
    // Day 2 has only B1, days 3 and 4 have both tickets, day 5 only B3. The comparison stops at
    // the first seven days.
    EXPECT_EQ(std::vector<int>(m1.begin(), m1.begin() + 7), (std::vector<int>{0, 0, 1, 2, 2, 1, 0}));
    // Two tickets on one day are an overload, a single one is not.
    EXPECT_TRUE(gantt::sovraccarico(m1[3]));
    EXPECT_FALSE(gantt::sovraccarico(m1[2]));
}

TEST_F(GanttCommesseTest, RilasciScrivonoBolleECommessa) {
    using gantt::Modo;
    struct Caso {
        // Here giorno is the column of the drop; the function of the same name turns it into a
        // date when the case runs.
        const char* nome; const char* bolla; Modo modo; int giorno;
        std::pair<QDate, QDate> bollaAttesa; std::pair<QDate, QDate> commessaAttesa;
    };
    // In the second case B2 runs from day 5 to 8 and its end is dropped on day 1: the start
    // becomes 1 and the end stays 8. C1 then starts at min(2, 1) = 1 and ends at max(4, 8) = 8.
    const Caso casi[] = {
        // The end dragged to day 12: the ticket's end and the job order's close.
        {"fine", "B2", Modo::Fine, 12, {giorno(5), giorno(12)}, {giorno(2), giorno(12)}},
        // The end dragged before the start moves the start.
        {"fine prima dell'inizio", "B2", Modo::Fine, 1, {giorno(1), giorno(8)}, {giorno(1), giorno(8)}},
        // The start dragged after the end moves the end.
        {"inizio dopo la fine", "B1", Modo::Inizio, 6, {giorno(2), giorno(6)}, {giorno(2), giorno(8)}},
        // A drop in the middle changes no ticket, only the job order's stale dates.
        {"mezzo", "B2", Modo::Mezzo, 6, {giorno(5), giorno(8)}, {giorno(2), giorno(8)}},
    };
    for (const Caso& c : casi) {
        // Each case writes to the same tickets, so they are put back before the next one.
        db().exec("UPDATE bolle_di_lavoro SET data_inizio_prevista = v.s, data_fine_prevista = v.e"
                  " FROM (VALUES ('B1', DATE '2026-03-04', DATE '2026-03-06'),"
                  "              ('B2', DATE '2026-03-07', DATE '2026-03-10')) v(b, s, e)"
                  " WHERE codice_bolla_lavoro = v.b");
        // The stale dates are restored too; without them the middle drop would have nothing to
        // correct.
        db().exec("UPDATE commesse SET data_avvio_previsto = '2026-03-01', data_chiusura_prevista = '2026-03-20'"
                  " WHERE codice_commessa = 'C1'");
        // Loading has to follow the reset, because a drop compares the stored tickets with the
        // loaded ones and refuses on a difference.
        gantt::DatiGantt d = gantt::carica(db(), Dal);
        gantt::rilascia(db(), d, riga(d, c.bolla), c.modo, giorno(c.giorno));
        EXPECT_EQ(dateBolla(c.bolla), c.bollaAttesa) << c.nome;
        EXPECT_EQ(dateCommessa("C1"), c.commessaAttesa) << c.nome;
        // The loaded data must follow the write, or the chart would keep showing the old span
        // until the next load.
        EXPECT_EQ(d.commesse["C1"].inizio, c.commessaAttesa.first) << c.nome;
        EXPECT_EQ(d.commesse["C1"].fine, c.commessaAttesa.second) << c.nome;
        EXPECT_EQ(dateCommessa("C2"), (std::pair{giorno(3), giorno(5)})) << c.nome;
    }
}

TEST_F(GanttCommesseTest, UnaScritturaFallitaLasciaTutteLeBolleComeErano) {
    db().exec("CREATE FUNCTION blocca_commesse() RETURNS trigger LANGUAGE plpgsql AS"
              " $$ BEGIN RAISE EXCEPTION 'scrittura rifiutata'; END $$");
    // The trigger rejects only updates of commesse. Ticket updates still go through, so the
    // tickets keep their dates only if the whole drop is rolled back.
    db().exec("CREATE TRIGGER blocca BEFORE UPDATE ON commesse FOR EACH ROW EXECUTE FUNCTION blocca_commesse()");
    gantt::DatiGantt d = gantt::carica(db(), Dal);
    EXPECT_THROW(gantt::rilascia(db(), d, riga(d, "B2"), gantt::Modo::Fine, giorno(12)), EDatabaseError);
    EXPECT_EQ(dateBolla("B1"), (std::pair{giorno(2), giorno(4)}));
    EXPECT_EQ(dateBolla("B2"), (std::pair{giorno(5), giorno(8)}));
    // The data in memory must stay unchanged as well: B2 still ends on day 8 and C1 keeps its
    // stale close of 20 March.
    EXPECT_EQ(d.righe[size_t(riga(d, "B2"))].fineBolla, giorno(8));
    EXPECT_EQ(d.commesse["C1"].fine, QDate(2026, 3, 20));
}

TEST_F(GanttCommesseTest, UnaBollaCambiataDaUnAltraPostazioneNonVieneSovrascritta) {
    gantt::DatiGantt d = gantt::carica(db(), Dal);
    db().exec("UPDATE bolle_di_lavoro SET data_fine_prevista = '2026-03-09' WHERE codice_bolla_lavoro = 'B1'");
    // B2 is dragged but B1 was changed. The drop is still refused, because C1's dates are derived
    // from all its tickets and would rest on an old end for B1.
    EXPECT_THROW(gantt::rilascia(db(), d, riga(d, "B2"), gantt::Modo::Fine, giorno(12)), ERecordModificato);
    // The other station's 9 March, day 7, survives.
    EXPECT_EQ(dateBolla("B1"), (std::pair{giorno(2), giorno(7)}));
    EXPECT_EQ(dateBolla("B2"), (std::pair{giorno(5), giorno(8)}));
}

TEST_F(GanttCommesseTest, LaFinestraTrascinaLaFineDiUnaBarraColMouse) {
    TFormGanttCommesse f;
    // Set before the window is shown, so rows and columns are those of the fixed Monday.
    f.editPeriodoDal->setDate(Dal);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.RigheVista().size(), 5u);   // two group rows, three tickets
    EXPECT_EQ(f.RisorsaOccupazione(), "SELECT");
    const int r = f.RigaVistaDiBolla("B1");
    QWidget* viewport = f.vistaGrafico->viewport();
    // Gives a point 5 units into the column and 9 below the top of B1's row, converted from scene
    // to viewport coordinates, which the mouse events expect.
    auto punto = [&](int colonna) {
        return f.vistaGrafico->mapFromScene(
            QPointF(TFormGanttCommesse::LarghezzaEtichette + colonna * TFormGanttCommesse::LarghezzaGiorno + 5,
                    r * TFormGanttCommesse::AltezzaRiga + 9));
    };
    // Column 4 is B1's last day, so the press grabs its end and selects its machine for the
    // occupation.
    QTest::mousePress(viewport, Qt::LeftButton, {}, punto(4));
    EXPECT_EQ(f.ModoTrascinamento(), gantt::Modo::Fine);
    EXPECT_EQ(f.RisorsaOccupazione(), "M1");
    // A move event has no button of its own; the left button is passed as held, which marks it as
    // part of a drag.
    QMouseEvent movimento(QEvent::MouseMove, punto(9), viewport->mapToGlobal(punto(9)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &movimento);
    EXPECT_EQ(f.windowTitle(), "Dragging!");
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, punto(9));
    EXPECT_EQ(f.windowTitle(), "C1 B1");
    EXPECT_EQ(dateBolla("B1"), (std::pair{giorno(2), giorno(9)}));
    // C1 now ends on day 9, since B1 passes B2's end on day 8.
    EXPECT_EQ(dateCommessa("C1"), (std::pair{giorno(2), giorno(9)}));
    // M1 now has B1 on days 2-9 and B3 on days 3-5.
    EXPECT_EQ(f.Occupazione()[6], 1);
    EXPECT_EQ(f.Occupazione()[4], 2);
    // Recalculating gives the same 2 again, so the counts start afresh and don't add up.
    f.RicalcolaOccupazione();
    EXPECT_EQ(f.Occupazione()[4], 2);

    // "Periodo dal" reloads: from 1 April, C4 starts within 30 days too.
    f.editPeriodoDal->setDate(QDate(2026, 4, 1));
    EXPECT_EQ(f.Dati().dal, QDate(2026, 4, 1));
    // C4 brings one group row and one ticket row, 5 + 2 = 7. Reloading also clears the selected
    // machine.
    EXPECT_EQ(f.RigheVista().size(), 7u);
    EXPECT_EQ(f.RisorsaOccupazione(), "SELECT");
}

}  // namespace

// The Gantt starts from the database's today, not the client's.
TEST_F(GanttCommesseTest, IniziaDallOggiDelDatabase) {
    // The object must live until the end of the test, as it provides the client's differing time
    // zone and the expected date in Rome.
    const FusoDelClient client;
    // If the two dates were equal the test would pass whichever clock the window used, so it stops
    // here.
    ASSERT_NE(QDate::currentDate(), client.oggiARoma());
    TFormGanttCommesse f;
    EXPECT_EQ(f.editPeriodoDal->date(), client.oggiARoma());
}
