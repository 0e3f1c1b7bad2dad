/*
 * Asks how a report should be edited: directly, or after copying it to the customised reports.
 * Scegli is the way in: it builds the dialog, has Prepara fill it for one structure, then takes
 * either a scripted answer or the user's click. Both edit buttons accept the dialog, so the caller
 * gets the same EsitoEdita for each, and any copy has been requested by then.
 */
#include "core/forms/TFormScegliMetodoEditReport.h"
#include "core/Dialoghi.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/report/StampaReport.h"
#include "shared_units/TReportStructure.h"
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace sceltaMetodoReport {

// Gives the edit flag first, then the copy flag. A report that is not standard can be edited but
// not copied. A standard one can always be copied, and edited in place only by a user in the list;
// the match is exact, so "Admin" does not match "admin".
Pulsanti PulsantiVisibili(int tipo, const QString& utente, const QStringList& utentiDiSistema) {
    if (tipo != TReportStructure::TipoStandard) return {true, false};
    return {utentiDiSistema.contains(utente, Qt::CaseSensitive), true};
}

QString TestoInfo(const TReportStructure& struttura) {
    // The empty string in the third place makes a blank line between the type description and the
    // origin.
    return QStringList{struttura.NomeReport, struttura.DescrizioneTipo(), QString(), struttura.Origine}.join('\n');
}

}  // namespace sceltaMetodoReport

TFormScegliMetodoEditReport::TFormScegliMetodoEditReport(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormScegliMetodoEditReport"));
    setWindowTitle(QStringLiteral("Scegli metodo edit Report"));
    setModal(true);

    memoInfoReport = new QPlainTextEdit(this);
    memoInfoReport->setObjectName(QStringLiteral("MemoInfoReport"));
    memoInfoReport->setReadOnly(true);
    btnEditReport = new QPushButton(QStringLiteral("Edita Report"), this);
    btnEditReport->setObjectName(QStringLiteral("btnEditReport"));
    btnCopiaEEditaReport = new QPushButton(QStringLiteral("Copia su Personalizzati ed Edita Report"), this);
    btnCopiaEEditaReport->setObjectName(QStringLiteral("btnCopiaEEditaReport"));
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnCancel"));

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnEditReport);
    pulsanti->addWidget(btnCopiaEEditaReport);
    pulsanti->addStretch();
    pulsanti->addWidget(btnAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memoInfoReport);
    layout->addLayout(pulsanti);

    connect(btnEditReport, &QPushButton::clicked, this, &TFormScegliMetodoEditReport::btnEditReportClick);
    connect(btnCopiaEEditaReport, &QPushButton::clicked, this,
            &TFormScegliMetodoEditReport::btnCopiaEEditaReportClick);
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFormScegliMetodoEditReport::ShiftPremuto() { return TFormKanvatra::ShiftPremuto(); }

// Keeps a pointer to `struttura` for the copy button, so the structure must outlive the dialog; in
// Scegli it belongs to the caller and does.
void TFormScegliMetodoEditReport::Prepara(TReportStructure& struttura) {
    struttura_ = &struttura;
    memoInfoReport->setPlainText(sceltaMetodoReport::TestoInfo(struttura));
    // The memo's text is centred line by line.
    QTextCursor cursore(memoInfoReport->document());
    // Alignment belongs to each text block, so the whole document is selected, and only after
    // setPlainText has created the blocks.
    cursore.select(QTextCursor::Document);
    QTextBlockFormat centrato;
    centrato.setAlignment(Qt::AlignHCenter);
    cursore.mergeBlockFormat(centrato);

    // Without the main module the user name is empty, which takes the same path through the list
    // check as any other name.
    const QString utente = MDPrincipale ? MDPrincipale->UtenteConnesso : QString();
    const auto visibili =
        sceltaMetodoReport::PulsantiVisibili(struttura.Tipo, utente, ModuloPrincipale::UtentiDiSistema);
    btnEditReport->setVisible(visibili.edita);
    btnCopiaEEditaReport->setVisible(visibili.copia);
}

void TFormScegliMetodoEditReport::btnEditReportClick() { accept(); }

void TFormScegliMetodoEditReport::btnCopiaEEditaReportClick() {
    // The type is checked again here, so a click on any other kind of report accepts without
    // copying.
    if (struttura_ && struttura_->Tipo == TReportStructure::TipoStandard) struttura_->CopiaSuPersonalizzati();
    accept();
}

int TFormScegliMetodoEditReport::Scegli(TReportStructure& struttura, QWidget* owner) {
    TFormScegliMetodoEditReport dialogo(owner);
    dialogo.Prepara(struttura);

    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("scegli_metodo_report");
    richiesta.titolo = dialogo.windowTitle();
    richiesta.testo = dialogo.memoInfoReport->toPlainText();
    // isHidden reports what Prepara set explicitly. isVisible would be false for both buttons
    // here, because the dialog itself has not been shown yet.
    richiesta.valori = {{QStringLiteral("edita"), !dialogo.btnEditReport->isHidden()},
                        {QStringLiteral("copia"), !dialogo.btnCopiaEEditaReport->isHidden()},
                        {QStringLiteral("memo"), richiesta.testo}};
    // An answer replaces exec, so no window opens. click() runs the button's slot before
    // returning, which sets the result read below. An unknown word or a hidden button presses
    // nothing, the result stays at its initial rejected value and the caller gets EsitoAnnulla.
    if (const auto risposta = risposte().rispondi(richiesta, QVariant())) {
        // A scripted answer presses a button, and only a button that is shown.
        const QString scelta = risposta->toString();
        if (scelta == QLatin1String("edita") && !dialogo.btnEditReport->isHidden())
            dialogo.btnEditReport->click();
        else if (scelta == QLatin1String("copia") && !dialogo.btnCopiaEEditaReport->isHidden())
            dialogo.btnCopiaEEditaReport->click();
        return dialogo.result() == QDialog::Accepted ? EsitoEdita : EsitoAnnulla;
    }
    return dialogo.exec() == QDialog::Accepted ? EsitoEdita : EsitoAnnulla;
}

// Uses nothing of the dialog's state: it forwards the request with AvvisoStampante as the fixed
// choice for direct-print errors.
void TFormScegliMetodoEditReport::StampaReport(KvaReport& report, const QString& NomeReport, bool MostraPagina2,
                                               bool StampaDiretta) {
    stampaReport::StampaOProgetta(report, NomeReport, MostraPagina2, StampaDiretta,
                                  stampaReport::ErroreStampaDiretta::AvvisoStampante, nullptr);
}
