#pragma once
#include "core/TFormKanvatra.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"

class KvaGriglia;
class QAction;
class QPushButton;
class QTabWidget;

// "Report Manager": the standard, customised and local report definitions;
// edits any of them through the edit-method dialog and the designer, imports
// template files into the customised reports, and writes standard templates
// (from the database or from files) as SQL scripts for another database.
// A new window is opened each time; it frees itself when closed.
class TFormReportManager : public TFormKanvatra {
    Q_OBJECT
public:
    enum Pagina { PaginaStandard = 0, PaginaPersonalizzati = 1, PaginaLocali = 2 };

    explicit TFormReportManager(QWidget* owner = nullptr);

    // Re-reads the three lists.
    void AggiornaListe();

    // The buttons' work, also called directly.
    void btnEditReportClick();
    void btnImportReportClick();
    void brnExportAsScriptClick();
    void cxButton1Click();   // "Open File and Export File as Script..."

protected:
    void showEvent(QShowEvent* evento) override;

private:
    KvaGriglia* creaGriglia(const QString& nome, RowSet* righe, bool conPersonalizzato);
    QWidget* creaPagina(const QString& nome, KvaGriglia* griglia, const QList<QPushButton*>& pulsanti);
    KvaGriglia* grigliaPagina(int pagina) const;
    QString nomeFocalizzato(int pagina) const;

    RowSet queryReportStandard;
    RowSet queryReportPersonalizzati;
    RowSet memReportLocali;
    KvaReport report_;

    QAction* actEditReport;
    QTabWidget* pcReports;
    KvaGriglia* grigliaStandard;
    KvaGriglia* grigliaPersonalizzati;
    KvaGriglia* grigliaLocali;
    QPushButton* btnImportReport;
    QPushButton* btnExportAsScript;
    QPushButton* btnExportFileAsScript;
};
