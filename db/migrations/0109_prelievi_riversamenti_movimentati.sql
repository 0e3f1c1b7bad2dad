-- What each picked line moved, so that any executed pick can be returned
-- and never beyond what it took.
--
-- The picking frame and the picking window fill the same lines in their own
-- ways: the frame's quantita_lotto is the picked quantity, its lines name the
-- store they were taken from in codice_magazzino_prelievo and the header the
-- store they go to; the window's quantita_lotto is the stock of the line's
-- store, the quantity to pick is quantita_lotto_da_usare, the store is
-- codice_magazzino and the store it goes to depends on the component's
-- machine. Read as the frame's, a window pick offered its stock for a return
-- and had no store to return from. The execution now writes on each line
-- what it took, how much of it for the job order (the window moves what
-- exceeds the need without job order) and the store it went to; the return
-- reads only those.

ALTER TABLE prelievi_x_produzione_componenti_dett_mag_lot
    ADD COLUMN quantita_movimentata numeric,
    ADD COLUMN quantita_movimentata_commessa numeric,
    ADD COLUMN codice_magazzino_destinazione text;

-- The picking window's shares of each line to pick: the destination is the
-- reference store of the area of the component's machine, else the store of
-- the job order's first BOM row; the lines of a component, in store and lot
-- order, cover its need for the job order, and what exceeds it moves
-- without job order.
CREATE FUNCTION quote_prelievo_produzione(p_id_prelievo integer)
RETURNS TABLE (id_dettaglio_prelievo integer, codice_magazzino_destinazione text, quota_commessa numeric,
               quota_libera numeric)
LANGUAGE sql STABLE AS $$
    WITH componenti AS (
        SELECT c.codice_articolo, c.codice_risorsa_tecnologica_associata AS risorsa,
               sum(c.quantita_necessaria) AS necessaria,
               coalesce(min(ar.magazzino_di_riferimento),
                        (SELECT x.magazzino_destinazione FROM articoli_x_commessa x
                          WHERE x.codice_commessa = p.codice_commessa
                          ORDER BY x.fase, x.codice_articolo LIMIT 1)) AS destinazione
          FROM prelievi_x_produzione_componenti c
          JOIN prelievi_x_produzione p ON p.id_prelievo = c.id_prelievo
          LEFT JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = c.codice_risorsa_tecnologica_associata
          LEFT JOIN aree ar ON ar.codice_area = t.codice_area
         WHERE c.id_prelievo = p_id_prelievo
         GROUP BY c.codice_articolo, c.codice_risorsa_tecnologica_associata, p.codice_commessa
    ), righe AS (
        SELECT d.id_dettaglio_prelievo, d.quantita_lotto_da_usare AS q, c.destinazione,
               c.necessaria - coalesce(sum(d.quantita_lotto_da_usare) OVER (
                   PARTITION BY d.codice_articolo, d.codice_risorsa_tecnologica_associata
                   ORDER BY d.codice_magazzino, d.id_lotto_materiale, d.id_dettaglio_prelievo
                   ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS resto
          FROM prelievi_x_produzione_componenti_dett_mag_lot d
          JOIN componenti c ON c.codice_articolo = d.codice_articolo
                           AND c.risorsa IS NOT DISTINCT FROM d.codice_risorsa_tecnologica_associata
         WHERE d.id_prelievo = p_id_prelievo AND d.quantita_lotto_da_usare <> 0
    )
    SELECT r.id_dettaglio_prelievo, r.destinazione, greatest(least(r.q, r.resto), 0),
           r.q - greatest(least(r.q, r.resto), 0)
      FROM righe r
$$;

-- The stock movements of a pick's execution or return: per share of a
-- picked line (in the order given) a pair of p_causale rows, an unload of the
-- share from magazzino_dal and a load into magazzino_al, with the line's
-- article, lot (0 = none) and its revision, the share's job order, the
-- pick's id and the internal movement number p_movimento (none for the
-- picking window's execution). Shares of 0 write nothing.
CREATE TYPE quota_prelievo AS (id_dettaglio_prelievo integer, magazzino_dal text, magazzino_al text,
                               quantita numeric, codice_commessa text);

CREATE FUNCTION scrivi_coppie_prelievo(p_id_prelievo integer, p_causale text, p_movimento integer,
                                       p_quote quota_prelievo[])
RETURNS void
LANGUAGE sql AS $$
    INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,
                                     codice_magazzino, quantita_movimento, id_movimento_interno,
                                     id_lotto_materiale, codice_commessa, id_prelievo)
    SELECT d.codice_articolo, l.revisione_articolo, now(), p_causale,
           m.magazzino, m.segno * q.quantita, p_movimento,
           nullif(d.id_lotto_materiale, 0), q.codice_commessa, p_id_prelievo
      FROM unnest(p_quote) WITH ORDINALITY
           AS q (id_dettaglio_prelievo, magazzino_dal, magazzino_al, quantita, codice_commessa, n)
      JOIN prelievi_x_produzione_componenti_dett_mag_lot d ON d.id_dettaglio_prelievo = q.id_dettaglio_prelievo
      LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = nullif(d.id_lotto_materiale, 0)
     CROSS JOIN LATERAL (VALUES (q.magazzino_dal, -1), (q.magazzino_al, 1)) AS m (magazzino, segno)
     WHERE q.quantita <> 0
     ORDER BY q.n, m.segno
$$;

-- Adds (p_segno 1) or takes away (p_segno -1) what a pick booked for the job
-- order on the job order's components: the part of each line moved for the
-- job order at the execution; at a return, what came back of that part (a
-- return gives back first what moved without job order). An article standing
-- in several rows of the job order's bill of materials is booked on its row
-- in the lowest of the pick's phases, or, when the pick covers none of its
-- phases, on its row in the lowest phase. The rows are locked first, in key
-- order, and then chosen and updated by key: a row another session changed
-- meanwhile is waited for and updated as it now stands, never skipped.
CREATE OR REPLACE FUNCTION aggiorna_quantita_prelevata_prelievo(p_id_prelievo integer,
                                                                 p_codice_commessa text,
                                                                 p_segno integer)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM 1
       FROM articoli_x_commessa a
      WHERE a.codice_commessa = p_codice_commessa
        AND a.codice_articolo IN (SELECT d.codice_articolo FROM prelievi_x_produzione_componenti_dett_mag_lot d
                                   WHERE d.id_prelievo = p_id_prelievo)
      ORDER BY a.fase, a.codice_articolo, a.revisione_articolo, a.id_sequenza_articolo
        FOR UPDATE;

    WITH quantita AS (
        SELECT d.codice_articolo,
               sum(CASE WHEN p_segno > 0 THEN coalesce(d.quantita_movimentata_commessa, 0)
                        ELSE greatest(coalesce(d.quantita_riversata, 0)
                                      - (coalesce(d.quantita_movimentata, 0)
                                         - coalesce(d.quantita_movimentata_commessa, 0)), 0) END) AS q
          FROM prelievi_x_produzione_componenti_dett_mag_lot d
         WHERE d.id_prelievo = p_id_prelievo
         GROUP BY d.codice_articolo
    ), fasi AS (
        SELECT f.fase FROM prelievi_x_produzione_fasi f WHERE f.id_prelievo = p_id_prelievo
        UNION
        SELECT c.fase FROM prelievi_x_produzione_componenti c WHERE c.id_prelievo = p_id_prelievo
    ), righe AS (
        SELECT DISTINCT ON (a.codice_articolo)
               a.codice_commessa, a.fase, a.codice_articolo, a.revisione_articolo, a.id_sequenza_articolo
          FROM articoli_x_commessa a
         WHERE a.codice_commessa = p_codice_commessa
           AND a.codice_articolo IN (SELECT codice_articolo FROM quantita)
         ORDER BY a.codice_articolo, (a.fase NOT IN (SELECT fase FROM fasi WHERE fase IS NOT NULL)), a.fase,
                  a.revisione_articolo, a.id_sequenza_articolo
    )
    UPDATE articoli_x_commessa a
       SET quantita_prelevata = coalesce(a.quantita_prelevata, 0) + p_segno * q.q
      FROM righe r
      JOIN quantita q ON q.codice_articolo = r.codice_articolo
     WHERE a.codice_commessa = r.codice_commessa
       AND a.fase = r.fase
       AND a.codice_articolo = r.codice_articolo
       AND a.revisione_articolo IS NOT DISTINCT FROM r.revisione_articolo
       AND a.id_sequenza_articolo IS NOT DISTINCT FROM r.id_sequenza_articolo
       AND q.q <> 0;
END;
$$;

-- Executes a pick of the picking frame: per picked line an "801" pair, an
-- unload of quantita_lotto from the line's codice_magazzino_prelievo and a
-- load into the pick's codice_magazzino_destinazione, for the pick's job
-- order, with the line's lot and the pick's id, all under one internal
-- movement number; each line keeps what it moved and where, the picked
-- quantities are added to the job order's components and the pick is marked
-- executed. A negative line would load its own store from the job order's:
-- refused.
CREATE OR REPLACE FUNCTION esegui_prelievo_per_commessa(p_id_prelievo integer)
RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    v_prelievo      prelievi_x_produzione%ROWTYPE;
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
    IF EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot d
                WHERE d.id_prelievo = p_id_prelievo AND d.quantita_lotto < 0) THEN
        RAISE EXCEPTION 'Il prelievo % ha righe con quantità negativa', p_id_prelievo USING ERRCODE = 'P0001';
    END IF;

    PERFORM scrivi_coppie_prelievo(p_id_prelievo, '801', get_next_id_movimento(), ARRAY(
        SELECT CAST(ROW(d.id_dettaglio_prelievo, d.codice_magazzino_prelievo, v_prelievo.codice_magazzino_destinazione,
                        d.quantita_lotto, v_prelievo.codice_commessa) AS quota_prelievo)
          FROM prelievi_x_produzione_componenti_dett_mag_lot d
         WHERE d.id_prelievo = p_id_prelievo AND d.quantita_lotto <> 0
         ORDER BY d.id_dettaglio_prelievo));

    UPDATE prelievi_x_produzione_componenti_dett_mag_lot
       SET quantita_movimentata = quantita_lotto, quantita_movimentata_commessa = quantita_lotto,
           codice_magazzino_destinazione = v_prelievo.codice_magazzino_destinazione
     WHERE id_prelievo = p_id_prelievo AND quantita_lotto <> 0;

    PERFORM aggiorna_quantita_prelevata_prelievo(p_id_prelievo, v_prelievo.codice_commessa, 1);

    UPDATE prelievi_x_produzione SET prelievo_movimentato = true WHERE id_prelievo = p_id_prelievo;
    RETURN true;
END;
$$;

-- Returns what was not used of an executed pick, whichever window made it:
-- per line with a returned quantity "806" pairs, an unload from the store
-- the line moved into and a load into the line's
-- codice_magazzino_riversamento, with the line's lot and the pick's id,
-- under one internal movement number: first what the line moved without job
-- order, then, for the job order, the rest. A line never gives back more
-- than it moved, nor less than nothing: such a return is refused whole. The
-- returned job-order part is taken off the job order's components and the
-- pick is marked returned.
CREATE OR REPLACE FUNCTION esegui_riversamento_materiali(p_id_prelievo integer)
RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    v_prelievo      prelievi_x_produzione%ROWTYPE;
    v_riga          record;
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
    SELECT d.codice_articolo, d.id_lotto_materiale, d.quantita_riversata, coalesce(d.quantita_movimentata, 0) AS q
      INTO v_riga
      FROM prelievi_x_produzione_componenti_dett_mag_lot d
     WHERE d.id_prelievo = p_id_prelievo
       AND (d.quantita_riversata < 0 OR d.quantita_riversata > coalesce(d.quantita_movimentata, 0))
     ORDER BY d.id_dettaglio_prelievo LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'Impossibile riversare % di %: il prelievo ne ha movimentati %', v_riga.quantita_riversata,
            v_riga.codice_articolo
              || CASE WHEN coalesce(v_riga.id_lotto_materiale, 0) <> 0
                      THEN ' (lotto ' || v_riga.id_lotto_materiale || ')' ELSE '' END,
            v_riga.q
            USING ERRCODE = 'P0001';
    END IF;
    IF EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot d
                WHERE d.id_prelievo = p_id_prelievo AND coalesce(d.quantita_riversata, 0) <> 0
                  AND coalesce(btrim(d.codice_magazzino_riversamento), '') = '') THEN
        RAISE EXCEPTION 'Indicare il magazzino di riversamento di ogni quantità riversata' USING ERRCODE = 'P0001';
    END IF;

    PERFORM scrivi_coppie_prelievo(p_id_prelievo, '806', get_next_id_movimento(), ARRAY(
        SELECT CAST(ROW(d.id_dettaglio_prelievo, d.codice_magazzino_destinazione, d.codice_magazzino_riversamento,
                        s.quota, s.commessa) AS quota_prelievo)
          FROM prelievi_x_produzione_componenti_dett_mag_lot d
         CROSS JOIN LATERAL (
             SELECT least(d.quantita_riversata, d.quantita_movimentata - d.quantita_movimentata_commessa) AS libera) k
         CROSS JOIN LATERAL (VALUES (k.libera, CAST('' AS text), 1),
                                    (d.quantita_riversata - k.libera, v_prelievo.codice_commessa, 2))
                            AS s (quota, commessa, n)
         WHERE d.id_prelievo = p_id_prelievo AND coalesce(d.quantita_riversata, 0) <> 0
         ORDER BY d.id_dettaglio_prelievo, s.n));

    PERFORM aggiorna_quantita_prelevata_prelievo(p_id_prelievo, v_prelievo.codice_commessa, -1);

    UPDATE prelievi_x_produzione SET prelievo_riversato = true WHERE id_prelievo = p_id_prelievo;
    RETURN true;
END;
$$;

-- The picks executed before: the frame's lines moved their quantita_lotto
-- into the header's store for the job order; the window's lines moved their
-- quantity to pick as its shares say (the areas as they are configured
-- now), and their job-order part is booked on the job order's components as
-- the window's execution now does, so that a return takes off only what was
-- booked.
UPDATE prelievi_x_produzione_componenti_dett_mag_lot d
   SET quantita_movimentata = d.quantita_lotto, quantita_movimentata_commessa = d.quantita_lotto,
       codice_magazzino_destinazione = p.codice_magazzino_destinazione
  FROM prelievi_x_produzione p
 WHERE p.id_prelievo = d.id_prelievo AND p.prelievo_movimentato
   AND coalesce(btrim(d.codice_magazzino_prelievo), '') <> '' AND d.quantita_lotto <> 0;

UPDATE prelievi_x_produzione_componenti_dett_mag_lot d
   SET quantita_movimentata = q.quota_commessa + q.quota_libera, quantita_movimentata_commessa = q.quota_commessa,
       codice_magazzino_destinazione = q.codice_magazzino_destinazione
  FROM prelievi_x_produzione p
 CROSS JOIN LATERAL quote_prelievo_produzione(p.id_prelievo) q
 WHERE p.prelievo_movimentato AND q.id_dettaglio_prelievo = d.id_dettaglio_prelievo
   AND coalesce(btrim(d.codice_magazzino_prelievo), '') = '';

SELECT aggiorna_quantita_prelevata_prelievo(p.id_prelievo, p.codice_commessa, 1)
  FROM prelievi_x_produzione p
 WHERE p.prelievo_movimentato AND NOT p.prelievo_riversato
   AND EXISTS (SELECT 1 FROM prelievi_x_produzione_componenti_dett_mag_lot d
                WHERE d.id_prelievo = p.id_prelievo AND coalesce(btrim(d.codice_magazzino_prelievo), '') = ''
                  AND d.quantita_movimentata IS NOT NULL);

INSERT INTO db_info (versione) VALUES ('0.0.109');
