#pragma once
#include "support/DbTest.h"

// Warehouses MA (storage) and MCL (subcontractor's); causals VEN (active,
// invoiceable), CLV (passive, into a destination warehouse), PAR (active,
// "consegna parte di"); articles A and B (raw material) and K (a kit class
// with BOMs); list L1 with A at 10.00 from 1 piece and 8.00 from 5; customer
// C1 (list L1, discounts 10 and 5, agent AG1, VAT number), customer C2
// (fiscal code only, no agent), supplier F1; one fiscal address each.
class DDTTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio, magazzino_conto_lavoro)"
            "  VALUES ('MA', 'Mag A', true, false), ('MCL', 'Conto Lavoro', false, true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo, fatturabile,"
            "  consegna_parte_di, contropartita) VALUES ('VEN', 'Vendita', 'S', 'A', true, false, false),"
            "  ('CLV', 'Conto lavoro', 'S', 'P', false, false, true), ('PAR', 'Parte di', 'S', 'A', true, true, false);"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al)"
            "  VALUES ('L1', 0, 'Base', '2000-01-01', '2199-12-31');"
            "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
            "  genera_distinta) VALUES ('KIT', 'Kit', 2, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione) VALUES ('A', 'Vite', 'MP', 'PZ', 'MA'), ('B', 'Dado', 'MP', 'PZ', 'MA'),"
            "  ('K', 'Kit', 'KIT', 'PZ', 'MA');"
            "INSERT INTO articoli_x_listino VALUES ('L1', 0, 'A', -1, 1, 10), ('L1', 0, 'A', -1, 5, 8);"
            "INSERT INTO agenti (codice_agente, cognome_agente, nome_agente) VALUES ('AG1', 'Rossi', 'Mario');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo,"
            "  codice_listino, sconto_1, sconto_2, partita_iva, codice_fiscale, codice_agente) VALUES"
            "  ('C1', 'Alfa Srl', true, false, true, 'L1', 10, 5, '01234567890', NULL, 'AG1'),"
            "  ('C2', 'Beta', true, false, true, NULL, 0, 0, NULL, 'BTABTA80A01H501Z', NULL),"
            "  ('F1', 'Fornitore Uno', false, true, true, NULL, 0, 0, NULL, 'FRNFRN80A01H501Z', NULL);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo, cap, citta) VALUES ('C1', 11, true, 'Via Roma 1', '20100', 'Milano'),"
            "  ('C2', 21, true, 'Via Po 2', '10100', 'Torino'), ('F1', 31, true, 'Via Terzi 3', '40100', 'Bologna');");
    }

    // An order of C1 under the causal with one open line per (article, quantity).
    void ordine(int id, const QString& riferimento, const QDate& data,
                const QList<std::pair<QString, int>>& righe, const QString& causale = "VEN",
                const QString& termini = QString()) {
        db().exec("INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, codice_soggetto, riferimento_cliente,"
                  " codice_causale, termini_pagamento) VALUES (:id, :d, 'C1', :r, :c, :t)",
                  {{"id", id}, {"d", data}, {"r", riferimento.isEmpty() ? QVariant() : QVariant(riferimento)},
                   {"c", causale}, {"t", termini.isEmpty() ? QVariant() : QVariant(termini)}});
        int n = 0;
        for (const auto& [articolo, q] : righe) {
            ++n;
            db().exec(
                "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                " descrizione_riga, quantita, prezzo_unitario, stato_riga) VALUES (:id, :n, :n, :a, :a, :q, 5, 0)",
                {{"id", id}, {"n", n}, {"a", articolo}, {"q", q}});
        }
    }
};
