// The rows of the incoming delivery note: the rows grid and its bar, the
// orders panel, rows dragged from articles and orders or typed, the
// fulfilment of a row by an order line, and the two grouped views.
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ddt_ingresso/RigheIngressoDDT.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "purchasing/evasione/TFormEvadiRiga.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace idd = ingresso_ddt;

namespace {

// These names tie the two ends of a drag: impostaTrascinamento stamps them on the payload and
// rilascioRighe compares payload.registro with them. A name used on one side only would make the
// drop be refused.
const QString SorgenteOrdini = QStringLiteral("gridOrdini");
const QString SorgenteRigheOrdine = QStringLiteral("gridRigheOrdine");
const QString SorgenteRigheOrdineCliente = QStringLiteral("gridRigheOrdineCliente");

QString nomeStatoRigaOrdineDDT(const QVariant& stato) {
    // A null state, or a code without a case below, leaves the cell blank: 1 shows "Evasa", 5
    // shows nothing.
    if (stato.isNull()) return {};
    switch (Campo(stato).asInteger()) {
    case 0: return QStringLiteral("Da Evdere");
    case 1: return QStringLiteral("Evasa");
    case 9: return QStringLiteral("Annullata");
    default: return {};
    }
}

// The quantities of the rows, the grouped views and the orders' lines.
const OpzioniColonna Quantita{.formato = {.maschera = ",0.####;-,0.####"}};

// The row columns a closed note shows read-only (the rest are never typed in).
const QStringList ColonneBloccateSeChiusa = {
    "numero_riga", "codice_articolo", "revisione_articolo", "tracciabile", "codice_articolo_fornitore",
    "descrizione_articolo", "quantita", "prezzo_unitario", "sconto1", "id_ordine_fornitore",
    "magazzino_destinazione"};

}  // namespace

void TFormIngressoDDT::creaRighe() {
    auto* box = new QGroupBox("Righe DDT", AreaGestione());
    box->setObjectName("dpRigheDDT");
    auto* v = new QVBoxLayout(box);
    auto* scelta = new QHBoxLayout;
    // The button is taken by reference to its pointer, so each call fills the member passed to it.
    // All three share the box as parent, which is what makes Qt treat them as mutually exclusive.
    const auto voce = [box, scelta](QRadioButton*& r, const QString& testo, const char* nome) {
        r = new QRadioButton(testo, box);
        r->setObjectName(nome);
        scelta->addWidget(r);
    };
    voce(rbRigheDDT, "Righe DDT", "rbRigheDDT");
    // Checked before the toggled signals are connected at the end, so building the window does not
    // call MostraVista.
    rbRigheDDT->setChecked(true);
    voce(rbRaggruppaPerOrdine, "Raggruppa Per Ordine", "rbRaggruppaPerOrdine");
    voce(rbRaggruppaPerArticolo, "Raggruppa Per Articolo", "rbRaggruppaPerArticolo");
    scelta->addStretch(1);
    v->addLayout(scelta);
    pagineRighe = new QStackedWidget(box);
    pagineRighe->setObjectName("pagineRighe");
    v->addWidget(pagineRighe, 1);

    auto* pagina = new QWidget(pagineRighe);
    auto* h = new QHBoxLayout(pagina);
    h->setContentsMargins(0, 0, 0, 0);
    creaGrigliaRighe(pagina, h, gridRighe, FrameNavBarGrigliaRighe);
    FrameNavBarGrigliaRighe->ImpostaTitoloStampa("Righe DDT Ingresso");
    // This becomes page 0, and creaRaggruppamenti adds pages 1 and 2. MostraVista uses the view
    // number as page index, so the order of these additions must not change.
    pagineRighe->addWidget(pagina);

    // The grid is given the address of righe_. The methods below change the row set directly and
    // must then tell the model, with aggiorna for the whole list or rigaCambiata for one row.
    collegaGriglia(gridRighe, &righe_);
    // AssegnaRigaOrdineCliente relies on this to assign one customer order line to several rows at
    // once.
    gridRighe->impostaSelezioneMultipla(true);
    // The list pointer is copied here, so magazzini_ must already be set when the rows are built;
    // the same goes for articoli_ below.
    auto magazzini = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = magazzini_, .colonne = {{"codice_magazzino", "Codice"}, {"nome_magazzino", "Descrizione"}}});
    auto articoli = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = articoli_, .colonne = {{"codice_articolo", "Codice"}, {"descrizione_articolo", "Descrizione"}}});
    auto revisioni = revisioni_.lookup("Rev.");
    // The list is asked for through a function instead of being copied, because
    // caricaCodiciFornitore replaces codiciFornitore_ for each subject. A copy taken here would
    // keep offering the codes of an earlier one.
    auto codiciFornitore = std::make_shared<LookupGriglia>(
        LookupGriglia{.listaDellaRiga = [this](int) { return codiciFornitore_; },
                      .colonne = {{"codice_articolo_fornitore", "Codice"}, {"descrizione_articolo_fornitore", "Descrizione"}}});
    std::vector<ColonnaGriglia> c = {
        {.campo = "numero_riga", .didascalia = "Riga", .modificabile = false, .larghezza = 40},
        {.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 110, .lookup = articoli},
        {.campo = "link", .didascalia = "", .modificabile = false, .larghezza = 24},
        {.campo = "revisione_articolo", .didascalia = "Rev.", .larghezza = 35, .lookup = revisioni},
        {.campo = "tracciabile", .didascalia = "Tacciabile", .modificabile = false, .larghezza = 50},
        {.campo = "codice_articolo_fornitore", .didascalia = "Codice Articolo Fornitore", .larghezza = 100,
         .lookup = codiciFornitore},
        {.campo = "descrizione_articolo", .didascalia = "Descrizione Articolo", .larghezza = 200},
        {.campo = "quantita", .didascalia = "Q.tà", .larghezza = 60, .formato = Quantita.formato},
        {.campo = "codice_unita_misura", .didascalia = "U.M", .modificabile = false, .larghezza = 35},
        {.campo = "prezzo_unitario", .didascalia = "Prezzo Unitario", .larghezza = 80, .formato = {.valuta = true}},
        {.campo = "sconto1", .didascalia = "Sconto", .larghezza = 50, .formato = {.decimali = 1}},
        {.campo = "id_ordine_fornitore", .didascalia = "Ordine Fornitore N°", .modificabile = false,
         .larghezza = 90},
        {.campo = "id_ordine_cliente", .didascalia = "Ordine Cliente N°", .modificabile = false, .visibile = false,
         .larghezza = 90},
        {.campo = "ordine_fornitore_numero_riga", .didascalia = "N. Riga Ordine", .modificabile = false,
         .larghezza = 60},
        {.campo = "magazzino_destinazione", .didascalia = "Mag. Destinazione", .larghezza = 80, .lookup = magazzini},
    };
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaColonne(c);
    // solaLettura_ is read at each request, so locking or unlocking the note needs no new column
    // setup. With the lock on, "quantita" is refused because it is in the list; with it off, this
    // function accepts every column.
    m->impostaModificabilita([this](int, int colonna) {
        return !solaLettura_ || !ColonneBloccateSeChiusa.contains(gridRighe->modello()->colonna(colonna).campo);
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    // Typing in a cell fills in the rest of the row: the typed field picks the rule, then the row
    // gets its number, then the grid redraws it. The redraw comes last because the rules write to
    // righe_ without going through the model.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int r, const QString& campo) {
        if (r < 0 || r >= righe_.rowCount()) return;
        // This runs inside a Qt signal, where an exception must not travel up through the event
        // loop; eseguiProtetto keeps it from doing so.
        eseguiProtetto([&] {
            if (campo == "codice_articolo") articoloDigitato(r);
            if (campo == "quantita") quantitaDigitata(r);
            if (campo == "codice_articolo_fornitore")
                idd::impostaCodiceArticoloFornitore(ConnessionePrincipale(), righe_, r, soggetto());
            // Numbering follows every edited field, not just the article, because aggiungiRiga
            // appends rows without numbering them.
            idd::numeraRiga(righe_, r, ultimoNumeroRiga_);
            gridRighe->modello()->rigaCambiata(r);
        });
    });
    // The returned value tells the grid whether the drop was taken.
    gridRighe->impostaGestoreRilascio([this](const PayloadRegistro& p, int riga) { return rilascioRighe(p, riga); });
    // The non-conformity panel takes rows dragged from here.
    gridRighe->impostaTrascinamento(FrameNonConformitaDDT::SorgenteRigheDDT, {"numero_riga"});
    FrameNavBarGrigliaRighe->ImpostaGriglia(gridRighe);
    pulsanteCella::ImpostaColonna(gridRighe, "link", [this](int r) { eseguiProtetto([this, r] { ApriArticolo(r); }); });
    // The button column is shown only where the article window is registered, since ApriArticolo
    // would otherwise have nothing to open. It must follow impostaColonne, which defines the
    // column.
    m->modificaColonna(m->colonnaDi("link"),
                       [](ColonnaGriglia& col) { col.visibile = registroFinestre().haFinestra("TFormArticoli"); });

    // Tab in "Q.tà" of the last row adds a row.
    intercettaTab(gridRighe, [this] {
        const int r = rigaCorrente();
        const QModelIndex i = gridRighe->vista()->currentIndex();
        // All conditions must hold: an open note and the cursor in the quantity column of the last
        // row. With four rows only index 3 qualifies; elsewhere the function answers false and
        // adds nothing.
        if (BollaChiusa() || r < 0 || r != righe_.rowCount() - 1 || !i.isValid() ||
            i.column() != gridRighe->modello()->colonnaDi("quantita"))
            return false;
        // True only when a row was really added: aggiungiRiga gives -1 when it refuses.
        return aggiungiRiga() >= 0;
    });

    comandiBarraRighe(FrameNavBarGrigliaRighe, [this] { aggiungiRiga(); }, [this] { eliminaRiga(); });

    creaRaggruppamenti();
    // Each handler captures the counter's value as the loop passes, so the buttons get 0, 1 and 2
    // in the order listed. That order must match the pages of pagineRighe.
    int vista = 0;
    for (QRadioButton* rb : {rbRigheDDT, rbRaggruppaPerOrdine, rbRaggruppaPerArticolo})
        connect(rb, &QRadioButton::toggled, this, [this, v = vista++](bool on) {
            // Switching views toggles two buttons, one off and one on; reacting to the one
            // switched on loads the view once.
            if (on) eseguiProtetto([this, v] { MostraVista(v); });
        });
}

void TFormIngressoDDT::creaRaggruppamenti() {
    gridPerOrdine = grigliaCollegata(pagineRighe, "gridPerOrdine", &perOrdine_, {
        colonnaGriglia("codice_articolo", "Codice Articolo", 110),
        colonnaGriglia("revisione_articolo", "Revisione", 50),
        colonnaGriglia("descrizione_articolo", "Descrizione", 200),
        colonnaGriglia("quantita", "Quantità", 70, Quantita),
        colonnaGriglia("codice_unita_misura", "U.M.", 40),
        colonnaGriglia("id_ordine", "ID Ordine", 90),
    });
    pagineRighe->addWidget(gridPerOrdine);
    gridPerArticolo = grigliaCollegata(pagineRighe, "gridPerArticolo", &perArticolo_, {
        colonnaGriglia("codice_articolo", "Codice Articolo", 110),
        colonnaGriglia("revisione_articolo", "Revisione", 50),
        colonnaGriglia("descrizione_articolo", "Descrizione", 180),
        colonnaGriglia("qta_ddt", "Qta DDT", 70, Quantita),
        colonnaGriglia("ingressata_std", "Ingressata (Std)", 80, Quantita),
        colonnaGriglia("ingressata_acq", "Ingressata (Acq)", 80, Quantita),
        colonnaGriglia("um_ingresso", "UM Ingr.", 45),
        colonnaGriglia("um_std", "UM Std", 45),
        colonnaGriglia("colli", "COLLI", 45),
        colonnaGriglia("differenza", "DIFFERENZA", 70, Quantita),
        colonnaGriglia("stato", "Stato", 120),
    });
    auto* vista = gridPerArticolo->vista();
    // The state cell is computed when drawn: text and icon both come from the code in the same row
    // of perArticolo_, so replacing the rows is enough to update them.
    vista->setItemDelegateForColumn(gridPerArticolo->modello()->colonnaDi("stato"),
                                    new DelegatoCalcolato([this](int r) {
                                        return idd::nomeStatoArticolo(perArticolo_.value(r, "stato"));
                                    }, [this](int r) {
                                        return idd::iconaStatoArticolo(perArticolo_.value(r, "stato"));
                                    }, vista));
    pagineRighe->addWidget(gridPerArticolo);
    // The grouped views are read from the database by the note's key, so they stay disabled until
    // a note is loaded.
    abilitaRaggruppamenti(false);
}

void TFormIngressoDDT::creaPannelloOrdini() {
    dpRegistroOrdini = new QDockWidget("Registro Ordini Fornitore", this);
    dpRegistroOrdini->setObjectName("dpRegistroOrdini");
    pagineOrdini = new QStackedWidget(dpRegistroOrdini);
    pagineOrdini->setObjectName("pagineOrdini");

    auto* fornitore = new QWidget(pagineOrdini);
    auto* v = new QVBoxLayout(fornitore);
    v->setContentsMargins(2, 2, 2, 2);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new QLabel("Ordini a Fornitore Non Evasi", fornitore), 1);
    ckMostraAncheEvasi = new QCheckBox("Mostra Anche Evasi", fornitore);
    ckMostraAncheEvasi->setObjectName("ckMostraAncheEvasi");
    testa->addWidget(ckMostraAncheEvasi);
    v->addLayout(testa);
    // The orders and their lines are two linked lists: the current row of this grid decides what
    // CaricaRigheOrdine puts in the one below.
    gridOrdini = grigliaCollegata(fornitore, "gridOrdini", &ordini_, {
        colonnaGriglia("id_ordine_fornitore", "Ordine Fornitore n°", 100),
        colonnaGriglia("data_ordine", "Data", 80),
    });
    gridOrdini->impostaTrascinamento(SorgenteOrdini, {"id_ordine_fornitore"});
    v->addWidget(gridOrdini, 1);
    auto* articoli = new QHBoxLayout;
    articoli->addWidget(new QLabel("Articoli in Ordine", fornitore));
    labelArticoliInOrdine = new QLabel(fornitore);
    labelArticoliInOrdine->setObjectName("labelArticoliInOrdine");
    articoli->addWidget(labelArticoliInOrdine, 1);
    v->addLayout(articoli);
    gridRigheOrdine = grigliaCollegata(fornitore, "gridRigheOrdine", &righeOrdine_, {
        colonnaGriglia("numero_riga", "Riga", 35),
        colonnaGriglia("codice_articolo", "Articolo", 100),
        colonnaGriglia("quantita", "Qta", 50, Quantita),
        colonnaGriglia("codice_unita_misura", "Um", 35),
        colonnaGriglia("data_consegna_prevista", "Consegna Prev", 80),
        colonnaGriglia("stato", "", 70),
        colonnaGriglia("descrizione_aggiuntiva", "Descrizione Riga", 200),
    });
    // The text shown comes from the field "stato_riga" of the line, not from the column's own
    // name, and passes through nomeStatoRigaOrdineDDT.
    gridRigheOrdine->vista()->setItemDelegateForColumn(
        gridRigheOrdine->modello()->colonnaDi("stato"),
        new DelegatoCalcolato([this](int r) { return nomeStatoRigaOrdineDDT(righeOrdine_.value(r, "stato_riga")); },
                              gridRigheOrdine->vista()));
    // Lines that are not material goods are shown disabled and are not taken.
    gridRigheOrdine->modello()->impostaStileRiga([this](int r) {
        // An empty name leaves the normal look, which also happens when the style is not defined.
        // The style is just a display: EvadiRigaOrdine makes its own check on "bene_materiale"
        // before taking a line.
        return righeOrdine_.at(r, "bene_materiale").asBoolean() || !Stili::esisteCella("cxStyleRigaDisabilitata")
                   ? QString()
                   : QStringLiteral("cxStyleRigaDisabilitata");
    });
    // A line is identified by order and number together, since line numbers repeat from one order
    // to the next.
    gridRigheOrdine->impostaTrascinamento(SorgenteRigheOrdine, {"id_ordine_fornitore", "numero_riga"});
    v->addWidget(gridRigheOrdine, 1);
    pagineOrdini->addWidget(fornitore);

    auto* cliente = new QWidget(pagineOrdini);
    auto* vc = new QVBoxLayout(cliente);
    vc->setContentsMargins(2, 2, 2, 2);
    editCercaOrdineCliente = new QLineEdit(cliente);
    editCercaOrdineCliente->setObjectName("editCercaOrdineCliente");
    editCercaOrdineCliente->setPlaceholderText("Cerca Ordine Cliente");
    vc->addWidget(editCercaOrdineCliente);
    gridOrdiniCliente = grigliaCollegata(cliente, "gridOrdiniCliente", &ordiniCliente_, {
        colonnaGriglia("id_ordine_cliente", "Ordine Cliente n°", 100),
        colonnaGriglia("data_ordine", "Data", 80),
        colonnaGriglia("riferimento_cliente", "Riferimento Cliente", 140),
    });
    vc->addWidget(gridOrdiniCliente, 1);
    gridRigheOrdineCliente = grigliaCollegata(cliente, "gridRigheOrdineCliente", &righeOrdineCliente_, {
        colonnaGriglia("numero_riga", "Riga", 35),
        colonnaGriglia("codice_articolo", "Articolo", 100),
        colonnaGriglia("revisione_articolo", "Rev", 35),
        colonnaGriglia("codice_unita_misura", "UM", 35),
        colonnaGriglia("quantita", "Q.tà", 50, Quantita),
        colonnaGriglia("descrizione_riga", "Descrizione", 180),
        colonnaGriglia("data_consegna_prevista", "Data Consegna", 80),
    });
    gridRigheOrdineCliente->impostaTrascinamento(SorgenteRigheOrdineCliente, {"id_ordine_cliente", "numero_riga"});
    vc->addWidget(gridRigheOrdineCliente, 1);
    pagineOrdini->addWidget(cliente);

    dpRegistroOrdini->setWidget(pagineOrdini);
    addDockWidget(Qt::RightDockWidgetArea, dpRegistroOrdini);
    // The article register's dock is looked up by object name and used at once, so it must have
    // been created before this panel. Raising it afterwards leaves the articles in front and the
    // orders as the tab behind.
    tabifyDockWidget(findChild<QDockWidget*>("dockRegistroArticoli"), dpRegistroOrdini);
    findChild<QDockWidget*>("dockRegistroArticoli")->raise();

    connect(ckMostraAncheEvasi, &QCheckBox::toggled, this, [this](bool on) {
        // The member is set before the reload because both the orders query and the lines query
        // read it.
        mostraAncheEvasi_ = on;
        eseguiProtetto([this] { CaricaOrdiniSoggetto(); });
    });
    // Moving through the orders reloads the lines, which AggiungiOrdineFornitore depends on: it
    // adds whatever lines are listed at that moment.
    connect(gridOrdini, &KvaGriglia::rigaCorrenteCambiata, this,
            [this] { eseguiProtetto([this] { CaricaRigheOrdine(); }); });
    connect(gridRigheOrdine, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) {
        // With no valid current line, as when the list has just been emptied, the description is
        // cleared instead of keeping that of the previous line.
        labelArticoliInOrdine->setText(r < 0 || r >= righeOrdine_.rowCount()
                                           ? QString()
                                           : righeOrdine_.at(r, "descrizione_articolo").asString());
    });
    connect(gridOrdiniCliente, &KvaGriglia::rigaCorrenteCambiata, this,
            [this] { eseguiProtetto([this] { mostraRigheCliente(); }); });
    // The search hides rows without removing them, so a grid row keeps the same index in
    // ordiniCliente_, and mostraRigheCliente can go on using it directly. Each keystroke decides
    // again for every row, so rows hidden by a longer text come back when it is shortened.
    connect(editCercaOrdineCliente, &QLineEdit::textEdited, this, [this](const QString& testo) {
        const QList<int> trovati = idd::ordiniClienteFiltrati(ordiniCliente_, testo);
        for (int i = 0; i < ordiniCliente_.rowCount(); ++i)
            gridOrdiniCliente->vista()->setRowHidden(i, QModelIndex(), !trovati.contains(i));
    });
}

// The subject's supplier codes offered in "Codice Articolo Fornitore".
void TFormIngressoDDT::caricaCodiciFornitore() {
    // The list is built anew for the header's current subject. The coalesce treats a null code
    // like an empty one, so articles without a supplier code are not offered, and DISTINCT shows a
    // repeated code and description pair once.
    codiciFornitore_ = ListaLookup::crea(ConnessionePrincipale(),
                                         "SELECT DISTINCT codice_articolo_fornitore, descrizione_articolo_fornitore"
                                         "  FROM articoli_x_fornitore"
                                         " WHERE codice_soggetto = :soggetto AND coalesce(codice_articolo_fornitore, '') <> ''"
                                         " ORDER BY codice_articolo_fornitore",
                                         "codice_articolo_fornitore", "descrizione_articolo_fornitore",
                                         {{"soggetto", soggetto()}});
}

// ---- orders panel -----------------------------------------------------------------------

void TFormIngressoDDT::CaricaOrdiniSoggetto() {
    Connection& db = ConnessionePrincipale();
    // The name and the supplier codes depend on the subject in both modes, so they are refreshed
    // before the branch.
    mostraNomeSoggetto();
    caricaCodiciFornitore();
    if (modoCliente_) {
        // Customer mode fills the customer lists and returns, leaving the supplier lists as they
        // were.
        gridOrdiniCliente->modello()->sostituisci(idd::ordiniCliente(db, soggetto()));
        // The lines are reloaded explicitly, without counting on the grid to announce a new
        // current row after its list is replaced. CaricaRigheOrdine is called below for the same
        // reason.
        mostraRigheCliente();
        return;
    }
    // The filter takes the subject and the kind of note from the header in memory, so it follows
    // changes not yet saved.
    gridOrdini->modello()->sostituisci(
        idd::ordiniFornitore(db, soggetto(), idd::NotaContoLavoro(db, testata_), mostraAncheEvasi_));
    CaricaRigheOrdine();
}

void TFormIngressoDDT::CaricaRigheOrdine() {
    const int r = gridOrdini->rigaCorrente();
    // With no current order the lines are replaced by an empty set, so those of the previous order
    // can be neither seen nor added.
    gridRigheOrdine->modello()->sostituisci(
        r < 0 || r >= ordini_.rowCount()
            ? RowSet()
            : idd::righeOrdineFornitore(ConnessionePrincipale(), ordini_.value(r, "id_ordine_fornitore"),
                                        mostraAncheEvasi_));
}

void TFormIngressoDDT::mostraRigheCliente() {
    // The same link as in CaricaRigheOrdine, for customer orders; mostraAncheEvasi_ plays no part
    // here.
    const int r = gridOrdiniCliente->rigaCorrente();
    gridRigheOrdineCliente->modello()->sostituisci(
        r < 0 || r >= ordiniCliente_.rowCount()
            ? RowSet()
            : idd::righeOrdineCliente(ConnessionePrincipale(), ordiniCliente_.value(r, "id_ordine_cliente")));
}

// ---- rows -------------------------------------------------------------------------------

QString TFormIngressoDDT::soggetto() const { return idd::CampoTestata(testata_, "codice_soggetto"); }

int TFormIngressoDDT::rigaCorrente() const {
    // The grid's row is checked against righe_, which may have changed before the grid was
    // refreshed. Callers can then use any result from 0 up as an index and need to test only for a
    // negative one.
    const int r = gridRighe->rigaCorrente();
    return r >= 0 && r < righe_.rowCount() ? r : -1;
}

void TFormIngressoDDT::mostraRighe() {
    gridRighe->modello()->aggiorna();
}

void TFormIngressoDDT::rimettiRiga(int riga) {
    // Used after a reload, when the rows may be fewer: of five rows the last has index 4, and if
    // four come back the cursor is left where it is.
    if (riga >= 0 && riga < righe_.rowCount()) gridRighe->impostaRigaCorrente(riga);
}

void TFormIngressoDDT::abilitaRaggruppamenti(bool abilitati) {
    rbRaggruppaPerOrdine->setEnabled(abilitati);
    rbRaggruppaPerArticolo->setEnabled(abilitati);
}

void TFormIngressoDDT::righeCambiate(int corrente) {
    // The grid must learn of the new rows before the cursor can move to one of them, so the
    // refresh comes first.
    mostraRighe();
    if (corrente >= 0) gridRighe->impostaRigaCorrente(corrente);
    modificato();
}

int TFormIngressoDDT::aggiungiRiga() {
    // Without a header or on a closed note nothing is appended, and the -1 must be checked by
    // callers that go on to write to the row.
    if (testata_.isEmpty() || BollaChiusa()) return -1;
    // The new row has no number yet. AggiungiArticolo and AssegnaRigaOrdineCliente number it
    // themselves; a row added from the bar or with Tab gets its number at the first edited cell.
    const int r = righe_.appendRow();
    righeCambiate(r);
    return r;
}

void TFormIngressoDDT::eliminaRiga() {
    const int r = rigaCorrente();
    if (r < 0 || BollaChiusa()) return;
    // Movements name a row by its stored number: a row renumbered since is
    // checked under the number it was read with; a new row has none.
    const QVariant numeroSalvato = righe_.oldValue(r, "numero_riga");
    // The article code is also taken as it was read. A row stored as number 3 and renumbered 2 in
    // the window is looked up as 3 with its stored article, even if another one has been typed
    // since.
    if (!numeroSalvato.isNull() &&
        idd::RigaConIngressi(ConnessionePrincipale(), idDDT_, Campo(numeroSalvato).asInteger(),
                             Campo(righe_.oldValue(r, "codice_articolo")).asString())) {
        Dlg::MessaggioDlg(idd::ErroreRigaConIngressi, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // On false no row was deleted, so the numbers and the modified flag stay as they are.
    if (!eliminaRigaChiesta(gridRighe, righe_, r)) return;
    // The remaining rows are renumbered before righeCambiate refreshes the grid, so the new
    // numbers appear at once.
    idd::rinumera(righe_, ultimoNumeroRiga_);
    righeCambiate();
}

void TFormIngressoDDT::articoloDigitato(int riga) {
    const QString codice = righe_.at(riga, "codice_articolo").asString().trimmed();
    // Clearing the code leaves the other fields of the row untouched; the article lookup is not
    // attempted with an empty code.
    if (codice.isEmpty()) return;
    idd::impostaArticoloRiga(ConnessionePrincipale(), righe_, riga, codice, soggetto());
}

void TFormIngressoDDT::quantitaDigitata(int riga) {
    idd::impostaQuantita(ConnessionePrincipale(), righe_, riga, soggetto());
}

bool TFormIngressoDDT::rilascioRighe(const PayloadRegistro& payload, int riga) {
    if (payload.isEmpty() || testata_.isEmpty()) return false;
    // The source of the drag decides what happens: the article register or one of the three order
    // lists. Anything else is turned down without a message.
    const bool articolo = payload.registro == FrameRegistroSpallaArticoli->objectName();
    const bool ordine = payload.registro == SorgenteOrdini || payload.registro == SorgenteRigheOrdine ||
                        payload.registro == SorgenteRigheOrdineCliente;
    if (!articolo && !ordine) return false;
    // Checked after the source, so the message about the closed note appears just for drops that
    // would otherwise be accepted.
    if (BollaChiusa()) {
        Dlg::MessaggioDlg(idd::MessaggioBollaChiusa, Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    // A drop ends in the event loop: its refusals reach the application's handler here.
    bool preso = true;
    // For orders the payload only names the source: the methods called read the current row of
    // their own grid. The row under the drop matters just to AssegnaRigaOrdineCliente. The three
    // order methods return nothing, so their drops count as taken even when the user declines;
    // AggiungiArticolo can answer false.
    eseguiProtetto([&] {
        if (articolo)
            preso = AggiungiArticolo(payload);
        else if (payload.registro == SorgenteOrdini)
            AggiungiOrdineFornitore();
        else if (payload.registro == SorgenteRigheOrdine)
            EvadiRigaOrdine();
        else
            AssegnaRigaOrdineCliente(riga);
    });
    return preso;
}

bool TFormIngressoDDT::AggiungiArticolo(const PayloadRegistro& payload) {
    // Repeated here because the method is public and can be called without going through
    // rilascioRighe.
    if (testata_.isEmpty() || BollaChiusa()) return false;
    int r = -1;
    // The target row is chosen on demand and remembered in r, which the second function below uses
    // to write the article. That function therefore needs this one to have run first, since r is
    // -1 until then.
    const auto riga = [&] {
        r = idd::rigaPerArticolo(righe_, rigaCorrente());
        // When rigaPerArticolo finds no usable row, a new one is appended and its index is stored
        // in r by the assignment in the last branch, as well as being returned.
        return r >= 0 ? r : r = aggiungiRiga();
    };
    return rilascioArticolo(payload, {FrameRegistroSpallaArticoli}, riga, [&](const QVariant& codice) {
        idd::impostaArticoloRiga(ConnessionePrincipale(), righe_, r, Campo(codice).asString(), soggetto());
        idd::numeraRiga(righe_, r, ultimoNumeroRiga_);
        gridRighe->modello()->rigaCambiata(r);
        modificato();
    });
}

void TFormIngressoDDT::AggiungiOrdineFornitore() {
    const int o = gridOrdini->rigaCorrente();
    if (o < 0 || o >= ordini_.rowCount()) return;
    // An order already on the note is refused as a whole, before any line is added.
    if (idd::ordineGiaPresente(righe_, ordini_.value(o, "id_ordine_fornitore"))) {
        Dlg::MessaggioDlg(idd::MessaggioOrdineGiaPresente, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    const int prima = righe_.rowCount();
    // The lines come from the list on screen, not from a new query, so the choice made with
    // ckMostraAncheEvasi also decides which ones are offered.
    const QStringList scartate = idd::aggiungiOrdine(righe_, ultimoNumeroRiga_, righeOrdine_);
    gridRighe->modello()->aggiorna();
    // The row count shows whether anything was added. If two rows join five, the cursor goes to
    // index 6 and the note is modified; if every line was discarded, the note stays unmodified.
    if (righe_.rowCount() > prima) {
        gridRighe->impostaRigaCorrente(righe_.rowCount() - 1);
        modificato();
    }
    // The messages about discarded lines come after the grid is up to date, so the user reads them
    // with the added rows already visible.
    for (const QString& s : scartate) Dlg::MessaggioDlg(s, Dlg::TipoErrore, Dlg::Ok);
}

// What the fulfilment dialog says; false when it was cancelled.
bool TFormIngressoDDT::chiediEvasione(int riga, int rigaOrdine, Decimal& quantita) {
    // The window is a child of the form, but the unique_ptr destroys it on return; otherwise each
    // fulfilment would leave a dialog alive until the form closes.
    std::unique_ptr<QWidget> w(registroFinestre().crea("TFormEvadiRiga", this));
    auto* dialogo = qobject_cast<TFormEvadiRiga*>(w.get());
    // If the registry gives no such dialog, the caller sees the same result as a cancellation.
    if (!dialogo) return false;
    dialogo->setWindowTitle(idd::DidascaliaEvadiRiga);
    dialogo->labelCodice->setText(righe_.at(riga, "codice_articolo").asString());
    dialogo->labelTesto->setText(righe_.at(riga, "descrizione_articolo").asString());
    dialogo->labelUM->setText(righe_.at(riga, "codice_unita_misura").asString());
    dialogo->ImpostaQuantita(righeOrdine_.at(rigaOrdine, "quantita").asDecimal());
    // The proposed quantity depends on the order line and on what the row already holds. It is
    // rounded to three decimals, halves away from zero, and loses its trailing zeros: 1.2345 is
    // shown as 1.235 and 2.500 as 2.5.
    dialogo->editQtaEvadere->setText(
        idd::quantitaDaEvadere(righeOrdine_.value(rigaOrdine, "quantita"), righe_.value(riga, "quantita"))
            .round(3, Decimal::Rounding::HalfAwayFromZero)
            .normalized()
            .toString());
    if (dialogo->exec() != TFormEvadiRiga::EsitoOk) return false;
    // Written only after an OK, so a cancellation leaves the caller's variable as it was.
    quantita = dialogo->QuantitaDaEvadere();
    return true;
}

void TFormIngressoDDT::EvadiRigaOrdine() {
    const int o = gridRigheOrdine->rigaCorrente();
    // A line that is not material goods is ignored without a message, like a missing current line.
    if (o < 0 || o >= righeOrdine_.rowCount() || !righeOrdine_.at(o, "bene_materiale").asBoolean()) return;
    // The comparison uses both order and line number, so other lines of the same order can still
    // be added.
    if (idd::rigaOrdineGiaPresente(righe_, righeOrdine_.value(o, "id_ordine_fornitore"),
                                   righeOrdine_.value(o, "numero_riga"))) {
        Dlg::MessaggioDlg(idd::MessaggioOrdineGiaPresente, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    const int r = rigaCorrente();
    // With the value 3 the current row is fulfilled without asking. Otherwise the question below
    // is put, and only when the current row has the same article as the order line.
    bool evadi = testata_.at(0, "tipo_ingresso_materiali").asInteger() == 3;
    if (!evadi && r >= 0 &&
        righe_.at(r, "codice_articolo").asString() == righeOrdine_.at(o, "codice_articolo").asString()) {
        // Si fulfils the current row, No adds the order line as a new row, and any other answer
        // leaves the note as it is.
        switch (Dlg::MessaggioDlg(idd::DomandaAggiornaRiga, Dlg::TipoConferma, Dlg::Si | Dlg::No | Dlg::Annulla)) {
        case Dlg::EsitoSi: evadi = true; break;
        case Dlg::EsitoNo: break;
        default: return;
        }
    }
    // Without a current row there is nothing to fulfil, so the line is appended even when evadi is
    // true. The returned index becomes the current row.
    if (!evadi || r < 0) {
        righeCambiate(idd::aggiungiRigaDaOrdine(righe_, ultimoNumeroRiga_, righeOrdine_, o));
        return;
    }
    // Only the forced case can fail here: when the question was asked, the two articles had
    // already been found equal.
    if (righe_.at(r, "codice_articolo").asString() != righeOrdine_.at(o, "codice_articolo").asString())
        throw EKvaValidation(idd::MessaggioArticoloNonCorrispondente);
    Decimal quantita;
    // The dialog comes before any change to the row, so cancelling leaves it untouched.
    if (!chiediEvasione(r, o, quantita)) return;
    // The quantity passed is the one confirmed in the dialog, which may differ from the one
    // proposed.
    idd::evadiRiga(righe_, ultimoNumeroRiga_, r, righeOrdine_, o, quantita);
    righeCambiate(r);
}

void TFormIngressoDDT::AssegnaRigaOrdineCliente(int rigaGriglia) {
    const int o = gridRigheOrdineCliente->rigaCorrente();
    const int oc = gridOrdiniCliente->rigaCorrente();
    // Both lists need a current row, because the order and line numbers come from the lines while
    // the customer's reference comes from the orders.
    if (o < 0 || o >= righeOrdineCliente_.rowCount() || oc < 0) return;
    const QVariant idOrdine = righeOrdineCliente_.value(o, "id_ordine_cliente");
    const QVariant numeroRiga = righeOrdineCliente_.value(o, "numero_riga");
    const QString articolo = righeOrdineCliente_.at(o, "codice_articolo").asString();
    std::vector<int> righe = gridRighe->righeSelezionate();
    // A multiple selection takes precedence over the row under the drop. With rows 2, 3 and 5
    // selected in that order, Si assigns the line to all three and another answer keeps just row
    // 2.
    if (righe.size() >= 2) {
        if (Dlg::MessaggioDlg(idd::DomandaAssegnaATutte(idOrdine, numeroRiga, articolo), Dlg::TipoInformazione,
                              Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            righe.resize(1);
    } else {
        // With fewer than two rows selected the row under the drop is used; a drop outside the
        // rows becomes -1, for which the loop appends a row.
        righe = {rigaGriglia >= 0 ? rigaGriglia : -1};
    }
    // Looked up once before the loop, since every row receives the same article.
    const bool inArchivio = idd::articoloInArchivio(ConnessionePrincipale(), articolo);
    for (int r : righe) {
        if (r < 0 || r >= righe_.rowCount()) r = aggiungiRiga();
        // The row could not be appended, because the note has no header or is closed, so the
        // assignment stops.
        if (r < 0) return;
        idd::assegnaOrdineCliente(righe_, r, idOrdine, numeroRiga, ordiniCliente_.value(oc, "riferimento_cliente"));
        // An article missing from the archive is not set on the row, which then receives just the
        // order's data and keeps the article it had.
        if (inArchivio)
            idd::impostaArticoloRiga(ConnessionePrincipale(), righe_, r, articolo, soggetto());
        idd::numeraRiga(righe_, r, ultimoNumeroRiga_);
    }
    // A single refresh after the loop serves all the rows, and the cursor stays where it was.
    righeCambiate();
}

void TFormIngressoDDT::ApriArticolo(int riga) {
    if (riga < 0 || riga >= righe_.rowCount()) return;
    const QString codice = righe_.at(riga, "codice_articolo").asString();
    // Qt stacks override cursors, so this call is paired with the restore at the end, which is
    // also reached when no article window could be opened.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* w = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormArticoli", this, Apertura::S));
    if (w) w->PosizionaSuRecord("codice_articolo", codice, 1);
    QApplication::restoreOverrideCursor();
}

// ---- grouped views ----------------------------------------------------------------------

void TFormIngressoDDT::MostraVista(int vista) {
    // Any value other than 1 and 2 selects the button of the plain rows.
    QRadioButton* scelto = vista == 1 ? rbRaggruppaPerOrdine : vista == 2 ? rbRaggruppaPerArticolo : rbRigheDDT;
    if (!scelto->isChecked()) {
        // Checking a button in code would fire its toggled handler and call this method a second
        // time. All three are blocked because checking one also unchecks another. When the call
        // comes from a click, the button is already checked and this step is skipped.
        const QSignalBlocker b1(rbRigheDDT), b2(rbRaggruppaPerOrdine), b3(rbRaggruppaPerArticolo);
        scelto->setChecked(true);
    }
    Connection& db = ConnessionePrincipale();
    // The grouped views are queried again at each switch, by the note's key and not from righe_,
    // so row edits that have not been saved do not appear in them.
    if (vista == 1) gridPerOrdine->modello()->sostituisci(idd::raggruppaPerOrdine(db, idDDT_, modoCliente_));
    if (vista == 2) gridPerArticolo->modello()->sostituisci(idd::raggruppaPerArticolo(db, idDDT_));
    // The page is turned after its grid has been filled, so the previous contents are not shown
    // first.
    pagineRighe->setCurrentIndex(vista);
}
