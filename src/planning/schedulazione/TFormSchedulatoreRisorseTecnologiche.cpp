/*
 * Shows the machines of one class against the days of a week, lets tickets be dropped on a day,
 * and lists the cards of the chosen day below. The week and class live in filtro_; CaricaRisorse
 * turns them into the board and then narrows the ticket list to the machines shown. Tickets come
 * in through ricaricaBolleMantenendo, and FiltraBolleRisorse hides rows without removing them, so
 * it must run after each reload or filter change. A drop or menu choice goes to the assignment
 * dialog or the schedeMacchina functions, and the board and list are read again. inCaricamento_
 * keeps signals raised by the loading code from starting further loads.
 */
#include "planning/schedulazione/TFormSchedulatoreRisorseTecnologiche.h"
#include "core/Stili.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "planning/schedulazione/TFormAssegnaBollaASchedulatore.h"
#include "planning/scheduling/AzioniBolleBoard.h"
#include "planning/scheduling/ComandiSettimanaBoard.h"
#include "planning/scheduling/ModelloSettimanaRisorse.h"
#include "planning/scheduling/Occupazione.h"
#include "planning/scheduling/VistaSettimanaRisorse.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace sm = schedeMacchina;
namespace Dlg = KvaMessageDialog;

namespace {

// A day cell of the card board: "O" centred in bold 24-pixel type on the
// days with cards; today's column on #FFDA77.
class SchedeDelegatoGiorno : public QStyledItemDelegate {
public:
    // Today is held by pointer, not by value, because the form reads it again in CaricaRisorse and
    // the delegate has to paint with the new date.
    SchedeDelegatoGiorno(const ModelloSettimanaRisorse* modello, const QDate* oggi, QObject* parent)
        : QStyledItemDelegate(parent), modello_(modello), oggi_(oggi) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opzione, const QModelIndex& indice) const override {
        if (!ModelloSettimanaRisorse::colonnaGiorno(indice.column())) {
            QStyledItemDelegate::paint(p, opzione, indice);
            return;
        }
        p->save();
        // The order of painting matters: today's colour first, the focus colour over it, the text
        // last. A focused cell in today's column therefore shows the focus colour.
        if (modello_->giorno(indice.column()) == *oggi_) p->fillRect(opzione.rect, QColor(0xFF, 0xDA, 0x77));
        if (opzione.state & QStyle::State_HasFocus) p->fillRect(opzione.rect, opzione.palette.highlight().color().lighter(160));
        const QString testo = modello_->testoGiorno(indice.row(), indice.column());
        if (!testo.isEmpty()) {
            QFont f = opzione.font;
            f.setBold(true);
            f.setPixelSize(24);
            p->setFont(f);
            p->setPen(Qt::black);
            p->drawText(opzione.rect, Qt::AlignCenter, testo);
        }
        p->restore();
    }

private:
    const ModelloSettimanaRisorse* modello_;
    const QDate* oggi_;
};

void schedeAvviso(const QString& testo) { Dlg::MessaggioDlg(testo, Dlg::TipoInformazione, Dlg::Ok); }

}  // namespace

TFormSchedulatoreRisorseTecnologiche::TFormSchedulatoreRisorseTecnologiche(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormSchedulatoreRisorseTecnologiche");
    didascalia_ = QStringLiteral("Schedulatore Assistito");
    setWindowTitle(didascalia_);
    // The dialog is reached through a replaceable function, so the drop and edit code depends only
    // on its integer result. The callers compare that result with EsitoAssegna alone; refusal and
    // "Esci" both count as not assigned.
    dialogo_ = [](QWidget* o, const QString& bolla, const QString& risorsa, const QDate& giorno) {
        TFormAssegnaBollaASchedulatore d(o);
        return d.AssegnaBolla(bolla, risorsa, giorno);
    };
    auto* centro = new QWidget(AreaGestione());
    auto* layout = new QVBoxLayout(AreaGestione());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(centro);
    // The board comes first and the menus last, because costruisciMenu adds its actions to
    // tvRisorse and to the view of gridBolle, which the two calls before it create.
    costruisciBoard(centro);
    costruisciBolle();
    costruisciMenu();
}

// The flag silences the board's current-cell handler while things are taken down. The grids are
// detached because the row sets, being members, are destroyed before the base class deletes the
// child widgets.
TFormSchedulatoreRisorseTecnologiche::~TFormSchedulatoreRisorseTecnologiche() {
    inCaricamento_ = true;
    for (KvaGriglia* g : {gridDettaglio, gridBolle, gridOrdini}) g->impostaRowSet(nullptr);
}

void TFormSchedulatoreRisorseTecnologiche::costruisciBoard(QWidget* centro) {
    dpSchedulatore = new QDockWidget("Schedulatore Assistito", this);
    dpSchedulatore->setObjectName("dpSchedulatoreAssistito");
    auto* pannello = new QWidget(dpSchedulatore);
    auto* lp = new QVBoxLayout(pannello);
    creaComandiSettimanaBoard(pannello, ckMostraTutteClassi, cbClasse, btnAggiorna, btnIndietro, btnAvanti, lblSettimana,
                              lblPeriodo);
    // The creation call above fills these members; adding them in this order decides how they are
    // stacked in the panel.
    for (QWidget* w : std::initializer_list<QWidget*>{ckMostraTutteClassi, cbClasse, btnAggiorna, btnIndietro, btnAvanti,
                                                      lblSettimana, lblPeriodo})
        lp->addWidget(w);
    lp->addStretch(1);
    dpSchedulatore->setWidget(pannello);
    addDockWidget(Qt::LeftDockWidgetArea, dpSchedulatore);

    auto* layout = new QVBoxLayout(centro);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* divisore = new QSplitter(Qt::Vertical, centro);
    layout->addWidget(divisore);
    modelloRisorse_ = new ModelloSettimanaRisorse(this);
    tvRisorse = new VistaSettimanaRisorse(divisore);
    tvRisorse->setObjectName("tvRisorse");
    tvRisorse->setModel(modelloRisorse_);
    // The delegate receives the address of oggi_, a member, so the date it compares with is the
    // one last read by CaricaRisorse.
    tvRisorse->setItemDelegate(new SchedeDelegatoGiorno(modelloRisorse_, &oggi_, tvRisorse));
    tvRisorse->horizontalHeader()->setDefaultSectionSize(100);
    tvRisorse->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Three handlers in turn: while a drag moves, on the drop, and to restore the title. During
    // the drag the title gives column before row, then the mouse position and the cell's edges, as
    // in "Schedulatore Assistito - 3/2 Coords: (150, 40) - 100,0,199,99" for column 3, row 2.
    tvRisorse->impostaGestori(
        [this](const PayloadRegistro&, int r, int c, const QPoint& pos, const QRect& cella) {
            if (!ModelloSettimanaRisorse::colonnaGiorno(c) || r < 0) return setWindowTitle(didascalia_);
            setWindowTitle(QStringLiteral("%1 - %2/%3 Coords: (%4, %5) - %6,%7,%8,%9")
                               .arg(didascalia_)
                               .arg(c)
                               .arg(r)
                               .arg(pos.x())
                               .arg(pos.y())
                               .arg(cella.left())
                               .arg(cella.top())
                               .arg(cella.right())
                               .arg(cella.bottom()));
        },
        [this](const PayloadRegistro& p, int r, int c, const QPoint&, const QRect&) {
            // The plain title is put back before the drop is handled, since RilasciaBolla may hold
            // the window behind a modal dialog. Payloads from other grids are ignored, and only
            // the first ticket of the payload is used.
            setWindowTitle(didascalia_);
            if (p.registro == RegistroBolle && !p.isEmpty())
                RilasciaBolla(p.valore(0, "codice_bolla_lavoro").toString(), r, c);
        },
        [this] { setWindowTitle(didascalia_); });
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one. The flag is tested because replacing the board's rows
    // can move the current cell and would otherwise query the day's cards during a load.
    connect(tvRisorse->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& c) {
        if (inCaricamento_ || !c.isValid() || !ModelloSettimanaRisorse::colonnaGiorno(c.column())) return;
        MostraDettaglio(modelloRisorse_->risorsa(c.row()), modelloRisorse_->giorno(c.column()));
    });

    auto* dettaglio = new QWidget(divisore);
    auto* ld = new QVBoxLayout(dettaglio);
    ld->setContentsMargins(0, 0, 0, 0);
    auto* barra = new QHBoxLayout;
    lblDettaglio = new QLabel(dettaglio);
    lblDettaglio->setObjectName("lblDettaglio");
    btnApriCommessa = new QPushButton(" Apri Commessa", dettaglio);
    btnApriCommessa->setObjectName("btnApriCommessa");
    btnChiudiCommessa = new QPushButton("Chiudi Commessa", dettaglio);
    btnChiudiCommessa->setObjectName("btnChiudiCommessa");
    barra->addWidget(lblDettaglio, 1);
    barra->addWidget(btnApriCommessa);
    barra->addWidget(btnChiudiCommessa);
    ld->addLayout(barra);
    gridDettaglio = new KvaGriglia(dettaglio, "gridDettaglio");
    gridDettaglio->modello()->impostaColonne(
        {colonnaGriglia("id_raggruppa_schede_macchina", "Raggr.", 50), colonnaGriglia("codice_articolo", "Codice Articolo", 100),
         colonnaGriglia("descrizione_articolo", "Descrizione", 180), colonnaGriglia("chiusa", "Chiusa", 50),
         colonnaGriglia("codice_commessa", "Commessa", 90), colonnaGriglia("quantita_da_produrre", "Qta da Produrre", 80),
         colonnaGriglia("codice_bolla_lavoro", "Bolla", 90), colonnaGriglia("fase", "Fase", 50)});
    gridDettaglio->impostaRowSet(&dettaglio_);
    // Cards marked closed are drawn with the disabled style; the row remains selectable for
    // ApriCommessa, which needs a closed card.
    gridDettaglio->modello()->impostaStileRiga([this](int r) {
        return dettaglio_.at(r, "chiusa").asBoolean() ? QStringLiteral("cxStyleRigaDisabilitata") : QString();
    });
    ld->addWidget(gridDettaglio, 1);
    divisore->setStretchFactor(0, 2);
    divisore->setStretchFactor(1, 1);

    connect(btnApriCommessa, &QPushButton::clicked, this, [this] { ApriCommessa(); });
    connect(btnChiudiCommessa, &QPushButton::clicked, this, [this] { ChiudiCommessa(); });
    // Moving by seven days keeps the weekday of the filter date: from a Wednesday it goes to the
    // next Wednesday, and the board takes its Monday from the filter.
    connect(btnAvanti, &QPushButton::clicked, this, [this] { ImpostaSettimana(filtro_.data().addDays(7)); });
    connect(btnIndietro, &QPushButton::clicked, this, [this] {
        // Works only while the week number is above 1: from week 2 it goes to week 1, and there
        // the button does nothing.
        if (filtro_.numeroSettimana() > 1) ImpostaSettimana(filtro_.data().addDays(-7));
    });
    connect(btnAggiorna, &QPushButton::clicked, this, [this] {
        aggiornaBoardEBolle();
        // The cards are read again only if a day has been shown before; until then
        // risorsaDettaglio_ is empty and there is nothing to repeat.
        if (!risorsaDettaglio_.isEmpty()) MostraDettaglio(risorsaDettaglio_, giornoDettaglio_);
    });
    connect(cbClasse, &QComboBox::currentIndexChanged, this, [this] {
        // ImpostaClasse sets this combo and the check box itself, so without the flag its own
        // changes would call it again.
        if (!inCaricamento_) ImpostaClasse(cbClasse->currentData().toString(), ckMostraTutteClassi->isChecked());
    });
    connect(ckMostraTutteClassi, &QCheckBox::toggled, this, [this](bool tutte) {
        if (!inCaricamento_) ImpostaClasse(cbClasse->currentData().toString(), tutte);
    });
}

void TFormSchedulatoreRisorseTecnologiche::costruisciBolle() {
    dpCommesseAttive = new QDockWidget("Commesse Attive", this);
    dpCommesseAttive->setObjectName("dpCommesseAttive");
    auto* pannello = new QWidget(dpCommesseAttive);
    auto* lp = new QVBoxLayout(pannello);
    auto* barra = new QHBoxLayout;
    ckFiltraCliente = new QCheckBox("FILTRA CLIENTE", pannello);
    ckFiltraCliente->setObjectName("ckFiltraCliente");
    cbCliente = new QComboBox(pannello);
    cbCliente->setObjectName("cbCliente");
    cbCliente->setMinimumContentsLength(20);
    cbCliente->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Matches the unticked check box; the toggle handler below switches it on and off.
    cbCliente->setEnabled(false);
    barra->addWidget(ckFiltraCliente);
    barra->addWidget(cbCliente, 1);
    lp->addLayout(barra);
    // "Filtra Questa Commessa" shows the condition here; a click removes it.
    btnRimuoviFiltroCommessa = new QPushButton(pannello);
    btnRimuoviFiltroCommessa->setObjectName("btnRimuoviFiltroCommessa");
    btnRimuoviFiltroCommessa->setVisible(false);
    connect(btnRimuoviFiltroCommessa, &QPushButton::clicked, this, [this] { RimuoviFiltroCommessa(); });
    lp->addWidget(btnRimuoviFiltroCommessa, 0, Qt::AlignLeft);
    auto* divisore = new QSplitter(Qt::Vertical, pannello);
    gridBolle = new KvaGriglia(divisore, "gridBolle");
    gridBolle->impostaColoriSelezione(Stili::Colori::Argento, Stili::Colori::Nero);
    gridBolle->impostaRowSet(&bolle_);
    gridBolle->impostaTrascinamento(RegistroBolle, {"codice_bolla_lavoro"});
    // Completion is tested first, so a ticket both completed and scheduled looks disabled, not
    // allocated.
    gridBolle->modello()->impostaStileRiga([this](int r) {
        if (bolle_.at(r, "pezzi_bolla_completati").asBoolean()) return QStringLiteral("cxStyleRigaDisabilitata");
        if (bolle_.at(r, "schedulata").asInteger() == 1) return QStringLiteral("cxStyleBollaAllocata");
        return QString();
    });
    // The order rows below follow the focused ticket, so each change of focus runs a query.
    connect(gridBolle, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { bollaCorrenteCambiata(r); });
    gridOrdini = new KvaGriglia(divisore, "gridOrdini");
    gridOrdini->modello()->impostaColonne(
        {colonnaGriglia("nome_soggetto", "Cliente", 160), colonnaGriglia("riferimento_cliente", "Riferimento Cliente", 120),
         colonnaGriglia("id_ordine_cliente", "N. Ordine", 80), colonnaGriglia("numero_riga", "N. Riga", 50),
         colonnaGriglia("codice_unita_misura", "UM", 40), colonnaGriglia("quantita", "Qtà Ordine", 70),
         colonnaGriglia("data_consegna_prevista", "Data Consegna", 80),
         colonnaGriglia("quantita_legame", "Quantita Com.", 70), colonnaGriglia("codice_articolo", "Codice Articolo", 100),
         colonnaGriglia("descrizione_riga", "Descrizione", 160), colonnaGriglia("codice_commessa", "Commessa", 90)});
    gridOrdini->impostaRowSet(&righeOrdine_);
    lp->addWidget(divisore, 1);
    dpCommesseAttive->setWidget(pannello);
    addDockWidget(Qt::RightDockWidgetArea, dpCommesseAttive);

    connect(ckFiltraCliente, &QCheckBox::toggled, this, [this](bool filtra) {
        cbCliente->setEnabled(filtra);
        // The customers are read at the first tick that finds the list empty and kept afterwards.
        // Ticking by itself does not filter: that waits for a customer to be picked.
        if (filtra && clienti_.isEmpty()) {
            // Adding the first item to an empty combo makes it current and emits
            // currentIndexChanged; the blocker keeps the filling from being taken for a choice.
            const QSignalBlocker blocco(cbCliente);
            clienti_ = sm::clienti(MDPrincipale->DB2);
            cbCliente->clear();
            // The blank first entry carries an empty code, which the handler below ignores, so the
            // list does not start on a real customer.
            cbCliente->addItem(QString(), QString());
            for (int i = 0; i < clienti_.rowCount(); ++i)
                cbCliente->addItem(clienti_.at(i, "nome_soggetto").asString(), clienti_.at(i, "codice_soggetto").asString());
        }
        // Unticking passes an empty customer, which brings back the unfiltered list and drops the
        // customer column.
        if (!filtra) FiltraCliente({});
    });
    connect(cbCliente, &QComboBox::currentIndexChanged, this, [this] {
        if (ckFiltraCliente->isChecked() && !cbCliente->currentData().toString().isEmpty())
            FiltraCliente(cbCliente->currentData().toString());
    });
}

void TFormSchedulatoreRisorseTecnologiche::costruisciMenu() {
    // The action is added to the widget as well as parented to it: with the ActionsContextMenu
    // policy the menu is made of the widget's actions, in the order they were added.
    auto azione = [this](QWidget* dove, const char* nome, const QString& testo, const std::function<void()>& f) {
        auto* a = new QAction(testo, dove);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, f);
        dove->addAction(a);
        return a;
    };
    auto separatore = [](QWidget* dove) {
        auto* s = new QAction(dove);
        s->setSeparator(true);
        dove->addAction(s);
    };
    // A function and not a stored index, so the cell is read when the action is triggered. With no
    // current cell it gives row and column -1, which the handlers turn away.
    auto cella = [this] { return tvRisorse->currentIndex(); };
    azione(tvRisorse, "actRimuoviAllocazione", "Rimuovi Allocazione", [this, cella] {
        RimuoviAllocazione(cella().row(), cella().column());
    });
    separatore(tvRisorse);
    azione(tvRisorse, "actModificaSchedulazione", "Modifica Schedulazione", [this, cella] {
        ModificaSchedulazione(cella().row(), cella().column());
    });
    // The actions go on the inner tree view, the same widget that gets the context menu policy,
    // and not on the KvaGriglia around it.
    QWidget* vista = gridBolle->vista();
    vista->setContextMenuPolicy(Qt::ActionsContextMenu);
    azione(vista, "actRimuoviAllocazioneBolla", "Rimuovi Allocazione Bolla", [this] { RimuoviAllocazioneBolla(); });
    separatore(vista);
    azione(vista, "actFiltraQuestaCommessa", "Filtra Questa Commessa", [this] { FiltraQuestaCommessa(); });
    azione(vista, "actApriCommessaSelezionata", "Apri Commessa Selezionata", [this] { ApriCommessaSelezionata(); });
    separatore(vista);
    azione(vista, "actSelezionaClasseRisorsaCollegata", "Seleziona Classe Risorsa Collegata",
           [this] { SelezionaClasseRisorsaCollegata(); });
    // No action in this window.
    azione(vista, "actAggiornaGanttPianificato", "Aggiorna Gantt Pianificato", [] {});
}

void TFormSchedulatoreRisorseTecnologiche::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // The classes, tickets and week are loaded once, at the first show; showing the window again
    // keeps the week, class and filters in use.
    if (bolleCaricate_) return;
    bolleCaricate_ = true;
    dimensionaAllaPrimaApertura(0.9);
    // Filling an empty combo selects its first item, which would load that class; the flag holds
    // this back until the selection is cleared below.
    inCaricamento_ = true;
    classi_ = MDPrincipale->DB2.query("SELECT codice_classe_risorsa, descrizione_classe_risorsa"
                                      " FROM classi_risorse_tecnologiche ORDER BY descrizione_classe_risorsa");
    cbClasse->clear();
    for (int i = 0; i < classi_.rowCount(); ++i)
        cbClasse->addItem(classi_.at(i, "descrizione_classe_risorsa").asString(),
                          classi_.at(i, "codice_classe_risorsa").asString());
    cbClasse->setCurrentIndex(-1);
    inCaricamento_ = false;
    // Tickets come before the week, because ImpostaSettimana ends by filtering the ticket rows
    // against the machines shown and needs them to be present.
    CaricaBolle();
    ImpostaSettimana(ConnessionePrincipale().oggi());
}

// Filter first, labels second, load last: the labels and CaricaRisorse both take their values from
// filtro_.
void TFormSchedulatoreRisorseTecnologiche::ImpostaSettimana(const QDate& data) {
    filtro_.impostaData(data);
    lblSettimana->setText(filtro_.etichettaSettimana());
    lblPeriodo->setText(filtro_.etichettaPeriodo());
    CaricaRisorse();
}

// The controls are brought in line under the flag, so that the change leads to one load at the
// end. A class missing from the combo leaves its selection alone but is still passed to the
// filter.
void TFormSchedulatoreRisorseTecnologiche::ImpostaClasse(const QString& classe, bool tutte) {
    inCaricamento_ = true;
    const int indice = cbClasse->findData(classe);
    if (indice >= 0) cbClasse->setCurrentIndex(indice);
    ckMostraTutteClassi->setChecked(tutte);
    inCaricamento_ = false;
    filtro_.impostaClasse(classe);
    filtro_.impostaTutteLeClassi(tutte);
    CaricaRisorse();
}

void TFormSchedulatoreRisorseTecnologiche::CaricaRisorse() {
    // Read again on each load, so a window left open past midnight highlights the right column
    // after the next refresh.
    oggi_ = ConnessionePrincipale().oggi();
    const QString classe = filtro_.parametroClasse();
    inCaricamento_ = true;
    // Without a class there is nothing to query, but the board still receives the Monday so its
    // day columns follow the week.
    if (classe.isEmpty()) modelloRisorse_->svuota(filtro_.lunedi());
    else modelloRisorse_->carica(sm::risorseSettimana(MDPrincipale->DB2, classe, filtro_.lunedi()), filtro_.lunedi());
    inCaricamento_ = false;
    // Heights are set after the load because they belong to the rows just created.
    for (int r = 0; r < modelloRisorse_->righe(); ++r) tvRisorse->setRowHeight(r, 100);
    // The filter of the ticket list stays on here: after a class is chosen
    // only the tickets of the machines shown are listed.
    filtro_.impostaFiltroRisorse(true);
    // The filter has to know the new machines before the rows are tested; the other way round the
    // list would be hidden by the previous class.
    filtro_.impostaRisorseMostrate(modelloRisorse_->risorse());
    FiltraBolleRisorse();
}

// Both filters must let the ticket through: its machine must be admitted, and its job order must
// equal filtroCommessa_ unless that is empty.
bool TFormSchedulatoreRisorseTecnologiche::BollaVisibile(int riga) const {
    if (!filtro_.ammetteRisorsa(bolle_.at(riga, "codice_risorsa_tecnologica_associata").asString())) return false;
    return filtroCommessa_.isEmpty() || bolle_.at(riga, "codice_commessa").asString() == filtroCommessa_;
}

// Works on the view alone, so the row numbers of bolle_ keep their meaning for hidden tickets too.
// Rows without a valid view index are skipped, and each row is set both ways, so one hidden
// earlier comes back when it passes.
void TFormSchedulatoreRisorseTecnologiche::FiltraBolleRisorse() {
    QTreeView* v = gridBolle->vista();
    for (int i = 0; i < bolle_.rowCount(); ++i) {
        const QModelIndex indice = gridBolle->indiceVista(i);
        if (indice.isValid()) v->setRowHidden(indice.row(), indice.parent(), !BollaVisibile(i));
    }
}

void TFormSchedulatoreRisorseTecnologiche::CaricaBolle() {
    Connection& db = MDPrincipale->DB2;
    // The attribute codes decide the columns and valori_ supplies their contents, so both are read
    // before the columns are built and the tickets loaded.
    const RowSet codici = sm::codiciAttributi(db);
    codiciAttributi_.clear();
    for (int i = 0; i < codici.rowCount(); ++i) codiciAttributi_ << codici.at(i, "codice_attributo").asString();
    valori_ = sm::valoriAttributi(db);
    impostaColonneBolle();
    ricaricaBolleMantenendo(bollaCorrente());
}

// The customer's code stands after the job order while the list is filtered
// by customer; the attribute columns follow.
void TFormSchedulatoreRisorseTecnologiche::impostaColonneBolle() {
    // Seven fixed columns, or eight with the customer; primaAttributo below is thus 7 or 8, the
    // position where the attributes begin.
    std::vector<ColonnaGriglia> colonne{
        colonnaGriglia("codice_articolo", "Codice Articolo", 100), colonnaGriglia("descrizione_articolo", "Descrizione", 160),
        colonnaGriglia("codice_unita_misura", "UM", 40), colonnaGriglia("quantita_prodotta_bolla", "Qtà Prodotta", 70),
        colonnaGriglia("quantita_totale", "Qtà Totale", 70), colonnaGriglia("data_fine_prevista", "Data Fine", 80),
        colonnaGriglia("codice_commessa", "Commessa", 90)};
    if (!cliente_.isEmpty()) colonne.push_back(colonnaGriglia("codice_soggetto", "Cliente", 80));
    const int primaAttributo = int(colonne.size());
    // The attribute columns are drawn from the values read above: no code
    // ever becomes SQL text.
    for (const QString& codice : codiciAttributi_) colonne.push_back(colonnaGriglia(codice, codice, 75));
    gridBolle->modello()->impostaColonne(colonne);
    QTreeView* vista = gridBolle->vista();
    // Delegates stick to a column number when the columns change. If the customer column appears
    // at position 7, that place may still have an attribute delegate, which would draw the wrong
    // text.
    for (int c = 0; c < primaAttributo; ++c) vista->setItemDelegateForColumn(c, nullptr);
    for (int k = 0; k < codiciAttributi_.size(); ++k) {
        // The code is copied into the delegate's function, which is called long after this loop
        // has ended.
        const QString codice = codiciAttributi_[k];
        vista->setItemDelegateForColumn(
            primaAttributo + k,
            new DelegatoCalcolato([this, codice](int r) { return ValoreAttributo(r, codice); }, vista));
    }
    // Clears the one column left over when the customer column goes. With 3 attributes the
    // delegates sat on columns 8 to 10 and now belong on 7 to 9, so column 10 (7 + 3) has to be
    // reset.
    vista->setItemDelegateForColumn(primaAttributo + int(codiciAttributi_.size()), nullptr);
}

// Looks up the ticket's job order first and the attribute code within it, so tickets of the same
// job order show the same values. A row out of range gives an empty text.
QString TFormSchedulatoreRisorseTecnologiche::ValoreAttributo(int riga, const QString& codice) const {
    if (riga < 0 || riga >= bolle_.rowCount()) return {};
    return valori_.value(bolle_.at(riga, "codice_commessa").asString()).value(codice);
}

void TFormSchedulatoreRisorseTecnologiche::FiltraCliente(const QString& cliente) {
    const QString bolla = bollaCorrente();
    // True only when the filter goes from empty to set or back, since only then does the customer
    // column come or go. Changing from one customer to another reloads the rows and leaves the
    // columns alone.
    const bool colonna = cliente.isEmpty() != cliente_.isEmpty();
    cliente_ = cliente;
    if (colonna) impostaColonneBolle();
    ricaricaBolleMantenendo(bolla);
}

// Finds the ticket by code because its row number may differ after the reload. If it is no longer
// listed, or the code is empty, no focus is set here. Hiding comes last, as the new rows have not
// been filtered yet.
void TFormSchedulatoreRisorseTecnologiche::ricaricaBolleMantenendo(const QString& bolla) {
    gridBolle->modello()->sostituisci(sm::bolleAttive(MDPrincipale->DB2, cliente_));
    for (int i = 0; !bolla.isEmpty() && i < bolle_.rowCount(); ++i)
        if (bolle_.at(i, "codice_bolla_lavoro").asString() == bolla) gridBolle->impostaRigaCorrente(i);
    FiltraBolleRisorse();
}

// Empty when no ticket row has the focus, which the callers use as "none".
QString TFormSchedulatoreRisorseTecnologiche::bollaCorrente() const {
    const int r = gridBolle->rigaCorrente();
    return r < 0 || r >= bolle_.rowCount() ? QString() : bolle_.at(r, "codice_bolla_lavoro").asString();
}

void TFormSchedulatoreRisorseTecnologiche::bollaCorrenteCambiata(int riga) {
    const QString commessa = riga < 0 || riga >= bolle_.rowCount() ? QString() : bolle_.at(riga, "codice_commessa").asString();
    // The order rows are replaced even when no ticket has the focus, with an empty job order
    // passed to the query.
    gridOrdini->modello()->sostituisci(sm::righeOrdineCommessa(MDPrincipale->DB2, commessa));
}

void TFormSchedulatoreRisorseTecnologiche::MostraDettaglio(const QString& risorsa, const QDate& giorno) {
    // Machine and day are remembered so that the refresh button, a drop, and opening or closing a
    // job order can read the same cards again.
    risorsaDettaglio_ = risorsa;
    giornoDettaglio_ = giorno;
    lblDettaglio->setText("Risorsa: " + risorsa + " Data: " + giorno.toString("dd/MM/yyyy"));
    gridDettaglio->modello()->sostituisci(sm::dettaglioGiorno(MDPrincipale->DB2, risorsa, giorno));
}

void TFormSchedulatoreRisorseTecnologiche::aggiornaBoardEBolle() {
    // The board goes first because it sets the machines by which the reloaded tickets are then
    // filtered.
    CaricaRisorse();
    ricaricaBolleMantenendo(bollaCorrente());
}

bool TFormSchedulatoreRisorseTecnologiche::RilasciaBolla(const QString& bolla, int riga, int colonna) {
    if (!ModelloSettimanaRisorse::colonnaGiorno(colonna) || riga < 0 || riga >= modelloRisorse_->righe()) return false;
    // Machine and day are taken from the cell before the dialog opens, and are used again after
    // the board has been reloaded.
    const QString risorsa = modelloRisorse_->risorsa(riga);
    const QDate giorno = modelloRisorse_->giorno(colonna);
    if (dialogo_(this, bolla, risorsa, giorno) != TFormAssegnaBollaASchedulatore::EsitoAssegna) return false;
    CaricaRisorse();
    // Focuses the ticket that was dropped, which need not be the one focused before. The cards
    // below are read again only if they show the very cell of the drop.
    ricaricaBolleMantenendo(bolla);
    if (risorsa == risorsaDettaglio_ && giorno == giornoDettaglio_) MostraDettaglio(risorsa, giorno);
    return true;
}

void TFormSchedulatoreRisorseTecnologiche::ModificaSchedulazione(int riga, int colonna) {
    if (!ModelloSettimanaRisorse::colonnaGiorno(colonna) || riga < 0 || riga >= modelloRisorse_->righe()) return;
    const QString risorsa = modelloRisorse_->risorsa(riga);
    const QDate giorno = modelloRisorse_->giorno(colonna);
    // The empty ticket opens the dialog on the day's existing cards, with no ticket to assign.
    if (dialogo_(this, QString(), risorsa, giorno) != TFormAssegnaBollaASchedulatore::EsitoAssegna) return;
    CaricaRisorse();
    ricaricaBolleMantenendo(bollaCorrente());
}

void TFormSchedulatoreRisorseTecnologiche::RimuoviAllocazione(int riga, int colonna) {
    if (!ModelloSettimanaRisorse::colonnaGiorno(colonna) || riga < 0 || riga >= modelloRisorse_->righe()) return;
    try {
        // Today's date goes along because the removal refuses past days by throwing
        // EKvaValidation. In that case the handler leaves after the message without a reload;
        // other errors are not caught here.
        sm::rimuoviSchedeGiorno(MDPrincipale->DB2, modelloRisorse_->risorsa(riga), modelloRisorse_->giorno(colonna),
                                ConnessionePrincipale().oggi());
    } catch (const EKvaValidation& e) {
        return schedeAvviso(e.messaggio());   // a past day
    }
    aggiornaBoardEBolle();
}

void TFormSchedulatoreRisorseTecnologiche::RimuoviAllocazioneBolla() {
    // Position and code are both taken before the reload: the code names what to delete, the
    // position says where the focus goes afterwards.
    const int riga = gridBolle->rigaCorrente();
    const QString bolla = bollaCorrente();
    if (bolla.isEmpty()) return;
    if (Dlg::MessaggioDlg("Rimuovere tutte le allocazioni per la bolla " + bolla + "?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    sm::rimuoviSchedeBolla(MDPrincipale->DB2, bolla);
    // Reloaded without a ticket to look for, since the focus is restored by position at the end.
    // The number is checked against the new count: position 12 in a list now of 12 rows (0 to 11)
    // is left alone.
    ricaricaBolleMantenendo({});
    CaricaRisorse();
    if (!risorsaDettaglio_.isEmpty()) MostraDettaglio(risorsaDettaglio_, giornoDettaglio_);
    if (riga >= 0 && riga < bolle_.rowCount()) gridBolle->impostaRigaCorrente(riga);
}

void TFormSchedulatoreRisorseTecnologiche::FiltraQuestaCommessa() {
    // The helper receives the filter text and the button that displays it; the rows are tested
    // again only when it returns true.
    if (azioniBolleBoard::filtraCommessa(bolle_, gridBolle->rigaCorrente(), filtroCommessa_, btnRimuoviFiltroCommessa))
        FiltraBolleRisorse();
}

void TFormSchedulatoreRisorseTecnologiche::RimuoviFiltroCommessa() {
    // The filter is cleared before the rows are tested again, so those hidden by the job order
    // alone reappear.
    azioniBolleBoard::rimuoviFiltroCommessa(filtroCommessa_, btnRimuoviFiltroCommessa);
    FiltraBolleRisorse();
}

void TFormSchedulatoreRisorseTecnologiche::ApriCommessaSelezionata() {
    azioniBolleBoard::apriCommessa(bolle_, gridBolle->rigaCorrente());
}

void TFormSchedulatoreRisorseTecnologiche::SelezionaClasseRisorsaCollegata() {
    const int r = gridBolle->rigaCorrente();
    if (r < 0) return;
    const RowSet classi =
        occupazione::ClassiDiRisorsa(MDPrincipale->DB2, bolle_.at(r, "codice_risorsa_tecnologica_associata").asString());
    if (classi.isEmpty()) return schedeAvviso("Nessuna Classe Risorse Associata!");
    // The choice is a row number in classi, and a negative one means no choice, which leaves the
    // board unchanged.
    const int scelta = azioniBolleBoard::sceltaClasse(classi);
    if (scelta < 0) return;
    // Column 0 of the chosen row is passed as the class code, and "all classes" is switched off so
    // the board narrows to that class.
    ImpostaClasse(classi.value(scelta, 0).toString(), false);
}

// Turns a missing focus or a row beyond the loaded cards into -1, so callers need one test before
// reading dettaglio_.
int TFormSchedulatoreRisorseTecnologiche::schedaCorrente() const {
    const int r = gridDettaglio->rigaCorrente();
    return r >= 0 && r < dettaglio_.rowCount() ? r : -1;
}

void TFormSchedulatoreRisorseTecnologiche::ApriCommessa() {
    const int r = schedaCorrente();
    if (r < 0) return;
    // Only a card marked closed can be reopened; otherwise a message is shown and nothing is
    // written.
    if (!dettaglio_.at(r, "chiusa").asBoolean()) {
        schedeAvviso(sm::MsgCommessaNonChiusa);
    } else {
        try {
            sm::apriCommessa(MDPrincipale->DB2, dettaglio_.at(r, "codice_commessa").asString(),
                             dettaglio_.at(r, "codice_bolla_lavoro").asString());
        } catch (const EKvaError& e) {
            Dlg::MessaggioDlg(sm::messaggioErrore(e.messaggio()), Dlg::TipoErrore, Dlg::Ok);
        }
    }
    // Read again on each path, including after an error, so the "Chiusa" column shows what is
    // stored and not what was loaded earlier.
    MostraDettaglio(risorsaDettaglio_, giornoDettaglio_);
}

void TFormSchedulatoreRisorseTecnologiche::ChiudiCommessa() {
    const int r = schedaCorrente();
    if (r < 0) return;
    try {
        // Closing passes the job order alone, while opening also passes the ticket of the card. An
        // error is shown and the cards are still read again.
        sm::chiudiCommessa(MDPrincipale->DB2, dettaglio_.at(r, "codice_commessa").asString());
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(sm::messaggioErrore(e.messaggio()), Dlg::TipoErrore, Dlg::Ok);
    }
    MostraDettaglio(risorsaDettaglio_, giornoDettaglio_);
}
