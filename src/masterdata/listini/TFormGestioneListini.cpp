/*
 * Maintains price lists by revision: a header bound to one row of revisioni_, a grid of articles
 * and, for the current article, a detail grid of prices by minimum quantity. Opening, saving,
 * cancelling, deleting and revising go through caricaRevisioni to MostraRevisione, which rebinds
 * the header, reloads the articles and locks or unlocks the prices. rigaRevisione_ is the state
 * they share, since codiceCorrente and revisioneCorrente derive the key for reads and writes from
 * it. Some edits stay in memory until salvaDati, while drops, imports, revisions and deletions are
 * written at once and followed by a reload.
 */
#include "masterdata/listini/TFormGestioneListini.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/listini/Listini.h"
#include "masterdata/listini/TFormImportaListino.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace Dlg = KvaMessageDialog;

namespace {

// The registries' search entries on articles, shared by "Articoli" and "Gestione Prezzi".
void registroArticoliListino(TFrameRegistroSpallaConFiltro* r) {
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo,revisione_articolo,descrizione_articolo,codice_unita_misura,prezzo_listino,"
                    "codice_classe_articolo,genera_distinta,codice_categoria_articolo");
    // The inner join leaves out articles without a matching class, while the LEFT JOIN keeps those
    // that have no row in distinta_base. USING merges the join keys, so codice_articolo can be
    // named without a table prefix in the fields, the filters and the ordering.
    r->ImpostaTabella("articoli JOIN classi_articolo USING (codice_classe_articolo)"
                      " LEFT JOIN distinta_base USING (codice_articolo)");
    r->ImpostaOrdinamento("codice_articolo");
}

}  // namespace

// The build order matters: valute_ and legami_ must exist before creaTestata binds controls to
// them, and the grids and navigation bar from creaArticoli must exist before mostraVuoto, which
// loads data into them and sets their read-only state.
TFormGestioneListini::TFormGestioneListini(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormGestioneListini");
    setWindowTitle("Descrizione Listino ");
    // The currencies come from a literal list inside the query, not from a table. The ordine
    // column keeps Euro first; sorting by name would start with Dollari.
    valute_.reset(new ListaLookup(ConnessionePrincipale(),
                                  "SELECT * FROM (VALUES ('Euro', 1), ('Dollari', 2), ('Yen', 3)) AS v(valuta, ordine)"
                                  " ORDER BY ordine",
                                  "valuta", "valuta"));
    legami_ = new LegameCampi(this);
    actElimina->setText("&Elimina Listino");
    actStampa->setText("&Stampa Listino");

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata(AreaGestione());
    layout->addWidget(findChild<QGroupBox*>("gbDescrizioneListino"));
    creaArticoli(AreaGestione());
    // The stretch factor of 1 gives spare height to the articles, while the header box keeps its
    // natural size.
    layout->addWidget(findChild<QGroupBox*>("gbArticoliPerListini"), 1);
    creaRegistri();
    creaAzioni();

    mostraVuoto();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

TFormGestioneListini::~TFormGestioneListini() {
    // The grids and bindings outlive the row sets in the base's destructor.
    legami_->impostaRowSet(nullptr);
    gridRevisioni->impostaRowSet(nullptr);
    gridPrezzi->impostaRowSet(nullptr);
    gridArticoli->impostaRowSet(nullptr);
}

// ---- layout ----------------------------------------------------------------------------

void TFormGestioneListini::creaTestata(QWidget* parent) {
    auto* riquadro = new QGroupBox("Descrizione Listino", parent);
    // The constructor and MostraRevisione look this box up by name with findChild, so a rename has
    // to be made there too or they get a null pointer.
    riquadro->setObjectName("gbDescrizioneListino");
    auto* g = new QGridLayout(riquadro);
    // Puts the label in the given column and its control in the next one: column 2 for "Rev."
    // means the field sits in column 3. It returns the label because the binding calls below take
    // it as an argument, so laying out and binding happen in one statement.
    auto etichetta = [&](const QString& testo, QWidget* w, int riga, int colonna) {
        auto* l = new QLabel(testo, riquadro);
        l->setBuddy(w);
        g->addWidget(l, riga, colonna);
        g->addWidget(w, riga, colonna + 1);
        return l;
    };
    editCodiceListino = new QLineEdit(riquadro);
    editCodiceListino->setObjectName("editCodiceListino");
    editRevisione = new QLineEdit(riquadro);
    editRevisione->setObjectName("editRevisione");
    // The revision is half of the key that revisioneCorrente reads, so it is shown but not typed;
    // RevisionaListino obtains new numbers from listini::revisiona.
    editRevisione->setReadOnly(true);
    editDescrizione = new QLineEdit(riquadro);
    editDescrizione->setObjectName("editDescrizione");
    editValiditaDal = new KvaEditData(riquadro);
    editValiditaDal->setObjectName("editValiditaDal");
    editValiditaAl = new KvaEditData(riquadro);
    editValiditaAl->setObjectName("editValiditaAl");
    comboValuta = new QComboBox(riquadro);
    comboValuta->setObjectName("comboValuta");
    checkListinoDefault = new QCheckBox("Listino Default", riquadro);
    checkListinoDefault->setObjectName("checkListinoDefault");
    checkIncludiIva = new QCheckBox("Includi Iva", riquadro);
    checkIncludiIva->setObjectName("checkIncludiIva");

    // Bindings name columns of revisioni_ but hold no row yet; MostraRevisione and
    // ApriPerInserimento choose the row with impostaRowSet and then call carica.
    legami_->testo(editCodiceListino, "codice_listino", etichetta("Codice Listino", editCodiceListino, 0, 0))
        .larghezzaCaratteri(15);
    legami_->testo(editRevisione, "revisione_listino", etichetta("Rev.", editRevisione, 0, 2)).larghezzaCaratteri(4);
    legami_->testo(editDescrizione, "descrizione_listino", etichetta("Descrizione", editDescrizione, 1, 0))
        .larghezzaCaratteri(40);
    legami_->data(editValiditaDal, "validita_dal", etichetta("Validità dal", editValiditaDal, 2, 0));
    legami_->data(editValiditaAl, "validita_al", etichetta("al", editValiditaAl, 2, 2));
    legami_->lookup(comboValuta, "valuta_listino", valute_, etichetta("Valuta", comboValuta, 3, 0));
    legami_->booleano(checkListinoDefault, "listino_default");
    legami_->booleano(checkIncludiIva, "includi_iva");
    g->addWidget(checkListinoDefault, 3, 2);
    g->addWidget(checkIncludiIva, 3, 3);
    // Column 4 holds no control and takes the spare width, so the fields in columns 0 to 3 stay
    // together on the left.
    g->setColumnStretch(4, 1);
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

void TFormGestioneListini::creaArticoli(QWidget* parent) {
    auto* riquadro = new QGroupBox("Articoli per Listini", parent);
    riquadro->setObjectName("gbArticoliPerListini");
    auto* colonna = new QVBoxLayout(riquadro);
    auto* ricerca = new QHBoxLayout;
    editRicercaArticoli = new QLineEdit(riquadro);
    editRicercaArticoli->setObjectName("editRicercaArticoli");
    auto* etichetta = new QLabel("Ricerca per Codice o Descrizione", riquadro);
    etichetta->setBuddy(editRicercaArticoli);
    ricerca->addWidget(etichetta);
    ricerca->addWidget(editRicercaArticoli, 1);
    colonna->addLayout(ricerca);
    // Typing only hides or shows rows already loaded; nothing is read from the database.
    connect(editRicercaArticoli, &QLineEdit::textChanged, this, [this] { applicaRicerca(); });

    auto* riga = new QHBoxLayout;
    gridArticoli = new KvaGriglia(riquadro, "gridArticoli");
    // The grid gets the address of the member, so later loads replace the content through the
    // model and the destructor has to detach the grid.
    gridArticoli->impostaRowSet(&articoli_);
    gridArticoli->modello()->impostaColonne(
        {{.campo = "codice_articolo", .didascalia = "Codice Articolo", .modificabile = false, .larghezza = 120},
         {.campo = "revisione_articolo", .didascalia = "Rev", .modificabile = false, .larghezza = 35},
         {.campo = "descrizione_articolo",
          .didascalia = "Descrizione Articolo",
          .modificabile = false,
          .larghezza = 250}});
    gridArticoli->modello()->impostaSolaLettura(true);
    // Supplies the prices for article row r. The lambda captures the form, so list key and filtro_
    // are read when the detail is loaded, not when the grid is built. For that reason
    // rigaRevisione_ must already point to the right revision before the articles are loaded, as
    // MostraRevisione ensures.
    gridArticoli->impostaDettaglio([this](int r) {
        return listini::leggiPrezzi(ConnessionePrincipale(), codiceCorrente(), revisioneCorrente(),
                                    articoli_.at(r, "codice_articolo").asString(),
                                    listini::revisioneArticolo(articoli_.value(r, "revisione_articolo")), filtro_);
    });
    // This grid is not created here: it is the detail of gridArticoli and its row set follows the
    // article, which is why PrezziArticolo asks it for the row set each time.
    gridPrezzi = gridArticoli->dettaglio();
    gridPrezzi->setObjectName("gridPrezzi");
    ColonnaGriglia prezzo{.campo = "prezzo", .didascalia = "Prezzo", .larghezza = 120};
    // When MDPrincipale is null the prices are shown with 4 decimals.
    prezzo.formato.decimali = MDPrincipale ? MDPrincipale->NDecimali : 4;
    prezzo.somma = TipoSomma::Somma;
    gridPrezzi->modello()->impostaColonne(
        {{.campo = "quantita", .didascalia = "Quantità minima", .larghezza = 120}, prezzo});
    gridPrezzi->mostraPiede(true);
    // Price edits must set the modified flag themselves, because the signal of legami_ covers the
    // header controls only.
    connect(gridPrezzi->modello(), &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    gridArticoli->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioArticoli(p); });
    riga->addWidget(gridArticoli, 1);

    navBarPrezzi = new TFrameNavBarGriglia(riquadro);
    navBarPrezzi->setObjectName("navBarPrezzi");
    navBarPrezzi->ImpostaGriglia(gridPrezzi);
    navBarPrezzi->nbiAggiungi->setText("Aggiungi Q.tà");
    navBarPrezzi->nbiElimina->setText("Elimina Q.tà");
    // Adding and deleting breaks keep the list's own rules.
    disconnect(navBarPrezzi->nbiAggiungi, &QAction::triggered, navBarPrezzi, nullptr);
    // Without these disconnections the bar's own handlers would run beside the ones connected
    // below, so one click would be handled twice.
    disconnect(navBarPrezzi->nbiElimina, &QAction::triggered, navBarPrezzi, nullptr);
    connect(navBarPrezzi->nbiAggiungi, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { AggiungiQuantita(); }); });
    connect(navBarPrezzi->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaQuantita(); }); });
    // The bar offers spare actions; the first becomes a row command next to add and delete, the
    // second goes into a separate group headed "Opzioni".
    nbiEliminaArticolo = navBarPrezzi->nbiAusiliario[0];
    nbiEliminaArticolo->setObjectName("nbiEliminaArticolo");
    nbiEliminaArticolo->setText("Elimina Articolo");
    navBarPrezzi->nbgRighe->aggiungiVoce(nbiEliminaArticolo);
    connect(nbiEliminaArticolo, &QAction::triggered, this, [this] { eseguiProtetto([this] { EliminaArticolo(); }); });
    nbiFattibilita = navBarPrezzi->nbiAusiliario[1];
    nbiFattibilita->setObjectName("nbiFattibilita");
    nbiFattibilita->setText("Fattibilità");
    navBarPrezzi->nbgAusiliario1->intestazione()->setText("Opzioni");
    navBarPrezzi->nbgAusiliario1->aggiungiVoce(nbiFattibilita);
    navBarPrezzi->nbgAusiliario1->show();
    riga->addWidget(navBarPrezzi);
    colonna->addLayout(riga, 1);

    // "Validità Listino": every revision of the code; moving in it shows that revision.
    auto* dock = new QDockWidget("Validità Listino", this);
    dock->setObjectName("dockValiditaListino");
    gridRevisioni = new KvaGriglia(dock, "gridRevisioni");
    gridRevisioni->impostaRowSet(&revisioni_);
    gridRevisioni->modello()->impostaColonne(
        {{.campo = "revisione_listino", .didascalia = "Rev", .modificabile = false, .larghezza = 35},
         {.campo = "validita_dal", .didascalia = "Validità dal", .modificabile = false, .larghezza = 90},
         {.campo = "validita_al", .didascalia = "Validità al", .modificabile = false, .larghezza = 90}});
    gridRevisioni->modello()->impostaSolaLettura(true);
    // Comparing with rigaRevisione_ stops a loop: MostraRevisione stores the new row first and
    // then moves this grid, so the signal it causes arrives with the same number and is ignored.
    // The other two tests reject a missing row and a row beyond the loaded revisions.
    connect(gridRevisioni, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) {
        if (r >= 0 && r != rigaRevisione_ && r < revisioni_.rowCount()) MostraRevisione(r);
    });
    dock->setWidget(gridRevisioni);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();
}

void TFormGestioneListini::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9, 0.8);
}

void TFormGestioneListini::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroListini =
        aggiungiRegistro("Registro Listini", "dockRegistroListini", "frameRegistroListini", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi(
        "codice_listino, revisione_listino, descrizione_listino, valuta_listino, validita_dal, validita_al");
    // The subquery finds the highest revision of each code and the join fetches that row, so a
    // list with revisions 0, 1 and 2 appears once, with the data of revision 2. Older revisions
    // are reached through the "Validità Listino" grid.
    r->ImpostaTabella("(SELECT codice_listino, MAX(revisione_listino)as revisione_listino FROM listini"
                      " GROUP BY codice_listino)as foo JOIN listini USING (codice_listino, revisione_listino)");
    // The column setup is shared with the import dialog, so changing it there changes this
    // registry as well.
    TFormImportaListino::ColonneRegistroListini(r);
    AssociatedRegistroPrincipale = r;
    // Fields, table and columns are set before the registry is opened; the two article registries
    // follow the same order with their filters.
    r->Apri();

    auto* dock = new QDockWidget("Articoli", this);
    dock->setObjectName("dockRegistroArticoli");
    frameRegistroArticoli = new TFrameRegistroSpallaConFiltro(dock, "frameRegistroArticoli");
    registroArticoliListino(frameRegistroArticoli);
    // Only this registry leaves out obsolete articles. "Gestione Prezzi" shares the base query but
    // sets no such condition, so it can still find them.
    frameRegistroArticoli->ImpostaCondizioneFissa("not articolo_obsoleto");
    frameRegistroArticoli->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    frameRegistroArticoli->AggiungiColonna("revisione_articolo", "Rev", true, true, 20);
    frameRegistroArticoli->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 130);
    frameRegistroArticoli->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    frameRegistroArticoli->AggiungiFiltro("proprietario_articolo", "Codice Proprietario");
    frameRegistroArticoli->AggiungiFiltro("codice_classe_articolo", "Classe Articolo");
    frameRegistroArticoli->AggiungiFiltro("codice_categoria_articolo", "Categoria Merceologica");
    frameRegistroArticoli->AggiungiFiltro("magazzino_destinazione", "Magazzino di Stoccaggio");
    frameRegistroArticoli->AggiungiFiltro("codice_classe_acquisto", "Classe Acquisto");
    // rilascioArticoli depends on this call: it compares the registry name carried by the drag and
    // reads exactly these two fields from the payload. Change both places together.
    frameRegistroArticoli->gridRegistro->impostaTrascinamento(frameRegistroArticoli->objectName(),
                                                               {"codice_articolo", "revisione_articolo"});
    frameRegistroArticoli->Apri();
    auto* contenuto = new QWidget(dock);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    // The frame was created as a child of the dock; adding it to this layout moves it under
    // contenuto, so that the button can sit below it in the same dock.
    colonna->addWidget(frameRegistroArticoli, 1);
    btnInserisciArticoliTrovati = new QPushButton("Inserisci Articoli Trovati", contenuto);
    btnInserisciArticoliTrovati->setObjectName("btnInserisciArticoliTrovati");
    connect(btnInserisciArticoliTrovati, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { InserisciArticoliTrovati(); }); });
    colonna->addWidget(btnInserisciArticoliTrovati);
    dock->setWidget(contenuto);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();

    auto* dockPrezzi = new QDockWidget("Gestione Prezzi", this);
    dockPrezzi->setObjectName("dockGestionePrezzi");
    frameRegistroGestionePrezzi = new TFrameRegistroSpallaConFiltro(dockPrezzi, "frameRegistroGestionePrezzi");
    creaGestionePrezzi(frameRegistroGestionePrezzi);
    addDockWidget(Qt::RightDockWidgetArea, dockPrezzi);
    dockPrezzi->hide();
}

void TFormGestioneListini::creaGestionePrezzi(TFrameRegistroSpallaConFiltro* r) {
    registroArticoliListino(r);
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 130);
    r->AggiungiColonna("codice_classe_articolo", "Codice Classe", false, true, 80);
    r->AggiungiColonna("codice_categoria_articolo", "Codice Categoria", false, true, 80);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    // These filters do more than narrow the registry: ApplicaFiltro turns their condition into
    // filtro_, which then restricts the articles and prices read for the list.
    r->AggiungiFiltro("codice_classe_articolo", "Codice Classe");
    r->AggiungiFiltro("codice_categoria_articolo", "Codice Categoria");
    r->Apri();

    // The dock is taken from the frame's parent, so this must come before the frame is added to
    // the layout below, which changes that parent to contenuto.
    auto* dock = qobject_cast<QDockWidget*>(r->parentWidget());
    auto* contenuto = new QWidget(dock);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(r, 1);
    auto* riga = new QHBoxLayout;
    editVariazione = new QLineEdit(contenuto);
    editVariazione->setObjectName("editVariazione");
    auto* etichetta = new QLabel("Variazione del  ", contenuto);
    etichetta->setBuddy(editVariazione);
    riga->addWidget(etichetta);
    riga->addWidget(editVariazione);
    riga->addWidget(new QLabel("% su prezzo", contenuto));
    colonna->addLayout(riga);
    checkArrotonda = new QCheckBox("Arrotonda all'unità", contenuto);
    checkArrotonda->setObjectName("checkArrotonda");
    colonna->addWidget(checkArrotonda);
    btnApplicaFiltro = new QPushButton("Applica Filtro", contenuto);
    btnApplicaFiltro->setObjectName("btnApplicaFiltro");
    btnEsegui = new QPushButton("Esegui", contenuto);
    btnEsegui->setObjectName("btnEsegui");
    colonna->addWidget(btnApplicaFiltro);
    colonna->addWidget(btnEsegui);
    connect(btnApplicaFiltro, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { ApplicaFiltro(); }); });
    connect(btnEsegui, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { Esegui(); }); });
    dock->setWidget(contenuto);
}

void TFormGestioneListini::creaAzioni() {
    auto azione = [this](const char* nome, const QString& testo, std::function<void()> f) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        barraGestione->addAction(a);
        // The lambda copies f, because the parameter no longer exists when the action is
        // triggered.
        if (f) connect(a, &QAction::triggered, this, [this, f] { eseguiProtetto(f); });
        return a;
    };
    actRevisionaListino = azione("actRevisionaListino", "Revisiona Listino", [this] { RevisionaListino(); });
    actImportaListino = azione("actImportaListino", "Importa Listino", [this] { ImportaListino(); });
    actStampaArticoli = azione("actStampaArticoli", "Stampa Articoli", nullptr);
}

// ---- showing -----------------------------------------------------------------------------

QString TFormGestioneListini::codiceCorrente() const {
    if (rigaRevisione_ < 0 || rigaRevisione_ >= revisioni_.rowCount()) return {};
    return revisioni_.at(rigaRevisione_, "codice_listino").asString();
}

// Returns 0 when there is no current row, and ApriPerModifica also uses 0 as a requested revision.
// To find out whether a list is open, test codiceCorrente instead.
int TFormGestioneListini::revisioneCorrente() const {
    if (rigaRevisione_ < 0 || rigaRevisione_ >= revisioni_.rowCount()) return 0;
    return revisioni_.at(rigaRevisione_, "revisione_listino").asInteger();
}

// May be null when the detail grid has no row set, so callers check it before use.
RowSet* TFormGestioneListini::PrezziArticolo() const { return gridPrezzi->rowSet(); }

// Collects the price sets that gridArticoli has loaded as details, not the prices of the whole
// list. The pointers are borrowed from the grid, so callers gather them afresh for each operation
// and do not keep them across a reload.
std::vector<RowSet*> TFormGestioneListini::prezziCaricati() const {
    std::vector<RowSet*> out;
    for (auto [riga, rs] : gridArticoli->dettagliCaricati()) out.push_back(rs);
    return out;
}

void TFormGestioneListini::aggiornaDidascalia() {
    const QString descrizione =
        rigaRevisione_ >= 0 && rigaRevisione_ < revisioni_.rowCount()
            ? revisioni_.at(rigaRevisione_, "descrizione_listino").asString()
            : QString();
    setWindowTitle("Descrizione Listino " + descrizione);
}

// Reloads the revisions of a code and shows the requested one. If that number is not found, row 0
// is shown; if there are no revisions at all, -1 is passed on and the form comes up empty.
void TFormGestioneListini::caricaRevisioni(const QString& codice, int revisione) {
    revisioni_ = listini::leggiRevisioni(ConnessionePrincipale(), codice);
    gridRevisioni->modello()->aggiorna();
    int riga = 0;
    for (int i = 0; i < revisioni_.rowCount(); ++i)
        if (revisioni_.at(i, "revisione_listino").asInteger() == revisione) riga = i;
    rigaRevisione_ = -1;
    MostraRevisione(revisioni_.isEmpty() ? -1 : riga);
}

void TFormGestioneListini::MostraRevisione(int riga) {
    // Must come first: codiceCorrente and revisioneCorrente, used by the article load below,
    // depend on it, and so does the guard that ignores the signal from gridRevisioni.
    rigaRevisione_ = riga;
    // With no revision riga is -1, and the header is bound to row 0 of an empty set instead of a
    // negative row.
    legami_->impostaRowSet(&revisioni_, std::max(riga, 0));
    legami_->carica();
    if (riga >= 0 && gridRevisioni->rigaCorrente() != riga) gridRevisioni->impostaRigaCorrente(riga);
    caricaArticoli();
    impostaModificabile(RevisioneRecente());
    // The header stays editable on every revision.
    KvaDBUtils::AbilitaControlli(findChild<QGroupBox*>("gbDescrizioneListino"), true);
    // Filling the controls is not a user edit, so the flag is cleared last, after everything that
    // could have set it.
    SetDatiModificati(false);
}

// A list that is absent or not yet inserted has no stored articles, so the read uses an empty code
// and revision -1 instead of the current key. The result still replaces the old content, so no
// articles of the previous list stay on screen.
void TFormGestioneListini::caricaArticoli() {
    if (rigaRevisione_ < 0 || revisioni_.stato(rigaRevisione_) == RowSet::Stato::Inserita)
        gridArticoli->modello()->sostituisci(listini::leggiArticoli(ConnessionePrincipale(), QString(), -1));
    else
        gridArticoli->modello()->sostituisci(
            listini::leggiArticoli(ConnessionePrincipale(), codiceCorrente(), revisioneCorrente(), filtro_));
    // The search has to be applied again because the hidden state belongs to the view's rows, not
    // to the data just replaced.
    applicaRicerca();
}

// Locks the price cells and hides the commands that change them. The "Fattibilità" action is not
// in the loop and stays as it is.
void TFormGestioneListini::impostaModificabile(bool modificabile) {
    gridPrezzi->modello()->impostaSolaLettura(!modificabile);
    for (QAction* a : {navBarPrezzi->nbiAggiungi, navBarPrezzi->nbiElimina, nbiEliminaArticolo})
        a->setVisible(modificabile);
}

void TFormGestioneListini::applicaRicerca() {
    const QString testo = editRicercaArticoli->text();
    for (int i = 0; i < articoli_.rowCount(); ++i) {
        // Row i of articoli_ may stand elsewhere in the view, so its position is looked up; rows
        // without a valid view index are skipped. Rows are hidden, not removed, so articoli_ stays
        // complete and the print is not affected by the search.
        const QModelIndex indice = gridArticoli->indiceVista(i);
        if (!indice.isValid()) continue;
        const bool visibile = listini::articoloCorrisponde(articoli_.at(i, "codice_articolo").asString(),
                                                           articoli_.at(i, "descrizione_articolo").asString(), testo);
        gridArticoli->vista()->setRowHidden(indice.row(), indice.parent(), !visibile);
    }
}

// Revisions are compared as text, so a number 2 matches a string "2" and an invalid QVariant
// matches an empty string. If nothing matches, the current row is left where it is.
void TFormGestioneListini::posizionaArticolo(const QString& codice, const QVariant& revisione) {
    for (int i = 0; i < articoli_.rowCount(); ++i)
        if (articoli_.at(i, "codice_articolo").asString() == codice &&
            articoli_.value(i, "revisione_articolo").toString() == revisione.toString()) {
            gridArticoli->impostaRigaCorrente(i);
            return;
        }
}

// Remembers the article by code and revision, because its row number can change when articles are
// added, removed or filtered. It is used after operations that have changed the stored articles or
// the filter.
void TFormGestioneListini::ricaricaMantenendoArticolo() {
    const int r = gridArticoli->rigaCorrente();
    const QString codice = r >= 0 ? articoli_.at(r, "codice_articolo").asString() : QString();
    const QVariant revisione = r >= 0 ? articoli_.value(r, "revisione_articolo") : QVariant();
    caricaArticoli();
    posizionaArticolo(codice, revisione);
}

// The empty form takes the same path as a real list, with an empty code, so header, articles and
// locks are all reset together.
void TFormGestioneListini::mostraVuoto() {
    caricaRevisioni(QString(), 0);
    aggiornaDidascalia();
}

// ---- the form protocol -------------------------------------------------------------------

void TFormGestioneListini::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QString codice = Campo(Parametri.value(0)).asString();
    // The second parameter is optional: with the code alone, revision 0 is requested, and
    // caricaRevisioni falls back to row 0 if it does not exist.
    const int revisione = Parametri.value(1).isValid() ? Campo(Parametri.value(1)).asInteger() : 0;
    caricaRevisioni(codice, revisione);
    aggiornaDidascalia();
    actSalva->setVisible(true);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormGestioneListini::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({gestione::ChiaveProvvisoria});
    return true;
}

// Builds the new row in memory instead of calling caricaRevisioni, which would overwrite it with
// what the database holds. Reading with an empty code supplies the set into which nuovoListino
// puts the row.
void TFormGestioneListini::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    revisioni_ = listini::leggiRevisioni(ConnessionePrincipale(), QString());
    listini::nuovoListino(revisioni_);
    gridRevisioni->modello()->aggiorna();
    rigaRevisione_ = 0;
    legami_->impostaRowSet(&revisioni_, 0);
    legami_->carica();
    gridArticoli->modello()->sostituisci(listini::leggiArticoli(ConnessionePrincipale(), QString(), -1));
    // Prices stay locked until the first save, when salvaDati reloads the list and MostraRevisione
    // evaluates RevisioneRecente again.
    impostaModificabile(false);
    setWindowTitle("Descrizione Listino ");
    editCodiceListino->setFocus();
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editCodiceListino);
    // Marks the new list as modified from the start, even before the user has typed anything.
    ImpostaDatiModificati();
}

void TFormGestioneListini::salvaDati() {
    // Brings a value still being typed in the focused control into revisioni_; otherwise the save
    // would miss it.
    legami_->confermaEditorAttivo();
    // The selected article is noted now because caricaRevisioni replaces the rows, and is selected
    // again at the end.
    const int r = gridArticoli->rigaCorrente();
    const QString articolo = r >= 0 ? articoli_.at(r, "codice_articolo").asString() : QString();
    const QVariant revisioneArticolo = r >= 0 ? articoli_.value(r, "revisione_articolo") : QVariant();
    listini::salva(ConnessionePrincipale(), revisioni_, prezziCaricati());
    // The key is read from revisioni_ after the save, so a code changed in the header is the one
    // used for the reload and for the registry position.
    const QString codice = codiceCorrente();
    const int revisione = revisioneCorrente();
    ImpostaInserimento(false);
    caricaRevisioni(codice, revisione);
    aggiornaDidascalia();
    posizionaArticolo(articolo, revisioneArticolo);
    frameRegistroListini->RicaricaEPosiziona("codice_listino", codice);
    SetStato(fgIniziale);
    SetDatiModificati(false);
}

void TFormGestioneListini::AnnullaModifiche() {
    // The typed code is taken before the edits are undone, since the reload rewrites this control.
    const QString codice = editCodiceListino->text();
    TFormGestione::AnnullaModifiche();
    revisioni_.cancelUpdates();
    // Header and prices live in separate row sets, so each loaded price set has to be cancelled
    // too.
    for (RowSet* p : prezziCaricati()) p->cancelUpdates();
    frameRegistroListini->RicaricaEPosiziona("codice_listino", codice);
    // Compares the typed code with the restored one. If a list A was renamed to B and then
    // cancelled, codice is "B" while codiceCorrente gives "A" again, so the reload must use the
    // restored code.
    if (codiceCorrente() != codice || codice.isEmpty()) {
        if (frameRegistroListini->GetQueryRegistro().isEmpty()) mostraVuoto();
        else caricaRevisioni(codiceCorrente(), revisioneCorrente());
    } else {
        caricaRevisioni(codice, revisioneCorrente());
    }
    aggiornaDidascalia();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormGestioneListini::actEliminaExecute() {
    const QString codice = codiceCorrente();
    if (codice.isEmpty()) return false;
    // The key is copied before the deletion, because the reload needs it afterwards.
    const int revisione = revisioneCorrente();
    if (Dlg::MessaggioDlg(listini::domandaEliminaListino(codice, revisione), Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return false;
    listini::elimina(ConnessionePrincipale(), codice, revisione);
    frameRegistroListini->RicaricaEPosiziona("codice_listino", codice);
    if (frameRegistroListini->GetQueryRegistro().isEmpty()) mostraVuoto();
    else caricaRevisioni(codice, revisione - 1);
    aggiornaDidascalia();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    return true;
}

// ---- operations ------------------------------------------------------------------------

void TFormGestioneListini::RevisionaListino() {
    const QString codice = codiceCorrente();
    if (codice.isEmpty()) return;
    if (Dlg::MessaggioDlg("Creare una nuova Revisione per il Listino?", Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return;
    // The new revision is created directly in the database and its number returned, so the reload
    // can select it.
    const int nuova = listini::revisiona(ConnessionePrincipale(), codice, revisioneCorrente());
    caricaRevisioni(codice, nuova);
    aggiornaDidascalia();
    actSalva->setVisible(true);
    frameRegistroListini->RicaricaEPosiziona("codice_listino", codice);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormGestioneListini::ImportaListino() {
    const QString codice = codiceCorrente();
    if (codice.isEmpty()) return;
    if (Dlg::MessaggioDlg("Attenzione: i dati del listino corrente verranno persi!\r\nSi desidera proseguire?",
                          Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    auto* dialogo = new TFormImportaListino(this);
    dialogo->ImpostaDestinazione(codice, revisioneCorrente());
    const bool ok = dialogo->Esegui() == Dlg::EsitoOk;
    // The choices are copied out before the dialog is destroyed, and the outcome is tested only
    // after that, so it is freed on cancel as well.
    const QString sorgente = dialogo->CodiceScelto();
    const int revisioneSorgente = dialogo->RevisioneScelta();
    delete dialogo;
    if (!ok) return;
    // Source first, destination second: the chosen list is copied into the open revision in the
    // database, and the reload then shows the result.
    listini::importa(ConnessionePrincipale(), sorgente, revisioneSorgente, codice, revisioneCorrente());
    ricaricaMantenendoArticolo();
}

void TFormGestioneListini::InserisciArticoliTrovati() {
    // The insert works through the registry's query, so its loading is completed first; articles
    // not yet fetched would otherwise be left out.
    frameRegistroArticoli->CompletaCaricamento();
    listini::inserisciArticoli(ConnessionePrincipale(), editCodiceListino->text(), revisioneCorrente(),
                               frameRegistroArticoli->GetQueryRegistro());
    ricaricaMantenendoArticolo();
}

// Accepts only drags from the "Articoli" registry, and only onto an open list whose prices may be
// changed. Returning false tells the grid that the drop was not handled.
bool TFormGestioneListini::rilascioArticoli(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroArticoli->objectName() || !RevisioneRecente() || codiceCorrente().isEmpty())
        return false;
    // The new breaks go to the database at once, with whatever else is pending.
    RowSet nuovi = listini::leggiPrezzi(ConnessionePrincipale(), QString(), -1, QString(), -1);
    for (int i = 0; i < payload.righe.size(); ++i)
        listini::aggiungiPrezzo(nuovi, codiceCorrente(), revisioneCorrente(),
                                payload.valore(i, "codice_articolo").toString(),
                                payload.valore(i, "revisione_articolo"));
    std::vector<RowSet*> prezzi = prezziCaricati();
    // nuovi is a local set that no grid knows, so it is added by hand to the sets to be saved. Its
    // address is valid only inside this function.
    prezzi.push_back(&nuovi);
    listini::salva(ConnessionePrincipale(), revisioni_, prezzi);
    // The last dropped article becomes the current one after the reload; an empty payload gives an
    // empty code, which should select nothing.
    const QString ultimo =
        payload.righe.isEmpty() ? QString() : payload.valore(payload.righe.size() - 1, "codice_articolo").toString();
    const QVariant revisione =
        payload.righe.isEmpty()
            ? QVariant()
            : QVariant(listini::revisioneArticolo(payload.valore(payload.righe.size() - 1, "revisione_articolo")));
    caricaArticoli();
    posizionaArticolo(ultimo, revisione);
    // The save covered the header and the loaded prices as well as the new ones, so nothing is
    // pending any more.
    SetDatiModificati(false);
    SetStato(fgIniziale);
    return true;
}

// Adds a price row for the current article in memory only; it reaches the database with the next
// save. Without an article, a price set or a recent revision it does nothing.
void TFormGestioneListini::AggiungiQuantita() {
    const int r = gridArticoli->rigaCorrente();
    RowSet* prezzi = PrezziArticolo();
    if (r < 0 || !prezzi || !RevisioneRecente()) return;
    listini::aggiungiPrezzo(*prezzi, codiceCorrente(), revisioneCorrente(),
                            articoli_.at(r, "codice_articolo").asString(), articoli_.value(r, "revisione_articolo"));
    gridPrezzi->modello()->aggiorna();
    ImpostaDatiModificati();
}

void TFormGestioneListini::EliminaQuantita() {
    RowSet* prezzi = PrezziArticolo();
    const int riga = gridPrezzi->rigaCorrente();
    if (!prezzi || prezzi->isEmpty() || riga < 0) return;
    if (Dlg::MessaggioDlg(listini::domandaEliminaPrezzo(prezzi->at(riga, "codice_articolo").asString()),
                          Dlg::TipoConferma, Dlg::Si | Dlg::No | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    prezzi->deleteRow(riga);
    gridPrezzi->modello()->aggiorna();
    // The deletion is not left pending: it is saved at once, together with other unsaved changes
    // in the form.
    Salva();
}

// An article is put on a list by adding price rows, as rilascioArticoli does, so deleting all of
// its rows takes it off the list.
void TFormGestioneListini::EliminaArticolo() {
    RowSet* prezzi = PrezziArticolo();
    const int r = gridArticoli->rigaCorrente();
    if (!prezzi || prezzi->isEmpty() || r < 0) return;
    if (Dlg::MessaggioDlg(listini::domandaEliminaArticolo(articoli_.at(r, "codice_articolo").asString(),
                                                          articoli_.value(r, "revisione_articolo")),
                          Dlg::TipoConferma, Dlg::Si | Dlg::No | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    while (!prezzi->isEmpty()) prezzi->deleteRow(0);
    gridPrezzi->modello()->aggiorna();
    // Writes the loaded price sets but not the header, so header edits remain pending and the
    // modified flag is left alone. Pending price changes of other loaded articles are written too.
    listini::scriviPrezzi(ConnessionePrincipale(), prezziCaricati());
    ricaricaMantenendoArticolo();
}

void TFormGestioneListini::ApplicaFiltro() {
    // The condition is kept in filtro_ and applies to lists opened later as well. Changing the
    // filters in the registry has no effect on the list until this runs again.
    filtro_ = frameRegistroGestionePrezzi->CondizioneFiltri();
    ricaricaMantenendoArticolo();
}

void TFormGestioneListini::Esegui() {
    RowSet* prezzi = PrezziArticolo();
    if (!prezzi || prezzi->isEmpty()) return;
    Decimal percentuale;
    // Accepts a decimal comma or point, so " 2,5 " is read as 2.5. Unreadable text raises the
    // error before any price has been touched.
    if (!Decimal::tryParse(editVariazione->text().trimmed().replace(',', '.'), percentuale))
        throw EKvaValidation("Valore non valido: " + editVariazione->text());
    const int r = gridArticoli->rigaCorrente();
    // Changes only the prices of the current article, in memory; they are stored by the next save
    // and can still be cancelled.
    listini::variaPrezzi(*prezzi, percentuale, checkArrotonda->isChecked());
    gridPrezzi->modello()->aggiorna();
    // Selects again the article noted before the change, in case refreshing the prices has moved
    // the current row.
    if (r >= 0) gridArticoli->impostaRigaCorrente(r);
    ImpostaDatiModificati();
}

// ---- print ---------------------------------------------------------------------------------

bool TFormGestioneListini::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    const QString codice = codiceCorrente();
    const int revisione = revisioneCorrente();
    // Header and prices are read from the database for the print, with no filter passed, so values
    // come from what is stored. The results are kept in members because the report receives their
    // addresses.
    testataStampa_ = ConnessionePrincipale().query(
        "SELECT * FROM listini WHERE codice_listino = :codice_listino AND revisione_listino = :revisione_listino",
        {{"codice_listino", codice}, {"revisione_listino", revisione}});
    prezziStampa_ = listini::leggiTuttiIPrezzi(ConnessionePrincipale(), codice, revisione);
    report_.ImpostaDataset("frxDBTestata", &testataStampa_);
    // Unlike the other two sets, the articles are those loaded in the form, so a filter set with
    // ApplicaFiltro also limits what is printed.
    report_.ImpostaDataset("frxDBListino", &articoli_);
    report_.ImpostaDataset("frxDBArticoli", &prezziStampa_);
    report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
    StampaReport(&report_, "listino_prezzi.fr3", true, false);
    return true;
}
