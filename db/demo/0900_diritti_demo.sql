-- 0900_diritti_demo.sql — demonstration rights for the main window.
--
-- Holds the group "Vendite" granting the "Commerciale" menu with its
-- "Ordini Cliente" entry to the program user "vendite" (the protectable
-- components themselves, what an administrator sees, come with the schema). The login roles ("amministratore", "vendite") and their
-- passwords are created by the run script through kanvatra-admin, which also
-- completes the utenti_software rows.

INSERT INTO utenti_software (nome_utente, nome_completo, livello, proprieta_amministrazione, login_kanvatra_abilitato)
VALUES ('vendite', 'Ufficio Vendite', 1, false, true)
ON CONFLICT (nome_utente) DO NOTHING;

INSERT INTO gruppi_utenti (descrizione_gruppo_utenti) VALUES ('Vendite');

INSERT INTO utenti_x_gruppi_utenti (id_gruppo_utenti, nome_utente)
SELECT max(id_gruppo_utenti), 'vendite' FROM gruppi_utenti WHERE descrizione_gruppo_utenti = 'Vendite';

-- An entry is reachable only through its submenu: both are granted.
INSERT INTO componenti_x_gruppi_utenti (id_gruppo_utenti, nome_form, nome_componente, componente_abilitato)
SELECT g.id, 'FormPrincipale', c.nome, 'S'
FROM (SELECT max(id_gruppo_utenti) AS id FROM gruppi_utenti WHERE descrizione_gruppo_utenti = 'Vendite') g
CROSS JOIN (VALUES ('menuCommerciale'), ('btnOrdiniClienti')) AS c (nome);
