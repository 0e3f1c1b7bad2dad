/*
 * Drives the article window as a user would, by typing, choosing from boxes and triggering
 * actions, then checks the database rows, the window state and the messages shown. The fixture
 * inserts classes, categories, parties and two articles before opening the window, because what it
 * shows is read at that moment. Dialogs are answered from a queue and recorded, so an empty record
 * after a save means that it went through without complaint. Many tests make a save fail first and
 * verify that nothing was written and that the edits are still pending, then correct the input and
 * save again.
 */
#include "core/Dialoghi.h"
#include "core/FrameGestione.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/RegistroFinestre.h"
#include "core/allegati/RegistrazioniAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/Articoli.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameAttributiArticolo.h"
#include "support/DbTest.h"
#include "support/TendinaCombo.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QGroupBox>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// A bill-of-materials frame standing in for the one of production: it records
// the keys its part is written with, and can be made to fail.
class DistintaFinta : public QWidget, public FrameGestione {
public:
    explicit DistintaFinta(QWidget* parent) : QWidget(parent) {}
    void caricaPer(const gestione::ChiaviRecord&) override {}
    // Reporting changes at all times keeps the part relevant to a save without any editing in the
    // frame.
    bool modificato() const override { return true; }
    gestione::ParteSalvataggio parteSalvataggio() override {
        gestione::ParteSalvataggio p;
        p.nome = "TFrameDistintaBase";
        // The lambda captures nothing and uses static members, so it does not depend on this frame
        // staying alive.
        p.scrivi = [](UnitOfWork&, gestione::ChiaviRecord& chiavi) {
            // The keys are recorded before the possible failure, so they can be inspected after a
            // refused save as well.
            chiaviScritte = chiavi;
            // Thrown while the save is in progress, this must undo the parts already written; its
            // text is what the user reads.
            if (fallisci) throw EKvaValidation("Distinta non valida");
        };
        return p;
    }
    static inline bool fallisci = false;
    static inline gestione::ChiaviRecord chiaviScritte;
};

class FinestraArticoliTest : public DbTest {
protected:
    // The data is chosen for contrasts. The code D'AMICO holds an apostrophe, which would break
    // SQL put together without quoting. Class XX is of a type that the class list must leave out,
    // SN produces serial numbers, and the categories VIT and TUB require two attributes and one.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore) VALUES"
            "  ('C1', 'Alfa Srl', true, false), ('D''AMICO', 'D''Amico Spa', true, false),"
            "  ('F1', 'Fornitore Uno', false, true);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_distinta, genera_sn) VALUES ('SN', 'Serializzati', 0, false, true),"
            "  ('AS', 'Assiemi', 2, true, false), ('XX', 'Altro tipo', 5, true, true);"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES"
            "  ('COL', 'Colore'), ('LUN', 'Lunghezza'), ('PES', 'Peso');"
            "INSERT INTO categorie_merceologiche (codice_categoria_articolo, nome_categoria_articolo) VALUES"
            "  ('VIT', 'Viteria'), ('TUB', 'Tubi');"
            "INSERT INTO attributi_x_categorie_articoli (codice_categoria_articolo, codice_attributo, obbligatorio)"
            "  VALUES ('VIT', 'COL', true), ('VIT', 'LUN', true), ('TUB', 'PES', true);");
        // Both articles must exist before the window opens. It starts on ART1, the first of the
        // list, and several tests count on that.
        articolo("ART1", "MP");
        articolo("ART2", "MP");
        registraFinestreAnagrafiche();
        apri();
    }
    void TearDown() override {
        // The window is deleted before the registry is cleared and the database fixture is torn
        // down.
        delete f.data();
        // Static members survive the test, so a failure switched on in one would otherwise spoil
        // the next.
        DistintaFinta::fallisci = false;
        DistintaFinta::chiaviScritte.clear();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Replaces the open window with a new one. Tests call it again after registering a frame or
    // changing rows by SQL, since the window already open was built before that.
    void apri() {
        delete f.data();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // Inserted by SQL, so none of the window's checks or defaults apply. A window that is already
    // open has to reload its list to show the article.
    void articolo(const QString& codice, const QString& classe, bool obsoleto = false,
                  const QVariant& proprietario = {}) {
        db().exec("INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
                  "  magazzino_destinazione, articolo_obsoleto, proprietario_articolo, moltiplicatore_di_misura)"
                  " VALUES (:c, :d, :k, 'AI00', :o, :p, 1)",
                  {{"c", codice}, {"d", "Descrizione " + codice}, {"k", classe}, {"o", obsoleto}, {"p", proprietario}});
    }
    // One movement is enough to lock the code and class of an article and to block its deletion.
    void movimento(const QString& codice) {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento)"
                  " VALUES (:c, 'AI00', 1)",
                  {{"c", codice}});
    }
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    // Searches by the stored code and not by the displayed text. A missing code fails here instead
    // of silently clearing the box with index -1.
    void scegli(QComboBox* c, const QString& codice) {
        const int i = c->findData(codice);
        ASSERT_GE(i, 0) << codice.toStdString();
        c->setCurrentIndex(i);
    }
    void posiziona(const QString& codice) { f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice); }
    // A new article typed in the window, as far as the caller wants it.
    void nuovo(const QString& codice, const QString& classe, const QString& magazzino = "AI00") {
        azione("actNuovo")->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        // Typed key by key so that the edit signals fire as they do for a user; setText() would
        // not emit textEdited.
        QTest::keyClicks(f->editCodiceArticolo, codice);
        QTest::keyClicks(f->editDescrizioneArticolo, "Articolo " + codice);
        scegli(f->comboClasse, classe);
        if (!magazzino.isEmpty()) scegli(f->comboMagazzino, magazzino);
    }
    // The last message shown, or empty.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    int conta(TestoSql sql, const QString& codice) { return db().scalar<int>(sql, {{"c", codice}}); }
    // Completes the loading before reading, so that the result covers the whole list and not just
    // the rows fetched so far. The order is that of the list.
    QStringList listaRegistro() {
        TFrameRegistroSpalla* r = f->FrameRegistroArticoli;
        r->CompletaCaricamento();
        QStringList codici;
        for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
            codici << r->GetQueryRegistro().at(i, "codice_articolo").asString();
        return codici;
    }

    // Guarded, because tests delete and replace the window and TearDown deletes it once more.
    QPointer<TFormArticoli> f;
};

TEST_F(FinestraArticoliTest, PagineEBarraNellOrdineStabilito) {
    EXPECT_EQ(f->windowTitle(), "Articoli: ART1 - Descrizione ART1");
    // Sixteen pages exist at all times; the ones that do not apply are hidden, not removed. Their
    // indexes therefore stay fixed, while the visible ones are gathered separately below.
    ASSERT_EQ(f->tcArticoli->count(), 16);
    EXPECT_EQ(f->tcArticoli->tabText(0), "Informazioni Anagrafiche");
    EXPECT_EQ(f->tcArticoli->tabText(15), "Immagini Articolo");
    QStringList visibili;
    for (int i = 0; i < f->tcArticoli->count(); ++i)
        if (f->tcArticoli->isTabVisible(i)) visibili << f->tcArticoli->tabText(i);
    // Neither the inspection page (not subject to inspection) nor the bill of
    // materials (no frame registered, class without one).
    EXPECT_EQ(visibili, (QStringList{"Informazioni Anagrafiche", "Amministrazione/Vendite", "Amministrazione/Acquisti",
                                     "Costi", "Magazzino", "Impegni Approvvigionamenti", "Attributi E Preformatura",
                                     "Gestione Etichette", "Immagini Articolo"}));
    EXPECT_FALSE(azione("actStampa")->isVisible());
    EXPECT_FALSE(azione("actNuovaRevisione")->isVisible());
    QStringList stampe;
    for (QAction* a : f->menuStampa->actions())
        if (a->isVisible()) stampe << a->text();
    EXPECT_EQ(stampe, (QStringList{"Etichetta Articolo", "Elenco Articoli"}));

    // Page visibility follows the field while it is being edited, before any save.
    f->checkSoggettoAControllo->click();
    EXPECT_TRUE(f->paginaVisibile("Istruzioni di Controllo"));
    EXPECT_TRUE(f->DatiModificati());

    // The attachments page shows once its frame is registered.
    EXPECT_FALSE(f->paginaVisibile("Allegati"));
    registraFrameAllegati();
    // The registered frame appears in a new window, so the old one is replaced before checking.
    apri();
    EXPECT_TRUE(f->frameAllegati);
    EXPECT_TRUE(f->paginaVisibile("Allegati"));
    // The bill-of-materials page holds the revision's own attachments under their caption.
    ASSERT_TRUE(f->frameAllegatiDistinta);
    auto* allegatiDistinta = f->findChild<QGroupBox*>("gbAllegatiDistinta");
    ASSERT_TRUE(allegatiDistinta);
    EXPECT_EQ(allegatiDistinta->title(), "Allegati per Distinta");
    // The title alone would not show where the frame sits, so its place inside the captioned box
    // is checked too.
    EXPECT_TRUE(allegatiDistinta->isAncestorOf(f->frameAllegatiDistinta));
}

// Four characters are the shortest code accepted: ABC is refused and ABCD is saved.
TEST_F(FinestraArticoliTest, CodiceDiTreCaratteriRifiutatoDiQuattroSalvato) {
    nuovo("ABC", "MP");
    azione("actSalva")->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Attenzione: il Codice Articolo deve superare 4 caratteri");
    // The pattern also catches a row stored under a longer variant of the code.
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo LIKE :c", "ABC%"), 0);
    EXPECT_TRUE(f->DatiModificati());

    risposte().azzera();
    // The key is added to the ABC still in the box, which shows that a refused save leaves the
    // input in place for correction.
    QTest::keyClicks(f->editCodiceArticolo, "d");   // typed in capitals
    azione("actSalva")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "ABCD"), 1);
    // The description was typed with the first code and is not derived from it, so it still ends
    // in ABC.
    EXPECT_EQ(f->windowTitle(), "Articoli: ABCD - Articolo ABC");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    TFrameRegistroSpalla* r = f->FrameRegistroArticoli;
    // After the insert the side list must contain the new article and stand on it.
    EXPECT_EQ(r->GetQueryRegistro().at(r->RigaCorrente(), "codice_articolo").asString(), "ABCD");
}

// A refused save followed by a good one must write one article row and two attribute rows, with
// nothing left over or doubled from the first attempt.
TEST_F(FinestraArticoliTest, MagazzinoMancanteQuindiOgniRigaScrittaUnaVolta) {
    nuovo("VITE10", "MP", {});
    scegli(f->comboCategoria, "VIT");
    // The two attributes of VIT exist in memory at this point and reach the table with the save.
    ASSERT_EQ(f->frameAttributi->attributi().rowCount(), 2);
    azione("actSalva")->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserire il Magazzino per l'articolo");
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "VITE10"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM attributi_x_articolo WHERE codice_articolo = :c", "VITE10"), 0);
    EXPECT_TRUE(f->DatiModificati());

    risposte().azzera();
    scegli(f->comboMagazzino, "AI00");
    azione("actSalva")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "VITE10"), 1);
    // Two and not four: the attributes are not added again by the second attempt.
    EXPECT_EQ(conta("SELECT count(*) FROM attributi_x_articolo WHERE codice_articolo = :c", "VITE10"), 2);
    // The defaults of a new article reached the row.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_conto FROM articoli WHERE codice_articolo = 'VITE10'"), "20.01");
    EXPECT_EQ(db().scalar<QString>("SELECT tipo_etichetta_ingresso FROM articoli WHERE codice_articolo = 'VITE10'"),
              "Tipo A");
}

TEST_F(FinestraArticoliTest, CategoriaDiUnNuovoArticoloPortaGliAttributiObbligatori) {
    nuovo("TUBO1", "MP");
    scegli(f->comboCategoria, "VIT");
    // The reference stays bound to the frame's own row set, so the later counts reflect the new
    // category without fetching it again.
    RowSet& attributi = f->frameAttributi->attributi();
    ASSERT_EQ(attributi.rowCount(), 2);
    // A value not yet entered may be null or an empty text, and both are accepted here.
    EXPECT_TRUE(attributi.value(0, "valore").isNull() || attributi.at(0, "valore").asString().isEmpty());
    EXPECT_EQ(f->editDescrizioneCategoria->text(), "Viteria");
    scegli(f->comboCategoria, "TUB");
    // Changing category replaces the proposed attributes: VIT gave two and TUB gives one, not
    // three in total.
    ASSERT_EQ(attributi.rowCount(), 1);
    EXPECT_EQ(attributi.at(0, "codice_attributo").asString(), "PES");

    // On an article already saved the category changes no attribute.
    azione("actAnnulla")->trigger();
    posiziona("ART1");
    ASSERT_EQ(f->codiceArticolo(), "ART1");
    f->tcArticoli->setCurrentWidget(f->pagina("Attributi E Preformatura"));
    scegli(f->comboCategoria, "VIT");
    EXPECT_EQ(f->frameAttributi->attributi().rowCount(), 0);
}

// Class SN has the serial-number flag set, and such an article cannot be saved unless it is
// traceable as well.
TEST_F(FinestraArticoliTest, ClasseSerializzataRichiedeTracciabilita) {
    nuovo("SERIE1", "SN");
    azione("actSalva")->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Articolo Serializzato: Deve essere anche Tracciabile");
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "SERIE1"), 0);
    risposte().azzera();
    f->checkTracciabile->click();
    azione("actSalva")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c AND tracciabile", "SERIE1"), 1);
}

// The class is chosen from a list that shows each class's name and flags;
// the box and the article keep its code.
TEST_F(FinestraArticoliTest, ClasseSceltaDaUnElencoConNomeEFlag) {
    posiziona("ART1");
    QComboBox* c = f->comboClasse;
    const QStringList righe = tendinaCombo::righe(c);
    // At least the header line and the rows of AS and SN.
    ASSERT_GE(righe.size(), 3);
    EXPECT_EQ(righe[0], "Cod. Classe Articolo | Descr. Classe Articolo | Presenta Distinta | Genera Serial Numbers");
    // Each row shows code, name and the two flags: AS has a BOM and no serial numbers, SN the
    // opposite.
    EXPECT_TRUE(righe.contains("AS | Assiemi | ✓ | □")) << righe.join("\n").toStdString();
    EXPECT_TRUE(righe.contains("SN | Serializzati | □ | ✓")) << righe.join("\n").toStdString();
    EXPECT_FALSE(righe.join("\n").contains("XX")) << "a class of another kind";

    // Chosen in the list as a user does: the code goes to the box and the article.
    c->showPopup();
    // The popup must be a tree view, since several columns have to be shown.
    auto* vista = qobject_cast<QTreeView*>(c->view());
    ASSERT_TRUE(vista);
    // The position comes from the code, because the number of classes before AS depends on the
    // data already in the database.
    const int as = c->findData("AS");
    vista->setCurrentIndex(c->model()->index(as, 0));
    // Return confirms the row as a user would, which a plain setCurrentIndex() on the box would
    // not exercise.
    QTest::keyClick(vista, Qt::Key_Return);
    EXPECT_EQ(c->currentText(), "AS");
    EXPECT_EQ(f->Articolo().at(0, "codice_classe_articolo").asString(), "AS");
    EXPECT_EQ(f->editDescrizioneClasse->text(), "Assiemi");
}

TEST_F(FinestraArticoliTest, RevisioneZeroNelSalvataggioOppureNienteDelTutto) {
    // Registered before the window is opened again, because the BOM frame is looked up in the
    // registry while the window is being built.
    registroFinestre().registraFrame("TFrameDistintaBase", [](QWidget* p) { return new DistintaFinta(p); });
    apri();
    // The lambda is called on the spot, which lets the list be const.
    const QStringList parti = [&] {
        QStringList n;
        for (const auto& p : f->Salvataggio().parti()) n << p.nome;
        return n;
    }();
    // The order matters. The article row comes before the parts that refer to it, and
    // "revisione_zero" comes before "distinta" because it provides the BOM id that the latter
    // writes with. The window lists the BOM part as "distinta", not under the name the frame gives
    // it.
    EXPECT_EQ(parti, (QStringList{"blocco", "articolo", "costi", "attributi", "marche", "fornitori",
                                  "prezzi_fornitori", "prezzi_vendita", "revisioni", "preformatura",
                                  "revisione_zero", "distinta", "programmi", "attrezzature", "etichette",
                                  "versione"}));

    nuovo("SEMI1", "SL");
    azione("actSalva")->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    const int id = db().scalar<int>("SELECT id_distinta FROM distinta_base"
                                    " WHERE codice_articolo = 'SEMI1' AND revisione_articolo = 0");
    // The id generated during the save has travelled through the shared keys to the frame's part.
    EXPECT_EQ(DistintaFinta::chiaviScritte.value("id_distinta").toInt(), id);
    EXPECT_EQ(DistintaFinta::chiaviScritte.value("revisione_articolo").toInt(), 0);
    // A revision 0 created with the article gets the same two work categories as one created by
    // the revision command.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM categorie_lavorazioni_x_distinta WHERE id_distinta = :i",
                               {{"i", id}}),
              2);
    EXPECT_TRUE(f->paginaVisibile("Distinta Base"));
    EXPECT_TRUE(f->PanelRevisioneArticolo->isVisibleTo(f));

    // A part after revision 0 fails: neither the article nor its revision stays.
    DistintaFinta::fallisci = true;
    risposte().azzera();
    nuovo("SEMI2", "SL");
    azione("actSalva")->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Distinta non valida");
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "SEMI2"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM distinta_base WHERE codice_articolo = :c", "SEMI2"), 0);
    EXPECT_TRUE(f->DatiModificati());
}

// The class is protected twice: the window blocks the edit, and the save compares with the
// database again. The code is protected in the window and stays editable while there are no
// movements.
TEST_F(FinestraArticoliTest, ClasseBloccataDaUnMovimentoCodiceRinominabileSenza) {
    movimento("ART1");
    // The window already stood on ART1 when the movement was inserted, so the article is read
    // again to pick up the lock.
    posiziona("ART1");
    ASSERT_EQ(f->codiceArticolo(), "ART1");
    EXPECT_TRUE(f->editCodiceArticolo->isReadOnly());
    EXPECT_FALSE(f->CampiProtetti().Motivo("codice_classe_articolo").isEmpty());
    // The user cannot change it: the attempt is refused with the reason.
    QTest::keyClick(f->comboClasse, Qt::Key_Down);
    EXPECT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(Campo(f->comboClasse->currentData()).asString(), "MP");

    // Changed all the same, the save refuses it and names both values.
    risposte().azzera();
    // Written straight into the row set, past the protected box, so that the check made by the
    // save can be reached. The modified flag must then be set by hand, as no edit signal was sent.
    f->Articolo().setValue(0, "codice_classe_articolo", "SL");
    f->ImpostaDatiModificati();
    azione("actSalva")->trigger();
    // The message gives the value in the window first and then the one stored in the database.
    EXPECT_EQ(ultimoMessaggio(), "Non è possibile Modificare il campo Classe Articolo in quanto presenta Movimenti\r\n"
                                 "Valore Corrente: SL Valore nel database: MP");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_classe_articolo FROM articoli WHERE codice_articolo = 'ART1'"), "MP");

    // Without movements the code is free, and a new one renames the article.
    azione("actAnnulla")->trigger();
    risposte().azzera();
    posiziona("ART2");
    ASSERT_EQ(f->codiceArticolo(), "ART2");
    EXPECT_FALSE(f->editCodiceArticolo->isReadOnly());
    // With the text selected, typing replaces the code instead of adding to it.
    f->editCodiceArticolo->selectAll();
    QTest::keyClicks(f->editCodiceArticolo, "ART2B");
    azione("actSalva")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // A rename updates the same article: the old code disappears and no second row is left.
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "ART2"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "ART2B"), 1);
    EXPECT_EQ(f->windowTitle(), "Articoli: ART2B - Descrizione ART2");
}

TEST_F(FinestraArticoliTest, EliminaRifiutataDaiDocumentiConIlPrimoMotivo) {
    // ART2 gets both a job order and a movement. Its message names the movement, which fixes the
    // order in which the checks are made.
    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente) VALUES (1);"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo)"
                    "  VALUES (1, 1, 'ART1');"
                    "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C001', 'ART2');");
    movimento("ART2");
    struct Caso {
        const char* codice;
        const char* messaggio;
    };
    for (auto [codice, messaggio] :
         {Caso{"ART1", "Impossibile Eliminare l'Articolo Selezionato perchè è presente \r\nnegli ordini cliente"},
          Caso{"ART2", "Impossibile Eliminare l'Articolo Selezionato perchè presenta \r\nMovimenti di Magazzino"}}) {
        posiziona(codice);
        ASSERT_EQ(f->codiceArticolo(), codice);
        risposte().azzera();
        // Answers the confirmation; the refusal comes after the user has already said yes.
        risposte().push(Dlg::Si);
        azione("actElimina")->trigger();
        // Two dialogs: the question and then the reason for the refusal.
        ASSERT_EQ(risposte().richieste().size(), 2) << codice;
        EXPECT_EQ(ultimoMessaggio(), messaggio);
        EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
        EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", codice), 1);
    }

    // Without documents the article goes, with its revisions, and the list moves on.
    articolo("ART3", "SL");
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (77, 'ART3', 0)");
    posiziona("ART3");
    risposte().azzera();
    risposte().push(Dlg::Si);
    azione("actElimina")->trigger();
    EXPECT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "ART3"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM distinta_base WHERE codice_articolo = :c", "ART3"), 0);
    EXPECT_FALSE(listaRegistro().contains("ART3"));
    // ART3 was the last in the list, and after its deletion the window goes back to the first
    // article, not to its neighbour ART2.
    EXPECT_EQ(f->codiceArticolo(), "ART1");
}

// Covers optimistic locking: the window remembers the version of the record it has read, and both
// save and delete are refused if the row has changed since then.
TEST_F(FinestraArticoliTest, CopiaSuperataDaUnAltraStazioneRifiutataNelSalvareENellEliminare) {
    db().exec("UPDATE articoli SET prezzo_listino = 10 WHERE codice_articolo = 'ART1'");
    // The window opens after the price is set to 10, so its copy is up to date until the other
    // connection writes 12.
    apri();
    ASSERT_EQ(f->codiceArticolo(), "ART1");
    // Another station raises the list price after this window read the article.
    auto altra = altraConnessione();
    altra->exec("UPDATE articoli SET prezzo_listino = 12 WHERE codice_articolo = 'ART1'");

    QTest::keyClicks(f->editDescrizioneArticolo, " bis");
    azione("actSalva")->trigger();
    // The other station changed the price and this window the description. The refusal comes even
    // though the fields differ, since the check concerns the whole record.
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<QString>("SELECT prezzo_listino::text || ' ' || descrizione_articolo FROM articoli"
                                   " WHERE codice_articolo = 'ART1'"),
              "12 Descrizione ART1");
    EXPECT_TRUE(f->DatiModificati());

    // Annulla drops the edits but keeps the outdated copy, so the delete that follows is refused
    // as well.
    azione("actAnnulla")->trigger();
    risposte().azzera();
    risposte().push(Dlg::Si);
    azione("actElimina")->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "ART1"), 1);

    // Read again, the copy saves; and saves again, its own write not taken for another's.
    posiziona("ART2");
    posiziona("ART1");
    // Two saves in a row: the second succeeds only if the window took over the new version
    // produced by its first.
    for (const char* aggiunta : {" bis", " ter"}) {
        risposte().azzera();
        QTest::keyClicks(f->editDescrizioneArticolo, aggiunta);
        azione("actSalva")->trigger();
        EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    }
    EXPECT_EQ(db().scalar<QString>("SELECT prezzo_listino::text || ' ' || descrizione_articolo FROM articoli"
                                   " WHERE codice_articolo = 'ART1'"),
              "12 Descrizione ART1 bis ter");
}

// The database holds the reciprocal of the number on screen. For 0.08333333 the division gives
// 12.00000048, which must be shown as 12.
TEST_F(FinestraArticoliTest, MoltiplicatoreMostratoComeNMemorizzatoComeUnoSuN) {
    db().exec("UPDATE articoli SET moltiplicatore_di_misura = 0.08333333 WHERE codice_articolo = 'ART2'");
    posiziona("ART2");
    EXPECT_EQ(f->edMoltiplicatoreEdit->text(), "12");

    posiziona("ART1");
    f->edMoltiplicatoreEdit->selectAll();
    QTest::keyClicks(f->edMoltiplicatoreEdit, "12");
    EXPECT_TRUE(f->DatiModificati());
    azione("actSalva")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // The expected value comes from the same conversion function the application offers, so the
    // rounding of 1/12 is not repeated here.
    const Decimal atteso = articoli::moltiplicatoreMemorizzato(Decimal(12));
    EXPECT_EQ(db().scalar<Decimal>("SELECT moltiplicatore_di_misura FROM articoli WHERE codice_articolo = 'ART1'"),
              atteso);

    // 0 is refused with a plain message: nothing written, the window still modified.
    f->edMoltiplicatoreEdit->selectAll();
    QTest::keyClicks(f->edMoltiplicatoreEdit, "0");
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione: Moltiplicatore Unità misura acquisto deve essere > 0");
    EXPECT_EQ(risposte().richieste().last().tipo, -1);
    EXPECT_EQ(db().scalar<Decimal>("SELECT moltiplicatore_di_misura FROM articoli WHERE codice_articolo = 'ART1'"),
              atteso);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));
    EXPECT_EQ(f->tcArticoli->currentIndex(), 0);
}

// Each article covers one case of the filter: OBS1 is obsolete, MAN1 belongs to a class this list
// leaves out, DAM1 and DAM2 share an owner but only DAM1 is obsolete.
TEST_F(FinestraArticoliTest, SelettoriDellElenco) {
    articolo("OBS1", "MP", true);
    articolo("MAN1", "MAN");
    articolo("DAM1", "PR", true, "D'AMICO");
    articolo("DAM2", "PR", false, "D'AMICO");
    // The owners and the list were loaded before these articles were inserted, so both are
    // refreshed.
    f->CaricaProprietari();
    f->ImpostaFiltroRegistro();
    EXPECT_EQ(listaRegistro(), (QStringList{"ART1", "ART2", "DAM2"}));

    f->comboFiltroAvanzato->setCurrentIndex(2);   // TUTTI GLI ARTICOLI
    // MAN1 is still absent: even the widest filter covers obsolete articles but not that class.
    EXPECT_EQ(listaRegistro(), (QStringList{"ART1", "ART2", "DAM1", "DAM2", "OBS1"}));
    TFrameRegistroSpalla* r = f->FrameRegistroArticoli;
    KvaRowSetModel* m = r->GetVistaGriglia()->modello();
    // Rows are found by code, because their position depends on the filter in force.
    const int obsoleto = registroSpalla::trova(r->GetQueryRegistro(), "codice_articolo", "OBS1");
    const int attivo = registroSpalla::trova(r->GetQueryRegistro(), "codice_articolo", "ART1");
    EXPECT_TRUE(
        m->data(m->index(obsoleto, 0), KvaRowSetModel::RuoloStili).toStringList().contains("cxStyleRigaDataScaduta"));
    EXPECT_FALSE(
        m->data(m->index(attivo, 0), KvaRowSetModel::RuoloStili).toStringList().contains("cxStyleRigaDataScaduta"));

    f->comboFiltroAvanzato->setCurrentIndex(1);   // ARTICOLI NON ATTIVI
    // The two filters combine: OBS1 and DAM1 are not active, and the owner leaves DAM1. The
    // apostrophe in the owner's code must pass through the filter unharmed.
    f->comboProprietari->setCurrentIndex(f->comboProprietari->findText("D'AMICO"));
    EXPECT_EQ(listaRegistro(), (QStringList{"DAM1"}));
}

TEST_F(FinestraArticoliTest, ClonaMostraIlTestoDelServerEPosizionaSulNuovo) {
    risposte().push(QVariant());   // the box cancelled: nothing happens
    azione("actClonaArticolo")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().first().titolo, "Clonazione Articolo");
    // The box proposes the code of the current article as a starting point.
    EXPECT_EQ(risposte().richieste().first().valori.value("predefinito").toString(), "ART1");

    risposte().azzera();
    // Two answers are queued: the new code for the input box, then Ok for the message that reports
    // the outcome.
    risposte().push(QString("ART1C"));
    risposte().push(Dlg::Ok);
    azione("actClonaArticolo")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 2);
    const RichiestaDialogo messaggio = risposte().richieste().last();
    EXPECT_EQ(messaggio.tipo, Dlg::TipoInformazione);
    // The wording comes from the server, so the test requires some text without fixing which.
    EXPECT_FALSE(messaggio.testo.isEmpty());
    EXPECT_EQ(conta("SELECT count(*) FROM articoli WHERE codice_articolo = :c", "ART1C"), 1);
    EXPECT_EQ(f->codiceArticolo(), "ART1C");
}

TEST_F(FinestraArticoliTest, ProprietarioTrascinatoDalRegistroClienti) {
    TFrameRegistroSpalla* clienti = f->FrameRegistroClienti;
    clienti->FocalizzaRiga(registroSpalla::trova(clienti->GetQueryRegistro(), "codice_soggetto", "D'AMICO"));
    // The payload of the selected row is handed directly to the drop handler, so no mouse movement
    // has to be simulated. The return value tells whether the drop was accepted.
    EXPECT_TRUE(f->rilascioProprietario(clienti->gridRegistro->payloadSelezione()));
    EXPECT_EQ(f->Articolo().at(0, "proprietario_articolo").asString(), "D'AMICO");
    EXPECT_EQ(f->editDescrizioneProprietario->text(), "D'Amico Spa");
    EXPECT_TRUE(f->DatiModificati());
    // Suppliers are not owners.
    TFrameRegistroSpalla* fornitori = f->FrameRegistroFornitori;
    // The supplier list holds F1, which is not a customer; its payload must be refused.
    fornitori->FocalizzaRiga(0);
    EXPECT_FALSE(f->rilascioProprietario(fornitori->gridRegistro->payloadSelezione()));
}

TEST_F(FinestraArticoliTest, SequenzaDiTastiMostraENascondeMostraMovimenti) {
    md().TestoSequenzaTasti = "KVA12";
    // Keys left over from earlier input could complete or disturb the sequence, so the buffer is
    // emptied first.
    md().UltimiTasti.clear();
    f->btnMostraMovimenti->hide();
    // The leading x does not spoil the sequence: what counts is that the last keys typed are
    // KVA12. Up to the 1 nothing may happen.
    for (const QChar c : QStringLiteral("xKVA1")) f->tastoDigitato(c);
    // isHidden() reports the button's own state, while isVisible() would also be false whenever
    // its page is not the current one.
    EXPECT_TRUE(f->btnMostraMovimenti->isHidden());
    EXPECT_TRUE(risposte().richieste().isEmpty());
    f->tastoDigitato('2');
    EXPECT_FALSE(f->btnMostraMovimenti->isHidden());
    EXPECT_EQ(ultimoMessaggio(), "ok");
    // Typing the sequence again turns the button off, which shows that it works as a toggle.
    for (const QChar c : QStringLiteral("KVA12")) f->tastoDigitato(c);
    EXPECT_TRUE(f->btnMostraMovimenti->isHidden());
    EXPECT_EQ(ultimoMessaggio(), "ko");
}

TEST_F(FinestraArticoliTest, VoceArticoliApreLaFinestra) {
    // The window opened by SetUp is removed first, so that the one checked below is certainly the
    // new one.
    delete f.data();
    QWidget* w = registroFinestre().apri("TFormArticoli", nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), "TFormArticoli");
    EXPECT_TRUE(w->isVisible());
    // Stored in the fixture so that TearDown deletes it.
    f = qobject_cast<TFormArticoli*>(w);
    EXPECT_EQ(f->codiceArticolo(), "ART1");
}

}  // namespace
