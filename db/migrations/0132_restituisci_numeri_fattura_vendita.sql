-- The sales invoices' series has no gaps: when the last invoices of a year
-- are deleted (the batch run's "Elimina Fatture Create"), their numbers go
-- back to the counter, so the next invoice takes the first of them. Only
-- the tail of the series can be given back: under the counter's lock (the
-- one get_next_id takes, held by a numbered save until its commit) the
-- counter must stand at p_ultimo and no invoice of the year may still hold a
-- number from p_primo to p_ultimo. Returns the counter as it was found; the
-- caller refuses the deletion when that is not p_ultimo (a later number was
-- drawn meanwhile), and then nothing is changed.
-- With the owner's rights, as get_next_id: users never write the counters.
CREATE FUNCTION restituisci_numeri_fattura_vendita(p_anno integer, p_primo integer, p_ultimo integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_contatore integer;
BEGIN
    IF p_anno IS NULL OR p_primo IS NULL OR p_ultimo IS NULL OR p_primo < 1 OR p_ultimo < p_primo THEN
        RAISE EXCEPTION 'Attenzione: numeri di fattura da restituire non validi (% - %, anno %)',
            p_primo, p_ultimo, p_anno
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    SELECT id_fattura_vendita INTO v_contatore FROM public.parametri_contatori WHERE anno = p_anno FOR UPDATE;
    IF coalesce(v_contatore, 0) <> p_ultimo THEN
        RETURN coalesce(v_contatore, 0);
    END IF;
    IF EXISTS (SELECT 1 FROM public.fatture_vendita
                WHERE anno = p_anno AND numero_fattura BETWEEN p_primo AND p_ultimo) THEN
        RAISE EXCEPTION 'Attenzione: le fatture dal n° % al n° % dell''anno % esistono ancora',
            p_primo, p_ultimo, p_anno
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    UPDATE public.parametri_contatori SET id_fattura_vendita = p_primo - 1 WHERE anno = p_anno;
    RETURN v_contatore;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.132');
