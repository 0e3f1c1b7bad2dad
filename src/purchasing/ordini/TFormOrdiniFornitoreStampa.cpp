// The prints of TFormOrdiniFornitore: "&Stampa", "Stampa Fax" and the order
// sent by e-mail as a PDF.
#include "core/KvaMessageDialog.h"
#include "core/InvioDocumenti.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/report/KvaReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include "purchasing/ordini/StampaOrdineFornitore.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "shared_units/KvaUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QApplication>
#include <QDir>
#include <optional>

namespace Dlg = KvaMessageDialog;
namespace ofs = ordini_fornitore;

namespace {

// Top-level windows of the class that are open.
int finestreOrdiniAperte() {
    int aperte = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFormOrdiniFornitore*>(w) && w->isVisible()) ++aperte;
    return aperte;
}

}  // namespace

// StampaBozza, and the question when the order has unconfirmed lines; false
// when the user stops.
bool TFormOrdiniFornitore::chiediStampaBozza() {
    // The answer stays in the member: stampaOrdine and the e-mail read it later to mark the
    // document, so this must run before them.
    StampaBozza = RigheDaStampare();
    // With no unconfirmed lines the question is skipped and the result is true; otherwise only
    // "Si" lets the print go on.
    return !StampaBozza ||
           Dlg::MessaggioDlg(ofs::DomandaRigheNonConfermate, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
}

// The order on the template (PreparaReportOrdine) and its preview; with
// Shift held the core's print routine, which offers editing the template.
void TFormOrdiniFornitore::stampaOrdine(bool copertinaFax) {
    if (dati_.testata.isEmpty()) return;
    const ofs::DatiStampaOrdine s = ofs::datiStampaOrdine(ConnessionePrincipale(), dati_.testata, dati_.righe);
    righeStampate_ = s.righe;
    KvaReport report;
    ofs::alimentaReportOrdine(report, s, dati_.testata);
    ofs::impostaInizioDocumentoOrdine(report, copertinaFax, StampaBozza, GestioneMarche);
    // The core routine receives the report already fed with data and the template's name, so this
    // branch neither loads the template nor opens the preview.
    if (TFormKanvatra::ShiftPremuto()) {
        StampaReport(&report, ofs::ReportOrdine, copertinaFax, true);
        return;
    }
    KvaDBUtils::CaricaReport(report, ofs::ReportOrdine + ".fr3");
    // Order 1234 gives "ORD_FOR_1234".
    report.ImpostaNome("ORD_FOR_" + Campo(dati_.id()).asString());
    TFormAnteprimaReport::Mostra(report, this);
}

bool TFormOrdiniFornitore::actStampaExecute() {
    // The base form's own step comes first, and its refusal stops the print.
    if (!TFormGestione::actStampaExecute()) return false;
    if (finestreOrdiniAperte() > 1) {
        Dlg::MessaggioDlg(ofs::ErrorePiuFormAperte, Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    if (!chiediStampaBozza()) return false;
    // Reloads the order by its id, so the print starts from stored data and not from what was on
    // screen.
    CaricaOrdine(dati_.id());
    stampaOrdine(false);
    return true;
}

void TFormOrdiniFornitore::actStampaFaxExecute() {
    if (!chiediStampaBozza()) return;
    stampaOrdine(true);
}

void TFormOrdiniFornitore::btnInviaEMailClick() {
    if (dati_.testata.isEmpty() || !chiediStampaBozza()) return;
    bool conAllegati = false;
    if (!FrameAllegati1->elenco().isEmpty()) {
        const int esito = Dlg::MessaggioDlg(ofs::DomandaAllegati, Dlg::TipoInformazione, Dlg::Si | Dlg::No | Dlg::Annulla);
        // "No" still sends the order, without its attachments; Cancel, or closing the question,
        // sends nothing.
        if (esito != Dlg::EsitoSi && esito != Dlg::EsitoNo) return;
        conAllegati = esito == Dlg::EsitoSi;
    }
    Connection& db = ConnessionePrincipale();
    const ofs::EmailOrdine e = ofs::emailOrdine(db, dati_.testata);
    const QString pdf = QDir(KvaUtilsFiles::GetTempDirectory()).filePath(e.allegato);
    const ofs::DatiStampaOrdine s = ofs::datiStampaOrdine(db, dati_.testata, dati_.righe);
    righeStampate_ = s.righe;
    KvaReport report;
    ofs::alimentaReportOrdine(report, s, dati_.testata);
    ofs::impostaInizioDocumentoOrdine(report, false, StampaBozza, GestioneMarche);
    KvaDBUtils::CaricaReport(report, ofs::ReportOrdine + ".fr3");
    report.ImpostaNome("ORD_FOR_" + Campo(dati_.id()).asString());
    // The PDF must be written before the send, which receives only its path.
    report.EsportaPdf(pdf);
    QString allegati = pdf;
    if (conAllegati) {
        // Paths are joined with a semicolon, as in "ordine.pdf;disegno.pdf"; an empty result adds
        // nothing, which avoids a trailing separator.
        if (const QString scaricati = FrameAllegati1->ScaricaTuttiGliAllegati(); !scaricati.isEmpty())
            allegati += ";" + scaricati;
    }
    // The catches only keep the text, and the message is shown once they are done. They cover the
    // send alone: an error while building or exporting the PDF goes on to the caller.
    std::optional<QString> errore;
    try {
        invioDocumenti::invia(e.a, e.da, e.oggetto, e.corpo, allegati, e.copia);
    } catch (const EKvaError& x) {
        errore = x.messaggio();
    } catch (const std::exception& x) {
        errore = QString::fromLocal8Bit(x.what());
    }
    if (errore) Dlg::MessaggioDlg(invioDocumenti::ErroreInvio + *errore, Dlg::TipoErrore, Dlg::Ok);
}
