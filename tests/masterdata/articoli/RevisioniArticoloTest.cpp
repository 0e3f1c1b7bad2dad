/*
 * Exercises bill-of-materials revisions at two levels: the functions that create, delete and
 * import them, and the windows that call those functions. The base fixture fills a test database
 * with articles, and its helpers add phases, components and order lines by plain SQL. Tests then
 * call the code and read the tables back through the same connection. The window tests open the
 * article window through the window registry, trigger its actions by object name and take dialog
 * answers from a queue. Answers have to be pushed before the action that asks, because they are
 * consumed in order. The queue, the registry and the scripted chooser are shared state, which the
 * window fixture resets in its TearDown.
 */
#include "production/RegistrazioniProduzione.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/Articoli.h"
#include "masterdata/articoli/RevisioniArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFormControlloRevisione.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace revisioni_test {

namespace Dlg = KvaMessageDialog;

// The where-used windows left open (each frees the windows it opened).
void chiudiControlli() {
    // The windows are gathered before the first delete because one deletion can destroy others. A
    // QPointer turns null when its widget dies, so a window already freed by its opener is not
    // deleted twice.
    QList<QPointer<QWidget>> aperte;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFormControlloRevisione*>(w)) aperte << w;
    // Deleting a null pointer does nothing, so entries that were cleared meanwhile need no test.
    for (const QPointer<QWidget>& w : aperte) delete w.data();
}

// Articles with bills of materials, their revisions and rows.
class RevisioniTest : public DbTest {
protected:
    // PADRE and ALTRO serve as assemblies, VITE, DADO and ROND as components. No revision exists
    // at this point, so the first one a test creates for an article is number 0. LUN goes into
    // both attribute tables so that a component row can carry a value for it.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_unita_misura, magazzino_destinazione) VALUES"
            "  ('PADRE', 'Assieme', 'SL', 'PZ', 'AI00'), ('ALTRO', 'Altro assieme', 'SL', 'PZ', 'AI00'),"
            "  ('VITE', 'Vite M6', 'MP', 'PZ', 'AI00'), ('DADO', 'Dado M6', 'MP', 'PZ', 'AI00'),"
            "  ('ROND', 'Rondella', 'MP', 'PZ', 'AI00');"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('LUN', 'Lunghezza');"
            "INSERT INTO attributi_articoli_distinta_base (codice_attributo) VALUES ('LUN');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Alfa', true);");
    }
    // A revision created as the window does, committed.
    int revisione(const QString& codice) {
        // Returns the id of the BOM, not the revision number. Repeated calls for one article give
        // 0, 1, 2, and each new revision starts as a copy of the newest one, so the order of calls
        // and inserts in a test matters.
        return revisioni::NuovaRevisioneArticolo(db(), codice, "AI00").idDistinta;
    }
    // The instruction text is the same for each phase added here. The copy test looks for it
    // literally, so changing it means changing that query too.
    void fase(int id, int fase, const QString& descrizione) {
        db().exec("INSERT INTO attivita_x_distinta_base (id_distinta, fase, descrizione_fase, istruzioni_fase)"
                  " VALUES (:id, :fase, :d, 'Serrare a fondo')",
                  {{"id", id}, {"fase", fase}, {"d", descrizione}});
    }
    // The quantity is passed as text and cast by the server, so it never goes through a
    // floating-point value. The last argument is the revision of the component, not that of the
    // BOM that holds it; the where-used tests depend on that difference.
    void componente(int id, int fase, const QString& articolo, const QString& quantita, int revisione = -1) {
        db().exec("INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita,"
                  " revisione_articolo) VALUES (:id, :fase, :a, CAST(:q AS numeric), :r)",
                  {{"id", id}, {"fase", fase}, {"a", articolo}, {"q", quantita}, {"r", revisione}});
    }
    int conta(const TestoSql& sql, int id) { return db().scalar<int>(sql, {{"id", id}}); }
    // Flattens the component rows into one string such as "10:DADO=2;10:VITE=2". The ORDER BY
    // inside the aggregate makes the text independent of the insertion order, so tests can compare
    // it directly.
    QString componenti(int id) {
        return db().scalar<QString>("SELECT string_agg(fase || ':' || codice_articolo || '=' || quantita, ';'"
                                    " ORDER BY fase, codice_articolo) FROM articoli_x_distinta_base"
                                    " WHERE id_distinta = :id",
                                    {{"id", id}});
    }
    // Tests read a result of 0 as "no such revision" and one above 0 as an existing BOM.
    int idRevisione(const QString& codice, int revisione) {
        return db().scalar<int>("SELECT id_distinta FROM distinta_base WHERE codice_articolo = :c"
                                " AND revisione_articolo = :r",
                                {{"c", codice}, {"r", revisione}});
    }
    // Adds a line for the given article revision to order 5. State 0 is an open line and 1 a
    // closed one.
    void rigaOrdine(const QString& codice, int revisione, int stato) {
        // The order header is shared by the lines, so a second call must not fail on the existing
        // key.
        db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (5, 'C1')"
                  " ON CONFLICT DO NOTHING");
        // The line number is the row count of the table plus one: the first call gives 1, the
        // second 2. This stays unique as long as no line is deleted between two calls.
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo,"
                  " revisione_articolo, descrizione_riga, quantita, stato_riga)"
                  " VALUES (5, (SELECT count(*) + 1 FROM ordini_clienti_righe), :c, :r, 'Riga', 3, :s)",
                  {{"c", codice}, {"r", revisione}, {"s", stato}});
    }
};

// Gives revision 0 one row in each linked table, so that a table forgotten by the copy shows up as
// a wrong count in revision 1.
TEST_F(RevisioniTest, NuovaRevisioneCopiaLaPiuRecenteConISuoiLegami) {
    const revisioni::RevisioneCreata zero = revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    EXPECT_EQ(zero.revisione, 0);
    EXPECT_TRUE(zero.categorieCreate);
    // The function commits its own work, so the caller must not find a transaction still open.
    EXPECT_FALSE(db().inTransaction());
    fase(zero.idDistinta, 10, "Montaggio");
    componente(zero.idDistinta, 10, "VITE", "4");
    db().exec("INSERT INTO articoli_x_distinta_base_alternativi (id_distinta, fase, codice_articolo,"
              " codice_articolo_alternativo, quantita_articolo_alternativo) VALUES (:id, 10, 'VITE', 'ROND', 2)",
              {{"id", zero.idDistinta}});
    db().exec("INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
              " codice_attributo, valore_attributo) VALUES (:id, 10, 'VITE', 'LUN', '30')",
              {{"id", zero.idDistinta}});
    // A value set by hand on one category tells a real copy from a newly generated set, whose
    // times would not add up to 12.
    db().exec("UPDATE categorie_lavorazioni_x_distinta SET tempo_standard = 12"
              " WHERE id_distinta = :id AND tipologia_lavorazione = 0",
              {{"id", zero.idDistinta}});

    const revisioni::RevisioneCreata uno = revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    // The later checks are meaningless on the wrong revision, so the test stops here if the number
    // is not 1.
    ASSERT_EQ(uno.revisione, 1);
    EXPECT_EQ(componenti(uno.idDistinta), "10:VITE=4");
    EXPECT_EQ(conta("SELECT count(*) FROM attivita_x_distinta_base WHERE id_distinta = :id"
                    " AND descrizione_fase = 'Montaggio' AND istruzioni_fase = 'Serrare a fondo'",
                    uno.idDistinta),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_distinta_base_alternativi WHERE id_distinta = :id",
                    uno.idDistinta),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM attributi_articoli_distinta_base_valori WHERE id_distinta = :id",
                    uno.idDistinta),
              1);
    // Two category rows are summed: the 12 set on type 0 and nothing from the other.
    EXPECT_EQ(conta("SELECT sum(tempo_standard) FROM categorie_lavorazioni_x_distinta WHERE id_distinta = :id",
                    uno.idDistinta),
              12);
    // Two rows and not four: the standard categories are not added on top of the copied ones.
    EXPECT_EQ(conta("SELECT count(*) FROM categorie_lavorazioni_x_distinta WHERE id_distinta = :id",
                    uno.idDistinta),
              2);

    // Revision 2 copies revision 1, the newest, not revision 0.
    componente(uno.idDistinta, 10, "DADO", "4");
    const revisioni::RevisioneCreata due = revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    EXPECT_EQ(due.revisione, 2);
    EXPECT_EQ(componenti(due.idDistinta), "10:DADO=4;10:VITE=4");
    // DADO was added to revision 1 after the copy, so revision 0 must still hold VITE alone. The
    // revisions share no rows.
    EXPECT_EQ(componenti(zero.idDistinta), "10:VITE=4");
}

// Creating the work categories is allowed to fail without losing the revision; the result reports
// it through categorieCreate.
TEST_F(RevisioniTest, CategorieCheFallisconoNonFermanoLaRevisione) {
    // The constraint makes the insertion of the default category rows fail on the server, since
    // their standard time is not above zero.
    db().exec("ALTER TABLE categorie_lavorazioni_x_distinta ADD CONSTRAINT ck_prova CHECK (tempo_standard > 0)");
    const revisioni::RevisioneCreata r = revisioni::NuovaRevisioneArticolo(db(), "PADRE", "AI00");
    EXPECT_FALSE(r.categorieCreate);
    // The revision was committed under the returned id in spite of the failed step.
    EXPECT_EQ(idRevisione("PADRE", 0), r.idDistinta);
    EXPECT_EQ(conta("SELECT count(*) FROM categorie_lavorazioni_x_distinta WHERE id_distinta = :id", r.idDistinta),
              0);

    // The same number again (another session was faster) fails cleanly and leaves nothing.
    try {
        // The unit of work lives inside the try block, so the exception destroys it without a
        // commit and its transaction is rolled back before the count below is read.
        UnitOfWork uow(db());
        articoli::creaRevisione(uow, "PADRE", 0, "AI00");
        FAIL() << "revisione doppia accettata";
    } catch (const EDatabaseError& e) {
        // 23505 is PostgreSQL's code for a unique violation, which shows that the refusal comes
        // from the table's key.
        EXPECT_EQ(e.sqlState(), "23505");
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM distinta_base WHERE codice_articolo = 'PADRE'"), 1);
}

// Covers the checks made before a deletion and then the deletion itself. With revisions 0, 1 and 2
// in place, 2 is the one that may go, provided it has no stock movements.
TEST_F(RevisioniTest, SiEliminaSoloLUltimaRevisioneNonMovimentata) {
    for (int i = 0; i < 3; ++i) revisione("PADRE");
    const int id2 = idRevisione("PADRE", 2);
    fase(id2, 10, "Montaggio");
    componente(id2, 10, "VITE", "1");
    struct Caso {
        const char* selezionata;
        QString atteso;
    };
    // The selected revision is passed as the text shown in the combo box. An empty reason means
    // that deletion is allowed: "1" and "0" are refused because 2 is newer, while "2" gives an
    // empty string.
    for (const Caso& c : {Caso{"1", revisioni::TestoSoloUltima}, Caso{"0", revisioni::TestoSoloUltima},
                          Caso{"2", QString()}})
        EXPECT_EQ(revisioni::motivoNonEliminabile(db(), "PADRE", c.selezionata), c.atteso) << c.selezionata;
    // ALTRO has no revisions at all, so "0" cannot be its last one and gets the same refusal.
    EXPECT_EQ(revisioni::motivoNonEliminabile(db(), "ALTRO", "0"), revisioni::TestoSoloUltima);

    // Job orders are looked up by a separate function and do not appear among the reasons for
    // refusal. The window turns them into a question to the user instead.
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo) VALUES ('C1', 'PADRE', 2)");
    EXPECT_TRUE(revisioni::revisioneConCommesse(db(), "PADRE", 2));
    EXPECT_FALSE(revisioni::revisioneConCommesse(db(), "PADRE", 1));
    db().exec("DELETE FROM commesse");

    // A single movement of revision 2 is enough to block it, although it is the last one.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
              " quantita_movimento) VALUES ('PADRE', 2, 'AI00', 1)");
    EXPECT_EQ(revisioni::motivoNonEliminabile(db(), "PADRE", "2"),
              "Operazione Annullata: l'articolo a revisione 2 è già stato movimentato");
    db().exec("DELETE FROM movimenti_magazzino");

    {
        // The deletion runs in the caller's transaction and the caller commits. The braces end
        // this unit of work before another is opened on the same connection further down.
        UnitOfWork uow(db());
        revisioni::eliminaRevisione(uow, id2);
        uow.commit();
    }
    // Phases and components must go with the revision; rows left behind would point to a BOM that
    // no longer exists.
    EXPECT_EQ(conta("SELECT count(*) FROM attivita_x_distinta_base WHERE id_distinta = :id", id2), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_distinta_base WHERE id_distinta = :id", id2), 0);
    EXPECT_EQ(revisioni::ultimaRevisione(db(), "PADRE").revisione, 1);
    // Deleted meanwhile by someone else: nothing to delete is an error, not a success.
    UnitOfWork uow(db());
    EXPECT_THROW(revisioni::eliminaRevisione(uow, id2), ERecordModificato);
}

// The last argument of importaDistinta selects between creating the target revision (true) and
// replacing the contents of an existing one (false). In both cases the id of the target BOM comes
// back.
TEST_F(RevisioniTest, ImportCreaLaPrimaRevisioneOSostituisceLaDistinta) {
    const int sorgente = revisione("ALTRO");
    fase(sorgente, 10, "Taglio");
    componente(sorgente, 10, "VITE", "2");
    componente(sorgente, 10, "DADO", "2");
    // Without stock movements or job orders on the revision there is nothing to warn about.
    EXPECT_TRUE(revisioni::avvisiImportazione(db(), sorgente).isEmpty());

    int creata = 0;
    {
        UnitOfWork uow(db());
        creata = revisioni::importaDistinta(uow, "PADRE", 0, sorgente, true);
        uow.commit();
    }
    EXPECT_EQ(idRevisione("PADRE", 0), creata);
    EXPECT_EQ(componenti(creata), "10:DADO=2;10:VITE=2");
    // The import call names no warehouse, yet the new revision must have one.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_magazzino FROM distinta_base WHERE id_distinta = :id",
                                   {{"id", creata}}),
              "AI00");

    // Into an existing revision: what it held is replaced.
    fase(creata, 20, "Collaudo");
    componente(creata, 20, "ROND", "9");
    db().exec("DELETE FROM articoli_x_distinta_base WHERE id_distinta = :id AND codice_articolo = 'DADO'",
              {{"id", sorgente}});
    {
        UnitOfWork uow(db());
        // The id must stay the same, since other rows may refer to the BOM by it.
        EXPECT_EQ(revisioni::importaDistinta(uow, "PADRE", 0, sorgente, false), creata);
        uow.commit();
    }
    EXPECT_EQ(componenti(creata), "10:VITE=2");
    EXPECT_EQ(conta("SELECT count(*) FROM attivita_x_distinta_base WHERE id_distinta = :id", creata), 1);

    // Refusals: the BOM onto itself, a source that does not exist, a revision that does not exist.
    for (auto [revisione, id, nuova] : {std::tuple{0, creata, false}, {0, 999, false}, {5, sorgente, false}}) {
        UnitOfWork uow(db());
        EXPECT_THROW(revisioni::importaDistinta(uow, "PADRE", revisione, id, nuova), EDatabaseError);
    }
    // The refused imports must not have emptied the target before failing.
    EXPECT_EQ(componenti(creata), "10:VITE=2");

    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
              " quantita_movimento) VALUES ('PADRE', 0, 'AI00', 1)");
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo) VALUES ('C1', 'PADRE', 0)");
    // One warning comes from the movement and one from the job order, both recorded for PADRE
    // revision 0, the revision this BOM id belongs to.
    EXPECT_EQ(revisioni::avvisiImportazione(db(), creata).size(), 2);
}

// ---- The where-used window ------------------------------------------------------------------------

class ControlloRevisioneTest : public RevisioniTest {
protected:
    // The windows have no parent that would free them, so they are deleted here, before the
    // database fixture goes away.
    void TearDown() override {
        chiudiControlli();
        RevisioniTest::TearDown();
    }
    // Hidden windows are counted too, because topLevelWidgets() lists them. A result of 0
    // therefore means that no window was left behind, not merely that none is on screen.
    static int finestreAperte() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormControlloRevisione*>(w)) ++n;
        return n;
    }
};

// The last argument of ControllaRevisione decides what happens when nothing uses the revision:
// true returns null, false shows the window with empty lists.
TEST_F(ControlloRevisioneTest, SoloSeUsataNonLasciaFinestreSenzaUsiAperti) {
    revisione("VITE");
    // Only a closed order line asks for it: it counts for nothing.
    rigaOrdine("VITE", 0, 1);
    EXPECT_EQ(ControlloRevisioniContenute::ControllaRevisione("VITE", 0, true), nullptr);
    EXPECT_EQ(finestreAperte(), 0);

    // From the BOM page the window shows all the same, with both lists empty.
    QPointer<TFormControlloRevisione> vuota = ControlloRevisioniContenute::ControllaRevisione("VITE", 0, false);
    ASSERT_TRUE(vuota);
    EXPECT_TRUE(vuota->isVisible());
    EXPECT_EQ(vuota->windowTitle(), "Controllo per VITE Rev. 0");
    EXPECT_TRUE(vuota->Distinte().isEmpty());
    EXPECT_TRUE(vuota->Ordini().isEmpty());
    vuota->close();
    // Closing merely schedules the deletion. No event loop runs in the test, so the deferred
    // deletes are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(vuota);

    // An open line, or a BOM of another article, is enough.
    rigaOrdine("VITE", 0, 0);
    auto* f = ControlloRevisioniContenute::ControllaRevisione("VITE", 0, true);
    ASSERT_TRUE(f);
    // VITE revision 0 now has two order lines, one closed and one open, and just the open one is
    // listed.
    EXPECT_EQ(f->Ordini().rowCount(), 1);
    EXPECT_EQ(f->Ordini().at(0, "nome_soggetto").asString(), "Alfa");
    // PADRE uses VITE at revision 1. The question is about revision 0, so the BOM list stays
    // empty.
    componente(revisione("PADRE"), 10, "VITE", "3", 1);
    EXPECT_EQ(ControlloRevisioniContenute::ControllaRevisione("VITE", 0, false)->Distinte().rowCount(), 0);
    // With the order lines gone, the BOM row added next is the single reason for the window to
    // appear.
    db().exec("DELETE FROM ordini_clienti_righe");
    componente(idRevisione("PADRE", 0), 10, "VITE", "2", 0);
    auto* g = ControlloRevisioniContenute::ControllaRevisione("VITE", 0, true);
    ASSERT_TRUE(g);
    // PADRE now holds VITE twice, at revisions 1 and 0, and the row for revision 0 is the one that
    // counts.
    ASSERT_EQ(g->Distinte().rowCount(), 1);
    EXPECT_EQ(g->Distinte().at(0, "codice_articolo_padre").asString(), "PADRE");
}

// ---- The article window ---------------------------------------------------------------------------

// The chooser of the BOM to import, scripted: it answers with the BOM id it is given.
class SceltaDistintaFinta : public QDialog {
public:
    using QDialog::QDialog;
    // Replaces the modal loop, so the test does not block waiting for a user. The target is
    // recorded as "article/revision", for example "PADRE/-1" when the article has no revision yet.
    int exec() override {
        ricevute << property(revisioni::ProprietaCodiceDestinazione).toString() + "/" +
                        property(revisioni::ProprietaRevisioneDestinazione).toString();
        // An id of zero or less plays the user who leaves without choosing.
        if (idScelto <= 0) return QDialog::Rejected;
        // The id must be set before returning, because the caller can read it once exec() has
        // ended.
        setProperty(revisioni::ProprietaIdDistintaScelta, idScelto);
        return QDialog::Accepted;
    }
    // These members are static because the window creates the dialog through the registered
    // factory and the test never holds the instance. Their values outlive a test, hence the reset
    // in TearDown.
    static inline int idScelto = 0;
    static inline QStringList ricevute;
};

// Adds the real article window to the database fixture. Master data and production windows are
// both registered because the BOM page and its tools are found through the registry.
class RevisioniFinestraTest : public RevisioniTest {
protected:
    void SetUp() override {
        RevisioniTest::SetUp();
        registraFinestreAnagrafiche();
        registraFinestreProduzione();
    }
    // The article window goes first, while the registry and the database it relies on are still in
    // place.
    void TearDown() override {
        delete f.data();
        chiudiControlli();
        SceltaDistintaFinta::idScelto = 0;
        SceltaDistintaFinta::ricevute.clear();
        registroFinestre().azzera();
        RevisioniTest::TearDown();
    }
    // Opens a new window on the given article and page, deleting the previous one first. The
    // ASSERTs here leave just this helper, not the calling test, which would go on with whatever
    // window it has.
    void apri(const QString& codice, const QString& pagina = "Distinta Base") {
        delete f.data();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", codice);
        ASSERT_EQ(f->codiceArticolo(), codice);
        f->tcArticoli->setCurrentWidget(f->pagina(pagina));
        // Dialog requests recorded while opening are dropped, so tests see those caused by their
        // own actions.
        risposte().azzera();
    }
    // Looks the action up by object name. An unknown name gives null, so renaming an action in the
    // window breaks the tests that trigger it.
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste()) t << r.testo;
        return t;
    }
    QWidget* frame() { return f->frameDistintaBase; }
    // "fase:codice" of every node, depth first.
    QStringList nodiAlbero() {
        auto* albero = frame()->findChild<QTreeView*>("tlDistintaBase");
        QStringList n;
        // The visitor is a std::function because the lambda has to call itself by name. It starts
        // from an invalid index, which in Qt models stands for the invisible root.
        std::function<void(const QModelIndex&)> visita = [&](const QModelIndex& p) {
            for (int i = 0; i < albero->model()->rowCount(p); ++i) {
                const QModelIndex c = albero->model()->index(i, 0, p);
                n << c.data().toString() + ":" + c.siblingAtColumn(1).data().toString();
                visita(c);
            }
        };
        visita({});
        return n;
    }

    // The guarded pointer becomes null if the window is destroyed elsewhere, so the delete in
    // apri() and TearDown stays harmless.
    QPointer<TFormArticoli> f;
};

// Revision 0 is empty and revision 1 holds VITE, so the contents of the new revision show which
// one was copied, whatever the combo box has selected.
TEST_F(RevisioniFinestraTest, NuovaRevisioneCopiaLUltimaAncheConLaZeroSelezionata) {
    const int id0 = revisione("PADRE");
    componente(revisione("PADRE"), 10, "VITE", "3");
    fase(idRevisione("PADRE", 1), 10, "Montaggio");
    // Revision 1 is in another article's BOM: the window says so after the copy.
    componente(revisione("ALTRO"), 10, "PADRE", "1", 1);
    apri("PADRE");
    // The label shows the highest revision number, not how many there are: two revisions give "di
    // 1".
    EXPECT_EQ(f->labelDiRevisione->text(), "di 1");
    EXPECT_EQ(azione("actNuovaRevisione")->text(), "Nuova Revisione");
    EXPECT_TRUE(azione("actNuovaRevisione")->isVisible());
    // The combo box lists the newest revision first, so index 1 of {1, 0} is revision 0.
    f->comboRevisioni->setCurrentIndex(1);
    ASSERT_EQ(f->editIdDistinta->text().toInt(), id0);

    azione("actNuovaRevisione")->trigger();
    // No answer was queued, and the confirmation goes through by default.
    EXPECT_EQ(messaggi(), QStringList{revisioni::TestoConfermaNuova});
    const int id2 = idRevisione("PADRE", 2);
    ASSERT_GT(id2, 0);
    EXPECT_EQ(componenti(id2), "10:VITE=3");
    EXPECT_EQ(f->labelDiRevisione->text(), "di 2");
    EXPECT_EQ(f->comboRevisioni->currentText(), "2");
    EXPECT_EQ(f->editIdDistinta->text().toInt(), id2);
    EXPECT_EQ(nodiAlbero(), (QStringList{":PADRE", "10:", "10:VITE"}));
    int controlli = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TFormControlloRevisione*>(w)) {
            ++controlli;
            // The where-used window concerns revision 1, the one that was copied and that ALTRO
            // still uses, not the new revision 2.
            EXPECT_EQ(c->windowTitle(), "Controllo per PADRE Rev. 1");
        }
    EXPECT_EQ(controlli, 1);

    // "No" creates nothing.
    risposte().push(Dlg::No);
    azione("actNuovaRevisione")->trigger();
    EXPECT_EQ(idRevisione("PADRE", 3), 0);
}

// With no revision the same action carries another caption and creates revision 0. A failure on
// the categories adds a second message but does not undo the revision.
TEST_F(RevisioniFinestraTest, CreaDistintaSuArticoloSenzaRevisioniECategorieInErrore) {
    db().exec("ALTER TABLE categorie_lavorazioni_x_distinta ADD CONSTRAINT ck_prova CHECK (tempo_standard > 0)");
    apri("PADRE");
    EXPECT_EQ(azione("actNuovaRevisione")->text(), "Crea Distinta");
    EXPECT_TRUE(f->labelDiRevisione->text().isEmpty());
    azione("actNuovaRevisione")->trigger();
    EXPECT_EQ(messaggi(), (QStringList{revisioni::TestoConfermaNuova, revisioni::TestoErroreCategorie}));
    EXPECT_GT(idRevisione("PADRE", 0), 0);
    EXPECT_EQ(f->labelDiRevisione->text(), "di 0");
    EXPECT_EQ(azione("actNuovaRevisione")->text(), "Nuova Revisione");
    EXPECT_TRUE(f->paginaVisibile("Distinta Base"));
}

TEST_F(RevisioniFinestraTest, EliminaSoloLUltimaEPoiMostraLaPrecedente) {
    for (int i = 0; i < 3; ++i) revisione("PADRE");
    apri("PADRE");
    // The list reads 2, 1, 0, so index 1 selects revision 1, which is not the last.
    f->comboRevisioni->setCurrentIndex(1);
    ASSERT_EQ(f->comboRevisioni->currentText(), "1");
    f->btnEliminaRevisione->click();
    EXPECT_EQ(ultimoMessaggio(), revisioni::TestoSoloUltima);
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    EXPECT_GT(idRevisione("PADRE", 1), 0);

    // Job orders of the revision: the user is asked, and No keeps it.
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo) VALUES ('C1', 'PADRE', 2)");
    f->comboRevisioni->setCurrentIndex(0);
    risposte().azzera();
    // Two questions follow one another, so two answers are queued: yes to the deletion, then no to
    // the one about job orders.
    risposte().push(Dlg::Si);
    risposte().push(Dlg::No);
    f->btnEliminaRevisione->click();
    EXPECT_EQ(ultimoMessaggio(), revisioni::testoCommesseRevisione(2));
    EXPECT_GT(idRevisione("PADRE", 2), 0);

    db().exec("DELETE FROM commesse");
    risposte().azzera();
    f->btnEliminaRevisione->click();
    // Without job orders the second question is skipped: one confirmation, then the notice of
    // success.
    EXPECT_EQ(messaggi(), (QStringList{revisioni::TestoConfermaEliminazione, revisioni::TestoRevisioneEliminata}));
    EXPECT_EQ(idRevisione("PADRE", 2), 0);
    EXPECT_EQ(f->comboRevisioni->currentText(), "1");
    EXPECT_EQ(f->labelDiRevisione->text(), "di 1");
    EXPECT_EQ(f->editIdDistinta->text().toInt(), idRevisione("PADRE", 1));
}

TEST_F(RevisioniFinestraTest, ImportSoloConLaSceltaRegistrataEPrimaRevisioneCreata) {
    const int sorgente = revisione("ALTRO");
    fase(sorgente, 10, "Taglio");
    componente(sorgente, 10, "DADO", "5");
    // Taken out of the registry before the window opens, because the import action is offered only
    // when a chooser can be found.
    registroFinestre().rimuovi("TFormImportDistinta");
    apri("PADRE");
    EXPECT_FALSE(azione("actImportaDistintaBase")->isVisible());

    registroFinestre().registraFinestra("TFormImportDistinta",
                                        [](QWidget* owner) { return new SceltaDistintaFinta(owner); });
    apri("PADRE");
    ASSERT_TRUE(azione("actImportaDistintaBase")->isVisible());
    // "Esci" of the chooser: nothing happens.
    azione("actImportaDistintaBase")->trigger();
    // -1 tells the chooser that the target article has no revision yet.
    EXPECT_EQ(SceltaDistintaFinta::ricevute, QStringList{"PADRE/-1"});
    EXPECT_TRUE(messaggi().isEmpty());
    EXPECT_EQ(idRevisione("PADRE", 0), 0);

    SceltaDistintaFinta::idScelto = sorgente;
    azione("actImportaDistintaBase")->trigger();
    // No confirmation here, since there is no BOM to overwrite. The second import below does ask
    // first, because revision 0 then exists.
    EXPECT_EQ(messaggi(), QStringList{revisioni::TestoImportEffettuato});
    const int creata = idRevisione("PADRE", 0);
    ASSERT_GT(creata, 0);
    EXPECT_EQ(componenti(creata), "10:DADO=5");
    EXPECT_EQ(f->labelDiRevisione->text(), "di 0");
    EXPECT_EQ(nodiAlbero(), (QStringList{":PADRE", "10:", "10:DADO"}));

    // Onto its own BOM the server refuses: a plain message, nothing changed.
    SceltaDistintaFinta::idScelto = creata;
    risposte().azzera();
    azione("actImportaDistintaBase")->trigger();
    ASSERT_EQ(messaggi().size(), 2);
    EXPECT_EQ(messaggi().first(), revisioni::TestoConfermaImportazione);
    EXPECT_TRUE(messaggi().last().startsWith("Errore import:")) << messaggi().last().toStdString();
    EXPECT_EQ(componenti(creata), "10:DADO=5");
    // The refused import must not leave its transaction open, or later work on this connection
    // would run inside it.
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(RevisioniFinestraTest, VisualizzazioniDellAlberoECampiDellaRevisioneSalvati) {
    const int id = revisione("PADRE");
    fase(id, 10, "Montaggio");
    componente(id, 10, "VITE", "3");
    apri("PADRE");
    auto* albero = frame()->findChild<QTreeView*>("tlDistintaBase");
    ASSERT_TRUE(albero);
    // The root index is fetched anew on each call, and fase10 is read again after a mode change,
    // because a QModelIndex must not be kept once the model is rebuilt.
    auto radice = [albero] { return albero->model()->index(0, 0); };
    QModelIndex fase10 = albero->model()->index(0, 0, radice());
    // The first display mode opens the phases; the second folds them under an open root; the third
    // opens them again but makes the frame read-only.
    EXPECT_TRUE(albero->isExpanded(fase10));
    EXPECT_FALSE(frame()->property("IsReadOnly").toBool());

    f->comboVisualizzazione->setCurrentIndex(1);   // "Ciclo di Lavoro"
    fase10 = albero->model()->index(0, 0, radice());
    EXPECT_TRUE(albero->isExpanded(radice()));
    EXPECT_FALSE(albero->isExpanded(fase10));
    f->comboVisualizzazione->setCurrentIndex(2);   // "Esploso"
    EXPECT_TRUE(frame()->property("IsReadOnly").toBool());
    EXPECT_TRUE(albero->isExpanded(albero->model()->index(0, 0, radice())));
    f->comboVisualizzazione->setCurrentIndex(0);
    EXPECT_FALSE(frame()->property("IsReadOnly").toBool());
    EXPECT_TRUE(risposte().richieste().isEmpty());

    // The revision's own fields are saved with the article, in the part "revisioni".
    auto* codiceRev = f->findChild<QLineEdit*>("editCodiceRevisione");
    QTest::keyClicks(codiceRev, "B");
    EXPECT_TRUE(f->DatiModificati());
    // With unsaved changes a new display mode asks first; Annulla keeps the mode.
    risposte().push(Dlg::Annulla);
    f->comboVisualizzazione->setCurrentIndex(1);
    EXPECT_EQ(f->comboVisualizzazione->currentIndex(), 0);
    azione("actSalva")->trigger();
    // The one recorded message is the question raised by the mode change. The save itself adds
    // none.
    EXPECT_EQ(messaggi(), QStringList{"Salvare le modifiche effettuate?"});
    EXPECT_EQ(db().scalar<QString>("SELECT codice_revisione FROM distinta_base WHERE id_distinta = :id",
                                   {{"id", id}}),
              "B");
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(RevisioniFinestraTest, NuovaRevisioneRiportaLaVisualizzazioneAlPrimoLivello) {
    const int id = revisione("PADRE");
    fase(id, 10, "Montaggio");
    componente(id, 10, "VITE", "3");
    apri("PADRE");
    // Starts from the read-only mode, since a new revision left in that mode could not be edited.
    f->comboVisualizzazione->setCurrentIndex(2);   // "Esploso": read only
    ASSERT_TRUE(frame()->property("IsReadOnly").toBool());

    azione("actNuovaRevisione")->trigger();
    ASSERT_EQ(f->comboRevisioni->currentText(), "1");
    EXPECT_EQ(f->comboVisualizzazione->currentIndex(), 0);
    EXPECT_FALSE(frame()->property("IsReadOnly").toBool());
    // " 1° livello" again: choosing "Ciclo di Lavoro" now asks nothing and folds the phases.
    risposte().azzera();
    f->comboVisualizzazione->setCurrentIndex(1);
    auto* albero = frame()->findChild<QTreeView*>("tlDistintaBase");
    const QModelIndex radice = albero->model()->index(0, 0);
    EXPECT_TRUE(albero->isExpanded(radice));
    EXPECT_FALSE(albero->isExpanded(albero->model()->index(0, 0, radice)));
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

// PADRE rev. 0: phase 10 with VITE x3 and ALTRO rev. 0, whose own BOM has DADO x2.
TEST_F(RevisioniFinestraTest, StampeDellaDistintaDalMenuSullArticoloMostrato) {
    // The prints read their layouts from the report table, so the three templates are loaded from
    // the source tree first. Each is stored under the name that the print request later carries as
    // its title.
    for (const char* nome : {"distinta_base", "distinta_base_verticale", "distinta_base_esploso"}) {
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                  {{"nome", QString::fromUtf8(nome)}, {"corpo", modello.readAll()}});
    }
    const int padre = revisione("PADRE");
    const int altro = revisione("ALTRO");
    fase(padre, 10, "Montaggio");
    componente(padre, 10, "VITE", "3");
    // ALTRO is tied to revision 0 so that the exploded print can go down into that BOM.
    componente(padre, 10, "ALTRO", "1", 0);
    fase(altro, 10, "Taglio");
    componente(altro, 10, "DADO", "2");
    // The BOM page shows ALTRO; PADRE is then chosen in the list from another page.
    apri("ALTRO");
    f->tcArticoli->setCurrentWidget(f->pagina("Informazioni Anagrafiche"));
    f->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", "PADRE");
    ASSERT_EQ(f->codiceArticolo(), "PADRE");

    struct Caso {
        const char* azione;
        const char* report;
        QStringList attesi;
    };
    // DADO appears in the BOM of ALTRO alone, so finding it in the exploded print of PADRE proves
    // that the second level was followed.
    for (const Caso& c : {Caso{"actStampaDistintaOrizzontale", "distinta_base",
                               {"Distinta Base PADRE Rev. 0", "Vite M6"}},
                          Caso{"actStampaDistintaVerticale", "distinta_base_verticale",
                               {"Distinta Base PADRE Rev. 0", "Vite M6"}},
                          Caso{"actStampaDistintaEsploso", "distinta_base_esploso",
                               {"Distinta Base Esplosa PADRE Rev. 0", "ALTRO", "DADO", "VITE"}}}) {
        QAction* voce = azione(c.azione);
        ASSERT_TRUE(voce) << c.azione;
        EXPECT_TRUE(voce->isVisible()) << c.azione;
        const QString pdf = cartellaTemporanea() + "/" + c.report + ".pdf";
        risposte().azzera();
        // The queued answer is the path where the preview writes its PDF, which is then read back
        // as text.
        risposte().push(pdf);
        voce->trigger();
        // Exactly one request, the preview: an error box would add another.
        ASSERT_EQ(risposte().richieste().size(), 1) << c.azione;
        EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
        EXPECT_EQ(risposte().richieste()[0].titolo, c.report);
        const QString testo = testoPdf(pdf);
        for (const QString& atteso : c.attesi)
            EXPECT_TRUE(testo.contains(atteso)) << c.azione << ": " << atteso.toStdString() << "\n"
                                                << testo.toStdString();
    }
}

}  // namespace revisioni_test
