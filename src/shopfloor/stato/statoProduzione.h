#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The production status figures of an article or a job order, without
// widgets: one statement per list, every selection bound. Phase and ticket
// times are minutes per piece as stored, so "expected hours" are minutes x
// pieces / 60. Figures given to 3 decimals are the server's numeric round()
// (halves away from zero).
namespace statoProduzione {

// A tab's period, both days included; invalid dates = no period. On time
// stamps the end bound is the start of the end day.
struct Periodo {
    QDate dal, al;
    bool attivo() const { return dal.isValid() || al.isValid(); }
};

// What a load selects. Article mode: `articolo` (and `revisione` when not
// null). Job-order mode: `commessa` set; the article-or-job-order condition
// then follows the job order. `ordine` narrows the job orders to those linked
// to a customer order, `avvioPrevisto` to those planned to start in a period.
struct Selezione {
    QString articolo;
    QVariant revisione;
    QString commessa;
    QVariant ordine;
    bool generaSn = false;
    Periodo avvioPrevisto;

    bool perCommessa() const { return !commessa.isEmpty(); }
};

// ---- "Dettagli attività" ----
// Phases of the selected job orders (per job order too when `perCommessa`).
RowSet queryFasi(Connection& db, const Selezione& s, const Periodo& p, bool perCommessa = false);
// Machines of a phase (every phase when `fase` is null).
RowSet queryRisorse(Connection& db, const Selezione& s, const Periodo& p, const QVariant& fase = {});
// Operators of a phase and machine (all when null/empty).
RowSet queryOperatori(Connection& db, const Selezione& s, const Periodo& p, const QVariant& fase = {},
                      const QString& risorsa = {});

// ---- "Dettagli bolle di lavoro" ----
RowSet queryDettagliBolle(Connection& db, const Selezione& s, const Periodo& p);
// Work records of a ticket (of every selected ticket when `bolla` is empty).
RowSet queryElencoLavorazioni(Connection& db, const Selezione& s, const Periodo& p, const QString& bolla = {});
// Log entries of a work record (of every selected record when `idLavorazione` is null).
RowSet queryDettagliLavorazioni(Connection& db, const Selezione& s, const Periodo& p,
                                const QVariant& idLavorazione = {});

// ---- "Tempistiche" (job-order mode) ----
RowSet queryTempistiche(Connection& db, const Selezione& s);

// ---- "Ordini", "Consegne", "Dettagli Costi" ----
RowSet queryOrdiniCliente(Connection& db, const Selezione& s, const Periodo& p);
RowSet queryConsegnati(Connection& db, const Selezione& s, const Periodo& p);
// Serial numbers of a delivery note (of every note when `idDdt` is null).
RowSet querySNConsegnati(Connection& db, const Selezione& s, const Periodo& p, const QVariant& idDdt = {});
RowSet queryDettagliCosti(Connection& db, const Selezione& s);

// The codes of the selected job orders, as the progress chart takes them.
QStringList codiciCommesse(Connection& db, const Selezione& s);

// ---- the selection of the window ----
// Articles whose class generates a bill of materials with their job-order
// revisions (`articolo` empty: every such article).
RowSet queryListaArticoli(Connection& db, const QString& articolo);
// The job orders of an article (every article when empty), one row per
// planning link; `commessa` not empty keeps that job order alone.
RowSet queryCommesse(Connection& db, const QString& articolo, const QString& commessa);
// The article look-up of "Codice Articolo".
RowSet lookupArticoli(Connection& db);

}  // namespace statoProduzione
