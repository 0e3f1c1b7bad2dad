/*
 * Runs the machine program page, the tool page and the article window that holds them against a
 * test database, then checks the rows, dialogs, FTP upload and PDF that result. A shared base
 * fixture seeds one article with a bill of materials; the derived fixtures put a bare frame or the
 * whole window on top of it. Answers to dialogs are queued before the action that asks for them,
 * and the requests made are read back afterwards, so clearing that record marks where each check
 * begins. Edits wait in the frame until a confirmation or a save, which is why the tests compare
 * the grid and the tables separately.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/allegati/ServerFtp.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameAttrezzatureArticolo.h"
#include "masterdata/articoli/TFrameProgrammiArticolo.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace programmi_test {

namespace Dlg = KvaMessageDialog;
namespace pa = produzioneArticolo;

// An article with a bill of materials: revision 0 with a turning phase
// (class TORNI: machines T1, default, and T2) and a washing phase whose
// class has no machines; a phase without a class is not listed.
class ProduzioneTest : public DbTest {
protected:
    // PADRE and VITE differ in one point that the window test relies on: only PADRE is given a
    // revision below. The default machine of TORNI is set by an UPDATE, after the row for T1 has
    // been inserted.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione, note) VALUES"
            "  ('PADRE', 'Albero tornito', 'SL', 'PZ', 'AI00', 'Maneggiare con cura'),"
            "  ('VITE', 'Vite M6', 'MP', 'PZ', 'AI00', NULL);"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa) VALUES"
            "  ('TORNI', 'Torni CNC'), ('VUOTA', 'Classe senza macchine');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('T1', 'Tornio uno'), ('T2', 'Tornio due');"
            "UPDATE classi_risorse_tecnologiche SET codice_risorsa_default = 'T1' WHERE codice_classe_risorsa = "
            "'TORNI';"
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('T1', 'TORNI'), ('T2', 'TORNI');"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('TORN', 'Tornitura'), ('LAV', 'Lavaggio'),"
            "  ('IMB', 'Imballo');"
            "INSERT INTO attrezzature VALUES ('PINZA', 'Pinza 20'), ('MORSA', 'Morsa');");
        // The revision is created by the application's own function and its id is kept, since the
        // phases, programs and tools in these tests all hang on id_distinta.
        id_ = revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00").idDistinta;
        // The three phases cover three cases: a class with two machines (10), a class with none
        // (20) and no class at all (30). The frames list the first two, so grid row 0 is turning
        // and row 1 is washing.
        db().exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_classe_risorsa)"
                  " VALUES (:id, 10, 'TORN', 'TORNI'), (:id, 20, 'LAV', 'VUOTA'), (:id, 30, 'IMB', NULL)",
                  {{"id", id_}});
    }
    // The window registry is reset before the base class tears down. Derived fixtures destroy
    // their frame or window even earlier, so the order is widget, registry, base.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Binds just :id, to the revision of PADRE. A query that needs a further parameter has to call
    // db().scalar directly.
    int conta(const TestoSql& sql) { return db().scalar<int>(sql, {{"id", id_}}); }
    // Keeps the message dialogs and leaves out other kinds of request, such as the choice of a
    // file. It covers what was asked since the last risposte().azzera(), in order, so a test can
    // compare the whole list.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    // Writes a local file for the file dialog to return. The QFile is closed when the function
    // returns, so the bytes are on disk before the caller uses the path. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    QString file(const QString& nome, const QByteArray& dati) {
        QFile f(locali_.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
        return f.fileName();
    }
    // A program row of the turning phase, with its document.
    int programma(const QString& macchina, const QString& nome) {
        // The id comes from the same counter that the first test expects uploads to use, so rows
        // made here and by the frame do not clash.
        const int idFile = db().scalar<int>("SELECT get_next_id('id_file', 0)");
        db().exec("INSERT INTO documentazione_file (id_file, nome_file) VALUES (:f, :n)", {{"f", idFile}, {"n", nome}});
        // Phase and activity are fixed to 10 and TORN, so the machine passed in should be T1 or
        // T2, the machines of that phase's class.
        db().exec("INSERT INTO programmi_macchina_x_prodotto (id_distinta, fase, codice_attivita,"
                  " codice_risorsa_tecnologica, id_file) VALUES (:id, 10, 'TORN', :m, :f)",
                  {{"id", id_}, {"m", macchina}, {"f", idFile}});
        return idFile;
    }
    int id_ = 0;
    // Removed with its contents when the fixture object is destroyed; googletest builds a new
    // fixture for each test, so files do not carry over.
    QTemporaryDir locali_;
};

class ProgrammiArticoloTest : public ProduzioneTest {
protected:
    // The upload function is handed to the frame before loading. Clearing the requests comes last,
    // so that anything asked while loading does not count in a test's messages.
    void SetUp() override {
        ProduzioneTest::SetUp();
        frame_ = std::make_unique<TFrameProgrammiArticolo>();
        frame_->impostaInvio(pa::inviaProgramma);
        frame_->Carica("PADRE", 0);
        risposte().azzera();
    }
    // The frame goes first, while the database and the registry it may still use are there.
    void TearDown() override {
        frame_.reset();
        ProduzioneTest::TearDown();
    }
    // Flattens the machine grid to "machine=file", one entry per row. "T1=" therefore means that
    // T1 is listed but has no program.
    QStringList macchine() {
        QStringList m;
        for (int r = 0; r < frame_->Macchine().rowCount(); ++r)
            m << frame_->Macchine().at(r, "codice_risorsa_tecnologica").asString() + "=" +
                     frame_->Macchine().at(r, "nome_file").asString();
        return m;
    }
    std::unique_ptr<TFrameProgrammiArticolo> frame_;
};

TEST_F(ProgrammiArticoloTest, AssegnaDaFileRegistraCaricaEAssegnaSenzaCollisioni) {
    // The connection data of the local FTP server is copied into the settings before the upload
    // starts; the upload takes host, port and user from there.
    ServerFtp server;
    ASSERT_TRUE(server.pronto());
    const auto imp = server.impostazioni();
    md().FtpHost = imp.host;
    md().FtpPorta = imp.porta;
    md().FtpUtente = imp.utente;
    md().FtpPassword = imp.password;
    // Two attachments took ids from the counter; the sequence knows nothing of them.
    for (int i = 0; i < 2; ++i)
        db().exec("INSERT INTO documentazione_file (id_file, nome_file) VALUES (get_next_id('id_file', 0), 'altro')");

    ASSERT_EQ(frame_->Attivita().rowCount(), 2);   // the phase without a class is left out
    ASSERT_EQ(macchine(), (QStringList{"T1=", "T2="}));
    EXPECT_TRUE(frame_->Macchine().at(0, "risorsa_default").asBoolean());
    // The chosen file goes to the machine of the current row: row 1 is T2, so T1 must stay without
    // a program.
    frame_->gridAssegnaFile->impostaRigaCorrente(1);
    // The answer to the file dialog is a list of paths. It has to be queued before the trigger,
    // because the dialog is answered while the action runs.
    risposte().push(QStringList{file("albero.nc", "G0 X10\nM30\n")});
    frame_->FrameNavBarAssFileRisTecnologica->nbiAggiungi->trigger();

    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    const RowSet doc = db().query("SELECT * FROM documentazione_file WHERE nome_file = 'albero.nc'");
    ASSERT_EQ(doc.rowCount(), 1);
    const int idFile = doc.at(0, "id_file").asInteger();
    // The two rows inserted above took ids 1 and 2 from get_next_id, so the next one is 3. An id
    // from another source could collide with theirs.
    EXPECT_EQ(idFile, 3);
    EXPECT_EQ(doc.at(0, "codice_tipo_documento").asString(), "PROGRAMMA MACCHINA");
    EXPECT_EQ(doc.at(0, "titolo_documento").asString(), "albero.nc");
    EXPECT_EQ(doc.at(0, "nome_utente").asString(), pa::UtenteTecnicoProgrammi);
    EXPECT_EQ(doc.at(0, "codice_file").asString(), "ALLEGATO ESTERNO");
    // "G0 X10" and its newline are 7 bytes, "M30" and its newline are 4, which makes 11.
    EXPECT_EQ(doc.at(0, "file_size").asInteger(), 11);
    // On the server the file is named after the document id, so two programs with the same file
    // name do not overwrite each other.
    EXPECT_EQ(server.contenuto(QString::number(idFile)), QByteArray("G0 X10\nM30\n"));
    EXPECT_EQ(db().scalar<int>("SELECT id_file FROM programmi_macchina_x_prodotto WHERE id_distinta = :id"
                               " AND fase = 10 AND codice_attivita = 'TORN' AND codice_risorsa_tecnologica = 'T2'",
                               {{"id", id_}}),
              idFile);
    // The grid shows the new program without a reload by the test, and nothing is left pending:
    // assigning from a file writes at once, unlike the removal tested further down.
    EXPECT_EQ(macchine(), (QStringList{"T1=", "T2=albero.nc"}));
    EXPECT_FALSE(frame_->Modificati());
    EXPECT_EQ(frame_->FileProgrammi().rowCount(), 1);
}

TEST_F(ProgrammiArticoloTest, UploadFallitoNominaServerEUtenteETieneIlDocumento) {
    // Listening on port 0 lets the system pick a free port. Closing the listener straight away
    // leaves a port where nobody answers, so the connection is refused without waiting for a
    // timeout.
    QTcpServer libero;
    libero.listen(QHostAddress::LocalHost, 0);
    const int porta = libero.serverPort();
    libero.close();
    md().FtpHost = "127.0.0.1";
    md().FtpPorta = porta;
    md().FtpUtente = "kvaftp";
    md().FtpPassword = "segreta-Pw9";
    frame_->gridAssegnaFile->impostaRigaCorrente(0);
    risposte().push(QStringList{file("albero.nc", "G0")});
    frame_->AssegnaDaFile();

    ASSERT_EQ(messaggi().size(), 1);
    const QString testo = messaggi().first();
    EXPECT_TRUE(testo.startsWith("Non è stato possibile effettuare l'upload del file\rERRORE:"))
        << testo.toStdString();
    // The message is split by carriage returns and ends with the server and user in use, which is
    // what a user needs to check the settings. The next check looks for the start of the password
    // and must not find it.
    EXPECT_TRUE(testo.endsWith("\rServer:127.0.0.1\rUtente:kvaftp")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("segreta"));
    // A failed upload does not undo the database work: the document row and the link to T1 both
    // remain after the error is shown.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM documentazione_file WHERE nome_file = 'albero.nc'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM programmi_macchina_x_prodotto WHERE id_distinta = :id"
                    " AND codice_risorsa_tecnologica = 'T1' AND id_file > 0"),
              1);
}

TEST_F(ProgrammiArticoloTest, FileIllegibileOAttivitaSenzaMacchineNonScrivonoNulla) {
    // The path lies in the temporary directory but the file was never created. The error reaches
    // the caller as an exception, and the empty table shows that no document row was left behind.
    frame_->gridAssegnaFile->impostaRigaCorrente(0);
    risposte().push(QStringList{locali_.filePath("manca.nc")});
    EXPECT_THROW(frame_->AssegnaDaFile(), EKvaError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM documentazione_file"), 0);

    // The washing phase's class has no machines: no file is asked, nothing written.
    risposte().azzera();
    frame_->gridProgrammiMacchina->impostaRigaCorrente(1);
    EXPECT_TRUE(frame_->Macchine().isEmpty());
    frame_->AssegnaDaFile();
    EXPECT_TRUE(risposte().richieste().isEmpty());
    EXPECT_EQ(conta("SELECT count(*) FROM programmi_macchina_x_prodotto WHERE id_distinta = :id"), 0);
}

TEST_F(ProgrammiArticoloTest, ModificheConfermateOScartateLasciandoLAttivita) {
    programma("T1", "vecchio.nc");
    const int nuovo = programma("T2", "nuovo.nc");
    // The two programs were inserted directly into the tables, so the frame has to be closed and
    // loaded again to see them.
    frame_->Chiudi();
    frame_->Carica("PADRE", 0);
    ASSERT_EQ(macchine(), (QStringList{"T1=vecchio.nc", "T2=nuovo.nc"}));
    risposte().azzera();

    // "Elimina" on T1, then No: the program row stays.
    frame_->gridAssegnaFile->impostaRigaCorrente(0);
    // Removing a program only changes the rows in memory and sets the modified flag; the table is
    // written when the user confirms on leaving the activity.
    frame_->FrameNavBarAssFileRisTecnologica->nbiElimina->trigger();
    EXPECT_TRUE(frame_->Modificati());
    // Moving to another row of the activity grid is what raises the question, so the answer must
    // already be in the queue. With No the edit is dropped and the flag cleared, and both table
    // rows are still there.
    risposte().push(Dlg::No);
    frame_->gridProgrammiMacchina->impostaRigaCorrente(1);
    EXPECT_EQ(messaggi(), QStringList{pa::DomandaConfermaProgrammi});
    EXPECT_FALSE(frame_->Modificati());
    EXPECT_EQ(conta("SELECT count(*) FROM programmi_macchina_x_prodotto WHERE id_distinta = :id"), 2);

    // Back on turning: T1 loses its program again; Si writes it.
    frame_->gridProgrammiMacchina->impostaRigaCorrente(0);
    ASSERT_EQ(macchine(), (QStringList{"T1=vecchio.nc", "T2=nuovo.nc"}));
    frame_->gridAssegnaFile->impostaRigaCorrente(0);
    frame_->EliminaProgramma();
    // Drops the first question from the record, so that the comparison after the move sees one
    // question and not two.
    risposte().azzera();
    risposte().push(Dlg::Si);
    frame_->gridProgrammiMacchina->impostaRigaCorrente(1);
    EXPECT_EQ(messaggi(), QStringList{pa::DomandaConfermaProgrammi});
    // string_agg skips NULL, and joining a NULL id_file gives NULL. The text therefore lists just
    // the machines that have a program, whether the row of T1 was deleted or merely emptied.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_risorsa_tecnologica || ':' || id_file, ',')"
                                   " FROM programmi_macchina_x_prodotto WHERE id_distinta = :id",
                                   {{"id", id_}}),
              "T2:" + QString::number(nuovo));
}

// ---- tools ----

class AttrezzatureArticoloTest : public ProduzioneTest {
protected:
    // Same order as for the programs: seed, create, load revision 0, then forget the requests made
    // so far.
    void SetUp() override {
        ProduzioneTest::SetUp();
        frame_ = std::make_unique<TFrameAttrezzatureArticolo>();
        frame_->CaricaAttrezzature("PADRE", 0);
        risposte().azzera();
    }
    void TearDown() override {
        frame_.reset();
        ProduzioneTest::TearDown();
    }
    // The registry's row of the tool, dragged onto the tool grid.
    bool trascina(const QString& codice) {
        // Loading is completed before looking for the tool, so that its row is present to be
        // selected. The result is the grid's own verdict on the drop: false means refused.
        TFrameRegistroSpalla* r = frame_->FrameRegistroSpallaAttrezzature;
        r->CompletaCaricamento();
        EXPECT_TRUE(r->Posiziona("codice_attrezzatura", codice));
        return frame_->gridAttrezzature->rilascia(r->GetVistaGriglia()->payloadSelezione());
    }
    // Describes the stored tools as "machine:toolxquantity", for example "T1:PINZAx1". With no
    // rows string_agg gives NULL, which reads as an empty string here.
    QString righe() {
        return db().scalar<QString>("SELECT string_agg(codice_risorsa_tecnologica || ':' || codice_attrezzatura"
                                    " || 'x' || quantita_x_battuta, ',' ORDER BY 1)"
                                    " FROM attrezzature_x_prodotto WHERE id_distinta = :id",
                                    {{"id", id_}});
    }
    std::unique_ptr<TFrameAttrezzatureArticolo> frame_;
};

TEST_F(AttrezzatureArticoloTest, StessaAttrezzaturaUnaVoltaPerMacchina) {
    ASSERT_EQ(frame_->Macchine().rowCount(), 2);
    EXPECT_TRUE(trascina("PINZA"));
    // The second drop of PINZA on T1 is refused with a message, and the list keeps its single row.
    EXPECT_FALSE(trascina("PINZA"));
    EXPECT_EQ(messaggi(), QStringList{pa::ErroreAttrezzaturaGiaAssociata});
    EXPECT_EQ(frame_->Attrezzature().rowCount(), 1);
    EXPECT_EQ(frame_->Attrezzature().at(0, "descrizione_attrezzatura").asString(), "Pinza 20");
    EXPECT_TRUE(frame_->Modificati());
    // Only the tool registry's rows are taken.
    PayloadRegistro altro;
    // The payload has the right key field and an existing tool not yet on the machine, so the name
    // of the registry is what makes the grid refuse it.
    altro.registro = "FrameRegistroArticoli";
    altro.campiChiave = QStringList{"codice_attrezzatura"};
    altro.righe.append(RigaRegistro{QVariantList{"MORSA"}, QVariantMap{{"codice_attrezzatura", "MORSA"}}});
    EXPECT_FALSE(frame_->gridAttrezzature->rilascia(altro));

    // Leaving the machine: Si writes at once; on the second machine the same tool is accepted.
    risposte().azzera();
    risposte().push(Dlg::Si);
    frame_->gridRisorseAttrezzature->impostaRigaCorrente(1);
    EXPECT_EQ(messaggi(), QStringList{pa::DomandaSalvaAttrezzature});
    // A dropped tool starts with quantity 1. The text also shows that the repeated drop and the
    // foreign payload left nothing in the table.
    EXPECT_EQ(righe(), "T1:PINZAx1");
    EXPECT_TRUE(trascina("PINZA"));
    // The one message is still the save question: the duplicate check looks at the current
    // machine, and T2 did not have PINZA yet.
    EXPECT_TRUE(messaggi().size() == 1);

    // No: the change is lost, the flag stays and the question comes back.
    risposte().push(Dlg::No);
    frame_->gridRisorseAttrezzature->impostaRigaCorrente(0);
    // Here the tool frame differs from the program frame, which clears its flag after No. The list
    // on T1 is read again from the table, but the frame still counts as modified.
    EXPECT_TRUE(frame_->Modificati());
    ASSERT_EQ(frame_->Attrezzature().rowCount(), 1);
    risposte().push(Dlg::No);
    frame_->gridRisorseAttrezzature->impostaRigaCorrente(1);
    // The count starts at the last azzera(): one question leaving T1 with Si, one leaving T2 with
    // No, and one leaving T1 again although nothing was changed there.
    EXPECT_EQ(messaggi().count(pa::DomandaSalvaAttrezzature), 3);
    EXPECT_TRUE(frame_->Attrezzature().isEmpty());
    EXPECT_EQ(righe(), "T1:PINZAx1");
}

TEST_F(AttrezzatureArticoloTest, EliminaChiedeEScriveSoloConfermando) {
    db().exec("INSERT INTO attrezzature_x_prodotto (id_distinta, fase, codice_attivita, codice_risorsa_tecnologica,"
              " codice_attrezzatura, quantita_x_battuta) VALUES (:id, 10, 'TORN', 'T1', 'MORSA', 4)",
              {{"id", id_}});
    // The row for MORSA was written directly to the table, so the frame is loaded again to show
    // it. Its quantity of 4 sets it apart from a dropped tool, which starts at 1.
    frame_->Chiudi();
    frame_->CaricaAttrezzature("PADRE", 0);
    ASSERT_EQ(frame_->Attrezzature().rowCount(), 1);
    risposte().push(Dlg::No);
    frame_->actEliminaAttrezzatura->trigger();
    EXPECT_EQ(frame_->Attrezzature().rowCount(), 1);
    risposte().push(Dlg::Si);
    frame_->actEliminaAttrezzatura->trigger();
    EXPECT_EQ(messaggi(), (QStringList{pa::DomandaEliminaAttrezzatura, pa::DomandaEliminaAttrezzatura}));
    EXPECT_TRUE(frame_->Attrezzature().isEmpty());
    // Confirming the removal empties the list but not the table; the row disappears only with
    // SalvaAttrezzature. An empty text afterwards means that no tools are stored.
    EXPECT_EQ(righe(), "T1:MORSAx4");
    frame_->SalvaAttrezzature();
    EXPECT_EQ(righe(), "");
}

// ---- the article window ----

class ProgrammiArticoloFinestraTest : public ProduzioneTest {
protected:
    // The window classes are registered again for each test, because apri() creates the window by
    // name and the base TearDown resets the registry.
    void SetUp() override {
        ProduzioneTest::SetUp();
        registraFinestreAnagrafiche();
    }
    void TearDown() override {
        // The QPointer becomes null if the window has already been destroyed, and deleting null
        // does nothing, so this works whether or not a test opened a window.
        delete f.data();
        ProduzioneTest::TearDown();
    }
    // Replaces any earlier window, so a test can call it once per article. A failed ASSERT in here
    // leaves this function only; the test that called it goes on.
    void apri(const QString& codice) {
        delete f.data();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice);
        ASSERT_EQ(f->codiceArticolo(), codice);
        risposte().azzera();
    }
    // Finds an action by its object name, which must match exactly; otherwise the result is null
    // and the trigger on it would crash.
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    QPointer<TFormArticoli> f;
};

TEST_F(ProgrammiArticoloFinestraTest, PagineSoloConDistintaESalvataggioDellArticolo) {
    // VITE has no revision, so there are no phases to show: both pages and the print action stay
    // hidden.
    apri("VITE");
    EXPECT_FALSE(f->paginaVisibile("Programmi Macchina"));
    EXPECT_FALSE(f->paginaVisibile("Attrezzature"));
    EXPECT_FALSE(f->actStampaSchedeLavorazione->isVisible());

    apri("PADRE");
    ASSERT_TRUE(f->paginaVisibile("Programmi Macchina"));
    ASSERT_TRUE(f->paginaVisibile("Attrezzature"));
    EXPECT_TRUE(f->actStampaSchedeLavorazione->isVisible());
    const int idFile = programma("T1", "vecchio.nc");
    f->tcArticoli->setCurrentWidget(f->pagina("Programmi Macchina"));
    ASSERT_EQ(f->frameProgrammi->Macchine().rowCount(), 2);
    f->frameProgrammi->gridAssegnaFile->impostaRigaCorrente(1);
    // Gives machine row 1 (T2) the program in row 0, vecchio.nc. T1 already uses it, so both
    // machines end up sharing one document id.
    f->frameProgrammi->ScegliProgramma(1, 0);
    EXPECT_TRUE(f->DatiModificati());

    // The program choice is still pending when the page changes. The empty message list further
    // down shows that switching pages asks nothing.
    f->tcArticoli->setCurrentWidget(f->pagina("Attrezzature"));
    TFrameRegistroSpalla* r = f->frameAttrezzature->FrameRegistroSpallaAttrezzature;
    r->CompletaCaricamento();
    ASSERT_TRUE(r->Posiziona("codice_attrezzatura", "MORSA"));
    ASSERT_TRUE(f->frameAttrezzature->gridAttrezzature->rilascia(r->GetVistaGriglia()->payloadSelezione()));

    // One save of the article writes the pending edits of both pages, and DatiModificati is false
    // only when neither has any left.
    azione("actSalva")->trigger();
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM programmi_macchina_x_prodotto WHERE id_distinta = :id"
                               " AND codice_risorsa_tecnologica = 'T2' AND id_file = :f",
                               {{"id", id_}, {"f", idFile}}),
              1);
    // No machine was selected on the tool page, so the tool went to the first one, T1.
    EXPECT_EQ(conta("SELECT count(*) FROM attrezzature_x_prodotto WHERE id_distinta = :id"
                    " AND codice_risorsa_tecnologica = 'T1' AND codice_attrezzatura = 'MORSA'"),
              1);
}

TEST_F(ProgrammiArticoloFinestraTest, AnnullaScartaLeAttrezzatureInSospeso) {
    apri("PADRE");
    f->tcArticoli->setCurrentWidget(f->pagina("Attrezzature"));
    TFrameRegistroSpalla* r = f->frameAttrezzature->FrameRegistroSpallaAttrezzature;
    r->CompletaCaricamento();
    ASSERT_TRUE(r->Posiziona("codice_attrezzatura", "PINZA"));
    ASSERT_TRUE(f->frameAttrezzature->gridAttrezzature->rilascia(r->GetVistaGriglia()->payloadSelezione()));
    azione("actAnnulla")->trigger();
    EXPECT_TRUE(f->frameAttrezzature->Attrezzature().isEmpty());
    EXPECT_FALSE(f->frameAttrezzature->Modificati());
    // Saving after the cancel proves that the dropped tool is really forgotten: had it been merely
    // hidden, this would write it.
    azione("actSalva")->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM attrezzature_x_prodotto WHERE id_distinta = :id"), 0);
}

TEST_F(ProgrammiArticoloFinestraTest, SchedaLavorazioneConFasiProgrammiEAttrezzature) {
    // The report template is read from the source tree, relative to the migrations folder, and
    // stored under the name of the report before printing.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/scheda_lavorazione.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('scheda_lavorazione', :b)",
              {{"b", modello.readAll()}});
    programma("T2", "albero.nc");
    db().exec("INSERT INTO attrezzature_x_prodotto (id_distinta, fase, codice_attivita, codice_risorsa_tecnologica,"
              " codice_attrezzatura, quantita_x_battuta) VALUES (:id, 10, 'TORN', 'T2', 'PINZA', 2)",
              {{"id", id_}});
    apri("PADRE");
    f->actStampaSchedeLavorazione->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    // The message text has the path of the PDF after its first carriage return; section('\r', 1)
    // takes everything from there on.
    const QString testo = testoPdf(risposte().richieste().back().testo.section('\r', 1));
    // Turning must show its class, program and tool, all set on T2. Washing has no machines, so
    // finding "Lavaggio" shows that a phase without programs or tools is printed too.
    for (const char* atteso : {"Scheda di lavorazione", "PADRE - Albero tornito", "Tornitura", "Torni CNC",
                               "Programma: albero.nc", "Lavaggio", "Attrezzatura: PINZA", "Pinza 20"})
        EXPECT_TRUE(testo.contains(atteso)) << atteso << "\n" << testo.toStdString();
    EXPECT_FALSE(testo.contains("Maneggiare con cura"));   // the notes are page two
}

}  // namespace programmi_test
