-- Lot register and traceability.

-- Availability of a picked material: 0 = available. The traceability tree
-- lists only the available rows among the lots used in a serial number.
ALTER TABLE allestimenti_materiali ADD COLUMN IF NOT EXISTS stato_disponibilita integer NOT NULL DEFAULT 0;

-- What is in process at each phase of a job order, from the job orders' phase
-- movements (rows with a phase are material in process, never stock): good
-- pieces, scrap, and pieces held by a recorded non-conformity. The shop-floor
-- recording refines the definition and keeps these columns.
CREATE OR REPLACE VIEW avanzamento_commessa_per_fase AS
SELECT mm.codice_commessa,
       mm.fase,
       COALESCE(SUM(mm.quantita_movimento)
                FILTER (WHERE NOT COALESCE(mm.scarto, false) AND mm.id_nc_rilevata IS NULL), 0)
           AS quantita_giacente_buoni,
       COALESCE(SUM(mm.quantita_movimento) FILTER (WHERE COALESCE(mm.scarto, false)), 0)
           AS quantita_giacente_scarto,
       COALESCE(SUM(mm.quantita_movimento)
                FILTER (WHERE NOT COALESCE(mm.scarto, false) AND mm.id_nc_rilevata IS NOT NULL), 0)
           AS quantita_giacente_nc
  FROM ONLY movimenti_magazzino mm
 WHERE mm.codice_commessa IS NOT NULL
   AND mm.fase IS NOT NULL
 GROUP BY mm.codice_commessa, mm.fase;

INSERT INTO db_info (versione) VALUES ('0.0.038');
