-- Serial numbers of a job order: creation from the job-order window and at launch.

-- ---------------------------------------------------------------------------
-- One creation rule for both callers
-- ---------------------------------------------------------------------------

-- Creates p_quantita serial numbers of the article for the job order, one unit
-- each, numbered on from the article's highest serial, at the job order's
-- revision, phase 0, with the article's label code. Creators of one article
-- queue on an advisory lock held to the end of their transaction, and each
-- reads the highest serial only once it holds the lock, so two callers never
-- hand out the same number. Returns how many were created.
CREATE OR REPLACE FUNCTION sn_crea_numeri_commessa(p_codice_articolo text, p_codice_commessa text,
                                                   p_quantita integer) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    v_revisione integer;
    v_etichetta text;
    v_ultimo integer;
BEGIN
    IF coalesce(p_quantita, 0) <= 0 THEN
        RETURN 0;
    END IF;
    SELECT c.revisione_articolo INTO v_revisione FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Commessa % inesistente', p_codice_commessa USING ERRCODE = 'no_data_found';
    END IF;
    SELECT a.codice_etichetta INTO v_etichetta FROM public.articoli a WHERE a.codice_articolo = p_codice_articolo;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Articolo % inesistente', p_codice_articolo USING ERRCODE = 'no_data_found';
    END IF;
    PERFORM pg_advisory_xact_lock(hashtext('sn:' || p_codice_articolo));
    SELECT coalesce(max(s.sn), 0) INTO v_ultimo FROM public.sn s WHERE s.codice_articolo = p_codice_articolo;
    INSERT INTO public.sn (codice_articolo, sn, revisione_articolo, codice_commessa, fase, codice_etichetta,
                           quantita_per_etichetta)
    SELECT p_codice_articolo, v_ultimo + g, v_revisione, p_codice_commessa, 0, v_etichetta, 1
      FROM generate_series(1, p_quantita) g;
    RETURN p_quantita;
END;
$$;

-- "Applica" of the job-order window's serial panel: p_quantita more serials
-- of the article for the job order.
CREATE OR REPLACE FUNCTION insert_sn(p_quantita integer, p_codice_articolo text, p_codice_commessa text)
RETURNS integer
LANGUAGE sql VOLATILE AS $$
    SELECT public.sn_crea_numeri_commessa(p_codice_articolo, p_codice_commessa, p_quantita);
$$;

-- At launch: the job order's own article, until its serials cover its total
-- (rounded up).
CREATE OR REPLACE FUNCTION crea_sn_per_commessa(p_codice_commessa text) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    v_commessa public.commesse%ROWTYPE;
    v_esistenti numeric;
BEGIN
    SELECT * INTO v_commessa FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Commessa % inesistente', p_codice_commessa USING ERRCODE = 'no_data_found';
    END IF;
    -- the count is taken under the article's lock too, so two launches of one
    -- job order do not both create the missing serials
    PERFORM pg_advisory_xact_lock(hashtext('sn:' || v_commessa.codice_articolo));
    SELECT coalesce(sum(s.quantita_per_etichetta), 0) INTO v_esistenti
      FROM public.sn s WHERE s.codice_commessa = p_codice_commessa;
    RETURN public.sn_crea_numeri_commessa(v_commessa.codice_articolo, p_codice_commessa,
                                          greatest(ceil(v_commessa.quantita_totale - v_esistenti), 0)::integer);
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.046');
