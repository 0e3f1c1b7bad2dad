/*
 * Edits one suspension group and its causes, with the header fields and the grid working directly
 * on the two row sets of dati_ until the save. Loading, starting or clearing a group refills dati_
 * first and then calls mostra(), which makes the widgets read it again. SetStato looks at the
 * groups registry and clears the window when that is empty, so the order between reloading the
 * registry and setting the state matters when saving and deleting. The prints work on row sets of
 * their own, refilled before each report.
 */
#include "risorse/sospensioni/TFormAnagraficaSospensioni.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString CampoIdGruppoSospensione = QStringLiteral("id_gruppo_sospensione");

// The area of a cause, chosen from the areas by code; the empty entry clears it.
class DelegatoAreaSospensione : public QStyledItemDelegate {
public:
    // Keeps a pointer to the areas without owning them, so the row set must stay in place for as
    // long as cells can be edited.
    DelegatoAreaSospensione(const RowSet* aree, QObject* parent) : QStyledItemDelegate(parent), aree_(aree) {}

    // The list is built anew for each edit from the areas in memory. An entry shows code and name
    // but carries the code alone: area "A1" named "Taglio" reads "A1 - Taglio" and yields "A1".
    // The empty entry must stay first, because setEditorData uses index 0 for "no area".
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->setObjectName(QStringLiteral("comboAreaSospensione"));
        c->addItem(QString(), QVariant());
        for (int i = 0; i < aree_->rowCount(); ++i)
            c->addItem(aree_->at(i, "codice_area").asString() + " - " + aree_->at(i, "nome_area").asString(),
                       aree_->value(i, "codice_area"));
        return c;
    }
    // findData gives -1 for a code that is not among the areas; both that case and an empty cell
    // select entry 0, the empty one.
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const QString codice = indice.data(Qt::EditRole).toString();
        const int i = codice.isEmpty() ? 0 : c->findData(codice);
        c->setCurrentIndex(i < 0 ? 0 : i);
    }
    // Stores the entry's data, not its text. The empty entry carries an invalid QVariant, so
    // choosing it takes the area off the cause.
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    const RowSet* aree_;
};

// The group id and the barcode are hidden because they are not typed: the first comes from the
// group, the second is computed from the cause's code.
std::vector<ColonnaGriglia> sospensioniColonne() {
    return {{.campo = "codice_sospensione", .didascalia = "Codice Sospensione", .larghezza = 120},
            {.campo = "descrizione_sospensione", .didascalia = "Nome Sospensione", .larghezza = 220},
            {.campo = "id_gruppo_sospensione", .visibile = false},
            {.campo = "codice_area", .didascalia = "Codice Area", .larghezza = 120},
            {.campo = "sospendi_conteggio", .didascalia = "Conteggio Disabilitato", .larghezza = 130},
            {.campo = "chiusura_automatica", .didascalia = "Chiusura Automatica", .larghezza = 130},
            {.campo = "determina_efficienza", .didascalia = "Determina Efficienza", .larghezza = 130},
            {.campo = "assegnazione_multipostazione", .didascalia = "Assegnazione Multipostazione", .larghezza = 170},
            {.campo = "codice_a_barre", .visibile = false}};
}

}  // namespace

// The build order matters. legami_ must exist before creaTestata binds the fields, and the header
// and grid must exist before the registries open, since that can reach SetStato and from there
// mostraVuoto, which uses both. The areas are read once here, so an area added later shows up in a
// window opened after that.
TFormAnagraficaSospensioni::TFormAnagraficaSospensioni(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormAnagraficaSospensioni");
    setWindowTitle("Gestione Sospensioni");
    legami_ = new LegameCampi(this);
    aree_ = sospensioni::leggiAree(ConnessionePrincipale());

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    creaSospensioni();
    layout->addWidget(gbGruppo);
    layout->addWidget(gbSospensioni, 1);
    // The print menu first: on an empty registry opening the registry sets
    // the state, which enables or disables its entries.
    creaStampa();
    creaRegistri();
    PannelloAutoNascosto::Dichiara(this, {{"dockRegistroGruppiSospensioni", Qt::TopDockWidgetArea}});
    actElimina->setText("&Elimina Gruppo");
    actAnnulla->setText("Annulla Modifiche");

    mostraVuoto();
    resize(sizeHint().expandedTo(QSize(1000, 600)));
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The row sets are members and are destroyed before the base class deletes the child widgets.
// Detaching them first keeps the field bindings and the grid from holding pointers to row sets
// that no longer exist.
TFormAnagraficaSospensioni::~TFormAnagraficaSospensioni() {
    legami_->impostaRowSet(nullptr);
    gridSospensioni->impostaRowSet(nullptr);
}

// ---- building --------------------------------------------------------------------------

void TFormAnagraficaSospensioni::creaTestata() {
    gbGruppo = new QGroupBox("Gruppo Sospensione", AreaGestione());
    gbGruppo->setObjectName("gbGruppo");
    auto* griglia = new QGridLayout(gbGruppo);
    editIdGruppo = new QLineEdit(gbGruppo);
    editIdGruppo->setObjectName("editIdGruppo");
    editNomeGruppo = new QLineEdit(gbGruppo);
    editNomeGruppo->setObjectName("editNomeGruppo");
    auto* lId = new QLabel("Codice Gruppo Sospensione", gbGruppo);
    auto* lNome = new QLabel("Nome Gruppo Sospensione", gbGruppo);
    griglia->addWidget(lId, 0, 0);
    griglia->addWidget(editIdGruppo, 0, 1);
    griglia->addWidget(lNome, 1, 0);
    griglia->addWidget(editNomeGruppo, 1, 1);
    griglia->setColumnStretch(2, 1);
    legami_->decimale(editIdGruppo, CampoIdGruppoSospensione, "0;-0", lId).larghezzaCaratteri(8);
    legami_->testo(editNomeGruppo, "nome_gruppo", lNome).lunghezzaMassima(50).larghezzaCaratteri(40);
    // An edit in either header field marks the window as changed through this one signal.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

void TFormAnagraficaSospensioni::creaSospensioni() {
    gbSospensioni = new QGroupBox("Sospensioni per Gruppo", AreaGestione());
    gbSospensioni->setObjectName("gbSospensioni");
    auto* riga = new QHBoxLayout(gbSospensioni);
    gridSospensioni = new KvaGriglia(gbSospensioni, "gridSospensioni");
    // The grid is given the address of dati_.cause. Later loads replace the contents of dati_ in
    // place, so the address stays valid and a refresh of the model is enough.
    gridSospensioni->impostaRowSet(&dati_.cause);
    gridSospensioni->modello()->impostaColonne(sospensioniColonne());
    // The column is looked up by field name after the columns are set, so the area list stays on
    // the right column if their order changes.
    const int colonnaArea = gridSospensioni->modello()->colonnaDi("codice_area");
    gridSospensioni->vista()->setItemDelegateForColumn(colonnaArea,
                                                       new DelegatoAreaSospensione(&aree_, gridSospensioni));
    navBarSospensioni = new TFrameNavBarGriglia(gbSospensioni);
    navBarSospensioni->setObjectName("FrameNavBarGrigliaRighe");
    navBarSospensioni->ImpostaGriglia(gridSospensioni);
    navBarSospensioni->ImpostaTitoloStampa("Sospensioni per Gruppo");
    // The bar's own handler for "Aggiungi" is removed so that a click runs AggiungiSospensione
    // alone, which gives the new cause its id and group.
    disconnect(navBarSospensioni->nbiAggiungi, &QAction::triggered, navBarSospensioni, nullptr);
    connect(navBarSospensioni->nbiAggiungi, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { AggiungiSospensione(); }); });
    connect(gridSospensioni->modello(), &KvaRowSetModel::datiModificati, this, [this] { causeModificate(); });
    riga->addWidget(gridSospensioni, 1);
    riga->addWidget(navBarSospensioni);
}

// frameRegistroGruppi has to be assigned before Apri(), because SetStato, which opening can
// trigger, reads the registry through that member.
void TFormAnagraficaSospensioni::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroGruppi =
        aggiungiRegistro("Gruppi Sospensioni", "dockRegistroGruppiSospensioni", "FrameRegistroSpallaGruppiSospensioni",
                         Qt::TopDockWidgetArea);
    r->Inizializza(true);
    r->Applica(sospensioni::registroGruppi());
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroSospensioni = aggiungiRegistro("Anagrafica Sospensionni", "dockRegistroSospensioni",
                                                    "FrameRegistroSpallaSospensioni", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(sospensioni::registroCause());
    r->Apri();
}

void TFormAnagraficaSospensioni::creaStampa() {
    menuStampa = new QMenu(this);
    menuStampa->setObjectName("menuStampa");
    actStampaPerGruppo = menuStampa->addAction("Stampa per Gruppo");
    actStampaPerGruppo->setObjectName("actStampaPerGruppo");
    actStampaPerAree = menuStampa->addAction("Stampa per Aree");
    actStampaPerAree->setObjectName("dxBarLargeButton1");
    connect(actStampaPerGruppo, &QAction::triggered, this, [this] { eseguiProtetto([this] { actStampaExecute(); }); });
    connect(actStampaPerAree, &QAction::triggered, this, [this] { eseguiProtetto([this] { StampaPerAree(); }); });
    actStampa->setText("Stampa");
    btnStampa->setMenu(menuStampa);
    // With InstantPopup a click on the button opens the menu and does not trigger the button's own
    // action, so the user picks one of the two sheets.
    btnStampa->setPopupMode(QToolButton::InstantPopup);
}

// ---- showing and editing ----------------------------------------------------------------

void TFormAnagraficaSospensioni::mostra() {
    // Must follow each replacement of dati_: the fields are bound and filled again from the group
    // row, and the grid's model is told that its rows have changed underneath it.
    legami_->impostaRowSet(&dati_.gruppo);
    legami_->carica();
    gridSospensioni->modello()->aggiorna();
}

void TFormAnagraficaSospensioni::mostraVuoto() {
    // Loading with a NULL id leaves no group and no causes on show. This method does not set the
    // state, which lets SetStato call it without looping.
    dati_ = DatiGruppoSospensioni();
    sospensioni::carica(ConnessionePrincipale(), dati_, QVariant());
    mostra();
    setWindowTitle("Gestione Sospensioni");
}

// Runs on an edit in the grid. The barcodes are recomputed at once, so a cause whose code becomes
// 12 carries "SO12" before any save.
void TFormAnagraficaSospensioni::causeModificate() {
    sospensioni::aggiornaCodiciABarre(dati_.cause);
    ImpostaDatiModificati();
}

// The row goes into the row set, not through the model. The model must therefore be refreshed
// before the new row can be made current, and the change is marked by hand.
void TFormAnagraficaSospensioni::AggiungiSospensione() {
    const int riga = sospensioni::aggiungiCausa(dati_);
    gridSospensioni->modello()->aggiorna();
    gridSospensioni->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
}

// ---- the form protocol ------------------------------------------------------------------

void TFormAnagraficaSospensioni::ApriPerModifica(const ParametriGestione& Parametri) {
    // When the current state does not admit a load, the call returns before touching anything, so
    // the group on show and its pending edits remain.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    sospensioni::carica(ConnessionePrincipale(), dati_, Parametri.value(0));
    mostra();
    setWindowTitle("Gruppo Sospensione: " + Campo(sospensioni::idGruppo(dati_)).asString());
    actSalva->setVisible(true);
    // Cleared after mostra(), so that filling the widgets cannot leave the freshly loaded group
    // marked as changed.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The base class can refuse, in which case false is returned and the group on show stays.
bool TFormAnagraficaSospensioni::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({});
    return true;
}

// The group row starts without an id, so the title ends after the colon and the focus goes to the
// id field for the user to type it.
void TFormAnagraficaSospensioni::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    sospensioni::nuovo(ConnessionePrincipale(), dati_);
    mostra();
    setWindowTitle("Gruppo Sospensione: ");
    editIdGruppo->setFocus();
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editIdGruppo);
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
}

void TFormAnagraficaSospensioni::salvaDati() {
    // Brings the text still being typed in the active field into the row set; without this step
    // the last edit could miss the save.
    legami_->confermaEditorAttivo();
    sospensioni::salva(ConnessionePrincipale(), dati_);
    const QVariant id = sospensioni::idGruppo(dati_);
    // Reached only when the save succeeded: an exception from salva skips the rest, and the window
    // stays marked as changed with its edits pending.
    SetDatiModificati(false);
    // The registry is reloaded before SetStato(fgIniziale). After the very first group is saved, a
    // registry still empty would make SetStato clear the group just stored.
    frameRegistroGruppi->RicaricaEPosiziona(CampoIdGruppoSospensione, id);
    frameRegistroSospensioni->Apri();
    setWindowTitle("Gruppo Sospensione: " + Campo(id).asString());
    SetStato(fgIniziale);
}

void TFormAnagraficaSospensioni::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    // Pending changes are dropped before the state is set, because SetStato does not clear the
    // window while the group row has some.
    dati_.gruppo.cancelUpdates();
    dati_.cause.cancelUpdates();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    if (frameRegistroGruppi->GetQueryRegistro().isEmpty())
        mostraVuoto();
    else
        RicaricaRecordCorrente();
}

void TFormAnagraficaSospensioni::SetStato(TFormGestioneStato Value) {
    TFormGestione::SetStato(Value);
    const bool registroVuoto = frameRegistroGruppi->GetQueryRegistro().isEmpty();
    // An empty registry alone is not enough to clear the window: a group being typed has pending
    // updates and must survive. When the window is cleared there is no group to print, so that
    // entry is disabled.
    if (Value == fgIniziale && registroVuoto && !dati_.gruppo.hasPendingUpdates()) {
        mostraVuoto();
        actStampaPerGruppo->setEnabled(false);
    } else {
        actStampaPerGruppo->setEnabled(true);
    }
}

bool TFormAnagraficaSospensioni::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    // The stored id is taken, not the one on screen: if 5 was overtyped with 7 and not saved,
    // group 5 is deleted. A row never inserted, or no row, gives NULL.
    const QVariant id = dati_.gruppo.rowCount() > 0 && dati_.gruppo.stato(0) != RowSet::Stato::Inserita
                            ? dati_.gruppo.oldValue(0, CampoIdGruppoSospensione)
                            : QVariant();
    // A group never stored has nothing to delete.
    if (!valori::nullo(id)) sospensioni::eliminaGruppo(ConnessionePrincipale(), id);
    // A refusal by the database leaves by exception before this point, so the group then stays on
    // show in its current state.
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroGruppi->RicaricaEPosiziona(CampoIdGruppoSospensione, id);
    frameRegistroSospensioni->Apri();
    // SetStato ran above while the registry still listed the deleted group, so the emptiness is
    // tested again after the reload.
    if (frameRegistroGruppi->GetQueryRegistro().isEmpty()) mostraVuoto();
    return true;
}

// ---- prints -------------------------------------------------------------------------------

void TFormAnagraficaSospensioni::preparaStampa() {
    // The group and its causes come from the window's row sets, so unsaved edits are printed,
    // while the causes by area are read from the database and show what is stored.
    stampaGruppo_ = dati_.gruppo;
    stampaCause_ = sospensioni::datasetCause(dati_.cause);
    stampaGruppi_ = frameRegistroGruppi->GetQueryRegistro();
    stampaPerArea_ = sospensioni::leggiCausePerArea(ConnessionePrincipale());
    // The report receives addresses. The row sets are members, not locals, so that they outlive
    // this call and are still there when StampaReport runs.
    report_.ImpostaDataset("frxdsGruppoSospensioni", &stampaGruppo_);
    report_.ImpostaDataset("frxdsSospensioni", &stampaCause_);
    report_.ImpostaDataset("frxdsRegistroGruppi", &stampaGruppi_);
    report_.ImpostaDataset("frxquerySospensioniArea", &stampaPerArea_);
    report_.ImpostaVariabile("chiusura", sospensioni::CodiceChiusura);
    report_.ImpostaVariabile("annulla", sospensioni::CodiceAnnulla);
    logoReport::ImpostaVariabileLogo(report_);
}

bool TFormAnagraficaSospensioni::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    preparaStampa();
    StampaReport(&report_, "Sospensioni.fr3", true, false);
    return true;
}

// Shares preparaStampa with the sheet by group, so the four datasets and the variables are filled
// whichever sheet is chosen.
void TFormAnagraficaSospensioni::StampaPerAree() {
    preparaStampa();
    StampaReport(&report_, "Sospensioni_x_area.fr3", true, false);
}
