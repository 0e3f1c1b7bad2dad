/*
 * Shows what a machine did in a period as a Gantt chart, an efficiency index and a productivity
 * grid by article and job order. Resource and dates are chosen first, by hand or by preset, and
 * nothing is read for them until ElaboraGantt runs. It loads lavorazioni_ and sospensioni_, draws
 * the chart, computes the index, then fills the article list, the order list that depends on it
 * and the grid that depends on both. Later actions redo only a part: a selection in the chart the
 * index, a ticked article the order list, the detail button the grid. Chart bars are known by
 * their row number in those two row sets.
 */
#include "shopfloor/analisi/TFormRiepilogoLavorazioniPerRisorsaTecnologica.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "core/grid/KvaGriglia.h"
#include "core/report/LogoReport.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"
#include "shopfloor/analisi/TFormRiepilogoOEE.h"
#include "shopfloor/analisi/TGanttLavorazioniRisorsa.h"
#include "shopfloor/analisi/lavorazioniRisorsa.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace lr = lavorazioniRisorsa;
namespace Dlg = KvaMessageDialog;

namespace {

// The position is the month number less one, and ScegliPreset adds 1 to the combo index to build
// the date, so the order must stay as it is.
const QStringList& lrMesi() {
    static const QStringList mesi{"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                  "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    return mesi;
}

// An invalid time gives an empty text.
QString lrTesto(const QDateTime& t) { return t.toString("dd/MM/yyyy hh:mm"); }

}  // namespace

TFormRiepilogoLavorazioniPerRisorsaTecnologica::TFormRiepilogoLavorazioniPerRisorsaTecnologica(QWidget* owner)
    : TFormGestione(owner) {
    setObjectName("FormRiepilogoLavorazioniPerRisorsaTecnologica");
    setWindowTitle("Riepilogo Lavorazioni per Risorsa Tecnologica");
    for (QAction* a : {actNuovo, actSalva, actElimina, actAnnulla}) a->setVisible(false);
    actCalcoloOEE = new QAction("Vai a Calcolo OEE", this);
    actCalcoloOEE->setObjectName("btnCalcoloOEE");
    // The action goes just before print, which stays visible here because this window has its own
    // report. Without a toolbar the action exists but is not shown.
    if (auto* barra = findChild<QToolBar*>()) barra->insertAction(actStampa, actCalcoloOEE);
    connect(actCalcoloOEE, &QAction::triggered, this, [this] { eseguiProtetto([this] { VaiACalcoloOEE(); }); });

    auto* v = new QVBoxLayout(AreaGestione());
    auto* alto = new QHBoxLayout;
    auto* gbRisorsa = new QGroupBox("Risorsa Tecnologica", AreaGestione());
    auto* gr = new QGridLayout(gbRisorsa);
    lcCodRisorsaTecnologica = new QComboBox(gbRisorsa);
    lcCodRisorsaTecnologica->setObjectName("lcCodRisorsaTecnologica");
    lblArea = new QLabel(gbRisorsa);
    lblDescrizione = new QLabel(gbRisorsa);
    lblTempoCiclo = new QLabel(gbRisorsa);
    lblTempoCiclo->setObjectName("lblTempoCiclo");
    gr->addWidget(lcCodRisorsaTecnologica, 0, 0, 1, 2);
    gr->addWidget(new QLabel("Area", gbRisorsa), 1, 0);
    gr->addWidget(lblArea, 1, 1);
    gr->addWidget(new QLabel("Descrizione", gbRisorsa), 2, 0);
    gr->addWidget(lblDescrizione, 2, 1);
    gr->addWidget(new QLabel("Tempo di Ciclo  (min/pz)", gbRisorsa), 3, 0);
    gr->addWidget(lblTempoCiclo, 3, 1);
    alto->addWidget(gbRisorsa);

    auto* gbPeriodi = new QGroupBox("Periodi", AreaGestione());
    auto* gp = new QGridLayout(gbPeriodi);
    auto* gruppo = new QButtonGroup(this);
    // Creates a preset's radio button and stores it in the member passed by reference. The inner
    // lambda copies the pointer, as the reference ends with the constructor. It listens to clicked
    // and not to toggled, so a setChecked made by the code does not run ScegliPreset a second
    // time.
    auto preset = [&](QRadioButton*& rb, const char* testo, const char* nome, int riga, int colonna) {
        rb = new QRadioButton(testo, gbPeriodi);
        rb->setObjectName(nome);
        gruppo->addButton(rb);
        gp->addWidget(rb, riga, colonna);
        connect(rb, &QRadioButton::clicked, this, [this, rb] { eseguiProtetto([this, rb] { ScegliPreset(rb); }); });
    };
    preset(rbOggi, "Oggi", "rbOggi", 0, 0);
    preset(rbSettimanaCorrente, "Settimana Corrente", "rbSettimanaCorrente", 1, 0);
    preset(rbMeseCorrente, "Mese Corrente", "rbMeseCorrente", 2, 0);
    preset(rbAnnoCorrente, "Anno Corrente", "rbAnnoCorrente", 3, 0);
    preset(rbMeseAnno, "Mese dell'Anno", "rbMeseAnno", 0, 1);
    preset(rbSettimanaAnno, "Settimana dell'Anno", "rbSettimanaAnno", 1, 1);
    preset(rbAnno, "Anno", "rbAnno", 2, 1);
    cbMesi = new QComboBox(gbPeriodi);
    cbMesi->setObjectName("cbMesi");
    cbMesi->addItems(lrMesi());
    // No month is chosen at the start; ScegliPreset takes -1 as "nothing to apply".
    cbMesi->setCurrentIndex(-1);
    lcSettimaneAnno = new QComboBox(gbPeriodi);
    lcSettimaneAnno->setObjectName("lcSettimaneAnno");
    edAnno = new QLineEdit(gbPeriodi);
    edAnno->setObjectName("edAnno");
    // Up to four digits are accepted, or none: wherever the field is read, an empty text stands
    // for the current year.
    edAnno->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,4}"), edAnno));
    gp->addWidget(cbMesi, 0, 2);
    gp->addWidget(lcSettimaneAnno, 1, 2);
    gp->addWidget(edAnno, 2, 2);
    // activated comes only from a choice by the user, so setting the index in code does not end up
    // here. Picking a month also ticks its radio button and clears the week, so that just one of
    // the two lists shows a choice.
    connect(cbMesi, qOverload<int>(&QComboBox::activated), this, [this](int) {
        rbMeseAnno->setChecked(true);
        lcSettimaneAnno->setCurrentIndex(-1);
        eseguiProtetto([this] { ScegliPreset(rbMeseAnno); });
    });
    connect(lcSettimaneAnno, qOverload<int>(&QComboBox::activated), this, [this](int) {
        rbSettimanaAnno->setChecked(true);
        cbMesi->setCurrentIndex(-1);
        eseguiProtetto([this] { ScegliPreset(rbSettimanaAnno); });
    });
    // The weeks depend on the year, so the list is rebuilt when the field is left. The dates do
    // not change until a preset is applied.
    connect(edAnno, &QLineEdit::editingFinished, this, [this] {
        CaricaSettimane(edAnno->text().isEmpty() ? ConnessionePrincipale().oggi().year() : edAnno->text().toInt());
    });
    alto->addWidget(gbPeriodi);

    auto* gbDate = new QGroupBox(AreaGestione());
    auto* gd = new QGridLayout(gbDate);
    editInizio = new KvaEditData(gbDate);
    editInizio->setObjectName("editInizio");
    editTermine = new KvaEditData(gbDate);
    editTermine->setObjectName("editTermine");
    btnElaboraGantt = new QPushButton("Elabora Gantt", gbDate);
    btnElaboraGantt->setObjectName("btnElaboraGantt");
    ckVediTurni = new QCheckBox("Vedi Turni", gbDate);
    ckVediTurni->setObjectName("ckVediTurni");
    ckVediSospensioni = new QCheckBox("Vedi Sospensioni", gbDate);
    ckVediSospensioni->setObjectName("ckVediSospensioni");
    gd->addWidget(new QLabel("Inizio", gbDate), 0, 0);
    gd->addWidget(editInizio, 0, 1);
    gd->addWidget(new QLabel("Termine", gbDate), 1, 0);
    gd->addWidget(editTermine, 1, 1);
    gd->addWidget(btnElaboraGantt, 2, 0, 1, 2);
    gd->addWidget(ckVediTurni, 3, 0);
    gd->addWidget(ckVediSospensioni, 3, 1);
    alto->addWidget(gbDate);
    alto->addStretch(1);
    v->addLayout(alto);

    auto* finestra = new QHBoxLayout;
    lblInizioFinestra = new QLabel(AreaGestione());
    lblInizioFinestra->setObjectName("lblInizioFinestra");
    lblFineFinestra = new QLabel(AreaGestione());
    lblFineFinestra->setObjectName("lblFineFinestra");
    editCommesseInteressate = new QLineEdit(AreaGestione());
    editCommesseInteressate->setObjectName("editCommesseInteressate");
    editCommesseInteressate->setReadOnly(true);
    lblIndiceEfficienza = new QLabel(AreaGestione());
    lblIndiceEfficienza->setObjectName("lblIndiceEfficienza");
    finestra->addWidget(new QLabel("Inizio:", AreaGestione()));
    finestra->addWidget(lblInizioFinestra);
    finestra->addWidget(new QLabel("Termine:", AreaGestione()));
    finestra->addWidget(lblFineFinestra);
    finestra->addWidget(new QLabel("Commesse Interessate:", AreaGestione()));
    finestra->addWidget(editCommesseInteressate, 1);
    finestra->addWidget(new QLabel("Indice Efficienza (%):", AreaGestione()));
    finestra->addWidget(lblIndiceEfficienza);
    v->addLayout(finestra);

    pcPagine = new QTabWidget(AreaGestione());
    pcPagine->setObjectName("pcPagine");
    auto* paginaGantt = new QWidget(pcPagine);
    auto* vg = new QVBoxLayout(paginaGantt);
    lblAttesa = new QLabel("Elaborazione In Corso...", paginaGantt);
    lblAttesa->setAlignment(Qt::AlignCenter);
    lblAttesa->hide();
    chGantt = new TGanttLavorazioniRisorsa(paginaGantt);
    actAbilitaSelezione = new QAction("Abilita Selezione", chGantt);
    actAbilitaZoom = new QAction("Abilita Zoom", chGantt);
    chGantt->addAction(actAbilitaSelezione);
    chGantt->addAction(actAbilitaZoom);
    // A right click on the chart offers the two actions added above, which switch the mouse
    // between selecting a window and zooming.
    chGantt->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actAbilitaSelezione, &QAction::triggered, this, [this] { chGantt->ImpostaSelezione(true); });
    connect(actAbilitaZoom, &QAction::triggered, this, [this] { chGantt->ImpostaSelezione(false); });
    connect(chGantt, &TGanttLavorazioniRisorsa::zoomCambiato, this, &TFormRiepilogoLavorazioniPerRisorsaTecnologica::applicaVediTurni);
    vg->addWidget(lblAttesa);
    vg->addWidget(chGantt, 1);
    pcPagine->addTab(paginaGantt, "Gantt");

    auto* paginaProduzione = new QWidget(pcPagine);
    auto* vp = new QVBoxLayout(paginaProduzione);
    auto* liste = new QHBoxLayout;
    lvArticoli = new TcxKvaCustomListView(paginaProduzione);
    lvArticoli->setObjectName("lvArticoli");
    lvArticoli->setHeaderLabels({"Cod. Articolo", "Nome Articolo"});
    lvArticoli->ImpostaCampoChiave("codice_articolo");
    lvCommesse = new TcxKvaCustomListView(paginaProduzione);
    lvCommesse->setObjectName("lvCommesse");
    lvCommesse->setHeaderLabels({"Cod. Commessa", "Descrizione Commessa"});
    lvCommesse->ImpostaCampoChiave("codice_commessa");
    btnDettaglioTempi = new QPushButton("Visualizza dettaglio Tempi", paginaProduzione);
    btnDettaglioTempi->setObjectName("btnDettaglioTempi");
    liste->addWidget(lvArticoli);
    liste->addWidget(lvCommesse);
    liste->addWidget(btnDettaglioTempi, 0, Qt::AlignTop);
    vp->addLayout(liste);
    const OpzioniColonna quattro{.formato = {.decimali = 4}};
    const OpzioniColonna due{.formato = {.decimali = 2}};
    // The three delay columns are hidden in the grid only; the print is given the whole of
    // produttivita_.
    const OpzioniColonna nascosta{.visibile = false, .formato = {.decimali = 4}};
    gridProduttivita = new KvaGriglia(paginaProduzione, "cxGridProduttivita");
    gridProduttivita->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Articolo", 100), colonnaGriglia("codice_commessa", "Commessa", 90),
         colonnaGriglia("buoni", "Quantità Buoni", 70), colonnaGriglia("scarto", "Quantità Scarto", 70),
         colonnaGriglia("rilav", "Quantità da Rilavorare", 70),
         colonnaGriglia("t_std", "Tempo Std Unitario (min)", 90, quattro),
         colonnaGriglia("t_buoni", "Tempo Std Quantità Buoni (ore)", 90, quattro),
         colonnaGriglia("t_scarto", "Tempo Std Quantità Scarto (ore)", 90, quattro),
         colonnaGriglia("t_rilav", "Tempo Std Quantità da Rilav. (ore)", 90, quattro),
         colonnaGriglia("t_lordo", "Consuntivo Totale Lordo (ore)", 90, quattro),
         colonnaGriglia("t_netto", "Consuntivo Totale Netto (ore)", 90, quattro),
         colonnaGriglia("t_pz_lordo", "Consuntivo Unitario Lordo (min)", 90, quattro),
         colonnaGriglia("t_reale", "Tempo Reale Pezzo (min)", 90, quattro),
         colonnaGriglia("t_microf", "Tempo per Microfermi (ore)", 90, quattro),
         colonnaGriglia("D_scarti", "Ritando Per Scarti (min)", 90, nascosta),
         colonnaGriglia("D_rilav", "Ritando Per Rilav. (min)", 90, nascosta),
         colonnaGriglia("D_microf", "Ritando Per Microfermi (min)", 90, nascosta),
         colonnaGriglia("pz_ora", "Media Pezzi/Ora", 80, due)});
    gridProduttivita->modello()->impostaSolaLettura(true);
    gridProduttivita->impostaRowSet(&produttivita_);
    vp->addWidget(gridProduttivita, 1);
    pcPagine->addTab(paginaProduzione, "Produzione");
    // Index 1 is the production page because it was added second. It stays hidden until
    // ElaboraGantt has filled it for the first time.
    pcPagine->setTabVisible(1, false);
    v->addWidget(pcPagine, 1);

    connect(btnElaboraGantt, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { ElaboraGantt(); }); });
    connect(btnDettaglioTempi, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { VisualizzaDettaglioTempi(); }); });
    connect(ckVediTurni, &QCheckBox::toggled, chGantt, &TGanttLavorazioniRisorsa::ImpostaVediTurni);
    connect(ckVediSospensioni, &QCheckBox::toggled, chGantt, &TGanttLavorazioniRisorsa::ImpostaVediSospensioni);
    // itemChanged comes for each row touched. While ElaboraGantt fills the list the flag holds it
    // back, or the orders could be queried once per article. A tick by the user reloads the orders
    // but not the grid, which waits for the detail button.
    connect(lvArticoli, &QTreeWidget::itemChanged, this, [this] {
        if (!caricandoArticoli_) eseguiProtetto([this] { caricaCommesse(); });
    });
    connect(chGantt, &TGanttLavorazioniRisorsa::finestraSelezionata, this,
            [this](const QDateTime& p, const QDateTime& r) { eseguiProtetto([&] { SelezionaFinestra(p, r); }); });
    // The tooltip belongs to the whole chart, so its text is replaced each time the mouse reaches
    // another bar.
    connect(chGantt, &TGanttLavorazioniRisorsa::barraSopra, this, [this](int riga) {
        lavorazioni_.setCursore(riga);
        chGantt->setToolTip(SuggerimentoRiga(riga));
    });
    connect(chGantt, &TGanttLavorazioniRisorsa::barraCliccata, this,
            [this](int riga, bool sosp) { eseguiProtetto([=, this] { ApriCommessa(riga, sosp); }); });

    risorse_ = lr::leggiRisorse(ConnessionePrincipale());
    // The combo is filled in the order of risorse_, so its index is also the row number there;
    // mostraRisorsa and the print rely on this.
    for (int i = 0; i < risorse_.rowCount(); ++i)
        lcCodRisorsaTecnologica->addItem(risorse_.at(i, "codice_risorsa_tecnologica").asString());
    // Connected after the filling, because the first item added to an empty combo becomes current
    // by itself. For the same reason setCurrentIndex(0) below changes nothing and sends no signal,
    // and mostraRisorsa has to be called by hand.
    connect(lcCodRisorsaTecnologica, &QComboBox::currentIndexChanged, this, [this] { mostraRisorsa(); });
    lcCodRisorsaTecnologica->setCurrentIndex(risorse_.isEmpty() ? -1 : 0);
    mostraRisorsa();
    CaricaSettimane(ConnessionePrincipale().oggi().year());
    resize(1300, 850);
}

// produttivita_ is destroyed before the child grid, so the grid must let go of it here.
TFormRiepilogoLavorazioniPerRisorsaTecnologica::~TFormRiepilogoLavorazioniPerRisorsaTecnologica() {
    gridProduttivita->impostaRowSet(nullptr);
}

// The days the lists and the productivity read, as the Gantt's: from
// midnight of "Inizio" to midnight of W's last day, so a single day is read
// whole.
std::pair<QDate, QDate> TFormRiepilogoLavorazioniPerRisorsaTecnologica::giorniPeriodo() const {
    const KvaDate::FinestraTurni w = KvaDate::FinestraLavorazioni(editInizio->data(), editTermine->data());
    return {w.inizio.date(), w.fine.date()};
}

QString TFormRiepilogoLavorazioniPerRisorsaTecnologica::risorsa() const {
    return lcCodRisorsaTecnologica->currentText().trimmed();
}

// With no resource chosen the index is -1: max keeps it from reaching the cursor, and the range
// test empties the three labels instead of reading a row.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::mostraRisorsa() {
    const int r = lcCodRisorsaTecnologica->currentIndex();
    risorse_.setCursore(std::max(r, 0));
    const bool c = r >= 0 && r < risorse_.rowCount();
    lblArea->setText(c ? risorse_.at(r, "nome_area").asString() : QString());
    lblDescrizione->setText(c ? risorse_.at(r, "descrizione_risorsa_tecnologica").asString() : QString());
    lblTempoCiclo->setText(c ? lr::tempoCiclo(risorse_.value(r, "tempo_battuta")) : QString());
}

// Proposes the last week: with today the 15th, the dates run from the 8th to the 15th. It only
// fills the fields; the chart is not drawn until the user asks for it.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::ApriConParametri(const ParametriGestione& Parametri) {
    TFormGestione::ApriConParametri(Parametri);
    const QDate oggi = ConnessionePrincipale().oggi();
    editInizio->impostaData(oggi.addDays(-7));
    editTermine->impostaData(oggi);
    CaricaSettimane(oggi.year());
}

// Row set and combo are filled in the same loop, so a combo index is the row of its week in
// settimane_. Both start empty, or the weeks of the previous year would remain and break that
// match.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::CaricaSettimane(int anno) {
    settimane_ = RowSet({{"numero_settimana"}, {"inizio_settimana"}, {"fine_settimana"}});
    lcSettimaneAnno->clear();
    for (const KvaDate::SettimanaElenco& s : KvaDate::ElencoSettimane(anno)) {
        const int r = settimane_.appendRow();
        settimane_.setValue(r, "numero_settimana", s.numero);
        settimane_.setValue(r, "inizio_settimana", s.inizio);
        settimane_.setValue(r, "fine_settimana", s.fine);
        lcSettimaneAnno->addItem(QString::number(s.numero) + "  " + s.inizio.toString("dd/MM/yyyy") + " - " +
                                 s.fine.toString("dd/MM/yyyy"));
    }
    // The first item added has become current by itself; -1 takes that back, so no week looks
    // chosen.
    lcSettimaneAnno->setCurrentIndex(-1);
}

// Turns a preset into the two dates and reads no production data. The four "current" presets end
// today, the value given to a at the start; month, week and year of choice run to their own last
// day.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::ScegliPreset(QRadioButton* preset) {
    const QDate oggi = ConnessionePrincipale().oggi();
    // This year serves "Mese dell'Anno" and "Anno". The week preset takes its dates from
    // settimane_, already built for the year.
    const int anno = edAnno->text().isEmpty() ? oggi.year() : edAnno->text().toInt();
    QDate da, a = oggi;
    if (preset == rbOggi) da = oggi;
    else if (preset == rbSettimanaCorrente) da = KvaDate::LunediDi(oggi);
    else if (preset == rbMeseCorrente) da = QDate(oggi.year(), oggi.month(), 1);
    else if (preset == rbAnnoCorrente) da = QDate(oggi.year(), 1, 1);
    else if (preset == rbMeseAnno) {
        // With no month picked yet the dates stay as they are.
        if (cbMesi->currentIndex() < 0) return;
        da = QDate(anno, cbMesi->currentIndex() + 1, 1);
        // The first of the next month less one day gives the right end for each month length: for
        // February 2024, 1 March less one day is 29 February.
        a = da.addMonths(1).addDays(-1);
    } else if (preset == rbSettimanaAnno) {
        const int s = lcSettimaneAnno->currentIndex();
        if (s < 0 || s >= settimane_.rowCount()) return;
        da = settimane_.at(s, "inizio_settimana").asDate();
        a = settimane_.at(s, "fine_settimana").asDate();
    } else if (preset == rbAnno) {
        da = QDate(anno, 1, 1);
        a = QDate(anno, 12, 31);
    }
    // Needed when the call does not come from a click on the button itself. It sends no clicked
    // signal, so it does not start this method again.
    preset->setChecked(true);
    editInizio->impostaData(da);
    editTermine->impostaData(a);
}

// Rebuilds the whole window for the resource and period chosen. The steps build on each other: the
// works come first, as suspensions, calendar range and efficiency use them, and the lists come
// before the grid that filters by them.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::ElaboraGantt() {
    const QDate d1 = editInizio->data(), d2 = editTermine->data();
    // Without a resource or with an invalid date it stops before touching anything, so the
    // previous chart and lists remain.
    if (risorsa().isEmpty() || !d1.isValid() || !d2.isValid()) {
        Dlg::MessaggioDlg("Selezionare una Risorsa Tecnologica e un periodo", Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    chGantt->hide();
    lblAttesa->show();
    // The chart is swapped for the waiting label during the reads. The guard brings chart and
    // cursor back at the end and also when a query throws.
    const auto ripristina = qScopeGuard([this] {
        lblAttesa->hide();
        chGantt->show();
        QApplication::restoreOverrideCursor();
    });
    Connection& db = ConnessionePrincipale();
    // The same window giorniPeriodo computes, so chart, lists and productivity cover the same
    // days.
    const KvaDate::FinestraTurni w = KvaDate::FinestraLavorazioni(d1, d2);
    lavorazioni_ = lr::leggiLavorazioni(db, risorsa(), w.inizio.date(), w.fine.date());
    sospensioni_ = lr::leggiSospensioni(db, risorsa(), w.inizio.date(), w.fine.date(), lavorazioni_);
    // The calendar covers the chosen period if there are no works. Otherwise it goes from 3 days
    // before the first row's start to 4 days after the latest start: with starts on 10 and 12 May,
    // from 7 to 16 May. The first day is taken from row 0 alone, so it counts on that row having
    // the earliest start.
    QDate primo = d1, ultimo = d2;
    if (!lavorazioni_.isEmpty()) {
        primo = lavorazioni_.at(0, "data_ora_inizio").asDateTime().date().addDays(-3);
        ultimo = primo;
        for (int i = 0; i < lavorazioni_.rowCount(); ++i)
            ultimo = std::max(ultimo, lavorazioni_.at(i, "data_ora_inizio").asDateTime().date().addDays(4));
    }
    chGantt->Carica(lavorazioni_, sospensioni_, lr::leggiCalendario(db, primo, ultimo), lr::leggiTurni(db));
    chGantt->ImpostaTitolo("Risorsa Tecnologica: " + lblDescrizione->text() + "  " + risorsa() + "; Periodo: " +
                           editInizio->testo() + " - " + editTermine->testo() + ": Lavorazioni per Commessa");
    // Each new chart starts with the suspensions off. The chart is told directly because the check
    // box signals only a change and would say nothing if it was already clear.
    chGantt->ImpostaVediSospensioni(false);
    ckVediSospensioni->setChecked(false);
    applicaVediTurni(chGantt->InizioAsse(), chGantt->FineAsse());

    // The index first covers the whole period, with a window of its own kind; a selection in the
    // chart replaces it later.
    const KvaDate::FinestraTurni w2 = KvaDate::FinestraEfficienza(d1, d2);
    finestraEfficienza(w2.inizio, w2.fine);

    // Holds back the itemChanged handler while the articles are loaded and ticked. The guard
    // clears the flag if the query throws, since a flag left on would stop the order list from
    // following the ticks.
    caricandoArticoli_ = true;
    const auto fine = qScopeGuard([this] { caricandoArticoli_ = false; });
    lvArticoli->Svuota();
    lvArticoli->CaricaDaQuery(lr::leggiArticoli(db, risorsa(), w.inizio.date(), w.fine.date()), 0, 1);
    lvArticoli->SelezionaTutto();
    caricandoArticoli_ = false;
    // The orders are looked up for the ticked articles and the grid for the ticks of both lists,
    // so these two calls cannot change places.
    caricaCommesse();
    VisualizzaDettaglioTempi();
    pcPagine->setTabVisible(1, true);
}

// Decides from the length of the visible axis whether shifts are drawn, after each load and each
// zoom, so it replaces what the user had ticked. Check box and chart are both set, as toggled is
// not sent when the state stays the same.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::applicaVediTurni(const QDateTime& inizio, const QDateTime& fine) {
    const bool vedi = lr::vediTurni(inizio, fine);
    ckVediTurni->setChecked(vedi);
    chGantt->ImpostaVediTurni(vedi);
}

// Updates the line above the pages for any window, the full period or a selected one. The orders
// at work in the window are found first in lavorazioni_, with no new query for the works, and
// their codes then go into the index.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::finestraEfficienza(const QDateTime& inizio,
                                                                        const QDateTime& fine) {
    lblInizioFinestra->setText(lrTesto(inizio));
    lblFineFinestra->setText(lrTesto(fine));
    const lr::CommesseFinestra c = lr::commesseFinestra(lavorazioni_, inizio, fine);
    editCommesseInteressate->setText(c.testo);
    lblIndiceEfficienza->setText(
        lr::testoIndice(lr::indiceEfficienza(ConnessionePrincipale(), risorsa(), inizio, fine, c.codici)));
}

// The points where the mouse was pressed and released become a window of shifts, so the labels may
// show other times than those selected. The lists and the productivity grid keep the whole period.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::SelezionaFinestra(const QDateTime& pressione,
                                                                       const QDateTime& rilascio) {
    const KvaDate::FinestraTurni f = KvaDate::SelezioneTurni(pressione, rilascio);
    finestraEfficienza(f.inizio, f.fine);
}

// With no article ticked the list stays empty and no query is run. New orders come in all ticked,
// so earlier choices in this list are lost at each reload.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::caricaCommesse() {
    lvCommesse->Svuota();
    const QStringList articoli = lvArticoli->ElementiSelezionati();
    if (!articoli.isEmpty())
        lvCommesse->CaricaDaQuery(lr::leggiCommesse(ConnessionePrincipale(), risorsa(), giorniPeriodo().first,
                                                    giorniPeriodo().second, articoli),
                                  0, 1);
    lvCommesse->SelezionaTutto();
}

// Resource, days and ticks are taken from the controls at the moment of the call, so both lists
// must be filled before it.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::VisualizzaDettaglioTempi() {
    gridProduttivita->modello()->sostituisci(
        lr::leggiProduttivita(ConnessionePrincipale(), risorsa(), giorniPeriodo().first, giorniPeriodo().second,
                              lvArticoli->ElementiSelezionati(), lvCommesse->ElementiSelezionati()));
}

QString TFormRiepilogoLavorazioniPerRisorsaTecnologica::SuggerimentoRiga(int riga) const {
    return lr::testoRiga(lavorazioni_, riga);
}

// The row number counts within sospensioni_ or lavorazioni_ according to the kind of bar, so it
// means nothing without the flag. A row out of range is ignored, and the order is opened only
// after the user confirms.
void TFormRiepilogoLavorazioniPerRisorsaTecnologica::ApriCommessa(int riga, bool sospensione) {
    const RowSet& righe = sospensione ? sospensioni_ : lavorazioni_;
    if (riga < 0 || riga >= righe.rowCount()) return;
    if (Dlg::MessaggioDlg(lr::testoRiga(righe, riga) + "\nSi desidera aprire il dettaglio della commessa?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // The cast gives null if the registry returns no window or one of another kind, and then
    // nothing is opened.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormCommesse", this))) {
        f->show();
        f->ApriPerModifica({righe.at(riga, "codice_commessa").asString()});
    }
}

// The OEE window is created without an owner, so it stays open when this one is closed. The
// parameters go by position: resource, first day, last day.
QWidget* TFormRiepilogoLavorazioniPerRisorsaTecnologica::VaiACalcoloOEE() {
    const KvaDate::FinestraTurni w = KvaDate::FinestraLavorazioni(editInizio->data(), editTermine->data());
    auto* oee = new TFormRiepilogoOEE(nullptr);
    oee->show();
    oee->ApriConParametri({risorsa(), w.inizio.date(), w.fine.date()});
    return oee;
}

bool TFormRiepilogoLavorazioniPerRisorsaTecnologica::actStampaExecute() {
    // The base class decides first whether printing may go on.
    if (!TFormGestione::actStampaExecute()) return false;
    QByteArray gantt;
    // The chart is drawn at a fixed 1200 by 500, whatever its size on screen, and written as PNG
    // into the byte array that the report receives as a variable.
    QBuffer b(&gantt);
    b.open(QIODevice::WriteOnly);
    chGantt->Immagine({1200, 500}).save(&b, "PNG");
    // The report gets a row set with the same columns as risorse_ but only the chosen resource in
    // it, or no row if none is chosen.
    RowSet risorsaCorrente(risorse_.colonne());
    const int r = lcCodRisorsaTecnologica->currentIndex();
    if (r >= 0 && r < risorse_.rowCount()) {
        const int n = risorsaCorrente.appendRow();
        for (int c = 0; c < risorse_.columnCount(); ++c) risorsaCorrente.setValue(n, c, risorse_.value(r, c));
    }
    report_.ImpostaDataset("frxLavorazioni", &lavorazioni_);
    report_.ImpostaDataset("frxProduttività", &produttivita_);
    report_.ImpostaDataset("frxRisorseTecn", &risorsaCorrente);
    // The report holds pointers to the row sets, and risorsaCorrente is local. Being declared
    // after it, the guard runs before it is destroyed and detaches all three, also if the print
    // throws.
    const auto scollega = qScopeGuard([this] {
        for (const char* d : {"frxLavorazioni", "frxProduttività", "frxRisorseTecn"}) report_.ImpostaDataset(d, nullptr);
    });
    report_.ImpostaVariabile("DataInizio", editInizio->testo());
    report_.ImpostaVariabile("DataFine", editTermine->testo());
    report_.ImpostaVariabile("Area", lblArea->text());
    report_.ImpostaVariabile("Risorsa", risorsa());
    report_.ImpostaVariabile("GruppoRisorsa", lblDescrizione->text());
    report_.ImpostaVariabile("GraficoGantt", gantt);
    logoReport::ImpostaVariabileLogo(report_);
    // The print has to happen inside this method, while the data sets are still attached.
    StampaReport(&report_, "Produttivita_Macchine.fr3", true, false);
    return true;
}

void TFormRiepilogoLavorazioniPerRisorsaTecnologica::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    if (dimensionata_) return;
    // Set before showMaximized, which can bring a further show event. Later shows leave the window
    // in the state the user gave it.
    dimensionata_ = true;
    showMaximized();
}
