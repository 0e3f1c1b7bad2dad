/*
 * Runs the window that receives the goods of one incoming delivery note. ApriPerModifica reads the
 * note into ddt_, and CaricaRighe fills righe_ with the note's lines matched to what has been
 * received. Focusing a row loads its article into the entry panel through ImpostaArticolo, which
 * also refreshes unita_ and the warehouse list. The "Inserisci" button checks the panel, asks its
 * questions and opens a unit of work, in which InserisciArticolo writes one step per package from
 * the state PassoCorrente gathers. The writing itself is done by the ingresso_materiali functions.
 */
#include "purchasing/ingresso_materiali/TFormIngressoMaterialiDiretto.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/KvaEditData.h"
#include "core/forms/TFormProgress.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/TFrameRegistroSpalla.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/terminali/ServerIngressi.h"
#include <QCloseEvent>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace im = ingresso_materiali;

namespace {

// The object name is how findChild reaches the field. With solaLettura the code can still set the
// text, but the user cannot type in it.
QLineEdit* imdLinea(QWidget* parent, const char* nome, bool solaLettura = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    return e;
}

QLabel* imdEtichetta(QWidget* parent, const char* nome) {
    auto* l = new QLabel(parent);
    l->setObjectName(nome);
    return l;
}

// The spin box's value as typed, without going through binary fractions.
Decimal imdQuantita(const QDoubleSpinBox* s) { return Decimal(QString::number(s->value(), 'f', s->decimals())); }

}  // namespace

// Widgets come first and data second: caricaMagazzini and CaricaRighe write into editMagazzini and
// gridRighe, so the crea methods must already have run. Until ApriPerModifica reads a note, ddt_
// is a default one with id 0.
TFormIngressoMaterialiDiretto::TFormIngressoMaterialiDiretto(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormIngressoMaterialiDiretto");
    setWindowTitle("Ingresso Materiali Diretto");
    setAttribute(Qt::WA_DeleteOnClose);
    // Rows are written by "Inserisci" in a unit of work of its own, not by the record commands of
    // the base window, so those are hidden both as actions and as buttons.
    for (QAction* a : {actNuovo, actSalva, actElimina, actAnnulla}) a->setVisible(false);
    for (QWidget* b : {(QWidget*)btnNuovo, (QWidget*)btnSalva, (QWidget*)btnElimina, (QWidget*)btnAnnulla})
        b->setVisible(false);
    nascondiStampa();
    actLetturaAutomatica = new QAction("Lettura Automatica", this);
    actLetturaAutomatica->setObjectName("btnLetturaAutomatica");
    actLetturaAutomatica->setCheckable(true);
    barraGestione->insertAction(actEsci, actLetturaAutomatica);
    // The callback captures this, so a terminal request works on the window's own members. That is
    // why the server has to be stopped before the window goes away.
    server_ = new ServerIngressi([this](const QByteArray& r) { return RichiestaTerminale(r); }, this);
    connect(actLetturaAutomatica, &QAction::triggered, this, [this] { eseguiProtetto([this] { LetturaAutomatica(); }); });

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    // The group box is found by the object name creaTestata gave it, under the parent it was
    // created with. Renaming the box there without changing it here would hand the layout a null
    // widget; the same holds for the two other boxes looked up this way.
    layout->addWidget(findChild<QGroupBox*>("dpTestataDDT"));
    creaRighe();
    layout->addWidget(findChild<QGroupBox*>("dpRigheInserite"), 1);
    layout->addWidget(creaElencoIngressi(), 1);
    creaPannello();
    layout->addWidget(findChild<QGroupBox*>("dpInserimento"));
    creaRegistri();
    creaAllegati();

    Connection& db = ConnessionePrincipale();
    raggruppaLottiFornitore_ = im::RaggruppaLottiFornitore(db);
    panelNonConformita->setVisible(false);
    caricaMagazzini(false);
    CaricaRighe();
    // ApriPerModifica returns without loading while the state is fgInactive or fgAfterInsert, so a
    // note can be opened only once a state such as this one is set.
    SetStato(fgIniziale);
    FrameRegistroSpallaDDT->Apri();
}

// Stops the server while the members its callback uses still exist; they are destroyed right after
// this body ends.
TFormIngressoMaterialiDiretto::~TFormIngressoMaterialiDiretto() { server_->ferma(); }

// The base class may refuse the close. Only an accepted one stops the server, so a window that
// stays open goes on answering the terminals.
void TFormIngressoMaterialiDiretto::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    if (evento->isAccepted()) {
        server_->ferma();
        actLetturaAutomatica->setChecked(false);
    }
}

// Switches between intake-area and direct mode. The flag is also a parameter of CaricaRighe's
// query, which is not run again here: the discordanza values follow the mode from the next
// CaricaRighe on.
void TFormIngressoMaterialiDiretto::ImpostaDaAreaIngresso(bool valore) {
    daAreaIngresso_ = valore;
    setWindowTitle(valore ? "Ingresso Materiali" : "Ingresso Materiali Diretto");
    actEsci->setText(valore ? "&Esci" : "Sospendi");
    KvaRowSetModel* m = gridRighe->modello();
    // The column is looked up by field name, so reordering the columns in creaRighe does not
    // disturb this; a negative index means there is no such column.
    const int c = m->colonnaDi("discordanza");
    if (c >= 0) m->modificaColonna(c, [valore](ColonnaGriglia& col) { col.visibile = valore; });
}

// ---- construction -------------------------------------------------------------------------

void TFormIngressoMaterialiDiretto::creaTestata() {
    // The box is a child of the management area from the start and is named, which lets the
    // constructor find it and put it in the layout. The labels stay empty until mostraTestata
    // fills them.
    auto* box = new QGroupBox("Testata DDT", AreaGestione());
    box->setObjectName("dpTestataDDT");
    auto* g = new QHBoxLayout(box);
    labelCodiceBolla = imdEtichetta(box, "labelCodiceBolla");
    labelDataBolla = imdEtichetta(box, "labelDataBolla");
    labelDataRicevimento = imdEtichetta(box, "labelDataRicevimento");
    labelFornitore = imdEtichetta(box, "labelFornitore");
    labelCausale = imdEtichetta(box, "labelCausale");
    for (QLabel* l : {labelCodiceBolla, labelDataBolla, labelDataRicevimento, labelFornitore, labelCausale})
        g->addWidget(l);
    g->addStretch(1);
}

void TFormIngressoMaterialiDiretto::creaRighe() {
    auto* box = new QGroupBox("Righe Inserite", AreaGestione());
    box->setObjectName("dpRigheInserite");
    auto* v = new QVBoxLayout(box);
    gridRighe = new KvaGriglia(box, "gridRigheInserite");
    v->addWidget(gridRighe);
    // The grid is given the address of the member righe_. CaricaRighe assigns a new result to that
    // same member and passes the address again, so righe_ must live as long as the grid.
    gridRighe->impostaRowSet(&righe_);
    // The field names must match the column aliases of the query in CaricaRighe. The order links,
    // numero_riga and vincolo are selected there too but not shown: RigaCorrente reads them for
    // the receipt step.
    std::vector<ColonnaGriglia> c = {
        {.campo = "codice_articolo", .didascalia = "Codice Articolo", .modificabile = false, .larghezza = 110},
        {.campo = "revisione_articolo", .didascalia = "Rev.", .modificabile = false, .larghezza = 35},
        {.campo = "tracciabile", .didascalia = "Tracc.", .modificabile = false, .larghezza = 45},
        {.campo = "descrizione_articolo", .didascalia = "Descrizione Articolo", .modificabile = false,
         .larghezza = 220},
        {.campo = "qta_ddt", .didascalia = "Q.tà Ddt", .modificabile = false, .larghezza = 70,
         .formato = {.decimali = 4}},
        {.campo = "qta_ingressata", .didascalia = "Q.tà Ingressata", .modificabile = false, .larghezza = 80,
         .formato = {.maschera = ",0.####;-,0.####"}},
        {.campo = "codice_unita_misura", .didascalia = "U.M", .modificabile = false, .larghezza = 35},
        {.campo = "discordanza", .didascalia = "Discord.", .modificabile = false, .larghezza = 60,
         .formato = {.maschera = ",0.####;-,0.####"}},
    };
    gridRighe->modello()->impostaColonne(c);
    // Moving to another row rewrites the entry panel through RigaFocalizzata, so a value typed for
    // the previous row's article does not survive the move where that method sets the field.
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int) { eseguiProtetto([this] { RigaFocalizzata(); }); });
}

void TFormIngressoMaterialiDiretto::creaPannello() {
    auto* box = new QGroupBox("Inserimento", AreaGestione());
    box->setObjectName("dpInserimento");
    auto* g = new QGridLayout(box);
    auto etichetta = [&](const QString& t, int r, int c) { g->addWidget(new QLabel(t, box), r, c); };

    editCodiceArticolo = imdLinea(box, "editCodiceArticolo");
    cbRevisione = new QComboBox(box);
    cbRevisione->setObjectName("cbRevisione");
    editDescrizioneArt = imdLinea(box, "editDescrizioneArt", true);
    ckMarca = new QComboBox(box);
    ckMarca->setObjectName("ckMarca");
    editCostruttore = imdLinea(box, "editCostruttore");
    editQuantita = new QDoubleSpinBox(box);
    editQuantita->setObjectName("editQuantita");
    // A value set from code is held within the same limits as a typed one. The four decimals also
    // decide the precision of the quantity received, because imdQuantita formats the value with
    // decimals().
    editQuantita->setRange(0, 1000000);
    editQuantita->setDecimals(4);
    editCodiceUnitaMisura = imdLinea(box, "editCodiceUnitaMisura", true);
    edQuantitaMoltiplicata = imdLinea(box, "edQuantitaMoltiplicata", true);
    labelUnitaMisura = imdEtichetta(box, "labelUnitaMisura");
    editMagazzini = new QComboBox(box);
    editMagazzini->setObjectName("editMagazzini");
    // A plain text field, not a spin box: btnInserisciRigheClick parses it and takes 1 package
    // when the text is not an integer.
    editNumeroColli = imdLinea(box, "editNumeroColli");
    editNumeroColli->setText("1");
    cbDataScadenza = new QCheckBox("Inserisci Data Scadenza", box);
    cbDataScadenza->setObjectName("cbDataScadenza");
    editDataScadenza = new KvaEditData(box);
    editDataScadenza->setObjectName("editDataScadenza");
    // Enabled only while cbDataScadenza is ticked. PassoCorrente looks at the tick, not at the
    // date, to decide whether the step has an expiry.
    editDataScadenza->setEnabled(false);
    ckStampaEtichetta = new QCheckBox("Stampa Etichetta", box);
    ckStampaEtichetta->setObjectName("ckStampaEtichetta");
    ckPreviewEtichetta = new QCheckBox("Preview", box);
    ckPreviewEtichetta->setObjectName("ckPreviewEtichetta");
    editSN = imdLinea(box, "editSN");
    // Stays disabled until RigaFocalizzata meets an article traced by serial number. PassoCorrente
    // ignores the text of a disabled field, so the enabled state is part of the data and not just
    // appearance.
    editSN->setEnabled(false);

    etichetta("Codice Articolo", 0, 0);
    g->addWidget(editCodiceArticolo, 0, 1);
    etichetta("Rev. Art.", 0, 2);
    g->addWidget(cbRevisione, 0, 3);
    etichetta("Descrizione", 1, 0);
    g->addWidget(editDescrizioneArt, 1, 1, 1, 3);
    etichetta("Marca", 2, 0);
    g->addWidget(ckMarca, 2, 1);
    etichetta("Cod. Costruttore", 2, 2);
    g->addWidget(editCostruttore, 2, 3);
    etichetta("Qtà", 3, 0);
    g->addWidget(editQuantita, 3, 1);
    etichetta("U.M. Ingresso", 3, 2);
    g->addWidget(editCodiceUnitaMisura, 3, 3);
    etichetta("=", 4, 0);
    g->addWidget(edQuantitaMoltiplicata, 4, 1);
    etichetta("Unità di Misura", 4, 2);
    g->addWidget(labelUnitaMisura, 4, 3);
    etichetta("Mag Destinazione", 5, 0);
    g->addWidget(editMagazzini, 5, 1);
    etichetta("Colli", 5, 2);
    g->addWidget(editNumeroColli, 5, 3);
    g->addWidget(cbDataScadenza, 6, 0);
    g->addWidget(editDataScadenza, 6, 1);
    etichetta("SN", 6, 2);
    g->addWidget(editSN, 6, 3);
    g->addWidget(ckStampaEtichetta, 7, 0);
    g->addWidget(ckPreviewEtichetta, 7, 1);

    panelCliente = new QGroupBox("Dati Cliente", box);
    panelCliente->setObjectName("panelCliente");
    auto* gc = new QGridLayout(panelCliente);
    rbNuovoLottoCliente = new QRadioButton("Crea Nuovo Lotto", panelCliente);
    rbSceltaLottoCliente = new QRadioButton("Scegli da Consegna", panelCliente);
    editLotto = imdLinea(panelCliente, "editLotto");
    editVariante = imdLinea(panelCliente, "editVariante");
    editVarianteExtra = imdLinea(panelCliente, "editVarianteExtra");
    btnCercaLottoCliente = new QPushButton("...", panelCliente);
    btnCercaLottoCliente->setObjectName("btnCercaLottoCliente");
    // Labels of what only "Scegli da Consegna" shows, found by their name.
    auto etichettaScelta = [](const QString& testo, QWidget* panel, const char* nome) {
        auto* l = new QLabel(testo, panel);
        l->setObjectName(nome);
        return l;
    };
    gc->addWidget(rbNuovoLottoCliente, 0, 0);
    gc->addWidget(rbSceltaLottoCliente, 0, 1);
    // Several labels share one object name on purpose, which Qt allows: a search by that name
    // returns the whole group.
    gc->addWidget(etichettaScelta("Lotto", panelCliente, "etichettaSceltaCliente"), 1, 0);
    gc->addWidget(editLotto, 1, 1);
    gc->addWidget(btnCercaLottoCliente, 1, 2);
    gc->addWidget(etichettaScelta("Variante", panelCliente, "etichettaSceltaCliente"), 2, 0);
    gc->addWidget(editVariante, 2, 1);
    gc->addWidget(etichettaScelta("Varian. Extra", panelCliente, "etichettaSceltaCliente"), 3, 0);
    gc->addWidget(editVarianteExtra, 3, 1);

    panelFornitore = new QGroupBox("Dati Fornitore", box);
    panelFornitore->setObjectName("panelFornitore");
    auto* gf = new QGridLayout(panelFornitore);
    editArticoliFornitore = new QComboBox(panelFornitore);
    editArticoliFornitore->setObjectName("editArticoliFornitore");
    editArticoliFornitore->setEditable(true);
    editLottoFornitore = imdLinea(panelFornitore, "editLottoFornitore");
    rbNuovoLottoFornitore = new QRadioButton("Crea Nuovo Lotto", panelFornitore);
    rbSceltaLottoFornitore = new QRadioButton("Scegli da Consegna", panelFornitore);
    EditIdLottoDaFornitore = imdLinea(panelFornitore, "EditIdLottoDaFornitore");
    cbVarianteFornitore = new QComboBox(panelFornitore);
    cbVarianteFornitore->setObjectName("cbVarianteFornitore");
    cbVarianteFornitore->setEditable(true);
    editVarianteExtraFornitore = imdLinea(panelFornitore, "editVarianteExtraFornitore");
    gf->addWidget(new QLabel("Cod. Art. Fornitore", panelFornitore), 0, 0);
    gf->addWidget(editArticoliFornitore, 0, 1);
    gf->addWidget(new QLabel("Lotto Fornitore", panelFornitore), 1, 0);
    gf->addWidget(editLottoFornitore, 1, 1);
    gf->addWidget(rbNuovoLottoFornitore, 2, 0);
    gf->addWidget(rbSceltaLottoFornitore, 2, 1);
    btnCercaLottoFornitore = new QPushButton("...", panelFornitore);
    btnCercaLottoFornitore->setObjectName("btnCercaLottoFornitore");
    gf->addWidget(etichettaScelta("Lotto", panelFornitore, "etichettaSceltaFornitore"), 3, 0);
    gf->addWidget(EditIdLottoDaFornitore, 3, 1);
    gf->addWidget(btnCercaLottoFornitore, 3, 2);
    // Unlike the customer's variant labels, these two carry no etichettaSceltaFornitore name, so a
    // lookup of the labels tied to "Scegli da Consegna" leaves them alone.
    gf->addWidget(new QLabel("Variante", panelFornitore), 4, 0);
    gf->addWidget(cbVarianteFornitore, 4, 1);
    gf->addWidget(new QLabel("Varian. Extra", panelFornitore), 5, 0);
    gf->addWidget(editVarianteExtraFornitore, 5, 1);
    // Both "new lot" buttons can be checked together because radio buttons exclude each other only
    // within the same parent, and each pair has its own panel.
    rbNuovoLottoCliente->setChecked(true);
    rbNuovoLottoFornitore->setChecked(true);
    // Called directly because the toggled signals are connected further down, so the two
    // setChecked calls above reach no slot.
    impostaSceltaLotto();

    panelNonConformita = new QGroupBox("Magazzino non Conformi: Scegliere la causale di non Conformità", box);
    panelNonConformita->setObjectName("panelNonConformita");
    auto* gn = new QHBoxLayout(panelNonConformita);
    lkNonConformita = new QComboBox(panelNonConformita);
    lkNonConformita->setObjectName("lkNonConformita");
    labelDescrizioneNC = imdEtichetta(panelNonConformita, "labelDescrizioneNC");
    gn->addWidget(lkNonConformita);
    gn->addWidget(labelDescrizioneNC, 1);

    panelAttributi = new QGroupBox("Attributi Da Inserire", box);
    panelAttributi->setObjectName("panelAttributi");
    auto* ga = new QVBoxLayout(panelAttributi);
    // The column order is a contract with attributiDaInserire, which copies columns 0 to 3 by
    // position into code, description, value and unit of an AttributoLotto.
    gridAttributi = new QTableWidget(0, 4, panelAttributi);
    gridAttributi->setObjectName("gridAttributi");
    gridAttributi->setHorizontalHeaderLabels({"Attributo", "Descrizione", "Valore", "UM"});
    gridAttributi->horizontalHeader()->setStretchLastSection(true);
    auto* pulsantiAttributi = new QHBoxLayout;
    btnEliminaAttributo = new QPushButton("Elimina", panelAttributi);
    btnEliminaAttributo->setObjectName("btnEliminaAttributo");
    btnEliminaTuttiAttributi = new QPushButton("Elimina Tutti", panelAttributi);
    btnEliminaTuttiAttributi->setObjectName("btnEliminaTuttiAttributi");
    pulsantiAttributi->addWidget(btnEliminaAttributo);
    pulsantiAttributi->addWidget(btnEliminaTuttiAttributi);
    pulsantiAttributi->addStretch();
    ga->addLayout(pulsantiAttributi);
    ga->addWidget(gridAttributi);
    // Hidden explicitly, which is what PassoCorrente tests: while the panel is hidden, the rows of
    // gridAttributi do not go into the step.
    panelAttributi->setVisible(false);

    btnInserisci = new QPushButton("Inserisci", box);
    btnInserisci->setObjectName("btnInserisciRighe");
    btnInserisci->setEnabled(false);

    // The customer and supplier panels occupy the same grid cells. ApriPerModifica shows one and
    // hides the other according to ddt_.cliente; showing both would draw them over each other.
    g->addWidget(panelCliente, 0, 4, 8, 1);
    g->addWidget(panelFornitore, 0, 4, 8, 1);
    g->addWidget(panelNonConformita, 8, 0, 1, 4);
    g->addWidget(panelAttributi, 0, 5, 8, 1);
    g->addWidget(btnInserisci, 8, 4);

    // Fires when the user leaves the field or presses Enter, not on setText. Code that sets the
    // article therefore has to call ImpostaArticolo itself, as RigaFocalizzata and
    // ImpostaArticoloFornitore do.
    connect(editCodiceArticolo, &QLineEdit::editingFinished, this,
            [this] { eseguiProtetto([this] { ImpostaArticolo(); }); });
    // This one does react to setText and clear, so the button follows the field whoever changes
    // it. A code made only of spaces leaves it disabled.
    connect(editCodiceArticolo, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnInserisci->setEnabled(!t.trimmed().isEmpty()); });
    // The activated signal comes from a user's choice only. ImpostaArticolo selects an entry of
    // this same combo from code, and with currentIndexChanged that would call back into
    // ImpostaArticoloFornitore.
    connect(editArticoliFornitore, qOverload<int>(&QComboBox::activated), this,
            [this](int) { eseguiProtetto([this] { ImpostaArticoloFornitore(); }); });
    // Here changes made from code must count as well: when ImpostaArticolo selects the article's
    // default warehouse, MagazzinoScelto has to decide whether the non-conformity panel is needed.
    connect(editMagazzini, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { eseguiProtetto([this] { MagazzinoScelto(); }); });
    connect(lkNonConformita, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        labelDescrizioneNC->setText(i < 0 ? QString() : lkNonConformita->itemData(i, Qt::ToolTipRole).toString());
    });
    // Reacts to the user's choice only, so refilling the brand list for another article does not
    // overwrite the manufacturer code already in the field.
    connect(ckMarca, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { editCostruttore->setText(ckMarca->itemData(i).toString()); });
    connect(cbDataScadenza, &QCheckBox::toggled, this, [this](bool on) {
        editDataScadenza->setEnabled(on);
        // Unticking also empties the date, so ticking again starts without one and
        // btnInserisciRigheClick asks for it instead of reusing the old value.
        if (!on) editDataScadenza->pulisci();
    });
    connect(editSN, &QLineEdit::editingFinished, this, [this] { eseguiProtetto([this] { SNDigitato(); }); });
    connect(btnInserisci, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { btnInserisciRigheClick(); }); });
    // One click toggles two buttons, the one switched off and the one switched on, so
    // impostaSceltaLotto runs twice per change and must give the same result when repeated.
    for (QRadioButton* rb : {rbNuovoLottoCliente, rbSceltaLottoCliente, rbNuovoLottoFornitore, rbSceltaLottoFornitore})
        connect(rb, &QRadioButton::toggled, this, [this] { impostaSceltaLotto(); });
    for (QPushButton* b : {btnCercaLottoCliente, btnCercaLottoFornitore})
        connect(b, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { CercaLotto(); }); });
    connect(btnEliminaAttributo, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { EliminaAttributoDaInserire(); }); });
    connect(btnEliminaTuttiAttributi, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { EliminaTuttiAttributiDaInserire(); }); });
}

void TFormIngressoMaterialiDiretto::caricaMagazzini(bool soloControlloTecnico) {
    // With controllo false the last condition is true for every row; with controllo true only
    // technical-control warehouses remain. Work-in-progress warehouses are left out in both cases,
    // and a null flag counts as false.
    magazzini_ = ConnessionePrincipale().query(
        "SELECT codice_magazzino, nome_magazzino, coalesce(magazzino_non_conformi, false) AS non_conformi"
        "  FROM magazzini WHERE NOT coalesce(magazzino_working_progress, false)"
        "   AND (NOT :controllo OR coalesce(magazzino_controllo_tecnico, false))"
        " ORDER BY codice_magazzino",
        {{"controllo", soloControlloTecnico}});
    // Without the blocker, clearing and refilling would run MagazzinoScelto halfway, with the
    // combo and magazzini_ out of step.
    const QSignalBlocker blocco(editMagazzini);
    editMagazzini->clear();
    // Item i must stay row i of magazzini_: MagazzinoScelto and btnInserisciRigheClick use the
    // combo's index to read non_conformi from the row set. Sorting or filtering the combo alone
    // would break that.
    for (int i = 0; i < magazzini_.rowCount(); ++i)
        editMagazzini->addItem(magazzini_.at(i, "codice_magazzino").asString() + " - " +
                                   magazzini_.at(i, "nome_magazzino").asString(),
                               magazzini_.at(i, "codice_magazzino").asString());
    // Qt makes the first item added to an empty combo the current one. Resetting to -1 keeps a
    // warehouse from being chosen by accident.
    editMagazzini->setCurrentIndex(-1);
}

void TFormIngressoMaterialiDiretto::caricaArticoliFornitore() {
    // The filter is the note's subject, so ddt_ must be read before this runs. A missing supplier
    // description falls back to the article's own.
    articoliFornitore_ = ConnessionePrincipale().query(
        "SELECT f.codice_articolo_fornitore, coalesce(f.descrizione_articolo_fornitore, a.descrizione_articolo)"
        "         AS descrizione, f.codice_marca, f.codice_articolo, f.bar_code_fornitore"
        "  FROM articoli_x_fornitore f JOIN articoli a ON a.codice_articolo = f.codice_articolo"
        " WHERE f.codice_soggetto = :soggetto"
        " ORDER BY f.codice_articolo, f.codice_articolo_fornitore",
        {{"soggetto", ddt_.codiceSoggetto}});
    editArticoliFornitore->clear();
    // The item data is the row number in articoliFornitore_, which ImpostaArticoloFornitore uses
    // to get back to the record. ImpostaArticolo relies on the item position being that same
    // number.
    for (int i = 0; i < articoliFornitore_.rowCount(); ++i)
        editArticoliFornitore->addItem(articoliFornitore_.at(i, "codice_articolo_fornitore").asString(), i);
    editArticoliFornitore->setCurrentIndex(-1);
}

// ---- loading ------------------------------------------------------------------------------

void TFormIngressoMaterialiDiretto::ApriPerModifica(const ParametriGestione& Parametri) {
    // Nothing is loaded without a parameter or in these two states, and the window keeps what it
    // had. The first parameter is the note's id.
    if (Stato() == fgInactive || Stato() == fgAfterInsert || Parametri.isEmpty()) return;
    Connection& db = ConnessionePrincipale();
    // Has to come before the calls below: the header, the choice of panel, the supplier articles,
    // the rows and the attachments are all taken from ddt_.
    ddt_ = im::LeggiDDT(db, Parametri.first().toInt());
    mostraTestata();
    panelCliente->setVisible(ddt_.cliente);
    panelFornitore->setVisible(!ddt_.cliente);
    caricaArticoliFornitore();
    CaricaRighe();
    // An id of 0 means that no such note was found; the attachment frame then gets an empty key
    // instead of "0".
    FrameAllegati1->MostraAllegatiDi(ddt_.idDDT > 0 ? QString::number(ddt_.idDDT) : QString());
    ImpostaDaAreaIngresso(daAreaIngresso_);
    // Every opened note starts from "Crea Nuovo Lotto", whatever was chosen for the previous one.
    rbNuovoLottoCliente->setChecked(true);
    rbNuovoLottoFornitore->setChecked(true);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormIngressoMaterialiDiretto::mostraTestata() {
    labelCodiceBolla->setText("N° DdT: " + ddt_.codiceBolla);
    // A note without a receipt date has an invalid date-time, whose text is empty. The label then
    // shows only its caption, and btnInserisciRigheClick will refuse to receive.
    labelDataRicevimento->setText("Data ora ricevimento: " + ddt_.dataRicevimento.toString("dd/MM/yyyy hh:mm"));
    labelFornitore->setText((ddt_.cliente ? "Cliente: " : "Fornitore: ") + ddt_.codiceSoggetto);
    labelCausale->setText("Causale: " + ddt_.codiceCausale);
}

// Rebuilds the grid from the database. It is also called inside an open unit of work, after each
// step, so the rows can show receipts that are not committed yet.
void TFormIngressoMaterialiDiretto::CaricaRighe() {
    const int corrente = gridRighe->rigaCorrente();
    // Missing revisions become -1 for the join, since null never equals null, and go back to null
    // in the result. The full join keeps note lines with nothing received and received articles
    // without a note line; the latter have a null qta_ddt. Movements in 'AI00' are not counted.
    // Received stock quantities are multiplied back into purchase units before the comparison: 10
    // on the note and 4 received give a discordanza of 6. It is null outside intake-area mode.
    righe_ = ConnessionePrincipale().query(
        "WITH ricevuti AS ("
        "    SELECT codice_articolo, coalesce(revisione_articolo, -1) AS rev, sum(quantita_movimento) AS q"
        "      FROM movimenti_magazzino WHERE id_ddt_ingresso = :id AND codice_magazzino <> 'AI00'"
        "     GROUP BY 1, 2),"
        " righe AS ("
        "    SELECT r.codice_articolo, coalesce(r.revisione_articolo, -1) AS rev, r.id_ordine_cliente,"
        "           r.ordine_fornitore_numero_riga, r.id_ordine_fornitore, sum(r.quantita) AS qta_ddt,"
        "           min(r.numero_riga) AS numero_riga"
        "      FROM ddt_ingresso_righe r WHERE r.id_ddt_ingresso = :id GROUP BY 1, 2, 3, 4, 5)"
        " SELECT x.*, coalesce(a.tracciabile, false) AS tracciabile, a.descrizione_articolo,"
        "        get_unita_misura_acquisto(x.codice_articolo, :soggetto) AS codice_unita_misura,"
        "        CASE WHEN :area THEN x.qta_ddt - coalesce(x.qta_ingressata, 0) END AS discordanza,"
        "        CASE WHEN coalesce(o.flag_vincolo_di_magazzino, false)"
        "             THEN x.id_ordine_cliente || '/' || coalesce(x.ordine_fornitore_numero_riga::text, '') END"
        "          AS vincolo"
        "   FROM (SELECT coalesce(g.codice_articolo, m.codice_articolo) AS codice_articolo,"
        "                nullif(coalesce(g.rev, m.rev), -1) AS revisione_articolo, g.qta_ddt,"
        "                m.q * get_moltiplicatore_acquisto(coalesce(g.codice_articolo, m.codice_articolo), :soggetto)"
        "                  AS qta_ingressata,"
        "                g.id_ordine_cliente, g.ordine_fornitore_numero_riga, g.id_ordine_fornitore, g.numero_riga"
        "           FROM righe g FULL JOIN ricevuti m ON m.codice_articolo = g.codice_articolo AND m.rev = g.rev) x"
        "   LEFT JOIN articoli a ON a.codice_articolo = x.codice_articolo"
        "   LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = x.id_ordine_cliente"
        "  ORDER BY x.codice_articolo, x.revisione_articolo",
        {{"id", ddt_.idDDT}, {"soggetto", ddt_.codiceSoggetto}, {"area", daAreaIngresso_}});
    gridRighe->modello()->impostaRowSet(&righe_);
    // Keeps the focus by position, not by article, and pulls it back into range: with no previous
    // row (-1) the first is taken, and position 7 in a list of 5 rows becomes 4.
    if (righe_.rowCount() > 0) gridRighe->impostaRigaCorrente(qBound(0, corrente, righe_.rowCount() - 1));
}

// The grid's index is checked against righe_ because the two can differ for a moment while
// CaricaRighe replaces the rows; -1 stands for no usable row.
int TFormIngressoMaterialiDiretto::rigaCorrente() const {
    const int r = gridRighe->rigaCorrente();
    return r >= 0 && r < righe_.rowCount() ? r : -1;
}

// Turns the focused row into the note line a step draws its order links from. Null columns stay
// null QVariants, so a missing order is not mistaken for order 0.
im::RigaDDT TFormIngressoMaterialiDiretto::RigaCorrente() const {
    im::RigaDDT riga;
    const int r = rigaCorrente();
    // A null qta_ddt marks a row that exists only because goods were received, with no line on the
    // note. It has no order links or row number to give, so presente stays false.
    if (r < 0 || righe_.value(r, "qta_ddt").isNull()) return riga;
    riga.presente = true;
    riga.codiceArticolo = righe_.at(r, "codice_articolo").asString();
    riga.revisione = righe_.value(r, "revisione_articolo");
    riga.tracciabile = righe_.at(r, "tracciabile").asBoolean();
    riga.idOrdineFornitore = righe_.value(r, "id_ordine_fornitore");
    riga.rigaOrdineFornitore = righe_.value(r, "ordine_fornitore_numero_riga");
    riga.idOrdineCliente = righe_.value(r, "id_ordine_cliente");
    riga.codiceVincoloDiMagazzino = righe_.value(r, "vincolo");
    riga.numeroRiga = righe_.value(r, "numero_riga");
    return riga;
}

// Loads the focused row's article into the panel. ImpostaArticolo runs first because it resets the
// lists; the quantity, the serial field and the panels are set after it.
void TFormIngressoMaterialiDiretto::RigaFocalizzata() {
    const int r = rigaCorrente();
    if (r < 0) return;
    const QString articolo = righe_.at(r, "codice_articolo").asString();
    const bool tracciabile = righe_.at(r, "tracciabile").asBoolean();
    panelAttributi->setVisible(tracciabile);
    editCodiceArticolo->setText(articolo);
    ImpostaArticolo();
    const QVariant discordanza = righe_.value(r, "discordanza");
    const Decimal d = discordanza.isNull() ? Decimal() : righe_.at(r, "discordanza").asDecimal();
    // Proposes what is still to be received: 10 on the note and 4 received propose 6. With 12
    // received the difference is -2 and the field shows 0, as it does when discordanza is null.
    editQuantita->setValue(d > Decimal() ? d.toDouble() : 0);
    // The kind of traceability is asked of the database, not taken from the row's tracciabile
    // flag, because only articles traced by serial number need this field.
    editSN->setEnabled(im::TipoTracciabilita(ConnessionePrincipale(), articolo) == im::NumeriSerie);
    btnInserisci->setEnabled(!articolo.trimmed().isEmpty());
    panelNonConformita->setVisible(false);
    lkNonConformita->setCurrentIndex(-1);
}

// ---- the entry panel ----------------------------------------------------------------------

void TFormIngressoMaterialiDiretto::ImpostaArticolo() {
    Connection& db = ConnessionePrincipale();
    const QString articolo = editCodiceArticolo->text().trimmed();
    // Kept in a member because btnInserisciRigheClick later compares the chosen warehouse with
    // unita_.magazzinoDestinazione. Changing the article without passing through here would
    // compare against the previous article's default.
    unita_ = im::LeggiUnitaArticolo(db, articolo, ddt_.codiceSoggetto);
    // Revisions are offered only for article classes that generate a bill of materials. For the
    // others the combo stays empty, which btnInserisciRigheClick reads as "no revision needed".
    const RowSet revisioni = db.query("SELECT DISTINCT d.revisione_articolo FROM distinta_base d"
                                      "  JOIN articoli a ON a.codice_articolo = d.codice_articolo"
                                      "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                                      " WHERE d.codice_articolo = :articolo AND k.genera_distinta"
                                      " ORDER BY 1 DESC",
                                      {{"articolo", articolo}});
    cbRevisione->clear();
    for (int i = 0; i < revisioni.rowCount(); ++i)
        cbRevisione->addItem(revisioni.at(i, "revisione_articolo").asString());
    // Nothing is preselected, so the user has to choose when revisions exist; the highest is only
    // listed first.
    cbRevisione->setCurrentIndex(-1);
    editDescrizioneArt->setText(
        db.scalar<QString>("SELECT descrizione_articolo FROM articoli WHERE codice_articolo = :a", {{"a", articolo}}));
    // Sets the step of the arrows only: a fraction can still be typed for a unit that is not
    // divisible.
    editQuantita->setSingleStep(unita_.divisibile ? 0.5 : 1);
    editCodiceUnitaMisura->setText(unita_.unitaAcquisto);
    labelUnitaMisura->setText(unita_.unitaMisura);
    // Takes the first supplier code of the article, ignoring case, and stops there. -1 remains
    // when the supplier has none, which leaves the combo without a selection.
    int fornitore = -1;
    for (int i = 0; i < articoliFornitore_.rowCount() && fornitore < 0; ++i)
        if (articoliFornitore_.at(i, "codice_articolo").asString().compare(articolo, Qt::CaseInsensitive) == 0)
            fornitore = i;
    editArticoliFornitore->setCurrentIndex(fornitore);
    const RowSet marche = db.query("SELECT codice_marca, codice_costruttore FROM marche_x_articolo"
                                   " WHERE codice_articolo = :a ORDER BY codice_marca",
                                   {{"a", articolo}});
    ckMarca->clear();
    for (int i = 0; i < marche.rowCount(); ++i)
        ckMarca->addItem(marche.at(i, "codice_marca").asString(), marche.at(i, "codice_costruttore").asString());
    ckMarca->setCurrentIndex(-1);
    // Refills the list before selecting in it: an article subject to inspection is offered
    // technical-control warehouses only. If its default warehouse is not among them, findData
    // gives -1 and nothing is selected.
    caricaMagazzini(unita_.soggettoAControllo);
    editMagazzini->setCurrentIndex(editMagazzini->findData(unita_.magazzinoDestinazione));
}

void TFormIngressoMaterialiDiretto::ImpostaArticoloFornitore() {
    // The combo is editable, so the user can confirm a text that matches no entry. Such an item
    // has no data; it is treated as -1 and the article is cleared.
    const int i = editArticoliFornitore->currentData().isValid() ? editArticoliFornitore->currentData().toInt() : -1;
    if (i < 0 || i >= articoliFornitore_.rowCount()) {
        editCodiceArticolo->clear();
        return;
    }
    editCodiceArticolo->setText(articoliFornitore_.at(i, "codice_articolo").asString());
    const QString marca = articoliFornitore_.at(i, "codice_marca").asString();
    const QString costruttore = editCostruttore->text();
    ImpostaArticolo();
    // One article can have several codes at the same supplier, and ImpostaArticolo has just
    // selected the first. This puts back the one the user picked, and the next line its own
    // description.
    editArticoliFornitore->setCurrentIndex(editArticoliFornitore->findData(i));
    editDescrizioneArt->setText(articoliFornitore_.at(i, "descrizione").asString());
    editCostruttore->setText(costruttore);
    // A supplier code with a brand also decides brand and manufacturer code. When that brand is
    // not listed for the article, both are left empty.
    if (!marca.isEmpty()) {
        const int m = ckMarca->findText(marca);
        ckMarca->setCurrentIndex(m);
        editCostruttore->setText(m < 0 ? QString() : ckMarca->itemData(m).toString());
    }
}

void TFormIngressoMaterialiDiretto::MagazzinoScelto() {
    const int i = editMagazzini->currentIndex();
    const bool nonConformi = i >= 0 && i < magazzini_.rowCount() && magazzini_.at(i, "non_conformi").asBoolean();
    // The codes are loaded only when the panel is about to appear. Moving from one non-conforming
    // warehouse to another keeps the code already chosen.
    if (nonConformi && !panelNonConformita->isVisible()) {
        const RowSet codici = ConnessionePrincipale().query(
            "SELECT codice_nc, descrizione_nc FROM codifica_non_conformita ORDER BY codice_nc");
        // The list's own signal fills labelDescrizioneNC; since it is blocked during the refill,
        // the label is cleared by hand below.
        const QSignalBlocker blocco(lkNonConformita);
        lkNonConformita->clear();
        for (int r = 0; r < codici.rowCount(); ++r) {
            lkNonConformita->addItem(codici.at(r, "codice_nc").asString(), codici.at(r, "codice_nc").asString());
            lkNonConformita->setItemData(r, codici.at(r, "descrizione_nc").asString(), Qt::ToolTipRole);
        }
        lkNonConformita->setCurrentIndex(-1);
        labelDescrizioneNC->clear();
    }
    if (!nonConformi) {
        lkNonConformita->setCurrentIndex(-1);
        labelDescrizioneNC->clear();
    }
    // Visibility also decides the data: PassoCorrente takes the non-conformity code only while
    // this panel is shown.
    panelNonConformita->setVisible(nonConformi);
}

void TFormIngressoMaterialiDiretto::SNDigitato() {
    const RowSet s = ConnessionePrincipale().query(
        "SELECT quantita_per_etichetta, revisione_articolo FROM sn WHERE codice_articolo = :a AND sn = :sn",
        {{"a", editCodiceArticolo->text().trimmed()}, {"sn", editSN->text().trimmed().toInt()}});
    // A serial number not yet on record leaves quantity and revision as they are. For a known one,
    // a null quantity or a revision not in the list changes nothing either.
    if (s.isEmpty()) return;
    if (!s.at(0, "quantita_per_etichetta").isNull())
        editQuantita->setValue(s.at(0, "quantita_per_etichetta").asDecimal().toDouble());
    const int rev = cbRevisione->findText(s.at(0, "revisione_articolo").asString());
    if (rev >= 0) cbRevisione->setCurrentIndex(rev);
}

QList<im::AttributoLotto> TFormIngressoMaterialiDiretto::attributiDaInserire() const {
    QList<im::AttributoLotto> attributi;
    // A cell that was never filled has no item, and QTableWidget returns null for it; such a cell
    // counts as empty text.
    auto testo = [this](int r, int c) { return gridAttributi->item(r, c) ? gridAttributi->item(r, c)->text() : QString(); };
    for (int r = 0; r < gridAttributi->rowCount(); ++r)
        attributi.append({testo(r, 0), testo(r, 1), testo(r, 2), testo(r, 3)});
    return attributi;
}

im::PassoIngresso TFormIngressoMaterialiDiretto::PassoCorrente(const QString& CodiceArticolo,
                                                               const QString& Magazzino, int Revisione,
                                                               const Decimal& Caratteristica,
                                                               const Decimal& Quantita,
                                                               const QString& LottoFornitore) const {
    // Article, warehouse, revision, quantity and supplier lot come from the arguments, so a caller
    // can pass one package or values that are not in the panel. The rest is read from the widgets
    // at the moment of the call.
    im::PassoIngresso p;
    p.idDDT = ddt_.idDDT;
    p.daAreaIngresso = daAreaIngresso_;
    p.codiceArticolo = CodiceArticolo;
    p.revisione = Revisione;
    p.magazzino = Magazzino;
    p.quantita = Quantita;
    p.caratteristica = Caratteristica;
    p.lottoFornitore = LottoFornitore;
    // Only the panel of the note's kind is read. Texts left in the hidden one do not reach the
    // step.
    p.nuovoLotto = ddt_.cliente ? rbNuovoLottoCliente->isChecked() : rbNuovoLottoFornitore->isChecked();
    p.idLottoScelto = ddt_.cliente ? editLotto->text() : EditIdLottoDaFornitore->text();
    p.codiceVariante = ddt_.cliente ? editVariante->text() : cbVarianteFornitore->currentText();
    p.codiceVarianteExtra = ddt_.cliente ? editVarianteExtra->text() : editVarianteExtraFornitore->text();
    if (cbDataScadenza->isChecked()) p.dataScadenza = editDataScadenza->data();
    p.codiceMarca = ckMarca->currentText();
    p.codiceCostruttore = editCostruttore->text();
    // A number left in the field from an earlier article is ignored once the field is disabled. sn
    // stays null in that case, which differs from serial number 0.
    if (editSN->isEnabled() && !editSN->text().trimmed().isEmpty()) p.sn = editSN->text().trimmed().toInt();
    // isHidden tells whether the panel itself was hidden, while isVisible is also false when the
    // whole window is not on screen. Testing both keeps the attributes when a step runs with the
    // window not shown; isVisibleTo does the same for the next panel.
    if (panelAttributi->isVisible() || !panelAttributi->isHidden()) p.attributi = attributiDaInserire();
    if (panelNonConformita->isVisibleTo(this)) p.codiceNonConformita = lkNonConformita->currentData().toString();
    p.stampaEtichetta = ckStampaEtichetta->isChecked();
    p.anteprima = ckPreviewEtichetta->isChecked();
    p.raggruppaLottiFornitore = raggruppaLottiFornitore_;
    const im::RigaDDT riga = RigaCorrente();
    // The focused line is used only if it is of the same article. Otherwise p.riga stays not
    // present and the step looks for the article's own line on the note, instead of taking another
    // article's order links.
    if (riga.presente && riga.codiceArticolo == CodiceArticolo) p.riga = riga;
    return p;
}

// ---- the receipt --------------------------------------------------------------------------

int TFormIngressoMaterialiDiretto::InserisciArticolo(const QString& CodiceArticolo, const QString& Magazzino,
                                                     int Revisione, int IdDDTIngresso,
                                                     const Decimal& Caratteristica, const Decimal& Quantita,
                                                     const QString& LottoFornitore) {
    // Writes one step and refreshes the window. It opens no unit of work: the caller must hold
    // one, as btnInserisciRigheClick does around all the packages.
    im::PassoIngresso p = PassoCorrente(CodiceArticolo, Magazzino, Revisione, Caratteristica, Quantita, LottoFornitore);
    p.idDDT = IdDDTIngresso;
    p.avanzamento = [this](const QString& testo, int posizione) { mostraAvanzamento(testo, posizione); };
    mostraAvanzamento("INSERIMENTO LOTTO", 0);
    try {
        ultimoPasso_ = im::InserisciArticolo(ConnessionePrincipale(), p);
    } catch (...) {
        if (FormProgress) FormProgress->Nascondi();
        throw;
    }
    // Shows the step just written. For 10 pieces in 4 packages the field then holds 2.5, the
    // quantity of one package, which is why the caller reads its values before the loop.
    editQuantita->setValue(Quantita.toDouble());
    editCodiceArticolo->setText(CodiceArticolo);
    mostraAvanzamento("RICALCOLO RIGHE INSERITE", 60);
    CaricaRighe();
    mostraAvanzamento("COMPLETO", 100);
    // Failures are raised as exceptions and do not come back as a result code.
    return 0;
}

int TFormIngressoMaterialiDiretto::TipoTracciabilita(const QString& CodiceArticolo) {
    return im::TipoTracciabilita(ConnessionePrincipale(), CodiceArticolo);
}

int TFormIngressoMaterialiDiretto::CreaLotto(int IdDDTIngresso, int Revisione, const Decimal& Quantita,
                                             const QString& LottoFornitore, const QString& CodiceArticolo) {
    // The quantity is passed both as the step's and as the stock quantity, with caratteristica 1:
    // no unit is converted here, so the caller must give it in the stock unit already.
    im::PassoIngresso p = PassoCorrente(CodiceArticolo, QString(), Revisione, Decimal(1), Quantita, LottoFornitore);
    p.idDDT = IdDDTIngresso;
    return im::CreaLotto(ConnessionePrincipale(), p, Quantita);
}

void TFormIngressoMaterialiDiretto::StampaEtichetta(int Tipo, int Valore) {
    im::DatiEtichetta d;
    const im::RigaDDT riga = RigaCorrente();
    // The focused note line wins over the typed article. Without one the revision is null and
    // becomes -1, the value that stands for none.
    d.codiceArticolo = riga.presente ? riga.codiceArticolo : editCodiceArticolo->text().trimmed();
    d.revisione = riga.revisione.isNull() ? -1 : riga.revisione.toInt();
    d.idDDT = ddt_.idDDT;
    d.quantita = imdQuantita(editQuantita);
    d.anteprima = ckPreviewEtichetta->isChecked();
    im::StampaEtichetta(Tipo, Valore, d);
}

// Empties the fields tied to one article. The serial number, expiry, manufacturer code, number of
// packages and label choices are not touched. Clearing the article disables btnInserisci, and
// deselecting the warehouse closes the non-conformity panel through MagazzinoScelto.
void TFormIngressoMaterialiDiretto::PulisciPannello() {
    for (QLineEdit* e : {editCodiceArticolo, editCodiceUnitaMisura, editLottoFornitore, editDescrizioneArt, editLotto,
                         EditIdLottoDaFornitore, editVarianteExtra, editVarianteExtraFornitore, editVariante})
        e->clear();
    cbRevisione->clear();
    editArticoliFornitore->setCurrentIndex(-1);
    editQuantita->setValue(0);
    editMagazzini->setCurrentIndex(-1);
    cbVarianteFornitore->setCurrentText(QString());
}

void TFormIngressoMaterialiDiretto::btnInserisciRigheClick() {
    Connection& db = ConnessionePrincipale();
    const QString articolo = editCodiceArticolo->text().trimmed();
    const QString magazzino = editMagazzini->currentData().toString();
    const int revisione = cbRevisione->currentIndex() < 0 ? -1 : cbRevisione->currentText().toInt();
    const Decimal quantita = imdQuantita(editQuantita);
    // The missing revision is reported only when article, quantity and warehouse are filled in.
    // Otherwise ControllaPasso below speaks first, so the user hears about the more basic field.
    // An empty list requires no revision.
    if (cbRevisione->count() > 0 && cbRevisione->currentIndex() < 0 && !articolo.isEmpty() &&
        quantita != Decimal() && !magazzino.isEmpty())
        throw EKvaValidation(im::ErroreRevisione);
    if (cbDataScadenza->isChecked() && !editDataScadenza->data().isValid()) throw EKvaValidation(im::ErroreScadenza);
    // The whole quantity is checked as a single step, before any question is asked or row written.
    const im::PassoIngresso controllo =
        PassoCorrente(articolo, magazzino, revisione, Decimal(1), quantita, editLottoFornitore->text());
    im::ControllaPasso(db, controllo);

    // Choosing the default warehouse asks nothing. Any other gets one question: about the
    // non-conformity if the warehouse is a non-conforming one, otherwise about the unusual
    // destination. Refusing returns with the panel untouched.
    if (magazzino != unita_.magazzinoDestinazione) {
        const int i = editMagazzini->currentIndex();
        if (i >= 0 && magazzini_.at(i, "non_conformi").asBoolean()) {
            if (Dlg::MessaggioDlg(im::DomandaNonConformita, Dlg::TipoAttenzione, Dlg::Ok | Dlg::Annulla) !=
                Dlg::EsitoOk)
                return;
        } else if (Dlg::MessaggioDlg(im::DomandaDestinazioneDiversa(unita_.magazzinoDestinazione, magazzino),
                                     Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi) {
            return;
        }
    }
    // The step dates its movements from the receipt time, so a note without one cannot receive
    // anything.
    if (!ddt_.dataRicevimento.isValid()) throw EKvaValidation(ingresso_ddt::ErroreSenzaRicevimento);

    bool ok = false;
    int colli = editNumeroColli->text().trimmed().toInt(&ok);
    // An empty field or a text such as "abc" counts as one package.
    if (!ok) colli = 1;
    const QString lottoFornitore = editLottoFornitore->text();
    try {
        // One unit of work covers all the packages: if the third of four fails, the first two are
        // undone with it.
        UnitOfWork uow(db);
        const im::RigaDDT riga = RigaCorrente();
        const bool tracciabile = riga.presente ? riga.tracciabile
                                               : im::RigaDDTArticolo(db, ddt_.idDDT, articolo, revisione).tracciabile;
        // The question concerns the total and is asked once: 10 pieces in 10 packages still
        // trigger it, though each package holds 1, while exactly 1 piece does not. Refusing
        // throws, so the handler below reports the cancellation and nothing is committed.
        if (tracciabile && quantita > Decimal(1) &&
            Dlg::MessaggioDlg(im::DomandaTracciabileMaggioreDiUno, Dlg::TipoInformazione, Dlg::Si | Dlg::No) !=
                Dlg::EsitoSi)
            throw EKvaError(im::ErroreAnnullato);
        // The parts add up to the typed quantity, the last one taking the remainder. Ten pieces in
        // 4 packages become four steps of 2.5, each with its own movements and, if asked for, its
        // own label.
        for (const Decimal& parte : im::QuantitaColli(quantita, colli))
            if (InserisciArticolo(articolo, magazzino, revisione, ddt_.idDDT, Decimal(1), parte, lottoFornitore) != 0)
                break;
        PulisciPannello();
        uow.commit();
    } catch (const std::exception& e) {
        // The unit of work was declared inside the try block, so it has already ended here.
        // InserisciArticolo may have put uncommitted rows in the grid, and this reload removes
        // them before the message appears.
        CaricaRighe();
        Dlg::MessaggioDlg(im::ErroreIngresso + QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    CaricaRighe();
    // PulisciPannello has emptied the panel, and the reload may leave the focus on the same row,
    // so the panel is filled again here without waiting for a row change.
    RigaFocalizzata();
}
