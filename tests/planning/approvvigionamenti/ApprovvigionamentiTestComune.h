/*
 * Seeds a two-level bill of materials and offers short helpers for adding demand and stock, as a
 * common base for the planning tests. SetUp writes the master data, the counters and an order
 * without lines; each test then adds the order lines and movements it needs and reads results back
 * as lists of strings. Dates are relative to today, so the cases do not age.
 */
#pragma once
#include "db/Connection.h"
#include "support/DbTest.h"
#include <QStringList>

// PF (made, revision 0: phase 10 of 30 minutes and 20 of 60; components VITE
// ×3 bought and SEMI ×1 made) and SEMI (revision 0: phase 10 of 6 minutes;
// component LAMA ×4 bought, scrap 0.5 per piece). Fiscal year 2026, job-order
// counter at 40. Customer order 500 of customer CL ("RIF-A").
class ApprovvigionamentiDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Bought components carry revision -1, made ones a real revision. Explosions start from
        // the ids 50 (PF) and 51 (SEMI). PF's phases add up to 30 + 60 = 90 minutes, a standard
        // time of 1.5 hours; with the counter at 40, the next job order is 202600041.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore) VALUES"
            "  ('AZ', 'Azienda', false, false), ('CL', 'Cliente', true, false), ('FO', 'Fornitore', false, true);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio, sn_creati_in_produzione)"
            "  VALUES ('AZ', 2026, false);"
            "INSERT INTO parametri_contatori (anno, id_bolla_lavoro, id_bolla_lavoro_pro, id_commessa)"
            "  VALUES (2026, 7, 99, 40);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  quantita_minima) VALUES ('PF', 'Prodotto finito', 'PR', 'PZ', 0), ('SEMI', 'Semilavorato', 'SL', 'PZ', 0),"
            "  ('VITE', 'Vite', 'MP', 'PZ', 0), ('LAMA', 'Lama', 'MP', 'PZ', 0);"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura) VALUES"
            "  ('MONT', 'Montaggio', 'MIN'), ('COLL', 'Collaudo', 'MIN');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino) VALUES"
            "  (50, 'PF', 0, 'WP03'), (51, 'SEMI', 0, 'WP01');"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
            "  VALUES (50, 10, 'MONT', 'WP03', 30), (50, 20, 'COLL', 'WP03', 60), (51, 10, 'MONT', 'WP01', 6);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita,"
            "  quantita_sfrido) VALUES (50, 10, 'VITE', -1, 3, 0), (50, 10, 'SEMI', 0, 1, 0),"
            "  (51, 10, 'LAMA', -1, 4, 0.5);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine, riferimento_cliente)"
            "  VALUES (500, 'CL', current_date, 'RIF-A');");
    }

    // Adds a line to order 500, the one SetUp creates, so riga must differ between calls in a
    // test. giorni counts from today; stato 0 is an open line.
    void rigaOrdine(int riga, const QString& articolo, const QVariant& revisione, int quantita, int giorni,
                    int stato = 0) {
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                  " revisione_articolo, quantita, stato_riga, data_consegna_prevista)"
                  " VALUES (500, :n, :n, :a, CAST(:r AS integer), :q, :s, current_date + :g)",
                  {{"n", riga}, {"a", articolo}, {"r", revisione}, {"q", quantita}, {"s", stato}, {"g", giorni}});
    }
    // Adds a movement rather than setting a level, so calls accumulate: 10 and then 4 of VITE give
    // a stock of 14, and a negative quantity takes stock out. The date, ten days back, puts it
    // before today's rows.
    void giacenza(const QString& articolo, const QVariant& revisione, int quantita, const QString& magazzino = "WP01") {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
                  " quantita_movimento) VALUES (:a, CAST(:r AS integer), now() - interval '10 days', :m, :q)",
                  {{"a", articolo}, {"r", revisione}, {"m", magazzino}, {"q", quantita}});
    }
    // Reads just the first column, so queries join their fields into one string. Row order is the
    // query's own: without ORDER BY, compare single rows only.
    QStringList righe(const TestoSql& sql) {
        const RowSet r = db().query(sql);
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.value(i, 0).toString();
        return t;
    }
};
