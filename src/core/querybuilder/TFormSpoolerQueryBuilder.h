#pragma once
#include "core/TFormKanvatra.h"
#include "db/RowSet.h"

class KvaGriglia;
class QCloseEvent;
class QPushButton;

// "Spooler QueryBuilder": the print spooler programs registered in
// lista_spooler, with their location and description editable. Changes stay
// in the list until "SALVA MODIFICHE" writes them in one unit of work.
// Owned by the main window, it does not block it and frees itself when closed.
class TFormSpoolerQueryBuilder : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormSpoolerQueryBuilder(QWidget* owner = nullptr);

    // (Re)reads the list, dropping unsaved changes, and shows the window.
    void Apri();

    bool Modificato() const { return modificato_; }

    // "SALVA MODIFICHE": false when the save failed (the user was told; the
    // changes stay pending).
    bool BtnSalvaClick();
    // "ESCI" (and the close box): with unsaved changes asks whether to save
    // first; closes in any case.
    void BtnEsciClick();

    KvaGriglia* griglia;        // objectName "cxGridSpooler"
    QPushButton* btnSalva;      // "BtnSalva"
    QPushButton* btnEsci;       // "BtnEsci"

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void impostaModificato(bool modificato);
    void confermaCellaInModifica();
    bool chiediSalvataggio();   // false: the save was wanted and failed

    RowSet querySpooler_;
    bool modificato_ = false;
};
