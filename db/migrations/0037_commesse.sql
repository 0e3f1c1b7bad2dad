-- Job orders: the server side of the job-order window (launch, undo, total
-- change, serial numbers at launch, closing, deletion) and the cost tree.

-- ---------------------------------------------------------------------------
-- Costs: subcontracting beside the other kinds
-- ---------------------------------------------------------------------------

ALTER TABLE valorizzazione_attivita_x_commessa ADD COLUMN costo_cl numeric;

-- acq.calcolo_costi_commessa (0028, signature and body unchanged) writes one
-- valuation row per run; the subcontracting cost of that row is the sum of
-- the tickets' unit subcontracting costs, as for the other kinds.
CREATE OR REPLACE FUNCTION valorizzazione_commessa_costo_cl() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.costo_cl IS NULL THEN
        SELECT sum(b.costo_cl_unitario) INTO NEW.costo_cl
          FROM public.bolle_di_lavoro b
         WHERE b.codice_commessa = NEW.codice_commessa;
    END IF;
    RETURN NEW;
END;
$$;
CREATE TRIGGER tr_valorizzazione_commessa_costo_cl BEFORE INSERT ON valorizzazione_attivita_x_commessa
    FOR EACH ROW EXECUTE FUNCTION valorizzazione_commessa_costo_cl();

-- ---------------------------------------------------------------------------
-- The cost tree of a job order
-- ---------------------------------------------------------------------------

-- From what acq.calcolo_costi_commessa stored: per job order one node
-- carrying its totals (the stored valuation), and below it one node per
-- ticket of a phase above 0 (tipo_codice 1: the activity) with the ticket's
-- unit costs (the phase's own share in the *_attivita columns). The job
-- orders made for its sub-assemblies by the same planning (links one level
-- deeper under the same id_ppp) follow as their own subtrees, hung under the
-- job order's node with the phase that consumes their article (0 when none
-- does), so only the top node has no phase. A job order whose valuation has
-- no labour cost (nothing recorded) contributes nothing.
-- The helper numbers nodes from p_primo and hangs the top one under p_padre.
CREATE OR REPLACE FUNCTION get_albero_costo_commessa_nodi(p_codice_commessa text, p_livello integer,
                                                          p_padre integer, p_primo integer, p_fase integer)
RETURNS TABLE (id_nodo integer, id_nodo_padre integer, codice text, tipo_codice integer, livello integer,
               fase integer, descrizione text, codice_commessa text,
               costo_mo numeric, costo_mp numeric, costo_ohv numeric, costo_ohf numeric, costo_cl numeric,
               costo_mo_attivita numeric, costo_ohv_attivita numeric, costo_ohf_attivita numeric,
               costo_cl_attivita numeric)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    v_id     integer := p_primo;
    v_radice integer := p_primo;
    r        record;
    n        record;
BEGIN
    SELECT c.codice_articolo AS articolo, a.descrizione_articolo AS descr, v.* INTO r
      FROM public.commesse c
      JOIN public.articoli a ON a.codice_articolo = c.codice_articolo
      JOIN public.valorizzazione_attivita_x_commessa v ON v.codice_commessa = c.codice_commessa
     WHERE c.codice_commessa = p_codice_commessa AND v.costo_mo IS NOT NULL
     LIMIT 1;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    id_nodo := v_radice; id_nodo_padre := p_padre; codice := r.articolo; tipo_codice := 0;
    livello := p_livello; fase := p_fase; descrizione := r.descr; codice_commessa := p_codice_commessa;
    costo_mo := r.costo_mo; costo_mp := r.costo_mp; costo_ohv := r.costo_ohv; costo_ohf := r.costo_ohf;
    costo_cl := r.costo_cl;
    costo_mo_attivita := NULL; costo_ohv_attivita := NULL; costo_ohf_attivita := NULL; costo_cl_attivita := NULL;
    RETURN NEXT;

    FOR r IN SELECT b.fase AS f, at.nome_attivita, b.*
               FROM public.bolle_di_lavoro b
               LEFT JOIN public.attivita at ON at.codice_attivita = b.codice_attivita
              WHERE b.codice_commessa = p_codice_commessa AND b.fase > 0
              ORDER BY b.fase, b.codice_bolla_lavoro LOOP
        v_id := v_id + 1;
        id_nodo := v_id; id_nodo_padre := v_radice; codice := r.codice_attivita; tipo_codice := 1;
        livello := p_livello + 1; fase := r.f; descrizione := r.nome_attivita;
        codice_commessa := p_codice_commessa;
        costo_mo := r.costo_mo_unitario; costo_mp := r.costo_mp_unitario; costo_ohv := r.costo_ohv_unitario;
        costo_ohf := r.costo_ohf_unitario; costo_cl := r.costo_cl_unitario;
        costo_mo_attivita := r.costo_mo_unitario_lavorazioni; costo_ohv_attivita := r.costo_ohv_unitario_lavorazioni;
        costo_ohf_attivita := r.costo_ohf_unitario_lavorazioni; costo_cl_attivita := r.costo_cl_unitario_lavorazioni;
        RETURN NEXT;
    END LOOP;

    FOR r IN SELECT DISTINCT f.codice_commessa AS figlia, cf.codice_articolo AS articolo
               FROM public.legami_pianificazione l
               JOIN public.legami_pianificazione f ON f.id_ppp = l.id_ppp
               JOIN public.commesse cf ON cf.codice_commessa = f.codice_commessa
              WHERE l.codice_commessa = p_codice_commessa AND l.id_ppp > 0
                AND f.codice_commessa <> p_codice_commessa
                AND f.livello_legame = coalesce(l.livello_legame, 0) + 1
              ORDER BY 1 LOOP
        FOR n IN SELECT * FROM public.get_albero_costo_commessa_nodi(
                     r.figlia, p_livello + 1, v_radice, v_id + 1,
                     coalesce((SELECT min(x.fase) FROM public.articoli_x_commessa x
                                WHERE x.codice_commessa = p_codice_commessa
                                  AND x.codice_articolo = r.articolo), 0)) LOOP
            id_nodo := n.id_nodo; id_nodo_padre := n.id_nodo_padre; codice := n.codice;
            tipo_codice := n.tipo_codice; livello := n.livello; fase := n.fase; descrizione := n.descrizione;
            codice_commessa := n.codice_commessa; costo_mo := n.costo_mo; costo_mp := n.costo_mp;
            costo_ohv := n.costo_ohv; costo_ohf := n.costo_ohf; costo_cl := n.costo_cl;
            costo_mo_attivita := n.costo_mo_attivita; costo_ohv_attivita := n.costo_ohv_attivita;
            costo_ohf_attivita := n.costo_ohf_attivita; costo_cl_attivita := n.costo_cl_attivita;
            v_id := greatest(v_id, n.id_nodo);
            RETURN NEXT;
        END LOOP;
    END LOOP;
END;
$$;

-- The whole tree of the job order (the two numbers: 0, 0).
CREATE OR REPLACE FUNCTION get_albero_costo_commessa(p_codice_commessa text, p_livello integer, p_padre integer)
RETURNS TABLE (id_nodo integer, id_nodo_padre integer, codice text, tipo_codice integer, livello integer,
               fase integer, descrizione text, codice_commessa text,
               costo_mo numeric, costo_mp numeric, costo_ohv numeric, costo_ohf numeric, costo_cl numeric,
               costo_mo_attivita numeric, costo_ohv_attivita numeric, costo_ohf_attivita numeric,
               costo_cl_attivita numeric)
LANGUAGE sql STABLE AS $$
    SELECT * FROM public.get_albero_costo_commessa_nodi(p_codice_commessa, coalesce(p_livello, 0),
                                                        nullif(p_padre, 0), coalesce(p_padre, 0) + 1, NULL);
$$;

-- ---------------------------------------------------------------------------
-- Operators of a work record
-- ---------------------------------------------------------------------------

-- "Surname Name" of every operator of the work record, joined with ", ".
CREATE OR REPLACE FUNCTION get_operatori_x_lavorazioni(p_id_lavorazione integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT string_agg(btrim(coalesce(o.cognome_operatore, '') || ' ' || coalesce(o.nome_operatore, '')), ', '
                      ORDER BY o.cognome_operatore, o.nome_operatore, o.id_operatore)
      FROM public.risorse_x_lavorazioni r
      JOIN public.operatori o ON o.id_operatore = r.id_operatore
     WHERE r.id_lavorazione = p_id_lavorazione;
$$;

-- ---------------------------------------------------------------------------
-- Undoing a launch
-- ---------------------------------------------------------------------------

-- The job order's movements (only those of its phases with p_solo_fasi) and
-- the headers they leave empty.
CREATE OR REPLACE FUNCTION commessa_elimina_movimenti(p_codice_commessa text, p_solo_fasi boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_testate integer[];
BEGIN
    WITH tolti AS (
        DELETE FROM public.movimenti_magazzino m
         WHERE m.codice_commessa = p_codice_commessa AND (NOT p_solo_fasi OR m.fase IS NOT NULL)
        RETURNING m.id_movimento_interno)
    SELECT array_agg(DISTINCT t.id_movimento_interno) INTO v_testate FROM tolti t
     WHERE t.id_movimento_interno IS NOT NULL;
    DELETE FROM public.movimenti_interni t
     WHERE t.id_movimento_interno = ANY (coalesce(v_testate, '{}'))
       AND NOT EXISTS (SELECT 1 FROM public.movimenti_magazzino m
                        WHERE m.id_movimento_interno = t.id_movimento_interno);
END;
$$;

-- Removes the job order's tickets, the work recorded on them (with its
-- resources and serial rows) and the movements of its phases (the launch's
-- load movement among them), with the movement headers left empty. The lot
-- and the serial numbers stay: a new launch reuses them. Refused while work
-- is in progress.
CREATE OR REPLACE FUNCTION elimina_staccati_commessa(p_codice_commessa text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM 1 FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa FOR UPDATE;
    IF EXISTS (SELECT 1 FROM public.lavorazioni_in_corso i
                 JOIN public.bolle_di_lavoro b ON b.codice_bolla_lavoro = i.codice_bolla_lavoro
                WHERE b.codice_commessa = p_codice_commessa) THEN
        RAISE EXCEPTION 'Impossibile Eliminare Staccati: Chiudere prima le lavorazioni in Corso'
            USING ERRCODE = 'object_in_use';
    END IF;

    DELETE FROM public.lavorazioni l
     USING public.bolle_di_lavoro b
     WHERE b.codice_bolla_lavoro = l.codice_bolla_lavoro AND b.codice_commessa = p_codice_commessa;

    PERFORM public.commessa_elimina_movimenti(p_codice_commessa, true);

    DELETE FROM public.bolle_di_lavoro b WHERE b.codice_commessa = p_codice_commessa;
END;
$$;

-- ---------------------------------------------------------------------------
-- Deleting a job order
-- ---------------------------------------------------------------------------

-- Removes the job order with its tickets and their work, every movement that
-- names it (with the headers left empty), its bill of materials, categories,
-- attachments and links (those go with the row). For the main job order of
-- a planning (a level-0 link with an id_ppp) the planning's links go too.
CREATE OR REPLACE FUNCTION elimina_commessa(p_codice_commessa text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_ppp     integer;
    v_livello integer;
BEGIN
    PERFORM 1 FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa FOR UPDATE;
    IF NOT FOUND THEN
        RETURN;
    END IF;

    SELECT l.id_ppp, l.livello_legame INTO v_ppp, v_livello
      FROM public.legami_pianificazione l
     WHERE l.codice_commessa = p_codice_commessa AND l.id_ppp > 0
     ORDER BY l.livello_legame NULLS LAST, l.id_ppp
     LIMIT 1;
    IF v_ppp IS NOT NULL AND coalesce(v_livello, 0) = 0 THEN
        DELETE FROM public.legami_pianificazione l WHERE l.id_ppp = v_ppp;
    END IF;

    PERFORM public.elimina_staccati_commessa(p_codice_commessa);

    PERFORM public.commessa_elimina_movimenti(p_codice_commessa, false);

    DELETE FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa;
END;
$$;

-- ---------------------------------------------------------------------------
-- Total quantity
-- ---------------------------------------------------------------------------

-- What depends on the total besides the job order's own row (which the
-- window writes with its save): the quantity of the job lot.
CREATE OR REPLACE FUNCTION modifica_quantita_commessa(p_codice_commessa text, p_quantita numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa) THEN
        RAISE EXCEPTION 'Commessa % inesistente', p_codice_commessa USING ERRCODE = 'no_data_found';
    END IF;
    UPDATE public.lotti_materiale l SET quantita_lotto = p_quantita WHERE l.codice_commessa = p_codice_commessa;
END;
$$;

-- ---------------------------------------------------------------------------
-- Serial numbers at launch
-- ---------------------------------------------------------------------------

-- Serial numbers of the job order's article, one unit each, numbered on from
-- the article's highest, until the job order's serials cover its total
-- (rounded up). Returns how many were created.
CREATE OR REPLACE FUNCTION crea_sn_per_commessa(p_codice_commessa text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    v_commessa public.commesse%ROWTYPE;
    v_esistenti numeric;
    v_da_creare integer;
    v_ultimo integer;
BEGIN
    SELECT * INTO v_commessa FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Commessa % inesistente', p_codice_commessa USING ERRCODE = 'no_data_found';
    END IF;
    -- one creator at a time per article, so numbers are not handed out twice
    PERFORM pg_advisory_xact_lock(hashtext('sn:' || v_commessa.codice_articolo));
    SELECT coalesce(sum(s.quantita_per_etichetta), 0) INTO v_esistenti
      FROM public.sn s WHERE s.codice_commessa = p_codice_commessa;
    v_da_creare := greatest(ceil(v_commessa.quantita_totale - v_esistenti), 0)::integer;
    IF v_da_creare = 0 THEN
        RETURN 0;
    END IF;
    SELECT coalesce(max(s.sn), 0) INTO v_ultimo FROM public.sn s WHERE s.codice_articolo = v_commessa.codice_articolo;
    INSERT INTO public.sn (codice_articolo, sn, revisione_articolo, codice_commessa, fase, codice_etichetta,
                           quantita_per_etichetta)
    SELECT v_commessa.codice_articolo, v_ultimo + g, v_commessa.revisione_articolo, p_codice_commessa, 0,
           a.codice_etichetta, 1
      FROM generate_series(1, v_da_creare) g
      JOIN public.articoli a ON a.codice_articolo = v_commessa.codice_articolo;
    RETURN v_da_creare;
END;
$$;

-- ---------------------------------------------------------------------------
-- Closing
-- ---------------------------------------------------------------------------

-- Closes the job order at that moment, and its work categories with it.
CREATE OR REPLACE FUNCTION chiudi_commessa(p_codice_commessa text, p_momento timestamptz) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE public.commesse c
       SET chiusa = true, data_chiusura = p_momento::timestamp
     WHERE c.codice_commessa = p_codice_commessa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Commessa % inesistente', p_codice_commessa USING ERRCODE = 'no_data_found';
    END IF;
    UPDATE public.categorie_lavorazioni_x_commessa k SET chiusa = true WHERE k.codice_commessa = p_codice_commessa;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.037');
