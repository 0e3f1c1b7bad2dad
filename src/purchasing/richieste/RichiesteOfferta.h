#pragma once
#include "core/Gestione.h"
#include "core/InvioDocumenti.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class KvaReport;

// The request for quotation as its window edits it, and the rules that read,
// check, number, write, delete, clone, print and mail it. No widget here.
struct DatiRichiestaOfferta {
    RowSet testata;   // the richiesta_offerta_fornitori row with the supplier's read-only values
    RowSet righe;     // the lines (cached updates), sorted by article and brand
    int UltimaRiga = 0;
    // The stored request's version (versione_richiesta_offerta_fornitore:
    // header and lines) as read before them, and again by each save of this
    // copy; null for a new request (not compared).
    QVariant versione;

    QVariant id() const;
    QDate dataRichiesta() const;
    QString codiceFornitore() const;
};

namespace richieste_offerta {

// The request as a kind of stored document: its save and delete start with
// its header locked and the copy's version compared. A save writes only the
// lines that changed, so the version covers the lines too.
extern const TipoDocumento TipoRichiestaOfferta;

inline const QString MessaggioSenzaRighe =
    QStringLiteral("Attenzione! Impossibile salvare la richiesta Offerta senza righe");
inline const QString DomandaElimina =
    QStringLiteral("ATTENZIONE! Questa Operazione Eliminerà la Richiesta di Offerta\rConfermi Cancellazione?");
inline const QString DomandaClona = QStringLiteral("Clonare la richiesta di Offerta?");
inline const QString DomandaCopiaData = QStringLiteral("Applicare la data a tutte le righe?");
inline const QString ReportRichiesta = QStringLiteral("richiesta_offerta_fornitore");
inline const QString AvvisoModificaReport = QStringLiteral(
    "La Modifica del report delle richieste offerta può essere eseguita solo dal Report Manager");

// The main registry: one row per request, joined to its lines' articles so
// "Cerca Articolo Presente" finds a request by any of them.
inline constexpr const char* CampiRegistro =
    "DISTINCT ON (id_richiesta_offerta_fornitore) id_richiesta_offerta_fornitore,"
    " (date_trunc('day',data_richiesta_offerta)) AS data_richiesta_offerta, nome_soggetto, codice_articolo";
inline constexpr const char* TabelleRegistro =
    "richiesta_offerta_fornitori LEFT OUTER JOIN clienti_fornitori USING (codice_soggetto)"
    " LEFT OUTER JOIN (SELECT DISTINCT id_richiesta_offerta_fornitore, codice_articolo"
    " FROM richiesta_offerta_fornitori_righe) AS articoli_richiesta USING (id_richiesta_offerta_fornitore)";

// ---- reading ----------------------------------------------------------------------

UpdateSql sqlTestata();
UpdateSql sqlRighe();
RowSet leggiTestata(Connection& db, const QVariant& idRichiesta);
RowSet leggiRighe(Connection& db, const QVariant& idRichiesta);
void carica(Connection& db, DatiRichiestaOfferta& d, const QVariant& idRichiesta);
// A new request: the placeholder number, today, no lines.
void nuova(Connection& db, DatiRichiestaOfferta& d, const QDate& oggi);

// ---- lines ------------------------------------------------------------------------

// prezzo_unitario x quantita, exact (empty counts 0).
Decimal subTotale(const QVariant& quantita, const QVariant& prezzo);
Decimal totale(const RowSet& righe);
// A new line at the end under the request's number; its index.
int nuovaRiga(DatiRichiestaOfferta& d);
// Posting a line: a number after UltimaRiga when it has none.
void postaRiga(DatiRichiestaOfferta& d, int riga);
// A typed quantity: the supplier's break price, when above 0, replaces the
// line's; the quantity is kept as typed.
void impostaQuantita(Connection& db, DatiRichiestaOfferta& d, int riga, const QVariant& quantita);
// "Copia Data": the delivery date of line `riga` on every line.
void copiaData(DatiRichiestaOfferta& d, int riga);

// ---- saving, deleting, cloning ------------------------------------------------------

// None, or an article line with a quantity empty or not above 0 (its 1-based
// position in the grid's order: article code, then brand).
void controllaRighe(const RowSet& righe);
QVariant assegnaNumero(Connection& db, const DatiRichiestaOfferta& d);
// The parts, in the unit of work the request's kind holds it in (its lock,
// the copy's version compared): header, lines stamped with the number, the supplier-article rows brought in step with
// each line, the new version; the number drawn inside the unit of work.
void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiRichiestaOfferta& d);
// The parts in the unit of work of the kind's guard; the saved id.
QVariant salva(Connection& db, DatiRichiestaOfferta& d);
// The request with its lines and links, on the request its kind's delete
// holds (TipoRichiestaOfferta::elimina: ERecordModificato when the copy is
// stale or the request is gone).
void elimina(const DocumentoBloccato& documento);
// clona_richiesta_offerta_fornitore: the copy's id.
int clona(Connection& db, const QVariant& idRichiesta);

// ---- print and e-mail -----------------------------------------------------------------

// The printed lines (frxmdRighe): every line with sub_totale and
// descrizione_stampa (the description, then "\r", "Vs. Codice " and the
// supplier's code when there is one).
RowSet righeStampa(const RowSet& righe);
struct DatiStampaRichiesta {
    RowSet righe;
    QVariantMap variabili;   // ruolo, ragSociale, relatore, totale, descrizione, note, fax
};
DatiStampaRichiesta datiStampa(Connection& db, const RowSet& testata, const RowSet& righe);
// Datasets (frxQueryRichiestaOfferta, frxmdRighe, frxAzienda), variables and logos.
void alimentaReport(KvaReport& report, const DatiStampaRichiesta& dati, const RowSet& testata);
// PreparaReportRichiesta on a loaded template: the brand line of "Memo53"
// with brand management on, the fax cover page "Page1" only for the fax.
void preparaReport(KvaReport& report, bool copertinaFax, bool gestioneMarche);

struct EmailRichiesta {
    invioDocumenti::Indirizzo a, da;
    QString oggetto, corpo;
    QString allegato;   // "richiesta_offerta_n" + id + ".pdf", without folder
};
EmailRichiesta emailRichiesta(Connection& db, const RowSet& testata);

}  // namespace richieste_offerta
