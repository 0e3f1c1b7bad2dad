/*
 * Builds the supplier window and keeps its header fields, its four tab pages and its registry list
 * working on one supplier at a time. leggiTestata or nuovaTestata fills dati_, then mostraTutto
 * gives it to the field bindings and the frames. Edits reach the window through
 * ImpostaDatiModificati, and salvaDati checks and numbers the rows before the base writes every
 * registered part. The bindings, the site frame and the bank frame work on row sets inside dati_,
 * so they must be built after it and detached before it goes. The registry runs its own query,
 * whose fixed condition comes from the two selectors above the list.
 */
#include "masterdata/fornitori/TFormFornitori.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"
#include "masterdata/fornitori/TFrameArticoliFornitore.h"
#include "masterdata/fornitori/TFrameQualitaFornitore.h"
#include "masterdata/soggetti/CampiSoggetto.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace campi = soggetti::campi;
using campi::campo;

// The order of the steps matters. legami_ and the two payment lists must exist before the fields
// and pages that bind to them, and the frames must exist before their save parts can be added. The
// registry and the print menu come after the pages, and avviaSenzaRecord runs last, when every
// widget is in place.
TFormFornitori::TFormFornitori(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_soggetto"), QStringLiteral("Fornitori")) {
    setObjectName("TFormFornitori");
    legami_ = new LegameCampi(this);
    creaListe();

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbIntestazione);
    creaPagine();
    layout->addWidget(schede, 1);
    fornitori::aggiungiParti(Salvataggio(), dati_);
    // The version comes with the supplier's row.
    dichiaraTipo(soggetti::TipoSoggetto, &dati_.versione);
    // The article and quality frames add their own parts to this window's save, so their pending
    // rows are written or rolled back together with the supplier's.
    frameArticoli->aggiungiParti(Salvataggio());
    frameQualita->aggiungiParti(Salvataggio());
    // dati_ only borrows this address: the quality frame owns the evaluation. Code that is given
    // dati_ alone can then reach the evaluation on screen.
    dati_.valutazione = &frameQualita->valutazioneMostrata();
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    creaRegistro();
    frameArticoli->creaRegistroArticoli(this);
    creaStampa();
    creaAllegati();

    schede->setCurrentIndex(0);
    avviaSenzaRecord();
}

// C++ destroys dati_ after this body but before the base class, while the child widgets live until
// the QWidget base deletes them. Without the three calls, the widgets would for a while refer to
// row sets that no longer exist.
TFormFornitori::~TFormFornitori() {
    // The bindings and grids let go of dati_ before the base destroys them.
    legami_->impostaRowSet(nullptr);
    // Only these two frames were constructed on lists of dati_. The article and quality frames
    // received just a host and a parent, and are loaded by code.
    frameSedi->scollega();
    frameBanche->scollega();
}

// ---- building ---------------------------------------------------------------------------

void TFormFornitori::creaListe() {
    // The shared pointers are kept as members and handed to the lookup bindings in
    // creaAmministrazione, so this must run before creaPagine.
    termini_ = campi::listaTerminiPagamento(ConnessionePrincipale());
    modalita_ = campi::listaModalitaPagamento(ConnessionePrincipale());
}

// Creates the header fields first and binds them afterwards. campo hands back each label through
// its last argument, and the binding takes that label along with the field and its column name.
void TFormFornitori::creaTestata() {
    gbIntestazione = new QGroupBox("Intestazione", AreaGestione());
    gbIntestazione->setObjectName("gbIntestazione");
    auto* g = new QGridLayout(gbIntestazione);
    QLabel *lCodice, *lRagione, *lEmail, *lSito, *lFiscale;
    editCodiceFornitore =
        campo<QLineEdit>(g, gbIntestazione, "editCodiceFornitore", "Codice Fornitore", 0, 0, &lCodice);
    editRagioneSociale =
        campo<QLineEdit>(g, gbIntestazione, "editRagioneSociale", "Ragione Sociale", 0, 1, &lRagione);
    editEmail = campo<QLineEdit>(g, gbIntestazione, "editEmail", "E-mail", 1, 0, &lEmail);
    cbAncheCliente = campi::casella(g, gbIntestazione, "cbAncheCliente", "Anche Cliente", 1, 1);
    editSitoWeb = campo<QLineEdit>(g, gbIntestazione, "editSitoWeb", "Sito web", 2, 0, &lSito);
    // legami_ is passed in because the helper binds the prefix and the number itself, which is why
    // neither appears among the bindings below.
    const campi::CampiPartitaIva iva = campi::partitaIva(g, gbIntestazione, *legami_, 2, 1);
    editPrefissoPiva = iva.prefisso;
    editPartitaIva = iva.numero;
    editCodiceFiscale = campo<QLineEdit>(g, gbIntestazione, "editCodiceFiscale", "Codice fiscale", 3, 0, &lFiscale);
    cbSoggettoAttivo = campi::casella(g, gbIntestazione, "cbSoggettoAttivo", "Soggetto Attivo", 3, 1);
    auto* lNote = new QLabel("Note", gbIntestazione);
    memoNote = new QPlainTextEdit(gbIntestazione);
    memoNote->setObjectName("memoNote");
    // Caps the memo at four text lines: with a line spacing of 16 pixels it grows no taller than
    // 64.
    memoNote->setMaximumHeight(memoNote->fontMetrics().lineSpacing() * 4);
    g->addWidget(lNote, 4, 0);
    g->addWidget(memoNote, 4, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    campi::maiuscolo(legami_->testo(editCodiceFornitore, "codice_soggetto", lCodice).lunghezzaMassima(20));
    legami_->testo(editRagioneSociale, "nome_soggetto", lRagione).lunghezzaMassima(50).larghezzaCaratteri(40);
    // Room for a pasted "mailto:" before the stored characters.
    legami_->testo(editEmail, "email", lEmail).lunghezzaMassima(57).larghezzaCaratteri(30);
    legami_->testo(editSitoWeb, "sito_web", lSito).lunghezzaMassima(50).larghezzaCaratteri(30);
    campi::maiuscolo(legami_->testo(editCodiceFiscale, "codice_fiscale", lFiscale).lunghezzaMassima(16));
    legami_->booleano(cbAncheCliente, "cliente");
    legami_->booleano(cbSoggettoAttivo, "soggetto_attivo");
    legami_->testoLungo(memoNote, "note_soggetto", lNote);
    // Pairs with the limit of 57 set on the field: the prefix takes 7 characters, which leaves 50
    // for the address once it is removed.
    campi::togliPrefisso(editEmail, "mailto:");
}

// What a frame may ask of this window: the current code, marking the record as modified, and
// running an action under the window's error handling. The code is read from the edit field, not
// from dati_, so a frame sees what is typed at that moment.
OspiteFrameSoggetto TFormFornitori::ospiteFrame() {
    return {[this] { return editCodiceFornitore->text(); }, [this] { ImpostaDatiModificati(); },
            [this](const std::function<void()>& f) { eseguiProtetto(f); }};
}

// The order of addTab fixes the tab indexes: "Sedi" is index 0, the page that the constructor and
// the first showing select.
void TFormFornitori::creaPagine() {
    schede = new QTabWidget(AreaGestione());
    schede->setObjectName("pcFornitore");
    tsSedi = creaSedi();
    schede->addTab(tsSedi, "Sedi");
    tsAmministrazione = creaAmministrazione();
    schede->addTab(tsAmministrazione, "Amministrazione");
    frameArticoli = new TFrameArticoliFornitore(ospiteFrame(), schede);
    schede->addTab(frameArticoli, "Articoli per Fornitore");
    frameQualita = new TFrameQualitaFornitore(ospiteFrame(), schede);
    frameQualita->setObjectName("tsQualita");
    schede->addTab(frameQualita, "Qualità");
}

// The frame edits dati_.indirizzi and dati_.contatti directly, so there is nothing to copy back
// before a save. The grid and edit pointers taken from it are shortcuts to widgets the frame owns.
QWidget* TFormFornitori::creaSedi() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsSedi");
    auto* layout = new QVBoxLayout(pagina);
    TFrameIndirizziContatti::Opzioni opzioni;
    opzioni.didascaliaSettore = "Settore/Ufficio";
    opzioni.didascaliaContattoDocumenti = "Contatto per Invio Ordini";
    frameSedi = new TFrameIndirizziContatti(dati_.indirizzi, dati_.contatti, ospiteFrame(), opzioni, pagina);
    gridIndirizzi = frameSedi->gridIndirizzi;
    gridContatti = frameSedi->gridContatti;
    editCitta = frameSedi->editCitta;
    editContatto = frameSedi->editContatto;
    layout->addWidget(frameSedi);
    return pagina;
}

QWidget* TFormFornitori::creaAmministrazione() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsAmministrazione");
    auto* layout = new QGridLayout(pagina);
    TFrameBancheSoggetto::Opzioni opzioni;
    opzioni.ruolo = soggetti::Ruolo::Fornitore;
    frameBanche = new TFrameBancheSoggetto(dati_.banche, dati_.soloBancheAttive, ospiteFrame(), opzioni, pagina);
    // Every account of the supplier is listed, obsolete ones too: no switch.
    frameBanche->nbiBancheAttive->setVisible(false);
    layout->addWidget(frameBanche, 0, 0, 1, 4);
    QLabel *lTermini, *lModalita;
    comboTerminiPagamento =
        campo<QComboBox>(layout, pagina, "comboTerminiPagamento", "Termini Pagamento", 1, 0, &lTermini);
    comboModalitaPagamento =
        campo<QComboBox>(layout, pagina, "comboModalitaPagamento", "Modalità Pagamento", 1, 1, &lModalita);
    // Both lists must already be loaded by creaListe. AggiornaDati later refreshes them through
    // legami_.
    legami_->lookup(comboTerminiPagamento, "codice_termine_pagamento", termini_, lTermini);
    legami_->lookup(comboModalitaPagamento, "codice_modalita_pagamento", modalita_, lModalita);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    return pagina;
}

void TFormFornitori::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroFornitori = aggiungiRegistro(
        "Registro Fornitori", "dockRegistroFornitori", "frameRegistroFornitori", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // DISTINCT is needed because the join with the contacts repeats a supplier once per contact:
    // one with three contacts gives three equal rows, listed as one.
    r->ImpostaCampi("DISTINCT codice_soggetto,nome_soggetto,tipo,valutazione, soggetto_attivo");
    // The subselect exposes only soggetto_attivo besides the join key, so the other columns of
    // clienti_fornitori cannot make an unqualified name ambiguous. The contacts are joined for the
    // "contatto" filter, with a LEFT JOIN so that a supplier without contacts stays in the list.
    r->ImpostaTabella("qualificazione_fornitori  JOIN (SELECT codice_soggetto, soggetto_attivo FROM clienti_fornitori)"
                      " AS foo USING (codice_soggetto)  LEFT JOIN clienti_fornitori_contatti USING (codice_soggetto)");
    // Must agree with the starting values given to the selectors below, "Tutti" and checked. They
    // are set before their signals are connected, so nothing else would bring the condition into
    // line.
    r->ImpostaCondizioneFissa(fornitori::condizioneRegistro(fornitori::Tipologia::Tutti, true));
    r->ImpostaOrdinamento("codice_soggetto");
    r->AggiungiColonna("codice_soggetto", "Codice", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Fornitore", false, true, 200);
    r->AggiungiColonna("valutazione", "Punti", false, false, 60);
    r->AggiungiColonna("tipo", "Qualificazione", false, true, 60);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Fornitore");
    r->AggiungiFiltro("codice_soggetto", "Codice Fornitore");
    r->AggiungiFiltro("nome_soggetto", "Nome Fornitore");
    r->AggiungiFiltro("contatto", "Nome Contatto");
    RowSet* righe = &r->GetQueryRegistro();
    // The lambda keeps a pointer to the registry's own rows and reads them at each call. The
    // guards give no style for a row out of range or while the result has no "tipo" column.
    r->GetVistaGriglia()->modello()->impostaStileRiga([righe](int riga) {
        if (riga < 0 || riga >= righe->rowCount() || righe->indexOf("tipo") < 0) return QString();
        return fornitori::stileQualificazione(righe->value(riga, "tipo"));
    });
    AssociatedRegistroPrincipale = r;

    // The two selectors sit above the list, in the same dock.
    auto* dock = findChild<QDockWidget*>("dockRegistroFornitori");
    // The dock holds a single widget, so a container takes that place and the registry moves into
    // it beneath the selectors.
    auto* contenitore = new QWidget(dock);
    contenitore->setObjectName("pnlRegistroFornitori");
    dock->setWidget(contenitore);
    auto* colonna = new QVBoxLayout(contenitore);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* riga = new QHBoxLayout;
    comboTipologia = new QComboBox(contenitore);
    comboTipologia->setObjectName("cbTipologia");
    comboTipologia->addItems(fornitori::VociTipologia);
    comboTipologia->setCurrentText("Tutti");
    auto* lTipologia = new QLabel("Tipologia", contenitore);
    lTipologia->setBuddy(comboTipologia);
    riga->addWidget(lTipologia);
    riga->addWidget(comboTipologia, 1);
    colonna->addLayout(riga);
    cbSoloFornitoriAttivi = new QCheckBox("Solo Fornitori Attivi", contenitore);
    cbSoloFornitoriAttivi->setObjectName("cbSoloFornitoriAttivi");
    cbSoloFornitoriAttivi->setChecked(true);
    colonna->addWidget(cbSoloFornitoriAttivi);
    colonna->addWidget(r, 1);
    // A widget that is replaced in its dock and given another parent can be left hidden, so it is
    // shown explicitly.
    r->show();
    // Changing the class queries at once and so runs under eseguiProtetto; the check box only
    // stores a condition.
    connect(comboTipologia, &QComboBox::currentTextChanged, this,
            [this](const QString& voce) { eseguiProtetto([this, voce] { impostaTipologia(voce); }); });
    connect(cbSoloFornitoriAttivi, &QCheckBox::toggled, this, [this](bool v) { impostaSoloFornitoriAttivi(v); });
    // Opened last, once the fields, table, condition, columns and filters are all set.
    r->Apri();
}

void TFormFornitori::creaStampa() {
    menuStampa = new QMenu(this);
    menuStampa->setObjectName("menuStampa");
    actSchedaFornitore = menuStampa->addAction("&Scheda Fornitore");
    actSchedaFornitore->setObjectName("actSchedaFornitore");
    actVerbaleQualificazione = menuStampa->addAction("Verbale di Qualificazione");
    actVerbaleQualificazione->setObjectName("actVerbaleQualificazione");
    connect(actVerbaleQualificazione, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { stampaVerbale(); }); });
    connect(actSchedaFornitore, &QAction::triggered, this, [this] { eseguiProtetto([this] { actStampaExecute(); }); });
    btnStampa->setMenu(menuStampa);
    // A click on the button opens the menu at once, so printing starts only from one of its two
    // entries.
    btnStampa->setPopupMode(QToolButton::InstantPopup);
}

// frameAllegati is filled in by the call, and both pointers stay null when the frame's class is
// not registered.
void TFormFornitori::creaAllegati() {
    // The attachments frame writes at once.
    dockAllegati =
        pannelloAllegati::CreaDock(this, "dockAllegati", "allegati_x_fornitori", "codice_soggetto", frameAllegati);
}

// ---- showing --------------------------------------------------------------------------------

void TFormFornitori::mostraTutto() {
    // Sites and accounts are already in dati_ and only need displaying, while the last two frames
    // read their own rows for the code that was loaded.
    legami_->impostaRowSet(&dati_.fornitore);
    legami_->carica();
    frameSedi->mostra();
    frameBanche->mostra();
    frameArticoli->carica(dati_.codiceLetto());
    frameQualita->caricaFornitore(dati_.codiceLetto());
}

void TFormFornitori::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    // When this returns false the window was already sized once, and the tab the user left open is
    // kept.
    if (!dimensionaAllaPrimaApertura(0.9, 0.8)) return;
    schede->setCurrentIndex(0);
    ApplicaDiritti();
}

// ---- registry ----------------------------------------------------------------------------

void TFormFornitori::impostaTipologia(const QString& voce) {
    // Reads the check box too, so a change to it that was still waiting takes effect here:
    // clearing the box and then choosing a class applies both.
    frameRegistroFornitori->ImpostaCondizioneFissa(
        fornitori::condizioneRegistro(fornitori::tipologiaDaVoce(voce), cbSoloFornitoriAttivi->isChecked()));
    frameRegistroFornitori->RefreshFiltro();
}

// Uses the argument, not the check box. A direct call leaves the box as it is, and the next
// impostaTipologia rebuilds the condition from the box.
void TFormFornitori::impostaSoloFornitoriAttivi(bool soli) {
    // Applied at the next filtering.
    frameRegistroFornitori->ImpostaCondizioneFissa(
        fornitori::condizioneRegistro(fornitori::tipologiaDaVoce(comboTipologia->currentText()), soli));
}

// ---- the form protocol ------------------------------------------------------------------

void TFormFornitori::leggiTestata(const QString& codice) { fornitori::carica(ConnessionePrincipale(), dati_, codice); }

void TFormFornitori::nuovaTestata() { fornitori::nuovo(ConnessionePrincipale(), dati_); }

QWidget* TFormFornitori::campoNuovo() const { return editCodiceFornitore; }

// Without the attachments frame there is nothing to follow the record.
void TFormFornitori::recordMostrato(const QString& codice) {
    if (frameAllegati) frameAllegati->MostraAllegatiDi(codice);
}

void TFormFornitori::ApriPerInserimento(const ParametriGestione& Parametri) {
    if (comboTipologia->currentText() != QLatin1String("Tutti")) {
        {
            // Keeps the change from reaching the connected slot, so the list is filtered once, by
            // the direct call below, and an error goes to this method's caller.
            const QSignalBlocker blocco(comboTipologia);
            comboTipologia->setCurrentText("Tutti");
        }
        impostaTipologia(comboTipologia->currentText());
        // Reading the list again dropped its blank insert row.
        frameRegistroFornitori->ImpostaRigaInserimento(true);
    }
    // Comes before the selector is disabled, because a state change made inside it passes through
    // SetStato, which would enable the selector again.
    TFormRegistro::ApriPerInserimento(Parametri);
    // Until the state next changes.
    comboTipologia->setEnabled(false);
}

void TFormFornitori::salvaDati() {
    // Text still in an open editor has to reach dati_ first, or the checks and the write would
    // miss it.
    legami_->confermaEditorAttivo();
    frameSedi->confermaEditorAttivo();
    Connection& db = ConnessionePrincipale();
    // No result is tested, so a refusal has to leave by exception; then no account is numbered and
    // nothing is written.
    fornitori::valida(db, dati_);
    // New accounts need their numbers before the base writes them.
    frameBanche->numera(db);
    // The lines after this run only when the write did not throw; they bring the frames and the
    // title in line with the stored rows.
    TFormRegistro::salvaDati();
    frameQualita->dopoSalvataggio();
    frameSedi->righeCambiate();
    frameBanche->righeCambiate();
    setWindowTitle(fornitori::didascaliaSalvato(dati_));
}

void TFormFornitori::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    // The list is not read again: a new supplier shows at the next filtering.
    if (!eraNuovo) frameRegistroFornitori->AggiornaRiga("codice_soggetto", chiave);
}

void TFormFornitori::SetStato(TFormGestioneStato Value) {
    TFormRegistro::SetStato(Value);
    // fgIniziale leaves the selector as it is; any other state ends the lock set by
    // ApriPerInserimento.
    if (Value != fgIniziale) comboTipologia->setEnabled(true);
}

// Works in the caller's unit of work, so the steps of the deletion succeed or fail together. It
// uses the code as loaded, not what the edit field now holds.
void TFormFornitori::eliminaSalvato(UnitOfWork& uow) { fornitori::elimina(uow, codiceSalvato()); }

bool TFormFornitori::eliminazioneRifiutata(const EKvaError& e) {
    KvaMessageDialog::MessaggioDlg(fornitori::MessaggioEliminazione + e.messaggio(), KvaMessageDialog::TipoErrore,
                                   KvaMessageDialog::Ok);
    return true;
}

// The base refreshes first, then the choice lists of the header, article and quality pages are
// read again.
void TFormFornitori::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    legami_->ricaricaListe();
    frameArticoli->ricaricaListe();
    frameQualita->ricaricaListe();
}

// ---- printing -------------------------------------------------------------------------------

bool TFormFornitori::actStampaExecute() {
    // A false result from the base stops the sheet from printing. The qualification report has its
    // own menu entry and does not pass through here.
    if (!TFormRegistro::actStampaExecute()) return false;
    stampaScheda();
    return true;
}

void TFormFornitori::stampaScheda() {
    Connection& db = ConnessionePrincipale();
    // The sites and contacts as stored, the accounts as listed.
    const QString codice = dati_.codiceLetto();
    // Read into separate members so that unsaved edits stay off the sheet and the frames' rows are
    // untouched. They are members, not locals, because report_ is given their addresses and
    // outlives this call.
    indirizziStampa_ = soggetti::leggiIndirizzi(db, codice);
    contattiStampa_ = soggetti::leggiContatti(db, codice);
    // The report file finds its data by these names, so they must match the ones used in
    // scheda_fornitore.fr3.
    report_.ImpostaDataset("frxDBFornitore", &dati_.fornitore);
    report_.ImpostaDataset("frxDBIndirizzi", &indirizziStampa_);
    report_.ImpostaDataset("frxDBContatti", &contattiStampa_);
    report_.ImpostaDataset("frxDBBanche", &dati_.banche);
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, "scheda_fornitore.fr3", true, false);
}

// Takes the text from the registry's focused row, since the class is a column of that query.
// Without a focused row, or without the column, the result is empty.
QString TFormFornitori::tipoQualificazione() const {
    const RowSet& righe = frameRegistroFornitori->GetQueryRegistro();
    const int riga = frameRegistroFornitori->GetVistaGriglia()->rigaCorrente();
    if (riga < 0 || riga >= righe.rowCount() || righe.indexOf("tipo") < 0) return {};
    return righe.at(riga, "tipo").asString();
}

void TFormFornitori::stampaVerbale() {
    // The heading joins code and name: code F01 and name Alfa give "F01 - Alfa". The name comes
    // from the edit field, so it is the one on screen.
    frameQualita->StampaVerbale(*this, tipoQualificazione(), dati_.codice() + QStringLiteral(" - ") +
                                                                 editRagioneSociale->text(),
                                logoReport::LeggiLogo());
}
