#include "db/Errors.h"
#include "sales/fattibilita/Fattibilita.h"
#include "support/DbTest.h"
#include <functional>
#include <gtest/gtest.h>

namespace fattibilita {

namespace {

// Customer C1, operators 1 (Rossi Mario) and 2 (Bianchi Anna); offer 100 in
// revisions 0, 1 and 2 with rows 1 and 2 each, offer 200 with row 2.
class FattibilitaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('C1', 'Alfa Srl', true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (1, 'Rossi', 'Mario'),"
            "  (2, 'Bianchi', 'Anna');"
            "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto) VALUES (100, 0, 'C1'),"
            "  (100, 1, 'C1'), (100, 2, 'C1'), (200, 0, 'C1');"
            "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, descrizione_riga)"
            "  SELECT o.id_offerta, o.revisione_offerta, r, 'Riga' FROM offerte_clienti o, generate_series(1, 2) r"
            "  WHERE o.id_offerta = 100 UNION ALL SELECT 200, 0, 2, 'Riga';");
    }

    // A complete request, not stored; from row 2 of offer 100 revision 1 when `daOfferta`.
    RowSet richiesta(bool daOfferta, const QString& verdetto = QString()) {
        RowSet p = Nuova(db());
        if (daOfferta) CollegaRigaOfferta(p, 100, 1, 2);
        p.setValue(0, "nome_prodotto", "A1 - Staffa");
        p.setValue(0, "codice_soggetto", "C1");
        p.setValue(0, "utente_richiesta", 1);
        p.setValue(0, "utente_parere_tecnico", 2);
        p.setValue(0, "fattibilita", verdetto.isEmpty() ? QVariant() : QVariant(verdetto));
        return p;
    }
    // fattibile of the offer rows as "offer/revision/row:0|1", in key order.
    QString fattibili() {
        return db().scalar<QString>(
            "SELECT string_agg(id_offerta || '/' || revisione_offerta || '/' || numero_riga || ':'"
            " || fattibile::int, ' ' ORDER BY id_offerta, revisione_offerta, numero_riga) FROM offerte_clienti_righe");
    }
    void impostaFattibili(bool valore) {
        db().exec("UPDATE offerte_clienti_righe SET fattibile = :v", {{"v", valore}});
    }
    int richieste() { return db().scalar<int>("SELECT count(*) FROM qualita_fattibilita_progetto"); }
    static QString errore(const std::function<void()>& f) {
        try {
            f();
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return {};
    }
};

// Row 2 of offer 100 in every revision takes the verdict; row 1 and offer 200 keep theirs.
TEST_F(FattibilitaTest, IlVerdettoVaSullaRigaInOgniRevisione) {
    struct Caso {
        const char* verdetto;
        bool fattibile;
    };
    const Caso casi[] = {{"BUONA", true}, {"SCARSA", true}, {"ELEVATA", true}, {"NO", false}, {"", false}};
    for (const Caso& c : casi) {
        impostaFattibili(!c.fattibile);
        RowSet p = richiesta(true, c.verdetto);
        Salva(db(), p);
        const QString prima = c.fattibile ? "0" : "1", dopo = c.fattibile ? "1" : "0";
        EXPECT_EQ(fattibili(), QString("100/0/1:%1 100/0/2:%2 100/1/1:%1 100/1/2:%2 100/2/1:%1 100/2/2:%2 200/0/2:%1")
                                   .arg(prima, dopo))
            << c.verdetto;
    }
    EXPECT_EQ(richieste(), 5);
}

// Saving again with another verdict pushes the new one; deleting makes the rows not feasible.
TEST_F(FattibilitaTest, ModificaEdEliminazioneAggiornanoLaRiga) {
    RowSet p = richiesta(true, "BUONA");
    const int id = Salva(db(), p);
    EXPECT_EQ(fattibili(), "100/0/1:0 100/0/2:1 100/1/1:0 100/1/2:1 100/2/1:0 100/2/2:1 200/0/2:0");
    p.setValue(0, "fattibilita", "NO");
    EXPECT_EQ(Salva(db(), p), id);
    EXPECT_EQ(fattibili(), "100/0/1:0 100/0/2:0 100/1/1:0 100/1/2:0 100/2/1:0 100/2/2:0 200/0/2:0");
    p.setValue(0, "fattibilita", "ELEVATA");
    Salva(db(), p);
    Elimina(db(), id, p.value(0, "versione"));
    EXPECT_EQ(richieste(), 0);
    EXPECT_EQ(fattibili(), "100/0/1:0 100/0/2:0 100/1/1:0 100/1/2:0 100/2/1:0 100/2/2:0 200/0/2:0");
}

// A request entered here ("Proviene da Offerta" unticked, link 0) touches no
// offer row on save or delete, not even a row 0 of an offer 0.
TEST_F(FattibilitaTest, RichiestaAutonomaNonToccaLeOfferte) {
    db().execScript("INSERT INTO offerte_clienti (id_offerta, revisione_offerta) VALUES (0, 0);"
                    "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, fattibile)"
                    "  VALUES (0, 0, 0, true);");
    impostaFattibili(true);
    RowSet p = richiesta(false, "NO");
    const int id = Salva(db(), p);
    EXPECT_EQ(db().scalar<bool>("SELECT bool_and(fattibile) FROM offerte_clienti_righe"), true);
    Elimina(db(), id, p.value(0, "versione"));
    EXPECT_EQ(db().scalar<bool>("SELECT bool_and(fattibile) FROM offerte_clienti_righe"), true);
    EXPECT_EQ(richieste(), 0);
}

// The three required fields, in order, before anything is written or numbered.
TEST_F(FattibilitaTest, CampiObbligatori) {
    struct Caso {
        const char* colonna;
        QString atteso;
    };
    const Caso casi[] = {{"codice_soggetto", ErroreCommittente},
                         {"utente_richiesta", ErroreAutoreRichiesta},
                         {"utente_parere_tecnico", ErroreAutoreParere}};
    for (const Caso& c : casi) {
        RowSet p = richiesta(true, "BUONA");
        p.setValue(0, c.colonna, QVariant());
        EXPECT_EQ(errore([&] { Salva(db(), p); }), c.atteso) << c.colonna;
        EXPECT_TRUE(p.at(0, "id_progetto").isNull()) << c.colonna;
    }
    EXPECT_EQ(ErroreAutoreParere, "Attenzione! Inserire l'Autore del parere tencico");
    EXPECT_EQ(richieste(), 0);
    EXPECT_EQ(fattibili(), "100/0/1:0 100/0/2:0 100/1/1:0 100/1/2:0 100/2/1:0 100/2/2:0 200/0/2:0");
}

// A push that fails leaves neither the request nor any offer row changed; the
// request keeps the number it drew from the counter and takes it at the next attempt.
TEST_F(FattibilitaTest, ErroreNellAggiornamentoAnnullaTutto) {
    db().exec("SELECT setval('id_progetto_seq', 40)");
    db().exec("ALTER TABLE offerte_clienti_righe ADD CONSTRAINT ck_prova"
              " CHECK (NOT fattibile OR revisione_offerta <> 2) NOT VALID");
    RowSet p = richiesta(true, "BUONA");
    EXPECT_FALSE(errore([&] { Salva(db(), p); }).isEmpty());
    EXPECT_EQ(p.at(0, "id_progetto").asInteger(), 41);
    EXPECT_EQ(richieste(), 0);
    EXPECT_EQ(fattibili(), "100/0/1:0 100/0/2:0 100/1/1:0 100/1/2:0 100/2/1:0 100/2/2:0 200/0/2:0");

    db().exec("ALTER TABLE offerte_clienti_righe DROP CONSTRAINT ck_prova");
    EXPECT_EQ(Salva(db(), p), 41);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM qualita_fattibilita_progetto WHERE id_progetto = 41"), 1);

    // A stored request failing the same way keeps its stored verdict.
    db().exec("ALTER TABLE offerte_clienti_righe ADD CONSTRAINT ck_prova"
              " CHECK (fattibile OR revisione_offerta <> 2) NOT VALID");
    p.setValue(0, "fattibilita", "NO");
    EXPECT_FALSE(errore([&] { Salva(db(), p); }).isEmpty());
    EXPECT_EQ(db().scalar<QString>("SELECT fattibilita FROM qualita_fattibilita_progetto WHERE id_progetto = 41"),
              "BUONA");
    EXPECT_EQ(fattibili(), "100/0/1:0 100/0/2:1 100/1/1:0 100/1/2:1 100/2/1:0 100/2/2:1 200/0/2:0");
}

// Saved or deleted elsewhere since it was read: refused, nothing changed.
TEST_F(FattibilitaTest, VersioneSuperataRifiutata) {
    RowSet p = richiesta(true, "BUONA");
    const int id = Salva(db(), p);
    const QVariant letta = p.value(0, "versione");
    RowSet altra = Leggi(db(), id);
    altra.setValue(0, "fattibilita", "ELEVATA");
    Salva(db(), altra);
    p.setValue(0, "fattibilita", "NO");
    EXPECT_EQ(errore([&] { Salva(db(), p); }), ERecordModificato().messaggio());
    EXPECT_EQ(errore([&] { Elimina(db(), id, letta); }), ERecordModificato().messaggio());
    EXPECT_EQ(db().scalar<QString>("SELECT fattibilita FROM qualita_fattibilita_progetto"), "ELEVATA");
    EXPECT_EQ(fattibili(), "100/0/1:0 100/0/2:1 100/1/1:0 100/1/2:1 100/2/1:0 100/2/2:1 200/0/2:0");
}

TEST_F(FattibilitaTest, DatiStampaConOperatoriECommittente) {
    RowSet p = richiesta(false, "BUONA");
    const RowSet s = DatiStampa(db(), Salva(db(), p));
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.at(0, "C_UR").asString() + " " + s.at(0, "N_UR").asString(), "Rossi Mario");
    EXPECT_EQ(s.at(0, "C_UP").asString() + " " + s.at(0, "N_UP").asString(), "Bianchi Anna");
    EXPECT_EQ(s.at(0, "nome_soggetto").asString(), "Alfa Srl");
}

}  // namespace

}  // namespace fattibilita
