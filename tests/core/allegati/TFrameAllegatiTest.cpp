/*
 * Exercises the attachment frame end to end, with a real database and a real FTP server behind it.
 * Each action goes through the frame's own QAction or public methods, while dialogs are answered
 * from the queue in risposte(), which also records what was asked. Tests then compare three places
 * that must agree: the frame's list, the database rows and the files in the server's folder.
 * Answers have to be queued before the action that consumes them, in the order the questions come.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/allegati/Allegati.h"
#include "core/allegati/RegistrazioniAllegati.h"
#include "core/allegati/ServerFtp.h"
#include "core/allegati/TabelleLegamiProva.h"
#include "core/allegati/TFrameAllegati.h"
#include "support/DbTest.h"
#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include "shared_units/KvaUtilsFiles.h"
#include <gtest/gtest.h>

namespace {

class FrameAllegatiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The link table comes first, because the frame is given its name and loads from it a few
        // lines below.
        db().execScript(TabelleLegamiProva);
        ASSERT_TRUE(server_.pronto());
        const auto imp = server_.impostazioni();
        // The frame receives no server settings as arguments, so the test server's address and
        // login are placed in md().
        md().FtpHost = imp.host;
        md().FtpPorta = imp.porta;
        md().FtpUtente = imp.utente;
        md().FtpPassword = imp.password;
        frame_ = std::make_unique<TFrameAllegati>();
        frame_->Inizializza("allegati_x_prova", "codice");
        frame_->CaricaAllegati("C001");
    }
    void TearDown() override {
        // The frame is destroyed before the base class tears down what it set up, so it cannot
        // outlive it.
        frame_.reset();
        DbTest::TearDown();
    }
    // Creates a local source file and returns its full path. The content is flushed when f goes
    // out of scope, before a caller can upload it.
    QString file(const QString& nome, const QByteArray& dati = "contenuto") {
        QFile f(locali_.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
        return f.fileName();
    }
    void aziona(const char* nome) { frame_->findChild<QAction*>(nome)->trigger(); }
    // Picks from the recorded requests the texts of one kind, in the order they were made. Besides
    // plain messages, the tests read "allegati_esterni" for the attachment dialog and "apri_url"
    // for files handed over to be opened.
    QStringList messaggi(const QString& genere = "messaggio") const {
        QStringList t;
        for (const auto& r : risposte().richieste())
            if (r.genere == genere) t << r.testo;
        return t;
    }
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }
    // Queues the dialog's answer, runs the add action and returns the id of the last item in the
    // list, or 0 if the list is empty. It does not check that the item is new, so the id is
    // meaningful only after an add that succeeded.
    int aggiungi(const QString& percorso, bool entrata = false, bool uscita = false) {
        risposte().push(QVariantMap{{"file", percorso}, {"descrizione", "Descrizione"},
                                    {"entrata", entrata}, {"uscita", uscita}});
        aziona("actAddAllegato");
        return frame_->elenco().isEmpty() ? 0 : frame_->elenco().last().idFile;
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own server
    // process and empty folders.
    ServerFtp server_;
    QTemporaryDir locali_;
    std::unique_ptr<TFrameAllegati> frame_;
};

// Incoming is stored as 1 and no direction as 0. The neutral file is added second to show that the
// first one's direction does not carry over.
TEST_F(FrameAllegatiTest, AggiuntaConDirezioneENessunaDirezioneDopo) {
    const int primo = aggiungi(file("entrata.pdf"), true, false);
    const int secondo = aggiungi(file("neutro.pdf"));
    ASSERT_EQ(frame_->elenco().size(), 2);
    EXPECT_EQ(frame_->elenco()[0].provenienza, 1);
    EXPECT_EQ(frame_->elenco()[1].provenienza, 0);
    EXPECT_TRUE(server_.esiste(QString::number(primo)));
    EXPECT_TRUE(server_.esiste(QString::number(secondo)));
    EXPECT_EQ(frame_->griglia()->topLevelItem(1)->text(1), "neutro.pdf");
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join('|').toStdString();
}

TEST_F(FrameAllegatiTest, AggiuntaFallitaMostraIlMessaggioENonScrive) {
    // This code breaks the link table's CHECK, so the add fails in the database. The document row
    // must not remain either, hence the count of 0.
    frame_->CaricaAllegati("RIFIUTATO");
    aggiungi(file("a.pdf"));
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi()[0].startsWith("Inserimento File fallito\r"));
    EXPECT_FALSE(messaggi()[0].contains(ServerFtp::password()));
    EXPECT_EQ(conta("SELECT count(*) FROM documentazione_file"), 0);
}

TEST_F(FrameAllegatiTest, RilascioPrendeSoloLUltimoERifiutaLeCartelle) {
    // A folder is turned down before the attachment dialog is even asked for.
    frame_->rilasciaFile({locali_.path()});
    EXPECT_EQ(messaggi(), QStringList{"Si Possono Allegare Solo Files"});
    EXPECT_TRUE(messaggi("allegati_esterni").isEmpty());

    const QStringList tre{file("uno.txt"), file("due.txt"), file("tre.txt")};
    // The answer carries no "file" value, so the name in the list can only come from the path the
    // frame passed to the dialog. Outgoing is stored as -1.
    risposte().push(QVariantMap{{"descrizione", "Ultimo"}, {"uscita", true}});
    frame_->rilasciaFile(tre);
    ASSERT_EQ(frame_->elenco().size(), 1);
    EXPECT_EQ(frame_->elenco()[0].nomeFile, "tre.txt");
    EXPECT_EQ(frame_->elenco()[0].provenienza, -1);
    const auto& r = risposte().richieste();
    auto it = std::find_if(r.begin(), r.end(), [](const auto& x) { return x.genere == "allegati_esterni"; });
    // Stops the test if no such request was recorded, since the next line dereferences the
    // iterator.
    ASSERT_NE(it, r.end());
    EXPECT_EQ(it->valori.value("file").toString(), tre.last());
}

TEST_F(FrameAllegatiTest, AperturaScaricaNellaCartellaTemporaneaSoloColNomeBase) {
    const int id = aggiungi(file("disegno.dxf", "nuovo"));
    // Leaves an older, longer copy where the download will land. Had the file been overwritten
    // without truncation, old bytes would follow "nuovo".
    QFile vecchia(QDir(KvaUtilsFiles::CartellaPrivata("allegati")).filePath("disegno.dxf"));
    ASSERT_TRUE(vecchia.open(QIODevice::WriteOnly));
    vecchia.write("copia vecchia più lunga");
    vecchia.close();
    frame_->apriAllegato(0);
    QFile copia(QDir(KvaUtilsFiles::CartellaPrivata("allegati")).filePath("disegno.dxf"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), QByteArray("nuovo"));
    EXPECT_EQ(messaggi("apri_url"), QStringList{QUrl::fromLocalFile(copia.fileName()).toString()});

    // A stored name that climbs out of the folder lands inside it all the same.
    db().exec("UPDATE documentazione_file SET nome_file = '../../fuori.dxf' WHERE id_file = :id", {{"id", id}});
    // The update went straight to the database, so the frame must reload before its list shows the
    // changed name.
    frame_->CaricaElenco();
    QString percorso;
    ASSERT_TRUE(frame_->ScaricaFile(id, frame_->elenco()[0].nomeFile, percorso, false));
    EXPECT_EQ(percorso, QDir(KvaUtilsFiles::CartellaPrivata("allegati")).absoluteFilePath("fuori.dxf"));
    EXPECT_TRUE(QFile::exists(percorso));

    // Internal documents are not opened from here.
    db().exec("UPDATE allegati_x_prova SET allegato_interno = true");
    frame_->CaricaElenco();
    // Clears the earlier requests so that the check below sees only what this attempt to open asks
    // for.
    risposte().azzera();
    frame_->apriAllegato(0);
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(FrameAllegatiTest, ScaricaTuttiEFileMancante) {
    aggiungi(file("a.txt", "A"));
    const int b = aggiungi(file("b.txt", "B"));
    // The result is one string of absolute local paths, in list order, joined by semicolons.
    EXPECT_EQ(frame_->ScaricaTuttiGliAllegati(),
              QDir(KvaUtilsFiles::CartellaPrivata("allegati")).absoluteFilePath("a.txt") + ";" + QDir(KvaUtilsFiles::CartellaPrivata("allegati")).absoluteFilePath("b.txt"));
    // Removes the file behind the frame's back while its row stays. The failed download must
    // return false, leave the output path untouched, show a message and open nothing.
    QFile::remove(server_.percorso(QString::number(b)));
    QString percorso = "invariato";
    EXPECT_FALSE(frame_->ScaricaFile(b, "b.txt", percorso, true));
    EXPECT_EQ(percorso, "invariato");
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_TRUE(messaggi().last().startsWith("Attenzione! Non è stato possibile accedere al file.\r"));
    EXPECT_TRUE(messaggi("apri_url").isEmpty());
}

TEST_F(FrameAllegatiTest, EliminazioneTogliSoloIlLegameCorrente) {
    const int id = aggiungi(file("a.txt"));
    // Links the same document to a second code, giving two link rows for a single document row.
    allegati::collegaAllegato(db(), {"allegati_x_prova", "codice", ""}, {"C002", ""}, id);

    risposte().push(KvaMessageDialog::No);
    aziona("actEliminaAllegato");
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova"), 2);

    risposte().push(KvaMessageDialog::Si);
    aziona("actEliminaAllegato");
    EXPECT_EQ(messaggi().last(), "Confermi cancellazione documento a.txt?");
    // Only the link of the loaded code goes: two rows become one, and that one belongs to C002.
    // The document row has to stay because the remaining link references it.
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova WHERE codice = 'C002'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM documentazione_file"), 1);
    EXPECT_FALSE(server_.esiste(QString::number(id)));
    EXPECT_TRUE(frame_->elenco().isEmpty());
}

TEST_F(FrameAllegatiTest, FileAssenteSulServerChiedePrimaDiProseguire) {
    aggiungi(file("a.txt"));
    aggiungi(file("b.txt"));
    for (const auto& a : frame_->elenco()) QFile::remove(server_.percorso(QString::number(a.idFile)));

    // Answers are used in order: the first confirms the deletion, the second declines to go on
    // without the server file. Both links therefore survive.
    risposte().push(KvaMessageDialog::Si);
    risposte().push(KvaMessageDialog::No);
    frame_->impostaRigaCorrente(0);
    aziona("actEliminaAllegato");
    // Takes just the last two messages, because the confirmation question was recorded before
    // them.
    EXPECT_EQ(messaggi().mid(messaggi().size() - 2),
              (QStringList{"Impossibile trovare il file in FTP, proseguire all'eliminazione da Kanvatra?",
                           "Eliminazione fallita"}));
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova"), 2);

    // With both questions answered yes, the row is removed although its file was already missing,
    // so two links become one.
    risposte().push(KvaMessageDialog::Si);
    risposte().push(KvaMessageDialog::Si);
    aziona("actEliminaAllegato");
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova"), 1);
}

TEST_F(FrameAllegatiTest, DescrizioneCollegamentoEChiaveVuota) {
    const int id = aggiungi(file("a.txt"));
    // The answer also offers another path, but the dialog was asked for the description only, so
    // the title changes and the file name does not.
    risposte().push(QVariantMap{{"descrizione", "Nuovo titolo"}, {"file", "/altro/file"}});
    aziona("actEditAllegato");
    const auto& r = risposte().richieste();
    EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const auto& x) {
        return x.genere == "allegati_esterni" && x.valori.value("solo_descrizione").toBool();
    }));
    EXPECT_EQ(frame_->elenco()[0].titoloDocumento, "Nuovo titolo");
    EXPECT_EQ(frame_->elenco()[0].nomeFile, "a.txt");

    frame_->CaricaAllegati("C002");
    EXPECT_TRUE(frame_->elenco().isEmpty());
    // Here the queued answer is the id of the chosen document. The new link comes out with
    // direction 1 without one being given.
    risposte().push(id);
    aziona("actLinkAllegato");
    ASSERT_EQ(frame_->elenco().size(), 1);
    EXPECT_EQ(frame_->elenco()[0].provenienza, 1);

    frame_->CaricaAllegati("");
    EXPECT_EQ(frame_->elenco().size(), 1);
}

TEST_F(FrameAllegatiTest, DocumentiInterniAltruiInArgento) {
    // session_user is the database role the test is connected as, so the first user is the current
    // one and the second is somebody else.
    db().exec("INSERT INTO utenti_software (nome_utente) VALUES (session_user), ('anna')");
    db().exec("INSERT INTO documentazione_ruoli_utente (nome_utente, redazione) VALUES (session_user, true)");
    db().exec("INSERT INTO documentazione_file (id_file, nome_file, nome_utente, stato, wp) VALUES"
              " (1, 'mio.doc', session_user, 0, true), (2, 'altrui.doc', 'anna', 2, false)");
    // Rows are inserted directly, marked as internal. The documents must exist first because
    // id_file references them.
    db().exec("INSERT INTO allegati_x_prova (codice, id_file, allegato_interno, provenienza) VALUES"
              " ('C001', 1, true, 0), ('C001', 2, true, -1)");
    frame_->CaricaElenco();
    auto* g = frame_->griglia();
    ASSERT_EQ(g->topLevelItemCount(), 2);
    const QColor argento(192, 192, 192);
    // Silver marks only the row whose document belongs to another user. Column 6 turns the state
    // into words, here 0 into "in Redazione" and 2 into "Approvato", and column 7 names the owner.
    EXPECT_NE(g->topLevelItem(0)->background(1).color(), argento);
    EXPECT_EQ(g->topLevelItem(1)->background(1).color(), argento);
    EXPECT_EQ(g->topLevelItem(0)->text(6), "in Redazione");
    EXPECT_EQ(g->topLevelItem(1)->text(6), "Approvato");
    EXPECT_EQ(g->topLevelItem(1)->text(7), "anna");

    risposte().azzera();
    frame_->apriAllegato(1);
    EXPECT_TRUE(risposte().richieste().isEmpty()) << "internal documents do not open here";
}

TEST_F(FrameAllegatiTest, RegistratoPerNome) {
    registraFrameAllegati();
    // No parent is passed, so the unique_ptr owns the widget. The cast gives null both for a wrong
    // type and for a frame that was not created.
    std::unique_ptr<QWidget> w(registroFinestre().creaFrame("TFrameAllegati", nullptr));
    EXPECT_NE(qobject_cast<TFrameAllegati*>(w.get()), nullptr);
    // The registry is shared, so it is emptied to keep this registration from reaching later
    // tests.
    registroFinestre().azzera();
}

}  // namespace
