/*
 * Seeds one invoice, the order it bills and its ledger rows for the commission tests, and lets a
 * test add credit or debit notes through nota(). Amounts and percentages are written but
 * commissions are not: the database computes them as rows are inserted, so the tests read its
 * results. Tests change these rows freely and count on the figures below.
 */
#pragma once
#include "db/Connection.h"
#include "support/DbTest.h"
#include <QDate>

// Agents AG1 (Rossi Mario) and AG2 (Luca, no surname); customer C1; invoice 1
// (number 17, total 1,000) billing order 5 of AG1: line 1 of 2 × 300.00 and
// line 2 of 1 × 200.00, both at 5 %, so the lines' commissions are 30 + 10 =
// 40; its instalments of 500 on 30 April and 31 May 2026 ("XX.Inc_Prev"),
// beside its receivable row.
class ProvvigioniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The order lines carry no commission: the database fills in 2 × 300 × 5 % = 30 and 1 ×
        // 200 × 5 % = 10. The ledger rows share movement 1, and only those of type 'E' are
        // instalments.
        db().execScript(SqlDinamico(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente)"
            "  VALUES ('C1', 'Cliente Uno', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo)"
            "  VALUES ('A1', 'Uno', 'MP'), ('A2', 'Due', 'MP'), ('A3', 'Tre', 'MP');"
            "INSERT INTO agenti (codice_agente, cognome_agente, nome_agente)"
            "  VALUES ('AG1', 'Rossi', 'Mario'), ('AG2', NULL, 'Luca');"
            "INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, data_fattura, codice_soggetto,"
            "  totale) VALUES (1, 17, 2026, '2026-03-15', 'C1', 1000);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, codice_agente) VALUES (5, 'C1', 'AG1');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, quantita,"
            "  prezzo_unitario, percentuale_provvigioni, stato_riga, id_fattura_vendita)"
            "  VALUES (5, 1, 1, 'A1', 2, 300, 5, 1, 1), (5, 2, 2, 'A2', 1, 200, 5, 1, 1);"
            "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, codice_articolo, quantita,"
            "  prezzo_unitario, id_ordine_cliente, rif_riga_ordine)"
            "  VALUES (1, 1, 'A1', 2, 300, 5, 1), (1, 2, 'A2', 1, 200, 5, 2);"
            "INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere, codice_conto,"
            "  tipo_conto, id_fattura_vendita) VALUES (1, '2026-03-15', 1000, 0, '05.01', 'P', 1),"
            "  (1, '2026-04-30', 500, 0, 'XX.Inc_Prev', 'E', 1), (1, '2026-05-31', 500, 0, 'XX.Inc_Prev', 'E', 1);"));
    }

    // From 1 April to 30 June 2026, wide enough for both instalments.
    static inline const QDate Dal{2026, 4, 1};
    static inline const QDate Al{2026, 6, 30};

    // A note on invoice 1 with one line; its instalment of `avere` on `data`.
    void nota(int id, bool accredito, const char* articolo, int quantita, int prezzo, const QDate& data,
              int avere = 0) {
        // The id doubles as the note's number, and the two kind flags are always opposites.
        db().exec("INSERT INTO note_accredito_addebito_vendita (id_nota_accredito_addebito_vendita, nota_accredito,"
                  " nota_addebito, numero_nota_accredito_vendita, id_fattura_vendita, codice_soggetto)"
                  " VALUES (:id, :accredito, NOT :accredito, :id, 1, 'C1')",
                  {{"id", id}, {"accredito", accredito}});
        // No percentage is given: the note's commission has to come from the order line of the
        // same article.
        db().exec("INSERT INTO note_accredito_addebito_vendita_righe (id_nota_accredito_addebito_vendita,"
                  " numero_riga, codice_articolo, quantita, prezzo_unitario) VALUES (:id, 1, :articolo, :q, :p)",
                  {{"id", id}, {"articolo", QString::fromLatin1(articolo)}, {"q", quantita}, {"p", prezzo}});
        // The note's instalment is on the credit side, where the invoice's are debits. With the
        // default `avere` of 0 the row still places the note in the period by its date.
        db().exec("INSERT INTO movimenti_contabili (id_movimento_contabile, data_movimento, dare, avere,"
                  " codice_conto, tipo_conto, id_fattura_vendita, id_nota_accredito_addebito_vendita)"
                  " VALUES (2, :data, 0, :avere, 'XX.Inc_Prev', 'E', 1, :id)",
                  {{"id", id}, {"data", data}, {"avere", avere}});
    }
};
