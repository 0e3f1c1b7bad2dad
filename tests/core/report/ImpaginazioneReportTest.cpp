// Layout beyond fixed bands: texts that grow, columns, groups on new sheets
// and aggregates of a master's own detail rows.
#include "support/TestoPdf.h"
#include "core/grid/RigheProva.h"
#include "core/report/KvaReport.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace impaginazione_report {

using prova::dec;
using prova::righeLette;
using impaginazione::Elemento;
using impaginazione::TipoElemento;

constexpr unsigned Int4 = prova::Int4, Numeric = prova::Numeric, Text = prova::Text;

// Wraps the bands in a one-page report. The two-argument arg fills both places in one pass, so a
// percent marker inside the first text is not taken for the second place.
QString modello(const QString& bande, const QString& attributiPagina = {}) {
    return QStringLiteral("<report version=\"1\"><page name=\"Pagina1\" %1>%2</page></report>").arg(attributiPagina, bande);
}

// Finds the first text element on a sheet, counted from 0, whose whole text matches, or gives
// null. The pointer leads into the report's own pages, so it must not be used after the report is
// prepared again or destroyed.
const Elemento* elementoConTesto(const KvaReport& r, int pagina, const QString& testo) {
    for (const Elemento& e : r.PagineDelDocumento()[size_t(pagina)].elementi)
        if (e.tipo == TipoElemento::Testo && e.testo == testo) return &e;
    return nullptr;
}

// Keeps the order of the page's elements, which the tests below compare as the order of printing.
// Empty texts are kept too.
QStringList testiPagina(const KvaReport& r, int pagina) {
    QStringList t;
    for (const Elemento& e : r.PagineDelDocumento()[size_t(pagina)].elementi)
        if (e.tipo == TipoElemento::Testo) t << e.testo;
    return t;
}

// Exporting also lays the report out, so callers can read the prepared pages afterwards without
// calling Prepara. The extracted text is cut at form feeds: "a\fb\f" gives three pieces, and the
// empty last one is dropped so that the list has one entry per sheet.
QStringList paginePdf(KvaReport& r, const QTemporaryDir& cartella) {
    const QString file = cartella.filePath(QStringLiteral("prova.pdf"));
    r.EsportaPdf(file);
    QStringList pagine = testoPdf(file).split(u'\f');
    if (!pagine.isEmpty() && pagine.last().trimmed().isEmpty()) pagine.removeLast();
    return pagine;
}

// A 600-word memo grows its band over more than one sheet: every word
// reaches the PDF once and in order, the objects under the memo move down
// with it and nothing runs into the page footer; plain and rich text alike.
TEST(ImpaginazioneReport, TestoCheCresceAttraversaIFogli) {
    QStringList parole;
    // The zero padding keeps one word from being the start of another: "parola1" would also be
    // found inside "parola10" and break the count of one below.
    for (int i = 1; i <= 600; ++i) parole << QStringLiteral("parola%1").arg(i, 3, 10, QLatin1Char('0'));
    struct Caso {
        const char* nome;
        QString memo;
        const char* html;
    };
    // The rich text holds the same 600 words as two paragraphs, the second in bold, so the flow
    // has to survive a change of paragraph and of font as well as the sheet break.
    const Caso casi[] = {
        {"semplice", parole.join(u' '), "0"},
        {"html", QStringLiteral("<p>") + parole.mid(0, 300).join(u' ') + QStringLiteral("</p><p><b>") +
                     parole.mid(300).join(u' ') + QStringLiteral("</b></p>"),
         "1"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The short second row shows where the layout resumes once the long one has ended.
        const RowSet rs = righeLette({{"codice", Text}, {"memo", Text}},
                                     {{"PRIMA", c.memo}, {"DOPO", "breve"}});
        KvaReport report;
        report.CaricaDaTesto(modello(QStringLiteral(R"(
          <band type="pageHeader" height="8"><text w="190" h="6">INTESTAZIONE</text></band>
          <band type="masterData" height="12" dataset="r">
            <text w="30" h="5">[r.codice]</text>
            <text name="Memo" x="35" w="60" h="5" stretch="1" html="%1">[r.memo]</text>
            <text x="35" y="6" w="60" h="5">sotto [r.codice]</text>
          </band>
          <band type="pageFooter" height="6"><text w="190" h="5" align="right">Pagina [PAGE] di [TOTALPAGES]</text></band>)")
                                         .arg(QLatin1String(c.html))));
        report.ImpostaDataset(QStringLiteral("r"), &rs);
        QTemporaryDir cartella;
        const QStringList pagine = paginePdf(report, cartella);
        ASSERT_GE(pagine.size(), 2);
        ASSERT_EQ(report.PaginePreparate(), pagine.size());
        const QString tutto = pagine.join(u'\n');
        // Starts at -1 so that a first word found at offset 0 still counts as being in order.
        qsizetype posizione = -1;
        for (const QString& p : parole) {
            EXPECT_EQ(tutto.count(p), 1) << qPrintable(p);
            const qsizetype qui = tutto.indexOf(p);
            EXPECT_GT(qui, posizione) << qPrintable(p);
            posizione = qui;
        }
        // The total in each footer is known only when the last sheet has been laid out, yet the
        // first sheet must already show it.
        for (int i = 0; i < pagine.size(); ++i)
            EXPECT_TRUE(pagine[i].contains(QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(pagine.size()))) << i;
        const int ultima = report.PaginePreparate() - 1;
        const Elemento* sotto = elementoConTesto(report, ultima, QStringLiteral("sotto PRIMA"));
        const Elemento* dopo = elementoConTesto(report, ultima, QStringLiteral("DOPO"));
        ASSERT_TRUE(sotto && dopo);
        // Checks each piece of the long memo. The memo "breve" is left out because it belongs to
        // the second row, which lies below "sotto PRIMA" and would fail the comparison with it.
        for (const auto& pagina : report.PagineDelDocumento())
            for (const Elemento& e : pagina.elementi)
                if (e.nome == u"Memo" && e.testo != u"breve") {
                    // In millimetres, a sheet 297 high less the 10 margin and the 6 footer leaves
                    // 281 as the lowest edge a piece may reach.
                    EXPECT_LE(e.rettangolo.bottom(), 297 - 10 - 6 + 1e-6);
                    // Positions are measured from the top of their own sheet, so only the piece on
                    // the last sheet, where "sotto PRIMA" stands, can be compared with it.
                    if (&pagina == &report.PagineDelDocumento().back()) {
                        EXPECT_LE(e.rettangolo.bottom(), sotto->rettangolo.top() + 1e-6);
                    }
                }
        EXPECT_GE(dopo->rettangolo.top(), sotto->rettangolo.bottom() - 1e-6);
    }
}

RowSet macchine(int n) {
    std::vector<QVariantList> r;
    for (int i = 1; i <= n; ++i) r.push_back({QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'))});
    return righeLette({{"codice", Text}}, r);
}

// 41 rows 11 mm high in two columns share one sheet 21 + 20, in column
// order, whether the band or the page declares the columns.
TEST(ImpaginazioneReport, DueColonneInOrdineDiColonna) {
    // Rows start at 10 + 30 = 40 mm and must end by 297 - 10 - 8 = 279 mm. The 239 mm between hold
    // 21 rows of 11 mm, which leaves 20 of the 41 for the second column.
    const RowSet rs = macchine(41);
    struct Caso {
        const char* nome;
        const char* pagina;
        const char* banda;
    };
    const Caso casi[] = {{"banda", "", R"(columns="2" columnGap="5")"}, {"pagina", R"(columns="2" columnGap="5")", ""}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        KvaReport report;
        report.CaricaDaTesto(modello(QStringLiteral(R"(
          <band type="pageHeader" height="30"><text w="190" h="6">Elenco</text></band>
          <band type="masterData" height="11" dataset="r" %1><text w="80" h="5">[r.codice]</text></band>
          <band type="pageFooter" height="8"><text w="190" h="5">Pagina [PAGE]</text></band>)")
                                         .arg(QLatin1String(c.banda)),
                                     QLatin1String(c.pagina)));
        report.ImpostaDataset(QStringLiteral("r"), &rs);
        report.Prepara();
        ASSERT_EQ(report.PaginePreparate(), 1);
        std::vector<const Elemento*> righe;
        for (const Elemento& e : report.PagineDelDocumento()[0].elementi)
            if (e.testo.startsWith(u'M')) righe.push_back(&e);
        ASSERT_EQ(righe.size(), 41u);
        for (size_t i = 0; i < righe.size(); ++i) {
            // The 190 mm between the margins less the 5 mm gap give two columns of 92.5 mm, so the
            // second one starts at 107.5 mm.
            const double x = i < 21 ? 10 : 10 + 92.5 + 5;
            EXPECT_DOUBLE_EQ(righe[i]->rettangolo.left(), x) << i;
            // Row 20 starts at 40 + 220 = 260 mm and ends at 271. One more would end at 282, past
            // the limit, so row 21 goes back to 40 mm in the second column.
            const double y = 40 + 11 * double(i < 21 ? i : i - 21);
            EXPECT_NEAR(righe[i]->rettangolo.top(), y, 1e-6) << i;
        }
    }
}

// A run of columns over two sheets: each row shows the sheet it reached.
TEST(ImpaginazioneReport, LeColonneSuPiuFogliMostranoIlLoroFoglio) {
    // With no header or footer 277 mm are free, enough for 25 rows of 11 mm in a column. Sheet one
    // takes 50 rows and the other 10 go to sheet two.
    const RowSet rs = macchine(60);
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(
        R"(<band type="masterData" height="11" dataset="r" columns="2"><text w="80" h="5">[r.codice] p[PAGE]</text></band>)")));
    report.ImpostaDataset(QStringLiteral("r"), &rs);
    report.Prepara();
    ASSERT_EQ(report.PaginePreparate(), 2);
    for (int p = 0; p < 2; ++p)
        for (const QString& t : testiPagina(report, p)) EXPECT_TRUE(t.endsWith(QStringLiteral(" p%1").arg(p + 1))) << qPrintable(t);
    EXPECT_EQ(testiPagina(report, 0).size(), 50);   // 25 rows of 11 mm in each column
}

// Per area a header across the sheet, then its causes in two even columns;
// the next area starts under the longer column.
TEST(ImpaginazioneReport, ColonneSottoUnaTestataDiGruppo) {
    const RowSet rs = righeLette({{"area", Text}, {"causa", Text}},
                                 {{"A", "A1"}, {"A", "A2"}, {"A", "A3"}, {"B", "B1"}, {"B", "B2"}});
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(
      <band type="groupHeader" height="10" condition="r.area"><text w="190" h="6">Area : [r.area]</text></band>
      <band type="masterData" height="20" dataset="r" columns="2"><text w="80" h="5">[r.causa]</text></band>)")));
    report.ImpostaDataset(QStringLiteral("r"), &rs);
    report.Prepara();
    ASSERT_EQ(report.PaginePreparate(), 1);
    auto posizione = [&](const char* testo) {
        const Elemento* e = elementoConTesto(report, 0, QString::fromUtf8(testo));
        // A missing text gives a point outside the sheet, so the comparison fails with a readable
        // value instead of following a null pointer.
        return e ? e->rettangolo.topLeft() : QPointF(-1, -1);
    };
    EXPECT_EQ(posizione("Area : A"), QPointF(10, 10));
    EXPECT_EQ(posizione("A1"), QPointF(10, 20));
    EXPECT_EQ(posizione("A2"), QPointF(10, 40));
    // Area A splits two and one. Filled to the bottom first, the left column would have room for
    // A3 at 60 mm; evened out, A3 opens the right column at 10 + 190 / 2 = 105 mm.
    EXPECT_EQ(posizione("A3"), QPointF(105, 20));
    // The left column of area A ends at 20 + 2 * 20 = 60 mm, and the next header starts there, not
    // under the shorter right column at 40 mm.
    EXPECT_EQ(posizione("Area : B"), QPointF(10, 60));
    EXPECT_EQ(posizione("B1"), QPointF(10, 70));
    EXPECT_EQ(posizione("B2"), QPointF(105, 70));
}

// Each category on sheets of its own, numbered from 1 within it, its
// header repeated on every sheet it spans.
TEST(ImpaginazioneReport, NuovaPaginaPerGruppoConNumerazione) {
    std::vector<QVariantList> r;
    for (int i = 0; i < 2; ++i) r.push_back({"Bulloni", QStringLiteral("B%1").arg(i)});
    // Under the 8 mm header and above the 6 mm footer a sheet has 263 mm, which is 43 rows of 6
    // mm. Sixty rows therefore need two sheets, and the three categories four in all.
    for (int i = 0; i < 60; ++i) r.push_back({"Dadi", QStringLiteral("D%1").arg(i)});
    r.push_back({"Viti", "V0"});
    const RowSet rs = righeLette({{"categoria", Text}, {"codice", Text}}, r);
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(
      <band type="title" height="10"><text w="190" h="6">Cartellini</text></band>
      <band type="groupHeader" height="8" condition="r.categoria" newPage="1" resetPageNumber="1" repeatOnNewPage="1">
        <text w="190" h="6">Categoria [r.categoria]</text></band>
      <band type="masterData" height="6" dataset="r"><text w="80" h="5">[r.codice]</text></band>
      <band type="pageFooter" height="6"><text w="190" h="5">Pagina [PAGE] di [TOTALPAGES]</text></band>)")));
    report.ImpostaDataset(QStringLiteral("r"), &rs);
    report.Prepara();
    ASSERT_EQ(report.PaginePreparate(), 4);
    // Both the page number and the total count within the category: the third sheet of the
    // document reads 2 of 2. The first category stays on the sheet with the title, although its
    // header asks for a new page.
    const char* attese[][2] = {{"Categoria Bulloni", "Pagina 1 di 1"},
                               {"Categoria Dadi", "Pagina 1 di 2"},
                               {"Categoria Dadi", "Pagina 2 di 2"},
                               {"Categoria Viti", "Pagina 1 di 1"}};
    for (int p = 0; p < 4; ++p) {
        const QStringList t = testiPagina(report, p);
        // Exactly one header per sheet: the repeat must not add a second one where the group
        // begins.
        EXPECT_EQ(t.count(QString::fromUtf8(attese[p][0])), 1) << p << qPrintable(t.join(u'|'));
        EXPECT_TRUE(t.contains(QString::fromUtf8(attese[p][1]))) << p << qPrintable(t.join(u'|'));
        EXPECT_EQ(t.contains(u"Cartellini"), p == 0) << p;
    }
    EXPECT_TRUE(testiPagina(report, 2).contains(u"D59"));

    // The same with the rows in two columns: the header still repeats.
    QString colonne = report.SalvaInTesto();
    // Relies on the saved text writing the attribute in just this form. If nothing were replaced,
    // the 100 rows would fill three sheets in a single column, and the page count below would
    // fail.
    colonne.replace(QStringLiteral("dataset=\"r\""), QStringLiteral("dataset=\"r\" columns=\"2\""));
    const RowSet molte = righeLette({{"categoria", Text}, {"codice", Text}},
                                    std::vector<QVariantList>(100, QVariantList{"Dadi", "D"}));
    report.CaricaDaTesto(colonne);
    report.ImpostaDataset(QStringLiteral("r"), &molte);
    report.Prepara();
    // Title, header and footer leave 253 mm on the first sheet, so two columns of 42 rows take 84
    // and the other 16 go to the second.
    ASSERT_EQ(report.PaginePreparate(), 2);
    for (int p = 0; p < 2; ++p) EXPECT_TRUE(testiPagina(report, p).contains(u"Categoria Dadi")) << p;
}

// A master totals its own detail rows, in its footer and in the master
// band itself (shown before the rows it totals); the next master starts
// again; a footer of the master totals every master row.
TEST(ImpaginazioneReport, AggregatiDeiDettagliDelMaster) {
    const RowSet testate = righeLette({{"id", Int4}, {"numero", Text}}, {{1, "A"}, {2, "B"}});
    // The last amount is null on purpose: document B has two detail rows but only one value to
    // total.
    const RowSet righe = righeLette({{"id", Int4}, {"importo", Numeric}},
                                    {{1, dec("1.10")}, {1, dec("2.20")}, {1, dec("3.30")}, {2, dec("5")}, {2, QVariant()}});
    KvaReport report;
    // Footers belong to a level by their position: the first one after the detail band closes the
    // rows of one document, the second closes the whole run of documents.
    report.CaricaDaTesto(modello(QStringLiteral(R"(
      <band type="masterData" height="6" dataset="t">
        <text w="190" h="5" format="#,##0.00">Documento [t.numero] totale [SUM(d.importo)]</text></band>
      <band type="detailData" height="5" dataset="d" masterField="id" detailField="id">
        <text w="100" h="5" format="#,##0.00">[d.importo]</text></band>
      <band type="footer" height="6">
        <text w="150" h="5" format="#,##0.00">Somma [SUM(d.importo)] min [MIN(d.importo)] max [MAX(d.importo)] media [AVG(d.importo)]</text>
        <text x="150" w="40" h="5">righe [COUNT(d.importo)]</text></band>
      <band type="footer" height="6"><text w="190" h="5">Documenti [COUNT(t.numero)]</text></band>)")));
    report.ImpostaDataset(QStringLiteral("t"), &testate);
    report.ImpostaDataset(QStringLiteral("d"), &righe);
    report.Prepara();
    // Document A gives 1.10 + 2.20 + 3.30 = 6.60 and an average of 2.20. For B the null row still
    // prints, as an empty text, but is not counted: the count is 1 and the average 5.00, not 2.50.
    // Without a restart, B would total 11.60.
    EXPECT_EQ(testiPagina(report, 0),
              QStringList({"Documento A totale 6,60", "1,10", "2,20", "3,30",
                           "Somma 6,60 min 1,10 max 3,30 media 2,20", "righe 3", "Documento B totale 5,00", "5,00", "",
                           "Somma 5,00 min 5,00 max 5,00 media 5,00", "righe 1", "Documenti 2"}));
}

// A header band heads the detail band after it: once per master row,
// above that row's detail rows, and not at all for a master without them.
TEST(ImpaginazioneReport, IntestazioneDeiDettagli) {
    // The rows cover each combination the headers must handle: A and C have rows only in the first
    // detail, B only in the second.
    const RowSet testate = righeLette({{"id", Int4}, {"numero", Text}}, {{1, "A"}, {2, "B"}, {3, "C"}});
    const RowSet righe = righeLette({{"id", Int4}, {"voce", Text}}, {{1, "a1"}, {1, "a2"}, {3, "c1"}});
    const RowSet altre = righeLette({{"id", Int4}, {"nome", Text}}, {{2, "b-x"}});
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(
      <band type="masterData" height="6" dataset="t"><text w="190" h="5">Documento [t.numero]</text></band>
      <band type="header" height="5"><text w="100" h="5">Voce</text></band>
      <band type="detailData" height="5" dataset="d" masterField="id" detailField="id">
        <text w="100" h="5">[d.voce]</text></band>
      <band type="header" height="5"><text w="100" h="5">Nome</text></band>
      <band type="detailData" height="5" dataset="n" masterField="id" detailField="id">
        <text w="100" h="5">[n.nome]</text></band>)")));
    report.ImpostaDataset(QStringLiteral("t"), &testate);
    report.ImpostaDataset(QStringLiteral("d"), &righe);
    report.ImpostaDataset(QStringLiteral("n"), &altre);
    report.Prepara();
    // "Nome" is missing under A and C and "Voce" under B, since a header prints only together with
    // rows of the detail band that follows it.
    EXPECT_EQ(testiPagina(report, 0),
              QStringList({"Documento A", "Voce", "a1", "a2", "Documento B", "Nome", "b-x", "Documento C", "Voce",
                           "c1"}));
    // Saving, loading and saving again must keep the band's type, or a stored report would lose
    // these headers.
    KvaReport copia;
    copia.CaricaDaTesto(report.SalvaInTesto());
    EXPECT_TRUE(copia.SalvaInTesto().contains("type=\"header\"")) << copia.SalvaInTesto().toStdString();
}

}  // namespace impaginazione_report
