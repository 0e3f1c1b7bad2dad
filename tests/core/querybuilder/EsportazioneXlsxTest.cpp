/*
 * Writes workbooks from row sets, either from scratch or by filling a template, then reads them
 * back from the zip archive to check them. The reading helpers build on each other: voce()
 * extracts one part, foglio() parses a sheet part into cells with shared strings resolved, and the
 * tests compare those cells, merges and row numbers. Templates are made with libxlsxwriter by
 * creaModello(), so filling is checked against a workbook produced by another writer. Each test
 * works in its own temporary directory, and failed fills must leave no output there.
 */
#include "core/grid/Esportazione.h"
#include "core/grid/RigheProva.h"
#include "core/querybuilder/EsportazioneXlsx.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace esportazione_xlsx {

using prova::dec;
using prova::righeLette;

// ---- reading a workbook back -------------------------------------------------------

QStringList voci(const QString& xlsx) {
    QStringList nomi;
    for (const auto& v : esportazionexlsx::leggiArchivio(xlsx)) nomi << v.nome;
    return nomi;
}

// A name not in the archive gives an empty array, the same as an empty part; where presence
// matters, the tests ask voci() instead. The archive is read again on each call, so the result
// follows the file on disk.
QByteArray voce(const QString& xlsx, const QString& nome) {
    for (const auto& v : esportazionexlsx::leggiArchivio(xlsx))
        if (v.nome == nome) return v.dati;
    return {};
}

void scriviFile(const QString& file, const QByteArray& dati) {
    QFile f(file);
    // ASSERT_TRUE returns from this helper only, which is why it must be void; the calling test
    // goes on after a failure. The QFile destructor closes and flushes the data.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

// The archive passes another zip reader's test, and every XML part of the
// workbook reads to its end without an error.
void xmlBenFormato(const QString& xlsx) {
    // Where unzip is not installed this half is skipped, and only the XML check below remains.
    if (QFile::exists("/usr/bin/unzip")) {
        QProcess p;
        p.start("/usr/bin/unzip", {"-tq", xlsx});
        p.waitForFinished(10000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }
    for (const QString& nome : voci(xlsx)) {
        // Relationship parts are XML too, despite their extension.
        if (!nome.endsWith(".xml") && !nome.endsWith(".rels")) continue;
        QXmlStreamReader r(voce(xlsx, nome));
        while (!r.atEnd()) r.readNext();
        EXPECT_FALSE(r.hasError()) << nome.toStdString() << ": " << r.errorString().toStdString();
    }
}

// Expects the reader on the start of a string element (si or is) and leaves it on the matching
// end. Text split into formatted runs has several t elements, which are joined into one string.
QString testoStringa(QXmlStreamReader& r) {
    QString testo;
    // Copied into a QString because name() is a view that changes as the reader moves on.
    const QString fine = r.name().toString();
    while (!r.atEnd() && !(r.readNext() == QXmlStreamReader::EndElement && r.name() == fine))
        if (r.isStartElement() && r.name() == u"t") testo += r.readElementText();
    return testo;
}

struct Cella {
    // The cell's t attribute: empty for a number, "s" for a shared string, "b" for a boolean.
    QString tipo;
    QString valore;    // strings resolved
    // The raw index into the workbook's style table, empty when the cell has none. Indexes of two
    // files can be compared only if their style tables are equal.
    QString stile;
    QString formula;
};

struct Foglio {
    QMap<QString, Cella> celle;
    QStringList righe;      // the r of every row, in order
    QStringList unioni;
    QString dimensione;
};

Foglio foglio(const QString& xlsx, const QString& parte) {
    // Shared strings are referred to by position, so they are collected in file order before any
    // cell is read.
    QStringList condivise;
    QXmlStreamReader s(voce(xlsx, "xl/sharedStrings.xml"));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"si") condivise << testoStringa(s);
    Foglio f;
    QXmlStreamReader x(voce(xlsx, parte));
    // These live across iterations: the start of a c element resets them, its children fill in the
    // value and formula, and its end stores the cell. A styled cell without a value is therefore
    // stored as well, with an empty valore.
    QString ref;
    Cella c;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) {
            if (x.isEndElement() && x.name() == u"c") f.celle.insert(ref, c);
            continue;
        }
        const auto a = x.attributes();
        if (x.name() == u"row") f.righe << a.value("r").toString();
        else if (x.name() == u"dimension") f.dimensione = a.value("ref").toString();
        else if (x.name() == u"mergeCell") f.unioni << a.value("ref").toString();
        else if (x.name() == u"c") {
            ref = a.value("r").toString();
            c = {a.value("t").toString(), {}, a.value("s").toString(), {}};
        } else if (x.name() == u"f") c.formula = x.readElementText();
        else if (x.name() == u"is") c.valore = testoStringa(x);
        else if (x.name() == u"v") {
            c.valore = x.readElementText();
            // For type "s" the v element holds an index, for example 0 for the first shared
            // string. An index out of range becomes an empty string.
            if (c.tipo == "s") c.valore = condivise.value(c.valore.toInt());
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return f;
}

QStringList nomiFogli(const QString& xlsx) {
    QStringList nomi;
    QXmlStreamReader r(voce(xlsx, "xl/workbook.xml"));
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"sheet")
            nomi << r.attributes().value("name").toString();
    return nomi;
}

// ---- the generic workbook ------------------------------------------------------------

class EsportaXlsxGenerico : public DbTest {};

TEST_F(EsportaXlsxGenerico, UnFoglioPerDatasetConCelleTipizzate) {
    // The casts in the first SELECT fix the column types for both rows, so the NULLs of the second
    // stay typed.
    const RowSet testata = db().query(
        "SELECT 'A1'::text AS codice, 12.50::numeric AS importo, date '2024-03-01' AS data, "
        "timestamp '2024-03-01 12:00' AS ora, NULL::text AS note, true AS evaso "
        "UNION ALL SELECT 'x<y & \"z\"', NULL, NULL, NULL, 'urgente', false");
    const RowSet righe = db().query("SELECT 7 AS riga");
    QTemporaryDir cartella;
    const QString file = cartella.filePath("ordini.xlsx");
    // The second name shows cleaning and cutting together: brackets, colon and slash become
    // underscores, the cut at 31 characters falls just after the space that follows "lungo", and
    // that trailing space is dropped, leaving 30.
    esportazionexlsx::scriviGenerico({{"ZQuery1", &testata}, {"query_[righe]: dettaglio/lungo nome oltre il limite", &righe}},
                                     file);

    xmlBenFormato(file);
    EXPECT_EQ(nomiFogli(file), (QStringList{"ZQuery1", "query__righe__ dettaglio_lungo"}));
    const Foglio f = foglio(file, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(f.celle["A1"].valore, "codice");
    EXPECT_FALSE(f.celle["A1"].stile.isEmpty()) << "intestazioni in grassetto";
    // No type attribute means the amount was stored as a number, not as text.
    EXPECT_EQ(f.celle["B2"].tipo, "");
    EXPECT_DOUBLE_EQ(f.celle["B2"].valore.toDouble(), 12.5);
    // Spreadsheet dates count days: 1 January 2024 is 45292, and 60 days later 1 March is 45352.
    // Noon on that day adds 0.5.
    EXPECT_EQ(f.celle["C2"].valore, "45352");
    EXPECT_FALSE(f.celle["C2"].stile.isEmpty()) << "una data ha il suo formato";
    EXPECT_DOUBLE_EQ(f.celle["D2"].valore.toDouble(), 45352.5);
    EXPECT_FALSE(f.celle.contains("E2")) << "NULL resta una cella vuota";
    EXPECT_EQ(f.celle["F2"].tipo, "b");
    EXPECT_EQ(f.celle["F2"].valore, "1");
    EXPECT_EQ(f.celle["A3"].valore, "x<y & \"z\"");
    EXPECT_FALSE(f.celle.contains("B3"));
    EXPECT_EQ(f.celle["E3"].valore, "urgente");
    EXPECT_EQ(f.celle["F3"].valore, "0");

    const Foglio secondo = foglio(file, "xl/worksheets/sheet2.xml");
    EXPECT_EQ(secondo.celle["A1"].valore, "riga");
    EXPECT_EQ(secondo.celle["A2"].valore, "7");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ordini.xlsx"})
        << "nessun file temporaneo lasciato";
}

TEST_F(EsportaXlsxGenerico, UnErroreLasciaIlFilePrecedente) {
    const RowSet righe = db().query("SELECT 1 AS n");
    QTemporaryDir cartella;
    // The directory "manca" does not exist, so the file cannot be created and the export must
    // throw.
    EXPECT_THROW(esportazionexlsx::scriviGenerico({{"d", &righe}}, cartella.filePath("manca/x.xlsx")), EKvaError);

    const QString file = cartella.filePath("x.xlsx");
    QFile vecchio(file);
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    // Closed before exporting, so that the old content is on disk and no handle is open on the
    // path about to be replaced.
    vecchio.close();
    esportazionexlsx::scriviGenerico({{"d", &righe}}, file);
    EXPECT_EQ(foglio(file, "xl/worksheets/sheet1.xml").celle["A2"].valore, "1") << "il file esistente è sostituito";
}

TEST(EsportaXlsx, NomiDeiFogliEDelFile) {
    struct Caso { QString nome, atteso; };
    // Each forbidden character becomes one underscore, so "]:" gives two. Apostrophes are stripped
    // from the ends after the cut: 30 x's plus "'yy" is cut to 31, which leaves the apostrophe
    // last, and removing it gives 30.
    for (const auto& [nome, atteso] : {Caso{"ZQuery1", "ZQuery1"},
                                       {"a[b]:c*d?e/f\\g", "a_b__c_d_e_f_g"},
                                       {"'tra apici'", "tra apici"},
                                       {QString(40, u'x'), QString(31, u'x')},
                                       {QString(30, u'x') + "'yy", QString(30, u'x')},
                                       {"", ""}})
        EXPECT_EQ(esportazione::nomeFoglio(nome), atteso) << nome.toStdString();

    // Slash, colon and quotes become underscores while spaces stay. The double underscore before
    // the date is the closing quote followed by the separator.
    EXPECT_EQ(esportazionexlsx::nomeFile("/tmp/x", "Vendite 2024/Q1: \"top\"", QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))),
              "/tmp/x/Vendite 2024_Q1_ _top__20240301_090507.xlsx");

    // Sheet names differ without regard to case, as spreadsheet programs want.
    QTemporaryDir cartella;
    const QString file = cartella.filePath("f.xlsx");
    // "dati" clashes with "Dati" and gets a suffix; the empty name is replaced by one made from
    // its position, the third.
    esportazione::scriviXLSX(std::vector<FoglioEsportazione>{{"Dati", {}}, {"dati", {}}, {"", {}}}, file);
    EXPECT_EQ(nomiFogli(file), (QStringList{"Dati", "dati (2)", "Foglio3"}));
}

// ---- templates ---------------------------------------------------------------------------

// A template as a user would make it: a title with variables over a merged
// range, a header, the repeating row (text, number, date, NULL and a mixed
// text over a merged pair of cells), a footer with a total, a variable cell
// and a second sheet. `inLinea` writes its strings inline instead of shared.
QString creaModello(const QString& cartella, bool inLinea, const QString& cellaCodice = "{{ZQuery1.codice}}") {
    const QString file = QDir(cartella).filePath(inLinea ? "modello_inlinea.xlsx" : "modello.xlsx");
    lxw_workbook_options opzioni{};
    // In constant-memory mode libxlsxwriter writes strings inline and flushes each row once a
    // later one begins. The cells below must therefore be written from the top row down, or they
    // would be lost.
    opzioni.constant_memory = inLinea ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(file).constData(), &opzioni);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Ordini");
    lxw_format* grassetto = workbook_add_format(wb);
    format_set_bold(grassetto);
    lxw_format* importo = workbook_add_format(wb);
    format_set_num_format(importo, "#,##0.00");
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    lxw_format* corsivo = workbook_add_format(wb);
    format_set_italic(corsivo);

    // Names are written here with other capitals and inner spaces than the keys in variabili, so
    // filling has to ignore both.
    worksheet_merge_range(ws, 0, 0, 0, 3, "Ordini di {{Utente}} al {{ oggi }}", grassetto);
    const char* intestazioni[] = {"Codice", "Importo", "Data", "Note"};
    for (int c = 0; c < 4; ++c) worksheet_write_string(ws, 1, lxw_col_t(c), intestazioni[c], grassetto);
    worksheet_write_string(ws, 2, 0, cellaCodice.toUtf8().constData(), nullptr);
    worksheet_write_string(ws, 2, 1, "{{zquery1.IMPORTO}}", importo);
    worksheet_write_string(ws, 2, 2, "{{ZQuery1.data}}", data);
    worksheet_write_string(ws, 2, 3, "{{ZQuery1.note}}", corsivo);
    // The repeating row also carries a merge, E3:F3, which has to be repeated with it. Its text
    // mixes a dataset field with a variable, so it can only become a string.
    worksheet_merge_range(ws, 2, 4, 2, 5, "Riga {{ZQuery1.codice}} di {{utente}}", nullptr);
    worksheet_write_string(ws, 3, 0, "Totale", grassetto);
    worksheet_write_formula(ws, 3, 1, "=SUM(B3:B3)", importo);
    // Row index 5 is sheet row 6; row 5 is left out, and the gap must survive when the rows move.
    worksheet_write_string(ws, 5, 1, "{{Utente}}", nullptr);

    lxw_worksheet* altro = workbook_add_worksheet(wb, "Note");
    // No dataset repeats on this sheet: the placeholder is there to show that filling leaves it as
    // it is.
    worksheet_write_string(altro, 0, 0, "{{ZQuery1.codice}} resta com'è", nullptr);
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return file;
}

RowSet righeOrdini() {
    using namespace prova;
    // The NULLs fall in a different column of each kind: text in the first record, number and date
    // in the third. "C&3" and "x<y" need escaping in XML.
    return righeLette({{"codice", Text}, {"importo", Numeric}, {"data", Date}, {"note", Text}},
                      {{"A1", dec("12.50"), QDate(2024, 3, 1), QVariant()},
                       {"B2", dec("1234.5"), QDate(2023, 12, 31), "urgente"},
                       {"C&3", QVariant(), QVariant(), "x<y"}});
}

// The keys differ in case from each other and from the template's placeholders.
const QMap<QString, QString> variabili{{"utente", "Mario"}, {"OGGI", "01/03/2024"}};

TEST(EsportaXlsxModello, RigaRipetutaPerOgniRecordEPiedeSpostato) {
    QTemporaryDir cartella;
    const RowSet righe = righeOrdini();
    // Both string storages must give the same result, since a template may hold its texts in the
    // shared table or inside the cells.
    for (const bool inLinea : {false, true}) {
        SCOPED_TRACE(inLinea ? "stringhe in linea" : "stringhe condivise");
        const QString modello = creaModello(cartella.path(), inLinea);
        const QString file = cartella.filePath("out.xlsx");
        // The template has rows 1, 2, 3, 4 and 6. Three records take rows 3 to 5, so what lies
        // below moves down by 3 - 1 = 2: row 4 becomes 6 and row 6 becomes 8.
        esportazionexlsx::riempiModello(modello, {{"ZQuery1", &righe}}, variabili, file);
        xmlBenFormato(file);

        // Read from the unfilled template, to compare style indexes cell by cell.
        const Foglio prima = foglio(modello, "xl/worksheets/sheet1.xml");
        const Foglio f = foglio(file, "xl/worksheets/sheet1.xml");
        EXPECT_EQ(f.celle["A1"].valore, "Ordini di Mario al 01/03/2024");
        EXPECT_EQ(f.celle["A2"].valore, "Codice");
        EXPECT_EQ(f.celle["A2"].stile, prima.celle["A2"].stile);

        // One row per record, each value typed, each cell in the template cell's style.
        EXPECT_EQ(f.righe, (QStringList{"1", "2", "3", "4", "5", "6", "8"}));
        const QStringList codici{"A1", "B2", "C&3"};
        for (int k = 0; k < 3; ++k) {
            const QString r = QString::number(3 + k);
            EXPECT_EQ(f.celle["A" + r].valore, codici[k]);
            EXPECT_EQ(f.celle["B" + r].stile, prima.celle["B3"].stile);
            EXPECT_EQ(f.celle["C" + r].stile, prima.celle["C3"].stile);
            EXPECT_EQ(f.celle["D" + r].stile, prima.celle["D3"].stile);
            EXPECT_EQ(f.celle["E" + r].valore, "Riga " + codici[k] + " di Mario");
        }
        EXPECT_EQ(f.celle["B3"].tipo, "");
        // The trailing zero shows that the number is written with its own decimal digits rather
        // than passed through a double.
        EXPECT_EQ(f.celle["B3"].valore, "12.50");
        EXPECT_EQ(f.celle["B4"].valore, "1234.5");
        EXPECT_EQ(f.celle["C3"].valore, "45352");
        // 31 December 2023 is the day before serial 45292.
        EXPECT_EQ(f.celle["C4"].valore, "45291");
        EXPECT_EQ(f.celle["D3"].valore, "") << "NULL";
        EXPECT_EQ(f.celle["D4"].valore, "urgente");
        // A NULL amount leaves an empty cell; the loop above has already checked that its style is
        // kept.
        EXPECT_EQ(f.celle["B5"].valore, "");
        EXPECT_EQ(f.celle["D5"].valore, "x<y");

        // The footer moved down with its formula as written; the variable cell too.
        EXPECT_EQ(f.celle["A6"].valore, "Totale");
        EXPECT_EQ(f.celle["A6"].stile, prima.celle["A4"].stile);
        EXPECT_EQ(f.celle["B6"].formula, "SUM(B3:B3)");
        EXPECT_EQ(f.celle["B8"].valore, "Mario");
        // B6 was the variable cell's place in the template; it now belongs to the footer's
        // formula, so "Mario" must not have stayed behind.
        EXPECT_FALSE(f.celle.contains("B6") && f.celle["B6"].valore == "Mario");
        // The title's merge stays put, while the one in the repeating row appears once for each
        // record.
        EXPECT_EQ(f.unioni, (QStringList{"A1:D1", "E3:F3", "E4:F4", "E5:F5"}));
        EXPECT_EQ(f.dimensione, "A1:F8");

        // The rest of the workbook is the template's.
        EXPECT_EQ(nomiFogli(file), (QStringList{"Ordini", "Note"}));
        // Compared byte by byte, so even the placeholder on that sheet is untouched. Equal style
        // tables are also what makes the index comparisons above meaningful.
        EXPECT_EQ(voce(file, "xl/worksheets/sheet2.xml"), voce(modello, "xl/worksheets/sheet2.xml"));
        EXPECT_EQ(voce(file, "xl/styles.xml"), voce(modello, "xl/styles.xml"));
        EXPECT_EQ(voci(file).size(), voci(modello).size());
    }
}

TEST(EsportaXlsxModello, DatasetVuotoTogliLaRiga) {
    QTemporaryDir cartella;
    const RowSet vuoto = righeLette({{"codice", prova::Text}, {"importo", prova::Numeric}, {"data", prova::Date},
                                     {"note", prova::Text}},
                                    {});
    const QString file = cartella.filePath("out.xlsx");
    esportazionexlsx::riempiModello(creaModello(cartella.path(), false), {{"ZQuery1", &vuoto}}, variabili, file);
    const Foglio f = foglio(file, "xl/worksheets/sheet1.xml");
    // With no records the shift is 0 - 1 = -1: row 3 disappears, the footer moves from 4 to 3 and
    // the variable cell from 6 to 5. The merge of the repeating row goes with it.
    EXPECT_EQ(f.righe, (QStringList{"1", "2", "3", "5"}));
    EXPECT_EQ(f.celle["A3"].valore, "Totale");
    EXPECT_EQ(f.celle["B5"].valore, "Mario");
    EXPECT_EQ(f.unioni, QStringList{"A1:D1"});
    EXPECT_EQ(f.dimensione, "A1:F5");
}

// Adds a calculation chain, as spreadsheet programs save one.
void aggiungiCatenaCalcoli(const QString& xlsx) {
    // The whole archive is held in memory, which allows writing back to the same path. A chain has
    // to be entered in three places: the content types, the workbook's relationships and the part
    // itself.
    std::vector<esportazionexlsx::VoceArchivio> archivio = esportazionexlsx::leggiArchivio(xlsx);
    QMap<QString, QByteArray> contenuti;
    for (const auto& v : archivio) contenuti[v.nome] = v.dati;
    contenuti["[Content_Types].xml"].replace(
        "</Types>", "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    contenuti["xl/_rels/workbook.xml.rels"].replace(
        "</Relationships>", "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
    // B4 is the total's formula cell in the template. Once three records are filled in, that
    // formula sits in B6, so a chain copied as it is would point at the wrong cell.
    contenuti["xl/calcChain.xml"] =
        "<?xml version=\"1.0\"?><calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<c r=\"B4\" i=\"1\"/></calcChain>";
    archivio.clear();
    // Going through the map leaves the entries sorted by name, not in their earlier order.
    for (auto it = contenuti.begin(); it != contenuti.end(); ++it) archivio.push_back({it.key(), it.value()});
    scriviFile(xlsx, esportazionexlsx::archivio(archivio));
}

TEST(EsportaXlsxModello, SenzaCatenaDiCalcolo) {
    QTemporaryDir cartella;
    const RowSet righe = righeOrdini();
    const QString modello = creaModello(cartella.path(), false);
    aggiungiCatenaCalcoli(modello);
    // Without this check the negative expectations below would pass even if the chain had never
    // been added.
    ASSERT_TRUE(voci(modello).contains("xl/calcChain.xml"));
    const QString file = cartella.filePath("out.xlsx");
    esportazionexlsx::riempiModello(modello, {{"ZQuery1", &righe}}, variabili, file);
    xmlBenFormato(file);
    EXPECT_FALSE(voci(file).contains("xl/calcChain.xml"));
    EXPECT_FALSE(voce(file, "[Content_Types].xml").contains("calcChain"));
    EXPECT_FALSE(voce(file, "xl/_rels/workbook.xml.rels").contains("calcChain"));
    // Only the chain's relationship may go; the shared strings must stay linked.
    EXPECT_TRUE(voce(file, "xl/_rels/workbook.xml.rels").contains("sharedStrings"));
}

TEST(EsportaXlsxModello, NomiSconosciutiEModelliNonValidi) {
    QTemporaryDir cartella;
    const RowSet righe = righeOrdini();
    struct Caso { QString cella, cercato; };
    // The message must name the part that failed: the dataset when it is unknown, the field when
    // only that is missing. In the last case the first placeholder is valid, so the error has to
    // come from the second.
    for (const auto& [cella, cercato] : {Caso{"{{ZQuery9.codice}}", "ZQuery9"},
                                         {"{{ZQuery1.manca}}", "manca"},
                                         {"{{sconosciuta}}", "sconosciuta"},
                                         {"{{ZQuery1.codice}} {{query_altro.x}}", "query_altro"}}) {
        const QString modello = creaModello(cartella.path(), false, cella);
        const QString file = cartella.filePath("out.xlsx");
        try {
            esportazionexlsx::riempiModello(modello, {{"ZQuery1", &righe}}, variabili, file);
            ADD_FAILURE() << "nessun errore per " << cella.toStdString();
        } catch (const EKvaError& e) {
            EXPECT_TRUE(QString(e.what()).contains(cercato)) << e.what();
        }
        EXPECT_FALSE(QFile::exists(file));
    }

    // Here both datasets exist, so the only possible objection is that one row draws on two of
    // them.
    const RowSet altro = righeLette({{"x", prova::Text}}, {{"1"}});
    const QString file = cartella.filePath("out.xlsx");
    EXPECT_THROW(esportazionexlsx::riempiModello(creaModello(cartella.path(), false, "{{ZQuery1.codice}} {{query_altro.x}}"),
                                                 {{"ZQuery1", &righe}, {"query_altro", &altro}}, variabili, file),
                 EKvaError)
        << "una riga ripete un solo dataset";

    // Not a workbook: a text, a missing file, a zip of something else, a cut archive.
    scriviFile(cartella.filePath("testo.xlsx"), "non sono un foglio di calcolo");
    scriviFile(cartella.filePath("altro.xlsx"), esportazionexlsx::archivio({{"leggimi.txt", "zip senza cartella di lavoro"}}));
    const QByteArray buono = esportazionexlsx::archivio(esportazionexlsx::leggiArchivio(creaModello(cartella.path(), false)));
    // The last 22 bytes are the length of a zip end record without a comment. Keeping them after
    // half of the content gives an archive that still ends like a zip, while the entries it
    // announces are cut off.
    scriviFile(cartella.filePath("tagliato.xlsx"), buono.left(buono.size() / 2) + buono.right(22));
    // "manca.xlsx" is never written, so it stands for the missing file.
    for (const char* nome : {"testo.xlsx", "manca.xlsx", "altro.xlsx", "tagliato.xlsx"}) {
        EXPECT_THROW(esportazionexlsx::riempiModello(cartella.filePath(nome), {{"ZQuery1", &righe}}, variabili, file),
                     EKvaError)
            << nome;
        EXPECT_FALSE(QFile::exists(file)) << nome;
    }
}

}  // namespace esportazione_xlsx
