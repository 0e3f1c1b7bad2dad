/*
 * Builds the database that the sales-link tests start from, on top of the base job-order fixture,
 * and offers derived fixtures two helpers. One turns rows of an open-rows result into the payload
 * a grid drag would carry; the other writes a planning link straight into its table. SetUp has to
 * run before a derived fixture adds links or job orders of its own, because those refer to the
 * order, customers and articles already in place.
 */
#pragma once
#include "core/grid/MimeRegistro.h"
#include "production/commesse/CommesseTestComune.h"
#include "production/commesse/LegamiCommessa.h"

// Customers C1 (list L1: ASS at 12.5, discounts 10/5/2/1, fiscal address 1)
// and C2, the sales causal V01 (not invoiced) and the invoiced F01, and the
// order 101 of C1 with three open rows of ASS (5, 7, 9 pieces).
class LegamiDbTest : public CommesseDbTest {
protected:
    void SetUp() override {
        // The base fixture goes first: the script below prices and orders article ASS but does not
        // insert it.
        CommesseDbTest::SetUp();
        db().execScript(
            "INSERT INTO listini (codice_listino, revisione_listino, validita_dal, validita_al)"
            "  VALUES ('L1', 0, '2026-01-01', '2026-12-31');"
            "INSERT INTO articoli_x_listino (codice_listino, revisione_listino, codice_articolo, quantita, prezzo)"
            "  VALUES ('L1', 0, 'ASS', 1, 12.5);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, codice_listino, sconto_1,"
            "  sconto_2, sconto_3, sconto_4) VALUES ('C1', 'Cliente Uno', true, 'L1', 10, 5, 2, 1),"
            "  ('C2', 'Cliente Due', true, NULL, 0, 0, 0, 0);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale)"
            "  VALUES ('C1', 1, true), ('C2', 2, true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo, fatturabile)"
            "  VALUES ('V01', 'Vendita', 'S', 'A', false), ('F01', 'Fattura', 'S', 'A', true);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto, codice_causale, riferimento_cliente)"
            "  VALUES (101, 'C1', 'V01', 'RIF-A');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            "  revisione_articolo, quantita, stato_riga, data_consegna_prevista) VALUES"
            "  (101, 1, 1, 'ASS', 0, 5, 0, '2026-04-01'), (101, 2, 2, 'ASS', 0, 7, 0, '2026-04-02'),"
            "  (101, 3, 3, 'ASS', 0, 9, 0, '2026-04-03');");
    }

    // The payload of open rows as the open-rows grid drags them.
    static PayloadRegistro righeAperte(const RowSet& aperte, const std::vector<int>& righe) {
        // Both columns form the key, since a row number by itself does not tell one order from
        // another.
        return mimeRegistro::daRowSet(legamiCommessa::RegistroOrdiniAperti, aperte,
                                      {"id_ordine_cliente", "numero_riga"}, righe);
    }

    void legame(int idPPP, const QVariant& commessa, int livello, const QVariant& ordine = {},
                const QVariant& riga = {}) {
        // An omitted or invalid QVariant stands for NULL, so a link can carry an order row without
        // a job order, as in legame(5, QVariant(), 0, 101, 1), or a job order without an order
        // row, as in legame(5, "M", 0). Links with the same idPPP belong to one planning; level 0
        // marks the main job order and 1 a sub-job order.
        db().exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame, id_ordine_cliente,"
                  " numero_riga) VALUES (:p, :c, :l, :o, :r)",
                  {{"p", idPPP}, {"c", commessa}, {"l", livello}, {"o", ordine}, {"r", riga}});
    }
};
