-- 0075_clona_ordine_fornitore.sql — the copy of a purchase order made by the
-- clone dialog of the order window.
--
-- clona_ordine_fornitore(id_ordine_fornitore, data_consegna): a new order
-- under the next number of the yearly counter "id_ordine_fornitore" (year of
-- today, the new order's date) with the header of the given one, dated today
-- with the given delivery date, and its lines (cancelled ones left out) as
-- lines still to be confirmed (state 9) due on that date. What belongs to the
-- original's life is not copied: no line is a remainder of another in the
-- copy (each line is its own reference, rif_riga = numero_riga), and the day materials were sent to a subcontractor stays empty.
-- Returns the new id, 0 when the order does not exist or has no line to copy.

CREATE OR REPLACE FUNCTION clona_ordine_fornitore(p_id_ordine_fornitore integer, p_data_consegna date)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_nuovo integer;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM ordini_fornitori_righe
                    WHERE id_ordine_fornitore = p_id_ordine_fornitore AND stato_riga <> 2) THEN
        RETURN 0;
    END IF;
    v_nuovo := get_next_id('id_ordine_fornitore', extract(year FROM current_date)::integer)::integer;

    INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, data_ordine, data_consegna_prevista,
           relatore_ordine, referente_fornitore, descrizione_testata, note, termini_pagamento, modalita_pagamento,
           esecuzione_trasporto, codice_vettore, codice_causale, rif_ordine, codice_trasporto, per_conto_lavoro,
           tipo_ordine, imballo_incluso, seriale_indirizzo_destinazione)
    SELECT v_nuovo, codice_soggetto, current_date, p_data_consegna, relatore_ordine, referente_fornitore,
           descrizione_testata, note, termini_pagamento, modalita_pagamento, esecuzione_trasporto, codice_vettore,
           codice_causale, rif_ordine, codice_trasporto, per_conto_lavoro, tipo_ordine, imballo_incluso,
           seriale_indirizzo_destinazione
      FROM ordini_fornitori
     WHERE id_ordine_fornitore = p_id_ordine_fornitore;

    INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo, revisione_articolo,
           codice_marca, descrizione_aggiuntiva, codice_articolo_fornitore, codice_unita_misura, quantita,
           prezzo_unitario, sconto1, data_consegna_prevista, data_inserimento, stato_riga)
    SELECT v_nuovo, numero_riga, numero_riga, codice_articolo, revisione_articolo, codice_marca, descrizione_aggiuntiva,
           codice_articolo_fornitore, codice_unita_misura, quantita, prezzo_unitario, sconto1, p_data_consegna,
           now(), 9
      FROM ordini_fornitori_righe
     WHERE id_ordine_fornitore = p_id_ordine_fornitore AND stato_riga <> 2;

    RETURN v_nuovo;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.075');
