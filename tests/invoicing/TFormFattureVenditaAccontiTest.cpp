/*
 * Drives the sales invoice window through deposit invoices, late-payment interest invoices and the
 * recall of deposits already paid. The fixture fills the database, registers the invoicing windows
 * and opens one through the registry; the tests then trigger its actions or call its methods, and
 * read the result from the header and row sets behind the window. Where a test saves, it also
 * checks the stored row. Two further groups cover the date ranges of the batch panel and the
 * notice sent to the owner when the window closes.
 */
#include "core/Dialoghi.h"
#include "core/FattureInterfacce.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "invoicing/Acconti.h"
#include "invoicing/RegistrazioniFatturazione.h"
#include "invoicing/TFormFattureVendita.h"
#include "invoicing/TFramePeriodoDaFatturare.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Fiscal year 2026, VAT 22 and 4; C1 a company with a contact, C2 not
// subject to VAT with the dated exemption N41 holding around today; direct remittance RD; terms
// TA with a deposit; order 5 of C1 asking 30 % on open lines of 1,000 at 22
// and 500 at 4; invoice 1 (n. 17) of C1 unpaid.
class FormFattureAccontiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        md().CodiceIvaCorrente = "22";
        // The stored invoice has id 900 and number 12. Tests that save look for the new invoice
        // with an id below 900, so the ids handed out during a test have to stay under that.
        // Customer and order both ask for payment by RB, which makes the switch to RD on a deposit
        // visible. Code E15 is not among the VAT codes inserted here.
        db().execScript(SqlDinamico(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Noi Spa', false);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2026);"
            "INSERT INTO parametri_contatori (anno) SELECT 2026"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2026);"
            "UPDATE parametri_contatori SET id_fattura_vendita = 16 WHERE anno = 2026;"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, iva, in_vigore, data_vigore, esenzione,"
            "  data_esenzione) VALUES ('22', 'Iva 22', 22, true, '2013-10-01', false, false),"
            "  ('4', 'Iva 4', 4, true, '1989-01-01', false, false), ('N41', 'Non imponibile', 0, true, NULL, true, true);"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('RB', 'Ricevuta bancaria'), ('RD', 'Rimessa Diretta');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, numero_rate, prevede_acconto)"
            "  VALUES ('TA', 1, true);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, prefisso_piva, partita_iva,"
            "  persona_fisica, codice_modalita_pagamento, non_soggetto_iva, codice_esenzione,"
            "  data_inizio_esenzione, data_fine_esenzione) VALUES"
            "  ('C1', 'Rossi Srl', true, 'IT', '01234567890', false, 'RB', false, NULL, NULL, NULL),"
            "  ('C2', 'Bianchi Spa', true, 'IT', '09876543210', false, 'RB', true, 'N41',"
            "   current_date - 30, current_date + 30);"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, contatto_x_invio_fatture)"
            "  VALUES ('C1', 'Amministrazione', true), ('C2', 'Ufficio', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_iva)"
            "  VALUES ('A22', 'Vite', 'MP', '22'), ('A4', 'Libro', 'MP', '4');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, riferimento_cliente, data_ordine,"
            "  termini_pagamento, modalita_pagamento, acconto_percentuale)"
            "  VALUES (5, 'C1', 'PO-77', '2026-02-03', 'TA', 'RB', 30);"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, stato_riga, codice_articolo,"
            "  quantita, prezzo_unitario) VALUES (5, 1, 1, 0, 'A22', 10, 100), (5, 2, 2, 0, 'A4', 5, 100);"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto)"
            "  VALUES (900, 12, 2026, '2026-01-15', 'C1');"));
        // Registration comes before opening, because the registry finds the window by its name.
        // The cast gives null for another type, and the check then ends the set-up.
        registraFinestreFatturazione();
        f = qobject_cast<TFormFattureVendita*>(registroFinestre().apri("TFormFattureVendita", nullptr));
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The pointer is null if the set-up stopped early or the window is already gone. The
        // window is deleted before the registry is reset and the database is taken down, since it
        // works on both.
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Returns the order ids kept as item data, not the texts the user sees.
    QStringList ordiniNelCombo() const {
        QStringList t;
        for (int i = 0; i < f->editOrdineCliente->count(); ++i) t << f->editOrdineCliente->itemData(i).toString();
        return t;
    }
    // Each row as "description|quantity|price|VAT".
    QStringList righe() const {
        // A null quantity or price becomes an empty field and not a zero, so a text row reads
        // "description|||" and a missing price can be told from 0.00.
        QStringList t;
        const RowSet& r = f->Dati().righe;
        for (int i = 0; i < r.rowCount(); ++i)
            t << QStringList{r.at(i, "descrizione_riga").asString(),
                             r.value(i, "quantita").isNull() ? QString() : r.at(i, "quantita").asDecimal().toString(0),
                             r.value(i, "prezzo").isNull() ? QString() : r.at(i, "prezzo").asDecimal().toString(2),
                             r.at(i, "iva").asString()}
                     .join('|');
        return t;
    }
    // Added to the failure output of a save, so that the reason the window gave is readable in the
    // test log.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    // A guarded pointer: it turns null by itself when the window is destroyed, so TearDown does
    // not delete it twice.
    QPointer<TFormFattureVendita> f;
};

TEST_F(FormFattureAccontiTest, FatturaAccontoDallOrdineSalvataEOrdineFuoriElenco) {
    // Runs a deposit invoice from start to end: choose the order, get its rows and due date, save,
    // and find the order gone from the list.
    f->actFatturaAcconto->trigger();
    EXPECT_EQ(f->Dati().tipo, fatture::TipoFattura::Acconto);
    EXPECT_FALSE(f->actNuovo->isEnabled());
    EXPECT_FALSE(f->actModifica->isEnabled());
    EXPECT_FALSE(f->FrameNavBarGrigliaRighe->nbiAggiungi->isVisible());
    // isHidden reads the state set on the widget itself, whereas isVisible would also be false for
    // a child of a window that is not on screen.
    EXPECT_FALSE(f->editOrdineCliente->isHidden());
    ASSERT_EQ(ordiniNelCombo(), QStringList{"5"});

    // Setting the index from code does not send activated, which Qt keeps for a choice made by the
    // user, so the test sends it by hand.
    f->editOrdineCliente->setCurrentIndex(0);
    emit f->editOrdineCliente->activated(0);
    const RowSet& t = f->Dati().testata;
    EXPECT_EQ(t.at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(t.at(0, "codice_modalita_pagamento").asString(), "RD");   // direct remittance first
    EXPECT_EQ(t.at(0, "codice_termine_pagamento").asString(), "TA");
    EXPECT_EQ(t.at(0, "rif_ordine_x_anticipo").asInteger(), 5);
    // One reference row, then one row for each VAT rate of the order: 30 % of 10 × 100 at 22 and
    // 30 % of 5 × 100 at 4.
    EXPECT_EQ(righe(), (QStringList{"Rif. Vs Ordine PO-77 del 03/02/2026|||",
                                    "Acconto su Ordine in Corso|1|300.00|22",
                                    "Acconto su Ordine in Corso|1|150.00|4"}));
    EXPECT_EQ(f->TotaleFattura(), Decimal("522"));   // 300 + 66 + 150 + 6
    // The deposit is due in one amount, VAT included.
    ASSERT_EQ(f->Scadenze().rowCount(), 1);
    EXPECT_EQ(f->Scadenze().at(0, "dare").asDecimal(), Decimal("522"));

    f->actSalva->trigger();
    // Saving clears the modified flag, so a flag still set means that the save was refused.
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(db().scalar<bool>("SELECT fattura_acconto AND NOT fattura_interessi AND rif_ordine_x_anticipo = 5"
                                  " FROM fatture_vendita WHERE id_fattura_vendita < 900"));
    // Order 5 now has its deposit invoice, so a new deposit invoice must not offer it again.
    f->actFatturaAcconto->trigger();
    EXPECT_TRUE(ordiniNelCombo().isEmpty());
}

TEST_F(FormFattureAccontiTest, ClienteEsenteAllaDataPortaLaSuaEsenzione) {
    // The fixture has a single order, so the update needs no condition.
    db().exec("UPDATE ordini_clienti SET codice_soggetto = 'C2'");
    f->actFatturaAcconto->trigger();
    f->OrdineAccontoScelto(5);
    EXPECT_TRUE(f->ClienteEsente());
    // The customer's exemption code replaces both 22 and 4, but the two rows are not merged: the
    // split still follows the rates of the articles.
    EXPECT_EQ(righe(), (QStringList{"Rif. Vs Ordine PO-77 del 03/02/2026|||",
                                    "Acconto su Ordine in Corso|1|300.00|N41",
                                    "Acconto su Ordine in Corso|1|150.00|N41"}));
}

TEST_F(FormFattureAccontiTest, AccontoRifiutatoTieneIlRiferimentoAllOrdine) {
    // With both the percentage and the fixed amount at zero there is nothing to ask for, and the
    // choice of the order has to fail.
    db().exec("UPDATE ordini_clienti SET acconto_percentuale = 0, acconto_valore = 0");
    f->actFatturaAcconto->trigger();
    try {
        f->OrdineAccontoScelto(5);
        // Reached only if no exception was thrown. The catch is written out, rather than using a
        // macro, because the message is compared too.
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), fatture::ErroreAccontoMancante);
    }
    // The order reference goes into the header before the deposit is checked and stays there after
    // the error, while no row is added.
    EXPECT_EQ(f->Dati().testata.at(0, "rif_ordine_x_anticipo").asInteger(), 5);
    EXPECT_EQ(f->Dati().righe.rowCount(), 0);
}

TEST_F(FormFattureAccontiTest, FatturaInteressiDaFatturaNonPagataUnaSolaVolta) {
    // The window starts as an ordinary sale and is then switched to an interest invoice, which
    // brings up the choice of the unpaid invoice.
    f->actFatturaVendita->trigger();
    f->ImpostaFatturaInteressi();
    EXPECT_FALSE(f->editFatturaXInteressi->isHidden());
    f->AggiungiFatturaInteressi(900);
    EXPECT_EQ(f->Dati().testata.at(0, "codice_soggetto").asString(), "C1");
    // The method takes the id, 900, while the box shows the invoice number, 12.
    EXPECT_EQ(f->editFatturaXInteressi->currentText(), "12");
    // The interest row arrives with quantity 1 and no price, as its amount is left to the user.
    EXPECT_EQ(righe(), (QStringList{"Rif. ns Fattura 12 del 15/01/2026|||", "Interessi di mora|1||E15"}));
    try {
        // A second call, even with the same invoice, must be refused and leave the two rows as
        // they are.
        f->AggiungiFatturaInteressi(900);
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), "Attenzione si sta cercando di trascinare una fattura\rgià precedentemente inserita"
                                 " o diversa da quella trascinata.\rL'operazione non è ammessa!");
    }
    EXPECT_EQ(f->Dati().righe.rowCount(), 2);

    // The user types the interest; the code "E15" is known to the save.
    f->Dati().righe.setValue(1, "prezzo", QVariant::fromValue(Decimal("12.50")));
    // The customer record in the fixture has a payment method but no payment terms, so the test
    // fills them in before saving.
    f->Dati().testata.setValue(0, "codice_termine_pagamento", "TA");
    f->actSalva->trigger();
    ASSERT_FALSE(f->DatiModificati()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(db().scalar<bool>("SELECT fattura_interessi AND rif_fattura_x_interessi = 900 FROM fatture_vendita"
                                  " WHERE id_fattura_vendita < 900"));
    // Reopened, it shows the invoice it charges.
    const QVariant id = f->Dati().id();
    // The invoice is reopened by its id, and its reference has to come back from the database
    // rather than from what the window still held.
    f->ApriPerModifica({id});
    EXPECT_FALSE(f->editFatturaXInteressi->isHidden());
    EXPECT_EQ(f->editFatturaXInteressi->currentText(), "12");
    // Shown read-only, it takes no other choice.
    EXPECT_FALSE(f->editFatturaXInteressi->isEnabled());
    const QString cliente = f->Dati().testata.at(0, "codice_soggetto").asString();
    // The handler is called directly, as the disabled box would not let a user reach it. It must
    // change neither the customer nor the chosen invoice.
    f->editFatturaXInteressiPropertiesValidate(900);
    EXPECT_EQ(f->Dati().testata.at(0, "codice_soggetto").asString(), cliente);
    EXPECT_TRUE(f->Dati().fatturaInteressiScelta.isNull());
}

TEST_F(FormFattureAccontiTest, RichiamoNellaFinestra) {
    // Invoice 901 is a deposit of 300 at 22 % already charged on order 5, whose lines are worth
    // 1,500 in total. The order is set to recall deposits, so invoicing part of it has to give
    // part of the deposit back.
    db().execScript(SqlDinamico(
        "UPDATE ordini_clienti SET richiamo_acconto = 1;"
        "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
        "  fattura_acconto, rif_ordine_x_anticipo) VALUES (901, 18, 2026, '2026-02-10', 'C1', true, 5);"
        "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, quantita, prezzo_unitario, codice_iva,"
        "  id_ordine_cliente) VALUES (901, 1, 1, 300, '22', 5);"));
    f->actFatturaVendita->trigger();
    RowSet& r = f->Dati().righe;
    // Invoices 5 × 100 of order 5, one third of the order, so one third of the deposit is
    // recalled.
    const int i = r.appendRow();
    r.setValue(i, "descrizione_riga", "Vite");
    r.setValue(i, "quantita", QVariant::fromValue(Decimal(5)));
    r.setValue(i, "prezzo", QVariant::fromValue(Decimal(100)));
    r.setValue(i, "iva", "22");
    r.setValue(i, "id_ordine_cliente", 5);
    // Called twice on purpose: the second call must not add another recall row, so the outcome is
    // still one goods row and one negative row.
    EXPECT_TRUE(f->RichiamaAcconti());
    EXPECT_TRUE(f->RichiamaAcconti());
    EXPECT_EQ(righe(), (QStringList{"Vite|5|100.00|22",
                                    "Richiamo Acconto Ns. Ordine n. 5 già versato a mezzo fattura n. 18 del "
                                    "10/02/2026|1|-100.00|22"}));   // 300 × 500 / 1,500
    // The grid has to show the recall row as well, not just the data behind it.
    EXPECT_EQ(f->gridRighe->modello()->rowCount(), 2);
}

TEST(PeriodiPannelliFatture, MesiEAnniAiBordiDellAnno) {
    struct Caso {
        QDate oggi;
        int voce;
        QDate inizio, fine;
    };
    // Entry 0 is the current month, 1 the month before, 2 the six months that end with the current
    // one, 3 last year and 4 this year. The dates are chosen where a slip shows: from January back
    // to December, from 31 March to a February of 28 days, and six months that cross the new year.
    const Caso casi[] = {
        {QDate(2026, 12, 18), 0, QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {QDate(2026, 12, 18), 2, QDate(2026, 7, 1), QDate(2026, 12, 31)},
        {QDate(2026, 1, 9), 1, QDate(2025, 12, 1), QDate(2025, 12, 31)},
        {QDate(2026, 3, 31), 1, QDate(2026, 2, 1), QDate(2026, 2, 28)},
        {QDate(2026, 3, 2), 2, QDate(2025, 10, 1), QDate(2026, 3, 31)},
        {QDate(2026, 3, 2), 3, QDate(2025, 1, 1), QDate(2025, 12, 31)},
        {QDate(2026, 3, 2), 4, QDate(2026, 1, 1), QDate(2026, 12, 31)},
    };
    for (const Caso& c : casi) {
        const auto [inizio, fine] = TFramePeriodoDaFatturare::Periodo(c.voce, c.oggi);
        EXPECT_EQ(inizio, c.inizio) << c.oggi.toString().toStdString() << " " << c.voce;
        EXPECT_EQ(fine, c.fine) << c.oggi.toString().toStdString() << " " << c.voce;
    }
    // The table above covers entries 0 to 4, so a sixth entry would make this fail until cases for
    // it are added.
    EXPECT_EQ(TFramePeriodoDaFatturare::Periodi.size(), 5);
}

// The batch-invoicing window as an owner.
class Proprietario : public QWidget, public IProprietarioFattura {
public:
    // Counts the calls instead of just noting one, so that a double notice would show.
    void DopoChiusuraFattura() override { ++chiusure; }
    int chiusure = 0;
};

TEST_F(FormFattureAccontiTest, ChiusuraAvvisaIlProprietario) {
    Proprietario p;
    auto* fattura = new TFormFattureVendita(&p);
    fattura->show();
    // Closing must succeed and notify the owner exactly once. The object outlives the close, and
    // the test deletes it while its owner still exists.
    EXPECT_TRUE(fattura->close());
    EXPECT_EQ(p.chiusure, 1);
    delete fattura;
    // An owner without the interface is simply not told.
    QWidget altro;
    // The parent is a plain widget without the owner interface; closing must work just the same.
    auto* seconda = new TFormFattureVendita(&altro);
    seconda->show();
    EXPECT_TRUE(seconda->close());
    delete seconda;
}

}  // namespace
