/*
 * Reads, prepares, checks, saves and deletes one article row, and creates its revisions. A row
 * comes from leggiArticolo or nuovoArticolo, is completed by normalizza and checked by valida, and
 * is then written with the statements of sqlArticolo through the save part built by parteArticolo.
 * The code as read ties these steps together: the update, the delete and the guard look for the
 * stored row by it, so a changed code still finds its record. Functions taking a UnitOfWork or a
 * Connection leave the commit to the caller. The purchase multiplier is stored inverted and
 * converted in both directions here.
 */
#include "masterdata/articoli/Articoli.h"
#include "db/Errors.h"
#include <exception>
#include <optional>

namespace articoli {

// The header's extern declaration, included above, gives this const object external linkage;
// without it a namespace-level const would be private to its unit. The version column read by
// leggiArticolo and the locks of elimina and impostaGuardia all go through this one object, so the
// table and key named here decide what they lock and compare.
const TipoDocumento TipoArticolo({.nome = "Articolo", .tabella = "articoli", .chiave = {"codice_articolo"}});

// Helpers of this file (the folder is built as one unit).
namespace articoli_cpp {

// Every column of articoli, by the code as read: an article without
// movements may be renamed. The class's columns of the query are not the
// row's to write.
const UpdateSql& sqlArticoloRiga() {
    // Built at the first call and shared afterwards, so it does not depend on the order in which
    // static objects of other units start. A new column of articoli has to be added in three
    // places: the INSERT's column list, its VALUES in the same position, and the UPDATE. The :OLD_
    // parameter carries the code as read, while :codice_articolo carries the current one: renaming
    // A100 to B100 sets B100 where the code is still A100.
    static const UpdateSql sql{
        "INSERT INTO articoli ("
        "codice_articolo, descrizione_articolo, codice_articolo_secondario, descrizione_secondaria,"
        " codice_unita_misura, codice_classe_articolo, codice_categoria_articolo,"
        " codice_categoria_omogenea, codice_famiglia, codice_marca, codice_classe_acquisto,"
        " proprietario_articolo, magazzino_destinazione, locazione, note, soggetto_a_controllo,"
        " istruzioni_di_controllo, tracciabile, bene_materiale, fittizio, codice_da_attualizzare,"
        " articolo_obsoleto, quantita_minima, quantita_massima, quantita_x_confezione,"
        " flag_richiede_stampa_etichette, percentuale_sfrido, codice_articolo_sfrido,"
        " codice_unita_misura_sfrido, fattore_conversione_sfrido, codice_um_moltiplicatore,"
        " moltiplicatore_di_misura, codice_disegno, revisione_disegno, data_revisione_disegno,"
        " codice_etichetta, codice_variante, descrizione_variante, codice_inventario, prezzo_listino,"
        " codice_iva, percentuale_iva, codice_conto, valido_x_provvigione, codice_articolo_equivalente,"
        " caratteristica, tipo_etichetta_ingresso, tipo_etichetta_uscita,"
        " articolo_con_dipendenza_in_ordine"
        ") VALUES ("
        ":codice_articolo, :descrizione_articolo, :codice_articolo_secondario, :descrizione_secondaria,"
        " :codice_unita_misura, :codice_classe_articolo, :codice_categoria_articolo,"
        " :codice_categoria_omogenea, :codice_famiglia, :codice_marca, :codice_classe_acquisto,"
        " :proprietario_articolo, :magazzino_destinazione, :locazione, :note, :soggetto_a_controllo,"
        " :istruzioni_di_controllo, :tracciabile, :bene_materiale, :fittizio, :codice_da_attualizzare,"
        " :articolo_obsoleto, :quantita_minima, :quantita_massima, :quantita_x_confezione,"
        " :flag_richiede_stampa_etichette, :percentuale_sfrido, :codice_articolo_sfrido,"
        " :codice_unita_misura_sfrido, :fattore_conversione_sfrido, :codice_um_moltiplicatore,"
        " :moltiplicatore_di_misura, :codice_disegno, :revisione_disegno, :data_revisione_disegno,"
        " :codice_etichetta, :codice_variante, :descrizione_variante, :codice_inventario,"
        " :prezzo_listino, :codice_iva, :percentuale_iva, :codice_conto, :valido_x_provvigione,"
        " :codice_articolo_equivalente, :caratteristica, :tipo_etichetta_ingresso,"
        " :tipo_etichetta_uscita, :articolo_con_dipendenza_in_ordine"
        ")",
        "UPDATE articoli SET "
        "codice_articolo = :codice_articolo, descrizione_articolo = :descrizione_articolo,"
        " codice_articolo_secondario = :codice_articolo_secondario,"
        " descrizione_secondaria = :descrizione_secondaria, codice_unita_misura = :codice_unita_misura,"
        " codice_classe_articolo = :codice_classe_articolo,"
        " codice_categoria_articolo = :codice_categoria_articolo,"
        " codice_categoria_omogenea = :codice_categoria_omogenea, codice_famiglia = :codice_famiglia,"
        " codice_marca = :codice_marca, codice_classe_acquisto = :codice_classe_acquisto,"
        " proprietario_articolo = :proprietario_articolo,"
        " magazzino_destinazione = :magazzino_destinazione, locazione = :locazione, note = :note,"
        " soggetto_a_controllo = :soggetto_a_controllo,"
        " istruzioni_di_controllo = :istruzioni_di_controllo, tracciabile = :tracciabile,"
        " bene_materiale = :bene_materiale, fittizio = :fittizio,"
        " codice_da_attualizzare = :codice_da_attualizzare, articolo_obsoleto = :articolo_obsoleto,"
        " quantita_minima = :quantita_minima, quantita_massima = :quantita_massima,"
        " quantita_x_confezione = :quantita_x_confezione,"
        " flag_richiede_stampa_etichette = :flag_richiede_stampa_etichette,"
        " percentuale_sfrido = :percentuale_sfrido, codice_articolo_sfrido = :codice_articolo_sfrido,"
        " codice_unita_misura_sfrido = :codice_unita_misura_sfrido,"
        " fattore_conversione_sfrido = :fattore_conversione_sfrido,"
        " codice_um_moltiplicatore = :codice_um_moltiplicatore,"
        " moltiplicatore_di_misura = :moltiplicatore_di_misura, codice_disegno = :codice_disegno,"
        " revisione_disegno = :revisione_disegno, data_revisione_disegno = :data_revisione_disegno,"
        " codice_etichetta = :codice_etichetta, codice_variante = :codice_variante,"
        " descrizione_variante = :descrizione_variante, codice_inventario = :codice_inventario,"
        " prezzo_listino = :prezzo_listino, codice_iva = :codice_iva, percentuale_iva = :percentuale_iva,"
        " codice_conto = :codice_conto, valido_x_provvigione = :valido_x_provvigione,"
        " codice_articolo_equivalente = :codice_articolo_equivalente, caratteristica = :caratteristica,"
        " tipo_etichetta_ingresso = :tipo_etichetta_ingresso,"
        " tipo_etichetta_uscita = :tipo_etichetta_uscita,"
        " articolo_con_dipendenza_in_ordine = :articolo_con_dipendenza_in_ordine"
        " WHERE codice_articolo = :OLD_codice_articolo",
        "DELETE FROM articoli WHERE codice_articolo = :OLD_codice_articolo"};
    return sql;
}

// Empty is judged on the value's text, so NULL and an empty string count alike, while a stored 0
// is a value and is kept by seVuoto.
bool articoloVuoto(const RowSet& righe, int riga, const QString& campo) {
    return Campo(righe.value(riga, campo)).asString().isEmpty();
}

// Sets the value only when it is missing, so a row already complete is not
// marked as modified.
void seVuoto(RowSet& righe, int riga, const QString& campo, const QVariant& valore) {
    if (articoloVuoto(righe, riga, campo)) righe.setValue(riga, campo, valore);
}

// Turns an empty text into NULL, because PostgreSQL keeps an empty string as a value of its own,
// distinct from NULL.
QVariant testoONull(const QString& testo) { return testo.isEmpty() ? QVariant() : QVariant(testo); }

// Works with any statement whose one parameter is named :codice_articolo; which columns it selects
// does not matter, since just the presence of a row is tested.
bool esiste(Connection& db, const TestoSql& sql, const QString& codice) {
    return db.query(sql, {{"codice_articolo", codice}}).rowCount() > 0;
}

}  // namespace articoli_cpp

// The LEFT JOIN keeps an article whose class is missing or unknown: its class columns come back
// NULL instead of the row disappearing. Just the version expression is put into the text with arg;
// the code travels as a bound parameter. Called with an empty code it serves nuovoArticolo as a
// source of columns, so a column added to this query also appears in new rows.
RowSet leggiArticolo(Connection& db, const QString& codice) {
    return db.query(SqlDinamico(QStringLiteral("SELECT a.*,"
                                               "  ca.nome_classe_articolo,"
                                               "  ca.genera_sn,"
                                               "  ca.genera_distinta,"
                                               "  ca.flag_di_sistema,"
                                               "  %1"
                                               " FROM articoli a"
                                               "  LEFT JOIN classi_articolo ca USING (codice_classe_articolo)"
                                               " WHERE codice_articolo=:codice_articolo")
                                    .arg(TipoArticolo.colonnaVersione("a"))),
                    {{"codice_articolo", codice}});
}

const UpdateSql& sqlArticolo() { return articoli_cpp::sqlArticoloRiga(); }

QString contoPredefinito(Connection& db) {
    RowSet conto = db.query("SELECT value FROM sys_config_kanvatra"
                            " WHERE categoria = 'Contabilita' AND sub_categoria = '*'"
                            "   AND key = 'CodiceContoDefault'");
    // The fixed account replaces a missing configuration row, not an empty value: a row whose
    // value is empty gives an empty text, which normalizza then turns into NULL through
    // testoONull.
    return conto.isEmpty() ? QStringLiteral("20.01") : conto.at(0, "value").asString();
}

// Changes the row set in memory and writes nothing to the database. Fields not set here stay as
// appendRow leaves them, among them the warehouse and the class, which valida later demands from
// the user.
int nuovoArticolo(Connection& db, RowSet& articolo) {
    // A row set without columns could not take the setValue calls below, so it first gets the
    // shape of the query. A row set already opened keeps its rows, and the new one is added to
    // them; use the returned index rather than assuming 0.
    if (articolo.columnCount() == 0) articolo = leggiArticolo(db, QString());
    const int r = articolo.appendRow();
    for (const char* campo : {"soggetto_a_controllo", "tracciabile", "codice_da_attualizzare", "fittizio",
                              "flag_richiede_stampa_etichette"})
        articolo.setValue(r, campo, false);
    articolo.setValue(r, "bene_materiale", true);
    for (const char* campo : {"caratteristica", "quantita_minima", "quantita_massima"})
        articolo.setValue(r, campo, QVariant::fromValue(Decimal(0)));
    articolo.setValue(r, "quantita_x_confezione", QVariant::fromValue(Decimal(1)));
    articolo.setValue(r, "tipo_etichetta_ingresso", QStringLiteral("Tipo A"));
    // Set before the query so that the rate has a value even when no VAT code qualifies; a row
    // found below overwrites it.
    articolo.setValue(r, "percentuale_iva", QVariant::fromValue(Decimal(20)));
    // PostgreSQL sorts NULL first in descending order, so without the filter a code lacking
    // data_vigore would be taken as the newest.
    RowSet iva = db.query("SELECT * FROM codici_iva"
                          " WHERE not data_vigore is null"
                          " ORDER by data_vigore desc"
                          " LIMIT 1");
    if (!iva.isEmpty()) {
        articolo.setValue(r, "codice_iva", iva.value(0, "codice_iva"));
        articolo.setValue(r, "percentuale_iva", iva.value(0, "iva"));
    }
    return r;
}

// Fills gaps and never replaces a value already present, so running it twice on a row changes
// nothing the second time. The VAT code and rate set by nuovoArticolo therefore win over those of
// the context. Run it before the row is posted, as these values go into the statements of
// sqlArticolo.
void normalizza(RowSet& articolo, int riga, const ContestoArticolo& contesto) {
    articoli_cpp::seVuoto(articolo, riga, "percentuale_sfrido", QVariant::fromValue(Decimal(0)));
    articoli_cpp::seVuoto(articolo, riga, "moltiplicatore_di_misura", QVariant::fromValue(Decimal(1)));
    for (const char* campo : {"magazzino_destinazione", "proprietario_articolo", "codice_categoria_articolo",
                              "codice_classe_articolo", "codice_unita_misura", "codice_classe_acquisto",
                              "codice_um_moltiplicatore", "codice_articolo_equivalente"}) {
        // Just an empty text is replaced. A field already NULL is left untouched, so that it does
        // not make the row count as modified.
        const QVariant v = articolo.value(riga, campo);
        if (!v.isNull() && Campo(v).asString().isEmpty()) articolo.setValue(riga, campo, QVariant());
    }
    // An empty context text becomes NULL here, so a missing VAT code or account is not stored as
    // an empty string.
    articoli_cpp::seVuoto(articolo, riga, "codice_iva", articoli_cpp::testoONull(contesto.codiceIvaCorrente));
    articoli_cpp::seVuoto(articolo, riga, "percentuale_iva", QVariant::fromValue(contesto.aliquotaIvaCorrente));
    articoli_cpp::seVuoto(articolo, riga, "codice_conto", articoli_cpp::testoONull(contesto.contoPredefinito));
    articoli_cpp::seVuoto(articolo, riga, "articolo_con_dipendenza_in_ordine", contesto.dipendenzaInOrdine);
}

namespace articoli_cpp {

// Reads a stored multiplier whatever type the variant holds. A Decimal is taken as it is, without
// passing through a double and losing digits; floating and integer types are converted; anything
// else is read as text by the parser of the typed box, so "0,25" gives 0.25. NULL and unreadable
// text give no number, which moltiplicatoreMostrato shows as 1.
std::optional<Decimal> numeroDi(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    switch (v.metaType().id()) {
    case QMetaType::Double: case QMetaType::Float: return Decimal::fromDouble(v.toDouble());
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: return Decimal(v.toLongLong());
    default: return moltiplicatoreDigitato(v.toString());
    }
}

}  // namespace articoli_cpp

std::optional<Decimal> moltiplicatoreDigitato(const QString& testo) {
    // The comma is replaced just when the text has no point: "1,5" becomes "1.5", while "1.5" goes
    // through as typed. A text with both signs keeps its comma and is left to tryParse to accept
    // or refuse.
    QString t = testo.trimmed();
    // The user types the Italian decimal comma as often as the point.
    if (!t.contains('.')) t.replace(',', '.');
    Decimal d;
    if (!Decimal::tryParse(t, d)) return std::nullopt;
    return d;
}

Decimal moltiplicatoreMostrato(const QVariant& memorizzato, int decimali) {
    const std::optional<Decimal> m = articoli_cpp::numeroDi(memorizzato);
    // The zero test has to come before the division below; a row never given a multiplier thus
    // shows as one to one.
    if (!m || m->isZero()) return Decimal(1);
    try {
        // A stored 0.25 gives 4. A stored 0.3333 with two decimals gives 1 / 0.3333 = 3.0003,
        // rounded to 3.
        return Decimal(1).divide(*m, decimali).normalized();
    } catch (const std::exception&) {
        return Decimal(1);   // too small to invert: shown as no conversion at all
    }
}

// Requires a number other than zero, since it divides by it; moltiplicatoreValido is the check to
// run first. For 12 it stores 0.0833… to the last decimal available, and moltiplicatoreMostrato
// brings back 12 after rounding. Storing fewer decimals would break that: 0.083 would come back as
// 12.05 with two decimals.
Decimal moltiplicatoreMemorizzato(const Decimal& mostrato) {
    // As many decimals as a number holds, so that the window reads back the
    // very N the user typed.
    return Decimal(1).divide(mostrato, Decimal::MaxScale).normalized();
}

bool moltiplicatoreValido(const QString& testo) {
    const std::optional<Decimal> n = moltiplicatoreDigitato(testo);
    // An unreadable text stops at the first test, so sign is not asked of an absent number. "1,5"
    // passes; "0" and "-2" are refused, which keeps the division in moltiplicatoreMemorizzato
    // defined.
    return n && n->sign() > 0;
}

// Stops at the first failed check, so the user sees one message at a time and the order of the
// tests decides which. It changes nothing in the row and reads nothing from the database.
void valida(const RowSet& articolo, int riga, bool classeGeneraSn) {
    if (articoli_cpp::articoloVuoto(articolo, riga, "magazzino_destinazione"))
        throw EKvaValidation("Errore: Inserire il Magazzino per l'articolo");
    if (Campo(articolo.value(riga, "codice_articolo")).asString().length() < 4)
        throw EKvaValidation("Attenzione: il Codice Articolo deve superare 4 caratteri");
    if (articoli_cpp::articoloVuoto(articolo, riga, "codice_classe_articolo"))
        throw EKvaValidation("Attenzione: Inserire la classe per l'articolo");
    // The class's flag comes from the caller, not from the genera_sn column that leggiArticolo
    // joined to the row.
    if (classeGeneraSn && !articolo.at(riga, "tracciabile").asBoolean())
        throw EKvaValidation("Articolo Serializzato: Deve essere anche Tracciabile");
}

bool ArticoloMovimentato(Connection& db, const QString& codice) {
    RowSet r =
        db.query("SELECT codice_articolo FROM movimenti_magazzino WHERE codice_articolo=:codice_articolo LIMIT 1",
                 {{"codice_articolo", codice}});
    // The second test matters just for an empty code: movements stored without a code do not count
    // as movements of an article.
    return !r.isEmpty() && !r.at(0, "codice_articolo").asString().isEmpty();
}

// Each query runs only if the ones before it found nothing, so an article with both movements and
// job orders reports the movements. The result is both the answer and the message: callers test it
// for emptiness, as elimina does.
QString motivoNonEliminabile(Connection& db, const QString& codice) {
    if (articoli_cpp::esiste(db, "SELECT 1 FROM movimenti_magazzino WHERE codice_articolo=:codice_articolo LIMIT 1",
                             codice))
        return QStringLiteral(
            "Impossibile Eliminare l'Articolo Selezionato perchè presenta \r\nMovimenti di Magazzino");
    if (articoli_cpp::esiste(db, "SELECT 1 FROM commesse WHERE codice_articolo=:codice_articolo LIMIT 1", codice))
        return QStringLiteral(
            "Impossibile Eliminare l'Articolo Selezionato perchè presenta \r\ndelle commesse di produzione");
    if (articoli_cpp::esiste(db, "SELECT 1 FROM ordini_clienti_righe WHERE codice_articolo=:codice_articolo LIMIT 1",
                             codice))
        return QStringLiteral(
            "Impossibile Eliminare l'Articolo Selezionato perchè è presente \r\nnegli ordini cliente");
    return {};
}

// A returned text means refused with nothing deleted, and an empty one means deleted; a conflict
// with another station arrives as an exception instead. The caller has to read the result before
// telling the user the article is gone.
QString elimina(UnitOfWork& uow, const QString& codice, const QVariant& versioneLetta) {
    Connection& db = uow.db();
    // The lock comes before the reasons are read, so they are judged on the record this
    // transaction holds and with its version already compared. A refusal leaves the lock in place
    // until the caller's transaction ends.
    TipoArticolo.bloccaPerEliminare(db, codice, versioneLetta);
    const QString motivo = motivoNonEliminabile(db, codice);
    if (!motivo.isEmpty()) return motivo;
    const Params p{{"codice_articolo", codice}};
    // The order matters from here on: the rows and phases of a revision are found through
    // distinta_base, so deleting the revisions first would leave these subqueries empty and the
    // details behind.
    db.exec("DELETE FROM costi_x_articolo WHERE codice_articolo= :codice_articolo", p);
    db.exec("DELETE FROM articoli_x_distinta_base WHERE id_distinta IN"
            " (SELECT id_distinta FROM distinta_base WHERE codice_articolo= :codice_articolo)", p);
    db.exec("DELETE FROM attivita_x_distinta_base WHERE id_distinta IN"
            " (SELECT id_distinta FROM distinta_base WHERE codice_articolo= :codice_articolo)", p);
    db.exec("DELETE FROM distinta_base WHERE codice_articolo= :codice_articolo", p);
    // Another session may have deleted or renamed it since it was shown.
    const int righe = db.exec("DELETE FROM articoli WHERE codice_articolo = :codice_articolo", p);
    // The earlier deletes belong to the same unit of work, so after this exception the caller must
    // let it roll back rather than commit.
    if (righe != 1) throw ERecordModificato(righe);
    return {};
}

bool esisteRevisione(Connection& db, const QString& codice, int revisione) {
    return db.query("SELECT id_distinta FROM distinta_base"
                    " WHERE codice_articolo = :codice_articolo AND revisione_articolo = :revisione_articolo",
                    {{"codice_articolo", codice}, {"revisione_articolo", revisione}})
               .rowCount() > 0;
}

// True for a revision of any number, unlike esisteRevisione, which looks for one given number.
bool EsisteDistintaArticolo(Connection& db, const QString& codice) {
    return articoli_cpp::esiste(db, "SELECT id_distinta FROM distinta_base WHERE codice_articolo = :codice_articolo",
                                codice);
}

int creaRevisione(UnitOfWork& uow, const QString& codice, int revisione, const QVariant& magazzino,
                  bool* categorieCreate) {
    return creaRevisione(uow.db(), codice, revisione, magazzino, categorieCreate);
}

int creaRevisione(Connection& db, const QString& codice, int revisione, const QVariant& magazzino,
                  bool* categorieCreate) {
    // The id is drawn before any insert because the revision, its work categories and the return
    // value all use it.
    const int id = db.scalar<int>("SELECT CAST(get_next_id('id_distinta',0) AS int4) AS newid");
    // The revision first: its work categories refer to it.
    db.exec("INSERT INTO distinta_base (id_distinta, codice_articolo, quantita_etichetta, data_ora_revisione,"
            " revisione_articolo, codice_magazzino)"
            " VALUES (:id_distinta, :codice_articolo, 1, now(), :revisione_articolo, :codice_magazzino)",
            {{"id_distinta", id},
             {"codice_articolo", codice},
             {"revisione_articolo", revisione},
             {"codice_magazzino", articoli_cpp::testoONull(Campo(magazzino).asString())}});
    // A failed statement would abort the whole transaction: the categories
    // may fail on their own and the revision is created all the same.
    Savepoint categorie(db);
    // Just database errors are absorbed here; any other exception leaves the function. The INSERT
    // takes its rows from tipologia_lavorazione, so with that table empty it adds none and still
    // counts as success.
    try {
        db.exec("INSERT INTO public.categorie_lavorazioni_x_distinta"
                " (id_distinta, tempo_standard, tipologia_lavorazione)"
                " SELECT :id_distinta, 0, tipologia_lavorazione"
                " FROM public.tipologia_lavorazione",
                {{"id_distinta", id}});
        categorie.release();
        if (categorieCreate) *categorieCreate = true;
    } catch (const EDatabaseError&) {
        // Going back to the savepoint makes the transaction usable again and keeps the
        // distinta_base row, which was inserted before the savepoint. The function still returns
        // the id, so `categorieCreate` is the one sign of the failure.
        categorie.rollback();
        if (categorieCreate) *categorieCreate = false;
    }
    return id;
}

// The save part receives the address of the row set, not a copy, so `articolo` has to outlive it.
gestione::ParteSalvataggio parteArticolo(RowSet& articolo) {
    return gestione::parteRowSet(QStringLiteral("articolo"), &articolo, sqlArticolo());
}

void impostaGuardia(gestione::SalvataggioGestione& s, const RowSet& articolo, QVariant* versione) {
    // The lambda keeps a pointer, so the code is looked up when the guard asks for it and reflects
    // the rows of that moment. Both the row set and `versione` must live as long as the save
    // object uses them.
    const RowSet* righe = &articolo;
    s.impostaGuardia(
        TipoArticolo,
        [righe]() -> QVariant {
            // With no row, or with one just inserted, there is no stored article to lock, and an
            // empty key says so.
            if (righe->rowCount() == 0 || righe->stato(0) == RowSet::Stato::Inserita) return {};
            // The old value is needed for a rename: after A100 is changed to B100 on screen, the
            // record to lock is still A100.
            return righe->oldValue(0, "codice_articolo");
        },
        versione);
}

}  // namespace articoli
