#pragma once
#include "core/DDTUscitaInterfacce.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QString>

// The two actions of the order-fulfilment workbench that turn its work list
// into effects ("Evadi Ordini", "Crea Picking"), with their checks and the
// order-row writers. No widget here: the window posts its pending edit, runs
// the unit of work and shows the messages.
//
// The work list is a RowSet with the columns of NuovaListaEvasione(); records
// are walked in row order ("work-list order"). Quantities are read as Decimal
// (an empty value counts as 0).
namespace evasione {

// The empty work list: id_ordine_cliente, numero_riga, data_consegna_prevista,
// codice_soggetto, nome_soggetto, codice_articolo, revisione_articolo,
// descrizione_riga, codice_unita_misura, quantita, qta_evasa, prezzo_unitario,
// sconto_1..sconto_4, stato_riga, rif_riga, codice_soggetto_destinazione,
// seriale_indirizzo_destinazione, precarico_causale, magazzino_prelievo,
// bene_materiale, tracciabile, giacenza, picking_list, data_operazione,
// id_ddt_uscita, codice_bolla, id_fattura_vendita, data_fattura.
RowSet NuovaListaEvasione();

// ---- checks ("Evadi Ordini" steps 1, 2, 3, 5) --------------------------------------

// The order's modalita_pagamento and termini_pagamento (empty when NULL).
void LeggiPagamentoOrdine(Connection& db, int idOrdine, QString& modalita, QString& termini);
// False (and `elenco` the message text) when two orders of the list differ in
// payment method or terms.
bool VerificaPagamenti(Connection& db, const RowSet& lista, QString& elenco);
// True when every record has the first one's customer, destination serial and causal.
bool VerificaUnicoDDT(const RowSet& lista);
// True when no record's article is traceable (read from articoli).
bool VerificaTracciabili(Connection& db, const RowSet& lista);
// 1-based position of the first record whose `quantita` is empty or not above
// 0; 0 when every record is valid.
int RigaQuantitaNonValida(const RowSet& lista);

// Checks 1, 2, 3 and 5 in this order; throws EKvaValidation with the text of
// the first that fails. Writes nothing.
void VerificaEvadiOrdini(Connection& db, const RowSet& lista);
// Check 5 alone ("Crea Picking" step 1).
void VerificaQuantita(const RowSet& lista);

// A material record (bene_materiale true) goes on the note or on a picking list.
bool HaBeniMateriali(const RowSet& lista);

// ---- fulfilling the service rows -----------------------------------------------------

// The fulfilment of the service rows ("Evadi Ordini" step 8, "Crea Picking"
// step 3) as a command on the orders of the work list
// (ordini::TipoOrdineCliente). The work list is its copy: before a row is
// written, the orders are locked in key order in one statement, the
// command's guard runs on each, and the rows are read again under their lock
// and compared with the list (quantita, stato_riga). A row gone, fulfilled or
// changed meanwhile refuses the whole run, which writes nothing: two lists
// that read one row never fulfil it twice.
extern const ComandoDocumento EvadiRigheServizio;
// The refusals: the row's state is no longer the one the list read; its
// quantity is not (`ora` as stored, `letta` as the list read it).
QString MessaggioRigaEvasaAltrove(int idOrdine, int numeroRiga);
QString MessaggioQuantitaCambiata(int idOrdine, int numeroRiga, const Decimal& ora, const Decimal& letta);

// ---- order-row writers (inside the caller's unit of work, the order's header locked) ----

void ChiudiRigaOrdine(Connection& db, int idOrdine, int numeroRiga, const Decimal& quantita,
                      const QString& magazzino, const QDate& dataEvasione);
// Leaves qtaOrdine - qtaEvasa on the open row and adds a fulfilled row of
// qtaEvasa numbered one above the order's highest (the order's header row is
// locked first). Returns the new row's numero_riga.
int DividiRigaOrdine(Connection& db, int idOrdine, int numeroRiga, const QString& magazzino,
                     const Decimal& qtaOrdine, const Decimal& qtaEvasa, const QDate& dataEvasione);

// Inside the caller's unit of work: the command's guard (EvadiRigheServizio),
// then the service rows closed or split ("Data Evasione",
// magazzino_prelievo); a split rewrites the record's numero_riga.
void EvadiServizi(Connection& db, RowSet& lista, const QDate& dataEvasione);
// After the commit: drops the service records just fulfilled, so a rerun
// cannot fulfil them twice.
void RimuoviServiziEvasi(RowSet& lista);

// ---- DDT hand-off -------------------------------------------------------------------

// The destination address read for the header (trovata false when the
// subject has no address with that serial), and the street of the fiscal
// address written as the addressee's: PreparaDDTUscita compares the two.
struct DestinazioneDDT {
    bool trovata = false;
    QString nome, indirizzo, cap, citta, provincia, stato;
    QString indirizzoIntestatario;
};
// Fills the new note's header: customer's fiscal address and payment,
// causal, date, destination, user. Returns the destination address.
DestinazioneDDT ImpostaTestataDDT(Connection& db, IPrecompilazioneDDT& ddt, const QString& cliente,
                                  const QVariant& serialeDestinazione, const QString& causale,
                                  const QString& codiceDestinazione, const QDate& dataEvasione);
// Fills a new note through the DDT window's pre-fill interface: header,
// destination choice, causal, addressee, one working row per material record.
// The addressee is re-applied even when a step fails (the error goes on).
void PreparaDDTUscita(Connection& db, IPrecompilazioneDDT& ddt, const RowSet& lista, const QDate& dataEvasione);

// ---- picking lists ------------------------------------------------------------------

enum class EsitoPicking { Generata, GiaAperta, SoloServizi };
// The message of a result ("Picking generata", ...).
QString MessaggioPicking(EsitoPicking esito);
// Writes the picking lists of the material records with qta_evasa > 0 (one
// list per run of adjacent records of one customer, destination serial and
// causal, sorted by order) and sets their picking_list column.
void CreaPickingList(Connection& db, RowSet& lista);
// "Crea Picking" steps 3-4 inside the caller's unit of work (services
// fulfilled, picking lists written by CreaPickingList, picking_list column of
// the records set); the caller shows the message of the result.
EsitoPicking CreaPicking(Connection& db, RowSet& lista, const QDate& dataEvasione);

bool DDTEsiste(Connection& db, int idDDT);

}  // namespace evasione
