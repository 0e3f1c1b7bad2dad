/*
 * Shows an article's stock by warehouse and in production, lists its movements on request and
 * describes the document behind the current movement. Carica fills the revision list first,
 * because the stock reads that follow depend on the selected revision. MostraMovimenti copies the
 * controls into filtri_, shows a first page with its opening balance and leaves the rest to
 * restoMovimenti_, which calls completaMovimenti with the same filters. While rows are replaced,
 * riempimento_ keeps the grid's row signal from reading documents. Button handlers run through
 * eseguiGestito.
 */
#include "masterdata/articoli/TFrameMagazzinoArticolo.h"
#include "core/KvaMessageDialog.h"
#include "core/LetturaDifferita.h"
#include "core/RegistroSpalla.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Dlg = KvaMessageDialog;
namespace mga = magazzinoArticolo;

// Window class names as the registry knows them. aggiornaPulsanti hides the button of a class the
// registry lacks, and the opening methods pass the same name, so a name changed here changes both.
const QString TFrameMagazzinoArticolo::ClasseCommesse = QStringLiteral("TFormCommesse");
const QString TFrameMagazzinoArticolo::ClasseDDTIngresso = QStringLiteral("TFormIngressoDDT");
const QString TFrameMagazzinoArticolo::ClasseDDTUscita = QStringLiteral("TFormDDTUscita");
const QString TFrameMagazzinoArticolo::ClasseRiallineamento = QStringLiteral("TFormRiallineamentoGiacenzaArticolo");

namespace {

const QString FormatoGiacenzaPagina = QStringLiteral("#,###.00##");
// $FFF2EA in the system's blue-green-red order.
const QColor ColoreRiferimento{0xEA, 0xF2, 0xFF};

// The hourglass while the block runs.
struct CursoreAttesaMagazzino {
    CursoreAttesaMagazzino() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursoreAttesaMagazzino() { QApplication::restoreOverrideCursor(); }
    CursoreAttesaMagazzino(const CursoreAttesaMagazzino&) = delete;
    CursoreAttesaMagazzino& operator=(const CursoreAttesaMagazzino&) = delete;
};

ColonnaGriglia colonnaGiacenzaPagina() {
    return colonnaGriglia("giacenza", "Giacenza", 90,
                          {.formato = {.maschera = FormatoGiacenzaPagina}, .somma = TipoSomma::Somma});
}

// The grid keeps a pointer to the caller's row set, it does not own it. The sets passed here are
// members of the frame, which is why the destructor detaches them.
KvaGriglia* grigliaPaginaMagazzino(QWidget* parent, const char* nome, RowSet* righe) {
    auto* g = new KvaGriglia(parent, nome);
    g->impostaRowSet(righe);
    g->modello()->impostaSolaLettura(true);
    return g;
}

// A stock grid: a negative stock cell stands out.
void stileGiacenzaPagina(KvaGriglia* griglia, RowSet* righe) {
    // The lambda finds the field through the model's column number, so it holds although the two
    // grids have different columns. Cells of other fields and rows beyond the set get an empty
    // style name; a stock of -2 gets the negative style, one of 5 the plain read-only one.
    KvaRowSetModel* m = griglia->modello();
    m->impostaStileCella([m, righe](int riga, int colonna) {
        if (m->colonna(colonna).campo != QLatin1String("giacenza") || riga >= righe->rowCount()) return QString();
        return righe->at(riga, "giacenza").asDecimal().isNegative() ? QStringLiteral("cxStyleColonnaReadOnlyNegativi")
                                                                    : QStringLiteral("cxStyleColonnaReadOnly");
    });
}

QToolButton* pulsanteApri(QWidget* parent, const char* nome) {
    auto* b = new QToolButton(parent);
    b->setObjectName(nome);
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Apri"));
    return b;
}

// The reference colour of a movement row: the system's light blue for
// colour 1, white for 0; selection and styles are drawn over it as usual.
class DelegatoRiferimentoMagazzino : public QStyledItemDelegate {
public:
    DelegatoRiferimentoMagazzino(const RowSet* righe, QObject* parent) : QStyledItemDelegate(parent), righe_(righe) {}

protected:
    // Runs for each cell just before it is painted. The base class fills the option first,
    // otherwise it would overwrite the brush. A background given by the model's BackgroundRole
    // wins, and a row whose colore is null keeps what it has. The source row comes from the model
    // role, because the view's row can differ from the one in righe_.
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opzione, indice);
        const QVariant sorgente = indice.data(KvaRowSetModel::RuoloRigaSorgente);
        if (!sorgente.isValid() || indice.data(Qt::BackgroundRole).isValid()) return;
        const int riga = sorgente.toInt();
        if (riga < 0 || riga >= righe_->rowCount() || righe_->value(riga, "colore").isNull()) return;
        opzione->backgroundBrush = righe_->at(riga, "colore").asInteger() == 1 ? ColoreRiferimento : QColor(Qt::white);
    }

private:
    const RowSet* righe_;
};

QString testoValore(const QVariant& v) { return formati::formatta(v, formati::tipoDaValore(v)); }

}  // namespace

// The order matters. creaMovimenti makes the side panel and its empty groups, which creaFiltri
// then fills; creaGruppiRiferimento adds the document groups below them. The deferred reader must
// exist before Chiudi, which stops it, and Chiudi then puts the page in its empty state.
TFrameMagazzinoArticolo::TFrameMagazzinoArticolo(Connection& db, QWidget* parent) : QWidget(parent), db_(db) {
    setObjectName("TFrameMagazzinoArticolo");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* divisore = new QSplitter(Qt::Vertical, this);
    divisore->setObjectName("splitterMagazzino");
    divisore->addWidget(creaGiacenze());
    divisore->addWidget(creaMovimenti());
    divisore->setStretchFactor(1, 2);
    layout->addWidget(divisore);
    creaFiltri();
    creaGruppiRiferimento();
    restoMovimenti_ = new LetturaDifferita([this] { return &db_; }, [this] { completaMovimenti(); }, this);
    collegaEventi();
    CaricaElencoAttributi();
    Chiudi();
    aggiornaPulsanti();
}

// The grids are child widgets and outlive the row set members, which are destroyed before the base
// class deletes its children; without this they would point to freed sets.
TFrameMagazzinoArticolo::~TFrameMagazzinoArticolo() {
    for (KvaGriglia* g : {gridGiacenzaMagazzini, gridGiacenzaProduzione, gridMovimenti}) g->impostaRowSet(nullptr);
}

// ---- building ----------------------------------------------------------------------------

QWidget* TFrameMagazzinoArticolo::creaGiacenze() {
    auto* area = new QWidget(this);
    auto* colonna = new QVBoxLayout(area);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* riga = new QHBoxLayout;
    auto* lRevisione = new QLabel("Revisione", area);
    cbRevisioniMagazzino = new QComboBox(area);
    cbRevisioniMagazzino->setObjectName("cbRevisioniMagazzino");
    cbRevisioniMagazzino->setMinimumContentsLength(8);
    lRevisione->setBuddy(cbRevisioniMagazzino);
    lRevisione->setObjectName("lblRevisioniMagazzino");
    auto* lGiacenza = new QLabel("Tot. Giacenza ", area);
    edGiacenza = new QLineEdit(area);
    edGiacenza->setObjectName("edGiacenza");
    lblUMGiacenza = new QLabel(area);
    lblUMGiacenza->setObjectName("lblUMGiacenza");
    lGiacenza->setBuddy(edGiacenza);
    auto* lUtilizzato = new QLabel("Utilizzato", area);
    edUtilizzato = new QLineEdit(area);
    edUtilizzato->setObjectName("edUtilizzato");
    lUtilizzato->setBuddy(edUtilizzato);
    btnCalcolaUtilizzato = new QToolButton(area);
    btnCalcolaUtilizzato->setObjectName("btnCalcolaUtilizzato");
    btnCalcolaUtilizzato->setText(QStringLiteral("="));
    btnCalcolaUtilizzato->setToolTip(QStringLiteral("Calcola Utilizzato"));
    for (QLineEdit* e : {edGiacenza, edUtilizzato}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 16);
        Stili::applica(e, "StileControlliReadOnly");
    }
    btnRefreshGiacenzaMagazzino = new QPushButton("Refresh", area);
    btnRefreshGiacenzaMagazzino->setObjectName("btnRefreshGiacenzaMagazzino");
    ckDettagliLotto = new QCheckBox("Dettaglio Lotti", area);
    ckDettagliLotto->setObjectName("ckDettagliLotto");
    ckMostraMovimentiInRealTime = new QCheckBox("Movimenti in RealTime", area);
    ckMostraMovimentiInRealTime->setObjectName("ckMostraMovimentiInRealTime");
    btnRiallineaGiacenze = new QPushButton("Riallinea Giacenze", area);
    btnRiallineaGiacenze->setObjectName("btnRiallineaGiacenze");
    for (QWidget* w : std::initializer_list<QWidget*>{lRevisione, cbRevisioniMagazzino, lGiacenza, edGiacenza,
                                                      lblUMGiacenza, lUtilizzato, edUtilizzato, btnCalcolaUtilizzato})
        riga->addWidget(w);
    riga->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{ckDettagliLotto, ckMostraMovimentiInRealTime,
                                                      btnRefreshGiacenzaMagazzino, btnRiallineaGiacenze})
        riga->addWidget(w);
    colonna->addLayout(riga);

    auto* griglie = new QHBoxLayout;
    gridGiacenzaMagazzini = grigliaPaginaMagazzino(area, "gridGiacenzaMagazzini", &giacenzaMagazzini_);
    gridGiacenzaMagazzini->modello()->impostaColonne({
        {.campo = "codice_magazzino", .didascalia = "Magazzino", .modificabile = false, .larghezza = 80},
        {.campo = "nome_magazzino", .didascalia = "Descrizione", .modificabile = false, .larghezza = 160},
        {.campo = "id_lotto_materiale", .didascalia = "ID Lotto", .modificabile = false, .larghezza = 70},
        {.campo = "codice_lotto_fornitore", .didascalia = "Lotto Fornitore", .modificabile = false, .larghezza = 110},
        colonnaGiacenzaPagina(),
        {.campo = "codice_unita_misura", .didascalia = "UM", .modificabile = false, .larghezza = 40},
    });
    stileGiacenzaPagina(gridGiacenzaMagazzini, &giacenzaMagazzini_);
    gridGiacenzaProduzione = grigliaPaginaMagazzino(area, "gridGiacenzaProduzione", &giacenzaProduzione_);
    gridGiacenzaProduzione->modello()->impostaColonne({
        {.campo = "codice_magazzino", .didascalia = "Magazzino", .modificabile = false, .larghezza = 80},
        {.campo = "nome_magazzino", .didascalia = "Descrizione", .modificabile = false, .larghezza = 160},
        {.campo = "fase", .didascalia = "Fase", .modificabile = false, .larghezza = 50},
        colonnaGiacenzaPagina(),
        {.campo = "codice_unita_misura", .didascalia = "UM", .modificabile = false, .larghezza = 40},
    });
    stileGiacenzaPagina(gridGiacenzaProduzione, &giacenzaProduzione_);
    // Both grids get a title and a footer; the stretch factors 3 and 2 give the warehouse grid
    // about three fifths of the width and the production grid two fifths.
    for (auto [titolo, griglia] : {std::pair{"Giacenze ai Magazzini", gridGiacenzaMagazzini},
                                   std::pair{"Giacenze di Produzione", gridGiacenzaProduzione}}) {
        griglia->mostraPiede(true);
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(titolo, area));
        box->addWidget(griglia);
        griglie->addLayout(box, griglia == gridGiacenzaMagazzini ? 3 : 2);
    }
    colonna->addLayout(griglie, 1);
    return area;
}

QWidget* TFrameMagazzinoArticolo::creaMovimenti() {
    auto* area = new QWidget(this);
    auto* colonna = new QVBoxLayout(area);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* riga = new QHBoxLayout;
    btnMovimenti = new QPushButton("Mostra Movimenti", area);
    btnMovimenti->setObjectName("btnMovimenti");
    auto* lTipi = new QLabel("Tipo Movimento", area);
    cbTipiMovimento = new QComboBox(area);
    cbTipiMovimento->setObjectName("cbTipiMovimento");
    // FiltriCorrenti casts the index of this combo to mga::Segno, so the entries must keep the
    // order of the enum's values.
    cbTipiMovimento->addItems(mga::VociTipiMovimento);
    lTipi->setBuddy(cbTipiMovimento);
    auto casella = [area](const char* nome, const QString& testo) {
        auto* c = new QCheckBox(testo, area);
        c->setObjectName(nome);
        return c;
    };
    rbSelData = casella("rbSelData", "Filtra per Data");
    rbSelCaus = casella("rbSelCaus", "Filtra per Causale");
    rbSelMag = casella("rbSelMag", "Filtra per Magazzini");
    ckEscludiContropartita = casella("ckEscludiContropartita", "Escludi Mov. Contropartita");
    ckMostraAttributo = casella("ckMostraAttributo", "Mostra Attributo");
    cbElencoAttributi = new QComboBox(area);
    cbElencoAttributi->setObjectName("cbElencoAttributi");
    cbElencoAttributi->setMinimumContentsLength(10);
    lblRealTime = new QLabel("(Real-Time)", area);
    lblRealTime->setObjectName("lblRealTime");
    lblRealTime->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{btnMovimenti, lTipi, cbTipiMovimento, rbSelData, rbSelCaus,
                                                      rbSelMag, ckEscludiContropartita, ckMostraAttributo,
                                                      cbElencoAttributi, lblRealTime})
        riga->addWidget(w);
    riga->addStretch(1);
    colonna->addLayout(riga);
    lblMovimentiperlotto = new QLabel(area);
    lblMovimentiperlotto->setObjectName("lblMovimentiperlotto");
    colonna->addWidget(lblMovimentiperlotto);

    splitterDettaglio = new QSplitter(Qt::Horizontal, area);
    splitterDettaglio->setObjectName("splitterDettaglio");
    gridMovimenti = grigliaPaginaMagazzino(splitterDettaglio, "gridMovimenti", &movimenti_);
    const ColonnaGriglia quantita = {.campo = "quantita", .didascalia = "Q.tà", .modificabile = false,
                                     .larghezza = 90, .formato = {.maschera = "#,##0.00###;-#,##0.00###"},
                                     .somma = TipoSomma::Somma};
    const ColonnaGriglia ora = {.campo = "data_e_ora", .didascalia = "Ora", .modificabile = false, .larghezza = 60,
                                .formato = {.formatoData = "HH:mm:ss"}};
    const ColonnaGriglia riferimento = {.campo = "riferimento", .didascalia = "Riferimento", .modificabile = false,
                                        .larghezza = 110, .somma = TipoSomma::Conteggio};
    // Hidden columns stay in the definition so that code can find them: MostraMovimenti looks
    // json_attributi up by name and sets its caption and visibility. The other methods read pk,
    // colore and tipo_riferimento from the row set itself, not from the cells.
    gridMovimenti->modello()->impostaColonne({
        {.campo = "data", .didascalia = "Data", .modificabile = false, .larghezza = 80},
        ora,
        {.campo = "codice_articolo",
         .didascalia = "Articolo",
         .modificabile = false,
         .visibile = false,
         .larghezza = 100},
        {.campo = "id_lotto_materiale", .didascalia = "ID Lotto", .modificabile = false, .larghezza = 70},
        {.campo = "revisione_articolo", .didascalia = "Rev.", .modificabile = false, .larghezza = 40},
        {.campo = "codice_magazzino", .didascalia = "Magazzino", .modificabile = false, .larghezza = 80},
        quantita,
        {.campo = "codice_unita_misura", .didascalia = "UM", .modificabile = false, .larghezza = 40},
        {.campo = "progressivo_pezzi",
         .didascalia = "Saldo",
         .modificabile = false,
         .visibile = false,
         .larghezza = 90},
        {.campo = "codice_causale", .didascalia = "Causale", .modificabile = false, .larghezza = 60},
        {.campo = "descrizione_causale", .didascalia = "Descrizione", .modificabile = false, .larghezza = 180},
        riferimento,
        {.campo = "tipo_riferimento",
         .didascalia = "Tipo Riferimento",
         .modificabile = false,
         .visibile = false,
         .larghezza = 50},
        {.campo = "pk", .didascalia = "Chiave", .modificabile = false, .visibile = false, .larghezza = 50},
        {.campo = "colore", .didascalia = "Colore", .modificabile = false, .visibile = false, .larghezza = 30},
        {.campo = "nota", .didascalia = "Note", .modificabile = false, .larghezza = 200},
        {.campo = "fase_padre", .didascalia = "Fase Padre", .modificabile = false, .visibile = false, .larghezza = 50},
        {.campo = "json_attributi",
         .didascalia = "Attributo",
         .modificabile = false,
         .visibile = false,
         .larghezza = 100},
    });
    gridMovimenti->mostraPiede(true);
    // Font by sign; consecutive rows of one reference share a background.
    KvaRowSetModel* m = gridMovimenti->modello();
    // The style lambda and the delegate keep this address. It stays valid because movimenti_ is a
    // member whose contents are replaced, not the object.
    RowSet* righe = &movimenti_;
    m->impostaStileCella([righe](int riga, int) {
        if (riga >= righe->rowCount()) return QString();
        return righe->at(riga, "quantita").asDecimal().isNegative()
                   ? QStringLiteral("cxStyleMovimentiMagazzinoNegativi")
                   : QStringLiteral("cxStyleMovimentiMagazzinoPositivi");
    });
    gridMovimenti->vista()->setItemDelegate(new DelegatoRiferimentoMagazzino(righe, gridMovimenti));
    splitterDettaglio->addWidget(gridMovimenti);
    splitterDettaglio->addWidget(creaPannello());
    splitterDettaglio->setStretchFactor(0, 1);
    colonna->addWidget(splitterDettaglio, 1);

    auto* saldi = new QHBoxLayout;
    lSaldoda = new QLabel("Saldo dal...", area);
    lSaldoda->setObjectName("lSaldoda");
    edGiacenzaIniziale = new QLineEdit(area);
    edGiacenzaIniziale->setObjectName("edGiacenzaIniziale");
    lSaldoA = new QLabel("Saldo al....", area);
    lSaldoA->setObjectName("lSaldoA");
    edSaldo = new QLineEdit(area);
    edSaldo->setObjectName("edSaldo");
    for (QLineEdit* e : {edGiacenzaIniziale, edSaldo}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 16);
        Stili::applica(e, "StileControlliReadOnly");
    }
    lSaldoda->setBuddy(edGiacenzaIniziale);
    lSaldoA->setBuddy(edSaldo);
    saldi->addWidget(lSaldoda);
    saldi->addWidget(edGiacenzaIniziale);
    saldi->addStretch(1);
    saldi->addWidget(lSaldoA);
    saldi->addWidget(edSaldo);
    colonna->addLayout(saldi);
    return area;
}

// New groups go to the end of the panel, so the order of calls is the order on screen. Being a
// direct child of ngDettaglioRif is what lets attivaGruppo find the group.
GruppoNavBar* TFrameMagazzinoArticolo::gruppo(const char* nome, const QString& didascalia) {
    auto* g = new GruppoNavBar(nome, didascalia, ngDettaglioRif);
    ngDettaglioRif->layout()->addWidget(g);
    return g;
}

QWidget* TFrameMagazzinoArticolo::creaPannello() {
    auto* scorrimento = new QScrollArea(splitterDettaglio);
    scorrimento->setObjectName("scrollDettaglioRif");
    scorrimento->setWidgetResizable(true);
    ngDettaglioRif = new QWidget(scorrimento);
    ngDettaglioRif->setObjectName("ngDettaglioRif");
    auto* layout = new QVBoxLayout(ngDettaglioRif);
    layout->setContentsMargins(0, 0, 0, 0);
    scorrimento->setWidget(ngDettaglioRif);
    scorrimento->setMinimumWidth(260);

    nbgVisualizzazione = gruppo("nbgVisualizzazione", "Visualizzazione");
    navBarMovimenti = new TFrameNavBarGriglia;
    navBarMovimenti->setObjectName("navBarMovimenti");
    navBarMovimenti->ImpostaGriglia(gridMovimenti);
    navBarMovimenti->ImpostaTitoloStampa("Movimenti di Magazzino");
    navBarMovimenti->nbiAggiungi->setVisible(false);
    navBarMovimenti->nbiElimina->setVisible(false);
    navBarMovimenti->nbgRighe->hide();
    navBarMovimenti->splitterNavBar->hide();
    // The legend takes the first three shapes and labels of the bar, so the bar needs at least
    // three of each; shapes from position 3 on are hidden below.
    const QList<std::pair<QString, QColor>> legenda = {
        {"Movimenti Positivi", Stili::Colori::Nero},
        {"Movimenti Negativi", Stili::Colori::Rosso},
        {"Distinzione per Rif.", ColoreRiferimento},
    };
    for (int i = 0; i < legenda.size(); ++i) {
        QPalette p = navBarMovimenti->shapeLegenda[size_t(i)]->palette();
        p.setColor(QPalette::Window, legenda[i].second);
        navBarMovimenti->shapeLegenda[size_t(i)]->setPalette(p);
        navBarMovimenti->labelLegenda[size_t(i)]->setText(legenda[i].first);
    }
    for (size_t i = legenda.size(); i < navBarMovimenti->shapeLegenda.size(); ++i)
        navBarMovimenti->shapeLegenda[i]->hide();
    for (QLabel* l : navBarMovimenti->imageLegenda) l->hide();
    navBarMovimenti->nbgLegenda->show();
    nbgVisualizzazione->impostaControllo(navBarMovimenti);

    nbgFiltraData = gruppo("nbgFiltraData", "Filtra per Data");
    frameIntervallo = new TFrameIntervalloTemporale;
    frameIntervallo->setObjectName("frameIntervalloTemporale");
    frameIntervallo->ImpostaDirezione(true);
    nbgFiltraData->impostaControllo(frameIntervallo);
    nbgFiltroCausali = gruppo("nbgFiltroCausali", "Filtro Causali");
    nbgFiltroMagazzini = gruppo("nbgFiltroMagazzini", "Filtro Magazzini");
    return scorrimento;
}

void TFrameMagazzinoArticolo::creaFiltri() {
    auto* causali = new QWidget;
    auto* colonna = new QVBoxLayout(causali);
    colonna->setContentsMargins(0, 0, 0, 0);
    auto* lTipo = new QLabel("Tipo Causali", causali);
    cbTipoCausali = new QComboBox(causali);
    cbTipoCausali->setObjectName("cbTipoCausali");
    cbTipoCausali->addItems(mga::VociTipoCausali);
    lTipo->setBuddy(cbTipoCausali);
    lvCausali = new TcxKvaCustomListView(causali);
    lvCausali->setObjectName("lvCausali");
    colonna->addWidget(lTipo);
    colonna->addWidget(cbTipoCausali);
    colonna->addWidget(lvCausali);
    nbgFiltroCausali->impostaControllo(causali);
    lvMagazzini = new TcxKvaCustomListView;
    lvMagazzini->setObjectName("lvMagazzini");
    nbgFiltroMagazzini->impostaControllo(lvMagazzini);

    // Both lists are read here once, while the frame is built, and nothing in this class reads
    // them again: a causale or magazzino added later shows up in a frame created afterwards.
    listaCausali_ = db_.query("SELECT codice_causale,descrizione_causale FROM causali ORDER BY codice_causale");
    lvCausali->CaricaDaDataSet(listaCausali_, 0, 1, "Caus.", "Descrizione Causale", "codice_causale");
    listaMagazzini_ = db_.query("SELECT codice_magazzino,nome_magazzino FROM magazzini ORDER BY codice_magazzino");
    lvMagazzini->CaricaDaDataSet(listaMagazzini_, 0, 1, "Mag.", "Descrizione", "codice_magazzino");
    for (auto [lista, larghezze] :
         {std::pair{lvCausali, std::pair{50, 160}}, std::pair{lvMagazzini, std::pair{70, 140}}}) {
        lista->setColumnWidth(0, larghezze.first);
        lista->setColumnWidth(1, larghezze.second);
        // Only the check boxes select.
        lista->setSelectionMode(QAbstractItemView::NoSelection);
        // Both lists start fully checked, the same state that filtroCausaliCambiato and
        // filtroMagazziniCambiato restore when their box is cleared.
        lista->SelezionaTutto();
        lista->setMinimumHeight(160);
    }
    for (GruppoNavBar* g : {nbgFiltraData, nbgFiltroCausali, nbgFiltroMagazzini}) g->hide();
}

// Adds one read-only field to a form and records in campi which result column feeds it;
// mostraRiferimento later walks that list. The container must already have a QFormLayout, since
// its layout is cast to one; the helper modulo in creaGruppiRiferimento sees to that.
QLineEdit* TFrameMagazzinoArticolo::campoDettaglio(QWidget* contenitore, const QString& etichetta,
                                                   const QString& colonna, QList<CampoDettaglio>& campi,
                                                   QToolButton* pulsante) {
    auto* e = new QLineEdit(contenitore);
    e->setObjectName("edRif_" + colonna);
    e->setReadOnly(true);
    Stili::applica(e, "StileControlliReadOnly");
    auto* modulo = static_cast<QFormLayout*>(contenitore->layout());
    if (pulsante) {
        auto* riga = new QHBoxLayout;
        riga->addWidget(e, 1);
        riga->addWidget(pulsante);
        modulo->addRow(etichetta, riga);
    } else {
        modulo->addRow(etichetta, e);
    }
    campi.append({e, colonna});
    return e;
}

void TFrameMagazzinoArticolo::creaGruppiRiferimento() {
    auto modulo = [](GruppoNavBar* g) {
        auto* w = new QWidget;
        new QFormLayout(w);
        g->impostaControllo(w);
        return w;
    };
    nbgCommesse = gruppo("nbgCommesse", "Commesse");
    QWidget* c = modulo(nbgCommesse);
    btnApriCommessa = pulsanteApri(c, "btnApriCommessa");
    campoDettaglio(c, "Commessa", "codice_commessa", campiCommessa_, btnApriCommessa);
    campoDettaglio(c, "Prodotto", "prodotto", campiCommessa_);
    campoDettaglio(c, "Avvio", "data_avvio", campiCommessa_);
    campoDettaglio(c, "Termine", "data_chiusura", campiCommessa_);
    // fase_padre belongs to the movement row, not to the record read by leggiRifCommessa. Its
    // entry goes to a throwaway list so that mostraRiferimento does not touch the field;
    // MostraDettaglioRiferimento fills it directly.
    QList<CampoDettaglio> fase;
    edFaseCommessa_ = campoDettaglio(c, "Fase", "fase_padre", fase);

    nbgDDTIngresso = gruppo("nbgDDTIngresso", "DDT Ingresso");
    QWidget* di = modulo(nbgDDTIngresso);
    btnApriDDTIngresso = pulsanteApri(di, "btnApriDDTIngresso");
    campoDettaglio(di, "DDT N°", "codice_bolla", campiDDTIngresso_, btnApriDDTIngresso);
    campoDettaglio(di, "Proveniente da", "nome_soggetto", campiDDTIngresso_);
    campoDettaglio(di, "Data", "data_ricevimento", campiDDTIngresso_);
    campoDettaglio(di, "Riferimento Ordine", "riferimento", campiDDTIngresso_);
    ckContoLavoro_ = new QCheckBox("Conto Lavoro", di);
    ckContoLavoro_->setObjectName("ckContoLavoro");
    // Disabled because it just displays per_conto_lavoro of the delivery note; mostraRiferimento
    // handles text fields, so MostraDettaglioRiferimento sets this box itself.
    ckContoLavoro_->setEnabled(false);
    static_cast<QFormLayout*>(di->layout())->addRow(ckContoLavoro_);

    nbgDDTUscita = gruppo("nbgDDTUscita", "DDT Uscita");
    QWidget* du = modulo(nbgDDTUscita);
    btnApriDDTUscita = pulsanteApri(du, "btnApriDDTUscita");
    campoDettaglio(du, "DDT N°", "codice_bolla", campiDDTUscita_, btnApriDDTUscita);
    campoDettaglio(du, "Destinazione", "nome_soggetto", campiDDTUscita_);
    campoDettaglio(du, "Emissione", "data_bolla", campiDDTUscita_);
    campoDettaglio(du, "Riferimento Ordine", "id_ordine_cliente", campiDDTUscita_);
    campoDettaglio(du, "Note", "note", campiDDTUscita_);

    nbgMovimentiInterni = gruppo("nbgMovimentiInterni", "Movimenti Interni");
    QWidget* mi = modulo(nbgMovimentiInterni);
    campoDettaglio(mi, "ID Movimento", "id_movimento_interno", campiMovimentoInterno_);
    campoDettaglio(mi, "Cod. Utente", "nome_utente", campiMovimentoInterno_);
    campoDettaglio(mi, "Note", "note", campiMovimentoInterno_);
    // The stretch must come after the last group: it takes the spare height, so collapsed groups
    // stay together at the top.
    static_cast<QVBoxLayout*>(ngDettaglioRif->layout())->addStretch(1);
    nascondiRiferimenti();
}

void TFrameMagazzinoArticolo::collegaEventi() {
    // Turns a method into a slot that drops the signal's arguments and runs the method inside
    // eseguiGestito. metodo is captured by value because the returned lambda outlives this call.
    auto protetto = [this](void (TFrameMagazzinoArticolo::*metodo)()) {
        return [this, metodo] { eseguiGestito([this, metodo] { (this->*metodo)(); }); };
    };
    connect(btnMovimenti, &QPushButton::clicked, this, protetto(&TFrameMagazzinoArticolo::MostraMovimenti));
    connect(btnCalcolaUtilizzato, &QToolButton::clicked, this, protetto(&TFrameMagazzinoArticolo::CalcolaUtilizzato));
    connect(btnRefreshGiacenzaMagazzino, &QPushButton::clicked, this,
            protetto(&TFrameMagazzinoArticolo::CaricaGiacenzaMagazzini));
    connect(btnRiallineaGiacenze, &QPushButton::clicked, this, protetto(&TFrameMagazzinoArticolo::RiallineaGiacenze));
    connect(btnApriCommessa, &QToolButton::clicked, this, protetto(&TFrameMagazzinoArticolo::ApriCommessa));
    connect(btnApriDDTIngresso, &QToolButton::clicked, this, protetto(&TFrameMagazzinoArticolo::ApriDDTIngresso));
    connect(btnApriDDTUscita, &QToolButton::clicked, this, protetto(&TFrameMagazzinoArticolo::ApriDDTUscita));
    // Fires on changes made in code too, hence the blocker in CaricaRevisioniMagazzino; otherwise
    // refilling the combo would trigger extra stock reads.
    connect(cbRevisioniMagazzino, &QComboBox::currentIndexChanged, this,
            protetto(&TFrameMagazzinoArticolo::RevisioneCambiata));
    // Moving to another movement reads its document from the database. During a refill the row
    // signals are ignored, and mostraMovimenti makes one call at the end instead.
    connect(gridMovimenti, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        if (!riempimento_) eseguiGestito([this] { MostraDettaglioRiferimento(); });
    });
    connect(rbSelData, &QCheckBox::toggled, this, [this](bool v) { filtroDataCambiato(v); });
    connect(rbSelCaus, &QCheckBox::toggled, this, [this](bool v) { filtroCausaliCambiato(v); });
    connect(rbSelMag, &QCheckBox::toggled, this, [this](bool v) { filtroMagazziniCambiato(v); });
    // Index 0 means the causes are picked one by one in the list; with any other index
    // FiltriCorrenti takes the condition from the type and the list has no part in it, so it is
    // hidden.
    connect(cbTipoCausali, &QComboBox::currentIndexChanged, this,
            [this](int i) { lvCausali->setVisible(i == 0); });
    connect(ckMostraMovimentiInRealTime, &QCheckBox::toggled, lblRealTime, &QLabel::setVisible);
}

// ---- the side panel ----------------------------------------------------------------------

void TFrameMagazzinoArticolo::attivaGruppo(GruppoNavBar* g) {
    // The group is shown and expanded and its siblings are collapsed, so one group is open at a
    // time. The search stops at direct children of the panel, leaving alone any group nested
    // inside a hosted control.
    g->show();
    for (GruppoNavBar* altro : ngDettaglioRif->findChildren<GruppoNavBar*>(QString(), Qt::FindDirectChildrenOnly))
        altro->impostaEspanso(altro == g);
}

// Gives the side panel 280 pixels when it has been closed to nothing, and leaves any other width
// alone. Sizes of 900 and 0 become 620 and 280; with 200 and 0 the max asks for 0 rather than a
// negative width for the grid.
void TFrameMagazzinoArticolo::ApriPannelloFiltri() {
    const QList<int> dimensioni = splitterDettaglio->sizes();
    if (dimensioni.size() < 2 || dimensioni[1] > 0) return;
    const int totale = dimensioni[0] + dimensioni[1];
    splitterDettaglio->setSizes({std::max(totale - 280, 0), 280});
}

// The chosen period stays in frameIntervallo when the box is cleared; FiltriCorrenti passes it on
// together with the flag filtraData from this box, and the flag says whether it counts.
void TFrameMagazzinoArticolo::filtroDataCambiato(bool attivo) {
    nbgFiltraData->setVisible(attivo);
    if (!attivo) {
        attivaGruppo(nbgVisualizzazione);
        return;
    }
    attivaGruppo(nbgFiltraData);
    ApriPannelloFiltri();
}

// Switching on starts from nothing checked, so the user ticks what to see. Index 0 brings the
// single causes back, and show is called as well because setCurrentIndex emits nothing when the
// index was already 0.
void TFrameMagazzinoArticolo::filtroCausaliCambiato(bool attivo) {
    if (attivo) {
        attivaGruppo(nbgFiltroCausali);
        lvCausali->DeselezionaTutto();
        cbTipoCausali->setCurrentIndex(0);
        lvCausali->show();
        ApriPannelloFiltri();
        return;
    }
    lvCausali->SelezionaTutto();
    nbgFiltroCausali->hide();
    attivaGruppo(nbgVisualizzazione);
}

void TFrameMagazzinoArticolo::filtroMagazziniCambiato(bool attivo) {
    if (attivo) {
        attivaGruppo(nbgFiltroMagazzini);
        lvMagazzini->show();
        lvMagazzini->DeselezionaTutto();
        ApriPannelloFiltri();
        return;
    }
    // The check marks alone carry the warehouse filter, since FiltriCorrenti reads lvMagazzini
    // without looking at rbSelMag. That is why clearing the box has to check the entries again and
    // not just hide the group.
    lvMagazzini->SelezionaTutto();
    nbgFiltroMagazzini->hide();
    attivaGruppo(nbgVisualizzazione);
}

// ---- the stock figures ---------------------------------------------------------------------

void TFrameMagazzinoArticolo::Carica(const QString& codiceArticolo, bool generaDistinta) {
    // Stopped first, so that the pending rest of the previous article's movements cannot arrive
    // under the new code.
    restoMovimenti_->ferma();
    codice_ = codiceArticolo;
    generaDistinta_ = generaDistinta;
    aggiornaPulsanti();
    // An empty code ends here with just the buttons updated. Otherwise revisions come before both
    // stock reads, which ask RevisioneSelezionata. Movements are not read: they wait for the
    // Mostra Movimenti button.
    if (codice_.isEmpty()) return;
    CaricaRevisioniMagazzino();
    CaricaGiacenzaMagazzini();
    CaricaGiacenze();
    caricato_ = true;
}

// Back to the empty page: no rows, no totals, no document groups. The question mark in
// edUtilizzato stands for a figure not worked out yet, as after CaricaGiacenze; CalcolaUtilizzato
// replaces it on request.
void TFrameMagazzinoArticolo::Chiudi() {
    restoMovimenti_->ferma();
    caricato_ = false;
    giacenza_ = {};
    disponibilita_ = Decimal();
    gridGiacenzaMagazzini->modello()->sostituisci(RowSet());
    gridGiacenzaProduzione->modello()->sostituisci(RowSet());
    // Emptying the grid can move its current row; the flag keeps that from starting a document
    // read halfway through.
    riempimento_ = true;
    gridMovimenti->modello()->sostituisci(RowSet());
    riempimento_ = false;
    edGiacenza->clear();
    lblUMGiacenza->clear();
    edUtilizzato->setText(QStringLiteral("?"));
    lSaldoda->clear();
    lSaldoA->clear();
    edGiacenzaIniziale->clear();
    edSaldo->clear();
    lblMovimentiperlotto->clear();
    nascondiRiferimenti();
}

void TFrameMagazzinoArticolo::CaricaRevisioniMagazzino() {
    // Entry 0 means no choice of revision and carries no value. With revisions 2, 1 and 0 in
    // distinta_base the combo holds mga::Tutte, 2, 1, 0, each number also stored as item data.
    // Without generaDistinta_ nothing is queried, and combo and label are hidden, leaving entry 0
    // selected.
    QSignalBlocker blocco(cbRevisioniMagazzino);
    cbRevisioniMagazzino->clear();
    cbRevisioniMagazzino->addItem(mga::Tutte, QVariant());
    if (generaDistinta_ && !codice_.isEmpty()) {
        const RowSet revisioni = db_.query("SELECT revisione_articolo FROM distinta_base"
                                           " WHERE codice_articolo = :codice_articolo"
                                           " ORDER BY revisione_articolo DESC",
                                           {{"codice_articolo", codice_}});
        for (int i = 0; i < revisioni.rowCount(); ++i) {
            const int n = revisioni.at(i, "revisione_articolo").asInteger();
            cbRevisioniMagazzino->addItem(QString::number(n), n);
        }
    }
    cbRevisioniMagazzino->setCurrentIndex(0);
    cbRevisioniMagazzino->setVisible(generaDistinta_);
    if (auto* l = findChild<QLabel*>("lblRevisioniMagazzino")) l->setVisible(generaDistinta_);
}

// An empty result means all revisions: it comes from entry 0 and from a combo without selection,
// index -1. A real revision 0 sits at a later entry and is returned as 0, so callers must test the
// optional and not its number.
std::optional<int> TFrameMagazzinoArticolo::RevisioneSelezionata() const {
    if (cbRevisioniMagazzino->currentIndex() <= 0) return std::nullopt;
    const QVariant n = cbRevisioniMagazzino->currentData();
    if (!n.isValid() || n.isNull()) return std::nullopt;
    return n.toInt();
}

void TFrameMagazzinoArticolo::CaricaGiacenzaMagazzini() {
    if (codice_.isEmpty()) return;
    mga::OpzioniGiacenzaMagazzini opzioni;
    // The options are taken from the boxes at the moment of reading, so a changed box affects this
    // grid at the next refresh, reload or change of revision.
    opzioni.realTime = ckMostraMovimentiInRealTime->isChecked();
    opzioni.dettaglioLotti = ckDettagliLotto->isChecked();
    gridGiacenzaMagazzini->modello()->sostituisci(
        mga::queryGiacenzaMagazzini(db_, codice_, RevisioneSelezionata(), opzioni).Open());
    gridGiacenzaMagazzini->modello()->modificaColonna(
        gridGiacenzaMagazzini->modello()->colonnaDi("id_lotto_materiale"),
        [&](ColonnaGriglia& c) { c.visibile = opzioni.dettaglioLotti; });
}

void TFrameMagazzinoArticolo::CaricaGiacenze() {
    if (codice_.isEmpty()) return;
    const std::optional<int> revisione = RevisioneSelezionata();
    gridGiacenzaProduzione->modello()->sostituisci(mga::queryGiacenzaDiProduzione(db_, codice_, revisione).Open());
    // giacenza_ holds the total for the selected revision and feeds both edGiacenza and
    // CalcolaUtilizzato. Because the used quantity is worked out from it, a figure shown for the
    // previous total is wiped back to a question mark.
    giacenza_ = mga::leggiGiacenza(db_, codice_, revisione);
    disponibilita_ = mga::leggiDisponibilita(db_, codice_, revisione);
    mostraGiacenzaTotale();
    edUtilizzato->setText(QStringLiteral("?"));
}

void TFrameMagazzinoArticolo::RevisioneCambiata() {
    CaricaGiacenzaMagazzini();
    CaricaGiacenze();
}

void TFrameMagazzinoArticolo::mostraGiacenzaTotale() {
    edGiacenza->setText(formati::formattaMaschera(giacenza_.quantita, FormatoGiacenzaPagina));
    lblUMGiacenza->setText(giacenza_.unita);
}

void TFrameMagazzinoArticolo::CalcolaUtilizzato() {
    if (codice_.isEmpty()) return;
    CursoreAttesaMagazzino cursore;
    edUtilizzato->setText(mga::utilizzato(db_, codice_, giacenza_.quantita).normalized().toString());
}

void TFrameMagazzinoArticolo::CaricaElencoAttributi() {
    // The current choice is noted before the list is emptied. If the attribute no longer exists
    // findText gives -1, which max turns into the first entry.
    const QString scelto = cbElencoAttributi->currentText();
    QSignalBlocker blocco(cbElencoAttributi);
    cbElencoAttributi->clear();
    const RowSet attributi = db_.query("SELECT codice_attributo FROM attributi_articoli ORDER BY codice_attributo");
    for (int i = 0; i < attributi.rowCount(); ++i)
        cbElencoAttributi->addItem(attributi.at(i, "codice_attributo").asString());
    cbElencoAttributi->setCurrentIndex(std::max(0, cbElencoAttributi->findText(scelto)));
}

// ---- the movement list ---------------------------------------------------------------------

magazzinoArticolo::FiltriMovimenti TFrameMagazzinoArticolo::FiltriCorrenti() {
    mga::FiltriMovimenti f;
    f.codiceArticolo = codice_;
    f.revisione = RevisioneSelezionata();
    f.filtraData = rbSelData->isChecked();
    f.inizio = frameIntervallo->Inizio();
    f.fine = frameIntervallo->Fine();
    f.realTime = ckMostraMovimentiInRealTime->isChecked();
    f.magazzino = lvMagazzini->CondizioneIn();
    const int tipo = cbTipoCausali->currentIndex();
    f.causale = tipo == 0 ? lvCausali->CondizioneIn() : mga::condizioneCausaliPerTipo(db_, tipo);
    if (ckMostraAttributo->isChecked()) f.attributo = cbElencoAttributi->currentText();
    // The lot filter needs lot details switched on, a current row in the warehouse grid and a lot
    // number in that row. If one of these is missing, lotto is left unset and the movements are
    // not narrowed to a lot. The number is the row's id_lotto_materiale, so the stock grid steers
    // the movement list.
    const int riga = gridGiacenzaMagazzini->rigaCorrente();
    if (ckDettagliLotto->isChecked() && riga >= 0 && riga < giacenzaMagazzini_.rowCount() &&
        !giacenzaMagazzini_.value(riga, "id_lotto_materiale").isNull())
        f.lotto = giacenzaMagazzini_.at(riga, "id_lotto_materiale").asInteger();
    f.escludiContropartita = ckEscludiContropartita->isChecked();
    // The combo index maps onto Segno by position: 0, 1 and 2 pass unchanged, and -1, a combo
    // without selection, becomes 0.
    f.segno = static_cast<mga::Segno>(std::clamp(cbTipiMovimento->currentIndex(), 0, 2));
    return f;
}

void TFrameMagazzinoArticolo::MostraMovimenti() {
    CursoreAttesaMagazzino cursore;
    const bool attributo = ckMostraAttributo->isChecked();
    KvaRowSetModel* m = gridMovimenti->modello();
    // Column and caption are adjusted before the test for an article, so they follow the box even
    // on an empty page. The caption is the chosen attribute's code, the same one FiltriCorrenti
    // passes to the query.
    m->modificaColonna(m->colonnaDi("json_attributi"), [&](ColonnaGriglia& c) {
        c.visibile = attributo;
        c.didascalia = attributo ? cbElencoAttributi->currentText() : QStringLiteral("Attributo");
    });
    if (codice_.isEmpty()) return;
    // A pending read of an earlier list has to stop before filtri_ changes, because
    // completaMovimenti reads that member when it runs.
    restoMovimenti_->ferma();
    filtri_ = FiltriCorrenti();
    lblMovimentiperlotto->setText(filtri_.lotto ? "Movimenti del ID lotto " + QString::number(*filtri_.lotto)
                                                : QString());
    const registroSpalla::Caricamento caricamento;
    RowSet righe = mga::queryPrimaPaginaMovimenti(db_, filtri_, caricamento.pagina).Open();
    // Kept in a member because completaMovimenti shows the whole list from the same opening
    // balance without asking again.
    saldoInizialeMovimenti_ = mga::saldoIniziale(db_, filtri_);
    // restaDaLeggere judges from the row count whether more rows may follow the first page. If
    // not, the list counts as complete and movimentiCaricati is emitted here; otherwise
    // completaMovimenti emits it after the full read.
    const bool resto = caricamento.restaDaLeggere(righe.rowCount());
    mostraMovimenti(std::move(righe), !resto);
    if (!resto) {
        emit movimentiCaricati();
        return;
    }
    restoMovimenti_->avvia(gridMovimenti->vista()->viewport());
}

// The running balance runs from the first row, so a first page already
// shows its own; the closing balance and its caption wait for the whole list.
void TFrameMagazzinoArticolo::mostraMovimenti(RowSet righe, bool complete, int rigaCorrente) {
    // Has to run while righe still holds the rows, before the move below; it fills in their
    // running balance and returns the closing one.
    const Decimal finale = mga::calcolaProgressivi(righe, saldoInizialeMovimenti_);
    riempimento_ = true;
    gridMovimenti->modello()->sostituisci(std::move(righe));
    // For 0 or less nothing is moved, and the focused row is put back only if the new list is long
    // enough. With row 12 current on the first page, row 12 is current again in the whole list.
    if (rigaCorrente > 0 && rigaCorrente < movimenti_.rowCount()) gridMovimenti->impostaRigaCorrente(rigaCorrente);
    riempimento_ = false;
    const mga::DidascalieSaldo didascalie = mga::didascalieSaldo(filtri_, movimenti_);
    lSaldoda->setText(didascalie.dal);
    lSaldoA->setText(complete ? didascalie.al : QString());
    edGiacenzaIniziale->setText(mga::testoSaldo(saldoInizialeMovimenti_));
    edSaldo->setText(complete ? mga::testoSaldo(finale) : QString());
    // The one document read for the whole refill, since the flag silenced the row signals above.
    MostraDettaglioRiferimento();
}

void TFrameMagazzinoArticolo::completaMovimenti() {
    // The deferred reader calls this outside the wrappers of collegaEventi, so it brings its own
    // eseguiGestito. The query returns the whole list again, not the missing part, and replaces
    // the first page; filtri_ is the copy taken by MostraMovimenti, so controls changed meanwhile
    // have no effect.
    eseguiGestito([this] {
        CursoreAttesaMagazzino cursore;
        // The first page is the head of the list: the focused row stays.
        mostraMovimenti(mga::queryMovimenti(db_, filtri_).Open(), true, gridMovimenti->rigaCorrente());
        emit movimentiCaricati();
    });
}

// ---- the documents behind a movement ---------------------------------------------------------

void TFrameMagazzinoArticolo::nascondiRiferimenti() {
    for (GruppoNavBar* g : {nbgCommesse, nbgDDTIngresso, nbgDDTUscita, nbgMovimentiInterni}) g->hide();
}

void TFrameMagazzinoArticolo::mostraRiferimento(const RowSet& righe, const QList<CampoDettaglio>& campi) {
    // One record is expected, so row 0 is used. When nothing was found the fields are cleared, so
    // the previous document's data cannot remain under a new movement.
    for (const CampoDettaglio& c : campi)
        c.edit->setText(righe.isEmpty() ? QString() : testoValore(righe.value(0, c.colonna)));
}

void TFrameMagazzinoArticolo::MostraDettaglioRiferimento() {
    // The groups are hidden before the row is checked, so an empty list or an unknown reference
    // type, for which g stays null, leaves no document on show.
    nascondiRiferimenti();
    const int riga = gridMovimenti->rigaCorrente();
    if (riga < 0 || riga >= movimenti_.rowCount()) return;
    const QString tipo = movimenti_.at(riga, "tipo_riferimento").asString();
    const QVariant pk = movimenti_.value(riga, "pk");
    GruppoNavBar* g = nullptr;
    if (tipo == mga::RifCommessa) {
        // A commessa is looked up by the text in riferimento; the other three kinds go by the
        // number idRiferimento gets from pk. Without a number -1 is passed, and a read that finds
        // nothing blanks the fields.
        rifCommessa_ = mga::leggiRifCommessa(db_, movimenti_.at(riga, "riferimento").asString());
        mostraRiferimento(rifCommessa_, campiCommessa_);
        edFaseCommessa_->setText(movimenti_.at(riga, "fase_padre").asString());
        g = nbgCommesse;
    } else if (tipo == mga::RifDDTIngresso) {
        rifDDTIngresso_ = mga::leggiRifDDTIngresso(db_, mga::idRiferimento(pk).value_or(-1));
        mostraRiferimento(rifDDTIngresso_, campiDDTIngresso_);
        ckContoLavoro_->setChecked(!rifDDTIngresso_.isEmpty() && rifDDTIngresso_.at(0, "per_conto_lavoro").asBoolean());
        g = nbgDDTIngresso;
    } else if (tipo == mga::RifDDTUscita) {
        const QVariant rev = movimenti_.value(riga, "revisione_articolo");
        rifDDTUscita_ = mga::leggiRifDDTUscita(db_, mga::idRiferimento(pk).value_or(-1), codice_,
                                          rev.isNull() ? std::nullopt : std::optional<int>(Campo(rev).asInteger()));
        mostraRiferimento(rifDDTUscita_, campiDDTUscita_);
        g = nbgDDTUscita;
    } else if (tipo == mga::RifMovimentoInterno) {
        rifMovimentoInterno_ = mga::leggiRifMovimentoInterno(db_, mga::idRiferimento(pk).value_or(-1));
        mostraRiferimento(rifMovimentoInterno_, campiMovimentoInterno_);
        g = nbgMovimentiInterni;
    }
    if (g) attivaGruppo(g);
}

QWidget* TFrameMagazzinoArticolo::apriFinestra(const QString& classe, const QString& campo, const QVariant& valore) {
    // Checked before anything opens, so a missing key does not bring up a window on some other
    // record. The cast below accepts a null window too: if the registry returns none, or one that
    // is no TFormGestione, positioning is skipped.
    if (valore.isNull() || !valore.isValid()) return nullptr;
    CursoreAttesaMagazzino cursore;
    QWidget* finestra = registroFinestre().apri(classe, window());
    if (auto* f = qobject_cast<TFormGestione*>(finestra)) f->PosizionaSuRecord(campo, valore, 0);
    return finestra;
}

void TFrameMagazzinoArticolo::ApriCommessa() {
    // The row sets rifCommessa_, rifDDTIngresso_ and rifDDTUscita_ keep the document last read,
    // and the open buttons work from them. A missing commessa gives a null value, which
    // apriFinestra turns away.
    const QVariant codice = rifCommessa_.isEmpty() ? QVariant() : rifCommessa_.value(0, "codice_commessa");
    apriFinestra(ClasseCommesse, QStringLiteral("codice_commessa"), codice);
}

void TFrameMagazzinoArticolo::ApriDDTIngresso() {
    // Unlike the commessa, the empty and null cases end here, because the id is converted before
    // it is passed on and the conversion could hide the null from apriFinestra.
    if (rifDDTIngresso_.isEmpty() || rifDDTIngresso_.value(0, "id_ddt_ingresso").isNull()) return;
    apriFinestra(ClasseDDTIngresso, QStringLiteral("id_ddt_ingresso"),
                 rifDDTIngresso_.at(0, "id_ddt_ingresso").asInteger());
}

void TFrameMagazzinoArticolo::ApriDDTUscita() {
    if (rifDDTUscita_.isEmpty() || rifDDTUscita_.value(0, "id_ddt_uscita").isNull()) return;
    // The delivery-note window is single-instance: the registry refuses a second one with its message.
    apriFinestra(ClasseDDTUscita, QStringLiteral("id_ddt_uscita"), rifDDTUscita_.at(0, "id_ddt_uscita").asString());
}

void TFrameMagazzinoArticolo::aggiornaPulsanti() {
    // Called at construction and on each Carica, so windows registered in between still get their
    // button.
    const RegistroFinestre& r = registroFinestre();
    btnApriCommessa->setVisible(r.haFinestra(ClasseCommesse));
    btnApriDDTIngresso->setVisible(r.haFinestra(ClasseDDTIngresso));
    btnApriDDTUscita->setVisible(r.haFinestra(ClasseDDTUscita));
    btnRiallineaGiacenze->setVisible(r.haFinestra(ClasseRiallineamento));
}

// ---- the realignment -----------------------------------------------------------------------

void TFrameMagazzinoArticolo::RiallineaGiacenze() {
    if (codice_.isEmpty() || !registroFinestre().haFinestra(ClasseRiallineamento)) return;
    const int riga = gridGiacenzaMagazzini->rigaCorrente();
    const bool conRiga = riga >= 0 && riga < giacenzaMagazzini_.rowCount();
    // The current warehouse row, if there is one, gives the dialog a starting warehouse and stock;
    // otherwise an empty code and an invalid value go in. An empty result means the realignment
    // cannot start, and the user is shown the message about the revision.
    const auto parametri = mga::parametriRiallineamento(
        codice_, generaDistinta_, RevisioneSelezionata(),
        conRiga ? giacenzaMagazzini_.at(riga, "codice_magazzino").asString() : QString(),
        conRiga ? giacenzaMagazzini_.value(riga, "giacenza") : QVariant());
    if (!parametri) {
        Dlg::MessaggioDlg(mga::MessaggioRevisione, Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    // The dialog may free itself on closing: it is freed here only while it lives.
    QPointer<QWidget> finestra = registroFinestre().crea(ClasseRiallineamento, window());
    if (auto* dialogo = qobject_cast<QDialog*>(finestra.data())) {
        // The method is called by name, so this class does not need the dialog's header; the
        // dialog class must declare ImpostaArticolo as a slot or invokable taking a QVariantList.
        // The direct call runs it before exec shows the dialog.
        QMetaObject::invokeMethod(dialogo, "ImpostaArticolo", Qt::DirectConnection, Q_ARG(QVariantList, *parametri));
        const bool confermato = dialogo->exec() == QDialog::Accepted;
        delete finestra.data();
        // A cancelled dialog leaves the figures as shown. After a confirmation both stock grids
        // and the total are read again, while the movement list waits for the user.
        if (confermato) {
            CaricaGiacenzaMagazzini();
            CaricaGiacenze();
        }
    } else {
        delete finestra.data();
    }
    // An optional callback for whoever uses the frame. It runs whether the dialog was confirmed or
    // cancelled, but not after the early returns above.
    if (DopoRiallineamento) DopoRiallineamento();
}
