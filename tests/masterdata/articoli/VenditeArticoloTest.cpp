/*
 * Tests an article's sales prices per price list against a test database, first through the price
 * cache alone and then through the article window. The base fixture seeds lists dated around the
 * server's current day and supplies helpers that turn rows into short strings, so a single
 * comparison covers both content and order. The window tests show the sales page, edit through the
 * grid models and actions, trigger the save action and then query the database again. Dialogs are
 * recorded instead of awaiting a user, so an empty request list after a save means that no message
 * was raised.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameVenditeArticolo.h"
#include "masterdata/articoli/VenditeArticolo.h"
#include "masterdata/listini/Listini.h"
#include "shared_units/KvaDBUtils.h"
#include "support/DbTest.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Lists around today: two valid (one only today), one starting tomorrow, one
// ended yesterday, one without an end; ART1 priced in both valid lists.
class VenditeArticoloBase : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // ART1's break at 100 is inserted before its break at 1, so rows handed back in insertion
        // order would fail the "1=10", "100=8" checks. Dates are computed by the server, which
        // keeps the lists valid or expired whatever day the tests run.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  magazzino_destinazione, moltiplicatore_di_misura) VALUES"
            "  ('ART1', 'Articolo uno', 'MP', 'AI00', 1), ('ART2', 'Articolo due', 'MP', 'AI00', 1);"
            "INSERT INTO listini (codice_listino, revisione_listino, validita_dal, validita_al) VALUES"
            "  ('L1', 0, current_date - 10, current_date + 10), ('L2', 0, current_date, current_date),"
            "  ('FUT', 0, current_date + 1, current_date + 30), ('OLD', 0, current_date - 30, current_date - 1),"
            "  ('NUL', 0, current_date - 30, NULL);"
            "INSERT INTO articoli_x_listino (codice_listino, revisione_listino, codice_articolo, revisione_articolo,"
            "  quantita, prezzo) VALUES"
            "  ('L1', 0, 'ART1', -1, 100, 8), ('L1', 0, 'ART1', -1, 1, 10), ('L2', 0, 'ART1', -1, 1, 5),"
            "  ('L1', 0, 'ART2', -1, 1, 7), ('OLD', 0, 'ART1', -1, 1, 99);");
    }
    // Keeps the order of the rows, so comparing the result also checks how the lists are sorted.
    // L1 at revision 0 becomes "L1/0".
    QStringList listini(const RowSet& righe) {
        QStringList l;
        for (int i = 0; i < righe.rowCount(); ++i)
            l << righe.at(i, "codice_listino").asString() + "/" + righe.at(i, "revisione_listino").asString();
        return l;
    }
    // A null pointer gives an empty list, just as a row set without rows does. A test that must
    // tell the two apart compares the pointer itself with nullptr.
    QStringList prezzi(const RowSet* righe) {
        QStringList l;
        for (int i = 0; righe && i < righe->rowCount(); ++i)
            l << righe->at(i, "quantita").asDecimal().normalized().toString() + "=" +
                     righe->at(i, "prezzo").asDecimal().normalized().toString();
        return l;
    }
    // The stored breaks of an article in a list, "revision:quantity=price" by quantity.
    QStringList salvati(const QString& listino, const QString& articolo) {
        // Queries the table instead of the window's rows, so pending edits do not show here. There
        // is no filter on the list's revision, which is enough because the seed gives each list
        // only revision 0.
        const RowSet r = db().query("SELECT revisione_articolo, quantita, prezzo FROM articoli_x_listino"
                                    " WHERE codice_listino = :l AND codice_articolo = :a ORDER BY quantita",
                                    {{"l", listino}, {"a", articolo}});
        QStringList l;
        for (int i = 0; i < r.rowCount(); ++i)
            l << r.at(i, "revisione_articolo").asString() + ":" +
                     r.at(i, "quantita").asDecimal().normalized().toString() + "=" +
                     r.at(i, "prezzo").asDecimal().normalized().toString();
        return l;
    }
};

class VenditeArticoloRegole : public VenditeArticoloBase {};

TEST_F(VenditeArticoloRegole, ListiniValidiOggiEPrezziDellArticoloPerQuantita) {
    // L2 starts and ends today, so both ends of the validity range count as valid. NUL, which has
    // no end date, is left out along with FUT and OLD.
    EXPECT_EQ(listini(venditeArticolo::leggiListiniValidi(db())), (QStringList{"L1/0", "L2/0"}));

    venditeArticolo::PrezziVendita p;
    EXPECT_EQ(p.righe(db(), "L1", 0), nullptr);   // closed: nothing is read
    p.apri("ART1");
    EXPECT_EQ(prezzi(p.righe(db(), "L1", 0)), (QStringList{"1=10", "100=8"}));
    // ART1 has no price in FUT, and reading a list does not mark the prices as modified.
    EXPECT_EQ(prezzi(p.righe(db(), "FUT", 0)), QStringList{});
    EXPECT_FALSE(p.modificati());
}

TEST_F(VenditeArticoloRegole, PreparazioneDelleRighePrimaDellaScrittura) {
    venditeArticolo::PrezziVendita p;
    p.apri("ART1");
    // The reference points at the rows held by p, so the later calls to prepara() show their
    // effect through r. The dereference relies on apri() having run, because a closed object
    // returns null.
    RowSet& r = *p.righe(db(), "L2", 0);
    // The call is static and is given only the row set, yet p reports the change afterwards
    // because it holds those same rows.
    const int nuova = venditeArticolo::PrezziVendita::aggiungi(r, "L2", 0, "ART1");
    EXPECT_EQ(r.at(nuova, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(r.at(nuova, "prezzo").asDecimal(), Decimal(0));
    EXPECT_TRUE(p.modificati());

    r.setValue(nuova, "quantita", QVariant::fromValue(Decimal(3)));
    r.setValue(nuova, "prezzo", QVariant());
    r.setValue(nuova, "revisione_articolo", QVariant());
    // Before writing, an empty price becomes 0 and an empty article revision becomes -1.
    p.prepara();
    EXPECT_EQ(r.at(nuova, "prezzo").asDecimal(), Decimal(0));
    EXPECT_EQ(r.at(nuova, "revisione_articolo").asInteger(), -1);

    // An empty quantity gets no default: prepara() throws the validation error, so reaching FAIL()
    // means the row was accepted.
    r.setValue(0, "quantita", QVariant());
    try {
        p.prepara();
        FAIL() << "quantita vuota accettata";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), listini::ErroreQuantitaNulla);
    }
}

// Opens the real article window on the seeded data for each test. The window classes must be
// registered first, because the registry opens the form by its name.
class VenditeArticoloFinestra : public VenditeArticoloBase {
protected:
    void SetUp() override {
        VenditeArticoloBase::SetUp();
        registraFinestreAnagrafiche();
        apri();
    }
    // The window goes first, while the registry and the database it works with are still in place.
    // Deleting a null pointer does nothing, so a window that is already gone is no problem.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // Closes the current window and opens a new one, so a test can change the database and have
    // the lists read again. Dialog records are cleared last, which leaves only what the test
    // itself causes. A failed ASSERT returns from this helper only, not from the calling test.
    void apri() {
        delete f.data();
        f = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
        ASSERT_TRUE(f);
        ASSERT_EQ(f->codiceArticolo(), "ART1");
        risposte().azzera();
    }
    TFrameVenditeArticolo* v() { return f->frameVendite; }
    void paginaVendite() { f->tcArticoli->setCurrentWidget(f->pagina("Amministrazione/Vendite")); }
    // Changing the current list also changes which prices the second grid shows. With the seed,
    // row 0 is L1 and row 1 is L2.
    void listino(int riga) { v()->gridListiniVendita->impostaRigaCorrente(riga); }
    KvaRowSetModel* modelloPrezzi() { return v()->gridListinoVendita->modello(); }
    // Values go through the grid's model as text, as if typed in a cell, so conversion from text
    // is tested too. The field name is streamed to identify the cell when a write is refused.
    void scrivi(int riga, const char* campo, const QVariant& valore) {
        ASSERT_TRUE(modelloPrezzi()->impostaValore(riga, modelloPrezzi()->colonnaDi(campo), valore)) << campo;
    }
    void aggiungi() { v()->FrameNavBarArticoliListinoVendite->nbiAggiungi->trigger(); }
    void salva() { f->findChild<QAction*>("actSalva")->trigger(); }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    // Becomes null by itself when the form is destroyed, which lets apri() and TearDown() delete
    // it without tracking whether it still exists.
    QPointer<TFormArticoli> f;
};

TEST_F(VenditeArticoloFinestra, PaginaConAmministrazioneEListiniInVigore) {
    QWidget* pagina = f->pagina("Amministrazione/Vendite");
    EXPECT_TRUE(f->paginaVisibile("Amministrazione/Vendite"));
    // The group left the first page with its bindings and names.
    EXPECT_TRUE(pagina->isAncestorOf(f->gbAmministrazione));
    EXPECT_FALSE(f->pagina("Informazioni Anagrafiche")->isAncestorOf(f->gbAmministrazione));
    for (const char* nome : {"editCodiciIva", "editPercentualeIva", "editCodiceConto", "editDescrizioneConto",
                             "ckValidoProvvigione"})
        EXPECT_TRUE(pagina->findChild<QWidget*>(nome)) << nome;
    EXPECT_EQ(listini(v()->ListiniValidi()), (QStringList{"L1/0", "L2/0"}));
    EXPECT_FALSE(v()->aperti());   // nothing read before the page is shown

    // Showing the page is what opens the prices, for the list that is current at that moment, here
    // L1.
    paginaVendite();
    EXPECT_EQ(prezzi(v()->PrezziListino()), (QStringList{"1=10", "100=8"}));
    listino(1);
    EXPECT_EQ(prezzi(v()->PrezziListino()), QStringList{"1=5"});
    EXPECT_EQ(modelloPrezzi()->colonna(modelloPrezzi()->colonnaDi("prezzo")).formato.decimali, md().NDecimali);

    const int conto = f->comboConto->findData("20.10");
    // findData() returns -1 when the account is missing, so the test stops here instead of
    // clearing the selection.
    ASSERT_GE(conto, 0);
    f->comboConto->setCurrentIndex(conto);
    EXPECT_EQ(f->editDescrizioneConto->text(), "Ricavi delle vendite");
    // The starting state is read first because click() toggles it; the saved value must be the
    // opposite, whatever the seed holds.
    const bool provvigione = f->checkValidoProvvigione->isChecked();
    f->checkValidoProvvigione->click();
    EXPECT_TRUE(f->DatiModificati());
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_conto FROM articoli WHERE codice_articolo = 'ART1'"), "20.10");
    EXPECT_EQ(db().scalar<bool>("SELECT valido_x_provvigione FROM articoli WHERE codice_articolo = 'ART1'"),
              !provvigione);
}

TEST_F(VenditeArticoloFinestra, AggiungiSenzaListinoValidoRifiutaENonAggiungeNulla) {
    // Every list now ends yesterday, including NUL. The window opened by SetUp() had already read
    // the valid lists, so it is reopened.
    db().exec("UPDATE listini SET validita_al = current_date - 1");
    apri();
    paginaVendite();
    EXPECT_EQ(v()->ListiniValidi().rowCount(), 0);
    // Without a current list there is no row set at all, hence null and not zero rows.
    EXPECT_EQ(v()->PrezziListino(), nullptr);
    aggiungi();
    ASSERT_EQ(risposte().richieste().size(), 1);
    const RichiestaDialogo& r = risposte().richieste().first();
    EXPECT_EQ(r.testo, "Non e' presente nessun listino valido");
    EXPECT_EQ(r.tipo, Dlg::TipoErrore);
    EXPECT_EQ(r.pulsanti, int(Dlg::Ok));
    EXPECT_FALSE(v()->Prezzi().modificati());
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(VenditeArticoloFinestra, RigaNuovaSenzaRevisioneValePerOgniRevisioneNelPrezzoListino) {
    paginaVendite();
    listino(1);
    // The new row takes its list, revision and article from the current selection and starts at
    // quantity 1 and price 0, next to the seeded break 1=5.
    aggiungi();
    RowSet* righe = v()->PrezziListino();
    ASSERT_EQ(righe->rowCount(), 2);
    EXPECT_EQ(righe->at(1, "codice_listino").asString(), "L2");
    EXPECT_EQ(righe->at(1, "revisione_listino").asInteger(), 0);
    EXPECT_EQ(righe->at(1, "codice_articolo").asString(), "ART1");
    EXPECT_EQ(righe->at(1, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(righe->at(1, "prezzo").asDecimal(), Decimal(0));
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);

    scrivi(1, "quantita", "10");
    // The decimal comma is accepted as typed: "4,5" is stored as 4.5.
    scrivi(1, "prezzo", "4,5");
    scrivi(1, "revisione_articolo", QString());
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(salvati("L2", "ART1"), (QStringList{"-1:1=5", "-1:10=4.5"}));
    // L2 holds on the server's current day only, which near midnight is not the client's.
    const QDate oggi = db().scalarValue("SELECT current_date").toDate();
    // Quantity 12 reaches the break at 10, so the price is 4.5 and not the 5 of the break at 1.
    // The row saved with revision -1 answers for every revision asked, the empty one included.
    for (const char* revisione : {"", "-1", "0", "3"})
        EXPECT_EQ(KvaDBUtils::GetPrezzoListino(db(), "L2", "ART1", revisione, Decimal(12), oggi), Decimal("4.5"))
            << revisione;
}

TEST_F(VenditeArticoloFinestra, QuantitaVuotaFermaIlSalvataggioPrezzoVuotoDiventaZero) {
    paginaVendite();
    scrivi(0, "quantita", QString());
    EXPECT_TRUE(f->DatiModificati());
    // The refused save leaves the stored rows as they were and the window still marked as
    // modified, so the entry can be corrected.
    salva();
    EXPECT_EQ(ultimoMessaggio(), listini::ErroreQuantitaNulla);
    EXPECT_EQ(salvati("L1", "ART1"), (QStringList{"-1:1=10", "-1:100=8"}));
    EXPECT_TRUE(f->DatiModificati());

    // Drops the message of the refused save; otherwise the check for no messages after the second
    // save would fail.
    risposte().azzera();
    scrivi(0, "quantita", "2");
    // The Delete key on the price cell empties it.
    QTreeView* vista = v()->gridListinoVendita->vista();
    // The key acts on the current cell, so the model's row and column are first mapped to the
    // view's index.
    vista->setCurrentIndex(v()->gridListinoVendita->indiceVista(0, modelloPrezzi()->colonnaDi("prezzo")));
    QTest::keyClick(vista, Qt::Key_Delete);
    EXPECT_TRUE(v()->PrezziListino()->value(0, "prezzo").isNull());
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    // The emptied price is saved as 0, and the edited break moves from quantity 1 to 2.
    EXPECT_EQ(salvati("L1", "ART1"), (QStringList{"-1:2=0", "-1:100=8"}));
}

TEST_F(VenditeArticoloFinestra, ModificaEdEliminazioneSegnanoLaFinestraAnnullaLeScarta) {
    paginaVendite();
    scrivi(1, "prezzo", "7");
    EXPECT_TRUE(f->DatiModificati());
    // Undo brings back the price read from the database, 8 at quantity 100, and clears the
    // modified state.
    f->findChild<QAction*>("actAnnulla")->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(prezzi(v()->PrezziListino()), (QStringList{"1=10", "100=8"}));

    // The answer must be queued before the delete action is triggered, because the question is
    // asked while it runs.
    risposte().push(Dlg::Si);   // "Eliminare la riga selezionata?"
    v()->gridListinoVendita->impostaRigaCorrente(1);
    v()->FrameNavBarArticoliListinoVendite->nbiElimina->trigger();
    EXPECT_EQ(prezzi(v()->PrezziListino()), QStringList{"1=10"});
    EXPECT_TRUE(f->DatiModificati());
    // Forgets the delete question, so the check after saving sees only messages from the save.
    risposte().azzera();
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(salvati("L1", "ART1"), QStringList{"-1:1=10"});
    // The same article in another list and another article in the same list must survive, which
    // shows that the delete hit a single row.
    EXPECT_EQ(salvati("L2", "ART1"), QStringList{"-1:1=5"});
    EXPECT_EQ(salvati("L1", "ART2"), QStringList{"-1:1=7"});
}

TEST_F(VenditeArticoloFinestra, UnAltroArticoloScartaLeRigheInSospeso) {
    paginaVendite();
    scrivi(0, "prezzo", "11");
    // Moving to ART2 discards ART1's pending price of 11; the last check confirms that the later
    // save does not write it.
    f->ApriPerModifica({"ART2"});
    ASSERT_EQ(f->codiceArticolo(), "ART2");
    EXPECT_FALSE(v()->Prezzi().modificati());
    EXPECT_EQ(prezzi(v()->PrezziListino()), QStringList{"1=7"});
    scrivi(0, "prezzo", "6");
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(salvati("L1", "ART2"), QStringList{"-1:1=6"});
    EXPECT_EQ(salvati("L1", "ART1"), (QStringList{"-1:1=10", "-1:100=8"}));
}

TEST_F(VenditeArticoloFinestra, AggiornaDatiMostraIListiniDiOggiETieneLeRighe) {
    paginaVendite();
    listino(1);
    scrivi(0, "prezzo", "6");
    // FUT becomes valid today in the database, but the window keeps its old lists until it is
    // refreshed.
    db().exec("UPDATE listini SET validita_dal = current_date WHERE codice_listino = 'FUT'");
    EXPECT_EQ(listini(v()->ListiniValidi()), (QStringList{"L1/0", "L2/0"}));
    f->AggiornaDati();
    EXPECT_EQ(listini(v()->ListiniValidi()), (QStringList{"FUT/0", "L1/0", "L2/0"}));
    // FUT sorts first and pushes L2 from row 1 to row 2. The selection follows the list and not
    // the row number, and the unsaved price of 6 is kept.
    EXPECT_EQ(v()->gridListiniVendita->rigaCorrente(), 2);
    EXPECT_EQ(prezzi(v()->PrezziListino()), QStringList{"1=6"});
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(salvati("L2", "ART1"), QStringList{"-1:1=6"});
}

TEST_F(VenditeArticoloFinestra, RigheDiUnNuovoArticoloPrimaDelCodiceSalvateColCodice) {
    f->findChild<QAction*>("actNuovo")->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    paginaVendite();
    // The row is added while the article has no code yet. The code typed afterwards must reach it
    // on saving, or the query for NUOVO1 would find nothing.
    aggiungi();
    scrivi(0, "prezzo", "3");
    QTest::keyClicks(f->editCodiceArticolo, "NUOVO1");
    f->comboClasse->setCurrentIndex(f->comboClasse->findData("MP"));
    f->comboMagazzino->setCurrentIndex(f->comboMagazzino->findData("AI00"));
    salva();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(salvati("L1", "NUOVO1"), QStringList{"-1:1=3"});
}

}  // namespace
