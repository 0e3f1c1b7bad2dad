/*
 * Drives the credit and debit note window against a seeded database, the way a user would. The
 * fixture's helpers create the window, type a customer code, drop an invoice and then its rows;
 * the tests trigger the window's actions and read back widgets, row sets and tables. That order
 * matters: the customer fills the invoice list, the dropped invoice fills the row list, and rows
 * are dropped from there onto the note. Dialogs go through risposte(), which hands out queued
 * answers and records the texts shown. Accounting is a global switch that is put back to off after
 * each test.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "invoicing/note/TFormNoteAccredito.h"
#include "core/Portachiavi.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

namespace Dlg = KvaMessageDialog;

// Inside the namespace: see NoteAccreditoTest.cpp.
namespace noteAccredito {

namespace {

// Fiscal year 2025 with the invoices' counter at 16; customer C1 (contacts
// "Bianchi" and "Anna") with invoice 10 of last month (100.00 + 22.00: one
// row of 2 × 50.00 at 22 % and a row without article); customer C3 without invoices.
class FinestraNoteTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Company parameters are updated if present and inserted only into an empty table, so the
        // year is 2025 either way. The invoice's date is relative to today while its year is
        // fixed, which keeps it recent whenever the tests run.
        db().execScript(SqlDinamico(
            "UPDATE parametri_aziendali SET anno_esercizio = 2025;"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) SELECT 'AZ', 2025"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_aziendali);"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, esenzione) VALUES ('22', 'Iva 22', 22, false);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Rossi', true),"
            "  ('C3', 'Verdi', true);"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto) VALUES ('C1', 'Bianchi'),"
            "  ('C1', 'Anna');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_conto)"
            "  VALUES ('A1', 'Vite', 'MP', '20.01');"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  imponibile, iva, totale, fattura_incassata)"
            "  VALUES (10, 5, 2025, current_date - 30, 'C1', 100, 22, 122, false);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_articolo, descrizione_riga,"
            "  quantita, prezzo_unitario, codice_iva) VALUES (10, 1, 'A1', 'Vite', 2, 50, '22'),"
            "  (10, 2, NULL, 'Trasporto', NULL, NULL, NULL);"
            "INSERT INTO parametri_contatori (anno) SELECT 2025"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2025);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 16 WHERE anno = 2025;"));
        // Needed before every test, because TearDown empties the registry and crea() finds the
        // window by its class name.
        registraFinestreFatturazione();
        risposte().azzera();
    }
    // The window goes first, while the database it works on is still up. If it has already been
    // destroyed, the QPointer is null and the delete does nothing. The accounting flag is static
    // and would otherwise leak into the next test.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        ModuloPrincipale::ContabilitaAbilitata = false;
        DbTest::TearDown();
    }

    // Void because the ASSERT macros return without a value. A new note must reach fgAfterInsert
    // before the other helpers can fill it.
    void nuova() {
        f = qobject_cast<TFormNoteAccredito*>(registroFinestre().crea("TFormNoteAccredito", nullptr));
        ASSERT_TRUE(f);
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
    }
    // setText() clears the modified flag and does not emit editingFinished, so both are supplied
    // by hand, the flag after the text, to look like typing followed by leaving the field.
    void cliente(const QString& codice) {
        f->lcbCodiceCliente->setText(codice);
        f->lcbCodiceCliente->setModified(true);
        emit f->lcbCodiceCliente->editingFinished();
    }
    // One dragged row with a single key column. The value goes in twice, as the key list and in
    // the map by field name, and `registro` names the grid the drag starts from.
    static PayloadRegistro payload(const QString& registro, const QString& chiave, const QVariant& valore) {
        PayloadRegistro p;
        p.registro = registro;
        p.campiChiave = {chiave};
        p.righe.append({{valore}, QVariantMap{{chiave, valore}}});
        return p;
    }
    // Drops an invoice of the customer's list on the grid of invoice rows; false means the drop
    // was refused.
    bool fattura(int id) {
        return f->gridFattureVenditaRighe->rilascia(payload("gridRegistroFatture", "id_fattura_vendita", id));
    }
    // Takes the row's numero_riga, not its position in the grid: rigaFattura(1) drops the row at
    // index 0.
    bool rigaFattura(int numero) {
        return f->gridNotaAccreditoAddebito->rilascia(payload("gridFattureVenditaRighe", "numero_riga", numero));
    }
    // The note of 100.00 + 22.00 on invoice 10, as the user makes it.
    void notaSuFattura() {
        nuova();
        cliente("C1");
        ASSERT_TRUE(fattura(10));
        ASSERT_TRUE(rigaFattura(1));
    }
    // Writes through the model with the edit role, as a cell editor does, so the model's own
    // checks and recalculations run. The column is found by field name and does not depend on the
    // grid's layout.
    void digita(KvaGriglia* g, int riga, const char* campo, const QVariant& valore) {
        KvaRowSetModel* m = g->modello();
        ASSERT_TRUE(m->setData(m->index(riga, m->colonnaDi(campo)), valore, Qt::EditRole)) << campo;
    }
    // Empty when no dialog has been shown, since last() may not be called on an empty list.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // One "account:debit:credit:invoice" group per ledger row of a note, in the order the rows
    // were written. The coalesce matters: a null invoice would make the whole group null and
    // string_agg would drop the row silently.
    QString movimenti() {
        return db().scalar<QString>(
            "SELECT string_agg(codice_conto || ':' || round(dare, 2) || ':' || round(avere, 2) || ':'"
            " || coalesce(id_fattura_vendita::text, '-'), ' ' ORDER BY id_riga_movimento_contabile)"
            " FROM movimenti_contabili WHERE id_nota_accredito_addebito_vendita IS NOT NULL");
    }

    // Clears itself when the window is destroyed, so a deleted window reads as null here.
    QPointer<TFormNoteAccredito> f;
};

}  // namespace

// A credit note made by dragging, without accounting: numbered from the
// invoices' counter, its ledger rows written; a row taken twice is refused.
TEST_F(FinestraNoteTest, NotaDiCreditoTrascinataESalvata) {
    nuova();
    EXPECT_EQ(f->windowTitle(), "Note Accredito/Addebito");
    EXPECT_TRUE(f->rbNotaDiCredito->isChecked());
    // The counter stands at 16, so the new note proposes 17 before anything is saved.
    EXPECT_EQ(f->editNumeroNota->text(), "17");
    // isHidden() is used because the window is never shown: isVisible() would be false for its
    // widgets in any case. The actions below carry their own visibility and can be asked directly.
    EXPECT_TRUE(f->bConfermaNota->isHidden());
    for (const char* nome : {"actStampa", "btnInviaXEmail", "btnCreaDocumentoElettronico"}) {
        auto* a = f->findChild<QAction*>(nome);
        ASSERT_TRUE(a) << nome;
        EXPECT_TRUE(a->isVisible()) << nome;
    }
    cliente("C1");
    EXPECT_EQ(f->editNomeCliente->text(), "Rossi");
    // This contact is inserted second, so taking the first one stored would fail here.
    EXPECT_EQ(f->Testata().at(0, "contatto").asString(), "Anna");
    ASSERT_EQ(f->RegistroFatture().rowCount(), 1);
    ASSERT_TRUE(fattura(10));
    EXPECT_EQ(f->RigheFattura().rowCount(), 2);
    EXPECT_EQ(f->editNumeroFattura->text(), "5");
    EXPECT_EQ(f->editTotaleFattura->text(), "122,00");
    ASSERT_TRUE(rigaFattura(1));
    // The same row again: the refusal is seen in the message and in the row count, which stays at
    // 1.
    rigaFattura(1);
    EXPECT_EQ(ultimoMessaggio(), ErroreRigaGiaTrascinata);
    ASSERT_EQ(f->Righe().rowCount(), 1);
    // 2 × 50.00 = 100 net; 22 % adds 22.00, hence the 122,00 shown with the Italian decimal comma.
    EXPECT_EQ(f->TotaleImponibile(), Decimal(100));
    EXPECT_EQ(f->editTotaleNota->text(), "122,00");

    f->actSalva->trigger();
    // Unsaved changes after the action mean that the save stopped, and the last message then tells
    // why.
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->NuovaNota());
    EXPECT_EQ(f->NumeroNota().toInt(), 17);
    // The stored counter has moved from 16 to the number the note took.
    EXPECT_EQ(db().scalar<int>("SELECT id_fattura_vendita FROM parametri_contatori WHERE anno = 2025"), 17);
    // Debits of 100 net and 22 tax face the credit of 122 on 05.01 and already balance; the
    // XX.Inc_Prev row of 122 stands beside them.
    EXPECT_EQ(movimenti(), "20.10:100.00:0.00:10 15.01:22.00:0.00:10 05.01:0.00:122.00:10 XX.Inc_Prev:0.00:122.00:10");
    EXPECT_EQ(db().scalar<QString>("SELECT contatto FROM note_accredito_addebito_vendita"), "Anna");
    // The side registry has to list the new note without being reloaded by the test.
    const RowSet& registro = f->FrameRegistroSpallaPrincipale->GetQueryRegistro();
    ASSERT_EQ(registro.rowCount(), 1);
    EXPECT_EQ(registro.at(0, "numero_nota_accredito_vendita").asInteger(), 17);
    EXPECT_TRUE(registro.at(0, "stornata").asBoolean());
    // Without accounting a saved note may be changed.
    EXPECT_TRUE(f->actModifica->isEnabled());

    // Opened again from the registry: locked, with its lines and invoice.
    const int id = f->IdNota();
    delete f.data();
    f = qobject_cast<TFormNoteAccredito*>(registroFinestre().crea("TFormNoteAccredito", nullptr));
    ASSERT_TRUE(f);
    f->ApriDaRegistro();
    EXPECT_EQ(f->IdNota(), id);
    EXPECT_TRUE(f->Bloccata());
    EXPECT_TRUE(f->rbNotaDiCredito->isChecked());
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "prezzo_totale").asDecimal(), Decimal(100));
    EXPECT_EQ(f->editNumeroFattura->text(), "5");
    EXPECT_EQ(f->editNomeCliente->text(), "Rossi");
    EXPECT_FALSE(rigaFattura(2));   // locked: no drops
}

// Deleting a line releases the invoice row it came from, whichever row is focused.
TEST_F(FinestraNoteTest, EliminaRigaRilasciaLaSuaRigaFattura) {
    notaSuFattura();
    ASSERT_TRUE(rigaFattura(2));
    // The focus is on invoice row 2 while the note line to delete came from invoice row 1.
    // Releasing the focused row would clear the wrong mark.
    f->gridFattureVenditaRighe->impostaRigaCorrente(1);
    f->gridNotaAccreditoAddebito->impostaRigaCorrente(0);
    // Queued before the trigger, because the confirmation is asked while the action runs.
    risposte().push(Dlg::Ok);
    f->FrameNavBarGrigliaRighe->nbiElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Eliminare la riga selezionata?");
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "descrizione_riga").asString(), "Trasporto");
    // Row 1 has lost its mark and can be dragged again; row 2, still on the note, keeps its own.
    EXPECT_FALSE(f->RigheFattura().at(0, "trascinato").asBoolean());
    EXPECT_TRUE(f->RigheFattura().at(1, "trascinato").asBoolean());
}

// A customer without invoices in the period: the message, no invoice, the save stops there.
TEST_F(FinestraNoteTest, ClienteSenzaFatture) {
    nuova();
    cliente("C3");
    EXPECT_EQ(ultimoMessaggio(), AvvisoNessunaFattura);
    EXPECT_TRUE(f->RegistroFatture().isEmpty());
    // The last message must change from the notice about the empty list to the error about the
    // missing invoice, which shows that the save ran its own check.
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), ErroreFattura);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM note_accredito_addebito_vendita"), 0);
}

// With accounting: refused until confirmed, then the amount set against the
// open invoice settles it; the saved note is not reopened for change.
TEST_F(FinestraNoteTest, ContabilitaConfermaEStorno) {
    // Set before notaSuFattura() creates the window, so the window sees it from the start.
    ModuloPrincipale::ContabilitaAbilitata = true;
    // The seeded invoice has no ledger rows. This open instalment of 122 is what the note can be
    // set against.
    db().exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
              " tipo_conto, codice_cliente, id_fattura_vendita) VALUES (900, current_date, 122, 0, 'XX.Inc_Prev',"
              " 'E', 'C1', 10)");
    notaSuFattura();
    EXPECT_FALSE(f->bConfermaNota->isHidden());
    EXPECT_TRUE(f->bConfermaNota->isEnabled());
    // Nothing is allocated yet, so the full 122 remains.
    EXPECT_EQ(f->editRimanenza->text(), "122,00");
    // The account typed here appears in the first ledger row below, where the test without
    // accounting gets 20.10.
    digita(f->gridNotaAccreditoAddebito, 0, "codice_conto", "20.01");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), ErroreNonConfermata);
    EXPECT_TRUE(f->DatiModificati());

    // Confirming disables the button and brings up the invoice's open instalment as a row to
    // allocate.
    f->bConfermaNota->click();
    EXPECT_FALSE(f->bConfermaNota->isEnabled());
    ASSERT_EQ(f->Storno().rowCount(), 1);
    // The row is ticked and then given its amount. 122 against an open 122 leaves nothing, so the
    // save marks the invoice as collected.
    digita(f->gridScadenze, 0, "storno_importo", true);
    digita(f->gridScadenze, 0, "importo_da_stornare", QVariant::fromValue(Decimal(122)));
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(db().scalar<bool>("SELECT fattura_incassata FROM fatture_vendita WHERE id_fattura_vendita = 10"));
    // The rows are compared in writing order: here the XX.Inc_Prev allocation comes before 05.01,
    // the reverse of a save without accounting.
    EXPECT_EQ(movimenti(),
              "20.01:100.00:0.00:10 15.01:22.00:0.00:10 XX.Inc_Prev:0.00:122.00:10 05.01:0.00:122.00:10");
    EXPECT_FALSE(f->actModifica->isVisible());
    EXPECT_TRUE(f->bConfermaNota->isHidden());
    // The stored allocation is shown.
    ASSERT_EQ(f->Storno().rowCount(), 1);
    EXPECT_EQ(f->Storno().at(0, "stornato").asDecimal(), Decimal(122));

    f->actElimina->trigger();   // the base confirmation answers Si by default
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM note_accredito_addebito_vendita"), 0);
    // Deleting the note also undoes the settlement, so the invoice is open again.
    EXPECT_FALSE(db().scalar<bool>("SELECT fattura_incassata FROM fatture_vendita WHERE id_fattura_vendita = 10"));
}

// The stored note printed (no printer here: a PDF in the temporary folder)
// and mailed to the note's contact as "Nota di Credito n<number>.pdf".
TEST_F(FinestraNoteTest, StampaEInvioEmailDellaNota) {
    // The real report template is stored under the name the window prints with, so the PDF checks
    // cover the template too.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/note_di_credito.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('note_di_credito', :corpo)",
              {{"corpo", modello.readAll()}});
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    // Declared after `segreti`, so it runs first and the keychain is replaced before the map goes
    // away, also when an ASSERT leaves the test early.
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    configuraSmtp(db(), pozzo);
    // The sender's address is tied to the database login through session_user. The contact's
    // address carries a "mailto:" prefix, which must be gone from the recipient checked below.
    db().execScript(SqlDinamico(
        "INSERT INTO utenti_software (nome_utente, e_mail) VALUES (session_user, 'vendite@noi.it');"
        "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
        "  VALUES ('NOTE CREDITO', 'EMAIL', 'TESTO', 'In allegato la nota.');"
        "UPDATE clienti_fornitori_contatti SET contatto_x_invio_fatture = true, email = 'mailto:anna@rossi.it'"
        "  WHERE contatto = 'Anna';"));
    notaSuFattura();
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    const QString numero = Campo(f->NumeroNota()).asString();

    // Emptied so that the message read next can only come from the print.
    risposte().azzera();
    f->actStampa->trigger();
    // The path follows the last carriage return of the message. Without one the whole message is
    // taken, and the existence check fails showing it.
    const QString pdf = ultimoMessaggio().section('\r', -1);
    ASSERT_TRUE(QFile::exists(pdf)) << ultimoMessaggio().toStdString();
    const QString testo = testoPdf(pdf);
    // Removed before the expectations, so a failing text check leaves no file behind.
    QFile::remove(pdf);
    for (const QString& atteso : {QStringLiteral("Nota di Credito"), numero, QStringLiteral("Vite")})
        EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();

    f->btnInviaXEmail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 1) << ultimoMessaggio().toStdString();
    const PozzoSmtp::Sessione sessione = pozzo.sessioni().first();
    EXPECT_EQ(sessione.rcptTo, QList<QByteArray>({"anna@rossi.it"}));
    const ParteMime m = leggiParteMime(sessione.dati);
    // Header text may be encoded, so it is decoded before the comparison. The subject has "n: "
    // before the number, the attachment's name just "n".
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Nota di Credito n: " + numero);
    const QList<ParteMime> parti = partiMultipart(m);
    // The configured text comes first and the PDF second; the checks below rely on that order.
    ASSERT_EQ(parti.size(), 2);
    EXPECT_EQ(corpoDecodificato(parti[0]), "In allegato la nota.");
    EXPECT_EQ(nomeFileAllegato(parti[1]), "Nota di Credito n" + numero + ".pdf");
}

}  // namespace noteAccredito
