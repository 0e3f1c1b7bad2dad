-- 0086_prelievi_produzione.sql — production picks: executing a pick of the
-- picking frame as stock movements, returning what was not used, and the
-- automatic kit of a job-order phase.
--
-- Every function here works inside the caller's transaction and locks the
-- pick first, so two stations executing or returning the same pick run one
-- after the other and the second is refused.

-- Executes a pick of the picking frame: per picked line an "801" pair, an
-- unload of quantita_lotto from the line's codice_magazzino_prelievo and a
-- load into the pick's codice_magazzino_destinazione, for the pick's job
-- order, with the line's lot and the pick's id, all under one internal
-- movement number; the picked quantities are added to the job order's
-- components and the pick is marked executed.
CREATE OR REPLACE FUNCTION esegui_prelievo_per_commessa(p_id_prelievo integer)
RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    v_prelievo      prelievi_x_produzione%ROWTYPE;
    v_movimento     integer;
BEGIN
    SELECT * INTO v_prelievo FROM prelievi_x_produzione WHERE id_prelievo = p_id_prelievo FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Prelievo % inesistente', p_id_prelievo USING ERRCODE = 'P0001';
    END IF;
    IF v_prelievo.prelievo_movimentato THEN
        RAISE EXCEPTION 'Il prelievo % è già stato movimentato', p_id_prelievo USING ERRCODE = 'P0001';
    END IF;
    IF coalesce(btrim(v_prelievo.codice_magazzino_destinazione), '') = '' THEN
        RAISE EXCEPTION 'Il prelievo % non ha un magazzino di destinazione', p_id_prelievo USING ERRCODE = 'P0001';
    END IF;
    IF EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot d
                WHERE d.id_prelievo = p_id_prelievo AND d.quantita_lotto <> 0
                  AND coalesce(btrim(d.codice_magazzino_prelievo), '') = '') THEN
        RAISE EXCEPTION 'Il prelievo % ha righe senza magazzino di prelievo', p_id_prelievo USING ERRCODE = 'P0001';
    END IF;

    v_movimento := get_next_id_movimento();

    INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,
                                     codice_magazzino, quantita_movimento, id_movimento_interno,
                                     id_lotto_materiale, codice_commessa, id_prelievo)
    SELECT d.codice_articolo, l.revisione_articolo, now(), '801',
           m.magazzino, m.segno * d.quantita_lotto, v_movimento,
           nullif(d.id_lotto_materiale, 0), v_prelievo.codice_commessa, p_id_prelievo
      FROM prelievi_x_produzione_componenti_dett_mag_lot d
      LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = nullif(d.id_lotto_materiale, 0)
     CROSS JOIN LATERAL (VALUES (d.codice_magazzino_prelievo, -1),
                                (v_prelievo.codice_magazzino_destinazione, 1)) AS m (magazzino, segno)
     WHERE d.id_prelievo = p_id_prelievo
       AND d.quantita_lotto <> 0
     ORDER BY d.id_dettaglio_prelievo, m.segno;

    PERFORM aggiorna_quantita_prelevata_prelievo(p_id_prelievo, v_prelievo.codice_commessa, 1);

    UPDATE prelievi_x_produzione SET prelievo_movimentato = true WHERE id_prelievo = p_id_prelievo;
    RETURN true;
END;
$$;

-- Adds (p_segno 1) or takes away (p_segno -1) a pick's quantities per
-- article to the job order's components: the picked quantity for an
-- execution, the returned one for a return. An article standing in several
-- rows of the job order's bill of materials is booked on its row in the
-- lowest of the pick's phases, or, when the pick covers none of its phases,
-- on its row in the lowest phase.
CREATE OR REPLACE FUNCTION aggiorna_quantita_prelevata_prelievo(p_id_prelievo integer,
                                                                 p_codice_commessa text,
                                                                 p_segno integer)
RETURNS void
LANGUAGE sql AS $$
    WITH quantita AS (
        SELECT d.codice_articolo,
               sum(CASE WHEN p_segno > 0 THEN d.quantita_lotto ELSE coalesce(d.quantita_riversata, 0) END) AS q
          FROM prelievi_x_produzione_componenti_dett_mag_lot d
         WHERE d.id_prelievo = p_id_prelievo
         GROUP BY d.codice_articolo
    ), righe AS (
        SELECT DISTINCT ON (a.codice_articolo) a.ctid AS riga, a.codice_articolo
          FROM articoli_x_commessa a
          LEFT JOIN prelievi_x_produzione_fasi f ON f.id_prelievo = p_id_prelievo AND f.fase = a.fase
         WHERE a.codice_commessa = p_codice_commessa
           AND a.codice_articolo IN (SELECT codice_articolo FROM quantita)
         ORDER BY a.codice_articolo, (f.fase IS NULL), a.fase
    )
    UPDATE articoli_x_commessa a
       SET quantita_prelevata = coalesce(a.quantita_prelevata, 0) + p_segno * q.q
      FROM righe r
      JOIN quantita q ON q.codice_articolo = r.codice_articolo
     WHERE a.ctid = r.riga
       AND q.q <> 0
$$;

-- Returns what was not used of an executed pick: per line with a returned
-- quantity an "806" pair, an unload from the pick's destination store and a
-- load into the line's codice_magazzino_riversamento, for the job order,
-- with the line's lot and the pick's id, under one internal movement number;
-- the returned quantities are taken off the job order's components and the
-- pick is marked returned.
CREATE OR REPLACE FUNCTION esegui_riversamento_materiali(p_id_prelievo integer)
RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    v_prelievo      prelievi_x_produzione%ROWTYPE;
    v_movimento     integer;
BEGIN
    SELECT * INTO v_prelievo FROM prelievi_x_produzione WHERE id_prelievo = p_id_prelievo FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Prelievo % inesistente', p_id_prelievo USING ERRCODE = 'P0001';
    END IF;
    IF NOT v_prelievo.prelievo_movimentato THEN
        RAISE EXCEPTION 'Il prelievo % non è stato movimentato: nulla da riversare', p_id_prelievo
            USING ERRCODE = 'P0001';
    END IF;
    IF v_prelievo.prelievo_riversato THEN
        RAISE EXCEPTION 'Il prelievo % è già stato riversato', p_id_prelievo USING ERRCODE = 'P0001';
    END IF;
    IF EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot d
                WHERE d.id_prelievo = p_id_prelievo AND coalesce(d.quantita_riversata, 0) <> 0
                  AND coalesce(btrim(d.codice_magazzino_riversamento), '') = '') THEN
        RAISE EXCEPTION 'Indicare il magazzino di riversamento di ogni quantità riversata' USING ERRCODE = 'P0001';
    END IF;

    v_movimento := get_next_id_movimento();

    INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,
                                     codice_magazzino, quantita_movimento, id_movimento_interno,
                                     id_lotto_materiale, codice_commessa, id_prelievo)
    SELECT d.codice_articolo, l.revisione_articolo, now(), '806',
           m.magazzino, m.segno * d.quantita_riversata, v_movimento,
           nullif(d.id_lotto_materiale, 0), v_prelievo.codice_commessa, p_id_prelievo
      FROM prelievi_x_produzione_componenti_dett_mag_lot d
      LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = nullif(d.id_lotto_materiale, 0)
     CROSS JOIN LATERAL (VALUES (v_prelievo.codice_magazzino_destinazione, -1),
                                (d.codice_magazzino_riversamento, 1)) AS m (magazzino, segno)
     WHERE d.id_prelievo = p_id_prelievo
       AND coalesce(d.quantita_riversata, 0) <> 0
     ORDER BY d.id_dettaglio_prelievo, m.segno;

    PERFORM aggiorna_quantita_prelevata_prelievo(p_id_prelievo, v_prelievo.codice_commessa, -1);

    UPDATE prelievi_x_produzione SET prelievo_riversato = true WHERE id_prelievo = p_id_prelievo;
    RETURN true;
END;
$$;

-- A new active kit (state 0) of a job-order phase: one detail, with a row
-- per component of that phase in the job order's bill of materials.
-- Returns the kit's id.
CREATE OR REPLACE FUNCTION allestimento_creazione_automatica(p_codice_commessa text, p_fase integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_allestimento  integer;
    v_dettaglio     integer;
BEGIN
    INSERT INTO allestimenti (codice_commessa, fase, stato)
    VALUES (p_codice_commessa, p_fase, 0)
    RETURNING id_allestimento INTO v_allestimento;

    INSERT INTO allestimenti_dettagli (id_allestimento)
    VALUES (v_allestimento)
    RETURNING id_dettaglio INTO v_dettaglio;

    INSERT INTO allestimenti_dettagli_righe (id_dettaglio, id_riga, codice_articolo, revisione_articolo)
    SELECT v_dettaglio,
           row_number() OVER (ORDER BY a.codice_articolo, a.revisione_articolo, a.id_sequenza_articolo),
           a.codice_articolo,
           nullif(a.revisione_articolo, -1)
      FROM articoli_x_commessa a
     WHERE a.codice_commessa = p_codice_commessa
       AND a.fase = p_fase;

    RETURN v_allestimento;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.086');
