/*
 * Drives a side list with stacked filter rows, first on its own and then docked in a management
 * form. Text put into a row narrows the list: the fields within one row are alternatives, while
 * the rows are combined, so a record must satisfy them together. The first fixture works through
 * real mouse and key events and so needs an active window; the second sets the text and applies
 * the filters directly. Tests then read the codes left in the list's row set, or the title and
 * state of the form that follows it.
 */
#include "core/Dialoghi.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/grid/KvaGriglia.h"
#include "FormProva.h"
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

// A registry of subjects with stacked filter rows, driven through its widgets.
class RegistroConFiltroTest : public GestioneDbTest {
protected:
    // Fields, table, columns, filters and sorting are set up before Apri loads the rows. The
    // filter added first, "Codice o Nome", is the one a new row starts with.
    void SetUp() override {
        GestioneDbTest::SetUp();
        inserisci("C001", "Rossi Mario", "Milano");
        inserisci("C002", "Rossini Carla", "Roma");
        inserisci("C003", "Bianchi Rosa", "Milano");
        inserisci("F001", "Verdi Rossella", "Torino");
        inserisci("F002", "Neri Paolo", "Milano");
        // The one record with an apostrophe in both code and name, and no city; the quoting tests
        // look for it.
        inserisci("X'01", "D'Angelo");
        registro = std::make_unique<TFrameRegistroSpallaConFiltro>(nullptr, "frameRegistroSoggetti");
        registro->Inizializza(false);
        registro->ImpostaCampi("codice, descrizione, note");
        registro->ImpostaTabella("prova_gestione");
        registro->AggiungiColonna("codice", "Codice", true, true, 80);
        registro->AggiungiColonna("descrizione", "Nome", false, true, 200);
        registro->AggiungiFiltro("codice,descrizione", "Codice o Nome");
        registro->AggiungiFiltro("note", "Città");
        registro->AggiungiFiltro("codice,descrizione,note", "Ovunque");
        registro->AggiungiFiltroLookup("codice", "codice,descrizione", "Codice;Nome", "prova_gestione", "Codice");
        registro->ImpostaOrdinamento("codice");
        registro->Apri();
        registro->resize(400, 500);
        registro->show();
        registro->activateWindow();
        // Focus changes and key events reach the edit boxes reliably only in an active window, so
        // the setup stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(registro.get()));
    }
    void TearDown() override {
        // The frame goes before the base fixture is torn down, as it still holds a query on that
        // fixture's data.
        registro.reset();
        GestioneDbTest::TearDown();
    }

    // QList::value gives null for an index out of range, so the row must exist before a caller
    // dereferences the result.
    TframeFiltroRegistroSpalla* riga(int i) { return registro->RigheFiltro().value(i); }
    // Selecting the old text makes the typed text replace it. Return applies the filter at once;
    // with invio false the change is left to the timer.
    void scrivi(int i, const QString& testo, bool invio = true) {
        QLineEdit* e = riga(i)->edFiltro->lineEdit();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, testo);
        if (invio) QTest::keyClick(e, Qt::Key_Return);
    }
    // The menu belongs to the frame and serves the different rows, so the row's own button must be
    // clicked first to tie it to that row. A text that matches no entry triggers nothing and the
    // row keeps its filter.
    void scegliVoce(int i, const QString& voce) {
        QTest::mouseClick(riga(i)->btnMenu, Qt::LeftButton);
        for (QAction* a : registro->menuFiltri->actions())
            if (a->text() == voce) a->trigger();
        registro->menuFiltri->hide();
    }
    void aggiungi(int i) { QTest::mouseClick(riga(i)->btnAggiungi, Qt::LeftButton); }
    QStringList codici() {
        QStringList out;
        RowSet& rs = registro->GetQueryRegistro();
        for (int r = 0; r < rs.rowCount(); ++r) out << rs.at(r, "codice").asString();
        return out;
    }

    std::unique_ptr<TFrameRegistroSpallaConFiltro> registro;
};

TEST_F(RegistroConFiltroTest, UnaRigaPoiUnaSecondaRestringe) {
    TframeFiltroRegistroSpalla* prima = riga(0);
    EXPECT_EQ(prima->objectName(), "frameFiltroRegistroSpalla1");
    EXPECT_EQ(prima->labelFiltro->text(), "Codice o Nome");
    EXPECT_FALSE(prima->btnRimuovi->isVisible());
    EXPECT_FALSE(prima->btnAggiungi->isEnabled()) << "senza testo non si aggiunge";
    EXPECT_EQ(codici().size(), 6);

    scrivi(0, "ross");
    // The match ignores case and may fall anywhere in the field: "ross" is in Rossi, Rossini and
    // Rossella, but not in Rosa.
    EXPECT_EQ(codici(), (QStringList{"C001", "C002", "F001"}));
    EXPECT_TRUE(prima->btnAggiungi->isEnabled());

    aggiungi(0);
    ASSERT_EQ(registro->RigheFiltro().size(), 2);
    TframeFiltroRegistroSpalla* seconda = riga(1);
    EXPECT_EQ(registro->RigaAttiva(), seconda);
    EXPECT_EQ(seconda->labelFiltro->text(), "Codice o Nome");
    EXPECT_TRUE(seconda->btnRimuovi->isVisible());
    // Only the last row can be extended, so the first row's button goes off although it still has
    // text.
    EXPECT_FALSE(prima->btnAggiungi->isEnabled());
    EXPECT_TRUE(seconda->objectName().startsWith("frameFiltroRegistroSpalla"));
    EXPECT_NE(seconda->objectName(), prima->objectName());

    scegliVoce(1, "Città");
    EXPECT_EQ(seconda->labelFiltro->text(), "Città");
    EXPECT_EQ(prima->labelFiltro->text(), "Codice o Nome");
    scrivi(1, "milano");
    // Of the three "ross" records, C002 is in Roma and F001 in Torino, which leaves C001.
    EXPECT_EQ(codici(), QStringList{"C001"});
    EXPECT_TRUE(seconda->btnAggiungi->isEnabled());
}

TEST_F(RegistroConFiltroTest, TogliereLaRigaDiMezzoRiapplicaLeAltre) {
    scrivi(0, "o");
    aggiungi(0);
    scegliVoce(1, "Città");
    scrivi(1, "milano");
    aggiungi(1);
    scegliVoce(2, "Ovunque");
    scrivi(2, "c00");
    // "o" keeps all six records, "milano" leaves C001, C003 and F002, and "c00" then drops F002.
    EXPECT_EQ(codici(), (QStringList{"C001", "C003"}));

    TframeFiltroRegistroSpalla* mezzo = riga(1);
    // Turns null when the row is destroyed, so the wait below can watch for the deletion without
    // touching a dangling pointer.
    QPointer<TframeFiltroRegistroSpalla> guardia(mezzo);
    QTest::mouseClick(mezzo->btnRimuovi, Qt::LeftButton);
    // The row is still there right after the click: deleting it at once would destroy the button
    // while its own click is being handled.
    EXPECT_EQ(registro->RigheFiltro().size(), 3) << "la riga se ne va poco dopo";
    EXPECT_TRUE(attendi([&] { return guardia.isNull(); }));
    ASSERT_EQ(registro->RigheFiltro().size(), 2);
    EXPECT_EQ(riga(1)->labelFiltro->text(), "Ovunque");
    // Without the city condition, "o" and "c00" let C002 back in.
    EXPECT_EQ(codici(), (QStringList{"C001", "C002", "C003"}));
    EXPECT_TRUE(riga(1)->btnAggiungi->isEnabled());

    // With one row left, its "+" is enabled again.
    QTest::mouseClick(riga(1)->btnRimuovi, Qt::LeftButton);
    EXPECT_TRUE(attendi([&] { return registro->RigheFiltro().size() == 1; }));
    EXPECT_TRUE(riga(0)->btnAggiungi->isEnabled());
    EXPECT_EQ(codici().size(), 6);

    // The first row never goes.
    registro->RimuoviRigaFiltro(riga(0));
    // Waits three times the deletion delay, so a removal that was wrongly scheduled would have
    // happened by the time of the check.
    QTest::qWait(3 * TFrameRegistroSpallaConFiltro::AttesaEliminazioneMs);
    EXPECT_EQ(registro->RigheFiltro().size(), 1);
}

TEST_F(RegistroConFiltroTest, TestiQualsiasiRestanoValori) {
    scegliVoce(0, "Ovunque");   // three fields, OR'd
    struct Caso {
        QString testo;
        QStringList attesi;
    };
    // Quotes, "%" and pieces of SQL are searched for as plain text, so "%" finds nothing instead
    // of matching any record. No field contains "mar&&io" as typed, yet it finds C001, Rossi
    // Mario.
    for (const Caso& c : {Caso{"d'a", {"X'01"}}, Caso{"'", {"X'01"}}, Caso{"milano", {"C001", "C003", "F002"}},
                          Caso{"%", {}}, Caso{"') OR (1=1", {}}, Caso{"mar&&io", {"C001"}}}) {
        scrivi(0, c.testo);
        EXPECT_EQ(codici(), c.attesi) << c.testo.toStdString();
    }
    // A look-up entry searches its key field like a plain entry.
    scegliVoce(0, "Codice");
    scrivi(0, "00");
    // Five codes contain "00"; X'01 does not.
    EXPECT_EQ(codici().size(), 5);
    // No dialog was opened, so none of these texts led to an error message.
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

TEST_F(RegistroConFiltroTest, DigitareApplicaDopoMezzoSecondoEStoricoPerRiga) {
    // No Return here, so the text is only pending and the timer has to apply it.
    scrivi(0, "bian", false);
    EXPECT_TRUE(registro->TimerFiltro->isActive());
    EXPECT_EQ(codici().size(), 6) << "niente mentre si digita";
    EXPECT_TRUE(attendi([&] { return codici() == QStringList{"C003"}; }));

    // Leaving a box puts its text in that row's history, once.
    aggiungi(0);
    scrivi(1, "mil");
    riga(0)->edFiltro->lineEdit()->setFocus();
    scrivi(0, "neri");
    riga(1)->edFiltro->lineEdit()->setFocus();
    riga(0)->edFiltro->lineEdit()->setFocus();
    scrivi(0, "bian");
    riga(1)->edFiltro->lineEdit()->setFocus();
    // "bian" was left in this box twice but is kept once, and "mil" stays in the other row's
    // history. The combo box offers the same two entries.
    EXPECT_EQ(riga(0)->Storico(), (QStringList{"bian", "neri"}));
    EXPECT_EQ(riga(1)->Storico(), QStringList{"mil"});
    EXPECT_EQ(riga(0)->edFiltro->count(), 2);
    // The history drops down headed "Ricerche", 250 px wide at least.
    auto* storico = qobject_cast<QTreeView*>(riga(0)->edFiltro->view());
    // Fatal, because the view is dereferenced below and the cast gives null for any other kind of
    // view.
    ASSERT_TRUE(storico);
    EXPECT_EQ(storico->model()->headerData(0, Qt::Horizontal).toString(), "Ricerche");
    EXPECT_FALSE(storico->isHeaderHidden());
    EXPECT_GE(storico->minimumWidth(), 250);
}

// Calls go through the interface pointer. Disabling locks the grid alone, so the search boxes stay
// usable, and GetFrame returns the very same object.
TEST_F(RegistroConFiltroTest, AbilitaSoloLaGriglia) {
    IRegistroSpalla* r = registro.get();
    r->Abilita(false);
    EXPECT_FALSE(registro->gridRegistro->isEnabled());
    EXPECT_TRUE(riga(0)->edFiltro->isEnabled());
    r->Abilita(true);
    EXPECT_TRUE(registro->gridRegistro->isEnabled());
    EXPECT_EQ(r->GetFrame(), registro.get());
}

// ---- the list that drives a management form ------------------------------------------------

// The form of the protocol tests with its main registry, with filter rows,
// docked through aggiungiRegistro.
class RegistroConFiltroInGestioneTest : public GestioneDbTest {
protected:
    // The form is opened from its registry first and the list taken from it afterwards. The cast
    // gives null for another kind of registry; the fatal assertion then keeps the test body from
    // running on a null pointer.
    void SetUp() override {
        GestioneDbTest::SetUp();
        inserisci("A1", "Rossi Mario", "Milano");
        inserisci("A2", "Rossini Carla", "Roma");
        inserisci("A3", "Bianchi Rosa", "Milano");
        f = new TFormProva(nullptr, 200, true);
        f->ApriDaRegistro();
        registro = qobject_cast<TFrameRegistroSpallaConFiltro*>(f->registro);
        ASSERT_TRUE(registro);
    }
    // The QPointer is null if the form is already gone, and deleting null does nothing. The list
    // goes with the form, so registro must not be used after this.
    void TearDown() override {
        delete f.data();
        GestioneDbTest::TearDown();
    }
    // Applies the text immediately, without key events or the timer, so the window need not be
    // active. The row must already exist, since at() does not accept an index out of range.
    void filtra(int riga, const QString& testo) {
        registro->RigheFiltro().at(riga)->edFiltro->setCurrentText(testo);
        registro->ApplicaFiltri();
    }
    QStringList codici() {
        QStringList out;
        const RowSet& rs = registro->GetQueryRegistro();
        for (int r = 0; r < rs.rowCount(); ++r) out << rs.at(r, "codice").asString();
        return out;
    }

    QPointer<TFormProva> f;
    // Not owned here; it is valid only as long as the form lives.
    TFrameRegistroSpallaConFiltro* registro = nullptr;
};

TEST_F(RegistroConFiltroInGestioneTest, NelDockComeOgniRegistroEScegliereUnaRigaLaCarica) {
    auto* dock = f->findChild<QDockWidget*>("dockRegistroProva");
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->windowTitle(), "Registro Prova");
    EXPECT_EQ(dock->widget(), registro);
    EXPECT_EQ(registro->objectName(), "frameRegistroProva");
    EXPECT_EQ(f->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    // A second, plain registry added only to have dock features to compare with.
    f->aggiungiRegistro("Registro Altro", "dockRegistroAltro", "frameRegistroAltro", Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->features(), f->findChild<QDockWidget*>("dockRegistroAltro")->features())
        << "si sposta e si stacca, non si chiude, come gli altri";

    EXPECT_EQ(f->windowTitle(), "Prova: A1");
    // Index 2 is A3. Moving the current row is enough to load that record into the form.
    registro->gridRegistro->impostaRigaCorrente(2);
    EXPECT_EQ(f->windowTitle(), "Prova: A3");

    // Two rows narrow the list; the form shows what is left.
    filtra(0, "ross");
    registro->AggiungiRigaFiltro();
    filtra(1, "roma");
    EXPECT_EQ(codici(), QStringList{"A2"});
    EXPECT_EQ(f->windowTitle(), "Prova: A2");
}

TEST_F(RegistroConFiltroInGestioneTest, NuovoAggiungeInFondoEBloccaSoloLaGriglia) {
    registro->gridRegistro->impostaRigaCorrente(0);
    ASSERT_TRUE(f->actNuovoExecute());
    EXPECT_TRUE(f->Inserimento());
    const RowSet& rs = registro->GetQueryRegistro();
    // The unsaved record already counts as a row: three stored ones plus the new one, at index 3.
    ASSERT_EQ(rs.rowCount(), 4);
    EXPECT_EQ(registro->RigaCorrente(), 3) << "la riga nuova va in fondo";
    // With the grid locked, the selection cannot be moved off the unfinished record; the filter
    // row stays enabled.
    EXPECT_FALSE(registro->gridRegistro->isEnabled());
    EXPECT_TRUE(registro->frameFiltroRegistroSpalla1->isEnabled());

    f->actAnnullaExecute();
    EXPECT_FALSE(f->Inserimento());
    // Cancelling takes the unsaved row out again and unlocks the grid.
    EXPECT_EQ(codici(), (QStringList{"A1", "A2", "A3"}));
    EXPECT_TRUE(registro->gridRegistro->isEnabled());

    // A search that finds nothing leaves the form with nothing to edit.
    filtra(0, "nessuno");
    EXPECT_TRUE(codici().isEmpty());
    // With no row to load, the form returns to its initial state instead of keeping the last
    // record open.
    EXPECT_EQ(f->Stato(), fgIniziale);
}
