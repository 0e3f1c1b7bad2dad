// The report engine on 1,000 invoice-like lines (page header, footer with
// page numbers, summary with the total) rendered to PDF, beside the same rows
// drawn as bare text lines with QPainter on a QPdfWriter in the same run, and
// beside the same lines with a description that grows (stretch) over two or
// three lines: what growing texts cost.
// No database needed: the rows are built in memory. The text of both PDFs
// (pdftotext) is checked against what the engine wrote before it was made fast.
//     QT_QPA_PLATFORM=offscreen bench_report [righe] [ripetizioni]
#include "BenchComune.h"
#include "core/report/KvaReport.h"
#include "core/report/TestoReport.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const Modello = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Fattura" size="A4" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
    <band type="title" name="Titolo" height="12">
      <text x="0" y="0" w="190" h="8" size="14" bold="1">Fattura n. [numero] del [data]</text>
    </band>
    <band type="pageHeader" name="Intestazione" height="7">
      <text x="0" y="0" w="30" h="5" bold="1">Codice</text>
      <text x="30" y="0" w="90" h="5" bold="1">Descrizione</text>
      <text x="120" y="0" w="20" h="5" bold="1" align="right">Q.tà</text>
      <text x="140" y="0" w="25" h="5" bold="1" align="right">Prezzo</text>
      <text x="165" y="0" w="25" h="5" bold="1" align="right">Importo</text>
      <line x1="0" y1="6" x2="190" y2="6" width="0.3"/>
    </band>
    <band type="masterData" name="Righe" height="5" dataset="righe">
      <text x="0" y="0" w="30" h="5">[righe."codice"]</text>
      <text name="Descrizione" x="30" y="0" w="90" h="5">[righe."descrizione"]</text>
      <text x="120" y="0" w="20" h="5" align="right" format="#,##0.###">[righe."quantita"]</text>
      <text x="140" y="0" w="25" h="5" align="right" format="#,##0.00">[righe."prezzo"]</text>
      <text x="165" y="0" w="25" h="5" align="right" format="#,##0.00">[righe."importo"]</text>
    </band>
    <band type="pageFooter" name="Piede" height="6">
      <text x="0" y="0" w="190" h="5" align="right">Pagina [PAGE] di [TOTALPAGES]</text>
    </band>
    <band type="summary" name="Riepilogo" height="10">
      <text x="100" y="2" w="90" h="6" bold="1" align="right" format="currency">Totale [SUM([righe."importo"])]</text>
    </band>
  </page>
</report>)";

// A description long enough to wrap in its 90 mm column.
const char* const Aggiunta =
    " - lavorazione e collaudo secondo disegno del cliente, imballo singolo con etichetta del lotto";

RowSet righeFattura(int n, bool lunghe) {
    RowSet rs({{"codice", 25}, {"descrizione", 25}, {"quantita", 1700}, {"prezzo", 1700}, {"importo", 1700}});
    for (int i = 0; i < n; ++i) {
        const int r = rs.appendRow();
        const Decimal quantita = Decimal(1 + i % 7);
        const Decimal prezzo = Decimal::fromMantissa(1000 + (i * 37) % 9000, 2);
        rs.setValue(r, 0, QStringLiteral("ART%1").arg(i, 5, 10, QLatin1Char('0')));
        QString descrizione = QStringLiteral("Articolo di prova numero %1, finitura standard").arg(i);
        if (lunghe) descrizione += QString::fromUtf8(Aggiunta).left(40 + i % 55);
        rs.setValue(r, 1, descrizione);
        rs.setValue(r, 2, QVariant::fromValue(quantita));
        rs.setValue(r, 3, QVariant::fromValue(prezzo));
        rs.setValue(r, 4, QVariant::fromValue(quantita * prezzo));
    }
    rs.commitUpdates();
    return rs;
}

const QDate DataDelleImpronte(2026, 12, 18);

using banco::mediana;
using banco::ms;

// The template, its description growing with its text or in a fixed box.
QString modello(bool cresce) {
    QString m = QString::fromUtf8(Modello);
    if (cresce) m.replace(QStringLiteral(R"(name="Descrizione")"), QStringLiteral(R"(name="Descrizione" stretch="1")"));
    return m;
}

double motore(const RowSet& righe, const QString& file, bool cresce = false, int* fogli = nullptr) {
    QElapsedTimer t;
    t.start();
    KvaReport report;
    report.CaricaDaTesto(modello(cresce));
    report.ImpostaNome(QStringLiteral("Fattura"));
    report.ImpostaDataset(QStringLiteral("righe"), &righe);
    report.ImpostaVariabile(QStringLiteral("numero"), 123);
    // The day the expected texts were taken, as [DATE] printed it then.
    report.ImpostaVariabile(QStringLiteral("data"), DataDelleImpronte);
    report.EsportaPdf(file);
    const double tempo = ms(t);
    if (fogli) *fogli = report.PaginePreparate();
    return tempo;
}

// The fewest and most lines a description takes in its box.
std::pair<size_t, size_t> righeDescrizioni(const RowSet& righe) {
    const modelloreport::Modello m = modelloreport::leggi(modello(true));
    const modelloreport::Oggetto* descrizione = nullptr;
    for (const auto& b : m.pagine.front().bande)
        for (const auto& o : b.oggetti)
            if (o.nome == QLatin1String("Descrizione")) descrizione = &o;
    size_t minimo = SIZE_MAX, massimo = 0;
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QString testo = Campo(righe.value(r, 1)).asString();
        const size_t n = testoreport::disponi(*descrizione, testo, descrizione->w).righe.size();
        minimo = std::min(minimo, n);
        massimo = std::max(massimo, n);
    }
    return {minimo, massimo};
}

// The same rows as plain lines of text, 5 mm apart.
double diretto(const RowSet& righe, const QString& file) {
    const auto riga = [&](int r) {
        QString testo;
        for (int c = 0; c < righe.columnCount(); ++c)
            testo += Campo(righe.value(r, c)).asString() + QStringLiteral("  ");
        return testo;
    };
    return banco::righeNudePdf(righe.rowCount(), riga, file, 10);
}

// The text of the two PDFs of 1,000 lines as the engine wrote them before the
// fast path, on the day their title shows.
constexpr int RigheAttese = 1000;
const char* const TestoAtteso = "e3a6ff5b93b65691fd275650522f7c28";
const char* const TestoCrescitaAtteso = "2d74397f677de4a2efdd0e5d55167de2";

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int ripetizioni = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir cartella;
    const RowSet righe = righeFattura(n, false), lunghe = righeFattura(n, true);
    // Fonts and the PDF engine warm up once, outside the figures.
    motore(righe, cartella.filePath(QStringLiteral("riscaldamento.pdf")));
    motore(lunghe, cartella.filePath(QStringLiteral("riscaldamento3.pdf")), true);
    diretto(righe, cartella.filePath(QStringLiteral("riscaldamento2.pdf")));
    std::vector<double> tempiMotore, tempiCrescita, tempiDiretto;
    int fogli = 0, fogliCrescita = 0;
    for (int i = 0; i < ripetizioni; ++i) {
        tempiMotore.push_back(motore(righe, cartella.filePath(QStringLiteral("motore.pdf")), false, &fogli));
        tempiCrescita.push_back(
            motore(lunghe, cartella.filePath(QStringLiteral("crescita.pdf")), true, &fogliCrescita));
        tempiDiretto.push_back(diretto(righe, cartella.filePath(QStringLiteral("diretto.pdf"))));
    }
    const double m = mediana(tempiMotore), c = mediana(tempiCrescita), d = mediana(tempiDiretto);
    const auto [minimo, massimo] = righeDescrizioni(lunghe);
    std::printf("report engine, %d lines to PDF:    %8.1f ms (median of %d)\n", n, m, ripetizioni);
    std::printf("the same, descriptions grow:         %8.1f ms (median of %d; %zu to %zu lines each, %d sheets"
                " against %d)\n",
                c, ripetizioni, minimo, massimo, fogliCrescita, fogli);
    std::printf("bare QPainter text lines to PDF:  %8.1f ms\n", d);
    std::printf("ratio engine / bare:              %8.2f\n", d > 0 ? m / d : 0.0);
    std::printf("ratio growing / fixed:            %8.2f\n", m > 0 ? c / m : 0.0);
    if (n != RigheAttese) return 0;
    const QString testo = banco::md5TestoPdf(cartella.filePath(QStringLiteral("motore.pdf")));
    const QString crescita = banco::md5TestoPdf(cartella.filePath(QStringLiteral("crescita.pdf")));
    const bool uguali = testo == QLatin1String(TestoAtteso) && crescita == QLatin1String(TestoCrescitaAtteso);
    std::printf("same PDF text as before:          %s (%s, %s)\n", uguali ? "yes" : "no",
                testo.isEmpty() ? "not read: is pdftotext missing?" : qPrintable(testo),
                crescita.isEmpty() ? "not read" : qPrintable(crescita));
    return uguali ? 0 : 1;
}
