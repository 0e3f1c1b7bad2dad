/*
 * Edits web accounts: a name, a password and the agent the account is linked to, with no detail
 * pages. TFormRegistro drives loading, saving and deleting through the overrides here, and dati_
 * is shared by the bound fields and the save. The password goes into dati_ from its own slot,
 * outside the binding. The agent's name is only displayed, looked up from the code in the row.
 */
#include "risorse/utenti/TformUtentiWeb.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString UtentiWebTitolo = QStringLiteral("Utenti Web");

}  // namespace

TformUtentiWeb::TformUtentiWeb(QWidget* owner) : TFormRegistro(owner, "nome_utente", UtentiWebTitolo) {
    setObjectName("TformUtentiWeb");
    // The agent code is both the key and the text of the list; surname and first name are selected
    // as well because mostraNomeAgente reads them from the same rows.
    agenti_ = ListaLookup::crea(ConnessionePrincipale(),
                                "SELECT codice_agente, cognome_agente, nome_agente FROM agenti ORDER BY codice_agente",
                                "codice_agente", "codice_agente");
    legami_ = new LegameCampi(this);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbUtenteWeb);
    layout->addStretch(1);
    Salvataggio().aggiungi(utentiWeb::parteUtenteWeb(dati_));
    utentiWeb::impostaChiave(Salvataggio(), dati_);

    frameRegistroUtentiWeb = aggiungiRegistro("Registro Utenti Web", "dockRegistroUtentiWeb",
                                              "frameRegistroUtentiWeb", Qt::LeftDockWidgetArea);
    frameRegistroUtentiWeb->Inizializza(true);
    frameRegistroUtentiWeb->Applica(utentiWeb::registroUtentiWeb());
    AssociatedRegistroPrincipale = frameRegistroUtentiWeb;
    frameRegistroUtentiWeb->Apri();
    nascondiStampa();

    dichiaraTipo(utentiWeb::TipoUtenteWeb);
    avviaSenzaRecord();
}

// The binding is a child object and outlives dati_, so it is detached from the row set first.
TformUtentiWeb::~TformUtentiWeb() { legami_->impostaRowSet(nullptr); }

void TformUtentiWeb::creaTestata() {
    gbUtenteWeb = new QGroupBox("Utente Web", AreaGestione());
    gbUtenteWeb->setObjectName("gbUtenteWeb");
    auto* griglia = new QGridLayout(gbUtenteWeb);
    auto etichetta = [&](const QString& testo, int riga) {
        auto* l = new QLabel(testo, gbUtenteWeb);
        griglia->addWidget(l, riga, 0);
        return l;
    };
    editNomeUtente = new QLineEdit(gbUtenteWeb);
    editNomeUtente->setObjectName("editNomeUtente");
    editPassword = new QLineEdit(gbUtenteWeb);
    editPassword->setObjectName("editPassword");
    editPassword->setEchoMode(QLineEdit::Password);
    cbCodiceAgente = new QComboBox(gbUtenteWeb);
    cbCodiceAgente->setObjectName("cbCodiceAgente");
    labelNomeAgente = new QLabel(gbUtenteWeb);
    labelNomeAgente->setObjectName("labelNomeAgente");
    griglia->addWidget(editNomeUtente, 0, 1, 1, 2);
    griglia->addWidget(editPassword, 1, 1, 1, 2);
    griglia->addWidget(cbCodiceAgente, 2, 1);
    griglia->addWidget(labelNomeAgente, 2, 2);
    griglia->setColumnStretch(2, 1);

    legami_->testo(editNomeUtente, "nome_utente", etichetta("Nome Utente", 0)).larghezzaCaratteri(25);
    // The field only ever holds what is typed: the stored digest is never shown.
    etichetta("Password", 1)->setBuddy(editPassword);
    // The password field has no binding to size it, so it takes the width of the name field, which
    // must already have been set above.
    editPassword->setMinimumWidth(editNomeUtente->minimumWidth());
    legami_->lookup(cbCodiceAgente, "codice_agente", agenti_, etichetta("Codice Agente", 2)).larghezzaCaratteri(12);

    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    // Typing alone reaches this slot; the setText in mostraTestata does not, and so leaves the
    // form unmodified.
    connect(editPassword, &QLineEdit::textEdited, this, [this](const QString& testo) {
        dati_.password = testo;
        ImpostaDatiModificati();
    });
    // This signal also fires when the program changes the selection, but not when the index stays
    // the same. That is why mostraTestata calls mostraNomeAgente itself.
    connect(cbCodiceAgente, &QComboBox::currentIndexChanged, this, [this] { mostraNomeAgente(); });
}

void TformUtentiWeb::mostraTestata() {
    legami_->impostaRowSet(&dati_.utente);
    legami_->carica();
    editPassword->setText(dati_.password);
    mostraNomeAgente();
}

void TformUtentiWeb::mostraNomeAgente() {
    // The code comes from the row, not from the combo box. Without a row an invalid value is
    // looked up, and an index below zero, meaning no such agent, empties the label instead of
    // reading outside the list.
    const int i = agenti_->indiceDi(dati_.utente.rowCount() > 0 ? dati_.utente.value(0, "codice_agente") : QVariant());
    labelNomeAgente->setText(i < 0 ? QString()
                                   : agenti_->righe().at(i, "cognome_agente").asString() + " " +
                                         agenti_->righe().at(i, "nome_agente").asString());
}

QString TformUtentiWeb::didascaliaRecord() const { return UtentiWebTitolo; }

void TformUtentiWeb::leggiTestata(const QString& codice) {
    // The agents are reloaded before the account, so that the combo box and the name label work on
    // a current list.
    agenti_->ricarica();
    utentiWeb::carica(ConnessionePrincipale(), dati_, codice);
}

void TformUtentiWeb::nuovaTestata() { utentiWeb::nuovo(ConnessionePrincipale(), dati_); }

QWidget* TformUtentiWeb::campoNuovo() const { return editNomeUtente; }

// The saved name is used, since the name field may contain an unsaved change.
void TformUtentiWeb::eliminaSalvato(UnitOfWork& uow) { utentiWeb::elimina(uow, dati_.nomeSalvato()); }

void TformUtentiWeb::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormRegistro::ApriPerInserimento(Parametri);
    // No blank insert row: another account may be chosen at any time.
    ImpostaInserimento(false);
    frameRegistroUtentiWeb->Abilita(true);
    SetStato(fgInEdit);
}

void TformUtentiWeb::salvaDati() {
    // Text still being typed in the focused field has to reach the row before the save reads it.
    legami_->confermaEditorAttivo();
    TFormRegistro::salvaDati();
}

void TformUtentiWeb::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    mostraTestata();
}

void TformUtentiWeb::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    agenti_->ricarica();
    // A reload can move an agent to another position or change the name, so the label is worked
    // out again.
    mostraNomeAgente();
}
