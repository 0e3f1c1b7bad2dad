// The BOM what-if: dropped articles, the summed components, the stock, the print.
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "planning/simulazioneProduzione/RegistrazioniSimulazioneProduzione.h"
#include "planning/simulazioneProduzione/TFormSimulazioneProduzione.h"
#include "planning/simulazioneProduzione/simulazioneProduzione.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace spr = simulazioneProduzione;

namespace {

// A and B have a bill of materials at revision 0 (A: 2 X and 1 Y; B: 3 X),
// C only at revision 1. X has 10 in stock, Y none.
class SimulazioneProduzioneTest : public DbTest {
protected:
    // The base set-up runs first because db() is used at once. Y gets no movement at all, rather
    // than one of quantity 0, so the tests also cover a component with no stock rows.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_distinta) VALUES ('SP', 'Semilavorati', 2, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A', 'Articolo A', 'SP', 'PZ'), ('B', 'Articolo B', 'SP', 'PZ'), ('C', 'Articolo C', 'SP', 'PZ'),"
            "  ('X', 'Vite', 'MP', 'PZ'), ('Y', 'Dado', 'MP', 'PZ');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (1, 'A', 0), (2, 'B', 0), (3, 'C', 1);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES (1, 10, 'X', 0, 2), (1, 10, 'Y', 0, 1), (2, 10, 'X', 0, 3), (3, 10, 'X', 0, 5);"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino, quantita_movimento)"
            "  VALUES ('X', 0, 'AS00', 10);");
        // Opening the form creates its temporary table in this session, so the database has to be
        // ready by now.
        f = new TFormSimulazioneProduzione;
        f->show();
    }
    // The form goes before the registry is emptied and the database is torn down. The pointer is a
    // QPointer, so it turns null when a test has already closed and destroyed the form, and
    // deleting null does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Builds the payload of a row dragged from the form's own article register and drops it on the
    // grid. The description is "Art A", not the stored "Articolo A", which shows that the grid
    // takes it from the dropped row. A failed ASSERT here leaves this helper but does not stop the
    // calling test.
    void rilascia(const QString& codice) {
        PayloadRegistro p;
        p.registro = f->registroArticoli->objectName();
        p.campiChiave = {"codice_articolo"};
        p.righe << RigaRegistro{{codice}, {{"codice_articolo", codice}, {"descrizione_articolo", "Art " + codice}}};
        ASSERT_TRUE(f->gridArticoli->rilascia(p));
    }
    // Lists the codes in the order of the results, so a comparison checks the order as well as the
    // filter.
    QStringList componenti() {
        QStringList c;
        for (int i = 0; i < f->Risultati().rowCount(); ++i) c << f->Risultati().at(i, "codice_articolo").asString();
        return c;
    }
    // A PostgreSQL temporary table is visible just to the session that made it, so this count has
    // to go through the connection the form uses.
    int righeTemporanee() { return db().scalar<int>("SELECT count(*) FROM lista_articoli_x_prodotto"); }
    QPointer<TFormSimulazioneProduzione> f;
};

}  // namespace

TEST_F(SimulazioneProduzioneTest, ComponentiCondivisiSommatiEGiacenze) {
    rilascia("A");
    rilascia("B");
    rilascia("C");
    ASSERT_EQ(f->Articoli().rowCount(), 3);
    EXPECT_EQ(f->Articoli().at(0, "revisione").asInteger(), 0);
    EXPECT_EQ(f->Articoli().at(0, "quantita").asInteger(), 1);
    EXPECT_EQ(f->Articoli().at(0, "descrizione_articolo").asString(), "Art A");
    f->Articoli().setValue(0, "quantita", 2);
    f->actCalcola->trigger();
    // C has no bill of materials at revision 0; X: 2 x 2 + 3.
    EXPECT_EQ(righeTemporanee(), 3);
    // A gives a row for X and one for Y, B another for X: three temporary rows that are summed
    // into two results.
    ASSERT_EQ(componenti(), (QStringList{"X", "Y"}));
    EXPECT_EQ(f->Risultati().at(0, "quantita_necessaria").asDecimal(), Decimal(7));
    EXPECT_EQ(f->Risultati().at(0, "giacenza_magazzino").asDecimal(), Decimal(10));
    EXPECT_TRUE(f->Risultati().at(0, "realizzabile").asBoolean());
    // Two pieces of A need 2 Y against a stock of none, while the 7 X needed are covered by 10.
    EXPECT_FALSE(f->Risultati().at(1, "realizzabile").asBoolean());

    // Both boxes start ticked. This click unticks the covered components and leaves Y, which is
    // short.
    f->ckSufficiente->click();
    EXPECT_EQ(componenti(), (QStringList{"Y"}));
    f->ckInsufficiente->click();   // neither ticked: the last filter stays
    EXPECT_EQ(componenti(), (QStringList{"Y"}));
    f->ckSufficiente->click();
    EXPECT_EQ(componenti(), (QStringList{"X"}));
    f->ckInsufficiente->click();
    EXPECT_EQ(componenti(), (QStringList{"X", "Y"}));

    f->actNuovo->trigger();
    EXPECT_EQ(f->Articoli().rowCount(), 0);
    EXPECT_EQ(righeTemporanee(), 0);
}

TEST_F(SimulazioneProduzioneTest, QuantitaZeroSulTerzoFermaIlCalcolo) {
    rilascia("A");
    rilascia("B");
    rilascia("A");
    // A was dropped twice and kept as two rows, so index 2 is the second A.
    f->Articoli().setValue(2, "quantita", 0);
    // Rows are handled in order: A writes two, B writes one, then the zero stops the run. What is
    // already written is not taken back.
    f->actCalcola->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo, "La quantita deve essere superiore a 0");
    // The first two are written.
    EXPECT_EQ(righeTemporanee(), 3);
}

TEST_F(SimulazioneProduzioneTest, TabellaTemporaneaIstanzaUnicaEStampa) {
    rilascia("B");
    f->actCalcola->trigger();
    const QString pdf = cartellaTemporanea() + "/simulazione.pdf";
    // The shipped template, where the program finds its reports.
    const QString cartella = md().GetCartellaReport();
    // QFile::copy neither creates folders nor overwrites an existing file, so the folder is made
    // first and must not hold the report yet.
    QDir().mkpath(cartella);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + spr::NomeReport,
                            cartella + spr::NomeReport));
    // The answer is queued before the print is triggered, because the print asks for its file
    // while it runs.
    risposte().push(pdf);
    f->actStampa->trigger();
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"REPORT DELLA SIMULAZIONE DI PRODUZIONE", "Cod.Art.", "Rev.Art.", "Qta.Necessaria", "Giacenza", "X"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();

    // Closing drops the table.
    f->close();
    // Closing just schedules the deletion. With no event loop running here, the deferred delete
    // has to be delivered by hand before the table can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // to_regclass gives NULL for an unknown name instead of raising an error, so a missing table
    // can be tested.
    EXPECT_FALSE(db().scalar<bool>("SELECT to_regclass('pg_temp.lista_articoli_x_prodotto') IS NOT NULL"));

    // Registered, a second window is refused while one is open.
    registraFinestreSimulazioneProduzione();
    QPointer<QWidget> prima = registroFinestre().apri("TFormSimulazioneProduzione", nullptr);
    ASSERT_TRUE(prima);
    EXPECT_TRUE(db().scalar<bool>("SELECT to_regclass('pg_temp.lista_articoli_x_prodotto') IS NOT NULL"));
    EXPECT_EQ(registroFinestre().apri("TFormSimulazioneProduzione", nullptr), nullptr);
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione!\rForm già aperta");
    // TearDown deletes the form held in f, not this window, so it is destroyed here.
    delete prima.data();
}
