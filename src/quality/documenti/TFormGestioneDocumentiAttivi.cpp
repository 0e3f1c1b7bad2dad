/*
 * Keeps the documents of one type in a single row set, documenti_, shown both by the grid and by
 * the detail panel through legami_. ApriPerModifica sets the type and carica replaces the rows; a
 * file chosen or dropped becomes a pending row that conferma writes and uploads and
 * annullaDocumento drops. Before the selection moves or the list is filtered, rigaCambiata and
 * filtra go through lasciaDocumento, which asks what to do with pending changes. The flag
 * staccato_ is raised while the code itself moves the selection, so rigaCambiata reacts just to
 * the user; after such a move mostraDettaglio must be called by hand.
 */
#include "quality/documenti/TFormGestioneDocumentiAttivi.h"
#include "core/PannelloAutoNascosto.h"
#include "shared_units/KvaUtilsFiles.h"
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/Ftp.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "quality/documenti/DocumentiAttivi.h"
#include "risorse/Aree.h"
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace doc = documentiAttivi;

namespace {

// Built anew for each upload or download from the settings MDPrincipale holds at that moment.
// Without the data module it throws, so conferma and apri stop before touching the server.
ftp::ClientFtp docServer() {
    if (!MDPrincipale) throw EKvaError(QStringLiteral("Modulo dati non disponibile"));
    return ftp::ClientFtp({MDPrincipale->FtpHost, MDPrincipale->FtpPorta, MDPrincipale->FtpUtente,
                           MDPrincipale->FtpPassword});
}

}  // namespace

// The order matters. legami_ and tipologie_ must exist before creaDettagli binds the editors to
// them, the layout before creaFiltro adds the filter row to it, and the grid before its panel is
// placed. The details dock is declared as self-hiding by its object name, so that comes after
// creaDettagli.
TFormGestioneDocumentiAttivi::TFormGestioneDocumentiAttivi(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormGestioneDocumentiAttivi");
    setWindowTitle(doc::TitoloFinestra);
    Connection& db = ConnessionePrincipale();
    legami_ = new LegameCampi(this);
    tipologie_ = ListaLookup::crea(db,
                                   "SELECT codice_tipo_documento, nome_tipo_documento FROM documentazione_tipologia"
                                   " ORDER BY codice_tipo_documento",
                                   "codice_tipo_documento", "nome_tipo_documento");
    // Gives the set its columns before creaGriglia passes its address to the grid. No type is
    // chosen yet: tipo_ stays null, and aggiungiFile does nothing, until ApriPerModifica sets it.
    documenti_ = doc::leggiDocumenti(db, QVariant());
    // The bar holds only "Esci".
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaFiltro(AreaGestione());
    creaGriglia(AreaGestione());
    layout->addWidget(gridDocumenti->parentWidget(), 1);
    creaDettagli();
    creaRegistro();
    PannelloAutoNascosto::Dichiara(this, {{"dpDettagliDocumento", Qt::RightDockWidgetArea}});
    mostraDettaglio(-1);
    SetStato(fgIniziale);
}

// The grid and legami_ hold the address of documenti_. As a member it is destroyed before the base
// class deletes the child widgets, so both are detached here, while it is still alive.
TFormGestioneDocumentiAttivi::~TFormGestioneDocumentiAttivi() {
    gridDocumenti->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void TFormGestioneDocumentiAttivi::creaFiltro(QWidget* genitore) {
    auto* filtro = new QWidget(genitore);
    filtro->setObjectName("FiltroDocumenti");
    auto* l = new QHBoxLayout(filtro);
    editFiltroTitolo = new QLineEdit(filtro);
    editFiltroTitolo->setObjectName("editFiltroTitolo");
    editFiltroNomeFile = new QLineEdit(filtro);
    editFiltroNomeFile->setObjectName("editFiltroNomeFile");
    btnFiltra = new QPushButton("Filtra", filtro);
    btnFiltra->setObjectName("btnFiltra");
    l->addWidget(new QLabel("Titolo", filtro));
    l->addWidget(editFiltroTitolo, 1);
    l->addWidget(new QLabel("Nome File", filtro));
    l->addWidget(editFiltroNomeFile, 1);
    l->addWidget(btnFiltra);
    // Relies on the parent already having a QVBoxLayout, which the constructor creates first. The
    // grid panel is added afterwards and so ends up below the filter.
    static_cast<QVBoxLayout*>(genitore->layout())->addWidget(filtro);
    connect(btnFiltra, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { filtra(); }); });
}

void TFormGestioneDocumentiAttivi::creaGriglia(QWidget* genitore) {
    auto* pannello = new QWidget(genitore);
    pannello->setObjectName("Documenti");
    auto* l = new QHBoxLayout(pannello);
    gridDocumenti = new KvaGriglia(pannello, "gridDocumenti");
    gridDocumenti->impostaRowSet(&documenti_);
    KvaRowSetModel* m = gridDocumenti->modello();
    // Title and ente are the columns marked as editable, so a row can become pending from the grid
    // as well as from the detail panel. File name, revision and dates are set when the row is made
    // and are read-only in the panel too.
    m->impostaColonne({colonnaGriglia("nome_tipo_documento", "Tipo", 120),
                       colonnaGriglia("nome_file", "File", 160),
                       colonnaGriglia("titolo_documento", "Titolo", 220, {.modificabile = true}),
                       colonnaGriglia("ente", "Ente", 110, {.modificabile = true}),
                       colonnaGriglia("revisione", "Rev", 40),
                       colonnaGriglia("data_e_ora_creazione", "Creato il", 85, {.formato = {.formatoData = "dd/MM/yyyy"}}),
                       colonnaGriglia("data_e_ora_modifica", "Modificato il", 85, {.formato = {.formatoData = "dd/MM/yyyy"}})});
    connect(gridDocumenti, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiProtetto([this, r] { rigaCambiata(r); }); });
    // One half of the link between the two views: an edit in a grid cell reloads the editors. The
    // other half is in creaDettagli, where an edit in the panel refreshes the grid row.
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { mostraDettaglio(gridDocumenti->rigaCorrente()); });
    // In a scrolling view the drag events arrive at the viewport, not at the view itself, so both
    // the drop permission and the event filter belong there.
    gridDocumenti->vista()->viewport()->setAcceptDrops(true);
    gridDocumenti->vista()->viewport()->installEventFilter(this);

    navBarDocumenti = new TFrameNavBarGriglia(pannello);
    navBarDocumenti->setObjectName("NavBarDocumenti");
    navBarDocumenti->ImpostaGriglia(gridDocumenti);
    navBarDocumenti->ImpostaTitoloStampa("Elenco Documenti Attivi");
    // Rows come only from files; "Revisiona" and "Elimina" do nothing here.
    navBarDocumenti->nbgRighe->setVisible(false);
    actApri = new QAction("Apri...", this);
    actApri->setObjectName("nbiApri");
    actAggiungi = new QAction("Aggiungi", this);
    actAggiungi->setObjectName("nbiAggiungiDocumento");
    navBarDocumenti->nbgAusiliario1->intestazione()->setText("Azioni Documenti");
    navBarDocumenti->nbgAusiliario1->aggiungiVoce(actApri);
    navBarDocumenti->nbgAusiliario1->aggiungiVoce(actAggiungi);
    navBarDocumenti->nbgAusiliario1->setVisible(true);
    // Cuts the navigation bar's own handler from the print action; otherwise a click would run it
    // in addition to stampa, which prints with the report template.
    disconnect(navBarDocumenti->nbiStampa, nullptr, navBarDocumenti, nullptr);
    connect(navBarDocumenti->nbiStampa, &QAction::triggered, this, [this] { eseguiProtetto([this] { stampa(); }); });
    connect(actApri, &QAction::triggered, this, [this] { eseguiProtetto([this] { apri(); }); });
    connect(actAggiungi, &QAction::triggered, this, [this] { eseguiProtetto([this] { aggiungi(); }); });
    l->addWidget(gridDocumenti, 1);
    l->addWidget(navBarDocumenti);
}

void TFormGestioneDocumentiAttivi::creaDettagli() {
    dpDettagli = new QDockWidget("Dettagli Documento", this);
    dpDettagli->setObjectName("dpDettagliDocumento");
    auto* pannello = new QWidget(dpDettagli);
    auto* f = new QFormLayout(pannello);
    auto edit = [&](const QString& nome) {
        auto* e = new QLineEdit(pannello);
        e->setObjectName(nome);
        return e;
    };
    auto etichetta = [&](const QString& testo, QWidget* w) {
        auto* l = new QLabel(testo, pannello);
        f->addRow(l, w);
        return l;
    };
    cbTipoDocumento = new QComboBox(pannello);
    cbTipoDocumento->setObjectName("cbTipoDocumento");
    editTitolo = edit("editTitoloDocumento");
    editNomeFile = edit("editNomeFile");
    editNomeFile->setReadOnly(true);
    editRevisione = edit("editRevisione");
    editRevisione->setReadOnly(true);
    editUtente = edit("editUtente");
    editUtente->setReadOnly(true);
    editCreato = new KvaEditData(pannello);
    editCreato->setObjectName("editCreatoIl");
    editCreato->impostaSolaLettura(true);
    editModificato = new KvaEditData(pannello);
    editModificato->setObjectName("editModificatoIl");
    editModificato->impostaSolaLettura(true);
    editEnte = edit("editEnte");
    // Each binding takes the editor, the column and its label. The names must match the columns
    // leggiDocumenti returns. The type editor stores the code and shows the description from
    // tipologie_.
    legami_->lookup(cbTipoDocumento, "codice_tipo_documento", tipologie_, etichetta("Tipo Documento", cbTipoDocumento));
    legami_->testo(editTitolo, "titolo_documento", etichetta("Titolo Documento", editTitolo));
    legami_->testo(editNomeFile, "nome_file", etichetta("Nome File", editNomeFile));
    legami_->testo(editRevisione, "revisione", etichetta("Revisione", editRevisione));
    legami_->testo(editUtente, "nome_utente", etichetta("Utente", editUtente));
    legami_->data(editCreato, "data_e_ora_creazione", etichetta("Creato il", editCreato));
    legami_->data(editModificato, "data_e_ora_modifica", etichetta("Modificato il", editModificato));
    legami_->testo(editEnte, "ente", etichetta("Ente", editEnte));
    connect(legami_, &LegameCampi::modificato, this,
            [this] { gridDocumenti->modello()->rigaCambiata(gridDocumenti->rigaCorrente()); });
    btnConferma = new QPushButton("Conferma", pannello);
    btnConferma->setObjectName("btnConferma");
    btnAnnullaDocumento = new QPushButton("Annulla", pannello);
    btnAnnullaDocumento->setObjectName("btnAnnullaDocumento");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnConferma);
    pulsanti->addWidget(btnAnnullaDocumento);
    f->addRow(pulsanti);
    connect(btnConferma, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { conferma(); }); });
    connect(btnAnnullaDocumento, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { annullaDocumento(); }); });
    dpDettagli->setWidget(pannello);
    addDockWidget(Qt::RightDockWidgetArea, dpDettagli);
}

// The registry is initialised, then given its definition, and opened last, once it is also known
// as the form's main registry.
void TFormGestioneDocumentiAttivi::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroTipologie = aggiungiRegistro(
        "Tipologie Documenti", "dockRegistroTipologie", "frameRegistroTipologie", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(doc::registroTipologie());
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

void TFormGestioneDocumentiAttivi::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.8);
}

// ---- showing -----------------------------------------------------------------------------

void TFormGestioneDocumentiAttivi::carica() {
    staccato_ = true;
    // The editors let go of the old rows before these are replaced. The flag keeps the selection
    // changes caused by the replacement away from rigaCambiata, and mostraDettaglio then binds the
    // row that ended up current.
    legami_->impostaRowSet(nullptr);
    gridDocumenti->modello()->sostituisci(doc::leggiDocumenti(ConnessionePrincipale(), tipo_, editFiltroTitolo->text(),
                                                              editFiltroNomeFile->text()));
    staccato_ = false;
    mostraDettaglio(gridDocumenti->rigaCorrente());
}

// Binds the editors to the row, or to nothing when it is out of range, as with -1 on an empty
// list. When the same row is already bound it just reloads the values, which is the case after
// each edit made in the grid.
void TFormGestioneDocumentiAttivi::mostraDettaglio(int riga) {
    rigaDettaglio_ = riga;
    const bool c = riga >= 0 && riga < documenti_.rowCount();
    if (!legami_->rowSet() || legami_->riga() != riga || !c) legami_->impostaRowSet(c ? &documenti_ : nullptr, std::max(riga, 0));
    legami_->carica();
}

// With changes pending, the selection first goes back to the row being left, because conferma and
// annullaDocumento both work from the grid's current row. If confirming throws, the move to the
// new row never happens and the user stays on the unsaved document.
void TFormGestioneDocumentiAttivi::rigaCambiata(int riga) {
    if (staccato_ || riga == rigaDettaglio_) return;
    const int prima = rigaDettaglio_;
    if (documenti_.hasPendingUpdates()) {
        staccato_ = true;
        gridDocumenti->impostaRigaCorrente(prima);
        staccato_ = false;
        if (!lasciaDocumento()) return;
        // Dropping pending rows can shorten the list. With five stored rows and two pending ones
        // at 5 and 6, leaving 5 for 6 and answering No leaves rows 0 to 4, so the target becomes
        // 4.
        if (riga >= documenti_.rowCount()) riga = documenti_.rowCount() - 1;
        staccato_ = true;
        gridDocumenti->impostaRigaCorrente(riga);
        staccato_ = false;
    }
    mostraDettaglio(riga);
}

// Si confirms, No drops the pending changes; false when confirming failed.
bool TFormGestioneDocumentiAttivi::lasciaDocumento() {
    if (!documenti_.hasPendingUpdates()) return true;
    // The answer concerns the whole row set, not just the current row: either branch deals with
    // each pending change. A failure in conferma leaves as an exception, which eseguiProtetto
    // handles for the callers.
    if (Dlg::MessaggioDlg(doc::MsgSalvare, Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi) {
        conferma();
    } else {
        annullaDocumento();
    }
    return true;
}

void TFormGestioneDocumentiAttivi::closeEvent(QCloseEvent* evento) {
    // The text still being typed has to reach the row before the check for pending updates, or
    // closing could lose it without asking.
    legami_->confermaEditorAttivo();
    if (documenti_.hasPendingUpdates() && !eseguiProtetto([this] { lasciaDocumento(); })) {
        evento->ignore();   // the confirmation failed: the document is still there to save
        return;
    }
    TFormGestione::closeEvent(evento);
}

// Takes over drags that carry URLs and drops that carry local files; anything else goes on to the
// base class. URLs that are not local files are skipped, since only a path on disk can be uploaded
// later.
bool TFormGestioneDocumentiAttivi::eventFilter(QObject* oggetto, QEvent* evento) {
    if (gridDocumenti && oggetto == gridDocumenti->vista()->viewport()) {
        if (evento->type() == QEvent::DragEnter || evento->type() == QEvent::DragMove) {
            // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so the one cast
            // serves either.
            auto* e = static_cast<QDropEvent*>(evento);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (evento->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(evento);
            QStringList percorsi;
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile()) percorsi << u.toLocalFile();
            if (!percorsi.isEmpty()) {
                eseguiProtetto([this, percorsi] { rilascioFile(percorsi); });
                e->acceptProposedAction();
                return true;
            }
        }
    }
    return TFormGestione::eventFilter(oggetto, evento);
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormGestioneDocumentiAttivi::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    tipo_ = Parametri.value(0);
    carica();
}

void TFormGestioneDocumentiAttivi::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    annullaDocumento();
}

// The question comes before the reload because carica throws the current rows away.
void TFormGestioneDocumentiAttivi::filtra() {
    if (!lasciaDocumento()) return;
    carica();
}

void TFormGestioneDocumentiAttivi::aggiungi() {
    const QStringList file = ChiediFileApri(QStringLiteral("Aggiungi"), QStringLiteral("Tutti i file (*)"));
    if (!file.isEmpty()) aggiungiFile(file.first());
}

bool TFormGestioneDocumentiAttivi::rilascioFile(const QStringList& percorsi) {
    const QString file = doc::primoFile(percorsi);
    if (file.isEmpty()) return false;
    aggiungiFile(file);
    return true;
}

// Adds a pending row without asking about others already pending, so several files can be added
// and confirmed together. Nothing is done while no type is chosen or the data module is absent.
void TFormGestioneDocumentiAttivi::aggiungiFile(const QString& percorso) {
    if (tipo_.isNull() || !MDPrincipale) return;
    PannelloAutoNascosto::Di(dpDettagli)->Fissa(true);
    // The set now has a pending change, so without the flag selecting the new row would make
    // rigaCambiata ask whether to save it.
    staccato_ = true;
    const int r = doc::nuovoDocumento(documenti_, tipo_, percorso, MDPrincipale->DB2.parametri().utente,
                                      MDPrincipale->DB2.oggi());
    // The type's name comes from the query for stored rows; a new row has to be given it for the
    // grid to show it.
    documenti_.setValue(r, "nome_tipo_documento", tipologie_->descrizioneDi(tipo_));
    gridDocumenti->modello()->aggiorna();
    gridDocumenti->impostaRigaCorrente(r);
    staccato_ = false;
    mostraDettaglio(r);
}

void TFormGestioneDocumentiAttivi::conferma() {
    // Pushes the active editor's text into the row first, so that it counts as pending and is
    // written with the rest.
    legami_->confermaEditorAttivo();
    if (!documenti_.hasPendingUpdates()) return;
    const int riga = gridDocumenti->rigaCorrente();
    // Throws when the upload or the writing fails. The lines below are then skipped, and selection
    // and panel stay on the pending document.
    doc::conferma(ConnessionePrincipale(), docServer(), documenti_);
    gridDocumenti->modello()->aggiorna();
    staccato_ = true;
    gridDocumenti->impostaRigaCorrente(riga);
    staccato_ = false;
    mostraDettaglio(riga);
}

// Drops the pending changes of the whole set, not of one row. The editors are detached first
// because their row may be a pending one that is about to disappear.
void TFormGestioneDocumentiAttivi::annullaDocumento() {
    const int riga = gridDocumenti->rigaCorrente();
    staccato_ = true;
    legami_->impostaRowSet(nullptr);
    documenti_.cancelUpdates();
    gridDocumenti->modello()->aggiorna();
    // With rows 0 to 4 stored and a pending row 5 current, min(5, 4) selects 4; when no row is
    // left the result is -1, meaning no selection.
    gridDocumenti->impostaRigaCorrente(std::min(riga, documenti_.rowCount() - 1));
    staccato_ = false;
    mostraDettaglio(gridDocumenti->rigaCorrente());
}

void TFormGestioneDocumentiAttivi::apri() {
    const int riga = gridDocumenti->rigaCorrente();
    if (riga < 0) return;
    const int id = documenti_.at(riga, "id_file").asInteger();
    // An id of 0 marks a pending document, which has no copy on the server yet.
    if (id == 0) return;
    try {
        const QString percorso =
            doc::scarica(docServer(), id, documenti_.at(riga, "nome_file").asString(),
                         KvaUtilsFiles::CartellaPrivata(QStringLiteral("documenti")));
        ApriUrl(QUrl::fromLocalFile(percorso));
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(doc::MsgAccesso + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
}

// Prints the rows as the grid holds them, with the current type and filter, because the report
// receives documenti_ itself and not a new query.
void TFormGestioneDocumentiAttivi::stampa() {
    QFile modello(KvaDBUtils::GetPercorsoReport(doc::NomeReport));
    if (!modello.open(QIODevice::ReadOnly))
        throw EKvaError(QStringLiteral("Errore:report %1 non trovato!").arg(doc::NomeReport));
    report_.CaricaDaTesto(QString::fromUtf8(modello.readAll()));
    report_.ImpostaNome(QStringLiteral("elenco_documenti_attivi"));
    report_.ImpostaDataset("frxDBDocumenti", &documenti_);
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(ConnessionePrincipale()));
    report_.ImpostaVariabile("TipologiaSelezionata", tipologie_->descrizioneDi(tipo_));
    logoReport::ImpostaLoghiDocumento(report_);
    TFormAnteprimaReport::Mostra(report_, this);
}
