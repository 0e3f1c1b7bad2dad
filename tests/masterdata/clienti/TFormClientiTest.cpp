/*
 * Drives the customer window as a user would and checks both the messages it gives and the rows it
 * leaves in the database. SetUp seeds the lookups and two customers; a test opens a window,
 * changes its widgets, triggers save or delete, then reads the recorded dialogs and counts rows
 * with SQL. Dialogs are answered from a queue, so an answer must be pushed before the action that
 * asks for it. The record of dialogs must be cleared between two saves, or the messages of the
 * first mix with those of the second. The tests also cover the side panels for ordered articles
 * and attachments.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/RegistrazioniAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "masterdata/clienti/Clienti.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/clienti/TFormClienti.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeView>
#include "core/PannelloAutoNascosto.h"
#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

// Fixture for the customer window. C1 is only a customer and has no address; C2 is also a supplier
// and has a registered office and one contact. Several tests depend on that difference.
class TFormClientiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // messaggi() reports every message since the last clearing, so a test starts from an empty
        // record.
        risposte().azzera();
        // Lookups: terms, methods, an exemption code, one needing a period, a
        // price list valid today and one expired.
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('BB', 'Bonifico');"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, esenzione, data_esenzione) VALUES"
            "  ('E8', 'Esente art. 8', true, false), ('P9', 'Con periodo', false, true);"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al,"
            "  listino_default) VALUES ('LV', 1, 'Valido', current_date - 10, current_date + 10, true),"
            "  ('LS', 1, 'Scaduto', current_date - 100, current_date - 10, false);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo,"
            "  codice_termine_pagamento, codice_modalita_pagamento, codice_listino)"
            "  VALUES ('C1', 'Alfa', true, false, true, '30GG', 'BB', 'LV'),"
            "         ('C2', 'Beta', true, true, true, '30GG', 'BB', 'LV');"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  tipo_indirizzo) VALUES ('C2', 701, true, 'SEDE LEGALE');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi)"
            "  VALUES ('C2', 'Bianchi', 701);");
    }
    // Tests such as RegistrataPerIlMenuPrincipale fill the shared register of windows; emptying it
    // keeps one test's registrations out of the next.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Opens the window on the given customer, or leaves it without one when codice is null, as
    // needed before actNuovoExecute. Delete on close is switched off because the unique_ptr owns
    // the window, and closing it would otherwise lead to a second delete.
    std::unique_ptr<TFormClienti> finestra(const char* codice = nullptr) {
        auto f = std::make_unique<TFormClienti>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        if (codice) f->ApriPerModifica({QString(codice)});
        return f;
    }

    // Keeps only the requests of kind messaggio, so the confirmation asked before a delete does
    // not appear among the expected texts.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }

    // Selects by the item's stored code, not by its visible text. A failed ASSERT leaves only this
    // helper, so the test goes on after a missing code, with the failure recorded.
    static void scegli(QComboBox* c, const char* codice) {
        const int i = c->findData(QString(codice));
        ASSERT_GE(i, 0) << codice;
        c->setCurrentIndex(i);
    }
    // QLineEdit does not emit editingFinished on setText, so the signal is sent by hand to make
    // the window take over the value as it does when the user leaves the field.
    static void scrivi(QLineEdit* e, const QString& testo) {
        e->setText(testo);
        emit e->editingFinished();
    }
    // Reads from the database and not from the window, so a count proves what was really written.
    qint64 conta(TestoSql sql) { return db().scalar<qint64>(sql); }

    // Orders of two customers: C1 ordered ART1 in orders 1 and 2 (twice in
    // order 2) and ART2 in both revisions; C2 ordered ART1 in order 3; order 2
    // also has a line without article. ART9 was never ordered.
    void ordiniArticoli() {
        // Article classes cover types 0, 2 and 5; the last belongs to SRV1, which the report's
        // article list must leave out. The four ART1 lines have prices 10, 11, 12 and 13, so a
        // wrongly chosen line shows up in the result.
        db().execScript(
            "INSERT INTO classi_articolo (codice_classe_articolo, id_tipo_classe_articolo) VALUES"
            "  ('XPF', 0), ('XMP', 2), ('XSRV', 5);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
            "  ('ART1', 'Vite', 'XPF'), ('ART2', 'Dado', 'XMP'), ('ART9', 'Mai ordinato', 'XPF'),"
            "  ('SRV1', 'Servizio', 'XSRV');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine) VALUES"
            "  (1, 'C1', '2026-01-10'), (2, 'C1', '2026-02-10'), (3, 'C2', '2026-01-05');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, revisione_articolo,"
            "  quantita, prezzo_unitario, sconto_1, stato_riga) VALUES"
            "  (1, 1, 'ART1', 0, 5, 10, 0, 1), (1, 2, 'ART2', 0, 1, 3, 0, 1),"
            "  (2, 1, 'ART1', 0, 7, 11, 5, 1), (2, 2, NULL, NULL, 1, 1, 0, 1), (2, 3, 'ART1', 0, 9, 12, 10, 1),"
            "  (2, 4, 'ART2', 1, 2, 4, 0, 1), (3, 1, 'ART1', 0, 4, 13, 0, 1);");
    }

    // The ordered articles with every row read.
    static RowSet& articoliOrdinati(TFormClienti& f) {
        // Loading must be completed first, otherwise rows not yet read would be missing from
        // counts and searches. The reference is to the register's own rows, so moving the cursor
        // on it acts on the register's data.
        f.frameRegistroArticoliOrdinati->CompletaCaricamento();
        return f.frameRegistroArticoliOrdinati->GetQueryRegistro();
    }
};

}  // namespace

TEST(ClientiRegole, ScontoTotaleInCascataEsatto) {
    struct Caso { const char* s1; const char* s2; const char* s3; const char* s4; const char* atteso; };
    // The total is what the four discounts take away together, not their sum: four times 10 leaves
    // 65.61 of 100, so 34.39, and four times 50 leaves 6.25, so 93.75. The text comparison also
    // requires 19 and not 19.00.
    for (auto [s1, s2, s3, s4, atteso] : {Caso{"10", "10", "10", "10", "34.39"}, {"10", "10", "0", "0", "19"},
                                          {"0", "0", "0", "0", "0"}, {"50", "50", "50", "50", "93.75"},
                                          {"12.5", "0", "0", "0", "12.5"}}) {
        EXPECT_EQ(clienti::scontoTotale(Decimal(s1), Decimal(s2), Decimal(s3), Decimal(s4)).toString(), atteso)
            << s1 << " " << s2 << " " << s3 << " " << s4;
    }
}

TEST_F(TFormClientiTest, NuovoClienteHaIDefaultELaSedeLegale) {
    auto f = finestra();
    ASSERT_TRUE(f->actNuovoExecute());
    // The window is in the insert state before anything is typed or saved; the defaults below
    // exist only in its data.
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->windowTitle(), "Cliente: Nuovo");
    const RowSet& c = f->Dati().cliente;
    EXPECT_TRUE(c.at(0, "cliente").asBoolean());
    EXPECT_FALSE(c.at(0, "fornitore").asBoolean());
    EXPECT_TRUE(c.at(0, "soggetto_attivo").asBoolean());
    EXPECT_EQ(c.at(0, "prefisso_piva").asString(), "IT");
    // The default list sorts first.
    EXPECT_EQ(c.at(0, "codice_listino").asString(), "LV");
    // The registered office is created together with the customer, marked as the fiscal address,
    // so the user does not have to add it.
    ASSERT_EQ(f->Dati().indirizzi.rowCount(), 1);
    EXPECT_EQ(f->Dati().indirizzi.at(0, "tipo_indirizzo").asString(), "SEDE LEGALE");
    EXPECT_TRUE(f->Dati().indirizzi.at(0, "flag_indirizzo_fiscale").asBoolean());
    EXPECT_FALSE(f->cbScegliPosizioneIva->isChecked());
    EXPECT_EQ(f->editScontoTotale->text(), "0");
}

TEST_F(TFormClientiTest, ControlliDelSalvataggioNellOrdineConLAvvisoDelListinoPrima) {
    auto f = finestra();
    ASSERT_TRUE(f->actNuovoExecute());
    scrivi(f->editCodiceCliente, "N1");
    scrivi(f->editRagioneSociale, "Nuovo Spa");
    // LS ended 10 days ago. Its warning does not stop the save: the checks go on and the missing
    // VAT code is reported after it, so one save gives two messages.
    scegli(f->comboListino, "LS");
    f->cbScegliPosizioneIva->click();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(),
              (QStringList{clienti::AvvisoListinoNonValido, "Errore: Inserire il codice iva per il cliente"}));

    scegli(f->comboListino, "LV");
    f->cbScegliPosizioneIva->click();   // unticked again
    // Cleared before each save, so that the next list holds the messages of that save alone.
    risposte().azzera();
    f->actSalva->trigger();
    // The payment method is missing too, but only the terms are reported: the first error ends the
    // checks.
    EXPECT_EQ(messaggi(), QStringList{"Errore: Inserire i termini di pagamento per il cliente"});

    scegli(f->comboTerminiPagamento, "30GG");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Errore: Inserire le modalita' di pagamento per il cliente"});
    // None of the refused saves may leave a partial customer behind.
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='N1'"), 0);

    // A code needing a period wants both dates.
    scegli(f->comboModalitaPagamento, "BB");
    f->cbScegliPosizioneIva->click();
    scegli(f->comboCodiceIva, "P9");
    // Changing a combo's index from code does not emit its activated signal, so the choice is
    // passed on by calling the handler directly.
    f->scegliCodiceIva(QString("P9"));
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(),
              QStringList{"Errore: Inserire la data inizio e fine validità per il codice iva selezionato"});
}

TEST_F(TFormClientiTest, PosizioneIvaEsenteSalvaNonSoggettoIvaEToltaLaCancella) {
    auto f = finestra("C1");
    EXPECT_EQ(f->windowTitle(), "Cliente: C1 Alfa");
    // E8 is an exemption that needs no period, so the save goes through without asking for dates,
    // unlike P9.
    f->cbScegliPosizioneIva->click();
    scegli(f->comboCodiceIva, "E8");
    f->scegliCodiceIva(QString("E8"));
    EXPECT_EQ(f->editDescrizioneIva->text(), "Esente art. 8");
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // The save stores three things together: the flag, the code and the description copied from
    // the code's row.
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1' AND non_soggetto_iva"
                    " AND codice_esenzione='E8' AND descrizione_esenzione='Esente art. 8'"),
              1);
    // A successful save brings the window back to its initial state, ready for the second change
    // on the same copy.
    EXPECT_EQ(f->Stato(), fgIniziale);

    // Unticking must undo all three columns. If code or description stayed behind, the customer
    // would be subject to VAT and still carry an exemption.
    f->cbScegliPosizioneIva->click();
    f->actSalva->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1' AND NOT non_soggetto_iva"
                    " AND codice_esenzione IS NULL AND descrizione_esenzione IS NULL"),
              1);
}

TEST_F(TFormClientiTest, InattivoConRigaDOrdineApertaNonSiSalva) {
    // The order line has stato_riga 0, unlike the 1 used in ordiniArticoli, and that is what makes
    // the order count as active.
    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'C1');"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga) VALUES (1, 1, 0);");
    auto f = finestra("C1");
    f->cbSoggettoAttivo->click();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Il Soggetto ha Ordini Cliente Attivi"});
    // The refusal keeps the user's change in the window, while the stored row, checked next, is
    // still active.
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1' AND soggetto_attivo"), 1);
}

TEST_F(TFormClientiTest, ScontoTotaleMostrato) {
    auto f = finestra("C1");
    // Four discounts of 10 give 34.39. With the last two set to 0 the remainder is 0.9 x 0.9 =
    // 0.81, so the second total is 19.
    for (QLineEdit* e : {f->editSconto1, f->editSconto2, f->editSconto3, f->editSconto4}) scrivi(e, "10");
    f->btnCalcolaSconto->click();
    EXPECT_EQ(f->editScontoTotale->text(), "34.39");
    scrivi(f->editSconto3, "0");
    scrivi(f->editSconto4, "0");
    f->btnCalcolaSconto->click();
    EXPECT_EQ(f->editScontoTotale->text(), "19");
}

TEST_F(TFormClientiTest, ContattoRinominatoESalvataggioDiSediEBanche) {
    auto f = finestra("C2");
    ASSERT_EQ(f->Dati().contatti.rowCount(), 1);
    // The contact is renamed in place. After the save there must still be one row, as a second one
    // would mean the new name was inserted beside the old.
    scrivi(f->editContatto, "Bianchini");
    f->nuovoIndirizzo();
    // The city goes to the address just added, so the call to nuovoIndirizzo must come first or
    // the text would change the registered office.
    scrivi(f->editCitta, "Lodi");
    f->nuovaBanca();
    // C2 has no banks, so the new one is row 0. Abi and cab are written straight into the data,
    // without going through the grid's editor.
    f->Dati().banche.setValue(0, "abi", "01234");
    f->Dati().banche.setValue(0, "cab", "56789");
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='C2'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE contatto='Bianchini'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='C2'"), 2);
    // The test sets none of these flags: a bank added from the customer window becomes the
    // customer's default, not the supplier's, and is not obsolete.
    EXPECT_EQ(conta("SELECT count(*) FROM banche_x_clienti_fornitori WHERE codice_soggetto='C2'"
                    " AND default_cliente AND NOT default_fornitore AND NOT obsoleta"),
              1);
    // The registered site stays: deleting it is refused.
    f->gridIndirizzi->impostaRigaCorrente(0);
    risposte().azzera();
    // The refusal comes with a message and a false result, and concerns row 0, the address marked
    // as SEDE LEGALE.
    EXPECT_FALSE(f->eliminaIndirizzo());
    EXPECT_EQ(messaggi(), QStringList{"Impossibile eliminare la sede legale"});
}

// "Check Digit" and "CIN" refuse what does not fit as it is typed; a stored CIN
// of two letters is shown, and the save names the field that does not fit.
TEST_F(TFormClientiTest, CheckDigitECinNelleBanche) {
    // The row is written with SQL because typing would not let a CIN of two letters through.
    db().execScript("INSERT INTO banche_x_clienti_fornitori (codice_soggetto, nome_banca, abi, cab, check_digit, cin,"
                    "  obsoleta, default_cliente, default_fornitore)"
                    "  VALUES ('C1', 'Banca Uno', '01234', '56789', '12', 'AB', false, true, false);");
    auto f = finestra("C1");
    // The window is shown and the payments page brought to the front so that the grid's cell can
    // be opened and typed into.
    f->show();
    f->schede->setCurrentWidget(f->tsPagamenti);
    KvaGriglia* g = f->frameBanche->gridBanche;
    EXPECT_EQ(g->modello()->index(0, g->modello()->colonnaDi("cin")).data().toString(), "AB");

    // Each row is typed, then saved.
    struct Caso { const char* campo; const char* digitato; const char* atteso; const char* messaggio; };
    // The cases share one window and build on each other. The first save fails on the old CIN AB
    // although only the name was changed. Typing K1 keeps just K, and that save passes. 7A keeps
    // 7, which is one digit short, so the save is refused; 07 then completes it. A null messaggio
    // means that the save must give no message.
    for (auto [campo, digitato, atteso, messaggio] :
         {Caso{"nome_banca", "Banca Una", "Banca Una", "Valore CIN errato: una lettera"},
          {"cin", "K1", "K", nullptr},
          {"check_digit", "7A", "7", "Valore Check Digit errato: due cifre"},
          {"check_digit", "07", "07", nullptr}}) {
        ASSERT_TRUE(cellaGriglia::digita(g, 0, campo, digitato)) << campo;
        // The typed value is checked in the window's data before saving, which separates what the
        // editor lets in from what the save accepts.
        EXPECT_EQ(f->Dati().banche.at(0, campo).asString(), atteso) << campo << " " << digitato;
        risposte().azzera();
        f->actSalva->trigger();
        EXPECT_EQ(messaggi(), messaggio ? QStringList{messaggio} : QStringList{}) << campo << " " << digitato;
    }
    // One row with all three values shows that the name, refused at the first save, was kept and
    // written by a later one.
    EXPECT_EQ(conta("SELECT count(*) FROM banche_x_clienti_fornitori"
                    " WHERE nome_banca = 'Banca Una' AND check_digit = '07' AND cin = 'K'"),
              1);
}

TEST_F(TFormClientiTest, EliminareUnClienteCheEAncheFornitoreTogliSoloIlRuolo) {
    auto f = finestra("C2");
    // The answer is queued before the action, because the confirmation is asked while
    // actEliminaExecute is running.
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    // C2 is also a supplier, so its row stays and only the customer flag is taken off. Its contact
    // stays as well, since the supplier still uses it.
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C2' AND NOT cliente AND fornitore"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='C2'"), 1);

    // C1 has no other role, so the same action removes the whole row.
    auto g = finestra("C1");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(g->actEliminaExecute());
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1'"), 0);
}

TEST_F(TFormClientiTest, EliminazioneRifiutataMostraIlMessaggioDelCliente) {
    // An order that refers to C1 is what makes the database refuse the delete.
    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'C1');");
    auto f = finestra("C1");
    risposte().push(Dlg::Si);
    // The result is true although the customer is still there, so it does not tell whether the
    // delete succeeded; the message and the row do.
    EXPECT_TRUE(f->actEliminaExecute());
    const QStringList m = messaggi();
    ASSERT_FALSE(m.isEmpty());
    // Only the fixed opening of the message is compared. What follows depends on the database
    // error.
    EXPECT_TRUE(m.last().startsWith(clienti::MessaggioEliminazione)) << m.last().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1'"), 1);
}

TEST_F(TFormClientiTest, CopiaSuperataDaUnAltraStazioneRifiutataNelSalvareENellEliminare) {
    auto f = finestra("C1");
    // After this window read C1, another station gives it a discount and
    // makes it a supplier too.
    auto altra = altraConnessione();
    // The update goes through a second connection, so the window gets no sign of it and keeps the
    // values it read before.
    altra->exec("UPDATE clienti_fornitori SET sconto_1 = 15, fornitore = true WHERE codice_soggetto = 'C1'");
    // Matches only if the other station's changes are all there and the name is still Alfa, which
    // proves that the refused action wrote nothing at all.
    const TestoSql comeLAltra("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto = 'C1'"
                              " AND sconto_1 = 15 AND fornitore AND cliente AND nome_soggetto = 'Alfa'");

    // The window changes a column the other station did not touch. The save is refused all the
    // same, so the comparison concerns the row and not just the edited fields.
    scrivi(f->editRagioneSociale, "Alfa Due");
    f->actSalva->trigger();
    // Using value() with an index gives empty text when there are no messages, where last() would
    // fail on the empty list.
    EXPECT_EQ(messaggi().value(messaggi().size() - 1), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(conta(comeLAltra), 1);
    EXPECT_TRUE(f->DatiModificati());

    // A copy of the delete made stale the same way.
    auto e = finestra("C1");
    // Only the note changes this time, and it is enough to make the copy held by the second window
    // out of date for the delete.
    altra->exec("UPDATE clienti_fornitori SET note_soggetto = 'Nota' WHERE codice_soggetto = 'C1'");
    risposte().azzera();
    risposte().push(Dlg::Si);
    EXPECT_TRUE(e->actEliminaExecute());
    EXPECT_EQ(messaggi().value(messaggi().size() - 1),
              clienti::MessaggioEliminazione + "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(conta(comeLAltra), 1);

    // Read again, the copy saves twice: its own write is not another station's.
    auto g = finestra("C1");
    // The second save works only if the window renews its copy of the row after the first;
    // otherwise it would take its own change for someone else's.
    for (const char* nome : {"Alfa Due", "Alfa Tre"}) {
        risposte().azzera();
        scrivi(g->editRagioneSociale, nome);
        g->actSalva->trigger();
        EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join(" | ").toStdString();
    }
    // The discount and the supplier flag survive because the window had read them again before
    // saving.
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto = 'C1'"
                    " AND sconto_1 = 15 AND fornitore AND nome_soggetto = 'Alfa Tre'"),
              1);
}

TEST_F(TFormClientiTest, RegistrataPerIlMenuPrincipale) {
    registraFinestreAnagrafiche();
    // The window is found by its class name as text, so renaming the class without the
    // registration breaks the lookup.
    EXPECT_TRUE(registroFinestre().haFinestra("TFormClienti"));
}

TEST_F(TFormClientiTest, ArticoliOrdinatiUltimaRigaPerArticoloRevisioneECliente) {
    ordiniArticoli();
    auto f = finestra("C1");
    TFrameRegistroSpallaConFiltro* r = f->frameRegistroArticoliOrdinati;
    // The list is a side panel of this window, not the main register of a form.
    EXPECT_FALSE(r->Principale());
    EXPECT_EQ(f->dockArticoliOrdinati->widget(), r);
    // Folded at the right edge until pointed at.
    PannelloAutoNascosto* pannello = PannelloAutoNascosto::Di(f->dockArticoliOrdinati);
    // A fatal check, since the pointer is used right after.
    ASSERT_NE(pannello, nullptr);
    EXPECT_EQ(f->toolBarArea(pannello->Striscia()), Qt::RightToolBarArea);
    EXPECT_FALSE(pannello->Aperto());

    // Every customer, not only the one shown; by article.
    const RowSet& rs = articoliOrdinati(*f);
    QStringList righe;
    // Each row becomes one line of text, so a failure shows the complete row and not a single
    // field.
    for (int i = 0; i < rs.rowCount(); ++i)
        righe << QStringList{rs.at(i, "codice_articolo").asString(), rs.at(i, "revisione_articolo").asString(),
                             rs.at(i, "codice_soggetto").asString(),
                             rs.value(i, "data_ordine").toDate().toString(Qt::ISODate),
                             rs.at(i, "quantita").asString(), rs.at(i, "prezzo_unitario").asString(),
                             rs.at(i, "sconto_1").asString(), rs.at(i, "descrizione_articolo").asString()}
                     .join('|');
    // Sorted for the comparison because only the order by article is required; the order among
    // rows of the same article is left free.
    righe.sort();
    // For ART1 and C1 the latest order is number 2, where the article appears twice, and the later
    // line wins with quantity 9 and price 12. ART2 keeps one row per revision. The line without
    // article gives no row.
    EXPECT_EQ(righe, (QStringList{"ART1|0|C1|2026-02-10|9|12|10|Vite", "ART1|0|C2|2026-01-05|4|13|0|Vite",
                                  "ART2|0|C1|2026-01-10|1|3|0|Dado", "ART2|1|C1|2026-02-10|2|4|0|Dado"}));
    EXPECT_EQ(rs.at(0, "codice_articolo").asString(), "ART1");
    EXPECT_EQ(rs.at(rs.rowCount() - 1, "codice_articolo").asString(), "ART2");

    QStringList colonne, nascoste;
    // Caption, field and width are checked together in display order. Hidden columns remain in the
    // list and are collected apart.
    for (const TColumnRegistro& c : r->Colonne()) {
        colonne << c.Didascalia + "=" + c.Campo + "/" + QString::number(c.Larghezza);
        if (!c.Visibile) nascoste << c.Campo;
    }
    EXPECT_EQ(colonne, (QStringList{"Codice Articolo=codice_articolo/100", "Rev=revisione_articolo/30",
                                    "Descrizione Articolo=descrizione_articolo/120",
                                    "codice_unita_misura=codice_unita_misura/100", "Data=data_ordine/70",
                                    "Qta=quantita/40", "Prezzo=prezzo_unitario/50", "Sc1=sconto_1/30",
                                    "Sc2=sconto_2/30", "Sc3=sconto_3/30", "Sc4=sconto_4/30"}));
    EXPECT_EQ(nascoste, (QStringList{"codice_unita_misura", "sconto_3", "sconto_4"}));
    EXPECT_TRUE(r->Colonne().at(0).ChiavePrimaria);

    QStringList filtri;
    for (const TFiltroRegistro& filtro : r->Filtri()) filtri << filtro.Didascalia + "=" + filtro.Campi;
    EXPECT_EQ(filtri, (QStringList{"Codice o Descrizione Articolo=codice_articolo,descrizione_articolo",
                                   "Codice Articolo=codice_articolo", "Descrizione Articolo=descrizione_articolo"}));

    // A filter row narrows the list by the article's description.
    r->frameFiltroRegistroSpalla1->impostaFiltro(2, "Descrizione Articolo");
    // Part of the word in lower case is enough to find Dado, so the filter ignores case and
    // matches fragments.
    r->frameFiltroRegistroSpalla1->edFiltro->setCurrentText("dad");
    r->ApplicaFiltri();
    const RowSet& trovati = articoliOrdinati(*f);
    // Both revisions of ART2 pass the filter, hence two rows for one article.
    ASSERT_EQ(trovati.rowCount(), 2);
    EXPECT_EQ(trovati.at(0, "codice_articolo").asString(), "ART2");
}

TEST_F(TFormClientiTest, ArticoloOrdinatoTrascinatoDiventaRigaReportSalvataColCliente) {
    ordiniArticoli();
    auto f = finestra("C1");
    TFrameRegistroSpallaConFiltro* r = f->frameRegistroArticoliOrdinati;
    RowSet& rs = articoliOrdinati(*f);
    // locate moves the cursor of the register's rows, and the row number is read from there
    // straight after, before another search moves it again.
    ASSERT_TRUE(rs.locate("codice_articolo", QString("ART2")));
    const int riga = rs.cursore();
    r->gridRegistro->impostaRigaCorrente(riga);

    // Only the list's own rows are taken.
    PayloadRegistro altrove = mimeRegistro::daRowSet("frameRegistroClienti", rs, {"codice_articolo"}, {riga});
    // The payload holds a valid row, but its source name is that of another register, and this
    // alone makes the grid refuse it. The two checks below confirm that nothing was added and that
    // the window does not count as modified.
    EXPECT_FALSE(f->gridReportArticoli->rilascia(altrove));
    EXPECT_EQ(f->Dati().reportArticoli.rowCount(), 0);
    EXPECT_FALSE(f->DatiModificati());

    // The focused row's article, whatever row the payload carries.
    ASSERT_TRUE(rs.locate("codice_articolo", QString("ART1")));
    // The payload is built on ART1 while the register's current row is still ART2, so the two
    // possible sources of the article give different results.
    const int primo = rs.cursore();
    EXPECT_TRUE(f->gridReportArticoli->rilascia(mimeRegistro::daRowSet(r->objectName(), rs, {"codice_articolo"},
                                                                        {primo})));
    const RowSet& report = f->Dati().reportArticoli;
    ASSERT_EQ(report.rowCount(), 1);
    EXPECT_EQ(report.at(0, "codice_articolo").asString(), "ART2");
    // The new row has its id as soon as it is dropped, before any save, and the save below stores
    // it.
    EXPECT_FALSE(report.value(0, "id_articolo_x_cliente").isNull());
    EXPECT_TRUE(f->DatiModificati());

    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // The drop sets the article; the customer's code must also be in the stored row, or the report
    // line would belong to nobody.
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_cliente WHERE codice_soggetto='C1' AND codice_articolo='ART2'"
                    " AND id_articolo_x_cliente IS NOT NULL"),
              1);
}

TEST_F(TFormClientiTest, ArticoliDelReportSoloDeiTipiDiClasseAmmessi) {
    ordiniArticoli();
    auto f = finestra("C1");
    QTreeView* vista = f->gridReportArticoli->vista();
    const int colonna = f->gridReportArticoli->modello()->colonnaDi("codice_articolo");
    auto* delegato = qobject_cast<QStyledItemDelegate*>(vista->itemDelegateForColumn(colonna));
    ASSERT_NE(delegato, nullptr);
    // The editor is created by hand to read its list without opening a cell. The unique_ptr is
    // declared after the window, so it frees the editor first and the view does not delete it
    // again.
    std::unique_ptr<QWidget> editor(delegato->createEditor(vista, QStyleOptionViewItem(), QModelIndex()));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    QStringList codici;
    for (int i = 0; i < combo->count(); ++i) codici << combo->itemData(i).toString();
    // SRV1 is missing because its class has type 5. ART9 is present although it was never ordered,
    // so the choice depends on the class and not on the orders.
    EXPECT_EQ(codici, (QStringList{"", "ART1", "ART2", "ART9"}));
}

TEST_F(TFormClientiTest, AllegatiDelClienteSoloConIlFrameRegistrato) {
    {
        // This window lives in its own block and is destroyed before the registration. The frame
        // is looked for when a window is built, so a new one is needed afterwards.
        auto f = finestra("C1");
        EXPECT_EQ(f->frameAllegati, nullptr);
        EXPECT_EQ(f->findChild<QDockWidget*>("dockAllegati"), nullptr);
    }
    registraFrameAllegati();
    db().execScript("INSERT INTO documentazione_file (id_file, nome_file) VALUES (1, 'contratto.pdf');"
                    "INSERT INTO allegati_x_clienti (codice_soggetto, id_file) VALUES ('C1', 1);");
    auto f = finestra("C1");
    ASSERT_NE(f->frameAllegati, nullptr);
    EXPECT_EQ(f->dockAllegati->widget(), f->frameAllegati);
    // Both panels fold on the same strip; pointing at one folds the other.
    PannelloAutoNascosto* allegati = PannelloAutoNascosto::Di(f->dockAllegati);
    PannelloAutoNascosto* ordinati = PannelloAutoNascosto::Di(f->dockArticoliOrdinati);
    ASSERT_TRUE(allegati && ordinati);
    EXPECT_EQ(allegati->Striscia(), ordinati->Striscia());
    ordinati->Apri();
    // The enter event is sent straight to the tab, so the test does not depend on where the real
    // pointer is.
    QEvent entra(QEvent::Enter);
    QCoreApplication::sendEvent(allegati->Linguetta(), &entra);
    EXPECT_TRUE(allegati->Aperto());
    EXPECT_FALSE(ordinati->Aperto());
    ASSERT_EQ(f->frameAllegati->elenco().size(), 1);
    EXPECT_EQ(f->frameAllegati->elenco()[0].nomeFile, "contratto.pdf");
    EXPECT_TRUE(f->frameAllegati->isEnabled());

    // The same window moves to a customer without documents; the list must empty, not keep those
    // of C1.
    f->ApriPerModifica({QString("C2")});
    EXPECT_TRUE(f->frameAllegati->elenco().isEmpty());

    // A new customer has nothing to link documents to until it is saved.
    ASSERT_TRUE(f->actNuovoExecute());
    EXPECT_FALSE(f->frameAllegati->isEnabled());
    scrivi(f->editCodiceCliente, "N1");
    scrivi(f->editRagioneSociale, "Nuovo");
    scegli(f->comboTerminiPagamento, "30GG");
    scegli(f->comboModalitaPagamento, "BB");
    // The save gives the customer a stored code, and the check below shows that the attachments
    // become usable in the same window, without opening it again.
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='N1'"), 1);
    EXPECT_TRUE(f->frameAllegati->isEnabled());
}

TEST_F(TFormClientiTest, DatiDellaDichiarazioneSoloPerCodiciConPeriodo) {
    // P9 is the code that needs a period and E8 the one that does not, so the two customers differ
    // just in what the declaration fields should do.
    db().execScript("UPDATE clienti_fornitori SET codice_esenzione = 'P9' WHERE codice_soggetto = 'C1';"
                    "UPDATE clienti_fornitori SET codice_esenzione = 'E8' WHERE codice_soggetto = 'C2';");
    auto f = finestra("C1");
    // Opening a customer that has an exemption code ticks the box by itself.
    EXPECT_TRUE(f->cbScegliPosizioneIva->isChecked());
    EXPECT_TRUE(f->comboCodiceIva->isEnabled());
    EXPECT_TRUE(f->editInizioValidita->isEnabled());
    EXPECT_TRUE(f->editProtocollo->isEnabled());

    // The window is reused on purpose: the fields enabled for C1 must be disabled again when C2 is
    // loaded.
    f->ApriPerModifica({QString("C2")});
    EXPECT_TRUE(f->comboCodiceIva->isEnabled());
    EXPECT_FALSE(f->editInizioValidita->isEnabled());
    EXPECT_FALSE(f->editProtocollo->isEnabled());

    f->cbScegliPosizioneIva->click();
    EXPECT_FALSE(f->comboCodiceIva->isEnabled());
    // The code is removed from the window's data as soon as the box is unticked, without waiting
    // for the save.
    EXPECT_TRUE(f->Dati().cliente.value(0, "codice_esenzione").isNull());
}
