-- 0400_ordini_demo.sql — the open customer order the demonstration road
-- starts from.
--
-- Holds: one confirmed order of Termoidraulica Valfiorita, numbered from the
-- year's order counter, with the customer's payment terms and method, its
-- registered office as destination and the sales causal "101": ten valves and
-- twenty spare gaskets, priced from the customer's list at the ordered
-- quantity, with the customer's discount, to be delivered in two weeks. Both
-- lines are open (state 0), as the order window saves them.

WITH ordine AS (
    INSERT INTO ordini_clienti
        (id_ordine_cliente, data_ordine, data_consegna_prevista, codice_soggetto, riferimento_cliente,
         codice_causale, termini_pagamento, modalita_pagamento, codice_soggetto_destinazione,
         seriale_indirizzo_destinazione, acconto_percentuale, acconto_valore, qac_percentuale, qac_valore,
         flag_ordine_cliente_confermato, flag_vincolo_di_magazzino, imballo_incluso)
    SELECT get_next_id('id_ordine_cliente', extract(year FROM current_date)::integer)::integer,
           current_date, current_date + 14, c.codice_soggetto, 'Vs. ordine 118',
           '101', c.codice_termine_pagamento, c.codice_modalita_pagamento, c.codice_soggetto,
           i.seriale_indirizzi, 0, 0, 0, 0, true, false, false
      FROM clienti_fornitori c
      JOIN clienti_fornitori_indirizzi i ON i.codice_soggetto = c.codice_soggetto AND i.flag_indirizzo_fiscale
     WHERE c.codice_soggetto = 'CL0001'
    RETURNING id_ordine_cliente, data_consegna_prevista, codice_soggetto
)
INSERT INTO ordini_clienti_righe
    (id_ordine_cliente, numero_riga, rif_riga, codice_articolo, revisione_articolo, descrizione_riga,
     codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,
     percentuale_provvigioni, data_consegna_prevista, data_spedizione_prevista, stato_riga, data_inserimento)
SELECT o.id_ordine_cliente, r.numero, r.numero, a.codice_articolo, r.revisione, a.descrizione_articolo,
       a.codice_unita_misura, r.quantita, r.prezzo, c.sconto_1, c.sconto_2, c.sconto_3, c.sconto_4,
       0, o.data_consegna_prevista, o.data_consegna_prevista, 0, now()
  FROM ordine o
  JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto
 CROSS JOIN (VALUES
    (1, 'VS-DN20',         0,             10, 17.20),
    (2, 'GUARN-PTFE-DN20', NULL::integer, 20, 1.90))
    AS r (numero, articolo, revisione, quantita, prezzo)
  JOIN articoli a ON a.codice_articolo = r.articolo;
