#pragma once
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>

// Reading an article revision's bill of materials straight from its tables:
// the phases (attivita_x_distinta_base) and the components
// (articoli_x_distinta_base) with their descriptions. No widget.
namespace distintaBase {

// The id_distinta of the article revision; 0 when there is none.
int idDistinta(Connection& db, const QString& codice, int revisione);
// The phases in phase order: fase, codice_attivita, descrizione (the phase's
// own or the activity's), codice_magazzino, quantita, istruzioni_fase.
RowSet leggiFasi(Connection& db, int idDistinta);
// The components by phase and sequence: fase, codice_articolo,
// revisione_articolo, descrizione_articolo, codice_unita_misura, quantita,
// magazzino_destinazione, note, posizioni.
RowSet leggiComponenti(Connection& db, int idDistinta);

}  // namespace distintaBase
