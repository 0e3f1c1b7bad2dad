-- Terminal registry and access-rule wizard.
--
-- A new terminal row carries the defaults of every required column, so a
-- terminal saved untouched is accepted; the window fills the same values
-- into its new row. A required value the user empties is refused with a
-- readable text.
--
-- The wizard stages its rules in a temporary table of the session with the
-- columns of tmp_policies_x_gruppi_accessi (it hides the shared table), so
-- the shared table is only the model of that temporary table.
ALTER TABLE terminali
    ALTER COLUMN blocca_se_buffer_pieno SET DEFAULT false,
    ALTER COLUMN output_mode SET DEFAULT 0,
    ALTER COLUMN second_time_open SET DEFAULT 30,
    ALTER COLUMN second_time_message SET DEFAULT 3,
    ALTER COLUMN supervisione_accesso SET DEFAULT 0,
    ALTER COLUMN terminale_di_programmazione SET DEFAULT false;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('null value in column "output_mode" of relation "terminali"', 'Indicare la Gestione Relay del terminale'),
    ('null value in column "second_time_open" of relation "terminali"',
     'Indicare il tempo di apertura della porta (Sec/10) del terminale'),
    ('null value in column "supervisione_accesso" of relation "terminali"',
     'Indicare la supervisione del terminale'),
    ('null value in column "blocca_se_buffer_pieno" of relation "terminali"',
     'Indicare se bloccare gli accessi con la memoria del terminale piena'),
    ('null value in column "terminale_di_programmazione" of relation "terminali"',
     'Indicare se il terminale è quello di programmazione delle card')
ON CONFLICT (parola_chiave) DO NOTHING;

INSERT INTO db_info (versione) VALUES ('0.0.032');
