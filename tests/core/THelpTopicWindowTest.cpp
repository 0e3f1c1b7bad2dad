/*
 * Exercises the help window end to end: which text it shows, where it appears on the screen, and
 * what it hands to the system browser. The fixture seeds three rows in messaggi, apri opens a
 * window through THelpTopicWindow::Apri and keeps it in finestra_, and testoMostrato and urlAperti
 * read back the page and the recorded open requests. Tests that read finestra_ must call apri
 * first. File naming and placement are tested directly through the aiuto functions, without a
 * window.
 */
#include "core/Dialoghi.h"
#include "core/forms/AiutoContestuale.h"
#include "core/forms/THelpTopicWindow.h"
#include "support/DbTest.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class AiutoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The first two rows share class and id and differ only in tipo, so a lookup that ignored
        // tipo could return the 'X' text. The third holds %STYLE% twice, to show that more than
        // the first occurrence is replaced.
        db().exec("INSERT INTO messaggi (key_class, key_id, tipo, it) VALUES"
                  " ('FormArticoli', 'btnSalva', 'H', '<p>Salva l''articolo è subito</p>'),"
                  " ('FormArticoli', 'btnSalva', 'X', '<p>Non un aiuto</p>'),"
                  " ('FormArticoli', 'btnNuovo', 'H', '<style>%STYLE%</style><p>Nuovo</p><style>%STYLE% p {}</style>')");
    }
    void TearDown() override {
        // Deleting is harmless if the test already closed the window, because the QPointer is null
        // by then. The window goes before the database fixture is torn down.
        delete finestra_;
        DbTest::TearDown();
    }
    // Overwrites finestra_ without deleting the window it held, so a test that opens two must
    // delete the first itself. An empty testo leaves the text to the database row.
    THelpTopicWindow* apri(const QString& classe, const QString& id, const QString& testo = {}) {
        finestra_ = THelpTopicWindow::Apri(nullptr, classe, id, testo, 10, 10);
        return finestra_;
    }
    // Plain text drops the markup, so this compares what the user reads; TestoHtml is the one to
    // use for the exact source.
    QString testoMostrato() const { return finestra_->findChild<QTextBrowser*>("HTMLViewer1")->toPlainText(); }
    QStringList urlAperti() const {
        QStringList url;
        for (const auto& r : risposte().richieste())
            if (r.genere == "apri_url") url << r.testo;
        return url;
    }

    QPointer<THelpTopicWindow> finestra_;
};

TEST_F(AiutoTest, MostraIlTestoDelComponenteInUnaFinestraStrumento) {
    apri("FormArticoli", "btnSalva");
    EXPECT_EQ(testoMostrato(), "Salva l'articolo è subito");
    EXPECT_TRUE(finestra_->isVisible());
    EXPECT_TRUE(finestra_->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(finestra_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(finestra_->Classe(), "FormArticoli");
    EXPECT_EQ(finestra_->IdComponente(), "btnSalva");

    finestra_->close();
    // No event loop runs in the test, so the deferred deletion that follows the close has to be
    // delivered by hand before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finestra_.isNull());   // closing frees it
}

TEST_F(AiutoTest, LaLinguaSceglieLaColonnaSenzaEntrareNellSql) {
    struct Caso { const char* lingua; const char* atteso; };
    // Just the exact "it" finds the text. "IT" gives an empty result, so the match is case
    // sensitive, and a value carrying SQL is treated as one more unknown language.
    for (const Caso& c : {Caso{"it", "<p>Salva l'articolo è subito</p>"}, {"en", ""}, {"IT", ""},
                          {"it FROM messaggi; DROP TABLE messaggi; --", ""}}) {
        md().Lingua = c.lingua;
        EXPECT_EQ(THelpTopicWindow::LeggiTestoAiuto("FormArticoli", "btnSalva"), c.atteso) << c.lingua;
    }
    // The three seeded rows still being there shows that the DROP TABLE in the last case never
    // ran.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM messaggi"), 3);
}

TEST_F(AiutoTest, SenzaRigaPaginaVuota) {
    apri("FormArticoli", "btnInesistente");
    EXPECT_EQ(finestra_->TestoHtml(), "");
    EXPECT_EQ(testoMostrato(), "");
}

TEST_F(AiutoTest, OgniStyleDiventaLoStile) {
    apri("FormArticoli", "btnNuovo");
    EXPECT_EQ(finestra_->TestoHtml(),
              "<style>" + aiuto::StileAiuto + "</style><p>Nuovo</p><style>" + aiuto::StileAiuto + " p {}</style>");
    // The content of the style elements does not count as text, so just the paragraph is left.
    EXPECT_EQ(testoMostrato(), "Nuovo");
}

TEST_F(AiutoTest, TestoDatoPrevaleSulDatabase) {
    apri("FormArticoli", "btnSalva", "<h1>Esito fatturazione</h1>%STYLE%");
    EXPECT_EQ(finestra_->TestoHtml(), "<h1>Esito fatturazione</h1>" + aiuto::StileAiuto);
    // Needed before the second apri, which would otherwise replace the only pointer to this
    // window.
    delete finestra_;
    apri("FormArticoli", "btnSalva", "  \n ");   // blank: the component's text
    EXPECT_EQ(testoMostrato(), "Salva l'articolo è subito");
}

TEST_F(AiutoTest, ApriNelBrowserScriveIlFileEPoiLoApre) {
    const QString percorso = QDir(QDir::tempPath()).filePath("kva_help_FormArticoli-btnSalva.html");
    const QString altrove = QDir(QDir::tempPath()).filePath("da_non_toccare.txt");
    {
        QFile f(altrove);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intatto");
    }
    // What stands under that name, a link too, is replaced, never written through.
    ASSERT_TRUE(QFile::link(altrove, percorso));

    apri("FormArticoli", "btnSalva");
    finestra_->findChild<QPushButton*>("JvCaptionButton1")->click();

    QFile scritto(percorso);
    ASSERT_TRUE(scritto.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark, EF BB BF, and the accented letter is written
    // as the two bytes C3 A8.
    EXPECT_EQ(scritto.readAll(), "\xEF\xBB\xBF<p>Salva l'articolo \xC3\xA8 subito</p>");
    EXPECT_FALSE(QFileInfo(percorso).isSymLink());
    QFile f(altrove);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "intatto");
    EXPECT_EQ(urlAperti(), QStringList({QUrl::fromLocalFile(percorso).toString()}));

    // Nothing is asked or refused when the file already exists; the count of two includes the
    // request from the click above.
    finestra_->ApriNelBrowser();   // once more: the same file, replaced
    EXPECT_EQ(urlAperti().size(), 2);
}

TEST_F(AiutoTest, NomiPericolosiRestanoNellaCartellaTemporanea) {
    struct Caso { QString classe; QString id; QString nome; };
    // A slash, a backslash, a control character and a ".." pair each become one underscore. So
    // "../../etc/x" turns into four underscores for "..", "/", "..", "/", then "etc", one more for
    // the slash, and "x".
    const Caso casi[] = {
        {"FormArticoli", "btnSalva", "kva_help_FormArticoli-btnSalva.html"},
        {"FormArticoli", "../../etc/x", "kva_help_FormArticoli-____etc_x.html"},
        {"..", "..", "kva_help__-_.html"},
        {"a\\b", "c/d", "kva_help_a_b-c_d.html"},
        {"riga\nnuova", QString(QChar(1)) + "x", "kva_help_riga_nuova-_x.html"},
    };
    const QString temporanea = QDir(QDir::tempPath()).absolutePath();
    for (const Caso& c : casi) {
        const QString percorso = aiuto::ScriviFileAiuto(c.classe, c.id, "<p>x</p>");
        EXPECT_EQ(percorso, QDir(QDir::tempPath()).filePath(c.nome)) << c.id.toStdString();
        // Compares the folder as well as the name: a separator that survived in either part would
        // move the file elsewhere.
        EXPECT_EQ(QFileInfo(percorso).absolutePath(), temporanea) << c.id.toStdString();
        EXPECT_TRUE(QFile::exists(percorso)) << c.id.toStdString();
    }
}

TEST_F(AiutoTest, ICollegamentiSiApronoConIlSistema) {
    apri("FormArticoli", "btnSalva", "<a href=\"https://www.esempio.it/guida\">guida</a><a href=\"#sotto\">su</a>");
    auto* visore = finestra_->findChild<QTextBrowser*>("HTMLViewer1");
    // Emitting the signal stands for a click on the link, so no mouse position inside the page has
    // to be worked out.
    emit visore->anchorClicked(QUrl("https://www.esempio.it/guida"));
    emit visore->anchorClicked(QUrl("#sotto"));   // inside the page: it only scrolls
    EXPECT_EQ(urlAperti(), QStringList({"https://www.esempio.it/guida"}));
}

TEST(AiutoPosizione, DaiValoriOdalMouseDentroLoSchermo) {
    struct Caso { int x, y; QPoint mouse; QSize dimensione; QRect schermo; QPoint attesa; };
    const QRect hd(0, 0, 1920, 1080);
    const QSize piccola(400, 300);
    // A coordinate above zero is taken as given, while zero or less takes the mouse's, separately
    // for x and y. The result is then pulled back until the window fits: 1920 - 400 = 1520 and
    // 1080 - 300 = 780. On the second screen the limit is 1920 + 1280 - 400 = 2800. If the window
    // is larger than the screen the top left corner wins, so its start stays visible.
    const Caso casi[] = {
        {100, 200, {5, 5}, piccola, hd, {100, 200}},              // given
        {0, 0, {500, 400}, piccola, hd, {500, 400}},               // at the mouse
        {-5, 250, {30, 40}, piccola, hd, {30, 250}},               // x from the mouse only
        {1800, 900, {0, 0}, piccola, hd, {1520, 780}},             // moved left and up
        {0, 0, {1900, 1070}, piccola, hd, {1520, 780}},            // the mouse near the corner
        {1600, 10, {0, 0}, piccola, hd, {1520, 10}},               // only left
        {1520, 780, {0, 0}, piccola, hd, {1520, 780}},             // touching the edges stays
        {3100, 100, {0, 0}, piccola, QRect(1920, 0, 1280, 1024), {2800, 100}},   // second screen
        {10, 10, {0, 0}, QSize(2000, 1200), hd, {0, 0}},           // larger than the screen
    };
    for (const Caso& c : casi)
        EXPECT_EQ(aiuto::PosizioneFinestraAiuto(c.x, c.y, c.mouse, c.dimensione, c.schermo), c.attesa)
            << c.x << "," << c.y;
}

}  // namespace
