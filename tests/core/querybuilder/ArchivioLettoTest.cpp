#include "core/querybuilder/EsportazioneXlsx.h"
#include "db/Errors.h"
#include "support/ArchivioProva.h"
#include "support/MemoriaLimitata.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace archivio_letto {

namespace ap = archivio_prova;

constexpr qint64 MiB = 1024 * 1024;

QString erroreDiLettura(const QString& file) {
    try {
        esportazionexlsx::leggiArchivio(file);
        return QStringLiteral("letto senza errori");
    } catch (const EKvaError& e) {
        return e.messaggio();
    }
}

// A file of about one megabyte whose sheet inflates to a gigabyte, with its
// true size in the headers or a false one: each is refused within a second
// by a reader allowed 300 MiB more than it holds, far less than the sheet.
TEST(ArchivioLetto, BombaRifiutataSubitoInPocaMemoria) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString troppoGrande = "troppo grande per essere letto: oltre 50 MB di dati decompressi in xl/worksheets/sheet1.xml";
    struct Caso {
        const char* perche;
        int mebibyte;
        qint64 dichiarati;   // -1: the true size
        QString messaggio;
    };
    for (const Caso& c : {Caso{"dimensione vera", 1024, -1, troppoGrande},
                          Caso{"dichiara 4 GB, ne contiene 1 MB", 1, 0xfffffffeLL, troppoGrande},
                          Caso{"dichiara 1 KB", 1024, 1024, "xl/worksheets/sheet1.xml danneggiato"},
                          Caso{"dichiara 40 MB", 1024, 40 * MiB, "xl/worksheets/sheet1.xml danneggiato"}}) {
        SCOPED_TRACE(c.perche);
        QTemporaryDir cartella;
        const QString file = cartella.filePath("bomba.xlsx");
        ASSERT_TRUE(ap::scrivi(file, {ap::memorizzata("[Content_Types].xml", "<Types/>"),
                                      ap::zeri("xl/worksheets/sheet1.xml", c.mebibyte, c.dichiarati)}));
        ASSERT_LT(QFileInfo(file).size(), 2 * MiB);
        EXPECT_EXIT(eseguiInMemoriaLimitata(300 * MiB, 1000, [&] { return erroreDiLettura(file); }),
                    testing::ExitedWithCode(0), c.messaggio.toStdString());
    }
}

// Entries within the bound each, more than it together: the first two are
// read whole, the one that would pass the total is refused.
TEST(ArchivioLetto, IlTotaleLettoLimitato) {
    QTemporaryDir cartella;
    const QString file = cartella.filePath("tre.xlsx");
    ASSERT_TRUE(ap::scrivi(file, {ap::zeri("a.xml", 40), ap::zeri("b.xml", 40), ap::zeri("c.xml", 40)}));
    esportazionexlsx::ArchivioLetto archivio(file);
    EXPECT_EQ(archivio.voce("a.xml"), QByteArray(40 * MiB, '\0'));
    EXPECT_EQ(archivio.voce("b.xml").size(), 40 * MiB);
    try {
        archivio.voce("c.xml");
        ADD_FAILURE() << "letto oltre il limite";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Il file \"" + file +
                                     "\" è troppo grande per essere letto: oltre 100 MB di dati decompressi in tutto");
    }
    EXPECT_TRUE(erroreDiLettura(file).endsWith("oltre 100 MB di dati decompressi in tutto")) << erroreDiLettura(file).toStdString();
}

// Only what is asked for is inflated: an entry that cannot be read costs
// nothing until it is, and the reader of every entry refuses it.
TEST(ArchivioLetto, SoloLeVociChieste) {
    QTemporaryDir cartella;
    const QString file = cartella.filePath("immagini.xlsx");
    ASSERT_TRUE(ap::scrivi(file, {ap::zeri("xl/media/image1.png", 1, 0xfffffffeLL),
                                  ap::memorizzata("xl/workbook.xml", "<workbook/>"),
                                  ap::zeri("xl/media/image3.png", 1, 1024)}));
    esportazionexlsx::ArchivioLetto archivio(file);
    EXPECT_EQ(archivio.nomi(), (QStringList{"xl/media/image1.png", "xl/workbook.xml", "xl/media/image3.png"}));
    EXPECT_EQ(archivio.voce("xl/workbook.xml"), "<workbook/>");
    EXPECT_EQ(archivio.voce("xl/styles.xml"), QByteArray());
    EXPECT_THROW(archivio.voce("xl/media/image3.png"), EKvaError);
    EXPECT_TRUE(erroreDiLettura(file).contains("troppo grande")) << erroreDiLettura(file).toStdString();
}

}  // namespace archivio_letto
