-- 0069_clona_ordine_cliente.sql — the copy of a customer order made by the
-- clone dialog of the order window.
--
-- clona_ordine_cliente(id_ordine_cliente, data_consegna, riferimento): a new
-- order under the next number of the yearly counter "id_ordine_cliente"
-- (year of today, the new order's date) with the header of the given one,
-- dated today, the given delivery date and customer reference, and its lines
-- (cancelled ones left out) as lines to be fulfilled on that date, with their
-- attribute values. Nothing that ties the original to other documents is
-- copied: offer, delivery note, invoice and project links stay empty, so the
-- offer lines stay taken by the original only. Returns the new id, 0 when
-- the order does not exist or has no line to copy.

CREATE OR REPLACE FUNCTION clona_ordine_cliente(p_id_ordine_cliente integer, p_data_consegna date,
                                                p_riferimento text)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_nuovo integer;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM ordini_clienti_righe
                    WHERE id_ordine_cliente = p_id_ordine_cliente AND stato_riga NOT IN (2, 4)) THEN
        RETURN 0;
    END IF;
    v_nuovo := get_next_id('id_ordine_cliente', extract(year FROM current_date)::integer)::integer;

    INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, data_consegna_prevista, codice_soggetto,
           riferimento_cliente, referente, relatore_ordine, codice_causale, codice_agente, riferimento_agente,
           descrizione, note, termini_pagamento, modalita_pagamento, esecuzione_trasporto, codice_vettore,
           codice_soggetto_destinazione, seriale_indirizzo_destinazione, acconto_percentuale, acconto_valore,
           qac_percentuale, qac_valore, richiamo_acconto, flag_ordine_cliente_confermato,
           flag_vincolo_di_magazzino, scadenza, imballo_incluso)
    SELECT v_nuovo, current_date, p_data_consegna, codice_soggetto, p_riferimento, referente, relatore_ordine,
           codice_causale, codice_agente, riferimento_agente, descrizione, note, termini_pagamento,
           modalita_pagamento, esecuzione_trasporto, codice_vettore, codice_soggetto_destinazione,
           seriale_indirizzo_destinazione, acconto_percentuale, acconto_valore, qac_percentuale, qac_valore,
           richiamo_acconto, flag_ordine_cliente_confermato, flag_vincolo_di_magazzino, scadenza, imballo_incluso
      FROM ordini_clienti
     WHERE id_ordine_cliente = p_id_ordine_cliente;

    INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,
           revisione_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1,
           sconto_2, sconto_3, sconto_4, percentuale_provvigioni, data_consegna_prevista,
           data_spedizione_prevista, stato_riga, data_inserimento, descrizione_aggiuntiva_fattura,
           numero_riga_dipendenza_evasione, codice_magazzino, codice_iva)
    SELECT v_nuovo, numero_riga, rif_riga, codice_articolo, revisione_articolo, descrizione_riga,
           codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,
           percentuale_provvigioni, p_data_consegna, p_data_consegna, 0, now(), descrizione_aggiuntiva_fattura,
           -- a dependency on a line left out would never be fulfilled
           CASE WHEN numero_riga_dipendenza_evasione IN (SELECT d.numero_riga FROM ordini_clienti_righe d
                      WHERE d.id_ordine_cliente = p_id_ordine_cliente AND d.stato_riga NOT IN (2, 4))
                THEN numero_riga_dipendenza_evasione END,
           codice_magazzino, codice_iva
      FROM ordini_clienti_righe
     WHERE id_ordine_cliente = p_id_ordine_cliente AND stato_riga NOT IN (2, 4);

    INSERT INTO ordini_clienti_righe_attributi_valori (id_ordine_cliente, rif_riga, codice_attributo,
           valore_attributo)
    SELECT v_nuovo, v.rif_riga, v.codice_attributo, v.valore_attributo
      FROM ordini_clienti_righe_attributi_valori v
     WHERE v.id_ordine_cliente = p_id_ordine_cliente
       AND v.rif_riga IN (SELECT rif_riga FROM ordini_clienti_righe WHERE id_ordine_cliente = v_nuovo);

    RETURN v_nuovo;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.069');
