/*
 * Shows the work in progress of one department in a grid coloured by state, with side panels for
 * chart, details, resources, process data and commands, and starts, closes or changes work from
 * the current row. The main list lives in lavorazioni_, shown by the per-machine or the
 * per-operator grid; grigliaPrincipale and valorePrincipale hide which one is active. Area choice,
 * refresh action, timer and finished commands lead to AggiornaLavorazioni, which loads the list
 * first and then what hangs on its current row. Loads run with ricaricando_ raised, so signals
 * from replaced rows start no further queries. ImpostaVistaOperatori turns a built window into the
 * per-operator one.
 */
#include "shopfloor/incorso/TFormRiepilogoLavorazioniInCorso.h"
#include "core/grafici/SvuotaGrafico.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaSchede.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "shopfloor/incorso/TFormLavorazioniOperatori.h"
#include "shopfloor/incorso/TFrameDatiProcessoRisorsa.h"
#include "shopfloor/incorso/TformAvvioLavorazioniInCorso.h"
#include "shopfloor/incorso/avvioLavorazioni.h"
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace Dlg = KvaMessageDialog;
namespace rl = riepilogoLavorazioni;

namespace {

// Draws each row in its state's colours, bold, under the selection. On the
// per-machine grid "Completata" is a gradient bar of its percentage, and the
// suspended and active flags are icons shown only when set.
class RlDelegatoStato : public QStyledItemDelegate {
public:
    // The style function is called at paint time with a row-set index, so a change of styles or
    // data shows at the next repaint. The model is kept as a bare pointer and must outlive the
    // delegate.
    RlDelegatoStato(std::function<rl::StileStato(int riga)> stile, KvaRowSetModel* modello, QObject* parent)
        : QStyledItemDelegate(parent), stile_(std::move(stile)), modello_(modello) {}

    // The column drawn as a bar, and the flags drawn as an icon when set (row-set field names).
    QString campoBarra;
    // The lookup is case sensitive: a key has to be spelled exactly like the field name of its
    // column.
    QHash<QString, QStyle::StandardPixmap> icone;

    // Cells outside the bar column take the standard path, which still calls initStyleOption below
    // for colours and icons. A bar cell is drawn in layers: the empty item first, so background
    // and selection lie underneath, then the bar, then the text centred over both. An empty
    // campoBarra is tested first because campo can return an empty name too.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& indice) const override {
        if (campoBarra.isEmpty() || campo(indice) != campoBarra) return QStyledItemDelegate::paint(p, o, indice);
        QStyleOptionViewItem opzione = o;
        // Virtual call to the override below, so the state's text colour and the bold font are
        // already in the option when the bar's caption is drawn.
        initStyleOption(&opzione, indice);
        const QString testo = opzione.text;
        opzione.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opzione, p);
        const int riga = indice.data(KvaRowSetModel::RuoloRigaSorgente).toInt();
        // Percentage to fraction, held between 0 and 1: 45 gives 0.45, while 130 gives 1.0 and so
        // cannot paint over the neighbouring cell.
        const double quota = std::clamp(modello_->rowSet()->at(riga, campoBarra).asFloat() / 100.0, 0.0, 1.0);
        const QRectF cella = QRectF(opzione.rect).adjusted(2, 2, -2, -2);
        // The gradient spans the whole cell, not the filled part, so the colour at the bar's end
        // also tells the progress: at 50 the bar stops halfway between the two colours.
        QLinearGradient sfumatura(cella.topLeft(), cella.topRight());
        sfumatura.setColorAt(0, QColor("#F0FBFF"));
        sfumatura.setColorAt(1, QColor(Qt::darkBlue));
        // The view uses the same painter for its other cells; without save and restore the pen and
        // font set here would carry over to them.
        p->save();
        p->fillRect(QRectF(cella.topLeft(), QSizeF(cella.width() * quota, cella.height())), sfumatura);
        p->setPen(opzione.palette.color(QPalette::Text));
        p->setFont(opzione.font);
        p->drawText(cella, Qt::AlignCenter, testo);
        p->restore();
    }

protected:
    // The base class fills the option from the model first, then the state's look is laid over it.
    // Done the other way round, the base call could overwrite the colours and the font.
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opzione, indice);
        // The row's index in the row set, which the style function and the flag reads need; the
        // view's own row number is not used for them. An item without one keeps the standard look.
        const QVariant sorgente = indice.data(KvaRowSetModel::RuoloRigaSorgente);
        if (!sorgente.isValid()) return;
        const rl::StileStato s = stile_(sorgente.toInt());
        opzione->backgroundBrush = s.sfondo;
        opzione->palette.setColor(QPalette::Text, s.testo);
        opzione->font.setBold(true);
        const auto icona = icone.constFind(campo(indice));
        if (icona != icone.constEnd()) {
            // Check box and text are removed before the flag is read, so a flag that is false or
            // null leaves an empty cell.
            opzione->features &= ~QStyleOptionViewItem::HasCheckIndicator;
            opzione->text.clear();
            const int riga = sorgente.toInt();
            // Null is tested before the boolean is read, and counts as not set.
            if (!modello_->rowSet()->value(riga, campo(indice)).isNull() &&
                modello_->rowSet()->at(riga, campo(indice)).asBoolean()) {
                opzione->features |= QStyleOptionViewItem::HasDecoration;
                opzione->icon = QApplication::style()->standardIcon(*icona);
                opzione->decorationAlignment = Qt::AlignCenter;
                opzione->decorationPosition = QStyleOptionViewItem::Top;
            }
        }
    }

private:
    // A column index past the model's columns gives an empty name, which matches no icon key.
    QString campo(const QModelIndex& indice) const {
        return indice.column() < modello_->columnCount() ? modello_->colonna(indice.column()).campo : QString();
    }
    std::function<rl::StileStato(int)> stile_;
    KvaRowSetModel* modello_;
};

// The tab widget owns the page. The page comes without a layout; the caller gives it one.
QWidget* rlPagina(QTabWidget* tab, const QString& nome, const QString& titolo) {
    auto* w = new QWidget(tab);
    w->setObjectName(nome);
    tab->addTab(w, titolo);
    return w;
}

}  // namespace

// The styles are set in the initialiser list because the legend built by creaGriglie reads them.
// The grids come before the panels, whose handlers look up the current row through them.
TFormRiepilogoLavorazioniInCorso::TFormRiepilogoLavorazioniInCorso(QWidget* owner)
    : TFormGestione(owner), db_(ConnessionePrincipale()), stili_(rl::stiliPredefiniti()) {
    setObjectName("TFormRiepilogoLavorazioniInCorso");
    setWindowTitle("Riepilogo Lavorazioni In Corso");
    // The window deletes itself when closed, so it has to be created with new, and a pointer to it
    // is dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    creaBarra();
    auto* l = new QVBoxLayout(AreaGestione());
    auto* divisore = new QSplitter(Qt::Horizontal, AreaGestione());
    auto* sinistra = new QWidget(divisore);
    creaGriglie(sinistra);
    divisore->addWidget(sinistra);
    creaPannelli();
    divisore->addWidget(tabPannelli);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 2);
    l->addWidget(divisore, 1);

    TimerAggiornamento = new QTimer(this);
    TimerAggiornamento->setObjectName("TimerAggiornamento");
    // One tick a second, which only moves the counter; TimerTick decides when a tick reloads. The
    // timer is not started here but in automaticoCambiato.
    TimerAggiornamento->setInterval(1000);
    connect(TimerAggiornamento, &QTimer::timeout, this, [this] { eseguiProtetto([this] { TimerTick(); }); });

    lblNomeArea->clear();
    tabPannelli->setCurrentWidget(tabLavorazioni);
    SetStato(fgIniziale);
    resize(1400, 850);
}

// Adds five commands to the inherited toolbar. In the per-operator view aggiornaAzioniOperatore
// switches three of them on and off with the current row; in the per-machine view they stay
// enabled, and ChiudiLavorazione checks the row itself.
void TFormRiepilogoLavorazioniInCorso::creaBarra() {
    // A monitor: nothing to insert, save or delete.
    for (QAction* a : {actNuovo, actSalva, actElimina, actAnnulla}) a->setVisible(false);
    // Takes the handler as a member pointer of this class and runs it inside eseguiProtetto on
    // each trigger. The pointer is captured by value, since the lambda outlives this function.
    auto azione = [this](const QString& nome, const QString& testo, auto gestore) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        barraGestione->addAction(a);
        connect(a, &QAction::triggered, this, [this, gestore] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        return a;
    };
    actAggiorna = azione("actAggiorna", "Aggiorna", &TFormRiepilogoLavorazioniInCorso::AggiornaLavorazioni);
    actChiudiLavorazione =
        azione("actChiudiLavorazione", "Chiudi Lavorazione", &TFormRiepilogoLavorazioniInCorso::ChiudiLavorazione);
    actNuovaLavorazione = new QAction("Nuova Lavorazione", this);
    actNuovaLavorazione->setObjectName("actNuovaLavorazione");
    barraGestione->addAction(actNuovaLavorazione);
    connect(actNuovaLavorazione, &QAction::triggered, this, [this] { eseguiProtetto([this] { NuovaLavorazione(); }); });
    actCambiaAttivita = new QAction("Cambia Attività", this);
    actCambiaAttivita->setObjectName("actCambiaAttivita");
    barraGestione->addAction(actCambiaAttivita);
    connect(actCambiaAttivita, &QAction::triggered, this, [this] { eseguiProtetto([this] { CambiaAttivita(); }); });
    actLavorazioniOperatore = new QAction("Lavorazioni Operatore", this);
    actLavorazioniOperatore->setObjectName("actLavorazioniOperatore");
    barraGestione->addAction(actLavorazioniOperatore);
    connect(actLavorazioniOperatore, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { LavorazioniOperatore(); }); });
}

// Builds the selectors, the switches, both main grids and the legend. The signals are connected at
// the end, so filling the widgets triggers no reload on a half-built window.
void TFormRiepilogoLavorazioniInCorso::creaGriglie(QWidget* area) {
    auto* l = new QVBoxLayout(area);
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel("Reparto", area));
    editCodiceArea = new QComboBox(area);
    editCodiceArea->setObjectName("editCodiceArea");
    editCodiceArea->setMaxVisibleItems(16);
    // Kept as a member because row i of aree_ belongs to entry i of the combo box, and areaScelta
    // reads the name by that index. Sorting the combo or inserting an entry would break the
    // pairing.
    aree_ = rl::leggiAree(db_);
    for (int i = 0; i < aree_.rowCount(); ++i)
        editCodiceArea->addItem(aree_.at(i, "codice_area").asString() + " - " + aree_.at(i, "nome_area").asString(),
                                aree_.value(i, "codice_area"));
    // Adding the first entry to an empty combo box selects it; this goes back to no choice, which
    // AreaScelta reports as an empty code.
    editCodiceArea->setCurrentIndex(-1);
    barra->addWidget(editCodiceArea);
    lblNomeArea = new QLabel(area);
    lblNomeArea->setObjectName("lblNomeArea");
    barra->addWidget(lblNomeArea);
    barra->addStretch();
    l->addLayout(barra);
    // The switches on a row of their own, so the window fits a small screen.
    barra = new QHBoxLayout;
    // Captures the layout variable by reference, so the boxes go to the row it points to at the
    // time of the call. It must already point to the second row here.
    auto casella = [&](const QString& nome, const QString& testo) {
        auto* c = new QCheckBox(testo, area);
        c->setObjectName(nome);
        barra->addWidget(c);
        return c;
    };
    ckDettagliLavorazione = casella("ckDettagliLavorazione", "Dettagli Lavorazione");
    ckRisorseReparto = casella("ckRisorseReparto", "Risorse Reparto");
    ckTutteLeLavorazioni = casella("ckTutteLeLavorazioni", "Tutte le Lavorazioni");
    ckAggAutomatico = casella("ckAggAutomatico", "Agg. automatico");
    // Read by apriPrincipale and AggiornaLavorazioni while they load, so a change of this box
    // shows at the next reload.
    ckSoloAperte = casella("ckSoloAperte", "Solo Lavorazioni Aperte");
    ProgressBar1 = new QProgressBar(area);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    // Shown only while the automatic refresh is on; see automaticoCambiato.
    ProgressBar1->hide();
    barra->addWidget(ProgressBar1);
    barra->addStretch();
    l->addLayout(barra);

    gridLavorazioni = new KvaGriglia(area, "gridLavorazioni");
    FormatoColonna dataOra;
    dataOra.formatoData = "dd/MM/yyyy hh:mm";
    // These are only the visible fields. StatoRiga also reads id_lavorazione and adesso from the
    // row set, so the query must return them although no column shows them.
    gridLavorazioni->modello()->impostaColonne(
        {colonnaGriglia("codice_risorsa_tecnologica", "Codice Risorsa", 90),
         colonnaGriglia("descrizione_risorsa_tecnologica", "Risorsa Tecnologica", 150),
         colonnaGriglia("codice_bolla_lavoro", "Codice Bolla Lavoro", 100),
         colonnaGriglia("nome_attivita", "Nome Attivita", 120),
         colonnaGriglia("codice_commessa", "Codice Commessa", 90), colonnaGriglia("codice_articolo", "Articolo", 100),
         colonnaGriglia("ora_inizio", "Data ora inizio", 120, {.formato = dataOra}),
         colonnaGriglia("quantita_buoni", "Pezzi  Buoni", 70), colonnaGriglia("quantita_scarti", "Pezzi Scarto", 70),
         colonnaGriglia("quantita_da_rilavorare", "Pezzi da rilavorare", 70),
         colonnaGriglia("quantita_totale", "Totale commessa", 70), colonnaGriglia("pezzi", "Totale Pezzi Fatti", 70),
         colonnaGriglia("progressivo", "Completata", 80), colonnaGriglia("sospensione", "Tempo Sospensione", 100),
         colonnaGriglia("sospesa", "Sospesa", 50), colonnaGriglia("non_chiusa", "Non Chiusa", 60),
         colonnaGriglia("totale_tempo_lavorate", "Totale Tempo Lavorate", 110),
         colonnaGriglia("tempo_risorsa_attiva", "Tempo Lavorazione Attiva", 110),
         colonnaGriglia("risorsa_attiva", "Attiva", 50)});
    gridLavorazioni->modello()->impostaSolaLettura(true);
    // The grid works on the member itself. After a sostituisci on its model, the methods of this
    // class find the new rows in lavorazioni_.
    gridLavorazioni->impostaRowSet(&lavorazioni_);
    // The lambda looks up stili_ at each paint instead of copying a style, so the custom styles
    // loaded later by ImpostaVistaOperatori need no new delegate.
    auto* delegato = new RlDelegatoStato([this](int riga) { return rl::stile(stili_, StatoRiga(riga)); },
                                         gridLavorazioni->modello(), gridLavorazioni);
    delegato->campoBarra = "progressivo";
    delegato->icone = {{"sospesa", QStyle::SP_MediaPause}, {"risorsa_attiva", QStyle::SP_MediaPlay}};
    gridLavorazioni->vista()->setItemDelegate(delegato);
    l->addWidget(gridLavorazioni, 1);

    gridOperatori = new KvaGriglia(area, "gridOperatori");
    gridOperatori->modello()->impostaSolaLettura(true);
    // The same colouring, but with no bar column and no icons: the percentage and the flags stay
    // as the model presents them.
    gridOperatori->vista()->setItemDelegate(new RlDelegatoStato(
        [this](int riga) { return rl::stile(stili_, StatoRiga(riga)); }, gridOperatori->modello(), gridOperatori));
    // Stays hidden, without columns or a row set, until ImpostaVistaOperatori supplies them.
    gridOperatori->hide();
    l->addWidget(gridOperatori, 1);

    auto* barraLegenda = new QHBoxLayout;
    auto* titolo = new QLabel("Legenda", area);
    barraLegenda->addWidget(titolo);
    // One label for each of the four styles; applicaLegenda walks the same four, so both loops
    // change together if a state is added.
    for (int i = 0; i < 4; ++i) {
        auto* lbl = new QLabel(area);
        lbl->setObjectName(QStringLiteral("lblLegenda%1").arg(i + 1));
        lbl->setAutoFillBackground(true);
        legenda << lbl;
        barraLegenda->addWidget(lbl);
    }
    barraLegenda->addStretch();
    l->addLayout(barraLegenda);
    applicaLegenda();

    connect(editCodiceArea, &QComboBox::currentIndexChanged, this, [this] { eseguiProtetto([this] { areaScelta(); }); });
    connect(ckAggAutomatico, &QCheckBox::toggled, this, [this] { eseguiProtetto([this] { automaticoCambiato(); }); });
    // The clicked signal, unlike toggled, is not emitted by setChecked. The code can therefore
    // untick this box and the two below without running their handlers, while the automatic
    // refresh above reacts to both.
    connect(ckTutteLeLavorazioni, &QCheckBox::clicked, this,
            [this] { eseguiProtetto([this] { tutteLeLavorazioni(); }); });
    // Ticking opens the details of the current row, unticking returns to the chart. Without a
    // department richiedeArea has already shown its message and cleared the box.
    connect(ckDettagliLavorazione, &QCheckBox::clicked, this, [this](bool attivo) {
        eseguiProtetto([this, attivo] {
            if (!richiedeArea()) return;
            if (attivo) mostraDettagli();
            else tabPannelli->setCurrentWidget(tabLavorazioni);
        });
    });
    connect(ckRisorseReparto, &QCheckBox::clicked, this, [this](bool attivo) {
        eseguiProtetto([this, attivo] {
            if (!richiedeArea()) return;
            if (!attivo) {
                tabPannelli->setCurrentWidget(tabLavorazioni);
                return;
            }
            // The details grid and the resource cards share one page, so one is hidden before the
            // other is shown, and the tab's title is changed to tell which is there.
            // mostraDettagli makes the opposite switch.
            gridDettagli->hide();
            gridRisorse->show();
            tabPannelli->setTabText(tabPannelli->indexOf(tabDettagli), "DETTAGLIO STATO RISORSE");
            tabPannelli->setCurrentWidget(tabDettagli);
        });
    });
    // Both grids are wired although just one is in use: the handlers ask grigliaPrincipale for the
    // row, so they need not know which grid sent the signal.
    for (KvaGriglia* g : {gridLavorazioni, gridOperatori}) {
        connect(g, &KvaGriglia::rigaCorrenteCambiata, this,
                [this] { eseguiProtetto([this] { rigaPrincipaleCambiata(); }); });
        connect(g->vista(), &QTreeView::doubleClicked, this, [this] { eseguiProtetto([this] { mostraDettagli(); }); });
    }
}

// Builds the four pages beside the list: chart, details or resource cards, process data, commands.
// The handler for changing page is connected last, because adding the first page already changes
// the current one and the handler uses widgets that are created further down.
void TFormRiepilogoLavorazioniInCorso::creaPannelli() {
    tabPannelli = new QTabWidget(this);
    tabPannelli->setObjectName("cxPageControl1");
    tabLavorazioni = rlPagina(tabPannelli, "tabLavorazioni", "Lavorazioni");
    graficoPezzi = new QChart;
    graficoPezzi->setTitle("Pezzi per Risorsa");
    // The chart view takes ownership of the chart, so graficoPezzi is never deleted by hand;
    // ricostruisciGrafico empties and refills the same object.
    vistaGrafico = new QChartView(graficoPezzi, tabLavorazioni);
    vistaGrafico->setObjectName("ChartLavorazioni");
    vistaGrafico->setRenderHint(QPainter::Antialiasing);
    (new QVBoxLayout(tabLavorazioni))->addWidget(vistaGrafico);

    tabDettagli = rlPagina(tabPannelli, "tabDettagli", "Dettagli");
    auto* ld = new QVBoxLayout(tabDettagli);
    gridDettagli = new KvaGriglia(tabDettagli, "gridDettagli");
    FormatoColonna dataOra;
    dataOra.formatoData = "dd/MM/yyyy hh:mm:ss";
    gridDettagli->modello()->impostaColonne(
        {colonnaGriglia("id_lavorazione", "ID Lavorazione", 80), colonnaGriglia("id_operatore", "ID Operatore", 70),
         colonnaGriglia("data_ora_inizio", "Data Ora Inizio", 130, {.formato = dataOra}),
         colonnaGriglia("data_ora_fine", "Data Ora Fine", 130, {.formato = dataOra}),
         colonnaGriglia("differenza", "Intervallo di tempo", 90),
         colonnaGriglia("descrizione_sospensione", "Descrizione Evento", 150),
         colonnaGriglia("numero_terminale", "Numero Terminale", 70)});
    gridDettagli->modello()->impostaSolaLettura(true);
    gridDettagli->impostaRowSet(&dettagli_);
    ld->addWidget(gridDettagli);
    gridRisorse = new KvaSchede(tabDettagli, "cxGridRisorse");
    gridRisorse->modello()->impostaColonne({colonnaGriglia("codice_risorsa_tecnologica", "Cod. Ris. Tecn.-", 90),
                                            colonnaGriglia("descrizione_risorsa_tecnologica", "Nome Risorsa-", 150),
                                            colonnaGriglia("codice_commessa", "Commessa-", 90),
                                            colonnaGriglia("codice_sospensione", "Cod. Sosp-", 90),
                                            colonnaGriglia("operatori", "Operatori-", 200)});
    gridRisorse->impostaRowSet(&risorse_);
    // The card view asks for the colours row by row, so they follow risorse_ after each reload.
    gridRisorse->impostaColori([this](int riga) {
        const rl::StileStato s = StileScheda(riga);
        return KvaSchede::Colori{s.sfondo, s.testo};
    });
    QFont grassetto = gridRisorse->vista()->font();
    grassetto.setBold(true);
    gridRisorse->vista()->setFont(grassetto);
    gridRisorse->hide();
    ld->addWidget(gridRisorse);
    // Jumps from a card to its machine in the main list, comparing codes without regard to case.
    // With several rows for one machine the first is taken; with none, nothing happens. The row is
    // made current before mostraDettagli, which reads its work id from there.
    connect(gridRisorse, &KvaSchede::schedaAttivata, this, [this](int r) {
        eseguiProtetto([this, r] {
            if (r < 0) return;
            const QString macchina = risorse_.at(r, "codice_risorsa_tecnologica").asString();
            for (int i = 0; i < lavorazioni_.rowCount(); ++i)
                if (lavorazioni_.at(i, "codice_risorsa_tecnologica").asString().compare(macchina, Qt::CaseInsensitive) == 0) {
                    grigliaPrincipale()->impostaRigaCorrente(i);
                    mostraDettagli();
                    return;
                }
        });
    });

    tabDravic = rlPagina(tabPannelli, "tabDravic", "Dravic");
    FrameDravic = new TFrameDatiProcessoRisorsa(tabDravic);
    FrameDravic->ImpostaStileGraficato(QString());
    (new QVBoxLayout(tabDravic))->addWidget(FrameDravic);

    tabComandi = rlPagina(tabPannelli, "tabComandi", "Comandi Personalizzati");
    auto* lc = new QVBoxLayout(tabComandi);
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel("Viste disponibili", tabComandi));
    cbVisteComandi = new QComboBox(tabComandi);
    cbVisteComandi->setObjectName("cbVisteComandi");
    cbVisteComandi->addItems({"Card", "Griglia"});
    barra->addWidget(cbVisteComandi);
    btnInviaComando = new QPushButton("Invia Comando", tabComandi);
    btnInviaComando->setObjectName("btnInviaComando");
    barra->addWidget(btnInviaComando);
    barra->addStretch();
    lc->addLayout(barra);
    gridComandi = new KvaGriglia(tabComandi, "gridComandi");
    comandi_ = rl::leggiComandi(db_, QString());
    gridComandi->modello()->impostaColonne(
        {colonnaGriglia("codice_comando", "Codice Comando", 100),
         colonnaGriglia("codice_risorsa_tecnologica", "Codice Risorsa Tecnologica", 100),
         colonnaGriglia("valore_comando_default", "Valore Comando Default", 100),
         colonnaGriglia("descrizione_comando", "Descrizione Comando", 200),
         colonnaGriglia("invio_diretto", "Invio Diretto", 60)});
    gridComandi->modello()->impostaSolaLettura(true);
    // Later loads replace the rows through the grid's model, so a row index of the grid stays an
    // index into comandi_, which is what InviaComando expects.
    gridComandi->impostaRowSet(&comandi_);
    lc->addWidget(gridComandi);
    // Called by hand once: the first entry was selected while the combo box was filled, before its
    // signal was connected.
    mostraComandi();
    connect(cbVisteComandi, &QComboBox::currentIndexChanged, this, [this] { mostraComandi(); });
    connect(btnInviaComando, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { InviaComando(gridComandi->rigaCorrente()); }); });
    connect(tabPannelli, &QTabWidget::currentChanged, this, [this] {
        eseguiProtetto([this] {
            // During a load the page is not refreshed from here: AggiornaLavorazioni refreshes the
            // visible page itself, and tutteLeLavorazioni switches to the chart, which needs
            // nothing from this handler.
            if (ricaricando_) return;
            // Empty when no row is current, because valorePrincipale then returns an invalid
            // value.
            const QString macchina = valorePrincipale("codice_risorsa_tecnologica").toString();
            if (tabPannelli->currentWidget() == tabDravic) FrameDravic->ImpostaRisorsa(macchina);
            if (tabPannelli->currentWidget() == tabComandi)
                gridComandi->modello()->sostituisci(rl::leggiComandi(db_, macchina));
        });
    });
}

void TFormRiepilogoLavorazioniInCorso::mostraComandi() {
    // "Card": description and button only, large; "Griglia": every column.
    const bool griglia = cbVisteComandi->currentIndex() == 1;
    // The description is not in this list, so it stays visible in both views.
    for (const char* campo : {"codice_comando", "codice_risorsa_tecnologica", "valore_comando_default", "invio_diretto"})
        gridComandi->modello()->modificaColonna(gridComandi->modello()->colonnaDi(campo),
                                                [griglia](ColonnaGriglia& c) { c.visibile = griglia; });
    QFont f = gridComandi->vista()->font();
    f.setPointSize(griglia ? 8 : 14);
    gridComandi->vista()->setFont(f);
}

// Pairs label i with style i. It runs once while the grids are built and again after custom styles
// are loaded. The background colour shows because the labels were created with automatic
// background filling.
void TFormRiepilogoLavorazioniInCorso::applicaLegenda() {
    for (int i = 0; i < 4; ++i) {
        const rl::StileStato& s = stili_[size_t(i)];
        QLabel* lbl = legenda.at(i);
        lbl->setText(s.didascalia);
        QPalette p = lbl->palette();
        p.setColor(QPalette::Window, s.sfondo);
        p.setColor(QPalette::WindowText, s.testo);
        lbl->setPalette(p);
        QFont f = lbl->font();
        f.setBold(true);
        lbl->setFont(f);
    }
}

// ---- state of the rows ----

KvaGriglia* TFormRiepilogoLavorazioniInCorso::grigliaPrincipale() const {
    // The one place that decides which grid is in use. lavorazioni_ always backs the grid returned
    // here, so row numbers taken from it are indexes into lavorazioni_.
    return vistaOperatori_ ? gridOperatori : gridLavorazioni;
}

int TFormRiepilogoLavorazioniInCorso::rigaPrincipale() const { return grigliaPrincipale()->rigaCorrente(); }

// Needed because the per-operator rows come from a configured query: a field known in the
// per-machine list may be missing there.
bool TFormRiepilogoLavorazioniInCorso::haColonna(const QString& campo) const {
    return lavorazioni_.indexOf(campo) >= 0;
}

// A field of the current row, whichever grid is active. No current row or no such column gives an
// invalid value, so callers treat a missing column like an empty field and test both isValid and
// isNull.
QVariant TFormRiepilogoLavorazioniInCorso::valorePrincipale(const QString& campo) const {
    const int r = rigaPrincipale();
    if (r < 0 || r >= lavorazioni_.rowCount() || !haColonna(campo)) return {};
    return lavorazioni_.value(r, campo);
}

// Works out the state that gives a row its colours. An index outside the list counts as not
// active, so the delegate may ask for any row.
rl::Stato TFormRiepilogoLavorazioniInCorso::StatoRiga(int riga) const {
    if (riga < 0 || riga >= lavorazioni_.rowCount()) return rl::Stato::NonAttiva;
    // A missing column, a null and a false all count as false, so a configured query may leave out
    // some of the state flags.
    auto booleano = [&](const char* campo) {
        return haColonna(campo) && !lavorazioni_.value(riga, campo).isNull() && lavorazioni_.at(riga, campo).asBoolean();
    };
    if (vistaOperatori_) return rl::statoOperatore(booleano("stato2"), booleano("stato3"), booleano("stato4"));
    // Both times come from the row itself: the start is compared with the adesso value delivered
    // by the query, not with this computer's clock.
    return rl::statoMacchina(!lavorazioni_.value(riga, "id_lavorazione").isNull(), booleano("sospesa"),
                             lavorazioni_.at(riga, "ora_inizio").asDateTime(),
                             lavorazioni_.at(riga, "adesso").asDateTime());
}

// The counterpart of StatoRiga for the resource cards. It reads risorse_, and the production cause
// code takes part in the decision too.
rl::Stato TFormRiepilogoLavorazioniInCorso::StatoScheda(int riga) const {
    if (riga < 0 || riga >= risorse_.rowCount()) return rl::Stato::NonAttiva;
    const bool nonChiuso = !risorse_.value(riga, "non_chiuso").isNull() && risorse_.at(riga, "non_chiuso").asBoolean();
    return rl::statoScheda(!risorse_.value(riga, "id_lavorazione").isNull(),
                           risorse_.at(riga, "codice_causale_produzione").asString(), nonChiuso);
}

// The background follows the card's state, while the text colour is chosen separately from whether
// there is work and whether it is suspended. An index outside risorse_ keeps the text colour of
// the inactive style.
rl::StileStato TFormRiepilogoLavorazioniInCorso::StileScheda(int riga) const {
    rl::StileStato s = rl::stile(stili_, StatoScheda(riga));
    if (riga >= 0 && riga < risorse_.rowCount())
        s.testo = rl::testoScheda(!risorse_.value(riga, "id_lavorazione").isNull(),
                                  !risorse_.value(riga, "sospesa").isNull() && risorse_.at(riga, "sospesa").asBoolean());
    return s;
}

// ---- reload ----

QString TFormRiepilogoLavorazioniInCorso::AreaScelta() const {
    return editCodiceArea->currentIndex() < 0 ? QString() : editCodiceArea->currentData().toString();
}

// Selecting another entry raises the combo box's signal, so areaScelta reloads the list before
// this returns. Selecting the entry already chosen raises none, so nothing is reloaded. An unknown
// code returns false and leaves the choice as it was.
bool TFormRiepilogoLavorazioniInCorso::ImpostaArea(const QString& codiceArea) {
    const int i = editCodiceArea->findData(codiceArea);
    if (i < 0) return false;
    editCodiceArea->setCurrentIndex(i);
    return true;
}

// Loads the main list for the chosen department and puts it into the active grid. Callers raise
// ricaricando_ first; otherwise each change of row during the replacement would run the queries of
// rigaPrincipaleCambiata.
void TFormRiepilogoLavorazioniInCorso::apriPrincipale(const FrammentoSql& terminata) {
    KvaGriglia* g = grigliaPrincipale();
    // The position is remembered, not the record: if the list has changed, the same row number may
    // hold other work.
    const int riga = g->rigaCorrente();
    RowSet nuove = vistaOperatori_ ? rl::apriVistaOperatori(db_, queryOperatori_.sql, AreaScelta(), terminata)
                                   : rl::leggiLavorazioni(db_, AreaScelta(), terminata);
    if (ckSoloAperte->isChecked() && nuove.indexOf("codice_bolla_lavoro") >= 0) {
        // Runs backwards so that a deletion cannot shift a row not yet examined. With rows 1 and 2
        // both to go, a forward loop deleting row 1 would move row 2 into its place and step over
        // it.
        for (int i = nuove.rowCount() - 1; i >= 0; --i)
            if (nuove.value(i, "codice_bolla_lavoro").isNull()) nuove.deleteRow(i);
        // The deletions only narrow this copy of the result; no statement is sent to the database
        // for them.
        nuove.commitUpdates();
    }
    g->modello()->sostituisci(std::move(nuove));
    // lavorazioni_ already holds the new rows here. If row 5 was current and only 4 rows are left,
    // the selection is not restored.
    if (riga >= 0 && riga < lavorazioni_.rowCount()) g->impostaRigaCorrente(riga);
}

// The chart has a row set of its own, so it does not follow the filter that apriPrincipale applies
// for open work.
void TFormRiepilogoLavorazioniInCorso::apriAttive(const FrammentoSql& terminata) {
    attive_ = rl::leggiLavorazioniAttive(db_, AreaScelta(), terminata);
    ricostruisciGrafico();
}

// The central reload, reached from the toolbar, the timer, the area choice and the commands. A
// call made while a load is running returns at once.
void TFormRiepilogoLavorazioniInCorso::AggiornaLavorazioni() {
    if (ricaricando_) return;
    {
        // Lowered again at the end of this block, also when a query throws. If it stayed raised,
        // occupato would skip every tick and no further reload would start.
        QScopedValueRollback<bool> guardia(ricaricando_, true);
        // Has to come first: the details, the machine code and the commands below are read from
        // the current row of the new list.
        apriPrincipale(rl::condizioneTerminata(ckSoloAperte->isChecked()));
        apriAttive(FrammentoSql("terminata = false"));
        const QVariant id = valorePrincipale("id_lavorazione");
        if (!id.isNull() && id.isValid()) gridDettagli->modello()->sostituisci(rl::leggiDettagli(db_, id.toInt()));
        gridRisorse->modello()->sostituisci(rl::leggiRisorse(db_, AreaScelta()));
        const QString macchina = valorePrincipale("codice_risorsa_tecnologica").toString();
        // Process data and commands are reloaded only while their page is showing; changing page
        // or row loads them in the other cases.
        if (tabPannelli->currentWidget() == tabDravic) {
            FrameDravic->ImpostaRisorsa(macchina);
            FrameDravic->Aggiorna();
        }
        if (tabPannelli->currentWidget() == tabComandi)
            gridComandi->modello()->sostituisci(rl::leggiComandi(db_, macchina));
    }
    // Row changes during the load were ignored by rigaPrincipaleCambiata, so the commands are
    // matched to the new current row here.
    aggiornaAzioniOperatore();
    // Only in the active window, so that an automatic reload in the background leaves the focus
    // alone.
    if (isActiveWindow()) grigliaPrincipale()->vista()->setFocus();
}

// Adds up the three piece counts per machine from attive_ and draws them stacked. Two rows of one
// machine with 10 and 5 good pieces give one bar with a good part of 15.
void TFormRiepilogoLavorazioniInCorso::ricostruisciGrafico() {
    // Emptied first, or each reload would add another series and another pair of axes to the same
    // chart.
    grafici::svuotaGrafico(graficoPezzi);
    // One stacked bar per machine, in the order of the list.
    QStringList macchine;
    // A hash has no order of its own, so the machines are also listed in macchine as they first
    // appear, and that list drives both the bars and the labels.
    QHash<QString, std::array<double, 3>> pezzi;
    for (int i = 0; i < attive_.rowCount(); ++i) {
        const QString m = attive_.at(i, "codice_risorsa_tecnologica").asString();
        if (!pezzi.contains(m)) macchine << m;
        // The first access to a machine creates its entry with three zeros, so the sums need no
        // separate start.
        auto& p = pezzi[m];
        p[0] += attive_.at(i, "quantita_buoni").asFloat();
        p[1] += attive_.at(i, "quantita_scarti").asFloat();
        p[2] += attive_.at(i, "quantita_da_rilavorare").asFloat();
    }
    auto* serie = new QStackedBarSeries;
    const QStringList nomi = {"Pezzi Buoni", "Pezzi Scarto", "Pezzi da rilavorare"};
    for (int k = 0; k < 3; ++k) {
        auto* set = new QBarSet(nomi.at(k));
        // Each set gets one value per machine in the order of macchine. The category axis below
        // uses the same order, which is what puts a value under the right name.
        for (const QString& m : macchine) *set << pezzi.value(m)[size_t(k)];
        serie->append(set);
    }
    serie->setLabelsVisible(true);
    // Series and axes must belong to the chart before attachAxis can join them, hence add first,
    // attach after. The chart then owns them.
    graficoPezzi->addSeries(serie);
    auto* asseX = new QBarCategoryAxis;
    asseX->append(macchine);
    graficoPezzi->addAxis(asseX, Qt::AlignBottom);
    serie->attachAxis(asseX);
    auto* asseY = new QValueAxis;
    graficoPezzi->addAxis(asseY, Qt::AlignLeft);
    serie->attachAxis(asseY);
}

// Renders the live chart view at the requested size: the widget is resized, painted into the image
// and set back to its former size.
QImage TFormRiepilogoLavorazioniInCorso::ImmagineGrafico(const QSize& dimensione) {
    QImage img(dimensione, QImage::Format_ARGB32);
    // A new image has undefined pixels, so it is filled before painting.
    img.fill(Qt::white);
    const QSize prima = vistaGrafico->size();
    vistaGrafico->resize(dimensione);
    QPainter p(&img);
    vistaGrafico->render(&p);
    // The painter is closed before the image is returned, since it must not be active on an image
    // being handed over.
    p.end();
    vistaGrafico->resize(prima);
    return img;
}

// Opens the details of the current row's work. A row without a work id, such as an idle machine,
// gives a message and a return to the chart instead.
void TFormRiepilogoLavorazioniInCorso::mostraDettagli() {
    const QVariant id = valorePrincipale("id_lavorazione");
    if (id.isNull() || !id.isValid()) {
        Dlg::MessaggioDlg(rl::MessaggioNonAttiva, Dlg::TipoInformazione, Dlg::Ok);
        tabPannelli->setCurrentWidget(tabLavorazioni);
        return;
    }
    // Changes only the look of the box: its handler listens to clicks, so it does not run and hide
    // the details again.
    ckRisorseReparto->setChecked(false);
    gridRisorse->hide();
    gridDettagli->show();
    gridDettagli->modello()->sostituisci(rl::leggiDettagli(db_, id.toInt()));
    tabPannelli->setTabText(tabPannelli->indexOf(tabDettagli),
                            "DETTAGLIO LAVORAZIONE - " + valorePrincipale("codice_risorsa_tecnologica").toString());
    tabPannelli->setCurrentWidget(tabDettagli);
}

// Brings the panels in line with the new current row. Unlike AggiornaLavorazioni it loads process
// data and commands whichever page is showing, so they are ready when the page is opened.
void TFormRiepilogoLavorazioniInCorso::rigaPrincipaleCambiata() {
    if (ricaricando_) return;
    aggiornaAzioniOperatore();
    const QVariant id = valorePrincipale("id_lavorazione");
    if (!id.isNull() && id.isValid()) {
        gridDettagli->modello()->sostituisci(rl::leggiDettagli(db_, id.toInt()));
        tabPannelli->setTabText(tabPannelli->indexOf(tabDettagli),
                                "DETTAGLIO LAVORAZIONE - " + valorePrincipale("codice_risorsa_tecnologica").toString());
    }
    const QString macchina = valorePrincipale("codice_risorsa_tecnologica").toString();
    FrameDravic->ImpostaRisorsa(macchina);
    gridComandi->modello()->sostituisci(rl::leggiComandi(db_, macchina));
}

// In the per-operator view a row with work can be closed or changed, and one without can be given
// new work, so the two groups are never enabled together. In the per-machine view nothing is
// touched.
void TFormRiepilogoLavorazioniInCorso::aggiornaAzioniOperatore() {
    if (!vistaOperatori_) return;
    const QVariant id = valorePrincipale("id_lavorazione");
    const bool lavora = id.isValid() && !id.isNull();
    actChiudiLavorazione->setEnabled(lavora);
    actCambiaAttivita->setEnabled(lavora);
    actNuovaLavorazione->setEnabled(!lavora);
}

void TFormRiepilogoLavorazioniInCorso::areaScelta() {
    const int i = editCodiceArea->currentIndex();
    lblNomeArea->setText(i < 0 ? QString() : aree_.at(i, "nome_area").asString());
    AggiornaLavorazioni();
}

// Guard for the switches that make sense only for a department. On refusal it unticks all three,
// so none shows a mode that was not entered.
bool TFormRiepilogoLavorazioniInCorso::richiedeArea() {
    if (!AreaScelta().isEmpty()) return true;
    Dlg::MessaggioDlg(rl::MessaggioReparto, Dlg::TipoInformazione, Dlg::Ok);
    for (QCheckBox* c : {ckDettagliLavorazione, ckRisorseReparto, ckTutteLeLavorazioni}) {
        const QSignalBlocker b(c);
        c->setChecked(false);
    }
    return false;
}

// Reloads list and chart with one shared condition, either all work or only what is not finished,
// and shows the chart. The guard also covers the change of page at the end.
void TFormRiepilogoLavorazioniInCorso::tutteLeLavorazioni() {
    if (!richiedeArea()) return;
    QScopedValueRollback<bool> guardia(ricaricando_, true);
    // The condition 0=0 holds for every row, so finished work is included without needing a
    // different query.
    const FrammentoSql terminata =
        ckTutteLeLavorazioni->isChecked() ? FrammentoSql("0=0") : FrammentoSql("not terminata");
    apriPrincipale(terminata);
    apriAttive(terminata);
    tabPannelli->setCurrentWidget(tabLavorazioni);
}

// ---- automatic refresh ----

void TFormRiepilogoLavorazioniInCorso::automaticoCambiato() {
    // Each switch on or off starts the count again, so the bar does not resume from an earlier
    // run. Switching on also reloads at once instead of waiting for the first interval.
    tick_ = 0;
    ProgressBar1->setValue(0);
    if (ckAggAutomatico->isChecked()) {
        TimerAggiornamento->start();
        ProgressBar1->show();
        AggiornaLavorazioni();
    } else {
        TimerAggiornamento->stop();
        ProgressBar1->hide();
    }
}

// The modal check covers the whole application, so a dialog opened from another window holds back
// the tick as well.
bool TFormRiepilogoLavorazioniInCorso::occupato() const {
    // A reload, a question waiting for an answer or a form working on the
    // connection behind the wait window: the tick is skipped.
    return ricaricando_ || QApplication::activeModalWidget() != nullptr || db_.impegnataAltrove();
}

// One step of the automatic refresh. A tick that falls in a busy moment does not advance the
// counter, so the bar pauses and the reload is put off, not lost.
void TFormRiepilogoLavorazioniInCorso::TimerTick() {
    if (occupato()) return;
    tick_ = rl::prossimoTick(tick_);
    ProgressBar1->setValue(tick_ * rl::PassoBarra);
    if (rl::ricaricaAlTick(tick_) && ckAggAutomatico->isChecked()) AggiornaLavorazioni();
}

// ---- per-operator view ----

void TFormRiepilogoLavorazioniInCorso::ImpostaVistaOperatori() {
    vistaOperatori_ = true;
    ckRisorseReparto->hide();
    ckTutteLeLavorazioni->hide();
    tabPannelli->hide();
    // The stored definition brings the query, the columns and the styles together; apriPrincipale
    // uses its SQL for each later load.
    queryOperatori_ = rl::leggiVistaOperatori(db_);
    if (!queryOperatori_.configurazioneStati.trimmed().isEmpty())
        stili_ = rl::stiliPersonalizzati(queryOperatori_.configurazioneStati, stili_);
    applicaLegenda();
    // The per-machine grid is moved to an empty row set before lavorazioni_ changes, so the two
    // grids are not attached to the same rows.
    gridLavorazioni->impostaRowSet(&vuota_);
    gridLavorazioni->hide();
    // The old rows have the per-machine fields and are dropped before the operator grid takes over
    // the member.
    lavorazioni_ = RowSet();
    gridOperatori->impostaRowSet(&lavorazioni_);
    impostaColonneOperatori(queryOperatori_.configurazioneCampi);
    gridOperatori->show();
    // The department filter: the area of the user's operator.
    if (avvioLavorazioni::filtroAreaReparto(db_)) {
        // current_user is the login of the database session, so the user is matched by database
        // account. Without a linked operator no area is found and none is preselected; no reload
        // is started from here in that case.
        const QString area = db_.scalar<QString>(
            "SELECT o.codice_area FROM utenti_software u JOIN operatori o ON o.id_operatore = u.id_operatore"
            " WHERE u.nome_utente = current_user");
        if (!area.isEmpty() && ImpostaArea(area)) return;   // choosing it reloads
    }
}

// A configuration that yields at least one column replaces the standard set entirely; it does not
// add to it.
void TFormRiepilogoLavorazioniInCorso::impostaColonneOperatori(const QString& configurazione) {
    std::vector<ColonnaGriglia> colonne;
    const QList<rl::ColonnaPersonalizzata> personali = rl::colonnePersonalizzate(configurazione);
    if (!personali.isEmpty()) {
        for (const rl::ColonnaPersonalizzata& c : personali) {
            // A configured width of 0 keeps the column in the model but hides it.
            ColonnaGriglia g = colonnaGriglia(c.campo, c.didascalia, c.larghezza, {.visibile = c.larghezza != 0});
            colonne.push_back(g);
        }
    } else {
        FormatoColonna dataOra;
        dataOra.formatoData = "dd/MM/yyyy hh:mm";
        colonne = {colonnaGriglia("id_lavorazione", "ID Lav.", 60), colonnaGriglia("operatore", "Operatore", 150),
                   colonnaGriglia("codice_commessa", "Codice Commessa", 90),
                   colonnaGriglia("codice_articolo", "Codice Articolo", 100),
                   colonnaGriglia("descrizione_articolo", "Descrizione", 150),
                   colonnaGriglia("codice_bolla_lavoro", "Bolla Lavoro", 90),
                   colonnaGriglia("codice_attivita", "Attivita", 70),
                   colonnaGriglia("descrizione_fase", "Descrizione", 120),
                   colonnaGriglia("ora_inizio", "Data Ora Inizio", 120, {.formato = dataOra}),
                   colonnaGriglia("sospensione", "Sospensione", 90),
                   colonnaGriglia("codice_risorsa_tecnologica", "Risorsa", 80),
                   colonnaGriglia("descrizione_risorsa_tecnologica", "Descrizione Risorsa", 120),
                   colonnaGriglia("nome_causale_lavorazione", "Causale", 100),
                   colonnaGriglia("quantita_totale", "Totale Commessa", 70),
                   colonnaGriglia("progressivo", "Avanzamento", 70),
                   colonnaGriglia("quantita_buoni", "Qta. Buoni", 70), colonnaGriglia("quantita_scarti", "Scarti", 60),
                   colonnaGriglia("id_operatore", "id_operatore", 50, {.visibile = false}),
                   colonnaGriglia("tempo_risorsa_attiva", "Tempo Risorsa Attiva", 100),
                   colonnaGriglia("risorsa_attiva", "Attiva", 50)};
    }
    // The footer counts the rows: under the operator in the standard view,
    // under "presente" in a configured one that has it.
    const QString conta = personali.isEmpty() ? QStringLiteral("operatore") : QStringLiteral("presente");
    // Field names are compared without regard to case, since a configured view may spell them
    // differently.
    for (ColonnaGriglia& c : colonne)
        if (c.campo.compare(conta, Qt::CaseInsensitive) == 0) {
            c.somma = TipoSomma::Conteggio;
            // Only the standard view gets this footer text; a configured one keeps the default of
            // its column.
            if (personali.isEmpty()) c.mascheraPiede = QStringLiteral("Tot: 0");
        }
    gridOperatori->modello()->impostaColonne(std::move(colonne));
    // The footer appears only when the counted column exists, so a configured view without
    // "presente" has none.
    gridOperatori->mostraPiede(gridOperatori->modello()->colonnaDi(conta) >= 0);
}

// ---- commands ----

void TFormRiepilogoLavorazioniInCorso::ChiudiLavorazione() {
    const QVariant id = valorePrincipale("id_lavorazione");
    if (id.isNull() || !id.isValid()) {
        Dlg::MessaggioDlg(rl::MessaggioNonAttiva, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    if (Dlg::MessaggioDlg("Chiudere La Lavorazione in Corso Selezionata?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    // Read before the reload, because closing may remove the row from the list and make another
    // one current. The work id was copied earlier for the same reason.
    const QString bolla = valorePrincipale("codice_bolla_lavoro").toString();
    rl::chiudiLavorazione(db_, id.toInt());
    AggiornaLavorazioni();
    if (MDPrincipale->CheckGestioneAllestimenti()) {
        auto* f = new TFormAvanzamentoProduzioneManuale(this);
        f->ApriPerModificaLavorazione({bolla, id.toInt(), 1, 0, false});
        f->show();
        return;
    }
    // This form is created by class name, so its type is unknown here and its method is called
    // through Qt's meta-object system. The method must be a slot or invokable, with exactly this
    // argument type.
    QWidget* f = registroFinestre().crea("TFormAvanzamentoProduzioneManualeOLD", this);
    // By now the work is closed and the list reloaded; without the form only the follow-up entry
    // is left out.
    if (!f) return;
    QMetaObject::invokeMethod(f, "ApriPerModificaLavorazione", Q_ARG(QVariantList, QVariantList({bolla, id.toInt()})));
    f->show();
}

// Opens the start dialog without waiting for it. The returned pointer is valid only until the
// dialog is closed, since it then deletes itself.
TformAvvioLavorazioniInCorso* TFormRiepilogoLavorazioniInCorso::NuovaLavorazione() {
    auto* d = new TformAvvioLavorazioniInCorso(this, AreaScelta());
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The list is reloaded when the dialog reports started work, not when it closes, so cancelling
    // costs no query.
    connect(d, &TformAvvioLavorazioniInCorso::lavorazioniAvviate, this,
            [this] { eseguiProtetto([this] { AggiornaLavorazioni(); }); });
    const QVariant operatore = valorePrincipale("id_operatore");
    if (vistaOperatori_ && operatore.isValid() && !operatore.isNull()) d->AggiungiOperatore(operatore.toInt());
    d->ImpostaArea(AreaScelta());
    d->show();
    return d;
}

// The same dialog as for new work, but filled from the current row and set to change mode when the
// row has an operator. It is not modal either and deletes itself on close.
TformAvvioLavorazioniInCorso* TFormRiepilogoLavorazioniInCorso::CambiaAttivita() {
    auto* d = new TformAvvioLavorazioniInCorso(this, AreaScelta());
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &TformAvvioLavorazioniInCorso::lavorazioniAvviate, this,
            [this] { eseguiProtetto([this] { AggiornaLavorazioni(); }); });
    // The per-machine rows have no operator: nothing is pre-filled there.
    const QVariant operatore = valorePrincipale("id_operatore");
    if (operatore.isValid() && !operatore.isNull()) {
        // The steps run in order, and the first failure skips the rest. If the ticket is refused,
        // for example, the operator stays filled in while the cause and the change mode are not
        // set; the area is still set and the dialog still opens.
        try {
            d->AggiungiOperatore(operatore.toInt());
            d->ImpostaBolla(valorePrincipale("codice_bolla_lavoro").toString());
            const QVariant causale = valorePrincipale("id_causale_lavorazione");
            if (causale.isValid() && !causale.isNull()) d->ImpostaCausale(causale.toString());
            d->ImpostaModalitaCambio();
        } catch (const EKvaError&) {
            // A failing pre-fill step ends the pre-filling; the dialog stays usable.
        }
    }
    d->ImpostaArea(AreaScelta());
    d->show();
    const QString commessa = valorePrincipale("codice_commessa").toString();
    if (!commessa.isEmpty()) {
        // The order code is typed into the filter as free text, so it need not be among the
        // entries; the explicit refresh then applies it to the ticket registry.
        d->registroBolle->edFiltro->setEditText(commessa);
        d->registroBolle->RefreshFiltro();
    }
    return d;
}

// Opens the operator's day list for the current row. Without a chosen department the form opens
// with nothing selected.
TFormLavorazioniOperatori* TFormRiepilogoLavorazioniInCorso::LavorazioniOperatore() {
    auto* f = new TFormLavorazioniOperatori(this);
    if (!AreaScelta().isEmpty()) {
        const QVariant operatore = valorePrincipale("id_operatore");
        f->ApriPerOperatore({AreaScelta(), operatore.isValid() && !operatore.isNull() ? operatore.toInt() : 0});
    }
    f->show();
    return f;
}

// Sends the command at this index of comandi_; an index outside the list, as when no row is
// current, does nothing. Commands marked for direct sending use their default value without
// asking.
void TFormRiepilogoLavorazioniInCorso::InviaComando(int riga) {
    if (riga < 0 || riga >= comandi_.rowCount()) return;
    const QString macchina = comandi_.at(riga, "codice_risorsa_tecnologica").asString();
    QString valore = comandi_.at(riga, "valore_comando_default").asString();
    // The value is asked before anything is written: no transaction waits on the user.
    if (!comandi_.at(riga, "invio_diretto").asBoolean()) {
        valore = KvaInputBox(comandi_.at(riga, "descrizione_comando").asString(), "Inserisci il valore", valore,
                             false);
        // Cancelling comes back as a reserved text, tested here so that it is not sent as a value.
        if (valore == KvaInputBoxUnit::Annullato) return;
    }
    QString uuid;
    // A failed write is reported and ends the command; the window that follows needs the
    // identifier returned by the write.
    try {
        uuid = rl::scriviComando(db_, comandi_.at(riga, "codice_comando").asString(), macchina, valore);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore: " + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    // Owned by this function and destroyed on return, so the window stays on screen only as long
    // as MostraComandi keeps running.
    std::unique_ptr<QWidget> finestra(registroFinestre().crea("TFormComandiPersonalizzati", this));
    if (!finestra) return;
    QMetaObject::invokeMethod(finestra.get(), "MostraComandi", Q_ARG(QString, macchina), Q_ARG(QString, uuid));
}

// ---- opening and printing ----

void TFormRiepilogoLavorazioniInCorso::ApriConParametri(const ParametriGestione& Parametri) {
    TFormGestione::ApriConParametri(Parametri);
    tabPannelli->setCurrentWidget(tabLavorazioni);
    show();
}

// Prints the list and the chart as loaded, without a reload. The base class can refuse, and then
// nothing is prepared.
bool TFormRiepilogoLavorazioniInCorso::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    tabPannelli->setCurrentWidget(tabLavorazioni);
    // The buffer writes into a member, so the picture is still there after this function's locals
    // are gone.
    QBuffer buffer(&immagineStampa_);
    buffer.open(QIODevice::WriteOnly);
    ImmagineGrafico().save(&buffer, "PNG");
    // The report gets the addresses of the member row sets. The dataset and variable names are the
    // link to the template and have to match the ones used in it.
    report_.ImpostaDataset("frxDBDataset1", &lavorazioni_);
    report_.ImpostaDataset("frxDBDataset2", &attive_);
    report_.ImpostaVariabile("GraficoPezzi", immagineStampa_);
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, "Lavorazioni_in_corso.fr3", true, false);
    return true;
}
