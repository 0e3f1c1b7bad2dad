#pragma once
#include "db/TipoDocumento.h"
#include "db/Decimal.h"
#include "db/GuardiaDocumento.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class Connection;

// Manual work recording without widgets: the recording kind, the base
// quantity and the raw materials, the JSON of consumed articles, the event
// log, the checks before a save, and the save itself (one unit of work).
namespace avanzamento {

// What the window records, derived once from the ticket.
enum class Tipo { Serializzata = 0, Semplice = 1, Prelievo = 3, Tipologia = 4 };

// modo 1 = per ticket (the article's class decides), 0 = job-order level
// (typologies 1 and 4 are material picking).
Tipo tipoRegistrazione(int modo, bool generaSn, int tipologia);

// A typed quantity ("12", "2,5", "2.5"); 0 when it is not a number.
Decimal leggiQuantita(const QString& testo);
// "0.##": at most two decimals, none shown when whole.
QString formatoQuantita(const Decimal& valore);

struct Operatore {
    int idOperatore = 0;
    QString cognome, nome, codice;
    QVariant idCartaChip;
};

struct NonConformita {
    Decimal quantita;
    QString codiceNc, descrizioneNc;
    bool scartoDiretto = false;
};

// "Scarti Rilevati": the direct-scrap quantities only.
Decimal scartiRilevati(const QList<NonConformita>& nc);

struct MateriaPrima {
    QString codiceArticolo, descrizioneArticolo, unitaMisura, magazzino;
    QVariant revisione;      // int, null when none
    bool tracciabile = false;
    QVariant idLotto;        // int, null when none
    bool riversato = false;  // "Movimento": 0 "Usato", 1 "Riversato"
    Decimal qtaAssoluta;     // the shown quantity, never negative
    // Signed: positive consumed, negative returned.
    Decimal qtaUsata() const { return riversato ? -qtaAssoluta : qtaAssoluta; }
    // Keeps the invariant from a signed quantity.
    void impostaQtaUsata(const Decimal& q);
};

struct Sospensione {
    QDateTime inizio, fine;
    QString codice;
};
// Drawn red: the suspension starts before the work.
bool sospensioneInErrore(const Sospensione& s, const QDateTime& inizioLavoro);

// A worked serial (mtSn) and its requests (mtArticoliPerSn).
struct SnLavorato {
    int sn = 0;
    int fase = 0;
    Decimal quantitaPerEtichetta;
    QString customSn;
};
struct RichiestaSn {
    int sn = 0;
    QString codiceArticoloAggiuntivo;   // extra-part rows
    QString codiceInfo;                 // information rows
    QString codiceRichiesta, descrizioneRichiesta, datoRichiesta;
    int snAggiuntivo = -1;
    QString note;
    bool informazione() const { return codiceArticoloAggiuntivo.isEmpty(); }
};
struct SnNonConforme {
    int sn = 0;
    int fase = 0;
    QString codiceNc, descrizioneNc;
};
struct InfoNc {
    int sn = 0;
    int fase = 0;
    QString codiceNc, codiceInfo, datoInfo;
};

// A preformed part of a typology record with the direct-cost flag (kind 4).
struct Preformato {
    QString codiceArticoloDaPreformare, codiceArticoloPreformato, descrizioneFase;
    int fase = 0;
    Decimal giacenzaDaPreformare, giacenzaPreformato, quantitaPreformata;
};
// The job order's BOM rows that name a preformed article, with the preformed
// stock already recorded and the stock left to preform (only the movements
// bound to the customer order when that order binds its stock).
QList<Preformato> leggiPreformati(Connection& db, const QString& codiceCommessa);
struct EsitoPreformati {
    QStringList oltreGiacenza;   // articles asked beyond their stock (their quantity is cleared)
    QStringList senzaQuantita;   // articles left without a quantity
};
EsitoPreformati controllaPreformati(QList<Preformato>& preformati);

// The base quantity of the raw materials: the label quantities of the worked
// serials in kind 0, else the good quantity plus every non-conformity.
Decimal quantitaBase(Tipo tipo, const QString& quantitaBuoni, const QList<NonConformita>& nc,
                     const QList<SnLavorato>& sn);

// The JSON of consumed articles: one object per row in list order, the signed
// quantity divided by `divisore` (the number of serials in kind 0, else 1).
QByteArray jsonArticoliConsumati(const QList<MateriaPrima>& materie, int divisore);

struct RigaLog {
    QDateTime inizio, fine;
    QString causale, sospensione;   // codice_causale_produzione, codice_sospensione
    bool operator==(const RigaLog&) const = default;
};
// The event log of a work from start to end with its suspensions (sorted by
// start here): AVVIO_PROD, then per suspension SOSP and, unless the next one
// starts where it ends or it ends at the end, RIAVV_PROD; STOP_PROD last.
QList<RigaLog> righeLog(const QDateTime& inizio, const QDateTime& fine, QList<Sospensione> sospensioni);

// Everything the window collected.
struct Lavorazione {
    bool modifica = false;
    int idLavorazione = -1;
    QString codiceBolla, codiceCommessa, codiceArticolo;
    QVariant revisioneArticolo;
    int fase = 0;
    Tipo tipo = Tipo::Semplice;
    int tipologia = 0;
    QString magazzinoFase;
    bool allestimentoMostrato = false;   // kit phase: the kit lookup is shown
    QVariant idAllestimento;             // the chosen kit, null when none
    QString risorsa;
    QDateTime inizio, fine;
    QString note;
    QString quantitaBuoni, scarti;       // as typed
    QList<Operatore> operatori;
    QList<NonConformita> nonConformita;
    QList<MateriaPrima> materiePrime;
    QList<Sospensione> sospensioni;
    QList<SnLavorato> sn;
    QList<RichiestaSn> richieste;
    QList<SnNonConforme> snNonConformi;
    QList<InfoNc> infoNc;
    QList<Preformato> preformati;
    // What the window read with the ticket and the record, compared at the
    // save with what the server holds then. A recording that read no ticket
    // (bollaLetta false: a terminal's) has no copy of it to compare.
    bool bollaLetta = false;
    QVariant versioneBolla;          // the ticket's row version
    QVariant pezziFasePrecedente;    // Decimal: the pieces at the previous phase
    QVariant versioneLavorazione;    // the reopened record's row version
};

// The checks before anything is written, in the system's order; the first
// that fails raises EKvaValidation with its text. `preformati` runs where the
// system checks the preformed parts (after the suspensions are read, before
// their error is raised); it may raise to stop.
void controllaDati(const Lavorazione& l, const std::function<void()>& preformati = {});

// Whether the ticket's phase has bill-of-materials rows of articles that do
// not generate serials (then an empty raw-material list cannot be saved).
bool distintaConMateriePrime(Connection& db, const QString& codiceCommessa, int fase);
// "Crea Movimenti ed Esci"'s own check, before the save.
void controllaMateriePrimeCalcolate(Connection& db, const Lavorazione& l);

// The article details of a raw-material row (description, unit, traceability,
// warehouse := the phase warehouse, first revision choice).
MateriaPrima dettagliArticolo(Connection& db, const QString& codiceArticolo, const QString& magazzinoFase);
// "Calcola Materie Prime": the phase's BOM rows of articles that do not
// generate serials, each row quantity times the base quantity.
QList<MateriaPrima> calcolaMateriePrime(Connection& db, const QString& codiceCommessa, int fase,
                                        const QString& magazzinoFase, const Decimal& base);

// ---- the serial section ----

// The picture of a serial's request row (`image_index`): 1 for a value the
// phase asks (an information code), 0 for a mounted part.
int immagineRichiesta(const QString& codiceInfo);

// A configuration value read as a Boolean: "true" in any case or a non-zero
// number; anything else is false.
bool valoreBooleano(const QString& valore);

// The serial registry's condition: the job order's serials from the
// mandatory previous phase up to before this one, or, skipping phases, every
// serial that has not gone beyond the mandatory phase.
FrammentoSql condizioneRegistroSn(const QString& codiceCommessa, int fase, int precedenteObbligatoria,
                                  bool fasiPrecedenti);

// The count typed for "Seleziona i Primi" / "Seleziona gli Ultimi": 1 when
// empty, nothing when it is not a number.
std::optional<int> contaRigheDaSelezionare(const QString& testo);
// The registry rows [da, a] to select for n of totale rows (n cut to
// totale, `oltre` telling it was), the first or the last ones.
struct RigheDaSelezionare {
    int da = 0, a = -1;
    bool oltre = false;
};
RigheDaSelezionare righeDaSelezionare(int n, int totale, bool ultime);

// The request rows each worked serial of the phase gets: one per extra
// serialised part of its BOM, then one per information the job order asks
// for in the phase (`sn` left 0).
QList<RichiestaSn> richiesteDellaFase(Connection& db, const QString& codiceCommessa, int fase);
// The extra part's serial typed in "Dato": -1 when empty; EKvaValidation
// when it is not a whole number.
int snAggiuntivoDigitato(const QString& dato);
// The note of an extra part's serial: whether it exists for the article and
// is finished.
QString notaSnAggiuntivo(Connection& db, const QString& codiceArticolo, int sn);
// The information codes a non-conformity code requires.
QStringList infoRichiestePerNc(Connection& db, const QString& codiceNc);

// The first lot of an article ("Aggiungi Lotto"); null when it has none.
QVariant primoLotto(Connection& db, const QString& codiceArticolo);

// The steps of the save, named by their progress text; a test injects a
// failure by raising from the callback.
using Passo = std::function<void(const QString& testo, int posizione)>;

// SalvaLavorazione: checks, then everything in one unit of work; returns the
// work id. A failure rolls everything back and raises. The unit of work
// starts under the job order's lock (bloccaLavorazione for a reopened
// record) and refuses, with ERecordModificato, a window whose ticket version
// or previous-phase pieces are no longer what stands on the server: another
// station recorded on the ticket meanwhile.
int salvaLavorazione(Connection& db, const Lavorazione& l, const Passo& passo = {});

// The progress text and position the save shows at each of its steps; a
// step with no text shows nothing.
struct AvvisoPasso {
    QString testo;
    int posizione = 0;
};
struct AvvisiSalvataggio {
    AvvisoPasso avvio{QStringLiteral("Avvio Movimentazione Articoli..."), 0};
    AvvisoPasso preparazione{QStringLiteral("Inseirmento Lavorazione..."), 10};   // before a reopened record's rows go
    AvvisoPasso lavorazione{QStringLiteral("Inserimento Lavorazione..."), 20};
    AvvisoPasso risorse{QStringLiteral("Inserimento Risorse..."), 30};
    AvvisoPasso sospensioni{QStringLiteral("Gestione Sospensioni..."), 40};
    AvvisoPasso nonConformita{QStringLiteral("Gestione Non Conformità"), 50};
    AvvisoPasso serial{QStringLiteral("Gestione Serial Numbers"), 60};
    AvvisoPasso aggiuntivi{QStringLiteral("Movimentazione Aggiuntivi"), 60};
    AvvisoPasso nonConformitaSn{QStringLiteral("Gestione Non Conformità"), 65};
    AvvisoPasso magazzino{QStringLiteral("Movimentazione Magazzino"), 85};
    AvvisoPasso completato{QStringLiteral("Completato"), 100};
};

// What an older form of the recording window saves differently, inside the
// same unit of work: no machine row (single-piece articles), no write-back
// of the machine row's times, its own stock step in place of the
// consumed-articles JSON and its own progress texts.
struct OpzioniSalvataggio {
    bool rigaRisorsa = true;
    bool riscriviTempiRisorse = true;
    std::function<void(Connection& db, int idLavorazione, const Lavorazione& l)> movimentaMagazzino;
    AvvisiSalvataggio avvisi;
};
int salvaLavorazione(Connection& db, const Lavorazione& l, const Passo& passo, const OpzioniSalvataggio& opzioni);

// The refusals of a command on recorded work.
inline const QString ErroreCommessaChiusa =
    QStringLiteral("Commessa chiusa: le sue lavorazioni non si possono eliminare né modificare");
inline const QString ErroreLavorazioneInCorso =
    QStringLiteral("Lavorazione ancora in corso: chiuderla prima di eliminarla o modificarla");

// The job order of a ticket, locked: every command on the ticket's work
// waits here for the one before it and then reads what that one left.
// Refused with ErroreCommessaChiusa when the job order is closed; no ticket:
// ERecordModificato. Inside the caller's unit of work.
// The recordings of a ticket's work: no copy of the job order, each recording
// compares the ticket's own state after the lock.
extern const ComandoDocumento ComandoRegistraLavorazione;
GuardiaDocumento bloccaCommessa(Connection& db, const QString& codiceBolla);

// A work record about to be deleted or rewritten, locked after its job
// order: `codice_bolla_lavoro`, `codice_commessa`, `fase`, `codice_articolo`.
// Refused when the job order is closed, when the work is still running (no
// end, or open in progress) and when `versione`, the row version the window
// read, is no longer the record's (ERecordModificato, as for a record gone).
GuardiaDocumento bloccaLavorazione(Connection& db, int idLavorazione, const QVariant& versione);
// The same without a copy of the record (a delete by its key): no version compared.
GuardiaDocumento bloccaLavorazioneSenzaCopia(Connection& db, int idLavorazione);

// Deletes a finished work record with what its saves wrote: event log,
// resources, non-conformities, serials and movements, taking back the
// produced and used quantities its movements raised, and the rows it left
// as work in progress; inside the caller's unit of work, under
// bloccaLavorazione.
void eliminaLavorazione(Connection& db, int idLavorazione);

// ---- reading a work record back ----
struct Ticket {
    QString codiceBolla, codiceCommessa, codiceArticolo, descrizioneArticolo, codiceAttivita, nomeAttivita;
    QString unitaMisura, magazzinoFase, risorsaAssociata, descrizioneRisorsa;
    QVariant revisioneArticolo;
    int fase = 0;
    Decimal quantitaTotale;
    bool generaSn = false, tracciabile = false, prevedeAllestimento = false;
    // The state a save compares: the ticket's row version and the pieces at
    // the previous phase as read.
    QString versione;
    Decimal pezziFasePrecedente;
};
Ticket leggiTicket(Connection& db, const QString& codiceBolla);
// The ticket's part of what the window hands to the save, with the state it read.
void impostaTicket(Lavorazione& l, const Ticket& t);
// The record's row version as it stands (empty when it is gone).
QString versioneLavorazione(Connection& db, int idLavorazione);
// The ticket of a work record; empty when there is no such record.
QString bollaDellaLavorazione(Connection& db, int idLavorazione);
// The record into `l` (header with its row version, machine, operators,
// suspensions, raw materials on phases without a kit, non-conformities,
// serials).
void caricaLavorazione(Connection& db, int idLavorazione, const Ticket& t, Lavorazione& l);

// "Lavorazioni Concomitanti": the other work records of the operator whose
// net intervals overlap this record's (its own net intervals once saved,
// else its start and end).
RowSet lavorazioniConcomitanti(Connection& db, int idOperatore, int idLavorazione, const QDateTime& inizio,
                               const QDateTime& fine);

}  // namespace avanzamento
