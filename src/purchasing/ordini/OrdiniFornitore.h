#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/GuardiaDocumento.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace ordini_fornitore {
extern const TipoDocumento TipoOrdineFornitore;
}

// The purchase order as the order window edits it, and the rules that read,
// list, check, number, write and delete it. No widget here.
struct DatiOrdineFornitore {
    RowSet testata;   // the ordini_fornitori row with the supplier's read-only values
    RowSet righe;     // the lines shown (cached updates)
    int UltimoNumeroRiga = 0;
    int tipologia = 4;           // the registry type (ordini_fornitore::Tipologia)
    bool DopoConferma = false;   // the next save switches the registry to "Non Evasi"
    // The stored order's version as read before its header and lines, and
    // again by each save of this copy; null for a new order (not compared).
    QVariant versione;
    // The kind the copy's commands lock and compare through: a purchase
    // order, or a subcontracting one (DatiOrdineContoLavoro).
    const TipoDocumento* tipo = &ordini_fornitore::TipoOrdineFornitore;

    QVariant id() const;
    QDate dataOrdine() const;
    QString codiceFornitore() const;
};

namespace ordini_fornitore {

// ---- line states ------------------------------------------------------------------

enum StatoRiga : int { DaEvadere = 0, Evasa = 1, Annullata = 2, DaStampare = 9 };
// "Da Stampare", "Da Evadere", "Evasa", "Annullata"; empty for any other value.
QString nomeStato(const QVariant& stato);

// ---- registry types and alarms ---------------------------------------------------

enum Tipologia : int { TipoDaConfermare = 0, TipoNonEvasi = 1, TipoEvasi = 2, TipoInRitardo = 3, TipoTutti = 4 };
QStringList nomiTipologie();
// The main registry's fixed condition of a type: purchase orders, or the
// subcontracting ones with `contoLavoro`.
FrammentoSql condizioneRegistro(int tipologia, bool contoLavoro = false);
// The lines a type shows (the `%stato` macro of the lines query).
FrammentoSql righeMostrate(int tipologia);
// "Mostra Valide": the valid lines of a type.
FrammentoSql righeValide(int tipologia);
QString didascaliaPannelloRighe(int tipologia);
// The alarms: a late line in state 0, an order to be confirmed (the window
// only asks whether there is one, so neither is counted whole).
bool esistonoRigheInRitardo(Connection& db, bool contoLavoro = false);
bool esistonoOrdiniDaConfermare(Connection& db, bool contoLavoro = false);
// "Da Confermare" when an order is to be confirmed, else "In Ritardo" when a
// line is late, else "Tutti gli ordini".
int tipologiaIniziale(bool daConfermare, bool inRitardo);

// The main registry: the orders joined to their lines' articles, one row per
// order (DISTINCT ON), so "Cerca Articolo In Ordine" finds an order by any of
// its articles. The lines are joined as they are: a DISTINCT of every line
// first would be read whole before the first page.
inline constexpr const char* CampiRegistro =
    "DISTINCT ON (id_ordine_fornitore) id_ordine_fornitore, (date_trunc('day',data_ordine)) AS data_ordine,"
    " nome_soggetto, codice_articolo";
inline constexpr const char* TabelleRegistro =
    "ordini_fornitori LEFT OUTER JOIN clienti_fornitori USING (codice_soggetto)"
    " LEFT OUTER JOIN ordini_fornitori_righe USING (id_ordine_fornitore)";
inline const QString CercaArticoloInOrdine = QStringLiteral("Cerca Articolo In Ordine");
// The registry's search "Cerca Articolo In Ordine" as it runs: the articles
// whose code matches the terms (the registry's usual match) are found first,
// by their trigram index, then the lines holding them, not every line read.
FrammentoSql condizioneCercaArticolo(const QString& testo);
// The supplier-articles registry limited to one supplier (bound).
FrammentoSql condizioneFornitore(const QString& codiceSoggetto);

// ---- the guard --------------------------------------------------------------------

inline const QString MessaggioOrdineEvaso = QStringLiteral("Impossibile Eliminare Ordini Evasi");
// Purchase orders and subcontracting orders are rows of one table, each kind
// declared beside its rules from this definition (TipoOrdineContoLavoro with
// the subcontracting rules). Every command on a stored order starts its unit
// of work with its kind's lock: the header row, so that a receipt closing,
// which takes the same lock (blocca_ordini_fornitori) before it changes the
// lines, runs wholly before or after the command. The version is
// versione_ordine_fornitore (header, lines, materials): a closing changes
// lines only. A delete is refused while a stored line is fulfilled
// (MessaggioOrdineEvaso).
TipoDocumento::Definizione definizioneOrdine(const QString& nome);

// Parts of the save of a purchase document (orders, requests for quotation),
// which runs in the unit of work its kind's guard opened (the header locked,
// the copy's `versione` compared): `controllo` asked under that lock for a
// stored document; and, last, the new version read in the same unit of work,
// kept in `versione` after the commit, so the copy's next save compares with
// what it wrote.
gestione::ParteSalvataggio parteControllo(std::function<QVariant()> id, std::function<void(Connection&)> controllo);
gestione::ParteSalvataggio parteVersione(const TipoDocumento& tipo, const QString& chiave, QVariant* versione);
// The version of a copy of the kind, null while it is not stored.
QVariant versioneDi(Connection& db, const TipoDocumento& tipo, const QVariant& id);
// The order's parts: the check of "Riattiva Riga" read again under the lock.
gestione::ParteSalvataggio parteControlloOrdine(DatiOrdineFornitore* d);
// The parts `parti` lays written in the unit of work of `tipo`'s guard (a
// stored document: bloccaPerSalvare with `versione`; one never stored:
// salvaNuovo); the saved id.
QVariant salvaDocumento(Connection& db, const TipoDocumento& tipo, const QVariant& id, const QVariant& versione,
                        const std::function<void(gestione::SalvataggioGestione&)>& parti);
gestione::ParteSalvataggio parteVersioneOrdine(DatiOrdineFornitore* d);
inline const QString ParteVersione = QStringLiteral("versione_documento");

// ---- reading ----------------------------------------------------------------------

UpdateSql sqlTestata();
UpdateSql sqlRighe();
RowSet leggiTestata(Connection& db, const QVariant& idOrdine);
RowSet leggiRighe(Connection& db, const QVariant& idOrdine, const FrammentoSql& righeMostrate);
int ultimoNumeroRiga(Connection& db, const QVariant& idOrdine);
void caricaRighe(Connection& db, DatiOrdineFornitore& d, const QVariant& idOrdine, const FrammentoSql& mostrate);
// The version first: whatever changes after it, the copy is older than the order.
void caricaTestata(Connection& db, DatiOrdineFornitore& d, const QVariant& idOrdine);
void carica(Connection& db, DatiOrdineFornitore& d, const QVariant& idOrdine, const FrammentoSql& mostrate);
// A new order: the placeholder number, today, no delivery date, no lines.
void nuovo(Connection& db, DatiOrdineFornitore& d, const QDate& oggi);

// ---- lines ------------------------------------------------------------------------

// quantita x (prezzo - prezzo x sconto / 100), exact.
Decimal subTotale(const QVariant& quantita, const QVariant& prezzo, const QVariant& sconto);
Decimal totaleOrdine(const RowSet& righe);
// RigheDaStampare: a line in state 9.
bool righeDaStampare(const RowSet& righe);
// The header's new delivery date on the lines in state 0 or 9; the lines changed.
int aggiornaDateConsegna(DatiOrdineFornitore& d, const QDate& data);

// ---- saving -----------------------------------------------------------------------

// The checks of the save on the lines shown: none, a line without article, an
// article line whose quantity is empty or not positive (1-based position).
void controllaRighe(const RowSet& righe);
// The next number of counter "id_ordine_fornitore" for the order date's year,
// put on the header.
QVariant assegnaNumeroOrdine(Connection& db, DatiOrdineFornitore& d);
// The parts: header, lines stamped with the number, the supplier-article
// rows brought in step with each line; the number drawn inside the unit of work.
void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiOrdineFornitore& d);
// The save part "articoli_fornitore" of a supplier document (orders, requests):
// each line brings the supplier's article row of its brand in step, and the
// manufacturer's code of the article's brand; each table in one statement
// that inserts or updates, so two saves of one article at once both succeed.
gestione::ParteSalvataggio parteArticoliFornitore(const RowSet* righe, std::function<QString()> fornitore);
QVariant salva(Connection& db, DatiOrdineFornitore& d);

// ---- deleting ---------------------------------------------------------------------

inline const QString DomandaElimina = QStringLiteral(
    "ATTENZIONE! Questa Operazione Eliminerà Completamente l'Ordine\rConfermi Cancellazione Ordine?");
bool haRigheEvase(Connection& db, const QVariant& idOrdine);
// The header (lines and links go with it), on the order its kind's delete
// holds (TipoOrdineFornitore or TipoOrdineContoLavoro ::elimina: refused with
// MessaggioOrdineEvaso when a stored line is fulfilled, ERecordModificato
// when the copy is stale).
void elimina(const DocumentoBloccato& documento);

// The side registries the purchase windows share: the supplier's articles
// (with the window's fixed condition) and the articles that can be bought.
DefinizioneRegistro registroArticoliFornitore(const FrammentoSql& condizioneFissa = FrammentoSql("0=0"));
DefinizioneRegistro registroArticoliAcquisto();
// "Registro Fornitori" beside a supplier document: the suppliers with their
// qualification, searched also by contact; only the active ones when asked.
DefinizioneRegistro registroFornitori(bool soloAttivi);

}  // namespace ordini_fornitore
