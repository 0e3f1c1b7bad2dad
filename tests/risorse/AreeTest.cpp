/*
 * Drives the area window against a database seeded anew for each test. A test builds the window,
 * hands it to apri, which shows and loads it, then works through its widgets, grid models and
 * actions. Results are checked on both sides: in the window's own row sets, and in the tables read
 * back through db(). Dialogs are answered and recorded by risposte(), so an answer has to be
 * pushed before the action that asks for it. The tests share the pointer f, and a window must be
 * deleted before the next one takes its place.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "risorse/Aree.h"
#include "risorse/RegistrazioniRisorse.h"
#include "risorse/TFormAree.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace Dlg = KvaMessageDialog;

namespace {

// Area A1 with two rules (10, 11), a terminal, an activity and a machine;
// area A2 with one rule (12); a storage warehouse W1.
class AreeTest : public DbTest {
protected:
    // The base set-up comes first because the script needs its connection. Parent rows go in
    // before the rows that name them: warehouse, areas, groups, then rules and the rest. Later
    // tests count on these values, such as capacity 40, anti pass back 1 and the two rules of A1,
    // so a change here shifts their expected results.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('W1', 'Stoccaggio uno', true);"
            "INSERT INTO aree (codice_area, nome_area, magazzino_di_riferimento, anti_pass_back, capacita_area) VALUES"
            "  ('A1', 'Reparto uno', 'W1', 1, 40), ('A2', 'Reparto due', NULL, 0, NULL);"
            "INSERT INTO gruppi_accessi (id_gruppo_accessi, descrizione_gruppo_accessi, id_tipo_gruppi_accessi)"
            "  VALUES (1, 'Operai', 1), (2, 'Impiegati', 1);"
            "INSERT INTO policies_x_gruppi_accessi (id_regola_accessi, id_gruppo_accessi, codice_area,"
            "  giorni_settimana, attiva) VALUES (10, 1, 'A1', chr(248), true), (11, 2, 'A1', chr(255), true),"
            "  (12, 1, 'A2', chr(255), true);"
            "INSERT INTO terminali (numero_terminale, descrizione_terminale, codice_area) VALUES (7, 'Ingresso', 'A1');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_area) VALUES ('T1', 'Taglio', 'A1');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area) VALUES ('RT1', 'Sega', 'A1');");
    }
    // The window goes first, while the registry and the database it works with still exist. A test
    // that already deleted its window leaves f null, and deleting null does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Leaves the window in f, loaded and standing on A1, which every test here expects as its
    // starting record. The ASSERT ends only this helper when it fails; the calling test goes on
    // running.
    void apri(TFormAree* finestra) {
        f = finestra;
        f->show();
        f->ApriDaRegistro();
        ASSERT_EQ(f->editCodiceArea->text(), "A1");
    }
    // Gives an empty string when no dialog was raised, so it can be streamed into a failure
    // message without checking first.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Reads the table and not the window, so unsaved edits don't show. Each rule becomes
    // id:area:state; the seeded rows give "10:A1:on 11:A1:on 12:A2:on".
    std::string regole() {
        QStringList r;
        const RowSet rs = db().query("SELECT id_regola_accessi, codice_area, attiva FROM policies_x_gruppi_accessi"
                                     " ORDER BY id_regola_accessi");
        for (int i = 0; i < rs.rowCount(); ++i)
            r << rs.at(i, "id_regola_accessi").asString() + ":" + rs.at(i, "codice_area").asString() + ":" +
                     (rs.at(i, "attiva").asBoolean() ? "on" : "off");
        return r.join(' ').toStdString();
    }
    // Row index of the first match, or -1 when there is none. Tests look rows up by id so that
    // they don't depend on the order in which the window loads them.
    int riga(const RowSet& rs, const QString& campo, const QVariant& valore) {
        for (int i = 0; i < rs.rowCount(); ++i)
            if (valori::uguali(rs.value(i, campo), valore)) return i;
        return -1;
    }

    // Becomes null by itself when the window is destroyed, which lets a test delete it early and
    // TearDown delete again.
    QPointer<TFormAree> f;
};

// A wizard that adds a rule for A1 and ends with OK, or with Cancel.
class WizardFinto : public QDialog {
public:
    // The rule is written at construction, even when the dialog is going to be cancelled. The
    // table therefore has the new row in both cases, and only a reload by the window can make the
    // difference visible.
    WizardFinto(QWidget* owner, Connection& db, bool ok) : QDialog(owner) {
        db.exec("INSERT INTO policies_x_gruppi_accessi (id_regola_accessi, id_gruppo_accessi, codice_area, attiva)"
                " VALUES (20, 2, 'A1', true)");
        // A zero timer fires once an event loop runs, so the dialog closes after construction has
        // finished.
        QTimer::singleShot(0, this, ok ? &QDialog::accept : &QDialog::reject);
    }
};

// Opens the window in three ways and compares the tabs, the action and the capacity column with a
// table of expectations. The wizard is registered in all three cases, so a hidden action there
// comes from the way of opening alone.
TEST_F(AreeTest, LayoutPerModalitaDiApertura) {
    registroFinestre().registraFinestra(TFormAree::ClasseWizardRegole, [](QWidget* o) { return new QDialog(o); });
    struct Caso {
        const char* nome;
        std::function<TFormAree*()> crea;
        bool regole, attivita, creaRegola, capacita;
    };
    const Caso casi[] = {
        {"dal menu", [] {
             registraFinestreRisorse();
             registroFinestre().registraFinestra(TFormAree::ClasseWizardRegole,
                                                 [](QWidget* o) { return new QDialog(o); });
             return qobject_cast<TFormAree*>(registroFinestre().apri("TFormAree", nullptr));
         }, false, true, false, false},
        {"accessi", [] { return TFormAree::CreateConModalita(nullptr, true); }, true, false, true, true},
        {"ordinario", [] { return new TFormAree(nullptr); }, true, true, true, false},
    };
    for (const Caso& c : casi) {
        apri(c.crea());
        QTabWidget* t = f->schedeDettagli;
        EXPECT_EQ(t->isTabVisible(t->indexOf(f->tabRegole)), c.regole) << c.nome;
        EXPECT_EQ(t->isTabVisible(t->indexOf(f->tabTerminali)), c.regole) << c.nome;
        EXPECT_EQ(t->isTabVisible(t->indexOf(f->tabAttivita)), c.attivita) << c.nome;
        EXPECT_EQ(t->isTabVisible(t->indexOf(f->tabRisorse)), c.attivita) << c.nome;
        EXPECT_EQ(f->actCreaRegola->isVisible(), c.creaRegola) << c.nome;
        // The column is looked for by field name among those of the side registry; only the access
        // mode is expected to have it.
        const bool capacita = std::any_of(f->frameRegistroAree->Colonne().begin(),
                                          f->frameRegistroAree->Colonne().end(),
                                          [](const TColumnRegistro& col) { return col.Campo == "capacita_area"; });
        EXPECT_EQ(capacita, c.capacita) << c.nome;
        // Every list is there for the area, whichever are shown.
        EXPECT_EQ(f->Attivita().rowCount(), 1) << c.nome;
        EXPECT_EQ(f->Risorse().at(0, "codice_risorsa_tecnologica").asString(), "RT1") << c.nome;
        EXPECT_EQ(f->Regole().rowCount(), 2) << c.nome;
        EXPECT_EQ(f->Terminali().at(0, "numero_terminale").asInteger(), 7) << c.nome;
        EXPECT_EQ(f->windowTitle(), "Area: A1 - Reparto uno") << c.nome;
        EXPECT_EQ(f->editNomeMagazzinoRiferimento->text(), "Stoccaggio uno") << c.nome;
        // f doesn't own the window, so without this the next apri would overwrite the pointer and
        // leave the old window open.
        delete f.data();
    }
    // Without the wizard there is nothing to open.
    registroFinestre().rimuovi(TFormAree::ClasseWizardRegole);
    // Same mode as the second case, where the action was visible; the missing registration is the
    // only difference.
    apri(TFormAree::CreateConModalita(nullptr, true));
    EXPECT_FALSE(f->actCreaRegola->isVisible());
}

TEST_F(AreeTest, AntiPassBackMostraIlTesto) {
    apri(new TFormAree(nullptr));
    EXPECT_EQ(f->labelAntiPassBack->text(), "Anti Pass Back attivato");
    struct Caso {
        int valore;
        const char* testo;
    };
    // A1 starts at 1 and a spin box signals only real changes, so 0 has to come first: 1 to 0,
    // then 0 to 1, both reach the label and the row.
    for (const Caso c : {Caso{0, "Anti Pass Back non attivato"}, Caso{1, "Anti Pass Back attivato"}}) {
        f->spinAntiPassBack->setValue(c.valore);
        EXPECT_EQ(f->labelAntiPassBack->text(), c.testo);
        EXPECT_EQ(f->Area().at(0, "anti_pass_back").asInteger(), c.valore);
    }
    // Still in edit although the value is back to the 1 it started from.
    EXPECT_EQ(f->Stato(), fgInEdit);
    // Only 0 and 1 have a text; null and other numbers such as 2 give an empty one.
    EXPECT_EQ(aree::testoAntiPassBack(QVariant()), "");
    EXPECT_EQ(aree::testoAntiPassBack(2), "");
}

// Two kinds of edit, a rule switched off and a new area code, go through one save. The rules,
// activity, machine and terminal that named A1 must all name A9 afterwards.
TEST_F(AreeTest, RegolaSpentaEAreaRinominataInUnSalvataggio) {
    apri(new TFormAree(nullptr));
    const int r10 = riga(f->Regole(), "id_regola_accessi", 10);
    KvaRowSetModel* m = f->gridRegole->modello();
    auto* giorni =
        qobject_cast<QStyledItemDelegate*>(f->gridRegole->vista()->itemDelegateForColumn(m->colonnaDi("bws")));
    ASSERT_TRUE(giorni);
    // Rule 10 was seeded with 248, binary 11111000: five bits set, shown as the five days from
    // Monday to Friday.
    EXPECT_EQ(giorni->displayText(f->Regole().value(r10, "bws"), QLocale()), "LUN,MAR,MER,GIO,VEN");
    // Only the switch can be changed.
    EXPECT_FALSE(m->impostaValore(r10, m->colonnaDi("id_gruppo_accessi"), 2));
    ASSERT_TRUE(m->impostaValore(r10, m->colonnaDi("attiva"), false));
    EXPECT_EQ(f->Stato(), fgInEdit);
    f->editCodiceArea->setText("A9");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(regole(), "10:A9:off 11:A9:on 12:A2:on");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_area FROM attivita WHERE codice_attivita = 'T1'"), "A9");
    EXPECT_EQ(
        db().scalar<QString>("SELECT codice_area FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'RT1'"),
        "A9");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_area FROM terminali"), "A9");
    EXPECT_EQ(f->windowTitle(), "Area: A9 - Reparto uno");
    EXPECT_FALSE(f->DatiModificati());

    // Deleting a rule row in the grid deletes that rule only.
    m->eliminaRiga(riga(f->Regole(), "id_regola_accessi", 11));
    f->actSalva->trigger();
    EXPECT_EQ(regole(), "10:A9:off 12:A2:on");
}

TEST_F(AreeTest, NuovaAreaConIValoriIniziali) {
    apri(new TFormAree(nullptr));
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->windowTitle(), "Nuova Area");
    EXPECT_EQ(f->Regole().rowCount(), 0);
    QTest::keyClicks(f->editCodiceArea, "A3");
    QTest::keyClicks(f->editNomeArea, "Magazzino");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    const RowSet a = db().query("SELECT * FROM aree WHERE codice_area = 'A3'");
    ASSERT_EQ(a.rowCount(), 1);
    // The test typed only code and name, so these three values have to be filled in without the
    // user.
    EXPECT_FALSE(a.at(0, "da_monitorare").asBoolean());
    EXPECT_EQ(a.at(0, "anti_pass_back").asInteger(), 0);
    EXPECT_FALSE(a.at(0, "id_area").isNull());
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(AreeTest, DuplicatoRifiutatoDalDatabaseNonScriveNiente) {
    apri(new TFormAree(nullptr));
    // Leaves a valid rule change pending beside the duplicate code A2. If the save were not all or
    // nothing, rule 10 would show as off in the table.
    f->gridRegole->modello()->impostaValore(riga(f->Regole(), "id_regola_accessi", 10),
                                            f->gridRegole->modello()->colonnaDi("attiva"), false);
    f->editCodiceArea->setText("A2");
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(regole(), "10:A1:on 11:A1:on 12:A2:on");
    // The refused edits stay in the window, so the user can correct the code and save again.
    EXPECT_TRUE(f->DatiModificati());
}

TEST_F(AreeTest, EliminazioneRifiutataOConLeSueRegole) {
    apri(new TFormAree(nullptr));
    // A1 still has machines, activities and terminals.
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // Two dialogs: the confirmation answered with yes, then the message that refuses the deletion.
    ASSERT_EQ(risposte().richieste().size(), 2) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM aree WHERE codice_area = 'A1'"), 1);

    f->PosizionaSuRecord("codice_area", "A2");
    ASSERT_EQ(f->editCodiceArea->text(), "A2");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // One dialog this time, the confirmation. Rule 12 belonged to A2 and goes with it, while the
    // rules of A1 stay.
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM aree WHERE codice_area = 'A2'"), 0);
    EXPECT_EQ(regole(), "10:A1:on 11:A1:on");
}

TEST_F(AreeTest, CreaRegolaRicaricaSoloDopoOk) {
    for (bool ok : {false, true}) {
        registroFinestre().registraFinestra(TFormAree::ClasseWizardRegole, [this, ok](QWidget* o) {
            return new WizardFinto(o, db(), ok);
        });
        apri(TFormAree::CreateConModalita(nullptr, true));
        ASSERT_TRUE(f->actCreaRegola->isVisible());
        f->actCreaRegola->trigger();
        // After Cancel the table already holds rule 20, yet the window still shows 2 rows because
        // it did not reload; after OK it shows 3.
        EXPECT_EQ(f->Regole().rowCount(), ok ? 3 : 2) << ok;
        // Takes rule 20 away so that the second round starts from two rules and can insert the
        // same id.
        db().exec("DELETE FROM policies_x_gruppi_accessi WHERE id_regola_accessi = 20");
        delete f.data();
    }
}

TEST_F(AreeTest, StampePolitichEDettaglio) {
    for (const char* nome : {"aree", "dettaglio_area"}) {
        // The macro is joined to the literals at compile time, so it has to be a string literal
        // itself.
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/" + nome + ".fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly)) << nome;
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES (:nome, :corpo)",
                  {{"nome", nome}, {"corpo", modello.readAll()}});
    }
    apri(TFormAree::CreateConModalita(nullptr, true));
    struct Caso {
        std::function<void()> stampa;
        QStringList attesi;
    };
    const Caso casi[] = {
        {[this] { f->actStampa->trigger(); },
         {"Politiche accesso per Area", "Area: A1 - Reparto uno", "Anti Pass Back attivato", "Operai", "Impiegati",
          "USER:"}},
        {[this] { f->actDettaglioArea->trigger(); },
         {"Dettaglio Area", "Stoccaggio: W1", "Ingresso", "Capacità Area: 40", "Regola 11"}},
    };
    for (const Caso& c : casi) {
        risposte().azzera();
        c.stampa();
        // No printer here: the sheet goes to a PDF whose name the message gives.
        ASSERT_EQ(risposte().richieste().size(), 1);
        // Keeps everything after the first carriage return: "text\rfile.pdf" gives "file.pdf".
        const QString pdf = ultimoMessaggio().section('\r', 1);
        const QString testo = testoPdf(pdf);
        for (const QString& atteso : c.attesi)
            EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << testo.toStdString();
    }
}

}  // namespace
