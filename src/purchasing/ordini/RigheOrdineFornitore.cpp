/*
 * Fills and edits the lines of a supplier order in memory, on the RowSet held by
 * DatiOrdineFornitore; the SQL written here only reads. A line starts in nuovaRiga and gets its
 * number in postaRiga. Choosing an article sets code, quantity and revision, then passes through
 * ImpostaMarcaRiga for brand, supplier code, description and unit, and ends in impostaQuantita for
 * the price, each step reading what the one before left on the row. The remaining functions answer
 * the window's questions: which cells may be edited, whether a line may be deleted, what was
 * received and what the article costs.
 */
#include "purchasing/ordini/RigheOrdineFornitore.h"
#include "core/ListaLookup.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"

namespace righe_ordine_fornitore {

namespace {

// Null, invalid and blank text give a default Decimal, so an emptied quantity cell never reaches
// the conversion in Campo.
Decimal righeDec(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return Decimal();
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return Decimal();
    return Campo(v).asDecimal();
}

// Blank means only whitespace, but the value chosen is returned untrimmed; an empty string comes
// back when all are blank.
QString primoNonVuoto(std::initializer_list<QString> valori) {
    for (const QString& v : valori)
        if (!v.trimmed().isEmpty()) return v;
    return {};
}

}  // namespace

// Anything but 0, 1 or 2 falls back to 0, the article's own description: " 2 " is trimmed and read
// as 2, while "3", "abc" and an empty setting all give 0.
RegolaDescrizione leggiRegolaDescrizione(Connection& db) {
    RegolaDescrizione r;
    bool ok = false;
    const int tipo =
        KvaDBUtils::GetValoreConfigurazione(db, "Tipo Descrizione Articolo", "Impostazioni", "Ordini Fornitore")
            .trimmed()
            .toInt(&ok);
    r.tipo = ok && tipo >= 0 && tipo <= 2 ? tipo : 0;
    // Not trimmed, unlike the type, because spaces at either end of the separator are part of the
    // text put between the two descriptions.
    r.separatore =
        KvaDBUtils::GetValoreConfigurazione(db, "Stringa Descrizione Articolo", "Impostazioni", "Ordini Fornitore");
    return r;
}

// With "Vite", "Screw M4" and separator " - ", type 0 gives "Vite", type 1 "Screw M4" and type 2
// "Vite - Screw M4". Without a supplier description every type gives "Vite", so no separator is
// left dangling.
QString ComponiDescrizione(const RegolaDescrizione& regola, const QString& descrizioneArticolo,
                           const QString& descrizioneFornitore) {
    const bool fornitore = !descrizioneFornitore.isEmpty();
    switch (regola.tipo) {
    case 1: return fornitore ? descrizioneFornitore : descrizioneArticolo;
    case 2: return fornitore ? descrizioneArticolo + regola.separatore + descrizioneFornitore : descrizioneArticolo;
    default: return descrizioneArticolo;
    }
}

// Returns the index of the appended row. The line has no numero_riga yet: postaRiga gives it one.
int nuovaRiga(DatiOrdineFornitore& d, const QDateTime& adesso) {
    const QVariant consegna = d.testata.isEmpty() ? QVariant() : d.testata.value(0, "data_consegna_prevista");
    // Checked before appendRow, so a refused line leaves no half-filled row behind. An order with
    // no header row is refused the same way as one with no delivery date.
    if (consegna.isNull()) throw EKvaValidation(MessaggioDataConsegna);
    const int r = d.righe.appendRow();
    d.righe.setValue(r, "id_ordine_fornitore", d.id());
    d.righe.setValue(r, "data_consegna_prevista", QDateTime(Campo(consegna).asDate(), QTime(0, 0)));
    d.righe.setValue(r, "data_inserimento", adesso);
    // In this state the line can still be deleted and its article and quantity edited, see
    // rigaEliminabile and colonnaModificabile.
    d.righe.setValue(r, "stato_riga", int(ordini_fornitore::DaStampare));
    return r;
}

// Fills only what is still null, so posting the same line again changes nothing and draws no
// second number.
void postaRiga(DatiOrdineFornitore& d, int riga) {
    RowSet& r = d.righe;
    // The counter is raised before use: with UltimoNumeroRiga at 7 the line becomes 8 and the
    // counter stays at 8.
    if (r.value(riga, "numero_riga").isNull()) r.setValue(riga, "numero_riga", ++d.UltimoNumeroRiga);
    // Must follow the numbering, since a line without a reference refers to itself. A reference
    // already set is kept, because datiEvasione gathers receipts through it.
    if (r.value(riga, "rif_riga").isNull()) r.setValue(riga, "rif_riga", r.value(riga, "numero_riga"));
    if (r.value(riga, "sconto1").isNull()) r.setValue(riga, "sconto1", QVariant::fromValue(Decimal()));
}

// Highest revision first; ImpostaArticoloRiga relies on this order and takes the first entry. The
// list is empty for an article without rows in distinta_base.
QVariantList revisioniArticolo(Connection& db, const QString& codiceArticolo) {
    const RowSet r = db.query("SELECT id_distinta, revisione_articolo FROM distinta_base"
                              " WHERE codice_articolo = :codice_articolo ORDER BY revisione_articolo DESC",
                              {{"codice_articolo", codiceArticolo}});
    QVariantList v;
    for (int i = 0; i < r.rowCount(); ++i) v << r.value(i, "revisione_articolo");
    return v;
}

// Returns a null pointer when there is no article, so the caller has to test it. A brand appears
// once for each supplier row it has, so the same codice_marca can be listed several times.
std::shared_ptr<ListaLookup> listaMarche(Connection& db, const QString& codiceFornitore,
                                         const QString& codiceArticolo, bool tutteLeMarche) {
// A macro rather than a function, so that the optional condition joins the adjacent string
// literals at compile time, between the WHERE clause and the ORDER BY.
#define RIGHE_MARCHE_SQL(condizione)                                                                          \
    "SELECT m.codice_marca, m.nome_marca, ma.codice_articolo, ma.codice_costruttore, af.codice_soggetto,"       \
    " af.codice_articolo_fornitore, af.prezzo_pattuito, af.descrizione_articolo_fornitore,"                    \
    " a.descrizione_articolo, a.codice_unita_misura, af.codice_um_moltiplicatore,"                             \
    " af.codice_unita_misura_acquisto"                                                                         \
    " FROM marche_articoli m JOIN marche_x_articolo ma ON ma.codice_marca = m.codice_marca"                    \
    " JOIN articoli a ON a.codice_articolo = ma.codice_articolo"                                               \
    " LEFT JOIN articoli_x_fornitore af ON af.codice_articolo = ma.codice_articolo"                            \
    "   AND af.codice_marca = ma.codice_marca"                                                                 \
    " WHERE ma.codice_articolo = :articolo" condizione                                                          \
    " ORDER BY af.principale DESC NULLS LAST, m.codice_marca, ma.codice_articolo, af.codice_soggetto"
    if (codiceArticolo.isEmpty()) return nullptr;
    // Without the supplier condition the LEFT JOIN also keeps brands no supplier is linked to,
    // with the supplier columns null.
    if (codiceFornitore.isEmpty() || tutteLeMarche)
        return ListaLookup::crea(db, RIGHE_MARCHE_SQL(""), "codice_marca", "nome_marca",
                                 {{"articolo", codiceArticolo}});
    // The condition tests a column of the left-joined table in the WHERE, so brands without a row
    // for this supplier drop out.
    return ListaLookup::crea(db, RIGHE_MARCHE_SQL(" AND af.codice_soggetto = :fornitore"), "codice_marca",
                             "nome_marca", {{"articolo", codiceArticolo}, {"fornitore", codiceFornitore}});
#undef RIGHE_MARCHE_SQL
}

// The order matters: pricing reads the article code back from the row, and the quantity it is
// given may be the 1 the other overload has just put there.
void ImpostaArticoloRiga(Connection& db, DatiOrdineFornitore& d, int riga, const QString& codiceArticolo,
                         const RegolaDescrizione& regola) {
    ImpostaArticoloRiga(db, d.righe, d.codiceFornitore(), riga, codiceArticolo, regola);
    // The line's quantity is priced as a typed one would be, so a chosen
    // article never waits for its quantity to be typed again to show a price.
    impostaQuantita(db, d, riga, d.righe.value(riga, "quantita"));
}

// Works on any RowSet with these columns and leaves price and discount alone; the overload on the
// order adds the pricing.
void ImpostaArticoloRiga(Connection& db, RowSet& r, const QString& codiceFornitore, int riga,
                         const QString& codiceArticolo, const RegolaDescrizione& regola) {
    r.setValue(riga, "codice_articolo", codiceArticolo);
    // Only a null quantity becomes 1; one already entered, even zero, survives a change of
    // article.
    if (r.value(riga, "quantita").isNull())
        r.setValue(riga, "quantita", QVariant::fromValue(Decimal(1)));
    const QVariantList revisioni = revisioniArticolo(db, codiceArticolo);
    // Set to null when the article has no revisions, so the previous article's revision does not
    // stay on the line.
    r.setValue(riga, "revisione_articolo", revisioni.isEmpty() ? QVariant() : revisioni.first());
    ImpostaMarcaRiga(db, r, codiceFornitore, riga, codiceArticolo, MarcaNonDefinita, regola);
}

// Changing the brand does not price the line again: the price and discount already there are kept.
void ImpostaMarcaRiga(Connection& db, DatiOrdineFornitore& d, int riga, const QString& codiceArticolo,
                      const QString& codiceMarca, const RegolaDescrizione& regola) {
    ImpostaMarcaRiga(db, d.righe, d.codiceFornitore(), riga, codiceArticolo, codiceMarca, regola);
}

// Both paths, with and without a supplier row, write the same set of cells, null where nothing is
// known, so no value of the previous brand or article survives. A cell added to one path belongs
// in the other too.
void ImpostaMarcaRiga(Connection& db, RowSet& r, const QString& codiceFornitore, int riga,
                      const QString& codiceArticolo, const QString& codiceMarca, const RegolaDescrizione& regola) {
    r.setValue(riga, "codice_articolo", codiceArticolo);
    r.setValue(riga, "codice_marca", codiceMarca);
    // "ND" (an article just chosen) takes the supplier's principal row of the
    // article; a picked brand only the row of that brand, so the save never
    // writes another brand's part number or supplier code into its rows.
    const bool nd = codiceMarca == MarcaNonDefinita;
    // When "qualsiasi" is true the brand condition always holds. NULLS LAST is needed because
    // PostgreSQL puts nulls first in descending order, ahead of the principal row; the brand code
    // then settles ties, so the same row is picked each time.
    const RowSet f = db.query(
        "SELECT af.codice_marca, m.nome_marca, af.codice_articolo_fornitore, af.descrizione_articolo_fornitore,"
        "       af.codice_unita_misura_acquisto, af.codice_um_moltiplicatore,"
        "       (SELECT x.codice_costruttore FROM marche_x_articolo x WHERE x.codice_marca = af.codice_marca"
        "          AND x.codice_articolo = af.codice_articolo LIMIT 1) AS codice_costruttore"
        "  FROM articoli_x_fornitore af LEFT JOIN marche_articoli m ON m.codice_marca = af.codice_marca"
        " WHERE af.codice_articolo = :articolo AND af.codice_soggetto = :fornitore"
        "   AND (:qualsiasi OR af.codice_marca = :marca)"
        " ORDER BY af.principale DESC NULLS LAST, af.codice_marca LIMIT 1",
        {{"articolo", codiceArticolo}, {"fornitore", codiceFornitore}, {"qualsiasi", nd}, {"marca", codiceMarca}});
    const RowSet a = db.query("SELECT descrizione_articolo, codice_unita_misura FROM articoli"
                              " WHERE codice_articolo = :articolo",
                              {{"articolo", codiceArticolo}});
    // An article code not found in articoli gives empty texts here instead of a read of a row that
    // does not exist.
    const QString descrizioneArticolo = a.isEmpty() ? QString() : a.at(0, "descrizione_articolo").asString();
    const QString unitaArticolo = a.isEmpty() ? QString() : a.at(0, "codice_unita_misura").asString();
    // The supplier has no row for this article and brand: the line takes the article's own
    // description and unit, and its supplier code and description are cleared.
    if (f.isEmpty()) {
        QString nome, costruttore;
        // Name and manufacturer's code are looked up only for a picked brand; for MarcaNonDefinita
        // both cells end up null.
        if (!nd) {
            const RowSet m = db.query(
                "SELECT m.nome_marca, (SELECT x.codice_costruttore FROM marche_x_articolo x"
                "  WHERE x.codice_marca = m.codice_marca AND x.codice_articolo = :articolo LIMIT 1)"
                "  AS codice_costruttore FROM marche_articoli m WHERE m.codice_marca = :marca",
                {{"articolo", codiceArticolo}, {"marca", codiceMarca}});
            nome = m.isEmpty() ? QString() : m.at(0, "nome_marca").asString();
            costruttore = m.isEmpty() ? QString() : m.at(0, "codice_costruttore").asString();
        }
        r.setValue(riga, "nome_marca", nome.isEmpty() ? QVariant() : QVariant(nome));
        r.setValue(riga, "codice_costruttore", costruttore.isEmpty() ? QVariant() : QVariant(costruttore));
        r.setValue(riga, "codice_articolo_fornitore", QVariant());
        r.setValue(riga, "descrizione_articolo_fornitore", QVariant());
        r.setValue(riga, "descrizione_aggiuntiva", descrizioneArticolo);
        r.setValue(riga, "codice_unita_misura", unitaArticolo.isEmpty() ? QVariant() : QVariant(unitaArticolo));
        return;
    }
    r.setValue(riga, "nome_marca", f.value(0, "nome_marca"));
    r.setValue(riga, "codice_costruttore", f.value(0, "codice_costruttore"));
    r.setValue(riga, "codice_articolo_fornitore", f.value(0, "codice_articolo_fornitore"));
    r.setValue(riga, "descrizione_articolo_fornitore", f.value(0, "descrizione_articolo_fornitore"));
    const QString descrizioneFornitore = f.at(0, "descrizione_articolo_fornitore").asString();
    r.setValue(riga, "descrizione_aggiuntiva",
               descrizioneFornitore.isEmpty() ? descrizioneArticolo
                                              : ComponiDescrizione(regola, descrizioneArticolo, descrizioneFornitore));
    // The purchase unit wins, then the multiplier's unit, then the article's: blank, "KG" and "PZ"
    // give "KG".
    const QString unita = primoNonVuoto({f.at(0, "codice_unita_misura_acquisto").asString(),
                                         f.at(0, "codice_um_moltiplicatore").asString(), unitaArticolo});
    r.setValue(riga, "codice_unita_misura", unita.isEmpty() ? QVariant() : QVariant(unita));
}

// The price is looked up for the supplier, article and quantity together, so the article code must
// already be on the row.
void impostaQuantita(Connection& db, DatiOrdineFornitore& d, int riga, const QVariant& quantita) {
    RowSet& r = d.righe;
    Decimal prezzo, sconto;
    KvaDBUtils::GetPrezzoFornitore(db, d.codiceFornitore(), r.at(riga, "codice_articolo").asString(), prezzo,
                                   righeDec(quantita), sconto);
    // When no positive price comes back, the line's price and discount stay as they were,
    // including ones typed by hand.
    if (prezzo.sign() > 0) {
        r.setValue(riga, "prezzo_unitario", QVariant::fromValue(prezzo));
        r.setValue(riga, "sconto1", QVariant::fromValue(RoundTo4Decimals(sconto)));
    }
    // Stored as given, even null or blank; only the price lookup uses the converted value.
    r.setValue(riga, "quantita", quantita);
}

// The state narrows what is editable: "quantita" is open in state 0 or 9 and closed in 1 and 2,
// while "prezzo_unitario" is still open in 1 and closed only in 2. Fields not named here, such as
// "sconto1", stay open in every state.
bool colonnaModificabile(const QString& campo, const QVariant& stato) {
    static const QStringList sempreFisse = {"numero_riga", "revisione_articolo", "codice_articolo_fornitore",
                                            "codice_unita_misura", "sub_totale", "stato", "nome_marca"};
    if (sempreFisse.contains(campo)) return false;
    // A line without a state counts as still to be printed, as in rigaEliminabile.
    const int s = stato.isNull() ? ordini_fornitore::DaStampare : Campo(stato).asInteger();
    if (s == ordini_fornitore::Evasa || s == ordini_fornitore::Annullata) {
        if (campo == "codice_articolo" || campo == "descrizione_aggiuntiva" || campo == "quantita") return false;
        if (s == ordini_fornitore::Annullata && (campo == "prezzo_unitario" || campo == "data_consegna_prevista"))
            return false;
    }
    return true;
}

// Finds the receipts of every order line sharing the reference, not just of one line number. A
// receipt row gives one result for each matching lot. Without a lot quantity, the earliest
// negative movement of that receipt and article in the named warehouse is used with its sign
// turned, so -5 shows as 5; with neither, the quantity is null.
RowSet datiEvasione(Connection& db, const QVariant& idOrdine, const QVariant& rifRiga) {
    return db.query(
        "SELECT d.id_ddt_ingresso, d.codice_bolla, d.data_bolla, l.id_lotto_materiale, l.codice_lotto_fornitore,"
        "       a.codice_unita_misura,"
        "       coalesce(l.quantita_lotto, -(SELECT m.quantita_movimento FROM movimenti_magazzino m"
        "          WHERE m.id_ddt_ingresso = r.id_ddt_ingresso AND m.codice_articolo = r.codice_articolo"
        "            AND m.codice_magazzino = 'AI00' AND m.quantita_movimento < 0"
        "          ORDER BY m.data_e_ora LIMIT 1)) AS quantita"
        "  FROM ddt_ingresso_righe r JOIN ddt_ingresso d ON d.id_ddt_ingresso = r.id_ddt_ingresso"
        "  JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN lotti_materiale l ON l.id_ddt_ingresso = r.id_ddt_ingresso"
        "       AND l.codice_articolo = r.codice_articolo"
        " WHERE r.id_ordine_fornitore = :id"
        "   AND r.ordine_fornitore_numero_riga IN (SELECT o.numero_riga FROM ordini_fornitori_righe o"
        "       WHERE o.id_ordine_fornitore = :id AND o.rif_riga = :rif)"
        " ORDER BY d.data_bolla",
        {{"id", idOrdine}, {"rif", rifRiga}});
}

// Lists all suppliers' prices, not only the order's, with each supplier's quantity steps in
// ascending order. The LEFT JOIN keeps a price whose supplier is not in clienti_fornitori, with a
// null name.
RowSet costiArticolo(Connection& db, const QString& codiceArticolo) {
    return db.query("SELECT l.codice_soggetto, c.nome_soggetto, l.quantita_da, l.prezzo_fornitore,"
                    "       l.sconto_fornitore"
                    "  FROM listini_x_articoli_fornitore l"
                    "  LEFT JOIN clienti_fornitori c ON c.codice_soggetto = l.codice_soggetto"
                    " WHERE l.codice_articolo = :articolo ORDER BY l.codice_soggetto, l.quantita_da",
                    {{"articolo", codiceArticolo}});
}

// Only a line in state 9, or with none yet, may go; states 0, 1 and 2 all refuse.
bool rigaEliminabile(const RowSet& righe, int r) {
    const QVariant stato = righe.value(r, "stato_riga");
    return stato.isNull() || Campo(stato).asInteger() == ordini_fornitore::DaStampare;
}

}  // namespace righe_ordine_fornitore
