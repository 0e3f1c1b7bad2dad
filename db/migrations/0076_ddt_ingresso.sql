-- Incoming delivery notes: the purchase unit and multiplier of an article for
-- a subject, the causal's kind, and the steps of the closing and the
-- reopening that the note's window leaves to the database.

-- Four decimals, ties to even (round() of numeric breaks ties away from zero).
CREATE FUNCTION arrotonda_4_pari(valore numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN abs(round(valore, 4) - valore) = 0.00005 AND mod(round(valore, 4) * 10000, 2) <> 0
                THEN trunc(valore, 4) ELSE round(valore, 4) END;
$$;

-- True for a causal of the active kind (goods from a customer).
CREATE OR REPLACE FUNCTION is_causale_attiva(codice_causale text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT c.attivo_passivo = 'A' FROM causali c WHERE c.codice_causale = $1), false);
$$;

-- The unit a subject sells the article in: the supplier article's purchase
-- unit, else its multiplier unit, else the article's multiplier unit, else
-- its stock unit. Of several brands the one with a unit comes first.
CREATE OR REPLACE FUNCTION get_unita_misura_acquisto(codice_articolo text, codice_soggetto text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(
        (SELECT coalesce(f.codice_unita_misura_acquisto, f.codice_um_moltiplicatore)
           FROM articoli_x_fornitore f
          WHERE f.codice_articolo = $1 AND f.codice_soggetto = $2
          ORDER BY coalesce(f.codice_unita_misura_acquisto, f.codice_um_moltiplicatore) IS NULL, f.codice_marca
          LIMIT 1),
        (SELECT coalesce(nullif(a.codice_um_moltiplicatore, ''), a.codice_unita_misura)
           FROM articoli a WHERE a.codice_articolo = $1));
$$;

-- Purchase units per stock unit: the article's moltiplicatore_di_misura when
-- the purchase unit is not the stock unit and the multiplier is above 0,
-- else 1. A stock quantity is the document quantity divided by it.
CREATE OR REPLACE FUNCTION get_moltiplicatore_acquisto(codice_articolo text, codice_soggetto text) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT coalesce(
        (SELECT CASE WHEN get_unita_misura_acquisto($1, $2) IS DISTINCT FROM a.codice_unita_misura
                      AND a.moltiplicatore_di_misura > 0
                     THEN a.moltiplicatore_di_misura ELSE 1 END
           FROM articoli a WHERE a.codice_articolo = $1),
        1);
$$;

-- The note's movements outside the intake area that carry no cost take their
-- row's discounted price per stock unit (the row's price is per purchase
-- unit, except under an active causal), four decimals ties to even.
CREATE OR REPLACE FUNCTION valorizza_movimenti_da_ingressi(id_ddt_ingresso integer) RETURNS void
LANGUAGE sql VOLATILE AS $$
    UPDATE movimenti_magazzino m
       SET costo_ultimo_mp = arrotonda_4_pari(
               r.prezzo_unitario * (100 - coalesce(r.sconto1, 0)) / 100
               * CASE WHEN is_causale_attiva(d.codice_causale) THEN 1
                      ELSE get_moltiplicatore_acquisto(r.codice_articolo, d.codice_soggetto) END)
      FROM ddt_ingresso d
      JOIN ddt_ingresso_righe r ON r.id_ddt_ingresso = d.id_ddt_ingresso
     WHERE d.id_ddt_ingresso = $1
       AND m.id_ddt_ingresso = $1
       AND m.codice_magazzino <> 'AI00'
       AND coalesce(m.costo_ultimo_mp, 0) = 0
       AND m.riga_documento = r.numero_riga
       AND m.codice_articolo = r.codice_articolo
       AND r.prezzo_unitario IS NOT NULL;
$$;

CREATE OR REPLACE FUNCTION chiudi_ddt_ingresso(id_ddt_ingresso integer) RETURNS void
LANGUAGE sql VOLATILE AS $$
    UPDATE ddt_ingresso SET bolla_chiusa = true WHERE id_ddt_ingresso = $1;
$$;

-- Each open purchase line (stato_riga 0) named by the note's rows: covered in
-- full by the rows' quantities it becomes "Evasa" (1); covered in part it is
-- split as "Evadi Riga" splits a line: it keeps the covered quantity and
-- becomes "Evasa", the remainder is a new open line after the order's last,
-- with rif_riga the parent's number. data_operazione is now.
CREATE OR REPLACE FUNCTION evasione_ordini_da_ingresso_materiali(id_ddt_ingresso integer) RETURNS void
LANGUAGE sql VOLATILE AS $$
    WITH coperte AS (
        SELECT r.id_ordine_fornitore, r.ordine_fornitore_numero_riga AS numero_riga, sum(r.quantita) AS coperta
          FROM ddt_ingresso_righe r
         WHERE r.id_ddt_ingresso = $1 AND r.id_ordine_fornitore IS NOT NULL
           AND r.ordine_fornitore_numero_riga IS NOT NULL
         GROUP BY r.id_ordine_fornitore, r.ordine_fornitore_numero_riga
    ), righe AS (
        SELECT o.*, c.coperta
          FROM ordini_fornitori_righe o
          JOIN coperte c ON c.id_ordine_fornitore = o.id_ordine_fornitore AND c.numero_riga = o.numero_riga
         WHERE o.stato_riga = 0 AND c.coperta > 0
           FOR UPDATE OF o
    ), resti AS (
        INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, rif_riga, codice_articolo,
               revisione_articolo, codice_marca, descrizione_aggiuntiva, codice_articolo_fornitore,
               codice_unita_misura, quantita, prezzo_unitario, sconto1, data_consegna_prevista,
               data_inserimento, stato_riga)
        SELECT r.id_ordine_fornitore,
               (SELECT max(u.numero_riga) FROM ordini_fornitori_righe u
                 WHERE u.id_ordine_fornitore = r.id_ordine_fornitore)
               + row_number() OVER (PARTITION BY r.id_ordine_fornitore ORDER BY r.numero_riga),
               r.numero_riga, r.codice_articolo, r.revisione_articolo, r.codice_marca,
               r.descrizione_aggiuntiva, r.codice_articolo_fornitore, r.codice_unita_misura,
               r.quantita - r.coperta, r.prezzo_unitario, r.sconto1, r.data_consegna_prevista, now(), 0
          FROM righe r
         WHERE r.coperta < r.quantita
    )
    UPDATE ordini_fornitori_righe o
       SET stato_riga = 1, data_operazione = now(),
           quantita = CASE WHEN r.coperta < r.quantita THEN r.coperta ELSE o.quantita END
      FROM righe r
     WHERE o.id_ordine_fornitore = r.id_ordine_fornitore AND o.numero_riga = r.numero_riga;
$$;

-- The note open again: its discrepancies ("998") and subcontracting
-- consumptions ("807") removed, the consumed quantities given back to the
-- order's materials. The order lines stay as the closing left them.
CREATE OR REPLACE FUNCTION apri_ddt_ingresso(id_ddt_ingresso integer) RETURNS void
LANGUAGE sql VOLATILE AS $$
    WITH consumi AS (
        SELECT m.id_ordine_fornitore, m.codice_articolo, coalesce(m.revisione_articolo, -1) AS revisione,
               -sum(m.quantita_movimento) AS quantita
          FROM movimenti_magazzino m
         WHERE m.id_ddt_ingresso = $1 AND m.codice_causale = '807'
         GROUP BY m.id_ordine_fornitore, m.codice_articolo, coalesce(m.revisione_articolo, -1)
    ), materiali AS (
        SELECT DISTINCT ON (c.id_ordine_fornitore, c.codice_articolo, c.revisione) x.ctid AS riga, c.quantita
          FROM consumi c
          JOIN articoli_x_conto_lavoro x
            ON x.id_ordine_fornitore = c.id_ordine_fornitore AND x.codice_articolo = c.codice_articolo
           AND coalesce(x.revisione_articolo, -1) = c.revisione
         ORDER BY c.id_ordine_fornitore, c.codice_articolo, c.revisione, x.numero_riga
    ), resi AS (
        UPDATE articoli_x_conto_lavoro x
           SET quantita_scaricata = greatest(x.quantita_scaricata - m.quantita, 0)
          FROM materiali m
         WHERE x.ctid = m.riga
    ), tolti AS (
        DELETE FROM movimenti_magazzino m
         WHERE m.id_ddt_ingresso = $1 AND m.codice_causale IN ('998', '807')
    )
    UPDATE ddt_ingresso SET bolla_chiusa = false WHERE id_ddt_ingresso = $1;
$$;

INSERT INTO db_info (versione) VALUES ('0.0.076');
