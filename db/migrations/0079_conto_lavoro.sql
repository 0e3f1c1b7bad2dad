-- 0079_conto_lavoro.sql — the causal that sends materials to a subcontractor.
--
-- The subcontracting orders offer "802" for the outgoing delivery note of
-- their materials and list only causals flagged scarico_da_conto_lavoro; the
-- fixed causals of the stock schema do not include it. Added when missing; a
-- code already there is only flagged, its other settings are the user's.

INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo, contropartita,
                     fatturabile, determina_consumo, carico_da_conto_lavoro, scarico_da_conto_lavoro,
                     consegna_parte_di, flag_causale_sistema)
VALUES ('802', 'Invio materiali in conto lavoro', NULL, 'P', true, false, false, false, true, false, true)
ON CONFLICT (codice_causale) DO UPDATE SET scarico_da_conto_lavoro = true;

INSERT INTO db_info (versione) VALUES ('0.0.079');
