/*
 * Runs the save of an outgoing delivery note end to end on PostgreSQL and compares what it leaves
 * in the order lines, note rows, warehouse movements, packings and serials. Each test fills the
 * session's working table, builds a header, and calls Controlla and then the save, which must
 * either apply everything or leave nothing behind. Saving again has to undo the earlier effects
 * and reapply them with the same result. The later tests use extra connections and threads to make
 * two stations collide, so that one save waits on a row lock and then decides on the committed
 * data.
 */
#include "core/Dialoghi.h"
#include "db/Connection.h"
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/ddt/MovimentiSpedizione.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include "shipping/ddt/SalvataggioDDT.h"
#include "shipping/packing/Packing.h"
#include "support/SessioneInAttesa.h"
#include <QThread>
#include <atomic>
#include <optional>
#include <thread>
#include <gtest/gtest.h>
#include <memory>

namespace sd = salvataggio_ddt;

namespace {

// A note of C1 saved through the save steps as the window runs them, on the
// test's working table. Order 5 (VEN) has rows 1 A 5, 2 B 5, 3 A 10.
class SalvataggioDDTTest : public DDTTest {
protected:
    // Prepares year 2031 whether or not the settings and counter rows exist: each update is paired
    // with an insert guarded by NOT EXISTS. The order counter restarts from 0 because one test
    // compares its exact value after several saves.
    void SetUp() override {
        DDTTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('AS00', 'Packing')"
            "  ON CONFLICT DO NOTHING;"
            "UPDATE parametri_aziendali SET anno_esercizio = 2031;"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) SELECT 'AZ', 2031"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_aziendali);"
            "INSERT INTO parametri_contatori (anno) SELECT 2031"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = 2031);"
            "UPDATE parametri_contatori SET id_ordine_cliente = 0 WHERE anno = 2031;");
        ordine(5, "R5", QDate(2031, 3, 1), {{"A", 5}, {"B", 5}, {"A", 10}});
        // The working table is temporary and so tied to the session of db(). Code that saves on
        // another connection needs a RigheDDTInCorso of its own there.
        lavoro_ = std::make_unique<RigheDDTInCorso>(db());
        lavoro_->crea();
    }

    RowSet testata(int id, const QString& causale = "VEN", const QDate& data = QDate(2031, 3, 10)) {
        // WHERE false returns no rows but all the columns, including the computed bloccata and
        // versione, so the header has the shape of a loaded note without one being stored.
        RowSet t = db().query("SELECT d.*, true AS bloccata, CAST(d.xmin AS text) AS versione FROM ddt_uscita d"
                              " WHERE false");
        t.appendRow();
        t.setValue(0, "id_ddt_uscita", id);
        // Note 1 becomes 203100001, the number that the expected error messages and cancellation
        // texts quote.
        t.setValue(0, "codice_bolla", QString::number(203100000 + id));
        t.setValue(0, "anno", "2031");
        t.setValue(0, "data_bolla", data);
        t.setValue(0, "codice_soggetto", "C1");
        t.setValue(0, "codice_causale", causale);
        // Only CLV gets a destination warehouse. It is what produces the second, incoming
        // movement, so a VEN note has outgoing movements only.
        t.setValue(0, "magazzino_destinazione", causale == "CLV" ? QVariant("MCL") : QVariant());
        return t;
    }
    // Adds one row to the working table; an argument left out is stored as NULL, meaning no order
    // link or no packing. Price 5 and discount 10 are fixed so that a test can recognise them on
    // the order line. Rows of a packing take position 0 and typed rows take the next free one.
    void riga(const QString& articolo, int quantita, QVariant ordine = {}, QVariant numero = {},
              QVariant packing = {}, const QString& magazzino = "MA") {
        lavoro_->inserisci({{"codice_articolo", articolo},
                            {"quantita", quantita},
                            {"prezzo_listino", 5},
                            {"magazzino_provenienza", magazzino},
                            {"descrizione_riga", articolo},
                            {"sconto_1", 10},
                            {"id_ordine_cliente", ordine},
                            {"ordine_cliente_numero_riga", numero},
                            {"id_packing", packing},
                            {"posizione_riga_aggiuntiva", packing.isNull() ? lavoro_->prossimaPosizione() : 0}});
    }
    // Checks, then the save in one unit of work, as the window runs them.
    void salva(RowSet& t, Connection* c = nullptr) {
        // Both steps must use the same connection, because each reads the working table of its own
        // session. Controlla may throw before anything is written. Its result tells the save
        // whether to cut the link between the rows and their orders.
        Connection& d = c ? *c : db();
        const bool scollega = sd::Controlla(d, t);
        sd::SalvaDDT(d, t, scollega);
    }
    // The window reloads the stored note after a save.
    void ricarica(int id) { lavoro_->caricaDaDDT(id); }

    // "numero:quantita:stato:ddt/riga" for each row of an order.
    QString righeOrdine(int id) {
        const RowSet r = db().query("SELECT numero_riga, quantita, stato_riga, id_ddt_uscita, riga_ddt_uscita,"
                                    " rif_riga FROM ordini_clienti_righe WHERE id_ordine_cliente = :id"
                                    " ORDER BY numero_riga",
                                    {{"id", id}});
        QStringList s;
        for (int i = 0; i < r.rowCount(); ++i)
            s << QString("%1:%2:%3:%4/%5")
                     .arg(r.at(i, "numero_riga").asString(), r.at(i, "quantita").asDecimal().toString(0),
                          r.at(i, "stato_riga").asString(), r.at(i, "id_ddt_uscita").asString(),
                          r.at(i, "riga_ddt_uscita").asString());
        return s.join(" ");
    }
    // Gives "row:article:quantity>order/line" for each stored row. Without an order link nothing
    // stands around the slash, as in "1:A:4>/".
    QString righeDDT(int id) {
        const RowSet r = db().query("SELECT riga, codice_articolo, quantita, id_ordine_cliente,"
                                    " ordine_cliente_numero_riga FROM ddt_uscita_righe WHERE id_ddt_uscita = :id"
                                    " ORDER BY riga",
                                    {{"id", id}});
        QStringList s;
        for (int i = 0; i < r.rowCount(); ++i)
            s << QString("%1:%2:%3>%4/%5")
                     .arg(r.at(i, "riga").asString(), r.at(i, "codice_articolo").asString(),
                          r.at(i, "quantita").asDecimal().toString(0), r.at(i, "id_ordine_cliente").asString(),
                          r.at(i, "ordine_cliente_numero_riga").asString());
        return s.join(" ");
    }
    // "magazzino:quantita:causale" of the note's movements, by warehouse and quantity.
    QString movimenti(int id) {
        // The sort on quantity makes the text independent of insertion order. Outgoing quantities
        // are negative, so -4 comes before -1.
        const RowSet r = db().query("SELECT codice_magazzino, quantita_movimento, codice_causale FROM"
                                    " movimenti_magazzino WHERE id_ddt_uscita = :id"
                                    " ORDER BY codice_magazzino, quantita_movimento",
                                    {{"id", id}});
        QStringList s;
        for (int i = 0; i < r.rowCount(); ++i)
            s << r.at(i, "codice_magazzino").asString() + ":" + r.at(i, "quantita_movimento").asDecimal().toString(0) +
                     ":" + r.at(i, "codice_causale").asString();
        return s.join(" ");
    }
    // Returns the lowest number when several orders were generated, so it identifies a single
    // order only while there is just one.
    int generato() {
        return db().scalar<int>("SELECT min(id_ordine_cliente) FROM ordini_clienti WHERE generato_da_ddt");
    }
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }
    // The planning's confirmation of `pianificata` of an order line as it
    // writes it on `c`: the rest copied to a new line of the same reference,
    // the line kept for the planned part with a level-0 link to job order `commessa`.
    static void pianificaRiga(Connection& c, int ordine, int riga, int pianificata, const QString& commessa) {
        // Splits a line the way a planning confirmation does. Confirming 1 of a line of 4 leaves
        // the line at 1 and adds a line of 3 with the same rif_riga. No transaction is opened
        // here, so the caller decides when other sessions see the split.
        const Params p{{"o", ordine}, {"r", riga}, {"q", pianificata}, {"c", commessa}};
        c.exec("INSERT INTO commesse (codice_commessa, codice_articolo) SELECT :c, codice_articolo"
               " FROM ordini_clienti_righe WHERE id_ordine_cliente = :o AND numero_riga = :r",
               p);
        // This copy must run before the update below, because the rest is computed from the
        // quantity the line still has: 4 - 1 = 3. After the update it would be 1 - 1 = 0.
        c.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
               " descrizione_riga, quantita, prezzo_unitario, stato_riga)"
               " SELECT id_ordine_cliente, (SELECT max(numero_riga) + 1 FROM ordini_clienti_righe"
               "  WHERE id_ordine_cliente = :o), rif_riga, codice_articolo, descrizione_riga, quantita - :q,"
               "  prezzo_unitario, stato_riga FROM ordini_clienti_righe WHERE id_ordine_cliente = :o AND numero_riga = :r",
               p);
        c.exec("UPDATE ordini_clienti_righe SET quantita = :q WHERE id_ordine_cliente = :o AND numero_riga = :r", p);
        // The link names the original line number, so the planned part is the piece that must
        // survive with its number. The compaction tests rely on that.
        c.exec("INSERT INTO legami_pianificazione (codice_commessa, id_ordine_cliente, numero_riga, livello_legame,"
               " quantita_legame) VALUES (:c, :o, :r, 0, :q)",
               p);
    }

    std::unique_ptr<RigheDDTInCorso> lavoro_;
};

}  // namespace

// An over-delivery is refused by the row state under an active causal: it
// reaches the order under a passive one (after "Evadi le righe con la causale del DDT").
TEST_F(SalvataggioDDTTest, EvasioneDellaRigaOrdineSecondoLaQuantita) {
    struct Caso { int quantita; const char* causale; const char* ordine; const char* ddt; const char* sconto;
                  const char* movimenti; };
    for (const Caso& caso :
         {Caso{10, "VEN", "1:5:0:/ 2:5:0:/ 3:10:1:1/1", "1:A:10>5/3", "10", "MA:-10:VEN"},
          Caso{4, "VEN", "1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:1:1/1", "1:A:4>5/4", "0", "MA:-4:VEN"},
          Caso{12, "CLV", "1:5:0:/ 2:5:0:/ 3:12:1:1/1", "1:A:12>5/3", "10", "MA:-12:CLV MCL:12:CLV"}}) {
        SCOPED_TRACE(caso.quantita);
        // Each case starts from a fresh order 5 with no notes or movements; otherwise the splits
        // of the case before would change the line numbers compared below.
        db().exec("DELETE FROM ordini_clienti");
        db().exec("DELETE FROM movimenti_magazzino");
        db().exec("DELETE FROM ddt_uscita");
        ordine(5, "R5", QDate(2031, 3, 1), {{"A", 5}, {"B", 5}, {"A", 10}});
        lavoro_->svuota();
        RowSet t = testata(1, caso.causale);
        riga("A", caso.quantita, 5, 3);
        // The order is VEN and the note CLV, so Controlla asks what to do. Its answer must be
        // queued before the call, and 2 keeps the link and fulfils the lines with the note's
        // causal.
        if (QString(caso.causale) == "CLV") risposte().push(2);
        salva(t);
        EXPECT_EQ(righeOrdine(5), caso.ordine);
        EXPECT_EQ(righeDDT(1), caso.ddt);
        // The fulfilled line is found through the note it names. It must also have taken the
        // warehouse the goods left from.
        const RowSet r = db().query("SELECT codice_magazzino, sconto_1 FROM ordini_clienti_righe"
                                    " WHERE id_ddt_uscita = 1");
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(r.at(0, "codice_magazzino").asString(), "MA");
        EXPECT_EQ(r.at(0, "sconto_1").asDecimal().toString(0), caso.sconto);
        EXPECT_EQ(movimenti(1), caso.movimenti);
    }
    // Over the order row under the active causal: the row state stops the save.
    lavoro_->svuota();
    RowSet t = testata(2);
    riga("A", 20, 5, 1);
    try {
        sd::Controlla(db(), t);
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Operazione fallita: Controllare Lo Stato della Riga n°2");
    }
}

TEST_F(SalvataggioDDTTest, SalvareDueVolteLasciaTuttoComeDopoIlPrimo) {
    RowSet t = testata(1);
    riga("A", 4, 5, 3);
    riga("B", 3);
    salva(t);
    const int idGenerato = generato();
    const QString ordine = righeOrdine(5), righeGenerato = righeOrdine(idGenerato), ddt = righeDDT(1);
    const QString mov = movimenti(1);
    EXPECT_EQ(ordine, "1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:1:1/1");
    EXPECT_EQ(righeGenerato, "1:3:1:1/2");
    for (int volta = 0; volta < 2; ++volta) {
        ricarica(1);
        salva(t);
        EXPECT_EQ(righeOrdine(5), ordine);
        // The generated order keeps its number, so the repeated save does not leave one order
        // behind and create another.
        EXPECT_EQ(generato(), idGenerato);
        EXPECT_EQ(righeOrdine(idGenerato), righeGenerato);
        EXPECT_EQ(righeDDT(1), ddt);
        EXPECT_EQ(movimenti(1), mov);
    }
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti WHERE generato_da_ddt"), 1);
    // COUNT DISTINCT skips NULL, so with a single note stored, a result of 1 also proves that the
    // note has an id_evasione.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_evasione) FROM ddt_uscita"), 1);
}

TEST_F(SalvataggioDDTTest, ContropartitaSpostaVersoIlMagazzinoDiDestinazione) {
    RowSet t = testata(1, "CLV");
    riga("A", 5);
    salva(t);
    // The same 5 pieces leave MA and enter MCL, so the total stock does not change.
    EXPECT_EQ(movimenti(1), "MA:-5:CLV MCL:5:CLV");
    // A passive causal touches no order.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti"), 1);
    // Both halves of the transfer carry the same id_movimento_interno, which ties them together.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"), 1);
}

TEST_F(SalvataggioDDTTest, PackingEsconoDaAS00EISerialiRisultanoConsegnati) {
    // Packing 70 holds two single pieces of A with serials, and packing 71 holds 4 of B without
    // any, so both kinds of packed goods go through one save.
    db().execScript(
        "INSERT INTO packing (id_packing, codice_soggetto) VALUES (70, 'C1'), (71, 'C1');"
        "INSERT INTO packing_righe (id_packing, codice_articolo, revisione_articolo, sn, quantita_prelevata)"
        "  VALUES (70, 'A', -1, 1, 1), (70, 'A', -1, 2, 1), (71, 'B', 0, NULL, 4);"
        "INSERT INTO sn (codice_articolo, sn, id_packing) VALUES ('A', 1, 70), ('A', 2, 70);");
    RowSet t = testata(1);
    riga("A", 1, {}, {}, 70);
    riga("A", 1, {}, {}, 70);
    riga("B", 4, {}, {}, 71);
    riga("B", 2);
    salva(t);
    // The packed rows were entered with warehouse MA like the loose one, yet their movements leave
    // AS00. For packed goods the warehouse on the row is not the one used.
    EXPECT_EQ(movimenti(1), "AS00:-4:VEN AS00:-1:VEN AS00:-1:VEN MA:-2:VEN");
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"), 3);
    // The packing rows carry revision -1, and their movements must store NULL instead.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_packing = 70 AND revisione_articolo IS NULL"),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_ddt_uscita = 1 AND data_ora_consegna IS NOT NULL"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE consegnato"), 2);

    // Saving again has to release the packings and deliver them again. The movements and the
    // delivered serials must come out the same, not doubled.
    ricarica(1);
    salva(t);
    EXPECT_EQ(movimenti(1), "AS00:-4:VEN AS00:-1:VEN AS00:-1:VEN MA:-2:VEN");
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE consegnato"), 2);

    // The undo releases the packings and their serials.
    {
        // The undo is called here inside a unit of work opened by the caller, and it takes effect
        // with this commit.
        UnitOfWork uow(db());
        sd::AnnullaEffettiDDT(db(), 1);
        uow.commit();
    }
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_ddt_uscita IS NOT NULL"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE consegnato"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
}

TEST_F(SalvataggioDDTTest, OrdiniGeneratiPerMeseEUnNumeroPerSalvataggio) {
    RowSet marzo1 = testata(1);
    riga("A", 2);
    salva(marzo1);
    const int primo = generato();
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM ordini_clienti WHERE generato_da_ddt"),
              "Ordine creato da DDT di uscita");

    lavoro_->svuota();
    RowSet marzo2 = testata(2, "VEN", QDate(2031, 3, 25));
    riga("B", 3);
    salva(marzo2);
    EXPECT_EQ(righeOrdine(primo), "1:2:1:1/1 2:3:1:2/1");

    lavoro_->svuota();
    RowSet aprile = testata(3, "VEN", QDate(2031, 4, 2));
    riga("A", 1);
    salva(aprile);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti WHERE generato_da_ddt"), 2);
    // Every active-causal save reserved its own number, used or not.
    EXPECT_EQ(db().scalar<int>("SELECT id_ordine_cliente FROM parametri_contatori WHERE anno = 2031"), 3);

    lavoro_->svuota();
    RowSet conOrdine = testata(4);
    riga("A", 5, 5, 1);
    salva(conOrdine);
    EXPECT_EQ(db().scalar<int>("SELECT id_ordine_cliente FROM parametri_contatori WHERE anno = 2031"), 4);

    // Undoing the April note deletes the order it alone filled, and only that one.
    UnitOfWork uow(db());
    sd::AnnullaEffettiDDT(db(), 3);
    uow.commit();
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti WHERE generato_da_ddt"), 1);
}

TEST_F(SalvataggioDDTTest, ControlliPrimaDiScrivere) {
    // Article B becomes traceable, so shipping it outside a packing must be refused. A stands
    // before it in the working table and must not be the one named.
    db().exec("UPDATE articoli SET tracciabile = true WHERE codice_articolo = 'B'");
    RowSet t = testata(1);
    riga("A", 1);
    riga("B", 1);
    try {
        sd::Controlla(db(), t);
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile Scaricare Materiale Tracciabile senza Packing:\r\nArticolo: B");
    }
    // One header field is emptied at a time. The working table still holds the traceable B, so
    // getting the header's message shows that the header is checked before the rows.
    struct Caso { const char* campo; QVariant valore; const char* testo; };
    for (const Caso& caso : {Caso{"codice_causale", QVariant(), "Operazione Fallita:Indicare la causale del Documento"},
                             Caso{"codice_soggetto", "", "Operazione Fallita:Indicare il Fornitore o Cliente"},
                             Caso{"anno", "", "Operazione Fallita:Indicare l'anno di esercizio"}}) {
        RowSet x = testata(1);
        x.setValue(0, caso.campo, caso.valore);
        try {
            sd::Controlla(db(), x);
            ADD_FAILURE() << caso.campo;
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), caso.testo);
        }
    }
    // With B removed from the table, the zero quantity is what remains to be refused.
    lavoro_->svuota();
    riga("A", 0);
    try {
        sd::Controlla(db(), t);
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Operazione fallita: Inserire una quantità valida nella riga n°1");
    }
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 0);
}

TEST_F(SalvataggioDDTTest, CausaleDiversaScollegataConQuantitaEccessivaNonScriveNulla) {
    // The order now has causal PAR and the note CLV, which triggers the question about the linked
    // order. The answers queued below cover its outcomes: an empty answer and 0 both stop in
    // Controlla, each with its own message, and 1 continues without the link.
    db().exec("UPDATE ordini_clienti SET codice_causale = 'PAR'");
    // Under a passive causal the rows carry no state, so 12 reaches the save.
    RowSet t = testata(1, "CLV");
    riga("A", 12, 5, 3);
    for (auto [risposta, testo] : {std::pair<QVariant, const char*>{QVariant(),
                                                                    "Operazione Annullata, correggere Causale "
                                                                    "del DDT"},
                                   {0, "Errore: Causale diversa da Ordine collegato, effettuare modifica"}}) {
        risposte().push(risposta);
        try {
            sd::Controlla(db(), t);
            ADD_FAILURE();
        } catch (const EKvaError& e) {
            EXPECT_EQ(e.messaggio(), testo);
        }
    }
    risposte().push(1);
    try {
        salva(t);
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), sd::ErroreEvasione);
    }
    // The order is untouched and no note is stored, so the header written for the failed save went
    // away with the rollback.
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:10:0:/");
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti"), 1);

    // Of 4 it goes: the order row keeps 6, a cancelled copy names the note,
    // the stored row has no link.
    lavoro_->svuota();
    riga("A", 4, 5, 3);
    risposte().push(1);
    salva(t);
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:2:/");
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_aggiuntiva_fattura FROM ordini_clienti_righe"
                                   " WHERE stato_riga = 2"),
              "ANNULLATA DA DDT 203100001 del 10/03/2031 CAUSALE CLV Conto lavoro");
    // The stored row has lost its order, but the goods still move, as the next check shows.
    EXPECT_EQ(righeDDT(1), "1:A:4>/");
    EXPECT_EQ(movimenti(1), "MA:-4:CLV MCL:4:CLV");
}

TEST_F(SalvataggioDDTTest, UnMovimentoCheFallisceNonLasciaNullaERiprovaNumera) {
    // The trigger refuses movements of B, which makes the save fail inside the database. The rows
    // cover a packing with a serial, an order line and a row without an order, so each kind of
    // effect has something to roll back.
    db().execScript("INSERT INTO packing (id_packing, codice_soggetto) VALUES (70, 'C1');"
                    "INSERT INTO packing_righe (id_packing, codice_articolo, sn, quantita_prelevata)"
                    "  VALUES (70, 'A', 1, 1);"
                    "INSERT INTO sn (codice_articolo, sn, id_packing) VALUES ('A', 1, 70);"
                    "CREATE FUNCTION rifiuta_b() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    "  IF trigger_movimenti_sospesi() THEN RETURN NEW; END IF;"
                    "  IF NEW.codice_articolo = 'B' THEN RAISE EXCEPTION 'movimento rifiutato'; END IF;"
                    "  RETURN NEW; END $$;"
                    "CREATE TRIGGER rifiuta_b BEFORE INSERT ON movimenti_magazzino"
                    "  FOR EACH ROW EXECUTE FUNCTION rifiuta_b();");
    RowSet t = testata(1);
    riga("A", 1, {}, {}, 70);
    riga("A", 4, 5, 3);
    riga("B", 1);
    EXPECT_THROW(salva(t), EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita_righe"), 0);
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:10:0:/");
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_ddt_uscita IS NOT NULL"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE consegnato"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    // PostgreSQL rolls back temporary tables too. The working rows must not keep the number of a
    // note that was never stored, or the next attempt would start from a wrong state.
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_ddt_uscita IS NOT NULL"), 0);
    db().exec("DROP TRIGGER rifiuta_b ON movimenti_magazzino");
    // The same header and rows are saved again without reloading, so the failed attempt must have
    // left both usable.
    salva(t);
    EXPECT_EQ(righeDDT(1), QString("1:A:1>%1/1 2:A:4>5/4 3:B:1>%1/2").arg(generato()));
}

TEST_F(SalvataggioDDTTest, ITriggerDeiMovimentiScattanoEUnAltraSessioneNonAspetta) {
    // The trigger writes down each inserted movement unless movement triggers are suspended, so
    // the count at the end tells whether they fired during the save.
    db().execScript("CREATE TABLE traccia_trigger (id bigint);"
                    "CREATE FUNCTION traccia_movimenti() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    "  IF trigger_movimenti_sospesi() THEN RETURN NEW; END IF;"
                    "  INSERT INTO traccia_trigger VALUES (NEW.id_movimento_magazzino); RETURN NEW; END $$;"
                    "CREATE TRIGGER traccia_movimenti AFTER INSERT ON movimenti_magazzino"
                    "  FOR EACH ROW EXECUTE FUNCTION traccia_movimenti();"
                    "INSERT INTO packing (id_packing, codice_soggetto) VALUES (70, 'C1');"
                    "INSERT INTO packing_righe (id_packing, codice_articolo, sn, quantita_prelevata)"
                    "  VALUES (70, 'A', 1, 1);"
                    "INSERT INTO sn (codice_articolo, sn, id_packing) VALUES ('A', 1, 70);");
    RowSet t = testata(1);
    riga("A", 1, {}, {}, 70);
    riga("B", 2);
    const bool scollega = sd::Controlla(db(), t);
    auto altra = altraConnessione();
    // ApriSalvataggio opens the save and hands the callback the locked document. Calling Salva
    // directly keeps the transaction open while the other session is tried.
    ddt_uscita::ApriSalvataggio(db(), t, [&](const DocumentoBloccato& ddt) {
        sd::Salva(ddt, t, scollega);
        // The save is open: another session writes a movement without waiting.
        altra->exec("SET lock_timeout = '2s'");
        // With lock_timeout set, a blocked insert fails after 2 seconds and does not hang the
        // test: this session could not commit while it waited for the other one.
        altra->exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento)"
                    " VALUES ('B', 'MA', 1)");
        EXPECT_FALSE(db().scalar<bool>("SELECT trigger_movimenti_sospesi()"));
        return QVariant();
    });
    // Two traces come from the note, one for the packed A and one for the loose B, and the third
    // from the other session.
    EXPECT_EQ(conta("SELECT count(*) FROM traccia_trigger"), 3);
}

TEST_F(SalvataggioDDTTest, DueSessioniSullaStessaRigaOrdineNonLaDividonoDueVolte) {
    auto altra = altraConnessione();
    // The second note needs its rows in the working table of its own connection, as temporary
    // tables are not shared.
    RigheDDTInCorso lavoroAltro(*altra);
    lavoroAltro.crea();
    lavoroAltro.inserisci({{"codice_articolo", "A"}, {"quantita", 3}, {"magazzino_provenienza", "MA"},
                           {"id_ordine_cliente", 5}, {"ordine_cliente_numero_riga", 3},
                           {"posizione_riga_aggiuntiva", 1}});
    RowSet t = testata(1);
    riga("A", 4, 5, 3);
    salva(t);  // first session: row 3 keeps 6, row 4 of 4
    RowSet t2 = testata(2);
    // The first note is already committed. This separate transaction only holds the order's header
    // so that the second save has to stop at a known point.
    UnitOfWork primo(db());
    db().query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 5 FOR UPDATE");
    // Written by the second thread and read by this one while both run, hence atomic. The error
    // text needs no such care because it is read only after the join.
    std::atomic<bool> finito = false;
    std::string errore;
    std::thread secondo([&] {
        try {
            const bool scollega = sd::Controlla(*altra, t2);
            sd::SalvaDDT(*altra, t2, scollega);
        } catch (const std::exception& e) {
            errore = e.what();
        }
        finito = true;
    });
    QThread::msleep(300);
    EXPECT_FALSE(finito.load());   // waits for the order's header row
    // Rolling back just frees the lock, since this transaction changed nothing. The join has to
    // come after it, or both threads would wait on each other.
    primo.rollback();
    secondo.join();
    EXPECT_EQ(errore, "");
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:3:0:/ 4:4:1:1/1 5:3:1:2/1");
}

TEST_F(SalvataggioDDTTest, UnRuoloDelGruppoSalva) {
    // Roles belong to the whole PostgreSQL cluster and not to one database, so the name is derived
    // from the database name to avoid clashes between test databases.
    const QString ruolo = "r_" + nomeDatabase();
    db().exec(SqlDinamico(QString("CREATE ROLE %1 NOLOGIN IN ROLE kanvatra_utenti").arg(ruolo)));
    // The working table made in SetUp belongs to the original user. It is dropped and created
    // again after SET ROLE so that the group role owns it and the whole save runs with that role's
    // rights.
    lavoro_.reset();
    db().exec("DROP TABLE ddt_uscita_righe_in_corso");
    db().exec(SqlDinamico(QString("SET ROLE %1").arg(ruolo)));
    lavoro_ = std::make_unique<RigheDDTInCorso>(db());
    lavoro_->crea();
    db().execScript("INSERT INTO packing (id_packing, codice_soggetto) VALUES (70, 'C1');"
                    "INSERT INTO packing_righe (id_packing, codice_articolo, sn, quantita_prelevata)"
                    "  VALUES (70, 'A', 1, 1);"
                    "INSERT INTO sn (codice_articolo, sn, id_packing) VALUES ('A', 1, 70);");
    RowSet t = testata(1);
    riga("A", 1, {}, {}, 70);
    riga("A", 4, 5, 3);
    salva(t);
    ricarica(1);
    salva(t);
    // The user stored on the note is the role that is active, not the login that opened the
    // connection.
    EXPECT_EQ(db().scalar<QString>("SELECT nome_utente FROM ddt_uscita"), ruolo);
    // The packing row is row 1 of the note, so the order piece is fulfilled by row 2.
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:1:1/2");
    // The role must own nothing before it can be dropped: the temporary table goes first, then the
    // session returns to its own user, and DROP OWNED clears what is left.
    db().exec("DROP TABLE ddt_uscita_righe_in_corso");
    db().exec("RESET ROLE");
    db().exec(SqlDinamico(QString("DROP OWNED BY %1").arg(ruolo)));
    db().exec(SqlDinamico(QString("DROP ROLE %1").arg(ruolo)));
}

TEST_F(SalvataggioDDTTest, VerificaEvasioneOrdineDelDatabase) {
    RowSet t = testata(1);
    riga("A", 4, 5, 3);
    salva(t);
    const int id = db().scalar<int>("SELECT id_evasione FROM ddt_uscita WHERE id_ddt_uscita = 1");
    auto verifica = [&] { return db().scalar<bool>("SELECT check_evasione_ordine_cliente(:id)", {{"id", id}}); };
    EXPECT_TRUE(verifica());
    // An id that matches no note gives false, not an error.
    EXPECT_FALSE(db().scalar<bool>("SELECT check_evasione_ordine_cliente(-5)"));
    struct Caso { const char* guasto; const char* ripara; };
    // Each pair damages one thing and repairs it: the state of the fulfilled line, the note row it
    // names, and the sign of an open quantity. The check must turn true again after the repair, so
    // every fault is tested alone.
    for (const Caso& caso :
         {Caso{"UPDATE ordini_clienti_righe SET stato_riga = 0 WHERE numero_riga = 4",
               "UPDATE ordini_clienti_righe SET stato_riga = 1 WHERE numero_riga = 4"},
          {"UPDATE ordini_clienti_righe SET riga_ddt_uscita = 7 WHERE numero_riga = 4",
           "UPDATE ordini_clienti_righe SET riga_ddt_uscita = 1 WHERE numero_riga = 4"},
          {"UPDATE ordini_clienti_righe SET quantita = -1 WHERE numero_riga = 1",
           "UPDATE ordini_clienti_righe SET quantita = 5 WHERE numero_riga = 1"}}) {
        db().exec(SqlDinamico(caso.guasto));
        EXPECT_FALSE(verifica()) << caso.guasto;
        db().exec(SqlDinamico(caso.ripara));
        EXPECT_TRUE(verifica());
    }
}

TEST_F(SalvataggioDDTTest, CompattazioneTieneSeparateLeRevisioni) {
    db().execScript("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                    " revisione_articolo, quantita, prezzo_unitario, stato_riga) VALUES"
                    " (5, 4, 3, 'A', 1, 2, 5, 0), (5, 5, 3, 'A', NULL, 3, 5, 0), (5, 6, 3, 'A', 1, 1, 5, 0);"
                    "SELECT compatta_righe_ordini();");
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:13:0:/ 4:3:0:/");
}

// Two stations dropped the same ready packing: the second save waits for the
// first on the packing's row, then is refused whole.
TEST_F(SalvataggioDDTTest, UnaPackingGiaSpeditaDaUnAltraDDTRifiutaIlSalvataggio) {
    db().execScript("INSERT INTO packing (id_packing, codice_soggetto) VALUES (70, 'C1');"
                    "INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata, id_ordine_cliente,"
                    "  riga_ordine_cliente) VALUES (70, 'A', 4, 5, 3);");
    auto altra = altraConnessione();
    RigheDDTInCorso lavoroAltro(*altra);
    lavoroAltro.crea();
    lavoroAltro.inserisci({{"codice_articolo", "A"}, {"quantita", 4}, {"magazzino_provenienza", "MA"},
                           {"id_ordine_cliente", 5}, {"ordine_cliente_numero_riga", 3}, {"id_packing", 70},
                           {"posizione_riga_aggiuntiva", 0}});
    riga("A", 4, 5, 3, 70);
    RowSet t1 = testata(1), t2 = testata(2);
    const bool scollega = sd::Controlla(db(), t1);
    // Read before the thread starts, because the connection is then busy with the second save and
    // must not be used from here.
    const int pidAltra = altra->scalar<int>("SELECT pg_backend_pid()");
    std::string errore;
    // The thread starts inside the callback but has to outlive it, so it is declared out here and
    // filled in later.
    std::optional<std::thread> secondo;
    ddt_uscita::ApriSalvataggio(db(), t1, [&](const DocumentoBloccato& ddt) {
        sd::Salva(ddt, t1, scollega);
        secondo.emplace([&] {
            try {
                salva(t2, altra.get());
            } catch (const std::exception& e) {
                errore = e.what();
            }
        });
        // The second save waits on the packing's row until the first commits.
        EXPECT_TRUE(sessioneInAttesa(db(), pidAltra));
        return QVariant();
    });
    // The join must stay outside the callback. The second save waits for the first commit, which
    // comes only when the callback has returned, so joining inside would block for good.
    secondo->join();
    EXPECT_EQ(QString::fromStdString(errore), "Attenzione packing già inserita: 70");
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 1);
    EXPECT_EQ(righeDDT(1), "1:A:4>5/4");
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita_righe"), 1);
    // The packing left the warehouse once: its movements carry one internal number, that of the
    // first note.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino WHERE id_packing = 70"), 1);
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:1:1/1");
    // The refused save must not leave behind a generated order either.
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti"), 1);
}

// Rows of one note on one order row fulfil it by their sum, in any order,
// and a second save leaves the same result.
TEST_F(SalvataggioDDTTest, PiuRigheSullaStessaRigaOrdineLaEvadonoPerSomma) {
    // The second warehouse lets two rows of one note point at the same order line while shipping
    // from different places.
    db().exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('MB', 'B', true)");
    struct Caso { QList<std::pair<QString, int>> righe; int evaso, aperto; };
    for (const Caso& caso : {Caso{{{"MA", 10}, {"MB", 2}}, 12, 0}, Caso{{{"MB", 2}, {"MA", 10}}, 12, 0},
                             Caso{{{"MA", 3}, {"MB", 2}}, 5, 5}, Caso{{{"MB", 2}, {"MA", 3}}, 5, 5}}) {
        SCOPED_TRACE(QString("%1 %2").arg(caso.righe[0].first).arg(caso.righe[0].second).toStdString());
        db().execScript("DELETE FROM ordini_clienti; DELETE FROM movimenti_magazzino; DELETE FROM ddt_uscita;");
        ordine(5, "R5", QDate(2031, 3, 1), {{"A", 5}, {"B", 5}, {"A", 10}});
        lavoro_->svuota();
        for (const auto& [magazzino, q] : caso.righe) riga("A", q, 5, 3, {}, magazzino);
        RowSet t = testata(1);
        for (int volta = 0; volta < 2; ++volta) {
            if (volta == 1) ricarica(1);
            salva(t);
            // The fulfilled quantity may be spread over several pieces, so they are summed through
            // the rif_riga they share.
            EXPECT_EQ(conta("SELECT COALESCE(sum(quantita), 0)::int FROM ordini_clienti_righe"
                            " WHERE rif_riga = 3 AND stato_riga = 1 AND id_ddt_uscita = 1"),
                      caso.evaso);
            EXPECT_EQ(conta("SELECT COALESCE(sum(quantita), 0)::int FROM ordini_clienti_righe"
                            " WHERE rif_riga = 3 AND stato_riga = 0"),
                      caso.aperto);
            // Outgoing quantities are negative, so the sum is negated. On the second round it also
            // shows that the old movements were replaced and not added to.
            EXPECT_EQ(conta("SELECT -sum(quantita_movimento)::int FROM movimenti_magazzino"), caso.evaso);
        }
    }
}

// A stored partial note: confirmed again unchanged after another note
// fulfilled the rest, or raised within what the order row still holds.
TEST_F(SalvataggioDDTTest, DDTParzialeRisalvataOAumentata) {
    RowSet t1 = testata(1);
    riga("A", 4, 5, 3);
    salva(t1);
    lavoro_->svuota();
    RowSet t2 = testata(2);
    riga("A", 6, 5, 3);
    salva(t2);
    const QString dopoLeDue = righeOrdine(5);
    EXPECT_EQ(dopoLeDue, "1:5:0:/ 2:5:0:/ 3:6:1:2/1 4:4:1:1/1");
    // Nothing is open on the order any more, yet the note's own 4 must count as available to it,
    // otherwise confirming it unchanged would be refused.
    ricarica(1);
    // Unlocking is given the versione held in the header after the save, so a note is unlocked in
    // the state this window knows.
    ddt_uscita::SbloccaDDT(db(), 1, t1.value(0, "versione"));
    salva(t1);
    EXPECT_EQ(righeOrdine(5), dopoLeDue);
    EXPECT_EQ(righeDDT(1), "1:A:4>5/4");
    EXPECT_EQ(movimenti(1), "MA:-4:VEN");
    EXPECT_EQ(movimenti(2), "MA:-6:VEN");

    // Alone on the order row: 4 -> 8 of 10 is taken, 4 -> 11 is over the order.
    struct Caso { int quantita; const char* ordine; const char* movimenti; const char* errore; };
    // What the note may ship is the 6 still open plus its own 4, that is 10. Raising it to 8 fits
    // and leaves 2 open. Raising it to 11 is refused, and the order and the movements stay as the
    // first save left them.
    for (const Caso& caso : {Caso{8, "1:5:0:/ 2:5:0:/ 3:2:0:/ 4:8:1:1/1", "MA:-8:VEN", ""},
                             Caso{11, "1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:1:1/1", "MA:-4:VEN",
                                  "Operazione fallita: Controllare Lo Stato della Riga n°2"}}) {
        SCOPED_TRACE(caso.quantita);
        db().execScript("DELETE FROM ordini_clienti; DELETE FROM movimenti_magazzino; DELETE FROM ddt_uscita;");
        ordine(5, "R5", QDate(2031, 3, 1), {{"A", 5}, {"B", 5}, {"A", 10}});
        lavoro_->svuota();
        riga("A", 4, 5, 3);
        RowSet t = testata(1);
        salva(t);
        ricarica(1);
        ddt_uscita::SbloccaDDT(db(), 1, t.value(0, "versione"));
        // Changes the quantity straight in the working table, in place of an edit made in the
        // window.
        db().exec("UPDATE ddt_uscita_righe_in_corso SET quantita = :q", {{"q", caso.quantita}});
        QString errore;
        try {
            salva(t);
        } catch (const EKvaError& e) {
            errore = e.messaggio();
        }
        EXPECT_EQ(errore, caso.errore);
        EXPECT_EQ(righeOrdine(5), caso.ordine);
        EXPECT_EQ(movimenti(1), caso.movimenti);
    }
}

// A partial note shipped from a packing keeps, on reload, the order row its
// stored packing row fulfilled (the split row): re-saved alone it splits the
// same quantity again, re-saved after another note fulfilled the rest it is
// taken unchanged.
TEST_F(SalvataggioDDTTest, DDTParzialeDaPackingRisalvataDopoUnAltraDDT) {
    db().execScript("INSERT INTO packing (id_packing, codice_soggetto) VALUES (70, 'C1');"
                    "INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata, id_ordine_cliente,"
                    "  riga_ordine_cliente) VALUES (70, 'A', 4, 5, 3);");
    RowSet t1 = testata(1);
    riga("A", 4, 5, 3, 70);
    salva(t1);
    // Reloaded, unlocked and confirmed again: the order rows stay as they were.
    const auto risalva = [&](const QString& righe) {
        EXPECT_EQ(righeOrdine(5), righe);
        ricarica(1);
        EXPECT_EQ(conta("SELECT ordine_cliente_numero_riga FROM ddt_uscita_righe_in_corso WHERE id_packing = 70"), 4);
        ddt_uscita::SbloccaDDT(db(), 1, t1.value(0, "versione"));
        salva(t1);
        EXPECT_EQ(righeOrdine(5), righe);
    };
    risalva("1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:1:1/1");

    lavoro_->svuota();
    RowSet t2 = testata(2);
    riga("A", 6, 5, 3);
    salva(t2);
    risalva("1:5:0:/ 2:5:0:/ 3:6:1:2/1 4:4:1:1/1");
    EXPECT_EQ(righeDDT(1), "1:A:4>5/4");
    // The packing was saved three times in all, and one outgoing movement remains.
    EXPECT_EQ(movimenti(1), "AS00:-4:VEN");
    EXPECT_EQ(conta("SELECT count(*) FROM packing WHERE id_packing = 70 AND id_ddt_uscita = 1"), 1);
}

// After "Continua e togli il collegamento con l'Ordine" the note still knows the
// order lines it cancelled: unlocking asks for them back first, deleting the
// note gives them back.
TEST_F(SalvataggioDDTTest, DDTScollegataChiedeIlRipristinoEEliminataLoRestituisce) {
    db().exec("UPDATE ordini_clienti SET codice_causale = 'PAR'");
    RowSet t = testata(1);
    riga("A", 4, 5, 3);
    risposte().push(1);
    salva(t);
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:6:0:/ 4:4:2:/");
    ricarica(1);
    try {
        // The version is current, so the refusal comes from the cancelled order line and not from
        // a conflict with another station.
        ddt_uscita::SbloccaDDT(db(), 1, t.value(0, "versione"));
        FAIL();
    } catch (const EKvaError& e) {
        EXPECT_EQ(e.messaggio(), "Impossibile annullare/modificare il DDT:\rLa DDT è associata all' Ordine Cliente 5"
                                 " per il quale sono state succesivamente Annullate Righe\r"
                                 "Procedere prima al ripristino delle righe e poi riaprire la DDT");
    }
    ddt_uscita::TipoDDTUscita.elimina(db(), 1, t.value(0, "versione"), [&](const DocumentoBloccato& d) { ddt_uscita::EliminaDDT(d, sd::AnnullaEffettiDDT); });
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:10:0:/");
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
}

// Packed goods wait in the warehouse flagged as awaiting shipment, and the
// note takes them out of that same warehouse.
TEST_F(SalvataggioDDTTest, LaPackingEsceDalMagazzinoDiAttesaInCuiEEntrata) {
    // All other flags are cleared first, so SP1 is the one warehouse that can be chosen as
    // awaiting shipment.
    db().execScript("UPDATE magazzini SET magazzino_attesa_spedizione = false;"
                    "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_attesa_spedizione)"
                    "  VALUES ('SP1', 'Spedizioni', true);");
    RowSet testataPacking = packing::nuovaTestata(db());
    RowSet righePacking = packing::leggiRighe(db(), packing::NuovoId);
    testataPacking.setValue(0, "codice_soggetto", "C1");
    testataPacking.setValue(0, "precarico_causale", "VEN");
    righePacking.setValue(packing::aggiungiArticolo(db(), righePacking, "A"), "quantita_prelevata", 3);
    // The packing is saved through its own module and not inserted with SQL, because the movement
    // that brings the goods into SP1 is part of what is tested.
    const int id = packing::salva(db(), testataPacking, righePacking, true);
    riga("A", 3, {}, {}, id);
    RowSet t = testata(1);
    salva(t);
    EXPECT_EQ(movimenti(1), "SP1:-3:VEN");
    // The 3 pieces entered and left the same warehouse, so its balance is zero. Had the note taken
    // them from elsewhere, 3 would remain here.
    EXPECT_EQ(conta("SELECT sum(quantita_movimento)::int FROM movimenti_magazzino WHERE codice_magazzino = 'SP1'"), 0);
}

namespace {

// Another station's invoice naming the note: through its own line (the
// invoice window) or through the order rows the note fulfilled (the period run).
void fatturaIlDDT(Connection& c, int idDDT, bool perRigheOrdine) {
    // Nothing is committed here: the caller's transaction decides when the invoice becomes
    // visible. Number 77 is the one the refusal must quote.
    c.exec("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, codice_soggetto)"
           " VALUES (900, 77, 2031, 'C1')");
    if (perRigheOrdine)
        c.exec("UPDATE ordini_clienti_righe SET id_fattura_vendita = 900 WHERE id_ddt_uscita = :d", {{"d", idDDT}});
    else
        c.exec("INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, id_ddt_uscita, riga_ddt_uscita)"
               " VALUES (900, 1, :d, 1)",
               {{"d", idDDT}});
}

}  // namespace

// A note another station invoiced while this window held it unlocked is
// neither deleted nor saved again: both wait for the invoice's commit on the
// note's header and are refused naming the invoice; nothing is written.
TEST_F(SalvataggioDDTTest, DDTFatturatoNelFrattempoNonSiEliminaNeSiRiscrive) {
    // The note can be known as invoiced from an invoice line or from the order lines it fulfilled.
    // Both ways are run, as a check on one alone would miss the other.
    for (const bool perRigheOrdine : {false, true}) {
        SCOPED_TRACE(perRigheOrdine ? "righe d'ordine" : "righe di fattura");
        db().execScript("DELETE FROM fatture_vendita_righe; DELETE FROM fatture_vendita; DELETE FROM ordini_clienti;"
                        "DELETE FROM movimenti_magazzino; DELETE FROM ddt_uscita;");
        ordine(5, "R5", QDate(2031, 3, 1), {{"A", 5}, {"B", 5}, {"A", 10}});
        lavoro_->svuota();
        RowSet t = testata(1);
        riga("A", 4, 5, 3);
        salva(t);
        ricarica(1);
        ddt_uscita::SbloccaDDT(db(), 1, t.value(0, "versione"));
        // Taken after the unlock, so the comparison after each refused command covers just what
        // that command did.
        const QString ordinePrima = righeOrdine(5), movimentiPrima = movimenti(1), righePrima = righeDDT(1);
        struct Comando { const char* nome; std::function<void()> esegui; };
        for (const Comando& comando :
             {Comando{"elimina", [&] { ddt_uscita::TipoDDTUscita.elimina(db(), 1, t.value(0, "versione"), [&](const DocumentoBloccato& d) { ddt_uscita::EliminaDDT(d, sd::AnnullaEffettiDDT); }); }},
              Comando{"salva", [&] { salva(t); }}}) {
            SCOPED_TRACE(comando.nome);
            // Removes the invoice left by the command before, so that each command starts with a
            // note that is not invoiced.
            db().execScript("UPDATE ordini_clienti_righe SET id_fattura_vendita = NULL;"
                            "DELETE FROM fatture_vendita_righe; DELETE FROM fatture_vendita;");
            auto fattura = altraConnessione();
            // A third connection does the watching, since db() is stuck in the command and the
            // invoice's connection must keep its transaction open.
            auto osservatore = altraConnessione();
            UnitOfWork suaFattura(*fattura);
            // The invoice's save holds the note's header (invoice -> outgoing DDT).
            fattura->query("SELECT 1 FROM ddt_uscita WHERE id_ddt_uscita = 1 FOR UPDATE");
            fatturaIlDDT(*fattura, 1, perRigheOrdine);
            const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, suaFattura, comando.esegui);
            EXPECT_TRUE(esito.inAttesa);
            const QString errore = esito.messaggio();
            EXPECT_EQ(errore, "Impossibile annullare/modificare il DDT perchè già fatturato con la fattura N°77");
            // A refused command has to close its transaction as well, or it would go on holding
            // the locks and block the next statements.
            EXPECT_FALSE(db().inTransaction());
            EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 1);
            EXPECT_EQ(righeDDT(1), righePrima);
            EXPECT_EQ(righeOrdine(5), ordinePrima);
            EXPECT_EQ(movimenti(1), movimentiPrima);
        }
    }
}

// Two stations ship one order line of 9, each window having read "9 open".
// The second save waits on the order's header until the first commits, then
// is refused naming the line; the first one's fulfilment stays as it was.
TEST_F(SalvataggioDDTTest, UnaRigaEvasaNelFrattempoDaUnAltroDDTRifiutaIlSalvataggio) {
    struct Caso { int prima, seconda; const char* errore; const char* ordine; };
    // With 9 shipped first nothing is left, and the message names the note that took the line.
    // With 4 shipped first, 5 remain, so 9 is refused and the message gives the remaining
    // quantity.
    for (const Caso& caso :
         {Caso{9, 4,
               "Impossibile salvare il DDT: la riga 1 dell'ordine cliente N° 6 è stata evasa nel frattempo dal DDT N° "
               "203100001",
               "1:9:1:1/1"},
          Caso{4, 9,
               "Impossibile salvare il DDT: della riga 1 dell'ordine cliente N° 6 restano da evadere 5, il DDT ne "
               "spedisce 9:\r\nil DDT N° 203100001 ne ha evaso una parte nel frattempo",
               "1:5:0:/ 2:4:1:1/1"}}) {
        SCOPED_TRACE(caso.prima);
        db().execScript("DELETE FROM ordini_clienti; DELETE FROM movimenti_magazzino; DELETE FROM ddt_uscita;");
        ordine(6, "R6", QDate(2031, 3, 1), {{"A", 9}});
        auto altra = altraConnessione();
        auto osservatore = altraConnessione();
        RigheDDTInCorso lavoroAltro(*altra);
        lavoroAltro.crea();
        lavoroAltro.inserisci({{"codice_articolo", "A"}, {"quantita", caso.prima}, {"magazzino_provenienza", "MA"},
                               {"id_ordine_cliente", 6}, {"ordine_cliente_numero_riga", 1},
                               {"posizione_riga_aggiuntiva", 1}});
        lavoro_->svuota();
        // The order still shows 9 open to this window. The other save is not committed when the
        // checks in salva run, so only the reading under the order's lock can find the conflict.
        riga("A", caso.seconda, 6, 1);
        RowSet suaTestata = testata(1), nostra = testata(2);
        const bool scollegaSua = sd::Controlla(*altra, suaTestata);
        const DopoLAltraStazione esito = dopoLAltraStazione(
            db(), *osservatore,
            [&](const std::function<void()>& attendi) {
                // The other save reaches its writes and then calls attendi, so it still holds the
                // order's header while the second save is started.
                ddt_uscita::ApriSalvataggio(*altra, suaTestata, [&](const DocumentoBloccato& ddt) {
                    sd::Salva(ddt, suaTestata, scollegaSua);
                    attendi();
                    return QVariant();
                });
            },
            [&] { salva(nostra); });
        EXPECT_TRUE(esito.inAttesa);
        const QString errore = esito.messaggio();
        EXPECT_EQ(errore, caso.errore);
        EXPECT_EQ(righeOrdine(6), caso.ordine);
        EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 1);
        EXPECT_EQ(movimenti(2), "");
        // Only the first note's goods have moved, and nothing of the refused one.
        EXPECT_EQ(conta("SELECT -sum(quantita_movimento)::int FROM movimenti_magazzino"), caso.prima);
    }
}

// The planning confirms a line the note ships while the note is being saved:
// under the order's lock it splits the line of 4 into the planned 1 and an
// open rest of 3. The note, whose window read "4 open", waits on the order's
// header and then reads the line's family again: shipping 4 on the planned 1
// would raise it to 4 beside the rest of 3 (7 of 4), so it is refused naming
// the line and the rest, and nothing is written; what still fits the split
// line goes through.
TEST_F(SalvataggioDDTTest, UnaRigaDivisaNelFrattempoDallaPianificazioneNonSuperaLOrdinato) {
    struct Caso { int spedita; const char* errore; const char* ordine; };
    for (const Caso& caso :
         {Caso{4,
               "Impossibile salvare il DDT: della riga 1 dell'ordine cliente N° 6 restano da evadere 1, il DDT ne "
               "spedisce 4:\r\nla riga è stata divisa e il resto (3) è da evadere nella riga 2",
               "1:1:0:/ 2:3:0:/"},
          Caso{1, "", "1:1:1:1/1 2:3:0:/"}}) {
        SCOPED_TRACE(caso.spedita);
        db().execScript("DELETE FROM legami_pianificazione; DELETE FROM commesse; DELETE FROM ordini_clienti;"
                        "DELETE FROM movimenti_magazzino; DELETE FROM ddt_uscita;");
        ordine(6, "R6", QDate(2031, 3, 1), {{"A", 4}});
        lavoro_->svuota();
        riga("A", caso.spedita, 6, 1);
        RowSet t = testata(1);
        // The window's checks read the line before the planning's confirmation.
        const bool scollega = sd::Controlla(db(), t);
        auto pianificazione = altraConnessione();
        auto osservatore = altraConnessione();
        UnitOfWork conferma(*pianificazione);
        pianificazione->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 6 FOR UPDATE");
        pianificaRiga(*pianificazione, 6, 1, 1, "C61");
        const DopoLAltraStazione esito =
            dopoLAltraStazione(db(), *osservatore, conferma, [&] { sd::SalvaDDT(db(), t, scollega); });
        EXPECT_TRUE(esito.inAttesa);
        EXPECT_EQ(esito.messaggio(), caso.errore);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(righeOrdine(6), caso.ordine);
        // An empty error text marks the case that must succeed. One note and its movements are
        // then expected, and otherwise none.
        EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), QString(caso.errore).isEmpty() ? 1 : 0);
        EXPECT_EQ(conta("SELECT COALESCE(-sum(quantita_movimento), 0)::int FROM movimenti_magazzino"),
                  QString(caso.errore).isEmpty() ? caso.spedita : 0);
        EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione WHERE numero_riga = 1"), 1);
    }
}

// A note that ships all that is open of a line's family may still deliver
// more than was ordered: the last line it fulfils takes the excess.
TEST_F(SalvataggioDDTTest, UnEccessoSuTuttaLaFamigliaDellaRigaLaAumenta) {
    pianificaRiga(db(), 5, 3, 6, "C31");
    RowSet t = testata(1, "CLV");
    riga("A", 6, 5, 3);
    riga("A", 5, 5, 4);
    // The CLV note differs from the VEN order, so the answer that keeps the link is needed for the
    // lines to be fulfilled at all.
    risposte().push(2);
    salva(t);
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:6:1:1/1 4:5:1:1/2");
}

// The order a window's rows come from is deleted by another station while the
// note is being saved: the save waits on the order's header, then is refused
// naming the order; no order is generated in its place, nothing is written.
TEST_F(SalvataggioDDTTest, UnOrdineEliminatoNelFrattempoRifiutaIlDDT) {
    ordine(6, "R6", QDate(2031, 3, 1), {{"A", 9}});
    riga("A", 4, 6, 1);
    // The row without an order would normally make the save generate one. It is here to show that
    // the refusal comes for the whole note, with no order left behind.
    riga("B", 1);
    RowSet t = testata(1);
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork eliminazione(*altra);
    altra->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 6 FOR UPDATE");
    // The deletion is not committed yet, so the checks of the save still see the order. Its
    // absence shows only after the wait.
    altra->exec("DELETE FROM ordini_clienti_righe WHERE id_ordine_cliente = 6");
    altra->exec("DELETE FROM ordini_clienti WHERE id_ordine_cliente = 6");
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, eliminazione, [&] { salva(t); });
    EXPECT_TRUE(esito.inAttesa);
    const QString errore = esito.messaggio();
    EXPECT_EQ(errore, "Impossibile salvare il DDT: l'ordine cliente N° 6 è stato eliminato da un altro utente");
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM ordini_clienti WHERE generato_da_ddt"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino"), 0);
    // The working row keeps its order number after the refusal, so it is not turned silently into
    // a row without an order.
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_ordine_cliente = 6"), 1);
}

// A note's save merges the open pieces of its own orders' lines only, and
// never a line a planning link names with its unplanned rest; the delete
// does the same.
TEST_F(SalvataggioDDTTest, LaCompattazioneToccaSoloGliOrdiniDelDDTEMaiUnaRigaPianificata) {
    // Order 5 line 3 was split by the planning: 3 (6, planned) and 4 (4, the
    // rest); order 7 has two open pieces of one line.
    pianificaRiga(db(), 5, 3, 6, "C31");
    // These two pieces could be merged, being of the same article and rif_riga. They must stay
    // apart because the note has nothing to do with order 7.
    ordine(7, "R7", QDate(2031, 3, 1), {{"A", 2}, {"A", 3}});
    db().exec("UPDATE ordini_clienti_righe SET rif_riga = 1 WHERE id_ordine_cliente = 7");
    RowSet t = testata(1);
    riga("B", 5, 5, 2);
    salva(t);
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:1:1/1 3:6:0:/ 4:4:0:/");
    EXPECT_EQ(righeOrdine(7), "1:2:0:/ 2:3:0:/");

    // The rest shipped and the note deleted: it comes back beside the planned
    // line, not into it; order 7 still untouched.
    lavoro_->svuota();
    RowSet t2 = testata(2);
    riga("A", 3, 5, 4);
    salva(t2);
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:1:1/1 3:6:0:/ 4:1:0:/ 5:3:1:2/1");
    ddt_uscita::TipoDDTUscita.elimina(db(), 2, t2.value(0, "versione"), [&](const DocumentoBloccato& d) { ddt_uscita::EliminaDDT(d, sd::AnnullaEffettiDDT); });
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:1:1/1 3:6:0:/ 4:4:0:/");
    EXPECT_EQ(righeOrdine(7), "1:2:0:/ 2:3:0:/");
}

// The server function by itself: only the orders named, under their lock,
// each merged line reported with the line it went into.
TEST_F(SalvataggioDDTTest, CompattaRigheOrdiniDegliOrdiniIndicati) {
    ordine(7, "R7", QDate(2031, 3, 1), {{"A", 2}, {"A", 3}, {"A", 4}});
    // Order 5 is made just as mergeable as order 7, with one article and one rif_riga throughout.
    // If it stays unchanged, that is because it was not named in the call.
    db().execScript("UPDATE ordini_clienti_righe SET rif_riga = 1 WHERE id_ordine_cliente IN (5, 7);"
                    "UPDATE ordini_clienti_righe SET codice_articolo = 'A' WHERE id_ordine_cliente = 5;");
    const RowSet unite = db().query("SELECT id_ordine_cliente, numero_riga, unita_in FROM"
                                    " compatta_righe_ordini(ARRAY[7]) ORDER BY numero_riga");
    ASSERT_EQ(unite.rowCount(), 2);
    EXPECT_EQ(unite.at(0, "numero_riga").asInteger(), 2);
    EXPECT_EQ(unite.at(1, "numero_riga").asInteger(), 3);
    EXPECT_EQ(unite.at(1, "unita_in").asInteger(), 1);
    EXPECT_EQ(righeOrdine(7), "1:9:0:/");
    EXPECT_EQ(righeOrdine(5), "1:5:0:/ 2:5:0:/ 3:10:0:/");
    // Another station holding order 7 keeps the compaction of order 7 waiting.
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork suo(*altra);
    altra->query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = 7 FOR UPDATE");
    const DopoLAltraStazione esito = dopoLAltraStazione(
        db(), *osservatore, suo, [&] { db().query("SELECT count(*) FROM compatta_righe_ordini(ARRAY[5, 7])"); });
    // Order 5 is free, but the call also names order 7, so it waits there as a whole.
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_FALSE(esito.errore);
    EXPECT_EQ(righeOrdine(5), "1:20:0:/");
}
