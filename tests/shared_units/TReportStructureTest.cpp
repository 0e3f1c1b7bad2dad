/*
 * Checks how report templates are found, read and saved, first in the database and then as files.
 * TReportStructure picks one of three tables by kind (0 standard, 1 customised, 2 local), holds
 * the body in memory and writes it back when Salva is called. The fixture puts rows straight into
 * those tables, so reading is tested apart from saving. The tests at the end need no database:
 * they decode bytea text and work out template paths and report names.
 */
#include "shared_units/TReportStructure.h"

#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "support/DbTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes and counts rows with plain SQL, so a fault in TReportStructure cannot hide itself by
// being on both sides of a comparison.
class TReportStructureTest : public DbTest {
protected:
    // The INSERTs name no columns and so rely on the table order of name, then body. The body is
    // bound as UTF-8 bytes. A kind outside the three stores nothing.
    void memorizza(int tipo, const QString& nome, const QString& corpo) {
        switch (tipo) {
        case TReportStructure::TipoStandard:
            db().exec("INSERT INTO report_standard VALUES (:n, :b)", {{"n", nome}, {"b", corpo.toUtf8()}});
            break;
        case TReportStructure::TipoPersonalizzato:
            db().exec("INSERT INTO report_personalizzati VALUES (:n, :b)", {{"n", nome}, {"b", corpo.toUtf8()}});
            break;
        case TReportStructure::TipoLocale:
            db().exec("INSERT INTO report_locali VALUES (:n, :b)", {{"n", nome}, {"b", corpo.toUtf8()}});
            break;
        }
    }
    int righe(const char* tabella) {
        // A table name cannot be a bound parameter, so it is joined to the text. The callers here
        // pass literals.
        return db().scalar<int>(SqlDinamico(QStringLiteral("SELECT count(*) FROM ") + tabella));
    }
};

// Texts that break a naive reader of the bytea text form.
const QStringList CorpiScomodi = {
    QStringLiteral("<text>L'articolo \"nuovo\"</text>"),
    QStringLiteral("C:\\reports\\nuovo\\x41 \\\\server\\047"),   // a real \047 written by a user comes back as a quote
    QStringLiteral("\\x41 starts like the hex form"),
    QStringLiteral("Qualità €, àèìòù, 日本, 🙂"),
    QStringLiteral("righe\r\ncon\ttab\re\nfine\r\n"),
    QStringLiteral(""),
};

// Reading turns the four characters \047 into a quote, so the body ending in "server\047" comes
// back ending in "server'". The other bodies hold no such sequence and are expected unchanged.
QString attesoDopoLettura(QString corpo) { return corpo.replace(QLatin1String("\\047"), QLatin1String("'")); }

}  // namespace

TEST_F(TReportStructureTest, LocaleVincePersonalizzatoVinceStandard) {
    memorizza(TReportStructure::TipoStandard, "fattura", "standard");
    memorizza(TReportStructure::TipoPersonalizzato, "fattura", "personalizzato");
    memorizza(TReportStructure::TipoStandard, "ordine", "standard");
    // Stored before the customised row, so neither the first nor the last row written is the one
    // expected for "ordine": the kind has to decide.
    memorizza(TReportStructure::TipoLocale, "ordine", "locale");
    memorizza(TReportStructure::TipoPersonalizzato, "ordine", "personalizzato");
    memorizza(TReportStructure::TipoStandard, "bolla", "standard");

    struct Caso { QString nome; int tipo; QString corpo; QString origine; };
    const Caso casi[] = {
        {"fattura", 1, "personalizzato", "(DATABASE)"},
        {"ordine", 2, "locale", "(DATABASE)"},
        {"bolla", 0, "standard", "(DATABASE)"},
        {"BOLLA", 0, "standard", "(DATABASE)"},   // letter case does not matter
        {"b_lla", 0, "standard", "(DATABASE)"},   // "_" is a pattern
        {"mai_visto", 0, "", ""},                 // stored nowhere: standard kind, nothing read
    };
    for (const Caso& c : casi) {
        const TReportStructure s(db(), c.nome);
        EXPECT_EQ(s.Tipo, c.tipo) << c.nome.toStdString();
        EXPECT_EQ(s.TestoCorpo(), c.corpo) << c.nome.toStdString();
        EXPECT_EQ(s.Origine, c.origine) << c.nome.toStdString();
        // The object keeps the name it was asked for, as with "BOLLA", and not the spelling stored
        // in the table.
        EXPECT_EQ(s.NomeReport, c.nome);
    }
    // A kind given is not looked up: only that table is read.
    EXPECT_EQ(TReportStructure(db(), "ordine", TReportStructure::TipoStandard).TestoCorpo(), "standard");
    // "fattura" exists in the two other tables, yet with the kind given there is no falling back
    // to them.
    EXPECT_TRUE(TReportStructure(db(), "fattura", TReportStructure::TipoLocale).Corpo.isEmpty());
}

// The three names differ in letter case alone, so a lookup that ignores case matches them all. The
// exact one wins whether it was stored first ("Etichetta") or in the middle ("etichetta"), which
// taking the first or the last row would not give.
TEST_F(TReportStructureTest, TraPiuRigheSimiliVinceQuellaEsatta) {
    memorizza(TReportStructure::TipoStandard, "Etichetta", "maiuscola");
    memorizza(TReportStructure::TipoStandard, "etichetta", "minuscola");
    memorizza(TReportStructure::TipoStandard, "etichettA", "ultima");
    EXPECT_EQ(TReportStructure(db(), "etichetta").TestoCorpo(), "minuscola");
    EXPECT_EQ(TReportStructure(db(), "Etichetta").TestoCorpo(), "maiuscola");
}

TEST_F(TReportStructureTest, DescrizioniETabelleDeiTipi) {
    EXPECT_EQ(TReportStructure::DescrizioneTipo(0), "STANDARD");
    EXPECT_EQ(TReportStructure::DescrizioneTipo(1), "Personalizzato");
    EXPECT_EQ(TReportStructure::DescrizioneTipo(2), "(Locale)");
    // A number outside the known kinds gives a fixed text here and an empty table name below, not
    // an error.
    EXPECT_EQ(TReportStructure::DescrizioneTipo(3), "<Unknown>");
    EXPECT_EQ(TReportStructure::NomeTabella(1), "report_personalizzati");
    EXPECT_EQ(TReportStructure::NomeTabella(-1), "");
}

TEST_F(TReportStructureTest, SalvaInserisceOAggiornaSoloColNomeEsatto) {
    // Stored nowhere: the save inserts into the standard table, and a second
    // save of the same object updates the row it wrote.
    TReportStructure nuovo(db(), "nuovo_report");
    nuovo.CaricaCorpo("primo");
    // Salva returns the number of rows written.
    EXPECT_EQ(nuovo.Salva(), 1);
    nuovo.CaricaCorpo("secondo");
    EXPECT_EQ(nuovo.Salva(), 1);
    EXPECT_EQ(TReportStructure(db(), "nuovo_report").TestoCorpo(), "secondo");
    // One row after two saves: the second was an update.
    EXPECT_EQ(righe("report_standard"), 1);

    // Found through another letter case: the exact-name UPDATE touches nothing.
    memorizza(TReportStructure::TipoPersonalizzato, "Listino", "originale");
    TReportStructure altroCaso(db(), "LISTINO");
    ASSERT_EQ(altroCaso.Tipo, TReportStructure::TipoPersonalizzato);
    altroCaso.CaricaCorpo("modificato");
    // The lookup ignores case but the UPDATE does not, so "LISTINO" finds the row "Listino" and
    // then changes no row. Since the object was found it does not insert either. The 0 is how a
    // caller learns that nothing was saved.
    EXPECT_EQ(altroCaso.Salva(), 0);
    EXPECT_EQ(TReportStructure(db(), "Listino").TestoCorpo(), "originale");
    EXPECT_EQ(righe("report_personalizzati"), 1);

    TReportStructure esatto(db(), "Listino");
    esatto.CaricaCorpo("modificato");
    EXPECT_EQ(esatto.Salva(), 1);
    EXPECT_EQ(TReportStructure(db(), "Listino").TestoCorpo(), "modificato");
}

TEST_F(TReportStructureTest, CopiaSuPersonalizzatiScriveSoloAlSalva) {
    memorizza(TReportStructure::TipoStandard, "ddt", "corpo standard");
    TReportStructure s(db(), "ddt");
    // Changes the kind of the object in memory and keeps its body. The count of 0 below shows that
    // the table is untouched until Salva.
    s.CopiaSuPersonalizzati();
    EXPECT_EQ(s.Tipo, TReportStructure::TipoPersonalizzato);
    EXPECT_EQ(s.TestoCorpo(), "corpo standard");
    EXPECT_EQ(righe("report_personalizzati"), 0);
    s.Salva();
    EXPECT_EQ(TReportStructure(db(), "ddt").TestoCorpo(), "corpo standard");
    EXPECT_EQ(TReportStructure(db(), "ddt").Tipo, TReportStructure::TipoPersonalizzato);
    // The standard row stays as it was, under the customised one that now hides it.
    EXPECT_EQ(TReportStructure(db(), "ddt", TReportStructure::TipoStandard).TestoCorpo(), "corpo standard");

    // An existing customised row of that name is overwritten.
    memorizza(TReportStructure::TipoStandard, "offerta", "nuovo standard");
    memorizza(TReportStructure::TipoPersonalizzato, "offerta", "vecchio personalizzato");
    // The kind must be given: a lookup by name would find the customised row and copy the old text
    // onto itself.
    TReportStructure daStandard(db(), "offerta", TReportStructure::TipoStandard);
    daStandard.CopiaSuPersonalizzati();
    daStandard.Salva();
    EXPECT_EQ(TReportStructure(db(), "offerta").TestoCorpo(), "nuovo standard");
}

TEST_F(TReportStructureTest, CorpoRestaUgualeDopoSalvaELettura) {
    for (const QString& corpo : CorpiScomodi) {
        // Names r0 to r5 come from the position in the list, which works because the texts all
        // differ. The second loop builds the same names to read back the rows saved by this one.
        const QString nome = QStringLiteral("r%1").arg(CorpiScomodi.indexOf(corpo));
        TReportStructure s(db(), nome, TReportStructure::TipoPersonalizzato);
        s.CaricaCorpo(corpo);
        s.Salva();
        // The bytes stored are the template's UTF-8, not an escaped text.
        EXPECT_EQ(db().scalarValue("SELECT report_body FROM report_personalizzati WHERE report_name = :n", {{"n", nome}})
                      .toByteArray(),
                  corpo.toUtf8())
            << nome.toStdString();
        // Compared through attesoDopoLettura, unlike the stored bytes above: \047 is saved as it
        // stands and becomes a quote on reading.
        EXPECT_EQ(TReportStructure(db(), nome).TestoCorpo(), attesoDopoLettura(corpo)) << nome.toStdString();
    }
    // The same through the hex output form of bytea.
    db().exec("SET bytea_output = hex");
    for (const QString& corpo : CorpiScomodi) {
        const QString nome = QStringLiteral("r%1").arg(CorpiScomodi.indexOf(corpo));
        EXPECT_EQ(TReportStructure(db(), nome).TestoCorpo(), attesoDopoLettura(corpo)) << nome.toStdString();
    }
}

TEST(TReportStructureBytea, TestoDaByteaLeggeLeDueForme) {
    // `cast` is a bytea value in its text form. The C++ literals double each backslash, so the
    // second row is really a, two backslashes, b, and decodes to a single one. In the third row
    // octal 303 240 are the bytes C3 A0, the UTF-8 form of "à". In the hex row 4c, 27 and 61 are
    // L, the quote and a.
    struct Caso { QString cast; QString atteso; };
    const Caso casi[] = {
        {"semplice", "semplice"},
        {"a\\\\b", "a\\b"},                        // escape form of one backslash
        {"Qualit\\303\\240", "Qualità"},           // non-ASCII bytes in octal
        {"l\\047articolo", "l'articolo"},          // the old quote escape
        {"l'articolo", "l'articolo"},
        {"\\x4c2761", "L'a"},                      // hex form
        {"\\\\x41", "\\x41"},                      // a backslash, then "x41": not the hex form
        {"", ""},
    };
    for (const Caso& c : casi) EXPECT_EQ(TReportStructure::TestoDaBytea(c.cast), c.atteso) << c.cast.toStdString();
}

TEST(PercorsoReport, LocaleVinceSuStandardEIlMancanteERrore) {
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    // Both folders end in a slash, since the expected path is the folder and the file name joined
    // with nothing between.
    const QString locale = radice.filePath("reports_personalizzati/AZ01/Locali/");
    const QString standard = radice.filePath("reports/");
    QDir().mkpath(locale);
    QDir().mkpath(standard);
    auto scrivi = [](const QString& percorso) {
        QFile f(percorso);
        // In a lambda a failed ASSERT leaves the lambda alone, and the test goes on marked as
        // failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report/>");
    };
    // The standard file is written first and the local one after the first check, so the same call
    // has to change its answer.
    scrivi(standard + "fattura.fr3");
    EXPECT_EQ(KvaDBUtils::GetPercorsoReport("fattura.fr3", locale, standard), standard + "fattura.fr3");
    scrivi(locale + "fattura.fr3");
    EXPECT_EQ(KvaDBUtils::GetPercorsoReport("fattura.fr3", locale, standard), locale + "fattura.fr3");
    // A folder of that name is not a template.
    QDir().mkpath(locale + "ordine.fr3");
    try {
        // The local folder holds a directory of this name and the standard one holds nothing, so a
        // bare test for existence would return the directory.
        KvaDBUtils::GetPercorsoReport("ordine.fr3", locale, standard);
        ADD_FAILURE() << "nessun errore";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Errore:report ordine.fr3 non trovato!");
    }
}

TEST(PercorsoReport, NomeReportSenzaEstensione) {
    struct Caso { QString file; QString nome; };
    const Caso casi[] = {
        {"picking_list.fr3", "picking_list"},
        {"picking_list", "picking_list"},
        {"etichetta.v2.fr3", "etichetta.v2"},
        {"../cartella.x/report", "../cartella.x/report"},
    };
    // Just the last extension goes, so "etichetta.v2.fr3" keeps ".v2". In "../cartella.x/report"
    // the last dot belongs to a folder, and cutting there would leave "../cartella".
    for (const Caso& c : casi) EXPECT_EQ(KvaDBUtils::NomeReportDaFile(c.file), c.nome) << c.file.toStdString();
}
