/*
 * Loads an article's purchasing data into cached row sets, fills in and checks the rows the user
 * edits, and builds the parts that write them in the article's save. The leggi functions each run
 * one query, and the brand, supplier and price break sets they return are later written through
 * three UpdateSql statement sets. Edits stay in the RowSet until a part's scrivi aligns the rows
 * with the saved article code and applies them on the unit of work's connection. Brands must be
 * written first, then suppliers, then breaks, because a break is found by the key its supplier row
 * already has. The parts share the caller's row sets by pointer, so those must outlive them.
 */
#include "masterdata/articoli/AcquistiArticolo.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include "db/Valori.h"

namespace acquistiArticolo {

namespace {

// Text made only of spaces counts as empty too, so a brand cell holding blanks is treated like one
// never filled.
bool acquistiVuoto(const QVariant& v) { return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty(); }

// Added and edited rows both count. Rows as they were read do not, so the defaults and checks
// below leave stored data alone unless the user touched it.
bool acquistiDaScrivere(const RowSet& righe, int riga) { return righe.stato(riga) != RowSet::Stato::Invariata; }

// A value set only when it differs, so rows already right stay unchanged.
void acquistiImposta(RowSet& righe, int riga, const QString& colonna, const QVariant& valore) {
    // The null test stands beside the comparison so that a change between NULL and a real value is
    // written whatever valori::uguali says of that pair.
    if (!valori::uguali(righe.value(riga, colonna), valore) || righe.value(riga, colonna).isNull() != valore.isNull())
        righe.setValue(riga, colonna, valore);
}

}  // namespace

QString testoFornitoreGiaAssociato(const QString& codiceArticolo, const QString& descrizioneArticolo) {
    return QStringLiteral("Fornitore già Associato all'Articolo ") + codiceArticolo + QStringLiteral(" - ") +
           descrizioneArticolo;
}

// ---- reading -------------------------------------------------------------------------------------

RowSet leggiMarche(Connection& db, const QString& codiceArticolo) {
    // These columns are the ones sqlMarche binds, both as current values and as the OLD_ values
    // that find the stored row, so a column dropped here would break the writes.
    return db.query("SELECT codice_articolo, codice_marca, codice_costruttore"
                    " FROM marche_x_articolo"
                    " WHERE codice_articolo = :codice_articolo"
                    " ORDER BY codice_marca",
                    {{"codice_articolo", codiceArticolo}});
}

// The columns taken from articoli and clienti_fornitori are there for the page only; sqlFornitori
// does not write them. The left join keeps a supplier row whose name is not found, and NULLS LAST
// is needed because PostgreSQL otherwise puts NULL first in a descending sort, ahead of the
// primary supplier.
RowSet leggiFornitori(Connection& db, const QString& codiceArticolo) {
    return db.query("SELECT f.codice_articolo, f.codice_soggetto, s.nome_soggetto, f.codice_marca,"
                    "   f.codice_articolo_fornitore, f.principale, f.descrizione_articolo_fornitore,"
                    "   f.bar_code_fornitore, f.lotto_minimo, f.lead_time, f.tolleranza_percent,"
                    "   f.quantita_x_confezione, f.codice_unita_misura_acquisto, f.fornitore_qualificato,"
                    "   upper(a.codice_unita_misura) AS codice_unita_misura, a.quantita_minima,"
                    "   a.codice_classe_acquisto, a.descrizione_articolo, f.sconto, f.prezzo_pattuito, f.obsoleto"
                    " FROM articoli_x_fornitore f"
                    "   JOIN articoli a ON a.codice_articolo = f.codice_articolo"
                    "   LEFT JOIN clienti_fornitori s ON s.codice_soggetto = f.codice_soggetto"
                    " WHERE f.codice_articolo = :codice_articolo"
                    " ORDER BY f.principale DESC NULLS LAST, f.codice_soggetto",
                    {{"codice_articolo", codiceArticolo}});
}

// A NULL supplier or brand gives an empty set, since SQL equality with NULL is not true; a
// supplier row still being filled in therefore has no breaks to show.
RowSet leggiPrezzi(Connection& db, const QString& codiceArticolo, const QVariant& codiceSoggetto,
                   const QVariant& codiceMarca) {
    return db.query("SELECT codice_articolo, codice_soggetto, codice_marca, quantita_da, prezzo_fornitore,"
                    "   sconto_fornitore, data_inserimento"
                    " FROM listini_x_articoli_fornitore"
                    " WHERE codice_articolo = :codice_articolo AND codice_soggetto = :codice_soggetto"
                    "   AND codice_marca = :codice_marca"
                    " ORDER BY quantita_da",
                    {{"codice_articolo", codiceArticolo},
                     {"codice_soggetto", codiceSoggetto},
                     {"codice_marca", codiceMarca}});
}

RowSet leggiElencoMarche(Connection& db) {
    return db.query("SELECT codice_marca, nome_marca FROM marche_articoli ORDER BY codice_marca");
}

// The bare column is the condition itself, so subjects whose flag is false or NULL are left out.
RowSet leggiElencoFornitori(Connection& db) {
    return db.query("SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori"
                    " WHERE fornitore ORDER BY codice_soggetto");
}

// A NULL among the two units simply matches nothing, and two equal units do not list the same row
// twice.
RowSet leggiUnitaAcquisto(Connection& db, const QVariant& unitaMisura, const QVariant& unitaMoltiplicatore) {
    return db.query("SELECT codice_unita_misura, nome_unita_misura FROM unita_misura"
                    " WHERE codice_unita_misura IN (:um_standard, :um_moltiplicatore)"
                    " ORDER BY codice_unita_misura",
                    {{"um_standard", unitaMisura}, {"um_moltiplicatore", unitaMoltiplicatore}});
}

// For 2024 this gives 2024-01-01 and 2025-01-01. With the end excluded, a receipt at any hour of
// 31 December still belongs to its year.
std::pair<QDate, QDate> periodoStorico(int anno) { return {QDate(anno, 1, 1), QDate(anno + 1, 1, 1)}; }

// Receipts are the article's movements with a negative quantity and an incoming document; the sign
// is turned, so -5 is shown as 5. DISTINCT merges movements equal in all the selected columns. The
// year is tested on the document's receipt date, not on the movement, and an article without cost
// rows still appears, with a NULL standard cost.
RowSet leggiStoricoAcquisti(Connection& db, const QString& codiceArticolo, int anno) {
    const auto [dal, al] = periodoStorico(anno);
    // Every cost row of the article (one per revision) lists the receipt again.
    return db.query("SELECT d.data_ricevimento, m.quantita, m.costo_ultimo_mp, c.costo_standard_mp,"
                    "   m.id_ddt_ingresso, d.codice_soggetto, s.nome_soggetto, m.riga_documento,"
                    "   m.codice_magazzino, d.codice_bolla"
                    " FROM (SELECT DISTINCT id_ddt_ingresso, riga_documento, codice_articolo,"
                    "         -quantita_movimento AS quantita, costo_ultimo_mp, codice_magazzino"
                    "       FROM movimenti_magazzino"
                    "       WHERE codice_articolo = :codice_articolo AND quantita_movimento < 0"
                    "         AND id_ddt_ingresso IS NOT NULL) m"
                    "   JOIN ddt_ingresso d ON d.id_ddt_ingresso = m.id_ddt_ingresso"
                    "   LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto"
                    "   LEFT JOIN costi_x_articolo c ON c.codice_articolo = m.codice_articolo"
                    " WHERE d.data_ricevimento >= :data1 AND d.data_ricevimento < :data2"
                    " ORDER BY d.data_ricevimento, m.id_ddt_ingresso, m.riga_documento",
                    {{"codice_articolo", codiceArticolo}, {"data1", dal}, {"data2", al}});
}

// The three periods overlap, as all end at the same localtimestamp, which PostgreSQL holds still
// for the whole transaction: the yearly figure covers the half year too, and the two-year one
// covers both.
RowSet leggiConsumi(Connection& db, const QString& codiceArticolo) {
    return db.query(
        "SELECT consumi_articolo(:codice_articolo, localtimestamp - interval '6 months', localtimestamp)"
        "     AS consumo_semestrale,"
        "   consumi_articolo(:codice_articolo, localtimestamp - interval '1 year', localtimestamp) AS consumo_annuale,"
        "   consumi_articolo(:codice_articolo, localtimestamp - interval '2 years', localtimestamp)"
        "     AS consumo_biennale",
        {{"codice_articolo", codiceArticolo}});
}

// PostgreSQL arrays start at 1, so month 1 picks GENNAIO, the first entry of Mesi, and the list
// must stay in calendar order. For February the period runs from 1 February 00:00 to one
// microsecond before 1 March, in leap years too. Months still to come are asked for as well, so
// there are always twelve rows.
RowSet leggiConsumoMensile(Connection& db, const QString& codiceArticolo) {
    // A month ends with the last instant of its last day, whatever its length.
    return db.query(
        "SELECT m.id_mese, (CAST(:mesi AS text[]))[m.id_mese] AS mese,"
        "   consumi_articolo(:codice_articolo, m.dal, m.dal + interval '1 month' - interval '1 microsecond')"
        "     AS consumo"
        " FROM (SELECT g AS id_mese,"
        "         make_timestamp(CAST(extract(year FROM localtimestamp) AS integer), g, 1, 0, 0, 0) AS dal"
        "       FROM generate_series(1, 12) AS g) m"
        " ORDER BY m.id_mese",
        {{"codice_articolo", codiceArticolo}, {"mesi", Mesi}});
}

// ---- rows ----------------------------------------------------------------------------------------

void nuovaRigaFornitore(RowSet& fornitori, int riga, const QString& codiceArticolo, const QVariant& unitaMisura) {
    fornitori.setValue(riga, "principale", false);
    // Shown on the row only: sqlFornitori has no such column, and a later reading takes it from
    // the article again.
    fornitori.setValue(riga, "codice_unita_misura", unitaMisura);
    fornitori.setValue(riga, "codice_articolo", codiceArticolo);
    fornitori.setValue(riga, "fornitore_qualificato", true);
    // preparaFornitori puts the same 1 back if the cell is emptied before the save.
    fornitori.setValue(riga, "quantita_x_confezione", QVariant::fromValue(Decimal(1)));
}

// Rows with no supplier yet are skipped, so a half-entered row is never taken for a match. A
// supplier may have several rows, one per brand; the first in the current order is returned.
int rigaDelFornitore(const RowSet& fornitori, const QVariant& codiceSoggetto) {
    for (int i = 0; i < fornitori.rowCount(); ++i)
        if (!fornitori.value(i, "codice_soggetto").isNull() &&
            valori::uguali(fornitori.value(i, "codice_soggetto"), codiceSoggetto))
            return i;
    return -1;
}

// The manufacturer's part number is left unset. If the brand is already stored by the time of the
// save, sqlMarche then keeps the number found there.
int aggiungiMarca(RowSet& marche, const QString& codiceArticolo, const QString& codiceMarca) {
    const int r = marche.appendRow();
    marche.setValue(r, "codice_articolo", codiceArticolo);
    marche.setValue(r, "codice_marca", codiceMarca);
    return r;
}

int sceltaFornitore(RowSet& fornitori, int riga, RowSet& marche, int rigaMarca, const QString& codiceArticolo,
                    const QVariant& codiceSoggetto, const QVariant& nomeSoggetto) {
    fornitori.setValue(riga, "codice_soggetto", codiceSoggetto);
    fornitori.setValue(riga, "nome_soggetto", nomeSoggetto);
    // Returns before the brand is touched: the row keeps the brand it had, and no "ND" row is
    // added for an article without brands.
    if (codiceSoggetto.isNull()) return -1;   // the cell emptied
    int aggiunta = -1;
    // With no brand rows the caller's rigaMarca cannot point at one, so the new row serves both as
    // the brand to copy below and as the value returned.
    if (marche.isEmpty()) rigaMarca = aggiunta = aggiungiMarca(marche, codiceArticolo, MarcaNonDefinita);
    // When no valid brand row is focused, the supplier row keeps its brand; if that is empty,
    // preparaFornitori turns it into "ND" at the save.
    if (rigaMarca >= 0 && rigaMarca < marche.rowCount())
        fornitori.setValue(riga, "codice_marca", marche.value(rigaMarca, "codice_marca"));
    return aggiunta;
}

// Only the key of the supplier article is copied. Quantity, price and discount stay empty for the
// user, and preparaPrezzi later decides which of them may remain so.
void nuovoPrezzo(RowSet& prezzi, int riga, const RowSet& fornitori, int rigaFornitore) {
    if (rigaFornitore < 0 || rigaFornitore >= fornitori.rowCount()) return;
    for (const char* colonna : {"codice_soggetto", "codice_articolo", "codice_marca"})
        prezzi.setValue(riga, colonna, fornitori.value(rigaFornitore, colonna));
}

// Goes through acquistiImposta, so breaks that already match stay unchanged and cause no write. If
// the supplier row went from brand "ND" to another, its breaks take the new brand and become
// pending. A row index out of range leaves the breaks as they are.
void allineaPrezzi(RowSet& prezzi, const RowSet& fornitori, int rigaFornitore) {
    if (rigaFornitore < 0 || rigaFornitore >= fornitori.rowCount()) return;
    for (int i = 0; i < prezzi.rowCount(); ++i)
        for (const char* colonna : {"codice_soggetto", "codice_articolo", "codice_marca"})
            acquistiImposta(prezzi, i, colonna, fornitori.value(rigaFornitore, colonna));
}

// ---- before writing ------------------------------------------------------------------------------

void verificaPrincipale(const RowSet& fornitori) {
    int principali = 0;
    for (int i = 0; i < fornitori.rowCount(); ++i)
        if (fornitori.at(i, "principale").asBoolean()) ++principali;
    // None or one passes, so an article may have no primary supplier at all; two or more stop the
    // save.
    if (principali > 1) throw EKvaValidation(ErroreFornitorePrincipale);
}

// Rows that already hold the code stay unchanged, so calling this before each write does not turn
// the whole set into updates.
void allineaCodiceArticolo(RowSet& righe, const QString& codiceArticolo) {
    for (int i = 0; i < righe.rowCount(); ++i) acquistiImposta(righe, i, "codice_articolo", codiceArticolo);
}

void preparaFornitori(RowSet& fornitori) {
    for (int i = 0; i < fornitori.rowCount(); ++i) {
        // A stored row the user did not touch keeps an empty package quantity rather than being
        // rewritten just to fill it.
        if (!acquistiDaScrivere(fornitori, i)) continue;
        if (fornitori.value(i, "quantita_x_confezione").isNull())
            fornitori.setValue(i, "quantita_x_confezione", QVariant::fromValue(Decimal(1)));
        // The brand is part of the key by which sqlFornitori and sqlPrezzi find their rows, so it
        // cannot be left blank.
        if (acquistiVuoto(fornitori.value(i, "codice_marca"))) fornitori.setValue(i, "codice_marca", MarcaNonDefinita);
    }
}

void preparaPrezzi(RowSet& prezzi) {
    for (int i = 0; i < prezzi.rowCount(); ++i) {
        if (!acquistiDaScrivere(prezzi, i)) continue;
        // The starting quantity is part of the break's key, so no default can stand in for it.
        // Only NULL is refused; 0 is a valid start.
        if (prezzi.value(i, "quantita_da").isNull()) throw EKvaValidation(ErroreQuantitaNulla);
        if (prezzi.value(i, "sconto_fornitore").isNull())
            prezzi.setValue(i, "sconto_fornitore", QVariant::fromValue(Decimal(0)));
        if (prezzi.value(i, "prezzo_fornitore").isNull())
            prezzi.setValue(i, "prezzo_fornitore", QVariant::fromValue(Decimal(0)));
        // Runs after the defaults, so an empty discount is compared as 0. Exactly 100 is accepted,
        // 100.01 is not.
        if (prezzi.at(i, "sconto_fornitore").asDecimal() > Decimal(100)) throw EKvaValidation(ErroreScontoOltreCento);
    }
}

// ---- statements ----------------------------------------------------------------------------------

// The article's rows are found by its current code: a renamed article's rows
// were carried onto it by the article's own update, written first. A brand
// the page adds may have been stored meanwhile by another station (a supplier
// order's save writes the brands of its lines): the page's part number is
// written over it, an empty one leaves the stored one.
const UpdateSql& sqlMarche() {
    // On a conflict, an empty or NULL part number becomes NULL through nullif, and coalesce keeps
    // the stored one; a typed one replaces it. Update and delete also compare the part number with
    // the one read, so they match nothing if it has changed since. IS NOT DISTINCT FROM lets a
    // NULL read match a NULL stored, which plain equality would not.
    static const UpdateSql sql{
        "INSERT INTO marche_x_articolo AS m (codice_articolo, codice_marca, codice_costruttore)"
        " VALUES (:codice_articolo, :codice_marca, :codice_costruttore)"
        " ON CONFLICT (codice_articolo, codice_marca)"
        " DO UPDATE SET codice_costruttore = coalesce(nullif(EXCLUDED.codice_costruttore, ''), m.codice_costruttore)",
        "UPDATE marche_x_articolo SET codice_articolo = :codice_articolo, codice_marca = :codice_marca,"
        "   codice_costruttore = :codice_costruttore"
        " WHERE codice_articolo = :codice_articolo AND codice_marca = :OLD_codice_marca"
        "   AND codice_costruttore IS NOT DISTINCT FROM :OLD_codice_costruttore",
        "DELETE FROM marche_x_articolo"
        " WHERE codice_articolo = :codice_articolo AND codice_marca = :OLD_codice_marca"
        "   AND codice_costruttore IS NOT DISTINCT FROM :OLD_codice_costruttore"};
    return sql;
}

const UpdateSql& sqlFornitori() {
    // A cell left empty is bound as an explicit NULL, which bypasses a column default, hence the
    // COALESCE in the insert. Update and delete look for the supplier and brand as read, so a row
    // whose supplier or brand was changed still finds its stored record.
    static const UpdateSql sql{
        "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca, codice_articolo_fornitore,"
        "   principale, descrizione_articolo_fornitore, bar_code_fornitore, lotto_minimo, lead_time,"
        "   tolleranza_percent, quantita_x_confezione, codice_unita_misura_acquisto, fornitore_qualificato,"
        "   sconto, prezzo_pattuito, obsoleto)"
        " VALUES (:codice_articolo, :codice_soggetto, :codice_marca, :codice_articolo_fornitore,"
        "   COALESCE(:principale, false), :descrizione_articolo_fornitore, :bar_code_fornitore, :lotto_minimo,"
        "   :lead_time, :tolleranza_percent, :quantita_x_confezione, :codice_unita_misura_acquisto,"
        "   COALESCE(:fornitore_qualificato, false), COALESCE(:sconto, 0), COALESCE(:prezzo_pattuito, 0),"
        "   COALESCE(:obsoleto, false))",
        "UPDATE articoli_x_fornitore SET codice_articolo = :codice_articolo, codice_soggetto = :codice_soggetto,"
        "   codice_marca = :codice_marca, codice_articolo_fornitore = :codice_articolo_fornitore,"
        "   principale = :principale, descrizione_articolo_fornitore = :descrizione_articolo_fornitore,"
        "   bar_code_fornitore = :bar_code_fornitore, lotto_minimo = :lotto_minimo, lead_time = :lead_time,"
        "   tolleranza_percent = :tolleranza_percent, quantita_x_confezione = :quantita_x_confezione,"
        "   codice_unita_misura_acquisto = :codice_unita_misura_acquisto,"
        "   fornitore_qualificato = :fornitore_qualificato, sconto = :sconto, prezzo_pattuito = :prezzo_pattuito,"
        "   obsoleto = :obsoleto"
        " WHERE codice_articolo = :codice_articolo AND codice_soggetto = :OLD_codice_soggetto"
        "   AND codice_marca = :OLD_codice_marca",
        "DELETE FROM articoli_x_fornitore"
        " WHERE codice_articolo = :codice_articolo AND codice_soggetto = :OLD_codice_soggetto"
        "   AND codice_marca = :OLD_codice_marca"};
    return sql;
}

// A break is found under its supplier row's current key (see the namespace's note).
const UpdateSql& sqlPrezzi() {
    // Only the quantity uses its old value: a break moved from 10 to 20 is found by 10 and set to
    // 20. The update does not set article, supplier or brand, because the stored break already
    // carries the supplier row's new key when this runs.
    static const UpdateSql sql{
        "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
        "   prezzo_fornitore, sconto_fornitore, data_inserimento)"
        " VALUES (:codice_articolo, :codice_soggetto, :codice_marca, :quantita_da, :prezzo_fornitore,"
        "   :sconto_fornitore, :data_inserimento)",
        "UPDATE listini_x_articoli_fornitore SET quantita_da = :quantita_da, prezzo_fornitore = :prezzo_fornitore,"
        "   sconto_fornitore = :sconto_fornitore, data_inserimento = :data_inserimento"
        " WHERE codice_articolo = :codice_articolo AND codice_soggetto = :codice_soggetto"
        "   AND codice_marca = :codice_marca AND quantita_da = :OLD_quantita_da",
        "DELETE FROM listini_x_articoli_fornitore"
        " WHERE codice_articolo = :codice_articolo AND codice_soggetto = :codice_soggetto"
        "   AND codice_marca = :codice_marca AND quantita_da = :OLD_quantita_da"};
    return sql;
}

// ---- parts of the article's save ---------------------------------------------------------------------

namespace {

// The code comes from the save's keys and not from the rows, which may still hold the code of
// before a rename, or none for a new article.
QString acquistiCodiceSalvato(const gestione::ChiaviRecord& chiavi) {
    return Campo(chiavi.value("codice_articolo")).asString();
}

// Sets up what a part over a single row set needs apart from writing; the caller adds scrivi and,
// if needed, valida. The lambdas keep the bare pointer, so the row set must stay alive and in
// place as long as the part is used.
gestione::ParteSalvataggio acquistiParteRighe(const QString& nome, RowSet* righe) {
    gestione::ParteSalvataggio p;
    p.nome = nome;
    p.modificata = [righe] { return righe->hasPendingUpdates(); };
    p.conferma = [righe] { righe->commitUpdates(); };
    p.annulla = [righe] { righe->cancelUpdates(); };
    return p;
}

}  // namespace

gestione::ParteSalvataggio parteMarche(RowSet* marche) {
    gestione::ParteSalvataggio p = acquistiParteRighe(QStringLiteral("marche"), marche);
    p.scrivi = [marche](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // Must come before applyUpdates, since the statements take :codice_articolo from the row
        // itself.
        allineaCodiceArticolo(*marche, acquistiCodiceSalvato(chiavi));
        marche->applyUpdates(uow.db(), sqlMarche());
    };
    return p;
}

gestione::ParteSalvataggio parteFornitori(RowSet* fornitori) {
    gestione::ParteSalvataggio p = acquistiParteRighe(QStringLiteral("fornitori"), fornitori);
    // Looks at all the rows, changed or not, because a newly marked primary supplier can clash
    // with one that was already stored.
    p.valida = [fornitori] { verificaPrincipale(*fornitori); };
    p.scrivi = [fornitori](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        allineaCodiceArticolo(*fornitori, acquistiCodiceSalvato(chiavi));
        // Follows the alignment on purpose: a row that became pending only through its new article
        // code also gets its defaults before it is written.
        preparaFornitori(*fornitori);
        fornitori->applyUpdates(uow.db(), sqlFornitori());
    };
    return p;
}

// dettagli is called afresh at each step instead of being stored, so the part sees the breaks
// loaded at that moment. Each pair's row number must be valid in fornitori at that same moment, or
// the breaks would take another supplier's key. Breaks that were never loaded take no part in the
// save.
gestione::ParteSalvataggio partePrezzi(RowSet* fornitori, std::function<DettagliPrezzi()> dettagli) {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("prezzi_fornitori");
    p.modificata = [dettagli] {
        for (const auto& [riga, prezzi] : dettagli())
            if (prezzi->hasPendingUpdates()) return true;
        return false;
    };
    p.valida = [dettagli] {
        // Fills in defaults as well as checking, so the row sets change here. The first refused
        // break throws, and the ones after it are not looked at.
        for (const auto& [riga, prezzi] : dettagli()) preparaPrezzi(*prezzi);
    };
    p.scrivi = [fornitori, dettagli](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The supplier rows were written just before: their keys are final.
        for (const auto& [riga, prezzi] : dettagli()) {
            // Copies the final key, including an "ND" that preparaFornitori may have just put on
            // the supplier row; without it the statements would look for the breaks under the old
            // brand or supplier.
            allineaPrezzi(*prezzi, *fornitori, riga);
            // Comes second so that the saved code prevails over whatever article code the supplier
            // row holds.
            allineaCodiceArticolo(*prezzi, acquistiCodiceSalvato(chiavi));
            // Tested only now because the two alignments above can themselves make a row pending,
            // even where the user edited no break.
            if (prezzi->hasPendingUpdates()) prezzi->applyUpdates(uow.db(), sqlPrezzi());
        }
    };
    p.conferma = [dettagli] {
        for (const auto& [riga, prezzi] : dettagli()) prezzi->commitUpdates();
    };
    p.annulla = [dettagli] {
        for (const auto& [riga, prezzi] : dettagli()) prezzi->cancelUpdates();
    };
    return p;
}

}  // namespace acquistiArticolo
