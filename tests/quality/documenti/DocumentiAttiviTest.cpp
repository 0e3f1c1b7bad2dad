/*
 * Tests the window of active documents with a real database and an FTP server started for each
 * test. The fixture points the application's FTP settings at that server, opens the window on one
 * document type and prepares a small local file. Adding a file only creates a pending row;
 * confirming it uploads the content and writes the table, and the tests check that the two sides
 * agree, also when the server is down or the commit fails. Opening, filtering, printing and
 * closing are driven through the window's own controls, with answers queued in risposte()
 * beforehand.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/allegati/ServerFtp.h"
#include "core/grid/KvaGriglia.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/documenti/DocumentiAttivi.h"
#include "quality/documenti/TFormGestioneDocumentiAttivi.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include "shared_units/KvaUtilsFiles.h"
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;
namespace doc = documentiAttivi;

namespace {

class FinestraDocumentiAttiviTest : public DbTest {
protected:
    // Document 500 is of type PRO and 501 of type MAN; the window is opened on PRO, so the list
    // starts with one row while the table holds two. The FTP settings are in place before the
    // window exists.
    void SetUp() override {
        DbTest::SetUp();
        server = std::make_unique<ServerFtp>();
        ASSERT_TRUE(server->pronto());
        const ftp::Impostazioni imp = server->impostazioni();
        md().FtpHost = imp.host;
        md().FtpPorta = imp.porta;
        md().FtpUtente = imp.utente;
        md().FtpPassword = imp.password;
        db().execScript(
            "INSERT INTO documentazione_tipologia (codice_tipo_documento, nome_tipo_documento) VALUES"
            "  ('PRO', 'Procedure'), ('MAN', 'Manuali');"
            "INSERT INTO documentazione_file (id_file, nome_file, titolo_documento, codice_tipo_documento, revisione)"
            "  VALUES (500, '../x.pdf', 'Istruzione X', 'PRO', 2), (501, 'y.pdf', 'Altro', 'MAN', 0);");
        registraFinestreQualita();
        f = qobject_cast<TFormGestioneDocumentiAttivi*>(
            registroFinestre().apri("TFormGestioneDocumentiAttivi", nullptr));
        ASSERT_TRUE(f);
        f->ApriPerModifica({"PRO"});
        risposte().azzera();
        manuale = cartella.filePath("Manuale.pdf");
        QFile file(manuale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contenuto del manuale");
    }
    // Pending rows are cancelled first, so the window is deleted with nothing left to confirm. The
    // pointer is null if the window failed to open or was already destroyed.
    void TearDown() override {
        if (f) {
            f->Documenti().cancelUpdates();
            delete f.data();
        }
        registroFinestre().azzera();
        server.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<ServerFtp> server;
    QTemporaryDir cartella;
    QString manuale;
    QPointer<TFormGestioneDocumentiAttivi> f;
};

}  // namespace

TEST_F(FinestraDocumentiAttiviTest, AggiuntoEConfermatoSulServer) {
    ASSERT_EQ(f->Documenti().rowCount(), 1);
    // The details fold to their edge until a document is added, which pins them open.
    PannelloAutoNascosto* dettagli = PannelloAutoNascosto::Di(f->dpDettagli);
    ASSERT_NE(dettagli, nullptr);
    EXPECT_FALSE(dettagli->Fissato());
    // Of three dropped files only the first is added.
    ASSERT_TRUE(f->rilascioFile({manuale, cartella.filePath("b.pdf"), cartella.filePath("c.pdf")}));
    ASSERT_EQ(f->Documenti().rowCount(), 2);
    EXPECT_TRUE(dettagli->Fissato());
    EXPECT_EQ(f->dockWidgetArea(f->dpDettagli), Qt::RightDockWidgetArea);
    EXPECT_EQ(f->Documenti().at(1, "nome_file").asString(), "Manuale.pdf");
    EXPECT_EQ(f->Documenti().at(1, "titolo_documento").asString(), "Manuale.pdf");
    EXPECT_EQ(f->Documenti().at(1, "id_file").asInteger(), 0);
    f->btnConferma->click();
    // The streamed text is evaluated only when the assertion fails, so the first request is not
    // read from an empty list.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste()[0].testo.toStdString();
    const int id = f->Documenti().at(1, "id_file").asInteger();
    EXPECT_GT(id, 0);
    EXPECT_NE(id, 500);
    // The server keeps the file under the document's id, not under its name. The row had id 0
    // until the confirmation gave it the real one.
    EXPECT_EQ(server->contenuto(QString::number(id)), "contenuto del manuale");
    const RowSet rs = db().query("SELECT nome_file, file_size, stato, wp, codice_tipo_documento, revisione"
                                 "  FROM documentazione_file WHERE id_file = :id",
                                 {{"id", id}});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.at(0, "nome_file").asString(), "Manuale.pdf");
    // The size is that of the text written in SetUp: "contenuto del manuale" is 9 + 1 + 3 + 1 + 7
    // = 21 bytes.
    EXPECT_EQ(rs.at(0, "file_size").asInteger(), 21);
    EXPECT_EQ(rs.at(0, "stato").asInteger(), 0);
    EXPECT_FALSE(rs.at(0, "wp").asBoolean());
    EXPECT_EQ(rs.at(0, "codice_tipo_documento").asString(), "PRO");
    EXPECT_FALSE(f->Documenti().hasPendingUpdates());

    // The filter is bound as a value: quotes and wildcards are plain text.
    f->editFiltroTitolo->setText("manu");
    f->btnFiltra->click();
    // "manu" finds the title "Manuale.pdf", so the match ignores case and accepts a part of the
    // title.
    EXPECT_EQ(gestione::valoriColonna(f->Documenti(), "id_file"), (QVariantList{id}));
    f->editFiltroTitolo->setText("%' OR ''='");
    f->btnFiltra->click();
    EXPECT_EQ(f->Documenti().rowCount(), 0);
}

TEST_F(FinestraDocumentiAttiviTest, ServerFermoNessunaRiga) {
    server.reset();
    f->aggiungiFile(manuale);
    f->btnConferma->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoErrore);
    EXPECT_FALSE(risposte().richieste()[0].testo.contains("segreta")) << risposte().richieste()[0].testo.toStdString();
    // The failed upload leaves the table with its 2 seeded rows, while the window keeps the added
    // one with id 0 and still pending.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM documentazione_file"), 2);
    ASSERT_EQ(f->Documenti().rowCount(), 2);
    EXPECT_EQ(f->Documenti().at(1, "id_file").asInteger(), 0);
    EXPECT_TRUE(f->Documenti().hasPendingUpdates());

    // Closing with the document pending asks; No drops it.
    risposte().azzera();
    risposte().push(Dlg::No);
    f->close();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Salvare i cambiamenti del documento corrente?");
}

TEST_F(FinestraDocumentiAttiviTest, ApertoNellaCartellaTemporaneaColNomeBase) {
    server->scrivi("500", "testo X");
    const QString locale = QDir(KvaUtilsFiles::CartellaPrivata("documenti")).filePath("x.pdf");
    QFile::remove(locale);
    {
        // An older local copy is planted under the same name, so the test fails if opening reuses
        // what is already there instead of downloading. The inner block closes the file, and with
        // it flushes the text, before the action runs.
        QFile vecchio(locale);
        ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
        vecchio.write("copia vecchia");
    }
    f->gridDocumenti->impostaRigaCorrente(0);
    f->actApri->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].genere, "apri_url");
    // The stored name is "../x.pdf", but only its base name is used: the copy must be x.pdf
    // directly inside the private folder, not one level above.
    EXPECT_EQ(QUrl(risposte().richieste()[0].testo).toLocalFile(), QDir(KvaUtilsFiles::CartellaPrivata("documenti")).absoluteFilePath("x.pdf"));
    QFile letto(locale);
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    EXPECT_EQ(letto.readAll(), "testo X");
    QFile::remove(locale);

    // A document the server lacks: the message, nothing opened.
    risposte().azzera();
    // Nothing was stored on the server as 502, so moving the id makes the download fail; the list
    // is filtered again to pick up the new id.
    db().exec("UPDATE documentazione_file SET id_file = 502 WHERE id_file = 500");
    f->btnFiltra->click();
    f->actApri->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(risposte().richieste()[0].testo.startsWith("Attenzione! Non è stato possibile accedere al file.\r"));
}

TEST_F(FinestraDocumentiAttiviTest, StampaDellElenco) {
    // The print reads the template file, not a stored report.
    const QString cartellaReport = md().GetCartellaReport();
    ASSERT_TRUE(QDir().mkpath(cartellaReport));
    const QString copia = cartellaReport + doc::NomeReport;
    // A template already in the report folder is used as it is and left there; only a copy made by
    // this test is removed at the end.
    const bool copiato = !QFile::exists(copia);
    if (copiato) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + doc::NomeReport, copia));
    }
    risposte().azzera();
    const QString pdf = cartella.filePath("elenco.pdf");
    // The path is queued before the action is triggered, because the print takes it as the answer
    // to its file question.
    risposte().push(pdf);
    f->navBarDocumenti->nbiStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Elenco Documenti Attivi", "Istruzione X", "Procedure", "Pag. 1 di 1", "USER:"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    // "Altro" is the MAN document, outside the type the window was opened on, so the print follows
    // the list and not the whole table.
    EXPECT_FALSE(testo.contains("Altro"));
    if (copiato) QFile::remove(copia);
}

TEST_F(FinestraDocumentiAttiviTest, CommitRifiutatoTogliIlFileCaricato) {
    // A check the server makes only at the commit refuses the new row.
    db().execScript(
        "CREATE FUNCTION prova_rifiuta_documento() RETURNS trigger LANGUAGE plpgsql AS"
        "  $$ BEGIN RAISE EXCEPTION 'documento rifiutato al commit'; END $$;"
        "CREATE CONSTRAINT TRIGGER prova_rifiuta AFTER INSERT ON documentazione_file"
        "  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION prova_rifiuta_documento();");
    // The trigger is deferred, so the INSERT itself succeeds and the refusal arrives only with the
    // COMMIT, when the content may already be on the server.
    f->aggiungiFile(manuale);
    f->btnConferma->click();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(risposte().richieste()[0].testo.contains("rifiutato") ||
                risposte().richieste()[0].dettaglio.contains("rifiutato"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM documentazione_file"), 2);
    // The seeded documents have no content on this server, so any file found here would be the one
    // uploaded for the refused row.
    EXPECT_TRUE(QDir(server->percorso(QString())).entryList(QDir::Files).isEmpty())
        << QDir(server->percorso(QString())).entryList(QDir::Files).join(',').toStdString();
    EXPECT_EQ(f->Documenti().at(1, "id_file").asInteger(), 0);
}
