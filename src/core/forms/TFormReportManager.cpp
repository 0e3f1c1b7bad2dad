/*
 * Shows three lists of reports on tabs and runs the edit, import and export actions on them. Each
 * grid works on its own RowSet member, and AggiornaListe refills all three when the window is
 * shown and after an edit or import. The tab index also serves as the report kind handed to
 * TReportStructure, so tab order, the Pagina values and those kinds must stay aligned. The exports
 * only write script files, so they do not reload the lists.
 */
#include "core/forms/TFormReportManager.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/forms/ReportManager.h"
#include "core/forms/TFormScegliMetodoEditReport.h"
#include "core/grid/KvaGriglia.h"
#include "core/report/StampaReport.h"
#include "shared_units/TReportStructure.h"
#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString FiltroReport = QStringLiteral("Kanvatra Report (*.fr3)");
const QString FiltroScript = QStringLiteral("SQL Script (*.SQL)");

// Any result other than Yes counts as a refusal.
bool confermaManager(const QString& domanda) {
    return KvaMessageDialog::MessaggioDlg(domanda, KvaMessageDialog::TipoConferma,
                                          KvaMessageDialog::Si | KvaMessageDialog::No) == KvaMessageDialog::EsitoSi;
}

// The save dialog's default extension.
QString conEstensioneSql(const QString& file) {
    // An empty name passes through unchanged, so callers can still recognise that no file was
    // chosen. "dati" becomes "dati.sql", while "dati.txt" and "dati.v2" stay as they are, because
    // whatever follows the last dot counts as a suffix.
    return file.isEmpty() || !QFileInfo(file).suffix().isEmpty() ? file : file + ".sql";
}

}  // namespace

TFormReportManager::TFormReportManager(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName(QStringLiteral("FormReportManager"));
    setWindowTitle(QStringLiteral("Report Manager"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);

    auto* barra = addToolBar(QStringLiteral("Report"));
    barra->setObjectName(QStringLiteral("dxBarManager1"));
    actEditReport = barra->addAction(QStringLiteral("Edit Report"));
    actEditReport->setObjectName(QStringLiteral("btnEditReport"));
    connect(actEditReport, &QAction::triggered, this, &TFormReportManager::btnEditReportClick);

    // The grids must exist before the tabs are built, since creaPagina puts a finished grid into
    // its page's layout.
    grigliaStandard = creaGriglia(QStringLiteral("gridReportStandard"), &queryReportStandard, true);
    grigliaPersonalizzati = creaGriglia(QStringLiteral("gridReportPersonalizzati"), &queryReportPersonalizzati, false);
    grigliaLocali = creaGriglia(QStringLiteral("gridReportLocali"), &memReportLocali, false);

    // The buttons start without a parent; the layout in creaPagina gives them to their page, which
    // then owns them.
    btnExportFileAsScript = new QPushButton(QStringLiteral("Open File and Export File as Script..."));
    btnExportFileAsScript->setObjectName(QStringLiteral("cxButton1"));
    btnExportAsScript = new QPushButton(QStringLiteral("Export as Script..."));
    btnExportAsScript->setObjectName(QStringLiteral("brnExportAsScript"));
    btnImportReport = new QPushButton(QStringLiteral("Import..."));
    btnImportReport->setObjectName(QStringLiteral("btnImportReport"));
    connect(btnExportFileAsScript, &QPushButton::clicked, this, &TFormReportManager::cxButton1Click);
    connect(btnExportAsScript, &QPushButton::clicked, this, &TFormReportManager::brnExportAsScriptClick);
    connect(btnImportReport, &QPushButton::clicked, this, &TFormReportManager::btnImportReportClick);

    pcReports = new QTabWidget(this);
    pcReports->setObjectName(QStringLiteral("pcReports"));
    // The tabs are added in the order of the Pagina values 0, 1 and 2; showEvent, grigliaPagina
    // and btnEditReportClick all rely on that position.
    pcReports->addTab(creaPagina(QStringLiteral("tsReportStandard"), grigliaStandard,
                                 {btnExportFileAsScript, btnExportAsScript}),
                      QStringLiteral("Report Standard"));
    pcReports->addTab(creaPagina(QStringLiteral("tsReportPersonalizzati"), grigliaPersonalizzati, {btnImportReport}),
                      QStringLiteral("Report Personalizzati (Database)"));
    pcReports->addTab(creaPagina(QStringLiteral("tsReportLocali"), grigliaLocali, {}),
                      QStringLiteral("Report Locali (Questa Macchina)"));
    setCentralWidget(pcReports);
}

// Builds a read-only grid bound to `righe`, which must be one of the window's own row sets. The
// report name is its fixed first column, and nomeFocalizzato later reads that same field; the flag
// column is added just for the standard list.
KvaGriglia* TFormReportManager::creaGriglia(const QString& nome, RowSet* righe, bool conPersonalizzato) {
    auto* griglia = new KvaGriglia(nullptr, nome);
    griglia->impostaRowSet(righe);
    std::vector<ColonnaGriglia> colonne{{.campo = "report_name", .didascalia = "Report Name", .modificabile = false}};
    if (conPersonalizzato)
        colonne.push_back({.campo = "personalizzato", .didascalia = "Personalizzato", .modificabile = false,
                           .tipo = TipoDato::Booleano});
    griglia->modello()->impostaColonne(std::move(colonne));
    griglia->modello()->impostaSolaLettura(true);
    return griglia;
}

// The grid fills the page, and the stretch pushes the buttons to the right of the row below it. An
// empty button list, as on the local page, leaves that row out altogether.
QWidget* TFormReportManager::creaPagina(const QString& nome, KvaGriglia* griglia, const QList<QPushButton*>& pulsanti) {
    auto* pagina = new QWidget;
    pagina->setObjectName(nome);
    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(griglia);
    if (!pulsanti.isEmpty()) {
        auto* riga = new QHBoxLayout;
        riga->addStretch();
        for (QPushButton* p : pulsanti) riga->addWidget(p);
        layout->addLayout(riga);
    }
    return pagina;
}

void TFormReportManager::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    if (evento->spontaneous()) return;   // the window coming back from the task bar
    // Done for a showing requested by the program; doing it on a restore as well would throw away
    // the user's tab and reload the lists.
    pcReports->setCurrentIndex(PaginaStandard);
    AggiornaListe();
}

// Two lists come from the database and the third from this machine's local report folder, so both
// the main connection and MDPrincipale must be ready before the window is shown.
void TFormReportManager::AggiornaListe() {
    Connection& db = ConnessionePrincipale();
    grigliaStandard->modello()->sostituisci(reportManager::ListaStandard(db));
    grigliaPersonalizzati->modello()->sostituisci(reportManager::ListaPersonalizzati(db));
    grigliaLocali->modello()->sostituisci(reportManager::ListaLocali(MDPrincipale->GetCartellaReportLocali()));
}

KvaGriglia* TFormReportManager::grigliaPagina(int pagina) const {
    switch (pagina) {
    case PaginaStandard: return grigliaStandard;
    case PaginaPersonalizzati: return grigliaPersonalizzati;
    case PaginaLocali: return grigliaLocali;
    }
    // Reached for an index outside the three pages, such as the -1 a QTabWidget gives when it has
    // no current tab.
    return nullptr;
}

// Returns the report name on the grid's current row, or an empty string when the page is unknown
// or no row is current. Callers take the empty string as nothing to do.
QString TFormReportManager::nomeFocalizzato(int pagina) const {
    const KvaGriglia* griglia = grigliaPagina(pagina);
    const int riga = griglia ? griglia->rigaCorrente() : -1;
    return riga < 0 ? QString() : griglia->rowSet()->at(riga, "report_name").asString();
}

void TFormReportManager::btnEditReportClick() {
    // The kind is the page's: a local entry is read from report_locali by its file's name.
    const int tipo = pcReports->currentIndex();
    const QString nome = nomeFocalizzato(tipo);
    if (nome.isEmpty()) return;
    TReportStructure struttura(ConnessionePrincipale(), nome, tipo);
    // The choice comes before the body is read, because the dialog's copy button calls
    // CopiaSuPersonalizzati on this same `struttura`. Cancelling leaves report_ and the lists
    // untouched.
    if (TFormScegliMetodoEditReport::Scegli(struttura, this) != TFormScegliMetodoEditReport::EsitoEdita) return;
    // report_ is a member reused for every edit, so its content and its name are both replaced
    // before the designer opens.
    report_.CaricaDaTesto(struttura.TestoCorpo());
    report_.ImpostaNome(nome);
    stampaReport::ProgettaESalva(report_, struttura, QStringLiteral("Salvare?"), this);
    // Reloaded whatever the designer's outcome, since the copy may already have been made even if
    // the user saves nothing.
    AggiornaListe();
}

void TFormReportManager::btnImportReportClick() {
    const QStringList file = ChiediFileApri(QStringLiteral("Import..."), FiltroReport);
    if (file.isEmpty()) return;
    if (!confermaManager(QStringLiteral("Import %1 Reports?").arg(file.size()))) return;
    // The callback lets the import ask about overwriting one report by name, apart from the single
    // question above that covers the whole batch.
    reportManager::Importa(ConnessionePrincipale(), file,
                           [](const QString& nome) { return confermaManager("Overwrite " + nome + "?"); });
    AggiornaListe();
}

// Reads the standard page's grid whatever tab is current, so a direct call works from any page.
// For a report called "Fattura" the save dialog proposes "Fattura.sql".
void TFormReportManager::brnExportAsScriptClick() {
    const QString nome = nomeFocalizzato(PaginaStandard);
    if (nome.isEmpty()) return;
    const QString destinazione =
        conEstensioneSql(ChiediFileSalva(QStringLiteral("Export as Script..."), FiltroScript, nome + ".sql"));
    if (destinazione.isEmpty()) return;
    reportManager::ScriviScript(destinazione, reportManager::ScriptDaDatabase(ConnessionePrincipale(), nome));
}

// Turns the chosen template files into one script, without using the grids' selection. Leaving
// either dialog without a file ends the action before anything is written.
void TFormReportManager::cxButton1Click() {
    const QStringList file = ChiediFileApri(QStringLiteral("Open File..."), FiltroReport);
    if (file.isEmpty()) return;
    const QString destinazione =
        conEstensioneSql(ChiediFileSalva(QStringLiteral("Export File as Script..."), FiltroScript));
    if (destinazione.isEmpty()) return;
    reportManager::ScriviScript(destinazione, reportManager::ScriptDaFile(file));
}
