/*
 * Builds and runs the window where a non-conformity report is chosen, edited, saved and deleted.
 * rapporto_ holds the header and the detected rows, which the grid and the field bindings show;
 * caricaRapporto, nessunRapporto and ApriPerInserimento replace its contents with caricando_
 * raised, so that filling the widgets does not count as an edit. The dispositions are kept apart,
 * one row set under each detected row of gridNC, and follow the focused row. A save passes through
 * the parts registered in impostaSalvataggio and ends by bringing the report back on screen with
 * the focus where it was. The methods at the end turn that focus into indexes and ids, with -1 or
 * null for none.
 */
#include "quality/gestione/TFormGestioneNC.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PaginaGestione.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/controlli/GrigliaCampi.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/RilascioRegistro.h"
#include "db/Connection.h"
#include "db/Valori.h"
#include "quality/gestione/DisposizioniNC.h"
#include "quality/rilevazione/RilevazioneNC.h"
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace gnc = gestioneNC;

namespace {

// The operators of the three combos: the id as the code, the name beside,
// and both as the entry shown.
std::shared_ptr<ListaLookup> tfgOperatori(Connection& db) {
    // The id is cast to text to serve as the list's code. Operator 12 appears as "12 - surname
    // name".
    return ListaLookup::crea(db,
                             "SELECT CAST(id_operatore AS varchar(20)) AS id_operatore,"
                             " cognome_operatore || ' ' || nome_operatore AS nome,"
                             " CAST(id_operatore AS varchar(20)) || ' - ' || cognome_operatore || ' ' || nome_operatore"
                             " AS voce FROM operatori ORDER BY cognome_operatore, nome_operatore",
                             "id_operatore", "voce");
}

// Gives the first match, or -1. A null value finds nothing, so it cannot land on a row whose
// column happens to be null as well.
int tfgRigaDi(const RowSet& righe, const QString& colonna, const QVariant& valore) {
    if (valore.isNull()) return -1;
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, colonna), valore)) return i;
    return -1;
}

}  // namespace

// The order of the steps matters. Lists and bindings exist before the panels that use them, the
// panels before the drop targets and the save, which need the captions and gridNC, and
// nessunRapporto comes after creaDock because it also drives the grids in the docks.
TFormGestioneNC::TFormGestioneNC(QWidget* owner)
    : TFormGestione(owner),
      revisioniNC_(ConnessionePrincipale(),
                   [this](int r) {
                       // An index outside the rows, such as -1 with nothing focused, gives an
                       // empty article code instead of an error.
                       return r >= 0 && r < NonConformita().rowCount() ? NonConformita().at(r, "codice_articolo").asString()
                                                                      : QString();
                   }),
      revisioniDisposizioni_(ConnessionePrincipale(), [this](int r) {
          // The disposition grid is made later, in creaDock, and may have no row set, hence both
          // null tests.
          const RowSet* d = gridDisposizioni ? gridDisposizioni->rowSet() : nullptr;
          return d && r >= 0 && r < d->rowCount() ? d->at(r, "codice_articolo_destinazione").asString() : QString();
      }) {
    setObjectName("TFormGestioneNC");
    setWindowTitle(QString::fromUtf8("Gestione Non Conformità"));
    // Qt destroys the window when it closes, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    Connection& db = ConnessionePrincipale();
    // The columns of the class, necessita_segregazione among them, come along with each code. The
    // inner join leaves out codes that have no class.
    codici_ = ListaLookup::crea(db,
                                "SELECT * FROM codifica_non_conformita"
                                " JOIN classi_codici_non_conformita USING (codice_classe_nc) ORDER BY codice_nc",
                                "codice_nc", "descrizione_nc");
    magazzini_ = ListaLookup::crea(db, "SELECT codice_magazzino, nome_magazzino FROM magazzini ORDER BY codice_magazzino",
                                   "codice_magazzino", "nome_magazzino");
    // This list and the next divide the warehouses between them. A null flag fails the condition
    // here and counts as false there, so each warehouse falls into one of the two.
    magazziniNC_ = ListaLookup::crea(db,
                                     "SELECT codice_magazzino, nome_magazzino FROM magazzini"
                                     " WHERE magazzino_non_conformi ORDER BY codice_magazzino",
                                     "codice_magazzino", "nome_magazzino");
    magazziniNonNC_ = ListaLookup::crea(db,
                                        "SELECT codice_magazzino, nome_magazzino FROM magazzini"
                                        " WHERE NOT coalesce(magazzino_non_conformi, false) ORDER BY codice_magazzino",
                                        "codice_magazzino", "nome_magazzino");
    articoli_ = ListaLookup::crea(db,
                                  "SELECT codice_articolo, descrizione_articolo, codice_unita_misura FROM articoli"
                                  " ORDER BY codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    rilevatori_ = tfgOperatori(db);
    valutatori_ = tfgOperatori(db);
    responsabili_ = tfgOperatori(db);
    // Shown by name, without the id. The explicit cast cuts a name longer than 60 characters
    // instead of raising an error.
    incaricati_ = ListaLookup::crea(db,
                                    "SELECT CAST(id_operatore AS varchar(20)) AS id_operatore,"
                                    " CAST(cognome_operatore || ' ' || nome_operatore AS varchar(60)) AS nome"
                                    " FROM operatori ORDER BY nome",
                                    "id_operatore", "nome");
    legamiTestata_ = new LegameCampi(this);
    legamiRiga_ = new LegameCampi(this);
    legamiDisposizione_ = new LegameCampi(this);
    // Reading with a null key finds no row but gives the row sets their columns before the panels
    // are built on them.
    rapporto_.testata = gnc::LeggiTestata(db, QVariant());
    rapporto_.nonConformita = gnc::LeggiNonConformita(db, QVariant());

    creaRilevazione();
    creaRegistro();
    creaDock();
    PannelloAutoNascosto::Dichiara(this, {{"dpRegistroNC", Qt::LeftDockWidgetArea}});
    Rilevazione = new RilevazioneNC(this);
    // Rows dragged from these registries can be dropped on the captions of the reference fields.
    // creaRiferimenti collects the captions, so this loop has to run after creaRilevazione.
    const QStringList sorgenti = Rilevazione->NomiRegistri();
    for (QLabel* didascalia : didascalieRiferimenti)
        new RilascioRegistro(didascalia, [this](const PayloadRegistro& p) { return NCDragDrop(p); }, sorgenti);
    creaMenuStampa();
    impostaSalvataggio();
    connect(legamiTestata_, &LegameCampi::modificato, this, [this] {
        mostraNomeOperatore(labelRilevatore, rilevatori_, rapporto_.testata.value(0, "responsabile_rilevazione"));
        modificato();
    });

    nessunRapporto();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// C++ destroys this class's members before the QObject base deletes the child widgets. Grids and
// bindings would therefore outlive the row sets they point to, so each is detached here first.
TFormGestioneNC::~TFormGestioneNC() {
    // Nothing of this window reacts while its grids let go of their rows.
    for (QObject* o : std::initializer_list<QObject*>{gridNC, gridNC->modello(), gridDisposizioni,
                                                      gridDisposizioni->modello()})
        disconnect(o, nullptr, this, nullptr);
    legamiTestata_->impostaRowSet(nullptr);
    legamiRiga_->impostaRowSet(nullptr);
    legamiDisposizione_->impostaRowSet(nullptr);
    gridGiacenza->impostaRowSet(nullptr);
    // The disposition grid lives in its own dock: the grid that owns its rows
    // goes first, while both still exist.
    gridNC->impostaRowSet(nullptr);
    delete gridNC;
    // With the pointer cleared, RigaNCCorrente answers -1 if anything still asks for the focused
    // row during the rest of the destruction.
    gridNC = nullptr;
}

void TFormGestioneNC::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9);
}

// ---- building --------------------------------------------------------------------------

void TFormGestioneNC::creaRilevazione() {
    auto* box = new QGroupBox("Rilevazione");
    box->setObjectName("dpRilevazione");
    auto* v = new QVBoxLayout(box);
    auto* testa = new QHBoxLayout;
    editRilevatore = new QComboBox(box);
    editRilevatore->setObjectName("editRilevatore");
    editRilevatore->setMinimumContentsLength(20);
    labelRilevatore = new QLabel(box);
    labelRilevatore->setObjectName("labelRilevatore");
    editIdRnc = new QLineEdit(box);
    editIdRnc->setObjectName("editIdRnc");
    // Read-only, as the number is assigned by the save. mostraTestata writes it directly, without
    // a binding.
    editIdRnc->setReadOnly(true);
    editIdRnc->setMaximumWidth(120);
    auto* lRilevatore = new QLabel("Rilevatore", box);
    auto* lRnc = new QLabel(QString::fromUtf8("RNC N°"), box);
    lRnc->setBuddy(editIdRnc);
    testa->addWidget(lRilevatore);
    testa->addWidget(editRilevatore);
    testa->addWidget(labelRilevatore, 1);
    testa->addWidget(lRnc);
    testa->addWidget(editIdRnc);
    v->addLayout(testa);
    // This ties the combo to a column, not yet to any data: the row set is given to the binding in
    // mostraTestata, each time a report is shown.
    legamiTestata_->lookup(editRilevatore, "responsabile_rilevazione", rilevatori_, lRilevatore);
    creaGrigliaNC(box);
    creaRiferimenti(box);
    // On a small screen the panel scrolls rather than being squeezed.
    auto* scorrimento = new QScrollArea(AreaGestione());
    scorrimento->setObjectName("sbRilevazione");
    scorrimento->setFrameShape(QFrame::NoFrame);
    scorrimento->setWidgetResizable(true);
    // The box was created without a parent; from here on the scroll area owns it.
    scorrimento->setWidget(box);
    // Only downwards: the grid's columns stay in sight, the window makes room for them.
    scorrimento->setMinimumWidth(box->minimumSizeHint().width());
    auto* layout = new QVBoxLayout(AreaGestione());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scorrimento);
}

// Lays out the fields of the focused detected row, most of them bound through legamiRiga_. The
// area must already have a layout, because the finished box is added to it at the end.
void TFormGestioneNC::creaRiferimenti(QWidget* area) {
    auto* box = new QGroupBox("Riferimenti", area);
    box->setObjectName("dpRiferimenti");
    auto* g = new QGridLayout(box);
    g->setContentsMargins(4, 2, 4, 2);
    g->setVerticalSpacing(2);
    GrigliaCampi campi(g, 4);
    // A field made through this helper also turns its caption into a drop target. The "NC
    // rilevata" and note fields are placed directly and stay out of that list.
    auto edit = [&](const char* nome, const QString& etichetta) {
        auto* e = new QLineEdit(box);
        e->setObjectName(nome);
        QLabel* l = campi.posa(etichetta, e);
        didascalieRiferimenti << l;
        return std::make_pair(e, l);
    };
    // The member pointer is passed by reference and set here, before the binding uses it.
    auto intero = [&](QLineEdit*& e, const char* nome, const QString& etichetta, const char* colonna) {
        auto [w, l] = edit(nome, etichetta);
        e = w;
        legamiRiga_->decimale(e, colonna, "0", l).larghezzaCaratteri(7);
    };
    {
        auto [w, l] = edit("editCommessa", "Commessa");
        editCommessa = w;
        legamiRiga_->testo(editCommessa, "codice_commessa", l).larghezzaCaratteri(10);
    }
    intero(editOrdineFornitore, "editOrdineFornitore", QString::fromUtf8("Ordine Fornitore N°"), "id_ordine_fornitore");
    intero(editOrdineCliente, "editOrdineCliente", QString::fromUtf8("Ordine Cliente N°"), "id_ordine_cliente");
    intero(editDDTUscita, "editDDTUscita", QString::fromUtf8("DDT Uscita N°"), "id_ddt_uscita");
    intero(editDDTIngresso, "editDDTIngresso", QString::fromUtf8("DDT Ingresso N°"), "id_ddt_ingresso");
    intero(editLavorazione, "editLavorazione", "Lavorazione", "id_lavorazione");
    intero(editFase, "editFase", "Fase", "fase");
    intero(editSN, "editSN", "SN", "sn");
    intero(editLotto, "editLotto", "Lotto Materiale", "id_lotto_materiale");
    intero(editNumeroRiga, "editNumeroRiga", QString::fromUtf8("Riga N°"), "numero_riga");
    {
        auto [w, l] = edit("editDataRilevazione", "Data ora Rilevazione");
        editDataRilevazione = w;
        // Display only: it has no binding, so nothing typed or shown here can reach the row.
        editDataRilevazione->setReadOnly(true);
        // The width is measured on a sample text in the current font, so a full date and time
        // stays readable.
        editDataRilevazione->setMinimumWidth(editDataRilevazione->fontMetrics().horizontalAdvance("00/00/0000 00:00  "));
    }
    editNCRilevata = new QLineEdit(box);
    editNCRilevata->setObjectName("editNCRilevata");
    editNCRilevata->setReadOnly(true);
    campi.posa("NC rilevata", editNCRilevata);
    memoNoteAnalisi = new QPlainTextEdit(box);
    memoNoteAnalisi->setObjectName("memoNoteAnalisi");
    memoNoteAnalisi->setMaximumHeight(40);
    legamiRiga_->testoLungo(memoNoteAnalisi, "note_analisi", campi.posa("Note relative alla NC", memoNoteAnalisi, 2));
    // An edit in these fields changes the row set without passing through the grid. The model has
    // to be told, or the grid would go on showing the old value. With no row focused the
    // operator's label gets a null value.
    connect(legamiRiga_, &LegameCampi::modificato, this, [this] {
        const int riga = RigaNCCorrente();
        if (riga >= 0) gridNC->modello()->rigaCambiata(riga);
        mostraNomeOperatore(labelRespValutazioni, valutatori_,
                            riga >= 0 ? NonConformita().value(riga, "responsabile_valutazione") : QVariant());
        modificato();
    });
    area->layout()->addWidget(box);
}

void TFormGestioneNC::creaRegistro() {
    TFrameRegistroSpalla* r = FrameRegistroNC = aggiungiRegistro(QString::fromUtf8("Registro Non Conformità"),
                                                                 "dpRegistroNC", "FrameRegistroNC",
                                                                 Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi(gnc::CampiRegistro);
    r->ImpostaTabella(gnc::TabelleRegistro);
    // Matches the first entry of the filter combo created further down, so the list and the combo
    // start out in agreement.
    r->ImpostaCondizioneFissa(gnc::CondizioneFiltro(0));
    // The field list begins with DISTINCT ON(id_rnc), for which PostgreSQL wants id_rnc first in
    // the ordering. id_nc, the second key, chooses the row that stands for the report: with rows
    // 1, 2 and 3, of which 1 is closed, the open filter shows row 2.
    r->ImpostaOrdinamento(gnc::OrdinamentoRegistro);
    r->AggiungiColonna("id_rnc", QString::fromUtf8("Rap.N°"), true, true, 60);
    r->AggiungiColonna("data_ora_rilevazione", "Data Rilevazione", false, true, 65);
    r->AggiungiColonna("id_nc", QString::fromUtf8("Non Conformità N°"), false, false, 65);
    r->AggiungiColonna("codice_nc", QString::fromUtf8("Codice Non Conformità"), false, false, 120);
    r->AggiungiColonna("descrizione_nc", "NC", false, false, 120);
    r->AggiungiColonna("codice_articolo", "Articolo", false, false, 40);
    r->AggiungiColonna("descrizione_articolo", "Articolo", false, false, 40);
    r->AggiungiColonna("codice_origine_nc", "Rif.", false, true, 65);
    r->AggiungiColonna("chiusa", "Chiusa", false, true, 35);
    r->AggiungiFiltro("codice_nc,descrizione_nc", "Codice o Descrizione NC");
    r->AggiungiFiltro("id_rnc", QString::fromUtf8("Rapporto NC N°"));
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Articolo");
    r->AggiungiFiltro("codice_origine_nc", "Riferimento");
    AssociatedRegistroPrincipale = r;

    // "Filtro Non Conformità" above the registry.
    auto* barra = new QWidget(this);
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(2, 2, 2, 2);
    cbFiltroNC = new QComboBox(barra);
    cbFiltroNC->setObjectName("cbFiltroNC");
    cbFiltroNC->addItems(gnc::VociFiltro());
    {
        const QSignalBlocker blocco(cbFiltroNC);
        cbFiltroNC->setCurrentIndex(0);
    }
    h->addWidget(new QLabel(QString::fromUtf8("Filtro Non Conformità"), barra));
    h->addWidget(cbFiltroNC, 1);
    mettiSopraRegistro("dpRegistroNC", barra);
    // Connected after the starting choice has been made, so that choice does not run
    // filtroCambiato.
    connect(cbFiltroNC, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([=, this] { filtroCambiato(i); }); });
    // Comes last, once fields, tables, condition, ordering, columns and filters are all in place.
    r->Apri();
}

void TFormGestioneNC::creaDock() {
    // The side lists take the whole height; the panels sit under the report.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    auto pannello = [this](const QString& titolo, const char* nome) {
        auto* dock = new QDockWidget(titolo, this);
        dock->setObjectName(nome);
        // Without DockWidgetClosable the panels can be moved and floated but have no close button.
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        return dock;
    };
    QDockWidget* disposizioni = pannello("Disposizioni", "dpDisposizioni");
    QDockWidget* valutazioni = pannello("Valutazioni", "dpValutazioni");
    QDockWidget* giacenza = pannello("Giacenza Articolo", "dpGiacenza");
    creaDisposizioni(disposizioni);
    creaValutazioni(valutazioni);
    creaGiacenza(giacenza);
    // The docks share one place as tabs, stacked on the Disposizioni panel.
    tabifyDockWidget(disposizioni, valutazioni);
    tabifyDockWidget(disposizioni, giacenza);
    // The attachments beside them, so the report's column stays low.
    if (QDockWidget* allegati =
            pannelloAllegati::CreaDock(this, "dpAllegati", "allegati_x_rapporto_nc", "id_rnc", FrameAllegati)) {
        // CreaDock may return no dock, so the loading methods test FrameAllegati before using it.
        addDockWidget(Qt::BottomDockWidgetArea, allegati);
        tabifyDockWidget(disposizioni, allegati);
    }
    // Done after the last tab is added, so that Disposizioni is the one in front.
    disposizioni->raise();
}

// The header, its rows (checked and completed first), then the dispositions
// of every row the user looked at, each under its row.
void TFormGestioneNC::impostaSalvataggio() {
    // The first function tells the save which key the window holds, null without a header; the
    // second draws the number for a report that has none yet.
    Salvataggio().impostaChiave(
        "id_rnc", [this] { return Testata().isEmpty() ? QVariant() : Testata().value(0, "id_rnc"); },
        [](UnitOfWork& uow) { return gnc::NuovoIdRnc(uow.db()); });
    // The part keeps this pointer, which stays valid because rapporto_ is a member of the form
    // that owns the save.
    Salvataggio().aggiungi(gnc::ParteRapporto(&rapporto_));
    // Must come after the report's part: a disposition hangs on a detected row, and it is that
    // part which stores a newly added one.
    Salvataggio().aggiungi(
        gestione::parteMasterDettaglio("disposizioni", gridNC, gnc::SqlDisposizioni(), {{"id_rnc", "id_rnc"}}));
}

// ---- loading ----------------------------------------------------------------------------

void TFormGestioneNC::caricaRapporto(int idRnc) {
    Connection& db = ConnessionePrincipale();
    RowSet testata = gnc::LeggiTestata(db, idRnc);
    // The number may no longer exist, for instance when another station has deleted the report.
    // The window is then emptied, not left on the report it showed before.
    if (testata.isEmpty()) {
        nessunRapporto();
        return;
    }
    // While this is raised modificato() returns at once. The rollback object lowers it again on
    // leaving the method, also when one of the queries throws.
    const QScopedValueRollback<bool> blocco(caricando_, true);
    rapporto_.testata = testata;
    idRnc_ = idRnc;
    ultimoIdNc_ = gnc::UltimoIdNc(db, idRnc);
    // Replaced through the grid's model, so that the view learns of the new rows.
    gridNC->modello()->sostituisci(gnc::LeggiNonConformita(db, idRnc));
    mostraRapporto();
    if (FrameAllegati) FrameAllegati->MostraAllegatiDi(QString::number(idRnc));
}

// Serves at start-up, after a delete, after a new report is cancelled and when a number is not
// found. It leaves the modified flag and the window's state to its callers. idRnc_ at 0 means no
// report is open.
void TFormGestioneNC::nessunRapporto() {
    Connection& db = ConnessionePrincipale();
    const QScopedValueRollback<bool> blocco(caricando_, true);
    rapporto_.testata = gnc::LeggiTestata(db, QVariant());
    idRnc_ = 0;
    ultimoIdNc_ = 0;
    gridNC->modello()->sostituisci(gnc::LeggiNonConformita(db, QVariant()));
    mostraRapporto();
    if (FrameAllegati) FrameAllegati->MostraAllegatiDi(QString());
}

void TFormGestioneNC::mostraTestata() {
    // The binding is pointed at row 0 again because the row set has just been replaced; carica()
    // then fills the widgets from it.
    legamiTestata_->impostaRowSet(&rapporto_.testata, 0);
    legamiTestata_->carica();
    // An empty header has no row 0, so the reads below are made conditional on this.
    const bool vuota = Testata().isEmpty();
    editIdRnc->setText(vuota ? QString() : Testata().at(0, "id_rnc").asString());
    mostraNomeOperatore(labelRilevatore, rilevatori_,
                        vuota ? QVariant() : Testata().value(0, "responsabile_rilevazione"));
}

void TFormGestioneNC::mostraRapporto() {
    mostraTestata();
    const bool senza = Testata().isEmpty();
    // Without a header, rows added in the grids would belong to no report, so both stay read-only
    // until one is loaded or begun.
    gridNC->modello()->impostaSolaLettura(senza);
    gridDisposizioni->modello()->impostaSolaLettura(senza);
    gridNC->impostaRigaCorrente(NonConformita().rowCount() > 0 ? 0 : -1);
    // Called directly and not left to a change of the focused row: the index can be 0 for the
    // previous report and for this one.
    mostraRigaNC();
    // The stock figures belonged to the row shown before. The grid is told afterwards, since
    // emptying the row set does not go through its model.
    giacenza_ = RowSet();
    gridGiacenza->modello()->aggiorna();
}

void TFormGestioneNC::ApriPerModifica(const ParametriGestione& Parametri) {
    // While the state does not admit a load the request is ignored, and what is on screen stays.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QVariant id = Parametri.value(0);
    // A blank or provisional key names no stored report, so there is nothing to read.
    if (gnc::vuoto(id) || gestione::eProvvisoria(id)) return;
    caricaRapporto(Campo(id).asInteger());
    // Set after the load, so the report starts out unmodified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormGestioneNC::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    Connection& db = ConnessionePrincipale();
    {
        const QScopedValueRollback<bool> blocco(caricando_, true);
        // With no report stored under the placeholder, this gives an empty header that has its
        // columns, and NuovaTestata then appends the one row. The detected rows below are read in
        // the same way.
        rapporto_.testata = gnc::LeggiTestata(db, gnc::RapportoProvvisorio);
        gnc::NuovaTestata(rapporto_.testata, db.oggi());
        idRnc_ = gnc::RapportoProvvisorio;
        ultimoIdNc_ = 0;
        gridNC->modello()->sostituisci(gnc::LeggiNonConformita(db, gnc::RapportoProvvisorio));
        mostraRapporto();
    }
    // An empty key, because a report not yet numbered has nothing its attachments could be found
    // by.
    if (FrameAllegati) FrameAllegati->MostraAllegatiDi(QString());
    SetStato(fgAfterInsert);
}

bool TFormGestioneNC::actNuovoExecute() {
    // The base class decides first: if it refuses, the report on screen is not replaced.
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QString()});
    return true;
}

void TFormGestioneNC::PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) {
    // The base call may already have opened the report, and comparing idRnc_ with the value asked
    // for tells whether it did. The second attempt is skipped while there are unsaved changes.
    TFormGestione::PosizionaSuRecord(Campo, Valore, Indice);
    // A report the registry's filter leaves out (all closed) is shown all the same.
    if (Campo == "id_rnc" && !DatiModificati() && gestione::caricamentoAmmesso(Stato()) &&
        !valori::uguali(Valore, idRnc_))
        FrameRegistroNC->RicaricaEPosiziona(Campo, Valore);
}

void TFormGestioneNC::AggiornaDati() {
    TFormGestione::AggiornaDati();
    for (const auto& lista : {codici_, magazzini_, magazziniNC_, magazziniNonNC_, articoli_, rilevatori_, valutatori_,
                              responsabili_, incaricati_})
        lista->ricarica();
    revisioniNC_.ricarica();
    revisioniDisposizioni_.ricarica();
    fasi_.clear();
    // Last, because the bindings refresh their fields from the lists reloaded above.
    legamiTestata_->ricaricaListe();
    legamiRiga_->ricaricaListe();
    legamiDisposizione_->ricaricaListe();
}

void TFormGestioneNC::filtroCambiato(int indice) {
    // The condition has to be in place before RefreshFiltro applies it.
    FrameRegistroNC->ImpostaCondizioneFissa(gnc::CondizioneFiltro(indice));
    FrameRegistroNC->RefreshFiltro();
}

void TFormGestioneNC::modificato() {
    // Changes caused by loading can arrive here too. Without this test, opening a report could
    // mark it as modified.
    if (caricando_) return;
    ImpostaDatiModificati();
}

// ---- saving, cancelling, deleting -----------------------------------------------------------

void TFormGestioneNC::salvaDati() {
    // Text still being typed has not reached its row set yet. Confirming the active editor of all
    // three bindings first keeps the save from missing it.
    legamiTestata_->confermaEditorAttivo();
    legamiRiga_->confermaEditorAttivo();
    legamiDisposizione_->confermaEditorAttivo();
    // The focus is remembered by id and not by index, because rows may stand in a different order
    // once they are read again.
    const QVariant nc = idNcRilevataCorrente();
    const QVariant disposizione = idDisposizioneCorrente();
    QVariant chiave;
    try {
        chiave = Salvataggio().salva(ConnessionePrincipale());
    } catch (const gnc::ENonConformitaNonValida& e) {
        // The index from the check is also the grid's, as the checked copy has the same rows in
        // the same order. The exception then goes on, so the caller still learns that the save
        // failed.
        gridNC->impostaRigaCorrente(e.riga());
        throw;
    }
    // For a new report this is the number just drawn, and it takes the place of the placeholder.
    idRnc_ = Campo(chiave).asInteger();
    ricaricaDopoScrittura(nc, disposizione);
}

// After a write the report is read again (its rows, their dispositions and
// the header's new version) and the focus goes back where it was.
void TFormGestioneNC::ricaricaDopoScrittura(const QVariant& idNcRilevata, const QVariant& idDisposizione) {
    // Kept aside because repositioning the registry may load a report and change idRnc_.
    const int id = idRnc_;
    // Insert mode and the modified state end before the registry moves: ApriPerModifica and
    // PosizionaSuRecord do not load a report while the state forbids it.
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    FrameRegistroNC->RicaricaEPosiziona("id_rnc", id);
    // The registry's filter can leave the saved report out, for example when its last open row has
    // just been closed; it is then loaded directly. idRnc_ alone would not show this, since
    // salvaDati has already set it, so the key in the header is compared too.
    if (idRnc_ != id || Testata().isEmpty() || !valori::uguali(Testata().value(0, "id_rnc"), id)) caricaRapporto(id);
    const int riga = tfgRigaDi(NonConformita(), "id_nc_rilevata", idNcRilevata);
    // Happens when no row was focused before or when that row is gone; the focus then stays where
    // the load put it.
    if (riga < 0) return;
    gridNC->impostaRigaCorrente(riga);
    // Asked for after the row is focused, because Disposizioni() returns the set of the focused
    // row.
    if (RowSet* d = Disposizioni()) {
        const int r = tfgRigaDi(*d, "id_disposizione", idDisposizione);
        if (r >= 0) gridDisposizioni->impostaRigaCorrente(r);
    }
}

void TFormGestioneNC::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    // A stored report is read from the database again and not merely undone, so changes made
    // meanwhile by other stations appear as well.
    if (idRnc_ > 0 && idRnc_ != gnc::RapportoProvvisorio) {
        caricaRapporto(idRnc_);
        return;
    }
    // A report that was never stored has nothing to go back to: the window is emptied before the
    // current record is asked for again.
    nessunRapporto();
    RicaricaRecordCorrente();
}

bool TFormGestioneNC::actEliminaExecute() {
    // Neither 0, no report open, nor the placeholder of an unsaved report stands for something
    // that can be deleted.
    if (Testata().isEmpty() || idRnc_ <= 0 || idRnc_ == gnc::RapportoProvvisorio) return false;
    // Needed after the delete, when nessunRapporto has already set idRnc_ to 0.
    const int id = idRnc_;
    if (Dlg::MessaggioDlg("Si Desidera Eliminare il Rapporto NC N° " + QString::number(id), Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return false;
    try {
        // The version read with the header goes along, so a report changed elsewhere in the
        // meantime is refused and not deleted.
        gnc::EliminaRapporto(ConnessionePrincipale(), id, Testata().value(0, "versione"));
    } catch (const EKvaError& e) {
        QString testo;
        Dlg::EstraiTestoErrore(e.messaggio(), testo);
        Dlg::MessaggioDlg(QString::fromUtf8("Impossibile Eliminare La Non Conformità \r") + testo, Dlg::TipoErrore,
                          Dlg::Ok);
        // Leaves before anything in the window is reset, so after a refusal the report is still
        // open as it was.
        return false;
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
    nessunRapporto();
    FrameRegistroNC->RicaricaEPosiziona("id_rnc", id);
    return true;
}

// ---- the focused rows ---------------------------------------------------------------------

int TFormGestioneNC::RigaNCCorrente() const {
    // The grid's index is checked against the row set, so callers can use any result from 0 up
    // without testing it again.
    const int riga = gridNC ? gridNC->rigaCorrente() : -1;
    return riga >= 0 && riga < rapporto_.nonConformita.rowCount() ? riga : -1;
}

RowSet* TFormGestioneNC::Disposizioni() const {
    // The set is held by gridNC and changes with the focused row. Do not keep the pointer across a
    // reload or a change of row, and expect null when no row is focused.
    const int riga = RigaNCCorrente();
    return riga >= 0 ? gridNC->rowSetDettaglio(riga) : nullptr;
}

int TFormGestioneNC::RigaDisposizioneCorrente() const {
    // The index is measured against the focused row's own set: an index of 2 left from a longer
    // list gives -1 when the present one holds two dispositions.
    const RowSet* d = Disposizioni();
    const int riga = gridDisposizioni->rigaCorrente();
    return d && riga >= 0 && riga < d->rowCount() ? riga : -1;
}

QVariant TFormGestioneNC::idNcRilevataCorrente() const {
    const int riga = RigaNCCorrente();
    return riga >= 0 ? rapporto_.nonConformita.value(riga, "id_nc_rilevata") : QVariant();
}

QVariant TFormGestioneNC::idDisposizioneCorrente() const {
    const int riga = RigaDisposizioneCorrente();
    // Disposizioni() can be used without a null test here, because RigaDisposizioneCorrente
    // returns an index from 0 up only when that set exists.
    return riga >= 0 ? Disposizioni()->value(riga, "id_disposizione") : QVariant();
}
