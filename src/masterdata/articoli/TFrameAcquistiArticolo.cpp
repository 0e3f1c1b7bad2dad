/*
 * Shows and edits the purchasing side of an article: its makes, its suppliers with supply data and
 * price breaks, past purchases and consumption. apri reads makes and suppliers and chiudi empties
 * the frame, while history and consumption are read only when their buttons are pressed. The
 * supplier grid leads: its current row feeds the bound fields and the price grid, and a changed
 * supplier or make is carried into prices already loaded. The article's code and units come from
 * callbacks in articolo_, so they are asked for at the moment of use. Edits stay in the frame's
 * row sets until the parts given by partiSalvataggio are run.
 */
#include "masterdata/articoli/TFrameAcquistiArticolo.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormGraphic.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Valori.h"
#include "masterdata/articoli/AcquistiArticolo.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBox>
#include <QTreeView>
#include <QVBoxLayout>

// Used both to open the window and to ask the registry whether it exists; without it the "Apri
// DDT" button is hidden.
const QString TFrameAcquistiArticolo::ClasseDDTIngresso = QStringLiteral("TFormIngressoDDT");
// rilascioFornitore takes drops from this register only.
const QString TFrameAcquistiArticolo::RegistroFornitori = QStringLiteral("FrameRegistroFornitori");

namespace {

// A grid cell chosen from a list (code and description): the code is stored.
// The list's first entry is empty, so a cell can be emptied; typed text finds
// its entry without regard to case, by the whole entry or by the code.
class AcquistiDelegatoLista : public QStyledItemDelegate {
public:
    using Lista = std::function<const RowSet*()>;
    using Scelta = std::function<void(int rigaSorgente, const QVariant& codice)>;

    // With a scelta the delegate only reports the chosen code and the callback does the writing;
    // without one it writes the cell through the model. The list is a function, called each time
    // an editor opens, so rows added in the meantime are offered.
    AcquistiDelegatoLista(QObject* parent, Lista lista, QString codice, QString descrizione, Scelta scelta = {})
        : QStyledItemDelegate(parent), lista_(std::move(lista)), codice_(std::move(codice)),
          descrizione_(std::move(descrizione)), scelta_(std::move(scelta)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        // Without NoInsert, pressing Enter on typed text would add that text to the list as an
        // entry of its own, with no code behind it.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        c->completer()->setCompletionMode(QCompleter::PopupCompletion);
        // The empty entry must stay at index 0: setEditorData falls back on it and voceDigitata
        // returns 0 for empty text.
        c->addItem(QString(), QVariant());
        const RowSet* righe = lista_ ? lista_() : nullptr;
        for (int i = 0; righe && i < righe->rowCount(); ++i) {
            const QString codice = righe->at(i, codice_).asString();
            const QString descrizione = righe->at(i, descrizione_).asString();
            // The code travels as item data and the label is only for reading: code M1 with
            // description Steel shows "M1 - Steel", and without a description just "M1".
            c->addItem(descrizione.isEmpty() ? codice : codice + QStringLiteral(" - ") + descrizione, codice);
        }
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const QString attuale = index.data(KvaRowSetModel::RuoloValore).toString();
        // findData gives -1 for a code that is not in the list, and the editor then opens on the
        // empty entry.
        c->setCurrentIndex(std::max(0, c->findData(attuale)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const int voce = voceDigitata(c);
        if (voce < 0) return;   // text that names no entry leaves the cell as it was
        const QVariant codice = c->itemData(voce);
        // The callback gets the row number in the row set, not the one on screen, because it works
        // on the rows directly. In the other branch the empty entry is written as null, not as an
        // empty string.
        if (scelta_) scelta_(index.data(KvaRowSetModel::RuoloRigaSorgente).toInt(), codice);
        else model->setData(index, codice.isNull() ? QVariant() : codice, Qt::EditRole);
    }

private:
    // Finds the entry meant by the text, trying the whole label before the code. With an entry "M1
    // - Steel", the text "m1 - steel" is found by label and "m1" by code, while "ste" gives -1.
    // Empty text is entry 0.
    static int voceDigitata(const QComboBox* c) {
        const QString testo = c->currentText().trimmed();
        if (testo.isEmpty()) return 0;
        const int intera = c->findText(testo, Qt::MatchFixedString);
        if (intera >= 0) return intera;
        // Starts at 1 because entry 0 carries no code.
        for (int i = 1; i < c->count(); ++i)
            if (c->itemData(i).toString().compare(testo, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    Lista lista_;
    QString codice_;
    QString descrizione_;
    Scelta scelta_;
};

// Shared by the monthly column and the three totals, so the same quantity is written alike in both
// places.
const QString AcquistiMascheraConsumi = QStringLiteral("#,##0.00;-#,##0.00");

QLineEdit* acquistiCasella(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Stili::applica(e, "StileControlliReadOnly");
    return e;
}

}  // namespace

TFrameAcquistiArticolo::TFrameAcquistiArticolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameAcquistiArticolo"));
    // Must exist before creaFornitori runs, which calls creaInformazioni to bind its fields to it.
    legamiInformazioni_ = new LegameCampi(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sopra = new QHBoxLayout;
    sopra->addWidget(creaMarche(), 1);
    sopra->addWidget(creaConsumi(), 1);
    layout->addLayout(sopra);
    layout->addWidget(creaFornitori(), 1);
}

TFrameAcquistiArticolo::~TFrameAcquistiArticolo() {
    // The bindings point into fornitori_, a member that is destroyed before the child objects are,
    // so they are released first.
    legamiInformazioni_->impostaRowSet(nullptr);
    // The grids let go of the rows before the members holding them go; the
    // supplier grid first, while its detail grid (now in the side bar) is alive.
    delete gridFornitori;
    for (KvaGriglia* g : {gridListinoFornitore, gridMarcheArticolo, gridStoricoAcquisti, gridConsumoMensile})
        g->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------------------

QWidget* TFrameAcquistiArticolo::creaMarche() {
    auto* gruppo = new QGroupBox(QStringLiteral("Marche"), this);
    gruppo->setObjectName(QStringLiteral("gbMarcheArticolo"));
    auto* riga = new QHBoxLayout(gruppo);
    gridMarcheArticolo = new KvaGriglia(gruppo, QStringLiteral("gridMarcheArticolo"));
    gridMarcheArticolo->impostaRowSet(&marche_);
    gridMarcheArticolo->modello()->impostaColonne(
        {{.campo = "codice_articolo", .visibile = false},
         {.campo = "codice_marca", .didascalia = "Marca", .larghezza = 110},
         {.campo = "codice_costruttore", .didascalia = "Part Number Costruttore", .larghezza = 200}});
    KvaRowSetModel* modello = gridMarcheArticolo->modello();
    // The article code is in a hidden column the user cannot fill. It is asked for when the row is
    // added, so it belongs to the article open at that moment.
    modello->impostaNuovaRiga([this](RowSet& righe, int r) { righe.setValue(r, "codice_articolo", codiceArticolo()); });
    // The column is looked up by name, so the delegate can be set only after impostaColonne has
    // defined the columns.
    gridMarcheArticolo->vista()->setItemDelegateForColumn(
        modello->colonnaDi("codice_marca"),
        new AcquistiDelegatoLista(this, [this] { return &elencoMarche_; }, "codice_marca", "nome_marca"));
    connect(modello, &KvaRowSetModel::datiModificati, this, &TFrameAcquistiArticolo::modificato);
    FrameNavBarMarche = new TFrameNavBarGriglia(gruppo);
    FrameNavBarMarche->setObjectName(QStringLiteral("FrameNavBarMarche"));
    FrameNavBarMarche->ImpostaGriglia(gridMarcheArticolo);
    FrameNavBarMarche->ImpostaTitoloStampa(QStringLiteral("Marche"));
    riga->addWidget(gridMarcheArticolo, 1);
    riga->addWidget(FrameNavBarMarche);
    return gruppo;
}

QWidget* TFrameAcquistiArticolo::creaConsumi() {
    gbConsumi = new QGroupBox(QStringLiteral("Consumi"), this);
    gbConsumi->setObjectName(QStringLiteral("gbConsumi"));
    auto* riga = new QHBoxLayout(gbConsumi);
    auto* figure = new QGridLayout;
    edConsumoSemestrale = acquistiCasella(gbConsumi, "edConsumoSemestrale");
    edConsumoAnnuale = acquistiCasella(gbConsumi, "edConsumoAnnuale");
    edConsumoBiennale = acquistiCasella(gbConsumi, "edConsumoBiennale");
    const int anno = ConnessionePrincipale().oggi().year();
    const QList<std::pair<QString, QLineEdit*>> voci{{QStringLiteral("Ultimi 6 mesi"), edConsumoSemestrale},
                                                     {QStringLiteral("Ultimo anno"), edConsumoAnnuale},
                                                     {QStringLiteral("Ultimi 2 anni"), edConsumoBiennale}};
    for (int i = 0; i < voci.size(); ++i) {
        auto* etichetta = new QLabel(voci[i].first, gbConsumi);
        etichetta->setBuddy(voci[i].second);
        // Row i shows the year i + 1 before the current one: with a current year of 2024 the rows
        // read 2023, 2022 and 2021. The labels are written once here and do not change with
        // CalcolaConsumi.
        auto* annoEtichetta = new QLabel(QString::number(anno - i - 1), gbConsumi);
        annoEtichetta->setObjectName(QStringLiteral("lblAnnoConsumi%1").arg(i + 1));
        labelAnniConsumi << annoEtichetta;
        figure->addWidget(etichetta, i, 0);
        figure->addWidget(voci[i].second, i, 1);
        figure->addWidget(annoEtichetta, i, 2);
    }
    btnCalcolaAndamentoMensileAcquisti = new QPushButton(QStringLiteral("Calcola Consumi"), gbConsumi);
    btnCalcolaAndamentoMensileAcquisti->setObjectName(QStringLiteral("btnCalcolaAndamentoMensileAcquisti"));
    figure->addWidget(btnCalcolaAndamentoMensileAcquisti, 3, 0, 1, 3);
    figure->setRowStretch(4, 1);
    connect(btnCalcolaAndamentoMensileAcquisti, &QPushButton::clicked, this,
            [this] { eseguiGestito([this] { CalcolaConsumi(); }); });

    auto* mensile = new QGroupBox(QStringLiteral("Andamento Mensile"), gbConsumi);
    auto* colonna = new QVBoxLayout(mensile);
    gridConsumoMensile = new KvaGriglia(mensile, QStringLiteral("gridConsumoMensile"));
    gridConsumoMensile->impostaRowSet(&consumoMensile_);
    FormatoColonna formato;
    formato.maschera = AcquistiMascheraConsumi;
    gridConsumoMensile->modello()->impostaColonne(
        {{.campo = "id_mese", .visibile = false},
         {.campo = "mese", .didascalia = "Mese", .modificabile = false, .larghezza = 100},
         {.campo = "consumo", .didascalia = "Consumo", .modificabile = false, .larghezza = 100, .formato = formato}});
    gridConsumoMensile->modello()->impostaSolaLettura(true);
    colonna->addWidget(gridConsumoMensile);
    riga->addLayout(figure);
    riga->addWidget(mensile, 1);
    return gbConsumi;
}

QWidget* TFrameAcquistiArticolo::creaFornitori() {
    auto* gruppo = new QGroupBox(QStringLiteral("Fornitori"), this);
    gruppo->setObjectName(QStringLiteral("gbFornitoriArticolo"));
    auto* riga = new QHBoxLayout(gruppo);
    gridFornitori = new KvaGriglia(gruppo, QStringLiteral("cxGridFornitoriArticolo"));
    gridFornitori->impostaRowSet(&fornitori_);
    gridFornitori->modello()->impostaColonne(
        {{.campo = "codice_articolo", .visibile = false},
         {.campo = "codice_soggetto", .didascalia = "Fornitore", .larghezza = 90},
         {.campo = "nome_soggetto", .didascalia = "Ragione Sociale Fornitore", .modificabile = false, .larghezza = 180},
         {.campo = "codice_marca", .didascalia = "Marca", .larghezza = 80},
         {.campo = "codice_articolo_fornitore", .didascalia = "Codice Articolo Fornitore", .larghezza = 140},
         {.campo = "principale", .didascalia = "Principale", .larghezza = 70},
         {.campo = "codice_unita_misura_acquisto", .didascalia = "U.M. Acquisto", .larghezza = 80},
         {.campo = "codice_unita_misura", .didascalia = "U.M.", .modificabile = false, .larghezza = 50},
         {.campo = "quantita_minima", .didascalia = "Scorta Min", .modificabile = false, .larghezza = 80},
         {.campo = "codice_classe_acquisto", .didascalia = "Classe Acquisto", .modificabile = false, .larghezza = 90}});
    KvaRowSetModel* modello = gridFornitori->modello();
    // New rows start with the article's code and its unit of measure; without a unit callback the
    // unit is null.
    modello->impostaNuovaRiga([this](RowSet& righe, int r) {
        acquistiArticolo::nuovaRigaFornitore(righe, r, codiceArticolo(),
                                             articolo_.unitaMisura ? articolo_.unitaMisura() : QVariant());
    });
    QTreeView* vista = gridFornitori->vista();
    // Supplier and make go through callbacks because a choice there changes more than its own
    // cell: the supplier's name, possibly the make list, and the prices already loaded. The
    // purchase unit further down has no such effects and is written directly.
    vista->setItemDelegateForColumn(
        modello->colonnaDi("codice_soggetto"),
        new AcquistiDelegatoLista(
            this, [this] { return &elencoFornitori_; }, "codice_soggetto", "nome_soggetto",
            [this](int r, const QVariant& codice) { SceltaFornitore(r, codice); }));
    vista->setItemDelegateForColumn(
        modello->colonnaDi("codice_marca"),
        new AcquistiDelegatoLista(
            this, [this] { return &marche_; }, "codice_marca", "codice_costruttore",
            [this](int r, const QVariant& codice) { SceltaMarca(r, codice); }));
    vista->setItemDelegateForColumn(
        modello->colonnaDi("codice_unita_misura_acquisto"),
        new AcquistiDelegatoLista(this, [this] { return &unitaAcquisto_; }, "codice_unita_misura",
                                  "nome_unita_misura"));
    connect(modello, &KvaRowSetModel::datiModificati, this, &TFrameAcquistiArticolo::datiFornitoriCambiati);
    connect(gridFornitori, &KvaGriglia::rigaCorrenteCambiata, this, &TFrameAcquistiArticolo::fornitoreCambiato);
    // Lets eventFilter see the Delete key before the view does.
    vista->installEventFilter(this);
    gridFornitori->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioFornitore(p); });

    FrameNavBarInformazioneFornitori = new TFrameNavBarGriglia(gruppo);
    FrameNavBarInformazioneFornitori->setObjectName(QStringLiteral("FrameNavBarInformazioneFornitori"));
    FrameNavBarInformazioneFornitori->ImpostaGriglia(gridFornitori);
    FrameNavBarInformazioneFornitori->ImpostaTitoloStampa(QStringLiteral("Fornitori"));
    QAction* aggiungi = FrameNavBarInformazioneFornitori->nbiAggiungi;
    // The bar's own handler is taken off because AggiungiFornitore calls nbiAggiungiClick itself.
    // With both connected, one click would add two rows.
    disconnect(aggiungi, &QAction::triggered, FrameNavBarInformazioneFornitori, nullptr);
    connect(aggiungi, &QAction::triggered, this, [this] { AggiungiFornitore(); });

    NavBarInfoAcquisti = new QToolBox(gruppo);
    NavBarInfoAcquisti->setObjectName(QStringLiteral("NavBarInfoAcquisti"));
    NavBarInfoAcquisti->setMinimumWidth(380);
    // The pages are made after gridFornitori: creaListino sets that grid's detail and takes the
    // price grid from it.
    nbgInformazioniApprovvigionamento = creaInformazioni();
    nbgListinoFornitore = creaListino();
    nbgStoricoAcquisti = creaStorico();
    NavBarInfoAcquisti->addItem(nbgInformazioniApprovvigionamento,
                                QStringLiteral("Informazioni per l'approvigionamento"));
    NavBarInfoAcquisti->addItem(nbgListinoFornitore, QStringLiteral("Listino Fornitore"));
    NavBarInfoAcquisti->addItem(nbgStoricoAcquisti, QStringLiteral("Storico Acquisti"));

    riga->addWidget(gridFornitori, 1);
    riga->addWidget(FrameNavBarInformazioneFornitori);
    riga->addWidget(NavBarInfoAcquisti);
    return gruppo;
}

// Builds the supply data of the current supplier. The fields are tied to columns here, and
// fornitoreCambiato gives them the row.
QWidget* TFrameAcquistiArticolo::creaInformazioni() {
    auto* pagina = new QWidget(this);
    pagina->setObjectName(QStringLiteral("nbgInformazioniApprovvigionamento"));
    auto* campi = new QFormLayout(pagina);
    auto testo = [&](const char* nome, const QString& etichetta) {
        auto* e = new QLineEdit(pagina);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, pagina);
        campi->addRow(l, e);
        return std::pair{e, l};
    };
    auto [descrizione, lDescrizione] = testo("editDescrizioneArticoloFornitore", "Descrizione Articolo Fornitore");
    auto [barCode, lBarCode] = testo("editBarCodeFornitore", "Bar Code Fornitore");
    auto [lotto, lLotto] = testo("editLottoMinimo", "Minino Acquisto");
    auto [leadTime, lLeadTime] = testo("editLeadTime", "Lead Time [gg]");
    auto [tolleranza, lTolleranza] = testo("editTolleranzaPercent", "Tolleranza [%]");
    auto [confezione, lConfezione] = testo("editQuantitaXConfezione", "Q.tà x Confezione");
    auto* qualificato = new QCheckBox(QStringLiteral("Fornitore Qualificato"), pagina);
    qualificato->setObjectName(QStringLiteral("ckFornitoreQualificato"));
    campi->addRow(qualificato);
    legamiInformazioni_->testo(descrizione, "descrizione_articolo_fornitore", lDescrizione).lunghezzaMassima(200);
    legamiInformazioni_->testo(barCode, "bar_code_fornitore", lBarCode).lunghezzaMassima(50);
    legamiInformazioni_->decimale(lotto, "lotto_minimo", {}, lLotto).larghezzaCaratteri(10);
    legamiInformazioni_->decimale(leadTime, "lead_time", QStringLiteral("0"), lLeadTime).larghezzaCaratteri(6);
    legamiInformazioni_->decimale(tolleranza, "tolleranza_percent", {}, lTolleranza).larghezzaCaratteri(8);
    legamiInformazioni_->decimale(confezione, "quantita_x_confezione", {}, lConfezione).larghezzaCaratteri(10);
    legamiInformazioni_->booleano(qualificato, "fornitore_qualificato");
    qualificato->setEnabled(false);   // read only here: the quality evaluation sets it
    // The fields write into fornitori_ without passing through the grid, so its model is told
    // which row changed. modificato is emitted directly instead of through datiFornitoriCambiati,
    // which would load the fields again under the user's hands.
    connect(legamiInformazioni_, &LegameCampi::modificato, this, [this] {
        gridFornitori->modello()->rigaCambiata(legamiInformazioni_->riga());
        emit modificato();
    });
    return pagina;
}

QWidget* TFrameAcquistiArticolo::creaListino() {
    auto* pagina = new QWidget(this);
    pagina->setObjectName(QStringLiteral("nbgListinoFornitore"));
    auto* riga = new QHBoxLayout(pagina);
    riga->setContentsMargins(0, 0, 0, 0);
    // r is a row of the supplier grid. A list of breaks belongs to article, supplier and make
    // together, so two rows for the same supplier with different makes have separate prices.
    gridFornitori->impostaDettaglio([this](int r) {
        return acquistiArticolo::leggiPrezzi(ConnessionePrincipale(), codiceArticolo(),
                                             fornitori_.value(r, "codice_soggetto"),
                                             fornitori_.value(r, "codice_marca"));
    });
    // The breaks live in the side bar, not under the supplier grid.
    gridListinoFornitore = gridFornitori->dettaglio();
    ColonnaGriglia prezzo{.campo = "prezzo_fornitore", .didascalia = "Prezzo Listino", .larghezza = 100};
    // Prices take the number of decimals from the main data module, or 4 when there is none.
    prezzo.formato.decimali = MDPrincipale ? MDPrincipale->NDecimali : 4;
    ColonnaGriglia sconto{.campo = "sconto_fornitore", .didascalia = "Sconto [%]", .larghezza = 70};
    sconto.formato.decimali = 1;
    ColonnaGriglia data{.campo = "data_inserimento", .didascalia = "Data ", .larghezza = 80};
    data.formato.formatoData = QStringLiteral("dd/MM/yyyy");
    KvaRowSetModel* modello = gridListinoFornitore->modello();
    modello->impostaColonne({{.campo = "quantita_da", .didascalia = "Quantità Minima", .larghezza = 90},
                             prezzo,
                             sconto,
                             data,
                             {.campo = "codice_articolo", .visibile = false},
                             {.campo = "codice_soggetto", .visibile = false},
                             {.campo = "codice_marca", .visibile = false}});
    // The three key columns are hidden, so a new break has to receive its keys from the current
    // supplier row.
    modello->impostaNuovaRiga([this](RowSet& righe, int r) {
        acquistiArticolo::nuovoPrezzo(righe, r, fornitori_, gridFornitori->rigaCorrente());
    });
    connect(modello, &KvaRowSetModel::datiModificati, this, &TFrameAcquistiArticolo::modificato);

    FrameNavBarListinoFornitore = new TFrameNavBarGriglia(pagina);
    FrameNavBarListinoFornitore->setObjectName(QStringLiteral("FrameNavBarListinoFornitore"));
    FrameNavBarListinoFornitore->ImpostaGriglia(gridListinoFornitore);
    FrameNavBarListinoFornitore->nbgStampe->hide();
    QAction* aggiungi = FrameNavBarListinoFornitore->nbiAggiungi;
    // The bar's handler is replaced by one that tests for a row set first and only then calls the
    // bar's own add.
    disconnect(aggiungi, &QAction::triggered, FrameNavBarListinoFornitore, nullptr);
    connect(aggiungi, &QAction::triggered, this, [this] {
        // A break belongs to a supplier row: without one there is nothing to add to.
        if (gridListinoFornitore->rowSet()) FrameNavBarListinoFornitore->nbiAggiungiClick();
    });
    riga->addWidget(gridListinoFornitore, 1);
    riga->addWidget(FrameNavBarListinoFornitore);
    return pagina;
}

QWidget* TFrameAcquistiArticolo::creaStorico() {
    auto* pagina = new QWidget(this);
    pagina->setObjectName(QStringLiteral("nbgStoricoAcquisti"));
    auto* colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* comandi = new QHBoxLayout;
    edAnnoFiltroAcquisti = new QSpinBox(pagina);
    edAnnoFiltroAcquisti->setObjectName(QStringLiteral("edAnnoFiltroAcquisti"));
    edAnnoFiltroAcquisti->setRange(1900, 9999);
    // A company without a fiscal year set looks at the current one.
    const int esercizio = MDPrincipale ? KvaDBUtils::GetAnnoEsercizio(ConnessionePrincipale()) : 0;
    // Anything below 1900 counts as not set. A year of 0 gives the current one; passed on as it
    // is, the spin box would raise it to its minimum and show 1900.
    edAnnoFiltroAcquisti->setValue(esercizio >= 1900 ? esercizio : ConnessionePrincipale().oggi().year());
    btnMostraStoricoAcquisti = new QPushButton(QStringLiteral("Mostra"), pagina);
    btnMostraStoricoAcquisti->setObjectName(QStringLiteral("btnMostraStoricoAcquisti"));
    btnMostraGraficoAcquisti = new QPushButton(QStringLiteral("Grafico"), pagina);
    btnMostraGraficoAcquisti->setObjectName(QStringLiteral("btnMostraGraficoAcquisti"));
    btnApriDDTIngresso = new QPushButton(QStringLiteral("Apri DDT"), pagina);
    btnApriDDTIngresso->setObjectName(QStringLiteral("btnApriDDTIngresso"));
    comandi->addWidget(new QLabel(QStringLiteral("Anno"), pagina));
    comandi->addWidget(edAnnoFiltroAcquisti);
    comandi->addWidget(btnMostraStoricoAcquisti);
    comandi->addWidget(btnMostraGraficoAcquisti);
    comandi->addWidget(btnApriDDTIngresso);
    comandi->addStretch(1);
    colonna->addLayout(comandi);

    gridStoricoAcquisti = new KvaGriglia(pagina, QStringLiteral("gridStoricoAcquisti"));
    gridStoricoAcquisti->impostaRowSet(&storico_);
    ColonnaGriglia data{.campo = "data_ricevimento", .didascalia = "Data", .modificabile = false, .larghezza = 80};
    data.formato.formatoData = QStringLiteral("dd/MM/yyyy");
    ColonnaGriglia costo{.campo = "costo_ultimo_mp", .didascalia = "Costo Acquisto", .modificabile = false,
                         .larghezza = 100};
    // The same mask serves purchase cost and standard cost, which are there to be compared side by
    // side.
    costo.formato.maschera = QStringLiteral("€ #,##0.00##;-€ #,##0.00##");
    ColonnaGriglia standard{.campo = "costo_standard_mp", .didascalia = "Costo Standard", .modificabile = false,
                            .larghezza = 100};
    standard.formato = costo.formato;
    gridStoricoAcquisti->modello()->impostaColonne(
        {data,
         {.campo = "quantita", .didascalia = "Quantità", .modificabile = false, .larghezza = 70},
         costo,
         standard,
         {.campo = "id_ddt_ingresso", .didascalia = "DDT Ingresso", .modificabile = false, .larghezza = 80},
         {.campo = "codice_soggetto", .didascalia = "Codice Fornitore", .modificabile = false, .larghezza = 90},
         {.campo = "nome_soggetto", .didascalia = "Ragione Sociale", .modificabile = false, .larghezza = 160},
         {.campo = "riga_documento", .visibile = false},
         {.campo = "codice_magazzino", .visibile = false},
         {.campo = "codice_bolla", .visibile = false}});
    gridStoricoAcquisti->modello()->impostaSolaLettura(true);
    colonna->addWidget(gridStoricoAcquisti, 1);

    auto protetto = [](auto azione) {
        return [azione] { eseguiGestito(azione); };
    };
    connect(btnMostraStoricoAcquisti, &QPushButton::clicked, this, protetto([this] { MostraStoricoAcquisti(); }));
    connect(btnMostraGraficoAcquisti, &QPushButton::clicked, this, protetto([this] { MostraGraficoAcquisti(); }));
    connect(btnApriDDTIngresso, &QPushButton::clicked, this,
            protetto([this] { ApriDDTIngresso(gridStoricoAcquisti->rigaCorrente()); }));
    connect(gridStoricoAcquisti->vista(), &QTreeView::doubleClicked, this,
            [this, protetto](const QModelIndex& i) {
                // The clicked cell is turned into a row number of storico_ before the call, since
                // ApriDDTIngresso reads the rows by that number and not by their place on screen.
                const int r = gridStoricoAcquisti->rigaSorgente(i);
                protetto([this, r] { ApriDDTIngresso(r); })();
            });
    // apri and MostraStoricoAcquisti repeat this test, so a window registered after the frame was
    // built still brings the button up.
    btnApriDDTIngresso->setVisible(registroFinestre().haFinestra(ClasseDDTIngresso));
    return pagina;
}

// ---- loading -----------------------------------------------------------------------------------------

QString TFrameAcquistiArticolo::codiceArticolo() const { return articolo_.codice ? articolo_.codice() : QString(); }

// These two lists do not depend on the article, so they are read apart from apri, and chiudi
// leaves them filled. The delegates consult them whenever an editor opens, so nothing on screen
// has to be refreshed.
void TFrameAcquistiArticolo::ricaricaElenchi(Connection& db) {
    elencoFornitori_ = acquistiArticolo::leggiElencoFornitori(db);
    elencoMarche_ = acquistiArticolo::leggiElencoMarche(db);
}

// Does nothing while the frame is open. To show another article, chiudi has to come first, or the
// old rows stay.
void TFrameAcquistiArticolo::apri(Connection& db) {
    if (aperti_) return;
    const QString codice = codiceArticolo();
    gridMarcheArticolo->modello()->sostituisci(acquistiArticolo::leggiMarche(db, codice));
    unitaAcquisto_ = acquistiArticolo::leggiUnitaAcquisto(
        db, articolo_.unitaMisura ? articolo_.unitaMisura() : QVariant(),
        articolo_.unitaMoltiplicatore ? articolo_.unitaMoltiplicatore() : QVariant());
    // Replacing the supplier rows drops the breaks read for the previous ones.
    gridFornitori->modello()->sostituisci(acquistiArticolo::leggiFornitori(db, codice));
    // Set only after all the reads have succeeded: if one throws, the frame still counts as closed
    // and the next apri reads everything again.
    aperti_ = true;
    // Binds the supply fields explicitly, so they are right whether or not the grid signalled a
    // change of current row while its rows were replaced.
    fornitoreCambiato(gridFornitori->rigaCorrente());
    btnApriDDTIngresso->setVisible(registroFinestre().haFinestra(ClasseDDTIngresso));
}

// Empties all that belongs to the article. aperti_ goes down first, so adding and dropping
// suppliers are refused from here on, and the fields let go of fornitori_ before its rows are
// replaced.
void TFrameAcquistiArticolo::chiudi() {
    aperti_ = false;
    legamiInformazioni_->impostaRowSet(nullptr);
    legamiInformazioni_->carica();
    gridFornitori->modello()->sostituisci(RowSet());
    gridMarcheArticolo->modello()->sostituisci(RowSet());
    gridStoricoAcquisti->modello()->sostituisci(RowSet());
    gridConsumoMensile->modello()->sostituisci(RowSet());
    // The totals are not shown in a grid, so they are cleared here and mostraConsumi blanks the
    // three boxes.
    consumi_ = RowSet();
    mostraConsumi();
}

void TFrameAcquistiArticolo::impostaUnitaConsumi(const QString& nomeUnita) {
    gbConsumi->setTitle(QStringLiteral("Consumi Espressi in ") + nomeUnita);
}

// The result can be null, when the price grid has no row set because no supplier row is behind it;
// callers must test it, as the add action in creaListino does.
RowSet* TFrameAcquistiArticolo::PrezziFornitore() const { return gridListinoFornitore->rowSet(); }

TFormGraphic* TFrameAcquistiArticolo::Grafico() const { return grafico_.data(); }

// ---- supplier rows -----------------------------------------------------------------------------------

void TFrameAcquistiArticolo::fornitoreCambiato(int riga) {
    // A row of -1 means no current supplier: the fields get a null row set, and the load that
    // follows leaves them without data.
    legamiInformazioni_->impostaRowSet(riga >= 0 ? &fornitori_ : nullptr, riga);
    legamiInformazioni_->carica();
}

// Follows changes made in the grid or by SceltaFornitore and SceltaMarca. The fields are loaded
// again because such a change may touch columns they show, and only then is the owner told.
void TFrameAcquistiArticolo::datiFornitoriCambiati() {
    legamiInformazioni_->carica();
    emit modificato();
}

void TFrameAcquistiArticolo::AggiungiFornitore() {
    // Before apri there is no article whose rows could be extended.
    if (!aperti_) return;
    FrameNavBarInformazioneFornitori->nbiAggiungiClick();
    // Brings the supply data to the front, ready to be filled in for the new row.
    NavBarInfoAcquisti->setCurrentWidget(nbgInformazioniApprovvigionamento);
}

// Applies a supplier chosen in the list, or cleared with a null code as eventFilter does. The
// steps go from the data outwards: supplier row, make list, loaded prices, and last the grid and
// the fields that show them.
void TFrameAcquistiArticolo::SceltaFornitore(int riga, const QVariant& codiceSoggetto) {
    if (riga < 0 || riga >= fornitori_.rowCount()) return;
    QVariant nome;
    // For a null code the loop never starts, so the name stays null and is cleared along with the
    // code.
    for (int i = 0; i < elencoFornitori_.rowCount() && !codiceSoggetto.isNull(); ++i)
        if (valori::uguali(elencoFornitori_.value(i, "codice_soggetto"), codiceSoggetto))
            nome = elencoFornitori_.value(i, "nome_soggetto");
    const int marcaAggiunta = acquistiArticolo::sceltaFornitore(fornitori_, riga, marche_,
                                                                gridMarcheArticolo->rigaCorrente(), codiceArticolo(),
                                                                codiceSoggetto, nome);
    // sceltaFornitore may add a make to marche_ and returns its row, or a negative number when it
    // added none. The rows were changed outside the make grid's model, so the model is refreshed
    // before the grid is moved to the new row.
    if (marcaAggiunta >= 0) {
        gridMarcheArticolo->modello()->aggiorna();
        gridMarcheArticolo->impostaRigaCorrente(marcaAggiunta);
    }
    allineaPrezziRiga(riga);
    gridFornitori->modello()->rigaCambiata(riga);
    datiFornitoriCambiati();
}

// The make is part of the key of the price breaks, so changing it must reach the loaded prices
// too; otherwise they would keep the old make and no longer belong to this supplier row.
void TFrameAcquistiArticolo::SceltaMarca(int riga, const QVariant& codiceMarca) {
    if (riga < 0 || riga >= fornitori_.rowCount()) return;
    fornitori_.setValue(riga, "codice_marca", codiceMarca);
    allineaPrezziRiga(riga);
    gridFornitori->modello()->rigaCambiata(riga);
    datiFornitoriCambiati();
}

// Only breaks already loaded need correcting. Those of a row not opened yet are read by the loader
// in creaListino, which takes the codes from the row as it is then.
void TFrameAcquistiArticolo::allineaPrezziRiga(int riga) {
    for (const auto& [r, prezzi] : gridFornitori->dettagliCaricati()) {
        if (r != riga) continue;
        acquistiArticolo::allineaPrezzi(*prezzi, fornitori_, riga);
        // Just the list on display has to be repainted; the loaded breaks of other rows are not on
        // screen.
        if (gridListinoFornitore->rowSet() == prezzi) gridListinoFornitore->modello()->rigaCambiata();
    }
}

// Handles a supplier dragged from its register. False means the drop was not taken: frame closed,
// other register, empty payload or supplier already present. Only the first row of the payload is
// used.
bool TFrameAcquistiArticolo::rilascioFornitore(const PayloadRegistro& payload) {
    if (!aperti_ || payload.registro != RegistroFornitori || payload.isEmpty()) return false;
    const QVariant codice = payload.valore(0, "codice_soggetto");
    // A drop never adds a second row for a supplier. The test must precede aggiungiRiga, or the
    // refusal would leave an empty row behind.
    if (acquistiArticolo::rigaDelFornitore(fornitori_, codice) >= 0) {
        KvaMessageDialog::MessaggioDlg(
            acquistiArticolo::testoFornitoreGiaAssociato(codiceArticolo(),
                                                         articolo_.descrizione ? articolo_.descrizione() : QString()),
            KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return false;
    }
    // Through the grid, so the new row has its defaults and its own price breaks.
    const int riga = gridFornitori->modello()->aggiungiRiga();
    fornitori_.setValue(riga, "codice_soggetto", codice);
    fornitori_.setValue(riga, "nome_soggetto", payload.valore(0, "nome_soggetto"));
    // The two values were set directly in the row set, so the model has to be told before the row
    // is made current.
    gridFornitori->modello()->rigaCambiata(riga);
    gridFornitori->impostaRigaCorrente(riga);
    return true;
}

bool TFrameAcquistiArticolo::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == gridFornitori->vista() && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Delete) {
        const QModelIndex cella = gridFornitori->vista()->currentIndex();
        // Delete on the supplier code clears the supplier as the empty list entry would, and
        // returning true keeps the key from the view. In any other column the key goes on as
        // usual.
        if (cella.isValid() && cella.column() == gridFornitori->modello()->colonnaDi("codice_soggetto")) {
            SceltaFornitore(gridFornitori->rigaCorrente(), QVariant());
            return true;
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}

// Stops at the first row with this supplier, even if others follow with different makes. When none
// matches it returns false and the current row does not move.
bool TFrameAcquistiArticolo::PosizionaFornitore(const QString& codiceSoggetto) {
    for (int i = 0; i < fornitori_.rowCount(); ++i) {
        if (fornitori_.at(i, "codice_soggetto").asString() != codiceSoggetto) continue;
        gridFornitori->impostaRigaCorrente(i);
        return true;
    }
    return false;
}

// ---- history and consumption -------------------------------------------------------------------------

void TFrameAcquistiArticolo::MostraStoricoAcquisti() {
    // Replaces the list with the purchases of the year in the spin box. Changing the year alone
    // reads nothing; the button has to be pressed.
    gridStoricoAcquisti->modello()->sostituisci(acquistiArticolo::leggiStoricoAcquisti(
        ConnessionePrincipale(), codiceArticolo(), edAnnoFiltroAcquisti->value()));
    btnApriDDTIngresso->setVisible(registroFinestre().haFinestra(ClasseDDTIngresso));
}

void TFrameAcquistiArticolo::MostraGraficoAcquisti() {
    // At most one chart is kept: the previous one is deleted before the next is made, and deleting
    // a null pointer does nothing.
    delete grafico_.data();
    grafico_ = new TFormGraphic(window());
    grafico_->ImpostaTitolo(QStringLiteral("Grafico Andamento Acquisti ") + codiceArticolo());
    // Plots the rows already in storico_, without reading the database. The chart shows the year
    // last loaded with "Mostra", and has no points if none was loaded.
    grafico_->AggiungiSerie(storico_, "data_ricevimento", "data_ricevimento", "costo_ultimo_mp", true, false);
    grafico_->MostraModale();
}

void TFrameAcquistiArticolo::ApriDDTIngresso(int riga) {
    // History rows without an id_ddt_ingresso have no document to open. The range test comes first
    // because rigaCorrente may be -1.
    if (riga < 0 || riga >= storico_.rowCount() || storico_.value(riga, "id_ddt_ingresso").isNull()) return;
    auto* finestra = qobject_cast<TFormGestione*>(registroFinestre().apri(ClasseDDTIngresso, window()));
    // The cast gives null when the registry opens nothing or a window of another kind, and then
    // there is no record to move to.
    if (finestra) finestra->PosizionaSuRecord("id_ddt_ingresso", storico_.at(riga, "id_ddt_ingresso").asInteger(), 0);
}

// Reads the totals and the monthly list together, so both describe the same article. It runs only
// from the button, and until then the boxes stay blank.
void TFrameAcquistiArticolo::CalcolaConsumi() {
    Connection& db = ConnessionePrincipale();
    consumi_ = acquistiArticolo::leggiConsumi(db, codiceArticolo());
    gridConsumoMensile->modello()->sostituisci(acquistiArticolo::leggiConsumoMensile(db, codiceArticolo()));
    mostraConsumi();
}

// Shows the first row of consumi_. An empty set gives blank boxes rather than zeros, so figures
// not yet calculated are not taken for no consumption.
void TFrameAcquistiArticolo::mostraConsumi() {
    const QList<std::pair<const char*, QLineEdit*>> caselle{{"consumo_semestrale", edConsumoSemestrale},
                                                            {"consumo_annuale", edConsumoAnnuale},
                                                            {"consumo_biennale", edConsumoBiennale}};
    for (const auto& [colonna, casella] : caselle)
        casella->setText(consumi_.isEmpty() ? QString()
                                            : formati::formattaMaschera(consumi_.at(0, colonna).asDecimal(),
                                                                        AcquistiMascheraConsumi));
}

// ---- save --------------------------------------------------------------------------------------------

QList<gestione::ParteSalvataggio> TFrameAcquistiArticolo::partiSalvataggio() {
    // Builds the parts by which the frame joins the owner's save, in the order makes, suppliers,
    // prices: supplier rows carry a make, and prices carry both supplier and make. The conferma
    // and annulla steps are extended so that the screen follows the rows.
    gestione::ParteSalvataggio marche = acquistiArticolo::parteMarche(&marche_);
    gestione::ParteSalvataggio fornitori = acquistiArticolo::parteFornitori(&fornitori_);
    // The breaks are asked for through a function when the part runs, not now, so lists loaded
    // after this call are included.
    gestione::ParteSalvataggio prezzi =
        acquistiArticolo::partePrezzi(&fornitori_, [this] { return gridFornitori->dettagliCaricati(); });
    // Valid before anything is written: a value typed in the supply data counts.
    const auto validaFornitori = fornitori.valida;
    fornitori.valida = [this, validaFornitori] {
        // A field still being edited has not written its value to the row yet. Confirming it first
        // lets the check below, and the save after it, see what was typed.
        legamiInformazioni_->confermaEditorAttivo();
        validaFornitori();
    };
    // The grids show the rows as they are after the commit or the cancel. Cancelling
    // may bring back deleted supplier rows: the grid is reset and their breaks read again.
    auto dopo = [](std::function<void()> passo, std::function<void()> poi) {
        return [passo, poi] {
            passo();
            poi();
        };
    };
    // After a commit the row changes suffice, as no row comes or goes on screen. After a cancel
    // the number of rows may differ, so annulla uses aggiorna instead.
    marche.conferma = dopo(marche.conferma, [this] { gridMarcheArticolo->modello()->rigaCambiata(); });
    marche.annulla = dopo(marche.annulla, [this] { gridMarcheArticolo->modello()->aggiorna(); });
    fornitori.conferma = dopo(fornitori.conferma, [this] {
        gridFornitori->modello()->rigaCambiata();
        // The fields are loaded again as well, so they show the row as it stands after the save.
        legamiInformazioni_->carica();
    });
    fornitori.annulla = dopo(fornitori.annulla, [this] {
        gridFornitori->modello()->aggiorna();
        // After the reset another row, or none, may be current. The fields are bound afresh
        // instead of merely loaded, since the old row number may no longer be valid.
        fornitoreCambiato(gridFornitori->rigaCorrente());
    });
    // Only conferma is extended for the prices: after a cancel, the refresh of the supplier grid
    // above already takes care of them.
    prezzi.conferma = dopo(prezzi.conferma, [this] { gridListinoFornitore->modello()->rigaCambiata(); });
    return {marche, fornitori, prezzi};
}
