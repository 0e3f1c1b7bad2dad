/*
 * Edits one planned maintenance at a time: an article row bound to the header widgets, link rows
 * shown in a machine grid, and an embedded editor for the bill of materials. ApriPerModifica loads
 * an existing record and ApriPerInserimento prepares a new one; both refill articolo_ and
 * risorse_, the row sets the save parts point at. Periodicity, unit, notice and responsible stay
 * in their widgets until salvaDati checks them and has them copied into the link rows. The loaders
 * hold caricamento_ while they fill widgets, so that the change handlers don't take a load for an
 * edit by the user.
 */
#include "maintenance/definizioni/TFormManutenzioni.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "production/TFrameDistintaBase.h"
#include "risorse/ClassiRisorse.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace man = manutenzioni;

TFormManutenzioni::TFormManutenzioni(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormManutenzioni");
    setWindowTitle("Anagrafica Manutenzioni");
    Connection& db = ConnessionePrincipale();
    legami_ = new LegameCampi(this);
    // Read with an empty code so that the grid and the field bindings have a row set to work on
    // before a maintenance is chosen.
    articolo_ = man::leggiArticolo(db, QString());
    risorse_ = man::leggiRisorse(db, QString());
    classi_ = ListaLookup::crea(db,
                                "SELECT codice_classe_articolo, nome_classe_articolo FROM classi_articolo"
                                " WHERE id_tipo_classe_articolo = 1 ORDER BY codice_classe_articolo",
                                "codice_classe_articolo", "nome_classe_articolo");
    responsabili_ = man::listaResponsabili(db);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbAnagrafica);
    creaDettagli();
    layout->addWidget(pcDettagli, 1);
    actStampa->setText("&Stampa Distinta Base");
    actCreaDistinta = barraGestione->addAction("Crea Distinta");
    actCreaDistinta->setObjectName("actCreaDistinta");
    actCreaDistinta->setEnabled(false);
    connect(actCreaDistinta, &QAction::triggered, this, [this] { eseguiProtetto([this] { CreaDistinta(); }); });

    // The panel can be absent, so dockAllegati and frameAllegati are tested before use. The dock
    // is hidden before visibilityChanged is connected, which keeps this first change from reaching
    // AllegatiAttivati.
    dockAllegati = pannelloAllegati::CreaDock(this, "dxDockPanel1", "allegati_x_articoli", "codice_articolo",
                                              frameAllegati);
    if (dockAllegati) {
        dockAllegati->setWindowTitle("Allegati");
        dockAllegati->hide();
        connect(dockAllegati, &QDockWidget::visibilityChanged, this, [this](bool visibile) {
            if (visibile) AllegatiAttivati();
        });
    }
    creaRegistri();

    // The save parts keep the addresses of the two members. Loads must therefore put new rows into
    // these same objects rather than work on other ones.
    Salvataggio().aggiungi(gestione::parteRowSet("articolo", &articolo_, man::sqlArticolo()));
    Salvataggio().aggiungi(gestione::parteRowSet("risorse", &risorse_, man::sqlRisorse()));
    frameDistintaBase = aggiungiFrame("TFrameDistintaBase", tsDistinta);
    if (frameDistintaBase) tsDistinta->layout()->addWidget(frameDistintaBase);
    // The first callback gives the code now in the article row, the second draws a counter number
    // inside the unit of work of the save, where it takes the place of the placeholder code.
    Salvataggio().impostaChiave(
        "codice_articolo", [this] { return QVariant(codice()); },
        [](UnitOfWork& uow) { return man::nuovoCodice(uow); });
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    // This first load runs with caricamento_ still false, so the reset to unmodified has to come
    // after it.
    legami_->impostaRowSet(&articolo_);
    legami_->carica();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The row sets are members of this class and are destroyed before the base class deletes its child
// objects. The grid and the bindings let go of them here, or they would point at destroyed rows
// until their own deletion.
TFormManutenzioni::~TFormManutenzioni() {
    gridRisorse->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// Code, description and type belong to the article row and are bound through legami_. Periodicity,
// unit, notice and responsible belong to the link rows, so they are left unbound and report
// changes through periodicitaModificata.
void TFormManutenzioni::creaTestata() {
    gbAnagrafica = new QGroupBox("Anagrafica Manutenzione", AreaGestione());
    gbAnagrafica->setObjectName("gbAnagrafica");
    auto* f = new QFormLayout(gbAnagrafica);
    auto etichetta = [](const QString& t) { return new QLabel(t); };
    editCodice = new QLineEdit(gbAnagrafica);
    editCodice->setObjectName("editCodiceManutenzione");
    editCodice->setReadOnly(true);
    QLabel* l = etichetta("Codice Manutenzione");
    f->addRow(l, editCodice);
    legami_->testo(editCodice, "codice_articolo", l);
    editDescrizione = new QLineEdit(gbAnagrafica);
    editDescrizione->setObjectName("editDescrizione");
    editDescrizione->setMaxLength(50);
    l = etichetta("Descrizione");
    f->addRow(l, editDescrizione);
    legami_->testo(editDescrizione, "descrizione_articolo", l);
    lkTipoManutenzione = new QComboBox(gbAnagrafica);
    lkTipoManutenzione->setObjectName("lkTipoManutenzione");
    l = etichetta("Tipo Manutenzione");
    f->addRow(l, lkTipoManutenzione);
    legami_->lookup(lkTipoManutenzione, "codice_classe_articolo", classi_, l);

    // Shared by periodicity and notice. valueChanged is also emitted when code sets the value,
    // which is why periodicitaModificata has to look at caricamento_.
    auto spin = [this](const QString& nome) {
        auto* s = new QSpinBox(gbAnagrafica);
        s->setObjectName(nome);
        s->setRange(0, 900);
        connect(s, &QSpinBox::valueChanged, this, [this] { periodicitaModificata(); });
        return s;
    };
    editPeriodicita = spin("editPeriodicita");
    f->addRow("Periodicità", editPeriodicita);
    cbUnitaMisura = new QComboBox(gbAnagrafica);
    cbUnitaMisura->setObjectName("lkCodiceUnitaMisura");
    // The blank first entry stands for no unit; mostraPeriodicita falls back on it when the stored
    // unit is not in the list.
    cbUnitaMisura->addItem(QString());
    cbUnitaMisura->addItems(man::UnitaPeriodicita);
    lblNomeUnita = new QLabel(gbAnagrafica);
    auto* unita = new QHBoxLayout;
    unita->addWidget(cbUnitaMisura);
    unita->addWidget(lblNomeUnita, 1);
    f->addRow("Unità di Misura", unita);
    connect(cbUnitaMisura, &QComboBox::currentIndexChanged, this, [this] { periodicitaModificata(); });
    editPreavviso = spin("editGiorniPreavviso");
    f->addRow("Giorni Preavviso", editPreavviso);
    lkResponsabile = new QComboBox(gbAnagrafica);
    lkResponsabile->setObjectName("editResp");
    lblResponsabile = new QLabel(gbAnagrafica);
    auto* resp = new QHBoxLayout;
    resp->addWidget(lkResponsabile);
    resp->addWidget(lblResponsabile, 1);
    f->addRow("Responsabile", resp);
    connect(lkResponsabile, &QComboBox::currentIndexChanged, this, [this] { periodicitaModificata(); });
    gbAnagrafica->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Builds the three tabs. The bill-of-materials page gets just an empty layout here; the
// constructor puts the editor frame into it later.
void TFormManutenzioni::creaDettagli() {
    pcDettagli = new QTabWidget(AreaGestione());
    pcDettagli->setObjectName("pcDettagli");
    auto* pagina = new QWidget;
    auto* h = new QHBoxLayout(pagina);
    gridRisorse = new KvaGriglia(pagina, "gridRisorse");
    gridRisorse->impostaRowSet(&risorse_);
    LookupGriglia lista;
    lista.lista = ListaLookup::crea(ConnessionePrincipale(),
                                    "SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica"
                                    "  FROM risorse_tecnologiche ORDER BY codice_risorsa_tecnologica",
                                    "codice_risorsa_tecnologica", "descrizione_risorsa_tecnologica");
    auto colonnaRisorsa = colonnaGriglia("codice_risorsa_tecnologica", "Codice Risorsa", 110, {.modificabile = true});
    colonnaRisorsa.lookup = std::make_shared<const LookupGriglia>(lista);
    KvaRowSetModel* m = gridRisorse->modello();
    m->impostaColonne({colonnaRisorsa, colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione", 250)});
    // Starting values of a row added in the grid. The planning list shows type "T" as time-based
    // and leaves out rows flagged as extraordinary; periodicity and responsible follow at the
    // save.
    m->impostaNuovaRiga([](RowSet& righe, int r) {
        righe.setValue(r, "tipo_manutenzione", QStringLiteral("T"));
        righe.setValue(r, "manutenzione_straordinaria", false);
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    auto listaRisorse = lista.lista;
    // The description is not typed but looked up from the chosen code. It is written straight into
    // risorse_, behind the model's back, so the grid has to be refreshed. The lambda holds its own
    // reference to the list, which keeps it alive as long as the connection.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this, listaRisorse](int riga, const QString& campo) {
        if (campo != "codice_risorsa_tecnologica") return;
        risorse_.setValue(riga, "descrizione_risorsa_tecnologica",
                          listaRisorse->descrizioneDi(risorse_.value(riga, campo)));
        gridRisorse->modello()->aggiorna();
    });
    gridRisorse->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return AggiungiRisorseTrascinate(p); });
    navBarRisorse = new TFrameNavBarGriglia(pagina);
    navBarRisorse->setObjectName("FrameNavBarGrigliaRisorse");
    navBarRisorse->ImpostaGriglia(gridRisorse);
    navBarRisorse->ImpostaTitoloStampa("Risorse Tecnologiche Associate alla Manutenzione");
    h->addWidget(gridRisorse, 1);
    h->addWidget(navBarRisorse);
    pcDettagli->addTab(pagina, "Risorse Tecnologiche Associate");

    tsDistinta = new QWidget;
    tsDistinta->setObjectName("tsDistintaBase");
    new QVBoxLayout(tsDistinta);
    pcDettagli->addTab(tsDistinta, "Distinta Base");

    auto* note = new QWidget;
    memoNote = new QPlainTextEdit(note);
    memoNote->setObjectName("memoNote");
    (new QVBoxLayout(note))->addWidget(memoNote);
    legami_->testoLungo(memoNote, "note");
    pcDettagli->addTab(note, "Note");
}

// Opens the two side registers: maintenances on the left, as the window's main register, and
// machines on the right, as the source of rows to drag into the grid. The definition is applied
// before Apri because it says what to read. The machine dock starts hidden and is found by the
// object name given just above.
void TFormManutenzioni::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroManutenzioni = aggiungiRegistro(
        "Registro Manutenzioni", "dockRegistroManutenzioni", "frameRegistroManutenzioni", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(man::registroManutenzioni());
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroRisorse = aggiungiRegistro("Registro Risorse Tecnologiche", "dockRegistroRisorse",
                                                "frameRegistroRisorse", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(classiRisorse::registroRisorseTecnologiche());
    r->Apri();
    if (auto* dock = findChild<QDockWidget*>("dockRegistroRisorse")) dock->hide();
}

void TFormManutenzioni::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.8);
}

// Empty when no maintenance is loaded. For one not saved yet it is the placeholder code, so
// callers that need a stored record also ask eProvvisoria.
QString TFormManutenzioni::codice() const {
    return articolo_.isEmpty() ? QString() : articolo_.at(0, "codice_articolo").asString();
}

// ---- header values of the link rows -------------------------------------------------------------

void TFormManutenzioni::mostraPeriodicita(const man::Periodicita& p) {
    // Setting the widgets emits their change signals, so the flag is held until the end and the
    // names are refreshed once. The flag is then cleared whatever it was before, so a caller can't
    // rely on its own setting of it across this call.
    caricamento_ = true;
    editPeriodicita->setValue(p.valore.isNull() ? 0 : Campo(p.valore).asInteger());
    cbUnitaMisura->setCurrentIndex(std::max(0, cbUnitaMisura->findText(p.unita)));
    editPreavviso->setValue(p.preavviso);
    // The list is refilled on each call with a blank entry in front, so combo positions are one
    // higher than list positions: the person at list index 2 is entry 3. A responsible who is not
    // in the list shows as blank.
    lkResponsabile->clear();
    lkResponsabile->addItem(QString(), QVariant());
    for (int i = 0; i < responsabili_->count(); ++i)
        lkResponsabile->addItem(Campo(responsabili_->codice(i)).asString(), responsabili_->codice(i));
    const int indice = responsabili_->indiceDi(p.responsabile);
    lkResponsabile->setCurrentIndex(indice < 0 ? 0 : indice + 1);
    caricamento_ = false;
    aggiornaNomi();
}

// The reverse of mostraPeriodicita. A periodicity of 0 means not given and becomes a null valore,
// just as a null is shown as 0.
man::Periodicita TFormManutenzioni::periodicita() const {
    man::Periodicita p;
    if (editPeriodicita->value() > 0) p.valore = editPeriodicita->value();
    p.unita = cbUnitaMisura->currentText();
    p.preavviso = editPreavviso->value();
    p.responsabile = lkResponsabile->currentData();
    return p;
}

// The unit's name is queried from the database on each call, while the responsible's comes from
// the list in memory.
void TFormManutenzioni::aggiornaNomi() {
    lblNomeUnita->setText(man::nomeUnita(ConnessionePrincipale(), cbUnitaMisura->currentText()));
    lblResponsabile->setText(responsabili_->descrizioneDi(lkResponsabile->currentData()));
}

// Common handler of the four link-row widgets. Without the test, loading a record would run the
// name query for each widget set and mark the record as modified.
void TFormManutenzioni::periodicitaModificata() {
    if (caricamento_) return;
    aggiornaNomi();
    ImpostaDatiModificati();
}

// ---- load -----------------------------------------------------------------------------------------

void TFormManutenzioni::carica(const QString& codiceManutenzione) {
    // The bindings are detached while articolo_ is replaced, then attached and loaded again. The
    // link rows go in through the grid's model so that the view follows, and must be there before
    // periodicitaDa reads risorse_. An empty or unknown code leaves an empty article row set, and
    // the attachments panel is then given no code.
    Connection& db = ConnessionePrincipale();
    caricamento_ = true;
    legami_->impostaRowSet(nullptr);
    articolo_ = man::leggiArticolo(db, codiceManutenzione);
    gridRisorse->modello()->sostituisci(man::leggiRisorse(db, codiceManutenzione));
    legami_->impostaRowSet(&articolo_);
    legami_->carica();
    caricamento_ = false;
    mostraPeriodicita(man::periodicitaDa(risorse_));
    if (frameAllegati) frameAllegati->MostraAllegatiDi(articolo_.isEmpty() ? QString() : codiceManutenzione);
}

// Binds the embedded editor to one revision. An empty code or a negative revision, such as the -2
// of a new maintenance, stops after ImpostaDistinta without creating or loading anything. For a
// real revision a missing bill of materials is created first, so the reload finds it.
void TFormManutenzioni::legaDistinta(const QString& codiceManutenzione, int revisione) {
    auto* distinta = qobject_cast<TFrameDistintaBase*>(frameDistintaBase);
    if (!distinta) return;
    distinta->ImpostaDistinta(0, codiceManutenzione, revisione);
    if (codiceManutenzione.isEmpty() || revisione < 0) return;
    // A maintenance is never shown without its task list.
    if (!distinta->EsisteDistinta()) distinta->CreaNuovaRevisione();
    distinta->RicaricaDistinta();
}

// The tab is hidden rather than removed, so indexOf still finds it when it is to be shown again.
void TFormManutenzioni::mostraDistinta(bool visibile) { pcDettagli->setTabVisible(pcDettagli->indexOf(tsDistinta), visibile); }

// The first parameter is the maintenance code; nothing happens when the current state does not
// admit a load. The flag and the state are reset last, after the steps that fill the window.
void TFormManutenzioni::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    pcDettagli->setCurrentIndex(0);
    const QString c = Campo(Parametri.value(0)).asString();
    carica(c);
    if (!articolo_.isEmpty()) {
        setWindowTitle(man::didascalia(c, articolo_.at(0, "descrizione_articolo").asString()));
        legaDistinta(c, 0);
    }
    actCreaDistinta->setEnabled(false);
    mostraDistinta(true);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The bill-of-materials tab stays hidden because there is no stored code to bind it to. "Crea
// Distinta" is enabled here for that reason: it saves first and then shows the tab.
bool TFormManutenzioni::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({});
    actCreaDistinta->setEnabled(true);
    mostraDistinta(false);
    return true;
}

void TFormManutenzioni::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    pcDettagli->setCurrentIndex(0);
    carica(QString());
    // nuovaManutenzione changes the article row set, so the bindings are taken off again around
    // it. The default Periodicita then shows 0 as periodicity and 1 day of notice.
    legami_->impostaRowSet(nullptr);
    man::nuovaManutenzione(articolo_);
    legami_->impostaRowSet(&articolo_);
    legami_->carica();
    man::Periodicita p;
    mostraPeriodicita(p);
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editDescrizione);
    legaDistinta(QString(), -2);
    setWindowTitle(man::TitoloNuova);
    // Set after the loads: a new record counts as modified even before the user types anything.
    SetDatiModificati(true);
    SetStato(fgAfterInsert);
}

// ---- save, cancel, delete, print -------------------------------------------------------------

void TFormManutenzioni::salvaDati() {
    // Text still in the active editor is committed first, or the check and the save would miss it.
    // A failed check throws before anything is written. preparaSalvataggio comes after the check
    // and before the base class save, which writes the two row sets.
    legami_->confermaEditorAttivo();
    const man::Periodicita p = periodicita();
    const QString errore = man::controllaDefinizione(ConnessionePrincipale(), articolo_, p, risorse_);
    if (!errore.isEmpty()) throw EKvaValidation(errore);
    man::preparaSalvataggio(articolo_, risorse_, p, MDPrincipale ? MDPrincipale->CodiceIvaCorrente : QString());
    TFormGestione::salvaDati();
}

void TFormManutenzioni::AnnullaModifiche() {
    // The code is read before the base class cancels, while the article row is still the edited
    // one. A record that was never stored has nothing to reload, so the window is emptied instead.
    const QString c = codice();
    TFormGestione::AnnullaModifiche();
    actCreaDistinta->setEnabled(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    if (c.isEmpty() || gestione::eProvvisoria(c)) carica(QString());
    else RicaricaRecordCorrente();
}

// Pending edits are dropped before the deletion. A placeholder code has no rows in the database,
// so in that case just the window is reset. If elimina throws, the lines after it don't run and
// the register is not refreshed. With no maintenance left in the register the window is emptied
// here.
bool TFormManutenzioni::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    const QString c = codice();
    Salvataggio().annulla();
    if (!c.isEmpty() && !gestione::eProvvisoria(c)) man::elimina(ConnessionePrincipale(), c);
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroManutenzioni->RefreshFiltro();
    if (frameRegistroManutenzioni->GetQueryRegistro().isEmpty()) carica(QString());
    return true;
}

bool TFormManutenzioni::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    if (auto* distinta = qobject_cast<TFrameDistintaBase*>(frameDistintaBase)) distinta->StampaDistinta(false);
    return true;
}

// A failed check in salvaDati throws and leaves the tab hidden. The code comes from the saved keys
// because the counter number is assigned during the save. legaDistinta then creates revision 0 if
// it does not exist.
void TFormManutenzioni::CreaDistinta() {
    salvaDati();
    const QString c = Campo(Salvataggio().chiaviSalvate().value("codice_articolo")).asString();
    mostraDistinta(true);
    legaDistinta(c, 0);
    actCreaDistinta->setEnabled(false);
    pcDettagli->setCurrentWidget(tsDistinta);
}

// ---- machines and attachments ------------------------------------------------------------------

bool TFormManutenzioni::AggiungiRisorseTrascinate(const PayloadRegistro& payload) {
    // False means the rows come from another register or there are none; true means the drop was
    // dealt with, even if nothing was added. Dropping five machines of which two are linked adds
    // three and shows the message twice.
    if (payload.registro != frameRegistroRisorse->objectName() || payload.isEmpty()) return false;
    bool aggiunte = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (man::aggiungiRisorsa(risorse_, payload.valore(i, "codice_risorsa_tecnologica"),
                                 payload.valore(i, "descrizione_risorsa_tecnologica")))
            aggiunte = true;
        else
            Dlg::MessaggioDlg(man::MessaggioRisorsaAssociata, Dlg::TipoInformazione, Dlg::Ok);
    }
    // The rows were appended to risorse_ directly, so the model is refreshed, once for the whole
    // drop. A drop of duplicates alone does not mark the record as modified.
    if (aggiunte) {
        gridRisorse->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

// Attachments are filed under codice_articolo, and an unsaved maintenance has just a placeholder
// there, which the save replaces.
void TFormManutenzioni::AllegatiAttivati() {
    const QString c = codice();
    if (c.isEmpty() || gestione::eProvvisoria(c))
        Dlg::MessaggioDlg(man::MessaggioAllegatiNonSalvata, Dlg::TipoErrore, Dlg::Ok);
}
