/*
 * Seeds the database before each test with a small company: articles, bills of materials, one
 * machine and customer order 500. Tests then add order lines, either as database rows or as the
 * in-memory selection that the simulation takes, and both forms name order 500 and revision 0. Due
 * dates are counted from today.
 */
#pragma once
#include "db/Connection.h"
#include "planning/simulazione.h"
#include "support/DbTest.h"
#include <QStringList>

// ASS (phases 10 MONT with machine class CL1, default machine M1, and 20
// COLL; components VITE, bought, and SUB, made) and SUB (phase 10, VITE).
// SCO is a made component of KIT kept on minimum stock. The fiscal year is
// 2026 with real ticket counter 7 and a provisional one left at 99.
class SimulazioneDbTest : public DbTest {
protected:
    // The base fixture goes first because db() is used straight after. Derived fixtures call this
    // before their own inserts, which refer to these articles and to order 500.
    void SetUp() override {
        DbTest::SetUp();
        // One ASS needs 6 VITE in all: 4 directly, plus 2 SUB with 1 each. Bought VITE is listed
        // at revision -1, made components at 0. Tests work out figures from these rows: 10 ASS at
        // 5 minutes in phase 10 give 50 minutes, or 0.83 hours.
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('AZ', 'Azienda', false),"
            "  ('CL', 'Cliente', true);"
            "INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio, sn_creati_in_produzione)"
            "  VALUES ('AZ', 2026, false);"
            "INSERT INTO parametri_contatori (anno, id_bolla_lavoro, id_bolla_lavoro_pro, id_commessa)"
            "  VALUES (2026, 7, 99, 40);"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_distinta, genera_sn, tracciabile) VALUES ('SN', 'Serializzati', 2, true, true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  tracciabile, quantita_minima) VALUES"
            "  ('ASS', 'Assieme', 'SL', 'PZ', true, 0), ('SUB', 'Sottoassieme', 'SL', 'PZ', true, 0),"
            "  ('VITE', 'Vite', 'MP', 'PZ', false, 0), ('KIT', 'Kit', 'SL', 'PZ', true, 0),"
            "  ('SCO', 'A scorta', 'SL', 'PZ', true, 5), ('SER', 'Serializzato', 'SN', 'PZ', true, 0);"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, descrizione_risorsa_tecnologica)"
            "  VALUES ('M1', 'Pressa');"
            "INSERT INTO classi_risorse_tecnologiche (codice_classe_risorsa, descrizione_classe_risorsa,"
            "  codice_risorsa_default) VALUES ('CL1', 'Presse', 'M1');"
            "INSERT INTO attivita (codice_attivita, nome_attivita, codice_unita_misura) VALUES"
            "  ('MONT', 'Montaggio', 'MIN'), ('COLL', 'Collaudo', 'MIN');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, codice_magazzino) VALUES"
            "  (50, 'ASS', 0, 'WP03'), (53, 'SUB', 0, 'WP03'), (54, 'KIT', 0, 'WP03'), (55, 'SCO', 0, 'WP03'),"
            "  (56, 'SER', 0, 'WP03');"
            "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,"
            "  codice_classe_risorsa) VALUES (50, 10, 'MONT', 'WP03', 5, 'CL1'), (50, 20, 'COLL', 'WP03', 0, NULL),"
            "  (53, 10, 'MONT', 'WP03', 1, 'CL1'), (54, 10, 'MONT', 'WP03', 1, NULL),"
            "  (56, 10, 'MONT', 'WP03', 1, NULL);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo, quantita)"
            "  VALUES (50, 10, 'VITE', -1, 4), (50, 10, 'SUB', 0, 2), (53, 10, 'VITE', -1, 1),"
            "  (54, 10, 'SCO', 0, 1);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine) VALUES (500, 'CL', now());");
    }

    // Moves with the clock because a simulation whose end date is before today is refused with a
    // warning. It is the same day as the current_date + 30 written by rigaOrdine.
    QDate chiusura() const { return QDate::currentDate().addDays(30); }

    void rigaOrdine(int riga, const QString& articolo, int quantita) {
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                  " revisione_articolo, quantita, data_consegna_prevista) VALUES (500, :n, :n, :a, 0, :q,"
                  " current_date + 30)",
                  {{"n", riga}, {"a", articolo}, {"q", quantita}});
    }
    // Writes nothing to the database. The braces fill the fields by position, and the last two are
    // both Decimal, so swapping ordered and planned quantity would still compile.
    simulazione::RigaSelezionata selezionata(int riga, const QString& articolo, int quantita, int pianificata) {
        return {articolo, 0, chiusura(), "500", riga, Decimal(quantita), Decimal(pianificata)};
    }
    // Reads only the first column, so callers join several values into one in the SQL. Rows keep
    // the query's order: add ORDER BY when more than one is compared.
    QStringList righe(const TestoSql& sql) {
        const RowSet r = db().query(sql);
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.value(i, 0).toString();
        return t;
    }
};
