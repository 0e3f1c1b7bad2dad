-- Bulk utilities of bills of materials and articles.

-- ---------------------------------------------------------------------------
-- Making an article serialised
-- ---------------------------------------------------------------------------

-- Moves the article to a class that generates serial numbers, makes it traced
-- and sets the quantity per label of every BOM revision. Runs in the caller's
-- transaction and writes nothing unless every check passes: the new class
-- must generate serial numbers and no revision may hold stock (checked again
-- here, whatever the program checked before). While it changes the class it
-- sets the transaction-local setting kanvatra.conversione_serializzato to
-- 'on': a guard on the class of an article with movements must let a change
-- through while that setting is on, and nothing else sets it. p_nome_utente
-- names who asked for the conversion in the refusals' detail.
CREATE OR REPLACE FUNCTION trasforma_articolo_non_serializzato_in_serializzato(
    p_codice_articolo text, p_nuovo_codice_classe_articolo text, p_nome_utente text, p_qtaperetichetta integer)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_genera_sn boolean;
    v_revisione integer;
    v_giacenza  numeric;
BEGIN
    PERFORM 1 FROM public.articoli a WHERE a.codice_articolo = p_codice_articolo FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Articolo % inesistente', p_codice_articolo USING ERRCODE = 'no_data_found';
    END IF;
    SELECT k.genera_sn INTO v_genera_sn
      FROM public.classi_articolo k WHERE k.codice_classe_articolo = p_nuovo_codice_classe_articolo;
    IF NOT coalesce(v_genera_sn, false) THEN
        RAISE EXCEPTION 'La classe articolo % non genera numeri di serie', coalesce(p_nuovo_codice_classe_articolo, '')
            USING ERRCODE = 'check_violation', DETAIL = 'Utente: ' || coalesce(p_nome_utente, '');
    END IF;
    IF p_qtaperetichetta IS NULL OR p_qtaperetichetta < 1 THEN
        RAISE EXCEPTION 'Quantità per etichetta non valida' USING ERRCODE = 'check_violation';
    END IF;
    FOR v_revisione IN
        SELECT d.revisione_articolo FROM public.distinta_base d
         WHERE d.codice_articolo = p_codice_articolo ORDER BY d.revisione_articolo
    LOOP
        v_giacenza := public.get_giacenza_articolo(p_codice_articolo, v_revisione);
        IF v_giacenza <> 0 THEN
            RAISE EXCEPTION 'Articolo con giacenza % alla revisione %', v_giacenza, v_revisione
                USING ERRCODE = 'check_violation', DETAIL = 'Utente: ' || coalesce(p_nome_utente, '');
        END IF;
    END LOOP;
    PERFORM set_config('kanvatra.conversione_serializzato', 'on', true);
    UPDATE public.articoli a
       SET codice_classe_articolo = p_nuovo_codice_classe_articolo, tracciabile = true
     WHERE a.codice_articolo = p_codice_articolo;
    UPDATE public.distinta_base d SET quantita_etichetta = p_qtaperetichetta
     WHERE d.codice_articolo = p_codice_articolo;
    PERFORM set_config('kanvatra.conversione_serializzato', 'off', true);
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.048');
