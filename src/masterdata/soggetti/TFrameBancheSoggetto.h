#pragma once
#include "masterdata/soggetti/OspiteFrameSoggetto.h"
#include "masterdata/soggetti/Soggetti.h"
#include <QHash>
#include <QString>
#include <QWidget>

class KvaGriglia;
class QAction;
class TFrameNavBarGriglia;

// A subject's bank accounts, as every window of a subject shows them: the
// grid (the parts of the IBAN and the BIC kept in capitals) and its bar,
// whose extra entry switches between the active accounts and all of them.
// The rows are the window's (cached updates it numbers and saves); a new
// account is the subject's for the window's role.
class TFrameBancheSoggetto : public QWidget {
    Q_OBJECT
public:
    // What differs between the windows.
    struct Opzioni {
        soggetti::Ruolo ruolo = soggetti::Ruolo::Cliente;
        // Column captions, by field, in place of the subject windows' own.
        QHash<QString, QString> didascalie;
        // What the switch reads while the active accounts are shown, and while all are.
        QString testoSoloAttive = QStringLiteral("Banche");
        QString testoTutte = QStringLiteral("Banche Attive");
        // Switching the list counts as a change of the record.
        bool commutaModifica = false;
    };

    // `soloAttive` is the window's record of which list is shown: the frame
    // reads it to name the switch and sets it when switching.
    TFrameBancheSoggetto(RowSet& banche, bool& soloAttive, OspiteFrameSoggetto ospite, const Opzioni& opzioni,
                         QWidget* parent = nullptr);
    ~TFrameBancheSoggetto() override;

    // After the window read the rows again.
    void mostra();
    // The new accounts take their numbers before the save (soggetti::numeraBanche).
    void numera(Connection& db);
    // After a save: the grid shows the rows as written.
    void righeCambiate();
    // The window is about to destroy the rows: nothing shows them any more.
    void scollega();

    // What the bar's entries do (the windows and tests call them).
    void nuovaBanca();
    // Between the active accounts and all of them; refused while accounts are being edited.
    void commutaBancheAttive();

    // Components.
    KvaGriglia* gridBanche;
    TFrameNavBarGriglia* navBarBanche;
    QAction* nbiBancheAttive;                // "nbiAusiliario1" of the bank bar

private:
    void creaGriglia(const Opzioni& opzioni);
    void maiuscoleIban(int da, int a, int primaColonna, int ultimaColonna);
    void nominaCommutatore();

    RowSet& banche_;
    bool& soloAttive_;
    OspiteFrameSoggetto ospite_;
    Opzioni opzioni_;
};
