/*
 * Gives the order planning tests a common starting database and short helpers to extend it. The
 * set-up writes customers, articles and order headers but no order lines; a test adds those with
 * one helper, ties them to a plan or job order with another, and reads results back as a list of
 * strings.
 */
#pragma once
#include "db/Connection.h"
#include "support/DbTest.h"
#include <QStringList>

// Customers CL1 and CL2 with orders 1 (CL1) and 2 (CL2); articles A and B.
class PianificazioneOrdiniDbTest : public DbTest {
protected:
    // The order headers come last because they name the customers written above them.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('CL1', 'Uno', true),"
            "  ('CL2', 'Due', true), ('CL3', 'Senza ordini', true);"
            "INSERT INTO parametri_contatori (anno) VALUES (2025), (2026);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A', 'Articolo A', 'SL', 'PZ'), ('B', 'Articolo B', 'SL', 'PZ');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, data_ordine, riferimento_cliente)"
            "  VALUES (1, 'CL1', now(), 'R1'), (2, 'CL2', now(), 'R2');");
    }
    // A line whose rif_riga is its own number unless given.
    void riga(int ordine, int numero, const QString& articolo, int revisione, int quantita, const QDate& consegna,
              int stato = 0, int rifRiga = -1) {
        db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                  " revisione_articolo, quantita, data_consegna_prevista, stato_riga, descrizione_riga)"
                  " VALUES (:o, :n, :r, :a, :rev, :q, :d, :s, 'Riga ' || :n)",
                  {{"o", ordine}, {"n", numero}, {"r", rifRiga < 0 ? numero : rifRiga}, {"a", articolo},
                   {"rev", revisione}, {"q", quantita}, {"d", consegna}, {"s", stato}});
    }
    // Without a job order, nullif stores NULL rather than an empty code.
    void legame(int ordine, int numero, const QVariant& idPpp, const QString& commessa = {}) {
        db().exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, codice_commessa)"
                  " VALUES (:p, :o, :n, nullif(:c, ''))",
                  {{"p", idPpp}, {"o", ordine}, {"n", numero}, {"c", commessa}});
    }
    // Keeps only the first column, in the order the query returns the rows, so a query giving
    // several rows needs its own ORDER BY.
    QStringList righe(const TestoSql& sql, const Params& p = {}) {
        const RowSet r = db().query(sql, p);
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.value(i, 0).toString();
        return t;
    }
};
