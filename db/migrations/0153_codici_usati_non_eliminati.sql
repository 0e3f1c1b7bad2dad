-- Codes of the company's look-up tables that stored documents still name
-- are neither deleted nor renamed. The lines and headers below carry the
-- code as text without a foreign key: existing installations hold rows whose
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

CREATE TRIGGER tr_codici_iva_usati_eliminati AFTER DELETE ON codici_iva
    REFERENCING OLD TABLE AS vecchi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('il codice IVA', 'codice_iva',
        'fatture_vendita_righe', 'codice_iva', 'righe di fatture di vendita',
        'note_accredito_addebito_vendita_righe', 'codice_iva', 'righe di note di accredito o addebito',
        'note_accredito_addebito_vendita_iva', 'codice_iva', 'riepiloghi IVA di note di accredito o addebito',
        'ordini_clienti_righe', 'codice_iva', 'righe di ordini clienti',
        'vendita_diretta_righe', 'codice_iva', 'righe di vendite al banco');
CREATE TRIGGER tr_codici_iva_usati_rinominati AFTER UPDATE ON codici_iva
    REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('il codice IVA', 'codice_iva',
        'fatture_vendita_righe', 'codice_iva', 'righe di fatture di vendita',
        'note_accredito_addebito_vendita_righe', 'codice_iva', 'righe di note di accredito o addebito',
        'note_accredito_addebito_vendita_iva', 'codice_iva', 'riepiloghi IVA di note di accredito o addebito',
        'ordini_clienti_righe', 'codice_iva', 'righe di ordini clienti',
        'vendita_diretta_righe', 'codice_iva', 'righe di vendite al banco');

CREATE TRIGGER tr_unita_misura_usate_eliminate AFTER DELETE ON unita_misura
    REFERENCING OLD TABLE AS vecchi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('l''unità di misura', 'codice_unita_misura',
        'movimenti_magazzino', 'codice_unita_misura', 'movimenti di magazzino',
        'offerte_clienti_righe', 'codice_unita_misura', 'righe di offerte clienti',
        'ordini_clienti_righe', 'codice_unita_misura', 'righe di ordini clienti',
        'ddt_uscita_righe', 'codice_unita_misura', 'righe di DDT di uscita',
        'fatture_vendita_righe', 'codice_unita_misura', 'righe di fatture di vendita',
        'note_accredito_addebito_vendita_righe', 'codice_unita_misura', 'righe di note di accredito o addebito',
        'vendita_diretta_righe', 'codice_unita_misura', 'righe di vendite al banco',
        'ordini_fornitori_righe', 'codice_unita_misura', 'righe di ordini fornitori',
        'ordini_interni_righe', 'codice_unita_misura', 'righe di ordini interni',
        'richiesta_offerta_fornitori_righe', 'codice_unita_misura', 'righe di richieste di offerta');
CREATE TRIGGER tr_unita_misura_usate_rinominate AFTER UPDATE ON unita_misura
    REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('l''unità di misura', 'codice_unita_misura',
        'movimenti_magazzino', 'codice_unita_misura', 'movimenti di magazzino',
        'offerte_clienti_righe', 'codice_unita_misura', 'righe di offerte clienti',
        'ordini_clienti_righe', 'codice_unita_misura', 'righe di ordini clienti',
        'ddt_uscita_righe', 'codice_unita_misura', 'righe di DDT di uscita',
        'fatture_vendita_righe', 'codice_unita_misura', 'righe di fatture di vendita',
        'note_accredito_addebito_vendita_righe', 'codice_unita_misura', 'righe di note di accredito o addebito',
        'vendita_diretta_righe', 'codice_unita_misura', 'righe di vendite al banco',
        'ordini_fornitori_righe', 'codice_unita_misura', 'righe di ordini fornitori',
        'ordini_interni_righe', 'codice_unita_misura', 'righe di ordini interni',
        'richiesta_offerta_fornitori_righe', 'codice_unita_misura', 'righe di richieste di offerta');

CREATE TRIGGER tr_causali_usate_eliminate AFTER DELETE ON causali
    REFERENCING OLD TABLE AS vecchi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('la causale', 'codice_causale',
        'movimenti_magazzino', 'codice_causale', 'movimenti di magazzino',
        'movimenti_magazzino_in_corso', 'codice_causale', 'movimenti di magazzino in corso');
CREATE TRIGGER tr_causali_usate_rinominate AFTER UPDATE ON causali
    REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('la causale', 'codice_causale',
        'movimenti_magazzino', 'codice_causale', 'movimenti di magazzino',
        'movimenti_magazzino_in_corso', 'codice_causale', 'movimenti di magazzino in corso');

CREATE TRIGGER tr_magazzini_usati_eliminati AFTER DELETE ON magazzini
    REFERENCING OLD TABLE AS vecchi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('il magazzino', 'codice_magazzino',
        'movimenti_magazzino', 'codice_magazzino', 'movimenti di magazzino',
        'movimenti_magazzino_in_corso', 'codice_magazzino', 'movimenti di magazzino in corso',
        'ordini_clienti_righe', 'codice_magazzino', 'righe di ordini clienti',
        'inventario_dati', 'codice_magazzino', 'rilevazioni di inventario');
CREATE TRIGGER tr_magazzini_usati_rinominati AFTER UPDATE ON magazzini
    REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('il magazzino', 'codice_magazzino',
        'movimenti_magazzino', 'codice_magazzino', 'movimenti di magazzino',
        'movimenti_magazzino_in_corso', 'codice_magazzino', 'movimenti di magazzino in corso',
        'ordini_clienti_righe', 'codice_magazzino', 'righe di ordini clienti',
        'inventario_dati', 'codice_magazzino', 'rilevazioni di inventario');

CREATE TRIGGER tr_classi_articolo_usate_eliminate AFTER DELETE ON classi_articolo
    REFERENCING OLD TABLE AS vecchi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('la classe articolo', 'codice_classe_articolo',
        'inventario_classi', 'codice_classe_articolo', 'inventari');
CREATE TRIGGER tr_classi_articolo_usate_rinominate AFTER UPDATE ON classi_articolo
    REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('la classe articolo', 'codice_classe_articolo',
        'inventario_classi', 'codice_classe_articolo', 'inventari');

CREATE TRIGGER tr_termini_pagamento_usati_eliminati AFTER DELETE ON termini_pagamento
    REFERENCING OLD TABLE AS vecchi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('il termine di pagamento', 'codice_termine_pagamento',
        'fatture_vendita', 'codice_termine_pagamento', 'fatture di vendita',
        'ddt_uscita', 'codice_termine_pagamento', 'DDT di uscita');
CREATE TRIGGER tr_termini_pagamento_usati_rinominati AFTER UPDATE ON termini_pagamento
    REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('il termine di pagamento', 'codice_termine_pagamento',
        'fatture_vendita', 'codice_termine_pagamento', 'fatture di vendita',
        'ddt_uscita', 'codice_termine_pagamento', 'DDT di uscita');

CREATE TRIGGER tr_modalita_pagamenti_usate_eliminate AFTER DELETE ON modalita_pagamenti
    REFERENCING OLD TABLE AS vecchi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('la modalità di pagamento', 'codice_modalita_pagamento',
        'fatture_vendita', 'codice_modalita_pagamento', 'fatture di vendita',
        'ddt_uscita', 'codice_modalita_pagamento', 'DDT di uscita',
        'vendita_diretta', 'codice_modalita_pagamento', 'vendite al banco');
CREATE TRIGGER tr_modalita_pagamenti_usate_rinominate AFTER UPDATE ON modalita_pagamenti
    REFERENCING OLD TABLE AS vecchi NEW TABLE AS nuovi FOR EACH STATEMENT
    EXECUTE FUNCTION rifiuta_codici_usati('la modalità di pagamento', 'codice_modalita_pagamento',
        'fatture_vendita', 'codice_modalita_pagamento', 'fatture di vendita',
        'ddt_uscita', 'codice_modalita_pagamento', 'DDT di uscita',
        'vendita_diretta', 'codice_modalita_pagamento', 'vendite al banco');

INSERT INTO db_info (versione) VALUES ('0.0.153');
