/*
 * Builds a page with two tabs: three editable grids for the working week, the day categories and
 * the holidays, and twelve month calendars filled from the database. caricaPer reads the rows into
 * dati_, the grids edit them in place, and parteSalvataggio hands dati_ to the host's save. The
 * categories grid and the category choices in the other two grids go through categorie_, which
 * points at the page's own rows until impostaCategorie redirects it. The calendars take nothing
 * from dati_: CaricaCalendari queries the database again when their tab is shown, so edits still
 * pending don't appear there.
 */
#include "masterdata/azienda/TFrameOrariAziendali.h"
#include "core/Dialoghi.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/Calendari.h"
#include "core/controlli/TKvaCalendar.h"
#include "core/grid/DelegatoColore.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace orari_pagina {

// A day category, chosen among the rows of the categories shown (pending
// ones included), displayed by its name, stored by its id.
class DelegatoCategoria : public QStyledItemDelegate {
public:
    // Takes a function instead of a RowSet pointer because the page can switch to another set of
    // categories after the delegate is installed. Asking at each use means the delegate never
    // holds on to the old set.
    DelegatoCategoria(std::function<RowSet*()> categorie, QObject* parent)
        : QStyledItemDelegate(parent), categorie_(std::move(categorie)) {}

    // Ids are compared as text, so a number in one row set matches the same number held as a
    // string in the other. A null value, or an id with no matching category, falls through to the
    // base class and is shown as it stands.
    QString displayText(const QVariant& valore, const QLocale& locale) const override {
        const RowSet* c = categorie_();
        for (int i = 0; c && !valore.isNull() && i < c->rowCount(); ++i)
            if (c->at(i, "id_categoria").asString() == Campo(valore).asString())
                return c->at(i, "nome_categoria").asString();
        return QStyledItemDelegate::displayText(valore, locale);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* scelta = new QComboBox(parent);
        // Entry 0 carries a null value: choosing it clears the category. The categories therefore
        // start at entry 1, which setEditorData relies on.
        scelta->addItem(QString(), QVariant());
        if (const RowSet* c = categorie_())
            for (int i = 0; i < c->rowCount(); ++i)
                scelta->addItem(c->at(i, "nome_categoria").asString(), c->value(i, "id_categoria"));
        return scelta;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* scelta = static_cast<QComboBox*>(editor);
        const QString attuale = Campo(indice.data(Qt::EditRole)).asString();
        int posizione = 0;
        // The search starts at 1 to skip the empty entry. If the cell is empty or its id isn't in
        // the list, posizione stays 0 and the editor opens on the empty entry.
        for (int i = 1; i < scelta->count(); ++i)
            if (!attuale.isEmpty() && Campo(scelta->itemData(i)).asString() == attuale) posizione = i;
        scelta->setCurrentIndex(posizione);
    }
    // Stores the id kept as the entry's data. The base class would write the combo's text, which
    // is the category name, into an id column.
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    std::function<RowSet*()> categorie_;
};

}  // namespace orari_pagina

TFrameOrariAziendali::TFrameOrariAziendali(QWidget* parent) : QWidget(parent) {
    setObjectName("TFrameOrariAziendali");
    schede = new QTabWidget(this);
    schede->setObjectName("pcOrariAziendali");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(schede);
    // The grids are built first so that "Orari" is the first tab. creaCalendari must run before
    // CaricaCalendari, which indexes the twelve calendars without checking that they exist.
    creaOrari();
    creaCalendari();
    // Without the data module the page is still built, with blank calendars; the Show handling in
    // eventFilter makes the same test.
    if (MDPrincipale) CaricaCalendari();
}

TFrameOrariAziendali::~TFrameOrariAziendali() {
    // The grids outlive dati_ by the base's destructor: they let go of it first.
    for (KvaGriglia* g : {gridSettimana, gridCategorie, gridFestivita}) g->impostaRowSet(nullptr);
}

// Returns the grid and hands back its navigation bar through barra. An edit in the grid ends in
// avvisaModifica, which is how the host learns that there is something to save.
KvaGriglia* TFrameOrariAziendali::creaGriglia(QWidget* riquadro, const QString& nome, TFrameNavBarGriglia*& barra) {
    auto* griglia = new KvaGriglia(riquadro, nome);
    griglia->vista()->setSortingEnabled(false);
    griglia->vista()->header()->setSectionsMovable(false);
    barra = new TFrameNavBarGriglia(riquadro);
    // Drops the leading "grid" from the name: "gridCategorieGiorno" gives "navBarCategorieGiorno".
    // A name with another prefix would lose its first four letters all the same.
    barra->setObjectName("navBar" + nome.mid(4));
    barra->ImpostaGriglia(griglia);
    // Rows are only added and deleted here.
    barra->nbgStampe->setVisible(false);
    barra->nbgGriglia->setVisible(false);
    auto* layout = new QHBoxLayout(riquadro);
    layout->addWidget(griglia, 1);
    layout->addWidget(barra);
    connect(griglia->modello(), &KvaRowSetModel::datiModificati, this, [this] { avvisaModifica(); });
    return griglia;
}

void TFrameOrariAziendali::creaOrari() {
    paginaOrari = new QWidget(schede);
    paginaOrari->setObjectName("tsOrari");
    schede->addTab(paginaOrari, "Orari");
    auto* layout = new QVBoxLayout(paginaOrari);
    // Each box is added with the same stretch factor, so the three grids share the height of the
    // tab.
    auto riquadro = [&](const char* nome, const QString& titolo) {
        auto* r = new QGroupBox(titolo, paginaOrari);
        r->setObjectName(nome);
        layout->addWidget(r, 1);
        return r;
    };
    gridSettimana = creaGriglia(riquadro("gbSettimanaLavorativa", "Settimana Lavorativa"), "gridSettimanaLavorativa",
                                navBarSettimana);
    gridCategorie = creaGriglia(riquadro("gbCategorieGiorno", "Categorie Giorno"), "gridCategorieGiorno",
                                navBarCategorie);
    gridFestivita =
        creaGriglia(riquadro("gbAltreFestivita", "Altre Festività"), "gridAltreFestivita", navBarFestivita);

    gridSettimana->impostaRowSet(&dati_.settimana);
    gridCategorie->impostaRowSet(categorie_);
    gridFestivita->impostaRowSet(&dati_.festivita);
    // Captures the page, not the current pointer, so both category delegates follow a later
    // impostaCategorie without being reinstalled.
    auto categorie = [this] { return categorie_; };

    gridSettimana->modello()->impostaColonne(
        {{.campo = "nome_giorno", .didascalia = "Giorno", .larghezza = 120},
         {.campo = "id_categoria", .didascalia = "Categoria", .larghezza = 150},
         {.campo = "ore_lavorative", .didascalia = "Ore Lavoro", .larghezza = 90},
         {.campo = "id_giorno", .didascalia = "id_giorno", .visibile = false}});
    // Column 1 is the place of id_categoria in the list above. The delegates are tied to
    // positions, so a column inserted before it means changing this number too.
    gridSettimana->vista()->setItemDelegateForColumn(1, new orari_pagina::DelegatoCategoria(categorie, gridSettimana));
    // id_giorno is hidden but is the row's identity: a new day takes the next one.
    gridSettimana->modello()->impostaNuovaRiga([](RowSet& righe, int riga) {
        // Takes the highest id_giorno plus one: with days 1 to 7 present the new row gets 8.
        // Starting from 0 makes 1 the lowest number that can be handed out.
        int massimo = 0;
        for (int i = 0; i < righe.rowCount(); ++i) massimo = std::max(massimo, righe.at(i, "id_giorno").asInteger());
        righe.setValue(riga, "id_giorno", massimo + 1);
    });

    gridCategorie->modello()->impostaColonne(
        {{.campo = "id_categoria", .didascalia = "ID", .larghezza = 60},
         {.campo = "nome_categoria", .didascalia = "Nome", .larghezza = 150},
         {.campo = "colore_categoria", .didascalia = "Colore", .larghezza = 80}});
    // Position 2 is colore_categoria in the list above.
    gridCategorie->vista()->setItemDelegateForColumn(2, new DelegatoColore(gridCategorie));

    gridFestivita->modello()->impostaColonne(
        {{.campo = "nome_festivita", .didascalia = "Festività", .larghezza = 150},
         {.campo = "giorno", .didascalia = "Giorno", .larghezza = 60},
         {.campo = "mese", .didascalia = "Mese", .larghezza = 60},
         {.campo = "id_categoria", .didascalia = "Categoria", .larghezza = 150},
         {.campo = "ore_lavorative", .didascalia = "Ore Lavoro", .larghezza = 90}});
    // Here id_categoria is the fourth column, hence 3 and not 1 as in the week grid.
    gridFestivita->vista()->setItemDelegateForColumn(3, new orari_pagina::DelegatoCategoria(categorie, gridFestivita));
}

void TFrameOrariAziendali::creaCalendari() {
    paginaCalendario = new QWidget(schede);
    paginaCalendario->setObjectName("tsCalendario");
    schede->addTab(paginaCalendario, "Calendario");
    // Calendars and labels are appended in month order, so month m sits at index m - 1 in both
    // lists: March is at index 2. The other methods depend on this.
    for (int mese = 1; mese <= 12; ++mese) {
        auto* calendario = new TKvaCalendar(paginaCalendario);
        calendario->setObjectName(QStringLiteral("Calendario%1").arg(mese));
        auto* etichetta = new QLabel(orari::nomeMese(mese), paginaCalendario);
        etichetta->setObjectName(QStringLiteral("EtichettaMese%1").arg(mese));
        calendari_ << calendario;
        etichette_ << etichetta;
    }
    disponiCalendari();
    // Shown means refilled: what the last save stored is what the tab shows.
    paginaCalendario->installEventFilter(this);
}

// The calendars have no layout manager: their places are computed from the size of the tab, so
// this must run again at each resize. It indexes both lists directly and may be called only once
// the twelve months exist.
void TFrameOrariAziendali::disponiCalendari() {
    for (int mese = 1; mese <= 12; ++mese) {
        calendari_[mese - 1]->setGeometry(orari::posizioneMese(mese, paginaCalendario->size()));
        etichette_[mese - 1]->setGeometry(orari::posizioneEtichettaMese(mese, paginaCalendario->size()));
    }
}

bool TFrameOrariAziendali::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == paginaCalendario) {
        // The tab has no size of its own until it is laid out: the grids
        // follow it rather than the size the window had when created.
        if (evento->type() == QEvent::Resize) disponiCalendari();
        if (evento->type() == QEvent::Show && MDPrincipale) CaricaCalendari();
    }
    // The events are only observed. The base class's answer lets them go on to the tab, which
    // still handles its own resize and show.
    return QWidget::eventFilter(oggetto, evento);
}

// Months count from 1, so Calendario(1) is January; 0 or 13 gives null instead of an index outside
// the list.
TKvaCalendar* TFrameOrariAziendali::Calendario(int mese) const {
    return mese >= 1 && mese <= calendari_.size() ? calendari_[mese - 1] : nullptr;
}

QLabel* TFrameOrariAziendali::EtichettaMese(int mese) const {
    return mese >= 1 && mese <= etichette_.size() ? etichette_[mese - 1] : nullptr;
}

void TFrameOrariAziendali::CaricaCalendari() {
    // Read at every filling, so a window left open over New Year's Eve shows
    // the new year the next time the tab is shown.
    annoCalendario_ = ConnessionePrincipale().oggi().year();
    // One read per month. The month, the background and the cleared days are set before the loop
    // over the days, so that what an earlier filling put on a day isn't left behind when the
    // database no longer returns that day.
    for (int mese = 1; mese <= 12; ++mese) {
        TKvaCalendar* calendario = calendari_[mese - 1];
        calendario->ImpostaMese(annoCalendario_, mese);
        calendario->ImpostaColore(Qt::white);
        calendario->AzzeraGiorni();
        for (const orari::GiornoCalendario& g : orari::giorniDelMese(ConnessionePrincipale(), mese, annoCalendario_))
            calendario->ImpostaGiorno(g.giorno, g.stato, g.colore);
    }
}

// Null goes back to the page's own rows. The row set stays the caller's: it must outlive its use
// here, or be replaced first. The grid has to be given the new pointer, while the category
// delegates ask for it themselves.
void TFrameOrariAziendali::impostaCategorie(RowSet* categorie) {
    categorie_ = categorie ? categorie : &dati_.categorie;
    gridCategorie->impostaRowSet(categorie_);
    mostraRighe();
}

// The new rows are assigned into the same row set objects, so the pointers held by the grids stay
// good; the models only have to be told to show them again, which mostraRighe does last.
void TFrameOrariAziendali::caricaPer(const gestione::ChiaviRecord&) {
    // The working time is the firm's, not the record's: the keys select nothing.
    dati_.settimana = orari::leggiSettimana(ConnessionePrincipale());
    dati_.festivita = orari::leggiFestivita(ConnessionePrincipale());
    // Borrowed categories are loaded by their owner; reading them here would fill a set that isn't
    // on screen.
    if (categorie_ == &dati_.categorie) dati_.categorie = orari::leggiCategorie(ConnessionePrincipale());
    mostraRighe();
}

void TFrameOrariAziendali::mostraRighe() {
    for (KvaGriglia* g : {gridSettimana, gridCategorie, gridFestivita}) g->modello()->aggiorna();
}

void TFrameOrariAziendali::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The categories may have changed on the lookup-tables page meanwhile.
    gridCategorie->modello()->aggiorna();
}

// The categories don't count as a change of this page, since its save part doesn't write them.
bool TFrameOrariAziendali::modificato() const {
    return dati_.settimana.hasPendingUpdates() || dati_.festivita.hasPendingUpdates();
}

gestione::ParteSalvataggio TFrameOrariAziendali::parteSalvataggio() {
    gestione::ParteSalvataggio parte = orari::parteOrari(dati_);
    // Rows given back to their read state must show as such.
    parte.annulla = [this, annulla = parte.annulla] {
        // This is the function that orari::parteOrari supplied, copied into the capture before
        // parte.annulla was replaced. It runs first because the grids must be refreshed from rows
        // already restored.
        annulla();
        mostraRighe();
    };
    return parte;
}
