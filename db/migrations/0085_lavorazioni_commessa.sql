-- 0085_lavorazioni_commessa.sql — the work list of a job order and its
-- progress figures: the split worked time of work records, ending a work in
-- progress, closing and reopening a ticket, the feasibility of a planned job
-- order, and the views the progress charts read.
--
-- Times of tickets and phases are minutes per piece (bolle_di_lavoro.quantita,
-- attivita_x_commessa.quantita and tempo_di_setup); allocations are seconds.
-- Every function here works inside the caller's transaction.

-- The split worked time of work records, in seconds truncated to whole
-- seconds. A record's periods are its "PROD" log rows but the closing marker,
-- one per log row and operator (an open period runs to now); identical events
-- count once. The events are swept by time: each interval up to the next
-- event is divided by the number of periods open after the event. A record
-- without operators or log rows has 0.
CREATE OR REPLACE FUNCTION tempo_lavorazione_ripartito(p_id_lavorazioni integer[])
RETURNS TABLE (id_lavorazione integer, secondi numeric)
LANGUAGE sql STABLE AS $$
    WITH operatori AS (
        SELECT r.id_lavorazione, r.id_operatore FROM risorse_x_lavorazioni r
         WHERE r.id_lavorazione = ANY (p_id_lavorazioni) AND r.id_operatore IS NOT NULL
        UNION
        SELECT r.id_lavorazione, r.id_operatore FROM risorse_x_lavorazioni_in_corso r
         WHERE r.id_lavorazione = ANY (p_id_lavorazioni) AND r.id_operatore IS NOT NULL
    ),
    periodi AS (
        SELECT g.id_lavorazione, g.data_ora_inizio AS inizio, coalesce(g.data_ora_fine, localtimestamp) AS fine
          FROM log_lavorazioni g
          JOIN operatori o ON o.id_lavorazione = g.id_lavorazione
         WHERE g.codice_causale_produzione = 'PROD'
           AND g.codice_sospensione IS DISTINCT FROM 'STOP_PROD'
    ),
    eventi AS (
        SELECT DISTINCT e.id_lavorazione, e.istante, e.segno
          FROM periodi p
         CROSS JOIN LATERAL (VALUES (p.id_lavorazione, p.inizio, 1), (p.id_lavorazione, p.fine, -1))
               AS e(id_lavorazione, istante, segno)
    ),
    spazzata AS (
        SELECT e.id_lavorazione,
               sum(e.segno) OVER (PARTITION BY e.id_lavorazione ORDER BY e.istante
                                  RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS aperti,
               extract(epoch FROM lead(e.istante) OVER (PARTITION BY e.id_lavorazione ORDER BY e.istante)
                                  - e.istante) AS durata
          FROM eventi e
    )
    SELECT i.id, coalesce(trunc(sum(s.durata / s.aperti) FILTER (WHERE s.aperti > 0 AND s.durata IS NOT NULL)), 0)
      FROM unnest(p_id_lavorazioni) AS i(id)
      LEFT JOIN spazzata s ON s.id_lavorazione = i.id
     GROUP BY i.id
$$;

-- Ends a work in progress at p_fine: its open in-progress rows and log rows
-- end, the log goes to log_lavorazioni with the closing marker, its operators
-- and machine become rows of risorse_x_lavorazioni with their times, the
-- record gets its end and the summed quantities, and the movements staged for
-- it move to movimenti_magazzino. The in-progress rows stay, ended. Refuses an
-- id without open work; the record is locked first, so two stations cannot
-- end the same work twice.
CREATE OR REPLACE FUNCTION acq.chiudi_lavorazione_in_corso(p_id_lavorazione integer, p_fine timestamp)
RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    v_inizio timestamp;
BEGIN
    PERFORM 1 FROM lavorazioni l
      WHERE l.id_lavorazione = p_id_lavorazione AND l.data_ora_fine IS NULL
        FOR UPDATE;
    IF NOT FOUND OR NOT EXISTS (SELECT 1 FROM lavorazioni_in_corso c
                                 WHERE c.id_lavorazione = p_id_lavorazione AND c.data_ora_fine IS NULL) THEN
        RAISE EXCEPTION 'La lavorazione n°% non è in corso', p_id_lavorazione;
    END IF;
    v_inizio := (SELECT min(c.data_ora_inizio) FROM lavorazioni_in_corso c WHERE c.id_lavorazione = p_id_lavorazione);

    UPDATE lavorazioni_in_corso SET data_ora_fine = greatest(p_fine, data_ora_inizio)
     WHERE id_lavorazione = p_id_lavorazione AND data_ora_fine IS NULL;
    UPDATE log_lavorazioni_in_corso SET data_ora_fine = greatest(p_fine, data_ora_inizio)
     WHERE id_lavorazione = p_id_lavorazione AND data_ora_fine IS NULL;

    INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine, codice_causale_produzione,
                                 codice_sospensione)
    SELECT g.id_lavorazione, g.data_ora_inizio, g.data_ora_fine, g.codice_causale_produzione, g.codice_sospensione
      FROM log_lavorazioni_in_corso g
     WHERE g.id_lavorazione = p_id_lavorazione
       AND g.codice_sospensione IS DISTINCT FROM 'STOP_PROD'
    UNION ALL
    SELECT p_id_lavorazione, greatest(p_fine, v_inizio), greatest(p_fine, v_inizio), 'PROD', 'STOP_PROD';

    WITH tempi AS (
        SELECT coalesce(sum(extract(epoch FROM g.data_ora_fine - g.data_ora_inizio))
                        FILTER (WHERE g.codice_causale_produzione = 'PROD'
                                  AND g.codice_sospensione IS DISTINCT FROM 'STOP_PROD'), 0) AS netto,
               coalesce(sum(extract(epoch FROM g.data_ora_fine - g.data_ora_inizio))
                        FILTER (WHERE g.codice_causale_produzione = 'SOSP'), 0) AS sospensioni
          FROM log_lavorazioni_in_corso g
         WHERE g.id_lavorazione = p_id_lavorazione
    )
    INSERT INTO risorse_x_lavorazioni AS r (id_lavorazione, codice_risorsa_tecnologica, id_operatore,
           tempo_effettivo_risorsa, tempo_effettivo_sospensione, tempo_netto_lavorazione, tempo_netto_sospensione,
           tempo_risorsa_attiva, risorsa_attiva)
    SELECT c.id_lavorazione, c.codice_risorsa_tecnologica, c.id_operatore,
           extract(epoch FROM greatest(p_fine, v_inizio) - v_inizio), t.sospensioni, t.netto, t.sospensioni,
           c.tempo_risorsa_attiva, c.risorsa_attiva
      FROM risorse_x_lavorazioni_in_corso c CROSS JOIN tempi t
     WHERE c.id_lavorazione = p_id_lavorazione
    ON CONFLICT ON CONSTRAINT uq_risorse_x_lavorazioni DO UPDATE
       SET tempo_effettivo_risorsa = EXCLUDED.tempo_effettivo_risorsa,
           tempo_effettivo_sospensione = EXCLUDED.tempo_effettivo_sospensione,
           tempo_netto_lavorazione = EXCLUDED.tempo_netto_lavorazione,
           tempo_netto_sospensione = EXCLUDED.tempo_netto_sospensione,
           tempo_risorsa_attiva = coalesce(r.tempo_risorsa_attiva, 0) + coalesce(EXCLUDED.tempo_risorsa_attiva, 0),
           risorsa_attiva = EXCLUDED.risorsa_attiva;
    -- The machine's active time now lives in the record's row only, so the
    -- work list (which adds both tables) does not count it twice.
    DELETE FROM risorse_x_lavorazioni_in_corso WHERE id_lavorazione = p_id_lavorazione;

    UPDATE lavorazioni l
       SET data_ora_fine = greatest(p_fine, l.data_ora_inizio),
           quantita_buoni = q.buoni, quantita_scarti = q.scarti, quantita_da_rilavorare = q.rilavorare
      FROM (SELECT coalesce(sum(c.quantita_buoni), 0) AS buoni, coalesce(sum(c.quantita_scarti), 0) AS scarti,
                   coalesce(sum(c.quantita_da_rilavorare), 0) AS rilavorare
              FROM lavorazioni_in_corso c WHERE c.id_lavorazione = p_id_lavorazione) q
     WHERE l.id_lavorazione = p_id_lavorazione;

    WITH spostate AS (
        DELETE FROM movimenti_magazzino_in_corso WHERE id_lavorazione = p_id_lavorazione RETURNING *
    )
    INSERT INTO movimenti_magazzino SELECT * FROM spostate;
    RETURN true;
END;
$$;

-- A ticket is closed by its end date; reopening clears it. Both return
-- whether the ticket exists.
CREATE OR REPLACE FUNCTION apri_bolla_di_lavoro(p_codice_bolla_lavoro text)
RETURNS boolean
LANGUAGE sql AS $$
    WITH r AS (UPDATE bolle_di_lavoro SET data_fine = NULL
                WHERE codice_bolla_lavoro = p_codice_bolla_lavoro RETURNING 1)
    SELECT EXISTS (SELECT 1 FROM r)
$$;

CREATE OR REPLACE FUNCTION chiudi_bolla_di_lavoro(p_codice_bolla_lavoro text, p_fine timestamp)
RETURNS boolean
LANGUAGE sql AS $$
    WITH r AS (UPDATE bolle_di_lavoro SET data_fine = CAST(p_fine AS date)
                WHERE codice_bolla_lavoro = p_codice_bolla_lavoro RETURNING 1)
    SELECT EXISTS (SELECT 1 FROM r)
$$;

-- The job order's theoretical seconds per ticket phase: setup plus time per
-- piece times the total, each phase once (minutes as stored, times 60).
CREATE OR REPLACE VIEW ore_teoriche_x_fase AS
SELECT f.codice_commessa,
       f.fase,
       (coalesce(f.tempo_di_setup, 0) + coalesce(f.quantita, 0) * c.quantita_totale) * 60 AS secondi_teorici
  FROM attivita_x_commessa f
  JOIN commesse c ON c.codice_commessa = f.codice_commessa;

-- Refills the job order's rows of analisi_fattibilita_commesse: a ticket with
-- an associated machine is 3 when its allocations cover its theoretical
-- time, 2 when they cover part of it, 1 when it has none; phase 0 takes the
-- lowest level of its tickets (0 without any). The job order's row is locked,
-- so two stations refilling it wait on each other. Returns the phase-0 level.
CREATE OR REPLACE FUNCTION check_fattibilita_commessa_pianificata(commessa text)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_livello integer;
BEGIN
    PERFORM 1 FROM commesse c WHERE c.codice_commessa = commessa FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Commessa % inesistente', commessa;
    END IF;
    DELETE FROM analisi_fattibilita_commesse a WHERE a.codice_commessa = commessa;

    INSERT INTO analisi_fattibilita_commesse (codice_commessa, fase, livello_attuazione)
    SELECT b.codice_commessa, b.fase,
           CASE WHEN coalesce(al.secondi, 0) >= coalesce(t.secondi_teorici, 0) THEN 3
                WHEN coalesce(al.secondi, 0) > 0 THEN 2
                ELSE 1 END
      FROM bolle_di_lavoro b
      LEFT JOIN ore_teoriche_x_fase t ON t.codice_commessa = b.codice_commessa AND t.fase = b.fase
      LEFT JOIN (SELECT a.codice_bolla_lavoro, sum(a.tempo_allocazione) AS secondi
                   FROM allocazione_risorse_x_commessa a GROUP BY a.codice_bolla_lavoro) al
             ON al.codice_bolla_lavoro = b.codice_bolla_lavoro
     WHERE b.codice_commessa = commessa
       AND b.fase > 0
       AND b.codice_risorsa_tecnologica_associata IS NOT NULL
    ON CONFLICT ON CONSTRAINT pk_analisi_fattibilita_commesse DO UPDATE
       SET livello_attuazione = least(analisi_fattibilita_commesse.livello_attuazione,
                                      EXCLUDED.livello_attuazione);

    v_livello := coalesce((SELECT min(a.livello_attuazione) FROM analisi_fattibilita_commesse a
                            WHERE a.codice_commessa = commessa AND a.fase > 0), 0);
    INSERT INTO analisi_fattibilita_commesse (codice_commessa, fase, livello_attuazione)
    VALUES (commessa, 0, v_livello);
    RETURN v_livello;
END;
$$;

-- The job orders' phases with their activity, plus the launch (phase 0) of
-- each job order.
CREATE OR REPLACE VIEW attivita_x_commessa_con_lancio AS
SELECT f.codice_commessa, f.codice_attivita, a.nome_attivita, f.fase
  FROM attivita_x_commessa f
  LEFT JOIN attivita a ON a.codice_attivita = f.codice_attivita
UNION ALL
SELECT c.codice_commessa, NULL::text, 'LANCIO'::text, 0
  FROM commesse c;

-- Phase 9999 of the progress: the pieces of the job order's lots that stock
-- movements of other job orders (or of none, such as shipments) took out.
-- The other phases are 0038's; same columns.
CREATE OR REPLACE VIEW avanzamento_commessa_per_fase AS
SELECT mm.codice_commessa,
       mm.fase,
       COALESCE(SUM(mm.quantita_movimento)
                FILTER (WHERE NOT COALESCE(mm.scarto, false) AND mm.id_nc_rilevata IS NULL), 0)
           AS quantita_giacente_buoni,
       COALESCE(SUM(mm.quantita_movimento) FILTER (WHERE COALESCE(mm.scarto, false)), 0)
           AS quantita_giacente_scarto,
       COALESCE(SUM(mm.quantita_movimento)
                FILTER (WHERE NOT COALESCE(mm.scarto, false) AND mm.id_nc_rilevata IS NOT NULL), 0)
           AS quantita_giacente_nc
  FROM ONLY movimenti_magazzino mm
 WHERE mm.codice_commessa IS NOT NULL
   AND mm.fase IS NOT NULL
 GROUP BY mm.codice_commessa, mm.fase
UNION ALL
SELECT l.codice_commessa,
       9999,
       -SUM(mm.quantita_movimento),
       0::numeric,
       0::numeric
  FROM ONLY movimenti_magazzino mm
  JOIN lotti_materiale l ON l.id_lotto_materiale = mm.id_lotto_materiale
 WHERE l.codice_commessa IS NOT NULL
   AND mm.fase IS NULL
   AND mm.quantita_movimento < 0
   AND mm.codice_commessa IS DISTINCT FROM l.codice_commessa
 GROUP BY l.codice_commessa;

-- Single-job-order management reads the same progress for now.
CREATE OR REPLACE VIEW avanzamento_monocommessa_per_fase AS
SELECT codice_commessa, fase, quantita_giacente_buoni, quantita_giacente_scarto, quantita_giacente_nc
  FROM avanzamento_commessa_per_fase;

-- Preforming tickets of a job order, in the columns of the work list's
-- ticket query after its icon. None are produced yet.
CREATE OR REPLACE VIEW view_bolle_lavoro_preformatura AS
SELECT CAST(NULL AS varchar(10)) AS codice_bolla_lavoro,
       CAST(NULL AS text)        AS codice_commessa,
       CAST(NULL AS integer)     AS fase,
       CAST(NULL AS date)        AS data_inizio_prevista,
       CAST(NULL AS date)        AS data_fine_prevista,
       CAST(NULL AS date)        AS data_inizio,
       CAST(NULL AS date)        AS data_fine,
       CAST(NULL AS numeric)     AS totale_ore_lavorate,
       CAST(NULL AS numeric)     AS totale_prev,
       CAST(NULL AS text)        AS codice_attivita,
       CAST(NULL AS text)        AS nome_attivita,
       CAST(NULL AS text)        AS descrizione_fase,
       CAST(NULL AS text)        AS codice_classe_risorsa,
       CAST(NULL AS text)        AS codice_risorsa_tecnologica_associata,
       CAST(NULL AS numeric)     AS costo_mo_unitario,
       CAST(NULL AS numeric)     AS costo_ohf_unitario,
       CAST(NULL AS numeric)     AS costo_ohv_unitario,
       CAST(NULL AS numeric)     AS quantita,
       CAST(NULL AS text)        AS codice_area
 WHERE false;

INSERT INTO db_info (versione) VALUES ('0.0.085');
