/*
 * Simulates the production of an article as job orders coded "F" plus a number, then makes them
 * real for the selected customer order lines. The simulation creates a job order, plans
 * provisional tickets and descends into its components, committing as it goes, so its rows stand
 * beside the real ones. An advisory lock, remembered in detiene_, keeps those rows to one station.
 * Confirmation is one unit of work: it locks and splits the lines, then either calls a database
 * function per line or writes tickets, renames job orders and links them. Levels come from
 * livelli_, filled by the simulation, so both steps need the same object.
 */
#include "planning/simulazione.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "db/Valori.h"
#include "production/commesse/Staccati.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include "stock/Movimenti.h"
#include <QLocale>
#include <QSet>
#include <QThread>
#include <QVariantList>
#include <algorithm>

namespace simulazione {

namespace {

// These texts are signals as well as wording: they travel in EsitoCreazione::esito, and
// VerificaCopertura compares with this one to end its loop, so both sides must keep using the
// constant.
const QString simEsitoDisponibili = QStringLiteral("SEMILAVORATI DISPONIBILI");
const QString simEsitoErrore = QStringLiteral("ERRORE Pianificazione");

QVariant simDecimale(const Decimal& d) { return QVariant::fromValue(d); }

QString simNumero(const Decimal& d) {
    // General number format: no trailing zeros.
    QString t = d.toString();
    // The zeros are stripped just behind a decimal point, or 100 would shrink to 1. With one,
    // "12.500" becomes "12.5", and "3.00" becomes "3." and then loses the point too.
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
    }
    return t;
}

// A negative revision is left out in both modes; ancheZero decides about revision 0. Article X1 at
// revision 0 with " - Rev. " gives "Cod. Articolo X1 - Rev. 0" when it is true and "Cod. Articolo
// X1" when it is false.
QString simEtichetta(const QString& articolo, int revisione, const QString& separatore, bool ancheZero) {
    QString e = "Cod. Articolo " + articolo;
    if (ancheZero ? revisione >= 0 : revisione > 0) e += separatore + QString::number(revisione);
    return e;
}

QString simRiga(const RigaSelezionata& r) {
    return "La riga " + QString::number(r.numeroRiga) + " dell'ordine " + r.riferimento;
}

// The same line twice would be linked and split twice.
void simRifiutaRigheDoppie(const QList<RigaSelezionata>& righe) {
    QSet<QPair<int, int>> viste;
    for (const RigaSelezionata& r : righe) {
        // The order number is compared as an integer, the way the queries use it, so references
        // "12" and "012" with the same line number count as the same line.
        const QPair<int, int> chiave{r.riferimento.toInt(), r.numeroRiga};
        if (viste.contains(chiave)) throw EKvaValidation(simRiga(r) + " è selezionata più volte");
        viste.insert(chiave);
    }
}

// The orders' headers, in ascending order so that two confirmations never
// wait on each other crosswise.
void simBloccaOrdini(Connection& db, const QList<RigaSelezionata>& righe) {
    QList<int> ordini;
    for (const RigaSelezionata& r : righe) ordini << r.riferimento.toInt();
    // std::unique drops only neighbouring duplicates, so the sort serves it as well as the lock
    // order: orders 7, 3, 7 become 3, 7 and each header is locked once.
    std::sort(ordini.begin(), ordini.end());
    ordini.erase(std::unique(ordini.begin(), ordini.end()), ordini.end());
    for (int ordine : ordini)
        GuardiaDocumento::blocca(db, "SELECT id_ordine_cliente FROM ordini_clienti WHERE id_ordine_cliente = :id"
                                     " FOR UPDATE",
                                 {{"id", ordine}});
}

// Locks what a confirmation writes of the customer orders before anything is
// read for it: the headers, then the selected lines, read again. A line gone
// or changed since the window read it, one already planned (a level-0 link
// carries it) or one selected twice is refused, so a line gets one level-0
// job order and is split at most once, and the order's quantity never grows.
void simBloccaRigheSelezionate(Connection& db, const QList<RigaSelezionata>& righe) {
    // Duplicates go first because the row count below is compared with the size of the selection,
    // which works when each selected line stands for one row.
    simRifiutaRigheDoppie(righe);
    simBloccaOrdini(db, righe);
    // Two parallel arrays, paired by position in unnest: the element at index i of each describes
    // the same selected line.
    QVariantList ordini, numeri;
    for (const RigaSelezionata& r : righe) {
        ordini << r.riferimento.toInt();
        numeri << r.numeroRiga;
    }
    // The rows come back sorted by order and line, not in the order of the selection, so WITH
    // ORDINALITY carries each line's position along. It counts from 1: n = 3 is righe.at(2).
    const RowSet stato = db.query(
        "SELECT CAST(s.n AS integer) AS n, r.quantita,"
        "   EXISTS (SELECT 1 FROM legami_pianificazione l WHERE l.id_ordine_cliente = r.id_ordine_cliente"
        "     AND l.numero_riga = r.numero_riga AND l.livello_legame = 0) AS pianificata"
        " FROM unnest(CAST(:ordini AS integer[]), CAST(:righe AS integer[])) WITH ORDINALITY AS s(ordine, riga, n)"
        " JOIN ordini_clienti_righe r ON r.id_ordine_cliente = s.ordine AND r.numero_riga = s.riga"
        " ORDER BY r.id_ordine_cliente, r.numero_riga FOR UPDATE OF r",
        {{"ordini", ordini}, {"righe", numeri}});
    // The inner join drops a selected line that no longer exists, so a shorter result means that
    // the window's data is stale.
    if (stato.rowCount() != righe.size()) throw ERecordModificato(0);
    for (int i = 0; i < stato.rowCount(); ++i) {
        const RigaSelezionata& r = righe.at(stato.at(i, "n").asInteger() - 1);
        if (stato.at(i, "pianificata").asBoolean()) throw EKvaValidation(simRiga(r) + " è già stata pianificata");
        // DividiRigheParziali later computes the remainder from the quantity the window read. Had
        // the line been changed since, that remainder would be wrong, so a difference stops the
        // confirmation here.
        if (!valori::uguali(stato.value(i, "quantita"), simDecimale(r.quantita))) throw ERecordModificato(0);
    }
}

// After a deadlock, how long the confirmation leaves the other station to
// take what it waited for.
constexpr unsigned long PausaDopoLoStallo = 300;  // ms

}  // namespace

// ---- Selected lines and header -------------------------------------------------

Testata AggiornaTestata(const QList<RigaSelezionata>& righe) {
    // Article and revision come from the first line alone, which is enough as long as lines enter
    // the selection through VerificaRigaAggiungibile. The date ends up as the latest of the lines.
    Testata t;
    if (righe.isEmpty()) {
        // With no line there is no article to take over; the quantity is set to zero explicitly
        // and the other fields keep their defaults.
        t.quantita = 0;
        return t;
    }
    t.codiceArticolo = righe.first().codiceArticolo;
    t.revisioneArticolo = righe.first().revisioneArticolo;
    t.data = righe.first().data;
    Decimal somma = 0;
    for (const RigaSelezionata& r : righe) {
        // Each line is rounded before it is added, with halves going to the even neighbour: 2.5
        // and 2.5 give 2 + 2 = 4, not 5, while 3.5 and 2.5 give 4 + 2 = 6.
        somma += r.quantitaPianificata.roundHalfEven(0);
        if (r.data > t.data) t.data = r.data;
    }
    t.quantita = somma;
    return t;
}

void VerificaRigaAggiungibile(const QList<RigaSelezionata>& righe, const QString& articolo, int revisione) {
    // An empty selection takes any article. After that a comparison with the first line is enough,
    // because each line added this way already matched it.
    if (righe.isEmpty()) return;
    if (righe.first().codiceArticolo != articolo || righe.first().revisioneArticolo != revisione)
        throw EKvaValidation("Non possono essere pianificati articoli diversi");
}

Decimal ArrotondaQuantita(const Decimal& x, bool arrotonda) {
    if (!arrotonda) return x;
    // Rounds up on the first two decimals and ignores the rest: 5.01 becomes 6, but 5.009 is cut
    // to 5.00, is not above 5 and stays 5. Tiny remainders of a calculation thus do not add a
    // whole piece.
    const Decimal intero = x.truncate(0);
    return x.truncate(2) > intero ? intero + 1 : intero;
}

RowSet CommesseDaAgganciare(Connection& db, const QString& articolo, int revisione) {
    return db.query("SELECT c.codice_commessa, c.codice_articolo, a.descrizione_articolo, c.revisione_articolo,"
                    "   c.quantita_totale, c.quantita_prodotta, a.codice_unita_misura, c.data_avvio,"
                    "   c.data_avvio_previsto, c.data_chiusura_prevista"
                    " FROM commesse c JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                    " WHERE c.codice_articolo = :articolo AND c.revisione_articolo = :revisione AND NOT c.chiusa"
                    " ORDER BY c.codice_commessa",
                    {{"articolo", articolo}, {"revisione", revisione}});
}

bool LeggiConfigurazionePianificazione(Connection& db, const QString& chiave) {
    // Reads a switch kept as text: "true" in any case, or a number other than zero, is on; "0",
    // other words and a missing key are off. The pattern is tested before the cast, so a value
    // that is not a number gives false instead of a conversion error.
    return db.scalar<bool>(
        "SELECT coalesce((SELECT CASE WHEN lower(btrim(value)) = 'true' THEN true"
        "   WHEN btrim(value) ~ '^[+-]?[0-9]+([.][0-9]*)?$' THEN CAST(btrim(value) AS numeric) <> 0"
        "   ELSE false END"
        "  FROM sys_config_kanvatra WHERE categoria = 'PIANIFICAZIONE' AND key = :chiave LIMIT 1), false)",
        {{"chiave", chiave}});
}

// ---- Date propagations of the grid's edits -----------------------------------

void PropagaDataAvvio(QList<CommessaInGriglia>& commesse, const QString& codice, const QDate& a) {
    // Codes before the edited one in text order are pulled forward to the date if they start
    // earlier; the edited one and those after it are pulled back if they start later. With 102 set
    // to 10 May, 101 moves from 8 to 10 May and 103 from 12 to 10 May, while 101 at 12 May or 103
    // at 8 May stays.
    for (CommessaInGriglia& r : commesse) {
        // Equality counts as a match on both sides, so a row that already has the date still hands
        // it to its tickets. The tickets of a row that does not match are left alone.
        const bool imposta = r.codiceCommessa < codice ? r.avvio <= a : r.avvio >= a;
        if (!imposta) continue;
        r.avvio = a;
        for (BollaInGriglia& b : r.bolle)
            if (b.inizio != a) b.inizio = a;
    }
}

void PropagaDataChiusura(QList<CommessaInGriglia>& commesse, const QString& codice, const QDate& a) {
    for (CommessaInGriglia& r : commesse) {
        // Unlike for the start date, the edited code belongs to the first group here: up to it,
        // earlier closings rise to the date; after it, later ones fall to it.
        const bool primaOUguale = r.codiceCommessa <= codice;
        // Row and tickets are judged separately. With the date at 20 May, a row before the edited
        // one that closes on 25 May stays, yet its ticket ending on 18 May still moves to 20 May.
        if (primaOUguale ? r.chiusura <= a : r.chiusura >= a) r.chiusura = a;
        for (BollaInGriglia& b : r.bolle)
            if (primaOUguale ? b.fine < a : b.fine > a) b.fine = a;
    }
}

// ---- The simulation ----------------------------------------------------------------

Simulazione::Simulazione(Connection& db, Opzioni opzioni) : db_(db), opzioni_(std::move(opzioni)) {}

void Simulazione::aggiungiLog(const QString& testo, int colore) {
    // Needs both the option and a callback, so callers log without testing either. Texts are cut
    // to 100 characters.
    if (opzioni_.scriviLog && log) log(testo.left(100), colore);
}

QDate Simulazione::dataAvvio() const {
    // Without a valid date in the options the start is the connection's current date, asked again
    // at each call.
    return opzioni_.dataAvvio.isValid() ? opzioni_.dataAvvio : db_.oggi();
}

void Simulazione::AcquisisciSimulazione() {
    // PostgreSQL counts session advisory locks: taking one twice needs two unlocks. This early
    // return keeps it at one, so the methods of the simulation can call here freely and Rilascia
    // frees the lock with a single unlock.
    if (detiene_) return;
    // The "try" form answers at once instead of waiting, which lets the user be told who holds the
    // simulation.
    if (db_.scalar<bool>("SELECT pg_try_advisory_lock(:chiave)", {{"chiave", ChiaveBloccoSimulazione}})) {
        detiene_ = true;
        return;
    }
    // A lock on a single bigint key shows in pg_locks with the high half in classid, the low half
    // in objid and objsubid 1; classid 0 therefore fits a key within 32 bits. The holder may have
    // let go in the meantime, and max with coalesce then still returns a row, with an empty name.
    const QString utente = db_.scalar<QString>(
        "SELECT coalesce(max(a.usename::text), '') FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
        " WHERE l.locktype = 'advisory' AND l.granted AND l.classid = 0 AND l.objsubid = 1"
        "   AND CAST(CAST(l.objid AS text) AS bigint) = :chiave",
        {{"chiave", ChiaveBloccoSimulazione}});
    throw EKvaValidation("Simulazione in corso da parte di " + utente);
}

void Simulazione::Rilascia() {
    if (!detiene_) return;
    // The order matters: the deletion does nothing once detiene_ is false, and after the unlock
    // another station could start a simulation whose "F" rows this deletion would take away.
    EliminaCommesseSimulate();
    db_.scalar<bool>("SELECT pg_advisory_unlock(:chiave)", {{"chiave", ChiaveBloccoSimulazione}});
    detiene_ = false;
}

void Simulazione::EliminaCommesseSimulate() {
    // The deletion goes by the "F" prefix alone and cannot tell whose rows they are. Without the
    // lock they may belong to another station's running simulation.
    if (!detiene_) return;
    // The parts of one statement see the same snapshot, so the resource records still find their
    // tickets through the join although those tickets are deleted alongside them.
    db_.exec("WITH risorse AS (DELETE FROM risorse_x_bolla_di_lavoro_temp r USING bolle_di_lavoro_temp b"
             "   WHERE b.codice_bolla_lavoro = r.codice_bolla_lavoro AND b.codice_commessa ILIKE :simulate),"
             "     bolle AS (DELETE FROM bolle_di_lavoro_temp WHERE codice_commessa ILIKE :simulate),"
             "     fasi AS (DELETE FROM attivita_x_commessa WHERE codice_commessa ILIKE :simulate),"
             "     componenti AS (DELETE FROM articoli_x_commessa WHERE codice_commessa ILIKE :simulate)"
             " DELETE FROM commesse WHERE codice_commessa ILIKE :simulate",
             {{"simulate", QStringLiteral("F%")}});
    // What the object remembers goes with the rows: levels of deleted codes would mean nothing,
    // and confirmation must wait for a new simulation.
    livelli_.clear();
    ultimoCodice_.clear();
    confermaAbilitata_ = false;
}

QString Simulazione::SimulaCreazioneCommesse(const QString& articolo, int revisione, const Decimal& quantita,
                                             const QDate& dataChiusura) {
    // Closing today is still accepted; only a date already past is refused. Both checks come
    // before the lock, so a refused date or a quantity of zero or less leaves an earlier
    // simulation as it was.
    if (db_.oggi() > dataChiusura)
        throw EKvaValidation("Data fine produzione precedente alla data attuale");
    if (quantita <= Decimal(0)) return {};
    // Read once per simulation and kept in a field, since VerificaCopertura consults it at each
    // component on each level.
    primoLivello_ = opzioni_.leggiPrimoLivello && LeggiConfigurazionePianificazione(db_, "PRIMO LIVELLO");
    AcquisisciSimulazione();
    // Must follow the lock, without which the cleanup returns at once. It also empties livelli_,
    // so that the levels recorded next describe just this simulation.
    EliminaCommesseSimulate();
    return Simula(articolo, revisione, quantita, dataChiusura);
}

QString Simulazione::Simula(const QString& articolo, int revisione, const Decimal& quantita,
                            const QDate& dataChiusura) {
    AcquisisciSimulazione();
    db_.exec("SELECT allinea_contatore_bolle_provvisorie(:anno)", {{"anno", KvaDBUtils::GetAnnoEsercizio(db_)}});
    const QString etichetta = simEtichetta(articolo, revisione, " - Rev. ", true);
    aggiungiLog("- Simulazione Pianificazione Commessa per " + etichetta + " Quanità :" + simNumero(quantita));
    const EsitoCreazione c = CreaCommessaSimulata(articolo, revisione, quantita, dataChiusura, 0);
    // A root job order that could not be planned ends the simulation before the coverage check,
    // and confermaAbilitata_ is not raised.
    if (!c.pianificata()) {
        KvaDBUtils::PulisciCommesseProvvisorie(db_, true);
        return "Errore pianificazione Commessa per " + etichetta;
    }
    const QString riga = "- Verifica Copertura Impegni Generati per " + etichetta + ":";
    aggiungiLog(riga);
    // Starts at the root and is overwritten by VerificaCopertura with each component's job order
    // it descends into, so at the end it names the last one entered.
    ultimoCodice_ = c.codice;
    const bool coperto = VerificaCopertura(c.codice, 0);
    aggiungiLog(riga);
    // The result text and the permission to confirm come from the same value, so they cannot
    // disagree.
    confermaAbilitata_ = coperto;
    return coperto ? QStringLiteral("FATTIBILE!") : QStringLiteral("NON FATTIBILE!");
}

// The first simulated code is F900001; with F900001 and F900002 present the next is F900003. The
// limit of 18 digits keeps the cast within bigint, and codes with other characters are passed
// over. Reading the maximum reserves nothing: two stations are kept apart by the simulation lock.
QString Simulazione::prossimoCodice() {
    // By the number after "F": text order would put F99 after F100.
    return "F" + QString::number(db_.scalar<qint64>(
                     "SELECT coalesce(max(CAST(substr(codice_commessa, 2) AS bigint)), 900000) + 1 FROM commesse"
                     " WHERE codice_commessa ILIKE 'F%' AND substr(codice_commessa, 2) ~ '^[0-9]{1,18}$'"));
}

EsitoCreazione Simulazione::CreaCommessaSimulata(const QString& articolo, int revisione, const Decimal& quantita,
                                                 const QDate& dataChiusura, int livello, const QString& padre) {
    // Works in two units of work. The first commits the job order and its BOM copy, so the
    // callback that opens the BOM finds them stored; the second plans the tickets from the phases
    // as they stand after that callback. An EKvaError becomes the error outcome instead of leaving
    // the method, and callers test pianificata().
    EsitoCreazione esito;
    try {
        AcquisisciSimulazione();
        // A non-empty answer names an existing job order to attach to. The simulated one then
        // records it: rilevazione_tempi_non_significativa is set to true and descrizione_commessa
        // holds the existing code. Confirmation splits the job orders by that flag and reads the
        // code back, so these two columns must keep this use while the code starts with "F".
        const QString agganciata = scegliCommessaDaAgganciare ? scegliCommessaDaAgganciare(articolo, revisione)
                                                              : QString();
        {
            UnitOfWork uow(db_);
            esito.codice = prossimoCodice();
            // The one-row subquery with a left join inserts the job order even when the article
            // has no row in distinta_base. If the option is on and the parent's phase using this
            // article has a warehouse, that one wins over the BOM's, and the notes stay null.
            db_.exec(
                "WITH fase_padre AS (SELECT f.codice_magazzino FROM articoli_x_commessa x"
                "   JOIN attivita_x_commessa f ON f.codice_commessa = x.codice_commessa AND f.fase = x.fase"
                "   WHERE :da_fase AND x.codice_commessa = :padre AND x.codice_articolo = :articolo"
                "     AND x.revisione_articolo = :revisione AND f.codice_magazzino IS NOT NULL"
                "   ORDER BY x.fase LIMIT 1)"
                " INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                "   data_chiusura_prevista, codice_magazzino, note_commessa, commessa_fuori_standard,"
                "   rilevazione_tempi_non_significativa, descrizione_commessa)"
                " SELECT :codice, :articolo, :revisione, :quantita, CAST(:chiusura AS date),"
                "   coalesce((SELECT codice_magazzino FROM fase_padre), d.codice_magazzino),"
                "   CASE WHEN EXISTS (SELECT 1 FROM fase_padre) THEN NULL ELSE nullif(d.note_revisione, '') END,"
                "   :fuori_standard, :agganciata, nullif(:commessa_agganciata, '')"
                " FROM (SELECT 1) x LEFT JOIN distinta_base d"
                "   ON d.codice_articolo = :articolo AND d.revisione_articolo = :revisione",
                {{"codice", esito.codice},
                 {"articolo", articolo},
                 {"revisione", revisione},
                 {"quantita", simDecimale(ArrotondaQuantita(quantita, opzioni_.arrotondaUnitaSuperiore))},
                 {"chiusura", dataChiusura},
                 {"da_fase", opzioni_.magazzinoDallaFasePadre},
                 {"padre", padre},
                 {"fuori_standard", opzioni_.modificaDistinta},
                 {"agganciata", !agganciata.isEmpty()},
                 {"commessa_agganciata", agganciata}});
            // An attached job order gets no BOM copy, since the existing one it points to is the
            // one that goes on.
            if (agganciata.isEmpty())
                KvaDBUtils::CreaDistintaCommessaDaArticolo(db_, esito.codice, articolo, revisione);
            uow.commit();
        }
        // Recorded under the simulated code once the row is committed. Level 0 is the root, and
        // confirmation finds the header article's job order by it.
        livelli_.append({esito.codice, livello});
        if (opzioni_.modificaDistinta && apriDistintaCommessa) apriDistintaCommessa(esito.codice);
        {
            UnitOfWork uow(db_);
            PianificaBolleProvvisorie(esito.codice, articolo, quantita, dataChiusura);
            // VerificaCopertura reads this date back and passes it on as the closing date of the
            // components' job orders: they must be finished when this one starts.
            db_.exec("UPDATE commesse SET data_avvio_previsto = CAST(:avvio AS date) WHERE codice_commessa = :codice",
                     {{"avvio", dataAvvio()}, {"codice", esito.codice}});
            uow.commit();
        }
        // On success the outcome is the start date in the locale's short format, unless the check
        // below replaces it with the text for available goods.
        esito.esito = QLocale().toString(dataAvvio(), QLocale::ShortFormat);
        if (opzioni_.fermaSeDisponibile && primaCommessaDisponibile()) esito.esito = simEsitoDisponibili;
    } catch (const EKvaError&) {
        // The code may already be filled in when the outcome is an error, for instance when the
        // ticket planning fails after the first commit. It is the outcome, not the code, that
        // tells success.
        esito.esito = simEsitoErrore;
    }
    return esito;
}

// Looks at the root, not at the job order just created; while the root is alone the answer is
// false. With a total of 10, an availability of 12 gives true, and one of -3, taken as 0, gives
// false.
bool Simulazione::primaCommessaDisponibile() {
    // The first job order of the simulation (lowest number), once there is a
    // second one: covered when its total is within its availability the day
    // before its start (a negative availability counts as 0).
    return db_.scalar<bool>(
        "WITH simulate AS (SELECT c.*, CAST(substr(c.codice_commessa, 2) AS bigint) AS numero FROM commesse c"
        "   WHERE c.codice_commessa ILIKE 'F%' AND substr(c.codice_commessa, 2) ~ '^[0-9]{1,18}$')"
        " SELECT coalesce((SELECT s.quantita_totale <= greatest(coalesce(get_disponibilita_articolo(s.codice_articolo,"
        "     s.revisione_articolo, CAST(s.data_avvio_previsto AS date) - 1), 0), 0)"
        "   FROM simulate s WHERE (SELECT count(*) FROM simulate) > 1 ORDER BY s.numero LIMIT 1), false)");
}

// The tickets run from the connection's current date to the closing date, whatever the start date
// in the options. OFFSET 0 keeps PostgreSQL from merging the sorted subquery into the outer one,
// so the counter is drawn in phase order. A leftover ticket with the same provisional code is
// taken over instead of stopping the insert.
void Simulazione::PianificaBolleProvvisorie(const QString& codice, const QString& articolo, const Decimal& quantita,
                                            const QDate& dataChiusura) {
    aggiungiLog("PIANIFICAZIONE DELLA COMMESSA " + codice);
    aggiungiLog("ARTICOLO " + articolo);
    const RowSet fasi = db_.query("SELECT codice_attivita, quantita * :quantita AS tempo_necessario"
                                  " FROM attivita_x_commessa WHERE codice_commessa = :codice ORDER BY fase DESC",
                                  {{"codice", codice}, {"quantita", simDecimale(quantita)}});
    // This loop only reports. A phase with no time gives a warning, and its ticket is still
    // written by the insert that follows.
    for (int i = 0; i < fasi.rowCount(); ++i) {
        const Decimal tempo = fasi.at(i, "tempo_necessario").asDecimal();
        aggiungiLog(" - attività " + fasi.at(i, "codice_attivita").asString() + " Tempo necessario " +
                    simNumero(tempo));
        if (tempo.isZero()) aggiungiLog(" - WARNING - Tempo Necessario allo svolgimento della Attività =0", 1);
    }
    // One ticket per phase, last phase first, codes from the provisional
    // counter; a ticket carries its phase's time per piece.
    db_.exec("INSERT INTO bolle_di_lavoro_temp (codice_bolla_lavoro, codice_commessa, fase, quantita, codice_attivita,"
             "   flag_bolla_provvisoria, data_inizio_prevista, data_fine_prevista)"
             " SELECT CAST(get_next_id('id_bolla_lavoro_pro', :anno) AS text), f.codice_commessa, f.fase, f.quantita,"
             "   f.codice_attivita, true, CAST(:inizio AS date), CAST(:fine AS date)"
             " FROM (SELECT codice_commessa, fase, quantita, codice_attivita FROM attivita_x_commessa"
             "   WHERE codice_commessa = :codice ORDER BY fase DESC OFFSET 0) f"
             " ON CONFLICT (codice_bolla_lavoro) DO UPDATE SET codice_commessa = EXCLUDED.codice_commessa,"
             "   fase = EXCLUDED.fase, quantita = EXCLUDED.quantita, codice_attivita = EXCLUDED.codice_attivita,"
             "   flag_bolla_provvisoria = true, data_inizio_prevista = EXCLUDED.data_inizio_prevista,"
             "   data_fine_prevista = EXCLUDED.data_fine_prevista",
             {{"anno", KvaDBUtils::GetAnnoEsercizio(db_)},
              {"inizio", db_.oggi()},
              {"fine", dataChiusura},
              {"codice", codice}});
}

// Walks the components depth first: each gets its own job order one level down, which is then
// checked the same way. The quantity is the need per piece times the total, so 2 per piece for 50
// pieces asks for 100. Components with a negative revision are not looked at, and a job order
// without components counts as covered.
bool Simulazione::VerificaCopertura(const QString& codice, int livello) {
    const RowSet componenti = db_.query(
        "SELECT CAST(c.data_avvio_previsto AS date) AS data, ac.codice_articolo, ac.revisione_articolo,"
        "   ac.quantita * c.quantita_totale AS quantita, coalesce(a.quantita_minima, 0) AS quantita_minima"
        " FROM articoli_x_commessa ac JOIN commesse c ON c.codice_commessa = ac.codice_commessa"
        " JOIN articoli a ON a.codice_articolo = ac.codice_articolo"
        " WHERE ac.codice_commessa = :codice AND ac.revisione_articolo >= 0 ORDER BY ac.codice_articolo",
        {{"codice", codice}});
    for (int i = 0; i < componenti.rowCount(); ++i) {
        const QString articolo = componenti.at(i, "codice_articolo").asString();
        const int revisione = componenti.at(i, "revisione_articolo").asInteger();
        const QString etichetta = simEtichetta(articolo, revisione, "-Rev. ", false);
        aggiungiLog("- Controllo Approvv.to per " + etichetta);
        // With the first-level setting the components are just logged and no job order is made for
        // them, so the check ends as covered.
        if (primoLivello_) continue;
        // An article with a minimum stock is left to its stock handling: it gets no job order, and
        // its own components are not examined.
        if (!componenti.at(i, "quantita_minima").asDecimal().isZero()) {
            aggiungiLog("- PRODOTTO GESTITO A SCORTA MINIMA", 1);
            continue;
        }
        const QString riga = "- Simulazione commessa per " + etichetta + ":";
        aggiungiLog(riga);
        const EsitoCreazione c = CreaCommessaSimulata(articolo, revisione, componenti.at(i, "quantita").asDecimal(),
                                                      componenti.at(i, "data").asDate(), livello + 1, codice);
        // Ends this level as covered without looking at the remaining components. The caller one
        // level up sees a covered component and goes on with its next one.
        if (c.esito == simEsitoDisponibili) {
            aggiungiLog(riga);
            return true;
        }
        // The first component that cannot be planned ends the loop, and the cleanup's return value
        // becomes the result. The same happens below when a deeper level is not covered.
        if (!c.pianificata()) return KvaDBUtils::PulisciCommesseProvvisorie(db_, false);
        const QString verifica = "- Verifica Copertura Impegni Generati per  " + etichetta;
        aggiungiLog(verifica);
        ultimoCodice_ = c.codice;
        // The component's job order is checked before the next component is simulated, so numbers
        // follow the descent: a component's own components come before its sibling.
        const bool coperto = VerificaCopertura(c.codice, livello + 1);
        aggiungiLog(verifica);
        if (!coperto) return KvaDBUtils::PulisciCommesseProvvisorie(db_, false);
    }
    return true;
}

// ---- Confirmation ------------------------------------------------------------------

QString MessaggioErroreConferma(const QString& errore, int annoEsercizio) {
    // Only a text containing "duplicate", in lower case, gets the advice about the counters; other
    // errors are passed on with just the prefix.
    if (!errore.contains("duplicate")) return "ERRORE: " + errore;
    return QStringLiteral("Attenzione si è verificato un errore di chiave Duplicata\r"
                          "Controllare i contatori \"Bolle Lavoro\" e \"Commesse\" in \"Anagrafica Aziendale\"->"
                          "\"Parametri COntatori\"\r") +
           "Per Anno di Esercizio = " + QString::number(annoEsercizio) + "\rERRORE: " + errore;
}

QString MessaggioErroreConferma(const std::exception& e, int annoEsercizio) {
    // Takes the base class and looks for the database error inside, so one function serves both
    // handlers of Conferma. A deadlock is recognised by its type before the text is examined.
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e); db && db->stallo()) return TestoStallo;
    return MessaggioErroreConferma(QString::fromUtf8(e.what()), annoEsercizio);
}

void Simulazione::Conferma(const QList<RigaSelezionata>& righe, const QString& articolo, int revisione) {
    // Read before the loop because both handlers need the year for their message, when the failed
    // unit of work is already gone.
    const int anno = KvaDBUtils::GetAnnoEsercizio(db_);
    const bool mono = LeggiConfigurazionePianificazione(db_, "GESTIONE MONOCOMMESSA");
    // A deadlock rolls the whole confirmation back; done once more, it locks
    // and reads the orders again as the other station left them.
    for (int tentativo = 1;; ++tentativo) {
        try {
            AcquisisciSimulazione();
            // Declared inside the try block, so it is destroyed before a handler runs: the pause
            // after a deadlock is not spent inside the unit of work. The locks on the orders and
            // the writes of either path stand or fall together.
            UnitOfWork uow(db_);
            if (mono)
                ConfermaMonoCommessa(righe);
            else
                ConfermaCommesse(righe, articolo, revisione);
            uow.commit();
            break;
        } catch (const EDatabaseError& e) {
            // Only a deadlock on the first attempt is repeated. On the second it leaves as an
            // EKvaError, like other errors, so the loop runs twice at most.
            if (e.stallo() && tentativo == 1) {
                // The station the deadlock freed is woken, not yet granted:
                // started at once, the second attempt could take the order's
                // row again before it and meet the same circle.
                QThread::msleep(PausaDopoLoStallo);
                continue;
            }
            throw EKvaError(MessaggioErroreConferma(e, anno));
        } catch (const EKvaError& e) {
            throw EKvaError(MessaggioErroreConferma(e, anno));
        }
    }
    // Reached only after a commit, so the same simulation is not offered twice; a failed
    // confirmation leaves the permission as it was.
    confermaAbilitata_ = false;
}

void Simulazione::DividiRigheParziali(const QList<RigaSelezionata>& righe) {
    for (const RigaSelezionata& r : righe) {
        // A line planned in full, or beyond its quantity, is not split and keeps the quantity
        // ordered.
        if (!(r.quantitaPianificata < r.quantita)) continue;
        // For a line of 100 with 60 planned, resto is 40: the new line takes 40 and the original
        // drops to 60, so the order still adds up to 100.
        const Params p{{"ordine", r.riferimento.toInt()},
                       {"riga", r.numeroRiga},
                       {"pianificata", simDecimale(r.quantitaPianificata)},
                       {"resto", simDecimale(r.quantita - r.quantitaPianificata)},
                       {"rif_propria", opzioni_.rifRigaPropria}};
        // The remainder goes to a copy under the next free number, and the planned part keeps the
        // original number, which the links use. The header locked in simBloccaOrdini keeps a
        // second confirmation from drawing the same number. With rif_propria the copy refers to
        // itself in rif_riga, otherwise it inherits the original's reference.
        db_.exec("WITH nuova AS (SELECT max(numero_riga) + 1 AS numero FROM ordini_clienti_righe"
                 "   WHERE id_ordine_cliente = :ordine)"
                 " INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, data_inserimento, quantita,"
                 "   prezzo_unitario, codice_articolo, descrizione_riga, revisione_articolo, data_consegna_prevista,"
                 "   id_offerta, revisione_offerta, id_progetto, codice_unita_misura, stato_riga, data_operazione,"
                 "   rif_riga, id_fattura_vendita, id_ddt_uscita, riga_ddt_uscita, riga_offerta,"
                 "   descrizione_aggiuntiva_fattura, sconto_1, sconto_2, sconto_3, sconto_4,"
                 "   percentuale_provvigioni, provvigione)"
                 " SELECT r.id_ordine_cliente, n.numero, now(), :resto, r.prezzo_unitario, r.codice_articolo,"
                 "   r.descrizione_riga, r.revisione_articolo, r.data_consegna_prevista, r.id_offerta,"
                 "   r.revisione_offerta, r.id_progetto, r.codice_unita_misura, r.stato_riga, r.data_operazione,"
                 "   CASE WHEN :rif_propria THEN n.numero ELSE r.rif_riga END, r.id_fattura_vendita,"
                 "   r.id_ddt_uscita, r.riga_ddt_uscita, r.riga_offerta, r.descrizione_aggiuntiva_fattura,"
                 "   r.sconto_1, r.sconto_2, r.sconto_3, r.sconto_4, r.percentuale_provvigioni, r.provvigione"
                 " FROM ordini_clienti_righe r, nuova n WHERE r.id_ordine_cliente = :ordine AND r.numero_riga = :riga",
                 p);
        db_.exec("UPDATE ordini_clienti_righe SET quantita = :pianificata"
                 " WHERE id_ordine_cliente = :ordine AND numero_riga = :riga",
                 p);
    }
}

void Simulazione::eliminaProvvisorieBolle() {
    // Has no filter: it empties both provisional tables, including rows that do not belong to an
    // "F" job order. It therefore comes last in either confirmation, after the real tickets have
    // been copied from them.
    db_.exec("WITH risorse AS (DELETE FROM risorse_x_bolla_di_lavoro_temp) DELETE FROM bolle_di_lavoro_temp");
}

// The tickets of the job orders kept, with real codes drawn now from the
// year's counter in one block: the provisional codes only continued the
// counter as it stood when the simulation began, and a job order launched
// since may have taken them. The phase tickets keep the order of their
// provisional codes, the phase-0 tickets follow, one per job order; the
// resource records go with their ticket's new code.
void Simulazione::scriviBolleReali(int anno) {
    // Finds the job orders by their "F" code, so it must run before they are renamed. Sorting by
    // length and then text puts ticket 99 before 100. Tickets 10 and 11 of one job order and 12 of
    // another give five rows: three for the phases, then two with a null provisional code for
    // phase 0, each taking the number at its position in the block.
    const RowSet numeri = db_.query(
        "WITH tenute AS (SELECT t.codice_bolla_lavoro, t.codice_commessa FROM bolle_di_lavoro_temp t"
        "   JOIN commesse c ON c.codice_commessa = t.codice_commessa"
        "   WHERE c.codice_commessa ILIKE :simulate AND c.quantita_totale > 0),"
        " da_numerare AS (SELECT codice_bolla_lavoro AS provvisoria, codice_commessa FROM tenute"
        "   UNION ALL SELECT DISTINCT NULL, codice_commessa FROM tenute),"
        " ordinate AS (SELECT d.*, row_number() OVER (ORDER BY d.provvisoria IS NULL, length(d.provvisoria),"
        "   d.provvisoria, d.codice_commessa) AS n FROM da_numerare d),"
        " blocco AS (SELECT get_next_ids('id_bolla_lavoro', :anno, CAST((SELECT count(*) FROM ordinate) AS integer))"
        "   AS numeri)"
        " SELECT o.provvisoria, o.codice_commessa, CAST(b.numeri[o.n] AS text) AS codice"
        " FROM ordinate o CROSS JOIN blocco b ORDER BY o.n",
        {{"anno", anno}, {"simulate", QStringLiteral("F%")}});
    if (numeri.rowCount() == 0) return;
    QVariantList provvisorie, codiciFase, commesse, codiciFaseZero;
    for (int i = 0; i < numeri.rowCount(); ++i) {
        // A null provisional code marks the phase-0 ticket of a job order, which has no
        // counterpart among the provisional ones.
        if (numeri.at(i, "provvisoria").isNull()) {
            commesse << numeri.value(i, "codice_commessa");
            codiciFaseZero << numeri.value(i, "codice");
        } else {
            provvisorie << numeri.value(i, "provvisoria");
            codiciFase << numeri.value(i, "codice");
        }
    }
    const Params fasi{{"provvisorie", provvisorie}, {"codici", codiciFase}};
    // The phase-0 ticket has quantity 0 and spans its job order's tickets: with 3 to 10 May and 5
    // to 12 May it runs from 3 to 12 May.
    db_.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, quantita, data_inizio_prevista,"
             "   data_fine_prevista)"
             " SELECT m.codice, m.commessa, 0, 0, min(t.data_inizio_prevista), max(t.data_fine_prevista)"
             " FROM unnest(CAST(:commesse AS text[]), CAST(:codici AS text[])) AS m(commessa, codice)"
             " JOIN bolle_di_lavoro_temp t ON t.codice_commessa = m.commessa"
             " GROUP BY m.codice, m.commessa",
             {{"commesse", commesse}, {"codici", codiciFaseZero}});
    // The default resource is reached through the phase's class. The left joins keep a ticket
    // whose phase has no class, with the resource left null.
    db_.exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, quantita, data_inizio_prevista,"
             "   data_fine_prevista, codice_attivita, codice_risorsa_tecnologica_associata)"
             " SELECT m.codice, t.codice_commessa, t.fase, t.quantita, t.data_inizio_prevista, t.data_fine_prevista,"
             "   t.codice_attivita, k.codice_risorsa_default"
             " FROM unnest(CAST(:provvisorie AS text[]), CAST(:codici AS text[])) AS m(provvisoria, codice)"
             " JOIN bolle_di_lavoro_temp t ON t.codice_bolla_lavoro = m.provvisoria"
             " LEFT JOIN attivita_x_commessa f ON f.codice_commessa = t.codice_commessa AND f.fase = t.fase"
             " LEFT JOIN classi_risorse_tecnologiche k ON k.codice_classe_risorsa = f.codice_classe_risorsa",
             fasi);
    // Uses the same pairs of old and new codes as the phase tickets, so each resource record lands
    // on the ticket that replaced its provisional one.
    db_.exec("INSERT INTO risorse_x_bolla_di_lavoro (codice_bolla_lavoro, id_operatore, data_di_lavoro,"
             "   tempo_di_lavoro, codice_risorsa_tecnologica, percentuale_utilizzo)"
             " SELECT m.codice, r.id_operatore, r.data_di_lavoro, r.tempo_di_lavoro, r.codice_risorsa_tecnologica,"
             "   r.percentuale_utilizzo"
             " FROM unnest(CAST(:provvisorie AS text[]), CAST(:codici AS text[])) AS m(provvisoria, codice)"
             " JOIN risorse_x_bolla_di_lavoro_temp r ON r.codice_bolla_lavoro = m.provvisoria",
             fasi);
}

void Simulazione::ConfermaMonoCommessa(const QList<RigaSelezionata>& righe) {
    // The locks come before the split, which relies on the quantities checked there; the split
    // comes before the function call, so a partly planned line already carries just its planned
    // quantity.
    simBloccaRigheSelezionate(db_, righe);
    DividiRigheParziali(righe);
    for (const RigaSelezionata& r : righe)
        db_.exec("SELECT pianificazione_unica_commessa(:ordine, :riga, :quantita)",
                 {{"ordine", r.riferimento}, {"riga", r.numeroRiga}, {"quantita", simDecimale(r.quantitaPianificata)}});
    eliminaProvvisorieBolle();
}

void Simulazione::ConfermaCommesse(const QList<RigaSelezionata>& righe, const QString& articolo, int revisione) {
    // The calls of first() and last() further on need at least one line.
    if (righe.isEmpty()) throw EKvaValidation("Nessuna riga d'ordine selezionata");
    simBloccaRigheSelezionate(db_, righe);
    const bool snInProduzione = staccati::snCreatiInProduzione(db_);
    const int anno = KvaDBUtils::GetAnnoEsercizio(db_);
    DividiRigheParziali(righe);
    // Must stay ahead of confermaCommesseNonAgganciate: it selects by the "F" codes that the
    // renaming replaces.
    scriviBolleReali(anno);
    // One number for the whole confirmation: the links of the renamed job orders and the calls for
    // the attached ones carry the same id_ppp.
    const int idPpp = db_.scalar<int>("SELECT CAST(get_next_id('id_ppp', 0) AS integer)");
    // Empty when the root was attached to an existing job order, because the method handles only
    // those not attached. The alternatives are then not written.
    const QString commessaTestata = confermaCommesseNonAgganciate(righe, idPpp, snInProduzione);
    agganciaCommesseInCorso(righe.last(), idPpp);
    // Adds one more link for the first line with its planned quantity and neither job order nor
    // level. The link carries the level-0 line references separately, in
    // confermaCommesseNonAgganciate.
    if (opzioni_.legamiPerRigaEdTesta)
        db_.exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, quantita_legame)"
                 " VALUES (:id_ppp, :ordine, :riga, :quantita)",
                 {{"id_ppp", idPpp},
                  {"ordine", righe.first().riferimento.toInt()},
                  {"riga", righe.first().numeroRiga},
                  {"quantita", simDecimale(righe.first().quantitaPianificata)}});
    // The header article's alternatives go onto the header article's own job
    // order; its BOM copy already carries those the copy kept.
    if (!commessaTestata.isEmpty())
        db_.exec("INSERT INTO articoli_x_commessa_alternativi (codice_commessa, fase, codice_articolo,"
                 "   revisione_articolo, codice_articolo_alternativo, revisione_articolo_alternativo,"
                 "   quantita_articolo_alternativo)"
                 " SELECT :commessa, x.fase, x.codice_articolo, x.revisione_articolo, x.codice_articolo_alternativo,"
                 "   x.revisione_articolo_alternativo, x.quantita_articolo_alternativo"
                 " FROM articoli_x_distinta_base_alternativi x JOIN distinta_base d ON d.id_distinta = x.id_distinta"
                 " WHERE d.codice_articolo = :articolo AND d.revisione_articolo = :revisione"
                 " ON CONFLICT DO NOTHING",
                 {{"commessa", commessaTestata}, {"articolo", articolo}, {"revisione", revisione}});
    eliminaProvvisorieBolle();
}

int Simulazione::livelloDi(const QString& codiceSimulato) const {
    // Knows only the codes simulated by this object since the last cleanup; others give -1, which
    // the insert of the links turns into null.
    for (const auto& l : livelli_)
        if (l.first == codiceSimulato) return l.second;
    return -1;
}

QString Simulazione::confermaCommesseNonAgganciate(const QList<RigaSelezionata>& righe, int idPpp,
                                                   bool snInProduzione) {
    const int anno = KvaDBUtils::GetAnnoEsercizio(db_);
    // Takes the job orders in the order of their numbers, so 99 comes before 100; codes without a
    // plain number have a null sort key, which PostgreSQL puts last.
    const RowSet simulate = db_.query(
        "SELECT codice_commessa FROM commesse WHERE codice_commessa ILIKE 'F%' AND quantita_totale > 0"
        "   AND NOT rilevazione_tempi_non_significativa"
        " ORDER BY CASE WHEN substr(codice_commessa, 2) ~ '^[0-9]{1,18}$'"
        "   THEN CAST(substr(codice_commessa, 2) AS bigint) END, codice_commessa");
    QVariantList ordini, numeri;
    // With the option on, each selected line is linked; otherwise the first line stands for the
    // selection.
    for (const RigaSelezionata& r : opzioni_.legamiPerRigaEdTesta ? righe : righe.mid(0, 1)) {
        ordini << r.riferimento.toInt();
        numeri << r.numeroRiga;
    }
    // Read once, so the movements of one confirmation share the same time, which also goes into
    // the lot codes.
    const QDateTime adesso = db_.adesso();
    // Zero means that no movement header exists yet. It is created at the first movement and
    // shared by the later ones, so a confirmation without movements creates none.
    int idMovimento = 0;
    QString commessaTestata;
    for (int i = 0; i < simulate.rowCount(); ++i) {
        const QString simulato = simulate.at(i, "codice_commessa").asString();
        const QString codice = QString::number(
            db_.scalar<qint64>("SELECT get_next_id('id_commessa', :anno)", {{"anno", anno}}));
        // The phases, components, tickets and provisional rows follow the code
        // through the schema's ON UPDATE CASCADE.
        db_.exec("UPDATE commesse SET codice_commessa = :codice, commessa_confermata = true"
                 " WHERE codice_commessa = :simulato",
                 {{"codice", codice}, {"simulato", simulato}});
        // The lookup needs the simulated code, although the row already has its real one, because
        // livelli_ is not renamed.
        const int livello = livelloDi(simulato);
        if (livello == 0) commessaTestata = codice;
        // Writes one link per line in the arrays, each with the job order's full quantity. With
        // the option on and two lines, a level-0 job order gets two links naming the lines, while
        // at level 1 the order columns stay null. With it off, the links of each level name the
        // first line.
        db_.exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame, quantita_legame,"
                 "   id_ordine_cliente, numero_riga)"
                 " SELECT :id_ppp, c.codice_commessa, CAST(nullif(:livello, -1) AS integer), c.quantita_totale,"
                 "   CASE WHEN :ogni_livello OR :livello = 0 THEN r.ordine END,"
                 "   CASE WHEN :ogni_livello OR :livello = 0 THEN r.riga END"
                 " FROM commesse c, unnest(CAST(:ordini AS integer[]), CAST(:righe AS integer[]))"
                 "   WITH ORDINALITY AS r(ordine, riga, n)"
                 " WHERE c.codice_commessa = :codice ORDER BY r.n",
                 {{"id_ppp", idPpp},
                  {"livello", livello},
                  {"ogni_livello", !opzioni_.legamiPerRigaEdTesta},
                  {"ordini", ordini},
                  {"righe", numeri},
                  {"codice", codice}});
        const int lotto = creaLotto(codice, adesso, righe.last());
        // The movement is left out only when both hold: the article's class generates serial
        // numbers and these are created in production. If either is false it is written here for
        // the full quantity.
        if (!staccatiGeneraSn(codice) || !snInProduzione) {
            if (idMovimento == 0) idMovimento = movimenti::nuovaTestata(db_);
            db_.exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
                     "   codice_commessa, codice_causale, id_lotto_materiale, quantita_movimento, fase,"
                     "   id_movimento_interno, data_e_ora)"
                     " SELECT c.codice_articolo, c.revisione_articolo, :magazzino, c.codice_commessa, '800', :lotto,"
                     "   c.quantita_totale, 0, :movimento, :adesso FROM commesse c WHERE c.codice_commessa = :codice",
                     {{"magazzino", KvaDBUtils::GetMagazzinoCommessa(db_, codice)},
                      {"lotto", lotto},
                      {"movimento", idMovimento},
                      {"adesso", adesso},
                      {"codice", codice}});
        }
    }
    return commessaTestata;
}

int Simulazione::creaLotto(const QString& codice, const QDateTime& adesso, const RigaSelezionata& ultima) {
    // A sequence is not rolled back, so a confirmation that fails leaves a gap in the lot numbers;
    // nothing may count on them being consecutive.
    const int lotto = db_.scalar<int>("SELECT CAST(nextval('id_lotto_materiale_seq') AS integer)");
    const Params p{{"lotto", lotto},
                   {"codice", codice},
                   {"lotto_azienda", KvaDBUtils::GetCodiceLottoAzienda(db_, codice, adesso)},
                   {"ordine", ultima.riferimento.toInt()},
                   {"riga", ultima.numeroRiga}};
    // The two inserts differ only in the column validato: without the option it is not named, so
    // the table's default applies.
    if (opzioni_.lottoNonValidato)
        db_.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo,"
                 "   data_e_ora_creazione, codice_commessa, codice_lotto_azienda, validato)"
                 " SELECT :lotto, codice_articolo, revisione_articolo, now(), codice_commessa, :lotto_azienda, false"
                 " FROM commesse WHERE codice_commessa = :codice",
                 p);
    else
        db_.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo,"
                 "   data_e_ora_creazione, codice_commessa, codice_lotto_azienda)"
                 " SELECT :lotto, codice_articolo, revisione_articolo, now(), codice_commessa, :lotto_azienda"
                 " FROM commesse WHERE codice_commessa = :codice",
                 p);
    if (!opzioni_.copiaAttributi) return lotto;
    // One read feeds both targets, so the lot and the job order get the same attributes, taken
    // from the last selected line. If that has none, nothing is written.
    db_.exec("WITH valori AS (SELECT codice_attributo, valore_attributo FROM ordini_clienti_righe_attributi_valori"
             "   WHERE id_ordine_cliente = :ordine AND rif_riga = :riga),"
             "  al_lotto AS (INSERT INTO lotti_materiale_attributi_valori (id_lotto_materiale, codice_attributo,"
             "   valore_attributo) SELECT :lotto, codice_attributo, valore_attributo FROM valori)"
             " INSERT INTO attributi_x_commessa_valori (codice_commessa, codice_attributo, valore_attributo)"
             " SELECT :codice, codice_attributo, valore_attributo FROM valori",
             p);
    return lotto;
}

void Simulazione::agganciaCommesseInCorso(const RigaSelezionata& ultima, int idPpp) {
    // Picks the simulated job orders that CreaCommessaSimulata flagged as attached, the complement
    // of those renamed before. The code passed on is the existing one kept in
    // descrizione_commessa; the "F" code serves just to find the level.
    const RowSet agganciate = db_.query(
        "SELECT descrizione_commessa, quantita_totale, codice_commessa FROM commesse"
        " WHERE codice_commessa ILIKE 'F%' AND quantita_totale > 0 AND rilevazione_tempi_non_significativa"
        " ORDER BY CASE WHEN substr(codice_commessa, 2) ~ '^[0-9]{1,18}$'"
        "   THEN CAST(substr(codice_commessa, 2) AS bigint) END, codice_commessa");
    for (int i = 0; i < agganciate.rowCount(); ++i)
        db_.exec("SELECT aggancia_commessa_pianificazione(:codice_commessa, :quantita_agganciata, :id_ppp,"
                 " :livello_legame, :id_ordine_cliente, :numero_riga, :round_to_integer)",
                 {{"codice_commessa", agganciate.at(i, "descrizione_commessa").asString()},
                  {"quantita_agganciata", agganciate.value(i, "quantita_totale")},
                  {"id_ppp", idPpp},
                  {"livello_legame", livelloDi(agganciate.at(i, "codice_commessa").asString())},
                  {"id_ordine_cliente", ultima.riferimento.toInt()},
                  {"numero_riga", ultima.numeroRiga},
                  {"round_to_integer", opzioni_.arrotondaUnitaSuperiore}});
}

bool Simulazione::staccatiGeneraSn(const QString& codice) {
    // An article without a class, or a class with no value set, gives false, so its movement is
    // written at confirmation.
    return db_.scalar<bool>("SELECT coalesce((SELECT cl.genera_sn FROM commesse c JOIN articoli a"
                            "   ON a.codice_articolo = c.codice_articolo"
                            "   LEFT JOIN classi_articolo cl ON cl.codice_classe_articolo = a.codice_classe_articolo"
                            "   WHERE c.codice_commessa = :codice), false)",
                            {{"codice", codice}});
}

}  // namespace simulazione
