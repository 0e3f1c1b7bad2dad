/*
 * Shows one customer's open order quantities as two pivot grids, months and weeks, of which one is
 * visible at a time. "Elabora Dati" stores the customer in clienteCaricato_; carica then reads a
 * short first page and leaves the full read as a closure in letturaCompleta_, which
 * CompletaCaricamento runs on the deferred reader's call or on demand. Cell colours come from
 * column positions in the pivot, so its layout and the grid columns must agree. A click on a cell
 * button completes the pending read first, then opens the detail or the hours chart.
 */
#include "planning/ordini/TFormPianificazionePrevisioniVendita.h"
#include "core/KvaMessageDialog.h"
#include "core/LetturaDifferita.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/PannelloLegenda.h"
#include "core/grid/DelegatoGriglia.h"
#include "core/grid/IntestazioneAdattata.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "planning/ordini/TFormPianificazioneOrdiniDettaglio.h"
#include "planning/ordini/TFormPianificazioneOrdiniRiepilogoTempi.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace po = pianificazioneOrdini;
using po::TipoPeriodo;

namespace {

// A period cell: its value, and on the focused row the buttons "..." and "P"
// at its right end, the value beside them. A quantity stays on one line in
// the grid whose other cells wrap: its measure is kept per text.
class PpvDelegatoPeriodo : public DelegatoGriglia {
public:
    PpvDelegatoPeriodo(KvaGriglia* griglia) : DelegatoGriglia(griglia), griglia_(griglia) {}
    // Shared by paint and PpvClicPeriodo, so the drawn buttons and the clickable areas come from
    // one geometry. Both callers must pass the cell's visual rectangle and the view's font
    // metrics. Index 0 is "...", index 1 is "P".
    static pulsanteCella::AreeValore Aree(const QRect& cella, const QFontMetrics& metriche) {
        return pulsanteCella::AreePulsantiValore(cella, metriche, {QStringLiteral("..."), QStringLiteral("P")});
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& indice) const override {
        QStyleOptionViewItem riga(option);
        riga.features &= ~QStyleOptionViewItem::WrapText;
        return misura(riga, indice);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& indice) const override {
        if (griglia_->rigaSorgente(indice) != griglia_->rigaCorrente()) {
            DelegatoGriglia::paint(painter, option, indice);
            return;
        }
        const pulsanteCella::AreeValore aree = Aree(option.rect, griglia_->vista()->fontMetrics());
        // The cell's colour under the buttons too, then the value in the room left to it.
        QStyleOptionViewItem sfondo(option);
        // Fills the copy with the cell's own data, background included, so the panel covers the
        // full rectangle. The base paint below gets only the narrowed rectangle and would leave
        // the strip under the buttons without the cell's colour.
        initStyleOption(&sfondo, indice);
        const QStyle* stile = sfondo.widget ? sfondo.widget->style() : QApplication::style();
        stile->drawPrimitive(QStyle::PE_PanelItemViewItem, &sfondo, painter, sfondo.widget);
        QStyleOptionViewItem valore(option);
        valore.rect = aree.valore;
        DelegatoGriglia::paint(painter, valore, indice);
        pulsanteCella::Disegna(painter, aree.pulsanti[0], QStringLiteral("..."));
        pulsanteCella::Disegna(painter, aree.pulsanti[1], QStringLiteral("P"));
    }

private:
    KvaGriglia* griglia_;
};

// A left click released on a button of the focused row's period cell. Its
// own filter on the viewport: the form also watches the whole application's
// events, and would see each click twice.
class PpvClicPeriodo : public QObject {
public:
    PpvClicPeriodo(KvaGriglia* griglia, std::function<void(int riga, int colonna, int pulsante)> clic)
        : QObject(griglia), griglia_(griglia), clic_(std::move(clic)) {}

protected:
    // Returns false on each path, so the view still handles the release as usual.
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() != QEvent::MouseButtonRelease) return false;
        const auto* m = static_cast<QMouseEvent*>(evento);
        if (m->button() != Qt::LeftButton) return false;
        const QPoint punto = m->position().toPoint();
        const QModelIndex indice = griglia_->vista()->indexAt(punto);
        // Columns 0 to 2 hold article, revision and description; the periods start at 3.
        if (!indice.isValid() || indice.column() < 3) return false;
        const int riga = griglia_->rigaSorgente(indice);
        if (riga != griglia_->rigaCorrente()) return false;   // the buttons show on the focused row only
        const auto aree = PpvDelegatoPeriodo::Aree(griglia_->vista()->visualRect(indice), griglia_->vista()->fontMetrics());
        // -1 means the click fell on the value or between the buttons, and nothing is called.
        const int pulsante = aree.pulsanti[1].contains(punto) ? 1 : aree.pulsanti[0].contains(punto) ? 0 : -1;
        if (pulsante >= 0) clic_(riga, indice.column(), pulsante);
        return false;
    }

private:
    KvaGriglia* griglia_;
    std::function<void(int, int, int)> clic_;
};

}  // namespace

// creaTestata has to come first: it creates the layout that creaGriglia adds the grids to, and the
// year combo that Anno() reads for the number of weeks.
TFormPianificazionePrevisioniVendita::TFormPianificazionePrevisioniVendita(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormPianificazionePrevisioniVendita");
    setWindowTitle("Pianificazione Ordini da Evadere");
    lettura_ = new LetturaDifferita([] { return &ConnessionePrincipale(); },
                                    [this] { eseguiProtetto([this] { CompletaCaricamento(); }); }, this);
    creaTestata();
    gridMesi = creaGriglia(TipoPeriodo::Mesi, "tvDinamicaMese", &pivotMesi_);
    gridSettimane = creaGriglia(TipoPeriodo::Settimane, "GridDBTableViewDinamica", &pivotSettimane_);
    impostaColonnePeriodo(TipoPeriodo::Mesi, 12);
    periodiSettimane_ = po::NumeroPeriodi(TipoPeriodo::Settimane, Anno());
    impostaColonnePeriodo(TipoPeriodo::Settimane, periodiSettimane_);
    mostraGriglia(TipoPeriodo::Mesi);
    resize(1300, 700);
    SetStato(fgIniziale);
}

// The grids point to pivotMesi_ and pivotSettimane_. Those members are destroyed before the base
// destructor deletes the child widgets, so the grids are detached here and never hold a dangling
// pointer.
TFormPianificazionePrevisioniVendita::~TFormPianificazionePrevisioniVendita() {
    gridMesi->impostaRowSet(nullptr);
    gridSettimane->impostaRowSet(nullptr);
}

void TFormPianificazionePrevisioniVendita::creaTestata() {
    Connection& db = ConnessionePrincipale();
    auto* v = new QVBoxLayout(AreaGestione());
    auto* testata = new QHBoxLayout;
    editAnno = new QComboBox(AreaGestione());
    editAnno->setObjectName("editAnno");
    const RowSet anni = po::LeggiAnni(db);
    for (int i = 0; i < anni.rowCount(); ++i) editAnno->addItem(anni.at(i, "anno").asString());
    const QString corrente = QString::number(ConnessionePrincipale().oggi().year());
    // In a combo that is not editable, setCurrentText selects existing items only, so a current
    // year absent from the table is added before it is chosen.
    if (editAnno->findText(corrente) < 0) editAnno->addItem(corrente);
    editAnno->setCurrentText(corrente);
    editTipoPeriodo = new QComboBox(AreaGestione());
    editTipoPeriodo->setObjectName("editTipoPeriodo");
    editTipoPeriodo->addItems({"MESI", "SETTIMANE"});
    editCodiceCliente = new QComboBox(AreaGestione());
    editCodiceCliente->setObjectName("editCodiceCliente");
    editCodiceCliente->setEditable(true);
    editCodiceCliente->setMinimumWidth(120);
    editCodiceCliente->installEventFilter(this);
    editRagSociale = new QLineEdit(AreaGestione());
    editRagSociale->setObjectName("editRagSociale");
    editRagSociale->setReadOnly(true);
    editRagSociale->setMinimumWidth(220);
    btnTempiPianificazione = new QPushButton("Vedi Tempi Pianif.", AreaGestione());
    btnTempiPianificazione->setObjectName("btnTempiPianificazione");
    btnElaboraDati = new QPushButton("Elabora Dati", AreaGestione());
    btnElaboraDati->setObjectName("btnElaboraDati");
    for (auto [testo, w] : {std::pair<const char*, QWidget*>{"Anno", editAnno}, {"Tipo Periodo", editTipoPeriodo},
                            {"Codice Cliente", editCodiceCliente}, {"Nome Cliente", editRagSociale}}) {
        auto* l = new QLabel(testo, AreaGestione());
        l->setBuddy(w);
        testata->addWidget(l);
        testata->addWidget(w);
    }
    testata->addWidget(btnTempiPianificazione);
    testata->addWidget(btnElaboraDati);
    testata->addStretch(1);
    auto* legenda = new PannelloLegenda({{"Ordini Totalmente Pianificati", "cxStyleCasellaVerde"},
                                         {"Ordini non Pianificati", "cxStyleCasellaRossa"},
                                         {"Ordini Parzialmente Pianificati", "cxStyleCasellaGialla"}},
                                        AreaGestione());
    legenda->setObjectName("pnlLegenda");
    v->addLayout(testata);
    v->addWidget(legenda);
    // Needs editRagSociale already created, since it ends by writing the customer's name there.
    CodiceClienteEntrato();

    connect(editCodiceCliente, &QComboBox::currentTextChanged, this, [this] { aggiornaNomeCliente(); });
    // Connected after the items were added: the first item changes the current text, and the
    // handler would then use grids that do not exist yet.
    connect(editTipoPeriodo, &QComboBox::currentTextChanged, this,
            [this] { eseguiProtetto([this] { TipoPeriodoCambiato(); }); });
    connect(btnElaboraDati, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { ElaboraDati(); }); });
    connect(btnTempiPianificazione, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { TempiPianificazione(); }); });
}

KvaGriglia* TFormPianificazionePrevisioniVendita::creaGriglia(TipoPeriodo tipo, const QString& nome, RowSet* rs) {
    auto* g = new KvaGriglia(AreaGestione(), nome);
    g->modello()->impostaSolaLettura(true);
    g->impostaRowSet(rs);
    g->vista()->setSortingEnabled(false);
    g->vista()->header()->setSectionsMovable(false);
    g->impostaRigheAdattate(true);
    intestazioneAdattata::Imposta(g->vista()->header());
    // tipo is captured by value, so each grid asks for the colours of its own pivot, even while it
    // is hidden.
    g->modello()->impostaStileCella([this, tipo](int riga, int colonna) { return StileCella(tipo, riga, colonna); });
    g->vista()->viewport()->installEventFilter(new PpvClicPeriodo(g, [this, tipo](int riga, int colonna, int pulsante) {
        eseguiProtetto([=, this] { PeriodoButtonClick(tipo, riga, colonna, pulsante); });
    }));
    // Repaints the whole viewport, because the buttons must vanish from the row that loses the
    // focus and appear on the new one.
    connect(g, &KvaGriglia::rigaCorrenteCambiata, g->vista()->viewport(), qOverload<>(&QWidget::update));
    AreaGestione()->layout()->addWidget(g);
    return g;
}

// Rebuilds the columns as three fixed ones plus one per period. The field names come from
// CampoPeriodo, as in SpargiPivot, and must stay the same on both sides. The planned parts get no
// column: they serve only for the colours.
void TFormPianificazionePrevisioniVendita::impostaColonnePeriodo(TipoPeriodo tipo, int periodi) {
    std::vector<ColonnaGriglia> colonne{colonnaGriglia("codice_articolo", "Codice Articolo", 150),
                                        colonnaGriglia("revisione_articolo", "Rev", 30),
                                        colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 350)};
    for (int k = 1; k <= periodi; ++k)
        colonne.push_back(colonnaGriglia(po::CampoPeriodo(tipo, k, false),
                                         tipo == TipoPeriodo::Mesi ? po::NomeMese(k)
                                                                   : "Settimana " + QString::number(k),
                                         tipo == TipoPeriodo::Mesi ? 90 : 80, {.tipo = TipoDato::Decimale}));
    KvaGriglia* g = griglia(tipo);
    g->modello()->impostaColonne(std::move(colonne));
    for (int c = 3; c < 3 + periodi; ++c) g->vista()->setItemDelegateForColumn(c, new PpvDelegatoPeriodo(g));
}

KvaGriglia* TFormPianificazionePrevisioniVendita::griglia(TipoPeriodo tipo) const {
    return tipo == TipoPeriodo::Mesi ? gridMesi : gridSettimane;
}
RowSet& TFormPianificazionePrevisioniVendita::pivot(TipoPeriodo tipo) {
    return tipo == TipoPeriodo::Mesi ? pivotMesi_ : pivotSettimane_;
}
const RowSet& TFormPianificazionePrevisioniVendita::pivot(TipoPeriodo tipo) const {
    return tipo == TipoPeriodo::Mesi ? pivotMesi_ : pivotSettimane_;
}

int TFormPianificazionePrevisioniVendita::Anno() const { return editAnno->currentText().toInt(); }

// Decides by the displayed text, so "MESI" must stay equal to the item added in creaTestata; other
// text counts as weeks.
po::TipoPeriodo TFormPianificazionePrevisioniVendita::TipoPeriodoScelto() const {
    return editTipoPeriodo->currentText() == "MESI" ? TipoPeriodo::Mesi : TipoPeriodo::Settimane;
}

// Gives the neutral style for the article columns, for positions out of range and while the pivot
// does not fit the expected width. When the year changes from 52 to 53 weeks, the old pivot still
// has 3 + 2 * 52 = 107 columns against 109 expected, and an offset of 53 would read the wrong
// planned part.
QString TFormPianificazionePrevisioniVendita::StileCella(po::TipoPeriodo tipo, int riga, int posizione) const {
    const RowSet& rs = pivot(tipo);
    const int periodi = tipo == po::TipoPeriodo::Mesi ? 12 : periodiSettimane_;
    if (posizione < 3 || posizione >= 3 + periodi || riga < 0 || riga >= rs.rowCount())
        return QStringLiteral("cxStyle1");
    // By position: SpargiPivot puts period k at 2 + k and its planned part
    // `periodi` further (a lookup by name per painted cell is too slow).
    if (rs.columnCount() != 3 + 2 * periodi) return QStringLiteral("cxStyle1");
    // For months, March is at position 5 and its planned part at 5 + 12 = 17.
    return po::StileCasella(Campo(rs.value(riga, posizione)).asDecimal(),
                            Campo(rs.value(riga, posizione + periodi)).asDecimal());
}

void TFormPianificazionePrevisioniVendita::mostraGriglia(po::TipoPeriodo tipo) {
    gridMesi->setVisible(tipo == po::TipoPeriodo::Mesi);
    gridSettimane->setVisible(tipo != po::TipoPeriodo::Mesi);
}

// Loads clienteCaricato_ for the chosen year in two steps: a limited first page shown at once,
// then, if more may follow, the whole pivot through letturaCompleta_.
void TFormPianificazionePrevisioniVendita::carica(po::TipoPeriodo tipo) {
    mostraGriglia(tipo);
    if (tipo == po::TipoPeriodo::Mesi) {
        // Empties the object the grid already points to, so the model has to be told to refresh.
        pivotSettimane_ = RowSet();
        gridSettimane->modello()->aggiorna();
    } else if (const int periodi = po::NumeroPeriodi(tipo, Anno()); periodi != periodiSettimane_) {
        // The columns are the chosen year's own weeks.
        periodiSettimane_ = periodi;
        // Done before the rows are replaced, so that the columns and StileCella already expect the
        // new number of weeks when the new pivot arrives.
        impostaColonnePeriodo(tipo, periodiSettimane_);
    }
    // The first articles are drawn at once, the whole pivot read on the next
    // turn of the event loop.
    lettura_->ferma();
    const int anno = Anno();
    RowSet prima = po::LeggiPivot(ConnessionePrincipale(), tipo, anno, clienteCaricato_, po::ArticoliPrimaPagina);
    // The limit counts articles, while an article has one row per revision. Fewer rows than the
    // limit therefore means fewer articles than the limit, and nothing is left to read. With a
    // limit of 50, 49 rows prove it; 50 or more rows lead to the full read, even if it finds
    // nothing new.
    const bool tutto = prima.rowCount() < po::ArticoliPrimaPagina;
    griglia(tipo)->modello()->sostituisci(std::move(prima));
    if (tutto) return;
    // Type, year and customer are copied into the closure, so the full read matches the first page
    // even if the combos change before it runs.
    letturaCompleta_ = [this, tipo, anno, cliente = clienteCaricato_] {
        griglia(tipo)->modello()->sostituisci(po::LeggiPivot(ConnessionePrincipale(), tipo, anno, cliente));
    };
    lettura_->avvia(griglia(tipo));
}

// Stops the deferred reader first, so the same read does not run again on its turn. Without a
// pending read it does nothing more.
void TFormPianificazionePrevisioniVendita::CompletaCaricamento() {
    lettura_->ferma();
    if (!letturaCompleta_) return;
    // A moved-from std::function has an unspecified state, hence the explicit reset. The member is
    // emptied before the call, so a read that throws is not repeated by the next call.
    const auto leggi = std::move(letturaCompleta_);
    letturaCompleta_ = nullptr;
    leggi();
}

// The one place that sets clienteCaricato_. An empty code shows the message and leaves the loaded
// customer and the grids as they are. The code is not checked against the list: an unknown one
// simply finds no rows.
void TFormPianificazionePrevisioniVendita::ElaboraDati() {
    const QString cliente = editCodiceCliente->currentText().trimmed();
    if (cliente.isEmpty()) {
        KvaMessageDialog::MessaggioDlg("Inserire Codice Cliente", KvaMessageDialog::TipoInformazione,
                                       KvaMessageDialog::Ok);
        return;
    }
    clienteCaricato_ = cliente;
    carica(TipoPeriodoScelto());
}

void TFormPianificazionePrevisioniVendita::TipoPeriodoCambiato() {
    // The customer stays the one of the last "Elabora Dati"; before any there
    // is none, and nothing is read.
    mostraGriglia(TipoPeriodoScelto());
    if (clienteCaricato_.isEmpty()) return;
    carica(TipoPeriodoScelto());
}

void TFormPianificazionePrevisioniVendita::CodiceClienteEntrato() {
    const QString testo = editCodiceCliente->currentText();
    clienti_ = po::LeggiClienti(ConnessionePrincipale());
    // clear and addItem change the current text, and each change would look up the name again.
    // With the signals blocked, the text saved above is put back and the name is looked up once at
    // the end.
    const QSignalBlocker blocco(editCodiceCliente);
    editCodiceCliente->clear();
    for (int i = 0; i < clienti_.rowCount(); ++i)
        editCodiceCliente->addItem(clienti_.at(i, "codice_soggetto").asString());
    editCodiceCliente->setCurrentText(testo);
    aggiornaNomeCliente();
}

// Looks for the exact code in the list last read. A code that is unknown or half typed clears the
// name.
void TFormPianificazionePrevisioniVendita::aggiornaNomeCliente() {
    const QString codice = editCodiceCliente->currentText();
    QString nome;
    for (int i = 0; i < clienti_.rowCount(); ++i)
        if (clienti_.at(i, "codice_soggetto").asString() == codice) nome = clienti_.at(i, "nome_soggetto").asString();
    editRagSociale->setText(nome);
}

// Does not consume the focus event: the base class decides the result.
bool TFormPianificazionePrevisioniVendita::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == editCodiceCliente && evento->type() == QEvent::FocusIn)
        eseguiProtetto([this] { CodiceClienteEntrato(); });
    return TFormGestione::eventFilter(oggetto, evento);
}

void TFormPianificazionePrevisioniVendita::PeriodoButtonClick(po::TipoPeriodo tipo, int riga, int posizione,
                                                              int pulsante) {
    // The row number still fits after this read. Both reads sort by article and revision and the
    // first page takes the lowest article codes, so it is the beginning of the full pivot, as long
    // as the orders did not change between the two reads.
    CompletaCaricamento();
    const RowSet& rs = pivot(tipo);
    if (riga < 0 || riga >= rs.rowCount() || posizione < 3) return;
    const QString etichetta = griglia(tipo)->modello()->colonna(posizione).didascalia;
    // The period number is the position less 2: position 5 is period 3 and, for months, the field
    // mese_3.
    if (pulsante == 0)
        ApriPianificazioneDettaglio(etichetta, posizione, rs.at(riga, "codice_articolo").asString(),
                                    rs.at(riga, "revisione_articolo").asInteger(),
                                    rs.at(riga, po::CampoPeriodo(tipo, posizione - 2, false)).asDecimal());
    else
        ApriRiepilogoTempiPeriodo(tipo == po::TipoPeriodo::Mesi ? 1 : 2, posizione, etichetta);
}

void TFormPianificazionePrevisioniVendita::ApriPianificazioneDettaglio(const QString& etichetta, int posizione,
                                                                       const QString& articolo, int revisione,
                                                                       const Decimal& quantita) {
    {
        auto* f = new TFormPianificazioneOrdiniDettaglio(this);
        // The form also has a parent, but deleting it removes it from the parent's children, so it
        // is freed once, even when the call below throws. The inner block ends its life before the
        // reload.
        const std::unique_ptr<TFormPianificazioneOrdiniDettaglio> libera(f);
        f->ApriPianificazione(etichetta, posizione, TipoPeriodoScelto() == po::TipoPeriodo::Mesi ? 1 : 2, Anno(), quantita,
                              revisione, articolo);
    }
    // Planning in the detail form can change the planned parts, so the pivot and its colours are
    // read again.
    if (!clienteCaricato_.isEmpty()) carica(TipoPeriodoScelto());
}

// Period columns start at 3, so the number passed on is at least 1 and cannot be taken for 0, the
// whole year.
void TFormPianificazionePrevisioniVendita::ApriRiepilogoTempiPeriodo(int tipo, int posizione,
                                                                     const QString& etichetta) {
    auto* f = new TFormPianificazioneOrdiniRiepilogoTempi(this);
    const std::unique_ptr<TFormPianificazioneOrdiniRiepilogoTempi> libera(f);
    f->ApriRiepilogo(tipo, posizione - 2, etichetta, Anno());
}

// Number 0 asks for the whole year and needs no label. Weeks go as 0 here and as 2 from a cell
// button; the chart treats whatever is not 1 as weeks.
void TFormPianificazionePrevisioniVendita::TempiPianificazione() {
    auto* f = new TFormPianificazioneOrdiniRiepilogoTempi(this);
    const std::unique_ptr<TFormPianificazioneOrdiniRiepilogoTempi> libera(f);
    f->ApriRiepilogo(TipoPeriodoScelto() == po::TipoPeriodo::Mesi ? 1 : 0, 0, QString(), Anno());
}
