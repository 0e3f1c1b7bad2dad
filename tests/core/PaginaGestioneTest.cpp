// Pages, frames of other subsystems, master-detail details and record keys
// in the save of a management form.
#include "core/Dialoghi.h"
#include "core/FrameGestione.h"
#include "core/KvaMessageDialog.h"
#include "core/PaginaGestione.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "FormProva.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace gestione;
namespace Dlg = KvaMessageDialog;

namespace {

// Notes of a record, whose foreign key is "testata", not the header's "codice".
class PagineDbTest : public GestioneDbTest {
protected:
    void SetUp() override {
        GestioneDbTest::SetUp();
        db().execScript(
            "CREATE TABLE prova_note (testata text NOT NULL REFERENCES prova_gestione ON UPDATE CASCADE,"
            "  n integer NOT NULL, testo text, PRIMARY KEY (testata, n));"
            "CREATE TABLE prova_revisioni (codice text NOT NULL REFERENCES prova_gestione,"
            "  revisione integer NOT NULL, testo text, PRIMARY KEY (codice, revisione));");
        inserisci("A1", "Primo");
        inserisci("A2", "Secondo");
        // The headers come first, because prova_note rows refer to them by foreign key.
        db().exec("INSERT INTO prova_note VALUES ('A1', 1, 'nota uno'), ('A2', 1, 'nota due')");
        db().exec("INSERT INTO prova_righe VALUES ('A1', 1, 'riga uno')");
    }
    void TearDown() override {
        // The window register is shared by the whole process. Without this reset a frame class
        // registered by one test would still be there for the next, and a check that an
        // unregistered class gives null would fail.
        registroFinestre().azzera();
        GestioneDbTest::TearDown();
    }
};

// The test form with two pages: the notes (own key column) and the rows.
class TFormProvaPagine : public TFormProva {
public:
    TFormProvaPagine() {
        schede = new QTabWidget(AreaGestione());
        schede->setObjectName("pcPagine");
        AreaGestione()->layout()->addWidget(schede);
        // The base form saves its rows as a part of its own; here they are a page.
        Salvataggio().rimuovi("righe");
        // Works on a copy of the header part. The delete statement added here is what lets
        // EliminaRecord remove the header row itself.
        ParteSalvataggio testata = Salvataggio().parti().first();
        testata.elimina = eliminazioneSql("DELETE FROM prova_gestione WHERE codice = :codice");
        Salvataggio().aggiungi(testata);

        // The notes page maps its own column "testata" to the record key "codice": the loader
        // filters on it, new rows receive it, and the delete statement is bound to the record key.
        // New rows are numbered from their zero-based index, so the first gets n = 1.
        note = new PaginaGestione(schede, "note", "Note", "gridNote", "navBarNote");
        note->colonne({{.campo = "n", .didascalia = "N."}, {.campo = "testo", .didascalia = "Testo"}})
            .caricatore([this](Connection& db, const ChiaviRecord& k) {
                // Counts loader calls, so that tests can tell a page that was read from one that
                // was skipped.
                ++lettureNote;
                return db.query("SELECT * FROM prova_note WHERE testata = :c ORDER BY n", {{"c", k.value("codice")}});
            })
            .chiave("testata", "codice")
            .valoriNuovaRiga([](RowSet& rs, int riga, const ChiaviRecord&) { rs.setValue(riga, "n", riga + 1); })
            .scrittura(UpdateSql{"INSERT INTO prova_note VALUES (:testata, :n, :testo)",
                                 "UPDATE prova_note SET testo = :testo WHERE testata = :OLD_testata AND n = :OLD_n",
                                 "DELETE FROM prova_note WHERE testata = :OLD_testata AND n = :OLD_n"})
            .eliminazione(eliminazioneSql("DELETE FROM prova_note WHERE testata = :codice"));
        registraPagina(note);

        // This page works on the form's own `righe` row set, so tests read the page through
        // f->righe. It has no delete statement, and for that reason a record that still has rows
        // cannot be deleted.
        righePagina = new PaginaGestione(schede, "righe", "Righe", "gridRighe");
        righePagina->usaRowSet(&righe)
            .caricatore([this](Connection& db, const ChiaviRecord& k) {
                ++lettureRighe;
                return db.query("SELECT * FROM prova_righe WHERE codice = :c ORDER BY riga", {{"c", k.value("codice")}});
            })
            .righeNuovoRecord([](Connection&, RowSet& rs, const ChiaviRecord& k) {
                // A new record starts with one default row. It carries whatever key is current at
                // that moment, the provisional one, which the save replaces.
                const int r = rs.appendRow();
                rs.setValue(r, "codice", k.value("codice"));
                rs.setValue(r, "riga", 1);
                rs.setValue(r, "testo", "predefinita");
            })
            .chiave("codice", "codice")
            .scrittura(sqlRighe());
        // A control on the second page, out of sight while the notes are in front; the validation
        // test needs it to see the form change page.
        editNascosto = new QLineEdit(righePagina);
        editNascosto->setObjectName("editNascosto");
        righePagina->layout()->addWidget(editNascosto);
        registraPagina(righePagina);
    }

    void ApriPerModifica(const ParametriGestione& p) override {
        // Checked before the base call and the detail load, so that a refused load leaves both
        // header and pages untouched.
        if (!caricamentoAmmesso(Stato())) return;
        TFormProva::ApriPerModifica(p);
        // The first parameter is the record's code. The pages get it by name, as the key their
        // loaders look up.
        caricaDettagli({{"codice", p.value(0)}});
    }
    void ApriPerInserimento(const ParametriGestione& p) override {
        TFormProva::ApriPerInserimento(p);
        // The number does not exist yet, so the pages start on the provisional key and receive the
        // real one when the record is saved.
        nuoviDettagli({{"codice", ChiaveProvvisoria}});
    }

    QTabWidget* schede;
    PaginaGestione* note;
    PaginaGestione* righePagina;
    QLineEdit* editNascosto;
    // How many times the loader of each page has run since the form was built.
    int lettureNote = 0;
    int lettureRighe = 0;
};

class FormPagineTest : public PagineDbTest {
protected:
    // The form is really shown, then opened on a record from its register; the tests rely on which
    // page is in front and, in one case, on keyboard focus.
    void SetUp() override {
        PagineDbTest::SetUp();
        f = new TFormProvaPagine;
        f->show();
        f->ApriDaRegistro();
    }
    void TearDown() override {
        // The form is destroyed while the database is still there. The QPointer turns null if the
        // form has already been deleted, and delete then has no effect.
        delete f.data();
        PagineDbTest::TearDown();
    }
    // Looks the action up by object name. An unknown name gives null, and the callers trigger the
    // result without checking it.
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }
    QPointer<TFormProvaPagine> f;
};

TEST_F(FormPagineTest, PaginaMaiMostrataNonELettaNeScritta) {
    ASSERT_EQ(f->codiceMostrato(), "A1");
    // Opening the record reads the page in front once and leaves the other alone until it is
    // selected.
    EXPECT_EQ(f->lettureNote, 1);
    EXPECT_TRUE(f->note->caricata());
    EXPECT_EQ(f->note->righe().rowCount(), 1);
    EXPECT_EQ(f->lettureRighe, 0) << "la pagina nascosta non si legge";
    EXPECT_FALSE(f->righePagina->caricata());

    // Another session changes the rows meanwhile: a save of the header must
    // not write the page nobody looked at.
    altraConnessione()->exec("UPDATE prova_righe SET testo = 'altrui' WHERE codice = 'A1'");
    QTest::keyClicks(f->editDescrizione, "!");
    azione("actSalva")->trigger();
    // A failed save shows a message, so an empty request list means that it went through. value(0)
    // supplies a default request instead of failing on an empty list.
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo!");
    EXPECT_EQ(db().scalar<QString>("SELECT testo FROM prova_righe WHERE codice = 'A1'"), "altrui");

    // Shown, it is read for the record shown.
    f->schede->setCurrentWidget(f->righePagina);
    EXPECT_EQ(f->lettureRighe, 1);
    // The first read happens on selection, so it already sees the text written by the other
    // session.
    EXPECT_EQ(f->righe.at(0, "testo").asString(), "altrui");
}

TEST_F(FormPagineTest, NuovoRecordScriveLePagineConLaChiaveNumerataSottoIlLoroNome) {
    azione("actNuovo")->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    // A new record reads every page at once, the defaults included.
    EXPECT_TRUE(f->righePagina->caricata());
    EXPECT_EQ(f->righe.rowCount(), 1);
    QTest::keyClicks(f->editDescrizione, "Terzo");
    // The row is added through the grid's model, which fills in the key column and the page's
    // defaults; n becomes 0 + 1 = 1.
    const int r = f->note->griglia()->modello()->aggiungiRiga();
    EXPECT_EQ(f->note->righe().at(r, "testata").asString(), ChiaveProvvisoria);
    EXPECT_EQ(f->note->righe().at(r, "n").asInteger(), 1);
    f->note->righe().setValue(r, "testo", "nuova nota");
    azione("actSalva")->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();

    // The header draws number 1 during the save. The notes store it under "testata" and the rows
    // under "codice", each through the page's own key mapping.
    EXPECT_EQ(db().scalar<QString>("SELECT testo FROM prova_note WHERE testata = '1'"), "nuova nota");
    EXPECT_EQ(db().scalar<QString>("SELECT testo FROM prova_righe WHERE codice = '1'"), "predefinita");
    EXPECT_FALSE(f->DatiModificati());
    // The rows in memory take the new key as well; otherwise a later update would look for the
    // provisional one and match nothing.
    EXPECT_EQ(f->note->righe().at(0, "testata").asString(), "1");
}

TEST_F(FormPagineTest, ModificaDellaPaginaMarcaLaFinestraEAnnullaLaRipristina) {
    // Column 1 is "testo", the second column declared for this grid; column 0 is "n".
    f->note->griglia()->modello()->impostaValore(0, 1, "cambiata");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->windowTitle(), "Prova: A1 *");
    // Cancelling brings back the stored note, so the page must return to "nota uno" along with the
    // header.
    azione("actAnnulla")->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->note->righe().at(0, "testo").asString(), "nota uno");
}

TEST_F(FormPagineTest, ErroreSulControlloMostraLaSuaPaginaELoFocalizza) {
    // The exception carries the name of a control. The form uses it to find the page that holds
    // the control, bring that page forward and set the focus.
    f->righePagina->validazione([](const RowSet&) {
        throw EValidazioneControllo("Errore: Inserire il codice", "editNascosto");
    });
    f->schede->setCurrentWidget(f->righePagina);   // read, so it is checked
    // Back on the first page, so that the page change checked below can only come from the failed
    // validation.
    f->schede->setCurrentIndex(0);
    f->activateWindow();
    // QApplication::focusWidget() reports a widget only for an active window, so the test waits
    // for activation before relying on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    // Makes the form dirty, so that the save has something to do and reaches the validation.
    QTest::keyClicks(f->editDescrizione, "x");
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Errore: Inserire il codice");
    EXPECT_EQ(f->schede->currentWidget(), f->righePagina);
    EXPECT_EQ(QApplication::focusWidget(), f->editNascosto);
    EXPECT_TRUE(f->DatiModificati());
}

TEST_F(FormPagineTest, EliminaPaginePrimaELaTestataPerUltima) {
    // Still referenced by its rows (no page deletes them): kept whole, notes
    // included, and nothing is shown.
    EXPECT_EQ(f->EliminaRecord(), EsitoEliminazione::Trattenuto);
    EXPECT_TRUE(risposte().richieste().isEmpty());
    // The refused delete must end its transaction too; one left open would affect whatever next
    // uses the connection.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_note WHERE testata = 'A1'"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione WHERE codice = 'A1'"), 1);

    // With the rows gone nothing blocks the header any more. The notes must still be deleted
    // before it, as their foreign key has no cascade on delete.
    db().exec("DELETE FROM prova_righe");
    EXPECT_EQ(f->EliminaRecord(), EsitoEliminazione::Eliminato);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione WHERE codice = 'A1'"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_note WHERE testata = 'A1'"), 0);
}

TEST_F(FormPagineTest, RegistroInUnDockConINomiFissati) {
    TFrameRegistroSpalla* r =
        f->aggiungiRegistro("Registro Altro", "dockRegistroAltro", "frameRegistroAltro", Qt::RightDockWidgetArea);
    // The dock is found by the name passed in, not by a generated one. Qt's saveState also
    // identifies docks by object name, so these names must stay stable.
    auto* dock = f->findChild<QDockWidget*>("dockRegistroAltro");
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->windowTitle(), "Registro Altro");
    EXPECT_EQ(dock->widget(), r);
    EXPECT_EQ(r->objectName(), "frameRegistroAltro");
    EXPECT_EQ(f->dockWidgetArea(dock), Qt::RightDockWidgetArea);
}

// ---- a frame of another subsystem --------------------------------------------------------

class FrameAllegatiProva : public QWidget, public FrameGestione {
public:
    explicit FrameAllegatiProva(QWidget* parent) : QWidget(parent) { setObjectName("frameAllegatiProva"); }
    // Remembers the key it was given, so the test can see which record the frame follows; loading
    // also discards the pending change.
    void caricaPer(const ChiaviRecord& chiavi) override {
        caricato = chiavi;
        modifiche = false;
    }
    bool modificato() const override { return modifiche; }
    // The lambdas capture the frame itself, so the part must not be used after the frame is
    // destroyed.
    ParteSalvataggio parteSalvataggio() override {
        ParteSalvataggio p;
        p.nome = "allegati";
        p.modificata = [this] { return modifiche; };
        // The key is read from `chiavi` at write time, not from `caricato`, because for a new
        // record the frame was loaded before the number existed.
        p.scrivi = [this](UnitOfWork& uow, ChiaviRecord& chiavi) {
            uow.db().exec("INSERT INTO prova_note VALUES (:codice, 99, 'allegato')", {{"codice", chiavi.value("codice")}});
        };
        // The flag is cleared in this separate step and not in the write, so writing alone does
        // not mark the frame as saved.
        p.conferma = [this] { modifiche = false; };
        return p;
    }
    void cambia() {
        // Set before the notification, so that a form asking modificato() in response already gets
        // true.
        modifiche = true;
        avvisaModifica();
    }
    ChiaviRecord caricato;
    bool modifiche = false;
};

TEST_F(FormPagineTest, FrameRegistratoEntraNelCaricamentoENelSalvataggio) {
    // A class name nobody registered gives null, not an error.
    EXPECT_EQ(f->aggiungiFrame("TFrameAllegatiProva", f->AreaGestione()), nullptr) << "non registrato";
    registroFinestre().registraFrame("TFrameAllegatiProva",
                                     [](QWidget* parent) { return new FrameAllegatiProva(parent); });
    auto* frame = dynamic_cast<FrameAllegatiProva*>(f->aggiungiFrame("TFrameAllegatiProva", f->AreaGestione()));
    ASSERT_TRUE(frame);
    // Moving the register to another record must reload the frame as well, with the key of that
    // record.
    f->registro->RicaricaEPosiziona("codice", "A2");
    EXPECT_EQ(frame->caricato.value("codice").toString(), "A2");

    frame->cambia();
    EXPECT_TRUE(f->DatiModificati());
    azione("actSalva")->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_note WHERE testata = 'A2' AND n = 99"), 1);
    EXPECT_FALSE(frame->modificato());

    // A new record: the frame's part gets the numbered key.
    azione("actNuovo")->trigger();
    // The header needs a description of its own here; the frame then adds its change to the same
    // save, which writes its row under the number drawn, '1'.
    QTest::keyClicks(f->editDescrizione, "Nuovo");
    frame->cambia();
    azione("actSalva")->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_note WHERE testata = '1' AND n = 99"), 1);
}

// ---- keys and details in the save ------------------------------------------------------------

TEST_F(PagineDbTest, ChiaveEstrattaDaUnaParteValePerLeParteSeguenti) {
    // WHERE false returns no rows but does return the columns, giving an empty row set to append
    // to.
    RowSet revisioni = db().query("SELECT * FROM prova_revisioni WHERE false");
    const int r = revisioni.appendRow();
    revisioni.setValue(r, "codice", "A1");
    revisioni.setValue(r, "revisione", ChiaveProvvisoria);
    revisioni.setValue(r, "testo", "prima revisione");

    SalvataggioGestione s;
    // "codice" is already known, so no function to draw it is passed. "revisione" starts out
    // provisional and is left for a part to fill in.
    s.impostaChiave("codice", [] { return QVariant("A1"); }, {});
    s.aggiungiChiave("revisione", [] { return QVariant(ChiaveProvvisoria); });
    ParteSalvataggio numeratore;
    numeratore.nome = "numeratore";
    // A part can put a key into `chiavi`, and parts written after it see the value. The sequence
    // gives 1, so 1 + 6 = 7 ends up in the revision row. Adding this part after "revisioni" would
    // leave that row with the provisional key.
    numeratore.scrivi = [](UnitOfWork& uow, ChiaviRecord& chiavi) {
        chiavi.insert("revisione", uow.db().scalar<int>("SELECT get_next_id('prova_revisioni', 0)::int + 6"));
    };
    s.aggiungi(numeratore);
    // The row set holds a single new row, so just the insert statement is filled in.
    s.aggiungi(parteRowSet("revisioni", &revisioni,
                           {"INSERT INTO prova_revisioni VALUES (:codice, :revisione, :testo)", "", ""}));
    EXPECT_EQ(s.salva(db()).toString(), "A1");
    EXPECT_EQ(db().scalar<QString>("SELECT testo FROM prova_revisioni WHERE codice = 'A1' AND revisione = 7"),
              "prima revisione");
    EXPECT_EQ(revisioni.at(0, "revisione").asInteger(), 7);
    // The drawn key remains readable after the save, next to the main key that salva returns.
    EXPECT_EQ(s.chiaviSalvate().value("revisione").toInt(), 7);
}

TEST_F(PagineDbTest, DettagliDiOgniRigaMasterSalvatiConLaSuaChiave) {
    RowSet master = db().query("SELECT * FROM prova_gestione ORDER BY codice");
    // Declared after `master`, whose address it holds, so it is destroyed first.
    KvaGriglia griglia(nullptr, "gridMaster");
    griglia.impostaRowSet(&master);
    // Supplies the details of one master row, filtered by the code that row holds when they are
    // asked for.
    griglia.impostaDettaglio([this, &master](int riga) {
        return db().query("SELECT * FROM prova_righe WHERE codice = :c ORDER BY riga",
                          {{"c", master.value(riga, "codice")}});
    });
    // A new master row whose key the save draws.
    const int nuova = griglia.modello()->aggiungiRiga();
    master.setValue(nuova, "codice", ChiaveProvvisoria);
    // Each master gets one new detail row numbered 10 plus its index, so that the checks below can
    // tell which master it was saved under.
    for (int m : {0, 1, nuova}) {
        RowSet* d = griglia.rowSetDettaglio(m);
        const int r = d->appendRow();
        // Provisional even under A1 and A2, whose keys exist already: the save has to take the key
        // from the row's own master, not from the key it draws for the new record.
        d->setValue(r, "codice", ChiaveProvvisoria);
        d->setValue(r, "riga", 10 + m);
        d->setValue(r, "testo", "dettaglio");
    }
    // Row 0 under A1 is the stored one, so this master has an update and an insert in the same
    // save.
    griglia.rowSetDettaglio(0)->setValue(0, "testo", "riga cambiata");

    SalvataggioGestione s;
    // The second function is called during the save to draw the key; here it always gives N1.
    s.impostaChiave("codice", [] { return QVariant(ChiaveProvvisoria); },
                    [](UnitOfWork&) { return QVariant("N1"); });
    // The master part goes in before the details, which take their key from the master rows and
    // need N1 in place first.
    s.aggiungi(parteRowSet("master", &master, TFormProva::sqlTestata()));
    s.aggiungi(parteMasterDettaglio("dettagli", &griglia, TFormProva::sqlRighe(), {{"codice", "codice"}}));
    EXPECT_TRUE(s.modificato());
    s.salva(db());

    EXPECT_EQ(db().scalar<int>("SELECT riga FROM prova_righe WHERE codice = 'A1' AND testo = 'dettaglio'"), 10);
    EXPECT_EQ(db().scalar<int>("SELECT riga FROM prova_righe WHERE codice = 'A2'"), 11);
    EXPECT_EQ(db().scalar<int>("SELECT riga FROM prova_righe WHERE codice = 'N1'"), 10 + nuova);
    EXPECT_EQ(db().scalar<QString>("SELECT testo FROM prova_righe WHERE codice = 'A1' AND riga = 1"), "riga cambiata");
    EXPECT_FALSE(s.modificato());
    // The detail row in memory also ends up with the drawn key, so it matches what was stored.
    EXPECT_EQ(griglia.rowSetDettaglio(nuova)->at(0, "codice").asString(), "N1");
}

}  // namespace
