#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "maintenance/commesse/CommesseManutenzione.h"
#include <algorithm>
#include <cmath>

namespace pianificazioneManutenzioni {

namespace {

// Ties to even, as the periodicity's value is rounded.
int pmArrotonda(double v) { return int(std::nearbyint(v)); }

QVariantList pmInteri(const QList<int>& valori) {
    QVariantList l;
    for (int v : valori) l << v;
    return l;
}

QStringList pmCodici(const RowSet& r) {
    QStringList l;
    for (int i = 0; i < r.rowCount(); ++i) l << r.at(i, "codice_commessa").asString();
    return l;
}

// Each listed job order locked, in code order so that two stations locking
// overlapping lists never wait on each other crosswise, and refused when it
// is gone or its row changed since the list read it. What the caller decides
// on is read after this, by statements of its own.
QStringList pmBloccaCommesse(Connection& db, QList<CommessaLetta> commesse) {
    std::sort(commesse.begin(), commesse.end(),
              [](const CommessaLetta& a, const CommessaLetta& b) { return a.codice < b.codice; });
    QStringList codici;
    for (const CommessaLetta& c : commesse) {
        GuardiaDocumento::blocca(db,
                                 "SELECT CAST(xmin AS text) AS versione FROM commesse"
                                 " WHERE codice_commessa = :c FOR UPDATE",
                                 {{"c", c.codice}})
            .richiediUguale("versione", c.versione);
        codici << c.codice;
    }
    return codici;
}

void pmEliminaCommesse(Connection& db, const QStringList& codici) {
    if (codici.isEmpty()) return;
    const Params p{{"codici", codici}};
    db.exec("DELETE FROM attivita_x_commessa WHERE codice_commessa = ANY(:codici)", p);
    db.exec("DELETE FROM articoli_x_commessa WHERE codice_commessa = ANY(:codici)", p);
    db.exec("DELETE FROM commesse WHERE codice_commessa = ANY(:codici)", p);
}

// How the commands that write a maintenance's job orders (the generation,
// the manual creation) start: its bill-of-materials revision locked.
GuardiaDocumento bloccaManutenzione(Connection& db, int idDistinta) {
    return GuardiaDocumento::blocca(
        db, "SELECT codice_articolo, revisione_articolo FROM distinta_base WHERE id_distinta = :id FOR UPDATE",
        {{"id", idDistinta}});
}

}  // namespace

Periodicita leggiPeriodicita(Connection& db, const QString& articolo) {
    const RowSet r = db.query("SELECT codice_unita_misura, valore FROM manutenzioni_x_risorse_tecnologiche"
                              " WHERE codice_articolo = :a LIMIT 1",
                              {{"a", articolo}});
    if (r.isEmpty()) return {};
    return {r.at(0, "codice_unita_misura").asString(), r.at(0, "valore").asFloat()};
}

QList<QDate> CalcolaDateInizioCommesse(const Periodicita& p, const QDateTime& inizio, const QDate& fine) {
    QList<QDate> date;
    const int v = pmArrotonda(p.valore);
    const QDateTime limite(fine, QTime(0, 0));
    QDateTime d = inizio;
    if (p.unita == "MES") {
        if (v < 1) return date;
        while (d <= limite) {
            date << d.date();
            if (d == limite) break;
            d = d.addMonths(v);
        }
    } else if (p.unita == "GIO") {
        if (v < 1) return date;
        for (; d <= limite; d = d.addDays(v)) date << d.date();
    } else if (p.unita == "ORE") {
        const int passo = v <= 24 ? 1 : v / 24;
        for (; d <= limite; d = d.addDays(passo)) date << d.date();
    }
    return date;
}

int GetMezzoPeriodo(const Periodicita& p) {
    const double b = p.unita == "MES" ? p.valore * 30 : p.valore;
    return int(std::trunc(b / 2));
}

bool nelMezzoPeriodo(const QDateTime& avvio, const QDate& data, int mezzo) {
    const QDate giorno = avvio.date();
    return giorno >= data.addDays(-mezzo) && giorno <= data.addDays(mezzo);
}

qint64 GetDurataDistinta(Connection& db, int idDistinta) {
    const RowSet r = db.query(
        "SELECT COALESCE((SELECT sum(a.quantita) FROM attivita_x_distinta_base a WHERE a.id_distinta = d.id_distinta),"
        "                0) AS minuti,"
        "       (SELECT count(*) FROM manutenzioni_x_risorse_tecnologiche m"
        "          JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
        "         WHERE m.codice_articolo = d.codice_articolo) AS macchine"
        "  FROM distinta_base d WHERE d.id_distinta = :id",
        {{"id", idDistinta}});
    if (r.isEmpty()) throw EKvaError(QStringLiteral("Distinta base inesistente: %1").arg(idDistinta));
    const Decimal secondi = r.at(0, "minuti").asDecimal() * Decimal(r.at(0, "macchine").asInteger()) * Decimal(60);
    return secondi.roundHalfEven(0).toLongLong();
}

QStringList CreaCommesseManutenzione(Connection& db, int idDistinta, const QDate& inizioPeriodo,
                                     const QDate& finePeriodo, const QDateTime& adesso) {
    UnitOfWork uow(db);
    // A second station generating the maintenance waits for this one, then
    // plans over what it wrote.
    const GuardiaDocumento manutenzione = bloccaManutenzione(db, idDistinta);
    const QString articolo = manutenzione.at("codice_articolo").asString();
    const int revisione = manutenzione.at("revisione_articolo").asInteger();
    // The job orders still to come and never launched give way to the new
    // plan. Locked first, then asked for tickets by a statement of its own:
    // one launched by another station while the lock was awaited is kept.
    const QStringList bloccate = pmCodici(db.query("SELECT codice_commessa FROM commesse"
                                                   " WHERE codice_articolo = :a AND revisione_articolo = :r"
                                                   "   AND data_avvio_previsto >= :adesso"
                                                   " ORDER BY codice_commessa FOR UPDATE",
                                                   {{"a", articolo}, {"r", revisione}, {"adesso", adesso}}));
    if (!bloccate.isEmpty())
        pmEliminaCommesse(db, pmCodici(db.query(
                                  "SELECT c.codice_commessa FROM commesse c WHERE c.codice_commessa = ANY(:codici)"
                                  "   AND NOT EXISTS (SELECT 1 FROM bolle_di_lavoro b"
                                  "                    WHERE b.codice_commessa = c.codice_commessa)",
                                  {{"codici", bloccate}})));
    // Read once: the job orders left, and the latest actual start.
    const RowSet esistenti = db.query("SELECT data_avvio_previsto, data_avvio FROM commesse"
                                      " WHERE codice_articolo = :a AND revisione_articolo = :r",
                                      {{"a", articolo}, {"r", revisione}});
    QList<QDateTime> avvii;
    QDateTime inizio(inizioPeriodo, QTime(0, 0));
    QDateTime ultimoAvvio;
    for (int i = 0; i < esistenti.rowCount(); ++i) {
        if (!esistenti.at(i, "data_avvio_previsto").isNull()) avvii << esistenti.at(i, "data_avvio_previsto").asDateTime();
        const QDateTime a = esistenti.at(i, "data_avvio").asDateTime();
        if (a.isValid() && (!ultimoAvvio.isValid() || a > ultimoAvvio)) ultimoAvvio = a;
    }
    if (ultimoAvvio.isValid()) inizio = ultimoAvvio;
    const Periodicita p = leggiPeriodicita(db, articolo);
    const int mezzo = GetMezzoPeriodo(p);
    const qint64 durata = GetDurataDistinta(db, idDistinta);
    // The dates kept, written by one statement; the counter of each date's year.
    QVariantList nuove;
    for (const QDate& data : CalcolaDateInizioCommesse(p, inizio, finePeriodo)) {
        const bool vicina = std::any_of(avvii.begin(), avvii.end(),
                                        [&](const QDateTime& a) { return nelMezzoPeriodo(a, data, mezzo); });
        if (vicina) continue;
        nuove << data;
        avvii << QDateTime(data, QTime(8, 0));
    }
    QStringList scritte;
    if (!nuove.isEmpty()) {
        const RowSet r = db.query(
            "INSERT INTO commesse (codice_commessa, descrizione_commessa, codice_articolo, revisione_articolo,"
            "                      data_avvio_previsto, data_chiusura_prevista, quantita_totale)"
            " SELECT CAST(get_next_id('id_commessa', CAST(extract(year FROM u.d) AS int4)) AS text), :descrizione,"
            "        :a, :r, u.d + time '08:00', u.d + time '08:00' + make_interval(secs => :durata), 1"
            "   FROM unnest(CAST(:date AS date[])) WITH ORDINALITY AS u(d, n)"
            "  ORDER BY u.n"
            " RETURNING codice_commessa",
            {{"descrizione", QStringLiteral("Commessa per %1 rev. %2").arg(articolo).arg(revisione)},
             {"a", articolo},
             {"r", revisione},
             {"durata", double(durata)},
             {"date", nuove}});
        for (int i = 0; i < r.rowCount(); ++i) scritte << r.at(i, "codice_commessa").asString();
    }
    uow.commit();
    return scritte;
}

QStringList generaCommesse(Connection& db, const QList<int>& idDistinte, const QDate& inizioPeriodo,
                           const QDate& finePeriodo, const QDateTime& adesso) {
    QStringList errori;
    for (int id : idDistinte) {
        try {
            CreaCommesseManutenzione(db, id, inizioPeriodo, finePeriodo, adesso);
        } catch (const EKvaError& e) {
            errori << PrefissoErroreCreazione + e.messaggio();
        }
    }
    return errori;
}

RowSet risorse(Connection& db, const QString& area, const QString& filtro) {
    return db.query("SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica, codice_area"
                    "  FROM risorse_tecnologiche"
                    " WHERE codice_risorsa_tecnologica ILIKE COALESCE(:filtro, '') || '%'"
                    "   AND (:area = 'TT' OR codice_area = :area)"
                    " ORDER BY codice_area, codice_risorsa_tecnologica",
                    {{"filtro", filtro}, {"area", area.isEmpty() ? QStringLiteral("TT") : area}});
}

RowSet manutenzioni(Connection& db, const QString& area, const QStringList& codici, bool tutte) {
    return db.query(
        "SELECT DISTINCT a.codice_articolo, a.descrizione_articolo, d.revisione_articolo, d.id_distinta,"
        "       EXISTS (SELECT 1 FROM commesse c WHERE c.codice_articolo = a.codice_articolo AND NOT c.chiusa)"
        "           AS pianificata,"
        "       concat_ws(' ', o.cognome_operatore, o.nome_operatore) AS cognome_nome,"
        "       CASE WHEN m.tipo_manutenzione = 'T' THEN 'TEMPO' ELSE 'PEZZI' END AS tipo_manutenzione,"
        "       m.valore,"
        "       CASE m.codice_unita_misura WHEN 'GIO' THEN 'GIORNI' WHEN 'MES' THEN 'MESI' WHEN 'ORE' THEN 'ORE'"
        "            ELSE 'PEZZI' END AS codice_unita_misura,"
        "       false AS selezionato"
        "  FROM articoli a"
        "  JOIN manutenzioni_x_risorse_tecnologiche m ON m.codice_articolo = a.codice_articolo"
        "  JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
        "  JOIN distinta_base d ON d.codice_articolo = a.codice_articolo"
        "  LEFT JOIN operatori o ON o.id_operatore = m.id_operatore"
        " WHERE NOT m.manutenzione_straordinaria"
        "   AND CASE WHEN :tutte THEN (:area = 'TT' OR t.codice_area = :area)"
        "            ELSE m.codice_risorsa_tecnologica = ANY(:codici) END"
        " ORDER BY a.codice_articolo, d.revisione_articolo",
        {{"tutte", tutte}, {"area", area.isEmpty() ? QStringLiteral("TT") : area}, {"codici", codici}});
}

RowSet commesse(Connection& db, const QList<int>& idDistinte, const QDate& inizio, const QDate& fine) {
    return db.query(
        "SELECT c.*, CAST(c.xmin AS text) AS versione, a.descrizione_articolo, a.note, false AS da_lanciare,"
        "       EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)"
        "           AS commessa_lanciata"
        "  FROM commesse c"
        "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
        "                      AND d.revisione_articolo = c.revisione_articolo"
        "  JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
        " WHERE d.id_distinta = ANY(CAST(:distinte AS int[])) AND k.id_tipo_classe_articolo = 1"
        "   AND c.data_avvio_previsto >= :inizio AND c.data_avvio_previsto < :dopo"
        " ORDER BY c.data_avvio_previsto, c.codice_commessa",
        {{"distinte", pmInteri(idDistinte)},
         {"inizio", QDateTime(inizio, QTime(0, 0))},
         {"dopo", QDateTime(fine.addDays(1), QTime(0, 0))}});
}

bool ResponsabileConEmail(Connection& db, const QVariant& idOperatore) {
    if (Campo(idOperatore).asString().trimmed().isEmpty()) return true;
    const RowSet r = db.query("SELECT email FROM operatori WHERE id_operatore = :id",
                              {{"id", Campo(idOperatore).asInteger()}});
    return !r.isEmpty() && !r.at(0, "email").asString().trimmed().isEmpty();
}

int eliminaCommesse(Connection& db, const QList<CommessaLetta>& commesse) {
    if (commesse.isEmpty()) return 0;
    UnitOfWork uow(db);
    const QStringList eliminabili = pmCodici(db.query(
        "SELECT c.codice_commessa FROM commesse c"
        " WHERE c.codice_commessa = ANY(:codici) AND c.data_avvio IS NULL"
        "   AND NOT EXISTS (SELECT 1 FROM bolle_di_lavoro b WHERE b.codice_commessa = c.codice_commessa)",
        {{"codici", pmBloccaCommesse(db, commesse)}}));
    pmEliminaCommesse(db, eliminabili);
    uow.commit();
    return int(eliminabili.size());
}

void salvaCommesse(Connection& db, const RowSet& commesse) {
    RowSet righe = commesse;
    UnitOfWork uow(db);
    righe.applyUpdates(db, UpdateSql{{},
                                     "UPDATE commesse SET data_avvio_previsto = :data_avvio_previsto,"
                                     " data_chiusura_prevista = :data_chiusura_prevista, id_operatore = :id_operatore"
                                     " WHERE codice_commessa = :OLD_codice_commessa",
                                     {},
                                     false,
                                     "SELECT CAST(xmin AS text) AS versione FROM commesse"
                                     " WHERE codice_commessa = :OLD_codice_commessa FOR UPDATE"});
    uow.commit();
}

QString articoloDistinta(Connection& db, int idDistinta) {
    return db.scalar<QString>("SELECT codice_articolo FROM distinta_base WHERE id_distinta = :id", {{"id", idDistinta}});
}

bool esisteCommessaNelGiorno(Connection& db, int idDistinta, const QDate& data) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM commesse c"
                           "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo"
                           "                      AND d.revisione_articolo = c.revisione_articolo"
                           " WHERE d.id_distinta = :id AND CAST(c.data_avvio_previsto AS date) = :data)",
                           {{"id", idDistinta}, {"data", data}});
}

QString creaCommessaManuale(Connection& db, int idDistinta, const QDate& data) {
    UnitOfWork uow(db);
    // Under the maintenance's lock, as the generation writes, the day is asked
    // again: a job order another station wrote on it meanwhile is not doubled.
    const GuardiaDocumento manutenzione = bloccaManutenzione(db, idDistinta);
    manutenzione.rifiutaSe(esisteCommessaNelGiorno(db, idDistinta, data), erroreCommessaEsistente(data));
    const QString codice = db.scalar<QString>(
        "INSERT INTO commesse (codice_commessa, descrizione_commessa, codice_articolo, revisione_articolo,"
        "                      data_avvio_previsto, quantita_totale)"
        " SELECT CAST(get_next_id('id_commessa', :anno) AS text),"
        "        'Commessa per ' || codice_articolo || ' rev. ' || revisione_articolo,"
        "        codice_articolo, revisione_articolo, CAST(:data AS date), 1"
        "   FROM distinta_base WHERE id_distinta = :id"
        " RETURNING codice_commessa",
        {{"anno", data.year()}, {"data", data}, {"id", idDistinta}});
    uow.commit();
    return codice;
}

QStringList LanciaCommesseSelezionate(Connection& db, const QList<CommessaLetta>& commesse) {
    QStringList lanciate;
    if (commesse.isEmpty()) return lanciate;
    UnitOfWork uow(db);
    pmBloccaCommesse(db, commesse);
    QStringList codici;
    for (const CommessaLetta& c : commesse) codici << c.codice;
    const QStringList giaLanciate = pmCodici(db.query(
        "SELECT DISTINCT codice_commessa FROM bolle_di_lavoro WHERE codice_commessa = ANY(:codici)",
        {{"codici", codici}}));
    commesseManutenzione::OpzioniLancio opzioni;
    opzioni.singolaCommessa = false;
    opzioni.chiusuraDaUltimaBolla = true;
    for (const QString& codice : codici) {
        if (giaLanciate.contains(codice)) continue;
        commesseManutenzione::lancia(db, codice, opzioni);
        lanciate << codice;
    }
    uow.commit();
    return lanciate;
}

QString ref(const QString& causale) {
    if (causale == "IC") return QStringLiteral("Impegno Per Commessa");
    if (causale == "AO") return QStringLiteral("Approvvigionamento Per Ordine");
    if (causale == "AC") return QStringLiteral("Approvvigionamento Per Commessa");
    if (causale == "DM") return QStringLiteral("Disponibilità In Magazzino");
    return {};
}

Decimal impegno(const QString& causale, const Decimal& quantita) {
    if (causale == "DM" || quantita == Decimal(0)) return -quantita;
    return quantita < Decimal(0) ? -quantita : Decimal(0);
}

Decimal approvvigionamento(const QString& causale, const Decimal& quantita) {
    if (causale == "DM" || quantita == Decimal(0)) return quantita;
    return quantita > Decimal(0) ? quantita : Decimal(0);
}

QList<Componente> componenti(Connection& db, const QString& codiceCommessa) {
    const RowSet r = db.query(
        "SELECT x.codice_articolo, CASE WHEN x.revisione_articolo >= 0 THEN x.revisione_articolo END AS revisione,"
        "       a.descrizione_articolo"
        "  FROM commesse c"
        "  JOIN distinta_base d ON d.codice_articolo = c.codice_articolo AND d.revisione_articolo = c.revisione_articolo"
        "  JOIN articoli_x_distinta_base x ON x.id_distinta = d.id_distinta"
        "  JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        " WHERE c.codice_commessa = :c"
        " GROUP BY 2, 1, 3 ORDER BY 1, 2",
        {{"c", codiceCommessa}});
    QList<Componente> l;
    for (int i = 0; i < r.rowCount(); ++i)
        l << Componente{r.at(i, "codice_articolo").asString(), r.value(i, "revisione"),
                        r.at(i, "descrizione_articolo").asString()};
    return l;
}

RowSet disponibilita(Connection& db, const Componente& c, const QDateTime& inizio, const QDateTime& fine,
                     const QString& riferimento) {
    return db.query("SELECT s.data, s.riferimento, s.causale, s.quantita, s.saldo, a.quantita_minima,"
                    "       a.codice_unita_misura"
                    "  FROM aggiungisaldo(:inizio, :fine) s"
                    "  JOIN articoli a ON a.codice_articolo = s.codice_articolo"
                    " WHERE s.codice_articolo = :articolo AND NOT COALESCE(a.fittizio, false)"
                    "   AND (CAST(:revisione AS int) IS NULL OR s.revisione_articolo = CAST(:revisione AS int))"
                    "   AND (COALESCE(:riferimento, '') = '' OR s.riferimento = :riferimento)",
                    {{"inizio", inizio},
                     {"fine", fine},
                     {"articolo", c.articolo},
                     {"revisione", c.revisione},
                     {"riferimento", riferimento}});
}

}  // namespace pianificazioneManutenzioni
