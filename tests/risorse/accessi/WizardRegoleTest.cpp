/*
 * Tests the wizard that generates access rules, first its functions and then the window page by
 * page. The choices (groups, areas, periods, days and hours) are combined into rows of a temporary
 * table, read back as a summary, possibly edited, and finally written to the real rules table.
 * Because the staging rows belong to one database session, generating, reading and writing must
 * use the same connection.
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "risorse/accessi/TFormWizardRegoleAccessi.h"
#include "risorse/accessi/WizardRegoleAccessi.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <set>

namespace Dlg = KvaMessageDialog;
namespace wr = wizardRegole;

namespace {

// Groups 1 and 2, areas A1 to A3.
class WizardRegoleTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript("INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Uno'), ('A2', 'Due'), ('A3', 'Tre');"
                        "INSERT INTO gruppi_accessi (id_gruppo_accessi, descrizione_gruppo_accessi)"
                        "  VALUES (1, 'Operai'), (2, 'Impiegati');");
    }
    // Fixes today's date, so the default period, which is derived from it, gives the same result
    // whenever the test runs.
    static wr::Scelte scelte(QVariantList gruppi, QStringList aree) {
        wr::Scelte s;
        s.gruppi = std::move(gruppi);
        s.aree = std::move(aree);
        s.oggi = QDate(2024, 6, 15);
        return s;
    }
    // "mask dalle-alle" of each generated rule, in number order.
    static QStringList finestre(Connection& c) {
        QStringList r;
        const RowSet rs = c.query("SELECT ascii(giorni_settimana) AS m, dalle_ore, alle_ore"
                                  " FROM tmp_policies_x_gruppi_accessi ORDER BY id_regola_accessi");
        for (int i = 0; i < rs.rowCount(); ++i)
            r << rs.at(i, "m").asString() + " " + rs.at(i, "dalle_ore").asTime().toString("HH:mm") + "-" +
                     rs.at(i, "alle_ore").asTime().toString("HH:mm");
        return r;
    }
    // to_regclass gives NULL for a missing table where a plain query would fail. The pg_temp
    // prefix limits the search to this session's own tables, so a permanent table with the same
    // name does not count.
    bool tabellaTemporanea(const char* nome) {
        return !db().scalarValue("SELECT to_regclass(:n)::text", {{"n", QString("pg_temp.") + nome}}).isNull();
    }
};

}  // namespace

// Starts from the period 1 to 10 January. The three refused cases run first and must leave the
// list alone, so the last one brings it to two. A period may start on the very day the previous
// one ends (10 January), but not the day before.
TEST(WizardRegole, PeriodiInOrdineCrescente) {
    const QDate g1(2024, 1, 1), g10(2024, 1, 10), g20(2024, 1, 20);
    struct Caso {
        const char* nome;
        QDate dal, al;
        wr::EsitoPeriodo esito;
    };
    QList<wr::Periodo> periodi{{g1, g10}};
    for (const Caso& c : {Caso{"senza fine", g10, QDate(), wr::EsitoPeriodo::Incompleto},
                          Caso{"fine prima", g20, g10, wr::EsitoPeriodo::FineMinoreInizio},
                          Caso{"un giorno prima", g10.addDays(-1), g20, wr::EsitoPeriodo::InizioSovrapposto},
                          Caso{"stesso giorno", g10, g20, wr::EsitoPeriodo::Aggiunto}})
        EXPECT_EQ(wr::aggiungiPeriodo(periodi, c.dal, c.al), c.esito) << c.nome;
    EXPECT_EQ(periodi.size(), 2);
    // With no periods there is nothing to delete, hence -1. With three periods and no selection
    // the answer is 0, and with rows 0 and 2 selected it is 2.
    EXPECT_EQ(wr::periodoDaEliminare(0, {}), -1);
    EXPECT_EQ(wr::periodoDaEliminare(3, {}), 0);
    EXPECT_EQ(wr::periodoDaEliminare(3, {0, 2}), 2);
    // An end earlier than the start becomes the last second of the day; an end equal to the start
    // is left as it is.
    EXPECT_EQ(wr::oraFineCorretta(QTime(8, 0), QTime(7, 59)), QTime(23, 59, 59));
    EXPECT_EQ(wr::oraFineCorretta(QTime(8, 0), QTime(8, 0)), QTime(8, 0));
}

// Days with the same hours share one rule, and each distinct window is repeated for every group
// and area. Two groups and three areas give 6 rules per window, so Monday and Wednesday 8-12 plus
// Friday 14-18 give 12.
TEST_F(WizardRegoleTest, RegoleGenerate) {
    struct Caso {
        const char* nome;
        std::function<void(wr::Scelte&)> imposta;
        int regole;
        QStringList primeFinestre;
        QString bit;   // the weekday bits of every rule, when they are all alike
    };
    // Day 0 is Monday and takes the highest bit of the mask: 128 for Monday, 32 for Wednesday, 8
    // for Friday. The seven days together make 254, while rules not chosen by day carry 255.
    auto giorno = [](wr::Scelte& s, int g, int da, int a) { s.giorni[size_t(g)] = {true, QTime(da, 0), QTime(a, 0)}; };
    const Caso casi[] = {
        {"fasce orarie", [](wr::Scelte& s) {
             s.oraInizio = QTime(8, 0);
             s.oraFine = QTime(17, 0);
         }, 6, {"255 08:00-17:00", "255 08:00-17:00"}, "11111111"},
        {"lun e mer, ven", [&](wr::Scelte& s) {
             s.perGiorni = true;
             giorno(s, 0, 8, 12);
             giorno(s, 2, 8, 12);
             giorno(s, 4, 14, 18);
         }, 12, {"160 08:00-12:00", "8 14:00-18:00"}, ""},
        {"tutti i giorni", [&](wr::Scelte& s) {
             s.perGiorni = true;
             for (int g = 0; g < 7; ++g) giorno(s, g, 6, 22);
         }, 6, {"254 06:00-22:00"}, "11111110"},
        // The mask of Wednesday alone is the code of a blank.
        {"solo mercoledi", [&](wr::Scelte& s) {
             s.perGiorni = true;
             giorno(s, 2, 9, 10);
         }, 6, {"32 09:00-10:00"}, "00100000"},
    };
    for (const Caso& c : casi) {
        wr::Scelte s = scelte({1, 2}, {"A1", "A2", "A3"});
        c.imposta(s);
        // Generating again on the same connection replaces the earlier rows: the count is exact
        // for each case, although the cases run one after the other.
        wr::genera(db(), s);
        const QStringList f = finestre(db());
        ASSERT_EQ(f.size(), c.regole) << c.nome;
        // The same window comes back once per group and area, so a set is enough to see which ones
        // exist, whatever their order.
        std::set<QString> distinte(f.begin(), f.end());
        for (const QString& attesa : c.primeFinestre)
            EXPECT_TRUE(distinte.count(attesa)) << c.nome << " " << attesa.toStdString();
        EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_regola_accessi) FROM tmp_policies_x_gruppi_accessi"),
                  c.regole) << c.nome;
        const RowSet r = wr::leggiRiepilogo(db());
        ASSERT_EQ(r.rowCount(), c.regole) << c.nome;
        for (int i = 0; i < r.rowCount() && !c.bit.isEmpty(); ++i) {
            EXPECT_EQ(r.at(i, "ggbit").asString(), c.bit) << c.nome;
        }
    }
    const RowSet r = wr::leggiRiepilogo(db());
    // "Qualsiasi Periodo" is the year of today, to 30 December.
    EXPECT_EQ(r.at(0, "dal").asDate(), QDate(2024, 1, 1));
    EXPECT_EQ(r.at(0, "al").asDate(), QDate(2024, 12, 30));
    EXPECT_TRUE(r.at(0, "attiva").asBoolean());
}

// Two connections generate at the same time and must not see each other's rows: one group with one
// area gives 1 rule, one group with two areas gives 2.
TEST_F(WizardRegoleTest, DueSessioniTengonoLeLoroRegole) {
    auto altra = altraConnessione();
    wr::Scelte s1 = scelte({1}, {"A1"});
    wr::Scelte s2 = scelte({2}, {"A2", "A3"});
    s2.qualsiasiPeriodo = false;
    s2.periodi = {{QDate(2024, 7, 1), QDate(2024, 7, 31)}};
    wr::genera(db(), s1);
    wr::genera(*altra, s2);
    EXPECT_EQ(wr::leggiRiepilogo(db()).rowCount(), 1);
    RowSet r2 = wr::leggiRiepilogo(*altra);
    ASSERT_EQ(r2.rowCount(), 2);
    // A permanent table with the same name exists too. It must stay empty, since the unqualified
    // name has to reach the temporary one.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM public.tmp_policies_x_gruppi_accessi"), 0);

    r2.setValue(1, "attiva", false);
    wr::scriviRegole(*altra, r2);
    // The second session has already written its rules when this one writes, and all three rows
    // must end up side by side in the real table.
    RowSet r1 = wr::leggiRiepilogo(db());
    wr::scriviRegole(db(), r1);
    const RowSet scritte = db().query(
        "SELECT id_gruppo_accessi, codice_area, attiva, dal FROM policies_x_gruppi_accessi"
        " ORDER BY codice_area");
    ASSERT_EQ(scritte.rowCount(), 3);
    EXPECT_EQ(scritte.at(0, "codice_area").asString(), "A1");
    EXPECT_EQ(scritte.at(1, "dal").asDate(), QDate(2024, 7, 1));
    // The order of the summary rows is not assumed: whichever of A2 and A3 was switched off,
    // exactly one of the two stays active.
    EXPECT_EQ(scritte.at(1, "attiva").asBoolean() + scritte.at(2, "attiva").asBoolean(), 1);

    // A failure writes nothing and keeps the staging rows for another try.
    db().exec("DELETE FROM aree WHERE codice_area = 'A1'");
    // r1 still names area A1, which has just been deleted, so the write must fail.
    EXPECT_THROW(wr::scriviRegole(db(), r1), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM tmp_policies_x_gruppi_accessi"), 1);
}

// Walks through the window as a user would, trying to leave pages too early along the way. A
// refused step shows a message and stays on the page, so the choices made so far are kept.
TEST_F(WizardRegoleTest, FinestraDallInizioAllaScrittura) {
    QPointer<TFormWizardRegoleAccessi> w = new TFormWizardRegoleAccessi(nullptr);
    w->show();
    EXPECT_TRUE(tabellaTemporanea("tmp_regole_gruppi"));
    w->Avanti();
    ASSERT_EQ(w->PaginaCorrente(), TFormWizardRegoleAccessi::PaginaGruppi);
    w->Avanti();
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione! selezionare almeno un Gruppo");
    EXPECT_EQ(w->PaginaCorrente(), TFormWizardRegoleAccessi::PaginaGruppi);
    w->lvGruppi->ImpostaSelezionato(0, true);
    w->lvGruppi->ImpostaSelezionato(1, true);
    w->Avanti();
    // The step before this one moved on to the areas; this one is refused because none is selected
    // yet.
    w->Avanti();
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione! Selezionare almeno un Area");
    for (int i = 0; i < 3; ++i) w->lvAree->ImpostaSelezionato(i, true);
    w->Avanti();
    ASSERT_EQ(w->PaginaCorrente(), TFormWizardRegoleAccessi::PaginaPeriodi);
    EXPECT_FALSE(w->editDataInizio->isEnabled());

    // Periods: ascending, a start before the last end refused.
    w->cbQualsiasiPeriodo->setChecked(false);
    w->Avanti();
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione! Inserire almeno un Periodo");
    w->editDataInizio->impostaData(QDate(2030, 1, 1));
    w->editDataFine->impostaData(QDate(2030, 1, 31));
    w->AggiungiPeriodo();
    // 30 January falls before the end of the first period, 31 January, so the period is refused,
    // the start field is emptied and the list keeps its one entry.
    w->editDataInizio->impostaData(QDate(2030, 1, 30));
    w->editDataFine->impostaData(QDate(2030, 2, 28));
    w->AggiungiPeriodo();
    EXPECT_EQ(risposte().richieste().last().testo, wr::MsgPeriodiSovrapposti);
    EXPECT_TRUE(w->editDataInizio->vuota());
    EXPECT_EQ(w->lvPeriodi->topLevelItemCount(), 1);
    w->Avanti();
    ASSERT_EQ(w->PaginaCorrente(), TFormWizardRegoleAccessi::PaginaGiorni);

    // Days: Tuesday's end before its start is corrected too.
    EXPECT_FALSE(w->cbGiorni[1]->isEnabled());
    // The day boxes stay disabled until this option is chosen, so it must be set before they are
    // used.
    w->rbGiorniSettimana->setChecked(true);
    w->Avanti();
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione! Selezionare almeno un giorno della settimana");
    w->cbGiorni[1]->setChecked(true);
    w->teInizioGiorni[1]->setTime(QTime(9, 0));
    w->teFineGiorni[1]->setTime(QTime(8, 0));
    w->ControllaOraFine(1);
    EXPECT_EQ(risposte().richieste().last().testo, wr::MsgOraFine);
    EXPECT_EQ(w->teFineGiorni[1]->time(), QTime(23, 59, 59));
    // Ticks and locks the single days but leaves Tuesday's corrected hours alone, which is why two
    // different windows come out below.
    w->cbTuttiGiorni->setChecked(true);
    EXPECT_FALSE(w->cbGiorni[6]->isEnabled());
    EXPECT_TRUE(w->cbGiorni[6]->isChecked());
    w->Avanti();
    ASSERT_EQ(w->PaginaCorrente(), TFormWizardRegoleAccessi::PaginaRiepilogo);
    // Tuesday 09:00-23:59:59, the other six days 00:00-00:00: two windows.
    ASSERT_EQ(w->Riepilogo().rowCount(), 12);

    KvaRowSetModel* m = w->gridRiepilogo->modello();
    // In the summary the active flag can be edited, while the rule number is refused. This one
    // change must reach the written rules, where exactly one is found inactive.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("attiva"), false));
    EXPECT_FALSE(m->impostaValore(0, m->colonnaDi("id_regola_accessi"), 1));
    // Cancelling the final question writes nothing and leaves the window open, so the same summary
    // can still be confirmed afterwards.
    risposte().push(Dlg::Annulla);
    w->Fine();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM policies_x_gruppi_accessi"), 0);
    ASSERT_TRUE(w->isVisible());
    risposte().push(Dlg::Si);
    w->Fine();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM policies_x_gruppi_accessi"), 12);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM policies_x_gruppi_accessi WHERE NOT attiva"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM policies_x_gruppi_accessi WHERE al = '2030-01-31'"), 12);
    EXPECT_TRUE(risposte().richieste().last().testo.startsWith("Le regole generate sono state inserite"));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Closing after the write removes both staging tables, so the session can start the wizard
    // again from nothing.
    EXPECT_FALSE(tabellaTemporanea("tmp_regole_gruppi"));
    EXPECT_FALSE(tabellaTemporanea("tmp_policies_x_gruppi_accessi"));
    delete w.data();
}
