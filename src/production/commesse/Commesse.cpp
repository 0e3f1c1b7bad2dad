/*
 * Reads, creates, checks, saves and deletes job orders on PostgreSQL, and builds the registry
 * queries and article checks around them. A record starts in leggiCommessa or nuovaCommessa, is
 * edited in a RowSet that keeps old values beside new ones, and is written by salva. salva calls
 * neither valida nor nuovoCodice, so the caller runs them first. The row's versione ties reading
 * to writing: salva and elimina hand it to TipoCommessa, and rileggiCommessa renews it. The filter
 * entries, condizioneStato and registroCommesse share index numbers and table aliases, so they
 * must change together.
 */
#include "production/commesse/Commesse.h"
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaDBUtilsProduzione.h"

namespace commesse {

// A launch writes the tickets and an undo removes them: the version counts
// them beside the row's own.
const TipoDocumento TipoCommessa({
    .nome = QStringLiteral("Commessa di produzione"),
    .tabella = "commesse",
    .chiave = {"codice_commessa"},
    .versione = "versione_commessa(d.codice_commessa)",
});

namespace {

// Does nothing when the caller gave no trace callback. salva writes the line before the step it
// names, so after an exception the last line tells how far the save had got.
void traccia(const PassiSalvataggio& p, const QString& testo, const QString& codice) {
    if (p.traccia) p.traccia(testo + codice);
}

}  // namespace

// The inner join on articoli makes the result empty when the article is missing, while a missing
// class or BOM revision only leaves its columns null. The %1 is filled with the version expression
// of TipoCommessa for alias c; salva reads it back as the column versione.
RowSet leggiCommessa(Connection& db, const QString& codice) {
    return db.query(
        SqlDinamico(QStringLiteral(
            "SELECT c.*, descrizione_articolo, codice_classe_articolo, a.codice_unita_misura, a.codice_disegno,"
            " a.revisione_disegno, a.data_revisione_disegno, a.codice_etichetta, cl.genera_sn, a.note AS note_articolo,"
            " db.note_revisione, rtf2text(db.note_revisione) AS note_revisione_text, db.data_ora_revisione,"
            " db.quantita_etichetta, db.codice_magazzino AS codice_magazzino_distinta, db.codice_revisione,"
            " EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa) AS commessa_lanciata,"
            " %1"
            " FROM commesse c JOIN articoli a USING (codice_articolo)"
            " LEFT JOIN distinta_base db USING (codice_articolo, revisione_articolo)"
            " LEFT JOIN classi_articolo cl USING (codice_classe_articolo)"
            " WHERE codice_commessa = :codice_commessa").arg(TipoCommessa.colonnaVersione("c"))),
        {{"codice_commessa", codice}});
}

// Reads a fresh row and lays the unsaved edits over it, then replaces the caller's copy. When the
// job order is no longer found the copy stays as it was, old version included.
void rileggiCommessa(Connection& db, RowSet& commessa) {
    if (commessa.isEmpty()) return;
    RowSet letta = leggiCommessa(db, commessa.at(0, "codice_commessa").asString());
    if (letta.isEmpty()) return;
    for (int c = 0; c < commessa.columnCount(); ++c) {
        const QString nome = commessa.columnName(c);
        const QVariant valore = commessa.value(0, c);
        // Only columns that differ from their old value are carried over. An edited note_commessa
        // survives, while an untouched versione keeps the newly read value, which is what lets the
        // next save pass the version check.
        if (!valori::uguali(valore, commessa.oldValue(0, nome))) letta.setValue(0, nome, valore);
    }
    commessa = std::move(letta);
}

// Pending edits are dropped before the row is added, so nothing typed on the previous record can
// be written together with the new one.
void nuovaCommessa(RowSet& commessa) {
    commessa.cancelUpdates();
    const int r = commessa.appendRow();
    // The placeholder must be replaced by the result of nuovoCodice before salva runs, because
    // salva takes the code from the row as it stands.
    commessa.setValue(r, "codice_commessa", gestione::ChiaveProvvisoria);
    for (const char* flag : {"commessa_contabilizzata", "chiusa", "rilevazione_tempi_non_significativa",
                             "produzione_parziale_permessa", "commessa_fuori_standard", "commessa_confermata"})
        commessa.setValue(r, flag, false);
    // quantita_prodotta is set just for the copy in memory: neither the insert nor the update of
    // sqlCommessa writes that column.
    commessa.setValue(r, "quantita_prodotta", QVariant::fromValue(Decimal(0)));
    commessa.setValue(r, "quantita_totale", QVariant::fromValue(Decimal(0)));
}

// The three statements are insert, update and delete, in this order. The :OLD_ parameter carries
// the code as it was read, so the update finds its row even when codice_commessa itself was
// edited. A null commessa_confermata is stored as false; the other flags are written as they are,
// which is why nuovaCommessa gives them a value.
const UpdateSql& sqlCommessa() {
    static const UpdateSql sql{
        "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale, note_commessa,"
        " chiusa, descrizione_etichetta, descrizione_ddt_uscita, descrizione_commessa, data_chiusura,"
        " data_avvio_previsto, data_chiusura_prevista, commessa_confermata, codice_magazzino,"
        " rilevazione_tempi_non_significativa, commessa_fuori_standard, produzione_parziale_permessa,"
        " commessa_contabilizzata) VALUES (:codice_commessa, :codice_articolo, :revisione_articolo,"
        " :quantita_totale, :note_commessa, :chiusa, :descrizione_etichetta, :descrizione_ddt_uscita,"
        " :descrizione_commessa, :data_chiusura, :data_avvio_previsto, :data_chiusura_prevista,"
        " coalesce(:commessa_confermata, false), :codice_magazzino, :rilevazione_tempi_non_significativa,"
        " :commessa_fuori_standard, :produzione_parziale_permessa, :commessa_contabilizzata)",
        "UPDATE commesse SET codice_commessa = :codice_commessa, codice_articolo = :codice_articolo,"
        " revisione_articolo = :revisione_articolo, quantita_totale = :quantita_totale,"
        " note_commessa = :note_commessa, chiusa = :chiusa, descrizione_etichetta = :descrizione_etichetta,"
        " descrizione_ddt_uscita = :descrizione_ddt_uscita, descrizione_commessa = :descrizione_commessa,"
        " data_chiusura = :data_chiusura, data_avvio_previsto = :data_avvio_previsto,"
        " data_chiusura_prevista = :data_chiusura_prevista,"
        " commessa_confermata = coalesce(:commessa_confermata, false), codice_magazzino = :codice_magazzino,"
        " rilevazione_tempi_non_significativa = :rilevazione_tempi_non_significativa,"
        " commessa_fuori_standard = :commessa_fuori_standard,"
        " produzione_parziale_permessa = :produzione_parziale_permessa,"
        " commessa_contabilizzata = :commessa_contabilizzata WHERE codice_commessa = :OLD_codice_commessa",
        "DELETE FROM commesse WHERE codice_commessa = :OLD_codice_commessa"};
    return sql;
}

// Looks at row 0 and stops at the first failure, so the user sees one message at a time. The
// caller must make sure that the row exists.
void valida(const RowSet& commessa) {
    const Campo quantita = commessa.at(0, "quantita_totale");
    if (quantita.isNull() || quantita.asDecimal().isZero()) throw EKvaValidation("Inserire quantità commessa");
    // Trimmed first, so a code made only of spaces counts as missing.
    if (commessa.at(0, "codice_articolo").asString().trimmed().isEmpty())
        throw EKvaValidation("Inserire il Codice Articolo da Produrre");
    if (commessa.at(0, "data_chiusura_prevista").isNull())
        throw EKvaValidation("Inserire la Data di Chiusura Prevista");
    if (commessa.at(0, "data_avvio_previsto").isNull()) throw EKvaValidation("Inserire la Data di Avvio Prevista");
}

// The number goes through Campo because codice_commessa is handled as text throughout, whatever
// type the server function returns.
QString nuovoCodice(Connection& db, int anno) {
    return Campo(db.scalarValue("select get_next_id('id_commessa',:anno)", {{"anno", anno}})).asString();
}

// A single INSERT ... SELECT adds the rows, so either each typology gets its row or none does.
bool creaCategorieLavorazioni(Connection& db, const QString& codice) {
    try {
        db.exec("INSERT INTO categorie_lavorazioni_x_commessa (codice_commessa, tempo_standard,"
                " tipologia_lavorazione, chiusa)"
                " SELECT :codice_commessa, 0, tipologia_lavorazione, false FROM tipologia_lavorazione",
                {{"codice_commessa", codice}});
        return true;
    } catch (const EDatabaseError&) {
        // Only database errors become false; other exceptions still reach the caller. In
        // PostgreSQL a failed statement blocks the rest of an open transaction until a rollback,
        // so going on after false works only outside one.
        return false;
    }
}

// The hours are the seconds between start and end divided by 3600: a record from 08:00 to 09:30
// gives 5400 / 3600 = 1.5. A record without an end yields null and is skipped by the sum, and a
// ticket with no finished record shows null, not 0. The left joins keep tickets whose phase or
// activity is not found.
RowSet leggiBolle(Connection& db, const QString& codice) {
    return db.query(
        "SELECT b.codice_bolla_lavoro, b.codice_commessa, b.fase, b.codice_attivita, at.nome_attivita,"
        " b.data_inizio_prevista, b.data_fine_prevista, b.data_inizio, b.data_fine, a.codice_classe_risorsa,"
        " (SELECT sum(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio)) / 3600 FROM lavorazioni l"
        "   WHERE l.codice_bolla_lavoro = b.codice_bolla_lavoro) AS totale_ore_lavorate"
        " FROM bolle_di_lavoro b"
        " LEFT JOIN attivita_x_commessa a ON a.codice_commessa = b.codice_commessa AND a.fase = b.fase"
        " LEFT JOIN attivita at ON at.codice_attivita = b.codice_attivita"
        " WHERE b.codice_commessa = :codice_commessa ORDER BY b.codice_commessa, b.codice_bolla_lavoro",
        {{"codice_commessa", codice}});
}

// Insert and delete are harmless selects, so rows added to or removed from the grid's copy change
// nothing in bolle_di_lavoro. The tickets themselves are created and deleted elsewhere.
const UpdateSql& sqlBolle() {
    static const UpdateSql sql{
        "SELECT 1",
        "update bolle_di_lavoro set data_inizio_prevista = :data_inizio_prevista,"
        " data_fine_prevista = :data_fine_prevista where codice_bolla_lavoro = :OLD_codice_bolla_lavoro",
        "SELECT 1"};
    return sql;
}

RowSet leggiLotto(Connection& db, const QString& codice) {
    return db.query("SELECT id_lotto_materiale, codice_lotto_azienda, codice_lotto_cliente, codice_lotto_fornitore"
                    " FROM lotti_materiale WHERE codice_commessa = :codice_commessa",
                    {{"codice_commessa", codice}});
}

QString salva(Connection& db, RowSet& commessa, RowSet& bolle, const PassiSalvataggio& passi) {
    // Taken once, before any step, and passed to each of them and back to the caller, so the row
    // must already hold its final code here.
    QString codice = commessa.at(0, "codice_commessa").asString();
    traccia(passi, "MDPrincipale.ZStartTransaction C=", codice);
    // Opened before the lock, so that the lock, the steps and the callbacks belong to the same
    // transaction.
    UnitOfWork uow(db);
    // Locked before anything reads it, and refused when another station
    // changed it, launched it or undid its launch since the copy was read.
    if (!commessa.at(0, "versione").isNull())
        TipoCommessa.bloccaPerSalvare(db, QVariant(codice), commessa.value(0, "versione"));
    // Compares the total in the row with the one read, for example 120 against 100. The result is
    // used further down, where a launched job order has its movement adjusted.
    const bool totaleCambiato =
        !valori::uguali(commessa.value(0, "quantita_totale"), commessa.oldValue(0, "quantita_totale"));
    // Runs before the record is written. The update in sqlCommessa also sets quantita_totale from
    // the row, so when the row has pending edits its own total is the value that remains; the
    // caller must keep the two equal.
    if (passi.nuovaQuantita) {
        db.exec("SELECT modifica_quantita_commessa(:codice_commessa, :quantita)",
                {{"codice_commessa", codice}, {"quantita", QVariant::fromValue(*passi.nuovaQuantita)}});
    }
    if (passi.aggiornaFlagCosti) {
        traccia(passi, "->AggiornaFlagCostiCommesseIDPPP C=", codice);
        passi.aggiornaFlagCosti(codice);
    }
    traccia(passi, "ApplyUpdates1 C=", codice);
    // Comes before the links, the tickets and the BOM because for a new job order this is the
    // statement that creates the row they refer to.
    commessa.applyUpdates(db, sqlCommessa());
    if (passi.salvaLegami) {
        traccia(passi, "ApplyUpdates2 C=", codice);
        passi.salvaLegami(codice);
    }
    traccia(passi, "ApplyUpdates3 C=", codice);
    bolle.applyUpdates(db, sqlBolle());
    // The two branches exclude each other: when a copy from the article is needed, salvaDistinta
    // is not called even if the caller supplied it.
    if (passi.necessitaDistinta) {
        traccia(passi, "NecessitaCaricamentoDistinta C=", codice);
        const bool esiste = db.scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM attivita_x_commessa WHERE codice_commessa = :c"
            " UNION ALL SELECT 1 FROM articoli_x_commessa WHERE codice_commessa = :c)",
            {{"c", codice}});
        // The copy is made only when the job order has neither phases nor components, so an
        // existing BOM is not overwritten. ripristinaDistinta is the way to replace one.
        if (!esiste)
            KvaDBUtils::CreaDistintaCommessaDaArticolo(db, codice, commessa.at(0, "codice_articolo").asString(),
                                                       commessa.at(0, "revisione_articolo").asInteger());
        // Called whether or not a copy was just made, so the caller shows what is stored in either
        // case.
        if (passi.caricaDistinta) passi.caricaDistinta(codice);
    } else if (passi.salvaDistinta) {
        traccia(passi, "->frameDistintaBase1.SalvaDistinta C=", codice);
        passi.salvaDistinta(uow, codice);
    }
    // Asked after the BOM steps and inside the same transaction, so the answer takes in whatever
    // they wrote.
    if (KvaDBUtils::CommessaHaBolle(db, codice)) {
        traccia(passi, "commessaLanciata C=", codice);
        if (passi.salvaBolleFrame) passi.salvaBolleFrame();
        // Only positive phase-0 movements without a serial number follow the new total. Movements
        // of later phases, negative ones and serialised ones keep their quantity.
        if (totaleCambiato)
            db.exec("UPDATE movimenti_magazzino SET quantita_movimento = :quantita_movimento"
                    " WHERE codice_commessa = :codice_commessa AND fase = 0 AND quantita_movimento > 0"
                    " AND sn IS NULL",
                    {{"quantita_movimento", commessa.value(0, "quantita_totale")}, {"codice_commessa", codice}});
    }
    traccia(passi, "MDPrincipale.ZCommit C=", codice);
    // An exception from any earlier step or callback leaves the function before this line, so none
    // of the changes is committed.
    uow.commit();
    return codice;
}

// ---- BOM restore ----

void ripristinaDistinta(Connection& db, const QString& codice, const QString& articolo, int revisione) {
    // The order is snapshot, copy, comparison, commit. The copy is really made first because the
    // differences are found by comparing stored rows; a refusal then undoes it by leaving without
    // a commit.
    UnitOfWork uow(db);
    const Params c{{"c", codice}};
    // The snapshots must be taken before the copy replaces the rows. ON COMMIT DROP ties the
    // tables to this transaction and a rollback removes them too, so the fixed names are free for
    // the next restore on the same connection.
    db.exec("CREATE TEMP TABLE ripristino_fasi_prima ON COMMIT DROP AS"
            " SELECT * FROM attivita_x_commessa WHERE codice_commessa = :c",
            c);
    db.exec("CREATE TEMP TABLE ripristino_articoli_prima ON COMMIT DROP AS"
            " SELECT * FROM articoli_x_commessa WHERE codice_commessa = :c",
            c);
    // Each phase is then classed against the snapshot: one found only before is a DELETE, one
    // found only after an INSERT, any other difference an UPDATE. If phase 10 has an identical row
    // but a component went from 2 to 3, it still counts as an UPDATE. EXCEPT ALL respects
    // duplicates, so two equal component lines reduced to one are a change as well.
    KvaDBUtils::CreaDistintaCommessaDaArticolo(db, codice, articolo, revisione);
    // Old and new copy compared typed (5 equals 5.000): a phase whose row or
    // components differ is one the restore changes.
    const RowSet rifiuto = db.query(
        "WITH fasi_dopo AS (SELECT * FROM attivita_x_commessa WHERE codice_commessa = :c),"
        " articoli_dopo AS (SELECT * FROM articoli_x_commessa WHERE codice_commessa = :c),"
        " articoli_cambiati AS ("
        "   SELECT fase FROM (TABLE ripristino_articoli_prima EXCEPT ALL TABLE articoli_dopo) d"
        "   UNION SELECT fase FROM (TABLE articoli_dopo EXCEPT ALL TABLE ripristino_articoli_prima) d),"
        " fasi_cambiate AS ("
        "   SELECT coalesce(p.fase, n.fase) AS fase,"
        "          CASE WHEN n.fase IS NULL THEN 'DELETE' WHEN p.fase IS NULL THEN 'INSERT' ELSE 'UPDATE' END"
        "            AS operazione,"
        "          coalesce(n.codice_attivita, p.codice_attivita) AS codice"
        "     FROM ripristino_fasi_prima p FULL JOIN fasi_dopo n ON n.fase = p.fase"
        "    WHERE ROW(p.*) IS DISTINCT FROM ROW(n.*)"
        "       OR coalesce(p.fase, n.fase) IN (SELECT fase FROM articoli_cambiati))"
        " SELECT v.message FROM fasi_cambiate f"
        " CROSS JOIN LATERAL is_distinta_commessa_modificabile_a_fase(:c, f.fase, f.operazione, 1, f.codice, '') v"
        " WHERE NOT v.allowed ORDER BY f.fase LIMIT 1",
        c);
    // The query returns at most one row, the lowest refused phase, so the user sees one message
    // even when several phases are refused.
    if (!rifiuto.isEmpty()) throw EKvaValidation(rifiuto.at(0, "message").asString());
    uow.commit();
}

// ---- state filter and registry ----

const QStringList& vociFiltroStato() {
    // The position of each entry is the index that condizioneStato switches on. Inserting or
    // moving an entry without changing the cases there would make the texts select the wrong
    // condition.
    static const QStringList voci{"<TUTTE>",
                                  "APERTE",
                                  "CHIUSE",
                                  "DA CONFERMARE",
                                  "DA CHIUDERE",
                                  "SCADUTE (DATA CONCLUSIONE)",
                                  "DA INIZIARE QUESTA SETTIMANA",
                                  "DA INIZIARE LA PROSSIMA SETT.",
                                  "DA INIZIARE QUESTO MESE",
                                  "DA INIZIARE IL PROSSIMO MESE",
                                  "APERTE ED INIZIATE"};
    return voci;
}

// Builds a WHERE fragment that relies on the column names and aliases of registroCommesse, so it
// cannot be put on a query without those joins.
FrammentoSql condizioneStato(int indice, bool soloPrincipali) {
    FrammentoSql c;
    switch (indice) {
    // numero_bolle is null for a job order without tickets, and null > 0 is not true, so open job
    // orders not yet launched are left out here and appear under index 3.
    case 1: c = FrammentoSql("id_tipo_classe_articolo IN (0,2,7) AND chiusa = FALSE AND numero_bolle > 0"); break;
    case 2: c = FrammentoSql("id_tipo_classe_articolo IN (0,2,7) AND chiusa = TRUE"); break;
    // Both tests are needed because the left join gives null when there are no tickets. The outer
    // brackets keep the OR together when further AND clauses are appended below.
    case 3: c = FrammentoSql("(numero_bolle = 0 OR numero_bolle IS NULL)"); break;
    // Equality counts as reached: 50 produced of 50 is listed, 49 of 50 is not.
    case 4: c = FrammentoSql("(quantita_totale<=quantita_prodotta) AND (chiusa=false)"); break;
    // The comparison is strict, so a job order due today is not yet overdue.
    case 5: c = FrammentoSql("(data_chiusura_prevista < current_date) AND (chiusa=false)"); break;
    case 6:
        c = FrammentoSql("(DATE_PART('WEEK',data_avvio_previsto) =  DATE_PART('WEEK',current_date) AND "
            "(DATE_PART('YEAR',data_avvio_previsto) =  DATE_PART('YEAR',current_date)))");
        break;
    case 7:
        c = FrammentoSql(
            "(DATE_PART('WEEK',data_avvio_previsto) =  DATE_PART('WEEK',current_date+CAST('1 week' AS INTERVAL)) "
            "AND (DATE_PART('YEAR',data_avvio_previsto) =  DATE_PART('YEAR',current_date)))");
        break;
    case 8:
        // The month number repeats every year, so the year is compared too: a start in March of
        // last year does not match this March.
        c = FrammentoSql("(DATE_PART('MONTH',data_avvio_previsto) =  DATE_PART('MONTH',current_date)) AND "
            "(DATE_PART('YEAR',data_avvio_previsto) =  DATE_PART('YEAR',current_date))");
        break;
    case 9:
        c = FrammentoSql(
            "(DATE_PART('MONTH',data_avvio_previsto) =  DATE_PART('MONTH',current_date+CAST('1 month' AS INTERVAL)) "
            "AND (DATE_PART('YEAR',data_avvio_previsto) =  DATE_PART('YEAR',current_date)))");
        break;
    case 10: c = FrammentoSql("chiusa = FALSE AND numero_bolle > 0 AND numero_lavorazioni > 0"); break;
    default: c = FrammentoSql("id_tipo_classe_articolo IN (0,2,7)"); break;
    }
    // Needs the alias legami_pianificazione in the query. It tests the level of the single link,
    // before the grouping takes the minimum.
    if (soloPrincipali) c += " AND legami_pianificazione.livello_legame = 0";
    return c + " AND NOT codice_articolo LIKE '%@%'";
}

DefinizioneRegistro registroCommesse() {
    DefinizioneRegistro d;
    // A job order with several planning links yields one row for each in the joins. MIN together
    // with raggruppamento folds them: levels 0 and 2 show as 0, and a job order without a link
    // also shows 0.
    d.campi = FrammentoSql("codice_commessa, codice_articolo, descrizione_commessa, revisione_articolo, chiusa, "
              "data_avvio_previsto, numero_bolle, numero_lavorazioni, quantita_totale, quantita_prodotta, "
              "nome_soggetto, commessa_contabilizzata, "
              "coalesce(MIN(legami_pianificazione.livello_legame),0) AS livello_legame");
    // The inner query counts over tickets left-joined to work records, so numero_bolle grows with
    // the records: one ticket with three records and one with none give 4, and numero_lavorazioni
    // 3. condizioneStato only tests these counts against zero.
    d.tabella = FrammentoSql(
        "commesse   JOIN articoli USING (codice_articolo)   JOIN classi_articolo USING "
        "(codice_classe_articolo)  LEFT JOIN (SELECT codice_commessa, livello_legame, id_ppp, id_ordine_cliente "
        "FROM legami_pianificazione) AS legami_pianificazione USING (codice_commessa)  LEFT JOIN "
        "view_legami_pianificazione_x_clienti USING (codice_commessa)  LEFT JOIN (SELECT codice_commessa, "
        "COUNT(codice_bolla_lavoro) AS numero_bolle,       COUNT(id_lavorazione) AS numero_lavorazioni     "
        "FROM bolle_di_lavoro       LEFT JOIN lavorazioni USING (codice_bolla_lavoro)     GROUP BY "
        "codice_commessa) as foo USING (codice_commessa)");
    // Index 1 is the entry APERTE, so the registry starts on launched, open job orders. The number
    // must follow any reordering of vociFiltroStato.
    d.condizioneFissa = condizioneStato(1, false);
    d.raggruppamento = FrammentoSql("codice_commessa,codice_articolo,descrizione_commessa,revisione_articolo,chiusa,"
                       "data_avvio_previsto, numero_bolle,numero_lavorazioni, quantita_totale,quantita_prodotta,"
                       "nome_soggetto");
    d.ordinamento = FrammentoSql("codice_commessa DESC");
    d.colonne = {{"codice_commessa", "Commessa", true, true, 90},  {"revisione_articolo", "Rev", false, true, 30},
                 {"data_avvio_previsto", "Avvio", false, true, 100}, {"codice_articolo", "Articolo", false, true, 100},
                 {"quantita_totale", "Qtà Totale", false, false, 100},
                 {"quantita_prodotta", "Qtà Prodotta", false, false, 100},
                 {"chiusa", "Chiusa", false, false, 100},          {"nome_soggetto", "Cliente", false, true, 80},
                 {"livello_legame", "Liv", false, true, 80}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Commessa", "codice_commessa, descrizione_commessa"),
                DefinizioneRegistro::filtro("Articolo", "codice_articolo"),
                DefinizioneRegistro::filtro("Descrizione", "descrizione_articolo"),
                DefinizioneRegistro::filtro("Ordine Cliente", "id_ordine_cliente"),
                DefinizioneRegistro::filtro("ID Legame Pianificazione", "id_ppp"),
                DefinizioneRegistro::filtro("Cliente Commessa", "nome_soggetto"),
                DefinizioneRegistro::filtroLookup("Classe Articolo", "codice_classe_articolo",
                                                  "codice_classe_articolo,nome_classe_articolo", "classi_articolo")};
    return d;
}

// The join on distinta_base gives one row per BOM revision of an article, and an article without
// any does not appear. articoloDigitato repeats the class condition used here, so a change to one
// belongs in the other.
DefinizioneRegistro registroArticoli() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql(
        "codice_articolo,descrizione_articolo,revisione_articolo,id_distinta, genera_sn, codice_etichetta,"
        "codice_disegno,revisione_disegno,magazzino_destinazione,articoli.note");
    d.tabella = FrammentoSql(
        "articoli JOIN classi_articolo USING (codice_classe_articolo) JOIN distinta_base USING(codice_articolo)");
    d.condizioneFissa = FrammentoSql("id_tipo_classe_articolo IN (0,2,7) AND genera_distinta");
    d.colonne = {{"codice_articolo", "Articolo", true, true, 110},
                 {"revisione_articolo", "Revisione", true, true, 50},
                 {"descrizione_articolo", "Descrizione", false, true, 200},
                 {"id_distinta", "Distinta", false, false, 100},
                 {"genera_sn", "SN", false, true, 80},
                 {"note", "Note", false, false, 80}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Articolo", "codice_articolo,descrizione_articolo"),
                DefinizioneRegistro::filtro("Articolo", "codice_articolo"),
                DefinizioneRegistro::filtro("Descrizione", "descrizione_articolo")};
    return d;
}

namespace {
// Guards both row styles against a row index out of range, such as -1 for no selection, and
// against a list that lacks the field.
bool commesseRigaHaCampo(const RowSet& righe, int riga, const QString& campo) {
    return riga >= 0 && riga < righe.rowCount() && righe.indexOf(campo) >= 0;
}
}  // namespace

QString stileRigaCommessa(const RowSet& righe, int riga) {
    if (!commesseRigaHaCampo(righe, riga, "livello_legame")) return QString();
    return righe.at(riga, "livello_legame").asInteger() == 0 ? QStringLiteral("cxStyleRigaStandard")
                                                             : QStringLiteral("cxStyleDistintaArticoliFigli");
}

QString stileRigaArticolo(const RowSet& righe, int riga) {
    if (!commesseRigaHaCampo(righe, riga, "id_distinta")) return QString();
    return righe.at(riga, "id_distinta").isNull() ? QStringLiteral("cxStyleRigaDisabilitata") : QString();
}

QString stileEscludiConsuntivo(bool escluso) {
    return escluso ? QStringLiteral("StileControlliBlinked") : QStringLiteral("StileCheckBox");
}

// ---- article ----

QString controllaArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione, int& tipo) {
    // The type is set before each possible return. It is also set to 0 when the article is
    // accepted, so the caller must judge by the empty text and not by tipo.
    tipo = 2;   // Errore
    if (Campo(revisione).isNull()) return "Impossibile assegnare un Articolo\rsenza Distinta Base";
    // Looks for one BOM activity without a resource class that is neither marked as not recorded
    // nor as subcontracted; a single one is enough to refuse the revision.
    const bool senzaClasse = !db.query("SELECT 1 FROM attivita_x_distinta_base JOIN attivita USING (codice_attivita)"
                                       " WHERE id_distinta = (SELECT id_distinta FROM distinta_base"
                                       "   WHERE codice_articolo = :codice_articolo"
                                       "   AND revisione_articolo = :revisione_articolo)"
                                       " AND codice_classe_risorsa IS NULL AND NOT flag_attivita_non_rilevabile"
                                       " AND NOT flag_attivita_conto_lavoro LIMIT 1",
                                       {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}})
                                  .isEmpty();
    tipo = 0;   // Informazione
    if (senzaClasse)
        return "Impossibile assegnare un Articolo\rEsistono attività in distinta senza Classe Risorsa Tecnologica";
    return {};
}

// The class conditions stand in the ON clause, so an article whose class makes no BOM still
// returns its row, with a null revision; in the WHERE it would vanish. controllaArticolo refuses
// that null revision. With revisions 1, 2 and 3 the descending order and LIMIT 1 pick 3.
RowSet articoloDigitato(Connection& db, const QString& codiceArticolo) {
    return db.query(
        "SELECT a.codice_articolo, a.descrizione_articolo, d.revisione_articolo, d.id_distinta, c.genera_sn,"
        " a.codice_etichetta, a.codice_disegno, a.revisione_disegno, a.magazzino_destinazione, a.note"
        " FROM articoli a JOIN classi_articolo c USING (codice_classe_articolo)"
        " LEFT JOIN distinta_base d ON d.codice_articolo = a.codice_articolo"
        "   AND c.id_tipo_classe_articolo IN (0,2,7) AND c.genera_distinta"
        " WHERE a.codice_articolo = :codice_articolo"
        " ORDER BY d.revisione_articolo DESC NULLS LAST LIMIT 1",
        {{"codice_articolo", codiceArticolo}});
}

// The coalesce surrounds the whole subquery, so an unknown article gives false just like a null
// flag.
bool generaSn(Connection& db, const QString& codiceArticolo) {
    return db.scalar<bool>("SELECT coalesce((SELECT genera_sn FROM articoli JOIN classi_articolo"
                           " USING (codice_classe_articolo) WHERE codice_articolo = :a), false)",
                           {{"a", codiceArticolo}});
}

// For a new job order the serial flag is ignored.
QString etichettaNumero(bool nuova, bool serializzata) {
    if (nuova) return "Commessa n°";
    return serializzata ? "Commessa Serializzata n°" : "Commessa a Stock n°";
}

// ---- delete ----

std::optional<bool> valoreBooleano(const QString& testo) {
    // Spaces and case do not matter, so " TRUE " is true. Anything else, including "1" and an
    // empty text, gives no value.
    const QString t = testo.trimmed().toLower();
    if (t == "true") return true;
    if (t == "false") return false;
    return std::nullopt;
}

bool leggiBooleano(const QString& testo) {
    // The optional itself is tested, not its content, so a text reading false is returned as false
    // and does not fall through to the exception.
    if (const std::optional<bool> v = valoreBooleano(testo)) return *v;
    throw EKvaError("'" + testo + "' non è un valore booleano valido");
}

bool eliminaConMovimenti(Connection& db) {
    return leggiBooleano(
        KvaDBUtils::GetValoreConfigurazione(db, "ELIMINA_MOVIMENTI_MAGAZZINO", "CONTROLLI", "ELIMINA_COMMESSA"));
}

// Phase 0 is left out, so the movement whose quantity salva adjusts is not counted.
int contaMovimentiProduzione(Connection& db, const QString& codice) {
    return db.scalar<int>(
        "SELECT count(*) as numero FROM movimenti_magazzino WHERE fase>0 AND codice_commessa=:codice_commessa",
        {{"codice_commessa", codice}});
}

// The ordering puts the lowest level first and null levels last, and only that first row is
// examined. A job order linked at levels 0 and 2 is therefore reported as principal.
std::optional<QString> domandaPianificazione(Connection& db, const QString& codice) {
    RowSet r = db.query("SELECT id_ppp, livello_legame FROM legami_pianificazione"
                        " WHERE codice_commessa=:codice_commessa ORDER BY livello_legame NULLS LAST, id_ppp",
                        {{"codice_commessa", codice}});
    if (r.isEmpty() || r.at(0, "id_ppp").asInteger() <= 0) return std::nullopt;
    return r.at(0, "livello_legame").asInteger() != 0
               ? QString("Commessa Figlia di Pianificazione")
               : QString("Commessa Principale, Eliminazione della Pianificazione");
}

void elimina(Connection& db, const QString& codice, const QVariant& versione) {
    UnitOfWork uow(db);
    // versione must come from the latest leggiCommessa or rileggiCommessa. The tickets count in
    // it, so a copy read before a launch is refused. Locking before the server function keeps the
    // row from changing between the check and the deletion.
    TipoCommessa.bloccaPerEliminare(db, QVariant(codice), versione);
    db.exec("SELECT elimina_commessa(:codice_commessa)", {{"codice_commessa", codice}});
    uow.commit();
}

}  // namespace commesse
