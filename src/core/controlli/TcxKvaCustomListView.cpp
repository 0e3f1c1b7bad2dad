/*
 * Shows codes with a description and a check box, and turns the ticks into an SQL condition. Both
 * loaders go through aggiungiRighe and AggiungiElemento, which append items. The typed code and
 * the tick live in each item, and Elementi copies them into the plain list that the listaCodici
 * functions work on. tuttiSelezionati_ is kept apart from the ticks: SelezionaTutto sets it, and
 * CondizioneIn passes it on together with them.
 */
#include "core/controlli/TcxKvaCustomListView.h"
#include "db/RowSet.h"
#include <QAction>
#include <QHeaderView>

TcxKvaCustomListView::TcxKvaCustomListView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Codice"), QStringLiteral("Descrizione")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);

    actSelezionaTutto = new QAction(QStringLiteral("Seleziona Tutto"), this);
    actSelezionaTutto->setObjectName("SelezionaTutto1");
    connect(actSelezionaTutto, &QAction::triggered, this, &TcxKvaCustomListView::SelezionaTutto);
    actDeselezionaTutto = new QAction(QStringLiteral("Deseleziona Tutto"), this);
    actDeselezionaTutto->setObjectName("DeselezionaTutto1");
    connect(actDeselezionaTutto, &QAction::triggered, this, &TcxKvaCustomListView::DeselezionaTutto);
    addAction(actSelezionaTutto);
    addAction(actDeselezionaTutto);
    // With this policy Qt builds the pop-up menu from the widget's own actions, so only what was
    // given to addAction appears in it.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TcxKvaCustomListView::CaricaDaDataSet(RowSet& righe, int IndiceCodice, int IndiceDescrizione,
                                           const QString& DidascaliaCodice,
                                           const QString& DidascaliaDescrizione,
                                           const QString& CampoChiave) {
    // Loading adds to the items already present. Call Svuota first when the list must hold only
    // the new rows.
    campoChiave_ = CampoChiave;
    setHeaderLabels({DidascaliaCodice, DidascaliaDescrizione});
    const int cursore = righe.cursore();
    aggiungiRighe(righe, IndiceCodice, IndiceDescrizione);
    righe.setCursore(cursore);
}

void TcxKvaCustomListView::CaricaDaQuery(const RowSet& righe, int IndiceCodice, int IndiceDescrizione) {
    aggiungiRighe(righe, IndiceCodice, IndiceDescrizione);
}

void TcxKvaCustomListView::aggiungiRighe(const RowSet& righe, int indiceCodice, int indiceDescrizione) {
    for (int r = 0; r < righe.rowCount(); ++r)
        AggiungiElemento(righe.value(r, indiceCodice), righe.value(r, indiceDescrizione).toString());
    // Done once after the loop, because measuring a column for each added row would repeat the
    // work. The sections stay Interactive, so the user can still drag them.
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

void TcxKvaCustomListView::AggiungiElemento(const QVariant& Codice, const QString& Descrizione) {
    // Passing the tree as parent appends the item at the top level and gives the tree its
    // ownership.
    auto* voce = new QTreeWidgetItem(this, {Codice.toString(), Descrizione});
    // The text column holds only a string; the original QVariant is kept here so that Codice
    // returns the code with its own type.
    voce->setData(0, Qt::UserRole, Codice);
    voce->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Qt draws the check box only once a check state has been set, so the checkable flag alone
    // would not show one.
    voce->setCheckState(0, Qt::Unchecked);
}

void TcxKvaCustomListView::Svuota() { clear(); }

void TcxKvaCustomListView::impostaTutti(bool selezionato) {
    for (int i = 0; i < topLevelItemCount(); ++i) ImpostaSelezionato(i, selezionato);
}

void TcxKvaCustomListView::SelezionaTutto() {
    impostaTutti(true);
    // Set before the callback runs, so a handler that asks TuttiSelezionati already gets true.
    tuttiSelezionati_ = true;
    if (OnSelezionaTutto) OnSelezionaTutto();
}

void TcxKvaCustomListView::DeselezionaTutto() {
    impostaTutti(false);
    if (OnDeselezionaTutto) OnDeselezionaTutto();
}

// The index must lie between 0 and topLevelItemCount() - 1, as for the two methods below: outside
// that range topLevelItem returns null.
QVariant TcxKvaCustomListView::Codice(int i) const { return topLevelItem(i)->data(0, Qt::UserRole); }

bool TcxKvaCustomListView::Selezionato(int i) const {
    return topLevelItem(i)->checkState(0) == Qt::Checked;
}

void TcxKvaCustomListView::ImpostaSelezionato(int i, bool selezionato) {
    topLevelItem(i)->setCheckState(0, selezionato ? Qt::Checked : Qt::Unchecked);
}

QList<listaCodici::Elemento> TcxKvaCustomListView::Elementi() const {
    QList<listaCodici::Elemento> elementi;
    for (int i = 0; i < topLevelItemCount(); ++i) elementi.append({Codice(i), Selezionato(i)});
    return elementi;
}

FrammentoSql TcxKvaCustomListView::CondizioneIn() {
    return listaCodici::CondizioneIn(campoChiave_, Elementi(), tuttiSelezionati_);
}

QStringList TcxKvaCustomListView::ElementiSelezionati() const {
    return listaCodici::CodiciSelezionati(Elementi());
}
