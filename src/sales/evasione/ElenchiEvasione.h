#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The lists of the order-fulfilment workbench and what a drop onto its work
// list adds. No widget here.
//
// Every list holds open customer-order rows (state 0, with an article whose
// class type is 0, 2 or 7 and makes no serials) with the columns the work
// list copies, plus `quantita_da_prelevare` (already on picking lists) and
// `inserito` (false as read; set in memory when the row went into the work
// list). Group lists carry their key columns and `inserito`.
namespace evasione {

// The search panel's filters; an unticked filter imposes nothing. Values are bound.
struct FiltriEvasione {
    bool periodo = false;
    QDate dal, al;
    bool articolo = false;
    QString codiceArticolo;
    bool cliente = false;
    QString codiceCliente;
    bool riferimento = false;
    QString riferimentoCliente;   // contained, case-insensitively
};

enum class Vista { Piatta, Cliente, Articolo, Periodo };

// The list a drop comes from.
enum class TipoElenco {
    Piatto,
    GruppoClienti,
    DettaglioClienti,
    GruppoArticoli,
    DettaglioArticoli,
    GruppoPeriodo,
    DettaglioPeriodo,
};

// Flat list: by order, rif_riga; with numero_riga_dipendenza_evasione.
RowSet ElencoOrdini(Connection& db, const FiltriEvasione& f);
// "Cliente": groups (codice_soggetto, nome_soggetto, seriale_indirizzo_destinazione,
// destinazione) and details, one detail row per order row and picking list,
// with quantita_in_as, id_picking_list (only while the list is not executed),
// giacenza, data_disponibilita and evadibilita (filled by ApplicaDisponibilita).
RowSet GruppiClienti(Connection& db, const FiltriEvasione& f);
RowSet DettaglioClienti(Connection& db, const FiltriEvasione& f);
// "Articolo": groups (codice_articolo, descrizione_articolo) and details with giacenza.
RowSet GruppiArticoli(Connection& db, const FiltriEvasione& f);
RowSet DettaglioArticoli(Connection& db, const FiltriEvasione& f);
// "Periodo": groups (data_consegna) and details.
RowSet GruppiPeriodo(Connection& db, const FiltriEvasione& f);
RowSet DettaglioPeriodo(Connection& db, const FiltriEvasione& f);

// The columns that make a group of each group list, as the detail rows carry them.
QStringList CampiGruppo(TipoElenco gruppo);

// ---- availability of the customer view ---------------------------------------

// Read once: the stock of each article (first row of vista_saldo_giacenze_magazzino)
// and the day it becomes available (first aggiungisaldo(NULL, NULL) row with saldo >= 0).
struct Disponibilita {
    QHash<QString, Decimal> giacenze;
    QHash<QString, QDate> date;
};
Disponibilita LeggiDisponibilita(Connection& db);
// Writes giacenza, data_disponibilita and evadibilita (1 when the delivery day
// is on or after the available day or there is none, 2 when earlier) into the rows.
void ApplicaDisponibilita(RowSet& dettaglio, const Disponibilita& d);

// ---- drops onto the work list --------------------------------------------------

inline const QString RifiutoRiga = QStringLiteral("Attenzione Riga Ordine già in evasione");
inline const QString RifiutoGruppo = QStringLiteral("Attenzione Righe Ordine già in evasione");

// "Qta in Evasione" of a row of the list: quantita − quantita_da_prelevare,
// and − quantita_in_as for rows dragged from the customer details; empty counts as 0.
Decimal QtaDaEvadere(const RowSet& elenco, int riga, TipoElenco tipo);
// Whether the work list has the order row.
bool InLista(const RowSet& lista, const QVariant& idOrdine, const QVariant& numeroRiga);
// Appends the row of the list to the work list (steps 1-3: columns, quantity,
// the article's warehouse); returns the new record.
int AggiungiRecord(RowSet& lista, const RowSet& elenco, int riga, const Decimal& qtaEvasa);
// Marks (or clears) `inserito` on every row of the list with that order row.
void MarcaInserito(RowSet& elenco, const QVariant& idOrdine, const QVariant& numeroRiga, bool valore);
// The open rows that depend on the order row (numero_riga_dipendenza_evasione),
// by numero_riga, with the flat list's columns.
RowSet LeggiRigheDipendenti(Connection& db, int idOrdine, int numeroRiga);
// Appends the dependent rows not yet in the work list and marks them in `elenco`.
void AggiungiRigheDipendenti(Connection& db, RowSet& lista, int idOrdine, int numeroRiga, RowSet& elenco);

// The outcome of a drop: how many records were added, and the refusal text
// when something was refused (empty otherwise).
struct EsitoRilascio {
    int aggiunti = 0;
    QString rifiuto;
};
// Rows of a detail (or the flat) list: each marked row is refused, the others
// added with their dependents. `dipendenti` runs AggiungiRigheDipendenti for
// one added row (the window wraps its errors).
EsitoRilascio RilasciaRighe(RowSet& lista, RowSet& elenco, TipoElenco tipo, const std::vector<int>& righe,
                            const std::function<void(int idOrdine, int numeroRiga)>& dipendenti);
// A group row: refused when marked; otherwise every detail row with the
// group's key not yet in the work list is added, then the group is marked.
EsitoRilascio RilasciaGruppo(RowSet& lista, RowSet& gruppi, int rigaGruppo, RowSet& dettaglio, TipoElenco tipo,
                             const std::function<void(int idOrdine, int numeroRiga)>& dipendenti);

// ---- past fulfilments, article situation, look-ups -----------------------------

// The registry "Evasioni Effettuate" (a day and a customer per row): the work
// list of that fulfilment, one record per (DDT, order, row, delivery day).
RowSet CaricaEvasione(Connection& db, const QDate& giorno, const QString& codiceSoggetto);

// "Dati di Produzione": stock per warehouse, open job orders, picking lists to execute.
RowSet GiacenzeArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione);
RowSet CommesseArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione);
RowSet PickingArticolo(Connection& db, const QString& codiceArticolo, const QVariant& revisione);

// Source warehouses of the work list: storage or work-in-progress ones, by code.
RowSet MagazziniPrelievo(Connection& db);
RowSet ArticoliLookup(Connection& db);
RowSet ClientiLookup(Connection& db);
bool GestioneListePrelievo(Connection& db);
// da_evadere of the note (false when it has no rows) and eseguita of a picking list.
bool DDTDaEvadere(Connection& db, const QVariant& idDDT);
bool PickingEseguita(Connection& db, const QVariant& idPicking);

}  // namespace evasione
