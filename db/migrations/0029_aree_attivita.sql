-- areas and activities: counters, fixed rows, the
-- references to aree and attivita, and the machines and operators able to do
-- an activity as views.
--
-- References to an area or an activity follow a change of its code (ON
-- UPDATE CASCADE). The rows that belong to an area or an activity go with it
-- (access rules, work causes per area, enabled classes and profiles); any
-- other row that names one refuses its delete.

-- ---------------------------------------------------------------------------
-- Machines and operators able to do an activity
-- ---------------------------------------------------------------------------

-- Nothing writes these two: they follow from the classes and profiles enabled
-- for the activity (activities window) and from the class memberships of the
-- machines and the profiles held by the operators.
DROP TABLE attivita_x_risorse_tecnologiche;
DROP TABLE attivita_x_operatori;
DELETE FROM errori_db
 WHERE parola_chiave IN ('"pk_attivita_x_risorse_tecnologiche"', '"fk_attivita_x_risorse_tecnologiche_attivita"',
                         '"fk_attivita_x_risorse_tecnologiche_risorsa"', '"pk_attivita_x_operatori"',
                         '"fk_attivita_x_operatori_attivita"', '"fk_attivita_x_operatori_operatore"');

CREATE VIEW attivita_x_risorse_tecnologiche AS
SELECT DISTINCT a.codice_attivita, r.codice_risorsa_tecnologica
  FROM attivita_x_classi_risorse_tecnologiche a
  JOIN risorse_tecnologiche_x_classi r USING (codice_classe_risorsa);

CREATE VIEW attivita_x_operatori AS
SELECT DISTINCT a.codice_attivita, o.id_operatore
  FROM attivita_x_profili_professionali a
  JOIN operatori_x_profili_professionali o USING (codice_profilo_professionale);

-- ---------------------------------------------------------------------------
-- References
-- ---------------------------------------------------------------------------

-- The activities window writes an activity's enabled classes and profiles
-- before the activity itself, so that a link deleted in the same save as a
-- change of the activity's code is still found under the code it was read
-- with; a new activity's links are therefore checked at commit. The cascades
-- themselves stay immediate.
ALTER TABLE attivita_x_classi_risorse_tecnologiche
    ALTER CONSTRAINT fk_attivita_x_classi_risorse_tecnologiche_attivita DEFERRABLE INITIALLY DEFERRED;
ALTER TABLE attivita_x_profili_professionali
    ALTER CONSTRAINT fk_attivita_x_profili_professionali_attivita DEFERRABLE INITIALLY DEFERRED;

-- The area's own activity and the area of a job order's phase were plain
-- codes. NOT VALID: rows already stored are not checked, new ones are.
ALTER TABLE aree
    ADD CONSTRAINT fk_aree_attivita FOREIGN KEY (codice_attivita)
        REFERENCES attivita (codice_attivita) ON UPDATE CASCADE ON DELETE RESTRICT NOT VALID;
CREATE INDEX ix_aree_codice_attivita ON aree (codice_attivita);
ALTER TABLE attivita_x_commessa
    ADD CONSTRAINT fk_attivita_x_commessa_area FOREIGN KEY (codice_area)
        REFERENCES aree (codice_area) ON UPDATE CASCADE ON DELETE RESTRICT NOT VALID;
CREATE INDEX ix_attivita_x_commessa_codice_area ON attivita_x_commessa (codice_area);

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"fk_aree_attivita"', 'Attività inesistente, oppure attività ancora indicata per un''area'),
    ('"fk_attivita_x_commessa_area"', 'Area inesistente, oppure area ancora utilizzata dalle fasi delle commesse')
ON CONFLICT (parola_chiave) DO NOTHING;

-- ---------------------------------------------------------------------------
-- Counters and fixed rows
-- ---------------------------------------------------------------------------

-- Year-0 counters live in contatori ("last number given"). They start above
-- the numeric codes already in use, so the first number drawn is free.
INSERT INTO contatori (nome, anno, ultimo)
SELECT 'id_attivita', 0, coalesce(max(codice_attivita::bigint), 0)
  FROM attivita
 WHERE codice_attivita ~ '^[0-9]{1,15}$'
ON CONFLICT (nome, anno) DO NOTHING;

INSERT INTO contatori (nome, anno, ultimo)
SELECT 'id_attivita_manutenzioni_x_risorsa_lite', 0, coalesce(max(id_attivita_manutenzioni_x_risorsa_lite), 0)
  FROM manutenzioni_x_risorsa_lite
ON CONFLICT (nome, anno) DO NOTHING;

-- Extraordinary maintenance needs the activity "MAN"; the profiles "RESPMAN"
-- and "MAN" mark who may be responsible for a maintenance.
INSERT INTO attivita (codice_attivita, nome_attivita) VALUES ('MAN', 'Manutenzione')
ON CONFLICT (codice_attivita) DO NOTHING;
INSERT INTO profili_professionali (codice_profilo_professionale, descrizione_profilo) VALUES
    ('RESPMAN', 'Responsabile Manutenzione'),
    ('MAN', 'Manutentore')
ON CONFLICT (codice_profilo_professionale) DO NOTHING;

INSERT INTO db_info (versione) VALUES ('0.0.029');
