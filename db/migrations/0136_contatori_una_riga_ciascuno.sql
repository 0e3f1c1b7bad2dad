-- Every yearly counter on a row of its own. The year's one row of
-- parametri_contatori, a column per counter, made every numbered save of
-- that year wait for every other one (a DDT for an invoice, an order for a
-- job order) until its commit, and two saves that took the row and a
-- document in opposite orders deadlocked.
--
-- Two rules, by what the documents allow:
--   * a series without gaps (sales invoices and notes, receipts, outgoing
--     DDTs, whose save compares the counter with its highest number) keeps
--     its progressive in its own row of `contatori` (nome, anno), locked
--     until the caller's commit: a number drawn by a save that rolls back is
--     given again, and only saves of that same series wait on each other;
--   * a series that may have gaps (offers, orders, job orders, work tickets,
--     maintenance, non-conformity reports) draws from a sequence of its own
--     per year, which no save waits for: a number drawn by a save that rolls
--     back is not given again.
-- parametri_contatori stays what the company window and the documents read
-- and write: a view, one row per year, each column the counter's last
-- number as before; its writes go to the counters it changes and to no other,
-- in the writer's transaction.

CREATE FUNCTION contatore_ammette_lacune(p_nome text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT p_nome IN ('id_offerta_cliente', 'id_ordine_cliente', 'id_ordine_fornitore', 'id_commessa',
                      'id_bolla_lavoro', 'id_rnc', 'id_bolla_lavoro_pro', 'id_manutenzione',
                      'id_manutenzione_str');
$$;

-- The counters shown as columns of parametri_contatori, in their order.
CREATE FUNCTION contatori_annuali_in_colonna() RETURNS text[]
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT ARRAY['id_offerta_cliente', 'id_ordine_cliente', 'id_ordine_fornitore', 'id_commessa',
                 'id_bolla_lavoro', 'id_rnc', 'id_bolla_lavoro_pro', 'id_manutenzione', 'id_manutenzione_str',
                 'id_ddt_uscita', 'id_fattura_vendita', 'numero_ricevuta_fiscale', 'numero_scontrino',
                 'numero_nota_accredito_vendita', 'numero_nota_addebito_vendita'];
$$;

-- The sequence of a counter with gaps for a year; made on first use when
-- p_crea. Two sessions making it at once: the second waits for the first's
-- commit (once a year per counter) and then finds it.
CREATE FUNCTION contatore_sequenza(p_nome text, p_anno integer, p_crea boolean) RETURNS regclass
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_nome text := 'contatore_' || p_nome || '_' || p_anno;
    v_sequenza regclass;
BEGIN
    -- Callable by every user, as every function: only a counter of a year.
    IF NOT coalesce(contatore_ammette_lacune(p_nome) AND p_anno BETWEEN 1900 AND 2199, false) THEN
        RAISE EXCEPTION 'Attenzione: "%" per l''anno % non è un contatore annuale', p_nome, p_anno
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    SELECT c.oid::regclass INTO v_sequenza FROM pg_class c
     WHERE c.relname = v_nome AND c.relkind = 'S' AND c.relnamespace = 'public'::regnamespace;
    IF v_sequenza IS NOT NULL OR NOT p_crea THEN
        RETURN v_sequenza;
    END IF;
    PERFORM pg_advisory_xact_lock(hashtext('contatore_sequenza'), hashtext(v_nome));
    SELECT c.oid::regclass INTO v_sequenza FROM pg_class c
     WHERE c.relname = v_nome AND c.relkind = 'S' AND c.relnamespace = 'public'::regnamespace;
    IF v_sequenza IS NULL THEN
        EXECUTE format('CREATE SEQUENCE public.%I AS integer MINVALUE 1 MAXVALUE 99999 NO CYCLE', v_nome);
        v_sequenza := format('public.%I', v_nome)::regclass;
    END IF;
    RETURN v_sequenza;
END;
$$;

-- A value set for a counter with gaps (by the company window, the planning,
-- a year deleted) waits here until the commit of the transaction that set
-- it, and is moved into the sequence then: a sequence does not roll back,
-- so a save that fails leaves the counter as it was.
CREATE TABLE contatori_da_impostare (
    nome    text    NOT NULL,
    anno    integer NOT NULL,
    ultimo  integer NOT NULL,
    CONSTRAINT pk_contatori_da_impostare PRIMARY KEY (nome, anno)
);
INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('"pk_contatori_da_impostare"', 'Contatore già in corso di modifica')
ON CONFLICT (parola_chiave) DO NOTHING;

-- The value still waiting for this transaction's commit, taken now: the
-- next number drawn in the same transaction follows it.
CREATE FUNCTION contatore_applica_da_impostare(p_nome text, p_anno integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_ultimo integer;
BEGIN
    DELETE FROM contatori_da_impostare WHERE nome = p_nome AND anno = p_anno RETURNING ultimo INTO v_ultimo;
    IF FOUND THEN
        PERFORM setval(contatore_sequenza(p_nome, p_anno, true), greatest(v_ultimo, 1), v_ultimo > 0);
    END IF;
END;
$$;

CREATE FUNCTION applica_contatori_da_impostare() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    PERFORM contatore_applica_da_impostare(NEW.nome, NEW.anno);
    RETURN NULL;
END;
$$;

CREATE CONSTRAINT TRIGGER tr_applica_contatori_da_impostare AFTER INSERT OR UPDATE ON contatori_da_impostare
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION applica_contatori_da_impostare();

-- The last progressive a yearly counter handed out (0 = none yet).
CREATE FUNCTION contatore_ultimo(p_nome text, p_anno integer) RETURNS integer
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_sequenza regclass;
    v_ultimo   bigint;
BEGIN
    IF contatore_ammette_lacune(p_nome) THEN
        SELECT ultimo INTO v_ultimo FROM contatori_da_impostare WHERE nome = p_nome AND anno = p_anno;
        IF FOUND THEN
            RETURN v_ultimo;
        END IF;
        v_sequenza := contatore_sequenza(p_nome, p_anno, false);
        IF v_sequenza IS NULL THEN
            RETURN 0;
        END IF;
        EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %s', v_sequenza)
           INTO v_ultimo;
        RETURN v_ultimo;
    END IF;
    SELECT ultimo INTO v_ultimo FROM contatori WHERE nome = p_nome AND anno = p_anno;
    RETURN coalesce(v_ultimo, 0);
END;
$$;

-- Sets the last progressive of a yearly counter, as part of the caller's
-- transaction (a counter with gaps when it commits).
CREATE FUNCTION contatore_imposta(p_nome text, p_anno integer, p_ultimo integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_ultimo   integer := coalesce(p_ultimo, 0);
BEGIN
    IF NOT coalesce(p_nome = ANY (contatori_annuali_in_colonna()) AND p_anno BETWEEN 1900 AND 2199, false) THEN
        RAISE EXCEPTION 'Attenzione: "%" per l''anno % non è un contatore di parametri_contatori', p_nome, p_anno
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF v_ultimo NOT BETWEEN 0 AND 99999 THEN
        RAISE EXCEPTION 'new row for relation "parametri_contatori" violates check constraint "ck_parametri_contatori_progressivi"'
            USING ERRCODE = 'check_violation', CONSTRAINT = 'ck_parametri_contatori_progressivi',
                  TABLE = 'parametri_contatori', DETAIL = format('%s = %s', p_nome, v_ultimo);
    END IF;
    IF contatore_ammette_lacune(p_nome) THEN
        -- Nothing drawn and nothing kept yet: nothing to set.
        IF v_ultimo = 0 AND contatore_sequenza(p_nome, p_anno, false) IS NULL THEN
            DELETE FROM contatori_da_impostare WHERE nome = p_nome AND anno = p_anno;
            RETURN;
        END IF;
        INSERT INTO contatori_da_impostare (nome, anno, ultimo) VALUES (p_nome, p_anno, v_ultimo)
            ON CONFLICT (nome, anno) DO UPDATE SET ultimo = EXCLUDED.ultimo;
    ELSIF v_ultimo = 0 THEN
        UPDATE contatori SET ultimo = 0 WHERE nome = p_nome AND anno = p_anno AND ultimo <> 0;
    ELSE
        INSERT INTO contatori (nome, anno, ultimo) VALUES (p_nome, p_anno, v_ultimo)
            ON CONFLICT (nome, anno) DO UPDATE SET ultimo = EXCLUDED.ultimo;
    END IF;
END;
$$;

-- The years keep their row (and its key and checks, with their texts);
-- the counters leave it.
ALTER TABLE parametri_contatori RENAME TO anni_contatori;
REVOKE INSERT, UPDATE, DELETE ON anni_contatori FROM kanvatra_utenti;

SELECT contatore_imposta(c.nome, a.anno, CAST(c.valore AS integer))
  FROM anni_contatori a
 CROSS JOIN LATERAL jsonb_each_text(to_jsonb(a) - 'anno') AS c(nome, valore)
 WHERE coalesce(CAST(c.valore AS integer), 0) > 0;

ALTER TABLE anni_contatori DROP CONSTRAINT ck_parametri_contatori_progressivi;
ALTER TABLE anni_contatori DROP COLUMN id_offerta_cliente, DROP COLUMN id_ordine_cliente,
    DROP COLUMN id_ordine_fornitore, DROP COLUMN id_commessa, DROP COLUMN id_bolla_lavoro, DROP COLUMN id_rnc,
    DROP COLUMN id_bolla_lavoro_pro, DROP COLUMN id_manutenzione, DROP COLUMN id_manutenzione_str,
    DROP COLUMN id_ddt_uscita, DROP COLUMN id_fattura_vendita, DROP COLUMN numero_ricevuta_fiscale,
    DROP COLUMN numero_scontrino, DROP COLUMN numero_nota_accredito_vendita,
    DROP COLUMN numero_nota_addebito_vendita;

CREATE VIEW parametri_contatori AS
SELECT a.anno,
       contatore_ultimo('id_offerta_cliente', a.anno)            AS id_offerta_cliente,
       contatore_ultimo('id_ordine_cliente', a.anno)             AS id_ordine_cliente,
       contatore_ultimo('id_ordine_fornitore', a.anno)           AS id_ordine_fornitore,
       contatore_ultimo('id_commessa', a.anno)                   AS id_commessa,
       contatore_ultimo('id_bolla_lavoro', a.anno)               AS id_bolla_lavoro,
       contatore_ultimo('id_rnc', a.anno)                        AS id_rnc,
       contatore_ultimo('id_bolla_lavoro_pro', a.anno)           AS id_bolla_lavoro_pro,
       contatore_ultimo('id_manutenzione', a.anno)               AS id_manutenzione,
       contatore_ultimo('id_manutenzione_str', a.anno)           AS id_manutenzione_str,
       contatore_ultimo('id_ddt_uscita', a.anno)                 AS id_ddt_uscita,
       contatore_ultimo('id_fattura_vendita', a.anno)            AS id_fattura_vendita,
       contatore_ultimo('numero_ricevuta_fiscale', a.anno)       AS numero_ricevuta_fiscale,
       contatore_ultimo('numero_scontrino', a.anno)              AS numero_scontrino,
       contatore_ultimo('numero_nota_accredito_vendita', a.anno) AS numero_nota_accredito_vendita,
       contatore_ultimo('numero_nota_addebito_vendita', a.anno)  AS numero_nota_addebito_vendita
  FROM anni_contatori a;

-- A write of the view writes the counters whose value it changes, and only
-- them: the planning's reset of one counter waits for nobody's save.
CREATE FUNCTION scrivi_parametri_contatori() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_nome   text;
    v_nuovi  jsonb;
    v_vecchi jsonb;
BEGIN
    IF TG_OP <> 'DELETE' AND NEW.anno IS NULL THEN
        RAISE EXCEPTION 'null value in column "anno" of relation "parametri_contatori" violates not-null constraint'
            USING ERRCODE = 'not_null_violation', COLUMN = 'anno', TABLE = 'parametri_contatori';
    END IF;
    IF TG_OP = 'INSERT' THEN
        INSERT INTO anni_contatori (anno) VALUES (NEW.anno);
    ELSIF TG_OP = 'UPDATE' AND NEW.anno IS DISTINCT FROM OLD.anno THEN
        UPDATE anni_contatori SET anno = NEW.anno WHERE anno = OLD.anno;
    ELSIF TG_OP = 'DELETE' THEN
        DELETE FROM anni_contatori WHERE anno = OLD.anno;
    END IF;
    v_nuovi := CASE WHEN TG_OP = 'DELETE' THEN '{}'::jsonb ELSE to_jsonb(NEW) END;
    v_vecchi := CASE WHEN TG_OP = 'INSERT' THEN '{}'::jsonb ELSE to_jsonb(OLD) END;
    FOREACH v_nome IN ARRAY contatori_annuali_in_colonna() LOOP
        IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND NEW.anno IS DISTINCT FROM OLD.anno) THEN
            PERFORM contatore_imposta(v_nome, NEW.anno, CAST(v_nuovi ->> v_nome AS integer));
        ELSIF TG_OP = 'UPDATE' AND (v_nuovi -> v_nome) IS DISTINCT FROM (v_vecchi -> v_nome) THEN
            PERFORM contatore_imposta(v_nome, NEW.anno, CAST(v_nuovi ->> v_nome AS integer));
        END IF;
        -- A year deleted or renamed starts again from nothing, as its row did.
        IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND NEW.anno IS DISTINCT FROM OLD.anno) THEN
            PERFORM contatore_imposta(v_nome, OLD.anno, 0);
        END IF;
    END LOOP;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END;
$$;

CREATE TRIGGER tr_scrivi_parametri_contatori INSTEAD OF INSERT OR UPDATE OR DELETE ON parametri_contatori
    FOR EACH ROW EXECUTE FUNCTION scrivi_parametri_contatori();

-- get_next_ids: signature, checks and values as before (year × 100000 + n
-- for a year, n for year 0, a block in order); what changes is where the
-- number of a yearly counter is kept and how long it is held.
CREATE OR REPLACE FUNCTION get_next_ids(p_contatore text, p_anno integer, p_quanti integer) RETURNS bigint[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    v_nome      text := lower(btrim(p_contatore));
    v_sequenza  regclass;
    v_prec      bigint;
    v_n         bigint;
    v_ultimo    bigint;
    v_giri      integer := 0;
    v_numeri    bigint[];
BEGIN
    IF v_nome IS NULL OR v_nome = '' THEN
        RAISE EXCEPTION 'Attenzione: non è stato indicato il nome del contatore'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF v_nome !~ '^[a-z_][a-z0-9_]*$' THEN
        RAISE EXCEPTION 'Attenzione: nome del contatore non valido: "%"', v_nome
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF p_anno IS NULL OR (p_anno <> 0 AND p_anno NOT BETWEEN 1900 AND 2199) THEN
        RAISE EXCEPTION 'Attenzione: l''anno % non è valido per il contatore "%" (ammessi 0 oppure da 1900 a 2199)',
            coalesce(p_anno::text, 'NULL'), v_nome
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    -- A year holds 99999 numbers: no block is larger.
    IF p_quanti IS NULL OR p_quanti < 0 OR p_quanti > 99999 THEN
        RAISE EXCEPTION 'Attenzione: quantità di numeri non valida per il contatore "%": %',
            v_nome, coalesce(p_quanti::text, 'NULL')
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF p_quanti = 0 THEN
        RETURN ARRAY[]::bigint[];
    END IF;

    IF p_anno = 0 THEN
        SELECT c.oid::regclass INTO v_sequenza
          FROM pg_class c
         WHERE c.relname = v_nome || '_seq'
           AND c.relkind = 'S'
           AND c.relnamespace = 'public'::regnamespace;
        IF v_sequenza IS NOT NULL THEN
            DELETE FROM public.contatori WHERE nome = v_nome AND anno = 0 RETURNING ultimo INTO v_prec;
            IF v_prec > 0 THEN
                EXECUTE format('SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s',
                               v_sequenza)
                   INTO v_n;
                IF v_prec >= v_n THEN
                    PERFORM setval(v_sequenza, v_prec);
                END IF;
            END IF;
            RETURN ARRAY(SELECT nextval(v_sequenza) FROM generate_series(1, p_quanti) ORDER BY 1);
        END IF;
    ELSE
        -- A counter shown by parametri_contatori lists its year there.
        IF v_nome = ANY (public.contatori_annuali_in_colonna())
           AND NOT EXISTS (SELECT 1 FROM public.anni_contatori WHERE anno = p_anno) THEN
            INSERT INTO public.anni_contatori (anno) VALUES (p_anno) ON CONFLICT (anno) DO NOTHING;
        END IF;
        IF public.contatore_ammette_lacune(v_nome) THEN
            PERFORM public.contatore_applica_da_impostare(v_nome, p_anno);
            v_sequenza := public.contatore_sequenza(v_nome, p_anno, true);
            -- A block that would pass the year's last number is refused
            -- whole. Two sessions reaching the end at once: the one left
            -- short gets the sequence's own refusal (errori_db gives its text).
            EXECUTE format('SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %s', v_sequenza)
               INTO v_prec;
            IF v_prec + p_quanti > 99999 THEN
                RAISE EXCEPTION 'Attenzione: il contatore "%" per l''anno % ha raggiunto il numero massimo (99999)',
                    v_nome, p_anno
                    USING ERRCODE = 'numeric_value_out_of_range';
            END IF;
            v_numeri := ARRAY(SELECT nextval(v_sequenza) FROM generate_series(1, p_quanti) ORDER BY 1);
            RETURN ARRAY(SELECT p_anno::bigint * 100000 + g FROM unnest(v_numeri) g ORDER BY g);
        END IF;
    END IF;

    -- Lock the counter row, creating it when missing. The loop only repeats
    -- when the row is deleted by someone else between the insert and the lock.
    LOOP
        v_giri := v_giri + 1;
        IF v_giri > 10 THEN
            RAISE EXCEPTION 'Attenzione: impossibile bloccare il contatore "%" per l''anno %', v_nome, p_anno;
        END IF;
        SELECT ultimo INTO v_prec FROM public.contatori WHERE nome = v_nome AND anno = p_anno FOR UPDATE;
        EXIT WHEN FOUND;
        INSERT INTO public.contatori (nome, anno, ultimo) VALUES (v_nome, p_anno, 0)
            ON CONFLICT (nome, anno) DO NOTHING;
    END LOOP;

    v_n := coalesce(v_prec, 0) + 1;
    IF v_n < 1 THEN
        RAISE EXCEPTION 'Attenzione: il contatore "%" per l''anno % contiene un valore non valido (%)',
            v_nome, p_anno, v_prec
            USING ERRCODE = 'numeric_value_out_of_range';
    END IF;
    v_ultimo := v_n + p_quanti - 1;
    IF p_anno <> 0 AND v_ultimo > 99999 THEN
        RAISE EXCEPTION 'Attenzione: il contatore "%" per l''anno % ha raggiunto il numero massimo (99999)',
            v_nome, p_anno
            USING ERRCODE = 'numeric_value_out_of_range';
    END IF;

    UPDATE public.contatori SET ultimo = v_ultimo WHERE nome = v_nome AND anno = p_anno;

    IF p_anno = 0 THEN
        RETURN ARRAY(SELECT g FROM generate_series(v_n, v_ultimo) g);
    END IF;
    RETURN ARRAY(SELECT p_anno::bigint * 100000 + g FROM generate_series(v_n, v_ultimo) g);
END;
$$;

INSERT INTO errori_db (parola_chiave, descrizione) VALUES
    ('reached maximum value of sequence "contatore_', 'Il contatore ha raggiunto il numero massimo (99999)'),
    ('deadlock detected', 'Un''altra postazione stava salvando nello stesso momento: riprovare il salvataggio')
ON CONFLICT (parola_chiave) DO NOTHING;

SELECT concedi_diritti_utenti();

INSERT INTO db_info (versione) VALUES ('0.0.136');
