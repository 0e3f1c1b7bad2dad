-- The planning's confirmation draws its work tickets from the real counter
-- when it confirms (one block of the year), so the counter is never behind
-- a ticket it kept and needs no catching up afterwards. The provisional
-- counter still starts from the real one at each simulation.

DROP FUNCTION allinea_contatore_bolle(integer);

INSERT INTO db_info (versione) VALUES ('0.0.142');
