/*
 * Writes and undoes the warehouse movements of an outgoing delivery note. The working table is
 * read row by row: a row with a packing id hands over to the unloading of that whole packing,
 * while the others are inserted one movement at a time. Unloading a packing also stamps the
 * packing with the note, and that stamp is what both the repeat check and the undo go by. The
 * functions open no transaction of their own, so the caller must hold one around them for a
 * failure to leave nothing half written.
 */
#include "shipping/ddt/MovimentiSpedizione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "stock/Movimenti.h"

namespace movimenti_spedizione {

namespace {

// The note's date with the time of day of the moment the row is written.
const char* const movspedDataOra = "(CAST(:data AS date) + (clock_timestamp()::timestamp - current_date))";

// Blank text and "-1" both stand for no revision, so the column gets NULL. Other values pass
// through unchanged, untrimmed, and the INSERT casts them to integer.
QVariant movspedRevisione(const QVariant& v) {
    const QString testo = v.toString().trimmed();
    if (v.isNull() || testo.isEmpty() || testo == "-1") return {};
    return v;
}

QVariant movspedTestoONull(const QVariant& v) { return v.isNull() || v.toString().isEmpty() ? QVariant() : v; }

}  // namespace

void InserisciMovimento(Connection& db, const DatiDDT& ddt, const Movimento& m) {
    // Only the time expression is put into the text through %1; the note date inside it stays a
    // bound parameter. A note dated the 5th and written at 14:30 on the 7th is recorded at 14:30
    // on the 5th.
    db.exec(SqlDinamico(QStringLiteral(
                "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                " codice_causale, quantita_movimento, data_e_ora, id_ddt_uscita, riga_documento,"
                " id_movimento_interno, sn, codice_soggetto) VALUES (:articolo, CAST(:revisione AS integer),"
                " :magazzino, :causale, :quantita, %1, :ddt, :riga, :testata, CAST(:sn AS integer), :soggetto)")
                        .arg(movspedDataOra)),
            {{"articolo", m.codiceArticolo},
             {"revisione", movspedRevisione(m.revisione)},
             {"magazzino", movspedTestoONull(m.codiceMagazzino)},
             {"causale", ddt.codiceCausale},
             {"quantita", QVariant::fromValue(m.quantita)},
             {"data", ddt.dataBolla},
             {"ddt", ddt.idDDT},
             {"riga", m.rigaDocumento},
             {"testata", ddt.idMovimentoInterno},
             {"sn", movspedTestoONull(m.sn)},
             {"soggetto", ddt.codiceSoggetto}});
}

void ScriviMovimenti(Connection& db, const DatiDDT& ddt) {
    // Nothing here looks for movements already written, so a second run for the same note adds its
    // ordinary rows again unless AnnullaMovimenti has run in between.
    const RowSet righe = db.query("SELECT * FROM ddt_uscita_righe_in_corso ORDER BY riga, posizione_riga_aggiuntiva");
    for (int r = 0; r < righe.rowCount(); ++r) {
        // One packing can fill several working rows. The first unloads it entirely from
        // packing_righe, and the later ones find it stamped with this note and do nothing. The
        // quantity in the working row plays no part in the movement.
        if (!righe.value(r, "id_packing").isNull()) {
            ScaricaPacking(db, ddt, righe.at(r, "id_packing").asInteger());
            continue;
        }
        const QString articolo = righe.at(r, "codice_articolo").asString();
        // Rows without an article, such as plain text, move no stock.
        if (articolo.isEmpty()) continue;
        Movimento m;
        m.codiceArticolo = articolo;
        m.revisione = righe.value(r, "revisione_articolo");
        m.rigaDocumento = righe.value(r, "riga");
        m.codiceMagazzino = righe.at(r, "magazzino_provenienza").asString();
        const Decimal quantita = righe.at(r, "quantita").asDecimal();
        // Goods leaving are negative. A row of 5 writes -5 on the source warehouse and, with
        // contropartita set, +5 on the destination, so the two cancel out in the total.
        m.quantita = -quantita;
        InserisciMovimento(db, ddt, m);
        if (!ddt.contropartita) continue;
        // The same Movimento is reused, so article, revision and document row are identical on
        // both sides; only warehouse and sign change.
        m.codiceMagazzino = ddt.magazzinoDestinazione;
        m.quantita = quantita;
        InserisciMovimento(db, ddt, m);
    }
}

QString MagazzinoAttesaSpedizione(Connection& db) {
    // Ordering by code makes the choice repeatable when several warehouses carry the flag.
    const QVariant flaggato = db.scalarValue("SELECT codice_magazzino FROM magazzini WHERE magazzino_attesa_spedizione"
                                             " ORDER BY codice_magazzino LIMIT 1");
    return flaggato.isNull() ? QStringLiteral("AS00") : flaggato.toString();
}

void ScaricaPacking(Connection& db, const DatiDDT& ddt, int idPacking) {
    // FOR UPDATE locks the packing row until the transaction ends. Without it two notes saved at
    // the same moment could both read a null note and both unload the packing.
    const QVariant spedita =
        db.scalarValue("SELECT id_ddt_uscita FROM packing WHERE id_packing = :id FOR UPDATE", {{"id", idPacking}});
    if (!spedita.isNull()) {
        // This return is what makes repeated calls for the same packing harmless within one save.
        if (spedita.toInt() == ddt.idDDT) return;
        throw EKvaError(PackingGiaInserita + ": " + QString::number(idPacking));
    }
    // Each packing gets a new movement header, separate from ddt.idMovimentoInterno, which the
    // note's own rows share.
    const int testata = KvaDBUtils::GetNextIdMovimento(db);
    // One movement per packing row, so lot and serial stay traceable, with the picked quantity
    // negated. Revision -1 becomes NULL here too, matching InserisciMovimento.
    db.exec(SqlDinamico(QStringLiteral(
                "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
                " quantita_movimento, id_movimento_interno, id_lotto_materiale, id_ddt_uscita, revisione_articolo,"
                " sn, codice_soggetto, id_packing)"
                " SELECT r.codice_articolo, %1, :causale, :magazzino, -r.quantita_prelevata, :testata,"
                "  r.id_lotto_materiale, :ddt, NULLIF(r.revisione_articolo, -1), r.sn, :soggetto, r.id_packing"
                " FROM packing_righe r WHERE r.id_packing = :packing ORDER BY r.id_riga_packing")
                        .arg(movspedDataOra)),
            {{"data", ddt.dataBolla},
             {"causale", ddt.codiceCausale},
             {"magazzino", MagazzinoAttesaSpedizione(db)},
             {"testata", testata},
             {"ddt", ddt.idDDT},
             {"soggetto", ddt.codiceSoggetto},
             {"packing", idPacking}});
    // From here on the packing counts as shipped by this note: ScaricaPacking checks this column
    // and AnnullaMovimenti finds the packing through it.
    db.exec(SqlDinamico(QStringLiteral("UPDATE packing SET id_ddt_uscita = :ddt, data_ora_consegna = %1"
                                       " WHERE id_packing = :packing")
                            .arg(movspedDataOra)),
            {{"ddt", ddt.idDDT}, {"data", ddt.dataBolla}, {"packing", idPacking}});
    db.exec("UPDATE sn SET consegnato = true WHERE id_packing = :packing", {{"packing", idPacking}});
}

void AnnullaMovimenti(Connection& db, int idDDT) {
    // RETURNING yields the packing ids in the same statement that clears the link. Afterwards they
    // could no longer be found by note, and the serials below need them.
    const RowSet packing = db.query("UPDATE packing SET id_ddt_uscita = NULL, data_ora_consegna = NULL"
                                    " WHERE id_ddt_uscita = :ddt RETURNING id_packing",
                                    {{"ddt", idDDT}});
    QVariantList elenco;
    for (int r = 0; r < packing.rowCount(); ++r) elenco << packing.value(r, "id_packing");
    if (!elenco.isEmpty()) {
        // Only this statement runs with the movement triggers suspended; a
        // failure aborts the transaction, whose end clears the switch anyway.
        movimenti::sospendiTrigger(db);
        db.exec("UPDATE sn SET consegnato = false WHERE id_packing = ANY(:packing)", {{"packing", elenco}});
        movimenti::riattivaTrigger(db);
    }
    // Ordinary rows, transfer counterparts and packing rows all carry the note's id, so one DELETE
    // removes them together.
    db.exec("DELETE FROM movimenti_magazzino WHERE id_ddt_uscita = :ddt", {{"ddt", idDDT}});
}

}  // namespace movimenti_spedizione
