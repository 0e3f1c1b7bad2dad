/*
 * Open customer-order rows are read with SELECT statements built from shared SQL fragments, then
 * copied into an in-memory work list. A group query and its detail query use the same source and
 * filters, so the key columns given by CampiGruppo can pair their rows. A drop enters through
 * RilasciaRighe or RilasciaGruppo, which compute a quantity, append a record, run the caller's
 * callback for dependent rows and then mark the source row. The mark, `inserito`, lives only in
 * the RowSet, so a list read again starts unmarked. For the customer details, LeggiDisponibilita
 * has to run before ApplicaDisponibilita, which fills columns the query leaves as placeholders.
 */
#include "sales/evasione/ElenchiEvasione.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QDateTime>

// The open rows every list reads, their columns, and the search filters
// (each one off unless its flag is bound true).
#define EV_COLONNE                                                                                            \
    "SELECT r.id_ordine_cliente, r.numero_riga, r.rif_riga, r.stato_riga,"                                    \
    " CAST(r.data_consegna_prevista AS date) AS data_consegna, r.codice_articolo, r.revisione_articolo,"      \
    " r.descrizione_riga AS descrizione_articolo, r.codice_unita_misura, r.quantita, r.prezzo_unitario,"      \
    " r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, o.riferimento_cliente, o.codice_soggetto,"              \
    " o.codice_soggetto_destinazione, o.seriale_indirizzo_destinazione, o.codice_causale AS precarico_causale," \
    " c.nome_soggetto, a.bene_materiale, coalesce(a.tracciabile, false) AS tracciabile,"                      \
    " a.magazzino_destinazione, r.numero_riga_dipendenza_evasione, false AS inserito"

// Needs the outer alias r. The match is on rif_riga, not numero_riga, so order rows sharing a
// rif_riga each show the whole sum. Executed picking lists count too, and a row on no list gets 0
// because sum() over nothing is NULL.
#define EV_DA_PRELEVARE                                                                                   \
    " coalesce((SELECT sum(p.quantita_da_prelevare) FROM picking_list_righe p"                            \
    "  WHERE p.id_ordine_cliente = r.id_ordine_cliente AND p.rif_riga = r.rif_riga), 0) AS quantita_da_prelevare"

// Ends inside its WHERE clause, so whatever follows must continue with AND or with a clause such
// as GROUP BY. The inner joins drop rows whose article or class is missing, while the LEFT JOIN
// keeps an order without a matching customer, with a NULL name. A NULL genera_sn counts as false.
#define EV_FROM                                                                                      \
    " FROM ordini_clienti_righe r"                                                                   \
    " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"                            \
    " JOIN articoli a ON a.codice_articolo = r.codice_articolo"                                      \
    " JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"                 \
    " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"                        \
    " WHERE r.stato_riga = 0 AND k.id_tipo_classe_articolo IN (0, 2, 7) AND NOT coalesce(k.genera_sn, false)"

// The casts give each parameter a type even when a NULL is bound for an unticked filter. The
// period includes both end days, and once it is on, a row without a delivery date drops out.
// strpos takes the typed text literally, so % and _ are not wildcards as they would be with LIKE.
#define EV_FILTRI                                                                                             \
    " AND (NOT CAST(:f_periodo AS boolean) OR (CAST(r.data_consegna_prevista AS date) >= CAST(:dal AS date)"  \
    "      AND CAST(r.data_consegna_prevista AS date) <= CAST(:al AS date)))"                                 \
    " AND (NOT CAST(:f_articolo AS boolean) OR r.codice_articolo = CAST(:articolo AS text))"                  \
    " AND (NOT CAST(:f_cliente AS boolean) OR o.codice_soggetto = CAST(:cliente AS text))"                    \
    " AND (NOT CAST(:f_riferimento AS boolean)"                                                               \
    "      OR strpos(lower(coalesce(o.riferimento_cliente, '')), lower(CAST(:riferimento AS text))) > 0)"

namespace evasione {

namespace {

// Binds all nine names on every call, because EV_FILTRI mentions each placeholder even when its
// flag is false.
Params elenchiParametri(const FiltriEvasione& f) {
    return {{"f_periodo", f.periodo},         {"dal", f.dal},
            {"al", f.al},                     {"f_articolo", f.articolo},
            {"articolo", f.codiceArticolo},   {"f_cliente", f.cliente},
            {"cliente", f.codiceCliente},     {"f_riferimento", f.riferimento},
            {"riferimento", f.riferimentoCliente}};
}

// A missing column reads as a default Decimal, which lets QtaDaEvadere work on lists that lack
// quantita_da_prelevare or quantita_in_as.
Decimal elenchiDecimale(const RowSet& rs, int riga, const QString& campo) {
    return rs.indexOf(campo) < 0 ? Decimal() : rs.at(riga, campo).asDecimal();
}

// Two NULLs count as equal here, as they do in GROUP BY, so a group without a destination serial
// finds its detail rows. With an empty `campi` the loop never runs and any two rows match.
bool elenchiStessaChiave(const RowSet& a, int ra, const RowSet& b, int rb, const QStringList& campi) {
    for (const QString& c : campi) {
        const QVariant va = a.value(ra, c), vb = b.value(rb, c);
        if (va.isNull() != vb.isNull()) return false;
        if (!va.isNull() && !valori::uguali(va, vb)) return false;
    }
    return true;
}

}  // namespace

// The fragments are joined at compile time, and each begins with the space or keyword that
// separates it from the one before. The order keeps rows of one order with the same rif_riga next
// to each other.
RowSet ElencoOrdini(Connection& db, const FiltriEvasione& f) {
    return db.query(EV_COLONNE "," EV_DA_PRELEVARE EV_FROM EV_FILTRI " ORDER BY r.id_ordine_cliente, r.rif_riga",
                    elenchiParametri(f));
}

// Grouping happens in the subquery and the address is joined afterwards, so the join needs one
// destination subject per group. min() supplies it, because the key holds only the customer, its
// name and the serial. A group with no matching address stays, with a NULL destinazione.
RowSet GruppiClienti(Connection& db, const FiltriEvasione& f) {
    return db.query("SELECT g.codice_soggetto, g.nome_soggetto, g.seriale_indirizzo_destinazione,"
                    " i.indirizzo AS destinazione, false AS inserito"
                    " FROM (SELECT o.codice_soggetto, c.nome_soggetto, o.seriale_indirizzo_destinazione,"
                    "  min(o.codice_soggetto_destinazione) AS codice_soggetto_destinazione" EV_FROM EV_FILTRI
                    "  GROUP BY o.codice_soggetto, c.nome_soggetto, o.seriale_indirizzo_destinazione) g"
                    " LEFT JOIN clienti_fornitori_indirizzi i ON i.codice_soggetto = g.codice_soggetto_destinazione"
                    "  AND i.seriale_indirizzi = g.seriale_indirizzo_destinazione"
                    " ORDER BY g.codice_soggetto, g.seriale_indirizzo_destinazione",
                    elenchiParametri(f));
}

// One row per order row and picking list: a picking list's sum counts each of
// its rows once, its picks are summed apart (a join of the two would count
// every pick once per picking row).
RowSet DettaglioClienti(Connection& db, const FiltriEvasione& f) {
    // Take a row of 10 on an executed list for 6, of which 4 were picked: quantita_da_prelevare is
    // 6 - 4 = 2, quantita_in_as is 4 and id_picking_list is NULL. On an unexecuted list for 5,
    // quantita_da_prelevare stays 5 and the id is shown. A row on no list still appears once, with
    // zeros, since the joins are LEFT and the CASE falls to ELSE 0. Picks are matched by list and
    // article, not by order row. The typed NULLs and the constant 1 create the columns that
    // ApplicaDisponibilita overwrites.
    return db.query(
        "SELECT b.*,"
        " coalesce(pk.quantita, 0) - CASE WHEN pl.eseguita THEN coalesce(pr.quantita, 0) ELSE 0 END"
        "   AS quantita_da_prelevare,"
        " coalesce(pr.quantita, 0) AS quantita_in_as,"
        " CASE WHEN NOT pl.eseguita THEN pk.id_picking_list END AS id_picking_list,"
        " CAST(NULL AS numeric) AS giacenza, CAST(NULL AS date) AS data_disponibilita, 1 AS evadibilita"
        " FROM (" EV_COLONNE EV_FROM EV_FILTRI ") b"
        " LEFT JOIN LATERAL (SELECT p.id_picking_list, sum(p.quantita_da_prelevare) AS quantita"
        "  FROM picking_list_righe p WHERE p.id_ordine_cliente = b.id_ordine_cliente AND p.rif_riga = b.rif_riga"
        "  GROUP BY p.id_picking_list) pk ON true"
        " LEFT JOIN picking_list pl ON pl.id_picking_list = pk.id_picking_list"
        " LEFT JOIN LATERAL (SELECT sum(x.quantita_da_prelevare) AS quantita FROM prelievi_x_picking_list x"
        "  WHERE x.id_picking_list = pk.id_picking_list AND x.codice_articolo = b.codice_articolo) pr ON true"
        " ORDER BY b.codice_soggetto, b.seriale_indirizzo_destinazione, b.id_ordine_cliente, b.rif_riga,"
        "  b.numero_riga, pk.id_picking_list",
        elenchiParametri(f));
}

// The revision is not part of the key, so one group gathers the order rows of all revisions of its
// article.
RowSet GruppiArticoli(Connection& db, const FiltriEvasione& f) {
    return db.query("SELECT r.codice_articolo, a.descrizione_articolo, false AS inserito" EV_FROM EV_FILTRI
                    " GROUP BY r.codice_articolo, a.descrizione_articolo ORDER BY r.codice_articolo",
                    elenchiParametri(f));
}

// The stock is summed over all the view's rows for the article, whatever the revision or
// warehouse. LeggiDisponibilita instead takes only the first row, so the two views can show
// different figures for one article.
RowSet DettaglioArticoli(Connection& db, const FiltriEvasione& f) {
    return db.query(EV_COLONNE "," EV_DA_PRELEVARE ","
                               " coalesce((SELECT sum(v.quantita) FROM vista_saldo_giacenze_magazzino v"
                               "  WHERE v.codice_articolo = r.codice_articolo), 0) AS giacenza" EV_FROM EV_FILTRI
                               " ORDER BY r.codice_articolo, r.id_ordine_cliente, r.numero_riga",
                    elenchiParametri(f));
}

// The key is cast to a date exactly as data_consegna is in the detail rows, so both sides compare
// as whole days. Rows without a delivery date form one group of their own.
RowSet GruppiPeriodo(Connection& db, const FiltriEvasione& f) {
    return db.query("SELECT CAST(r.data_consegna_prevista AS date) AS data_consegna, false AS inserito" EV_FROM
                        EV_FILTRI " GROUP BY CAST(r.data_consegna_prevista AS date) ORDER BY 1",
                    elenchiParametri(f));
}

RowSet DettaglioPeriodo(Connection& db, const FiltriEvasione& f) {
    return db.query(EV_COLONNE "," EV_DA_PRELEVARE EV_FROM EV_FILTRI
                               " ORDER BY CAST(r.data_consegna_prevista AS date), r.id_ordine_cliente, r.numero_riga",
                    elenchiParametri(f));
}

// RilasciaGruppo must be given one of the three Gruppo types. Any other type yields an empty key,
// on which elenchiStessaChiave accepts every detail row.
QStringList CampiGruppo(TipoElenco gruppo) {
    switch (gruppo) {
    case TipoElenco::GruppoClienti: return {"codice_soggetto", "seriale_indirizzo_destinazione"};
    case TipoElenco::GruppoArticoli: return {"codice_articolo"};
    case TipoElenco::GruppoPeriodo: return {"data_consegna"};
    default: return {};
    }
}

// ---- availability ---------------------------------------------------------------

Disponibilita LeggiDisponibilita(Connection& db) {
    Disponibilita d;
    // NULLS FIRST puts the stock held without a revision ahead of the numbered revisions, which
    // decides the row the loop below keeps.
    const RowSet g = db.query("SELECT codice_articolo, quantita FROM vista_saldo_giacenze_magazzino"
                              " ORDER BY codice_articolo, revisione_articolo NULLS FIRST");
    for (int i = 0; i < g.rowCount(); ++i) {
        const QString a = g.at(i, "codice_articolo").asString();
        // Only the first row of an article counts: with 5 for no revision and 3 for revision 1,
        // the stored stock is 5, not 8.
        if (!d.giacenze.contains(a)) d.giacenze.insert(a, g.at(i, "quantita").asDecimal());
    }
    // WITH ORDINALITY numbers the rows as the function returns them, so "first" means its output
    // order, not the earliest date. Negative balances are removed before DISTINCT ON picks:
    // balances of -3, 2 and 4 give the date of the second row. An article that never reaches 0
    // gets no entry in d.date.
    const RowSet s = db.query("SELECT DISTINCT ON (s.codice_articolo) s.codice_articolo, CAST(s.data AS date) AS data"
                              " FROM aggiungisaldo(NULL, NULL) WITH ORDINALITY AS s(codice_articolo,"
                              "  revisione_articolo, data, quantita, causale, riferimento, codice_magazzino, saldo,"
                              "  posizione)"
                              " WHERE s.saldo >= 0 ORDER BY s.codice_articolo, s.posizione");
    for (int i = 0; i < s.rowCount(); ++i)
        d.date.insert(s.at(i, "codice_articolo").asString(), s.at(i, "data").asDate());
    return d;
}

// Overwrites the three columns on every row, so it can be run again with newer figures. The RowSet
// must already have these columns, as the one from DettaglioClienti does.
void ApplicaDisponibilita(RowSet& dettaglio, const Disponibilita& d) {
    for (int i = 0; i < dettaglio.rowCount(); ++i) {
        const QString a = dettaglio.at(i, "codice_articolo").asString();
        // An article absent from the stock view is shown with the default Decimal rather than left
        // empty.
        dettaglio.setValue(i, "giacenza", QVariant::fromValue(d.giacenze.value(a, Decimal())));
        const QDate disponibile = d.date.value(a);
        dettaglio.setValue(i, "data_disponibilita", disponibile.isValid() ? QVariant(disponibile) : QVariant());
        const QDate consegna = dettaglio.at(i, "data_consegna").asDate();
        // Both dates must be known for a row to be early, and the comparison is strict. With
        // availability on the 10th, delivery on the 9th gives 2, while delivery on the 10th or an
        // unknown date gives 1.
        const bool prima = disponibile.isValid() && consegna.isValid() && consegna < disponibile;
        dettaglio.setValue(i, "evadibilita", prima ? 2 : 1);
    }
}

// ---- drops ------------------------------------------------------------------------

Decimal QtaDaEvadere(const RowSet& elenco, int riga, TipoElenco tipo) {
    // For a quantity of 10 with 2 still to pick and 4 in quantita_in_as, a customer detail row
    // gives 10 - 2 - 4 = 4 and any other type gives 8. There is no lower bound, so the result is
    // zero or negative when the picking lists cover the whole row or more.
    Decimal q = elenchiDecimale(elenco, riga, "quantita") - elenchiDecimale(elenco, riga, "quantita_da_prelevare");
    if (tipo == TipoElenco::DettaglioClienti) q -= elenchiDecimale(elenco, riga, "quantita_in_as");
    return q;
}

// The key is the order with numero_riga, not rif_riga, and both sides are compared as integers, so
// the type held in the QVariant does not matter. Each call scans the whole work list.
bool InLista(const RowSet& lista, const QVariant& idOrdine, const QVariant& numeroRiga) {
    for (int i = 0; i < lista.rowCount(); ++i)
        if (lista.at(i, "id_ordine_cliente").asInteger() == Campo(idOrdine).asInteger() &&
            lista.at(i, "numero_riga").asInteger() == Campo(numeroRiga).asInteger())
            return true;
    return false;
}

// Does not look for duplicates and does not mark the source row: callers check first, with InLista
// or `inserito`, and call MarcaInserito themselves.
int AggiungiRecord(RowSet& lista, const RowSet& elenco, int riga, const Decimal& qtaEvasa) {
    const int n = lista.appendRow();
    static const QStringList uguali = {
        "id_ordine_cliente", "numero_riga", "codice_soggetto", "nome_soggetto", "codice_articolo",
        "revisione_articolo", "codice_unita_misura", "quantita", "prezzo_unitario", "sconto_1", "sconto_2",
        "sconto_3", "sconto_4", "stato_riga", "rif_riga", "codice_soggetto_destinazione",
        "seriale_indirizzo_destinazione", "precarico_causale", "bene_materiale", "tracciabile", "giacenza"};
    // Columns are copied only when both sides have them, because the lists differ: giacenza, for
    // one, is not in the flat list and then stays unset in the new record.
    for (const QString& c : uguali)
        if (elenco.indexOf(c) >= 0 && lista.indexOf(c) >= 0) lista.setValue(n, c, elenco.value(riga, c));
    // The lists carry a plain day, and the work list stores it as midnight of that day, in line
    // with the timestamp CaricaEvasione reads. A missing day stays NULL.
    const QDate consegna = elenco.at(riga, "data_consegna").asDate();
    lista.setValue(n, "data_consegna_prevista",
                   consegna.isValid() ? QVariant(QDateTime(consegna, QTime(0, 0))) : QVariant());
    lista.setValue(n, "descrizione_riga", elenco.value(riga, "descrizione_articolo"));
    lista.setValue(n, "qta_evasa", QVariant::fromValue(qtaEvasa));
    // The proposed source warehouse is the one set on the article, under a different column name
    // in the list, which is why it is not in the copy above.
    lista.setValue(n, "magazzino_prelievo", elenco.value(riga, "magazzino_destinazione"));
    return n;
}

// Goes on after the first match because the customer details repeat an order row once per picking
// list, and each copy must carry the same mark. Nothing happens when the list does not show the
// row.
void MarcaInserito(RowSet& elenco, const QVariant& idOrdine, const QVariant& numeroRiga, bool valore) {
    const int id = Campo(idOrdine).asInteger(), numero = Campo(numeroRiga).asInteger();
    for (int i = 0; i < elenco.rowCount(); ++i)
        if (elenco.at(i, "id_ordine_cliente").asInteger() == id && elenco.at(i, "numero_riga").asInteger() == numero)
            elenco.setValue(i, "inserito", valore);
}

// EV_FILTRI is left out on purpose of the result: a dependent row is found even when the current
// search hides it. The conditions in EV_FROM still hold, so a row already fulfilled is not
// returned.
RowSet LeggiRigheDipendenti(Connection& db, int idOrdine, int numeroRiga) {
    return db.query(EV_COLONNE "," EV_DA_PRELEVARE EV_FROM
                    " AND r.id_ordine_cliente = :ordine AND r.numero_riga_dipendenza_evasione = :riga"
                    " ORDER BY r.numero_riga",
                    {{"ordine", idOrdine}, {"riga", numeroRiga}});
}

// Goes one level deep: the dependents of a dependent row are not read.
void AggiungiRigheDipendenti(Connection& db, RowSet& lista, int idOrdine, int numeroRiga, RowSet& elenco) {
    const RowSet dipendenti = LeggiRigheDipendenti(db, idOrdine, numeroRiga);
    for (int i = 0; i < dipendenti.rowCount(); ++i) {
        const QVariant id = dipendenti.value(i, "id_ordine_cliente"), numero = dipendenti.value(i, "numero_riga");
        // A dependent may have been dropped earlier by itself or with a group, and adding it again
        // would put the same order row in the work list twice.
        if (InLista(lista, id, numero)) continue;
        // Piatto fits here because this query has no quantita_in_as column to subtract.
        AggiungiRecord(lista, dipendenti, i, QtaDaEvadere(dipendenti, i, TipoElenco::Piatto));
        MarcaInserito(elenco, id, numero, true);
    }
}

// A refusal concerns one row and the loop goes on, so the result can hold both a positive
// `aggiunti` and a refusal text. Dependents added by the callback are not counted in `aggiunti`.
EsitoRilascio RilasciaRighe(RowSet& lista, RowSet& elenco, TipoElenco tipo, const std::vector<int>& righe,
                            const std::function<void(int, int)>& dipendenti) {
    EsitoRilascio esito;
    for (int r : righe) {
        if (r < 0 || r >= elenco.rowCount()) continue;
        // The mark is read at each turn, so it also sees rows marked earlier in this same drop. If
        // two selected customer details are one order row on two picking lists, the first is added
        // and marks both, and the second is refused: aggiunti is 1 and rifiuto is set.
        if (elenco.at(r, "inserito").asBoolean()) {
            esito.rifiuto = RifiutoRiga;
            continue;
        }
        const QVariant id = elenco.value(r, "id_ordine_cliente"), numero = elenco.value(r, "numero_riga");
        AggiungiRecord(lista, elenco, r, QtaDaEvadere(elenco, r, tipo));
        ++esito.aggiunti;
        // The parent record is already appended at this point, so its dependents follow it in the
        // work list.
        if (dipendenti) dipendenti(Campo(id).asInteger(), Campo(numero).asInteger());
        MarcaInserito(elenco, id, numero, true);
    }
    return esito;
}

// `tipo` names the group list, not the detail list, since it selects the key columns. Unlike
// RilasciaRighe, a detail row already in the work list is skipped silently and sets no refusal.
EsitoRilascio RilasciaGruppo(RowSet& lista, RowSet& gruppi, int rigaGruppo, RowSet& dettaglio, TipoElenco tipo,
                             const std::function<void(int, int)>& dipendenti) {
    EsitoRilascio esito;
    if (rigaGruppo < 0 || rigaGruppo >= gruppi.rowCount()) return esito;
    if (gruppi.at(rigaGruppo, "inserito").asBoolean()) {
        esito.rifiuto = RifiutoGruppo;
        return esito;
    }
    const QStringList campi = CampiGruppo(tipo);
    for (int r = 0; r < dettaglio.rowCount(); ++r) {
        if (!elenchiStessaChiave(dettaglio, r, gruppi, rigaGruppo, campi)) continue;
        const QVariant id = dettaglio.value(r, "id_ordine_cliente"), numero = dettaglio.value(r, "numero_riga");
        // The work list is searched again for each row, so it also catches dependents the callback
        // has just added and further copies of an order row that has several picking lists. Only
        // the first copy of such a row supplies the quantity.
        if (InLista(lista, id, numero)) continue;
        // With Piatto, quantita_in_as is not subtracted, even for a customer group.
        AggiungiRecord(lista, dettaglio, r, QtaDaEvadere(dettaglio, r, TipoElenco::Piatto));
        ++esito.aggiunti;
        if (dipendenti) dipendenti(Campo(id).asInteger(), Campo(numero).asInteger());
        MarcaInserito(dettaglio, id, numero, true);
    }
    // The group is marked even when no detail row was added, so dropping it a second time is
    // refused.
    gruppi.setValue(rigaGruppo, "inserito", true);
    return esito;
}

// ---- past fulfilments, article situation, look-ups ------------------------------------

RowSet CaricaEvasione(Connection& db, const QDate& giorno, const QString& codiceSoggetto) {
    // Yields the columns of NuovaListaEvasione, with typed NULLs for giacenza and picking_list,
    // which have no value here. qta_evasa repeats quantita because DividiRigaOrdine gives a
    // partial fulfilment its own row holding just that quantity. The ORDER BY starts with the
    // DISTINCT ON columns, as PostgreSQL requires, and puts the highest note id first and rows
    // without a note last. The article is a LEFT JOIN, so a past row stays visible even if its
    // article is gone.
    return db.query(
        "SELECT DISTINCT ON (r.id_ddt_uscita, r.id_ordine_cliente, r.numero_riga, r.data_consegna_prevista)"
        " r.id_ordine_cliente, r.numero_riga, CAST(r.data_consegna_prevista AS timestamp) AS data_consegna_prevista,"
        " o.codice_soggetto, c.nome_soggetto, r.codice_articolo, r.revisione_articolo, r.descrizione_riga,"
        " r.codice_unita_misura, r.quantita, r.quantita AS qta_evasa, r.prezzo_unitario, r.sconto_1, r.sconto_2,"
        " r.sconto_3, r.sconto_4, r.stato_riga, r.rif_riga, o.codice_soggetto_destinazione,"
        " o.seriale_indirizzo_destinazione, o.codice_causale AS precarico_causale,"
        " coalesce(nullif(r.codice_magazzino, ''), a.magazzino_destinazione) AS magazzino_prelievo,"
        " a.bene_materiale, coalesce(a.tracciabile, false) AS tracciabile, CAST(NULL AS numeric) AS giacenza,"
        " CAST(NULL AS integer) AS picking_list, CAST(r.data_operazione AS date) AS data_operazione,"
        " r.id_ddt_uscita, d.codice_bolla, r.id_fattura_vendita, fv.data_fattura"
        " FROM ordini_clienti_righe r"
        " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
        " LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = r.id_ddt_uscita"
        " LEFT JOIN fatture_vendita fv ON fv.id_fattura_vendita = r.id_fattura_vendita"
        " WHERE r.stato_riga = 1 AND o.codice_soggetto = :cliente AND CAST(r.data_operazione AS date) = :giorno"
        " ORDER BY r.id_ddt_uscita DESC NULLS LAST, r.id_ordine_cliente, r.numero_riga, r.data_consegna_prevista",
        {{"cliente", codiceSoggetto}, {"giorno", giorno}});
}

// A NULL revision sums all revisions together, and the revision column then returns NULL because
// it echoes the parameter. The casts give that NULL a type. Warehouses whose movements cancel out,
// such as +5 and -5, are left out.
RowSet GiacenzeArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione) {
    return db.query("SELECT codice_articolo, CAST(:revisione AS integer) AS revisione_articolo, codice_magazzino,"
                    " nome_magazzino, sum(quantita_movimento) AS quantita"
                    " FROM disponibilita_magazzino WHERE codice_articolo = :articolo"
                    " AND (CAST(:revisione AS integer) IS NULL OR revisione_articolo = CAST(:revisione AS integer))"
                    " GROUP BY codice_articolo, codice_magazzino, nome_magazzino"
                    " HAVING sum(quantita_movimento) <> 0 ORDER BY codice_magazzino",
                    {{"articolo", codiceArticolo}, {"revisione", revisione}});
}

// Only confirmed job orders not yet closed are listed. A NULL in either flag also excludes the
// row, as the condition is then not true.
RowSet CommesseArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione) {
    return db.query("SELECT codice_commessa, codice_articolo, revisione_articolo, quantita_totale, quantita_prodotta,"
                    " data_consegna_prevista FROM commesse"
                    " WHERE codice_articolo = :articolo AND NOT chiusa AND commessa_confermata"
                    " AND (CAST(:revisione AS integer) IS NULL OR revisione_articolo = CAST(:revisione AS integer))"
                    " ORDER BY codice_commessa",
                    {{"articolo", codiceArticolo}, {"revisione", revisione}});
}

// Rows are not summed, so a picking list with two rows for the article appears twice.
RowSet PickingArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione) {
    return db.query("SELECT r.id_picking_list, p.data_e_ora_creazione, r.id_ordine_cliente, r.codice_soggetto,"
                    " r.codice_articolo, r.revisione_articolo, r.quantita_da_prelevare"
                    " FROM picking_list_righe r JOIN picking_list p ON p.id_picking_list = r.id_picking_list"
                    " WHERE NOT p.eseguita AND r.codice_articolo = :articolo"
                    " AND (CAST(:revisione AS integer) IS NULL OR r.revisione_articolo = CAST(:revisione AS integer))"
                    " ORDER BY r.id_picking_list",
                    {{"articolo", codiceArticolo}, {"revisione", revisione}});
}

// One of the two flags is enough, even if the other is NULL.
RowSet MagazziniPrelievo(Connection& db) {
    return db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini"
                    " WHERE magazzino_stoccaggio OR magazzino_working_progress ORDER BY codice_magazzino");
}

RowSet ArticoliLookup(Connection& db) {
    return db.query("SELECT codice_articolo, descrizione_articolo FROM articoli ORDER BY codice_articolo");
}

// Customers and suppliers share this table, so the cliente flag is what keeps pure suppliers out
// of the look-up.
RowSet ClientiLookup(Connection& db) {
    return db.query("SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori WHERE cliente"
                    " ORDER BY codice_soggetto");
}

// Without a settings row the answer is false, so picking-list handling counts as off.
bool GestioneListePrelievo(Connection& db) {
    const RowSet p = db.query("SELECT gestione_liste_prelievo FROM parametri_aziendali LIMIT 1");
    return !p.isEmpty() && p.at(0, "gestione_liste_prelievo").asBoolean();
}

// The flag belongs to the note's header and is the same on every joined row, so LIMIT 1 loses
// nothing. A NULL id matches no row and gives false.
bool DDTDaEvadere(Connection& db, const QVariant& idDDT) {
    const RowSet r = db.query("SELECT d.da_evadere FROM ddt_uscita_righe r"
                              " JOIN ddt_uscita d ON d.id_ddt_uscita = r.id_ddt_uscita"
                              " WHERE r.id_ddt_uscita = CAST(:id AS integer) LIMIT 1",
                              {{"id", idDDT}});
    return !r.isEmpty() && r.at(0, "da_evadere").asBoolean();
}

// An unknown or NULL id also gives false, so the caller cannot tell a list that does not exist
// from one not yet executed.
bool PickingEseguita(Connection& db, const QVariant& idPicking) {
    const RowSet r = db.query("SELECT eseguita FROM picking_list WHERE id_picking_list = CAST(:id AS integer)",
                              {{"id", idPicking}});
    return !r.isEmpty() && r.at(0, "eseguita").asBoolean();
}

}  // namespace evasione
