/*
 * Runs a spooler list window against a test database that SetUp seeds with two rows before opening
 * the window on them. The tests change cells through the grid's model or an open cell editor, then
 * save, reopen or leave, and compare the buttons, the pending changes and the stored rows. Stored
 * values are read through altraConnessione(), not through db(), which the window's data is read
 * and written with. Answers to dialogs are queued in risposte() before the action that raises
 * them, and the recorded requests are checked afterwards.
 */
#include "core/querybuilder/TFormSpoolerQueryBuilder.h"

#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/querybuilder/ListaSpooler.h"
#include "db/Errors.h"
#include "support/DbTest.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Grid positions, not the order of the table's columns: location comes first and the id second.
// They must stay in step with the headings listed in the first test.
enum ColonnaSpooler { ColLocazione, ColId, ColDriver, ColDescrizione, ColUltimaStampa };

class SpoolerQueryBuilderTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Inserted out of order: the window lists by id.
        db().exec(
            "INSERT INTO lista_spooler (id_spooler, driver_stampa, descrizione_spooler, locazione_spooler,"
            "                           data_ora_ultima_stampa)"
            " VALUES (2, 'PDF', 'Ufficio', 'Piano 1', '2024-03-01 10:15:30.123456'),"
            "        (1, 'HP LaserJet', 'Magazzino', NULL, NULL)");
        f = new TFormSpoolerQueryBuilder(&principale);
        f->Apri();
    }
    void TearDown() override {
        // A test that closed the window may have left f null, and deleting null does nothing. The
        // window goes before DbTest::TearDown, so it is no longer there when the base fixture
        // cleans up.
        delete f.data();
        DbTest::TearDown();
    }

    // Tells a missing row from an empty value: no row gives "<assente>", while the NULL location
    // of spooler 1 is expected as "". The column must be one of the two in the SELECT.
    QString inDatabase(int id, const char* colonna) {
        const RowSet r = altraConnessione()->query(
            "SELECT locazione_spooler, descrizione_spooler FROM lista_spooler WHERE id_spooler = :id", {{"id", id}});
        return r.isEmpty() ? QString("<assente>") : r.at(0, colonna).asString();
    }
    bool scrivi(int riga, int colonna, const QString& testo) {
        return f->griglia->modello()->impostaValore(riga, colonna, testo);
    }
    QPushButton* salva() const { return f->findChild<QPushButton*>("BtnSalva"); }
    QPushButton* esci() const { return f->findChild<QPushButton*>("BtnEsci"); }
    static QStringList messaggi() {
        QStringList testi;
        for (const RichiestaDialogo& r : risposte().richieste()) testi << r.testo;
        return testi;
    }

    QWidget principale;
    // Turns null by itself when the window is destroyed, which the exit test uses both to check
    // the release and to know when to build a new window.
    QPointer<TFormSpoolerQueryBuilder> f;
};

}  // namespace

TEST_F(SpoolerQueryBuilderTest, ApreLaListaOrdinataConSoloLocazioneEDescrizioneModificabili) {
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->isWindow());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(f->windowTitle(), "Spooler QueryBuilder");

    // The same pointer is used again after the second Apri below, so reopening must refill this
    // model and not replace it.
    KvaRowSetModel* m = f->griglia->modello();
    const QStringList attese{"Locazione Spooler", "Id Spooler", "Driver Stampa", "Descrizione Spooler",
                             "Data Ora Ultima Stampa"};
    ASSERT_EQ(m->columnCount(), attese.size());
    for (int c = 0; c < m->columnCount(); ++c) {
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), attese[c]);
        EXPECT_EQ(m->cellaModificabile(0, c), c == ColLocazione || c == ColDescrizione) << c;
    }
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->valore(0, ColId).toInt(), 1);
    EXPECT_EQ(m->valore(1, ColId).toInt(), 2);
    // The stored fraction .123456 is expected as 123 ms, the finest step a QTime can hold.
    EXPECT_EQ(m->valore(1, ColUltimaStampa).toDateTime().time(), QTime(10, 15, 30, 123));
    EXPECT_FALSE(salva()->isEnabled());
    EXPECT_FALSE(f->Modificato());
    EXPECT_EQ(salva()->text(), "SALVA MODIFICHE");
    EXPECT_EQ(esci()->text(), "ESCI");

    // Apri reads again: a spooler registered meanwhile appears, changes are dropped.
    ASSERT_TRUE(scrivi(0, ColDescrizione, "cambiata"));
    altraConnessione()->exec("INSERT INTO lista_spooler (id_spooler, driver_stampa) VALUES (3, 'Zebra')");
    f->Apri();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->valore(0, ColDescrizione).toString(), "Magazzino");
    EXPECT_FALSE(salva()->isEnabled());
}

TEST_F(SpoolerQueryBuilderTest, UnaModificaAbilitaSalvaEIlSalvataggioScriveERiDisabilita) {
    ASSERT_TRUE(scrivi(0, ColDescrizione, "Magazzino nord"));
    ASSERT_TRUE(scrivi(1, ColLocazione, "Piano 2"));
    EXPECT_TRUE(salva()->isEnabled());
    EXPECT_TRUE(f->Modificato());
    EXPECT_EQ(inDatabase(1, "descrizione_spooler"), "Magazzino");   // nothing written yet

    QTest::mouseClick(salva(), Qt::LeftButton);
    EXPECT_TRUE(risposte().richieste().isEmpty()) << messaggi().join(" | ").toStdString();
    EXPECT_EQ(inDatabase(1, "descrizione_spooler"), "Magazzino nord");
    EXPECT_EQ(inDatabase(2, "locazione_spooler"), "Piano 2");
    // Only the location of this row was edited, so its description must come through the update
    // unchanged.
    EXPECT_EQ(inDatabase(2, "descrizione_spooler"), "Ufficio");
    EXPECT_FALSE(salva()->isEnabled());
    EXPECT_FALSE(f->Modificato());
    EXPECT_FALSE(f->griglia->rowSet()->hasPendingUpdates());
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(SpoolerQueryBuilderTest, LaCellaInScritturaFaParteDelSalvataggio) {
    QTreeView* vista = f->griglia->vista();
    const QModelIndex cella = f->griglia->indiceVista(0, ColLocazione);
    vista->setCurrentIndex(cella);
    vista->edit(cella);
    auto* editor = qobject_cast<QLineEdit*>(vista->indexWidget(cella));
    ASSERT_NE(editor, nullptr);
    // Fills the line edit only: no Enter or focus change hands the text to the model, so the save
    // itself has to commit the open editor before it collects the changes.
    editor->setText("Reparto presse");

    EXPECT_TRUE(f->BtnSalvaClick());
    EXPECT_EQ(inDatabase(1, "locazione_spooler"), "Reparto presse");
    EXPECT_FALSE(salva()->isEnabled());
}

TEST_F(SpoolerQueryBuilderTest, SalvataggioFallitoTieneLeModificheEIlPulsante) {
    ASSERT_TRUE(scrivi(0, ColLocazione, "Reparto A"));
    ASSERT_TRUE(scrivi(1, ColDescrizione, "Ufficio tecnico"));
    // Another workstation removes the second spooler meanwhile.
    altraConnessione()->exec("DELETE FROM lista_spooler WHERE id_spooler = 2");

    // The error dialog opens during the click, so its answer has to be waiting by then.
    risposte().push(KvaMessageDialog::Ok);
    QTest::mouseClick(salva(), Qt::LeftButton);
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.testo, "Errore: Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(r.tipo, KvaMessageDialog::TipoErrore);
    EXPECT_EQ(r.pulsanti, int(KvaMessageDialog::Ok));

    // All or nothing: the first row was rolled back with the second.
    EXPECT_EQ(inDatabase(1, "locazione_spooler"), "");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(salva()->isEnabled());
    EXPECT_TRUE(f->Modificato());
    // Both changes stay pending, including the one to the row that still exists; otherwise the
    // retry below would write only part of the work.
    EXPECT_EQ(f->griglia->rowSet()->pendingCount(), 2);

    // The spooler registers again: the same pending changes now save.
    altraConnessione()->exec("INSERT INTO lista_spooler (id_spooler, driver_stampa) VALUES (2, 'PDF')");
    // The new row has the id 2 and driver PDF that were read at opening, so the old change finds
    // it again, even though its location and description are now empty.
    EXPECT_TRUE(f->BtnSalvaClick());
    EXPECT_EQ(inDatabase(1, "locazione_spooler"), "Reparto A");
    EXPECT_EQ(inDatabase(2, "descrizione_spooler"), "Ufficio tecnico");
    EXPECT_FALSE(salva()->isEnabled());
}

TEST_F(SpoolerQueryBuilderTest, EsciChiedeSoloConModificheESiSalvaPrima) {
    struct Caso {
        bool modifica;
        QVariant risposta;
        const char* attesa;   // description in the database afterwards
        int domande;
    };
    // The cases share one database, so their order matters: the first two must leave "Magazzino"
    // in place, and only the last one changes it. An invalid QVariant means that no question is
    // expected and no answer is queued.
    for (const Caso& c : {Caso{false, {}, "Magazzino", 0},
                          Caso{true, int(KvaMessageDialog::No), "Magazzino", 1},
                          Caso{true, int(KvaMessageDialog::Si), "Salvata uscendo", 1}}) {
        SCOPED_TRACE(c.attesa + QString(" domande %1").arg(c.domande).toStdString());
        if (!f) {
            f = new TFormSpoolerQueryBuilder(&principale);
            f->Apri();
        }
        // Drops the requests of the previous pass; without this the third case would count two
        // questions instead of one.
        risposte().azzera();
        if (c.modifica) {
            ASSERT_TRUE(scrivi(0, ColDescrizione, "Salvata uscendo"));
        }
        if (c.risposta.isValid()) risposte().push(c.risposta);

        QTest::mouseClick(esci(), Qt::LeftButton);
        ASSERT_EQ(risposte().richieste().size(), c.domande);
        if (c.domande) {
            const RichiestaDialogo& r = risposte().richieste().first();
            EXPECT_EQ(r.testo, "Attenzione ci sono modifiche non salvate che andranno perse\r\n"
                               "SALVARE PRIMA DI USCIRE?");
            EXPECT_EQ(r.tipo, KvaMessageDialog::TipoAttenzione);
            EXPECT_EQ(r.pulsanti, KvaMessageDialog::Si | KvaMessageDialog::No);
        }
        // No event loop runs inside the test, so a deferred deletion of the window has to be
        // delivered by hand before f can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(f.isNull());   // closed and freed in every case
        EXPECT_EQ(inDatabase(1, "descrizione_spooler"), c.attesa);
    }
}

TEST_F(SpoolerQueryBuilderTest, LaChiusuraDellaFinestraChiedeComeEsci) {
    ASSERT_TRUE(scrivi(1, ColDescrizione, "Dal riquadro"));
    risposte().push(KvaMessageDialog::Si);
    f->close();
    EXPECT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(inDatabase(2, "descrizione_spooler"), "Dal riquadro");
}

TEST_F(SpoolerQueryBuilderTest, ScriviTrovaLaRigaPerIdEDriverLetti) {
    RowSet righe = listaSpooler::leggi(db());
    righe.setValue(0, "descrizione_spooler", "Nuova");
    // The driver changed under the list: the row read is no longer there.
    altraConnessione()->exec("UPDATE lista_spooler SET driver_stampa = 'HP nuovo' WHERE id_spooler = 1");
    // Spooler 1 still exists, but with 'HP nuovo' instead of the 'HP LaserJet' that was read. An
    // update that matches no row must raise the error and not pass as a save.
    EXPECT_THROW(listaSpooler::scrivi(db(), righe), ERecordModificato);
    EXPECT_EQ(inDatabase(1, "descrizione_spooler"), "Magazzino");
}
