// The sales invoice window's kinds: the deposit invoice and its order, the
// recall of deposits, the interest invoice and its unpaid invoice, the
// layout of each kind and what closing tells the owner.
#include "core/FattureInterfacce.h"
#include "core/LegameCampi.h"
#include "core/RegistroFinestre.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "invoicing/Acconti.h"
#include "invoicing/TFormFattureVendita.h"
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The title an ordinary invoice gives the dock. mostraPannelliTipo rewrites the title on every
// call, so coming back from another kind restores this text.
const QString TitoloDaFatturare = QStringLiteral("DDT/Ordini da Fatturare");

// The side panel's parts for each kind, by the names the rows-to-bill panel gives them.
constexpr const char* DockDaFatturare = "dockDaFatturare";
// Both names are matched by findChild at run time. An object renamed in the panel still compiles
// here, but the dock is then passed over without any message.
constexpr const char* DockRegistroArticoli = "dockRegistroArticoli";

}  // namespace

// Runs after the header, the rows grid and the "Nuovo" button have been built. It looks up
// pnlOrdineAcconto and dpIntestazione by name, uses the first one's layout without a null check,
// and connects to editCliente and to the grid's model.
void TFormFattureVendita::creaAccontiInteressi() {
    menuNuovo = new QMenu("&Nuovo", this);
    menuNuovo->setObjectName("menuNuovo");
    actFatturaVendita = azione("bFatturaVendita", "Nuova Fattura &Vendita", [this] { bFatturaVenditaClick(); });
    actFatturaAcconto = azione("bFatturaAcconto", "Nuova Fattura A&cconto", [this] { bFatturaAccontoClick(); });
    menuNuovo->addActions({actFatturaVendita, actFatturaAcconto});
    btnNuovo->setMenu(menuNuovo);
    // The button keeps its own click, and only the arrow beside it opens the menu.
    btnNuovo->setPopupMode(QToolButton::MenuButtonPopup);

    // "N. Ordine": the order a new deposit invoice refers to, beside the
    // stored one's read-only field.
    auto* ordine = findChild<QWidget*>("pnlOrdineAcconto");
    editOrdineCliente = new QComboBox(ordine);
    editOrdineCliente->setObjectName("editOrdineCliente");
    editOrdineCliente->setMinimumContentsLength(30);
    // The cast holds as long as the panel is laid out by a QHBoxLayout. Position 0 puts the combo
    // before what the panel already contains, and the stretch of 1 lets it take the free width.
    static_cast<QHBoxLayout*>(ordine->layout())->insertWidget(0, editOrdineCliente, 1);
    if (auto* etichetta = findChild<QLabel*>("labelOrdineAcconto")) etichetta->setText("N. Ordine");
    // The activated signal comes from a choice made by the user, not from setCurrentIndex. Filling
    // the list or restoring its selection therefore never rebuilds the invoice's lines.
    connect(editOrdineCliente, &QComboBox::activated, this, [this](int i) {
        // Data that is missing or not a number converts to 0, which the test below ignores.
        const int id = editOrdineCliente->itemData(i).toInt();
        if (id > 0) eseguiProtetto([=, this] { OrdineAccontoScelto(id); });
    });
    // On a deposit invoice the orders on offer depend on the customer, so a customer picked by
    // hand reloads them. The other kinds skip the query.
    connect(editCliente, &QComboBox::activated, this, [this] {
        if (dati_.tipo == fatture::TipoFattura::Acconto) eseguiProtetto([this] { AggiornaOrdiniAcconto(); });
    });

    // "Fattura per Interessi", at the top of the header area.
    auto* interessi = new QWidget(AreaGestione());
    interessi->setObjectName("pnlFatturaInteressi");
    auto* li = new QHBoxLayout(interessi);
    li->setContentsMargins(0, 0, 0, 0);
    auto* etichetta = new QLabel("Fattura per Interessi", interessi);
    editFatturaXInteressi = new QComboBox(interessi);
    editFatturaXInteressi->setObjectName("editFatturaXInteressi");
    // A tree view lets the popup show number, date and customer as columns with headings. The
    // closed combo still shows a single column.
    auto* vista = new QTreeView(editFatturaXInteressi);
    vista->setRootIsDecorated(false);
    vista->header()->setStretchLastSection(true);
    editFatturaXInteressi->setView(vista);
    editFatturaXInteressi->setMinimumContentsLength(10);
    etichetta->setBuddy(editFatturaXInteressi);
    connect(editFatturaXInteressi, &QComboBox::activated, this, [this](int i) {
        const QVariant id = editFatturaXInteressi->itemData(i);
        eseguiProtetto([=, this] { editFatturaXInteressiPropertiesValidate(id); });
    });
    btnShortCutFatturaInteressi = new TbtnShortCut(interessi, editFatturaXInteressi, [this](TbtnShortCut*) {
        eseguiProtetto([this] { apriFatturaInteressi(); });
    });
    btnShortCutFatturaInteressi->setObjectName("btnShortCutFatturaInteressi");
    li->addWidget(etichetta);
    li->addWidget(editFatturaXInteressi);
    li->addWidget(btnShortCutFatturaInteressi);
    li->addStretch(1);
    auto* area = static_cast<QVBoxLayout*>(AreaGestione()->layout());
    // Inserting at the index of dpIntestazione puts this row directly above that box and moves the
    // box down by one.
    area->insertWidget(area->indexOf(findChild<QGroupBox*>("dpIntestazione")), interessi);

    // Every load and every new invoice resets the rows: the kind's layout follows.
    connect(gridRighe->modello(), &QAbstractItemModel::modelReset, this, [this] {
        mostraRiferimentiTipo();
        mostraPannelliTipo();
    });
    // No rows have been reset yet at this point, so the fields are set once by hand for the
    // starting kind.
    mostraRiferimentiTipo();
}

// ---- layouts -----------------------------------------------------------------------------

void TFormFattureVendita::mostraRiferimentiTipo() {
    const bool acconto = dati_.tipo == fatture::TipoFattura::Acconto;
    const bool interessi = dati_.tipo == fatture::TipoFattura::Interessi;
    for (const char* nome : {"pnlOrdineAcconto", "labelOrdineAcconto"})
        if (auto* w = findChild<QWidget*>(nome)) w->setVisible(acconto);
    // A new deposit invoice chooses its order; a stored one shows it.
    editOrdineCliente->setVisible(acconto && nuovaFattura_);
    // On a deposit invoice exactly one of the two order fields is visible, depending on
    // nuovaFattura_. On the other kinds both are hidden.
    editOrdineAcconto->setVisible(acconto && !nuovaFattura_);
    findChild<QWidget*>("pnlFatturaInteressi")->setVisible(interessi);
    // The call is made for the other kinds too: there it runs no query and empties the combo, so
    // no choice from an earlier interest invoice stays behind.
    riempiFattureXInteressi(interessi ? fatture::FatturaInteressiMostrata(dati_) : QVariant());
}

// queryFatturaXInteressi: the chosen customer's invoices, or every customer's.
void TFormFattureVendita::riempiFattureXInteressi(const QVariant& selezionata) {
    fattureXInteressi_ = dati_.tipo == fatture::TipoFattura::Interessi
                             ? fatture::FattureXInteressi(db(), conTestata() ? codiceCliente() : QString())
                             : RowSet();
    // Replacing the model moves the current index. The blocker keeps the combo's own signals quiet
    // until the right entry is selected.
    const QSignalBlocker blocco(editFatturaXInteressi);
    auto* modello = new QStandardItemModel(fattureXInteressi_.rowCount(), 3, editFatturaXInteressi);
    modello->setHorizontalHeaderLabels({"N.Fattura", "Data", "Cod.Cliente"});
    int corrente = -1;
    for (int r = 0; r < fattureXInteressi_.rowCount(); ++r) {
        auto* numero = new QStandardItem(fattureXInteressi_.at(r, "numero_fattura").asString());
        const QString id = fattureXInteressi_.at(r, "id_fattura_vendita").asString();
        // QComboBox::itemData reads the model column in use, which is column 0, so the id has to
        // sit on the number's item. It is kept as text and compared as text further down.
        numero->setData(id, Qt::UserRole);
        modello->setItem(r, 0, numero);
        modello->setItem(r, 1, new QStandardItem(fattureXInteressi_.at(r, "data_fattura").asDate().toString("dd/MM/yyyy")));
        modello->setItem(r, 2, new QStandardItem(fattureXInteressi_.at(r, "codice_soggetto").asString()));
        // With ids 12, 40 and 57 and 40 selected, corrente becomes 1. A null selection, or an id
        // not in the list, leaves it at -1.
        if (!selezionata.isNull() && id == Campo(selezionata).asString()) corrente = r;
    }
    // The combo deletes the model it owned before.
    editFatturaXInteressi->setModel(modello);
    editFatturaXInteressi->setModelColumn(0);
    // setModel selects the first entry by itself, so the index is set even when it is -1;
    // otherwise an invoice nobody chose would be shown.
    editFatturaXInteressi->setCurrentIndex(corrente);
}

QVariant TFormFattureVendita::fatturaXInteressiMostrata() const {
    const int i = editFatturaXInteressi->currentIndex();
    return i < 0 ? QVariant() : editFatturaXInteressi->itemData(i);
}

// The order of the steps matters. The customer changes first, because the refilled list is queried
// by the invoice's customer; the unpaid invoices come last, because their filter reads both the
// customer and the invoice the field shows. Only the choice is recorded here: idFatturaInteressi
// is set by the drop of an unpaid invoice.
void TFormFattureVendita::editFatturaXInteressiPropertiesValidate(const QVariant& idFattura) {
    if (!conTestata() || solaLettura_ || idFattura.isNull()) return;
    const RowSet f = fatture::FatturaPerInteressi(db(), idFattura);
    if (f.isEmpty()) return;
    dati_.fatturaInteressiScelta = f.value(0, "id_fattura_vendita");
    cambiaCliente(f.at(0, "codice_soggetto").asString());
    riempiFattureXInteressi(dati_.fatturaInteressiScelta);
    filtraFattureNonPagate();
}

// Applies the kind to the docks, their sections and the rows bar. Docks and sections are found by
// name and skipped when absent, while the rows bar must already exist. The result reflects
// dati_.tipo and solaLettura_ as they are at the call.
void TFormFattureVendita::mostraPannelliTipo() {
    const bool acconto = dati_.tipo == fatture::TipoFattura::Acconto;
    const bool interessi = dati_.tipo == fatture::TipoFattura::Interessi;
    if (auto* dock = findChild<QDockWidget*>(DockDaFatturare)) {
        dock->setWindowTitle(acconto ? QStringLiteral("Ordini in Corso")
                                     : interessi ? QStringLiteral("Fatture non Pagate alla Scadenza")
                                                 : TitoloDaFatturare);
        dock->setVisible(!acconto);
    }
    if (auto* registro = findChild<QDockWidget*>(DockRegistroArticoli)) registro->setVisible(!acconto);
    // An ordinary invoice shows the customers' section, an interest invoice the unpaid invoices,
    // and a deposit invoice neither. pnlOrdiniInCorso stays hidden for every kind.
    const std::pair<const char*, bool> sezioni[] = {
        {"pnlClientiDaFatturare", !acconto && !interessi}, {"pnlOrdiniInCorso", false},
        {"pnlFattureNonPagate", interessi}};
    for (const auto& [nome, visibile] : sezioni)
        if (auto* w = findChild<QWidget*>(nome)) w->setVisible(visibile);
    // The deposit invoice's lines come from its order only.
    const bool righeLibere = !acconto && !solaLettura_;
    FrameNavBarGrigliaRighe->nbiAggiungi->setVisible(righeLibere);
    FrameNavBarGrigliaRighe->nbiElimina->setVisible(righeLibere);
}

// The kind is stored first, because the layout methods take it from dati_ and not from the
// parameter. The invoice's lines are not touched.
void TFormFattureVendita::impostaTipo(fatture::TipoFattura tipo) {
    dati_.tipo = tipo;
    // A deposit invoice chooses its order among the customer's.
    if (tipo == fatture::TipoFattura::Acconto) AggiornaOrdiniAcconto();
    mostraRiferimentiTipo();
    mostraPannelliTipo();
}

// These three change the kind of the invoice already in the window. Starting a new one is left to
// nuovaDelTipo.
void TFormFattureVendita::ImpostaFatturaVendita() { impostaTipo(fatture::TipoFattura::Ordinaria); }
void TFormFattureVendita::ImpostaFatturaAcconto() { impostaTipo(fatture::TipoFattura::Acconto); }
void TFormFattureVendita::ImpostaFatturaInteressi() { impostaTipo(fatture::TipoFattura::Interessi); }

void TFormFattureVendita::nuovaDelTipo(fatture::TipoFattura tipo) {
    // When the command does not go through, the invoice on screen keeps its kind and layout.
    // Setting the kind before this test would change an invoice that stays open.
    if (!actNuovoExecute()) return;
    impostaTipo(tipo);
    // With the new invoice started, both commands are switched off, whichever kind was asked for.
    actModifica->setEnabled(false);
    actNuovo->setEnabled(false);
}

void TFormFattureVendita::bFatturaVenditaClick() { nuovaDelTipo(fatture::TipoFattura::Ordinaria); }
void TFormFattureVendita::bFatturaAccontoClick() { nuovaDelTipo(fatture::TipoFattura::Acconto); }

// ---- deposit invoice ---------------------------------------------------------------------

void TFormFattureVendita::AggiornaOrdiniAcconto() {
    ordiniAcconto_ = fatture::OrdiniPerAcconto(db(), codiceCliente());
    const QSignalBlocker blocco(editOrdineCliente);
    editOrdineCliente->clear();
    // Each entry carries the order's id twice: in the text for the reader and as an integer for
    // the lookups. Order 125 of customer C001 reads "125 - C001 - " followed by its date, with 125
    // as data.
    for (int i = 0; i < ordiniAcconto_.rowCount(); ++i)
        editOrdineCliente->addItem(ordiniAcconto_.at(i, "id_ordine_cliente").asString() + " - " +
                                       ordiniAcconto_.at(i, "codice_soggetto").asString() + " - " +
                                       ordiniAcconto_.at(i, "data_ordine").asDate().toString("dd/MM/yyyy"),
                                   ordiniAcconto_.at(i, "id_ordine_cliente").asInteger());
    const QVariant scelto = conTestata() ? dati_.testata.value(0, "rif_ordine_x_anticipo") : QVariant();
    // The id is searched as an integer, like the data stored above. An order that is not among
    // those listed gives -1, and the combo then stays blank.
    editOrdineCliente->setCurrentIndex(scelto.isNull() ? -1 : editOrdineCliente->findData(Campo(scelto).asInteger()));
}

void TFormFattureVendita::OrdineAccontoScelto(int idOrdine) {
    if (!conTestata() || dati_.tipo != fatture::TipoFattura::Acconto) return;
    // Also after a refusal the invoice refers to the order chosen.
    auto riferimento = qScopeGuard([=, this] {
        // This runs when the method ends, after legami_->carica() on the successful path, so the
        // text field and the combo are brought in line with the header by hand. The early return
        // above comes before the guard and writes nothing.
        dati_.testata.setValue(0, "rif_ordine_x_anticipo", idOrdine);
        editOrdineAcconto->setText(QString::number(idOrdine));
        const QSignalBlocker blocco(editOrdineCliente);
        editOrdineCliente->setCurrentIndex(editOrdineCliente->findData(idOrdine));
    });
    const fatture::BaseAcconto base = fatture::LeggiBaseAcconto(db(), idOrdine);
    // Thrown before the customer is touched: for an unknown order only the reference changes.
    if (base.ordine.isEmpty()) throw EKvaValidation("Errore: ordine " + QString::number(idOrdine) + " inesistente");
    // This throws when the customer's tax data are refused, and then the terms and lines stay as
    // they were. The exemptions are loaded right after it because codiceEsenzioneRighe, needed for
    // the deposit lines, depends on them.
    ImpostaCliente(base.ordine.at(0, "codice_soggetto").asString());
    CaricaEsenzioniCliente();
    fatture::CondizioniAcconto(dati_.testata, base);
    // The terms have just been written to the header, so the bound fields are reloaded from it
    // before the banks are filled.
    legami_->carica();
    riempiBancheAppoggio();
    fatture::ImpostaRigheAcconto(dati_.righe, base, codiceEsenzioneRighe());
    gridRighe->modello()->aggiorna();
    // The totals are recomputed once the new lines are in place, and the due dates after the
    // totals.
    ricalcolaDopoSpese();
    CalcolaScadenze();
    ImpostaDatiModificati();
}

// ---- recall ------------------------------------------------------------------------------

bool TFormFattureVendita::RichiamaAcconti() {
    // The lines removed and the recalls already added stay on a failure: the grid shows them.
    auto mostra = qScopeGuard([this] { gridRighe->modello()->aggiorna(); });
    // Changes dati_.righe in place. Only the grid is redrawn here; the summary and the totals are
    // left to the caller.
    fatture::RichiamaAcconti(db(), dati_.righe);
    return true;
}

// ---- interest invoice --------------------------------------------------------------------

void TFormFattureVendita::AggiungiFatturaInteressi(const QVariant& idFatturaNonPagata) {
    if (!conTestata()) return;
    const RowSet f = fatture::FatturaPerInteressi(db(), idFatturaNonPagata, codiceCliente());
    // Two refusals share one message: the query finds no such invoice for this customer, or a drop
    // has already set the reference. After invoice 40 has been dropped, dropping 57 ends here.
    if (f.isEmpty() || !dati_.idFatturaInteressi.isNull()) throw EKvaValidation(fatture::ErroreFatturaGiaTrascinata);
    // Comes after the refusals, so a rejected drop leaves a stored invoice read only.
    if (solaLettura_) actModificaExecute();
    cambiaCliente(f.at(0, "codice_soggetto").asString());
    fatture::AggiungiRigheInteressi(dati_.righe, f.at(0, "numero_fattura").asString(),
                                    f.at(0, "data_fattura").asDate());
    // Set after the lines are added. If adding them throws, the reference stays null and the drop
    // can be repeated.
    dati_.idFatturaInteressi = f.at(0, "id_fattura_vendita").asInteger();
    gridRighe->modello()->aggiorna();
    ricalcolaDopoSpese();
    ImpostaDatiModificati();
}

void TFormFattureVendita::apriFatturaInteressi() {
    // The invoice the field shows: the reference, or the one chosen.
    const QVariant id = fatturaXInteressiMostrata();
    if (id.isNull()) return;
    // The cast gives null when no window comes back or it is not a TFormGestione, and then nothing
    // more happens.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormFattureVendita", this, Apertura::S)))
        f->PosizionaSuRecord("id_fattura_vendita", Campo(id).asInteger());
}

// ---- closing -----------------------------------------------------------------------------

void TFormFattureVendita::closeEvent(QCloseEvent* evento) {
    // The base class goes first because it can refuse the close. The owner must hear only of a
    // close that really takes place, hence the test on the event before the call.
    TFormDocumento::closeEvent(evento);
    if (!evento->isAccepted()) return;
    // A window without a parent, or with one that does not implement the interface, gives null and
    // closes without telling anyone.
    if (auto* proprietario = dynamic_cast<IProprietarioFattura*>(parentWidget())) proprietario->DopoChiusuraFattura();
}
