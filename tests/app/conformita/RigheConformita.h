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
};

// The rows, by subsystem: each file of this folder gives its own.
QList<RigaConformita> righeConformitaVendite();
QList<RigaConformita> righeConformitaSpedizioni();
QList<RigaConformita> righeConformitaFatturazione();
QList<RigaConformita> righeConformitaAcquisti();
QList<RigaConformita> righeConformitaProduzione();
QList<RigaConformita> righeConformitaMagazzino();
QList<RigaConformita> righeConformitaQualita();
QList<RigaConformita> righeConformitaManutenzione();
QList<RigaConformita> righeConformitaPianificazione();
