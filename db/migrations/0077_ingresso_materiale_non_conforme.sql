-- A non-conformity found while receiving goods into stock: the note's
-- report (one per note: the one its non-conformities already belong to,
-- else a new one numbered by the counter "id_rnc" of the fiscal year, its
-- detector the note's unloading operator) and one detected non-conformity
-- in it, numbered after the report's others, with the code, the stock
-- quantity, the lot (none for -2), the note, the note's subject (also as
-- origin) and the time. A step without lot names its article and warehouse
-- through the two trailing arguments; with a lot the article is the lot's
-- unless given. The note row is locked until the caller's transaction ends,
-- so two receipts of one note never open two reports. Returns the
-- id_nc_rilevata written.
CREATE OR REPLACE FUNCTION ingresso_materiale_non_conforme(
    p_id_ddt     integer,
    p_id_lotto   integer,
    p_qta        numeric,
    p_codice_nc  text,
    p_ts         timestamp,
    p_articolo   text DEFAULT NULL,
    p_magazzino  text DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_soggetto      text;
    v_responsabile  integer;
    v_rnc           integer;
    v_lotto         integer := nullif(p_id_lotto, -2);
    v_articolo      text := p_articolo;
    v_revisione     integer;
    v_anno          integer;
    v_id            integer;
BEGIN
    SELECT d.codice_soggetto, d.responsabile_carico INTO v_soggetto, v_responsabile
      FROM ddt_ingresso d WHERE d.id_ddt_ingresso = p_id_ddt
       FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'DDT di ingresso % inesistente', coalesce(p_id_ddt::text, 'NULL')
            USING ERRCODE = 'no_data_found';
    END IF;

    IF v_lotto IS NOT NULL THEN
        SELECT coalesce(v_articolo, l.codice_articolo), l.revisione_articolo INTO v_articolo, v_revisione
          FROM lotti_materiale l WHERE l.id_lotto_materiale = v_lotto;
    END IF;

    SELECT min(n.id_rnc) INTO v_rnc
      FROM non_conformita_rilevate n
     WHERE n.id_ddt_ingresso = p_id_ddt AND n.id_rnc IS NOT NULL;
    IF v_rnc IS NULL THEN
        v_anno := coalesce((SELECT max(p.anno_esercizio) FROM parametri_aziendali p),
                           extract(year FROM coalesce(p_ts, now()))::integer);
        v_rnc := get_next_id('id_rnc', v_anno);
        INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione) VALUES (v_rnc, v_responsabile);
    END IF;

    INSERT INTO non_conformita_rilevate (id_rnc, id_nc, data_ora_rilevazione, codice_nc, descrizione_nc,
                                         codice_articolo, revisione_articolo, quantita, codice_origine_nc,
                                         id_lotto_materiale, codice_magazzino, id_ddt_ingresso, codice_soggetto)
    SELECT v_rnc,
           coalesce((SELECT max(n.id_nc) FROM non_conformita_rilevate n WHERE n.id_rnc = v_rnc), 0) + 1,
           coalesce(p_ts, now()), c.codice_nc, c.descrizione_nc, v_articolo, v_revisione, p_qta, v_soggetto,
           v_lotto, p_magazzino, p_id_ddt, v_soggetto
      FROM codifica_non_conformita c
     WHERE c.codice_nc = p_codice_nc
    RETURNING id_nc_rilevata INTO v_id;
    IF v_id IS NULL THEN
        RAISE EXCEPTION 'Codice di non conformità "%" inesistente', coalesce(p_codice_nc, '')
            USING ERRCODE = 'foreign_key_violation';
    END IF;
    RETURN v_id;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.077');
