-- Consumption of an article over a period: what the movements of causal codes
-- that count as consumption (causali.determina_consumo) took out of
-- warehouses that count for availability (magazzini.determina_disponibilita),
-- from p_dal to p_al, both instants included. Only unloads count (negative
-- quantities); the result is their total as a positive quantity, 0 when there
-- is none.
CREATE FUNCTION consumi_articolo(p_codice_articolo text, p_dal timestamp, p_al timestamp)
RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(-sum(m.quantita_movimento), 0)
    FROM movimenti_magazzino m
      JOIN causali c ON c.codice_causale = m.codice_causale
      JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino
    WHERE m.codice_articolo = p_codice_articolo
      AND m.data_e_ora >= p_dal AND m.data_e_ora <= p_al
      AND m.quantita_movimento < 0
      AND c.determina_consumo
      AND g.determina_disponibilita
$$;

INSERT INTO db_info (versione) VALUES ('0.0.025');
