-- The outgoing DDT's save compares the year's highest number with the
-- counter's last one before drawing. Read apart, with the counter not yet
-- theirs, a save that commits between the two reads makes them disagree, and
-- the next DDT asks about a numbering that is right. The check takes the
-- counter's row first, as the draw does (made when the year has none), so it
-- waits for the save that holds it and then reads both as that save left them.

-- The row of a series without gaps, locked until the caller's commit, and the
-- last number it gave (0 = none yet). Only the yearly counters of
-- parametri_contatori that keep their row.
CREATE FUNCTION contatore_blocca(p_nome text, p_anno integer) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_nome   text := lower(btrim(p_nome));
    v_ultimo bigint;
BEGIN
    IF NOT coalesce(v_nome = ANY (contatori_annuali_in_colonna()) AND NOT contatore_ammette_lacune(v_nome)
                    AND p_anno BETWEEN 1900 AND 2199, false) THEN
        RAISE EXCEPTION 'Attenzione: "%" per l''anno % non è un contatore annuale senza lacune', p_nome, p_anno
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    -- Made when the year has none, as the draw makes it: a second session
    -- making it waits for the first one's commit, then finds it.
    INSERT INTO contatori (nome, anno, ultimo) VALUES (v_nome, p_anno, 0) ON CONFLICT ON CONSTRAINT pk_contatori DO NOTHING;
    SELECT c.ultimo INTO v_ultimo FROM contatori c WHERE c.nome = v_nome AND c.anno = p_anno FOR UPDATE;
    RETURN coalesce(v_ultimo, 0);
END;
$$;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.155');
