/*
 * Drives the TFormScaricoDoppio window from start to end: each test opens it over a small
 * database, works it through its actions, and then reads back the row sets, the recorded dialogs
 * and the tables. Rows enter through payloads dropped on the grid, which the window refuses while
 * it is read-only, so actNuovo comes before the first accepted drop. Dialogs are answered and
 * recorded by the global risposte(), which a test clears before a step whose message it wants to
 * read alone. The fixture holds the window from apri() to TearDown().
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "shared_units/KvaDBUtils.h"
#include "stock/RegistrazioniStock.h"
#include "stock/scarichi/Scarichi.h"
#include "stock/scarichi/TFormScaricoDoppio.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// A window of another subsystem that records how it was opened.
class ArticoliRegistrati : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Joins the three arguments into one string, so that a whole call is compared at once: article
    // A2 with index 1 gives "codice_articolo|A2|1".
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        aperture << Campo + "|" + Valore.toString() + "|" + QString::number(Indice);
    }
    // Static so that the calls can be read without reaching the instance made by the factory. It
    // outlives the windows, so it has to be cleared before the call under test.
    static inline QStringList aperture;
};

// Warehouse M1; articles A1, A2 (default warehouse M1, standard cost 7 for A1);
// customer C1 with order 70, one open line of 10 × A1 at 5.00; receipts on.
class FinestraScaricoTest : public DbTest {
protected:
    // The base class goes first because the script needs its database. The receipts switch is
    // written here, before a window exists; a test that wants another value changes it before
    // apri().
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('M1', 'Banco', "
            "true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione) VALUES ('A1', 'Vite', 'MP', 'PZ', 'M1'), ('A2', 'Dado', 'MP', 'PZ', 'M1');"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp) VALUES ('A1', -1, "
            "7);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Rossi', true);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (70, 'C1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, "
            "descrizione_riga,"
            "  codice_unita_misura, quantita, prezzo_unitario) VALUES (70, 1, 1, 'A1', 'Vite', 'PZ', 10, 5);"
            "INSERT INTO sys_config_kanvatra (categoria, key, value) VALUES ('Ricevute_Fiscali', 'Abilita', 'true');");
    }
    // The window is deleted while the registry and the database are still up. If it was never
    // opened, or is already gone, data() is null and the delete does nothing.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Registers the stock windows on each call because TearDown() empties the registry. The
    // recorded dialogs are cleared before the window is created, so a message raised by opening it
    // can still be read afterwards.
    void apri() {
        registraFinestreStock();
        risposte().azzera();
        // qobject_cast gives null both for a null pointer and for a window of another class, so
        // the assertion below covers both.
        f = qobject_cast<TFormScaricoDoppio*>(registroFinestre().crea("TFormScaricoDoppio", nullptr));
        ASSERT_TRUE(f);
    }
    // Imitates a drag from the articles register: each row carries its key values, in the order of
    // campiChiave, and a map of field values. The cost of 7 is there for every code, which lets a
    // test show that it does not become the price.
    PayloadRegistro articolo(const QString& codice) {
        PayloadRegistro p;
        p.registro = "FrameRegistroSpallaArticoli";
        p.campiChiave = {"codice_articolo"};
        p.righe.append({{codice},
                        {{"codice_articolo", codice},
                         {"descrizione_articolo", "Articolo " + codice},
                         {"codice_unita_misura", "PZ"},
                         {"magazzino_destinazione", "M1"},
                         {"costo_standard_mp", 7}}});
        return p;
    }
    // Carries the order id alone, so the article, quantity and price of the new row have to come
    // from the tables: for order 70, 10 × A1 at 5.00.
    PayloadRegistro ordine(int id) {
        PayloadRegistro p;
        p.registro = "FrameRegistroSpallaOrdini";
        p.campiChiave = {"id_ordine_cliente"};
        RigaRegistro r;
        r.chiave = {id};
        r.valori = {{"id_ordine_cliente", id}};
        p.righe.append(r);
        return p;
    }
    // Writes straight to the row set, past the grid editor; the tests that then read a total call
    // CalcolaTotale() first.
    void imposta(int riga, const char* campo, const QVariant& valore) {
        f->Righe().setValue(riga, campo, valore);
    }
    // Goes through text so that a value such as 2.50 is an exact decimal and never passes through
    // a binary double.
    static QVariant dec(const char* t) { return QVariant::fromValue(Decimal(t)); }
    // Gives an empty string when no dialog was recorded, so a missing message shows up as a failed
    // comparison and not as a read from an empty list.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Counts the whole table: the fixture inserts no movements, so those found were written by the
    // test's own saves.
    int movimenti() { return db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"); }

    QPointer<TFormScaricoDoppio> f;
};

// Follows one document from new to refused save, good save, confirmation and reopening. Each step
// starts from the state left by the one before, so they cannot be reordered.
TEST_F(FinestraScaricoTest, NuovoDocumentoDaArticoliEOrdini) {
    apri();
    EXPECT_EQ(f->windowTitle(), "Scarico Materiali");
    EXPECT_EQ(f->actElimina->text(), "E&limina Scarico");
    // The fixture inserts no price list, so opening the window ends with this warning; the zero
    // price checked further down has the same cause.
    EXPECT_EQ(ultimoMessaggio(), QString::fromUtf8("Attenzione non è presente nessun listino di default valido"));
    EXPECT_TRUE(f->SolaLettura());
    EXPECT_FALSE(f->gridRigheVenditaDiretta->rilascia(articolo("A1")));   // read-only: no drops

    f->actNuovo->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_FALSE(f->SolaLettura());
    EXPECT_EQ(f->editAnno->text().toInt(), KvaDBUtils::GetAnnoEsercizio(db()));
    // A new document has neither option chosen, a third state besides paid and not paid.
    EXPECT_FALSE(f->rbPagata->isChecked());
    EXPECT_FALSE(f->rbNonPagata->isChecked());
    ASSERT_TRUE(f->gridRigheVenditaDiretta->rilascia(articolo("A1")));
    // No price-list price: 0, even though the standard cost came first.
    EXPECT_EQ(f->Righe().at(0, "prezzo_unitario").asDecimal(), Decimal(0));
    EXPECT_EQ(f->Righe().at(0, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(f->Righe().at(0, "codice_magazzino").asString(), "M1");
    // The order line is added after the article row: numero_riga goes on to 2 within the document,
    // while numero_riga_ordine keeps the line's own number in the order, 1.
    ASSERT_TRUE(f->gridRigheVenditaDiretta->rilascia(ordine(70)));
    ASSERT_EQ(f->Righe().rowCount(), 2);
    EXPECT_EQ(f->Righe().at(1, "numero_riga").asInteger(), 2);
    EXPECT_EQ(f->Righe().at(1, "numero_riga_ordine").asInteger(), 1);
    EXPECT_EQ(f->Righe().at(1, "quantita").asDecimal(), Decimal(10));
    // 1 × 0 for the article plus 10 × 5 for the order line.
    EXPECT_EQ(f->Somma(), Decimal(50));
    EXPECT_TRUE(f->DatiModificati());

    // A missing warehouse stops the save before anything is written.
    imposta(1, "codice_magazzino", QVariant());
    // PostgreSQL does not roll sequences back, so comparing the sequence before and after can
    // reveal an id drawn by a save that was then undone, which a row count cannot.
    const QVariant sequenza = db().scalarValue("SELECT last_value FROM acq_custom.id_scarico_seq");
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserire il codice magazzino nella riga 2");
    EXPECT_EQ(db().scalarValue("SELECT last_value FROM acq_custom.id_scarico_seq"), sequenza);
    EXPECT_EQ(movimenti(), 0);
    EXPECT_TRUE(f->DatiModificati());

    imposta(1, "codice_magazzino", "M1");
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_TRUE(f->SolaLettura());
    // One movement for each of the two rows.
    EXPECT_EQ(movimenti(), 2);
    const int id = f->Testata().at(0, "id_gestione_scarichi").asInteger();
    EXPECT_NE(id, 999999999);
    EXPECT_EQ(f->editIdScarico->text().toInt(), id);
    EXPECT_TRUE(f->btnControllata->isVisible());
    // The document took all 10 pieces of the line, so the line is closed. A smaller quantity
    // splits it, as in the deletion test.
    EXPECT_EQ(db().scalar<int>("SELECT stato_riga FROM ordini_clienti_righe WHERE numero_riga = 1"),
              scarichi::RigaOrdineEvasa);

    // "Scarica" with unsaved changes only asks to save; then it checks the document.
    f->Modifica();
    risposte().azzera();
    f->btnControllata->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Effettuare Salvataggio Modifiche");
    f->actSalva->trigger();
    f->btnControllata->trigger();
    EXPECT_TRUE(db().scalar<bool>("SELECT controllata FROM acq_custom.gestione_scarichi"));
    EXPECT_FALSE(f->btnControllata->isVisible());
    // "Modifica" and save: back to be confirmed.
    f->Modifica();
    f->actSalva->trigger();
    EXPECT_FALSE(db().scalar<bool>("SELECT controllata FROM acq_custom.gestione_scarichi"));
}

TEST_F(FinestraScaricoTest, ScontiSulTotaleEPagamento) {
    apri();
    f->actNuovo->trigger();
    ASSERT_TRUE(f->gridRigheVenditaDiretta->rilascia(articolo("A1")));
    imposta(0, "prezzo_unitario", dec("100.00"));
    // The price was written past the window, so the total is recomputed before it is read.
    f->CalcolaTotale();
    EXPECT_EQ(f->TotaleMostrato(), Decimal(100));
    f->ImpostaImporto("5");
    EXPECT_EQ(f->TotaleMostrato(), Decimal(105));
    // A percentage replaces the amount set before it: 100 - 10% = 90. Had the 5 been kept, the
    // total would be 94.50 or 95.
    f->ImpostaPercentuale("-10");
    EXPECT_EQ(f->Testata().at(0, "sc_maggior_valuta_su_totale").asDecimal(), Decimal(0));
    EXPECT_EQ(f->TotaleMostrato(), Decimal(90));
    EXPECT_EQ(f->editTotaleDocumento->text(), QString::fromUtf8("€ 90,00"));
    // An empty text takes the percentage away. Comparing as text also fixes the two decimals.
    f->ImpostaPercentuale("");
    EXPECT_EQ(f->TotaleMostrato().toString(), "100.00");

    f->ImpostaPercentuale("-10");
    // "Pagata" proposes the discounted total, 90, and unlocks the field; "Non pagata" sets the
    // amount to null, not to zero, and locks it. click() emits clicked() as a user's press does,
    // which setChecked() would not.
    f->rbPagata->click();
    EXPECT_EQ(f->Testata().at(0, "corrispettivo_pagato").asDecimal(), Decimal(90));
    EXPECT_FALSE(f->editCorrispettivoPagato->isReadOnly());
    f->rbNonPagata->click();
    EXPECT_TRUE(f->Testata().at(0, "corrispettivo_pagato").isNull());
    EXPECT_TRUE(f->editCorrispettivoPagato->isReadOnly());
    // "Pagata" without an amount is refused.
    f->rbPagata->click();
    // The click has just filled in the amount, so it is emptied again to reach the state that the
    // save must refuse.
    f->Testata().setValue(0, "corrispettivo_pagato", QVariant());
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), scarichi::ErrorePagato);
}

TEST_F(FinestraScaricoTest, RicevutaConRigheScontiETotale) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/scarico_materiale.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    // The template goes into the database before the window is opened, and the receipt printed
    // below is built from it.
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('scarico_materiale', :corpo)",
              {{"corpo", modello.readAll()}});
    apri();
    EXPECT_TRUE(f->RicevuteAttive());
    EXPECT_TRUE(f->btnStampaRicevuta->isVisible());
    // The button is shown because receipts are on, but stays disabled until a document has been
    // saved.
    EXPECT_FALSE(f->btnStampaRicevuta->isEnabled());
    f->actNuovo->trigger();
    ASSERT_TRUE(f->gridRigheVenditaDiretta->rilascia(articolo("A1")));
    ASSERT_TRUE(f->gridRigheVenditaDiretta->rilascia(articolo("A2")));
    imposta(0, "quantita", dec("3"));
    imposta(0, "prezzo_unitario", dec("10"));
    // The discounts apply one after the other, each to what the previous one left: 3 × 10 = 30,
    // then 27, 25.65, unchanged at 0%, and 20.52.
    for (auto [campo, valore] : {std::pair{"sconto_1", "10"}, {"sconto_2", "5"}, {"sconto_3", "0"}, {"sconto_4", "20"}})
        imposta(0, campo, dec(valore));
    imposta(1, "prezzo_unitario", dec("2.50"));
    f->CalcolaTotale();
    f->rbPagata->click();
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(f->btnStampaRicevuta->isEnabled());

    const QString pdf = cartellaTemporanea() + "/ricevuta.pdf";
    risposte().azzera();
    // The queued path answers the preview request, and the PDF is then read back from that file.
    risposte().push(pdf);
    f->btnStampaRicevuta->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima") << ultimoMessaggio().toStdString();
    // 30 -10% -5% -20% = 20.52, plus 2.50
    EXPECT_EQ(f->TotaleMostrato(), Decimal("23.02"));
    EXPECT_EQ(f->DatasetTotali().at(0, "totale_imponibile_scontato").asDecimal(), Decimal("23.02"));
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Scarico Materiale", "A1", "Articolo A1", "A2", "10+5", "20,52", "23,02"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // The text stops at "10+5", although the amount of 20.52 also includes the 20 of sconto_4. A
    // row without discounts has an empty text.
    EXPECT_EQ(f->Righe().at(0, "tot_sconto").asString(), "10+5");
    EXPECT_EQ(f->Righe().at(1, "tot_sconto").asString(), "");
    EXPECT_EQ(db().scalar<QString>("SELECT CAST(corrispettivo_pagato AS text) FROM acq_custom.gestione_scarichi"),
              "23.02");

    // A save that fails opens no preview.
    f->Modifica();
    imposta(1, "codice_magazzino", QVariant());
    risposte().azzera();
    f->btnStampaRicevuta->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore: Inserire il codice magazzino nella riga 2");
    for (const RichiestaDialogo& r : risposte().richieste()) EXPECT_NE(r.genere, "anteprima");
}

TEST_F(FinestraScaricoTest, RicevuteSpente) {
    // Changed before apri(), so the value is in place when the window decides what to show.
    db().exec("UPDATE sys_config_kanvatra SET value = 'false' WHERE categoria = 'Ricevute_Fiscali'");
    apri();
    EXPECT_FALSE(f->btnStampaRicevuta->isVisible());
    // isHidden() looks at the widget's own state, while isVisible() would also be false just
    // because the window is not on screen.
    for (QWidget* w : std::initializer_list<QWidget*>{f->gbTipologiaPagamento, f->rbPagata, f->editCorrispettivoPagato})
        EXPECT_TRUE(w->isHidden());
}

TEST_F(FinestraScaricoTest, EliminaScaricoChiedeConfermaERiapreLOrdine) {
    apri();
    f->actNuovo->trigger();
    ASSERT_TRUE(f->gridRigheVenditaDiretta->rilascia(ordine(70)));
    imposta(0, "quantita", dec("4"));
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    // Unloading 4 of the 10 ordered pieces splits the order line into two rows.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), 2);

    risposte().azzera();
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    EXPECT_TRUE(ultimoMessaggio().startsWith("Eliminare"));
    EXPECT_EQ(movimenti(), 1);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(movimenti(), 0);
    // Deleting the document joins the two rows again into one open line with the full 10; the
    // count that follows shows that no other row was left behind.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe WHERE stato_riga = 0 AND quantita = 10"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM acq_custom.gestione_scarichi"), 0);
}

TEST_F(FinestraScaricoTest, PulsanteDellaRigaApreLArticolo) {
    apri();
    const int colonna = f->gridRigheVenditaDiretta->modello()->colonnaDi("apri");
    EXPECT_GE(colonna, 0);
    f->actNuovo->trigger();
    ASSERT_TRUE(f->gridRigheVenditaDiretta->rilascia(articolo("A2")));
    f->ApriArticolo(0);   // not registered: nothing opens
    ArticoliRegistrati::aperture.clear();
    registroFinestre().registraFinestra(TFormScaricoDoppio::ClasseArticoli,
                                        [](QWidget* o) { return new ArticoliRegistrati(o); });
    f->ApriArticolo(0);
    EXPECT_EQ(ArticoliRegistrati::aperture, QStringList({"codice_articolo|A2|1"}));
    // TearDown() deletes just the form under test, so the windows opened from it are deleted here.
    for (QWidget* w : registroFinestre().aperte(TFormScaricoDoppio::ClasseArticoli)) delete w;
}

}  // namespace
