#pragma once
#include "core/TFormGestione.h"
#include <QString>

class QTabWidget;

// A management form over a record whose code the user types (a machine
// class, a cost centre): its main registry lists the records by that code,
// its pages read their rows for it. The form protocol is the same for all
// of them: loading the registry's record, a new record with empty pages,
// cancelling and deleting by the code the record is stored under; what a
// record is, is said by the hooks.
class TFormRegistro : public TFormGestione {
    Q_OBJECT
public:
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    // After the base question, deletes the stored record in one unit of work;
    // a refusal drops the header's edits and reaches the user.
    bool actEliminaExecute() override;

protected:
    // `campoChiave` is the code's column; `titolo` the caption without a record.
    TFormRegistro(QWidget* owner, const QString& campoChiave, const QString& titolo);

    // ---- hooks ----
    virtual void leggiTestata(const QString& codice) = 0;
    // An empty header row with the defaults of a new record.
    virtual void nuovaTestata() = 0;
    virtual void mostraTestata() = 0;
    // The code the record is stored under (empty for a new record).
    virtual QString codiceSalvato() const = 0;
    virtual QString didascaliaRecord() const = 0;
    virtual void eliminaSalvato() = 0;
    virtual void scartaModificheTestata() = 0;
    // Where a new record starts: the page shown first (none: nullptr) and the code's editor.
    virtual QTabWidget* schedePagine() const = 0;
    virtual QWidget* editCodice() const = 0;

    gestione::ChiaviRecord chiaviCodice(const QString& codice) const { return {{campoChiave_, codice}}; }
    // No record: an empty header and empty pages.
    void mostraVuoto();
    // The end of a derived constructor: no record, the window sized to its content, at rest.
    void avviaSenzaRecord();

private:
    // The registry on the stored code (the first record when it is gone).
    void riposiziona(const QString& codice);

    QString campoChiave_;
    QString titolo_;
};
