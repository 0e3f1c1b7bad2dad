-- Production look-ups: the bill-of-materials tree, the job order's copy of an
-- article revision's bill of materials, and small answers on job orders and
-- articles that the production windows ask the server.
--
-- Phase times. quantita (time per piece) and tempo_di_setup of a phase are
-- stored in minutes, the unit whose coefficiente_di_conversione is 1, in the
-- article BOM (attivita_x_distinta_base) and in the job order's copy
-- (attivita_x_commessa) alike: the copy moves them unchanged. The tree gives
-- them in the activity's own unit, divided by the coefficient of that unit (a
-- missing or zero coefficient counts as 1); the BOM save multiplies the tree
-- values by the same coefficient before writing them back.

COMMENT ON COLUMN attivita_x_distinta_base.quantita IS
    'standard time per piece of the phase, in minutes';
COMMENT ON COLUMN attivita_x_distinta_base.tempo_di_setup IS
    'set-up time of the phase, in minutes';
COMMENT ON COLUMN attivita_x_commessa.quantita IS
    'standard time per piece of the phase, in minutes (copied unchanged from the article BOM)';
COMMENT ON COLUMN attivita_x_commessa.tempo_di_setup IS
    'set-up time of the phase, in minutes (copied unchanged from the article BOM)';

-- ---------------------------------------------------------------------------
-- The tree of an article revision's bill of materials
-- ---------------------------------------------------------------------------

-- One row per node: the root (tipo '0', livello 0, parent_id 0: the BOM's
-- article and revision), its phases (tipo '1') and its components (tipo '2',
-- under the node of their phase), both at livello 1. With p_esploso every
-- component whose revision (0 or more) has a BOM carries that BOM's phases and
-- components beneath it, one level deeper, down to the last level.
--
-- Bulk utilities store BOMs without testing for loops, so the walk carries the
-- BOMs it is inside and does not open one of them again: the repeated
-- component is listed, its BOM is not, and a stored loop ends the walk instead
-- of hanging it.
--
-- Node ids are numbered in depth-first order (phase by phase, each component
-- followed by its own sub-tree). Phase rows have no revision (-1). An id with
-- no distinta_base row gives no rows. The four middle arguments belong to the
-- callers' signature (some pass NULL, some 0) and change nothing.
CREATE OR REPLACE FUNCTION bom_genera_albero_distinta(p_id_distinta integer, p_argomento_2 integer,
                                                      p_argomento_3 integer, p_argomento_4 integer,
                                                      p_argomento_5 integer, p_esploso boolean)
RETURNS TABLE(id integer, parent_id integer, id_distinta integer, fase integer, codice text, revisione integer,
              revisione1 integer, descrizione text, magazzino text, codice_unita_misura text, quantita numeric,
              percentuale_uomo numeric, classe_risorse text, percentuale_sovrapposizione_fase_prec numeric,
              tipo text, livello integer, quantita_sfrido numeric, quantita_minima_necessaria numeric,
              note text, istruzioni text, id_sequenza_articolo integer, codice_articolo_preformato text,
              tempo_di_setup numeric)
LANGUAGE sql STABLE AS $$
WITH RECURSIVE nodi AS (
    -- chiave: the node's place in the tree (also its depth-first order);
    -- espandi: the BOM whose rows hang under the node; percorso: the BOMs
    -- the node lies in.
    SELECT ARRAY[]::integer[] AS chiave, NULL::integer[] AS chiave_padre,
           d.id_distinta, NULL::integer AS fase, d.codice_articolo::text AS codice,
           d.revisione_articolo::integer AS revisione, a.descrizione_articolo::text AS descrizione,
           NULL::text AS magazzino, a.codice_unita_misura::text AS codice_unita_misura,
           NULL::numeric AS quantita, NULL::numeric AS percentuale_uomo, NULL::text AS classe_risorse,
           NULL::numeric AS percentuale_sovrapposizione_fase_prec, '0'::text AS tipo, 0 AS livello,
           NULL::numeric AS quantita_sfrido, NULL::numeric AS quantita_minima_necessaria,
           NULL::text AS note, NULL::text AS istruzioni, NULL::integer AS id_sequenza_articolo,
           NULL::text AS codice_articolo_preformato, NULL::numeric AS tempo_di_setup,
           d.id_distinta AS espandi, ARRAY[d.id_distinta] AS percorso
      FROM distinta_base d
      LEFT JOIN articoli a ON a.codice_articolo = d.codice_articolo
     WHERE d.id_distinta = p_id_distinta
    UNION ALL
    SELECT n.chiave || r.passo, r.chiave_padre, r.id_distinta, r.fase, r.codice, r.revisione, r.descrizione,
           r.magazzino, r.codice_unita_misura, r.quantita, r.percentuale_uomo, r.classe_risorse,
           r.percentuale_sovrapposizione_fase_prec, r.tipo, n.livello + 1, r.quantita_sfrido,
           r.quantita_minima_necessaria, r.note, r.istruzioni, r.id_sequenza_articolo,
           r.codice_articolo_preformato, r.tempo_di_setup,
           CASE WHEN p_esploso AND r.sotto_distinta <> ALL (n.percorso) THEN r.sotto_distinta END,
           n.percorso || r.sotto_distinta
      FROM nodi n
     CROSS JOIN LATERAL (
        SELECT ARRAY[f.fase, 0, 0] AS passo, n.chiave AS chiave_padre, f.id_distinta, f.fase,
               f.codice_attivita::text AS codice, -1 AS revisione,
               coalesce(nullif(f.descrizione_fase, ''), t.nome_attivita)::text AS descrizione,
               f.codice_magazzino::text AS magazzino, t.codice_unita_misura::text AS codice_unita_misura,
               trim_scale(f.quantita / coalesce(nullif(u.coefficiente_di_conversione, 0), 1)) AS quantita,
               f.percentuale_uomo::numeric AS percentuale_uomo, f.codice_classe_risorsa::text AS classe_risorse,
               f.percentuale_sovrapposizione_fase_precedente::numeric AS percentuale_sovrapposizione_fase_prec,
               '1'::text AS tipo, NULL::numeric AS quantita_sfrido, NULL::numeric AS quantita_minima_necessaria,
               t.note_attivita::text AS note, f.istruzioni_attivita_x_distinta::text AS istruzioni,
               NULL::integer AS id_sequenza_articolo, NULL::text AS codice_articolo_preformato,
               trim_scale(f.tempo_di_setup / coalesce(nullif(u.coefficiente_di_conversione, 0), 1))
                   AS tempo_di_setup,
               NULL::integer AS sotto_distinta
          FROM attivita_x_distinta_base f
          LEFT JOIN attivita t ON t.codice_attivita = f.codice_attivita
          LEFT JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura
         WHERE f.id_distinta = n.espandi
        UNION ALL
        SELECT ARRAY[c.fase, 1, c.ordine], c.chiave_padre, c.id_distinta, c.fase, c.codice_articolo::text,
               c.revisione, a.descrizione_articolo::text, NULL::text, a.codice_unita_misura::text,
               c.quantita::numeric, NULL::numeric, NULL::text, NULL::numeric, '2'::text,
               c.quantita_sfrido::numeric, c.quantita_minima_necessaria::numeric, c.note::text,
               c.posizioni::text, c.id_sequenza_articolo::integer, c.codice_articolo_preformato::text,
               NULL::numeric, s.id_distinta
          FROM (SELECT x.*, coalesce(x.revisione_articolo, -1) AS revisione,
                       -- the same article may repeat in a phase even with the same sequence
                       row_number() OVER (ORDER BY x.fase, x.codice_articolo, x.revisione_articolo,
                                                   x.id_sequenza_articolo, x.ctid)::integer AS ordine,
                       CASE WHEN EXISTS (SELECT 1 FROM attivita_x_distinta_base p
                                          WHERE p.id_distinta = x.id_distinta AND p.fase = x.fase)
                            THEN n.chiave || ARRAY[x.fase, 0, 0]
                            ELSE n.chiave END AS chiave_padre
                  FROM articoli_x_distinta_base x
                 WHERE x.id_distinta = n.espandi) c
          LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo
          LEFT JOIN distinta_base s ON s.codice_articolo = c.codice_articolo
                                   AND s.revisione_articolo = c.revisione
    ) r
     WHERE n.espandi IS NOT NULL
),
numerati AS (
    SELECT nd.*, (row_number() OVER (ORDER BY nd.chiave))::integer AS id_nodo
      FROM nodi nd
)
SELECT c.id_nodo, coalesce(p.id_nodo, 0), c.id_distinta, c.fase, c.codice, c.revisione,
       nullif(c.revisione, -1), c.descrizione, c.magazzino, c.codice_unita_misura, c.quantita,
       c.percentuale_uomo, c.classe_risorse, c.percentuale_sovrapposizione_fase_prec, c.tipo, c.livello,
       c.quantita_sfrido, c.quantita_minima_necessaria, c.note, c.istruzioni, c.id_sequenza_articolo,
       c.codice_articolo_preformato, c.tempo_di_setup
  FROM numerati c
  LEFT JOIN numerati p ON p.chiave = c.chiave_padre
 ORDER BY c.id_nodo
$$;

-- ---------------------------------------------------------------------------
-- The job order's copy of an article revision's bill of materials
-- ---------------------------------------------------------------------------

-- Replaces the job order's bill of materials with the one of the article
-- revision: phases, components, their alternatives, attribute values and
-- process-data links. Times are copied as they are (minutes). A revision
-- without a BOM leaves the job order without one. The attachments are linked
-- by the caller. Runs in the caller's transaction.
CREATE OR REPLACE FUNCTION public.bom_crea_distinta_per_commessa_da_articolo(p_codice_commessa text,
                                                                             p_codice_articolo text,
                                                                             p_revisione_articolo integer)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_id_distinta integer;
BEGIN
    -- a second copy replaces the first: the rows hanging on components have
    -- no trigger that takes them away with the components
    DELETE FROM attributi_articoli_commessa_valori WHERE codice_commessa = p_codice_commessa;
    DELETE FROM articoli_x_commessa_alternativi WHERE codice_commessa = p_codice_commessa;
    DELETE FROM info_richieste_x_commessa WHERE codice_commessa = p_codice_commessa;
    DELETE FROM articoli_x_commessa WHERE codice_commessa = p_codice_commessa;
    DELETE FROM attivita_x_commessa WHERE codice_commessa = p_codice_commessa;

    SELECT d.id_distinta INTO v_id_distinta
      FROM distinta_base d
     WHERE d.codice_articolo = p_codice_articolo AND d.revisione_articolo = p_revisione_articolo;
    IF v_id_distinta IS NULL THEN
        RETURN;
    END IF;

    INSERT INTO attivita_x_commessa
        (codice_commessa, fase, codice_attivita, descrizione_fase, codice_magazzino, quantita, percentuale_uomo,
         percentuale_sovrapposizione_fase_precedente, codice_classe_risorsa, flag_campionatura,
         istruzioni_attivita_x_distinta, tempo_di_setup, percentuale_uomo_setup, quantita_minima_lavorabile,
         quantita_minima_fase_successiva, flag_prevede_allestimento, codice_classe_risorsa_allestimento,
         carico_massimo_rt_default)
    SELECT p_codice_commessa, f.fase, f.codice_attivita, f.descrizione_fase, f.codice_magazzino, f.quantita,
           f.percentuale_uomo, f.percentuale_sovrapposizione_fase_precedente, f.codice_classe_risorsa,
           f.flag_campionatura, f.istruzioni_attivita_x_distinta, f.tempo_di_setup, f.percentuale_uomo_setup,
           f.quantita_minima_lavorabile, f.quantita_minima_fase_successiva, f.flag_prevede_allestimento,
           f.codice_classe_risorsa_allestimento, f.carico_massimo_rt_default
      FROM attivita_x_distinta_base f
     WHERE f.id_distinta = v_id_distinta;

    INSERT INTO articoli_x_commessa
        (codice_commessa, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, quantita,
         quantita_sfrido, magazzino_destinazione, gruppo_funzionale, posizioni, note, codice_articolo_preformato)
    SELECT p_codice_commessa, c.fase, c.codice_articolo, c.revisione_articolo, c.id_sequenza_articolo, c.quantita,
           c.quantita_sfrido, c.magazzino_destinazione, c.gruppo_funzionale, c.posizioni, c.note,
           c.codice_articolo_preformato
      FROM articoli_x_distinta_base c
     WHERE c.id_distinta = v_id_distinta;

    INSERT INTO articoli_x_commessa_alternativi
        (codice_commessa, fase, codice_articolo, revisione_articolo, codice_articolo_alternativo,
         revisione_articolo_alternativo, quantita_articolo_alternativo)
    SELECT p_codice_commessa, x.fase, x.codice_articolo, x.revisione_articolo, x.codice_articolo_alternativo,
           x.revisione_articolo_alternativo, x.quantita_articolo_alternativo
      FROM articoli_x_distinta_base_alternativi x
     WHERE x.id_distinta = v_id_distinta;

    INSERT INTO attributi_articoli_commessa_valori
        (codice_commessa, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, codice_attributo,
         valore_attributo)
    SELECT p_codice_commessa, v.fase, v.codice_articolo, v.revisione_articolo, v.id_sequenza_articolo,
           v.codice_attributo, v.valore_attributo
      FROM attributi_articoli_distinta_base_valori v
     WHERE v.id_distinta = v_id_distinta;

    INSERT INTO info_richieste_x_commessa (codice_commessa, fase, codice_info)
    SELECT p_codice_commessa, i.fase, i.codice_info
      FROM info_richieste_x_distinta i
     WHERE i.id_distinta = v_id_distinta;
END;
$$;

-- ---------------------------------------------------------------------------
-- One-value answers
-- ---------------------------------------------------------------------------

-- The company's lot code of a job order's lot: the job-order code (a
-- customer's own rules may replace this body).
CREATE OR REPLACE FUNCTION acq_custom.get_codice_lotto_azienda(p_codice_commessa text, p_data_ora timestamp)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT p_codice_commessa
$$;

-- Whether p_articolo2 may stand in for p_articolo1: it is the article that
-- p_articolo1 names as its equivalent.
CREATE OR REPLACE FUNCTION articolo_equivalente(p_articolo1 text, p_articolo2 text)
RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT EXISTS (SELECT 1
                     FROM articoli a
                    WHERE a.codice_articolo = p_articolo1
                      AND a.codice_articolo_equivalente = p_articolo2)
$$;

-- The phase a unit must have passed before p_fase of the job order may be
-- recorded: the highest phase below p_fase that may not be skipped
-- (flag_campionatura false); NULL when there is none.
CREATE OR REPLACE FUNCTION get_fase_precedente_obbligatoria(p_codice_commessa text, p_fase integer)
RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT max(f.fase)
      FROM attivita_x_commessa f
     WHERE f.codice_commessa = p_codice_commessa
       AND f.fase < p_fase
       AND NOT coalesce(f.flag_campionatura, false)
$$;

-- Stock is the sum of the movements and no balance is stored yet: nothing to
-- recompute. The planning gives it its content.
CREATE OR REPLACE FUNCTION calcola_saldo_magazzino()
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    NULL;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.033');
