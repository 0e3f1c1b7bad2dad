-- Counters compared under their own lock. The yearly counters have lived in
-- rows of their own since 0136, but the give-back of a batch run's invoices
-- still locked the year's row of parametri_contatori (a view by then) and
-- set the counter back below a number another station had drawn meanwhile,
-- and the company window wrote every counter of a year it had read, putting
-- the invoice counter back behind an invoice issued since.

-- The counters of a year named in p_nomi as they stand, with the rows of
-- the series without gaps locked until the caller's commit (in name order,
-- made when missing, as get_next_ids makes them): a station drawing one of
-- them waits for the caller, and a caller that waited sees what the station
-- committed. Whoever may number a document may hold its counter so (a draw
-- holds it as long); nothing is written but a missing row at 0.
CREATE FUNCTION blocca_contatori(p_anno integer, p_nomi text[])
RETURNS TABLE (nome text, ultimo integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_nome text;
BEGIN
    FOREACH v_nome IN ARRAY coalesce(p_nomi, ARRAY[]::text[]) LOOP
        IF NOT coalesce(v_nome = ANY (contatori_annuali_in_colonna()) AND p_anno BETWEEN 1900 AND 2199, false) THEN
            RAISE EXCEPTION 'Attenzione: "%" per l''anno % non è un contatore di parametri_contatori', v_nome, p_anno
                USING ERRCODE = 'invalid_parameter_value';
        END IF;
    END LOOP;
    INSERT INTO contatori (nome, anno, ultimo)
    SELECT DISTINCT n, p_anno, 0 FROM unnest(p_nomi) AS n WHERE NOT contatore_ammette_lacune(n)
    ORDER BY 1
    ON CONFLICT ON CONSTRAINT pk_contatori DO NOTHING;
    PERFORM 1 FROM contatori c
      WHERE c.anno = p_anno AND c.nome = ANY (p_nomi) AND NOT contatore_ammette_lacune(c.nome)
      ORDER BY c.nome FOR UPDATE;
    -- A statement of its own: it sees what a station that held a lock committed.
    RETURN QUERY SELECT n, contatore_ultimo(n, p_anno) FROM (SELECT DISTINCT unnest(p_nomi) AS n) t ORDER BY n;
END;
$$;

-- The give-back of the tail of a year's invoice series (the batch run's
-- "Elimina Fatture Create"), for every user who may delete the run: it
-- writes the counter's row itself, under that row's lock, and asks no right
-- on the company's data. Its own conditions make it safe whoever calls it:
-- the counter must stand at p_ultimo (otherwise it returns the counter as
-- found and changes nothing: the series moved on), and no invoice of the
-- year, nor a note numbered in the invoices' series, may still hold a
-- number from p_primo to p_ultimo.
CREATE OR REPLACE FUNCTION restituisci_numeri_fattura_vendita(p_anno integer, p_primo integer, p_ultimo integer)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_contatore integer;
    v_condivisa boolean;
BEGIN
    IF p_anno IS NULL OR p_primo IS NULL OR p_ultimo IS NULL OR p_primo < 1 OR p_ultimo < p_primo
       OR p_anno NOT BETWEEN 1900 AND 2199 THEN
        RAISE EXCEPTION 'Attenzione: numeri di fattura da restituire non validi (% - %, anno %)',
            p_primo, p_ultimo, p_anno
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    SELECT c.ultimo INTO v_contatore FROM contatori c
     WHERE c.nome = 'id_fattura_vendita' AND c.anno = p_anno FOR UPDATE;
    IF coalesce(v_contatore, 0) <> p_ultimo THEN
        RETURN coalesce(v_contatore, 0);
    END IF;
    -- Credit and debit notes take the invoices' numbers unless the
    -- configuration's first "Note_credito_debito" row says "false".
    v_condivisa := coalesce((SELECT s.value <> 'false' FROM sys_config_kanvatra s
                              WHERE s.categoria = 'Note_credito_debito'
                              ORDER BY s.sub_categoria, s.key LIMIT 1), true);
    IF EXISTS (SELECT 1 FROM fatture_vendita f
                WHERE f.anno = p_anno AND f.numero_fattura BETWEEN p_primo AND p_ultimo)
       OR (v_condivisa AND EXISTS (
               SELECT 1 FROM note_accredito_addebito_vendita n
                WHERE n.anno = p_anno
                  AND coalesce(n.numero_nota_accredito_vendita, n.numero_nota_addebito_vendita)
                      BETWEEN p_primo AND p_ultimo)) THEN
        RAISE EXCEPTION 'Attenzione: i numeri dal n° % al n° % dell''anno % sono ancora usati da fatture o note',
            p_primo, p_ultimo, p_anno
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    UPDATE contatori c SET ultimo = p_primo - 1 WHERE c.nome = 'id_fattura_vendita' AND c.anno = p_anno;
    RETURN v_contatore;
END;
$$;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.151');
