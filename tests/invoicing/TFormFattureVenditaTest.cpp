/*
 * Drives the sales invoice window from the choice of a customer to the saved, printed, mailed or
 * deleted invoice, and compares what the window shows with what SQL reads back. The base fixture
 * seeds the database and opens the window through the registry; the derived one adds the print
 * template, the sender and the contact address that mailing needs. Many tests start from a helper
 * that prepares a new invoice or saves one linked to an order. Dialog answers are consumed from a
 * queue, so they must be pushed before the action that asks, in the order of the questions.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "core/Portachiavi.h"
#include "core/InvioDocumenti.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "invoicing/TFormFattureVendita.h"
#include "invoicing/TFormStampaElencoFatture.h"
#include "shared_units/Email.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// The customer window as the invoice's shortcut opens it.
class ClientiRegistrati : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Records the request instead of looking for a record, so a test can check what the shortcut
    // asked for. An entry reads field|value|index, for example "codice_soggetto|C1|1".
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate << QString("%1|%2").arg(Campo, Valore.toString()).append("|" + QString::number(Indice));
    }
    // Static because the shortcut creates the window itself and the test holds no pointer to it.
    // The list therefore outlives a single test, and the fixture's SetUp empties it.
    static inline QStringList chiamate;
};

// Fiscal year 2026 with the invoice counter at 16; VAT 22 (in force) and 10;
// C1 a company with a contact for invoices and payment mode RB; C2 with a
// three-letter VAT prefix; C3 a natural person with a fiscal code only; C4 a
// company without VAT number; terms T30 (end of month, 30 days, one
// instalment); order 5 of C1 with two delivered rows.
class FormFattureTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        md().CodiceIvaCorrente = "22";
        ClientiRegistrati::chiamate.clear();
        // The 2026 counter row is inserted just when it is missing and then set to 16, so the
        // first invoice saved gets number 17. Customers come before the addresses, contacts and
        // orders that refer to them, and the order before its rows.
        db().execScript(SqlDinamico(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Noi Spa', false);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2026);"
            "INSERT INTO parametri_contatori (anno) SELECT 2026"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2026);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 16 WHERE anno = 2026;"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, in_vigore, data_vigore) VALUES"
            "  ('22', 'Iva 22', 22, true, '2013-10-01'), ('10', 'Iva 10', 10, false, NULL);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('RB', 'Ricevuta bancaria');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, giorni_partenza, fine_mese, numero_rate)"
            "  VALUES ('T30', 30, true, 1);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, prefisso_piva, partita_iva,"
            "  codice_fiscale, persona_fisica, codice_modalita_pagamento) VALUES"
            "  ('C1', 'Rossi Srl', true, 'IT', '01234567890', NULL, false, 'RB'),"
            "  ('C2', 'Estero Ltd', true, 'ITA', '01234567890', NULL, false, NULL),"
            "  ('C3', 'Mario Bianchi', true, 'IT', NULL, 'BNCMRA80A01H501U', true, NULL),"
            "  ('C4', 'Verdi Snc', true, 'IT', '', 'VRDSNC80A01H501U', false, NULL);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, cap, citta, provincia) VALUES ('C1', 31, true, 'Via Roma 1', '20100', 'Milano', 'MI');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture)"
            "  VALUES ('C1', 'Amministrazione', true), ('C1', 'Magazzino', false);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A1', 'Vite', 'MP', '22');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (5, 'C1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, data_operazione,"
            "  prezzo_unitario) VALUES (5, 1, 1, 1, '2026-03-05', 9), (5, 2, 2, 1, '2026-03-06', 9);"));
        // The window is opened after the data is in place, since its customer and VAT lists are
        // filled from these tables. Registration must come first because the window is created by
        // its registered name.
        registraFinestreFatturazione();
        f = qobject_cast<TFormFattureVendita*>(registroFinestre().apri("TFormFattureVendita", nullptr));
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The pointer is null when the window could not be opened. Clearing the modified flag lets
        // a test end in the middle of an edit, and the window is destroyed before the registry and
        // the database fixture are taken down.
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Returns an empty string when no dialog has appeared, because last() must not be called on an
    // empty list. The tests also print it when a save fails, as the error shown to the user
    // explains the failure.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // A row typed in the grid after "Aggiungi".
    void digitaRiga(const QString& quantita, const QString& prezzo, const QString& iva, const QString& sconto = {}) {
        // The cells are filled through the grid's model as text, so conversions and recalculation
        // run as for typed input. An empty VAT code is still written, which the save test uses to
        // provoke an error, while an empty discount is skipped. A failed ASSERT leaves this helper
        // alone: the calling test goes on.
        KvaRowSetModel* m = f->gridRighe->modello();
        f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
        const int r = f->gridRighe->rigaCorrente();
        ASSERT_GE(r, 0);
        ASSERT_TRUE(m->impostaValore(r, m->colonnaDi("descrizione_riga"), "Vite"));
        ASSERT_TRUE(m->impostaValore(r, m->colonnaDi("quantita"), quantita));
        ASSERT_TRUE(m->impostaValore(r, m->colonnaDi("prezzo"), prezzo));
        ASSERT_TRUE(m->impostaValore(r, m->colonnaDi("iva"), iva));
        if (!sconto.isEmpty()) {
            ASSERT_TRUE(m->impostaValore(r, m->colonnaDi("sconto_1"), sconto));
        }
    }
    // A new invoice for C1 dated 15/03/2026 under terms T30.
    void nuovaFattura() {
        // The customer is applied first, through the method that checks it and brings in its
        // defaults. Date and terms are then written directly to the row set, so
        // DataFatturaConvalidata() must be called last to act on both.
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        f->ImpostaCliente("C1");
        f->Dati().testata.setValue(0, "data_fattura", QDate(2026, 3, 15));
        f->Dati().testata.setValue(0, "codice_termine_pagamento", "T30");
        f->DataFatturaConvalidata();
    }
    // Saves a new invoice of two rows linked to order 5; returns its id.
    QVariant fatturaSalvata() {
        // The rows are 2 x 50 at 22 and 1 x 20 at 10, so the total is 122.00 + 22.00 = 144.00. The
        // links to the order are set before saving, because the save writes the invoice id on the
        // order's rows. The id is read after the save, when it is no longer provisional; callers
        // check DatiModificati() before relying on it, since a refused save leaves the flag set.
        nuovaFattura();
        digitaRiga("2", "50", "22");
        digitaRiga("1", "20", "10");
        RowSet& r = f->Dati().righe;
        for (int i = 0; i < 2; ++i) {
            r.setValue(i, "id_ordine_cliente", 5);
            r.setValue(i, "numero_riga_ordine", i + 1);
            r.setValue(i, "data_operazione", QDate(2026, 3, 1));
        }
        f->actSalva->trigger();
        return f->Dati().id();
    }
    QString collegamenti() {
        // Gives one entry per order row, such as "1:-,2:-" when neither is invoiced. Without
        // coalesce a row with no invoice would turn into NULL, and string_agg would silently drop
        // it.
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || coalesce(id_fattura_vendita::text, '-'),"
                                    " ',' ORDER BY numero_riga) FROM ordini_clienti_righe");
    }
    // Writes the VAT summary on one line as code=taxable/tax, with codes separated by semicolons
    // in the order of the row set: "10=45.00/4.50;22=90.00/19.80". Comparing one string checks the
    // number of codes, their order and the two decimals together.
    QString riepilogo() const {
        QStringList righe;
        const RowSet& r = f->RiepilogoIva();
        for (int i = 0; i < r.rowCount(); ++i)
            righe << r.at(i, "iva").asString() + "=" + r.at(i, "imponibile").asDecimal().toString() + "/" +
                         r.at(i, "imposta").asDecimal().toString();
        return righe.join(';');
    }

    void modelloFattura() {
        // The template is read from the source tree, relative to the migrations folder fixed at
        // build time, and stored as the standard report. Tests that print must call this before
        // the print action.
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/fatture_vendita.fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('fatture_vendita', :corpo)",
                  {{"corpo", modello.readAll()}});
    }

    QPointer<TFormFattureVendita> f;
};

// The invoice template stored; the mail goes by SMTP to a local sink; the
// connected user sends from "vendite@noi.it"; the body text of the invoices
// is configured; C1's invoice contact has its address stored as a link.
class InvioFattureTest : public FormFattureTest {
protected:
    void SetUp() override {
        FormFattureTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so without this
        // check the set up would carry on with no window.
        if (HasFatalFailure()) return;
        modelloFattura();
        // Passwords are looked up in a keychain held in memory, so the tests do not touch the one
        // of the machine. TearDown removes it with a null pointer before the fixture and its map
        // are destroyed.
        impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti_));
        md().EmailMethod = 1;
        // The sender is tied to session_user, the user of the database connection itself, so the
        // address is found whatever account runs the tests. The contact's address carries the
        // "mailto:" prefix on purpose: the mail must go out without it.
        db().execScript(SqlDinamico(
            "INSERT INTO utenti_software (nome_utente, e_mail) VALUES (session_user, 'vendite@noi.it');"
            "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value) VALUES"
            "  ('FATTURE CLIENTI', 'EMAIL', 'TESTO', 'In allegato la fattura.');"
            "UPDATE clienti_fornitori_contatti SET email = 'mailto:amm@rossi.it' WHERE contatto = 'Amministrazione';"));
    }
    void TearDown() override {
        impostaPortachiavi(nullptr);
        FormFattureTest::TearDown();
    }
    // An invoice counts as sent when the flag is set and the date is filled. The coalesce makes a
    // flag that was never written read as false rather than NULL.
    bool inviata(const QVariant& id) {
        return db().scalar<bool>("SELECT coalesce(invio_email, false) AND data_invio_email IS NOT NULL"
                                 " FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                 {{"id", id}});
    }

    QMap<QString, QString> segreti_;
};

}  // namespace

TEST_F(FormFattureTest, ClienteControllaDatiFiscaliPrimaDiApplicarsi) {
    f->actNuovo->trigger();
    struct Caso {
        const char* cliente;
        const char* errore;   // empty: applied
    };
    // C2 has a VAT number but a prefix of three letters. C4 is a company with an empty VAT number,
    // and its fiscal code does not make up for it. C3 has no VAT number either but is a natural
    // person, so its fiscal code is enough. C3 comes last, so it is the customer left on the
    // invoice.
    for (const Caso& c : {Caso{"C2", "Errore: Prefisso partita iva cliente mancante o errato"},
                          Caso{"C4", "Errore: Partita iva cliente mancante o errato"}, Caso{"C3", ""}}) {
        // Emptied at each round, so a customer applied without an exception compares equal to the
        // empty text of its case.
        QString errore;
        try {
            f->ImpostaCliente(c.cliente);
        } catch (const EKvaValidation& e) {
            errore = e.messaggio();
        }
        EXPECT_EQ(errore, QString::fromUtf8(c.errore)) << c.cliente;
    }
    EXPECT_EQ(f->Dati().testata.at(0, "codice_soggetto").asString(), "C3");

    // Chosen in the combo: a refused customer leaves the invoice's in place.
    f->editCliente->setCurrentIndex(f->editCliente->findData("C1"));
    // Qt emits activated() when a user picks an item and not when the index is set from code, so
    // the signal is sent by hand to run the window's handler.
    emit f->editCliente->activated(f->editCliente->currentIndex());
    EXPECT_EQ(f->Dati().testata.at(0, "codice_soggetto").asString(), "C1");
    // C1 has two contacts; the one flagged for invoices is taken. The payment mode comes from the
    // customer's record and the heading from its name and fiscal address.
    EXPECT_EQ(f->Dati().testata.at(0, "contatto").asString(), "Amministrazione");
    EXPECT_EQ(f->Dati().testata.at(0, "codice_modalita_pagamento").asString(), "RB");
    EXPECT_EQ(f->memoIntestazione->toPlainText(), "Rossi Srl\nVia Roma 1\n20100 Milano MI");
    f->editCliente->setCurrentIndex(f->editCliente->findData("C2"));
    emit f->editCliente->activated(f->editCliente->currentIndex());
    // Through the combo the same refusal arrives as a message, not as an exception, and both the
    // row set and the combo go back to C1.
    EXPECT_EQ(ultimoMessaggio(), "Errore: Prefisso partita iva cliente mancante o errato");
    EXPECT_EQ(f->Dati().testata.at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(f->editCliente->currentData().toString(), "C1");
}

TEST_F(FormFattureTest, RiepilogoDopoRigheDigitateNellaGriglia) {
    nuovaFattura();
    // The counter stands at 16, so the new invoice shows 17 before it is saved. Just the start of
    // the title is compared here; after a save the whole title is.
    EXPECT_TRUE(f->windowTitle().startsWith("Fattura Vendita n.17"));
    digitaRiga("1", "100", "22");
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_EQ(riepilogo(), "22=100.00/22.00");
    EXPECT_EQ(f->TotaleFattura(), Decimal("122.00"));
    // "%Sconto" 10 typed and left: 90.00 at 22, total 109.80.
    f->editScontoPercentuale->setFocus();
    f->editScontoPercentuale->setText("10");
    // Setting the text from code emits neither signal, so both are sent to stand for Enter and for
    // leaving the field.
    emit f->editScontoPercentuale->returnPressed();
    emit f->editScontoPercentuale->editingFinished();
    EXPECT_EQ(riepilogo(), "22=90.00/19.80");
    EXPECT_EQ(f->TotaleFattura(), Decimal("109.80"));
    // A second code and "Sconti/Magg" 15.00 on 100.00 at 22 and 50.00 at 10.
    f->Dati().testata.setValue(0, "sc_maggior_percentuale_su_totale", QVariant::fromValue(Decimal(0)));
    f->Dati().testata.setValue(0, "sc_maggior_valuta_su_totale", QVariant::fromValue(Decimal(15)));
    f->SpesaOScontoConvalidato("sc_maggior_valuta_su_totale");
    digitaRiga("1", "50", "10");
    // The discount of 15.00 is shared in proportion to the taxable amounts, 100 and 50 out of 150:
    // 10.00 goes to code 22 and 5.00 to code 10. That leaves 90.00 with 19.80 of tax and 45.00
    // with 4.50, and 135.00 + 24.30 = 159.30.
    EXPECT_EQ(riepilogo(), "10=45.00/4.50;22=90.00/19.80");
    EXPECT_EQ(f->TotaleFattura(), Decimal("159.30"));
    // The total moved: one due date at the end of April for the whole of it.
    ASSERT_EQ(f->Scadenze().rowCount(), 1);
    // 15/03 plus 30 days is 14/04, which the end-of-month terms move to 30/04.
    EXPECT_EQ(f->Scadenze().at(0, "data_movimento").asDate(), QDate(2026, 4, 30));
    EXPECT_EQ(f->Scadenze().at(0, "dare").asDecimal(), Decimal("159.30"));
    // A deleted row renumbers the rest.
    f->gridRighe->impostaRigaCorrente(0);
    risposte().push(Dlg::Si);
    f->FrameNavBarGrigliaRighe->nbiElimina->trigger();
    ASSERT_EQ(f->Dati().righe.rowCount(), 1);
    EXPECT_EQ(f->Dati().righe.at(0, "numero_riga").asInteger(), 1);
    // The row at 22 is gone, so the remaining 50.00 bears the whole discount: 50.00 - 15.00 =
    // 35.00, with 3.50 of tax.
    EXPECT_EQ(riepilogo(), "10=35.00/3.50");
}

// A code typed in a row fills it as a dropped article does: description,
// unit, VAT (the customer's exemption code when it has one), the newest BOM
// revision, quantity 1, the customer's discounts and its list price. Before a
// customer is chosen the code is answered and fills nothing; letters are
// refused by the quantity's cell.
TEST_F(FormFattureTest, CodiceArticoloDigitatoNellaRigaLaCompila) {
    // A1 gets a list price of 10, the unit PZ and two BOM revisions, 0 and 2, of which 2 must be
    // chosen. A2 exists just to be typed before there is a customer. N3 is an exempt code with
    // rate 0, and C1 is given list L1 and a first discount of 10%.
    db().execScript(
        "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al)"
        "  VALUES ('L1', 0, 'Base', '2000-01-01', '2199-12-31');"
        "INSERT INTO articoli_x_listino VALUES ('L1', 0, 'A1', -1, 1, 10);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
        "  VALUES ('A2', 'Dado', 'MP', '22');"
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (70, 'A1', 0), (71, 'A1', 2);"
        "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('N3', 'Non imponibile', 0, true);"
        "UPDATE articoli SET codice_unita_misura = 'PZ' WHERE codice_articolo = 'A1';"
        "UPDATE clienti_fornitori SET codice_listino = 'L1', sconto_1 = 10 WHERE codice_soggetto = 'C1';");
    f->show();
    f->actNuovo->trigger();
    f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    // Earlier messages are dropped so that the one checked below comes from typing the code.
    risposte().azzera();
    // The cell accepts the typed text and the helper reports success, yet the description stays
    // null, which shows that the article's data was not copied.
    ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, 0, "codice_articolo", "A2"));
    EXPECT_EQ(ultimoMessaggio(), "Attenzione Inserire il Codice Cliente");
    EXPECT_TRUE(f->Dati().righe.value(0, "descrizione_riga").isNull());

    f->ImpostaCliente("C1");
    f->Dati().testata.setValue(0, "data_fattura", QDate(2026, 3, 15));
    struct Caso {
        const char* esenzione;   // the customer's exemption code
        const char* iva;
    };
    const RowSet& righe = f->Dati().righe;
    int r = 0;
    for (const Caso& c : {Caso{"", "22"}, Caso{"N3", "N3"}}) {
        // The empty string becomes NULL, so the first case is a customer without exemption code.
        // The record changes after the customer was applied to the invoice, so the second case
        // passes just if the exemption is read when the article is typed.
        db().exec("UPDATE clienti_fornitori SET codice_esenzione = nullif(:e, '') WHERE codice_soggetto = 'C1'",
                  {{"e", c.esenzione}});
        // The first case reuses row 0, where A2 was typed without effect; the second needs a row
        // of its own.
        if (r > 0) f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
        ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, r, "codice_articolo", "A1"));
        EXPECT_EQ(righe.at(r, "descrizione_riga").asString(), "Vite") << c.iva;
        EXPECT_EQ(righe.at(r, "codice_unita_misura").asString(), "PZ");
        EXPECT_EQ(righe.at(r, "iva").asString(), c.iva);
        EXPECT_EQ(righe.at(r, "revisione_articolo").asInteger(), 2);
        EXPECT_EQ(righe.at(r, "quantita").asDecimal(), Decimal(1));
        EXPECT_EQ(righe.at(r, "prezzo").asDecimal(), Decimal(10));
        EXPECT_EQ(righe.at(r, "sconto_1").asDecimal(), Decimal(10));
        EXPECT_EQ(righe.at(r, "sconto_2").asDecimal(), Decimal(0));
        ++r;
    }
    EXPECT_EQ(f->TotaleFattura(), Decimal("19.98"));   // 9.00 + 1.98, and 9.00 exempt
    // The letter is refused while the digit stays, so the quantity becomes 2. Row 0 is then 18.00
    // + 3.96 and, with the 9.00 exempt row, the total is 30.96.
    ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, 0, "quantita", "2x"));
    EXPECT_EQ(righe.at(0, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(f->TotaleFattura(), Decimal("30.96"));
}

// A row's VAT code is chosen from the VAT codes, re-read on F5; the heading
// memo takes what is typed into it.
TEST_F(FormFattureTest, CodiceIvaDallaListaEIntestazioneModificabile) {
    f->show();
    nuovaFattura();
    digitaRiga("1", "100", "22");
    // Code 10 is not marked as in force and is still offered: the list is not limited to the codes
    // in force.
    const QStringList codici = tendinaLookup::offerti(f->gridRighe, 0, "iva");
    EXPECT_TRUE(codici.contains("10") && codici.contains("22")) << codici.join(",").toStdString();
    ASSERT_TRUE(tendinaLookup::scegli(f->gridRighe, 0, "iva", "10"));
    EXPECT_EQ(f->Dati().righe.at(0, "iva").asString(), "10");
    EXPECT_EQ(riepilogo(), "10=100.00/10.00");
    db().exec("INSERT INTO codici_iva (codice_iva, descrizione_iva, iva) VALUES ('4', 'Iva 4', 4)");
    // The list is held by the window, so a code added to the table meanwhile does not appear until
    // the data is refreshed. The refresh happens on an unsaved invoice and must keep its row, as
    // the summary of 100.00 at 4 shows.
    EXPECT_FALSE(tendinaLookup::offerti(f->gridRighe, 0, "iva").contains("4"));
    f->actAggiornaDati->trigger();
    ASSERT_TRUE(tendinaLookup::scegli(f->gridRighe, 0, "iva", "4"));
    EXPECT_EQ(riepilogo(), "4=100.00/4.00");

    // The cursor is moved to the end first, so that the typed text follows the address instead of
    // landing wherever the cursor was.
    f->memoIntestazione->moveCursor(QTextCursor::End);
    QTest::keyClicks(f->memoIntestazione, " - sede");
    EXPECT_EQ(f->memoIntestazione->toPlainText(), "Rossi Srl\nVia Roma 1\n20100 Milano MI - sede");
}

TEST_F(FormFattureTest, SpeseIncassoPerRataDaTerminiEModalita) {
    db().exec("UPDATE modalita_pagamenti SET spese_incasso = 2");
    db().exec("INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate, giorni_cadenza)"
              " VALUES ('T3R', 3, 30)");
    // The terms were inserted after the window was opened, so its lists are read again before T3R
    // is looked up in the combo.
    f->AggiornaDati();
    nuovaFattura();
    digitaRiga("1", "100", "22");
    // Terms chosen: the mode's 2.00 per instalment, three instalments.
    f->editTerminiPagamento->setCurrentIndex(f->editTerminiPagamento->findText("T3R"));
    emit f->editTerminiPagamento->activated(f->editTerminiPagamento->currentIndex());
    EXPECT_EQ(f->Dati().testata.at(0, "spese_incasso").asDecimal(), Decimal(6));
    // The charge of 2.00 for each of three instalments joins the taxable amount at 22: 100.00 +
    // 6.00 = 106.00, with 23.32 of tax.
    EXPECT_EQ(riepilogo(), "22=106.00/23.32");
    ASSERT_EQ(f->Scadenze().rowCount(), 3);
    // Typed by hand: the amount is per instalment too.
    f->editSpeseIncasso->setFocus();
    // The comma is the decimal separator in the editor. What is typed is multiplied by the
    // instalments before it is stored: 1.50 x 3 = 4.50.
    f->editSpeseIncasso->setText("1,5");
    emit f->editSpeseIncasso->returnPressed();
    emit f->editSpeseIncasso->editingFinished();
    EXPECT_EQ(f->Dati().testata.at(0, "spese_incasso").asDecimal(), Decimal("4.5"));
    EXPECT_EQ(f->TotaleFattura(), Decimal("127.49"));   // 104.50 + 22.99
}

// "S — Scissione dei pagamenti": the due dates share the taxable, and the
// saved invoice owes the customer the taxable only, with no VAT posted on it.
TEST_F(FormFattureTest, ScissioneDeiPagamentiScadenzeSulImponibile) {
    nuovaFattura();
    digitaRiga("1", "100", "22");
    ASSERT_EQ(f->Scadenze().rowCount(), 1);
    EXPECT_EQ(f->Scadenze().at(0, "dare").asDecimal(), Decimal("122.00"));
    f->editEsigibilitaIva->setCurrentIndex(f->editEsigibilitaIva->findData("S"));
    // The item is looked up by its data and, failing that, by its text. The assertion stops the
    // test if neither finds it, since index -1 would make the checks below meaningless.
    if (f->editEsigibilitaIva->currentIndex() < 0)
        f->editEsigibilitaIva->setCurrentIndex(f->editEsigibilitaIva->findText("Scissione dei pagamenti"));
    ASSERT_GE(f->editEsigibilitaIva->currentIndex(), 0);
    emit f->editEsigibilitaIva->activated(f->editEsigibilitaIva->currentIndex());
    ASSERT_EQ(f->Dati().testata.at(0, "esigibilita_iva").asString(), "S");
    ASSERT_EQ(f->Scadenze().rowCount(), 1);
    // The customer pays 100.00 instead of 122.00, as the tax is no longer part of what is due. The
    // tax is still calculated: the last check finds 22 stored on the invoice.
    EXPECT_EQ(f->Scadenze().at(0, "dare").asDecimal(), Decimal("100.00"));
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    const QVariant id = f->Dati().id();
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(dare) FROM movimenti_contabili WHERE id_fattura_vendita = :id"
                                   " AND codice_conto = 'XX.Inc_Prev'",
                                   {{"id", id}}),
              Decimal(100));
    // The remaining postings must balance among themselves. IS DISTINCT FROM also counts movements
    // with no account, which a plain inequality would leave out because comparing with NULL gives
    // NULL.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(dare) - sum(avere) FROM movimenti_contabili"
                                   " WHERE id_fattura_vendita = :id AND codice_conto IS DISTINCT FROM 'XX.Inc_Prev'",
                                   {{"id", id}}),
              Decimal(0));
    // No single posting exceeds 100, so the gross 122 does not appear on the debit side of the
    // ledger.
    EXPECT_EQ(db().scalar<Decimal>("SELECT max(dare) FROM movimenti_contabili WHERE id_fattura_vendita = :id",
                                   {{"id", id}}),
              Decimal(100));
    EXPECT_EQ(db().scalar<Decimal>("SELECT iva FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", id}}),
              Decimal(22));
}

TEST_F(FormFattureTest, SalvataggioERicaricaInSolaLettura) {
    nuovaFattura();
    // The empty VAT code makes the first save fail. The window must stay modified and the table
    // empty, so that the user can fill the cell and save the same invoice.
    digitaRiga("2", "50", "");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserire la percentuale iva");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 0);
    KvaRowSetModel* m = f->gridRighe->modello();
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("iva"), "22"));
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    const QVariant id = f->Dati().id();
    // A new invoice carries a provisional id; the save replaces it with the one stored in the
    // table, which the queries below use.
    EXPECT_FALSE(gestione::eProvvisoria(id));
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_TRUE(f->SolaLettura());
    EXPECT_FALSE(f->NuovaFattura());
    EXPECT_TRUE(f->gridRighe->modello()->solaLettura());
    EXPECT_FALSE(f->FrameNavBarGrigliaRighe->nbiAggiungi->isVisible());
    EXPECT_EQ(f->windowTitle(), "Fattura Vendita n.17");
    const RowSet t = db().query("SELECT * FROM fatture_vendita WHERE id_fattura_vendita = :id", {{"id", id}});
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.at(0, "numero_fattura").asInteger(), 17);
    EXPECT_EQ(t.at(0, "totale").asDecimal(), Decimal("122.00"));
    EXPECT_EQ(t.at(0, "contatto").asString(), "Amministrazione");
    // Read back: rows, summary and the due date from the ledger.
    ASSERT_EQ(f->Dati().righe.rowCount(), 1);
    EXPECT_EQ(riepilogo(), "22=100.00/22.00");
    ASSERT_EQ(f->Scadenze().rowCount(), 1);
    EXPECT_EQ(f->Scadenze().at(0, "data_movimento").asDate(), QDate(2026, 4, 30));
    EXPECT_EQ(f->FrameRegistroSpallaFatture->GetQueryRegistro().rowCount(), 1);
    // Nothing has been collected yet, so the invoice is missing from the collected ones and
    // present among those still due.
    f->SelezionaTipologia(0);   // "Incassate"
    EXPECT_EQ(f->FrameRegistroSpallaFatture->GetQueryRegistro().rowCount(), 0);
    f->SelezionaTipologia(1);   // "Da Incassare"
    EXPECT_EQ(f->FrameRegistroSpallaFatture->GetQueryRegistro().rowCount(), 1);

    // "&Modifica", a changed price, saved again under the same number.
    f->actModifica->trigger();
    EXPECT_FALSE(f->SolaLettura());
    EXPECT_FALSE(f->actNuovo->isEnabled());
    // The model fetched before the first save is used again, so it must survive the reload that
    // follows saving. With 2 x 60 the taxable amount is 120.00 and the total 146.40, and the
    // number stays 17 rather than taking the next one.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("prezzo"), "60"));
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT numero_fattura || '/' || totale FROM fatture_vendita"), "17/146.40");
}

TEST_F(FormFattureTest, EliminaLiberaLeRigheOrdineORifiuta) {
    const QVariant id = fatturaSalvata();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(collegamenti(), QString("1:%1,2:%1").arg(id.toInt()));

    // A credit note that refers to the invoice blocks its deletion. Even with a yes queued for the
    // confirmation, both the invoice and its links to the order must remain.
    db().exec("INSERT INTO note_accredito_addebito_vendita (nota_accredito, id_fattura_vendita) VALUES (true, :id)",
              {{"id", id}});
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_TRUE(ultimoMessaggio().startsWith("Impossibile eliminare: per la fattura sono state emesse note"))
        << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 1);
    EXPECT_EQ(collegamenti(), QString("1:%1,2:%1").arg(id.toInt()));

    db().exec("DELETE FROM note_accredito_addebito_vendita");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // Once the note is removed the deletion goes through. It takes the ledger movements with it,
    // clears the invoice id on the order's rows and leaves the window without an invoice.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_contabili"), 0);
    EXPECT_EQ(collegamenti(), "1:-,2:-");
    EXPECT_TRUE(f->Dati().testata.isEmpty());
}

// The window keeps the version of the invoice it loaded: once another
// station has saved the invoice, this window's save and delete are refused
// and write nothing; loaded again, it saves.
TEST_F(FormFattureTest, CopiaSuperataRifiutataDallaFinestra) {
    const QVariant id = fatturaSalvata();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // A second connection plays the other station: it changes the stored invoice while this window
    // keeps the copy it loaded earlier.
    auto stazione = altraConnessione();
    stazione->exec("UPDATE fatture_vendita SET spese_bolli = 2 WHERE id_fattura_vendita = :id", {{"id", id}});
    // Turns the invoice and its rows into one text, so a single comparison reveals a change in
    // whichever column. It is read after the other station has written, and must be the same after
    // the refused save. No condition on the id is needed, as the test has one invoice.
    const TestoSql impronta = "SELECT f::text || ' ' || (SELECT string_agg(r::text, ',' ORDER BY numero_riga)"
                              " FROM fatture_vendita_righe r WHERE r.id_fattura_vendita = f.id_fattura_vendita)"
                              " FROM fatture_vendita f";
    const QString prima = db().scalar<QString>(impronta);

    f->actModifica->trigger();
    KvaRowSetModel* m = f->gridRighe->modello();
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("prezzo"), "60"));
    f->actSalva->trigger();
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<QString>(impronta), prima);
    EXPECT_EQ(collegamenti(), QString("1:%1,2:%1").arg(id.toInt()));

    f->actAnnulla->trigger();
    risposte().push(Dlg::Si);
    // Cancelling loads the invoice again, with its current version, so the other station must
    // write once more for the deletion to meet an outdated copy. Going back to 0 also keeps the
    // stamp charge out of the total checked at the end.
    stazione->exec("UPDATE fatture_vendita SET spese_bolli = 0 WHERE id_fattura_vendita = :id", {{"id", id}});
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 1);

    f->ApriPerModifica({id});   // chosen again in the registry
    f->actModifica->trigger();
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("prezzo"), "60"));
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // The row at 22 is now 2 x 60, or 146.40 with tax; with the 22.00 of the other row the total
    // is 168.40.
    EXPECT_EQ(db().scalar<QString>("SELECT numero_fattura || '/' || totale FROM fatture_vendita"), "17/168.40");
}

TEST_F(FormFattureTest, AnnullaRicaricaLaFatturaMemorizzata) {
    const QVariant id = fatturaSalvata();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    f->actModifica->trigger();
    KvaRowSetModel* m = f->gridRighe->modello();
    // An order's line keeps its quantity; its discount may change.
    EXPECT_FALSE(m->impostaValore(0, m->colonnaDi("quantita"), "7"));
    // The rows saved by the helper are linked to order 5, which is why the quantity was refused
    // just above. The discount is accepted and marks the invoice as modified, giving the cancel
    // something to undo.
    ASSERT_TRUE(m->impostaValore(0, m->colonnaDi("sconto_1"), "7"));
    EXPECT_TRUE(f->DatiModificati());
    f->actAnnulla->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_TRUE(f->SolaLettura());
    EXPECT_TRUE(f->actModifica->isEnabled());
    EXPECT_EQ(f->Dati().id(), id);
    EXPECT_EQ(f->Dati().righe.at(0, "quantita").asDecimal(), Decimal(2));
    EXPECT_TRUE(Campo(f->Dati().righe.value(0, "sconto_1")).asDecimal().isZero());

    // A new invoice cancelled: back to the invoice focused in the registry.
    f->actNuovo->trigger();
    // Here there is no stored copy of the invoice being cancelled, so the window falls back on the
    // one selected in the registry.
    EXPECT_TRUE(f->NuovaFattura());
    f->actAnnulla->trigger();
    EXPECT_FALSE(f->NuovaFattura());
    EXPECT_EQ(f->Dati().id(), id);
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FormFattureTest, CaricamentoIgnoratoDuranteUnaNuovaFatturaEScorciatoia) {
    const QVariant id = fatturaSalvata();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    f->actNuovo->trigger();
    // While a new invoice is open the request to load another is ignored without an error: the
    // provisional id and the state do not change.
    f->ApriPerModifica({id});
    EXPECT_TRUE(f->NuovaFattura());
    EXPECT_TRUE(gestione::eProvvisoria(f->Dati().id()));
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    f->actAnnulla->trigger();

    // With the ledger enabled the recorded collections are shown beside the due dates.
    db().exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
              " id_fattura_vendita, descrizione_movimento) VALUES (900, '2026-04-02', 0, 50, 'XX.Inc_Prev', :id,"
              " 'Bonifico')",
              {{"id", id}});
    ModuloPrincipale::ContabilitaAbilitata = true;
    // The flag is shared by the whole program. The guard puts it back even when a failed ASSERT
    // returns early, so later tests do not run with the ledger enabled.
    auto ripristina = qScopeGuard([] { ModuloPrincipale::ContabilitaAbilitata = false; });
    registroFinestre().registraFinestra("TFormClienti", [](QWidget* owner) { return new ClientiRegistrati(owner); });
    TFormFattureVendita g;
    g.ApriPerModifica({id});
    // Whether the collections are shown is decided when a window is built. The second window is
    // never shown on screen, so isHidden() and isVisibleTo() are used, as isVisible() would be
    // false in either case.
    EXPECT_FALSE(g.gridIncassi->isHidden());
    EXPECT_TRUE(f->gridIncassi->isHidden());   // made before the ledger was enabled
    ASSERT_EQ(g.Incassi().rowCount(), 1);
    EXPECT_EQ(g.Incassi().at(0, "descrizione_movimento").asString(), "Bonifico");
    EXPECT_TRUE(g.btnShortCutCliente->isVisibleTo(&g));
    // The shortcut opens the customer window by its registered name, which now leads to the
    // recording class above.
    g.btnShortCutCliente->click();
    EXPECT_EQ(ClientiRegistrati::chiamate, QStringList{"codice_soggetto|C1|1"});
}

TEST_F(FormFattureTest, StampaDellaFatturaMostrata) {
    modelloFattura();
    // Printing is disabled while there is no invoice and becomes available after the first save.
    EXPECT_FALSE(f->actStampaSingola->isEnabled());   // no invoice in the registry
    fatturaSalvata();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(f->actStampaSingola->isEnabled());
    const QString pdf = cartellaTemporanea() + "/fattura.pdf";
    // The queued path answers the preview: the report is written there as a PDF, and its text is
    // then searched for the customer and the row.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().last().genere, "anteprima");
    const QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Rossi Srl")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Vite")) << testo.toStdString();
}

TEST_F(InvioFattureTest, InviaAlPrimoContattoSenzaMailtoESegnaInviata) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    // A second invoice contact, read after the first.
    db().exec("INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture, email)"
              " VALUES ('C1', 'Ufficio', true, 'ufficio@rossi.it')");
    const QVariant id = fatturaSalvata();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_FALSE(f->ckInviataEmail->isChecked());
    f->actInviaEmail->trigger();

    ASSERT_EQ(pozzo.sessioni().size(), 1) << ultimoMessaggio().toStdString();
    const PozzoSmtp::Sessione s = pozzo.sessioni().first();
    // Three contacts exist: one is not flagged for invoices, and of the two that are, just the
    // first receives the mail. Its address has lost the "mailto:" prefix.
    EXPECT_EQ(s.rcptTo, QList<QByteArray>({"amm@rossi.it"}));
    EXPECT_EQ(s.mailFrom, "vendite@noi.it");
    const ParteMime m = leggiParteMime(s.dati);
    // Headers with characters outside ASCII travel encoded, so they are decoded before the
    // comparison.
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")).toStdString(), "Invio Fattura n°:17");
    EXPECT_EQ(decodificaParole(m.intestazioni.value("to")).toStdString(), "\"Amministrazione\" <amm@rossi.it>");
    const QList<ParteMime> parti = partiMultipart(m);
    ASSERT_EQ(parti.size(), 2);
    EXPECT_EQ(corpoDecodificato(parti[0]), "In allegato la fattura.");
    EXPECT_EQ(nomeFileAllegato(parti[1]), "Fattura_n17.pdf");
    // The attachment is written to a file and read as a PDF, which proves that its content is the
    // printed invoice and not just that a file with the right name was attached.
    const QString pdf = cartellaTemporanea() + "/ricevuta.pdf";
    QFile ricevuta(pdf);
    ASSERT_TRUE(ricevuta.open(QIODevice::WriteOnly));
    ricevuta.write(corpoDecodificato(parti[1]));
    ricevuta.close();
    EXPECT_TRUE(testoPdf(pdf).contains("Rossi Srl"));

    EXPECT_TRUE(inviata(id));
    // The date is compared with the server's current_date, so a difference between the clocks of
    // the two machines does not matter.
    EXPECT_EQ(db().scalar<QDate>("SELECT data_invio_email FROM fatture_vendita WHERE id_fattura_vendita = :id",
                                 {{"id", id}}),
              db().scalar<QDate>("SELECT current_date"));
    EXPECT_TRUE(f->ckInviataEmail->isChecked());
    // Loaded again, in another window: the mark and its date are shown.
    TFormFattureVendita g;
    // A second window reads the mark from the database, which shows that it was stored and not
    // merely displayed. Loading must not flag the invoice as modified.
    g.ApriPerModifica({id});
    EXPECT_TRUE(g.ckInviataEmail->isChecked());
    EXPECT_EQ(g.editDataInvioEmail->text(), db().scalar<QDate>("SELECT current_date").toString("dd/MM/yyyy"));
    EXPECT_FALSE(g.DatiModificati());
}

// What stops before anything is sent, and a sending the server refuses:
// the invoice is never marked.
TEST_F(InvioFattureTest, SenzaContattoOMittenteOInvioRifiutatoNonSegna) {
    PozzoSmtp pozzo(true, true);
    configuraSmtp(db(), pozzo, "mailer");
    // The password is stored under a key made of user and host, the same two the SMTP settings
    // refer to.
    segreti_[posta::ChiavePasswordSmtp("mailer", "127.0.0.1")] = "s3gr3t0";
    const QVariant id = fatturaSalvata();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    const QString utente = db().scalar<QString>("SELECT session_user");
    struct Caso {
        const char* nome;
        const char *guasto, *ripristino;
        QString atteso;
        bool prefisso;
    };
    // Each case breaks one piece of data, tries to send, and repairs it. The last one breaks
    // nothing: the settings are complete and the server itself refuses, so just the start of the
    // message is compared.
    const Caso casi[] = {
        {"nessun contatto per le fatture", "UPDATE clienti_fornitori_contatti SET contatto_x_invio_fatture = false",
         "UPDATE clienti_fornitori_contatti SET contatto_x_invio_fatture = (contatto = 'Amministrazione')",
         invioDocumenti::ErroreContatto, false},
        {"utente senza e-mail", "UPDATE utenti_software SET e_mail = ''",
         "UPDATE utenti_software SET e_mail = 'vendite@noi.it'", invioDocumenti::ErroreMittente + utente, false},
        {"server che rifiuta", "", "", invioDocumenti::ErroreInvio + "Invio email non riuscito", true},
    };
    for (const Caso& c : casi) {
        if (*c.guasto) db().exec(SqlDinamico(c.guasto));
        risposte().azzera();
        f->actInviaEmail->trigger();
        ASSERT_FALSE(risposte().richieste().isEmpty()) << c.nome;
        // The first two messages are known in full and must match exactly; the sender's one ends
        // with the name of the database user.
        EXPECT_TRUE(c.prefisso ? ultimoMessaggio().startsWith(c.atteso) : ultimoMessaggio() == c.atteso)
            << c.nome << ": " << ultimoMessaggio().toStdString();
        EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore) << c.nome;
        EXPECT_FALSE(inviata(id)) << c.nome;
        // The repair lets the next case fail for its own reason and not for the one before.
        if (*c.ripristino) db().exec(SqlDinamico(c.ripristino));
    }
    EXPECT_TRUE(pozzo.sessioni().isEmpty());
    EXPECT_FALSE(f->ckInviataEmail->isChecked());
}

// Unsaved changes: "No" prints or sends nothing and saves nothing; "Si"
// saves, then prints.
TEST_F(InvioFattureTest, SalvarePrimaDiStampareOInviare) {
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    nuovaFattura();
    digitaRiga("2", "50", "22");
    ASSERT_TRUE(f->DatiModificati());
    const std::pair<QAction*, QString> operazioni[] = {
        {f->actStampaSingola, "Prima di stampare la fattura è necessario salvarla. Salvare la fattura?"},
        {f->actInviaEmail, "Prima di inviare la fattura per e-mail è necessario salvarla. Salvare la fattura?"}};
    for (const auto& [azione, domanda] : operazioni) {
        risposte().azzera();
        risposte().push(Dlg::No);
        azione->trigger();
        // Exactly one request means that after a no neither a preview nor a second message
        // follows.
        ASSERT_EQ(risposte().richieste().size(), 1) << domanda.toStdString();
        EXPECT_EQ(risposte().richieste()[0].testo, domanda);
        EXPECT_EQ(risposte().richieste()[0].tipo, Dlg::TipoConferma);
        EXPECT_EQ(risposte().richieste()[0].pulsanti, Dlg::Si | Dlg::No);
        EXPECT_TRUE(f->DatiModificati());
    }
    // Checked after both refusals: no invoice was written and no mail left.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 0);
    EXPECT_TRUE(pozzo.sessioni().isEmpty());

    risposte().azzera();
    risposte().push(Dlg::Si);
    const QString pdf = cartellaTemporanea() + "/fattura.pdf";
    // Two answers are waiting, in the order of the questions: yes to saving, then the path for the
    // preview.
    risposte().push(pdf);
    f->actStampaSingola->trigger();
    EXPECT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM fatture_vendita"), 1);
    ASSERT_EQ(risposte().richieste().last().genere, "anteprima");
    EXPECT_TRUE(testoPdf(pdf).contains("Rossi Srl"));
}

// The dialog prints the year's invoices found in the range, from the first
// to the last found; one found alone is previewed.
TEST_F(InvioFattureTest, StampaElencoDalPrimoAllUltimoTrovato) {
    // With a default printer the sheets would go to it and not to the PDF file that the test
    // reads, so the test is skipped there.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "questa macchina ha una stampante predefinita";
    // Numbers 6 and 8 belong to 2026 and 7 to 2025, so a range of numbers alone is not enough to
    // pick the right invoices.
    db().execScript(SqlDinamico(
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto)"
        "  VALUES (60, 6, 2026, '2026-02-01', 'C1'), (70, 7, 2025, '2025-02-01', 'C1'),"
        "  (80, 8, 2026, '2026-02-02', 'C3');"
        "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, descrizione_riga, quantita,"
        "  prezzo_unitario, codice_iva) VALUES (60, 1, 'Vite', 1, 10, '22'), (70, 1, 'Vite', 1, 10, '22'),"
        "  (80, 1, 'Vite', 1, 10, '22');"));
    const QString stampata = KvaReport::PdfSenzaStampante("fatture_vendita");
    struct Caso {
        const char *da, *a, *anno;
        int primo, ultimo;
        const char* cliente;   // in the last sheet printed; empty: nothing printed
        bool anteprima;
    };
    // From 5 to 9 the first and last found are 6 and 8, both in 2026, and they are printed. From 5
    // to 7 just 6 is left and is previewed. Number 7 alone is of another year, so nothing is found
    // and both ends are 0. The -1 marks the case where the input itself is refused.
    const Caso casi[] = {{"5", "9", "2026", 6, 8, "Mario Bianchi", false},
                         {"5", "7", "2026", 6, 6, "Rossi Srl", true},
                         {"7", "7", "2026", 0, 0, "", false},
                         {"5", "x", "2026", -1, -1, "", false}};
    for (const Caso& c : casi) {
        const QString nome = QString("%1-%2/%3").arg(c.da, c.a, c.anno);
        // Output left by the previous round is removed, otherwise an old file could satisfy the
        // checks or make the "nothing printed" case fail.
        QFile::remove(stampata);
        risposte().azzera();
        const QString anteprima = cartellaTemporanea() + "/anteprima.pdf";
        QFile::remove(anteprima);
        if (c.anteprima) risposte().push(anteprima);
        f->actStampaElenco->trigger();
        // The action returns with the dialog still open, so it is found among the window's
        // children. The QPointer tells later whether it has been destroyed.
        QPointer<TFormStampaElencoFatture> d = f->findChild<TFormStampaElencoFatture*>();
        ASSERT_TRUE(d) << nome.toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->editAnno->text(), "2026");   // the fiscal year
        d->editDalNumero->setText(c.da);
        d->editAlNumero->setText(c.a);
        d->editAnno->setText(c.anno);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        const QString stampato = c.anteprima ? anteprima : stampata;
        if (c.primo < 0) {
            EXPECT_EQ(ultimoMessaggio(), "'x' non è un numero intero valido") << nome.toStdString();
            // A number that cannot be read leaves the dialog open for correction, so the test
            // closes it with the cancel button.
            EXPECT_TRUE(d->isVisible());
            d->btnAnnulla->click();
        } else {
            EXPECT_EQ(d->PrimoNumero(), c.primo) << nome.toStdString();
            EXPECT_EQ(d->UltimoNumero(), c.ultimo) << nome.toStdString();
            EXPECT_EQ(d->result(), QDialog::Accepted);
        }
        EXPECT_EQ(!risposte().richieste().isEmpty() && risposte().richieste().last().genere == "anteprima",
                  c.anteprima)
            << nome.toStdString();
        if (*c.cliente)
            EXPECT_TRUE(testoPdf(stampato).contains(c.cliente)) << nome.toStdString();
        else
            EXPECT_FALSE(QFile::exists(stampata)) << nome.toStdString();
        // The closed dialog is deleted through a deferred event, which no event loop is running to
        // deliver here. Sending it by hand lets the check see the dialog gone, and keeps
        // findChild() from returning it in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(d) << nome.toStdString();
    }
}
