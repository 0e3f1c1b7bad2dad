/*
 * Reads, checks, saves and deletes the recordings of work done on a job order's tickets, with
 * their operators, suspensions, materials, non-conformities, serial numbers and stock movements.
 * leggiTicket reads the ticket, impostaTicket copies it into a Lavorazione, caricaLavorazione adds
 * the data of an existing record, and salvaLavorazione stores the result. Saving runs in one
 * transaction that locks the job order first and then compares the versions read earlier, so a
 * recording made elsewhere in the meantime is refused. A reopened record is undone and written
 * again under the same id, not updated in place.
 */
#include "shopfloor/avanzamento.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "db/Valori.h"
#include "production/commesse/Commesse.h"
#include "shared_units/KvaDBUtils.h"
#include "stock/Movimenti.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>

namespace avanzamento {

namespace {

const char* const avMsgSospensioni = "Errore nell'elenco delle Sospensioni";

// An empty Passo is allowed: a caller without a progress display passes one and simply gets no
// notices.
void avAvvisa(const Passo& passo, const QString& testo, int posizione) {
    if (passo) passo(testo, posizione);
}

// Escaping is left to Qt by writing the text as the only element of an array, since a
// QJsonDocument holds an array or an object at its top level. Cutting the first and last character
// removes the brackets and leaves the quoted JSON string.
QString avTestoJson(const QString& s) {
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

}  // namespace

// Mode 1 looks at the serial flag and ignores tipologia; the other modes do the reverse. The
// result steers the whole save: Serializzata takes the branch for serial numbers, and Tipologia
// alone writes preformed articles.
Tipo tipoRegistrazione(int modo, bool generaSn, int tipologia) {
    if (modo == 1) return generaSn ? Tipo::Serializzata : Tipo::Semplice;
    return (tipologia == 1 || tipologia == 4) ? Tipo::Prelievo : Tipo::Tipologia;
}

// Comma and dot are both accepted, so 12,5 and 12.5 give the same value. Empty or unreadable text
// gives zero and raises no error.
Decimal leggiQuantita(const QString& testo) {
    QString t = testo.trimmed();
    t.replace(',', '.');
    Decimal d;
    if (t.isEmpty() || !Decimal::tryParse(t, d)) return Decimal();
    return d;
}

// Two decimals are kept, so 2.345 becomes 2.35 and -2.345 becomes -2.35. The decimal sign follows
// the default locale, and leggiQuantita reads the text back with either a comma or a dot.
QString formatoQuantita(const Decimal& valore) {
    QString t = valore.roundHalfAwayFromZero(2).normalized().toString();
    t.replace('.', QLocale().decimalPoint());
    return t;
}

Decimal scartiRilevati(const QList<NonConformita>& nc) {
    Decimal somma;
    for (const NonConformita& n : nc)
        if (n.scartoDiretto) somma += n.quantita;
    return somma;
}

// Sign and amount are stored apart: -3 becomes riversato with an amount of 3, while 3 has the same
// amount with the flag off.
void MateriaPrima::impostaQtaUsata(const Decimal& q) {
    riversato = q.isNegative();
    qtaAssoluta = q.abs();
}

// Missing dates are not reported here, and a suspension that begins together with the work is
// accepted. controllaDati applies the wider test at the save, with the end and missing dates
// included.
bool sospensioneInErrore(const Sospensione& s, const QDateTime& inizioLavoro) {
    return s.inizio.isValid() && inizioLavoro.isValid() && s.inizio < inizioLavoro;
}

// Serialized work counts what its labels hold and ignores the typed quantity. For the other types
// 10 good pieces with non-conformities of 2 and 1 give 13; all of them count, whereas
// scartiRilevati adds up just those marked scartoDiretto.
Decimal quantitaBase(Tipo tipo, const QString& quantitaBuoni, const QList<NonConformita>& nc,
                     const QList<SnLavorato>& sn) {
    Decimal base;
    if (tipo == Tipo::Serializzata) {
        for (const SnLavorato& s : sn) base += s.quantitaPerEtichetta;
        return base;
    }
    base = leggiQuantita(quantitaBuoni);
    for (const NonConformita& n : nc) base += n.quantita;
    return base;
}

QByteArray jsonArticoliConsumati(const QList<MateriaPrima>& materie, int divisore) {
    QStringList elementi;
    for (const MateriaPrima& m : materie) {
        // For several serials each gets an equal part: 6 units over 4 serials are written as 1.5
        // in the list used for each of them. A divisor of 1 or less leaves the quantity whole.
        const Decimal q = divisore > 1 ? m.qtaUsata().divide(Decimal(divisore), 10) : m.qtaUsata();
        // Revision and lot are written as numbers in every element, with -1 in place of a missing
        // or empty one, so the keys are present even when there is nothing to say.
        const int rev = m.revisione.isNull() || m.revisione.toString().isEmpty() ? -1 : m.revisione.toInt();
        const int lotto = m.idLotto.isNull() || m.idLotto.toString().isEmpty() ? -1 : m.idLotto.toInt();
        elementi << QString("{\"codice_articolo\":%1,\"revisione_articolo\":%2,\"id_lotto_materiale\":%3,"
                            "\"quantita\":%4}")
                        .arg(avTestoJson(m.codiceArticolo))
                        .arg(rev)
                        .arg(lotto)
                        .arg(q.normalized().toString());
    }
    return ("[" + elementi.join(",") + "]").toUtf8();
}

// The list is a copy, so sorting it leaves the caller's order alone. Work from 8:00 to 12:00 with
// a suspension from 9:00 to 9:30 gives PROD 8:00-9:00 (AVVIO_PROD), SOSP 9:00-9:30, PROD
// 9:30-12:00 (RIAVV_PROD) and a PROD row without length at 12:00 (STOP_PROD). The first and the
// last row are written even when there are no suspensions; the first then covers the whole work.
QList<RigaLog> righeLog(const QDateTime& inizio, const QDateTime& fine, QList<Sospensione> sospensioni) {
    std::stable_sort(sospensioni.begin(), sospensioni.end(),
                     [](const Sospensione& a, const Sospensione& b) { return a.inizio < b.inizio; });
    QList<RigaLog> log;
    log << RigaLog{inizio, sospensioni.isEmpty() ? fine : sospensioni.first().inizio, "PROD", "AVVIO_PROD"};
    for (qsizetype i = 0; i < sospensioni.size(); ++i) {
        const Sospensione& s = sospensioni[i];
        log << RigaLog{s.inizio, s.fine, "SOSP", s.codice};
        const bool ultima = i + 1 == sospensioni.size();
        // Suspensions that touch, such as 9:00-9:30 and 9:30-10:00, have no production between
        // them, and one that ends with the work leaves none after it. In both cases a RIAVV_PROD
        // row would have no length, so none is written.
        const bool attaccata = !ultima && sospensioni[i + 1].inizio == s.fine;
        if (attaccata || s.fine == fine) continue;
        log << RigaLog{s.fine, ultima ? fine : sospensioni[i + 1].inizio, "PROD", "RIAVV_PROD"};
    }
    log << RigaLog{fine, fine, "PROD", "STOP_PROD"};
    return log;
}

// The first broken rule ends the check, so the order of the tests decides which message is shown.
// Later steps lean on what is established here: avNuovoRapporto takes the last operator and needs
// a list that is not empty, and righeLog needs valid dates with the suspensions inside the work.
void controllaDati(const Lavorazione& l, const std::function<void()>& preformati) {
    if (l.allestimentoMostrato && l.idAllestimento.isNull())
        throw EKvaValidation("E' necessario indicare un Allestimento");
    if (l.risorsa.trimmed().isEmpty()) throw EKvaValidation("Inserire la Risorsa Tecnologica");
    if (l.operatori.isEmpty()) throw EKvaValidation("Non è Stato Inserito Nessun Operatore");
    if (!l.inizio.isValid() || !l.fine.isValid())
        throw EKvaValidation("Bisogna inserire la Data di Inizio e Fine Lavorazione");
    for (const MateriaPrima& m : l.materiePrime)
        if (m.tracciabile && m.idLotto.isNull())
            throw EKvaValidation("Bisogna inserire il lotto nelle Materie Prime Tracciabili");
    // A NULL lot of a traceable article has already been refused for all types. A lot of 0 is
    // refused here as well, except for serialized work, which may go on with it.
    if (l.tipo != Tipo::Serializzata)
        for (const MateriaPrima& m : l.materiePrime)
            if (m.tracciabile && m.idLotto.toInt() == 0)
                throw EKvaValidation("Deve essere assegnato un lotto all'articolo tracciabile");
    if (l.tipo == Tipo::Serializzata) {
        // The serial of an additional article must be positive, which also stops the -1 that
        // snAggiuntivoDigitato returns for an empty field. A request for information may be left
        // unanswered.
        for (const RichiestaSn& r : l.richieste)
            if (!r.informazione() && r.snAggiuntivo <= 0)
                throw EKvaValidation("Inserire il Sn dell'articolo aggiuntivo");
        for (const SnNonConforme& n : l.snNonConformi)
            if (n.codiceNc.trimmed().isEmpty()) throw EKvaValidation("Bisogna inserire l'id della non conformità");
    }
    bool sospensioniErrate = false;
    // The bounds are inclusive: a suspension may begin with the work and end with it. An error is
    // only noted here and thrown at the end, after the preformed articles have been looked at, so
    // a refusal from that step is shown first.
    for (const Sospensione& s : l.sospensioni)
        if (s.codice.trimmed().isEmpty() || !s.inizio.isValid() || !s.fine.isValid() || s.inizio < l.inizio ||
            s.fine > l.fine)
            sospensioniErrate = true;
    // The callback runs for Tipologia work alone and only when the caller gave one.
    // salvaLavorazione gives none, so a caller that wants this check has to call controllaDati
    // itself before saving.
    if (l.tipo == Tipo::Tipologia && preformati) preformati();
    if (sospensioniErrate) throw EKvaValidation(avMsgSospensioni);
}

QList<Preformato> leggiPreformati(Connection& db, const QString& codiceCommessa) {
    // vincolo holds the id of the customer order linked at level 0 when that order has
    // flag_vincolo_di_magazzino set. If it is empty all stock of the article counts, otherwise
    // only movements whose codice_vincolo_di_magazzino starts with that id. Warehouse AI00 is left
    // out, and FROM ONLY keeps rows of inheriting tables out of the sum. What this job order has
    // already preformed is subtracted: 100 in stock and 30 preformed leave 70 in
    // giacenza_da_preformare.
    RowSet r = db.query(
        "WITH vincolo AS ("
        "  SELECT o.id_ordine_cliente::text AS prefisso FROM legami_pianificazione l"
        "  JOIN ordini_clienti o ON o.id_ordine_cliente = l.id_ordine_cliente"
        "  WHERE l.codice_commessa = :commessa AND l.livello_legame = 0 AND coalesce(o.flag_vincolo_di_magazzino, false)"
        "  LIMIT 1),"
        " preformati AS ("
        "  SELECT p.codice_articolo_preformato, sum(p.quantita_preformati) AS quantita"
        "  FROM lavorazioni_articoli_preformatura p"
        "  JOIN lavorazioni l ON l.id_lavorazione = p.id_lavorazione"
        "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        "  WHERE b.codice_commessa = :commessa GROUP BY p.codice_articolo_preformato)"
        " SELECT x.codice_articolo, x.codice_articolo_preformato, x.fase, f.descrizione_fase,"
        "  coalesce(p.quantita, 0) AS giacenza_preformato,"
        "  coalesce((SELECT sum(m.quantita_movimento) FROM ONLY movimenti_magazzino m"
        "            WHERE m.codice_articolo = x.codice_articolo AND m.codice_magazzino <> 'AI00'"
        "              AND (NOT EXISTS (SELECT 1 FROM vincolo)"
        "                   OR m.codice_vincolo_di_magazzino LIKE (SELECT prefisso FROM vincolo) || '%')), 0)"
        "   - coalesce(p.quantita, 0) AS giacenza_da_preformare"
        " FROM articoli_x_commessa x"
        " LEFT JOIN attivita_x_commessa f ON f.codice_commessa = x.codice_commessa AND f.fase = x.fase"
        " LEFT JOIN preformati p ON p.codice_articolo_preformato = x.codice_articolo_preformato"
        " WHERE x.codice_commessa = :commessa AND coalesce(x.codice_articolo_preformato, '') <> ''"
        " ORDER BY x.fase, x.codice_articolo",
        {{"commessa", codiceCommessa}});
    QList<Preformato> lista;
    for (int i = 0; i < r.rowCount(); ++i) {
        Preformato p;
        p.codiceArticoloDaPreformare = r.at(i, "codice_articolo").asString();
        p.codiceArticoloPreformato = r.at(i, "codice_articolo_preformato").asString();
        p.fase = r.at(i, "fase").asInteger();
        p.descrizioneFase = r.at(i, "descrizione_fase").asString();
        p.giacenzaPreformato = r.at(i, "giacenza_preformato").asDecimal();
        p.giacenzaDaPreformare = r.at(i, "giacenza_da_preformare").asDecimal();
        lista << p;
    }
    return lista;
}

// The list is changed in place. With 70 left to preform, a typed 80 is reported in oltreGiacenza
// and reset to zero; the second test then sees that zero, so the same article is reported in
// senzaQuantita too. Exactly 70 passes.
EsitoPreformati controllaPreformati(QList<Preformato>& preformati) {
    EsitoPreformati esito;
    for (Preformato& p : preformati) {
        if (p.quantitaPreformata > p.giacenzaDaPreformare) {
            esito.oltreGiacenza << p.codiceArticoloDaPreformare;
            p.quantitaPreformata = Decimal();
        }
        if (!(p.quantitaPreformata.sign() > 0)) esito.senzaQuantita << p.codiceArticoloDaPreformare;
    }
    return esito;
}

// Serialized articles are left out because richiesteDellaFase asks for them one by one; an article
// without a class counts as not serialized. The filter must stay equal to the one in
// calcolaMateriePrime, or controllaMateriePrimeCalcolate could demand a calculation that returns
// no rows.
bool distintaConMateriePrime(Connection& db, const QString& codiceCommessa, int fase) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM articoli_x_commessa x"
                           " JOIN articoli a ON a.codice_articolo = x.codice_articolo"
                           " LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
                           " WHERE x.codice_commessa = :commessa AND x.fase = :fase AND NOT coalesce(c.genera_sn, false))",
                           {{"commessa", codiceCommessa}, {"fase", fase}});
}

void controllaMateriePrimeCalcolate(Connection& db, const Lavorazione& l) {
    // The database is asked only when the list is empty. An empty list is accepted if the phase
    // has no raw materials to calculate.
    if (l.materiePrime.isEmpty() && distintaConMateriePrime(db, l.codiceCommessa, l.fase))
        throw EKvaValidation("E' necessario premere 'Calcola Materie Prime'");
}

MateriaPrima dettagliArticolo(Connection& db, const QString& codiceArticolo, const QString& magazzinoFase) {
    MateriaPrima m;
    m.codiceArticolo = codiceArticolo;
    m.magazzino = magazzinoFase;
    RowSet a = db.query("SELECT a.descrizione_articolo, a.codice_unita_misura, coalesce(a.tracciabile, false) AS tracc,"
                        " coalesce(c.genera_distinta, false) AS genera_distinta"
                        " FROM articoli a LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
                        " WHERE a.codice_articolo = :codice",
                        {{"codice", codiceArticolo}});
    // An unknown article comes back with just its code and warehouse, and no error is raised.
    if (a.isEmpty()) return m;
    m.descrizioneArticolo = a.at(0, "descrizione_articolo").asString();
    m.unitaMisura = a.at(0, "codice_unita_misura").asString();
    m.tracciabile = a.at(0, "tracc").asBoolean();
    if (a.at(0, "genera_distinta").asBoolean()) {
        RowSet r = db.query("SELECT revisione_articolo FROM distinta_base WHERE codice_articolo = :codice"
                            " ORDER BY revisione_articolo DESC",
                            {{"codice", codiceArticolo}});
        // The revision is looked up only when the article's class has genera_distinta. A single
        // row gives 0 and several give the highest, so 0, 1 and 2 yield 2. Without rows revisione
        // stays unset, which jsonArticoliConsumati writes as -1.
        if (r.rowCount() == 1) m.revisione = 0;
        else if (r.rowCount() > 1) m.revisione = r.at(0, "revisione_articolo").asInteger();
    }
    return m;
}

QList<MateriaPrima> calcolaMateriePrime(Connection& db, const QString& codiceCommessa, int fase,
                                        const QString& magazzinoFase, const Decimal& base) {
    RowSet righe = db.query("SELECT x.codice_articolo, x.quantita FROM articoli_x_commessa x"
                            " JOIN articoli a ON a.codice_articolo = x.codice_articolo"
                            " LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
                            " WHERE x.codice_commessa = :commessa AND x.fase = :fase AND NOT coalesce(c.genera_sn, false)"
                            " ORDER BY x.id_sequenza_articolo, x.codice_articolo",
                            {{"commessa", codiceCommessa}, {"fase", fase}});
    QList<MateriaPrima> lista;
    for (int i = 0; i < righe.rowCount(); ++i) {
        MateriaPrima m = dettagliArticolo(db, righe.at(i, "codice_articolo").asString(), magazzinoFase);
        // The job order's quantity is multiplied by the base: 0.5 with a base of 12 gives 6. The
        // flag is cleared afterwards, so a calculated row starts out as consumption even where a
        // negative product would have made impostaQtaUsata set riversato.
        m.impostaQtaUsata(righe.at(i, "quantita").asDecimal() * base);
        m.riversato = false;
        lista << m;
    }
    return lista;
}

// ---- the serial section ----

int immagineRichiesta(const QString& codiceInfo) { return codiceInfo.isEmpty() ? 0 : 1; }

// An integer other than 0 is true, so 2 and -1 count like 1. Text that is no integer is true only
// when it spells true, in any letter case; empty text is therefore false.
bool valoreBooleano(const QString& valore) {
    bool numero = false;
    const int n = valore.trimmed().toInt(&numero);
    return numero ? n != 0 : valore.trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

// With fase 30 and precedenteObbligatoria 20 the first form takes the phases up to and including
// 20, the second those from 20 to below 30. Phase 20 itself belongs to both.
FrammentoSql condizioneRegistroSn(const QString& codiceCommessa, int fase, int precedenteObbligatoria,
                                  bool fasiPrecedenti) {
    FrammentoSql condizione = FrammentoSql("codice_commessa = ") + FrammentoSql::valore(codiceCommessa);
    if (fasiPrecedenti) return condizione + FrammentoSql(" AND fase <= ") + FrammentoSql::valore(precedenteObbligatoria);
    return condizione + FrammentoSql(" AND fase >= ") + FrammentoSql::valore(precedenteObbligatoria) + " AND fase < " +
           FrammentoSql::valore(fase);
}

// Empty text means one row. An integer is returned as typed, zero and negative numbers included,
// and anything else gives no value, so that bad input can be told from a count.
std::optional<int> contaRigheDaSelezionare(const QString& testo) {
    if (testo.trimmed().isEmpty()) return 1;
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Both bounds are inclusive and start from 0. For 3 rows out of 10 the result is 0 to 2, or 7 to 9
// when the last ones are wanted; 12 out of 10 sets oltre and is cut to 0 to 9. With n at 0, or no
// rows at all, a ends up one below da, which makes the range empty.
RigheDaSelezionare righeDaSelezionare(int n, int totale, bool ultime) {
    RigheDaSelezionare r;
    r.oltre = n > totale;
    if (r.oltre) n = totale;
    r.da = ultime ? totale - n : 0;
    r.a = ultime ? totale - 1 : n - 1;
    return r;
}

// Two kinds of request share the list: first the serialized components of the phase, then the
// information it requires. Each entry fills either codiceArticoloAggiuntivo or codiceInfo, and
// codiceRichiesta repeats whichever it is. sn is not set here, so the entries are not yet tied to
// a serial; avCaricaSerialNumbers builds the same two kinds for each serial of a stored record.
QList<RichiestaSn> richiesteDellaFase(Connection& db, const QString& codiceCommessa, int fase) {
    const Params p{{"commessa", codiceCommessa}, {"fase", fase}};
    const RowSet aggiuntivi = db.query(
        "SELECT x.codice_articolo, a.descrizione_articolo FROM articoli_x_commessa x"
        " JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        " JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE x.codice_commessa = :commessa AND x.fase = :fase AND coalesce(c.genera_sn, false)"
        " ORDER BY x.id_sequenza_articolo, x.codice_articolo",
        p);
    const RowSet info = db.query("SELECT r.codice_info, d.descrizione_info FROM info_richieste_x_commessa r"
                                 " JOIN info_dati_processo d ON d.codice_info = r.codice_info"
                                 " WHERE r.codice_commessa = :commessa AND r.fase = :fase ORDER BY r.codice_info",
                                 p);
    QList<RichiestaSn> richieste;
    for (int a = 0; a < aggiuntivi.rowCount(); ++a) {
        RichiestaSn r;
        r.codiceArticoloAggiuntivo = r.codiceRichiesta = aggiuntivi.at(a, "codice_articolo").asString();
        r.descrizioneRichiesta = aggiuntivi.at(a, "descrizione_articolo").asString();
        richieste << r;
    }
    for (int k = 0; k < info.rowCount(); ++k) {
        RichiestaSn r;
        r.codiceInfo = r.codiceRichiesta = info.at(k, "codice_info").asString();
        r.descrizioneRichiesta = info.at(k, "descrizione_info").asString();
        richieste << r;
    }
    return richieste;
}

// An empty field is not an error at this point: it becomes -1, which controllaDati refuses at the
// save if a serial is needed. Text that is no integer is refused at once.
int snAggiuntivoDigitato(const QString& dato) {
    const QString d = dato.trimmed();
    if (d.isEmpty()) return -1;
    bool ok = false;
    const int sn = d.toInt(&ok);
    if (!ok) throw EKvaValidation("'" + d + "' non è un valore intero valido");
    return sn;
}

// An empty result means there is no objection: the serial exists for this article and is finished.
// A NULL finito counts as not finished.
QString notaSnAggiuntivo(Connection& db, const QString& codiceArticolo, int sn) {
    const RowSet s = db.query("SELECT coalesce(finito, false) AS finito FROM sn"
                              " WHERE codice_articolo = :articolo AND sn = :sn",
                              {{"articolo", codiceArticolo}, {"sn", sn}});
    if (s.isEmpty()) return "Sn Inesistente per questo Articolo Aggiuntivo Serializzato";
    return s.at(0, "finito").asBoolean() ? QString() : QString("Articolo Aggiuntivo non finito");
}

QStringList infoRichiestePerNc(Connection& db, const QString& codiceNc) {
    const RowSet r = db.query("SELECT codice_info FROM info_richieste_x_nc WHERE codice_nc = :codice ORDER BY codice_info",
                              {{"codice", codiceNc}});
    QStringList codici;
    for (int i = 0; i < r.rowCount(); ++i) codici << r.at(i, "codice_info").asString();
    return codici;
}

QVariant primoLotto(Connection& db, const QString& codiceArticolo) {
    return db.scalarValue(
        "SELECT id_lotto_materiale FROM lotti_materiale WHERE codice_articolo = :a ORDER BY id_lotto_materiale LIMIT 1",
        {{"a", codiceArticolo}});
}

// ---- the save ----

namespace {

// The rows a reopened record is rewritten without. The produced and used
// quantities its last save raised go back down with its movements, so a
// second save does not count them twice: the job order's by the pieces that
// left its last phase for stock, the ticket's by those the record brought to
// its phase.
void avEliminaDatiLavorazione(Connection& db, int id, const Lavorazione& l) {
    const Params p{{"id", id}, {"commessa", l.codiceCommessa}, {"articolo", l.codiceArticolo}};
    // The amount to take back is read from the movements themselves, so this step and the update
    // of articoli_x_commessa further down must run before the movements are deleted at the end. A
    // job order with 50 produced and a record that brought 8 to stock goes back to 42.
    const Decimal prodotta = db.scalar<Decimal>(
        "SELECT coalesce(sum(quantita_movimento), 0) FROM ONLY movimenti_magazzino"
        " WHERE id_lavorazione = :id AND codice_commessa = :commessa AND codice_articolo = :articolo"
        " AND fase IS NULL AND codice_articolo_padre IS NULL",
        p);
    if (!prodotta.isZero())
        db.exec("UPDATE commesse SET quantita_prodotta = quantita_prodotta - :q WHERE codice_commessa = :commessa",
                {{"q", QVariant::fromValue(prodotta)}, {"commessa", l.codiceCommessa}});
    db.exec("UPDATE bolle_di_lavoro b SET quantita_prodotta_bolla = coalesce(b.quantita_prodotta_bolla, 0) - x.pezzi"
            " FROM pezzi_buoni_x_lavorazione x"
            " WHERE x.id_lavorazione = :id AND b.codice_bolla_lavoro = x.codice_bolla_lavoro",
            {{"id", id}});
    // Consumption is stored as a negative quantita_movimento, so adding the sum lowers
    // quantita_utilizzata: 20 used with movements of -6 goes back to 14. Movements with sn_padre,
    // the components built into a serial, are left out.
    db.exec("UPDATE articoli_x_commessa x SET quantita_utilizzata = coalesce(x.quantita_utilizzata, 0) + u.q"
            " FROM (SELECT codice_articolo, sum(quantita_movimento) AS q FROM ONLY movimenti_magazzino"
            "       WHERE id_lavorazione = :id AND codice_commessa = :commessa AND codice_articolo_padre = :articolo"
            "         AND fase_padre = :fase AND sn_padre IS NULL"
            "       GROUP BY codice_articolo) u"
            " WHERE x.codice_commessa = :commessa AND x.fase = :fase AND x.codice_articolo = u.codice_articolo",
            {{"id", id}, {"commessa", l.codiceCommessa}, {"articolo", l.codiceArticolo}, {"fase", l.fase}});
    const Params w{{"id", id}};
    // The rows that refer to the record go before the record itself. The log is not touched here:
    // avInserisciSospensioni replaces it on a save, and eliminaLavorazione deletes it beforehand.
    // Without ONLY, the last statement also reaches tables that inherit from movimenti_magazzino.
    db.exec("DELETE FROM risorse_x_lavorazioni WHERE id_lavorazione = :id", w);
    db.exec("DELETE FROM non_conformita_rilevate WHERE id_lavorazione = :id", w);
    db.exec("DELETE FROM info_rilevate_x_lavorazione WHERE id_lavorazione = :id", w);
    db.exec("DELETE FROM lavorazioni_x_sn WHERE id_lavorazione = :id", w);
    db.exec("DELETE FROM lavorazioni WHERE id_lavorazione = :id", w);
    db.exec("DELETE FROM movimenti_magazzino WHERE id_lavorazione = :id", w);
}

void avInserisciLavorazione(Connection& db, int id, const Lavorazione& l) {
    // Serialized work stores the number of its serials, whatever quantity their labels hold; the
    // other types store the typed quantity.
    const Decimal buoni =
        l.tipo == Tipo::Serializzata ? Decimal(int(l.sn.size())) : leggiQuantita(l.quantitaBuoni);
    const QVariant allestimento =
        !l.idAllestimento.isNull() && l.idAllestimento.toInt() >= 1 ? l.idAllestimento : QVariant();
    try {
        // tempo_standard is copied from the phase at the moment of the save, and is NULL when the
        // phase has no row. The id is given by the caller, so a reopened record gets its old one
        // back.
        db.exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, quantita_buoni, quantita_scarti,"
                " data_ora_inizio, data_ora_fine, rilavorazione, tempo_standard, note_lavorazione, id_allestimento,"
                " tipologia_lavorazione)"
                " SELECT :id, :bolla, :buoni, :scarti, :inizio, :fine, false,"
                " (SELECT f.quantita FROM attivita_x_commessa f WHERE f.codice_commessa = :commessa AND f.fase = :fase),"
                " :note, :allestimento, :tipologia",
                {{"id", id},
                 {"bolla", l.codiceBolla},
                 {"buoni", QVariant::fromValue(buoni)},
                 {"scarti", QVariant::fromValue(leggiQuantita(l.scarti))},
                 {"inizio", l.inizio},
                 {"fine", l.fine},
                 {"commessa", l.codiceCommessa},
                 {"fase", l.fase},
                 {"note", l.note},
                 {"allestimento", allestimento},
                 {"tipologia", l.tipologia}});
    } catch (const EDatabaseError& e) {
        // The message is cut down to the primary text of the database error. The exception leaves
        // salvaLavorazione before its commit.
        throw EKvaError("Errore : " + e.campi().primario);
    }
}

// One table holds two kinds of row: the machine's with a codice_risorsa_tecnologica, the
// operators' with an id_operatore. Queries tell them apart by which column is filled. If the
// machine's row is left out, avInserisciNonConformita finds no destination warehouses.
void avInserisciRisorse(Connection& db, int id, const Lavorazione& l, bool rigaRisorsa) {
    if (rigaRisorsa)
        db.exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (:id, :risorsa)",
                {{"id", id}, {"risorsa", l.risorsa}});
    for (const Operatore& o : l.operatori)
        db.exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (:id, :operatore)",
                {{"id", id}, {"operatore", o.idOperatore}});
}

void avInserisciSospensioni(Connection& db, int id, const Lavorazione& l) {
    // avEliminaDatiLavorazione leaves the log in place, so it is cleared here; otherwise a second
    // save would add its rows to those of the first.
    db.exec("DELETE FROM log_lavorazioni WHERE id_lavorazione = :id", {{"id", id}});
    for (const RigaLog& r : righeLog(l.inizio, l.fine, l.sospensioni))
        db.exec("INSERT INTO log_lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine,"
                " codice_causale_produzione, codice_sospensione) VALUES (:id, :inizio, :fine, :causale, :sospensione)",
                {{"id", id}, {"inizio", r.inizio}, {"fine", r.fine}, {"causale", r.causale},
                 {"sospensione", r.sospensione}});
    // Called once after the last row, so that the function sees the complete log.
    db.exec("SELECT controllo_log_lavorazioni(:id_lavorazione)", {{"id_lavorazione", id}});
}

int avNuovoRapporto(Connection& db, const Lavorazione& l) {
    const int idRnc = KvaDBUtils::GetNextId(db, "id_rnc", KvaDBUtils::GetAnnoEsercizio(db)).toInt();
    // The last operator in the list is entered as responsible. last() needs a list that is not
    // empty, which controllaDati has made sure of before the transaction starts.
    db.exec("INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione) VALUES (:id_rnc, :responsabile)",
            {{"id_rnc", idRnc}, {"responsabile", l.operatori.last().idOperatore}});
    return idRnc;
}

void avInserisciNonConformita(Connection& db, int id, const Lavorazione& l) {
    // Leaving before avNuovoRapporto keeps a record without non-conformities from creating an
    // empty report and using up a number.
    if (l.nonConformita.isEmpty()) return;
    const int idRnc = avNuovoRapporto(db, l);
    // The two warehouses come from the area of the record's machine, so avInserisciRisorse must
    // have written the machine's row already. Without a machine or an area both stay NULL.
    RowSet mag = db.query("SELECT a.codice_magazzino_nc, a.codice_magazzino_scarti FROM risorse_x_lavorazioni x"
                          " JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = x.codice_risorsa_tecnologica"
                          " JOIN aree a ON a.codice_area = r.codice_area WHERE x.id_lavorazione = :id LIMIT 1",
                          {{"id", id}});
    const QVariant magNc = mag.isEmpty() ? QVariant() : mag.value(0, "codice_magazzino_nc");
    const QVariant magScarti = mag.isEmpty() ? QVariant() : mag.value(0, "codice_magazzino_scarti");
    for (const NonConformita& n : l.nonConformita) {
        // id_nc counts within the report: the first row finds no maximum and takes 1, the next
        // takes 2. id_nc_rilevata comes from a counter of its own. A traceable article gets the
        // job order's lot with the lowest id, any other article NULL. The scrap warehouse is
        // chosen when the code has scarto_diretto set, compared without regard to letter case; an
        // unknown code goes to the warehouse for non-conformities.
        db.exec("INSERT INTO non_conformita_rilevate (id_rnc, id_nc, data_ora_rilevazione, codice_nc, descrizione_nc,"
                " codice_articolo, revisione_articolo, quantita, id_lavorazione, id_lotto_materiale, codice_magazzino,"
                " magazzino_destinazione, chiusa, codice_commessa, fase, fase_destinazione, id_nc_rilevata)"
                " SELECT :id_rnc,"
                " (SELECT CASE WHEN coalesce(max(id_nc), 0) <= 0 THEN 1 ELSE max(id_nc) + 1 END"
                "    FROM non_conformita_rilevate WHERE id_rnc = :id_rnc),"
                " :fine, :codice_nc, :descrizione_nc, :articolo, :revisione, :quantita, :id,"
                " CASE WHEN (SELECT coalesce(tracciabile, false) FROM articoli WHERE codice_articolo = :articolo)"
                "      THEN (SELECT id_lotto_materiale FROM lotti_materiale WHERE codice_commessa = :commessa"
                "             ORDER BY id_lotto_materiale LIMIT 1) END,"
                " :magazzino_fase,"
                " CASE WHEN coalesce((SELECT scarto_diretto FROM codifica_non_conformita"
                "                      WHERE lower(codice_nc) = lower(:codice_nc) LIMIT 1), false)"
                "      THEN :mag_scarti ELSE :mag_nc END,"
                " false, :commessa, :fase, :fase, get_next_id('id_NC', 0)",
                {{"id_rnc", idRnc},
                 {"fine", l.fine},
                 {"codice_nc", n.codiceNc},
                 {"descrizione_nc", n.descrizioneNc},
                 {"articolo", l.codiceArticolo},
                 {"revisione", l.revisioneArticolo},
                 {"quantita", QVariant::fromValue(n.quantita)},
                 {"id", id},
                 {"commessa", l.codiceCommessa},
                 {"magazzino_fase", l.magazzinoFase},
                 {"mag_scarti", magScarti},
                 {"mag_nc", magNc},
                 {"fase", l.fase}});
    }
}

// A serial this record did not hold yet must still stand before the phase:
// another station that advanced it meanwhile wins, and this save is refused.
void avBloccaSerialNumber(Connection& db, const Lavorazione& l, const SnLavorato& s) {
    const Params p{{"articolo", l.codiceArticolo}, {"sn", s.sn}};
    // lavorazioni_x_sn_old exists only while a reopened record is being saved, so l.modifica must
    // be tested before the query runs. The serials found there already reached this phase through
    // this same record and would fail the test below.
    if (l.modifica && db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM lavorazioni_x_sn_old"
                                      " WHERE codice_articolo = :articolo AND sn = :sn)",
                                      p))
        return;
    // FOR UPDATE holds the serial until the transaction ends, so its phase cannot move between
    // this test and the update in avMovimentaMagazzino. For phase 30 a serial at 20 passes; one at
    // 30 or beyond, or one that does not exist, is refused.
    const RowSet r = db.query("SELECT fase FROM sn WHERE codice_articolo = :articolo AND sn = :sn FOR UPDATE", p);
    if (r.isEmpty() || r.at(0, "fase").asInteger() >= l.fase) throw ERecordModificato(0);
}

void avInserisciSerialNumbers(Connection& db, int id, const Lavorazione& l) {
    // All serials are locked and tested before the first row is written, and a single refused one
    // stops the whole save.
    for (const SnLavorato& s : l.sn) avBloccaSerialNumber(db, l, s);
    for (const SnLavorato& s : l.sn)
        db.exec("INSERT INTO lavorazioni_x_sn (codice_articolo, revisione_articolo, data_ora_inizio_lavorazione_sn, fase,"
                " sn, id_lavorazione, scarto, data_ora_fine_lavorazione_sn)"
                " VALUES (:articolo, :revisione, :inizio, :fase, :sn, :id, false, :fine)",
                {{"articolo", l.codiceArticolo}, {"revisione", l.revisioneArticolo}, {"inizio", l.inizio},
                 {"fase", l.fase}, {"sn", s.sn}, {"id", id}, {"fine", l.fine}});
}

void avInserisciAggiuntivi(Connection& db, int id, const Lavorazione& l) {
    // Zero means that no movement header exists yet. It is created at the first component and
    // shared by those that follow, so a record with nothing but information requests creates none.
    int testata = 0;
    for (const RichiestaSn& r : l.richieste) {
        if (r.informazione()) {
            db.exec("INSERT INTO info_rilevate_x_lavorazione (codice_info, id_lavorazione, sn, dati_info, codice_articolo)"
                    " VALUES (:codice_info, :id, :sn, :dato, :articolo)",
                    {{"codice_info", r.codiceInfo}, {"id", id}, {"sn", r.sn}, {"dato", r.datoRichiesta},
                     {"articolo", l.codiceArticolo}});
            continue;
        }
        // Ties the component to the serial it was built into. avCaricaSerialNumbers finds the
        // components again through sn_base and codice_articolo_base when the record is reopened.
        db.exec("UPDATE sn SET sn_base = :sn_base, codice_articolo_base = :articolo_base"
                " WHERE sn = :sn AND codice_articolo = :articolo",
                {{"sn_base", r.sn}, {"articolo_base", l.codiceArticolo}, {"sn", r.snAggiuntivo},
                 {"articolo", r.codiceArticoloAggiuntivo}});
        // The component's lot is reached through the job order that made its serial, the lowest id
        // if there are several. Without a lot the save stops, and the link just written is never
        // committed.
        const QVariant lotto = db.scalarValue(
            "SELECT l.id_lotto_materiale FROM lotti_materiale l JOIN sn s ON s.codice_commessa = l.codice_commessa"
            " WHERE s.codice_articolo = :articolo AND s.sn = :sn ORDER BY l.id_lotto_materiale LIMIT 1",
            {{"articolo", r.codiceArticoloAggiuntivo}, {"sn", r.snAggiuntivo}});
        if (lotto.isNull())
            throw EKvaValidation("Non corrisponde nessun lotto materiale per l'articolo :" + r.codiceArticoloAggiuntivo +
                                 " ed il Sn :" + QString::number(r.snAggiuntivo));
        if (testata == 0) testata = movimenti::nuovaTestata(db);
        movimenti::RigaMovimento m;
        m.codiceArticolo = r.codiceArticoloAggiuntivo;
        m.dataEOra = l.fine;
        m.codiceCausale = "800";
        m.codiceMagazzino = l.magazzinoFase;
        // A serial stands for one piece, and consumption is written as a negative quantity.
        m.quantita = -1;
        m.idMovimentoInterno = testata;
        m.idLottoMateriale = lotto;
        m.codiceCommessa = l.codiceCommessa;
        m.revisioneArticolo = l.revisioneArticolo;
        m.sn = r.snAggiuntivo;
        m.idLavorazione = id;
        m.codiceArticoloPadre = l.codiceArticolo;
        m.revisioneArticoloPadre = l.revisioneArticolo;
        const qint64 idMovimento = movimenti::inserisciMovimento(db, m);
        // The parent's phase and serial are added by a separate update on the id just returned.
        // sn_padre marks the row as a component of a serial, which is how avEliminaDatiLavorazione
        // leaves it out when it takes back used quantities.
        db.exec("UPDATE movimenti_magazzino SET fase_padre = :fase, sn_padre = :sn_padre, scarto = false"
                " WHERE id_movimento_magazzino = :id_movimento",
                {{"fase", l.fase}, {"sn_padre", r.sn}, {"id_movimento", idMovimento}});
    }
}

// Kind 0 writes its serial report only when there are serial
// non-conformities; each one keeps the information recorded for it.
void avInserisciNonConformitaSn(Connection& db, int id, const Lavorazione& l) {
    if (l.snNonConformi.isEmpty()) return;
    const int idRnc = avNuovoRapporto(db, l);
    for (const SnNonConforme& n : l.snNonConformi) {
        // Each row stands for one serial, hence the quantity of 1, and the warehouse is MNC
        // whatever the machine's area. If the serial's job order has no lot, 0 is stored. The
        // returned id links the information rows below to this non-conformity.
        const int idNcRilevata = db.scalar<int>(
            "INSERT INTO non_conformita_rilevate (id_rnc, id_nc, data_ora_rilevazione, codice_nc, descrizione_nc,"
            " codice_articolo, revisione_articolo, quantita, id_lavorazione, sn, codice_magazzino, codice_commessa, fase,"
            " chiusa, id_nc_rilevata, id_lotto_materiale)"
            " SELECT :id_rnc,"
            " (SELECT CASE WHEN coalesce(max(id_nc), 0) <= 0 THEN 1 ELSE max(id_nc) + 1 END"
            "    FROM non_conformita_rilevate WHERE id_rnc = :id_rnc),"
            " :fine, :codice_nc, :descrizione_nc, :articolo, :revisione, 1, :id, :sn, 'MNC', :commessa, :fase, false,"
            " get_next_id('id_NC', 0),"
            " coalesce((SELECT l.id_lotto_materiale FROM lotti_materiale l JOIN sn s ON s.codice_commessa = l.codice_commessa"
            "            WHERE s.codice_articolo = :articolo AND s.sn = :sn ORDER BY l.id_lotto_materiale LIMIT 1), 0)"
            " RETURNING id_nc_rilevata",
            {{"id_rnc", idRnc}, {"fine", l.fine}, {"codice_nc", n.codiceNc}, {"descrizione_nc", n.descrizioneNc},
             {"articolo", l.codiceArticolo}, {"revisione", l.revisioneArticolo}, {"id", id}, {"sn", n.sn},
             {"commessa", l.codiceCommessa}, {"fase", l.fase}});
        // infoNc is one flat list for the whole record, so the entries of this serial and code are
        // picked out, with letter case ignored in the code. An entry that would break a unique key
        // is skipped and does not fail the save.
        for (const InfoNc& i : l.infoNc)
            if (i.sn == n.sn && i.codiceNc.compare(n.codiceNc, Qt::CaseInsensitive) == 0)
                db.exec("INSERT INTO info_rilevate_x_nc (id_nc_rilevata, codice_info, dato_info)"
                        " VALUES (:id_nc, :codice_info, :dato) ON CONFLICT DO NOTHING",
                        {{"id_nc", idNcRilevata}, {"codice_info", i.codiceInfo}, {"dato", i.datoInfo}});
    }
}

void avRipristinaFasiSnRimossi(Connection& db, int id) {
    // A serial taken out of the reopened record goes back to the highest phase it still has in
    // other records: recorded at 10 and 20 and now removed from 30, it returns to 20. This works
    // only after the old rows are deleted and the new ones inserted, since the maximum would
    // otherwise still include this record. A serial with no other recording keeps its phase.
    db.exec("UPDATE sn s SET fase = m.fase"
            " FROM (SELECT o.codice_articolo, o.sn,"
            "        (SELECT max(x.fase) FROM lavorazioni_x_sn x"
            "          WHERE x.codice_articolo = o.codice_articolo AND x.sn = o.sn) AS fase"
            "       FROM lavorazioni_x_sn_old o"
            "      WHERE NOT EXISTS (SELECT 1 FROM lavorazioni_x_sn n WHERE n.id_lavorazione = :id"
            "                         AND n.codice_articolo = o.codice_articolo AND n.sn = o.sn)) m"
            " WHERE s.codice_articolo = m.codice_articolo AND s.sn = m.sn AND m.fase IS NOT NULL",
            {{"id", id}});
    // Dropping the table here frees its name before the commit, so it could be created again
    // within the same transaction.
    db.exec("DROP TABLE lavorazioni_x_sn_old");
}

void avMovimentaMagazzino(Connection& db, int id, const Lavorazione& l) {
    // Preformed quantities are written before the good pieces are looked at, so they are kept even
    // when the method returns early because there are none.
    if (l.tipo == Tipo::Tipologia)
        for (const Preformato& p : l.preformati)
            if (p.quantitaPreformata.sign() > 0)
                db.exec("INSERT INTO lavorazioni_articoli_preformatura (codice_articolo_da_preformare,"
                        " codice_articolo_preformato, id_lavorazione, quantita_preformati)"
                        " VALUES (:da_preformare, :preformato, :id, :quantita)",
                        {{"da_preformare", p.codiceArticoloDaPreformare}, {"preformato", p.codiceArticoloPreformato},
                         {"id", id}, {"quantita", QVariant::fromValue(p.quantitaPreformata)}});
    if (l.tipo != Tipo::Serializzata) {
        const Decimal buoni = leggiQuantita(l.quantitaBuoni);
        // Without good pieces nothing is posted, and the call that would consume the listed
        // materials is skipped as well.
        if (buoni.isZero()) return;
        db.exec("SELECT acq.avanzamento_quantita_buoni_json_mp(:id_lavorazione, :quantita_buoni, :sn, :data_ora_fine,"
                " CAST(:json_articoli_consumati AS json))",
                {{"id_lavorazione", id}, {"quantita_buoni", QVariant::fromValue(buoni)}, {"sn", QVariant()},
                 {"data_ora_fine", l.fine},
                 {"json_articoli_consumati", QString::fromUtf8(jsonArticoliConsumati(l.materiePrime, 1))}});
        return;
    }
    if (l.sn.isEmpty()) return;
    // The materials are entered for the whole record, while the posting below runs once per
    // serial. Each call therefore carries an equal part: 6 units and 4 serials give 1.5 per call,
    // 6 in all. The text is the same for all serials and is built once.
    const QString json = QString::fromUtf8(jsonArticoliConsumati(l.materiePrime, int(l.sn.size())));
    for (const SnLavorato& s : l.sn) {
        db.exec("SELECT acq.avanzamento_quantita_buoni_json_mp(:id_lavorazione, :quantita_buoni, :sn, :data_ora_fine,"
                " CAST(:json_articoli_consumati AS json))",
                {{"id_lavorazione", id}, {"quantita_buoni", QVariant::fromValue(s.quantitaPerEtichetta)},
                 {"sn", s.sn}, {"data_ora_fine", l.fine}, {"json_articoli_consumati", json}});
        // The phase only moves forward: a serial already at this phase or beyond keeps the one it
        // has.
        db.exec("UPDATE sn SET fase = :fase WHERE sn = :sn AND codice_commessa = :commessa AND fase < :fase",
                {{"fase", l.fase}, {"sn", s.sn}, {"commessa", l.codiceCommessa}});
    }
    // The record's rows in movimenti_magazzino_in_corso are moved over once all serials are
    // posted, copied first and deleted afterwards. SELECT * assigns by position, so the two tables
    // must keep the same columns in the same order.
    db.exec("INSERT INTO movimenti_magazzino SELECT * FROM movimenti_magazzino_in_corso WHERE id_lavorazione = :id",
            {{"id", id}});
    db.exec("DELETE FROM movimenti_magazzino_in_corso WHERE id_lavorazione = :id", {{"id", id}});
}

// The ticket as the window read it. A recording by another station moved
// the previous phase's pieces (or, at the last phase, the ticket's produced
// quantity) meanwhile: what this window was about to record no longer holds.
void avControllaBolla(Connection& db, const Lavorazione& l) {
    // In PostgreSQL xmin changes with each update of the row, so it serves as the row's version.
    // This must run before avEliminaDatiLavorazione, which updates the ticket and would change the
    // version within our own transaction. The lock is taken even when there is nothing to compare,
    // so two recordings on one ticket follow one another.
    const GuardiaDocumento bolla = GuardiaDocumento::blocca(
        db,
        "SELECT CAST(xmin AS text) AS versione,"
        " pezzi_fase_precedente(codice_bolla_lavoro) AS pezzi_fase_precedente"
        " FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :bolla FOR UPDATE",
        {{"bolla", l.codiceBolla}});
    // A recording made without reading the ticket (a terminal's) has nothing to compare.
    if (!l.bollaLetta) return;
    bolla.richiediUguale("versione", l.versioneBolla).richiediUguale("pezzi_fase_precedente", l.pezziFasePrecedente);
}

void avRiscriviTempiRisorse(Connection& db, const RowSet& copia) {
    // The copy dates from before the old rows were deleted. avInserisciRisorse writes none of
    // these columns, so the values the record had are put back here, on the machine's row only.
    // For a new record the copy is empty and nothing runs.
    for (int i = 0; i < copia.rowCount(); ++i)
        db.exec("UPDATE public.risorse_x_lavorazioni SET tempo_effettivo_risorsa = :ter,"
                " tempo_effettivo_sospensione = :tes, tempo_netto_lavorazione = :tnl, tempo_netto_sospensione = :tns,"
                " percentuale_uomo_utilizzata = :puu, tempo_risorsa_attiva = :tra, risorsa_attiva = :ra"
                " WHERE id_lavorazione = :id AND codice_risorsa_tecnologica IS NOT NULL",
                {{"ter", copia.value(i, "tempo_effettivo_risorsa")},
                 {"tes", copia.value(i, "tempo_effettivo_sospensione")},
                 {"tnl", copia.value(i, "tempo_netto_lavorazione")},
                 {"tns", copia.value(i, "tempo_netto_sospensione")},
                 {"puu", copia.value(i, "percentuale_uomo_utilizzata")},
                 {"tra", copia.value(i, "tempo_risorsa_attiva")},
                 {"ra", copia.value(i, "risorsa_attiva")},
                 {"id", copia.value(i, "id_lavorazione")}});
}

}  // namespace

// The condition is what refuses a closed job order when bloccaCommessa locks it. A NULL chiusa
// counts as open.
const ComandoDocumento ComandoRegistraLavorazione(commesse::TipoCommessa,
                                                  QStringLiteral("Registrazione delle lavorazioni"),
                                                  {{"coalesce(d.chiusa, false)", ErroreCommessaChiusa}});

GuardiaDocumento bloccaCommessa(Connection& db, const QString& codiceBolla) {
    // The ticket tells which job order to lock, but it is read without a lock of its own. By the
    // time the job order's lock is obtained the answer may be out of date, which is why the ticket
    // is asked for a second time below.
    const QVariant codice = db.scalarValue("SELECT codice_commessa FROM bolle_di_lavoro WHERE codice_bolla_lavoro = :bolla",
                                           {{"bolla", codiceBolla}});
    if (valori::nullo(codice)) throw ERecordModificato(0);
    ComandoRegistraLavorazione.bloccaSenzaCopia(db, codice);
    // The lock is held, a closed job order refused: the ticket asked again in
    // a statement of its own, which does not wait (an undo of the launch removes it).
    GuardiaDocumento commessa = GuardiaDocumento::blocca(
        db,
        "SELECT c.codice_commessa FROM commesse c"
        " WHERE c.codice_commessa = :c AND EXISTS (SELECT 1 FROM bolle_di_lavoro b"
        "   WHERE b.codice_bolla_lavoro = :bolla AND b.codice_commessa = c.codice_commessa)"
        " FOR UPDATE",
        {{"c", codice}, {"bolla", codiceBolla}});
    return commessa;
}

GuardiaDocumento bloccaLavorazioneSenzaCopia(Connection& db, int idLavorazione) {
    // The job order is locked first and the record second, the same order a save follows. Taking
    // them the other way round could leave two stations waiting for each other.
    const QString bolla = bollaDellaLavorazione(db, idLavorazione);
    if (bolla.isEmpty()) throw ERecordModificato(0);
    const GuardiaDocumento commessa = bloccaCommessa(db, bolla);
    // FOR UPDATE OF l names the record alone, because PostgreSQL refuses to lock the nullable side
    // of an outer join. in_corso is true when the record has no end time or still has an open row
    // in lavorazioni_in_corso, and such work is refused below.
    GuardiaDocumento lavorazione = GuardiaDocumento::blocca(
        db,
        "SELECT l.codice_bolla_lavoro, b.codice_commessa, b.fase, c.codice_articolo, CAST(l.xmin AS text) AS versione,"
        " l.data_ora_fine IS NULL OR EXISTS (SELECT 1 FROM lavorazioni_in_corso i"
        "                                     WHERE i.id_lavorazione = l.id_lavorazione AND i.data_ora_fine IS NULL)"
        "   AS in_corso"
        " FROM lavorazioni l"
        " LEFT JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        " LEFT JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " WHERE l.id_lavorazione = :id FOR UPDATE OF l",
        {{"id", idLavorazione}});
    // Moved to another job order's ticket before the lock: the lock taken is not its own.
    lavorazione.richiediUguale("codice_commessa", commessa.value("codice_commessa"));
    lavorazione.rifiutaSe(lavorazione.at("in_corso").asBoolean(), ErroreLavorazioneInCorso);
    return lavorazione;
}

GuardiaDocumento bloccaLavorazione(Connection& db, int idLavorazione, const QVariant& versione) {
    GuardiaDocumento lavorazione = bloccaLavorazioneSenzaCopia(db, idLavorazione);
    // Compared only once the lock is held; before that another transaction could still change the
    // record after the comparison.
    lavorazione.richiediUguale("versione", versione);
    return lavorazione;
}

void eliminaLavorazione(Connection& db, int idLavorazione) {
    // No transaction is opened here, so the caller has to hold one: row locks last only until it
    // ends, and the deletes have to stand or fall together. Running work is refused, but no
    // version is compared.
    const GuardiaDocumento r = bloccaLavorazioneSenzaCopia(db, idLavorazione);
    // Only what avEliminaDatiLavorazione needs is filled, taken from the row just locked. If that
    // method starts to read another field, it must be set here too.
    Lavorazione l;
    l.codiceBolla = r.at("codice_bolla_lavoro").asString();
    l.codiceCommessa = r.at("codice_commessa").asString();
    l.codiceArticolo = r.at("codice_articolo").asString();
    l.fase = r.at("fase").asInteger();
    const Params p{{"id", idLavorazione}};
    db.exec("DELETE FROM log_lavorazioni WHERE id_lavorazione = :id", p);
    // The ended rows of the time it ran would still show the work in the
    // monitor's list of every work.
    db.exec("DELETE FROM log_lavorazioni_in_corso WHERE id_lavorazione = :id", p);
    db.exec("DELETE FROM risorse_x_lavorazioni_in_corso WHERE id_lavorazione = :id", p);
    db.exec("DELETE FROM lavorazioni_in_corso WHERE id_lavorazione = :id", p);
    avEliminaDatiLavorazione(db, idLavorazione, l);
}

int salvaLavorazione(Connection& db, const Lavorazione& l, const Passo& passo) {
    return salvaLavorazione(db, l, passo, OpzioniSalvataggio{});
}

int salvaLavorazione(Connection& db, const Lavorazione& l, const Passo& passo, const OpzioniSalvataggio& opzioni) {
    // Input errors are found before the transaction starts, so they take no locks and use up no
    // numbers.
    controllaDati(l);
    // The bar never goes back: a step listed earlier than it runs keeps the position reached.
    const AvvisiSalvataggio& a = opzioni.avvisi;
    int raggiunta = 0;
    const auto avviso = [&](const AvvisoPasso& p) {
        // A step with an empty text is skipped and does not move the bar. Steps at 10, 40 and 30
        // are reported at 10, 40 and 40.
        if (p.testo.isEmpty()) return;
        raggiunta = std::max(raggiunta, p.posizione);
        avAvvisa(passo, p.testo, raggiunta);
    };
    avviso(a.avvio);
    // Everything from here to uow.commit belongs to one unit of work, and an exception on the way
    // leaves without committing.
    UnitOfWork uow(db);
    int id = l.idLavorazione;
    // Another station saving on the same job order waits here for our commit.
    if (l.modifica) bloccaLavorazione(db, id, l.versioneLavorazione);
    else bloccaCommessa(db, l.codiceBolla);
    avControllaBolla(db, l);
    if (l.modifica) {
        if (l.tipo == Tipo::Serializzata) {
            // Serials that have since been worked in later phases block the rewrite. They are
            // counted before anything of the record is deleted.
            const int oltre = KvaDBUtils::ContaSNOltreFase(db, l.codiceCommessa, l.fase, id);
            if (oltre > 0)
                throw EKvaValidation("Impossibile movimentare/rilavorare\rCi sono " + QString::number(oltre) +
                                     " serial numbers successivamente lavorati");
            // Remembers the serials the record held, before avEliminaDatiLavorazione deletes them.
            // avBloccaSerialNumber uses the table to let them pass, avRipristinaFasiSnRimossi to
            // find those that were taken out.
            db.exec("CREATE TEMP TABLE lavorazioni_x_sn_old ON COMMIT DROP AS"
                    " SELECT * FROM lavorazioni_x_sn WHERE id_lavorazione = :id",
                    {{"id", id}});
        }
    } else {
        id = KvaDBUtils::GetNextId(db, "id_lavorazione", 0).toInt();
    }
    avviso(a.preparazione);
    // Read before the delete, because avRiscriviTempiRisorse needs the old times at the end. For a
    // new id the result is empty.
    const RowSet copiaRisorse = db.query(
        "SELECT * FROM risorse_x_lavorazioni WHERE id_lavorazione = :id AND codice_risorsa_tecnologica IS NOT NULL",
        {{"id", id}});
    // From here on the order counts. The old record goes before the new one takes its id, the
    // resources come before the non-conformities that look up the machine's area, and stock comes
    // last because it advances the serials' phases that avBloccaSerialNumber tests.
    if (l.modifica) avEliminaDatiLavorazione(db, id, l);
    avviso(a.lavorazione);
    avInserisciLavorazione(db, id, l);
    avviso(a.risorse);
    avInserisciRisorse(db, id, l, opzioni.rigaRisorsa);
    avviso(a.sospensioni);
    avInserisciSospensioni(db, id, l);
    if (l.tipo != Tipo::Serializzata) {
        avviso(a.nonConformita);
        avInserisciNonConformita(db, id, l);
    } else {
        avviso(a.serial);
        avInserisciSerialNumbers(db, id, l);
        avviso(a.aggiuntivi);
        avInserisciAggiuntivi(db, id, l);
        avviso(a.nonConformitaSn);
        avInserisciNonConformitaSn(db, id, l);
        if (l.modifica) avRipristinaFasiSnRimossi(db, id);
    }
    avviso(a.magazzino);
    // A movimentaMagazzino supplied by the caller replaces the standard one completely, including
    // its rows for preformed articles and the advance of the serials' phases.
    if (opzioni.movimentaMagazzino) opzioni.movimentaMagazzino(db, id, l);
    else avMovimentaMagazzino(db, id, l);
    if (opzioni.riscriviTempiRisorse) avRiscriviTempiRisorse(db, copiaRisorse);
    uow.commit();
    avviso(a.completato);
    // No value changes, but the update writes a new row version and so a new xmin. A version read
    // earlier is out of date from here on, and a caller that keeps the record open must read it
    // again with versioneLavorazione. Since the commit is past, an error here reaches the caller
    // with the recording already stored.
    db.exec("UPDATE lavorazioni SET quantita_buoni = quantita_buoni WHERE id_lavorazione = :id", {{"id", id}});
    return id;
}

// ---- reading ----

Ticket leggiTicket(Connection& db, const QString& codiceBolla) {
    // Job order and article are joined strictly, so a ticket without them is reported as
    // inesistente; class, activity, phase and machine may be missing and just leave their fields
    // empty. versione and pezzi_fase_precedente are read in the same statement, as the pair that
    // avControllaBolla compares at the save.
    RowSet r = db.query(
        "SELECT b.codice_bolla_lavoro, b.codice_commessa, b.fase, b.codice_attivita, t.nome_attivita,"
        " c.codice_articolo, a.descrizione_articolo, c.revisione_articolo, a.codice_unita_misura,"
        " coalesce(a.tracciabile, false) AS tracciabile, coalesce(k.genera_sn, false) AS genera_sn, c.quantita_totale,"
        " f.codice_magazzino, coalesce(f.flag_prevede_allestimento, false) AS prevede_allestimento,"
        " b.codice_risorsa_tecnologica_associata, r.descrizione_risorsa_tecnologica,"
        " CAST(b.xmin AS text) AS versione, pezzi_fase_precedente(b.codice_bolla_lavoro) AS pezzi_fase_precedente"
        " FROM bolle_di_lavoro b"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " LEFT JOIN attivita t ON t.codice_attivita = b.codice_attivita"
        " LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
        " LEFT JOIN risorse_tecnologiche r ON r.codice_risorsa_tecnologica = b.codice_risorsa_tecnologica_associata"
        " WHERE b.codice_bolla_lavoro = :bolla",
        {{"bolla", codiceBolla}});
    if (r.isEmpty()) throw EKvaError("Bolla di lavoro " + codiceBolla + " inesistente");
    Ticket t;
    t.codiceBolla = r.at(0, "codice_bolla_lavoro").asString();
    t.codiceCommessa = r.at(0, "codice_commessa").asString();
    t.fase = r.at(0, "fase").asInteger();
    t.codiceAttivita = r.at(0, "codice_attivita").asString();
    t.nomeAttivita = r.at(0, "nome_attivita").asString();
    t.codiceArticolo = r.at(0, "codice_articolo").asString();
    t.descrizioneArticolo = r.at(0, "descrizione_articolo").asString();
    t.revisioneArticolo = r.value(0, "revisione_articolo");
    t.unitaMisura = r.at(0, "codice_unita_misura").asString();
    t.tracciabile = r.at(0, "tracciabile").asBoolean();
    t.generaSn = r.at(0, "genera_sn").asBoolean();
    t.quantitaTotale = r.at(0, "quantita_totale").asDecimal();
    t.magazzinoFase = r.at(0, "codice_magazzino").asString();
    t.prevedeAllestimento = r.at(0, "prevede_allestimento").asBoolean();
    t.risorsaAssociata = r.at(0, "codice_risorsa_tecnologica_associata").asString();
    t.descrizioneRisorsa = r.at(0, "descrizione_risorsa_tecnologica").asString();
    t.versione = r.at(0, "versione").asString();
    t.pezziFasePrecedente = r.at(0, "pezzi_fase_precedente").asDecimal();
    return t;
}

void impostaTicket(Lavorazione& l, const Ticket& t) {
    l.codiceBolla = t.codiceBolla;
    l.codiceCommessa = t.codiceCommessa;
    l.codiceArticolo = t.codiceArticolo;
    l.revisioneArticolo = t.revisioneArticolo;
    l.fase = t.fase;
    l.magazzinoFase = t.magazzinoFase;
    // Turns on the comparison in avControllaBolla. Without this flag the save still locks the
    // ticket but accepts it in whatever state it is.
    l.bollaLetta = true;
    l.versioneBolla = t.versione;
    l.pezziFasePrecedente = QVariant::fromValue(t.pezziFasePrecedente);
}

QString versioneLavorazione(Connection& db, int idLavorazione) {
    // xmin is cast to text exactly as in bloccaLavorazioneSenzaCopia, whose value it is later
    // compared with, so the two must keep the same form.
    return db.scalarValue("SELECT CAST(xmin AS text) FROM lavorazioni WHERE id_lavorazione = :id",
                          {{"id", idLavorazione}})
        .toString();
}

QString bollaDellaLavorazione(Connection& db, int idLavorazione) {
    // bloccaLavorazioneSenzaCopia takes an empty text from here as a sign that the record is gone.
    return db.scalarValue("SELECT codice_bolla_lavoro FROM lavorazioni WHERE id_lavorazione = :id",
                          {{"id", idLavorazione}})
        .toString();
}

namespace {

void avCaricaSerialNumbers(Connection& db, int id, const Ticket& t, Lavorazione& l) {
    const Params p{{"id", id}, {"articolo", t.codiceArticolo}, {"fase", t.fase}, {"commessa", t.codiceCommessa}};
    // The serials are read from the record's stock movements and not from lavorazioni_x_sn. The
    // movements taken are those at a phase below the ticket's, so fase holds an earlier phase than
    // the one recorded; DISTINCT folds repeated movements into one row.
    RowSet sn = db.query("SELECT DISTINCT m.sn, s.custom_sn, m.fase, s.quantita_per_etichetta"
                         " FROM ONLY movimenti_magazzino m"
                         " JOIN sn s ON s.codice_articolo = m.codice_articolo AND s.sn = m.sn"
                         " WHERE m.id_lavorazione = :id AND m.codice_articolo = :articolo AND m.fase < :fase"
                         " ORDER BY m.sn",
                         p);
    RowSet figli = db.query("SELECT s.codice_articolo, s.sn, s.sn_base FROM sn s"
                            " WHERE s.codice_articolo_base = :articolo AND s.sn_base IN"
                            "   (SELECT m.sn FROM ONLY movimenti_magazzino m WHERE m.id_lavorazione = :id"
                            "     AND m.codice_articolo = :articolo AND m.fase < :fase)"
                            " ORDER BY s.codice_articolo, s.sn",
                            p);
    RowSet info = db.query("SELECT r.codice_info, d.descrizione_info FROM info_richieste_x_commessa r"
                           " JOIN info_dati_processo d ON d.codice_info = r.codice_info"
                           " WHERE r.codice_commessa = :commessa AND r.fase = :fase ORDER BY r.codice_info",
                           p);
    RowSet valori = db.query("SELECT sn, codice_info, dati_info FROM info_rilevate_x_lavorazione"
                             " WHERE id_lavorazione = :id",
                             p);
    for (int i = 0; i < sn.rowCount(); ++i) {
        SnLavorato s;
        s.sn = sn.at(i, "sn").asInteger();
        s.customSn = sn.at(i, "custom_sn").asString();
        s.fase = sn.at(i, "fase").asInteger();
        s.quantitaPerEtichetta = sn.at(i, "quantita_per_etichetta").asDecimal();
        l.sn << s;
        for (int f = 0; f < figli.rowCount(); ++f) {
            // The queries run once for the whole record and their rows are matched to each serial
            // here, so the number of queries does not grow with the number of serials.
            if (figli.at(f, "sn_base").asInteger() != s.sn) continue;
            RichiestaSn r;
            r.sn = s.sn;
            r.codiceArticoloAggiuntivo = r.codiceRichiesta = r.descrizioneRichiesta =
                figli.at(f, "codice_articolo").asString();
            r.snAggiuntivo = figli.at(f, "sn").asInteger();
            r.datoRichiesta = QString::number(r.snAggiuntivo);
            l.richieste << r;
        }
        // All information the phase requires gets an entry, answered or not: 2 serials and 3 codes
        // give 6 entries, with datoRichiesta left empty where nothing was recorded.
        for (int k = 0; k < info.rowCount(); ++k) {
            RichiestaSn r;
            r.sn = s.sn;
            r.codiceInfo = r.codiceRichiesta = info.at(k, "codice_info").asString();
            r.descrizioneRichiesta = info.at(k, "descrizione_info").asString();
            for (int v = 0; v < valori.rowCount(); ++v)
                if (valori.at(v, "sn").asInteger() == s.sn && valori.at(v, "codice_info").asString() == r.codiceInfo)
                    r.datoRichiesta = valori.at(v, "dati_info").asString();
            l.richieste << r;
        }
    }
    RowSet nc = db.query("SELECT id_nc_rilevata, sn, fase, codice_nc, descrizione_nc FROM non_conformita_rilevate"
                         " WHERE id_lavorazione = :id AND sn IS NOT NULL ORDER BY id_nc_rilevata",
                         p);
    for (int i = 0; i < nc.rowCount(); ++i)
        l.snNonConformi << SnNonConforme{nc.at(i, "sn").asInteger(), nc.at(i, "fase").asInteger(),
                                         nc.at(i, "codice_nc").asString(), nc.at(i, "descrizione_nc").asString()};
    // Each entry keeps its serial and non-conformity code, because a save gives the
    // non-conformities new ids and avInserisciNonConformitaSn matches the information by these
    // two.
    RowSet infoNc = db.query("SELECT n.sn, n.fase, n.codice_nc, i.codice_info, i.dato_info FROM info_rilevate_x_nc i"
                             " JOIN non_conformita_rilevate n ON n.id_nc_rilevata = i.id_nc_rilevata"
                             " WHERE n.id_lavorazione = :id ORDER BY n.id_nc_rilevata, i.codice_info",
                             p);
    for (int i = 0; i < infoNc.rowCount(); ++i)
        l.infoNc << InfoNc{infoNc.at(i, "sn").asInteger(), infoNc.at(i, "fase").asInteger(),
                           infoNc.at(i, "codice_nc").asString(), infoNc.at(i, "codice_info").asString(),
                           infoNc.at(i, "dato_info").asString()};
}

void avCaricaMateriePrime(Connection& db, int id, const Ticket& t, Lavorazione& l) {
    // Components are the movements with a parent article. Serialized ones are left out because
    // avCaricaSerialNumbers returns them as requests. Grouping by lot and warehouse gives an
    // article drawn from two lots two rows, as it has to be shown and saved.
    RowSet m = db.query(
        "SELECT m.codice_articolo, a.descrizione_articolo, m.revisione_articolo, u.nome_unita_misura,"
        " coalesce(a.tracciabile, false) AS tracciabile, m.id_lotto_materiale, m.codice_magazzino,"
        " -sum(m.quantita_movimento) AS qta"
        " FROM ONLY movimenti_magazzino m"
        " JOIN articoli a ON a.codice_articolo = m.codice_articolo"
        " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " LEFT JOIN unita_misura u ON u.codice_unita_misura = a.codice_unita_misura"
        " WHERE m.id_lavorazione = :id AND m.codice_commessa = :commessa AND m.codice_articolo_padre IS NOT NULL"
        "   AND NOT coalesce(k.genera_sn, false)"
        " GROUP BY m.codice_articolo, a.descrizione_articolo, m.revisione_articolo, u.nome_unita_misura,"
        "   a.tracciabile, m.id_lotto_materiale, m.codice_magazzino"
        " ORDER BY m.codice_articolo, m.id_lotto_materiale",
        {{"id", id}, {"commessa", t.codiceCommessa}});
    for (int i = 0; i < m.rowCount(); ++i) {
        MateriaPrima p;
        p.codiceArticolo = m.at(i, "codice_articolo").asString();
        p.descrizioneArticolo = m.at(i, "descrizione_articolo").asString();
        p.revisione = m.value(i, "revisione_articolo");
        p.unitaMisura = m.at(i, "nome_unita_misura").asString();
        p.tracciabile = m.at(i, "tracciabile").asBoolean();
        p.idLotto = m.value(i, "id_lotto_materiale");
        p.magazzino = m.at(i, "codice_magazzino").asString();
        const Decimal q = m.at(i, "qta").asDecimal();
        // The query has turned the sign round: movements of -5 arrive as 5 and count as
        // consumption, while a net movement of +2 arrives as -2 and becomes riversato with an
        // amount of 2.
        p.riversato = !(q.sign() > 0);
        p.qtaAssoluta = q.abs();
        l.materiePrime << p;
    }
}

}  // namespace

// l.tipo must be set before the call: it decides whether non-conformities or serials are read, and
// it is not changed here. The ticket's own fields are not copied either; that is the work of
// impostaTicket.
void caricaLavorazione(Connection& db, int idLavorazione, const Ticket& t, Lavorazione& l) {
    const Params p{{"id", idLavorazione}};
    RowSet r = db.query("SELECT quantita_buoni, quantita_scarti, data_ora_inizio, data_ora_fine, note_lavorazione,"
                        " id_allestimento, CAST(xmin AS text) AS versione FROM lavorazioni WHERE id_lavorazione = :id",
                        p);
    if (r.isEmpty()) throw EKvaError("Lavorazione " + QString::number(idLavorazione) + " inesistente");
    l.modifica = true;
    l.idLavorazione = idLavorazione;
    // Emptied first, so that a Lavorazione used before does not keep the rows of another record
    // beside those read below.
    l.operatori.clear();
    l.sospensioni.clear();
    l.materiePrime.clear();
    l.nonConformita.clear();
    l.sn.clear();
    l.richieste.clear();
    l.snNonConformi.clear();
    l.infoNc.clear();
    l.quantitaBuoni = formatoQuantita(r.at(0, "quantita_buoni").asDecimal());
    l.inizio = r.at(0, "data_ora_inizio").asDateTime();
    l.fine = r.at(0, "data_ora_fine").asDateTime();
    l.note = r.at(0, "note_lavorazione").asString();
    l.idAllestimento = r.value(0, "id_allestimento");
    // salvaLavorazione passes this to bloccaLavorazione, which refuses the save if the record has
    // changed since this reading.
    l.versioneLavorazione = r.at(0, "versione").asString();
    l.risorsa = db.scalarValue("SELECT codice_risorsa_tecnologica FROM risorse_x_lavorazioni"
                               " WHERE id_lavorazione = :id AND codice_risorsa_tecnologica IS NOT NULL LIMIT 1",
                               p)
                    .toString();
    RowSet o = db.query("SELECT o.id_operatore, o.cognome_operatore, o.nome_operatore, o.codice_operatore,"
                        " o.id_carta_chip FROM risorse_x_lavorazioni x JOIN operatori o ON o.id_operatore = x.id_operatore"
                        " WHERE x.id_lavorazione = :id ORDER BY o.cognome_operatore, o.nome_operatore",
                        p);
    for (int i = 0; i < o.rowCount(); ++i)
        l.operatori << Operatore{o.at(i, "id_operatore").asInteger(), o.at(i, "cognome_operatore").asString(),
                                 o.at(i, "nome_operatore").asString(), o.at(i, "codice_operatore").asString(),
                                 o.value(i, "id_carta_chip")};
    // Only the suspensions are read back. The PROD rows are derived data, and righeLog makes them
    // again from the work's times at the save.
    RowSet s = db.query("SELECT data_ora_inizio, data_ora_fine, codice_sospensione FROM log_lavorazioni"
                        " WHERE id_lavorazione = :id AND codice_causale_produzione = 'SOSP' ORDER BY data_ora_inizio",
                        p);
    for (int i = 0; i < s.rowCount(); ++i)
        l.sospensioni << Sospensione{s.at(i, "data_ora_inizio").asDateTime(), s.at(i, "data_ora_fine").asDateTime(),
                                     s.at(i, "codice_sospensione").asString()};
    if (!t.prevedeAllestimento) avCaricaMateriePrime(db, idLavorazione, t, l);
    if (l.tipo == Tipo::Semplice) {
        RowSet nc = db.query("SELECT n.quantita, n.codice_nc, n.descrizione_nc, coalesce(k.scarto_diretto, false) AS sd"
                             " FROM non_conformita_rilevate n"
                             " LEFT JOIN codifica_non_conformita k ON k.codice_nc = n.codice_nc"
                             " WHERE n.id_lavorazione = :id ORDER BY n.id_nc_rilevata",
                             p);
        for (int i = 0; i < nc.rowCount(); ++i)
            l.nonConformita << NonConformita{nc.at(i, "quantita").asDecimal(), nc.at(i, "codice_nc").asString(),
                                             nc.at(i, "descrizione_nc").asString(), nc.at(i, "sd").asBoolean()};
    }
    if (l.tipo == Tipo::Serializzata) avCaricaSerialNumbers(db, idLavorazione, t, l);
}

RowSet lavorazioniConcomitanti(Connection& db, int idOperatore, int idLavorazione, const QDateTime& inizio,
                               const QDateTime& fine) {
    // mie holds the record's own stretches of work without its suspensions; when none are stored,
    // the times passed in serve as a single stretch. Overlap is strict: 8:00-10:00 and 10:00-12:00
    // merely touch and are not reported, while 9:59-12:00 is. DISTINCT lists a work once even if
    // several of its stretches overlap.
    return db.query(
        "WITH mie AS ("
        "  SELECT data_ora_inizio AS inizio, data_ora_fine AS fine FROM lavorazioni_netto_sospensioni"
        "   WHERE id_lavorazione = :id"
        "  UNION ALL SELECT CAST(:inizio AS timestamp), CAST(:fine AS timestamp)"
        "   WHERE NOT EXISTS (SELECT 1 FROM lavorazioni_netto_sospensioni WHERE id_lavorazione = :id))"
        " SELECT DISTINCT l.id_lavorazione, l.data_ora_inizio, l.data_ora_fine, l.codice_bolla_lavoro,"
        "  b.codice_commessa, c.codice_articolo, coalesce(k.genera_sn, false) AS genera_sn"
        " FROM lavorazioni_netto_sospensioni n"
        " JOIN risorse_x_lavorazioni r ON r.id_lavorazione = n.id_lavorazione AND r.id_operatore = :operatore"
        " JOIN lavorazioni l ON l.id_lavorazione = n.id_lavorazione"
        " JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
        " JOIN commesse c ON c.codice_commessa = b.codice_commessa"
        " JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE n.id_lavorazione <> :id"
        "   AND EXISTS (SELECT 1 FROM mie WHERE n.data_ora_inizio < mie.fine AND n.data_ora_fine > mie.inizio)"
        " ORDER BY l.data_ora_inizio, l.id_lavorazione",
        {{"id", idLavorazione}, {"operatore", idOperatore}, {"inizio", inizio}, {"fine", fine}});
}

}  // namespace avanzamento
