/*
 * Reads an operator's day of closed and running work, checks its time slots and writes the edited
 * day back. The row version read by leggiLavorazioni has to come back in `Riga::versione`, because
 * salva hands it to the lock of the record it changes. salva checks the submitted rows before it
 * opens the unit of work, then locks the operator, deletes, writes, and reads the day again for a
 * second check before the commit. Both checks go through intervalliValidi, whose result depends on
 * the order of the rows.
 */
#include "shopfloor/incorso/lavorazioniOperatori.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"
#include "shopfloor/avanzamento.h"
#include "shopfloor/incorso/avvioLavorazioni.h"
#include <algorithm>

namespace lavorazioniOperatori {

bool intervalliValidi(const QList<Riga>& righe) {
    // A record still running (no end yet) has no slot to compare.
    QList<Riga> chiuse;
    for (const Riga& r : righe)
        if (r.inizio.isValid() && r.fine.isValid()) chiuse << r;
    if (chiuse.isEmpty()) return true;
    // The span starts as the first closed row and stands for the rows accepted so far; a single
    // closed row therefore passes without a comparison.
    QDateTime s0 = chiuse.first().inizio;
    QDateTime e0 = chiuse.first().fine;
    for (qsizetype i = 1; i < chiuse.size(); ++i) {
        const QDateTime& s = chiuse.at(i).inizio;
        const QDateTime& e = chiuse.at(i).fine;
        // The comparisons are strict so that slots may touch: with a span of 8-10 and a row of
        // 10-12, `e0 > s` is false and the row passes. A row of 9-11 fails through attraversaFine,
        // since 10 lies between 9 and 11.
        const bool dentro = s0 < s && e0 > e;
        const bool racchiude = s0 > s && e0 < e;
        const bool attraversaInizio = s0 > s && s0 < e;
        const bool attraversaFine = e0 > s && e0 < e;
        if (dentro || racchiude || attraversaInizio || attraversaFine) return false;
        // The span also swallows the gap between two rows, so rows should come sorted by start.
        // After 8-10 and 12-14 it is 8-14, and a row of 10-12 placed third fails as lying inside,
        // though in start order the three pass.
        s0 = std::min(s0, s);
        e0 = std::max(e0, e);
    }
    return true;
}

RowSet leggiOperatori(Connection& db, const QString& codiceArea) {
    return db.query("SELECT id_operatore,"
                    " CAST(left(coalesce(cognome_operatore, '') || ' ' || coalesce(nome_operatore, ''), 100)"
                    "      AS varchar(100)) AS operatore,"
                    " id_carta_chip"
                    "  FROM operatori"
                    " WHERE codice_area = :area AND in_servizio"
                    " ORDER BY cognome_operatore, nome_operatore, id_operatore",
                    {{"area", codiceArea}});
}

// EXISTS lists a record once however many resource rows it has. The day is decided by the start
// alone, so work begun the evening before is not in the list. `ore_lavoro` is null while a work is
// running, and `xmin`, which PostgreSQL changes with each update of a row, serves as the version.
RowSet leggiLavorazioni(Connection& db, int idOperatore, const QDate& giorno) {
    return db.query("SELECT l.id_lavorazione, l.data_ora_inizio, l.data_ora_fine, l.codice_bolla_lavoro,"
                    " a.codice_attivita, f.descrizione_fase, c.codice_commessa, c.descrizione_commessa,"
                    " round(CAST(extract(epoch FROM l.data_ora_fine - l.data_ora_inizio) / 3600 AS numeric), 2)"
                    "   AS ore_lavoro, CAST(l.xmin AS text) AS versione"
                    "  FROM lavorazioni l"
                    "  JOIN bolle_di_lavoro b ON b.codice_bolla_lavoro = l.codice_bolla_lavoro"
                    "  LEFT JOIN attivita a ON a.codice_attivita = b.codice_attivita"
                    "  LEFT JOIN commesse c ON c.codice_commessa = b.codice_commessa"
                    "  LEFT JOIN attivita_x_commessa f ON f.codice_attivita = b.codice_attivita"
                    "   AND f.fase = b.fase AND f.codice_commessa = b.codice_commessa"
                    " WHERE EXISTS (SELECT 1 FROM risorse_x_lavorazioni r"
                    "                WHERE r.id_lavorazione = l.id_lavorazione AND r.id_operatore = :operatore)"
                    "   AND l.data_ora_inizio BETWEEN :dal AND :al"
                    " ORDER BY l.data_ora_inizio, l.id_lavorazione",
                    {{"operatore", idOperatore}, {"dal", KvaDate::InizioGiorno(giorno)}, {"al", KvaDate::FineGiorno(giorno)}});
}

// A missing time gives 0, so a running row adds nothing to a sum. From 8:00 to 9:30 is 5400
// seconds, hence 1.5; an end before the start gives a negative figure.
double oreLavoro(const QDateTime& inizio, const QDateTime& fine) {
    if (!inizio.isValid() || !fine.isValid()) return 0.0;
    return static_cast<double>(inizio.secsTo(fine)) / 3600.0;
}

FrammentoSql condizioneBolle(Connection& db, const QString& codiceArea) {
    if (!avvioLavorazioni::filtroAreaReparto(db) || codiceArea.isEmpty())
        return FrammentoSql("commesse.chiusa = false");
    // The parentheses keep the open job order condition in force for both halves of the OR;
    // without them a ticket with no area would pass even when its job order is closed.
    return FrammentoSql("commesse.chiusa = false AND (attivita.codice_area = ")
           + FrammentoSql::valore(codiceArea) + " OR attivita.codice_area IS NULL)";
}

namespace {

// The interval test covers the whole list, unchanged rows included, because an edited row may
// collide with one that was left alone. It skips rows lacking a time, which is why the loop tests
// both times again for the rows to be written. An end equal to the start is accepted.
void lavControllaRighe(const QList<Riga>& righe) {
    if (!intervalliValidi(righe)) throw EKvaValidation(ErroreIntervalli);
    for (const Riga& r : righe) {
        // Only what is written must be complete.
        if (r.idLavorazione != IdNuova && !r.modificata) continue;
        if (r.codiceBolla.trimmed().isEmpty())
            throw EKvaValidation(QStringLiteral("Indicare la Bolla di Lavoro di ogni lavorazione"));
        if (!r.inizio.isValid() || !r.fine.isValid() || r.fine < r.inizio)
            throw EKvaValidation(QStringLiteral("Ora Fine precedente all'Ora Inizio"));
    }
}

// The operator's day as written, by start and the longer of two rows with
// the same start first.
QList<Riga> lavRigheSalvate(Connection& db, int idOperatore, const QDate& giorno) {
    // Records are found through their operator row in risorse_x_lavorazioni, so a new record
    // counts here once that row is written.
    const RowSet rs = db.query("SELECT l.id_lavorazione, l.data_ora_inizio, l.data_ora_fine FROM lavorazioni l"
                               " WHERE EXISTS (SELECT 1 FROM risorse_x_lavorazioni r"
                               "                WHERE r.id_lavorazione = l.id_lavorazione"
                               "                  AND r.id_operatore = :operatore)"
                               "   AND l.data_ora_inizio BETWEEN :dal AND :al AND l.data_ora_fine IS NOT NULL"
                               " ORDER BY l.data_ora_inizio, l.data_ora_fine DESC, l.id_lavorazione",
                               {{"operatore", idOperatore}, {"dal", KvaDate::InizioGiorno(giorno)}, {"al", KvaDate::FineGiorno(giorno)}});
    QList<Riga> righe;
    for (int i = 0; i < rs.rowCount(); ++i)
        righe << Riga{rs.at(i, "id_lavorazione").asInteger(), rs.at(i, "data_ora_inizio").asDateTime(),
                      rs.at(i, "data_ora_fine").asDateTime(), {}};
    return righe;
}

}  // namespace

QList<int> salva(Connection& db, int idOperatore, const QDate& giorno, const QList<Riga>& righe,
                 const QList<int>& eliminate) {
    lavControllaRighe(righe);
    QList<int> nuove;
    // Each exception thrown from here on leaves before `uow.commit()`, so none of the day's
    // changes is kept on its own.
    UnitOfWork uow(db);
    // Two stations saving the same operator's day take turns here.
    if (db.query("SELECT 1 FROM operatori WHERE id_operatore = :id FOR UPDATE", {{"id", idOperatore}}).isEmpty())
        throw ERecordModificato(0);
    // Deletions come before the writes and under the same operator lock, so the second check no
    // longer sees the deleted records.
    for (const int id : eliminate) avanzamento::eliminaLavorazione(db, id);
    for (const Riga& r : righe) {
        if (r.idLavorazione == IdNuova) {
            avanzamento::bloccaCommessa(db, r.codiceBolla);
            const int id = db.scalar<int>("SELECT CAST(get_next_id('id_lavorazione', 0) AS integer)");
            db.exec("INSERT INTO lavorazioni (id_lavorazione, data_ora_inizio, data_ora_fine, codice_bolla_lavoro)"
                    " VALUES (:id, :inizio, :fine, :bolla)",
                    {{"id", id}, {"inizio", r.inizio}, {"fine", r.fine}, {"bolla", r.codiceBolla}});
            nuove << id;
        } else if (r.modificata) {
            // The version is checked here, before the UPDATE, and the returned guard gives the
            // ticket as stored, to compare with the edited one.
            const GuardiaDocumento salvata = avanzamento::bloccaLavorazione(db, r.idLavorazione, r.versione);
            // Moved to another ticket: that job order must take work too.
            if (salvata.at("codice_bolla_lavoro").asString() != r.codiceBolla)
                avanzamento::bloccaCommessa(db, r.codiceBolla);
            db.exec("UPDATE lavorazioni SET data_ora_inizio = :inizio, data_ora_fine = :fine,"
                    " codice_bolla_lavoro = :bolla WHERE id_lavorazione = :id",
                    {{"id", r.idLavorazione}, {"inizio", r.inizio}, {"fine", r.fine}, {"bolla", r.codiceBolla}});
        }
    }
    // These rows must be in place before the second check: lavRigheSalvate looks for the
    // operator's row and would otherwise miss the records just added.
    for (const int id : nuove) {
        db.exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore, codice_risorsa_tecnologica)"
                " VALUES (:id, :operatore, NULL), (:id, NULL, :macchina)",
                {{"id", id}, {"operatore", idOperatore}, {"macchina", MacchinaBanco}});
    }
    // What another station saved meanwhile is part of the day now.
    if (!intervalliValidi(lavRigheSalvate(db, idOperatore, giorno))) throw EKvaValidation(ErroreIntervalli);
    uow.commit();
    return nuove;
}

}  // namespace lavorazioniOperatori
