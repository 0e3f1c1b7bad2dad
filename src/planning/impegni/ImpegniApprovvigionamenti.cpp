/*
 * Plain functions that turn the frame's article, revision and term into a netting query, and a
 * netting row into a style or a window to open. A revision of -1 passes unchanged from
 * articoloImpostato to testoRevisione and the query, which both take it as no filter.
 */
#include "planning/impegni/ImpegniApprovvigionamenti.h"
#include "db/Connection.h"
#include "db/Decimal.h"

namespace impegniApprovvigionamenti {

Articolo articoloImpostato(const Articolo& prima, const QString& codice, const QString& revisione) {
    // The revision restarts at -1 instead of being taken from `prima`, so an empty code with an
    // empty revision widens the kept article to all its revisions. " 3 " gives 3; "x" and "-2"
    // leave -1.
    Articolo a{codice.isEmpty() ? prima.codice : codice, -1};
    bool numero = false;
    const int r = revisione.trimmed().toInt(&numero);
    if (numero && r >= 0) a.revisione = r;
    return a;
}

QString testoRevisione(const Articolo& articolo) {
    return articolo.revisione < 0 ? QString() : QString::number(articolo.revisione);
}

RowSet leggiImpegni(Connection& db, const Articolo& articolo, const QDateTime& termine) {
    // A tag outside the CASE gets a null "index", and NULLS LAST puts it after the ranked rows of
    // its date.
    return db.query(
        "SELECT s.*, CASE s.causale WHEN 'DM' THEN 0 WHEN 'AC' THEN 1 WHEN 'AO' THEN 2 WHEN 'IC' THEN 4"
        "  WHEN 'IO' THEN 5 END AS \"index\""
        " FROM aggiungisaldo(CAST(current_date AS timestamp), CAST(:termine AS timestamp)) s"
        " WHERE s.codice_articolo = :articolo"
        "   AND (CAST(:revisione AS integer) < 0 OR s.revisione_articolo = :revisione)"
        " ORDER BY s.data, \"index\" NULLS LAST, s.codice_articolo, s.revisione_articolo",
        {{"termine", termine.isValid() ? QVariant(termine) : QVariant()},
         {"articolo", articolo.codice},
         {"revisione", articolo.revisione}});
}

QString descrizioneArticolo(Connection& db, const QString& codice) {
    return db.scalar<QString>("SELECT descrizione_articolo FROM articoli WHERE codice_articolo = :a", {{"a", codice}});
}

QString stileRiga(const RowSet& righe, int riga) {
    return righe.at(riga, "saldo").asDecimal() < Decimal()
               ? QStringLiteral("cxStyleMovimentiMagazzinoNegativi")
               : QStringLiteral("cxStyleMovimentiMagazzinoPositivi");
}

std::optional<Documento> documento(const QString& causale, const QString& riferimento) {
    if (riferimento.isEmpty()) return std::nullopt;
    if (causale == "IC" || causale == "AC") return Documento{"TFormCommesse", riferimento};
    // Order ids are whole numbers: the windows look them up as such.
    bool numero = false;
    // "12A" fails the conversion and opens nothing, while job-order references above stay text.
    const int id = riferimento.toInt(&numero);
    if (!numero) return std::nullopt;
    if (causale == "IO") return Documento{"TFormOrdiniCliente", id};
    if (causale == "AO") return Documento{"TFormOrdiniFornitore", id};
    return std::nullopt;
}

}  // namespace impegniApprovvigionamenti
