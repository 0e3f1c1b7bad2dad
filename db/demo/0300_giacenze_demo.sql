-- 0300_giacenze_demo.sql — the opening stock of the demonstration road.
--
-- Holds: one manual movement (causal "201", by the demo operator) that loads
-- into the main warehouse enough of every component to build the open order's
-- valves, some machined bodies and some finished valves to ship at once. Stock
-- is the sum of the movements; each row carries its document row number and
-- the article's costs, as the manual movements window writes them.

INSERT INTO movimenti_interni (data_e_ora, movimento_manuale, note)
VALUES (now(), true, 'Giacenze iniziali dei dati dimostrativi');

INSERT INTO movimenti_magazzino
    (codice_articolo, revisione_articolo, data_e_ora, codice_causale, codice_magazzino, quantita_movimento,
     id_movimento_interno, riga_documento, id_operatore,
     costo_ultimo_mp, costo_ultimo_mo, costo_ultimo_oh_fisso, costo_ultimo_oh_variabile,
     costo_standard_mp, costo_standard_mo, costo_standard_oh_fisso, costo_standard_oh_variabile)
SELECT g.codice, g.revisione, t.data_e_ora, '201', 'MAG01', g.quantita,
       t.id_movimento_interno, g.riga, (SELECT id_operatore FROM operatori WHERE codice_operatore = '001'),
       coalesce(k.costo_ultimo_mp, 0), coalesce(k.costo_ultimo_mo, 0), coalesce(k.costo_ultimo_oh_fisso, 0),
       coalesce(k.costo_ultimo_oh_variabile, 0), coalesce(k.costo_standard_mp, 0),
       coalesce(k.costo_standard_mo, 0), coalesce(k.costo_standard_oh_fisso, 0),
       coalesce(k.costo_standard_oh_variabile, 0)
  FROM (VALUES
    (1, 'BARRA-OT58-D40',  NULL::integer, 60),
    (2, 'SFERA-DN20',      NULL,          200),
    (3, 'GUARN-PTFE-DN20', NULL,          500),
    (4, 'LEVA-DN20',       NULL,          200),
    (5, 'DADO-M8',         NULL,          1000),
    (6, 'SCATOLA-S',       NULL,          300),
    (7, 'CORPO-DN20',      0,             40),
    (8, 'VS-DN20',         0,             25))
    AS g (riga, codice, revisione, quantita)
  JOIN movimenti_interni t ON t.id_movimento_interno = currval('id_movimento_interno_seq')
  LEFT JOIN costi_x_articolo k ON k.codice_articolo = g.codice AND k.revisione_articolo = coalesce(g.revisione, -1);
