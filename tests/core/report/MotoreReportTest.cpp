/*
 * Feeds small XML templates and made-up rows to a KvaReport and checks the outcome, from parsing
 * and expressions to PDF, XLSX and printing. A test loads a template, binds row sets and
 * variables, then prepares, exports or prints. The outcome is read either from the prepared sheets
 * in memory, which give exact texts and places in millimetres, or from the finished file read back
 * by an outside tool. Loading has to come before the changes to named objects, since a new load
 * drops them. Row sets are bound by address and have to live as long as the report uses them.
 */
#include "support/TestoPdf.h"
#include "core/grid/RigheProva.h"
#include "core/report/DisegnoReport.h"
#include "core/report/EspressioniReport.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include <QBuffer>
#include <QDir>
#include <QPaintEngine>
#include <QPainter>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace motore_report {

using prova::dec;
using prova::righeLette;

// The text of every sheet of a PDF, as pdftotext reads it back.
QStringList paginePdf(const QString& file) {
    // pdftotext closes a sheet with a form feed, so two sheets "a\fb\f" split into "a", "b" and an
    // empty third piece. That last piece has to go or the sheet counts in the tests would be one
    // too high.
    QStringList pagine = testoPdf(file).split(u'\f');
    // At most one piece is dropped, so a blank sheet in the middle, or one before the final form
    // feed, still counts.
    if (!pagine.isEmpty() && pagine.last().trimmed().isEmpty()) pagine.removeLast();
    return pagine;
}

// The texts of one prepared sheet, in drawing order.
QStringList testi(const KvaReport& r, int pagina) {
    QStringList t;
    // The index is not checked: the report has to be prepared already and pagina, counted from 0,
    // must be below PaginePreparate(). Pictures, lines and barcodes are passed over, even though a
    // barcode carries data too.
    for (const auto& e : r.PagineDelDocumento()[size_t(pagina)].elementi)
        if (e.tipo == impaginazione::TipoElemento::Testo) t << e.testo;
    return t;
}

// Joins the sheets into one list, so a test that compares it whole fixes the order of the texts
// but not where a sheet ends.
QStringList tuttiITesti(const KvaReport& r) {
    QStringList t;
    for (int p = 0; p < r.PaginePreparate(); ++p) t << testi(r, p);
    return t;
}

// Gives the message of a failed preparation, or an empty string when it succeeds. Other kinds of
// exception pass through and fail the test by themselves.
QString errorePreparando(KvaReport& r) {
    try {
        r.Prepara();
    } catch (const EKvaError& e) {
        return e.messaggio();
    }
    return {};
}

// A template page with the given bands (A4, margins 10).
QString modello(const QString& bande, const QString& altrePagine = {}) {
    // Both pieces go in with one arg call, which replaces the markers in a single pass: a %2
    // inside the bands stays as it is. altrePagine has to hold complete page elements, because it
    // lands after the closing tag of the first page.
    return QStringLiteral("<report version=\"1\"><page name=\"Pagina1\">%1</page>%2</report>").arg(bande, altrePagine);
}

constexpr unsigned Int4 = prova::Int4, Numeric = prova::Numeric, Text = prova::Text, Date = prova::Date;

// The ids 1 and 2 are the ones righe() repeats on its lines, so that the detail band finds 60
// lines for each document.
RowSet testate() {
    return righeLette({{"id_documento", Int4}, {"numero", Text}}, {{1, "DOC-A"}, {2, "DOC-B"}});
}

// 60 lines per document: enough for several sheets.
RowSet righe() {
    // The lines come grouped by document, 120 in all at 0.10 each, which makes the 12.00 expected
    // in the summary. The counter is padded to two digits, so the codes run from R1-01 to R1-60
    // and no code is the beginning of another.
    std::vector<QVariantList> r;
    for (int doc = 1; doc <= 2; ++doc)
        for (int i = 1; i <= 60; ++i)
            r.push_back({doc, QStringLiteral("R%1-%2").arg(doc).arg(i, 2, 10, QLatin1Char('0')), dec("0.10")});
    return righeLette({{"id_documento", Int4}, {"codice", Text}, {"importo", Numeric}}, r);
}

// Puts one band of each kind of a plain document together. Field names appear both quoted and
// bare, as in righe."importo" and righe.codice, so both spellings pass through the expression
// parser.
const QString MasterDettaglio = modello(QStringLiteral(R"(
    <band type="title" height="10"><text x="0" y="0" w="190" h="8">TITOLO fiscale affluente</text></band>
    <band type="pageHeader" height="8"><text x="0" y="0" w="190" h="6">INTESTAZIONE</text></band>
    <band type="masterData" name="Master" height="8" dataset="testate">
      <text name="Numero" x="0" y="0" w="100" h="6">Documento [testate."numero"]</text>
    </band>
    <band type="detailData" name="Dettaglio" height="5" dataset="righe" masterField="id_documento" detailField="id_documento">
      <text name="Codice" x="10" y="0" w="50" h="5">[righe.codice]</text>
      <text name="Importo" x="100" y="0" w="40" h="5" align="right" format="#,##0.00">[righe."importo"]</text>
    </band>
    <band type="pageFooter" height="6"><text x="0" y="0" w="190" h="5" align="right">Pagina [PAGE] di [TOTALPAGES]</text></band>
    <band type="summary" height="10"><text x="0" y="0" w="190" h="6" format="currency">Totale [SUM([righe."importo"])]</text></band>
  )"));

TEST(MotoreReport, MasterDettaglioInPdf) {
    // Declared before the report, the row sets are destroyed after it, so the addresses it holds
    // stay valid to the end.
    const RowSet t = testate(), r = righe();
    KvaReport report;
    report.CaricaDaTesto(MasterDettaglio);
    report.ImpostaDataset(QStringLiteral("testate"), &t);
    report.ImpostaDataset(QStringLiteral("Righe"), &r);   // names ignore case
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("documenti.pdf"));
    // No Prepara comes before: the export lays the document out itself, and PaginePreparate()
    // tells the result afterwards.
    report.EsportaPdf(file);

    const QStringList pagine = paginePdf(file);
    // The 120 detail lines of 5 mm need 600 mm. A sheet leaves 297 - 20 of margins - 8 of header -
    // 6 of footer = 263 mm, so two sheets cannot hold them.
    ASSERT_GE(pagine.size(), 3);
    EXPECT_EQ(report.PaginePreparate(), pagine.size());
    const QString tutto = pagine.join(u'\f');
    for (int i = 0; i < pagine.size(); ++i) {
        EXPECT_TRUE(pagine[i].contains(u"INTESTAZIONE")) << i;
        EXPECT_TRUE(pagine[i].contains(QStringLiteral("Pagina %1 di %2").arg(i + 1).arg(pagine.size()))) << i;
        // Comparing the two truth values checks both sides at once: the text stands on the last
        // sheet and is absent from the others. The title below is tested the same way for the
        // first sheet.
        EXPECT_EQ(pagine[i].contains(u"Totale"), i == pagine.size() - 1) << i;
        // The title has the letter groups "fi" and "ffl", which a font may draw as single glyphs.
        // The match needs them back from the PDF as separate letters.
        EXPECT_EQ(pagine[i].contains(u"TITOLO fiscale affluente"), i == 0) << i;
    }
    EXPECT_EQ(tutto.count(u"Totale"), 1);
    EXPECT_TRUE(tutto.contains(QStringLiteral("Totale € 12,00"))) << qPrintable(pagine.last());
    EXPECT_TRUE(tutto.contains(u"0,10"));
    // Each detail row under its own document, in order.
    const qsizetype a = tutto.indexOf(u"Documento DOC-A"), b = tutto.indexOf(u"Documento DOC-B");
    // indexOf gives -1 for a missing text, so both headings have to be found before their places
    // can serve as limits for the detail rows.
    ASSERT_TRUE(a >= 0 && b > a);
    EXPECT_TRUE(tutto.indexOf(u"R1-01") > a && tutto.indexOf(u"R1-60") < b);
    EXPECT_TRUE(tutto.indexOf(u"R2-01") > b && tutto.contains(u"R2-60"));
    // This count also backs the order test on R1-60 above: a missing code would give -1, which is
    // less than b and would pass there.
    EXPECT_EQ(tutto.count(u"R1-"), 60);

    // No band runs into the page footer: everything but the footer ends above it.
    for (const auto& pagina : report.PagineDelDocumento())
        for (const auto& e : pagina.elementi) {
            // The footer is told apart by how its text begins. For the rest the limit is 297 - 10
            // of margin - 6 of footer = 281 mm, with a small tolerance for sums of fractional
            // heights.
            if (!e.testo.startsWith(u"Pagina")) {
                EXPECT_LE(e.rettangolo.bottom(), 297 - 10 - 6 + 1e-6) << qPrintable(e.testo);
            }
        }
}

TEST(MotoreReport, PaginaNascostaNonProducePagine) {
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(<band type="title" height="10"><text w="100" h="5">PRIMA</text></band>)"),
                                 QStringLiteral(R"(<page name="Condizioni"><band type="title" height="10"><text w="100" h="5">SECONDA</text></band></page>)")));
    // NumeroPagine counts the pages of the template, PaginePreparate the sheets laid out from
    // them. They agree here because neither page overflows.
    ASSERT_EQ(report.NumeroPagine(), 2);
    report.Prepara();
    EXPECT_EQ(report.PaginePreparate(), 2);
    // Template pages count from 0, so this hides "Condizioni". The report is already prepared with
    // two sheets; the export below lays it out again, which is why the count drops to one.
    report.ImpostaPaginaVisibile(1, false);
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("una.pdf"));
    report.EsportaPdf(file);
    EXPECT_EQ(report.PaginePreparate(), 1);
    const QStringList pagine = paginePdf(file);
    ASSERT_EQ(pagine.size(), 1);
    EXPECT_TRUE(pagine[0].contains(u"PRIMA"));
    EXPECT_FALSE(pagine[0].contains(u"SECONDA"));
}

TEST(MotoreReport, GruppiConSommaNelPiede) {
    // The rows come sorted by category, as the group breaks where the value of its condition
    // changes from one row to the next. The null amount and the negative one are there for the
    // sums.
    const RowSet rs = righeLette({{"categoria", Text}, {"codice", Text}, {"importo", Numeric}},
                                 {{"Dadi", "D1", dec("0.10")}, {"Dadi", "D2", dec("0.20")},
                                  {"Viti", "V1", dec("1234.505")}, {"Viti", "V2", QVariant()},
                                  {"Zeta", "Z1", dec("-1")}});
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(
      <band type="groupHeader" height="6" condition="r.&quot;categoria&quot;"><text w="100" h="5">Categoria [r."categoria"]</text></band>
      <band type="masterData" height="5" dataset="r"><text w="100" h="5">[r.codice] [LINE]</text></band>
      <band type="groupFooter" height="6"><text w="100" h="5" format="#,##0.000">Totale [r."categoria"]: [SUM([r."importo"])]</text></band>
      <band type="summary" height="6"><text w="100" h="5" format="#,##0.000">Generale [SUM(r.importo)]</text></band>)")));
    report.ImpostaDataset(QStringLiteral("r"), &rs);
    report.Prepara();
    // LINE runs on through the groups, from 1 to 5. A footer prints the category of the group that
    // just ended, not of the row that ended it. The null of V2 adds nothing, so Viti gives
    // 1234.505, and the whole is 0.30 + 1234.505 - 1 = 1233.805.
    EXPECT_EQ(tuttiITesti(report),
              QStringList({"Categoria Dadi", "D1 1", "D2 2", "Totale Dadi: 0,300", "Categoria Viti", "V1 3", "V2 4",
                           "Totale Viti: 1.234,505", "Categoria Zeta", "Z1 5", "Totale Zeta: -1,000",
                           "Generale 1.233,805"}));
}

TEST(MotoreReport, FormatiDiVisualizzazione) {
    struct Caso {
        QVariant valore;
        const char* formato;
        const char* atteso;
    };
    // Patterns are written with a comma for thousands and a point for decimals, while the output
    // follows Italian use: 1234567.891 with "#,##0.00" gives 1.234.567,89. An empty format keeps
    // the decimals the number has, and gives a date as day, month, year. A null becomes an empty
    // text under a format, and a text passes through a number format unchanged.
    const Caso casi[] = {
        {dec("1234.5"), "currency", "€ 1.234,50"},
        {dec("-1234.5"), "currency", "-€ 1.234,50"},
        {dec("1234567.891"), "#,##0.00", "1.234.567,89"},
        {dec("2.5"), "0.000", "2,500"},
        {42, "#,##0.00", "42,00"},
        {dec("1234.50"), "", "1234,50"},
        {QDate(2024, 12, 31), "dd/MM/yyyy", "31/12/2024"},
        {QDate(2024, 3, 1), "", "01/03/2024"},
        {QDateTime(QDate(2024, 3, 1), QTime(14, 5)), "dd/MM/yyyy HH:mm", "01/03/2024 14:05"},
        {QVariant(), "currency", ""},
        {QVariant(), "dd/MM/yyyy", ""},
        {QStringLiteral("testo"), "#,##0.00", "testo"},
    };
    // The expected texts hold the euro sign and are read as UTF-8; the patterns are plain ASCII,
    // for which Latin-1 is enough.
    for (const Caso& c : casi)
        EXPECT_EQ(espressionireport::formattaValore(c.valore, QLatin1String(c.formato)), QString::fromUtf8(c.atteso))
            << c.formato << " " << qPrintable(c.valore.toString());

    // The same through a text object's format, money exact through arithmetic.
    KvaReport report;
    // One format serves both brackets of the text. It turns 0.10 * 3 into € 0,30, while the date,
    // which a currency format does not fit, falls back to its usual form.
    report.CaricaDaTesto(modello(QStringLiteral(
        R"(<band type="title" height="10"><text w="100" h="5" format="currency">[prezzo * 3] / [data]</text></band>)")));
    report.ImpostaVariabile(QStringLiteral("prezzo"), QVariant::fromValue(Decimal("0.10")));
    report.ImpostaVariabile(QStringLiteral("data"), QDate(2024, 1, 2));
    report.Prepara();
    EXPECT_EQ(tuttiITesti(report), QStringList{QStringLiteral("€ 0,30 / 02/01/2024")});
}

TEST(MotoreReport, EspressioniNeiTesti) {
    struct Caso {
        const char* testo;
        const char* atteso;
    };
    // With n = 7 the minus binds to n alone, so -n + 1 is -6 and not -8. A doubled quote stands
    // for one quote inside a text, and a doubled opening bracket prints one bracket and leaves
    // what follows unevaluated. A bracket that is not closed stays as plain text. Texts compare
    // with case, hence "no" for 'rossi'.
    const Caso casi[] = {
        {"[2 + 3 * 4]", "14"},
        {"[(2 + 3) * 4]", "20"},
        {"[10 / 4]", "2,5"},
        {"[-n + 1]", "-6"},
        {"['a' + 'b''c']", "ab'c"},
        {"[nome + ' ' + n]", "Rossi 7"},
        {"[IIF(n > 5, 'molti', 'pochi')]", "molti"},
        {"[IIF(n <= 5 OR nome = 'Rossi', 'si', 'no')]", "si"},
        {"[IIF(nome = 'rossi', 'si', 'no')]", "no"},
        {"[IIF(NOT (n <> 7), 1, 0)]", "1"},
        {"[[non è un'espressione] e [n]", "[non è un'espressione] e 7"},
        {"parentesi [aperta", "parentesi [aperta"},
        {"[vuota]", ""},
    };
    for (const Caso& c : casi) {
        KvaReport report;
        // The cases contain <, > and quotes and are placed inside XML, so they are escaped first;
        // otherwise the template would not parse.
        report.CaricaDaTesto(modello(QStringLiteral(R"(<band type="title" height="10"><text w="100" h="5">%1</text></band>)")
                                         .arg(QString::fromUtf8(c.testo).toHtmlEscaped())));
        report.ImpostaVariabile(QStringLiteral("n"), 7);
        // Set as "Nome" and read as "nome": the names of variables ignore case.
        report.ImpostaVariabile(QStringLiteral("Nome"), QStringLiteral("Rossi"));
        // A variable set to null is known and prints as empty. One that was not set at all stops
        // the preparation, as ErroriInItaliano checks.
        report.ImpostaVariabile(QStringLiteral("vuota"), QVariant());
        report.Prepara();
        EXPECT_EQ(tuttiITesti(report), QStringList{QString::fromUtf8(c.atteso)}) << c.testo;
    }
}

TEST(MotoreReport, OggettiNominatiNascostiERiempiti) {
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(
      <band type="title" height="20">
        <text name="Sconto" w="100" h="5">SCONTO</text>
        <text name="Nota" y="5" w="100" h="5">nota del modello</text>
        <text name="Riservato" y="10" w="100" h="5" visible="0">RISERVATO</text>
        <picture name="Logo" y="15" w="10" h="5"/>
      </band>
      <band type="summary" name="Firme" height="10"><text w="100" h="5">FIRME</text></band>)")));
    // The lookup ignores case and covers bands as well as objects: "Firme" is the summary band.
    EXPECT_TRUE(report.EsisteOggetto(QStringLiteral("sconto")));
    EXPECT_TRUE(report.EsisteOggetto(QStringLiteral("Firme")));
    EXPECT_FALSE(report.EsisteOggetto(QStringLiteral("Assente")));
    report.Prepara();
    EXPECT_EQ(tuttiITesti(report), QStringList({"SCONTO", "nota del modello", "FIRME"}));

    // The changes below act on a report already prepared and show in the next Prepara. Hiding the
    // band "Firme" takes its text away with it.
    report.MostraOggetto(QStringLiteral("Sconto"), false);
    report.MostraOggetto(QStringLiteral("Riservato"), true);
    report.MostraOggetto(QStringLiteral("Firme"), false);
    // The new text is read for expressions like one from the template, so [cliente] is filled from
    // the variable when the report is prepared.
    report.ImpostaTestoOggetto(QStringLiteral("Nota"), QStringLiteral("Cliente [cliente]"));
    report.ImpostaVariabile(QStringLiteral("cliente"), QStringLiteral("Bianchi"));
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    report.ImpostaImmagineOggetto(QStringLiteral("Logo"), logo);
    report.Prepara();
    EXPECT_EQ(tuttiITesti(report), QStringList({"Cliente Bianchi", "RISERVATO"}));
    const auto& elementi = report.PagineDelDocumento()[0].elementi;
    // The picture keeps its own 20 x 10 pixels in the prepared sheet, whatever the box in
    // millimetres, which is how it is recognised here.
    EXPECT_TRUE(std::any_of(elementi.begin(), elementi.end(), [](const auto& e) {
        return e.tipo == impaginazione::TipoElemento::Immagine && e.immagine.size() == QSize(20, 10);
    }));

    // Loading a template again forgets the overrides.
    report.CaricaDaTesto(report.SalvaInTesto());
    // The first texts are back, so SalvaInTesto wrote the template as it was loaded, without the
    // hidden objects, the new text or the shown one.
    report.Prepara();
    EXPECT_EQ(tuttiITesti(report), QStringList({"SCONTO", "nota del modello", "FIRME"}));
}

TEST(MotoreReport, CodiciABarreDiOgniSimbologia) {
    // EAN-13 appears twice because it takes 12 digits, for which the check digit is worked out, or
    // all 13 with the digit given. The QR data has accented letters, beyond plain ASCII.
    const RowSet rs = righeLette({{"simbologia", Text}, {"dati", Text}},
                                 {{"code39", "ABC-123"}, {"code128", "Kanvatra/01"}, {"ean13", "590123412345"},
                                  {"ean13", "5901234123457"}, {"qr", "https://esempio.it/ordine?id=42 àè"}});
    // The symbology is an attribute of the template and not an expression, so each row needs a
    // template and a report of its own.
    for (int i = 0; i < rs.rowCount(); ++i) {
        const QString simbologia = rs.value(i, 0).toString(), dati = rs.value(i, 1).toString();
        KvaReport report;
        report.CaricaDaTesto(modello(QStringLiteral(
            R"(<band type="title" height="30"><barcode name="Codice" w="60" h="25" symbology="%1">[dati]</barcode></band>)")
                                         .arg(simbologia)));
        report.ImpostaVariabile(QStringLiteral("dati"), dati);
        QTemporaryDir cartella;
        ASSERT_NO_THROW(report.EsportaPdf(cartella.filePath(QStringLiteral("codice.pdf")))) << qPrintable(simbologia);
        const auto& elementi = report.PagineDelDocumento()[0].elementi;
        // The count and the pointer are asserted before use, because the lines after them index
        // the list and dereference codice.
        ASSERT_EQ(elementi.size(), 1u) << qPrintable(simbologia);
        ASSERT_TRUE(elementi[0].codice) << qPrintable(simbologia);
        EXPECT_GT(elementi[0].codice->barre.size(), 10u) << qPrintable(simbologia);
        EXPECT_EQ(elementi[0].codice->quadrato, simbologia == u"qr");
        EXPECT_GT(QFileInfo(cartella.filePath(QStringLiteral("codice.pdf"))).size(), 0);
    }

    // A wrong check digit, or letters, stop the preparation with the object named.
    for (const char* sbagliato : {"5901234123450", "59012341234X"}) {
        // The digits 590123412345, weighted 1 and 3 in turn, add up to 83; 7 more reach 90, so the
        // check digit is 7 and the final 0 is wrong. The second value has the right length of 12
        // but ends in a letter.
        KvaReport report;
        report.CaricaDaTesto(modello(QStringLiteral(
            R"(<band type="title" height="30"><barcode name="Ean" w="60" h="25" symbology="ean13">%1</barcode></band>)")
                                         .arg(QLatin1String(sbagliato))));
        const QString errore = errorePreparando(report);
        EXPECT_TRUE(errore.startsWith(u"Codice a barre non valido nell'oggetto \"Ean\": ")) << qPrintable(errore);
    }
}

TEST(MotoreReport, TestoSalvatoERicaricatoUguale) {
    // The template gathers what is easily lost in a save: quotes, backslashes, entities, accented
    // letters, fractions, colours with transparency and switches turned off.
    const QString testo = QStringLiteral(R"(<report version="1">
      <page name="Pàgina &quot;uno&quot;" size="A5" orientation="landscape" marginLeft="5.5">
        <band type="groupHeader" name="G" height="6" condition="[d.&quot;cat&quot;] + '\\'"><text w="50" h="5">x</text></band>
        <band type="masterData" name="M" height="5" dataset="d" visible="0">
          <text name="T" x="1.25" w="80" h="5" font="DejaVu Serif" size="8.5" bold="1" italic="1" underline="1" align="center"
                valign="bottom" color="#112233" background="#80ffffff" border="1" wrap="0" format="#,##0.00">Prezzo "netto" C:\dati\ àèìòù € &lt;tag&gt; &amp; [d."v"]</text>
          <line x1="0" y1="1" x2="190" y2="1" width="0.5" color="red"/>
          <rect x="1" y="1" w="2" h="2" width="0" fill="#eeeeee"/>
          <picture name="P" w="3" h="3" field="[d.&quot;img&quot;]" keepAspect="0"/>
          <picture w="3" h="3" file="/percorso/logo ü.png"/>
          <barcode w="30" h="10" symbology="qr" showText="0">[d."codice"]</barcode>
        </band>
      </page>
      <page width="100" height="50.5"/>
    </report>)");
    KvaReport report;
    report.CaricaDaTesto(testo);
    const QString salvato = report.SalvaInTesto();
    KvaReport copia;
    copia.CaricaDaTesto(salvato);
    // The second save is compared with the first and not with the text above, since the layout and
    // the order of attributes of a saved template may differ from those written by hand.
    EXPECT_EQ(copia.SalvaInTesto(), salvato);
    const auto& m = copia.ModelloCaricato();
    ASSERT_EQ(m.pagine.size(), 2u);
    EXPECT_EQ(m.pagine[0].nome, QStringLiteral("Pàgina \"uno\""));
    EXPECT_TRUE(m.pagine[0].orizzontale);
    // A5 is 148 x 210 mm; laid on its side, the sheet is 210 wide.
    EXPECT_EQ(m.pagine[0].larghezzaFoglio(), 210);
    EXPECT_EQ(m.pagine[0].bande[0].condizione, QStringLiteral("[d.\"cat\"] + '\\\\'"));
    EXPECT_FALSE(m.pagine[0].bande[1].visibile);
    const auto& t = m.pagine[0].bande[1].oggetti[0];
    EXPECT_EQ(t.testo, QStringLiteral("Prezzo \"netto\" C:\\dati\\ àèìòù € <tag> & [d.\"v\"]"));
    // In "#80ffffff" the first pair is the opacity, and 0x80 is 128.
    EXPECT_EQ(t.sfondo, QColor(255, 255, 255, 128));
    EXPECT_EQ(t.dimensione, 8.5);
    EXPECT_EQ(m.pagine[0].bande[1].oggetti[4].file, QStringLiteral("/percorso/logo ü.png"));
    EXPECT_EQ(m.pagine[1].larghezza, 100);
    EXPECT_EQ(m.pagine[1].altezza, 50.5);

    // The empty text is one A4 page without bands.
    report.CaricaDaTesto(QString());
    report.Prepara();
    ASSERT_EQ(report.PaginePreparate(), 1);
    EXPECT_EQ(report.DimensionePagina(0), QSizeF(210, 297));
}

TEST(MotoreReport, ErroriInItaliano) {
    struct Caso {
        QString testo;
        const char* atteso;
    };
    // These errors come at load time. Where only the beginning of a message is given, the rest is
    // left open: the first case stops before the details of the XML error.
    const Caso caricamento[] = {
        {QStringLiteral("<report>\n<page>\n<band type=\"masterData\" height=\"5\">\n</page></report>"), "Report non valido: XML non ben formato"},
        {QStringLiteral("<report>\n<page>\n<band type=\"nastro\" height=\"5\"/></page></report>"), "Report non valido: tipo di banda \"nastro\" sconosciuto (riga 3)"},
        {QStringLiteral("<report>\n<page size=\"B7\"/></report>"), "Report non valido: formato di pagina \"B7\" sconosciuto (riga 2)"},
        {QStringLiteral("<report><page><band type=\"title\" height=\"alto\"/></page></report>"), "Report non valido: valore non numerico \"alto\" dell'attributo height (riga 1)"},
        {QStringLiteral("<report>\n<page>"), "Report non valido: documento incompleto (riga 2)"},
        {QStringLiteral("testo qualunque"), "Report non valido: "},
        {QStringLiteral("<documento/>"), "Report non valido: l'elemento radice deve essere <report> (riga 1)"},
    };
    for (const Caso& c : caricamento) {
        KvaReport report;
        try {
            report.CaricaDaTesto(c.testo);
            // A load that does not fail is reported without leaving the loop, so the remaining
            // cases still run.
            ADD_FAILURE() << "nessun errore per " << qPrintable(c.testo);
        } catch (const EKvaError& e) {
            EXPECT_TRUE(e.messaggio().startsWith(QString::fromUtf8(c.atteso))) << qPrintable(e.messaggio());
            // Checked apart from the beginning because two of the expected texts stop before the
            // line number.
            EXPECT_TRUE(e.messaggio().contains(u"(riga ")) << qPrintable(e.messaggio());
        }
    }

    const RowSet rs = righeLette({{"prezzo", Numeric}}, {{dec("1")}});
    // These templates load without complaint and fail in Prepara, where names meet the bound data
    // and expressions are evaluated. An object without a name is told by its kind and its position
    // in the band, as in "Testo 2".
    const Caso preparazione[] = {
        {QStringLiteral(R"(<band type="masterData" height="5" dataset="d"><text name="Prezzo" w="9" h="5">[d."prezo"]</text></band>)"),
         "Campo sconosciuto \"prezo\" del dataset \"d\" nell'oggetto \"Prezzo\""},
        {QStringLiteral(R"(<band type="masterData" name="Master" height="5" dataset="x"/>)"),
         "Dataset sconosciuto \"x\" nella banda \"Master\""},
        {QStringLiteral(R"(<band type="title" height="5"><text w="9" h="5">ok</text><text w="9" h="5">[1 +]</text></band>)"),
         "Espressione non valida nell'oggetto Testo 2 della banda \"title\": espressione incompleta"},
        {QStringLiteral(R"(<band type="title" height="5"><text name="F" w="9" h="5">[FOO(1)]</text></band>)"),
         "Espressione non valida nell'oggetto \"F\": funzione \"FOO\" sconosciuta"},
        {QStringLiteral(R"(<band type="title" height="5"><text name="V" w="9" h="5">[cliente]</text></band>)"),
         "Variabile sconosciuta \"cliente\" nell'oggetto \"V\""},
        {QStringLiteral(R"(<band type="masterData" height="5" dataset="d"><text name="D" w="9" h="5">[d.prezzo / 0]</text></band>)"),
         "divisione per zero nell'oggetto \"D\""},
    };
    for (const Caso& c : preparazione) {
        KvaReport report;
        report.CaricaDaTesto(modello(c.testo));
        report.ImpostaDataset(QStringLiteral("d"), &rs);
        // Here the whole message has to match. An empty string, meaning that nothing failed, would
        // not match either.
        EXPECT_EQ(errorePreparando(report), QString::fromUtf8(c.atteso));
    }
}

// The user's cache of the test, in place of the real one, for as long as it lives.
class CacheDiProva {
public:
    // The old value is read while the members are built, before the body replaces it. The variable
    // belongs to the whole process, so it affects whatever reads it while the object lives.
    CacheDiProva() : prima_(qgetenv("XDG_CACHE_HOME")) { qputenv("XDG_CACHE_HOME", QFile::encodeName(cartella_.path())); }
    // The old value returns before the members are destroyed, so the environment no longer names
    // the temporary folder when that is deleted.
    ~CacheDiProva() { qputenv("XDG_CACHE_HOME", prima_); }
    QString percorso() const { return cartella_.path(); }

private:
    QTemporaryDir cartella_;
    QByteArray prima_;
};

TEST(MotoreReport, SenzaStampantePdfNellaCartellaPrivata) {
    // With a default printer the job would go to it instead of becoming a PDF, so there would be
    // nothing to check here.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "c'è una stampante predefinita";
    const CacheDiProva cache;
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(<band type="title" height="10"><text w="100" h="5">STAMPATO</text></band>)")));
    // A name full of characters that mean something in a path. In the expected file name the
    // leading dots are gone and slashes, colon and asterisk have become underscores, so the name
    // cannot lead out of the folder.
    report.ImpostaNome(QStringLiteral("../../Ordine 12/2024: cliente*"));
    const QString file = report.StampaSuPredefinita();
    EXPECT_EQ(file, KvaReport::PdfSenzaStampante(report.Nome()));
    const QFileInfo info(file);
    // The closing slash keeps a neighbouring folder whose name merely begins the same way from
    // passing.
    EXPECT_TRUE(info.absolutePath().startsWith(QDir(cache.percorso()).absolutePath() + u'/')) << file.toStdString();
    EXPECT_EQ(info.dir().dirName(), QStringLiteral("stampe"));
    // In Qt's permission flags, which are hexadecimal digits and not octal ones, 0x0070 is the
    // group and 0x0007 the others, so the mask asks that neither may read, write or enter.
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & 0x0077, 0) << "la cartella è aperta ad altri";
    EXPECT_EQ(info.permissions() & 0x0077, 0) << "il file è aperto ad altri";
    EXPECT_EQ(info.fileName(), QStringLiteral("_.._Ordine 12_2024_ cliente_.pdf"));
    const QStringList pagine = paginePdf(file);
    ASSERT_EQ(pagine.size(), 1);
    EXPECT_TRUE(pagine[0].contains(u"STAMPATO"));
}

// Whatever stands at the print's name, the new print is a new file there: a
// link's target is neither written nor created, the last print is replaced,
// and a document without sheets leaves nothing behind.
TEST(MotoreReport, SenzaStampanteIlPdfNonSegueUnCollegamento) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "c'è una stampante predefinita";
    const CacheDiProva cache;
    QTemporaryDir altrove;
    const QString bersaglio = altrove.filePath(QStringLiteral("da_non_toccare"));
    const QByteArray intatto("contenuto di un altro file");
    enum Prima { Collegamento, CollegamentoPendente, StampaPrecedente };
    struct Caso {
        const char* nome;
        Prima prima;
        bool fogli;
    };
    const Caso casi[] = {{"collegamento a un file", Collegamento, true},
                         {"collegamento a un file che non c'è", CollegamentoPendente, true},
                         {"stampa precedente", StampaPrecedente, true},
                         {"collegamento, documento senza fogli", Collegamento, false}};
    for (const Caso& c : casi) {
        KvaReport report;
        report.CaricaDaTesto(
            modello(QStringLiteral(R"(<band type="title" height="10"><text w="100" h="5">NUOVA</text></band>)")));
        report.ImpostaNome(QStringLiteral("Bolla"));
        // The template has one page, so hiding it leaves a document without sheets.
        if (!c.fogli) report.ImpostaPaginaVisibile(0, false);
        // The path is needed before printing, to put something in its place. The folder must exist
        // once this returns: neither the link nor the file made below would create it.
        const QString pdf = KvaReport::PdfSenzaStampante(report.Nome());
        // Clears what the previous case left. Removing a link takes away the link itself and not
        // its target, and QFile::link below fails if the name is already in use.
        QFile::remove(pdf);
        QFile::remove(bersaglio);
        // The target is written in the case of the previous print too, where nothing points to it,
        // so that the final comparison holds for that case as well.
        if (c.prima != CollegamentoPendente) {
            QFile f(bersaglio);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.nome;
            f.write(intatto);
        }
        if (c.prima == StampaPrecedente) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.nome;
            f.write("vecchia stampa");
        } else {
            ASSERT_TRUE(QFile::link(bersaglio, pdf)) << c.nome;
        }

        // A document without sheets gives back an empty path, as no file was made.
        EXPECT_EQ(report.StampaSuPredefinita(), c.fogli ? pdf : QString()) << c.nome;
        const QFileInfo info(pdf);
        // exists() follows a link, so a link to a missing file would count as absent. Both tests
        // are needed to tell that nothing at all stands at that name.
        EXPECT_FALSE(info.isSymLink()) << c.nome;
        EXPECT_EQ(info.exists(), c.fogli) << c.nome;
        if (c.fogli) {
            const QStringList pagine = paginePdf(pdf);
            EXPECT_TRUE(pagine.size() == 1 && pagine[0].contains(u"NUOVA")) << c.nome;
        }
        QFile letto(bersaglio);
        if (c.prima == CollegamentoPendente) {
            EXPECT_FALSE(letto.exists()) << c.nome << ": creato attraverso il collegamento";
        } else {
            ASSERT_TRUE(letto.open(QIODevice::ReadOnly)) << c.nome;
            EXPECT_EQ(letto.readAll(), intatto) << c.nome;
        }
    }
}

TEST(MotoreReport, XlsxDelPrimoDatasetMaster) {
    const RowSet rs = prova::righeOrdine();
    KvaReport report;
    // The band has no objects, so the texts looked for in the workbook must come from the row set
    // and not from the layout.
    report.CaricaDaTesto(modello(QStringLiteral(R"(<band type="masterData" height="5" dataset="ordine"/>)")));
    report.ImpostaDataset(QStringLiteral("ordine"), &rs);
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("ordine.xlsx"));
    report.EsportaXlsx(file);
    QProcess unzip;
    // An XLSX file is a ZIP archive that can keep its cell texts in this entry; -p writes it to
    // standard output without creating files.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString stringhe = QString::fromUtf8(unzip.readAllStandardOutput());
    // A nonzero exit, as when the archive has no such entry, leaves only the size of the file to
    // check.
    if (unzip.exitCode() == 0) {
        for (const char* atteso : {"codice", "articolo", "Rondella"}) EXPECT_TRUE(stringhe.contains(QLatin1String(atteso))) << atteso;
    } else {
        EXPECT_GT(QFileInfo(file).size(), 0);
    }

    KvaReport senzaDati;
    // With neither template nor dataset there is no master band to take rows from, and the export
    // refuses with the program's own error.
    EXPECT_THROW(senzaDati.EsportaXlsx(file), EKvaError);
}

}  // namespace motore_report

namespace motore_report {

TEST(MotoreReport, StampaSuStampanteConPaginaOrizzontale) {
    KvaReport report;
    // The opening tag must match the one modello() writes, or nothing is replaced and the sheet
    // stays an upright A4, which the size check below would show.
    report.CaricaDaTesto(modello(QStringLiteral(R"(<band type="title" height="10"><text w="100" h="5">ORIZZONTALE</text></band>)"))
                             .replace(QStringLiteral("<page name=\"Pagina1\">"),
                                      QStringLiteral("<page name=\"Pagina1\" size=\"A5\" orientation=\"landscape\">")));
    QTemporaryDir cartella;
    // A QPrinter that writes PDF stands for a real printer and goes through the same Stampa, with
    // a result that can be read back.
    QPrinter stampante(QPrinter::HighResolution);
    stampante.setOutputFormat(QPrinter::PdfFormat);
    stampante.setOutputFileName(cartella.filePath(QStringLiteral("stampa.pdf")));
    report.Stampa(stampante);
    EXPECT_EQ(report.DimensionePagina(0), QSizeF(210, 148));
    const QStringList pagine = paginePdf(stampante.outputFileName());
    ASSERT_EQ(pagine.size(), 1);
    EXPECT_TRUE(pagine[0].contains(u"ORIZZONTALE"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {stampante.outputFileName()});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString dati = QString::fromUtf8(info.readAllStandardOutput());
    // 210 mm are 595.3 points and 148 mm are 419.5. The pattern takes any height from 410 to 429,
    // so rounding to the printer's resolution does not matter.
    EXPECT_TRUE(dati.contains(QRegularExpression(QStringLiteral("Page size:\\s+595\\S* x 4[12]\\d")))) << qPrintable(dati);
}

TEST(MotoreReport, ImmaginiDaCampo) {
    QImage png(4, 2, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray byte;
    QBuffer buffer(&byte);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    // Three rows: a real picture, bytes that are no picture and a null.
    const RowSet rs = righeLette({{"foto", 17}}, {{byte}, {QByteArray("non è un'immagine")}, {QVariant()}});
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(
        R"(<band type="masterData" height="10" dataset="d"><picture w="8" h="8" field="d.foto"/></band>)")));
    report.ImpostaDataset(QStringLiteral("d"), &rs);
    report.Prepara();
    const auto& elementi = report.PagineDelDocumento()[0].elementi;
    // The last two rows leave no element and raise no error, so one unreadable picture does not
    // stop the document.
    ASSERT_EQ(elementi.size(), 1u);
    EXPECT_EQ(elementi[0].immagine.size(), QSize(4, 2));
    // The place is the margin of 10 mm on both sides, as the band is the first on the sheet, and
    // the size is that of the box. The 4 x 2 pixels belong to the picture alone.
    EXPECT_EQ(elementi[0].rettangolo, QRectF(10, 10, 8, 8));
    QTemporaryDir cartella;
    EXPECT_NO_THROW(report.EsportaPdf(cartella.filePath(QStringLiteral("foto.pdf"))));
}

// A sheet that writes down every text drawn on it: font, place on the
// device and the text itself.
class FoglioCheAnnota : public QPaintDevice {
public:
    QStringList testi;

    QPaintEngine* paintEngine() const override { return &motore_; }

protected:
    // The measures have to agree with each other: 210 mm / 25.4 * 1200 is 9921 and 297 mm gives
    // 14031. QPainter and the fonts take their scale from them.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 9921;    // A4 at 1200 dpi
        case PdmHeight: return 14031;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 1200;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Motore : public QPaintEngine {
    public:
        // Declaring all features leaves the transformations to the engine, so the points arrive as
        // the caller gave them and have to be mapped by hand when a text is written down.
        explicit Motore(FoglioCheAnnota& foglio) : QPaintEngine(AllFeatures), foglio_(foglio) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // State changes and shapes are dropped, since the record compares texts alone; the font is
        // read from the text item itself.
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& t) override {
            // Mapped to device units, the place also shows a scale or shift that is wrong on a
            // later sheet, which the plain point would hide.
            const QPointF d = painter()->combinedTransform().map(p);
            // The text is put in last, so a percent sign followed by a digit in it is not taken
            // for a marker of a later arg.
            foglio_.testi << QStringLiteral("%1 %2 %3 (%4, %5) %6")
                                 .arg(t.font().family())
                                 .arg(t.font().pointSizeF())
                                 .arg(t.font().weight())
                                 .arg(d.x(), 0, 'f', 2)
                                 .arg(d.y(), 0, 'f', 2)
                                 .arg(t.text());
        }
        Type type() const override { return User; }

    private:
        FoglioCheAnnota& foglio_;
    };
    // paintEngine() is const but has to return an engine that can be changed, hence mutable.
    mutable Motore motore_{*this};
};

// A job paints its sheets one after another on one painter, keeping fonts
// and text widths from sheet to sheet: each sheet comes out as it does
// painted alone. A sheet ends and the next begins in the same font; the same
// texts stand in two columns of different fonts.
TEST(MotoreReport, FogliDiUnLavoroComeFogliSingoli) {
    const QString aCapo = QStringLiteral(" con una descrizione che va a capo nella sua colonna");
    std::vector<QVariantList> valori;
    // Every ninth description is long enough to wrap and stretch its row, while amounts and units
    // change at other steps, so neighbouring rows differ. At 5 mm or more a row, 120 rows fill at
    // least three sheets.
    for (int i = 1; i <= 120; ++i)
        valori.push_back({QStringLiteral("Articolo %1").arg(i) + (i % 9 == 0 ? aCapo : QString()),
                          dec(i % 4 == 0 ? "1234.5" : "7"), i % 3 == 0 ? QStringLiteral("PZ") : QStringLiteral("KG")});
    const RowSet rs = righeLette({{"descrizione", Text}, {"importo", Numeric}, {"um", Text}}, valori);
    KvaReport report;
    report.CaricaDaTesto(modello(QStringLiteral(R"(
      <band type="pageHeader" height="8"><text x="0" y="0" w="60" h="6" size="12" bold="1">Elenco</text></band>
      <band type="masterData" height="5" dataset="d">
        <text x="0" y="0" w="50" h="5" size="7" stretch="1">[d.descrizione]</text>
        <text x="60" y="0" w="10" h="5" size="8" italic="1">[d.um]</text>
        <text x="70" y="0" w="30" h="5" size="8" align="right" format="#,##0.00">[d."importo"]</text>
        <text x="100" y="0" w="30" h="5" size="8" align="center">[d.um]</text>
      </band>
      <band type="pageFooter" height="6"><text x="0" y="0" w="190" h="6" size="12" bold="1">Foglio [PAGE]</text></band>
    )")));
    report.ImpostaDataset(QStringLiteral("d"), &rs);
    report.Prepara();
    const auto& fogli = report.PagineDelDocumento();
    ASSERT_GE(fogli.size(), 3u);

    FoglioCheAnnota lavoro;
    // Where the texts of each sheet begin in the common record. One more entry after the loop
    // closes the last sheet, so f + 1 is valid for each f.
    std::vector<qsizetype> inizi;
    {
        QPainter painter(&lavoro);
        // One object draws the sheets of the whole job, so whatever it keeps from a sheet is still
        // there for the next.
        disegnoreport::DisegnoFogli disegno(painter);
        for (const auto& foglio : fogli) {
            inizi.push_back(lavoro.testi.size());
            // The scale to millimetres is set anew for each sheet; without save and restore it
            // would build on the one before.
            painter.save();
            KvaReport::ScalaAMillimetri(painter);
            disegno.disegna(foglio);
            painter.restore();
        }
    }
    inizi.push_back(lavoro.testi.size());
    for (size_t f = 0; f < fogli.size(); ++f) {
        FoglioCheAnnota solo;
        // Declared after its device, the painter is destroyed first and ends its work while the
        // device still exists.
        QPainter painter(&solo);
        KvaReport::ScalaAMillimetri(painter);
        disegnoreport::disegnaPagina(painter, fogli[f]);
        const QStringList nelLavoro = lavoro.testi.mid(inizi[f], inizi[f + 1] - inizi[f]);
        // The counts have to agree before the loop, which uses the same index for both lists.
        ASSERT_EQ(nelLavoro.size(), solo.testi.size()) << "foglio " << f + 1;
        for (qsizetype i = 0; i < nelLavoro.size(); ++i)
            ASSERT_EQ(nelLavoro[i].toStdString(), solo.testi[i].toStdString()) << "foglio " << f + 1;
        // Two empty records would be equal too. The heading as the first text shows that the sheet
        // was really drawn, and from its top.
        EXPECT_TRUE(solo.testi.first().contains(u"Elenco")) << f;
    }
}

}  // namespace motore_report
