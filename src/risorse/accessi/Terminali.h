#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// The rules of the terminal registry that need no widget: reading a terminal
// and the access rules of its area, a new terminal's defaults, the save that
// keeps one programming terminal, the delete, and the parameters of the
// commands the window sends through the terminal command dialog.
namespace terminali {

// Natures and access types that open parts of the window.
inline constexpr int NaturaTerminaleAccessi = 3;
inline constexpr int TipoTerminaleTransito = 3;

// Command ids of the terminal command dialog.
enum Comando : int {
    ComandoProgramma = 3,
    ComandoTesto = 6,
    ComandoSirene = 13,
    ComandoCambiaNumero = 26,
};

// The terminal with every column, empty for an unknown or empty number.
RowSet leggiTerminale(Connection& db, const QString& numero);
// A new terminal: one appended row whose required columns hold the schema's
// defaults (no buffer block, relays off, 3 s door time, no supervision, not
// the programming terminal), so an untouched new terminal saves.
RowSet nuovoTerminale(Connection& db);
// The number shown (empty without a row or with no number typed yet).
QString numero(const RowSet& terminale);
// The number the row is stored under (empty for a new terminal).
QString numeroSalvato(const RowSet& terminale);

// The access rules of an area with their group (bws: the weekday bits).
RowSet leggiRegole(Connection& db, const QVariant& codiceArea);

// Insert and update write every column but second_time_message; the update's
// and the delete's key is the number as read, so a stored terminal can be
// renumbered.
UpdateSql sqlTerminali();

// The parts of the save, in this order in one unit of work: when the
// terminal is flagged as the programming one, every other terminal loses
// the flag; then the terminal's row.
gestione::ParteSalvataggio parteProgrammazione(RowSet& terminale);
gestione::ParteSalvataggio parteTerminale(RowSet& terminale);

// Deletes the terminal stored under `numero` in a unit of work of its own.
void elimina(Connection& db, const QString& numero);

// "Terminale N°: <numero> - <descrizione>".
QString didascalia(const RowSet& terminale);

// The number typed for "Cambia Numero Terminale": the new number, or nothing
// when it did not change. A text that is not a
// positive whole number is refused with a message.
std::optional<int> nuovoNumero(const QString& risposta, const QString& attuale);
// Refused (EKvaValidation) when a terminal of the registry already has
// `numero`: asked before the device is renumbered, which no save undoes.
void richiediNumeroLibero(Connection& db, int numero);

}  // namespace terminali
