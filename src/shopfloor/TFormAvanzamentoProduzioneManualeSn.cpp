// The serial section of the recording window: the registry of the job
// order's serials, the worked serials with their requests, and the serial
// non-conformities with their information. The section itself is shared
// with the older window (PannelliAvanzamento.h); here it is wired in.
#include "core/TFrameRegistroSpalla.h"
#include "shopfloor/PannelliAvanzamento.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"

namespace av = avanzamento;
namespace pa = pannelliAvanzamento;

// Works in three steps whose order matters: fill the section's settings, let the shared code
// prepare the tables and build the panel from them, then copy out the widgets it created.
void TFormAvanzamentoProduzioneManuale::creaGestioneSn(QWidget* area) {
    pa::SezioneSn& s = sezioneSn_;
    s.campoCustomSn = true;
    s.mostraSnCustom = mostraSnCustom_;
    s.rimozione = true;
    s.form = this;
    // Passed by address, so the section sees later changes to the ticket, whereas mostraSnCustom
    // is a snapshot.
    s.ticket = &ticket_;
    s.listaNc = listaNc_;
    pa::preparaTabelleSn(s);
    // Both callbacks go through the window's own methods rather than the shared functions, so a
    // drop also marks the data as modified and a removal also recalculates the raw materials.
    pa::creaPannelloSn(
        contesto(), area, s, [this](const PayloadRegistro& p) { return RilascioSn(p); },
        [this] { RimuoviSnLavorati(); });
    // Valid only after creaPannelloSn has run; read earlier, these would not yet refer to the new
    // widgets.
    pnlGestioneSn = s.pannello;
    gridSn = s.gridSn;
    gridRichieste = s.gridRichieste;
    labelSnLavorati = s.labelSnLavorati;
    gridSnNc = s.gridSnNc;
    gridInfoNc = s.gridInfoNc;
}

void TFormAvanzamentoProduzioneManuale::creaRegistroSn() {
    pa::SezioneSn& s = sezioneSn_;
    pa::creaRegistroSn(contesto(), s);
    FrameRegistroSN = s.registro;
    rbSelezionaTutti = s.rbSelezionaTutti;
    rbDeselezionaTutti = s.rbDeselezionaTutti;
    rbSelezionaPrimi = s.rbSelezionaPrimi;
    rbSelezionaUltimi = s.rbSelezionaUltimi;
    editPrimi = s.editPrimi;
    editUltimi = s.editUltimi;
    ckVisualizzaSnFasiPrecedenti = s.ckVisualizzaSnFasiPrecedenti;
}

void TFormAvanzamentoProduzioneManuale::impostaRegistroSn() { pa::applicaCondizioneRegistroSn(sezioneSn_); }

void TFormAvanzamentoProduzioneManuale::VisualizzaSnFasiPrecedenti(bool attivo) {
    pa::visualizzaSnFasiPrecedenti(sezioneSn_, attivo);
}

void TFormAvanzamentoProduzioneManuale::SelezionaTutti() { pa::selezionaTuttiSn(sezioneSn_); }

void TFormAvanzamentoProduzioneManuale::DeselezionaTutti() { pa::deselezionaTuttiSn(sezioneSn_); }

void TFormAvanzamentoProduzioneManuale::SelezionaPrimi(const QString& testo) { pa::selezionaPrimiSn(sezioneSn_, testo); }

void TFormAvanzamentoProduzioneManuale::SelezionaUltimi(const QString& testo) {
    pa::selezionaUltimiSn(sezioneSn_, testo);
}

// Sets the modified flag after the serials are added and accepts the drop on every call.
bool TFormAvanzamentoProduzioneManuale::RilascioSn(const PayloadRegistro& payload) {
    pa::aggiungiSnLavorati(sezioneSn_, payload);
    SetDatiModificati(true);
    return true;
}

void TFormAvanzamentoProduzioneManuale::RimuoviSnLavorati() {
    // On false the method stops, leaving the registry and the raw materials untouched.
    if (!pa::rimuoviSnLavorati(sezioneSn_)) return;
    impostaRegistroSn();
    // Passes false explicitly because chiedi defaults to true.
    CalcolaMateriePrime(false);
}

void TFormAvanzamentoProduzioneManuale::CopiaPerTuttiISn() { pa::copiaPerTuttiISn(sezioneSn_); }

// The shared function's result becomes the answer to the drop.
bool TFormAvanzamentoProduzioneManuale::RilascioSnNonConforme(const PayloadRegistro&) {
    return pa::rilascioSnNonConforme(sezioneSn_);
}
