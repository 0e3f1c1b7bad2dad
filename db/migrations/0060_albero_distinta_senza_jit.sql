-- The bill-of-materials tree without JIT compilation.
--
-- The planner cannot estimate a recursive walk: it takes ten levels of the
-- whole BOM for the recursive part and a billion rows for the join of the
-- nodes with their parents, so every tree, even of a few thousand rows, went
-- over the JIT thresholds and spent nearly two seconds compiling for a
-- statement that runs in a few tens of milliseconds. The function now plans
-- its statement with JIT off; a function with its own settings is no longer
-- inlined, so it is a plain function scan in the editor's tree statement,
-- whose own estimate stays small. Same rows, same order, same body as in 0033.

ALTER FUNCTION bom_genera_albero_distinta(integer, integer, integer, integer, integer, boolean) SET jit = off;

INSERT INTO db_info (versione) VALUES ('0.0.060');
