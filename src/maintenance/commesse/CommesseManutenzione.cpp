/*
 * Runs a maintenance job order on the database from launch to deletion, and supplies the queries
 * and save parts its window works with. Launch, load, close, reopen and delete open a cmUnita,
 * lock the order, and only then read and write, so their decisions rest on the locked state. A
 * launch turns the article's phases into chained tickets; a load brings components into WP01, a
 * close consumes what is left there, and a reopen deletes that consumption. A launch needs a
 * planned start on the order. Load and close share one movement header through an id that the
 * caller passes by reference.
 */
#include "maintenance/commesse/CommesseManutenzione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include "stock/Movimenti.h"
#include <memory>
#include <optional>

namespace commesseManutenzione {

// Tickets, materials and work are written by their own commands, each under
// its own guard; the window's save writes the header alone.
const TipoDocumento TipoCommessaManutenzione({
    .nome = QStringLiteral("Commessa di manutenzione"),
    .tabella = "commesse",
    .chiave = {"codice_commessa"},
    .vietaEliminazione = {{"EXISTS (SELECT 1 FROM movimenti_magazzino m"
                           " WHERE m.codice_commessa = d.codice_commessa AND m.fase > 0)",
                           ErroreMovimentiProduzione}},
});
// The commands are built from TipoCommessaManutenzione and must stay below it: objects at
// namespace scope in one source file are initialised in the order of their definitions.
const ComandoDocumento ComandoLanciaManutenzione(TipoCommessaManutenzione,
                                                 QStringLiteral("Lancio della commessa di manutenzione"));
const ComandoDocumento ComandoChiudiManutenzione(TipoCommessaManutenzione,
                                                 QStringLiteral("Chiusura della commessa di manutenzione"));
const ComandoDocumento ComandoRiapriManutenzione(TipoCommessaManutenzione,
                                                 QStringLiteral("Riapertura della commessa di manutenzione"));
const ComandoDocumento ComandoCaricaDistintaManutenzione(
    TipoCommessaManutenzione, QStringLiteral("Carico della distinta sulla commessa di manutenzione"));

namespace {

// The caller's unit of work when one is open, else one of its own.
class cmUnita {
public:
    // Whether to own a transaction is decided once, here. With one already open `propria_` stays
    // empty, so nested calls such as lancia and lanciaInElenco work in a single transaction.
    explicit cmUnita(Connection& db) {
        if (!db.inTransaction()) propria_.emplace(db);
    }
    // Does nothing when the transaction belongs to the caller, who must commit it. An owner that
    // leaves by exception or early return never reaches this call, so its unit ends uncommitted.
    void commit() {
        if (propria_) propria_->commit();
    }

private:
    std::optional<UnitOfWork> propria_;
};

qint64 cmSecondi(const Decimal& minuti) { return qint64(minuti.toDouble() * 60.0 + (minuti.toDouble() >= 0 ? 0.5 : -0.5)); }

}  // namespace

DefinizioneRegistro registroCommesse() {
    DefinizioneRegistro d;
    // DISTINCT undoes the join on the definitions, which yields a row per machine: an article
    // maintained on three machines would list its job order three times. A column that differs by
    // machine, added here, would bring the repeats back.
    d.campi = FrammentoSql("DISTINCT codice_commessa, codice_articolo, descrizione_articolo, descrizione_commessa,"
                           " revisione_articolo, chiusa");
    // The inner query also exposes columns the grid does not select, because the filters and the
    // conditions of tipologie() name them. The ticket count comes from a grouped subquery under a
    // LEFT JOIN, so an order without tickets has a null count and not 0.
    d.tabella = FrammentoSql(
        "(SELECT c.codice_commessa, c.codice_articolo, a.descrizione_articolo, c.descrizione_commessa,"
        "        c.revisione_articolo, c.chiusa, cl.id_tipo_classe_articolo, a.codice_classe_articolo,"
        "        m.manutenzione_straordinaria, b.numero_bolle"
        "   FROM commesse c"
        "   JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "   JOIN classi_articolo cl ON cl.codice_classe_articolo = a.codice_classe_articolo"
        "   JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = c.codice_articolo"
        "   LEFT JOIN (SELECT codice_commessa, count(*) AS numero_bolle FROM bolle_di_lavoro"
        "               GROUP BY codice_commessa) b ON b.codice_commessa = c.codice_commessa) AS registro_commesse");
    d.condizioneFissa = FrammentoSql("id_tipo_classe_articolo=1");
    // The sort column has to remain among `campi`: with SELECT DISTINCT, PostgreSQL accepts in
    // ORDER BY only expressions that are selected.
    d.ordinamento = FrammentoSql("codice_commessa DESC");
    d.colonne = {{"codice_commessa", "Commessa", true, true, 80},
                 {"revisione_articolo", "Rev", true, true, 26},
                 {"descrizione_articolo", "Descrizione Articolo", false, true, 150}};
    d.filtri = {DefinizioneRegistro::filtro("Codice o Descrizione Commessa", "codice_commessa,descrizione_commessa"),
                DefinizioneRegistro::filtro("Codice Articolo", "codice_articolo"),
                DefinizioneRegistro::filtro("Descrizione Articolo", "descrizione_articolo"),
                DefinizioneRegistro::filtroLookup("Classe Articolo", "codice_classe_articolo",
                                                  "codice_classe_articolo,nome_classe_articolo", "classi_articolo")};
    return d;
}

// The conditions run against the columns of registro_commesse. Launched and still to launch are
// told apart by `numero_bolle`, above 0 or null, and both leave out closed orders. The list is
// built on the first call and shared afterwards.
const QList<Tipologia>& tipologie() {
    static const QList<Tipologia> t = {
        {QStringLiteral("Tutte"), FrammentoSql("id_tipo_classe_articolo=1")},
        {QStringLiteral("Commesse Chiuse"), FrammentoSql("chiusa AND id_tipo_classe_articolo=1")},
        {QStringLiteral("Commesse Lanciate"),
         FrammentoSql("id_tipo_classe_articolo=1 AND not chiusa AND numero_bolle > 0")},
        {QStringLiteral("Commesse da Lanciare"),
         FrammentoSql("id_tipo_classe_articolo=1 AND not chiusa AND numero_bolle IS NULL")},
        {QStringLiteral("Commesse Straordinarie"),
         FrammentoSql("id_tipo_classe_articolo=1 AND manutenzione_straordinaria")}};
    return t;
}

// The LATERAL subquery takes one definition, that of the lowest machine code, so an order stays
// one row however many machines its article has. The joins are LEFT, so an order whose article has
// no definition is still read, as 'Ordinaria'. `%1` receives the version column that the save and
// the commands later compare.
RowSet leggiTestata(Connection& db, const QString& codiceCommessa) {
    return db.query(
        SqlDinamico(QStringLiteral(
            "SELECT c.*, a.codice_classe_articolo, cl.nome_classe_articolo, a.descrizione_articolo, a.note,"
            "       m.id_operatore AS responsabile,"
            "       concat(o.cognome_operatore, ' ', o.nome_operatore) AS nome_e_cognome,"
            "       COALESCE(m.manutenzione_straordinaria, false) AS manutenzione_straordinaria,"
            "       CASE WHEN m.manutenzione_straordinaria THEN 'Straordinaria' ELSE 'Ordinaria' END AS categoria,"
            "       EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)"
            "           AS commessa_lanciata, %1"
            "  FROM commesse c"
            "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
            "  LEFT JOIN classi_articolo cl ON cl.codice_classe_articolo = a.codice_classe_articolo"
            "  LEFT JOIN LATERAL (SELECT x.id_operatore, x.manutenzione_straordinaria"
            "                       FROM manutenzioni_x_risorse_tecnologiche x"
            "                      WHERE x.codice_articolo = c.codice_articolo"
            "                      ORDER BY x.codice_risorsa_tecnologica LIMIT 1) m ON true"
            "  LEFT JOIN operatori o ON o.id_operatore = m.id_operatore"
            " WHERE c.codice_commessa = :c").arg(TipoCommessaManutenzione.colonnaVersione("c"))),
        {{"c", codiceCommessa}});
}

// Leaves `versione` unset, and parteGuardia relies on that to tell a new order from a stored one.
// The code is a placeholder until the save draws the real one.
void nuovaTestata(RowSet& testata) {
    const int r = testata.appendRow();
    testata.setValue(r, "codice_commessa", QStringLiteral("999999999"));
    testata.setValue(r, "chiusa", false);
    testata.setValue(r, "quantita_totale", 1);
}

// The update finds the row by the code it was read with. It leaves `quantita_totale` alone, which
// only the insert sets (1 when null), and does not touch `commessa_confermata`, so saving the
// header keeps the confirmation a launch has set.
UpdateSql sqlTestata() {
    return {"INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, descrizione_commessa,"
            " data_avvio_previsto, data_chiusura_prevista, data_avvio, data_chiusura, chiusa, note_commessa,"
            " preavviso_notificato, id_operatore, quantita_totale)"
            " VALUES (:codice_commessa, :codice_articolo, :revisione_articolo, :descrizione_commessa,"
            " :data_avvio_previsto, :data_chiusura_prevista, :data_avvio, :data_chiusura, COALESCE(:chiusa, false),"
            " :note_commessa, COALESCE(:preavviso_notificato, false), :id_operatore, COALESCE(:quantita_totale, 1))",
            "UPDATE commesse SET codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
            " descrizione_commessa = :descrizione_commessa, data_avvio_previsto = :data_avvio_previsto,"
            " data_chiusura_prevista = :data_chiusura_prevista, data_avvio = :data_avvio,"
            " data_chiusura = :data_chiusura, chiusa = COALESCE(:chiusa, false), note_commessa = :note_commessa,"
            " preavviso_notificato = COALESCE(:preavviso_notificato, false), id_operatore = :id_operatore"
            " WHERE codice_commessa = :OLD_codice_commessa",
            "DELETE FROM commesse WHERE codice_commessa = :OLD_codice_commessa"};
}

namespace {

// The part keeps the pointer and reads the row when the save runs, so `testata` must outlive the
// save object.
gestione::ParteSalvataggio parteGuardia(RowSet* testata) {
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("guardia");
    p.scrivi = [testata](UnitOfWork& uow, gestione::ChiaviRecord&) {
        // A null version means the order was never stored: there is no row to lock or compare.
        if (testata->isEmpty() || testata->at(0, "versione").isNull()) return;
        TipoCommessaManutenzione.bloccaPerSalvare(uow.db(), testata->value(0, "codice_commessa"),
                                                  testata->value(0, "versione"));
    };
    return p;
}

// The version is read inside the transaction but reaches the row only on confirmation. `letta` is
// shared because the two lambdas run at different moments and must see the same value; after a
// failed save the row keeps the version it was read with.
gestione::ParteSalvataggio parteVersione(RowSet* testata) {
    auto letta = std::make_shared<QVariant>();
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("versione");
    // The code comes from the save's keys and not from the row, since a new order is numbered
    // during the save.
    p.scrivi = [letta](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        *letta = TipoCommessaManutenzione.leggiVersione(uow.db(), chiavi.value(QStringLiteral("codice_commessa")));
    };
    p.conferma = [testata, letta] {
        if (testata->isEmpty()) return;
        testata->setValue(0, "versione", *letta);
        // Must follow the assignment above, so that storing the new version does not itself count
        // as a pending edit of the row.
        testata->commitUpdates();
    };
    return p;
}

}  // namespace

// The order of the parts matters. The guard has to compare the version before the header is
// written, and the version has to be read after it, or the window would keep a value its own
// update has made stale and its next save would be refused.
void preparaSalvataggio(gestione::SalvataggioGestione& salvataggio, RowSet* testata) {
    salvataggio.aggiungi(parteGuardia(testata));
    salvataggio.aggiungi(gestione::parteRowSet("testata", testata, sqlTestata()));
    salvataggio.aggiungi(parteVersione(testata));
    salvataggio.impostaChiave(
        "codice_commessa", [testata] { return testata->isEmpty() ? QVariant() : testata->value(0, "codice_commessa"); },
        [](UnitOfWork& uow) { return nuovoCodice(uow); });
}

// Runs on the connection of the save, so the number is drawn within the same unit of work that
// inserts the order.
QVariant nuovoCodice(UnitOfWork& uow) {
    return uow.db().scalar<QString>(
        "SELECT CAST(get_next_id('id_commessa', CAST(extract(year FROM now()) AS int4)) AS text)");
}

// Checks the article first and stops at the first problem. The responsible is optional, but once
// given it must be an operator with an email; an id not found among the operators gets the same
// message as a missing address.
QString controllaDati(Connection& db, const RowSet& testata) {
    if (testata.isEmpty() || testata.at(0, "codice_articolo").asString().trimmed().isEmpty())
        return QStringLiteral("Indicare il Codice Articolo");
    const QVariant responsabile = testata.value(0, "responsabile");
    if (!Campo(responsabile).asString().trimmed().isEmpty()) {
        const RowSet r = db.query("SELECT email FROM operatori WHERE id_operatore = :id",
                                  {{"id", Campo(responsabile).asInteger()}});
        if (r.isEmpty() || r.at(0, "email").asString().trimmed().isEmpty())
            return QStringLiteral("Il Responsabile Scelto non ha un indirizzo email");
    }
    return {};
}

// Changes only the row in memory; the dates reach the table with the next save of the header.
void calcolaDateEffettive(Connection& db, RowSet& testata) {
    if (testata.isEmpty()) return;
    const RowSet r = db.query("SELECT min(l.data_ora_inizio) AS inizio, max(l.data_ora_fine) AS fine"
                              "  FROM lavorazioni l JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
                              " WHERE b.codice_commessa = :c",
                              {{"c", testata.value(0, "codice_commessa")}});
    // An aggregate without GROUP BY returns one row even when nothing matches, so row 0 exists and
    // a null start stands for no records. With a start but no finished work the end is null, and
    // `data_chiusura` is cleared.
    if (r.value(0, "inizio").isNull()) return;
    testata.setValue(0, "data_avvio", r.value(0, "inizio"));
    testata.setValue(0, "data_chiusura", r.value(0, "fine"));
}

// Updates the definitions of the article on all its machines, so leggiTestata finds the same
// responsible whichever one it picks. A blank value is stored as null.
void aggiornaResponsabile(Connection& db, const QString& articolo, const QVariant& responsabile) {
    db.exec("UPDATE manutenzioni_x_risorse_tecnologiche SET id_operatore = :id WHERE codice_articolo = :a",
            {{"id", Campo(responsabile).asString().trimmed().isEmpty() ? QVariant() : QVariant(Campo(responsabile).asInteger())},
             {"a", articolo}});
}

// The joins repeat an article for each pairing of BOM revision and machine: two revisions and
// three machines make six rows, which DISTINCT reduces to one.
RowSet articoliManutenzione(Connection& db) {
    return db.query("SELECT DISTINCT a.codice_articolo, a.descrizione_articolo"
                    "  FROM articoli a"
                    "  JOIN distinta_base d ON d.codice_articolo = a.codice_articolo"
                    "  JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = a.codice_articolo"
                    "  JOIN classi_articolo cl ON cl.codice_classe_articolo = a.codice_classe_articolo"
                    " WHERE cl.id_tipo_classe_articolo = 1"
                    " ORDER BY a.codice_articolo");
}

QList<int> revisioni(Connection& db, const QString& articolo) {
    const RowSet r = db.query("SELECT revisione_articolo FROM distinta_base WHERE codice_articolo = :a"
                              " ORDER BY revisione_articolo DESC",
                              {{"a", articolo}});
    QList<int> l;
    for (int i = 0; i < r.rowCount(); ++i) l << r.at(i, "revisione_articolo").asInteger();
    return l;
}

RowSet risorse(Connection& db, const QString& articolo) {
    return db.query("SELECT m.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica"
                    "  FROM manutenzioni_x_risorse_tecnologiche m"
                    "  JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
                    " WHERE m.codice_articolo = :a ORDER BY m.codice_risorsa_tecnologica",
                    {{"a", articolo}});
}

// The two states need different sums. While open, movements of +10 and -3 show 7. Closing adds an
// 805 of -7, which brings the balance to 0, and HAVING would drop the line; so a closed order sums
// its 805 rows alone and turns the sign, showing 7 again.
RowSet materialiInLavorazione(Connection& db, const QString& codiceCommessa, bool chiusa) {
    return db.query("SELECT m.codice_articolo, a.descrizione_articolo, m.revisione_articolo, m.codice_magazzino,"
                    "       a.codice_unita_misura,"
                    "       CASE WHEN :chiusa THEN -sum(m.quantita_movimento) ELSE sum(m.quantita_movimento) END"
                    "           AS quantita_movimento"
                    "  FROM movimenti_magazzino m JOIN articoli a ON a.codice_articolo = m.codice_articolo"
                    " WHERE m.codice_commessa = :c AND m.codice_magazzino = :magazzino"
                    "   AND (NOT :chiusa OR m.codice_causale = :consumo)"
                    " GROUP BY m.codice_articolo, a.descrizione_articolo, m.revisione_articolo, m.codice_magazzino,"
                    "          a.codice_unita_misura"
                    " HAVING sum(m.quantita_movimento) <> 0"
                    " ORDER BY m.codice_articolo, m.revisione_articolo",
                    {{"c", codiceCommessa}, {"magazzino", MagazzinoLavorazione}, {"chiusa", chiusa},
                     {"consumo", CausaleConsumo}});
}

// Carries the end of one phase over as the start of the next, without gaps or working hours. From
// 08:00, phases of 30 and 45 minutes give 08:00-08:30 and 08:30-09:15. Ticket codes stay empty
// here and are drawn by lanciaInElenco; no phases give an empty list.
QList<BollaPianificata> concatenaFasi(const QList<Fase>& fasi, const QDateTime& inizio) {
    QList<BollaPianificata> bolle;
    QDateTime fine = inizio;
    for (const Fase& f : fasi) {
        BollaPianificata b;
        b.fase = f.fase;
        b.attivita = f.attivita;
        b.minuti = f.minuti;
        b.inizio = fine;
        fine = fine.addSecs(cmSecondi(f.minuti));
        b.fine = fine;
        bolle << b;
    }
    return bolle;
}

// The activity's `quantita` is its duration in minutes. The order by phase is what concatenaFasi
// chains on, so it decides the dates of the tickets. An unknown revision gives an empty list.
QList<Fase> fasiDistinta(Connection& db, const QString& articolo, int revisione) {
    const RowSet r = db.query("SELECT a.fase, a.codice_attivita, a.quantita"
                              "  FROM attivita_x_distinta_base a"
                              "  JOIN distinta_base d ON d.id_distinta = a.id_distinta"
                              " WHERE d.codice_articolo = :articolo AND d.revisione_articolo = :revisione"
                              " ORDER BY a.fase",
                              {{"articolo", articolo}, {"revisione", revisione}});
    QList<Fase> fasi;
    for (int i = 0; i < r.rowCount(); ++i)
        fasi << Fase{r.at(i, "fase").asInteger(), r.at(i, "codice_attivita").asString(), r.at(i, "quantita").asDecimal()};
    return fasi;
}

// Compares the version the window read, then leaves the work to lanciaInElenco with the default
// options, those of a single order. The inner call joins this transaction and its commit has no
// effect, so the tickets are committed here.
QList<BollaPianificata> lancia(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta) {
    cmUnita unita(db);
    ComandoLanciaManutenzione.blocca(db, QVariant(codiceCommessa), versioneLetta);
    QList<BollaPianificata> bolle = lanciaInElenco(db, codiceCommessa, {});
    unita.commit();
    return bolle;
}

// The order is read after the lock, so article, revision and planned start are those in force when
// the tickets are written. The checks come before the first write.
QList<BollaPianificata> lanciaInElenco(Connection& db, const QString& codiceCommessa, const OpzioniLancio& opzioni) {
    cmUnita unita(db);
    ComandoLanciaManutenzione.bloccaSenzaCopia(db, QVariant(codiceCommessa));
    const RowSet c = db.query("SELECT codice_articolo, revisione_articolo, data_avvio_previsto FROM commesse"
                              " WHERE codice_commessa = :c",
                              {{"c", codiceCommessa}});
    const QDateTime inizio = c.at(0, "data_avvio_previsto").asDateTime();
    if (!inizio.isValid()) throw EKvaValidation(ErroreDataAvvio);
    const QString articolo = c.at(0, "codice_articolo").asString();
    const int revisione = c.at(0, "revisione_articolo").asInteger();
    QList<BollaPianificata> bolle = concatenaFasi(fasiDistinta(db, articolo, revisione), inizio);
    // Without phases a single launch is refused, while a bulk launch goes on: it writes no tickets
    // but still copies the task list.
    if (bolle.isEmpty() && opzioni.singolaCommessa) throw EKvaValidation(ErroreNessunaFase);
    for (BollaPianificata& b : bolle) {
        b.codiceBolla = Campo(db.scalarValue("SELECT get_next_id('id_bolla_lavoro',"
                                             " CAST(extract(year FROM current_timestamp) AS int4))"))
                            .asString();
        // The ticket's quantity is the phase's minutes. Only the days are stored, though the chain
        // is computed on full times: a 30 minute phase from 23:50 starts on one day and ends on
        // the next.
        db.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, quantita, codice_attivita,"
                " data_inizio_prevista, data_fine_prevista)"
                " VALUES (:bolla, :commessa, :fase, :quantita, :attivita, :inizio, :fine)",
                {{"bolla", b.codiceBolla},
                 {"commessa", codiceCommessa},
                 {"fase", b.fase},
                 {"quantita", QVariant::fromValue(b.minuti)},
                 {"attivita", b.attivita.isEmpty() ? QVariant() : QVariant(b.attivita)},
                 {"inizio", b.inizio.date()},
                 {"fine", b.fine.date()}});
    }
    if (opzioni.singolaCommessa)
        db.exec("UPDATE commesse SET data_avvio = data_avvio_previsto, commessa_confermata = true"
                " WHERE codice_commessa = :c",
                {{"c", codiceCommessa}});
    // Without tickets the planned close falls on the planned start, since there is no last ticket
    // to take it from.
    if (opzioni.chiusuraDaUltimaBolla)
        db.exec("UPDATE commesse SET data_chiusura_prevista = :fine WHERE codice_commessa = :c",
                {{"fine", bolle.isEmpty() ? inizio : bolle.last().fine}, {"c", codiceCommessa}});
    // Inside the same unit of work, so a failure here also leaves the tickets uncommitted.
    KvaDBUtils::CreaDistintaCommessaDaArticolo(db, codiceCommessa, articolo, revisione);
    unita.commit();
    return bolle;
}

// Balances are kept apart by cost and lot, so that the consumption carries the values of what it
// consumes: 5 pieces at 2.00 and 3 at 2.50 stay two lines. A null cost counts as 0 and a lot of 0
// as null, so rows that differ only in that fall together. ONLY keeps out rows of tables that
// inherit from this one.
QList<Rimanenza> rimanenze(Connection& db, const QString& codiceCommessa) {
    const RowSet r = db.query(
        "SELECT codice_articolo, revisione_articolo, COALESCE(costo_ultimo_mp, 0) AS costo,"
        "       NULLIF(COALESCE(id_lotto_materiale, 0), 0) AS lotto, sum(quantita_movimento) AS quantita"
        "  FROM ONLY movimenti_magazzino"
        " WHERE codice_commessa = :c AND codice_magazzino = :magazzino"
        " GROUP BY 1, 2, 3, 4"
        " HAVING sum(quantita_movimento) <> 0"
        " ORDER BY 1, 2, 3, 4",
        {{"c", codiceCommessa}, {"magazzino", MagazzinoLavorazione}});
    QList<Rimanenza> esito;
    for (int i = 0; i < r.rowCount(); ++i)
        esito << Rimanenza{r.at(i, "codice_articolo").asString(), r.value(i, "revisione_articolo"),
                           r.at(i, "costo").asDecimal(), r.value(i, "lotto"), r.at(i, "quantita").asDecimal()};
    return esito;
}

// Each balance gets an opposite movement, which brings it to zero: 5 left are written as -5, and a
// balance of -2 as +2. Reading the balances after the lock ties them to the version just compared.
void chiudi(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta, int& idMovimentoInterno) {
    cmUnita unita(db);
    ComandoChiudiManutenzione.blocca(db, QVariant(codiceCommessa), versioneLetta);
    const QList<Rimanenza> righe = rimanenze(db, codiceCommessa);
    int testata = idMovimentoInterno;
    // A header is created only when there is something to consume; with nothing left the order is
    // closed and the caller's id stays as it was.
    if (!righe.isEmpty() && testata == 0) testata = movimenti::nuovaTestata(db);
    for (const Rimanenza& r : righe)
        db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                " codice_commessa, codice_causale, quantita_movimento, id_movimento_interno, data_e_ora,"
                " costo_ultimo_mp, id_lotto_materiale)"
                " VALUES (:articolo, :revisione, :magazzino, :commessa, :causale, :quantita, :testata, now(),"
                " :costo, :lotto)",
                {{"articolo", r.articolo},
                 {"revisione", r.revisione},
                 {"magazzino", MagazzinoLavorazione},
                 {"commessa", codiceCommessa},
                 {"causale", CausaleConsumo},
                 {"quantita", QVariant::fromValue(-r.quantita)},
                 {"testata", testata},
                 {"costo", QVariant::fromValue(r.costo)},
                 {"lotto", r.lotto}});
    db.exec("UPDATE commesse SET chiusa = true WHERE codice_commessa = :c", {{"c", codiceCommessa}});
    unita.commit();
    // Handed back last, so an exception leaves the caller's id unchanged and a retry does not
    // refer to a header that was never committed. When the unit is the caller's, the id is
    // returned before that unit commits.
    idMovimentoInterno = testata;
}

void ricalcolaScheduling(Connection& db, const QString& codiceCommessa) {
    db.exec("SELECT manutenzioni_ricalcola_scheduling_da_commessa(:c)", {{"c", codiceCommessa}});
}

// Undoes a close by deleting its movements, not by posting opposite ones, so the balances in WP01
// return to what they were and a later close can consume them again.
void riapri(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta) {
    cmUnita unita(db);
    ComandoRiapriManutenzione.blocca(db, QVariant(codiceCommessa), versioneLetta);
    db.exec("UPDATE commesse SET chiusa = false WHERE codice_commessa = :c", {{"c", codiceCommessa}});
    // Matches on the reason code alone, whatever the warehouse or the movement header.
    db.exec("DELETE FROM movimenti_magazzino WHERE codice_commessa = :c AND codice_causale = :causale",
            {{"c", codiceCommessa}, {"causale", CausaleConsumo}});
    unita.commit();
}

// Same condition as the delete ban in TipoCommessaManutenzione; the two have to change together.
bool haMovimentiProduzione(Connection& db, const QString& codiceCommessa) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM movimenti_magazzino WHERE codice_commessa = :c AND fase > 0)",
                           {{"c", codiceCommessa}});
}

// The stored revision -1 is returned as null, but the cost join uses the stored value, so a cost
// kept under -1 is still found. A component without a cost row comes with a null cost, and one
// without a class counts as not managed by serial.
RowSet materialiDistinta(Connection& db, const QString& codiceCommessa) {
    return db.query("SELECT x.codice_articolo, NULLIF(x.revisione_articolo, -1) AS revisione_articolo,"
                    "       a.descrizione_articolo, x.quantita, x.fase, a.magazzino_destinazione,"
                    "       COALESCE(a.tracciabile, false) AS tracciabile, k.costo_standard_mp"
                    "  FROM articoli_x_commessa x"
                    "  JOIN articoli a ON a.codice_articolo = x.codice_articolo"
                    "  LEFT JOIN classi_articolo cl ON cl.codice_classe_articolo = a.codice_classe_articolo"
                    "  LEFT JOIN costi_x_articolo k ON k.codice_articolo = x.codice_articolo"
                    "   AND k.revisione_articolo = x.revisione_articolo"
                    " WHERE x.codice_commessa = :c AND NOT COALESCE(cl.genera_sn, false)"
                    " ORDER BY x.fase, x.codice_articolo",
                    {{"c", codiceCommessa}});
}

bool caricaDistinta(Connection& db, const QString& codiceCommessa, const QVariant& versioneLetta,
                    int& idMovimentoInterno) {
    cmUnita unita(db);
    ComandoCaricaDistintaManutenzione.blocca(db, QVariant(codiceCommessa), versioneLetta);
    // Read under the lock: the components as they are once another station's change is in.
    const RowSet righe = materialiDistinta(db, codiceCommessa);
    // Nothing has been written so far, so there is nothing to commit and the caller's header id
    // stays untouched.
    if (righe.isEmpty()) return false;
    // Goes through the whole list before the first write, so one traced component refuses the load
    // with no header created and no component moved.
    for (int i = 0; i < righe.rowCount(); ++i)
        if (righe.at(i, "tracciabile").asBoolean()) throw EKvaValidation(ErroreDistintaTracciabile);
    const int testata = idMovimentoInterno != 0 ? idMovimentoInterno : movimenti::nuovaTestata(db);
    for (int i = 0; i < righe.rowCount(); ++i) {
        const Decimal quantita = righe.at(i, "quantita").asDecimal();
        // Two movements per component: a quantity of 3 leaves its own warehouse as -3 and enters
        // WP01 as +3, so the total stock does not change. The explicit QVariant gives both pairs
        // the same type, which the braced list needs to compile.
        for (const auto& [magazzino, segno] : {std::pair{righe.value(i, "magazzino_destinazione"), -1},
                                              std::pair{QVariant(MagazzinoLavorazione), 1}})
            db.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                    " codice_commessa, codice_causale, quantita_movimento, id_movimento_interno, data_e_ora,"
                    " costo_ultimo_mp)"
                    " VALUES (:articolo, :revisione, :magazzino, :commessa, :causale, :quantita, :testata, now(),"
                    " :costo)",
                    {{"articolo", righe.value(i, "codice_articolo")},
                     {"revisione", righe.value(i, "revisione_articolo")},
                     {"magazzino", magazzino},
                     {"commessa", codiceCommessa},
                     {"causale", CausalePrelievo},
                     {"quantita", QVariant::fromValue(segno < 0 ? -quantita : quantita)},
                     {"testata", testata},
                     {"costo", righe.value(i, "costo_standard_mp")}});
    }
    unita.commit();
    // Set after the commit call for the same reason as in chiudi: a failed load must not leave the
    // caller with the id of an uncommitted header.
    idMovimentoInterno = testata;
    return true;
}

// The count covers the descriptions alone, not the separators, and is not reset at a new line.
// With lengths 70, 40 and 10 the sums are 70, 110 and 120, so the third starts a new line, as
// would any after it.
QString testoRisorse(const QStringList& descrizioni) {
    QString testo;
    int lunghezza = 0;
    for (const QString& d : descrizioni) {
        lunghezza += int(d.size());
        if (lunghezza >= 120) testo += QStringLiteral("\r");
        testo += QStringLiteral(" - ") + d;
    }
    return testo;
}

// The blank itself is kept: "Cambio olio" gives " olio". A text without blanks is returned whole,
// and one ending in a blank gives just that blank.
QString istruzione(const QString& descrizione) {
    const qsizetype blank = descrizione.lastIndexOf(' ');
    return blank < 0 ? descrizione : descrizione.mid(blank);
}

// The ban on production movements is part of TipoCommessaManutenzione, so the locking call applies
// it. That call must come before elimina_commessa, which is given only the code and no version.
void elimina(Connection& db, const QString& codiceCommessa, const QVariant& versione) {
    cmUnita unita(db);
    TipoCommessaManutenzione.bloccaPerEliminare(db, QVariant(codiceCommessa), versione);
    db.exec("SELECT elimina_commessa(:c)", {{"c", codiceCommessa}});
    unita.commit();
}

}  // namespace commesseManutenzione
