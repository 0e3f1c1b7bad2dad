/*
 * Shows two linked lists, the spooler locations and the drivers of the current location. Each show
 * event reruns the location query and makes the first row current; that change of current row
 * loads the drivers, as does a later move to another location. Both queries go through
 * MDPrincipale without a null check, so it must exist before the window is shown. The getters read
 * the current rows of the views, so the choice can still be read after the dialog has closed.
 */
#include "core/forms/TFormDriverStampaDisponibili.h"
#include "core/TMDPrincipale.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TFormDriverStampaDisponibili* FormDriverStampaDisponibili = nullptr;

namespace {
QTableView* griglia(QStandardItemModel* modello, const QString& nome, QWidget* parent) {
    auto* v = new QTableView(parent);
    v->setObjectName(nome);
    v->setModel(modello);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->horizontalHeader()->setStretchLastSection(true);
    v->verticalHeader()->hide();
    return v;
}

// removeRows keeps the column header, which clear() would drop. appendRow passes the new item to
// the model, which deletes it later.
void riempi(QStandardItemModel* modello, const RowSet& righe, const QString& colonna) {
    modello->removeRows(0, modello->rowCount());
    for (int i = 0; i < righe.rowCount(); ++i) {
        auto* cella = new QStandardItem(righe.at(i, colonna).asString());
        cella->setEditable(false);
        modello->appendRow(cella);
    }
}

// Reads column 0 of the current row; without a current row the result is an empty string.
QString valoreCorrente(const QTableView* v) {
    const QModelIndex i = v->currentIndex();
    return i.isValid() ? i.sibling(i.row(), 0).data().toString() : QString();
}
}  // namespace

TFormDriverStampaDisponibili::TFormDriverStampaDisponibili(QWidget* owner) : QDialog(owner) {
    setObjectName("FormDriverStampaDisponibili");
    setWindowTitle("Driver Stampa Disponibili");
    resize(560, 360);

    queryLocazioni_ = new QStandardItemModel(0, 1, this);
    queryLocazioni_->setObjectName("QueryLocazioni");
    queryLocazioni_->setHorizontalHeaderLabels({"Locazione Spooler"});
    queryDriver_ = new QStandardItemModel(0, 1, this);
    queryDriver_->setObjectName("QueryDriver");
    queryDriver_->setHorizontalHeaderLabels({"Driver Stampa"});
    gridLocazioni_ = griglia(queryLocazioni_, "gridLocazioni", this);
    gridDriver_ = griglia(queryDriver_, "gridDriver", this);
    // The selection model exists only once setModel has run inside griglia, so this connection has
    // to follow it.
    connect(gridLocazioni_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { QueryLocazioniAfterScroll(); });

    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* annulla = new QPushButton("ANNULLA", this);
    annulla->setObjectName("btnAnnulla");
    // Code 3 differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell this
    // button from Esc.
    connect(annulla, &QPushButton::clicked, this, [this] { done(Abbandona); });

    auto* griglie = new QHBoxLayout;
    griglie->addWidget(gridLocazioni_);
    griglie->addWidget(gridDriver_);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto* colonna = new QVBoxLayout(this);
    colonna->addLayout(griglie);
    colonna->addLayout(pulsanti);
}

void TFormDriverStampaDisponibili::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    ApriLocazioni();
}

void TFormDriverStampaDisponibili::ApriLocazioni() {
    const RowSet righe = MDPrincipale->DB2.query(
        "SELECT locazione_spooler FROM lista_driver_spooler_temp GROUP BY locazione_spooler"
        " ORDER BY locazione_spooler");
    riempi(queryLocazioni_, righe, "locazione_spooler");
    // Making row 0 current emits the signal that loads its drivers. With no locations there is no
    // such change, so the method is called directly to empty the driver list.
    if (queryLocazioni_->rowCount() > 0)
        gridLocazioni_->setCurrentIndex(queryLocazioni_->index(0, 0));
    else
        QueryLocazioniAfterScroll();
}

// The list is emptied before anything else, so drivers of the previous location never remain
// beside a new one.
void TFormDriverStampaDisponibili::QueryLocazioniAfterScroll() {
    queryDriver_->removeRows(0, queryDriver_->rowCount());
    if (queryLocazioni_->rowCount() == 0) return;
    const QString locazione = LocazioneSelezionata();
    // The location is bound as a parameter, so quotes or backslashes in a spooler path do not
    // alter the statement.
    const RowSet righe = MDPrincipale->DB2.query(
        "SELECT driver_stampa FROM lista_driver_spooler_temp WHERE locazione_spooler = :locazione"
        " ORDER BY driver_stampa",
        {{"locazione", locazione}});
    riempi(queryDriver_, righe, "driver_stampa");
    // The first driver is preselected, so "Ok" yields a driver without a further click.
    if (queryDriver_->rowCount() > 0) gridDriver_->setCurrentIndex(queryDriver_->index(0, 0));
}

QString TFormDriverStampaDisponibili::LocazioneSelezionata() const { return valoreCorrente(gridLocazioni_); }
QString TFormDriverStampaDisponibili::DriverSelezionato() const { return valoreCorrente(gridDriver_); }
