/*
 * Holds the queries and rules behind order planning: the pivot of quantities per period, the
 * detail of one article, the planning of one order line and the hours chart. LimitiPeriodo turns a
 * period into dates for the period queries, and NumeroPeriodi gives the matching number of
 * columns. LeggiPivot groups in the database and then lets SpargiPivot turn the sorted rows into
 * columns. SalvaModifiche and PianificaCommessa are the functions that write, each within a
 * UnitOfWork. The macros paste SQL literals together and are undefined at the end.
 */
#include "planning/ordini/pianificazioneOrdini.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaDate.h"
#include <QLocale>

// The planning state of an order line: of the links with a customer order,
// one per (order, line number), met on the line's own rif_riga.
#define PDO_LEGAMI                                                                                              \
    "legami AS (SELECT DISTINCT ON (id_ordine_cliente, numero_riga) id_ordine_cliente, numero_riga,"            \
    "   id_ppp IS NOT NULL AS pianificato FROM legami_pianificazione WHERE id_ordine_cliente IS NOT NULL"       \
    "   ORDER BY id_ordine_cliente, numero_riga)"

// The first articles by code with lines of the customer in the period.
#define PDO_PRIMI                                                                                               \
    " AND r.codice_articolo IN (SELECT a1.codice_articolo FROM articoli a1 WHERE EXISTS (SELECT 1"               \
    "   FROM ordini_clienti_righe r1 JOIN ordini_clienti o1 ON o1.id_ordine_cliente = r1.id_ordine_cliente"     \
    "   WHERE r1.codice_articolo = a1.codice_articolo AND r1.stato_riga = 0 AND o1.codice_soggetto = :cliente"  \
    "     AND r1.data_consegna_prevista BETWEEN :dal AND :al) ORDER BY a1.codice_articolo LIMIT :primi)"

// One row per article, revision and period. PERIODO and FILTRO must be string literals, because
// they are joined to the text at compile time. The single link per order line in legami keeps the
// join from multiplying quantities. Lines without a link have a null pianificato, which FILTER
// leaves out: with lines of 10 and 5 in March and only the first planned, the row gives 15 and 10.
// SpargiPivot depends on the final ORDER BY.
#define PDO_PIVOT(PERIODO, FILTRO)                                                                             \
    "WITH " PDO_LEGAMI                                                                                          \
    " SELECT r.codice_articolo, r.revisione_articolo, a.descrizione_articolo,"                                  \
    "   CAST(extract(" PERIODO " FROM r.data_consegna_prevista) AS integer) AS periodo,"                        \
    "   coalesce(sum(r.quantita), 0) AS quantita,"                                                              \
    "   coalesce(sum(r.quantita) FILTER (WHERE l.pianificato), 0) AS pianificata"                               \
    " FROM ordini_clienti_righe r"                                                                              \
    " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"                                       \
    " JOIN articoli a ON a.codice_articolo = r.codice_articolo"                                                 \
    " LEFT JOIN legami l ON l.id_ordine_cliente = r.id_ordine_cliente AND l.numero_riga = r.rif_riga"           \
    " WHERE r.stato_riga = 0 AND o.codice_soggetto = :cliente"                                                  \
    "   AND r.data_consegna_prevista BETWEEN :dal AND :al" FILTRO                                               \
    " GROUP BY r.codice_articolo, r.revisione_articolo, a.descrizione_articolo, 4"                              \
    " ORDER BY r.codice_articolo, r.revisione_articolo, 4"

// Covers the orders of all customers. Its links are narrower than in the pivot: only those with a
// job order count. A line without one adds its quantity times the standard time; a linked one with
// id_ppp adds what its job order has still to produce. At time 2, an unlinked line of 10 gives 20
// to plan, and a job order of 50 with 20 produced gives 60 planned. The tempi step calls the time
// function once per article and revision instead of once per line; IS NOT DISTINCT FROM lets null
// keys match too.
#define PDO_RIEPILOGO(PERIODO)                                                                                 \
    "WITH legami AS (SELECT DISTINCT ON (id_ordine_cliente, numero_riga) id_ordine_cliente, numero_riga,"      \
    "   id_ppp, codice_commessa FROM legami_pianificazione"                                                    \
    "   WHERE id_ordine_cliente IS NOT NULL AND codice_commessa IS NOT NULL"                                   \
    "   ORDER BY id_ordine_cliente, numero_riga),"                                                             \
    " righe AS (SELECT r.*, CAST(extract(" PERIODO " FROM r.data_consegna_prevista) AS integer) AS periodo"     \
    "   FROM ordini_clienti_righe r WHERE r.stato_riga = 0 AND r.data_consegna_prevista BETWEEN :dal AND :al)," \
    " tempi AS (SELECT codice_articolo, revisione_articolo,"                                                   \
    "   coalesce(valorizza_tempo_standard(codice_articolo, revisione_articolo), 0) AS tempo"                  \
    "   FROM (SELECT DISTINCT codice_articolo, revisione_articolo FROM righe) d)"                              \
    " SELECT r.periodo,"                                                                                       \
    "   coalesce(sum(CASE WHEN l.id_ordine_cliente IS NULL THEN t.tempo * r.quantita ELSE 0 END), 0)"           \
    "     AS dapianificare,"                                                                                   \
    "   coalesce(sum(CASE WHEN l.id_ppp IS NOT NULL"                                                           \
    "     THEN t.tempo * (c.quantita_totale - coalesce(c.quantita_prodotta, 0)) ELSE 0 END), 0) AS pianificato" \
    " FROM righe r"                                                                                            \
    " JOIN tempi t ON t.codice_articolo IS NOT DISTINCT FROM r.codice_articolo"                                \
    "   AND t.revisione_articolo IS NOT DISTINCT FROM r.revisione_articolo"                                    \
    " LEFT JOIN legami l ON l.id_ordine_cliente = r.id_ordine_cliente AND l.numero_riga = r.rif_riga"          \
    " LEFT JOIN commesse c ON c.codice_commessa = l.codice_commessa"                                           \
    " GROUP BY r.periodo ORDER BY r.periodo"

namespace pianificazioneOrdini {

// Codes 0 and 2 both give weeks.
TipoPeriodo TipoDaCodice(int codice) { return codice == 1 ? TipoPeriodo::Mesi : TipoPeriodo::Settimane; }

int NumeroPeriodi(TipoPeriodo tipo, int anno) {
    return tipo == TipoPeriodo::Mesi ? 12 : KvaDate::SettimaneAnno(anno);
}

// A number outside 1 to 12 gives an empty string instead of reading past the array.
QString NomeMese(int mese) {
    static const char* const nomi[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                       "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    return mese >= 1 && mese <= 12 ? QString::fromLatin1(nomi[mese - 1]) : QString();
}

// Gives mese_3 for the quantity of March and mese_p_3 for its planned part. The pivot and the grid
// columns both take their names from here.
QString CampoPeriodo(TipoPeriodo tipo, int k, bool pianificato) {
    const QString base = tipo == TipoPeriodo::Mesi ? QStringLiteral("mese_") : QStringLiteral("settimana_");
    return base + (pianificato ? QStringLiteral("p_") : QString()) + QString::number(k);
}

// Returns first and last day, both included. Number 0 is the whole year: for weeks that is the ISO
// year, so 2025 runs from 30 December 2024 to 28 December 2025. Each week number then occurs once
// in the range, and grouping by week number alone does not mix two years. A month outside 0 to 12
// gives two invalid dates; week numbers are not checked here.
QPair<QDate, QDate> LimitiPeriodo(TipoPeriodo tipo, int anno, int numero) {
    if (tipo == TipoPeriodo::Mesi) {
        if (numero == 0) return {QDate(anno, 1, 1), QDate(anno, 12, 31)};
        if (numero < 1 || numero > 12) return {};
        const QDate primo(anno, numero, 1);
        // Going through the first of the next month gives the right length for each month:
        // February 2024 ends on 1 March less one day, the 29th.
        return {primo, primo.addMonths(1).addDays(-1)};
    }
    if (numero == 0)
        return {KvaDate::LunediSettimana(anno, 1), KvaDate::DomenicaSettimana(anno, KvaDate::SettimaneAnno(anno))};
    return {KvaDate::LunediSettimana(anno, numero), KvaDate::DomenicaSettimana(anno, numero)};
}

// ---- pivot ----------------------------------------------------------------------

RowSet LeggiAnni(Connection& db) { return db.query("SELECT anno FROM parametri_contatori ORDER BY anno"); }

// Lists customers with an order of any year and state, so a listed customer can still have an
// empty pivot. EXISTS keeps a customer with many orders from appearing more than once.
RowSet LeggiClienti(Connection& db) {
    return db.query("SELECT c.codice_soggetto, c.nome_soggetto FROM clienti_fornitori c"
                    " WHERE EXISTS (SELECT 1 FROM ordini_clienti o WHERE o.codice_soggetto = c.codice_soggetto)"
                    " ORDER BY c.nome_soggetto, c.codice_soggetto");
}

// primi above 0 limits the number of articles, not of rows; 0 or less reads them all. The
// parameter is set only for the query text that contains :primi.
RowSet LeggiPivotRaggruppato(Connection& db, TipoPeriodo tipo, int anno, const QString& cliente, int primi) {
    const auto [dal, al] = LimitiPeriodo(tipo, anno, 0);
    Params p{{"cliente", cliente}, {"dal", dal}, {"al", al}};
    if (primi > 0) {
        p.set("primi", primi);
        return tipo == TipoPeriodo::Mesi ? db.query(PDO_PIVOT("month", PDO_PRIMI), p)
                                         : db.query(PDO_PIVOT("week", PDO_PRIMI), p);
    }
    return tipo == TipoPeriodo::Mesi ? db.query(PDO_PIVOT("month", ""), p) : db.query(PDO_PIVOT("week", ""), p);
}

// Expects the rows sorted by article and revision, with the columns in the order of PDO_PIVOT,
// since it reads them by position. A new pivot row starts when either key changes, so unsorted
// input would split an article over several rows. The result has 3 article columns, then all
// quantities, then all planned parts: with 12 periods, March is in columns 5 and 17. The form's
// StileCella relies on exactly this layout.
RowSet SpargiPivot(const RowSet& raggruppato, TipoPeriodo tipo, int periodi) {
    std::vector<RowSet::Colonna> colonne{{"codice_articolo"}, {"revisione_articolo"}, {"descrizione_articolo"}};
    for (bool pianificato : {false, true})
        for (int k = 1; k <= periodi; ++k) colonne.push_back({CampoPeriodo(tipo, k, pianificato)});
    RowSet pivot(std::move(colonne));
    const QVariant zero = QVariant::fromValue(Decimal(0));
    int riga = -1;
    QVariant articolo, revisione;
    for (int i = 0; i < raggruppato.rowCount(); ++i) {
        const QVariant a = raggruppato.value(i, 0), r = raggruppato.value(i, 1);
        // riga < 0 opens the first row even if its keys are equal to the still empty variants.
        if (riga < 0 || a != articolo || r != revisione) {
            riga = pivot.appendRow();
            articolo = a;
            revisione = r;
            pivot.setValue(riga, 0, a);
            pivot.setValue(riga, 1, r);
            pivot.setValue(riga, 2, raggruppato.value(i, 2));
            // Periods without orders stay at zero instead of null, and StileCasella paints them
            // white.
            for (int c = 3; c < 3 + 2 * periodi; ++c) pivot.setValue(riga, c, zero);
        }
        const int k = raggruppato.value(i, 3).toInt();
        // A number out of range would hit another period's cell: with 52 weeks, k = 53 gives
        // column 55, which is the planned part of week 1.
        if (k < 1 || k > periodi) continue;
        pivot.setValue(riga, 2 + k, raggruppato.value(i, 4));
        pivot.setValue(riga, 2 + periodi + k, raggruppato.value(i, 5));
    }
    pivot.commitUpdates();
    return pivot;
}

// Both steps get the same type and year, so the number of columns fits the week numbers that the
// query can return.
RowSet LeggiPivot(Connection& db, TipoPeriodo tipo, int anno, const QString& cliente, int primi) {
    return SpargiPivot(LeggiPivotRaggruppato(db, tipo, anno, cliente, primi), tipo, NumeroPeriodi(tipo, anno));
}

// The order of the tests matters: a cell with 0 ordered and 0 planned would otherwise pass as
// fully planned. A quantity of 15 is green with 15 planned, red with 0 and yellow with 10.
QString StileCasella(const Decimal& quantita, const Decimal& pianificata) {
    if (quantita <= Decimal(0)) return QStringLiteral("cxStyleCasellaBianca");
    if (quantita == pianificata) return QStringLiteral("cxStyleCasellaVerde");
    if (pianificata.isZero()) return QStringLiteral("cxStyleCasellaRossa");
    return QStringLiteral("cxStyleCasellaGialla");
}

// ---- detail planning ----------------------------------------------------------

QString EtichettaSettimana(int anno, int settimana) {
    const QLocale l;
    return "Settimana " + QString::number(settimana) + " Dal " +
           l.toString(KvaDate::LunediSettimana(anno, settimana), QLocale::ShortFormat) + " Al " +
           l.toString(KvaDate::DomenicaSettimana(anno, settimana), QLocale::ShortFormat);
}

// Takes the open lines of all customers, unlike the pivot, so the quantities here can add up to
// more than the clicked cell. The left joins keep lines whose order or article is not found, and
// pianificato is null for a line without a link.
RowSet LeggiOrdiniPeriodo(Connection& db, const QString& articolo, int revisione, TipoPeriodo tipo, int anno,
                          int numero) {
    const auto [dal, al] = LimitiPeriodo(tipo, anno, numero);
    return db.query("WITH " PDO_LEGAMI
                    " SELECT r.id_ordine_cliente, o.riferimento_cliente, r.numero_riga, r.rif_riga, r.descrizione_riga,"
                    "   r.codice_unita_misura, r.quantita, r.data_consegna_prevista, l.pianificato, r.codice_articolo,"
                    "   r.revisione_articolo, a.descrizione_articolo"
                    " FROM ordini_clienti_righe r"
                    " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                    " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                    " LEFT JOIN legami l ON l.id_ordine_cliente = r.id_ordine_cliente AND l.numero_riga = r.rif_riga"
                    " WHERE r.stato_riga = 0 AND r.codice_articolo = :articolo AND r.revisione_articolo = :revisione"
                    "   AND r.data_consegna_prevista BETWEEN :dal AND :al"
                    " ORDER BY r.id_ordine_cliente, r.numero_riga",
                    {{"articolo", articolo}, {"revisione", revisione}, {"dal", dal}, {"al", al}});
}

// Writes back the description and the delivery date only. The key uses the OLD_ values, so the row
// is found as it was read, and FOR UPDATE holds it locked until the transaction ends. Insert and
// delete have no statement.
void SalvaModifiche(Connection& db, RowSet& ordini) {
    const UpdateSql sql{.insertSql = "", .modifySql = "UPDATE ordini_clienti_righe SET descrizione_riga = :descrizione_riga,"
                                     "   data_consegna_prevista = :data_consegna_prevista"
                                     " WHERE id_ordine_cliente = :OLD_id_ordine_cliente"
                                     "   AND numero_riga = :OLD_numero_riga",
                        .deleteSql = "",
                        .controlloSql = "SELECT descrizione_riga, data_consegna_prevista FROM ordini_clienti_righe"
                                        " WHERE id_ordine_cliente = :OLD_id_ordine_cliente"
                                        "   AND numero_riga = :OLD_numero_riga FOR UPDATE"};
    UnitOfWork uow(db);
    ordini.applyUpdates(db, sql);
    uow.commit();
    // Comes after the database commit: if that throws, the row set has not yet been told that its
    // changes are stored.
    ordini.commitUpdates();
}

// Lists lines in every state, not just the open ones; a state other than 0, 1 or 2 gets a null
// text.
RowSet LeggiOrdiniArticolo(Connection& db, const QString& articolo) {
    return db.query("SELECT r.id_ordine_cliente, o.riferimento_cliente, r.numero_riga, r.codice_articolo, r.quantita,"
                    "   r.stato_riga, CASE r.stato_riga WHEN 0 THEN 'Da Evadere' WHEN 1 THEN 'Evaso'"
                    "   WHEN 2 THEN 'Annullato' END AS stato"
                    " FROM ordini_clienti_righe r LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                    " WHERE r.codice_articolo = :articolo ORDER BY r.id_ordine_cliente, r.numero_riga",
                    {{"articolo", articolo}});
}

RowSet LeggiSnArticolo(Connection& db, const QString& articolo) {
    return db.query("SELECT sn, fase, scarto, tolto_dal_processo, finito, codice_commessa FROM sn"
                    " WHERE codice_articolo = :articolo AND id_packing IS NULL ORDER BY sn",
                    {{"articolo", articolo}});
}

RowSet LeggiPackingArticolo(Connection& db, const QString& articolo) {
    return db.query("SELECT r.id_packing, r.revisione_articolo, r.sn, r.id_ordine_cliente, r.riga_ordine_cliente"
                    " FROM packing_righe r JOIN packing p ON p.id_packing = r.id_packing"
                    " WHERE r.codice_articolo = :articolo AND p.id_ddt_uscita IS NULL"
                    " ORDER BY r.id_packing, r.sn",
                    {{"articolo", articolo}});
}

// Reads the components listed directly under the article's own bill, without going down into
// theirs. The outer select exists so that ok can use the computed columns: 3 per piece for 20
// pieces need 60, and a giacenza of 50 gives false. ok compares with giacenza only; disponibilita
// at the given date is returned beside it. A null giacenza leaves ok null.
RowSet LeggiMateriali(Connection& db, const QString& articolo, int revisione, int quantita, const QDate& data) {
    return db.query("SELECT m.*, m.giacenza >= m.quantita_necessaria AS ok FROM ("
                    " SELECT x.codice_articolo, x.revisione_articolo, a.descrizione_articolo,"
                    "   x.quantita * :quantita AS quantita_necessaria,"
                    "   acq_custom.get_giacenza_articolo(x.codice_articolo, x.revisione_articolo) AS giacenza,"
                    "   acq_custom.get_disponibilita_articolo_mod(x.codice_articolo, x.revisione_articolo,"
                    "     CAST(:data AS date)) AS disponibilita"
                    " FROM distinta_base d JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta"
                    " LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo"
                    " WHERE d.codice_articolo = :articolo AND d.revisione_articolo = :revisione) m"
                    " ORDER BY m.codice_articolo, m.revisione_articolo",
                    {{"articolo", articolo}, {"revisione", revisione}, {"quantita", quantita}, {"data", data}});
}

// numeroRiga is compared with the link's numero_riga, which the joins above match with the order
// line's rif_riga. Among several links the lowest id_ppp wins. The outer coalesce turns a missing
// link into an empty string, so the query returns a row in either case.
QString CommessaDellaRiga(Connection& db, int idOrdine, int numeroRiga) {
    return db.scalar<QString>("SELECT coalesce((SELECT codice_commessa FROM legami_pianificazione"
                              "   WHERE id_ordine_cliente = :ordine AND numero_riga = :riga"
                              "     AND codice_commessa IS NOT NULL ORDER BY id_ppp LIMIT 1), '')",
                              {{"ordine", idOrdine}, {"riga", numeroRiga}});
}

// An article without a standard time gives 0 instead of null.
Decimal TempoStimato(Connection& db, const QString& articolo, int revisione, const Decimal& quantita) {
    return db.scalar<Decimal>("SELECT coalesce(valorizza_tempo_standard(:articolo, :revisione), 0) * :quantita",
                              {{"articolo", articolo}, {"revisione", revisione},
                               {"quantita", QVariant::fromValue(quantita)}});
}

// Only dataAvvio comes from the caller. The flags are fixed here, so each planning through
// PianificaCommessa runs the simulation under the same rules.
simulazione::Opzioni OpzioniDettaglio(const QDate& dataPianificazione) {
    simulazione::Opzioni o;
    o.scriviLog = false;
    o.arrotondaUnitaSuperiore = false;
    o.leggiPrimoLivello = false;
    o.modificaDistinta = false;
    o.fermaSeDisponibile = false;
    o.dataAvvio = dataPianificazione;
    o.magazzinoDallaFasePadre = true;
    o.legamiPerRigaEdTesta = false;
    o.rifRigaPropria = true;
    o.lottoNonValidato = false;
    o.copiaAttributi = false;
    return o;
}

// Plans one order line: checks the request, clears the earlier simulated job orders, simulates,
// and confirms only a feasible result. Refusals come back as text in the result and only the last
// return sets the flag to true; a failed confirmation is thrown instead.
EsitoPianificazione PianificaCommessa(Connection& db, simulazione::Simulazione& s, const RichiestaPianificazione& r,
                                      const QDate& oggi) {
    if (!(r.quantita > Decimal(0))) return {QStringLiteral("Quantità da pianificare non corretta")};
    if (r.rigaPianificata) return {QStringLiteral("Ordine già pianificato")};
    // Today itself is accepted as the end date; only earlier days are refused.
    if (oggi > r.data) return {QStringLiteral("Data fine produzione precedente alla data attuale")};
    s.opzioni() = OpzioniDettaglio(r.data);
    s.AcquisisciSimulazione();
    {
        // A transaction of its own: the deletion is committed before the simulation starts, so a
        // later refusal or error does not bring the old simulated job orders back.
        UnitOfWork uow(db);
        s.EliminaCommesseSimulate();
        uow.commit();
    }
    const QString esito = s.Simula(r.articolo, r.revisione, r.quantita, r.data);
    // Tests the beginning of the text, so a result with FATTIBILE further on does not pass. The
    // simulation's own words go back to the caller and nothing is confirmed.
    if (!esito.startsWith("FATTIBILE")) return {esito};
    // Works on a copy: the confirmed row carries the requested quantity, while the caller's
    // request stays unchanged.
    simulazione::RigaSelezionata riga = r.riga;
    riga.quantitaPianificata = r.quantita;
    // Read before the try, so the error handler can build its message without a query of its own.
    const int anno = KvaDBUtils::GetAnnoEsercizio(db);
    try {
        UnitOfWork uow(db);
        s.ConfermaCommesse({riga}, r.articolo, r.revisione);
        uow.commit();
    } catch (const EKvaError& e) {
        // The UnitOfWork has already left its scope without a commit when this runs. The error
        // keeps its type but carries the message prepared for the user.
        throw EKvaError(simulazione::MessaggioErroreConferma(e, anno));
    }
    return {QStringLiteral("Commessa pianificata"), true};
}

// ---- planning hours chart -------------------------------------------------------

QList<TempiPeriodo> LeggiRiepilogoTempi(Connection& db, TipoPeriodo tipo, int numero, int anno) {
    // Number 0 reads the whole year. A period without open lines gives no entry, so the list can
    // be shorter than the year and an index in it is not the period number: orders in March and
    // May alone give two entries, with periodo 3 and 5.
    const auto [dal, al] = LimitiPeriodo(tipo, anno, numero);
    const Params p{{"dal", dal}, {"al", al}};
    const RowSet rs = tipo == TipoPeriodo::Mesi ? db.query(PDO_RIEPILOGO("month"), p)
                                                : db.query(PDO_RIEPILOGO("week"), p);
    QList<TempiPeriodo> tempi;
    for (int i = 0; i < rs.rowCount(); ++i) {
        TempiPeriodo t;
        t.periodo = rs.at(i, "periodo").asInteger();
        t.daPianificare = rs.at(i, "dapianificare").asDecimal();
        t.pianificato = rs.at(i, "pianificato").asDecimal();
        t.lblDaPianificare = KvaDate::FormattaTempo(t.daPianificare);
        t.lblPianificato = KvaDate::FormattaTempo(t.pianificato);
        tempi << t;
    }
    return tempi;
}

}  // namespace pianificazioneOrdini

#undef PDO_RIEPILOGO
#undef PDO_PIVOT
#undef PDO_PRIMI
#undef PDO_LEGAMI
