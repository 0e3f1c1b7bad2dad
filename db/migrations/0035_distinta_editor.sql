-- The bill-of-materials editor's server side: the tree of a job order's bill
-- of materials, phase times in the activity's unit, the check a job order's
-- changes pass, attribute values of component rows, new article revisions.
--
-- Phase times are stored in minutes (0033); the trees give them in the
-- activity's unit, divided by that unit's coefficient (missing or zero: 1),
-- and the editor's saves multiply them back.

-- The replacement when the value is zero (a divisor that must not be 0).
CREATE OR REPLACE FUNCTION no_zero(p_valore numeric, p_sostituto numeric)
RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_valore = 0 THEN p_sostituto ELSE p_valore END
$$;

-- A time stored in minutes, in the unit of the activity.
CREATE OR REPLACE FUNCTION get_tempo_convertito(p_tempo numeric, p_codice_attivita text)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT trim_scale(p_tempo / coalesce((SELECT nullif(u.coefficiente_di_conversione, 0)
                                            FROM attivita t
                                            JOIN unita_misura u ON u.codice_unita_misura = t.codice_unita_misura
                                           WHERE t.codice_attivita = p_codice_attivita), 1))
$$;

-- ---------------------------------------------------------------------------
-- The tree of a job order's bill of materials
-- ---------------------------------------------------------------------------

-- The columns of bom_genera_albero_distinta, over attivita_x_commessa and
-- articoli_x_commessa. The root is the job order's article at the job
-- order's revision; the rows of the job order carry id_distinta -1 (the
-- editor finds their phase and component rows by job order and phase). With
-- p_esploso a component whose revision has a bill of materials carries the
-- exploded tree of that bill beneath it, one level deeper. Ids are numbered
-- depth first. A job order that does not exist gives no rows.
CREATE OR REPLACE FUNCTION bom_genera_albero_commessa(p_codice_commessa text, p_argomento_2 integer,
                                                      p_argomento_3 integer, p_argomento_4 integer,
                                                      p_argomento_5 integer, p_esploso boolean)
RETURNS TABLE(id integer, parent_id integer, id_distinta integer, fase integer, codice text, revisione integer,
              revisione1 integer, descrizione text, magazzino text, codice_unita_misura text, quantita numeric,
              percentuale_uomo numeric, classe_risorse text, percentuale_sovrapposizione_fase_prec numeric,
              tipo text, livello integer, quantita_sfrido numeric, quantita_minima_necessaria numeric,
              note text, istruzioni text, id_sequenza_articolo integer, codice_articolo_preformato text,
              tempo_di_setup numeric)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    v_ultimo integer := 1;
    v_padre integer;
    f record;
    c record;
    s record;
BEGIN
    RETURN QUERY
    SELECT 1, 0, -1, NULL::integer, k.codice_articolo::text, coalesce(k.revisione_articolo, -1),
           nullif(coalesce(k.revisione_articolo, -1), -1), a.descrizione_articolo::text, NULL::text,
           a.codice_unita_misura::text, k.quantita_totale, NULL::numeric, NULL::text, NULL::numeric, '0'::text, 0,
           NULL::numeric, NULL::numeric, NULL::text, NULL::text, NULL::integer, NULL::text, NULL::numeric
      FROM commesse k
      LEFT JOIN articoli a ON a.codice_articolo = k.codice_articolo
     WHERE k.codice_commessa = p_codice_commessa;
    IF NOT FOUND THEN
        RETURN;
    END IF;

    -- phases in order; components of a phase that is not there hang on the root
    FOR f IN
        SELECT x.fase
          FROM attivita_x_commessa x
         WHERE x.codice_commessa = p_codice_commessa
        UNION
        SELECT NULL::integer
         ORDER BY 1 NULLS LAST
    LOOP
        IF f.fase IS NULL THEN
            v_padre := 1;
        ELSE
            v_ultimo := v_ultimo + 1;
            v_padre := v_ultimo;
            RETURN QUERY
            SELECT v_padre, 1, -1, x.fase, x.codice_attivita::text, -1, NULL::integer,
                   coalesce(nullif(x.descrizione_fase, ''), t.nome_attivita)::text, x.codice_magazzino::text,
                   t.codice_unita_misura::text, get_tempo_convertito(x.quantita, x.codice_attivita),
                   x.percentuale_uomo, x.codice_classe_risorsa::text,
                   x.percentuale_sovrapposizione_fase_precedente, '1'::text, 1, NULL::numeric, NULL::numeric,
                   t.note_attivita::text, x.istruzioni_attivita_x_distinta::text, NULL::integer, NULL::text,
                   get_tempo_convertito(x.tempo_di_setup, x.codice_attivita)
              FROM attivita_x_commessa x
              LEFT JOIN attivita t ON t.codice_attivita = x.codice_attivita
             WHERE x.codice_commessa = p_codice_commessa AND x.fase = f.fase;
        END IF;
        FOR c IN
            SELECT x.*, coalesce(x.revisione_articolo, -1) AS rev, a.descrizione_articolo,
                   a.codice_unita_misura AS um, s.id_distinta AS sotto
              FROM articoli_x_commessa x
              LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo
              LEFT JOIN distinta_base s ON s.codice_articolo = x.codice_articolo
                                       AND s.revisione_articolo = coalesce(x.revisione_articolo, -1)
             WHERE x.codice_commessa = p_codice_commessa
               AND CASE WHEN f.fase IS NULL
                        THEN NOT EXISTS (SELECT 1 FROM attivita_x_commessa p
                                          WHERE p.codice_commessa = x.codice_commessa AND p.fase = x.fase)
                        ELSE x.fase = f.fase END
             ORDER BY x.fase, x.codice_articolo, x.revisione_articolo, x.id_sequenza_articolo
        LOOP
            v_ultimo := v_ultimo + 1;
            id := v_ultimo; parent_id := v_padre; id_distinta := -1; fase := c.fase;
            codice := c.codice_articolo; revisione := c.rev; revisione1 := nullif(c.rev, -1);
            descrizione := c.descrizione_articolo; magazzino := NULL; codice_unita_misura := c.um;
            quantita := c.quantita; percentuale_uomo := NULL; classe_risorse := NULL;
            percentuale_sovrapposizione_fase_prec := NULL; tipo := '2'; livello := 1;
            quantita_sfrido := c.quantita_sfrido; quantita_minima_necessaria := NULL; note := c.note;
            istruzioni := c.posizioni; id_sequenza_articolo := c.id_sequenza_articolo;
            codice_articolo_preformato := c.codice_articolo_preformato; tempo_di_setup := NULL;
            RETURN NEXT;
            IF p_esploso AND c.sotto IS NOT NULL THEN
                -- the sub-tree's root (id 1) is this component: its ids shift by id - 1
                FOR s IN SELECT * FROM bom_genera_albero_distinta(c.sotto, NULL, 0, 0, 0, true) z
                          WHERE z.livello > 0 ORDER BY z.id
                LOOP
                    id := s.id + v_ultimo - 1; parent_id := s.parent_id + v_ultimo - 1;
                    id_distinta := s.id_distinta; fase := s.fase; codice := s.codice; revisione := s.revisione;
                    revisione1 := s.revisione1; descrizione := s.descrizione; magazzino := s.magazzino;
                    codice_unita_misura := s.codice_unita_misura; quantita := s.quantita;
                    percentuale_uomo := s.percentuale_uomo; classe_risorse := s.classe_risorse;
                    percentuale_sovrapposizione_fase_prec := s.percentuale_sovrapposizione_fase_prec;
                    tipo := s.tipo; livello := s.livello + 1; quantita_sfrido := s.quantita_sfrido;
                    quantita_minima_necessaria := s.quantita_minima_necessaria; note := s.note;
                    istruzioni := s.istruzioni; id_sequenza_articolo := s.id_sequenza_articolo;
                    codice_articolo_preformato := s.codice_articolo_preformato; tempo_di_setup := s.tempo_di_setup;
                    RETURN NEXT;
                    v_ultimo := greatest(v_ultimo, id);
                END LOOP;
            END IF;
        END LOOP;
    END LOOP;
END;
$$;

-- ---------------------------------------------------------------------------
-- Whether a change of a job order's bill of materials is allowed
-- ---------------------------------------------------------------------------

-- Asked by the editor before it applies a change to a job order's bill of
-- materials (operation UPDATE, INSERT or DELETE; node kind 1 phase, 2
-- component). Refused: any change at a phase with recorded work, and a new
-- phase numbered below a phase with recorded work (the work already done
-- would have skipped it). The message says why.
CREATE OR REPLACE FUNCTION is_distinta_commessa_modificabile_a_fase(p_codice_commessa text, p_fase integer,
                                                                    p_operation text, p_node_kind integer,
                                                                    p_code text, p_nome_campo text)
RETURNS TABLE(allowed boolean, message text)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_fase_lavorata integer;
BEGIN
    IF p_fase IS NULL THEN
        RETURN QUERY SELECT true, ''::text;
        RETURN;
    END IF;
    PERFORM 1
       FROM bolle_di_lavoro b
       JOIN lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro
      WHERE b.codice_commessa = p_codice_commessa AND b.fase = p_fase;
    IF FOUND THEN
        RETURN QUERY SELECT false,
            format('Risultano lavorazioni alla fase %s: la fase non è modificabile', p_fase);
        RETURN;
    END IF;
    IF upper(p_operation) = 'INSERT' AND p_node_kind = 1 THEN
        SELECT max(b.fase) INTO v_fase_lavorata
          FROM bolle_di_lavoro b
          JOIN lavorazioni l ON l.codice_bolla_lavoro = b.codice_bolla_lavoro
         WHERE b.codice_commessa = p_codice_commessa;
        IF v_fase_lavorata > p_fase THEN
            RETURN QUERY SELECT false,
                format('Risultano lavorazioni alla fase %s: impossibile inserire la fase %s', v_fase_lavorata, p_fase);
            RETURN;
        END IF;
    END IF;
    RETURN QUERY SELECT true, ''::text;
END;
$$;

-- ---------------------------------------------------------------------------
-- Attribute values of component rows
-- ---------------------------------------------------------------------------

-- Insert or update the value of one attribute of one component row (revision
-- -1 and NULL are the same; a missing sequence counts as 1).
CREATE OR REPLACE FUNCTION aggiorna_attributo_articolo_distinta_base(p_id_distinta integer, p_fase integer,
                                                                     p_codice_articolo text,
                                                                     p_revisione_articolo integer,
                                                                     p_id_sequenza_articolo integer,
                                                                     p_codice_attributo text,
                                                                     p_valore double precision)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE attributi_articoli_distinta_base_valori v
       SET valore_attributo = p_valore::text
     WHERE v.id_distinta = p_id_distinta AND v.fase = p_fase AND v.codice_articolo = p_codice_articolo
       AND coalesce(v.revisione_articolo, -1) = coalesce(p_revisione_articolo, -1)
       AND coalesce(v.id_sequenza_articolo, 1) = coalesce(p_id_sequenza_articolo, 1)
       AND v.codice_attributo = p_codice_attributo;
    IF NOT FOUND THEN
        INSERT INTO attributi_articoli_distinta_base_valori
            (id_distinta, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, codice_attributo,
             valore_attributo)
        VALUES (p_id_distinta, p_fase, p_codice_articolo, coalesce(p_revisione_articolo, -1),
                coalesce(p_id_sequenza_articolo, 1), p_codice_attributo, p_valore::text);
    END IF;
END;
$$;

CREATE OR REPLACE FUNCTION aggiorna_attributo_articolo_distinta_commessa(p_codice_commessa text, p_fase integer,
                                                                         p_codice_articolo text,
                                                                         p_revisione_articolo integer,
                                                                         p_id_sequenza_articolo integer,
                                                                         p_codice_attributo text,
                                                                         p_valore double precision)
RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE attributi_articoli_commessa_valori v
       SET valore_attributo = p_valore::text
     WHERE v.codice_commessa = p_codice_commessa AND v.fase = p_fase AND v.codice_articolo = p_codice_articolo
       AND coalesce(v.revisione_articolo, -1) = coalesce(p_revisione_articolo, -1)
       AND coalesce(v.id_sequenza_articolo, 1) = coalesce(p_id_sequenza_articolo, 1)
       AND v.codice_attributo = p_codice_attributo;
    IF NOT FOUND THEN
        INSERT INTO attributi_articoli_commessa_valori
            (codice_commessa, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, codice_attributo,
             valore_attributo)
        VALUES (p_codice_commessa, p_fase, p_codice_articolo, coalesce(p_revisione_articolo, -1),
                coalesce(p_id_sequenza_articolo, 1), p_codice_attributo, p_valore::text);
    END IF;
END;
$$;

-- The attributes of one component row as one text ("description: value",
-- in the attributes' column order), for the prints.
CREATE OR REPLACE FUNCTION get_attributi_articoli_distinta(p_id_distinta integer, p_fase integer,
                                                           p_codice_articolo text, p_revisione_articolo integer,
                                                           p_id_sequenza_articolo integer)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(coalesce(nullif(a.descrizione_attributo, ''), v.codice_attributo) || ': ' ||
                      coalesce(v.valore_attributo, ''), ', '
                      ORDER BY d.id_sequenza_attributo_distinta NULLS LAST, v.codice_attributo)
      FROM attributi_articoli_distinta_base_valori v
      LEFT JOIN attributi_articoli_distinta_base d ON d.codice_attributo = v.codice_attributo
      LEFT JOIN attributi_articoli a ON a.codice_attributo = v.codice_attributo
     WHERE v.id_distinta = p_id_distinta AND v.fase = p_fase AND v.codice_articolo = p_codice_articolo
       AND coalesce(v.revisione_articolo, -1) = coalesce(p_revisione_articolo, -1)
       AND coalesce(v.id_sequenza_articolo, 1) = coalesce(p_id_sequenza_articolo, 1)
       AND coalesce(v.valore_attributo, '') <> ''
$$;

CREATE OR REPLACE FUNCTION get_attributi_articoli_commessa(p_codice_commessa text, p_fase integer,
                                                           p_codice_articolo text, p_revisione_articolo integer,
                                                           p_id_sequenza_articolo integer)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(coalesce(nullif(a.descrizione_attributo, ''), v.codice_attributo) || ': ' ||
                      coalesce(v.valore_attributo, ''), ', '
                      ORDER BY d.id_sequenza_attributo_distinta NULLS LAST, v.codice_attributo)
      FROM attributi_articoli_commessa_valori v
      LEFT JOIN attributi_articoli_distinta_base d ON d.codice_attributo = v.codice_attributo
      LEFT JOIN attributi_articoli a ON a.codice_attributo = v.codice_attributo
     WHERE v.codice_commessa = p_codice_commessa AND v.fase = p_fase AND v.codice_articolo = p_codice_articolo
       AND coalesce(v.revisione_articolo, -1) = coalesce(p_revisione_articolo, -1)
       AND coalesce(v.id_sequenza_articolo, 1) = coalesce(p_id_sequenza_articolo, 1)
       AND coalesce(v.valore_attributo, '') <> ''
$$;

-- ---------------------------------------------------------------------------
-- A new revision of an article's bill of materials
-- ---------------------------------------------------------------------------

-- The next revision of the article (0 when it has none) with the work
-- categories of every typology; it starts as a copy of the highest revision.
-- Returns the new id_distinta.
CREATE OR REPLACE FUNCTION bom_crea_nuova_revisione_articolo(p_codice_articolo text)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_ultima record;
    v_id integer;
    v_revisione integer;
BEGIN
    PERFORM 1 FROM articoli WHERE codice_articolo = p_codice_articolo FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Articolo % inesistente', p_codice_articolo;
    END IF;
    SELECT d.id_distinta, d.revisione_articolo, d.codice_magazzino INTO v_ultima
      FROM distinta_base d
     WHERE d.codice_articolo = p_codice_articolo
     ORDER BY d.revisione_articolo DESC
     LIMIT 1;
    v_revisione := coalesce(v_ultima.revisione_articolo + 1, 0);
    v_id := CAST(get_next_id('id_distinta', 0) AS integer);
    INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, quantita_etichetta,
                               data_ora_revisione, codice_magazzino)
    SELECT v_id, a.codice_articolo, v_revisione, 1, now(),
           coalesce(v_ultima.codice_magazzino, a.magazzino_destinazione)
      FROM articoli a
     WHERE a.codice_articolo = p_codice_articolo;
    INSERT INTO categorie_lavorazioni_x_distinta (id_distinta, tempo_standard, tipologia_lavorazione)
    SELECT v_id, 0, t.tipologia_lavorazione FROM tipologia_lavorazione t;
    IF v_ultima.id_distinta IS NOT NULL THEN
        PERFORM bom_importa_distinta_su_articolo(p_codice_articolo, v_revisione, v_ultima.id_distinta, false);
    END IF;
    RETURN v_id;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.035');
