-- 0082_avanzamento_manuale.sql — manual work recording: the stock advance of
-- a work record, the check of its event log, the information recorded per
-- serial non-conformity, and the two views the recording window reads.
--
-- Phase stock is the sum of the movements with a phase (0038's view
-- avanzamento_commessa_per_fase): the launch loads the total at phase 0, and
-- each recorded work moves its pieces from the job order's previous phase to
-- its own. Every function here works inside the caller's transaction.

-- Process information recorded for a detected non-conformity (the values of
-- the codes info_richieste_x_nc asks for). Goes with the non-conformity.
CREATE TABLE info_rilevate_x_nc (
    id_nc_rilevata  integer NOT NULL,
    codice_info     text    NOT NULL,
    dato_info       text,
    CONSTRAINT pk_info_rilevate_x_nc PRIMARY KEY (id_nc_rilevata, codice_info),
    CONSTRAINT fk_info_rilevate_x_nc_nc FOREIGN KEY (id_nc_rilevata)
        REFERENCES non_conformita_rilevate (id_nc_rilevata) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT fk_info_rilevate_x_nc_info FOREIGN KEY (codice_info)
        REFERENCES info_dati_processo (codice_info) ON UPDATE CASCADE ON DELETE CASCADE
);
CREATE INDEX ix_info_rilevate_x_nc_codice_info ON info_rilevate_x_nc (codice_info);

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_info_rilevate_x_nc"', 'Informazione di processo già registrata per la non conformità'),
    ('"fk_info_rilevate_x_nc_nc"', 'Non conformità rilevata inesistente: impossibile registrarne le informazioni'),
    ('"fk_info_rilevate_x_nc_info"', 'Informazione di processo inesistente');

-- The phase a unit must have passed before `fase` may be recorded: the
-- highest phase below it that is not a sampling phase; 0 (the launch, where
-- new serials stand) for the first phase.
CREATE OR REPLACE FUNCTION get_fase_precedente_obbligatoria(p_codice_commessa text, p_fase integer)
RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT coalesce(max(f.fase), 0)
      FROM attivita_x_commessa f
     WHERE f.codice_commessa = p_codice_commessa
       AND f.fase < p_fase
       AND NOT coalesce(f.flag_campionatura, false)
$$;

-- The net working intervals of each work record: its "PROD" log rows
-- without the closing marker.
CREATE OR REPLACE VIEW lavorazioni_netto_sospensioni AS
SELECT l.id_log_lavorazione,
       l.id_lavorazione,
       l.data_ora_inizio,
       l.data_ora_fine,
       l.codice_sospensione
  FROM log_lavorazioni l
 WHERE l.codice_causale_produzione = 'PROD'
   AND l.codice_sospensione IS DISTINCT FROM 'STOP_PROD';

-- Kits by the job order's article and phase.
CREATE OR REPLACE VIEW allestimenti_x_prodotto AS
SELECT a.id_allestimento,
       c.codice_articolo,
       c.revisione_articolo,
       a.codice_commessa,
       a.fase,
       a.stato
  FROM allestimenti a
  JOIN commesse c ON c.codice_commessa = a.codice_commessa;

-- Refuses a work record's event log with a row outside the work's start and
-- end, or ending before it starts (overlapping suspensions give restarts
-- that end before they start).
CREATE OR REPLACE FUNCTION controllo_log_lavorazioni(p_id_lavorazione integer)
RETURNS boolean
LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1
                 FROM log_lavorazioni g
                 JOIN lavorazioni l ON l.id_lavorazione = g.id_lavorazione
                WHERE g.id_lavorazione = p_id_lavorazione
                  AND (g.data_ora_inizio < l.data_ora_inizio
                       OR g.data_ora_fine > l.data_ora_fine
                       OR g.data_ora_fine < g.data_ora_inizio)) THEN
        RAISE EXCEPTION 'Errore nell''elenco delle Sospensioni' USING ERRCODE = 'P0001';
    END IF;
    RETURN true;
END;
$$;

-- The stock of a recorded work, causal "800", for work record p_id on its
-- ticket (job order J, phase F): p_quantita good pieces of J's article and
-- lot go from the previous phase (J's highest phase below F, 0 = the launch)
-- to F. Without a serial the work's non-conformities, written before this
-- call, leave the previous phase for their magazzino_destinazione at F with
-- their id_nc_rilevata (scarto for direct scrap). At J's last phase the good
-- pieces also go to stock without phase in the article's destination
-- warehouse, and the produced quantities of job order and ticket rise. Each
-- element of p_json ({codice_articolo, revisione_articolo, id_lotto_materiale,
-- quantita}; -1 = none) unloads a component from F's warehouse (a negative
-- quantity loads it back) and raises its quantita_utilizzata. The rows carry
-- J, W, p_fine and p_sn; with a serial they are staged in
-- movimenti_magazzino_in_corso for the caller to move.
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

    IF p_quantita <> 0 AND v_fase = get_ultima_fase(v_commessa) THEN
        UPDATE commesse SET quantita_prodotta = quantita_prodotta + p_quantita WHERE codice_commessa = v_commessa;
        UPDATE bolle_di_lavoro SET quantita_prodotta_bolla = coalesce(quantita_prodotta_bolla, 0) + p_quantita
         WHERE codice_bolla_lavoro = v_bolla;
    END IF;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.082');
