/*
 * Reads and changes the rows of table sn that belong to a job order: creation, deletion, custom
 * data, groups and revision. Creation follows the shortfall computed by snMancanti, with insert_sn
 * doing the work in the database. Group changes go by article and list of serials, while deletions
 * and revision changes are also limited to the job order. Multi-step writes commit at the end of
 * their own UnitOfWork, so an exception on the way skips the commit. No state is kept between
 * calls, so after a change the caller has to read the list again with leggiSN.
 */
#include "production/commesse/SerialiCommessa.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QVariantList>

namespace serialiCommessa {

// Each number is wrapped in a QVariant, the element type a list parameter needs. Order and
// duplicates are kept; neither matters to "= ANY", which just tests membership.
QVariantList comeParametro(const QList<int>& sn) {
    QVariantList l;
    for (int s : sn) l << s;
    return l;
}

namespace {

// The listed serials of the article get the group (NULL: none), in one unit of work.
void impostaGruppoSeriali(Connection& db, const QString& codiceArticolo, const QList<int>& sn, const QVariant& gruppo) {
    // Shared by joining and leaving a group, which differ just in the value written. The article
    // condition leaves out any listed serial that belongs to another article.
    UnitOfWork uow(db);
    db.exec("UPDATE sn SET serial_group = :serial_group"
            " WHERE sn = ANY(CAST(:sn AS integer[])) AND codice_articolo = :codice_articolo",
            {{"serial_group", gruppo}, {"sn", comeParametro(sn)}, {"codice_articolo", codiceArticolo}});
    uow.commit();
}

}  // namespace

// check_stampato is derived from the print time: a serial with data_ora_stampa set reads as true,
// one without as false. The constant "checked" gives every row a column for the selection, which
// is not stored in the table.
RowSet leggiSN(Connection& db, const QString& codiceCommessa) {
    return db.query("SELECT sn, codice_commessa, fase, data_ora_stampa, custom_sn, quantita_per_etichetta,"
                    " CASE WHEN data_ora_stampa IS NULL THEN false ELSE true END AS check_stampato, serial_group,"
                    " false AS checked"
                    " FROM sn WHERE codice_commessa = :codiceCommessa ORDER BY sn",
                    {{"codiceCommessa", codiceCommessa}});
}

// Rounds the total up before subtracting, so a fractional quantity still needs a whole serial:
// 10.5 with 8 existing serials gives 11 - 8 = 3. The result is negative when there are more
// serials than the quantity calls for.
int snMancanti(Connection& db, const QString& codiceCommessa) {
    return db.scalar<int>("SELECT CAST(ceil(c.quantita_totale) AS integer)"
                          " - (SELECT count(*) FROM sn s WHERE s.codice_commessa = c.codice_commessa)"
                          " FROM commesse c WHERE c.codice_commessa = :codiceCommessa",
                          {{"codiceCommessa", codiceCommessa}});
}

// Zero and negative differences both count as nothing to create.
bool snDaCreare(Connection& db, const QString& codiceCommessa) {
    return snMancanti(db, codiceCommessa) > 0;
}

// The count returned is the one reported by insert_sn, not the requested `quantita`. It is handed
// back after the commit, so the caller learns of serials that are already stored.
int inserisciSN(Connection& db, const QString& codiceArticolo, const QString& codiceCommessa, int quantita) {
    UnitOfWork uow(db);
    const int creati = db.scalar<int>("SELECT insert_sn(:qtaSn, :codArticolo, :codCommessa)",
                                      {{"qtaSn", quantita}, {"codArticolo", codiceArticolo},
                                       {"codCommessa", codiceCommessa}});
    uow.commit();
    return creati;
}

// The job order is part of the condition, so a listed serial belonging to another one is left
// alone. An empty list returns before a unit of work is opened.
void eliminaSN(Connection& db, const QString& codiceCommessa, const QList<int>& sn) {
    if (codiceCommessa.isEmpty() || sn.isEmpty()) return;
    UnitOfWork uow(db);
    db.exec("DELETE FROM sn WHERE codice_commessa = :codiceCommessa AND sn = ANY(CAST(:sn AS integer[]))",
            {{"codiceCommessa", codiceCommessa}, {"sn", comeParametro(sn)}});
    uow.commit();
}

// A single DELETE is already atomic in the database, so no UnitOfWork is opened. Both codes are
// required and both narrow the deletion: serials of the job order under a different article
// remain.
void eliminaTuttiSN(Connection& db, const QString& codiceCommessa, const QString& codiceArticolo) {
    if (codiceCommessa.isEmpty() || codiceArticolo.isEmpty()) return;
    db.exec("DELETE FROM sn WHERE codice_commessa = :codiceCommessa AND codice_articolo = :codiceArticolo",
            {{"codiceCommessa", codiceCommessa}, {"codiceArticolo", codiceArticolo}});
}

// Both columns are written on every call, so a caller changing one must pass the current value of
// the other or it is overwritten. A null quantitaPerEtichetta clears the quantity. The OLD_ values
// only locate the row; the serial number and job order do not change.
void aggiornaSN(Connection& db, const QString& codiceCommessa, int sn, const QString& customSn,
                const QVariant& quantitaPerEtichetta) {
    db.exec("UPDATE sn SET custom_sn = :custom_sn, quantita_per_etichetta = :quantita_per_etichetta"
            " WHERE sn = :OLD_sn AND codice_commessa = :OLD_codice_commessa",
            {{"custom_sn", customSn.isEmpty() ? QVariant() : QVariant(customSn)},
             {"quantita_per_etichetta", quantitaPerEtichetta},
             {"OLD_sn", sn},
             {"OLD_codice_commessa", codiceCommessa}});
}

// The number is drawn and assigned in the same unit of work. PostgreSQL sequences do not go back
// on rollback, so a failed call leaves a gap in the group numbers, which is harmless as long as no
// code expects them to be consecutive.
int creaSerialGroup(Connection& db, const QString& codiceArticolo, const QList<int>& sn) {
    UnitOfWork uow(db);
    const int gruppo = db.scalar<int>("SELECT nextval('public.id_serial_group')");
    db.exec("UPDATE sn SET serial_group = :serial_group"
            " WHERE sn = ANY(CAST(:sn AS integer[])) AND codice_articolo = :codice_articolo",
            {{"serial_group", gruppo}, {"sn", comeParametro(sn)}, {"codice_articolo", codiceArticolo}});
    uow.commit();
    return gruppo;
}

// A null QVariant is stored as NULL, the value that means no group.
void togliDaSerialGroup(Connection& db, const QString& codiceArticolo, const QList<int>& sn) {
    impostaGruppoSeriali(db, codiceArticolo, sn, QVariant());
}

// EXISTS returns a row with true or false even when the group has no serials, so an unknown group
// number simply gives false.
bool gruppoDellaCommessa(Connection& db, int serialGroup, const QString& codiceCommessa) {
    return db.scalar<bool>("SELECT EXISTS (SELECT sn FROM sn WHERE serial_group = :serial_group"
                           " AND codice_commessa = :codice_commessa)",
                           {{"serial_group", serialGroup}, {"codice_commessa", codiceCommessa}});
}

// serial_group holds one value, so a serial that was in another group leaves it by joining this
// one. The number is written as given; checking it with leggiSerialGroup or gruppoDellaCommessa is
// a separate step for the caller.
void aggiungiASerialGroup(Connection& db, const QString& codiceArticolo, const QList<int>& sn, int serialGroup) {
    impostaGruppoSeriali(db, codiceArticolo, sn, serialGroup);
}

// " 12 " gives 12. Empty text, "12a", "3.5" and numbers too large for an int fail the conversion,
// while "0" and "-4" convert but are refused by the second condition.
int leggiSerialGroup(const QString& testo) {
    bool ok = false;
    const int gruppo = testo.trimmed().toInt(&ok);
    if (!ok || gruppo <= 0) throw EKvaValidation("Serial Group non valido");
    return gruppo;
}

// Gives one entry per row found, in ascending order, and an empty list for an article without a
// bill of materials.
QList<int> revisioniArticolo(Connection& db, const QString& codiceArticolo) {
    const RowSet r = db.query("SELECT revisione_articolo FROM distinta_base WHERE codice_articolo = :codiceArticolo"
                              " ORDER BY revisione_articolo",
                              {{"codiceArticolo", codiceArticolo}});
    QList<int> revisioni;
    for (int i = 0; i < r.rowCount(); ++i) revisioni << r.at(i, "revisione_articolo").asInteger();
    return revisioni;
}

// The LEFT JOIN keeps a phase whose activity code has no match; its nome_attivita is then NULL.
RowSet fasiCommessa(Connection& db, const QString& codiceCommessa) {
    return db.query("SELECT f.fase, a.nome_attivita FROM attivita_x_commessa f"
                    " LEFT JOIN attivita a ON a.codice_attivita = f.codice_attivita"
                    " WHERE f.codice_commessa = :codiceCommessa ORDER BY f.fase",
                    {{"codiceCommessa", codiceCommessa}});
}

// Takes one of two separate paths: LasciaIntatti updates the job order's record and returns, the
// other choices update its serials and leave that record unchanged. The serial updates also
// require the old revision, so serials already moved to a different one are not touched.
void applicaRevisione(Connection& db, const QString& codiceCommessa, const QString& codiceArticolo,
                      int vecchiaRevisione, int nuovaRevisione, AmbitoRevisione ambito, int fase) {
    // One statement on one table, hence no unit of work. The article condition prevents the
    // revision from being set on a job order that meanwhile has another article.
    if (ambito == AmbitoRevisione::LasciaIntatti) {
        db.exec("UPDATE commesse SET revisione_articolo = :revisioneArticolo"
                " WHERE codice_commessa = :codiceCommessa AND codice_articolo = :codiceArticolo",
                {{"revisioneArticolo", nuovaRevisione}, {"codiceCommessa", codiceCommessa},
                 {"codiceArticolo", codiceArticolo}});
        return;
    }
    const Params p{{"nuovaRevisione", nuovaRevisione}, {"codiceArticolo", codiceArticolo},
                   {"vecchiaRevisione", vecchiaRevisione}, {"codice_commessa", codiceCommessa}, {"fase", fase}};
    UnitOfWork uow(db);
    switch (ambito) {
    // The limit itself is excluded: with `fase` 30, serials at phases 0, 10 and 20 change revision
    // and those at 30 or beyond keep theirs.
    case AmbitoRevisione::PrimaDellaFase:
        db.exec("UPDATE sn SET revisione_articolo = :nuovaRevisione WHERE codice_articolo = :codiceArticolo"
                " AND revisione_articolo = :vecchiaRevisione AND codice_commessa = :codice_commessa"
                " AND fase < :fase",
                p);
        break;
    // Narrower than the previous case: just the serials still at phase 0.
    case AmbitoRevisione::SoloLanciati:
        db.exec("UPDATE sn SET revisione_articolo = :nuovaRevisione WHERE codice_articolo = :codiceArticolo"
                " AND revisione_articolo = :vecchiaRevisione AND codice_commessa = :codice_commessa"
                " AND fase = 0",
                p);
        break;
    // Reached for Tutti, since LasciaIntatti has already returned: the phase is not considered.
    default:
        db.exec("UPDATE sn SET revisione_articolo = :nuovaRevisione WHERE codice_articolo = :codiceArticolo"
                " AND revisione_articolo = :vecchiaRevisione AND codice_commessa = :codice_commessa",
                p);
    }
    uow.commit();
}

}  // namespace serialiCommessa
