#pragma once
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class UnitOfWork;

// The internal make-to-stock order as its window edits it, and the rules that
// name, check, number, write, delete and un-plan it, plus the ticket lists of
// its grouped prints. No widget here.
struct DatiOrdineInterno {
    RowSet testata;   // the ordini_interni row
    RowSet righe;     // its rows, with the top job order's codice_commessa, data_avvio, chiusa (read only)
    int ultimoNumeroRiga = 0;
    QVariant versione;   // as read (ordiniInterni::TipoOrdineInterno); null for an order not stored yet

    QVariant id() const;
};

namespace ordiniInterni {

// The internal order: its header and its rows.
extern const TipoDocumento TipoOrdineInterno;

// Today for the window's defaults; tests set it (an invalid date: the database's today).
QDate oggi(Connection& db);
void impostaOggi(const QDate& data);

// ---- naming ---------------------------------------------------------------------------

// "WEEK n", then "WEEK n/A", "WEEK n/B" ... for `conteggio` earlier matches
// (the character 64 + conteggio, so the 27th is "[").
QString nomeOrdine(int settimana, int conteggio);
// The name proposed for a new order on `oggi`: the orders whose description
// holds "WEEK <n>" are counted, case-insensitively.
QString nomeProposto(Connection& db, const QDate& oggi);

// ---- reading and new records ------------------------------------------------------------

RowSet leggiTestata(Connection& db, const QVariant& id);
RowSet leggiRighe(Connection& db, const QVariant& id);
void carica(Connection& db, DatiOrdineInterno& d, const QVariant& id);
// A new order under the placeholder id: period today to today, the proposed name.
void nuovo(Connection& db, DatiOrdineInterno& d, const QDate& oggi);
// A new row (due date = the period's end, unplanned), numbered at once; returns its index.
int nuovaRiga(DatiOrdineInterno& d);
void valoriNuovaRiga(DatiOrdineInterno& d, int riga);
// The bill-of-materials revisions of an article, highest first.
QVariantList revisioni(Connection& db, const QString& articolo);
// A row for an article dropped from a registry: its data, its highest
// revision (none without a bill of materials); quantity and due date when given.
int aggiungiArticolo(Connection& db, DatiOrdineInterno& d, const QString& articolo, const QVariant& descrizione,
                     const QVariant& unitaMisura, const QVariant& quantita = {}, const QVariant& dataTermine = {});
// A typed article code: description and unit (empty for an unknown code), the highest revision.
void impostaArticolo(Connection& db, DatiOrdineInterno& d, int riga, const QString& articolo);
bool rigaPianificata(const RowSet& righe, int riga);
bool haRighePianificate(const RowSet& righe);

inline const QString ErroreRigaPianificataModifica =
    QStringLiteral("Errore: possono essere modificate solo le righe non pianificate");
inline const QString ErroreRigaPianificataElimina =
    QStringLiteral("Errore: possono essere eliminate solo le righe non pianificate");
inline const QString ErroreOrdinePianificato = QStringLiteral("Attenzione: impossibile eliminare ordine pianificato");

// ---- saving ---------------------------------------------------------------------------

// 1-based position of the first row with an article and a quantity that is
// empty or not above 0; 0 when none.
int rigaQuantitaNonValida(const RowSet& righe);
// "Errore: Quantità per articolo non valida nella riga:<n>".
void valida(const DatiOrdineInterno& d);
// The number of a new order, drawn outside the save's unit of work and
// written into the header (a failed save keeps it).
void numera(Connection& db, DatiOrdineInterno& d);
// Header and rows written in the caller's unit of work, the rows under the
// header's id.
void scrivi(Connection& db, DatiOrdineInterno& d);
// After the commit.
void conferma(DatiOrdineInterno& d);
// Validation, numbering, then one unit of work: a stored order locked
// (ERecordModificato when it is gone or not the version read), `prima` (when
// given), header and rows, commit; the caches and the version confirmed only
// after it. Returns the id.
QVariant salva(Connection& db, DatiOrdineInterno& d, const std::function<void(Connection&)>& prima = {});
// In one unit of work, the order locked first: the rows, then the header.
// ErroreOrdinePianificato when a stored row is planned, ERecordModificato
// when it is gone or not the version read.
void elimina(Connection& db, const QVariant& id, const QVariant& versione);

// ---- planning of a row ------------------------------------------------------------------

// The job order of the row's level-0 link that names one; empty when none.
QString commessaRiga(Connection& db, const QVariant& idOrdine, const QVariant& numeroRiga);
// The id_ppp of the row's first link; 0 when the row has none.
int idPppRiga(Connection& db, const QVariant& idOrdine, const QVariant& numeroRiga);
// Removes the planning `idPpp` in the caller's unit of work: the resource
// assignments, movements (with headers left empty), BOM copies and tickets
// of its job orders, the job orders and every link. Lots and serial numbers
// stay; tickets with recorded work make the server refuse it.
void eliminaPianificazione(Connection& db, int idPpp);
// "Annulla Pianific." of row `riga`: the row is unplanned and the order saved
// in the same unit of work that removes its planning. On failure the row
// stays planned in memory and nothing is written.
void annullaPianificazione(Connection& db, DatiOrdineInterno& d, int riga);
QString domandaAnnullaPianificazione(int righe);
QString testoRigaAnnullata(const RowSet& righe, int riga);

// ---- stock view -------------------------------------------------------------------------

// One line per row with an article (codice_articolo, revisione_articolo, giacenza).
RowSet giacenze(Connection& db, const RowSet& righe);

// ---- grouped ticket prints ----------------------------------------------------------------

enum class SelezioneStaccati { Taglio, NonTaglio };
QString titoloSelezione(SelezioneStaccati s);
// The resource classes of the cutting tickets: the configuration value
// PRODUZIONE / ORDINI_INTERNI / CLASSI_RISORSE_TAGLIO (comma separated).
QStringList classiTaglio(Connection& db);
// The class registered for "Pianificazione Periodica":
// PRODUZIONE / ORDINI_INTERNI / FINESTRA_PIANIFICAZIONE_PERIODICA.
QString finestraPianificazionePeriodica(Connection& db);

// The ticket list of "Calcola": every ticket of the job orders of the
// order's plannings, one line per (diameter, article, ticket).
RowSet listaStaccati(Connection& db, const QVariant& idOrdine);

struct DatiStampaStaccati {
    RowSet staccati;    // "rdsStaccatiRaggruppari"
    RowSet articoli;    // "rdsArticoliXBolla"
    RowSet ordine;      // "rdsOrdineInterno"
    RowSet padri;       // "rdsCommessePadre"
    RowSet classi;      // "rdsRiepilogoClassi": hours per resource class
    QString titolo;     // variable "filtro"
};
DatiStampaStaccati datiStampaRaggruppata(Connection& db, const QVariant& idOrdine, SelezioneStaccati s,
                              const QStringList& classi);
inline const QString ReportStaccati = QStringLiteral("staccati_raggruppati_jvq.fr3");

}  // namespace ordiniInterni
