/*
 * Checks the copying of orders at two levels: the SQL function for purchase orders, called
 * directly, and the dialog that copies purchase or customer orders. The dialog's methods block and
 * return either the new number or Annullato, so a helper opens the window in one callback and
 * operates it in another. New numbers and default dates depend on the current day, and the
 * expected values are worked out from the clock. Row counts at the end show that refused copies
 * left nothing behind.
 */
#include "purchasing/clona/TFormClonaOrdine.h"
#include "core/KvaEditData.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include "support/FinestraModale.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Purchase order 300: a fulfilled line of 4 with its remainder of 6, a
// cancelled line and one still to be confirmed; order 301 has only a
// cancelled line. Customer order 500 with one line.
class ClonaOrdineFornitoreTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, false, true), ('C1', 'Cliente Uno', false, true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite M6', 'MP', 'PZ'), ('A2', 'Dado M6', 'MP', 'PZ');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista,"
            "  note, termini_pagamento, data_invio_merce) VALUES"
            "  (300, 'F1', '2024-05-02', '2024-06-01', 'nota', '30GG', '2024-05-03'),"
            "  (301, 'F1', '2024-05-02', '2024-06-01', NULL, NULL, NULL);"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,"
            "  descrizione_aggiuntiva, quantita, prezzo_unitario, sconto1, stato_riga, data_consegna_prevista) VALUES"
            "  (300, 1, NULL, 'A1', 'evasa', 4, 2.5, 10, 1, '2024-06-01'),"
            "  (300, 2, 1, 'A1', 'residuo', 6, 2.5, 10, 0, '2024-06-01'),"
            "  (300, 3, NULL, 'A2', 'annullata', 1, 1, 0, 2, '2024-06-01'),"
            "  (300, 4, NULL, 'A2', 'da stampare', 2, 1.2, NULL, 9, '2024-06-01'),"
            "  (301, 1, NULL, 'A2', 'annullata', 1, 1, 0, 2, '2024-06-01');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, riferimento_cliente)"
            "  VALUES (500, '2025-01-02', 'C1', 'VECCHIO');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
            "  stato_riga) VALUES (500, 1, 1, 'A1', 3, 0);");
    }
    // Numbers are the year followed by five digits: 2026 gives 202600001. Orders 300, 301 and 500
    // lie below that range, so the first copy takes number 1 of the year.
    static int primoDellAnno() { return QDate::currentDate().year() * 100000 + 1; }
    QString righe(int id) {
        return db().scalar<QString>(
            "SELECT string_agg(numero_riga || ':' || descrizione_aggiuntiva || ':' || trim_scale(quantita) || ':'"
            " || coalesce(trim_scale(sconto1)::text, '-') || ':' || stato_riga || ':'"
            " || data_consegna_prevista::date || ':' || coalesce(rif_riga::text, '-'), ' ' ORDER BY numero_riga)"
            " FROM ordini_fornitori_righe WHERE id_ordine_fornitore = :id",
            {{"id", id}});
    }
    int contaOrdini() { return db().scalar<int>("SELECT count(*) FROM ordini_fornitori"); }
};

// The copy: the year's next number, today with the new delivery date, every
// line but the cancelled ones as lines to confirm due that date, each line
// its own reference (no remainder links); nothing for an unknown order or one with nothing left to copy.
TEST_F(ClonaOrdineFornitoreTest, ClonaOrdineFornitoreSql) {
    const int nuovo = db().scalar<int>("SELECT clona_ordine_fornitore(300, '2026-09-30')");
    EXPECT_EQ(nuovo, primoDellAnno());
    // The closing "true" says that the shipping date of the original, set on 300, was not copied.
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto || ' ' || data_ordine || ' ' || data_consegna_prevista"
                                   " || ' ' || note || ' ' || termini_pagamento || ' ' || (data_invio_merce IS NULL)"
                                   " FROM ordini_fornitori WHERE id_ordine_fornitore = :id",
                                   {{"id", nuovo}}),
              "F1 " + QDate::currentDate().toString("yyyy-MM-dd") + " 2026-09-30 nota 30GG true");
    EXPECT_EQ(righe(nuovo), "1:evasa:4:10:9:2026-09-30:1 2:residuo:6:10:9:2026-09-30:2 "
                            "4:da stampare:2:-:9:2026-09-30:4");
    // A copy without delivery date is accepted and takes the next number in sequence.
    EXPECT_EQ(db().scalar<int>("SELECT clona_ordine_fornitore(300, NULL)"), primoDellAnno() + 1);

    struct Caso {
        int id;
        const char* perche;
    };
    for (const Caso& c : {Caso{999, "sconosciuto"}, {301, "solo righe annullate"}})
        EXPECT_EQ(db().scalar<int>("SELECT clona_ordine_fornitore(:id, '2026-09-30')", {{"id", c.id}}), 0) << c.perche;
    // Two originals and two copies: the attempt on 301 left no header without lines.
    EXPECT_EQ(contaOrdini(), 4);
}

// The supplier dialog: number shown, no reference, today; "CLONA" closes with
// the new number; "ANNULLA" and a copy of nothing close with 3.
TEST_F(ClonaOrdineFornitoreTest, DialogoFornitoreRestituisceIlNuovoNumero) {
    struct Caso {
        const char* numero;   // typed over the one shown; empty keeps it
        bool clona;
        int atteso;
    };
    // The cases share one database, and only the second creates an order, which is why the first
    // number of the year is expected once. For 999 and 301 the function returns 0, which the
    // dialog turns into Annullato.
    for (const Caso& c : {Caso{"", false, TFormClonaOrdine::Annullato}, {"", true, primoDellAnno()},
                          {"999", true, TFormClonaOrdine::Annullato}, {"301", true, TFormClonaOrdine::Annullato}}) {
        TFormClonaOrdine d;
        // Starts from a value that none of the cases expects, so a call that gives no result is
        // noticed.
        int esito = -1;
        // The first callback opens the dialog and waits in it; the second works on the open window
        // and must close it, or the first would not return.
        conFinestraModale<TFormClonaOrdine>([&] { esito = d.ClonaOrdineFornitore(300); }, [&](TFormClonaOrdine* f) {
            EXPECT_EQ(f->edtIdOrdineDaClonare->text(), "300");
            EXPECT_TRUE(f->edtRiferimentoOrdine->isHidden());
            EXPECT_TRUE(f->lblRiferimentoOrdine->isHidden());
            EXPECT_EQ(f->edtDate->data(), QDate::currentDate());
            if (*c.numero) f->edtIdOrdineDaClonare->setText(c.numero);
            (c.clona ? f->btnClona : f->btnAnnulla)->click();
        });
        EXPECT_EQ(esito, c.atteso) << c.numero << " " << c.clona;
    }
    // Two originals plus the single copy made.
    EXPECT_EQ(contaOrdini(), 3);
    // The date field was not touched, so the copy is due on the day the dialog proposed and not on
    // the original's 2024-06-01.
    EXPECT_EQ(db().scalar<QString>("SELECT data_consegna_prevista::text FROM ordini_fornitori"
                                   " WHERE id_ordine_fornitore = :id",
                                   {{"id", primoDellAnno()}}),
              QDate::currentDate().toString("yyyy-MM-dd"));
}

// The customer dialog: the reference shown and editable, the copy made by
// the customer function with it; a number that is not one is refused and the
// dialog stays open.
TEST_F(ClonaOrdineFornitoreTest, DialogoClienteConRiferimento) {
    TFormClonaOrdine d;
    int esito = -1;
    conFinestraModale<TFormClonaOrdine>([&] { esito = d.ClonaOrdineCliente(500, "VECCHIO"); },
                                        [&](TFormClonaOrdine* f) {
                                            EXPECT_FALSE(f->edtRiferimentoOrdine->isHidden());
                                            EXPECT_EQ(f->edtRiferimentoOrdine->text(), "VECCHIO");
                                            EXPECT_EQ(f->edtDate->data(), QDate::currentDate());
                                            f->edtIdOrdineDaClonare->setText("5x");
                                            // The handler is called directly so that the exception
                                            // reaches EXPECT_THROW; through a click it would have
                                            // to cross Qt's signal delivery, which does not
                                            // support that.
                                            EXPECT_THROW(f->btnClonaClick(), EKvaValidation);
                                            EXPECT_TRUE(f->isVisible());
                                            // The dialog is still open after the refusal, so the
                                            // same window is corrected and used to the end.
                                            f->edtIdOrdineDaClonare->setText("500");
                                            f->edtRiferimentoOrdine->setText("NUOVO");
                                            f->edtDate->impostaData(QDate(2026, 9, 30));
                                            f->btnClona->click();
                                        });
    // Customer orders have their own table, where 500 is the only order, so this copy too gets the
    // first number of the year.
    EXPECT_EQ(esito, primoDellAnno());
    EXPECT_EQ(db().scalar<QString>("SELECT riferimento_cliente || ' ' || data_consegna_prevista FROM ordini_clienti"
                                   " WHERE id_ordine_cliente = :id",
                                   {{"id", esito}}),
              "NUOVO 2026-09-30");
    // The purchase orders are still the two originals, so the customer copy did not end up among
    // them.
    EXPECT_EQ(contaOrdini(), 2);
}

}  // namespace
