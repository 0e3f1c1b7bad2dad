-- Stock of every revision before an article becomes serialised, the switch
-- of the movement triggers bound to its own transaction, and a new BOM
-- revision that keeps the header of the one it copies.

-- ---------------------------------------------------------------------------
-- Stock of an article per revision
-- ---------------------------------------------------------------------------

-- One row per revision that has a BOM or a movement of the article, in
-- revision order, with its stock as get_giacenza_articolo counts it, and a
-- last row with a NULL revision for the stock booked without one (the
-- article's whole stock minus that of its revisions).
CREATE OR REPLACE FUNCTION get_giacenza_articolo_per_revisione(p_codice_articolo text)
RETURNS TABLE (revisione_articolo integer, giacenza numeric)
LANGUAGE sql STABLE AS $$
    WITH revisioni AS (
        SELECT d.revisione_articolo FROM public.distinta_base d WHERE d.codice_articolo = p_codice_articolo
        UNION
        SELECT m.revisione_articolo FROM ONLY public.movimenti_magazzino m
         WHERE m.codice_articolo = p_codice_articolo AND m.revisione_articolo IS NOT NULL
    ), per_revisione AS (
        SELECT r.revisione_articolo, public.get_giacenza_articolo(p_codice_articolo, r.revisione_articolo) AS giacenza
          FROM revisioni r
    )
    SELECT p.revisione_articolo, p.giacenza FROM per_revisione p
    UNION ALL
    SELECT NULL, public.get_giacenza_articolo(p_codice_articolo, NULL)
                 - coalesce((SELECT sum(p.giacenza) FROM per_revisione p), 0)
    ORDER BY 1 NULLS LAST
$$;

-- ---------------------------------------------------------------------------
-- Making an article serialised
-- ---------------------------------------------------------------------------

-- As in 0048, but any stock refuses the conversion: at a revision without a
-- BOM, or booked without a revision, as well as at a BOM revision. The
-- message names the first revision with stock (empty for none).
CREATE OR REPLACE FUNCTION trasforma_articolo_non_serializzato_in_serializzato(
    p_codice_articolo text, p_nuovo_codice_classe_articolo text, p_nome_utente text, p_qtaperetichetta integer)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_genera_sn boolean;
    v_revisione integer;
    v_giacenza  numeric;
BEGIN
    PERFORM 1 FROM public.articoli a WHERE a.codice_articolo = p_codice_articolo FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Articolo % inesistente', p_codice_articolo USING ERRCODE = 'no_data_found';
    END IF;
    SELECT k.genera_sn INTO v_genera_sn
      FROM public.classi_articolo k WHERE k.codice_classe_articolo = p_nuovo_codice_classe_articolo;
    IF NOT coalesce(v_genera_sn, false) THEN
        RAISE EXCEPTION 'La classe articolo % non genera numeri di serie', coalesce(p_nuovo_codice_classe_articolo, '')
            USING ERRCODE = 'check_violation', DETAIL = 'Utente: ' || coalesce(p_nome_utente, '');
    END IF;
    IF p_qtaperetichetta IS NULL OR p_qtaperetichetta < 1 THEN
        RAISE EXCEPTION 'Quantità per etichetta non valida' USING ERRCODE = 'check_violation';
    END IF;
    SELECT g.revisione_articolo, g.giacenza INTO v_revisione, v_giacenza
      FROM public.get_giacenza_articolo_per_revisione(p_codice_articolo) g
     WHERE g.giacenza <> 0
     ORDER BY g.revisione_articolo NULLS LAST
     LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'Articolo con giacenza % alla revisione %', v_giacenza, coalesce(v_revisione::text, '')
            USING ERRCODE = 'check_violation', DETAIL = 'Utente: ' || coalesce(p_nome_utente, '');
    END IF;
    PERFORM set_config('kanvatra.conversione_serializzato', 'on', true);
    UPDATE public.articoli a
       SET codice_classe_articolo = p_nuovo_codice_classe_articolo, tracciabile = true
     WHERE a.codice_articolo = p_codice_articolo;
    UPDATE public.distinta_base d SET quantita_etichetta = p_qtaperetichetta
     WHERE d.codice_articolo = p_codice_articolo;
    PERFORM set_config('kanvatra.conversione_serializzato', 'off', true);
END;
$$;

-- ---------------------------------------------------------------------------
-- Triggers of movimenti_magazzino switched off for one transaction
-- ---------------------------------------------------------------------------

-- The switch holds the id of the transaction that called
-- sospendi_trigger_movimenti(), and the triggers are suspended only while
-- that same transaction runs (its savepoints included). A value set by hand,
-- 'on' or any other, or one left at session level, suspends nothing in any
-- other transaction.
CREATE OR REPLACE FUNCTION trigger_movimenti_sospesi() RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT coalesce(current_setting('kanvatra.trigger_movimenti_sospesi', true)
                    = pg_current_xact_id_if_assigned()::text, false);
$$;

CREATE OR REPLACE FUNCTION sospendi_trigger_movimenti() RETURNS void
LANGUAGE sql VOLATILE AS $$
    SELECT set_config('kanvatra.trigger_movimenti_sospesi', pg_current_xact_id()::text, true);
$$;

-- ---------------------------------------------------------------------------
-- A new revision of an article's bill of materials
-- ---------------------------------------------------------------------------

-- As in 0035, and the new header takes the highest revision's values (label
-- quantity, warehouse, set-up alarm threshold, revision code and notes); only
-- the revision number and its date are new. The first revision of an article
-- gets label quantity 1 and the article's warehouse.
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
    SELECT d.id_distinta, d.revisione_articolo INTO v_ultima
      FROM distinta_base d
     WHERE d.codice_articolo = p_codice_articolo
     ORDER BY d.revisione_articolo DESC
     LIMIT 1;
    v_revisione := coalesce(v_ultima.revisione_articolo + 1, 0);
    v_id := CAST(get_next_id('id_distinta', 0) AS integer);
    INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, data_ora_revisione,
                               quantita_etichetta, codice_magazzino, soglia_allarme_allestimento,
                               codice_revisione, note_revisione)
    SELECT v_id, a.codice_articolo, v_revisione, now(),
           coalesce(u.quantita_etichetta, 1), coalesce(u.codice_magazzino, a.magazzino_destinazione),
           u.soglia_allarme_allestimento, u.codice_revisione, u.note_revisione
      FROM articoli a
      LEFT JOIN distinta_base u ON u.id_distinta = v_ultima.id_distinta
     WHERE a.codice_articolo = p_codice_articolo;
    INSERT INTO categorie_lavorazioni_x_distinta (id_distinta, tempo_standard, tipologia_lavorazione)
    SELECT v_id, 0, t.tipologia_lavorazione FROM tipologia_lavorazione t;
    IF v_ultima.id_distinta IS NOT NULL THEN
        PERFORM bom_importa_distinta_su_articolo(p_codice_articolo, v_revisione, v_ultima.id_distinta, false);
    END IF;
    RETURN v_id;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.056');
