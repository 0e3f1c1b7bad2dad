/*
 * Checks the maintenance summary against a small seeded database: man-hours against standard time,
 * material cost, Pareto data, the window and its printout. The fixture writes articles, machines
 * and operators, then job orders and the work done on them, and the tests read these back through
 * the query functions or through the window. Both routes share the same seed, so changing a
 * duration, an operator list or a machine alters the figures expected in several tests. Where the
 * window is searched, the dates are set before Cerca, and the rows, the chart and the print are
 * checked after it.
 */
#include "maintenance/riepilogo/RiepilogoManutenzioni.h"
#include "maintenance/riepilogo/TFormRiepilogoManutenzioni.h"
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include "core/Dialoghi.h"
#include "support/DbTest.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/MimeRegistro.h"
#include <QLineEdit>
#include <QComboBox>
#include "support/TestoPdf.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rm = riepilogoManutenzioni;

namespace {

// MAN01: one phase of 120 minutes at 100 %; MAN02: 60 minutes at 50 %;
// MAN03 extraordinary. Machines M1 (area A1, cost centre CC1) and M2 (A2).
// Job orders started in May 2026, each with one ticket of phase 10.
class RiepilogoManutenzioniTest : public DbTest {
protected:
    // Passed as today to the query functions, so their results do not depend on the day the tests
    // run. It lies after the 10 May starts, which the check with an empty period relies on.
    const QDate oggi{2026, 5, 15};

    // The base SetUp runs before db() is used. Job orders are written before the work on them,
    // because lavorazione refers to the ticket that commessa creates.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto 1'), ('A2', 'Reparto 2');"
            "INSERT INTO centri_di_costo (codice_centro_di_costo, descrizione_centro_di_costo) VALUES"
            "  ('CC1', 'Officina');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area, codice_centro_di_costo) VALUES ('M1', 'Tornio', 'A1', 'CC1'), ('M2', 'Fresa', 'A2', NULL);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES"
            "  (1, 'Rossi', 'Mario'), (2, 'Bianchi', 'Anna');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, fittizio) VALUES"
            "  ('MAN01', 'Lubrificazione', 'MAN', true), ('MAN02', 'Pulizia', 'MAN', true),"
            "  ('MAN03', 'Straordinaria', 'MAN', true), ('A', 'Olio', NULL, false);"
            "INSERT INTO manutenzioni_x_risorse_tecnologiche (codice_articolo, codice_risorsa_tecnologica,"
            "  manutenzione_straordinaria) VALUES ('MAN01', 'M1', false), ('MAN02', 'M2', false),"
            "  ('MAN03', 'M1', true);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (90, 'MAN01', 0), (91, 'MAN02', 0), (92, 'MAN03', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, quantita, percentuale_uomo)"
            "  VALUES (90, 10, 'MAN', 120, 100), (91, 10, 'MAN', 60, 50), (92, 10, 'MAN', 1, 100);"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp) VALUES ('A', -1, 4);");
        commessa("C1", "MAN01");
        commessa("C2", "MAN02");
        commessa("C3", "MAN03");
        commessa("C4", "MAN01");
        // 2.5 hours by one operator against 120 standard minutes: 2 / 2.5 × 100 gives the index 80
        // expected below.
        lavorazione(1, "C1", "2026-05-10T08:00:00", "2026-05-10T10:30:00", {1});
        // One hour with two operators at 50 % is expected to count as one man-hour: 2 × 1 × 0.5 =
        // 1.
        lavorazione(2, "C2", "2026-05-10T08:00:00", "2026-05-10T09:00:00", {1, 2});
        lavorazione(3, "C3", "2026-05-10T08:00:00", "2026-05-10T09:00:00", {2});
        // The empty list makes C4 the case of work with no operator, which must stay out of the
        // man-hours although it shares article and machine with C1.
        lavorazione(4, "C4", "2026-05-10T08:00:00", "2026-05-10T09:00:00", {});
    }
    // Writes the job order and its ticket. The ticket code is "B" plus the job order code, and
    // lavorazione builds it the same way, so both must change together. Revision 0 matches the
    // bills of material seeded in SetUp.
    void commessa(const char* codice, const char* articolo) {
        db().exec("INSERT INTO commesse (codice_commessa, descrizione_commessa, codice_articolo, revisione_articolo,"
                  " quantita_totale, data_avvio) VALUES (:c, :d, :a, 0, 1, '2026-05-10 08:00')",
                  {{"c", codice}, {"d", QStringLiteral("Commessa ") + codice}, {"a", articolo}});
        db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_attivita)"
                  " VALUES (:b, :c, 10, 'MAN')",
                  {{"b", QStringLiteral("B") + codice}, {"c", codice}});
    }
    // Writes one work record and then one resource row per operator, so two operators on the same
    // hour give two rows for a single interval.
    void lavorazione(int id, const char* commessa, const char* inizio, const char* fine, const QList<int>& operatori) {
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
                  " VALUES (:id, :b, :i, :f)",
                  {{"id", id}, {"b", QStringLiteral("B") + commessa}, {"i", inizio}, {"f", fine}});
        // Follows the seeded assignments: MAN02, the article of C2, belongs to M2, and the other
        // articles to M1.
        const QString risorsa = QString(commessa) == "C2" ? "M2" : "M1";
        // Without operators the loop below would write nothing, so this row still ties the work to
        // its machine and leaves id_operatore null.
        if (operatori.isEmpty())
            db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (:id, :r)",
                      {{"id", id}, {"r", risorsa}});
        for (int o : operatori)
            db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica, id_operatore)"
                      " VALUES (:id, :r, :o)",
                      {{"id", id}, {"r", risorsa}, {"o", o}});
    }
    // Returns a new object with just the period set, so a test can add one condition, or call it
    // again to drop the conditions it added before.
    rm::Filtri maggio() {
        rm::Filtri f;
        f.periodo = {QDate(2026, 5, 1), QDate(2026, 6, 1)};
        return f;
    }
};

}  // namespace

TEST(RiepilogoManutenzioni, IndiceEStile) {
    // Standard time comes first and worked hours second: 2 / 2.5 × 100 = 80, under 100 and
    // therefore styled as not OK, while 2 against 2 gives 100 and is OK.
    const QVariant ottanta = rm::rapporto(QVariant::fromValue(Decimal(2)), QVariant::fromValue(Decimal::fromDouble(2.5)), false);
    EXPECT_EQ(Campo(ottanta).asDecimal(), Decimal(80));
    EXPECT_EQ(rm::stileIndice(ottanta), "cxStyleContentTempiNonOk");
    const QVariant cento = rm::rapporto(QVariant::fromValue(Decimal(2)), QVariant::fromValue(Decimal(2)), false);
    EXPECT_EQ(rm::stileIndice(cento), "cxStyleContentTempoOk");
    // A missing standard time counts as 1 here, so 1 / 2 × 100 gives 50 instead of null.
    EXPECT_EQ(Campo(rm::rapporto({}, QVariant::fromValue(Decimal(2)), false)).asDecimal(), Decimal(50));
    EXPECT_TRUE(rm::rapporto(QVariant::fromValue(Decimal(2)), {}, true).isNull());
}

TEST_F(RiepilogoManutenzioniTest, OreUomoTempiStandardEStraordinarie) {
    RowSet r = rm::tempi(db(), maggio(), oggi);
    ASSERT_EQ(r.rowCount(), 3);   // C4 has no operator
    ASSERT_TRUE(r.locate("codice_commessa", "C1"));
    EXPECT_EQ(r.field("totale_ore_lavorate").asDecimal(), Decimal::fromDouble(2.5));
    EXPECT_EQ(r.field("tempo_std").asDecimal(), Decimal(2));
    EXPECT_EQ(r.field("rapporto").asDecimal(), Decimal(80));
    ASSERT_TRUE(r.locate("codice_commessa", "C2"));
    // Two operators for one hour must not show as two hours, since the phase of MAN02 takes each
    // at 50 %.
    EXPECT_EQ(r.field("totale_ore_lavorate").asDecimal(), Decimal(1));
    ASSERT_TRUE(r.locate("codice_commessa", "C3"));
    // For extraordinary maintenance the description is that of the job order, not the article's
    // "Straordinaria", and both standard time and index stay null although MAN03 has a phase with
    // a quantity.
    EXPECT_EQ(r.field("descrizione").asString(), "Commessa C3");
    EXPECT_TRUE(r.field("tempo_std").isNull());
    EXPECT_TRUE(r.field("rapporto").isNull());
    rm::Filtri f = maggio();
    f.area = "A2";
    // Only C2 ran on M2, the one machine of area A2.
    EXPECT_EQ(rm::tempi(db(), f, oggi).rowCount(), 1);
    // Starting again from maggio() drops the area; otherwise A2 would still apply and C3, on M1,
    // would not be found.
    f = maggio();
    f.tipo = rm::Tipo::Straordinarie;
    EXPECT_EQ(rm::tempi(db(), f, oggi).rowCount(), 1);
    f.periodo = {};   // from today on: nothing started after 15 May
    EXPECT_EQ(rm::tempi(db(), f, oggi).rowCount(), 0);
    // The names come out by surname, although Rossi has the lower id.
    EXPECT_EQ(rm::lavorazioni(db(), "C2").at(0, "operatore").asString(), "Bianchi Anna, Rossi Mario");
}

TEST_F(RiepilogoManutenzioniTest, MaterialiEPareto) {
    // The issue is stored as a negative quantity but must be read as 3 pieces used; at the seeded
    // standard cost of 4 the total is 3 × 4 = 12.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " codice_commessa, codice_causale) VALUES ('A', 'WP01', -3, 'C1', '805')");
    const RowSet m = rm::materiali(db(), maggio(), oggi);
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.at(0, "quantita_movimento").asDecimal(), Decimal(3));
    EXPECT_EQ(rm::totaleMateriali(m), Decimal(12));
    const RowSet p = rm::pareto(db(), maggio(), false, oggi);
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.at(0, "x").asString(), "A1");
    // Area A1 adds the 2.5 hours of C1 and the 1 hour of C3; C4 adds nothing because it has no
    // operator.
    EXPECT_EQ(p.at(0, "tempi").asDecimal(), Decimal::fromDouble(3.5));
    // With true the grouping goes by cost centre, labelled with its description instead of its
    // code.
    EXPECT_EQ(rm::pareto(db(), maggio(), true, oggi).at(0, "x").asString(), "Officina");
}

TEST_F(RiepilogoManutenzioniTest, FinestraIndiceEPareto) {
    TFormRiepilogoManutenzioni f;
    f.editDal->setDate(QDate(2026, 5, 1));
    f.editAl->setDate(QDate(2026, 6, 1));
    f.Cerca();
    ASSERT_EQ(f.Tempi().rowCount(), 3);
    ASSERT_TRUE(f.Tempi().locate("codice_commessa", "C1"));
    // C1 has index 80, so the window must give the same style that rm::stileIndice gives for a
    // value under 100.
    EXPECT_EQ(f.StileIndice(f.Tempi().cursore()), "cxStyleContentTempiNonOk");
    // "Dettagli" names the focused job order and its article, read only.
    f.gridTempi->impostaRigaCorrente(f.Tempi().cursore());
    EXPECT_EQ(f.editCommessaDettagli->text(), "C1");
    EXPECT_EQ(f.editArticoloDettagli->text(), f.Tempi().at(f.Tempi().cursore(), "codice_articolo").asString());
    EXPECT_FALSE(f.editArticoloDettagli->text().isEmpty());
    EXPECT_TRUE(f.editCommessaDettagli->isReadOnly() && f.editArticoloDettagli->isReadOnly());
    f.RicalcolaGrafico();
    EXPECT_EQ(f.Pareto().rowCount(), 2);   // "Officina" and M2 without a cost centre
    EXPECT_EQ(f.grafico->chart()->series().size(), 2);
}

TEST_F(RiepilogoManutenzioniTest, MaterialeECentroDiCostoTrascinatiDaiRegistri) {
    TFormRiepilogoManutenzioni f;
    // The register finishes loading before the drop is simulated. The payload then names the
    // register by its objectName and carries the dragged row's key and values, as a real drag
    // would.
    f.registroMateriali->CompletaCaricamento();
    PayloadRegistro materiale;
    materiale.registro = f.registroMateriali->objectName();
    materiale.righe << RigaRegistro{{"A"}, {{"codice_articolo", "A"}}};
    EXPECT_TRUE(f.RilascioMateriale(materiale));
    EXPECT_EQ(f.editMateriale->text(), "A");
    PayloadRegistro centro;
    centro.registro = f.registroCentriCosto->objectName();
    centro.righe << RigaRegistro{{"CC1"}, {{"codice_centro_di_costo", "CC1"}}};
    EXPECT_TRUE(f.RilascioCentroCosto(centro));
    EXPECT_EQ(f.editCentro->currentData().toString(), "CC1");
    // A code that is not among the seeded cost centres must be refused, so the drop returns false.
    centro.righe[0].valori["codice_centro_di_costo"] = "NESSUNO";
    EXPECT_FALSE(f.RilascioCentroCosto(centro));
}

TEST_F(RiepilogoManutenzioniTest, StampaDelRiepilogo) {
    // The real report template is loaded into report_standard, under the name the print is looked
    // up by, so the test covers the shipped layout as well as the data.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/Riepilogo_Manutenzioni.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('Riepilogo_Manutenzioni', :corpo)",
              {{"corpo", modello.readAll()}});
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " codice_commessa, codice_causale) VALUES ('A', 'WP01', -3, 'C1', '805')");
    TFormRiepilogoManutenzioni f;
    // Printing is enabled only after a search has found rows to print.
    EXPECT_FALSE(f.btnStampa->isEnabled());
    f.editDal->setDate(QDate(2026, 5, 1));
    f.editAl->setDate(QDate(2026, 6, 1));
    f.Cerca();
    EXPECT_TRUE(f.btnStampa->isEnabled());
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("riepilogo.pdf");
    // Queues the file path as the answer to a dialog. It must be there before Stampa runs, since
    // the test has no user to choose a file.
    risposte().push(pdf);
    f.Stampa();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("RIEPILOGO MANUTENZIONI"));
    EXPECT_TRUE(testo.contains("Lubrificazione"));
    EXPECT_TRUE(testo.contains("Olio"));
    // The material total, 3 pieces at 4 each.
    EXPECT_TRUE(testo.contains("12")) << testo.toStdString();
}
