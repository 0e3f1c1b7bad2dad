/*
 * Nets demands against supplies and presents the result. calcolaPerData or calcolaPerCommesse
 * first fills the session's rows of impegni_e_approvvigionamenti, each with a running balance in
 * `saldo`; articoli(), dettaglio() and mancanti() then read those rows by the server process id,
 * so they must use the same connection and see the outcome of the latest calculation. The
 * remaining functions turn such rows into styles, references to the window of the source document,
 * order proposals and print headings. Apart from this, offreOperazione finds out whether a
 * registered window class has a given method and remembers the answer.
 */
#include "planning/approvvigionamenti/PianificazioneApprovvigionamenti.h"
#include "core/RegistroFinestre.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "shared_units/KvaDate.h"
#include <QHash>
#include <QMetaObject>
#include <QWidget>
#include <memory>

namespace pianificazioneApprovvigionamenti {

// An invalid date is bound as SQL NULL, the same value calcolaPerCommesse passes for its start. A
// valid one goes through InizioNetting first, whereas limiteFine passes the end date on unchanged.
QVariant limiteInizio(const QDate& primo) {
    return primo.isValid() ? QVariant(KvaDate::InizioNetting(primo)) : QVariant();
}

QVariant limiteFine(const QDate& ultimo) { return ultimo.isValid() ? QVariant(ultimo) : QVariant(); }

// Has to be called on its own where it is wanted: neither calcolaPerData nor calcolaPerCommesse
// runs it.
void calcolaSaldoMagazzino(Connection& db) { db.exec("SELECT calcola_saldo_magazzino()"); }

// Replaces whatever the session had calculated before, by date or by jobs, since both calculations
// fill the same table. The emptying and the insert share one transaction, so a failure in between
// does not leave the session without rows. Unlike the calculation by jobs, this one also stores
// codice_magazzino.
void calcolaPerData(Connection& db, const QDate& primo, const QDate& ultimo) {
    UnitOfWork uow(db);
    db.exec("SELECT acq_custom.svuota_tabella_di_lavoro('impegni_e_approvvigionamenti')");
    db.exec("INSERT INTO impegni_e_approvvigionamenti (data, codice_articolo, revisione_articolo, quantita, saldo,"
            " causale, riferimento, codice_magazzino)"
            " SELECT s.data, s.codice_articolo, s.revisione_articolo, s.quantita, s.saldo, s.causale, s.riferimento,"
            "        s.codice_magazzino"
            "   FROM aggiungisaldo(CAST(:data_inizio AS timestamp), CAST(:data_termine AS timestamp)) s",
            {{"data_inizio", limiteInizio(primo)}, {"data_termine", limiteFine(ultimo)}});
    uow.commit();
}

void calcolaPerCommesse(Connection& db, const QStringList& commesse) {
    // A bill of materials belongs to a job when both article and revision match; a job whose
    // revision is NULL therefore finds none. DISTINCT keeps a bill shared by several jobs from
    // being exploded twice.
    const RowSet distinte = db.query(
        "SELECT DISTINCT d.id_distinta FROM distinta_base d"
        "  JOIN commesse c ON c.codice_articolo = d.codice_articolo AND c.revisione_articolo = d.revisione_articolo"
        " WHERE c.codice_commessa = ANY(:commesse) ORDER BY 1",
        {{"commesse", commesse}});
    QVariantList ids;
    for (int i = 0; i < distinte.rowCount(); ++i) ids << distinte.at(i, "id_distinta").asInteger();
    // Keeps the array bound to :distinte from being empty when no bill was found. The calculation
    // still goes on, so the rows of an earlier one are removed in that case too.
    if (ids.isEmpty()) ids << -1;
    UnitOfWork uow(db);
    db.exec("SELECT acq_custom.svuota_tabella_di_lavoro('impegni_e_approvvigionamenti')");
    // One horizon serves all the jobs: with planned closings on the 10th and the 25th, movements
    // are netted up to the 25th for both. The jobs choose the articles, not the movements, so
    // demands and supplies from other documents for the same components are included, as the
    // balance needs them. The DISTINCT on the exploded codes is essential: a component found in
    // two bills would otherwise have each of its movements stored twice.
    db.exec("INSERT INTO impegni_e_approvvigionamenti (data, codice_articolo, revisione_articolo, quantita, saldo,"
            " causale, riferimento)"
            " SELECT s.data, s.codice_articolo, s.revisione_articolo, s.quantita, s.saldo, s.causale, s.riferimento"
            "   FROM aggiungisaldo(NULL, (SELECT CAST(max(c.data_chiusura_prevista) AS timestamp) FROM commesse c"
            "                              WHERE c.codice_commessa = ANY(:commesse))) s"
            "   JOIN (SELECT DISTINCT e.codice FROM esploso_articoli_x_distinte_base(CAST(:distinte AS int4[])) e) e"
            "     ON e.codice = s.codice_articolo"
            "   JOIN articoli a ON a.codice_articolo = s.codice_articolo"
            "  ORDER BY s.codice_articolo, s.revisione_articolo, s.data, s.riferimento",
            {{"commesse", commesse}, {"distinte", ids}});
    uow.commit();
}

// check_selezione is a constant true, so the jobs come back already selected. A job whose article
// has no class is left out by the inner joins.
RowSet commesseAperte(Connection& db) {
    return db.query(
        "SELECT true AS check_selezione, c.codice_commessa, c.codice_articolo, c.revisione_articolo,"
        "       c.quantita_totale, c.quantita_prodotta, c.data_avvio_previsto,"
        "       c.data_chiusura_prevista AS data_termine_previsto"
        "  FROM commesse c"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE NOT c.chiusa AND k.id_tipo_classe_articolo = 2"
        " ORDER BY c.codice_commessa");
}

// The daily balance of a partition is the lowest running balance among the
// day's rows: with supplies netted before demands it is the day's closing
// balance, and a day's SM and DM rows are not counted twice. The lowest of
// those is the lowest of all the rows, and a day has a negative balance when
// any of its rows has one, so the rows are grouped once per partition.
RowSet articoli(Connection& db, Visualizzazione visualizzazione, Copertura copertura) {
    // The view's articles are one set joined to the groups: a condition that
    // picks its subquery per view cannot become a join, and once the open
    // lines outgrow the server's work memory it is read again per article.
    return db.query(
        "WITH scelti AS ("
        "  SELECT r.codice_articolo FROM ordini_clienti_righe r WHERE :visualizzazione = 0 AND r.stato_riga = 0"
        "  UNION SELECT r.codice_articolo FROM ordini_interni_righe r WHERE :visualizzazione = 0 AND NOT r.pianificato"
        "  UNION SELECT x.codice_articolo FROM articoli_x_distinta_base x"
        "         WHERE :visualizzazione = 1 AND x.revisione_articolo >= 0"
        "  UNION SELECT x.codice_articolo FROM articoli_x_distinta_base x"
        "         WHERE :visualizzazione NOT IN (0, 1) AND x.revisione_articolo < 0)"
        "SELECT g.codice_articolo, a.descrizione_articolo, g.revisione_articolo, a.codice_unita_misura,"
        "       coalesce(g.primo_scoperto, current_date) AS primo_impegno,"
        "       g.impegno, g.primo < current_date AS anomalia,"
        "       coalesce(a.quantita_minima, 0) AS stock_minimo"
        "  FROM (SELECT i.codice_articolo,"
        "               coalesce(CASE WHEN i.revisione_articolo >= 0 THEN i.revisione_articolo END, -1)"
        "                   AS revisione_articolo,"
        "               min(CAST(i.data AS date)) FILTER (WHERE i.saldo < 0) AS primo_scoperto,"
        "               min(i.saldo) AS impegno, min(CAST(i.data AS date)) AS primo"
        "          FROM impegni_e_approvvigionamenti i"
        "         WHERE i.id_sessione = pg_backend_pid()"
        "         GROUP BY 1, 2) g"
        "  JOIN articoli a ON a.codice_articolo = g.codice_articolo"
        "  JOIN scelti s ON s.codice_articolo = g.codice_articolo"
        " WHERE (:tutti OR g.impegno < coalesce(a.quantita_minima, 0))"
        " ORDER BY g.codice_articolo, g.revisione_articolo",
        {{"visualizzazione", int(visualizzazione)}, {"tutti", copertura == Copertura::Tutti}});
}

// `revisione` must be in the form articoli() returns, where a NULL and any negative revision are
// both folded into -1. Both queries use the same expression for it; if one changed alone, a row of
// the summary would open onto the wrong detail or none.
RowSet dettaglio(Connection& db, const QString& codiceArticolo, int revisione) {
    // Overdue movements are shown and sorted under today, with their real date kept in
    // stimascaduto except for SM and DM. Within the same data_visual the SM balance comes first,
    // then the larger quantities, so supplies stand before the negative demands. A causale that a
    // CASE does not list gets NULL there: DM has an index but no description, SM a description but
    // no index.
    return db.query(
        "SELECT i.*, a.descrizione_articolo, coalesce(a.quantita_minima, 0) AS quantita_minima,"
        "       CASE i.causale WHEN 'DM' THEN 0 WHEN 'AC' THEN 1 WHEN 'AO' THEN 2 WHEN 'IC' THEN 4"
        "                      WHEN 'IO' THEN 5 WHEN 'II' THEN 6 END AS \"index\","
        "       a.codice_unita_misura,"
        "       CASE WHEN CAST(i.data AS date) < current_date THEN CAST(current_date AS timestamp) ELSE i.data END"
        "           AS data_visual,"
        "       CASE WHEN i.causale NOT IN ('SM', 'DM') AND CAST(i.data AS date) < current_date THEN i.data END"
        "           AS stimascaduto,"
        "       CASE WHEN i.causale = 'SM' THEN 1 ELSE 2 END AS order_index,"
        "       CASE WHEN coalesce(i.revisione_articolo, -1) = -1 THEN '' ELSE CAST(i.revisione_articolo AS text) END"
        "           AS revisione_testo,"
        "       CASE i.causale WHEN 'AO' THEN 'Appr.to per Ordine Fornitore' WHEN 'AC' THEN 'Appr.to per Commessa'"
        "                      WHEN 'IO' THEN 'Impegno per Ordine Cliente' WHEN 'IC' THEN 'Impegno per Commessa'"
        "                      WHEN 'IL' THEN 'Impegno per C/L' WHEN 'SM' THEN 'Saldo di Magazzino'"
        "                      WHEN 'AP' THEN 'Appr.to Proposto per Ord.Int.' END AS descrizione_causale"
        "  FROM impegni_e_approvvigionamenti i"
        "  JOIN articoli a ON a.codice_articolo = i.codice_articolo"
        " WHERE i.id_sessione = pg_backend_pid() AND i.codice_articolo = :codice_articolo"
        "   AND coalesce(CASE WHEN i.revisione_articolo >= 0 THEN i.revisione_articolo END, -1) = :revisione"
        " ORDER BY data_visual, order_index, i.quantita DESC",
        {{"codice_articolo", codiceArticolo}, {"revisione", revisione}});
}

// The same texts are written out in the SQL of dettaglio() and mancanti(), so a change here has to
// be made there as well. An unlisted causale gives an empty string, where the queries give NULL.
QString descrizioneCausale(const QString& causale) {
    static const QHash<QString, QString> testi = {
        {"AO", "Appr.to per Ordine Fornitore"}, {"AC", "Appr.to per Commessa"},
        {"IO", "Impegno per Ordine Cliente"},   {"IC", "Impegno per Commessa"},
        {"IL", "Impegno per C/L"},              {"SM", "Saldo di Magazzino"},
        {"AP", "Appr.to Proposto per Ord.Int."}};
    return testi.value(causale);
}

// A balance equal to the minimum stock is enough: with a minimum of 10, 10 is available and 9 is
// not. This is the comparison articoli() filters by, so without Copertura::Tutti its rows all take
// the negative style.
QString stileArticolo(const RowSet& articoli, int riga) {
    return articoli.at(riga, "impegno").asDecimal() < articoli.at(riga, "stock_minimo").asDecimal()
               ? QStringLiteral("cxStyleMovimentiMagazzinoNegativi")
               : QStringLiteral("cxStyleDisponibilitaMagazzino");
}

// The tests run from weakest to strongest and a later one overwrites the earlier. An SM row dated
// yesterday with a balance of -5 is first negative, then overdue, and ends up positive; a DM row
// skips the overdue step and keeps the style of its balance.
QString stileDettaglio(const RowSet& righe, int riga, const QDate& oggi) {
    QString stile = QStringLiteral("cxStyleDisponibilitaMagazzino");
    if (righe.at(riga, "saldo").asDecimal() < righe.at(riga, "quantita_minima").asDecimal())
        stile = QStringLiteral("cxStyleMovimentiMagazzinoNegativi");
    const QString causale = righe.at(riga, "causale").asString();
    // The warehouse's availability, dated the day before the period as the
    // stock is, is a balance: nothing of it expires.
    if (righe.at(riga, "data").asDate() < oggi && causale != "DM") stile = QStringLiteral("cxStyleRigaWarning");
    if (causale == "SM") stile = QStringLiteral("cxStyleMovimentiMagazzinoPositivi");
    if (causale == "AP") stile = QStringLiteral("cxStyleRigaProposta");
    return stile;
}

// Job codes are text and must be handled before the conversion to a number, which would reject a
// code with letters. For the other causali a reference that is not a whole number within the range
// of int gives no target, and neither do causali without a document listed here, such as SM, DM
// and AP.
std::optional<Riferimento> riferimento(Connection& db, const QString& causale, const QString& testo) {
    if (testo.isEmpty()) return std::nullopt;
    if (causale == "IC" || causale == "AC") return Riferimento{"TFormCommesse", "codice_commessa", testo, 1, true};
    bool numero = false;
    const int id = testo.toInt(&numero);
    if (!numero) return std::nullopt;
    if (causale == "IO") return Riferimento{"TFormOrdiniCliente", "id_ordine_cliente", id, 0};
    if (causale == "II") return Riferimento{"TFormOrdiniInterni", "id_ordine_interno", id, 0};
    if (causale == "IL") return Riferimento{"TFormOrdiniFornitoreContoLavoro", "id_ordine_fornitore", id, 1};
    if (causale == "AO") {
        // The causale AO does not tell the two kinds of supplier order apart, so the order's rows
        // in articoli_x_conto_lavoro decide. This is the one case that queries the database.
        const bool contoLavoro = db.scalar<bool>(
            "SELECT EXISTS (SELECT 1 FROM articoli_x_conto_lavoro WHERE id_ordine_fornitore = :id)", {{"id", id}});
        return Riferimento{contoLavoro ? "TFormOrdiniFornitoreContoLavoro" : "TFormOrdiniFornitore",
                           "id_ordine_fornitore", id, 1};
    }
    return std::nullopt;
}

// Takes a row of articoli(). The quantity is the lowest balance with its sign turned, so an
// impegno of -12 proposes 12. The delivery date is the first day with a negative balance, or today
// where there is none, at midnight.
Proposta proposta(const RowSet& articoli, int riga) {
    Proposta p;
    p.codiceArticolo = articoli.at(riga, "codice_articolo").asString();
    p.descrizione = articoli.at(riga, "descrizione_articolo").asString();
    // A NULL revision counts as 0.
    p.revisione = articoli.value(riga, "revisione_articolo").isNull() ? 0
                                                                      : articoli.at(riga, "revisione_articolo").asInteger();
    p.dataConsegna = QDateTime(articoli.at(riga, "primo_impegno").asDate(), QTime(0, 0));
    p.quantita = QVariant::fromValue(-articoli.at(riga, "impegno").asDecimal());
    return p;
}

bool commessaPresente(const RowSet& selezione, const QString& codice) {
    for (int i = 0; i < selezione.rowCount(); ++i)
        if (selezione.at(i, "codice_commessa").asString() == codice) return true;
    return false;
}

// Returns movements, not articles: an article appears once for each demand that left its balance
// under the minimum stock. The kinds are customer order demands with a revision, other demands
// with a revision, and other demands without one; an IO row with a NULL or negative revision fits
// none of them. Supplies and the SM balance stay out because their causale does not begin with I.
// The left join keeps a code absent from articoli, with a minimum of 0.
RowSet mancanti(Connection& db, Mancanti tipo) {
    return db.query(
        "SELECT i.*, a.descrizione_articolo, coalesce(a.quantita_minima, 0) AS quantita_minima,"
        "       CASE WHEN coalesce(i.revisione_articolo, -1) = -1 THEN '' ELSE CAST(i.revisione_articolo AS text) END"
        "           AS revisione_testo,"
        "       CASE i.causale WHEN 'AO' THEN 'Appr.to per Ordine Fornitore' WHEN 'AC' THEN 'Appr.to per Commessa'"
        "                      WHEN 'IO' THEN 'Impegno per Ordine Cliente' WHEN 'IC' THEN 'Impegno per Commessa'"
        "                      WHEN 'IL' THEN 'Impegno per C/L' WHEN 'SM' THEN 'Saldo di Magazzino'"
        "                      WHEN 'AP' THEN 'Appr.to Proposto per Ord.Int.' END AS descrizione_causale"
        "  FROM impegni_e_approvvigionamenti i"
        "  LEFT JOIN articoli a ON a.codice_articolo = i.codice_articolo"
        " WHERE i.id_sessione = pg_backend_pid()"
        "   AND i.saldo < coalesce(a.quantita_minima, 0)"
        "   AND CASE CAST(:tipo AS integer)"
        "         WHEN 0 THEN i.revisione_articolo >= 0 AND i.causale = 'IO'"
        "         WHEN 1 THEN i.revisione_articolo >= 0 AND i.causale LIKE 'I%' AND i.causale <> 'IO'"
        "         ELSE coalesce(i.revisione_articolo, -1) < 0 AND i.causale LIKE 'I%' AND i.causale <> 'IO'"
        "       END"
        " ORDER BY i.codice_articolo, i.revisione_articolo, i.data",
        {{"tipo", int(tipo)}});
}

QString titoloStampa(bool perCommesse) {
    return perCommesse ? QStringLiteral("Situazione Articoli Mancanti per Commessa")
                       : QStringLiteral("Situazione Articoli Mancanti per Data");
}

// Job codes are written as quoted literals with inner quotes doubled, so A'1 and B2 give
// 'A''1','B2'. The loop variable is a copy because replace changes the string in place. The two
// dates arrive already formatted and are not used for jobs.
QString testataStampa(bool perCommesse, const QStringList& commesse, const QString& primo, const QString& ultimo) {
    if (!perCommesse) return "Periodo Considerato: " + primo + " - " + ultimo;
    QStringList letterali;
    for (QString c : commesse) letterali << "'" + c.replace("'", "''") + "'";
    return "Commesse Considerate: " + letterali.join(',');
}

namespace {
// Created at first use and kept until the program ends. Nothing locks it, which fits its use:
// offreOperazione builds widgets and so belongs on the GUI thread.
QHash<QString, bool>& pianificazioneOperazioniNote() {
    static QHash<QString, bool> note;
    return note;
}
}  // namespace

// Builds a real window to look at its meta-object, so the constructor of the class runs and its
// effects take place; the answer is stored to do this once per class and signature. The key uses
// `firma` as written, so two spellings of the same signature are looked up separately.
bool offreOperazione(const QString& classe, const char* firma) {
    const QString chiave = classe + "::" + QString::fromLatin1(firma);
    auto& note = pianificazioneOperazioniNote();
    if (const auto it = note.constFind(chiave); it != note.constEnd()) return *it;
    if (!registroFinestre().haFinestra(classe)) return false;   // may be registered later
    bool offre = false;
    try {
        std::unique_ptr<QWidget> w(registroFinestre().crea(classe, nullptr));
        // indexOfMethod matches normalized signatures, so "apri( const QString & )" has to become
        // "apri(QString)" first. It finds signals, slots and Q_INVOKABLE methods, inherited ones
        // included, but not plain member functions. The window is destroyed on leaving the try
        // block.
        offre = w && w->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(firma).constData()) >= 0;
    } catch (const std::exception&) {
        offre = false;
    }
    // A constructor that threw is remembered as not offering the method, and so is a null window;
    // the class is not tried again until dimenticaOperazioni clears the answers.
    note.insert(chiave, offre);
    return offre;
}

void dimenticaOperazioni() { pianificazioneOperazioniNote().clear(); }

}  // namespace pianificazioneApprovvigionamenti
