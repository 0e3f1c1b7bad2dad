/*
 * Runs the SQL and the in-memory edits behind the price lists, keeping no state of its own: the
 * connection and the row sets come from the caller. The read functions fill RowSets; nuovoListino,
 * aggiungiPrezzo and variaPrezzi change such sets without touching the database, and salva or
 * scriviPrezzi later write their pending rows through sqlListini and sqlPrezzi. By contrast
 * elimina, revisiona, importa and inserisciArticoli write straight to the tables, so sets read
 * before them must be read again to show the result. Each of these six writing functions opens its
 * own UnitOfWork and commits it after its last statement.
 */
#include "masterdata/listini/Listini.h"
#include "db/Errors.h"
#include <algorithm>

namespace listini {

namespace {

// The queries here end their conditions with "AND %filtro", so an empty filter must still give a
// condition or the SQL would not parse.
FrammentoSql filtroOTutto(const FrammentoSql& filtro) { return filtro.isEmpty() ? FrammentoSql("0=0") : filtro; }

// Null, "" and a text of blanks count as empty; the number 0 does not, since its text is "0", so
// article revision 0 stays a real revision.
bool testoVuoto(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// To be called only after the commit: confirming earlier would lose track of the rows still to be
// written if the commit then failed.
void confermaTutti(RowSet& revisioni, const std::vector<RowSet*>& prezzi) {
    revisioni.commitUpdates();
    for (RowSet* p : prezzi) p->commitUpdates();
}

// Runs over all the sets before a unit of work is opened, so a null quantity in the last set stops
// the save before the first set is written. Unchanged rows are skipped because they will not be
// written. Defaults already filled in remain in the sets when a later row throws.
void preparaTutti(const std::vector<RowSet*>& prezzi) {
    for (RowSet* p : prezzi)
        for (int i = 0; i < p->rowCount(); ++i)
            if (p->stato(i) != RowSet::Stato::Invariata) preparaPrezzo(*p, i);
}

// Opens no unit of work itself; the caller must hold one so that all the sets are written together
// or not at all.
void applicaPrezzi(Connection& db, const std::vector<RowSet*>& prezzi) {
    for (RowSet* p : prezzi)
        if (p->hasPendingUpdates()) p->applyUpdates(db, sqlPrezzi());
}

}  // namespace

// Empty gives -1 and "3" gives 3. The -1 is stored instead of NULL because the price rows are
// found again with "revisione_articolo = ...", and in SQL an equality with NULL matches no row.
int revisioneArticolo(const QVariant& revisione) {
    if (testoVuoto(revisione)) return QualsiasiRevisione;
    return Campo(revisione).asInteger();
}

// Code and revision appear both among the assigned columns and, as OLD_ values, in the WHERE:
// renaming list A to B sets B on the row still stored as A. The closing SELECT locks that row with
// FOR UPDATE, so nobody else can change it between the re-read and the end of the transaction.
UpdateSql sqlListini() {
    return {"INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, valuta_listino,"
            " validita_dal, validita_al, listino_default, includi_iva)"
            " VALUES (:codice_listino, :revisione_listino, :descrizione_listino, :valuta_listino,"
            " :validita_dal, :validita_al, :listino_default, :includi_iva)",
            "UPDATE listini SET codice_listino = :codice_listino, revisione_listino = :revisione_listino,"
            " descrizione_listino = :descrizione_listino, valuta_listino = :valuta_listino,"
            " validita_dal = :validita_dal, validita_al = :validita_al, listino_default = :listino_default,"
            " includi_iva = :includi_iva"
            " WHERE codice_listino = :OLD_codice_listino AND revisione_listino = :OLD_revisione_listino",
            "DELETE FROM listini"
            " WHERE codice_listino = :OLD_codice_listino AND revisione_listino = :OLD_revisione_listino",
            false,
            // A revision run or another window may have moved the dates of
            // the revision since it was read: written back, they would
            // overlap the next revision again.
            "SELECT codice_listino, revisione_listino, descrizione_listino, valuta_listino, validita_dal,"
            " validita_al, listino_default, includi_iva FROM listini"
            " WHERE codice_listino = :OLD_codice_listino AND revisione_listino = :OLD_revisione_listino"
            " FOR UPDATE"};
}

// The quantity is part of the key, since one article may have several breaks. Changing a break
// from 10 to 20 therefore updates the row whose stored quantity is still 10, found through
// OLD_quantita.
UpdateSql sqlPrezzi() {
    return {"INSERT INTO articoli_x_listino (codice_listino, revisione_listino, codice_articolo,"
            " revisione_articolo, quantita, prezzo)"
            " VALUES (:codice_listino, :revisione_listino, :codice_articolo, :revisione_articolo, :quantita, :prezzo)",
            "UPDATE articoli_x_listino SET codice_listino = :codice_listino, revisione_listino = :revisione_listino,"
            " codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
            " quantita = :quantita, prezzo = :prezzo"
            " WHERE codice_listino = :OLD_codice_listino AND revisione_listino = :OLD_revisione_listino"
            " AND codice_articolo = :OLD_codice_articolo AND revisione_articolo = :OLD_revisione_articolo"
            " AND quantita = :OLD_quantita",
            "DELETE FROM articoli_x_listino"
            " WHERE codice_listino = :OLD_codice_listino AND revisione_listino = :OLD_revisione_listino"
            " AND codice_articolo = :OLD_codice_articolo AND revisione_articolo = :OLD_revisione_articolo"
            " AND quantita = :OLD_quantita"};
}

RowSet leggiRevisioni(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM listini WHERE codice_listino = :codice_listino ORDER BY revisione_listino DESC",
                    {{"codice_listino", codice}});
}

// The grouping reduces the several breaks of an article to one row, and max() only serves to
// select the description without grouping by it. The LEFT JOIN keeps listed articles that are
// absent from articoli, with a null description.
RowSet leggiArticoli(Connection& db, const QString& codice, int revisione, const FrammentoSql& filtro) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT x.codice_articolo, x.revisione_articolo, max(a.descrizione_articolo) AS descrizione_articolo,",
              "  x.codice_articolo || '|' || x.revisione_articolo AS chiave_articolo",
              "FROM articoli_x_listino x LEFT JOIN articoli a USING (codice_articolo)",
              "WHERE x.codice_listino = :codice_listino AND x.revisione_listino = :revisione_listino",
              "  AND %filtro",
              "GROUP BY x.codice_articolo, x.revisione_articolo",
              "ORDER BY x.codice_articolo, x.revisione_articolo"});
    // A condition cannot be bound as a value, so it enters through the macro, while code and
    // revision stay ordinary parameters.
    q.MacroByName("filtro").setValore(filtroOTutto(filtro));
    q.setParametro("codice_listino", codice);
    q.setParametro("revisione_listino", revisione);
    return q.Open();
}

// The revision must arrive in its stored form, -1 for any revision: the parameter hides the
// function of the same name and is not converted here. The columns selected are the six that
// sqlPrezzi writes, so the result can be edited and saved.
RowSet leggiPrezzi(Connection& db, const QString& codice, int revisione, const QString& codiceArticolo,
                   int revisioneArticolo, const FrammentoSql& filtro) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT x.codice_listino, x.revisione_listino, x.codice_articolo, x.revisione_articolo,",
              "  x.quantita, x.prezzo",
              "FROM articoli_x_listino x LEFT JOIN articoli a USING (codice_articolo)",
              "WHERE x.codice_listino = :codice_listino AND x.revisione_listino = :revisione_listino",
              "  AND x.codice_articolo = :codice_articolo AND x.revisione_articolo = :revisione_articolo",
              "  AND %filtro",
              "ORDER BY x.codice_articolo, x.revisione_articolo, x.quantita"});
    q.MacroByName("filtro").setValore(filtroOTutto(filtro));
    q.setParametro("codice_listino", codice);
    q.setParametro("revisione_listino", revisione);
    q.setParametro("codice_articolo", codiceArticolo);
    q.setParametro("revisione_articolo", revisioneArticolo);
    return q.Open();
}

// chiave_articolo is built as in leggiArticoli, for example "ABC|-1", so prices and articles can
// be matched in memory on one value.
RowSet leggiTuttiIPrezzi(Connection& db, const QString& codice, int revisione) {
    return db.query("SELECT x.*, x.codice_articolo || '|' || x.revisione_articolo AS chiave_articolo"
                    " FROM articoli_x_listino x"
                    " WHERE x.codice_listino = :codice_listino AND x.revisione_listino = :revisione_listino"
                    " ORDER BY x.codice_articolo, x.revisione_articolo, x.quantita",
                    {{"codice_listino", codice}, {"revisione_listino", revisione}});
}

// Code, description and dates are left unset; salva refuses the row until a code is entered.
void nuovoListino(RowSet& revisioni) {
    const int r = revisioni.appendRow();
    revisioni.setValue(r, "revisione_listino", 0);
    revisioni.setValue(r, "listino_default", false);
    revisioni.setValue(r, "includi_iva", false);
    revisioni.setValue(r, "valuta_listino", QStringLiteral("Euro"));
}

// Nothing here looks for an existing break. Adding the same article twice without changing the
// first quantity leaves two rows with the same five key values, which cannot both be stored.
int aggiungiPrezzo(RowSet& prezzi, const QString& codice, int revisione, const QString& codiceArticolo,
                   const QVariant& revisioneArt) {
    const int r = prezzi.appendRow();
    prezzi.setValue(r, "codice_listino", codice);
    prezzi.setValue(r, "revisione_listino", revisione);
    prezzi.setValue(r, "codice_articolo", codiceArticolo);
    prezzi.setValue(r, "revisione_articolo", revisioneArticolo(revisioneArt));
    prezzi.setValue(r, "quantita", QVariant::fromValue(Decimal(1)));
    prezzi.setValue(r, "prezzo", QVariant::fromValue(Decimal(0)));
    return r;
}

void preparaPrezzo(RowSet& prezzi, int riga) {
    // A deleted row is not written with new values, so a null quantity in it must not block the
    // save.
    if (prezzi.stato(riga) == RowSet::Stato::Cancellata) return;
    // The quantity gets no default, unlike price and revision below: it is part of the key, and an
    // invented value could clash with another break.
    if (prezzi.value(riga, "quantita").isNull()) throw EKvaValidation(ErroreQuantitaNulla);
    if (prezzi.value(riga, "prezzo").isNull()) prezzi.setValue(riga, "prezzo", QVariant::fromValue(Decimal(0)));
    if (testoVuoto(prezzi.value(riga, "revisione_articolo")))
        prezzi.setValue(riga, "revisione_articolo", QualsiasiRevisione);
}

// All checks come before the unit of work. The headers are written before the prices, so a new or
// renamed list exists by the time its price rows are stored.
void salva(Connection& db, RowSet& revisioni, const std::vector<RowSet*>& prezzi) {
    for (int i = 0; i < revisioni.rowCount(); ++i)
        if (testoVuoto(revisioni.value(i, "codice_listino"))) throw EKvaValidation(ErroreCodiceListino);
    preparaTutti(prezzi);
    UnitOfWork uow(db);
    if (revisioni.hasPendingUpdates()) revisioni.applyUpdates(db, sqlListini());
    applicaPrezzi(db, prezzi);
    uow.commit();
    // Reached only when the commit succeeded; after an exception the rows are still pending and
    // the save can be repeated.
    confermaTutti(revisioni, prezzi);
}

// Receives no header rows and checks no code, so the price rows must already carry the code and
// revision they belong to.
void scriviPrezzi(Connection& db, const std::vector<RowSet*>& prezzi) {
    preparaTutti(prezzi);
    UnitOfWork uow(db);
    applicaPrezzi(db, prezzi);
    uow.commit();
    for (RowSet* p : prezzi) p->commitUpdates();
}

// The prices go first, so no price row is ever left without its header. Other revisions of the
// same code are not touched.
void elimina(Connection& db, const QString& codice, int revisione) {
    const Params chiave{{"codice_listino", codice}, {"revisione_listino", revisione}};
    UnitOfWork uow(db);
    db.exec(
        "DELETE FROM articoli_x_listino WHERE codice_listino=:codice_listino AND revisione_listino=:revisione_listino",
        chiave);
    db.exec("DELETE FROM listini WHERE codice_listino=:codice_listino AND revisione_listino=:revisione_listino",
            chiave);
    uow.commit();
}

// The order matters: the new header copies validita_al before the UPDATE overwrites it. If
// revision 2 ends on 31 December and this runs on 10 March, revision 3 is valid from 10 March to
// 31 December and revision 2 ends on 9 March. With the two statements swapped, revision 3 would
// end before it starts. A null end date is copied as null.
int revisiona(Connection& db, const QString& codice, int revisione) {
    const Params chiave{{"codice_listino", codice}, {"revisione_listino", revisione}};
    UnitOfWork uow(db);
    db.exec("INSERT INTO listini (codice_listino, valuta_listino, descrizione_listino, revisione_listino,"
            " validita_dal, validita_al)"
            " SELECT codice_listino, valuta_listino, descrizione_listino, revisione_listino + 1,"
            " current_date, validita_al"
            " FROM listini WHERE codice_listino=:codice_listino AND revisione_listino=:revisione_listino",
            chiave);
    db.exec("UPDATE listini SET validita_al=current_date-1"
            " WHERE codice_listino=:codice_listino AND revisione_listino=:revisione_listino",
            chiave);
    // Copies the stored rows, so price changes still pending in a RowSet do not reach the new
    // revision.
    db.exec("INSERT INTO articoli_x_listino (codice_listino, revisione_listino, codice_articolo, revisione_articolo,"
            " quantita, prezzo)"
            " SELECT codice_listino, revisione_listino + 1, codice_articolo, revisione_articolo, quantita, prezzo"
            " FROM articoli_x_listino WHERE codice_listino=:codice_listino AND revisione_listino=:revisione_listino",
            chiave);
    uow.commit();
    return revisione + 1;
}

// The destination is emptied first so that the copied rows cannot clash with its old ones; an
// empty source therefore leaves it empty. Source and destination must differ, otherwise the delete
// would remove the very rows to be copied: importazioneAmmessa is the test to make beforehand.
void importa(Connection& db, const QString& codiceSorgente, int revisioneSorgente, const QString& codiceDestinazione,
             int revisioneDestinazione) {
    UnitOfWork uow(db);
    db.exec(
        "DELETE FROM articoli_x_listino WHERE codice_listino=:codice_listino AND revisione_listino=:revisione_listino",
        {{"codice_listino", codiceDestinazione}, {"revisione_listino", revisioneDestinazione}});
    // The -1 written in the CASE must stay equal to QualsiasiRevisione.
    db.exec("INSERT INTO articoli_x_listino (codice_listino, revisione_listino, codice_articolo, revisione_articolo,"
            " quantita, prezzo)"
            " SELECT :codice_listino_new, :revisione_listino_new, codice_articolo,"
            " (CASE WHEN (revisione_articolo is null) THEN -1 ELSE revisione_articolo END), quantita, prezzo"
            " FROM articoli_x_listino WHERE codice_listino=:codice_listino AND revisione_listino=:revisione_listino",
            {{"codice_listino_new", codiceDestinazione},
             {"revisione_listino_new", revisioneDestinazione},
             {"codice_listino", codiceSorgente},
             {"revisione_listino", revisioneSorgente}});
    uow.commit();
}

// Only the same code with the same revision is refused: A revision 1 may be imported into A
// revision 2.
bool importazioneAmmessa(const QString& codiceScelto, int revisioneScelta, const QString& codiceDestinazione,
                         int revisioneDestinazione) {
    return codiceScelto != codiceDestinazione || revisioneScelta != revisioneDestinazione;
}

void inserisciArticoli(Connection& db, const QString& codice, int revisione, const RowSet& articoli) {
    UnitOfWork uow(db);
    if (db.scalar<int>("SELECT count(*) FROM listini WHERE codice_listino = :codice_listino",
                       {{"codice_listino", codice}}) == 0)
        throw EKvaValidation(ErroreSalvaPrima);
    // A failing insert leaves the loop before the commit, so none of the articles is added. The
    // same article and revision given twice in the set fails in this way too.
    for (int i = 0; i < articoli.rowCount(); ++i)
        db.exec("INSERT INTO articoli_x_listino (codice_listino,revisione_listino,"
                "  codice_articolo,revisione_articolo,quantita,prezzo) "
                "VALUES (:codice_listino,:revisione_listino,:codice_articolo,"
                "  :revisione_articolo,1,0)",
                {{"codice_listino", codice},
                 {"revisione_listino", revisione},
                 {"codice_articolo", articoli.value(i, "codice_articolo")},
                 {"revisione_articolo", revisioneArticolo(articoli.value(i, "revisione_articolo"))}});
    uow.commit();
}

Decimal variaPrezzo(const Decimal& prezzo, const Decimal& percentuale, bool arrotonda) {
    const Decimal prodotto = prezzo * percentuale;
    // Dividing by 100 only moves the decimal point: two more places keep it exact.
    const Decimal variazione = prodotto.divide(Decimal(100), std::min(prodotto.scale() + 2, Decimal::MaxScale));
    // Rounding happens once, on the sum; rounding the change first could shift the final result.
    const Decimal nuovo = prezzo + variazione;
    return arrotonda ? nuovo.roundHalfEven(0) : RoundTo4Decimals(nuovo);
}

// Each call starts from the prices now in the set, so repeated changes compound: 100 raised twice
// by 10 percent becomes 121, not 120.
void variaPrezzi(RowSet& prezzi, const Decimal& percentuale, bool arrotonda) {
    for (int i = 0; i < prezzi.rowCount(); ++i)
        prezzi.setValue(i, "prezzo",
                        QVariant::fromValue(variaPrezzo(prezzi.at(i, "prezzo").asDecimal(), percentuale, arrotonda)));
}

QString domandaEliminaListino(const QString& codice, int revisione) {
    return "Eliminare il listino " + codice + " a revisione " + QString::number(revisione) + "?";
}

QString domandaEliminaPrezzo(const QString& codiceArticolo) {
    return "Confermi Eliminazione Prezzo per articolo:" + codiceArticolo + "?";
}

QString domandaEliminaArticolo(const QString& codiceArticolo, const QVariant& revisione) {
    // Null, blank and -1 all lead here, so the internal -1 is not shown to the user.
    if (revisioneArticolo(revisione) == QualsiasiRevisione)
        return "Confermi Eliminazione articolo:" + codiceArticolo + "?";
    return "Confermi Eliminazione articolo:" + codiceArticolo + " alla revisione:" + revisione.toString() + "?";
}

// The text is not trimmed, so a blank typed in the search box is searched for like any other
// character.
bool articoloCorrisponde(const QString& codice, const QString& descrizione, const QString& testo) {
    if (testo.isEmpty()) return true;
    return codice.contains(testo, Qt::CaseInsensitive) || descrizione.contains(testo, Qt::CaseInsensitive);
}

}  // namespace listini
