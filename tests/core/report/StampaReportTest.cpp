/*
 * Checks how a stored report template becomes a preview, a PDF, a designer session or a
 * spreadsheet, against a real database and with scripted answers in place of dialogs. The fixture
 * stores one two-page template and gives the report two datasets; a test then queues answers in
 * risposte(), calls a print routine and compares the recorded requests, the text of the PDF and
 * the report tables. Answers must be queued before the call and in the order the dialogs ask for
 * them. The simulated Shift key and the list of system users are static state that outlives a
 * test, so the fixture resets both.
 */
#include "core/report/StampaReport.h"

#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TFormKanvatra.h"
#include "core/forms/TFormScegliMetodoEditReport.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "shared_units/TReportStructure.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// The detail band is tied to the master through "numero", so each order prints only its own lines.
// Pagina2 holds a title band and no dataset, which lets a test tell from a single phrase whether
// the second page was printed. The raw string starts right at the XML declaration because nothing,
// not even a newline, may come before it.
const QString TemplateOrdini = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1">
    <band type="pageHeader" name="Intestazione" height="8">
      <text x="0" y="0" w="190" h="6">Ordini dei clienti</text>
    </band>
    <band type="masterData" name="Master" height="6" dataset="frxDBTestata">
      <text x="0" y="0" w="190" h="6">Ordine [frxDBTestata."numero"] di [frxDBTestata."cliente"]</text>
    </band>
    <band type="detailData" name="Dettaglio" height="6" dataset="frxDBRighe" masterField="numero" detailField="numero">
      <text x="10" y="0" w="180" h="6">Riga [frxDBRighe."articolo"] quantita [frxDBRighe."quantita"]</text>
    </band>
  </page>
  <page name="Pagina2">
    <band type="title" name="Condizioni" height="10">
      <text x="0" y="0" w="190" h="8">Condizioni generali di vendita</text>
    </band>
  </page>
</report>
)");

// The backslash and the accented letter are there to show that a designed template survives the
// trip into the database and back without being escaped or re-encoded.
const QString TemplateDisegnato = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1">
    <band type="title" name="Titolo" height="10">
      <text x="0" y="0" w="190" h="8">Disegnato dall'utente \ con àccenti</text>
    </band>
  </page>
</report>
)");

// The first sheet of a spreadsheet as a reader sees it: each cell's type
// ("" number, "s" text, "b" boolean), value and number format, and the
// widths of the columns.
struct FoglioXlsx {
    struct Cella { QString tipo, valore, formato; };
    // Keyed by cell reference, such as "B2".
    QMap<QString, Cella> celle;
    // One entry per col element in file order, so the index matches the column only when each
    // column has an element of its own.
    QList<double> larghezze;
};

// Unpacks one entry of the archive to standard output, waiting at most ten seconds. A failed or
// missing entry gives empty bytes, on which the XML readers stop with an error, so it shows up as
// missing cells and not as a hang.
QByteArray voceXlsx(const QString& xlsx, const QString& voce) {
    QProcess p;
    p.start("/usr/bin/unzip", {"-p", xlsx, voce});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// Reads shared strings and styles first, because the cells of the sheet refer to both by index. A
// text cell holding 3, for instance, means the fourth shared string.
FoglioXlsx leggiXlsx(const QString& xlsx) {
    QStringList testi;
    QXmlStreamReader condivise(voceXlsx(xlsx, "xl/sharedStrings.xml"));
    // Positions in this list serve as string indexes, which holds as long as every shared string
    // has exactly one t element.
    while (!condivise.atEnd())
        if (condivise.readNext() == QXmlStreamReader::StartElement && condivise.name() == u"t")
            testi << condivise.readElementText();
    // Styles: a cell's "s" is an index into cellXfs, whose numFmtId names a format.
    QMap<QString, QString> codici{{"0", "General"}};
    QStringList formatiStile;
    QXmlStreamReader stili(voceXlsx(xlsx, "xl/styles.xml"));
    // Elements named xf also occur in cellStyleXfs; counting those would shift every style index,
    // so only the ones between the start and end of cellXfs are taken.
    bool inCellXfs = false;
    while (!stili.atEnd()) {
        stili.readNext();
        if (stili.isStartElement() && stili.name() == u"numFmt")
            codici.insert(stili.attributes().value("numFmtId").toString(), stili.attributes().value("formatCode").toString());
        else if (stili.name() == u"cellXfs")
            inCellXfs = stili.isStartElement();
        else if (inCellXfs && stili.isStartElement() && stili.name() == u"xf")
            formatiStile << stili.attributes().value("numFmtId").toString();
    }
    FoglioXlsx f;
    QXmlStreamReader x(voceXlsx(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref;
    FoglioXlsx::Cella c;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"col") {
            f.larghezze << x.attributes().value("width").toDouble();
        } else if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            const int stile = x.attributes().value("s").toInt();
            // Resets the whole cell, so one without a v element keeps an empty value and inherits
            // nothing from its neighbour. A missing "s" attribute converts to 0, the first style;
            // a format id with no known code shows as "?".
            c = {x.attributes().value("t").toString(), {}, codici.value(formatiStile.value(stile, "0"), "?")};
        } else if (x.isStartElement() && x.name() == u"v") {
            c.valore = x.readElementText();
            if (c.tipo == "s") c.valore = testi.value(c.valore.toInt());
        } else if (x.isEndElement() && x.name() == u"c") {
            f.celle.insert(ref, c);
        }
    }
    return f;
}

// Flattens the prepared pages into their texts, page by page, so a test can look at the result
// without going through a PDF.
QStringList testiPreparati(const KvaReport& r) {
    QStringList testi;
    for (const auto& p : r.PagineDelDocumento())
        for (const auto& e : p.elementi) testi << e.testo;
    return testi;
}

class StampaReportTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The base set-up has to run before this first use of db().
        db().exec("INSERT INTO report_standard VALUES ('ordini_cliente', :b)", {{"b", TemplateOrdini.toUtf8()}});
        testata = db().query("SELECT * FROM (VALUES (1, 'Rossi'), (2, 'Verdi')) t(numero, cliente)");
        // The lines of order 1 are deliberately split by one of order 2: printing them under the
        // right master takes real matching on "numero", not just reading in sequence.
        righe = db().query("SELECT * FROM (VALUES (1, 'VITE-M6', 10), (2, 'DADO-M8', 7), (1, 'RONDELLA', 3))"
                           " t(numero, articolo, quantita)");
        report.ImpostaDataset("frxDBTestata", &testata);
        report.ImpostaDataset("frxDBRighe", &righe);
        // With no system users, the connected account may only copy a standard template, which is
        // what the tests expect unless they fill the list themselves.
        ModuloPrincipale::UtentiDiSistema.clear();
    }
    void TearDown() override {
        // Removes the simulated key state; left in place, it would send later tests into the
        // designer path.
        TFormKanvatra::SimulaShift(std::nullopt);
        DbTest::TearDown();
    }
    int personalizzati() { return db().scalar<int>("SELECT count(*) FROM report_personalizzati"); }
    QString pdf(const QString& nome) const { return QDir(cartellaTemporanea()).filePath(nome); }

    // Both row sets are handed to the report by address and declared before it, so they are
    // destroyed after it.
    RowSet testata;
    RowSet righe;
    KvaReport report;
    TFormKanvatra finestra;
};

}  // namespace

TEST_F(StampaReportTest, AnteprimaDelReportMemorizzatoConMasterEDettaglio) {
    struct Caso { bool mostraPagina2; bool condizioni; };
    for (const Caso c : {Caso{true, true}, Caso{false, false}}) {
        const QString file = pdf(QStringLiteral("anteprima_%1.pdf").arg(c.mostraPagina2));
        risposte().azzera();
        // The queued path is the answer to the preview request, and the preview is then read back
        // from that PDF.
        risposte().push(file);
        finestra.StampaReport(&report, "ordini_cliente.fr3", c.mostraPagina2, false);

        ASSERT_EQ(risposte().richieste().size(), 1);
        EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
        EXPECT_EQ(risposte().richieste()[0].titolo, "ordini_cliente");
        const QString testo = testoPdf(file);
        const qsizetype rossi = testo.indexOf("Ordine 1 di Rossi");
        const qsizetype vite = testo.indexOf("Riga VITE-M6 quantita 10");
        const qsizetype rondella = testo.indexOf("Riga RONDELLA quantita 3");
        const qsizetype verdi = testo.indexOf("Ordine 2 di Verdi");
        const qsizetype dado = testo.indexOf("Riga DADO-M8 quantita 7");
        // A text that is not found gives -1, so checking the first position and then the strictly
        // rising chain also proves that all five are present.
        EXPECT_TRUE(rossi >= 0 && rossi < vite && vite < rondella && rondella < verdi && verdi < dado)
            << testo.toStdString();
        EXPECT_EQ(testo.contains("Condizioni generali di vendita"), c.condizioni) << c.mostraPagina2;
    }
}

TEST_F(StampaReportTest, CaricaReportPerNomeConOSenzaEstensione) {
    KvaDBUtils::CaricaReport(report, "ordini_cliente.fr3");
    EXPECT_TRUE(report.SalvaInTesto().contains("Condizioni generali di vendita"));
    EXPECT_EQ(report.NumeroPagine(), 2);
    // Stored nowhere: the empty report, datasets kept.
    KvaDBUtils::CaricaReport(report, "mai_visto");
    // The previous load had filled the report, so equality with a new one shows that an unknown
    // name clears the old template.
    EXPECT_EQ(report.SalvaInTesto(), KvaReport().SalvaInTesto());
}

TEST_F(StampaReportTest, ShiftSuStandardCopiaEdSalvaSoloColSi) {
    TFormKanvatra::SimulaShift(true);
    struct Caso { QVariant scelta; QVariant salvare; int personalizzati; int richieste; };
    // The order matters: the last case saves a customised copy, and any case after it would no
    // longer find the standard template that the loop expects in the memo.
    const Caso casi[] = {
        {QVariant(), {}, 0, 1},                                   // Annulla: no designer
        {"edita", {}, 0, 1},                                      // not offered to this account: Annulla
        {"copia", int(KvaMessageDialog::No), 0, 3},
        {"copia", int(KvaMessageDialog::Si), 1, 3},
    };
    for (const Caso& c : casi) {
        risposte().azzera();
        risposte().push(c.scelta);
        // Queued even when the choice ends in a cancel; the unused answers are dropped by azzera()
        // at the next round.
        risposte().push(TemplateDisegnato);
        risposte().push(c.salvare);
        // Direct printing is requested here, yet the first request is the choice of method: Shift
        // takes precedence over the print mode.
        finestra.StampaReport(&report, "ordini_cliente", true, true);

        const auto& richieste = risposte().richieste();
        ASSERT_EQ(richieste.size(), c.richieste) << c.scelta.toString().toStdString();
        EXPECT_EQ(richieste[0].genere, "scegli_metodo_report");
        EXPECT_FALSE(richieste[0].valori.value("edita").toBool());
        EXPECT_TRUE(richieste[0].valori.value("copia").toBool());
        EXPECT_EQ(richieste[0].valori.value("memo").toString(), "ordini_cliente\nSTANDARD\n\n(DATABASE)");
        // Three requests mean choice, designer and save confirmation. With a single one the flow
        // stopped at the choice, and indexes 1 and 2 do not exist.
        if (c.richieste == 3) {
            EXPECT_EQ(richieste[1].genere, "progetta_report");
            EXPECT_EQ(richieste[2].testo, "Salvare nel Database?");
            EXPECT_EQ(richieste[2].tipo, KvaMessageDialog::TipoConferma);
            EXPECT_EQ(richieste[2].pulsanti, KvaMessageDialog::Si | KvaMessageDialog::No);
        }
        EXPECT_EQ(personalizzati(), c.personalizzati) << c.scelta.toString().toStdString();
    }
    // The copy holds the designed template; the standard one is untouched.
    const TReportStructure copia(db(), "ordini_cliente");
    // Built without a type, the structure picks the customised copy over the standard template;
    // the last check has to name TipoStandard to reach the original.
    EXPECT_EQ(copia.Tipo, TReportStructure::TipoPersonalizzato);
    EXPECT_EQ(copia.TestoCorpo(), report.SalvaInTesto());
    EXPECT_TRUE(copia.TestoCorpo().contains("Disegnato dall'utente \\ con àccenti"));
    EXPECT_EQ(TReportStructure(db(), "ordini_cliente", TReportStructure::TipoStandard).TestoCorpo(), TemplateOrdini);
}

// What the window does at the start of the document survives loading the
// template and reaches both the print and, with Shift held, the designer's
// preview; the template itself stays as stored.
TEST_F(StampaReportTest, InizioDocumentoAncheNelDisegno) {
    int inizi = 0;
    // The callback hides the page header and shows the page at index 1, that is Pagina2, although
    // the calls below pass false for the second page. The expected text therefore appears only if
    // the callback has the last word.
    report.ImpostaInizioDocumento([&inizi](KvaReport& r) {
        ++inizi;
        r.MostraOggetto("Intestazione", false);
        r.ImpostaPaginaVisibile(1, true);
    });
    struct Caso { bool shift; };
    for (const Caso c : {Caso{false}, Caso{true}}) {
        TFormKanvatra::SimulaShift(c.shift);
        risposte().azzera();
        const QString file = pdf(QStringLiteral("inizio_%1.pdf").arg(c.shift));
        if (c.shift) {
            risposte().push("copia");
            // A null answer from the designer brings no new template, so the stored one stays
            // loaded for the checks after the loop.
            risposte().push(QVariant());
            risposte().push(int(KvaMessageDialog::No));
        } else {
            risposte().push(file);
        }
        const int prima = inizi;
        finestra.StampaReport(&report, "ordini_cliente", false, false);
        // Only growth is required, since one call may prepare the document more than once.
        EXPECT_GT(inizi, prima) << c.shift;
        QString testo;
        if (c.shift) {
            ASSERT_GE(risposte().richieste().size(), 2);
            EXPECT_EQ(risposte().richieste()[1].genere, "progetta_report");
            // The designer request carries its preview as a list of texts; joined, it can be
            // checked like the text of a PDF.
            testo = risposte().richieste()[1].valori.value("anteprima").toStringList().join('\n');
        } else {
            testo = testoPdf(file);
        }
        EXPECT_TRUE(testo.contains("Condizioni generali di vendita")) << c.shift << testo.toStdString();
        EXPECT_TRUE(testo.contains("Ordine 1 di Rossi")) << c.shift;
        EXPECT_FALSE(testo.contains("Ordini dei clienti")) << c.shift;
    }
    EXPECT_TRUE(report.SalvaInTesto().contains("Ordini dei clienti"));
    // The callback refers to a local counter while the report belongs to the fixture, so it is
    // removed before the test ends. The next preparation then shows the header again, proving that
    // hiding it never altered the template.
    report.ImpostaInizioDocumento(nullptr);
    report.Prepara();
    EXPECT_TRUE(testiPreparati(report).contains("Ordini dei clienti"));
}

TEST_F(StampaReportTest, ShiftDiUnUtenteDiSistemaEditaLoStandard) {
    TFormKanvatra::SimulaShift(true);
    // Listing the connected user as a system user is what makes "edita" available on a standard
    // template.
    ModuloPrincipale::UtentiDiSistema = {md().UtenteConnesso};
    risposte().push("edita");
    risposte().push(TemplateDisegnato);
    risposte().push(int(KvaMessageDialog::Si));
    TFormScegliMetodoEditReport::StampaReport(report, "ordini_cliente", true, false);

    EXPECT_TRUE(risposte().richieste()[0].valori.value("edita").toBool());
    // Saving replaced the standard template itself: no customised row exists, and the lookup
    // without a type returns the designed text.
    EXPECT_EQ(personalizzati(), 0);
    EXPECT_EQ(TReportStructure(db(), "ordini_cliente").TestoCorpo(), report.SalvaInTesto());
}

// Needs no database, as the rule depends only on its arguments. A standard template can be copied
// by anyone but edited only by a listed user; a customised or local one can be edited by anyone
// and not copied.
TEST(SceltaMetodoReport, PulsantiSecondoTipoEUtente) {
    const QStringList sistema = {"admin", "Kva"};
    struct Caso { int tipo; QString utente; bool edita; bool copia; };
    const Caso casi[] = {
        {TReportStructure::TipoStandard, "rossi", false, true},
        {TReportStructure::TipoStandard, "admin", true, true},
        {TReportStructure::TipoStandard, "kva", false, true},   // exact comparison
        {TReportStructure::TipoStandard, "postgres", false, true},
        {TReportStructure::TipoPersonalizzato, "rossi", true, false},
        {TReportStructure::TipoLocale, "admin", true, false},
    };
    for (const Caso& c : casi) {
        const auto p = sceltaMetodoReport::PulsantiVisibili(c.tipo, c.utente, sistema);
        EXPECT_EQ(p.edita, c.edita) << c.tipo << " " << c.utente.toStdString();
        EXPECT_EQ(p.copia, c.copia) << c.tipo << " " << c.utente.toStdString();
    }
}

TEST_F(StampaReportTest, StampaDirettaErrori) {
    // A template whose dataset the window did not set cannot be prepared.
    db().exec("UPDATE report_standard SET report_body = convert_to(replace(convert_from(report_body, 'UTF8'),"
              " 'frxDBRighe', 'frxDBAssente'), 'UTF8')");
    // The base form leaves the error to its caller (the application's handler).
    EXPECT_THROW(finestra.StampaReport(&report, "ordini_cliente", true, true), EKvaError);
    // The exception leaves before any dialog opens, so the single request counted further down
    // belongs entirely to the second call.
    EXPECT_TRUE(risposte().richieste().isEmpty());
    // The edit-method dialog's routine shows the printer message instead.
    TFormScegliMetodoEditReport::StampaReport(report, "ordini_cliente", true, true);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Impossibile Stampare.\rControllare le impostazioni della Stampante");
    EXPECT_EQ(risposte().richieste()[0].tipo, KvaMessageDialog::TipoErrore);
}

TEST_F(StampaReportTest, StampaDirettaSenzaStampanteDiceDovEIlPdf) {
    // With a default printer the call would really print and no PDF path would be announced.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
    finestra.StampaReport(&report, "ordini_cliente", false, true);
    ASSERT_EQ(risposte().richieste().size(), 1);
    const QString messaggio = risposte().richieste()[0].testo;
    EXPECT_EQ(risposte().richieste()[0].tipo, KvaMessageDialog::TipoInformazione);
    // The message puts the path after its first carriage return; everything from there on is taken
    // as the file name.
    const QString file = messaggio.section('\r', 1);
    EXPECT_EQ(file, KvaReport::PdfSenzaStampante("ordini_cliente"));
    EXPECT_TRUE(QFile::exists(file)) << messaggio.toStdString();
    EXPECT_TRUE(testoPdf(file).contains("Ordine 2 di Verdi"));
}

TEST_F(StampaReportTest, ElencoArticoliDallaCartellaReport) {
    // The program runs from bin/; the shipped templates sit in ../reports/.
    md().PercorsoEseguibile = cartellaProgramma() + "/bin/";
    md().CodiceAzienda = "AZ01";
    // QFile::copy does not create folders and refuses to overwrite, so the directories must exist
    // before the copies are made.
    QDir().mkpath(cartellaProgramma() + "/bin");
    QDir().mkpath(cartellaProgramma() + "/reports");
    const QString sorgente = QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/elenco_articoli.fr3";
    ASSERT_TRUE(QFile::copy(sorgente, cartellaProgramma() + "/reports/elenco_articoli.fr3"));
    const QString percorso = KvaDBUtils::GetPercorsoReport("elenco_articoli.fr3");
    EXPECT_EQ(percorso, md().GetCartellaReport() + "elenco_articoli.fr3");

    db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
              " ('VITE-M6', 'Vite testa esagonale M6', 'MP'), ('DADO-M8', 'Dado M8 zincato', 'MP')");
    const RowSet articoli = db().query("SELECT * FROM articoli ORDER BY codice_articolo");
    // No report table holds it: the shipped template is read.
    KvaReport elenco;
    KvaDBUtils::CaricaReport(elenco, "elenco_articoli.fr3");
    elenco.ImpostaDataset("frxDBArticoli", &articoli);
    elenco.ImpostaDataset("frxAzienda", &md().queryAzienda);
    elenco.ImpostaVariabile("LogoAzienda", QByteArray());
    const QString uscita = pdf("elenco.pdf");
    elenco.EsportaPdf(uscita);
    const QString testo = testoPdf(uscita);
    // The count of 2 and the single page rely on the articles table holding only the two rows
    // inserted above.
    for (const char* atteso : {"Elenco articoli al", "Vite testa esagonale M6", "DADO-M8", "MP", "Numero articoli: 2",
                             "Pagina 1 di 1"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();

    // A copy in the company's local folder wins.
    QDir().mkpath(md().GetCartellaReportLocali());
    ASSERT_TRUE(QFile::copy(sorgente, md().GetCartellaReportLocali() + "elenco_articoli.fr3"));
    // The same name now resolves to another folder although the shipped file is still there, so
    // the local folder is searched first.
    EXPECT_EQ(KvaDBUtils::GetPercorsoReport("elenco_articoli.fr3"),
              md().GetCartellaReportLocali() + "elenco_articoli.fr3");
}

TEST_F(StampaReportTest, EsportaXlsxConITipiEIFormatiDelleColonne) {
    if (!QFile::exists("/usr/bin/unzip")) GTEST_SKIP() << "unzip non disponibile";
    // The price shows as currency in the template; the rest as the data are.
    report.CaricaDaTesto(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1">
    <band type="masterData" name="Master" height="6" dataset="frxDBMovimenti">
      <text x="0" y="0" w="60" h="6">[frxDBMovimenti."descrizione"]</text>
      <text x="60" y="0" w="30" h="6" format="currency">[frxDBMovimenti."prezzo"]</text>
    </band>
  </page>
</report>
)");
    // The casts matter, because the scale of a numeric column decides its number format: importo,
    // with scale 2, gets two fixed decimals. The export covers all five columns of the dataset,
    // although the template shows just two; for prezzo the template's currency format wins.
    const RowSet movimenti = db().query(
        "SELECT descrizione, data, importo::numeric(12,2), prezzo::numeric(12,4), quantita FROM (VALUES"
        " ('Vite testa esagonale M6 zincata', DATE '2024-03-01', 1234.5, 0.1234, 10),"
        " ('Dado', DATE '2024-02-28', 7, 12, 3)) t(descrizione, data, importo, prezzo, quantita)");
    report.ImpostaDataset("frxDBMovimenti", &movimenti);
    const QString file = pdf("movimenti.xlsx");
    report.EsportaXlsx(file);

    const FoglioXlsx f = leggiXlsx(file);
    struct Caso { const char* cella; const char* tipo; const char* valore; QString formato; };
    // Row 1 holds the column names, so data start at row 2. Dates are day serials: 1 January 2024
    // is 45292, and adding 31 days for January and 29 for February gives 45352 for 1 March.
    const Caso casi[] = {
        {"A1", "s", "descrizione", "General"},
        {"A2", "s", "Vite testa esagonale M6 zincata", "General"},
        {"B2", "", "45352", "dd/mm/yyyy"},                 // a date, not a text
        {"B3", "", "45350", "dd/mm/yyyy"},
        {"C2", "", "1234.5", "#,##0.00"},                  // numeric(12,2): two decimals
        {"C3", "", "7", "#,##0.00"},
        {"D2", "", "0.1234", QString::fromUtf8("\"€ \"#,##0.00######;\"-€ \"#,##0.00######")},
        {"E2", "", "10", "General"},                        // an integer as it is
    };
    for (const Caso& c : casi) {
        const auto cella = f.celle.value(c.cella);
        EXPECT_EQ(cella.tipo.toStdString(), c.tipo) << c.cella;
        EXPECT_EQ(cella.valore.toStdString(), c.valore) << c.cella;
        EXPECT_EQ(cella.formato.toStdString(), c.formato.toStdString()) << c.cella;
    }
    // Every column as wide as its data: the long description widest.
    ASSERT_EQ(f.larghezze.size(), 5);
    // The longest description has 31 characters against the 10 of a formatted date, which leaves
    // room for the factor of two.
    EXPECT_GT(f.larghezze[0], 2 * f.larghezze[1]);
    EXPECT_GE(f.larghezze[1], 10);   // "01/03/2024" shows whole
}
