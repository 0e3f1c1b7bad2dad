/*
 * Keeps direct discharge documents in the database: reads them, works out their money, checks
 * them, then saves, confirms or deletes them together with their stock movements and the
 * customer-order lines they fulfil. Callers fill two row sets, testata for the header and righe
 * for the rows; a save computes totals and movements into them before writing them out. The
 * writing paths for stored documents first take the guard of TipoScarico with the version that was
 * read. Saves and deletes then lock the orders involved, and that order of locks, document first
 * and orders by key, has to stay the same in each of them. After a save or a confirmation the new
 * version goes back into testata, so that the next command on the same copy is accepted.
 */
#include "stock/scarichi/Scarichi.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "db/KvaUtilsPuri.h"
#include "stock/Movimenti.h"
#include <QDateTime>

namespace scarichi {

namespace {

// The invoice that bills an order line a row of the document fulfilled (the
// invoicing links the lines it bills): its number, the key while it has none.
constexpr char FatturaDelloScarico[] =
    "(SELECT COALESCE(CAST(f.numero_fattura AS text), CAST(f.id_fattura_vendita AS text))"
    " FROM fatture_vendita f WHERE f.id_fattura_vendita IN"
    " (SELECT o.id_fattura_vendita FROM acq_custom.gestione_scarichi_righe s"
    "  JOIN ordini_clienti_righe o ON o.id_ordine_cliente = s.id_ordine_cliente"
    "   AND o.numero_riga = s.numero_riga_ordine"
    "  WHERE s.id_gestione_scarichi = d.id_gestione_scarichi)"
    " ORDER BY f.anno, f.numero_fattura, f.id_fattura_vendita LIMIT 1)";

}  // namespace

// Every save draws a new movement header for the document: the header's row
// changes with every save.
const TipoDocumento TipoScarico({
    .nome = QStringLiteral("Scarico diretto"),
    .tabella = "acq_custom.gestione_scarichi",
    .chiave = {"id_gestione_scarichi"},
    .vietaSalvataggio = {{FatturaDelloScarico, ErroreScaricoFatturato + "%1"}},
    .vietaEliminazione = {{FatturaDelloScarico, ErroreScaricoFatturato + "%1"}},
});

// Has to stay below TipoScarico: objects of one source file are initialised in the order they are
// defined, and this one takes that kind as its argument.
const ComandoDocumento ConfermaScarico(TipoScarico, QStringLiteral("Conferma scarico diretto"));

namespace {

// A header carrying this id has no row in the database yet: the guard is skipped for it and scrivi
// draws the real number from the sequence.
constexpr int ScarichiChiaveProvvisoria = ChiaveProvvisoria;

// Chooses which guard of TipoScarico runs: scrivi asks for the save's, eliminaScarico and
// eliminaDocumento for the delete's.
enum class Guardia { Salvataggio, Eliminazione };

// The document's guard (none for a document not stored yet), then the header
// rows of the orders whose lines it fulfils, its stored rows' and those of
// `copia` (a save's rows), locked in key order in one statement; then the
// guard's states asked once more: the invoicing links an order's lines under
// that order's lock, and what it committed while this command waited there
// is seen only now. The keys of the orders locked.
QVariantList scarichiBloccaConOrdini(Connection& db, int id, const QVariant& versione, Guardia guardia,
                                     const RowSet* copia) {
    // A lambda because the same question is put twice with the same version, before and after the
    // wait for the order locks. Nothing is written in between, so this command cannot make its own
    // second check fail.
    const auto guarda = [&] {
        if (id == ScarichiChiaveProvvisoria) return;
        if (guardia == Guardia::Eliminazione) TipoScarico.bloccaPerEliminare(db, QVariant(id), versione);
        else TipoScarico.bloccaPerSalvare(db, QVariant(id), versione);
    };
    // The document is locked before its orders. A command that took the orders first could hold
    // what another one, already holding the document, is waiting for.
    guarda();
    // The deletes pass no copy, so the loop is skipped and the list stays empty; the orders then
    // come from the stored rows alone. Rows without an order are left out, and an order named by
    // several rows does no harm, because the query returns each header once.
    QVariantList daCopia;
    for (int r = 0; copia && r < copia->rowCount(); ++r)
        if (!copia->at(r, "id_ordine_cliente").isNull()) daCopia << copia->value(r, "id_ordine_cliente");
    // Both sources are needed: a row removed from the copy still has its order in the stored rows,
    // and a row just added has it only in the copy. With order 9 stored and 12 and 7 in the copy,
    // the locks are taken as 7, 9, 12, so two commands sharing orders ask for them in the same
    // sequence.
    const RowSet bloccati = db.query(
        "SELECT id_ordine_cliente FROM ordini_clienti WHERE id_ordine_cliente IN"
        " (SELECT s.id_ordine_cliente FROM acq_custom.gestione_scarichi_righe s WHERE s.id_gestione_scarichi = :id)"
        " OR id_ordine_cliente = ANY (CAST(:copia AS integer[]))"
        " ORDER BY id_ordine_cliente FOR UPDATE",
        {{"id", id}, {"copia", daCopia}});
    QVariantList ordini;
    for (int r = 0; r < bloccati.rowCount(); ++r) ordini << bloccati.value(r, "id_ordine_cliente");
    // Without orders there was no wait on an order lock during which an invoice could have been
    // committed, so one check is enough.
    if (!ordini.isEmpty()) guarda();
    return ordini;
}

// Brings a quantity or price to the four decimals the row total works with; a null value counts as
// 0.
Decimal scarichiQuattro(const QVariant& v) { return RoundTo4Decimals(decimale(v)); }

// Turns a null that still carries a type into a plain empty QVariant, so that a missing revision,
// lot or serial number is passed on in one form.
QVariant scarichiNullabile(const QVariant& v) { return v.isNull() ? QVariant() : v; }

}  // namespace

// ---- money ----------------------------------------------------------------------------------

QVariant totaleRiga(const QVariant& quantita, const QVariant& prezzo, const QVariant& s1, const QVariant& s2,
                    const QVariant& s3, const QVariant& s4) {
    // A missing price is not a price of 0: the first gives a null total, the second a total of 0.
    // The test comes before the arithmetic because decimale would turn the null into 0.
    if (prezzo.isNull() || !prezzo.isValid()) return {};
    // The product rounds half to even, unlike the final step: 0.0125 x 0.5 = 0.00625 becomes
    // 0.0062. An ordinary row of 3 at 10.50 with discounts 10 and 5 goes 31.50, 28.35, 26.9325 and
    // ends as 26.93.
    const Decimal importo = scarichiQuattro(quantita).multiply(scarichiQuattro(prezzo), 4, Decimal::Rounding::HalfEven);
    const Decimal scontato =
        KvaUtils::ApplyCascadeDiscounts(importo, decimale(s1), decimale(s2), decimale(s3), decimale(s4));
    return QVariant::fromValue(RoundTo2Decimals(scontato));
}

// The one place that maps row columns to the formula. Both the header sum and the value put on the
// movements go through it, so the two agree row by row.
QVariant totaleRiga(const RowSet& righe, int riga) {
    return totaleRiga(righe.value(riga, "quantita"), righe.value(riga, "prezzo_unitario"),
                      righe.value(riga, "sconto_1"), righe.value(riga, "sconto_2"), righe.value(riga, "sconto_3"),
                      righe.value(riga, "sconto_4"));
}

// Adds totals already rounded to cents, so the sum matches the printed rows: two rows of 1 at
// 0.125 give 0.13 + 0.13 = 0.26, not 0.25. An empty row set gives 0.
Decimal sommaRighe(const RowSet& righe) {
    Decimal s;
    for (int r = 0; r < righe.rowCount(); ++r) s += decimale(totaleRiga(righe, r));
    return s;
}

// Nulls become 0 here and a zero ends the text, so 10, null, 5 gives "10".
QString componiSconti(const QVariant& s1, const QVariant& s2, const QVariant& s3, const QVariant& s4) {
    return KvaUtils::TestoSconti({decimale(s1), decimale(s2), decimale(s3), decimale(s4)});
}

// ---- reading --------------------------------------------------------------------------------

RowSet leggiTestata(Connection& db, int id) {
    // The version is an expression supplied by the document kind, which is why the statement is
    // assembled at run time. Its column has to be in the result, since saves and deletes hand it
    // back to the guard.
    return db.query(SqlDinamico(QStringLiteral("SELECT s.*, %1 FROM acq_custom.gestione_scarichi s"
                    " WHERE s.id_gestione_scarichi = :id").arg(TipoScarico.colonnaVersione("s"))),
                    {{"id", id}});
}

RowSet testataNuova(Connection& db, int anno) {
    // Run for its columns, not for data: no document is expected under id -1, so the result is an
    // empty row set with the same columns as a stored header, the version included, and the single
    // new row is then appended to it.
    RowSet t = leggiTestata(db, -1);
    t.appendRow();
    t.setValue(0, "id_gestione_scarichi", ScarichiChiaveProvvisoria);
    t.setValue(0, "anno", anno);
    t.setValue(0, "data_ora_vendita", db.adesso());
    // 0 stands for no movement header yet; scriviMovimenti deletes an old one only when this
    // number is above 0.
    t.setValue(0, "id_movimento_interno", 0);
    t.setValue(0, "controllata", false);
    for (const char* c : {"sc_maggior_percentuale_su_totale", "sc_maggior_valuta_su_totale",
                          "totale_sconti_maggiorazioni", "imponibile1"})
        t.setValue(0, c, QVariant::fromValue(Decimal()));
    return t;
}

// The three cast columns do not belong to the table. They give the row set typed places to hold
// computed values, and updateRighe does not name them, so what is put there is not stored.
RowSet leggiRighe(Connection& db, int id) {
    return db.query(
        "SELECT r.*, CAST('' AS varchar(255)) AS tot_sconto, CAST(NULL AS numeric) AS totale_imponibile_riga,"
        " CAST(NULL AS text) AS apri"
        " FROM acq_custom.gestione_scarichi_righe r WHERE id_gestione_scarichi = :id ORDER BY numero_riga",
        {{"id", id}});
}

// Looks at the numbers and not at the position of the rows, so it also holds for a row set in
// another order: 1, 5, 2 gives 5. An empty set gives 0.
int numeroRigaMassimo(const RowSet& righe) {
    int massimo = 0;
    for (int r = 0; r < righe.rowCount(); ++r) massimo = std::max(massimo, righe.at(r, "numero_riga").asInteger());
    return massimo;
}

// When several default lists cover the day, the lowest code wins, and within it the highest
// revision. A list with a null start or end date is not found, because BETWEEN is then not true.
std::pair<QString, QString> listinoDefault(Connection& db, const QDate& giorno) {
    const RowSet rs = db.query(
        "SELECT codice_listino, descrizione_listino FROM listini"
        " WHERE listino_default AND :giorno BETWEEN validita_dal AND validita_al"
        " ORDER BY codice_listino, revisione_listino DESC LIMIT 1",
        {{"giorno", giorno}});
    if (rs.isEmpty()) return {};
    return {rs.at(0, "codice_listino").asString(), rs.at(0, "descrizione_listino").asString()};
}

QVariant valoreRicevuteFiscali(Connection& db) {
    const RowSet rs =
        db.query("SELECT value FROM sys_config_kanvatra WHERE categoria = 'Ricevute_Fiscali'"
                 " ORDER BY sub_categoria, key LIMIT 1");
    return rs.isEmpty() ? QVariant() : rs.value(0, "value");
}

// The comparison is with the exact text: "TRUE" or "1" reads as off.
bool ricevuteAttive(Connection& db) { return Campo(valoreRicevuteFiscali(db)).asString() == "true"; }

// The left join keeps an article that has no cost row for the revision, with a null cost. The cast
// gives the parameter a type even when it is null, so that coalesce can fall back to -1.
RowSet leggiArticolo(Connection& db, const QString& codice, const QVariant& revisione) {
    return db.query(
        "SELECT a.codice_articolo, a.descrizione_articolo, a.codice_unita_misura, a.magazzino_destinazione,"
        " k.costo_standard_mp FROM articoli a LEFT JOIN costi_x_articolo k ON k.codice_articolo = a.codice_articolo"
        "  AND k.revisione_articolo = coalesce(CAST(:revisione AS integer), -1)"
        " WHERE a.codice_articolo = :codice",
        {{"codice", codice}, {"revisione", scarichiNullabile(revisione)}});
}

// A bill of materials has many rows for one revision, hence the DISTINCT. An article without one
// gives an empty list.
QList<int> revisioniArticolo(Connection& db, const QString& codice) {
    const RowSet rs = db.query(
        "SELECT DISTINCT revisione_articolo FROM distinta_base WHERE codice_articolo = :codice"
        " ORDER BY revisione_articolo DESC",
        {{"codice", codice}});
    QList<int> out;
    for (int r = 0; r < rs.rowCount(); ++r) out << rs.at(r, "revisione_articolo").asInteger();
    return out;
}

// The 0 in the condition is RigaOrdineAperta. A line whose article code matches no article is
// still returned, with a null warehouse.
RowSet righeOrdineAperte(Connection& db, int idOrdine) {
    return db.query(
        "SELECT r.numero_riga, r.codice_articolo, r.descrizione_riga, r.codice_unita_misura, r.prezzo_unitario,"
        " r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, r.quantita, a.magazzino_destinazione"
        " FROM ordini_clienti_righe r LEFT JOIN articoli a USING (codice_articolo)"
        " WHERE r.id_ordine_cliente = :ordine AND r.stato_riga = 0 ORDER BY r.numero_riga",
        {{"ordine", idOrdine}});
}

// ---- checks ---------------------------------------------------------------------------------

void valida(Connection& db, const RowSet& righe, bool pagata, const QVariant& corrispettivoPagato) {
    // Only the presence of the amount is tested, so a payment of 0 passes. Neither scrivi nor
    // salva runs these checks: the caller does so before saving.
    if (pagata && (corrispettivoPagato.isNull() || !corrispettivoPagato.isValid()))
        throw EKvaValidation(ErrorePagato);
    if (righe.isEmpty()) throw EKvaValidation(ErroreNessunaRiga);
    for (int r = 0; r < righe.rowCount(); ++r) {
        // The two flags are read from the article and its class for each row, not taken from the
        // row set. An article without a class counts as not generating serial numbers.
        const RowSet flag = db.query(
            "SELECT coalesce(a.tracciabile, false) AS tracciabile, coalesce(c.genera_sn, false) AS genera_sn"
            " FROM articoli a LEFT JOIN classi_articolo c USING (codice_classe_articolo)"
            " WHERE a.codice_articolo = :codice",
            {{"codice", righe.value(r, "codice_articolo")}});
        // With no article found both flags are false, and neither a lot nor a serial number is
        // asked for.
        const bool tracciabile = !flag.isEmpty() && flag.at(0, "tracciabile").asBoolean();
        const bool generaSn = !flag.isEmpty() && flag.at(0, "genera_sn").asBoolean();
        // A traceable article needs exactly one of the two: the serial number when its class
        // generates them, the lot otherwise. The first row that fails ends the check.
        if (tracciabile && !generaSn && righe.at(r, "id_lotto_materiale").isNull()) throw EKvaValidation(ErroreLotto);
        if (tracciabile && generaSn && righe.at(r, "sn").isNull()) throw EKvaValidation(ErroreSerial);
        // Required of each row, traceable or not, and a code made only of blanks counts as
        // missing. The movement takes its warehouse from this column.
        if (righe.at(r, "codice_magazzino").asString().trimmed().isEmpty())
            throw EKvaValidation(ErroreMagazzino + righe.at(r, "numero_riga").asString());
    }
}

// ---- save -----------------------------------------------------------------------------------

Totali calcolaTotali(const RowSet& testata, const RowSet& righe) {
    // Only computes and leaves both row sets untouched, so it can also serve for a preview. The
    // discounts and the document total are derived from the same sum and the same two header
    // values, a null counting as 0.
    Totali t;
    t.somma = sommaRighe(righe);
    const Decimal p = decimale(testata.value(0, "sc_maggior_percentuale_su_totale"));
    const Decimal a = decimale(testata.value(0, "sc_maggior_valuta_su_totale"));
    t.scontiMaggiorazioni = scontiMaggiorazioni(t.somma, p, a);
    t.totale = totaleDocumento(t.somma, p, a);
    return t;
}

namespace {

void scriviTotali(RowSet& testata, const RowSet& righe) {
    const Totali t = calcolaTotali(testata, righe);
    // Nulls become 0 before they are stored because totaliRicevuta multiplies and adds these
    // columns in SQL, where a null would carry through the arithmetic. The totals above do not
    // change, as they already counted a null as 0.
    for (const char* c : {"sc_maggior_percentuale_su_totale", "sc_maggior_valuta_su_totale"})
        if (testata.value(0, c).isNull()) testata.setValue(0, c, QVariant::fromValue(Decimal()));
    testata.setValue(0, "totale_sconti_maggiorazioni", QVariant::fromValue(t.scontiMaggiorazioni));
    testata.setValue(0, "imponibile1", QVariant::fromValue(t.somma));
    testata.setValue(0, "totale_documento", QVariant::fromValue(t.totale));
}

void scriviMovimenti(Connection& db, RowSet& testata, RowSet& righe) {
    // A save does not adjust the old movements: it drops them with their header and writes a full
    // new set, so changed, added and removed rows need no separate handling.
    const int vecchia = testata.at(0, "id_movimento_interno").asInteger();
    if (vecchia > 0) movimenti::eliminaTestata(db, vecchia);
    const int nuova = movimenti::nuovaTestata(db);
    // Set in memory only; scrivi stores it afterwards with the header. Without it the next save or
    // delete could not find these movements.
    testata.setValue(0, "id_movimento_interno", nuova);
    for (int r = 0; r < righe.rowCount(); ++r) {
        movimenti::RigaMovimento m;
        m.codiceArticolo = righe.at(r, "codice_articolo").asString();
        m.revisioneArticolo = scarichiNullabile(righe.value(r, "revisione_articolo"));
        m.dataEOra = testata.at(0, "data_ora_vendita").asDateTime();
        m.codiceCausale = CausaleScarico;
        m.codiceMagazzino = righe.at(r, "codice_magazzino").asString();
        // Goods leave the warehouse, so the sign is turned: a row of 5 becomes a movement of -5.
        m.quantita = -decimale(righe.value(r, "quantita"));
        m.idMovimentoInterno = nuova;
        m.rigaDocumento = righe.value(r, "numero_riga");
        m.idLottoMateriale = scarichiNullabile(righe.value(r, "id_lotto_materiale"));
        m.sn = scarichiNullabile(righe.value(r, "sn"));
        // The value recorded on the movement is the row's discounted total, 0 when the row has no
        // price.
        m.costi.standardMp = decimale(totaleRiga(righe, r));
        movimenti::inserisciMovimento(db, m);
        if (righe.at(r, "id_ordine_cliente").isNull()) continue;
        const int collegata = aggiornaRigaOrdine(db, righe.at(r, "id_ordine_cliente").asInteger(),
                                                 righe.at(r, "numero_riga_ordine").asInteger(),
                                                 decimale(righe.value(r, "quantita")));
        if (collegata != righe.at(r, "numero_riga_ordine").asInteger())
            righe.setValue(r, "numero_riga_ordine", collegata);
    }
}

}  // namespace

int salva(Connection& db, RowSet& testata, RowSet& righe) {
    const auto scriviScarico = [&](const DocumentoBloccato& scarico) { return QVariant(scrivi(scarico, testata, righe)); };
    const QVariant id = testata.value(0, "id_gestione_scarichi");
    // The flag is true for a document already stored and false for one that still has the
    // provisional id.
    const int salvato = Campo(TipoScarico.salvaCopia(db, Campo(id).asInteger() != ScarichiChiaveProvvisoria, id,
                                                     testata.value(0, "versione"), scriviScarico))
                            .asInteger();
    // Reached only when the save has gone through. An exception skips both calls, and the row sets
    // keep their changes as pending.
    testata.commitUpdates();
    righe.commitUpdates();
    return salvato;
}

int scrivi(const DocumentoBloccato& scarico, RowSet& testata, RowSet& righe) {
    Connection& db = scarico.db();
    int id = testata.at(0, "id_gestione_scarichi").asInteger();
    // Comes before any write, and receives the rows about to be saved so that orders added in this
    // edit are locked too.
    scarichiBloccaConOrdini(db, id, testata.value(0, "versione"), Guardia::Salvataggio, &righe);
    // Drawn after the checks, so a refused save uses up no number. A sequence is not rolled back,
    // so a failure further down leaves a gap.
    if (id == ScarichiChiaveProvvisoria)
        id = db.scalar<int>("SELECT CAST(nextval('acq_custom.id_scarico_seq') AS integer)");
    scriviTotali(testata, righe);
    // Has to run before the two applyUpdates: it changes the movement header's id in testata and
    // the order line numbers in righe, and those calls store them.
    scriviMovimenti(db, testata, righe);
    // For a new document the row sets still hold 999999999, so the real id is passed beside their
    // values.
    const QVariantMap chiave{{"id_gestione_scarichi", id}};
    // The header goes first, so that the rows of a new document are inserted under a header that
    // exists.
    testata.applyUpdates(db, updateTestata(), chiave);
    righe.applyUpdates(db, updateRighe(), chiave);
    // Read after the writes, since the save itself changes the version; with the old one the next
    // save of this copy would be refused.
    testata.setValue(0, "versione", TipoScarico.leggiVersione(db, QVariant(id)));
    return id;
}

int aggiornaRigaOrdine(Connection& db, int idOrdine, int numeroRiga, const Decimal& consegnata) {
    // The order's header row serialises two discharges splitting lines of one order.
    db.query("SELECT 1 FROM ordini_clienti WHERE id_ordine_cliente = :ordine FOR UPDATE", {{"ordine", idOrdine}});
    // Read only once the lock is held, so the quantity is the one left by any split that was
    // committed during the wait.
    const RowSet riga = db.query(
        "SELECT quantita FROM ordini_clienti_righe WHERE id_ordine_cliente = :ordine AND numero_riga = :riga",
        {{"ordine", idOrdine}, {"riga", numeroRiga}});
    if (riga.isEmpty())
        throw EKvaValidation(QStringLiteral("Errore: Riga %1 dell'ordine cliente %2 non trovata")
                                 .arg(numeroRiga)
                                 .arg(idOrdine));
    const Decimal ordinata = riga.at(0, "quantita").asDecimal();
    const Params chiave{{"ordine", idOrdine}, {"riga", numeroRiga}, {"stato", RigaOrdineEvasa}};
    // Delivering 10 or 12 of an ordered 10 closes the line in the same way: the ordered quantity
    // stays 10 and no new line is added.
    if (consegnata >= ordinata) {
        db.exec("UPDATE ordini_clienti_righe SET stato_riga = :stato, data_operazione = current_date"
                " WHERE id_ordine_cliente = :ordine AND numero_riga = :riga",
                chiave);
        return numeroRiga;
    }
    db.exec("UPDATE ordini_clienti_righe SET quantita = :resto WHERE id_ordine_cliente = :ordine"
            " AND numero_riga = :riga",
            {{"ordine", idOrdine}, {"riga", numeroRiga}, {"resto", QVariant::fromValue(ordinata - consegnata)}});
    // The order lock keeps another split that takes it from computing the same highest number
    // before this line is inserted.
    const int nuova = db.scalar<int>(
        "SELECT CAST(max(numero_riga) + 1 AS integer) FROM ordini_clienti_righe WHERE id_ordine_cliente = :ordine",
        {{"ordine", idOrdine}});
    // Price, discounts, article and references are copied from the line being split, so both parts
    // keep the same terms. Only the number, dates, quantity and state are new, and the two
    // quantities add up to the original: 6 + 4 = 10.
    db.exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, data_inserimento, quantita, stato_riga,"
            " data_operazione, prezzo_unitario, codice_articolo, descrizione_riga, revisione_articolo,"
            " data_consegna_prevista, id_offerta, revisione_offerta, id_progetto, codice_unita_misura, rif_riga,"
            " riga_offerta, sconto_1, sconto_2, sconto_3, sconto_4, percentuale_provvigioni, provvigione)"
            " SELECT id_ordine_cliente, :nuova, now(), :consegnata, :stato, current_date, prezzo_unitario,"
            " codice_articolo, descrizione_riga, revisione_articolo, data_consegna_prevista, id_offerta,"
            " revisione_offerta, id_progetto, codice_unita_misura, rif_riga, riga_offerta, sconto_1, sconto_2,"
            " sconto_3, sconto_4, percentuale_provvigioni, provvigione"
            " FROM ordini_clienti_righe WHERE id_ordine_cliente = :ordine AND numero_riga = :riga",
            {{"ordine", idOrdine},
             {"riga", numeroRiga},
             {"nuova", nuova},
             {"consegnata", QVariant::fromValue(consegnata)},
             {"stato", RigaOrdineEvasa}});
    return nuova;
}

// ---- deletes and confirmation ---------------------------------------------------------------

void eliminaScarico(const DocumentoBloccato& documento, const RowSet& testata) {
    Connection& db = documento.db();
    const int id = Campo(documento.id()).asInteger();
    // The value as loaded, not as edited since: it names the movements belonging to the version
    // that the guard compares below.
    const int letto = Campo(testata.oldValue(0, "id_movimento_interno")).asInteger();
    // A save since would have moved other goods under another movement header
    // than the one read: the version the guard compared tells. The orders'
    // locks come after it, and its states are asked again under them.
    const QVariantList ordini =
        scarichiBloccaConOrdini(db, id, testata.oldValue(0, "versione"), Guardia::Eliminazione, nullptr);
    if (letto > 0) movimenti::eliminaTestata(db, letto);
    // Must run while the document's rows still exist, because they tell which order lines to
    // reopen.
    db.exec("UPDATE ordini_clienti_righe o SET stato_riga = :aperta, data_operazione = NULL"
            " FROM acq_custom.gestione_scarichi_righe s"
            " WHERE s.id_gestione_scarichi = :id AND o.id_ordine_cliente = s.id_ordine_cliente"
            " AND o.numero_riga = s.numero_riga_ordine",
            {{"id", id}, {"aperta", RigaOrdineAperta}});
    // The reopened lines join the open rest of their own orders only, under
    // the locks taken above.
    if (!ordini.isEmpty())
        db.query("SELECT count(*) FROM compatta_righe_ordini(CAST(:ordini AS integer[]))", {{"ordini", ordini}});
    // Comes last, since the reopening above joins the rows of this document.
    db.exec("DELETE FROM acq_custom.gestione_scarichi WHERE id_gestione_scarichi = :id", {{"id", id}});
}

void eliminaDocumento(Connection& db, int id, const QVariant& versione) {
    // Both deletes belong to one transaction: an exception before commit() leaves the order and
    // the document in place.
    UnitOfWork uow(db);
    scarichiBloccaConOrdini(db, id, versione, Guardia::Eliminazione, nullptr);
    // Runs before the document is deleted because it counts its rows. An order of 3 lines goes
    // when 3 rows here name it and stays when only 2 do; its lines are then left as they are, not
    // reopened.
    db.exec("DELETE FROM ordini_clienti o"
            " WHERE o.id_ordine_cliente IN (SELECT id_ordine_cliente FROM acq_custom.gestione_scarichi_righe"
            "   WHERE id_gestione_scarichi = :id)"
            " AND (SELECT count(*) FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = o.id_ordine_cliente)"
            "   = (SELECT count(*) FROM acq_custom.gestione_scarichi_righe s"
            "      WHERE s.id_gestione_scarichi = :id AND s.id_ordine_cliente = o.id_ordine_cliente)",
            {{"id", id}});
    db.exec("DELETE FROM acq_custom.gestione_scarichi WHERE id_gestione_scarichi = :id", {{"id", id}});
    uow.commit();
}

void conferma(Connection& db, RowSet& testata) {
    UnitOfWork uow(db);
    // Uses the id and version as loaded, so an edit in memory cannot direct the lock to another
    // document.
    ConfermaScarico.blocca(db, testata.oldValue(0, "id_gestione_scarichi"), testata.oldValue(0, "versione"));
    testata.setValue(0, "controllata", true);
    // No separate key is needed here: the document is already stored and its row is found through
    // the OLD_ id.
    testata.applyUpdates(db, updateTestata());
    // Read inside the transaction after the update, so that it is the version this confirmation
    // produced.
    testata.setValue(0, "versione", TipoScarico.leggiVersione(db, testata.oldValue(0, "id_gestione_scarichi")));
    uow.commit();
}

// ---- statements -----------------------------------------------------------------------------

const UpdateSql& updateTestata() {
    // Built once, on the first call, and shared afterwards. Parameters are matched to columns by
    // name, and those starting with OLD_ carry the value as loaded. A column added to the table
    // must be added to both the INSERT and the UPDATE to be saved.
    static const UpdateSql sql{
        "INSERT INTO acq_custom.gestione_scarichi (id_gestione_scarichi, data_ora_vendita, anno, note,"
        " corrispettivo_pagato, totale_documento, sc_maggior_percentuale_su_totale, sc_maggior_valuta_su_totale,"
        " totale_sconti_maggiorazioni, imponibile1, controllata, id_movimento_interno) VALUES"
        " (:id_gestione_scarichi, :data_ora_vendita, :anno, :note, :corrispettivo_pagato, :totale_documento,"
        " :sc_maggior_percentuale_su_totale, :sc_maggior_valuta_su_totale, :totale_sconti_maggiorazioni,"
        " :imponibile1, :controllata, :id_movimento_interno)",
        "UPDATE acq_custom.gestione_scarichi SET data_ora_vendita = :data_ora_vendita, anno = :anno, note = :note,"
        " corrispettivo_pagato = :corrispettivo_pagato, totale_documento = :totale_documento,"
        " sc_maggior_percentuale_su_totale = :sc_maggior_percentuale_su_totale,"
        " sc_maggior_valuta_su_totale = :sc_maggior_valuta_su_totale,"
        " totale_sconti_maggiorazioni = :totale_sconti_maggiorazioni, imponibile1 = :imponibile1,"
        " controllata = :controllata, id_movimento_interno = :id_movimento_interno"
        " WHERE id_gestione_scarichi = :OLD_id_gestione_scarichi",
        "DELETE FROM acq_custom.gestione_scarichi WHERE id_gestione_scarichi = :OLD_id_gestione_scarichi"};
    return sql;
}

const UpdateSql& updateRighe() {
    // The update looks for the row under its old number, so a row loaded as 3 and renumbered 2 is
    // still found. Missing discounts are stored as 0, and the casts give a null parameter its
    // type.
    static const UpdateSql sql{
        "INSERT INTO acq_custom.gestione_scarichi_righe (id_gestione_scarichi, numero_riga, codice_articolo,"
        " revisione_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2,"
        " sconto_3, sconto_4, codice_magazzino, id_lotto_materiale, sn, id_ordine_cliente, numero_riga_ordine)"
        " VALUES (:id_gestione_scarichi, :numero_riga, :codice_articolo, :revisione_articolo, :descrizione_riga,"
        " :codice_unita_misura, :quantita, :prezzo_unitario, coalesce(CAST(:sconto_1 AS numeric), 0),"
        " coalesce(CAST(:sconto_2 AS numeric), 0), coalesce(CAST(:sconto_3 AS numeric), 0),"
        " coalesce(CAST(:sconto_4 AS numeric), 0), :codice_magazzino, :id_lotto_materiale, :sn,"
        " :id_ordine_cliente, :numero_riga_ordine)",
        "UPDATE acq_custom.gestione_scarichi_righe SET numero_riga = :numero_riga,"
        " codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
        " descrizione_riga = :descrizione_riga, codice_unita_misura = :codice_unita_misura, quantita = :quantita,"
        " prezzo_unitario = :prezzo_unitario, sconto_1 = coalesce(CAST(:sconto_1 AS numeric), 0),"
        " sconto_2 = coalesce(CAST(:sconto_2 AS numeric), 0), sconto_3 = coalesce(CAST(:sconto_3 AS numeric), 0),"
        " sconto_4 = coalesce(CAST(:sconto_4 AS numeric), 0), codice_magazzino = :codice_magazzino,"
        " id_lotto_materiale = :id_lotto_materiale, sn = :sn, id_ordine_cliente = :id_ordine_cliente,"
        " numero_riga_ordine = :numero_riga_ordine"
        " WHERE id_gestione_scarichi = :OLD_id_gestione_scarichi AND numero_riga = :OLD_numero_riga",
        "DELETE FROM acq_custom.gestione_scarichi_righe WHERE id_gestione_scarichi = :OLD_id_gestione_scarichi"
        " AND numero_riga = :OLD_numero_riga"};
    return sql;
}

// A header with rows worth 100.00, a percentage of -10 and an amount of 5 gives sconto1 -10,
// sconto2 5 and a final 95. The percentage applies to the sum rounded once, while totale_ivato
// adds rows rounded singly. The amount counts only when the stored document total is not 0. The
// left join keeps a document without rows, with a sum of 0; an unknown id gives no row.
RowSet totaliRicevuta(Connection& db, int id) {
    // totale_imponibile_scontato: RoundTo2Decimals(RoundTo2Decimals(sconto1) + totale_ivato + sconto2), whose
    // rule is arrotondamentomatematico's.
    return db.query(
        "SELECT x.totale_ivato, x.sconto1, x.sconto2,"
        " arrotondamentomatematico(arrotondamentomatematico(x.sconto1) + x.totale_ivato + x.sconto2)"
        "   AS totale_imponibile_scontato"
        " FROM (SELECT coalesce(sum(arrotondamentomatematico(get_prezzo_scontato(r.prezzo_unitario, r.sconto_1,"
        "   r.sconto_2, r.sconto_3, r.sconto_4) * r.quantita)), 0) AS totale_ivato,"
        "  arrotondamentomatematico(round(coalesce(sum(get_prezzo_scontato(r.prezzo_unitario, r.sconto_1, r.sconto_2,"
        "   r.sconto_3, r.sconto_4) * r.quantita), 0), 2) * t.sc_maggior_percentuale_su_totale / 100) AS sconto1,"
        "  CASE WHEN coalesce(t.totale_documento, 0) <> 0"
        "   THEN arrotondamentomatematico(t.sc_maggior_valuta_su_totale) ELSE 0 END AS sconto2"
        "  FROM acq_custom.gestione_scarichi t"
        "  LEFT JOIN acq_custom.gestione_scarichi_righe r USING (id_gestione_scarichi)"
        "  WHERE t.id_gestione_scarichi = :id"
        "  GROUP BY t.id_gestione_scarichi) x",
        {{"id", id}});
}

}  // namespace scarichi
