/*
 * Writes small .xlsx workbooks to a temporary directory and reads them with leggiRighe, checking
 * that a sheet one row or one shared text over the limit raises EKvaError while a three-row sheet
 * is read in full. The XML of the rows and of the shared texts is generated separately, then
 * wrapped in the parts of a workbook. The limits are taken from the reader's own constants, so the
 * cases follow them if they change.
 */
#include "purchasing/richieste/FoglioRichiestaOfferta.h"
#include "db/Errors.h"
#include "support/ArchivioProva.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

namespace fro = foglio_richiesta_offerta;

// A workbook of the given sheet and shared texts, written as a stored zip.
QString cartella(QTemporaryDir& dir, const QByteArray& foglio, const QByteArray& testi) {
    const QString file = dir.filePath("risposta.xlsx");
    const bool scritto = archivio_prova::scrivi(
        file, {archivio_prova::memorizzata(
                   "xl/workbook.xml",
                   "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<sheets><sheet name=\"Risposta\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"),
               archivio_prova::memorizzata("xl/_rels/workbook.xml.rels",
                                           "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                           "</Relationships>"),
               archivio_prova::memorizzata("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + foglio +
                                                                          "</sheetData></worksheet>"),
               archivio_prova::memorizzata("xl/sharedStrings.xml", "<sst>" + testi + "</sst>")});
    // EXPECT and not ASSERT: a fatal assertion can only stand in a function that returns void.
    EXPECT_TRUE(scritto);
    return file;
}

QByteArray righe(int quante) {
    QByteArray xml;
    // Each A cell has type "s" and value 0, an index to the first shared text, so the workbook
    // needs at least one text.
    for (int r = fro::PrimaRigaDati; r < fro::PrimaRigaDati + quante; ++r)
        xml += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
               "\" t=\"s\"><v>0</v></c></row>";
    return xml;
}

QByteArray testi(int quanti) { return QByteArray("<si><t>VITE</t></si>").repeated(quanti); }

// A sheet far larger than any answer stops the reading with a message, before
// its cells are kept; one of an answer's size is read.
TEST(FoglioRichiestaOffertaLimiti, OltreRigheOTestiDiUnaRispostaNonSiLegge) {
    struct Caso {
        int righe, testi;
        const char* messaggio;   // empty: read
    };
    // A refused case passes one limit by one and stays small on the other, so the word found in
    // the message tells which limit stopped it.
    for (const Caso& c : {Caso{3, 1, ""}, Caso{fro::MassimoRigheFoglio + 1, 1, "righe"},
                          Caso{3, fro::MassimoTestiFoglio + 1, "testi"}}) {
        SCOPED_TRACE(c.messaggio);
        QTemporaryDir dir;
        const QString file = cartella(dir, righe(c.righe), testi(c.testi));
        if (*c.messaggio == '\0') {
            EXPECT_EQ(fro::leggiRighe(file).size(), size_t(c.righe));
            continue;
        }
        try {
            fro::leggiRighe(file);
            ADD_FAILURE() << "letto";
        } catch (const EKvaError& e) {
            EXPECT_TRUE(e.messaggio().startsWith("Errore: il foglio elettronico contiene più di"))
                << e.messaggio().toStdString();
            EXPECT_TRUE(e.messaggio().contains(c.messaggio));
        }
    }
}

}  // namespace
