/*
 * Checks which job orders the dialog offers for an article revision, and how the modal choice
 * comes back in CommessaScelta.
 */
#include "planning/simulazione/SimulazioneTestComune.h"
#include "core/grid/KvaGriglia.h"
#include "planning/simulazione/TFormCommesseDaAgganciare.h"
#include "support/FinestraModale.h"
#include <QPushButton>
#include <gtest/gtest.h>

// The open job orders of the article revision; "Aggancia" gives the focused
// one, the cancel button none.
TEST_F(SimulazioneDbTest, CommesseDaAgganciare) {
    // Only 202600030 qualifies: 202600031 is closed and 202600032 belongs to revision 1.
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale, chiusa)"
                    "  VALUES ('202600030', 'SUB', 0, 10, false), ('202600031', 'SUB', 0, 4, true),"
                    "  ('202600032', 'SUB', 1, 4, false);");
    TFormCommesseDaAgganciare f;
    // False means there is nothing to choose from, as ASS has no job order here.
    EXPECT_FALSE(f.CaricaCommesse("ASS", 0));
    ASSERT_TRUE(f.CaricaCommesse("SUB", 0));
    EXPECT_EQ(f.gridCommesse->rowSet()->rowCount(), 1);
    f.gridCommesse->impostaRigaCorrente(0);
    conFinestraModale<TFormCommesseDaAgganciare>([&] { f.ScegliCommessa(); },
                                                 [](TFormCommesseDaAgganciare* d) { d->btnAggancia->click(); });
    EXPECT_EQ(f.CommessaScelta, "202600030");
    // The same dialog object is used again, still holding 202600030, so this also proves that
    // cancelling clears an earlier choice.
    conFinestraModale<TFormCommesseDaAgganciare>([&] { f.ScegliCommessa(); },
                                                 [](TFormCommesseDaAgganciare* d) { d->btnAnnulla->click(); });
    EXPECT_EQ(f.CommessaScelta, "");
}
