/*
 * Edits the program's user accounts on top of TFormRegistro, which runs the opening, saving and
 * deleting and calls the overrides here for whatever is specific to a user. The state is in dati_:
 * its row sets feed the bound fields and the groups' grid, while the typed password, its repeat
 * and the expiry choice are kept beside the row and handled by their own slots. After a load or a
 * save, mostraTestata copies all of it back to the widgets. Group memberships arrive by drag and
 * drop and are written with the user.
 */
#include "risorse/utenti/TFormUtenti.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PaginaGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/agenti.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

namespace {

const QString UtentiCampoChiave = QStringLiteral("nome_utente");

}  // namespace

TFormUtenti::TFormUtenti(QWidget* owner)
    : TFormRegistro(owner, UtentiCampoChiave, QStringLiteral("Utenti Kanvatra")) {
    setObjectName("TFormUtenti");
    // Created before creaTestata, which hands the list to the binding of cbRisorsaUmana. The id is
    // cast to text for the lookup. Only operators in service are listed, so a user linked to one
    // who has left finds no entry for that id.
    operatori_ = ListaLookup::crea(ConnessionePrincipale(),
                                   "SELECT CAST(id_operatore AS varchar(10)) AS id_operatore,"
                                   "cognome_operatore ||' '||nome_operatore as cognome_nome"
                                   " FROM operatori WHERE in_servizio ORDER BY cognome_operatore",
                                   "id_operatore", "cognome_nome");
    legami_ = new LegameCampi(this);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbUtente);
    // The user's own part is added ahead of the memberships' part, which comes with the page in
    // creaPagine.
    Salvataggio().aggiungi(utenti::parteUtente(dati_));
    utenti::impostaChiave(Salvataggio(), dati_);
    creaPagine();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    nascondiStampa();

    dichiaraTipo(utenti::TipoUtente);
    // Kept at the end because it may call back into overrides such as mostraTestata, which need
    // the widgets, the bindings and the page to exist. It could not be left to the base
    // constructor, where virtual calls do not yet reach this class.
    avviaSenzaRecord();
}

// dati_ is destroyed before the child widgets are, so the page and the binding must let go of its
// row sets here.
TFormUtenti::~TFormUtenti() {
    for (PaginaGestione* p : Pagine()) p->usaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// ---- building --------------------------------------------------------------------------

void TFormUtenti::creaTestata() {
    gbUtente = new QGroupBox("Utente", AreaGestione());
    gbUtente->setObjectName("gbUtente");
    auto* griglia = new QGridLayout(gbUtente);
    // This helper and the next place each widget in the grid as they create it. They capture by
    // reference and must not outlive this function.
    auto etichetta = [&](const QString& testo, int riga, int colonna) {
        auto* l = new QLabel(testo, gbUtente);
        griglia->addWidget(l, riga, colonna);
        return l;
    };
    auto edit = [&](const char* nome, int riga, int colonna) {
        auto* e = new QLineEdit(gbUtente);
        e->setObjectName(nome);
        griglia->addWidget(e, riga, colonna);
        return e;
    };
    editNomeUtente = edit("editNomeUtente", 0, 1);
    editNomeCompleto = edit("editNomeCompleto", 0, 3);
    editPassword = edit("editPassword", 1, 1);
    editRipetiPassword = edit("editRipetiPassword", 1, 3);
    labelStatoPassword = new QLabel(gbUtente);
    labelStatoPassword->setObjectName("labelStatoPassword");
    griglia->addWidget(labelStatoPassword, 1, 4);
    cbScadenza = new QCheckBox("Con Scadenza", gbUtente);
    cbScadenza->setObjectName("cbScadenza");
    griglia->addWidget(cbScadenza, 2, 1);
    labelValidita = etichetta("Validità", 2, 2);
    labelValidita->setObjectName("labelValidita");
    editValidita = new KvaEditData(gbUtente);
    editValidita->setObjectName("editValidita");
    griglia->addWidget(editValidita, 2, 3);
    cbAmministratore = new QCheckBox("Amministratore di Sistema", gbUtente);
    cbAmministratore->setObjectName("cbAmministratore");
    griglia->addWidget(cbAmministratore, 3, 1, 1, 3);
    cbRisorsaUmana = new QComboBox(gbUtente);
    cbRisorsaUmana->setObjectName("cbRisorsaUmana");
    griglia->addWidget(cbRisorsaUmana, 4, 1, 1, 3);
    editEmail = new QLineEdit(gbUtente);
    editEmail->setObjectName("editEmail");
    griglia->addWidget(editEmail, 5, 1, 1, 3);
    griglia->setColumnStretch(3, 1);

    legami_->testo(editNomeUtente, UtentiCampoChiave, etichetta("Nome Utente", 0, 0)).larghezzaCaratteri(20);
    legami_->testo(editNomeCompleto, "nome_completo", etichetta("Nome Completo", 0, 2)).larghezzaCaratteri(30);
    legami_->data(editValidita, "validita", labelValidita);
    legami_->booleano(cbAmministratore, "proprieta_amministrazione");
    legami_->lookup(cbRisorsaUmana, "id_operatore", operatori_, etichetta("Risorsa Umana", 4, 0))
        .larghezzaCaratteri(30);
    legami_->testo(editEmail, "e_mail", etichetta("E-mail", 5, 0))
        .larghezzaCaratteri(30)
        .convertitore([](const QVariant& v) { return v; },
                      [](const QVariant& v) {
                          // A null address stays null; going through toString() would turn it into
                          // an empty text.
                          return v.isNull() ? v : QVariant(agenti::senzaMailto(v.toString()));
                      });
    // The password fields are not the stored column: they only ever hold what is typed.
    for (auto [e, testo, riga, colonna] : {std::tuple{editPassword, "Password", 1, 0},
                                           std::tuple{editRipetiPassword, "Ripeti Password", 1, 2}}) {
        e->setEchoMode(QLineEdit::Password);
        etichetta(testo, riga, colonna)->setBuddy(e);
        // textEdited fires only for typing, not for setText, so mostraTestata can fill both fields
        // without running the check or marking the form as modified.
        connect(e, &QLineEdit::textEdited, this, [this] { controllaPassword(); });
    }

    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    // clicked comes from the user alone; a setChecked made while showing a record does not count
    // as a choice.
    connect(cbScadenza, &QCheckBox::clicked, this, [this] { sceltaScadenza(); });
}

void TFormUtenti::creaPagine() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    paginaGruppi = new PaginaGestione(schedeDettagli, "gruppi", "Gruppi Utenti di Appartenenza", "gridGruppi",
                                      "navBarGruppi");
    // After each load ricordaGruppiLetti takes note of the memberships just read, before the user
    // adds or removes any. The loader finds the user under the same column name as the form's key,
    // converted to text.
    paginaGruppi->usaRowSet(&dati_.gruppi)
        .colonne({{.campo = "id_gruppo_utenti", .didascalia = "ID", .modificabile = false, .larghezza = 80},
                  {.campo = "descrizione_gruppo_utenti",
                   .didascalia = "GRUPPO",
                   .modificabile = false,
                   .larghezza = 250}})
        .caricatore([](Connection& db, const gestione::ChiaviRecord& k) {
            return utenti::leggiGruppi(db, Campo(k.value(UtentiCampoChiave)).asString());
        })
        .dopoCaricamento([this](RowSet&) { utenti::ricordaGruppiLetti(dati_); })
        .caricamentoImmediato()
        .scrittura([this](RowSet*) { return utenti::parteGruppi(dati_); })
        .rilascio([this](const PayloadRegistro& p, int) { return rilascioGruppi(p); });
    registraPagina(paginaGruppi);
    gridGruppi = paginaGruppi->griglia();
    navBarGruppi = paginaGruppi->barra();
    // Groups come only from their registry.
    navBarGruppi->nbiAggiungi->setVisible(false);
}

void TFormUtenti::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroUtenti =
        aggiungiRegistro("Registro Utenti", "dockRegistroUtenti", "frameRegistroUtenti", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(utenti::registroUtenti());
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroGruppi =
        aggiungiRegistro("Gruppi utente", "dockRegistroGruppi", "frameRegistroGruppi", Qt::RightDockWidgetArea);
    // Only the users' registry above is the main one; this one serves as the source of drags onto
    // gridGruppi.
    r->Inizializza(false);
    r->Applica(utenti::registroGruppi());
    r->Apri();
}

// ---- showing -----------------------------------------------------------------------------

void TFormUtenti::mostraTestata() {
    // The fields are bound and filled first; the last two calls then derive what is visible from
    // the check box and from dati_, so they must follow the assignments.
    legami_->impostaRowSet(&dati_.utente);
    legami_->carica();
    editPassword->setText(dati_.password);
    editRipetiPassword->setText(dati_.ripetiPassword);
    {
        // The box is set from the data here, not chosen by the user, so its signals are held back
        // for the assignment; mostraScadenza is called explicitly below.
        const QSignalBlocker blocco(cbScadenza);
        cbScadenza->setChecked(dati_.conScadenza);
    }
    mostraScadenza();
    mostraStatoPassword();
}

void TFormUtenti::mostraScadenza() {
    editValidita->setEnabled(cbScadenza->isChecked());
    editValidita->setVisible(cbScadenza->isChecked());
    labelValidita->setVisible(cbScadenza->isChecked());
}

// Switching the expiry off changes the data at once, so the fields are reloaded from the row and
// the form is marked as modified. Switching it on only reveals the date field; the form becomes
// modified through the binding when a date is entered.
void TFormUtenti::sceltaScadenza() {
    utenti::impostaScadenza(dati_, cbScadenza->isChecked());
    mostraScadenza();
    if (!dati_.conScadenza) {
        legami_->carica();
        ImpostaDatiModificati();
    }
}

void TFormUtenti::controllaPassword() {
    // From both fields: a password changed after its repeat is a mismatch too.
    utenti::impostaPassword(dati_, editPassword->text(), editRipetiPassword->text());
    // The label is drawn from dati_, not from the two fields, so it shows the same outcome that
    // impostaPassword has just stored.
    mostraStatoPassword();
    ImpostaDatiModificati();
}

// Three outcomes: blank when passwordErrata is set but both texts are empty, red when it is set
// and something was typed, green otherwise. With "abc" in the first field, an empty repeat and the
// flag set, the red text appears; two empty fields without the flag give the green one.
void TFormUtenti::mostraStatoPassword() {
    // A new user has nothing to compare until something is typed.
    if (dati_.passwordErrata && dati_.password.isEmpty() && dati_.ripetiPassword.isEmpty()) {
        labelStatoPassword->clear();
        labelStatoPassword->setStyleSheet(QString());
        return;
    }
    labelStatoPassword->setText(dati_.passwordErrata ? utenti::StatoPasswordErrata : utenti::StatoPasswordOk);
    labelStatoPassword->setStyleSheet(dati_.passwordErrata ? "color: red;" : "color: green;");
}

// ---- drag and drop -------------------------------------------------------------------------

bool TFormUtenti::rilascioGruppi(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroGruppi->objectName()) return false;
    bool aggiunti = false;
    // The |= operator evaluates its right side for each row, even once aggiunti is true. With ||
    // the loop would stop adding groups after the first success.
    for (int i = 0; i < payload.righe.size(); ++i)
        aggiunti |= utenti::aggiungiGruppo(dati_, payload.valore(i, "id_gruppo_utenti"),
                                           payload.valore(i, "descrizione_gruppo_utenti"));
    if (aggiunti) {
        gridGruppi->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    // True means the drop came from the right registry, even if no group was added; unlike the
    // groups' window, no message is shown for a refused row.
    return true;
}

// ---- the form protocol ------------------------------------------------------------------------

void TFormUtenti::leggiTestata(const QString& codice) {
    // Refreshed before the user is read, so that mostraTestata resolves the linked person against
    // a current list.
    operatori_->ricarica();
    utenti::caricaUtente(ConnessionePrincipale(), dati_, codice);
}

void TFormUtenti::nuovaTestata() { utenti::nuovoUtente(ConnessionePrincipale(), dati_); }

QWidget* TFormUtenti::campoNuovo() const { return editNomeUtente; }

void TFormUtenti::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormRegistro::ApriPerInserimento(Parametri);
    // Set after the base call, so that this title is the one that remains.
    setWindowTitle("Nuovo Utente");
}

// Deletes by the saved name, the value codiceSalvato also returns, because the name field may hold
// an edit that was never saved. The unit of work belongs to the caller, which decides when it is
// completed.
void TFormUtenti::eliminaSalvato(UnitOfWork& uow) { utenti::elimina(uow, dati_.nomeSalvato()); }

void TFormUtenti::salvaDati() {
    // The field that still has the focus may hold text not yet written to the row, since a
    // shortcut or a tool button need not move the focus. It has to be confirmed before the base
    // class saves.
    legami_->confermaEditorAttivo();
    TFormRegistro::salvaDati();
}

void TFormUtenti::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    // Shows the row and the password fields as the save left them in dati_, and refreshes the
    // password label with them.
    mostraTestata();
    setWindowTitle(utenti::didascalia(dati_));
}

void TFormUtenti::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    // The base refresh knows nothing of this lookup, so the list of operators is reloaded
    // separately.
    operatori_->ricarica();
}
