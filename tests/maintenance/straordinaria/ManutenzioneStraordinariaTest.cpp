/*
 * Checks the creation of an extraordinary maintenance, which from a class, a list of machines and
 * two dates writes an article with its bill of material, the machine assignments, a job order and
 * its ticket. The tests cover the generated descriptions, the rows written, the refusals and the
 * window that starts it all. ms::crea returns the codes of the new article and job order, and the
 * tests use them to find the rows. A failure at any point must leave nothing behind.
 */
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "db/Errors.h"
#include "maintenance/RegistrazioniManutenzione.h"
#include "maintenance/commesse/TFormCommesseManutenzione.h"
#include "maintenance/straordinaria/ManutenzioneStraordinaria.h"
#include "maintenance/straordinaria/TFormCreaManutenzioneStraordinaria.h"
#include "support/DbTest.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace ms = manutenzioneStraordinaria;

namespace {

// Area "A1" with machines P01, P02; area "A2" with P03.
class ManutenzioneStraordinariaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto 1'), ('A2', 'Reparto 2');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area) VALUES ('P01', 'Pressa', 'A1'), ('P02', 'Piegatrice', 'A1'), ('P03', 'Forno', 'A2');");
    }
    // The table name goes into the text because a bound parameter can stand for a value but not
    // for a table. Callers pass literal names.
    int conta(const char* tabella) {
        return db().scalar<int>(SqlDinamico(QStringLiteral("SELECT count(*) FROM %1").arg(tabella)));
    }
};

}  // namespace

TEST(ManutenzioneStraordinaria, Descrizioni) {
    EXPECT_EQ(ms::descrizioneArticolo({"P01", "P02"}), "Manutenzione Straodinaria per Ris.P01, P02");
    EXPECT_EQ(ms::descrizioneCommessa({"P01", "P02"}), "Manut Straod per Ris. P01, P02");
    const QStringList molte = {"RISORSA01", "RISORSA02", "RISORSA03"};
    // The article description is limited to 50 characters: the prefix of 34 and the three codes of
    // 31 make 65, so the first 47 are kept and "..." is added.
    const QString d = ms::descrizioneArticolo(molte);
    EXPECT_EQ(d.size(), 50);
    EXPECT_EQ(d, QString("Manutenzione Straodinaria per Ris.RISORSA01, RISORSA02, RISORSA03").left(47) + "...");
    // The job order description is not cut at 50: 22 characters of prefix and 31 of codes make 53,
    // and all are kept.
    EXPECT_EQ(ms::descrizioneCommessa(molte), "Manut Straod per Ris. RISORSA01, RISORSA02, RISORSA03");
}

TEST_F(ManutenzioneStraordinariaTest, CreaTuttoInUnaUnita) {
    // The close is a day before the start on purpose, to show that the dates are not corrected or
    // refused.
    const QDate avvio(2026, 3, 2), chiusura(2026, 3, 1);
    const ms::Creata c = ms::crea(db(), "MAN", {"P01", "P02"}, avvio, chiusura);
    const RowSet a = db().query("SELECT descrizione_articolo, fittizio, codice_unita_misura, codice_classe_articolo"
                                " FROM articoli WHERE codice_articolo = :a",
                                {{"a", c.articolo}});
    ASSERT_EQ(a.rowCount(), 1);
    EXPECT_EQ(a.at(0, "descrizione_articolo").asString(), "Manutenzione Straodinaria per Ris.P01, P02");
    EXPECT_TRUE(a.at(0, "fittizio").asBoolean());
    EXPECT_EQ(a.at(0, "codice_unita_misura").asString(), "ORE");
    // The join returns one row only if the article has one bill of material with a single phase,
    // which is what the count below checks.
    const RowSet f = db().query("SELECT d.revisione_articolo, f.fase, f.codice_attivita, f.codice_magazzino"
                                "  FROM distinta_base d JOIN attivita_x_distinta_base f USING (id_distinta)"
                                " WHERE d.codice_articolo = :a",
                                {{"a", c.articolo}});
    ASSERT_EQ(f.rowCount(), 1);
    EXPECT_EQ(f.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_EQ(f.at(0, "fase").asInteger(), 10);
    EXPECT_EQ(f.at(0, "codice_attivita").asString(), "MAN");
    EXPECT_EQ(f.at(0, "codice_magazzino").asString(), "WP01");
    // One assignment per machine, P01 and P02, both marked as extraordinary.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM manutenzioni_x_risorse_tecnologiche"
                               " WHERE codice_articolo = :a AND manutenzione_straordinaria",
                               {{"a", c.articolo}}),
              2);
    const RowSet k = db().query("SELECT descrizione_commessa, data_avvio_previsto, data_chiusura_prevista"
                                " FROM commesse WHERE codice_commessa = :c",
                                {{"c", c.commessa}});
    ASSERT_EQ(k.rowCount(), 1);
    EXPECT_EQ(k.at(0, "descrizione_commessa").asString(), "Manut Straod per Ris. P01, P02");
    // A close before the start is written as given.
    EXPECT_EQ(k.at(0, "data_chiusura_prevista").asDate(), chiusura);
    const RowSet b = db().query("SELECT fase, codice_attivita, data_inizio_prevista FROM bolle_di_lavoro"
                                " WHERE codice_commessa = :c",
                                {{"c", c.commessa}});
    ASSERT_EQ(b.rowCount(), 1);
    EXPECT_EQ(b.at(0, "fase").asInteger(), 10);
    // The ticket takes its planned start from the job order's start date.
    EXPECT_EQ(b.at(0, "data_inizio_prevista").asDate(), avvio);
}

TEST_F(ManutenzioneStraordinariaTest, RifiutiENienteScrittoAlFallimento) {
    EXPECT_THROW(ms::crea(db(), "", {"P01"}, QDate(2026, 3, 2), QDate(2026, 3, 2)), EKvaValidation);
    try {
        ms::crea(db(), "MAN", {}, QDate(2026, 3, 2), QDate(2026, 3, 2));
        // Reached only if crea accepts an empty machine list. The try block is used instead of
        // EXPECT_THROW so that the message can be compared too.
        FAIL();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Indicare le Risorse Tecnologiche Associate alla Manutenzione");
    }
    // Articles are compared with the count taken before the attempt, so the check does not need
    // the table to be empty at the start; the other tables must stay at zero.
    const int articoli = conta("articoli");
    // Makes the database refuse the ticket, so that crea fails partway. The article, bill of
    // material, assignments and job order must then all be undone with it.
    db().execScript(
        "CREATE FUNCTION mst_rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'bolla rifiutata'; END $$;"
        "CREATE TRIGGER mst_rifiuta BEFORE INSERT ON bolle_di_lavoro FOR EACH ROW EXECUTE FUNCTION mst_rifiuta();");
    EXPECT_THROW(ms::crea(db(), "MAN", {"P01"}, QDate(2026, 3, 2), QDate(2026, 3, 2)), EKvaError);
    EXPECT_EQ(conta("articoli"), articoli);
    EXPECT_EQ(conta("commesse"), 0);
    EXPECT_EQ(conta("manutenzioni_x_risorse_tecnologiche"), 0);
    EXPECT_EQ(conta("distinta_base"), 0);
}

TEST_F(ManutenzioneStraordinariaTest, FinestraApreLaCommessaCreata) {
    registraFinestreManutenzione();
    QPointer<TFormCreaManutenzioneStraordinaria> f = qobject_cast<TFormCreaManutenzioneStraordinaria*>(
        registroFinestre().apri("TFormCreaManutenzioneStraordinaria", nullptr));
    ASSERT_TRUE(f);
    // The window opens on area A1, which has P01 and P02.
    ASSERT_EQ(f->Risorse().rowCount(), 2);
    // This tick is made on a machine of A1 and must be lost when the area changes, so that a
    // machine no longer shown does not end up in the job order.
    f->Risorse().setValue(1, "check", true);
    f->lkAree->setCurrentIndex(1);
    ASSERT_EQ(f->Risorse().rowCount(), 1);
    EXPECT_FALSE(f->Risorse().at(0, "check").asBoolean());
    f->Risorse().setValue(0, "check", true);
    f->lkTipoManutenzione->setCurrentIndex(f->lkTipoManutenzione->findData("MAN"));
    const QString codice = f->Conferma();
    // Runs the events still queued by Conferma before looking for the window it opens.
    QApplication::processEvents();
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_commessa FROM commesse WHERE codice_commessa = :c",
                                   {{"c", codice}}),
              "Manut Straod per Ris. P03");
    // Conferma returns only the code, so the opened window is searched among the application's
    // top-level widgets.
    TFormCommesseManutenzione* aperta = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TFormCommesseManutenzione*>(w)) aperta = c;
    ASSERT_TRUE(aperta);
    delete aperta;
    // If confirming has already destroyed the form, the QPointer is null and this delete does
    // nothing.
    delete f.data();
    registroFinestre().azzera();
}
