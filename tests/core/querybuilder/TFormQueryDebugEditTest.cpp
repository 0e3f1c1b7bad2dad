/*
 * Tests the window that edits the rows of a query in a grid, using real tables created for each
 * test. A test opens it with a definition text, which may be empty, then calls Prepara to fill the
 * grid without showing it, or Mostra to run it modally. Edits go through the grid's model into the
 * shared RowSet and reach the database when the row is left, the update button is clicked or the
 * changes are applied. The checks therefore compare three places: the model, the RowSet and the
 * table itself. Questions and errors are answered and recorded by risposte().
 */
#include "core/querybuilder/TFormQueryDebugEdit.h"

#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Holds the rows, the context and the window together, because the context points at the rows and
// its callback re-reads them in place. The helpers that use the model need a window already set up
// by apri and Prepara.
class QueryDebugEditTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().exec("CREATE TABLE colori_prova (codice text PRIMARY KEY, descrizione text)");
        db().exec("INSERT INTO colori_prova VALUES ('R', 'Rosso'), ('V', 'Verde'), ('B', 'Blu')");
        db().exec("CREATE TABLE articoli_prova (codice text PRIMARY KEY, descrizione text, colore text,"
                  " peso float8, nota text)");
        // A3 has neither colour nor weight, so the tests have a row with NULLs: it drops out of
        // the join and shows as "-" in articoli().
        db().exec("INSERT INTO articoli_prova VALUES ('A1', 'vite', 'R', 3.14159265, 'n1'),"
                  " ('A2', 'dado', 'V', 12.5, 'n2'), ('A3', 'rondella', NULL, NULL, 'n3')");
        // What the owner's default privileges give the program users on a table of the program.
        db().exec("GRANT SELECT, INSERT, UPDATE, DELETE ON articoli_prova TO kanvatra_utenti");
    }

    void TearDown() override {
        // The window was given db() in Imposta, so it goes before the base class tears down the
        // database side.
        finestra_.reset();
        DbTest::TearDown();
    }

    // The run's rows as the query builder hands them over, re-read on "Aggiorna Dati".
    void apri(const QString& definizione, const QString& sql = QStringLiteral(
        "SELECT codice, descrizione, colore, peso, nota FROM articoli_prova ORDER BY codice")) {
        sql_ = sql;
        righe_ = db().query(SqlDinamico(sql_));
        // The context keeps the address of righe_, so the rows can be replaced by assignment in
        // rileggi while the window goes on using the same object.
        contesto_.query = &righe_;
        contesto_.rileggi = [this] { righe_ = db().query(SqlDinamico(sql_)); };
        // Replaces any earlier window, so a reference obtained from a previous prepara() is no
        // longer valid after this line.
        finestra_ = std::make_unique<TFormQueryDebugEdit>();
        finestra_->Imposta(db(), definizione);
    }
    TFormQueryDebugEdit& prepara(const QString& definizione) {
        apri(definizione);
        finestra_->Prepara(contesto_);
        return *finestra_;
    }

    KvaRowSetModel* modello() { return finestra_->gridDati->modello(); }
    int colonna(const QString& campo) { return modello()->colonnaDi(campo); }
    // Writes as the grid does, through setData, so read-only columns are refused with false. The
    // row is a model row, and nothing is sent to the database by this call alone.
    bool scrivi(int riga, const QString& campo, const QVariant& valore) {
        return modello()->setData(modello()->index(riga, colonna(campo)), valore);
    }
    // Reads the table and not righe_, so it shows only what has really been posted. Rows are
    // sorted by code, and a missing colour becomes "-", since joining a NULL would make string_agg
    // skip the whole row; A3 gives A3/rondella/-.
    QString articoli() {
        return db().scalar<QString>("SELECT string_agg(codice || '/' || descrizione || '/' || COALESCE(colore, '-'),"
                                    " ',' ORDER BY codice) FROM articoli_prova");
    }
    // Null when the column has no delegate of its own, or one of another kind.
    QStyledItemDelegate* delegato(const QString& campo) {
        return qobject_cast<QStyledItemDelegate*>(finestra_->gridDati->vista()->itemDelegateForColumn(colonna(campo)));
    }
    // Delegates work with indexes of the view's model, while the tests count rows in the RowSet,
    // so the row and column are converted here.
    QModelIndex indiceVista(int riga, const QString& campo) {
        return finestra_->gridDati->indiceVista(riga, colonna(campo));
    }
    // Counts all errors since the requests were last cleared, so tests take the number beforehand
    // and compare the difference.
    int erroriMostrati() {
        int n = 0;
        for (const auto& r : risposte().richieste()) n += r.tipo == KvaMessageDialog::TipoErrore;
        return n;
    }

    QString sql_;
    RowSet righe_;
    TFormQueryDebugEdit::Contesto contesto_;
    // Declared last so that it is destroyed first, before the rows and the context it works with.
    std::unique_ptr<TFormQueryDebugEdit> finestra_;
};

TEST_F(QueryDebugEditTest, UnaColonnaPerCampoConIlSuoNomeEDidascaliaDellaFinestra) {
    auto& f = prepara("");
    EXPECT_EQ(f.windowTitle(), "Edita dati");
    ASSERT_EQ(modello()->columnCount(), 5);
    QHeaderView* h = f.gridDati->vista()->header();
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(modello()->headerData(c, Qt::Horizontal).toString(), righe_.columnName(c));
        EXPECT_LE(h->sectionSize(c), 250);
    }
    // The window is never shown here, so plain isVisible() would be false for every child;
    // isVisibleTo() tells whether the label would appear with its window.
    EXPECT_FALSE(f.lblNonModificabile->isVisibleTo(&f));
    EXPECT_TRUE(f.modalitaGriglia());

    // A second window replaces the first, which is why the checks below go through finestra_ and
    // no longer through f.
    prepara("<FORM Caption=\"Articoli\"><EditableTable GridMode=\"false\" FontSize=\"14\"/></FORM>");
    EXPECT_EQ(finestra_->windowTitle(), "Articoli");
    EXPECT_FALSE(finestra_->modalitaGriglia());
    EXPECT_EQ(finestra_->gridDati->vista()->font().pointSize(), 14);
}

TEST_F(QueryDebugEditTest, ImpostazioniDeiCampi) {
    // The last field names a column the query does not return; the definition must still be
    // accepted and the other fields applied.
    auto& f = prepara(
        "<FORM><EditableTable>"
        "<field name=\"nota\" Visible=\"false\"/>"
        "<field name=\"descrizione\" ReadOnly=\"true\" Width=\"180\" Caption=\"Descrizione articolo\"/>"
        "<field name=\"peso\" Format=\"#,##0.00\" BkColor=\"255\"/>"
        "<field name=\"inesistente\" Width=\"10\"/>"
        "</EditableTable></FORM>");
    QHeaderView* h = f.gridDati->vista()->header();
    EXPECT_TRUE(h->isSectionHidden(colonna("nota")));
    EXPECT_FALSE(h->isSectionHidden(colonna("codice")));
    EXPECT_EQ(h->sectionSize(colonna("descrizione")), 180);
    EXPECT_EQ(h->sectionSize(colonna("peso")), 100);   // a field element without Width
    EXPECT_EQ(modello()->headerData(colonna("descrizione"), Qt::Horizontal).toString(), "Descrizione articolo");
    EXPECT_EQ(modello()->headerData(colonna("peso"), Qt::Horizontal).toString(), "peso");

    // The refusal has to show in both places: setData returns false and the RowSet keeps "vite".
    // The column codice, with no field element, stays writable.
    EXPECT_FALSE(scrivi(0, "descrizione", "altra"));
    EXPECT_EQ(righe_.at(0, "descrizione").asString(), "vite");
    EXPECT_TRUE(scrivi(0, "codice", "A9"));

    // Two decimals shown; the editor offers up to five.
    EXPECT_EQ(modello()->index(0, colonna("peso")).data().toString(), "3,14");
    EXPECT_EQ(modello()->index(1, colonna("peso")).data().toString(), "12,50");
    QLineEdit editor;
    // The stored 3.14159265 shows as 3,14 in the cell but opens as 3,14159 in the editor, while
    // 12.5 keeps the two decimals of its format and opens as 12,50.
    delegato("peso")->setEditorData(&editor, indiceVista(0, "peso"));
    EXPECT_EQ(editor.text(), "3,14159");
    delegato("peso")->setEditorData(&editor, indiceVista(1, "peso"));
    EXPECT_EQ(editor.text(), "12,50");
    // Typed with a decimal comma and three decimals, the value must be stored as 7.123 and not
    // rounded to the two decimals on display.
    editor.setText("7,123");
    delegato("peso")->setModelData(&editor, f.gridDati->vista()->model(), indiceVista(1, "peso"));
    EXPECT_DOUBLE_EQ(righe_.at(1, "peso").asFloat(), 7.123);
}

TEST_F(QueryDebugEditTest, DefinizioneErrataFermaLaFinestraPrimaDiMostrarla) {
    // A font size that is not a number and, further down, a field without a name both throw before
    // the modal loop starts, so these calls return without anyone closing a window.
    apri("<FORM><EditableTable FontSize=\"grande\"/></FORM>");
    EXPECT_THROW(finestra_->Mostra(contesto_), EKvaError);
    EXPECT_FALSE(finestra_->isVisible());
    apri("<FORM><EditableTable><field Width=\"3\"/></EditableTable></FORM>");
    EXPECT_THROW(finestra_->Mostra(contesto_), EKvaError);
}

TEST_F(QueryDebugEditTest, LookupSenzaChiaveMemorizzaIlCodice) {
    auto& f = prepara(
        "<FORM><EditableTable><field name=\"colore\"><lookup"
        " LookupQuery=\"SELECT codice, descrizione FROM colori_prova ORDER BY descrizione\""
        " lookupField=\"codice;descrizione\" widths=\"40;120\"/></field></EditableTable></FORM>");
    ASSERT_NE(f.listaLookup("colore"), nullptr);
    EXPECT_EQ(f.listaLookup("colore")->rowCount(), 3);
    // The lookup names no key, so the value stored in the cell is the code and the text given back
    // for V is V, not Verde.
    EXPECT_EQ(f.testoLookup("colore", "V"), "V");

    QWidget genitore;
    // The editor has two owners, the parent widget and this pointer. Being declared after the
    // parent, it is destroyed first and detaches itself, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(
        delegato("colore")->createEditor(&genitore, QStyleOptionViewItem(), indiceVista(0, "colore")));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    // The list follows the query's order by description (Blu, Rosso, Verde), so B comes first and
    // V has index 2.
    EXPECT_EQ(combo->itemText(0), "B - Blu");
    delegato("colore")->setEditorData(combo, indiceVista(0, "colore"));
    EXPECT_EQ(combo->currentText(), "R - Rosso");
    combo->setCurrentIndex(2);   // "V - Verde"
    // Row 2 is A3, whose colour was NULL: choosing an entry must fill an empty cell with the code
    // alone, not with the text "V - Verde".
    delegato("colore")->setModelData(combo, f.gridDati->vista()->model(), indiceVista(2, "colore"));
    EXPECT_EQ(righe_.at(2, "colore").asString(), "V");
}

TEST_F(QueryDebugEditTest, LookupCollegatoSiRileggeAlCambioDiRiga) {
    db().exec("CREATE TABLE varianti_prova (codice text, variante text)");
    db().exec("INSERT INTO varianti_prova VALUES ('A1', 'corta'), ('A1', 'lunga'), ('A2', 'zincata')");
    // The parameter :codice takes its value from the current row, so each move runs the lookup
    // again: A1 has two variants, A2 one and A3 none. The list is fetched afresh after every move
    // for that reason.
    auto& f = prepara(
        "<FORM><EditableTable><field name=\"nota\"><lookup"
        " LookupQuery=\"SELECT codice, variante FROM varianti_prova WHERE codice = :codice ORDER BY variante\""
        " lookupField=\"variante\" MasterSource=\"master\" MasterFields=\"codice\"/></field></EditableTable></FORM>");
    f.gridDati->impostaRigaCorrente(0);
    ASSERT_EQ(f.listaLookup("nota")->rowCount(), 2);
    f.gridDati->impostaRigaCorrente(1);
    ASSERT_EQ(f.listaLookup("nota")->rowCount(), 1);
    EXPECT_EQ(f.listaLookup("nota")->at(0, "variante").asString(), "zincata");
    f.gridDati->impostaRigaCorrente(2);
    EXPECT_EQ(f.listaLookup("nota")->rowCount(), 0);
}

TEST_F(QueryDebugEditTest, PerChiaveScriveLasciandoLaRigaAggiungendoEliminando) {
    auto& f = prepara("");
    ASSERT_TRUE(f.scrittura().modificabile);
    f.gridDati->impostaRigaCorrente(0);
    ASSERT_TRUE(scrivi(0, "descrizione", "vite M4"));
    EXPECT_TRUE(f.modificheInSospeso());
    f.actSuccessivo->trigger();   // leaving the row posts it
    EXPECT_EQ(f.gridDati->rigaCorrente(), 1);
    EXPECT_FALSE(f.modificheInSospeso());
    EXPECT_EQ(articoli(), "A1/vite M4/R,A2/dado/V,A3/rondella/-");

    // The new row goes to the end, at index 3 after the three existing ones, and becomes the
    // current row.
    f.actAggiungi->trigger();
    const int nuova = f.gridDati->rigaCorrente();
    ASSERT_EQ(nuova, 3);
    ASSERT_TRUE(scrivi(nuova, "codice", "A4"));
    ASSERT_TRUE(scrivi(nuova, "descrizione", "bullone"));
    EXPECT_EQ(articoli(), "A1/vite M4/R,A2/dado/V,A3/rondella/-");   // still being inserted
    // Posts the pending insert first and then re-reads, so the new row is both in the table and
    // among the four rows read back.
    f.btnAggiorna->click();
    EXPECT_EQ(articoli(), "A1/vite M4/R,A2/dado/V,A3/rondella/-,A4/bullone/-");
    EXPECT_EQ(righe_.rowCount(), 4);

    f.actUltimo->trigger();
    EXPECT_EQ(f.gridDati->rigaCorrente(), 3);
    // First and then next lands on index 1, which is A2, the row the deletion below must remove.
    f.actPrimo->trigger();
    f.actSuccessivo->trigger();
    ASSERT_EQ(f.gridDati->rigaCorrente(), 1);
    // The deletion asks for confirmation, so the answer has to be waiting before the action is
    // triggered. Once confirmed, the row leaves the table at once, with no separate save.
    risposte().push(KvaMessageDialog::Si);
    f.actElimina->trigger();
    EXPECT_EQ(articoli(), "A1/vite M4/R,A3/rondella/-,A4/bullone/-");
    EXPECT_FALSE(f.modificheInSospeso());
}

TEST_F(QueryDebugEditTest, JoinDiDueTabelleNonSiModifica) {
    // The inner join drops A3, which has no colour, so two rows remain.
    apri("", "SELECT a.codice, a.descrizione, c.descrizione AS colore FROM articoli_prova a"
             " JOIN colori_prova c ON c.codice = a.colore ORDER BY a.codice");
    finestra_->Prepara(contesto_);
    auto& f = *finestra_;
    EXPECT_FALSE(f.scrittura().modificabile);
    EXPECT_TRUE(f.lblNonModificabile->isVisibleTo(&f));
    EXPECT_EQ(f.lblNonModificabile->text(), "Dati non modificabili: i campi provengono da più tabelle");
    EXPECT_FALSE(scrivi(0, "descrizione", "altra"));
    EXPECT_FALSE(f.actAggiungi->isEnabled());
    EXPECT_FALSE(f.actElimina->isEnabled());
    // The action is triggered directly, yet it must add nothing: the row count stays at two.
    f.actClonaRiga->trigger();
    EXPECT_EQ(righe_.rowCount(), 2);
    EXPECT_FALSE(f.modificheInSospeso());
}

TEST_F(QueryDebugEditTest, SqlUpdateConOldEFallimentoCheAnnullaEMostraIlTesto) {
    // The constraint forbids the word in capitals only, and the UPDATE below applies upper(), so
    // typing "vietata" passes in the grid and fails in the database.
    db().exec("ALTER TABLE articoli_prova ADD CHECK (descrizione <> 'VIETATA')");
    auto& f = prepara(
        "<FORM><EditableTable><SQLUpdate>"
        "<UPDATE>UPDATE articoli_prova SET descrizione = upper(:descrizione) WHERE codice = :OLD_codice</UPDATE>"
        "<INSERT>INSERT INTO articoli_prova (codice, descrizione) VALUES (:codice, :descrizione)</INSERT>"
        "<DELETE>DELETE FROM articoli_prova WHERE codice = :OLD_codice</DELETE>"
        "</SQLUpdate></EditableTable></FORM>");
    ASSERT_TRUE(f.scrittura().daDefinizione);
    f.gridDati->impostaRigaCorrente(0);
    // Writing the same value is accepted, so setData returns true, but it must not mark the row as
    // changed.
    ASSERT_TRUE(scrivi(0, "descrizione", "vite"));   // unchanged: nothing pending
    EXPECT_FALSE(f.modificheInSospeso());
    ASSERT_TRUE(scrivi(0, "descrizione", "grande"));
    f.gridDati->impostaRigaCorrente(1);
    // GRANDE in capitals proves that the statement from the definition ran, since a plain update
    // would have stored "grande".
    EXPECT_EQ(articoli(), "A1/GRANDE/R,A2/dado/V,A3/rondella/-");

    const int errori = erroriMostrati();
    ASSERT_TRUE(scrivi(1, "descrizione", "vietata"));
    EXPECT_FALSE(f.ApplicaAggiornamenti());
    EXPECT_EQ(erroriMostrati(), errori + 1);
    EXPECT_TRUE(risposte().richieste().last().testo.contains("articoli_prova_descrizione_check"));
    // A refused update puts the old value back in the RowSet and in the model, and nothing stays
    // pending; a refused insert behaves differently and keeps its row.
    EXPECT_EQ(righe_.at(1, "descrizione").asString(), "dado");
    EXPECT_EQ(modello()->index(1, colonna("descrizione")).data().toString(), "dado");
    EXPECT_FALSE(f.modificheInSospeso());
    EXPECT_EQ(articoli(), "A1/GRANDE/R,A2/dado/V,A3/rondella/-");
}

TEST_F(QueryDebugEditTest, CloneNonModificatoFallisceSullaChiaveERestaInSospeso) {
    auto& f = prepara("");
    f.gridDati->impostaRigaCorrente(1);
    // The clone copies every column, the primary key included, so row 3 is a second A2 that the
    // table cannot accept until its code is changed.
    f.actClonaRiga->trigger();   // Ctrl+K
    ASSERT_EQ(righe_.rowCount(), 4);
    EXPECT_EQ(f.gridDati->rigaCorrente(), 3);
    for (int c = 0; c < righe_.columnCount(); ++c)
        EXPECT_EQ(righe_.value(3, c), righe_.value(1, c)) << righe_.columnName(c).toStdString();
    EXPECT_EQ(righe_.stato(3), RowSet::Stato::Inserita);
    EXPECT_EQ(f.actClonaRiga->shortcut(), QKeySequence("Ctrl+K"));

    const int errori = erroriMostrati();
    f.btnAggiorna->click();
    EXPECT_EQ(erroriMostrati(), errori + 1);   // through the application's handler
    EXPECT_TRUE(risposte().richieste().last().dettaglio.contains("articoli_prova_pkey"));
    // After the failed insert the rows are not re-read: the clone is still there as an inserted
    // row, so the user can correct it.
    EXPECT_EQ(righe_.rowCount(), 4);
    EXPECT_EQ(righe_.stato(3), RowSet::Stato::Inserita);
    EXPECT_EQ(articoli(), "A1/vite/R,A2/dado/V,A3/rondella/-");

    // Leaving the row tries again, fails again, and the row stays the current one.
    f.gridDati->impostaRigaCorrente(0);
    EXPECT_EQ(erroriMostrati(), errori + 2);
    // The return to the failed row is checked only after pending events have run, since it need
    // not have happened by the time impostaRigaCorrente returns.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.gridDati->rigaCorrente(), 3);

    // With a code of its own the same row is posted; A2bis sorts between A2 and A3.
    ASSERT_TRUE(scrivi(3, "codice", "A2bis"));
    f.btnAggiorna->click();
    EXPECT_EQ(articoli(), "A1/vite/R,A2/dado/V,A2bis/dado/V,A3/rondella/-");
}

TEST_F(QueryDebugEditTest, ColonnePulsante) {
    const QString definizione =
        "<FORM><EditableTable><field name=\"codice\"><button OnClick=\"Articoli::ApriScheda\" Method=\"m\""
        " DataType=\"t\" DataFieldList=\"codice, colore\"/></field>"
        "<field name=\"nota\"><button OnClick=\"senzaOperazione\" Method=\"m\" DataType=\"t\""
        " DataFieldList=\"codice\"/></field></EditableTable></FORM>";
    auto& senza = prepara(definizione);
    senza.gridDati->impostaRigaCorrente(1);
    senza.PulsanteClick("codice");   // no handler: nothing happens
    EXPECT_FALSE(senza.modificheInSospeso());

    QStringList chiamate;
    apri(definizione);
    // Must be set before Prepara receives the context. Each call is recorded as operation(values),
    // so the test can compare the text exactly.
    contesto_.gestore = [&](const QString& operazione, const QStringList& valori) {
        chiamate << operazione + "(" + valori.join("|") + ")";
    };
    finestra_->Prepara(contesto_);
    finestra_->gridDati->impostaRigaCorrente(1);
    finestra_->PulsanteClick("codice");
    finestra_->PulsanteClick("nota");        // OnClick without "::"
    finestra_->PulsanteClick("descrizione"); // not a button column
    // Only one of the three clicks gets through. The operation is the part after "::", and the
    // values come from the current row, A2 with colour V, in the order of DataFieldList and
    // without the space after the comma.
    EXPECT_EQ(chiamate, QStringList{"ApriScheda(A2|V)"});
}

TEST_F(QueryDebugEditTest, ChiusuraConModificheChiedeEAnnullaLasciaAperta) {
    apri("");
    conFinestraModale<TFormQueryDebugEdit>([&] { finestra_->Mostra(contesto_); }, [&](TFormQueryDebugEdit* f) {
        f->gridDati->impostaRigaCorrente(0);
        ASSERT_TRUE(scrivi(0, "descrizione", "cambiata"));
        // Each closing attempt asks one question, so one answer is queued just before it.
        // Cancelling must leave the window open and the change pending for the next attempt.
        risposte().push(KvaMessageDialog::Annulla);
        f->reject();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(risposte().richieste().last().testo, "Ci sono modifiche non salvate, salvare prima di chiudere?");
        EXPECT_TRUE(f->modificheInSospeso());

        risposte().push(KvaMessageDialog::No);   // closes, the change dropped
        f->BitBtn1->click();
        EXPECT_FALSE(f->isVisible());
    });
    // Answering No undoes the change in the RowSet as well, which matters because these rows
    // belong to the caller and outlive the window.
    EXPECT_FALSE(righe_.hasPendingUpdates());
    EXPECT_EQ(righe_.at(0, "descrizione").asString(), "vite");
    EXPECT_EQ(articoli(), "A1/vite/R,A2/dado/V,A3/rondella/-");

    apri("");
    conFinestraModale<TFormQueryDebugEdit>([&] { finestra_->Mostra(contesto_); }, [&](TFormQueryDebugEdit* f) {
        f->gridDati->impostaRigaCorrente(0);
        ASSERT_TRUE(scrivi(0, "descrizione", "salvata"));
        risposte().push(KvaMessageDialog::Si);
        // Closing the window directly has to raise the same question as reject() and the button;
        // answering Yes posts the row before it closes.
        f->close();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(articoli(), "A1/salvata/R,A2/dado/V,A3/rondella/-");
}

TEST_F(QueryDebugEditTest, StampaEAggiornaUsanoIlQueryBuilder) {
    int stampe = 0;
    apri("");
    // The window does no printing itself: the button calls this function from the context, once
    // for each click.
    contesto_.stampa = [&] { ++stampe; };
    finestra_->Prepara(contesto_);
    finestra_->cxButton1->click();
    EXPECT_EQ(stampe, 1);

    // Added behind the window's back, so only a re-read can bring it in. The query sorts by code,
    // which puts A0 at index 0.
    db().exec("INSERT INTO articoli_prova (codice, descrizione) VALUES ('A0', 'nuovo')");
    finestra_->btnAggiorna->click();
    EXPECT_EQ(modello()->rowCount(), 4);
    EXPECT_EQ(modello()->index(0, colonna("codice")).data().toString(), "A0");
    finestra_->btnAzioni->click();   // no action
}

}  // namespace
