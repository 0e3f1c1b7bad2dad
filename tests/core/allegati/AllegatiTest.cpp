/*
 * Tests attachments against a real test database and an FTP server started by the fixture. Adding
 * one takes an id from a counter, stores the file on the server under that id, and writes a
 * document row plus a row that links it to the record. A TabellaLegami names the link table and
 * its key columns, a ChiaveRecord carries the values, and the same functions serve tables with one
 * or two keys. The last test checks names, paths and states and needs neither database nor server.
 */
#include "core/allegati/Allegati.h"
#include "core/allegati/ServerFtp.h"
#include "core/allegati/TabelleLegamiProva.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using allegati::ChiaveRecord;
using allegati::TabellaLegami;

// An empty second column means the table has a single key; the record's second value is then
// passed as an empty string.
const TabellaLegami unaChiave{"allegati_x_prova", "codice", ""};
const TabellaLegami dueChiavi{"allegati_x_prova_fase", "id_distinta", "fase"};

class AllegatiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The link tables used here are added to the test database by this script, before any test
        // touches them.
        db().execScript(TabelleLegamiProva);
        ASSERT_TRUE(server_.pronto());
        // The subfolder and the space show that just the last part of the path is stored as the
        // name, spaces included.
        file_ = cartella_.filePath("sotto/Disegno 1.pdf");
        QDir().mkpath(cartella_.filePath("sotto"));
        // The file is closed when SetUp returns, so its content is complete before a test sends
        // it.
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 contenuto di prova");
    }
    // Writes just the document row, with no file on the server and no link, and returns its id.
    // The state is a QVariant so that a null can be stored as well.
    int documento(const QString& nome, const QString& utente, QVariant stato, bool wp) {
        const int id = allegati::GetNextIdFile(db());
        db().exec("INSERT INTO documentazione_file (id_file, nome_file, titolo_documento, nome_utente, stato, wp)"
                  " VALUES (:id, :nome, 'titolo', :utente, :stato, :wp)",
                  {{"id", id}, {"nome", nome}, {"utente", utente}, {"stato", stato}, {"wp", wp}});
        return id;
    }
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }

    ServerFtp server_;
    QTemporaryDir cartella_;
    QString file_;
};

TEST_F(AllegatiTest, AggiuntaScriveDocumentoLegameEFileConIdDalContatore) {
    const ftp::ClientFtp ftp(server_.impostazioni());
    const int id = allegati::inserisciAllegato(db(), ftp, unaChiave, {"C001", ""},
                                               {file_, "Disegno", 1}, "mario");
    const RowSet r = db().query("SELECT * FROM documentazione_file WHERE id_file = :id", {{"id", id}});
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "nome_file").asString(), "Disegno 1.pdf");
    // The code is the document type followed directly by the id, so id 12 would give "ALLEGATO
    // ESTERNO12".
    EXPECT_EQ(r.at(0, "codice_file").asString(), QString("ALLEGATO ESTERNO%1").arg(id));
    EXPECT_EQ(r.at(0, "codice_tipo_documento").asString(), "ALLEGATO ESTERNO");
    EXPECT_EQ(r.at(0, "stato").asInteger(), 5);
    EXPECT_FALSE(r.at(0, "wp").asBoolean());
    EXPECT_EQ(r.at(0, "file_size").asInteger(), int(QFileInfo(file_).size()));
    EXPECT_EQ(r.at(0, "nome_utente").asString(), "mario");
    // On the server the file is named by its id, so two attachments with the same file name do not
    // collide.
    EXPECT_EQ(server_.contenuto(QString::number(id)), QByteArray("%PDF-1.4 contenuto di prova"));
    const RowSet l = db().query("SELECT * FROM allegati_x_prova");
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(l.at(0, "codice").asString(), "C001");
    EXPECT_EQ(l.at(0, "provenienza").asInteger(), 1);
    EXPECT_FALSE(l.at(0, "allegato_interno").asBoolean());

    // The id came from the counter, which draws on the sequence the machine
    // programs share: the next one from either source follows it.
    EXPECT_EQ(db().scalar<int>("SELECT CAST(nextval('id_file_seq') AS int)"), id + 1);
    EXPECT_EQ(allegati::GetNextIdFile(db()), id + 2);
}

TEST_F(AllegatiTest, LegameRifiutatoNonLasciaRighe) {
    const ftp::ClientFtp ftp(server_.impostazioni());
    // The database rejects this key in the link table. The document row must go with it, or it
    // would stay as a document linked to nothing, and the transaction must not be left open.
    EXPECT_THROW(allegati::inserisciAllegato(db(), ftp, unaChiave, {"RIFIUTATO", ""}, {file_, "x", 0}, "mario"),
                 EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM documentazione_file"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova"), 0);
    EXPECT_FALSE(db().inTransaction());

    // The server unreachable: nothing is written either.
    auto imp = server_.impostazioni();
    // Changes just the port in a copy of the settings, so the connection fails while the fixture's
    // server keeps running.
    imp.porta = 1;
    EXPECT_THROW(allegati::inserisciAllegato(db(), ftp::ClientFtp(imp), unaChiave, {"C001", ""}, {file_, "x", 0},
                                             "mario"),
                 EKvaError);
    EXPECT_EQ(conta("SELECT count(*) FROM documentazione_file"), 0);
}

TEST_F(AllegatiTest, ElencoStatiRuoliEDueChiavi) {
    db().exec("INSERT INTO utenti_software (nome_utente) VALUES ('mario'), ('anna')");
    // Both users have the same editing right, so the difference in editabile further down comes
    // from who stored the document and its state, not from the role.
    db().exec("INSERT INTO documentazione_ruoli_utente (nome_utente, redazione) VALUES ('mario', true), ('anna', true)");
    const int mio = documento("a.pdf", "mario", 0, true);
    const int altrui = documento("b.pdf", "anna", 3, false);
    const int allegato = documento("c.txt", "mario", 5, false);
    for (int id : {mio, altrui, allegato})
        allegati::collegaAllegato(db(), dueChiavi, {"7", "20"}, id, id == allegato ? 1 : 0);
    // The same document is also linked to phase 30. The list for phase 20 must still have three
    // entries, which shows that both keys are used in the search.
    allegati::collegaAllegato(db(), dueChiavi, {"7", "30"}, allegato);
    db().exec("UPDATE allegati_x_prova_fase SET allegato_interno = true WHERE id_file <> :id", {{"id", allegato}});

    const auto e = allegati::caricaElenco(db(), dueChiavi, {"7", "20"}, "mario");
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].descrizioneStato, "in Redazione");
    EXPECT_TRUE(e[0].editabile);
    EXPECT_EQ(e[1].descrizioneStato, "Distribuito");
    EXPECT_FALSE(e[1].editabile) << "stored by another user";
    EXPECT_EQ(e[1].occupatoDa, "anna");
    // The attachment was stored with state 5, yet the list gives it a null state and no
    // description.
    EXPECT_EQ(e[2].descrizioneStato, "");
    EXPECT_TRUE(e[2].stato.isNull());
    EXPECT_EQ(e[2].provenienza, 1);
    EXPECT_FALSE(e[2].allegatoInterno);
}

TEST_F(AllegatiTest, EliminaSoloIlLegameDelRecordCorrente) {
    const int id = documento("a.pdf", "mario", 5, false);
    allegati::collegaAllegato(db(), unaChiave, {"C001", ""}, id);
    allegati::collegaAllegato(db(), unaChiave, {"C002", ""}, id);
    // Two records share the document, and just the link of C001 may go. The document row stays,
    // since C002 still needs it.
    allegati::eliminaLegame(db(), unaChiave, {"C001", ""}, id);
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova WHERE codice = 'C002'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM allegati_x_prova"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM documentazione_file"), 1);
}

TEST_F(AllegatiTest, RicercaConApiciECaratteriJolly) {
    documento("l'offerta.pdf", "mario", 5, false);
    documento("100%_finale.doc", "mario", 5, false);
    documento("1000 finale.doc", "mario", 5, false);
    EXPECT_EQ(allegati::cercaDocumenti(db(), "", "").rowCount(), 3);
    // The quote is searched for as an ordinary character, and upper case finds lower case.
    EXPECT_EQ(allegati::cercaDocumenti(db(), "L'OFF", "").rowCount(), 1);
    // The wildcard characters are taken literally. As wildcards, "0%_" would also match "1000
    // finale.doc" and give two rows instead of one.
    EXPECT_EQ(allegati::cercaDocumenti(db(), "0%_", "").rowCount(), 1);
    EXPECT_EQ(allegati::cercaDocumenti(db(), "", "TITOLO").rowCount(), 3);
    // Both criteria must match: "finale" alone fits two names, but no title contains "nessuno".
    EXPECT_EQ(allegati::cercaDocumenti(db(), "finale", "nessuno").rowCount(), 0);
}

TEST(RegoleAllegati, TabelleENomiLocali) {
    // Table and column names become part of the SQL text and cannot be bound as parameters, so
    // they are checked first. Refused here are a table without the allegati_x_ prefix, one with
    // extra SQL, a column that is an expression, and a column in upper case.
    for (auto t : {TabellaLegami{"documentazione_file", "id_file", ""},
                   TabellaLegami{"allegati_x_a; DROP TABLE x", "c", ""},
                   TabellaLegami{"allegati_x_a", "c=c OR 1", ""}, TabellaLegami{"allegati_x_a", "c", "D"}})
        EXPECT_THROW(allegati::verifica(t), EKvaError) << t.tabella.toStdString();
    EXPECT_NO_THROW(allegati::verifica(dueChiavi));

    struct Caso { const char* nome; const char* atteso; };
    // Just the part after the last separator is kept, and a backslash separates as well as a
    // slash, whatever the platform. So "C:\Documenti\b.doc" is saved as "b.doc" in the given
    // folder.
    for (auto [nome, atteso] : {Caso{"a.pdf", "/tmp/x/a.pdf"}, {"../../etc/passwd", "/tmp/x/passwd"},
                                {"C:\\Documenti\\b.doc", "/tmp/x/b.doc"}, {"/etc/cron.d/c", "/tmp/x/c"},
                                {"..\\..\\d.txt", "/tmp/x/d.txt"}})
        EXPECT_EQ(allegati::percorsoLocale("/tmp/x", nome), atteso) << nome;
    // These leave nothing usable as a name: the last part is empty, "." or "..", so an exception
    // is thrown instead of returning a path to a folder.
    for (const char* nome : {"", "..", "a/..", "x\\.", "/"})
        EXPECT_THROW(allegati::percorsoLocale("/tmp/x", nome), EKvaError) << nome;

    EXPECT_EQ(allegati::provenienzaDa(true, false), 1);
    EXPECT_EQ(allegati::provenienzaDa(false, true), -1);
    EXPECT_EQ(allegati::provenienzaDa(false, false), 0);
    // When several files are dropped at once, the last one is taken.
    EXPECT_EQ(allegati::fileRilasciato({"/a/1.txt", "/a/2.txt", "/a/3.txt"}), "/a/3.txt");
    // The refused path has no extension, the accepted one does.
    EXPECT_FALSE(allegati::rilascioAccettabile("/home/mario/cartella"));
    EXPECT_TRUE(allegati::rilascioAccettabile("/home/mario/f.txt"));
    // The second argument tells work in progress from a finished step: true gives the "in ..."
    // wording, false the completed one. A null state, or 4 when not in progress, gives an empty
    // text.
    EXPECT_EQ(allegati::descrizioneStato(2, true), "in Approvazione");
    EXPECT_EQ(allegati::descrizioneStato(1, false), "Verificato");
    EXPECT_EQ(allegati::descrizioneStato(QVariant(), false), "");
    EXPECT_EQ(allegati::descrizioneStato(4, false), "");
}

}  // namespace
