-- 0087_simulazione_pianificazione.sql — server functions of the feasibility
-- simulation and of its confirmation into job orders.
--
-- get_disponibilita_articolo: availability of an article revision at a day,
-- the last running balance of the netting up to that day.
-- bom_importa_distinta_articolo_su_commessa: a job order's BOM replaced by an
-- article revision's (the BOM dialog of the simulation).
-- aggancia_commessa_pianificazione: a simulated quantity added to a running
-- job order, as the job-order window's quantity change leaves it, with its
-- planning link.
-- pianificazione_unica_commessa: the single-job-order planning of one
-- customer-order line.

CREATE OR REPLACE FUNCTION get_disponibilita_articolo(p_codice_articolo text, p_revisione_articolo integer,
                                                      p_data date)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT s.saldo
      FROM public.aggiungisaldo(NULL, CAST(p_data AS timestamp)) WITH ORDINALITY AS s
     WHERE s.codice_articolo = p_codice_articolo
       AND (s.revisione_articolo = p_revisione_articolo
            OR (coalesce(p_revisione_articolo, -1) < 0 AND coalesce(s.revisione_articolo, -1) < 0))
     ORDER BY s.ordinality DESC
     LIMIT 1;
$$;

-- The old copy is cleared by bom_crea_distinta_per_commessa_da_articolo.
CREATE OR REPLACE FUNCTION bom_importa_distinta_articolo_su_commessa(p_codice_commessa text, p_codice_articolo text,
                                                                    p_revisione_articolo integer)
RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM public.bom_crea_distinta_per_commessa_da_articolo(p_codice_commessa, p_codice_articolo,
                                                              p_revisione_articolo);
    RETURN true;
END;
$$;

CREATE OR REPLACE FUNCTION aggancia_commessa_pianificazione(p_codice_commessa text, p_quantita_agganciata numeric,
                                                            p_id_ppp integer, p_livello_legame integer,
                                                            p_id_ordine_cliente integer, p_numero_riga integer,
                                                            p_round_to_integer boolean)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_quantita numeric := CASE WHEN p_round_to_integer THEN ceil(p_quantita_agganciata)
                               ELSE p_quantita_agganciata END;
    v_totale numeric;
BEGIN
    UPDATE public.commesse c SET quantita_totale = coalesce(c.quantita_totale, 0) + v_quantita
     WHERE c.codice_commessa = p_codice_commessa
    RETURNING c.quantita_totale INTO v_totale;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Commessa % inesistente', p_codice_commessa USING ERRCODE = 'no_data_found';
    END IF;
    PERFORM public.modifica_quantita_commessa(p_codice_commessa, v_totale);
    UPDATE public.movimenti_magazzino m SET quantita_movimento = v_totale
     WHERE m.codice_commessa = p_codice_commessa AND m.fase = 0 AND m.codice_causale = '800'
       AND m.quantita_movimento > 0 AND m.sn IS NULL;
    INSERT INTO public.legami_pianificazione (id_ppp, codice_commessa, livello_legame, quantita_legame,
                                              id_ordine_cliente, numero_riga)
    VALUES (p_id_ppp, p_codice_commessa, p_livello_legame, v_quantita,
            CASE WHEN p_livello_legame = 0 THEN p_id_ordine_cliente END,
            CASE WHEN p_livello_legame = 0 THEN p_numero_riga END);
END;
$$;

-- One job order for the whole line, with its BOM copy, not launched; its
-- link at level 0 and the head row under a new planning id.
CREATE OR REPLACE FUNCTION pianificazione_unica_commessa(p_ordine text, p_riga integer, p_quantita numeric)
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    v_riga public.ordini_clienti_righe%ROWTYPE;
    v_codice text;
    v_id_ppp integer;
BEGIN
    SELECT * INTO v_riga FROM public.ordini_clienti_righe r
     WHERE r.id_ordine_cliente = CAST(p_ordine AS integer) AND r.numero_riga = p_riga;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Riga % dell''ordine % inesistente', p_riga, p_ordine USING ERRCODE = 'no_data_found';
    END IF;
    v_codice := CAST(public.get_next_id('id_commessa', (SELECT anno_esercizio FROM public.parametri_aziendali LIMIT 1))
                     AS text);
    INSERT INTO public.commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,
                                 data_chiusura_prevista, data_avvio_previsto, codice_magazzino, commessa_confermata)
    SELECT v_codice, v_riga.codice_articolo, v_riga.revisione_articolo, p_quantita, v_riga.data_consegna_prevista,
           current_date, d.codice_magazzino, true
      FROM (SELECT 1) x
      LEFT JOIN public.distinta_base d
        ON d.codice_articolo = v_riga.codice_articolo AND d.revisione_articolo = v_riga.revisione_articolo;
    PERFORM public.bom_crea_distinta_per_commessa_da_articolo(v_codice, v_riga.codice_articolo,
                                                              v_riga.revisione_articolo);
    v_id_ppp := CAST(public.get_next_id('id_ppp', 0) AS integer);
    INSERT INTO public.legami_pianificazione (id_ppp, codice_commessa, livello_legame, quantita_legame,
                                              id_ordine_cliente, numero_riga)
    VALUES (v_id_ppp, v_codice, 0, p_quantita, v_riga.id_ordine_cliente, p_riga),
           (v_id_ppp, NULL, NULL, p_quantita, v_riga.id_ordine_cliente, p_riga);
    RETURN v_codice;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.087');
