-- 0078_non_conformita.sql — executed dispositions and the job order's last phase.
--
-- Executing a disposition writes its two "702" movements under one header of
-- movimenti_interni; the disposition keeps that header, so deleting it
-- removes its own movements and nothing of the other dispositions of the same
-- non-conformity. A header removed elsewhere leaves the disposition executed,
-- without movements to remove.

ALTER TABLE rapporti_nc_disposizioni
    ADD COLUMN id_movimento_interno integer,
    ADD CONSTRAINT fk_rapporti_nc_disposizioni_movimento_interno FOREIGN KEY (id_movimento_interno)
        REFERENCES movimenti_interni (id_movimento_interno) ON UPDATE CASCADE ON DELETE SET NULL;
CREATE INDEX ix_rapporti_nc_disposizioni_movimento_interno ON rapporti_nc_disposizioni (id_movimento_interno)
    WHERE id_movimento_interno IS NOT NULL;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_rapporti_nc_disposizioni_movimento_interno"',
     'Movimenti della disposizione inesistenti: eseguire di nuovo la disposizione');

-- get_ultima_fase(codice_commessa): the job order's last phase, the highest
-- fase of its activities; NULL for a job order without activities (or none).
-- An execution's unload carries no phase when the goods go back to it.
CREATE OR REPLACE FUNCTION get_ultima_fase(p_codice_commessa text) RETURNS integer
LANGUAGE sql STABLE AS $$
    SELECT max(a.fase) FROM attivita_x_commessa a WHERE a.codice_commessa = p_codice_commessa;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.078');
