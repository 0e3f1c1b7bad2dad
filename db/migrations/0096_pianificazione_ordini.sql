-- Server side of the open-order pivot, the detail planning and the weekly
-- occupation chart.
--
-- valorizza_tempo_standard: the standard time of one piece of an article
-- revision, the body being acq_custom.valorizza_tempo_standard (plpgsql, so
-- that it is created whatever the order in which the two arrive).
-- acq_custom.get_giacenza_articolo, acq_custom.get_disponibilita_articolo_mod:
-- the names the detail planning calls for stock and availability.
-- disponibilita_risorse_operatori_x_attivita: per activity, the minutes of a
-- working day of its machines and operators, the part of those that serve
-- this activity alone apart from the part shared with other activities.

CREATE OR REPLACE FUNCTION valorizza_tempo_standard(p_codice_articolo text, p_revisione_articolo integer)
RETURNS numeric
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN CAST(acq_custom.valorizza_tempo_standard(p_codice_articolo, p_revisione_articolo) AS numeric);
END;
$$;

CREATE OR REPLACE FUNCTION acq_custom.get_giacenza_articolo(p_codice_articolo text, p_revisione_articolo integer)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT public.get_giacenza_articolo(p_codice_articolo, p_revisione_articolo);
$$;

CREATE OR REPLACE FUNCTION acq_custom.get_disponibilita_articolo_mod(p_codice_articolo text,
                                                                     p_revisione_articolo integer, p_data date)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT public.get_disponibilita_articolo(p_codice_articolo, p_revisione_articolo, p_data);
$$;

-- A working day lasts the company week's average hours of its working days
-- (category 1), for every machine and every operator alike. A machine or an
-- operator enabled for more than one activity counts as shared in each.
CREATE OR REPLACE VIEW disponibilita_risorse_operatori_x_attivita AS
WITH giorno AS (
    SELECT coalesce(avg(ore_lavorative), 0) * 60 AS minuti FROM tipical_week WHERE id_categoria = 1
), risorse AS (
    SELECT x.codice_attivita,
           count(*) FILTER (WHERE NOT EXISTS (SELECT 1 FROM attivita_x_risorse_tecnologiche y
                WHERE y.codice_risorsa_tecnologica = x.codice_risorsa_tecnologica
                  AND y.codice_attivita <> x.codice_attivita)) AS dedicate,
           count(*) FILTER (WHERE EXISTS (SELECT 1 FROM attivita_x_risorse_tecnologiche y
                WHERE y.codice_risorsa_tecnologica = x.codice_risorsa_tecnologica
                  AND y.codice_attivita <> x.codice_attivita)) AS condivise
      FROM attivita_x_risorse_tecnologiche x
     GROUP BY x.codice_attivita
), operatori AS (
    SELECT x.codice_attivita,
           count(*) FILTER (WHERE NOT EXISTS (SELECT 1 FROM attivita_x_operatori y
                WHERE y.id_operatore = x.id_operatore AND y.codice_attivita <> x.codice_attivita)) AS dedicati,
           count(*) FILTER (WHERE EXISTS (SELECT 1 FROM attivita_x_operatori y
                WHERE y.id_operatore = x.id_operatore AND y.codice_attivita <> x.codice_attivita)) AS condivisi
      FROM attivita_x_operatori x
     GROUP BY x.codice_attivita
)
SELECT a.codice_attivita,
       coalesce(r.dedicate, 0) * g.minuti AS disponibilita_risorse_giorno,
       coalesce(r.condivise, 0) * g.minuti AS disponibilita_condivisa_risorse_giorno,
       coalesce(o.dedicati, 0) * g.minuti AS disponibilita_operatori_giorno,
       coalesce(o.condivisi, 0) * g.minuti AS disponibilita_condivisa_operatori_giorno
  FROM attivita a
 CROSS JOIN giorno g
  LEFT JOIN risorse r ON r.codice_attivita = a.codice_attivita
  LEFT JOIN operatori o ON o.codice_attivita = a.codice_attivita;

INSERT INTO db_info (versione) VALUES ('0.0.096');
