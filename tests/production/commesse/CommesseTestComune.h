/*
 * Gives job-order tests a database filled with articles, activities, machines and bills of
 * materials, and helpers that add job orders and work records to it with plain SQL. SetUp fills
 * the tables before each test. A test then calls creaCommessa, launches the job order to obtain
 * its tickets, and can call registraLavorazione, which finds the ticket by job order and phase.
 * The state is shared through the tables alone, since the class has no fields.
 */
#pragma once
#include "db/Connection.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include "support/DbTest.h"

// Articles with bills of materials for the job-order tests: ASS (phases 10
// MONT in WP03 with machine class CL1 whose default machine is M1, and 20
// COLL with class CL2 that has none; components VITE and SUB in phase 10),
// SUB, SER (serialised and traceable), SNT (serialised, not traceable).
class CommesseDbTest : public DbTest {
protected:
    // The base SetUp must come first, because the script needs the database ready.
    void SetUp() override {
        DbTest::SetUp();
        // Rows that others refer to are inserted first. The bill ids 50 to 53 are fixed so that
        // the phase and component lines can name them directly. SUB is a component of ASS and also
        // has its own bill, so a job order for it can hang under phase 10 of ASS. IMB is in none
        // of the bills, which leaves it free for a test that adds a phase.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Azienda', false);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio, sn_creati_in_produzione)"
            "  VALUES ('AZ', 2026, false);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_distinta, genera_sn, tracciabile) VALUES ('SN', 'Serializzati', 2, true, true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile, note, codice_etichetta) VALUES"
            "  ('ASS', 'Assieme', 'SL', 'PZ', 'WP03', true, 'Note ASS', 'PN01'),"
            "  ('SUB', 'Sottoassieme', 'SL', 'PZ', 'AI00', true, NULL, NULL),"
            "  ('SER', 'Serializzato', 'SN', 'PZ', 'AI00', true, NULL, 'PN77'),"
            "  ('SNT', 'Serializzato non tracciato', 'SN', 'PZ', 'AI00', false, NULL, NULL),"
            "  ('VITE', 'Vite', 'MP', 'PZ', 'AI00', false, NULL, NULL);"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            "  VALUES ('M1', 'Pressa');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa,"
            "  codice_risorsa_default) VALUES ('CL1', 'Presse', 'M1'), ('CL2', 'Senza default', NULL);"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura) VALUES"
            "  ('MONT', 'Montaggio', 'MIN'), ('COLL', 'Collaudo', 'ORE'), ('IMB', 'Imballo', 'ORE');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES"
            "  (50, 'ASS', 0), (51, 'SER', 0), (52, 'SNT', 0), (53, 'SUB', 0);"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,"
            "  codice_classe_risorsa) VALUES (50, 10, 'MONT', 'WP03', 5, 'CL1'), (50, 20, 'COLL', 'WP03', 2, 'CL2'),"
            "  (51, 10, 'MONT', 'WP03', 5, 'CL1'), (52, 10, 'MONT', 'WP03', 5, 'CL1'), (53, 10, 'MONT', 'WP03', 1, "
            "'CL1');"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES"
            "  (50, 10, 'VITE', 4), (50, 10, 'SUB', 1), (51, 10, 'VITE', 2), (52, 10, 'VITE', 2), (53, 10, 'VITE', "
            "1);");
    }

    // A saved job order of `articolo` revision 0 with its bill of materials copied.
    void creaCommessa(const QString& codice, const QString& articolo = "ASS", int totale = 10, int prodotta = 0) {
        // The revision is fixed at 0, the one that has a bill in SetUp. Columns not listed here,
        // such as the description, keep their table defaults.
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " quantita_prodotta, data_avvio_previsto, data_chiusura_prevista, codice_magazzino)"
                  " VALUES (:c, :a, 0, :t, :p, '2026-03-02', '2026-03-20', 'WP03')",
                  {{"c", codice}, {"a", articolo}, {"t", totale}, {"p", prodotta}});
        // The copy follows the insert because its lines belong to the job order just saved. It
        // brings phases and components but no tickets; those come from the launch.
        KvaDBUtils::CreaDistintaCommessaDaArticolo(db(), codice, articolo, 0);
    }
    // A finished work record on a ticket of the job order's phase.
    int registraLavorazione(const QString& commessa, int fase, bool inCorso = false) {
        // Takes the highest id plus one; on an empty table max is NULL, coalesce makes it 0, and
        // the first id is 1.
        const int id = db().scalar<int>("SELECT coalesce(max(id_lavorazione), 0) + 1 FROM lavorazioni");
        // The job order must have been launched, or there is no ticket to find for this phase.
        const QString bolla = db().scalar<QString>(
            "SELECT codice_bolla_lavoro FROM bolle_di_lavoro WHERE codice_commessa = :c AND fase = :f",
            {{"c", commessa}, {"f", fase}});
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
                  " VALUES (:id, :b, '2026-03-03 08:00', '2026-03-03 10:30')",
                  {{"id", id}, {"b", bolla}});
        // Work in progress is marked by a second row with the same id and ticket. The row in
        // lavorazioni keeps its end time in both cases, so that column does not tell the two
        // apart.
        if (inCorso)
            db().exec("INSERT INTO lavorazioni_in_corso (id_lavorazione, codice_bolla_lavoro, data_ora_inizio)"
                      " VALUES (:id, :b, now())",
                      {{"id", id}, {"b", bolla}});
        // Callers use the id to assign operators or machines to the work.
        return id;
    }
    // Returns the single value of the query, so it also serves to read an id. The job order is
    // bound as :c even when the statement does not mention it, as in counts over a whole table.
    int conta(const TestoSql& sql, const QString& commessa) {
        return db().scalar<int>(sql, {{"c", commessa}});
    }
};
