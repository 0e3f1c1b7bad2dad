-- Machine cards by day and the year calendar of day categories.

-- How many machine cards (schede_macchina) machine `codice_risorsa` has on
-- day `data`: the card scheduler marks a day with cards.
CREATE FUNCTION get_json_schedulazione_giorno_risorsa(data date, codice_risorsa text)
RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT count(*)::integer FROM schede_macchina s
    WHERE s.data_pianificazione = get_json_schedulazione_giorno_risorsa.data
      AND s.codice_risorsa_tecnologica = get_json_schedulazione_giorno_risorsa.codice_risorsa;
$$;

-- Rewrites the year `anno` of both day calendars from the company week
-- (tipical_week) and the recurring holidays (festivita), by the rule of
-- get_calendario_mese: a holiday's category wins over the week day's.
-- calendario gets one row per day of the year (a day whose category comes
-- from neither keeps a NULL category); calendario_aziendale, which the
-- per-machine log reads, gets the same days with their category, leaving out
-- the days without one (its category is required). Returns the days written
-- to calendario.
CREATE FUNCTION genera_calendario_annuale(anno integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_anno    integer := genera_calendario_annuale.anno;
    v_giorni  integer;
BEGIN
    IF v_anno IS NULL OR v_anno < 1 THEN
        RAISE EXCEPTION 'Anno non valido: %', v_anno USING ERRCODE = '22023';
    END IF;
    DELETE FROM calendario c WHERE c.anno = v_anno;
    DELETE FROM calendario_aziendale a
    WHERE a.data_di_lavoro BETWEEN make_date(v_anno, 1, 1) AND make_date(v_anno, 12, 31);

    INSERT INTO calendario (anno, mese, giorno, id_categoria)
    SELECT v_anno, m, extract(day FROM g.data)::integer, g.stato
    FROM generate_series(1, 12) m
    CROSS JOIN LATERAL get_calendario_mese(m, v_anno) g;
    GET DIAGNOSTICS v_giorni = ROW_COUNT;

    INSERT INTO calendario_aziendale (data_di_lavoro, id_categoria)
    SELECT make_date(v_anno, c.mese, c.giorno), c.id_categoria
    FROM calendario c
    WHERE c.anno = v_anno AND c.id_categoria IS NOT NULL;

    RETURN v_giorni;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.093');
