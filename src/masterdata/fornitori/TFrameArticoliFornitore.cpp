/*
 * Builds the panel of a supplier's articles: an editable grid beside a tool box with the focused
 * article's supply data, its price breaks and two histories. Grids and field bindings point at row
 * sets held as members; functions of articoliFornitore read and change those rows, then the models
 * are refreshed and rigaArticoloCambiata ties fields, brands and prices to the focused row again.
 * Edits reach the host through cambiato, and aggiungiParti hands it the article and price rows for
 * saving. Dragging articles in works once creaRegistroArticoli has built the register.
 */
#include "masterdata/fornitori/TFrameArticoliFornitore.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormGraphic.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Valori.h"
#include "masterdata/fornitori/TFormImportaListinoFornitori.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace frame_articoli_fornitore {

// A code cell chosen from a list (the articles, the article's brands): a
// combo showing the list's columns; the choice goes to the frame, which
// fills the rest of the row.
class DelegatoElenco : public QStyledItemDelegate {
public:
    // The list comes as a function, not as rows, so it is fetched when an editor opens and can
    // change between two openings. Fields and headings go in pairs by position, and the code must
    // be the first field.
    DelegatoElenco(std::function<const RowSet&()> elenco, QStringList campi, QStringList intestazioni,
                   std::function<void(int riga, const QString& codice)> scelta, QObject* parent)
        : QStyledItemDelegate(parent), elenco_(std::move(elenco)), campi_(std::move(campi)),
          intestazioni_(std::move(intestazioni)), scelta_(std::move(scelta)) {}

    // Each editor gets its own copy of the list, owned by the combo and deleted with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->setModel(modello(c));
        auto* vista = new QTableView(c);
        vista->setSelectionBehavior(QAbstractItemView::SelectRows);
        vista->verticalHeader()->hide();
        vista->horizontalHeader()->setStretchLastSection(true);
        vista->setMinimumWidth(360);
        // The popup table shows every column, but the combo's own text, and so findText and
        // currentText, come from column 0. That is why the code has to be the first field.
        c->setView(vista);
        // commitData is a non-const signal while createEditor is const, hence the cast.
        auto* delegato = const_cast<DelegatoElenco*>(this);
        // activated fires for a user's pick and not for setCurrentIndex, so filling the editor in
        // setEditorData commits nothing.
        connect(c, &QComboBox::activated, delegato, [delegato, c] { emit delegato->commitData(c); });
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        // A code missing from the list gives index -1, an empty combo, and setModelData then
        // leaves the cell alone.
        c->setCurrentIndex(c->findText(indice.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        // Sorting can make the view's row differ from the row set's, and the callback works on the
        // row set, so the source row is read from its own role.
        const int riga = indice.data(KvaRowSetModel::RuoloRigaSorgente).toInt();
        // Nothing is written to the model here: the callback changes the row and refreshes the
        // grids. Picking the code already in the cell, such as A1 over A1, does nothing, so the
        // row is not marked as changed.
        if (c->currentIndex() >= 0 && c->currentText() != indice.data(Qt::EditRole).toString())
            scelta_(riga, c->currentText());
    }

private:
    // Copies the list as text, one item for each row and field: 3 brands with 3 fields make a 3 by
    // 3 model.
    QStandardItemModel* modello(QObject* parent) const {
        const RowSet& e = elenco_();
        auto* m = new QStandardItemModel(e.rowCount(), int(campi_.size()), parent);
        m->setHorizontalHeaderLabels(intestazioni_);
        for (int r = 0; r < e.rowCount(); ++r)
            for (int c = 0; c < campi_.size(); ++c)
                m->setItem(r, c, new QStandardItem(e.at(r, campi_[c]).asString()));
        return m;
    }

    // Called whenever an editor is created. It returns a reference, so the row set behind it must
    // outlive the call.
    std::function<const RowSet&()> elenco_;
    QStringList campi_;
    QStringList intestazioni_;
    std::function<void(int, const QString&)> scelta_;
};

// Shows only the rows the test lets through (a local filter over the row set).
void mostraSoloRighe(KvaGriglia* griglia, const std::function<bool(int)>& visibile) {
    const RowSet* rs = griglia->rowSet();
    if (!rs) return;
    for (int r = 0; r < rs->rowCount(); ++r) {
        // The test speaks in row set indexes while hiding needs the view's position, so each row
        // is mapped first; a row with no place in the view is skipped.
        const QModelIndex i = griglia->indiceVista(r);
        // Sets the state both ways, so a row hidden by an earlier filter shows again when it
        // passes. Hidden rows stay in the row set and are still there for saving.
        if (i.isValid()) griglia->vista()->setRowHidden(i.row(), i.parent(), !visibile(r));
    }
}

// The rows shown follow a local filter: applied again whenever the grid's rows change.
void seguiRighe(KvaGriglia* griglia, const std::function<void()>& applica) {
    // Hiding is a state of the view, not of the data: a model reset drops it and new rows come in
    // visible. The grid is the context of the connections, so they end with it.
    KvaRowSetModel* m = griglia->modello();
    QObject::connect(m, &QAbstractItemModel::modelReset, griglia, applica);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, griglia, applica);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, griglia, applica);
}

QLineEdit* campoInformazioni(QFormLayout* l, QWidget* parent, const char* nome, const QString& etichetta,
                             bool solaLettura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(solaLettura);
    l->addRow(etichetta, e);
    return e;
}

QSpinBox* annoStorico(QWidget* parent, const char* nome) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(nome));
    // The range must be set before the year: a spin box starts with 0 to 99, and setValue(2020)
    // would be cut to 99.
    s->setRange(1900, 2199);
    return s;
}

}  // namespace frame_articoli_fornitore

using namespace frame_articoli_fornitore;

TFrameArticoliFornitore::TFrameArticoliFornitore(OspiteFrameSoggetto ospite, QWidget* parent)
    : QWidget(parent), ospite_(std::move(ospite)) {
    setObjectName(QStringLiteral("tsArticoliFornitore"));
    // The bindings and the unit list must exist before creaInformazioni, which binds its fields to
    // the one and fills the purchase unit combo from the other.
    legami_ = new LegameCampi(this);
    unitaMisura_ = ListaLookup::crea(ConnessionePrincipale(),
                                     "SELECT codice_unita_misura, nome_unita_misura FROM unita_misura"
                                     " ORDER BY codice_unita_misura",
                                     QStringLiteral("codice_unita_misura"), QStringLiteral("nome_unita_misura"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(creaElenco(), 1);
    nbInfoArticoli = new QToolBox(this);
    nbInfoArticoli->setObjectName(QStringLiteral("NavBarInfoArticoli"));
    nbInfoArticoli->setMinimumWidth(380);
    nbInfoArticoli->addItem(creaInformazioni(), QStringLiteral("Informazioni per l'approvigionamento"));
    nbInfoArticoli->addItem(creaListino(), QStringLiteral("Listino Fornitore"));
    nbInfoArticoli->addItem(creaStoricoAcquisti(), QStringLiteral("Storico Acquisti"));
    nbInfoArticoli->addItem(creaStoricoOrdini(), QStringLiteral("Storico Ordini"));
    nbInfoArticoli->setCurrentIndex(0);
    layout->addWidget(nbInfoArticoli);
    // Comes after creaElenco, because the delegates are placed on columns looked up in the article
    // grid's model.
    creaDelegati();
    connect(legami_, &LegameCampi::modificato, this, &TFrameArticoliFornitore::cambiato);

    // Both histories start on the current accounting year; afterwards the two boxes are
    // independent.
    const int anno = KvaDBUtils::GetAnnoEsercizio(ConnessionePrincipale());
    editAnnoAcquisti->setValue(anno);
    editAnnoOrdini->setValue(anno);
    // Must come last, since loading touches all four grids and both link buttons. No supplier is
    // chosen yet; the run also leaves the fields unbound or bound to a real row, never to a stale
    // one.
    carica(QString());
}

TFrameArticoliFornitore::~TFrameArticoliFornitore() {
    // The bindings and grids let go of the rows before the members holding them go.
    legami_->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridArticoliFornitore, gridListinoFornitore, gridStoricoAcquisti, gridStoricoOrdini})
        g->impostaRowSet(nullptr);
}

// ---- building ---------------------------------------------------------------------------

QWidget* TFrameArticoliFornitore::creaElenco() {
    auto* pannello = new QWidget(this);
    auto* colonna = new QVBoxLayout(pannello);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* ricerca = new QHBoxLayout;
    editCercaArticolo = new QLineEdit(pannello);
    editCercaArticolo->setObjectName(QStringLiteral("editCercaArticolo"));
    editCercaMarca = new QLineEdit(pannello);
    editCercaMarca->setObjectName(QStringLiteral("editCercaMarca"));
    btnCercaArticoli = new QToolButton(pannello);
    btnCercaArticoli->setObjectName(QStringLiteral("btnCercaArticoli"));
    btnCercaArticoli->setText(QStringLiteral("Cerca"));
    btnImpostaPrincipale = new QPushButton(QStringLiteral("Imposta come Fornitore Principale"), pannello);
    btnImpostaPrincipale->setObjectName(QStringLiteral("btnImpostaPrincipale"));
    btnImportaArticoli = new QPushButton(QStringLiteral("Importa Articoli altro Fornitore"), pannello);
    btnImportaArticoli->setObjectName(QStringLiteral("btnImportaArticoli"));
    ricerca->addWidget(new QLabel(QStringLiteral("Cerca Codice/Descrizione"), pannello));
    ricerca->addWidget(editCercaArticolo, 2);
    ricerca->addWidget(new QLabel(QStringLiteral("Marca"), pannello));
    ricerca->addWidget(editCercaMarca, 1);
    ricerca->addWidget(btnCercaArticoli);
    ricerca->addStretch();
    ricerca->addWidget(btnImpostaPrincipale);
    ricerca->addWidget(btnImportaArticoli);
    colonna->addLayout(ricerca);

    auto* riga = new QHBoxLayout;
    gridArticoliFornitore = new KvaGriglia(pannello, QStringLiteral("gridArticoliFornitore"));
    gridArticoliFornitore->impostaRowSet(&articoli_);
    // Four columns can be edited. The article and brand codes are chosen from lists by the
    // delegates of creaDelegati, while the supplier's own code and description are typed; the
    // remaining columns describe the chosen article and brand.
    gridArticoliFornitore->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 110, {.modificabile = true}),
         colonnaGriglia("descrizione_articolo", "Descrizione", 200),
         colonnaGriglia("codice_marca", "Marca", 60, {.modificabile = true}),
         colonnaGriglia("nome_marca", "Nome Marca", 100),
         colonnaGriglia("codice_costruttore", "Part Number Costruttore", 120),
         colonnaGriglia("codice_articolo_fornitore", "Codice Articolo Fornitore", 120, {.modificabile = true}),
         colonnaGriglia("descrizione_articolo_fornitore", "Descrizione del Fornitore", 200, {.modificabile = true})});
    // The handler's answer tells whether the drop was taken; the drop position is ignored.
    gridArticoliFornitore->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return rilascioArticoli(p); });
    collegaModifiche(gridArticoliFornitore);
    connect(gridArticoliFornitore, &KvaGriglia::rigaCorrenteCambiata, this,
            &TFrameArticoliFornitore::rigaArticoloCambiata);
    // Covers sorting and reloading, after which the last confirmed filter has to be put on the
    // view again.
    seguiRighe(gridArticoliFornitore, [this] { applicaFiltro(); });

    FrameNavBarArticoliFornitore = new TFrameNavBarGriglia(pannello);
    FrameNavBarArticoliFornitore->setObjectName(QStringLiteral("FrameNavBarArticoliFornitore"));
    FrameNavBarArticoliFornitore->ImpostaGriglia(gridArticoliFornitore);
    FrameNavBarArticoliFornitore->ImpostaTitoloStampa(QStringLiteral("Articoli per Fornitore"));
    // Articles come by dragging them from the article registry.
    FrameNavBarArticoliFornitore->nbiAggiungi->setVisible(false);
    QAction* elimina = FrameNavBarArticoliFornitore->nbiElimina;
    // Removes all of the bar's own reactions to the delete action. Left connected, they would run
    // beside eliminaArticolo, which asks first and also deals with the article's prices.
    disconnect(elimina, &QAction::triggered, FrameNavBarArticoliFornitore, nullptr);
    connect(elimina, &QAction::triggered, this, [this] { ospite_.eseguiProtetto([this] { eliminaArticolo(); }); });
    riga->addWidget(gridArticoliFornitore, 1);
    riga->addWidget(FrameNavBarArticoliFornitore);
    colonna->addLayout(riga, 1);

    // Turns a method without arguments into a slot that runs it inside the host's eseguiProtetto,
    // as the other commands of the panel do. The method pointer is captured by value, because the
    // slot is called long after this function has returned.
    auto protetto = [this](void (TFrameArticoliFornitore::*metodo)()) {
        return [this, metodo] { ospite_.eseguiProtetto([this, metodo] { (this->*metodo)(); }); };
    };
    connect(btnCercaArticoli, &QToolButton::clicked, this, protetto(&TFrameArticoliFornitore::filtra));
    connect(editCercaArticolo, &QLineEdit::returnPressed, this, protetto(&TFrameArticoliFornitore::filtra));
    connect(editCercaMarca, &QLineEdit::returnPressed, this, protetto(&TFrameArticoliFornitore::filtra));
    connect(btnImpostaPrincipale, &QPushButton::clicked, this,
            protetto(&TFrameArticoliFornitore::impostaPrincipale));
    connect(btnImportaArticoli, &QPushButton::clicked, this, protetto(&TFrameArticoliFornitore::importaArticoli));
    return pannello;
}

QWidget* TFrameArticoliFornitore::creaInformazioni() {
    nbgInformazioni = new QWidget(this);
    nbgInformazioni->setObjectName(QStringLiteral("nbgInformazioni"));
    auto* l = new QFormLayout(nbgInformazioni);
    // The unit, purchase class and minimum quantity are shown but cannot be typed over; the fields
    // below them are open to edits.
    editUnitaMisura = campoInformazioni(l, nbgInformazioni, "editUnitaMisura", QStringLiteral("U.M."), true);
    editClasseAcquisto =
        campoInformazioni(l, nbgInformazioni, "editClasseAcquisto", QStringLiteral("Classe Acquisto"), true);
    editQuantitaMinima =
        campoInformazioni(l, nbgInformazioni, "editQuantitaMinima", QStringLiteral("Q.tà Minima"), true);
    editLottoMinimo = campoInformazioni(l, nbgInformazioni, "editLottoMinimo", QStringLiteral("Lotto Minimo"), false);
    editLeadTime = campoInformazioni(l, nbgInformazioni, "editLeadTime", QStringLiteral("Lead Time [gg]"), false);
    editTolleranza =
        campoInformazioni(l, nbgInformazioni, "editTolleranza", QStringLiteral("Tolleranza [%]"), false);
    editQuantitaConfezione =
        campoInformazioni(l, nbgInformazioni, "editQuantitaConfezione", QStringLiteral("Q.tà x Confezione"), false);
    comboUnitaMisuraAcquisto = new QComboBox(nbgInformazioni);
    comboUnitaMisuraAcquisto->setObjectName(QStringLiteral("comboUnitaMisuraAcquisto"));
    l->addRow(QStringLiteral("U.M. Acquisto"), comboUnitaMisuraAcquisto);
    editBarCodeFornitore =
        campoInformazioni(l, nbgInformazioni, "editBarCodeFornitore", QStringLiteral("Bar Code Fornitore"), false);
    // The field refuses a 51st character.
    editBarCodeFornitore->setMaxLength(50);
    cbPrincipale = new QCheckBox(QStringLiteral("Fornitore Pricipale"), nbgInformazioni);
    cbPrincipale->setObjectName(QStringLiteral("cbPrincipale"));
    l->addRow(cbPrincipale);
    cbFornitoreQualificato = new QCheckBox(QStringLiteral("Fornitore Qualificato"), nbgInformazioni);
    cbFornitoreQualificato->setObjectName(QStringLiteral("cbFornitoreQualificato"));
    l->addRow(cbFornitoreQualificato);

    // Bindings name columns, not rows: rigaArticoloCambiata later tells legami_ which row of
    // articoli_ they show and change. A new field therefore needs just its line here to follow the
    // focused article.
    legami_->testo(editUnitaMisura, "codice_unita_misura");
    legami_->testo(editClasseAcquisto, "codice_classe_acquisto");
    legami_->decimale(editQuantitaMinima, "quantita_minima", QString());
    legami_->decimale(editLottoMinimo, "lotto_minimo", QString());
    legami_->decimale(editLeadTime, "lead_time", QStringLiteral("0"));
    legami_->decimale(editTolleranza, "tolleranza_percent", QString());
    legami_->decimale(editQuantitaConfezione, "quantita_x_confezione", QString());
    legami_->lookup(comboUnitaMisuraAcquisto, "codice_unita_misura_acquisto", unitaMisura_);
    legami_->testo(editBarCodeFornitore, "bar_code_fornitore");
    legami_->booleano(cbPrincipale, "principale");
    legami_->booleano(cbFornitoreQualificato, "fornitore_qualificato");
    // Read only here: the supplier's qualification for the article is kept elsewhere.
    cbFornitoreQualificato->setEnabled(false);
    return nbgInformazioni;
}

QWidget* TFrameArticoliFornitore::creaListino() {
    nbgListino = new QWidget(this);
    nbgListino->setObjectName(QStringLiteral("nbgListino"));
    auto* l = new QHBoxLayout(nbgListino);
    gridListinoFornitore = new KvaGriglia(nbgListino, QStringLiteral("gridListinoFornitore"));
    gridListinoFornitore->impostaRowSet(&prezzi_);
    ColonnaGriglia prezzo = colonnaGriglia("prezzo_fornitore", "Prezzo Listino", 100, {.modificabile = true});
    // Without the main data module the price falls back to 5 decimals, so the panel can be built
    // without it.
    prezzo.formato.decimali = MDPrincipale ? MDPrincipale->NDecimali : 5;
    prezzo.formato.valuta = true;
    gridListinoFornitore->modello()->impostaColonne(
        {colonnaGriglia("quantita_da", "Quantità Minima", 90, {.modificabile = true}), prezzo,
         colonnaGriglia("sconto_fornitore", "Sconto [%]", 70, {.modificabile = true}),
         colonnaGriglia("data_inserimento", "Data", 90, {.modificabile = true})});
    collegaModifiche(gridListinoFornitore);
    // prezzi_ holds the breaks of all the supplier's articles, so those of other articles must be
    // hidden again whenever the grid's rows change.
    seguiRighe(gridListinoFornitore, [this] { mostraPrezzi(); });
    FrameNavBarListinoFornitore = new TFrameNavBarGriglia(nbgListino);
    FrameNavBarListinoFornitore->setObjectName(QStringLiteral("FrameNavBarListinoFornitore"));
    FrameNavBarListinoFornitore->ImpostaGriglia(gridListinoFornitore);
    FrameNavBarListinoFornitore->ImpostaTitoloStampa(QStringLiteral("Listino Fornitore"));
    QAction* aggiungi = FrameNavBarListinoFornitore->nbiAggiungi;
    // A new break takes the focused supplier article: the bar's own append knows none.
    disconnect(aggiungi, &QAction::triggered, FrameNavBarListinoFornitore, nullptr);
    // Only the append action is replaced; the bar's other actions keep their own behaviour.
    connect(aggiungi, &QAction::triggered, this, [this] { ospite_.eseguiProtetto([this] { nuovoPrezzo(); }); });
    l->addWidget(gridListinoFornitore, 1);
    l->addWidget(FrameNavBarListinoFornitore);
    return nbgListino;
}

QWidget* TFrameArticoliFornitore::creaStoricoAcquisti() {
    nbgStoricoAcquisti = new QWidget(this);
    nbgStoricoAcquisti->setObjectName(QStringLiteral("nbgStoricoAcquisti"));
    auto* l = new QVBoxLayout(nbgStoricoAcquisti);
    auto* comandi = new QHBoxLayout;
    btnMostraStoricoAcquisti = new QPushButton(QStringLiteral("Mostra"), nbgStoricoAcquisti);
    btnMostraStoricoAcquisti->setObjectName(QStringLiteral("btnMostraStoricoAcquisti"));
    editAnnoAcquisti = annoStorico(nbgStoricoAcquisti, "editAnnoAcquisti");
    ckSoloArticoloAcquisti = new QCheckBox(QStringLiteral("Solo Articolo Selezionato"), nbgStoricoAcquisti);
    ckSoloArticoloAcquisti->setObjectName(QStringLiteral("ckSoloArticoloAcquisti"));
    btnGraficoAcquisti = new QPushButton(QStringLiteral("Grafico"), nbgStoricoAcquisti);
    btnGraficoAcquisti->setObjectName(QStringLiteral("btnGraficoAcquisti"));
    // Matches the box beside it, which starts unticked; from then on the toggled connection below
    // keeps the two in step. The chart is meant for one article, and mostraGrafico tests the box
    // again.
    btnGraficoAcquisti->setEnabled(false);
    btnApriDDTIngresso = new QToolButton(nbgStoricoAcquisti);
    btnApriDDTIngresso->setObjectName(QStringLiteral("btnApriDDTIngresso"));
    btnApriDDTIngresso->setText(QStringLiteral("DDT Ingresso"));
    // The list type is spelled out because the braces mix several widget classes, from which no
    // common type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{btnMostraStoricoAcquisti, editAnnoAcquisti,
                                                      ckSoloArticoloAcquisti, btnGraficoAcquisti, btnApriDDTIngresso})
        comandi->addWidget(w);
    comandi->addStretch();
    l->addLayout(comandi);
    gridStoricoAcquisti = new KvaGriglia(nbgStoricoAcquisti, QStringLiteral("gridStoricoAcquisti"));
    // These rows serve the grid, the chart and the opening of a delivery note alike.
    gridStoricoAcquisti->impostaRowSet(&storicoAcquisti_);
    ColonnaGriglia prezzo = colonnaGriglia("prezzo_unitario", "Prezzo Unitario", 90);
    prezzo.formato.decimali = MDPrincipale ? MDPrincipale->NDecimali : 5;
    prezzo.formato.valuta = true;
    ColonnaGriglia costo = colonnaGriglia("costo", "Costo", 90);
    costo.formato.valuta = true;
    gridStoricoAcquisti->modello()->impostaColonne(
        {colonnaGriglia("data_ricevimento", "Data", 90), colonnaGriglia("quantita", "Quantità", 70),
         colonnaGriglia("id_ddt_ingresso", "DDT Ingresso", 80), prezzo,
         colonnaGriglia("sconto1", "Sc", 40), colonnaGriglia("data_bolla", "Data Bolla", 90),
         colonnaGriglia("anno", "anno", 50), costo});
    // History rows are for reading, so this model is not connected to cambiato.
    gridStoricoAcquisti->modello()->impostaSolaLettura(true);
    l->addWidget(gridStoricoAcquisti, 1);
    connect(ckSoloArticoloAcquisti, &QCheckBox::toggled, btnGraficoAcquisti, &QPushButton::setEnabled);
    connect(btnMostraStoricoAcquisti, &QPushButton::clicked, this,
            [this] { ospite_.eseguiProtetto([this] { mostraStoricoAcquisti(); }); });
    connect(btnGraficoAcquisti, &QPushButton::clicked, this,
            [this] { ospite_.eseguiProtetto([this] { mostraGrafico(); }); });
    connect(btnApriDDTIngresso, &QToolButton::clicked, this,
            [this] { ospite_.eseguiProtetto([this] { apriDDTIngresso(); }); });
    return nbgStoricoAcquisti;
}

// Built like the purchase history but without a chart, so its article box just narrows the query.
QWidget* TFrameArticoliFornitore::creaStoricoOrdini() {
    nbgStoricoOrdini = new QWidget(this);
    nbgStoricoOrdini->setObjectName(QStringLiteral("nbgStoricoOrdini"));
    auto* l = new QVBoxLayout(nbgStoricoOrdini);
    auto* comandi = new QHBoxLayout;
    btnMostraStoricoOrdini = new QPushButton(QStringLiteral("Mostra"), nbgStoricoOrdini);
    btnMostraStoricoOrdini->setObjectName(QStringLiteral("btnMostraStoricoOrdini"));
    editAnnoOrdini = annoStorico(nbgStoricoOrdini, "editAnnoOrdini");
    ckSoloArticoloOrdini = new QCheckBox(QStringLiteral("Solo Articolo Selezionato"), nbgStoricoOrdini);
    ckSoloArticoloOrdini->setObjectName(QStringLiteral("ckSoloArticoloOrdini"));
    btnApriOrdineFornitore = new QToolButton(nbgStoricoOrdini);
    btnApriOrdineFornitore->setObjectName(QStringLiteral("btnApriOrdineFornitore"));
    btnApriOrdineFornitore->setText(QStringLiteral("ID Ordine"));
    for (QWidget* w : std::initializer_list<QWidget*>{btnMostraStoricoOrdini, editAnnoOrdini, ckSoloArticoloOrdini,
                                                      btnApriOrdineFornitore})
        comandi->addWidget(w);
    comandi->addStretch();
    l->addLayout(comandi);
    gridStoricoOrdini = new KvaGriglia(nbgStoricoOrdini, QStringLiteral("gridStoricoOrdini"));
    gridStoricoOrdini->impostaRowSet(&storicoOrdini_);
    ColonnaGriglia prezzo = colonnaGriglia("prezzo_unitario", "Prezzo", 90);
    prezzo.formato.decimali = MDPrincipale ? MDPrincipale->NDecimali : 5;
    prezzo.formato.valuta = true;
    ColonnaGriglia costo = colonnaGriglia("costo", "Costo", 90);
    costo.formato.valuta = true;
    gridStoricoOrdini->modello()->impostaColonne(
        {colonnaGriglia("data_ordine", "Data", 90),
         colonnaGriglia("id_ordine_fornitore", "ID Ordine", 80), colonnaGriglia("quantita", "Qta", 70),
         prezzo, colonnaGriglia("sconto1", "Sconto", 50), costo});
    gridStoricoOrdini->modello()->impostaSolaLettura(true);
    l->addWidget(gridStoricoOrdini, 1);
    connect(btnMostraStoricoOrdini, &QPushButton::clicked, this,
            [this] { ospite_.eseguiProtetto([this] { mostraStoricoOrdini(); }); });
    connect(btnApriOrdineFornitore, &QToolButton::clicked, this,
            [this] { ospite_.eseguiProtetto([this] { apriOrdineFornitore(); }); });
    return nbgStoricoOrdini;
}

void TFrameArticoliFornitore::creaDelegati() {
    KvaRowSetModel* m = gridArticoliFornitore->modello();
    auto* articoli = new DelegatoElenco(
        [this]() -> const RowSet& {
            // The article list is read when first needed and then kept, so opening a second cell
            // costs no query. ricaricaListe clears the flag to have it read again.
            if (!elencoLetto_) {
                elencoArticoli_ = articoliFornitore::leggiElencoArticoli(ConnessionePrincipale());
                elencoLetto_ = true;
            }
            return elencoArticoli_;
        },
        {QStringLiteral("codice_articolo"), QStringLiteral("descrizione_articolo")},
        {QStringLiteral("Articolo"), QStringLiteral("Descrizione")},
        [this](int riga, const QString& codice) {
            // Row and code are copied into the inner function, so it does not depend on the
            // caller's references.
            ospite_.eseguiProtetto([=, this] { scegliArticolo(riga, codice); });
        },
        this);
    // The column is found by name, so reordering the grid's columns does not move the list to
    // another one. The view does not own its delegates; this frame does, as their parent.
    gridArticoliFornitore->vista()->setItemDelegateForColumn(m->colonnaDi(QStringLiteral("codice_articolo")), articoli);
    auto* marche = new DelegatoElenco(
        [this]() -> const RowSet& { return marche_; },
        {QStringLiteral("codice_marca"), QStringLiteral("nome_marca"), QStringLiteral("codice_costruttore")},
        {QStringLiteral("Marca"), QStringLiteral("Nome"), QStringLiteral("Part Number")},
        [this](int riga, const QString& marca) { ospite_.eseguiProtetto([=, this] { scegliMarca(riga, marca); }); },
        this);
    gridArticoliFornitore->vista()->setItemDelegateForColumn(m->colonnaDi(QStringLiteral("codice_marca")), marche);
}

// Used for the article and price grids, whose cells can be edited. Changes made by code on the row
// sets do not rely on it and call cambiato themselves.
void TFrameArticoliFornitore::collegaModifiche(KvaGriglia* griglia) {
    connect(griglia->modello(), &KvaRowSetModel::datiModificati, this, &TFrameArticoliFornitore::cambiato);
}

// The one way out for edits, whether from fields, grids or commands: the host is told first, then
// whoever listens to the signal.
void TFrameArticoliFornitore::cambiato() {
    ospite_.avvisaModifica();
    emit modificato();
}

// Called from outside with the window that will hold the dock, not by the constructor. Until then
// frameRegistroArticoli is unset, and both the drop handler and impostaMostraArticoli do nothing.
TFrameRegistroSpalla* TFrameArticoliFornitore::creaRegistroArticoli(TFormGestione* finestra) {
    TFrameRegistroSpalla* r = frameRegistroArticoli = finestra->aggiungiRegistro(
        QStringLiteral("Registro Articoli"), QStringLiteral("dockRegistroArticoli"),
        QStringLiteral("frameRegistroArticoli"), Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // The join gives one row for each supplier of an article, so an article with 3 suppliers would
    // be listed 3 times; DISTINCT over the article's own columns brings it down to 1. The LEFT
    // JOIN keeps articles that have no supplier.
    r->ImpostaCampi("DISTINCT codice_articolo,descrizione_articolo,codice_unita_misura");
    r->ImpostaTabella("articoli JOIN classi_articolo USING (codice_classe_articolo)"
                      " LEFT JOIN articoli_x_fornitore USING (codice_articolo)");
    // The first entry is also the one the combo shows once it is filled, so list and combo agree
    // from the start.
    r->ImpostaCondizioneFissa(articoliFornitore::condizioneMostraArticoli(articoliFornitore::VociMostraArticoli[0]));
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", QStringLiteral("Articolo"), true, true, 100);
    r->AggiungiColonna("descrizione_articolo", QStringLiteral("Descrizione"), false, true, 130);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", QStringLiteral("Codice o Descrizione"));
    r->AggiungiFiltroLookup("codice_classe_articolo", "codice_classe_articolo,nome_classe_articolo",
                            QStringLiteral("Classe Articolo"), "classi_articolo", QStringLiteral("Classe"));

    // The name must be the one passed to aggiungiRegistro above, since the dock is found by it.
    auto* dock = finestra->findChild<QDockWidget*>(QStringLiteral("dockRegistroArticoli"));
    auto* contenitore = new QWidget(dock);
    contenitore->setObjectName(QStringLiteral("pnlRegistroArticoli"));
    // A dock holds a single widget, so a container takes the register's place and the register
    // goes into it, under the combo.
    dock->setWidget(contenitore);
    auto* colonna = new QVBoxLayout(contenitore);
    colonna->setContentsMargins(0, 0, 0, 0);
    comboMostraArticoli = new QComboBox(contenitore);
    comboMostraArticoli->setObjectName(QStringLiteral("cbMostraArticoli"));
    comboMostraArticoli->addItems(articoliFornitore::VociMostraArticoli);
    auto* riga = new QHBoxLayout;
    riga->addWidget(new QLabel(QStringLiteral("Mostra Articoli"), contenitore));
    riga->addWidget(comboMostraArticoli, 1);
    colonna->addLayout(riga);
    colonna->addWidget(r, 1);
    // A widget moved to a new parent is hidden by Qt and has to be shown again.
    r->show();
    // Connected after the combo was filled, so the first entry becoming current does not trigger a
    // refresh before the register is opened.
    connect(comboMostraArticoli, &QComboBox::currentTextChanged, this,
            [this](const QString& voce) { ospite_.eseguiProtetto([this, voce] { impostaMostraArticoli(voce); }); });
    // Opened last, when the condition, columns and filters are in place.
    r->Apri();
    return r;
}

void TFrameArticoliFornitore::aggiungiParti(gestione::SalvataggioGestione& salvataggio) {
    // Wraps a part so that the grids are refreshed after its commit or its cancel. Both steps are
    // called without a test, so a part passed here must have both set. The wrapped steps hold this
    // frame, which must live as long as the save object can run them.
    auto aggiorna = [this](gestione::ParteSalvataggio p) {
        // The grids show the rows as they are after the commit or the cancel.
        auto conferma = p.conferma, annulla = p.annulla;
        // Calls the saved copy, not p.conferma, which now is this very function and would call
        // itself without end.
        p.conferma = [this, conferma] {
            conferma();
            aggiornaArticoli();
        };
        p.annulla = [this, annulla] {
            annulla();
            aggiornaArticoli();
        };
        return p;
    };
    // Articles are added before prices. Each part refreshes both grids after its own step, so the
    // second refresh shows the final state of both.
    salvataggio.aggiungi(aggiorna(articoliFornitore::parteArticoli(&articoli_)));
    salvataggio.aggiungi(aggiorna(articoliFornitore::partePrezzi(&prezzi_)));
}

// ---- loading --------------------------------------------------------------------------------

QString TFrameArticoliFornitore::fornitore() const { return ospite_.codice ? ospite_.codice() : QString(); }

void TFrameArticoliFornitore::carica(const QString& fornitore) {
    Connection& db = ConnessionePrincipale();
    // Replaces the rows behind the grid, which are articoli_ itself. Rows edited and not saved are
    // lost, so the caller must have dealt with them before.
    gridArticoliFornitore->modello()->sostituisci(articoliFornitore::leggiArticoli(db, fornitore));
    gridListinoFornitore->modello()->sostituisci(articoliFornitore::leggiPrezzi(db, fornitore));
    // The histories are emptied, not read: what they held belonged to the supplier shown before,
    // and a new query runs when the user asks for it.
    gridStoricoAcquisti->modello()->sostituisci(RowSet());
    gridStoricoOrdini->modello()->sostituisci(RowSet());
    const RegistroFinestre& registro = registroFinestre();
    // A link is offered only if the program has registered the window it opens; this is asked
    // again at each load.
    btnApriDDTIngresso->setVisible(registro.haFinestra(ClasseDDTIngresso));
    btnApriOrdineFornitore->setVisible(registro.haFinestra(ClasseOrdiniFornitore));
    // Called directly, because the focused row can keep its number, say 0 before and after, while
    // now being another supplier's article.
    rigaArticoloCambiata(gridArticoliFornitore->rigaCorrente());
}

// Drops the lists kept in memory: the articles are read again when a cell next needs them, and
// forgetting whose brands are held makes the call below read those of the focused article at once.
void TFrameArticoliFornitore::ricaricaListe() {
    legami_->ricaricaListe();
    elencoLetto_ = false;
    marcheDi_.clear();
    rigaArticoloCambiata(gridArticoliFornitore->rigaCorrente());
}

void TFrameArticoliFornitore::aggiornaArticoli() {
    // The position is noted before the refresh, which may move the focus.
    const int r = gridArticoliFornitore->rigaCorrente();
    gridArticoliFornitore->modello()->aggiorna();
    gridListinoFornitore->modello()->aggiorna();
    // The row may be gone after a cancel: with row 4 focused and 3 rows left, 4 < 3 fails and the
    // grid keeps the focus it chose itself.
    if (r >= 0 && r < articoli_.rowCount()) gridArticoliFornitore->impostaRigaCorrente(r);
    rigaArticoloCambiata(gridArticoliFornitore->rigaCorrente());
}

int TFrameArticoliFornitore::rigaCorrente() const { return gridArticoliFornitore->rigaCorrente(); }

// Ties everything that depends on the focused article to the given row of articoli_. It is also
// called by hand after changes that can leave the row number the same. Any index outside the rows,
// such as -1 for no focus, unbinds the fields, and carica() then loads them without a row.
void TFrameArticoliFornitore::rigaArticoloCambiata(int riga) {
    const bool c = riga >= 0 && riga < articoli_.rowCount();
    legami_->impostaRowSet(c ? &articoli_ : nullptr, c ? riga : 0);
    legami_->carica();
    const QString articolo = c ? articoli_.at(riga, "codice_articolo").asString() : QString();
    // The brand list follows the focused row's article.
    if (articolo != marcheDi_ || marche_.columnCount() == 0) {
        // Runs when the article differs from the one whose brands are held, so moving between rows
        // of the same article costs no query. The test on the columns catches the first run, when
        // both codes can be blank and equal though no list was read yet.
        marche_ = articoliFornitore::leggiMarcheArticolo(ConnessionePrincipale(), articolo);
        marcheDi_ = articolo;
    }
    mostraPrezzi();
}

void TFrameArticoliFornitore::mostraPrezzi() {
    // Gives indexes into prezzi_ for the focused article. The breaks of the other articles are
    // merely hidden and stay in the row set.
    const std::vector<int> suoi = articoliFornitore::prezziDi(prezzi_, articoli_, rigaCorrente());
    mostraSoloRighe(gridListinoFornitore,
                    [&suoi](int r) { return std::find(suoi.begin(), suoi.end(), r) != suoi.end(); });
    const int colonna = gridListinoFornitore->modello()->colonnaDi(QStringLiteral("quantita_da"));
    const QHeaderView* intestazione = gridListinoFornitore->vista()->header();
    // Sorting changes the model's layout, which calls this method again through seguiRighe. The
    // second time the header already shows ascending quantity, so the test fails and the chain
    // ends. Another order chosen on the header lasts until this method next runs.
    if (intestazione->sortIndicatorSection() != colonna || intestazione->sortIndicatorOrder() != Qt::AscendingOrder)
        gridListinoFornitore->vista()->sortByColumn(colonna, Qt::AscendingOrder);
}

// ---- supplier articles ---------------------------------------------------------------------

bool TFrameArticoliFornitore::rilascioArticoli(const PayloadRegistro& payload) {
    // Takes drops from this frame's own register alone, told apart by object name; returning false
    // leaves the rows untouched.
    if (!frameRegistroArticoli || payload.registro != frameRegistroArticoli->objectName() || payload.isEmpty())
        return false;
    // Only the first dragged row is used.
    const QVariant codice = payload.valore(0, QStringLiteral("codice_articolo"));
    if (codice.isNull() || !codice.isValid()) return false;
    const int r = articoliFornitore::aggiungiArticolo(ConnessionePrincipale(), articoli_, prezzi_, fornitore(), codice,
                                                      payload.valore(0, QStringLiteral("descrizione_articolo")),
                                                      payload.valore(0, QStringLiteral("codice_unita_misura")));
    // The row was added to articoli_ behind the model's back, so the model must be refreshed
    // before the focus can move to the new row.
    gridArticoliFornitore->modello()->aggiorna();
    gridArticoliFornitore->impostaRigaCorrente(r);
    // Binds the fields to the new row even if the focus change raised no signal.
    rigaArticoloCambiata(r);
    cambiato();
    return true;
}

void TFrameArticoliFornitore::scegliArticolo(int riga, const QString& codice) {
    if (riga < 0 || riga >= articoli_.rowCount()) return;
    // Reads the list if the delegate has not, or if ricaricaListe has dropped it since.
    if (!elencoLetto_) {
        elencoArticoli_ = articoliFornitore::leggiElencoArticoli(ConnessionePrincipale());
        elencoLetto_ = true;
    }
    // Stays an invalid QVariant if the code is not in the list, and is passed on like that.
    QVariant descrizione;
    for (int i = 0; i < elencoArticoli_.rowCount(); ++i)
        if (elencoArticoli_.at(i, "codice_articolo").asString() == codice)
            descrizione = elencoArticoli_.value(i, "descrizione_articolo");
    articoliFornitore::scegliArticolo(ConnessionePrincipale(), articoli_, prezzi_, riga, codice, descrizione);
    gridArticoliFornitore->modello()->rigaCambiata(riga);
    // The prices were handed to the change as well, so their grid is refreshed too, without naming
    // a single row.
    gridListinoFornitore->modello()->rigaCambiata();
    // The row number is the same but the article is not, so no focus signal can be counted on to
    // reload the fields, brands and prices.
    rigaArticoloCambiata(gridArticoliFornitore->rigaCorrente());
    cambiato();
}

// Lighter than scegliArticolo: the article stays, so the brand list still holds and just the price
// rows to show are picked again.
void TFrameArticoliFornitore::scegliMarca(int riga, const QString& marca) {
    if (riga < 0 || riga >= articoli_.rowCount()) return;
    articoliFornitore::impostaMarca(ConnessionePrincipale(), articoli_, prezzi_, riga, marca);
    gridArticoliFornitore->modello()->rigaCambiata(riga);
    gridListinoFornitore->modello()->rigaCambiata();
    mostraPrezzi();
    cambiato();
}

void TFrameArticoliFornitore::eliminaArticolo() {
    const int r = rigaCorrente();
    if (r < 0) return;
    if (Dlg::MessaggioDlg(QStringLiteral("Eliminare la riga selezionata?"), Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    // The fields must let go before the row is removed: with 3 rows and row 2 deleted, they would
    // point past the end, and with row 0 deleted, at another article. rigaArticoloCambiata binds
    // them again.
    legami_->impostaRowSet(nullptr);
    // Takes the price rows too, which is why both grids are refreshed afterwards.
    articoliFornitore::eliminaArticolo(articoli_, prezzi_, r);
    gridArticoliFornitore->modello()->aggiorna();
    gridListinoFornitore->modello()->aggiorna();
    rigaArticoloCambiata(gridArticoliFornitore->rigaCorrente());
    cambiato();
}

void TFrameArticoliFornitore::nuovoPrezzo() {
    const int a = rigaCorrente();
    // A price break needs an article to belong to, so nothing is added without a focused row.
    if (a < 0) return;
    const int r = articoliFornitore::nuovoPrezzo(prezzi_, articoli_, a);
    gridListinoFornitore->modello()->aggiorna();
    // r counts within prezzi_, and the grid can go to it only after the refresh above has made the
    // row known.
    gridListinoFornitore->impostaRigaCorrente(r);
    cambiato();
}

// ---- filter and primary supplier -------------------------------------------------------------

void TFrameArticoliFornitore::filtra() {
    // The filter is copied from the boxes on Enter or on the button. Text still being typed thus
    // has no effect when the grid applies the filter again after a sort or a reload.
    filtroTesto_ = editCercaArticolo->text();
    filtroMarca_ = editCercaMarca->text();
    applicaFiltro();
}

void TFrameArticoliFornitore::applicaFiltro() {
    mostraSoloRighe(gridArticoliFornitore, [this](int r) {
        return articoliFornitore::rigaNelFiltro(articoli_, r, filtroTesto_, filtroMarca_);
    });
}

// Collects the rows of articoli_ a bulk command should work on, in the order the grid gives. The
// filter is tested again here, so a row it hides cannot slip in.
std::vector<int> TFrameArticoliFornitore::righeFiltrate() const {
    std::vector<int> righe;
    for (int r : gridArticoliFornitore->righeVisualizzate())
        if (articoliFornitore::rigaNelFiltro(articoli_, r, filtroTesto_, filtroMarca_)) righe.push_back(r);
    return righe;
}

void TFrameArticoliFornitore::impostaPrincipale() {
    if (Dlg::MessaggioDlg(articoliFornitore::DomandaPrincipale, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    // The command covers all rows that pass the filter, not the focused one: if the filter leaves
    // 3 of 40 articles, 3 are handled. The rows are collected after the question, so they match
    // what is shown at that moment.
    const std::vector<int> righe = righeFiltrate();
    if (righe.empty()) {
        Dlg::MessaggioDlg(articoliFornitore::NessunArticoloPresente, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // A value still being typed in a field is confirmed first, because the refresh below loads the
    // fields again from the rows.
    legami_->confermaEditorAttivo();
    articoliFornitore::impostaPrincipale(ConnessionePrincipale(), articoli_, righe, fornitore());
    aggiornaArticoli();
}

// ---- import ----------------------------------------------------------------------------------

void TFrameArticoliFornitore::importaArticoli() {
    if (Dlg::MessaggioDlg(articoliFornitore::DomandaImportazione, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    // Read once, so that the check in the dialog, the copy and the reload all speak of the same
    // supplier.
    const QString destinazione = fornitore();
    // The dialog does not delete itself on closing, so its choice can be read after Esegui; the
    // pointer deletes it when this method ends, on an early return too.
    std::unique_ptr<TFormImportaListinoFornitori> dialogo(new TFormImportaListinoFornitori(window()));
    dialogo->CodiceFornitoreDestinazione = destinazione;
    if (dialogo->Esegui() != Dlg::EsitoOk) return;
    articoliFornitore::importa(ConnessionePrincipale(), destinazione, dialogo->CodiceFornitoreSorgente(),
                               dialogo->Opzioni());
    // The supplier's rows as the copy left them; edits not saved are gone.
    Connection& db = ConnessionePrincipale();
    // Unlike carica, this leaves the histories and the link buttons alone, as the supplier is the
    // same.
    gridArticoliFornitore->modello()->sostituisci(articoliFornitore::leggiArticoli(db, destinazione));
    gridListinoFornitore->modello()->sostituisci(articoliFornitore::leggiPrezzi(db, destinazione));
    rigaArticoloCambiata(gridArticoliFornitore->rigaCorrente());
}

// ---- histories, chart and links -----------------------------------------------------------------

QString TFrameArticoliFornitore::articoloStorico(bool solo) const {
    // There are three outcomes: the mark for all articles with the box unticked, the focused
    // article's code with it ticked, or a blank string when it is ticked and no row is focused.
    const int r = rigaCorrente();
    if (!solo) return articoliFornitore::TuttiGliArticoli;
    // With no supplier article focused there is nothing of "its" to show.
    return r >= 0 ? articoli_.at(r, "codice_articolo").asString() : QString();
}

void TFrameArticoliFornitore::mostraStoricoAcquisti() {
    const QString articolo = articoloStorico(ckSoloArticoloAcquisti->isChecked());
    // A blank article empties the grid without a query, instead of leaving the rows of an earlier
    // request on view.
    gridStoricoAcquisti->modello()->sostituisci(
        articolo.isEmpty() ? RowSet()
                           : articoliFornitore::leggiStoricoAcquisti(ConnessionePrincipale(), fornitore(), articolo,
                                                                      editAnnoAcquisti->value()));
}

void TFrameArticoliFornitore::mostraStoricoOrdini() {
    const QString articolo = articoloStorico(ckSoloArticoloOrdini->isChecked());
    // Same rule as for purchases: without an article to ask for, the old rows are cleared and no
    // query runs.
    gridStoricoOrdini->modello()->sostituisci(
        articolo.isEmpty() ? RowSet()
                           : articoliFornitore::leggiStoricoOrdini(ConnessionePrincipale(), fornitore(), articolo,
                                                                    editAnnoOrdini->value()));
}

void TFrameArticoliFornitore::mostraGrafico() {
    if (!ckSoloArticoloAcquisti->isChecked()) return;
    const int r = rigaCorrente();
    TFormGraphic grafico(window());
    grafico.ImpostaTitolo(articoliFornitore::TitoloGrafico +
                          (r >= 0 ? articoli_.at(r, "codice_articolo").asString() : QString()));
    // Plots the rows already in storicoAcquisti_, as the last request for the purchase history
    // left them; no query runs here.
    grafico.AggiungiSerie(storicoAcquisti_, QStringLiteral("data_ricevimento"), QStringLiteral("data_ricevimento"),
                          QStringLiteral("costo"), true, false);
    grafico.MostraModale();
}

void TFrameArticoliFornitore::apriDDTIngresso() {
    const int r = gridStoricoAcquisti->rigaCorrente();
    // Stops when no history row is focused or when the row carries no delivery note.
    if (r < 0 || storicoAcquisti_.value(r, "id_ddt_ingresso").isNull()) return;
    QWidget* finestra = registroFinestre().apri(ClasseDDTIngresso, window());
    // The cast gives null for a window that was not opened or is of another kind, and then no
    // record is looked for.
    if (auto* f = qobject_cast<TFormGestione*>(finestra))
        f->PosizionaSuRecord(QStringLiteral("id_ddt_ingresso"), storicoAcquisti_.at(r, "id_ddt_ingresso").asInteger(),
                             0);
}

void TFrameArticoliFornitore::apriOrdineFornitore() {
    const int r = gridStoricoOrdini->rigaCorrente();
    if (r < 0 || storicoOrdini_.value(r, "id_ordine_fornitore").isNull()) return;
    QWidget* finestra = registroFinestre().apri(ClasseOrdiniFornitore, window());
    auto* f = qobject_cast<TFormGestione*>(finestra);
    // Without a window of the expected kind there is neither a selector to set nor a record to
    // find.
    if (!f) return;
    // Every order ("Tutti gli ordini"), so the one asked for is listed.
    if (auto* tipologia = f->findChild<QComboBox*>(QStringLiteral("editTipologia"))) tipologia->setCurrentIndex(4);
    // Comes after the selector is set, since the order must be in the list to be found. The id is
    // passed as text here, while the delivery note's goes as an integer.
    f->PosizionaSuRecord(QStringLiteral("id_ordine_fornitore"), storicoOrdini_.at(r, "id_ordine_fornitore").asString(),
                         0);
}

void TFrameArticoliFornitore::impostaMostraArticoli(const QString& voce) {
    // The register is optional: a frame whose window never asked for it has no list to change.
    if (!frameRegistroArticoli) return;
    frameRegistroArticoli->ImpostaCondizioneFissa(articoliFornitore::condizioneMostraArticoli(voce));
    // The new condition is set first, so the refresh reads the list with it.
    frameRegistroArticoli->RefreshFiltro();
}
