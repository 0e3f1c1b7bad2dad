/*
 * Plans audits on a year's sheet of processes by months, and edits the audit and check list of the
 * process on the sheet's current row. caricaAnno reads the sheet, caricaDettaglio reads the audit
 * of a row, and mostraDettaglio binds it to the editors. rigaDettaglio_ remembers which row's
 * audit is loaded, while senzaDettaglio_ silences the grid's row signal when the code itself moves
 * the row. Planning, by double click or from the new-plan panel, changes the audit in memory;
 * salvaDati writes it and reloads. While a side panel is open the rest of the window is locked.
 */
#include "quality/verifiche/TFormVerificheIspettive.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace vii = verificheIspettive;

namespace {

// One column per month field after the process code. The heading is the field name with its first
// letter raised, so a field marzo is headed Marzo, and pianificaDaGriglia later turns the same
// field name back into a month number.
std::vector<ColonnaGriglia> viiColonnePianificazione() {
    std::vector<ColonnaGriglia> c = {colonnaGriglia("codice_processo", "Codice Processo", 110)};
    for (const QString& mese : vii::campiMesi()) {
        QString didascalia = mese;
        didascalia[0] = didascalia[0].toUpper();
        c.push_back(colonnaGriglia(mese, didascalia, 90));
    }
    return c;
}

// Month and item number have no edit flag, so the user cannot change them in the grid; the
// remaining columns can be edited.
std::vector<ColonnaGriglia> viiColonneChecklist() {
    return {colonnaGriglia("mese", "Mese", 45),
            colonnaGriglia("id_item", "N.", 40),
            colonnaGriglia("domanda", "Domanda", 280, {.modificabile = true}),
            colonnaGriglia("riferimento_norma", "Riferimento Norma", 120, {.modificabile = true}),
            colonnaGriglia("riferimento_sistema_qualita", "Riferimento S.Q.", 120, {.modificabile = true}),
            colonnaGriglia("esito_positivo", "Esito Positivo", 80, {.modificabile = true}),
            colonnaGriglia("esito", "Note Esito", 220, {.modificabile = true})};
}

}  // namespace

TFormVerificheIspettive::TFormVerificheIspettive(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormVerificheIspettive");
    setWindowTitle(vii::TitoloFinestra);
    Connection& db = ConnessionePrincipale();
    legami_ = new LegameCampi(this);
    // The ordine column keeps the list in rising order, NO, SCARSA, BUONA, ELEVATA; sorting by the
    // text would put BUONA first and NO third.
    esiti_ = ListaLookup::crea(db,
                               "SELECT esito FROM (VALUES (1, 'NO'), (2, 'SCARSA'), (3, 'BUONA'), (4, 'ELEVATA'))"
                               " AS e(ordine, esito) ORDER BY ordine",
                               "esito", "esito");
    // Read before the panels are built, because creaPannello fills its process combos from these
    // rows.
    processi_ = vii::leggiProcessi(db);
    // Year 0 with no process is what this form passes when there is no audit to show;
    // caricaDettaglio does the same for a negative row.
    verifica_ = vii::leggiVerifica(db, 0, QString());
    checklist_ = vii::leggiChecklist(db, 0, QString());
    pianificazione_ = vii::leggiPianificazione(db, 0);

    auto* layout = new QVBoxLayout(AreaGestione());
    // These three calls create the group boxes that the layout below takes, so they must come
    // first.
    creaPianificazione();
    creaDettaglio();
    creaChecklist();
    layout->addWidget(gbPianificazione, 2);
    auto* sotto = new QHBoxLayout;
    sotto->addWidget(gbDettaglio);
    sotto->addWidget(gbChecklist, 1);
    layout->addLayout(sotto, 2);

    cbPianificatoNuovo = new QCheckBox("Pianificato");
    cbPianificatoNuovo->setObjectName("cbPianificatoNuovo");
    auto* colonnaGenera = new QWidget;
    auto* lg = new QVBoxLayout(colonnaGenera);
    lg->setContentsMargins(0, 0, 0, 0);
    btnGeneraNuovoPiano = new QPushButton("Genera Nuovo Piano");
    btnGeneraNuovoPiano->setObjectName("btnGeneraNuovoPiano");
    lg->addWidget(cbPianificatoNuovo);
    lg->addWidget(btnGeneraNuovoPiano);
    // creaPannello fills in the three combo members through its reference parameters; the new-plan
    // and the copy panel each get their own set.
    dpNuovaPianificazione = creaPannello("Nuova Pianificazione Processi", "dpNuovaPianificazione", cbAnnoNuovo,
                                         cbMeseNuovo, cbProcessoNuovo, colonnaGenera);
    btnCreaNuovaChecklist = new QPushButton("Crea Nuova Check List");
    btnCreaNuovaChecklist->setObjectName("btnCreaNuovaChecklist");
    dpCopiaChecklist = creaPannello("Copia Check List", "dpCopiaChecklist", cbAnnoCopia, cbMeseCopia,
                                    cbProcessoCopia, btnCreaNuovaChecklist);
    connect(btnGeneraNuovoPiano, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { generaNuovoPiano(); }); });
    connect(btnCreaNuovaChecklist, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { creaNuovaChecklist(); }); });

    actCopiaChecklist = new QAction("Copia Check List", this);
    actCopiaChecklist->setObjectName("actCopiaChecklist");
    barraGestione->insertAction(actEsci, actCopiaChecklist);
    connect(actCopiaChecklist, &QAction::triggered, this, [this] { eseguiProtetto([this] { mostraCopiaChecklist(); }); });

    creaRegistro();
    mostraDettaglio();
    // Set at the end so that the window starts unmodified whatever the steps above have signalled.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The row sets are members and go before the base class deletes the grids and the binder, which
// must therefore drop their addresses first.
TFormVerificheIspettive::~TFormVerificheIspettive() {
    gridPianificazione->impostaRowSet(nullptr);
    gridChecklist->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void TFormVerificheIspettive::creaPianificazione() {
    gbPianificazione = new QGroupBox("Prospetto di Pianificazione Processi", AreaGestione());
    gbPianificazione->setObjectName("dpPianificazioneProcessi");
    auto* l = new QVBoxLayout(gbPianificazione);
    gridPianificazione = new KvaGriglia(gbPianificazione, "gridPianificazione");
    gridPianificazione->impostaRowSet(&pianificazione_);
    KvaRowSetModel* m = gridPianificazione->modello();
    m->impostaColonne(viiColonnePianificazione());
    // The sheet is never typed into. A double click changes the audit in verifica_, and the month
    // cells take new texts when caricaAnno reads the sheet again.
    m->impostaSolaLettura(true);
    // The colour comes from the cell's own text: yellow for a planned month, green for one carried
    // out. Other cells, the process code among them, keep the plain style.
    m->impostaStileCella([this](int riga, int colonna) -> QString {
        const QString testo = Campo(pianificazione_.value(riga, gridPianificazione->modello()->colonna(colonna).campo))
                                  .asString();
        if (testo == vii::Pianificato) return "cxStyleCasellaGialla";
        if (testo == vii::Eseguito) return "cxStyleCasellaVerde";
        return {};
    });
    gridPianificazione->setToolTip("Doppio Click sulla singola cella per Pianificare la verifica ispettiva");
    // Changing row may ask a question, save and read, so it runs inside eseguiProtetto like the
    // other user actions here.
    connect(gridPianificazione, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int riga) { eseguiProtetto([this, riga] { rigaPianificazioneCambiata(riga); }); });
    connect(gridPianificazione->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& indice) {
        // The index belongs to the view, whose row need not be the row of the row set;
        // rigaSorgente translates it before the rows are touched.
        const int riga = gridPianificazione->rigaSorgente(indice);
        const QString campo = gridPianificazione->modello()->colonna(indice.column()).campo;
        eseguiProtetto([this, riga, campo] { pianificaDaGriglia(riga, campo); });
    });
    l->addWidget(gridPianificazione);
}

void TFormVerificheIspettive::creaDettaglio() {
    gbDettaglio = new QGroupBox("Dettaglio Processo", AreaGestione());
    gbDettaglio->setObjectName("dpDettaglioProcesso");
    auto* f = new QFormLayout(gbDettaglio);
    // Year, month, number and process identify the audit and are set by planning, so they are
    // shown but cannot be typed.
    auto sola = [this](const QString& nome) {
        auto* e = new QLineEdit(gbDettaglio);
        e->setObjectName(nome);
        e->setReadOnly(true);
        return e;
    };
    editAnno = sola("editAnno");
    editMese = sola("editMese");
    editIdVerifica = sola("editIdVerifica");
    editProcesso = sola("editProcesso");
    cbPianificato = new QCheckBox("Pianificato", gbDettaglio);
    cbPianificato->setObjectName("cbPianificato");
    editIspettore = new QLineEdit(gbDettaglio);
    editIspettore->setObjectName("editIspettore");
    editIspettore->setMaxLength(30);
    editData = new KvaEditData(gbDettaglio);
    editData->setObjectName("editData");
    cbEsito = new QComboBox(gbDettaglio);
    cbEsito->setObjectName("cbEsito");
    cbEseguito = new QCheckBox("Eseguito", gbDettaglio);
    cbEseguito->setObjectName("cbEseguito");
    auto riga = [&](const QString& testo, QWidget* w) {
        auto* etichetta = new QLabel(testo, gbDettaglio);
        f->addRow(etichetta, w);
        return etichetta;
    };
    legami_->testo(editAnno, "anno", riga("Anno", editAnno));
    legami_->testo(editMese, "mese", riga("Mese", editMese));
    legami_->testo(editIdVerifica, "id_verifica", riga("Verifica N.", editIdVerifica));
    legami_->testo(editProcesso, "descrizione_processo", riga("Processo", editProcesso));
    f->addRow(QString(), cbPianificato);
    legami_->booleano(cbPianificato, "pianificato");
    legami_->testo(editIspettore, "verificatore", riga("Ispettore", editIspettore));
    legami_->data(editData, "data", riga("Data", editData));
    legami_->lookup(cbEsito, "esito", esiti_, riga("Esito", cbEsito));
    f->addRow(QString(), cbEseguito);
    legami_->booleano(cbEseguito, "eseguito");
    connect(legami_, &LegameCampi::modificato, this, [this] { segnaModificato(); });
    // The picker keeps the audit inside its month.
    connect(editData, &KvaEditData::editingFinished, this, [this] {
        // The date is brought back inside limiti_, which impostaLimiti sets for the audit's month.
        // The editor is rewritten when the date really changed, and confermaEditorAttivo then
        // passes the corrected date on to the row in place of the typed one.
        const QDate d = vii::dentroLimiti(editData->data(), limiti_);
        if (d != editData->data()) {
            editData->impostaData(d);
            legami_->confermaEditorAttivo();
        }
    });
}

void TFormVerificheIspettive::creaChecklist() {
    gbChecklist = new QGroupBox("Verifica Ispettiva - Check List", AreaGestione());
    gbChecklist->setObjectName("dpChecklist");
    auto* l = new QHBoxLayout(gbChecklist);
    gridChecklist = new KvaGriglia(gbChecklist, "gridChecklist");
    gridChecklist->impostaRowSet(&checklist_);
    KvaRowSetModel* m = gridChecklist->modello();
    m->impostaColonne(viiColonneChecklist());
    // A row added by hand gets its starting values from nuovaVoce, which works on the rows of the
    // check list itself.
    m->impostaNuovaRiga([](RowSet& righe, int r) { vii::nuovaVoce(righe, r); });
    // Cell edits mark the form as modified just as the editors of the detail do through legami_.
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { segnaModificato(); });
    navBarChecklist = new TFrameNavBarGriglia(gbChecklist);
    navBarChecklist->setObjectName("FrameNavBarGrigliaChecklist");
    navBarChecklist->ImpostaGriglia(gridChecklist);
    navBarChecklist->ImpostaTitoloStampa("Verifica Ispettiva - Check List");
    l->addWidget(gridChecklist, 1);
    l->addWidget(navBarChecklist);
}

// Builds a side panel with combos for year, month and process and a last row given by the caller.
// The combos are handed back through the reference parameters, and their item data, not their
// texts, is what chiavePannello reads.
QDockWidget* TFormVerificheIspettive::creaPannello(const QString& titolo, const QString& nome, QComboBox*& anno,
                                                   QComboBox*& mese, QComboBox*& processo, QWidget* extra) {
    auto* dock = new QDockWidget(titolo, this);
    dock->setObjectName(nome);
    auto* pannello = new QWidget(dock);
    auto* f = new QFormLayout(pannello);
    anno = new QComboBox(pannello);
    anno->setObjectName(nome + "Anno");
    // Years 2000 to 2040, both included, which makes 41 entries.
    for (int a = 2000; a <= 2040; ++a) anno->addItem(QString::number(a), a);
    mese = new QComboBox(pannello);
    mese->setObjectName(nome + "Mese");
    for (int m = 1; m <= 12; ++m) mese->addItem(QString::number(m), m);
    processo = new QComboBox(pannello);
    processo->setObjectName(nome + "Processo");
    // The text joins code and description while the data holds the code alone: an entry shown as
    // "P1 - Acquisti" yields P1 as the key.
    for (int i = 0; i < processi_.rowCount(); ++i)
        processo->addItem(processi_.at(i, "codice_processo").asString() + " - " +
                              processi_.at(i, "descrizione_processo").asString(),
                          processi_.value(i, "codice_processo"));
    f->addRow("Anno", anno);
    f->addRow("Mese", mese);
    f->addRow("Processo", processo);
    f->addRow(extra);
    // A combo selects its first entry as soon as it is filled. Clearing the choice makes the user
    // pick each value, since an unselected combo yields 0 or an empty code.
    svuotaPannello(anno, mese, processo);
    dock->setWidget(pannello);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    // Closing the panel gives the window back.
    connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visibile) {
        // The member pointers are tested because the first panel is built before the second one
        // exists.
        if (visibile || !dpNuovaPianificazione || !dpCopiaChecklist) return;
        // Either panel locks the window, so closing one does not unlock it while the other is
        // still visible.
        if (!dpNuovaPianificazione->isVisible() && !dpCopiaChecklist->isVisible()) abilitaPannelli(true);
    });
    return dock;
}

void TFormVerificheIspettive::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroAnni =
        aggiungiRegistro("Registro Verifiche Ispettive", "dockRegistroVerifiche", "frameRegistroAnni",
                         Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(vii::registroAnni());
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

void TFormVerificheIspettive::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.8);
}

// ---- showing -----------------------------------------------------------------------------

void TFormVerificheIspettive::caricaAnno(int anno, const QString& processo, bool dettaglio) {
    // Shows the sheet of a year and stands on the given process, if the sheet has it. With
    // dettaglio false the loaded audit is left alone, which generaNuovoPiano needs for its pending
    // one.
    anno_ = anno;
    // Replacing the rows and moving the current row can fire the row signal. While this flag is up
    // rigaPianificazioneCambiata ignores it; otherwise it would load details or ask about unsaved
    // data in the middle of the reload.
    senzaDettaglio_ = true;
    gridPianificazione->modello()->sostituisci(vii::leggiPianificazione(ConnessionePrincipale(), anno));
    // With rows P1, P2, P3, process P2 gives row 1, an unknown process falls back to row 0, and a
    // sheet without rows leaves -1.
    int riga = processo.isEmpty() ? -1 : registroSpalla::trova(pianificazione_, "codice_processo", processo);
    if (riga < 0 && !pianificazione_.isEmpty()) riga = 0;
    gridPianificazione->impostaRigaCorrente(riga);
    senzaDettaglio_ = false;
    if (dettaglio) caricaDettaglio(riga);
}

void TFormVerificheIspettive::caricaDettaglio(int riga) {
    Connection& db = ConnessionePrincipale();
    // Recorded so that a later signal for the same row is ignored, and so that a refused move
    // knows where to return.
    rigaDettaglio_ = riga;
    const QString processo = riga >= 0 ? pianificazione_.at(riga, "codice_processo").asString() : QString();
    // The editors let go of the audit before it is replaced; mostraDettaglio binds them to the new
    // one.
    legami_->impostaRowSet(nullptr);
    verifica_ = vii::leggiVerifica(db, riga >= 0 ? anno_ : 0, processo);
    gridChecklist->modello()->sostituisci(vii::leggiChecklist(db, riga >= 0 ? anno_ : 0, processo));
    mostraDettaglio();
}

void TFormVerificheIspettive::mostraDettaglio() {
    // Binds even when there is no audit, so the editors are reloaded and do not go on showing the
    // previous one. The detail box and the editing of the check list are then switched off, as
    // there is nothing they could belong to.
    legami_->impostaRowSet(&verifica_);
    legami_->carica();
    impostaLimiti();
    gridChecklist->modello()->aggiorna();
    const bool conVerifica = !verifica_.isEmpty();
    gbDettaglio->setEnabled(conVerifica);
    KvaDBUtils::AbilitaModificaGriglia(gridChecklist, conVerifica);
}

void TFormVerificheIspettive::impostaLimiti() {
    const int anno = verifica_.isEmpty() ? 0 : Campo(verifica_.value(0, "anno")).asInteger();
    const int mese = verifica_.isEmpty() ? 0 : Campo(verifica_.value(0, "mese")).asInteger();
    // Year 2024 with month 3 takes the limits of that month, while a missing audit, a year of 0 or
    // a month outside 1 to 12 gives the default limits.
    limiti_ = (anno > 0 && mese >= 1 && mese <= 12) ? vii::limitiData(anno, mese) : vii::LimitiData{};
    if (limiti_.da.isValid()) {
        editData->calendario()->setDateRange(limiti_.da, limiti_.a);
    } else {
        // The calendar keeps the last range it was given, so without limits it must be widened
        // again or it would stay inside the previous audit's month.
        editData->calendario()->setDateRange(QDate(1900, 1, 1), QDate(7999, 12, 31));
    }
}

// Decides what happens to unsaved work before another row's audit is loaded. Moves made by the
// code and signals for the row already loaded stop at once.
void TFormVerificheIspettive::rigaPianificazioneCambiata(int riga) {
    if (senzaDettaglio_ || riga == rigaDettaglio_) return;
    if (DatiModificati()) {
        switch (ChiediConferma(ConfermaSalvataggio)) {
        // salvaDati takes the process from the saved audit, so the sheet then stands on that
        // process and not on the row just clicked.
        case Dlg::EsitoSi: salvaDati(); return;   // the save reloads the sheet
        case Dlg::EsitoNo: break;
        default:
            // The user stays on the edited audit. The selection goes back with the flag up, so
            // this move does not ask the same question again.
            senzaDettaglio_ = true;
            gridPianificazione->impostaRigaCorrente(rigaDettaglio_);
            senzaDettaglio_ = false;
            return;
        }
        // The edits need no rollback here: caricaDettaglio replaces both the audit and the check
        // list.
        SetDatiModificati(false);
        SetStato(fgIniziale);
    }
    caricaDettaglio(riga);
}

// Follows the grid's current row, not the loaded audit, and is empty when no row is current.
QString TFormVerificheIspettive::processoCorrente() const {
    const int r = gridPianificazione->rigaCorrente();
    return r >= 0 ? pianificazione_.at(r, "codice_processo").asString() : QString();
}

// Locks or frees the window around the side panels. The detail box stays off without an audit even
// when the rest is freed. The registry is tested because it is built after the panels whose
// visibility slot calls this method.
void TFormVerificheIspettive::abilitaPannelli(bool abilita) {
    if (frameRegistroAnni) frameRegistroAnni->setEnabled(abilita);
    gbPianificazione->setEnabled(abilita);
    gbDettaglio->setEnabled(abilita && !verifica_.isEmpty());
    gbChecklist->setEnabled(abilita);
}

void TFormVerificheIspettive::segnaModificato() { ImpostaDatiModificati(); }

verificheIspettive::ChiaveVerifica TFormVerificheIspettive::chiavePannello(QComboBox* anno, QComboBox* mese,
                                                                          QComboBox* processo) const {
    // The key goes year, process, month, unlike the parameters. A combo without a choice gives 0
    // or an empty code, and the callers test the result with completa() before using it.
    return {anno->currentIndex() >= 0 ? anno->currentData().toInt() : 0,
            processo->currentIndex() >= 0 ? processo->currentData().toString() : QString(),
            mese->currentIndex() >= 0 ? mese->currentData().toInt() : 0};
}

void TFormVerificheIspettive::svuotaPannello(QComboBox* anno, QComboBox* mese, QComboBox* processo) {
    anno->setCurrentIndex(-1);
    mese->setCurrentIndex(-1);
    processo->setCurrentIndex(-1);
}

// ---- planning ----------------------------------------------------------------------------

void TFormVerificheIspettive::pianificaDaGriglia(int riga, const QString& campo) {
    // A double click on a column that is no month, such as the process code, gives 0 and ends
    // here.
    const int mese = vii::meseDiCampo(campo);
    if (mese == 0 || riga < 0 || riga >= pianificazione_.rowCount()) return;
    if (riga != rigaDettaglio_) {
        // Moving the row runs rigaPianificazioneCambiata, which loads the audit of the clicked row
        // or keeps the old one. rigaDettaglio_ tells which of the two happened, and planning goes
        // on only with the right audit loaded.
        gridPianificazione->impostaRigaCorrente(riga);
        if (rigaDettaglio_ != riga) return;   // the move was refused
    }
    const QString processo = pianificazione_.at(riga, "codice_processo").asString();
    // A process without a row of the year's sheet is planned in the year shown.
    const int anno = pianificazione_.at(riga, "anno").isNull() ? anno_ : pianificazione_.at(riga, "anno").asInteger();
    // An audit already planned is treated by its state: one carried out cannot be moved, a click
    // on its own planned month does nothing, and another month needs a confirmation. Planned for
    // March, a click on March ends silently while a click on May asks.
    if (!verifica_.isEmpty() && verifica_.at(0, "pianificato").asBoolean()) {
        if (verifica_.at(0, "eseguito").asBoolean()) {
            Dlg::MessaggioDlg(vii::MsgGiaEseguita, Dlg::TipoInformazione, Dlg::Ok);
            return;
        }
        if (pianificazione_.at(riga, campo).asString() == vii::Pianificato) return;
        if (Dlg::MessaggioDlg(vii::MsgRipianificare, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    }
    // Open edits are settled before planning touches the same row. Saving reloads sheet and audit,
    // yet processo and anno were copied above and still hold; refusing to save cancels the edits
    // and ends the planning too.
    if (DatiModificati()) {
        if (Dlg::MessaggioDlg(vii::MsgDatiModificati, Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi) {
            salvaDati();
        } else {
            AnnullaModifiche();
            return;
        }
    }
    if (Dlg::MessaggioDlg(vii::domandaPianifica(processo), Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return;
    vii::pianifica(verifica_, {anno, processo, mese});
    // The audit may come without the description that editProcesso shows, so it is looked up in
    // the list of processes by code.
    if (verifica_.at(0, "descrizione_processo").isNull())
        verifica_.setValue(0, "descrizione_processo",
                           processi_.at(registroSpalla::trova(processi_, "codice_processo", processo),
                                        "descrizione_processo").value());
    mostraDettaglio();
    // The new month is so far in memory alone; this leaves it to the user to save or cancel it.
    ImpostaDatiModificati();
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editIspettore);
    gridPianificazione->vista()->viewport()->update();
}

bool TFormVerificheIspettive::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QVariant()});
    return true;
}

void TFormVerificheIspettive::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    // The editors stay unbound from here until generaNuovoPiano calls mostraDettaglio, so they do
    // not touch the provisional row below.
    legami_->impostaRowSet(nullptr);
    verifica_ = vii::leggiVerifica(ConnessionePrincipale(), 0, QString());
    // A provisional row with number 0 stands for the audit to come. Its year, month and process
    // are still unknown; generaNuovoPiano has them filled in by pianifica.
    const int r = verifica_.appendRow();
    verifica_.setValue(r, "id_verifica", 0);
    abilitaPannelli(false);
    svuotaPannello(cbAnnoNuovo, cbMeseNuovo, cbProcessoNuovo);
    cbPianificatoNuovo->setChecked(true);
    dpNuovaPianificazione->show();
    cbAnnoNuovo->setFocus();
    SetStato(fgAfterInsert);
}

// Turns the choices of the panel into a pending audit. Nothing is written here: the audit is shown
// as modified and reaches the database with salvaDati.
void TFormVerificheIspettive::generaNuovoPiano() {
    const vii::ChiaveVerifica k = chiavePannello(cbAnnoNuovo, cbMeseNuovo, cbProcessoNuovo);
    if (!k.completa()) {
        Dlg::MessaggioDlg(vii::MsgCampiNuovoPiano, Dlg::TipoAttenzione, Dlg::Ok);
        cbAnnoNuovo->setFocus();
        return;
    }
    if (vii::esisteVerifica(ConnessionePrincipale(), k)) {
        // The key is already taken, so the panel is cleared but stays open, and the user can
        // choose another year, month or process.
        Dlg::MessaggioDlg(vii::MsgGiaPianificata, Dlg::TipoAttenzione, Dlg::Ok);
        svuotaPannello(cbAnnoNuovo, cbMeseNuovo, cbProcessoNuovo);
        cbPianificatoNuovo->setChecked(false);
        cbAnnoNuovo->setFocus();
        return;
    }
    // The provisional row is moved into a local while the sheet is reloaded, and goes back into
    // verifica_ afterwards. If there is none, a row set is read for pianifica to work on.
    RowSet nuova = std::move(verifica_);
    if (nuova.isEmpty()) nuova = vii::leggiVerifica(ConnessionePrincipale(), 0, QString());
    vii::pianifica(nuova, k, cbPianificatoNuovo->isChecked());
    nuova.setValue(0, "descrizione_processo",
                   processi_.at(registroSpalla::trova(processi_, "codice_processo", k.processo),
                                "descrizione_processo").value());
    // The sheet of the audit's year, on its process; the pending audit stays.
    caricaAnno(k.anno, k.processo, false);
    // caricaAnno was told not to load the detail and so did not set this row. Without it the next
    // row signal would be compared with a row of the former sheet.
    rigaDettaglio_ = gridPianificazione->rigaCorrente();
    verifica_ = std::move(nuova);
    gridChecklist->modello()->sostituisci(vii::leggiChecklist(ConnessionePrincipale(), k.anno, k.processo));
    // Hidden after verifica_ has its audit back, because the unlocking that follows enables the
    // detail box for a present audit alone.
    dpNuovaPianificazione->hide();
    abilitaPannelli(true);
    mostraDettaglio();
    ImpostaDatiModificati();
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editIspettore);
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormVerificheIspettive::ApriPerModifica(const ParametriGestione& Parametri) {
    // A state that does not allow loading ends the call before the base class or the sheet is
    // touched.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    // The process is taken from the sheet still on screen, before caricaAnno replaces it. Opening
    // another year thus stays on the same process where that year's sheet lists it.
    caricaAnno(Campo(Parametri.value(0)).asInteger(), processoCorrente());
    dpNuovaPianificazione->hide();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormVerificheIspettive::salvaDati() {
    // Text still in the active editor must reach the audit before it is written.
    legami_->confermaEditorAttivo();
    // A save that throws leaves the flags below untouched, so the form still counts as modified.
    vii::salva(ConnessionePrincipale(), verifica_, checklist_);
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    // Year and process come from the saved audit, so the reload returns to it; with no audit the
    // year shown and the current row are used.
    const int anno = verifica_.isEmpty() ? anno_ : verifica_.at(0, "anno").asInteger();
    const QString processo = verifica_.isEmpty() ? processoCorrente() : verifica_.at(0, "codice_processo").asString();
    frameRegistroAnni->RicaricaEPosiziona("anno", anno);
    caricaAnno(anno, processo);
}

void TFormVerificheIspettive::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    // Both row sets are rolled back, the panel is closed and the window unlocked, and then
    // everything is read again, which also drops the provisional row of an unfinished insertion.
    verifica_.cancelUpdates();
    checklist_.cancelUpdates();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    dpNuovaPianificazione->hide();
    abilitaPannelli(true);
    // Copied because anno_ changes whenever a year is loaded, and moving the registry can lead to
    // that; the year shown before the cancel is the one to return to.
    const int anno = anno_;
    frameRegistroAnni->RicaricaEPosiziona("anno", anno);
    caricaAnno(anno, processoCorrente());
}

bool TFormVerificheIspettive::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    legami_->confermaEditorAttivo();
    const int anno = verifica_.isEmpty() ? anno_ : verifica_.at(0, "anno").asInteger();
    const QString processo = processoCorrente();
    // Common ending for a deletion that worked and one that was refused. It reads sheet and audit
    // again, so after a refusal the window shows what is stored now. Year and process are taken
    // beforehand, since the deletion may change verifica_.
    auto dopo = [&] {
        checklist_.cancelUpdates();
        ImpostaInserimento(false);
        SetDatiModificati(false);
        SetStato(fgIniziale);
        frameRegistroAnni->RicaricaEPosiziona("anno", anno);
        caricaAnno(anno, processo);
    };
    try {
        vii::elimina(ConnessionePrincipale(), verifica_);
    } catch (...) {
        // Reload first, then rethrow: the caller reports the error over a window that is already
        // up to date.
        dopo();
        throw;   // the refusal is shown
    }
    dopo();
    return true;
}

// ---- check-list copy -------------------------------------------------------------------------

void TFormVerificheIspettive::mostraCopiaChecklist() {
    // The window is locked because the audit on screen is the source of the copy and must not
    // change while the target is being chosen.
    abilitaPannelli(false);
    svuotaPannello(cbAnnoCopia, cbMeseCopia, cbProcessoCopia);
    dpCopiaChecklist->show();
    cbAnnoCopia->setFocus();
}

void TFormVerificheIspettive::creaNuovaChecklist() {
    Connection& db = ConnessionePrincipale();
    // The panel gives the target of the copy; the source is built further down from the audit on
    // screen.
    const vii::ChiaveVerifica a = chiavePannello(cbAnnoCopia, cbMeseCopia, cbProcessoCopia);
    if (!a.completa()) {
        Dlg::MessaggioDlg(vii::MsgCampiCopia, Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    // A check list is copied to an audit that already exists, so an unplanned target is refused
    // and the panel stays open for another choice.
    if (!vii::esisteVerifica(db, a)) {
        Dlg::MessaggioDlg(vii::MsgCopiaNonPianificata, Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    // The question is asked when the target already has a check list; for one without, the copy
    // goes on directly.
    if (vii::haChecklist(db, a) &&
        Dlg::MessaggioDlg(vii::MsgChecklistPresente, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    vii::ChiaveVerifica da;
    if (!verifica_.isEmpty())
        da = {verifica_.at(0, "anno").asInteger(), verifica_.at(0, "codice_processo").asString(),
              verifica_.at(0, "mese").asInteger()};
    vii::copiaChecklist(db, da, a);
    dpCopiaChecklist->hide();
    abilitaPannelli(true);
    // With no audit on screen the source year stays unset and the year shown is used instead.
    const int anno = da.anno > 0 ? da.anno : anno_;
    const QString processo = processoCorrente();
    // Reloading would replace the audit and check list in memory, so it is skipped while they hold
    // unsaved edits.
    if (!DatiModificati()) {
        frameRegistroAnni->RicaricaEPosiziona("anno", anno);
        caricaAnno(anno, processo);
    }
}
