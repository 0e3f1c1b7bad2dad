/*
 * Tests the dialog that asks for a query name and a class code, first as a plain widget and then
 * through the static call Chiedi, which returns an optional name and class. Both fixtures rely on
 * risposte(), shared state that queues scripted answers and records every request made while it is
 * switched on. A test therefore pushes its answers before the call that uses them and reads the
 * recorded requests afterwards. With the seam switched off, Chiedi opens the real modal window and
 * the test works its buttons.
 */
#include "core/querybuilder/TFormKvaInputQuery.h"

#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture for Chiedi, which reads the class codes from querybuilder_items. The exact-list checks
// hold only if that table starts without other class codes.
class KvaInputQueryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        senzaInterrogazioniSpedite();
    }
    // The class is a QVariant rather than a string so that a test can store NULL, as distinct from
    // an empty code.
    void interrogazione(const QString& nome, const QVariant& classe) {
        db().exec("INSERT INTO querybuilder_items (querybuilder_name, codice_classe_querybuilder, sql_text)"
                  " VALUES (:n, :c, 'SELECT 1')",
                  {{"n", nome}, {"c", classe}});
    }
    // The messages shown so far, in order.
    static QStringList messaggi() {
        QStringList testi;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") testi << r.testo;
        return testi;
    }
    // Gives the first recorded input request, or null when the dialog was never asked for, so
    // callers assert on the pointer before reading it.
    static const RichiestaDialogo* richiestaInput() {
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "input_query") return &r;
        return nullptr;
    }
};

// The dialog without the database: seam on, so its messages are answered.
class KvaInputQueryDialogo : public ::testing::Test {
protected:
    // The seam must be on before Imposta runs, because Imposta can itself raise the length message
    // when the code it receives is too long.
    void SetUp() override {
        risposte().azzera();
        risposte().attiva(true);
        f.Imposta("Salva Con nome", "Nome Interrogazione:", "Venduto", "VEN", {"ACQ", "VEN"});
    }
    // risposte() outlives the fixture, so it is switched off and emptied to keep answers and
    // requests from reaching the next test.
    void TearDown() override {
        risposte().attiva(false);
        risposte().azzera();
    }
    // Matches the whole text and adds 1 for each hit, so a repeated message is counted each time
    // it was shown.
    static int quantiMessaggi(const QString& testo) {
        int n = 0;
        for (const RichiestaDialogo& r : risposte().richieste()) n += r.genere == "messaggio" && r.testo == testo;
        return n;
    }
    TFormKvaInputQuery f;
};

}  // namespace

// ---- the dialog -----------------------------------------------------------------------------

TEST_F(KvaInputQueryDialogo, MostraTitoloPromptNomeEClasseSenzaPrendereLaPrimaDellaLista) {
    EXPECT_EQ(f.windowTitle(), "Salva Con nome");
    EXPECT_EQ(f.findChild<QLabel*>("lblPrompt")->text(), "Nome Interrogazione:");
    EXPECT_EQ(f.findChild<QLineEdit*>("EditNome")->text(), "Venduto");
    auto* combo = f.findChild<QComboBox*>("cbCodiciClassi");
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "VEN");

    // A new query with no class stays without one although the list has codes.
    f.Imposta("Salva Con nome", "Nome Interrogazione:", "", "", {"ACQ", "VEN"});
    EXPECT_EQ(combo->currentText(), "");
    EXPECT_EQ(f.Valori().classe, "");
    // Choosing the first entry by hand yields ACQ, which proves the empty class above was not
    // caused by an empty list.
    combo->setCurrentIndex(0);
    EXPECT_EQ(f.Valori().classe, "ACQ");
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(KvaInputQueryDialogo, UndicesimoCarattereAvvisaETieneIPrimiDieci) {
    QLineEdit* testoClasse = f.comboClassi->lineEdit();
    testoClasse->clear();
    // Ten characters sit exactly on the limit and raise nothing; the K that follows is the
    // eleventh and raises the first message.
    QTest::keyClicks(testoClasse, "ABCDEFGHIJ");
    EXPECT_EQ(quantiMessaggi("Massimo 10 caratteri"), 0);
    QTest::keyClicks(testoClasse, "K");
    EXPECT_EQ(quantiMessaggi("Massimo 10 caratteri"), 1);
    EXPECT_EQ(f.Valori().classe, "ABCDEFGHIJ");
    QTest::keyClicks(testoClasse, "LM");   // every further key is refused again
    EXPECT_EQ(quantiMessaggi("Massimo 10 caratteri"), 3);
    EXPECT_EQ(f.Valori().classe, "ABCDEFGHIJ");

    // A code handed in too long (pasted, or from the caller) is cut the same way.
    risposte().azzera();
    // The 18 characters are cut to the first ten, CLASSE_TRO, with one message for the whole text
    // rather than one for each extra character.
    f.Imposta("T", "P", "N", "CLASSE_TROPPO_LUNGA", {});
    EXPECT_EQ(quantiMessaggi("Massimo 10 caratteri"), 1);
    EXPECT_EQ(f.Valori().classe, "CLASSE_TRO");
}

TEST_F(KvaInputQueryDialogo, CancellaSvuotaLaClasseEConfermaLaRestituisceVuota) {
    // Button1 empties the class only; the name set by the fixture has to survive the click.
    QTest::mouseClick(f.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(f.comboClassi->currentText(), "");
    EXPECT_EQ(f.Valori().classe, "");
    EXPECT_EQ(f.Valori().nome, "Venduto");
    EXPECT_FALSE(f.isVisible());   // "Cancella" does not close the dialog
}

TEST_F(KvaInputQueryDialogo, IlNomeSiVedeFinoASessantaCaratteri) {
    const QString nome = "Fatturato per agente e mese, solo clienti esteri, anno 2024";
    // Guards the sample itself: a shorter name would let the width check pass without showing that
    // a long one fits.
    ASSERT_GE(nome.size(), 59);
    f.Imposta("Salva Con nome", "Nome Interrogazione:", nome, "", {});
    // The widths are meaningful only once the layout has been applied, which showing the dialog
    // brings about.
    f.show();
    const QFontMetrics fm(f.editNome->font());
    EXPECT_GT(f.editNome->width(), fm.horizontalAdvance(nome));
    EXPECT_GT(f.comboClassi->lineEdit()->width(), fm.horizontalAdvance("MAGAZZINO1"));   // a whole code
}

// ---- Chiedi ---------------------------------------------------------------------------------

TEST_F(KvaInputQueryTest, ChiediPassaTuttoAllaCucituraERestituisceLaRisposta) {
    // The rows cover what the list query must handle: VENDITE is inserted before ACQ, ACQ appears
    // twice and Q3 has no class. The expected result is ACQ, VENDITE.
    interrogazione("Q1", "VENDITE");
    interrogazione("Q2", "ACQ");
    interrogazione("Q3", QVariant());
    interrogazione("Q4", "ACQ");

    // Queued before the call because Chiedi takes its answer from here instead of waiting for a
    // user.
    risposte().push(QVariantMap{{"nome", "Nuovo nome"}, {"classe", "ACQ"}});
    const auto esito = TFormKvaInputQuery::Chiedi(nullptr, "Salva Con nome", "Nome Interrogazione:", db(),
                                                  "VENDITE", "Vecchio nome");
    ASSERT_TRUE(esito.has_value());
    EXPECT_EQ(esito->nome, "Nuovo nome");
    EXPECT_EQ(esito->classe, "ACQ");

    const RichiestaDialogo* r = richiestaInput();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->titolo, "Salva Con nome");
    EXPECT_EQ(r->testo, "Nome Interrogazione:");
    EXPECT_EQ(r->valori.value("nome").toString(), "Vecchio nome");
    EXPECT_EQ(r->valori.value("classe").toString(), "VENDITE");
    // Each code once, ordered, no NULL.
    EXPECT_EQ(r->valori.value("classi").toStringList(), QStringList({"ACQ", "VENDITE"}));
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(KvaInputQueryTest, AnnullaONessunaRispostaNonConfermano) {
    // A null QVariant stands for a cancelled dialog. It is used up by the first call, so the
    // second finds the queue empty and must also return no value.
    risposte().push(QVariant());
    EXPECT_FALSE(TFormKvaInputQuery::Chiedi(nullptr, "T", "P", db(), "", "").has_value());
    EXPECT_FALSE(TFormKvaInputQuery::Chiedi(nullptr, "T", "P", db(), "", "").has_value());

    // An emptied class is a confirmed answer, not a cancel; a scripted code
    // is held to the column's length like a typed one.
    risposte().push(QVariantMap{{"nome", "Q"}, {"classe", ""}});
    // Answers are taken in the order they were pushed, so this one serves the second call. Its 11
    // characters lose the last, leaving UNDICICHAR.
    risposte().push(QVariantMap{{"nome", "Q"}, {"classe", "UNDICICHARS"}});
    EXPECT_EQ(TFormKvaInputQuery::Chiedi(nullptr, "T", "P", db(), "VEN", "Q")->classe, "");
    EXPECT_EQ(TFormKvaInputQuery::Chiedi(nullptr, "T", "P", db(), "VEN", "Q")->classe, "UNDICICHAR");
}

TEST_F(KvaInputQueryTest, ErroreDellaListaClassiAvvisaEApreComunque) {
    // Without the table the class list query fails, while the input dialog itself needs nothing
    // from it.
    db().exec("DROP TABLE querybuilder_items CASCADE");
    // Two answers are needed in this order: the error message comes first, then the input request.
    risposte().push(KvaMessageDialog::Ok);
    risposte().push(QVariantMap{{"nome", "Q"}, {"classe", "NUOVA"}});
    const auto esito = TFormKvaInputQuery::Chiedi(nullptr, "Salva Con nome", "Nome Interrogazione:", db(), "", "Q");

    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi().first().startsWith("Error on get codice_classe_querybuilder: \r\n"));
    EXPECT_TRUE(messaggi().first().contains("querybuilder_items")) << messaggi().first().toStdString();
    EXPECT_EQ(risposte().richieste().first().tipo, KvaMessageDialog::TipoErrore);
    const RichiestaDialogo* r = richiestaInput();
    ASSERT_NE(r, nullptr);
    // The failed query leaves an empty list, yet the class NUOVA is still accepted because codes
    // need not come from the list.
    EXPECT_TRUE(r->valori.value("classi").toStringList().isEmpty());
    ASSERT_TRUE(esito.has_value());
    EXPECT_EQ(esito->classe, "NUOVA");
}

TEST_F(KvaInputQueryTest, ConLaCucituraSpentaMostraLaFinestraVera) {
    interrogazione("Q1", "VENDITE");
    risposte().attiva(false);

    std::optional<NomeEClasse> esito;
    // The first function blocks inside the modal window; the second runs while it is open and must
    // close it, here with Button2, or the call would not return.
    conFinestraModale<TFormKvaInputQuery>(
        [&] { esito = TFormKvaInputQuery::Chiedi(nullptr, "Salva Con nome", "Nome Interrogazione:", db(), "", "Q"); },
        [](TFormKvaInputQuery* f) {
            EXPECT_EQ(f->windowTitle(), "Salva Con nome");
            EXPECT_TRUE(f->isModal());
            EXPECT_EQ(f->comboClassi->count(), 1);
            f->editNome->setText("Venduto per mese");
            f->comboClassi->setCurrentIndex(0);
            QTest::mouseClick(f->findChild<QPushButton*>("Button2"), Qt::LeftButton);
        });
    ASSERT_TRUE(esito.has_value());
    EXPECT_EQ(esito->nome, "Venduto per mese");
    EXPECT_EQ(esito->classe, "VENDITE");

    // esito still holds the confirmed answer from the first window, so finding it empty afterwards
    // shows that Button3 made Chiedi return no value.
    conFinestraModale<TFormKvaInputQuery>(
        [&] { esito = TFormKvaInputQuery::Chiedi(nullptr, "T", "P", db(), "", "Q"); },
        [](TFormKvaInputQuery* f) {
            f->editNome->setText("Altro");
            QTest::mouseClick(f->findChild<QPushButton*>("Button3"), Qt::LeftButton);
        });
    EXPECT_FALSE(esito.has_value());
    // The test switched the seam off itself, so it switches it back on before the fixture is torn
    // down.
    risposte().attiva(true);
}
