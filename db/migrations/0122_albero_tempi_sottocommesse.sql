-- The times tree of a job order follows the job orders its planning made
-- for the sub-assemblies, as the cost tree does: each one is its own subtree
-- (its node and its tickets) hung under the job order's node, with the
-- phase that consumes its article (0 when none does).

-- One job order's nodes numbered from p_primo, its node hung under p_padre
-- with phase p_fase, then its sub-job orders' subtrees (links one level
-- deeper under the same id_ppp). Times in minutes: tempo_standard the phase's
-- minutes per piece (bolle_di_lavoro.quantita); the ticket's recorded
-- measures (kept in seconds) per produced piece, or whole when nothing was
-- produced. A job order's node sums its own tickets. A job order that is not
-- valued (no labour cost in valorizzazione_attivita_x_commessa) gives no
-- node, and so neither do its sub-job orders.
CREATE OR REPLACE FUNCTION get_albero_tempi_commessa_nodi(p_codice_commessa text, p_livello integer,
                                                          p_padre integer, p_primo integer, p_fase integer)
RETURNS TABLE (id_nodo integer, id_nodo_padre integer, codice text, tipo_codice integer, livello integer,
               fase integer, descrizione text, codice_commessa text, tempo_standard numeric,
               tempo_effettivo_risorsa_umana numeric, tempo_effettivo_sospensione numeric,
               tempo_netto_lavorazione numeric, tempo_netto_sospensione numeric,
               percentuale_uomo_utilizzata numeric)
LANGUAGE plpgsql STABLE AS $$
#variable_conflict use_column
DECLARE
    v_id     integer := p_primo;
    v_radice integer := p_primo;
    r        record;
    n        record;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM public.valorizzazione_attivita_x_commessa v
                    WHERE v.codice_commessa = p_codice_commessa AND v.costo_mo IS NOT NULL) THEN
        RETURN;
    END IF;
    FOR r IN
        WITH t AS (
            SELECT coalesce(b.quantita, 0) AS ts,
                   b.tempo_effettivo_risorsa_umana / 60 / coalesce(nullif(b.quantita_prodotta_bolla, 0), 1) AS m_eru,
                   b.tempo_effettivo_sospensione / 60 / coalesce(nullif(b.quantita_prodotta_bolla, 0), 1) AS m_es,
                   b.totale_tempo_lavorazioni / 60 / coalesce(nullif(b.quantita_prodotta_bolla, 0), 1) AS m_nl,
                   b.totale_tempo_sospensioni / 60 / coalesce(nullif(b.quantita_prodotta_bolla, 0), 1) AS m_ns,
                   b.media_percentuale_utilizzo_uomo AS pu
              FROM public.bolle_di_lavoro b
             WHERE b.codice_commessa = p_codice_commessa AND b.fase > 0)
        SELECT c.codice_articolo, a.descrizione_articolo,
               (SELECT sum(ts) FROM t) AS ts, (SELECT sum(m_eru) FROM t) AS eru, (SELECT sum(m_es) FROM t) AS es,
               (SELECT sum(m_nl) FROM t) AS nl, (SELECT sum(m_ns) FROM t) AS ns, (SELECT avg(pu) FROM t) AS pu
          FROM public.commesse c
          JOIN public.articoli a ON a.codice_articolo = c.codice_articolo
         WHERE c.codice_commessa = p_codice_commessa LOOP
        id_nodo := v_radice; id_nodo_padre := p_padre; codice := r.codice_articolo; tipo_codice := 0;
        livello := p_livello; fase := p_fase; descrizione := r.descrizione_articolo;
        codice_commessa := p_codice_commessa; tempo_standard := r.ts; tempo_effettivo_risorsa_umana := r.eru;
        tempo_effettivo_sospensione := r.es; tempo_netto_lavorazione := r.nl; tempo_netto_sospensione := r.ns;
        percentuale_uomo_utilizzata := r.pu;
        RETURN NEXT;
    END LOOP;
    IF NOT FOUND THEN
        RETURN;
    END IF;

    FOR r IN SELECT b.fase AS f, b.codice_attivita, at.nome_attivita, coalesce(b.quantita, 0) AS ts,
                    nullif(b.quantita_prodotta_bolla, 0) AS pezzi, b.tempo_effettivo_risorsa_umana AS eru,
                    b.tempo_effettivo_sospensione AS es, b.totale_tempo_lavorazioni AS nl,
                    b.totale_tempo_sospensioni AS ns, b.media_percentuale_utilizzo_uomo AS pu
               FROM public.bolle_di_lavoro b
               LEFT JOIN public.attivita at ON at.codice_attivita = b.codice_attivita
              WHERE b.codice_commessa = p_codice_commessa AND b.fase > 0
              ORDER BY b.fase, b.codice_bolla_lavoro LOOP
        v_id := v_id + 1;
        id_nodo := v_id; id_nodo_padre := v_radice; codice := r.codice_attivita; tipo_codice := 1;
        livello := p_livello + 1; fase := r.f; descrizione := r.nome_attivita;
        codice_commessa := p_codice_commessa; tempo_standard := r.ts;
        tempo_effettivo_risorsa_umana := r.eru / 60 / coalesce(r.pezzi, 1);
        tempo_effettivo_sospensione := r.es / 60 / coalesce(r.pezzi, 1);
        tempo_netto_lavorazione := r.nl / 60 / coalesce(r.pezzi, 1);
        tempo_netto_sospensione := r.ns / 60 / coalesce(r.pezzi, 1);
        percentuale_uomo_utilizzata := r.pu;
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
        FOR n IN SELECT * FROM public.get_albero_tempi_commessa_nodi(
                     r.figlia, p_livello + 1, v_radice, v_id + 1,
                     coalesce((SELECT min(x.fase) FROM public.articoli_x_commessa x
                                WHERE x.codice_commessa = p_codice_commessa
                                  AND x.codice_articolo = r.articolo), 0)) LOOP
            id_nodo := n.id_nodo; id_nodo_padre := n.id_nodo_padre; codice := n.codice;
            tipo_codice := n.tipo_codice; livello := n.livello; fase := n.fase; descrizione := n.descrizione;
            codice_commessa := n.codice_commessa; tempo_standard := n.tempo_standard;
            tempo_effettivo_risorsa_umana := n.tempo_effettivo_risorsa_umana;
            tempo_effettivo_sospensione := n.tempo_effettivo_sospensione;
            tempo_netto_lavorazione := n.tempo_netto_lavorazione;
            tempo_netto_sospensione := n.tempo_netto_sospensione;
            percentuale_uomo_utilizzata := n.percentuale_uomo_utilizzata;
            v_id := greatest(v_id, n.id_nodo);
            RETURN NEXT;
        END LOOP;
    END LOOP;
END;
$$;

-- The whole tree: the job order's node is the root (parent 0, no phase).
-- p_dettaglio is kept for the callers' form (they pass 1).
CREATE OR REPLACE FUNCTION get_albero_tempi_commessa(p_codice_commessa text, p_livello integer,
                                                     p_padre integer, p_dettaglio integer)
RETURNS TABLE (id_nodo integer, id_nodo_padre integer, codice text, tipo_codice integer, livello integer,
               fase integer, descrizione text, codice_commessa text, tempo_standard numeric,
               tempo_effettivo_risorsa_umana numeric, tempo_effettivo_sospensione numeric,
               tempo_netto_lavorazione numeric, tempo_netto_sospensione numeric,
               percentuale_uomo_utilizzata numeric)
LANGUAGE sql STABLE AS $$
    SELECT * FROM public.get_albero_tempi_commessa_nodi(p_codice_commessa, coalesce(p_livello, 0),
                                                        coalesce(p_padre, 0), coalesce(p_padre, 0) + 1, NULL);
$$;

INSERT INTO db_info (versione) VALUES ('0.0.122');
