// Print and e-mail of TFormOfferteCliente: "&Stampa" and "Stampa &Fax" (the
// report "offerta_a_cliente", the second page only for the fax) and "Invia x
// Email" (the same report as a PDF to the customer's contact person).
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "db/Errors.h"
#include "sales/offerte/TFormOfferteCliente.h"
#include "shared_units/KvaUtils.h"
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>

namespace Dlg = KvaMessageDialog;

namespace {
// The print in Stampa passes this name as it is, while InviaEmail appends ".fr3" to load the same
// template before exporting it.
const QString NomeReportOfferta = QStringLiteral("offerta_a_cliente");
}  // namespace

// Datasets and variables of the report for the revision shown, as stored.
void TFormOfferteCliente::preparaStampa() {
    // The rows and the customer are read again from the database, but the header comes from
    // dati_.testata in memory. Stampa therefore settles pending edits before calling this, so that
    // header and rows agree on paper.
    Connection& db = ConnessionePrincipale();
    righeStampa_ = offerte::leggiRighe(db, dati_.id(), dati_.revisione());
    offerte::calcolaRighe(righeStampa_);
    clienteStampa_ = offerte::clienteStampa(db, dati_.codiceSoggetto());
    // The datasets are handed over by address. They are members of the form, not locals, because
    // the callers print or export after this method has returned.
    report_.ImpostaDataset("frxqueryOffertaCliente", &dati_.testata);
    report_.ImpostaDataset("frxqueryRigheStampa", &righeStampa_);
    report_.ImpostaDataset("frxClienti", &clienteStampa_);
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    const QString relatore = dati_.testata.at(0, "relatore_offerta").asString();
    // The printed total follows the footer of the rows grid: with the footer hidden, mostra_totale
    // is false and a default Decimal goes out in place of the sum.
    const bool totale = gridRighe->piedeVisibile();
    report_.ImpostaVariabile("ruolo", offerte::ruoloRelatore(db, relatore));
    report_.ImpostaVariabile("DescModalitaPagamento", editModalitaPagamento->currentText());
    report_.ImpostaVariabile("ragSociale", dati_.testata.at(0, "nome_soggetto").asString());
    report_.ImpostaVariabile("relatore", offerte::relatore(db, relatore).nome);
    // The template shows "MemoLabelTotale" and "MemoTotale" only with mostra_totale.
    report_.ImpostaVariabile("mostra_totale", totale);
    report_.ImpostaVariabile("totale", QVariant::fromValue(totale ? offerte::totaleOfferta(righeStampa_) : Decimal()));
    report_.ImpostaVariabile("descrizione", dati_.testata.at(0, "descrizione").asString());
    report_.ImpostaVariabile("note", dati_.testata.at(0, "note").asString());
    logoReport::ImpostaLoghiDocumento(report_);
}

void TFormOfferteCliente::Stampa(bool conPagina2) {
    // Yes saves, No discards the edits and prints the stored offer, Annulla leaves before anything
    // is prepared.
    if (DatiModificati()) {
        const int r = Dlg::MessaggioDlg("Salvare i dati Modificati per \r" + windowTitle() + "?", Dlg::TipoConferma,
                                        Dlg::Si | Dlg::No | Dlg::Annulla);
        if (r == Dlg::EsitoSi) salvaDati();
        else if (r == Dlg::EsitoNo) AnnullaModifiche();
        else return;
    }
    // Tested after the question, since a new offer has a provisional key until a save succeeds and
    // so has no stored rows to print.
    if (dati_.testata.isEmpty() || gestione::eProvvisoria(dati_.id())) return;
    // The guard puts the form back to fgIniziale on normal return and also when preparing or
    // printing throws.
    const auto ripristina = qScopeGuard([this] { SetStato(fgIniziale); });
    preparaStampa();
    stampaReport::StampaOProgetta(report_, NomeReportOfferta, conPagina2, false,
                                  stampaReport::ErroreStampaDiretta::AlChiamante, this);
}

void TFormOfferteCliente::InviaEmail() {
    if (dati_.testata.isEmpty() || gestione::eProvvisoria(dati_.id())) return;
    Connection& db = ConnessionePrincipale();
    try {
        const QString corpo = offerte::testoEmail(db);
        const offerte::Indirizzo a = offerte::destinatario(db, dati_.codiceSoggetto(),
                                                           dati_.testata.at(0, "referente").asString());
        // The salesperson is stored by user name.
        const offerte::Indirizzo da = offerte::relatore(db, dati_.testata.at(0, "relatore_offerta").asString());
        // This informs and goes on: the mail is still handed over, with an empty sender address.
        if (da.email.isEmpty())
            Dlg::MessaggioDlg("Attenzione: il Relatore dell'offerta indicato non ha indirzzo Email",
                              Dlg::TipoInformazione, Dlg::Ok);
        const QString id = Campo(dati_.id()).asString();
        // Offer 123 gives offerta_n123.pdf in the temporary directory. The export must come before
        // SendMail, which receives the path and not the content.
        const QString allegato = QDir(KvaUtils::GetTempDirectory()).filePath("offerta_n" + id + ".pdf");
        preparaStampa();
        KvaDBUtils::CaricaReport(report_, NomeReportOfferta + ".fr3");
        report_.EsportaPdf(allegato);
        KvaUtils::SendMail(a.nome, a.email, da.nome, da.email, "Invio Offerta n°:" + id, corpo, allegato, true, -1,
                           QString());
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore Email non Inviata:" + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
}
