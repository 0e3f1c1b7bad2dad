/*
 * Checks how packings are taken off a delivery note that is already stored. SetUp saves a note
 * with two packings through its own window; the tests then open the packing window from it, remove
 * packing 70 and save. Tables are counted afterwards to show that packings, note rows and stock
 * movements change together, or stay as they were when the note is invoiced or its save fails. The
 * note's window must be open first, because the packing window is found among its children.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/packing/TFormPackingInDDT.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QAction>
#include <QPointer>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// A stored note 1 of C1 shipping packings 70 (two rows of A) and 71 (B),
// saved through the note's window, which stays open.
class PackingInDDTTest : public DDTTest {
protected:
    void SetUp() override {
        DDTTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('AS00', 'Packing')"
            "  ON CONFLICT DO NOTHING;"
            "INSERT INTO packing (id_packing, codice_soggetto) VALUES (70, 'C1'), (71, 'C1');"
            "INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata)"
            "  VALUES (70, 'A', 1), (70, 'A', 2), (71, 'B', 4);"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto,"
            "  codice_causale, da_evadere) VALUES (1, '203100001', '2031', '2031-03-10', 'C1', 'CLV', false);");
        registraFinestreCore();
        registraFinestreSpedizioni();
        ddt = qobject_cast<TFormDDTUscita*>(registroFinestre().apri(ClasseDDTUscita, nullptr));
        ASSERT_TRUE(ddt);
        // Done before the window loads the note, so that the record it reads already has the
        // destination warehouse.
        db().exec("UPDATE ddt_uscita SET magazzino_destinazione = 'MCL'");
        ddt->PosizionaSuRecord("id_ddt_uscita", 1);
        // The stored note has to be unlocked before its rows are changed and saved.
        ddt->actSbloccaDDT->trigger();
        // The quantity is the packing's total: 1 + 2 = 3 of A for packing 70, and 4 of B for
        // packing 71.
        for (int p : {70, 71})
            ddt->InserisciRigaInCorso({{"codice_articolo", p == 70 ? "A" : "B"}, {"id_packing", p},
                                       {"quantita", p == 70 ? 3 : 4}, {"magazzino_provenienza", "MA"},
                                       {"posizione_riga_aggiuntiva", 0}});
        ddt->CaricaRigheInCorso();
        ddt->SetStato(fgInEdit);
        ddt->salvaDati();
        // The packings were inserted without a note, so a count of 2 shows that the save linked
        // them. If this fails, the test body is not run.
        ASSERT_EQ(conta("SELECT count(*) FROM packing WHERE id_ddt_uscita = 1"), 2);
    }
    void TearDown() override {
        // The packing window is a child of the note's, so it goes first; either pointer may
        // already be null.
        delete finestra.data();
        delete ddt.data();
        registroFinestre().azzera();
        DDTTest::TearDown();
    }
    // The query must give a single number, be it a count or, as for packing 71 below, an id.
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }
    // Opens the window and takes the first line of packing 70 out.
    void togliPacking70() {
        ddt->actPackingAssociate->trigger();
        finestra = ddt->findChild<TFormPackingInDDT*>();
        ASSERT_TRUE(finestra);
        EXPECT_EQ(finestra->IdDDTUscita(), 1);
        ASSERT_EQ(finestra->Righe().rowCount(), 3);
        finestra->gridRighe->impostaRigaCorrente(0);
        // The removal asks for confirmation, so the answer is queued before the action is
        // triggered.
        risposte().push(Dlg::Si);
        finestra->navBarRighe->nbiElimina->trigger();
        // One line leaves the grid, from 3 to 2, yet it is packing 70 as a whole that is recorded
        // as taken off. So far this is known to the window alone; the tables change on actSalva.
        ASSERT_EQ(finestra->PackingTolte(), QList<int>{70});
        ASSERT_EQ(finestra->Righe().rowCount(), 2);
    }

    QPointer<TFormDDTUscita> ddt;
    QPointer<TFormPackingInDDT> finestra;
};

}  // namespace

TEST_F(PackingInDDTTest, TogliereUnaPackingLaRimetteDaEvadereEIlDDTNonNeHaPiuLaMerce) {
    togliPacking70();
    finestra->actSalva->trigger();
    // The freed packing has neither note nor delivery time, so it is again one to be shipped.
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_ddt_uscita IS NULL AND data_ora_consegna IS NULL"), 1);
    EXPECT_EQ(conta("SELECT id_packing FROM packing WHERE id_ddt_uscita = 1"), 71);
    // Both rows of A are gone, although just one line was selected, and so are their movements. B
    // keeps its single movement after the note is saved again.
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita_righe WHERE codice_articolo = 'A'"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = 'A'"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = 'B'"), 1);
    EXPECT_TRUE(ddt->Bloccata());
    // The window may be hidden or already destroyed by now, so the pointer is tested first.
    EXPECT_TRUE(finestra.isNull() || !finestra->isVisible());
}

TEST_F(PackingInDDTTest, SuUnDDTFatturatoNienteVieneScollegato) {
    // An invoice row that refers to note 1 is what makes the note invoiced; number 12 comes back
    // in the message.
    db().execScript("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno) VALUES (9, 12, 2031);"
                    "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, id_ddt_uscita)"
                    "  VALUES (9, 1, 1);");
    togliPacking70();
    // Forgets the confirmation asked while removing, so that the message checked below must come
    // from the save.
    risposte().azzera();
    finestra->actSalva->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().testo,
              "Impossibile annullare/modificare il DDT perchè già fatturato con la fattura N°12");
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_ddt_uscita = 1"), 2);
    // The two working rows of packing 70 are still there too: the refusal leaves the note's window
    // as it was.
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_packing = 70"), 2);
    EXPECT_TRUE(finestra->isVisible());
}

TEST_F(PackingInDDTTest, UnSalvataggioDelDDTCheFallisceLasciaLaPackingCollegata) {
    // Makes the save fail midway: B stays on the note, and inserting its movement raises an error.
    // The trigger is created after SetUp because the first save has to insert that same movement.
    db().execScript("CREATE FUNCTION rifiuta_b() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    "  IF NEW.codice_articolo = 'B' THEN RAISE EXCEPTION 'movimento rifiutato'; END IF;"
                    "  RETURN NEW; END $$;"
                    "CREATE TRIGGER rifiuta_b BEFORE INSERT ON movimenti_magazzino"
                    "  FOR EACH ROW EXECUTE FUNCTION rifiuta_b();");
    togliPacking70();
    finestra->actSalva->trigger();
    // The failed save must not leave a transaction open. Its rollback brings back the link of
    // packing 70 and the two movements of A.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_ddt_uscita = 1"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = 'A'"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_packing = 70"), 2);
    // Stays open with its changes, as after the refusal for an invoiced note.
    EXPECT_TRUE(finestra->isVisible());
}
