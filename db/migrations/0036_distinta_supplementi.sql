-- What the bill-of-materials editor keeps beside its tree, server side:
-- preformed articles, plain text of the rich-text notes for the prints, the
-- lists of alternatives, the standard time of a revision and the standard
-- costs of its phases.
--
-- Phase times are stored in minutes (0033); cost-centre rates are per hour.

-- ---------------------------------------------------------------------------
-- Rich text as plain text
-- ---------------------------------------------------------------------------

-- Notes and instructions are stored as RTF (older rows), as HTML (the rich
-- editors of this program) or as plain text; the prints want the text alone.
-- RTF: the destinations that carry no text ({\fonttbl ...}, {\colortbl ...},
-- {\stylesheet ...}, {\* ...}) are dropped, \par and \line become line
-- breaks, \tab a tab, \'hh the Latin-1 character, \\ \{ \} themselves,
-- other control words and the group braces go. HTML: line and paragraph
-- ends become line breaks, tags go, the common entities are decoded. Any
-- other text comes back as it is; NULL stays NULL.
CREATE OR REPLACE FUNCTION rtf2text(p_testo text)
RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v text := p_testo;
    v_hex text[];
BEGIN
    IF v IS NULL THEN
        RETURN NULL;
    END IF;
    -- Every literal with a backslash is an E'' string: the sessions run with
    -- standard_conforming_strings off, E'' reads the same under either setting.
    IF left(ltrim(v), 5) = E'{\\rtf' THEN
        -- escaped characters first, kept out of the way of the control words
        v := replace(replace(replace(v, E'\\\\', chr(1)), E'\\{', chr(2)), E'\\}', chr(3));
        -- groups without text (with at most one level of groups inside each, as written)
        FOR i IN 1..2 LOOP
            v := regexp_replace(v, E'\\{\\\\(\\*|fonttbl|colortbl|stylesheet|info|pict|listtable'
                                   '|listoverridetable|rsidtbl|generator|themedata|latentstyles|datastore)'
                                   '([^{}]|\\{[^{}]*\\})*\\}', '', 'g');
        END LOOP;
        v := regexp_replace(v, E'\\\\(par|line)\\M ?', E'\n', 'g');
        v := regexp_replace(v, E'\\\\tab\\M ?', E'\t', 'g');
        LOOP
            v_hex := regexp_match(v, E'\\\\''([0-9a-fA-F]{2})');
            EXIT WHEN v_hex IS NULL;
            v := replace(v, E'\\''' || v_hex[1], chr(('x' || lpad(v_hex[1], 8, '0'))::bit(32)::integer));
        END LOOP;
        v := regexp_replace(v, E'\\\\[a-zA-Z]+-?[0-9]* ?', '', 'g');
        v := regexp_replace(v, E'\\\\[^a-zA-Z]', '', 'g');
        v := replace(replace(v, '{', ''), '}', '');
        v := replace(replace(replace(v, chr(1), E'\\'), chr(2), '{'), chr(3), '}');
        v := replace(v, E'\r', '');
        RETURN btrim(v, E' \n\t');
    END IF;
    IF v ~* '<(html|body|p|br|div|span)[ >/]' THEN
        v := regexp_replace(v, E'<(head|style|script)[^>]*>.*?</\\1>', '', 'gis');
        v := regexp_replace(v, E'<br\\s*/?>', E'\n', 'gi');
        v := regexp_replace(v, '</(p|div|li|tr|h[1-6])>', E'\n', 'gi');
        v := regexp_replace(v, '<[^>]*>', '', 'g');
        v := replace(replace(replace(replace(replace(replace(v, '&nbsp;', ' '), '&lt;', '<'), '&gt;', '>'),
                     '&quot;', '"'), '&#39;', ''''), '&amp;', '&');
        RETURN btrim(regexp_replace(v, E'\n{3,}', E'\n\n', 'g'), E' \n\t');
    END IF;
    RETURN v;
END;
$$;

-- ---------------------------------------------------------------------------
-- Indentation of the exploded prints
-- ---------------------------------------------------------------------------

-- The "Spazio" of a row of an exploded tree: livello x 4 + tipo x 2 blanks
-- when that is above 1 (the root has none), a phase followed by a blank and
-- its number.
CREATE OR REPLACE FUNCTION bom_spazio_esploso(p_livello integer, p_tipo text, p_fase integer)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN n > 1 THEN repeat(' ', n) ELSE '' END ||
           CASE WHEN p_tipo = '1' THEN ' ' || coalesce(p_fase::text, '') ELSE '' END
      FROM (SELECT coalesce(p_livello, 0) * 4 + coalesce(nullif(p_tipo, ''), '0')::integer * 2 AS n) x
$$;

-- ---------------------------------------------------------------------------
-- Alternatives of a component, as one text for the prints
-- ---------------------------------------------------------------------------

-- "CODE" or "CODE Rev. N", in code order, separated by ", "; NULL when the
-- component has none.
CREATE OR REPLACE FUNCTION get_lista_alternativi_distinta(p_id_distinta integer, p_fase integer,
                                                          p_codice_articolo text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(x.codice_articolo_alternativo ||
                      CASE WHEN x.revisione_articolo_alternativo >= 0
                           THEN ' Rev. ' || x.revisione_articolo_alternativo ELSE '' END, ', '
                      ORDER BY x.codice_articolo_alternativo, x.revisione_articolo_alternativo)
      FROM articoli_x_distinta_base_alternativi x
     WHERE x.id_distinta = p_id_distinta AND x.fase = p_fase AND x.codice_articolo = p_codice_articolo
$$;

CREATE OR REPLACE FUNCTION get_lista_alternativi_commessa(p_codice_commessa text, p_fase integer,
                                                          p_codice_articolo text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(x.codice_articolo_alternativo ||
                      CASE WHEN x.revisione_articolo_alternativo >= 0
                           THEN ' Rev. ' || x.revisione_articolo_alternativo ELSE '' END, ', '
                      ORDER BY x.codice_articolo_alternativo, x.revisione_articolo_alternativo)
      FROM articoli_x_commessa_alternativi x
     WHERE x.codice_commessa = p_codice_commessa AND x.fase = p_fase AND x.codice_articolo = p_codice_articolo
$$;

-- ---------------------------------------------------------------------------
-- Standard time and standard costs of a revision's phases
-- ---------------------------------------------------------------------------

-- The standard time of one piece of the article revision, in hours: the
-- time per piece of its phases that are not subcontracted. 0 for a revision
-- without BOM.
CREATE OR REPLACE FUNCTION get_tempo_standard_distinta(p_codice_articolo text, p_revisione integer)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT coalesce(round(sum(coalesce(f.quantita, 0)) / 60, 10), 0)
      FROM distinta_base d
      JOIN attivita_x_distinta_base f ON f.id_distinta = d.id_distinta
      LEFT JOIN attivita a ON a.codice_attivita = f.codice_attivita
     WHERE d.codice_articolo = p_codice_articolo AND d.revisione_articolo = p_revisione
       AND NOT coalesce(a.flag_attivita_conto_lavoro, false)
$$;

-- Standard costs of each phase of an article BOM for one piece, as the
-- valuation of 0027 counts them: materials are the phase's components,
-- (quantity + scrap) times the whole standard unit cost of the component's
-- revision; labour and overheads the time per piece times the standard
-- hourly rates of the cost centre of the phase's machine (the default
-- machine of the phase's machine class, or of the activity's default class),
-- labour for percentuale_uomo of the time. costo_di_setup is the set-up of
-- one lot: tempo_di_setup at the labour rate for percentuale_uomo_setup plus
-- both overheads. costo_standard_cl is 0: a subcontracted phase is valued by
-- the print from its quantity.
CREATE OR REPLACE VIEW vista_costo_standard_attivita AS
SELECT f.id_distinta, f.fase, f.codice_attivita,
       coalesce((SELECT sum((coalesce(c.quantita, 0) + coalesce(c.quantita_sfrido, 0)) *
                            (coalesce(k.costo_standard_mp, 0) + coalesce(k.costo_standard_mo, 0) +
                             coalesce(k.costo_standard_oh_fisso, 0) + coalesce(k.costo_standard_oh_variabile, 0) +
                             coalesce(k.costo_standard_cl, 0)))
                   FROM articoli_x_distinta_base c
                   LEFT JOIN costi_x_articolo k ON k.codice_articolo = c.codice_articolo
                                               AND k.revisione_articolo = coalesce(c.revisione_articolo, -1)
                  WHERE c.id_distinta = f.id_distinta AND c.fase = f.fase), 0) AS costo_standard_mp,
       round(coalesce(f.quantita, 0) * coalesce(f.percentuale_uomo, 100) / 100
             * coalesce(cc.costo_standard_mo, 0) / 60, 10) AS costo_standard_mo,
       0::numeric AS costo_standard_cl,
       round(coalesce(f.quantita, 0) * coalesce(cc.costo_standard_oh_fisso, 0) / 60, 10) AS costo_standard_ohf,
       round(coalesce(f.quantita, 0) * coalesce(cc.costo_standard_oh_variabile, 0) / 60, 10) AS costo_standard_ohv,
       round(coalesce(f.tempo_di_setup, 0) / 60 *
             (coalesce(cc.costo_standard_mo, 0) * coalesce(f.percentuale_uomo_setup, f.percentuale_uomo, 100) / 100
              + coalesce(cc.costo_standard_oh_fisso, 0) + coalesce(cc.costo_standard_oh_variabile, 0)), 10)
           AS costo_di_setup
  FROM attivita_x_distinta_base f
  LEFT JOIN attivita a ON a.codice_attivita = f.codice_attivita
  LEFT JOIN classi_risorse_tecnologiche cl
         ON cl.codice_classe_risorsa = coalesce(f.codice_classe_risorsa, a.classe_risorsa_di_default)
  LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = cl.codice_risorsa_default
  LEFT JOIN centri_di_costo cc ON cc.codice_centro_di_costo = r.codice_centro_di_costo;

-- The assembly cost of each phase of an article BOM (the detail "Costi
-- Montaggio Complessivi", "Assegna in Distinta", the BOM print): costo, the
-- handling cost of its components times their quantity; tempo, that cost
-- over the hourly rates of the cost centre of the phase's machine, times the
-- coefficient of the activity's unit (NULL when the centre has no rate);
-- the component quantities and rows; the class, machine, centre, rates and
-- coefficient used.
CREATE OR REPLACE VIEW vista_costi_montaggio_fase AS
SELECT f.id_distinta, f.fase, m.costo,
       round(m.costo / no_zero(coalesce(cc.costo_standard_mo, 0) + coalesce(cc.costo_standard_oh_variabile, 0)
                               + coalesce(cc.costo_standard_oh_fisso, 0), NULL)
             * coalesce(nullif(u.coefficiente_di_conversione, 0), 1), 10) AS tempo,
       m.quanti_componenti, m.quanti_componenti_singoli, t.codice_unita_misura,
       coalesce(f.codice_classe_risorsa, t.classe_risorsa_di_default) AS codice_classe_risorsa,
       cl.codice_risorsa_default, r.codice_centro_di_costo, cc.costo_standard_mo, cc.costo_standard_oh_fisso,
       cc.costo_standard_oh_variabile,
       coalesce(nullif(u.coefficiente_di_conversione, 0), 1) AS coefficiente_di_conversione
  FROM attivita_x_distinta_base f
 CROSS JOIN LATERAL (SELECT coalesce(sum(coalesce(c.costo_manipolazione_articolo, 0) * coalesce(c.quantita, 0)), 0)
                                AS costo,
                            coalesce(sum(c.quantita), 0) AS quanti_componenti,
                            count(c.codice_articolo) AS quanti_componenti_singoli
                       FROM articoli_x_distinta_base c
                      WHERE c.id_distinta = f.id_distinta AND c.fase = f.fase) m
  LEFT JOIN attivita t ON t.codice_attivita = f.codice_attivita
  LEFT JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura
  LEFT JOIN classi_risorse_tecnologiche cl
         ON cl.codice_classe_risorsa = coalesce(f.codice_classe_risorsa, t.classe_risorsa_di_default)
  LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = cl.codice_risorsa_default
  LEFT JOIN centri_di_costo cc ON cc.codice_centro_di_costo = r.codice_centro_di_costo;

-- ---------------------------------------------------------------------------
-- Preformed articles
-- ---------------------------------------------------------------------------

-- Creates the preformed variant of an article: the article <code>@<preforming>
-- (a copy of the base article's row, its description followed by the
-- preforming's), allowed as preformed variant of the base article, with
-- revision 0 of its BOM: one phase 10 of the first preforming activity (by
-- code), p_tempo minutes per piece, in the activity's reference warehouse (the
-- base article's warehouse when it has none), consuming one base article (its
-- highest revision, -1 without BOM). An existing variant is left as it is.
-- Returns the new article's code. Runs in the caller's transaction.
CREATE OR REPLACE FUNCTION crea_distinta_articolo_preformatura(p_codice_articolo text, p_codice_preformatura text,
                                                               p_tempo numeric)
RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    v_codice text;
    v_descrizione text;
    v_attivita record;
    v_id integer;
    v_revisione integer;
BEGIN
    IF coalesce(p_codice_preformatura, '') = '' THEN
        RAISE EXCEPTION 'Specificare il codice di preformatura';
    END IF;
    IF position('@' IN coalesce(p_codice_articolo, '')) > 0 THEN
        v_codice := p_codice_articolo;
        p_codice_articolo := split_part(p_codice_articolo, '@', 1);
    ELSE
        v_codice := p_codice_articolo || '@' || p_codice_preformatura;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = p_codice_articolo) THEN
        RAISE EXCEPTION 'Articolo % inesistente', p_codice_articolo;
    END IF;
    SELECT descrizione_preformatura INTO v_descrizione
      FROM preformatura_articoli WHERE codice_preformatura = p_codice_preformatura;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Preformatura % inesistente', p_codice_preformatura;
    END IF;
    SELECT t.codice_attivita, t.magazzino_di_riferimento, t.classe_risorsa_di_default INTO v_attivita
      FROM attivita t WHERE t.flag_di_preformatura ORDER BY t.codice_attivita LIMIT 1;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Non Esiste Attivita di Preformatura';
    END IF;
    IF EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = v_codice) THEN
        RETURN v_codice;
    END IF;

    INSERT INTO articoli
    SELECT (jsonb_populate_record(a, jsonb_build_object(
               'codice_articolo', v_codice,
               'descrizione_articolo', left(btrim(coalesce(a.descrizione_articolo, '') || ' ' ||
                                                  coalesce(v_descrizione, p_codice_preformatura)), 100)))).*
      FROM articoli a
     WHERE a.codice_articolo = p_codice_articolo;
    INSERT INTO articoli_possibili_per_preformatura (codice_articolo_da_preformare, codice_articolo_preformato)
    VALUES (p_codice_articolo, v_codice)
    ON CONFLICT DO NOTHING;

    v_id := CAST(get_next_id('id_distinta', 0) AS integer);
    INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, quantita_etichetta,
                               data_ora_revisione, codice_magazzino)
    SELECT v_id, v_codice, 0, 1, now(), a.magazzino_destinazione
      FROM articoli a WHERE a.codice_articolo = v_codice;
    INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,
                                          percentuale_uomo, codice_classe_risorsa)
    SELECT v_id, 10, v_attivita.codice_attivita,
           coalesce(v_attivita.magazzino_di_riferimento, a.magazzino_destinazione),
           coalesce(p_tempo, 0), 100, v_attivita.classe_risorsa_di_default
      FROM articoli a WHERE a.codice_articolo = p_codice_articolo;
    SELECT max(d.revisione_articolo) INTO v_revisione
      FROM distinta_base d WHERE d.codice_articolo = p_codice_articolo;
    INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, revisione_articolo,
                                          id_sequenza_articolo, quantita)
    VALUES (v_id, 10, p_codice_articolo, coalesce(v_revisione, -1), 1, 1);
    RETURN v_codice;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.036');
