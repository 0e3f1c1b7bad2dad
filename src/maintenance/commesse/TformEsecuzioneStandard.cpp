/*
 * Lets the user record the tickets of one job order in a single step. The caller sets
 * CodiceCommessa and the responsible before showing the dialog, because the first show event loads
 * the rows from them. The grid works on righe_, the same set that CONFERMA checks and then
 * records, so edits to the responsible and the time reach the database without a copy step.
 */
#include "maintenance/commesse/TformEsecuzioneStandard.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "maintenance/commesse/EsecuzioneStandard.h"
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace es = esecuzioneStandard;

TformEsecuzioneStandard::TformEsecuzioneStandard(QWidget* owner) : QDialog(owner) {
    setObjectName("TformEsecuzioneStandard");
    setWindowTitle("Esecuzione Standard");
    auto* layout = new QVBoxLayout(this);
    auto* sopra = new QHBoxLayout;
    sopra->addWidget(new QLabel("Ora Inizio", this));
    editOraInizio = new QDateTimeEdit(ConnessionePrincipale().adesso(), this);
    editOraInizio->setObjectName("editOraInizio");
    editOraInizio->setDisplayFormat("dd/MM/yyyy HH:mm");
    sopra->addWidget(editOraInizio);
    sopra->addStretch();
    layout->addLayout(sopra);

    // The operator id is cast to text because it serves as the list's key, while the grid shows
    // the joined name. Only operators in service can be chosen.
    operatori_ = ListaLookup::crea(ConnessionePrincipale(),
                                   "SELECT CAST(o.id_operatore AS text) AS codice,"
                                   " concat(o.cognome_operatore, ' ', o.nome_operatore) AS cognome_nome"
                                   "  FROM operatori o WHERE o.in_servizio ORDER BY o.cognome_operatore",
                                   "codice", "cognome_nome");
    gridRighe = new KvaGriglia(this, "gridEsecuzione");
    gridRighe->impostaRowSet(&righe_);
    auto responsabile = colonnaGriglia("responsabile", "Responsabile", 160, {.modificabile = true});
    LookupGriglia lista;
    lista.lista = operatori_;
    lista.colonne = {{"cognome_nome", "Cognome e Nome"}};
    responsabile.lookup = std::make_shared<const LookupGriglia>(lista);
    gridRighe->modello()->impostaColonne({colonnaGriglia("codice_risorsa_tecnologica", "Cod. Risorsa", 100),
                                          colonnaGriglia("codice_attivita", "Attivita", 80),
                                          colonnaGriglia("descrizione_fase", "Descrizione Attivita", 220),
                                          responsabile,
                                          colonnaGriglia("tempo_impiegato", "Tempo Impiegato", 90,
                                                         {.modificabile = true})});
    layout->addWidget(gridRighe, 1);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    btnConferma = new QPushButton("CONFERMA", this);
    btnConferma->setObjectName("btnConferma");
    btnAnnulla = new QPushButton("ANNULLA", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addWidget(btnConferma);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
    connect(btnConferma, &QPushButton::clicked, this, [this] { btnConfermaClick(); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    resize(QSize(760, 380));
}

// righe_ is destroyed as a member before QDialog deletes its child widgets, so the grid must let
// go of its pointer here or it would outlive the set it points to.
TformEsecuzioneStandard::~TformEsecuzioneStandard() { gridRighe->impostaRowSet(nullptr); }

void TformEsecuzioneStandard::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Hiding and showing the dialog again does not reload, so edits already made in the grid stay.
    if (!caricato_) Carica();
}

void TformEsecuzioneStandard::Carica() {
    // Set here and not in showEvent, so a caller that runs Carica before showing the dialog does
    // not get its rows read twice.
    caricato_ = true;
    Connection& db = ConnessionePrincipale();
    NumeroTerminale = es::numeroTerminale(db);
    gridRighe->modello()->sostituisci(es::righe(db, CodiceCommessa, idResponsabile_));
    // Replaces the time set in the constructor, so the proposed start is the moment of loading.
    editOraInizio->setDateTime(db.adesso());
}

void TformEsecuzioneStandard::btnConfermaClick() {
    // An empty text means the rows passed. Otherwise nothing has been written yet and the user can
    // correct the grid.
    const QString errore = es::controlla(righe_);
    if (!errore.isEmpty()) {
        Dlg::MessaggioDlg(errore, Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    try {
        es::registra(ConnessionePrincipale(), righe_, editOraInizio->dateTime(), NumeroTerminale);
    } catch (const EKvaError& e) {
        // Returning without accept keeps the dialog open with its rows, ready for another attempt.
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    accept();
}
