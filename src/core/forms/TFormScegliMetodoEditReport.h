#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class KvaReport;
class QPlainTextEdit;
class QPushButton;
class TReportStructure;

// Rules of the edit-method choice that need no widget.
namespace sceltaMetodoReport {

struct Pulsanti {
    bool edita = false;   // "Edita Report"
    bool copia = false;   // "Copia su Personalizzati ed Edita Report"
};

// A customised or local report is edited in place; a standard one is copied
// to the customised kind first, and only the system accounts (exact name)
// may also edit it in place.
Pulsanti PulsantiVisibili(int tipo, const QString& utente, const QStringList& utentiDiSistema);

// The four lines of the info memo: name, kind, an empty line, source.
QString TestoInfo(const TReportStructure& struttura);

}  // namespace sceltaMetodoReport

// "Scegli metodo edit Report": asked when a user holds Shift while printing a
// stored report (and by the report manager), it decides whether the report
// is edited where it is or first copied to the customised reports.
class TFormScegliMetodoEditReport : public QDialog {
    Q_OBJECT
public:
    enum Esito { EsitoAnnulla = QDialog::Rejected, EsitoEdita = QDialog::Accepted };

    explicit TFormScegliMetodoEditReport(QWidget* owner = nullptr);

    static bool ShiftPremuto();

    // Asks the dialog seam first (request "scegli_metodo_report", valori
    // "edita" and "copia": the buttons shown, "memo": the info text; answer
    // "edita", "copia" or an empty QVariant for Annulla), otherwise shows the
    // dialog modally. The copy switches `struttura` to the customised kind.
    // EsitoEdita means: open the designer.
    static int Scegli(TReportStructure& struttura, QWidget* owner = nullptr);

    // Print, preview or, with Shift held, design the stored report by name;
    // a failed direct print is shown as the printer message.
    static void StampaReport(KvaReport& report, const QString& NomeReport, bool MostraPagina2, bool StampaDiretta);

    // Fills the memo and the buttons for `struttura` (kept until the dialog
    // closes); Scegli does it before showing.
    void Prepara(TReportStructure& struttura);

private:
    void btnEditReportClick();
    void btnCopiaEEditaReportClick();

    TReportStructure* struttura_ = nullptr;
    QPlainTextEdit* memoInfoReport;
    QPushButton* btnEditReport;
    QPushButton* btnCopiaEEditaReport;
    QPushButton* btnAnnulla;
};
