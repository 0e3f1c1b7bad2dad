// "&Stampa" and "Invia Email" of TFormDDTUscita: the report "ddt_uscita" on the default printer or mailed.
#include "core/InvioDocumenti.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "db/Connection.h"
#include "shipping/ddt/StampaDDT.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shared_units/KvaUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include "db/Errors.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace {

// The footer's "name - address" of a carrier, split back.
std::pair<QString, QString> vettore(const QComboBox* combo, const QLabel* etichetta) {
    // A null item data means no carrier is chosen, so both parts come back empty whatever the
    // label still shows.
    if (combo->currentData().isNull()) return {};
    const QString testo = etichetta->text();
    // Only the first " - " splits. "Alfa - Via Roma 1" has it at index 4, giving "Alfa" and, from
    // index 7, "Via Roma 1"; a later " - " stays in the address. Without a separator the whole
    // text counts as the name.
    const int separatore = testo.indexOf(" - ");
    if (separatore < 0) return {testo, QString()};
    return {testo.left(separatore), testo.mid(separatore + 3)};
}

}  // namespace

bool TFormDDTUscita::actStampaExecute() {
    // A note that still has the new-note key is refused: there must be a header row, and it must
    // be stored.
    if (testata_.isEmpty() || nuovo()) return false;
    // Read before preparaStampa, which hands testoAggiuntivo_ to the report as a variable.
    testoAggiuntivo_ = stampa_ddt::TestoAggiuntivo(db_);
    preparaStampa();
    // True is returned only if this call comes back without throwing.
    stampaReport::StampaOProgetta(report_, stampa_ddt::NomeReport, false, true,
                                  stampaReport::ErroreStampaDiretta::AlChiamante, this);
    return true;
}

// Shared by print and mail: fills report_ with datasets and variables but neither loads a layout
// nor produces output. It reads row 0 of testata_, so callers must have ruled out an empty header
// first.
void TFormDDTUscita::preparaStampa() {
    righeStampa_ = stampa_ddt::PreparaRigheStampa(db_, righe_, causale_.consegnaParteDi,
                                                  testata_.at(0, "data_bolla").asDate());
    const QString soggetto = testata_.at(0, "codice_soggetto").asString();
    // Both sides go through upper, so the code matches whatever its case.
    intestatariStampa_ = db_.query("SELECT * FROM clienti_fornitori WHERE upper(codice_soggetto) = upper(:s)",
                                   {{"s", soggetto}});
    report_.ImpostaNome(stampa_ddt::NomeReport);
    // The report receives the addresses of members, not of locals, because the caller prints or
    // exports after this method has returned.
    report_.ImpostaDataset("frxQueryDDTUscita", &testata_);
    report_.ImpostaDataset("frxmdRigheDDTStampa", &righeStampa_);
    report_.ImpostaDataset("frxqueryCausali", &causali_);
    report_.ImpostaDataset("frxQueryIntestatari", &intestatariStampa_);
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    const auto [nome1, indirizzo1] = vettore(editVettore1, labelVettore1);
    const auto [nome2, indirizzo2] = vettore(editVettore2, labelVettore2);
    report_.ImpostaVariabile("TESTO_AGGIUNTIVO", testoAggiuntivo_);
    report_.ImpostaVariabile("nomeVet1", nome1);
    report_.ImpostaVariabile("indVet1", indirizzo1);
    report_.ImpostaVariabile("nomeVet2", nome2);
    report_.ImpostaVariabile("indVet2", indirizzo2);
    report_.ImpostaVariabile("telInt", stampa_ddt::TelefonoIndirizzo(
                                           db_, soggetto, testata_.at(0, "indirizzo_intestatario").asString()));
    // An empty addressee box means the goods go to the header's own subject, whose code then looks
    // up the phone together with the destination address.
    const QString destinatario = editDestinatario->text().isEmpty() ? soggetto : editDestinatario->text();
    report_.ImpostaVariabile("telDes", stampa_ddt::TelefonoIndirizzo(
                                           db_, destinatario, testata_.at(0, "indirizzo_destinatario").asString()));
    report_.ImpostaVariabile("dataora", ckInserisciDataOra->isChecked() ? editDataOra->text() : QString());
    logoReport::ImpostaLoghiDocumento(report_);
}

void TFormDDTUscita::InviaEmail() {
    if (testata_.isEmpty() || nuovo()) return;
    testoAggiuntivo_ = stampa_ddt::TestoAggiuntivo(db_);
    preparaStampa();
    const QString corpo = invioDocumenti::testo(db_, QStringLiteral("DDT USCITA"));
    const invioDocumenti::Indirizzo a = invioDocumenti::destinatario(db_, testata_.at(0, "codice_soggetto").asString());
    const invioDocumenti::Indirizzo da = invioDocumenti::mittente(db_);
    // The conversion drops leading zeros for the subject line, "000123" becoming "123"; the
    // attachment name is built from the code as stored.
    const QString numero = QString::number(testata_.at(0, "codice_bolla").asString().trimmed().toLongLong());
    const QString allegato =
        QDir(KvaUtilsFiles::GetTempDirectory()).filePath(stampa_ddt::NomeAllegato(testata_.at(0, "codice_bolla").asString()));
    // The layout must be in report_ before the PDF is exported from it.
    KvaDBUtils::CaricaReport(report_, stampa_ddt::NomeReport + ".fr3");
    report_.EsportaPdf(allegato);
    // Only a failed send ends in the message box; errors raised while preparing or exporting leave
    // this method.
    try {
        invioDocumenti::invia(a, da, "DDT n°:" + numero, corpo, allegato);
    } catch (const EKvaError& e) {
        KvaMessageDialog::MessaggioDlg(invioDocumenti::ErroreInvio + e.messaggio(), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
    }
}
