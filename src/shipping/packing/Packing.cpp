/*
 * Reads, checks, saves and deletes packings and fills their rows from lots, serials, orders or
 * typed articles. The lookups and the rilascio functions work on a header RowSet and a lines
 * RowSet held in memory; the database changes in salva and elimina, each inside one UnitOfWork.
 * salva runs valida first, then replaces the lines between SganciaSeriali and AgganciaSeriali, and
 * last rebuilds the stock movements from the same rows. The version string read with the header
 * travels back into salva and elimina, which hand it to TipoPacking before they write. The causale
 * decides whether rows refer to customer or supplier orders and whether those references are
 * checked.
 */
#include "shipping/packing/Packing.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shipping/ddt/MovimentiSpedizione.h"
#include "stock/Movimenti.h"
#include <QSet>

namespace packing {

namespace {

// The delivery note that ships the packing, as its message names it.
constexpr char DDTCheLaSpedisce[] =
    "(SELECT format('DDT %s del %s per %s', x.codice_bolla, to_char(x.data_bolla, 'DD/MM/YYYY'), x.codice_soggetto)"
    " FROM ddt_uscita x WHERE x.id_ddt_uscita = d.id_ddt_uscita)";

}  // namespace

// The version joins the header's xmin with the id and xmin of each line, for example
// "812/41:812,42:815", or "812/" with no lines. PostgreSQL gives a row a new xmin when it is
// written, so changing, adding or removing a single line changes the string even if the header is
// untouched. The ORDER BY keeps the string equal for equal data. The delivery note query gives
// null while the packing has no note, and the same query and message serve both saving and
// deleting.
const TipoDocumento TipoPacking({
    .nome = "Packing",
    .tabella = "packing",
    .chiave = {"id_packing"},
    .versione = "CAST(d.xmin AS text) || '/' || COALESCE((SELECT string_agg(CAST(r.id_riga_packing AS text) || ':'"
                " || CAST(r.xmin AS text), ',' ORDER BY r.id_riga_packing) FROM packing_righe r"
                " WHERE r.id_packing = d.id_packing), '')",
    .vietaSalvataggio = {{DDTCheLaSpedisce, TestoPackingInDDT}},
    .vietaEliminazione = {{DDTCheLaSpedisce, TestoPackingInDDT}},
});

namespace {

// Blank text counts as missing: "  " becomes null, while " A1 " comes back as it was, spaces
// included.
QVariant packingNullSeVuoto(const QVariant& v) {
    return v.isNull() || v.toString().trimmed().isEmpty() ? QVariant() : v;
}

// Nulls are left out but duplicates and row order stay, so a caller that counts distinct values
// must reduce the list itself, as OrdiniEsistenti does.
QList<int> packingInteri(const RowSet& righe, const QString& campo) {
    QList<int> out;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!righe.at(r, campo).isNull()) out << righe.at(r, campo).asInteger();
    return out;
}

// The null test matters because a null QVariant converts to 0 and would otherwise match an
// expected 0.
bool packingStessoIntero(const QVariant& v, int atteso) { return !v.isNull() && v.toInt() == atteso; }

// The newest BOM revision of an article, or null.
QVariant packingUltimaRevisione(Connection& db, const QString& codice) {
    // max over no rows still gives one row holding null, so an article without a bill of materials
    // gets a null revision, not an error.
    return db.scalarValue("SELECT max(revisione_articolo) FROM distinta_base WHERE codice_articolo = :a",
                          {{"a", codice}});
}

// An unknown code gives an empty set, and the callers treat it differently: aggiungiArticolo adds
// nothing, articoloDigitato keeps the code and blanks the rest.
RowSet packingArticolo(Connection& db, const QString& codice) {
    return db.query("SELECT codice_articolo, descrizione_articolo, magazzino_destinazione FROM articoli"
                    " WHERE codice_articolo = :a",
                    {{"a", codice}});
}

// A drop may complete an existing row only when the row already has the same article; a row with
// another article, or with none, is refused. Callers run this before packingRigaPerRilascio and
// before any setValue, so a refused drop leaves the rows as they were.
void packingRichiediArticolo(const RowSet& righe, int riga, const QString& articolo) {
    if (righe.at(riga, "codice_articolo").asString() != articolo) throw EKvaValidation("Articoli diversi");
}

// The statements are built once and reused. id_riga_packing is absent from the INSERT, so the
// database assigns it, and UPDATE and DELETE find the row by the key it had when read (OLD_).
// Columns that leggiRighe joins in for display, such as the description, the custom serial and the
// warehouse, are not written.
const UpdateSql& packingSqlRighe() {
    static const UpdateSql sql{
        "INSERT INTO packing_righe (id_packing, codice_articolo, revisione_articolo, id_lotto_materiale, sn,"
        " quantita_prelevata, id_picking_list, id_ordine_cliente, riga_ordine_cliente, id_ordine_fornitore,"
        " riga_ordine_fornitore) VALUES (:id_packing, :codice_articolo, :revisione_articolo, :id_lotto_materiale,"
        " :sn, :quantita_prelevata, :id_picking_list, :id_ordine_cliente, :riga_ordine_cliente,"
        " :id_ordine_fornitore, :riga_ordine_fornitore)",
        "UPDATE packing_righe SET id_packing = :id_packing, codice_articolo = :codice_articolo,"
        " revisione_articolo = :revisione_articolo, id_lotto_materiale = :id_lotto_materiale, sn = :sn,"
        " quantita_prelevata = :quantita_prelevata, id_picking_list = :id_picking_list,"
        " id_ordine_cliente = :id_ordine_cliente, riga_ordine_cliente = :riga_ordine_cliente,"
        " id_ordine_fornitore = :id_ordine_fornitore, riga_ordine_fornitore = :riga_ordine_fornitore"
        " WHERE id_riga_packing = :OLD_id_riga_packing",
        "DELETE FROM packing_righe WHERE id_riga_packing = :OLD_id_riga_packing"};
    return sql;
}

// A new header without a creation time gets the database's now(), and the cast gives that
// parameter a type even when it is null. An update writes the value as it stands. An update that
// does not hit exactly one row throws, which leaves the caller's unit of work uncommitted.
void packingScriviTestata(Connection& db, const RowSet& t, int id, bool nuova) {
    const Params p{{"id", id},
                   {"creazione", t.value(0, "data_ora_creazione")},
                   {"consegna", t.value(0, "data_ora_consegna")},
                   {"soggetto", t.value(0, "codice_soggetto")},
                   {"causale", t.value(0, "precarico_causale")}};
    if (nuova) {
        db.exec("INSERT INTO packing (id_packing, data_ora_creazione, data_ora_consegna, codice_soggetto,"
                " precarico_causale) VALUES (:id, coalesce(CAST(:creazione AS timestamp), now()), :consegna,"
                " :soggetto, :causale)",
                p);
        return;
    }
    const int n = db.exec("UPDATE packing SET data_ora_creazione = :creazione, data_ora_consegna = :consegna,"
                          " codice_soggetto = :soggetto, precarico_causale = :causale WHERE id_packing = :id",
                          p);
    if (n != 1) throw EKvaError("Errore: Packing " + QString::number(id) + " non trovata");
}

// The row the drop completes or a new one; the first item takes the target row.
int packingRigaPerRilascio(RowSet& righe, int& bersaglio) {
    // The target is passed by reference and used up here, so later items of the same drop are
    // appended. With four rows and target 2, a drop of three items fills rows 2, 4 and 5. Callers
    // that need to know whether they are on the target must look before this call.
    if (bersaglio >= 0) {
        const int r = bersaglio;
        bersaglio = -1;
        return r;
    }
    return righe.appendRow();
}

}  // namespace

CausalePacking leggiCausale(Connection& db, const QString& codice) {
    CausalePacking c;
    const RowSet r = db.query("SELECT codice_causale, descrizione_causale, attivo_passivo, carico_scarico"
                              " FROM causali WHERE codice_causale = :c",
                              {{"c", codice}});
    // An unknown code is not an error here: the caller gets a default CausalePacking whose code
    // has not been filled.
    if (r.isEmpty()) return c;
    c.codice = r.at(0, "codice_causale").asString();
    c.descrizione = r.at(0, "descrizione_causale").asString();
    c.attivoPassivo = r.at(0, "attivo_passivo").asString();
    c.caricoScarico = r.at(0, "carico_scarico").asString();
    return c;
}

// The left joins keep a packing readable when it has no delivery note, direct sale, customer or
// causale. A receipt number of 0 is turned into null. The version column is asked for with alias p
// because d is the delivery note in this statement.
RowSet leggiTestata(Connection& db, int idPacking) {
    // The version is over the packing's lines too: read in the same
    // statement, before the lines are.
    return db.query(SqlDinamico(QStringLiteral(
        "SELECT p.*, d.codice_bolla, NULLIF(v.numero_ricevuta_fiscale, 0) AS numero_ricevuta_fiscale,"
        " s.nome_soggetto, c.descrizione_causale, %1"
        " FROM packing p LEFT JOIN ddt_uscita d ON d.id_ddt_uscita = p.id_ddt_uscita"
        " LEFT JOIN vendita_diretta v ON v.id_vendita_diretta = p.id_vendita_diretta"
        " LEFT JOIN clienti_fornitori s ON s.codice_soggetto = p.codice_soggetto"
        " LEFT JOIN causali c ON c.codice_causale = p.precarico_causale WHERE p.id_packing = :id")
            .arg(TipoPacking.colonnaVersione("p"))),
        {{"id", idPacking}});
}

RowSet nuovaTestata(Connection& db) {
    // Asking for id -1 is meant to find no row but still bring the full set of columns, so a new
    // header has the same shape as a loaded one. The appended row carries NuovoId until salva
    // draws the real number.
    RowSet t = leggiTestata(db, -1);
    t.appendRow();
    t.setValue(0, "id_packing", NuovoId);
    t.setValue(0, "data_ora_creazione", db.adesso());
    return t;
}

// The left joins keep a line whose article, lot, order or serial record is gone. Serials are
// joined on article and number together, because the number alone does not identify one.
// magazzino_provenienza is not stored on the line: on each load it comes from the article's
// magazzino_destinazione. Ordering by line id keeps the rows in the order of their keys.
RowSet leggiRighe(Connection& db, int idPacking) {
    return db.query(
        "SELECT r.id_riga_packing, r.id_packing, r.codice_articolo, r.revisione_articolo, a.descrizione_articolo,"
        " r.id_lotto_materiale, l.codice_lotto_fornitore, a.magazzino_destinazione AS magazzino_provenienza,"
        " r.id_picking_list, r.id_ordine_cliente, oc.riferimento_cliente, r.riga_ordine_cliente,"
        " r.id_ordine_fornitore, r.riga_ordine_fornitore, ofo.rif_ordine, r.sn, s.custom_sn, r.quantita_prelevata"
        " FROM packing_righe r LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        " LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = r.id_lotto_materiale"
        " LEFT JOIN ordini_clienti oc ON oc.id_ordine_cliente = r.id_ordine_cliente"
        " LEFT JOIN ordini_fornitori ofo ON ofo.id_ordine_fornitore = r.id_ordine_fornitore"
        " LEFT JOIN sn s ON s.codice_articolo = r.codice_articolo AND s.sn = r.sn"
        " WHERE r.id_packing = :id ORDER BY r.id_riga_packing",
        {{"id", idPacking}});
}

// Builds a quoted, comma-separated list of article and serial run together: article AB with
// serials 7 and 8 gives 'AB7','AB8'. Rows without a serial add nothing, and no serials at all give
// an empty string.
QString SerialiInPacking(const RowSet& righe) {
    QStringList out;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (!righe.at(r, "sn").isNull())
            out << "'" + righe.at(r, "codice_articolo").asString() + righe.at(r, "sn").asString() + "'";
    return out.join(",");
}

// ---- save ----------------------------------------------------------------------------------

bool OrdiniEsistenti(Connection& db, const CausalePacking& causale, const RowSet& righe) {
    if (!causale.controllaRiferimenti()) return true;
    // The causale picks the side: an active one checks customer orders, the other kind supplier
    // orders. References on the opposite side are not looked at.
    const QList<int> ordini = packingInteri(righe, causale.attiva() ? "id_ordine_cliente" : "id_ordine_fornitore");
    if (ordini.isEmpty()) return true;
    QVariantList lista;
    for (int o : ordini) lista << o;
    const int trovati =
        causale.attiva()
            ? db.scalar<int>("SELECT count(DISTINCT id_ordine_cliente) FROM ordini_clienti"
                             " WHERE id_ordine_cliente = ANY(:o)",
                             {{"o", lista}})
            : db.scalar<int>("SELECT count(DISTINCT id_ordine_fornitore) FROM ordini_fornitori"
                             " WHERE id_ordine_fornitore = ANY(:o)",
                             {{"o", lista}});
    // Compares distinct with distinct, since several rows may name the same order. Rows with
    // orders 7, 7 and 9 need a count of 2; if 9 does not exist the count is 1 and the check fails.
    return trovati == QSet<int>(ordini.begin(), ordini.end()).size();
}

// A serial passes when it is registered for its article, or when the article's class is not
// flagged as generating serials. The second condition is a NOT EXISTS, so an article with no
// class, or one that is not in articoli, passes too. Rows without a serial are skipped, and the
// first failing row ends the check.
bool SerialiEsistenti(Connection& db, const CausalePacking& causale, const RowSet& righe) {
    if (!causale.controllaRiferimenti()) return true;
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (righe.at(r, "sn").isNull()) continue;
        const bool esiste = db.scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM sn WHERE codice_articolo = :a AND sn = :sn)"
            " OR NOT EXISTS (SELECT 1 FROM articoli a JOIN classi_articolo c USING (codice_classe_articolo)"
            " WHERE a.codice_articolo = :a AND c.genera_sn)",
            {{"a", righe.at(r, "codice_articolo").asString()}, {"sn", righe.at(r, "sn").asInteger()}});
        if (!esiste) return false;
    }
    return true;
}

// Throws at the first broken rule and writes nothing, so the caller sees one message at a time.
// The header and the presence of rows are tested before the orders and serials, and the
// requirements of single rows come last.
void valida(Connection& db, const RowSet& testata, const RowSet& righe) {
    if (testata.at(0, "codice_soggetto").asString().trimmed().isEmpty())
        throw EKvaValidation("Errore: Inserire il codice del cliente");
    const QString codiceCausale = testata.at(0, "precarico_causale").asString().trimmed();
    if (codiceCausale.isEmpty()) throw EKvaValidation("Errore: Inserire il codice causale");
    if (righe.isEmpty()) throw EKvaValidation("Errore: Inserire gli articoli relativi alla Packing");
    const CausalePacking causale = leggiCausale(db, codiceCausale);
    if (!OrdiniEsistenti(db, causale, righe)) throw EKvaValidation("Errore: Ordine inserito inesistente");
    if (!SerialiEsistenti(db, causale, righe)) throw EKvaValidation("Errore: SN inesistente");
    for (int r = 0; r < righe.rowCount(); ++r) {
        // A lot is required when the article is traceable and its class does not generate serials;
        // a traceable article with serials may go without one, and a missing class counts as not
        // generating. Without the outer coalesce, bool_or over an unknown article would give null
        // where a bool is expected.
        const bool serveLotto = db.scalar<bool>(
            "SELECT coalesce(bool_or(coalesce(a.tracciabile, false) AND NOT coalesce(c.genera_sn, false)), false)"
            " FROM articoli a LEFT JOIN classi_articolo c USING (codice_classe_articolo)"
            " WHERE a.codice_articolo = :a",
            {{"a", righe.at(r, "codice_articolo").asString()}});
        if (serveLotto && righe.at(r, "id_lotto_materiale").isNull())
            throw EKvaValidation("Errore: Inserire il lotto materiale");
        if (righe.at(r, "magazzino_provenienza").asString().trimmed().isEmpty())
            throw EKvaValidation("Errore: Inserire il codice magazzino");
    }
}

// Matches serials against the lines as stored, so it must run before the new lines are written:
// afterwards a serial removed from the packing would no longer be found and would keep its link.
void SganciaSeriali(Connection& db, int idPacking) {
    db.exec("UPDATE sn SET id_packing = NULL WHERE id_packing = :p AND EXISTS (SELECT 1 FROM packing_righe r"
            " WHERE r.id_packing = :p AND r.codice_articolo = sn.codice_articolo AND r.sn = sn.sn)",
            {{"p", idPacking}});
}

// Runs after the lines are written, since it links the serials they now contain. A serial already
// tied to a packing with a higher id keeps that link: when packing 10 is saved, a serial on
// packing 8 moves to 10, one on packing 12 stays on 12.
void AgganciaSeriali(Connection& db, int idPacking) {
    db.exec("UPDATE sn SET id_packing = :p FROM packing_righe r WHERE r.id_packing = :p"
            " AND r.codice_articolo = sn.codice_articolo AND r.sn = sn.sn"
            " AND (sn.id_packing IS NULL OR sn.id_packing <= :p)",
            {{"p", idPacking}});
}

// Rebuilds the transfer movements from scratch, so saving the same packing twice does not double
// the stock. Only movements with the transfer causale are deleted; others tied to the packing
// stay. The header passed in must already carry the final id, because both the delete and the new
// links use it.
void scriviMovimenti(Connection& db, const RowSet& testata, const RowSet& righe) {
    const int id = testata.at(0, "id_packing").asInteger();
    db.exec("DELETE FROM movimenti_magazzino WHERE id_packing = :p AND codice_causale = :c",
            {{"p", id}, {"c", CausaleTrasferimento}});
    const QString attesa = movimenti_spedizione::MagazzinoAttesaSpedizione(db);
    for (int r = 0; r < righe.rowCount(); ++r) {
        movimenti::RigaMovimento m;
        m.codiceArticolo = righe.at(r, "codice_articolo").asString();
        const Campo revisione = righe.at(r, "revisione_articolo");
        // A line without a revision is booked as revision 0.
        m.revisioneArticolo = revisione.isNull() ? 0 : revisione.asInteger();
        m.dataEOra = testata.at(0, "data_ora_creazione").asDateTime();
        m.codiceCausale = CausaleTrasferimento;
        m.idLottoMateriale = packingNullSeVuoto(righe.value(r, "id_lotto_materiale"));
        m.sn = packingNullSeVuoto(righe.value(r, "sn"));
        m.codiceSoggetto = testata.value(0, "codice_soggetto");
        // One internal movement number is drawn per line and shared by both of its movements.
        m.idMovimentoInterno = movimenti::nuovaTestata(db);
        const Decimal q = righe.at(r, "quantita_prelevata").isNull() ? Decimal(0)
                                                                       : righe.at(r, "quantita_prelevata").asDecimal();
        m.codiceMagazzino = righe.at(r, "magazzino_provenienza").asString();
        // Each line moves goods between two warehouses: a quantity of 5 is booked as -5 in the
        // source warehouse and +5 in the one for goods awaiting shipment, so the total stock stays
        // equal. A null quantity is booked as 0 on both sides.
        m.quantita = Decimal(0) - q;
        const qint64 uscita = movimenti::inserisciMovimento(db, m);
        m.codiceMagazzino = attesa;
        m.quantita = q;
        const qint64 entrata = movimenti::inserisciMovimento(db, m);
        // The packing id is put on the two movements after they are inserted. The delete at the
        // start of the next save, and the one in elimina, find them by it.
        db.exec("UPDATE movimenti_magazzino SET id_packing = :p WHERE id_movimento_magazzino IN (:u, :e)",
                {{"p", id}, {"u", uscita}, {"e", entrata}});
    }
}

// Returns the packing's id, newly drawn for a new one. Validation comes before the unit of work,
// so a refused packing takes no lock and no number. After that, all writes succeed together or the
// exception leaves them uncommitted.
int salva(Connection& db, RowSet& testata, RowSet& righe, bool nuova) {
    valida(db, testata, righe);
    int id = testata.at(0, "id_packing").asInteger();
    {
        UnitOfWork uow(db);
        // Only an existing packing has a stored version to compare, and this comes before the
        // first write so that the later steps work on a locked document.
        if (!nuova) TipoPacking.bloccaPerSalvare(db, QVariant(id), testata.value(0, "versione"));
        // A sequence does not give back numbers on rollback, so a failed first save leaves a gap
        // and the next attempt draws a new id. The loop below then replaces the id left on the
        // rows by the failed attempt, as it differs from the new one.
        if (nuova) id = db.scalar<int>("SELECT CAST(nextval('id_packing_seq') AS integer)");
        for (int r = 0; r < righe.rowCount(); ++r)
            if (!packingStessoIntero(righe.value(r, "id_packing"), id)) righe.setValue(r, "id_packing", id);
        SganciaSeriali(db, id);
        packingScriviTestata(db, testata, id, nuova);
        righe.applyUpdates(db, packingSqlRighe());
        AgganciaSeriali(db, id);
        // The movements need the real id, but the caller's header must not show it before the
        // commit, so a copy carries it.
        RowSet conNumero = testata;
        conNumero.setValue(0, "id_packing", id);
        scriviMovimenti(db, conNumero, righe);
        // The writes above changed xmin, so the version the caller holds is out of date. It is
        // read again after the last write and still inside the transaction, so that it describes
        // exactly this save and not a later one by somebody else.
        const QVariant versione = TipoPacking.leggiVersione(db, QVariant(id));
        uow.commit();
        if (testata.indexOf("versione") >= 0) testata.setValue(0, "versione", versione);
    }
    // The header and the pending changes are settled only after the commit. If a step above
    // throws, the caller's header still has its old id.
    testata.setValue(0, "id_packing", id);
    testata.commitUpdates();
    righe.commitUpdates();
    return id;
}

// ---- shipped packings and delete -------------------------------------------------------------

std::optional<DDTDellaPacking> ddtDellaPacking(Connection& db, int idPacking) {
    const RowSet r = db.query("SELECT d.codice_bolla, d.data_bolla, d.codice_soggetto FROM ddt_uscita d"
                              " JOIN packing p ON p.id_ddt_uscita = d.id_ddt_uscita WHERE p.id_packing = :p",
                              {{"p", idPacking}});
    // The inner join finds nothing both when the packing does not exist and when no delivery note
    // is linked, and both give nullopt.
    if (r.isEmpty()) return std::nullopt;
    return DDTDellaPacking{r.at(0, "codice_bolla").asString(), r.at(0, "data_bolla").asDate(),
                           r.at(0, "codice_soggetto").asString()};
}

// Builds in C++ the same wording that DDTCheLaSpedisce builds in SQL: number, date as
// day/month/year, then the subject's code. A change to one needs the same change in the other to
// keep the messages alike.
QString messaggioDDT(const DDTDellaPacking& ddt) {
    return TestoPackingInDDT.arg("DDT " + ddt.codiceBolla + " del " + ddt.dataBolla.toString("dd/MM/yyyy") + " per " +
                                 ddt.codiceSoggetto);
}

// The lock with the version check comes first, then whatever points to the packing is removed or
// released, and the packing itself goes last. Unlike scriviMovimenti, this deletes the packing's
// movements whatever their causale, and it frees each serial linked to the packing, whether or not
// a line names it. An exception before the commit keeps everything.
void elimina(Connection& db, int idPacking, const QVariant& versione) {
    UnitOfWork uow(db);
    TipoPacking.bloccaPerEliminare(db, QVariant(idPacking), versione);
    const Params p{{"p", idPacking}};
    db.exec("DELETE FROM movimenti_magazzino WHERE id_packing = :p", p);
    db.exec("DELETE FROM prelievi_x_picking_list WHERE id_packing = :p", p);
    db.exec("UPDATE sn SET id_packing = NULL WHERE id_packing = :p", p);
    // The rows go with the packing (cascading key).
    db.exec("DELETE FROM packing WHERE id_packing = :p", p);
    uow.commit();
}

// Gives one row per line with the header's columns repeated on each. The inner join means that a
// packing without lines gives no rows at all, not a lone header. The article code is also given
// without spaces, "AB 12" as "AB12".
RowSet datiStampa(Connection& db, int idPacking) {
    return db.query("SELECT p.*, r.codice_articolo, r.revisione_articolo, r.id_lotto_materiale, r.sn,"
                    " r.quantita_prelevata, r.id_picking_list, r.id_ordine_cliente, r.riga_ordine_cliente,"
                    " r.id_ordine_fornitore, r.riga_ordine_fornitore, a.descrizione_articolo,"
                    " replace(r.codice_articolo, ' ', '') AS codice_articolo_no_space"
                    " FROM packing p JOIN packing_righe r ON r.id_packing = p.id_packing"
                    " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " WHERE p.id_packing = :p ORDER BY r.id_riga_packing",
                    {{"p", idPacking}});
}

// ---- row sources ---------------------------------------------------------------------------

RowSet ordiniCliente(Connection& db, const QString& soggetto, const QStringList& articoli) {
    // An empty article list means no restriction, not no result: the cardinality test is then true
    // for each row. A null revision is returned as -1.
    return db.query("SELECT r.id_ordine_cliente, r.numero_riga, r.data_consegna_prevista, r.quantita,"
                    " o.codice_soggetto, o.riferimento_cliente, o.codice_causale, r.codice_articolo,"
                    " a.descrizione_articolo, coalesce(r.revisione_articolo, -1) AS revisione_articolo"
                    " FROM ordini_clienti_righe r JOIN ordini_clienti o USING (id_ordine_cliente)"
                    " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " WHERE r.stato_riga = 0 AND o.codice_soggetto = :s"
                    " AND (coalesce(cardinality(CAST(:a AS text[])), 0) = 0 OR r.codice_articolo = ANY(:a))"
                    " ORDER BY r.id_ordine_cliente, r.numero_riga",
                    {{"s", soggetto}, {"a", articoli}});
}

RowSet ordiniFornitori(Connection& db, const QString& soggetto) {
    // Has the same shape as ordiniCliente but without the article filter, and with rif_ordine as
    // the reference column, which filtraOrdini uses to tell the two sides apart.
    return db.query("SELECT r.id_ordine_fornitore, r.numero_riga, r.data_consegna_prevista, r.quantita,"
                    " o.codice_soggetto, o.rif_ordine, o.codice_causale, r.codice_articolo, a.descrizione_articolo,"
                    " coalesce(r.revisione_articolo, -1) AS revisione_articolo"
                    " FROM ordini_fornitori_righe r JOIN ordini_fornitori o USING (id_ordine_fornitore)"
                    " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " WHERE r.stato_riga = 0 AND o.codice_soggetto = :s ORDER BY r.id_ordine_fornitore, r.numero_riga",
                    {{"s", soggetto}});
}

// Works on a copy and leaves the caller's set alone. The causale must match exactly, while the
// search text may appear anywhere in the order number or the reference: "12" keeps orders 12, 112
// and 1205. An empty search keeps all orders of that causale.
RowSet filtraOrdini(const RowSet& ordini, const QString& causale, const QString& cerca, const QString& campoRif) {
    RowSet out = ordini;
    const QString campoId = campoRif == "rif_ordine" ? "id_ordine_fornitore" : "id_ordine_cliente";
    // Goes from the last row to the first, so deleting a row does not shift those still to be
    // examined.
    for (int r = out.rowCount() - 1; r >= 0; --r) {
        const bool causaleOk = out.at(r, "codice_causale").asString() == causale;
        const bool cercaOk = cerca.isEmpty() || out.at(r, campoId).asString().contains(cerca, Qt::CaseInsensitive) ||
                             out.at(r, campoRif).asString().contains(cerca, Qt::CaseInsensitive);
        if (!causaleOk || !cercaOk) out.deleteRow(r);
    }
    // Settles the deletions, so they do not remain as pending changes in the returned set.
    out.commitUpdates();
    return out;
}

// Offers serials that are not delivered and belong to a commessa. With filtraOrdini false, the
// order and exclusion lists have no effect. With it true, only serials planned for one of the
// orders remain, so an empty order list gives nothing, and those in esclusi drop out; the key
// there is article and number run together, such as AB7. The lateral join takes the lowest lot of
// the article and commessa, so several lots do not repeat a serial.
RowSet seriali(Connection& db, const QStringList& articoli, const QList<int>& ordini, const QStringList& esclusi,
               bool filtraOrdini) {
    QVariantList listaOrdini;
    for (int o : ordini) listaOrdini << o;
    return db.query(
        "SELECT s.sn, s.custom_sn, s.fase, s.finito, s.codice_articolo, s.codice_commessa, lp.id_ppp,"
        " lp.id_ordine_cliente, lp.numero_riga, a.descrizione_articolo, a.magazzino_destinazione,"
        " s.revisione_articolo, l.id_lotto_materiale, o.riferimento_cliente"
        " FROM sn s JOIN articoli a ON a.codice_articolo = s.codice_articolo"
        " LEFT JOIN legami_pianificazione lp ON lp.codice_commessa = s.codice_commessa AND lp.livello_legame = 0"
        " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = lp.id_ordine_cliente"
        " LEFT JOIN LATERAL (SELECT min(id_lotto_materiale) AS id_lotto_materiale FROM lotti_materiale lm"
        "   WHERE lm.codice_articolo = s.codice_articolo AND lm.codice_commessa = s.codice_commessa) l ON true"
        " WHERE NOT coalesce(s.consegnato, false) AND s.codice_commessa IS NOT NULL"
        " AND s.codice_articolo = ANY(:a)"
        " AND (NOT :f OR (lp.id_ordine_cliente = ANY(CAST(:o AS integer[]))"
        "   AND NOT coalesce((s.codice_articolo || s.sn::text) = ANY(:e), false)))"
        " ORDER BY s.codice_articolo, s.sn",
        {{"a", articoli}, {"o", listaOrdini}, {"e", esclusi}, {"f", filtraOrdini}});
}

// A causale that is not active limits the search to the supplier's articles. An active one with no
// rows yet sets nessuno, which makes lotti return nothing even when tutti is set.
FiltroLotti filtroLotti(const CausalePacking& causale, const QString& soggetto, const RowSet& righe, bool tutti,
                        RicercaLotti tipo, const QString& testo) {
    FiltroLotti f;
    f.tipo = tipo;
    f.testo = testo.trimmed();
    if (!causale.attiva()) f.fornitore = soggetto;
    else f.nessuno = righe.isEmpty();
    // Unless all lots are wanted, the search is narrowed to the articles already on the rows.
    // Repeated codes do no harm, as the list is only used with ANY.
    if (!righe.isEmpty() && !tutti) {
        for (int r = 0; r < righe.rowCount(); ++r) f.articoli << righe.at(r, "codice_articolo").asString();
    }
    return f;
}

// Each empty criterion is switched off on its own, so an empty filter lists all lots. The text
// "12" finds lots 12, 112 and 1205 by lot id, only packing 12 by packing id, and otherwise matches
// part of the article code or description, ignoring case. DISTINCT is needed because the join to
// packing_righe repeats a lot once for each line that uses it.
RowSet lotti(Connection& db, const FiltroLotti& f) {
    const int tipo = f.tipo == RicercaLotti::IdLotto ? 0 : f.tipo == RicercaLotti::IdPacking ? 1 : 2;
    return db.query(
        "SELECT DISTINCT l.id_lotto_materiale, l.codice_articolo, a.descrizione_articolo, l.quantita_lotto,"
        " l.codice_lotto_fornitore, a.magazzino_destinazione, coalesce(l.revisione_articolo, -1) AS revisione_articolo"
        " FROM lotti_materiale l JOIN articoli a ON a.codice_articolo = l.codice_articolo"
        " LEFT JOIN packing_righe pr ON pr.id_lotto_materiale = l.id_lotto_materiale"
        " WHERE NOT :nessuno"
        " AND (coalesce(:fornitore, '') = '' OR EXISTS (SELECT 1 FROM articoli_x_fornitore af"
        "   WHERE af.codice_articolo = l.codice_articolo AND af.codice_soggetto = :fornitore))"
        " AND (coalesce(cardinality(CAST(:articoli AS text[])), 0) = 0 OR l.codice_articolo = ANY(:articoli))"
        " AND (coalesce(:testo, '') = '' OR (:tipo = 0 AND l.id_lotto_materiale::text LIKE '%' || :testo || '%')"
        "   OR (:tipo = 1 AND pr.id_packing::text = :testo)"
        "   OR (:tipo = 2 AND (l.codice_articolo ILIKE '%' || :testo || '%'"
        "       OR a.descrizione_articolo ILIKE '%' || :testo || '%')))"
        " ORDER BY l.id_lotto_materiale",
        {{"nessuno", f.nessuno}, {"fornitore", f.fornitore}, {"articoli", f.articoli}, {"testo", f.testo},
         {"tipo", tipo}});
}

// ---- drops onto the rows ---------------------------------------------------------------------

Decimal quantitaDaLotto(const Decimal& quantitaLotto) { return quantitaLotto.round(0, Decimal::Rounding::HalfEven); }

// The first accepted lot completes the target row, if there is one, and the others get new rows. A
// lot already on the rows is reported and skipped, and an unknown one is skipped silently; neither
// uses up the target.
QStringList rilascioLotti(Connection& db, RowSet& righe, int bersaglio, const QList<int>& idLotti) {
    QStringList avvisi;
    const QStringList rifCliente{"id_ordine_cliente", "riga_ordine_cliente", "riferimento_cliente"};
    const QStringList rifFornitore{"id_ordine_fornitore", "riga_ordine_fornitore", "rif_ordine"};
    QVariantMap ricordati;
    for (int idLotto : idLotti) {
        // The rows are scanned again for each lot, so a lot given twice in the same drop is caught
        // the second time.
        if (packingInteri(righe, "id_lotto_materiale").contains(idLotto)) {
            avvisi << "Lotto già caricato in questa packing";
            continue;
        }
        const RowSet l = db.query("SELECT l.id_lotto_materiale, l.codice_articolo, a.descrizione_articolo,"
                                  " a.magazzino_destinazione, coalesce(l.revisione_articolo, -1) AS revisione,"
                                  " l.codice_lotto_fornitore, l.quantita_lotto FROM lotti_materiale l"
                                  " JOIN articoli a ON a.codice_articolo = l.codice_articolo"
                                  " WHERE l.id_lotto_materiale = :l",
                                  {{"l", idLotto}});
        if (l.isEmpty()) continue;
        // Must be read before packingRigaPerRilascio, which resets the target to -1.
        const bool suBersaglio = bersaglio >= 0;
        if (suBersaglio) {
            packingRichiediArticolo(righe, bersaglio, l.at(0, "codice_articolo").asString());
            for (const QString& c : rifCliente + rifFornitore) ricordati.insert(c, righe.value(bersaglio, c));
        }
        const int r = packingRigaPerRilascio(righe, bersaglio);
        righe.setValue(r, "codice_articolo", l.value(0, "codice_articolo"));
        righe.setValue(r, "descrizione_articolo", l.value(0, "descrizione_articolo"));
        righe.setValue(r, "id_lotto_materiale", idLotto);
        righe.setValue(r, "magazzino_provenienza", l.value(0, "magazzino_destinazione"));
        righe.setValue(r, "revisione_articolo", l.value(0, "revisione"));
        righe.setValue(r, "codice_lotto_fornitore", packingNullSeVuoto(l.value(0, "codice_lotto_fornitore")));
        const Decimal q = l.at(0, "quantita_lotto").isNull() ? Decimal(0) : l.at(0, "quantita_lotto").asDecimal();
        // quantitaDaLotto rounds to a whole number with halves going to the even side: 2.5 gives
        // 2, 3.5 gives 4 and 2.6 gives 3. A lot without a quantity gives 0.
        righe.setValue(r, "quantita_prelevata", QVariant::fromValue(quantitaDaLotto(q)));
        if (!suBersaglio)
            for (auto it = ricordati.cbegin(); it != ricordati.cend(); ++it) righe.setValue(r, it.key(), it.value());
    }
    return avvisi;
}

// Puts one serial on each row, with quantity 1. The first accepted serial completes the target row
// and the rest are appended; the returned list has one message for each serial refused because of
// its order.
QStringList rilascioSeriali(Connection& db, RowSet& righe, int bersaglio, int focalizzata,
                            const QList<std::pair<QString, int>>& seriali) {
    QStringList rifiuti;
    // Read once before the loop, so rows filled during the drop do not change which order is
    // accepted. With no focused row, or one without an order, no serial is refused on this ground.
    const QVariant ordineFocalizzato = focalizzata >= 0 ? righe.value(focalizzata, "id_ordine_cliente") : QVariant();
    for (const auto& [articolo, numero] : seriali) {
        // The namespace is written out because the parameter named seriali hides the function. The
        // filter is off, so neither planned orders nor serials already on the rows narrow the
        // result.
        const RowSet s = packing::seriali(db, {articolo}, {}, {}, false);
        int i = -1;
        for (int k = 0; k < s.rowCount(); ++k)
            if (s.at(k, "sn").asInteger() == numero) i = k;
        // A serial that is delivered, has no commessa or does not exist is missing from the result
        // and is passed over without a message, leaving the target free for the next one.
        if (i < 0) continue;
        const QVariant ordineSeriale = s.value(i, "id_ordine_cliente");
        // Only two known and different orders clash. With focused order 40, a serial planned for
        // 41 is refused, while one for 40 or with no order goes on.
        if (!ordineFocalizzato.isNull() && !ordineSeriale.isNull() &&
            ordineSeriale.toInt() != ordineFocalizzato.toInt()) {
            rifiuti << "Ordine cliente diverso da quello dei seriali trascinati";
            continue;
        }
        const bool suBersaglio = bersaglio >= 0;
        if (suBersaglio) packingRichiediArticolo(righe, bersaglio, articolo);
        const int r = packingRigaPerRilascio(righe, bersaglio);
        if (!suBersaglio) {
            righe.setValue(r, "codice_articolo", articolo);
            righe.setValue(r, "descrizione_articolo", s.value(i, "descrizione_articolo"));
            righe.setValue(r, "revisione_articolo", s.value(i, "revisione_articolo"));
        }
        // A target row that already has a customer order keeps it, line and reference included; an
        // empty one takes the serial's.
        if (!suBersaglio || righe.at(r, "id_ordine_cliente").isNull()) {
            righe.setValue(r, "id_ordine_cliente", ordineSeriale);
            righe.setValue(r, "riga_ordine_cliente", s.value(i, "numero_riga"));
            righe.setValue(r, "riferimento_cliente", s.value(i, "riferimento_cliente"));
        }
        righe.setValue(r, "id_lotto_materiale", s.value(i, "id_lotto_materiale"));
        righe.setValue(r, "sn", numero);
        righe.setValue(r, "custom_sn", s.value(i, "custom_sn"));
        righe.setValue(r, "magazzino_provenienza", s.value(i, "magazzino_destinazione"));
        righe.setValue(r, "quantita_prelevata", 1);
    }
    return rifiuti;
}

namespace {

// The columns of one side's order reference on a packing row.
struct PackingLatoOrdine {
    // Field names as they are called in the rows, so one routine can write either the customer or
    // the supplier columns.
    const char* ordine;
    const char* riga;
    const char* riferimento;
};

// An order row (read as `o`: article, description, revision, reference) dropped on
// the rows; warns when the packing already has it, the drop goes on.
QStringList packingRilascioOrdine(RowSet& righe, int bersaglio, const RowSet& o, const PackingLatoOrdine& lato,
                                  int idOrdine, int numeroRiga) {
    // An order line that no longer exists changes nothing and gives no warning.
    if (o.isEmpty()) return {};
    QStringList avvisi;
    const QString articolo = o.at(0, "codice_articolo").asString();
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "codice_articolo").asString() == articolo &&
            packingStessoIntero(righe.value(r, lato.ordine), idOrdine) &&
            packingStessoIntero(righe.value(r, lato.riga), numeroRiga)) {
            avvisi << "Riga ordine già inserita in packing";
            break;
        }
    // The article check follows the duplicate search but comes before the first write, so a
    // mismatch throws with the rows intact. Lot, serial and quantity are not touched, so a
    // completed row keeps the ones it had.
    if (bersaglio >= 0) packingRichiediArticolo(righe, bersaglio, articolo);
    const int r = packingRigaPerRilascio(righe, bersaglio);
    righe.setValue(r, lato.ordine, idOrdine);
    righe.setValue(r, lato.riferimento, o.value(0, "riferimento"));
    righe.setValue(r, lato.riga, numeroRiga);
    righe.setValue(r, "codice_articolo", articolo);
    righe.setValue(r, "descrizione_articolo", o.value(0, "descrizione_articolo"));
    righe.setValue(r, "revisione_articolo", o.value(0, "revisione"));
    return avvisi;
}

}  // namespace

QStringList rilascioOrdineCliente(Connection& db, RowSet& righe, int bersaglio, int idOrdine, int numeroRiga) {
    // The customer's reference is returned under the neutral name riferimento, as the supplier
    // query does, so that packingRilascioOrdine can read both results alike.
    const RowSet o = db.query("SELECT r.codice_articolo, a.descrizione_articolo, coalesce(r.revisione_articolo, -1)"
                              " AS revisione, oc.riferimento_cliente AS riferimento FROM ordini_clienti_righe r"
                              " JOIN ordini_clienti oc USING (id_ordine_cliente)"
                              " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                              " WHERE r.id_ordine_cliente = :o AND r.numero_riga = :n",
                              {{"o", idOrdine}, {"n", numeroRiga}});
    return packingRilascioOrdine(
        righe, bersaglio, o, {"id_ordine_cliente", "riga_ordine_cliente", "riferimento_cliente"}, idOrdine, numeroRiga);
}

// Always a new row, also on a target row.
QStringList rilascioOrdineFornitore(Connection& db, RowSet& righe, int idOrdine, int numeroRiga) {
    const RowSet o = db.query("SELECT r.codice_articolo, a.descrizione_articolo, coalesce(r.revisione_articolo, -1)"
                              " AS revisione, ofo.rif_ordine AS riferimento FROM ordini_fornitori_righe r"
                              " JOIN ordini_fornitori ofo USING (id_ordine_fornitore)"
                              " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                              " WHERE r.id_ordine_fornitore = :o AND r.numero_riga = :n",
                              {{"o", idOrdine}, {"n", numeroRiga}});
    // The fixed -1 means no target, so the article check is skipped and packingRigaPerRilascio
    // appends.
    return packingRilascioOrdine(righe, -1, o, {"id_ordine_fornitore", "riga_ordine_fornitore", "rif_ordine"},
                                 idOrdine, numeroRiga);
}

// Returns the index of the new row, or -1 with the rows unchanged when the article is unknown. The
// new row starts with quantity 1 and the newest revision of the bill of materials.
int aggiungiArticolo(Connection& db, RowSet& righe, const QString& codice) {
    const RowSet a = packingArticolo(db, codice);
    if (a.isEmpty()) return -1;
    const int r = righe.appendRow();
    righe.setValue(r, "codice_articolo", codice);
    righe.setValue(r, "descrizione_articolo", a.value(0, "descrizione_articolo"));
    righe.setValue(r, "magazzino_provenienza", a.value(0, "magazzino_destinazione"));
    righe.setValue(r, "revisione_articolo", packingUltimaRevisione(db, codice));
    righe.setValue(r, "quantita_prelevata", 1);
    return r;
}

// Refreshes what depends on the article after its code is typed. An unknown code stays on the row
// with empty description and warehouse, and valida later refuses the missing warehouse. A quantity
// already entered is kept; only a missing one becomes 1.
void articoloDigitato(Connection& db, RowSet& righe, int riga, const QString& codice) {
    const RowSet a = packingArticolo(db, codice);
    righe.setValue(riga, "codice_articolo", codice);
    righe.setValue(riga, "descrizione_articolo", a.isEmpty() ? QVariant() : a.value(0, "descrizione_articolo"));
    righe.setValue(riga, "magazzino_provenienza", a.isEmpty() ? QVariant() : a.value(0, "magazzino_destinazione"));
    if (righe.at(riga, "quantita_prelevata").isNull()) righe.setValue(riga, "quantita_prelevata", 1);
    righe.setValue(riga, "revisione_articolo", packingUltimaRevisione(db, codice));
}

// Looks the number up under the row's article, so the article must be set first. When the causale
// does not check references, the row is left as it is. An unknown serial throws before anything is
// written; a known one also brings the lowest lot of its commessa, or null if there is none.
void serialeDigitato(Connection& db, const CausalePacking& causale, RowSet& righe, int riga, int sn) {
    if (!causale.controllaRiferimenti()) return;
    const RowSet s = db.query("SELECT s.sn, (SELECT min(l.id_lotto_materiale) FROM lotti_materiale l"
                              " WHERE l.codice_articolo = s.codice_articolo AND l.codice_commessa = s.codice_commessa)"
                              " AS id_lotto_materiale FROM sn s WHERE s.codice_articolo = :a AND s.sn = :n",
                              {{"a", righe.at(riga, "codice_articolo").asString()}, {"n", sn}});
    if (s.isEmpty())
        throw EKvaValidation("Il Serial number inserito non è stato identificato\r\n"
                             "Correggere o premere \"ESC\" per annullare");
    righe.setValue(riga, "id_lotto_materiale", s.value(0, "id_lotto_materiale"));
    righe.setValue(riga, "sn", sn);
}

// Copies the row's customer order and line to each row with the same article. The values are taken
// before the loop, and if they are null the other rows lose their order as well.
void associaOrdineArticolo(RowSet& righe, int riga) {
    const QString articolo = righe.at(riga, "codice_articolo").asString();
    const QVariant ordine = righe.value(riga, "id_ordine_cliente");
    const QVariant numero = righe.value(riga, "riga_ordine_cliente");
    for (int r = 0; r < righe.rowCount(); ++r) {
        if (righe.at(r, "codice_articolo").asString() != articolo) continue;
        righe.setValue(r, "id_ordine_cliente", ordine);
        righe.setValue(r, "riga_ordine_cliente", numero);
    }
}

// Clears the customer order on this row alone; other rows of the same article keep theirs.
void rimuoviRiferimentoOrdine(RowSet& righe, int riga) {
    righe.setValue(riga, "id_ordine_cliente", QVariant());
    righe.setValue(riga, "riga_ordine_cliente", QVariant());
}

}  // namespace packing
