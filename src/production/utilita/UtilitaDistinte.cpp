/*
 * Reads work lists from PostgreSQL and writes the user's bulk changes back to bills of materials,
 * articles and job orders. A search fills a RowSet, the caller ticks rows and adjusts the "new_"
 * columns in memory, and an apply function then walks the same RowSet and writes the ticked rows.
 * The BOM applies share one order of steps: refuse an empty list, open a unit of work, lock the
 * BOMs concerned, check, write line by line, commit. A throw on the way leaves the commit
 * unreached. The serialisation part instead checks the stock by revision and leaves the conversion
 * to a database function.
 */
#include "production/utilita/UtilitaDistinte.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/ChiusuraCommessa.h"
#include "production/distinta.h"
#include <algorithm>

namespace utilita {

// Each command pairs the BOM document type with the text of its operation and is handed to
// bloccaDistinteUtilita. A const at namespace scope would normally be private to this source file;
// the extern declarations in the header are what make these four visible elsewhere.
const ComandoDocumento SostituzioneArticoloDistinte(distinta::TipoDistinta,
                                                    QStringLiteral("Sostituzione articolo nelle distinte"));
const ComandoDocumento EliminazioneArticoloDistinte(distinta::TipoDistinta,
                                                    QStringLiteral("Eliminazione articolo dalle distinte"));
const ComandoDocumento InserimentoArticoloDistinte(distinta::TipoDistinta,
                                                   QStringLiteral("Inserimento articolo nelle distinte"));
const ComandoDocumento SostituzioneAttivitaDistinte(distinta::TipoDistinta,
                                                    QStringLiteral("Sostituzione attività nelle distinte"));

namespace {

// The column is a parameter because the job order list keeps its tick in "chiudi" while the BOM
// lists use "selezionato".
bool selezionataUtilita(const RowSet& lista, int r, const QString& colonna = QStringLiteral("selezionato")) {
    return lista.at(r, colonna).asBoolean();
}

// Stores the Decimal in the QVariant as its own type, so a quantity or percentage does not pass
// through a double on its way to a list or a statement.
QVariant decimaleUtilita(const Decimal& d) { return QVariant::fromValue(d); }

// The BOM line of row r: its BOM, phase and place among equal components.
Params chiaveLineaUtilita(const RowSet& lista, int r) {
    // id_sequenza_articolo can be null. The statements that use this key therefore compare it with
    // IS NOT DISTINCT FROM, since a plain "=" would never match a null.
    return {{"id_distinta", lista.value(r, "id_distinta")},
            {"fase", lista.value(r, "fase")},
            {"id_sequenza_articolo", lista.value(r, "id_sequenza_articolo")}};
}

// The BOMs of the selected rows, each once, in key order.
QList<int> distinteSelezionateUtilita(const RowSet& lista) {
    // A BOM occurs in several rows when the article is used in more than one of its phases or
    // lines. Ticked rows with BOMs 7, 3, 7 give 3, 7.
    QList<int> ids;
    for (int r = 0; r < lista.rowCount(); ++r)
        if (selezionataUtilita(lista, r)) ids << lista.at(r, "id_distinta").asInteger();
    // The sort must come before the erase: std::unique only drops neighbours that are equal.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The command's guard on every BOM it changes, after they are all locked in
// one statement in key order.
void bloccaDistinteUtilita(Connection& db, const ComandoDocumento& comando, const QList<int>& ids) {
    // The ids travel as one array parameter, so a single statement locks all the rows. Two
    // stations with overlapping selections then take the shared BOMs in the same order, and
    // neither waits for a row while holding one the other needs first.
    QVariantList chiavi;
    for (int id : ids) chiavi << id;
    db.query("SELECT id_distinta FROM distinta_base WHERE id_distinta = ANY(CAST(:ids AS integer[]))"
             " ORDER BY id_distinta FOR UPDATE",
             {{"ids", chiavi}});
    // The command's own guard runs BOM by BOM only once all the row locks are held.
    for (int id : ids) comando.bloccaSenzaCopia(db, QVariant(id));
}

// A line of the list another station changed or removed since it was read.
void richiediUnaRigaUtilita(int toccate) {
    // The WHERE of an update or delete repeats the key and the old article or activity as the list
    // read them. A count of 0 therefore means the line is gone or now holds something else, and
    // throwing here keeps the caller from committing the lines already written.
    if (toccate != 1) throw ERecordModificato(toccate);
}

// The applies call this before opening their unit of work, so an empty list is refused without
// taking a lock.
void richiediListaUtilita(const RowSet& lista) {
    if (lista.isEmpty()) throw EKvaValidation(TestoNessunaDistinta);
}

}  // namespace

// In percentage mode p is divided by 100 by moving its scale, with no division and no rounding.
// For n = 200 and p = 12.5, mantissa 125 and scale 1 become scale 3, that is 0.125, and the result
// is 200 + 25 = 225. A negative p lowers the value in both modes.
Decimal variazione(const Decimal& n, const Decimal& p, bool percentuale) {
    if (!percentuale) return n + p;
    // p / 100 is exact: the same digits two places further right.
    return n + n * Decimal::fromMantissa(p.mantissa(), p.scale() + 2);
}

void applicaVariazione(RowSet& lista, const QString& colonna, const Decimal& p, bool percentuale) {
    richiediListaUtilita(lista);
    // Adding 0 would change nothing, so it is refused as missing input. In percentage mode 0 is
    // accepted and leaves the values as they are.
    if (!percentuale && p.isZero()) throw EKvaValidation(TestoDatoNonValido);
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!selezionataUtilita(lista, r)) continue;
        // The starting point is the present content of the column, not the value first read from
        // the database, so repeated calls build on each other: 100 with 10 percent twice gives
        // 110, then 121. Only the list changes here; an apply function has to write it.
        lista.setValue(r, colonna, decimaleUtilita(variazione(lista.at(r, colonna).asDecimal(), p, percentuale)));
    }
}

void selezionaTutti(RowSet& lista, bool valore, const QString& colonna) {
    for (int r = 0; r < lista.rowCount(); ++r) lista.setValue(r, colonna, valore);
}

int contaSelezionati(const RowSet& lista, const QString& colonna) {
    int n = 0;
    for (int r = 0; r < lista.rowCount(); ++r) n += selezionataUtilita(lista, r, colonna) ? 1 : 0;
    return n;
}

// ---- articles in BOMs ----

RowSet elencoArticoli(Connection& db) {
    // The inner join leaves out an article whose class code finds no class.
    return db.query("SELECT codice_articolo,descrizione_articolo,codice_classe_articolo,nome_classe_articolo,"
                    "genera_distinta FROM articoli JOIN classi_articolo USING (codice_classe_articolo)"
                    " ORDER BY codice_articolo");
}

RowSet revisioniArticolo(Connection& db, const QString& codiceArticolo) {
    // The subquery asks whether the article's class makes a BOM. An unknown article or a null flag
    // gives null, which coalesce turns into false, so the result is empty in those cases too.
    return db.query("SELECT id_distinta,revisione_articolo FROM distinta_base WHERE codice_articolo=:codice_articolo"
                    " AND coalesce((SELECT k.genera_distinta FROM articoli a JOIN classi_articolo k"
                    "  USING (codice_classe_articolo) WHERE a.codice_articolo=:codice_articolo), false)"
                    " ORDER BY revisione_articolo DESC",
                    {{"codice_articolo", codiceArticolo}});
}

RowSet lineeArticolo(Connection& db, const QString& codiceArticolo, int revisione) {
    // Two articles meet in this query. The codice_articolo and revisione_articolo in the output,
    // and the description, belong to the parent that owns the BOM; the parameters filter on the
    // component used in the line. "new_quantita" starts equal to "quantita", so a line nobody
    // adjusts is written back with its present quantity.
    return db.query("SELECT true as selezionato, db.id_distinta, db.codice_articolo, db.revisione_articolo, adb.fase,"
                    " adb.id_sequenza_articolo, adb.quantita, a.descrizione_articolo, adb.quantita as new_quantita,"
                    " adb.magazzino_destinazione FROM distinta_base db"
                    " INNER JOIN articoli_x_distinta_base adb USING(id_distinta)"
                    " INNER JOIN articoli a ON(a.codice_articolo=db.codice_articolo)"
                    " WHERE adb.codice_articolo=:codice_articolo AND adb.revisione_articolo=:revisione_articolo"
                    " ORDER BY db.codice_articolo, db.revisione_articolo, adb.fase, adb.id_sequenza_articolo",
                    {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}});
}

void sostituisciArticolo(Connection& db, const RowSet& lista, const Articolo& vecchio, const Articolo& nuovo) {
    richiediListaUtilita(lista);
    UnitOfWork uow(db);
    const QList<int> distinte = distinteSelezionateUtilita(lista);
    // The locks come before the loop check, so the check reads BOMs that other stations can no
    // longer change under the same locks.
    bloccaDistinteUtilita(db, SostituzioneArticoloDistinte, distinte);
    // A new component can close a loop only if the article code changes. When the code stays the
    // same, as in a change of quantity alone, the check is skipped.
    if (nuovo.codice != vecchio.codice) distinta::bloccaEVerificaCicli(db, distinte, {{nuovo.codice, nuovo.revisione}});
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!selezionataUtilita(lista, r)) continue;
        // The key finds the line, the "_old" values prove it still holds the article the list
        // showed, and the "_new" values replace it. The quantity comes from the row itself, so
        // each line can get a different one.
        Params p = chiaveLineaUtilita(lista, r);
        p.set("codice_articolo_new", nuovo.codice);
        p.set("revisione_articolo_new", nuovo.revisione);
        p.set("quantita", lista.value(r, "new_quantita"));
        p.set("codice_articolo_old", vecchio.codice);
        p.set("revisione_articolo_old", vecchio.revisione);
        richiediUnaRigaUtilita(db.exec("UPDATE articoli_x_distinta_base SET codice_articolo=:codice_articolo_new,"
                " revisione_articolo=:revisione_articolo_new, quantita=:quantita"
                " WHERE codice_articolo=:codice_articolo_old AND revisione_articolo=:revisione_articolo_old"
                " AND id_distinta=:id_distinta AND fase=:fase"
                " AND id_sequenza_articolo IS NOT DISTINCT FROM :id_sequenza_articolo",
                p));
    }
    uow.commit();
}

void eliminaArticolo(Connection& db, const RowSet& lista, const Articolo& vecchio) {
    richiediListaUtilita(lista);
    UnitOfWork uow(db);
    // Removing a component cannot create a loop, so unlike replacement and insertion this needs
    // only the locks.
    bloccaDistinteUtilita(db, EliminazioneArticoloDistinte, distinteSelezionateUtilita(lista));
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!selezionataUtilita(lista, r)) continue;
        Params p = chiaveLineaUtilita(lista, r);
        p.set("codice_articolo", vecchio.codice);
        p.set("revisione_articolo", vecchio.revisione);
        // The old article and revision are part of the condition: a line that meanwhile holds
        // another article is not deleted but counts as 0 rows and stops the whole operation.
        richiediUnaRigaUtilita(
            db.exec("DELETE FROM articoli_x_distinta_base WHERE codice_articolo=:codice_articolo"
                    " AND revisione_articolo=:revisione_articolo AND id_distinta=:id_distinta AND fase=:fase"
                    " AND id_sequenza_articolo IS NOT DISTINCT FROM :id_sequenza_articolo",
                    p));
    }
    uow.commit();
}

void inserisciArticolo(Connection& db, const RowSet& lista, int rigaFocalizzata, const Articolo& nuovo,
                       const Decimal& quantita) {
    richiediListaUtilita(lista);
    // A focus outside the list, such as -1 for no current row, falls back to row 0. That row
    // exists because the empty list was refused just above.
    const int focalizzata = rigaFocalizzata >= 0 && rigaFocalizzata < lista.rowCount() ? rigaFocalizzata : 0;
    UnitOfWork uow(db);
    const QList<int> distinte = distinteSelezionateUtilita(lista);
    bloccaDistinteUtilita(db, InserimentoArticoloDistinte, distinte);
    // Insertion always brings in a component, so the loop check has no condition here.
    distinta::bloccaEVerificaCicli(db, distinte, {{nuovo.codice, nuovo.revisione}});
    // Asked after the locks, so the answer reflects the BOM as it stands while it is held. It
    // covers the focused row's BOM and phase only, and the same article at another revision does
    // not count as present.
    const bool presente =
        db.scalar<bool>("SELECT EXISTS (SELECT * FROM articoli_x_distinta_base WHERE id_distinta=:id_distinta"
                        " AND fase=:fase AND codice_articolo=:codice_articolo"
                        " AND revisione_articolo=:revisione_articolo)",
                        {{"id_distinta", lista.value(focalizzata, "id_distinta")},
                         {"fase", lista.value(focalizzata, "fase")},
                         {"codice_articolo", nuovo.codice},
                         {"revisione_articolo", nuovo.revisione}});
    if (presente) throw EKvaValidation(TestoArticoloPresente);
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!selezionataUtilita(lista, r)) continue;
        // max() without GROUP BY returns one row even when nothing matches, so the SELECT always
        // yields exactly one line to insert. With no line of the article in that phase the
        // sequence is 0 + 1 = 1; with 1 and 2 present it is 3. The revision is left out of the
        // filter, so all revisions of the article share one numbering. Two ticked rows in the same
        // BOM and phase get consecutive numbers, because the second insert sees the first.
        db.exec("INSERT INTO articoli_x_distinta_base (codice_articolo, revisione_articolo, id_distinta, fase,"
                " id_sequenza_articolo, magazzino_destinazione, quantita, gruppo_funzionale, posizioni, note,"
                " quantita_minima_necessaria, quantita_sfrido)"
                " SELECT :codice_articolo, :revisione_articolo, :id_distinta, :fase,"
                "  coalesce(max(s.id_sequenza_articolo), 0) + 1, :magazzino_destinazione, :quantita,"
                "  NULL, NULL, NULL, 0, 0"
                " FROM articoli_x_distinta_base s WHERE s.id_distinta=:id_distinta AND s.fase=:fase"
                "  AND s.codice_articolo=:codice_articolo",
                {{"codice_articolo", nuovo.codice},
                 {"revisione_articolo", nuovo.revisione},
                 {"id_distinta", lista.value(r, "id_distinta")},
                 {"fase", lista.value(r, "fase")},
                 {"magazzino_destinazione", lista.value(r, "magazzino_destinazione")},
                 {"quantita", decimaleUtilita(quantita)}});
    }
    uow.commit();
}

// ---- activities in BOMs ----

RowSet elencoAttivita(Connection& db) {
    return db.query("SELECT codice_attivita, nome_attivita,codice_area FROM attivita ORDER BY codice_attivita");
}

RowSet fasiAttivita(Connection& db, const QString& codiceAttivita) {
    // The "new_" columns start as copies of the present values, to be adjusted in the list. The
    // spelling "new_percentale_uomo" is the column's real name here: sostituisciAttivita reads it
    // by the same spelling, so both must change together.
    return db.query(
        "SELECT true AS selezionato, 0 AS stato, db.id_distinta, db.codice_articolo, a.descrizione_articolo,"
        " db.revisione_articolo, adb.fase, adb.quantita, adb.quantita AS new_quantita, adb.percentuale_uomo,"
        " adb.percentuale_uomo AS new_percentale_uomo, adb.percentuale_sovrapposizione_fase_precedente,"
        " adb.percentuale_sovrapposizione_fase_precedente AS new_sovrapposizione"
        " FROM distinta_base db JOIN attivita_x_distinta_base adb USING(id_distinta)"
        " JOIN articoli a ON (a.codice_articolo=db.codice_articolo)"
        " WHERE adb.codice_attivita=:codice_attivita ORDER BY db.codice_articolo,adb.fase",
        {{"codice_attivita", codiceAttivita}});
}

void sostituisciAttivita(Connection& db, const RowSet& lista, const QString& vecchia, const QString& nuova) {
    richiediListaUtilita(lista);
    UnitOfWork uow(db);
    // Activities are not components, so no loop check follows the locks.
    bloccaDistinteUtilita(db, SostituzioneAttivitaDistinte, distinteSelezionateUtilita(lista));
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!selezionataUtilita(lista, r)) continue;
        // All three recomputed values are written for each ticked phase, adjusted or not. The old
        // activity in the condition makes a phase that was reassigned meanwhile count as 0 rows.
        richiediUnaRigaUtilita(db.exec("UPDATE attivita_x_distinta_base SET codice_attivita=:codice_attivita_new, quantita=:quantita,"
                " percentuale_uomo=:percentuale_uomo,"
                " percentuale_sovrapposizione_fase_precedente=:percentuale_sovrapposizione"
                " WHERE codice_attivita=:codice_attivita_old AND id_distinta=:id_distinta AND fase=:fase",
                {{"codice_attivita_new", nuova},
                 {"quantita", lista.value(r, "new_quantita")},
                 {"percentuale_uomo", lista.value(r, "new_percentale_uomo")},
                 {"percentuale_sovrapposizione", lista.value(r, "new_sovrapposizione")},
                 {"codice_attivita_old", vecchia},
                 {"id_distinta", lista.value(r, "id_distinta")},
                 {"fase", lista.value(r, "fase")}}));
    }
    uow.commit();
}

// ---- obsolete articles ----

RowSet cercaArticoliObsoleti(Connection& db, const QString& codice, const QString& descrizione,
                             FiltroObsoleti filtro) {
    // An empty search text becomes the pattern '%%' and matches everything. The coalesce on the
    // description keeps articles without one in that case, since a null would fail the ILIKE. A
    // null flag counts as not obsolete.
    return db.query("SELECT codice_articolo, descrizione_articolo, codice_unita_misura,"
                    " coalesce(articolo_obsoleto, false) AS articolo_obsoleto FROM articoli"
                    " WHERE codice_articolo ILIKE '%' || CAST(:codice AS text) || '%'"
                    " AND coalesce(descrizione_articolo, '') ILIKE '%' || CAST(:descrizione AS text) || '%'"
                    " AND (:tutti OR coalesce(articolo_obsoleto, false) = :obsoleto)"
                    " ORDER BY codice_articolo",
                    {{"codice", codice},
                     {"descrizione", descrizione},
                     {"tutti", filtro == FiltroObsoleti::Tutti},
                     {"obsoleto", filtro == FiltroObsoleti::Si}});
}

void applicaObsoleti(Connection& db, RowSet& lista) {
    UnitOfWork uow(db);
    for (int r = 0; r < lista.rowCount(); ++r) {
        // Rows the user did not touch are skipped, so the cost depends on the changes and not on
        // the length of the list.
        if (lista.stato(r) != RowSet::Stato::Modificata) continue;
        const bool obsoleto = lista.at(r, "articolo_obsoleto").asBoolean();
        // A flag ticked and then unticked leaves the row marked as modified with its old value,
        // and needs no update.
        if (Campo(lista.oldValue(r, "articolo_obsoleto")).asBoolean() == obsoleto) continue;
        const QString codice = lista.at(r, "codice_articolo").asString();
        const int n = db.exec("update articoli set articolo_obsoleto = :articolo_obsoleto"
                              " where codice_articolo = :codice_articolo",
                              {{"articolo_obsoleto", obsoleto}, {"codice_articolo", codice}});
        // No row updated means the article has disappeared since the search. The throw skips the
        // commit, so none of the flags is stored.
        if (n != 1) throw EKvaError("Articolo " + codice + " non trovato");
    }
    uow.commit();
    // The list forgets its old values only after the database commit. If anything fails earlier,
    // its rows still count as modified and the same call can be repeated.
    lista.commitUpdates();
}

// ---- closing job orders ----

RowSet cercaCommesseDaChiudere(Connection& db, const CriteriChiusura& criteri) {
    // Each criterion is switched off by its own flag, and when both are on both must hold. With 75
    // percent and a total of 40, the order qualifies from 40 * 75 / 100 = 30 pieces produced. The
    // cast to date drops the time of day, so an order due at any hour of the chosen day is
    // included. The LEFT JOIN keeps orders whose article is not found.
    return db.query("SELECT codice_commessa, codice_articolo, descrizione_articolo, data_chiusura_prevista,"
                    " quantita_prodotta, quantita_totale, false AS chiudi"
                    " FROM commesse LEFT JOIN articoli USING (codice_articolo)"
                    " WHERE NOT coalesce(chiusa, false)"
                    " AND (NOT :per_produzione OR quantita_prodotta >= quantita_totale * :percentuale / 100)"
                    " AND (NOT :per_data OR data_chiusura_prevista::date <= :data)"
                    " ORDER BY codice_commessa",
                    {{"per_produzione", criteri.perProduzione},
                     {"percentuale", decimaleUtilita(criteri.percentuale)},
                     {"per_data", criteri.perData},
                     {"data", criteri.data.isValid() ? QVariant(criteri.data) : QVariant()}});
}

int chiudiCommesse(Connection& db, const RowSet& lista) {
    // There is deliberately no unit of work around the loop: orders closed before a failure stay
    // closed. In that case the exception leaves the function and the count is not returned.
    int chiuse = 0;
    for (int r = 0; r < lista.rowCount(); ++r) {
        if (!selezionataUtilita(lista, r, "chiudi")) continue;
        chiusura::chiudiCommessa(db, lista.at(r, "codice_commessa").asString());
        ++chiuse;
    }
    return chiuse;
}

// ---- serialisation ----

RowSet candidatiSerializzazione(Connection& db) {
    // Joining the BOMs gives one row per revision, and the grouping merges those with the same
    // label quantity. Revisions with quantities 10, 10 and 25 give two rows for the article.
    // Selecting other columns of the article and class without grouping them relies on their codes
    // being primary keys. A class without a name still gets a description, because the coalesce
    // keeps a null from emptying the whole text.
    return db.query("SELECT ar.codice_articolo, ar.descrizione_articolo, db.quantita_etichetta,"
                    " coalesce(ar.tracciabile, false) AS tracciabile, ca.codice_classe_articolo,"
                    " ca.codice_classe_articolo || ' ' || coalesce(ca.nome_classe_articolo, '') || ' che ' ||"
                    " CASE WHEN ca.genera_sn THEN 'GENERA sn' ELSE 'NON genera sn' END || ' e ' ||"
                    " CASE WHEN ca.genera_distinta THEN 'GENERA distinta' ELSE 'NON genera distinta' END"
                    " AS descrizione"
                    " FROM articoli ar JOIN classi_articolo ca USING(codice_classe_articolo)"
                    " JOIN distinta_base db USING(codice_articolo)"
                    " WHERE NOT coalesce(ca.genera_sn, false) AND ca.genera_distinta"
                    " GROUP BY ar.codice_articolo, db.quantita_etichetta, ca.codice_classe_articolo"
                    " ORDER BY ar.codice_articolo");
}

RowSet classiSerializzate(Connection& db) {
    // The filter is on serial numbers only, so classes that make no BOM are listed too; the
    // description, worded as in candidatiSerializzazione, tells the user which is which.
    return db.query("SELECT codice_classe_articolo, nome_classe_articolo, genera_sn, genera_distinta,"
                    " codice_classe_articolo || ' ' || coalesce(nome_classe_articolo, '') || ' che ' ||"
                    " CASE WHEN genera_sn THEN 'GENERA sn' ELSE 'NON genera sn' END || ' e ' ||"
                    " CASE WHEN genera_distinta THEN 'GENERA distinta' ELSE 'NON genera distinta' END"
                    " AS descrizione"
                    " FROM classi_articolo WHERE genera_sn ORDER BY codice_classe_articolo");
}

GiacenzaRevisione verificaGiacenze(Connection& db, const QString& codiceArticolo) {
    try {
        // Any stock other than 0 blocks, negative stock included. With 0 at revision 0, -3 at
        // revision 1 and 5 without a revision, the row returned is revision 1 with -3. LIMIT 1 is
        // enough because one such row already prevents the conversion.
        const RowSet r = db.query("SELECT revisione_articolo, giacenza"
                                  " FROM get_giacenza_articolo_per_revisione(:codice_articolo)"
                                  " WHERE giacenza <> 0 ORDER BY revisione_articolo NULLS LAST LIMIT 1",
                                  {{"codice_articolo", codiceArticolo}});
        GiacenzaRevisione g;
        // The default value already says zero, so no row means the article may go on.
        if (r.rowCount() == 0) return g;
        g.zero = false;
        // An empty revision stays unset instead of becoming a number, which keeps stock without a
        // revision distinct from stock at revision 0.
        if (!r.at(0, "revisione_articolo").isNull()) g.revisione = r.at(0, "revisione_articolo").asInteger();
        g.giacenza = r.at(0, "giacenza").asDecimal();
        return g;
    } catch (const EKvaError& e) {
        // The new exception is a plain EKvaError with the original message behind the prefix, so
        // callers cannot tell more specific error types apart here.
        throw EKvaError("Errore verifica articolo " + e.messaggio());
    }
}

// Meant for a result with zero false. Without a revision the text after "alla revisione" is left
// blank.
QString testoGiacenza(const GiacenzaRevisione& g) {
    return "Articolo con giacenza " + g.giacenza.normalized().toString() + " alla revisione " +
           (g.revisione ? QString::number(*g.revisione) : QString()) + "\n\r" +
           "Eseguire un inventario per portare a zero la giacenza prima di procedere";
}

QString notaTracciabilita(bool tracciabile) {
    return tracciabile ? QStringLiteral("L'articolo risulta GIA' tracciabile")
                       : QStringLiteral("L'articolo NON risulta tracciabile, la procedura lo renderà automaticamente "
                                        "tracciabile)");
}

// The database function does the whole conversion; this side only supplies the values and the unit
// of work. It makes no stock check of its own: verificaGiacenze is a separate call.
void trasformaArticolo(Connection& db, const QString& codiceArticolo, const QString& nuovaClasse,
                       const QString& nomeUtente, int quantitaPerEtichetta) {
    try {
        UnitOfWork uow(db);
        db.query("SELECT trasforma_articolo_non_serializzato_in_serializzato( :codice_articolo,"
                 " :nuovo_codice_classe_articolo, :nome_utente, :qtaperetichetta);",
                 {{"codice_articolo", codiceArticolo},
                  {"nuovo_codice_classe_articolo", nuovaClasse},
                  {"nome_utente", nomeUtente},
                  {"qtaperetichetta", quantitaPerEtichetta}});
        // The commit is inside the try, so an error raised while committing gets the same prefix
        // as one raised by the function.
        uow.commit();
    } catch (const EKvaError& e) {
        throw EKvaError("Errore trasformazione articolo " + e.messaggio());
    }
}

}  // namespace utilita
