/*
 * Tests the bill of materials frame on a small set of inserted articles, phases and components.
 * The frame is created through the window registry, loaded for several revisions, and its tree is
 * compared as a flat list of node texts. The last part runs the frame's save step inside a
 * committed unit of work and checks that the number of component rows is the same.
 */
#include "commesse/RegistrazioniCommesse.h"
#include "commesse/TFrameDistintaBase.h"
#include "core/RegistroFinestre.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

class DistintaBaseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Phase 20 is inserted before phase 10, and VITE before DADO, so the sorted tree cannot
        // come from insertion order. Phase 30 has a component but no activity row.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione) VALUES"
            "  ('ASS', 'Assieme', 'SL', 'PZ', 'AI00'), ('VITE', 'Vite M6', 'MP', 'PZ', 'AI00'),"
            "  ('DADO', 'Dado M6', 'MP', 'PZ', 'AI00');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (41, 'ASS', 0), (42, 'ASS', 1);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, descrizione_fase, istruzioni_fase) VALUES"
            "  (42, 20, 'Collaudo', NULL), (42, 10, 'Montaggio', 'Serrare a fondo');"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita, posizioni, note)"
            "  VALUES (42, 10, 'VITE', 4, 'A1 A2', 'Zincata'), (42, 10, 'DADO', 4, NULL, NULL),"
            "  (42, 30, 'DADO', 1, NULL, NULL);");
    }
    // Flattens the tree depth first, parent before children. A node gets a plus only if it has
    // children and is expanded, so one list checks both order and expansion.
    QStringList nodi(const TFrameDistintaBase& f) {
        QStringList n;
        for (QTreeWidgetItemIterator it(f.tlDistintaBase); *it; ++it)
            n << (*it)->text(0) + ((*it)->childCount() > 0 && (*it)->isExpanded() ? "+" : "");
        return n;
    }
};

TEST_F(DistintaBaseTest, MostraFasiEComponentiDellaRevisioneENonScriveNulla) {
    registraFinestreCommesse();
    std::unique_ptr<QWidget> w(registroFinestre().creaFrame("TFrameDistintaBase", nullptr));
    registroFinestre().azzera();
    auto* f = qobject_cast<TFrameDistintaBase*>(w.get());
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->IsReadOnly());

    // Setting the bill alone leaves the tree empty; it is CaricaDistinta that reads the rows.
    f->ImpostaDistinta(0, "ASS", 1);
    EXPECT_EQ(f->tlDistintaBase->topLevelItemCount(), 0);
    f->CaricaDistinta("ASS", 1, false);
    // Phases in order, their components below; a component of a missing phase has no place.
    EXPECT_EQ(nodi(*f), (QStringList{"ASS+", "10 - +", "DADO", "VITE", "20 - "}));
    EXPECT_EQ(f->tlDistintaBase->topLevelItem(0)->child(0)->text(2), "Montaggio");
    // The detail boxes follow the current item, so each selection comes before the texts it should
    // fill. DADO sorts first, which makes child 1 the VITE line with its note and positions.
    f->tlDistintaBase->setCurrentItem(f->tlDistintaBase->topLevelItem(0)->child(0));
    EXPECT_EQ(f->edIstruzioniFase->toPlainText(), "Serrare a fondo");
    f->tlDistintaBase->setCurrentItem(f->tlDistintaBase->topLevelItem(0)->child(0)->child(1));
    EXPECT_EQ(f->edNoteArticolo->toPlainText(), "Zincata");
    EXPECT_EQ(f->edPosizioniArticolo->toPlainText(), "A1 A2");

    // Level 0 keeps the root open and closes the phases. The components are still listed, since
    // the iterator also visits the children of collapsed nodes.
    f->EspandiFinoALivello(0);
    EXPECT_EQ(nodi(*f), (QStringList{"ASS+", "10 - ", "DADO", "VITE", "20 - "}));
    f->CaricaDistinta("ASS", 1, true);
    EXPECT_TRUE(f->IsReadOnly());
    // The same flag is read again by name through Qt's property system, which code without the
    // frame's type can use.
    EXPECT_TRUE(f->property("IsReadOnly").toBool());

    // Revision 0 has no rows; a revision that does not exist shows nothing.
    f->CaricaDistinta("ASS", 0, false);
    EXPECT_EQ(nodi(*f), QStringList{"ASS"});
    f->caricaPer({{"codice_articolo", "ASS"}, {"revisione_articolo", 7}});
    EXPECT_EQ(f->tlDistintaBase->topLevelItemCount(), 0);

    // The save is a part that never has anything to write.
    EXPECT_FALSE(f->property("DistintaModificata").toBool());
    gestione::ParteSalvataggio p = f->parteSalvataggio();
    EXPECT_FALSE(p.modificata());
    const int prima = db().scalar<int>("SELECT count(*) FROM articoli_x_distinta_base");
    gestione::ChiaviRecord chiavi{{"codice_articolo", "ASS"}};
    UnitOfWork uow(db());
    p.scrivi(uow, chiavi);
    // The unit is committed so that anything scrivi had written would remain and show in the count
    // that follows.
    uow.commit();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_distinta_base"), prima);
}

}  // namespace
