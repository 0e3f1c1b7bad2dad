-- A work ticket keeps what was recorded on it: its produced quantity rises
-- with the good pieces of every recording on it, whichever phase it is, and
-- its start date is the day its earliest recorded work started.
--
-- The produced quantity of the job order still rises at its last phase only
-- (pieces that leave the last phase are finished). The Gantt's "Prodotta",
-- the machine cards and the times summary read the ticket's own figure, so a
-- ticket of an earlier phase showed nothing produced however much was worked
-- on it. The recording window takes the pieces back down when it rewrites or
-- deletes a record (the good pieces its movements brought to the phase).

-- As in 0082, but the ticket's produced quantity rises at every phase.
CREATE OR REPLACE FUNCTION acq.avanzamento_quantita_buoni_json_mp(p_id_lavorazione integer, p_quantita numeric,
                                                                  p_sn integer, p_fine timestamp, p_json json)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_commessa  text;
    v_fase      integer;
    v_bolla     text;
    v_articolo  text;
    v_revisione integer;
    v_mag_fase  text;
    v_mag_prec  text;
    v_prec      integer;
    v_lotto     integer;
    v_ids       bigint[];
BEGIN
    SELECT b.codice_commessa, b.fase, b.codice_bolla_lavoro, c.codice_articolo, c.revisione_articolo, f.codice_magazzino
      INTO v_commessa, v_fase, v_bolla, v_articolo, v_revisione, v_mag_fase
      FROM lavorazioni l
      JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro
      JOIN commesse c ON c.codice_commessa = b.codice_commessa
      LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase
     WHERE l.id_lavorazione = p_id_lavorazione;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Lavorazione % inesistente', p_id_lavorazione;
    END IF;
    IF v_mag_fase IS NULL THEN
        RAISE EXCEPTION 'Magazzino della fase % della commessa % non indicato', v_fase, v_commessa;
    END IF;

    v_prec := coalesce((SELECT max(fase) FROM attivita_x_commessa
                         WHERE codice_commessa = v_commessa AND fase < v_fase), 0);
    -- Phase 0 is the launch load, which goes into the lowest phase's warehouse.
    v_mag_prec := coalesce((SELECT codice_magazzino FROM attivita_x_commessa
                             WHERE codice_commessa = v_commessa AND fase = v_prec),
                           (SELECT codice_magazzino FROM attivita_x_commessa
                             WHERE codice_commessa = v_commessa ORDER BY fase LIMIT 1));
    v_lotto := (SELECT id_lotto_materiale FROM lotti_materiale
                 WHERE codice_commessa = v_commessa ORDER BY id_lotto_materiale LIMIT 1);

    WITH righe AS (
        INSERT INTO movimenti_magazzino_in_corso (codice_articolo, revisione_articolo, data_e_ora, codice_causale,
               codice_magazzino, quantita_movimento, id_lotto_materiale, sn, fase, codice_commessa, id_lavorazione,
               scarto, id_nc_rilevata, codice_articolo_padre, revisione_articolo_padre, fase_padre)
        -- the good pieces
        SELECT v_articolo, v_revisione, p_fine, '800', v_mag_prec, -p_quantita, v_lotto, p_sn, v_prec, v_commessa,
               p_id_lavorazione, false, NULL::integer, NULL::text, NULL::integer, NULL::integer
         WHERE p_quantita <> 0
        UNION ALL
        SELECT v_articolo, v_revisione, p_fine, '800', v_mag_fase, p_quantita, v_lotto, p_sn, v_fase, v_commessa,
               p_id_lavorazione, false, NULL, NULL, NULL, NULL
         WHERE p_quantita <> 0
        -- the non-conformities of the work (plain quantities only)
        UNION ALL
        SELECT v_articolo, v_revisione, p_fine, '800', v_mag_prec, -n.quantita, v_lotto, NULL, v_prec, v_commessa,
               p_id_lavorazione, false, NULL, NULL, NULL, NULL
          FROM non_conformita_rilevate n
         WHERE n.id_lavorazione = p_id_lavorazione AND p_sn IS NULL AND coalesce(n.quantita, 0) <> 0
        UNION ALL
        SELECT v_articolo, v_revisione, p_fine, '800', n.magazzino_destinazione, n.quantita, v_lotto, NULL, v_fase,
               v_commessa, p_id_lavorazione, coalesce(k.scarto_diretto, false), n.id_nc_rilevata, NULL, NULL, NULL
          FROM non_conformita_rilevate n
          LEFT JOIN codifica_non_conformita k ON lower(k.codice_nc) = lower(n.codice_nc)
         WHERE n.id_lavorazione = p_id_lavorazione AND p_sn IS NULL AND coalesce(n.quantita, 0) <> 0
        -- the last phase: to stock without phase
        UNION ALL
        SELECT v_articolo, v_revisione, p_fine, '800', v_mag_fase, -p_quantita, v_lotto, p_sn, v_fase, v_commessa,
               p_id_lavorazione, false, NULL, NULL, NULL, NULL
         WHERE p_quantita <> 0 AND v_fase = get_ultima_fase(v_commessa)
        UNION ALL
        SELECT v_articolo, v_revisione, p_fine, '800', a.magazzino_destinazione, p_quantita, v_lotto, p_sn, NULL,
               v_commessa, p_id_lavorazione, false, NULL, NULL, NULL, NULL
          FROM articoli a
         WHERE a.codice_articolo = v_articolo AND p_quantita <> 0 AND v_fase = get_ultima_fase(v_commessa)
        -- the consumed components
        UNION ALL
        SELECT e.codice_articolo, nullif(e.revisione_articolo, -1), p_fine, '800', v_mag_fase, -e.quantita,
               nullif(e.id_lotto_materiale, -1), NULL, NULL, v_commessa, p_id_lavorazione, false, NULL,
               v_articolo, v_revisione, v_fase
          FROM json_to_recordset(coalesce(p_json, '[]'::json))
               AS e(codice_articolo text, revisione_articolo integer, id_lotto_materiale integer, quantita numeric)
         WHERE coalesce(e.quantita, 0) <> 0
        RETURNING id_movimento_magazzino
    )
    SELECT array_agg(id_movimento_magazzino) INTO v_ids FROM righe;

    IF p_sn IS NULL AND v_ids IS NOT NULL THEN
        WITH spostate AS (
            DELETE FROM movimenti_magazzino_in_corso WHERE id_movimento_magazzino = ANY (v_ids) RETURNING *
        )
        INSERT INTO movimenti_magazzino SELECT * FROM spostate;
    END IF;

    UPDATE articoli_x_commessa x
       SET quantita_utilizzata = coalesce(x.quantita_utilizzata, 0) + u.quantita
      FROM (SELECT e.codice_articolo, sum(e.quantita) AS quantita
              FROM json_to_recordset(coalesce(p_json, '[]'::json)) AS e(codice_articolo text, quantita numeric)
             GROUP BY e.codice_articolo) u
     WHERE x.codice_commessa = v_commessa AND x.fase = v_fase AND x.codice_articolo = u.codice_articolo;

    IF p_quantita <> 0 THEN
        UPDATE bolle_di_lavoro SET quantita_prodotta_bolla = coalesce(quantita_prodotta_bolla, 0) + p_quantita
         WHERE codice_bolla_lavoro = v_bolla;
        IF v_fase = get_ultima_fase(v_commessa) THEN
            UPDATE commesse SET quantita_prodotta = quantita_prodotta + p_quantita WHERE codice_commessa = v_commessa;
        END IF;
    END IF;
END;
$$;

-- The start date of tickets: the day of their earliest recorded work. Every
-- way of recording (the manual windows, the terminals' close) writes
-- lavorazioni, so the date is kept from there, once. A ticket left without
-- work keeps the date it had; a ticket already right is not written again,
-- so a statement that rewrites a record as it was changes no ticket.
CREATE OR REPLACE FUNCTION allinea_data_inizio_bolle(p_bolle text[]) RETURNS void
LANGUAGE sql AS $$
    UPDATE bolle_di_lavoro b
       SET data_inizio = i.inizio
      FROM (SELECT l.codice_bolla_lavoro, CAST(min(l.data_ora_inizio) AS date) AS inizio
              FROM lavorazioni l
             WHERE l.codice_bolla_lavoro = ANY (p_bolle)
             GROUP BY l.codice_bolla_lavoro) i
     WHERE b.codice_bolla_lavoro = i.codice_bolla_lavoro
       AND i.inizio IS NOT NULL
       AND b.data_inizio IS DISTINCT FROM i.inizio
$$;

-- A statement trigger sees only the transition tables of its own event.
CREATE OR REPLACE FUNCTION lavorazioni_data_inizio_bolla() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        PERFORM allinea_data_inizio_bolle(ARRAY(SELECT DISTINCT codice_bolla_lavoro FROM nuove));
    ELSIF TG_OP = 'DELETE' THEN
        PERFORM allinea_data_inizio_bolle(ARRAY(SELECT DISTINCT codice_bolla_lavoro FROM vecchie));
    ELSE
        PERFORM allinea_data_inizio_bolle(ARRAY(SELECT codice_bolla_lavoro FROM nuove
                                                UNION SELECT codice_bolla_lavoro FROM vecchie));
    END IF;
    RETURN NULL;
END;
$$;

CREATE TRIGGER tr_lavorazioni_data_inizio_bolla_inserimento
    AFTER INSERT ON lavorazioni REFERENCING NEW TABLE AS nuove
    FOR EACH STATEMENT EXECUTE FUNCTION lavorazioni_data_inizio_bolla();
CREATE TRIGGER tr_lavorazioni_data_inizio_bolla_modifica
    AFTER UPDATE ON lavorazioni REFERENCING OLD TABLE AS vecchie NEW TABLE AS nuove
    FOR EACH STATEMENT EXECUTE FUNCTION lavorazioni_data_inizio_bolla();
CREATE TRIGGER tr_lavorazioni_data_inizio_bolla_eliminazione
    AFTER DELETE ON lavorazioni REFERENCING OLD TABLE AS vecchie
    FOR EACH STATEMENT EXECUTE FUNCTION lavorazioni_data_inizio_bolla();

-- The good pieces each work record brought to its ticket's phase, staged
-- ones of work in progress included: what the recording added to the
-- ticket's produced quantity, and what a rewrite or a delete takes back.
CREATE OR REPLACE VIEW pezzi_buoni_x_lavorazione AS
SELECT l.id_lavorazione, l.codice_bolla_lavoro, sum(m.quantita_movimento) AS pezzi
  FROM lavorazioni l
  JOIN bolle_di_lavoro t ON t.codice_bolla_lavoro = l.codice_bolla_lavoro
  JOIN commesse c ON c.codice_commessa = t.codice_commessa
  JOIN (SELECT id_lavorazione, codice_articolo, fase, quantita_movimento, id_nc_rilevata, codice_articolo_padre
          FROM ONLY movimenti_magazzino
        UNION ALL
        SELECT id_lavorazione, codice_articolo, fase, quantita_movimento, id_nc_rilevata, codice_articolo_padre
          FROM movimenti_magazzino_in_corso) m ON m.id_lavorazione = l.id_lavorazione
 WHERE m.codice_articolo = c.codice_articolo AND m.fase = t.fase AND m.quantita_movimento > 0
   AND m.id_nc_rilevata IS NULL AND m.codice_articolo_padre IS NULL
 GROUP BY l.id_lavorazione, l.codice_bolla_lavoro;

-- Tickets recorded on before today: below the last phase their pieces were
-- not counted; then the start of their work.
UPDATE bolle_di_lavoro b
   SET quantita_prodotta_bolla = coalesce(b.quantita_prodotta_bolla, 0) + p.pezzi
  FROM (SELECT x.codice_bolla_lavoro, sum(x.pezzi) AS pezzi
          FROM pezzi_buoni_x_lavorazione x
          JOIN bolle_di_lavoro t ON t.codice_bolla_lavoro = x.codice_bolla_lavoro
         WHERE t.fase > 0 AND t.fase < get_ultima_fase(t.codice_commessa)
         GROUP BY x.codice_bolla_lavoro) p
 WHERE b.codice_bolla_lavoro = p.codice_bolla_lavoro;
SELECT allinea_data_inizio_bolle(ARRAY(SELECT DISTINCT codice_bolla_lavoro FROM lavorazioni));

INSERT INTO db_info (versione) VALUES ('0.0.114');
