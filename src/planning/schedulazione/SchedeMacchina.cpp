/*
 * Reads and writes the machine cards as SQL on the Connection the caller hands in, and keeps no
 * state between calls, so a caller that has written must read again to see the change. The reads
 * go from the week board to one machine day, list the tickets that can be planned, and fill the
 * card dialog. The writes open a UnitOfWork, run their statements and commit last, so an exception
 * on the way skips the commit; closing a job order is handed to chiusura instead. Single cards are
 * addressed by idsequenza, which dettaglioGiorno and schedeGiorno return and the card writes take
 * back.
 */
#include "planning/schedulazione/SchedeMacchina.h"
#include "db/Errors.h"
#include "planning/scheduling/Occupazione.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/ChiusuraCommessa.h"

namespace schedeMacchina {

// DISTINCT ON keeps one row for a machine that belongs to several classes, and PostgreSQL requires
// ORDER BY to start with that same column. The inner join lists only machines that have a class
// row, also with "*". The day columns are offsets from lunedi, which is not checked to be a
// Monday: given a Wednesday, the column named lunedi would show that Wednesday and domenica the
// Tuesday after.
RowSet risorseSettimana(Connection& db, const QString& classe, const QDate& lunedi) {
    return db.query(
        "SELECT DISTINCT ON (r.codice_risorsa_tecnologica) r.codice_risorsa_tecnologica,"
        " r.descrizione_risorsa_tecnologica,"
        " CASE WHEN get_json_schedulazione_giorno_risorsa(:lunedi, r.codice_risorsa_tecnologica) > 0 THEN 'O' END AS lunedi,"
        " CASE WHEN get_json_schedulazione_giorno_risorsa(:lunedi + 1, r.codice_risorsa_tecnologica) > 0 THEN 'O' END"
        "   AS martedi,"
        " CASE WHEN get_json_schedulazione_giorno_risorsa(:lunedi + 2, r.codice_risorsa_tecnologica) > 0 THEN 'O' END"
        "   AS mercoledi,"
        " CASE WHEN get_json_schedulazione_giorno_risorsa(:lunedi + 3, r.codice_risorsa_tecnologica) > 0 THEN 'O' END"
        "   AS giovedi,"
        " CASE WHEN get_json_schedulazione_giorno_risorsa(:lunedi + 4, r.codice_risorsa_tecnologica) > 0 THEN 'O' END"
        "   AS venerdi,"
        " CASE WHEN get_json_schedulazione_giorno_risorsa(:lunedi + 5, r.codice_risorsa_tecnologica) > 0 THEN 'O' END"
        "   AS sabato,"
        " CASE WHEN get_json_schedulazione_giorno_risorsa(:lunedi + 6, r.codice_risorsa_tecnologica) > 0 THEN 'O' END"
        "   AS domenica"
        " FROM risorse_tecnologiche_x_classi x"
        " JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = x.codice_risorsa_tecnologica"
        " WHERE :classe = '*' OR x.codice_classe_risorsa = :classe"
        " ORDER BY r.codice_risorsa_tecnologica",
        {{"lunedi", lunedi}, {"classe", classe}});
}

// The article is a LEFT JOIN so that a card whose article has no record still shows, with a null
// description; ticket and job order are inner joins and must exist. The order by group first keeps
// the cards of a group together, and idsequenza settles the order of cards with the same group and
// ticket.
RowSet dettaglioGiorno(Connection& db, const QString& risorsa, const QDate& giorno) {
    return db.query(
        "SELECT s.idsequenza, s.codice_bolla_lavoro, b.fase, b.codice_attivita, b.codice_commessa,"
        " c.codice_articolo, a.descrizione_articolo, s.id_raggruppa_schede_macchina, s.data_pianificazione,"
        " s.quantita_da_produrre, c.chiusa"
        " FROM schede_macchina s"
        " JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = s.codice_bolla_lavoro"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " WHERE s.codice_risorsa_tecnologica = :risorsa AND s.data_pianificazione = :giorno"
        " ORDER BY s.id_raggruppa_schede_macchina, s.codice_bolla_lavoro, s.idsequenza",
        {{"risorsa", risorsa}, {"giorno", giorno}});
}

// The codes come from the attribute values of material lots, limited to rows with a job order,
// while valoriAttributi reads the values of the job orders themselves. A code can therefore be in
// one result and not in the other. GROUP BY reduces the many lot values to one row per code and
// description.
RowSet codiciAttributi(Connection& db) {
    return db.query(
        "SELECT codice_attributo, descrizione_attributo"
        " FROM lotti_materiale_attributi_valori"
        "   JOIN lotti_materiale USING (id_lotto_materiale)"
        "   JOIN attributi_articoli USING (codice_attributo)"
        " WHERE not codice_commessa is null"
        " GROUP BY codice_attributo, descrizione_attributo"
        " ORDER BY codice_attributo");
}

// The checks on work in progress, cards, attributes and customer are EXISTS subqueries, not joins,
// so a ticket with three cards is still one row with schedulata 1. A null produced quantity counts
// as 0: with a total of 100, null gives pezzi_bolla_completati false and 100 gives true. An empty
// cliente is bound as NULL, which switches the customer filter off; the casts to text give that
// untyped NULL a type. A job order whose chiusa is null drops out too, since NOT NULL is not true.
RowSet bolleAttive(Connection& db, const QString& cliente) {
    return db.query(
        "SELECT b.codice_bolla_lavoro, b.codice_commessa, b.fase, x.quantita, b.data_inizio_prevista,"
        " b.data_fine_prevista, b.data_inizio, b.data_fine, b.codice_attivita,"
        " b.codice_risorsa_tecnologica_associata, r.descrizione_risorsa_tecnologica, b.quantita_prodotta_bolla,"
        " x.descrizione_fase, c.codice_articolo, a.descrizione_articolo, a.codice_unita_misura, c.quantita_totale,"
        " EXISTS (SELECT 1 FROM lavorazioni_in_corso l WHERE l.codice_bolla_lavoro = b.codice_bolla_lavoro)"
        "   AS lavorazione_in_corso,"
        " x.codice_classe_risorsa,"
        " coalesce(b.quantita_prodotta_bolla, 0) >= c.quantita_totale AS pezzi_bolla_completati,"
        " CASE WHEN EXISTS (SELECT 1 FROM schede_macchina s WHERE s.codice_bolla_lavoro = b.codice_bolla_lavoro)"
        "   THEN 1 ELSE 0 END AS schedulata,"
        " CAST(:cliente AS text) AS codice_soggetto"
        " FROM bolle_di_lavoro b"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " LEFT JOIN attivita_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        " LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        " WHERE b.fase > 0 AND NOT c.chiusa"
        "   AND EXISTS (SELECT 1 FROM attributi_x_commessa_valori v WHERE v.codice_commessa = b.codice_commessa)"
        "   AND (CAST(:cliente AS text) IS NULL OR EXISTS ("
        "     SELECT 1 FROM legami_pianificazione l"
        "     JOIN ordini_clienti_righe o ON o.id_ordine_cliente = l.id_ordine_cliente AND o.numero_riga = l.numero_riga"
        "     JOIN ordini_clienti t ON t.id_ordine_cliente = o.id_ordine_cliente"
        "     WHERE l.codice_commessa = b.codice_commessa AND t.codice_soggetto = :cliente))"
        " ORDER BY b.codice_commessa, b.fase, b.codice_bolla_lavoro",
        {{"cliente", cliente.isEmpty() ? QVariant() : QVariant(cliente)}});
}

// The grouping in SQL yields one row per job order and code, so the loop never overwrites a value
// it has set. string_agg has no ORDER BY, so the order of the joined values is not fixed: "A,B"
// may also come as "B,A".
ValoriAttributi valoriAttributi(Connection& db) {
    const RowSet r = db.query(
        "SELECT codice_commessa, codice_attributo, string_agg(valore_attributo, ',') AS valori"
        " FROM attributi_x_commessa_valori GROUP BY codice_commessa, codice_attributo");
    // A job order or code without values has no entry in the hash; look it up with value(),
    // because operator[] on a non-const QHash would insert an empty one.
    ValoriAttributi v;
    for (int i = 0; i < r.rowCount(); ++i)
        v[r.at(i, "codice_commessa").asString()][r.at(i, "codice_attributo").asString()] = r.at(i, "valori").asString();
    return v;
}

// A job order can serve several order rows and gives one result row for each link. quantita_legame
// is the quantity of the link, quantita that of the whole order row. Order row, order and customer
// are inner joins, so a link that lacks one of them does not appear.
RowSet righeOrdineCommessa(Connection& db, const QString& commessa) {
    return db.query(
        "SELECT t.codice_soggetto, l.id_ordine_cliente, l.numero_riga, l.codice_commessa, l.quantita_legame,"
        " o.codice_articolo, o.quantita, o.descrizione_riga, o.data_consegna_prevista, o.codice_unita_misura,"
        " s.nome_soggetto, t.riferimento_cliente"
        " FROM legami_pianificazione l"
        " JOIN ordini_clienti_righe o ON o.id_ordine_cliente = l.id_ordine_cliente AND o.numero_riga = l.numero_riga"
        " JOIN ordini_clienti t ON t.id_ordine_cliente = o.id_ordine_cliente"
        " JOIN clienti_fornitori s ON s.codice_soggetto = t.codice_soggetto"
        " WHERE l.codice_commessa = :codice_commessa"
        " ORDER BY l.id_ordine_cliente, l.numero_riga",
        {{"codice_commessa", commessa}});
}

// The cliente column is itself the condition: rows of clienti_fornitori where it is false or null
// are left out.
RowSet clienti(Connection& db) {
    return db.query("SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori WHERE cliente ORDER BY nome_soggetto");
}

// The date check comes before the unit of work, so a refused call touches nothing in the database.
// The current day is passed in and may still be cleared: with oggi on the 10th, giorno on the 10th
// is accepted and giorno on the 9th throws. A day without cards passes as a delete of no rows.
void rimuoviSchedeGiorno(Connection& db, const QString& risorsa, const QDate& giorno, const QDate& oggi) {
    if (oggi > giorno) throw EKvaValidation(occupazione::MsgPianificazioniPassate);
    UnitOfWork uow(db);
    db.exec("DELETE FROM schede_macchina"
            " WHERE data_pianificazione = CAST(:data_pianificazione AS date)"
            "   AND codice_risorsa_tecnologica = :codice_risorsa_tecnologica",
            {{"data_pianificazione", giorno}, {"codice_risorsa_tecnologica", risorsa}});
    uow.commit();
}

// Takes the ticket's cards off whatever machine and day they are on. Unlike rimuoviSchedeGiorno it
// makes no date check, so cards of past days go as well.
void rimuoviSchedeBolla(Connection& db, const QString& bolla) {
    UnitOfWork uow(db);
    db.exec("DELETE FROM schede_macchina WHERE codice_bolla_lavoro = :codice_bolla_lavoro",
            {{"codice_bolla_lavoro", bolla}});
    uow.commit();
}

// The document type and description under which apriCommessa blocks the job order. A const at
// namespace scope is private to its source file by default; the extern declaration in the header
// is what lets other files use this one.
const ComandoDocumento ComandoRiapriDaSchede(commesse::TipoCommessa,
                                             QStringLiteral("Riapertura della commessa dalle schede macchina"));

// Both steps, the job order and the ticket, stand or fall together: if opening the ticket throws,
// commit() is not reached.
void apriCommessa(Connection& db, const QString& commessa, const QString& bolla) {
    UnitOfWork uow(db);
    // Must stay ahead of the SELECT: chiusa is read only once the job order is blocked, so that
    // the check still holds when the UPDATE runs.
    ComandoRiapriDaSchede.bloccaSenzaCopia(db, QVariant(commessa));
    const RowSet c = db.query("SELECT chiusa FROM commesse WHERE codice_commessa = :codice_commessa",
                              {{"codice_commessa", commessa}});
    // A code that finds no job order gets the same message as an open one; the isEmpty() test also
    // has to come first, as row 0 does not exist then.
    if (c.isEmpty() || !c.at(0, "chiusa").asBoolean()) throw EKvaValidation(MsgCommessaNonChiusa);
    // The statement of chiusura::riapriCommessa, here inside this unit of work.
    db.exec("UPDATE commesse SET chiusa=false, data_chiusura=null WHERE codice_commessa= :codice_commessa",
            {{"codice_commessa", commessa}});
    // Goes through query() because the database function is called with a SELECT; its result is
    // not used.
    db.query("SELECT apri_bolla_di_lavoro(:codice_bolla_lavoro)", {{"codice_bolla_lavoro", bolla}});
    uow.commit();
}

// Opens no unit of work of its own, unlike the other writes here, and leaves the whole closing to
// chiusura.
void chiudiCommessa(Connection& db, const QString& commessa) { chiusura::chiudiCommessa(db, commessa); }

QString messaggioErrore(const QString& testo) { return QStringLiteral("Errore :") + testo; }

// Max over no rows is NULL, which coalesce turns into 0, so an empty day offers just "1". With
// cards in groups 1 and 3 the list is 1, 2, 3, 4: gaps are offered too, and the last number opens
// a new group.
QStringList gruppiDisponibili(Connection& db, const QString& risorsa, const QDate& giorno) {
    const int n = db.scalar<int>(
        "SELECT coalesce(Max(id_raggruppa_schede_macchina),0)+1 as raggruppamento"
        " FROM schede_macchina "
        " WHERE codice_risorsa_tecnologica= :risorsa AND data_pianificazione= :data ",
        {{"risorsa", risorsa}, {"data", giorno}});
    QStringList gruppi;
    for (int g = 1; g <= n; ++g) gruppi << QString::number(g);
    return gruppi;
}

// An unknown ticket gives an empty row set, which the caller must test. The phase and machine
// columns are null when their LEFT JOIN finds nothing. quantita_rimanente is not held at zero: a
// total of 100 with 120 produced gives -20.
RowSet leggiBolla(Connection& db, const QString& bolla) {
    return db.query(
        "SELECT b.codice_bolla_lavoro, b.codice_commessa, b.fase, b.codice_attivita, b.quantita_prodotta_bolla,"
        " x.descrizione_fase, x.istruzioni_attivita_x_distinta, b.codice_risorsa_tecnologica_associata,"
        " r.descrizione_risorsa_tecnologica, c.quantita_totale - coalesce(b.quantita_prodotta_bolla, 0)"
        "   AS quantita_rimanente"
        " FROM bolle_di_lavoro b"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " LEFT JOIN attivita_x_commessa x ON x.codice_commessa = b.codice_commessa AND x.fase = b.fase"
        " LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        " WHERE b.codice_bolla_lavoro = :codice_bolla_lavoro",
        {{"codice_bolla_lavoro", bolla}});
}

// prodotto adds to the recorded quantity the movements still in progress for the same job order
// and article: 40 recorded and 15 in progress give 55. The coalesce is needed because a sum over
// no rows is NULL and would make the whole result NULL. The customer is a subquery with LIMIT 1,
// so a job order linked to several orders stays one row and shows the customer of the lowest order
// id.
RowSet leggiCommessa(Connection& db, const QString& commessa) {
    return db.query(
        "SELECT c.codice_commessa, c.codice_articolo, c.revisione_articolo, a.descrizione_articolo,"
        " a.codice_unita_misura, c.quantita_totale,"
        " c.quantita_prodotta + coalesce((SELECT sum(m.quantita_movimento) FROM movimenti_magazzino_in_corso m"
        "   WHERE m.codice_commessa = c.codice_commessa AND m.codice_articolo = c.codice_articolo), 0) AS prodotto,"
        " (SELECT s.nome_soggetto FROM legami_pianificazione l"
        "   JOIN ordini_clienti t ON t.id_ordine_cliente = l.id_ordine_cliente"
        "   JOIN clienti_fornitori s ON s.codice_soggetto = t.codice_soggetto"
        "   WHERE l.codice_commessa = c.codice_commessa ORDER BY l.id_ordine_cliente LIMIT 1) AS nome_soggetto,"
        " c.data_consegna_prevista, c.data_chiusura_prevista"
        " FROM commesse c LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " WHERE c.codice_commessa = :codice_commessa",
        {{"codice_commessa", commessa}});
}

// s.* carries idsequenza, which the dialog needs to delete or change a card although no column
// shows it. The sort order is the same as in dettaglioGiorno.
RowSet schedeGiorno(Connection& db, const QString& risorsa, const QDate& giorno) {
    return db.query(
        "SELECT s.*, c.codice_articolo FROM schede_macchina s"
        " JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = s.codice_bolla_lavoro"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " WHERE s.codice_risorsa_tecnologica = :risorsa AND s.data_pianificazione = :giorno"
        " ORDER BY s.id_raggruppa_schede_macchina, s.codice_bolla_lavoro, s.idsequenza",
        {{"risorsa", risorsa}, {"giorno", giorno}});
}

// The column names come from the first SELECT, so the article's valore also arrives as
// valore_attributo. UNION ALL keeps a code that both job order and article have as two rows, told
// apart by tipo. ORDER BY 1 DESC puts the "C" rows ahead of the "A" rows, then sorts by code.
RowSet attributiCommessa(Connection& db, const QString& commessa, const QString& articolo) {
    return db.query(
        "SELECT 'C' AS tipo, v.codice_attributo, v.valore_attributo, a.descrizione_attributo"
        " FROM attributi_x_commessa_valori v LEFT JOIN attributi_articoli a USING (codice_attributo)"
        " WHERE v.codice_commessa = :codice_commessa"
        " UNION ALL"
        " SELECT 'A', x.codice_attributo, x.valore, a.descrizione_attributo"
        " FROM attributi_x_articolo x LEFT JOIN attributi_articoli a USING (codice_attributo)"
        " WHERE x.codice_articolo = :codice_articolo"
        " ORDER BY 1 DESC, 2",
        {{"codice_commessa", commessa}, {"codice_articolo", articolo}});
}

// idsequenza is not among the inserted columns, so its value is left to the database. Nothing is
// checked here: whether the machine suits the ticket is tested in the dialog's Prepara. Decimal is
// not a built-in QVariant type and has to be wrapped with fromValue.
void assegnaScheda(Connection& db, const Scheda& s) {
    UnitOfWork uow(db);
    db.exec("INSERT INTO public.schede_macchina(id_raggruppa_schede_macchina, "
            "   codice_risorsa_tecnologica, data_pianificazione, "
            "   codice_bolla_lavoro, quantita_da_produrre)  "
            "VALUES (:id_raggruppa_schede_macchina, "
            "   :codice_risorsa_tecnologica, :data_pianificazione, "
            "   :codice_bolla_lavoro, :quantita_da_produrre)  ",
            {{"id_raggruppa_schede_macchina", s.gruppo}, {"codice_risorsa_tecnologica", s.risorsa},
             {"data_pianificazione", s.giorno}, {"codice_bolla_lavoro", s.bolla},
             {"quantita_da_produrre", QVariant::fromValue(s.quantita)}});
    uow.commit();
}

// An id that no longer exists deletes no rows and raises no error here. The remaining groups keep
// their numbers, so removing the last card of a group leaves a gap.
void eliminaScheda(Connection& db, int idSequenza) {
    UnitOfWork uow(db);
    db.exec("DELETE FROM schede_macchina WHERE idsequenza= :idsequenza ", {{"idsequenza", idSequenza}});
    uow.commit();
}

// Moves one card; the others of its old group stay where they are, and nothing is renumbered. The
// group number is stored as given, without checking it against gruppiDisponibili.
void cambiaGruppo(Connection& db, int idSequenza, int gruppo) {
    UnitOfWork uow(db);
    db.exec("UPDATE schede_macchina SET id_raggruppa_schede_macchina = :id_raggruppa_schede_macchina "
            "WHERE idsequenza= :idsequenza ",
            {{"id_raggruppa_schede_macchina", gruppo}, {"idsequenza", idSequenza}});
    uow.commit();
}

// Replaces the card's quantity rather than adding to it.
void cambiaQuantita(Connection& db, int idSequenza, const Decimal& quantita) {
    UnitOfWork uow(db);
    db.exec("UPDATE schede_macchina SET quantita_da_produrre = :quantita_da_produrre WHERE idsequenza= :idsequenza ",
            {{"quantita_da_produrre", QVariant::fromValue(quantita)}, {"idsequenza", idSequenza}});
    uow.commit();
}

// The text belongs to a phase of the job order, not to a card or ticket, so tickets sharing both
// show the same instructions. It is an UPDATE alone: without a row for that phase nothing is
// stored.
void salvaIstruzioni(Connection& db, const QString& commessa, int fase, const QString& istruzioni) {
    UnitOfWork uow(db);
    db.exec("UPDATE attivita_x_commessa SET istruzioni_attivita_x_distinta = :istruzioni "
            "WHERE codice_commessa= :codice_commessa AND fase= :fase ",
            {{"istruzioni", istruzioni}, {"codice_commessa", commessa}, {"fase", fase}});
    uow.commit();
}

// The rows are written in one unit of work, so a failure on a later row skips the commit for the
// earlier ones too.
void salvaAttributi(Connection& db, const QString& commessa, const RowSet& attributi) {
    UnitOfWork uow(db);
    for (int i = 0; i < attributi.rowCount(); ++i) {
        // Without this test an article row would overwrite the job order's value of the same code.
        // If code X is 5 on the job order and 7 on the article, the "A" row comes later in the
        // order of attributiCommessa and would leave 7.
        if (attributi.at(i, "tipo").asString() != QLatin1String("C")) continue;
        db.exec("UPDATE attributi_x_commessa_valori SET valore_attributo = :valore_attributo "
                "WHERE codice_commessa= :codice_commessa AND codice_attributo= :codice_attributo ",
                {{"valore_attributo", attributi.value(i, "valore_attributo")}, {"codice_commessa", commessa},
                 {"codice_attributo", attributi.value(i, "codice_attributo")}});
    }
    uow.commit();
}

}  // namespace schedeMacchina
