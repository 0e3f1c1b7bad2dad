/*
 * Builds and runs the window of activities: a header, the resource classes and professional
 * profiles linked to the activity, and three side registries. The activity and its links live in
 * dati_, which the fields and upper grids edit and the save parts write; the lower grids only show
 * what belongs to the focused class or profile. Links are added by dragging rows from the
 * right-hand registries, and each drop ends in the same refresh used after loading. A new activity
 * carries a provisional key until salvaDati draws its number, before the base class starts the
 * actual save. As long as caricamento_ is raised, refreshed controls do not mark the form as
 * modified.
 */
#include "risorse/TFormAttivita.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "risorse/ClassiRisorse.h"
#include "risorse/TFormAree.h"
#include "risorse/ValidatoreMaiuscolo.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <tuple>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

// These two keys are used twice: to show the button columns only where the window is registered,
// and to open that window from a click.
const QString TFormAttivita::ClasseClassiRisorse = QStringLiteral("TFormClassiRisorseTecnologiche");
const QString TFormAttivita::ClasseRisorse = QStringLiteral("TFormRisorseTecnologiche");

namespace {

// The name of the button column in both grids that have one. The click handler recognises the
// button by it, so the column can be moved without touching the handler.
const QString CampoApriAttivita = QStringLiteral("apri");

// The cell button of a code: a small arrow button filling the cell.
class DelegatoApriAttivita : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only draws: the index is ignored and the base class is not called, so the cell shows no text
    // and looks the same on every row. The button is one pixel smaller than the cell on each side,
    // so a cell of 24 by 20 gives a button of 22 by 18. Clicks are handled by
    // collegaPulsanteAttivita.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        QStyleOptionToolButton pulsante;
        pulsante.rect = option.rect.adjusted(1, 1, -1, -1);
        pulsante.arrowType = Qt::RightArrow;
        pulsante.features = QStyleOptionToolButton::Arrow;
        pulsante.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &pulsante, painter);
    }
};

// The grid stays editable here; the two lower grids are made read-only by creaSchede afterwards.
// It keeps a pointer to the row set, which the form's destructor takes away again.
KvaGriglia* grigliaAttivita(QWidget* parent, const char* nome, RowSet* righe, std::vector<ColonnaGriglia> colonne) {
    auto* g = new KvaGriglia(parent, nome);
    g->impostaRowSet(righe);
    g->modello()->impostaColonne(std::move(colonne));
    return g;
}

// The button column of a grid opens `apri` with the row clicked.
void collegaPulsanteAttivita(QObject* contesto, KvaGriglia* griglia, const std::function<void(int)>& apri) {
    // The position is looked up by field name, so the grid must already have its columns when this
    // is called.
    const int colonna = griglia->modello()->colonnaDi(CampoApriAttivita);
    // A view does not take ownership of a column delegate, so the grid is given as its parent and
    // deletes it.
    griglia->vista()->setItemDelegateForColumn(colonna, new DelegatoApriAttivita(griglia));
    // The lambda copies the callback, so the function passed in may be a temporary. With contesto
    // as context the connection ends when the form is destroyed.
    QObject::connect(griglia->vista(), &QTreeView::clicked, contesto, [griglia, apri](const QModelIndex& indice) {
        if (griglia->modello()->colonna(indice.column()).campo != CampoApriAttivita) return;
        // The clicked index belongs to the view, while the callbacks use the number to index the
        // row set, hence the conversion through rigaSorgente.
        apri(griglia->rigaSorgente(indice));
    });
}

}  // namespace

// The look-up lists come first because creaTestata copies their pointers, and the docks exist
// before they are declared by name as self-hiding panels. The save parts are registered on dati_,
// a member whose address stays the same for the form's whole life.
TFormAttivita::TFormAttivita(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_attivita"), QStringLiteral("Attività")) {
    setObjectName("TFormAttivita");
    legami_ = new LegameCampi(this);
    Connection& db = ConnessionePrincipale();
    // Only the code and the description are selected: the combo stores and shows the first, and
    // the name box and the drop-down's second column read the other. A new description column must
    // be changed here and in the table of creaTestata together.
    aree_ = ListaLookup::crea(db, "SELECT codice_area, nome_area FROM aree ORDER BY codice_area", "codice_area",
                              "codice_area");
    gruppi_ = ListaLookup::crea(db,
                                "SELECT codice_gruppo_attivita, descrizione_gruppo_attivita FROM gruppi_attivita"
                                " ORDER BY codice_gruppo_attivita",
                                "codice_gruppo_attivita", "codice_gruppo_attivita");
    unita_ = ListaLookup::crea(db,
                               "SELECT codice_unita_misura, nome_unita_misura FROM unita_misura"
                               " ORDER BY codice_unita_misura",
                               "codice_unita_misura", "codice_unita_misura");
    classi_ =
        ListaLookup::crea(db,
                          "SELECT codice_classe_risorsa, descrizione_classe_risorsa FROM classi_risorse_tecnologiche"
                          " ORDER BY codice_classe_risorsa",
                          "codice_classe_risorsa", "codice_classe_risorsa");

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbAttivita);
    creaSchede();
    layout->addWidget(schedeDettagli, 1);
    creaRegistri();
    // The names must equal the dock names given to aggiungiRegistro in creaRegistri. The left
    // registry is not listed.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroClassi", Qt::RightDockWidgetArea},
        {"dockRegistroProfili", Qt::RightDockWidgetArea},
    });

    // Links first: a link deleted in the same save as a change of the
    // activity's code is still found under the code it was read with.
    Salvataggio().aggiungi(attivita::parteClassi(dati_));
    Salvataggio().aggiungi(attivita::parteProfili(dati_));
    Salvataggio().aggiungi(attivita::parteAttivita(dati_));
    // salvaDati numbers a new activity before the unit of work starts.
    attivita::impostaChiave(Salvataggio(), dati_);
    // The bindings may report a change while mostraAttivita fills the fields too; only those that
    // arrive with the flag down come from the user.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });

    dichiaraTipo(attivita::TipoAttivita);
    avviaSenzaRecord();
}

void TFormAttivita::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9);
}

// dati_, risorseClasse_ and operatoriProfilo_ are destroyed before the child widgets, so the
// bindings and all four grids let go of their rows here. Otherwise they would keep pointers to
// destroyed members until the base class deletes them.
TFormAttivita::~TFormAttivita() {
    legami_->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridClassi, gridRisorseClasse, gridProfili, gridOperatoriProfilo}) g->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void TFormAttivita::creaTestata() {
    // Columns 0 to 4 of the layout hold the fields, column 5 the notes and instructions, column 6
    // the box of properties. Rows 1 to 4 belong to the look-ups, so a fifth one would also need
    // the spans of the other two columns changed.
    gbAttivita = new QGroupBox("Attività", AreaGestione());
    gbAttivita->setObjectName("gbAttivita");
    auto* g = new QGridLayout(gbAttivita);
    auto edit = [this](const char* nome) {
        auto* e = new QLineEdit(gbAttivita);
        e->setObjectName(nome);
        return e;
    };
    auto etichetta = [this](const QString& testo) { return new QLabel(testo, gbAttivita); };
    editCodiceAttivita = edit("editCodiceAttivita");
    editNomeAttivita = edit("editNomeAttivita");
    auto* lCodice = etichetta("Codice");
    auto* lNome = etichetta("Descrizione");
    g->addWidget(lCodice, 0, 0);
    g->addWidget(editCodiceAttivita, 0, 1);
    g->addWidget(lNome, 0, 2);
    g->addWidget(editNomeAttivita, 0, 3, 1, 2);
    // The edit is the validator's parent and so deletes it.
    editCodiceAttivita->setValidator(new risorse::ValidatoreMaiuscolo(editCodiceAttivita));
    legami_->testo(editCodiceAttivita, "codice_attivita", lCodice).larghezzaCaratteri(12);
    legami_->testo(editNomeAttivita, "nome_attivita", lNome).larghezzaCaratteri(40);

    // Each entry gives the combo, the name box, the label, the bound column, the list, the list's
    // name column and that column's caption in the drop-down. The position in the table decides
    // both the row and the index read back from campi.
    const std::tuple<const char*, const char*, const char*, const char*, std::shared_ptr<ListaLookup>, const char*,
                     const char*>
        lookup[] = {
            {"comboArea", "editNomeArea", "Area", "codice_area", aree_, "nome_area", "Nome"},
            {"comboGruppo", "editNomeGruppo", "Gruppo", "codice_gruppo_attivita", gruppi_,
             "descrizione_gruppo_attivita", "Descrizione Gruppo Attività"},
            {"comboUnitaMisura", "editNomeUnitaMisura", "Unita di Misura", "codice_unita_misura", unita_,
             "nome_unita_misura", "Nome"},
            {"comboClasseDefault", "editNomeClasseDefault", "Classe Risorsa di Default", "classe_risorsa_di_default",
             classi_, "descrizione_classe_risorsa", "Descrizione"},
        };
    LookupConNome campi[4];
    for (int i = 0; i < 4; ++i) {
        const auto& [combo, box, testo, colonna, lista, colonnaNome, didascaliaNome] = lookup[i];
        // The last argument is not empty here, unlike in the areas window, so these drop-downs
        // show code and name side by side. The name box covers columns 2 and 3.
        campi[i] = aggiungiLookupConNome(g, i + 1, legami_, testo, combo, box, colonna, lista, colonnaNome, 2,
                                         QString::fromUtf8(didascaliaNome));
    }
    comboArea = campi[0].combo;
    editNomeArea = campi[0].nome;
    comboGruppo = campi[1].combo;
    editNomeGruppo = campi[1].nome;
    comboUnitaMisura = campi[2].combo;
    editNomeUnitaMisura = campi[2].nome;
    comboClasseDefault = campi[3].combo;
    editNomeClasseDefault = campi[3].nome;
    // Created after comboArea is assigned, because the button receives the combo as an argument.
    // The area opened is the one in the activity's row.
    btnArea = new TbtnShortCut(this, comboArea, [this](TbtnShortCut*) { eseguiProtetto([this] { ApriArea(); }); });

    editNote = new QPlainTextEdit(gbAttivita);
    editNote->setObjectName("editNote");
    editIstruzioni = new QPlainTextEdit(gbAttivita);
    editIstruzioni->setObjectName("editIstruzioni");
    auto* lNote = etichetta("Note");
    auto* lIstruzioni = etichetta("Istruzioni");
    g->addWidget(lNote, 0, 5);
    // The notes cover rows 1 and 2, which leaves row 3 for the caption of the instructions and row
    // 4 for their text.
    g->addWidget(editNote, 1, 5, 2, 1);
    g->addWidget(lIstruzioni, 3, 5);
    g->addWidget(editIstruzioni, 4, 5, 1, 1);
    legami_->testoLungo(editNote, "note_attivita", lNote);
    legami_->testoLungo(editIstruzioni, "istruzioni_attivita", lIstruzioni);
    // The limit keeps the two text boxes from stretching the look-up rows they share and from
    // taking height away from the tabs below.
    for (QPlainTextEdit* e : {editNote, editIstruzioni}) e->setMaximumHeight(60);

    // Creates gbProprieta as a child of gbAttivita, so it has to run after the group box is made
    // and before the next line places it over rows 0 to 4.
    creaProprieta();
    g->addWidget(gbProprieta, 0, 6, 5, 1);
    g->setColumnStretch(5, 1);
}

void TFormAttivita::creaProprieta() {
    gbProprieta = new QGroupBox("Proprietà Attività", gbAttivita);
    gbProprieta->setObjectName("gbProprieta");
    auto* v = new QVBoxLayout(gbProprieta);
    // Creates a check box, adds it to the column and binds it in one go, so the order of the calls
    // below is the order on screen. The captures by reference are sound because the lambda is used
    // only inside this method.
    auto casella = [&](const char* nome, const QString& testo, const QString& colonna,
                       const QString& suggerimento = {}) {
        auto* c = new QCheckBox(testo, gbProprieta);
        c->setObjectName(nome);
        c->setToolTip(suggerimento);
        v->addWidget(c);
        legami_->booleano(c, colonna);
        return c;
    };
    cbDiSistema = casella("cbDiSistema", "Di Sistema", "flag_di_sistema");
    cbRiparazione = casella("cbRiparazione", "Di Riparazione", "flag_riparazione");
    cbRichiedeMP = casella("cbRichiedeMP", "Di Taglio (Richiede MP)", "richiede_materia_prima");
    cbNonRilevabile = casella("cbNonRilevabile", "Attiità non Rilevabile", "flag_attivita_non_rilevabile",
                              "Se impostata, questa attività non potrà essere rilevata dal sistema di raccolta dati "
                              "anche se presente in distinta base");
    cbContoLavoro = casella("cbContoLavoro", "Di Conto Lavoro", "flag_attivita_conto_lavoro");
    cbNonReversibile = casella("cbNonReversibile", "Non Reversibile", "flag_non_reversibile",
                               "Svolta questa attività, non è possibile disassemblare  il prodotto");
    cbPreformatura = casella("cbPreformatura", "Di Preformatura", "flag_di_preformatura");
    cbPrevedeAllestimento = casella("cbPrevedeAllestimento", "Prevede Allestimento Materiali",
                                    "flag_prevede_allestimento");
    // Written back as loaded: one hidden, one shown only.
    cbDiSistema->setVisible(false);
    cbPreformatura->setEnabled(false);
}

void TFormAttivita::creaSchede() {
    schedeDettagli = new QTabWidget(AreaGestione());
    schedeDettagli->setObjectName("pcDettagli");
    // Asked once, while the window is being built: a window registered later does not make the
    // button column appear in a form that is already open.
    const bool classiApribili = registroFinestre().haFinestra(ClasseClassiRisorse);
    const bool risorseApribili = registroFinestre().haFinestra(ClasseRisorse);

    auto* paginaClassi = new QSplitter(Qt::Vertical, schedeDettagli);
    paginaClassi->setObjectName("tabClassi");
    auto* alto = new QWidget(paginaClassi);
    auto* h = new QHBoxLayout(alto);
    h->setContentsMargins(0, 0, 0, 0);
    // The grid works on dati_.classi, the same rows that parteClassi was given to save, so
    // removing a row here is enough to have it taken into account by the save.
    gridClassi = grigliaAttivita(alto, "gridClassi", &dati_.classi,
                                 {colonnaGriglia("codice_classe_risorsa", "Codice Classe", 110),
                                  colonnaGriglia(CampoApriAttivita, " ", 24, {.visibile = classiApribili}),
                                  colonnaGriglia("descrizione_classe_risorsa", "Descrizione", 200),
                                  colonnaGriglia("codice_risorsa_default", "Codice Risorsa di Default", 150)});
    navBarClassi = new TFrameNavBarGriglia(alto);
    navBarClassi->setObjectName("navBarClassi");
    navBarClassi->ImpostaGriglia(gridClassi);
    // The add button is hidden because links arrive through rilascioClassi, with rows dragged from
    // the registry of classes.
    navBarClassi->nbiAggiungi->setVisible(false);
    h->addWidget(gridClassi, 1);
    h->addWidget(navBarClassi);
    // The lower half depends on the upper: its rows are in risorseClasse_, outside dati_, and are
    // replaced each time classeFocalizzata runs.
    auto* basso = new QGroupBox("Risorse Tecnologiche Appartenenti Alla Classe", paginaClassi);
    (new QVBoxLayout(basso))->addWidget(
        gridRisorseClasse = grigliaAttivita(basso, "gridRisorseClasse", &risorseClasse_,
                                            {colonnaGriglia("codice_risorsa_tecnologica", "Codice Risorsa", 130),
                                             colonnaGriglia(CampoApriAttivita, " ", 24, {.visibile = risorseApribili}),
                                             colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione", 250)}));
    gridRisorseClasse->modello()->impostaSolaLettura(true);
    schedeDettagli->addTab(paginaClassi, "Classi Risorse Tecnologiche Abilitate");
    // The two buttons pass a row number that refers to different row sets: dati_.classi for the
    // first, risorseClasse_ for the second.
    collegaPulsanteAttivita(this, gridClassi, [this](int r) { eseguiProtetto([this, r] { ApriClasse(r); }); });
    collegaPulsanteAttivita(this, gridRisorseClasse, [this](int r) { eseguiProtetto([this, r] { ApriRisorsa(r); }); });

    // Same arrangement as the classes, with the linked profiles above and the operators of the
    // focused profile below, but without button columns.
    auto* paginaProfili = new QSplitter(Qt::Vertical, schedeDettagli);
    paginaProfili->setObjectName("tabProfili");
    auto* altoP = new QWidget(paginaProfili);
    auto* hp = new QHBoxLayout(altoP);
    hp->setContentsMargins(0, 0, 0, 0);
    gridProfili = grigliaAttivita(altoP, "gridProfili", &dati_.profili,
                                  {colonnaGriglia("codice_profilo_professionale", "Codice", 100),
                                   colonnaGriglia("descrizione_profilo", "Descrizione", 200),
                                   colonnaGriglia("mansioni_assegnate", "Mansioni Assegnate", 200),
                                   colonnaGriglia("comportamento_richiesto", "Comportamento Richiesto", 200)});
    navBarProfili = new TFrameNavBarGriglia(altoP);
    navBarProfili->setObjectName("navBarProfili");
    navBarProfili->ImpostaGriglia(gridProfili);
    navBarProfili->nbiAggiungi->setVisible(false);
    hp->addWidget(gridProfili, 1);
    hp->addWidget(navBarProfili);
    auto* bassoP = new QGroupBox("Operatori Per Profilo Professionale", paginaProfili);
    (new QVBoxLayout(bassoP))
        ->addWidget(gridOperatoriProfilo =
                        grigliaAttivita(bassoP, "gridOperatoriProfilo", &operatoriProfilo_,
                                        {colonnaGriglia("id_operatore", "Id Operatore", 90),
                                         colonnaGriglia("nome_operatore", "Nome", 130),
                                         colonnaGriglia("cognome_operatore", "Cognome", 130),
                                         colonnaGriglia("mansioni_x_operatore", "Mansioni Specifiche", 200),
                                         colonnaGriglia("note", "Note", 200)}));
    gridOperatoriProfilo->modello()->impostaSolaLettura(true);
    schedeDettagli->addTab(paginaProfili, "Profili Professionali Abilitati");
    schedeDettagli->setCurrentIndex(0);

    // Only the two upper grids are connected. The lower ones are refilled whenever the focus
    // moves, and connecting them would make merely walking through the rows mark the activity as
    // modified.
    for (KvaGriglia* g : {gridClassi, gridProfili})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] {
            if (!caricamento_) ImpostaDatiModificati();
        });
    // Connected once the lower grids exist, since both handlers write to them.
    connect(gridClassi, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { classeFocalizzata(r); });
    connect(gridProfili, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { profiloFocalizzato(r); });
    // The handler's answer tells the grid whether the drop was taken. The second argument is not
    // used, so the place where the rows are dropped has no influence on the handling.
    gridClassi->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioClassi(p); });
    gridProfili->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioProfili(p); });
}

void TFormAttivita::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroAttivita =
        aggiungiRegistro("Registro Attività", "dockRegistroAttivita", "frameRegistroAttivita", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("codice_attivita,nome_attivita,note_attivita");
    r->ImpostaTabella("attivita");
    r->ImpostaOrdinamento("codice_attivita");
    r->AggiungiColonna("codice_attivita", "Codice", true, true, 100);
    r->AggiungiColonna("nome_attivita", "Descrizione", false, true, 200);
    r->AggiungiColonna("note_attivita", "Note", false, false, 200);
    r->AggiungiFiltro("codice_attivita,nome_attivita", "Codice o Descrizione Attivita");
    r->AggiungiFiltro("codice_attivita", "Codice Attivita");
    r->AggiungiFiltro("nome_attivita", "Descrizione Attivita");
    AssociatedRegistroPrincipale = r;
    // Moves the registry into a container with the combo below it, inside the same dock.
    cbTipologia = aggiungiSceltaSottoRegistro(r, "cbTipologia", "Tipologia", attivita::tipologie());
    // The entries are already in the combo, so their insertion does not reach this connection: the
    // registry opens without a condition from here, and ApplicaTipologia runs at the first change
    // of choice.
    connect(cbTipologia, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { eseguiProtetto([this, t] { ApplicaTipologia(t); }); });
    r->Apri();

    // The variable r is reused for the next registry, while the member keeps the pointer. The
    // object name given here is the one rilascioClassi compares with the origin of a drop.
    r = frameRegistroClassi = aggiungiRegistro("Registro Classi Risorse Tecnologiche", "dockRegistroClassi",
                                               "frameRegistroClassi", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // The set-up comes from the module of the classes. rilascioClassi asks the dragged rows for
    // the code, the description and the default resource, so that set-up has to go on supplying
    // these three fields.
    r->Applica(classiRisorse::registroClassiRisorse());
    r->Apri();

    r = frameRegistroProfili = aggiungiRegistro("Registro Profili Professionali", "dockRegistroProfili",
                                                "frameRegistroProfili", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // These are the four fields rilascioProfili asks of a dragged row, so the list and that method
    // have to change together.
    r->ImpostaCampi("codice_profilo_professionale,descrizione_profilo,mansioni_assegnate,comportamento_richiesto");
    r->ImpostaTabella("profili_professionali");
    r->ImpostaOrdinamento("codice_profilo_professionale");
    r->AggiungiColonna("codice_profilo_professionale", "Codice", true, true, 110);
    r->AggiungiColonna("descrizione_profilo", "Descrizione", false, true, 140);
    r->AggiungiColonna("mansioni_assegnate", "Mansioni Assegnate", false, false, 140);
    r->AggiungiColonna("comportamento_richiesto", "Comportamento Richiesto", false, false, 140);
    r->AggiungiFiltro("codice_profilo_professionale,descrizione_profilo", "Codice o Descrizione Profilo Professionale");
    r->AggiungiFiltro("codice_profilo_professionale", "Codice Profilo Professionale");
    r->AggiungiFiltro("mansioni_assegnate", "Mansioni Assegnate");
    r->Apri();
}

// ---- showing -------------------------------------------------------------------------------

void TFormAttivita::mostraAttivita() {
    // The flag covers both the attaching of the row set and the loading of the fields, since
    // either may touch the controls.
    caricamento_ = true;
    legami_->impostaRowSet(&dati_.attivita);
    legami_->carica();
    caricamento_ = false;
}

// Redraws the upper grids from dati_ and then refills the lower ones explicitly, because the
// focused row number may stay the same although the rows under it are different.
void TFormAttivita::mostraLink() {
    caricamento_ = true;
    gridClassi->modello()->aggiorna();
    gridProfili->modello()->aggiorna();
    caricamento_ = false;
    // The lists below follow the focused row, the first one until another is chosen.
    const int classe = gridClassi->rigaCorrente();
    const int profilo = gridProfili->rigaCorrente();
    // With no current row (-1) and three classes, row 0 is used; with no classes, -1 goes through
    // and the lower list is read for an empty code; a current row of 2 stays 2. This does not move
    // the focus in the grid itself.
    classeFocalizzata(classe < 0 && dati_.classi.rowCount() > 0 ? 0 : classe);
    profiloFocalizzato(profilo < 0 && dati_.profili.rowCount() > 0 ? 0 : profilo);
}

// Any row outside the present list counts as no class. The check is needed because the number may
// be -1 or may refer to rows that have since been replaced.
void TFormAttivita::classeFocalizzata(int riga) {
    const QString classe =
        riga >= 0 && riga < dati_.classi.rowCount() ? dati_.classi.at(riga, "codice_classe_risorsa").asString() : "";
    // Runs a query at each change of row and puts the result in the place of the previous list.
    gridRisorseClasse->modello()->sostituisci(attivita::leggiRisorseClasse(ConnessionePrincipale(), classe));
}

// The counterpart of classeFocalizzata for profiles, with the same treatment of a row out of
// range.
void TFormAttivita::profiloFocalizzato(int riga) {
    const QString profilo = riga >= 0 && riga < dati_.profili.rowCount()
                                ? dati_.profili.at(riga, "codice_profilo_professionale").asString()
                                : "";
    gridOperatoriProfilo->modello()->sostituisci(attivita::leggiOperatoriProfilo(ConnessionePrincipale(), profilo));
}

void TFormAttivita::ricaricaLookup() {
    // Reads the lists again but not the combos; AggiornaDati follows it with ricaricaListe for
    // that purpose.
    for (const auto& lista : {aree_, gruppi_, unita_, classi_}) lista->ricarica();
}

QString TFormAttivita::didascalia() const {
    // The title carries the name only, as in "Attivita: Taglio"; without a row the part after the
    // colon is empty.
    return "Attivita: " + (dati_.attivita.rowCount() > 0 ? dati_.attivita.at(0, "nome_attivita").asString() : "");
}

// ---- drag and drop -------------------------------------------------------------------------

bool TFormAttivita::rilascioClassi(const PayloadRegistro& payload) {
    // Rows from another registry are refused before their values are read, since they need not
    // have the fields of a class.
    if (payload.registro != frameRegistroClassi->objectName() || payload.isEmpty()) return false;
    // Records whether at least one row was added, so that the refresh and the modified state come
    // once, after the loop. Dropping three classes of which one is already linked gives one
    // message, two new rows and a single refresh.
    bool aggiunte = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (attivita::aggiungiClasse(dati_, payload.valore(i, "codice_classe_risorsa"),
                                     payload.valore(i, "descrizione_classe_risorsa"),
                                     payload.valore(i, "codice_risorsa_default")))
            aggiunte = true;
        else
            Dlg::MessaggioDlg(attivita::MessaggioClasseAssociata, Dlg::TipoInformazione, Dlg::Ok);
    }
    // If every row was already linked, dati_ has not changed and the form must not ask to be
    // saved.
    if (aggiunte) {
        mostraLink();
        ImpostaDatiModificati();
    }
    // The drop counts as handled even when nothing was added, as the user has already been told
    // why.
    return true;
}

bool TFormAttivita::rilascioProfili(const PayloadRegistro& payload) {
    // The origin is checked here as well, so a class dropped on the grid of profiles is refused.
    if (payload.registro != frameRegistroProfili->objectName() || payload.isEmpty()) return false;
    bool aggiunti = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (attivita::aggiungiProfilo(dati_, payload.valore(i, "codice_profilo_professionale"),
                                      payload.valore(i, "descrizione_profilo"), payload.valore(i, "mansioni_assegnate"),
                                      payload.valore(i, "comportamento_richiesto")))
            aggiunti = true;
        else
            Dlg::MessaggioDlg(attivita::MessaggioProfiloAssociato, Dlg::TipoInformazione, Dlg::Ok);
    }
    // As for classes, one accepted row is enough to refresh the grids and mark the form, and
    // duplicates alone change nothing.
    if (aggiunti) {
        mostraLink();
        ImpostaDatiModificati();
    }
    return true;
}

// ---- navigation ----------------------------------------------------------------------------

void TFormAttivita::ApplicaTipologia(const QString& tipologia) {
    // The condition is only set here; the refresh that follows applies it to the list, so the two
    // calls go together and in this order.
    frameRegistroAttivita->ImpostaCondizioneFissa(attivita::condizioneTipologia(tipologia));
    frameRegistroAttivita->RefreshFiltro();
}

void TFormAttivita::ApriClasse(int riga) {
    // A click may come with no valid source row, and the list may be empty; both end here.
    if (riga < 0 || riga >= dati_.classi.rowCount()) return;
    // The code is taken into a local value before the other window opens, so what happens to the
    // rows meanwhile does not affect the record sought.
    const QVariant classe = dati_.classi.value(riga, "codice_classe_risorsa");
    // If the registry gives no window, or one that is not a TFormGestione, the cast is null and
    // the method ends without positioning.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(ClasseClassiRisorse, this)))
        f->PosizionaSuRecord("codice_classe_risorsa", classe);
}

void TFormAttivita::ApriRisorsa(int riga) {
    // The number refers to the lower grid, so it is checked against risorseClasse_ and not against
    // the linked classes.
    if (riga < 0 || riga >= risorseClasse_.rowCount()) return;
    const QVariant risorsa = risorseClasse_.value(riga, "codice_risorsa_tecnologica");
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(ClasseRisorse, this)))
        f->PosizionaSuRecord("codice_risorsa_tecnologica", risorsa);
}

void TFormAttivita::ApriArea() {
    // The area comes from the activity's row, and a missing row, a NULL and an empty code all lead
    // to the same silent return.
    const QVariant area = dati_.attivita.rowCount() > 0 ? dati_.attivita.value(0, "codice_area") : QVariant();
    if (Campo(area).asString().isEmpty()) return;
    // The window is created directly, not through the registry, and with the ordinary constructor,
    // so all its tabs are present. It is shown before it is moved to the record.
    auto* f = new TFormAree(this);
    f->show();
    f->PosizionaSuRecord("codice_area", area);
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormAttivita::leggiTestata(const QString& codice) {
    // An empty code stands for no record, so the four look-up queries are spared; carica is called
    // in either case and brings dati_ to the state for that code.
    if (!codice.isEmpty()) ricaricaLookup();
    attivita::carica(ConnessionePrincipale(), dati_, codice);
}

void TFormAttivita::nuovaTestata() {
    ricaricaLookup();
    // An EKvaError ends here with a message to the user; other exceptions go on to the caller.
    try {
        attivita::nuova(ConnessionePrincipale(), dati_);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore:\r\n" + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
}

void TFormAttivita::mostraTestata() {
    // The header is shown before the links, and both methods take their data from dati_ without
    // reading the activity again.
    mostraAttivita();
    mostraLink();
}

// The cursor goes to the name and not to the code, because a new activity receives its code at the
// time of saving.
QWidget* TFormAttivita::campoNuovo() const { return editNomeAttivita; }

// Deletes under the code the record was stored with, so an edit to the code field that has not
// been saved does not redirect the deletion.
void TFormAttivita::eliminaSalvato(UnitOfWork& uow) { attivita::elimina(uow, dati_.codiceSalvato()); }

void TFormAttivita::salvaDati() {
    // Text still being typed reaches dati_ first, so that the validation and the save see the last
    // value entered.
    legami_->confermaEditorAttivo();
    Connection& db = ConnessionePrincipale();
    // Comes before the number is drawn, so an activity refused here by an exception does not use
    // one up.
    attivita::valida(dati_);
    QString codice = dati_.codice();
    // Only an activity that still has the provisional key gets a number. An existing one, or a new
    // one whose code the user typed in, keeps the code it has.
    if (codice == ChiaveProvvisoria) {
        // Drawn outside the save's unit of work: a later failure leaves the number used.
        try {
            codice = attivita::nuovoCodice(db);
        } catch (const EKvaError& e) {
            Dlg::MessaggioDlg("Errore:\r\n" + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
            // The user has already seen the message; this exception leaves salvaDati before the
            // base class writes anything.
            throw EAnnullaSilenzioso();
        }
    }
    // From here on dati_ carries the final code. Both calls precede the base class's save, so
    // whatever they change in dati_ is part of what gets written.
    attivita::assegnaCodice(dati_, codice);
    attivita::assicuraClasseDefault(db, dati_);
    TFormRegistro::salvaDati();
    // Fields and grids are redrawn because the code, and possibly the links, were changed in dati_
    // and not through the controls.
    mostraAttivita();
    mostraLink();
    setWindowTitle(didascalia());
}

void TFormAttivita::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    // The lists are read again before the bindings refill the combos from them; in the opposite
    // order the combos would show the old entries.
    ricaricaLookup();
    legami_->ricaricaListe();
    const QString codice = dati_.codice();
    // The links of the current key are read again; the activity's own edits stay.
    dati_.classi = attivita::leggiClassi(ConnessionePrincipale(), codice);
    // Replaces the rows inside dati_ directly, without going through the grid's model, so
    // mostraLink has to follow for the grids to show them.
    dati_.profili = attivita::leggiProfili(ConnessionePrincipale(), codice);
    mostraLink();
}

// Prints the list of activities in the registry, not the record on show. The base class is asked
// first, and its refusal stops the print.
bool TFormAttivita::actStampaExecute() {
    if (!TFormRegistro::actStampaExecute()) return false;
    // Called before the query is taken, so that the print starts from a registry that has finished
    // loading.
    frameRegistroAttivita->CompletaCaricamento();
    // Kept in a member because the report is given its address; a local row set would be gone as
    // soon as this method returned.
    datasetStampa_ = attivita::datasetStampa(frameRegistroAttivita->GetQueryRegistro());
    report_.ImpostaDataset("frxDSAttivita", &datasetStampa_);
    StampaReport(&report_, "elenco_attivita.fr3", true, false);
    return true;
}
