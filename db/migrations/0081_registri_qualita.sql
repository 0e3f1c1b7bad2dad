-- 0081_registri_qualita.sql — the new revision of a training plan made by
-- "Revisiona Piano".
--
-- qualita_revisiona_piano_formazione(id): the plan passed stays the year's
-- latest revision, so the window, which relocates on the id it passed, lands
-- on the new revision. The revision it was is kept as a copy: plan, courses,
-- activities and attendees under a new id (counter "id_piano_formazione",
-- year 0) with the current revision number; then the plan passed takes the
-- next revision number, dated today. Only the latest revision of a year may
-- be revised. Returns the id of the copy.

CREATE OR REPLACE FUNCTION qualita_revisiona_piano_formazione(p_id_piano_formazione integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_piano qualita_piani_di_formazione%ROWTYPE;
    v_copia integer;
BEGIN
    SELECT * INTO v_piano FROM qualita_piani_di_formazione
     WHERE id_piano_formazione = p_id_piano_formazione
       FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Piano di formazione inesistente' USING ERRCODE = 'P0002';
    END IF;
    IF EXISTS (SELECT 1 FROM qualita_piani_di_formazione
                WHERE anno = v_piano.anno AND revisione > v_piano.revisione) THEN
        RAISE EXCEPTION 'Attenzione! Si può revisionare solo l''ultima revisione del piano di formazione'
              USING ERRCODE = 'P0001';
    END IF;

    v_copia := get_next_id('id_piano_formazione', 0)::integer;

    -- The revision number moves first: (anno, revisione) is unique.
    UPDATE qualita_piani_di_formazione
       SET revisione = v_piano.revisione + 1, data_revisione = current_date
     WHERE id_piano_formazione = p_id_piano_formazione;

    INSERT INTO qualita_piani_di_formazione (id_piano_formazione, anno, revisione, budget, data_revisione)
    VALUES (v_copia, v_piano.anno, v_piano.revisione, v_piano.budget, v_piano.data_revisione);

    INSERT INTO qualita_corsi_x_piano_formazione (id_piano_formazione, id_corso, descrizione_corso, obiettivo,
           data_inizio, data_termine, ore_totali, effettuato, note, richiedente, costo_preventivato,
           costo_consuntivo, durata_prevista, durata_consuntiva)
    SELECT v_copia, id_corso, descrizione_corso, obiettivo, data_inizio, data_termine, ore_totali, effettuato,
           note, richiedente, costo_preventivato, costo_consuntivo, durata_prevista, durata_consuntiva
      FROM qualita_corsi_x_piano_formazione
     WHERE id_piano_formazione = p_id_piano_formazione;

    INSERT INTO qualita_attivita_x_corso (id_piano_formazione, id_corso, id_attivita_formativa,
           descrizione_attivita_corso, sede, data_inizio, data_termine, docente_interno, docente, codice_soggetto)
    SELECT v_copia, id_corso, id_attivita_formativa, descrizione_attivita_corso, sede, data_inizio, data_termine,
           docente_interno, docente, codice_soggetto
      FROM qualita_attivita_x_corso
     WHERE id_piano_formazione = p_id_piano_formazione;

    INSERT INTO qualita_destinatari_x_corso (id_piano_formazione, id_corso, id_operatore, effettuato, esito,
           valutatore)
    SELECT v_copia, id_corso, id_operatore, effettuato, esito, valutatore
      FROM qualita_destinatari_x_corso
     WHERE id_piano_formazione = p_id_piano_formazione;

    RETURN v_copia;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.081');
