-- 0080_richieste_offerta.sql — the copy of a request for quotation made by
-- "Clona Richiesta Offerta".
--
-- clona_richiesta_offerta_fornitore(id): a new request under the next number
-- of the yearly counter "id_richiesta_offerta_fornitore" (year of today, the
-- copy's date) with the header of the given one, dated today, and its lines
-- under the same numbers. The supplier's answer belongs to the original, so
-- the copy's lines have no minimum order quantity and no lead time.
-- Returns the new id, 0 when the request does not exist.

CREATE OR REPLACE FUNCTION clona_richiesta_offerta_fornitore(p_id_richiesta_offerta_fornitore integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_nuovo integer;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM richiesta_offerta_fornitori
                    WHERE id_richiesta_offerta_fornitore = p_id_richiesta_offerta_fornitore) THEN
        RETURN 0;
    END IF;
    v_nuovo := get_next_id('id_richiesta_offerta_fornitore', extract(year FROM current_date)::integer)::integer;

    INSERT INTO richiesta_offerta_fornitori (id_richiesta_offerta_fornitore, data_richiesta_offerta, codice_soggetto,
           referente_fornitore, relatore_richiesta_offerta, descrizione_testata, note)
    SELECT v_nuovo, current_date, codice_soggetto, referente_fornitore, relatore_richiesta_offerta,
           descrizione_testata, note
      FROM richiesta_offerta_fornitori
     WHERE id_richiesta_offerta_fornitore = p_id_richiesta_offerta_fornitore;

    INSERT INTO richiesta_offerta_fornitori_righe (id_richiesta_offerta_fornitore, numero_riga, codice_articolo,
           revisione_articolo, codice_marca, codice_articolo_fornitore, descrizione_aggiuntiva, codice_unita_misura,
           quantita, data_consegna_prevista, prezzo_unitario, quantita_ordinabile, lead_time_consegna)
    SELECT v_nuovo, numero_riga, codice_articolo, revisione_articolo, codice_marca, codice_articolo_fornitore,
           descrizione_aggiuntiva, codice_unita_misura, quantita, data_consegna_prevista, prezzo_unitario, NULL, NULL
      FROM richiesta_offerta_fornitori_righe
     WHERE id_richiesta_offerta_fornitore = p_id_richiesta_offerta_fornitore;

    RETURN v_nuovo;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.080');
