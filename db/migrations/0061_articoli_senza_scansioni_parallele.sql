-- The articles are scanned by one process only.
--
-- The article registry's search reads a few hundred rows in a few
-- milliseconds (the trigram indexes, then the DISTINCT over the join with the
-- attribute values). When the statistics estimate a pattern at a thousand
-- rows or more, the planner split that search between the program's backend
-- and a parallel worker, and waiting for the worker to start took tens to
-- hundreds of milliseconds, many times the search itself. Statements over
-- larger tables that join the articles can still run in parallel; only the
-- articles are no longer divided between workers.

ALTER TABLE articoli SET (parallel_workers = 0);

INSERT INTO db_info (versione) VALUES ('0.0.061');
