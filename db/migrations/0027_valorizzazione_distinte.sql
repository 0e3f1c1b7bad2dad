-- Valuation of an article revision's bill of materials (unit costs).
--
-- The unit cost of an article revision is split as in costi_x_articolo:
--   MP   materials: every component row, (quantita + quantita_sfrido) times
--        the component's own unit cost (all five parts summed). A component
--        that names a revision with a bill of materials is valued
--        recursively at its own economic lot; any other component (bought,
--        revision -1) by the costi_x_articolo row of its revision -1.
--   MO, OH fixed, OH variable: every phase that is not subcontracted, run
--        time per piece (attivita_x_distinta_base.quantita) plus set-up time
--        (tempo_di_setup) spread over the lot, times the hourly rates of the
--        cost centre of the phase's machine (the default machine of the
--        phase's machine class, or of the activity's default class). Times
--        are minutes; labour counts percentuale_uomo (percentuale_uomo_setup
--        for the set-up) of the time, overheads the whole time.
--   CL   subcontracting: the phases whose activity is subcontracted
--        (flag_attivita_conto_lavoro), valued with all three rates of their
--        cost centre.
-- The standard valuation uses the standard rates and component costs, the
-- forecast valuation the forecast ones (a bought component without any
-- forecast cost counts its standard cost).

CREATE OR REPLACE FUNCTION valorizza_distinta_costi(p_codice_articolo text, p_revisione integer, p_lotto numeric,
                                                    p_previsionale boolean, p_livello integer DEFAULT 0)
RETURNS TABLE(costo_mo numeric, costo_mp numeric, costo_ohf numeric, costo_ohv numeric, costo_cl numeric)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_id_distinta   integer;
    v_riga          record;
    v_sotto         record;
    v_costo         numeric;
    v_lotto_sotto   numeric;
BEGIN
    IF p_lotto IS NULL OR p_lotto <= 0 THEN
        RAISE EXCEPTION 'Errore: Lotto di calcolo non valido (%)', p_lotto;
    END IF;
    -- a sub-assembly that contains itself would never end
    IF p_livello > 30 THEN
        RAISE EXCEPTION 'Errore: Distinta base ciclica per l''articolo % revisione %',
            p_codice_articolo, p_revisione;
    END IF;
    costo_mo := 0; costo_mp := 0; costo_ohf := 0; costo_ohv := 0; costo_cl := 0;

    SELECT d.id_distinta INTO v_id_distinta
      FROM distinta_base d
     WHERE d.codice_articolo = p_codice_articolo AND d.revisione_articolo = p_revisione;
    IF v_id_distinta IS NULL THEN
        RETURN NEXT;
        RETURN;
    END IF;

    FOR v_riga IN
        SELECT c.codice_articolo, c.revisione_articolo,
               coalesce(c.quantita, 0) + coalesce(c.quantita_sfrido, 0) AS quantita,
               EXISTS (SELECT 1 FROM distinta_base s
                        WHERE s.codice_articolo = c.codice_articolo
                          AND s.revisione_articolo = c.revisione_articolo) AS ha_distinta
          FROM articoli_x_distinta_base c
         WHERE c.id_distinta = v_id_distinta
    LOOP
        IF v_riga.ha_distinta THEN
            SELECT coalesce(k.lotto_economico, 1) INTO v_lotto_sotto
              FROM costi_x_articolo k
             WHERE k.codice_articolo = v_riga.codice_articolo
               AND k.revisione_articolo = v_riga.revisione_articolo;
            IF v_lotto_sotto IS NULL OR v_lotto_sotto <= 0 THEN
                v_lotto_sotto := 1;
            END IF;
            SELECT * INTO v_sotto
              FROM valorizza_distinta_costi(v_riga.codice_articolo, v_riga.revisione_articolo, v_lotto_sotto,
                                            p_previsionale, p_livello + 1);
            v_costo := v_sotto.costo_mo + v_sotto.costo_mp + v_sotto.costo_ohf + v_sotto.costo_ohv
                       + v_sotto.costo_cl;
        ELSE
            SELECT CASE
                       WHEN p_previsionale AND num_nonnulls(k.costo_previsionale_standard_mp,
                                k.costo_previsionale_standard_mo, k.costo_previsionale_standard_oh_fisso,
                                k.costo_previsionale_standard_oh_variabile, k.costo_previsionale_standard_cl) > 0
                       THEN coalesce(k.costo_previsionale_standard_mp, 0)
                            + coalesce(k.costo_previsionale_standard_mo, 0)
                            + coalesce(k.costo_previsionale_standard_oh_fisso, 0)
                            + coalesce(k.costo_previsionale_standard_oh_variabile, 0)
                            + coalesce(k.costo_previsionale_standard_cl, 0)
                       ELSE coalesce(k.costo_standard_mp, 0) + coalesce(k.costo_standard_mo, 0)
                            + coalesce(k.costo_standard_oh_fisso, 0) + coalesce(k.costo_standard_oh_variabile, 0)
                            + coalesce(k.costo_standard_cl, 0)
                   END
              INTO v_costo
              FROM costi_x_articolo k
             WHERE k.codice_articolo = v_riga.codice_articolo AND k.revisione_articolo = -1;
        END IF;
        costo_mp := costo_mp + v_riga.quantita * coalesce(v_costo, 0);
    END LOOP;

    FOR v_riga IN
        SELECT coalesce(f.quantita, 0) AS minuti_pezzo,
               coalesce(f.tempo_di_setup, 0) / p_lotto AS minuti_setup,
               coalesce(f.percentuale_uomo, 100) / 100 AS quota_uomo,
               coalesce(f.percentuale_uomo_setup, f.percentuale_uomo, 100) / 100.0 AS quota_uomo_setup,
               coalesce(a.flag_attivita_conto_lavoro, false) AS conto_lavoro,
               coalesce(CASE WHEN p_previsionale THEN cc.costo_previsionale_mo ELSE cc.costo_standard_mo END, 0)
                   AS tariffa_mo,
               coalesce(CASE WHEN p_previsionale THEN cc.costo_previsionale_oh_fisso
                             ELSE cc.costo_standard_oh_fisso END, 0) AS tariffa_ohf,
               coalesce(CASE WHEN p_previsionale THEN cc.costo_previsionale_oh_variabile
                             ELSE cc.costo_standard_oh_variabile END, 0) AS tariffa_ohv
          FROM attivita_x_distinta_base f
          LEFT JOIN attivita a ON a.codice_attivita = f.codice_attivita
          LEFT JOIN classi_risorse_tecnologiche cl
                 ON cl.codice_classe_risorsa = coalesce(f.codice_classe_risorsa, a.classe_risorsa_di_default)
          LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = cl.codice_risorsa_default
          LEFT JOIN centri_di_costo cc ON cc.codice_centro_di_costo = r.codice_centro_di_costo
         WHERE f.id_distinta = v_id_distinta
    LOOP
        IF v_riga.conto_lavoro THEN
            costo_cl := costo_cl + (v_riga.minuti_pezzo + v_riga.minuti_setup)
                                   * (v_riga.tariffa_mo + v_riga.tariffa_ohf + v_riga.tariffa_ohv) / 60;
        ELSE
            costo_mo := costo_mo + (v_riga.minuti_pezzo * v_riga.quota_uomo
                                    + v_riga.minuti_setup * v_riga.quota_uomo_setup) * v_riga.tariffa_mo / 60;
            costo_ohf := costo_ohf + (v_riga.minuti_pezzo + v_riga.minuti_setup) * v_riga.tariffa_ohf / 60;
            costo_ohv := costo_ohv + (v_riga.minuti_pezzo + v_riga.minuti_setup) * v_riga.tariffa_ohv / 60;
        END IF;
    END LOOP;
    -- divisions by 60 and by the lot repeat forever: keep ten decimals
    costo_mo := round(costo_mo, 10); costo_mp := round(costo_mp, 10); costo_ohf := round(costo_ohf, 10);
    costo_ohv := round(costo_ohv, 10); costo_cl := round(costo_cl, 10);
    RETURN NEXT;
END;
$$;

-- Lot the stored valuations spread the set-up over: the economic lot of the
-- article revision's cost row, 1 without one.
CREATE OR REPLACE FUNCTION valorizza_distinta_lotto_economico(p_codice_articolo text, p_revisione integer)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT CASE WHEN k.lotto_economico > 0 THEN k.lotto_economico END
                       FROM costi_x_articolo k
                      WHERE k.codice_articolo = p_codice_articolo AND k.revisione_articolo = p_revisione), 1);
$$;

-- Standard unit costs of the revision, written to its costi_x_articolo row
-- (created with economic lot 1 when missing).
CREATE OR REPLACE FUNCTION valorizza_distinta_standard(p_codice_articolo text, p_revisione integer)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v record;
BEGIN
    SELECT * INTO v
      FROM valorizza_distinta_costi(p_codice_articolo, p_revisione,
                                    valorizza_distinta_lotto_economico(p_codice_articolo, p_revisione), false);
    INSERT INTO costi_x_articolo AS k (codice_articolo, revisione_articolo, lotto_economico,
                                       costo_standard_mp, costo_standard_mo, costo_standard_oh_fisso,
                                       costo_standard_oh_variabile, costo_standard_cl)
    VALUES (p_codice_articolo, p_revisione, 1, v.costo_mp, v.costo_mo, v.costo_ohf, v.costo_ohv, v.costo_cl)
    ON CONFLICT (codice_articolo, revisione_articolo) DO UPDATE
       SET costo_standard_mp = EXCLUDED.costo_standard_mp,
           costo_standard_mo = EXCLUDED.costo_standard_mo,
           costo_standard_oh_fisso = EXCLUDED.costo_standard_oh_fisso,
           costo_standard_oh_variabile = EXCLUDED.costo_standard_oh_variabile,
           costo_standard_cl = EXCLUDED.costo_standard_cl;
END;
$$;

-- Forecast unit costs of the revision, written to the forecast columns of
-- its costi_x_articolo row (created with economic lot 1 when missing).
CREATE OR REPLACE FUNCTION valorizza_distinta_previsionale(p_codice_articolo text, p_revisione integer)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v record;
BEGIN
    SELECT * INTO v
      FROM valorizza_distinta_costi(p_codice_articolo, p_revisione,
                                    valorizza_distinta_lotto_economico(p_codice_articolo, p_revisione), true);
    INSERT INTO costi_x_articolo AS k (codice_articolo, revisione_articolo, lotto_economico,
                                       costo_previsionale_standard_mp, costo_previsionale_standard_mo,
                                       costo_previsionale_standard_oh_fisso,
                                       costo_previsionale_standard_oh_variabile, costo_previsionale_standard_cl)
    VALUES (p_codice_articolo, p_revisione, 1, v.costo_mp, v.costo_mo, v.costo_ohf, v.costo_ohv, v.costo_cl)
    ON CONFLICT (codice_articolo, revisione_articolo) DO UPDATE
       SET costo_previsionale_standard_mp = EXCLUDED.costo_previsionale_standard_mp,
           costo_previsionale_standard_mo = EXCLUDED.costo_previsionale_standard_mo,
           costo_previsionale_standard_oh_fisso = EXCLUDED.costo_previsionale_standard_oh_fisso,
           costo_previsionale_standard_oh_variabile = EXCLUDED.costo_previsionale_standard_oh_variabile,
           costo_previsionale_standard_cl = EXCLUDED.costo_previsionale_standard_cl;
END;
$$;

-- Standard unit costs of the revision made in lots of p_lotto pieces (the
-- set-up of its own phases spread over p_lotto); nothing is stored.
CREATE OR REPLACE FUNCTION valorizza_distinta_standard_x_lotto(p_codice_articolo text, p_revisione integer,
                                                               p_lotto numeric)
RETURNS TABLE(costo_mo numeric, costo_mp numeric, costo_ohf numeric, costo_ohv numeric, costo_cl numeric)
LANGUAGE sql STABLE AS $$
    SELECT * FROM valorizza_distinta_costi(p_codice_articolo, p_revisione, p_lotto, false);
$$;

-- Default quantity breaks copied to an article that has none of its own.
INSERT INTO lotti_x_calcolo_costi (quantita, markup_mp, markup_mo)
SELECT q, 0, 0 FROM unnest(ARRAY[1, 10, 50, 100, 500, 1000]::numeric[]) AS q
WHERE NOT EXISTS (SELECT 1 FROM lotti_x_calcolo_costi);

INSERT INTO db_info (versione) VALUES ('0.0.027');
