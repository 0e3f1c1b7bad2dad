/*
 * Lets a user search customer order rows, drag them into a work list, and then fulfil them or turn
 * them into picking lists. Filtri packs the filter widgets into one struct, the evasione queries
 * fill the row sets in elenchi_, and a drop on gridEvasione adds rows to lista_, which fulfilment
 * and picking both work on. rilascioAttivo_ gates drops, edits and deletions: ApriPerInserimento
 * turns it on, cancelling or opening a past fulfilment turns it off. TipoElenco values double as
 * indices into elenchi_ and griglie_, with each detail list right after its group list. Code that
 * changes lista_ directly must then refresh the grid's model.
 */
#include "sales/evasione/TFormEvasioniOrdiniCliente.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "sales/evasione/AzioniEvasione.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
using evasione::TipoElenco;
using evasione::Vista;

namespace {

const QString EvasioneFormAperta = QStringLiteral("Attenzione! Form gia aperta");
// Class names handed to registroFinestre().crea through apriFinestra, which quietly does nothing
// when no window comes back. A changed name therefore shows up as a double click or button without
// effect, not as an error.
const QString EvasioneClassePicking = QStringLiteral("TFormGestionePickingList");
const QString EvasioneClasseOrdini = QStringLiteral("TFormOrdiniCliente");

// The columns of an order row in every list.
std::vector<ColonnaGriglia> evasioneColonneRiga() {
    return {colonnaGriglia("id_ordine_cliente", "Ordine", 70),
            colonnaGriglia("numero_riga", "Riga", 40),
            colonnaGriglia("data_consegna", "Data Consegna", 85),
            colonnaGriglia("codice_soggetto", "Codice Cliente", 90),
            colonnaGriglia("nome_soggetto", "Ragione Sociale", 160),
            colonnaGriglia("riferimento_cliente", "Riferimento Cliente", 110),
            colonnaGriglia("codice_articolo", "Codice Articolo", 110),
            colonnaGriglia("revisione_articolo", "Rev", 35),
            colonnaGriglia("descrizione_articolo", "Descrizione", 200),
            colonnaGriglia("codice_unita_misura", "UM", 35),
            colonnaGriglia("quantita", "Quantità", 70),
            colonnaGriglia("quantita_da_prelevare", "Q.tà in Picking", 80),
            colonnaGriglia("inserito", "In Evasione", 60)};
}

// Takes base by value, so the common columns are extended in a copy and the additions land at the
// right end of the grid.
std::vector<ColonnaGriglia> evasioneConAggiunte(std::vector<ColonnaGriglia> base,
                                                const std::vector<ColonnaGriglia>& aggiunte) {
    base.insert(base.end(), aggiunte.begin(), aggiunte.end());
    return base;
}

// The row of `rs` whose key columns hold the payload row's values (-1 when none).
int evasioneRigaDelPayload(const RowSet& rs, const PayloadRegistro& p, int rigaPayload) {
    // Dragged rows are found again by key instead of by position, because the list may have been
    // read again or be shown in another order than its row set. The first row matching on all key
    // columns wins.
    for (int r = 0; r < rs.rowCount(); ++r) {
        bool uguale = true;
        for (const QString& c : p.campiChiave) {
            const QVariant a = rs.value(r, c), b = p.valore(rigaPayload, c);
            // Nulls are compared before values: two nulls match, a null against a value does not.
            // With id_picking_list as a key, order 12 row 3 without a picking list is thus told
            // apart from order 12 row 3 on picking list 40.
            if (a.isNull() != b.isNull() || (!a.isNull() && !valori::uguali(a, b))) {
                uguale = false;
                break;
            }
        }
        if (uguale) return r;
    }
    return -1;
}

// "Magazzino Prelievo" is chosen among the source warehouses, by code.
class EvasioneSceltaMagazzino : public QStyledItemDelegate {
public:
    EvasioneSceltaMagazzino(QObject* parent, QStringList codici)
        : QStyledItemDelegate(parent), codici_(std::move(codici)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->addItems(codici_);
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        // findText returns -1 for a code that is not among the source warehouses, and the combo
        // then opens with nothing selected. The static_cast holds because createEditor builds a
        // QComboBox and nothing else.
        c->setCurrentIndex(c->findText(indice.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList codici_;
};

// Tells group lists from lists of order rows. A true answer also means that the matching detail
// list is the next TipoElenco value, which focusElenco and RilascioEvasione use to find it by
// adding 1.
bool evasioneGruppo(TipoElenco t) {
    return t == TipoElenco::GruppoClienti || t == TipoElenco::GruppoArticoli || t == TipoElenco::GruppoPeriodo;
}

}  // namespace

// Builds the widgets in dependency order: the search box and the lists first, then the work grid,
// the register and the production panel. ApriTabelleAppoggio has to follow creaLavoro because it
// installs a delegate on a column of gridEvasione. The form ends in fgIniziale with the search
// button disabled, so nothing can be listed until a new fulfilment is started.
TFormEvasioniOrdiniCliente::TFormEvasioniOrdiniCliente(QWidget* owner)
    : TFormGestione(owner), db_(ConnessionePrincipale()), lista_(evasione::NuovaListaEvasione()) {
    setObjectName("TFormEvasioniOrdiniCliente");
    setWindowTitle("Evasione Ordini Cliente");
    creaAzioni();
    auto* layout = new QVBoxLayout(AreaGestione());
    auto* divisore = new QSplitter(Qt::Vertical, AreaGestione());
    divisore->setObjectName("splitterEvasione");
    auto* alto = new QWidget(divisore);
    auto* altoLayout = new QHBoxLayout(alto);
    altoLayout->setContentsMargins(0, 0, 0, 0);
    creaRicerca(alto);
    creaElenchi(alto);
    // creaRicerca returns nothing, so the group box is fetched by object name. Renaming gbRicerca
    // in one place alone would hand a null widget to the layout.
    altoLayout->addWidget(findChild<QGroupBox*>("gbRicerca"));
    altoLayout->addWidget(pagineElenchi, 1);
    creaLavoro(divisore);
    layout->addWidget(divisore, 1);
    creaRegistro();
    creaDatiProduzione();
    PannelloAutoNascosto::Dichiara(this, {
        {"dpEvasioniEffettuate", Qt::LeftDockWidgetArea},
        {"dpDatiProduzione", Qt::RightDockWidgetArea},
    });
    ApriTabelleAppoggio();
    gestioneListePrelievo_ = evasione::GestioneListePrelievo(db_);
    // Availability is read here and kept; ImpostaFiltriOrdini and riferimentoCambiato apply this
    // same copy each time they load the customer detail. Stock changes made while the form is open
    // do not reach that list.
    disponibilita_ = evasione::LeggiDisponibilita(db_);
    btnMovimenti->setEnabled(false);
    mostraBottoniAzioni(false, false);
    actDDTAssociato->setVisible(false);
    btnPickingAssociata->setVisible(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The grids are child widgets, which Qt deletes in the base class destructor, after the members of
// this class are gone. Detaching the row sets first keeps a grid from reading elenchi_, lista_ or
// the production row sets once they no longer exist.
TFormEvasioniOrdiniCliente::~TFormEvasioniOrdiniCliente() {
    for (KvaGriglia* g : griglie_)
        if (g) g->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridEvasione, gridGiacenze, gridCommesse, gridPicking}) g->impostaRowSet(nullptr);
}

// ---- construction ------------------------------------------------------------------

void TFormEvasioniOrdiniCliente::creaAzioni() {
    actAnnulla->setText("&Annulla Operazione ");
    for (QAction* a : {actSalva, actElimina, actStampa}) a->setVisible(false);
    // Each action is inserted before actEsci, so the toolbar shows them in creation order with the
    // exit action after them. The handler is captured by copy because the std::function parameter
    // ends with this call, while the connection lives as long as the action.
    auto azione = [this](const QString& testo, const char* nome, std::function<void()> f) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        barraGestione->insertAction(actEsci, a);
        // Every handler runs inside eseguiProtetto, since the methods behind the buttons report
        // failed checks by throwing and an exception must not travel through Qt's signal delivery.
        connect(a, &QAction::triggered, this, [this, f] { eseguiProtetto(f); });
        return a;
    };
    btnEvadiOrdini = azione("Evadi Ordini", "btnEvadiOrdini", [this] { btnEvadiOrdiniClick(); });
    btnCreaPicking = azione("Crea Picking", "btnCreaPicking", [this] { btnCreaPickingClick(); });
    actDDTAssociato = azione("DDT Associato", "actDDTAssociato", [this] { actDDTAssociatoExecute(); });
    btnPickingAssociata = azione("Picking Associata", "btnPickingAssociata", [this] { btnPickingAssociataClick(); });
}

void TFormEvasioniOrdiniCliente::creaRicerca(QWidget* area) {
    auto* gb = new QGroupBox("Filtra per", area);
    gb->setObjectName("gbRicerca");
    auto* g = new QGridLayout(gb);
    auto casella = [&](const QString& testo, const char* nome, int riga) {
        auto* c = new QCheckBox(testo, gb);
        c->setObjectName(nome);
        g->addWidget(c, riga, 0);
        return c;
    };
    cbPeriodo = casella("Periodo", "cbPeriodo", 0);
    frameIntervallo = new TFrameIntervalloTemporale(gb);
    frameIntervallo->setObjectName("FrameIntervalloTemporale1");
    frameIntervallo->ImpostaDirezione(true);
    g->addWidget(frameIntervallo, 1, 0, 1, 3);
    cbArticolo = casella("Articolo", "cbArticolo", 2);
    editArticolo = new QComboBox(gb);
    editArticolo->setObjectName("editArticolo");
    g->addWidget(editArticolo, 2, 1);
    labelDescrizioneArticolo = new QLabel(gb);
    labelDescrizioneArticolo->setObjectName("labelDescrizioneArticolo");
    g->addWidget(labelDescrizioneArticolo, 2, 2);
    cbCliente = casella("Cliente", "cbCliente", 3);
    editCliente = new QComboBox(gb);
    editCliente->setObjectName("editCliente");
    g->addWidget(editCliente, 3, 1);
    labelNomeCliente = new QLabel(gb);
    labelNomeCliente->setObjectName("labelNomeCliente");
    g->addWidget(labelNomeCliente, 3, 2);
    cbRiferimentoCliente = casella("Riferimento Cliente", "cbRiferimentoCliente", 4);
    editRiferimentoCliente = new QLineEdit(gb);
    editRiferimentoCliente->setObjectName("editRiferimentoCliente");
    g->addWidget(editRiferimentoCliente, 4, 1, 1, 2);
    ckRaggruppaOrdini = casella("Ragg Ord", "ckRaggruppaOrdini", 5);
    cbRaggruppa = casella("Raggruppa per", "cbRaggruppa", 6);
    auto* radio = new QHBoxLayout;
    rbCliente = new QRadioButton("Cliente", gb);
    rbCliente->setObjectName("rbCliente");
    rbArticolo = new QRadioButton("Articolo", gb);
    rbArticolo->setObjectName("rbArticolo");
    rbPeriodo = new QRadioButton("Periodo", gb);
    rbPeriodo->setObjectName("rbPeriodo");
    for (QRadioButton* r : {rbCliente, rbArticolo, rbPeriodo}) radio->addWidget(r);
    g->addLayout(radio, 6, 1, 1, 2);
    g->addWidget(new QLabel("Data Evasione", gb), 7, 0);
    editDataEvasione = new KvaEditData(gb);
    editDataEvasione->setObjectName("editDataEvasione");
    g->addWidget(editDataEvasione, 7, 1);
    btnMovimenti = new QPushButton("Mostra Ordini", gb);
    btnMovimenti->setObjectName("btnMovimenti");
    g->addWidget(btnMovimenti, 8, 0, 1, 3);
    g->setRowStretch(9, 1);

    connect(btnMovimenti, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnMovimentiClick(); }); });
    // Ticking the box resets both ends of the interval to the database's current day, so an
    // interval typed earlier is not kept when the filter is switched off and on again. Unticking
    // just disables the frame.
    connect(cbPeriodo, &QCheckBox::toggled, this, [this](bool v) {
        frameIntervallo->setEnabled(v);
        if (!v) return;
        frameIntervallo->edInizio->impostaData(ConnessionePrincipale().oggi());
        frameIntervallo->edFine->impostaData(ConnessionePrincipale().oggi());
    });
    connect(cbArticolo, &QCheckBox::toggled, editArticolo, &QWidget::setEnabled);
    connect(cbCliente, &QCheckBox::toggled, editCliente, &QWidget::setEnabled);
    // Runs for both ticking and unticking: when the condition is lifted the lists have to be read
    // again as well, or they would stay narrowed to the old reference.
    connect(cbRiferimentoCliente, &QCheckBox::toggled, this, [this](bool v) {
        editRiferimentoCliente->setEnabled(v);
        eseguiProtetto([this] { riferimentoCambiato(); });
    });
    // Fires at each keystroke, so with the box ticked and lists open every typed character causes
    // four fresh list queries. With the box unticked the text has no effect on the lists and no
    // reading is done.
    connect(editRiferimentoCliente, &QLineEdit::textChanged, this, [this] {
        if (cbRiferimentoCliente->isChecked()) eseguiProtetto([this] { riferimentoCambiato(); });
    });
    connect(cbRaggruppa, &QCheckBox::toggled, this, [this] { aggiornaRaggruppa(); });
    // Groups the customer detail grid alone, on screen, without reading anything again. The grid
    // does not exist yet when this is connected; it is looked up when the box is toggled.
    connect(ckRaggruppaOrdini, &QCheckBox::toggled, this, [this](bool v) {
        Griglia(TipoElenco::DettaglioClienti)->raggruppa(v ? QStringList{"id_ordine_cliente"} : QStringList{});
    });
    // Combo entries carry the code under Qt::UserRole and the description under Qt::UserRole + 1.
    // With no current entry currentData is invalid, its string is empty and the label is blanked.
    auto descrizione = [this](QComboBox* combo, QLabel* etichetta) {
        connect(combo, &QComboBox::currentIndexChanged, this, [combo, etichetta] {
            etichetta->setText(combo->currentData(Qt::UserRole + 1).toString());
        });
    };
    descrizione(editArticolo, labelDescrizioneArticolo);
    descrizione(editCliente, labelNomeCliente);
}

KvaGriglia* TFormEvasioniOrdiniCliente::creaGriglia(TipoElenco tipo, const char* nome, QWidget* parent) {
    auto* g = new KvaGriglia(parent, nome);
    // The grid gets a pointer into elenchi_, which stays owned by the form. Registering the grid
    // under the same index is what lets Griglia and Elenco be used as a pair for one TipoElenco.
    g->impostaRowSet(&elenchi_[size_t(tipo)]);
    g->modello()->impostaSolaLettura(true);
    griglie_[size_t(tipo)] = g;
    connect(g, &KvaGriglia::rigaCorrenteCambiata, this,
            [this, tipo](int riga) { eseguiProtetto([this, tipo, riga] { focusElenco(tipo, riga); }); });
    // A double click opens the order of the current row, except on the id_picking_list column of
    // the customer detail, where it opens the picking list. The column is looked up at click time,
    // so it can be moved in colonneElenchi without touching this.
    connect(g->vista(), &QTreeView::doubleClicked, this, [this, tipo, g](const QModelIndex& i) {
        const int c = i.column();
        // An invalid index has column -1; the c >= 0 test keeps it from being taken for a picking
        // column.
        const bool picking = tipo == TipoElenco::DettaglioClienti && c >= 0 &&
                             g->modello()->colonnaDi("id_picking_list") == c;
        eseguiProtetto([this, tipo, picking] { picking ? apriPickingElenco() : apriOrdine(tipo); });
    });
    return g;
}

void TFormEvasioniOrdiniCliente::creaElenchi(QWidget* area) {
    pagineElenchi = new QStackedWidget(area);
    pagineElenchi->setObjectName("pcElenchi");
    auto* piatta = new QWidget(pagineElenchi);
    auto* l = new QVBoxLayout(piatta);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(creaGriglia(TipoElenco::Piatto, "grigliaOrdiniSenzaFiltro", piatta));
    pagineElenchi->addWidget(piatta);
    // Builds one page with the group grid above its detail grid. Both are children of the
    // splitter, which stacks them in creation order, so the group must be created first.
    auto coppia = [this](TipoElenco gruppo, const char* nomeGruppo, TipoElenco dettaglio, const char* nomeDettaglio) {
        auto* s = new QSplitter(Qt::Vertical, pagineElenchi);
        creaGriglia(gruppo, nomeGruppo, s);
        creaGriglia(dettaglio, nomeDettaglio, s);
        pagineElenchi->addWidget(s);
    };
    // The order of the pages is a contract with MostraLivelliGriglia, which uses the Vista value
    // as page number: the flat list comes first, then customers, articles and periods. Swapping
    // two calls would show the wrong page.
    coppia(TipoElenco::GruppoClienti, "grigliaClientiMaster", TipoElenco::DettaglioClienti, "grigliaClientiSlave");
    coppia(TipoElenco::GruppoArticoli, "grigliaArticoliMaster", TipoElenco::DettaglioArticoli, "grigliaArticoliSlave");
    coppia(TipoElenco::GruppoPeriodo, "grigliaPeriodoMaster", TipoElenco::DettaglioPeriodo, "grigliaPeriodoSlave");
    Griglia(TipoElenco::DettaglioClienti)->impostaSelezioneMultipla(true);
    colonneElenchi();
    // Key columns by TipoElenco, in the same order as griglie_. A dropped row is found again
    // through such keys, so they must identify a row within its list: customer groups need the
    // destination serial too, since one customer can have several destinations, and the customer
    // detail needs the picking list.
    const std::array<QStringList, 7> chiavi = {
        QStringList{"id_ordine_cliente", "numero_riga"},
        {"codice_soggetto", "seriale_indirizzo_destinazione"},
        {"id_ordine_cliente", "numero_riga", "id_picking_list"},
        {"codice_articolo"},
        {"id_ordine_cliente", "numero_riga"},
        {"data_consegna"},
        {"id_ordine_cliente", "numero_riga"}};
    // The object name given here as source is the one RilascioEvasione compares with
    // payload.registro to learn which list a drop comes from.
    for (size_t i = 0; i < griglie_.size(); ++i)
        griglie_[i]->impostaTrascinamento(griglie_[i]->objectName(), chiavi[i]);
}

void TFormEvasioniOrdiniCliente::colonneElenchi() {
    const auto inserito = colonnaGriglia("inserito", "In Evasione", 60);
    Griglia(TipoElenco::Piatto)->modello()->impostaColonne(evasioneConAggiunte(
        evasioneColonneRiga(), {colonnaGriglia("numero_riga_dipendenza_evasione", "Dipendenza", 70)}));
    Griglia(TipoElenco::GruppoClienti)
        ->modello()
        ->impostaColonne({colonnaGriglia("codice_soggetto", "Codice Cliente", 100),
                          colonnaGriglia("nome_soggetto", "Ragione Sociale", 200),
                          colonnaGriglia("destinazione", "Destinazione", 200), inserito});
    KvaRowSetModel* clienti = Griglia(TipoElenco::DettaglioClienti)->modello();
    clienti->impostaColonne(evasioneConAggiunte(
        evasioneColonneRiga(),
        {colonnaGriglia("quantita_in_as", "Quantità in AS", 80), colonnaGriglia("id_picking_list", "ID Picking", 70),
         colonnaGriglia("giacenza", "Giacenza", 70), colonnaGriglia("data_disponibilita", "Disponibilita", 85),
         colonnaGriglia("evadibilita", "Evadibilità", 60)}));
    // The style is worked out per cell from the row set's current value, so it follows each
    // reload. An evadibilita of 2 gives cxStyleCasellaRossa and any other value
    // cxStyleCasellaVerde; cells of other columns get an empty style name.
    clienti->impostaStileCella([clienti](int riga, int colonna) {
        if (colonna != clienti->colonnaDi("evadibilita")) return QString();
        return Campo(clienti->rowSet()->value(riga, "evadibilita")).asInteger() == 2
                   ? QStringLiteral("cxStyleCasellaRossa")
                   : QStringLiteral("cxStyleCasellaVerde");
    });
    Griglia(TipoElenco::GruppoArticoli)
        ->modello()
        ->impostaColonne({colonnaGriglia("codice_articolo", "Codice Articolo", 120),
                          colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 250), inserito});
    Griglia(TipoElenco::DettaglioArticoli)
        ->modello()
        ->impostaColonne(evasioneConAggiunte(evasioneColonneRiga(), {colonnaGriglia("giacenza", "Giacenza", 70)}));
    Griglia(TipoElenco::GruppoPeriodo)
        ->modello()
        ->impostaColonne({colonnaGriglia("data_consegna", "Data Consegna", 100), inserito});
    Griglia(TipoElenco::DettaglioPeriodo)->modello()->impostaColonne(evasioneColonneRiga());
}

void TFormEvasioniOrdiniCliente::creaLavoro(QWidget* area) {
    auto* gb = new QGroupBox("Evasione", area);
    gb->setObjectName("dpEvasione");
    auto* l = new QHBoxLayout(gb);
    gridEvasione = new KvaGriglia(gb, "cxGridEvasione");
    gridEvasione->impostaRowSet(&lista_);
    l->addWidget(gridEvasione, 1);
    navBarEvasione = new TFrameNavBarGriglia(gb);
    navBarEvasione->setObjectName("FrameNavBarGriglia1");
    navBarEvasione->ImpostaGriglia(gridEvasione);
    l->addWidget(navBarEvasione);
    navBarEvasione->nbiAggiungi->setVisible(false);
    // Cuts the navigation bar's own reaction to its delete button before connecting the form's.
    // Without this both would run on one click, and the bar's would skip the confirmation and the
    // unmarking done by EliminaRigaEvasione.
    disconnect(navBarEvasione->nbiElimina, nullptr, navBarEvasione, nullptr);
    connect(navBarEvasione->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaRigaEvasione(); }); });
    gridEvasione->modello()->impostaColonne(
        {colonnaGriglia("id_ordine_cliente", "Ordine", 70), colonnaGriglia("numero_riga", "Riga", 40),
         colonnaGriglia("data_consegna_prevista", "Data Consegna", 85),
         colonnaGriglia("codice_soggetto", "Codice Cliente", 90), colonnaGriglia("nome_soggetto", "Cliente", 160),
         colonnaGriglia("codice_articolo", "Codice Articolo", 110), colonnaGriglia("revisione_articolo", "Rev", 35),
         colonnaGriglia("descrizione_riga", "Descrizione", 200), colonnaGriglia("codice_unita_misura", "UM", 35),
         colonnaGriglia("quantita", "Quantità", 70),
         colonnaGriglia("qta_evasa", "Qta in Evasione", 90, {.modificabile = true}),
         colonnaGriglia("magazzino_prelievo", "Magazzino Prelievo", 90, {.modificabile = true}),
         colonnaGriglia("precarico_causale", "Pre. Causale", 70), colonnaGriglia("giacenza", "Giacenza", 70),
         colonnaGriglia("picking_list", "Picking", 60), colonnaGriglia("data_operazione", "Data Evasione", 85),
         colonnaGriglia("codice_bolla", "Codice DDT", 80), colonnaGriglia("id_fattura_vendita", "Fattura", 60),
         colonnaGriglia("data_fattura", "Data Fattura", 85)});
    // Only qta_evasa and magazzino_prelievo are declared editable, and even those just while
    // rilascioAttivo_ is on. The flag is read at each request, so changing it takes effect without
    // rebuilding the columns.
    gridEvasione->modello()->impostaModificabilita([this](int, int) { return rilascioAttivo_; });
    // The target row of the drop is ignored; where the rows go is left to the release functions
    // working on lista_.
    gridEvasione->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return RilascioEvasione(p); });
    connect(gridEvasione, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int riga) { eseguiProtetto([this, riga] { focusLavoro(riga); }); });
    connect(gridEvasione->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        // While EliminaRigaEvasione removes a row, a change signal is not a user's edit. Without
        // this return the quantity warning could appear for whichever row is current during the
        // removal.
        if (eliminando_) return;
        const int r = gridEvasione->rigaCorrente();
        eseguiProtetto([this, r] { qtaModificata(r); });
    });
}

void TFormEvasioniOrdiniCliente::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroEvasioni = aggiungiRegistro(
        "Evasioni Effettuate", "dpEvasioniEffettuate", "FrameRegistroSpalla1", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // DISTINCT reduces the rows to one entry per day and customer: two order rows of one customer
    // fulfilled at 09:00 and 16:00 on the same day appear once, because the subquery casts
    // data_operazione to a date.
    r->ImpostaCampi("DISTINCT data_evasione, codice_soggetto, nome_soggetto");
    // Rows without an article pass the last condition; rows with an article need a class whose
    // type is 2 or 7. When the left joins find no class the type is NULL, IN is not true and the
    // row is left out. The whole SELECT stands in for a table name, so it needs its parentheses
    // and the alias.
    r->ImpostaTabella("(SELECT CAST(r.data_operazione AS date) AS data_evasione, o.codice_soggetto, c.nome_soggetto"
                      " FROM ordini_clienti_righe r"
                      " JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
                      " LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
                      " LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
                      " LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                      " WHERE r.stato_riga = 1 AND (r.codice_articolo IS NULL OR k.id_tipo_classe_articolo IN (2, 7))"
                      ") evasioni");
    // The columns whose third argument is true are codice_soggetto and then data_evasione, the
    // same pair, in the same order, that ApriPerModifica reads from its parameters. Keep the two
    // places in step.
    r->AggiungiColonna("codice_soggetto", "Codice Cliente", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Cliente", false, true, 150);
    r->AggiungiColonna("data_evasione", "Data", true, true, 90);
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->ImpostaOrdinamento("data_evasione DESC");
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

void TFormEvasioniOrdiniCliente::creaDatiProduzione() {
    auto* d = new QDockWidget("Dati di Produzione", this);
    d->setObjectName("dpDatiProduzione");
    auto* w = new QWidget(d);
    auto* l = new QVBoxLayout(w);
    auto griglia = [&](const QString& titolo, const char* nome, RowSet* rs) {
        l->addWidget(new QLabel(titolo, w));
        auto* g = new KvaGriglia(w, nome);
        g->impostaRowSet(rs);
        g->modello()->impostaSolaLettura(true);
        l->addWidget(g, 1);
        return g;
    };
    // These three grids show row sets that CaricaSituazioneArticolo fills for the article of the
    // row in focus, whether that row is in a search list or in the work list.
    gridGiacenze = griglia("Giacenze", "gridGiacenze", &giacenze_);
    gridCommesse = griglia("Commesse Aperte", "gridCommesse", &commesse_);
    gridPicking = griglia("Picking da eseguire", "gridPicking", &picking_);
    d->setWidget(w);
    addDockWidget(Qt::RightDockWidgetArea, d);
}

void TFormEvasioniOrdiniCliente::ApriTabelleAppoggio() {
    auto riempi = [](QComboBox* combo, const RowSet& rs, const QString& codice, const QString& descrizione) {
        // The selected code is remembered before clear and looked for afterwards, so refilling the
        // combos keeps the user's choice even if its position has changed.
        const QString prima = combo->currentData().toString();
        combo->clear();
        for (int i = 0; i < rs.rowCount(); ++i) {
            combo->addItem(rs.at(i, codice).asString(), rs.at(i, codice).asString());
            combo->setItemData(i, rs.at(i, descrizione).asString(), Qt::UserRole + 1);
        }
        // Adding the first entry to an empty combo makes Qt select it. This call undoes that: on
        // the first fill no earlier code is found, findData gives -1 and the combo is left without
        // a selection instead of proposing the first article or customer.
        combo->setCurrentIndex(combo->findData(prima));
    };
    riempi(editArticolo, evasione::ArticoliLookup(db_), "codice_articolo", "descrizione_articolo");
    riempi(editCliente, evasione::ClientiLookup(db_), "codice_soggetto", "nome_soggetto");
    const RowSet magazzini = evasione::MagazziniPrelievo(db_);
    QStringList codici;
    for (int i = 0; i < magazzini.rowCount(); ++i) codici << magazzini.at(i, "codice_magazzino").asString();
    QTreeView* v = gridEvasione->vista();
    // A view does not take ownership of its column delegates, so the earlier one is deleted by
    // hand before being replaced; otherwise each call would leave another one alive until the view
    // goes. On the first call the getter returns null and delete does nothing.
    delete v->itemDelegateForColumn(gridEvasione->modello()->colonnaDi("magazzino_prelievo"));
    v->setItemDelegateForColumn(gridEvasione->modello()->colonnaDi("magazzino_prelievo"),
                                new EvasioneSceltaMagazzino(v, codici));
}

void TFormEvasioniOrdiniCliente::showEvent(QShowEvent* evento) {
    // The dynamic property marks that the form has been shown once. Size and filters are set up at
    // the first showing alone, so hiding and showing the form again keeps the user's choices.
    const bool prima = !property("evasioneMostrata").toBool();
    TFormGestione::showEvent(evento);
    if (!prima) return;
    setProperty("evasioneMostrata", true);
    if (const QScreen* s = screen()) resize(s->availableGeometry().size() * 0.9);
    for (QCheckBox* c : {cbRaggruppa, cbPeriodo, cbArticolo, cbCliente, cbRiferimentoCliente}) c->setChecked(false);
    // Set explicitly because setChecked(false) on a box that is already unticked emits no toggled
    // signal, and the handlers that disable the fields would not run.
    frameIntervallo->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(editArticolo), static_cast<QWidget*>(editCliente),
                       static_cast<QWidget*>(editRiferimentoCliente)})
        w->setEnabled(false);
    aggiornaRaggruppa();
    gestioneListePrelievo_ = evasione::GestioneListePrelievo(db_);
    mostraBottoniAzioni(false, false);
    actDDTAssociato->setVisible(false);
    btnPickingAssociata->setVisible(false);
}

// ---- states -------------------------------------------------------------------------

void TFormEvasioniOrdiniCliente::mostraBottoniAzioni(bool evadi, bool picking) {
    btnEvadiOrdini->setVisible(evadi);
    btnCreaPicking->setVisible(picking);
}

void TFormEvasioniOrdiniCliente::svuotaLista() {
    // The new list has the work list's columns but no rows. It goes in through the model, not by
    // assigning lista_, so that the grid learns of the change. Callers use this to drop the work
    // in progress without asking.
    gridEvasione->modello()->sostituisci(evasione::NuovaListaEvasione());
}

// Starts a new fulfilment: searching, dropping and editing become possible, the work list is
// emptied and the date is set to the database's current day. The quantity column is shown again
// because ApriPerModifica hides it.
void TFormEvasioniOrdiniCliente::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    btnMovimenti->setEnabled(true);
    rilascioAttivo_ = true;
    svuotaLista();
    editDataEvasione->impostaData(ConnessionePrincipale().oggi());
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
    gridEvasione->modello()->modificaColonna(gridEvasione->modello()->colonnaDi("qta_evasa"),
                                              [](ColonnaGriglia& c) { c.visibile = true; });
    actDDTAssociato->setVisible(false);
    btnPickingAssociata->setVisible(false);
    // Stays disabled until dopoRilascio or a deletion finds out whether the work list has rows.
    btnEvadiOrdini->setEnabled(false);
}

bool TFormEvasioniOrdiniCliente::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    // The parameter is only passed on to TFormGestione; nothing in this form's own
    // ApriPerInserimento reads it.
    ApriPerInserimento({QVariant(999999999)});
    return true;
}

void TFormEvasioniOrdiniCliente::actAnnullaExecute() {
    // The changed flag and the state are reset before the base class step, so that step already
    // meets a form with no pending changes. Lists, work list and buttons are cleared after it.
    SetDatiModificati(false);
    SetStato(fgIniziale);
    TFormGestione::actAnnullaExecute();
    ChiudiElenchiOrdini();
    svuotaLista();
    actDDTAssociato->setVisible(false);
    btnEvadiOrdini->setVisible(false);
    if (gestioneListePrelievo_) {
        btnCreaPicking->setVisible(false);
        btnPickingAssociata->setVisible(false);
    }
    btnMovimenti->setEnabled(false);
    // From here on drops, edits and deletions are refused until ApriPerInserimento runs again.
    rilascioAttivo_ = false;
}

// Opens a new fulfilment already filtered for one customer, as if the user had ticked the boxes
// and pressed the search button. The grouping boxes must be set before btnMovimentiClick, which
// works out the view to load from them.
void TFormEvasioniOrdiniCliente::ApriPerCliente(const QString& codiceCliente, const QString& nomeCliente) {
    actNuovoExecute();
    cbRaggruppa->setChecked(true);
    rbCliente->setChecked(true);
    cbCliente->setChecked(true);
    int i = editCliente->findData(codiceCliente);
    // A customer absent from the lookup is added on the fly, with the code as both text and data,
    // because Filtri takes the code from the current entry's data.
    if (i < 0) {
        editCliente->addItem(codiceCliente, codiceCliente);
        i = editCliente->count() - 1;
    }
    editCliente->setItemData(i, nomeCliente, Qt::UserRole + 1);
    editCliente->setCurrentIndex(i);
    // Written directly because currentIndexChanged is not emitted when entry i was already the
    // current one, in which case the label would keep its old text.
    labelNomeCliente->setText(nomeCliente);
    MostraLivelliGriglia(Vista::Cliente);
    btnMovimentiClick();
}

void TFormEvasioniOrdiniCliente::ApriPerModifica(const ParametriGestione& Parametri) {
    // Selecting an entry in the register during a new fulfilment must not replace the work list
    // being put together, so the call is ignored in fgAfterInsert.
    if (Stato() == fgInactive || Stato() == fgAfterInsert) return;
    TFormGestione::ApriPerModifica(Parametri);
    // Needs the customer code in position 0 and the day in position 1. With fewer parameters the
    // base class step has run but the work list and the buttons stay as they were.
    if (Parametri.size() < 2) return;
    btnMovimenti->setEnabled(false);
    rilascioAttivo_ = false;
    const QDate giorno = Campo(Parametri.value(1)).asDate();
    const RowSet evasione = evasione::CaricaEvasione(db_, giorno, Campo(Parametri.value(0)).asString());
    RowSet lista = evasione::NuovaListaEvasione();
    for (int r = 0; r < evasione.rowCount(); ++r) {
        const int n = lista.appendRow();
        // Columns are matched by name: those the query returns but the work list lacks are
        // dropped, and work list columns the query does not return keep what appendRow gave them.
        for (const auto& c : lista.colonne())
            if (evasione.indexOf(c.nome) >= 0) lista.setValue(n, c.nome, evasione.value(r, c.nome));
    }
    gridEvasione->modello()->sostituisci(std::move(lista));
    editDataEvasione->impostaData(giorno);
    // A past fulfilment is shown for reading: the quantity to fulfil is hidden, and with
    // rilascioAttivo_ off no row can be added, edited or removed.
    gridEvasione->modello()->modificaColonna(gridEvasione->modello()->colonnaDi("qta_evasa"),
                                              [](ColonnaGriglia& c) { c.visibile = false; });
    actDDTAssociato->setVisible(true);
    btnEvadiOrdini->setVisible(false);
}

// ---- lists --------------------------------------------------------------------------

evasione::FiltriEvasione TFormEvasioniOrdiniCliente::Filtri() const {
    // Each condition travels as a flag plus its value, and the value is filled in even when the
    // box is unticked. A reader of the struct has to test the flag first; a ticked article or
    // customer with nothing selected gives an empty code.
    evasione::FiltriEvasione f;
    f.periodo = cbPeriodo->isChecked();
    f.dal = frameIntervallo->Inizio();
    f.al = frameIntervallo->Fine();
    f.articolo = cbArticolo->isChecked();
    f.codiceArticolo = editArticolo->currentData().toString();
    f.cliente = cbCliente->isChecked();
    f.codiceCliente = editCliente->currentData().toString();
    f.riferimento = cbRiferimentoCliente->isChecked();
    f.riferimentoCliente = editRiferimentoCliente->text();
    return f;
}

Vista TFormEvasioniOrdiniCliente::vistaScelta() const {
    // Without grouping the radio buttons count for nothing. With grouping, customer is the
    // fallback, in agreement with aggiornaRaggruppa, which ticks that button when none is chosen.
    if (!cbRaggruppa->isChecked()) return Vista::Piatta;
    if (rbArticolo->isChecked()) return Vista::Articolo;
    if (rbPeriodo->isChecked()) return Vista::Periodo;
    return Vista::Cliente;
}

void TFormEvasioniOrdiniCliente::aggiornaRaggruppa() {
    const bool v = cbRaggruppa->isChecked();
    for (QRadioButton* r : {rbCliente, rbArticolo, rbPeriodo}) r->setEnabled(v);
    if (v && !rbCliente->isChecked() && !rbArticolo->isChecked() && !rbPeriodo->isChecked())
        rbCliente->setChecked(true);
}

void TFormEvasioniOrdiniCliente::btnMovimentiClick() {
    // A new search discards the work in progress, hence the question; answering no leaves both
    // lists and work untouched. The work list must be emptied before the lists are read, since
    // caricaElenco marks the rows it finds in lista_ and would show discarded rows as still in
    // use.
    if (!lista_.isEmpty()) {
        if (Dlg::MessaggioDlg("Attenzione l'evasione in corso verrà annullata, confermi operazione?",
                              Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return;
        svuotaLista();
    }
    const Vista v = vistaScelta();
    ImpostaFiltriOrdini(v);
    MostraLivelliGriglia(v);
}

// A row already in the work list stays marked when its list is read again.
void TFormEvasioniOrdiniCliente::caricaElenco(TipoElenco tipo, RowSet rs) {
    // Lists without an order number, such as those grouped by customer, cannot be matched against
    // the work list and go in unmarked. Marks are set on rs before it is handed over, so the grid
    // receives them along with the rows.
    if (rs.indexOf("id_ordine_cliente") >= 0)
        for (int r = 0; r < rs.rowCount(); ++r)
            if (evasione::InLista(lista_, rs.value(r, "id_ordine_cliente"), rs.value(r, "numero_riga")))
                rs.setValue(r, "inserito", true);
    Griglia(tipo)->modello()->sostituisci(std::move(rs));
}

void TFormEvasioniOrdiniCliente::ImpostaFiltriOrdini(Vista vista) {
    // Loads just the lists of the requested view; the others keep their previous contents, which
    // is harmless for display because MostraLivelliGriglia is called with the same view.
    const evasione::FiltriEvasione f = Filtri();
    filtriGruppi_ = f;
    auto carica = [this](TipoElenco t, RowSet rs) { caricaElenco(t, std::move(rs)); };
    switch (vista) {
    case Vista::Piatta: carica(TipoElenco::Piatto, evasione::ElencoOrdini(db_, f)); break;
    case Vista::Cliente: {
        carica(TipoElenco::GruppoClienti, evasione::GruppiClienti(db_, f));
        RowSet d = evasione::DettaglioClienti(db_, f);
        // Availability is applied to the row set in place before it is moved into the grid, so the
        // customer detail never appears without it. riferimentoCambiato has to repeat the step for
        // the same list.
        evasione::ApplicaDisponibilita(d, disponibilita_);
        carica(TipoElenco::DettaglioClienti, std::move(d));
        break;
    }
    case Vista::Articolo:
        carica(TipoElenco::GruppoArticoli, evasione::GruppiArticoli(db_, f));
        carica(TipoElenco::DettaglioArticoli, evasione::DettaglioArticoli(db_, f));
        break;
    case Vista::Periodo:
        carica(TipoElenco::GruppoPeriodo, evasione::GruppiPeriodo(db_, f));
        carica(TipoElenco::DettaglioPeriodo, evasione::DettaglioPeriodo(db_, f));
        break;
    }
    elenchiAperti_ = true;
}

// The customer reference re-reads the flat list and the three detail lists at
// once; the group lists keep the condition they were read with.
void TFormEvasioniOrdiniCliente::riferimentoCambiato() {
    // Before the first search, and after ChiudiElenchiOrdini, changing the reference must not fill
    // lists that nobody asked for.
    if (!elenchiAperti_) return;
    const evasione::FiltriEvasione f = Filtri();
    auto carica = [this](TipoElenco t, RowSet rs) { caricaElenco(t, std::move(rs)); };
    carica(TipoElenco::Piatto, evasione::ElencoOrdini(db_, f));
    RowSet d = evasione::DettaglioClienti(db_, f);
    evasione::ApplicaDisponibilita(d, disponibilita_);
    carica(TipoElenco::DettaglioClienti, std::move(d));
    carica(TipoElenco::DettaglioArticoli, evasione::DettaglioArticoli(db_, f));
    carica(TipoElenco::DettaglioPeriodo, evasione::DettaglioPeriodo(db_, f));
}

void TFormEvasioniOrdiniCliente::MostraLivelliGriglia(Vista vista) {
    // Remembered so that EliminaRigaEvasione can tell which list is on screen; the boxes may have
    // been changed since the last search and would give another answer.
    vistaMostrata_ = vista;
    pagineElenchi->setCurrentIndex(int(vista));
}

void TFormEvasioniOrdiniCliente::ChiudiElenchiOrdini() {
    // An empty RowSet has no columns either, so code reading these lists has to check the row
    // range before asking for a value, as focusElenco and apriOrdine do.
    for (KvaGriglia* g : griglie_) g->modello()->sostituisci(RowSet());
    elenchiAperti_ = false;
}

void TFormEvasioniOrdiniCliente::CaricaSituazioneArticolo(const QString& codiceArticolo, const QVariant& revisione) {
    gridGiacenze->modello()->sostituisci(evasione::GiacenzeArticolo(db_, codiceArticolo, revisione));
    gridCommesse->modello()->sostituisci(evasione::CommesseArticolo(db_, codiceArticolo, revisione));
    gridPicking->modello()->sostituisci(evasione::PickingArticolo(db_, codiceArticolo, revisione));
}

void TFormEvasioniOrdiniCliente::focusElenco(TipoElenco tipo, int riga) {
    const RowSet& rs = Elenco(tipo);
    // Rejects a focus change that arrives with no current row, or with a row number that no longer
    // fits after the list has been replaced or closed.
    if (riga < 0 || riga >= rs.rowCount()) return;
    if (!evasioneGruppo(tipo)) {
        CaricaSituazioneArticolo(rs.at(riga, "codice_articolo").asString(), rs.value(riga, "revisione_articolo"));
        return;
    }
    // A group row does not stand for one article revision, so the production panels are emptied
    // instead of keeping figures from the row focused before.
    for (KvaGriglia* g : {gridGiacenze, gridCommesse, gridPicking}) g->modello()->sostituisci(RowSet());
    // The detail list below scrolls to the group's first row.
    const auto tipoDettaglio = TipoElenco(int(tipo) + 1);
    const RowSet& dettaglio = Elenco(tipoDettaglio);
    const QStringList campi = evasione::CampiGruppo(tipo);
    for (int r = 0; r < dettaglio.rowCount(); ++r) {
        bool uguale = true;
        // The group and its detail rows are linked by the fields CampiGruppo names for that list.
        // Since only the first match is scrolled to, the detail keeps its current row and
        // selection.
        for (const QString& c : campi) uguale = uguale && valori::uguali(dettaglio.value(r, c), rs.value(riga, c));
        if (!uguale) continue;
        KvaGriglia* g = Griglia(tipoDettaglio);
        g->vista()->scrollTo(g->indiceVista(r));
        return;
    }
}

void TFormEvasioniOrdiniCliente::focusLavoro(int riga) {
    if (riga < 0 || riga >= lista_.rowCount()) return;
    CaricaSituazioneArticolo(lista_.at(riga, "codice_articolo").asString(), lista_.value(riga, "revisione_articolo"));
}

// ---- the work list --------------------------------------------------------------------

bool TFormEvasioniOrdiniCliente::RilascioEvasione(const PayloadRegistro& payload) {
    // Returns false when the drop is not taken: no fulfilment in progress, nothing dragged, or a
    // source that is not one of this form's lists. Otherwise it returns true, even if the rows
    // themselves are refused with a message.
    if (!rilascioAttivo_ || payload.isEmpty()) return false;
    int indice = -1;
    for (size_t i = 0; i < griglie_.size(); ++i)
        if (griglie_[i]->objectName() == payload.registro) indice = int(i);
    if (indice < 0) return false;
    const auto tipo = TipoElenco(indice);
    const TipoElenco dettaglio = evasioneGruppo(tipo) ? TipoElenco(indice + 1) : tipo;
    // Passed to the release functions so that they can bring in the rows depending on a released
    // one. The dependents are sought in the detail list, or in the source list itself when single
    // rows were dragged.
    auto dipendenti = [this, dettaglio](int id, int numero) { aggiungiDipendenti(id, numero, dettaglio); };
    QString rifiuto;
    if (evasioneGruppo(tipo)) {
        for (int p = 0; p < payload.righe.size(); ++p) {
            const int riga = evasioneRigaDelPayload(Elenco(tipo), payload, p);
            const auto esito =
                evasione::RilasciaGruppo(lista_, Elenco(tipo), riga, Elenco(dettaglio), tipo, dipendenti);
            // Several groups can be refused in one drop; the last reason replaces the earlier
            // ones, so the user gets one message instead of a series.
            if (!esito.rifiuto.isEmpty()) rifiuto = esito.rifiuto;
        }
    } else {
        std::vector<int> righe;
        for (int p = 0; p < payload.righe.size(); ++p) {
            const int riga = evasioneRigaDelPayload(Elenco(tipo), payload, p);
            // Rows no longer in the list are skipped, and the remaining ones are released in a
            // single call that gives back one reason at most.
            if (riga >= 0) righe.push_back(riga);
        }
        rifiuto = evasione::RilasciaRighe(lista_, Elenco(tipo), tipo, righe, dipendenti).rifiuto;
    }
    // The release functions wrote straight into lista_ and the marks of the source lists, behind
    // the models' backs. The grids are refreshed before the message box opens, so the user reads
    // it with the result already on screen.
    gridEvasione->modello()->aggiorna();
    for (KvaGriglia* g : griglie_) g->modello()->rigaCambiata();
    if (!rifiuto.isEmpty()) Dlg::MessaggioDlg(rifiuto, Dlg::TipoInformazione, Dlg::Ok);
    dopoRilascio();
    return true;
}

void TFormEvasioniOrdiniCliente::aggiungiDipendenti(int idOrdine, int numeroRiga, TipoElenco elenco) {
    // A failure while adding dependents is reported here and goes no further. If it escaped, the
    // rows already released would be left in lista_ without the refresh and button update at the
    // end of RilascioEvasione.
    try {
        evasione::AggiungiRigheDipendenti(db_, lista_, idOrdine, numeroRiga, Elenco(elenco));
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore: " + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore: " + QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
    }
}

void TFormEvasioniOrdiniCliente::dopoRilascio() {
    ImpostaDatiModificati();
    // The picking button appears only where picking lists are in use. The fulfil button is shown
    // after each accepted drop but enabled only with rows, so a drop refused in full on an empty
    // work list leaves it greyed.
    mostraBottoniAzioni(true, gestioneListePrelievo_);
    btnEvadiOrdini->setEnabled(!lista_.isEmpty());
}

void TFormEvasioniOrdiniCliente::qtaModificata(int riga) {
    ImpostaDatiModificati();
    if (riga < 0 || riga >= lista_.rowCount()) return;
    // A warning, not a limit: the value stays in the list. With 10 ordered, entering 12 shows the
    // message and entering 10 does not. The test looks at the row, not at the edited column, so it
    // is also made after a change of warehouse.
    if (lista_.at(riga, "qta_evasa").asDecimal() > lista_.at(riga, "quantita").asDecimal())
        Dlg::MessaggioDlg("Attenzione: Quantità inserita superiore alla quantità in ordine", Dlg::TipoAttenzione,
                          Dlg::Ok);
}

void TFormEvasioniOrdiniCliente::EliminaRigaEvasione() {
    const int r = gridEvasione->rigaCorrente();
    if (r < 0 || r >= lista_.rowCount() || !rilascioAttivo_) return;
    if (Dlg::MessaggioDlg("Eliminare la riga selezionata?", Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // The row is free again in the list shown (a group's mark stays).
    const TipoElenco mostrato = vistaMostrata_ == Vista::Piatta ? TipoElenco::Piatto
                                : vistaMostrata_ == Vista::Cliente  ? TipoElenco::DettaglioClienti
                                : vistaMostrata_ == Vista::Articolo ? TipoElenco::DettaglioArticoli
                                                                    : TipoElenco::DettaglioPeriodo;
    // Must come before the removal, since the order and row number that find the entry to unmark
    // are read from row r of lista_. Unmarking is limited to the list on screen.
    evasione::MarcaInserito(Elenco(mostrato), lista_.value(r, "id_ordine_cliente"), lista_.value(r, "numero_riga"),
                            false);
    Griglia(mostrato)->modello()->rigaCambiata();
    // Raised around the removal alone, so the change handler set up in creaLavoro ignores it; the
    // changed flag and the button are then updated explicitly below.
    eliminando_ = true;
    gridEvasione->modello()->eliminaRiga(r);
    eliminando_ = false;
    ImpostaDatiModificati();
    btnEvadiOrdini->setEnabled(!lista_.isEmpty());
}

// ---- fulfilment ---------------------------------------------------------------------

bool TFormEvasioniOrdiniCliente::ddtAperto() const {
    return !registroFinestre().aperte(ClasseDDTUscita).isEmpty();
}

void TFormEvasioniOrdiniCliente::btnEvadiOrdiniClick() { Salva(); }

void TFormEvasioniOrdiniCliente::salvaDati() {
    // All checks that can stop the fulfilment come before anything is written: rows present,
    // VerificaEvadiOrdini, no delivery note window open, a valid date, and the note window
    // registered if there are goods. The services are committed before the note is opened, so a
    // failure found later could not undo them.
    if (lista_.isEmpty()) throw EKvaValidation("Attenzione: nessuna riga ordine in evasione");
    evasione::VerificaEvadiOrdini(db_, lista_);
    if (ddtAperto()) {
        Dlg::MessaggioDlg(EvasioneFormAperta, Dlg::TipoErrore, Dlg::Ok);
        // The user has already been told by the message box; the exception is there to stop the
        // save.
        throw EAnnullaSilenzioso();
    }
    const QDate data = editDataEvasione->data();
    if (!data.isValid()) throw EKvaValidation("Errore: Inserire una Data Evasione valida");
    // Worked out before EvadiServizi runs and used again after the commit to choose between ending
    // here and going on to the delivery note.
    const bool beni = evasione::HaBeniMateriali(lista_);
    if (beni && !registroFinestre().haFinestra(ClasseDDTUscita))
        throw EKvaError("Errore: la finestra DDT Uscita non è disponibile");
    // EvadiServizi works on lista_ itself. If it or the commit throws, this copy puts the list
    // back, so the screen does not show rows as fulfilled when the transaction was not completed.
    const RowSet prima = lista_;
    try {
        UnitOfWork uow(db_);
        evasione::EvadiServizi(db_, lista_, data);
        uow.commit();
    } catch (...) {
        gridEvasione->modello()->sostituisci(prima);
        throw;
    }
    // With services only there is no delivery note to make: the work ends here, the list is
    // emptied and the form returns to its initial state.
    if (!beni) {
        svuotaLista();
        btnEvadiOrdini->setVisible(false);
        SetDatiModificati(false);
        SetStato(fgIniziale);
        Dlg::MessaggioDlg("Evasione beni non materiali/servizi effettuata", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // The services are closed: a second run (the note closed unsaved) must not close them again.
    evasione::RimuoviServiziEvasi(lista_);
    gridEvasione->modello()->aggiorna();
    SetDatiModificati(false);
    QWidget* w = registroFinestre().crea(ClasseDDTUscita, this);
    auto* ddt = dynamic_cast<IPrecompilazioneDDT*>(w);
    // dynamic_cast also yields null for a null pointer, so this one test covers both a window that
    // was not created and one that cannot be filled in.
    if (!ddt) throw EKvaError("Errore: impossibile aprire la finestra DDT Uscita");
    try {
        evasione::PreparaDDTUscita(db_, *ddt, lista_, data);
    } catch (...) {
        // The window already exists, so it is shown even when filling it fails; otherwise it would
        // stay open but hidden, and ddtAperto could block the next attempt with nothing to close
        // on screen.
        w->show();
        throw;
    }
    w->show();
}

void TFormEvasioniOrdiniCliente::btnCreaPickingClick() {
    ConfermaControlloAttivo();
    evasione::VerificaQuantita(lista_);
    const QDate data = editDataEvasione->data();
    if (!data.isValid()) throw EKvaValidation("Errore: Inserire una Data Evasione valida");
    // Same protection as in salvaDati: CreaPicking works on lista_, and the copy restores it if
    // the transaction does not go through.
    const RowSet prima = lista_;
    evasione::EsitoPicking esito;
    try {
        UnitOfWork uow(db_);
        esito = evasione::CreaPicking(db_, lista_, data);
        uow.commit();
    } catch (...) {
        gridEvasione->modello()->sostituisci(prima);
        throw;
    }
    gridEvasione->modello()->aggiorna();
    Dlg::MessaggioDlg(evasione::MessaggioPicking(esito), Dlg::TipoInformazione, Dlg::Ok);
    SetDatiModificati(false);
    btnEvadiOrdini->setVisible(false);
    if (gestioneListePrelievo_) {
        btnCreaPicking->setVisible(false);
        // The rows are kept in the work list after the picking is created, because this button
        // reads picking_list from the selected one.
        btnPickingAssociata->setVisible(true);
    }
    ImpostaInserimento(false);
    SetStato(fgIniziale);
    // The form is back in its initial state, so the register can be used again to open past
    // fulfilments.
    if (AssociatedRegistroPrincipale) AssociatedRegistroPrincipale->Abilita(true);
}

void TFormEvasioniOrdiniCliente::AggiornaDopoDDT(int idDDT) {
    // A note that was closed without saving has no record, and in that case the work list is left
    // as it is for another attempt.
    if (!evasione::DDTEsiste(db_, idDDT)) return;
    svuotaLista();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    const Vista v = vistaScelta();
    // Runs after svuotaLista, so the fresh lists carry no marks from the finished work. The view
    // comes from the boxes as they are now, and both loading and display use that same value.
    ImpostaFiltriOrdini(v);
    MostraLivelliGriglia(v);
    btnEvadiOrdini->setVisible(false);
    actDDTAssociato->setVisible(false);
    if (gestioneListePrelievo_) {
        btnPickingAssociata->setVisible(false);
        btnCreaPicking->setVisible(false);
    }
}

// ---- links ----------------------------------------------------------------------------

void TFormEvasioniOrdiniCliente::apriFinestra(const QString& classe, const QString& campo, const QVariant& valore,
                                              int indice) {
    QWidget* w = registroFinestre().crea(classe, this);
    // No window means nothing to open, and the request ends without a message. Windows that are
    // not a TFormGestione are still shown, just without being positioned on a record.
    if (!w) return;
    if (auto* g = qobject_cast<TFormGestione*>(w)) g->PosizionaSuRecord(campo, valore, indice);
    if (!w->isVisible()) w->show();
}

void TFormEvasioniOrdiniCliente::actDDTAssociatoExecute() {
    // The linked note is not opened over another delivery note window; the user gets the same
    // message as when fulfilling.
    if (ddtAperto()) {
        Dlg::MessaggioDlg(EvasioneFormAperta, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    const int r = gridEvasione->rigaCorrente();
    if (r < 0 || r >= lista_.rowCount()) return;
    // id_ddt_uscita is not among the grid's columns; it is carried in lista_ and read from there
    // for the selected row.
    const QVariant id = lista_.value(r, "id_ddt_uscita");
    apriFinestra(ClasseDDTUscita, "id_ddt_uscita", id, evasione::DDTDaEvadere(db_, id) ? 1 : 0);
}

void TFormEvasioniOrdiniCliente::btnPickingAssociataClick() {
    const int r = gridEvasione->rigaCorrente();
    if (r < 0 || r >= lista_.rowCount()) return;
    const QVariant id = lista_.value(r, "picking_list");
    apriFinestra(EvasioneClassePicking, "id_picking_list", id, evasione::PickingEseguita(db_, id) ? 1 : 0);
}

void TFormEvasioniOrdiniCliente::apriOrdine(TipoElenco tipo) {
    const int r = Griglia(tipo)->rigaCorrente();
    const RowSet& rs = Elenco(tipo);
    // A double click on a group row ends here when its list has no order number, so the click is
    // simply ignored.
    if (r < 0 || r >= rs.rowCount() || rs.indexOf("id_ordine_cliente") < 0) return;
    apriFinestra(EvasioneClasseOrdini, "id_ordine_cliente", rs.value(r, "id_ordine_cliente"), 2);
}

void TFormEvasioniOrdiniCliente::apriPickingElenco() {
    const int r = Griglia(TipoElenco::DettaglioClienti)->rigaCorrente();
    const RowSet& rs = Elenco(TipoElenco::DettaglioClienti);
    // An order row not yet on a picking list has a null id here, and double clicking that cell
    // opens nothing.
    if (r < 0 || r >= rs.rowCount() || rs.value(r, "id_picking_list").isNull()) return;
    apriFinestra(EvasioneClassePicking, "id_picking_list", rs.value(r, "id_picking_list"), 2);
}
