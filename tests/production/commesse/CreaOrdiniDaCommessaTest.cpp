/*
 * Exercises the creation of a customer order from a job order, both through the dialog and through
 * direct calls to `scrivi` and `crea`. The dialog tests choose causal, customer and reference,
 * confirm with `cxButton1Click`, and read a refusal back from the recorded messages. Success and
 * failure are then measured on the tables: headers, order rows and links of the job order must all
 * change together or not at all. The tests with two stations keep a second connection's unit of
 * work open while the main connection tries the same creation. They depend on the order of steps:
 * the other station writes first, ours starts afterwards.
 */
#include "core/Dialoghi.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/CreaOrdiniDaCommessa.h"
#include "production/commesse/LegamiTestComune.h"
#include "production/commesse/TFormCreaOrdiniDaCommessa.h"
#include "support/SessioneInAttesa.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Gives every test job order C1, for 40 pieces of ASS and not linked yet. The counts expected
// below start from one header, order 101 of customer C1 with reference RIF-A, and its three rows
// with quantities 5, 7 and 9.
class CreaOrdiniTest : public LegamiDbTest {
protected:
    void SetUp() override {
        LegamiDbTest::SetUp();
        creaCommessa("C1", "ASS", 40);   // planned 2026-03-02 .. 2026-03-20
    }
    // The dialog as the job-order window opens it.
    std::unique_ptr<TFormCreaOrdiniDaCommessa> dialogo(const QString& commessa = "C1") {
        auto d = std::make_unique<TFormCreaOrdiniDaCommessa>();
        d->setIdPPP(1);
        d->ApriPerInserimento({commessa});
        return d;
    }
    // Selects by the code stored as item data, not by the text shown. A fatal assertion in a
    // helper returns from the helper only: with an unknown code the test goes on with the combo
    // unchanged, so the first failure reported is the one to read.
    static void scegli(QComboBox* cb, const QString& codice) {
        const int i = cb->findData(codice);
        ASSERT_GE(i, 0) << codice.toStdString();
        cb->setCurrentIndex(i);
    }
    // Counts over the whole table, so a stray row left in any order shows up, not only one in the
    // order under test.
    int righeOrdini() { return db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"); }
    int testate() { return db().scalar<int>("SELECT count(*) FROM ordini_clienti"); }
    // What a station's dialog on the job order asks for: causal V01 and customer C1.
    creaOrdiniDaCommessa::Richiesta richiesta(const QString& commessa, const QString& riferimento) {
        creaOrdiniDaCommessa::Richiesta r;
        r.codiceCommessa = commessa;
        r.causale = "V01";
        r.cliente = "C1";
        r.riferimento = riferimento;
        r.descrizione = "Assieme " + commessa;
        // The version is read through `db()` at the moment the request is built, even when the
        // request is then written on another connection. A change to the job order made after this
        // point makes the version stale.
        r.versioneCommessa = commesse::TipoCommessa.leggiVersione(db(), QVariant(commessa));
        return r;
    }
    // "order.line" of every link of the job order.
    QString legamiDi(const QString& commessa) {
        // `string_agg` gives NULL when there are no rows, hence the `coalesce`. A link without an
        // order number is left out too, because concatenating NULL gives NULL. Order 101 row 4
        // reads as "101.4".
        return db().scalar<QString>("SELECT coalesce(string_agg(id_ordine_cliente || '.' || numero_riga, ' '"
                                    " ORDER BY id_ordine_cliente, numero_riga), '') FROM legami_pianificazione"
                                    " WHERE codice_commessa = :c",
                                    {{"c", commessa}});
    }
    QString ultimo() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
};

// One dialog meets the refusals in turn, each step curing only the previous one. With both fields
// missing the causal is the one reported, so it is checked before the customer.
TEST_F(CreaOrdiniTest, RifiutiSenzaScrivereNulla) {
    auto d = dialogo();
    EXPECT_EQ(d->edCodiceArticolo->text(), "ASS");
    EXPECT_EQ(d->memoDescrizioneOrdine->toPlainText(), "Assieme");
    // Drops what opening the dialog may have recorded, so that the messages read next come from
    // the click.
    risposte().azzera();
    EXPECT_FALSE(d->cxButton1Click());
    EXPECT_EQ(ultimo(), "Inserire la causale per l'ordine cliente");
    EXPECT_EQ(risposte().richieste().last().tipo, 2);
    scegli(d->cbCausale, "V01");
    EXPECT_FALSE(d->cxButton1Click());
    EXPECT_EQ(ultimo(), "Inserire il cliente per l'ordine");

    // A job order already linked (here only to an internal-order row: no order number).
    db().execScript("INSERT INTO ordini_interni (id_ordine_interno) VALUES (3);"
                    "INSERT INTO legami_pianificazione (id_ppp, codice_commessa, id_ordine_interno, numero_riga,"
                    " livello_legame) VALUES (2, 'C1', 3, 1, 0);");
    scegli(d->cbCliente, "C1");
    EXPECT_FALSE(d->cxButton1Click());
    EXPECT_EQ(ultimo(), "Per la commessa è gia creato l'ordine:\r\nImpossibile eseguire la creazione");
    // The same link now carries an order number, and the message prints it after the colon. With
    // the number NULL, as before, the refusal still comes but that place stays blank.
    db().exec("UPDATE legami_pianificazione SET id_ordine_cliente = 101");
    EXPECT_FALSE(d->cxButton1Click());
    EXPECT_EQ(ultimo(), "Per la commessa è gia creato l'ordine:101\r\nImpossibile eseguire la creazione");
    // A refusal must not leave a transaction open on the shared connection, and the counts must
    // still be the starting ones: one header, three rows.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(testate(), 1);
    EXPECT_EQ(righeOrdini(), 3);
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(CreaOrdiniTest, RiferimentoSuDueOrdiniVaSulPiuRecente) {
    // Together with 101, three orders of C1 now carry RIF-A. Order 205 is inserted before 150, so
    // the highest number has to win, not the last insertion. Its rows are 1 and 4: the next number
    // is 4 + 1 = 5, neither the gap at 2 nor the row count plus one.
    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, codice_causale,"
                    "  riferimento_cliente) VALUES (205, 'C1', 'V01', 'RIF-A'), (150, 'C1', 'V01', 'RIF-A');"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita)"
                    "  VALUES (205, 1, 'VITE', 1), (205, 4, 'VITE', 1);");
    auto d = dialogo();
    scegli(d->cbCausale, "V01");
    scegli(d->cbCliente, "C1");
    d->editRiferimentoOrdine->setText("RIF-A");
    d->memoDescrizioneOrdine->setPlainText("Assieme per RIF-A");
    risposte().azzera();
    ASSERT_TRUE(d->cxButton1Click()) << ultimo().toStdString();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(testate(), 3);   // no new header
    const RowSet r = db().query("SELECT * FROM ordini_clienti_righe WHERE id_ordine_cliente = 205 AND numero_riga = 5");
    ASSERT_EQ(r.rowCount(), 1);
    // A new row refers to itself: `rif_riga` equals its own number.
    EXPECT_EQ(r.at(0, "rif_riga").asInteger(), 5);
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "ASS");
    EXPECT_EQ(r.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal(40));
    EXPECT_EQ(r.at(0, "prezzo_unitario").asDecimal(), Decimal("12.5"));
    EXPECT_EQ(r.at(0, "stato_riga").asInteger(), 0);
    EXPECT_EQ(r.at(0, "descrizione_riga").asString(), "Assieme per RIF-A");
    EXPECT_EQ(r.at(0, "codice_unita_misura").asString(), "PZ");
    // The row takes the planned end of the job order as its delivery date, while the text comes
    // from what was typed in the dialog.
    EXPECT_EQ(r.at(0, "data_consegna_prevista").asDate(), QDate(2026, 3, 20));
    EXPECT_EQ(r.at(0, "data_inserimento").asDateTime().date(), QDate(2026, 3, 2));
    for (auto [campo, valore] : {std::pair{"sconto_1", 10}, {"sconto_2", 5}, {"sconto_3", 2}, {"sconto_4", 1}})
        EXPECT_EQ(r.at(0, campo).asDecimal(), Decimal(valore)) << campo;
    const RowSet l = db().query("SELECT * FROM legami_pianificazione WHERE codice_commessa = 'C1'");
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(l.at(0, "id_ordine_cliente").asInteger(), 205);
    EXPECT_EQ(l.at(0, "numero_riga").asInteger(), 5);
    EXPECT_EQ(l.at(0, "livello_legame").asInteger(), 0);
    EXPECT_EQ(l.at(0, "id_ppp").asInteger(), 1);   // from the sequence
}

// Both cases must end with a new header and a row numbered 1. A reference made only of spaces
// counts as none, so C1's existing order is not reused; a matching reference counts only within
// the same customer.
TEST_F(CreaOrdiniTest, NuovoOrdineSenzaRiferimentoOConRiferimentoDiAltri) {
    struct Caso {
        const char* cliente;
        const char* riferimento;
    };
    // no reference although C1 has orders; C2 with the reference only C1's order carries
    for (const Caso c : {Caso{"C1", "  "}, {"C2", "RIF-A"}}) {
        // The first case leaves C1 linked, and a linked job order is refused. Without this delete
        // the second case would never reach the creation.
        db().exec("DELETE FROM legami_pianificazione");
        const int prima = testate();
        auto d = dialogo();
        scegli(d->cbCausale, "V01");
        scegli(d->cbCliente, c.cliente);
        d->editRiferimentoOrdine->setText(c.riferimento);
        ASSERT_TRUE(d->cxButton1Click()) << c.cliente;
        EXPECT_EQ(testate(), prima + 1) << c.cliente;
        const RowSet o = db().query("SELECT * FROM ordini_clienti ORDER BY id_ordine_cliente DESC LIMIT 1");
        // The order number is the year followed by five digits, so the integer division drops the
        // progressive part: 202600001 / 100000 = 2026.
        EXPECT_EQ(o.at(0, "id_ordine_cliente").asInteger() / 100000, 2026) << c.cliente;   // fiscal year
        EXPECT_EQ(o.at(0, "codice_soggetto").asString(), c.cliente);
        EXPECT_EQ(o.at(0, "codice_soggetto_destinazione").asString(), c.cliente);
        // The blank reference is stored as typed, two spaces, although the search for an existing
        // order ignores it.
        EXPECT_EQ(o.at(0, "riferimento_cliente").asString(), c.riferimento);
        EXPECT_EQ(o.at(0, "data_ordine").asDate(), QDate(2026, 3, 2));
        EXPECT_EQ(o.at(0, "scadenza").asDate(), QDate(2026, 3, 2));
        // The header's date falls one day after the planned end, 20 March; the row checked in the
        // previous test keeps 20 March itself.
        EXPECT_EQ(o.at(0, "data_consegna_prevista").asDate(), QDate(2026, 3, 21));
        EXPECT_EQ(o.at(0, "codice_causale").asString(), "V01");
        EXPECT_TRUE(o.at(0, "codice_agente").isNull());
        EXPECT_FALSE(o.at(0, "generato_da_ddt").asBoolean());
        EXPECT_EQ(db().scalar<int>("SELECT numero_riga FROM ordini_clienti_righe WHERE id_ordine_cliente = :o",
                                   {{"o", o.value(0, "id_ordine_cliente")}}),
                  1);
    }
    // C2 has no price list: price 0
    EXPECT_EQ(db().scalar<Decimal>("SELECT prezzo_unitario FROM ordini_clienti_righe r JOIN ordini_clienti o"
                                   " USING (id_ordine_cliente) WHERE o.codice_soggetto = 'C2'"),
              Decimal(0));
}

// The trigger makes the insert of the link fail. Whatever the creation had written before it must
// be undone with it, so the counts return to one header and three rows and the dialog stays
// unaccepted.
TEST_F(CreaOrdiniTest, UnLegameCheFallisceNonLasciaTestataNeRiga) {
    db().execScript("CREATE FUNCTION rifiuta_legame() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    " RAISE EXCEPTION 'legame rifiutato'; END $$;"
                    "CREATE TRIGGER rifiuta_legame BEFORE INSERT ON legami_pianificazione"
                    " FOR EACH ROW EXECUTE FUNCTION rifiuta_legame();");
    auto d = dialogo();
    scegli(d->cbCausale, "V01");
    scegli(d->cbCliente, "C1");
    risposte().azzera();
    EXPECT_FALSE(d->cxButton1Click());
    ASSERT_FALSE(risposte().richieste().isEmpty());
    // The database text may be in the message or in its detail; either place is enough.
    EXPECT_TRUE(risposte().richieste().last().testo.contains("legame rifiutato") ||
                risposte().richieste().last().dettaglio.contains("legame rifiutato"));
    EXPECT_EQ(testate(), 1);
    EXPECT_EQ(righeOrdini(), 3);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(CreaOrdiniTest, RiferimentoDaOrdineAttivoTrascinato) {
    db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, codice_causale, riferimento_cliente)"
              " VALUES (300, 'C2', 'F01', 'FATT')");
    // The row is for ASS, the article of the job order, so the article cannot be the reason why
    // order 300 is missing from the registry.
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_articolo, quantita)"
              " VALUES (300, 1, 'ASS', 1)");
    auto d = dialogo();
    // The rows are counted right after this, so the loading has to be finished first.
    d->frameRegistroOrdiniAttivi->CompletaCaricamento();
    RowSet& attivi = d->frameRegistroOrdiniAttivi->GetQueryRegistro();
    ASSERT_EQ(attivi.rowCount(), 1);   // 101 only: 300 has an invoiced causal
    // Builds the payload a drag from this registry would carry: the frame's own name as source,
    // the order number as key, and row 0. The drop then fills both the reference and the customer.
    const PayloadRegistro p = mimeRegistro::daRowSet(d->frameRegistroOrdiniAttivi->objectName(), attivi,
                                                     {"id_ordine_cliente"}, {0});
    ASSERT_TRUE(d->rilascioRiferimento(p));
    EXPECT_EQ(d->editRiferimentoOrdine->text(), "RIF-A");
    EXPECT_EQ(d->cbCliente->currentData().toString(), "C1");
}

// Two stations confirm the dialog for one job order. The other's creation
// holds the job order; ours waits, then finds the link and is refused with
// the order the other made: one order, one row, one link.
TEST_F(CreaOrdiniTest, DueStazioniSullaStessaCommessaFannoUnSoloOrdine) {
    const int primaTestate = testate(), primaRighe = righeOrdini();
    auto altra = altraConnessione();
    // A third connection is needed because the other two are busy: one holds its unit of work
    // open, ours is blocked inside `crea`.
    auto osservatore = altraConnessione();
    UnitOfWork suo(*altra);
    // Written inside `suo`, which is still open when ours starts. `crea` can get past the wait
    // only once that unit has ended, which is why the helper receives it.
    const creaOrdiniDaCommessa::Esito loro = creaOrdiniDaCommessa::scrivi(*altra, richiesta("C1", ""));
    const DopoLAltraStazione esito = dopoLAltraStazione(
        db(), *osservatore, suo, [&] { creaOrdiniDaCommessa::crea(db(), richiesta("C1", "")); });
    // Without this check the test would also pass if the two creations had simply run one after
    // the other.
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio(),
              QString("Per la commessa è gia creato l'ordine:%1\r\nImpossibile eseguire la creazione").arg(loro.idOrdine));
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(testate(), primaTestate + 1);
    EXPECT_EQ(righeOrdini(), primaRighe + 1);
    EXPECT_EQ(legamiDi("C1"), QString("%1.1").arg(loro.idOrdine));
}

// Two job orders add their rows to the order carrying the reference at the
// same time: ours waits for the order the other is writing, then numbers its
// row after the other's.
TEST_F(CreaOrdiniTest, DueRigheNelloStessoOrdineNonPrendonoLoStessoNumero) {
    // A job order that happens to share its code with a customer: the request still names customer
    // C1. Its quantity, 15 against 40, tells afterwards which row came from which job order.
    creaCommessa("C2", "ASS", 15);
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork suo(*altra);
    const creaOrdiniDaCommessa::Esito loro = creaOrdiniDaCommessa::scrivi(*altra, richiesta("C2", "RIF-A"));
    ASSERT_EQ(loro.idOrdine, 101);
    ASSERT_EQ(loro.numeroRiga, 4);
    creaOrdiniDaCommessa::Esito nostro;
    const DopoLAltraStazione esito = dopoLAltraStazione(
        db(), *osservatore, suo, [&] { nostro = creaOrdiniDaCommessa::crea(db(), richiesta("C1", "RIF-A")); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio(), QString());
    EXPECT_EQ(nostro.numeroRiga, 5);
    // `trim_scale` removes trailing zeros, so the quantities compare as plain text. Rows 1 to 3
    // are the starting ones, 15 is the other station's row and 40 is ours.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(numero_riga || ' ' || trim_scale(quantita), ', '"
                                   " ORDER BY numero_riga) FROM ordini_clienti_righe WHERE id_ordine_cliente = 101"),
              "1 5, 2 7, 3 9, 4 15, 5 40");
    EXPECT_EQ(legamiDi("C1"), "101.5");
    EXPECT_EQ(legamiDi("C2"), "101.4");
}

// The dialog shows the job order's quantity; another station changes it
// before the confirmation: the row would ask for what nobody saw, so the
// dialog's copy is refused and nothing is written.
TEST_F(CreaOrdiniTest, CommessaCambiataDopoLAperturaRifiutata) {
    auto d = dialogo();
    scegli(d->cbCausale, "V01");
    scegli(d->cbCliente, "C1");
    // Committed on a separate connection while the dialog is open with the old version, so the
    // confirmation works on a stale copy.
    altraConnessione()->exec("UPDATE commesse SET quantita_totale = 50 WHERE codice_commessa = 'C1'");
    risposte().azzera();
    EXPECT_FALSE(d->cxButton1Click());
    // The expected text is taken from the exception itself, so a change of wording does not break
    // the test.
    EXPECT_EQ(ultimo(), ERecordModificato().messaggio());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(testate(), 1);
    EXPECT_EQ(righeOrdini(), 3);
    EXPECT_EQ(legamiDi("C1"), "");
    EXPECT_NE(d->result(), QDialog::Accepted);
}

}  // namespace
