/*
 * Compares the prices and payment terms of a purchase order or incoming note with those stored for
 * the supplier, and writes back what is confirmed. The two righeControllo queries name their
 * columns alike, so daRivedere(), righeDaRivedere() and Conferma() work on either document.
 * Conferma() runs the single updates inside one UnitOfWork; the functions that do them open none
 * of their own. The last functions apply the supplier's conditions to an order: minimum
 * quantities, quantities per article and the supplier's codes.
 */
#include "purchasing/condizioni/CondizioniFornitura.h"

namespace condizioni_fornitura {

namespace {

// NULL counts as 0, as the review's comparison does.
Decimal decimaleOZero(const RowSet& righe, int riga, const char* campo) {
    const Campo c = righe.at(riga, campo);
    return c.isNull() ? Decimal(0) : c.asDecimal();
}

// Empty when the review row has no price break, because the LEFT JOIN found none.
// AggiornaPrezzoFornitore() then chooses the break by quantity.
std::optional<Decimal> scaglioneConfrontato(const RowSet& righe, int riga) {
    const Campo c = righe.at(riga, "quantita_da");
    return c.isNull() ? std::nullopt : std::optional<Decimal>(c.asDecimal());
}

// The brand is not part of the test, so a row of any brand counts as existing.
bool esisteArticoloFornitore(Connection& db, const QString& soggetto, const QString& articolo) {
    return !db.query("SELECT codice_articolo"
                     " FROM articoli_x_fornitore"
                     " WHERE codice_soggetto = :codice_soggetto"
                     "   AND codice_articolo = :codice_articolo",
                     {{"codice_soggetto", soggetto}, {"codice_articolo", articolo}})
                .isEmpty();
}

// The new row is principal at once. Other suppliers' rows are not touched here;
// ImpostaFornitorePrincipale() clears them afterwards.
void inserisciArticoloFornitore(Connection& db, const QString& soggetto, const QString& articolo) {
    db.exec("INSERT INTO articoli_x_fornitore (codice_soggetto, codice_articolo, principale)"
            " VALUES (:codice_soggetto,:codice_articolo, True)",
            {{"codice_soggetto", soggetto}, {"codice_articolo", articolo}});
}

// Opens a price list with one break from quantity 1. Both callers make sure that the supplier's
// article row exists first.
void inserisciPrimoScaglione(Connection& db, const QString& soggetto, const QString& articolo, const Decimal& prezzo,
                             const Decimal& sconto) {
    db.exec("INSERT INTO listini_x_articoli_fornitore (codice_soggetto, codice_articolo, quantita_da,"
            "  prezzo_fornitore, sconto_fornitore)"
            " VALUES (:codice_soggetto,:codice_articolo, 1, :prezzo_fornitore, :sconto_fornitore)",
            {{"codice_soggetto", soggetto},
             {"codice_articolo", articolo},
             {"prezzo_fornitore", QVariant::fromValue(prezzo)},
             {"sconto_fornitore", QVariant::fromValue(sconto)}});
}

}  // namespace

// ---- review ----------------------------------------------------------------------

RowSet righeControlloOrdine(Connection& db, int idOrdine) {
    // The lines are summed per article, price and discount before the joins,
    // so a supplier with several brand rows for an article does not multiply
    // the ordered quantity.
    return db.query(
        "SELECT DISTINCT ON (x.codice_articolo) x.id_ordine_fornitore, x.codice_soggetto, x.codice_articolo,"
        "       x.descrizione_articolo, x.principale, x.prezzo_fornitore, x.sconto_fornitore, x.prezzo_ordine,"
        "       x.sconto_ordine,"
        "       get_prezzo_scontato(x.prezzo_fornitore,coalesce(x.sconto_fornitore,0),0,0,0)"
        "         AS prezzo_fornitore_scontato,"
        "       get_prezzo_scontato(x.prezzo_ordine,coalesce(x.sconto_ordine,0),0,0,0) AS prezzo_ordine_scontato,"
        "       x.quantita_da, x.quantita, true AS flag_imposta_principale, true AS flag_aggiorna_prezzo"
        "  FROM (SELECT o.id_ordine_fornitore, o.codice_soggetto, r.codice_articolo, a.descrizione_articolo,"
        "               coalesce((SELECT bool_or(af.principale) FROM articoli_x_fornitore af"
        "                          WHERE af.codice_articolo = r.codice_articolo"
        "                            AND af.codice_soggetto = o.codice_soggetto), false) AS principale,"
        "               l.prezzo_fornitore, l.sconto_fornitore, r.prezzo_ordine, r.sconto_ordine, l.quantita_da,"
        "               r.quantita"
        "          FROM ordini_fornitori o"
        "          JOIN (SELECT id_ordine_fornitore, codice_articolo, prezzo_unitario AS prezzo_ordine,"
        "                       sconto1 AS sconto_ordine, SUM(quantita) AS quantita"
        "                  FROM ordini_fornitori_righe"
        "                 WHERE id_ordine_fornitore = :id_ordine_fornitore AND stato_riga = 0"
        "                 GROUP BY id_ordine_fornitore, codice_articolo, prezzo_unitario, sconto1) r"
        "            USING (id_ordine_fornitore)"
        "          JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "          LEFT JOIN listini_x_articoli_fornitore l"
        "            ON l.codice_articolo = r.codice_articolo AND l.codice_soggetto = o.codice_soggetto"
        "         WHERE o.id_ordine_fornitore = :id_ordine_fornitore"
        "           AND (l.quantita_da IS NULL OR l.quantita_da < r.quantita)) x"
        " ORDER BY x.codice_articolo, x.quantita_da DESC, x.prezzo_ordine, x.sconto_ordine",
        {{"id_ordine_fornitore", idOrdine}});
}

// Returns a row for each combination of note line, brand and price break, not one per article as
// the order's list does: one brand with breaks 1 and 10 gives two rows, whatever the quantity. The
// note's id is named id_ordine_fornitore to match the order's list. Without a price list the line
// stays, with NULL supplier price and break.
RowSet righeControlloDDT(Connection& db, int idDDT) {
    return db.query(
        "SELECT d.id_ddt_ingresso AS id_ordine_fornitore, dr.numero_riga, d.codice_soggetto, dr.codice_articolo,"
        "       dr.descrizione_articolo, coalesce(af.principale, false) AS principale, l.prezzo_fornitore,"
        "       l.sconto_fornitore, dr.prezzo_unitario AS prezzo_ordine, dr.sconto1 AS sconto_ordine,"
        "       get_prezzo_scontato(l.prezzo_fornitore,coalesce(l.sconto_fornitore,0),0,0,0)"
        "         AS prezzo_fornitore_scontato,"
        "       get_prezzo_scontato(dr.prezzo_unitario,coalesce(dr.sconto1,0),0,0,0) AS prezzo_ordine_scontato,"
        "       l.quantita_da, dr.quantita, true AS flag_imposta_principale, true AS flag_aggiorna_prezzo"
        "  FROM ddt_ingresso d"
        "  JOIN ddt_ingresso_righe dr USING (id_ddt_ingresso)"
        "  JOIN articoli a ON a.codice_articolo = dr.codice_articolo"
        "  LEFT JOIN articoli_x_fornitore af"
        "    ON af.codice_articolo = dr.codice_articolo AND af.codice_soggetto = d.codice_soggetto"
        "  LEFT JOIN listini_x_articoli_fornitore l"
        "    ON l.codice_articolo = af.codice_articolo AND l.codice_soggetto = af.codice_soggetto"
        "   AND l.codice_marca = af.codice_marca"
        " WHERE d.id_ddt_ingresso = :id_ddt_ingresso"
        " ORDER BY dr.numero_riga, af.codice_marca, l.quantita_da",
        {{"id_ddt_ingresso", idDDT}});
}

// Puts the order's payment codes beside the supplier's. Both joins are LEFT, so an order without a
// match still returns its row, with NULLs. The description belongs to the order's payment method,
// not to the supplier's.
RowSet terminiPagamento(Connection& db, int idOrdine) {
    return db.query("SELECT o.codice_soggetto, o.modalita_pagamento, o.termini_pagamento,"
                    "       m.descrizione_modalita_pagamento,"
                    "       f.codice_termine_pagamento AS termini_pagamento_fornitore,"
                    "       f.codice_modalita_pagamento AS modalita_pagamento_fornitore"
                    "  FROM ordini_fornitori o"
                    "  LEFT JOIN clienti_fornitori f USING (codice_soggetto)"
                    "  LEFT JOIN modalita_pagamenti m ON m.codice_modalita_pagamento = o.modalita_pagamento"
                    " WHERE o.id_ordine_fornitore = :id_ordine_fornitore",
                    {{"id_ordine_fornitore", idOrdine}});
}

// A line needs review when the supplier is not the principal one, when it has no discounted price,
// or when the two discounted prices differ. A different split between price and discount passes if
// both come to 90. A NULL order price is not counted as a difference.
bool daRivedere(const RowSet& righe, int riga) {
    if (!righe.at(riga, "principale").asBoolean()) return true;
    const Campo fornitore = righe.at(riga, "prezzo_fornitore_scontato");
    const Campo ordine = righe.at(riga, "prezzo_ordine_scontato");
    if (fornitore.isNull()) return true;
    return !ordine.isNull() && ordine.asDecimal() != fornitore.asDecimal();
}

// Gives ascending indexes into righe, not copies of rows, so they are valid only with this same
// row set. Conferma() expects its righeMostrate in that form.
std::vector<int> righeDaRivedere(const RowSet& righe) {
    std::vector<int> r;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (daRivedere(righe, i)) r.push_back(i);
    return r;
}

bool pagamentoAllineato(const RowSet& termini) {
    // No row means no such order was found, so there is nothing to compare.
    if (termini.isEmpty()) return true;
    return termini.at(0, "termini_pagamento").asString() == termini.at(0, "termini_pagamento_fornitore").asString() &&
           termini.at(0, "modalita_pagamento").asString() == termini.at(0, "modalita_pagamento_fornitore").asString();
}

bool nienteDaRivedere(Modo modo, const RowSet& righe, const RowSet& termini) {
    if (!righeDaRivedere(righe).empty()) return false;
    // For a note the terms are not read, so termini may be empty.
    return modo == Modo::DDT || pagamentoAllineato(termini);
}

// Makes the supplier the principal one for the article in two steps: its own row is created or
// flagged, then the rows of the other suppliers are cleared. A new row also gets a first price
// break with Prezzo and Sconto; for an existing row those two are not used. No brand is named, so
// all brand rows of a supplier change together.
void ImpostaFornitorePrincipale(Connection& db, const QString& CodiceSoggetto, const QString& CodiceArticolo,
                                const Decimal& Prezzo, const Decimal& Sconto) {
    const Params chiave{{"codice_soggetto", CodiceSoggetto}, {"codice_articolo", CodiceArticolo}};
    if (!esisteArticoloFornitore(db, CodiceSoggetto, CodiceArticolo)) {
        inserisciArticoloFornitore(db, CodiceSoggetto, CodiceArticolo);
        inserisciPrimoScaglione(db, CodiceSoggetto, CodiceArticolo, Prezzo, Sconto);
    } else {
        db.exec("UPDATE articoli_x_fornitore"
                " SET principale = true"
                " WHERE codice_soggetto = :codice_soggetto"
                "   AND codice_articolo = :codice_articolo",
                chiave);
    }
    db.exec("UPDATE articoli_x_fornitore"
            " SET principale = false"
            " WHERE codice_soggetto <> :codice_soggetto"
            "   AND codice_articolo = :codice_articolo",
            chiave);
}

// Writes price and discount into one price break, creating the list if there is none. The break is
// the one in Scaglione if the list has it, else the highest strictly below Quantita, else the
// lowest: with breaks 1, 10 and 50, a quantity of 30 gives 10 and a quantity of 10 gives 1.
void AggiornaPrezzoFornitore(Connection& db, const QString& CodiceSoggetto, const QString& CodiceArticolo,
                             const Decimal& Prezzo, const Decimal& Sconto, const Decimal& Quantita,
                             const std::optional<Decimal>& Scaglione) {
    // Ascending order is needed: the loop keeps the last break that passes, and row 0 serves as
    // the lowest.
    const RowSet scaglioni = db.query("SELECT codice_articolo, codice_soggetto, quantita_da"
                                      " FROM listini_x_articoli_fornitore"
                                      " WHERE codice_soggetto = :codice_soggetto"
                                      "   AND codice_articolo = :codice_articolo"
                                      " ORDER BY quantita_da",
                                      {{"codice_soggetto", CodiceSoggetto}, {"codice_articolo", CodiceArticolo}});
    if (scaglioni.isEmpty()) {
        // The article row is checked separately, since it can exist without any price break.
        if (!esisteArticoloFornitore(db, CodiceSoggetto, CodiceArticolo))
            inserisciArticoloFornitore(db, CodiceSoggetto, CodiceArticolo);
        inserisciPrimoScaglione(db, CodiceSoggetto, CodiceArticolo, Prezzo, Sconto);
        return;
    }
    // The break the review compared: the one named, else the highest strictly
    // below the quantity, as the review's list picks it.
    Decimal quantitaDa = scaglioni.at(0, "quantita_da").asDecimal();
    for (int i = 0; i < scaglioni.rowCount(); ++i) {
        const Decimal q = scaglioni.at(i, "quantita_da").asDecimal();
        // An exact match ends the search, so a higher break cannot replace it: with Scaglione 10
        // and Quantita 100 the result is 10 even if a break of 50 follows.
        if (Scaglione && q == *Scaglione) {
            quantitaDa = q;
            break;
        }
        if (q < Quantita) quantitaDa = q;
    }
    // Matches supplier, article and break but not the brand, so brands that share the break get
    // the same price.
    db.exec("UPDATE listini_x_articoli_fornitore"
            " SET prezzo_fornitore = :prezzo_fornitore,"
            "   sconto_fornitore = :sconto_fornitore"
            " WHERE codice_soggetto = :codice_soggetto"
            "   AND codice_articolo = :codice_articolo"
            "   AND quantita_da = :quantita_da",
            {{"prezzo_fornitore", QVariant::fromValue(Prezzo)},
             {"sconto_fornitore", QVariant::fromValue(Sconto)},
             {"codice_soggetto", CodiceSoggetto},
             {"codice_articolo", CodiceArticolo},
             {"quantita_da", QVariant::fromValue(quantitaDa)}});
}

// Changes the supplier's record, not the order. The code is written as given, so Conferma() tests
// for an empty one before calling.
void AggiornaModalitaPagamento(Connection& db, const QString& CodiceSoggetto, const QString& Codice) {
    db.exec("UPDATE clienti_fornitori"
            " SET codice_modalita_pagamento = :codice_modalita_pagamento"
            " WHERE codice_soggetto = :codice_soggetto",
            {{"codice_modalita_pagamento", Codice}, {"codice_soggetto", CodiceSoggetto}});
}

void AggiornaTerminiPagamento(Connection& db, const QString& CodiceSoggetto, const QString& Codice) {
    db.exec("UPDATE clienti_fornitori"
            " SET codice_termine_pagamento = :codice_termine_pagamento"
            " WHERE codice_soggetto = :codice_soggetto",
            {{"codice_termine_pagamento", Codice}, {"codice_soggetto", CodiceSoggetto}});
}

// Copies the supplier's article codes from the document's lines to its existing article rows;
// articles without a row are not added. coalesce() makes NULL and an empty code equal, so rows
// that already agree are not rewritten.
void AggiornaCodiciArticoloFornitore(Connection& db, Modo modo, int id) {
    if (modo == Modo::Ordine)
        db.exec("UPDATE articoli_x_fornitore"
                " SET codice_articolo_fornitore = dr.codice_articolo_fornitore"
                " FROM ordini_fornitori d"
                "   JOIN ordini_fornitori_righe dr USING (id_ordine_fornitore)"
                " WHERE articoli_x_fornitore.codice_articolo = dr.codice_articolo"
                "   AND articoli_x_fornitore.codice_soggetto = d.codice_soggetto"
                "   AND coalesce(articoli_x_fornitore.codice_articolo_fornitore,'')"
                "       <> coalesce(dr.codice_articolo_fornitore,'')"
                "   AND d.id_ordine_fornitore = :id",
                {{"id", id}});
    else
        db.exec("UPDATE articoli_x_fornitore"
                " SET codice_articolo_fornitore = dr.codice_articolo_fornitore"
                " FROM ddt_ingresso d"
                "   JOIN ddt_ingresso_righe dr USING (id_ddt_ingresso)"
                " WHERE articoli_x_fornitore.codice_articolo = dr.codice_articolo"
                "   AND articoli_x_fornitore.codice_soggetto = d.codice_soggetto"
                "   AND coalesce(articoli_x_fornitore.codice_articolo_fornitore,'')"
                "       <> coalesce(dr.codice_articolo_fornitore,'')"
                "   AND d.id_ddt_ingresso = :id",
                {{"id", id}});
}

// Applies the confirmed changes together. righeMostrate holds indexes into righe, and the loop
// handles those lines alone. flag_imposta_principale and flag_aggiorna_prezzo come as true from
// both queries and decide line by line, while scelta decides the payment and code updates.
void Conferma(Connection& db, Modo modo, int id, const RowSet& righe, const std::vector<int>& righeMostrate,
              const RowSet& termini, const SceltaConferma& scelta) {
    UnitOfWork uow(db);
    for (int r : righeMostrate) {
        const QString soggetto = righe.at(r, "codice_soggetto").asString();
        const QString articolo = righe.at(r, "codice_articolo").asString();
        const Decimal prezzo = decimaleOZero(righe, r, "prezzo_ordine");
        const Decimal sconto = decimaleOZero(righe, r, "sconto_ordine");
        // Comes before the price step because it may create the article row and the first break,
        // which that step then finds.
        if (!righe.at(r, "principale").asBoolean() && righe.at(r, "flag_imposta_principale").asBoolean())
            ImpostaFornitorePrincipale(db, soggetto, articolo, prezzo, sconto);
        // Discounted prices decide, but the order's own price and discount are what is written. A
        // missing supplier price counts as 0, so a discounted order price of 5 triggers the
        // update.
        if (righe.at(r, "flag_aggiorna_prezzo").asBoolean() &&
            decimaleOZero(righe, r, "prezzo_fornitore_scontato") != decimaleOZero(righe, r, "prezzo_ordine_scontato"))
            AggiornaPrezzoFornitore(db, soggetto, articolo, prezzo, sconto, decimaleOZero(righe, r, "quantita"),
                                    scaglioneConfrontato(righe, r));
    }
    // Payment terms are handled for orders only. An empty code is skipped, so it does not wipe the
    // supplier's.
    if (modo == Modo::Ordine && !termini.isEmpty()) {
        const QString soggetto = termini.at(0, "codice_soggetto").asString();
        const QString modalita = termini.at(0, "modalita_pagamento").asString();
        const QString termine = termini.at(0, "termini_pagamento").asString();
        if (scelta.aggiornaModalita && !modalita.isEmpty()) AggiornaModalitaPagamento(db, soggetto, modalita);
        if (scelta.aggiornaTermini && !termine.isEmpty()) AggiornaTerminiPagamento(db, soggetto, termine);
    }
    // Runs after the loop, so article rows created there receive their code too.
    if (scelta.aggiornaCodici) AggiornaCodiciArticoloFornitore(db, modo, id);
    // The last step: an exception anywhere above leaves the whole confirmation uncommitted.
    uow.commit();
}

// ---- application to an order -----------------------------------------------------

Decimal quantitaMinima(const Decimal& quantita, const std::optional<Decimal>& lottoMinimo,
                       const std::optional<Decimal>& quantitaConfezione) {
    // Raises the quantity to the minimum lot, then to whole packs. With 7 ordered, a minimum of 10
    // and packs of 4, it goes 7, 10, 12; the other way round it would end at 10, which is not a
    // whole number of packs. A missing limit, or one of 1 or less, imposes nothing.
    Decimal q = quantita;
    if (lottoMinimo && *lottoMinimo > Decimal(1) && q < *lottoMinimo) q = *lottoMinimo;
    if (quantitaConfezione && *quantitaConfezione > Decimal(1)) {
        // 10 / 4 is cut to 2, and 2 * 4 = 8 differs from 10, so one pack is added; 12 / 4 gives 3
        // and 12 stays. The test above also keeps a pack size of 0 out of the division.
        const Decimal confezioni = q.divide(*quantitaConfezione, 0, Decimal::Rounding::TowardZero);
        if (confezioni * *quantitaConfezione != q) q = (confezioni + Decimal(1)) * *quantitaConfezione;
    }
    return q;
}

// Returns the two limits quantitaMinima() takes, leaving out lines in state 2. An article on two
// lines, or with two brand rows, appears more than once.
RowSet quantitaMinimeOrdine(Connection& db, int idOrdine, const QString& CodiceSoggetto) {
    return db.query("SELECT codice_articolo, lotto_minimo, quantita_x_confezione"
                    " FROM ordini_fornitori_righe"
                    "   JOIN articoli_x_fornitore USING (codice_articolo)"
                    " WHERE id_ordine_fornitore = :id_ordine_fornitore"
                    "   AND codice_soggetto = :codice_soggetto"
                    "   AND stato_riga <> 2",
                    {{"id_ordine_fornitore", idOrdine}, {"codice_soggetto", CodiceSoggetto}});
}

// Adds up the lines of an article, so lines of 3 and 4 give 7, with the same state filter as
// quantitaMinimeOrdine().
RowSet quantitaPerArticolo(Connection& db, int idOrdine) {
    return db.query("SELECT codice_articolo, SUM(quantita) AS quantita"
                    " FROM ordini_fornitori_righe"
                    " WHERE id_ordine_fornitore = :id_ordine_fornitore"
                    "   AND stato_riga <> 2"
                    " GROUP BY codice_articolo",
                    {{"id_ordine_fornitore", idOrdine}});
}

// Under DESC true sorts before false, so a principal row precedes the non-principal ones of its
// article, and codice_marca settles ties. Articles the supplier does not have give no row.
RowSet articoliDelFornitore(Connection& db, const QString& CodiceSoggetto, const QStringList& articoli) {
    return db.query("SELECT codice_articolo, codice_marca, codice_articolo_fornitore, descrizione_articolo_fornitore"
                    " FROM articoli_x_fornitore"
                    " WHERE codice_soggetto = :codice_soggetto"
                    "   AND codice_articolo = ANY(:articoli)"
                    " ORDER BY codice_articolo, principale DESC, codice_marca",
                    {{"codice_soggetto", CodiceSoggetto}, {"articoli", articoli}});
}

}  // namespace condizioni_fornitura
