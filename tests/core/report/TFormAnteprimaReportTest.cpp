#include "support/TestoPdf.h"
#include "core/grid/RigheProva.h"
#include "core/report/KvaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace anteprima_prova {

RowSet righeElenco(int quante) {
    std::vector<QVariantList> righe;
    for (int i = 1; i <= quante; ++i)
        righe.push_back({QStringLiteral("R%1").arg(i), QStringLiteral("Articolo %1").arg(i), prova::dec("1.50")});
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
    RowSet righe = anteprima_prova::righeElenco(80);
    KvaReport report;
    QTemporaryDir cartella;

    void SetUp() override {
        prova::ConDialoghi::SetUp();
        report.ImpostaNome(QStringLiteral("elenco_righe"));
        report.ImpostaDataset(QStringLiteral("frxDBRighe"), &righe);
        report.CaricaDaTesto(QString::fromUtf8(anteprima_prova::ModelloElenco));
    }
    QStringList file() const { return QDir(cartella.path()).entryList(QDir::Files); }
};

namespace anteprima_prova {

template <typename T>
T* componente(QWidget& finestra, const char* nome) {
    auto* c = finestra.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

}  // namespace anteprima_prova

TEST_F(AnteprimaReport, LaSeamEsportaIlPdfRispostoOChiude) {
    const QString pdf = cartella.filePath("anteprima.pdf");
    risposte().push(pdf);
    TFormAnteprimaReport::Mostra(report, nullptr);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().genere, "anteprima");
    EXPECT_EQ(risposte().richieste().first().titolo, "elenco_righe");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Articolo 80")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Pagina 2 di 2"));

    // An empty answer, or none queued, is a preview closed: nothing written.
    QFile::remove(pdf);
    risposte().push(QString());
    TFormAnteprimaReport::Mostra(report, nullptr);
    TFormAnteprimaReport::Mostra(report, nullptr);
    EXPECT_EQ(risposte().richieste().size(), 3);
    EXPECT_TRUE(file().isEmpty());
}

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
    EXPECT_EQ(vista->pagine(), QList<int>{1});
    EXPECT_FALSE(successiva->isEnabled());
    EXPECT_FALSE(ultima->isEnabled());
    finestra.VaiAPagina(7);   // past the end stays on the last page
    EXPECT_EQ(finestra.PaginaCorrente(), 1);

    prima->trigger();
    EXPECT_EQ(pagina->text(), "Pagina 1 di 2");
    ultima->trigger();
    EXPECT_EQ(finestra.PaginaCorrente(), 1);
    precedente->trigger();
    EXPECT_EQ(finestra.PaginaCorrente(), 0);

    anteprima_prova::componente<QPushButton>(finestra, "btnChiudi")->click();
    EXPECT_FALSE(finestra.isVisible());
}

TEST_F(AnteprimaReport, LaFinestraEsportaEStampa) {
    TFormAnteprimaReport finestra(report);
    finestra.show();

    risposte().push(cartella.filePath("elenco"));
    anteprima_prova::componente<QPushButton>(finestra, "btnEsportaPdf")->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().genere, "file_salva");
    EXPECT_EQ(risposte().richieste().last().titolo, "Esporta PDF");
    ASSERT_TRUE(QFile::exists(cartella.filePath("elenco.pdf")));
    EXPECT_TRUE(testoPdf(cartella.filePath("elenco.pdf")).contains("Articolo 80"));

    risposte().push(cartella.filePath("elenco"));
    anteprima_prova::componente<QPushButton>(finestra, "btnEsportaExcel")->click();
    EXPECT_EQ(risposte().richieste().last().titolo, "Esporta Excel");
    QFile foglio(cartella.filePath("elenco.xlsx"));
    ASSERT_TRUE(foglio.open(QIODevice::ReadOnly));
    EXPECT_EQ(foglio.read(2), "PK");

    // The printer is chosen through the seam: a PDF stands for it.
    risposte().push(cartella.filePath("stampa.pdf"));
    anteprima_prova::componente<QPushButton>(finestra, "btnStampa")->click();
    EXPECT_EQ(risposte().richieste().last().genere, "stampa");
    ASSERT_TRUE(QFile::exists(cartella.filePath("stampa.pdf")));
    const QString stampato = testoPdf(cartella.filePath("stampa.pdf"));
    EXPECT_TRUE(stampato.contains("R1 ")) << stampato.toStdString();
    EXPECT_TRUE(stampato.contains("Pagina 2 di 2"));

    // Cancelled dialogs write nothing.
    const QStringList prima = file();
    for (const char* pulsante : {"btnEsportaPdf", "btnEsportaExcel", "btnStampa"}) {
        risposte().push(QString());
        anteprima_prova::componente<QPushButton>(finestra, pulsante)->click();
    }
    EXPECT_EQ(file(), prima);
    EXPECT_TRUE(finestra.isVisible());
}

TEST_F(AnteprimaReport, LoZoomAdattaLaPagina) {
    TFormAnteprimaReport finestra(report);
    finestra.show();
    QApplication::processEvents();
    auto* vista = anteprima_prova::componente<VistaPagineReport>(finestra, "vistaPagine");
    auto* zoom = anteprima_prova::componente<QComboBox>(finestra, "cbZoom");
    const QSizeF a4(210, 297);

    // Opens on the whole page: it fits in the view without scrolling.
    EXPECT_EQ(zoom->currentText(), "Pagina intera");
    EXPECT_LE(a4.height() * vista->scala(), vista->viewport()->height());
    EXPECT_LE(a4.width() * vista->scala(), vista->viewport()->width());
    EXPECT_GT(a4.height() * vista->scala(), vista->viewport()->height() / 2);

    zoom->setCurrentText("100%");
    EXPECT_DOUBLE_EQ(vista->scala(), vista->logicalDpiX() / 25.4);
    zoom->setCurrentText("200%");
    EXPECT_DOUBLE_EQ(vista->scala(), 2 * vista->logicalDpiX() / 25.4);
    EXPECT_GT(vista->widget()->height(), vista->viewport()->height());

    zoom->setCurrentText("Larghezza pagina");
    QApplication::processEvents();
    EXPECT_LE(a4.width() * vista->scala(), vista->viewport()->width());
    EXPECT_GT(a4.width() * vista->scala(), vista->viewport()->width() - 3 * vistaReport::Bordo - 30);
}

TEST(VistaReport, DimensioneInizialeMostraUnaPaginaIntera) {
    const QSize extra(40, 80);
    struct Caso { QSizeF pagina; QSize schermo; };
    for (auto [pagina, schermo] : {Caso{{210, 297}, {1920, 1080}}, {{210, 297}, {1280, 800}},
                                   {{297, 210}, {1920, 1080}}, {{210, 297}, {800, 600}}, {{100, 50}, {1366, 768}}}) {
        const QSize d = vistaReport::dimensioneIniziale(pagina, schermo, extra);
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
    EXPECT_EQ(vistaReport::dimensioneIniziale({210, 297}, {800, 600}, extra, 900).width(), 720);
}

TEST(VistaReport, TestoPagina) {
    EXPECT_EQ(vistaReport::testoPagina(0, 3), "Pagina 1 di 3");
    EXPECT_EQ(vistaReport::testoPagina(2, 3), "Pagina 3 di 3");
    EXPECT_EQ(vistaReport::testoPagina(0, 0), "Pagina 0 di 0");
}
