// "Conferma Ordine" of TFormOrdiniFornitore and the lines bar's line states
// ("Evadi Riga", "Annulla Riga", "Riattiva Riga").
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "purchasing/condizioni/TFormControlloConfermaOrdineFornitore.h"
#include "purchasing/evasione/TFormEvadiRiga.h"
#include "purchasing/ordini/ConfermaOrdineFornitore.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QLabel>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

namespace Dlg = KvaMessageDialog;
namespace ofc = ordini_fornitore;

void TFormOrdiniFornitore::creaConfermaStampa() {
    // actStampaFax doubles as the "already built" mark. Without this return a second call would
    // connect the handlers again, and one click would run the same command twice.
    if (actStampaFax) return;
    connect(btnConfermaOrdine, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { actConfermaOrdineExecute(); }); });
    // Unlike the button's connection above, this function has no eseguiProtetto around it, so an
    // exception raised by the confirmation reaches whoever called confermaOrdine.
    confermaOrdine = [this] { actConfermaOrdineExecute(); };

    auto azione = [this](const char* nome, const QString& testo, void (TFormOrdiniFornitore::*gestore)()) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        // gestore is captured by value because the slot outlives this call of the lambda.
        connect(a, &QAction::triggered, this, [this, gestore] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        return a;
    };
    actStampaFax = azione("actStampaFax", "Stampa Fax", &TFormOrdiniFornitore::actStampaFaxExecute);
    btnInviaEMail = azione("btnInviaEMail", "Invia x e-mail", &TFormOrdiniFornitore::btnInviaEMailClick);
    // Right after "&Stampa".
    const QList<QAction*> barra = barraGestione->actions();
    const qsizetype stampa = barra.indexOf(actStampa);
    // insertActions() puts actions before the given one, so the action following "&Stampa" is
    // needed: with actStampa at index 2 of 5, the new pair goes before index 3. When actStampa is
    // last or not on the bar (indexOf gives -1), dopo stays null and the pair is appended at the
    // end.
    QAction* dopo = stampa >= 0 && stampa + 1 < barra.size() ? barra.at(stampa + 1) : nullptr;
    barraGestione->insertActions(dopo, {actStampaFax, btnInviaEMail});
    // The fax prints whenever "&Stampa" does.
    actStampaFax->setEnabled(actStampa->isEnabled());
    // The signal reports later changes only, which is why the current state is copied first.
    connect(actStampa, &QAction::enabledChanged, actStampaFax, &QAction::setEnabled);

    auto* bar = FrameNavBarGrigliaRighe;
    // The order of the entries picks the slot: the first takes nbiAusiliario[0], the third [2].
    // Each entry also holds the address of the member that will point to its action.
    const std::pair<QAction**, std::pair<const char*, void (TFormOrdiniFornitore::*)()>> voci[] = {
        {&actEvadiRiga, {"Evadi Riga", &TFormOrdiniFornitore::EvadiRiga}},
        {&actAnnullaRiga, {"Annulla Riga", &TFormOrdiniFornitore::AnnullaRiga}},
        {&actRiattivaRiga, {"Riattiva Riga", &TFormOrdiniFornitore::RiattivaRiga}},
    };
    int i = 0;
    for (const auto& [membro, voce] : voci) {
        QAction* a = bar->nbiAusiliario[size_t(i++)];
        a->setText(voce.first);
        a->setVisible(true);
        connect(a, &QAction::triggered, this,
                [this, gestore = voce.second] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        bar->nbgAusiliario1->aggiungiVoce(a);
        *membro = a;
    }
    bar->nbgAusiliario1->aggiungiVoce(actMostraTutte);
    bar->nbgAusiliario1->intestazione()->setText("Controllo");
    bar->nbgAusiliario1->show();
}

// Common end of the line state commands: they change dati_.righe directly, so the grid has to be
// refreshed and the document marked as modified here.
void TFormOrdiniFornitore::aggiornaRighe() {
    gridRighe->modello()->aggiorna();
    ImpostaDatiModificati();
}

// ---- "Conferma Ordine" --------------------------------------------------------------------

void TFormOrdiniFornitore::actConfermaOrdineExecute() {
    // Comes first so that a value still being typed is in dati_ before the order is prepared and
    // saved.
    legami_->confermaEditorAttivo();
    if (dati_.testata.isEmpty()) return;
    // The remembered prices are a part of this save only: written with the
    // new line states in one unit of work, or not at all.
    ofc::preparaConferma(Salvataggio(), dati_);
    {
        // The guard runs fineConferma() even when the save throws. The inner block makes it run
        // before the article check and the change of state below.
        const auto fine = qScopeGuard([this] { ofc::fineConferma(Salvataggio()); });
        gridRighe->modello()->aggiorna();
        salvaDati();
    }
    Connection& db = ConnessionePrincipale();
    // The check is optional and follows the save, so it works on the order as stored, by its id.
    if (KvaDBUtils::GetValoreConfigurazione(db, "Check Articoli Acquistati", "Impostazioni", "Ordini Fornitore") ==
        QLatin1String("True")) {
        TFormControlloConfermaOrdineFornitore controllo(this);
        controllo.ControllaOrdine(Campo(dati_.id()).asInteger());
    }
    // An exception from the save or the check skips these lines, so they don't return the window
    // to fgIniziale after a failure.
    SetDatiModificati(false);
    FrameRegistroSpallaOrdini->setEnabled(true);
    SetStato(fgIniziale);
    ImpostaInserimento(false);
}

// ---- line states ------------------------------------------------------------------------

void TFormOrdiniFornitore::EvadiRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // No result is tested, so a refusal can stop the command only by throwing, before any dialog
    // opens.
    ofc::verificaEvadibile(dati_.righe, r);
    // Such a line is closed at once, without asking for a quantity. This branch returns early, so
    // it needs its own refresh.
    if (ofc::evasioneSenzaDialogo(dati_.righe, r)) {
        ofc::evadiNegativa(dati_.righe, r, ConnessionePrincipale().adesso());
        aggiornaRighe();
        return;
    }
    const Decimal quantita = dati_.righe.at(r, "quantita").asDecimal();
    const QString articolo = dati_.righe.at(r, "codice_articolo").asString();
    const QString unita = dati_.righe.at(r, "codice_unita_misura").asString();
    TFormEvadiRiga dialogo(this);
    dialogo.labelCodice->setText(articolo);
    dialogo.labelUM->setText(unita);
    dialogo.labelTesto->setText("Articolo: " + articolo + "\rquantità da evadere " + unita +
                                quantita.normalized().toString());
    // The dialog starts from the line's full quantity and the user's figure is read back after Ok:
    // if 10 is offered and 4 is entered, evadiRiga() gets 4.
    dialogo.ImpostaQuantita(quantita);
    if (dialogo.exec() != TFormEvadiRiga::EsitoOk) return;
    // The database time is read after the dialog closes, so it is the moment of the confirmation,
    // not of the opening.
    ofc::evadiRiga(dati_, r, dialogo.QuantitaDaEvadere(), ConnessionePrincipale().adesso());
    aggiornaRighe();
}

void TFormOrdiniFornitore::AnnullaRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // The call both decides and applies: on false the user is told why, and the document is not
    // marked as modified.
    if (!ofc::annullaRiga(dati_.righe, r, ConnessionePrincipale().adesso())) {
        Dlg::MessaggioDlg(ofc::RifiutoAnnullaEvasa, Dlg::TipoConferma, Dlg::Ok);
        return;
    }
    aggiornaRighe();
}

void TFormOrdiniFornitore::RiattivaRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // Kept for the comparison at the end, since riattivaRiga() can succeed and still leave the
    // state as it was.
    const QVariant stato = dati_.righe.value(r, "stato_riga");
    if (!ofc::riattivaRiga(ConnessionePrincipale(), dati_, r, ConnessionePrincipale().adesso())) {
        Dlg::MessaggioDlg(ofc::RifiutoRiattivaConIngressi, Dlg::TipoConferma, Dlg::Ok);
        return;
    }
    // A line in state 1 before and after the call causes no refresh and no modified mark, so the
    // user isn't left with a change to save.
    if (dati_.righe.value(r, "stato_riga") != stato) aggiornaRighe();
}
