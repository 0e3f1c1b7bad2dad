-- Maintenance job orders.
--
-- elimina_staccati_commessa refuses only while a work of the job order's
-- tickets is still open (no end): ended works, which the standard execution
-- of a maintenance leaves behind, are deleted with their log and resource
-- rows together with the tickets. Production job orders follow the same rule.
--
-- manutenzioni_ricalcola_scheduling_da_commessa(code), called after a
-- maintenance job order is closed: the maintenance's open job orders without
-- tickets planned after the closed one are re-dated one period apart, from
-- one period after the closed one's actual start (its planned start when it
-- has none), each at 08:00; a planned close moves by the same amount as its
-- start. The period is the maintenance's first link row: "MES" calendar
-- months (a day the month lacks becomes its last day), "GIO" days, "ORE" one
-- day up to 24 hours, else whole days of 24 hours; any other unit changes
-- nothing.

CREATE OR REPLACE FUNCTION elimina_staccati_commessa(p_codice_commessa text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM 1 FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa FOR UPDATE;
    IF EXISTS (SELECT 1 FROM public.lavorazioni_in_corso i
                 JOIN public.bolle_di_lavoro b ON b.codice_bolla_lavoro = i.codice_bolla_lavoro
                WHERE b.codice_commessa = p_codice_commessa AND i.data_ora_fine IS NULL) THEN
        RAISE EXCEPTION 'Impossibile Eliminare Staccati: Chiudere prima le lavorazioni in Corso'
            USING ERRCODE = 'object_in_use';
    END IF;

    DELETE FROM public.log_lavorazioni_in_corso g
     USING public.lavorazioni_in_corso i, public.bolle_di_lavoro b
     WHERE g.id_lavorazione = i.id_lavorazione AND b.codice_bolla_lavoro = i.codice_bolla_lavoro
       AND b.codice_commessa = p_codice_commessa;
    DELETE FROM public.risorse_x_lavorazioni_in_corso r
     USING public.lavorazioni_in_corso i, public.bolle_di_lavoro b
     WHERE r.id_lavorazione = i.id_lavorazione AND b.codice_bolla_lavoro = i.codice_bolla_lavoro
       AND b.codice_commessa = p_codice_commessa;
    DELETE FROM public.lavorazioni_in_corso i
     USING public.bolle_di_lavoro b
     WHERE b.codice_bolla_lavoro = i.codice_bolla_lavoro AND b.codice_commessa = p_codice_commessa;

    DELETE FROM public.lavorazioni l
     USING public.bolle_di_lavoro b
     WHERE b.codice_bolla_lavoro = l.codice_bolla_lavoro AND b.codice_commessa = p_codice_commessa;

    PERFORM public.commessa_elimina_movimenti(p_codice_commessa, true);

    DELETE FROM public.bolle_di_lavoro b WHERE b.codice_commessa = p_codice_commessa;
END;
$$;

CREATE FUNCTION manutenzioni_ricalcola_scheduling_da_commessa(p_codice_commessa text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_articolo  text;
    v_inizio    timestamp;
    v_previsto  timestamp;
    v_unita     text;
    v_valore    numeric;
    v_passo     interval;
BEGIN
    SELECT c.codice_articolo, coalesce(c.data_avvio, c.data_avvio_previsto), c.data_avvio_previsto
      INTO v_articolo, v_inizio, v_previsto
      FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa;
    IF NOT FOUND OR v_inizio IS NULL THEN
        RETURN;
    END IF;
    SELECT m.codice_unita_misura, round(m.valore) INTO v_unita, v_valore
      FROM public.manutenzioni_x_risorse_tecnologiche m
     WHERE m.codice_articolo = v_articolo
     ORDER BY m.codice_risorsa_tecnologica LIMIT 1;
    IF v_valore IS NULL OR v_valore < 1 THEN
        RETURN;
    END IF;
    v_passo := CASE v_unita
                   WHEN 'MES' THEN make_interval(months => v_valore::int)
                   WHEN 'GIO' THEN make_interval(days => v_valore::int)
                   WHEN 'ORE' THEN make_interval(days => CASE WHEN v_valore <= 24 THEN 1
                                                              ELSE trunc(v_valore / 24)::int END)
               END;
    IF v_passo IS NULL THEN
        RETURN;
    END IF;

    WITH successive AS (
        SELECT c.codice_commessa, c.data_avvio_previsto,
               row_number() OVER (ORDER BY c.data_avvio_previsto, c.codice_commessa) AS n
          FROM public.commesse c
         WHERE c.codice_articolo = v_articolo
           AND c.codice_commessa <> p_codice_commessa
           AND NOT c.chiusa
           AND c.data_avvio_previsto > coalesce(v_previsto, v_inizio)
           AND NOT EXISTS (SELECT 1 FROM public.bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)
    ), nuove AS (
        -- Months are added to the start each time, not chained, so 31 January
        -- gives 28 February, then 31 March.
        SELECT s.codice_commessa, s.data_avvio_previsto AS vecchio,
               (v_inizio::date + v_passo * s.n)::date + time '08:00' AS nuovo
          FROM successive s
    )
    UPDATE public.commesse c
       SET data_avvio_previsto = n.nuovo,
           data_chiusura_prevista = c.data_chiusura_prevista + (n.nuovo - n.vecchio)
      FROM nuove n
     WHERE c.codice_commessa = n.codice_commessa;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.098');
