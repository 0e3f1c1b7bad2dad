/*
 * Checks the company tables page at two levels against a real database. The lower tests take a
 * table's description, load its rows through the description's own query, edit the RowSet and
 * write it back inside a UnitOfWork, then compare what the database holds. The frame tests drive
 * the page itself: a table is chosen, rows are added or deleted in memory, and a save writes the
 * profile links and the tables together. Refusals are checked both as exceptions and as the
 * dialogs recorded in risposte(), which is shared state and has to be cleared before dialogs are
 * counted.
 */
#include "core/Dialoghi.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "masterdata/azienda/TFrameTabelleAzienda.h"
#include "masterdata/azienda/TabelleAzienda.h"
#include "support/DbTest.h"
#include <QAction>
#include <QTest>
#include <QTreeView>
#include "core/grid/TFrameNavBarGriglia.h"
#include <gtest/gtest.h>

namespace tabelle_azienda_test {

using namespace tabelle_azienda;

// A value of the column's server type for a row the test writes.
QVariant valoreDiProva(unsigned oid, bool chiave) {
    // The result has to fit the column type: 16 gets a bool, 1082 a date, the integer types 901
    // for a key and 7 otherwise.
    switch (oid) {
    case 16: return true;
    case 20: case 21: case 23: return chiave ? 901 : 7;
    case 1700: return 5;
    case 1082: return QDate(2024, 5, 17);
    // A key of any other type becomes 'ZZ1', the code the schema test also gives the parent rows
    // it inserts; a column that is not a key stays null.
    default: return chiave ? QVariant("ZZ1") : QVariant();
    }
}

// The first editable column that is not a key nor chosen from a list: what
// the test changes.
const ColonnaTabella* colonnaDaCambiare(const TabellaAzienda& t) {
    // The pointer goes into t.colonne, so it is good only as long as the table description lives.
    for (const auto& c : t.colonne)
        if (!c.chiave && c.modificabile && c.editor != Editor::Lista && c.editor != Editor::Colore) return &c;
    // The caller has to check for null: a table may have no column that qualifies.
    return nullptr;
}

// The new value must differ from the stored one, or the update would prove nothing. A bool is
// therefore flipped from its present value, while numbers get constants unlike those of
// valoreDiProva: 3 against 7 or 901, and 6 against 5.
QVariant valoreCambiato(unsigned oid, const QVariant& prima) {
    switch (oid) {
    case 16: return !Campo(prima).asBoolean();
    case 20: case 21: case 23: return 3;
    case 1700: return 6;
    default: return "Cambiato";
    }
}

// The index is used unchecked, so campo must be a column of rs.
unsigned oidDi(const RowSet& rs, const QString& campo) { return rs.colonne()[size_t(rs.indexOf(campo))].oid; }

// Writes the pending rows of rs and then takes the stored rows back into it. If scriviTabella
// throws, confermaScrittura is not reached and rs keeps its pending changes. Nothing is committed
// here: the caller owns the UnitOfWork and decides.
void scrivi(UnitOfWork& uow, const TabellaAzienda& t, RowSet& rs) {
    RowSet scritte;
    scriviTabella(uow, t, rs, scritte);
    confermaScrittura(t, rs, std::move(scritte));
}

// Gives the tests a database and an empty dialog record.
class TabelleAziendaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Tests that expect exactly one dialog would otherwise also count those left by an earlier
        // test.
        risposte().azzera();
    }
    // Finds a table by the label shown to the user. The label must exist, because the index goes
    // straight into tabelle().
    static const TabellaAzienda& tabella(const char* voce) { return tabelle()[size_t(indiceDi(voce))]; }
};


// The save order is a list of indexes into tabelle(), so it is checked both for its two ends and
// for being a permutation.
TEST(TabelleAzienda, ElencoEOrdineDiSalvataggio) {
    ASSERT_EQ(tabelle().size(), 38u);
    EXPECT_EQ(tabelle().front().voce, "Aree");
    EXPECT_EQ(tabelle().back().voce, "Codici Variante");
    // Every table is written exactly once, Provvigioni first.
    std::vector<int> ordine = ordineSalvataggio();
    EXPECT_EQ(tabelle()[size_t(ordine.front())].voce, "Provvigioni");
    EXPECT_EQ(tabelle()[size_t(ordine.back())].voce, "Tipo Terminali Accessi");
    // Sorting loses the save order, so the first and last entries are checked before it.
    // Afterwards position i must hold i, which rules out both a gap and a duplicate.
    std::sort(ordine.begin(), ordine.end());
    for (int i = 0; i < int(ordine.size()); ++i) EXPECT_EQ(ordine[size_t(i)], i);
    EXPECT_EQ(ordine.size(), tabelle().size());
}

// Colours are stored as 0xBBGGRR: red is 0x0000FF and blue 0xFF0000. Code that expects 0xRRGGBB
// would swap the two. The fixed positions also pin the order of the list.
TEST(TabelleAzienda, ColoriStandardBluNelByteAlto) {
    const auto& c = coloriStandard();
    ASSERT_EQ(c.size(), 20u);
    EXPECT_STREQ(c[0].nome, "Nero");
    EXPECT_EQ(c[9].valore, 0x0000FFu) << "Rosso: red in the low byte";
    EXPECT_STREQ(c[12].nome, "Blu");
    EXPECT_EQ(c[12].valore, 0xFF0000u);
    EXPECT_STREQ(c.back().nome, "Grigio Medio");
}

TEST(TabelleAzienda, CodiceLavorazioneSuccessivo) {
    // The next code is one above the highest, but not below 100: 17 gives 100, 99 gives 100 and
    // 140 gives 141.
    struct Caso { int massimo; int atteso; };
    for (auto [massimo, atteso] : {Caso{0, 100}, {17, 100}, {99, 100}, {100, 101}, {140, 141}})
        EXPECT_EQ(codiceLavorazioneSuccessivo(massimo), atteso) << massimo;
}

// Each table's statements against the real schema: a row inserted, changed
// and deleted, read back through the table's own query each time.
TEST_F(TabelleAziendaTest, OgniTabellaScriveSulloSchemaReale) {
    for (const TabellaAzienda& t : tabelle()) {
        SCOPED_TRACE(t.voce.toStdString());
        UnitOfWork uow(db());   // rolled back: every table starts from the seed data
        // This table's key values refer to a category and an attribute, so both parents must exist
        // under the 'ZZ1' that valoreDiProva gives to text keys.
        if (t.tabella == "attributi_x_categorie_articoli")
            db().execScript("INSERT INTO categorie_merceologiche (codice_categoria_articolo) VALUES ('ZZ1');"
                            "INSERT INTO attributi_articoli (codice_attributo) VALUES ('ZZ1');");
        RowSet rs = db().query(t.select);
        const int prima = rs.rowCount();
        const int r = rs.appendRow();
        // The table's own starting values go in first, and the loop after this one fills only what
        // is still null, so the defaults themselves are put to the test.
        for (auto it = t.nuovaRiga.cbegin(); it != t.nuovaRiga.cend(); ++it) rs.setValue(r, it.key(), it.value());
        // List columns are left alone because an invented value might not be among their choices.
        // In a table without a key field each column is treated as a key, so text columns are
        // filled too instead of staying null.
        for (const auto& c : t.colonne)
            if (c.editor != Editor::Lista && rs.value(r, c.campo).isNull())
                rs.setValue(r, c.campo, valoreDiProva(oidDi(rs, c.campo), c.chiave || t.campoChiave().isEmpty()));
        if (t.tabella == "provvigioni") rs.setValue(r, "provvigione", 8);
        ASSERT_NO_THROW(scrivi(uow, t, rs));
        ASSERT_EQ(db().query(t.select).rowCount(), prima + 1);
        // Once confirmed, the row counts as stored. Were it still pending, the next write would
        // not be tested as an update.
        EXPECT_FALSE(rs.hasPendingUpdates());

        const ColonnaTabella* cambio = colonnaDaCambiare(t);
        ASSERT_TRUE(cambio);
        const QVariant nuovo = valoreCambiato(oidDi(rs, cambio->campo), rs.value(r, cambio->campo));
        rs.setValue(r, cambio->campo, nuovo);
        ASSERT_NO_THROW(scrivi(uow, t, rs));
        RowSet riletta = db().query(t.select);
        // The row is found again by its key or, in a table without one, by the value just changed.
        const QString campoRiga = t.campoChiave().isEmpty() ? cambio->campo : t.campoChiave();
        ASSERT_TRUE(riletta.locate(campoRiga, rs.value(r, campoRiga)));
        // Booleans are compared as booleans, so that the result does not depend on how each side
        // spells them as text.
        if (nuovo.typeId() == QMetaType::Bool)
            EXPECT_EQ(riletta.field(cambio->campo).asBoolean(), nuovo.toBool());
        else
            EXPECT_EQ(riletta.field(cambio->campo).asString(), Campo(nuovo).asString());

        // The same index r serves for insert, change and delete, because confirming a write leaves
        // the row in its place. The count must then return to what it was before the insert.
        rs.deleteRow(r);
        ASSERT_NO_THROW(scrivi(uow, t, rs));
        EXPECT_EQ(db().query(t.select).rowCount(), prima);
    }
}

TEST_F(TabelleAziendaTest, UnitaSenzaRiferimentoRiferisceSeStessa) {
    const TabellaAzienda& t = tabella("Unità di Misura");
    RowSet rs = db().query(t.select);
    const int r = rs.appendRow();
    for (auto it = t.nuovaRiga.cbegin(); it != t.nuovaRiga.cend(); ++it) rs.setValue(r, it.key(), it.value());
    rs.setValue(r, "codice_unita_misura", "BOB");
    // The row names no reference unit, so the save has to put in its own code, 'BOB'.
    rs.setValue(r, "misura_di_riferimento", "");
    // The second unit refers to the first, which is still unsaved: both go in with one write, and
    // an explicit reference must be kept as given.
    const int s = rs.appendRow();
    rs.setValue(s, "codice_unita_misura", "MZ");
    rs.setValue(s, "misura_di_riferimento", "BOB");
    {
        UnitOfWork uow(db());
        scrivi(uow, t, rs);
        // Without the commit the block's end would roll the rows back and the queries below would
        // find nothing.
        uow.commit();
    }
    EXPECT_EQ(db().scalar<QString>("SELECT misura_di_riferimento FROM unita_misura WHERE codice_unita_misura = 'BOB'"),
              "BOB");
    EXPECT_EQ(db().scalar<QString>("SELECT misura_di_riferimento FROM unita_misura WHERE codice_unita_misura = 'MZ'"),
              "BOB");
    // The reference was filled in during the write, so the row in memory shows it only because
    // confermaScrittura copies the stored row back.
    EXPECT_EQ(rs.at(r, "misura_di_riferimento").asString(), "BOB") << "the grid shows what was stored";
    EXPECT_EQ(db().scalar<double>("SELECT coefficiente_di_conversione FROM unita_misura WHERE codice_unita_misura = 'BOB'"),
              1.0);
}

// A code a stored document still names is neither deleted nor renamed from
// its table, and the refusal names the use; the window shows that text.
TEST_F(TabelleAziendaTest, CodiceUsatoDaUnDocumentoNonSiEliminaNeSiRinomina) {
    // `documento` is the script that creates the code and a document using it; `uso` is the end of
    // the expected message, to which each attempt adds its own beginning.
    struct Caso { const char* voce; const char* codice; const char* documento; const char* uso; };
    const Caso casi[] = {
        {"Codici Iva", "21",
         "INSERT INTO codici_iva (codice_iva, iva) VALUES ('21', 21);"
         "INSERT INTO fatture_vendita (id_fattura_vendita) VALUES (2026000001);"
         "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_iva) VALUES (2026000001, 1, '21');",
         "il codice IVA 21: è usato da righe di fatture di vendita"},
        {"Unità di Misura", "BOB",
         "INSERT INTO unita_misura (codice_unita_misura, misura_di_riferimento) VALUES ('BOB', 'BOB');"
         "INSERT INTO articoli (codice_articolo, codice_classe_articolo) VALUES ('ART-U', 'MP');"
         "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, codice_unita_misura)"
         "  VALUES ('ART-U', 'AI00', 1, 'BOB');",
         "l'unità di misura BOB: è usato da movimenti di magazzino"},
        {"Causali", "CX",
         "INSERT INTO causali (codice_causale) VALUES ('CX');"
         "INSERT INTO articoli (codice_articolo, codice_classe_articolo) VALUES ('ART-C', 'MP');"
         "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, codice_causale)"
         "  VALUES ('ART-C', 'AI00', 1, 'CX');",
         "la causale CX: è usato da movimenti di magazzino"},
        {"Magazzini", "MX",
         "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('MX', 'Prova');"
         "INSERT INTO ordini_clienti (id_ordine_cliente) VALUES (77);"
         "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, codice_magazzino) VALUES (77, 1, 'MX');",
         "il magazzino MX: è usato da righe di ordini clienti"},
        {"Termini Pagamento", "60GG",
         "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('60GG');"
         "INSERT INTO fatture_vendita (id_fattura_vendita, codice_termine_pagamento) VALUES (2026000002, '60GG');",
         "il termine di pagamento 60GG: è usato da fatture di vendita"},
        {"Modalità Pagamenti", "RB",
         "INSERT INTO modalita_pagamenti (codice_modalita_pagamento) VALUES ('RB');"
         "INSERT INTO ddt_uscita (id_ddt_uscita, codice_modalita_pagamento) VALUES (41, 'RB');",
         "la modalità di pagamento RB: è usato da DDT di uscita"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.voce);
        // Run outside any UnitOfWork, so the rows outlive both refused attempts. The cases
        // therefore use different codes and document numbers, such as 2026000001 and 2026000002.
        db().execScript(SqlDinamico(QString::fromUtf8(c.documento)));
        const TabellaAzienda& t = tabella(c.voce);
        // Each attempt reads the table afresh, so the edit refused before it is not carried along.
        // `cambia` receives the rows and the index of the row holding the code.
        const auto rifiutato = [&](const std::function<void(RowSet&, int)>& cambia, const QString& atteso) {
            RowSet rs = db().query(t.select);
            ASSERT_TRUE(rs.locate(t.campoChiave(), QString(c.codice)));
            cambia(rs, rs.cursore());
            try {
                // The exception leaves this block before the commit, so the refused change is
                // rolled back before the message is examined.
                UnitOfWork uow(db());
                scrivi(uow, t, rs);
                uow.commit();
                ADD_FAILURE() << "accettato: " << atteso.toStdString();
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.campi().primario, atteso);
                // Cleared here so that the single dialog counted below is the one this error
                // produces.
                risposte().azzera();
                KvaMessageDialog::MostraErroreDB(e);
                ASSERT_EQ(risposte().richieste().size(), 1);
                EXPECT_EQ(risposte().richieste().front().testo.trimmed(), atteso);
            }
        };
        // For the first case the full text is "Impossibile eliminare il codice IVA 21: è usato da
        // righe di fatture di vendita".
        rifiutato([](RowSet& rs, int r) { rs.deleteRow(r); }, "Impossibile eliminare " + QString::fromUtf8(c.uso));
        rifiutato([&](RowSet& rs, int r) { rs.setValue(r, t.campoChiave(), QString("N2")); },
                  "Impossibile modificare " + QString::fromUtf8(c.uso));
        // The old code must still be there once, which covers the rename as well as the delete.
        // Table and column names cannot be bound as parameters and are put into the text; the code
        // is bound.
        EXPECT_EQ(db().scalar<int>(SqlDinamico(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :codice")
                                                   .arg(t.tabella, t.campoChiave())),
                                   {{"codice", QString(c.codice)}}),
                  1);
    }

    // A code no document names goes, and one renamed carries only its articles along.
    db().execScript("INSERT INTO codici_iva (codice_iva, iva) VALUES ('4', 4), ('5', 5);"
                    "INSERT INTO articoli (codice_articolo, codice_classe_articolo, codice_iva) VALUES ('ART-I', 'MP', '5');");
    const TabellaAzienda& iva = tabella("Codici Iva");
    RowSet rs = db().query(iva.select);
    ASSERT_TRUE(rs.locate("codice_iva", QString("4")));
    rs.deleteRow(rs.cursore());
    ASSERT_TRUE(rs.locate("codice_iva", QString("5")));
    rs.setValue(rs.cursore(), "codice_iva", QString("5R"));
    {
        UnitOfWork uow(db());
        scrivi(uow, iva, rs);
        uow.commit();
    }
    // Of the three codes only '5R' may remain: '4' was deleted and '5' now goes by its new name.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_iva, ',' ORDER BY codice_iva) FROM codici_iva"
                                   " WHERE codice_iva IN ('4', '5', '5R')"),
              "5R");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_iva FROM articoli WHERE codice_articolo = 'ART-I'"), "5R");
}

// A foreign key the error table does not describe reaches the user as a
// sentence naming the row that still uses the code, not as the server's text.
TEST_F(TabelleAziendaTest, ChiaveEsternaSenzaDescrizioneMostrataComeFrase) {
    db().execScript("INSERT INTO codici_iva (codice_iva, iva) VALUES ('21', 21);"
                    "CREATE TABLE prova_righe_documento (id integer, codice_iva text"
                    "  CONSTRAINT fk_prova_righe_documento_iva REFERENCES codici_iva (codice_iva));"
                    "INSERT INTO prova_righe_documento VALUES (1, '21');");
    // Runs the statement and returns the text of the one dialog shown for its error. If there is
    // no error, or not exactly one dialog, the result is an empty string and the comparison fails.
    const auto mostrato = [&](TestoSql sql) {
        try {
            db().exec(sql);
            ADD_FAILURE() << "accettato";
        } catch (const EDatabaseError& e) {
            // 23503 is PostgreSQL's state for a foreign key violation, raised from either side of
            // the reference.
            EXPECT_EQ(e.sqlState(), "23503");
            risposte().azzera();
            KvaMessageDialog::MostraErroreDB(e);
            if (risposte().richieste().size() == 1) return risposte().richieste().front().testo;
        }
        return QString();
    };
    // The sentence is built from the value and the referring table, with underscores turned into
    // spaces: prova_righe_documento becomes "prova righe documento".
    EXPECT_EQ(mostrato("DELETE FROM codici_iva WHERE codice_iva = '21'"),
              "Impossibile eliminare o modificare 21: è ancora usato da prova righe documento");
    // From the other side the missing code is named together with the table it should be in.
    EXPECT_EQ(mostrato("INSERT INTO prova_righe_documento VALUES (2, '99')"),
              "Impossibile salvare: 99 non esiste in codici iva");
}

TEST_F(TabelleAziendaTest, CodiciLavorazioneDaiCodiciMemorizzati) {
    struct Caso { const char* codici; int atteso; };
    // No rows in memory, so the result depends on the stored codes alone.
    // DueLavorazioniNuoveHannoCodiciDistinti covers the pending ones.
    const RowSet nessunaPendente(std::vector<RowSet::Colonna>{{"tipologia_lavorazione"}});
    for (auto [codici, atteso] : {Caso{"", 100}, {"3,17,140", 141}, {"3,17", 100}}) {
        // Never committed, so each case's delete and insert are undone before the next begins.
        UnitOfWork uow(db());
        db().exec("DELETE FROM tipologia_lavorazione");
        db().exec("INSERT INTO tipologia_lavorazione (tipologia_lavorazione)"
                  " SELECT unnest(string_to_array(:c, ',')::int[]) WHERE :c <> ''",
                  {{"c", QString(codici)}});
        EXPECT_EQ(nuovoCodiceLavorazione(db(), nessunaPendente), atteso) << codici;
    }
}

// Adds a loaded page with known work types, profiles and one link. Tests choose a table first,
// since the grid shows the rows of the chosen one.
class TabelleAziendaFrameTest : public TabelleAziendaTest {
protected:
    void SetUp() override {
        TabelleAziendaTest::SetUp();
        // The rows must be in place before caricaPer reads them. Type 120 is the highest code, so
        // the next new one is 121, and its one link is to profile 'VER'.
        db().execScript(
            "INSERT INTO tipologia_lavorazione (tipologia_lavorazione, nome_tipologia) VALUES (20, 'Interna'),"
            " (120, 'Verniciatura');"
            "INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo) VALUES"
            " ('SAL', 'Saldatore'), ('VER', 'Verniciatore'), ('MON', 'Montatore'), ('COL', 'Collaudatore');"
            "INSERT INTO tipologie_lavorazione_x_profili_professionali VALUES (120, 'VER');");
        frame = std::make_unique<TFrameTabelleAzienda>();
        frame->caricaPer({{"codice_soggetto", "AZ"}});
        // Set after loading, so `avvisi` counts only what the test itself changes.
        frame->impostaAvvisoModifica([this] { ++avvisi; });
    }
    void TearDown() override {
        // The page goes first, while the base fixture it was loaded under is still standing.
        frame.reset();
        TabelleAziendaTest::TearDown();
    }
    // Saves the page as the company window does: links first, then the tables.
    void salva() {
        gestione::SalvataggioGestione s;
        s.aggiungi(frame->parteLegamiProfili());
        s.aggiungi(frame->parteSalvataggio());
        s.salva(db());
    }
    // Searches the table now in the grid, so scegliTabella has to come before it.
    int riga(const char* campo, const QVariant& valore) {
        return registroSpalla::trova(*frame->gridTabelle->rowSet(), campo, valore);
    }
    std::unique_ptr<TFrameTabelleAzienda> frame;
    int avvisi = 0;
};

TEST_F(TabelleAziendaFrameTest, DueLavorazioniNuoveHannoCodiciDistinti) {
    frame->scegliTabella(indiceDi("Tipologie Lavorazione"));
    const int a = frame->aggiungiRiga();
    // The second code has to take the first new row into account, although only 120 is stored:
    // 121, then 122.
    const int b = frame->aggiungiRiga();
    RowSet* rs = frame->gridTabelle->rowSet();
    EXPECT_EQ(rs->at(a, "tipologia_lavorazione").asInteger(), 121);
    EXPECT_EQ(rs->at(b, "tipologia_lavorazione").asInteger(), 122);
    EXPECT_TRUE(rs->at(a, "valorizzazione_costo_diretto").asBoolean());
    EXPECT_GE(avvisi, 2);
    rs->setValue(a, "nome_tipologia", "Taglio");
    salva();
    // NOT on a null is null in SQL, so a row counts only if its second flag was stored as false
    // and not left empty. The unnamed row b must be stored too.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM tipologia_lavorazione WHERE tipologia_lavorazione IN (121, 122)"
                               " AND valorizzazione_costo_diretto AND NOT valorizzazione_costi_per_pezzi"),
              2);
    EXPECT_FALSE(frame->modificato());
}

TEST_F(TabelleAziendaFrameTest, InsertEAggiungiAccodanoUnaRigaConIValoriIniziali) {
    frame->scegliTabella(indiceDi("Unità di Misura"));
    RowSet& unita = frame->righe(indiceDi("Unità di Misura"));
    const int prima = unita.rowCount();
    QTest::keyClick(frame->gridTabelle->vista(), Qt::Key_Insert);
    ASSERT_EQ(unita.rowCount(), prima + 1);
    EXPECT_EQ(unita.at(prima, "coefficiente_di_conversione").asInteger(), 1);
    // Reading the value as a boolean cannot tell false from null, so the next check makes sure
    // that the default was really set.
    EXPECT_FALSE(unita.at(prima, "flag_di_sistema").asBoolean());
    EXPECT_FALSE(unita.value(prima, "flag_di_sistema").isNull());
    frame->navBarTabelle->nbiAggiungi->trigger();
    EXPECT_EQ(unita.rowCount(), prima + 2);
    // One notice for each added row, whether it came from the Insert key or from the button.
    EXPECT_EQ(avvisi, 2);
    EXPECT_TRUE(frame->modificato());
}

// F5 leaves alone the tables other windows keep in step with their own data.
TEST_F(TabelleAziendaFrameTest, RicaricaSaltaLeTabelleEscluse) {
    db().execScript("INSERT INTO vettori (codice_vettore) VALUES ('DHL');"
                    "INSERT INTO info_dati_processo (codice_info) VALUES ('TEMP');");
    // The database already has one more row in each table than the page has read; the counts in
    // memory are the starting point for both kinds of reload.
    const int vettori = frame->righe(indiceDi("Vettori")).rowCount();
    const int info = frame->righe(indiceDi("Info di Processo")).rowCount();
    frame->ricarica();
    EXPECT_EQ(frame->righe(indiceDi("Vettori")).rowCount(), vettori + 1);
    EXPECT_EQ(frame->righe(indiceDi("Info di Processo")).rowCount(), info);
    // Loading the page for a company does read the excluded tables, so the new row appears now.
    frame->caricaPer({{"codice_soggetto", "AZ"}});
    EXPECT_EQ(frame->righe(indiceDi("Info di Processo")).rowCount(), info + 1);
}

TEST_F(TabelleAziendaFrameTest, LavorazioneDiSistemaNonSiElimina) {
    frame->scegliTabella(indiceDi("Tipologie Lavorazione"));
    // Code 20 lies below 100, where the codes for new work types begin; it must be refused, while
    // 120 below can be deleted.
    frame->gridTabelle->impostaRigaCorrente(riga("tipologia_lavorazione", 20));
    try {
        frame->eliminaRigaCorrente();
        FAIL() << "deleted a system work type";
    } catch (const EKvaValidation& e) {
        EXPECT_STREQ(e.what(), "Impossibile eliminare l'elemento selezionato");
    }
    // The refusal comes before the row is marked as deleted, so nothing is left pending.
    EXPECT_FALSE(frame->modificato());

    frame->gridTabelle->impostaRigaCorrente(riga("tipologia_lavorazione", 120));
    frame->eliminaRigaCorrente();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM tipologia_lavorazione WHERE tipologia_lavorazione = 120"), 1)
        << "nothing is written before the save";
    // The seeded link still names type 120 and is removed directly, so that the save deletes a
    // type nothing refers to.
    db().exec("DELETE FROM tipologie_lavorazione_x_profili_professionali");
    salva();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM tipologia_lavorazione WHERE tipologia_lavorazione = 120"), 0);
}

// The key check holds back a row without its code; a checked table's other
// rows, and the tables without the check, are written as usual.
TEST_F(TabelleAziendaFrameTest, CausaleSenzaCodiceRestaInSospeso) {
    frame->scegliTabella(indiceDi("Causali"));
    const int vuota = frame->aggiungiRiga();
    RowSet& causali = frame->righe(indiceDi("Causali"));
    causali.setValue(vuota, "descrizione_causale", "Senza codice");
    const int buona = frame->aggiungiRiga();
    causali.setValue(buona, "codice_causale", "RESO");
    salva();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM causali WHERE codice_causale = 'RESO'"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM causali WHERE descrizione_causale = 'Senza codice'"), 0);
    EXPECT_TRUE(frame->modificato()) << "the row stays in edit";
    // The row is looked up again by its description, since the save may have changed row positions
    // and `vuota` need not be valid any more.
    const int ancora = registroSpalla::trova(causali, "descrizione_causale", "Senza codice");
    ASSERT_GE(ancora, 0);
    // The state must still be that of an insert: as an update, the next save would look for a row
    // that was never stored.
    EXPECT_EQ(causali.stato(ancora), RowSet::Stato::Inserita);

    // Given its code later, the row is stored by the next save.
    causali.setValue(ancora, "codice_causale", "SCAR");
    salva();
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_causale FROM causali WHERE codice_causale = 'SCAR'"),
              "Senza codice");
    EXPECT_FALSE(frame->modificato());
}

TEST_F(TabelleAziendaFrameTest, SalvataggioFallitoPoiAnnullaScartaLeModifiche) {
    frame->scegliTabella(indiceDi("Vettori"));
    RowSet& vettori = frame->righe(indiceDi("Vettori"));
    vettori.setValue(frame->aggiungiRiga(), "codice_vettore", "BRT");
    RowSet& famiglie = frame->righe(indiceDi("Famiglie"));
    // Appended straight to the rows in memory: a table need not be the one in the grid to take
    // part in the save.
    famiglie.setValue(famiglie.appendRow(), "codice_famiglia", "F1");
    db().exec("INSERT INTO famiglie (codice_famiglia) VALUES ('F1')");   // the duplicate the save meets
    EXPECT_THROW(salva(), EDatabaseError);
    // All tables share one transaction, so the failure on Famiglie takes the carrier down with it.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM vettori WHERE codice_vettore = 'BRT'"), 0);
    EXPECT_TRUE(vettori.hasPendingUpdates()) << "a failed save changes nothing in memory";
    frame->parteSalvataggio().annulla();
    EXPECT_FALSE(frame->modificato());
}

TEST_F(TabelleAziendaFrameTest, ProfiloGiaCollegatoAvvisaETreNuoviSiAggiungono) {
    frame->scegliTabella(indiceDi("Tipologie Lavorazione"));
    // The page is never shown here, and isVisible() would be false whatever was chosen;
    // isVisibleTo asks whether the panel would appear along with the page.
    EXPECT_TRUE(frame->pannelloProfili->isVisibleTo(frame.get()));
    frame->gridTabelle->impostaRigaCorrente(riga("tipologia_lavorazione", 120));
    ASSERT_TRUE(frame->legamiCorrenti());
    EXPECT_EQ(frame->legamiCorrenti()->rowCount(), 1);

    TFrameRegistroSpalla* registro = frame->frameRegistroProfili;
    registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), "codice_profilo_professionale", "VER"));
    // The drop is accepted although it adds nothing: the link to 'VER' exists, so the user gets a
    // warning and the count stays at 1.
    EXPECT_TRUE(frame->gridProfili->rilascia(registro->gridRegistro->payloadSelezione()));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Attenzione Verniciatore già Associata alla Tipologia Lavorazione");
    EXPECT_EQ(frame->legamiCorrenti()->rowCount(), 1);

    // Built by hand to carry three rows at once. It bears the registry's object name as its source
    // and, for each row, the key and the fields the drop uses.
    PayloadRegistro tre{registro->objectName(), {"codice_profilo_professionale"}, {}};
    for (const char* codice : {"SAL", "MON", "COL"}) {
        const int r = registroSpalla::trova(registro->GetQueryRegistro(), "codice_profilo_professionale", codice);
        tre.righe.append({{codice},
                          {{"codice_profilo_professionale", codice},
                           {"descrizione_profilo", registro->GetQueryRegistro().value(r, "descrizione_profilo")}}});
    }
    registro->FocalizzaRiga(registroSpalla::trova(registro->GetQueryRegistro(), "codice_profilo_professionale", "SAL"));
    // The answer has to be queued before the drop asks. One is enough for all three rows, and the
    // question names only the focused one, Saldatore.
    risposte().push(KvaMessageDialog::Si);
    EXPECT_TRUE(frame->gridProfili->rilascia(tre));
    EXPECT_EQ(risposte().richieste().last().testo, "Inserire l' Attività : \nSaldatore?");
    // The link from the seed data plus the three new ones; they reach the database only with the
    // save.
    EXPECT_EQ(frame->legamiCorrenti()->rowCount(), 4);
    EXPECT_TRUE(frame->modificato());
    salva();
    EXPECT_EQ(db().scalar<int>(
                  "SELECT count(*) FROM tipologie_lavorazione_x_profili_professionali WHERE tipologia_lavorazione = 120"),
              4);

    // Another table hides the links and their registry.
    frame->scegliTabella(indiceDi("Vettori"));
    EXPECT_FALSE(frame->pannelloProfili->isVisibleTo(frame.get()));
    // With no work type table in the grid there are no current links, so callers must expect null.
    EXPECT_FALSE(frame->legamiCorrenti());
}

}  // namespace tabelle_azienda_test
