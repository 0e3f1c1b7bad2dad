// The receipt side of the incoming delivery note: "Ingressa e Chiudi DdT",
// "Chiudi Ddt", "Apri DdT", "&Elimina", the supply-conditions review that
// follows a closing and the two ways into the lot-based receipt.
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "purchasing/condizioni/TFormControlloConfermaOrdineFornitore.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QDockWidget>

namespace Dlg = KvaMessageDialog;
namespace idd = ingresso_ddt;

// ---- receipt, closings, reopening, delete ----------------------------------------------

void TFormIngressoDDT::actIngressaEChiudiExecute() {
    // The active editor is confirmed first, so that the checks and the receipt below read the
    // header and rows with what was just typed.
    legami_->confermaEditorAttivo();
    if (testata_.isEmpty()) return;
    idd::RichiediRicevimento(testata_);
    // Traceable rows end the command with a notice, before the question is asked and before
    // IngressaEChiudi is called.
    if (idd::EsistonoRigheTracciabili(righe_)) {
        Dlg::MessaggioDlg(idd::AvvisoRigheTracciabili, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    if (Dlg::MessaggioDlg(idd::DomandaIngressaEChiudi, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    // The cursor's row is taken before the receipt and handed to dopoSalvataggio as the row to
    // come back to.
    const int riga = gridRighe->rigaCorrente();
    try {
        idd::IngressaEChiudi(ConnessionePrincipale(), testata_, righe_);
    } catch (const EKvaError& e) {
        // The message is shown first, then the state and buttons are reset for the rows in memory,
        // and the stored note is compared last. The rethrow lets the caller know that the receipt
        // failed.
        Dlg::MessaggioDlg("\r" + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        SetStato(fgIniziale);
        AggiornaPulsanti(righe_.rowCount());
        ricaricaSeCambiata();
        throw;
    }
    Dlg::MessaggioDlg(idd::AvvisoChiuso(testata_.at(0, "codice_bolla").asString()), Dlg::TipoInformazione, Dlg::Ok);
    dopoSalvataggio(idDDT_, riga);
    controllaCondizioniFornitura();
}

// The supply-conditions review of the received rows, when configured.
void TFormIngressoDDT::controllaCondizioniFornitura() {
    // The value must be exactly "True"; any other text, an empty one included, skips the review.
    if (KvaDBUtils::GetValoreConfigurazione(ConnessionePrincipale(), "Check Articoli Acquistati", "Impostazioni",
                                            "Ordini Fornitore") != QLatin1String("True"))
        return;
    TFormControlloConfermaOrdineFornitore controllo(this);
    controllo.ControllaDDT(idDDT_);
}

void TFormIngressoDDT::actChiudiDDTExecute() {
    legami_->confermaEditorAttivo();
    // The closing works on the stored note, by key and version, so pending changes are saved
    // first. If the form is still modified afterwards the save did not go through, and the closing
    // is dropped.
    if (DatiModificati()) Salva();
    if (DatiModificati() || idDDT_ == 0) return;
    if (Dlg::MessaggioDlg(idd::DomandaChiudi, Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    // On false the refusal has already been shown and a changed note read again, so nothing is
    // left to do here.
    if (!eseguitoSullaNota([this] { idd::ChiudiDDT(ConnessionePrincipale(), idDDT_, nonConformita_, Versione()); }))
        return;
    // RicaricaDDT reads the rows again, so the cursor's row is noted before it and restored by
    // rimettiRiga at the end.
    const int riga = gridRighe->rigaCorrente();
    RicaricaDDT(idDDT_);
    controllaCondizioniFornitura();
    impostaSolaLettura(true);
    actChiudiDDT->setEnabled(false);
    rimettiRiga(riga);
    // Non-conformity rows present after the closing bring their panel forward and mark the form as
    // modified, although the note was just read again.
    if (nonConformita_ && nonConformita_->HaRighe()) {
        auto* dock = findChild<QDockWidget*>("dpNonConformita");
        if (PannelloAutoNascosto* pannello = PannelloAutoNascosto::Di(dock)) {
            // Pinned open, in front of the notes.
            pannello->Fissa(true);
            tabifyDockWidget(findChild<QDockWidget*>("dpNote"), dock);
            dock->raise();
        }
        ImpostaDatiModificati();
    }
}

void TFormIngressoDDT::actApriDDTExecute() {
    if (idDDT_ == 0) return;
    if (Dlg::MessaggioDlg(idd::DomandaApri, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    if (!eseguitoSullaNota([this] { idd::ApriDDT(ConnessionePrincipale(), idDDT_, nonConformita_, Versione()); }))
        return;
    RicaricaDDT(idDDT_);
    // The note's non-conformities are gone: the next closing proposes again.
    if (nonConformita_) nonConformita_->CaricaNonConformita(idDDT_);
    impostaSolaLettura(false);
    MostraVista(0);
}

bool TFormIngressoDDT::eliminazioneConfermata(const QVariant& id) {
    // A note still being inserted is refused before the base class is asked.
    if (Stato() == fgAfterInsert) return false;
    if (!TFormDocumento::eliminazioneConfermata(id)) return false;
    // The second question comes up only when receipts exist: without them the base confirmation is
    // enough, with them the user must also answer Si here.
    return !idd::EsistonoIngressi(ConnessionePrincipale(), idDDT_) ||
           Dlg::MessaggioDlg(idd::DomandaEliminazione(testata_.at(0, "codice_bolla").asString()), Dlg::TipoConferma,
                             Dlg::Si | Dlg::Annulla) == Dlg::EsitoSi;
}

void TFormIngressoDDT::eliminaDocumento(const DocumentoBloccato& documento) { idd::EliminaDDT(documento); }

QVariant TFormIngressoDDT::versioneLetta() const { return Versione(); }

Params TFormIngressoDDT::chiaveDocumento(const QVariant&) const { return idd::TipoDDTIngresso.chiaveDi(idDDT_); }

// A refused delete: the note read again when another station changed it.
void TFormIngressoDDT::eliminazioneRifiutata(std::exception_ptr errore) {
    // Rethrowing lets the error be sorted by type: an EKvaError leads to the version check and
    // goes on, other exceptions pass straight through.
    try {
        std::rethrow_exception(errore);
    } catch (const EKvaError&) {
        ricaricaSeCambiata();
        throw;
    }
}

void TFormIngressoDDT::documentoEliminato() {
    // The message box runs its own event loop, so the window lets go of the deleted note before
    // showing it.
    dimenticaNota();
    Dlg::MessaggioDlg(idd::AvvisoEliminazioneEffettuata, Dlg::TipoInformazione, Dlg::Ok);
}

void TFormIngressoDDT::dimenticaNota() {
    Connection& db = ConnessionePrincipale();
    // The modified flag and the key are cleared before the register is refreshed, so whatever the
    // refresh sets off finds no pending changes and no current note.
    SetDatiModificati(false);
    idDDT_ = 0;
    FrameRegistroSpallaDDT->RefreshFiltro();
    if (FrameRegistroSpallaDDT->GetQueryRegistro().isEmpty()) {
        testata_ = idd::CaricaTestata(db, 0);
        righe_ = idd::CaricaRighe(db, idd::ChiaveVuota.toInt(), QString(), QString());
        mostraDocumento();
    }
}

QVariant TFormIngressoDDT::Versione() const {
    return testata_.isEmpty() ? QVariant() : testata_.value(0, "versione");
}

void TFormIngressoDDT::ricaricaSeCambiata() {
    // Without a key, a header or a stored row there is no version to compare with.
    if (idDDT_ == 0 || testata_.isEmpty() || testata_.stato(0) == RowSet::Stato::Inserita) return;
    const RowSet ora = idd::CaricaTestata(ConnessionePrincipale(), idDDT_);
    // An unchanged version means the refusal had another cause: the method returns and the edits
    // in memory stay.
    if (!ora.isEmpty() && valori::uguali(ora.value(0, "versione"), Versione())) return;
    if (ora.isEmpty())
        dimenticaNota();
    else
        caricaNote(idDDT_);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    aggiornaDidascalia();
}

// A refusal of "Chiudi Ddt" or "Apri DdT" is said, and a note another
// station changed is read again; false then.
bool TFormIngressoDDT::eseguitoSullaNota(const std::function<void()>& comando) {
    try {
        comando();
        return true;
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        ricaricaSeCambiata();
        return false;
    }
}

void TFormIngressoDDT::actIngressoMaterialiExecute() { apriRicevimento(true); }

void TFormIngressoDDT::actIngressoMaterialiDirettoExecute() { apriRicevimento(false); }

// The lot-based receipt of the note, from the intake area or direct.
void TFormIngressoDDT::apriRicevimento(bool daAreaIngresso) {
    if (testata_.isEmpty()) return;
    idd::RichiediRicevimento(testata_);
    auto* w = registroFinestre().crea("TFormIngressoMaterialiDiretto", this);
    if (!w) return;
    // The property is set before ApriPerModifica, so the window already knows its way in when it
    // opens the note.
    w->setProperty("DaAreaIngresso", daAreaIngresso);
    if (auto* g = qobject_cast<TFormGestione*>(w)) g->ApriPerModifica({idDDT_});
    w->show();
}
