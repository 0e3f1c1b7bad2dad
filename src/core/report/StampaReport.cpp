#include "core/report/StampaReport.h"
#include "core/KvaMessageDialog.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormScegliMetodoEditReport.h"
#include "core/report/KvaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "core/report/TFormDesignerReport.h"
#include "db/Errors.h"
#include "shared_units/TReportStructure.h"
#include <QFile>

namespace {

TMDPrincipale& moduloDatiStampa() {
    if (!MDPrincipale) throw EKvaError(QStringLiteral("Modulo dati non disponibile"));
    return *MDPrincipale;
}

// The template stored in the database; a report no table holds is the one
// shipped with the program (the company's local folder first), so a new
// installation prints before anyone has stored its reports. Found nowhere:
// the empty report.
QString testoModello(const TReportStructure& struttura, const QString& nomeReport) {
    if (!struttura.Corpo.isEmpty()) return struttura.TestoCorpo();
    const TMDPrincipale& md = moduloDatiStampa();
    const QString file = KvaDBUtils::NomeReportDaFile(nomeReport) + QStringLiteral(".fr3");
    for (const QString& cartella : {md.GetCartellaReportLocali(), md.GetCartellaReport()}) {
        QFile modello(cartella + file);
        if (modello.open(QIODevice::ReadOnly)) return QString::fromUtf8(modello.readAll());
    }
    return {};
}

}  // namespace

namespace KvaDBUtils {

void CaricaReport(KvaReport& report, const QString& nomeFile) {
    const TReportStructure struttura(moduloDatiStampa().DB2, NomeReportDaFile(nomeFile));
    report.CaricaDaTesto(testoModello(struttura, nomeFile));
}

QString GetPercorsoReport(const QString& nomeFile) {
    const TMDPrincipale& md = moduloDatiStampa();
    return GetPercorsoReport(nomeFile, md.GetCartellaReportLocali(), md.GetCartellaReport());
}

}  // namespace KvaDBUtils

namespace stampaReport {

void StampaDiretta(KvaReport& report) {
    const QString pdf = report.StampaSuPredefinita();
    if (!pdf.isEmpty())
        KvaMessageDialog::MessaggioDlg(
            QStringLiteral("Nessuna stampante predefinita: il documento è stato salvato nel file\r") + pdf,
            KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
}

void StampaOProgetta(KvaReport& report, const QString& nomeReport, bool mostraPagina2, bool stampaDiretta,
                     ErroreStampaDiretta errore, QWidget* owner) {
    const QString nome = KvaDBUtils::NomeReportDaFile(nomeReport);
    TReportStructure struttura(moduloDatiStampa().DB2, nome);
    report.CaricaDaTesto(testoModello(struttura, nomeReport));
    // A template of one page has no second page to hide.
    if (!mostraPagina2 && report.NumeroPagine() > 1) report.ImpostaPaginaVisibile(1, false);
    // The designer shows the name too, so it is set for both ways.
    report.ImpostaNome(nome);

    if (TFormKanvatra::ShiftPremuto()) {
        if (TFormScegliMetodoEditReport::Scegli(struttura, owner) == TFormScegliMetodoEditReport::EsitoEdita)
            ProgettaESalva(report, struttura, DomandaSalvaNelDatabase, owner);
        return;
    }
    if (!stampaDiretta) {
        TFormAnteprimaReport::Mostra(report, owner);
        return;
    }
    if (errore == ErroreStampaDiretta::AlChiamante) {
        StampaDiretta(report);
        return;
    }
    try {
        StampaDiretta(report);
    } catch (const std::exception&) {
        // Whatever stopped the printer, the user is sent to its settings.
        KvaMessageDialog::MessaggioDlg(TestoImpossibileStampare, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
    }
}

bool ProgettaESalva(KvaReport& report, TReportStructure& struttura, const QString& domanda, QWidget* owner) {
    TFormDesignerReport::Progetta(report, owner);
    if (KvaMessageDialog::MessaggioDlg(domanda, KvaMessageDialog::TipoConferma,
                                       KvaMessageDialog::Si | KvaMessageDialog::No) != KvaMessageDialog::EsitoSi)
        return false;
    struttura.CaricaCorpo(report.SalvaInTesto());
    struttura.Salva();
    return true;
}

}  // namespace stampaReport
