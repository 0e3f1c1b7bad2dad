/*
 * Works the customer offer window as a user would: typing in the grid, dragging rows, choosing
 * revisions, printing and mailing. The fixture stores the data, but each test opens the window
 * itself with `apri()` or `nuova()`, after any settings or extra rows it needs. Dialog answers are
 * pushed before the action that asks for them, and the recorded requests are read afterwards.
 * Results are checked both in the window's own copy, `Dati()`, and in the database. Printing and
 * mailing are followed to the end, down to the text of the PDF and the message received by a test
 * mail server.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/Portachiavi.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "sales/RegistrazioniVendite.h"
#include "sales/offerte/TFormOfferteCliente.h"
#include "support/DbTest.h"
#include "support/PortachiaviMemoria.h"
#include "support/PozzoSmtp.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

namespace Dlg = KvaMessageDialog;

namespace offerte_finestra_prova {

namespace {

// Customer C1 (contacts "Anna" with her address and "Bruno" without), the
// salesperson "vendite" with an e-mail, articles A1 (list price 100) and A2,
// the offers' counter of this year at 40; offer 7 with revisions 0 to 2.
class FinestraOfferteTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Each of the three revisions of offer 7 gets six equal rows: 2 x 100 less 10% and then 5%
        // is 171, so a revision totals 1026. The customer's address is stored with a "mailto:"
        // prefix, which the mail test relies on.
        db().execScript(SqlDinamico(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  prezzo_listino) VALUES ('A1', 'Vite M6', 'MP', 'PZ', 100), ('A2', 'Dado', 'MP', 'PZ', 1);"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al)"
            "  VALUES ('L1', 0, 'Base', '2000-01-01', '2199-12-31');"
            "INSERT INTO articoli_x_listino VALUES ('L1', 0, 'A1', -1, 1, 100), ('L1', 0, 'A2', -1, 1, 1);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo, email,"
            "  codice_listino) VALUES ('C1', 'Rossi', true, true, 'mailto:ufficio@rossi.it', 'L1');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, email) VALUES"
            "  ('C1', 'Anna', 'anna@rossi.it'), ('C1', 'Bruno', NULL);"
            "INSERT INTO utenti_software (nome_utente, nome_completo, e_mail)"
            "  VALUES ('vendite', 'Mario Verdi', 'vendite@noi.it');"
            "INSERT INTO parametri_contatori (anno) SELECT extract(year FROM current_date)"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = extract(year FROM current_date));"
            "UPDATE parametri_contatori SET id_offerta_cliente = 40 WHERE anno = extract(year FROM current_date);"
            "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta, data_validita,"
            "  stato, referente, relatore_offerta)"
            "  SELECT 7, r, 'C1', current_date, current_date + 30, 'IN PREPARAZIONE', 'Anna', 'vendite'"
            "  FROM generate_series(0, 2) r;"
            "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo,"
            "  descrizione_riga, quantita, prezzo_unitario, sconto_1, sconto_2)"
            "  SELECT 7, r, n, 'A1', 'Riga ' || n, 2, 100, 10, 5 FROM generate_series(0, 2) r, generate_series(1, 6) n;"));
        // The registrations must be in place before `apri()` asks for the window by its class
        // name.
        registraFinestreVendite();
        risposte().azzera();
    }
    void TearDown() override {
        // Deletes the window while the registry and the database still exist. `f` is null if the
        // test never opened it, which is harmless.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Kept out of SetUp so that a test can first change data or settings that the window reads
    // when it opens.
    void apri() {
        f = qobject_cast<TFormOfferteCliente*>(registroFinestre().crea("TFormOfferteCliente", nullptr));
        ASSERT_TRUE(f);
    }
    void nuova() {
        apri();
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        f->editCodiceCliente->setText("C1");
        // `setText` does not emit `editingFinished`, so it is emitted by hand. Without it the
        // window would not look up the customer, and the name checked next would stay empty.
        emit f->editCodiceCliente->editingFinished();
        ASSERT_EQ(f->editRagSociale->text(), "Rossi");
    }
    // Writes through the grid's model with the edit role, as a cell editor does, so the window
    // reacts to the change. Setting the value in `Dati().righe` directly would bypass that path.
    void digita(int riga, const char* campo, const QVariant& valore) {
        KvaRowSetModel* m = f->gridRighe->modello();
        ASSERT_TRUE(m->setData(m->index(riga, m->colonnaDi(campo)), valore, Qt::EditRole)) << campo;
    }
    // A row added through the grid bar, the article typed, then its quantity.
    void riga(const char* articolo, const QVariant& quantita) {
        f->FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
        // The bar appends the new row at the end, so the last index is the one to fill.
        const int r = f->Dati().righe.rowCount() - 1;
        digita(r, "codice_articolo", articolo);
        digita(r, "quantita", quantita);
    }
    void stato(const QString& valore) {
        // An unknown text makes `findText` return -1, which leaves the combo with no choice.
        f->editStato->setCurrentIndex(f->editStato->findText(valore));
    }
    // Empty when no dialog has appeared yet, so it can be streamed into any failure message.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    void modello(const QByteArray& corpo) {
        // Stores the template under the report name that the offer print looks for. A test that
        // wants another template must first delete this row.
        db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('offerta_a_cliente', :corpo)",
                  {{"corpo", corpo}});
    }
    QByteArray modelloSpedito() {
        QFile file(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/offerta_a_cliente.fr3");
        // A function that returns a value cannot use the fatal ASSERT macros, so a missing file is
        // reported here and the body comes back empty.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Becomes null if the window is destroyed during a test, so TearDown cannot delete it twice.
    QPointer<TFormOfferteCliente> f;
};

}  // namespace

// Typed rows: the customer's discounts and the article's price; "APERTO" with
// a row needing an opinion is refused and writes nothing; "IN PREPARAZIONE"
// saves under the counter's number.
TEST_F(FinestraOfferteTest, NuovaOffertaNumeroERegolaAperto) {
    // Must come before `nuova()`, which chooses the customer whose discounts the typed rows take
    // over.
    db().exec("UPDATE clienti_fornitori SET sconto_1 = 10, sconto_2 = 5 WHERE codice_soggetto = 'C1'");
    nuova();
    riga("A1", 2);
    riga("A2", 0);
    // 2 x 100 = 200, less 10% is 180, less 5% is 171.
    EXPECT_EQ(f->Dati().righe.at(0, "sub_totale").asDecimal(), Decimal(171));
    EXPECT_EQ(f->Dati().righe.at(0, "sconto_totale").asString(), "10+5");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Quantità per articolo non valida nella riga:2");
    EXPECT_TRUE(f->DatiModificati());

    digita(1, "quantita", 1);
    // Ticking "Necessario Parere" on a modified offer asks to save it first:
    // "APERTO" with that row not feasible is refused.
    stato("APERTO");
    // The question appears while `digita` is still running, so its answer has to be waiting
    // beforehand.
    risposte().push(Dlg::Si);
    digita(1, "parere_fattibilita_necessario", true);
    // One tick produces two dialogs: the question is the last but one, and the refusal of the save
    // it started is the last.
    EXPECT_EQ(risposte().richieste().at(risposte().richieste().size() - 2).testo, "Dati Modificati, Salvare?");
    EXPECT_EQ(ultimoMessaggio(), offerte::ErroreNonFattibili);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM offerte_clienti WHERE id_offerta <> 7"), 0);
    // The number drawn stays on the header for the retry.
    const int numero = Campo(f->Dati().id()).asInteger();
    // This call uses up a number itself. Getting `numero + 1` shows that the refused saves drew
    // only one between them.
    EXPECT_EQ(db().scalar<int>("SELECT get_next_id('id_offerta_cliente', extract(year FROM current_date)::int)"),
              numero + 1);

    stato("IN PREPARAZIONE");
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // The offer keeps the number drawn at the refused save, although the counter has since moved
    // past it.
    EXPECT_EQ(Campo(f->Dati().id()).asInteger(), numero);
    EXPECT_EQ(f->windowTitle(), "Offerta Cliente: " + QString::number(numero));
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(numero_riga || ':' || codice_articolo || ':' || sconto_totale,"
                                   " ' ') FROM (SELECT r.*, sconto_1 || '+' || sconto_2 AS sconto_totale"
                                   " FROM offerte_clienti_righe r WHERE id_offerta = :id ORDER BY numero_riga) r",
                                   {{"id", numero}}),
              "1:A1:10+5 2:A2:10+5");
}

// The rows grid as the window shows it: "Rev" a drop-down of the article's
// revisions, read again for a typed article and on every focus change; the
// price in the installation's decimals and mask of the moment it shows; the
// footer "Tot € #,###.00"; registry lines of offers turned into orders in
// the discordance style.
TEST_F(FinestraOfferteTest, GrigliaRigheRevPrezzoTotaleERegistro) {
    db().execScript("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
                    "  (901, 'A1', 0), (902, 'A1', 3), (903, 'A2', 5);"
                    "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta)"
                    "  VALUES (8, 0, 'C1', current_date);"
                    "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo,"
                    "  quantita, prezzo_unitario, trasformata_in_ordine) VALUES (8, 0, 1, 'A2', 1, 1, true);");
    // The decimals are set before the window is shown, because the price column takes them from
    // here: 100 then reads "100,000".
    md().NDecimali = 3;
    md().FormatoDisplay = QString();
    apri();
    f->ApriPerModifica({7, 2});
    f->resize(1400, 900);
    f->show();
    KvaRowSetModel* m = f->gridRighe->modello();
    EXPECT_EQ(m->colonna(m->colonnaDi("prezzo_unitario")).formato.decimali, 3);
    EXPECT_EQ(m->index(0, m->colonnaDi("prezzo_unitario")).data().toString(), "100,000");
    EXPECT_TRUE(f->gridRighe->piedeVisibile());
    EXPECT_EQ(f->gridRighe->testoPiede("sub_totale"), QString::fromUtf8("Tot € 1.026,00"));   // 6 × 171

    // A1 has bills of material for revisions 0 and 3, and they are offered highest first.
    EXPECT_EQ(tendinaLookup::offerti(f->gridRighe, 0, "revisione_articolo"), QStringList({"3", "0"}));
    digita(0, "codice_articolo", "A2");
    // Typing another article also replaces the revision in the row: A2 has only 5 at this point.
    EXPECT_EQ(f->Dati().righe.at(0, "revisione_articolo").asInteger(), 5);
    EXPECT_EQ(tendinaLookup::offerti(f->gridRighe, 0, "revisione_articolo"), QStringList({"5"}));
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (904, 'A2', 6)");
    // The new bill was stored without the window knowing. Leaving the row and coming back is what
    // makes the list be read again, and it must then offer 6 too.
    f->gridRighe->impostaRigaCorrente(1);
    f->gridRighe->impostaRigaCorrente(0);
    EXPECT_EQ(tendinaLookup::offerti(f->gridRighe, 0, "revisione_articolo"), QStringList({"6", "5"}));

    f->SelezionaTipologia(3);   // "Tutte le Offerte"
    const RowSet& registro = f->FrameRegistroSpalla1->GetQueryRegistro();
    KvaRowSetModel* r = f->FrameRegistroSpalla1->GetVistaGriglia()->modello();
    QStringList stili;
    // One index serves both the RowSet and the grid model, so the two must list the offers in the
    // same order.
    for (int i = 0; i < registro.rowCount(); ++i)
        stili << registro.at(i, "id_offerta").asString() + ":" + r->stiliCella(i, 0).value(0);
    // Offer 7 appears once although it has three revisions. Offer 8 is in the discordance style
    // because its row has been turned into an order.
    EXPECT_EQ(stili, QStringList({"8:cxStyleRigaConDiscordanza", "7:cxStyleRigaStandard"}));
    // Drops the changes typed above, so the window is not left modified when TearDown destroys it.
    f->SetDatiModificati(false);
}

// Every row delete asks; rows move by dragging and are renumbered.
TEST_F(FinestraOfferteTest, RigheEliminateESpostate) {
    apri();
    f->ApriPerModifica({7, 2});
    ASSERT_EQ(f->Dati().righe.rowCount(), 6);
    f->gridRighe->impostaRigaCorrente(2);
    // The first delete is answered with No, so all six rows must still be there.
    risposte().push(Dlg::No);
    f->FrameNavBarGrigliaRighe->nbiElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Eliminare la riga selezionata?") << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->Dati().righe.rowCount(), 6);

    // Imitates a drag that starts in the rows grid itself. The dragged row is identified by its
    // key, `numero_riga` 2, not by its position on screen.
    PayloadRegistro p;
    p.registro = "gridRigheDBTableView1";
    p.campiChiave = {"numero_riga"};
    p.righe.append({{2}, QVariantMap{{"numero_riga", 2}}});
    // The target is a zero-based place, so 4 puts "Riga 2" fifth, between "Riga 5" and "Riga 6".
    ASSERT_TRUE(f->gridRighe->rilascia(p, 4));
    // Lists the descriptions in row number order. They stay with their rows while the numbers
    // change, so they show where each row has gone.
    auto descrizioni = [this] {
        QStringList d;
        for (int i : offerte::ordineRighe(f->Dati().righe)) d << f->Dati().righe.at(i, "descrizione_riga").asString();
        return d.join(',');
    };
    EXPECT_EQ(descrizioni(), "Riga 1,Riga 3,Riga 4,Riga 5,Riga 2,Riga 6");

    f->gridRighe->impostaRigaCorrente(0);
    risposte().push(Dlg::Si);
    f->FrameNavBarGrigliaRighe->nbiElimina->trigger();
    EXPECT_EQ(descrizioni(), "Riga 3,Riga 4,Riga 5,Riga 2,Riga 6") << descrizioni().toStdString();
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // The stored numbers run from 1 to 5 without a gap, in the order left by the drag and the
    // delete.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(numero_riga || '=' || descrizione_riga, ',' ORDER BY numero_riga)"
                                   " FROM offerte_clienti_righe WHERE id_offerta = 7 AND revisione_offerta = 2"),
              "1=Riga 3,2=Riga 4,3=Riga 5,4=Riga 2,5=Riga 6");
    // An older revision, chosen in the panel "Revisioni Offerta", is read-only: nothing is dropped on it.
    auto* pannello = f->findChild<QGroupBox*>("gbRevisioniOfferta");
    ASSERT_TRUE(pannello);
    EXPECT_EQ(pannello->title(), "Revisioni Offerta");
    EXPECT_TRUE(pannello->isAncestorOf(f->gridRevisioni));
    // The revisions are listed newest first, so index 2 is revision 0.
    f->gridRevisioni->impostaRigaCorrente(2);
    EXPECT_EQ(f->Dati().revisione(), 0);
    // The same drop was accepted on the newest revision, so the refusal is due to the revision
    // shown and not to the payload.
    EXPECT_FALSE(f->gridRighe->rilascia(p, 4));
}

// "Revisiona" from 0 shows the new revision 3 as modified.
TEST_F(FinestraOfferteTest, RevisionaDaRevisioneZero) {
    apri();
    f->ApriPerModifica({7, 2});
    // Answers the "Revisiona" dialog with the revision to start from, which is not the one shown
    // in the window.
    risposte().push(0);
    f->btnRevisiona->trigger();
    ASSERT_EQ(f->Dati().revisione(), 3) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste().last().titolo, "Revisiona");
    EXPECT_EQ(f->Dati().righe.rowCount(), 6);
    // Revisions 0 to 2 plus the new one, so the list has been read again after the copy.
    EXPECT_EQ(f->Dati().revisioni.rowCount(), 4);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);
}

// A delete that fails is shown, and the revision stays.
TEST_F(FinestraOfferteTest, EliminazioneConErroreMostrata) {
    // The trigger makes the database itself refuse the delete, after the user has already
    // confirmed it.
    db().execScript(SqlDinamico(
        "CREATE FUNCTION rifiuta_offerta() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'offerta bloccata'; END $$;"
        "CREATE TRIGGER tr_rifiuta BEFORE DELETE ON offerte_clienti FOR EACH ROW EXECUTE FUNCTION rifiuta_offerta();"));
    apri();
    f->ApriPerModifica({7, 2});
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // The text raised by the database has to reach the user inside the message shown.
    EXPECT_TRUE(ultimoMessaggio().contains("offerta bloccata")) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM offerte_clienti WHERE id_offerta = 7"), 3);

    db().exec("DROP TRIGGER tr_rifiuta ON offerte_clienti");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // Only the revision on screen is deleted. The window then moves to the newest one left.
    EXPECT_EQ(offerte::ElencoRevisioni(db(), 7), "1;0");
    EXPECT_EQ(f->Dati().revisione(), 1);
}

// The window deletes the revision it loaded, as it loaded it: another
// station's save meanwhile refuses the delete, and so does an order line that
// holds one of its rows.
TEST_F(FinestraOfferteTest, EliminazioneDiUnaCopiaSuperataRifiutata) {
    apri();
    f->ApriPerModifica({7, 2});
    // Done after the window has loaded the revision, so its copy is out of date when the delete
    // compares it with the stored record.
    altraConnessione()->exec("UPDATE offerte_clienti SET referente = 'X' WHERE id_offerta = 7 AND revisione_offerta = 2");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM offerte_clienti WHERE id_offerta = 7"), 3);

    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine) VALUES (5, current_date);"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita,"
                    "  id_offerta, revisione_offerta, riga_offerta) VALUES (5, 1, 'A1', 1, 7, 2, 1);");
    // Loading again picks up the changed contact, so the copy is current and the second refusal
    // can only come from the order line.
    f->ApriPerModifica({7, 2});
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // The message carries the number of the order that holds the row, here 5.
    EXPECT_EQ(ultimoMessaggio(), offerte::MessaggioRevisioneInOrdine.arg(5));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM offerte_clienti WHERE id_offerta = 7"), 3);
}

// "&Stampa" with the total hidden: no total printed and the variable "totale" 0.
TEST_F(FinestraOfferteTest, StampaSenzaTotale) {
    modello(modelloSpedito());
    apri();
    f->ApriPerModifica({7, 2});
    const QString pdf = QDir(cartellaTemporanea()).filePath("offerta.pdf");
    // The pushed path is where the print writes its PDF.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_TRUE(QFile::exists(pdf)) << ultimoMessaggio().toStdString();
    QString testo = testoPdf(pdf);
    EXPECT_TRUE(testo.contains("Offerta n. 7")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("Totale Offerta")) << testo.toStdString();
    EXPECT_TRUE(testo.contains("1.026,00")) << testo.toStdString();   // 6 x 171
    EXPECT_FALSE(testo.contains("FAX"));

    f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->trigger();
    // The button changes its label after the click: with the total hidden, it now offers to show
    // it.
    EXPECT_EQ(f->FrameNavBarGrigliaRighe->nbiAusiliario[0]->text(), "Mostra Tot");
    // Removes the first PDF, so the checks below cannot pass or fail on an old print.
    QFile::remove(pdf);
    risposte().push(pdf);
    f->actStampa->trigger();
    testo = testoPdf(pdf);
    // Shows that the rows were printed, so the missing total means it was hidden and not that the
    // page is empty.
    EXPECT_TRUE(testo.contains("Riga 6")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("Totale Offerta")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("1.026,00"));

    // The variable itself, read by a template that prints it whatever the flag.
    db().exec("DELETE FROM report_standard WHERE report_name = 'offerta_a_cliente'");
    // The total is still hidden from the click above. This small template prints the variable
    // without any condition, which shows that its value is 0 and not merely left out of the
    // layout.
    modello("<report version=\"1\"><page name=\"P\" size=\"A4\"><band type=\"title\" name=\"T\" height=\"10\">"
            "<text x=\"0\" y=\"0\" w=\"100\" h=\"6\">TOT=[totale]</text></band></page></report>");
    QFile::remove(pdf);
    risposte().push(pdf);
    f->actStampa->trigger();
    EXPECT_TRUE(testoPdf(pdf).contains("TOT=0")) << testoPdf(pdf).toStdString();
}

// "Invia x Email": the PDF "offerta_n<id>.pdf" to the contact named as
// "Referente", else to the customer's own address; the sender is the
// salesperson found by user name.
TEST_F(FinestraOfferteTest, InvioEmailAlReferenteOAlCliente) {
    modello(modelloSpedito());
    QMap<QString, QString> segreti;
    impostaPortachiavi(std::make_unique<PortachiaviMemoria>(segreti));
    // Locals are destroyed in reverse order, so the in-memory keychain is taken out before
    // `segreti` goes, even when a fatal assertion ends the test early.
    const auto ripristina = qScopeGuard([] { impostaPortachiavi(nullptr); });
    md().EmailMethod = 1;
    PozzoSmtp pozzo;
    // Points the mail settings in the database at the local test server. `pozzo` keeps each
    // session it receives for the checks below.
    configuraSmtp(db(), pozzo);
    // The text stored here is the one expected as the body of the message.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('OFFERTE CLIENTI', 'EMAIL', 'TESTO', 'In allegato la nostra offerta.')");
    apri();
    f->ApriPerModifica({7, 2});
    ASSERT_TRUE(f->btnInviaMail->isEnabled());
    f->btnInviaMail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 1) << ultimoMessaggio().toStdString();
    PozzoSmtp::Sessione s = pozzo.sessioni().first();
    // The offer names "Anna", and her own address is preferred to the customer's.
    EXPECT_EQ(s.rcptTo, QList<QByteArray>({"anna@rossi.it"}));
    EXPECT_TRUE(s.mailFrom.contains("vendite@noi.it")) << s.mailFrom.toStdString();
    ParteMime m = leggiParteMime(s.dati);
    EXPECT_EQ(decodificaParole(m.intestazioni.value("subject")), "Invio Offerta n°:7");
    QList<ParteMime> parti = partiMultipart(m);
    // A multipart message with the body first and the PDF second.
    ASSERT_EQ(parti.size(), 2);
    EXPECT_EQ(corpoDecodificato(parti[0]), "In allegato la nostra offerta.");
    EXPECT_EQ(nomeFileAllegato(parti[1]), "offerta_n7.pdf");

    // No contact has this name, so the address must fall back to the customer's. The update covers
    // all revisions of offer 7, including the one on screen.
    db().exec("UPDATE offerte_clienti SET referente = 'Nessuno' WHERE id_offerta = 7");
    // The window still holds the old contact, so the offer must be loaded again before sending.
    f->ApriPerModifica({7, 2});
    f->btnInviaMail->trigger();
    ASSERT_EQ(pozzo.sessioni().size(), 2) << ultimoMessaggio().toStdString();
    s = pozzo.sessioni().last();
    // The stored address starts with "mailto:", which must be removed before it is used as a
    // recipient.
    EXPECT_EQ(s.rcptTo, QList<QByteArray>({"ufficio@rossi.it"}));
    EXPECT_TRUE(leggiParteMime(s.dati).intestazioni.value("to").contains("Rossi"));
}

}  // namespace offerte_finestra_prova
