#pragma once
#include "shipping/ddt/DDTUscita.h"
#include "shipping/ddt/MovimentiSpedizione.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>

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
    QString soggetto{};
    bool scollegaOrdini = false;   // "Continua e togli il collegamento con l'Ordine"
    int idEvasione = 0;            // drawn from id_evasione_seq, written with the header
    int numeroOrdineRiservato = 0; // 0 under a passive causal
    // Generated orders the undo of this save emptied: the redo fills them
    // again, and those left empty are deleted at the end.
    QVariantList ordiniSvuotati{};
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

// ---- steps of the unit of work -------------------------------------------------------------

// Locks the packings of the working table; one another note ships already
// refuses the save.
void ControllaPackingSpedite(Contesto& c);
void StornaRigheOrdine(Contesto& c);
void RiservaNumeroOrdine(Contesto& c);
void ScriviTestata(Contesto& c);
void ScriviRigheDDT(Contesto& c);
void RicollegaRigheRiferimento(Contesto& c);
void EvadiOrdini(Contesto& c);
void VerificaEvasioneOrdine(Contesto& c);

// The whole save inside the caller's unit of work; the header is numbered already.
void Salva(UnitOfWork& uow, RowSet& testata, bool scollegaOrdini);

// What a stored note wrote, undone: packings, serials, movements, stored
// rows, order fulfilment; the order lines its unlink cancelled are open again.
void AnnullaEffettiDDT(Connection& db, int idDDT);

}  // namespace salvataggio_ddt
