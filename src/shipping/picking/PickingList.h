#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QString>
#include <QVariant>

class Connection;

// Picking lists as the window "Gestione Picking List" reads and changes them:
// the header, the rows asked for beside what was picked, the picks grouped by
// packing, the manual pick and the deletions. Every writing call is one unit
// of work; a refusal raises EKvaValidation with its text and writes nothing.
namespace picking {

// ---- reads ---------------------------------------------------------------------------------

// The header (one row, none for an unknown id): id_picking_list,
// data_e_ora_creazione, eseguita, the first row's customer (codice_soggetto,
// nome_soggetto), causal (precarico_causale), order (id_ordine_cliente,
// id_ordine_fornitore), the printout's address of the order's destination
// subject (indirizzo, cap, citta, provincia, telefono) and the destination
// shown (indirizzo_destinazione, citta_destinazione: the order's destination
// address, or the customer's fiscal one when the row has a supplier order).
RowSet CaricaTestata(Connection& db, int idPicking);
// The orders served: id_ordine_cliente, riferimento_cliente, data_ordine.
RowSet CaricaOrdini(Connection& db, int idPicking);
// "Righe Inserite": per order, article and revision the quantity asked for and
// the quantity picked (per revision of the picks); picks of articles the list
// does not ask for follow with esterno true and no order.
RowSet CaricaRighe(Connection& db, int idPicking);
// Every pick of the list with its packing (NULL: not packed), the grouping
// column articolo_packing and chiave_prelievo (the pick time as the server's
// text, which EliminaPrelievo takes); the window shows them as packing >
// article > pick.
RowSet CaricaPacking(Connection& db, int idPicking);

// The entry's article choice: the list's articles with descrizione_articolo,
// tracciabile, codice_unita_misura and magazzino_destinazione.
RowSet ArticoliPicking(Connection& db, int idPicking);
// The warehouses picks are taken from (work in progress or storage).
RowSet MagazziniPrelievo(Connection& db);

struct DatiArticolo {
    bool trovato = false;
    QString descrizione;
    QString unitaMisura;
    QString magazzino;
    QVariant revisione;   // the newest BOM revision when the class generates BOMs, else NULL
};
DatiArticolo LeggiArticolo(Connection& db, const QString& codice);

// ---- manual pick ---------------------------------------------------------------------------

struct Prelievo {
    QString articolo;
    QString revisione;
    QString lotto;
    QString sn;
    Decimal quantita;
    QString magazzino;
};

// Checks 1-3 of "Inserisci" (no database): what to pick, the quantity, the warehouse.
void ControllaInserimento(const Prelievo& p);
// The warning of a quantity above the focused row's quantity to pick.
bool QuantitaEccessiva(const Decimal& quantita, const QVariant& daPrelevare);
inline const QString AvvisoQuantitaEccessiva =
    QStringLiteral("Attenzione: quantità prelevata superiore a quella della picking");
// Checks 5-8: revision of an article with a BOM, serial against article or lot.
void ControllaRiferimenti(Connection& db, const Prelievo& p);
// One unit of work: the pick, now, unpacked; empty texts are stored as NULL.
void InserisciPrelievo(Connection& db, int idPicking, const Prelievo& p);

// ---- state and deletions -------------------------------------------------------------------

// "Termina Prelievo" (true) and "Modifica Prelievo" (false).
void ImpostaEseguita(Connection& db, int idPicking, bool eseguita);

inline const QString ErroreConsegnaPicking =
    QStringLiteral("Errore: Impossibile eliminare la picking perchè il materiale è stato consegnato");
inline const QString ErroreConsegnaPrelievi =
    QStringLiteral("Errore: Impossibile eliminare i prelievi perchè il materiale è stato consegnato");

// "&Elimina Picking": packings of its picks with their movements, the picks and the list.
void EliminaPicking(Connection& db, int idPicking);
// "Elimina Prelievi": the picks of the article (a NULL article: the picks
// without one) and, when not NULL, of the revision.
void EliminaPrelievi(Connection& db, int idPicking, const QVariant& articolo, const QVariant& revisione);
// "Elimina Prelievo": the same, picked at that moment (chiave_prelievo of CaricaPacking).
void EliminaPrelievo(Connection& db, int idPicking, const QVariant& articolo, const QVariant& revisione,
                     const QString& chiavePrelievo);

}  // namespace picking
