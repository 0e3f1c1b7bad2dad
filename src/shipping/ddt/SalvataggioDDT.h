#pragma once
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/MovimentiSpedizione.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class Connection;
class RowSet;
class UnitOfWork;

// Saving an outgoing delivery note: the checks before the transaction, then
// the steps of the unit of work over one explicit context (header, undo of
// the previous save, stored rows, customer-order fulfilment, stock
// movements, fulfilment check), and the undo the delete uses too.
namespace salvataggio_ddt {

struct Contesto {
    Connection& db;
    RowSet& testata;
    ddt_uscita::Causale causale{};
    int idDDT = 0;
    QDate dataBolla{};
    QDateTime adesso{};            // the database's now, read once for the save
    QString soggetto{};
    bool scollegaOrdini = false;   // "Continua e togli il collegamento con l'Ordine"
    int idEvasione = 0;            // drawn from id_evasione_seq, written with the header
    int numeroOrdineRiservato = 0; // 0 under a passive causal
    // Generated orders the undo of this save emptied: the redo fills them
    // again, and those left empty are deleted at the end.
    QVariantList ordiniSvuotati{};
    // The orders the note fulfils, locked at the start of the save.
    QVariantList ordini{};
    movimenti_spedizione::DatiDDT movimenti{};
};

Contesto contestoDa(Connection& db, RowSet& testata, bool scollegaOrdini);

// ---- checks (nothing written) -----------------------------------------------------------------

void ControllaTestata(const Contesto& c);
// Over the rows as the user sees them (ddt_uscita::CaricaRigheInCorso).
void ControllaRighe(const Contesto& c);
void ControllaTracciabili(Connection& db);
// True when the user chose to unlink the rows from their orders; throws on
// the refusals.
bool CausaleDiversaDaOrdine(const Contesto& c);
// All of them; returns the unlink choice.
bool Controlla(Connection& db, RowSet& testata);

inline const QString TitoloCausaleDiversa = QStringLiteral("La causale è diversa da quella in ordine");
inline const QString OpzioniCausaleDiversa = QStringLiteral(
    "Annulla Salvataggio; Continua e togli il collegamento con l'Ordine; Evadi le righe con la causale del DDT");
inline const QString ErroreEvasione = QStringLiteral(
    "Impossibile salvare la DDT: \r\nL'ordine Associato alla DDT non è stato evaso correttamente\r\n"
    "Se il problema persiste contattare l'amministratore del software");

// Refusals of a save whose orders changed since the window read them: %1 the
// order, %2 its line, then what the message names.
inline const QString ErroreOrdineEliminato =
    QStringLiteral("Impossibile salvare il DDT: l'ordine cliente N° %1 è stato eliminato da un altro utente");
inline const QString ErroreRigaEliminata = QStringLiteral(
    "Impossibile salvare il DDT: la riga %2 dell'ordine cliente N° %1 è stata eliminata da un altro utente");
inline const QString ErroreRigaEvasaDaAltroDDT = QStringLiteral(
    "Impossibile salvare il DDT: la riga %2 dell'ordine cliente N° %1 è stata evasa nel frattempo dal DDT N° %3");
inline const QString ErroreRigaGiaEvasa =
    QStringLiteral("Impossibile salvare il DDT: la riga %2 dell'ordine cliente N° %1 risulta già evasa");
inline const QString ErroreRigaAnnullata =
    QStringLiteral("Impossibile salvare il DDT: la riga %2 dell'ordine cliente N° %1 è stata annullata");
inline const QString ErroreRigaEvasaInParte = QStringLiteral(
    "Impossibile salvare il DDT: della riga %2 dell'ordine cliente N° %1 restano da evadere %3, il DDT ne spedisce "
    "%4:\r\nil DDT N° %5 ne ha evaso una parte nel frattempo");
// %5 the rest still open of the line's family, %6 "nella riga n" / "nelle righe n, m".
inline const QString ErroreRigaDivisa = QStringLiteral(
    "Impossibile salvare il DDT: della riga %2 dell'ordine cliente N° %1 restano da evadere %3, il DDT ne spedisce "
    "%4:\r\nla riga è stata divisa e il resto (%5) è da evadere %6");

// ---- steps of the unit of work -------------------------------------------------------------

// Locks the packings of the working table; one another note ships already
// refuses the save.
void ControllaPackingSpedite(Contesto& c);
void StornaRigheOrdine(Contesto& c);
void RiservaNumeroOrdine(Contesto& c);
void ScriviTestata(Contesto& c);
// Every order the working table names still exists (under the orders' lock).
void ControllaOrdiniEsistenti(Contesto& c);
void ScriviRigheDDT(Contesto& c);
void CompattaRigheOrdini(Contesto& c);
// Each order line the stored rows ship is still there and open, and holds
// what they ship (under the orders' lock, after the undo and the compaction):
// more than it holds only when no other note took part of it and nothing of
// its family stays open on a line the note does not ship.
void ControllaQuantitaAperte(Contesto& c);
void EvadiOrdini(Contesto& c);
void VerificaEvasioneOrdine(Contesto& c);

// The whole save on the note its kind holds (TipoDDTUscita, with the
// header's "versione" when it has one: refused when invoiced, gone or saved
// elsewhere), in the order of locks: its orders, its packings, then the
// numbering of a new note (id 999999999; `continuaNumerazione` answers
// DomandaNumeroDDT) and the writes. "versione" is then the saved one. A
// stored note that comes without its version is a fault of the caller.
void Salva(const DocumentoBloccato& ddt, RowSet& testata, bool scollegaOrdini,
           const std::function<bool()>& continuaNumerazione = {});
// ddt_uscita::ApriSalvataggio with Salva.
void SalvaDDT(Connection& db, RowSet& testata, bool scollegaOrdini,
              const std::function<bool()>& continuaNumerazione = {});

// What a stored note wrote, undone: packings, serials, movements, stored
// rows, order fulfilment; the order lines its unlink cancelled are open again.
// Its orders are locked first and their lines compacted at the end (the
// delete's undo; the purchasing's subcontracting note uses it too).
void AnnullaEffettiDDT(Connection& db, int idDDT);

}  // namespace salvataggio_ddt
