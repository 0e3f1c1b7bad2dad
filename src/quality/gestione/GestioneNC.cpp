/*
 * Reads, numbers, checks, stores and deletes non-conformity reports, a header in rapporti_nc with
 * its rows in non_conformita_rilevate, without touching a widget. A save runs through the
 * callbacks ParteRapporto fills in: lock and version comparison for a stored report, refusal of
 * removed rows that have an executed disposition, check and completion of a copy of the rows, then
 * header and rows written in that order. What the check completes reaches the window's rows in the
 * confirm step, not before. Deleting a report and the commands on its dispositions go through the
 * same header lock. Apart from EliminaRapporto, the functions leave opening and committing the
 * unit of work to their caller.
 */
#include "quality/gestione/GestioneNC.h"
#include "db/Connection.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtils.h"

namespace gestioneNC {

// The shop floor's work records and the receipt of goods add and remove a
// report's rows apart from its header: the version covers them. Its rows go
// with it, so it goes only while none has an executed disposition.
const TipoDocumento TipoRapportoNC({
    .nome = QStringLiteral("Rapporto di non conformità"),
    .tabella = "rapporti_nc",
    .chiave = {"id_rnc"},
    .versione = "versione_rapporto_nc(d.id_rnc)",
    .vietaEliminazione = {{"(SELECT min(n.id_nc_rilevata) FROM non_conformita_rilevate n"
                           " WHERE n.id_rnc = d.id_rnc AND EXISTS (SELECT 1 FROM rapporti_nc_disposizioni x"
                           "   WHERE x.id_nc_rilevata = n.id_nc_rilevata AND x.effettuata))",
                           MessaggioNCConDisposizioneEseguita}},
});

namespace {

// A value into the row only when it differs: a row the check leaves as it
// was is not written again.
void gncImposta(RowSet& righe, int riga, const QString& colonna, const QVariant& valore) {
    if (!valori::uguali(righe.value(riga, colonna), valore)) righe.setValue(riga, colonna, valore);
}

// The NC and scrap warehouses of the first area row, the one the code asks for.
QVariant gncMagazzinoArea(const RowSet& aree, bool scartoDiretto) {
    // No area found gives a null value. The first three lookups pass that null on as the
    // destination; the last one replaces it with a default.
    if (aree.isEmpty()) return {};
    return aree.value(0, scartoDiretto ? "codice_magazzino_scarti" : "codice_magazzino_nc");
}

// Goes through the row's references in a fixed order: work record, order with phase, serial number
// with article, and last the warehouse that holds the goods. The first reference filled in
// decides. If its query then finds no area the result is null, and the references after it are not
// tried. The row is read here and not changed.
QVariant gncMagazzinoDestinazione(Connection& db, const RowSet& r, int i, bool scartoDiretto) {
    // When the work record is tied to machines of several areas, the lowest codice_area wins, so
    // that repeated checks of the same row agree.
    if (!vuoto(r.value(i, "id_lavorazione"))) {
        // The area of the machine that recorded the work.
        return gncMagazzinoArea(db.query("SELECT codice_magazzino_nc, codice_magazzino_scarti"
                                         " FROM risorse_x_lavorazioni"
                                         " JOIN risorse_tecnologiche USING (codice_risorsa_tecnologica)"
                                         " JOIN aree USING (codice_area)"
                                         " WHERE id_lavorazione = :id_lavorazione"
                                         " AND codice_risorsa_tecnologica IS NOT NULL"
                                         " ORDER BY codice_area LIMIT 1",
                                         {{"id_lavorazione", r.value(i, "id_lavorazione")}}),
                                scartoDiretto);
    }
    // The phase may have been filled in a moment earlier by gncFaseDestinazione. A row entered
    // with an order and a serial number but no phase can therefore be settled here, without
    // reaching the serial number's lookup below. Among several tickets of the phase the lowest
    // codice_bolla_lavoro decides.
    if (!vuoto(r.value(i, "codice_commessa")) && !vuoto(r.value(i, "fase"))) {
        // The area of the machine the phase's work tickets are given to.
        return gncMagazzinoArea(db.query("SELECT a.codice_magazzino_nc, a.codice_magazzino_scarti FROM aree a"
                                         " JOIN risorse_tecnologiche t USING (codice_area)"
                                         " JOIN bolle_di_lavoro b"
                                         "   ON (b.codice_risorsa_tecnologica_associata = t.codice_risorsa_tecnologica)"
                                         " WHERE b.codice_commessa = :codice_commessa AND b.fase = :fase"
                                         " ORDER BY b.codice_bolla_lavoro LIMIT 1",
                                         {{"codice_commessa", r.value(i, "codice_commessa")},
                                          {"fase", r.value(i, "fase")}}),
                                scartoDiretto);
    }
    // Reached when the row has no work record and lacks the order or the phase. The article is
    // needed as well, because the query identifies a serial number by sn and codice_articolo
    // together.
    if (!vuoto(r.value(i, "sn")) && !vuoto(r.value(i, "codice_articolo"))) {
        // The same through the phase the serial number is at.
        return gncMagazzinoArea(db.query("SELECT a.codice_magazzino_nc, a.codice_magazzino_scarti FROM aree a"
                                         " JOIN risorse_tecnologiche t USING (codice_area)"
                                         " JOIN bolle_di_lavoro b"
                                         "   ON (b.codice_risorsa_tecnologica_associata = t.codice_risorsa_tecnologica)"
                                         " JOIN sn s ON (s.codice_commessa = b.codice_commessa AND s.fase = b.fase)"
                                         " WHERE s.sn = :sn AND s.codice_articolo = :codice_articolo"
                                         " ORDER BY b.codice_bolla_lavoro LIMIT 1",
                                         {{"sn", r.value(i, "sn")}, {"codice_articolo", r.value(i, "codice_articolo")}}),
                                scartoDiretto);
    }
    // The area whose reference warehouse holds the goods; here alone a
    // missing warehouse takes the default.
    const QVariant trovato = gncMagazzinoArea(db.query("SELECT codice_magazzino_nc, codice_magazzino_scarti FROM aree"
                                                       " WHERE magazzino_di_riferimento = :codice_magazzino"
                                                       " ORDER BY codice_area LIMIT 1",
                                                       {{"codice_magazzino", r.value(i, "codice_magazzino")}}),
                                              scartoDiretto);
    // Example: goods in a warehouse whose area names neither destination go to "MSC" when the code
    // asks for direct scrap and to "MNC" otherwise. The same happens when no area has that
    // warehouse as its reference.
    if (!vuoto(trovato)) return trovato;
    return scartoDiretto ? MagazzinoScartiPredefinito : MagazzinoNCPredefinito;
}

// The phase the goods go back to; when it comes from the work record or the
// serial number, the row's phase becomes it as well.
void gncFaseDestinazione(Connection& db, RowSet& r, int i) {
    // A phase already on the row wins over the work record and the serial number, and needs no
    // query.
    if (!vuoto(r.value(i, "fase"))) {
        gncImposta(r, i, "fase_destinazione", r.value(i, "fase"));
        return;
    }
    // Left empty when the row has neither reference, so the one test below covers that case
    // together with a query that finds nothing.
    RowSet fase;
    // A work record rules out the serial number even if its own query finds no phase: the two are
    // alternatives, not successive attempts.
    if (!vuoto(r.value(i, "id_lavorazione")))
        fase = db.query("SELECT fase FROM bolle_di_lavoro JOIN lavorazioni USING (codice_bolla_lavoro)"
                        " WHERE id_lavorazione = :id_lavorazione",
                        {{"id_lavorazione", r.value(i, "id_lavorazione")}});
    else if (!vuoto(r.value(i, "sn")) && !vuoto(r.value(i, "codice_articolo")))
        fase = db.query("SELECT fase FROM sn WHERE sn = :sn AND codice_articolo = :codice_articolo",
                        {{"sn", r.value(i, "sn")}, {"codice_articolo", r.value(i, "codice_articolo")}});
    // Without a known phase both columns stay as they are, and ControllaRigaNC does not refuse the
    // row for it.
    if (fase.isEmpty() || fase.at(0, "fase").isNull()) return;
    gncImposta(r, i, "fase_destinazione", fase.value(0, "fase"));
    // Writing the row's own phase too lets gncMagazzinoDestinazione, which runs next, look for the
    // tickets of that phase.
    gncImposta(r, i, "fase", fase.value(0, "fase"));
}

}  // namespace

// An integer 0 or a false flag is not empty, since its text is "0" or "false"; a text made of
// spaces is.
bool vuoto(const QVariant& v) { return valori::nullo(v) || v.toString().trimmed().isEmpty(); }

// ---- reading --------------------------------------------------------------------

RowSet LeggiTestata(Connection& db, const QVariant& idRnc) {
    // The version before the rows: a row changed between the two readings
    // makes the copy stale, never current.
    return db.query(SqlDinamico(QStringLiteral("SELECT r.id_rnc, r.responsabile_rilevazione, r.data_rapporto, %1"
                    " FROM rapporti_nc r WHERE r.id_rnc = :id_rnc").arg(TipoRapportoNC.colonnaVersione("r"))),
                    {{"id_rnc", idRnc}});
}

RowSet LeggiNonConformita(Connection& db, const QVariant& idRnc) {
    // The LEFT JOIN keeps rows that have no article or an unknown one. A null idRnc matches no row
    // in SQL, which the window uses to get an empty row set that still has its columns. The second
    // sort key fixes the order of rows sharing an id_nc.
    return db.query("SELECT n.*, a.descrizione_articolo FROM non_conformita_rilevate n"
                    " LEFT JOIN articoli a ON (a.codice_articolo = n.codice_articolo)"
                    " WHERE n.id_rnc = :id_rnc ORDER BY n.id_nc, n.id_nc_rilevata",
                    {{"id_rnc", idRnc}});
}

// Looks at stored rows, not at those added in a window and still unsaved. It takes the maximum and
// not a count: with rows 1, 2 and 5 the result is 5.
int UltimoIdNc(Connection& db, const QVariant& idRnc) {
    return db.scalar<int>("SELECT coalesce(max(id_nc), 0) FROM non_conformita_rilevate WHERE id_rnc = :id_rnc",
                          {{"id_rnc", idRnc}});
}

// An index out of range gives an empty map, so a caller can ask for row 0 of a query without first
// testing whether it found anything. Null columns are entered too: a key in the map does not mean
// there is a value.
QVariantMap valoriRiga(const RowSet& righe, int riga) {
    QVariantMap valori;
    if (riga < 0 || riga >= righe.rowCount()) return valori;
    for (int c = 0; c < righe.columnCount(); ++c) valori.insert(righe.columnName(c), righe.value(riga, c));
    return valori;
}

// The statement does not look at id_rnc, so the number passed in has to come from a row already
// read through its report.
QVariantMap LeggiNonConformitaRilevata(Connection& db, int idNcRilevata) {
    return valoriRiga(db.query("SELECT * FROM non_conformita_rilevate WHERE id_nc_rilevata = :id",
                               {{"id", idNcRilevata}}),
                      0);
}

// ---- a new report and its rows ----------------------------------------------------

void NuovaTestata(RowSet& testata, const QDate& oggi) {
    // The placeholder key marks the header as not stored yet: ParteRapporto then skips lock and
    // version, and the save puts the real number in its place. The form passes a row set read by
    // LeggiTestata, which brings the columns with it.
    const int r = testata.appendRow();
    testata.setValue(r, "id_rnc", RapportoProvvisorio);
    testata.setValue(r, "data_rapporto", QDateTime(oggi, QTime(0, 0)));
}

// The form hands this to the save as the source of a new key, so the number is drawn on the
// connection of the save's unit of work and not when the empty report is opened.
QVariant NuovoIdRnc(Connection& db) {
    return KvaDBUtils::GetNextId(db, QStringLiteral("id_rnc"), KvaDBUtils::GetAnnoEsercizio(db));
}

// The cast brings the counter to four bytes, the size of the int returned; PostgreSQL raises an
// error for a larger value instead of cutting it.
int NuovoIdNcRilevata(Connection& db) { return db.scalar<int>("SELECT CAST(get_next_id('id_nc',0) AS int4)"); }

void ValoriNuovaNC(RowSet& righe, int riga, const QVariant& idRnc, int idNc, int idNcRilevata) {
    righe.setValue(riga, "id_nc_rilevata", idNcRilevata);
    righe.setValue(riga, "id_rnc", idRnc);
    righe.setValue(riga, "id_nc", idNc);
    // False and not null, because a null would match neither "chiusa" nor "not chiusa", the
    // registry's two conditions.
    righe.setValue(riga, "chiusa", false);
    righe.setValue(riga, "richiesta_azione_preventiva", false);
}

// Keys with no matching column are skipped, so a map may carry more than the rows hold. A null in
// the map does clear its column: to leave a column alone, its key must be absent.
void ImpostaValori(RowSet& righe, int riga, const QVariantMap& valori) {
    for (auto it = valori.cbegin(); it != valori.cend(); ++it)
        if (righe.indexOf(it.key()) >= 0) gncImposta(righe, riga, it.key(), it.value());
}

// ---- the check before the save ------------------------------------------------------

RegoleCodice LeggiRegoleCodice(Connection& db, const QVariant& codiceNc) {
    // The LEFT JOIN keeps a code whose class is missing, and coalesce reads a null flag as false.
    const RowSet rs = db.query("SELECT coalesce(c.scarto_diretto, false) AS scarto_diretto,"
                               " coalesce(k.necessita_segregazione, false) AS necessita_segregazione"
                               " FROM codifica_non_conformita c"
                               " LEFT JOIN classi_codici_non_conformita k USING (codice_classe_nc)"
                               " WHERE c.codice_nc = :codice_nc",
                               {{"codice_nc", codiceNc}});
    RegoleCodice regole;
    // A code not found asks for nothing: both flags keep their false default, and ControllaRigaNC
    // treats the row as one without segregation.
    if (rs.isEmpty()) return regole;
    regole.segregazione = rs.at(0, "necessita_segregazione").asBoolean();
    regole.scartoDiretto = rs.at(0, "scarto_diretto").asBoolean();
    return regole;
}

// Rounding comes before the sign test: -0.5 rounds to 0 and passes, -1.5 rounds to -2 and is
// refused. An empty quantity passes too, because ControllaRigaNC refuses it separately when the
// code requires one.
bool QuantitaAccettata(const QVariant& quantita) {
    if (vuoto(quantita)) return true;
    return !Campo(quantita).asDecimal().roundHalfEven(0).isNegative();
}

// The code is checked first, since its rules decide which other fields are required, and the phase
// is settled before the warehouse, whose lookup reads it. A refusal is an exception carrying the
// row's index. By then the row may have been partly completed, so run this on a copy if the
// original has to survive, as ParteRapporto does.
void ControllaRigaNC(Connection& db, RowSet& r, int i) {
    auto rifiuta = [i](const QString& messaggio) { throw ENonConformitaNonValida(messaggio, i); };
    if (vuoto(r.value(i, "chiusa"))) r.setValue(i, "chiusa", false);
    if (vuoto(r.value(i, "codice_nc"))) rifiuta(MessaggioCodiceMancante);
    const RegoleCodice regole = LeggiRegoleCodice(db, r.value(i, "codice_nc"));
    if (regole.segregazione) {
        if (vuoto(r.value(i, "codice_articolo"))) rifiuta(MessaggioArticoloMancante);
        if (vuoto(r.value(i, "quantita"))) rifiuta(MessaggioQuantita);
    }
    // Applies with or without segregation: -3 is refused even under a code that would let an empty
    // quantity through.
    if (!QuantitaAccettata(r.value(i, "quantita"))) rifiuta(MessaggioQuantita);
    // When a stored row's code changes to one without segregation, the destinations an earlier
    // check gave it are removed here.
    if (!regole.segregazione) {
        gncImposta(r, i, "magazzino_destinazione", QVariant());
        gncImposta(r, i, "fase_destinazione", QVariant());
        return;
    }
    // The warehouse is the last key gncMagazzinoDestinazione can fall back on, but it is demanded
    // even when another reference would decide.
    if (vuoto(r.value(i, "codice_magazzino"))) rifiuta(MessaggioMagazzinoMancante);
    // An order alone does not say which phase the goods were in. An order with a material lot does
    // pass without a phase, and the destination phase then stays empty unless it was given.
    if (!vuoto(r.value(i, "codice_commessa")) && vuoto(r.value(i, "id_lavorazione")) && vuoto(r.value(i, "sn")) &&
        vuoto(r.value(i, "id_lotto_materiale")) && vuoto(r.value(i, "fase")))
        rifiuta(MessaggioFaseMancante);
    // A destination already present, whether typed or kept from an earlier save, is not worked out
    // again, even if the row's references have changed since.
    if (vuoto(r.value(i, "fase_destinazione"))) gncFaseDestinazione(db, r, i);
    if (vuoto(r.value(i, "magazzino_destinazione")))
        gncImposta(r, i, "magazzino_destinazione", gncMagazzinoDestinazione(db, r, i, regole.scartoDiretto));
}

// Row indexes are the same in the checked copy and in the rows it was copied from, so the index in
// the exception can be used on the window's grid.
void ControllaNC(Connection& db, RowSet& righe) {
    for (int i = 0; i < righe.rowCount(); ++i) ControllaRigaNC(db, righe, i);
}

// ---- save and delete ----------------------------------------------------------------

UpdateSql SqlTestata() {
    // The key is missing from the UPDATE's SET list: a stored report keeps its number, and a new
    // one receives it through the INSERT.
    return {.insertSql = "INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione, data_rapporto)"
                         " VALUES (:id_rnc, :responsabile_rilevazione, :data_rapporto)",
            .modifySql = "UPDATE rapporti_nc SET responsabile_rilevazione = :responsabile_rilevazione,"
                         " data_rapporto = :data_rapporto WHERE id_rnc = :OLD_id_rnc",
            .deleteSql = "DELETE FROM rapporti_nc WHERE id_rnc = :OLD_id_rnc"};
}

// A column to be stored has to appear in both INSERT and UPDATE, or edits to it are lost in one of
// the two. The flags pass through coalesce so that a null is stored as false, and the CAST gives
// the parameter a type even when it is null. UPDATE and DELETE match the report as well as the
// row's number, so a row belonging to no report is not reached.
UpdateSql SqlNonConformita() {
    // codice_difettosita and posizione belong to the serial-number window's
    // repair rows: never written here.
    return {.insertSql =
                "INSERT INTO non_conformita_rilevate (id_nc_rilevata, id_rnc, id_nc, data_ora_rilevazione, codice_nc,"
                " descrizione_nc, codice_articolo, revisione_articolo, quantita, codice_origine_nc, id_lavorazione,"
                " numero_riga, sn, id_lotto_materiale, lotto_produzione, codice_magazzino, chiusa, codice_commessa,"
                " fase, fase_destinazione, magazzino_destinazione, id_ddt_uscita, responsabile_valutazione,"
                " data_valutazione, valutazione, costo_manodopera, costo_materiali, costo_altre_voci, tempo_impiegato,"
                " note_analisi, note_valutazione, id_ddt_ingresso, id_ordine_fornitore, id_ordine_cliente,"
                " codice_soggetto, id_controllo_tf, codice_statistico_1, codice_statistico_2, codice_statistico_3,"
                " richiesta_azione_preventiva) VALUES (:id_nc_rilevata, :id_rnc, :id_nc, :data_ora_rilevazione,"
                " :codice_nc, :descrizione_nc, :codice_articolo, :revisione_articolo, :quantita, :codice_origine_nc,"
                " :id_lavorazione, :numero_riga, :sn, :id_lotto_materiale, :lotto_produzione, :codice_magazzino,"
                " coalesce(CAST(:chiusa AS boolean), false), :codice_commessa, :fase, :fase_destinazione,"
                " :magazzino_destinazione, :id_ddt_uscita, :responsabile_valutazione, :data_valutazione,"
                " :valutazione, :costo_manodopera, :costo_materiali, :costo_altre_voci, :tempo_impiegato,"
                " :note_analisi, :note_valutazione, :id_ddt_ingresso, :id_ordine_fornitore, :id_ordine_cliente,"
                " :codice_soggetto, :id_controllo_tf, :codice_statistico_1, :codice_statistico_2,"
                " :codice_statistico_3, coalesce(CAST(:richiesta_azione_preventiva AS boolean), false))",
            .modifySql =
                "UPDATE non_conformita_rilevate SET id_rnc = :id_rnc, id_nc = :id_nc,"
                " data_ora_rilevazione = :data_ora_rilevazione, codice_nc = :codice_nc,"
                " descrizione_nc = :descrizione_nc, codice_articolo = :codice_articolo,"
                " revisione_articolo = :revisione_articolo, quantita = :quantita,"
                " codice_origine_nc = :codice_origine_nc, id_lavorazione = :id_lavorazione,"
                " numero_riga = :numero_riga, sn = :sn, id_lotto_materiale = :id_lotto_materiale,"
                " lotto_produzione = :lotto_produzione, codice_magazzino = :codice_magazzino,"
                " chiusa = coalesce(CAST(:chiusa AS boolean), false), codice_commessa = :codice_commessa,"
                " fase = :fase, fase_destinazione = :fase_destinazione,"
                " magazzino_destinazione = :magazzino_destinazione, id_ddt_uscita = :id_ddt_uscita,"
                " responsabile_valutazione = :responsabile_valutazione, data_valutazione = :data_valutazione,"
                " valutazione = :valutazione, costo_manodopera = :costo_manodopera,"
                " costo_materiali = :costo_materiali, costo_altre_voci = :costo_altre_voci,"
                " tempo_impiegato = :tempo_impiegato, note_analisi = :note_analisi,"
                " note_valutazione = :note_valutazione, id_ddt_ingresso = :id_ddt_ingresso,"
                " id_ordine_fornitore = :id_ordine_fornitore, id_ordine_cliente = :id_ordine_cliente,"
                " codice_soggetto = :codice_soggetto, id_controllo_tf = :id_controllo_tf,"
                " codice_statistico_1 = :codice_statistico_1, codice_statistico_2 = :codice_statistico_2,"
                " codice_statistico_3 = :codice_statistico_3,"
                " richiesta_azione_preventiva = coalesce(CAST(:richiesta_azione_preventiva AS boolean), false)"
                " WHERE id_nc_rilevata = :OLD_id_nc_rilevata AND id_rnc = :OLD_id_rnc",
            .deleteSql = "DELETE FROM non_conformita_rilevate"
                         " WHERE id_nc_rilevata = :OLD_id_nc_rilevata AND id_rnc = :OLD_id_rnc"};
}

namespace {

// A stored report's every write compares a version: one the copy lacks
// stands for none the report can have, so the write is refused.
QVariant versioneLetta(const QVariant& versione) {
    return valori::nullo(versione) ? QVariant(QStringLiteral("-")) : versione;
}

// A write that leaves the header as it is (a disposition's) still gives the
// report a new version.
void nuovaVersioneRapporto(Connection& db, const QVariant& idRnc) {
    // The date keeps its value. PostgreSQL writes a new version of the row even for an update that
    // changes nothing, and that is the purpose here.
    db.exec("UPDATE rapporti_nc SET data_rapporto = data_rapporto WHERE id_rnc = :id_rnc", {{"id_rnc", idRnc}});
}

// Under the report's lock, with the copy as current as the version says: the
// stored rows it no longer holds are the rows its save deletes.
void gncRifiutaRigheTrattateEliminate(Connection& db, const QVariant& idRnc, const RowSet& righe) {
    // Collects the stored rows still in the copy; added rows are not in the database yet. With 11,
    // 12 and 13 stored and a copy holding 11, 13 and a new 14, the list is 11 and 13, and the
    // query below examines 12 alone.
    QVariantList tenute;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.stato(i) != RowSet::Stato::Inserita) tenute << righe.value(i, "id_nc_rilevata");
    const QVariant trattata =
        db.scalarValue("SELECT min(n.id_nc_rilevata) FROM non_conformita_rilevate n"
                       " WHERE n.id_rnc = :id_rnc AND NOT (n.id_nc_rilevata = ANY(CAST(:tenute AS integer[])))"
                       "   AND EXISTS (SELECT 1 FROM rapporti_nc_disposizioni x"
                       "                WHERE x.id_nc_rilevata = n.id_nc_rilevata AND x.effettuata)",
                       {{"id_rnc", idRnc}, {"tenute", tenute}});
    // min() gives null when no removed row is affected, otherwise the lowest such number. The
    // message shows that id_nc_rilevata, not the row's id_nc within the report.
    if (!valori::nullo(trattata))
        throw EKvaValidation(MessaggioNCConDisposizioneEseguita.arg(Campo(trattata).asString()));
}

}  // namespace

// The comparison comes before the new version: the other way round, the caller's own update would
// make its copy look stale. Call it ahead of the caller's other writes, and read the report again
// afterwards, because the version in hand is then an old one.
void BloccaRapporto(Connection& db, const QVariant& idRnc, const QVariant& versione) {
    TipoRapportoNC.blocca(db, idRnc, versioneLetta(versione));
    nuovaVersioneRapporto(db, idRnc);
}

// The callbacks keep the pointer r, so the Rapporto must live as long as the save that holds them.
// scrivi does the database work on verificate, conferma takes the result over into the rows shown,
// ripristina drops the working copy alone, and annulla undoes the pending edits of header and
// rows.
gestione::ParteSalvataggio ParteRapporto(Rapporto* r) {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("rapporto");
    p.scrivi = [r](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        Connection& db = uow.db();
        if (r->testata.isEmpty()) throw EKvaError(QStringLiteral("Nessun rapporto di non conformità da salvare"));
        const QVariant letta = r->testata.value(0, "id_rnc");
        // A provisional key means there is no stored header to lock or compare.
        if (!gestione::eProvvisoria(letta)) {
            // The lock comes first, so that the stored rows are compared with the copy under its
            // protection. The header gets its new version even when only detected rows were
            // edited.
            TipoRapportoNC.bloccaPerSalvare(db, letta, versioneLetta(r->testata.value(0, "versione")));
            gncRifiutaRigheTrattateEliminate(db, letta, r->nonConformita);
            nuovaVersioneRapporto(db, letta);
        }
        // Taken anew at each attempt, so nothing completed during a refused save carries over into
        // the next one.
        r->verificate = r->nonConformita;
        ControllaNC(db, r->verificate);
        // For a new report this puts the number just drawn in place of 999999999, in the header
        // and in its rows alike.
        const QVariantMap sostituzioni{{QStringLiteral("id_rnc"), chiavi.value(QStringLiteral("id_rnc"))}};
        // Header before rows, so that a new report exists by the time its rows refer to it.
        r->testata.applyUpdates(db, SqlTestata(), sostituzioni);
        r->verificate.applyUpdates(db, SqlNonConformita(), sostituzioni);
    };
    p.conferma = [r] {
        r->testata.commitUpdates();
        // What the check completed (and the real report number) goes back
        // into the rows shown, which then match what is stored.
        r->verificate.commitUpdates();
        // Rows are paired by index. That holds because verificate began as a copy and the check
        // neither adds nor removes rows; a check that did would break this loop.
        for (int i = 0; i < r->nonConformita.rowCount() && i < r->verificate.rowCount(); ++i)
            for (int c = 0; c < r->verificate.columnCount(); ++c)
                if (!valori::uguali(r->nonConformita.value(i, c), r->verificate.value(i, c)))
                    r->nonConformita.setValue(i, c, r->verificate.value(i, c));
        // Has to follow the loop: the values just copied in would otherwise count as pending edits
        // and be written again by the next save.
        r->nonConformita.commitUpdates();
        r->verificate = RowSet();
    };
    p.ripristina = [r] { r->verificate = RowSet(); };
    p.annulla = [r] {
        r->testata.cancelUpdates();
        r->nonConformita.cancelUpdates();
    };
    return p;
}

// The commit is the last step, so an exception from the lock, the disposition rule or the DELETE
// skips it.
void EliminaRapporto(Connection& db, const QVariant& idRnc, const QVariant& versione) {
    UnitOfWork uow(db);
    TipoRapportoNC.bloccaPerEliminare(db, idRnc, versioneLetta(versione));
    db.exec("DELETE FROM rapporti_nc WHERE id_rnc = :id_rnc", {{"id_rnc", idRnc}});
    uow.commit();
}

// ---- the registry --------------------------------------------------------------------

QStringList VociFiltro() {
    // The positions are the indexes CondizioneFiltro expects: 0 open, 1 closed, 2 all. Adding or
    // moving an entry means changing both functions.
    return {QStringLiteral("Non Conformità Aperte"), QStringLiteral("Non Conformità Chiuse"),
            QStringLiteral("Tutte le Non Conformità")};
}

// Any index other than 0 and 1, including the -1 of a combo with nothing selected, gives a
// condition that excludes no row.
FrammentoSql CondizioneFiltro(int indice) {
    switch (indice) {
    case 0: return FrammentoSql("not chiusa");
    case 1: return FrammentoSql("chiusa");
    default: return FrammentoSql("0=0");
    }
}

}  // namespace gestioneNC
