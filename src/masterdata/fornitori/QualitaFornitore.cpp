/*
 * Reads, scores and writes a supplier's yearly evaluation and its qualification documents, and
 * reads the score trend and non-conformities shown beside them. carica fills a DatiQualita with
 * the latest evaluated year, while nuovaValutazione builds a year's rows in memory from the
 * parameter table. Edits stay pending in the row sets until they are written, either by the parts
 * that join the supplier's save or by scriviValutazione in a unit of work of its own. In the
 * supplier's save, new rows first take the saved supplier's code and scores that must be 0 are
 * zeroed, and only then are the statements sent.
 */
#include "masterdata/fornitori/QualitaFornitore.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <algorithm>

// The rows are read for one year at a time, so the first row speaks for all; 0 means no evaluation
// is shown.
int DatiQualita::annoMostrato() const {
    return valutazione.rowCount() > 0 ? valutazione.at(0, "anno").asInteger() : 0;
}

// The non-conformities with the supplier each belongs to: the one of its
// incoming delivery note, else of its purchase order, else the one recorded
// on the row itself (a non-conformity reported from the supplier window).
#define QUALITA_NC_CON_FORNITORE                                                                  \
    " (SELECT n.*, coalesce(d.codice_soggetto, o.codice_soggetto, n.codice_soggetto) AS fornitore_nc" \
    "    FROM non_conformita_rilevate n"                                                           \
    "    JOIN rapporti_nc r ON r.id_rnc = n.id_rnc"                                                \
    "    LEFT JOIN ddt_ingresso d ON d.id_ddt_ingresso = n.id_ddt_ingresso"                        \
    "    LEFT JOIN ordini_fornitori o ON o.id_ordine_fornitore = n.id_ordine_fornitore) AS nc"

namespace qualificazione {

namespace {

// A NULL flag counts as not set, so a mandatory parameter whose compliance was never filled in is
// treated as not met.
bool qualitaVero(const QVariant& v) { return !v.isNull() && Campo(v).asBoolean(); }

// The score a row must have after the save's scoring; the row's own when it keeps it.
QVariant qualitaPunteggioDovuto(const RowSet& righe, int riga) {
    // Two cases force the score to 0: the parameter does not apply, or it is mandatory and not
    // met. A row scored 8 that is mandatory and met keeps its 8, and an optional row keeps its
    // score whatever its compliance flag says.
    const bool azzerato = qualitaVero(righe.value(riga, "parametro_ininfluente")) ||
                          (qualitaVero(righe.value(riga, "parametro_obbligatorio")) &&
                           !qualitaVero(righe.value(riga, "rispetto_parametro_obbligatorio")));
    return azzerato ? QVariant::fromValue(Decimal(0)) : righe.value(riga, "punteggio");
}

bool qualitaDaAzzerare(const RowSet& righe, int riga) {
    const QVariant dovuto = qualitaPunteggioDovuto(righe, riga);
    const QVariant attuale = righe.value(riga, "punteggio");
    // NULL is handled apart from the comparison: a NULL score on a row that must be 0 needs
    // zeroing, while a NULL score on a row that keeps its own is already as it should be.
    return attuale.isNull() ? !dovuto.isNull() : !valori::uguali(attuale, dovuto);
}

// New rows belong to the record saved: its code may have been typed after
// they were made.
void qualitaCodiceNuoveRighe(RowSet& righe, const gestione::ChiaviRecord& chiavi) {
    // Only inserted rows are changed. Stored rows are found by the code they were read with, and
    // the UPDATE statements below do not set the code.
    const QVariant codice = chiavi.value(QStringLiteral("codice_soggetto"));
    // Without a code among the record's keys, the rows keep the one they were made with.
    if (codice.isNull()) return;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.stato(i) == RowSet::Stato::Inserita &&
            !valori::uguali(righe.value(i, "codice_soggetto"), codice))
            righe.setValue(i, "codice_soggetto", codice);
}

// Builds the save part shared by evaluation and documents. The closures keep the pointer to the
// row set, which must outlive the part, but their own copy of the statements. With punteggio set,
// the rows need the flag and score columns of an evaluation.
gestione::ParteSalvataggio qualitaParte(const QString& nome, RowSet* righe, const UpdateSql& sql, bool punteggio) {
    gestione::ParteSalvataggio p;
    p.nome = nome;
    p.scrivi = [righe, sql, punteggio](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // Code and scores are settled before the pending check, since either step can itself
        // create the changes to be written.
        qualitaCodiceNuoveRighe(*righe, chiavi);
        // Left as scored after a failed save: the next save scores the same.
        if (punteggio) punteggia(*righe);
        if (righe->hasPendingUpdates()) righe->applyUpdates(uow.db(), sql);
    };
    // Writing leaves the rows pending; they are accepted only here, so after a failure the edits
    // can still be written again or dropped by annulla.
    p.conferma = [righe] { righe->commitUpdates(); };
    p.annulla = [righe] { righe->cancelUpdates(); };
    // A row whose flags call for 0 but whose score is something else counts as a change, even when
    // nobody has edited it, so that the save gets to correct it.
    p.modificata = [righe, punteggio] { return righe->hasPendingUpdates() || (punteggio && daPunteggiare(*righe)); };
    return p;
}

}  // namespace

// ---- reading ----------------------------------------------------------------------

QList<int> anniValutazione(Connection& db, const QString& codice) {
    // The ascending order matters: carica takes the last element as the latest year.
    const RowSet rs = db.query("SELECT distinct(anno) FROM qualita_valutazione_fornitori"
                               " WHERE codice_soggetto=:codice_soggetto ORDER BY anno ASC",
                               {{"codice_soggetto", codice}});
    QList<int> anni;
    for (int i = 0; i < rs.rowCount(); ++i) anni << rs.at(i, "anno").asInteger();
    return anni;
}

// The columns from the parameter table are there for display and scoring; sqlValutazione does not
// write them. The inner join leaves out a row whose parameter no longer exists.
RowSet leggiValutazione(Connection& db, const QString& codice, int anno) {
    return db.query("SELECT v.codice_soggetto, v.id_parametro_fornitore, v.anno, v.punteggio,"
                    " v.rispetto_parametro_obbligatorio, v.parametro_ininfluente, v.responsabile_qualificazione,"
                    " v.data_qualificazione, v.iter_qualificazione, p.descrizione_parametro, p.punteggio_massimo,"
                    " p.criterio_valutazione, p.parametro_obbligatorio, p.classe"
                    " FROM qualita_valutazione_fornitori v"
                    " JOIN fornitori_parametri_valutazione p USING (id_parametro_fornitore)"
                    " WHERE v.codice_soggetto=:codice_soggetto AND v.anno=:anno"
                    " ORDER BY v.id_parametro_fornitore",
                    {{"codice_soggetto", codice}, {"anno", anno}});
}

// Scores and non-conformities are grouped by year separately and then joined; joining the raw rows
// would multiply one by the other. Evaluated years lead: one without non-conformities has a NULL
// count, and a year with non-conformities but no evaluation is not listed.
RowSet leggiTrend(Connection& db, const QString& codice) {
    return db.query("SELECT v.anno, v.punteggio, n.numero_rnc"
                    " FROM (SELECT anno, coalesce(sum(punteggio), 0) AS punteggio"
                    "         FROM qualita_valutazione_fornitori WHERE codice_soggetto=:codice_soggetto"
                    "        GROUP BY anno) AS v"
                    " LEFT JOIN (SELECT extract(year FROM nc.data_ora_rilevazione)::integer AS anno,"
                    "                   count(*) AS numero_rnc"
                    "              FROM" QUALITA_NC_CON_FORNITORE
                    "             WHERE nc.fornitore_nc=:codice_soggetto GROUP BY 1) AS n USING (anno)"
                    " ORDER BY v.anno",
                    {{"codice_soggetto", codice}});
}

// The coded description wins over the text on the row, which is used when there is no code or no
// match. Each cost is made 0 when NULL before adding: 10, NULL and 5 total 15, where a plain sum
// would give NULL.
RowSet leggiNonConformita(Connection& db, const QString& codice) {
    return db.query("SELECT nc.id_rnc, nc.id_nc, nc.data_ora_rilevazione::date AS data_rilevazione,"
                    " coalesce(c.descrizione_nc, nc.descrizione_nc) AS descrizione_nc, nc.codice_articolo,"
                    " nc.revisione_articolo, nc.quantita, nc.id_ddt_ingresso, nc.chiusa, nc.id_ordine_fornitore,"
                    " nc.valutazione, coalesce(nc.costo_manodopera, 0) + coalesce(nc.costo_materiali, 0)"
                    " + coalesce(nc.costo_altre_voci, 0) AS totale_costi"
                    " FROM" QUALITA_NC_CON_FORNITORE
                    " LEFT JOIN codifica_non_conformita c ON c.codice_nc = nc.codice_nc"
                    " WHERE nc.fornitore_nc=:codice_soggetto"
                    " ORDER BY nc.id_rnc, nc.id_nc_rilevata",
                    {{"codice_soggetto", codice}});
}

// The supplier code and document number are read along with the editable columns because
// sqlDocumenti finds its rows by their values as read.
RowSet leggiDocumenti(Connection& db, const QString& codice) {
    return db.query("SELECT codice_soggetto, id_documento, tipo_documento, descrizione_documento, numero_documento,"
                    " scadenza, note FROM qualita_fornitori_documentazione_qualificazione"
                    " WHERE codice_soggetto=:codice_soggetto ORDER BY id_documento",
                    {{"codice_soggetto", codice}});
}

void carica(Connection& db, DatiQualita& d, const QString& codice) {
    d.codice = codice;
    // A supplier without a code has no years, and the query is spared.
    d.anni = codice.isEmpty() ? QList<int>() : anniValutazione(db, codice);
    // Without a year the list is empty but keeps its columns for a new evaluation.
    d.valutazione = leggiValutazione(db, d.anni.isEmpty() ? QString() : codice, d.anni.isEmpty() ? 0 : d.anni.last());
    d.trend = leggiTrend(db, codice);
    d.nonConformita = leggiNonConformita(db, codice);
    d.documenti = leggiDocumenti(db, codice);
}

// ---- the evaluation ---------------------------------------------------------------

bool annoValutato(Connection& db, const QString& codice, int anno) {
    // Asks the database, so an evaluation that exists only as pending rows does not count.
    return db.scalar<qint64>("SELECT count(*) FROM qualita_valutazione_fornitori"
                             " WHERE codice_soggetto=:codice_soggetto AND anno=:anno",
                             {{"codice_soggetto", codice}, {"anno", anno}}) > 0;
}

// Makes one pending row per parameter and writes nothing. All rows get the same year and the same
// moment, so their heading values start out equal.
RowSet nuovaValutazione(Connection& db, const QString& codice, int anno, const QDateTime& adesso) {
    // No row matches: the columns of the list, empty.
    RowSet righe = leggiValutazione(db, QString(), 0);
    const RowSet parametri =
        db.query("SELECT * FROM fornitori_parametri_valutazione ORDER BY id_parametro_fornitore");
    for (int i = 0; i < parametri.rowCount(); ++i) {
        const int r = righe.appendRow();
        righe.setValue(r, "codice_soggetto", codice);
        righe.setValue(r, "id_parametro_fornitore", parametri.value(i, "id_parametro_fornitore"));
        righe.setValue(r, "anno", anno);
        // Each parameter starts from its full score: a maximum of 10 gives 10, and no maximum
        // leaves the score NULL.
        const QVariant massimo = parametri.value(i, "punteggio_massimo");
        righe.setValue(r, "punteggio",
                       massimo.isNull() ? QVariant() : QVariant::fromValue(Decimal(Campo(massimo).asLargeInt())));
        righe.setValue(r, "data_qualificazione", adesso);
        righe.setValue(r, "iter_qualificazione", IterPredefinito);
        righe.setValue(r, "parametro_ininfluente", false);
        // A mandatory parameter therefore starts as not met: it shows its full score of 10, but
        // the supplier's save turns that into 0 unless it has been marked as met.
        righe.setValue(r, "rispetto_parametro_obbligatorio", false);
        // Copied by hand because these rows did not come through the join of leggiValutazione; the
        // scoring needs parametro_obbligatorio, and the list shows the others.
        for (const char* c : {"descrizione_parametro", "punteggio_massimo", "criterio_valutazione",
                              "parametro_obbligatorio", "classe"})
            righe.setValue(r, QString::fromLatin1(c), parametri.value(i, QString::fromLatin1(c)));
    }
    return righe;
}

// A heading value is repeated on every row of the evaluation, so a change is spread over all of
// them. The result tells whether at least one row was different.
bool impostaTestata(RowSet& righe, const QString& colonna, const QVariant& valore) {
    bool cambiata = false;
    for (int i = 0; i < righe.rowCount(); ++i) {
        const QVariant attuale = righe.value(i, colonna);
        const bool nulli = valori::nullo(attuale) || valori::nullo(valore);
        // When either side is null, they match only if both are; otherwise the values are
        // compared. Rows that already match are skipped and do not become pending.
        if (nulli ? valori::nullo(attuale) == valori::nullo(valore) : valori::uguali(attuale, valore)) continue;
        righe.setValue(i, colonna, valore);
        cambiata = true;
    }
    return cambiata;
}

// The first row stands for all, which holds as long as heading values are changed through
// impostaTestata. Without rows the result is null.
QVariant valoreTestata(const RowSet& righe, const QString& colonna) {
    return righe.rowCount() > 0 ? righe.value(0, colonna) : QVariant();
}

QVariant punteggioReale(const RowSet& righe, int riga) {
    const QVariant ininfluente = righe.value(riga, "parametro_ininfluente");
    // An unset flag gives no score at all, unlike the scoring above, which reads it as false.
    // Compliance is not looked at here: a mandatory parameter not met shows 0 only once punteggia
    // has zeroed it.
    if (ininfluente.isNull()) return {};
    return Campo(ininfluente).asBoolean() ? QVariant::fromValue(Decimal(0)) : righe.value(riga, "punteggio");
}

// The read-only counterpart of punteggia, with the same test per row: it returns true exactly when
// punteggia would change something.
bool daPunteggiare(const RowSet& righe) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (qualitaDaAzzerare(righe, i)) return true;
    return false;
}

// Running it twice is harmless, as the second pass finds nothing to change. The zero replaces the
// entered score: a row of 8 marked as not applicable becomes 0 and stays 0 when the mark is
// removed.
bool punteggia(RowSet& righe) {
    bool cambiata = false;
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (!qualitaDaAzzerare(righe, i)) continue;
        righe.setValue(i, "punteggio", qualitaPunteggioDovuto(righe, i));
        cambiata = true;
    }
    return cambiata;
}

QString stileRiga(const RowSet& righe, int riga) {
    // An index outside the list, such as -1 for no selection, gets no style.
    if (riga < 0 || riga >= righe.rowCount()) return {};
    // Tested first, so a mandatory parameter that does not apply looks cancelled instead of
    // raising a warning.
    if (qualitaVero(righe.value(riga, "parametro_ininfluente"))) return QStringLiteral("cxStyleRigaAnnullata");
    if (qualitaVero(righe.value(riga, "parametro_obbligatorio")) &&
        !qualitaVero(righe.value(riga, "rispetto_parametro_obbligatorio")))
        return QStringLiteral("cxStyleRigaWarning");
    return {};
}

// Works on a separate set with one more column, so printing leaves no pending changes in the rows
// being edited.
RowSet righeStampa(const RowSet& righe) {
    std::vector<RowSet::Colonna> colonne = righe.colonne();
    colonne.push_back({QStringLiteral("punteggio_reale")});
    RowSet stampa(colonne);
    for (int i = 0; i < righe.rowCount(); ++i) {
        const int r = stampa.appendRow();
        for (int c = 0; c < righe.columnCount(); ++c) stampa.setValue(r, c, righe.value(i, c));
        // The added column comes last, so its index equals the old column count: with the 14
        // columns of leggiValutazione it is number 14, counting from 0.
        stampa.setValue(r, righe.columnCount(), punteggioReale(righe, i));
    }
    return stampa;
}

// ---- documents --------------------------------------------------------------------

int prossimoDocumento(const RowSet& documenti) {
    // One more than the highest number in the list: 1, 2 and 5 give 6, leaving the gap unfilled,
    // and an empty list gives 1.
    int massimo = 0;
    for (int i = 0; i < documenti.rowCount(); ++i)
        massimo = std::max(massimo, documenti.at(i, "id_documento").asInteger());
    return massimo + 1;
}

void valoriNuovoDocumento(RowSet& documenti, int riga, const QString& codice) {
    // Numbered before the row counts among the listed ones.
    const int id = prossimoDocumento(documenti);
    // For a supplier not saved yet this code may still change; qualitaCodiceNuoveRighe replaces it
    // during the save.
    documenti.setValue(riga, "codice_soggetto", codice);
    documenti.setValue(riga, "id_documento", id);
}

// ---- writing ----------------------------------------------------------------------

UpdateSql sqlValutazione() {
    // The year can be changed although it is part of the key, so the row is found by the year as
    // read. Supplier and parameter stay fixed in the UPDATE.
    return {"INSERT INTO qualita_valutazione_fornitori (codice_soggetto, id_parametro_fornitore, anno, punteggio,"
            " rispetto_parametro_obbligatorio, parametro_ininfluente, responsabile_qualificazione,"
            " data_qualificazione, iter_qualificazione)"
            " VALUES (:codice_soggetto, :id_parametro_fornitore, :anno, :punteggio, :rispetto_parametro_obbligatorio,"
            " :parametro_ininfluente, :responsabile_qualificazione, :data_qualificazione, :iter_qualificazione)",
            "UPDATE qualita_valutazione_fornitori SET anno = :anno, punteggio = :punteggio,"
            " rispetto_parametro_obbligatorio = :rispetto_parametro_obbligatorio,"
            " parametro_ininfluente = :parametro_ininfluente,"
            " responsabile_qualificazione = :responsabile_qualificazione,"
            " data_qualificazione = :data_qualificazione, iter_qualificazione = :iter_qualificazione"
            " WHERE codice_soggetto = :OLD_codice_soggetto AND id_parametro_fornitore = :OLD_id_parametro_fornitore"
            " AND anno = :OLD_anno",
            "DELETE FROM qualita_valutazione_fornitori WHERE codice_soggetto = :OLD_codice_soggetto"
            " AND id_parametro_fornitore = :OLD_id_parametro_fornitore AND anno = :OLD_anno"};
}

UpdateSql sqlDocumenti() {
    // Supplier and number identify a document and are written only by the INSERT.
    return {"INSERT INTO qualita_fornitori_documentazione_qualificazione (codice_soggetto, id_documento,"
            " tipo_documento, descrizione_documento, numero_documento, scadenza, note)"
            " VALUES (:codice_soggetto, :id_documento, :tipo_documento, :descrizione_documento, :numero_documento,"
            " :scadenza, :note)",
            "UPDATE qualita_fornitori_documentazione_qualificazione SET tipo_documento = :tipo_documento,"
            " descrizione_documento = :descrizione_documento, numero_documento = :numero_documento,"
            " scadenza = :scadenza, note = :note"
            " WHERE codice_soggetto = :OLD_codice_soggetto AND id_documento = :OLD_id_documento",
            "DELETE FROM qualita_fornitori_documentazione_qualificazione"
            " WHERE codice_soggetto = :OLD_codice_soggetto AND id_documento = :OLD_id_documento"};
}

// Writes the evaluation on its own, outside the supplier's save, with the scores as they stand:
// punteggia is not called here.
void scriviValutazione(Connection& db, RowSet& righe, const QString& codice) {
    if (!righe.hasPendingUpdates()) return;
    UnitOfWork uow(db);
    qualitaCodiceNuoveRighe(righe, {{QStringLiteral("codice_soggetto"), codice}});
    righe.applyUpdates(db, sqlValutazione());
    uow.commit();
    // Accepted only after the commit: if the writing or the commit throws, the rows are still
    // pending and can be written again.
    righe.commitUpdates();
}

gestione::ParteSalvataggio parteValutazione(RowSet* righe) {
    // The name must equal the placeholder's in fornitori::aggiungiParti, since the part takes its
    // place by name.
    return qualitaParte(QStringLiteral("righe_valutazione"), righe, sqlValutazione(), true);
}

gestione::ParteSalvataggio parteDocumenti(RowSet* documenti) {
    // No scoring for documents, whose rows have none of the columns it reads.
    return qualitaParte(QStringLiteral("documenti_qualita"), documenti, sqlDocumenti(), false);
}

}  // namespace qualificazione

#undef QUALITA_NC_CON_FORNITORE
