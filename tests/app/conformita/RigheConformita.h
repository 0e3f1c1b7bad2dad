#pragma once
#include "db/Connection.h"
#include "db/Params.h"
#include <QList>
#include <QString>
#include <any>
#include <functional>

// One row of the guard's conformance table: how to store a document of a
// kind, load the copy a window holds, and run that copy's save and delete
// through the kind's own routines. The test (GuardiaDocumentiTest.cpp) does
// the rest for every row alike: a second connection changes the stored
// document, then the copy's save and delete must both be refused and write
// nothing; a copy of a document deleted meanwhile must be refused too.
//
// `crea` runs on a database holding the demonstration data and returns the
// document's key (the kind's key columns by name). `salva` changes something
// in the copy (a note, a line's text) and saves it; `elimina` deletes it.
// `carica` may be asked on either connection.
struct RigaConformita {
    QString tipo;                                             // TipoDocumento::nome()
    std::function<Params(Connection&)> crea;
    std::function<std::any(Connection&, const Params& chiave)> carica;
    std::function<void(Connection&, std::any& copia)> salva;
    std::function<void(Connection&, std::any& copia)> elimina;
    // For a kind whose version covers its lines (ordini, packing): another
    // station changes one line only, leaving the header as it was.
    std::function<void(Connection&, const Params& chiave)> cambiaRiga = {};
};

// One row for a command declared on a kind (ComandoDocumento) beside save and
// delete. `crea` stores a document the command can run on and `carica`
// reads what the command acts on (the window's copy, the run's work list);
// `esegui` runs the command on it. The test runs it on a fresh copy while a
// second station holds the document's header: the command must wait for it
// (its guard comes first), then go through. Then, for a command on a copy,
// on a copy made stale by a second station (`cambia`, by default the
// header's version moved on): refused, with nothing written to the header
// nor to what `impronta` reads (the lines, the stock the command would
// write). A command with no copy (`senzaCopia`, a run) has that second part
// only when `cambia` gives a change that must refuse it.
struct RigaComando {
    QString comando;                                          // ComandoDocumento::nome()
    std::function<Params(Connection&)> crea;
    std::function<std::any(Connection&, const Params& chiave)> carica;
    std::function<void(Connection&, std::any& copia)> esegui;
    std::function<void(Connection&, const Params& chiave)> cambia = {};
    std::function<QString(Connection&, const Params& chiave)> impronta = {};
    bool senzaCopia = false;
};

// One row for a state that forbids a kind's save or delete, or a declared
// command (StatoCheVieta, named by its message as declared). `crea` stores a
// document in that state; the test expects each command the state forbids
// refused with the state's message and nothing written.
struct RigaStato {
    QString tipo;                                             // TipoDocumento::nome()
    QString comando;                                          // empty: the kind's save and delete
    QString messaggio;                                        // StatoCheVieta::messaggio
    std::function<Params(Connection&)> crea;
    std::function<std::any(Connection&, const Params& chiave)> carica;
    std::function<void(Connection&, std::any& copia)> salva = {};    // a state of save and delete
    std::function<void(Connection&, std::any& copia)> elimina = {};
    std::function<void(Connection&, std::any& copia)> esegui = {};   // a command's state
};

// Rows of commands and states register themselves from the file that
// writes them, so each subsystem's file adds its own. They are made when the
// tests ask for them, not at registration: the kinds and commands they name
// are globals of other libraries, initialised in no fixed order.
//   static const RegistraRigheConformita registra([] { return QList<RigaComando>{evadi()}; },
//                                                 [] { return QList<RigaStato>{fatturato()}; });
struct RegistraRigheConformita {
    explicit RegistraRigheConformita(std::function<QList<RigaComando>()> comandi,
                                     std::function<QList<RigaStato>()> stati = {});
};
QList<RigaComando> righeComandi();

// Every kind's row, the subsystems' lists together.
QList<RigaConformita> righeConformitaTipi();

// A stored direct unload of 2 VS-DN20 from the main warehouse at 12.50; with
// `dallOrdine`, of the demonstration order's open valve line.
Params scaricoDueValvole(Connection& db, bool dallOrdine);

class TipoDocumento;
// The kind's row of the table above: how its documents are stored, read,
// saved and deleted, for the rows of its commands and states to build on.
RigaConformita rigaConformitaDi(const TipoDocumento& tipo);

// What another station writes on a stored document, as one statement that
// must touch a row: `sql` binds the value of the key column `colonna` as :id
// (a line changed for `cambiaRiga`, a state reached for a RigaStato).
std::function<void(Connection&, const Params& chiave)> scriveSulDocumento(const QString& colonna, const char* sql);
// Another station touches the first line of the document, and that line
// only: in `tabella`, whose rows of the document have the key in `colonna`,
// the one lowest by `rigaChiave` (the line's own key), read under its lock.
std::function<void(Connection&, const Params& chiave)> toccaUnaRiga(const QString& colonna, const QString& tabella,
                                                                   const QString& rigaChiave);
QList<RigaStato> righeStati();

// The rows, by subsystem: each file of this folder gives its own.
QList<RigaConformita> righeConformitaVendite();
QList<RigaConformita> righeConformitaSpedizioni();
QList<RigaConformita> righeConformitaFatturazione();
QList<RigaConformita> righeConformitaAcquisti();
QList<RigaConformita> righeConformitaProduzione();
QList<RigaConformita> righeConformitaDistinte();   // part of production's, in ComandiDistinta.cpp
QList<RigaConformita> righeConformitaMagazzino();
QList<RigaConformita> righeConformitaQualita();
QList<RigaConformita> righeConformitaManutenzione();
QList<RigaConformita> righeConformitaPianificazione();
QList<RigaConformita> righeConformitaAnagrafiche();
QList<RigaConformita> righeConformitaRisorse();
