-- Codes of the company's look-up tables that stored documents still name
-- are neither deleted nor renamed. The lines and headers below carry the
-- code as text without a foreign key: existing installations may hold rows whose
-- code is not (or no longer) in the table, and the documents' own windows
-- write codes the look-up never had, so a key would refuse their saves.
-- A check after the statement refuses the delete, or the rename, of a code
-- one of them still names, naming the first use found. A rename is refused
-- rather than carried along: the documents' rows are written only under
-- their own header's lock. Codes that referencing tables hold with a
-- foreign key (articles, customers) are refused by that key, whose message
-- is in errori_db.
--
-- restrict_violation, not foreign_key_violation: a management form keeps a
-- record silently on a foreign key, and this refusal must be read.

CREATE OR REPLACE FUNCTION rifiuta_codici_usati() RETURNS trigger
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
DECLARE
    -- TG_ARGV: what the code is ("il codice IVA"), the table's key column,
    -- then triples of referencing table, its column and what its rows are.
    v_cosa    text := TG_ARGV[0];
    v_chiave  text := TG_ARGV[1];
    v_spariti text;
    v_codice  text;
    i         integer := 2;
BEGIN
    IF TG_OP = 'DELETE' THEN
        v_spariti := format('SELECT %1$I AS codice FROM vecchi', v_chiave);
    ELSE
        v_spariti := format('SELECT %1$I AS codice FROM vecchi EXCEPT SELECT %1$I FROM nuovi', v_chiave);
    END IF;
    WHILE i + 2 < TG_NARGS LOOP
        EXECUTE format('SELECT s.codice FROM (%s) s'
                       ' WHERE EXISTS (SELECT 1 FROM %s t WHERE t.%I = s.codice)'
                       ' ORDER BY s.codice LIMIT 1',
                       v_spariti, TG_ARGV[i]::regclass, TG_ARGV[i + 1])
            INTO v_codice;
        IF v_codice IS NOT NULL THEN
            RAISE EXCEPTION 'Impossibile % % %: è usato da %',
                CASE TG_OP WHEN 'DELETE' THEN 'eliminare' ELSE 'modificare' END, v_cosa, v_codice, TG_ARGV[i + 2]
                USING ERRCODE = 'restrict_violation', TABLE = TG_TABLE_NAME;
        END IF;
        i := i + 3;
    END LOOP;
    RETURN NULL;
END;
$$;

-- Both triggers of a table from one list of uses: a trigger with transition
-- tables takes one event only.
CREATE FUNCTION pg_temp.controlla_codici_usati(p_tabella text, p_cosa text, p_chiave text, p_usi text[])
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_argomenti text := (SELECT string_agg(quote_literal(a), ', ' ORDER BY n)
                           FROM unnest(ARRAY[p_cosa, p_chiave] || p_usi) WITH ORDINALITY AS u(a, n));
BEGIN
    EXECUTE format('CREATE TRIGGER %I AFTER DELETE ON %I REFERENCING OLD TABLE AS vecchi'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION rifiuta_codici_usati(%s)',
                   'tr_' || p_tabella || '_usati_eliminati', p_tabella, v_argomenti);
    EXECUTE format('CREATE TRIGGER %I AFTER UPDATE ON %I REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION rifiuta_codici_usati(%s)',
                   'tr_' || p_tabella || '_usati_rinominati', p_tabella, v_argomenti);
END;
$$;

SELECT pg_temp.controlla_codici_usati('codici_iva', 'il codice IVA', 'codice_iva', ARRAY[
    'fatture_vendita_righe', 'codice_iva', 'righe di fatture di vendita',
    'note_accredito_addebito_vendita_righe', 'codice_iva', 'righe di note di accredito o addebito',
    'note_accredito_addebito_vendita_iva', 'codice_iva', 'riepiloghi IVA di note di accredito o addebito',
    'ordini_clienti_righe', 'codice_iva', 'righe di ordini clienti',
    'vendita_diretta_righe', 'codice_iva', 'righe di vendite al banco']);

SELECT pg_temp.controlla_codici_usati('unita_misura', 'l''unità di misura', 'codice_unita_misura', ARRAY[
    'movimenti_magazzino', 'codice_unita_misura', 'movimenti di magazzino',
    'offerte_clienti_righe', 'codice_unita_misura', 'righe di offerte clienti',
    'ordini_clienti_righe', 'codice_unita_misura', 'righe di ordini clienti',
    'ddt_uscita_righe', 'codice_unita_misura', 'righe di DDT di uscita',
    'fatture_vendita_righe', 'codice_unita_misura', 'righe di fatture di vendita',
    'note_accredito_addebito_vendita_righe', 'codice_unita_misura', 'righe di note di accredito o addebito',
    'vendita_diretta_righe', 'codice_unita_misura', 'righe di vendite al banco',
    'ordini_fornitori_righe', 'codice_unita_misura', 'righe di ordini fornitori',
    'ordini_interni_righe', 'codice_unita_misura', 'righe di ordini interni',
    'richiesta_offerta_fornitori_righe', 'codice_unita_misura', 'righe di richieste di offerta']);

SELECT pg_temp.controlla_codici_usati('causali', 'la causale', 'codice_causale', ARRAY[
    'movimenti_magazzino', 'codice_causale', 'movimenti di magazzino',
    'movimenti_magazzino_in_corso', 'codice_causale', 'movimenti di magazzino in corso']);

SELECT pg_temp.controlla_codici_usati('magazzini', 'il magazzino', 'codice_magazzino', ARRAY[
    'movimenti_magazzino', 'codice_magazzino', 'movimenti di magazzino',
    'movimenti_magazzino_in_corso', 'codice_magazzino', 'movimenti di magazzino in corso',
    'ordini_clienti_righe', 'codice_magazzino', 'righe di ordini clienti',
    'inventario_dati', 'codice_magazzino', 'rilevazioni di inventario']);

SELECT pg_temp.controlla_codici_usati('classi_articolo', 'la classe articolo', 'codice_classe_articolo', ARRAY[
    'inventario_classi', 'codice_classe_articolo', 'inventari']);

SELECT pg_temp.controlla_codici_usati('termini_pagamento', 'il termine di pagamento', 'codice_termine_pagamento', ARRAY[
    'fatture_vendita', 'codice_termine_pagamento', 'fatture di vendita',
    'ddt_uscita', 'codice_termine_pagamento', 'DDT di uscita']);

SELECT pg_temp.controlla_codici_usati('modalita_pagamenti', 'la modalità di pagamento', 'codice_modalita_pagamento', ARRAY[
    'fatture_vendita', 'codice_modalita_pagamento', 'fatture di vendita',
    'ddt_uscita', 'codice_modalita_pagamento', 'DDT di uscita',
    'vendita_diretta', 'codice_modalita_pagamento', 'vendite al banco']);

INSERT INTO db_info (versione) VALUES ('0.0.153');
