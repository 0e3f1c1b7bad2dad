#pragma once
#include "core/Gestione.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include <QDate>
#include <QString>
#include <vector>

namespace ordini_conto_lavoro {
// The subcontracting order as a kind of stored document: the purchase
// orders' definition (ordini_fornitore::definizioneOrdine), its own name.
extern const TipoDocumento TipoOrdineContoLavoro;
}

// The subcontracting order: a purchase order flagged per_conto_lavoro whose
// materials to send are listed beside the lines. The header, line and
// numbering rules are the purchase orders'; here what is particular. No widget.
struct DatiOrdineContoLavoro : DatiOrdineFornitore {
    DatiOrdineContoLavoro() { tipo = &ordini_conto_lavoro::TipoOrdineContoLavoro; }
    RowSet materiali;             // the material list (in memory, written by salvaMateriali)
    QString magazzinoContoLavoro; // the panel's choices
    QString magazzinoContoDeposito;
    QString causale;
};

namespace ordini_conto_lavoro {

inline const QString MessaggioMagazzinoContoLavoro =
    QStringLiteral("Inserire il codice del magazzino di conto lavoro!");
inline const QString MessaggioMagazzinoContoDeposito =
    QStringLiteral("Inserire il codice del magazzino di conto deposito!");
inline const QString PrefissoGiaPresente = QStringLiteral("Già presente la quantità ");
inline const QString CausaleInvio = QStringLiteral("802");

// The registry: the orders and their supplier, subcontracting ones only.
inline constexpr const char* CampiRegistro =
    "id_ordine_fornitore, (date_trunc('day',data_ordine)) AS data_ordine, nome_soggetto";
inline constexpr const char* TabelleRegistro =
    "ordini_fornitori LEFT OUTER JOIN clienti_fornitori USING (codice_soggetto)";

// ---- reading ---------------------------------------------------------------------

UpdateSql sqlTestata();
// A new order: the placeholder number, today as order and sending date, per_conto_lavoro.
void nuovo(Connection& db, DatiOrdineContoLavoro& d, const QDate& oggi);
// Header and lines of a stored order; the material list emptied.
void carica(Connection& db, DatiOrdineContoLavoro& d, const QVariant& idOrdine, const FrammentoSql& mostrate);

// ---- the lines' look --------------------------------------------------------------

// The line's display state ("Stato"): "10" to fulfil with its delivery date
// still ahead of `ora`, "20" to fulfil with the date reached or missing, "30"
// fulfilled, "40" cancelled, "50" to confirm; empty for any other state.
QString statoVisualizzato(const QVariant& statoRiga, const QVariant& consegna, const QDateTime& ora);
// The row style (core/Stili.h) of a display state; empty for none.
QString stileStato(const QString& stato);
struct VoceLegendaStato {
    QString testo;
    QString stile;
};
// "Righe da Evadere", "Righe Scadute", "Righe Evase", "Righe Annullate",
// "Righe da Confermare", with their row styles.
const std::vector<VoceLegendaStato>& legendaStati();
inline const QString MascheraTotale = QStringLiteral("€ #,###.00##");
// A click on the lines bar of a confirmed order.
inline const QString AvvisoOrdineConfermato = QStringLiteral("Ordine Confermato, attivare modifiche!");

// ---- material list -----------------------------------------------------------------

// The materials of the order's stored lines over every bill of materials of
// each line's article, with the stored quantities to send and the stock in "CL".
RowSet leggiMateriali(Connection& db, const QVariant& idOrdine);
// CaricaMateriali: the list replaced by the query's rows, each keeping the
// quantities typed in the list for the same component and revision; the
// stored warehouses and the causal of the order's note, when there are, become
// the panel's choices. Nothing without a revision.
void caricaMateriali(Connection& db, DatiOrdineContoLavoro& d, const QString& revisione);
// "rev": the revision as text, empty below 0.
QString testoRevisione(const QVariant& revisione);
// The lists of the panel: code and name (warehouses), code and description (causals).
RowSet magazziniContoLavoro(Connection& db);
RowSet magazziniContoDeposito(Connection& db);
RowSet causaliInvio(Connection& db);

// A typed quantity as a number, 0 when it is not one.
Decimal quantitaLetta(const QVariant& quantita);
// "Leggi barcode": the first material whose code begins with `codiceArticolo`
// takes `quantita` when it has none; the message when it had one, else empty.
QString leggiBarcode(RowSet& materiali, const QString& codiceArticolo, const QVariant& quantita);

// The packing of the materials to send: a packing of the order's supplier
// under the panel's causal, one row per material with a quantity to send
// (revision -1 when none), linked to the order; the order locked and its
// copy's version checked first. Returns the packing's number.
int generaPacking(Connection& db, const DatiOrdineContoLavoro& d);
inline const QString ErroreNessunMaterialeDaInviare =
    QStringLiteral("Nessun materiale da inviare al terzista: impossibile generare il packing");
inline QString AvvisoPackingGenerato(int id) { return QStringLiteral("Generato il packing n° %1").arg(id); }

// ---- saving -----------------------------------------------------------------------

// A quantity to send without its warehouse is refused.
void controllaMateriali(const DatiOrdineContoLavoro& d);
// SalvaMateriali, in the caller's unit of work, under the order's guard: the
// list written again, each material keeping what the receipts consumed of it.
void salvaMateriali(Connection& db, const DatiOrdineContoLavoro& d, const QVariant& idOrdine);
// Header, lines, materials, in the unit of work the order's kind holds it in
// (the check of "Riattiva Riga" under that lock: ordini_fornitore::
// parteControlloOrdine); the number drawn inside the unit of work.
void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiOrdineContoLavoro& d);
QVariant salva(Connection& db, DatiOrdineContoLavoro& d);


// Whether a saved outgoing delivery-note line refers to the order.
bool haDdtAssociato(Connection& db, const QVariant& idOrdine);

}  // namespace ordini_conto_lavoro
