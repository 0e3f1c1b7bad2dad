/*
 * Reads the simulated job orders and their provisional tickets into row sets, turns dropped order
 * rows into selected lines, carries one grid edit through to the other rows and writes the result
 * back. The row sets are the shared state: the caller passes them in, and bolle[i] must belong to
 * row i of commesse. For an edit, the caller takes ValoriCommesse before the change and hands it
 * to ApplicaModifica afterwards, because the effects are worked out from the difference. Edits
 * stay in memory until Salva sends them to the database.
 */
#include "planning/simulazione/SimulazioneFattibilita.h"
#include "core/grid/MimeRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace simulazioneFattibilita {

namespace {

QVariant sfDecimale(const Decimal& d) { return QVariant::fromValue(d); }

RowSet::Colonna sfColonna(const char* nome) { return RowSet::Colonna{QString::fromLatin1(nome)}; }

}  // namespace

RowSet CommesseSimulate(Connection& db) {
    // The sort is numeric on what follows the F, so F10 comes before F9, which a text sort would
    // reverse. The CASE lets only 1 to 18 digits reach the cast, which keeps it within bigint; a
    // code such as F12A gives NULL and goes to the end. When rilevazione_tempi_non_significativa
    // is true, descrizione_commessa holds the code of the linked job order, and the second join
    // uses it to fetch that order's total.
    return db.query(
        "SELECT c.codice_commessa, c.codice_articolo, c.revisione_articolo, a.descrizione_articolo,"
        "   c.quantita_totale,"
        "   (SELECT CASE WHEN d >= 0 THEN d END FROM get_disponibilita_articolo(c.codice_articolo,"
        "     c.revisione_articolo, CAST(c.data_avvio_previsto AS date) - 1) AS d) AS disponibilita,"
        "   a.codice_unita_misura, CAST(c.data_avvio_previsto AS date) AS data_avvio_previsto,"
        "   CAST(c.data_chiusura_prevista AS date) AS data_chiusura_prevista, c.codice_magazzino,"
        "   c.rilevazione_tempi_non_significativa AS link,"
        "   CASE WHEN c.rilevazione_tempi_non_significativa THEN c.descrizione_commessa END AS commessa_link,"
        "   l.quantita_totale AS quantita_link"
        " FROM commesse c JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        " LEFT JOIN commesse l ON c.rilevazione_tempi_non_significativa AND l.codice_commessa = c.descrizione_commessa"
        " WHERE c.codice_commessa LIKE 'F%'"
        " ORDER BY CASE WHEN substr(c.codice_commessa, 2) ~ '^[0-9]{1,18}$'"
        "   THEN CAST(substr(c.codice_commessa, 2) AS bigint) END DESC NULLS LAST, c.codice_commessa DESC");
}

RowSet BolleSimulate(Connection& db, const QString& codiceCommessa) {
    // A total of 50 with 3 minutes per piece gives 50 * 3 / 60 = 2.50 hours. The left joins keep a
    // ticket whose activity or phase row is missing; its name or hours are then NULL.
    return db.query("SELECT b.codice_bolla_lavoro, b.codice_commessa, b.fase, b.codice_attivita, t.nome_attivita,"
                    "   b.data_inizio_prevista, b.data_fine_prevista,"
                    "   round(c.quantita_totale * f.quantita / 60, 2) AS ore_occupazione"
                    " FROM bolle_di_lavoro_temp b JOIN commesse c ON c.codice_commessa = b.codice_commessa"
                    " LEFT JOIN attivita t ON t.codice_attivita = b.codice_attivita"
                    " LEFT JOIN attivita_x_commessa f ON f.codice_commessa = b.codice_commessa AND f.fase = b.fase"
                    " WHERE b.codice_commessa = :codice ORDER BY b.fase",
                    {{"codice", codiceCommessa}});
}

RowSet RigheSelezionateVuote() {
    // AggiungiRighe writes these columns and LeggiRighe reads them by name, so a renamed column
    // has to change in all three places.
    return RowSet({sfColonna("codice_articolo"), sfColonna("revisione_articolo"), sfColonna("data"),
                   sfColonna("riferimento"), sfColonna("numero_riga"), sfColonna("quantita"),
                   sfColonna("quantita_pianificata")});
}

QList<simulazione::RigaSelezionata> LeggiRighe(const RowSet& righe) {
    QList<simulazione::RigaSelezionata> out;
    for (int i = 0; i < righe.rowCount(); ++i)
        out.append({righe.at(i, "codice_articolo").asString(), righe.at(i, "revisione_articolo").asInteger(),
                    righe.at(i, "data").asDate(), righe.at(i, "riferimento").asString(),
                    righe.at(i, "numero_riga").asInteger(), righe.at(i, "quantita").asDecimal(),
                    righe.at(i, "quantita_pianificata").asDecimal()});
    return out;
}

void AggiungiRighe(RowSet& righe, const PayloadRegistro& payload) {
    // Works in two passes: the first checks and converts the rows into a list, the second writes
    // them. An exception from the check therefore leaves righe untouched, even when earlier rows
    // of the same drop were acceptable.
    QList<simulazione::RigaSelezionata> attuali = LeggiRighe(righe);
    QList<simulazione::RigaSelezionata> nuove;
    for (int i = 0; i < payload.righe.size(); ++i) {
        const QString articolo = Campo(payload.valore(i, "codice_articolo")).asString();
        const int revisione = Campo(payload.valore(i, "revisione_articolo")).asInteger();
        // attuali also grows with the rows accepted in this loop, so when the grid is still empty
        // the first dropped row sets the article and revision for the rest of the drop.
        simulazione::VerificaRigaAggiungibile(attuali, articolo, revisione);
        // A demand of -5 becomes a quantity of 5 to produce, which is also the starting value of
        // quantita_pianificata.
        const Decimal quantita = Decimal(0) - Campo(payload.valore(i, "quantita")).asDecimal();
        const QDateTime quando = Campo(payload.valore(i, "data")).asDateTime();
        simulazione::RigaSelezionata r{articolo,
                                       revisione,
                                       quando.isValid() ? quando.date() : Campo(payload.valore(i, "data")).asDate(),
                                       Campo(payload.valore(i, "riferimento")).asString(),
                                       Campo(payload.valore(i, "numero_riga")).asInteger(),
                                       quantita,
                                       quantita};
        attuali.append(r);
        nuove.append(r);
    }
    for (const simulazione::RigaSelezionata& r : nuove) {
        const int n = righe.appendRow();
        righe.setValue(n, "codice_articolo", r.codiceArticolo);
        righe.setValue(n, "revisione_articolo", r.revisioneArticolo);
        righe.setValue(n, "data", r.data);
        righe.setValue(n, "riferimento", r.riferimento);
        righe.setValue(n, "numero_riga", r.numeroRiga);
        righe.setValue(n, "quantita", sfDecimale(r.quantita));
        righe.setValue(n, "quantita_pianificata", sfDecimale(r.quantitaPianificata));
    }
}

QString StileLog(int colore) {
    switch (colore) {
    case 0: return QStringLiteral("cxStyleRigaDaEvadere");
    case 1: return QStringLiteral("cxStyleRigaProposta");
    case 2: return QStringLiteral("cxStyleRigaDataScaduta");
    default: return QStringLiteral("cxStyleDistintaRoot");
    }
}

std::vector<ValoriCommessa> ValoriCommesse(const RowSet& commesse) {
    // Entry i stands for row i, so the snapshot holds only while no row is added, removed or moved
    // before ApplicaModifica uses it.
    std::vector<ValoriCommessa> out;
    for (int i = 0; i < commesse.rowCount(); ++i)
        out.push_back({commesse.at(i, "quantita_totale").asDecimal(), commesse.at(i, "data_avvio_previsto").asDate(),
                       commesse.at(i, "data_chiusura_prevista").asDate()});
    return out;
}

void ApplicaModifica(RowSet& commesse, const std::vector<RowSet*>& bolle, int riga,
                     const std::vector<ValoriCommessa>& prima) {
    // Without a matching row in the snapshot there is no old value to compare with, so nothing is
    // changed.
    if (riga < 0 || riga >= commesse.rowCount() || size_t(riga) >= prima.size()) return;
    const ValoriCommessa vecchi = prima[size_t(riga)];
    QDate avvio = commesse.at(riga, "data_avvio_previsto").asDate();
    const QDate chiusura = commesse.at(riga, "data_chiusura_prevista").asDate();
    // The corrected start is also kept in the local variable, because the comparison with the old
    // start and the propagation below must work on the value now in the grid.
    if (avvio.isValid() && chiusura.isValid() && avvio > chiusura) {
        avvio = chiusura;
        commesse.setValue(riga, "data_avvio_previsto", avvio);
    }
    // Only the difference is carried down: a change from 100 to 120 gives d = 20, and a later row
    // with 50 becomes 70. Rows above the edited one keep their quantity.
    const Decimal d = commesse.at(riga, "quantita_totale").asDecimal() - vecchi.quantita;
    if (!d.isZero())
        for (int j = riga + 1; j < commesse.rowCount(); ++j)
            commesse.setValue(j, "quantita_totale", sfDecimale(commesse.at(j, "quantita_totale").asDecimal() + d));
    // Compared after the start was limited to the end, so a start that falls back to its old value
    // causes no propagation.
    if (avvio == vecchi.avvio && chiusura == vecchi.chiusura) return;

    // The propagation functions work on plain lists, so job orders and tickets are copied out of
    // the row sets in row order and copied back by the same positions.
    QList<simulazione::CommessaInGriglia> lista;
    for (int i = 0; i < commesse.rowCount(); ++i) {
        simulazione::CommessaInGriglia c{commesse.at(i, "codice_commessa").asString(),
                                         commesse.at(i, "data_avvio_previsto").asDate(),
                                         commesse.at(i, "data_chiusura_prevista").asDate(),
                                         {}};
        // bolle may be shorter than commesse or hold null entries; such a job order takes part
        // with an empty ticket list.
        if (size_t(i) < bolle.size() && bolle[size_t(i)])
            for (int b = 0; b < bolle[size_t(i)]->rowCount(); ++b)
                c.bolle.append({bolle[size_t(i)]->at(b, "codice_bolla_lavoro").asString(),
                                bolle[size_t(i)]->at(b, "data_inizio_prevista").asDate(),
                                bolle[size_t(i)]->at(b, "data_fine_prevista").asDate()});
        lista.append(c);
    }
    const QString codice = commesse.at(riga, "codice_commessa").asString();
    // The start goes first, so when both dates have changed the end propagation works on a list
    // that already has the moved starts.
    if (avvio != vecchi.avvio) simulazione::PropagaDataAvvio(lista, codice, avvio);
    if (chiusura != vecchi.chiusura) simulazione::PropagaDataChiusura(lista, codice, chiusura);
    for (int i = 0; i < commesse.rowCount(); ++i) {
        const simulazione::CommessaInGriglia& c = lista[i];
        // Only dates that differ are written, so rows the propagation did not move are not set
        // again.
        if (c.avvio != commesse.at(i, "data_avvio_previsto").asDate()) commesse.setValue(i, "data_avvio_previsto", c.avvio);
        if (c.chiusura != commesse.at(i, "data_chiusura_prevista").asDate())
            commesse.setValue(i, "data_chiusura_prevista", c.chiusura);
        RowSet* rs = size_t(i) < bolle.size() ? bolle[size_t(i)] : nullptr;
        for (int b = 0; rs && b < rs->rowCount(); ++b) {
            if (c.bolle[b].inizio != rs->at(b, "data_inizio_prevista").asDate())
                rs->setValue(b, "data_inizio_prevista", c.bolle[b].inizio);
            if (c.bolle[b].fine != rs->at(b, "data_fine_prevista").asDate())
                rs->setValue(b, "data_fine_prevista", c.bolle[b].fine);
        }
    }
}

void Salva(Connection& db, RowSet& commesse, const std::vector<RowSet*>& bolle) {
    // The WHERE uses the OLD_ value, so a row is still found in the database when its code itself
    // was edited.
    const UpdateSql sqlCommesse{
        .insertSql = {},
        .modifySql = "UPDATE commesse SET codice_commessa = :codice_commessa, codice_articolo = :codice_articolo,"
                     "   quantita_totale = :quantita_totale,"
                     "   data_avvio_previsto = CAST(:data_avvio_previsto AS date),"
                     "   data_chiusura_prevista = CAST(:data_chiusura_prevista AS date),"
                     "   codice_magazzino = :codice_magazzino"
                     " WHERE codice_commessa = :OLD_codice_commessa",
        .deleteSql = {}};
    const UpdateSql sqlBolle{
        .insertSql = {},
        .modifySql = "UPDATE bolle_di_lavoro_temp SET codice_bolla_lavoro = :codice_bolla_lavoro,"
                     "   codice_commessa = :codice_commessa, fase = :fase, codice_attivita = :codice_attivita,"
                     "   data_inizio_prevista = CAST(:data_inizio_prevista AS date),"
                     "   data_fine_prevista = CAST(:data_fine_prevista AS date)"
                     " WHERE codice_bolla_lavoro = :OLD_codice_bolla_lavoro",
        .deleteSql = {}};
    {
        // Tickets and job orders go through the same unit of work, so an exception before commit
        // keeps both kinds of change out of the database.
        UnitOfWork uow(db);
        for (RowSet* rs : bolle)
            if (rs && rs->hasPendingUpdates()) rs->applyUpdates(db, sqlBolle);
        if (commesse.hasPendingUpdates()) commesse.applyUpdates(db, sqlCommesse);
        uow.commit();
    }
    // Reached only after the commit. If the block above throws, the row sets keep their edits as
    // pending and Salva can be tried again.
    commesse.commitUpdates();
    for (RowSet* rs : bolle)
        if (rs) rs->commitUpdates();
}

}  // namespace simulazioneFattibilita
