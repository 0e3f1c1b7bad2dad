/*
 * Numbers, proposes, checks, executes and deletes the dispositions of a detected non-conformity,
 * and sums the stock left by a report's movements. The functions for a new disposition only fill a
 * RowSet in memory, with ProponiDisposizione's result handed on to CompilaNuovaDisposizione.
 * Execution and deletion work on the stored row instead, so a disposition must be saved before
 * either can act on it; each runs in its own UnitOfWork and locks the report first, then the
 * disposition. The link between a disposition and its stock movements is id_movimento_interno:
 * EseguiDisposizione writes it and EliminaDisposizione follows it back.
 */
#include "quality/gestione/DisposizioniNC.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "quality/gestione/GestioneNC.h"
#include <algorithm>

namespace gestioneNC {

namespace {

QVariant dncDecimale(const Decimal& d) { return QVariant::fromValue(d); }

// Turns whatever vuoto counts as empty into a null QVariant, so that later code can test with
// isNull alone and an empty value is passed on as NULL.
QVariant dncNullabile(const QVariant& v) { return vuoto(v) ? QVariant() : v; }

// The disposition row under lock, every column; empty when it is gone.
QVariantMap dncDisposizioneBloccata(Connection& db, const ChiaveDisposizione& k) {
    // FOR UPDATE holds the row only until the transaction ends, so this must be called inside a
    // UnitOfWork, and the values read stay true up to its commit.
    return valoriRiga(db.query("SELECT * FROM rapporti_nc_disposizioni"
                               " WHERE id_nc_rilevata = :id_nc_rilevata AND id_disposizione = :id_disposizione"
                               " FOR UPDATE",
                               {{"id_nc_rilevata", k.idNcRilevata}, {"id_disposizione", k.idDisposizione}}),
                      0);
}

}  // namespace

// ---- reading --------------------------------------------------------------------

RowSet LeggiDisposizioni(Connection& db, const QVariant& idNcRilevata) {
    // The LEFT JOIN keeps a disposition that has nobody charged yet; its nome_incaricato is then
    // NULL. The name is also NULL when either half of it is, since || with NULL gives NULL, and
    // the cast cuts it at 40 characters.
    return db.query("SELECT d.*, CAST(o.nome_operatore || ' ' || o.cognome_operatore AS varchar(40)) AS nome_incaricato"
                    " FROM rapporti_nc_disposizioni d LEFT JOIN operatori o ON (o.id_operatore = d.incaricato)"
                    " WHERE d.id_nc_rilevata = :id_nc_rilevata ORDER BY d.id_disposizione",
                    {{"id_nc_rilevata", idNcRilevata}});
}

// The insert writes effettuata as a constant false and the update leaves it out, so saving edited
// rows can neither mark a disposition as executed nor undo an execution. The nullif calls store an
// empty warehouse code as NULL. The update finds its row by the OLD_ key and does not set the key
// columns, so a disposition cannot be renumbered or moved to another detected row this way.
UpdateSql SqlDisposizioni() {
    // The execution's own columns (effettuata, data_ora_esecuzione,
    // id_movimento_interno) are written only by EseguiDisposizione.
    return {.insertSql =
                "INSERT INTO rapporti_nc_disposizioni (id_nc_rilevata, id_disposizione, id_rnc, id_nc,"
                " descrizione_azione, incaricato, note_azione, scadenza, effettuata, codice_magazzino_provenienza,"
                " codice_magazzino_destinazione, fase_destinazione, quantita, responsabile_disposizione,"
                " data_disposizione, tipo_disposizione, note_disposizione, codice_articolo_destinazione,"
                " revisione_articolo_destinazione) VALUES (:id_nc_rilevata, :id_disposizione, :id_rnc, :id_nc,"
                " :descrizione_azione, :incaricato, :note_azione, :scadenza, false,"
                " nullif(:codice_magazzino_provenienza, ''), nullif(:codice_magazzino_destinazione, ''),"
                " :fase_destinazione, :quantita, :responsabile_disposizione, :data_disposizione,"
                " :tipo_disposizione, :note_disposizione, :codice_articolo_destinazione,"
                " :revisione_articolo_destinazione)",
            .modifySql = "UPDATE rapporti_nc_disposizioni SET id_rnc = :id_rnc, id_nc = :id_nc,"
                         " descrizione_azione = :descrizione_azione, incaricato = :incaricato,"
                         " note_azione = :note_azione, scadenza = :scadenza,"
                         " codice_magazzino_provenienza = nullif(:codice_magazzino_provenienza, ''),"
                         " codice_magazzino_destinazione = nullif(:codice_magazzino_destinazione, ''),"
                         " fase_destinazione = :fase_destinazione, quantita = :quantita,"
                         " responsabile_disposizione = :responsabile_disposizione,"
                         " data_disposizione = :data_disposizione, tipo_disposizione = :tipo_disposizione,"
                         " note_disposizione = :note_disposizione,"
                         " codice_articolo_destinazione = :codice_articolo_destinazione,"
                         " revisione_articolo_destinazione = :revisione_articolo_destinazione"
                         " WHERE id_nc_rilevata = :OLD_id_nc_rilevata AND id_disposizione = :OLD_id_disposizione",
            .deleteSql = "DELETE FROM rapporti_nc_disposizioni"
                         " WHERE id_nc_rilevata = :OLD_id_nc_rilevata AND id_disposizione = :OLD_id_disposizione"};
}

RowSet FasiNonConformita(Connection& db, const QVariant& codiceCommessa, const QVariant& idLavorazione) {
    // The job order wins: when it is given, idLavorazione is not looked at. Without it the phases
    // are reached through the work record, and a NULL id there matches no row and gives an empty
    // list.
    if (!vuoto(codiceCommessa)) return db.query(SqlFasiCommessa, {{"codice_commessa", codiceCommessa}});
    return db.query(SqlFasiLavorazione, {{"id_lavorazione", idLavorazione}});
}

QVariant UltimaRevisione(Connection& db, const QVariant& codiceArticolo) {
    // The descending order is what makes row 0 the wanted revision; without it the result would be
    // an arbitrary one.
    const RowSet rs = db.query("SELECT id_distinta, revisione_articolo FROM distinta_base"
                               " WHERE codice_articolo = :codice_articolo ORDER BY revisione_articolo DESC",
                               {{"codice_articolo", codiceArticolo}});
    // An article with no row in distinta_base gives a null QVariant, not revision 0.
    return rs.isEmpty() ? QVariant() : rs.value(0, "revisione_articolo");
}

// ---- a new disposition ------------------------------------------------------------

int ProssimaDisposizione(Connection& db, const RowSet& disposizioni, const QVariant& idNcRilevata) {
    // coalesce turns the NULL that max returns for a row without dispositions into 0, so the first
    // number is 1.
    int massimo = db.scalar<int>("SELECT coalesce(max(id_disposizione), 0) FROM rapporti_nc_disposizioni"
                                 " WHERE id_nc_rilevata = :id_nc_rilevata",
                                 {{"id_nc_rilevata", idNcRilevata}});
    // The loaded rows count too, because they may include appended ones that the table does not
    // have yet. With 3 as the highest stored number and an unsaved 4 in the RowSet, the result is
    // 5; the query alone would give 4 again.
    for (int i = 0; i < disposizioni.rowCount(); ++i)
        massimo = std::max(massimo, disposizioni.at(i, "id_disposizione").asInteger());
    return massimo + 1;
}

void ValoriNuovaDisposizione(RowSet& d, int riga, const QVariantMap& nc, int idDisposizione) {
    d.setValue(riga, "id_disposizione", idDisposizione);
    d.setValue(riga, "id_rnc", nc.value("id_rnc"));
    d.setValue(riga, "id_nc", nc.value("id_nc"));
    d.setValue(riga, "id_nc_rilevata", nc.value("id_nc_rilevata"));
    // Agrees with the false that the insert statement writes, so the row in memory and the stored
    // one say the same.
    d.setValue(riga, "effettuata", false);
}

PropostaDisposizione ProponiDisposizione(Connection& db, const QVariantMap& nc) {
    PropostaDisposizione p;
    const RowSet sfrido = db.query("SELECT codice_articolo_sfrido, fattore_conversione_sfrido FROM articoli"
                                   " WHERE codice_articolo = :codice_articolo",
                                   {{"codice_articolo", nc.value("codice_articolo")}});
    // The article itself is proposed in two cases: it has no row in articoli, or its row names no
    // scrap article. In both, fattore keeps its initial 1, so the multiplication below leaves the
    // quantity as it is.
    if (!sfrido.isEmpty() && !vuoto(sfrido.value(0, "codice_articolo_sfrido"))) {
        p.codiceArticolo = sfrido.value(0, "codice_articolo_sfrido");
        // The revision of the row's article does not apply to a different article, so the scrap
        // starts from 0.
        p.revisioneArticolo = 0;
        p.fattore = sfrido.at(0, "fattore_conversione_sfrido").asDecimal();
    } else {
        p.codiceArticolo = dncNullabile(nc.value("codice_articolo"));
        p.revisioneArticolo = dncNullabile(nc.value("revisione_articolo"));
    }
    // A quantity of 12 with a scrap factor of 0.5 proposes 6. Without a quantity p.quantita stays
    // null, which CompilaNuovaDisposizione takes as nothing to write.
    if (!vuoto(nc.value("quantita"))) p.quantita = dncDecimale((Campo(nc.value("quantita")).asDecimal() * p.fattore).normalized());
    return p;
}

// Sets neither id_disposizione, id_nc nor effettuata; those come from ValoriNuovaDisposizione. The
// row at index riga must already exist in d.
void CompilaNuovaDisposizione(RowSet& d, int riga, const QVariantMap& nc, const PropostaDisposizione& p,
                              const QDate& oggi, const QVariantMap& precedente) {
    d.setValue(riga, "id_rnc", nc.value("id_rnc"));
    d.setValue(riga, "id_nc_rilevata", nc.value("id_nc_rilevata"));
    // The column takes a date and time, so the day is stored at midnight.
    d.setValue(riga, "data_disposizione", QDateTime(oggi, QTime(0, 0)));
    // The goods now lie where the non-conformity sent them, so its destination warehouse becomes
    // the source of the disposition.
    d.setValue(riga, "codice_magazzino_provenienza", dncNullabile(nc.value("magazzino_destinazione")));
    // Skipped when there is no proposal, so a quantity already in the row is not overwritten with
    // NULL.
    if (!p.quantita.isNull()) d.setValue(riga, "quantita", p.quantita);
    d.setValue(riga, "fase_destinazione", QVariant());
    d.setValue(riga, "codice_articolo_destinazione", p.codiceArticolo);
    d.setValue(riga, "revisione_articolo_destinazione", p.revisioneArticolo);
    if (!precedente.isEmpty()) {
        d.setValue(riga, "incaricato", precedente.value("incaricato"));
        d.setValue(riga, "responsabile_disposizione", precedente.value("responsabile_disposizione"));
        // nome_incaricato is a joined column that LeggiDisposizioni adds, so a RowSet from
        // elsewhere may lack it. It is copied along with incaricato to keep the displayed name in
        // step with the id without another query.
        if (d.indexOf("nome_incaricato") >= 0) d.setValue(riga, "nome_incaricato", precedente.value("nome_incaricato"));
    }
}

// ---- execution ----------------------------------------------------------------------

void ControllaEsecuzione(const QVariantMap& d) {
    const QString n = d.value("id_disposizione").toString();
    // Source, destination and quantity must be given all together or not at all. The three tests
    // below each report one that is missing while another is present: with only a quantity, the
    // source warehouse is asked for first; with none of the three, they all pass.
    const bool provenienza = !vuoto(d.value("codice_magazzino_provenienza"));
    const bool destinazione = !vuoto(d.value("codice_magazzino_destinazione"));
    const bool quantita = !vuoto(d.value("quantita"));
    if (vuoto(d.value("responsabile_disposizione")))
        throw EKvaValidation(QStringLiteral("Indicare il responsabile disposizione "));
    if (vuoto(d.value("incaricato"))) throw EKvaValidation(QStringLiteral("Indicare l'incaricato per disposizione") + n);
    if (!provenienza && (destinazione || quantita))
        throw EKvaValidation(QStringLiteral("Indicare il Magazzino Provenienza per disposizione") + n);
    if (!destinazione && (provenienza || quantita))
        throw EKvaValidation(QStringLiteral("Indicare il Magazzino Destinazione per disposizione") + n);
    if (!quantita && (provenienza || destinazione))
        throw EKvaValidation(QString::fromUtf8("Indicare la quantità per disposizione") + n);
    // The load takes the quantity and the unload its opposite: none or less
    // would move nothing, or move the goods backwards.
    if (quantita) {
        const Decimal q = Campo(d.value("quantita")).asDecimal();
        if (q.isZero() || q.isNegative())
            throw EKvaValidation(QString::fromUtf8("Indicare una quantità maggiore di zero per disposizione") + n);
    }
}

bool SenzaMovimenti(const QVariantMap& nc, const QVariantMap& d) {
    // After ControllaEsecuzione the three fields are either all filled or all empty, so this finds
    // the dispositions that are a mere action. A row without an article also counts, even with
    // warehouses and quantity given, because there would be no article to unload.
    const bool nienteDaMuovere = vuoto(d.value("codice_magazzino_provenienza")) &&
                                 vuoto(d.value("codice_magazzino_destinazione")) && vuoto(d.value("quantita"));
    return nienteDaMuovere || vuoto(nc.value("codice_articolo"));
}

// Builds the two rows without storing them; its only use of the database is to ask for the last
// phase. The quantity must be present, which holds once ControllaEsecuzione has passed and
// SenzaMovimenti is false. A quantity of 5 becomes +5 in the load and -5 in the unload.
std::pair<movimenti::RigaMovimento, movimenti::RigaMovimento>
MovimentiEsecuzione(Connection& db, const QVariantMap& nc, const QVariantMap& d, int idTestata,
                    const QDateTime& adesso) {
    // Holds what both rows share. Each row starts as a copy, so what is set on one afterwards does
    // not reach the other.
    movimenti::RigaMovimento comune;
    comune.dataEOra = adesso;
    comune.codiceCausale = CausaleDisposizione;
    comune.idMovimentoInterno = idTestata;
    comune.idOperatore = dncNullabile(d.value("incaricato"));
    comune.idNcRilevata = nc.value("id_nc_rilevata");
    comune.idLottoMateriale = dncNullabile(nc.value("id_lotto_materiale"));
    comune.sn = dncNullabile(nc.value("sn"));
    comune.idDDTIngresso = dncNullabile(nc.value("id_ddt_ingresso"));
    comune.idDDTUscita = dncNullabile(nc.value("id_ddt_uscita"));
    comune.idOrdineCliente = dncNullabile(nc.value("id_ordine_cliente"));
    comune.idOrdineFornitore = dncNullabile(nc.value("id_ordine_fornitore"));
    comune.idLavorazione = dncNullabile(nc.value("id_lavorazione"));
    const Decimal quantita = Campo(d.value("quantita")).asDecimal();

    movimenti::RigaMovimento carico = comune;
    carico.codiceArticolo = Campo(d.value("codice_articolo_destinazione")).asString();
    carico.revisioneArticolo = dncNullabile(d.value("revisione_articolo_destinazione"));
    carico.codiceMagazzino = Campo(d.value("codice_magazzino_destinazione")).asString();
    carico.quantita = quantita;
    carico.fase = dncNullabile(d.value("fase_destinazione"));

    movimenti::RigaMovimento scarico = comune;
    scarico.codiceArticolo = Campo(nc.value("codice_articolo")).asString();
    scarico.revisioneArticolo = dncNullabile(nc.value("revisione_articolo"));
    scarico.codiceMagazzino = Campo(d.value("codice_magazzino_provenienza")).asString();
    scarico.quantita = -quantita;
    // The job order goes on the unload only, and it must be set before the query below, which
    // reads it from here.
    scarico.codiceCommessa = dncNullabile(nc.value("codice_commessa"));
    // Goods sent back to the last phase are finished goods: no phase.
    const QVariant fase = dncNullabile(nc.value("fase_destinazione"));
    const QVariant ultima = db.scalarValue("SELECT get_ultima_fase(:codice_commessa)",
                                           {{"codice_commessa", scarico.codiceCommessa}});
    // The phases are compared as text, so it does not matter in which type each value arrives. If
    // the last phase is 40, a row at 40 leaves scarico.fase unset, while a row at 20 is unloaded
    // with phase 20.
    if (!fase.isNull() && !(Campo(ultima).asString() == Campo(fase).asString())) scarico.fase = fase;
    return {carico, scarico};
}

EsitoEsecuzione EseguiDisposizione(Connection& db, const ChiaveDisposizione& k, const QDateTime& adesso) {
    UnitOfWork uow(db);
    // EliminaDisposizione takes the same two locks in the same order, so an execution and a
    // deletion of the same disposition wait for each other instead of deadlocking.
    BloccaRapporto(db, k.idRnc, k.versioneRapporto);
    const QVariantMap d = dncDisposizioneBloccata(db, k);
    if (d.isEmpty()) throw ERecordModificato(0);
    // This has to be tested on the row read under lock: of two executions started together, the
    // second waits, then finds effettuata already true and stops, so the goods are not moved
    // twice.
    if (Campo(d.value("effettuata")).asBoolean()) throw EKvaValidation(MessaggioGiaEffettuata);
    // Checks the stored values, not those shown in a window, and does so before the first write.
    ControllaEsecuzione(d);
    const QVariantMap nc = LeggiNonConformitaRilevata(db, Campo(k.idNcRilevata).asInteger());
    const Params chiave{{"id_nc_rilevata", k.idNcRilevata}, {"id_disposizione", k.idDisposizione}, {"ora", adesso}};
    EsitoEsecuzione esito = EsitoEsecuzione::SenzaMovimenti;
    if (SenzaMovimenti(nc, d)) {
        // The warehouses are cleared because a row without an article can get here with both
        // filled in, and the executed disposition would then name a transfer that did not happen.
        // id_movimento_interno is not touched.
        db.exec("UPDATE rapporti_nc_disposizioni SET effettuata = true, data_ora_esecuzione = :ora,"
                " codice_magazzino_provenienza = NULL, codice_magazzino_destinazione = NULL"
                " WHERE id_nc_rilevata = :id_nc_rilevata AND id_disposizione = :id_disposizione",
                chiave);
    } else {
        // The header comes first because both movements and the disposition itself carry its
        // number.
        const int testata = movimenti::nuovaTestata(db);
        const auto [carico, scarico] = MovimentiEsecuzione(db, nc, d, testata, adesso);
        movimenti::inserisciMovimento(db, carico);
        movimenti::inserisciMovimento(db, scarico);
        Params p = chiave;
        p.set("testata", testata);
        // Storing the header's number is what later lets EliminaDisposizione find and remove these
        // movements.
        db.exec("UPDATE rapporti_nc_disposizioni SET effettuata = true, data_ora_esecuzione = :ora,"
                " id_movimento_interno = :testata"
                " WHERE id_nc_rilevata = :id_nc_rilevata AND id_disposizione = :id_disposizione",
                p);
        esito = EsitoEsecuzione::ConMovimenti;
    }
    // Movements and executed mark become permanent together; every refusal above throws before
    // this point.
    uow.commit();
    return esito;
}

// Works for executed dispositions as well: deleting one also takes its load and unload out of
// stock.
void EliminaDisposizione(Connection& db, const ChiaveDisposizione& k) {
    UnitOfWork uow(db);
    BloccaRapporto(db, k.idRnc, k.versioneRapporto);
    // The row is read in full before the delete, because id_movimento_interno is still needed once
    // the row is gone.
    const QVariantMap d = dncDisposizioneBloccata(db, k);
    if (d.isEmpty()) throw ERecordModificato(0);
    db.exec("DELETE FROM rapporti_nc_disposizioni"
            " WHERE id_nc_rilevata = :id_nc_rilevata AND id_disposizione = :id_disposizione",
            {{"id_nc_rilevata", k.idNcRilevata}, {"id_disposizione", k.idDisposizione}});
    // Empty for a disposition that was not executed or was executed without movements; there is no
    // header to remove then. The header goes after the disposition that refers to it.
    if (!vuoto(d.value("id_movimento_interno")))
        movimenti::eliminaTestata(db, Campo(d.value("id_movimento_interno")).asInteger());
    uow.commit();
}

// ---- evaluation and stock ------------------------------------------------------------

void ControllaChiusura(const QVariantMap& nc) {
    // Only checks and throws; the closing itself is up to the caller. The first missing value is
    // the one reported.
    if (vuoto(nc.value("responsabile_valutazione")))
        throw EKvaValidation(QStringLiteral("Indicare il responsabile valutazione"));
    if (vuoto(nc.value("data_valutazione"))) throw EKvaValidation(QStringLiteral("Indicare il data valutazione"));
    if (vuoto(nc.value("valutazione"))) throw EKvaValidation(QStringLiteral("Indicare il risultato valutazione"));
}

// Unloads are stored as negative quantities, so the sum is the balance: 8 in and 3 out leave 5,
// while 5 in and 5 out give 0 and HAVING drops the line. Revisions of an article are summed
// together, since the grouping does not include them. ONLY keeps rows of tables inheriting from
// movimenti_magazzino out of the sum, and the LEFT JOINs keep a balance whose warehouse or article
// has no master row.
RowSet GiacenzaRapporto(Connection& db, const QVariant& idRnc) {
    // The unit is the article's (the movements have a column of that name too).
    return db.query("SELECT sum(m.quantita_movimento) AS giacenza, m.codice_magazzino, g.nome_magazzino,"
                    " m.codice_articolo, a.codice_unita_misura, g.magazzino_non_conformi"
                    " FROM ONLY movimenti_magazzino m"
                    " JOIN (SELECT id_nc_rilevata, id_rnc FROM non_conformita_rilevate) AS foo USING (id_nc_rilevata)"
                    " LEFT JOIN magazzini g ON (g.codice_magazzino = m.codice_magazzino)"
                    " LEFT JOIN articoli a ON (a.codice_articolo = m.codice_articolo)"
                    " WHERE foo.id_rnc = :id_rnc"
                    " GROUP BY m.codice_magazzino, g.nome_magazzino, m.codice_articolo, a.codice_unita_misura,"
                    " g.magazzino_non_conformi"
                    " HAVING sum(m.quantita_movimento) > 0"
                    " ORDER BY m.codice_articolo, m.codice_magazzino",
                    {{"id_rnc", idRnc}});
}

}  // namespace gestioneNC
