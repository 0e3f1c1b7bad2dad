#pragma once
#include "masterdata/soggetti/OspiteFrameSoggetto.h"
#include <QString>
#include <QWidget>

class KvaGriglia;
class LegameCampi;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class RowSet;
class TFrameNavBarGriglia;

// A subject's sites and their contacts, as every window of a subject shows
// them: the site list with the focused site's fields, the contact list with
// the focused contact's fields. The rows are the window's (cached updates it
// saves); the frame adds and deletes them by the subjects' rules, and a new
// contact belongs to the focused site.
class TFrameIndirizziContatti : public QWidget {
    Q_OBJECT
public:
    // What differs between the windows.
    struct Opzioni {
        QString titoloSedi = QStringLiteral("Indirizzi");
        const char* nomeSedi = "gbIndirizzi";
        QString titoloContatti = QStringLiteral("Contatti");
        const char* nomeContatti = "gbContatti";
        // The field of the contact's name (contatto).
        QString etichettaContatto = QStringLiteral("Contatto");
        // The contact list's one column (settore_aziendale).
        QString didascaliaSettore = QStringLiteral("Settore Aziendale");
        const char* nomeEditContatto = "editContatto";
        // The contact's e-mail drops this prefix; room is left for it to be pasted.
        QString prefissoEmailContatto = QStringLiteral("mailTo:");
        int lunghezzaEmailContatto = 107;
        // The check box of the registered site (flag_indirizzo_fiscale).
        bool casellaSedeLegale = true;
        // The contact who receives the documents (contatto_x_invio_fatture):
        // with a caption, its check box is shown and a new contact starts unticked.
        QString didascaliaContattoDocumenti = QStringLiteral("Contatto per Invio Fatture / DDT");
        const char* nomeContattoDocumenti = "cbContattoFatture";
    };

    TFrameIndirizziContatti(RowSet& indirizzi, RowSet& contatti, OspiteFrameSoggetto ospite, const Opzioni& opzioni,
                            QWidget* parent = nullptr);
    ~TFrameIndirizziContatti() override;

    // After the window read the rows again: the lists from their first rows.
    void mostra();
    // Writes the text being typed into the focused rows (before a save).
    void confermaEditorAttivo();
    // After a save: the lists show the rows as written.
    void righeCambiate();
    // The window is about to destroy the rows: nothing shows them any more.
    void scollega();

    // What the bars' entries do (the windows and tests call them).
    void nuovoIndirizzo();
    // False when the focused site is the registered one (refused with a message).
    bool eliminaIndirizzo();
    void nuovoContatto();

    // Components (objectName in quotes where it differs).
    QGroupBox* gbSedi;                       // Opzioni::nomeSedi
    KvaGriglia* gridIndirizzi;
    TFrameNavBarGriglia* navBarIndirizzi;
    QLineEdit* editTelefonoIndirizzo;
    QLineEdit* editFaxIndirizzo;
    QLineEdit* editCap;
    QLineEdit* editIndirizzo;
    QLineEdit* editProvincia;
    QLineEdit* editStato;
    QLineEdit* editCitta;
    QCheckBox* cbSedeLegale = nullptr;       // without Opzioni::casellaSedeLegale, none
    QGroupBox* gbContatti;                   // Opzioni::nomeContatti
    KvaGriglia* gridContatti;
    TFrameNavBarGriglia* navBarContatti;
    QLineEdit* editContatto;                 // Opzioni::nomeEditContatto
    QLineEdit* editMansione;
    QLineEdit* editEmailContatto;
    QLineEdit* editFaxContatto;
    QLineEdit* editTelefonoContatto;
    QLineEdit* editCellulare;
    QCheckBox* cbContattoDocumenti = nullptr;   // Opzioni::nomeContattoDocumenti, when shown

private:
    void creaSedi(const Opzioni& opzioni);
    void creaContatti(const Opzioni& opzioni);
    void collega();
    void mostraIndirizzo();
    void mostraContatto();

    RowSet& indirizzi_;
    RowSet& contatti_;
    OspiteFrameSoggetto ospite_;
    LegameCampi* legamiIndirizzo_;
    LegameCampi* legamiContatto_;
};
