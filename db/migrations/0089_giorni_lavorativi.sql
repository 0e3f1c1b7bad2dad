-- Working days of a period. A day is a working one when its category is 1:
-- the year calendar's row where the year has rows, else the company week's
-- category for that weekday (a recurring holiday counts only once the year
-- calendar has been generated).

CREATE FUNCTION get_giorni_lavorativi(inizio date, fine date)
RETURNS SETOF date
LANGUAGE sql STABLE AS $$
    SELECT g::date
    FROM generate_series(get_giorni_lavorativi.inizio, get_giorni_lavorativi.fine, interval '1 day') g
    LEFT JOIN calendario c
           ON c.anno = extract(year FROM g)::int
          AND c.mese = extract(month FROM g)::int
          AND c.giorno = extract(day FROM g)::int
    LEFT JOIN tipical_week w ON w.id_giorno = extract(isodow FROM g)::int
    WHERE CASE WHEN EXISTS (SELECT 1 FROM calendario a WHERE a.anno = extract(year FROM g)::int)
               THEN c.id_categoria = 1
               ELSE w.id_categoria = 1 END
    ORDER BY 1;
$$;

CREATE FUNCTION get_numero_giorni_lavorativi(inizio date, fine date)
RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT count(*)::int FROM get_giorni_lavorativi(get_numero_giorni_lavorativi.inizio,
                                                    get_numero_giorni_lavorativi.fine);
$$;

INSERT INTO db_info (versione) VALUES ('0.0.089');
