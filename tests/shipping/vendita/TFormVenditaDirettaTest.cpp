/*
 * Drives the direct sale window as a user would, with drops from the registers, typed codes,
 * clicked kinds and triggered actions, then compares what the window shows with what reached the
 * database. SetUp seeds the data and registers the window classes, apri creates the window through
 * the registry, and nuova starts a document, which must come before lines are dropped. Dialogs are
 * recorded in risposte(), a state shared by the whole process, so tests clear it before a step
 * whose messages they read. The last test follows a sale into a delivery note window and back.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "shared_units/KvaDBUtils.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/vendita/TFormVenditaDiretta.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QGroupBox>
#include <gtest/gtest.h>

namespace vd = vendita_diretta;

namespace {

// Storage warehouses M1 and M2; VAT codes 22, 10 and the exempt E8; articles
// A1 (22 %, M1) and A2 (10 %, M2), 100.00 and 50.00 on the default list LD;
// customers C1 (list LD, terms 30GG, over its credit line with 10.00 unpaid), C2 (a list that ended yesterday), C3
// (not subject to VAT, no date window, exemption code E8); a pick list 40 of
// 2 × A1; fiscal receipts on, fiscal year 2025 with its counter at 16.
class FinestraVenditaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The company row is updated if it exists and inserted if not, so the fiscal year is 2025
        // either way. LA is a second default list, without an end date, for the test that leaves
        // it as the only default. C1 has a balance of 50 and an unpaid amount of 10, different on
        // purpose so that the warning shows which one it reads. The prices in articoli_x_listino
        // are inserted by position and depend on the column order of that table.
        db().execScript(
            "UPDATE parametri_aziendali SET anno_esercizio = 2025;"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) SELECT 'AZ', 2025"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_aziendali);"
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('M1', 'Banco', true), ('M2', 'Retro', true);"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22', 22, false),"
            "  ('10', 'Iva 10', 10, false), ('04', 'Iva 4', 4, false), ('05', 'Iva 5', 5, false),"
            "  ('E8', 'Esente', 0, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, codice_iva) VALUES ('A1', 'Vite', 'MP', 'PZ', 'M1', '22'),"
            "  ('A2', 'Dado', 'MP', 'PZ', 'M2', '10');"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al,"
            "  listino_default) VALUES ('LD', 0, 'Banco', '2000-01-01', '2199-12-31', true),"
            "  ('LS', 0, 'Scaduto', '2000-01-01', current_date - 1, false),"
            "  ('LA', 0, 'Senza fine', '2000-01-01', NULL, true);"
            "INSERT INTO articoli_x_listino VALUES ('LD', 0, 'A1', -1, 1, 100), ('LD', 0, 'A2', -1, 1, 50);"
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo, codice_listino,"
            "  codice_termine_pagamento, non_soggetto_iva, codice_esenzione, affidamento, partite_aperte,"
            "  saldo_cliente, insoluti) VALUES"
            "  ('C1', 'Alfa Srl', true, true, 'LD', '30GG', false, NULL, 100, 80, 50, 10),"
            "  ('C2', 'Beta', true, true, 'LS', NULL, false, NULL, NULL, 0, 0, 0),"
            "  ('C3', 'Gamma', true, true, 'LD', '30GG', true, 'E8', NULL, 0, 0, 0);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, cap, citta) VALUES ('C1', 11, true, 'Via Roma 1', '20100', 'Milano');"
            "INSERT INTO prelievi_x_vendite (id_prelievo_x_vendita, identificativo_vendita) VALUES (40, 'B1');"
            "INSERT INTO prelievi_x_vendite_righe (id_prelievo_x_vendita, codice_articolo, quantita)"
            "  VALUES (40, 'A1', 2);"
            "INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('Ricevute_Fiscali', 'Abilita', 'true');");
        // The counter row of the year may be there already, so it is added only when missing; the
        // update below then sets it to 16 in both cases, and the next receipt is 17.
        db().exec("INSERT INTO parametri_contatori (anno) SELECT :anno"
                  " WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = :anno)",
                  {{"anno", anno}});
        db().exec("UPDATE parametri_contatori SET numero_ricevuta_fiscale = 16 WHERE anno = :anno", {{"anno", anno}});
        // The registry creates windows by class name, so both registrations must run before apri.
        registraFinestreCore();
        registraFinestreSpedizioni();
        // The record of dialogs outlives a test; without this, ultimoMessaggio could return a text
        // from the test before.
        risposte().azzera();
    }
    void TearDown() override {
        // Note windows opened from a sale are its children. Deleting them first takes them off
        // their parent, so deleting the sale afterwards does not reach them again.
        for (QWidget* w : registroFinestre().aperte(ClasseDDTUscita)) delete w;
        // The pointer is null when the test never opened the window or it is already gone, and
        // deleting null does nothing.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    void apri() {
        f = qobject_cast<TFormVenditaDiretta*>(registroFinestre().crea("TFormVenditaDiretta", nullptr));
        ASSERT_TRUE(f);
    }
    // Opens the window if the test has not done so, and leaves it in the insert state, where the
    // grid takes drops.
    void nuova() {
        if (!f) apri();
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
    }
    // Builds what a register hands over in a drag: its name, its key field and one row, made of
    // the key value and the full set of values.
    static PayloadRegistro payload(const QString& registro, const QString& chiave, const QVariantMap& valori) {
        PayloadRegistro p;
        p.registro = registro;
        p.campiChiave = {chiave};
        p.righe.append({{valori.value(chiave)}, valori});
        return p;
    }
    // Drops one article on the grid and tells whether the grid took it; a locked document gives
    // false.
    bool articolo(const QString& codice) {
        return f->gridRigheVenditaDiretta->rilascia(
            payload("FrameRegistroArticoli", "codice_articolo", {{"codice_articolo", codice}}));
    }
    bool prelievo(int id) {
        return f->gridRigheVenditaDiretta->rilascia(
            payload("FrameRegistroPrelievi", "id_prelievo_x_vendita", {{"id_prelievo_x_vendita", id}}));
    }
    void cliente(const QString& codice) {
        // Setting the text by code clears the modified flag and emits no editingFinished, so both
        // are added by hand to look like typing followed by leaving the field.
        f->editCodiceCliente->setText(codice);
        f->editCodiceCliente->setModified(true);
        emit f->editCodiceCliente->editingFinished();
    }
    void imposta(int riga, const char* campo, const QVariant& valore) {
        // Writes to the row set without passing through the grid, so the document totals must be
        // refreshed explicitly. Use digita when the recalculation that follows a typed cell is
        // under test.
        f->Righe().setValue(riga, campo, valore);
        f->AggiornaTotaleDocumento();
    }
    // A value typed in a cell, as the grid posts it.
    void digita(int riga, const char* campo, const QVariant& valore) {
        KvaRowSetModel* m = f->gridRigheVenditaDiretta->modello();
        ASSERT_TRUE(m->setData(m->index(riga, m->colonnaDi(campo)), valore, Qt::EditRole));
    }
    static QVariant dec(const char* t) { return QVariant::fromValue(Decimal(t)); }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Looks through all the recorded dialogs, for steps that raise several and where the wanted
    // one need not be the last.
    bool chiesto(const QString& testo) const {
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.testo == testo) return true;
        return false;
    }
    int conta(TestoSql sql) { return db().scalar<int>(sql); }
    void caricaModelloRicevuta() {
        // The report template is read from the source tree, relative to the migrations folder, and
        // bound as a parameter so that its bytes need no quoting.
        QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/ricevuta_fiscale.fr3");
        ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('ricevuta_fiscale', :corpo)",
                  {{"corpo", modello.readAll()}});
    }

    // Must match the fiscal year written out in the SQL of SetUp, or the counter set to 16 would
    // belong to another year.
    const int anno = 2025;
    // Becomes null when the window is destroyed elsewhere, which keeps TearDown from deleting it
    // twice.
    QPointer<TFormVenditaDiretta> f;
};

TEST_F(FinestraVenditaTest, RicevutaFiscaleNumerataConMovimentiESalvataDiNuovo) {
    apri();
    EXPECT_EQ(f->windowTitle(), "Vendita Diretta");
    EXPECT_TRUE(f->RicevuteFiscali());
    EXPECT_EQ(f->rbRicevutaScontrino->text(), "Ricevuta Fiscale");
    EXPECT_TRUE(f->DocumentoBloccato());
    EXPECT_FALSE(articolo("A1"));   // locked: no drops
    nuova();
    EXPECT_TRUE(f->rbRicevutaScontrino->isChecked());
    // The counter stands at 16, so 17 is shown before anything is saved. The refused save further
    // down must not use the number up.
    EXPECT_EQ(f->editNumeroRicevuta->text(), "17");   // the preview
    EXPECT_EQ(f->CodiceListino(), "LD");
    ASSERT_TRUE(articolo("A1"));
    ASSERT_TRUE(articolo("A2"));
    // The price comes from the default list LD, the warehouse from the article itself.
    EXPECT_EQ(f->Righe().at(0, "prezzo_unitario").asDecimal(), Decimal(100));
    EXPECT_EQ(f->Righe().at(1, "codice_magazzino").asString(), "M2");
    EXPECT_EQ(f->TotaleRighe(), Decimal("177"));   // 122 + 55

    // Fiscal receipts need the payment kind.
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), vd::ErroreTipologiaPagamento);
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta"), 0);
    // click() emits the clicked signal as a user's click does, while setChecked() would not.
    f->rbNonPagata->click();
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_TRUE(f->RicevutaStampabile());
    const int id = f->Testata().at(0, "id_vendita_diretta").asInteger();
    EXPECT_EQ(db().scalar<int>("SELECT numero_ricevuta_fiscale FROM vendita_diretta"), 17);
    EXPECT_EQ(db().scalar<int>("SELECT anno FROM vendita_diretta"), anno);
    // Each line gets an internal movement of its own, with a negative quantity because the goods
    // leave the warehouse.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"
                    " WHERE codice_causale = '501' AND quantita_movimento < 0"),
              2);
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_magazzino, ',' ORDER BY riga_documento)"
                                   " FROM movimenti_magazzino"),
              "M1,M2");

    f->actModifica->trigger();
    EXPECT_FALSE(f->DocumentoBloccato());
    digita(0, "quantita", dec("2"));
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // Saving again must update the same sale: same id, same number 17 and still two movements
    // instead of four, with the first line now at -2.
    EXPECT_EQ(f->Testata().at(0, "id_vendita_diretta").asInteger(), id);
    EXPECT_EQ(db().scalar<int>("SELECT numero_ricevuta_fiscale FROM vendita_diretta"), 17);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_vendita_diretta IS NOT NULL"), 2);
    EXPECT_EQ(db().scalar<QString>("SELECT CAST(min(quantita_movimento) AS text) FROM movimenti_magazzino"), "-2");
}

TEST_F(FinestraVenditaTest, ScontoSulTotaleEGruppiIva) {
    nuova();
    f->rbNonPagata->click();
    ASSERT_TRUE(articolo("A1"));
    ASSERT_TRUE(articolo("A2"));
    // 10 % of 177 is 17.70, so 159.30 is shown.
    f->ImpostaPercentuale("-10");
    EXPECT_EQ(f->TotaleMostrato(), Decimal("159.30"));
    // The grid "Articoli in Vendita" sums its lines under their own masks.
    auto* articoli = f->findChild<QGroupBox*>("gbArticoliInVendita");
    ASSERT_TRUE(articoli);
    EXPECT_EQ(articoli->title(), "Articoli in Vendita");
    EXPECT_TRUE(articoli->isAncestorOf(f->gridRigheVenditaDiretta));
    // The footers add up the lines before the adjustment on the total: 100 + 50 = 150 without VAT,
    // 122 + 55 = 177 with it.
    EXPECT_EQ(f->gridRigheVenditaDiretta->testoPiede("totale_imponibile_riga"), QString::fromUtf8("€ 150,00"));
    EXPECT_EQ(f->gridRigheVenditaDiretta->testoPiede("totale_riga"), QString::fromUtf8("€ 177,0000"));
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    const RowSet v = db().query(
        "SELECT totale_documento, totale_sconti_maggiorazioni, imponibile1, importo_iva1, iva1, imponibile2,"
        " importo_iva2, iva2 FROM vendita_diretta");
    // The document total is stored before the adjustment and the adjustment beside it, so the
    // amount to pay is 177 - 17.70 = 159.30.
    EXPECT_EQ(v.at(0, "totale_documento").asDecimal(), Decimal("177"));
    EXPECT_EQ(v.at(0, "totale_sconti_maggiorazioni").asDecimal(), Decimal("-17.70"));
    // Which VAT code lands in which pair of columns is not part of the check, so the groups are
    // looked up by code.
    QMap<QString, std::pair<Decimal, Decimal>> slot;
    for (int n : {1, 2})
        slot[v.at(0, QStringLiteral("iva%1").arg(n)).asString()] = {
            v.at(0, QStringLiteral("imponibile%1").arg(n)).asDecimal(),
            v.at(0, QStringLiteral("importo_iva%1").arg(n)).asDecimal()};
    // The discount is spread over the VAT groups: 100 becomes 90 with 19.80 of VAT, 50 becomes 45
    // with 4.50, and the four amounts add up to 159.30.
    EXPECT_EQ(slot["22"], std::make_pair(Decimal("90.00"), Decimal("19.80")));
    EXPECT_EQ(slot["10"], std::make_pair(Decimal("45.00"), Decimal("4.50")));
    // Loaded again, the shown total keeps the adjustment.
    EXPECT_EQ(f->TotaleMostrato(), Decimal("159.30"));

    // Back to 0: the lines' total.
    f->actModifica->trigger();
    f->ImpostaPercentuale("0");
    EXPECT_EQ(f->TotaleMostrato(), Decimal("177"));
}

TEST_F(FinestraVenditaTest, CinqueCodiciIvaRifiutatiSenzaScrivere) {
    nuova();
    f->rbNonPagata->click();
    // Dropping the same article again adds a line instead of raising the quantity, so five drops
    // give five lines, each then set to its own VAT code.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(articolo("A1"));
    const char* codici[] = {"22", "10", "04", "05", "E8"};
    for (int i = 0; i < 5; ++i) imposta(i, "codice_iva", codici[i]);
    // A sequence does not go back on a rollback, so it is compared as well as the tables, which
    // would look empty after a rolled back insert too.
    const QVariant sequenza = db().scalarValue("SELECT last_value FROM id_vendita_diretta_seq");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), vd::ErroreQuattroIva);
    EXPECT_TRUE(f->DatiModificati());
    // The refusal leaves the document as it was typed, still to be saved.
    EXPECT_EQ(f->Righe().rowCount(), 5);
    EXPECT_EQ(db().scalarValue("SELECT last_value FROM id_vendita_diretta_seq"), sequenza);
    EXPECT_EQ(conta("SELECT (SELECT count(*) FROM vendita_diretta) + (SELECT count(*) FROM vendita_diretta_righe)"
                    " + (SELECT count(*) FROM movimenti_magazzino)"),
              0);
}

TEST_F(FinestraVenditaTest, AcquirenteAnonimoEClienti) {
    nuova();
    // The code left empty: the typed buyer.
    cliente("");
    // Without a customer code the buyer's name can be typed, and it is saved with a null code on
    // both the sale and its movement.
    EXPECT_FALSE(f->editNomeCliente->isReadOnly());
    f->editNomeCliente->setText("Passante");
    ASSERT_TRUE(articolo("A1"));
    f->rbNonPagata->click();
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(db().scalarValue("SELECT codice_soggetto FROM vendita_diretta").isNull());
    EXPECT_EQ(db().scalar<QString>("SELECT nome_soggetto FROM vendita_diretta"), "Passante");
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_soggetto IS NULL"), 1);

    // An invoice-kind sale without customer is not handed over.
    f->actModifica->trigger();
    f->rbFattura->click();
    // The button depends on the kind alone; the missing customer is found only when it is pressed,
    // and no note window opens.
    EXPECT_TRUE(f->btnCreaDDT->isEnabled());
    risposte().azzera();
    f->btnCreaDDT->trigger();
    EXPECT_EQ(ultimoMessaggio(), vd::ErroreCliente);
    EXPECT_TRUE(registroFinestre().aperte(ClasseDDTUscita).isEmpty());

    // A customer whose list ended yesterday is refused; no line re-priced.
    imposta(0, "prezzo_unitario", dec("7"));
    risposte().azzera();
    cliente("C2");
    EXPECT_EQ(ultimoMessaggio(), vd::ErroreListinoScaduto);
    EXPECT_TRUE(f->Testata().at(0, "codice_soggetto").isNull());
    EXPECT_EQ(f->Righe().at(0, "prezzo_unitario").asDecimal(), Decimal(7));

    // A customer with a valid list: the credit warnings (the unpaid amount is
    // insoluti, not the balance), asked, then every line priced from it.
    risposte().azzera();
    cliente("C1");
    // At least three dialogs: the exposure, the unpaid amount and the question about recalculating
    // the prices. The first two are checked by position, the question wherever it comes.
    ASSERT_GE(risposte().richieste().size(), 3);
    EXPECT_TRUE(risposte().richieste().at(0).testo.startsWith("Il Cliente ha un'esposizione maggiore"));
    EXPECT_EQ(risposte().richieste().at(1).testo,
              QString::fromUtf8("Il cliente ha insoluti aperti \r\n importo insoluti € 10"));
    EXPECT_TRUE(chiesto(vd::DomandaRicalcolo));
    EXPECT_EQ(f->Testata().at(0, "nome_soggetto").asString(), "Alfa Srl");
    EXPECT_EQ(f->Testata().at(0, "indirizzo").asString(), "Via Roma 1");
    // No answer was prepared after the record was cleared, and the recalculation goes ahead: the 7
    // typed before becomes 100 again.
    EXPECT_EQ(f->Righe().at(0, "prezzo_unitario").asDecimal(), Decimal(100));

    // An exempt customer: no VAT on the lines.
    cliente("C3");
    EXPECT_TRUE(f->Esenzione().esente);
    // The two discounts apply one after the other: 3 × 10 = 30, less 10 % is 27, less 5 % is
    // 25.65. Added together as 15 % they would give 25.50.
    for (auto [campo, valore] : {std::pair{"quantita", "3"}, {"prezzo_unitario", "10"}, {"sconto_1", "10"},
                                 {"sconto_2", "5"}})
        digita(0, campo, dec(valore));
    EXPECT_EQ(f->Righe().at(0, "totale_imponibile_riga").asDecimal(), Decimal("25.65"));
    EXPECT_EQ(f->Righe().at(0, "totale_iva_riga").asDecimal(), Decimal(0));
    EXPECT_EQ(f->Righe().at(0, "totale_riga").asDecimal(), Decimal("25.65"));
}

// Tab follows the kind: a receipt visits its payment and, while no customer
// code is set, the buyer's details; "Non Pagata" leaves amount and mode out;
// an invoice skips buyer and payment.
TEST_F(FinestraVenditaTest, LOrdineDiTabulazioneSegueLaTipologia) {
    const auto inTab = [](QWidget* w) { return bool(w->focusPolicy() & Qt::TabFocus); };
    // Four digits, 1 for a field that Tab reaches: buyer's name, fax, payment kind, and last the
    // amount together with the mode, which counts only if both are reachable.
    const auto stato = [&] {
        return QString("%1%2%3%4").arg(inTab(f->editNomeCliente)).arg(inTab(f->editFax)).arg(inTab(f->rbPagata))
            .arg(inTab(f->editCorrispettivoPagato) && inTab(f->cbModalitaPagamento));
    };
    nuova();
    EXPECT_EQ(stato(), "1111");   // receipt, no customer code
    f->rbNonPagata->click();
    EXPECT_EQ(stato(), "1110");
    f->rbPagata->click();
    EXPECT_EQ(stato(), "1111");
    cliente("C3");
    // With a customer code set, the buyer's details drop out of the Tab order while the payment
    // stays.
    EXPECT_EQ(stato(), "0011");
    cliente("");
    EXPECT_EQ(stato(), "1111");
    f->rbFattura->click();
    EXPECT_EQ(stato(), "0000");
    // The customer code stays reachable for an invoice, which cannot be handed over without a
    // customer.
    EXPECT_TRUE(inTab(f->editCodiceCliente));
    cliente("C3");
    EXPECT_EQ(stato(), "0000");
    f->rbRicevutaScontrino->click();   // the kind clears the customer
    EXPECT_EQ(stato(), "1111");
}

TEST_F(FinestraVenditaTest, ListinoDefaultSenzaFineNonValido) {
    // Leaves LA as the only default list. Its end date is null, which does not count as valid, so
    // the new document has no list. The update must come before nuova, where the list is chosen.
    db().exec("UPDATE listini SET listino_default = false WHERE codice_listino = 'LD'");
    nuova();
    EXPECT_TRUE(chiesto(vd::AvvisoNessunListino));
    EXPECT_TRUE(f->CodiceListino().isEmpty());
}

TEST_F(FinestraVenditaTest, PrelieviStampaEMarcatura) {
    // The template has to be in the database before the print is triggered.
    caricaModelloRicevuta();
    nuova();
    ASSERT_TRUE(prelievo(40)) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(f->PrelievoInserito(40));
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "quantita").asDecimal(), Decimal(2));
    risposte().azzera();
    // A pick list can be in a sale only once; it is free again when its last line has gone.
    EXPECT_FALSE(prelievo(40));
    EXPECT_EQ(ultimoMessaggio(), vd::AvvisoPrelievoInserito);
    // Deleting its last line frees the pick.
    f->gridRigheVenditaDiretta->impostaRigaCorrente(0);
    f->EliminaRiga();
    EXPECT_FALSE(f->PrelievoInserito(40));
    ASSERT_TRUE(prelievo(40)) << ultimoMessaggio().toStdString();
    imposta(0, "sconto_1", dec("10"));
    imposta(0, "sconto_2", dec("5"));
    f->rbNonPagata->click();

    risposte().azzera();
    // Printing a document not yet saved saves it first, which is when it gets number 17.
    f->btnStampaRicevuta->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT numero_ricevuta_fiscale FROM vendita_diretta"), 17);
    const QString messaggio = ultimoMessaggio();
    // The message ends with the path of the PDF, after its last carriage return.
    const QString pdf = messaggio.section('\r', -1);
    ASSERT_TRUE(QFile::exists(pdf)) << messaggio.toStdString();
    const QString testo = testoPdf(pdf);
    QFile::remove(pdf);
    // The two discounts of the line are printed as one text, 10+5.
    for (const char* atteso : {"Ricevuta Fiscale Legge 30.12.1991 N.413", "17", "A1", "Vite", "10+5"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    EXPECT_TRUE(db().scalar<bool>("SELECT eseguita FROM prelievi_x_vendite WHERE id_prelievo_x_vendita = 40"));
}

TEST_F(FinestraVenditaTest, FatturaPassataAlDDTECollegata) {
    nuova();
    cliente("C1");
    f->rbFattura->click();
    // Because the change of kind empties the customer, the code has to be entered again after
    // choosing the invoice.
    EXPECT_TRUE(f->Testata().at(0, "codice_soggetto").isNull());   // the kind clears the buyer
    cliente("C1");
    ASSERT_TRUE(articolo("A1"));
    ASSERT_TRUE(articolo("A2"));
    // An adjustment given as an amount, not as a percentage; it must reach the note as -5 in its
    // currency field.
    f->ImpostaImporto("-5");
    risposte().azzera();
    f->btnCreaDDT->trigger();
    const QList<QWidget*> aperte = registroFinestre().aperte(ClasseDDTUscita);
    ASSERT_EQ(aperte.size(), 1) << ultimoMessaggio().toStdString();
    auto* ddt = qobject_cast<TFormDDTUscita*>(aperte.first());
    ASSERT_TRUE(ddt);
    // The sale window owns the note window, so the note cannot outlive the sale it reports back
    // to.
    EXPECT_EQ(ddt->parent(), f.data());
    EXPECT_EQ(ddt->Testata().at(0, "codice_causale").asString(), "501");
    EXPECT_EQ(ddt->Testata().at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(ddt->Righe().rowCount(), 2);
    EXPECT_EQ(ddt->ScontoTotale().valuta, Decimal(-5));

    // A second one is refused.
    risposte().azzera();
    f->btnCreaDDT->trigger();
    EXPECT_EQ(ultimoMessaggio(), RegistroFinestre::MessaggioFormAperta);
    EXPECT_EQ(registroFinestre().aperte(ClasseDDTUscita).size(), 1);

    // The note saved: the sale is saved with it, linked, as invoice kind.
    risposte().azzera();
    // Only the note is saved here; the sale must follow by itself, with the id of the note in its
    // row.
    ddt->actSalva->trigger();
    ASSERT_FALSE(ddt->DatiModificati()) << ultimoMessaggio().toStdString();
    const int idDDT = ddt->IdDDT();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT id_ddt_uscita FROM vendita_diretta"), idDDT);
    EXPECT_TRUE(f->rbFattura->isChecked());
    EXPECT_FALSE(f->editIdDDT->text().isEmpty());
    EXPECT_FALSE(f->actModifica->isEnabled());
    // With a note the sale has no movements under its own id, whereas a receipt writes one for
    // each line.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_vendita_diretta IS NOT NULL"), 0);
    risposte().azzera();
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), vd::ErroreEliminaConDDT);
    EXPECT_EQ(conta("SELECT count(*) FROM vendita_diretta"), 1);

    // The note deleted from its window: the sale shows no note.
    const int idVendita = f->Testata().at(0, "id_vendita_diretta").asInteger();
    // A movement is put under the sale's id by hand, to check that deleting the note removes it as
    // well.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_causale, codice_magazzino,"
              " quantita_movimento, id_vendita_diretta) VALUES ('A1', '501', 'M1', -1, :v)",
              {{"v", idVendita}});
    risposte().azzera();
    // The saved note has to be unlocked before its delete action becomes visible.
    ddt->actSbloccaDDT->trigger();
    ASSERT_TRUE(ddt->actElimina->isVisible());
    ddt->actElimina->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 0) << ultimoMessaggio().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_vendita_diretta IS NOT NULL"), 0);
    // The sale window is still open and must drop the link at once, both in its data and in the
    // field shown.
    EXPECT_TRUE(f->Testata().at(0, "id_ddt_uscita").isNull());
    EXPECT_TRUE(f->editIdDDT->text().isEmpty());
}

}  // namespace
