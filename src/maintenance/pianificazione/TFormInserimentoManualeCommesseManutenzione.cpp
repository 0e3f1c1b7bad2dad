/*
 * Asks for a day in a small modal dialog and writes one job order for the idDistinta it was built
 * with. Callers construct it and call Esegui, which blocks until the dialog closes. Crea makes the
 * check, asks the question and writes, leaving its outcome in creata_ for Esegui to return.
 */
#include "maintenance/pianificazione/TFormInserimentoManualeCommesseManutenzione.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pm = pianificazioneManutenzioni;
namespace Dlg = KvaMessageDialog;

TFormInserimentoManualeCommesseManutenzione::TFormInserimentoManualeCommesseManutenzione(int idDistinta,
                                                                                         QWidget* owner)
    : QDialog(owner), idDistinta_(idDistinta) {
    setObjectName("FormInserimentoManualeCommesseManutenzione");
    setWindowTitle("Crea Commessa");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Vuoi creare una commessa per l'articolo", this));
    auto* articolo = new QLabel(pm::articoloDistinta(ConnessionePrincipale(), idDistinta), this);
    QFont grassetto = articolo->font();
    grassetto.setBold(true);
    articolo->setFont(grassetto);
    v->addWidget(articolo);
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel("in questa data", this));
    editData = new QDateEdit(ConnessionePrincipale().oggi(), this);
    editData->setCalendarPopup(true);
    h->addWidget(editData);
    v->addLayout(h);
    auto* pulsanti = new QHBoxLayout;
    btnCrea = new QPushButton("&Crea Commessa", this);
    btnAnnulla = new QPushButton("&Annulla", this);
    pulsanti->addStretch();
    pulsanti->addWidget(btnCrea);
    pulsanti->addWidget(btnAnnulla);
    v->addLayout(pulsanti);
    connect(btnCrea, &QPushButton::clicked, this, [this] { eseguiGestito([this] { Crea(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

// The answer is creata_ and not the result code of exec, so it is true only after the write has
// gone through.
bool TFormInserimentoManualeCommesseManutenzione::Esegui() {
    exec();
    return creata_;
}

bool TFormInserimentoManualeCommesseManutenzione::Crea() {
    Connection& db = ConnessionePrincipale();
    const QDate data = editData->date();
    // The day is checked before the question, so Si cannot force a second one.
    if (pm::esisteCommessaNelGiorno(db, idDistinta_, data)) {
        // Here and after a No the dialog stays open, so the user can choose another day or cancel.
        Dlg::MessaggioDlg(pm::erroreCommessaEsistente(data), Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    if (Dlg::MessaggioDlg(pm::domandaForzaCreazione(data), Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return false;
    // creata_ and accept come after the write: if it throws, the dialog stays open and Esegui does
    // not report a job order.
    pm::creaCommessaManuale(db, idDistinta_, data);
    creata_ = true;
    accept();
    return true;
}
