// The prints of TFormOrdiniCliente in the toolbar's "Conferma" menu: the
// confirmation ("&Stampa"), its fax copy, the production list of the lines
// still to fulfil, and the confirmation sent by e-mail as a PDF.
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "db/Errors.h"
#include "sales/ordini/StampaOrdini.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "shared_units/KvaUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <optional>

namespace Dlg = KvaMessageDialog;
namespace so = stampaOrdini;

namespace {

// The datasets and variables of the order's templates, by the names they use.
void alimenta(KvaReport& report, const so::DatiStampa& s, const DatiOrdine& d) {
    // The report gets addresses, not copies, so `s` and `d` must live until it has been printed or
    // exported. The callers declare the DatiStampa before the KvaReport, so the report is
    // destroyed first.
    report.ImpostaDataset("frxQueryOrdineCliente", &d.testata);
    report.ImpostaDataset("frxmdRigheStampa", &s.righe);
    report.ImpostaDataset("frxClienti", &s.clienti);
    report.ImpostaDataset("frxCorrieri", &s.corrieri);
    report.ImpostaDataset("frxAttributiValori", &d.attributi);
    report.ImpostaDataset("frxDatiDestianzione", &s.destinazione);
    // Without the main data module the company dataset is simply not supplied.
    if (MDPrincipale) report.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
    for (auto v = s.variabili.cbegin(); v != s.variabili.cend(); ++v) report.ImpostaVariabile(v.key(), v.value());
    logoReport::ImpostaLoghiDocumento(report);
}

}  // namespace

void TFormOrdiniCliente::creaStampe() {
    // Each entry is an action bound to a member function, passed as a pointer and run through
    // eseguiProtetto.
    auto azione = [this](const char* nome, const QString& testo, void (TFormOrdiniCliente::*gestore)()) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this,
                [this, gestore] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        return a;
    };
    menuConferma = new QMenu("Conferma", this);
    menuConferma->setObjectName("menuConferma");
    menuConferma->setToolTip("Stampa o Invia Conferma Ordine");
    auto* stampa = new QAction("&Stampa", this);
    stampa->setObjectName("btnStampaConferma");
    // Passes the click on to the form's own print action, so menu and toolbar share one print
    // path.
    connect(stampa, &QAction::triggered, actStampa, &QAction::trigger);
    actStampaFax = azione("actStampaFax", "Stampa per Invio Fax", &TFormOrdiniCliente::StampaFax);
    btnInviaEMail = azione("btnInviaEMail", "Conferma x e-mail", &TFormOrdiniCliente::InviaEMail);
    btnStampaProduzioneNonEvasi = azione("btnStampaProduzioneNonEvasi", "Stampa Produzione non Evasi",
                                         &TFormOrdiniCliente::StampaProduzioneNonEvasi);
    menuConferma->addActions({stampa, actStampaFax, btnInviaEMail, btnStampaProduzioneNonEvasi});
    // The purchase planning of the order's links sits in this menu, before the production list.
    if (btnStampaPianificazioneOrdini) {
        // The action is moved, not copied: it leaves the toolbar before it enters the menu. It is
        // null unless created earlier, so creaStampe has to run after that.
        barraGestione->removeAction(btnStampaPianificazioneOrdini);
        menuConferma->insertAction(btnStampaProduzioneNonEvasi, btnStampaPianificazioneOrdini);
    }
    btnStampa->setText("Conferma");
    btnStampa->setToolTip("Stampa o Invia Conferma Ordine");
    btnStampa->setMenu(menuConferma);
    // A click opens the menu at once instead of printing.
    btnStampa->setPopupMode(QToolButton::InstantPopup);
}

void TFormOrdiniCliente::PreparaRigheStampa(bool SoloDaEvadere) {
    righeStampa_ = so::righeDaStampare(ConnessionePrincipale(), dati_, SoloDaEvadere);
}

void TFormOrdiniCliente::stampaOrdine(const QString& nomeReport, bool soloDaEvadere, bool mostraPagina2) {
    if (dati_.testata.isEmpty()) return;
    // Declared before the report, which points into it. The lines are also copied to righeStampa_,
    // as PreparaRigheStampa does.
    const so::DatiStampa s = so::datiStampa(ConnessionePrincipale(), dati_, soloDaEvadere);
    righeStampa_ = s.righe;
    KvaReport report;
    alimenta(report, s, dati_);
    stampaReport::StampaOProgetta(report, nomeReport, mostraPagina2, false,
                                  stampaReport::ErroreStampaDiretta::AlChiamante, this);
}

bool TFormOrdiniCliente::actStampaExecute() {
    // The base class goes first and can refuse; then nothing is printed and false is passed on.
    if (!TFormGestione::actStampaExecute()) return false;
    stampaOrdine(so::ReportOrdine, false, false);
    return true;
}

// Same template and lines as the normal confirmation; the difference is the last argument, which
// asks for the second page.
void TFormOrdiniCliente::StampaFax() { stampaOrdine(so::ReportOrdine, false, true); }

void TFormOrdiniCliente::StampaProduzioneNonEvasi() { stampaOrdine(so::ReportProduzione, true, true); }

void TFormOrdiniCliente::InviaEMail() {
    if (dati_.testata.isEmpty()) return;
    Connection& db = ConnessionePrincipale();
    const so::Email e = so::emailConferma(db, dati_.testata);
    const QString allegato = QDir(KvaUtilsFiles::GetTempDirectory()).filePath(e.allegato);
    // `true` limits the lines to those still to fulfil, where the printed confirmation passes
    // false.
    const so::DatiStampa s = so::datiStampa(db, dati_, true);
    righeStampa_ = s.righe;
    KvaReport report;
    alimenta(report, s, dati_);
    KvaDBUtils::CaricaReport(report, so::ReportOrdine + ".fr3");
    // Pages count from 0, so 1 is the second page. It is hidden only when the template has one.
    if (report.NumeroPagine() > 1) report.ImpostaPaginaVisibile(1, false);
    report.EsportaPdf(allegato);
    // Holds the message until the catch blocks are left, so the dialog does not open inside a
    // handler. Only sending is covered by the try: a failure in loading the template or writing
    // the PDF goes up to eseguiProtetto in the menu action.
    std::optional<QString> errore;
    try {
        // Without the main data module the send method is -1.
        KvaUtils::SendMail(e.a.nome, e.a.email, e.da.nome, e.da.email, e.oggetto, e.corpo, allegato, true,
                           MDPrincipale ? MDPrincipale->EmailMethod : -1, e.copia);
    } catch (const EKvaError& x) {
        errore = x.messaggio();
    } catch (const std::exception& x) {
        errore = QString::fromLocal8Bit(x.what());
    }
    if (errore) Dlg::MessaggioDlg(so::ErroreInvio + *errore, Dlg::TipoErrore, Dlg::Ok);
}
