-- Machine classes and cost centres.
--
-- The references to classi_risorse_tecnologiche, risorse_tecnologiche and
-- centri_di_costo already follow the windows' needs: codes users may change
-- are carried over (ON UPDATE CASCADE), link rows go with their owner
-- (ON DELETE CASCADE) and every other reference refuses the delete.
--
-- A machine's cost centre is now written after the centre's own row, in the
-- same transaction, so its reference no longer needs to wait for the commit:
-- a wrong centre is refused by the statement that names it.
ALTER TABLE risorse_tecnologiche
    ALTER CONSTRAINT fk_risorse_tecnologiche_centro_di_costo NOT DEFERRABLE;

INSERT INTO db_info (versione) VALUES ('0.0.030');
