/*
 * Drives the planning detail window and the time summary window through their public widgets, then
 * checks the row sets, messages and database rows that result. The fixture gives article A four
 * order lines spread over weeks 12 and 13 and May, one of them already linked to a job order, and
 * fixes the standard times so that durations can be worked out by hand. Tests open a window on a
 * period, focus a row, press a button and read the last message asked of the user. A second
 * database connection plays another station where locks or conflicting edits matter.
 */
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "planning/ordini/PianificazioneOrdiniTestComune.h"
#include "planning/ordini/TFormPianificazioneOrdiniDettaglio.h"
#include "planning/ordini/TFormPianificazioneOrdiniRiepilogoTempi.h"
#include "planning/ordini/pianificazioneOrdini.h"
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <QPointer>
#include <QAbstractAxis>
#include <QChartView>

namespace po = pianificazioneOrdini;

namespace {

// The job-order window as the registry gives it: records what it was opened on.
class PodCommessaAperta : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    void ApriPerModifica(const ParametriGestione& p) override { aperte << p.value(0).toString(); }
    // Static because the registry creates the window itself and the test holds no pointer to it.
    // The list outlives each instance, so a test must clear it before use.
    static inline QStringList aperte;
};

// Article A (BOM: phase 10 MONT, component B) with lines of CL1 in 2026;
// one piece of A takes 0.4 in standard time, one of B 1.
class PianificazioneDettaglioTest : public PianificazioneOrdiniDbTest {
protected:
    // The base set-up must run first: it inserts the 2026 counter row that the UPDATE below
    // changes, and without it the UPDATE would match nothing.
    void SetUp() override {
        PianificazioneOrdiniDbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Azienda', false);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2026);"
            "UPDATE parametri_contatori SET id_bolla_lavoro = 7, id_bolla_lavoro_pro = 99, id_commessa = 40"
            "  WHERE anno = 2026;"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('MONT', 'Montaggio');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino)"
            "  VALUES (70, 'A', 0, 'WP03');"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
            "  VALUES (70, 10, 'MONT', 'WP03', 2);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES (70, 10, 'B', -1, 3);"
            "CREATE OR REPLACE FUNCTION acq_custom.valorizza_tempo_standard(p_codice_articolo text,"
            "  p_revisione_articolo integer) RETURNS numeric LANGUAGE sql"
            "  AS $$ SELECT CASE p_codice_articolo WHEN 'A' THEN 0.4 ELSE 1 END $$;");
        // At 0.4 a piece these lines weigh 4, 2, 0.8 and 2.8 in standard time.
        riga(1, 1, "A", 0, 10, QDate(2026, 3, 17));   // ISO week 12, March
        riga(1, 2, "A", 0, 5, QDate(2026, 3, 24));    // week 13, March
        riga(1, 3, "A", 0, 2, QDate(2026, 3, 18));    // week 12, planned
        riga(1, 4, "A", 0, 7, QDate(2026, 5, 5));     // May
        // Total 8 and produced 3 differ from the linked line's quantity of 2 on purpose of the
        // sums: planned time comes out as 5 x 0.4 = 2, not 2 x 0.4 = 0.8.
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " quantita_prodotta) VALUES ('202600005', 'A', 0, 8, 3)");
        legame(1, 3, 300, "202600005");
    }
    // The registry is shared by the whole process, so a window registered by one test would
    // otherwise still be there for the next.
    void TearDown() override {
        registroFinestre().azzera();
        PianificazioneOrdiniDbTest::TearDown();
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Relative to the day of the run, so the planning date is always in the future.
    QDate domani() const { return QDate::currentDate().addDays(1); }
};

}  // namespace

TEST_F(PianificazioneDettaglioTest, SettimanaDodici) {
    TFormPianificazioneOrdiniDettaglio f;
    // The period number is two more than the week or month: 14 opens week 12, 5 March and 6 April.
    // The argument after it is 2 for weeks and 1 for months.
    f.ApriPianificazione("Settimana 12", 14, 2, 2026, Decimal(12), 0, "A");
    // The expected dates use the default locale, so the check holds whatever date format the
    // machine has.
    const QLocale l;
    EXPECT_EQ(f.editPeriodo->text(), "Settimana 12 Dal " + l.toString(QDate(2026, 3, 16), QLocale::ShortFormat) +
                                         " Al " + l.toString(QDate(2026, 3, 22), QLocale::ShortFormat));
    ASSERT_EQ(f.OrdiniSelezionati().rowCount(), 2);
    EXPECT_EQ(f.OrdiniSelezionati().at(0, "numero_riga").asInteger(), 1);
    // A line without a link has NULL here, not false.
    EXPECT_TRUE(f.OrdiniSelezionati().at(0, "pianificato").isNull());
    EXPECT_TRUE(f.OrdiniSelezionati().at(1, "pianificato").asBoolean());
    EXPECT_EQ(f.editDescrizioneArticolo->text(), "Riga 1");
    // Opening fills the description but leaves the quantity at 0, so planning straight away is
    // refused.
    EXPECT_EQ(f.editQtaDaPianificare->value(), 0);
    f.btnPianificaCommessa->click();
    EXPECT_EQ(ultimoMessaggio(), "Quantità da pianificare non corretta");

    // Focusing the planned line fills the header with it; planning it is refused.
    f.gridOrdiniSelezionati->impostaRigaCorrente(1);
    EXPECT_EQ(f.editQtaDaPianificare->value(), 2);
    EXPECT_EQ(f.editDataPianificazione->date(), QDate(2026, 3, 18));
    f.editDataPianificazione->setDate(domani());
    f.btnPianificaCommessa->click();
    EXPECT_EQ(ultimoMessaggio(), "Ordine già pianificato");
}

TEST_F(PianificazioneDettaglioTest, MeseEPeriodoSenzaRighe) {
    TFormPianificazioneOrdiniDettaglio f;
    f.ApriPianificazione("Marzo", 5, 1, 2026, Decimal(0), 0, "A");
    EXPECT_EQ(f.editPeriodo->text(), "Marzo");
    EXPECT_EQ(f.OrdiniSelezionati().rowCount(), 3);
    TFormPianificazioneOrdiniDettaglio vuota;
    // No line is due in April, so there is no first row to take a description from.
    vuota.ApriPianificazione("Aprile", 6, 1, 2026, Decimal(0), 0, "A");
    EXPECT_EQ(vuota.OrdiniSelezionati().rowCount(), 0);
    EXPECT_EQ(vuota.editDescrizioneArticolo->text(), "");
    // The production situation covers every line of the article.
    EXPECT_EQ(f.gridOrdiniArticolo->rowSet()->rowCount(), 4);
}

TEST_F(PianificazioneDettaglioTest, PianificaDallaFinestra) {
    TFormPianificazioneOrdiniDettaglio f;
    f.ApriPianificazione("Settimana 12", 14, 2, 2026, Decimal(0), 0, "A");
    // Going to row 1 and back makes row 0 a real change of row, which fills the header; just after
    // opening the quantity would still be 0.
    f.gridOrdiniSelezionati->impostaRigaCorrente(1);
    f.gridOrdiniSelezionati->impostaRigaCorrente(0);
    ASSERT_EQ(f.editQtaDaPianificare->value(), 10);
    // Planning 6 of 10 splits the line. The remaining 4 become a new line numbered 5, since 1 to 4
    // are taken, and it refers to itself in rif_riga.
    f.editQtaDaPianificare->setValue(6);
    f.editDataPianificazione->setDate(domani());
    f.btnPianificaCommessa->click();
    EXPECT_EQ(ultimoMessaggio(), "Commessa pianificata");
    // The list is read again: the line of 6 planned, its copy of 4 not.
    ASSERT_EQ(f.OrdiniSelezionati().rowCount(), 3);
    EXPECT_TRUE(f.OrdiniSelezionati().at(0, "pianificato").asBoolean());
    EXPECT_EQ(f.OrdiniSelezionati().at(2, "numero_riga").asInteger(), 5);
    EXPECT_EQ(f.OrdiniSelezionati().at(2, "rif_riga").asInteger(), 5);
    EXPECT_EQ(f.OrdiniSelezionati().at(2, "quantita").asDecimal(), Decimal(4));
    EXPECT_TRUE(f.OrdiniSelezionati().at(2, "pianificato").isNull());
    // The window keeps the simulation lock after planning and gives it up on closing.
    EXPECT_TRUE(f.Simulazione().detieneSimulazione());
    f.close();
    EXPECT_FALSE(f.Simulazione().detieneSimulazione());
    // The lock is tried from another connection because PostgreSQL lets a session take again an
    // advisory lock it already holds, so asking on the same one would prove nothing. The try
    // variant returns false instead of waiting.
    EXPECT_TRUE(altraConnessione()->scalar<bool>("SELECT pg_try_advisory_lock(:k)",
                                                 {{"k", simulazione::ChiaveBloccoSimulazione}}));
}

TEST_F(PianificazioneDettaglioTest, ApriCommessa) {
    registroFinestre().registraFinestra("TFormCommesse", [](QWidget* o) { return new PodCommessaAperta(o); });
    PodCommessaAperta::aperte.clear();
    TFormPianificazioneOrdiniDettaglio f;
    f.ApriPianificazione("Settimana 12", 14, 2, 2026, Decimal(0), 0, "A");
    f.gridOrdiniSelezionati->impostaRigaCorrente(0);
    f.btnApriCommessa->click();
    EXPECT_EQ(ultimoMessaggio(), "Ordine non pianificato, commessa non agganciata");
    f.gridOrdiniSelezionati->impostaRigaCorrente(1);
    f.btnApriCommessa->click();
    EXPECT_EQ(PodCommessaAperta::aperte, QStringList({"202600005"}));
}

TEST_F(PianificazioneDettaglioTest, SalvaModificheEControlli) {
    TFormPianificazioneOrdiniDettaglio f;
    f.ApriPianificazione("Marzo", 5, 1, 2026, Decimal(0), 0, "A");
    // A reference to the window's own row set, so these edits are what the save button writes.
    RowSet& o = f.OrdiniSelezionati();
    o.setValue(0, "descrizione_riga", "Nuova");
    o.setValue(1, "data_consegna_prevista", QDate(2026, 4, 2));
    f.btnSalvaModifiche->click();
    EXPECT_EQ(ultimoMessaggio(), "Salvataggio Effettuato");
    EXPECT_FALSE(o.hasPendingUpdates());
    EXPECT_EQ(righe("SELECT numero_riga || ' ' || descrizione_riga || ' ' || data_consegna_prevista"
                    " FROM ordini_clienti_righe WHERE numero_riga IN (1, 2) ORDER BY 1"),
              QStringList({"1 Nuova 2026-03-17", "2 Riga 2 2026-04-02"}));

    // A line another station changed meanwhile is not overwritten.
    altraConnessione()->exec("UPDATE ordini_clienti_righe SET descrizione_riga = 'Altrui' WHERE numero_riga = 3");
    o.setValue(2, "descrizione_riga", "Mia");
    o.setValue(0, "descrizione_riga", "Ancora");
    // Called directly rather than through the button, so that the exception reaches the test.
    EXPECT_THROW(po::SalvaModifiche(db(), o), ERecordModificato);
    EXPECT_EQ(righe("SELECT descrizione_riga FROM ordini_clienti_righe WHERE numero_riga IN (1, 3) ORDER BY numero_riga"),
              QStringList({"Nuova", "Altrui"}));
    // Drops the refused edits before the window is used further.
    o.cancelUpdates();

    // 10 pieces of A at 0.4: 4 -> 10 days.
    f.gridOrdiniSelezionati->impostaRigaCorrente(1);
    f.gridOrdiniSelezionati->impostaRigaCorrente(0);
    f.btnTempoStimato->click();
    EXPECT_EQ(f.editTempoStimato->text(), "10gg ");
    // Each piece of A takes 3 of B, so 10 pieces need 30; the fixture loads no stock of B, hence
    // not ok.
    f.btnControllaGiacenza->click();
    ASSERT_EQ(f.Materiali().rowCount(), 1);
    EXPECT_EQ(f.Materiali().at(0, "codice_articolo").asString(), "B");
    EXPECT_EQ(f.Materiali().at(0, "quantita_necessaria").asDecimal(), Decimal(30));
    EXPECT_FALSE(f.Materiali().at(0, "ok").asBoolean());
}

// Time to plan: lines without a link; planned: the linked job order's
// remaining 8 - 3 pieces.
TEST_F(PianificazioneDettaglioTest, RiepilogoTempi) {
    // Writes each period as "period to-plan planned", with trailing zeros removed so that decimals
    // compare as plain text.
    const auto testo = [](const QList<po::TempiPeriodo>& t) {
        QStringList r;
        for (const po::TempiPeriodo& p : t)
            r << QString("%1 %2 %3").arg(p.periodo).arg(p.daPianificare.normalized().toString(),
                                                           p.pianificato.normalized().toString());
        return r;
    };
    EXPECT_EQ(testo(po::LeggiRiepilogoTempi(db(), po::TipoPeriodo::Mesi, 3, 2026)), QStringList({"3 6 2"}));
    // Month 0 asks for the whole year, and only months with lines appear; May has 7 x 0.4 = 2.8
    // and nothing planned.
    EXPECT_EQ(testo(po::LeggiRiepilogoTempi(db(), po::TipoPeriodo::Mesi, 0, 2026)),
              QStringList({"3 6 2", "5 2.8 0"}));
    EXPECT_EQ(testo(po::LeggiRiepilogoTempi(db(), po::TipoPeriodo::Settimane, 12, 2026)), QStringList({"12 4 2"}));

    TFormPianificazioneOrdiniRiepilogoTempi f;
    f.ApriRiepilogo(1, 0, QString(), 2026);
    ASSERT_EQ(f.Tempi().size(), 2);
    // Days are 2.5 times the standard time here: 6 gives 15 and 2 gives 5.
    EXPECT_EQ(f.Tempi()[0].lblDaPianificare, "15gg ");
    EXPECT_EQ(f.Tempi()[0].lblPianificato, "5gg ");
    EXPECT_EQ(f.editAnno->text(), "2026");
    // 2.8 -> 7 days.
    EXPECT_EQ(f.Etichette(), QStringList({"5gg ", "15gg ", "", "7gg "}));
    // Drawn again, the chart's old axes are freed, not kept.
    QList<QPointer<QAbstractAxis>> vecchi;
    // QPointer turns null when its object is destroyed, so the axes can be checked after the
    // redraw without touching freed memory. The list must not be empty, or the final loop would
    // check nothing.
    for (QAbstractAxis* a : f.findChild<QChartView*>()->chart()->axes()) vecchi << a;
    ASSERT_FALSE(vecchi.isEmpty());
    f.ApriRiepilogo(1, 0, QString(), 2026);
    for (const QPointer<QAbstractAxis>& a : vecchi) EXPECT_TRUE(a.isNull());
}
