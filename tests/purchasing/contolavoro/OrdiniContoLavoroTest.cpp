/*
 * Exercises the functions behind subcontracting orders directly on their data, with no window
 * involved: new order, save, reload, material list, barcode reading and packing. Most database
 * tests build an order with nuovoOrdine, pass it through salvaERicarica and then type quantities
 * into the material rows of the same DatiOrdineContoLavoro before saving or packing. Stored
 * results are read back with SQL, so a value that lives on in memory alone does not pass. Two
 * tests change the order from a second connection after the copy was read, and expect the stale
 * copy to be refused. The line state test needs no database.
 */
#include "db/Errors.h"
#include "purchasing/contolavoro/OrdiniContoLavoro.h"
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>

namespace ocl = ordini_conto_lavoro;
namespace rof = righe_ordine_fornitore;

namespace {

// Shared data for the order tests. The bill of materials is chosen so that the two components give
// different totals: the order line of 4 A needs 4 x 3 = 12 C and 4 x 2 = 8 D, and a mix-up of the
// two shows at once. C carries -1 in the bill, the value for "no revision", while D has a real
// one.
class OrdiniContoLavoroTest : public DbTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the inserts below go through db().
        DbTest::SetUp();
        // A made of 3 C (no revision) and 2 D rev. 1.
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_unita_misura) VALUES"
            "  ('A', 'Gruppo', 'PZ'), ('C', 'Staffa', 'PZ'), ('D', 'Perno', 'PZ'), ('CX', 'Staffa lunga', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Terzista Uno', true, true);"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (90, 'A', 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES (90, 10, 'C', -1, 3), (90, 10, 'D', 1, 2);");
    }

    // A new order of F1 with one line of A x 4, not saved.
    DatiOrdineContoLavoro nuovoOrdine() {
        DatiOrdineContoLavoro d;
        ocl::nuovo(db(), d, QDate(2025, 3, 10));
        d.testata.setValue(0, "codice_soggetto", "F1");
        d.testata.setValue(0, "data_consegna_prevista", QDate(2025, 4, 1));
        // nuovaRiga returns the index of the added row, and the calls below all work on that
        // index. The row is posted last, once article and quantity are both in it.
        const int r = rof::nuovaRiga(d, QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        rof::ImpostaArticoloRiga(db(), d, r, "A", {});
        d.righe.setValue(r, "quantita", 4);
        rof::postaRiga(d, r);
        return d;
    }
    // Saved, reloaded as the window does, the materials listed.
    QVariant salvaERicarica(DatiOrdineContoLavoro& d) {
        const QVariant id = ocl::salva(db(), d);
        // The material rows are put aside before carica and put back after it, so caricaMateriali
        // starts from the list as it stood before the load, whatever carica leaves there. This is
        // what makes a list that grows at each reload visible to the tests.
        RowSet materiali = d.materiali;
        ocl::carica(db(), d, id, FrammentoSql("(0=0)"));
        d.materiali = materiali;
        // The last argument is the revision as text. "0" matches bill 90 of A, and an empty text
        // lists nothing.
        ocl::caricaMateriali(db(), d, "0");
        return id;
    }
    // Index of the first material row of the article, or -1 when it is not listed. Callers use the
    // result as a row index without a check, so the article must be in the list.
    int riga(const DatiOrdineContoLavoro& d, const char* articolo) {
        for (int i = 0; i < d.materiali.rowCount(); ++i)
            if (d.materiali.at(i, "codice_articolo").asString() == articolo) return i;
        return -1;
    }
    // Returns the text of a refused save, or an empty string when the save went through. Just
    // EKvaError is caught: an exception outside that family leaves the helper and fails the test.
    QString messaggioSalva(DatiOrdineContoLavoro& d) {
        try {
            ocl::salva(db(), d);
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return {};
    }
};

TEST_F(OrdiniContoLavoroTest, MaterialiDalleDistinteUnaVoltaSolaDopoOgniRicarica) {
    DatiOrdineContoLavoro d = nuovoOrdine();
    const QVariant id = salvaERicarica(d);
    // The test never sets this flag itself, so it has to come from creating or saving the order
    // through these functions.
    EXPECT_TRUE(db().scalar<bool>("SELECT per_conto_lavoro FROM ordini_fornitori WHERE id_ordine_fornitore = :id",
                                  {{"id", id}}));
    // With the call inside salvaERicarica the list is now loaded three times. It must still hold
    // two rows, not four or six.
    ocl::caricaMateriali(db(), d, "0");
    ocl::caricaMateriali(db(), d, "0");
    ASSERT_EQ(d.materiali.rowCount(), 2);
    const int c = riga(d, "C");
    // The need is the line's quantity times the bill's: 4 x 3 = 12 for C, and below 4 x 2 = 8 for
    // D.
    EXPECT_EQ(d.materiali.at(c, "qta").asDecimal(), Decimal(12));
    // In memory a missing revision is -1, not null, and testoRevisione turns it into an empty text
    // for display.
    EXPECT_EQ(d.materiali.at(c, "revisione_articolo").asInteger(), -1);
    EXPECT_EQ(ocl::testoRevisione(d.materiali.value(c, "revisione_articolo")), QString());
    EXPECT_EQ(d.materiali.at(riga(d, "D"), "qta").asDecimal(), Decimal(8));
    EXPECT_EQ(d.materiali.at(c, "numero_riga").asString(), "1");
    // Nothing without a revision.
    d.materiali = RowSet();
    ocl::caricaMateriali(db(), d, "");
    EXPECT_TRUE(d.materiali.isEmpty());
}

TEST_F(OrdiniContoLavoroTest, QuantitaDigitateSopravvivonoAllaRicaricaESalvaSoloLePositive) {
    DatiOrdineContoLavoro d = nuovoOrdine();
    salvaERicarica(d);
    // Quantities are set as text, the way they are typed, and read back as decimals. The explicit
    // "0" for D is there to show that it is not stored.
    d.materiali.setValue(riga(d, "C"), "qta_conto_lavoro", "5");
    d.materiali.setValue(riga(d, "D"), "qta_conto_lavoro", "0");
    // This reload computes the needs again and must merge into the existing rows. If it rebuilt
    // them, the typed 5 would be lost.
    ocl::caricaMateriali(db(), d, "0");
    EXPECT_EQ(d.materiali.at(riga(d, "C"), "qta_conto_lavoro").asDecimal(), Decimal(5));

    // C has a positive quantity but no subcontracting warehouse has been chosen, so the save is
    // refused.
    EXPECT_EQ(messaggioSalva(d), ocl::MessaggioMagazzinoContoLavoro);
    d.magazzinoContoLavoro = "CL";
    // The same copy is saved again with no reload in between, so a refused save must leave it fit
    // for another attempt.
    const QVariant id = ocl::salva(db(), d);
    const RowSet scritte = db().query("SELECT * FROM articoli_x_conto_lavoro WHERE id_ordine_fornitore = :id",
                                      {{"id", id}});
    // One row and not two: D was typed as 0 and nothing is written for it.
    ASSERT_EQ(scritte.rowCount(), 1);
    EXPECT_EQ(scritte.at(0, "codice_articolo").asString(), "C");
    // The -1 of the material list becomes NULL in the table, so the two forms of "no revision"
    // must be converted on the way out and on the way in.
    EXPECT_TRUE(scritte.value(0, "revisione_articolo").isNull());
    EXPECT_EQ(scritte.at(0, "numero_riga").asInteger(), 1);
    EXPECT_EQ(scritte.at(0, "magazzino_conto_lavoro").asString(), "CL");
    EXPECT_TRUE(scritte.value(0, "magazzino_conto_deposito").isNull());
    // The materials take the order's own date, 10 March, and not the delivery of 1 April expected
    // from the supplier.
    EXPECT_EQ(scritte.at(0, "data_consegna").asDate(), QDate(2025, 3, 10));

    // Read back: the stored quantity and the warehouse as the panel's choice.
    DatiOrdineContoLavoro letto;
    ocl::carica(db(), letto, id, FrammentoSql("(0=0)"));
    ocl::caricaMateriali(db(), letto, "0");
    EXPECT_EQ(letto.magazzinoContoLavoro, "CL");
    // The stored 5 is joined to the row that comes from the bill. D has no stored row, yet it is
    // listed because the bill needs it, and its quantity is null rather than 0.
    EXPECT_EQ(letto.materiali.at(riga(letto, "C"), "qta_conto_lavoro").asDecimal(), Decimal(5));
    EXPECT_TRUE(letto.materiali.value(riga(letto, "D"), "qta_conto_lavoro").isNull());
}

TEST_F(OrdiniContoLavoroTest, DepositoSenzaMagazzinoRifiutatoSenzaScrivere) {
    DatiOrdineContoLavoro d = nuovoOrdine();
    salvaERicarica(d);
    // The deposit quantity has a warehouse and a message of its own, separate from those of the
    // subcontracting quantity.
    d.materiali.setValue(riga(d, "D"), "qta_conto_deposito", "1");
    EXPECT_EQ(messaggioSalva(d), ocl::MessaggioMagazzinoContoDeposito);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_conto_lavoro"), 0);
}

// A copy read before a note of the worked goods was closed (the line
// fulfilled, the materials consumed) is refused: neither the line's state nor
// the consumption counter go back, and nothing of the copy is written.
TEST_F(OrdiniContoLavoroTest, SalvataggioDopoLaChiusuraRifiutato) {
    DatiOrdineContoLavoro d = nuovoOrdine();
    const QVariant id = salvaERicarica(d);
    d.materiali.setValue(riga(d, "C"), "qta_conto_lavoro", "12");
    d.magazzinoContoLavoro = "CL";
    // This save creates the stored material row that the other station updates below. It also
    // leaves d as the copy that is about to go stale.
    ocl::salva(db(), d);

    auto stazione = altraConnessione();
    {
        // The closing runs in its own transaction and is committed at the end of the block. The
        // save that follows therefore meets finished changes, not a lock; the waiting case is
        // covered by the packing test.
        UnitOfWork chiusura(*stazione);
        stazione->exec("SELECT 1 FROM ordini_fornitori WHERE id_ordine_fornitore = :id FOR UPDATE", {{"id", id}});
        // These updates touch the line and its material but no column of the header, so the
        // refusal cannot rest on comparing header values alone.
        stazione->exec("UPDATE ordini_fornitori_righe SET stato_riga = 1 WHERE id_ordine_fornitore = :id",
                       {{"id", id}});
        stazione->exec("UPDATE articoli_x_conto_lavoro SET quantita_scaricata = 12 WHERE id_ordine_fornitore = :id",
                       {{"id", id}});
        chiusura.commit();
    }
    d.testata.setValue(0, "note", "nota");
    EXPECT_THROW(ocl::salva(db(), d), ERecordModificato);
    // One text holds state, article, consumed quantity and note, so "1:C:12:-" proves at once that
    // the line is still fulfilled, that the 12 is still consumed and that the note "nota" was not
    // written.
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT string_agg(r.stato_riga || ':' || m.codice_articolo || ':' || trim_scale(m.quantita_scaricata)"
                  "       || ':' || coalesce(o.note, '-'), ' ')"
                  "  FROM ordini_fornitori o JOIN ordini_fornitori_righe r USING (id_ordine_fornitore)"
                  "  JOIN articoli_x_conto_lavoro m USING (id_ordine_fornitore) WHERE o.id_ordine_fornitore = :id",
                  {{"id", id}}),
              "1:C:12:-");
}

// What the receipts of the worked goods consumed stays with its material when
// the order is saved again, also once the material is no longer to be sent.
TEST_F(OrdiniContoLavoroTest, SalvataggioConservaIlConsumatoDeiMateriali) {
    DatiOrdineContoLavoro d = nuovoOrdine();
    const QVariant id = salvaERicarica(d);
    d.materiali.setValue(riga(d, "C"), "qta_conto_lavoro", "12");
    d.materiali.setValue(riga(d, "D"), "qta_conto_lavoro", "8");
    d.magazzinoContoLavoro = "CL";
    ocl::salva(db(), d);
    // Sets 6 as consumed on both rows from outside the copy. The order is loaded again before the
    // next save, since a copy read earlier could be refused as stale.
    db().exec("UPDATE articoli_x_conto_lavoro SET quantita_scaricata = 6 WHERE id_ordine_fornitore = :id",
              {{"id", id}});
    // Gives each stored material as article:revision:to send:consumed:warehouse. The coalesce
    // calls matter: a null in the concatenation would make the whole entry null, and string_agg
    // would silently skip it.
    const auto materiali = [&] {
        return db().scalar<QString>(
            "SELECT string_agg(codice_articolo || ':' || coalesce(revisione_articolo::text, '-') || ':'"
            "       || trim_scale(qta_conto_lavoro) || ':' || trim_scale(quantita_scaricata)"
            "       || ':' || coalesce(magazzino_conto_lavoro, '-'), ' ' ORDER BY codice_articolo)"
            "  FROM articoli_x_conto_lavoro WHERE id_ordine_fornitore = :id",
            {{"id", id}});
    };

    ocl::carica(db(), d, id, FrammentoSql("(0=0)"));
    ocl::caricaMateriali(db(), d, "0");
    // Lowering C from 12 to 10 must change the quantity to send and leave the 6 consumed alone.
    d.materiali.setValue(riga(d, "C"), "qta_conto_lavoro", "10");
    ocl::salva(db(), d);
    EXPECT_EQ(materiali(), "C:-:10:6:CL D:1:8:6:CL");

    // A material set to 0 is normally not stored, but D has 6 consumed. Its row must stay with
    // quantity 0, or the consumption would be lost with it.
    d.materiali.setValue(riga(d, "D"), "qta_conto_lavoro", "0");
    ocl::salva(db(), d);
    EXPECT_EQ(materiali(), "C:-:10:6:CL D:1:0:6:CL");
}

TEST_F(OrdiniContoLavoroTest, LetturaBarcode) {
    // CX stands before C on purpose: a search by prefix alone would stop at CX when "C" is read.
    // The numeric casts give the null quantities a proper column type.
    RowSet m = db().query("SELECT * FROM (VALUES ('CX', NULL::numeric), ('C', NULL::numeric), ('D', 2::numeric))"
                          " AS t(codice_articolo, qta_conto_lavoro)");
    // The exact code first, a prefix otherwise; a number or 0.
    EXPECT_EQ(ocl::leggiBarcode(m, "C", "5"), QString());
    EXPECT_EQ(m.at(1, "qta_conto_lavoro").asDecimal(), Decimal(5));
    EXPECT_TRUE(m.value(0, "qta_conto_lavoro").isNull());
    // A quantity other than zero is not replaced by a second reading; the message names the one
    // already there.
    EXPECT_EQ(ocl::leggiBarcode(m, "C", "7"), "Già presente la quantità 5");
    EXPECT_EQ(ocl::leggiBarcode(m, "D", "7"), "Già presente la quantità 2");
    // An article that is not in the list gives no message.
    EXPECT_EQ(ocl::leggiBarcode(m, "Z", "7"), QString());
    // Text that is not a number counts as 0, and that 0 is written in place of the null.
    EXPECT_EQ(ocl::leggiBarcode(m, "CX", "abc"), QString());
    EXPECT_EQ(m.at(0, "qta_conto_lavoro").asDecimal(), Decimal(0));
}

TEST_F(OrdiniContoLavoroTest, RegistroECausaleDiInvio) {
    db().exec("INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, per_conto_lavoro)"
              " VALUES (1, 'F1', now(), true), (2, 'F1', now(), false)");
    // Puts the register's condition in place of the %c macro and returns the order found. Anything
    // but exactly one row gives -1, so a condition that let both kinds of order through would fail
    // too.
    const auto ids = [this](bool contoLavoro) {
        TzMacroQuery q(&db());
        q.setSQL({"SELECT id_ordine_fornitore FROM ordini_fornitori WHERE %c"});
        q.MacroByName("c").setValore(ordini_fornitore::condizioneRegistro(ordini_fornitore::TipoDaConfermare,
                                                                          contoLavoro));
        const RowSet r = q.Open();
        return r.rowCount() == 1 ? r.at(0, "id_ordine_fornitore").asInteger() : -1;
    };
    EXPECT_EQ(ids(true), 1);
    EXPECT_EQ(ids(false), 2);
    EXPECT_TRUE(ordini_fornitore::esistonoOrdiniDaConfermare(db(), true));
    // The fixture inserts no causals, so 802 has to come with the database that DbTest provides.
    RowSet causali = ocl::causaliInvio(db());
    ASSERT_FALSE(causali.isEmpty());
    EXPECT_TRUE(causali.locate("codice_causale", "802"));
}

// The display state of a line by its state and delivery date, and its row style.
TEST(StatoRigaContoLavoro, StatoVisualizzatoEStile) {
    // The current time is passed in as a fixed value, so the expected states do not depend on the
    // day of the run.
    const QDateTime ora(QDate(2025, 3, 10), QTime(12, 0));
    struct Caso { QVariant stato, consegna; QString atteso, stile; };
    // The date matters in the cases with state 0. A delivery later than now gives "10"; one
    // exactly equal to now is already overdue and gives "20", as does a missing date. A null state
    // gives neither a state nor a style.
    const Caso casi[] = {
        {0, QDateTime(QDate(2025, 3, 11), QTime(0, 0)), "10", "cxStyleRigaDaEvadere"},
        {0, QDateTime(QDate(2025, 3, 10), QTime(12, 0)), "20", "cxStyleRigaDataScaduta"},
        {0, QVariant(), "20", "cxStyleRigaDataScaduta"},
        {1, QVariant(), "30", "cxStyleRigaEvasa"},
        {2, QVariant(), "40", "cxStyleRigaAnnullata"},
        {9, QVariant(), "50", "cxStyleRigaDaStampare"},
        {QVariant(), QVariant(), "", ""},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(ocl::statoVisualizzato(c.stato, c.consegna, ora), c.atteso) << c.stato.toString().toStdString();
        EXPECT_EQ(ocl::stileStato(c.atteso), c.stile) << c.atteso.toStdString();
    }
    QStringList legenda;
    for (const auto& v : ocl::legendaStati()) legenda << v.testo;
    EXPECT_EQ(legenda, (QStringList{"Righe da Evadere", "Righe Scadute", "Righe Evase", "Righe Annullate",
                                    "Righe da Confermare"}));
}

// "Genera Packing": a packing of the supplier under the panel's causal with
// the materials to send, linked to the order; nothing to send is refused.
// A copy another station changed meanwhile (it waited on the order's lock)
// is refused and writes no packing.
TEST_F(OrdiniContoLavoroTest, PackingDeiMaterialiDaInviare) {
    DatiOrdineContoLavoro d = nuovoOrdine();
    const QVariant id = salvaERicarica(d);
    d.causale = "802";
    try {
        ocl::generaPacking(db(), d);
        // Without this line a call that did not throw would let the test pass unnoticed.
        ADD_FAILURE() << "packing senza materiali";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), ocl::ErroreNessunMaterialeDaInviare);
    }
    // The quantities exist just in the copy when generaPacking is called: the test has not saved
    // them and has chosen no warehouse.
    d.materiali.setValue(riga(d, "C"), "qta_conto_lavoro", "12");
    d.materiali.setValue(riga(d, "D"), "qta_conto_lavoro", "8");
    const int packing = ocl::generaPacking(db(), d);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto || ' ' || precarico_causale FROM packing"
                                   " WHERE id_packing = :p",
                                   {{"p", packing}}),
              "F1 802");
    // Packing rows keep the -1 for "no revision", unlike the order's stored materials, where it
    // becomes NULL.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_articolo || ':' || revisione_articolo || ':'"
                                   " || trim_scale(quantita_prelevata) || ':' || (id_ordine_fornitore = :id),"
                                   " ' ' ORDER BY codice_articolo) FROM packing_righe WHERE id_packing = :p",
                                   {{"p", packing}, {"id", id}}),
              "C:-1:12:true D:1:8:true");

    auto stazione = altraConnessione();
    // Here the other transaction is still open when generaPacking starts, so the call has to wait
    // on the locked order row. By the time it can go on, the line's quantity is 5 and the copy
    // still says 4.
    UnitOfWork altra(*stazione);
    stazione->exec("SELECT 1 FROM ordini_fornitori WHERE id_ordine_fornitore = :id FOR UPDATE", {{"id", id}});
    stazione->exec("UPDATE ordini_fornitori_righe SET quantita = 5 WHERE id_ordine_fornitore = :id", {{"id", id}});
    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, altra, [&] { ocl::generaPacking(db(), d); });
    EXPECT_TRUE(esito.inAttesa);
    ASSERT_TRUE(esito.errore);
    // The exception is handed back inside the result instead of being thrown through the helper,
    // so it is thrown again here to check its type.
    EXPECT_THROW(std::rethrow_exception(esito.errore), ERecordModificato);
    // The one packing is the one made earlier in this test.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM packing"), 1);
}

}  // namespace
