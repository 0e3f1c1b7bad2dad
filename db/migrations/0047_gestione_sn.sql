-- 0047_gestione_sn.sql — serial-number defects and maintenance machines.
--
-- The serial-number window records the defects of a serial in
-- non_conformita_rilevate. codice_nc there refers to the quality code master
-- (codifica_non_conformita), not to the defect codes, so a defect code gets
-- its own column, referring to difettosita, and the place on the unit where
-- the defect was found gets a position column. The defect's description goes
-- into descrizione_nc and its entry time into data_ora_rilevazione. The
-- window writes and deletes these rows by id_nc_rilevata: its rows carry
-- neither id_rnc nor id_nc, so a match on those two would hit every serial's
-- repair defects.

ALTER TABLE non_conformita_rilevate
    ADD COLUMN codice_difettosita text,
    ADD COLUMN posizione          text,
    ADD CONSTRAINT fk_non_conformita_rilevate_difettosita FOREIGN KEY (codice_difettosita)
        REFERENCES difettosita (codice_difettosita) ON UPDATE CASCADE ON DELETE RESTRICT;
CREATE INDEX ix_non_conformita_rilevate_codice_difettosita ON non_conformita_rilevate (codice_difettosita);

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_non_conformita_rilevate_difettosita"', 'Codice difettosità inesistente o ancora usato nei difetti dei SN');

-- get_risorse_x_manutenzione(article, with descriptions): the machines the
-- maintenance article covers (manutenzioni_x_risorse_tecnologiche), as one
-- text for the data sheets: the machine codes in code order separated by
-- ", ", each followed by " - " and its description when asked and there is
-- one. An article that covers no machine gives the empty text.
CREATE OR REPLACE FUNCTION get_risorse_x_manutenzione(codice_articolo text, con_descrizione boolean)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(string_agg(
               m.codice_risorsa_tecnologica
               || CASE WHEN coalesce(con_descrizione, false) AND coalesce(r.descrizione_risorsa_tecnologica, '') <> ''
                       THEN ' - ' || r.descrizione_risorsa_tecnologica ELSE '' END,
               ', ' ORDER BY m.codice_risorsa_tecnologica), '')
      FROM manutenzioni_x_risorse_tecnologiche m
      LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica
     WHERE m.codice_articolo = get_risorse_x_manutenzione.codice_articolo;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.047');
