-- The discounted unit price the customer statistics (and the deposit and
-- credit-note documents) value lines with.

-- A price after the four cascaded percentage discounts, exactly as the
-- program's own rule computes it: the price taken to four decimals, then
-- each discount applied as v * (100 - s) / 100, every step rounded to four
-- decimals ties to even. A NULL discount counts as 0; a NULL price gives NULL.
-- round() of numeric breaks ties away from zero, so a tie that round()
-- settled on an odd last digit is truncated to the even one instead.
CREATE FUNCTION calcola_sconto_cascata(prezzo numeric, s1 numeric, s2 numeric, s3 numeric, s4 numeric)
RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    v numeric;
    y numeric;   -- v * (100 - s): rounding it to two decimals rounds the step to four
BEGIN
    y := prezzo * 100;
    v := CASE WHEN abs(round(y, 2) - y) = 0.005 AND mod(round(y, 2) * 100, 2) <> 0
              THEN trunc(y, 2) ELSE round(y, 2) END * 0.01;
    -- Unrolled: a statistics run calls this once per document line, and each
    -- PL/pgSQL statement has a price of its own.
    IF s1 <> 0 THEN
        y := v * (100 - s1);
        v := CASE WHEN abs(round(y, 2) - y) = 0.005 AND mod(round(y, 2) * 100, 2) <> 0
                  THEN trunc(y, 2) ELSE round(y, 2) END * 0.01;
    END IF;
    IF s2 <> 0 THEN
        y := v * (100 - s2);
        v := CASE WHEN abs(round(y, 2) - y) = 0.005 AND mod(round(y, 2) * 100, 2) <> 0
                  THEN trunc(y, 2) ELSE round(y, 2) END * 0.01;
    END IF;
    IF s3 <> 0 THEN
        y := v * (100 - s3);
        v := CASE WHEN abs(round(y, 2) - y) = 0.005 AND mod(round(y, 2) * 100, 2) <> 0
                  THEN trunc(y, 2) ELSE round(y, 2) END * 0.01;
    END IF;
    IF s4 <> 0 THEN
        y := v * (100 - s4);
        v := CASE WHEN abs(round(y, 2) - y) = 0.005 AND mod(round(y, 2) * 100, 2) <> 0
                  THEN trunc(y, 2) ELSE round(y, 2) END * 0.01;
    END IF;
    RETURN v;
END;
$$;

-- The entry point callers name. A plain SQL expression, so the planner
-- inlines it into the calling query: the common line without discounts and
-- with a price of at most four decimals (nothing to round) never pays for a
-- PL/pgSQL call.
CREATE FUNCTION calcola_sconto(prezzo numeric, s1 numeric, s2 numeric, s3 numeric, s4 numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE
        WHEN scale(prezzo) <= 4 AND coalesce(s1, 0) = 0 AND coalesce(s2, 0) = 0
             AND coalesce(s3, 0) = 0 AND coalesce(s4, 0) = 0
        THEN round(prezzo, 4)
        ELSE calcola_sconto_cascata(prezzo, s1, s2, s3, s4)
    END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.019');
