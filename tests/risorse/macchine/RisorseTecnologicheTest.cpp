/*
 * Tests the machine data functions directly on a database, without a window. A DatiRisorsa is
 * filled by nuova or carica, changed in memory through its row sets and the helper functions, and
 * written by the object that salvataggio returns; the tests then query the tables to see what was
 * stored. Rows that other machines share, such as a class, lot or tool, are seeded for M1 and M2
 * alike where a test must show that a change to one leaves the other alone.
 */
#include "db/Errors.h"
#include "risorse/macchine/RisorseTecnologiche.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace rt = risorseTecnologiche;

namespace {

// Classes "A'B" (machines M1, M2; activities AT1, AT2) and C2 (activity AT3);
// area A1 with reference warehouse WP; article ART with lot 1 in WP and lot 2
// in MG; tools T1, T2.
class RisorseTecnologicheTest : public DbTest {
protected:
    // Stock is the sum of the movements. In WP lot 1 has 10 - 3 = 7 and lot 3 has 4 - 4 = 0, while
    // lot 2 has its 5 in MG, so the three lots cover the in-stock, used-up and wrong-warehouse
    // cases. M1 and M2 share class A'B on purpose, to reveal a deletion that is not limited to one
    // machine.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('WP', 'Reparto'), ('MG', 'Centrale');"
            "INSERT INTO aree (codice_area, nome_area, magazzino_di_riferimento) VALUES ('A1', 'Reparto uno', 'WP');"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica,"
            "  codice_area) VALUES ('M1', 'Tornio', 'A1'), ('M2', 'Fresa', 'A1');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa) VALUES"
            "  ('A''B', 'Torni'), ('C2', 'Presse');"
            "INSERT INTO risorse_tecnologiche_x_classi VALUES ('M1', 'A''B'), ('M2', 'A''B');"
            "INSERT INTO attivita (codice_attivita, nome_attivita) VALUES"
            "  ('AT1', 'Tornitura'), ('AT2', 'Sfacciatura'), ('AT3', 'Stampaggio');"
            "INSERT INTO attivita_x_classi_risorse_tecnologiche VALUES ('AT1', 'A''B'), ('AT2', 'A''B'), ('AT3', 'C2');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('ART', 'Barra tonda');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto) VALUES"
            "  (1, 'ART', 10), (2, 'ART', 5), (3, 'ART', 4);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
            "  id_lotto_materiale) VALUES ('ART', 'WP', 10, 1), ('ART', 'WP', -3, 1), ('ART', 'MG', 5, 2),"
            "  ('ART', 'WP', 4, 3), ('ART', 'WP', -4, 3);"
            "INSERT INTO attrezzature (codice_attrezzatura, descrizione_attrezzatura) VALUES"
            "  ('T1', 'Mandrino'), ('T2', 'Contropunta');");
    }

    // The query must use the placeholder :c, which is bound to the code.
    int conta(TestoSql sql, const QString& codice) { return db().scalar<int>(sql, {{"c", codice}}); }
    // Collects a column as text in row order, so comparing the result with a list checks the
    // sorting as well as the contents.
    QStringList colonna(const RowSet& rs, const QString& campo) {
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) l << rs.at(i, campo).asString();
        return l;
    }
    // A definition of M1 every 2 days, with an intervention `giorni` days ago (none when negative).
    void manutenzione(int id, int giorni) {
        // The id is given explicitly and the counter is not moved, so a test that goes on to draw
        // new numbers sets the counter itself.
        db().exec("INSERT INTO manutenzioni_x_risorsa_lite (id_attivita_manutenzioni_x_risorsa_lite,"
                  " codice_risorsa_tecnologica, descrizione_attivita, periodicita, unita_misura_periodicita)"
                  " VALUES (:id, 'M1', 'Ingrassaggio', 2, 'GIO')",
                  {{"id", id}});
        if (giorni >= 0)
            db().exec("INSERT INTO interventi_x_manutenzioni_x_risorsa_lite (id_attivita_manutenzioni_x_risorsa_lite,"
                      " data_esecuzione_attivita) VALUES (:id, now() - make_interval(days => :giorni))",
                      {{"id", id}, {"giorni", giorni}});
    }
};

// Saves a new machine with little more than code and description, to check the starting values
// that nuova supplies and the code that salva returns.
TEST_F(RisorseTecnologicheTest, NuovaRisorsaConValoriIniziali) {
    DatiRisorsa d;
    rt::nuova(db(), d);
    d.risorsa.setValue(0, "codice_risorsa_tecnologica", "M9");
    d.risorsa.setValue(0, "descrizione_risorsa_tecnologica", "Pressa");
    // An empty group has to be stored as NULL, so that a cleared field means no group instead of a
    // reference to a group with an empty code.
    d.risorsa.setValue(0, "codice_gruppo_risorse_tecnologiche", "");
    EXPECT_EQ(rt::salvataggio(d).salva(db()).toString(), "M9");
    const RowSet r = db().query(
        "SELECT risorsa_attiva, tempo_battuta, tempo_preparazione_risorsa, tempo_limite_avvio_sospensione,"
        " lavorazione_tempo_pezzi, flag_macchina, codice_gruppo_risorse_tecnologiche IS NULL AS senza_gruppo"
        " FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M9'");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_TRUE(r.at(0, "risorsa_attiva").asBoolean());
    for (const char* tempo : {"tempo_battuta", "tempo_preparazione_risorsa", "tempo_limite_avvio_sospensione"})
        EXPECT_EQ(r.at(0, tempo).asDecimal(), Decimal(0)) << tempo;
    EXPECT_EQ(r.at(0, "lavorazione_tempo_pezzi").asString(), "T");
    EXPECT_FALSE(r.at(0, "flag_macchina").asBoolean());
    EXPECT_TRUE(r.at(0, "senza_gruppo").asBoolean());
}

// Each case leaves out one required value; the second shows that a code made of a blank counts as
// missing. The save must stop with the matching validation message.
TEST_F(RisorseTecnologicheTest, CodiceEDescrizioneObbligatori) {
    struct Caso {
        const char* codice;
        const char* descrizione;
        QString messaggio;
    };
    for (const Caso& c : {Caso{"", "Pressa", rt::MessaggioCodiceMancante},
                          Caso{" ", "Pressa", rt::MessaggioCodiceMancante},
                          Caso{"M9", "", rt::MessaggioDescrizioneMancante}}) {
        DatiRisorsa d;
        rt::nuova(db(), d);
        d.risorsa.setValue(0, "codice_risorsa_tecnologica", c.codice);
        d.risorsa.setValue(0, "descrizione_risorsa_tecnologica", c.descrizione);
        // Gives the record a pending detail row, so the test can also see that a rejected save
        // does not discard it.
        rt::aggiungiClasse(d, "C2", "Presse");
        try {
            rt::salvataggio(d).salva(db());
            // Reached when salva does not throw; without this line a missing validation would let
            // the test pass unnoticed.
            ADD_FAILURE() << "salvata: '" << c.codice << "'";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio) << c.codice;
        }
        EXPECT_EQ(d.classi.rowCount(), 1);
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_tecnologiche WHERE codice_risorsa_tecnologica = 'M9'"),
              0);
}

// The apostrophe in A'B would break a statement built by plain concatenation, so loading M1's
// activities also tests how class codes reach the query.
TEST_F(RisorseTecnologicheTest, AttivitaDelleClassiConApice) {
    DatiRisorsa d;
    rt::carica(db(), d, "M1");
    EXPECT_EQ(rt::codiciClassi(d), QStringList{"A'B"});
    EXPECT_EQ(colonna(d.attivita, "codice_attivita"), (QStringList{"AT1", "AT2"}));
    // Without classes: nothing; a dropped class counts before it is saved.
    EXPECT_EQ(rt::leggiAttivita(db(), {}).rowCount(), 0);
    // The first call adds the class and the second, finding its code already there, returns false
    // without adding a row. Neither is given a connection, so ricaricaAttivita has to follow
    // before d.attivita shows AT3.
    ASSERT_TRUE(rt::aggiungiClasse(d, "C2", "Presse"));
    EXPECT_FALSE(rt::aggiungiClasse(d, "C2", "Presse"));
    rt::ricaricaAttivita(db(), d);
    EXPECT_EQ(colonna(d.attivita, "codice_attivita"), (QStringList{"AT1", "AT2", "AT3"}));
}

// M1 and M2 are both linked to A'B. Deleting M1's row must remove the link by machine and class
// together; matching on the class alone would bring M2's count to 0 as well.
TEST_F(RisorseTecnologicheTest, TogliereUnaClasseLasciaLeAltreRisorse) {
    DatiRisorsa d;
    rt::carica(db(), d, "M1");
    d.classi.deleteRow(0);
    rt::salvataggio(d).salva(db());
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche_x_classi WHERE codice_risorsa_tecnologica = :c", "M1"),
              0);
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche_x_classi WHERE codice_risorsa_tecnologica = :c", "M2"),
              1);
}

// The reference warehouse is reached through the machine's area: M1 is in A1, whose warehouse is
// WP. That value then limits both the article list and the lot list.
TEST_F(RisorseTecnologicheTest, ListeDiAllestimentoDelMagazzinoDiRiferimento) {
    const QVariant wp = rt::magazzinoDiRiferimento(db(), "M1");
    EXPECT_EQ(Campo(wp).asString(), "WP");
    const RowSet articoli = rt::leggiArticoliWp(db(), wp);
    ASSERT_EQ(articoli.rowCount(), 1);
    // The article's total in WP is 10 - 3 + 4 - 4 = 7; the 5 pieces in MG are left out.
    EXPECT_EQ(articoli.at(0, "quantita").asDecimal(), Decimal(7));
    // Lot 2 lies in MG, lot 3 is used up: only lot 1, with its stock in WP.
    const RowSet lotti = rt::leggiLottiWp(db(), "ART", wp);
    EXPECT_EQ(colonna(lotti, "id_lotto_materiale"), QStringList{"1"});
    EXPECT_EQ(lotti.at(0, "quantita").asDecimal(), Decimal(7));
    // An unknown machine gives a null warehouse instead of an exception.
    EXPECT_TRUE(Campo(rt::magazzinoDiRiferimento(db(), "NESSUNA")).isNull());
}

// Both machines start with lot 1 and tool T1. One save then removes them from M1 and adds others,
// so inserts and deletions are tested together while M2 must keep its rows.
TEST_F(RisorseTecnologicheTest, LottiEAttrezzatureSiTolgonoSoloDaQuellaRisorsa) {
    db().execScript("INSERT INTO lotti_in_corso_x_risorsa VALUES ('M1', 1), ('M2', 1);"
                    "INSERT INTO attrezzature_in_corso_x_risorsa VALUES ('M1', 'T1'), ('M2', 'T1');");
    DatiRisorsa d;
    rt::carica(db(), d, "M1");
    // Duplicates are recognised by tool code and by lot id against the rows already loaded, and
    // the functions report them by returning false.
    EXPECT_FALSE(rt::aggiungiAttrezzatura(d, "T1", "Mandrino"));
    EXPECT_FALSE(rt::aggiungiLotto(d, 1, 7, "ART", "Barra tonda"));
    ASSERT_TRUE(rt::aggiungiAttrezzatura(d, "T2", "Contropunta"));
    // Lot 3 has no stock left in WP and is still accepted: the quantity is the one passed by the
    // caller, and is not checked here against the movements.
    ASSERT_TRUE(rt::aggiungiLotto(d, 3, 4, "ART", "Barra tonda"));
    // The loaded rows come before the ones just added, so index 0 is still lot 1 and, in the next
    // line, T1.
    d.lotti.deleteRow(0);          // lot 1
    d.attrezzature.deleteRow(0);   // T1
    rt::salvataggio(d).salva(db());
    // The ids are joined in sorted order into one string, so a single comparison detects a missing
    // row as well as an extra one.
    const TestoSql lotti = "SELECT string_agg(id_lotto_materiale::text, ',' ORDER BY id_lotto_materiale)"
                          " FROM lotti_in_corso_x_risorsa WHERE codice_risorsa_tecnologica = :c";
    EXPECT_EQ(db().scalar<QString>(lotti, {{"c", "M1"}}), "3");
    EXPECT_EQ(db().scalar<QString>(lotti, {{"c", "M2"}}), "1");
    const TestoSql attrezzi = "SELECT string_agg(codice_attrezzatura, ',' ORDER BY codice_attrezzatura)"
                             " FROM attrezzature_in_corso_x_risorsa WHERE codice_risorsa_tecnologica = :c";
    EXPECT_EQ(db().scalar<QString>(attrezzi, {{"c", "M1"}}), "T2");
    EXPECT_EQ(db().scalar<QString>(attrezzi, {{"c", "M2"}}), "T1");
}

// The period is 2 days in the three definitions. Done 3 days ago is overdue, done 1 day ago is
// not, and one never done has a null due date and so does not count as overdue.
TEST_F(RisorseTecnologicheTest, ManutenzioneScaduta) {
    manutenzione(1, 3);
    manutenzione(2, 1);
    manutenzione(3, -1);
    DatiRisorsa d;
    rt::carica(db(), d, "M1");
    ASSERT_EQ(d.manutenzioni.rowCount(), 3);
    EXPECT_TRUE(rt::scaduta(d, 0));
    EXPECT_FALSE(rt::scaduta(d, 1));
    EXPECT_FALSE(rt::scaduta(d, 2));
    EXPECT_TRUE(d.manutenzioni.value(2, "da_fare").isNull());
}

// Follows definition ids through renaming, numbering, saving and deletion, since interventions are
// tied to their definition by that id.
TEST_F(RisorseTecnologicheTest, DefinizioniNumerateEInterventi) {
    manutenzione(1, 3);
    // The helper inserts id 1 by hand without moving the counter. Setting it to 40 makes the next
    // number recognisable: the new definition must get 41.
    db().exec("UPDATE contatori SET ultimo = 40 WHERE nome = 'id_attivita_manutenzioni_x_risorsa_lite'");
    DatiRisorsa d;
    rt::carica(db(), d, "M1");
    // Renaming a stored definition keeps its id and interventions.
    d.manutenzioni.setValue(0, "descrizione_attivita", "Lubrificazione");
    const int nuova = rt::aggiungiManutenzione(d);
    d.manutenzioni.setValue(nuova, "descrizione_attivita", "Taratura");
    d.manutenzioni.setValue(nuova, "periodicita", 1);
    d.manutenzioni.setValue(nuova, "unita_misura_periodicita", "MES");
    // The intervention posts its definition, which takes the next number.
    const QDateTime quando(QDate(2026, 3, 2), QTime(10, 30));
    // The result is the row index among the new definition's own interventions, hence 0 for the
    // first, although definition 1 already has one. The id is present before the save because the
    // intervention needs it as its key.
    ASSERT_EQ(rt::aggiungiIntervento(db(), d, nuova, quando), 0);
    EXPECT_EQ(d.manutenzioni.at(nuova, "id_attivita_manutenzioni_x_risorsa_lite").asInteger(), 41);
    rt::salvataggio(d).salva(db());
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_attivita FROM manutenzioni_x_risorsa_lite"
                                   " WHERE id_attivita_manutenzioni_x_risorsa_lite = 1"),
              "Lubrificazione");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM interventi_x_manutenzioni_x_risorsa_lite"
                               " WHERE id_attivita_manutenzioni_x_risorsa_lite = 1"),
              1);
    // The join shows that definition and intervention were stored under the same number, with the
    // machine's code filled in by the code under test and the date unchanged.
    const RowSet salvato = db().query("SELECT codice_risorsa_tecnologica, data_esecuzione_attivita"
                                      " FROM manutenzioni_x_risorsa_lite"
                                      " JOIN interventi_x_manutenzioni_x_risorsa_lite"
                                      " USING (id_attivita_manutenzioni_x_risorsa_lite)"
                                      " WHERE id_attivita_manutenzioni_x_risorsa_lite = 41");
    ASSERT_EQ(salvato.rowCount(), 1);
    EXPECT_EQ(salvato.at(0, "codice_risorsa_tecnologica").asString(), "M1");
    EXPECT_EQ(salvato.at(0, "data_esecuzione_attivita").asDateTime(), quando);

    // A definition deleted takes its interventions with it.
    rt::carica(db(), d, "M1");
    // Reloading puts the stored definition 1 back at row 0. Its interventions are obtained before
    // the deletion, so the case tested is one where they are already in memory.
    ASSERT_NE(rt::interventiDi(db(), d, 0), nullptr);
    rt::eliminaManutenzione(d, 0);
    rt::salvataggio(d).salva(db());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM interventi_x_manutenzioni_x_risorsa_lite"
                               " WHERE id_attivita_manutenzioni_x_risorsa_lite = 1"),
              0);
}

// Makes a save fail on the class link while a new definition is waiting for its number, then
// repeats it. Unlike the previous test there is no intervention, so the number is drawn during the
// save itself.
TEST_F(RisorseTecnologicheTest, SalvataggioFallitoRestituisceINumeri) {
    DatiRisorsa d;
    rt::carica(db(), d, "M1");
    const int nuova = rt::aggiungiManutenzione(d);
    d.manutenzioni.setValue(nuova, "descrizione_attivita", "Pulizia");
    d.manutenzioni.setValue(nuova, "unita_misura_periodicita", "GIO");
    ASSERT_TRUE(rt::aggiungiClasse(d, "C2", "Presse"));
    // The constraint rejects C2 alone. The A'B links already stored satisfy it, so adding it to
    // the filled table succeeds.
    db().exec(
        "ALTER TABLE risorse_tecnologiche_x_classi ADD CONSTRAINT ck_prova CHECK (codice_classe_risorsa <> 'C2')");
    auto s = rt::salvataggio(d);
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM manutenzioni_x_risorsa_lite"), 0);
    // The number drawn in the failed save is given back, and the rows stay pending.
    EXPECT_TRUE(d.manutenzioni.value(nuova, "id_attivita_manutenzioni_x_risorsa_lite").isNull());
    EXPECT_TRUE(d.manutenzioni.hasPendingUpdates());
    EXPECT_EQ(d.classi.rowCount(), 2);
    db().exec("ALTER TABLE risorse_tecnologiche_x_classi DROP CONSTRAINT ck_prova");
    // The same save object is used again once the constraint is gone. This works because the
    // failed attempt left the rows pending and the id null, so a number is drawn afresh and the
    // definition is inserted once.
    s.salva(db());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM manutenzioni_x_risorsa_lite"), 1);
}

// Changes the machine's code in the same save that deletes, adds and updates its details. The
// writes must agree on which code is in force at each step: a tool deletion that looked for M1
// after the rename, for instance, would find nothing and leave the row under M1B.
TEST_F(RisorseTecnologicheTest, RicodificaConLegamiNelloStessoSalvataggio) {
    db().execScript("INSERT INTO attrezzature_in_corso_x_risorsa VALUES ('M1', 'T1');");
    manutenzione(1, 3);
    DatiRisorsa d;
    rt::carica(db(), d, "M1");
    d.risorsa.setValue(0, "codice_risorsa_tecnologica", "M1B");
    d.attrezzature.deleteRow(0);
    ASSERT_TRUE(rt::aggiungiClasse(d, "C2", "Presse"));
    d.manutenzioni.setValue(0, "periodicita", 3);
    rt::salvataggio(d).salva(db());
    // The 2 are the stored A'B link, which has to follow the rename, and the new C2 link, which
    // has to be written with the new code.
    EXPECT_EQ(conta("SELECT count(*) FROM risorse_tecnologiche_x_classi WHERE codice_risorsa_tecnologica = :c", "M1B"),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM attrezzature_in_corso_x_risorsa WHERE codice_risorsa_tecnologica = :c",
                    "M1B"),
              0);
    EXPECT_EQ(conta("SELECT count(*) FROM manutenzioni_x_risorsa_lite WHERE codice_risorsa_tecnologica = :c", "M1B"),
              1);
}

// The choice for all machines yields the always-true condition 0=0, so a query can include the
// text without treating that choice separately. The row style depends on the active flag, and the
// barcode puts "RT" before the code.
TEST_F(RisorseTecnologicheTest, StatoRisorsaECodiceABarre) {
    EXPECT_EQ(rt::condizioneStato("TUTTE LE RISORSE").testo(), "0=0");
    EXPECT_EQ(rt::condizioneStato("RISORSE ATTIVE").testo(), "risorsa_attiva = TRUE");
    EXPECT_EQ(rt::condizioneStato("RISORSE NON ATTIVE").testo(), "risorsa_attiva = FALSE");
    EXPECT_EQ(rt::stileRiga(false), "cxStyleRigaDisabilitata");
    EXPECT_EQ(rt::stileRiga(true), "cxStyleRigaStandard");
    EXPECT_EQ(rt::codiceABarre("M1"), "RTM1");
}

}  // namespace
