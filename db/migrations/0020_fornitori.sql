-- Supplier qualification: one definition of the suppliers that fail a
-- mandatory parameter, for the qualification view and for the supplier
-- registry's "Tipologia" conditions alike.

-- The suppliers whose latest evaluation (greatest anno) of some mandatory
-- parameter did not meet it. An earlier unmet year does not count once a
-- later one meets it.
CREATE VIEW fornitori_parametri_non_rispettati AS
SELECT DISTINCT u.codice_soggetto
  FROM (SELECT DISTINCT ON (v.codice_soggetto, v.id_parametro_fornitore)
               v.codice_soggetto, v.rispetto_parametro_obbligatorio
          FROM qualita_valutazione_fornitori v
          JOIN fornitori_parametri_valutazione p USING (id_parametro_fornitore)
         WHERE p.parametro_obbligatorio
         ORDER BY v.codice_soggetto, v.id_parametro_fornitore, v.anno DESC) AS u
 WHERE NOT coalesce(u.rispetto_parametro_obbligatorio, false);

-- One row per supplier (fornitore true). With S the highest threshold of
-- parametri_aziendali (0 when none): "Qualif." when the score is above S and
-- the supplier fails no mandatory parameter, "Non Valutato" when it was never
-- scored (valutazione null), "Non Qualif." otherwise (a score equal to S
-- included).
CREATE OR REPLACE VIEW qualificazione_fornitori AS
WITH soglia AS (
    SELECT coalesce(max(pa.soglia_qualificazione_fornitori), 0) AS valore
      FROM parametri_aziendali pa
)
SELECT cf.codice_soggetto,
       cf.nome_soggetto,
       CASE
           WHEN cf.valutazione IS NULL THEN 'Non Valutato'
           WHEN cf.valutazione > s.valore AND nr.codice_soggetto IS NULL THEN 'Qualif.'
           ELSE 'Non Qualif.'
       END AS tipo,
       cf.valutazione
  FROM clienti_fornitori cf
 CROSS JOIN soglia s
  LEFT JOIN fornitori_parametri_non_rispettati nr ON nr.codice_soggetto = cf.codice_soggetto
 WHERE cf.fornitore;

INSERT INTO db_info (versione) VALUES ('0.0.020');
