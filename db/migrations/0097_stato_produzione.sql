-- The day by which a given amount of work ends when it starts on a given
-- day: the working days of get_giorni_lavorativi from `start` on, each worth
-- the company week's hours of its weekday, are walked until the minutes run
-- out. NULL without arguments, or when no weekday has working hours; a
-- non-positive amount ends on the start day itself.

CREATE FUNCTION plan_get_deadline_from_time(minutes float4, start date)
RETURNS date
LANGUAGE plpgsql STABLE AS $$
DECLARE
    resto numeric;
    inizio_blocco date := plan_get_deadline_from_time.start;
    giorno date;
    minuti_giorno numeric;
BEGIN
    IF plan_get_deadline_from_time.minutes IS NULL OR plan_get_deadline_from_time.start IS NULL THEN
        RETURN NULL;
    END IF;
    resto := CAST(plan_get_deadline_from_time.minutes AS numeric);
    IF resto <= 0 THEN
        RETURN plan_get_deadline_from_time.start;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM tipical_week WHERE ore_lavorative > 0) THEN
        RETURN NULL;
    END IF;
    -- A year at a time, for at most fifty years (a calendar of holidays only).
    FOR blocco IN 1..50 LOOP
        FOR giorno, minuti_giorno IN
            SELECT g, coalesce(w.ore_lavorative, 0) * 60
              FROM get_giorni_lavorativi(inizio_blocco, inizio_blocco + 365) AS g
              LEFT JOIN tipical_week w ON w.id_giorno = extract(isodow FROM g)::int
             ORDER BY g
        LOOP
            resto := resto - minuti_giorno;
            IF resto <= 0 THEN
                RETURN giorno;
            END IF;
        END LOOP;
        inizio_blocco := inizio_blocco + 366;
    END LOOP;
    RETURN NULL;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.097');
