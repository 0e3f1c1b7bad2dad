/*
 * Exercises the working table of an outgoing delivery note, a PostgreSQL temporary table that
 * holds the rows being edited. The tests check its column layout and its isolation between
 * sessions, how rows get their position, and how a stored note is loaded back from its typed rows
 * and its packings. The table must be created with crea() before rows go in, and it belongs to the
 * connection, so a second connection is needed to show that it is private. The last test covers
 * the server function that merges open order pieces.
 */
#include "db/Errors.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/ddt/RigheDDTInCorso.h"
#include <gtest/gtest.h>

namespace {

// Lists the live columns in their physical order. The filter on attnum leaves out PostgreSQL's
// system columns, and pg_temp resolves to the calling session's own temporary schema. The regclass
// cast raises an error when the table is missing, so crea() must have run first.
QString strutturaLavoro(Connection& c) {
    return c.scalarValue("SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attnum)"
                         " FROM pg_attribute WHERE attrelid = 'pg_temp.ddt_uscita_righe_in_corso'::regclass"
                         " AND attnum > 0 AND NOT attisdropped")
        .toString();
}

}  // namespace

using RigheInCorsoTest = DDTTest;

TEST_F(RigheInCorsoTest, IfTempTableExistsVedeSoloLaTabellaTemporaneaDellaSessione) {
    auto altra = altraConnessione();
    auto esiste = [](Connection& c, const char* nome) {
        return c.scalar<bool>("SELECT if_temp_table_exists(:n)", {{"n", QString(nome)}});
    };
    EXPECT_FALSE(esiste(db(), "prova_temp"));
    db().exec("CREATE TEMPORARY TABLE prova_temp (a integer)");
    EXPECT_TRUE(esiste(db(), "prova_temp"));
    // The lookup ignores case: the table was created as prova_temp and is also found as
    // PROVA_TEMP.
    EXPECT_TRUE(esiste(db(), "PROVA_TEMP"));
    EXPECT_FALSE(esiste(*altra, "prova_temp"));
    // A permanent table of that name is not a temporary one of the session.
    altra->exec("CREATE TABLE prova_perm (a integer)");
    EXPECT_FALSE(esiste(*altra, "prova_perm"));
    EXPECT_FALSE(esiste(db(), "prova_perm"));
}

TEST_F(RigheInCorsoTest, CreaLaTabellaConLeColonneDelDocumentoInvisibileAdAltreSessioni) {
    RigheDDTInCorso lavoro(db());
    lavoro.crea();
    lavoro.crea();   // a second window of the same connection finds it and creates nothing
    // The comparison fixes the order of the columns as well as their names and types, so a column
    // added or moved in the table has to be changed here too.
    EXPECT_EQ(
        strutturaLavoro(db()),
        "id_ddt_uscita integer, riga smallint, codice_articolo character varying(20), "
        "codice_unita_misura character varying(3), revisione_articolo integer, quantita numeric(14,4), "
        "prezzo_listino numeric(14,4), magazzino_provenienza character varying(10), descrizione_riga text, "
        "id_ordine_cliente integer, id_ordine_fornitore integer, ordine_cliente_numero_riga integer, "
        "ordine_fornitore_numero_riga integer, sconto_1 numeric(4,1), id_packing integer, "
        "posizione_riga_aggiuntiva smallint, sconto_2 numeric(4,1), sconto_3 numeric(4,1), sconto_4 numeric(4,1), "
        "origine_riga smallint");
    // Colonne() must keep step with the table: the list above has twenty columns.
    EXPECT_EQ(RigheDDTInCorso::Colonne().size(), 20);
    auto altra = altraConnessione();
    // to_regclass gives NULL for an unknown table where a regclass cast would raise an error, so
    // absence can be tested directly.
    EXPECT_TRUE(altra->scalarValue("SELECT to_regclass('pg_temp.ddt_uscita_righe_in_corso')").isNull());
    RigheDDTInCorso suo(*altra);
    EXPECT_FALSE(suo.esiste());
}

TEST_F(RigheInCorsoTest, PosizioniSempreSopraLaPiuAltaEScrittureSuUnaSolaRiga) {
    RigheDDTInCorso lavoro(db());
    lavoro.crea();
    // On an empty table the first free position is 1, because 0 is what packing rows carry.
    EXPECT_EQ(lavoro.prossimaPosizione(), 1);
    // Rows put in by a caller (a dependent row too) take the next free position each.
    lavoro.inserisci(
        {{"codice_articolo", "A"}, {"quantita", 2}, {"posizione_riga_aggiuntiva", lavoro.prossimaPosizione()}});
    lavoro.inserisci(
        {{"codice_articolo", "B"}, {"quantita", 1}, {"posizione_riga_aggiuntiva", lavoro.prossimaPosizione()}});
    // A packing row sits at position 0 and does not move the highest one, which is still 2 here,
    // so the next added position is 3.
    lavoro.inserisci({{"codice_articolo", "A"}, {"id_packing", 7}, {"posizione_riga_aggiuntiva", 0}});
    EXPECT_EQ(lavoro.aggiungiPosizione(), 3);
    RigheDDTInCorso::ValoriRiga v;
    v.codiceArticolo = "B";
    v.quantita = 4;
    v.prezzo = QVariant::fromValue(Decimal("1.23456"));
    // The return value is the number of rows written, and it must be 1: the packing row and the
    // other positions stay as they are.
    EXPECT_EQ(lavoro.aggiornaPosizione(2, v, {}), 1);
    // The column is numeric(14,4), so 1.23456 is stored rounded to 1.2346.
    EXPECT_EQ(db().scalar<QString>("SELECT prezzo_listino::text FROM ddt_uscita_righe_in_corso"
                                   " WHERE posizione_riga_aggiuntiva = 2"),
              "1.2346");
    EXPECT_THROW(lavoro.inserisci({{"colonna_inesistente", 1}}), EKvaError);
    EXPECT_EQ(lavoro.eliminaArticoloSenzaPacking("A"), 1);   // the packing row stays
    EXPECT_EQ(lavoro.eliminaPosizione(2), 1);
    // Of four rows two are gone, A at position 1 and B at position 2. The packing row and the
    // added row at position 3 remain.
    EXPECT_EQ(lavoro.elenca().rowCount(), 2);
    lavoro.svuota();
    EXPECT_TRUE(lavoro.elenca().isEmpty());
}

TEST_F(RigheInCorsoTest, CaricaDaDDTRigheDigitateEPacking) {
    ordine(500, "ABC", QDate(2025, 3, 5), {{"A", 5}, {"B", 3}});
    db().execScript(
        "UPDATE ordini_clienti_righe SET rif_riga = 7 WHERE id_ordine_cliente = 500 AND numero_riga = 1;"
        "INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, codice_soggetto, codice_causale, da_evadere)"
        "  VALUES (40, '202500001', '2025', 'C1', 'VEN', false);"
        "INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, quantita, prezzo_listino,"
        "  id_ordine_cliente, ordine_cliente_numero_riga, posizione_riga_aggiuntiva)"
        "  VALUES (40, 1, 'A', 2, 10, 500, 1, 1), (40, 2, 'B', 1, 3, NULL, NULL, 0);"
        "INSERT INTO packing (id_packing, codice_soggetto, id_ddt_uscita) VALUES (70, 'C1', 40);"
        "INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata, id_ordine_cliente,"
        "  riga_ordine_cliente) VALUES (70, 'B', 3, 500, 2);");
    RigheDDTInCorso lavoro(db());
    lavoro.crea();
    // This leftover row must vanish: loading replaces the content of the working table and does
    // not add to it.
    lavoro.inserisci({{"codice_articolo", "X"}});
    lavoro.caricaDaDDT(40);
    const RowSet r = db().query("SELECT codice_articolo, quantita::text, ordine_cliente_numero_riga, id_packing,"
                                " posizione_riga_aggiuntiva, prezzo_listino::text, descrizione_riga"
                                " FROM ddt_uscita_righe_in_corso ORDER BY codice_articolo");
    // Two rows, not three: the stored row at position 0 is not loaded as a typed row, since the
    // packing supplies it.
    ASSERT_EQ(r.rowCount(), 2);
    // The typed row keeps the line it fulfilled, not that line's first row (rif_riga 7).
    EXPECT_EQ(r.at(0, "codice_articolo").asString(), "A");
    EXPECT_EQ(r.at(0, "ordine_cliente_numero_riga").asInteger(), 1);
    // The packing row: price and description of the order line, no position.
    EXPECT_EQ(r.at(1, "id_packing").asInteger(), 70);
    EXPECT_EQ(r.at(1, "posizione_riga_aggiuntiva").asInteger(), 0);
    EXPECT_EQ(r.at(1, "prezzo_listino").asString(), "5.0000");
    EXPECT_EQ(r.at(1, "quantita").asString(), "3.0000");
}

TEST_F(RigheInCorsoTest, CompattaRigheOrdiniRiuniscePezziAperti) {
    ordine(600, QString(), QDate(2025, 1, 1), {{"A", 2}, {"A", 3}, {"B", 1}});
    db().execScript("UPDATE ordini_clienti_righe SET rif_riga = 1 WHERE id_ordine_cliente = 600 AND numero_riga < 3;");
    db().query("SELECT compatta_righe_ordini()");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(numero_riga || ':' || codice_articolo || ':' || quantita, ' '"
                                   " ORDER BY numero_riga) FROM ordini_clienti_righe WHERE id_ordine_cliente = 600"),
              "1:A:5 3:B:1");
}
