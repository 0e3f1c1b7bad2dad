/*
 * Checks the activity window, from numbering and required fields to links, drag and drop, deletion
 * and the printed barcode sheet, against a seeded database. Each test opens the window on activity
 * 5 through apri, edits it by keys, combos or rows dragged from the side registries, and triggers
 * an action. The outcome is then compared with the tables, the window's row sets and the dialogs
 * recorded by risposte(). Answers are pushed before the action that needs them, and the record is
 * cleared where a test counts dialogs after earlier steps.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "risorse/Attivita.h"
#include "risorse/TFormAttivita.h"
#include "support/DbTest.h"
#include "support/TendinaCombo.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

namespace {

// Area A1; classes C1 (machines RT1, RT2; default RT1) and C2; profile P1
// held by operator 1; activity 5 in A1 with class C1 and profile P1.
class AttivitaTest : public DbTest {
protected:
    // The link tables are filled without column names, so the values follow the column order:
    // machine then class, activity then class, activity then profile. Activity 5 ends up with
    // exactly one class and one profile, which the drag tests rely on.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO aree (codice_area, nome_area) VALUES ('A1', 'Reparto uno');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica) VALUES"
            "  ('RT1', 'Sega'), ('RT2', 'Troncatrice');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa,"
            "  codice_risorsa_default) VALUES ('C1', 'Seghe', 'RT1'), ('C2', 'Presse', NULL);"
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('RT1', 'C1'), ('RT2', 'C1');"
            "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo) VALUES"
            "  ('P1', 'Tagliatore');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (1, 'Rossi', 'Mario');"
            "INSERT INTO operatori_x_profili_professionali (id_operatore, codice_profilo_professionale, data_inizio)"
            "  VALUES (1, 'P1', '2024-01-01');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_area, classe_risorsa_di_default) VALUES"
            "  ('5', 'Taglio', 'A1', 'C1');"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche VALUES ('5', 'C1');"
            "INSERT INTO attivita_x_profili_professionali VALUES ('5', 'P1');");
    }
    // The window is destroyed while the registry and the database still exist; f is null, and the
    // delete harmless, if the test has closed it already.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Moves to activity 5 by its code because the table also holds the fixed activity MAN, so the
    // first record is not something to rely on. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void apri() {
        f = new TFormAttivita(nullptr);
        f->show();
        f->ApriDaRegistro();
        f->PosizionaSuRecord("codice_attivita", "5");
        ASSERT_EQ(f->editCodiceAttivita->text(), "5");
    }
    // Drops the registry's row with that code on the grid.
    bool trascina(TFrameRegistroSpalla* registro, const QString& campo, const QString& codice, KvaGriglia* su) {
        // The row must be focused before the payload is taken, since the payload is built from the
        // grid's selection.
        registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), campo, codice));
        // True means the grid took charge of the drop, not that a row was added: a duplicate also
        // returns true and raises a message.
        return su->rilascia(registro->gridRegistro->payloadSelezione());
    }
    // Selects by the code stored as item data, not by the visible text. An unknown code gives
    // index -1, which leaves the combo with nothing selected.
    void scegli(QComboBox* c, const QString& codice) { c->setCurrentIndex(c->findData(codice)); }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Class and profile codes of one activity, read from the tables and sorted together; activity
    // 5 starts as "C1,P1". An activity without links gives an empty string.
    std::string link(const QString& codice) {
        const RowSet rs = db().query(
            "SELECT codice_classe_risorsa AS c FROM attivita_x_classi_risorse_tecnologiche WHERE codice_attivita = :c"
            " UNION ALL SELECT codice_profilo_professionale FROM attivita_x_profili_professionali"
            " WHERE codice_attivita = :c ORDER BY 1",
            {{"c", codice}});
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) r << rs.at(i, "c").asString();
        return r.join(',').toStdString();
    }
    // Counts the fixed MAN as well, so the seeded state is 2.
    int attivita() { return db().scalar<int>("SELECT count(*) FROM attivita"); }

    QPointer<TFormAttivita> f;
};

// A stand-in for the windows the cell buttons open: records where it is asked to go.
class FinestraRegistrata : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Only notes the request as window|field|value; the third argument is ignored and no record is
    // looked for.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int) override {
        chiamate << objectName() + "|" + Campo + "|" + Valore.toString();
    }
    // Static because the windows are created inside the form under test and the test never holds a
    // pointer to them. It outlives each window, so a test must clear it before use.
    static inline QStringList chiamate;
};

// Follows a new activity from the empty form to the tables: the final number is drawn at save
// time, and the links collected under the placeholder key must end up under that number.
TEST_F(AttivitaTest, NuovaAttivitaNumerataConTuttiILink) {
    apri();
    EXPECT_EQ(f->windowTitle(), "Attivita: Taglio");
    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->editCodiceAttivita->text(), "");   // the placeholder key is not shown
    EXPECT_EQ(f->comboUnitaMisura->currentData().toString(), "MIN");
    // A new activity starts without links, although the one shown before had a class and a
    // profile.
    EXPECT_EQ(f->Dati().classi.rowCount() + f->Dati().profili.rowCount(), 0);
    QTest::keyClicks(f->editNomeAttivita, "Pressatura");
    scegli(f->comboArea, "A1");
    EXPECT_EQ(f->editNomeArea->text(), "Reparto uno");
    // C2 is only chosen as default and never dropped on the grid, so its link after the save can
    // come from nowhere but the save itself.
    scegli(f->comboClasseDefault, "C2");
    EXPECT_TRUE(trascina(f->frameRegistroClassi, "codice_classe_risorsa", "C1", f->gridClassi));
    EXPECT_TRUE(trascina(f->frameRegistroProfili, "codice_profilo_professionale", "P1", f->gridProfili));
    // Each list takes rows only from its own registry.
    EXPECT_FALSE(f->gridClassi->rilascia(f->frameRegistroProfili->gridRegistro->payloadSelezione()));
    EXPECT_EQ(f->Stato(), fgInEdit);

    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_attivita FROM attivita WHERE nome_attivita = 'Pressatura'"), "1");
    // The default class is always among the enabled ones.
    EXPECT_EQ(link("1"), "C1,C2,P1");
    // No link may stay behind under the placeholder key once the real code is known.
    EXPECT_EQ(link(ChiaveProvvisoria), "");
    EXPECT_EQ(f->editCodiceAttivita->text(), "1");
    EXPECT_EQ(f->windowTitle(), "Attivita: Pressatura");
    EXPECT_EQ(f->Stato(), fgIniziale);
    // Machines and operators able to do it follow from the links.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_risorse_tecnologiche WHERE codice_attivita = '1'"), 2);
    // Operator 1 holds P1, the profile dropped above. The two machines counted before are RT1 and
    // RT2 of class C1; C2 has none.
    EXPECT_EQ(db().scalar<int>("SELECT id_operatore FROM attivita_x_operatori WHERE codice_attivita = '1'"), 1);
}

// Leaves out one required field at a time. Each refusal must come before anything is written, and
// leave the input in the window.
TEST_F(AttivitaTest, DescrizioneEAreaObbligatorie) {
    apri();
    struct Caso {
        const char* descrizione;
        const char* area;
        const char* messaggio;
    };
    // The null area means that none is chosen; the empty description types no keys at all.
    for (const Caso c : {Caso{"", "A1", "Indicare La Descrizione della Attività"},
                         Caso{"Saldatura", nullptr, "Inserire l'Area dove si effettua l'attività"}}) {
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert) << c.messaggio;
        QTest::keyClicks(f->editNomeAttivita, c.descrizione);
        if (c.area) scegli(f->comboArea, c.area);
        // Adds a profile link so that the refused save has a pending child row as well as the
        // activity itself.
        f->frameRegistroProfili->FocalizzaRiga(0);
        f->gridProfili->rilascia(f->frameRegistroProfili->gridRegistro->payloadSelezione());
        risposte().azzera();
        f->actSalva->trigger();
        ASSERT_EQ(risposte().richieste().size(), 1);
        EXPECT_EQ(ultimoMessaggio(), QString::fromUtf8(c.messaggio));
        EXPECT_EQ(attivita(), 2) << c.messaggio;   // "5" and the fixed "MAN"
        // The counter is still at 0, so a refused save uses up no number.
        EXPECT_EQ(db().scalar<int>("SELECT ultimo FROM contatori WHERE nome = 'id_attivita'"), 0);
        EXPECT_EQ(f->editCodiceAttivita->text(), "");   // the placeholder key is not shown
        EXPECT_TRUE(f->DatiModificati());
        // Drops the rejected record so that the next round can start a new one from a settled
        // window.
        f->AnnullaModifiche();
    }
}

// Each look-up's drop-down lists the code and the name under their captions;
// the box keeps the code.
TEST_F(AttivitaTest, LookupConCodiceENome) {
    db().exec("INSERT INTO gruppi_attivita (codice_gruppo_attivita, descrizione_gruppo_attivita)"
              " VALUES ('G1', 'Lavorazioni meccaniche')");
    apri();
    f->actNuovo->trigger();
    struct Caso {
        QComboBox* combo;
        const char* intestazioni;
        const char* riga;
    };
    for (const Caso& c : {Caso{f->comboArea, "Codice | Nome", "A1 | Reparto uno"},
                          Caso{f->comboGruppo, "Codice | Descrizione Gruppo Attività", "G1 | Lavorazioni meccaniche"},
                          Caso{f->comboClasseDefault, "Codice | Descrizione", "C1 | Seghe"}}) {
        const QStringList righe = tendinaCombo::righe(c.combo);
        ASSERT_GE(righe.size(), 2) << c.intestazioni;
        EXPECT_EQ(righe[0], QString::fromUtf8(c.intestazioni));
        EXPECT_TRUE(righe.contains(QString::fromUtf8(c.riga))) << righe.join('\n').toStdString();
    }
    // On a string list this compares the whole first entry, not the beginning of its text.
    EXPECT_TRUE(tendinaCombo::righe(f->comboUnitaMisura).startsWith(QStringLiteral("Codice | Nome")));
    scegli(f->comboGruppo, "G1");
    // The closed combo shows the code alone, while the name goes to the field beside it.
    EXPECT_EQ(f->comboGruppo->currentText(), "G1");
    EXPECT_EQ(f->editNomeGruppo->text(), "Lavorazioni meccaniche");
}

// setval marks 1 as already used and MAXVALUE is 1 too, so the next number drawn is an error
// raised by the database. The save must report it and leave both the table and the pending edits
// as they were.
TEST_F(AttivitaTest, NumerazioneFallitaFermaIlSalvataggio) {
    // The counter draws from its sequence, which has nothing left to give.
    db().execScript("CREATE SEQUENCE id_attivita_seq MINVALUE 0 MAXVALUE 1; SELECT setval('id_attivita_seq', 1);");
    apri();
    f->actNuovo->trigger();
    QTest::keyClicks(f->editNomeAttivita, "Collaudo");
    scegli(f->comboArea, "A1");
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(ultimoMessaggio().startsWith("Errore:\r\n")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    // Still the seeded 5 and MAN: the new activity did not get in without a number.
    EXPECT_EQ(attivita(), 2);
    EXPECT_EQ(f->editCodiceAttivita->text(), "");   // the placeholder key is not shown
    EXPECT_TRUE(f->DatiModificati());
}

TEST_F(AttivitaTest, ClasseDefaultTolta) {
    apri();
    // The Delete key empties the look-up.
    f->comboClasseDefault->findChild<QAction*>("comboClasseDefaultSvuota")->trigger();
    EXPECT_EQ(f->editNomeClasseDefault->text(), "");
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(db().query("SELECT classe_risorsa_di_default FROM attivita WHERE codice_attivita = '5'")
                    .value(0, 0)
                    .isNull());
    // Filters the registry by the given type and returns the listed codes. The load is completed
    // before the rows are read, otherwise the list might hold only a part of them.
    auto elencate = [this](const QString& tipologia) {
        f->cbTipologia->setCurrentText(tipologia);
        // Chosen again, the same entry searches again too.
        f->ApplicaTipologia(tipologia);
        f->frameRegistroAttivita->CompletaCaricamento();
        QStringList codici;
        const RowSet& r = f->frameRegistroAttivita->GetQueryRegistro();
        for (int i = 0; i < r.rowCount(); ++i) codici << r.at(i, "codice_attivita").asString();
        return codici.join(',').toStdString();
    };
    // Activity 5 qualifies because its default class has just been saved as null.
    EXPECT_EQ(elencate("RILEVABILI SENZA CLASSE RISORSA"), "5,MAN");
    db().exec("UPDATE attivita SET flag_attivita_non_rilevabile = true WHERE codice_attivita = '5'");
    // The same entry as before, so the combo does not change and signals nothing; the direct call
    // is what searches again and sees the updated flag.
    EXPECT_EQ(elencate("RILEVABILI SENZA CLASSE RISORSA"), "MAN");
    EXPECT_EQ(elencate("DI SISTEMA"), "MAN");
    EXPECT_EQ(elencate("<TUTTE>"), "5,MAN");
}

// C1 and P1 are already linked to activity 5, so both drops are duplicates. Each is accepted by
// its grid, answered with one information message, and leaves the list at a single row.
TEST_F(AttivitaTest, TrascinamentoDoppioAvvisaENonAggiunge) {
    apri();
    struct Caso {
        TFrameRegistroSpalla* registro;
        const char* campo;
        const char* codice;
        KvaGriglia* griglia;
        const char* messaggio;
    };
    for (const Caso& c : {Caso{f->frameRegistroClassi, "codice_classe_risorsa", "C1", f->gridClassi,
                               "Attenzione Classe già Associata alla risorsa Tecnologica"},
                          Caso{f->frameRegistroProfili, "codice_profilo_professionale", "P1", f->gridProfili,
                               "Attenzione Profilo Professionale già Associato"}}) {
        risposte().azzera();
        EXPECT_TRUE(trascina(c.registro, c.campo, c.codice, c.griglia));
        ASSERT_EQ(risposte().richieste().size(), 1);
        EXPECT_EQ(ultimoMessaggio(), QString::fromUtf8(c.messaggio));
        EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoInformazione);
        EXPECT_EQ(c.griglia->rowSet()->rowCount(), 1);
    }
    // A refused duplicate must not mark the record as changed.
    EXPECT_FALSE(f->DatiModificati());
}

// A refresh reloads the link lists from the tables but keeps what was typed in the fields.
TEST_F(AttivitaTest, F5ScartaITrascinamentiMaNonLeModifiche) {
    apri();
    QTest::keyClicks(f->editNomeAttivita, " fine");
    EXPECT_TRUE(trascina(f->frameRegistroClassi, "codice_classe_risorsa", "C2", f->gridClassi));
    ASSERT_EQ(f->Dati().classi.rowCount(), 2);
    f->AggiornaDati();
    // Back from two rows to one: C2 was dropped but never saved, so the reload loses it.
    EXPECT_EQ(f->Dati().classi.rowCount(), 1);
    EXPECT_EQ(f->editNomeAttivita->text(), "Taglio fine");
    f->actSalva->trigger();
    EXPECT_EQ(db().scalar<QString>("SELECT nome_attivita FROM attivita WHERE codice_attivita = '5'"), "Taglio fine");
    // The later save writes the name only; C2 must not come back with it.
    EXPECT_EQ(link("5"), "C1,P1");
}

// Changes the key, removes a profile and adds a class in one save, then saves twice more to prove
// that the rows held by the window follow the new key.
TEST_F(AttivitaTest, CodiceCambiatoConLinkTolti) {
    apri();
    // Machines of the focused class, operators of the focused profile.
    EXPECT_EQ(f->RisorseClasse().rowCount(), 2);
    EXPECT_EQ(f->OperatoriProfilo().at(0, "cognome_operatore").asString(), "Rossi");
    f->editCodiceAttivita->clear();
    QTest::keyClicks(f->editCodiceAttivita, "tg");
    // Typed in lower case and turned into capitals by the field.
    EXPECT_EQ(f->editCodiceAttivita->text(), "TG");
    // Row 0 is P1, the only profile of this activity, so no profile may be left after the save.
    f->gridProfili->modello()->eliminaRiga(0);
    EXPECT_TRUE(trascina(f->frameRegistroClassi, "codice_classe_risorsa", "C2", f->gridClassi));
    f->actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // C1 moved over from the old code, C2 was added and P1 is gone; nothing remains under "5".
    EXPECT_EQ(link("TG"), "C1,C2");
    EXPECT_EQ(link("5"), "");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita WHERE codice_attivita = '5'"), 0);
    // Saved again: the rows in memory carry the new code. The default class
    // C1 cannot go: the save puts it back.
    for (const char* classe : {"C2", "C1"}) {
        RowSet& classi = f->Dati().classi;
        classi.locate("codice_classe_risorsa", classe);
        // locate has left the cursor on the wanted class, and the cursor's row number is what the
        // grid model deletes.
        f->gridClassi->modello()->eliminaRiga(classi.cursore());
        f->actSalva->trigger();
        ASSERT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
        // "C1" in both rounds, for different reasons: first C2 is really removed, then C1 is
        // removed and restored as the default class.
        EXPECT_EQ(link("TG"), "C1") << classe;
    }
}

TEST_F(AttivitaTest, EliminazioneConILinkORifiutata) {
    apri();
    // The area now refers to activity 5, and that reference has to block the deletion.
    db().exec("UPDATE aree SET codice_attivita = '5'");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // The confirmation and then the refusal; with the reference cleared below, only the
    // confirmation remains.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(attivita(), 2);

    db().exec("UPDATE aree SET codice_attivita = NULL");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(attivita(), 1);
    EXPECT_EQ(link("5"), "");
    EXPECT_EQ(f->Stato(), fgIniziale);
}

// The button that opens a class is shown only if a window for it is registered. The form is
// therefore opened twice, before and after the registration.
TEST_F(AttivitaTest, PulsantiDiCellaESchedaArea) {
    apri();
    const int apriClasse = f->gridClassi->modello()->colonnaDi("apri");
    EXPECT_FALSE(f->gridClassi->modello()->colonna(apriClasse).visibile);
    delete f.data();

    FinestraRegistrata::chiamate.clear();
    for (const char* classe : {"TFormClassiRisorseTecnologiche", "TFormRisorseTecnologiche"})
        registroFinestre().registraFinestra(classe, [classe](QWidget* o) {
            // The object name tells the two registered classes apart in the record, since both
            // create the same type.
            auto* w = new FinestraRegistrata(o);
            w->setObjectName(classe);
            return w;
        });
    apri();
    // The column number comes from the first window and still holds, as the button column exists
    // in both and only its visibility differs.
    EXPECT_TRUE(f->gridClassi->modello()->colonna(apriClasse).visibile);
    f->ApriClasse(0);
    // Row 1 of the machines of the focused class C1, where row 0 is RT1 and row 1 RT2.
    f->ApriRisorsa(1);
    EXPECT_EQ(FinestraRegistrata::chiamate,
              QStringList({"TFormClassiRisorseTecnologiche|codice_classe_risorsa|C1",
                           "TFormRisorseTecnologiche|codice_risorsa_tecnologica|RT2"}));
    f->ApriArea();
    QPointer<QWidget> area;
    // The form hands back no pointer to the window it opens, so it is searched for by object name
    // among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TFormAree") area = w;
    ASSERT_TRUE(area);
    EXPECT_EQ(area->windowTitle(), "Area: A1 - Reparto uno");
    // f does not point to this window, so TearDown would not delete it.
    delete area.data();
}

// Prints the list to a PDF and checks it three ways: the rows fed to the report, the text of the
// PDF, and the positions of the prepared elements on the page.
TEST_F(AttivitaTest, FoglioConICodiciABarre) {
    db().exec("INSERT INTO attivita (codice_attivita, nome_attivita, codice_area) VALUES ('12', 'Verniciatura', 'A1')");
    EXPECT_EQ(attivita::codiceABarre("12"), "AT12");
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/elenco_attivita.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('elenco_attivita', :corpo)",
              {{"corpo", modello.readAll()}});
    apri();
    const QString pdf = cartellaTemporanea() + "/attivita.pdf";
    risposte().azzera();
    // The pushed answer is the path that the preview dialog uses as its output file.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    const RowSet& feed = f->DatasetStampa();
    QStringList codici;
    for (int i = 0; i < feed.rowCount(); ++i) codici << feed.at(i, "bar_code_attivita").asString();
    // The codes sort as text, so "12" comes before "5" and MAN is last; each has AT in front.
    EXPECT_EQ(codici, QStringList({"AT12", "AT5", "ATMAN"}));
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Elenco Attività", "Verniciatura", "CHIUDI LAVORAZIONE", "ANNULLA LOTTIZZAZIONE",
                               "Pag. 1 di 1"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();

    // Two columns: 12 and 5 down the left, MAN on the right; each command
    // barcode of the footer under its caption.
    const KvaReport& report = f->Report();
    // trova looks at page 0 only, so there must be exactly one page for its results to cover the
    // whole sheet.
    ASSERT_EQ(report.PaginePreparate(), 1);
    // Rectangle of the first element with that type and exactly that text. A null rectangle means
    // not found, so callers check for it before comparing positions.
    auto trova = [&](impaginazione::TipoElemento tipo, const QString& t) {
        for (const auto& e : report.PagineDelDocumento()[0].elementi)
            if (e.tipo == tipo && e.testo == t) return e.rettangolo;
        return QRectF();
    };
    const QRectF at12 = trova(impaginazione::TipoElemento::CodiceABarre, "AT12");
    const QRectF at5 = trova(impaginazione::TipoElemento::CodiceABarre, "AT5");
    const QRectF man = trova(impaginazione::TipoElemento::CodiceABarre, "ATMAN");
    ASSERT_FALSE(at12.isNull() || at5.isNull() || man.isNull());
    // The column fills downwards first: 5 has the same left edge as 12 and sits below it. MAN
    // opens the second column, level with 12.
    EXPECT_EQ(at5.left(), at12.left());
    EXPECT_GT(at5.top(), at12.top());
    EXPECT_EQ(man.top(), at12.top());
    EXPECT_GE(man.left(), at12.left() + 95);
    // The first entry names std::pair and so fixes the type; the others are converted to it.
    for (auto [codice, didascalia] : {std::pair{"CHIUDILAV", "CHIUDI LAVORAZIONE"},
                                      {"SCSCARTASN", "SCARTA SERIAL NUMBER"},
                                      {"LTRICHIESTA", "RICHISTA LOTTIZZAZIONE"},
                                      {"LTCONFERMA", "CONFERMA LOTTIZZAZIONE"},
                                      {"LTANNULLA", "ANNULLA LOTTIZZAZIONE"}}) {
        const QRectF barre = trova(impaginazione::TipoElemento::CodiceABarre, codice);
        const QRectF scritta = trova(impaginazione::TipoElemento::Testo, didascalia);
        ASSERT_FALSE(barre.isNull() || scritta.isNull()) << codice;
        // The small tolerance absorbs floating-point rounding when the barcode starts right where
        // the caption ends.
        EXPECT_GE(barre.top(), scritta.bottom() - 1e-6) << codice;
        EXPECT_NEAR(barre.center().x(), scritta.center().x(), 1e-6) << codice;
        // Measured against MAN in the right column: every footer barcode must start below it.
        EXPECT_GT(barre.top(), man.bottom()) << codice;
    }
}

}  // namespace
