/*
 * Checks the offer rules on two levels. The first tests work on rows held in memory: totals,
 * renumbering and the quantity check. The others save and revise offers in a database, where
 * numbering, stored flags, conflicts and rollback matter. `RevisioneOffertaTest` builds on the
 * data of `OfferteDbTest`, so its SetUp must run after the base one. Results are mostly compared
 * as one aggregated string per table, which shows missing, extra and misplaced rows at once.
 */
#include "sales/offerte/Offerte.h"
#include "core/Gestione.h"
#include "db/Errors.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace offerte_prova {

namespace {

// Builds the value from text, so amounts such as 0.5 do not pass through a binary floating-point
// number.
QVariant dec(const char* testo) { return QVariant::fromValue(Decimal(testo)); }

// ---- rows, no database -------------------------------------------------------------------

RowSet righeNumerate(int n) {
    // The codes R1..Rn record each row's starting place, so a row can still be recognised after
    // its number changes.
    RowSet r({{"numero_riga"}, {"codice_articolo"}, {"quantita"}, {"prezzo_unitario"}, {"sconto_1"}, {"sconto_2"},
              {"sconto_3"}, {"sconto_4"}, {"sub_totale"}, {"sconto_totale"}});
    for (int i = 0; i < n; ++i) {
        const int riga = r.appendRow();
        r.setValue(riga, "numero_riga", i + 1);
        r.setValue(riga, "codice_articolo", QStringLiteral("R%1").arg(i + 1));
    }
    return r;
}

// Lists the codes in the order given by `ordineRighe`, which follows `numero_riga` and not the
// position in the RowSet.
QString perNumero(const RowSet& r) {
    QStringList s;
    for (int i : offerte::ordineRighe(r)) s << r.at(i, "codice_articolo").asString();
    return s.join(' ');
}

TEST(OfferteRegole, TotaleETestoScontiDellaRiga) {
    struct Caso {
        const char *s1, *s2, *totale, *testo;
    };
    // Discounts apply one after the other: 2 x 100 = 200, less 10% is 180, less 5% is 171, where a
    // single 15% would give 170. A zero before a real discount stays in the text as "0+5", while
    // no discount at all gives just "0".
    for (const Caso& c : {Caso{"10", "5", "171", "10+5"}, {"0", "5", "190", "0+5"}, {"0", "0", "200", "0"}}) {
        RowSet r = righeNumerate(1);
        r.setValue(0, "quantita", dec("2"));
        r.setValue(0, "prezzo_unitario", dec("100"));
        r.setValue(0, "sconto_1", dec(c.s1));
        r.setValue(0, "sconto_2", dec(c.s2));
        offerte::calcolaRighe(r);
        EXPECT_EQ(r.at(0, "sub_totale").asDecimal(), Decimal(c.totale)) << c.s1 << "+" << c.s2;
        EXPECT_EQ(r.at(0, "sconto_totale").asString(), c.testo);
    }
}

TEST(OfferteRegole, SpostaRigaERinumera) {
    RowSet r = righeNumerate(6);
    offerte::SpostaRiga(r, 1, 4);   // row 2 to place 5
    // The rows keep their position in the RowSet and only `numero_riga` changes: index 1 still
    // holds R2, now numbered 5, while R3, R4 and R5 each drop by one.
    EXPECT_EQ(perNumero(r), "R1 R3 R4 R5 R2 R6");
    EXPECT_EQ(r.at(2, "numero_riga").asInteger(), 2);
    EXPECT_EQ(r.at(3, "numero_riga").asInteger(), 3);
    EXPECT_EQ(r.at(4, "numero_riga").asInteger(), 4);
    EXPECT_EQ(r.at(1, "numero_riga").asInteger(), 5);
    // The arguments are zero-based places in the numbering, not RowSet indexes. Place 4 now holds
    // R2, while index 4 holds R5, and only moving R2 restores the first order.
    offerte::SpostaRiga(r, 4, 1);   // and back up
    EXPECT_EQ(perNumero(r), "R1 R2 R3 R4 R5 R6");

    RowSet cinque = righeNumerate(5);
    offerte::eliminaRiga(cinque, 2);
    EXPECT_EQ(perNumero(cinque), "R1 R2 R4 R5");
    // The survivors are numbered 1 to 4, with no gap where R3 was.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cinque.at(offerte::ordineRighe(cinque)[i], "numero_riga").asInteger(), i + 1);
}

TEST(OfferteRegole, QuantitaNonValidaPerPosizione) {
    RowSet r = righeNumerate(3);
    r.setValue(0, "quantita", dec("1"));
    r.setValue(1, "quantita", dec("0"));
    r.setValue(2, "codice_articolo", QVariant());   // a text row needs no quantity
    // The result is the one-based number of the offending row, and 0 means that every row passes.
    // Zero and null are both refused, while a fraction such as 0.5 is accepted.
    EXPECT_EQ(offerte::RigaQuantitaNonValida(r), 2);
    r.setValue(1, "quantita", QVariant());
    EXPECT_EQ(offerte::RigaQuantitaNonValida(r), 2);
    r.setValue(1, "quantita", dec("0.5"));
    EXPECT_EQ(offerte::RigaQuantitaNonValida(r), 0);
}

// ---- saving and revising ----------------------------------------------------------------

// Customer C1 (discounts 10 and 5, a payment term that exists), articles A1
// and A2, operator 1, the offers' counter of this year at 40.
class OfferteDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The counter row for this year is inserted only if it is missing, so the update that
        // follows has a row to set in either case.
        db().execScript(SqlDinamico(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  prezzo_listino) VALUES ('A1', 'Vite M6', 'MP', 'PZ', 3), ('A2', 'Dado', 'MP', 'PZ', 1);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo, sconto_1,"
            "  sconto_2) VALUES ('C1', 'Rossi', true, true, 10, 5);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES (1, 'Neri', 'Ugo');"
            "INSERT INTO parametri_contatori (anno) SELECT extract(year FROM current_date)"
            "  WHERE NOT EXISTS (SELECT 1 FROM parametri_contatori WHERE anno = extract(year FROM current_date));"
            "UPDATE parametri_contatori SET id_offerta_cliente = 40 WHERE anno = extract(year FROM current_date);"));
    }

    // A new offer of C1 with the rows (article or text, quantity).
    DatiOfferta nuova(const QList<std::pair<const char*, const char*>>& righe) {
        DatiOfferta o;
        offerte::nuovo(db(), o, QDate::currentDate());
        // The customer comes before the articles because each article row takes the customer's
        // discounts when it is filled, which gives the "10+5" checked later.
        offerte::impostaCliente(db(), o, "C1");
        for (const auto& [articolo, quantita] : righe) {
            const int r = offerte::nuovaRiga(o, QDateTime::currentDateTime());
            // A null article makes a text row, which has only a description. A null quantity is
            // stored as null and not as zero.
            if (articolo) offerte::impostaArticolo(db(), o, r, articolo);
            else o.righe.setValue(r, "descrizione_riga", "Testo");
            o.righe.setValue(r, "quantita", quantita ? dec(quantita) : QVariant());
        }
        return o;
    }
    // A table name cannot be a bound parameter, so it is joined into the statement.
    int conta(const char* tabella) { return db().scalar<int>(SqlDinamico(QStringLiteral("SELECT count(*) FROM ") + tabella)); }
    QString righeSalvate(const QVariant& id, int revisione) {
        // Each entry reads number:article:feasible:turned into order. The coalesce matters for
        // text rows: joining a null would make the whole entry null, and `string_agg` would
        // silently skip the row.
        return db().scalar<QString>(
            "SELECT string_agg(numero_riga || ':' || coalesce(codice_articolo, '-') || ':' || fattibile || ':'"
            " || trasformata_in_ordine, ' ' ORDER BY numero_riga) FROM offerte_clienti_righe"
            " WHERE id_offerta = :id AND revisione_offerta = :r",
            {{"id", id}, {"r", revisione}});
    }
    // Returns an empty string when `f` succeeds. Exceptions other than `EKvaError` pass through
    // and fail the test.
    QString messaggio(const std::function<void()>& f) {
        try {
            f();
        } catch (const EKvaError& e) {
            return e.messaggio();
        }
        return {};
    }
};

// The number comes from the counter before the unit of work; "APERTO" with a
// row that needs an opinion and is not feasible writes nothing, but the
// header keeps its number for the retry, which saves "IN PREPARAZIONE".
TEST_F(OfferteDbTest, NumeroDalContatoreERegolaAperto) {
    DatiOfferta o = nuova({{"A1", "2"}, {nullptr, nullptr}, {"A2", "1"}});
    // Index 2 is row 3, the article A2. It needs an opinion and its `fattibile` flag is still
    // false, which is the case that "APERTO" refuses.
    o.righe.setValue(2, "parere_fattibilita_necessario", true);
    o.testata.setValue(0, "stato", offerte::StatoAperto);
    EXPECT_EQ(messaggio([&] { offerte::salva(db(), o); }), offerte::ErroreNonFattibili);
    EXPECT_EQ(conta("offerte_clienti"), 0);
    EXPECT_EQ(conta("offerte_clienti_righe"), 0);
    const int numero = Campo(o.id()).asInteger();
    // Asking for the next number uses one up. Getting exactly `numero + 1` shows that the refused
    // save drew a single number, and the retry must still use `numero` although the counter has
    // moved on.
    EXPECT_EQ(db().scalar<int>("SELECT get_next_id('id_offerta_cliente', extract(year FROM current_date)::int)"),
              numero + 1);

    o.testata.setValue(0, "stato", offerte::StatoInPreparazione);
    EXPECT_EQ(Campo(offerte::salva(db(), o)).asInteger(), numero);
    // The text row shows "-" for its article. Row 3 is saved although it is not feasible, because
    // the rule applies to "APERTO" only.
    EXPECT_EQ(righeSalvate(numero, 0), "1:A1:false:false 2:-:false:false 3:A2:false:false");
    EXPECT_EQ(db().scalar<QString>("SELECT stato FROM offerte_clienti WHERE id_offerta = :id", {{"id", numero}}),
              offerte::StatoInPreparazione);
    // The discounts and price of the customer came with the article.
    EXPECT_EQ(o.righe.at(0, "sconto_totale").asString(), "10+5");
}

TEST_F(OfferteDbTest, QuantitaNonValidaESenzaRighe) {
    // Row 2 has an article with quantity 0, and the message names it by its one-based number.
    DatiOfferta o = nuova({{"A1", "2"}, {"A2", "0"}});
    EXPECT_EQ(messaggio([&] { offerte::salva(db(), o); }), "Errore: Quantità per articolo non valida nella riga:2");
    DatiOfferta vuota = nuova({});
    EXPECT_EQ(messaggio([&] { offerte::salva(db(), vuota); }), offerte::ErroreSenzaRighe);
    EXPECT_EQ(conta("offerte_clienti"), 0);
}

// The save rewrites the rows 1..n from the window's copy, but the flags other
// windows set are taken as stored at save time, and the "APERTO" rule reads them.
TEST_F(OfferteDbTest, FlagMemorizzatiAlSalvataggio) {
    DatiOfferta o = nuova({{"A1", "2"}, {"A2", "1"}, {nullptr, nullptr}});
    o.righe.setValue(1, "parere_fattibilita_necessario", true);
    const QVariant id = offerte::salva(db(), o);
    // A separate connection plays the part of another station, so its updates are unknown to `o`.
    auto altra = altraConnessione();
    altra->exec("UPDATE offerte_clienti_righe SET fattibile = true WHERE id_offerta = :id AND numero_riga = 2;",
                {{"id", id}});
    altra->exec("UPDATE offerte_clienti_righe SET trasformata_in_ordine = true WHERE id_offerta = :id"
                " AND numero_riga = 1",
                {{"id", id}});
    // Row 3 moved to the top; the loaded copy still holds the old flags.
    offerte::SpostaRiga(o.righe, 2, 0);
    // In `o` the A2 row still needs an opinion and is not feasible. "APERTO" is accepted only
    // because the save reads the stored flag, which the other connection has set.
    o.testata.setValue(0, "stato", offerte::StatoAperto);
    offerte::salva(db(), o);
    // The flags follow the row, not the number. A1 was row 1 when it was turned into an order and
    // is now row 2, A2 was row 2 when it became feasible and is now row 3, and the text row takes
    // over neither flag.
    EXPECT_EQ(righeSalvate(id, 0), "1:-:false:false 2:A1:false:true 3:A2:true:false");
    // The save also brings the copy in memory up to date: index 2 held the text row before and now
    // holds A2 with its stored flag.
    EXPECT_EQ(o.righe.at(2, "fattibile").asBoolean(), true);
}

TEST_F(OfferteDbTest, TestataModificataAltroveRifiutata) {
    DatiOfferta o = nuova({{"A1", "2"}});
    const QVariant id = offerte::salva(db(), o);
    // The other station changes `referente` while this copy changes `note`. The save is refused
    // even though the two edits touch different columns.
    altraConnessione()->exec("UPDATE offerte_clienti SET referente = 'X' WHERE id_offerta = :id", {{"id", id}});
    o.testata.setValue(0, "note", "mie");
    EXPECT_THROW(offerte::salva(db(), o), ERecordModificato);
}

// Revising 0 while 0-2 exist gives 3 with the rows, links and projects of 0.
class RevisioneOffertaTest : public OfferteDbTest {
protected:
    void SetUp() override {
        OfferteDbTest::SetUp();
        // Revision 2 has its own row, attachment 502 and project 20. None of them may turn up in a
        // copy made from revision 0. Project 20 also holds the highest id, so the copies have to
        // be numbered from 21.
        db().execScript(SqlDinamico(
            "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta, stato, referente)"
            "  SELECT 7, r, 'C1', DATE '2020-01-01', 'APERTO', 'Anna' FROM generate_series(0, 2) r;"
            "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo, quantita,"
            "  prezzo_unitario, parere_fattibilita_necessario, fattibile, trasformata_in_ordine)"
            "  VALUES (7, 0, 1, 'A1', 2, 1.2345, true, true, false), (7, 0, 2, 'A2', 1, 1, false, false, true),"
            "  (7, 2, 1, 'A2', 9, 9, false, false, false);"
            "INSERT INTO documentazione_file (id_file) VALUES (501), (502);"
            "INSERT INTO allegati_x_offerte_clienti VALUES (7, 501, 0, false, true, 1), (7, 502, 2, false, false, 0);"
            "INSERT INTO qualita_fattibilita_progetto (id_progetto, nome_prodotto, codice_soggetto, utente_richiesta,"
            "  utente_parere_tecnico, data_parere_tecnico, costo_progettazione, costo_manodopera, esiste_offerta_prov,"
            "  id_offerta_prov, numero_riga_offerta_prov, revisione_offerta_prov)"
            "  VALUES (10, 'P1', 'C1', 1, 1, NULL, 1234.5678, NULL, true, 7, 1, 0),"
            "  (12, 'P2', 'C1', 1, 1, '2020-02-02', 0.01, 3, true, 7, 2, 0),"
            "  (20, 'Altra', 'C1', 1, 1, NULL, 1, 1, true, 7, 1, 2);"));
    }
};

TEST_F(RevisioneOffertaTest, CopiaRigheAllegatiEProgetti) {
    EXPECT_EQ(offerte::ElencoRevisioni(db(), 7), "2;1;0");
    // The source is revision 0, but the new number is one above the highest existing revision, 2 +
    // 1 = 3.
    EXPECT_EQ(offerte::RevisionaOfferta(db(), 7, 0), 3);
    // State and contact come from the source, while the offer date of 2020 is replaced by today's.
    EXPECT_EQ(db().scalar<QString>("SELECT stato || ' ' || referente || ' ' || (data_offerta = current_date)"
                                   " FROM offerte_clienti WHERE id_offerta = 7 AND revisione_offerta = 3"),
              "APERTO Anna true");
    EXPECT_EQ(righeSalvate(7, 3), "1:A1:true:false 2:A2:false:true");
    // Read as text, so a price rounded to two decimals on the way would be noticed.
    EXPECT_EQ(db().scalar<QString>("SELECT prezzo_unitario::text FROM offerte_clienti_righe"
                                   " WHERE id_offerta = 7 AND revisione_offerta = 3 AND numero_riga = 1"),
              "1.2345");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_file || ':' || allegato_interno || ':' || provenienza, ' ')"
                                   " FROM allegati_x_offerte_clienti WHERE id_offerta = 7 AND revisione_offerta = 3"),
              "501:true:1");
    // Projects 10 and 12 become 21 and 22 and keep their row numbers. The missing date and labour
    // cost of the first must stay null, shown as "-", and not turn into a default.
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT string_agg(id_progetto || ':' || nome_prodotto || ':' || numero_riga_offerta_prov || ':'"
                  " || coalesce(data_parere_tecnico::text, '-') || ':' || costo_progettazione || ':'"
                  " || coalesce(costo_manodopera::text, '-'), ' ' ORDER BY id_progetto)"
                  " FROM qualita_fattibilita_progetto WHERE revisione_offerta_prov = 3"),
              "21:P1:1:-:1234.5678:- 22:P2:2:2020-02-02 00:00:00:0.01:3");
    // The feasibility window's counter goes on past the copies.
    EXPECT_EQ(db().scalar<int>("SELECT get_next_id('id_progetto', 0)"), 23);
    EXPECT_EQ(offerte::ElencoRevisioni(db(), 7), "3;2;1;0");
}

TEST_F(RevisioneOffertaTest, ErroreNellaCopiaNonLasciaLaRevisione) {
    // The trigger makes only the project copy fail, so the checks below show that the header, rows
    // and attachments of the new revision are undone along with it.
    db().execScript(SqlDinamico(
        "CREATE FUNCTION rifiuta_progetto() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'progetto rifiutato'; END $$;"
        "CREATE TRIGGER tr_rifiuta BEFORE INSERT ON qualita_fattibilita_progetto"
        "  FOR EACH ROW EXECUTE FUNCTION rifiuta_progetto();"));
    EXPECT_THROW(offerte::RevisionaOfferta(db(), 7, 0), EDatabaseError);
    EXPECT_EQ(offerte::ElencoRevisioni(db(), 7), "2;1;0");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM offerte_clienti_righe WHERE revisione_offerta = 3"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM allegati_x_offerte_clienti WHERE revisione_offerta = 3"), 0);
}

}  // namespace

}  // namespace offerte_prova
