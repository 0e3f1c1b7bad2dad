-- The recorded work of a closed job order stays as it is, and the state a
-- recording save depends on can be read again under lock.
--
-- A finished work record (one with an end) whose job order is closed is
-- neither deleted nor changed, whichever client asks: the rules refuse it
-- first with their own message, the server at the commit. The check is
-- deferred to the commit so that removing the whole job order or its tickets
-- (elimina_commessa, elimina_staccati_commessa), which deletes the tickets
-- together with their work, still passes: by then the ticket is gone. A
-- record still running (no end yet) is not covered: ending it
-- (acq.chiudi_lavorazione_in_corso) writes its end and quantities. New
-- records are not covered either: the serial repair records work on closed
-- job orders.
--
-- pezzi_fase_precedente(ticket): the pieces of the job order's article that
-- stand at the phase below the ticket's (0, the launch, for the first),
-- staged movements of work in progress included. A recording of the ticket
-- moves its pieces from there, so a window compares what it read with what
-- stands there when it saves. A phase-0 ticket (job-order-level work) has no
-- phase below it: 0.

CREATE OR REPLACE FUNCTION lavorazioni_commessa_chiusa() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    v_commessa text;
BEGIN
    SELECT c.codice_commessa INTO v_commessa
      FROM public.bolle_di_lavoro b
      JOIN public.commesse c ON c.codice_commessa = b.codice_commessa
     WHERE c.chiusa
       AND (b.codice_bolla_lavoro = OLD.codice_bolla_lavoro
            OR (TG_OP = 'UPDATE' AND b.codice_bolla_lavoro = NEW.codice_bolla_lavoro))
     LIMIT 1;
    IF v_commessa IS NOT NULL THEN
        RAISE EXCEPTION 'Commessa % chiusa: la lavorazione n°% non si può eliminare né modificare',
                        v_commessa, OLD.id_lavorazione
              USING ERRCODE = 'object_not_in_prerequisite_state';
    END IF;
    RETURN NULL;
END;
$$;

CREATE CONSTRAINT TRIGGER tr_lavorazioni_commessa_chiusa_eliminazione
    AFTER DELETE ON lavorazioni
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW
    WHEN (OLD.data_ora_fine IS NOT NULL)
    EXECUTE FUNCTION lavorazioni_commessa_chiusa();

-- A statement that writes the row as it was (the recording save's last
-- update) changes nothing and passes.
CREATE CONSTRAINT TRIGGER tr_lavorazioni_commessa_chiusa_modifica
    AFTER UPDATE ON lavorazioni
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW
    WHEN (OLD.data_ora_fine IS NOT NULL AND OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION lavorazioni_commessa_chiusa();

CREATE OR REPLACE FUNCTION pezzi_fase_precedente(p_codice_bolla_lavoro text) RETURNS numeric
LANGUAGE sql STABLE AS $$
    WITH bolla AS (
        SELECT b.codice_commessa, c.codice_articolo, get_fase_precedente(b.codice_commessa, b.fase) AS fase
          FROM public.bolle_di_lavoro b
          JOIN public.commesse c ON c.codice_commessa = b.codice_commessa
         WHERE b.codice_bolla_lavoro = p_codice_bolla_lavoro AND b.fase > 0
    )
    SELECT coalesce(sum(m.quantita_movimento), 0)
      FROM bolla x
      JOIN (SELECT codice_commessa, codice_articolo, fase, quantita_movimento FROM ONLY public.movimenti_magazzino
            UNION ALL
            SELECT codice_commessa, codice_articolo, fase, quantita_movimento FROM public.movimenti_magazzino_in_corso) m
        ON m.codice_commessa = x.codice_commessa AND m.codice_articolo = x.codice_articolo AND m.fase = x.fase
$$;

INSERT INTO db_info (versione) VALUES ('0.0.108');
