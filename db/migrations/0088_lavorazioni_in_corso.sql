-- 0088_lavorazioni_in_corso.sql — work in progress on the shop floor:
-- starting a work, advancing its good pieces, the previous phase of a job
-- order, the operators of a work and the two views the monitor reads.
--
-- A work in progress is its rows of lavorazioni_in_corso (the earliest start
-- is the work's start, the latest row its current state), its operator and
-- machine rows, its event log and a lavorazioni row without end under the
-- same id; acq.chiudi_lavorazione_in_corso (0085) ends it. Every function
-- here works inside the caller's transaction.

-- Starts one work on ticket p_bolla at p_inizio for the operators p_operatori
-- on machine p_risorsa (acquisition terminal p_terminale) with the work cause
-- p_causale (none: NULL). Returns the new id.
CREATE OR REPLACE FUNCTION acq.avvia_nuova_lavorazione_in_corso_con_causale(
    p_terminale integer, p_risorsa text, p_bolla text, p_inizio timestamp, p_operatori integer[],
    p_causale integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_id integer;
BEGIN
    IF coalesce(cardinality(p_operatori), 0) = 0 THEN
        RAISE EXCEPTION 'Indicare almeno un operatore della lavorazione';
    END IF;
    v_id := get_next_id('id_lavorazione', 0);

    INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio)
    VALUES (v_id, p_bolla, p_inizio);
    INSERT INTO lavorazioni_in_corso (id_lavorazione, codice_bolla_lavoro, data_ora_inizio,
                                      codice_causale_produzione, codice_sospensione, id_causale_lavorazione)
    VALUES (v_id, p_bolla, p_inizio, 'PROD', 'AVVIO_PROD', p_causale);
    INSERT INTO log_lavorazioni_in_corso (id_lavorazione, data_ora_inizio, codice_causale_produzione,
                                          codice_sospensione)
    VALUES (v_id, p_inizio, 'PROD', 'AVVIO_PROD');

    INSERT INTO risorse_x_lavorazioni_in_corso (id_lavorazione, id_operatore)
    SELECT DISTINCT v_id, o.id FROM unnest(p_operatori) AS o(id) WHERE o.id IS NOT NULL;
    IF nullif(btrim(p_risorsa), '') IS NOT NULL THEN
        INSERT INTO risorse_x_lavorazioni_in_corso (id_lavorazione, codice_risorsa_tecnologica, numero_terminale,
                                                    tempo_risorsa_attiva, risorsa_attiva)
        VALUES (v_id, p_risorsa, coalesce(p_terminale, 0), 0, false);
    END IF;
    RETURN v_id;
END;
$$;

CREATE OR REPLACE FUNCTION acq.avvia_nuova_lavorazione_in_corso(
    p_terminale integer, p_risorsa text, p_bolla text, p_inizio timestamp, p_operatori integer[])
RETURNS integer
LANGUAGE sql AS $$
    SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(p_terminale, p_risorsa, p_bolla, p_inizio,
                                                             p_operatori, NULL)
$$;

-- The job order's phase right below p_fase (0, the launch, for the first).
CREATE OR REPLACE FUNCTION get_fase_precedente(p_codice_commessa text, p_fase integer)
RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT coalesce(max(f.fase), 0)
      FROM attivita_x_commessa f
     WHERE f.codice_commessa = p_codice_commessa
       AND f.fase < p_fase
$$;

-- p_quantita good pieces of work p_id (serial p_sn or none) at p_fine: the
-- components of the ticket's phase (bill-of-materials quantity per piece
-- times p_quantita, no lot) and the phase advance go through
-- acq.avanzamento_quantita_buoni_json_mp. While the work is in progress the
-- pieces are added to its current row and its movements are staged in
-- movimenti_magazzino_in_corso, which the close moves; for a closed record
-- the plain movements are written at once. A fictitious article moves
-- nothing.
CREATE OR REPLACE FUNCTION acq.avanzamento_quantita_buoni(p_id_lavorazione integer, p_quantita numeric,
                                                          p_sn integer, p_fine timestamp)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_commessa  text;
    v_fase      integer;
    v_fittizio  boolean;
    v_json      json;
    v_riga      bigint;
    v_ultimo    bigint;
BEGIN
    SELECT b.codice_commessa, b.fase, coalesce(a.fittizio, false)
      INTO v_commessa, v_fase, v_fittizio
      FROM lavorazioni l
      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro
      JOIN commesse c ON c.codice_commessa = b.codice_commessa
      LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo
     WHERE l.id_lavorazione = p_id_lavorazione
       FOR UPDATE OF l;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Lavorazione % inesistente', p_id_lavorazione;
    END IF;
    IF v_fittizio OR coalesce(p_quantita, 0) = 0 THEN
        RETURN;
    END IF;

    SELECT c.id_riga_lavorazione_in_corso INTO v_riga
      FROM lavorazioni_in_corso c
     WHERE c.id_lavorazione = p_id_lavorazione AND c.data_ora_fine IS NULL
     ORDER BY c.data_ora_inizio DESC, c.id_riga_lavorazione_in_corso DESC
     LIMIT 1;

    SELECT coalesce(json_agg(json_build_object('codice_articolo', x.codice_articolo,
                                               'revisione_articolo', coalesce(x.revisione_articolo, -1),
                                               'id_lotto_materiale', -1,
                                               'quantita', x.quantita * p_quantita)), '[]'::json)
      INTO v_json
      FROM articoli_x_commessa x
     WHERE x.codice_commessa = v_commessa AND x.fase = v_fase AND coalesce(x.quantita, 0) <> 0;

    v_ultimo := coalesce((SELECT max(m.id_movimento_magazzino) FROM ONLY movimenti_magazzino m
                           WHERE m.id_lavorazione = p_id_lavorazione), 0);
    PERFORM acq.avanzamento_quantita_buoni_json_mp(p_id_lavorazione, p_quantita, p_sn, p_fine, v_json);

    IF v_riga IS NOT NULL THEN
        UPDATE lavorazioni_in_corso SET quantita_buoni = quantita_buoni + p_quantita
         WHERE id_riga_lavorazione_in_corso = v_riga;
        -- The plain path wrote its movements at once: an open work keeps
        -- them staged until it ends.
        WITH scritte AS (
            DELETE FROM ONLY movimenti_magazzino m
             WHERE m.id_lavorazione = p_id_lavorazione AND m.id_movimento_magazzino > v_ultimo
            RETURNING m.*
        )
        INSERT INTO movimenti_magazzino_in_corso SELECT * FROM scritte;
    END IF;
END;
$$;

-- "Surname Name" of the operators of a work in progress, joined by ", ".
CREATE OR REPLACE FUNCTION get_operatori_x_lavorazioni_in_corso(p_id_lavorazione integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(btrim(coalesce(o.cognome_operatore, '') || ' ' || coalesce(o.nome_operatore, '')), ', '
                      ORDER BY o.cognome_operatore, o.nome_operatore, o.id_operatore)
      FROM public.risorse_x_lavorazioni_in_corso r
      JOIN public.operatori o ON o.id_operatore = r.id_operatore
     WHERE r.id_lavorazione = p_id_lavorazione;
$$;

-- One row per work in progress: its latest row (current state), its start
-- (the earliest row), its summed quantities, its machine and the ticket's
-- job order, phase and article. A ticket of a ticket group is a sub-phase.
-- sospesa: the current row stands on a real suspension (not a group-1
-- production event); non_chiusa: started more than 8 hours ago.
CREATE OR REPLACE VIEW lavorazioni_in_corso_con_bolle_sottofasi AS
WITH lavori AS (
    SELECT c.id_lavorazione,
           min(c.data_ora_inizio) AS ora_inizio,
           sum(c.quantita_buoni) AS quantita_buoni,
           sum(c.quantita_scarti) AS quantita_scarti,
           sum(c.quantita_da_rilavorare) AS quantita_da_rilavorare
      FROM lavorazioni_in_corso c
     GROUP BY c.id_lavorazione
),
correnti AS (
    SELECT DISTINCT ON (c.id_lavorazione) c.*
      FROM lavorazioni_in_corso c
     ORDER BY c.id_lavorazione, c.data_ora_inizio DESC, c.id_riga_lavorazione_in_corso DESC
)
SELECT c.id_lavorazione,
       c.id_riga_lavorazione_in_corso,
       c.codice_bolla_lavoro,
       m.codice_risorsa_tecnologica,
       m.numero_terminale,
       b.codice_commessa,
       b.fase,
       b.codice_attivita,
       k.codice_articolo,
       k.revisione_articolo,
       (b.codice_gruppo_bolle IS NOT NULL) AS is_sottofase,
       c.id_causale_lavorazione,
       l.ora_inizio,
       c.data_ora_inizio,
       c.data_ora_fine,
       c.codice_causale_produzione,
       c.codice_sospensione,
       l.quantita_buoni,
       l.quantita_scarti,
       l.quantita_da_rilavorare,
       (c.data_ora_fine IS NOT NULL) AS terminata,
       (c.codice_sospensione IS NOT NULL
        AND NOT EXISTS (SELECT 1 FROM sospensioni s
                         WHERE s.codice_sospensione = c.codice_sospensione
                           AND s.id_gruppo_sospensione = 1)
        AND c.codice_sospensione NOT IN ('AVVIO_PROD', 'RIAVV_PROD', 'STOP_PROD')) AS sospesa,
       (localtimestamp - l.ora_inizio > interval '8 hours') AS non_chiusa
  FROM correnti c
  JOIN lavori l ON l.id_lavorazione = c.id_lavorazione
  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = c.codice_bolla_lavoro
  JOIN commesse k ON k.codice_commessa = b.codice_commessa
  LEFT JOIN risorse_x_lavorazioni_in_corso m
         ON m.id_lavorazione = c.id_lavorazione AND m.codice_risorsa_tecnologica IS NOT NULL;

-- The open works in progress by operator, with the columns of the view above.
CREATE OR REPLACE VIEW vista_lavorazioni_in_corso AS
SELECT o.id_operatore,
       v.*,
       get_operatori_x_lavorazioni_in_corso(v.id_lavorazione) AS operatori
  FROM lavorazioni_in_corso_con_bolle_sottofasi v
  JOIN risorse_x_lavorazioni_in_corso o ON o.id_lavorazione = v.id_lavorazione AND o.id_operatore IS NOT NULL
 WHERE NOT v.terminata;

-- The department area filter of the ticket registries of the shop floor:
-- when on, the start dialog offers the tickets of the monitor area's
-- activity only.
INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value, commento) VALUES
    ('PRODUZIONE', '*', 'FILTRO_AREA_REPARTO', 'false',
     'Bolle del reparto filtrate per attività dell''area (true/false)')
ON CONFLICT (categoria, sub_categoria, key) DO NOTHING;

INSERT INTO db_info (versione) VALUES ('0.0.088');
