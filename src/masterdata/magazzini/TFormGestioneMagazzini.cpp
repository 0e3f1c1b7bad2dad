/*
 * Edits a warehouse's master data and lists the stock lying in it, in one window. The registry row
 * drives both halves: the base form calls the header overrides for the warehouse, while
 * ApplicaFiltri reads the stock of the current registry row. magazzino_ is shared by the field
 * bindings, the save part and the system-warehouse locks; giacenza_ by the grid, the article link,
 * the label and the report. Changing the warehouse, the date switch, the lot or the phase option
 * empties the stock, which comes back when the filters are applied again. System warehouses are
 * shown but refuse changes and deletion.
 */
#include "masterdata/magazzini/TFormGestioneMagazzini.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

// Key of the label service: creaGiacenza looks it up to decide whether the command shows, and
// StampaEtichettaLotto to call it.
const QString TFormGestioneMagazzini::ServizioEtichettaLotto =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaLotto");

namespace {

const QString ClasseArticoli = QStringLiteral("TFormArticoli");
// The stock query returns no field of this name: the column exists in the grid alone, as a place
// to click.
const QString CampoLink = QStringLiteral("link");

// The link column of the stock grid: a small button in every row.
class DelegatoLinkMagazzino : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the button instead of the cell's content, one pixel inside the cell on each side. The
    // click is handled by the connection made in creaGiacenza.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        pulsanteCella::Disegna(painter, option.rect.adjusted(1, 1, -1, -1));
    }
};

// A cost column in the data module's decimals and display format.
ColonnaGriglia colonnaCostoMagazzino(const QString& campo, const QString& didascalia) {
    ColonnaGriglia c = colonnaGriglia(campo, didascalia, 110);
    // Without the data module the column keeps the default format.
    if (MDPrincipale) {
        c.formato.decimali = MDPrincipale->NDecimali;
        c.formato.maschera = MDPrincipale->FormatoDisplay;
    }
    return c;
}

// A drop-down over a list of codes and names with its column captions; the
// box shows `colonnaMostrata`. The Delete key empties it.
void riempiListaMagazzino(QComboBox* box, const RowSet& righe, const QStringList& intestazioni, int colonnaMostrata) {
    // Column 0 holds the code and column 1 the description whichever one is shown; categoriaScelta
    // relies on that. The box is the model's parent and so frees it.
    auto* modello = new QStandardItemModel(righe.rowCount(), 2, box);
    modello->setHorizontalHeaderLabels(intestazioni);
    for (int r = 0; r < righe.rowCount(); ++r) {
        modello->setItem(r, 0, new QStandardItem(righe.at(r, "codice").asString()));
        modello->setItem(r, 1, new QStandardItem(righe.at(r, "descrizione").asString()));
    }
    // setModel deletes the list it replaces when the box owns it.
    box->setModel(modello);
    // The shown column also decides what currentText() returns, and ApplicaFiltri reads the
    // filters from there.
    box->setModelColumn(colonnaMostrata);
    // Row 0 is "<TUTTI>" in the lists of this window, so the box starts without filtering.
    box->setCurrentIndex(righe.isEmpty() ? -1 : 0);
}

QComboBox* listaFiltroMagazzino(QWidget* parent, const char* nome) {
    auto* box = new QComboBox(parent);
    box->setObjectName(nome);
    // The default popup shows one column; a tree view shows code and description side by side
    // under their headers.
    auto* vista = new QTreeView(box);
    vista->setRootIsDecorated(false);
    vista->header()->setStretchLastSection(true);
    box->setView(vista);
    box->setMinimumContentsLength(12);
    auto* svuota = new QAction(box);
    svuota->setObjectName(QString::fromLatin1(nome) + "Svuota");
    svuota->setShortcut(QKeySequence::Delete);
    // With the widget context the key acts on the box that has the focus; a wider context would
    // make the Delete keys of the three boxes compete.
    svuota->setShortcutContext(Qt::WidgetShortcut);
    box->addAction(svuota);
    // Index -1 gives an empty text, which filtroAttivo treats like "<TUTTI>".
    QObject::connect(svuota, &QAction::triggered, box, [box] { box->setCurrentIndex(-1); });
    return box;
}

// A key that would change the text of an editor, or tick a check box.
bool tastoDiModificaMagazzino(const QKeyEvent* e, bool casella) {
    if (casella) return e->key() == Qt::Key_Space;
    // Tested before the plain text below, which leaves out keys pressed with Ctrl.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo))
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) return true;
    // Arrows and Tab give no printable character and Ctrl+C is excluded, so moving through and
    // copying from a locked editor still work.
    return !e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier);
}

}  // namespace

TFormGestioneMagazzini::TFormGestioneMagazzini(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_magazzino"), QStringLiteral("Gestione Magazzini")) {
    setObjectName("TFormGestioneMagazzini");
    // Created first because creaTestata binds its controls to it.
    legami_ = new LegameCampi(this);

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbMagazzino);
    creaFiltri();
    layout->addWidget(gbFiltri);
    creaGiacenza();
    auto* riga = new QHBoxLayout;
    riga->addWidget(gridGiacenza, 1);
    riga->addWidget(navBarGiacenza);
    layout->addLayout(riga, 1);

    // The part keeps the address of magazzino_ and the editor's object name, so creaTestata must
    // have run before this.
    Salvataggio().aggiungi(magazzini::parteMagazzino(magazzino_, editCodiceMagazzino->objectName()));
    Salvataggio().impostaChiave(
        "codice_magazzino", [this] { return QVariant(magazzini::codice(magazzino_)); },
        // The user types the code: there is never a placeholder to replace.
        [this](UnitOfWork&) { return QVariant(magazzini::codice(magazzino_)); });
    dichiaraTipo(magazzini::TipoMagazzino);
    connect(legami_, &LegameCampi::modificato, this, [this] { campoModificato(); });

    riempiListe();
    creaRegistro();
    // Called by hand for the starting state: a box that is already unchecked emits no toggled
    // signal.
    filtraPerDataCambiato(false);
    avviaSenzaRecord();
    // The registry was opened before its row signal was connected, so the lot option has to be
    // brought in line with the first row here.
    AggiornaOpzioneLotti();
}

// The bindings and the grid are child objects, destroyed by the Qt base class after the form's
// members. They are detached first so that they hold no address of a row set that is already gone.
TFormGestioneMagazzini::~TFormGestioneMagazzini() {
    legami_->impostaRowSet(nullptr);
    gridGiacenza->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

void TFormGestioneMagazzini::creaTestata() {
    gbMagazzino = new QGroupBox("Magazzino", AreaGestione());
    gbMagazzino->setObjectName("gbMagazzino");
    auto* griglia = new QGridLayout(gbMagazzino);
    // Returns the editor with its label, since the binding takes both.
    auto edit = [&](const char* nome, const QString& etichetta, int riga) {
        auto* e = new QLineEdit(gbMagazzino);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, gbMagazzino);
        l->setBuddy(e);
        griglia->addWidget(l, riga, 0);
        griglia->addWidget(e, riga, 1, 1, 3);
        return std::pair{e, l};
    };
    auto [codice, lCodice] = edit("editCodiceMagazzino", "Codice Magazzino", 0);
    auto [nome, lNome] = edit("editNomeMagazzino", "Nome Magazzino", 1);
    editCodiceMagazzino = codice;
    editNomeMagazzino = nome;
    legami_->testo(editCodiceMagazzino, "codice_magazzino", lCodice).larghezzaCaratteri(12);
    legami_->testo(editNomeMagazzino, "nome_magazzino", lNome).larghezzaCaratteri(40);

    int posizione = 0;
    // Places the boxes four to a row from grid row 2, in the order of the calls: the seventh has
    // position 6 and lands in row 3, column 2. Inserting one moves all those after it.
    auto casella = [&](const char* nomeOggetto, const QString& testo, const QString& colonna) {
        auto* c = new QCheckBox(testo, gbMagazzino);
        c->setObjectName(nomeOggetto);
        griglia->addWidget(c, 2 + posizione / 4, posizione % 4);
        ++posizione;
        legami_->booleano(c, colonna);
        return c;
    };
    cbDiSistema = casella("cbDiSistema", "Di Sistema", "magazzino_di_sistema");
    cbContoLavoro = casella("cbContoLavoro", "Conto Lavoro", "magazzino_conto_lavoro");
    cbContoDeposito = casella("cbContoDeposito", "Conto Deposito", "magazzino_conto_deposito");
    cbWorkInProgress = casella("cbWorkInProgress", "Work in Progress", "magazzino_working_progress");
    cbAttesaControllo = casella("cbAttesaControllo", "Attesa Controllo", "magazzino_attesa_controllo");
    cbZonaFranca = casella("cbZonaFranca", "Zona Franca", "magazzino_zona_franca");
    cbAttesaSpedizione = casella("cbAttesaSpedizione", "Attesa Spedizione", "magazzino_attesa_spedizione");
    cbControlloTecnico = casella("cbControlloTecnico", "Controllo Tecnico", "magazzino_controllo_tecnico");
    cbStoccaggio = casella("cbStoccaggio", "Di stoccaggio", "magazzino_stoccaggio");
    cbNonConformi = casella("cbNonConformi", "Non Conformi", "magazzino_non_conformi");
    cbContoVisioneEsterno =
        casella("cbContoVisioneEsterno", "Conto Visione Esterno", "magazzino_conto_visione_esterno");
    cbContoVisioneInterno =
        casella("cbContoVisioneInterno", "Conto Visione Interno", "magazzino_conto_visione_presso_azienda");
    cbSfridi = casella("cbSfridi", "Sfridi", "magazzino_sfridi");
    cbDeterminaGiacenza = casella("cbDeterminaGiacenza", "Det. Giacenza", "determina_giacenza");
    cbDeterminaDisponibilita = casella("cbDeterminaDisponibilita", "Det. Disponibilità", "determina_disponibilita");
    // Shown only: the company window's lookup table edits these.
    for (QCheckBox* c : {cbDiSistema, cbStoccaggio, cbNonConformi, cbContoVisioneEsterno, cbContoVisioneInterno,
                         cbSfridi, cbDeterminaGiacenza, cbDeterminaDisponibilita})
        c->setEnabled(false);
    // These controls stay enabled for a system warehouse too: a disabled one would not receive the
    // key or click that tentativoSuSistema answers with a message. The boxes disabled above need
    // no filter.
    for (QWidget* w : std::initializer_list<QWidget*>{editCodiceMagazzino, editNomeMagazzino, cbContoLavoro,
                                                      cbContoDeposito, cbWorkInProgress, cbAttesaControllo,
                                                      cbZonaFranca, cbAttesaSpedizione, cbControlloTecnico})
        w->installEventFilter(this);
}

void TFormGestioneMagazzini::creaFiltri() {
    gbFiltri = new QGroupBox("Filtri Di Visualizzazione", AreaGestione());
    gbFiltri->setObjectName("gbFiltri");
    auto* griglia = new QGridLayout(gbFiltri);
    auto lista = [&](const char* nome, const QString& etichetta, int colonna) {
        QComboBox* box = listaFiltroMagazzino(gbFiltri, nome);
        auto* l = new QLabel(etichetta, gbFiltri);
        l->setBuddy(box);
        griglia->addWidget(l, 0, colonna);
        griglia->addWidget(box, 1, colonna);
        return box;
    };
    cbProprietario = lista("cbProprietario", "Proprietario", 0);
    cbClasseArticolo = lista("cbClasseArticolo", "Classe Articolo", 1);
    cbCategoriaArticolo = lista("cbCategoriaArticolo", "Categoria Articolo", 2);

    cbFiltraPerData = new QCheckBox("Filtra per data", gbFiltri);
    cbFiltraPerData->setObjectName("cbFiltraPerData");
    editDataControllo = new KvaEditData(gbFiltri);
    editDataControllo->setObjectName("editDataControllo");
    editDataControllo->setToolTip("Data Controllo");
    griglia->addWidget(cbFiltraPerData, 0, 3);
    griglia->addWidget(editDataControllo, 1, 3);

    auto opzione = [&](const char* nome, const QString& testo, int riga, int colonna) {
        auto* c = new QCheckBox(testo, gbFiltri);
        c->setObjectName(nome);
        griglia->addWidget(c, riga, colonna);
        return c;
    };
    cbConsideraFasi = opzione("cbConsideraFasi", "Considera Q.tà alla fase", 0, 4);
    cbVisualizzaLotti = opzione("cbVisualizzaLotti", "Visualizza Lotto Ingresso", 1, 4);
    cbGiacenzaZero = opzione("cbGiacenzaZero", "Visualizza Articoli Con Giacenza 0", 0, 5);
    // Checked before the signal is connected: its handler uses gridGiacenza, which creaGiacenza
    // builds later.
    cbVisualizzaLotti->setChecked(true);
    btnApplicaFiltri = new QPushButton("Applica Filtri", gbFiltri);
    btnApplicaFiltri->setObjectName("btnApplicaFiltri");
    griglia->addWidget(btnApplicaFiltri, 1, 5);
    griglia->setColumnStretch(6, 1);

    // toggled also fires when code changes a box, unlike clicked. The lot box depends on this,
    // since AggiornaOpzioneLotti sets it.
    connect(cbFiltraPerData, &QCheckBox::toggled, this, [this](bool v) { filtraPerDataCambiato(v); });
    // The rows on screen were grouped with the old option, so they are dropped together with the
    // change of columns.
    connect(cbConsideraFasi, &QCheckBox::toggled, this, [this] {
        mostraColonneOpzionali();
        chiudiGiacenza();
    });
    connect(cbVisualizzaLotti, &QCheckBox::toggled, this, [this] {
        mostraColonneOpzionali();
        chiudiGiacenza();
    });
    // Reads again at once instead of emptying the list: this option changes neither the columns
    // nor the grouping.
    connect(cbGiacenzaZero, &QCheckBox::toggled, this, [this] { eseguiProtetto([this] { giacenzaZeroCambiata(); }); });
    connect(btnApplicaFiltri, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { ApplicaFiltri(); }); });
}

void TFormGestioneMagazzini::creaGiacenza() {
    gridGiacenza = new KvaGriglia(AreaGestione(), "gridGiacenza");
    // The grid works on giacenza_ itself, the row set that ApriArticolo, StampaEtichettaLotto and
    // the report read directly.
    gridGiacenza->impostaRowSet(&giacenza_);
    gridGiacenza->modello()->impostaSolaLettura(true);
    gridGiacenza->modello()->impostaColonne({
        // The link column shows when an articles window is registered at the time the form is
        // built. The phase column starts hidden and the lot column visible, to match the starting
        // state of their boxes; mostraColonneOpzionali finds both by field name.
        colonnaGriglia("codice_articolo", "Codice Articolo", 130),
        colonnaGriglia(CampoLink, " ", 28, {.visibile = registroFinestre().haFinestra(ClasseArticoli)}),
        colonnaGriglia("revisione_articolo", "Rev.", 40),
        colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 220),
        colonnaGriglia("codice_unita_misura", "UM", 40),
        colonnaGriglia("giacenza", "Giacenza", 90),
        colonnaGriglia("quantita_minima", "Quantità Minima", 90),
        colonnaCostoMagazzino("costo_std_unitario", "Costo Unitario Std"),
        colonnaCostoMagazzino("valore_magazzino", "Valore Magazzino"),
        colonnaGriglia("fase", "Fase", 50, {.visibile = false}),
        colonnaGriglia("codice_classe_articolo", "Classe", 80),
        colonnaGriglia("codice_magazzino", "Magazzino", 80),
        colonnaGriglia("proprietario_articolo", "Proprietario Articolo", 110),
        colonnaGriglia("locazione", "Locazione", 90),
        colonnaGriglia("codice_articolo_equivalente", "Codice Articolo Equivalente", 130),
        colonnaGriglia("codice_etichetta", "Codice Etichetta", 100),
        colonnaGriglia("id_lotto_materiale", "Lotto Ingresso", 90),
        colonnaGriglia("codice_categoria_articolo", "Categoria", 80, {.visibile = false}),
        colonnaGriglia("magazzino_destinazione", "Magazzino Destinazione", 80, {.visibile = false}),
        colonnaGriglia("caratteristica", "Caratteristica", 80, {.visibile = false}),
        colonnaGriglia("tipo_etichetta_ingresso", "Tipo Etichetta Ingresso", 80, {.visibile = false}),
        colonnaGriglia("costo_standard_mp", "Costo Std MP", 80, {.visibile = false}),
        colonnaGriglia("costo_standard_oh_fisso", "Costo Std OH Fisso", 80, {.visibile = false}),
        colonnaGriglia("costo_standard_oh_variabile", "Costo Std OH Variabile", 80, {.visibile = false}),
        colonnaGriglia("costo_standard_mo", "Costo Std MO", 80, {.visibile = false}),
        colonnaGriglia("costo_standard_cl", "Costo Std CL", 80, {.visibile = false}),
        colonnaGriglia("costo_ultimo_mp", "Costo Ultimo MP", 80, {.visibile = false}),
        colonnaGriglia("costo_ultimo_oh_fisso", "Costo Ultimo OH Fisso", 80, {.visibile = false}),
        colonnaGriglia("costo_ultimo_oh_variabile", "Costo Ultimo OH Variabile", 80, {.visibile = false}),
        colonnaGriglia("costo_ultimo_mo", "Costo Ultimo MO", 80, {.visibile = false}),
        colonnaGriglia("costo_ultimo_cl", "Costo Ultimo CL", 80, {.visibile = false}),
    });
    // Looked up by field, so columns can be moved without touching this code.
    const int link = gridGiacenza->modello()->colonnaDi(CampoLink);
    // The view does not take ownership of a column delegate, so the grid is made its parent.
    gridGiacenza->vista()->setItemDelegateForColumn(link, new DelegatoLinkMagazzino(gridGiacenza));
    connect(gridGiacenza->vista(), &QTreeView::clicked, this, [this](const QModelIndex& indice) {
        if (gridGiacenza->modello()->colonna(indice.column()).campo != CampoLink) return;
        // The view's index is turned into a row of the row set, because ApriArticolo uses it on
        // giacenza_.
        const int riga = gridGiacenza->rigaSorgente(indice);
        eseguiProtetto([this, riga] { ApriArticolo(riga); });
    });

    navBarGiacenza = new TFrameNavBarGriglia(AreaGestione());
    navBarGiacenza->setObjectName("navBarGiacenza");
    navBarGiacenza->ImpostaGriglia(gridGiacenza);
    navBarGiacenza->ImpostaTitoloStampa("Giacenza Magazzino");
    // The list is read only: no row entries.
    navBarGiacenza->nbiAggiungi->setVisible(false);
    navBarGiacenza->nbiElimina->setVisible(false);
    navBarGiacenza->nbgRighe->hide();
    // Takes the navigation bar's first auxiliary action for the label command instead of creating
    // one.
    nbiEtichettaLotto = navBarGiacenza->nbiAusiliario[0];
    nbiEtichettaLotto->setText("Etichetta Lotto");
    nbiEtichettaLotto->setToolTip("Stampa Etichetta Lotto");
    navBarGiacenza->nbgAusiliario1->intestazione()->setText("Controllo");
    navBarGiacenza->nbgAusiliario1->aggiungiVoce(nbiEtichettaLotto);
    // The label print belongs to a later subsystem: without it the group stays hidden.
    const bool etichette = registroFinestre().haServizio(ServizioEtichettaLotto);
    // The entry and its group are switched together, or an empty group would remain under its
    // heading.
    nbiEtichettaLotto->setVisible(etichette);
    navBarGiacenza->nbgAusiliario1->setVisible(etichette);
    connect(nbiEtichettaLotto, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { StampaEtichettaLotto(); }); });
}

void TFormGestioneMagazzini::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroMagazzini = aggiungiRegistro(
        "Registro Magazzini", "dockRegistroMagazzini", "frameRegistroMagazzini", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // DISTINCT covers both columns, despite the parentheses around the first. It is needed because
    // the join gives one row for each article destined to the warehouse: three articles give three
    // joined rows and one in the list. The outer join keeps a warehouse without articles.
    r->ImpostaCampi("DISTINCT (codice_magazzino),nome_magazzino");
    r->ImpostaTabella("magazzini LEFT JOIN articoli ON(magazzini.codice_magazzino = articoli.magazzino_destinazione)");
    r->ImpostaOrdinamento("codice_magazzino");
    r->AggiungiColonna("codice_magazzino", "Codice", true, true, 80);
    r->AggiungiColonna("nome_magazzino", "Descrizione", false, true, 200);
    r->AggiungiFiltro("codice_magazzino,nome_magazzino", "Codice o Descrizione Magazzino");
    r->AggiungiFiltro("codice_magazzino", "Codice Magazzino");
    r->AggiungiFiltro("nome_magazzino", "Descrizione Magazzino");
    AssociatedRegistroPrincipale = r;
    r->Apri();
    // Connected after Apri, so the first load does not pass through here; the constructor makes up
    // for it with its last call.
    connect(r->gridRegistro, &KvaGriglia::rigaCorrenteCambiata, this,
            [this] { eseguiProtetto([this] { AggiornaOpzioneLotti(); }); });
    // A click clears the owner filter; the class and category filters stay as chosen.
    connect(r->gridRegistro->vista(), &QTreeView::clicked, this, [this] { cbProprietario->setCurrentIndex(-1); });
}

void TFormGestioneMagazzini::riempiListe() {
    Connection& db = ConnessionePrincipale();
    listaProprietari_ = magazzini::proprietari(db);
    listaClassi_ = magazzini::classi(db);
    listaCategorie_ = magazzini::categorie(db);
    // Owner and class show the code, so the text of the box is already the filter value. Category
    // shows the name, and its code has to be taken with categoriaScelta.
    riempiListaMagazzino(cbProprietario, listaProprietari_, {"Codice ", "Ragione Sociale"}, 0);
    riempiListaMagazzino(cbClasseArticolo, listaClassi_, {"Codice", "Descrizione Classe Articolo"}, 0);
    riempiListaMagazzino(cbCategoriaArticolo, listaCategorie_, {"Codice", "Categoria"}, 1);
}

void TFormGestioneMagazzini::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9);
}

// ---- the warehouse ------------------------------------------------------------------------

void TFormGestioneMagazzini::mostraMagazzino() {
    // The row set is attached again before loading, because leggiTestata and nuovaTestata have
    // just replaced its content. The locks come last, as they depend on the row loaded.
    legami_->impostaRowSet(&magazzino_);
    legami_->carica();
    applicaSistema();
}

// The editors are locked by being read only. The check boxes only change style here: what stops
// them is the event filter.
void TFormGestioneMagazzini::applicaSistema() {
    const bool sistema = magazzini::diSistema(magazzino_);
    for (QLineEdit* e : {editCodiceMagazzino, editNomeMagazzino}) {
        e->setReadOnly(sistema);
        KvaDBUtils::ApplicaStile(e, sistema ? "StileControlliReadOnly" : "StileControlli");
    }
    for (QCheckBox* c : {cbContoLavoro, cbContoDeposito, cbWorkInProgress, cbAttesaControllo, cbZonaFranca,
                         cbAttesaSpedizione, cbControlloTecnico})
        KvaDBUtils::ApplicaStile(c, sistema ? "StileLabelDinamiche" : "StileLabelStatiche");
}

void TFormGestioneMagazzini::campoModificato() {
    // The row set already holds the change when this runs. cancelUpdates must come before carica,
    // which then shows the values as read again; returning here also keeps the form from being
    // marked as modified. A new warehouse passes, since its system flag starts false.
    if (magazzini::diSistema(magazzino_)) {
        // A change that got past the locks (made by code) is taken back.
        magazzino_.cancelUpdates();
        legami_->carica();
        Dlg::MessaggioDlg(magazzini::MessaggioSistema, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    ImpostaDatiModificati();
}

bool TFormGestioneMagazzini::eventFilter(QObject* oggetto, QEvent* evento) {
    // Returning true swallows the event, so the control never sees the key or click.
    if (tentativoSuSistema(oggetto, evento)) return true;
    return TFormRegistro::eventFilter(oggetto, evento);
}

bool TFormGestioneMagazzini::tentativoSuSistema(QObject* oggetto, QEvent* evento) {
    // The base form watches other controls too (F5): only the warehouse's own are locked.
    auto* controllo = qobject_cast<QWidget*>(oggetto);
    if (!controllo || controllo->parentWidget() != gbMagazzino || !controllo->isEnabled()) return false;
    const bool casella = qobject_cast<QCheckBox*>(oggetto) != nullptr;
    bool tentativo = false;
    // A click counts as an attempt on a check box but not on an editor, where it just places the
    // cursor or selects text to copy.
    switch (evento->type()) {
    case QEvent::KeyPress:
        tentativo = tastoDiModificaMagazzino(static_cast<QKeyEvent*>(evento), casella);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        tentativo = casella;
        break;
    default:
        break;
    }
    // The system flag is tested last, so keys and clicks on an ordinary warehouse go on to the
    // base filter.
    if (!tentativo || !magazzini::diSistema(magazzino_)) return false;
    // Qt sends a press before the double click, and that press has already shown the message: the
    // second event is swallowed in silence.
    if (evento->type() != QEvent::MouseButtonDblClick)
        Dlg::MessaggioDlg(magazzini::MessaggioSistema, Dlg::TipoErrore, Dlg::Ok);
    return true;
}

void TFormGestioneMagazzini::leggiTestata(const QString& codice) {
    // Assigns into the same object, so the addresses held by the save part and the bindings stay
    // valid.
    magazzino_ = magazzini::leggiMagazzino(ConnessionePrincipale(), codice);
}

void TFormGestioneMagazzini::nuovaTestata() { magazzino_ = magazzini::nuovoMagazzino(ConnessionePrincipale()); }

void TFormGestioneMagazzini::mostraTestata() {
    mostraMagazzino();
    // The stock on screen belongs to the warehouse shown before.
    chiudiGiacenza();
}

QString TFormGestioneMagazzini::didascaliaRecord() const {
    return magazzino_.isEmpty() ? QStringLiteral("Gestione Magazzini")
                                : "Gestione Magazzino: " + magazzino_.at(0, "nome_magazzino").asString();
}

QWidget* TFormGestioneMagazzini::campoNuovo() const { return editCodiceMagazzino; }

void TFormGestioneMagazzini::DopoSalvataggio(const QVariant& chiave, bool) {
    setWindowTitle("Codice_magazzino: " + Campo(chiave).asString());
    // Reloading the registry on the saved code loads the warehouse again.
    frameRegistroMagazzini->RicaricaEPosiziona("codice_magazzino", chiave);
}

bool TFormGestioneMagazzini::eliminazioneConfermata() {
    // The stored code and not the one in the editor: a rename not yet saved must not change what
    // is deleted. Without a stored code there is nothing to delete.
    const QString codice = codiceSalvato();
    if (codice.isEmpty()) return false;
    // The system relies on its own warehouses: they are never offered for deletion.
    if (magazzini::diSistema(magazzino_)) {
        Dlg::MessaggioDlg(magazzini::MessaggioEliminazione, Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    return Dlg::MessaggioDlg("Eliminare il magazzino " + codice + "?", Dlg::TipoConferma, Dlg::Si | Dlg::No) ==
           Dlg::EsitoSi;
}

// Runs in the caller's unit of work and leaves the commit to it.
void TFormGestioneMagazzini::eliminaSalvato(UnitOfWork& uow) { magazzini::elimina(uow, codiceSalvato()); }

// True means that the user has been told here; false leaves the message to the base form.
bool TFormGestioneMagazzini::eliminazioneRifiutata(const EKvaError& e) {
    // A stale copy is told in the base's words.
    if (!dynamic_cast<const EDatabaseError*>(&e)) return false;
    Dlg::MessaggioDlg(magazzini::MessaggioEliminazione, Dlg::TipoErrore, Dlg::Ok);
    return true;
}

// ---- the stock list -------------------------------------------------------------------------

void TFormGestioneMagazzini::AggiornaOpzioneLotti() {
    // Works from the registry's current row, not from magazzino_. Without a valid row the code is
    // empty and lots are allowed. The choice made by hand is not kept: moving to an ordinary
    // warehouse ticks the box again, and moving to one awaiting inspection clears and locks it. If
    // the tick changes, its toggled handler also adjusts the columns and empties the stock.
    const RowSet& registro = frameRegistroMagazzini->GetQueryRegistro();
    const int riga = frameRegistroMagazzini->RigaCorrente();
    const QString codice =
        riga >= 0 && riga < registro.rowCount() ? registro.at(riga, "codice_magazzino").asString() : QString();
    const bool ammessi = magazzini::lottiAmmessi(ConnessionePrincipale(), codice);
    cbVisualizzaLotti->setChecked(ammessi);
    cbVisualizzaLotti->setEnabled(ammessi);
}

void TFormGestioneMagazzini::filtraPerDataCambiato(bool attivo) {
    editDataControllo->setEnabled(attivo);
    // Switching on proposes the current day as given by the connection. Since the query counts
    // what comes before that day, the proposal leaves out the day's own movements.
    if (attivo) editDataControllo->impostaData(ConnessionePrincipale().oggi());
    else editDataControllo->pulisci();
    chiudiGiacenza();
}

// The columns follow the boxes at once, before any new read, which is why both callers also empty
// the grid.
void TFormGestioneMagazzini::mostraColonneOpzionali() {
    KvaRowSetModel* m = gridGiacenza->modello();
    const auto visibile = [m](const QString& campo, bool v) {
        m->modificaColonna(m->colonnaDi(campo), [v](ColonnaGriglia& c) { c.visibile = v; });
    };
    visibile("fase", cbConsideraFasi->isChecked());
    visibile("id_lotto_materiale", cbVisualizzaLotti->isChecked());
}

void TFormGestioneMagazzini::chiudiGiacenza() {
    // With the flag off, a change of the zero-stock box does not read again a list the user has
    // not asked for.
    giacenzaAperta_ = false;
    gridGiacenza->modello()->sostituisci(RowSet());
}

// Reads the code from column 0 of the selected row, although the box shows the name from column 1.
// Without a selection the code is empty and so does not filter.
QString TFormGestioneMagazzini::categoriaScelta() const {
    const int i = cbCategoriaArticolo->currentIndex();
    return i < 0 ? QString() : cbCategoriaArticolo->model()->index(i, 0).data().toString();
}

void TFormGestioneMagazzini::ApplicaFiltri() {
    const RowSet& registro = frameRegistroMagazzini->GetQueryRegistro();
    const int riga = frameRegistroMagazzini->RigaCorrente();
    magazzini::FiltriGiacenza f;
    // The row is checked against the registry's rows; without one the code is empty.
    f.magazzino =
        riga >= 0 && riga < registro.rowCount() ? registro.at(riga, "codice_magazzino").asString() : QString();
    f.proprietario = cbProprietario->currentText();
    f.classe = cbClasseArticolo->currentText();
    // The test goes by the name shown, the filter by the code behind it: for "<TUTTI>" the code is
    // not even looked up.
    f.categoria = magazzini::filtroAttivo(cbCategoriaArticolo->currentText()) ? categoriaScelta() : QString();
    // An invalid date stands for no date limit, whatever the disabled editor holds.
    f.data = cbFiltraPerData->isChecked() ? editDataControllo->data() : QDate();
    f.lotti = cbVisualizzaLotti->isChecked();
    f.fasi = cbConsideraFasi->isChecked();
    f.conGiacenzaZero = cbGiacenzaZero->isChecked();
    // Kept as a snapshot: giacenzaZeroCambiata reads again with the filters as applied, not with
    // boxes changed since then.
    filtri_ = f;
    // Taken at the same moment as the filters, so the printed heading describes the rows in the
    // grid. The category goes in by name, not by code.
    testiStampa_ = magazzini::testiStampa(f.proprietario, f.classe, cbCategoriaArticolo->currentText(), f.data);
    gridGiacenza->modello()->sostituisci(magazzini::leggiGiacenza(ConnessionePrincipale(), filtri_));
    // Set after the read, so a first read that fails does not count as an open list.
    giacenzaAperta_ = true;
}

void TFormGestioneMagazzini::giacenzaZeroCambiata() {
    // The one field of the snapshot that changes without ApplicaFiltri; the heading texts do not
    // mention it and stay valid.
    filtri_.conGiacenzaZero = cbGiacenzaZero->isChecked();
    // The grid has no row filter of its own: the applied filters are read
    // again with the zero rows kept or left out.
    if (giacenzaAperta_)
        gridGiacenza->modello()->sostituisci(magazzini::leggiGiacenza(ConnessionePrincipale(), filtri_));
}

void TFormGestioneMagazzini::ApriArticolo(int riga) {
    // ApriArticolo can be given any row number, so a row outside the list is ignored.
    if (riga < 0 || riga >= giacenza_.rowCount()) return;
    const QVariant articolo = giacenza_.value(riga, "codice_articolo");
    QWidget* finestra = registroFinestre().apri(ClasseArticoli, this);
    // The cast gives nullptr both for a window that did not open and for one of another kind, and
    // then nothing is positioned.
    if (auto* f = qobject_cast<TFormGestione*>(finestra)) f->PosizionaSuRecord("codice_articolo", articolo, 1);
}

void TFormGestioneMagazzini::StampaEtichettaLotto() {
    const auto stampa = registroFinestre().servizio<FirmaEtichettaLotto>(ServizioEtichettaLotto);
    const int riga = gridGiacenza->rigaCorrente();
    // Checks the service as well as the row, since this method can be called without the command
    // being visible.
    if (!stampa || riga < 0 || riga >= giacenza_.rowCount()) return;
    const QVariant lotto = giacenza_.value(riga, "id_lotto_materiale");
    // A list merged over lots has NULL in this field on every row, and a movement without a lot
    // gives NULL too: there is no label to print.
    if (lotto.isNull()) return;
    stampa(Campo(lotto).asInteger(), true);
}

bool TFormGestioneMagazzini::actStampaExecute() {
    // The base form goes first and can stop the print.
    if (!TFormRegistro::actStampaExecute()) return false;
    // The report gets the address of giacenza_ and so prints the rows the grid holds; no stock is
    // read again here.
    report_.ImpostaDataset("frxDBGiacenza", &giacenza_);
    if (MDPrincipale) report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
    logoReport::ImpostaVariabileLogo(report_);
    logoReport::ImpostaVariabileLogo(report_, logoReport::VariabileLogoEnte, logoReport::FileLogoEnte);
    // These are the texts saved by the last ApplicaFiltri, not the present state of the boxes. All
    // variables must be set before StampaReport runs the report.
    report_.ImpostaVariabile("proprietario", testiStampa_.proprietario);
    report_.ImpostaVariabile("classe", testiStampa_.classe);
    report_.ImpostaVariabile("categoria", testiStampa_.categoria);
    report_.ImpostaVariabile("data", testiStampa_.data);
    StampaReport(&report_, "giacenza_magazzino.fr3", true, false);
    return true;
}
