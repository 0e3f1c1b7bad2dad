/*
 * Drives a TFormOrdiniCliente on a test database through its actions, buttons, grid cells and the
 * drops from the side registries, then checks the window's data, its controls or the stored rows.
 * FormOrdiniTest seeds the customers and the article and builds the drop payloads; many tests
 * start from its nuovoOrdine, which leaves an unsaved order. Dialogs are answered from the shared
 * risposte() queue, so an answer has to be pushed before the action that asks, in the order of the
 * questions. Tests that need a line state set it in SQL and load the order again, because the
 * window works on its own copy.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/controlli/PannelloLegenda.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <algorithm>

namespace Dlg = KvaMessageDialog;

namespace {

// Base of the order tests. The seeded rows are referred to by literal codes and numbers in the
// tests (C1, A1, address 12 through its text "Sede", the sum 1100), so changing a value here means
// checking the expectations below as well.
class FormOrdiniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // C1 has a limit of 1000 in affidamento, with 800 in partite_aperte and 300 in
        // saldo_cliente: 800 + 300 = 1100 is over it, so choosing C1 raises the exposure warning.
        // Each customer has one fiscal address, which the destination and telephone tests build
        // on.
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, prevede_acconto) VALUES ('ACC', true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('VEN', 'Vendita', 'S', 'A');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite M6', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo,"
            "  codice_termine_pagamento, affidamento, partite_aperte, saldo_cliente)"
            "  VALUES ('C1', 'Alfa Srl', true, true, '30GG', 1000, 800, 300), ('C2', 'Beta', true, true, '30GG', 0, 0, "
            "0);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo) VALUES ('C1', 12, true, 'Sede'), ('C2', 13, true, 'Sede B');");
    }
    void TearDown() override {
        // The window registry is shared by the whole process, so it is emptied here to keep a
        // window factory registered by one test from being used in the next.
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Builds what the grid of lines receives when an article is dragged from the side registry.
    // The registry name is taken from the frame itself, so the drop carries the same source name
    // as a real one; the key value and the column values both hold the code.
    PayloadRegistro articolo(TFormOrdiniCliente& f, const QString& codice) {
        PayloadRegistro p;
        p.registro = f.FrameRegistroSpallaArticoli->objectName();
        p.campiChiave = {"codice_articolo"};
        p.righe << RigaRegistro{{codice},
                                {{"codice_articolo", codice},
                                 {"descrizione_articolo", "Vite M6"},
                                 {"codice_unita_misura", "PZ"},
                                 {"articolo_con_dipendenza_in_ordine", false}}};
        return p;
    }
    // Same kind of payload for a customer. The name is a dummy "x": the memo test expects the name
    // stored in clienti_fornitori to appear in the order, so what the window uses is read from the
    // database by code and not taken from the drop.
    PayloadRegistro cliente(TFormOrdiniCliente& f, const QString& codice) {
        PayloadRegistro p;
        p.registro = f.FrameRegistroSpallaClienti->objectName();
        p.campiChiave = {"codice_soggetto"};
        p.righe << RigaRegistro{{codice}, {{"codice_soggetto", codice}, {"nome_soggetto", "x"}}};
        return p;
    }
    // A new order for C1 with one line of A1 x 2, not saved.
    void nuovoOrdine(TFormOrdiniCliente& f) {
        // The order of the steps matters: the new order must exist before the drop, and the answer
        // must be queued before rilascioCliente, which opens the warning while it runs. Without
        // the queued answer the dialog would find nothing prepared for it.
        f.actNuovo->trigger();
        risposte().push(Dlg::Ok);   // the exposure warning
        // An ASSERT inside a helper returns from the helper alone, not from the test that called
        // it. If this drop is refused the test goes on with an order that has no customer and no
        // line, so the first failure reported is the one to read.
        ASSERT_TRUE(f.rilascioCliente(cliente(f, "C1")));
        f.Dati().testata.setValue(0, "codice_causale", "VEN");
        ASSERT_TRUE(f.rilascioRighe(articolo(f, "A1")));
        // The dropped line needs a quantity before it can be saved: a quantity of 0 is refused by
        // the save, as VistaStandardChiedeDiSalvare shows.
        f.quantitaDigitata(0, 2);
    }
    // Gives the text of the latest dialog, or an empty string when none was opened, since last()
    // may not be called on an empty list. Many checks print it on failure, because a refused save
    // explains itself in a dialog.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
};

// The plain path: a new order is in edit state until it is saved, then returns to the initial
// state with its line and its customer stored and the title showing the order. The warning is
// looked up as the first dialog, as it comes from the choice of the customer.
TEST_F(FormOrdiniTest, NuovoOrdineSalvatoConAvvisoDiEsposizione) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    EXPECT_TRUE(risposte().richieste().first().testo.contains("Esposizione € 1100"));
    EXPECT_EQ(f.Stato(), fgInEdit);
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), 1);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto FROM ordini_clienti"), "C1");
    EXPECT_TRUE(f.windowTitle().startsWith("Ordine Cliente: "));
}

// Two refused saves in a row, one for an order without lines and one for incomplete payment
// conditions. Each must leave the window marked as modified, so that the user can correct the
// order and try again, and nothing may reach ordini_clienti.
TEST_F(FormOrdiniTest, RifiutoLasciaLaFinestraModificataECondizioniInVista) {
    TFormOrdiniCliente f;
    f.actNuovo->trigger();
    risposte().push(Dlg::Ok);
    f.rilascioCliente(cliente(f, "C1"));
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Attenzione! Impossibile salvare l'Ordine senza righe");
    EXPECT_TRUE(f.DatiModificati());

    f.rilascioRighe(articolo(f, "A1"));
    f.quantitaDigitata(0, 1);
    // ACC is the term seeded with prevede_acconto. The value is written straight into the header
    // row, so the panels are set with a separate call; then a percentage of 20 without the way to
    // recall the advance is what the save refuses.
    f.Dati().testata.setValue(0, "termini_pagamento", "ACC");
    f.ImpostaPannelliCondizioni("ACC");
    f.Dati().testata.setValue(0, "acconto_percentuale", 20);
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(),
              "Condizioni Concordate: E' necessario specificare il metodo di richiamo dell'acconto.");
    EXPECT_TRUE(f.DatiModificati());
    // isHidden is asked instead of isVisible because the window is not shown in this test: Qt
    // reports a child of a window that is not shown as not visible, even when nobody has hidden
    // it.
    EXPECT_FALSE(f.dpPieDipagina->isHidden());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti"), 0);
}

// A line added in the grid and typed as a user does: the code fills the line
// from the article and the customer, the quantity takes its price break, and
// the order is saved with what was filled.
TEST_F(FormOrdiniTest, CodiceEQuantitaDigitatiNellaGrigliaCompilanoLaRiga) {
    // The price list has two breaks for A1, 10 from one piece and 9 from ten pieces. Its validity
    // runs from 2000 to 2199, so the result does not depend on the day the test is run. The
    // customer's discounts 10 and 5 must arrive on the line too.
    db().execScript(
        "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al)"
        "  VALUES ('L1', 0, 'Base', '2000-01-01', '2199-12-31');"
        "INSERT INTO articoli_x_listino VALUES ('L1', 0, 'A1', -1, 1, 10), ('L1', 0, 'A1', -1, 10, 9);"
        "UPDATE clienti_fornitori SET codice_listino = 'L1', sconto_1 = 10, sconto_2 = 5 WHERE codice_soggetto = 'C1';");
    TFormOrdiniCliente f;
    f.show();
    f.actNuovo->trigger();
    risposte().push(Dlg::Ok);   // the exposure warning
    ASSERT_TRUE(f.rilascioCliente(cliente(f, "C1")));
    f.Dati().testata.setValue(0, "codice_causale", "VEN");
    const RowSet& righe = f.Dati().righe;
    // One line is added for each key that can confirm a cell, since Tab and Return may leave the
    // editor by different ways and both must fill the line. The loop therefore leaves two lines,
    // at rows 0 and 1, on which the quantities are typed next.
    for (const Qt::Key conferma : {Qt::Key_Tab, Qt::Key_Return}) {
        f.FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
        const int r = f.gridRighe->rigaCorrente();
        ASSERT_GE(r, 0);
        ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, r, "codice_articolo", "A1", conferma));
        EXPECT_EQ(righe.at(r, "descrizione_riga").asString(), "Vite M6") << (conferma == Qt::Key_Tab ? "Tab" : "Invio");
        EXPECT_EQ(righe.at(r, "codice_unita_misura").asString(), "PZ");
        EXPECT_EQ(righe.at(r, "sconto_1").asDecimal(), Decimal(10));
        EXPECT_EQ(righe.at(r, "sconto_2").asDecimal(), Decimal(5));
        EXPECT_EQ(righe.at(r, "prezzo_unitario").asDecimal(), Decimal(10));
    }
    // Letters are refused by the quantity's cell; the break of 10 pieces prices the line.
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 0, "quantita", "2"));
    // The keys 1, x, 2 leave 12 in the cell, because the x is dropped and the digits around it
    // stay. Twelve is past the break at ten pieces, so the price goes from 10 to 9, while the
    // first line with 2 pieces stays at 10.
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 1, "quantita", "1x2"));
    EXPECT_EQ(righe.at(1, "quantita").asDecimal(), Decimal(12));
    EXPECT_EQ(righe.at(1, "prezzo_unitario").asDecimal(), Decimal(9));

    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    // Reads both stored lines as one string, in order of numero_riga, so a single comparison
    // covers description, unit, quantity and price. The casts to int remove the decimals the
    // columns may carry, giving "2 10" and "12 9".
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(descrizione_riga || ' ' || codice_unita_misura || ' '"
                                   " || quantita::int || ' ' || prezzo_unitario::int, ', ' ORDER BY numero_riga)"
                                   " FROM ordini_clienti_righe"),
              "Vite M6 PZ 2 10, Vite M6 PZ 12 9");
}

// A customer may not be replaced once a line has been fulfilled. The standard view shows lines
// without their state, so a check based on the lines in the grid would miss it: the refusal must
// hold there too, and the order must still belong to C1.
TEST_F(FormOrdiniTest, ClienteTrascinatoRifiutatoConRigheEvaseAncheInVistaStandard) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    const QVariant id = f.Dati().id();
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1");
    // The state was changed in SQL behind the window, so the order is loaded again here. It now
    // has no line left to fulfil, and the choice of the kind beside the registry is expected to be
    // at index 1.
    f.PosizionaSuRecord("id_ordine_cliente", id, 1);
    EXPECT_EQ(f.editTipologia->currentIndex(), 1);
    f.rbOrdineOriginale->click();
    EXPECT_FALSE(f.vistaDettagliAttiva());
    EXPECT_FALSE(f.rilascioCliente(cliente(f, "C2")));
    EXPECT_EQ(f.Dati().testata.at(0, "codice_soggetto").asString(), "C1");
}

// Checks what the line actions and the cells allow in two states set in SQL: a line in state 1
// tied to delivery note 5, then the same line in state 3 without the note.
TEST_F(FormOrdiniTest, AzioniDiRigaEModificabilita) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita) VALUES (5)");
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1, id_ddt_uscita = 5");
    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    // The actions of the navigation bar work on the current line, so it is set before each
    // trigger. The refusal must change neither the state nor the modified flag: nothing has
    // happened that would need saving.
    f.gridRighe->impostaRigaCorrente(0);
    f.FrameNavBarGrigliaRighe->nbiAusiliario[1]->trigger();   // "Annulla Riga"
    EXPECT_EQ(ultimoMessaggio(),
              "Operazione non riuscita:\resistono documenti di trasporto relativi alla riga di ordine!");
    EXPECT_EQ(f.Dati().righe.at(0, "stato_riga").asInteger(), 1);
    EXPECT_FALSE(f.DatiModificati());

    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 3, id_ddt_uscita = NULL");
    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    KvaRowSetModel* m = f.gridRighe->modello();
    // A line in state 3 is partly open: its price can still be corrected but its quantity cannot.
    // Editability is asked of the model, which is what the grid consults before it opens an
    // editor.
    EXPECT_TRUE(m->cellaModificabile(0, m->colonnaDi("prezzo_unitario")));
    EXPECT_FALSE(m->cellaModificabile(0, m->colonnaDi("quantita")));
    f.gridRighe->impostaRigaCorrente(0);
    f.FrameNavBarGrigliaRighe->nbiAusiliario[2]->trigger();   // "Riattiva Riga": nothing
    EXPECT_EQ(f.Dati().righe.at(0, "stato_riga").asInteger(), 3);
}

// Follows one dependency through its life: offered and chosen on the second line, stored, found
// again after loading, removed and stored again. At the end the lines are put in state 3, where
// the box must be disabled.
TEST_F(FormOrdiniTest, DipendeDaRigaScelta_SalvataEToltaSoloSuRigheDaEvadere) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    ASSERT_TRUE(f.rilascioRighe(articolo(f, "A1")));
    f.quantitaDigitata(1, 3);
    f.gridRighe->impostaRigaCorrente(1);
    EXPECT_TRUE(f.ckDipendenzaInEvazione->isEnabled());
    EXPECT_FALSE(f.CBRigaDipendenza->isEnabled());
    EXPECT_EQ(f.CBRigaDipendenza->count(), 0);   // filled when the line is ticked
    f.ckDipendenzaInEvazione->click();
    EXPECT_TRUE(f.CBRigaDipendenza->isEnabled());
    ASSERT_EQ(f.CBRigaDipendenza->count(), 1);   // the line itself is not offered
    // The item's data holds the numero_riga of the line offered, not its position in the list; it
    // is the value expected in numero_riga_dipendenza_evasione after the save.
    const int prima = f.CBRigaDipendenza->itemData(0).toInt();
    f.CBRigaDipendenza->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. It is
    // emitted by hand so that the window reacts as it would to a real selection. The label then
    // shows code, description and quantity of the line chosen, here 2.
    emit f.CBRigaDipendenza->activated(0);
    EXPECT_EQ(f.labelRigaDipendenza->text(), "A1\nVite M6\n2");
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE numero_riga_dipendenza_evasione = "
                               ":n",
                               {{"n", prima}}),
              1);

    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    // The position of the lines after loading is not taken for granted: of the two, the dependent
    // one is the line whose numero_riga_dipendenza_evasione is not null, so if row 0 has none it
    // is row 1.
    const int dipendente = f.Dati().righe.at(0, "numero_riga_dipendenza_evasione").isNull() ? 1 : 0;
    f.gridRighe->impostaRigaCorrente(dipendente);
    EXPECT_TRUE(f.ckDipendenzaInEvazione->isChecked());
    f.ckDipendenzaInEvazione->click();
    EXPECT_TRUE(f.DatiModificati());
    EXPECT_TRUE(f.labelRigaDipendenza->text().isEmpty());
    f.actSalva->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE numero_riga_dipendenza_evasione"
                               " IS NOT NULL"),
              0);

    // A dependency can be set or removed just while the line is still to fulfil, so in state 3 the
    // box is disabled. The standard view hides the whole panel, since its lines carry no state to
    // decide on.
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 3");
    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    f.gridRighe->impostaRigaCorrente(0);
    EXPECT_FALSE(f.ckDipendenzaInEvazione->isEnabled());
    f.rbOrdineOriginale->click();
    EXPECT_TRUE(f.pnlOpzioniEvasione->isHidden());
}

// C1 gets a second address that is not the fiscal one, so two are offered and address 13 of C2 is
// not. The choice is stored by its serial, 15, and must be shown again when the order is loaded.
TEST_F(FormOrdiniTest, IndirizzoDiDestinazioneSceltoTraQuelliDelSoggetto) {
    db().exec("INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
              " indirizzo, cap, citta, provincia) VALUES ('C1', 15, false, 'Magazzino', '20100', 'Milano', 'MI')");
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    ASSERT_EQ(f.editIndirizzoDestinazione->count(), 2);
    EXPECT_EQ(f.editIndirizzoDestinazione->currentText(), "Sede");   // the fiscal address first
    f.editIndirizzoDestinazione->setCurrentIndex(1);
    // As with the line dependency, activated has to be emitted by hand, because a change made in
    // code does not count as a choice of the user.
    emit f.editIndirizzoDestinazione->activated(1);
    EXPECT_EQ(f.labelIndirizzoDestinazione->text(), "20100 Milano MI");
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT seriale_indirizzo_destinazione FROM ordini_clienti"), 15);
    f.ApriPerModifica({f.Dati().id()});
    EXPECT_EQ(f.editIndirizzoDestinazione->currentText(), "Magazzino");
}

// The completer offers the two contacts of C1 by name, so Bianchi comes first although it was
// inserted second. The telephone follows the typed name without regard to case: "rossi" finds
// Rossi. It must be emptied when the name is no contact of this customer, or the number of the
// previous one would remain.
TEST_F(FormOrdiniTest, ReferentiDelClienteOffertiConTelefono) {
    db().exec("INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, telefono) VALUES"
              " ('C1', 'Rossi', '02 123'), ('C1', 'Bianchi', NULL), ('C2', 'Verdi', '06 9')");
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    QAbstractItemModel* m = f.editReferente->completer()->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), "Bianchi");
    f.editReferente->setText("rossi");
    EXPECT_EQ(f.editTelRef->text(), "02 123");
    f.editReferente->setText("Verdi");   // another customer's contact: free text, no telephone
    EXPECT_TRUE(f.editTelRef->text().isEmpty());
}

// Going back to the standard view with unsaved changes asks whether to save, and three outcomes
// are tried: No drops the typed 5 and the stored 2 stays; Yes with 0 is refused and the detail
// view remains; Yes with 4 saves and changes view.
TEST_F(FormOrdiniTest, VistaStandardChiedeDiSalvare) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    KvaRowSetModel* m = f.gridRighe->modello();
    // Writes through the model with the edit role, as a cell editor does, so the window notices
    // the change. The model pointer is taken once and used after the view has changed twice, which
    // relies on the grid keeping the same model.
    auto quantita = [&](int q) { m->setData(m->index(0, m->colonnaDi("quantita")), q, Qt::EditRole); };
    quantita(5);
    risposte().push(Dlg::No);
    f.rbOrdineOriginale->click();
    EXPECT_EQ(ultimoMessaggio(), "Salvare i dati modificati per l'ordine?");
    EXPECT_FALSE(f.vistaDettagliAttiva());
    EXPECT_EQ(db().scalar<int>("SELECT quantita::int FROM ordini_clienti_righe"), 2);

    f.rbTutteRighe->click();
    quantita(0);   // refused by the save: the detail view stays
    risposte().push(Dlg::Si);
    f.rbOrdineOriginale->click();
    // When the save fails the view must not change, and the radio button has to go back to the
    // detail view as well: the click had already moved it, and it would otherwise name a view that
    // is not the one shown.
    EXPECT_TRUE(f.vistaDettagliAttiva());
    EXPECT_TRUE(f.rbTutteRighe->isChecked());
    EXPECT_TRUE(ultimoMessaggio().startsWith("Errore: Quantità per articolo non valida nella riga:"));

    quantita(4);
    risposte().push(Dlg::Si);
    f.rbOrdineOriginale->click();
    EXPECT_FALSE(f.vistaDettagliAttiva());
    EXPECT_EQ(db().scalar<int>("SELECT quantita::int FROM ordini_clienti_righe"), 4);
}

// Deleting an order tied to a plan takes two consents: the deletion itself, then the one about the
// link. Yes followed by No must leave the order in place; two times Yes removes the order and its
// rows in legami_pianificazione.
TEST_F(FormOrdiniTest, EliminaConLegamiDiPianificazioneChiedeEPoiTogliTutto) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    const QVariant id = f.Dati().id();
    db().exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, livello_legame)"
              " VALUES (NULL, :id, 1, 0)",
              {{"id", id}});
    risposte().azzera();
    risposte().push(Dlg::Si);
    risposte().push(Dlg::No);
    f.actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Eliminare ordine collegato a Commessa Pianificata?");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti"), 1);
    risposte().push(Dlg::Si);
    risposte().push(Dlg::Si);
    f.actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 0);
}

// The window keeps the order's version after loading and after each save:
// it saves again what it saved; once another station has shipped a line,
// its save is refused and the line keeps its state; loaded again, the order
// saves.
TEST_F(FormOrdiniTest, VersioneTenutaDopoCaricamentoESalvataggio) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    const QVariant id = f.Dati().id();
    f.memoNote->setHtml("Prima nota");
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();

    // The update runs on a second connection, as another station would do it, and the window is
    // not told. It moves data_operazione together with the state, so what the window loaded no
    // longer matches the stored line.
    auto spedizione = altraConnessione();
    spedizione->exec("UPDATE ordini_clienti_righe SET stato_riga = 1, data_operazione = now()"
                     " WHERE id_ordine_cliente = :id",
                     {{"id", id}});
    auto statoRiga = [&] {
        return db().scalar<int>("SELECT stato_riga FROM ordini_clienti_righe WHERE id_ordine_cliente = :id",
                                {{"id", id}});
    };
    // The window's copy of the line still has the state it had before the shipping. If this save
    // went through, it could write that old state over the 1 just stored, which is why the state
    // is read from the database after the refusal.
    f.Dati().righe.setValue(0, "descrizione_riga", "Vite M6 zincata");
    f.memoNote->setHtml("Seconda nota");
    risposte().azzera();
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_TRUE(f.DatiModificati());
    EXPECT_EQ(statoRiga(), 1);
    EXPECT_FALSE(db().scalar<QString>("SELECT note FROM ordini_clienti").contains("Seconda"));

    // Loading again is the way out of the refusal: the window takes the current version, the next
    // save is accepted, and the line shipped meanwhile keeps its state 1.
    f.ApriPerModifica({id});
    f.memoNote->setHtml("Terza nota");
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(db().scalar<QString>("SELECT note FROM ordini_clienti").contains("Terza"));
    EXPECT_EQ(statoRiga(), 1);
}

// The customer's code contains an apostrophe, which would break or alter the query if it were
// pasted into the SQL text of the filter. Of the two articles, the registry must list the one
// owned by this customer, and A1, which has no owner, must stay out.
TEST_F(FormOrdiniTest, RegistriFiltratiPerClienteConCodiceLegato) {
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo)"
        "  VALUES ('O''K', 'Apostrofo', true, true);"
        "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale)"
        "  VALUES ('O''K', 14, true);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, proprietario_articolo)"
        "  VALUES ('PROPRIO', 'Del cliente', 'MAN', 'O''K');");
    TFormOrdiniCliente f;
    f.actNuovo->trigger();
    ASSERT_TRUE(f.rilascioCliente(cliente(f, "O'K")));
    TFrameRegistroSpalla* articoli = f.FrameRegistroSpallaArticoli;
    // The registry may still be loading its rows after the customer is chosen; the load is
    // completed here so that the count below is taken on the final result.
    articoli->CompletaCaricamento();
    ASSERT_EQ(articoli->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(articoli->GetQueryRegistro().at(0, "codice_articolo").asString(), "PROPRIO");
    EXPECT_EQ(f.Dati().testata.at(0, "seriale_indirizzo_destinazione").asInteger(), 14);
}

// The customer's telephone (fiscal address) beside the code: empty on a new
// order, filled when the customer is chosen and when an order is loaded.
TEST_F(FormOrdiniTest, TelefonoDelClienteAccantoAlCodice) {
    // The second address of C1 is a trap: its serial, 1, is lower than the 12 of the fiscal
    // address. Taking the first address by serial would show 0521 999, so the expected 0521 111
    // proves that the fiscal flag decides.
    db().execScript("UPDATE clienti_fornitori_indirizzi SET telefono = '0521 111' WHERE codice_soggetto = 'C1';"
                    "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi,"
                    "  flag_indirizzo_fiscale, indirizzo, telefono) VALUES ('C1', 1, false, 'Magazzino', '0521 999');");
    TFormOrdiniCliente f;
    f.actNuovo->trigger();
    EXPECT_EQ(f.editTelDitta->text(), "");
    nuovoOrdine(f);
    EXPECT_EQ(f.editTelDitta->text(), "0521 111");
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    const QVariant id = f.Dati().id();
    f.actNuovo->trigger();
    EXPECT_EQ(f.editTelDitta->text(), "");
    f.actAnnulla->trigger();
    f.ApriPerModifica({id});
    EXPECT_EQ(f.editTelDitta->text(), "0521 111");
}

// The memos keep their formatting; a "<column>" typed in the formatted header
// text is still replaced, with the value escaped as rich text.
TEST_F(FormOrdiniTest, MemoInTestoFormattatoConSegnaposto) {
    // The name holds an ampersand and angle brackets, which are markup in rich text. Inserted
    // without escaping, "<Co>" would be read as a tag and vanish; the plain text expected below
    // still contains it.
    db().exec("UPDATE clienti_fornitori SET nome_soggetto = 'Alfa & <Co>' WHERE codice_soggetto = 'C1'");
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    // The entities make the placeholder literal text, as if the user had typed it: without them
    // the memo would take <nome_soggetto> for an unknown tag and there would be nothing to
    // replace.
    f.memoDescrizione->setHtml("<b>Spett.</b> &lt;nome_soggetto&gt;");
    f.memoNote->setHtml("Nota <i>importante</i>");
    EXPECT_TRUE(f.DatiModificati());
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    const QString descrizione = db().scalar<QString>("SELECT descrizione FROM ordini_clienti");
    EXPECT_TRUE(descrizione.contains("font-weight")) << descrizione.toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT rtf2text(descrizione) FROM ordini_clienti"), "Spett. Alfa & <Co>");
    EXPECT_TRUE(db().scalar<QString>("SELECT note FROM ordini_clienti").contains("font-style:italic"));
    EXPECT_EQ(f.memoDescrizione->toPlainText(), "Spett. Alfa & <Co>");
    EXPECT_EQ(f.memoNote->toPlainText(), "Nota importante");
    // An emptied memo stores nothing.
    f.memoNote->clear();
    f.actSalva->trigger();
    // coalesce turns a missing value into the word NULL, so the check tells a true NULL from an
    // empty string or from the empty document that a rich text editor would otherwise give.
    EXPECT_TRUE(db().scalar<QString>("SELECT coalesce(note, 'NULL') FROM ordini_clienti") == "NULL");
}

// Older orders hold RTF: shown as its text, stored unchanged until edited.
TEST_F(FormOrdiniTest, MemoRtfMostratoComeTesto) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    const QVariant id = f.Dati().id();
    const QString rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0 Consegna al piano\\par}";
    // The note is put in the database directly, because the window itself stores notes in another
    // format. Loading must show its text without marking the order as modified, and the header row
    // must keep the RTF as it was.
    db().exec("UPDATE ordini_clienti SET note = :rtf", {{"rtf", rtf}});
    f.ApriPerModifica({id});
    EXPECT_EQ(f.memoNote->toPlainText(), "Consegna al piano");
    EXPECT_FALSE(f.DatiModificati());
    EXPECT_EQ(f.Dati().testata.at(0, "note").asString(), rtf);
}

// With only the on-delivery panel, formatted notes are read as text and the
// sentence is added once, also over two saves.
TEST_F(FormOrdiniTest, FraseConsegnaSuNoteFormattate) {
    db().exec("INSERT INTO termini_pagamento (codice_termine_pagamento, prevede_qac) VALUES ('QAC', true)");
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.Dati().testata.setValue(0, "termini_pagamento", "QAC");
    f.ImpostaPannelliCondizioni("QAC");
    f.Dati().testata.setValue(0, "qac_percentuale", 50);
    // The two paragraphs are expected back as plain lines ended by carriage return and line feed,
    // without the bold: with this panel the notes are stored as text, followed by the sentence
    // about the delivery.
    f.memoNote->setHtml("<p>Riga <b>uno</b></p><p>Riga due</p>");
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    const QString attesa = "Riga uno\r\nRiga due\r\nPercentuale da corrispondere alla consegna: ";
    EXPECT_EQ(db().scalar<QString>("SELECT note FROM ordini_clienti"), attesa);
    // The second save needs a change to work on. The value is written straight into the header
    // row, so the window is marked as modified by hand; the stored note must then be identical,
    // with no second copy of the sentence.
    f.Dati().testata.setValue(0, "riferimento_cliente", "R2");
    f.ImpostaDatiModificati();
    f.actSalva->trigger();
    EXPECT_EQ(db().scalar<QString>("SELECT note FROM ordini_clienti"), attesa);
}

// "Articolo Contenuto" lists the orders with lines whose article codes hold
// every term (without regard to case, "%" and "_" as themselves; a term may
// hold a blank, as a code may); an order without coded lines never matches.
TEST_F(FormOrdiniTest, ArticoloContenutoCercatoNeiCodiciDelleRighe) {
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
        "  ('VITE-M6', 'Vite', 'MP'), ('vite-m8', 'Vite', 'MP'), ('DADO M8', 'Dado', 'MP'), ('XA1', 'X', 'MP'),"
        "  ('X_1', 'X', 'MP');"
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, codice_causale,"
        "  termini_pagamento) SELECT n, '2025-01-02', 'C1', 'VEN', '30GG' FROM generate_series(1, 5) n;"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, descrizione_riga) VALUES"
        "  (1, 1, 'VITE-M6', 'a'), (1, 2, 'DADO M8', 'b'), (2, 1, 'vite-m8', 'c'), (3, 1, 'XA1', 'd'),"
        "  (4, 1, 'X_1', 'e'), (4, 2, NULL, 'testo'), (5, 1, NULL, 'solo testo');");
    TFormOrdiniCliente f;
    // All kinds are selected first, so that the state of the lines does not hide an order and the
    // result depends on the article filter alone.
    f.SelezionaTipologia(ordini::TipoTutti);
    TFrameRegistroSpalla* r = f.frameRegistroOrdini;
    r->SelezionaFiltro("Articolo Contenuto");
    struct Caso {
        const char* testo;
        QList<int> ordini;
    };
    // "&&" separates the terms, and different lines may satisfy them: order 1 matches "m8&&-M6"
    // with DADO M8 and VITE-M6, while order 2 has vite-m8 but nothing with "-M6". "X_1" finds
    // order 4 and not XA1 of order 3, which a wildcard underscore would match. The empty text
    // still leaves out order 5. Expected numbers run from the highest down.
    for (const auto& [testo, attesi] : {Caso{"vite", {2, 1}}, {"VITE&&dado", {1}}, {"m8&&-M6", {1}},
                                         {"o m8", {1}}, {"X_1", {4}}, {"%", {}}, {"", {4, 3, 2, 1}}}) {
        r->edFiltro->setEditText(testo);
        r->EseguiFiltro(r->FiltroCorrente());
        r->CompletaCaricamento();
        QList<int> trovati;
        for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
            trovati << r->GetQueryRegistro().at(i, "id_ordine_cliente").asInteger();
        EXPECT_EQ(trovati, attesi) << testo;
    }
}

// "Prodotti Acquistati": each article and revision the order's customer
// bought, from the latest of its orders holding it (every such line of that
// order); a NULL revision is a revision of its own, another customer's orders
// do not count.
TEST_F(FormOrdiniTest, ProdottiAcquistatiDallUltimoOrdinePerArticoloERevisione) {
    // Traced for C1: A1 without revision is in orders 1 and 2, so 12 from order 2 wins over 10; A1
    // revision 0 is in order 1 alone and gives 11, since the 99 belongs to C2; A2 revision 1 is
    // last in order 2, on two lines, and gives both 6 and 7.
    db().execScript(
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
        "  VALUES ('A2', 'Dado', 'MP');"
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, codice_causale,"
        "  termini_pagamento) VALUES (1, '2025-01-02', 'C1', 'VEN', '30GG'), (2, '2025-01-03', 'C1', 'VEN', '30GG'),"
        "  (3, '2025-01-04', 'C2', 'VEN', '30GG');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, revisione_articolo,"
        "  prezzo_unitario) VALUES (1, 1, 'A1', NULL, 10), (1, 2, 'A1', 0, 11), (1, 3, 'A2', 1, 5),"
        "  (2, 1, 'A1', NULL, 12), (2, 2, 'A2', 1, 6), (2, 3, 'A2', 1, 7), (3, 1, 'A1', 0, 99);");
    TFormOrdiniCliente f;
    f.ApriPerModifica({1});
    TFrameRegistroSpalla* r = f.FrameRegistroSpallaArticoliAcquistati;
    r->CompletaCaricamento();
    const RowSet& acquistati = r->GetQueryRegistro();
    QStringList righe;
    for (int i = 0; i < acquistati.rowCount(); ++i)
        righe << acquistati.at(i, "codice_articolo").asString() + "/" +
                     acquistati.at(i, "revisione_articolo").asString() + "/" +
                     acquistati.at(i, "prezzo_unitario").asString();
    // The rows are compared as sorted text, so the test does not fix the order in which the
    // registry lists them. A NULL revision reads as empty text, hence "A1//12".
    righe.sort();
    EXPECT_EQ(righe, (QStringList{"A1//12", "A1/0/11", "A2/1/6", "A2/1/7"}));
}

// The state, style and total shown for each line follow what changes it: a
// typed price, a line action, a new line, a typed date, the standard view.
TEST_F(FormOrdiniTest, StatoStileETotaleDelleRigheSeguonoLeModifiche) {
    TFormOrdiniCliente f;
    f.show();
    nuovoOrdine(f);   // A1 x 2, due today: late already
    KvaRowSetModel* m = f.gridRighe->modello();
    auto stili = [&](int r) { return m->data(m->index(r, 0), KvaRowSetModel::RuoloStili).toStringList(); };
    // The states met in this test are "20" for a late line, "10" for one due later, "40" for a
    // cancelled one and "100" in the standard view. The style names go with them, so a change of
    // state has to refresh both.
    EXPECT_EQ(f.vistaRiga(0).stato, "20");
    EXPECT_TRUE(stili(0).contains("cxStyleRigaDataScaduta"));
    EXPECT_EQ(f.vistaRiga(0).subTotale, "€ 0,00");
    // The decimal comma is typed as the user would: 2 pieces at 12,5 make 25,00, and the total
    // must follow at once, without a save.
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 0, "prezzo_unitario", "12,5"));
    EXPECT_EQ(f.vistaRiga(0).subTotale, "€ 25,00");
    f.gridRighe->impostaRigaCorrente(0);
    f.FrameNavBarGrigliaRighe->nbiAusiliario[1]->trigger();   // "Annulla Riga"
    EXPECT_EQ(f.vistaRiga(0).stato, "40");
    EXPECT_TRUE(stili(0).contains("cxStyleRigaAnnullata"));

    ASSERT_TRUE(f.rilascioRighe(articolo(f, "A1")));
    EXPECT_EQ(f.vistaRiga(1).stato, "20");
    // The line is due today when dropped, which already counts as late; moving it to tomorrow
    // takes it from "20" to "10". The date is worked out from the current day, so the test holds
    // whenever it runs.
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 1, "data_consegna_prevista",
                                     QDate::currentDate().addDays(1).toString("dd/MM/yyyy")));
    EXPECT_EQ(f.vistaRiga(1).stato, "10");
    EXPECT_TRUE(stili(1).contains("cxStyleRigaDaEvadere"));
    f.quantitaDigitata(1, 3);
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    f.rbOrdineOriginale->click();
    ASSERT_EQ(f.Dati().righe.rowCount(), 1);   // the cancelled line is not in the standard view
    EXPECT_EQ(f.vistaRiga(0).stato, "100");
    EXPECT_TRUE(stili(0).contains("cxStyleRigaStandard"));
}

}  // namespace

// The detail view's legend names the line states with the colours their
// lines take in the grid: the text colour of each state, the background of
// a dependent line. The standard view, whose lines have no state, hides it.
TEST_F(FormOrdiniTest, LegendaDegliStatiConIColoriDellaGriglia) {
    TFormOrdiniCliente f;
    f.show();
    nuovoOrdine(f);   // line 1: due today, late
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    const QVariant id = f.Dati().id();
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
              " quantita, data_consegna_prevista, stato_riga, numero_riga_dipendenza_evasione)"
              " SELECT :id, n, n, 'A1', 1, current_date + 10, s, d"
              "   FROM (VALUES (2, 0, NULL), (3, 1, NULL), (4, 2, NULL), (5, 6, NULL), (6, 1, 1)) v(n, s, d)",
              {{"id", id}});
    f.ApriPerModifica({id});
    f.rbOrdineOriginale->click();
    EXPECT_FALSE(f.pnlLegenda->isVisible());
    f.rbTutteRighe->click();
    ASSERT_TRUE(f.pnlLegenda->isVisible());

    struct Caso {
        const char* testo;
        int riga;   // numero_riga of a line drawn so
        int ruolo;
    };
    const Caso casi[] = {{"In Ritardo", 1, Qt::ForegroundRole}, {"Da Evadere", 2, Qt::ForegroundRole},
                         {"Evase", 3, Qt::ForegroundRole},      {"Annullate", 4, Qt::ForegroundRole},
                         {"Previsionale", 5, Qt::ForegroundRole}, {"Con dipendenza", 6, Qt::BackgroundRole}};
    // The number of entries is checked before the loop: an extra entry in the legend would
    // otherwise pass unseen, and a missing one would be read beyond its end.
    ASSERT_EQ(f.pnlLegenda->numeroVoci(), int(std::size(casi)));
    KvaRowSetModel* m = f.gridRighe->modello();
    for (int i = 0; i < int(std::size(casi)); ++i) {
        const Caso& c = casi[i];
        EXPECT_EQ(f.pnlLegenda->testo(i), c.testo);
        // The line is looked up by numero_riga because its row in the grid may differ from its
        // number. If none is found, r ends equal to the row count and the assertion stops the test
        // before the model is read with it.
        int r = 0;
        while (r < f.Dati().righe.rowCount() && f.Dati().righe.at(r, "numero_riga").asInteger() != c.riga) ++r;
        ASSERT_LT(r, f.Dati().righe.rowCount()) << c.testo;
        const QColor griglia = m->data(m->index(r, m->colonnaDi("codice_articolo")), c.ruolo).value<QBrush>().color();
        EXPECT_EQ(f.pnlLegenda->colore(i).name().toStdString(), griglia.name().toStdString()) << c.testo;
    }

}

// "Tipologia" limits the registry to the orders with a line of its kind, and
// the alarm beside it shows while a line to fulfil is late.
TEST_F(FormOrdiniTest, TipologieDelRegistroEAllarmeDeiRitardi) {
    // Each of the first four orders has one line of a different kind and order 5 has none, so it
    // must not appear under any kind, not even the one for all orders.
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, codice_causale,"
        "  termini_pagamento) SELECT n, '2025-01-02', 'C1', 'VEN', '30GG' FROM generate_series(1, 5) n;"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, descrizione_riga, stato_riga,"
        "  data_consegna_prevista) VALUES (1, 1, 'futura', 0, current_date + 30), (2, 1, 'evasa', 1, NULL),"
        "  (3, 1, 'in ritardo', 0, current_date - 3), (4, 1, 'previsionale', 6, NULL);");
    TFormOrdiniCliente f;
    EXPECT_EQ(f.editTipologia->currentIndex(), ordini::TipoDaEvadere);   // a line is to fulfil
    const auto ordiniInRegistro = [&f] {
        QList<int> id;
        const RowSet& r = f.frameRegistroOrdini->GetQueryRegistro();
        for (int i = 0; i < r.rowCount(); ++i) id << r.at(i, "id_ordine_cliente").asInteger();
        return id;
    };
    struct Caso {
        int tipologia;
        QList<int> ordini;
        const char* righe;
    };
    // Order 4, whose line is in state 6, is listed among those to fulfil but not among the late
    // ones. Order 3 appears in both, since a late line is still to fulfil. The label above the
    // lines changes with the kind chosen.
    for (const auto& [tipologia, attesi, righe] :
         {Caso{ordini::TipoDaEvadere, {4, 3, 1}, "Righe di Ordine da Evadere"},
          Caso{ordini::TipoEvasi, {2}, "Righe di Ordine Evasi"},
          Caso{ordini::TipoTutti, {4, 3, 2, 1}, "Righe di Ordine"},
          Caso{ordini::TipoInRitardo, {3}, "Righe di Ordine in Ritardo"}}) {
        f.SelezionaTipologia(tipologia);
        EXPECT_EQ(ordiniInRegistro(), attesi) << tipologia;
        EXPECT_EQ(f.editTipologia->currentIndex(), tipologia);
        EXPECT_EQ(f.labelCorpoOrdine->text(), righe);
    }
    EXPECT_FALSE(f.ImageAlarm->isHidden());
    // Order 3 had the one late line; moved to tomorrow, nothing is late any more. The change is
    // made in SQL, so the window learns of it when ControllaRitardi looks again, and the alarm
    // must then go out.
    db().exec("UPDATE ordini_clienti_righe SET data_consegna_prevista = current_date + 1 WHERE id_ordine_cliente = 3");
    f.ControllaRitardi();
    EXPECT_TRUE(f.ImageAlarm->isHidden());
}

// Only a line to fulfil is deleted; a stored one takes its attribute values
// with it and, when the user agrees, the lines that depend on it.
TEST_F(FormOrdiniTest, RigaEliminataConISuoiAttributiELeRigheDipendenti) {
    db().execScript(
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, codice_causale,"
        "  termini_pagamento) VALUES (7, '2025-01-02', 'C1', 'VEN', '30GG');"
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, descrizione_riga, stato_riga,"
        "  numero_riga_dipendenza_evasione) VALUES (7, 1, 1, 'madre', 0, NULL), (7, 2, 2, 'figlia', 0, 1),"
        "  (7, 3, 3, 'libera', 0, NULL), (7, 4, 4, 'evasa', 1, 1);"
        "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('COL', 'Colore'),"
        "  ('LUN', 'Lunghezza');"
        "INSERT INTO ordini_clienti_righe_attributi_valori VALUES (7, 1, 'COL', 'Blu'), (7, 1, 'LUN', '20'),"
        "  (7, 3, 'COL', 'Rosso');");
    TFormOrdiniCliente f;
    f.ApriPerModifica({7});
    f.rbTutteRighe->click();
    const RowSet& righe = f.Dati().righe;
    // Finds the row from the line number, as rows shift when lines are deleted; it gives -1 when
    // the line is gone.
    const auto riga = [&righe](int numero) {
        for (int i = 0; i < righe.rowCount(); ++i)
            if (righe.at(i, "numero_riga").asInteger() == numero) return i;
        return -1;
    };
    const auto numeri = [&righe] {
        QList<int> n;
        for (int i = 0; i < righe.rowCount(); ++i) n << righe.at(i, "numero_riga").asInteger();
        std::sort(n.begin(), n.end());
        return n;
    };
    ASSERT_EQ(numeri(), (QList<int>{1, 2, 3, 4}));

    f.gridRighe->impostaRigaCorrente(riga(4));
    risposte().push(Dlg::Ok);
    f.eliminaRiga();
    EXPECT_EQ(ultimoMessaggio(), "Errore: possono essere eliminate solo le righe ordine da evadere");
    EXPECT_EQ(numeri(), (QList<int>{1, 2, 3, 4}));
    EXPECT_FALSE(f.DatiModificati());

    f.gridRighe->impostaRigaCorrente(riga(1));
    risposte().push(Dlg::Si);   // the line
    risposte().push(Dlg::Si);   // its dependent lines
    f.eliminaRiga();
    EXPECT_EQ(ultimoMessaggio(), "Ci sono righe dipendenti da quella eliminata, eliminare anche le righe dipenditi?");
    // The fulfilled dependent line stays, as it would if deleted by itself.
    EXPECT_EQ(numeri(), (QList<int>{3, 4}));
    EXPECT_TRUE(f.DatiModificati());
    const RowSet& attributi = f.Dati().attributi;
    ASSERT_EQ(attributi.rowCount(), 1);
    EXPECT_EQ(attributi.at(0, "rif_riga").asInteger(), 3);

    // A line never stored asks nothing of dependents.
    const int nuova = ordini::nuovaRiga(f.Dati(), QDateTime::currentDateTime());
    ordini::postaRiga(f.Dati(), nuova);
    // The line was added straight to the order's data and not through the grid, so the model is
    // refreshed first; until then the grid would not know the row that is about to become the
    // current one.
    f.gridRighe->modello()->aggiorna();
    f.gridRighe->impostaRigaCorrente(nuova);
    // The dialogs are counted before and after: one more means that just the confirmation was
    // asked. With the question about dependents there would be two.
    const int domande = int(risposte().richieste().size());
    risposte().push(Dlg::Si);
    f.eliminaRiga();
    EXPECT_EQ(int(risposte().richieste().size()), domande + 1);
    EXPECT_EQ(numeri(), (QList<int>{3, 4}));
}
