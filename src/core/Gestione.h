#pragma once
#include "db/Errors.h"
#include "db/Sql.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <exception>
#include <optional>

class Connection;
class RowSet;
class TipoDocumento;
class UnitOfWork;
struct UpdateSql;

// The rules of the management forms that need no widget: the four states and
// the toolbar they allow, the caption marker of unsaved changes, the texts of
// the confirmation question, and the save of a form with its pages in one
// unit of work.

enum TFormGestioneStato {
    fgInactive = 0,      // created, not set up yet
    fgIniziale = 1,      // a saved record is shown, or none
    fgAfterInsert = 2,   // a new record was started, nothing typed yet
    fgInEdit = 3,        // the record shown has unsaved changes
};

// Operations of ChiediConferma.
enum OperazioneConferma : int {
    ConfermaEliminazione = 0,
    ConfermaSalvataggio = 1,
};

// Parameters handed to ApriPerModifica and friends: a variant array, indices
// 0 to 9 when built from a registry's key columns.
using ParametriGestione = QVariantList;

namespace gestione {

// The toolbar items a state sets; an empty optional leaves the item alone.
struct PulsantiGestione {
    std::optional<bool> nuovo;
    std::optional<bool> salva;
    std::optional<bool> annulla;
    std::optional<bool> elimina;
    std::optional<bool> esci;
};

// `righeRegistro`: the rows of the main registry's query; empty without a
// main registry (then "Elimina" is left as it is).
PulsantiGestione pulsantiPerStato(TFormGestioneStato stato, std::optional<int> righeRegistro);

// ApriPerModifica loads a record only in these states: a new record being
// entered is never replaced by a registry focus change.
bool caricamentoAmmesso(TFormGestioneStato stato);

inline const QString MarcatoreModifiche = QStringLiteral(" *");

// The caption with the marker of unsaved changes put on or taken off.
// `marcata` says whether the caption carries the marker now: only that " *"
// is ever taken off, and a "*" that belongs to the caption ("VITE M6*20",
// even "STELLA *") is text like any other. Without `marcata`, a caption
// ending in " *" is taken as marked.
QString didascaliaConMarcatore(const QString& didascalia, bool modificati, bool marcata);
QString didascaliaConMarcatore(const QString& didascalia, bool modificati);

// "Eliminare \r<caption>?" or "Salvare i dati Modificati per \r<caption>?",
// the marker left out.
QString testoConferma(int operazione, const QString& didascalia, bool marcata);
QString testoConferma(int operazione, const QString& didascalia);

// A refused value that belongs to one control: the form shows the message,
// brings the tab page holding the control to the front and focuses it.
// `controllo` is the control's objectName.
class EValidazioneControllo : public EKvaValidation {
public:
    EValidazioneControllo(const QString& messaggio, const QString& controllo)
        : EKvaValidation(messaggio), controllo_(controllo) {}
    const QString& controllo() const { return controllo_; }
private:
    QString controllo_;
};

// The key a new record carries until it is saved.
inline const QString ChiaveProvvisoria = QStringLiteral("999999999");
bool eProvvisoria(const QVariant& chiave);

// The keys of the record a form shows, by column name: the header's key
// (which may still be the placeholder), the further columns of a key of
// several columns, and the keys a part draws while saving.
using ChiaviRecord = QVariantMap;

// One part of a form's save: the header, or a page or frame of the form.
// `valida` raises EKvaValidation; `scrivi` writes the part's pending rows in
// the form's unit of work. `chiavi` holds the record's keys with the real
// key in place of the placeholder; a part that draws a key of its own (a
// revision number) adds it there for the parts after it. `conferma` runs
// after the commit (the row sets' commitUpdates), `annulla` on "Annulla"
// (cancelUpdates), `ripristina` after a save that was rolled back, to undo
// what `scrivi` changed in memory. A part whose `modificata` answers false is
// neither written nor confirmed; a part without `modificata` is always
// written. `elimina` removes the part's rows when the record is deleted.
struct ParteSalvataggio {
    QString nome;
    std::function<void()> valida;
    std::function<void(UnitOfWork& uow, ChiaviRecord& chiavi)> scrivi;
    std::function<void()> conferma;
    std::function<void()> ripristina;
    std::function<void()> annulla;
    std::function<bool()> modificata;   // has pending rows
    std::function<void(UnitOfWork& uow, const ChiaviRecord& chiavi)> elimina;
};

// Which column of a part's rows takes which key of the record: a page whose
// foreign key is "articolo" under a header keyed by "codice_articolo" maps
// {"articolo", "codice_articolo"}. Empty: every key under its own name.
using ColonneChiave = QMap<QString, QString>;

// The placeholder substitutions for a part: its columns with the record's
// keys they take.
QVariantMap sostituzioniPer(const ColonneChiave& colonne, const ChiaviRecord& chiavi);

// A part made of one cached-update row set written with its statements.
ParteSalvataggio parteRowSet(const QString& nome, RowSet* righe, const UpdateSql& sql,
                             const ColonneChiave& colonne = {});

// A statement run with the record's keys as parameters, for ParteSalvataggio::elimina
// ("DELETE FROM righe WHERE codice = :codice").
std::function<void(UnitOfWork&, const ChiaviRecord&)> eliminazioneSql(TestoSql sql);

// A link set: rows of another table that point at the record (the customers
// of an agent). Only the difference is written, so links made meanwhile by
// another session stay: `collega` for the values added since `letti`,
// `scollega` for the ones removed (which should touch a row only while it
// still points at this record).
struct DifferenzaLegami {
    QVariantList aggiunti;
    QVariantList tolti;
};
DifferenzaLegami differenzaLegami(const QVariantList& letti, const QVariantList& correnti);
QVariantList valoriColonna(const RowSet& righe, const QString& colonna);

struct LegamiRecord {
    RowSet* righe = nullptr;
    QString colonna;                                       // the linked rows' key in `righe`
    std::shared_ptr<QVariantList> letti;                    // as loaded (or last saved)
    std::function<void(UnitOfWork&, const QVariant& valore, const ChiaviRecord&)> collega;
    std::function<void(UnitOfWork&, const QVariant& valore, const ChiaviRecord&)> scollega;
    // The current values become the ones read: after loading and after a save.
    void ricordaLetti() const { *letti = valoriColonna(*righe, colonna); }
};
ParteSalvataggio parteLegami(const QString& nome, const LegamiRecord& legami);

// The outcome of a delete: done, or kept because other records still refer
// to it.
enum class EsitoEliminazione { Eliminato, Trattenuto };

// The one place that decides which database errors of a delete stay silent:
// a record still referenced (SQLSTATE 23503) is kept without a message, as
// the user expects of a master record in use; every other error reaches the
// user.
bool erroreEliminazioneSilenzioso(const EDatabaseError& e);

// The save of a form: its parts in the order the form declares them (the
// header first, then the pages). Every part is validated before anything is
// written; then one unit of work asks the new key when the header still has
// the placeholder, writes every part in order and commits; only after the
// commit the parts' caches are confirmed. Any error rolls the whole unit of
// work back and leaves every row set, and so the form, as it was.
class SalvataggioGestione {
public:
    // Parts are kept in the order added; a part added again under a name
    // already present replaces it in place.
    void aggiungi(ParteSalvataggio parte);
    void rimuovi(const QString& nome);
    void svuota() { parti_.clear(); }
    const QList<ParteSalvataggio>& parti() const { return parti_; }
    bool vuoto() const { return parti_.isEmpty(); }

    // The key column and how the header tells its current key; the new key is
    // asked only while it is the placeholder.
    void impostaChiave(const QString& campoChiave, std::function<QVariant()> chiaveCorrente,
                       std::function<QVariant(UnitOfWork&)> nuovaChiave);
    // A further column of the record's key (the revision beside the article).
    void aggiungiChiave(const QString& campo, std::function<QVariant()> valoreCorrente);

    // The stale-copy rule of a record written whole from the copy a window
    // read, as two parts written at every save: the first ("blocco") locks
    // the stored record by the key the copy was read with (`chiaveLetta`;
    // empty for a new record, which has nothing to lock) and compares its
    // version with `*versione`, so a record another station changed or
    // deleted raises ERecordModificato and nothing is written; the last
    // ("versione", written after every other part, those added later
    // included) reads the version of the record saved under the save's key,
    // which `*versione` takes at the commit. The delete (elimina) locks
    // and compares first too.
    void impostaGuardia(const TipoDocumento& tipo, std::function<QVariant()> chiaveLetta, QVariant* versione);
    bool haGuardia() const { return guardia_ != nullptr; }
    const QString& campoChiave() const { return campoChiave_; }
    // The record's keys as they are now (the placeholder included).
    ChiaviRecord chiavi() const;

    void valida() const;
    bool modificato() const;
    // Writes the parts that have changes; returns the key of the saved record
    // (the new one when it was assigned).
    QVariant salva(Connection& db);
    // The same write in a unit of work the caller opened and commits (a
    // document's save, opened by its kind's guard): the parts' conferma
    // follow its commit, their ripristina its end without one.
    QVariant scrivi(UnitOfWork& uow);
    // Keys of the last save written, those drawn by the parts included.
    const ChiaviRecord& chiaviSalvate() const { return chiaviSalvate_; }
    void annulla();

    // The delete of the record shown, in one unit of work: the parts' `elimina`
    // in reverse order (pages first, the header last). Trattenuto, with
    // nothing deleted and nothing shown, when erroreEliminazioneSilenzioso
    // says so; any other error reaches the caller.
    EsitoEliminazione elimina(Connection& db);
    // The parts' `elimina` in reverse order, in a unit of work the caller
    // opened under the record's guard.
    void eliminaParti(UnitOfWork& uow) const;

private:
    // Shared by the guard's parts, which may outlive a copy of the save.
    struct Guardia {
        const TipoDocumento* tipo;
        std::function<QVariant()> chiaveLetta;
        QVariant* versione;
        QString campoChiave;
        // The lock, for a save (`eliminazione` false) or a delete.
        void blocca(Connection& db, bool eliminazione) const;
    };

    QList<ParteSalvataggio> parti_;
    QString campoChiave_;
    std::function<QVariant()> chiaveCorrente_;
    std::function<QVariant(UnitOfWork&)> nuovaChiave_;
    QList<std::pair<QString, std::function<QVariant()>>> altreChiavi_;
    ChiaviRecord chiaviSalvate_;
    std::shared_ptr<Guardia> guardia_;
};

// One line of a stored query's link to a window (querybuilder_links.
// filters_form_link): the window's component whose value the parameter gets.
struct LegameFiltro {
    QString componente;
    QString parametro;
    bool operator==(const LegameFiltro&) const = default;
};
// "componente:parametro" per line; the component is the text before the first
// ":" (none: no component, so an empty value), the parameter the rest
// trimmed. Blank lines are skipped.
QList<LegameFiltro> legamiFiltri(const QString& filtersFormLink);

// Preset, read-only parameter values handed to the query builder, in order.
using ParametriInterrogazione = QList<std::pair<QString, QString>>;

}  // namespace gestione
