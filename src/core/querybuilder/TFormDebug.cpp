/*
 * Lets a user edit, run and export stored SQL queries, each with its parameter text, window links
 * and report layout. Inizializza must supply the connection before anything is loaded; ApriQuery
 * then fills the editors, the links grid and the report from the row chosen in the filtered list.
 * A run is built from the text in the editors and handed to a TExForm, whose signals come back
 * here to open the statement, show its rows and then print, export or edit them. The grids only
 * point at rows owned by the current run or by this window, so they are unbound before those rows
 * are replaced or freed. Two flags, one for loading and one for unsaved changes, keep programmatic
 * edits apart from the user's. The last functions register the window and the services that start
 * a run from a link with the builder hidden.
 */
#include "core/querybuilder/TFormDebug.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/querybuilder/EsportazioneXlsx.h"
#include "core/querybuilder/EvidenziatoreSql.h"
#include "core/querybuilder/Interrogazioni.h"
#include "core/querybuilder/TExForm.h"
#include "core/querybuilder/TFormKvaInputQuery.h"
#include "core/report/TFormAnteprimaReport.h"
#include "core/report/TFormDesignerReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaUtils.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

using interrogazioni::EsecuzioneInterrogazione;
using interrogazioni::ValoreParametro;
namespace km = KvaMessageDialog;

// ---- rules ------------------------------------------------------------------------------

namespace formdebug {

// Copies the rows that pass into a new set with the same columns, so the full list stays intact
// and can be filtered again without going back to the database.
RowSet righeFiltrate(const RowSet& elenco, const QString& testo, const QString& form, const QString& classe) {
    RowSet filtrate(elenco.colonne());
    for (int r = 0; r < elenco.rowCount(); ++r) {
        if (!interrogazioni::passaFiltro(elenco.at(r, "querybuilder_name").asString(),
                                         elenco.at(r, "form_name").asString(),
                                         elenco.at(r, "codice_classe_querybuilder").asString(), testo, form, classe))
            continue;
        const int nuova = filtrate.appendRow();
        for (int c = 0; c < elenco.columnCount(); ++c) filtrate.setValue(nuova, c, elenco.value(r, c));
    }
    // The copied rows were appended, so they would count as pending inserts; committing turns them
    // into plain unchanged rows.
    filtrate.commitUpdates();
    return filtrate;
}

// Matches by prefix and without regard to case: "cli" becomes the pattern "cli%" and finds
// "clienti". An empty word becomes "%" and lists every table.
QStringList tabelleCompletamento(Connection& db, const QString& parola) {
    const RowSet righe = db.query("SELECT tablename FROM pg_tables WHERE tablename ilike :filter ORDER BY tablename",
                                  {{"filter", parola + "%"}});
    QStringList nomi;
    for (int r = 0; r < righe.rowCount(); ++r) nomi << righe.at(r, "tablename").asString();
    return nomi;
}

RowSet elencoTemplate(Connection& db) {
    return db.query("SELECT nome_export, tipo_export FROM querybuilder_export_templates ORDER BY nome_export");
}

// Derives window names from action names by replacing "act" with "Form": "actClienti" gives
// "FormClienti", while a name without "act" passes unchanged. The replacement is case-sensitive
// and applies to each occurrence in the name. Empty names and repeats are skipped, and
// "FormPrincipale" comes first even with no actions at all.
QStringList formCollegabili(const QStringList& nomiAzioni) {
    QStringList nomi{QStringLiteral("FormPrincipale")};
    for (QString nome : nomiAzioni) {
        if (nome.isEmpty()) continue;
        nome.replace(QStringLiteral("act"), QStringLiteral("Form"));
        if (!nomi.contains(nome)) nomi << nome;
    }
    return nomi;
}

// Searches the whole widget tree below the window, not just its direct children. Unnamed widgets
// cannot be referred to and those starting with "qt_" are Qt's own inner parts, so both are left
// out. A null window gives an empty list.
QStringList elementiForm(const QWidget* finestra) {
    QStringList nomi;
    if (!finestra) return nomi;
    for (const QWidget* w : finestra->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_")) &&
            !nomi.contains(w->objectName()))
            nomi << w->objectName();
    nomi.sort(Qt::CaseInsensitive);
    return nomi;
}

QString messaggioFormNonAgganciata(const QString& nomeForm, const QStringList& finestreAperte) {
    return "Form non Agganciata: Impossibile trovare " + nomeForm + "\r\n" + finestreAperte.join(QStringLiteral("\r\n"));
}

// With folder "/dati" and query "Clienti" the proposal is "/dati/Clienti.sql"; before the first
// export there is no folder and it is just "Clienti.sql".
QString propostaEsportazione(const QString& cartellaPrecedente, const QString& nome) {
    const QString file = nome + ".sql";
    return cartellaPrecedente.isEmpty() ? file : cartellaPrecedente + "/" + file;
}

// An empty name stays empty, which is how the callers recognise a cancelled dialog. Whatever
// follows the last dot counts as an extension: with "sql", "elenco" becomes "elenco.sql" but
// "elenco.txt" stays as typed.
QString conEstensione(const QString& file, const QString& estensione) {
    return file.isEmpty() || !QFileInfo(file).suffix().isEmpty() ? file : file + "." + estensione;
}

}  // namespace formdebug

// ---- window-only helpers ------------------------------------------------------------------

namespace formdebug_interno {

const QString PaginaMain = QStringLiteral("Main Data");

// The text of an error for a message that quotes it.
QString testoErrore(const std::exception& e) {
    // The application's own exceptions carry their text as a QString; for the others what() is
    // read as UTF-8.
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

void messaggio(const QString& testo) {
    km::MostraMessaggio(testo, QCoreApplication::applicationName(), -1, km::Ok, false, {});
}

// The form-name column of the links grid: a list of the windows a link may
// name, free text allowed.
class DelegatoFormCollegabili : public QStyledItemDelegate {
public:
    // Keeps a pointer to the caller's list rather than a copy, so a list refilled later shows up
    // in the next editor opened. The list must therefore outlive the use of the delegate.
    DelegatoFormCollegabili(QStringList* nomi, QObject* parent) : QStyledItemDelegate(parent), nomi_(nomi) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(*nomi_);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        // The cast relies on createEditor, which returns a QComboBox for every cell. Setting the
        // text rather than an index also shows a stored name that is not in the list.
        static_cast<QComboBox*>(editor)->setCurrentText(indice.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        // Stores the visible text, so a name typed by hand is written just like one picked from
        // the list.
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList* nomi_;
};

// The links grid writes its rows as soon as they are posted: when the focus
// leaves the grid.
class FiltroUscitaGriglia : public QObject {
public:
    FiltroUscitaGriglia(std::function<void()> uscita, QObject* parent) : QObject(parent), uscita_(std::move(uscita)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // The callback runs before the watched widget has handled the event, when the new focus
        // may not be settled yet. A callback that needs to know where the focus went has to
        // postpone its work.
        if (e->type() == QEvent::FocusOut) uscita_();
        // The base implementation returns false, so the event still reaches the widget and its
        // normal focus handling goes on.
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> uscita_;
};

// The link editor proposes on entering too.
class FiltroIngressoEditor : public QObject {
public:
    FiltroIngressoEditor(std::function<void()> ingresso, QObject* parent)
        : QObject(parent), ingresso_(std::move(ingresso)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) ingresso_();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> ingresso_;
};

}  // namespace formdebug_interno

namespace fdi = formdebug_interno;

// ---- window -------------------------------------------------------------------------------

TFormDebug::TFormDebug(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName(QStringLiteral("FormDebug"));
    setWindowTitle(QStringLiteral("FormDebug"));
    // Closing the window frees it, so the destructor is where the parameter windows and grid
    // bindings are cleared up.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 700);
    creaBarra();
    auto* divisore = new QSplitter(Qt::Horizontal, this);
    PageControlQuery = new QTabWidget(divisore);
    PageControlQuery->setObjectName(QStringLiteral("PageControlQuery"));
    PageControlQuery->addTab(creaPaginaSql(), QStringLiteral("SQL"));
    memoParameters = new QPlainTextEdit;
    memoParameters->setObjectName(QStringLiteral("memoParameters"));
    auto* paginaParametri = new QWidget;
    paginaParametri->setObjectName(QStringLiteral("tsParams"));
    (new QVBoxLayout(paginaParametri))->addWidget(memoParameters);
    PageControlQuery->addTab(paginaParametri, QStringLiteral("Parametri"));
    PageControlQuery->addTab(creaPaginaLink(), QStringLiteral("Link"));
    PageControlQuery->addTab(creaPaginaTemplate(), QStringLiteral("Export Tamplates"));
    divisore->addWidget(PageControlQuery);
    divisore->addWidget(creaElenco());
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 1);
    setCentralWidget(divisore);

    // Connected only now because MemoSQL is created by creaPaginaSql and memoParameters above.
    // Both editors lead to the same flag, which ApriQuery holds back while it fills them.
    connect(MemoSQL, &QPlainTextEdit::textChanged, this, &TFormDebug::segnaModificato);
    connect(memoParameters, &QPlainTextEdit::textChanged, this, &TFormDebug::segnaModificato);
}

TFormDebug::~TFormDebug() {
    // The parameter windows are windows of their own but work on this one.
    for (const QPointer<TExForm>& f : finestreParametri_)
        if (f) {
            // The destructor of a TExForm sends inChiusura, and chiusuraParametri would then
            // remove entries from the list this loop is walking. Cutting the connection first
            // keeps the list unchanged during the loop.
            disconnect(f, nullptr, this, nullptr);
            delete f.data();
        }
    // The grids go after the rows they show.
    esecuzioneMostrata_ = nullptr;
    // With the shown run already set to null, mostraRisultati sees no change of run and skips
    // rebuilding the report. It still deletes the supplementary pages and unbinds the main grid.
    mostraRisultati(nullptr);
    // These grids point at row sets that are members of this window. Members are destroyed before
    // the base class deletes the child widgets, so without this the grids would outlive their
    // rows.
    for (KvaGriglia* g : {gridElementi, grigliaLink, grigliaTemplate}) g->impostaRowSet(nullptr);
}

QWidget* TFormDebug::creaBarra() {
    auto* barra = addToolBar(QStringLiteral("Interrogazioni"));
    barra->setObjectName(QStringLiteral("ToolBar1"));
    // One text serves as both caption and tooltip. The object name is set apart from it, so
    // rewording a button does not change the name it is found by.
    auto azione = [&](const QString& nome, const QString& suggerimento, void (TFormDebug::*metodo)()) {
        QAction* a = barra->addAction(suggerimento);
        a->setObjectName(nome);
        a->setToolTip(suggerimento);
        connect(a, &QAction::triggered, this, metodo);
        return a;
    };
    sbExecuteQuery = azione("sbExecuteQuery", "Avvia Interrogazione con Report", &TFormDebug::sbExecuteQueryClick);
    sbDesignReport = azione("sbDesignReport", "Edita Report", &TFormDebug::sbDesignReportClick);
    sbSalvaInterrogazione =
        azione("sbSalvaInterrogazione", "Salva/Crea Interrogazione", &TFormDebug::sbSalvaInterrogazioneClick);
    sbEsportaInterrogazione =
        azione("sbEsportaInterrogazione", "Esporta Interrogazione", &TFormDebug::sbEsportaInterrogazioneClick);
    sbInterrogazioneNoReport =
        azione("sbInterrogazioneNoReport", "Interrogazione NO REPORT", &TFormDebug::sbInterrogazioneNoReportClick);
    btnElimina = azione("btnElimina", "Elimina Interrogazione", &TFormDebug::btnEliminaClick);
    return barra;
}

QWidget* TFormDebug::creaElenco() {
    auto* pannello = new QWidget;
    pannello->setObjectName(QStringLiteral("pnlElenco"));
    auto* layout = new QVBoxLayout(pannello);
    edFilter = new QLineEdit;
    edFilter->setObjectName(QStringLiteral("edFilter"));
    cbCodiceClasseQueryBuilder = new QComboBox;
    cbCodiceClasseQueryBuilder->setObjectName(QStringLiteral("cbCodiceClasseQueryBuilder"));
    cbCodiceClasseQueryBuilder->addItem(QStringLiteral("Tutte"));
    // The filters' reset has never done anything; the button stays where users know it.
    btnAzzeraFiltri = new QPushButton(QStringLiteral("Azzera Filtri"));
    btnAzzeraFiltri->setObjectName(QStringLiteral("btnAzzeraFiltri"));
    cbLinkFormFilter = new QComboBox;
    cbLinkFormFilter->setObjectName(QStringLiteral("cbLinkFormFilter"));
    cbLinkFormFilter->setEditable(true);
    auto* etichettaLink = new QLabel(QStringLiteral("Link Form"));
    etichettaLink->setBuddy(cbLinkFormFilter);
    gridElementi = new KvaGriglia(nullptr, QStringLiteral("gridElementi"));
    // The grid shows righeElenco_, the filtered copy, and not the full list in queryQBItems_. A
    // row number coming from this grid is therefore valid only for righeElenco_.
    gridElementi->impostaRowSet(&righeElenco_);
    gridElementi->modello()->impostaColonne(
        {{.campo = "querybuilder_name", .didascalia = "Elenco Interrogazioni", .modificabile = false}});
    gridElementi->modello()->impostaSolaLettura(true);

    layout->addWidget(edFilter);
    auto* riga = new QHBoxLayout;
    riga->addWidget(cbCodiceClasseQueryBuilder, 1);
    riga->addWidget(btnAzzeraFiltri);
    layout->addLayout(riga);
    auto* rigaLink = new QHBoxLayout;
    rigaLink->addWidget(etichettaLink);
    rigaLink->addWidget(cbLinkFormFilter, 1);
    layout->addLayout(rigaLink);
    layout->addWidget(gridElementi, 1);

    // All three filters end in the same slot, which reads their current values itself, so it does
    // not matter which one changed.
    connect(edFilter, &QLineEdit::textChanged, this, &TFormDebug::AggiornaFiltro);
    connect(cbCodiceClasseQueryBuilder, &QComboBox::currentTextChanged, this, &TFormDebug::AggiornaFiltro);
    connect(cbLinkFormFilter, &QComboBox::currentTextChanged, this, &TFormDebug::AggiornaFiltro);
    connect(gridElementi, &KvaGriglia::rigaCorrenteCambiata, this, &TFormDebug::rigaElencoCambiata);
    return pannello;
}

QWidget* TFormDebug::creaPaginaSql() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsSQL"));
    auto* divisore = new QSplitter(Qt::Vertical, pagina);
    MemoSQL = new EditorCompletamento;
    MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
    new EvidenziatoreSql(MemoSQL->document());
    MemoSQL->impostaCompletaDopoPunto(true);
    // The editor exists before Inizializza has run, so the supplier tests the pointer and offers
    // nothing instead of calling db(), which would throw.
    MemoSQL->impostaFornitore([this](const QString& parola, bool) {
        return db_ ? formdebug::tabelleCompletamento(*db_, parola) : QStringList();
    });
    PageControlData = new QTabWidget;
    PageControlData->setObjectName(QStringLiteral("PageControlData"));
    grigliaMain = new KvaGriglia(nullptr, QStringLiteral("gridMain"));
    grigliaMain->modello()->impostaSolaLettura(true);
    grigliaMain->modello()->impostaNomiCampi(true);
    auto* paginaMain = new QWidget;
    paginaMain->setObjectName(QStringLiteral("tsMain"));
    (new QVBoxLayout(paginaMain))->addWidget(grigliaMain);
    // Must stay the first page: mostraRisultati deletes every page from index 1 on and keeps index
    // 0.
    PageControlData->addTab(paginaMain, fdi::PaginaMain);
    // Moving through the main rows brings the supplementary queries along through seguiRigaMain.
    connect(grigliaMain, &KvaGriglia::rigaCorrenteCambiata, this, &TFormDebug::seguiRigaMain);
    divisore->addWidget(MemoSQL);
    divisore->addWidget(PageControlData);
    (new QVBoxLayout(pagina))->addWidget(divisore);
    return pagina;
}

QWidget* TFormDebug::creaPaginaLink() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsLinkForm"));
    grigliaLink = new KvaGriglia(nullptr, QStringLiteral("gridLink"));
    grigliaLink->impostaRowSet(&queryQBLinks_);
    grigliaLink->modello()->impostaNomiCampi(true);
    grigliaLink->modello()->impostaColonne({{.campo = "querybuilder_name", .larghezza = 200},
                                           {.campo = "form_name", .larghezza = 80},
                                           {.campo = "caption", .larghezza = 200},
                                           {.campo = "filters_form_link", .visibile = false}});
    // A new link gets the name of the open query at once, so it belongs to that query without the
    // user typing it. This is also why collegamentoVuoto does not look at this column.
    grigliaLink->modello()->impostaNuovaRiga(
        [this](RowSet& righe, int riga) { righe.setValue(riga, "querybuilder_name", nomeQuery_); });
    auto* barra = new TFrameNavBarGriglia(pagina);
    barra->ImpostaGriglia(grigliaLink);
    auto* etichetta = new QLabel(QStringLiteral("Collegamenti <Elemento Form>:<nome_parametro> \r\n"
                                                "(Aprire la Form per avere l'accesso agli elementi dall'editor)"));
    lblFormAgganciata = new QLabel(QStringLiteral("Form non Agganciata"));
    lblFormAgganciata->setObjectName(QStringLiteral("lblFormAgganciata"));
    edFormLinks = new EditorCompletamento;
    edFormLinks->setObjectName(QStringLiteral("edFormLinks"));
    // The flag tells a request made from the keyboard from an automatic one; only the former may
    // answer with a message when the window is not found.
    edFormLinks->impostaFornitore([this](const QString&, bool daTastiera) { return CaricaElementiForm(daTastiera); });
    // Entering the editor only refreshes the label that tells whether the linked window was found.
    // The returned names are not used here, and passing false keeps a missing window from raising
    // a message each time the focus arrives.
    edFormLinks->installEventFilter(new fdi::FiltroIngressoEditor([this] { CaricaElementiForm(false); }, edFormLinks));
    // The focus moving into a cell editor is not leaving the grid.
    grigliaLink->vista()->installEventFilter(new fdi::FiltroUscitaGriglia(
        [this] {
            // Queued because the focus is still moving while FocusOut is handled; when the call
            // runs, focusWidget() gives the final place. With this window as context, the call is
            // dropped if the window is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const QWidget* fuoco = QApplication::focusWidget();
                    // No focus widget at all, as when the user switches to another application,
                    // counts as leaving the grid and posts the links too.
                    if (!fuoco || !grigliaLink->isAncestorOf(fuoco)) ScriviCollegamenti();
                },
                Qt::QueuedConnection);
        },
        grigliaLink));

    auto* layout = new QVBoxLayout(pagina);
    auto* riga = new QHBoxLayout;
    riga->addWidget(barra);
    riga->addWidget(grigliaLink, 1);
    layout->addLayout(riga, 2);
    layout->addWidget(etichetta);
    layout->addWidget(lblFormAgganciata);
    layout->addWidget(edFormLinks, 1);

    // Changes in the links count as unsaved data like those in the editors, although the rows
    // themselves are posted separately by ScriviCollegamenti.
    connect(grigliaLink->modello(), &KvaRowSetModel::datiModificati, this, &TFormDebug::segnaModificato);
    connect(grigliaLink, &KvaGriglia::rigaCorrenteCambiata, this, &TFormDebug::rigaLinkCambiata);
    connect(edFormLinks, &QPlainTextEdit::textChanged, this, &TFormDebug::filtriLinkModificati);
    return pagina;
}

QWidget* TFormDebug::creaPaginaTemplate() {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsExportTemplates"));
    grigliaTemplate = new KvaGriglia(nullptr, QStringLiteral("gridExportTemplates"));
    grigliaTemplate->impostaRowSet(&queryExportTemplates_);
    grigliaTemplate->modello()->impostaColonne(
        {{.campo = "nome_export", .didascalia = "Nome", .modificabile = false, .larghezza = 250},
         {.campo = "tipo_export", .didascalia = "Tipo", .modificabile = false, .larghezza = 50}});
    grigliaTemplate->modello()->impostaSolaLettura(true);
    // Builds a button named for lookup and wired to a method of this window. The layout added
    // below becomes its parent.
    auto pulsante = [&](const QString& testo, const QString& nome, void (TFormDebug::*metodo)()) {
        auto* p = new QPushButton(testo);
        p->setObjectName(nome);
        connect(p, &QPushButton::clicked, this, metodo);
        return p;
    };
    btnAggiungiExp = pulsante("Aggiungi...", "btnAggiungiExp", &TFormDebug::btnAggiungiExpClick);
    btnEliminaExp = pulsante("Elimina", "btnEliminaExp", &TFormDebug::btnEliminaExpClick);
    btnModificaExp = pulsante("Esporta...", "btnModificaExp", &TFormDebug::btnModificaExpClick);
    btnSostituisciExp = pulsante("Sostituisci...", "btnSostituisciExp", &TFormDebug::btnSostituisciExpClick);
    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(grigliaTemplate, 1);
    auto* riga = new QHBoxLayout;
    for (QPushButton* p : {btnAggiungiExp, btnEliminaExp, btnModificaExp, btnSostituisciExp}) riga->addWidget(p);
    riga->addStretch();
    layout->addLayout(riga);
    return pagina;
}

Connection& TFormDebug::db() const {
    // Turns a forgotten Inizializza into a readable error. Code that may legitimately run earlier,
    // such as showEvent and closeEvent, tests db_ itself instead of calling this.
    if (!db_) throw EKvaError(QStringLiteral("Query builder non inizializzato"));
    return *db_;
}

// ---- initialisation and loading ----------------------------------------------------------

void TFormDebug::Inizializza(Connection& db, QWidget* proprietario, TFormQueryDebugEdit::GestoreAzioni gestore) {
    // Only the address is kept: the connection belongs to the caller and must live as long as this
    // window uses it.
    db_ = &db;
    proprietario_ = proprietario;
    gestore_ = std::move(gestore);
    PageControlQuery->setCurrentIndex(0);
    QStringList azioni;
    // Without an owner the list of actions stays empty and only "FormPrincipale" can be picked as
    // a link.
    if (proprietario)
        for (const QAction* a : proprietario->findChildren<QAction*>()) azioni << a->objectName();
    formCollegabili_ = formdebug::formCollegabili(azioni);
    // If the model does not know the column, the delegate goes to index 1, the place form_name has
    // in the columns set by creaPaginaLink.
    const int colonnaForm = grigliaLink->modello()->colonnaDi("form_name");
    grigliaLink->vista()->setItemDelegateForColumn(colonnaForm < 0 ? 1 : colonnaForm,
                                                   new fdi::DelegatoFormCollegabili(&formCollegabili_, grigliaLink));
    {
        // Clearing and filling the box changes its text, and each change would run AggiornaFiltro
        // and could open a query before the list has been loaded.
        const QSignalBlocker blocco(cbLinkFormFilter);
        cbLinkFormFilter->clear();
        // The blank first entry is the starting choice, so the form filter begins with an empty
        // text.
        cbLinkFormFilter->addItem(QString());
        cbLinkFormFilter->addItems(formCollegabili_);
        cbLinkFormFilter->setCurrentIndex(0);
    }
    caricaClassi();
}

void TFormDebug::caricaClassi() {
    // Refilling would otherwise apply the filter at each change of the current text, as with the
    // link filter above.
    const QSignalBlocker blocco(cbCodiceClasseQueryBuilder);
    cbCodiceClasseQueryBuilder->clear();
    cbCodiceClasseQueryBuilder->addItem(QStringLiteral("Tutte"));
    // A failure here costs only the class names: the user sees the message, "Tutte" remains, and
    // the window goes on opening.
    try {
        cbCodiceClasseQueryBuilder->addItems(interrogazioni::classi(db()));
    } catch (const std::exception& e) {
        fdi::messaggio("Error on get codice_classe_querybuilder: \r\n" + fdi::testoErrore(e));
    }
    cbCodiceClasseQueryBuilder->setCurrentIndex(0);
}

void TFormDebug::showEvent(QShowEvent* evento) {
    TFormKanvatra::showEvent(evento);
    if (evento->spontaneous() || !db_) return;   // back from the task bar
    // Every real showing reads the list again and reopens the query that was open, or the first
    // one if it is no longer listed. A builder started from a link is never shown and so never
    // passes here.
    RiapriElenco(nomeQuery_);
    grigliaTemplate->modello()->sostituisci(formdebug::elencoTemplate(db()));
    // ApriQuery clears the flag too, but it is not called when the list is empty.
    modificato_ = false;
}

void TFormDebug::ApriQuery(const QString& nome) {
    // Pending links still belong to the query being left. They have to be written now, because
    // caricaCollegamenti below replaces the rows that hold them.
    ScriviCollegamenti();
    // A name that is not found is no error: the editors are emptied and the name becomes the
    // current one.
    const auto q = interrogazioni::carica(db(), nome);
    {
        // While this is set, segnaModificato and filtriLinkModificati ignore the change signals of
        // the editors and grid, so loading a query does not mark it as changed.
        inCaricamento_ = true;
        nomeQuery_ = nome;
        classeQuery_ = q ? q->classe : QString();
        MemoSQL->setPlainText(q ? q->sql : QString());
        memoParameters->setPlainText(q ? q->parametri : QString());
        testoReport_ = q ? q->report : QString();
        // Presets belong to one query, so callers must add them after ApriQuery, never before.
        preimpostati_.clear();
        caricaCollegamenti();
        inCaricamento_ = false;
    }
    modificato_ = false;
    // Starts from a blank report so that no dataset of the previous query's run stays attached.
    // testoReport_ keeps the layout as loaded, while report_ may later take changes from the
    // designer.
    report_ = KvaReport();
    report_.ImpostaNome(nome);
    report_.CaricaDaTesto(testoReport_);
}

// The preset is only stored; EseguiInterrogazione passes the whole list to the parameter window.
// It stays in force for further runs until another ApriQuery empties the list.
void TFormDebug::AggiungiParametro(const QString& nome, const QString& valore, bool solaLettura) {
    preimpostati_.append({nome, valore, solaLettura});
}

void TFormDebug::segnaModificato() {
    if (!inCaricamento_) modificato_ = true;
}

// ---- list and filters ---------------------------------------------------------------------

void TFormDebug::RiapriElenco(const QString& nome) {
    // Reads the whole list again, then filters it in memory. Since filtra silences the grid, its
    // new current row opens nothing by itself and ApriQuery is called explicitly, which reloads
    // the query even when its name has not changed.
    queryQBItems_ = interrogazioni::elenco(db());
    filtra(nome);
    const int riga = gridElementi->rigaCorrente();
    if (riga >= 0 && riga < righeElenco_.rowCount()) ApriQuery(righeElenco_.at(riga, "querybuilder_name").asString());
}

void TFormDebug::filtra(const QString& nome) {
    // Replacing the rows and moving the current one would send rigaCorrenteCambiata and open
    // queries on the way. Callers decide afterwards what to do with the final row.
    const QSignalBlocker blocco(gridElementi);
    gridElementi->modello()->sostituisci(formdebug::righeFiltrate(queryQBItems_, edFilter->text(),
                                                                  cbLinkFormFilter->currentText().trimmed(),
                                                                  cbCodiceClasseQueryBuilder->currentText()));
    // Falls back to the first row when the name was filtered out, and to -1 when nothing passed.
    // With rows A, B, C and name "C" it starts at 0 and ends at 2; with "D" it stays at 0. A query
    // linked to several windows has several rows, and the first of them wins.
    int riga = righeElenco_.isEmpty() ? -1 : 0;
    for (int r = 0; r < righeElenco_.rowCount(); ++r)
        if (righeElenco_.at(r, "querybuilder_name").asString() == nome) {
            riga = r;
            break;
        }
    if (riga >= 0) gridElementi->impostaRigaCorrente(riga);
}

void TFormDebug::AggiornaFiltro() {
    filtra(nomeQuery_);
    // filtra has silenced the grid, so the change of row is reported by hand. If the open query
    // still passes the filter nothing is reloaded; if not, the first remaining row is opened,
    // after the question about unsaved data.
    rigaElencoCambiata(gridElementi->rigaCorrente());
}

void TFormDebug::rigaElencoCambiata(int riga) {
    // With a filter that lets nothing through there is no current row, and the query already open
    // stays in the editors.
    if (riga < 0 || riga >= righeElenco_.rowCount()) return;
    const QString nome = righeElenco_.at(riga, "querybuilder_name").asString();
    // Rows of one query linked to several windows hold the same query.
    if (nome == nomeQuery_) return;
    // Only "Si" changes anything here: the move happens whatever the answer.
    if (modificato_ && km::MessaggioDlg(QStringLiteral("Salvare i Dati Modificati?"), km::TipoInformazione,
                                        km::Si | km::No | km::Annulla) == km::EsitoSi &&
        salva())
        QMetaObject::invokeMethod(this, [this, nome] { RiapriElenco(nome); }, Qt::QueuedConnection);
    // Runs straight away, before the queued RiapriElenco. That one has to wait, because it
    // replaces the rows of the grid whose signal is being handled here; when it runs it selects
    // and loads this query again from the fresh list.
    ApriQuery(nome);
}

// ---- links --------------------------------------------------------------------------------

void TFormDebug::caricaCollegamenti() {
    // Row numbers of the previous query mean nothing for the new rows, so the remembered one is
    // dropped before they arrive.
    rigaLink_ = -1;
    grigliaLink->modello()->sostituisci(db_ && !nomeQuery_.isEmpty() ? interrogazioni::collegamenti(*db_, nomeQuery_)
                                                                     : RowSet());
    // Called directly so that the filter editor is filled even if the grid sends no signal, for
    // instance when the current row number stays the same.
    rigaLinkCambiata(grigliaLink->rigaCorrente());
}

bool TFormDebug::collegamentoVuoto(int riga) const {
    // Only rows added since the last post can be blank in this sense. A stored link whose fields
    // the user has emptied gives false here and is written as a change rather than dropped.
    if (riga < 0 || riga >= queryQBLinks_.rowCount() || queryQBLinks_.stato(riga) != RowSet::Stato::Inserita)
        return false;
    for (const char* campo : {"form_name", "caption", "filters_form_link"})
        if (!queryQBLinks_.at(riga, campo).asString().isEmpty()) return false;
    return true;
}

void TFormDebug::rigaLinkCambiata(int riga) {
    // Leaving a row posts it; a row just added is posted once filled.
    if (riga != rigaLink_ && !collegamentoVuoto(riga)) ScriviCollegamenti();
    rigaLink_ = riga;
    // The previous value is restored rather than false, because this also runs inside ApriQuery
    // while the flag is already set. Clearing it here would end the loading state too early.
    const bool prima = inCaricamento_;
    inCaricamento_ = true;
    edFormLinks->setPlainText(riga >= 0 && riga < queryQBLinks_.rowCount()
                                  ? queryQBLinks_.at(riga, "filters_form_link").asString()
                                  : QString());
    inCaricamento_ = prima;
}

void TFormDebug::filtriLinkModificati() {
    // Text put in by rigaLinkCambiata comes from the row itself; writing it back would mark an
    // untouched link as changed.
    if (inCaricamento_) return;
    const int riga = grigliaLink->rigaCorrente();
    if (riga < 0 || riga >= queryQBLinks_.rowCount()) return;
    // Every edit goes straight into the row, where it waits as a pending change until
    // ScriviCollegamenti posts it.
    grigliaLink->modello()->scrivi(riga, "filters_form_link", edFormLinks->toPlainText());
    modificato_ = true;
}

void TFormDebug::ScriviCollegamenti() {
    // Dropping a row moves the focus, which posts again: once is enough.
    if (scrivendoLink_) return;
    // The guard restores the flag on every way out, exceptions included, so a failed write does
    // not block later ones. The blank rows are then removed from the last to the first, since
    // removing one shifts the numbers of those below it.
    const QScopedValueRollback guardia(scrivendoLink_, true);
    // A row added and left blank is dropped, not written.
    for (int r = queryQBLinks_.rowCount() - 1; r >= 0; --r)
        if (collegamentoVuoto(r)) grigliaLink->modello()->eliminaRiga(r);
    // Returns here when nothing has changed, which makes the method cheap enough to call at each
    // change of row, focus or query.
    if (!db_ || !queryQBLinks_.hasPendingUpdates()) return;
    // All link rows are written in one transaction. The local rows are marked as written only
    // after the commit, so if anything throws before that they stay pending and go out with the
    // next call.
    UnitOfWork uow(*db_);
    queryQBLinks_.applyUpdates(*db_, interrogazioni::scritturaCollegamenti());
    uow.commit();
    queryQBLinks_.commitUpdates();
}

QStringList TFormDebug::CaricaElementiForm(bool daTastiera) {
    const int riga = grigliaLink->rigaCorrente();
    const QString nomeForm = riga >= 0 && riga < queryQBLinks_.rowCount()
                                 ? queryQBLinks_.at(riga, "form_name").asString()
                                 : QString();
    // Looks among the open windows first. The owner is tried next by its object name, which covers
    // an owner that the search does not return.
    QWidget* finestra = nomeForm.isEmpty() ? nullptr : KvaUtils::FindOpenFormByName(nomeForm);
    if (!finestra && proprietario_ && proprietario_->objectName() == nomeForm) finestra = proprietario_;
    if (finestra) {
        lblFormAgganciata->setText("Forn Agganciata: " + nomeForm);
        return formdebug::elementiForm(finestra);
    }
    lblFormAgganciata->setText(QStringLiteral("Form non Agganciata"));
    // The message lists the open windows, so the user can compare their names with the one in the
    // link.
    if (daTastiera) fdi::messaggio(formdebug::messaggioFormNonAgganciata(nomeForm, KvaUtils::ListOpenFormNames()));
    return {};
}

// ---- save, delete, export -----------------------------------------------------------------

bool TFormDebug::salva() {
    // The dialog starts from the current name and class. Cancelling returns false, which callers
    // treat like a failed save, so closing the window stops there too.
    const auto scelta = TFormKvaInputQuery::Chiedi(this, QStringLiteral("Salva Con nome"),
                                                   QStringLiteral("Nome Interrogazione:"), db(), classeQuery_,
                                                   nomeQuery_);
    if (!scelta) return false;
    try {
        // Inside the try block, so an error while posting the links is reported like one from the
        // save itself.
        ScriviCollegamenti();
        // Stores what is on screen together with report_, so this is the moment when designer
        // changes become part of the saved query.
        interrogazioni::salva(db(), {scelta->nome, scelta->classe, MemoSQL->toPlainText(),
                                     memoParameters->toPlainText(), report_.SalvaInTesto()});
    } catch (const std::exception& e) {
        fdi::messaggio("Errore salvataggio: " + fdi::testoErrore(e));
        return false;
    }
    // Name and class change only once the write has succeeded; after an error the window still
    // stands for the query it had before.
    nomeQuery_ = scelta->nome;
    classeQuery_ = scelta->classe;
    // A class used for the first time is added to the filter box without reading all classes again
    // and without disturbing the current choice.
    if (!classeQuery_.isEmpty() && cbCodiceClasseQueryBuilder->findText(classeQuery_) < 0) {
        const QSignalBlocker blocco(cbCodiceClasseQueryBuilder);
        cbCodiceClasseQueryBuilder->addItem(classeQuery_);
    }
    modificato_ = false;
    return true;
}

void TFormDebug::sbSalvaInterrogazioneClick() {
    if (!salva()) return;
    // Reloaded, so the next run takes the template just saved.
    const QString nome = nomeQuery_;
    // The name is kept in a local copy, because RiapriElenco needs it to find the saved query in
    // the list it reads again.
    nomeQuery_.clear();
    RiapriElenco(nome);
}

// Answers whether the caller may go on: true when nothing has changed or the user chose "No", the
// outcome of salva() for "Si", and false for "Annulla" or a closed dialog.
bool TFormDebug::ChiediSalvataggio() {
    if (!modificato_) return true;
    const int esito = km::MessaggioDlg(QStringLiteral("Salvare i Dati Modificati?"), km::TipoInformazione,
                                       km::Si | km::No | km::Annulla);
    if (esito == km::EsitoSi) return salva();
    return esito == km::EsitoNo;
}

void TFormDebug::closeEvent(QCloseEvent* evento) {
    // Links are posted before the question, so the answer concerns the text and the report, not
    // the link rows.
    if (db_) ScriviCollegamenti();
    if (!ChiediSalvataggio()) {
        // Refusing the event keeps the window open and, with it, the object, which would otherwise
        // be deleted on close.
        evento->ignore();
        return;
    }
    TFormKanvatra::closeEvent(evento);
}

void TFormDebug::btnEliminaClick() {
    if (km::MessaggioDlg(QStringLiteral("Eliminare l'interrogazione Selezionata?"), km::TipoInformazione,
                         km::Si | km::No) != km::EsitoSi)
        return;
    interrogazioni::elimina(db(), nomeQuery_);
    // Throws away link rows still pending for the deleted query. RiapriElenco leads to ApriQuery,
    // which posts pending links first and would write them back under the name just removed.
    grigliaLink->modello()->sostituisci(RowSet());
    nomeQuery_.clear();
    modificato_ = false;
    // With no name to look for, the first row of the list is selected and opened.
    RiapriElenco();
}

void TFormDebug::sbEsportaInterrogazioneClick() {
    const int riga = gridElementi->rigaCorrente();
    if (riga < 0) return;
    const QString nome = righeElenco_.at(riga, "querybuilder_name").asString();
    const QString file = formdebug::conEstensione(
        ChiediFileSalva(QStringLiteral("Salva Interrogazione..."),
                        QStringLiteral("SQL File (*.SQL *.sql);;TXT File (*.TXT *.txt);;All Files (*)"),
                        formdebug::propostaEsportazione(cartellaEsportazione_, nome)),
        QStringLiteral("sql"));
    if (file.isEmpty()) return;
    // Kept in this window so that the next export proposes the same folder.
    cartellaEsportazione_ = QFileInfo(file).absolutePath();
    // The script takes its links from the database, not from the grid, so pending ones must be
    // written before collegamenti() reads them below.
    ScriviCollegamenti();
    // Takes the current text of the editors and the current report, saved or not. Only the name
    // and the class come from the list row.
    const interrogazioni::InterrogazioneSalvata q{nome, righeElenco_.at(riga, "codice_classe_querybuilder").asString(),
                                                  MemoSQL->toPlainText(), memoParameters->toPlainText(),
                                                  report_.SalvaInTesto()};
    QFile uscita(file);
    if (!uscita.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKvaError("Impossibile scrivere " + file + ": " + uscita.errorString());
    uscita.write(interrogazioni::scriptEsportazione(q, interrogazioni::collegamenti(db(), nome)).toUtf8());
}

// ---- export templates ---------------------------------------------------------------------

QString TFormDebug::templateFocalizzato(QString* tipo) const {
    const int riga = grigliaTemplate->rigaCorrente();
    // An empty name is the answer for "no row selected", and the buttons test for it. In that case
    // tipo is left as the caller set it.
    if (riga < 0 || riga >= queryExportTemplates_.rowCount()) return {};
    if (tipo) *tipo = queryExportTemplates_.at(riga, "tipo_export").asString();
    return queryExportTemplates_.at(riga, "nome_export").asString();
}

void TFormDebug::btnAggiungiExpClick() {
    const QStringList file = ChiediFileApri(QStringLiteral("Aggiungi..."), QStringLiteral("Excel (*.xlsx);;All Files (*)"));
    if (file.isEmpty()) return;
    // Only the first file is taken, even if the dialog returns several.
    interrogazioni::aggiungiTemplate(db(), file.constFirst());
    grigliaTemplate->modello()->sostituisci(formdebug::elencoTemplate(db()));
}

void TFormDebug::btnEliminaExpClick() {
    QString tipo;
    const QString nome = templateFocalizzato(&tipo);
    if (nome.isEmpty()) return;
    if (km::MessaggioDlg(QStringLiteral("Sicuri di eliminare il Template di Export?"), km::TipoAttenzione,
                         km::Si | km::No) != km::EsitoSi)
        return;
    // Name and type are passed together, both from the focused row.
    interrogazioni::eliminaTemplate(db(), nome, tipo);
    grigliaTemplate->modello()->sostituisci(formdebug::elencoTemplate(db()));
}

void TFormDebug::btnModificaExpClick() {
    const QString nome = templateFocalizzato();
    if (nome.isEmpty()) return;
    const QString file = formdebug::conEstensione(
        ChiediFileSalva(QStringLiteral("Esporta file Excel"), QStringLiteral("Excel File (*.xlsx);;All Files (*)"), nome),
        QStringLiteral("xlsx"));
    if (file.isEmpty()) return;
    QFile uscita(file);
    if (!uscita.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EKvaError("Impossibile scrivere " + file + ": " + uscita.errorString());
    uscita.write(interrogazioni::datiTemplate(db(), nome));
    // Closed explicitly so that the data is flushed to disk before another program is asked to
    // open the file.
    uscita.close();
    ApriUrl(QUrl::fromLocalFile(file));
}

void TFormDebug::btnSostituisciExpClick() {
    QString tipo;
    const QString nome = templateFocalizzato(&tipo);
    if (nome.isEmpty()) return;
    const QStringList file =
        ChiediFileApri(QStringLiteral("Sostituisci..."), QStringLiteral("Excel (*.xlsx);;All Files (*)"));
    if (file.isEmpty()) return;
    QFile ingresso(file.constFirst());
    // The file is opened before the database is touched, so an unreadable one leaves the stored
    // template as it was. The grid is not read again, since the name and type it shows do not
    // change.
    if (!ingresso.open(QIODevice::ReadOnly))
        throw EKvaError("Impossibile leggere " + file.constFirst() + ": " + ingresso.errorString());
    interrogazioni::salvaDatiTemplate(db(), nome, tipo, ingresso.readAll());
}

// ---- runs ---------------------------------------------------------------------------------

void TFormDebug::sbExecuteQueryClick() { EseguiInterrogazione(true); }

void TFormDebug::sbInterrogazioneNoReportClick() { EseguiInterrogazione(false); }

TExForm* TFormDebug::EseguiInterrogazione(bool conReport) {
    // The run takes the text as it stands in the editors, so a query can be tried without saving
    // it. Nothing is opened yet: the statement runs when a button of the parameter window is
    // pressed.
    auto esecuzione = std::make_unique<EsecuzioneInterrogazione>(
        db(), MemoSQL->toPlainText(), interrogazioni::Definizione::leggi(memoParameters->toPlainText()));
    // An empty set stands for "no spoolers", and the parameter window then offers no queue choice.
    const RowSet spooler =
        interrogazioni::esistonoSpooler(db()) ? interrogazioni::elencoSpooler(db()) : RowSet();
    // Designer changes reach a run only once saved: the run takes the template as loaded.
    KvaReport report;
    report.ImpostaNome(nomeQuery_);
    report.CaricaDaTesto(testoReport_);
    // The constructor may throw on a faulty definition or default statement. At this point neither
    // the list of windows nor report_ has changed, and the run is freed by its unique_ptr.
    auto* finestra = new TExForm(std::move(esecuzione), conReport, preimpostati_, spooler);
    // Kept as guarded pointers, because the parameter window deletes itself on closing. The
    // destructor uses this list to delete those still open.
    finestreParametri_ << finestra;
    connect(finestra, &TExForm::stampa, this, [this, finestra] { StampaClick(*finestra); });
    connect(finestra, &TExForm::esportaXls, this, [this, finestra] { EsportaXLSClick(*finestra); });
    connect(finestra, &TExForm::editaDati, this, [this, finestra] { EditaDatiClick(*finestra); });
    connect(finestra, &TExForm::inChiusura, this, &TFormDebug::chiusuraParametri);
    // Replaced only after the window has been built, so a run that fails to start leaves the
    // current report alone.
    report_ = report;
    mostraRisultati(&finestra->esecuzione());
    finestra->show();
    return finestra;
}

void TFormDebug::EseguiConParametri(const QStringList& valori) {
    // The assignment below frees the previous direct run, whose rows the grids may still show, so
    // they are unbound first.
    mostraRisultati(nullptr);
    esecuzioneDiretta_ = std::make_unique<EsecuzioneInterrogazione>(
        db(), MemoSQL->toPlainText(), interrogazioni::Definizione::leggi(memoParameters->toPlainText()));
    // Opens the statement at once with texts supplied by the caller. No parameter window is
    // created, and the presets from AggiungiParametro play no part.
    esecuzioneDiretta_->apriConValori(valori);
    mostraRisultati(esecuzioneDiretta_.get());
    MostraReport(*esecuzioneDiretta_, this);
}

void TFormDebug::StampaClick(TExForm& finestra) {
    EsecuzioneInterrogazione& esecuzione = finestra.esecuzione();
    // The statement is opened again at each press with the current values of the controls, even
    // when the job goes to a spooler. The returned description accompanies the job sent there.
    const QString descrizione = apriEMostra(esecuzione, finestra.valori());
    // Ticking the spooler box takes precedence over the preview. Without it a window opened for
    // "NO REPORT" only refreshes the data pages, since conReport() is false.
    if (finestra.stampaSuSpooler()) {
        const auto spooler = finestra.spoolerScelto();
        if (!spooler) {
            fdi::messaggio(QStringLiteral("Selezionare uno spooler di stampa o togliere il segno di spunta su "
                                     "\"Stampa su Spooler\" per stampa normale"));
            return;
        }
        try {
            interrogazioni::inviaAlloSpooler(db(), nomeQuery_, descrizione, *spooler);
        } catch (const std::exception& e) {
            fdi::messaggio(fdi::testoErrore(e));
            return;
        }
        fdi::messaggio(QStringLiteral("Stampa Inviata"));
    } else if (finestra.conReport()) {
        MostraReport(esecuzione, &finestra);
    }
}

void TFormDebug::MostraReport(EsecuzioneInterrogazione& esecuzione, QWidget* owner) {
    report_.ImpostaNome(nomeQuery_);
    // Attaches the rows of this run, so it must follow the opening of the statement and precede
    // the preview.
    esecuzione.alimentaReport(report_);
    TFormAnteprimaReport::Mostra(report_, owner);
}

void TFormDebug::EsportaXLSClick(TExForm& finestra) {
    EsecuzioneInterrogazione& esecuzione = finestra.esecuzione();
    apriEMostra(esecuzione, finestra.valori());
    const QString cartella = KvaUtils::GetTempDirectory();
    const QString file = esportazionexlsx::nomeFile(cartella, nomeQuery_, QDateTime::currentDateTime());
    // The datasets hold the addresses of rows owned by the run, so the run must not be reopened
    // until the file has been written. The main rows go first, then one dataset per supplementary
    // query, such as "query_righe" for one named "righe".
    std::vector<esportazionexlsx::Dataset> datasets{{QStringLiteral("ZQuery1"), &esecuzione.principale()}};
    for (auto& s : esecuzione.supplementari()) datasets.push_back({"query_" + s.definizione.nome, &s.righe});
    // Without a template in the definition a plain workbook is written. Otherwise the template is
    // filled with the datasets and with the parameter values as text, keyed by parameter name.
    const QString modello = esecuzione.definizione().templateExport();
    if (modello.isEmpty()) {
        esportazionexlsx::scriviGenerico(datasets, file);
    } else {
        QMap<QString, QString> variabili;
        for (const auto& v : esecuzione.valori()) variabili.insert(v.nome, v.testo);
        esportazionexlsx::riempiModello(interrogazioni::percorsoTemplate(db(), modello, cartella), datasets, variabili,
                                        file);
    }
    ApriUrl(QUrl::fromLocalFile(file));
}

void TFormDebug::EditaDatiClick(TExForm& finestra) {
    EsecuzioneInterrogazione& esecuzione = finestra.esecuzione();
    apriEMostra(esecuzione, finestra.valori());
    TFormQueryDebugEdit griglia(&finestra);
    griglia.Imposta(db(), memoParameters->toPlainText());
    // The callbacks and the code after the edit window check this pointer, which turns null if the
    // parameter window is destroyed in the meantime.
    QPointer<TExForm> guardia(&finestra);
    TFormQueryDebugEdit::Contesto contesto;
    contesto.query = &esecuzione.principale();
    // Reads the data again with the values of the last opening, not with what the controls hold
    // now, so the user keeps editing the same selection.
    contesto.rileggi = [this, guardia] {
        if (!guardia) return;
        guardia->esecuzione().apri(guardia->esecuzione().valori());
    };
    contesto.stampa = [this, guardia] {
        if (guardia) MostraReport(guardia->esecuzione(), guardia);
    };
    contesto.gestore = gestore_;
    // The edit window adds and removes rows of the rows the "Main Data" grid
    // shows: the grid lets go of them meanwhile and shows them anew after.
    mostraRisultati(nullptr);
    griglia.Mostra(contesto);
    // Skipped if the parameter window has gone, because its run and rows went with it.
    if (guardia) mostraRisultati(&guardia->esecuzione());
}

void TFormDebug::sbDesignReportClick() {
    // Field names come from the rows of an open run. Without one the designer still opens after
    // the warning. Its changes stay in report_ until the query is saved.
    if (!esecuzioneMostrata_ || !esecuzioneMostrata_->aperta())
        fdi::messaggio(QStringLiteral("Attenzione la query non è attiva, i nomi dei campi non saranno visibili"));
    else
        esecuzioneMostrata_->alimentaReport(report_);
    TFormDesignerReport::Progetta(report_, this);
}

// ---- the data pages -----------------------------------------------------------------------

void TFormDebug::azzeraDatiReport() {
    // A fresh report forgets the datasets of a run that may be gone.
    KvaReport nuovo;
    // The round trip through text keeps the layout, including designer changes not yet saved, and
    // leaves the attached datasets behind. The name is copied over separately.
    nuovo.CaricaDaTesto(report_.SalvaInTesto());
    nuovo.ImpostaNome(report_.Nome());
    report_ = nuovo;
}

QString TFormDebug::apriEMostra(EsecuzioneInterrogazione& esecuzione, const QList<ValoreParametro>& valori) {
    // Opening replaces the rows the grids point at (and frees them when it
    // fails): the grids let go of them first.
    mostraRisultati(nullptr);
    // If this throws, the grids stay unbound and no run counts as shown, so nothing points at rows
    // that are gone.
    const QString descrizione = esecuzione.apri(valori);
    mostraRisultati(&esecuzione);
    return descrizione;
}

void TFormDebug::mostraRisultati(EsecuzioneInterrogazione* esecuzione) {
    // Done only when the run really changes. Passing null before a reopening therefore detaches
    // the report from the old rows as well.
    if (esecuzione != esecuzioneMostrata_) azzeraDatiReport();
    esecuzioneMostrata_ = esecuzione;
    while (PageControlData->count() > 1) {
        // Always takes index 1, since the later pages move up after each removal: with three pages
        // the loop runs twice and leaves "Main Data". removeTab does not delete the page, hence
        // the explicit delete, which frees its grid too.
        QWidget* pagina = PageControlData->widget(1);
        PageControlData->removeTab(1);
        delete pagina;
    }
    // The grids were deleted with their pages, so these pointers must go before seguiRigaMain can
    // use them.
    griglieSupplementari_.clear();
    grigliaMain->impostaRowSet(esecuzione ? &esecuzione->principale() : nullptr);
    grigliaMain->modello()->colonneAutomatiche();
    if (!esecuzione) return;
    // Iterates by reference because the grid keeps the address of s.righe; a copy would be gone
    // after each turn of the loop.
    for (auto& s : esecuzione->supplementari()) {
        auto* griglia = new KvaGriglia(nullptr, "grid_" + s.definizione.nome);
        griglia->impostaRowSet(&s.righe);
        griglia->modello()->impostaSolaLettura(true);
        griglia->modello()->impostaNomiCampi(true);
        auto* pagina = new QWidget;
        pagina->setObjectName("ts_" + s.definizione.nome);
        (new QVBoxLayout(pagina))->addWidget(griglia);
        PageControlData->addTab(pagina, "query_" + s.definizione.nome);
        griglieSupplementari_.push_back(griglia);
    }
}

void TFormDebug::seguiRigaMain(int riga) {
    // A change of row can also be reported while no run is shown or its statement is not open;
    // there is nothing to follow then.
    if (!esecuzioneMostrata_ || !esecuzioneMostrata_->aperta() || riga < 0) return;
    // The run updates its supplementary rows in place, so the grids keep their binding and only
    // need their models refreshed.
    esecuzioneMostrata_->seguiRigaPrincipale(riga);
    for (KvaGriglia* g : griglieSupplementari_) g->modello()->aggiorna();
}

void TFormDebug::chiusuraParametri(TExForm* finestra) {
    finestreParametri_.removeAll(QPointer<TExForm>(finestra));
    // The run can still be reached because the signal is sent at the start of the window's
    // destructor. If its rows are on show the grids let go of them now; the run of another window
    // stays on display.
    if (esecuzioneMostrata_ == &finestra->esecuzione()) mostraRisultati(nullptr);
}

// ---- registration -------------------------------------------------------------------------

namespace formdebug_interno {

// The link menus' run: the builder stays hidden and lives as long as its
// parameter window.
void avviaDaCollegamento(QWidget* owner, const QString& nomeQuery, const gestione::ParametriInterrogazione& valori) {
    if (!MDPrincipale) throw EKvaError(QStringLiteral("Modulo dati non disponibile"));
    auto* builder = new TFormDebug(owner);
    try {
        builder->Inizializza(MDPrincipale->DB2, owner, {});
        // This order is required: Inizializza gives the connection, ApriQuery empties the presets,
        // and only then may the link's values be added. They are passed as read-only.
        builder->ApriQuery(nomeQuery);
        for (const auto& [nome, valore] : valori) builder->AggiungiParametro(nome, valore, true);
        TExForm* finestra = builder->EseguiInterrogazione(true);
        // The builder is never shown, so no closing would free it; the end of the parameter window
        // does. deleteLater waits for the event loop, so the builder is not deleted in the middle
        // of that destruction.
        QObject::connect(finestra, &QObject::destroyed, builder, &QObject::deleteLater);
    } catch (...) {
        // Until the connection above is made nothing else would free the hidden builder before its
        // owner goes, so any failure deletes it and passes the error on.
        delete builder;
        throw;
    }
}

}  // namespace formdebug_interno

void registraQueryBuilder() {
    RegistroFinestre& r = registroFinestre();
    r.registraFinestra("TFormDebug",
                       [](QWidget* owner) {
                           auto* f = new TFormDebug(owner);
                           // Must come before show(), because showEvent loads the list only when a
                           // connection is set. Without the data module the window opens empty.
                           if (MDPrincipale) f->Inizializza(MDPrincipale->DB2, owner, {});
                           f->show();
                           return f;
                       },
                       Apertura::X);
    // Same start as the service below but without values, so the user fills in the parameters
    // alone.
    r.registraServizio<TFormPrincipale::FirmaInterrogazione>(
        TFormPrincipale::ServizioInterrogazione,
        [](QWidget* owner, const QString& nomeQuery) { fdi::avviaDaCollegamento(owner, nomeQuery, {}); });
    r.registraServizio<TFormGestione::FirmaInterrogazione>(
        TFormGestione::ServizioInterrogazione,
        [](QWidget* owner, const QString& nomeQuery, const gestione::ParametriInterrogazione& valori) {
            fdi::avviaDaCollegamento(owner, nomeQuery, valori);
        });
}
