-- Internal orders: the settings of the grouped ticket prints and of the
-- periodic planning, as configuration values instead of fixed texts.

-- The resource classes whose tickets make a job order a "cutting" one in the
-- grouped prints (comma separated), and the window the periodic planning
-- button opens.
INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value, commento) VALUES
    ('PRODUZIONE', 'ORDINI_INTERNI', 'CLASSI_RISORSE_TAGLIO', 'C026,C001,C027',
     'Classi risorsa delle bolle di taglio (Stampa Staccati), separate da virgola'),
    ('PRODUZIONE', 'ORDINI_INTERNI', 'FINESTRA_PIANIFICAZIONE_PERIODICA', 'TFormPianificazionePeriodicaSviluppo',
     'Finestra aperta da "Pianificazione Periodica"'
     || ' (TFormPianificazionePeriodica o TFormPianificazionePeriodicaSviluppo)')
ON CONFLICT (categoria, sub_categoria, key) DO NOTHING;

INSERT INTO db_info (versione) VALUES ('0.0.045');
