#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include <QString>

class UnitOfWork;

// The attribute values of an article (attributi_x_articolo over the catalogue
// attributi_articoli), edited in memory and rewritten as a whole by the save.
namespace attributiArticolo {

// The table the window edits: codice_articolo, codice_attributo, valore,
// descrizione_attributo, numerico, codice_unita_misura (empty).
RowSet tabellaVuota();
// The article's saved values with their catalogue columns, as that table.
RowSet leggi(Connection& db, const QString& codiceArticolo);
// The catalogue the grid chooses from (codice_attributo,
// descrizione_attributo, numerico, codice_unita_misura), by code.
RowSet catalogo(Connection& db);

// A new article's category chosen: the table is emptied and gets the
// category's mandatory attributes, values empty. An empty category changes
// nothing.
void caricaObbligatori(Connection& db, RowSet& attributi, const QString& categoria, const QString& codiceArticolo);
// "Carica Attributi Categoria": appends every attribute of the category that
// the article's saved rows lack (exact code); returns how many.
int aggiungiMancantiCategoria(Connection& db, RowSet& attributi, const QString& categoria,
                              const QString& codiceArticolo);
// An attribute chosen in a row: its description, unit and numeric flag from
// the catalogue (unknown code: left empty).
void impostaAttributo(RowSet& attributi, int riga, const RowSet& catalogo, const QVariant& codiceAttributo);
// True when the row's description, unit and numeric flag are the catalogue's
// for its code (empty for an unknown code): the grid re-applies the choice
// only when they are not.
bool allineato(const RowSet& attributi, int riga, const RowSet& catalogo);

// Refuses, with an EKvaValidation naming it, an attribute code that appears in
// two rows; rows without code are not compared.
void verificaDuplicati(const RowSet& attributi);

// Rewrites the article's values in the caller's unit of work when
// `modificati`: every saved row deleted, then one row per in-memory row with
// an attribute code, in order. Rows without code are skipped (the key
// needs one); two rows with the same code are refused with an EKvaValidation.
void SalvaAttributi(UnitOfWork& uow, const QString& codiceArticolo, const RowSet& attributi, bool modificati);

// The attributes' part of the article's save: written only when `modificati`
// answers true; `confermato` runs after the commit (the window clears its flag).
// Deleting the article deletes its values.
gestione::ParteSalvataggio parteAttributi(RowSet& attributi, std::function<bool()> modificati,
                                          std::function<void()> confermato);

}  // namespace attributiArticolo
