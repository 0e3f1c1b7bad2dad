-- Costing of job orders and purchases: what the company window's costing
-- runs read and call besides the BOM valuations.

-- ---------------------------------------------------------------------------
-- Job orders left out of costing
-- ---------------------------------------------------------------------------

-- A job order without work tickets has nothing to cost, and one whose times
-- were declared not significant would give costs nobody can trust.
CREATE VIEW acq.commesse_non_valorizzabili AS
    SELECT c.codice_commessa
      FROM public.commesse c
     WHERE c.rilevazione_tempi_non_significativa
        OR NOT EXISTS (SELECT 1 FROM public.bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa);

-- ---------------------------------------------------------------------------
-- Last purchase cost of each article
-- ---------------------------------------------------------------------------

-- The net unit price (the first discount taken off, by the program's
-- discount rule; no discount counts as none) of the article's latest line
-- of a received incoming delivery note. Lines without a price (free goods,
-- prices still to come) say nothing about the cost and are skipped. Among
-- lines received at the same moment the later note and line win.
CREATE VIEW articoli_ultimi_acquisti AS
    SELECT DISTINCT ON (r.codice_articolo)
           r.codice_articolo,
           public.calcola_sconto_cascata(r.prezzo_unitario, r.sconto1, 0, 0, 0) AS costo_ultimo_mp
      FROM public.ddt_ingresso_righe r
      JOIN public.ddt_ingresso d ON d.id_ddt_ingresso = r.id_ddt_ingresso
     WHERE d.data_ricevimento IS NOT NULL
       AND r.prezzo_unitario > 0
     ORDER BY r.codice_articolo, d.data_ricevimento DESC, r.id_ddt_ingresso DESC, r.numero_riga DESC;

-- ---------------------------------------------------------------------------
-- Costs of one job order
-- ---------------------------------------------------------------------------

-- The unit costs of a job order: per cost kind, the sum over its work
-- tickets of the ticket's unit cost (each ticket carries what its phase
-- adds to one piece). A kind no ticket carries stays NULL; a NULL labour
-- cost tells the caller the job order cannot be costed (no work recorded).
--
-- The result is kept as the job order's valuation (one row in
-- valorizzazione_attivita_x_commessa, replaced at each call) and, when the
-- job order has labour, as the last cost of its article revision in
-- costi_x_articolo (revision -1 for an article without bill of materials),
-- unless a later-started job order already set it.
CREATE FUNCTION acq.calcolo_costi_commessa(p_codice_commessa text)
RETURNS TABLE (codice_commessa text, costo_mp numeric, costo_mo numeric, costo_ohf numeric, costo_ohv numeric)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
    v_commessa  public.commesse%ROWTYPE;
    v_mp        numeric;
    v_mo        numeric;
    v_ohf       numeric;
    v_ohv       numeric;
    v_ultima    text;
BEGIN
    SELECT * INTO v_commessa FROM public.commesse c WHERE c.codice_commessa = p_codice_commessa;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Commessa % inesistente', p_codice_commessa USING ERRCODE = 'no_data_found';
    END IF;

    SELECT sum(b.costo_mp_unitario), sum(b.costo_mo_unitario), sum(b.costo_ohf_unitario), sum(b.costo_ohv_unitario)
      INTO v_mp, v_mo, v_ohf, v_ohv
      FROM public.bolle_di_lavoro b
     WHERE b.codice_commessa = p_codice_commessa;

    DELETE FROM public.valorizzazione_attivita_x_commessa v WHERE v.codice_commessa = p_codice_commessa;
    INSERT INTO public.valorizzazione_attivita_x_commessa (codice_commessa, costo_mo, costo_mp, costo_ohv, costo_ohf)
    VALUES (p_codice_commessa, v_mo, v_mp, v_ohv, v_ohf);

    IF v_mo IS NOT NULL THEN
        SELECT k.commessa_ultimo_costo INTO v_ultima
          FROM public.costi_x_articolo k
         WHERE k.codice_articolo = v_commessa.codice_articolo
           AND k.revisione_articolo = coalesce(v_commessa.revisione_articolo, -1);
        -- A job order costed again after a later one must not take the last
        -- cost back.
        IF v_ultima IS NULL OR v_ultima = p_codice_commessa OR NOT EXISTS (
               SELECT 1 FROM public.commesse u
                WHERE u.codice_commessa = v_ultima
                  AND u.data_avvio > v_commessa.data_avvio) THEN
            UPDATE public.costi_x_articolo k
               SET costo_ultimo_mp = v_mp,
                   costo_ultimo_mo = v_mo,
                   costo_ultimo_oh_fisso = v_ohf,
                   costo_ultimo_oh_variabile = v_ohv,
                   data_ultimo_costo = current_date,
                   commessa_ultimo_costo = p_codice_commessa
             WHERE k.codice_articolo = v_commessa.codice_articolo
               AND k.revisione_articolo = coalesce(v_commessa.revisione_articolo, -1);
        END IF;
    END IF;

    RETURN QUERY SELECT p_codice_commessa, v_mp, v_mo, v_ohf, v_ohv;
END;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.028');
