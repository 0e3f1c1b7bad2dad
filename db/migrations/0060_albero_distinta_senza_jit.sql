-- The bill-of-materials tree without JIT compilation.
--
-- The planner cannot estimate a recursive walk: it takes ten levels of the
-- whole BOM for the recursive part and a billion rows for the join of the
-- nodes with their parents, so every tree, even of a few thousand rows, went
-- over the JIT thresholds and spent nearly two seconds compiling for a
-- statement that runs in a few tens of milliseconds. The function now plans
-- its statement with JIT off; being no longer inlined, it is a plain function
-- scan in the editor's tree statement, whose own estimate stays small.
-- Same rows, same order, same signature as in 0033.

CREATE OR REPLACE FUNCTION bom_genera_albero_distinta(p_id_distinta integer, p_argomento_2 integer,
                                                      p_argomento_3 integer, p_argomento_4 integer,
                                                      p_argomento_5 integer, p_esploso boolean)
RETURNS TABLE(id integer, parent_id integer, id_distinta integer, fase integer, codice text, revisione integer,
              revisione1 integer, descrizione text, magazzino text, codice_unita_misura text, quantita numeric,
              percentuale_uomo numeric, classe_risorse text, percentuale_sovrapposizione_fase_prec numeric,
              tipo text, livello integer, quantita_sfrido numeric, quantita_minima_necessaria numeric,
              note text, istruzioni text, id_sequenza_articolo integer, codice_articolo_preformato text,
              tempo_di_setup numeric)
LANGUAGE sql STABLE
SET jit = off
AS $$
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

INSERT INTO db_info (versione) VALUES ('0.0.060');
