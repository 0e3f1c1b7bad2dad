/*
 * Turns a selection of articles and warehouses into numbered count tags, takes in the counted
 * quantities and phases, and writes the resulting stock movements. The usual path is
 * creaInventario, salvaTestata, generaCartellini, then counting by hand or through
 * importaRilevazioni, then applica; annullaMovimenti takes the application back. The tags in
 * inventario_dati carry the state between these steps, and the flag eseguito on the header decides
 * which of them may still run. The functions that change an existing inventory open a UnitOfWork,
 * lock the header, write and commit, in that order; the lock is what keeps tag numbers and checks
 * consistent between users.
 */
#include "stock/inventario/Inventario.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "stock/Movimenti.h"
#include "stock/Riallineamento.h"

namespace inventario {

// An applied inventory stands for the movements it wrote: neither its
// header nor its tags change, nor does it go, until they are undone.
namespace {
// A header whose eseguito is null, as one never applied may have, counts as not applied: coalesce
// turns the null into false, so the condition gives a plain yes or no.
const StatoCheVieta InventarioEseguito{"coalesce(d.eseguito, false)", MsgGiaEseguito};
}  // namespace

// The same state bars both saving and deleting, so salvaTestata and eliminaInventario refuse an
// applied inventory through this definition and need no test of their own.
const TipoDocumento TipoInventario({
    .nome = QStringLiteral("Inventario"),
    .tabella = "inventario_anagrafica",
    .chiave = {"codice_inventario"},
    .vietaSalvataggio = {InventarioEseguito},
    .vietaEliminazione = {InventarioEseguito},
});
const ComandoDocumento ComandoCartelliniInventario(TipoInventario, QStringLiteral("Cartellini d'inventario"),
                                                   {InventarioEseguito});
const ComandoDocumento ComandoImportaRilevazioni(TipoInventario, QStringLiteral("Importazione delle rilevazioni"),
                                                 {InventarioEseguito});
const ComandoDocumento ComandoApplicaInventario(TipoInventario, QStringLiteral("Applicazione dell'inventario"),
                                                {InventarioEseguito});
// Unlike the three commands above, undoing has no barring state: it has to run on an applied
// inventory, which is just what InventarioEseguito would refuse.
const ComandoDocumento ComandoAnnullaInventario(TipoInventario,
                                                QStringLiteral("Annullamento dei movimenti d'inventario"));

namespace {

// Maps the row read by leggiTestata. With no row the result is a default Testata, whose trovata is
// what tells a missing inventory from one with blank fields. The version is taken with value() and
// not converted, since it is only handed back later to the save or delete that checks it.
Testata testataInventario(const RowSet& rs) {
    Testata t;
    if (rs.isEmpty()) return t;
    t.trovata = true;
    t.descrizione = rs.at(0, "descrizione_inventario").asString();
    t.dataInventario = rs.at(0, "data_inventario").asDateTime();
    t.dataRegistrazione = rs.at(0, "data_registrazione").asDateTime();
    t.eseguito = rs.at(0, "eseguito").asBoolean();
    t.versione = rs.value(0, "versione");
    return t;
}

// How every command that changes the inventory's tags starts: the header
// locked, an applied inventory refused.
void bloccaPerICartellini(Connection& db, const QString& codice) {
    // Call it inside an open UnitOfWork and before reading anything the change depends on. The row
    // lock lasts until the transaction ends, so two users changing the tags of one inventory pass
    // here one after the other, and the second sees what the first has committed.
    ComandoCartelliniInventario.bloccaSenzaCopia(db, QVariant(codice));
}

// An inventory without tags gives 1; tags 1, 2 and 5 give 6. Gaps are not filled, but the number
// of a deleted highest tag is given again. Two transactions reading this at once would get the
// same number, so a caller about to insert must already hold the header lock.
int prossimoNumeroInventario(Connection& db, const QString& codice) {
    return db.scalar<int>("SELECT coalesce(max(id_cartellino), 0) + 1 FROM inventario_dati"
                          " WHERE codice_inventario = :codice",
                          {{"codice", codice}});
}

// Generation and application group and join a whole selection in one
// statement: memory enough that neither spills to disk, and no JIT, whose
// compilation costs these statements more than it saves them.
void inventarioMemoriaPerSelezione(Connection& db) {
    // The third argument of set_config makes both settings local to the current transaction: they
    // end with it and don't follow the connection into later work. For the same reason the call
    // has an effect only inside an open UnitOfWork and before the statements it is meant for.
    db.exec("SELECT set_config('work_mem', '64MB', true), set_config('jit', 'off', true)");
}

// Writes one selection table of an inventory from a list of codes. Table and column names can't be
// bound, so they are joined into the text and must be constants of the code, never user input; the
// codes go in as one bound array. DISTINCT lets a code given twice produce one row, and an empty
// list writes nothing.
void inserisciSelezioneInventario(Connection& db, const char* tabella, const char* colonna, const QString& codice,
                        const QStringList& codici) {
    if (codici.isEmpty()) return;
    db.exec(SqlDinamico(QStringLiteral("INSERT INTO %1 (codice_inventario, %2)"
                                       " SELECT DISTINCT :codice, x FROM unnest(CAST(:codici AS text[])) AS x")
                            .arg(QLatin1String(tabella), QLatin1String(colonna))),
            {{"codice", codice}, {"codici", codici}});
}

// The combinations of the selection, stock at `data`; tags of articles
// without serial numbers first, numbered in the order of warehouse, article,
// revision, lot and serial number, then serial numbers, as in the window.
// The places of warehouse and article are sorted as one bigint (the
// article's place is below 2^32): the sort then compares one value it holds
// beside each row, and reads the rows' other keys only between the tags of
// one article in one warehouse.
constexpr SqlLetterale SqlCartelliniSenzaSn =
    "INSERT INTO inventario_dati (codice_inventario, id_cartellino, data_e_ora, codice_articolo,"
    " revisione_articolo, id_lotto_materiale, fase, quantita_sistema, quantita_inventario, codice_magazzino, sn)"
    " SELECT :codice, row_number() OVER (ORDER BY g.ordine_magazzino * 4294967296 + g.ordine_articolo,"
    "   g.revisione_articolo, g.id_lotto_materiale, g.sn), now(), g.codice_articolo, g.revisione_articolo,"
    "   g.id_lotto_materiale, CAST(NULL AS integer), g.quantita, 0, g.codice_magazzino, g.sn"
    " FROM inventario_giacenza_libera(:codice, :data) g";

// Numbers continue after the highest existing tag, so this must run after SqlCartelliniSenzaSn:
// with 120 tags already there, the first serial gets 121. Stock is grouped by phase as well, so a
// serial with a positive sum at two phases gets two tags. Sums of zero or less, and serials marked
// finito, are left out. The counted phase starts equal to the system's, so a tag nobody changes
// causes no phase movement when the inventory is applied.
constexpr SqlLetterale SqlCartelliniSn =
    "INSERT INTO inventario_dati (codice_inventario, id_cartellino, data_e_ora, codice_articolo,"
    " revisione_articolo, id_lotto_materiale, fase, quantita_sistema, codice_magazzino, sn, fase_inventario)"
    " SELECT :codice, (SELECT coalesce(max(id_cartellino), 0) FROM inventario_dati"
    "                  WHERE codice_inventario = :codice)"
    "   + row_number() OVER (ORDER BY g.codice_articolo, g.sn, g.codice_magazzino, g.fase, g.id_lotto_materiale),"
    "   now(), g.codice_articolo, g.revisione_articolo, g.id_lotto_materiale, g.fase, g.quantita,"
    "   g.codice_magazzino, g.sn, g.fase"
    " FROM (SELECT m.codice_articolo, m.revisione_articolo, m.fase, m.id_lotto_materiale, m.sn,"
    "         m.codice_magazzino, sum(m.quantita_movimento) AS quantita"
    "       FROM ONLY movimenti_magazzino m"
    "       WHERE m.codice_magazzino IN (SELECT codice_magazzino FROM inventario_magazzini"
    "                                    WHERE codice_inventario = :codice)"
    "         AND m.codice_articolo IN (SELECT ia.codice_articolo FROM inventario_articoli ia"
    "               JOIN articoli a ON a.codice_articolo = ia.codice_articolo"
    "               JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
    "               WHERE ia.codice_inventario = :codice AND c.genera_sn)"
    "         AND m.sn IS NOT NULL AND m.data_e_ora <= :data"
    "       GROUP BY m.codice_articolo, m.revisione_articolo, m.fase, m.id_lotto_materiale, m.sn,"
    "         m.codice_magazzino"
    "       HAVING sum(m.quantita_movimento) > 0) g"
    " JOIN sn s ON s.codice_articolo = g.codice_articolo AND s.sn = g.sn AND NOT coalesce(s.finito, false)";

// A serial counted at another phase than the system's: a row out of the
// old phase, then one into the counted phase, both in the tag's warehouse.
constexpr SqlLetterale SqlSerialFuori =
    "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,"
    " codice_magazzino, quantita_movimento, id_lotto_materiale, sn, fase, codice_inventario)"
    " SELECT d.codice_articolo, s.revisione_articolo, h.data_inventario, :causale, d.codice_magazzino,"
    " - s.quantita_per_etichetta, d.id_lotto_materiale, d.sn, d.fase, :codice"
    " FROM inventario_dati d"
    " JOIN sn s ON s.codice_articolo = d.codice_articolo AND s.sn = d.sn"
    " JOIN inventario_anagrafica h ON h.codice_inventario = d.codice_inventario"
    " WHERE d.codice_inventario = :codice AND d.sn IS NOT NULL AND d.fase IS NOT NULL"
    "   AND d.fase_inventario IS NOT NULL AND d.fase <> d.fase_inventario";
// Uses the same joins and conditions as SqlSerialFuori, so each row out has its row in. A serial
// with a label quantity of 5, tagged at phase 10 and counted at phase 20, gives -5 at phase 10 and
// +5 at phase 20: the warehouse total stays the same. The two rows also carry the same inventory
// code, article and serial, by which annullaMovimenti later finds them as a pair.
constexpr SqlLetterale SqlSerialDentro =
    "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_causale,"
    " codice_magazzino, quantita_movimento, id_lotto_materiale, sn, fase, codice_inventario)"
    " SELECT d.codice_articolo, s.revisione_articolo, h.data_inventario, :causale, d.codice_magazzino,"
    " s.quantita_per_etichetta, d.id_lotto_materiale, d.sn, d.fase_inventario, :codice"
    " FROM inventario_dati d"
    " JOIN sn s ON s.codice_articolo = d.codice_articolo AND s.sn = d.sn"
    " JOIN inventario_anagrafica h ON h.codice_inventario = d.codice_inventario"
    " WHERE d.codice_inventario = :codice AND d.sn IS NOT NULL AND d.fase IS NOT NULL"
    "   AND d.fase_inventario IS NOT NULL AND d.fase <> d.fase_inventario";
// Brings the serial's own record to the counted phase, under the same phase conditions as the two
// inserts. Change the three together: a serial moved here without its pair of movements could not
// be put back by annullaMovimenti, which learns the old phase from those rows.
constexpr SqlLetterale SqlSerialFase =
    "UPDATE sn SET fase = d.fase_inventario FROM inventario_dati d"
    " WHERE d.codice_inventario = :codice AND d.sn IS NOT NULL AND d.fase IS NOT NULL"
    "   AND d.fase_inventario IS NOT NULL AND d.fase <> d.fase_inventario"
    "   AND sn.codice_articolo = d.codice_articolo AND sn.sn = d.sn";

// The inventory and every other one that covers an article in a warehouse it
// covers (the articles by the warehouses of a selection, or a count tag),
// locked in code order: applications of two such inventories run one after
// the other, the second counting the first's rows, and never wait on each
// other in a circle. Tested inventory by inventory, so that one sharing the
// selection is found at its first common article.
constexpr SqlLetterale SqlInventariSovrapposti =
    "SELECT h.codice_inventario, h.data_inventario, to_char(h.data_inventario, 'DD/MM/YYYY HH24:MI') AS data_testo,"
    " coalesce(h.eseguito, false) AS eseguito"
    " FROM inventario_anagrafica h"
    " WHERE h.codice_inventario = :codice"
    "  OR (EXISTS (SELECT 1 FROM inventario_magazzini x JOIN inventario_magazzini y USING (codice_magazzino)"
    "              WHERE x.codice_inventario = :codice AND y.codice_inventario = h.codice_inventario)"
    "      AND EXISTS (SELECT 1 FROM inventario_articoli x JOIN inventario_articoli y USING (codice_articolo)"
    "                  WHERE x.codice_inventario = :codice AND y.codice_inventario = h.codice_inventario))"
    "  OR EXISTS (SELECT 1 FROM inventario_dati d WHERE d.codice_inventario = h.codice_inventario"
    "              AND ((EXISTS (SELECT 1 FROM inventario_articoli a WHERE a.codice_inventario = :codice"
    "                             AND a.codice_articolo = d.codice_articolo)"
    "                    AND EXISTS (SELECT 1 FROM inventario_magazzini m WHERE m.codice_inventario = :codice"
    "                                AND m.codice_magazzino = d.codice_magazzino))"
    "                   OR EXISTS (SELECT 1 FROM inventario_dati t WHERE t.codice_inventario = :codice"
    "                              AND t.codice_articolo = d.codice_articolo"
    "                              AND t.codice_magazzino = d.codice_magazzino)))"
    "  OR EXISTS (SELECT 1 FROM inventario_dati t WHERE t.codice_inventario = :codice"
    "              AND EXISTS (SELECT 1 FROM inventario_articoli a WHERE a.codice_inventario = h.codice_inventario"
    "                          AND a.codice_articolo = t.codice_articolo)"
    "              AND EXISTS (SELECT 1 FROM inventario_magazzini m WHERE m.codice_inventario = h.codice_inventario"
    "                          AND m.codice_magazzino = t.codice_magazzino))"
    " ORDER BY h.codice_inventario FOR UPDATE OF h";

// An applied inventory dated after `data` among `sovrapposti` set the stock
// of its combinations at its date, counting the older one's rows as they
// stood: an older count applied now would be added to it, one undone now
// would take back what it already counted.
void rifiutaSeSuccessivoApplicato(const RowSet& sovrapposti, const QDateTime& data) {
    // Looks for the earliest of the later applied inventories, so the message names the nearest
    // one in time. With this count dated in March and others applied in June and September, it
    // names the one of June. The index stays at -1 when nothing stands in the way.
    int primo = -1;
    for (int r = 0; r < sovrapposti.rowCount(); ++r) {
        const QDateTime quando = sovrapposti.at(r, "data_inventario").asDateTime();
        // The comparison is strict, so an inventory of the very same date and time does not block.
        // This also keeps the inventory's own row, which is among the locked ones, from blocking
        // itself when it is undone: its date equals `data`.
        if (!sovrapposti.at(r, "eseguito").asBoolean() || !(quando > data)) continue;
        if (primo < 0 || quando < sovrapposti.at(primo, "data_inventario").asDateTime()) primo = r;
    }
    if (primo >= 0)
        throw EKvaValidation(MsgSuccessivoApplicato.arg(sovrapposti.at(primo, "codice_inventario").asString(),
                                                        sovrapposti.at(primo, "data_testo").asString()));
}

// How applying and undoing start: the headers of every inventory covering
// what this one covers, its own among them, locked in code order (the same
// order for both commands, so an apply and an undo never wait on each other
// in a circle), then its own through the command's guard. Returns the locked headers.
RowSet bloccaConISovrapposti(Connection& db, const QString& codice, const ComandoDocumento& comando) {
    // Must run inside a UnitOfWork, or the locks would end with the query. The list comes first
    // and the command's own lock second: locking the own header first would break the code order,
    // with inventory B holding B and waiting for A while A holds A and waits for B. When FOR
    // UPDATE has waited for another transaction, the row returned is the one that transaction
    // left, so the date and the applied flag can be relied on by rifiutaSeSuccessivoApplicato.
    RowSet sovrapposti = db.query(SqlInventariSovrapposti, {{"codice", codice}});
    comando.bloccaSenzaCopia(db, QVariant(codice));
    return sovrapposti;
}

// Turns an optional number from a window into a value to bind: null or blank text becomes a null
// QVariant, anything else an integer. Zero stays zero. The difference matters to the callers,
// where a null means "any revision" in cartellinoEsistente and "leave as it is" in
// aggiungiQuantita.
QVariant inventarioIntero(const QVariant& v) {
    if (Campo(v).isNull() || v.toString().trimmed().isEmpty()) return {};
    return Campo(v).asInteger();
}

// Result of reading a serial label. Only `valida` says whether the rest may be used: `sn` can
// already hold a number when the article was not found.
struct LetturaSerial {
    QString articolo;
    int sn = 0;
    bool valida = false;
};

// The label's first four characters name the article, the rest is the serial.
LetturaSerial interpretaSerial(Connection& db, const QString& letto) {
    LetturaSerial l;
    bool ok = false;
    // A label such as "AB120000345" splits into "AB12" and serial 345: leading zeros and
    // surrounding spaces do not matter. A text of four characters or fewer, or with anything but a
    // number after the fourth, leaves the reading invalid.
    l.sn = letto.mid(4).trimmed().toInt(&ok);
    if (letto.size() <= 4 || !ok) return l;
    // Several articles may carry the same four characters, so the join on the serial keeps only
    // those that really have it. If more than one is still left, the lowest article code is taken,
    // which makes the choice the same at each run.
    const RowSet a = db.query("SELECT a.codice_articolo FROM articoli a"
                              " JOIN sn s ON s.codice_articolo = a.codice_articolo AND s.sn = :sn"
                              " WHERE a.codice_etichetta = :etichetta ORDER BY a.codice_articolo LIMIT 1",
                              {{"etichetta", letto.left(4)}, {"sn", l.sn}});
    // No article with this label code owns the serial: the reading comes back invalid, and
    // importaRilevazioni counts it as skipped.
    if (a.isEmpty()) return l;
    l.articolo = a.at(0, "codice_articolo").asString();
    l.valida = true;
    return l;
}

// One serial reading: its tag updated, or a new tag. Returns true when a tag was added.
bool importaSerial(Connection& db, const QString& codice, const RowSet& r, int i, const LetturaSerial& l) {
    // A single tag is the one to update. With none, or with more than one and so no single tag to
    // choose, the reading gets a tag of its own.
    const RowSet tag = db.query("SELECT id_cartellino FROM inventario_dati WHERE codice_inventario = :codice"
                                " AND codice_articolo = :articolo AND sn = :sn",
                                {{"codice", codice}, {"articolo", l.articolo}, {"sn", l.sn}});
    if (tag.rowCount() == 1) {
        // The system's phase in `fase` is left alone and only the counted one is set: the
        // difference between the two is what makes applica write the pair of phase movements.
        // Overwriting both would hide the difference.
        db.exec("UPDATE inventario_dati SET quantita_inventario = :quantita, fase_inventario = :fase,"
                " codice_magazzino = :magazzino WHERE codice_inventario = :codice AND id_cartellino = :id",
                {{"codice", codice},
                 {"id", tag.value(0, "id_cartellino")},
                 {"quantita", r.value(i, "quantita")},
                 {"fase", r.value(i, "fase")},
                 {"magazzino", r.value(i, "codice_magazzino")}});
        return false;
    }
    // A serial without a movement carrying a lot gets no lot.
    db.exec("INSERT INTO inventario_dati (codice_inventario, id_cartellino, id_operatore, data_e_ora, codice_articolo,"
            " revisione_articolo, id_lotto_materiale, fase, quantita_sistema, codice_magazzino, sn, scarto,"
            " quantita_inventario, fase_inventario)"
            " SELECT :codice, (SELECT coalesce(max(id_cartellino), 0) + 1 FROM inventario_dati"
            "                  WHERE codice_inventario = :codice), NULL, h.data_inventario, :articolo,"
            "   s.revisione_articolo,"
            "   (SELECT m.id_lotto_materiale FROM movimenti_magazzino m WHERE m.codice_articolo = :articolo"
            "     AND m.sn = :sn AND m.id_lotto_materiale IS NOT NULL ORDER BY m.id_movimento_magazzino LIMIT 1),"
            "   :fase, 0, :magazzino, :sn, false, :quantita, :fase"
            " FROM inventario_anagrafica h JOIN sn s ON s.codice_articolo = :articolo AND s.sn = :sn"
            " WHERE h.codice_inventario = :codice",
            {{"codice", codice},
             {"articolo", l.articolo},
             {"sn", l.sn},
             {"quantita", r.value(i, "quantita")},
             {"fase", r.value(i, "fase")},
             {"magazzino", r.value(i, "codice_magazzino")}});
    // The tag just added holds the reading's phase both as the system's and as the counted one,
    // and a system quantity of 0. Since the phases agree, applying the inventory writes no phase
    // movement for it, unless its counted phase is changed later.
    return true;
}

}  // namespace

// ---- definition ------------------------------------------------------------------------------

QString codiceProposto(bool completo, const QString& testoData) {
    // The date text is appended as it comes, so two inventories of the same kind with the same
    // text get the same proposal. It is only a proposal: creaInventario refuses a code already in
    // use.
    return (completo ? QStringLiteral("INV_TOT_") : QStringLiteral("INV_PAR_")) + testoData;
}

QString descrizioneProposta(bool completo, const QDate& data) {
    return (completo ? QStringLiteral("Inventario totale del ") : QStringLiteral("Inventario parziale del ")) +
           data.toString(QStringLiteral("dd/MM/yyyy"));
}

bool esisteInventario(Connection& db, const QString& codice) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM inventario_anagrafica WHERE codice_inventario = :codice)",
                           {{"codice", codice}});
}

// Only classes with at least one article flagged bene_materiale are offered, each ticked in
// advance. The ticks are in the column `checked`, which codiciSelezionati reads back once the user
// has changed them.
RowSet classiSelezionabili(Connection& db) {
    return db.query("SELECT true AS checked, c.codice_classe_articolo, c.nome_classe_articolo"
                    " FROM classi_articolo c"
                    " WHERE c.codice_classe_articolo IN (SELECT codice_classe_articolo FROM articoli"
                    "                                    WHERE bene_materiale)"
                    " ORDER BY c.codice_classe_articolo");
}

RowSet categorieSelezionabili(Connection& db) {
    return db.query("SELECT DISTINCT true AS checked, codice_categoria_articolo, nome_categoria_articolo"
                    " FROM categorie_merceologiche ORDER BY codice_categoria_articolo");
}

// An owner is offered only if at least one article names it and it exists among clienti_fornitori.
// DISTINCT is needed because the join gives one row for each of the owner's articles.
RowSet proprietariSelezionabili(Connection& db) {
    return db.query("SELECT DISTINCT true AS checked, a.proprietario_articolo, cf.nome_soggetto"
                    " FROM articoli a JOIN clienti_fornitori cf ON cf.codice_soggetto = a.proprietario_articolo"
                    " ORDER BY a.proprietario_articolo");
}

// Here the tick is not given to all rows: only warehouses flagged determina_giacenza start ticked,
// and a null flag counts as not ticked. The others are still listed and can be chosen.
RowSet magazziniSelezionabili(Connection& db) {
    return db.query("SELECT DISTINCT coalesce(determina_giacenza, false) AS checked, codice_magazzino,"
                    " nome_magazzino FROM magazzini ORDER BY codice_magazzino");
}

// An article must pass all three tests: class, category and owner. An empty list matches nothing,
// so it does not mean "no filter". A null category or owner never equals a listed code in SQL,
// hence the separate flags: with category A listed and senzaCategoria set, articles of A and
// articles without a category pass, while those of B do not.
RowSet articoliSelezionati(Connection& db, const CriteriArticoli& c) {
    return db.query("SELECT true AS checked, codice_articolo, descrizione_articolo FROM articoli"
                    " WHERE codice_classe_articolo = ANY(CAST(:classi AS text[]))"
                    "   AND (codice_categoria_articolo = ANY(CAST(:categorie AS text[]))"
                    "        OR (:senza_categoria AND codice_categoria_articolo IS NULL))"
                    "   AND (proprietario_articolo = ANY(CAST(:proprietari AS text[]))"
                    "        OR (:senza_proprietario AND proprietario_articolo IS NULL))"
                    " ORDER BY codice_articolo",
                    {{"classi", c.classi},
                     {"categorie", c.categorie},
                     {"senza_categoria", c.senzaCategoria},
                     {"proprietari", c.proprietari},
                     {"senza_proprietario", c.senzaProprietario}});
}

// Works for any of the selection lists above: the list needs a `checked` column and the column
// named by `campo`. Codes keep the order of the rows, and with nothing ticked the result is empty.
QStringList codiciSelezionati(const RowSet& lista, const QString& campo) {
    QStringList codici;
    for (int r = 0; r < lista.rowCount(); ++r)
        if (lista.at(r, "checked").asBoolean()) codici << lista.at(r, campo).asString();
    return codici;
}

// Header and selections are written in one transaction, so an inventory is never seen with only
// part of its selection. The inventory's date is not written here: salvaTestata sets it, or
// generaCartellini when it creates tags. Empty selection lists are accepted; esitoCartellini
// explains the missing tags later if articles or warehouses were left out.
void creaInventario(Connection& db, const Definizione& d) {
    UnitOfWork uow(db);
    if (esisteInventario(db, d.codice)) throw EKvaValidation(MsgCodiceEsistente);
    db.exec("INSERT INTO inventario_anagrafica (codice_inventario, descrizione_inventario)"
            " VALUES (:codice, :descrizione)",
            {{"codice", d.codice}, {"descrizione", d.descrizione}});
    inserisciSelezioneInventario(db, "inventario_classi", "codice_classe_articolo", d.codice, d.classi);
    inserisciSelezioneInventario(db, "inventario_categorie_merceologiche", "codice_categoria_articolo", d.codice,
                                 d.categorie);
    inserisciSelezioneInventario(db, "inventario_proprietari", "codice_soggetto", d.codice, d.proprietari);
    inserisciSelezioneInventario(db, "inventario_articoli", "codice_articolo", d.codice, d.articoli);
    inserisciSelezioneInventario(db, "inventario_magazzini", "codice_magazzino", d.codice, d.magazzini);
    uow.commit();
}

// ---- the inventory ---------------------------------------------------------------------------

Testata leggiTestata(Connection& db, const QString& codice) {
    // The version column is built by TipoInventario under the alias of this query, so the value
    // matches what bloccaPerSalvare and bloccaPerEliminare are given to compare. An unknown code
    // is no error: it returns a Testata with trovata false.
    return testataInventario(db.query(SqlDinamico(QStringLiteral(
        "SELECT descrizione_inventario, data_inventario, data_registrazione,"
        " coalesce(i.eseguito, false) AS eseguito, %1"
        " FROM inventario_anagrafica i WHERE i.codice_inventario = :codice")
            .arg(TipoInventario.colonnaVersione("i"))),
                                      {{"codice", codice}}));
}

// Saves description and date against the version the caller last read, and returns the new
// version. The caller must keep that one for its next save, since the old one no longer describes
// the row.
QVariant salvaTestata(Connection& db, const QString& codice, const QString& descrizione, const QDateTime& data,
                      const QVariant& versione) {
    if (codice.trimmed().isEmpty()) throw EKvaValidation("Indicare il Codice Inventario");
    if (!data.isValid()) throw EKvaValidation("Indicare la data e l'ora dell'inventario");
    UnitOfWork uow(db);
    // Comes before the update because it both holds the row and applies the barring state: an
    // applied inventory must keep the date its movements were stamped with.
    TipoInventario.bloccaPerSalvare(db, QVariant(codice), versione);
    db.exec("UPDATE inventario_anagrafica SET descrizione_inventario = :descrizione,"
            " data_inventario = :data WHERE codice_inventario = :codice",
            {{"codice", codice}, {"descrizione", descrizione}, {"data", data}});
    // Read after the update and before the commit, while the row is still locked, so it is the
    // version of this very save and not that of another user's save slipping in between.
    const QVariant nuova = TipoInventario.leggiVersione(db, QVariant(codice));
    uow.commit();
    return nuova;
}

// Removes the inventory with its selections and tags, in one transaction. Movements are not
// touched here: an applied inventory is refused first, so one that has movements must go through
// annullaMovimenti before it can be deleted.
void eliminaInventario(Connection& db, const QString& codice, const QVariant& versione) {
    UnitOfWork uow(db);
    TipoInventario.bloccaPerEliminare(db, QVariant(codice), versione);
    // The header comes last, so at no step do selections or tags refer to an inventory that is
    // already gone. A new table keyed by codice_inventario has to be added before it in this list.
    for (const char* tabella : {"inventario_articoli", "inventario_categorie_merceologiche", "inventario_classi",
                                "inventario_magazzini", "inventario_proprietari", "inventario_dati",
                                "inventario_anagrafica"})
        db.exec(SqlDinamico(QStringLiteral("DELETE FROM %1 WHERE codice_inventario = :codice")
                                .arg(QLatin1String(tabella))),
                {{"codice", codice}});
    uow.commit();
}

// Creates the tags for the stock at `data` and returns how many. It runs once per inventory:
// existing tags are never completed or replaced, and must be deleted before a new generation. When
// nothing is created the header keeps the date it had.
int generaCartellini(Connection& db, const QString& codice, const QDateTime& data) {
    UnitOfWork uow(db);
    bloccaPerICartellini(db, codice);
    // Asked only once the header is locked. Asked earlier, two generations started together would
    // both find no tags and both go on to create them.
    if (db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM inventario_dati WHERE codice_inventario = :codice)",
                        {{"codice", codice}}))
        throw EKvaValidation(MsgCartelliniEsistenti);
    inventarioMemoriaPerSelezione(db);
    const Params p = {{"codice", codice}, {"data", data}};
    // The tags without serial number go first because their numbering starts from 1, while the
    // next statement continues from the highest number it finds. Swapped, both sets would start
    // from 1.
    int n = db.exec(SqlCartelliniSenzaSn, p);
    n += db.exec(SqlCartelliniSn, p);
    // The tags count the stock at this date and time: the header keeps it,
    // so the movements are made at the time the tags were counted at.
    if (n > 0)
        db.exec("UPDATE inventario_anagrafica SET data_inventario = :data WHERE codice_inventario = :codice", p);
    uow.commit();
    return n;
}

// Words the result of generaCartellini. For zero tags it looks for the reason, testing from the
// widest cause to the narrowest: no selection, no movements at all, none up to the date, and last
// no stock. The order matters, because an empty selection would also satisfy the tests after it.
QString esitoCartellini(Connection& db, const QString& codice, const QDateTime& data, int creati) {
    if (creati == 1) return QStringLiteral("Creato 1 cartellino per l'inventario %1").arg(codice);
    if (creati > 1) return QStringLiteral("Creati %1 cartellini per l'inventario %2").arg(creati).arg(codice);
    // An aggregate without GROUP BY gives one row even when no movement matches, so row 0 can be
    // read without a test. `primo` is null in that case, but it is used only after the count of
    // movements has been found above zero.
    const RowSet r = db.query(
        "SELECT (SELECT count(*) FROM inventario_articoli WHERE codice_inventario = :codice) AS articoli,"
        "       (SELECT count(*) FROM inventario_magazzini WHERE codice_inventario = :codice) AS magazzini,"
        "       count(m.*) AS movimenti, count(m.*) FILTER (WHERE m.data_e_ora <= :data) AS fino_alla_data,"
        "       min(m.data_e_ora) AS primo"
        "  FROM ONLY movimenti_magazzino m"
        " WHERE m.codice_magazzino IN (SELECT codice_magazzino FROM inventario_magazzini"
        "                              WHERE codice_inventario = :codice)"
        "   AND m.codice_articolo IN (SELECT codice_articolo FROM inventario_articoli WHERE codice_inventario = :codice)",
        {{"codice", codice}, {"data", data}});
    const QString nessuno = QStringLiteral("Nessun cartellino creato per l'inventario %1: ").arg(codice);
    const QString quando = data.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    if (r.at(0, "articoli").asInteger() == 0 || r.at(0, "magazzini").asInteger() == 0)
        return nessuno + QStringLiteral("l'inventario non ha articoli o magazzini selezionati");
    if (r.at(0, "movimenti").asInteger() == 0)
        return nessuno + QStringLiteral("i suoi articoli non hanno movimenti di magazzino nei suoi magazzini");
    // Movements exist, but none is dated at or before the chosen moment: for instance 12 in
    // `movimenti` and 0 in `fino_alla_data`. Naming the first one's date shows the user how far
    // the inventory date would have to move.
    if (r.at(0, "fino_alla_data").asInteger() == 0)
        return nessuno + QStringLiteral("i movimenti dei suoi articoli sono tutti successivi alla Data e Ora Inventario"
                                        " %1 (il primo è del %2)")
                             .arg(quando, r.at(0, "primo").asDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    return nessuno + QStringLiteral("al %1 i suoi articoli non hanno giacenza nei suoi magazzini").arg(quando);
}

// Lists the tags without serial number; cartelliniSerial has the others. An `idCartellino` of zero
// or less means all tags, which works because numbering starts at 1. The filter looks in code and
// description, ignoring case, with strpos rather than LIKE, so a % or _ typed by the user is
// searched as an ordinary character.
RowSet cartellini(Connection& db, const QString& codice, const QString& filtro, int idCartellino) {
    return db.query("SELECT d.*, a.descrizione_articolo, a.codice_unita_misura, a.codice_categoria_omogenea,"
                    " co.descrizione_categoria_omogenea"
                    " FROM inventario_dati d JOIN articoli a ON a.codice_articolo = d.codice_articolo"
                    " LEFT JOIN categorie_omogenee co ON co.codice_categoria_omogenea = a.codice_categoria_omogenea"
                    " WHERE d.codice_inventario = :codice AND d.sn IS NULL"
                    "   AND (:filtro = '' OR strpos(lower(d.codice_articolo), lower(:filtro)) > 0"
                    "        OR strpos(lower(coalesce(a.descrizione_articolo, '')), lower(:filtro)) > 0)"
                    "   AND (:id <= 0 OR d.id_cartellino = :id)"
                    " ORDER BY d.codice_magazzino, a.codice_categoria_omogenea, d.codice_articolo,"
                    " d.id_lotto_materiale, d.id_cartellino",
                    {{"codice", codice}, {"filtro", filtro.isNull() ? QString("") : filtro}, {"id", idCartellino}});
}

// The test on the phase also drops tags whose phase is null, since a comparison with null is not
// true. Such tags, and those at phase 0, stay in the inventory but are not in this list.
RowSet cartelliniSerial(Connection& db, const QString& codice) {
    return db.query("SELECT d.*, a.descrizione_articolo, a.codice_unita_misura"
                    " FROM inventario_dati d JOIN articoli a ON a.codice_articolo = d.codice_articolo"
                    " WHERE d.codice_inventario = :codice AND d.sn IS NOT NULL AND d.fase > 0"
                    " ORDER BY d.codice_articolo, d.sn, d.id_lotto_materiale",
                    {{"codice", codice}});
}

// Takes the same tags as an unfiltered cartellini, but sorted by article first and warehouse
// second, so the tags of one article come out together across warehouses.
RowSet articoliPerStampa(Connection& db, const QString& codice) {
    return db.query("SELECT d.codice_inventario, d.data_e_ora, d.codice_magazzino, d.id_cartellino,"
                    " d.codice_articolo, a.descrizione_articolo, d.revisione_articolo, d.id_lotto_materiale, d.fase"
                    " FROM inventario_dati d JOIN articoli a ON a.codice_articolo = d.codice_articolo"
                    " WHERE d.codice_inventario = :codice AND d.sn IS NULL"
                    " ORDER BY d.codice_articolo, d.codice_magazzino, d.id_lotto_materiale, d.fase",
                    {{"codice", codice}});
}

// The entry 'null' is a text of the list and not an SQL null, so the list has at least that row
// even when no phase is defined. The numbers are cast to text because a UNION needs one type for
// both parts.
RowSet fasiPerStampa(Connection& db) {
    // Sorted as text, byte by byte: "10" before "2", and 'null' after the numbers.
    return db.query("SELECT fase FROM (SELECT DISTINCT CAST(fase AS text) AS fase FROM attivita_x_distinta_base"
                    " WHERE fase IS NOT NULL UNION SELECT 'null') f ORDER BY fase COLLATE \"C\"");
}

RowSet magazziniPerStampa(Connection& db) {
    return db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini ORDER BY codice_magazzino");
}

RowSet packingAperti(Connection& db) {
    return db.query("SELECT id_packing, data_ora_creazione FROM packing WHERE id_ddt_uscita IS NULL"
                    " ORDER BY id_packing");
}

RowSet riepilogo(Connection& db, const QString& codice) {
    return db.query("SELECT * FROM get_riepilogo_inventario(:codice)", {{"codice", codice}});
}

// ---- tags by hand ----------------------------------------------------------------------------

int prossimoCartellino(Connection& db, const QString& codice) { return prossimoNumeroInventario(db, codice); }

// Finds the tag to which a further count of the same article and warehouse can be added. Returns 0
// for none, which no tag number can be. A null revision accepts any. Among several the largest
// count wins, then the lowest number: with tag 4 counted 0, tag 9 counted 12 and tag 11 not
// counted, the answer is 9. The CAST gives the bound value a type, which IS NULL alone would leave
// undetermined.
int cartellinoEsistente(Connection& db, const QString& codice, const QString& articolo, const QString& magazzino,
                        const QVariant& revisione) {
    const RowSet rs = db.query("SELECT id_cartellino FROM inventario_dati WHERE codice_inventario = :codice"
                               " AND codice_articolo = :articolo AND codice_magazzino = :magazzino AND sn IS NULL"
                               " AND (CAST(:revisione AS integer) IS NULL OR revisione_articolo = :revisione)"
                               " ORDER BY quantita_inventario DESC NULLS LAST, id_cartellino LIMIT 1",
                               {{"codice", codice},
                                {"articolo", articolo},
                                {"magazzino", magazzino},
                                {"revisione", inventarioIntero(revisione)}});
    return rs.isEmpty() ? 0 : rs.at(0, "id_cartellino").asInteger();
}

// Shares the parser of the realignment, so both accept the same ways of writing a quantity. On
// false the callers here stop before using `valore`.
bool leggiQuantita(const QString& testo, Decimal& valore) { return riallineamento::leggiQuantita(testo, valore); }

CartellinoScritto salvaNuovoCartellino(Connection& db, const NuovoCartellino& c) {
    Decimal quantita;
    // Quantity and warehouse are checked before the transaction opens, so a typing mistake neither
    // waits for the header lock nor holds it.
    if (!leggiQuantita(c.quantita, quantita)) throw EKvaValidation(MsgQtaMancante);
    if (c.codiceMagazzino.trimmed().isEmpty()) throw EKvaValidation(MsgMagazzinoMancante);
    UnitOfWork uow(db);
    bloccaPerICartellini(db, c.codiceInventario);
    CartellinoScritto esito;
    // Taken after the lock and not from the number the window may have shown: prossimoCartellino
    // reads without locking, so another user may have used that number meanwhile. The number
    // really written is returned to the caller in CartellinoScritto.
    esito.idCartellino = prossimoNumeroInventario(db, c.codiceInventario);
    esito.lotto = inventarioIntero(c.lotto);
    // A generated lot takes the place of any lot typed in. It is created inside the same
    // transaction as the tag, which is why it comes after the lock and the checks: if the insert
    // fails, the commit is not reached for either.
    if (c.generaLotto)
        esito.lotto = db.scalar<int>("SELECT public.articolo_crea_lotto_da_inventario(:codice_articolo, :quantita,"
                                     " :inventario)",
                                     {{"codice_articolo", c.codiceArticolo},
                                      {"quantita", QVariant::fromValue(quantita)},
                                      {"inventario", c.codiceInventario}});
    db.exec("INSERT INTO inventario_dati (codice_inventario, id_cartellino, data_e_ora, codice_articolo,"
            " revisione_articolo, id_lotto_materiale, codice_magazzino, quantita_sistema, quantita_inventario)"
            " VALUES (:codice, :id, now(), :articolo, :revisione, :lotto, :magazzino, 0, :quantita)",
            {{"codice", c.codiceInventario},
             {"id", esito.idCartellino},
             {"articolo", c.codiceArticolo},
             {"revisione", inventarioIntero(c.revisione)},
             {"lotto", esito.lotto},
             {"magazzino", c.codiceMagazzino},
             {"quantita", QVariant::fromValue(quantita)}});
    uow.commit();
    return esito;
}

void aggiungiQuantita(Connection& db, const QString& codice, int idCartellino, const QString& aggiunta,
                      const QString& magazzino, const QVariant& revisione, const QVariant& lotto) {
    Decimal quantita;
    if (!leggiQuantita(aggiunta, quantita)) throw EKvaValidation(MsgQtaMancante);
    if (magazzino.trimmed().isEmpty()) throw EKvaValidation(MsgMagazzinoMancante);
    UnitOfWork uow(db);
    bloccaPerICartellini(db, codice);
    // The sum is made by the database on the stored value, so nothing counted by others is lost:
    // 12 plus 3 gives 15, and a tag not yet counted starts from 0 and gives 3. A blank revision or
    // lot arrives as null, and coalesce then keeps the tag's own value.
    const int n = db.exec("UPDATE inventario_dati SET quantita_inventario = coalesce(quantita_inventario, 0)"
                          " + :quantita, revisione_articolo = coalesce(:revisione, revisione_articolo),"
                          " id_lotto_materiale = coalesce(:lotto, id_lotto_materiale)"
                          " WHERE codice_inventario = :codice AND id_cartellino = :id",
                          {{"codice", codice},
                           {"id", idCartellino},
                           {"quantita", QVariant::fromValue(quantita)},
                           {"revisione", inventarioIntero(revisione)},
                           {"lotto", inventarioIntero(lotto)}});
    // The pair of inventory and number names one tag, so any count other than 1 means it is gone,
    // perhaps deleted by another user after the window read it. Throwing before the commit tells
    // the caller that nothing was saved.
    if (n != 1) throw EKvaValidation("Attenzione! Cartellino non trovato...");
    uow.commit();
}

// Replaces the counted quantity, where aggiungiQuantita adds to it: on a tag counted 12, saving 3
// leaves 3. The revision and lot of the tag are not touched.
void salvaQuantitaContata(Connection& db, const QString& codice, int idCartellino, const Decimal& quantita) {
    UnitOfWork uow(db);
    bloccaPerICartellini(db, codice);
    const int n = db.exec("UPDATE inventario_dati SET quantita_inventario = :quantita"
                          " WHERE codice_inventario = :codice AND id_cartellino = :id",
                          {{"codice", codice}, {"id", idCartellino}, {"quantita", QVariant::fromValue(quantita)}});
    if (n != 1) throw EKvaValidation("Attenzione! Cartellino non trovato...");
    uow.commit();
}

void salvaFaseInventario(Connection& db, const QString& codice, int idCartellino, int fase) {
    UnitOfWork uow(db);
    bloccaPerICartellini(db, codice);
    // The condition on sn restricts this to serial tags. The number of a tag without serial
    // updates no row and ends in the same error as a missing one, so such a tag cannot be given a
    // counted phase here.
    const int n = db.exec("UPDATE inventario_dati SET fase_inventario = :fase"
                          " WHERE codice_inventario = :codice AND id_cartellino = :id AND sn IS NOT NULL",
                          {{"codice", codice}, {"id", idCartellino}, {"fase", fase}});
    if (n != 1) throw EKvaValidation("Attenzione! Cartellino non trovato...");
    uow.commit();
}

// Deleting a tag that no longer exists is not an error, so two users deleting the same one both
// succeed. The remaining tags keep their numbers, as printed tags and readings refer to them.
void eliminaCartellino(Connection& db, const QString& codice, int idCartellino) {
    UnitOfWork uow(db);
    bloccaPerICartellini(db, codice);
    db.exec("DELETE FROM inventario_dati where id_cartellino = :idcartellino AND codice_inventario = :codInv",
            {{"idcartellino", idCartellino}, {"codInv", codice}});
    uow.commit();
}

// The phases come from the job order the serial belongs to, so a serial without one gives an empty
// list. `sn` is both a table and a column; in the WHERE it stands for the column.
RowSet fasiSerial(Connection& db, const QString& articolo, int sn) {
    return db.query("SELECT attivita_x_commessa.fase, codice_attivita, nome_attivita FROM sn"
                    " JOIN attivita_x_commessa USING (codice_commessa) JOIN attivita USING (codice_attivita)"
                    " WHERE codice_articolo = :codice_articolo and sn = :sn ORDER BY attivita_x_commessa.fase",
                    {{"codice_articolo", articolo}, {"sn", sn}});
}

// ---- import, apply, undo -----------------------------------------------------------------------

EsitoImportazione importaRilevazioni(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    // An applied inventory is refused here, before any reading is marked as imported; otherwise
    // the readings would be used up without reaching a stock movement.
    ComandoImportaRilevazioni.bloccaSenzaCopia(db, QVariant(codice));
    EsitoImportazione e;
    // Of several readings of one tag the latest wins.
    e.cartelliniAggiornati = db.exec(
        "UPDATE inventario_dati d SET quantita_inventario = r.quantita"
        " FROM (SELECT DISTINCT ON (id_cartellino_inventario) id_cartellino_inventario, quantita"
        "       FROM acq.cartellini_inventario_rilevati"
        "       WHERE codice_inventario = :codice AND NOT coalesce(importato, false)"
        "       ORDER BY id_cartellino_inventario, id_rilevazione DESC) r"
        " WHERE d.codice_inventario = :codice AND d.id_cartellino = r.id_cartellino_inventario",
        {{"codice", codice}});
    // Superseded readings are marked along with the winning one. If reading 7 says 10 and reading
    // 9 says 12, the tag gets 12; left unmarked, reading 7 would be the latest pending one at the
    // next import and would put 10 back.
    db.exec("UPDATE acq.cartellini_inventario_rilevati SET importato = true"
            " WHERE codice_inventario = :codice AND NOT coalesce(importato, false)",
            {{"codice", codice}});
    // Readings without a phase are not taken and stay pending. The order of reading matters
    // because they are handled one at a time: if a serial without a tag was read twice, the first
    // reading adds the tag and the second updates it, counting as one new and one updated, and the
    // later values remain.
    const RowSet letture = db.query("SELECT id_rilevazione, sn, fase, codice_magazzino, quantita"
                                    " FROM acq.sn_inventario_rilevati WHERE codice_inventario = :codice"
                                    " AND NOT coalesce(importato, false) AND fase IS NOT NULL"
                                    " ORDER BY id_rilevazione",
                                    {{"codice", codice}});
    for (int i = 0; i < letture.rowCount(); ++i) {
        const LetturaSerial l = interpretaSerial(db, letture.at(i, "sn").asString());
        // A label that can't be resolved does not stop the import. The reading is counted as
        // skipped and left unmarked, so the next import tries it again, for instance once the
        // serial exists.
        if (!l.valida) {
            ++e.serialSaltati;
            continue;
        }
        if (importaSerial(db, codice, letture, i, l)) ++e.serialNuovi;
        else ++e.serialAggiornati;
        // Marked in the same transaction that wrote the tag. If a later reading fails, neither is
        // committed, and the import can be repeated without losing readings.
        db.exec("UPDATE acq.sn_inventario_rilevati SET importato = true WHERE id_rilevazione = :id",
                {{"id", letture.value(i, "id_rilevazione")}});
    }
    uow.commit();
    return e;
}

// Writes the movements of the counted inventory and marks it as applied, in one transaction. All
// checks come before the first write, and the locks taken on the overlapping inventories hold
// until the commit, so none of them can be applied or undone in between.
void applica(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    const RowSet sovrapposti = bloccaConISovrapposti(db, codice, ComandoApplicaInventario);
    // Read after the locks, so this is the date in force and not one that another user is still
    // changing.
    const Testata t = leggiTestata(db, codice);
    // The date stamps the serial movements and is what the overlapping inventories are compared
    // with; without it neither step has a meaning.
    if (!t.dataInventario.isValid()) throw EKvaValidation(MsgDataValidita);
    rifiutaSeSuccessivoApplicato(sovrapposti, t.dataInventario);
    inventarioMemoriaPerSelezione(db);
    movimenti::sospendiTrigger(db);
    // SELECT * fills the columns by position, so the function must return them in the order listed
    // in this INSERT. A column added or moved on one side has to be changed on the other as well.
    db.exec("INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_causale, codice_magazzino,"
            " id_lotto_materiale, revisione_articolo, quantita_movimento, codice_inventario)"
            " SELECT * FROM get_movimenti_inventario_no_sn(:codice)",
            {{"codice", codice}});
    const Params p = {{"codice", codice}, {"causale", CausaleInventario}};
    db.exec(SqlSerialFuori, p);
    db.exec(SqlSerialDentro, p);
    // Has its own parameters because the statement has no :causale, unlike the two inserts that
    // share `p`.
    db.exec(SqlSerialFase, {{"codice", codice}});
    // From this commit on, the tag, import, save and delete functions refuse the inventory.
    // Setting the flag together with the movements means neither can be found without the other.
    db.exec("UPDATE inventario_anagrafica SET data_registrazione = now(), eseguito = true"
            " WHERE codice_inventario = :codice",
            {{"codice", codice}});
    uow.commit();
}

// Takes back what applica wrote and opens the inventory again. The tags and the inventory's date
// are kept, so counts can be corrected and the inventory applied anew.
void annullaMovimenti(Connection& db, const QString& codice) {
    UnitOfWork uow(db);
    const RowSet sovrapposti = bloccaConISovrapposti(db, codice, ComandoAnnullaInventario);
    const Testata t = leggiTestata(db, codice);
    // The later inventories matter only if this one was applied, since otherwise they counted
    // nothing of it. An inventory not applied passes on without an error.
    if (t.eseguito) rifiutaSeSuccessivoApplicato(sovrapposti, t.dataInventario);
    // A serial the application moved (its pair of rows: out of the old phase,
    // into the counted one) goes back, unless something moved it since.
    db.exec("UPDATE sn SET fase = fuori.fase"
            " FROM movimenti_magazzino fuori"
            " JOIN movimenti_magazzino dentro ON dentro.codice_inventario = fuori.codice_inventario"
            "   AND dentro.codice_articolo = fuori.codice_articolo AND dentro.sn = fuori.sn"
            "   AND dentro.quantita_movimento > 0"
            " WHERE fuori.codice_inventario = :codice AND fuori.sn IS NOT NULL AND fuori.quantita_movimento < 0"
            "   AND sn.codice_articolo = fuori.codice_articolo AND sn.sn = fuori.sn AND sn.fase = dentro.fase",
            {{"codice", codice}});
    // Comes after the phases are put back, because the update above reads the old and new phase
    // from these rows. For a serial moved from phase 10 to 20, the rows say -5 at 10 and +5 at 20:
    // one still at 20 returns to 10, one that has since reached 30 stays there.
    db.exec("DELETE FROM movimenti_magazzino WHERE codice_inventario = :codice", {{"codice", codice}});
    // Clearing the flag lifts the bar on tags, saving and deletion. It goes with the removal of
    // the movements in one commit, so the tags cannot change while movements made from them still
    // count in the stock.
    db.exec("UPDATE inventario_anagrafica SET data_registrazione = NULL, eseguito = false"
            " WHERE codice_inventario = :codice",
            {{"codice", codice}});
    uow.commit();
}

}  // namespace inventario
