#pragma once
#include "core/TFormKanvatra.h"
#include "core/querybuilder/EsecuzioneInterrogazione.h"
#include "core/querybuilder/TFormQueryDebugEdit.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class Connection;
class EditorCompletamento;
class KvaGriglia;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TExForm;

// Rules of the query builder window that need no widget.
namespace formdebug {

// A value the next run starts with, handed over by the window that opened
// the builder (a link's "componente:parametro" line).
struct ValorePreimpostato {
    QString nome;
    QString valore;
    bool solaLettura = false;
};

// The rows of the builder's list that pass the filter
// (interrogazioni::passaFiltro), in their order, with the same columns.
RowSet righeFiltrate(const RowSet& elenco, const QString& testo, const QString& form, const QString& classe);

// The names of the tables that begin with `parola` (the completion of the
// SQL editor), ordered.
QStringList tabelleCompletamento(Connection& db, const QString& parola);

// The export templates the page lists: nome_export, tipo_export.
RowSet elencoTemplate(Connection& db);

// The windows a link may name: "FormPrincipale", then every action name of
// the owner with "act" replaced by "Form", without repetitions.
QStringList formCollegabili(const QStringList& nomiAzioni);

// The names of the controls a link line may name: every named widget of the
// window, ordered, without repetitions.
QStringList elementiForm(const QWidget* finestra);

// "Form non Agganciata: Impossibile trovare <nome>\r\n" + the open windows,
// one a line.
QString messaggioFormNonAgganciata(const QString& nomeForm, const QStringList& finestreAperte);

// The file the export script is proposed as: the name + ".sql" in the last
// folder used (the name alone when none).
QString propostaEsportazione(const QString& cartellaPrecedente, const QString& nome);

// A file name given without extension takes `estensione`.
QString conEstensione(const QString& file, const QString& estensione);

}  // namespace formdebug

// The query builder ("FormDebug"): the stored queries listed on the right
// with their filters, and pages for the statement with the data of the last
// run, the XML parameter definition, the links that put a query in the
// "Interrogazioni" menus of windows, and the Excel export templates. A run
// opens a parameter window (TExForm) that belongs to this window: it is
// closed when the builder goes.
class TFormDebug : public TFormKanvatra {
    Q_OBJECT
public:
    explicit TFormDebug(QWidget* owner = nullptr);
    ~TFormDebug() override;

    // The connection, the window that opened the builder (its actions give
    // the link page's window names, its controls the link completion) and the
    // handler of the editable grid's button columns (none for the system's
    // own windows).
    void Inizializza(Connection& db, QWidget* proprietario, TFormQueryDebugEdit::GestoreAzioni gestore);
    // Loads the stored query into the editors and the report; the presets are
    // emptied.
    void ApriQuery(const QString& nome);
    // A value for the next run's parameter `nome`.
    void AggiungiParametro(const QString& nome, const QString& valore, bool solaLettura);

    // The parameter window of the statement in the SQL editor, shown without
    // blocking. Errors while building it reach the caller and show nothing.
    TExForm* EseguiInterrogazione(bool conReport);
    // Runs the statement with positional values and shows the report, with no
    // parameter window.
    void EseguiConParametri(const QStringList& valori);

    // The parameter window's buttons.
    void StampaClick(TExForm& finestra);
    void EsportaXLSClick(TExForm& finestra);
    void EditaDatiClick(TExForm& finestra);
    // The report preview of the run of `finestra` (the last run when null).
    void MostraReport(interrogazioni::EsecuzioneInterrogazione& esecuzione, QWidget* owner);

    // Tool bar.
    void sbExecuteQueryClick();
    void sbInterrogazioneNoReportClick();
    void sbDesignReportClick();
    void sbSalvaInterrogazioneClick();
    void sbEsportaInterrogazioneClick();
    void btnEliminaClick();
    // Export templates page.
    void btnAggiungiExpClick();
    void btnEliminaExpClick();
    void btnModificaExpClick();
    void btnSostituisciExpClick();

    // Re-reads the list, keeps the filters and focuses `nome` (the first row
    // when absent), loading it.
    void RiapriElenco(const QString& nome = {});
    void AggiornaFiltro();
    // The link page's proposals for the focused link; `daTastiera` is Ctrl+Space,
    // which says when the window is not open.
    QStringList CaricaElementiForm(bool daTastiera);
    // Writes the link rows edited, added or deleted.
    void ScriviCollegamenti();

    bool Modificato() const { return modificato_; }
    // "Salvare i Dati Modificati?" when modified: false on Annulla, or when Si
    // did not save.
    bool ChiediSalvataggio();

    const QString& NomeQuery() const { return nomeQuery_; }
    const QString& ClasseQuery() const { return classeQuery_; }
    KvaReport& Report() { return report_; }
    const QList<formdebug::ValorePreimpostato>& Preimpostati() const { return preimpostati_; }
    interrogazioni::EsecuzioneInterrogazione* EsecuzioneMostrata() const { return esecuzioneMostrata_; }

    QAction* sbExecuteQuery;
    QAction* sbDesignReport;
    QAction* sbSalvaInterrogazione;
    QAction* sbEsportaInterrogazione;
    QAction* sbInterrogazioneNoReport;
    QAction* btnElimina;
    KvaGriglia* gridElementi;
    QLineEdit* edFilter;
    QComboBox* cbCodiceClasseQueryBuilder;
    QPushButton* btnAzzeraFiltri;
    QComboBox* cbLinkFormFilter;
    QTabWidget* PageControlQuery;
    EditorCompletamento* MemoSQL;
    QTabWidget* PageControlData;
    KvaGriglia* grigliaMain;
    QPlainTextEdit* memoParameters;
    KvaGriglia* grigliaLink;
    QLabel* lblFormAgganciata;
    EditorCompletamento* edFormLinks;
    KvaGriglia* grigliaTemplate;
    QPushButton* btnAggiungiExp;
    QPushButton* btnEliminaExp;
    QPushButton* btnModificaExp;
    QPushButton* btnSostituisciExp;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    Connection& db() const;
    QWidget* creaBarra();
    QWidget* creaElenco();
    QWidget* creaPaginaSql();
    QWidget* creaPaginaLink();
    QWidget* creaPaginaTemplate();
    void caricaClassi();
    void filtra(const QString& nome);
    void rigaElencoCambiata(int riga);
    void caricaCollegamenti();
    bool collegamentoVuoto(int riga) const;
    void rigaLinkCambiata(int riga);
    void filtriLinkModificati();
    bool salva();
    void segnaModificato();
    void azzeraDatiReport();
    void mostraRisultati(interrogazioni::EsecuzioneInterrogazione* esecuzione);
    QString apriEMostra(interrogazioni::EsecuzioneInterrogazione& esecuzione,
                        const QList<interrogazioni::ValoreParametro>& valori);
    void seguiRigaMain(int riga);
    void chiusuraParametri(TExForm* finestra);
    QString templateFocalizzato(QString* tipo = nullptr) const;

    Connection* db_ = nullptr;
    QPointer<QWidget> proprietario_;
    TFormQueryDebugEdit::GestoreAzioni gestore_;
    QString nomeQuery_;
    QString classeQuery_;
    QString testoReport_;
    KvaReport report_;
    QList<formdebug::ValorePreimpostato> preimpostati_;
    bool modificato_ = false;
    bool inCaricamento_ = false;
    QString cartellaEsportazione_;
    QStringList formCollegabili_;   // the link page's window names

    RowSet queryQBItems_;         // every row of the list
    RowSet righeElenco_;          // the rows the filter keeps
    RowSet queryQBLinks_;
    RowSet queryExportTemplates_;
    int rigaLink_ = -1;
    bool scrivendoLink_ = false;
    QList<QPointer<TExForm>> finestreParametri_;
    interrogazioni::EsecuzioneInterrogazione* esecuzioneMostrata_ = nullptr;
    std::unique_ptr<interrogazioni::EsecuzioneInterrogazione> esecuzioneDiretta_;
    std::vector<KvaGriglia*> griglieSupplementari_;
};

// Registers the builder with the window registry: the window "TFormDebug"
// (created by the main window, initialised on DB2 and shown) and the two
// services the "Interrogazioni" menus call (the main window's and the
// management forms', with preset read-only values). A builder opened by a
// menu is never shown and goes when its parameter window closes.
void registraQueryBuilder();
