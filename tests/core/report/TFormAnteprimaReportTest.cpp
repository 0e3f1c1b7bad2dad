/*
 * Exercises the report preview: the window that shows laid-out pages, its export and print
 * buttons, the page ranges of EsportaPdf and the sizing helpers of vistaReport. The fixture binds
 * a list of rows to a two-band template; a test queues answers with risposte().push(), then calls
 * Mostra or clicks a button, and reads back the recorded requests and what was written in a
 * temporary folder. An answer must be queued before the call that takes it, and in the order the
 * dialogs ask. The PDFs are read as text, where the footers tell which sheets came out and in what
 * order.
 */
#include "support/TestoPdf.h"
#include "core/grid/RigheProva.h"
#include "core/report/KvaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace anteprima_prova {

// Rows are numbered from 1, so the last one carries the count: finding "Articolo 80" in a PDF of
// 80 rows proves the layout reached the end of the data.
RowSet righeElenco(int quante) {
    std::vector<QVariantList> righe;
    for (int i = 1; i <= quante; ++i)
        righe.push_back({QStringLiteral("R%1").arg(i), QStringLiteral("Articolo %1").arg(i), prova::dec("1.50")});
    // The values pushed above follow the order of these columns. The template prints the first
    // two; importo is not on the page.
    return prova::righeLette({{"codice", prova::Text}, {"articolo", prova::Text}, {"importo", prova::Numeric}},
                             righe);
}

// 80 rows of 6 mm: two A4 pages.
const char* const ModelloElenco = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1" size="A4">
    <band type="pageHeader" name="Intestazione" height="8">
      <text x="0" y="0" w="190" h="6" bold="1">Elenco righe</text>
    </band>
    <band type="masterData" name="Righe" height="6" dataset="frxDBRighe">
      <text name="Codice" x="0" y="0" w="30" h="5">[frxDBRighe."codice"]</text>
      <text name="Articolo" x="35" y="0" w="100" h="5">[frxDBRighe."articolo"]</text>
    </band>
    <band type="pageFooter" name="Piede" height="6">
      <text x="0" y="0" w="190" h="5" align="right">Pagina [PAGE] di [TOTALPAGES]</text>
    </band>
  </page>
</report>
)";

}  // namespace anteprima_prova

class AnteprimaReport : public prova::ConDialoghi {
protected:
    // The report is given the address of this member, so a test that needs another number of rows
    // assigns to it in place and the binding still holds. It is declared before the report and so
    // is destroyed after it.
    RowSet righe = anteprima_prova::righeElenco(80);
    KvaReport report;
    // Removed with its files when the fixture ends; gtest builds a new fixture for each test, so
    // one test's files are not seen by the next.
    QTemporaryDir cartella;

    void SetUp() override {
        prova::ConDialoghi::SetUp();
        report.ImpostaNome(QStringLiteral("elenco_righe"));
        // The name must be the one in the template's dataset attribute and in its
        // [frxDBRighe."..."] expressions.
        report.ImpostaDataset(QStringLiteral("frxDBRighe"), &righe);
        report.CaricaDaTesto(QString::fromUtf8(anteprima_prova::ModelloElenco));
    }
    // Bare names, without the folder. Comparing two of these lists shows files added or removed,
    // not files rewritten.
    QStringList file() const { return QDir(cartella.path()).entryList(QDir::Files); }
};

namespace anteprima_prova {

// Looks a child up by type and object name at any depth, so renaming a component in the window
// fails here with the name in the message. It uses EXPECT because gtest's ASSERT macros cannot
// leave a function that returns a value.
template <typename T>
T* componente(QWidget& finestra, const char* nome) {
    auto* c = finestra.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

// The footers ("Pagina n di m") of the sheets of a PDF, in order, joined by " | ".
std::string piediPdf(const QString& pdf) {
    static const QRegularExpression piede(QStringLiteral("Pagina \\d+ di \\d+"));
    // Two sheets read "first\fsecond\f", which splits into three pieces, the last one empty.
    QStringList fogli = testoPdf(pdf).split(u'\f');
    fogli.removeLast();   // pdftotext ends every sheet with a form feed
    QStringList piedi;
    // A sheet with no footer adds an empty string and still takes its place, so a missing footer
    // shows up as a gap between separators.
    for (const QString& foglio : fogli) piedi << piede.match(foglio).captured();
    return piedi.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace anteprima_prova

using anteprima_prova::piediPdf;

namespace anteprima_prova {

}  // namespace anteprima_prova

TEST_F(AnteprimaReport, LaSeamEsportaIlPdfRispostoOChiude) {
    const QString pdf = cartella.filePath("anteprima.pdf");
    // Queued first because Mostra takes the answer while it runs. With a path as the answer the
    // preview becomes a PDF at that path.
    risposte().push(pdf);
    TFormAnteprimaReport::Mostra(report, nullptr);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().genere, "anteprima");
    EXPECT_EQ(risposte().richieste().first().titolo, "elenco_righe");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString testo = testoPdf(pdf);
    // The last row sits on the second sheet, so this also shows that the export went past the
    // first one.
    EXPECT_TRUE(testo.contains("Articolo 80")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Pagina 2 di 2"));

    // An empty answer, or none queued, is a preview closed: nothing written.
    QFile::remove(pdf);
    risposte().push(QString());
    // One answer was queued for two calls: the first takes the empty string, the second finds the
    // queue empty. Both end the same way.
    TFormAnteprimaReport::Mostra(report, nullptr);
    TFormAnteprimaReport::Mostra(report, nullptr);
    // A request is recorded even when no answer waits for it: one from the export above and two
    // from here.
    EXPECT_EQ(risposte().richieste().size(), 3);
    EXPECT_TRUE(file().isEmpty());
}

// The label counts pages from 1, while PaginaCorrente(), VaiAPagina() and the view's list count
// from 0. With two pages, "Pagina 2 di 2" is therefore index 1.
TEST_F(AnteprimaReport, LaFinestraScorreLePagine) {
    TFormAnteprimaReport finestra(report);
    finestra.show();
    EXPECT_EQ(finestra.windowTitle(), "elenco_righe");
    auto* pagina = anteprima_prova::componente<QLabel>(finestra, "lblPagina");
    auto* vista = anteprima_prova::componente<VistaPagineReport>(finestra, "vistaPagine");
    auto* prima = anteprima_prova::componente<QAction>(finestra, "actPrimaPagina");
    auto* precedente = anteprima_prova::componente<QAction>(finestra, "actPaginaPrecedente");
    auto* successiva = anteprima_prova::componente<QAction>(finestra, "actPaginaSuccessiva");
    auto* ultima = anteprima_prova::componente<QAction>(finestra, "actUltimaPagina");
    EXPECT_EQ(pagina->text(), "Pagina 1 di 2");
    EXPECT_FALSE(prima->isEnabled());
    EXPECT_FALSE(precedente->isEnabled());

    successiva->trigger();
    EXPECT_EQ(pagina->text(), "Pagina 2 di 2");
    // The view holds the current page alone, not the pages up to it.
    EXPECT_EQ(vista->pagine(), QList<int>{1});
    EXPECT_FALSE(successiva->isEnabled());
    EXPECT_FALSE(ultima->isEnabled());
    // Index 7 is brought back to 1, the last index of a two-page report.
    finestra.VaiAPagina(7);   // past the end stays on the last page
    EXPECT_EQ(finestra.PaginaCorrente(), 1);

    prima->trigger();
    EXPECT_EQ(pagina->text(), "Pagina 1 di 2");
    ultima->trigger();
    EXPECT_EQ(finestra.PaginaCorrente(), 1);
    precedente->trigger();
    EXPECT_EQ(finestra.PaginaCorrente(), 0);

    anteprima_prova::componente<QPushButton>(finestra, "btnChiudi")->click();
    // Closing hides the window; the object lives on the stack until the test ends.
    EXPECT_FALSE(finestra.isVisible());
}

// One window serves several exports in a row, which shows that an export or a cancelled dialog
// leaves it usable.
TEST_F(AnteprimaReport, LaFinestraEsportaEStampa) {
    TFormAnteprimaReport finestra(report);
    finestra.show();

    // The path has no extension, yet the file is looked for as elenco.pdf below: the export adds
    // it. The Excel export does the same with .xlsx, so both can start from the same name.
    risposte().push(cartella.filePath("elenco"));
    anteprima_prova::componente<QPushButton>(finestra, "btnEsportaPdf")->click();
    ASSERT_EQ(risposte().richieste().size(), 2);   // the file, then the pages (none queued: all)
    EXPECT_EQ(risposte().richieste().first().genere, "file_salva");
    EXPECT_EQ(risposte().richieste().first().titolo, "Esporta PDF");
    // The file proposed is named after the report.
    EXPECT_EQ(risposte().richieste().first().valori.value("cartella").toString(), "elenco_righe.pdf");
    ASSERT_TRUE(QFile::exists(cartella.filePath("elenco.pdf")));
    EXPECT_TRUE(testoPdf(cartella.filePath("elenco.pdf")).contains("Articolo 80"));

    risposte().push(cartella.filePath("elenco"));
    anteprima_prova::componente<QPushButton>(finestra, "btnEsportaExcel")->click();
    EXPECT_EQ(risposte().richieste().last().titolo, "Esporta Excel");
    EXPECT_EQ(risposte().richieste().last().valori.value("cartella").toString(), "elenco_righe.xlsx");
    QFile foglio(cartella.filePath("elenco.xlsx"));
    ASSERT_TRUE(foglio.open(QIODevice::ReadOnly));
    // An .xlsx file is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(foglio.read(2), "PK");

    // The printer is chosen through the seam: a PDF stands for it.
    risposte().push(cartella.filePath("stampa.pdf"));
    anteprima_prova::componente<QPushButton>(finestra, "btnStampa")->click();
    EXPECT_EQ(risposte().richieste().last().genere, "stampa");
    ASSERT_TRUE(QFile::exists(cartella.filePath("stampa.pdf")));
    const QString stampato = testoPdf(cartella.filePath("stampa.pdf"));
    // The trailing space matters: a bare "R1" would also be found in R10 to R19.
    EXPECT_TRUE(stampato.contains("R1 ")) << stampato.toStdString();
    EXPECT_TRUE(stampato.contains("Pagina 2 di 2"));

    // Cancelled dialogs write nothing.
    const QStringList prima = file();
    // One empty answer for each button, in place of the path, so no file name reaches the export
    // or the print.
    for (const char* pulsante : {"btnEsportaPdf", "btnEsportaExcel", "btnStampa"}) {
        risposte().push(QString());
        anteprima_prova::componente<QPushButton>(finestra, pulsante)->click();
    }
    // The list taken before the loop already holds the PDF, the spreadsheet and the printout made
    // above; an extra file would make it differ.
    EXPECT_EQ(file(), prima);
    EXPECT_TRUE(finestra.isVisible());
}

TEST_F(AnteprimaReport, StampaLePagineELeCopieScelte) {
    // 43 rows a sheet: 200 rows are five sheets, 10 rows one. A PDF stands for
    // a printer that cannot make copies itself.
    struct Caso { int righe; QVariantMap scelta; const char* fogli; };
    // With 200 rows, four sheets take 172 and the fifth the other 28. Copies come out collated:
    // pages 2 to 3 twice give 2, 3, 2, 3 and not 2, 2, 3, 3. An end past the last page stops
    // there, so 4 to 9 gives 4 and 5. The footers keep the numbers of the whole report, "2 di 5"
    // and not "1 di 2".
    const Caso casi[] = {
        {200, {{"da", 2}, {"a", 3}}, "Pagina 2 di 5 | Pagina 3 di 5"},
        {10, {{"copie", 2}}, "Pagina 1 di 1 | Pagina 1 di 1"},
        {200, {{"da", 2}, {"a", 3}, {"copie", 2}}, "Pagina 2 di 5 | Pagina 3 di 5 | Pagina 2 di 5 | Pagina 3 di 5"},
        {200, {{"da", 4}, {"a", 9}}, "Pagina 4 di 5 | Pagina 5 di 5"},
        {200, {{"da", 5}}, "Pagina 5 di 5"},
    };
    for (size_t i = 0; i < std::size(casi); ++i) {
        const Caso& c = casi[i];
        // Must come before the window is built: the report reads this same object through the
        // address bound in SetUp.
        righe = anteprima_prova::righeElenco(c.righe);
        TFormAnteprimaReport finestra(report);
        // A file of its own for each case, so a case that prints nothing cannot pass on the output
        // of the one before.
        const QString pdf = cartella.filePath(QStringLiteral("stampa%1.pdf").arg(i));
        QVariantMap risposta = c.scelta;
        risposta.insert("file", pdf);
        // Here the answer is a map with the file, the pages and the copies; the earlier print test
        // answers with a bare path, and both forms are accepted.
        risposte().push(risposta);
        anteprima_prova::componente<QPushButton>(finestra, "btnStampa")->click();
        EXPECT_EQ(risposte().richieste().last().genere, "stampa");
        EXPECT_EQ(piediPdf(pdf), c.fogli) << "caso " << i;
    }
}

TEST_F(AnteprimaReport, EsportaPdfLePagineScelte) {
    righe = anteprima_prova::righeElenco(200);
    TFormAnteprimaReport finestra(report);
    auto* esporta = anteprima_prova::componente<QPushButton>(finestra, "btnEsportaPdf");
    // Two dialogs follow one click, first the file and then the pages, and the answers are taken
    // in that order.
    risposte().push(cartella.filePath("intervallo"));
    risposte().push(QVariantMap{{"da", 2}, {"a", 3}});
    esporta->click();
    ASSERT_EQ(risposte().richieste().size(), 2);
    const RichiestaDialogo& pagine = risposte().richieste().last();
    EXPECT_EQ(pagine.genere, "pagine");
    EXPECT_EQ(pagine.titolo, "Esporta PDF");
    // The dialog of pages proposes the whole report, counted from 1.
    EXPECT_EQ(pagine.valori, (QVariantMap{{"da", 1}, {"a", 5}}));
    EXPECT_EQ(piediPdf(cartella.filePath("intervallo.pdf")), "Pagina 2 di 5 | Pagina 3 di 5");

    // "Annulla" on the pages writes nothing.
    risposte().push(cartella.filePath("annullato"));
    // A queued null answer cancels, unlike an empty queue, which at this dialog means all the
    // pages.
    risposte().push(QVariant());
    esporta->click();
    EXPECT_FALSE(QFile::exists(cartella.filePath("annullato.pdf")));
}

TEST_F(AnteprimaReport, EsportaPdfDiUnIntervalloDiPagine) {
    righe = anteprima_prova::righeElenco(200);
    // Pages counted from 1; 0 is the first or the last; the ends are clamped.
    struct Caso { int da; int a; const char* fogli; };
    // The cases meet both ends of a five-page report: -1 is raised to 1, 99 is lowered to 5, and a
    // final 0 stands for 5, so 4 to 0 is the same range as 4 to 99.
    const Caso casi[] = {
        {2, 3, "Pagina 2 di 5 | Pagina 3 di 5"},
        {0, 0, "Pagina 1 di 5 | Pagina 2 di 5 | Pagina 3 di 5 | Pagina 4 di 5 | Pagina 5 di 5"},
        {5, 5, "Pagina 5 di 5"},
        {-1, 1, "Pagina 1 di 5"},
        {4, 99, "Pagina 4 di 5 | Pagina 5 di 5"},
        {4, 0, "Pagina 4 di 5 | Pagina 5 di 5"},
    };
    for (const Caso& c : casi) {
        // Both ends are in the name because 4-99 and 4-0 would otherwise write the same file.
        const QString pdf = cartella.filePath(QStringLiteral("pagine_%1_%2.pdf").arg(c.da).arg(c.a));
        report.EsportaPdf(pdf, c.da, c.a);
        EXPECT_EQ(piediPdf(pdf), c.fogli) << c.da << "-" << c.a;
    }
    // A range with no page in it is refused before anything is written.
    for (auto [da, a] : {std::pair{6, 8}, {3, 2}}) {
        // 6 to 8 starts after the fifth page, and 3 to 2 runs backwards.
        const QString pdf = cartella.filePath(QStringLiteral("vuoto_%1_%2.pdf").arg(da).arg(a));
        try {
            report.EsportaPdf(pdf, da, a);
            ADD_FAILURE() << da << "-" << a;
        } catch (const EKvaError& e) {
            // The message quotes the ends as the caller passed them, "dalla 6 alla 8", not as
            // clamped.
            EXPECT_EQ(e.messaggio(), QStringLiteral("Intervallo di pagine non valido: dalla %1 alla %2, il report ha 5 pagine").arg(da).arg(a));
        }
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST_F(AnteprimaReport, LoZoomAdattaLaPagina) {
    TFormAnteprimaReport finestra(report);
    finestra.show();
    // Lets the pending layout and resize events run, so the viewport has its real size when the
    // scale is compared with it.
    QApplication::processEvents();
    auto* vista = anteprima_prova::componente<VistaPagineReport>(finestra, "vistaPagine");
    auto* zoom = anteprima_prova::componente<QComboBox>(finestra, "cbZoom");
    const QSizeF a4(210, 297);

    // Opens on the whole page: it fits in the view without scrolling.
    EXPECT_EQ(zoom->currentText(), "Pagina intera");
    EXPECT_LE(a4.height() * vista->scala(), vista->viewport()->height());
    EXPECT_LE(a4.width() * vista->scala(), vista->viewport()->width());
    // The upper bounds alone would accept a tiny page; this one asks for more than half the height
    // of the view.
    EXPECT_GT(a4.height() * vista->scala(), vista->viewport()->height() / 2);

    zoom->setCurrentText("100%");
    // The scale is in pixels per millimetre, and an inch is 25.4 mm. At 96 dpi, 100% is about
    // 3.78, which makes an A4 page about 1122 pixels high.
    EXPECT_DOUBLE_EQ(vista->scala(), vista->logicalDpiX() / 25.4);
    zoom->setCurrentText("200%");
    EXPECT_DOUBLE_EQ(vista->scala(), 2 * vista->logicalDpiX() / 25.4);
    EXPECT_GT(vista->widget()->height(), vista->viewport()->height());

    zoom->setCurrentText("Larghezza pagina");
    QApplication::processEvents();
    EXPECT_LE(a4.width() * vista->scala(), vista->viewport()->width());
    // The page may leave free at most three borders and 30 pixels of the width.
    EXPECT_GT(a4.width() * vista->scala(), vista->viewport()->width() - 3 * vistaReport::Bordo - 30);
}

TEST(VistaReport, DimensioneInizialeMostraUnaPaginaIntera) {
    // What the window needs around the view; taking it from the window's size gives the room left
    // for the page.
    const QSize extra(40, 80);
    struct Caso { QSizeF pagina; QSize schermo; };
    for (auto [pagina, schermo] : {Caso{{210, 297}, {1920, 1080}}, {{210, 297}, {1280, 800}},
                                   {{297, 210}, {1920, 1080}}, {{210, 297}, {800, 600}}, {{100, 50}, {1366, 768}}}) {
        const QSize d = vistaReport::dimensioneIniziale(pagina, schermo, extra);
        // The window stays within nine tenths of the screen: 1728 by 972 on a 1920 by 1080 one,
        // which leaves at most 892 pixels of height for the page.
        EXPECT_LE(d.width(), schermo.width() * 9 / 10) << schermo.width();
        EXPECT_LE(d.height(), schermo.height() * 9 / 10) << schermo.height();
        // The view left for the page holds it whole.
        const double scala = vistaReport::scalaAdattata(pagina, d - extra, vistaReport::ModoZoom::PaginaIntera);
        EXPECT_LE(pagina.height() * scala, d.height() - extra.height());
        EXPECT_LE(pagina.width() * scala, d.width() - extra.width());
        // ...and not as a thumbnail: the page takes most of the height or width.
        EXPECT_TRUE(pagina.height() * scala > 0.7 * (d.height() - extra.height()) ||
                    pagina.width() * scala > 0.7 * (d.width() - extra.width()));
    }
    EXPECT_GT(vistaReport::dimensioneIniziale({297, 210}, {1920, 1080}, extra).width(),
              vistaReport::dimensioneIniziale({210, 297}, {1920, 1080}, extra).width());
    // Wide enough for the bar of commands, as far as the screen goes.
    EXPECT_EQ(vistaReport::dimensioneIniziale({210, 297}, {1920, 1080}, extra, 900).width(), 900);
    // The 900 pixels asked for do not fit: nine tenths of 800 is 720, and the screen wins over the
    // minimum.
    EXPECT_EQ(vistaReport::dimensioneIniziale({210, 297}, {800, 600}, extra, 900).width(), 720);
}

// The index counts from 0 and the text from 1, except with no pages, where it reads "0 di 0" and
// not "1 di 0".
TEST(VistaReport, TestoPagina) {
    EXPECT_EQ(vistaReport::testoPagina(0, 3), "Pagina 1 di 3");
    EXPECT_EQ(vistaReport::testoPagina(2, 3), "Pagina 3 di 3");
    EXPECT_EQ(vistaReport::testoPagina(0, 0), "Pagina 0 di 0");
}
