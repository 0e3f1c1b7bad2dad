-- Stock movements: the stock of an article as the server computes it, and the
-- switch that keeps the triggers of movimenti_magazzino quiet during a save.

-- ---------------------------------------------------------------------------
-- Stock of an article
-- ---------------------------------------------------------------------------

-- The table itself (rows of tables inheriting from it are left out), no
-- phase rows, every warehouse but those awaiting inspection, non-conforming
-- or in a free zone; every revision when the revision is null; 0 when no row
-- matches.
CREATE FUNCTION get_giacenza_articolo(p_codice_articolo text, p_revisione_articolo integer)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT coalesce(sum(m.quantita_movimento), 0)
      FROM ONLY public.movimenti_magazzino m
      JOIN public.magazzini g ON g.codice_magazzino = m.codice_magazzino
     WHERE m.codice_articolo = p_codice_articolo
       AND (p_revisione_articolo IS NULL OR m.revisione_articolo = p_revisione_articolo)
       AND m.fase IS NULL
       AND NOT coalesce(g.magazzino_attesa_controllo, false)
       AND NOT coalesce(g.magazzino_non_conformi, false)
       AND NOT coalesce(g.magazzino_zona_franca, false);
$$;

-- ---------------------------------------------------------------------------
-- Triggers of movimenti_magazzino switched off for one transaction
-- ---------------------------------------------------------------------------

-- Saves that must write movements without their triggers (inventory
-- application, outgoing delivery notes) do not run ALTER TABLE ... DISABLE
-- TRIGGER: the login roles do not own the table, and the ACCESS EXCLUSIVE lock
-- would hold every other stock read and write until the commit. They call
-- sospendi_trigger_movimenti() inside their transaction instead: it sets a
-- transaction-local setting, which ends with the commit or rollback in any
-- case. Every user trigger function on movimenti_magazzino, or on a table
-- inheriting from it, must begin with
--     IF trigger_movimenti_sospesi() THEN RETURN <NEW or OLD, NULL for statement triggers>; END IF;
-- (a schema test refuses a trigger whose function lacks that call).

CREATE FUNCTION trigger_movimenti_sospesi() RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT coalesce(current_setting('kanvatra.trigger_movimenti_sospesi', true), '') = 'on';
$$;

CREATE FUNCTION sospendi_trigger_movimenti() RETURNS void
LANGUAGE sql VOLATILE AS $$
    SELECT set_config('kanvatra.trigger_movimenti_sospesi', 'on', true);
$$;

CREATE FUNCTION riattiva_trigger_movimenti() RETURNS void
LANGUAGE sql VOLATILE AS $$
    SELECT set_config('kanvatra.trigger_movimenti_sospesi', 'off', true);
$$;

INSERT INTO db_info (versione) VALUES ('0.0.034');
