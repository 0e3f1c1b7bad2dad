/*
 * Drives the query designer window from end to end against a test database: filtering the list,
 * running a query with its parameter window, printing, exporting, saving, deleting and linking to
 * forms. The fixture stores one query, "articoli", and apri() opens the designer on it without
 * showing it. Dialogs are answered through risposte(): a test pushes the replies, triggers the
 * action and then reads the recorded requests. Because the replies are taken during the action,
 * they have to be queued before it and in the order the dialogs come up. Results are checked in
 * the database, in the PDF text or in the cells of the exported workbook.
 */
#include "core/querybuilder/TFormDebug.h"

#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaGriglia.h"
#include "core/querybuilder/EsportazioneXlsx.h"
#include "core/querybuilder/EvidenziatoreSql.h"
#include "core/querybuilder/Interrogazioni.h"
#include "core/querybuilder/TExForm.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace km = KvaMessageDialog;

namespace {

// The order of the placeholders matters: values given without a window bind by position, dal first
// and categoria second. Codes sort as text, so V-M10 comes before V-M6.
const QString SqlArticoli = QStringLiteral(
    "SELECT codice, descrizione FROM qb_articoli WHERE data_creazione >= :dal AND categoria = :categoria"
    " ORDER BY codice");

// The default date of 1 January 2024 is what keeps V-M8, created in 2023, out of the printed rows.
const QString XmlArticoli = QStringLiteral(R"(<FORM Caption="Articoli per categoria">
  <P1 name="dal" Caption="Creati dal" type="Date" DefaultValue="SELECT DATE '2024-01-01'"/>
  <P2 name="categoria" Caption="Categoria">
    <L type="lookup" SQLList="SELECT codice, descrizione FROM qb_categorie ORDER BY codice"
       KeyFields="codice" FieldsList="codice;descrizione"/>
  </P2>
</FORM>)");

// The title takes the value of a parameter by its name, while the band repeats for each row of the
// dataset and takes the fields of that row.
const QString ReportArticoli = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page name="Pagina1">
    <band type="title" name="Titolo" height="8">
      <text x="0" y="0" w="190" h="6">Articoli della categoria [categoria]</text>
    </band>
    <band type="masterData" name="Righe" height="6" dataset="frxDBDSQueryBuilder">
      <text x="0" y="0" w="190" h="6">Articolo [frxDBDSQueryBuilder."codice"] [frxDBDSQueryBuilder."descrizione"]</text>
    </band>
  </page>
</report>
)");

// The cell texts of the first sheet (shared strings resolved), by reference.
QMap<QString, QString> celleXlsx(const QString& xlsx) {
    // The workbook is an archive of XML parts. The shared strings have to be read first, because
    // the sheet's cells refer to them by number.
    const auto voci = esportazionexlsx::leggiArchivio(xlsx);
    auto estrai = [&](const QString& voce) {
        // A part that is not in the archive yields empty data. The reader then stops with an error
        // at once, and the loop over it ends.
        for (const auto& v : voci)
            if (v.nome == voce) return v.dati;
        return QByteArray();
    };
    QStringList condivise;
    QXmlStreamReader s(estrai("xl/sharedStrings.xml"));
    // Every text element adds one entry, so position and shared string number agree as long as
    // each shared item holds a single text element.
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"t") condivise << s.readElementText();
    QMap<QString, QString> celle;
    QXmlStreamReader x(estrai("xl/worksheets/sheet1.xml"));
    // Both are kept across turns of the loop, because the cell element comes first and its value
    // arrives later as a nested element.
    QString ref, tipo;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            tipo = x.attributes().value("t").toString();
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            const QString v = x.readElementText();
            // Type "s" means the value is a number into the shared strings: a cell A2 with value 3
            // gets the fourth string. Other types keep their own text. A number beyond the list
            // gives an empty string.
            celle.insert(ref, tipo == "s" ? condivise.value(v.toInt()) : v);
        }
    }
    return celle;
}

// Returns the first parameter window found, visible or not, or null. It is reliable only while a
// test has at most one open, which is one reason TearDown deletes those left over.
TExForm* finestraParametri() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TExForm*>(w)) return f;
    return nullptr;
}

// A management form with one control a link can name.
class TFormProvaInterrogazioni : public TFormGestione {
public:
    TFormProvaInterrogazioni() {
        // The form_name of a link in querybuilder_links is compared with this name, and the part
        // of its filter before the colon with the control's name below. Changing either breaks the
        // tests that insert such links.
        setObjectName("TFormProvaInterrogazioni");
        editCodice = new QLineEdit(AreaGestione());
        editCodice->setObjectName("editCodice");
    }
    // Owned by the management area it was created in, so it must not be deleted here.
    QLineEdit* editCodice;
};

// Tests share a stored query and four articles chosen around it. With the default date and
// category VIT, V-M6 and V-M10 match, V-M8 is too old and U-CH is in another category.
class TFormDebugTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Several tests compare the whole list of names or count all stored queries, so they hold
        // only if the fixture's own query is the one present at the start.
        senzaInterrogazioniSpedite();
        db().execScript(SqlDinamico(QStringLiteral(
            "CREATE TABLE qb_categorie (codice text PRIMARY KEY, descrizione text);"
            "INSERT INTO qb_categorie VALUES ('VIT', 'Viteria'), ('UTE', 'Utensili');"
            "CREATE TABLE qb_articoli (codice text, descrizione text, data_creazione date, categoria text);"
            "INSERT INTO qb_articoli VALUES ('V-M6', 'Vite M6', '2024-03-01', 'VIT'),"
            " ('V-M8', 'Vite M8', '2023-05-01', 'VIT'), ('U-CH', 'Chiave', '2024-02-01', 'UTE'),"
            " ('V-M10', 'Vite M10', '2024-06-01', 'VIT');")));
        // The members go in the order name, class, SQL, parameters, report.
        interrogazioni::salva(db(), {"articoli", "MAG", SqlArticoli, XmlArticoli, ReportArticoli});
    }
    // The order counts. Parameter windows go first, then the designer, and the base class comes
    // last, because the windows work on its connection.
    void TearDown() override {
        // topLevelWidgets() returns a list of its own, so deleting a window inside the loop does
        // not disturb the iteration.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TExForm*>(w)) delete w;
        builder.reset();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Initialises before loading, since ApriQuery works on the connection given there. The window
    // stays hidden, and tests that need it on screen call show(). An empty name starts with no
    // query loaded. A second call would replace the first designer.
    TFormDebug& apri(const QString& nome = "articoli") {
        builder = std::make_unique<TFormDebug>();
        builder->Inizializza(db(), nullptr, {});
        builder->ApriQuery(nome);
        return *builder;
    }
    // Gives a path in the test's temporary folder and creates nothing.
    QString file(const QString& nome) const { return QDir(cartellaTemporanea()).filePath(nome); }
    // A table name cannot be bound as a value, so it is joined into the text. Pass literals from
    // the tests only.
    int conta(const char* tabella) {
        return db().scalar<int>(SqlDinamico(QStringLiteral("SELECT count(*) FROM ") + tabella));
    }
    // Names come in grid order and repeat when a query has several links, so the result also shows
    // sorting and duplicates.
    static QStringList nomiElenco(const TFormDebug& f) {
        QStringList nomi;
        for (int r = 0; r < f.gridElementi->rowSet()->rowCount(); ++r)
            nomi << f.gridElementi->rowSet()->at(r, "querybuilder_name").asString();
        return nomi;
    }

    // Stays null in tests that don't call apri(), such as those where a form or the registry
    // creates the designer.
    std::unique_ptr<TFormDebug> builder;
};

}  // namespace

// ---- rules --------------------------------------------------------------------------------

TEST_F(TFormDebugTest, RegoleSenzaFinestra) {
    // Empty names and repeats drop out, FormPrincipale is put first, and every "act" becomes
    // "Form", also inside a name: "actOrdiniactRighe" gives "FormOrdiniFormRighe". A name without
    // "act" passes unchanged.
    EXPECT_EQ(formdebug::formCollegabili({"actClienti", "", "actClienti", "btnX", "actOrdiniactRighe"}),
              QStringList({"FormPrincipale", "FormClienti", "btnX", "FormOrdiniFormRighe"}));
    EXPECT_EQ(formdebug::messaggioFormNonAgganciata("FormClienti", {"FormPrincipale", "FormDebug"}),
              "Form non Agganciata: Impossibile trovare FormClienti\r\nFormPrincipale\r\nFormDebug");
    // Without a folder the proposal is the bare file name, and with one the name is appended to
    // it.
    EXPECT_EQ(formdebug::propostaEsportazione({}, "vendite"), "vendite.sql");
    EXPECT_EQ(formdebug::propostaEsportazione("/tmp/x", "vendite"), "/tmp/x/vendite.sql");
    EXPECT_EQ(formdebug::conEstensione("/tmp/a", "sql"), "/tmp/a.sql");
    // An extension already typed is kept even if it differs from the proposed one. An empty path
    // stays empty and does not turn into ".sql".
    EXPECT_EQ(formdebug::conEstensione("/tmp/a.txt", "sql"), "/tmp/a.txt");
    EXPECT_EQ(formdebug::conEstensione("", "sql"), "");

    const QStringList tabelle = formdebug::tabelleCompletamento(db(), "qb_");
    // The tables were created in the opposite order, so this also checks that the names come back
    // sorted.
    EXPECT_EQ(tabelle, QStringList({"qb_articoli", "qb_categorie"}));
    // The word is a value: a quote in it is searched for, not run.
    EXPECT_TRUE(formdebug::tabelleCompletamento(db(), "x' OR '1'='1").isEmpty());
}

TEST_F(TFormDebugTest, FiltroPerClasseTestoEForm) {
    interrogazioni::salva(db(), {"articoli venduti", "VEN", "SELECT 1", "", ""});
    interrogazioni::salva(db(), {"vendite", "VEN", "SELECT 2", "", ""});
    // Two links make "vendite" appear twice in the unfiltered list, and the form filter can then
    // pick one of the two rows.
    db().exec("INSERT INTO querybuilder_links VALUES ('vendite', 'FormClienti', 'Vendite', NULL),"
              " ('vendite', 'FormOrdini', 'Vendite', NULL)");
    const RowSet elenco = interrogazioni::elenco(db());
    struct Caso { QString testo, form, classe; QStringList attesi; };
    // Text and form match as parts of a name without regard to case, so "ordini" finds FormOrdini.
    // Both "Tutte" and an empty class leave the class out of the filter.
    const Caso casi[] = {
        {"", "", "Tutte", {"articoli", "articoli venduti", "vendite", "vendite"}},
        {"ARTICOLI", "", "Tutte", {"articoli", "articoli venduti"}},
        {"articoli", "", "VEN", {"articoli venduti"}},
        {"vend", "ordini", "", {"vendite"}},
        {"", "", "MAG", {"articoli"}},
    };
    for (const Caso& c : casi) {
        const RowSet f = formdebug::righeFiltrate(elenco, c.testo, c.form, c.classe);
        QStringList nomi;
        for (int r = 0; r < f.rowCount(); ++r) nomi << f.at(r, "querybuilder_name").asString();
        EXPECT_EQ(nomi, c.attesi) << c.testo.toStdString() << "/" << c.classe.toStdString();
    }

    // The window: class and text together.
    TFormDebug& f = apri();
    f.show();
    // Class VEN alone leaves three rows and the text alone leaves two. Just one row satisfies
    // both, so the check fails if either filter is dropped.
    f.cbCodiceClasseQueryBuilder->setCurrentText("VEN");
    f.edFilter->setText("articoli");
    EXPECT_EQ(nomiElenco(f), QStringList({"articoli venduti"}));
    // The row the filter left focused is loaded.
    EXPECT_EQ(f.NomeQuery(), "articoli venduti");
    EXPECT_EQ(f.MemoSQL->toPlainText(), "SELECT 1");
}

// ---- the run ------------------------------------------------------------------------------

TEST_F(TFormDebugTest, DataELookupStampaEdEsportazione) {
    TFormDebug& f = apri();
    TExForm* p = f.EseguiInterrogazione(true);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(f.isVisible());   // a run does not need the designer shown
    auto* dal = p->findChild<KvaEditData*>("ed_dal");
    auto* categoria = p->findChild<QComboBox*>("ed_categoria");
    ASSERT_TRUE(dal && categoria);
    EXPECT_TRUE(p->findChild<QWidget*>("lbl_dal"));
    EXPECT_EQ(dal->data(), QDate(2024, 1, 1));   // DefaultValue
    ASSERT_EQ(categoria->count(), 2);
    EXPECT_EQ(categoria->itemText(0), "UTE - Utensili");
    // Chosen by key, as the list is sorted by code and VIT is not the first entry.
    categoria->setCurrentIndex(categoria->findData("VIT"));

    risposte().azzera();
    const QString pdf = file("articoli.pdf");
    // This reply is the path the print writes to.
    risposte().push(pdf);
    f.StampaClick(*p);
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Articoli della categoria VIT")) << testo.toStdString();
    // Comparing positions checks the sort order of the query in the finished document: '1' sorts
    // before '6', so V-M10 precedes V-M6.
    EXPECT_TRUE(testo.indexOf("Articolo V-M10 Vite M10") < testo.indexOf("Articolo V-M6 Vite M6")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("V-M8"));   // before the date
    EXPECT_FALSE(testo.contains("U-CH"));   // another category
    // The rows show in the designer's "Main Data" too.
    EXPECT_EQ(f.grigliaMain->rowSet()->rowCount(), 2);

    // Clears the requests recorded by the print, so that the count below covers the export alone.
    risposte().azzera();
    f.EsportaXLSClick(*p);
    ASSERT_EQ(risposte().richieste().size(), 1);
    // The export asks for no path. It chooses the file name itself, starting with the query's
    // name, and asks for the file to be opened.
    EXPECT_EQ(risposte().richieste()[0].genere, "apri_url");
    const QString xlsx = QUrl(risposte().richieste()[0].testo).toLocalFile();
    EXPECT_TRUE(QFileInfo(xlsx).fileName().startsWith("articoli_")) << xlsx.toStdString();
    EXPECT_TRUE(xlsx.endsWith(".xlsx"));
    const auto celle = celleXlsx(xlsx);
    EXPECT_EQ(celle.value("A1"), "codice");
    EXPECT_EQ(celle.value("A2"), "V-M10");
    EXPECT_EQ(celle.value("B3"), "Vite M6");
    // Row 1 holds the headers and the two matching articles fill rows 2 and 3, so a cell in row 4
    // would mean an extra record.
    EXPECT_FALSE(celle.contains("A4"));
}

TEST_F(TFormDebugTest, QueryCheModificaIDatiRifiutata) {
    // The text guard: the window stays open for another try.
    TFormDebug& f = apri();
    // The run uses the text in the editor and not the stored one, so the query need not be saved
    // for this.
    f.MemoSQL->setPlainText("DELETE FROM qb_articoli WHERE codice = :codice");
    TExForm* p = f.EseguiInterrogazione(true);
    // A try block is used in place of EXPECT_THROW because the exact message is checked as well.
    try {
        f.StampaClick(*p);
        ADD_FAILURE() << "nessun errore";
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Errore: LA QUERY NON PUO' CONTENERE AGGIORNAMENTI AI DATI");
    }
    EXPECT_TRUE(p->isVisible());
    // A function that writes passes the text guard but not the read-only run.
    db().execScript(SqlDinamico(QStringLiteral(
        "CREATE FUNCTION qb_svuota() RETURNS int LANGUAGE sql AS $$ DELETE FROM qb_articoli RETURNING 1 $$;")));
    // The statement starts as an ordinary SELECT and the deletion is hidden in the function body,
    // so the text alone gives no sign of it.
    f.MemoSQL->setPlainText("SELECT qb_svuota()");
    TExForm* p2 = f.EseguiInterrogazione(false);
    EXPECT_THROW(f.StampaClick(*p2), EKvaError);
    // The full count of four shows that the refused function left no partial deletion behind.
    EXPECT_EQ(conta("qb_articoli"), 4);
}

TEST_F(TFormDebugTest, StampaSuSpooler) {
    TFormDebug& f = apri();
    {
        TExForm* p = f.EseguiInterrogazione(true);
        EXPECT_EQ(p->cbStampaSuSpooler, nullptr);   // no spooler, no choice
        // This window was made while the spooler table was empty and has no choice to offer. The
        // next run creates a fresh one after a spooler has been inserted.
        delete p;
    }
    db().exec("INSERT INTO lista_spooler (id_spooler, driver_stampa, descrizione_spooler)"
              " VALUES (3, 'PDF', 'Ufficio')");
    TExForm* p = f.EseguiInterrogazione(true);
    ASSERT_TRUE(p->cbStampaSuSpooler && p->lkuSpooler);
    EXPECT_EQ(p->lkuSpooler->itemText(0), "3=PDF=Ufficio");
    // isHidden() looks at the widget's own state, so the answer does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(p->lkuSpooler->isHidden());
    p->cbStampaSuSpooler->setChecked(true);
    EXPECT_FALSE(p->lkuSpooler->isHidden());
    // Index 1 is VIT, because UTE sorts first.
    p->findChild<QComboBox*>("ed_categoria")->setCurrentIndex(1);

    risposte().azzera();
    // The box is ticked but no spooler is chosen. The print stops with a message and queues
    // nothing, and it does not fall back to a normal print.
    f.StampaClick(*p);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo,
              "Selezionare uno spooler di stampa o togliere il segno di spunta su \"Stampa su Spooler\" "
              "per stampa normale");
    EXPECT_EQ(conta("lista_stampe"), 0);

    p->lkuSpooler->setCurrentIndex(0);
    risposte().azzera();
    f.StampaClick(*p);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Stampa Inviata");
    const RowSet stampe = db().query("SELECT * FROM lista_stampe");
    ASSERT_EQ(stampe.rowCount(), 1);
    EXPECT_EQ(stampe.at(0, "querybuilder_name").asString(), "articoli");
    // Parameters are stored as name='value' pairs joined by semicolons. The date is taken from the
    // control's own text, so the check does not fix a format of its own.
    EXPECT_EQ(stampe.at(0, "parametri").asString(), "dal='" + p->findChild<KvaEditData*>("ed_dal")->testo() +
                                                        "';categoria='VIT'");
    // The id of the chosen spooler is stored. Its position in the list is 0.
    EXPECT_EQ(stampe.at(0, "id_spooler").asInteger(), 3);
}

TEST_F(TFormDebugTest, EseguiConParametriSenzaFinestra) {
    TFormDebug& f = apri();
    risposte().azzera();
    const QString pdf = file("diretta.pdf");
    risposte().push(pdf);
    // The values stand in placeholder order: the date for dal, then the category. U-CH, of
    // February 2024, satisfies both.
    f.EseguiConParametri({"2024-01-01", "UTE"});
    EXPECT_EQ(finestraParametri(), nullptr);
    EXPECT_TRUE(testoPdf(pdf).contains("Articolo U-CH Chiave"));
}

// ---- the link menus -----------------------------------------------------------------------

TEST_F(TFormDebugTest, FormDiGestioneEseguePreimpostandoIlControllo) {
    // No parameter definition is stored, so the placeholder gets a plain text box, which is the
    // kind of control that honours a read-only preset.
    interrogazioni::salva(db(), {"descrizione", "", "SELECT descrizione FROM qb_articoli WHERE codice = :codice",
                                 "", ReportArticoli});
    // The filter reads control:parameter, so the text of editCodice goes into :codice.
    db().exec("INSERT INTO querybuilder_links VALUES ('descrizione', 'TFormProvaInterrogazioni',"
              " 'Descrizione articolo', 'editCodice:codice')");
    registraFinestreCore();
    auto form = std::make_unique<TFormProvaInterrogazioni>();
    // Set before the menu entry is triggered, because the preset takes the text the control holds
    // at that moment.
    form->editCodice->setText("V-M6");
    form->show();
    // The visibility checks below need the window to be really on screen, which the window system
    // may complete some time after show().
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(form->btnInterrogazioni->isVisible());
    ASSERT_EQ(form->menuInterrogazioni->actions().size(), 1);
    form->menuInterrogazioni->actions().constFirst()->trigger();

    TExForm* p = finestraParametri();
    ASSERT_TRUE(p);
    auto* codice = p->findChild<QLineEdit*>("ed_codice");
    ASSERT_TRUE(codice);
    EXPECT_EQ(codice->text(), "V-M6");
    EXPECT_TRUE(codice->isReadOnly());
    // The designer that runs the query is created as a child of the form and stays hidden, so the
    // user sees just the parameter window.
    auto* builderNascosto = form->findChild<TFormDebug*>();
    ASSERT_TRUE(builderNascosto);
    EXPECT_FALSE(builderNascosto->isVisible());

    // The builder goes with its parameter window.
    QPointer<TFormDebug> guardia(builderNascosto);
    p->close();
    // No event loop is running here, so deferred deletions have to be delivered by hand. The
    // second pass covers a deletion that is posted while the first is being carried out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guardia.isNull());
}

TEST_F(TFormDebugTest, CollegamentoAQueryInesistenteMostraLErrore) {
    db().exec("INSERT INTO querybuilder_links VALUES ('articoli', 'TFormProvaInterrogazioni', 'Articoli', NULL)");
    // The XML breaks off inside a tag, so the definition cannot be parsed when the menu entry runs
    // the query.
    db().exec("UPDATE querybuilder_items SET parameters_text = '<FORM><P name=\"dal\"' WHERE true");
    registraFinestreCore();
    auto form = std::make_unique<TFormProvaInterrogazioni>();
    form->show();
    risposte().azzera();
    // The error has to end in a message box. An exception leaving the handler of a menu action
    // would pass through Qt's event code.
    form->menuInterrogazioni->actions().constFirst()->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    // Only the beginning is compared, and the full text is printed if the check fails.
    EXPECT_TRUE(risposte().richieste()[0].testo.startsWith("Definizione dei parametri non valida"))
        << risposte().richieste()[0].testo.toStdString();
    EXPECT_EQ(finestraParametri(), nullptr);
    // The failed start must clean up after itself: neither a parameter window nor a hidden
    // designer may stay attached to the form.
    EXPECT_EQ(form->findChild<TFormDebug*>(), nullptr);
}

// ---- save, delete, close ------------------------------------------------------------------

TEST_F(TFormDebugTest, SalvaNuovaEPoiAggiorna) {
    // No query is loaded, so any text typed counts as a change.
    TFormDebug& f = apri("");
    f.show();
    f.MemoSQL->setPlainText("SELECT 1 AS uno");
    EXPECT_TRUE(f.Modificato());
    risposte().azzera();
    // The save dialog asks for name and class together and gets both from this map.
    risposte().push(QVariantMap{{"nome", "nuova"}, {"classe", "NUO"}});
    f.sbSalvaInterrogazione->trigger();
    ASSERT_GE(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].genere, "input_query");
    EXPECT_EQ(risposte().richieste()[0].titolo, "Salva Con nome");
    auto q = interrogazioni::carica(db(), "nuova");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->sql, "SELECT 1 AS uno");
    EXPECT_EQ(q->classe, "NUO");
    EXPECT_TRUE(nomiElenco(f).contains("nuova"));
    // After saving, the list is reloaded and the focus moves to the row just written.
    EXPECT_EQ(f.gridElementi->rowSet()->at(f.gridElementi->rigaCorrente(), "querybuilder_name").asString(), "nuova");
    EXPECT_FALSE(f.Modificato());
    // A class used for the first time also becomes available in the filter.
    EXPECT_GE(f.cbCodiceClasseQueryBuilder->findText("NUO"), 0);

    f.MemoSQL->setPlainText("SELECT 2 AS due");
    // The same name is given again, so the save must update the stored row and not add a second
    // one.
    risposte().push(QVariantMap{{"nome", "nuova"}, {"classe", "NUO"}});
    f.sbSalvaInterrogazione->trigger();
    EXPECT_EQ(interrogazioni::carica(db(), "nuova")->sql, "SELECT 2 AS due");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM querybuilder_items WHERE querybuilder_name = 'nuova'"), 1);

    // Annulla in the name dialog saves nothing.
    f.MemoSQL->setPlainText("SELECT 3");
    risposte().push(QVariant());
    f.sbSalvaInterrogazione->trigger();
    EXPECT_EQ(interrogazioni::carica(db(), "nuova")->sql, "SELECT 2 AS due");
    // A cancelled dialog keeps the changes marked as unsaved, so closing the window can still ask
    // about them.
    EXPECT_TRUE(f.Modificato());
}

TEST_F(TFormDebugTest, ErroreDiSalvataggioMostrato) {
    // The trigger fires on UPDATE alone, and the fixture has already inserted "articoli". Saving
    // under that name therefore runs into the exception.
    db().execScript(SqlDinamico(QStringLiteral(
        "CREATE FUNCTION qb_rifiuta() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'salvataggio rifiutato'; END $$;"
        "CREATE TRIGGER qb_rifiuta BEFORE UPDATE ON querybuilder_items FOR EACH ROW EXECUTE FUNCTION qb_rifiuta();")));
    TFormDebug& f = apri();
    f.MemoSQL->setPlainText("SELECT 'nuovo testo'");
    risposte().azzera();
    // The class differs from the stored MAG, so the checks below can tell whether the window took
    // the new class over before the save had succeeded.
    risposte().push(QVariantMap{{"nome", "articoli"}, {"classe", "ALT"}});
    f.sbSalvaInterrogazioneClick();
    // The first request is the name dialog and the second the error message.
    ASSERT_EQ(risposte().richieste().size(), 2);
    const QString testo = risposte().richieste()[1].testo;
    EXPECT_TRUE(testo.startsWith("Errore salvataggio: ") && testo.contains("salvataggio rifiutato")) << testo.toStdString();
    // Reading back also shows that the failure left no aborted transaction open, since PostgreSQL
    // would refuse the query in one.
    EXPECT_EQ(interrogazioni::carica(db(), "articoli")->classe, "MAG");
    // Nothing else changes: the edits are still there, still to be saved.
    EXPECT_EQ(f.MemoSQL->toPlainText(), "SELECT 'nuovo testo'");
    EXPECT_TRUE(f.Modificato());
    EXPECT_EQ(f.ClasseQuery(), "MAG");
}

TEST_F(TFormDebugTest, EliminaChiedeConferma) {
    db().exec("INSERT INTO querybuilder_links VALUES ('articoli', 'FormA', 'A', NULL), ('articoli', 'FormB', 'B', NULL)");
    TFormDebug& f = apri();
    f.show();
    EXPECT_EQ(nomiElenco(f), QStringList({"articoli", "articoli"}));   // once per link
    // No comes first and must leave the query in place, otherwise there would be nothing to ask
    // about the second time. Yes then deletes it.
    for (const int risposta : {int(km::No), int(km::Si)}) {
        risposte().azzera();
        risposte().push(risposta);
        f.btnElimina->trigger();
        ASSERT_EQ(risposte().richieste().size(), 1);
        EXPECT_EQ(risposte().richieste()[0].testo, "Eliminare l'interrogazione Selezionata?");
        EXPECT_EQ(risposte().richieste()[0].tipo, km::TipoInformazione);
    }
    EXPECT_EQ(conta("querybuilder_items"), 0);
    // The links go together with their query, so none is left pointing to a missing name.
    EXPECT_EQ(conta("querybuilder_links"), 0);
    EXPECT_TRUE(nomiElenco(f).isEmpty());
}

TEST_F(TFormDebugTest, ChiusuraConModificheEAnnullaRestaAperta) {
    TFormDebug& f = apri();
    f.show();
    f.memoParameters->setPlainText("<FORM/>");
    risposte().azzera();
    risposte().push(int(km::Annulla));
    // Cancel makes close() return false, and the window stays open with its edits.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Salvare i Dati Modificati?");
    EXPECT_EQ(risposte().richieste()[0].pulsanti, km::Si | km::No | km::Annulla);
    // No closes without saving.
    risposte().push(int(km::No));
    // The fixture's unique_ptr owns this window. If closing deleted it too, the reset in TearDown
    // would delete it a second time.
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(interrogazioni::carica(db(), "articoli")->parametri, XmlArticoli);
}

TEST_F(TFormDebugTest, SpostarsiNellElencoChiedeDiSalvare) {
    // "altra" sorts before "articoli", which gives the two rows fixed positions, 0 and 1.
    interrogazioni::salva(db(), {"altra", "", "SELECT 'altra'", "", ""});
    TFormDebug& f = apri();
    f.show();
    ASSERT_EQ(nomiElenco(f), QStringList({"altra", "articoli"}));
    // Puts the focus on the row of the loaded query first, so that the later move to row 0 is a
    // real change of row.
    f.gridElementi->impostaRigaCorrente(1);
    ASSERT_EQ(f.NomeQuery(), "articoli");
    f.MemoSQL->setPlainText("SELECT 'cambiata'");
    risposte().azzera();
    risposte().push(int(km::No));
    // Moving the focus asks before it loads the other query. With No the edit is dropped, the new
    // row is loaded, and the stored text of "articoli" stays as it was.
    f.gridElementi->impostaRigaCorrente(0);
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Salvare i Dati Modificati?");
    EXPECT_EQ(f.NomeQuery(), "altra");
    EXPECT_EQ(f.MemoSQL->toPlainText(), "SELECT 'altra'");
    EXPECT_FALSE(f.Modificato());
    EXPECT_EQ(interrogazioni::carica(db(), "articoli")->sql, SqlArticoli);
}

// ---- links, export script, templates ------------------------------------------------------

TEST_F(TFormDebugTest, CollegamentiScrittiSubito) {
    TFormDebug& f = apri();
    f.show();
    // The new row exists in the grid's model alone until it is filled in and written.
    const int riga = f.grigliaLink->modello()->aggiungiRiga();
    f.grigliaLink->impostaRigaCorrente(riga);   // blank: not written yet
    EXPECT_EQ(interrogazioni::collegamenti(db(), "articoli").rowCount(), 0);
    f.grigliaLink->modello()->scrivi(riga, "form_name", "FormClienti");
    f.grigliaLink->modello()->scrivi(riga, "caption", "Magazzino/Articoli");
    // This editor belongs to the current link row and ends up in its filters_form_link column, so
    // the row has to be current before the text is set.
    f.edFormLinks->setPlainText("editCodice:codice");
    EXPECT_TRUE(f.Modificato());
    f.ScriviCollegamenti();
    const RowSet link = interrogazioni::collegamenti(db(), "articoli");
    ASSERT_EQ(link.rowCount(), 1);
    // The query's name was not entered by the test. The window fills it in for the new row.
    EXPECT_EQ(link.at(0, "querybuilder_name").asString(), "articoli");
    EXPECT_EQ(link.at(0, "filters_form_link").asString(), "editCodice:codice");
    // A row added and left blank goes away instead of failing.
    f.grigliaLink->impostaRigaCorrente(f.grigliaLink->modello()->aggiungiRiga());
    // A blank row is removed from the grid when the links are written, so the count goes back to
    // one in both places.
    f.ScriviCollegamenti();
    EXPECT_EQ(f.grigliaLink->rowSet()->rowCount(), 1);
    EXPECT_EQ(interrogazioni::collegamenti(db(), "articoli").rowCount(), 1);

    // A window that is not open: Ctrl+Space says so.
    risposte().azzera();
    EXPECT_TRUE(f.CaricaElementiForm(true).isEmpty());
    ASSERT_EQ(risposte().richieste().size(), 1);
    // The names of the open windows follow the line break. They depend on what else is open, so
    // just the start is compared.
    EXPECT_TRUE(risposte().richieste()[0].testo.startsWith("Form non Agganciata: Impossibile trovare FormClienti\r\n"));
    EXPECT_EQ(f.lblFormAgganciata->text(), "Form non Agganciata");
    // Open, its controls are proposed.
    QWidget clienti;
    // The target window is recognised by its object name among those open, and the name has to
    // equal the form_name of the current link.
    clienti.setObjectName("FormClienti");
    (new QLineEdit(&clienti))->setObjectName("editCliente");
    clienti.show();
    risposte().azzera();
    EXPECT_EQ(f.CaricaElementiForm(true), QStringList({"editCliente"}));
    EXPECT_TRUE(risposte().richieste().isEmpty());
    EXPECT_EQ(f.lblFormAgganciata->text(), "Forn Agganciata: FormClienti");
}

TEST_F(TFormDebugTest, EsportaInterrogazioneScriveLoScript) {
    db().exec("INSERT INTO querybuilder_links VALUES ('articoli', 'FormA', 'A', 'x:y')");
    TFormDebug& f = apri();
    f.show();
    // Given without an extension on purpose: the export adds ".sql", and the file is opened under
    // that name below.
    const QString script = file("articoli_esportata");
    risposte().azzera();
    risposte().push(script);
    f.sbEsportaInterrogazione->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].titolo, "Salva Interrogazione...");
    // Nothing has been exported yet, so the proposal has no folder.
    EXPECT_EQ(risposte().richieste()[0].valori.value("cartella").toString(), "articoli.sql");
    QFile letto(script + ".sql");
    ASSERT_TRUE(letto.open(QIODevice::ReadOnly));
    const QString testo = QString::fromUtf8(letto.readAll());
    EXPECT_TRUE(testo.startsWith("-- DELETE querybuilders")) << testo.toStdString();
    // The script carries the links of the query along with the query itself.
    EXPECT_TRUE(testo.contains("'FormA'"));
    // The next export proposes the same folder.
    risposte().azzera();
    // An empty path cancels the export. The proposed name was recorded by then, and it is what the
    // check needs.
    risposte().push(QString());
    f.sbEsportaInterrogazioneClick();
    EXPECT_EQ(risposte().richieste()[0].valori.value("cartella").toString(), file("articoli.sql"));
}

TEST_F(TFormDebugTest, TemplateDiExport) {
    const QString modello = file("Modello.xlsx");
    {
        // The inner scope closes the file, so its bytes are on disk before the window reads them.
        // The content need not be a real workbook, as it is only stored and copied back.
        QFile m(modello);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("primo");
    }
    TFormDebug& f = apri();
    f.show();
    risposte().azzera();
    risposte().push(modello);
    f.btnAggiungiExp->click();
    ASSERT_EQ(f.grigliaTemplate->rowSet()->rowCount(), 1);
    // The template is named after the file alone, without its folder.
    EXPECT_EQ(f.grigliaTemplate->rowSet()->at(0, "nome_export").asString(), "Modello.xlsx");
    EXPECT_EQ(f.grigliaTemplate->rowSet()->at(0, "tipo_export").asString(), "xls_flx");
    // The buttons below act on the current row, so the new template has to be selected first.
    f.grigliaTemplate->impostaRigaCorrente(0);

    const QString copia = file("copia.xlsx");
    risposte().azzera();
    risposte().push(copia);
    // Editing writes the stored template to the path given in the reply and then asks for that
    // file to be opened.
    f.btnModificaExp->click();
    QFile c(copia);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), QByteArray("primo"));
    EXPECT_EQ(risposte().richieste().last().genere, "apri_url");

    risposte().azzera();
    risposte().push(int(km::No));
    f.btnEliminaExp->click();
    EXPECT_EQ(risposte().richieste()[0].testo, "Sicuri di eliminare il Template di Export?");
    EXPECT_EQ(risposte().richieste()[0].tipo, km::TipoAttenzione);
    // Refusing keeps the template, so the second click finds the same row to delete.
    EXPECT_EQ(conta("querybuilder_export_templates"), 1);
    risposte().push(int(km::Si));
    f.btnEliminaExp->click();
    EXPECT_EQ(conta("querybuilder_export_templates"), 0);
}

TEST_F(TFormDebugTest, EditaReportSenzaQueryAttivaAvvisa) {
    TFormDebug& f = apri();
    risposte().azzera();
    // The replies are used in this order: the first closes the warning, the second answers the
    // report designer. An invalid value in the second leaves the template as it is.
    risposte().push(QVariant());   // the message
    risposte().push(QVariant());   // the designer leaves the template
    f.sbDesignReport->trigger();
    // The warning does not stop the action, since the designer is still opened after it.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste()[0].testo, "Attenzione la query non è attiva, i nomi dei campi non saranno visibili");
    EXPECT_EQ(risposte().richieste()[1].genere, "progetta_report");
}

TEST_F(TFormDebugTest, FinestraDalRegistro) {
    registraFinestreCore();
    QWidget principale;
    // The registry creates the window from its class name and shows it, unlike apri(), which
    // leaves it hidden.
    QWidget* w = registroFinestre().apri("TFormDebug", &principale);
    auto* f = qobject_cast<TFormDebug*>(w);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "FormDebug");
    // The entry that stands for all classes comes first, before those read from the stored
    // queries.
    EXPECT_EQ(f->cbCodiceClasseQueryBuilder->itemText(0), "Tutte");
    EXPECT_GE(f->cbCodiceClasseQueryBuilder->findText("MAG"), 0);
    EXPECT_EQ(nomiElenco(*f), QStringList({"articoli"}));
    // The actions are looked up by object name, so renaming one of them breaks this check even if
    // the toolbar looks the same.
    for (const char* nome : {"sbExecuteQuery", "sbDesignReport", "sbSalvaInterrogazione", "sbEsportaInterrogazione",
                             "sbInterrogazioneNoReport", "btnElimina"})
        EXPECT_TRUE(f->findChild<QAction*>(nome)) << nome;
    EXPECT_EQ(f->findChild<QAction*>("sbExecuteQuery")->toolTip(), "Avvia Interrogazione con Report");
}

TEST(EditorCompletamento, CompletaLaParolaAlCursore) {
    EditorCompletamento e;
    QString chiesta;
    // The provider records the word it is asked for, which shows how the editor cuts it out of the
    // text. Its second argument is not needed here.
    e.impostaFornitore([&](const QString& parola, bool) {
        chiesta = parola;
        return QStringList{"qb_articoli"};
    });
    e.setPlainText("SELECT * FROM qb_ar");
    // setPlainText() leaves the cursor at the start of the text, where there is no word to
    // complete.
    e.moveCursor(QTextCursor::End);
    EXPECT_EQ(e.proponi(), QStringList({"qb_articoli"}));
    // The underscore belongs to the word, so the whole "qb_ar" is asked for and not just "ar".
    EXPECT_EQ(chiesta, "qb_ar");
    e.inserisciCompletamento("qb_articoli");
    // The completion replaces the part already typed. Merely inserting it would give
    // "qb_arqb_articoli".
    EXPECT_EQ(e.toPlainText(), "SELECT * FROM qb_articoli");
}
