#pragma once
#include "core/TFormGestione.h"
#include <QString>
#include <QVariant>

class EDatabaseError;
class EKvaError;
class QTabWidget;
class RowSet;
class TipoDocumento;
class UnitOfWork;

// A management form over one record by key (a machine class, an activity,
// an agent): its main registry lists the records by that key, its pages read
// their rows for it. The form protocol is the same for all of them: loading
// the registry's record, a new record with empty pages, cancelling and
// deleting by the key the record is stored under; what a record is, is said
// by the hooks.
//
// A window that declares its record's kind (dichiaraTipo) gets the
// stale-copy rule: the load reads the stored record's version before the
// record, the save locks the stored record and compares that version under
// the lock before writing (SalvataggioGestione::impostaGuardia), the delete
// does the same in its unit of work; a copy another station changed or
// deleted meanwhile is refused with ERecordModificato and nothing is
// written. A new record has nothing to lock.
class TFormRegistro : public TFormGestione {
    Q_OBJECT
public:
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    // After the base question, deletes the stored record in one unit of work
    // (under its kind's guard when declared); a refusal drops the window's
    // edits and reaches the user.
    bool actEliminaExecute() override;
    void SetStato(TFormGestioneStato Value) override;

    // The version of the stored record the window's copy was read at.
    QVariant versioneLetta() const { return *versione_; }

protected:
    // `campoChiave` is the key's column; `titolo` the caption without a record.
    TFormRegistro(QWidget* owner, const QString& campoChiave, const QString& titolo);

    // The record's kind, keyed by `campoChiave`. `versione`: where the
    // window's own read of the record puts the version read in the same
    // statement (none: the base reads it before the record).
    void dichiaraTipo(const TipoDocumento& tipo, QVariant* versione = nullptr);

    // ---- hooks ----
    virtual void leggiTestata(const QString& codice) = 0;
    // An empty header row with the defaults of a new record.
    virtual void nuovaTestata() = 0;
    // Shows the record read (its header and whatever the window keeps beside it).
    virtual void mostraTestata() = 0;
    // The key the record is stored under (empty for a new record).
    virtual QString codiceSalvato() const = 0;
    virtual QString didascaliaRecord() const = 0;
    // The module's delete of the stored record, in the unit of work the base
    // holds (its guard already taken).
    virtual void eliminaSalvato(UnitOfWork& uow) = 0;
    virtual void scartaModificheTestata() = 0;
    // Where a new record starts: the page shown first (none: nullptr) and the
    // editor that flashes.
    virtual QTabWidget* schedePagine() const = 0;
    virtual QWidget* campoNuovo() const = 0;

    // ---- optional hooks ----
    // The caption of a new record (by default the one without a record).
    virtual QString didascaliaNuovo() const { return titolo_; }
    // The keys a new record's pages start with (by default an empty key).
    virtual gestione::ChiaviRecord chiaviNuovo() const { return chiaviCodice(QString()); }
    // After a record, a new one (empty key) or none was shown: what follows
    // the key outside the form's pages (the attachments).
    virtual void recordMostrato(const QString& codice) { Q_UNUSED(codice); }
    // "Nuovo" puts the focus on campoNuovo().
    virtual bool fuocoSulNuovo() const { return false; }
    // The delete's question (by default the base's "Eliminare ...?"): false
    // stops the delete. A window that asks its own, or refuses before asking,
    // says so here.
    virtual bool eliminazioneConfermata();
    // A new record counts as a change from the start (" *", and leaving it
    // asks whether to save it).
    virtual bool nuovoModificato() const { return false; }
    // After the delete question: false stops the delete (the window told why).
    virtual bool eliminazioneAmmessa() { return true; }
    // A delete the database refuses that leaves the record as it was without
    // a word (a record still referenced); by default every refusal is shown.
    virtual bool eliminazioneTrattenuta(const EDatabaseError& e) const;
    // A refused delete (a stale copy, a record still referenced) the window
    // tells in its own words: true when it did, and the record and the
    // window's edits stay as they are. By default the refusal reaches the
    // user as it stands and the edits are dropped.
    virtual bool eliminazioneRifiutata(const EKvaError& e) { Q_UNUSED(e); return false; }
    // The header row shown: when it is a stored record left unchanged and
    // the registry holds no row (its filter leaves the record out), the form
    // shows no record at rest. None: the record stays.
    virtual const RowSet* testataMostrata() const { return nullptr; }

    gestione::ChiaviRecord chiaviCodice(const QString& codice) const { return {{campoChiave_, codice}}; }
    // No record: an empty header and empty pages.
    void mostraVuoto();
    // The end of a derived constructor: no record, the window sized to its content, at rest.
    void avviaSenzaRecord();

private:
    // The registry on the stored key (the first record when it is gone),
    // read again from the database.
    void riposiziona(const QString& codice);
    void eliminaSottoGuardia(const QString& codice);

    QString campoChiave_;
    QString titolo_;
    const TipoDocumento* tipo_ = nullptr;
    QVariant versionePropria_;
    QVariant* versione_ = &versionePropria_;
    bool versioneDaLettura_ = false;
};
