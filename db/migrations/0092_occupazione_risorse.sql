-- Machine capacity on the scheduling boards: what one machine day holds
-- (availability, allocated machine time, operator time per shift), what one
-- operator day holds, and the allocation of a ticket's seconds over the
-- machine's free days. Job-order phase times are stored in minutes; the
-- boards and dialogs reckon in seconds through secondi_da_minuti.

CREATE FUNCTION secondi_da_minuti(minuti numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(secondi_da_minuti.minuti, 0) * 60;
$$;

-- The machine days of a period as the board cells read them, every machine
-- and every day, in one grouped pass. Every key is always present:
-- secondi_disponibilita_totale is the day's availability row (0 without),
-- secondi_allocati the machine allocations of the day, secondi_disponibilita
-- the free rest (never below 0), numero_turni the row's (1 without),
-- tempo_operatore_t1..t3 the operator seconds of the machine day per shift.
CREATE FUNCTION get_occupazione_risorse_periodo(dal date, al date)
RETURNS TABLE (codice_risorsa_tecnologica text, data_riferimento date, occupazione json)
LANGUAGE sql STABLE AS $$
    SELECT r.codice_risorsa_tecnologica, g.giorno,
           json_build_object(
               'codice_risorsa_tecnologica', r.codice_risorsa_tecnologica,
               'data_riferimento', to_char(g.giorno, 'YYYY-MM-DD'),
               'secondi_disponibilita', greatest(coalesce(d.secondi_disponibilita, 0) - coalesce(a.allocati, 0), 0),
               'secondi_allocati', coalesce(a.allocati, 0),
               'secondi_disponibilita_totale', coalesce(d.secondi_disponibilita, 0),
               'numero_turni', coalesce(d.numero_turni, 1),
               'tempo_operatore_t1', coalesce(a.t1, 0),
               'tempo_operatore_t2', coalesce(a.t2, 0),
               'tempo_operatore_t3', coalesce(a.t3, 0))
      FROM risorse_tecnologiche r
     CROSS JOIN LATERAL (SELECT CAST(s AS date) AS giorno
                           FROM generate_series(get_occupazione_risorse_periodo.dal,
                                                get_occupazione_risorse_periodo.al, interval '1 day') s) g
      LEFT JOIN disponibilita_risorse_tecnologiche d
             ON d.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica AND d.data_calendario = g.giorno
      LEFT JOIN (
          SELECT x.codice_risorsa_tecnologica, x.data_calendario,
                 sum(x.tempo_allocazione) AS allocati,
                 sum(op.t1) AS t1, sum(op.t2) AS t2, sum(op.t3) AS t3
            FROM allocazione_risorse_x_commessa x
            LEFT JOIN (SELECT o.id_allocazione,
                              sum(o.tempo_allocazione) FILTER (WHERE o.turno = 1) AS t1,
                              sum(o.tempo_allocazione) FILTER (WHERE o.turno = 2) AS t2,
                              sum(o.tempo_allocazione) FILTER (WHERE o.turno = 3) AS t3
                         FROM allocazione_operatori_x_commessa o
                        GROUP BY o.id_allocazione) op ON op.id_allocazione = x.id_allocazione
           WHERE x.data_calendario BETWEEN get_occupazione_risorse_periodo.dal AND get_occupazione_risorse_periodo.al
           GROUP BY x.codice_risorsa_tecnologica, x.data_calendario) a
             ON a.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica AND a.data_calendario = g.giorno;
$$;

-- One machine day: the same object, for one machine.
CREATE FUNCTION get_json_occupazione_giorno_risorsa(data_riferimento date, codice_risorsa_tecnologica text)
RETURNS json
LANGUAGE sql STABLE AS $$
    SELECT p.occupazione
      FROM get_occupazione_risorse_periodo(get_json_occupazione_giorno_risorsa.data_riferimento,
                                           get_json_occupazione_giorno_risorsa.data_riferimento) p
     WHERE p.codice_risorsa_tecnologica = get_json_occupazione_giorno_risorsa.codice_risorsa_tecnologica;
$$;

-- The operator days of a period that have allocations: per operator and
-- day an array of the operator's allocations (any machine). tempo_allocazione
-- is the operator's own seconds and percentuale_uomo the machine
-- allocation's share, so the board cell (seconds x share) equals the day
-- total of the operator-hours dialog. The array is written as text in one
-- aggregate (cheaper than building JSON values per row); the ticket code
-- goes through to_json for its quoting.
CREATE FUNCTION get_allocazioni_operatori_periodo(dal date, al date)
RETURNS TABLE (id_operatore integer, data_riferimento date, allocazioni json)
LANGUAGE sql STABLE AS $$
    SELECT op.id_operatore, x.data_calendario,
           CAST('[' || string_agg(
               '{"id_operatore":' || op.id_operatore
               || ',"turno":' || op.turno
               || ',"codice_bolla_lavoro":' || to_json(x.codice_bolla_lavoro)
               || ',"percentuale_uomo":' || round(coalesce(x.percentuale_uomo, 100))::integer
               || ',"tempo_allocazione":' || op.tempo_allocazione || '}',
               ',' ORDER BY op.turno, x.id_allocazione) || ']' AS json)
      FROM allocazione_operatori_x_commessa op
      JOIN allocazione_risorse_x_commessa x ON x.id_allocazione = op.id_allocazione
     WHERE x.data_calendario BETWEEN get_allocazioni_operatori_periodo.dal AND get_allocazioni_operatori_periodo.al
     GROUP BY op.id_operatore, x.data_calendario;
$$;

-- One operator day: its array, NULL without allocations.
CREATE FUNCTION get_allocazione_operatore_data(id_operatore integer, data_riferimento date)
RETURNS json
LANGUAGE sql STABLE AS $$
    SELECT p.allocazioni
      FROM get_allocazioni_operatori_periodo(get_allocazione_operatore_data.data_riferimento,
                                             get_allocazione_operatore_data.data_riferimento) p
     WHERE p.id_operatore = get_allocazione_operatore_data.id_operatore;
$$;

-- Allocates `minuti` (seconds, despite the name the client passes) of a
-- ticket to a machine: the free availability of the machine's days from
-- data_calendario on is filled day by day, one row per day used; what finds
-- no free day within 365 days goes on data_calendario itself, in that day's row (an
-- over-allocation the calendar shows in red). Two stations allocating on the
-- same machine wait on each other. Returns the rows written.
CREATE FUNCTION assegna_tempo_bolla_a_risorsa(data_calendario date, codice_risorsa_tecnologica text,
                                              codice_bolla_lavoro text, minuti double precision,
                                              tipo_lavorazione integer, percentuale_uomo double precision)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_resto    bigint := round(coalesce(minuti, 0));
    v_quota    bigint;
    v_righe    integer := 0;
    v_giorno   record;
    v_id_primo integer;
    v_id       integer;
BEGIN
    IF v_resto <= 0 THEN
        RETURN 0;
    END IF;
    PERFORM pg_advisory_xact_lock(hashtext('allocazione_risorse_x_commessa'),
                                  hashtext(assegna_tempo_bolla_a_risorsa.codice_risorsa_tecnologica));
    FOR v_giorno IN
        SELECT r.data_calendario AS giorno,
               r.secondi_disponibilita - coalesce((
                   SELECT sum(x.tempo_allocazione) FROM allocazione_risorse_x_commessa x
                    WHERE x.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica
                      AND x.data_calendario = r.data_calendario), 0) AS libero
          FROM disponibilita_risorse_tecnologiche r
         WHERE r.codice_risorsa_tecnologica = assegna_tempo_bolla_a_risorsa.codice_risorsa_tecnologica
           AND r.data_calendario BETWEEN assegna_tempo_bolla_a_risorsa.data_calendario
                                     AND assegna_tempo_bolla_a_risorsa.data_calendario + 364
         ORDER BY r.data_calendario
    LOOP
        CONTINUE WHEN v_giorno.libero <= 0;
        v_quota := least(v_giorno.libero, v_resto);
        INSERT INTO allocazione_risorse_x_commessa
            (codice_bolla_lavoro, codice_risorsa_tecnologica, data_calendario,
             tempo_allocazione, tipologia_lavorazione, percentuale_uomo)
        VALUES (assegna_tempo_bolla_a_risorsa.codice_bolla_lavoro,
                assegna_tempo_bolla_a_risorsa.codice_risorsa_tecnologica, v_giorno.giorno,
                v_quota, tipo_lavorazione, percentuale_uomo)
        RETURNING id_allocazione INTO v_id;
        IF v_giorno.giorno = assegna_tempo_bolla_a_risorsa.data_calendario THEN
            v_id_primo := v_id;
        END IF;
        v_righe := v_righe + 1;
        v_resto := v_resto - v_quota;
        EXIT WHEN v_resto = 0;
    END LOOP;
    IF v_resto > 0 AND v_id_primo IS NOT NULL THEN
        UPDATE allocazione_risorse_x_commessa x
           SET tempo_allocazione = x.tempo_allocazione + v_resto
         WHERE x.id_allocazione = v_id_primo;
    ELSIF v_resto > 0 THEN
        INSERT INTO allocazione_risorse_x_commessa
            (codice_bolla_lavoro, codice_risorsa_tecnologica, data_calendario,
             tempo_allocazione, tipologia_lavorazione, percentuale_uomo)
        VALUES (assegna_tempo_bolla_a_risorsa.codice_bolla_lavoro,
                assegna_tempo_bolla_a_risorsa.codice_risorsa_tecnologica,
                assegna_tempo_bolla_a_risorsa.data_calendario,
                v_resto, tipo_lavorazione, percentuale_uomo);
        v_righe := v_righe + 1;
    END IF;
    RETURN v_righe;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.092');
