/*
 * Exercises the template designer: the static Progetta, the helpers of progettazioneReport and the
 * window with its editor and live preview. In the window the text goes from the editor to a trial
 * layout, which fills the view with pages or puts the error in the status label; the report being
 * edited receives it on btnOk and not before. The fixture binds two small datasets under the names
 * the ready-made pieces use, so those pieces can be laid out. Questions and messages are answered
 * from a queue that must be filled before the click or key that raises them.
 */
#include "core/KvaMessageDialog.h"
#include "core/grid/RigheProva.h"
#include "core/report/KvaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "core/report/TFormDesignerReport.h"
#include "db/Errors.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace designer_prova {

// Datasets the ready-made pieces name.
RowSet datiProva() {
    // The number of rows counts: the preview test relies on there being two, to get two pages from
    // one tall band.
    return prova::righeLette({{"id", prova::Int4}, {"campo", prova::Text}, {"importo", prova::Numeric}},
                             {{1, "Alfa", prova::dec("1.50")}, {2, "Beta", prova::dec("2.25")}});
}
RowSet dettaglioProva() {
    // Two rows carry id 1 and one carries id 2, the same ids as the rows of datiProva().
    return prova::righeLette({{"id", prova::Int4}, {"campo", prova::Text}}, {{1, "Uno"}, {1, "Due"}, {2, "Tre"}});
}

// The argument lands inside the band, after the text Campo; an empty one leaves the band with that
// text alone. Passing "%1" puts the marker back, and the caller can fill it later with a second
// arg().
QString conBandaMaster(const QString& dentro) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1" size="A4">
    <band type="masterData" name="Righe" height="6" dataset="frxDBDati">
      <text name="Campo" x="0" y="0" w="50" h="5">[frxDBDati."campo"]</text>
      %1
    </band>
  </page>
</report>
)").arg(dentro);
}

}  // namespace designer_prova

class DesignerReport : public prova::ConDialoghi {
protected:
    // The report gets the addresses of these two row sets, which are declared before it and so
    // outlive it.
    RowSet dati = designer_prova::datiProva();
    RowSet dettaglio = designer_prova::dettaglioProva();
    KvaReport report;

    void SetUp() override {
        prova::ConDialoghi::SetUp();
        report.ImpostaNome(QStringLiteral("elenco_dati"));
        report.ImpostaDataset(QStringLiteral("frxDBDati"), &dati);
        report.ImpostaDataset(QStringLiteral("frxDBDettaglio"), &dettaglio);
    }
};

namespace designer_prova {

// The designer opened and shown, with its components.
struct Finestra {
    // The window is shown and its events run before the lookups, because the tests ask
    // isVisible(), which is false for the children of a window not yet shown. Like other
    // constructors, this one cannot use gtest's ASSERT macros.
    explicit Finestra(KvaReport& report) : f(report) {
        f.show();
        QApplication::processEvents();
        edit = f.findChild<QPlainTextEdit*>("editTemplate");
        stato = f.findChild<QLabel*>("lblStato");
        vista = f.findChild<VistaPagineReport*>("vistaAnteprima");
        timer = f.findChild<QTimer*>("timerAnteprima");
        EXPECT_TRUE(edit && stato && vista && timer);
    }
    // Refreshes at once instead of waiting for the timer, so the next line of a test can already
    // check the result.
    void scrivi(const QString& testo) {
        edit->setPlainText(testo);
        f.aggiornaAnteprima();
    }
    // Opens a new line with `rientro` after the line holding `testo`, as a
    // user does before inserting a piece.
    void nuovaRigaDopo(const QString& testo, const QString& rientro) {
        QTextCursor c(edit->document()->find(testo));
        // find() returns the match selected. Moving to the end of the line drops the selection, so
        // the insertion adds to the text and does not replace the match.
        c.movePosition(QTextCursor::EndOfBlock);
        edit->setTextCursor(c);
        edit->insertPlainText("\n" + rientro);
    }
    // Owns the components that the pointers below refer to; they are good as long as this window
    // exists.
    TFormDesignerReport f;
    QPlainTextEdit* edit;
    QLabel* stato;
    VistaPagineReport* vista;
    QTimer* timer;
};

}  // namespace designer_prova


TEST_F(DesignerReport, LaSeamSostituisceIlModelloOLoLascia) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    report.CaricaDaTesto(conBandaMaster({}));
    // The saved text, not the XML passed in, is the term of comparison, since saving may write the
    // same template differently.
    const QString prima = report.SalvaInTesto();

    // A null answer, or none queued, leaves the template.
    risposte().push(QVariant());
    TFormDesignerReport::Progetta(report, nullptr);
    TFormDesignerReport::Progetta(report, nullptr);
    EXPECT_EQ(report.SalvaInTesto(), prima);
    // Both calls are recorded, the one that found no answer included.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste().first().genere, "progetta_report");
    // The request carries the current template, so a script can start from it.
    EXPECT_EQ(risposte().richieste().first().valori.value("testo").toString(), prima);

    risposte().push(conBandaMaster(R"(<text name="Nuovo" x="60" y="0" w="20" h="5">N</text>)"));
    TFormDesignerReport::Progetta(report, nullptr);
    EXPECT_TRUE(report.EsisteOggetto("Nuovo"));
    // The template is replaced but the report keeps the name given in SetUp, which the new text
    // does not mention.
    EXPECT_EQ(report.Nome(), "elenco_dati");

    // A scripted empty text is a text too: the empty report.
    risposte().push(QString(""));
    // QString("") is empty but not null, and the null answer above is what means "leave it".
    TFormDesignerReport::Progetta(report, nullptr);
    EXPECT_FALSE(report.EsisteOggetto("Nuovo"));
    EXPECT_EQ(report.SalvaInTesto(), KvaReport().SalvaInTesto());
}

TEST_F(DesignerReport, TestoIniziale) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    // An empty report opens on the starter template, which is one A4 page.
    EXPECT_EQ(testoIniziale(report), modelloIniziale());
    // A separate report with no datasets bound: the starter template has to lay out without data.
    KvaReport iniziale;
    iniziale.CaricaDaTesto(modelloIniziale());
    iniziale.Prepara();
    EXPECT_EQ(iniziale.NumeroPagine(), 1);
    // An ASSERT, because the next line asks for the size of page 0.
    ASSERT_EQ(iniziale.PaginePreparate(), 1);
    EXPECT_EQ(iniziale.DimensionePagina(0), QSizeF(210, 297));

    report.CaricaDaTesto(conBandaMaster({}));
    // Once a template is loaded, the designer opens on that text and the starter is left out.
    EXPECT_EQ(testoIniziale(report), report.SalvaInTesto());
}

TEST_F(DesignerReport, OgniFrammentoSiCaricaESiPrepara) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    // Adding or removing a piece means updating this number and the count of menu actions in
    // InserisciMetteIFrammentiAlCursore.
    ASSERT_EQ(frammenti().size(), 18);
    for (const Frammento& frammento : frammenti()) {
        // A group header goes before the data band it wraps, other bands after
        // it, objects inside it.
        QString base = conBandaMaster(frammento.banda ? QString() : QStringLiteral("%1"));
        // Whichever branch is taken, the base ends up with one "%1" at the point where the piece
        // belongs; the final arg() fills it.
        if (frammento.chiave.startsWith("groupHeader"))
            base.replace("    <band type=\"masterData\"", "%1\n    <band type=\"masterData\"");
        else if (frammento.banda)
            base.replace("  </page>", "%1\n  </page>");
        // The base is passed so that the piece can choose names not yet used in it.
        const QString pezzo = testoFrammento(frammento.chiave, base, "    ");
        ASSERT_FALSE(pezzo.isEmpty()) << frammento.chiave.toStdString();
        const QString testo = base.arg(pezzo);
        // Takes the first name in the piece, that of its outer element: from <band name="X1" ...>
        // the first section leaves what follows name=" and the second stops at the next quote,
        // giving X1.
        const QString nome = pezzo.section("name=\"", 1, 1).section('"', 0, 0);
        try {
            // A copy for each piece, so one piece does not affect the next. The copy brings the
            // bound datasets along, and the layout needs them.
            KvaReport copia(report);
            copia.CaricaDaTesto(testo);
            copia.Prepara();
            EXPECT_GE(copia.PaginePreparate(), 1);
            EXPECT_TRUE(copia.EsisteOggetto(nome)) << nome.toStdString();
            // A band comes with a text inside. Testo1 is free because the only text in the base is
            // called Campo.
            if (frammento.banda) {
                EXPECT_TRUE(copia.EsisteOggetto("Testo1")) << frammento.chiave.toStdString();
            }
        } catch (const EKvaError& e) {
            // Reports the piece with its whole template and goes on, so one run lists the pieces
            // that fail.
            ADD_FAILURE() << frammento.chiave.toStdString() << ": " << e.messaggio().toStdString() << "\n"
                          << testo.toStdString();
        }
    }
    // An unknown key gives an empty text and raises nothing.
    EXPECT_TRUE(testoFrammento("sconosciuto", {}, {}).isEmpty());
}

TEST(ProgettazioneReport, NomiLiberiERientro) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    // The lowest free number is chosen, not the one after the highest: with Testo2 alone the
    // answer is Testo1. Numbers are compared whole, so Testo10 does not occupy Testo1 and with
    // both present the answer is Testo2. Spaces around the equals sign are accepted, and a value
    // in another attribute, such as dataset="Master1", takes no name.
    struct Caso { const char* testo; const char* prefisso; const char* atteso; };
    for (auto [testo, prefisso, atteso] :
         {Caso{"", "Testo", "Testo1"},
          {R"(<text name="Testo1"/><text name="Testo2"/>)", "Testo", "Testo3"},
          {R"(<text name="Testo2"/>)", "Testo", "Testo1"},
          {R"(<text name = "Testo1"/><band name="Master1">)", "Testo", "Testo2"},
          {R"(<text name="Testo10"/><text name="Testo1"/>)", "Testo", "Testo2"},
          {R"(<text dataset="Master1"/>)", "Master", "Master1"}})
        EXPECT_EQ(nomeLibero(testo, prefisso), atteso) << testo;

    // The first line comes without indent because it goes where the cursor already stands. The
    // later ones start with the given indent, and the inner text adds two spaces: "\t " becomes
    // "\t   ".
    const QStringList righe = testoFrammento("summary", {}, "\t ").split('\n');
    ASSERT_EQ(righe.size(), 3);
    EXPECT_TRUE(righe[0].startsWith("<band type=\"summary\" name=\"Riepilogo1\""));
    EXPECT_TRUE(righe[1].startsWith("\t   <text name=\"Testo1\""));
    EXPECT_EQ(righe[2], "\t </band>");
}

TEST(ProgettazioneReport, RigaDellErrore) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    EXPECT_EQ(rigaErrore("Report non valido: tag non chiuso (riga 12)"), 12);
    // With two line marks the last one counts: the engine puts its own at the end of the message.
    // 0 means that the message names no line.
    EXPECT_EQ(rigaErrore("Report non valido: x (riga 3) (riga 7)"), 7);
    EXPECT_EQ(rigaErrore("Dataset sconosciuto \"frxDBX\" nella banda \"Master\""), 0);
}

TEST_F(DesignerReport, LAnteprimaMostraLErroreEPoiSiAggiorna) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    report.CaricaDaTesto(conBandaMaster({}));
    Finestra w(report);
    EXPECT_EQ(w.f.windowTitle(), "Report Designer - elenco_dati");
    EXPECT_EQ(w.edit->toPlainText(), report.SalvaInTesto());
    EXPECT_EQ(w.f.PagineAnteprima(), 1);
    EXPECT_TRUE(w.vista->isVisible());
    EXPECT_EQ(w.vista->pagine(), QList<int>{0});

    // Malformed XML: the engine's text with its line, in place of the preview.
    w.scrivi("<report version=\"1\">\n  <page>\n    <band type=\"title\" height=\"5\">\n</report>\n");
    EXPECT_TRUE(w.stato->text().startsWith("Report non valido")) << w.stato->text().toStdString();
    // The line is read back from the message, and the editor marks it: the single extra selection
    // checked below.
    EXPECT_GT(rigaErrore(w.stato->text()), 0) << w.stato->text().toStdString();
    EXPECT_FALSE(w.vista->isVisible());
    EXPECT_TRUE(w.f.findChild<QLabel*>("lblAnteprimaNonDisponibile")->isVisible());
    EXPECT_EQ(w.f.PagineAnteprima(), 0);
    EXPECT_EQ(w.edit->extraSelections().size(), 1);

    // A template that loads but does not prepare shows the preparation's error.
    w.scrivi(conBandaMaster({}).replace("frxDBDati\"", "frxDBIgnoto\""));
    // The quote in the searched text limits the change to the band's dataset attribute; in
    // [frxDBDati."campo"] a dot follows the name. The XML is still well formed, so the failure
    // comes from the layout.
    EXPECT_TRUE(w.stato->text().contains("frxDBIgnoto")) << w.stato->text().toStdString();
    EXPECT_FALSE(w.vista->isVisible());

    w.scrivi(conBandaMaster({}));
    EXPECT_TRUE(w.vista->isVisible());
    EXPECT_EQ(w.f.PagineAnteprima(), 1);
    // A good text also removes the mark left by the error before it.
    EXPECT_TRUE(w.edit->extraSelections().isEmpty());

    // Typing starts the delayed refresh; the refresh lays out the edited text:
    // a band 200 mm high puts each of the two rows on a page of its own.
    w.edit->setFocus();
    QTextCursor c = w.edit->document()->find("height=\"6");
    // The cursor stays after the 6. Backspace then removes that digit and typing 200 leaves
    // height="200".
    c.clearSelection();
    w.edit->setTextCursor(c);
    // Stopped by hand so that, if it is found running below, the keys just typed started it.
    w.timer->stop();
    QTest::keyClick(w.edit, Qt::Key_Backspace);
    QTest::keyClicks(w.edit, "200");
    EXPECT_TRUE(w.timer->isActive());
    EXPECT_EQ(w.timer->interval(), 400);
    w.f.aggiornaAnteprima();
    // A refresh asked for directly also cancels the pending one, so the same text is not laid out
    // twice.
    EXPECT_FALSE(w.timer->isActive());
    // Two bands of 200 mm need 400 mm, more than the 297 of an A4 sheet.
    EXPECT_EQ(w.f.PagineAnteprima(), 2);
    EXPECT_EQ(w.vista->pagine(), (QList<int>{0, 1}));
}

TEST_F(DesignerReport, InserisciMetteIFrammentiAlCursore) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    Finestra w(report);
    EXPECT_EQ(w.edit->toPlainText(), modelloIniziale());
    int voci = 0;
    for (const Frammento& frammento : frammenti()) {
        // The action is named after the piece's key with a capital first letter: masterData gives
        // actInserisciMasterData.
        QString nome = frammento.chiave;
        nome[0] = nome[0].toUpper();
        voci += w.f.findChild<QAction*>("actInserisci" + nome) != nullptr;
    }
    EXPECT_EQ(voci, 18);

    // A master band on the page's last line, then a text inside it.
    w.nuovaRigaDopo("marginBottom", "    ");
    // The helper has just typed four spaces, and the piece takes its indent from them: the band
    // stands at four, its text at six and the closing tag at four again.
    w.f.findChild<QAction*>("actInserisciMasterData")->trigger();
    const QString conBanda = w.edit->toPlainText();
    EXPECT_TRUE(conBanda.contains("\n    <band type=\"masterData\" name=\"Master1\"")) << conBanda.toStdString();
    EXPECT_TRUE(conBanda.contains("\n      <text name=\"Testo1\""));
    EXPECT_TRUE(conBanda.contains("\n    </band>\n  </page>"));
    w.nuovaRigaDopo("Testo1", "      ");
    w.f.findChild<QAction*>("actInserisciText")->trigger();
    // Testo1 was taken by the text that came with the band, so the next free name is Testo2.
    EXPECT_TRUE(w.edit->toPlainText().contains("\n      <text name=\"Testo2\""));
    w.f.aggiornaAnteprima();
    EXPECT_EQ(w.f.PagineAnteprima(), 1) << w.stato->text().toStdString();

    // The window has not been confirmed, so the editor's text is loaded into a copy to look for
    // the objects.
    KvaReport copia(report);
    copia.CaricaDaTesto(w.edit->toPlainText());
    EXPECT_TRUE(copia.EsisteOggetto("Master1"));
    EXPECT_TRUE(copia.EsisteOggetto("Testo1"));
    EXPECT_TRUE(copia.EsisteOggetto("Testo2"));
}

TEST_F(DesignerReport, SalvaEdEsciCaricaIlTesto) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    report.CaricaDaTesto(conBandaMaster({}));
    Finestra w(report);
    w.scrivi(conBandaMaster(R"(<text name="Aggiunto" x="60" y="0" w="20" h="5">A</text>)"));
    EXPECT_TRUE(w.f.Modificato());
    w.f.findChild<QPushButton*>("btnOk")->click();
    EXPECT_EQ(w.f.result(), QDialog::Accepted);
    // The window works on the caller's own report, so confirming updates it without a further
    // call.
    EXPECT_TRUE(report.EsisteOggetto("Aggiunto"));
    // Saving a valid text asks nothing.
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(DesignerReport, UnTestoNonValidoNonSiSalva) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    report.CaricaDaTesto(conBandaMaster({}));
    const QString prima = report.SalvaInTesto();
    Finestra w(report);
    w.scrivi("<report><page>");
    // Answers the error message that the failed save shows; without closing tags the text cannot
    // load.
    risposte().push(KvaMessageDialog::Ok);
    w.f.findChild<QPushButton*>("btnOk")->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(risposte().richieste().first().testo.startsWith("Report non valido"));
    // The refusal keeps the window open with the text in it, so the user can correct it.
    EXPECT_TRUE(w.f.isVisible());
    EXPECT_EQ(report.SalvaInTesto(), prima);
}

TEST_F(DesignerReport, AnnullaChiedePrimaDiAbbandonare) {
    using namespace designer_prova;
    using namespace progettazioneReport;
    report.CaricaDaTesto(conBandaMaster({}));
    const QString prima = report.SalvaInTesto();
    {
        // Nothing changed: closes without asking.
        Finestra w(report);
        w.f.findChild<QPushButton*>("btnAnnulla")->click();
        EXPECT_FALSE(w.f.isVisible());
        EXPECT_TRUE(risposte().richieste().isEmpty());
    }
    Finestra w(report);
    w.scrivi(conBandaMaster(R"(<text name="Aggiunto" x="60" y="0" w="20" h="5">A</text>)"));
    // "No" keeps the window and the edits; the same window then goes on to the Esc case.
    risposte().push(KvaMessageDialog::No);
    w.f.findChild<QPushButton*>("btnAnnulla")->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().testo, "Abbandonare le modifiche?");
    EXPECT_TRUE(w.f.isVisible());

    // Esc is the same "Annulla".
    risposte().push(KvaMessageDialog::Si);
    // The key asks the same question again, and this time takes the "Si" just queued.
    QTest::keyClick(&w.f, Qt::Key_Escape);
    EXPECT_FALSE(w.f.isVisible());
    EXPECT_EQ(w.f.result(), QDialog::Rejected);
    // Leaving discards the editor's text: the report still saves to what it was before the window
    // opened.
    EXPECT_EQ(report.SalvaInTesto(), prima);
}
