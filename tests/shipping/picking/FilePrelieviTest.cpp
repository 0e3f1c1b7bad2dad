/*
 * Follows the pick files of the handheld terminals from the text line to the database, and the
 * panel that lists those files. A line starting with SN, LT or AR records a pick for a serial, a
 * lot or an article, and PACKING packs the picks that are still open. The context handed to the
 * reader supplies the callback that creates the packing and the one that receives messages, so a
 * bad line becomes a message and reading goes on. Line length, memory use and number formats have
 * cases of their own, and the panel is tested for its folder, its accepted names and its live
 * list.
 */
#include "shipping/picking/LettureTestComune.h"
#include "shipping/picking/TFramePrelieviFile.h"

#include "db/Errors.h"
#include "support/MemoriaLimitata.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Replaces a file of the same name, which the loops below rely on. A failed assertion leaves this
// helper only, and the calling test goes on.
void filePrelieviScrivi(const QString& percorso, const QByteArray& testo) {
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(testo);
}

// A file that cannot be opened reads as empty, so comparing it with a text that is not empty
// fails.
QByteArray filePrelieviLeggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program's locale for one test.
class FilePrelieviLocale {
public:
    explicit FilePrelieviLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~FilePrelieviLocale() { QLocale::setDefault(prima_); }

private:
    // Members are initialised before the constructor body runs, so this default-constructed
    // QLocale still holds the old default that the destructor puts back.
    QLocale prima_;
};

}  // namespace

class FilePrelieviTest : public LettureTest {
protected:
    QTemporaryDir cartella;
    QStringList messaggi;
    picking::ContestoFilePrelievi contesto() {
        // Both callbacks work on the fixture. Messages pile up in messaggi until a test clears it,
        // so a test that runs several files has to do that itself.
        return {1, [this] { creaPacking(); }, [this](const QString& m) { messaggi << m; }};
    }
    QString file(const QString& nome, const QByteArray& testo) {
        const QString percorso = cartella.filePath(nome);
        filePrelieviScrivi(percorso, testo);
        return percorso;
    }
};

TEST_F(FilePrelieviTest, FileDelTerminaleRegistraEImpacca) {
    // One line of each kind: a serial with label ABCD and number 123, a lot that does not exist, a
    // text without meaning, an article with revision 2 after the $, and the packing command.
    const QByteArray testo = "SNABCD123;5;MAG1\r\nLT77;3;MAG1\r\nqualcosa\r\nARART01$2;1.5;MAG1\r\nPACKING\r\n";
    const QString percorso = file("terminale1.pl", testo);
    picking::ElaboraFilePrelievi(db(), percorso, contesto());
    // The unknown lot is reported, whereas the meaningless line is skipped without a message.
    EXPECT_EQ(messaggi, QStringList{"Il lotto 77 non esiste"});
    const RowSet p = db().query("SELECT codice_articolo, sn, quantita_da_prelevare, codice_magazzino, id_packing,"
                                " revisione_articolo FROM prelievi_x_picking_list ORDER BY data_ora_prelievo");
    ASSERT_EQ(p.rowCount(), 2);
    EXPECT_EQ(p.at(0, "codice_articolo").asString(), "SA");
    EXPECT_EQ(p.at(0, "sn").asInteger(), 123);
    // The line says 5, but a serial is a single piece and is recorded as 1.
    EXPECT_EQ(p.at(0, "quantita_da_prelevare").asDecimal(), Decimal(1));
    EXPECT_EQ(p.at(1, "codice_articolo").asString(), "ART01");
    EXPECT_EQ(p.at(1, "quantita_da_prelevare").asDecimal(), Decimal("1.5"));
    EXPECT_TRUE(p.at(1, "revisione_articolo").isNull());   // the line's revision is not stored
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(p.at(r, "codice_magazzino").asString(), "MAG1");
        // The PACKING line at the end has assigned both picks to a packing.
        EXPECT_FALSE(p.at(r, "id_packing").isNull());
    }
    // Each pick moves goods from MAG1 to AS00: two outgoing movements, two incoming ones, and one
    // internal id for each pair.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_causale = '800'"
                    " AND codice_magazzino = 'MAG1' AND quantita_movimento < 0"),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_causale = '800'"
                    " AND codice_magazzino = 'AS00' AND quantita_movimento > 0"),
              2);
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"), 2);

    // The file stays as it was, and dropping it again records its picks again.
    EXPECT_EQ(filePrelieviLeggi(percorso), testo);
    picking::ElaboraFilePrelievi(db(), percorso, contesto());
    // Nothing marks a file as already read, so the second pass doubles the picks from 2 to 4 and
    // creates a second packing.
    EXPECT_EQ(prelievi(), 4);
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NULL"), 0);
}

TEST_F(FilePrelieviTest, RigaErrataAvvisaELeSeguentiProseguono) {
    struct Caso {
        const char* riga;
        const char* messaggio;
    };
    // Quoted values show how a line is taken apart: ARNOPE is article NOPE, and in SNABCDx the x
    // after the label ABCD is read as the serial number.
    for (const auto& [riga, messaggio] : {
             Caso{"ARART01;abc;MAG1", "Errore : 'abc' non è un numero valido"},
             Caso{"ARART01;1,5;MAG1", "Errore : '1,5' non è un numero valido"},   // "." on article lines
             Caso{"ARART01$x;1;MAG1", "Errore : 'x' non è un numero intero valido"},
             Caso{"ARNOPE;1;MAG1", "Errore : L'articolo NOPE non esiste"},
             Caso{"ARART01;1", "Errore : Riga non valida: ARART01;1"},
             Caso{"SNABCD999;1;MAG1", "Errore : Il numero di serie 999 con etichetta ABCD non esiste"},
             Caso{"SNABCDx;1;MAG1", "Errore : 'x' non è un numero intero valido"},
             Caso{"LT60;z;MAG1", "Errore : 'z' non è un numero valido"},
         }) {
        messaggi.clear();
        // The good line after the bad one has quantity 2, which none of the bad lines uses, so the
        // count below can only find that one.
        const QString percorso = file("righe.pl", QByteArray(riga) + "\nARART01;2;MAG1\n");
        picking::ElaboraFilePrelievi(db(), percorso, contesto());
        EXPECT_EQ(messaggi, QStringList{QString::fromUtf8(messaggio)}) << riga;
        EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE codice_articolo = 'ART01'"
                        " AND quantita_da_prelevare = 2"),
                  1)
            << riga;
        // A total of one shows that the bad line left no pick of its own.
        EXPECT_EQ(prelievi(), 1) << riga;
        // Empties the table so that the next case counts from zero.
        db().exec("DELETE FROM prelievi_x_picking_list");
    }
}

TEST_F(FilePrelieviTest, PackingFallitaAvvisaEProsegue) {
    picking::ContestoFilePrelievi c = contesto();
    // Swaps the callback for a call that fails, to see what a PACKING line does when the packing
    // cannot be created.
    c.creaPacking = [this] { picking::CreaPacking(db(), 1, std::nullopt, "C1"); };
    picking::ElaboraRigaFile(db(), "ARART01;1;MAG1", c);
    picking::ElaboraRigaFile(db(), "PACKING", c);
    picking::ElaboraRigaFile(db(), "ARART01;2;MAG1", c);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi.first().startsWith("Errore : ")) << messaggi.first().toStdString();
    // The pick recorded before the failure stays, and the one after it is still read.
    EXPECT_EQ(prelievi(), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 0);
}

TEST_F(FilePrelieviTest, SeparatoreDelProgrammaSuSerialiELotti) {
    const FilePrelieviLocale italiano(QLocale(QLocale::Italian, QLocale::Italy));
    // With the Italian locale, lots and serials take a decimal comma, while article lines keep the
    // point. All three lines must be accepted.
    for (const char* riga : {"LT60;2,5;MAG1", "SNABCD123;2,5;MAG1", "ARART01;2.5;MAG1"})
        picking::ElaboraRigaFile(db(), riga, contesto());
    // On a lot line the point is not the decimal sign here, so 2.5 must be refused and not read as
    // some other quantity.
    picking::ElaboraRigaFile(db(), "LT60;2.5;MAG1", contesto());
    EXPECT_EQ(messaggi, QStringList{"Errore : '2.5' non è un numero valido"});
    // Two and not three: the serial line is recorded with quantity 1 although it says 2,5.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE quantita_da_prelevare = 2.5"), 2);
    EXPECT_EQ(prelievi(), 3);
    EXPECT_EQ(QLocale().decimalPoint(), ",");   // reading a file leaves it as it was
}

// A line of more than 4 KiB is refused with its number and a short excerpt, and
// the lines after it are read; a line of exactly 4 KiB is a line. Values that do
// not read are quoted short too.
TEST_F(FilePrelieviTest, RigheLungheRifiutateConMessaggioBreve) {
    // AR takes 2 characters and ;1;MAG1 takes 7, so 4096 - 9 = 4087 letters bring the line to
    // exactly 4096.
    const QByteArray lungo4k = "AR" + QByteArray(4096 - 9, 'X') + ";1;MAG1";
    ASSERT_EQ(lungo4k.size(), 4096);
    // An excerpt holds 80 characters before the ellipsis, here AR and 78 letters.
    const QString estratto = "AR" + QString(78, u'X') + "…";
    struct Caso {
        QByteArray riga;
        QString messaggio;
    };
    // The second entry has 4097 characters and is refused for its length. The third has 4096 plus
    // CR LF; line ends do not count, so it gets as far as the article lookup. In the last one
    // ARART01 takes 7 of the 80 quoted characters, leaving 73.
    const Caso casi[] = {
        {"AR" + QByteArray(5 * 1024, 'X') + ";1;MAG1\r\n",
         "Errore : la riga 2 è troppo lunga (più di 4096 caratteri) ed è stata ignorata: " + estratto},
        {lungo4k + "X\n", "Errore : la riga 2 è troppo lunga (più di 4096 caratteri) ed è stata ignorata: " + estratto},
        {lungo4k + "\r\n", "Errore : L'articolo " + QString(80, u'X') + "… non esiste"},
        {"ARART01;" + QByteArray(3000, '7') + "x;MAG1\n", "Errore : '" + QString(80, u'7') + "…' non è un numero valido"},
        {"ARART01" + QByteArray(3000, 'Y') + "\n", "Errore : Riga non valida: ARART01" + QString(73, u'Y') + "…"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.messaggio.toStdString());
        messaggi.clear();
        picking::ElaboraFilePrelievi(db(), file("lunghe.pl", "ARART01;1;MAG1\n" + c.riga + "ARART01;2;MAG1\n"),
                                     contesto());
        EXPECT_EQ(messaggi, QStringList{c.messaggio});
        // The lines before and after the long one must both be recorded, so the reader has to skip
        // to the true end of the long line.
        EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE codice_articolo = 'ART01'"), 2);
        db().exec("DELETE FROM prelievi_x_picking_list");
    }
    // The last line, with no end of line.
    messaggi.clear();
    // Without a line end the reader meets the end of the file while skipping, and must still
    // report the line, once.
    picking::ElaboraFilePrelievi(db(), file("ultima.pl", "ARART01;1;MAG1\n" + QByteArray(5 * 1024, 'Z')), contesto());
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi.first().startsWith("Errore : la riga 2 è troppo lunga")) << messaggi.first().toStdString();
    EXPECT_EQ(prelievi(), 1);
}

TEST_F(FilePrelieviTest, FileSparitoSaltato) {
    // A file can vanish between listing and reading, which is no reason for a message.
    picking::ElaboraFilePrelievi(db(), cartella.filePath("nessuno.pl"), contesto());
    EXPECT_TRUE(messaggi.isEmpty());
    EXPECT_EQ(prelievi(), 0);
}

// A file whose second line is 200 MiB long (a sparse file: no disk, no time to
// write) is read line by line by a reader allowed 64 MiB more than it holds.
TEST(FilePrelieviRighe, RigaEnormeLettaInPocaMemoria) {
    // In this style the child process runs the test again from its start, so it builds its own
    // folder and file before reading.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir cartella;
    QFile f(cartella.filePath("enorme.pl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ARART01;1;MAG1\nAR");
    ASSERT_TRUE(f.resize(200 * 1024 * 1024));
    // Moves to the new end, so that the line end and the PACKING line come after the 200 MiB gap.
    ASSERT_TRUE(f.seek(f.size()));
    f.write("\nPACKING\n");
    // Closing writes out the buffered data before the file is opened again for reading.
    f.close();
    const auto leggi = [&] {
        QFile testo(f.fileName());
        if (!testo.open(QIODevice::ReadOnly | QIODevice::Text)) return QStringLiteral("file non aperto");
        QStringList visto;
        picking::LeggiRigheFile(
            testo, [&](const QString& riga) { visto << riga; },
            [&](const QString& errore) {
                // Reports the length of the message and its text up to the bracket. The excerpt is
                // left out because the gap reads as zero bytes.
                visto << QString::number(errore.size()) + " caratteri: " + errore.left(errore.indexOf(u'('));
            });
        return visto.join(u'|');
    };
    // The reader may use 64 MiB more, far less than the line, so loading it whole would fail. A
    // message length of three digits shows that the line was not quoted in full, and PACKING at
    // the end that reading went on.
    EXPECT_EXIT(eseguiInMemoriaLimitata(64 * 1024 * 1024, 10000, leggi), testing::ExitedWithCode(0),
                "ARART01;1;MAG1\\|[0-9]{3} caratteri: Errore : la riga 2 è troppo lunga \\|PACKING");
}

// ---- the "Prelievi" panel ------------------------------------------------------------------

TEST_F(FilePrelieviTest, CartellaDaAmbienteOFilesDellInstallazione) {
    const QByteArray prima = qgetenv("KVA_CARTELLA_FILE_PRELIEVI");
    // The dot and the final slash are there to be removed: the folder must come back as a clean
    // path.
    qputenv("KVA_CARTELLA_FILE_PRELIEVI", "/tmp/prelievi/./terminali/");
    EXPECT_EQ(TFramePrelieviFile::CartellaPredefinita(), "/tmp/prelievi/terminali");
    qunsetenv("KVA_CARTELLA_FILE_PRELIEVI");
    EXPECT_EQ(TFramePrelieviFile::CartellaPredefinita(), QDir::cleanPath(cartellaProgramma() + "/../files"));
    // Restores the value for later tests; if there was none, the variable simply stays unset.
    if (!prima.isEmpty()) qputenv("KVA_CARTELLA_FILE_PRELIEVI", prima);
}

TEST(FilePrelieviFrame, SoloNomiSempliciDellaCartella) {
    QTemporaryDir cartella;
    TFramePrelieviFile frame;
    frame.ImpostaCartella(cartella.path());
    EXPECT_EQ(frame.PercorsoFile("a.pl"), cartella.filePath("a.pl"));
    // Names with a slash or a backslash, the folder names . and .., an empty name and another
    // extension all give an empty path, so a dropped name cannot lead out of the folder.
    for (const char* nome : {"../a.pl", "sub/a.pl", "..\\a.pl", "/etc/a.pl", "..", ".", "", "a.txt", "a.pl/.."})
        EXPECT_TRUE(frame.PercorsoFile(QString::fromUtf8(nome)).isEmpty()) << nome;
}

TEST(FilePrelieviFrame, ElencaITrascinaENotaINuoviFile) {
    QTemporaryDir cartella;
    // Written out of alphabetical order and next to a .txt file, to show that the list is sorted
    // and filtered.
    filePrelieviScrivi(cartella.filePath("b.pl"), "ARART01;1;MAG1\n");
    filePrelieviScrivi(cartella.filePath("a.pl"), "");
    filePrelieviScrivi(cartella.filePath("note.txt"), "");
    TFramePrelieviFile frame;
    frame.ImpostaCartella(cartella.path());
    EXPECT_EQ(frame.FileElencati(), (QStringList{"a.pl", "b.pl"}));

    auto* lista = frame.findChild<QListWidget*>("gridPrelievi");
    ASSERT_NE(lista, nullptr);
    // The caller owns the object returned by mimeData, hence the unique_ptr. Index 1 is b.pl, the
    // second name in the sorted list.
    std::unique_ptr<QMimeData> dati(lista->model()->mimeData({lista->model()->index(1, 0)}));
    ASSERT_NE(dati, nullptr);
    // The drag carries the bare file name and not its path.
    EXPECT_EQ(dati->data(TFramePrelieviFile::MimeFile), "b.pl");

    // The spy is connected before the file is written, so the update cannot be missed.
    QSignalSpy elenchi(&frame, &TFramePrelieviFile::elencoAggiornato);
    filePrelieviScrivi(cartella.filePath("c.pl"), "");
    // Waiting runs the event loop, through which the change in the folder reaches the panel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.FileElencati().contains("c.pl"); }, 5000));
    EXPECT_GE(elenchi.count(), 1);

    // Paused while a file is read; what changed meanwhile is listed on resuming.
    frame.SospendiControllo();
    QFile::remove(cartella.filePath("a.pl"));
    frame.RiprendiControllo();
    // There is no waiting here: resuming must read the folder again at once, and a.pl has to be
    // gone.
    EXPECT_EQ(frame.FileElencati(), (QStringList{"b.pl", "c.pl"}));
    // One more file shows that the folder is watched again after the pause.
    filePrelieviScrivi(cartella.filePath("d.pl"), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.FileElencati().contains("d.pl"); }, 5000));
}
