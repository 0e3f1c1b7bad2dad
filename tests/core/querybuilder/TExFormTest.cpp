/*
 * Builds parameter windows from an SQL text and an XML definition and checks the controls, values
 * and errors that come out. The fixture creates one small table, and finestra() passes the run
 * object to the window, which then owns it. Controls are found by object name, "ed_" or "lbl_"
 * plus the parameter's name. The plain TEST on parametriform needs no database, while the others
 * run the defaults and lookup lists of the definition on the fixture's connection.
 */
#include "core/querybuilder/TExForm.h"

#include "core/KvaEditData.h"
#include "core/querybuilder/DefinizioneInterrogazione.h"
#include "db/Errors.h"
#include "support/DbTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using interrogazioni::Definizione;
using interrogazioni::EsecuzioneInterrogazione;

namespace {

// The single table serves both as lookup list and as query target. Two rows share sede 'A' and one
// has 'B', so a list filtered by sede changes length when the value changes.
class TExFormTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(SqlDinamico(QStringLiteral(
            "CREATE TABLE qbx_reparti (codice text, descrizione text, sede text);"
            "INSERT INTO qbx_reparti VALUES ('R1', 'Tornitura', 'A'), ('R2', 'Fresatura', 'A'),"
            " ('R3', 'Montaggio', 'B');")));
    }
    // Anything thrown while the definition is read or the window is built leaves through this
    // call, which is what the error test relies on. An empty spooler set, the default, gives a
    // window without the spooler choice.
    std::unique_ptr<TExForm> finestra(const QString& sql, const QString& xml,
                                      const QList<formdebug::ValorePreimpostato>& preimpostati = {},
                                      const RowSet& spooler = {}) {
        auto esecuzione = std::make_unique<EsecuzioneInterrogazione>(db(), sql, Definizione::leggi(xml));
        return std::make_unique<TExForm>(std::move(esecuzione), true, preimpostati, spooler);
    }
    // Returns null when the name is missing or the control is of another class, so asserting on
    // the result also checks which kind of control was made.
    template <class T>
    static T* ed(TExForm& f, const QString& nome) {
        return f.findChild<T*>("ed_" + nome);
    }
    // The marker text keeps a missing label apart from a label that exists with an empty text, as
    // a Boolean parameter has.
    static QString etichetta(TExForm& f, const QString& nome) {
        auto* l = f.findChild<QLabel*>("lbl_" + nome);
        return l ? l->text() : QStringLiteral("<nessuna>");
    }
};

}  // namespace

TEST(ParametriForm, GeometriaEConversioni) {
    EXPECT_EQ(parametriform::altezza(0), 160);
    // Each parameter adds 30 px to the 160 of an empty window: 160 + 3 * 30 = 250.
    EXPECT_EQ(parametriform::altezza(3), 250);
    // Centred on the fifths of 600 px.
    EXPECT_EQ(parametriform::sinistraPulsante(1, 90), 75);
    // A fifth is 120 px, so the fourth centre is at 480, and half of the 90 px width is taken off:
    // 480 - 45 = 435.
    EXPECT_EQ(parametriform::sinistraPulsante(4, 90), 435);
    // Text counts as true when it reads "true" in upper case or is a non-zero number. Other words
    // and an invalid value give false.
    struct Caso { QVariant valore; bool atteso; };
    for (const Caso& c : {Caso{true, true}, {false, false}, {"TRUE", true}, {"false", false}, {"2", true},
                          {"0", false}, {"si", false}, {QVariant(), false}})
        EXPECT_EQ(parametriform::comeBooleano(c.valore), c.atteso) << c.valore.toString().toStdString();
    // Of several key fields the first counts, with its blanks trimmed.
    EXPECT_EQ(parametriform::campoChiave(" codice ; sede"), "codice");
}

TEST_F(TExFormTest, UnControlloPerParametroSecondoLaDefinizione) {
    const QString xml = R"(<FORM Caption="Prova" IsEditable="1">
        <A name="attivo" Caption="Solo attivi" type="Boolean" DefaultValue="SELECT true"/>
        <B name="dal" Caption="Dal" type="Date"/>
        <C name="alle" Caption="Alle" type="DateTime"/>
        <D name="reparto" Caption="Reparto">
          <L type="lookup" SQLList="SELECT codice, descrizione FROM qbx_reparti ORDER BY codice"
             KeyFields="codice" FieldsList="descrizione"/>
        </D>
      </FORM>)";
    // The placeholders in the SQL set the order and number of the controls, not the XML: libero
    // comes first although no element describes it.
    auto f = finestra("SELECT :libero, :attivo, :dal, :alle, :reparto", xml);
    EXPECT_EQ(f->windowTitle(), "Prova");
    EXPECT_EQ(f->width(), 600);
    EXPECT_EQ(f->height(), 30 * 5 + 160);
    // Without an element: a text labelled with its own name.
    ASSERT_TRUE(ed<QLineEdit>(*f, "libero"));
    EXPECT_EQ(etichetta(*f, "libero"), "libero");
    // A Boolean: the caption on the box, none on the label.
    ASSERT_TRUE(ed<QCheckBox>(*f, "attivo"));
    EXPECT_EQ(ed<QCheckBox>(*f, "attivo")->text(), "Solo attivi");
    // DefaultValue is a statement that is run, and its result ticks the box.
    EXPECT_TRUE(ed<QCheckBox>(*f, "attivo")->isChecked());
    EXPECT_EQ(etichetta(*f, "attivo"), "");
    EXPECT_TRUE(ed<KvaEditData>(*f, "dal"));
    EXPECT_TRUE(ed<QDateTimeEdit>(*f, "alle"));
    auto* reparto = ed<QComboBox>(*f, "reparto");
    ASSERT_TRUE(reparto);
    EXPECT_EQ(reparto->count(), 3);
    // The list shows the FieldsList column, while the value handed out later is the KeyFields
    // column.
    EXPECT_EQ(reparto->itemText(1), "Fresatura");
    EXPECT_EQ(reparto->currentIndex(), -1);
    EXPECT_TRUE(f->btnEditaDati);

    // The quote must come back untouched in valori(), since the text is a value and not a piece of
    // SQL.
    ed<QLineEdit>(*f, "libero")->setText("l'x");
    ed<KvaEditData>(*f, "dal")->impostaData(QDate(2024, 2, 29));
    // The entries follow the placeholder order, so index 0 is libero and index 4 is reparto.
    const auto valori = f->valori();
    ASSERT_EQ(valori.size(), 5);
    EXPECT_EQ(valori[0].valore, QVariant("l'x"));
    EXPECT_EQ(valori[1].valore, QVariant(true));
    EXPECT_EQ(valori[1].testo, "True");
    EXPECT_EQ(valori[2].valore, QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(valori[2].testo, "29/02/2024");
    EXPECT_FALSE(valori[4].valore.isValid());   // nothing chosen: NULL
    reparto->setCurrentIndex(2);
    EXPECT_EQ(f->valori()[4].valore, QVariant("R3"));
}

TEST_F(TExFormTest, SenzaIsEditableNienteEditaDati) {
    auto f = finestra("SELECT :a", "<FORM><A name=\"a\" Caption=\"A\"/></FORM>");
    EXPECT_EQ(f->btnEditaDati, nullptr);
    EXPECT_EQ(f->findChild<QPushButton*>("btnEditaDati"), nullptr);
    EXPECT_TRUE(f->findChild<QPushButton*>("btnChiudi"));
    // No spooler rows were passed, so the pointer stays null and callers have to test it before
    // use.
    EXPECT_EQ(f->cbStampaSuSpooler, nullptr);
}

TEST_F(TExFormTest, PreimpostatoSoloLetturaBloccaSoloIlTesto) {
    const QString xml = R"(<FORM>
        <A name="testo" Caption="Testo"/>
        <B name="dal" Caption="Dal" type="Date"/>
        <C name="reparto" Caption="Reparto">
          <L type="lookup" SQLList="SELECT codice FROM qbx_reparti ORDER BY codice" KeyFields="codice"/>
        </C>
        <D name="flag" Caption="Flag" type="Boolean"/>
      </FORM>)";
    // The third member of each preset asks for read-only, and it is set on all four to show that
    // just the text box obeys it.
    auto f = finestra("SELECT :testo, :dal, :reparto, :flag", xml,
                      {{"testo", "ABC", true}, {"dal", "15/03/2024", true}, {"reparto", "R2", true},
                       {"flag", "True", true}});
    EXPECT_EQ(ed<QLineEdit>(*f, "testo")->text(), "ABC");
    EXPECT_TRUE(ed<QLineEdit>(*f, "testo")->isReadOnly());
    // The preset date is text read day first, so "15/03/2024" is 15 March.
    EXPECT_EQ(ed<KvaEditData>(*f, "dal")->data(), QDate(2024, 3, 15));
    EXPECT_FALSE(ed<KvaEditData>(*f, "dal")->solaLettura());
    // A preset on a lookup is matched against the key and not against a position in the list.
    EXPECT_EQ(ed<QComboBox>(*f, "reparto")->currentData().toString(), "R2");
    EXPECT_TRUE(ed<QComboBox>(*f, "reparto")->isEnabled());
    EXPECT_FALSE(ed<QCheckBox>(*f, "flag")->isChecked());   // check boxes take no presets
}

TEST_F(TExFormTest, DefaultELookupPrendonoIValoriPrecedentiPerPosizione) {
    const QString xml = R"(<FORM>
        <A name="sede" Caption="Sede" DefaultValue="SELECT 'A'"/>
        <B name="reparto" Caption="Reparto">
          <L type="lookup" SQLList="SELECT codice FROM qbx_reparti WHERE sede = :s ORDER BY codice" KeyFields="codice"/>
        </B>
      </FORM>)";
    // The list's placeholder is :s while the parameter is called sede. They meet because each is
    // the first in its own statement.
    auto f = finestra("SELECT * FROM qbx_reparti WHERE sede = :sede AND codice = :reparto", xml);
    auto* reparto = ed<QComboBox>(*f, "reparto");
    ASSERT_EQ(reparto->count(), 2);   // sede 'A' from the default, by position
    reparto->setCurrentIndex(reparto->findData("R1"));
    ed<QLineEdit>(*f, "sede")->setText("B");
    // Reloading reads the current sede, now 'B', and leaves the one matching row, R3.
    f->AggiornaListaLookup("reparto");
    ASSERT_EQ(reparto->count(), 1);
    EXPECT_EQ(reparto->itemData(0).toString(), "R3");
    EXPECT_EQ(reparto->currentIndex(), -1);   // the key chosen is no longer listed
}

TEST_F(TExFormTest, ErroriDellaDefinizioneArrivanoAlChiamante) {
    EXPECT_THROW(finestra("SELECT :a", "<FORM><A name=\"a\"/></FORM>"), EKvaError);   // no Caption
    // The failing default query surfaces while the window is being built, before there is a window
    // to use.
    EXPECT_THROW(finestra("SELECT :a", "<FORM><A name=\"a\" Caption=\"A\" DefaultValue=\"SELECT * FROM manca\"/></FORM>"),
                 EKvaError);
}

TEST_F(TExFormTest, SceltaDelloSpooler) {
    db().exec("INSERT INTO lista_spooler (id_spooler, driver_stampa, descrizione_spooler) VALUES"
              " (1, 'PDF', 'Ufficio'), (2, 'ZPL', 'Magazzino')");
    auto f = finestra("SELECT 1", "", {}, db().query("SELECT id_spooler, driver_stampa, descrizione_spooler"
                                                      " FROM lista_spooler ORDER BY id_spooler"));
    ASSERT_TRUE(f->cbStampaSuSpooler);
    EXPECT_EQ(f->cbStampaSuSpooler->text(), "Stampa su Spooler");
    // Each entry joins id, driver and description with "=".
    EXPECT_EQ(f->lkuSpooler->itemText(1), "2=ZPL=Magazzino");
    EXPECT_FALSE(f->stampaSuSpooler());
    EXPECT_FALSE(f->spoolerScelto());
    f->cbStampaSuSpooler->setChecked(true);
    f->lkuSpooler->setCurrentIndex(1);
    EXPECT_TRUE(f->stampaSuSpooler());
    // The result is the spooler's id and not its index: row 1 of the list holds id 2.
    EXPECT_EQ(f->spoolerScelto(), 2);
}
