/*
 * Checks how packings get onto a new delivery note from the lists in its window. The lists are
 * loaded for a customer, then a packing or a whole customer is added by its index in the list, and
 * the rows that result are counted in the note's working table. The cases cover the header filled
 * from the packing, repeated drops, an article that does not match its order row, and the
 * customer-order column worked out from the serials.
 */
#include "core/Dialoghi.h"
#include "core/DDTUscitaInterfacce.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/packing/PackingTestComune.h"
#include <QAction>
#include <QPointer>

namespace {

// Fixture with a new, empty note open in f and two packings of C1 ready to be added.
class PackingNelDDTTest : public PackingTest {
protected:
    void SetUp() override {
        PackingTest::SetUp();
        registraFinestreCore();
        registraFinestreSpedizioni();
        risposte().azzera();
        db().exec("INSERT INTO packing (id_packing, codice_soggetto, precarico_causale) VALUES (3, 'C1', 'VEN'),"
                  " (4, 'C1', 'VEN')");
        // Both packings refer to row 2 of order 15, which is for article A. Packing 3 fits it;
        // packing 4 also holds a B, which does not.
        db().exec("INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata, id_ordine_cliente,"
                  " riga_ordine_cliente) VALUES (3, 'A', 4, 15, 2), (4, 'A', 1, 15, 2), (4, 'B', 1, 15, 2)");
        f = qobject_cast<TFormDDTUscita*>(registroFinestre().apri(ClasseDDTUscita, nullptr));
        ASSERT_TRUE(f);
        f->actNuovo->trigger();
    }
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        PackingTest::TearDown();
    }
    // Position of a packing in the list as now loaded, or -1. Tests ask for it at each use,
    // because loading the list again can move it.
    int rigaLista(int id) const {
        for (int r = 0; r < f->ListaPacking().rowCount(); ++r)
            if (f->ListaPacking().at(r, "id_packing").asInteger() == id) return r;
        return -1;
    }
    // Counts in the working table, not in the grid, so it shows what was really added.
    int righeDellaPacking(int id) {
        return db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_packing = :p", {{"p", id}});
    }
    // Empty when no dialog was shown since the last azzera().
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QPointer<TFormDDTUscita> f;
};

}  // namespace

TEST_F(PackingNelDDTTest, PackingTrascinataDaCausaleESoggettoUnaVoltaSola) {
    f->CaricaPackingSoggetto("C1");
    // The index is checked first, since -1 would otherwise be passed to the drop.
    ASSERT_GE(rigaLista(3), 0);
    f->AggiungiPackingTrascinata({rigaLista(3)});
    // The note was new, so reason and customer can only come from the packing.
    EXPECT_EQ(f->Testata().at(0, "codice_causale").asString(), "VEN");
    EXPECT_EQ(f->Testata().at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(righeDellaPacking(3), 1);
    // Again, and again after the lists were reopened: refused both times.
    f->AggiungiPackingTrascinata({rigaLista(3)});
    EXPECT_EQ(ultimoMessaggio(), "Attenzione packing già inserita");
    f->CaricaPackingSoggetto("C1");
    // The same text is expected twice; without clearing, the first message would satisfy the
    // second check.
    risposte().azzera();
    f->AggiungiPackingTrascinata({rigaLista(3)});
    EXPECT_EQ(ultimoMessaggio(), "Attenzione packing già inserita");
    EXPECT_EQ(righeDellaPacking(3), 1);
    // Packing 4 holds B on an order row of A: refused with both articles.
    risposte().azzera();
    f->AggiungiPackingTrascinata({rigaLista(4)});
    EXPECT_TRUE(ultimoMessaggio().endsWith("Articolo Packing:B articolo Ordine:A")) << ultimoMessaggio().toStdString();
    // The packing is refused as a whole: its row of A, which would fit, is not added either.
    EXPECT_EQ(righeDellaPacking(4), 0);
}

TEST_F(PackingNelDDTTest, SoggettoTrascinatoAggiungeLeSuePackingUnaVolta) {
    // Without the B, packing 4 fits its order row and can be added with packing 3.
    db().exec("DELETE FROM packing_righe WHERE id_packing = 4 AND codice_articolo = 'B'");
    f->CaricaPackingSoggetto("C1");
    // Two packings, but a single line for their customer.
    ASSERT_EQ(f->SoggettiPacking().rowCount(), 1);
    f->AggiungiSoggettoPacking({0});
    EXPECT_EQ(righeDellaPacking(3), 1);
    EXPECT_EQ(righeDellaPacking(4), 1);
    f->AggiungiSoggettoPacking({0});
    // The text is the plural one, for a customer whose packings are already on the note.
    EXPECT_EQ(ultimoMessaggio(), "Attenzione packing già inserite");
    EXPECT_EQ(righeDellaPacking(3), 1);
}

TEST_F(PackingNelDDTTest, ElencoPackingConLOrdineClienteDeiSeriali) {
    // Packing 3 holds serials of JS (order 12), 4 of JS and JT (orders 12 and 15), 5 none; a link of
    // level 1 (job order JX, order 15) is not the job order's own order.
    db().execScript("INSERT INTO packing (id_packing, codice_soggetto, precarico_causale) VALUES (5, 'C1', 'VEN');"
                    "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('JX', 'S');"
                    "INSERT INTO legami_pianificazione (codice_commessa, codice_articolo, id_ordine_cliente,"
                    "  numero_riga, livello_legame) VALUES ('JX', 'S', 15, 1, 1);"
                    "INSERT INTO sn (codice_articolo, sn, codice_commessa, id_packing) VALUES ('S', 20, 'JX', 3);"
                    "UPDATE sn SET id_packing = 3 WHERE sn IN (1, 2);"
                    "UPDATE sn SET id_packing = 4 WHERE sn IN (3, 9);");
    // The list is loaded after the serials are assigned, because the order column is read with it.
    f->CaricaPackingSoggetto("C1");
    QStringList ordini;
    for (int id : {3, 4, 5}) {
        ASSERT_GE(rigaLista(id), 0) << id;
        ordini << f->ListaPacking().at(rigaLista(id), "ordine_cliente").asString();
    }
    // Packing 3 shows 12 alone, since the level 1 link of JX to order 15 does not count; packing 4
    // joins its two orders with a comma; packing 5, with no serials, is listed with an empty text.
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(ordini, (QStringList{"12", "12, 15", ""}));
    const auto* modello = f->gridListaPacking->modello();
    // The order column must be the last one of the grid.
    EXPECT_EQ(modello->headerData(modello->columnCount() - 1, Qt::Horizontal).toString(), "Ordine Cliente");
}
