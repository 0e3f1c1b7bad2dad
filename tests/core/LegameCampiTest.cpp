/*
 * Tests the date editors alone first, then the bindings that tie widgets to the columns of a row.
 * In the second part a fixture loads one real row from temporary tables, and each test binds
 * widgets to it, calls carica(), types as a user would and looks at the row, the widget's text and
 * the count of change signals. Text reaches the row at each key, while decimals and dates wait
 * until the field is left or confermaEditorAttivo() is called. Most differences between the tests
 * come from that rule.
 */
#include "core/LegameCampi.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/grid/Formati.h"
#include "support/DbTest.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

// ---- rules of the date editor, without a row --------------------------------------------

TEST(KvaEditData, LeggeLeDateItalianeEVuotoENullo) {
    struct Caso { const char* testo; bool ok; QDate attesa; };
    // Besides the padded form, single digits, two-digit years (24 is 2024) and the ISO order are
    // read. Blank text is a good answer, meaning no date; 31 February and a three-digit year are
    // not.
    const Caso casi[] = {
        {"31/12/2024", true, QDate(2024, 12, 31)}, {"1/2/2024", true, QDate(2024, 2, 1)},
        {"1/2/24", true, QDate(2024, 2, 1)},       {"2024-12-31", true, QDate(2024, 12, 31)},
        {"", true, QDate()},                       {"  ", true, QDate()},
        {"31/02/2024", false, QDate()},            {"31/12/202", false, QDate()},
        {"oggi", false, QDate()},
    };
    for (const Caso& c : casi) {
        // Starts from an unrelated date, so the blank cases prove that leggi really resets it to a
        // null date instead of leaving it alone.
        QDate d(1999, 9, 9);
        EXPECT_EQ(KvaEditData::leggi(c.testo, d), c.ok) << c.testo;
        if (c.ok) {
            EXPECT_EQ(d, c.attesa) << c.testo;
        }
    }
    KvaEditData e;
    e.impostaData(QDate(2024, 3, 5));
    EXPECT_EQ(e.lineEdit()->text(), "05/03/2024");
    e.pulisci();
    EXPECT_TRUE(e.vuota());   // the mask's "//" is no text
    EXPECT_FALSE(e.data().isValid());
}

// Digits typed over the date-time editor fill its mask, the separators skipped.
TEST(KvaEditDataOra, LeCifreDigitateSonoDataEOra) {
    struct Caso { const char* cifre; QDateTime attesa; };
    const Caso casi[] = {
        {"25122026 0830", QDateTime(QDate(2026, 12, 25), QTime(8, 30))},
        {"25/12/2026 08:30", QDateTime(QDate(2026, 12, 25), QTime(8, 30))},   // separators typed too
        {"01012027", QDateTime(QDate(2027, 1, 1), QTime(0, 0))},             // no time: midnight
        {"31022026 0830", QDateTime()},                                       // no such day
        {"25122026 2561", QDateTime()},                                       // no such minute
        {"2512", QDateTime()},                                                // a year is missing
    };
    for (const Caso& c : casi) {
        // A new editor for each case, already holding a date: where the input is unusable the
        // result must be an invalid date-time, not the old value.
        KvaEditDataOra e;
        e.setDateTime(QDateTime(QDate(2020, 1, 1), QTime(7, 0)));
        e.lineEdit()->selectAll();
        // Keys are sent one at a time, so the mask places them: 25122026 0830 ends as 25/12/2026
        // 08:30.
        QTest::keyClicks(e.lineEdit(), c.cifre);
        EXPECT_EQ(e.dateTime(), c.attesa) << c.cifre << " -> " << e.lineEdit()->text().toStdString();
    }
    KvaEditDataOra e;
    e.setDateTime(QDateTime(QDate(2026, 12, 25), QTime(8, 30)));
    EXPECT_EQ(e.lineEdit()->text(), "25/12/2026 08:30");
    // A day picked from the calendar keeps the time.
    e.calendario()->clicked(QDate(2026, 12, 28));
    EXPECT_EQ(e.dateTime(), QDateTime(QDate(2026, 12, 28), QTime(8, 30)));
    e.setDateTime(QDateTime());
    EXPECT_TRUE(e.vuota());
}

// ---- bindings on a real row ----------------------------------------------------------------

namespace {

class LegameCampiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Temporary tables are seen only by the connection that made them, so tests must read them
        // through db(). The single row has a NULL note and a filled nome, the two starting points
        // the empty-text rules tell apart.
        db().execScript(
            "CREATE TEMP TABLE prova (id integer PRIMARY KEY, nome text, note text, importo numeric(14,4),"
            " moltiplicatore numeric(14,6), quantita integer, consegna date, attivo boolean, categoria text);"
            "INSERT INTO prova VALUES (1, 'Rossi', NULL, 10.5, 0.25, 3, '2024-03-15', true, 'B');"
            "CREATE TEMP TABLE categorie (codice text, descrizione text);"
            "INSERT INTO categorie VALUES ('A', 'Alfa'), ('B', 'Beta')");
        righe = db().query("SELECT * FROM prova ORDER BY id");
        finestra.resize(400, 300);
        // The window owns this layout; aggiungi() needs it, so it is made before the first widget.
        new QVBoxLayout(&finestra);
        legami = std::make_unique<LegameCampi>();
        // The bindings get the address of righe, so a test can change the row in place and call
        // carica() to show it.
        legami->impostaRowSet(&righe);
        QObject::connect(legami.get(), &LegameCampi::modificato, [this] { ++modifiche; });
        // An unbound field, there only to take the focus when esci() leaves the one being tested.
        altro = aggiungi(new QLineEdit);
    }
    void TearDown() override {
        // The bindings go first, while widgets, row set and connection all still exist.
        legami.reset();
        DbTest::TearDown();
    }

    // Adding to the layout makes the window the parent, so it deletes the widget; the typed
    // pointer returned is only borrowed.
    template <class W> W* aggiungi(W* w) {
        finestra.layout()->addWidget(w);
        return w;
    }
    // The window shown and active, so focus moves as for a user.
    void mostra() {
        finestra.show();
        finestra.activateWindow();
        // An ASSERT inside a helper ends the helper, not the test that called it: after a failure
        // here the test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
    }
    // The reason matters: arriving by Tab a line edit selects its whole text, so typing replaces
    // it, while with the mouse reason the text stays and typing adds to it.
    void entra(QWidget* w, Qt::FocusReason perche = Qt::TabFocusReason) {
        w->setFocus(perche);
        ASSERT_TRUE(w->hasFocus());
    }
    void esci() { entra(altro); }
    // Select everything and type over it, as a user replacing a value.
    void digitaSopra(QLineEdit* e, const QString& testo) {
        e->selectAll();
        // An empty string would send no key at all, so the selection is deleted with Backspace.
        if (testo.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
        else QTest::keyClicks(e, testo);
    }
    std::shared_ptr<ListaLookup> categorie() {
        return ListaLookup::crea(db(), "SELECT codice, descrizione FROM categorie ORDER BY codice", "codice",
                                 "descrizione");
    }
    QVariant valore(const char* colonna) const { return righe.value(0, colonna); }
    // Read as Decimal so that comparisons are exact, with no rounding through a double.
    Decimal decimale(const char* colonna) const { return righe.at(0, colonna).asDecimal(); }

    RowSet righe;
    QWidget finestra;
    std::unique_ptr<LegameCampi> legami;
    QLineEdit* altro = nullptr;
    int modifiche = 0;
};

}  // namespace

TEST_F(LegameCampiTest, CaricamentoSilenziosoDiOgniTipo) {
    auto* nome = aggiungi(new QLineEdit);
    auto* note = aggiungi(new QPlainTextEdit);
    auto* importo = aggiungi(new QLineEdit);
    auto* consegna = aggiungi(new KvaEditData);
    auto* attivo = aggiungi(new QCheckBox("Attivo"));
    auto* categoria = aggiungi(new QComboBox);
    legami->testo(nome, "nome");
    legami->testoLungo(note, "note");
    legami->decimale(importo, "importo", "#,##0.00");
    legami->data(consegna, "consegna");
    legami->booleano(attivo, "attivo");
    legami->lookup(categoria, "categoria", categorie());
    // Loading comes after the bindings are made, and is what first puts the row's values in the
    // widgets.
    legami->carica();

    EXPECT_EQ(nome->text(), "Rossi");
    EXPECT_EQ(note->toPlainText(), "");
    EXPECT_EQ(importo->text(), "10,50");
    EXPECT_EQ(consegna->data(), QDate(2024, 3, 15));
    EXPECT_TRUE(attivo->isChecked());
    EXPECT_EQ(categoria->currentText(), "Beta");
    // Setting six widgets from code must not look like six edits, or a form would be modified as
    // soon as it opened.
    EXPECT_EQ(modifiche, 0);
    EXPECT_FALSE(righe.hasPendingUpdates());

    // Without a row every widget is empty, and typing writes nothing.
    RowSet vuoto = db().query("SELECT * FROM prova WHERE false");
    // The same bindings are moved to a row set with no rows, so the old values must disappear and
    // not linger.
    legami->impostaRowSet(&vuoto);
    legami->carica();
    EXPECT_EQ(nome->text(), "");
    EXPECT_EQ(importo->text(), "");
    EXPECT_TRUE(consegna->vuota());
    EXPECT_FALSE(attivo->isChecked());
    // Index 0 is the empty entry, which a lookup that allows NULL puts before the codes.
    EXPECT_EQ(categoria->currentIndex(), 0);
    QTest::keyClicks(nome, "x");
    EXPECT_EQ(modifiche, 0);
    EXPECT_FALSE(legami->caricando());
}

TEST_F(LegameCampiTest, UnaModificaSegnaLaRigaEdEmetteUnaVolta) {
    auto* nome = aggiungi(new QLineEdit);
    auto* attivo = aggiungi(new QCheckBox("Attivo"));
    legami->testo(nome, "nome");
    legami->booleano(attivo, "attivo");
    legami->carica();
    mostra();
    entra(nome, Qt::MouseFocusReason);   // the cursor stays at the end
    QTest::keyClicks(nome, " Bianchi");
    // Eight keys were typed but only the first announces the change; the others continue the same
    // edit.
    EXPECT_EQ(modifiche, 1);
    EXPECT_EQ(righe.stato(0), RowSet::Stato::Modificata);
    // The value is already in the row with the field still focused: text does not wait for the
    // field to be left.
    EXPECT_EQ(valore("nome").toString(), "Rossi Bianchi");

    // The edit ends when the field is left; the next one is a new change.
    esci();
    entra(nome);
    QTest::keyClick(nome, Qt::Key_Backspace);
    // The same field counts again because leaving it closed the first edit.
    EXPECT_EQ(modifiche, 2);

    QTest::keyClick(attivo, Qt::Key_Space);
    EXPECT_EQ(modifiche, 3);
    EXPECT_EQ(valore("attivo"), QVariant(false));
}

// Shows what clearing a text writes. With no option set, the value loaded decides: a column that
// was NULL goes back to NULL, one that held text gets an empty string. vuotoNullo(true) forces
// NULL and vuotoNullo(false) forces the empty string, whatever was there.
TEST_F(LegameCampiTest, TestoVuotoNulloOStringaVuota) {
    struct Caso {
        const char* colonna;               // nome is 'Rossi', note is NULL
        std::optional<bool> vuotoNullo;
        const char* digitato;              // typed over the whole text
        QVariant atteso;
    };
    const QVariant nullo;
    const Caso casi[] = {
        {"note", std::nullopt, "", nullo},               // NULL left empty stays NULL
        {"note", std::nullopt, "Bianchi", "Bianchi"},
        {"nome", std::nullopt, "", QString("")},         // a text cleared stays a text
        {"nome", true, "", nullo},
        {"note", false, "", QString("")},
        {"nome", std::nullopt, "Verdi", "Verdi"},
    };
    for (const Caso& c : casi) {
        // Read again for each case, so the edits of the last one, never saved, are gone.
        righe = db().query("SELECT * FROM prova ORDER BY id");
        // A separate set of bindings for each case, so an option given to one does not stay for
        // the next.
        LegameCampi l;
        QLineEdit edit;
        Legame& legame = l.testo(&edit, c.colonna);
        if (c.vuotoNullo) legame.vuotoNullo(*c.vuotoNullo);
        l.impostaRowSet(&righe);
        l.carica();
        // Typing a letter first, so clearing is a real edit also of an empty field.
        QTest::keyClick(&edit, Qt::Key_Z);
        digitaSopra(&edit, c.digitato);
        const QVariant v = righe.value(0, c.colonna);
        // NULL and an empty string give the same toString(), so nullness is compared on its own
        // first.
        EXPECT_EQ(v.isNull(), c.atteso.isNull()) << c.colonna << " '" << c.digitato << "'";
        if (!c.atteso.isNull()) {
            EXPECT_EQ(v.toString(), c.atteso.toString()) << c.colonna;
        }
    }
}

// A new record's placeholder key is no number to show: the field is empty,
// typing gives the typed code, emptying it gives the placeholder back.
TEST_F(LegameCampiTest, LaChiaveProvvisoriaNonSiVede) {
    righe.setValue(0, "nome", "999999999");
    // Makes the placeholder the row's settled value, so only the typing below counts as a change.
    righe.commitUpdates();
    QLineEdit edit;
    legami->testo(&edit, "nome");
    legami->carica();
    EXPECT_EQ(edit.text(), "");
    QTest::keyClicks(&edit, "M01");
    EXPECT_EQ(valore("nome").toString(), "M01");
    digitaSopra(&edit, "");
    EXPECT_EQ(valore("nome").toString(), "999999999");
    // Another key of nine digits is shown as it is: only the exact placeholder is hidden.
    righe.setValue(0, "nome", "202600001");
    legami->carica();
    EXPECT_EQ(edit.text(), "202600001");
}

TEST_F(LegameCampiTest, TestoLungoConARitornoACapo) {
    auto* note = aggiungi(new QPlainTextEdit);
    legami->testoLungo(note, "note");
    legami->carica();
    QTest::keyClicks(note, "Prima riga");
    QTest::keyClick(note, Qt::Key_Return);
    QTest::keyClicks(note, "seconda");
    // The Return key must arrive in the column as a plain newline, whatever the text widget uses
    // inside.
    EXPECT_EQ(valore("note").toString(), "Prima riga\nseconda");
    EXPECT_EQ(modifiche, 1);
}

TEST_F(LegameCampiTest, DecimaleLettoConVirgolaEMigliaiaMostratoColFormato) {
    auto* importo = aggiungi(new QLineEdit);
    legami->decimale(importo, "importo", "#,##0.00");
    legami->carica();
    mostra();
    entra(importo);
    EXPECT_EQ(importo->text(), "10,5");   // being edited: no thousands, no fixed decimals
    // Italian notation: the dot groups thousands and the comma starts the decimals, so this reads
    // as 1234.5.
    digitaSopra(importo, "1.234,5");
    EXPECT_EQ(decimale("importo"), Decimal("10.5"));   // not yet: still being typed
    // The change is announced at the first key, although the number is written only on leaving the
    // field.
    EXPECT_EQ(modifiche, 1);
    esci();
    // The column must still hold a Decimal, not the typed text or a double.
    EXPECT_EQ(valore("importo").metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(decimale("importo"), Decimal("1234.5"));
    EXPECT_EQ(importo->text(), "1.234,50");
    EXPECT_EQ(righe.stato(0), RowSet::Stato::Modificata);
}

TEST_F(LegameCampiTest, DecimaleIllegibileRifiutato) {
    auto* importo = aggiungi(new QLineEdit);
    auto* quantita = aggiungi(new QLineEdit);
    legami->decimale(importo, "importo", "#,##0.00");
    legami->decimale(quantita, "quantita", "");
    legami->carica();
    // Each refusal puts the old number back in the field, so the next text starts again from
    // 10,50.
    for (const char* testo : {"abc", "1,2,3", "12x"}) {
        digitaSopra(importo, testo);
        // The window is never shown here, so no focus is needed: having been typed in is enough
        // for the field to count as the one being edited.
        EXPECT_FALSE(legami->confermaEditorAttivo()) << testo;
        EXPECT_EQ(decimale("importo"), Decimal("10.5")) << testo;
        EXPECT_EQ(importo->text(), "10,50") << testo;
    }
    EXPECT_FALSE(righe.hasPendingUpdates());

    // An integer column takes whole numbers only, and keeps them as integers.
    digitaSopra(quantita, "2,5");
    EXPECT_FALSE(legami->confermaEditorAttivo());
    EXPECT_EQ(valore("quantita"), QVariant(3));
    // The check is on the value and not on how it is written: 1.500,0 has a decimal part of zero,
    // so it is the whole number 1500.
    digitaSopra(quantita, "1.500,0");
    EXPECT_TRUE(legami->confermaEditorAttivo());
    EXPECT_EQ(valore("quantita"), QVariant(1500));
}

TEST_F(LegameCampiTest, DecimaleVuotoNulloOZero) {
    auto* importo = aggiungi(new QLineEdit);
    auto* quantita = aggiungi(new QLineEdit);
    legami->decimale(importo, "importo", "#,##0.00");
    // Where NULL is not allowed, an emptied number becomes 0.
    legami->decimale(quantita, "quantita", "").vuotoNullo(false);
    legami->carica();
    digitaSopra(importo, "");
    digitaSopra(quantita, "");
    // One call is enough although both fields were typed in: after it neither edit is left
    // unwritten.
    EXPECT_TRUE(legami->confermaEditorAttivo());
    EXPECT_TRUE(valore("importo").isNull());
    EXPECT_EQ(valore("quantita"), QVariant(0));
    EXPECT_EQ(importo->text(), "");
}

TEST_F(LegameCampiTest, ConfermaEditorAttivoScriveIlValoreAMeta) {
    auto* importo = aggiungi(new QLineEdit);
    legami->decimale(importo, "importo", "#,##0.00");
    legami->carica();
    mostra();
    entra(importo);
    digitaSopra(importo, "42");
    // This is why a save must call confermaEditorAttivo() first: until then the typed 42 is only
    // in the widget.
    EXPECT_FALSE(righe.hasPendingUpdates());
    EXPECT_TRUE(legami->confermaEditorAttivo());
    EXPECT_EQ(decimale("importo"), Decimal(42));
    EXPECT_TRUE(importo->hasFocus());
    EXPECT_EQ(importo->text(), "42");   // still in the field: shown as it is edited
    // Typing on is a new edit.
    QTest::keyClicks(importo, "0");
    // Confirming closed the first edit, so the 0 opens a second one; added to the 42 still in the
    // field it makes 420.
    EXPECT_EQ(modifiche, 2);
    esci();
    EXPECT_EQ(decimale("importo"), Decimal(420));
    EXPECT_EQ(importo->text(), "420,00");
}

TEST_F(LegameCampiTest, DataSvuotataScriveNullESalvataNull) {
    auto* consegna = aggiungi(new KvaEditData);
    legami->data(consegna, "consegna");
    legami->carica();
    mostra();
    // The focus goes to the inner line edit, which is where the user types, not to the widget
    // around it.
    entra(consegna->lineEdit());
    digitaSopra(consegna->lineEdit(), "");
    esci();
    const QVariant v = valore("consegna");
    EXPECT_TRUE(v.isNull());
    EXPECT_FALSE(v.isValid());   // a null QVariant, not an invalid QDate
    EXPECT_EQ(modifiche, 1);
    EXPECT_EQ(righe.stato(0), RowSet::Stato::Modificata);

    // Only the UPDATE is given, as the one row is modified, neither inserted nor deleted. The
    // server must accept the null value for a date column, which is checked by reading it back.
    righe.applyUpdates(db(), UpdateSql{"", "UPDATE prova SET consegna = :consegna WHERE id = :OLD_id", ""});
    righe.commitUpdates();
    EXPECT_TRUE(db().scalar<bool>("SELECT consegna IS NULL FROM prova WHERE id = 1"));
}

TEST_F(LegameCampiTest, DataDigitataScelta_ORifiutata) {
    auto* consegna = aggiungi(new KvaEditData);
    auto* obbligatoria = aggiungi(new KvaEditData);
    legami->data(consegna, "consegna");
    // Two editors on the same column, alike except that this one may not be left empty.
    legami->data(obbligatoria, "consegna").vuotoNullo(false);
    legami->carica();

    // Digits only, the mask supplying the slashes: 01/02/2025 is the first of February.
    digitaSopra(consegna->lineEdit(), "01022025");
    EXPECT_TRUE(legami->confermaEditorAttivo());
    EXPECT_EQ(valore("consegna"), QVariant(QDate(2025, 2, 1)));

    digitaSopra(consegna->lineEdit(), "31022025");
    EXPECT_FALSE(legami->confermaEditorAttivo());
    EXPECT_EQ(valore("consegna"), QVariant(QDate(2025, 2, 1)));
    // The text returns to the last date accepted, the one typed just before, not to the one first
    // loaded.
    EXPECT_EQ(consegna->lineEdit()->text(), "01/02/2025");

    // A date that may not be empty keeps its value.
    digitaSopra(obbligatoria->lineEdit(), "");
    EXPECT_FALSE(legami->confermaEditorAttivo());
    EXPECT_EQ(valore("consegna"), QVariant(QDate(2025, 2, 1)));

    // A date picked from the calendar is written at once.
    const int prima = modifiche;
    consegna->apriCalendario();
    emit consegna->calendario()->clicked(QDate(2025, 6, 30));
    EXPECT_EQ(valore("consegna"), QVariant(QDate(2025, 6, 30)));
    EXPECT_EQ(consegna->lineEdit()->text(), "30/06/2025");
    // Counted from just before the pick, as the attempts above raised the counter too. No
    // confirmation was called: a click is a complete choice.
    EXPECT_EQ(modifiche, prima + 1);
}

TEST_F(LegameCampiTest, NomeAccessibileDallEtichetta) {
    struct Caso { const char* etichetta; const char* nome; };
    // The name comes from the label without its shortcut mark, final colon and spaces before the
    // colon; a doubled && is a real ampersand and stays as one.
    const Caso casi[] = {{"&Importo:", "Importo"}, {"Data &consegna :", "Data consegna"},
                         {"Ricerca && sostituzione", "Ricerca & sostituzione"}};
    for (const Caso& c : casi) {
        // Label and field end with each turn while the bindings live on, so the set has to bear
        // widgets destroyed before it.
        QLabel etichetta(c.etichetta);
        QLineEdit edit;
        legami->testo(&edit, "nome", &etichetta);
        EXPECT_EQ(edit.accessibleName(), c.nome);
        EXPECT_EQ(etichetta.buddy(), &edit);
    }
    QLabel etichetta("Data &consegna:");
    auto* consegna = aggiungi(new KvaEditData);
    legami->data(consegna, "consegna", &etichetta);
    EXPECT_EQ(consegna->accessibleName(), "Data consegna");
    // The inner line edit takes the focus, so a screen reader needs the name there as well.
    EXPECT_EQ(consegna->lineEdit()->accessibleName(), "Data consegna");
}

TEST_F(LegameCampiTest, ConvertitoreAndataERitorno) {
    auto* moltiplicatore = aggiungi(new QLineEdit);
    // A reciprocal undoes itself, so one function serves both directions: 0.25 in the row shows as
    // 4, and a typed 5 is stored as 0.2. Zero and what is not a number give a null value, so there
    // is no division by zero.
    const auto inverso = [](const QVariant& v) -> QVariant {
        Decimal d;
        if (!formati::comeDecimal(v, d) || d.isZero()) return {};
        // Six decimals, the scale of the column.
        return QVariant::fromValue(Decimal(1).divide(d, 6));
    };
    legami->decimale(moltiplicatore, "moltiplicatore", "#,##0.##").convertitore(inverso, inverso);
    legami->carica();
    EXPECT_EQ(moltiplicatore->text(), "4");
    digitaSopra(moltiplicatore, "5");
    EXPECT_TRUE(legami->confermaEditorAttivo());
    EXPECT_EQ(decimale("moltiplicatore"), Decimal("0.2"));
    EXPECT_EQ(moltiplicatore->text(), "5");
    digitaSopra(moltiplicatore, "");
    EXPECT_TRUE(legami->confermaEditorAttivo());
    EXPECT_TRUE(valore("moltiplicatore").isNull());
}

TEST_F(LegameCampiTest, CampoBloccatoMostraIlMotivoENonCambia) {
    QString motivo = "Documento già fatturato: importo non modificabile";
    auto* importo = aggiungi(new QLineEdit);
    auto* attivo = aggiungi(new QCheckBox("Attivo"));
    auto* categoria = aggiungi(new QComboBox);
    // A reason that is not empty means locked. The function is asked again at each use, so
    // clearing the text further down frees all three fields without binding them anew.
    const auto blocco = [&] { return motivo; };
    legami->decimale(importo, "importo", "#,##0.00").bloccato(blocco);
    legami->booleano(attivo, "attivo").bloccato(blocco);
    legami->lookup(categoria, "categoria", categorie()).bloccato(blocco);
    legami->carica();
    mostra();
    EXPECT_TRUE(importo->isReadOnly());

    entra(importo);
    QTest::keyClicks(importo, "9");
    QTest::keyClick(importo, Qt::Key_Right);   // moving is no attempt to change
    // The field takes its editing form on entry even when locked; the 9 has not been added.
    EXPECT_EQ(importo->text(), "10,5");
    QTest::keyClick(attivo, Qt::Key_Space);
    QTest::mouseClick(attivo, Qt::LeftButton);
    QTest::keyClick(categoria, Qt::Key_Up);
    // One message for each attempt: the 9, the space, the click and the Up key. The Right arrow
    // gives none.
    ASSERT_EQ(risposte().richieste().size(), 4);
    for (const RichiestaDialogo& r : risposte().richieste()) {
        EXPECT_EQ(r.testo, motivo);
        EXPECT_EQ(r.tipo, Dlg::TipoInformazione);
        EXPECT_EQ(r.pulsanti, Dlg::Ok);
    }
    EXPECT_EQ(importo->text(), "10,50");
    EXPECT_TRUE(attivo->isChecked());
    EXPECT_EQ(categoria->currentText(), "Beta");
    EXPECT_EQ(modifiche, 0);
    EXPECT_FALSE(righe.hasPendingUpdates());

    // Freed, the same keys edit.
    motivo.clear();
    // With the mouse reason the text is not selected, so the 9 is added to 10,5 and gives 10,59.
    entra(importo, Qt::MouseFocusReason);
    QTest::keyClicks(importo, "9");
    QTest::keyClick(attivo, Qt::Key_Space);
    EXPECT_FALSE(importo->isReadOnly());
    EXPECT_TRUE(legami->confermaEditorAttivo());
    EXPECT_EQ(decimale("importo"), Decimal("10.59"));
    EXPECT_EQ(valore("attivo"), QVariant(false));
    // Still the four messages from before: the edits after the release raised none.
    EXPECT_EQ(risposte().richieste().size(), 4);
}

TEST_F(LegameCampiTest, SolaLetturaLasciaBloccatiICampiBloccati) {
    auto* nome = aggiungi(new QLineEdit);
    auto* importo = aggiungi(new QLineEdit);
    auto* consegna = aggiungi(new KvaEditData);
    auto* categoria = aggiungi(new QComboBox);
    legami->testo(nome, "nome");
    // This field is locked by its own rule, apart from the read-only switch of the whole set.
    legami->decimale(importo, "importo", "").bloccato([] { return QString("Bloccato"); });
    legami->data(consegna, "consegna");
    legami->lookup(categoria, "categoria", categorie());
    legami->carica();
    legami->impostaSolaLettura(true);
    EXPECT_TRUE(nome->isReadOnly());
    EXPECT_TRUE(consegna->solaLettura());
    // The calendar writes a date by itself, so a read-only text field alone would not be enough.
    EXPECT_FALSE(consegna->pulsanteCalendario()->isEnabled());
    // A combo box has no read-only mode, so it is disabled instead.
    EXPECT_FALSE(categoria->isEnabled());
    legami->impostaSolaLettura(false);
    EXPECT_FALSE(nome->isReadOnly());
    EXPECT_FALSE(consegna->solaLettura());
    EXPECT_TRUE(categoria->isEnabled());
    // Lifting the general read-only state gives back the other fields but must not undo a lock
    // that has its own reason.
    EXPECT_TRUE(importo->isReadOnly());
}

TEST_F(LegameCampiTest, LookupMemorizzaIlCodiceMostraLaDescrizioneERicarica) {
    // One list feeds both combo boxes; the empty entry belongs to each binding and not to the
    // list, so the counts differ: 3 and 2.
    auto lista = categorie();
    auto* categoria = aggiungi(new QComboBox);
    auto* obbligatoria = aggiungi(new QComboBox);
    legami->lookup(categoria, "categoria", lista);
    legami->lookup(obbligatoria, "categoria", lista).vuotoNullo(false);
    legami->carica();
    EXPECT_EQ(categoria->count(), 3);   // the empty entry first
    EXPECT_EQ(categoria->itemText(0), "");
    EXPECT_EQ(obbligatoria->count(), 2);
    EXPECT_EQ(categoria->currentText(), "Beta");

    // From Beta, at index 2, one step up is Alfa, and the row gets its code A at once; the next
    // step reaches the empty entry and writes NULL.
    QTest::keyClick(categoria, Qt::Key_Up);
    EXPECT_EQ(valore("categoria").toString(), "A");
    EXPECT_EQ(categoria->currentText(), "Alfa");
    EXPECT_EQ(modifiche, 1);
    EXPECT_EQ(righe.stato(0), RowSet::Stato::Modificata);
    QTest::keyClick(categoria, Qt::Key_Up);
    EXPECT_TRUE(valore("categoria").isNull());

    // This box has no empty entry, so its first item is Alfa and the keys can only write A or B.
    QTest::keyClick(obbligatoria, Qt::Key_Up);
    EXPECT_EQ(valore("categoria").toString(), "A");
    QTest::keyClick(obbligatoria, Qt::Key_Down);
    EXPECT_EQ(valore("categoria").toString(), "B");
    // Two steps in each box, and each choice is a change of its own.
    EXPECT_EQ(modifiche, 4);

    db().exec("INSERT INTO categorie VALUES ('AA', 'Alfa bis')");
    legami->ricaricaListe();
    EXPECT_EQ(categoria->count(), 4);
    EXPECT_EQ(obbligatoria->count(), 3);
    // AA sorts between A and B, so after the empty entry and Alfa it is at index 2.
    EXPECT_EQ(categoria->itemText(2), "Alfa bis");
    EXPECT_EQ(categoria->currentText(), "Beta");   // both show the row's code again
    EXPECT_EQ(obbligatoria->currentText(), "Beta");
    EXPECT_EQ(modifiche, 4);   // reloading is no change

    // A code missing from the list still shows.
    db().exec("DELETE FROM categorie WHERE codice = 'B'");
    // Reloaded on the list itself, not through the bindings, and the box follows all the same.
    // With no description left for B the code is shown, so the row's value is neither hidden nor
    // lost.
    lista->ricarica();
    EXPECT_EQ(categoria->currentText(), "B");
    EXPECT_EQ(valore("categoria").toString(), "B");
}

TEST_F(LegameCampiTest, LarghezzaInCaratteri) {
    auto* corto = aggiungi(new QLineEdit);
    auto* lungo = aggiungi(new QLineEdit);
    auto* limitato = aggiungi(new QLineEdit);
    auto* categoria = aggiungi(new QComboBox);
    // With no width asked for, the maximum length is used: this field must have room for 30
    // characters.
    limitato->setMaxLength(30);
    legami->testo(corto, "nome").larghezzaCaratteri(5);
    legami->testo(lungo, "nome").larghezzaCaratteri(40);
    legami->testo(limitato, "nome");
    legami->lookup(categoria, "categoria", categorie()).larghezzaCaratteri(20);
    // The width of a zero in the field's own font is the unit, so the limits hold with any font.
    const int cifra = corto->fontMetrics().horizontalAdvance(u'0');
    EXPECT_GE(corto->minimumWidth(), corto->fontMetrics().horizontalAdvance(QString(5, u'0')));
    EXPECT_GE(lungo->minimumWidth(), lungo->fontMetrics().horizontalAdvance(QString(40, u'0')));
    EXPECT_LT(lungo->minimumWidth(), 50 * cifra);
    // Forty characters against five would be eight times as wide, but the frame adds the same
    // amount to both, so only a factor above four is asked.
    EXPECT_GT(lungo->minimumWidth(), 4 * corto->minimumWidth());   // as wide as the data, not more
    EXPECT_GE(limitato->minimumWidth(), 30 * cifra);
    EXPECT_GE(categoria->minimumWidth(), 20 * cifra);
}
