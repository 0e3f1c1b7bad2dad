-- The company calendar as the company window shows it.

-- A stored day-category colour as the number the calendars paint with (red
-- in the low byte, blue in the high one). The column is text: decimal is how
-- the program writes it; "$BBGGRR" and "#RRGGBB" are read too, for colours
-- typed or imported by hand. Anything else gives NULL, an uncoloured day.
-- The patterns use no backslash: its meaning in a literal depends on the
-- session's standard_conforming_strings.
CREATE FUNCTION colore_come_numero(colore text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE
        -- Nested, so the text is cast only once it is known to be digits.
        WHEN t ~ '^[0-9]{1,8}$' THEN CASE WHEN t::bigint <= 16777215 THEN t::integer END
        WHEN t ~ '^[$][0-9A-Fa-f]{1,6}$' THEN ('x' || lpad(substr(t, 2), 8, '0'))::bit(32)::integer
        WHEN t ~ '^#[0-9A-Fa-f]{6}$' THEN
            ('x' || lpad(substr(t, 6, 2) || substr(t, 4, 2) || substr(t, 2, 2), 8, '0'))::bit(32)::integer
    END
    FROM (SELECT btrim(colore) AS t) c;
$$;

-- One row per day of month `mese` of year `anno`: the date, the day's state
-- and the colour of that state, in this column order (the calendar reads
-- them by position).
--
-- The state is the day's category: a holiday recurring on that day and month
-- wins over the category of the week day (Monday = id_giorno 1 ... Sunday =
-- 7). A day whose category comes from neither has no state and no colour;
-- a category without a readable colour gives the state without a colour.
-- Two holidays on the same day take the lower category, so the answer does
-- not depend on the order rows were stored in. A holiday on 29 February
-- simply finds no day in a common year.
CREATE FUNCTION get_calendario_mese(mese integer, anno integer)
RETURNS TABLE (data date, stato integer, colore integer)
LANGUAGE sql STABLE AS $$
    WITH giorni AS (
        SELECT g::date AS data
        FROM generate_series(make_date(get_calendario_mese.anno, get_calendario_mese.mese, 1),
                             make_date(get_calendario_mese.anno, get_calendario_mese.mese, 1)
                                 + interval '1 month' - interval '1 day',
                             interval '1 day') g
    ),
    stati AS (
        SELECT d.data,
               COALESCE((SELECT min(f.id_categoria) FROM festivita f
                         WHERE f.mese = extract(month FROM d.data)
                           AND f.giorno = extract(day FROM d.data)
                           AND f.id_categoria IS NOT NULL),
                        (SELECT w.id_categoria FROM tipical_week w
                         WHERE w.id_giorno = extract(isodow FROM d.data))) AS stato
        FROM giorni d
    )
    SELECT s.data, s.stato, colore_come_numero(c.colore_categoria)
    FROM stati s
    LEFT JOIN categorie_giorni c ON c.id_categoria = s.stato
    ORDER BY s.data;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.016');
