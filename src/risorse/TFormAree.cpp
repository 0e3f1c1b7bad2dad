/*
 * Builds and runs the window of plant areas: a header with the area's fields, tabs with its rules,
 * terminals, activities and machines, and a side registry of areas. The edited row lives in area_
 * and the lists in their own row sets; the bindings and grids hold pointers to these members, so
 * fields, saving and printing work on the same data. Reading fills area_, mostraArea passes it to
 * the fields, and caricaListe fills the grids once a record is shown. The caricamento_ flag is
 * raised around these refreshes so that filling controls does not count as a user's edit. Two
 * helpers, for look-ups and for a choice under a registry, also serve the activities window.
 */
#include "risorse/TFormAree.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "risorse/Aree.h"
#include "risorse/accessi/TFormWizardRegoleAccessi.h"
#include "db/Valori.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <tuple>

// The key under which the wizard is sought in the window registry, both to decide whether "Crea
// Regola" is visible and to create the dialog.
const QString TFormAree::ClasseWizardRegole = QStringLiteral("TFormWizardRegoleAccessi");

// The name box has no binding of its own: it is filled by searching the list for the combo's
// current code, so it is never written back to the record. The grid must already be installed on a
// widget, because the new controls take that widget as parent.
LookupConNome aggiungiLookupConNome(QGridLayout* griglia, int riga, LegameCampi* legami, const QString& etichetta,
                                    const char* nomeCombo, const char* nomeBox, const QString& colonna,
                                    std::shared_ptr<ListaLookup> lista, const QString& colonnaNome,
                                    int ampiezzaNome, const QString& didascaliaNome) {
    QWidget* padre = griglia->parentWidget();
    auto* lookup = new QComboBox(padre);
    lookup->setObjectName(nomeCombo);
    auto* nome = new QLineEdit(padre);
    nome->setObjectName(nomeBox);
    auto* didascalia = new QLabel(etichetta, padre);
    griglia->addWidget(didascalia, riga, 0);
    griglia->addWidget(lookup, riga, 1);
    griglia->addWidget(nome, riga, 2, 1, ampiezzaNome);
    // The reference returned by the binding is kept so that the two drop-down columns can be added
    // to it below, only when a caption for the name was given.
    Legame& legame = legami->lookup(lookup, colonna, lista, didascalia).larghezzaCaratteri(12);
    if (!didascaliaNome.isEmpty())
        legame.colonne({{lista->colonnaCodice(), QStringLiteral("Codice")}, {colonnaNome, didascaliaNome}});
    // Read-only and without focus, so the Tab key passes over the box and goes on to the next
    // field that can be edited.
    nome->setReadOnly(true);
    nome->setFocusPolicy(Qt::NoFocus);
    Stili::applica(nome, "StileControlliReadOnly");
    // The lambda holds its own shared_ptr, so the list stays alive as long as the connection does,
    // even if the form lets go of its copy first.
    auto mostra = [lookup, nome, lista, colonnaNome] {
        const QVariant codice = lookup->currentData();
        QString testo;
        // An entry without a code leaves the text empty, which also clears the name of the
        // previous choice.
        if (codice.isValid() && !codice.isNull()) {
            const RowSet& righe = lista->righe();
            // A linear search that stops at the first match: with codes M1, M2, M3 and M2 chosen,
            // it ends at i = 1 and shows that row's name. A code no longer in the list matches
            // nothing and gives an empty box.
            for (int i = 0; i < righe.rowCount(); ++i)
                if (valori::uguali(righe.value(i, lista->colonnaCodice()), codice)) {
                    testo = righe.at(i, colonnaNome).asString();
                    break;
                }
        }
        nome->setText(testo);
    };
    // The name box is the context object, so Qt drops the connection when either the box or the
    // combo is destroyed and the captured pointers are not used afterwards.
    QObject::connect(lookup, &QComboBox::currentIndexChanged, nome, mostra);
    // The shortcut works only because the action is added to the combo, and WidgetShortcut limits
    // it to the moments when the combo itself has the focus. With a wider context the Delete key
    // would be taken from other fields, and several look-ups on one window would compete for it.
    auto* svuota = new QAction(lookup);
    svuota->setObjectName(lookup->objectName() + "Svuota");
    svuota->setShortcut(QKeySequence::Delete);
    svuota->setShortcutContext(Qt::WidgetShortcut);
    lookup->addAction(svuota);
    // The empty entry the binding puts first: choosing it stores NULL.
    QObject::connect(svuota, &QAction::triggered, lookup, [lookup] { lookup->setCurrentIndex(0); });
    // The connection reports later changes only, so the box is brought into line with the combo
    // once by hand.
    mostra();
    return {lookup, nome};
}

// Puts a container between the dock and the registry: the registry takes the spare height, and the
// caption and combo sit below it. The entries are added before the combo is returned, so a caller
// that connects to it afterwards is not told of the initial selection.
QComboBox* aggiungiSceltaSottoRegistro(TFrameRegistroSpalla* registro, const char* nome, const QString& etichetta,
                                       const QStringList& voci) {
    // The dock has to be fetched before the registry enters the layout, since addWidget gives the
    // registry the new container as parent and the dock could no longer be reached from it.
    auto* dock = qobject_cast<QDockWidget*>(registro->parentWidget());
    auto* contenitore = new QWidget(dock);
    auto* v = new QVBoxLayout(contenitore);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(registro, 1);
    auto* scelta = new QComboBox(contenitore);
    scelta->setObjectName(nome);
    scelta->addItems(voci);
    auto* didascalia = new QLabel(etichetta, contenitore);
    didascalia->setBuddy(scelta);
    v->addWidget(didascalia);
    v->addWidget(scelta);
    if (dock) dock->setWidget(contenitore);
    return scelta;
}

namespace {

// The grid receives a pointer to the caller's row set, so that row set must outlive the grid or be
// detached from it first, as the destructor of TFormAree does. Editing is barred on the model, not
// column by column.
KvaGriglia* grigliaSolaLetturaAree(QWidget* pagina, const char* nome, RowSet* righe,
                                   std::vector<ColonnaGriglia> colonne) {
    auto* g = new KvaGriglia(pagina, nome);
    g->impostaRowSet(righe);
    g->modello()->impostaSolaLettura(true);
    g->modello()->impostaColonne(std::move(colonne));
    return g;
}

}  // namespace

// Both values lead to a restricted layout; the complete one is reached only through the public
// constructor.
TFormAree* TFormAree::CreateConModalita(QWidget* owner, bool ModalitaAccessi) {
    return new TFormAree(owner, ModalitaAccessi ? Modalita::Accessi : Modalita::Produzione);
}

TFormAree::TFormAree(QWidget* owner) : TFormAree(owner, Modalita::Completa) {}

// The order of the steps matters: the look-up lists exist before the header copies them, the tabs
// and actions exist before applicaModalita hides some of them, and the save parts are registered
// before the window starts without a record.
TFormAree::TFormAree(QWidget* owner, Modalita modalita)
    : TFormRegistro(owner, QStringLiteral("codice_area"), QStringLiteral("Aree")), modalita_(modalita) {
    setObjectName("TFormAree");
    legami_ = new LegameCampi(this);
    Connection& db = ConnessionePrincipale();
    // SELECT * also brings nome_magazzino, which the name box beside the combo reads. The code
    // column is passed twice because the combo shows the same value it stores.
    magazziniStoccaggio_ = ListaLookup::crea(
        db,
        "SELECT * FROM magazzini WHERE magazzino_working_progress OR magazzino_stoccaggio ORDER BY codice_magazzino",
        "codice_magazzino", "codice_magazzino");
    magazziniNC_ =
        ListaLookup::crea(db, "SELECT * FROM magazzini WHERE magazzino_non_conformi ORDER BY codice_magazzino",
                          "codice_magazzino", "codice_magazzino");
    magazziniScarti_ = ListaLookup::crea(
        db, "SELECT * FROM magazzini WHERE magazzino_zona_franca ORDER BY codice_magazzino", "codice_magazzino",
        "codice_magazzino");

    auto* layout = new QVBoxLayout(AreaGestione());
    // Sets gbArea, which the next line places in the layout; creaSchede does the same for
    // schedeDettagli.
    creaTestata();
    layout->addWidget(gbArea);
    creaSchede();
    layout->addWidget(schedeDettagli, 1);
    creaAzioni();
    creaRegistro();

    // The rules are written under the area's code as read, before the area
    // itself takes a new code.
    Salvataggio().aggiungi(aree::parteRegole(regole_));
    Salvataggio().aggiungi(aree::parteArea(area_));
    aree::impostaChiave(Salvataggio(), area_);
    // Filling the fields from area_ may raise the same signal as typing does; the flag tells the
    // two apart, otherwise opening a record could mark it as changed.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });

    // Needs the four tabs and actCreaRegola, so it cannot come before creaSchede and creaAzioni.
    applicaModalita();
    dichiaraTipo(aree::TipoArea);
    resize(QSize(900, 600));
    avviaSenzaRecord();
}

// The row sets are members and are destroyed before the base class deletes the child widgets.
// Detaching the bindings and the grids here keeps them from holding pointers to rows that no
// longer exist. A grid added on a member row set belongs in this list too.
TFormAree::~TFormAree() {
    legami_->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridRegole, gridTerminali, gridAttivita, gridRisorse}) g->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void TFormAree::creaTestata() {
    gbArea = new QGroupBox("Area", AreaGestione());
    gbArea->setObjectName("gbArea");
    auto* g = new QGridLayout(gbArea);
    auto etichetta = [this](const QString& testo) { return new QLabel(testo, gbArea); };
    auto edit = [this](const char* nome) {
        auto* e = new QLineEdit(gbArea);
        e->setObjectName(nome);
        return e;
    };
    editCodiceArea = edit("editCodiceArea");
    editNomeArea = edit("editNomeArea");
    auto* lCodice = etichetta("Area");
    auto* lNome = etichetta("Descrizione");
    g->addWidget(lCodice, 0, 0);
    g->addWidget(editCodiceArea, 0, 1);
    g->addWidget(lNome, 0, 2);
    g->addWidget(editNomeArea, 0, 3, 1, 2);
    legami_->testo(editCodiceArea, "codice_area", lCodice).lunghezzaMassima(10);
    legami_->testo(editNomeArea, "nome_area", lNome).lunghezzaMassima(50);

    // The entries copy the shared pointers as they are now, so the constructor has to create the
    // three lists before it calls this method. The order here must match the order in which campi
    // is read back below.
    const std::tuple<const char*, const char*, const char*, const char*, std::shared_ptr<ListaLookup>> lookup[] = {
        {"comboMagazzinoRiferimento", "editNomeMagazzinoRiferimento", "Magazzino Stoccaggio di Default",
         "magazzino_di_riferimento", magazziniStoccaggio_},
        {"comboMagazzinoNC", "editNomeMagazzinoNC", "Magazzino Non Conformi", "codice_magazzino_nc", magazziniNC_},
        {"comboMagazzinoScarti", "editNomeMagazzinoScarti", "Magazzino Scarti", "codice_magazzino_scarti",
         magazziniScarti_},
    };
    LookupConNome campi[3];
    // Row 0 holds code and description, so entry i goes on row i + 1: the non-conforming
    // warehouse, i = 1, lands on row 2. The name box covers columns 2 to 4, in line with the end
    // of the description above.
    for (int i = 0; i < 3; ++i) {
        const auto& [combo, box, testo, colonna, lista] = lookup[i];
        campi[i] = aggiungiLookupConNome(g, i + 1, legami_, testo, combo, box, colonna, lista, "nome_magazzino", 3);
    }
    comboMagazzinoRiferimento = campi[0].combo;
    editNomeMagazzinoRiferimento = campi[0].nome;
    comboMagazzinoNC = campi[1].combo;
    editNomeMagazzinoNC = campi[1].nome;
    comboMagazzinoScarti = campi[2].combo;
    editNomeMagazzinoScarti = campi[2].nome;
    g->setColumnStretch(4, 1);
}

void TFormAree::creaImpostazioniAccessi(QWidget* pagina) {
    auto* box = new QWidget(pagina);
    box->setObjectName("pnlImpostazioniAccessi");
    auto* g = new QGridLayout(box);
    cbDaMonitorare = new QCheckBox("Da Monitorare", box);
    cbDaMonitorare->setObjectName("cbDaMonitorare");
    spinAntiPassBack = new QSpinBox(box);
    spinAntiPassBack->setObjectName("spinAntiPassBack");
    // The spin box brings a value outside the range to the nearest bound, so a user can enter only
    // 0 or 1.
    spinAntiPassBack->setRange(0, 1);
    labelAntiPassBack = new QLabel(box);
    labelAntiPassBack->setObjectName("labelAntiPassBack");
    editCapacitaArea = new QLineEdit(box);
    editCapacitaArea->setObjectName("editCapacitaArea");
    editSogliaAttenzione = new QLineEdit(box);
    editSogliaAttenzione->setObjectName("editSogliaAttenzione");
    auto* lApb = new QLabel("Anti Pass Back", box);
    lApb->setBuddy(spinAntiPassBack);
    auto* lCapacita = new QLabel("Capacità Area", box);
    auto* lSoglia = new QLabel("% Soglia di Attenzione", box);
    g->addWidget(cbDaMonitorare, 0, 0, 1, 2);
    g->addWidget(lApb, 1, 0);
    g->addWidget(spinAntiPassBack, 1, 1);
    g->addWidget(labelAntiPassBack, 1, 2);
    g->addWidget(lCapacita, 0, 3);
    g->addWidget(editCapacitaArea, 0, 4);
    g->addWidget(lSoglia, 1, 3);
    g->addWidget(editSogliaAttenzione, 1, 4);
    g->setColumnStretch(5, 1);
    legami_->booleano(cbDaMonitorare, "da_monitorare");
    legami_->decimale(editCapacitaArea, "capacita_area", "0", lCapacita).larghezzaCaratteri(8);
    legami_->decimale(editSogliaAttenzione, "soglia_attenzione", "0.0", lSoglia).larghezzaCaratteri(8);
    // This field is not bound through legami_: antiPassBackCambiato writes the row itself, because
    // the explanatory label beside the spin box has to change along with it.
    connect(spinAntiPassBack, &QSpinBox::valueChanged, this, [this](int v) { antiPassBackCambiato(v); });
    // Relies on the page already having a layout, which the page lambda in creaSchede installs.
    pagina->layout()->addWidget(box);
}

void TFormAree::creaSchede() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    auto pagina = [this](const char* nome, const QString& titolo) {
        auto* p = new QWidget(schedeDettagli);
        p->setObjectName(nome);
        // The layout installs itself on the page, which owns it. Later code calls layout() on the
        // tabs without a check and casts that of the rules tab to QVBoxLayout, so its type must
        // not change without the cast.
        new QVBoxLayout(p);
        schedeDettagli->addTab(p, titolo);
        return p;
    };
    tabRegole = pagina("tabRegole", "Regole di Accesso");
    tabTerminali = pagina("tabTerminali", "Terminali Associati");
    tabAttivita = pagina("tabAttivita", "Attivita x Area");
    tabRisorse = pagina("tabRisorse", "Risorse x Area");

    // Called before the grid is added, so that the settings stand above the rules in the page's
    // vertical layout.
    creaImpostazioniAccessi(tabRegole);
    gridRegole = new KvaGriglia(tabRegole, "gridRegole");
    // The grid edits regole_ directly, and the same row set was or will be handed to parteRegole,
    // so a switch changed in the grid is what the save sees.
    gridRegole->impostaRowSet(&regole_);
    gridRegole->modello()->impostaColonne({
        colonnaGriglia("id_gruppo_accessi", "Gruppo Accessi", 90),
        colonnaGriglia("id_tipo_gruppi_accessi", "Tipo Gruppo Accessi", 90),
        colonnaGriglia("id_regola_accessi", "Regola N°", 70),
        colonnaGriglia("attiva", "Regola Attiva", 80, {.modificabile = true}),
        colonnaGriglia("qualsiasi_orario", "Qualsiasi Orario", 80),
        colonnaGriglia("dalle_ore", "Dalle Ore", 70),
        colonnaGriglia("alle_ore", "Alle Ore", 70),
        colonnaGriglia("qualsiasi_periodo", "Qualsiasi Periodo", 80),
        colonnaGriglia("dal", "Dal", 80),
        colonnaGriglia("al", "Al", 80),
        colonnaGriglia("bws", "Giorni Della Settimana", 180),
    });
    mostraGiorniSettimana(gridRegole, "bws");
    navBarRegole = new TFrameNavBarGriglia(tabRegole);
    navBarRegole->setObjectName("navBarRegole");
    navBarRegole->ImpostaGriglia(gridRegole);
    // Rules come from the wizard only.
    navBarRegole->nbiAggiungi->setVisible(false);
    auto* riga = new QHBoxLayout;
    riga->addWidget(gridRegole, 1);
    riga->addWidget(navBarRegole);
    static_cast<QVBoxLayout*>(tabRegole->layout())->addLayout(riga, 1);
    // The switch in the "attiva" column is the one editable cell, so outside a load this signal
    // stands for a user's change to the rules.
    connect(gridRegole->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });

    // This grid and the two after it show data kept elsewhere: they are read-only, are not
    // connected to the modified state and have no part in the save.
    gridTerminali =
        grigliaSolaLetturaAree(tabTerminali, "gridTerminali", &terminali_,
                               {colonnaGriglia("numero_terminale", "Numero Terminale", 90),
                                colonnaGriglia("descrizione_terminale", "Descrizione", 160),
                                colonnaGriglia("indirizzo_ip", "Indirizzo IP", 110),
                                colonnaGriglia("versione_firmware_corrente", "Ver. Firmware", 90),
                                colonnaGriglia("versione_regole_accessi", "Ver. Regole Accessi", 90),
                                colonnaGriglia("modello_terminale", "Modello Terminale", 110),
                                colonnaGriglia("descrizione_natura_terminale", "Natura Terminale", 110),
                                colonnaGriglia("descrizione_tipo_terminale_accessi", "Tipo Terminale Accessi", 130),
                                colonnaGriglia("blocca_se_buffer_pieno", "Blocca Se Buffer Pieno", 90)});
    tabTerminali->layout()->addWidget(gridTerminali);
    gridAttivita = grigliaSolaLetturaAree(tabAttivita, "gridAttivita", &attivita_,
                                          {colonnaGriglia("codice_attivita", "Codice Attività", 110),
                                           colonnaGriglia("nome_attivita", "Nome Attività", 250)});
    tabAttivita->layout()->addWidget(gridAttivita);
    gridRisorse = grigliaSolaLetturaAree(
        tabRisorse, "gridRisorse", &risorse_,
        {colonnaGriglia("codice_risorsa_tecnologica", "Codice Risorsa Tecnologica", 150),
         colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione Risorsa Tecnologica", 250)});
    tabRisorse->layout()->addWidget(gridRisorse);
}

// The actions are created in every layout; applicaModalita later decides whether the one for rules
// is visible.
void TFormAree::creaAzioni() {
    actCreaRegola = new QAction("Crea Regola", this);
    actCreaRegola->setObjectName("actCreaRegola");
    actDettaglioArea = new QAction("Dettaglio Area", this);
    actDettaglioArea->setObjectName("actDettaglioArea");
    barraGestione->addAction(actCreaRegola);
    barraGestione->addAction(actDettaglioArea);
    connect(actCreaRegola, &QAction::triggered, this, [this] { eseguiProtetto([this] { actCreaRegolaExecute(); }); });
    connect(actDettaglioArea, &QAction::triggered, this, [this] { eseguiProtetto([this] { StampaDettaglioArea(); }); });
}

void TFormAree::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroAree =
        aggiungiRegistro("Registro Aree", "dockRegistroAree", "frameRegistroAree", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("codice_area,nome_area,anti_pass_back,capacita_area,soglia_attenzione,da_monitorare");
    r->ImpostaTabella("aree ");
    r->ImpostaOrdinamento("codice_area");
    r->AggiungiColonna("codice_area", "Area", true, true, 100);
    r->AggiungiColonna("nome_area", "Descrizione", false, true, 130);
    // The registry's set-up already knows the layout: the capacity belongs to access control.
    if (modalita_ == Modalita::Accessi) r->AggiungiColonna("capacita_area", "Capacità", false, true, 130);
    r->AggiungiColonna("soglia_attenzione", "% Soglia di Attenzione", false, false, 100);
    r->AggiungiColonna("da_monitorare", "Da Monitorare", false, false, 100);
    r->AggiungiFiltro("codice_area,nome_area", "Codice o Descrizione Area");
    // The frame becomes the form's main registry before it is opened, so that link is in place
    // when Apri runs.
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

// Each test excludes the opposite layout instead of naming its own, so the complete layout passes
// both: Completa gives true and true, Accessi true and false, Produzione false and true. The first
// page is the rules tab wherever it is visible, otherwise the activities.
void TFormAree::applicaModalita() {
    const bool accessi = modalita_ != Modalita::Produzione;
    const bool produzione = modalita_ != Modalita::Accessi;
    schedeDettagli->setTabVisible(schedeDettagli->indexOf(tabRegole), accessi);
    schedeDettagli->setTabVisible(schedeDettagli->indexOf(tabTerminali), accessi);
    schedeDettagli->setTabVisible(schedeDettagli->indexOf(tabAttivita), produzione);
    schedeDettagli->setTabVisible(schedeDettagli->indexOf(tabRisorse), produzione);
    schedeDettagli->setCurrentWidget(accessi ? tabRegole : tabAttivita);
    // The wizard belongs to a window that may not be there yet.
    actCreaRegola->setVisible(accessi && registroFinestre().haFinestra(ClasseWizardRegole));
}

// ---- showing -------------------------------------------------------------------------------

void TFormAree::mostraArea() {
    // Raised before the fields are touched and lowered at the end; while it is up, neither the
    // bindings nor the spin box can mark the form as modified.
    caricamento_ = true;
    legami_->impostaRowSet(&area_);
    legami_->carica();
    // Without a row the value stays an invalid QVariant, and the spin box then shows 0 and is
    // disabled, as there is nothing to write to.
    const QVariant apb = area_.rowCount() > 0 ? area_.value(0, "anti_pass_back") : QVariant();
    // A NULL is shown as 0 but stays NULL in the row until the user changes the spin box. The
    // label is given the original value, not the displayed 0.
    spinAntiPassBack->setValue(Campo(apb).isNull() ? 0 : Campo(apb).asInteger());
    spinAntiPassBack->setEnabled(area_.rowCount() > 0);
    labelAntiPassBack->setText(aree::testoAntiPassBack(apb));
    caricamento_ = false;
}

// Reached through recordMostrato with the code of the record on show. All four lists are read
// again from the database under the raised flag, so that the replacement of the rules is not taken
// for an edit.
void TFormAree::caricaListe(const QString& codice) {
    Connection& db = ConnessionePrincipale();
    caricamento_ = true;
    gridRegole->modello()->sostituisci(aree::leggiRegole(db, codice));
    gridTerminali->modello()->sostituisci(aree::leggiTerminali(db, codice));
    gridAttivita->modello()->sostituisci(aree::leggiAttivita(db, codice));
    gridRisorse->modello()->sostituisci(aree::leggiRisorse(db, codice));
    caricamento_ = false;
}

void TFormAree::antiPassBackCambiato(int valore) {
    // Moving from an area with 1 to one with NULL sets the spin box to 0 and raises the signal.
    // Without this check that 0 would overwrite the NULL and the area just opened would count as
    // modified.
    if (caricamento_ || area_.rowCount() == 0) return;
    area_.setValue(0, "anti_pass_back", valore);
    labelAntiPassBack->setText(aree::testoAntiPassBack(valore));
    ImpostaDatiModificati();
}

// Code A1 with name Taglio gives "Area: A1 - Taglio". The row count is checked first because there
// may be no record on show, and the name is then left empty.
QString TFormAree::didascalia() const {
    return "Area: " + aree::codice(area_) + " - " + (area_.rowCount() > 0 ? area_.at(0, "nome_area").asString() : "");
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormAree::leggiTestata(const QString& codice) {
    // The warehouses are read again when a record is opened, so that changes made to them
    // meanwhile reach the combos; with an empty code there is no record to show and the three
    // queries are spared.
    if (!codice.isEmpty())
        for (const auto& lista : {magazziniStoccaggio_, magazziniNC_, magazziniScarti_}) lista->ricarica();
    area_ = aree::leggiArea(ConnessionePrincipale(), codice);
}

void TFormAree::nuovaTestata() { area_ = aree::nuovaArea(ConnessionePrincipale()); }

// Redraws the rules from the rows already in memory and queries nothing; reading the lists is left
// to caricaListe.
void TFormAree::mostraTestata() {
    mostraArea();
    caricamento_ = true;
    gridRegole->modello()->aggiorna();
    caricamento_ = false;
}

// The code used for deleting. It is kept apart from aree::codice, which serves the title, because
// the code field can be edited while a record is open.
QString TFormAree::codiceSalvato() const { return aree::codiceSalvato(area_); }

QWidget* TFormAree::campoNuovo() const { return editCodiceArea; }

// A refusal (rows still naming the area) reaches the user; the area stays.
void TFormAree::eliminaSalvato(UnitOfWork& uow) { aree::elimina(uow, codiceSalvato()); }

// After the base class has done its part, the rules grid is redrawn from regole_ and the title is
// rebuilt, since the save may have changed the area's code or name.
void TFormAree::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    caricamento_ = true;
    gridRegole->modello()->aggiorna();
    caricamento_ = false;
    setWindowTitle(didascalia());
}

// ---- wizard and prints ---------------------------------------------------------------------

void TFormAree::actCreaRegolaExecute() {
    QWidget* w = registroFinestre().crea(ClasseWizardRegole, this);
    // The cast gives null both when nothing was created and when the widget is not a dialog.
    // Deleting w covers the two cases, as delete on a null pointer does nothing.
    auto* wizard = qobject_cast<QDialog*>(w);
    if (!wizard) {
        delete w;
        return;
    }
    const bool ok = wizard->exec() == QDialog::Accepted;
    // The dialog is released through the event loop, whether it was accepted or cancelled.
    wizard->deleteLater();
    if (!ok) return;
    caricamento_ = true;
    // An accepted wizard may have added rules to the database, so the list is read again; the flag
    // keeps this from marking the area as modified. A cancelled one has already returned above and
    // leaves the grid as it was.
    gridRegole->modello()->sostituisci(aree::leggiRegole(ConnessionePrincipale(), aree::codice(area_)));
    caricamento_ = false;
}

// Shared by both prints. The datasets are the form's own row sets, so a print starts from the
// loaded data and not from a new query.
void TFormAree::preparaStampa() {
    report_.ImpostaDataset("frxdsRepAree", &area_);
    report_.ImpostaDataset("frxdsRepRules", &regole_);
    report_.ImpostaDataset("frxdsRepTerminali", &terminali_);
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(ConnessionePrincipale()));
    // Takes the text as displayed, which mostraArea and antiPassBackCambiato keep in step with the
    // value in the row.
    report_.ImpostaVariabile("APB", labelAntiPassBack->text());
}

bool TFormAree::actStampaExecute() {
    // The base class decides first whether the print may go on; on false nothing is prepared, and
    // the caller receives the refusal.
    if (!TFormRegistro::actStampaExecute()) return false;
    preparaStampa();
    StampaReport(&report_, "aree.fr3", true, true);
    return true;
}

void TFormAree::StampaDettaglioArea() {
    preparaStampa();
    StampaReport(&report_, "dettaglio_area.fr3", true, true);
}
