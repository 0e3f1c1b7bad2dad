#pragma once
#include "db/RowSet.h"
#include <QDate>
#include <QString>
#include <QVariant>

class Connection;

// The rules of the serial-number window: the search of one serial and what
// it reads about it, the manual operations (back to the previous phase, out
// of the process), the notes and the movement list. The writing functions
// open no transaction: the caller's unit of work holds them.
namespace gestioneSN {

// The articles whose class makes serials (genera_sn, class kinds 2 and 7):
// codice_articolo, codice_etichetta; by code, or by label code.
RowSet articoliConSN(Connection& db, bool perPartNumber);
// The serials of an article, by number.
RowSet serialiArticolo(Connection& db, const QString& codiceArticolo);

// "Inserire codice SN" for an empty (or single blank) serial text,
// "Inserire codice articolo o part number" without an article; the serial
// number read from the text. A text that is not a number raises "Sn inesistente".
int validaRicerca(const QString& testoSN, const QString& codiceArticolo);

// The serial with its article, job order, packing, customer order, delivery
// note and the activity of its phase; "Sn inesistente" when there is none.
RowSet vistaSN(Connection& db, const QString& codiceArticolo, int sn);
// (0, "L", "Lancio") and the phases of the article's BOM at that revision.
RowSet fasi(Connection& db, const QString& codiceArticolo, const QVariant& revisione);
// Per warehouse, work record and phase, the serial's stock where above 0.
RowSet dovesiTrova(Connection& db, const QString& codiceArticolo, int sn);
// The serial's load movements of a work record (quantita_movimento > 0).
RowSet movimentiCarico(Connection& db, const QString& codiceArticolo, int sn, const QVariant& idLavorazione);
// The serial's work rows with their work records, by start of the work.
RowSet lavorazioni(Connection& db, const QString& codiceArticolo, int sn);
// People and machines of the job order's work records, with codice_chiave,
// tipo ("UMANA"/"TECNOLOGICA") and descrizione_risorsa.
RowSet risorse(Connection& db, const QString& codiceCommessa);

// The phase before `faseCorrente` in the phase list, -1 at the launch (or
// below), and -1 when the phase is not in the list.
int fasePrecedente(const RowSet& fasi, const QVariant& faseCorrente);

inline const char* MessaggioSuccesso = "Operazione completata con successo";

// Back to `faseDestinazione`: the serial's latest work row (by
// data_ora_lavorazione) goes, with that work record's movements of the
// serial (sn or sn_padre), and the phase is set.
void portaAFasePrecedente(Connection& db, const QString& codiceArticolo, int sn, int faseDestinazione);

// "Operazione non effettuata! SN già consegnato" for a delivered serial.
void verificaRimovibile(Connection& db, const QString& codiceArticolo, int sn);
// Out of the process: the flag, and above phase 0 the reversal of the first
// movement at the serial's phase under a new header (no movement, no header).
// Returns the header written, 0 when none.
int togliDalProcesso(Connection& db, const QString& codiceArticolo, int sn);

inline const char* ErroreNote = "Errore, Impossibile eseguire il salvataggio note";
// Writes the notes of the serial; raises ErroreNote when the inputs miss or
// no row was written.
void salvaNote(Connection& db, const QString& testoSN, const QString& codiceArticolo, bool caricato,
               const QString& note);

struct FiltriMovimenti {
    bool filtraPerData = false;
    QDate inizio, fine;              // invalid = no bound
    bool escludiContropartita = false;
    int tipo = 0;                    // 0 "<TUTTI>", 1 "Solo i Positivi", 2 "Solo i Negativi"
};
// The serial's movements outside production phases, grouped per movement,
// with reference and note. The revision compares NULL-safe.
RowSet movimenti(Connection& db, const QString& codiceArticolo, int sn, const QVariant& revisione,
                 const FiltriMovimenti& filtri);

}  // namespace gestioneSN
