/*
 * Checks three companion pages of the article window: labels, images and preforming. Labels and
 * preforming rows are tried through the whole form, because their changes wait in memory for its
 * save; images are tried on a frame of their own, because adding or deleting one writes to the
 * database at once. A shared fixture seeds the articles and the label list, opens the form on a
 * chosen page and reads the recorded dialogs. Answers to questions and file choices are queued
 * before the action that asks for them.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameEtichetteArticolo.h"
#include "masterdata/articoli/TFrameImmaginiArticolo.h"
#include "masterdata/articoli/TFramePreformaturaArticolo.h"
#include "support/DbTest.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace etichette_test {

namespace Dlg = KvaMessageDialog;
namespace pa = produzioneArticolo;

// The seeded rows include cases meant to be left out: an obsolete article, a report that is no
// label, and a list entry without a class. The form is deleted before the registry and the
// database are taken down.
class SatellitiArticoloTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        senzaInterrogazioniSpedite();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione, articolo_obsoleto) VALUES"
            "  ('PADRE', 'Assieme', 'SL', 'PZ', 'AI00', false), ('VITE', 'Vite M6', 'MP', 'PZ', 'AI00', false),"
            "  ('VITE-P', 'Vite preformata', 'MP', 'PZ', 'AI00', false),"
            "  ('VITE-OLD', 'Vite dismessa', 'MP', 'PZ', 'AI00', true);"
            "INSERT INTO querybuilder_items (querybuilder_name, codice_classe_querybuilder) VALUES"
            "  ('ETI_PICCOLA', 'Etichetta'), ('ETI_GRANDE', 'Etichetta'), ('ELENCO_PEZZI', 'Report'),"
            "  ('SENZA_CLASSE', NULL);");
        registraFinestreAnagrafiche();
    }
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // The dialogs are cleared last, after the page has come to the front, so messaggi() starts
    // empty and reports what the test itself provokes. A form still open is closed first, which
    // lets a test move to another article with a fresh window.
    void apri(const QString& codice, const QString& pagina) {
        delete f.data();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice);
        ASSERT_EQ(f->codiceArticolo(), codice);
        f->tcArticoli->setCurrentWidget(f->pagina(pagina));
        risposte().azzera();
    }
    // File choices are recorded in the same list as messages; filtering on the kind keeps them
    // out, so a successful import can be checked as having shown no message.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    // Looks the action up by object name. findChild returns null for an unknown name and the
    // callers use the result directly, so the name must match an action of the form.
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    QPointer<TFormArticoli> f;
};

// ---- labels ----

class EtichetteArticoloTest : public SatellitiArticoloTest {
protected:
    // The names in the order shown and under the current filter, not the whole table.
    QStringList lista() {
        QStringList n;
        RowSet& l = f->frameEtichette->ListaEtichette();
        for (int r = 0; r < l.rowCount(); ++r) n << l.at(r, "querybuilder_name").asString();
        return n;
    }
    // The label's row of the list, dragged onto the article's labels.
    bool trascina(const QString& nome) {
        TFrameEtichetteArticolo* e = f->frameEtichette;
        const QStringList n = lista();
        // The label must be listed under the current filter, since its row is found by its
        // position there. No mouse is involved: the payload of the selected row is handed straight
        // to the target grid, whose answer says whether the drop was taken.
        e->gridListaEtichette->impostaRigaCorrente(int(n.indexOf(nome)));
        return e->gridEtichettePerArticolo->rilascia(e->gridListaEtichette->payloadSelezione());
    }
    // Reads the stored links of PADRE as "label/revision", ordered by revision and then by name.
    // Rows still waiting in the form do not appear. With no links string_agg yields NULL, which is
    // compared as an empty string.
    QString legami() {
        return db().scalar<QString>("SELECT string_agg(querybuilder_name || '/' || revisione_articolo, ','"
                                    " ORDER BY revisione_articolo, querybuilder_name) FROM etichette_x_articolo"
                                    " WHERE codice_articolo = 'PADRE'");
    }
};

TEST_F(EtichetteArticoloTest, FiltroPerTestoEClasseEAzzera) {
    apri("VITE", "Gestione Etichette");
    TFrameEtichetteArticolo* e = f->frameEtichette;
    // Three of the four seeded entries, by name: SENZA_CLASSE, which has no class, is not offered
    // even without a filter.
    EXPECT_EQ(lista(), (QStringList{"ELENCO_PEZZI", "ETI_GRANDE", "ETI_PICCOLA"}));
    ASSERT_EQ(e->cbCodiceClasseQueryBuilder->itemText(0), "Tutte");
    struct Caso {
        const char* testo;
        const char* classe;
        QStringList attese;
    };
    // The two filters must both hold. The text is looked for anywhere in the name and without
    // regard to case: "piccola" finds ETI_PICCOLA, while "eti" together with the class Report
    // leaves nothing.
    for (const Caso& c : {Caso{"", "Report", {"ELENCO_PEZZI"}}, Caso{"eti", "Tutte", {"ETI_GRANDE", "ETI_PICCOLA"}},
                          Caso{"piccola", "Etichetta", {"ETI_PICCOLA"}}, Caso{"eti", "Report", {}}}) {
        e->edFilter->setText(c.testo);
        e->cbCodiceClasseQueryBuilder->setCurrentIndex(e->cbCodiceClasseQueryBuilder->findText(c.classe));
        EXPECT_EQ(lista(), c.attese) << c.testo << "/" << c.classe;
    }
    // Seeing all three names again also shows that the class has returned to "Tutte": the last
    // case had left it on Report.
    e->btnAzzeraFiltri->click();
    EXPECT_EQ(lista().size(), 3);
    EXPECT_TRUE(e->edFilter->text().isEmpty());
}

// A label may be linked once to each revision of an article. The test links, switches revision and
// deletes, comparing the stored links after each save.
TEST_F(EtichetteArticoloTest, UnaVoltaPerRevisioneScritteDalSalvataggio) {
    revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    apri("PADRE", "Gestione Etichette");
    // The two calls above created revisions 0 and 1, and the form starts on the newest.
    ASSERT_EQ(f->comboRevisioni->currentText(), "1");
    EXPECT_TRUE(trascina("ETI_PICCOLA"));
    // The duplicate is refused while the first link is still unsaved, so the check has to look at
    // the rows in memory and not just at the table.
    EXPECT_FALSE(trascina("ETI_PICCOLA"));
    EXPECT_EQ(messaggi(), QStringList{pa::ErroreEtichettaGiaAssociata});
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(legami(), QString());   // nothing before the save
    azione("actSalva")->trigger();
    EXPECT_EQ(legami(), "ETI_PICCOLA/1");

    // The same label on revision 0 is another link.
    f->comboRevisioni->setCurrentIndex(f->comboRevisioni->findText("0"));
    // Choosing another revision reloads the grid with that revision's links, of which there are
    // none yet.
    EXPECT_TRUE(f->frameEtichette->EtichetteArticolo().isEmpty());
    EXPECT_TRUE(trascina("ETI_PICCOLA"));
    EXPECT_TRUE(trascina("ETI_GRANDE"));
    azione("actSalva")->trigger();
    EXPECT_EQ(legami(), "ETI_GRANDE/0,ETI_PICCOLA/0,ETI_PICCOLA/1");

    // "Elimina": No keeps the link, Si drops it at the next save.
    f->comboRevisioni->setCurrentIndex(f->comboRevisioni->findText("0"));
    // Makes sure that row 0 is the label about to be deleted, since the steps below pick it by
    // position.
    ASSERT_EQ(f->frameEtichette->EtichetteArticolo().at(0, "querybuilder_name").asString(), "ETI_GRANDE");
    risposte().azzera();
    f->frameEtichette->gridEtichettePerArticolo->impostaRigaCorrente(0);
    // One answer is queued for each trigger. The No comes first, so the row must still be there
    // for the second question to be asked about it.
    risposte().push(Dlg::No);
    f->frameEtichette->nbiEliminaEtichetta->trigger();
    risposte().push(Dlg::Si);
    f->frameEtichette->nbiEliminaEtichetta->trigger();
    EXPECT_EQ(messaggi(), (QStringList{pa::DomandaEliminaEtichetta, pa::DomandaEliminaEtichetta}));
    azione("actSalva")->trigger();
    EXPECT_EQ(legami(), "ETI_PICCOLA/0,ETI_PICCOLA/1");
}

// An article without revisions stores its links under -1, so the column has a value in this case
// too.
TEST_F(EtichetteArticoloTest, ArticoloSenzaRevisioniUsaMenoUno) {
    apri("VITE", "Gestione Etichette");
    EXPECT_TRUE(trascina("ETI_GRANDE"));
    azione("actSalva")->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM etichette_x_articolo WHERE codice_articolo = 'VITE'"),
              -1);
}

// The image grid takes the list's labels as the label grid does, for the revision in the header.
TEST_F(EtichetteArticoloTest, EtichettaRilasciataSulleImmagini) {
    // Two revisions are needed so that the link can go to one that is neither the newest nor the
    // one the labels page had read.
    revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    apri("PADRE", "Gestione Etichette");
    TFrameEtichetteArticolo* e = f->frameEtichette;
    e->gridListaEtichette->impostaRigaCorrente(int(lista().indexOf("ETI_GRANDE")));
    // The payload is a value of its own, so it can still be dropped further down, after the form
    // it was taken from has been closed.
    const PayloadRegistro etichetta = e->gridListaEtichette->payloadSelezione();
    // The drag, held over the "Immagini Articolo" tab, brings the images to the front.
    QTabBar* schede = f->tcArticoli->tabBar();
    const QPoint sopra = schede->tabRect(f->tcArticoli->indexOf(f->pagina("Immagini Articolo"))).center();
    // Drag events do not take ownership of the mime data, so it is held here for as long as the
    // events use it.
    std::unique_ptr<QMimeData> dati(mimeRegistro::creaMimeData(etichetta));
    QDragEnterEvent entra(sopra, Qt::CopyAction, dati.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(schede, &entra);
    EXPECT_TRUE(entra.isAccepted());
    QDragMoveEvent muovi(sopra, Qt::CopyAction, dati.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(schede, &muovi);
    // The tab changes some time after the drag has settled on it, not within the event. qWait
    // keeps the event loop running meanwhile; the loop stops as soon as the page is in front, or
    // after about 2 s (100 × 20 ms).
    for (int i = 0; i < 100 && f->tcArticoli->currentWidget() != f->pagina("Immagini Articolo"); ++i) QTest::qWait(20);
    ASSERT_EQ(f->tcArticoli->currentWidget(), f->pagina("Immagini Articolo"));
    // The labels page read revision 1; revision 0 is chosen while the images are in front.
    f->comboRevisioni->setCurrentIndex(f->comboRevisioni->findText("0"));
    KvaGriglia* immagini = f->frameImmagini->gridImmagini;
    EXPECT_TRUE(immagini->rilascia(etichetta));
    EXPECT_FALSE(immagini->rilascia(etichetta));
    EXPECT_EQ(messaggi(), QStringList{pa::ErroreEtichettaGiaAssociata});
    // Only the label list's rows are labels.
    PayloadRegistro altro = etichetta;
    altro.registro = QStringLiteral("gridImmagini");
    EXPECT_FALSE(immagini->rilascia(altro));
    EXPECT_TRUE(f->DatiModificati());
    azione("actSalva")->trigger();
    // One link, on the revision chosen in the header; nothing was stored for revision 1, which the
    // labels page had read earlier.
    EXPECT_EQ(legami(), "ETI_GRANDE/0");

    // On an article whose labels page was never opened the links are read first.
    db().exec("INSERT INTO etichette_x_articolo (codice_articolo, querybuilder_name, revisione_articolo)"
              " VALUES ('VITE', 'ETI_GRANDE', -1)");
    apri("VITE", "Immagini Articolo");
    // The link was put in the table directly and the labels page has not been opened on this form,
    // so the refusal shows that the stored links were read for the check.
    EXPECT_FALSE(f->frameImmagini->gridImmagini->rilascia(etichetta));
    EXPECT_EQ(messaggi(), QStringList{pa::ErroreEtichettaGiaAssociata});
}

// ---- images ----

class ImmaginiArticoloTest : public SatellitiArticoloTest {
protected:
    // The frame is loaded directly for one article, without the form. f therefore stays null, and
    // azione(), which searches the form, cannot be used in these tests.
    void SetUp() override {
        SatellitiArticoloTest::SetUp();
        frame_ = std::make_unique<TFrameImmaginiArticolo>();
        frame_->Carica("VITE");
    }
    void TearDown() override {
        // The frame goes before the base tear-down, while the database it was loaded from is still
        // there.
        frame_.reset();
        SatellitiArticoloTest::TearDown();
    }
    // Writes a real JPEG file to import. The sides differ, 32 by 16, so an exported copy with
    // width and height swapped would not pass the size check.
    QString jpeg(const QString& nome) {
        QImage immagine(32, 16, QImage::Format_RGB32);
        immagine.fill(Qt::darkGreen);
        const QString percorso = cartella_.filePath(nome);
        EXPECT_TRUE(immagine.save(percorso, "JPG"));
        return percorso;
    }
    int immagini() { return db().scalar<int>("SELECT count(*) FROM articoli_immagini WHERE codice_articolo = 'VITE'"); }
    std::unique_ptr<TFrameImmaginiArticolo> frame_;
    QTemporaryDir cartella_;
};

// Takes one picture through its whole life. None of the steps uses the form's save: the count in
// the table changes as soon as the action has run.
TEST_F(ImmaginiArticoloTest, AggiuntaEsportazioneEdEliminazione) {
    risposte().push(QStringList{jpeg("vite.jpg")});
    frame_->actAggiungiImmagine->trigger();
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    ASSERT_EQ(frame_->Immagini().rowCount(), 1);
    EXPECT_EQ(frame_->Immagini().at(0, "nome_immagine").asString(), "vite.jpg");
    // FF D8 are the bytes every JPEG file starts with, so the stored content is the encoded
    // picture and not, for instance, its path or raw pixels.
    EXPECT_EQ(db().scalar<QString>("SELECT encode(substr(dati_immagine, 1, 2), 'hex') FROM articoli_immagini"), "ffd8");
    EXPECT_FALSE(frame_->imgImmagine->pixmap().isNull());

    // A name without extension is written with ".jpg"; one with an extension as typed.
    struct Caso {
        const char* scelto;
        const char* scritto;
    };
    for (const Caso& c : {Caso{"copia", "copia.jpg"}, Caso{"altra.jpeg", "altra.jpeg"}}) {
        risposte().push(cartella_.filePath(c.scelto));
        frame_->actEsportaImmagine->trigger();
        // Reading the file back checks its content as well as its name, which would otherwise be
        // the only sign of a successful export.
        QImageReader lettore(cartella_.filePath(c.scritto));
        EXPECT_EQ(lettore.format(), "jpeg") << c.scritto;
        EXPECT_EQ(lettore.size(), QSize(32, 16)) << c.scritto;
    }
    // The extension is part of the name written from the start: no file remains under the bare
    // name.
    EXPECT_FALSE(QFile::exists(cartella_.filePath("copia")));

    risposte().push(Dlg::No);
    frame_->actEliminaImmagine->trigger();
    EXPECT_EQ(immagini(), 1);
    risposte().push(Dlg::Si);
    frame_->actEliminaImmagine->trigger();
    EXPECT_EQ(messaggi(), (QStringList{pa::DomandaEliminaImmagine, pa::DomandaEliminaImmagine}));
    EXPECT_EQ(immagini(), 0);
    // The list in the frame must follow the table, otherwise the deleted picture would still be
    // shown as present.
    EXPECT_TRUE(frame_->Immagini().isEmpty());
}

// Three imports that must fail without leaving a trace: text under a picture's name, a path that
// does not exist, and a name the article already has.
TEST_F(ImmaginiArticoloTest, FileCheNonEUnImmagineNonScriveNulla) {
    QFile testo(cartella_.filePath("nota.jpg"));
    ASSERT_TRUE(testo.open(QIODevice::WriteOnly));
    testo.write("non sono una foto");
    testo.close();
    for (const QString& percorso : {testo.fileName(), cartella_.filePath("manca.jpg")}) {
        risposte().azzera();
        risposte().push(QStringList{percorso});
        frame_->actAggiungiImmagine->trigger();
        ASSERT_EQ(messaggi().size(), 1) << percorso.toStdString();
        EXPECT_TRUE(messaggi().first().startsWith("Errore aggiunta: ")) << messaggi().first().toStdString();
        EXPECT_EQ(immagini(), 0);
    }
    // The same name twice: the second is refused and the first stays whole.
    risposte().azzera();
    // The first import succeeds silently, so the single message expected below belongs to the
    // second.
    risposte().push(QStringList{jpeg("vite.jpg")});
    frame_->actAggiungiImmagine->trigger();
    risposte().push(QStringList{jpeg("vite.jpg")});
    frame_->actAggiungiImmagine->trigger();
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi().first().startsWith("Errore aggiunta: "));
    EXPECT_EQ(immagini(), 1);
    // The refused import must not have emptied the picture already stored under that name.
    EXPECT_FALSE(db().scalarValue("SELECT dati_immagine FROM articoli_immagini").isNull());
    // In PostgreSQL a failed statement blocks the open transaction until it is rolled back. The
    // refused insert must therefore have been undone, or the following commands on this connection
    // would fail as well.
    EXPECT_FALSE(db().transazioneFallita());
}

// ---- preforming ----

using PreformaturaArticoloTest = SatellitiArticoloTest;

TEST_F(PreformaturaArticoloTest, RigheScritteDalSalvataggioConLaDescrizione) {
    apri("VITE", "Attributi E Preformatura");
    TFramePreformaturaArticolo* p = f->framePreformatura;
    ASSERT_TRUE(p->Aperta());
    QStringList scelte;
    // The positions in this list are the same as in the frame's choice table, which is why an
    // index found here can be passed to ScegliArticolo.
    for (int r = 0; r < p->Articoli().rowCount(); ++r) scelte << p->Articoli().at(r, "codice_articolo").asString();
    EXPECT_FALSE(scelte.contains("VITE-OLD"));

    // A row without a preformed article stops the save before anything is written.
    p->FrameNavBarPreformature->nbiAggiungi->trigger();
    EXPECT_TRUE(f->DatiModificati());
    azione("actSalva")->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Attenzione: Inserire il Codice Articolo Preformato"});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_possibili_per_preformatura"), 0);

    // Choosing the article completes row 0: its description is filled in beside the code, and the
    // article open in the form is the one to be preformed.
    p->ScegliArticolo(0, int(scelte.indexOf("VITE-P")));
    EXPECT_EQ(p->Preformature().at(0, "descrizione_articolo").asString(), "Vite preformata");
    EXPECT_EQ(p->Preformature().at(0, "codice_articolo_da_preformare").asString(), "VITE");
    // Clears the message of the refused save, so the check below speaks for the second one alone.
    risposte().azzera();
    azione("actSalva")->trigger();
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_articolo_da_preformare || '>' || codice_articolo_preformato"
                                   " FROM articoli_possibili_per_preformatura"),
              "VITE>VITE-P");

    // Deleted through the bar, gone at the next save.
    p->gridPreformature->impostaRigaCorrente(0);
    risposte().push(Dlg::Si);
    p->FrameNavBarPreformature->nbiElimina->trigger();
    azione("actSalva")->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_possibili_per_preformatura"), 0);
}

}  // namespace etichette_test
