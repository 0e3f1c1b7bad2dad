/*
 * Drives the grid's navigation bar through its actions and checks the effect on the row set, the
 * dialogs asked and the files written. An action goes from the bar to the grid attached with
 * ImpostaGriglia, or to QueryAlternativa when there is no grid, and from there to the rows.
 * Dialogs are answered from the script that ConDialoghi switches on, so an answer must be pushed
 * before the action that asks for it is triggered. Additions and deletions stay pending in the row
 * set; nothing here saves them.
 */
#include "support/TestoPdf.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "RigheProva.h"
#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace KvaMessageDialog;

namespace {

class BarraGriglia : public prova::ConDialoghi {
protected:
    // Members are destroyed in reverse order, so the bar goes before the grid it acts on, and the
    // grid before the rows it points to. Keep this order when adding members.
    RowSet rs = prova::righeOrdine();
    KvaGriglia griglia{nullptr, "gridRighe"};
    TFrameNavBarGriglia barra;
    QTemporaryDir cartella;

    void SetUp() override {
        prova::ConDialoghi::SetUp();
        griglia.impostaRowSet(&rs);
        // The call returns the bar itself, which lets a window chain further settings.
        EXPECT_EQ(barra.ImpostaGriglia(&griglia), &barra);
    }
    // Items are found by object name, so renaming an action breaks these tests even when its text
    // stays the same.
    QAction* voce(const char* nome) {
        auto* a = barra.findChild<QAction*>(nome);
        EXPECT_NE(a, nullptr) << nome;
        return a;
    }
};

}  // namespace

TEST_F(BarraGriglia, VociEGruppi) {
    struct Caso { const char* nome; const char* testo; };
    // The auxiliary item has no caption of its own: its text is simply its name.
    for (auto [nome, testo] : {Caso{"nbiAggiungi", "Aggiungi"}, {"nbiElimina", "Elimina"}, {"nbiStampa", "Stampa"},
                               {"nbiEsportaCSV", "EsportaCSV"}, {"nbiEsportaXLS", "Esporta Excel"},
                               {"nbiAdatta", "Adatta"}, {"nbiAusiliario7", "nbiAusiliario7"}})
        EXPECT_EQ(voce(nome)->text(), testo);
    // Qt reports a child as visible only when its ancestors are shown too, so the bar must be
    // shown before the groups are checked.
    barra.show();
    EXPECT_TRUE(barra.nbgRighe->isVisible());
    EXPECT_TRUE(barra.nbgRighe->espanso());
    EXPECT_TRUE(barra.nbgStampe->isVisible());
    EXPECT_FALSE(barra.nbgGriglia->espanso());
    EXPECT_EQ(barra.nbgGriglia->intestazione()->text(), "Griglia");
    EXPECT_FALSE(barra.nbgLegenda->isVisible());
    EXPECT_FALSE(barra.nbgAusiliario1->isVisible());
    EXPECT_FALSE(barra.nbgAusiliario2->isVisible());
    // An item hidden by the rights takes its button away.
    auto* pulsante = barra.findChild<QToolButton*>("nbiEliminaPulsante");
    ASSERT_NE(pulsante, nullptr);
    EXPECT_TRUE(pulsante->isVisible());
    voce("nbiElimina")->setVisible(false);
    EXPECT_FALSE(pulsante->isVisible());
    // The splitter closes and reopens the bar.
    barra.splitterNavBar->click();
    EXPECT_FALSE(barra.dxNavBar1->isVisible());
    barra.splitterNavBar->click();
    EXPECT_TRUE(barra.dxNavBar1->isVisible());
}

TEST_F(BarraGriglia, AggiungiAccodaUnaRigaDaSalvare) {
    voce("nbiAggiungi")->trigger();
    ASSERT_EQ(rs.rowCount(), 5);
    // The four order lines occupy indexes 0 to 3, so the new row is 4. It is marked as inserted,
    // becomes the current row, and no dialog is asked.
    EXPECT_EQ(rs.stato(4), RowSet::Stato::Inserita);
    EXPECT_EQ(griglia.rigaCorrente(), 4);
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(BarraGriglia, GrigliaNonModificabileNonAggiungeNeElimina) {
    KvaDBUtils::AbilitaModificaGriglia(&griglia, false);
    // With a current row set, the deletion can only be refused because the grid is not editable,
    // not for want of a row.
    griglia.impostaRigaCorrente(1);
    voce("nbiAggiungi")->trigger();
    voce("nbiElimina")->trigger();
    EXPECT_EQ(rs.rowCount(), 4);
    // The block covers typing in a cell as well, since the model refuses the value.
    EXPECT_FALSE(griglia.modello()->setData(griglia.modello()->index(0, 0), "X"));
    EXPECT_TRUE(risposte().richieste().isEmpty());
    // The bar follows the grid's present state: no new ImpostaGriglia is needed after the switch.
    KvaDBUtils::AbilitaModificaGriglia(&griglia, true);
    voce("nbiAggiungi")->trigger();
    EXPECT_EQ(rs.rowCount(), 5);
}

TEST_F(BarraGriglia, EliminaChiedeConferma) {
    griglia.impostaRigaCorrente(1);
    // Row 1 is R2. With No it stays; the same request answered Si below removes it.
    risposte().push(No);
    voce("nbiElimina")->trigger();
    EXPECT_EQ(rs.rowCount(), 4);
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.testo, "Eliminare la riga selezionata?");
    EXPECT_EQ(r.tipo, TipoConferma);
    EXPECT_EQ(r.pulsanti, Si | No);

    risposte().push(Si);
    voce("nbiElimina")->trigger();
    ASSERT_EQ(rs.rowCount(), 3);
    // R3 has moved up from index 2 to the place of R2.
    EXPECT_EQ(rs.value(1, "codice").toString(), "R3");
    // The deletion waits for the window's save.
    EXPECT_EQ(rs.pendingCount(), 1);
}

TEST_F(BarraGriglia, EliminaSuUnaRigaNuovaAnnullaLInserimento) {
    voce("nbiAggiungi")->trigger();
    risposte().push(Si);
    voce("nbiElimina")->trigger();
    // The addition made five rows and the deletion brings them back to four. The row never reached
    // the database, so no pending change is left, though confirmation is still asked once.
    EXPECT_EQ(rs.rowCount(), 4);
    EXPECT_FALSE(rs.hasPendingUpdates());
    EXPECT_EQ(risposte().richieste().size(), 1);
}

TEST_F(BarraGriglia, EliminaSenzaRigheNonChiedeNulla) {
    // The new rows are assigned into the same object, so the grid's pointer to it stays valid;
    // aggiorna then makes the model take up the changed content.
    rs = prova::righeLette({{"codice", prova::Text}}, {});
    griglia.modello()->aggiorna();
    voce("nbiElimina")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(BarraGriglia, AdattaDueVolteTornaComePrima) {
    EXPECT_FALSE(griglia.larghezzaAutomatica());
    // The item is a toggle: the first trigger turns automatic widths on, the second turns them off
    // again.
    voce("nbiAdatta")->trigger();
    EXPECT_TRUE(griglia.larghezzaAutomatica());
    voce("nbiAdatta")->trigger();
    EXPECT_FALSE(griglia.larghezzaAutomatica());
}

TEST_F(BarraGriglia, EsportaCSVNelFileScelto) {
    // The chosen extension is replaced, not extended: "righe.xls" is written as "righe.csv".
    risposte().push(cartella.filePath("righe.xls"));
    voce("nbiEsportaCSV")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().genere, "file_salva");
    EXPECT_EQ(risposte().richieste().first().valori.value("filtro").toString(), "CSV(*.csv)");
    QFile f(cartella.filePath("righe.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList righe = QString::fromUtf8(f.readAll()).split("\r\n");
    // One heading and four rows, each ended by CR LF, split into six pieces, the last one empty.
    ASSERT_EQ(righe.size(), 6);
    EXPECT_EQ(righe[0], QString::fromUtf8("\"Codice\";\"Articolo\";\"Quantità\";\"Importo\";\"Data\";\"Evasa\""));
    // Values are written the Italian way: decimal comma with the stored decimals kept (0.10 gives
    // 0,10) and day before month. A null gives an empty pair of quotes, as in R4 below.
    EXPECT_EQ(righe[1], "\"R1\";\"Vite\";\"10\";\"0,10\";\"01/03/2024\";\"True\"");
    EXPECT_EQ(righe[4], "\"R4\";\"Rondella\";\"1\";\"\";\"\";\"False\"");
    EXPECT_FALSE(QFile::exists(cartella.filePath("righe.txt")));
    EXPECT_FALSE(QFile::exists(cartella.filePath("righe.xls")));

    // Cancelling the dialog writes nothing.
    risposte().push(QString());
    // The null string pushed above is the answer of a cancelled file dialog.
    voce("nbiEsportaCSV")->trigger();
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files), QStringList{"righe.csv"});
}

TEST_F(BarraGriglia, EsportaExcel) {
    // A name without an extension gets ".xlsx".
    risposte().push(cartella.filePath("foglio"));
    voce("nbiEsportaXLS")->trigger();
    QFile f(cartella.filePath("foglio.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(f.read(2), "PK");
}

TEST_F(BarraGriglia, StampaLaGriglia) {
    barra.ImpostaTitoloStampa("Righe ordine 24/00012");
    const QString pdf = cartella.filePath("stampa.pdf");
    // The answer to a preview is the path where the PDF is written, which lets the test read back
    // the printed text.
    risposte().push(pdf);
    voce("nbiStampa")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().genere, "anteprima");
    EXPECT_EQ(risposte().richieste().first().titolo, "Report");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Righe ordine 24/00012")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Kanvatra2006"));
    EXPECT_TRUE(testo.contains("1 di 1"));
    // "Rondella" appears only in the fourth row, so the print reaches the last line of the grid.
    EXPECT_TRUE(testo.contains("Rondella"));
}

TEST_F(BarraGriglia, SenzaGrigliaAgisceSullaQueryAlternativa) {
    TFrameNavBarGriglia sola;
    RowSet alternativa = prova::righeOrdine();
    // This bar has neither a grid nor an alternative query yet, so its actions must do nothing and
    // ask nothing.
    sola.findChild<QAction*>("nbiEsportaCSV")->trigger();
    sola.findChild<QAction*>("nbiStampa")->trigger();
    sola.findChild<QAction*>("nbiElimina")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty());

    sola.QueryAlternativa = &alternativa;
    sola.findChild<QAction*>("nbiAggiungi")->trigger();
    EXPECT_EQ(alternativa.rowCount(), 5);
    // Without a grid the row set's own cursor picks the row to delete. At 0 that is R1, which
    // leaves R2 first and four of the five rows.
    alternativa.setCursore(0);
    risposte().push(Si);
    sola.findChild<QAction*>("nbiElimina")->trigger();
    EXPECT_EQ(alternativa.rowCount(), 4);
    EXPECT_EQ(alternativa.value(0, "codice").toString(), "R2");
}
