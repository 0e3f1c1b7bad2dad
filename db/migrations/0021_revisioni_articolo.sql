-- Article revisions: copying a bill of materials into an article revision.
--
-- bom_importa_distinta_su_articolo serves the article window twice: a new
-- revision takes a copy of the previous one (the target row exists), and the
-- import puts another article's bill of materials into the selected revision
-- or, when the article has none, into its first revision (created here).
-- It runs inside the caller's transaction and starts none of its own. Two
-- sessions creating the same revision meet the unique key of 0003
-- (uq_distinta_base_articolo_revisione, with its errori_db text).

-- Copies the phases, the components, their alternatives and attribute
-- values, the phases' process-data links, attachments, machine programs and
-- tools, the work categories' standard times and the revision's attachment
-- links of the source bill of materials (p_id_distinta) into revision
-- p_revisione of the article. What the target held is replaced; its header
-- (notes, label quantity, warehouse) stays. With p_crea_ex_novo the target
-- revision row is created (label quantity 1, now, the article's default
-- warehouse); otherwise it must exist. Returns the target's id_distinta.
CREATE FUNCTION bom_importa_distinta_su_articolo(p_codice_articolo text, p_revisione integer,
                                                 p_id_distinta integer, p_crea_ex_novo boolean)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_id integer;
BEGIN
    PERFORM 1 FROM public.distinta_base WHERE id_distinta = p_id_distinta;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Distinta base % inesistente', p_id_distinta;
    END IF;

    IF p_crea_ex_novo THEN
        v_id := CAST(get_next_id('id_distinta', 0) AS integer);
        INSERT INTO public.distinta_base (id_distinta, codice_articolo, revisione_articolo, quantita_etichetta,
                                          data_ora_revisione, codice_magazzino)
        SELECT v_id, a.codice_articolo, p_revisione, 1, now(), a.magazzino_destinazione
          FROM public.articoli a
         WHERE a.codice_articolo = p_codice_articolo;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'Articolo % inesistente', p_codice_articolo;
        END IF;
    ELSE
        SELECT id_distinta INTO v_id
          FROM public.distinta_base
         WHERE codice_articolo = p_codice_articolo AND revisione_articolo = p_revisione
           FOR UPDATE;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'Revisione % dell''articolo % inesistente', p_revisione, p_codice_articolo;
        END IF;
    END IF;

    IF v_id = p_id_distinta THEN
        RAISE EXCEPTION 'La distinta base scelta non può coincidere con quella di destinazione';
    END IF;

    -- The target's own rows go first (the phase triggers take what hangs on
    -- each phase; the explicit deletes catch rows left without a phase).
    DELETE FROM public.articoli_x_distinta_base WHERE id_distinta = v_id;
    DELETE FROM public.attivita_x_distinta_base WHERE id_distinta = v_id;
    DELETE FROM public.articoli_x_distinta_base_alternativi WHERE id_distinta = v_id;
    DELETE FROM public.attributi_articoli_distinta_base_valori WHERE id_distinta = v_id;
    DELETE FROM public.info_richieste_x_distinta WHERE id_distinta = v_id;
    DELETE FROM public.allegati_x_fase_distinta_base WHERE id_distinta = v_id;
    DELETE FROM public.programmi_macchina_x_prodotto WHERE id_distinta = v_id;
    DELETE FROM public.attrezzature_x_prodotto WHERE id_distinta = v_id;

    INSERT INTO public.attivita_x_distinta_base (
        id_distinta, fase, codice_attivita, descrizione_fase, codice_magazzino, quantita, percentuale_uomo,
        percentuale_sovrapposizione_fase_precedente, codice_classe_risorsa, flag_campionatura,
        istruzioni_attivita_x_distinta, istruzioni_fase, tempo_di_setup, percentuale_uomo_setup,
        quantita_minima_lavorabile, quantita_minima_fase_successiva, flag_prevede_allestimento,
        codice_classe_risorsa_allestimento, carico_massimo_rt_default)
    SELECT v_id, fase, codice_attivita, descrizione_fase, codice_magazzino, quantita, percentuale_uomo,
           percentuale_sovrapposizione_fase_precedente, codice_classe_risorsa, flag_campionatura,
           istruzioni_attivita_x_distinta, istruzioni_fase, tempo_di_setup, percentuale_uomo_setup,
           quantita_minima_lavorabile, quantita_minima_fase_successiva, flag_prevede_allestimento,
           codice_classe_risorsa_allestimento, carico_massimo_rt_default
      FROM public.attivita_x_distinta_base
     WHERE id_distinta = p_id_distinta;

    INSERT INTO public.articoli_x_distinta_base (
        id_distinta, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, quantita, quantita_sfrido,
        quantita_minima_necessaria, magazzino_destinazione, gruppo_funzionale, posizioni, note,
        costo_manipolazione_articolo, tempo_manipolazione_articolo, codice_articolo_preformato)
    SELECT v_id, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, quantita, quantita_sfrido,
           quantita_minima_necessaria, magazzino_destinazione, gruppo_funzionale, posizioni, note,
           costo_manipolazione_articolo, tempo_manipolazione_articolo, codice_articolo_preformato
      FROM public.articoli_x_distinta_base
     WHERE id_distinta = p_id_distinta;

    INSERT INTO public.articoli_x_distinta_base_alternativi (
        id_distinta, fase, codice_articolo, revisione_articolo, codice_articolo_alternativo,
        revisione_articolo_alternativo, quantita_articolo_alternativo)
    SELECT v_id, fase, codice_articolo, revisione_articolo, codice_articolo_alternativo,
           revisione_articolo_alternativo, quantita_articolo_alternativo
      FROM public.articoli_x_distinta_base_alternativi
     WHERE id_distinta = p_id_distinta;

    INSERT INTO public.attributi_articoli_distinta_base_valori (
        id_distinta, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, codice_attributo,
        valore_attributo)
    SELECT v_id, fase, codice_articolo, revisione_articolo, id_sequenza_articolo, codice_attributo,
           valore_attributo
      FROM public.attributi_articoli_distinta_base_valori
     WHERE id_distinta = p_id_distinta;

    INSERT INTO public.info_richieste_x_distinta (id_distinta, fase, codice_info)
    SELECT v_id, fase, codice_info
      FROM public.info_richieste_x_distinta
     WHERE id_distinta = p_id_distinta;

    INSERT INTO public.allegati_x_fase_distinta_base (id_distinta, fase, id_file, allegato_interno, provenienza)
    SELECT v_id, fase, id_file, allegato_interno, provenienza
      FROM public.allegati_x_fase_distinta_base
     WHERE id_distinta = p_id_distinta;

    INSERT INTO public.programmi_macchina_x_prodotto (id_distinta, fase, codice_attivita,
                                                      codice_risorsa_tecnologica, id_file, note)
    SELECT v_id, fase, codice_attivita, codice_risorsa_tecnologica, id_file, note
      FROM public.programmi_macchina_x_prodotto
     WHERE id_distinta = p_id_distinta;

    INSERT INTO public.attrezzature_x_prodotto (id_distinta, fase, codice_attivita, codice_risorsa_tecnologica,
                                                codice_attrezzatura, quantita_x_battuta, note)
    SELECT v_id, fase, codice_attivita, codice_risorsa_tecnologica, codice_attrezzatura, quantita_x_battuta, note
      FROM public.attrezzature_x_prodotto
     WHERE id_distinta = p_id_distinta;

    -- A new revision already has one category row per typology (standard time 0).
    INSERT INTO public.categorie_lavorazioni_x_distinta (id_distinta, tipologia_lavorazione, tempo_standard)
    SELECT v_id, tipologia_lavorazione, tempo_standard
      FROM public.categorie_lavorazioni_x_distinta
     WHERE id_distinta = p_id_distinta
    ON CONFLICT (id_distinta, tipologia_lavorazione) DO UPDATE SET tempo_standard = EXCLUDED.tempo_standard;

    -- The revision's documents stay shared: each revision unlinks only its own.
    INSERT INTO public.allegati_x_distinta_base (id_distinta, id_file, allegato_interno, provenienza)
    SELECT v_id, id_file, allegato_interno, provenienza
      FROM public.allegati_x_distinta_base
     WHERE id_distinta = p_id_distinta
    ON CONFLICT (id_distinta, id_file) DO NOTHING;

    RETURN v_id;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.021');
