// Print, e-mail and electronic document of TFormNoteAccredito: "&Stampa"
// (the report "note_di_credito"), "Invia x e-mail" and "Crea Documento
// Elettronico". Each works on the note as stored.
#include "core/TMDPrincipale.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "db/Errors.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/FatturaElettronica.h"
#include "core/InvioDocumenti.h"
#include "invoicing/note/TFormNoteAccredito.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QDir>

namespace na = noteAccredito;

namespace {

// The name without extension is what StampaOProgetta receives, while inviaEmail adds ".fr3" to
// load the template itself.
const QString NomeReportNota = QStringLiteral("note_di_credito");

// The bank variables of the template, "vs" for the customer's bank, "ns" for the own company's.
void variabiliBanca(KvaReport& report, const RowSet& banca, const QString& di) {
    // Each pair is the first part of the variable's name and the column it is read from. The
    // variable is composed with di in the middle, so "nome" with "vs" gives nome_vs_banca.
    const std::pair<const char*, const char*> campi[] = {
        {"nome", "nome_banca"}, {"abi", "abi"},         {"cab", "cab"},
        {"paese", "paese"},     {"cin", "cin"},         {"check_digit", "check_digit"},
        {"conto_corrente", "conto_corrente"}};
    // Without a bank the variables are still set, to empty texts: report_ is kept between prints
    // and would otherwise still hold the values of an earlier one.
    for (const auto& [variabile, colonna] : campi)
        report.ImpostaVariabile(QStringLiteral("%1_%2_banca").arg(QLatin1String(variabile), di),
                                banca.isEmpty() ? QString() : banca.at(0, colonna).asString());
}

}  // namespace

// Gate for print, e-mail and electronic document: the header must exist, the note must not be new,
// and both its id and its number must be assigned.
bool TFormNoteAccredito::notaSalvata() const {
    return !testata_.isEmpty() && !nuovaNota_ && IdNota() > 0 && !NumeroNota().isNull();
}

// Datasets and variables of the report for the stored note.
void TFormNoteAccredito::preparaStampa() {
    // Expects notaSalvata to have been checked, as it reads row 0 of the header. The report
    // receives addresses of members, so the row sets must stay alive and unchanged until the
    // output is finished.
    const int id = IdNota();
    const QString cliente = testata_.at(0, "codice_soggetto").asString();
    stampaRighe_ = na::RigheSalvate(db_, id);
    stampaIva_ = na::GruppiIva(db_, id);
    stampaCliente_ = fatture::LeggiClienteFattura(db_, cliente);
    stampaBanche_ = na::BancheCliente(db_, cliente);
    report_.ImpostaDataset("frxDBDatasetNotaAccreditoAddebito", &testata_);
    // Two sets of lines are offered to the template: those held by the form here and those read
    // back from the database in the next dataset.
    report_.ImpostaDataset("frxDBDatasetResi", &righe_);
    report_.ImpostaDataset("frxDBDatasetNotaRighe", &stampaRighe_);
    report_.ImpostaDataset("frxDBDatasetFatture", &righeFattura_);
    report_.ImpostaDataset("frxDBDatasetCliente", &stampaCliente_);
    report_.ImpostaDataset("frxDBDatasetBancaCliente", &stampaBanche_);
    report_.ImpostaDataset("frxDBDatasetIva", &stampaIva_);
    // Without the main data module the company and logo datasets are left out, and further down
    // the company's bank is looked up with an empty code.
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    const bool credito = TipoNota() == na::Tipo::Credito;
    report_.ImpostaVariabile("totale_imponibile", QVariant::fromValue(na::TotaleImponibile(righe_)));
    report_.ImpostaVariabile("totale_iva", QVariant::fromValue(na::TotaleIva(righe_, clienteEsente_)));
    report_.ImpostaVariabile("tipo_nota", credito ? QStringLiteral("Credito") : QStringLiteral("Debito"));
    report_.ImpostaVariabile("numero_nota", NumeroNota());
    variabiliBanca(report_, na::PrimaBanca(db_, cliente), QStringLiteral("vs"));
    variabiliBanca(report_, na::PrimaBanca(db_, MDPrincipale ? MDPrincipale->CodiceAzienda : QString()),
                   QStringLiteral("ns"));
    logoReport::ImpostaLoghiDocumento(report_);
}

// The datasets are bound before the report is started, because the template draws its data from
// them.
void TFormNoteAccredito::stampaNota() {
    if (!notaSalvata()) return;
    preparaStampa();
    stampaReport::StampaOProgetta(report_, NomeReportNota, false, true, stampaReport::ErroreStampaDiretta::AlChiamante,
                                  this);
}

// Text and addresses are read first, then the report is prepared, exported to a temporary PDF and
// sent, so the attachment exists before the message goes out.
void TFormNoteAccredito::inviaEmail() {
    if (!notaSalvata()) return;
    const QString corpo = invioDocumenti::testo(db_, QStringLiteral("NOTE CREDITO"));
    const invioDocumenti::Indirizzo a = invioDocumenti::destinatario(
        db_, testata_.at(0, "codice_soggetto").asString(), testata_.at(0, "contatto").asString());
    const invioDocumenti::Indirizzo da = invioDocumenti::mittente(db_);
    const QString titolo = TipoNota() == na::Tipo::Credito ? QStringLiteral("Nota di Credito n")
                                                           : QStringLiteral("Nota di Debito n");
    const QString numero = Campo(NumeroNota()).asString();
    // For credit note 12 the file is "Nota di Credito n12.pdf" and the subject "Nota di Credito n:
    // 12". Sending the same note again uses the same path.
    const QString allegato = QDir(KvaUtilsFiles::GetTempDirectory()).filePath(titolo + numero + ".pdf");
    preparaStampa();
    KvaDBUtils::CaricaReport(report_, NomeReportNota + ".fr3");
    report_.EsportaPdf(allegato);
    invioDocumenti::invia(a, da, titolo + ": " + numero, corpo, allegato);
}

// The form's display of the latest creation is refreshed only after the document has been created.
void TFormNoteAccredito::creaDocumentoElettronico() {
    if (!notaSalvata()) return;
    fatturaElettronica::CreaDocumentoElettronicoNota(db_, IdNota());
    mostraUltimaCreazioneFE();
}
