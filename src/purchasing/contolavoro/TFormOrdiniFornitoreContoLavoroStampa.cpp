// The prints of TFormOrdiniFornitoreContoLavoro: "&Stampa", "Stampa &Fax" and
// the order sent by e-mail as a PDF, on the purchase orders' report.
#include "core/InvioDocumenti.h"
#include "core/KvaMessageDialog.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/LegameCampi.h"
#include "core/report/KvaReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include "purchasing/contolavoro/TFormOrdiniFornitoreContoLavoro.h"
#include "purchasing/ordini/StampaOrdineFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QAction>
#include <QDir>
#include <QToolBar>
#include <optional>

namespace Dlg = KvaMessageDialog;
namespace ofs = ordini_fornitore;

// The lambda takes a pointer to a member function, so each action is named, connected and guarded
// by eseguiProtetto in the same way.
void TFormOrdiniFornitoreContoLavoro::creaStampa() {
    auto azione = [this](const char* nome, const QString& testo, void (TFormOrdiniFornitoreContoLavoro::*gestore)()) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this,
                [this, gestore] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        return a;
    };
    actStampaFax = azione("actStampaFax", "Stampa &Fax", &TFormOrdiniFornitoreContoLavoro::actStampaFaxExecute);
    btnInviaEMail = azione("btnInviaEMail", "Invia x e-mail", &TFormOrdiniFornitoreContoLavoro::btnInviaEMailClick);
    btnInviaEMail->setEnabled(false);
    const QList<QAction*> barra = barraGestione->actions();
    const qsizetype stampa = barra.indexOf(actStampa);
    // Finds the action that follows actStampa, to insert before it: with actStampa at index 2 of
    // 5, that is index 3. When actStampa is last or absent the result is null, and Qt then appends
    // the new actions at the end.
    QAction* dopo = stampa >= 0 && stampa + 1 < barra.size() ? barra.at(stampa + 1) : nullptr;
    barraGestione->insertActions(dopo, {actStampaFax, btnInviaEMail});
    // enabledChanged reports only later changes, so the current state has to be copied once by
    // hand.
    actStampaFax->setEnabled(actStampa->isEnabled());
    connect(actStampa, &QAction::enabledChanged, actStampaFax, &QAction::setEnabled);
}

// The draft mark follows the lines to confirm; false when the user stops.
bool TFormOrdiniFornitoreContoLavoro::chiediStampaBozza() {
    // Recomputed on every call, so a mark left by an earlier print can't carry over. With no lines
    // to confirm, the question is skipped.
    StampaBozza = HaRigheDaConfermare();
    return !StampaBozza ||
           Dlg::MessaggioDlg(ofs::DomandaRigheNonConfermate, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
}

void TFormOrdiniFornitoreContoLavoro::stampaOrdine(bool copertinaFax) {
    if (dati_.testata.isEmpty()) return;
    const ofs::DatiStampaOrdine s = ofs::datiStampaOrdine(ConnessionePrincipale(), dati_.testata, dati_.righe);
    // Kept before the report is shown, so RigheStampate answers with these lines on both paths
    // below.
    righeStampate_ = s.righe;
    KvaReport report;
    ofs::alimentaReportOrdine(report, s, dati_.testata);
    ofs::impostaInizioDocumentoOrdine(report, copertinaFax, StampaBozza, false);
    // With Shift held, the filled report goes to StampaReport and the method ends here, without
    // the layout loading, the naming and the preview that follow.
    if (TFormKanvatra::ShiftPremuto()) {
        StampaReport(&report, ofs::ReportOrdine, copertinaFax, false);
        return;
    }
    KvaDBUtils::CaricaReport(report, ofs::ReportOrdine + ".fr3");
    // An order with id 152 gives ORD_FOR_152; a print with the fax cover is not given this name.
    if (!copertinaFax) report.ImpostaNome("ORD_FOR_" + Campo(dati_.id()).asString());
    TFormAnteprimaReport::Mostra(report, this);
}

bool TFormOrdiniFornitoreContoLavoro::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    if (!chiediStampaBozza()) return false;
    // The header is read again so that the print shows what the database holds now; the lines stay
    // those in memory. The field links are then pointed at the header again, because its contents
    // have been replaced.
    dati_.testata = ofs::leggiTestata(ConnessionePrincipale(), dati_.id());
    legami_->impostaRowSet(&dati_.testata);
    stampaOrdine(false);
    return true;
}

void TFormOrdiniFornitoreContoLavoro::actStampaFaxExecute() {
    if (!chiediStampaBozza()) return;
    stampaOrdine(true);
}

void TFormOrdiniFornitoreContoLavoro::btnInviaEMailClick() {
    if (dati_.testata.isEmpty() || !chiediStampaBozza()) return;
    Connection& db = ConnessionePrincipale();
    const ofs::EmailOrdine e = ofs::emailOrdineTestoFisso(db, dati_.testata);
    const QString pdf = QDir(KvaUtilsFiles::GetTempDirectory()).filePath(e.allegato);
    const ofs::DatiStampaOrdine s = ofs::datiStampaOrdine(db, dati_.testata, dati_.righe);
    righeStampate_ = s.righe;
    KvaReport report;
    ofs::alimentaReportOrdine(report, s, dati_.testata);
    ofs::impostaInizioDocumentoOrdine(report, false, StampaBozza, false);
    KvaDBUtils::CaricaReport(report, ofs::ReportOrdine + ".fr3");
    // The PDF has to be written before the sending, which receives only its path. An exception up
    // to this point is not caught here and leaves the method.
    report.EsportaPdf(pdf);
    // A failed sending is only recorded in the catch blocks, and the message appears after them.
    // EKvaError is caught first so that its own messaggio() is used rather than what().
    std::optional<QString> errore;
    try {
        invioDocumenti::invia(e.a, e.da, e.oggetto, e.corpo, pdf, QString());
    } catch (const EKvaError& x) {
        errore = x.messaggio();
    } catch (const std::exception& x) {
        errore = QString::fromLocal8Bit(x.what());
    }
    if (errore) Dlg::MessaggioDlg(invioDocumenti::ErroreInvio + *errore, Dlg::TipoErrore, Dlg::Ok);
}
