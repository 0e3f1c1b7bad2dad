/*
 * Exercises the report manager form against a live test database, along with the SQL script text
 * it exports. The fixture fills the report tables and the local report folder, queues answers for
 * the dialogs, then triggers the form's buttons and checks the grids, the recorded questions and
 * the stored bytes. Answers must be queued before the click, because the dialogs take them in
 * order while the click is being handled. Exported scripts are run on a second, empty database and
 * the rows compared byte for byte. The last two tests need no database and call the script builder
 * directly.
 */
#include "core/forms/TFormReportManager.h"

#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/forms/ReportManager.h"
#include "core/grid/KvaGriglia.h"
#include "db/Amministrazione.h"
#include "shared_units/TReportStructure.h"
#include "support/DbTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// A template with everything a script literal must survive.
const QByteArray CorpoScomodo = QStringLiteral(
    "<report version=\"1\">\r\n  <!-- l'ordine \\N, C:\\temp\\x41 \\\\server\\047 'citato' -->\r\n"
    "  <page name=\"Pagina1\"/>\r\n  <!-- Qualità €, 日本 -->\n</report>").toUtf8();

class ReportManagerTest : public DbTest {
protected:
    // The list of system users is static and would carry over from one test to the next, so it is
    // cleared here. The base SetUp runs first, then the program path and company code are set
    // before a test builds its form.
    void SetUp() override {
        DbTest::SetUp();
        ModuloPrincipale::UtentiDiSistema.clear();
        md().PercorsoEseguibile = cartellaProgramma() + "/bin/";
        md().CodiceAzienda = "AZ01";
    }
    // A non-empty name means databaseVuoto was used. The drop goes through a connection of its
    // own, made with the plain test parameters, since PostgreSQL cannot drop the database a
    // session is connected to.
    void TearDown() override {
        if (!databaseCopia_.isEmpty()) {
            Connection server;
            server.connetti(parametriTest());
            amministrazione::eliminaDatabase(server, databaseCopia_);
        }
        DbTest::TearDown();
    }
    // The insert has no column list, so it relies on name and body being the first two columns of
    // the table, in that order. The same holds for personalizzato.
    void standard(const QString& nome, const QByteArray& corpo) {
        db().exec("INSERT INTO report_standard VALUES (:n, :b)", {{"n", nome}, {"b", corpo}});
    }
    void personalizzato(const QString& nome, const QByteArray& corpo) {
        db().exec("INSERT INTO report_personalizzati VALUES (:n, :b)", {{"n", nome}, {"b", corpo}});
    }
    QByteArray corpoPersonalizzato(const QString& nome) {
        return db().scalarValue("SELECT report_body FROM report_personalizzati WHERE report_name = :n", {{"n", nome}})
            .toByteArray();
    }
    // Written without the Text flag, so CR LF and lone LF reach the disk as given. The local QFile
    // closes on return, which flushes the content before the form reads the path.
    QString file(const QString& nome, const QByteArray& contenuto) {
        const QString percorso = QDir(cartellaTemporanea()).filePath(nome);
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
        return percorso;
    }
    // Also opened without the Text flag, so the CR LF pairs that the script tests look for are
    // still there after reading.
    static QString leggi(const QString& percorso) {
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }
    // Values come back in row set order, so a comparison also checks sorting unless the caller
    // sorts the list first.
    static QStringList colonna(KvaGriglia* g, const QString& campo) {
        QStringList valori;
        for (int r = 0; r < g->rowSet()->rowCount(); ++r) valori << g->rowSet()->at(r, campo).asString();
        return valori;
    }
    // An empty database of the schema, not the test's.
    Connection& databaseVuoto() {
        // Built on first use only, as copying the template database is needed by just the tests
        // that run a script.
        if (!copia_) {
            // The name is stored before anything is created, so TearDown also cleans up when the
            // creation fails halfway.
            databaseCopia_ = nomeDatabase() + "_vuoto";
            Connection server;
            server.connetti(parametriTest());
            // A run that was interrupted may have left a database of this name behind, and
            // creating it again would then fail.
            amministrazione::eliminaDatabase(server, databaseCopia_);
            amministrazione::creaDatabase(server, databaseCopia_, databaseModello());
            copia_ = std::make_unique<Connection>();
            copia_->connetti(parametriTest(databaseCopia_));
        }
        return *copia_;
    }
    // Runs the script on the empty database under both settings of
    // standard_conforming_strings; the rows it writes, by name.
    void eseguiScriptEConfronta(const QString& script, const QMap<QString, QByteArray>& attesi) {
        Connection& vuoto = databaseVuoto();
        // With the setting off, PostgreSQL treats a backslash in a plain '...' literal as an
        // escape; with it on, as an ordinary character. A script that passes both does not depend
        // on the server's configuration.
        for (const char* impostazione : {"SET standard_conforming_strings = off", "SET standard_conforming_strings = on"}) {
            // The second pass must start from an empty table, or the rows of the first pass would
            // still be there.
            vuoto.exec("DELETE FROM report_standard");
            vuoto.exec(SqlDinamico(impostazione));
            vuoto.execScript(SqlDinamico(script));
            const RowSet righe = vuoto.query("SELECT report_name, report_body FROM report_standard ORDER BY report_name");
            // A fatal assertion in a helper leaves only the helper; the calling test goes on.
            ASSERT_EQ(righe.rowCount(), attesi.size()) << impostazione;
            for (int r = 0; r < righe.rowCount(); ++r) {
                const QString nome = righe.at(r, "report_name").asString();
                // QMap::value gives an empty array for an unknown name, which would equal an empty
                // body, so the name is checked on its own.
                EXPECT_TRUE(attesi.contains(nome)) << nome.toStdString();
                EXPECT_EQ(righe.at(r, "report_body").asBytes(), attesi.value(nome)) << impostazione << " " << nome.toStdString();
            }
        }
    }

private:
    // Empty until databaseVuoto runs; TearDown uses it to tell whether there is a database to
    // drop.
    QString databaseCopia_;
    std::unique_ptr<Connection> copia_;
};

}  // namespace

TEST_F(ReportManagerTest, TrePagineConMarcaPersonalizzatoEFileLocali) {
    standard("fattura", "f");
    standard("ordine", "o");
    personalizzato("fattura", "fp");
    personalizzato("Ordine", "op");   // another letter case is not the same report
    // Opening a QFile for writing does not create missing folders, so the path has to exist first.
    QDir().mkpath(md().GetCartellaReportLocali());
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // folder string is joined directly to the name, so it must end with a separator.
    QFile(md().GetCartellaReportLocali() + "etichetta.fr3").open(QIODevice::WriteOnly);
    QFile(md().GetCartellaReportLocali() + "bolla.fr3").open(QIODevice::WriteOnly);
    QFile(md().GetCartellaReportLocali() + "note.txt").open(QIODevice::WriteOnly);

    TFormReportManager f;
    f.show();
    auto* pagine = f.findChild<QTabWidget*>("pcReports");
    ASSERT_NE(pagine, nullptr);
    EXPECT_EQ(f.windowTitle(), "Report Manager");
    EXPECT_EQ(pagine->currentIndex(), 0);
    EXPECT_EQ(pagine->tabText(0), "Report Standard");
    EXPECT_EQ(pagine->tabText(1), "Report Personalizzati (Database)");
    EXPECT_EQ(pagine->tabText(2), "Report Locali (Questa Macchina)");

    auto* standardGriglia = f.findChild<KvaGriglia*>("gridReportStandard");
    EXPECT_EQ(colonna(standardGriglia, "report_name"), (QStringList{"fattura", "ordine"}));
    // "fattura" has a customised row and is marked; "ordine" is not, because only "Ordine" was
    // customised.
    EXPECT_EQ(colonna(standardGriglia, "personalizzato"), (QStringList{"true", "false"}));
    EXPECT_EQ(standardGriglia->modello()->headerData(1, Qt::Horizontal).toString(), "Personalizzato");
    QStringList personalizzati = colonna(f.findChild<KvaGriglia*>("gridReportPersonalizzati"), "report_name");
    // The database order of mixed case depends on its collation, so the names are sorted here.
    // QString compares by code unit, which puts "Ordine" before "fattura".
    personalizzati.sort();
    EXPECT_EQ(personalizzati, (QStringList{"Ordine", "fattura"}));
    // Names are listed without their extension and in alphabetical order, although "etichetta" was
    // created first; note.txt is left out.
    EXPECT_EQ(colonna(f.findChild<KvaGriglia*>("gridReportLocali"), "report_name"),
              (QStringList{"bolla", "etichetta"}));
}

TEST_F(ReportManagerTest, EditaCopiaDelloStandardAccendeLaMarca) {
    standard("ddt", "<report version=\"1\"/>");
    TFormReportManager f;
    f.show();
    auto* griglia = f.findChild<KvaGriglia*>("gridReportStandard");
    griglia->impostaRigaCorrente(0);
    // Three answers in the order they are asked for: work on a copy, the body the editor hands
    // back, and Yes to saving.
    risposte().push("copia");
    risposte().push(QStringLiteral("<report version=\"1\"><page name=\"Copia\"/></report>"));
    risposte().push(int(KvaMessageDialog::Si));
    f.findChild<QAction*>("btnEditReport")->trigger();

    // Fatal, because the next line reads the third request by index.
    ASSERT_EQ(risposte().richieste().size(), 3);
    EXPECT_EQ(risposte().richieste()[2].testo, "Salvare?");
    EXPECT_TRUE(QString::fromUtf8(corpoPersonalizzato("ddt")).contains("Copia"));
    // The same grid object is read again without reopening the form, so saving must also have
    // refreshed both pages.
    EXPECT_EQ(colonna(griglia, "personalizzato"), QStringList{"true"});
    EXPECT_EQ(colonna(f.findChild<KvaGriglia*>("gridReportPersonalizzati"), "report_name"), QStringList{"ddt"});
}

TEST_F(ReportManagerTest, EditaSullaPaginaLocaleLeggeReportLocali) {
    // The body comes from this table row, while the grid entry comes from the file created below;
    // they are tied by the name "etichetta".
    db().exec("INSERT INTO report_locali VALUES ('etichetta', :b)", {{"b", QByteArray("<report version=\"1\"/>")}});
    QDir().mkpath(md().GetCartellaReportLocali());
    QFile(md().GetCartellaReportLocali() + "etichetta.fr3").open(QIODevice::WriteOnly);
    TFormReportManager f;
    f.show();
    f.findChild<QTabWidget*>("pcReports")->setCurrentIndex(TFormReportManager::PaginaLocali);
    f.findChild<KvaGriglia*>("gridReportLocali")->impostaRigaCorrente(0);
    f.btnEditReportClick();   // no answer: Annulla
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].valori.value("memo").toString(), "etichetta\n(Locale)\n\n(DATABASE)");
    // On the local page, editing is offered and copying is not.
    EXPECT_TRUE(risposte().richieste()[0].valori.value("edita").toBool());
    EXPECT_FALSE(risposte().richieste()[0].valori.value("copia").toBool());
}

TEST_F(ReportManagerTest, ImportaSovrascriveSoloColSiEConLoStessoNome) {
    personalizzato("listino", "vecchio listino");
    personalizzato("bolla", "vecchia bolla");
    // "Bolla.fr3" and "bolla.fr3" are two files in one folder, so the temporary folder must be on
    // a case-sensitive file system.
    const QStringList daImportare = {
        file("listino.fr3", "nuovo\nlistino"),        // exists: "No" keeps it
        file("Bolla.fr3", CorpoScomodo),                 // another letter case: a second row
        file("bolla.fr3", "nuova bolla"),                // exists: "Si" overwrites
        file("etichetta.fr3", "riga 1\r\nriga 2\r\n"),
    };
    TFormReportManager f;
    f.show();
    risposte().push(daImportare);
    risposte().push(int(KvaMessageDialog::Si));   // Import 4 Reports?
    risposte().push(int(KvaMessageDialog::No));   // Overwrite listino?
    risposte().push(int(KvaMessageDialog::Si));   // Overwrite bolla?
    f.findChild<QPushButton*>("btnImportReport")->click();

    QStringList domande;
    for (const auto& r : risposte().richieste()) domande << r.testo;
    // The empty first text belongs to the file dialog. Only two overwrite questions follow for
    // four files, since "Bolla" and "etichetta" have no row with exactly that name.
    EXPECT_EQ(domande, (QStringList{"", "Import 4 Reports?", "Overwrite listino?", "Overwrite bolla?"}));
    EXPECT_EQ(risposte().richieste()[0].genere, "file_apri");
    EXPECT_EQ(corpoPersonalizzato("listino"), "vecchio listino");
    // The source has no final line break; the import ends the last line with CR LF as well.
    EXPECT_EQ(corpoPersonalizzato("bolla"), "nuova bolla\r\n");
    // Lines joined with CR LF, and the bytes of quotes, backslashes and accents kept.
    QByteArray scomodo = CorpoScomodo;
    // CR LF is first reduced to LF, so that pairs already present do not become CR CR LF when LF
    // is expanded. The final CR LF is added because the template ends without one. A copy is used
    // because replace changes the array in place.
    EXPECT_EQ(corpoPersonalizzato("Bolla"), scomodo.replace("\r\n", "\n").replace("\n", "\r\n") + "\r\n");
    // Text that already ends in CR LF gains no extra blank line.
    EXPECT_EQ(corpoPersonalizzato("etichetta"), "riga 1\r\nriga 2\r\n");
    QStringList nomi = colonna(f.findChild<KvaGriglia*>("gridReportPersonalizzati"), "report_name");
    nomi.sort();
    EXPECT_EQ(nomi, (QStringList{"Bolla", "bolla", "etichetta", "listino"}));

    // "No" to the first question imports nothing.
    risposte().azzera();
    risposte().push(QStringList{file("nuovo.fr3", "x")});
    risposte().push(int(KvaMessageDialog::No));
    f.btnImportReportClick();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM report_personalizzati WHERE report_name = 'nuovo'"), 0);
}

TEST_F(ReportManagerTest, EsportaComeScriptRicreaIlReportIdentico) {
    standard("l'ordine", CorpoScomodo);
    // A second report that is not the current row; the script must recreate one row only, which
    // the row count in eseguiScriptEConfronta checks.
    standard("zeta", "z");
    TFormReportManager f;
    f.show();
    f.findChild<KvaGriglia*>("gridReportStandard")->impostaRigaCorrente(0);
    const QString destinazione = QDir(cartellaTemporanea()).filePath("ordine");   // the extension is added
    risposte().push(destinazione);
    f.findChild<QPushButton*>("brnExportAsScript")->click();

    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].valori.value("cartella").toString(), "l'ordine.sql");
    const QString script = leggi(destinazione + ".sql");
    // The quote in the name is doubled inside the E'' literal, while the body travels as base64,
    // which contains neither quotes nor backslashes.
    EXPECT_TRUE(script.startsWith("-- l'ordine --\r\n\r\nINSERT INTO public.report_standard(report_name, report_body)\r\n"
                                  "    VALUES (E'l''ordine', decode('"))
        << script.toStdString();
    EXPECT_TRUE(script.endsWith("', 'base64'));\r\n"));
    // Unlike the import, the export keeps the mixed line endings, so the body is compared with the
    // untouched original.
    eseguiScriptEConfronta(script, {{"l'ordine", CorpoScomodo}});
}

TEST_F(ReportManagerTest, EsportaFileComeScriptUnBloccoPerFile) {
    const QString primo = file("etichetta.fr3", CorpoScomodo);
    // The name holds a real backslash followed by n. Left unescaped in an E'' literal it would
    // turn into a line break, and the name read back would differ.
    const QString secondo = file("bolla\\n.fr3", "<report version=\"1\"/>\n");
    TFormReportManager f;
    f.show();
    const QString destinazione = QDir(cartellaTemporanea()).filePath("report.sql");
    risposte().push(QStringList{primo, secondo});
    risposte().push(destinazione);
    f.findChild<QPushButton*>("cxButton1")->click();

    const QString script = leggi(destinazione);
    const qsizetype a = script.indexOf("-- etichetta " + primo + " --\r\n\r\nINSERT");
    const qsizetype b = script.indexOf("-- bolla\\n " + secondo + " --\r\n\r\nINSERT");
    // The first block opens the script and the second follows in the order the files were picked.
    // A missing second block gives -1 and fails too.
    EXPECT_TRUE(a == 0 && b > a) << script.toStdString();
    eseguiScriptEConfronta(script, {{"etichetta", CorpoScomodo}, {"bolla\\n", "<report version=\"1\"/>\n"}});

    // Cancelling the save dialog writes nothing.
    risposte().azzera();
    // The earlier export left this file behind; without removing it the final check could not tell
    // a new file from the old one.
    QFile::remove(destinazione);
    risposte().push(QStringList{primo});
    // A null path is what the save dialog gives back when it is cancelled.
    risposte().push(QString());
    f.cxButton1Click();
    EXPECT_FALSE(QFile::exists(destinazione));
}

// A null body is written as the SQL keyword NULL, without a decode call.
TEST(ReportManagerScript, CorpoNulloDiventaNull) {
    EXPECT_TRUE(reportManager::BloccoScript("x", "x", QByteArray()).contains("VALUES (E'x', NULL);\r\n"));
}

// A line break would end the "--" comment and the rest of the name would run as SQL. It becomes a
// space, so the header stays on one line.
TEST(ReportManagerScript, ACapoNelNomeNonEsceDalCommento) {
    const QString blocco = reportManager::BloccoScript("a\nDROP TABLE articoli; --", "a", QByteArray("x"));
    EXPECT_TRUE(blocco.startsWith("-- a DROP TABLE articoli; -- --\r\n\r\n")) << qPrintable(blocco);
}
