#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

class Connection;
class RowSet;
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

// The caption with the marker of unsaved changes put on or taken off, as the
// form does it: on only when the caption has no "*" yet; off drops the last
// two characters when the caption has a "*".
QString didascaliaConMarcatore(const QString& didascalia, bool modificati);

// "Eliminare \r<caption>?" or "Salvare i dati Modificati per \r<caption>?",
// the marker left out.
QString testoConferma(int operazione, const QString& didascalia);

// The key a new record carries until it is saved.
inline const QString ChiaveProvvisoria = QStringLiteral("999999999");
bool eProvvisoria(const QVariant& chiave);

// One part of a form's save: the header, or a page or frame of the form.
// `valida` raises EKvaValidation; `scrivi` writes the part's pending rows in
// the form's unit of work, with `chiavi` mapping each key column that may
// hold the placeholder to the real key; `conferma` runs after the commit
// (the row sets' commitUpdates), `annulla` on "Annulla" (cancelUpdates),
// `ripristina` after a save that was rolled back, to undo what `scrivi`
// changed in memory.
struct ParteSalvataggio {
    QString nome;
    std::function<void()> valida;
    std::function<void(UnitOfWork& uow, const QVariantMap& chiavi)> scrivi;
    std::function<void()> conferma;
    std::function<void()> ripristina;
    std::function<void()> annulla;
    std::function<bool()> modificata;   // has pending rows
};

// A part made of one cached-update row set written with its statements.
ParteSalvataggio parteRowSet(const QString& nome, RowSet* righe, const UpdateSql& sql);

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
    const QString& campoChiave() const { return campoChiave_; }

    void valida() const;
    bool modificato() const;
    // Returns the key of the saved record (the new one when it was assigned).
    QVariant salva(Connection& db);
    void annulla();

private:
    QList<ParteSalvataggio> parti_;
    QString campoChiave_;
    std::function<QVariant()> chiaveCorrente_;
    std::function<QVariant(UnitOfWork&)> nuovaChiave_;
};

}  // namespace gestione
