// The older recording window's rules: article flags, stock path, the good
// quantity, the serial registry's phase and the confirmation code.
#include "../AvanzamentoTestComune.h"
#include "db/Errors.h"
#include "shopfloor/incorso/avanzamentoManualeOld.h"

namespace amo = avanzamentoManualeOld;

// The order in which the flags count decides the path: allestimento wins over the other two, and
// pezzoUnico over serializzata. A single piece with a serial therefore makes no stock movement,
// and serials matter only when the first two flags are off.
TEST(AvanzamentoManualeOldRegole, PercorsoDiMagazzino) {
    struct Caso {
        bool allestimento, pezzoUnico, serializzata;
        amo::Movimento atteso;
    };
    for (const Caso& c : {Caso{true, true, true, amo::Movimento::Semplice},   // a kit phase moves plainly
                          Caso{false, true, true, amo::Movimento::Nessuno},
                          Caso{false, false, true, amo::Movimento::PerSerial},
                          Caso{false, false, false, amo::Movimento::Semplice}})
        EXPECT_EQ(amo::tipoMovimento(c.allestimento, c.pezzoUnico, c.serializzata), c.atteso)
            << c.allestimento << c.pezzoUnico << c.serializzata;
}

TEST(AvanzamentoManualeOldRegole, QuantitaBuoniDeveEssereUnNumero) {
    EXPECT_EQ(amo::quantitaBuoni("12"), 12);
    // Blanks around the number are dropped, the comma is the decimal separator and 2.5 rounds up
    // to 3.
    EXPECT_EQ(amo::quantitaBuoni(" 2,5 "), 3);
    EXPECT_EQ(amo::quantitaBuoni("0"), 0);
    // Text is refused as a whole: "12 pz" is not read as 12, nor "1e3" as 1000. Zero, by contrast,
    // is a valid quantity.
    for (const char* testo : {"", "abc", "1e3", "12 pz"}) {
        try {
            amo::quantitaBuoni(testo);
            // Reached only when nothing was thrown; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << testo;
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), "Inserire Quantità Buoni");
        }
    }
}

TEST(AvanzamentoManualeOldRegole, CodiceDiConfermaDaDieciLettere) {
    int i = 0;
    // The generator yields 0 to 4 over and over, which map to A to E, so ten letters give the
    // sequence twice.
    amo::impostaGeneratoreLettere([&i] { return i++ % 5; });
    const QString codice = amo::codiceConferma();
    EXPECT_EQ(codice, "ABCDEABCDE");
    EXPECT_EQ(amo::testoConferma(codice),
              "Materia Prima necessaria, Annullare o digitare ABCDEABCDE per proseguire");
    // An empty function brings the random letters back. It also drops the lambda, which holds a
    // reference to the local counter and must not outlive this test.
    amo::impostaGeneratoreLettere({});
    const QString casuale = amo::codiceConferma();
    EXPECT_TRUE(QRegularExpression("^[A-E]{10}$").match(casuale).hasMatch()) << casuale.toStdString();
}

class AvanzamentoManualeOld : public AvanzamentoDbTest {};

TEST_F(AvanzamentoManualeOld, ClasseESerialAllaFasePrecedente) {
    EXPECT_FALSE(amo::leggiClasse(db(), bolla("C1", 20)).serializzata);
    // Type 1 on the article class is what makes the article a single piece.
    db().exec("UPDATE classi_articolo SET id_tipo_classe_articolo = 1 WHERE codice_classe_articolo = 'SL'");
    EXPECT_TRUE(amo::leggiClasse(db(), bolla("C1", 20)).pezzoUnico);

    creaCommessaSerializzata();
    EXPECT_TRUE(amo::leggiClasse(db(), bolla("CS", 20)).serializzata);
    const int precedente = amo::faseRegistroSn(db(), "CS", 20);
    EXPECT_EQ(precedente, 10);
    // Serials at phase 0, 10 and 20: only those exactly at 10 are offered.
    db().exec("UPDATE sn SET fase = 10 WHERE sn IN (SELECT sn FROM sn WHERE codice_commessa = 'CS' ORDER BY sn LIMIT 2)");
    db().exec("UPDATE sn SET fase = 20 WHERE sn = (SELECT max(sn) FROM sn WHERE codice_commessa = 'CS')");
    TzMacroQuery q(&db());
    q.setSQL({"SELECT sn FROM sn WHERE %condizione"});
    q.MacroByName("condizione").setValore(amo::condizioneRegistroSn("CS", precedente));
    // Of the four serials the two lowest are at 10 and the highest at 20, so the count would be 3
    // if later phases were let in.
    EXPECT_EQ(q.Open().rowCount(), 2);
}
