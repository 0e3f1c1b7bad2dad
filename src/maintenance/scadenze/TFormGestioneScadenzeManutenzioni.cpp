/*
 * Lists maintenance job orders that match the search criteria and, below them, the machines,
 * periodicity and spare parts of the row in focus. The constructor only builds and wires the
 * widgets; ApriScadenzario then sets the dates, fills the combos, searches and shows the window.
 * Cerca refills scadenzario_ through its grid's model and hands over to CaricaDettagli, which does
 * the same for risorse_ and ricambi_. Moving to another row also leads to CaricaDettagli, except
 * while ricarica_ is set. Fields are read from the row sets by name, at the row index their grid
 * reports.
 */
#include "maintenance/scadenze/TFormGestioneScadenzeManutenzioni.h"
#include "core/grid/Formati.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "maintenance/pianificazione/PianificazioneManutenzioni.h"
#include "maintenance/scadenze/ScadenzeManutenzioni.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace sm = scadenzeManutenzioni;

TFormGestioneScadenzeManutenzioni::TFormGestioneScadenzeManutenzioni(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormGestioneScadenzeManutenzioni");
    setWindowTitle("Calendario Manutenzioni");
    // Closing the window deletes it, so a caller must not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* barra = addToolBar("Strumenti");
    QAction* apri = barra->addAction("Apri Commessa");
    QAction* esci = barra->addAction("&Esci");
    connect(apri, &QAction::triggered, this, [this] { eseguiGestito([this] { ApriCommessa(); }); });
    connect(esci, &QAction::triggered, this, &QWidget::close);

    auto* centro = new QWidget(this);
    setCentralWidget(centro);
    auto* v = new QVBoxLayout(centro);
    auto* criteri = new QGroupBox("Selezionare i criteri per la Ricerca delle Manutenzioni", centro);
    auto* hc = new QHBoxLayout(criteri);
    auto* periodo = new QGroupBox("Periodo di Ricerca", criteri);
    auto* fp = new QFormLayout(periodo);
    editDal = new QDateEdit(periodo);
    editAl = new QDateEdit(periodo);
    editDal->setCalendarPopup(true);
    editAl->setCalendarPopup(true);
    fp->addRow("Dal/ Del", editDal);
    fp->addRow("Al", editAl);
    auto* trimestre = new QPushButton("Trimestre Attuale", periodo);
    auto* mese = new QPushButton("Mese Attuale", periodo);
    fp->addRow(trimestre, mese);
    hc->addWidget(periodo);
    auto* luogo = new QGroupBox("Area/Risorsa Tecnologica", criteri);
    auto* fl = new QFormLayout(luogo);
    editArea = new QComboBox(luogo);
    editRisorsa = new QComboBox(luogo);
    fl->addRow("Area", editArea);
    fl->addRow("Risorse Tec.", editRisorsa);
    hc->addWidget(luogo);
    auto* stati = new QGroupBox("Ricerca Manutenzioni", criteri);
    auto* vs = new QVBoxLayout(stati);
    // Adds one line to the box for each filter and passes back only the right-hand button of the
    // pair, the one Cerca looks at.
    const auto riga = [&](const QString& t) {
        auto* h = new QHBoxLayout;
        vs->addLayout(h);
        return coppia(stati, t, h);
    };
    rbChiuse = riga("Chiuse");
    rbLanciate = riga("Lanciate");
    rbInLavorazione = riga("In Lavorazione");
    rbScadute = riga("Scadute");
    hc->addWidget(stati);
    auto* cerca = new QPushButton("&Cerca", criteri);
    hc->addWidget(cerca);
    v->addWidget(criteri);

    auto* divisore = new QSplitter(Qt::Vertical, centro);
    auto* elenco = new QGroupBox("Elenco Commesse Manutenzione", divisore);
    auto* ve = new QVBoxLayout(elenco);
    gridScadenzario = new KvaGriglia(elenco, "gridScadenzario");
    gridScadenzario->modello()->impostaSolaLettura(true);
    // Columns decide only what the grid shows. The row style and the details read other fields
    // too, such as chiusa, commessa_lanciata and giorni_preavviso, which have no column here but
    // must still be in the rows that sm::leggi returns.
    gridScadenzario->modello()->impostaColonne(
        {{.campo = "codice_commessa", .didascalia = "Commessa n°", .larghezza = 90},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione Manutenzione", .larghezza = 240},
         {.campo = "data_chiusura_prevista", .didascalia = "Chiusura Prevista", .larghezza = 120},
         {.campo = "data_chiusura", .didascalia = "Data Chiusura Effettiva", .larghezza = 120},
         {.campo = "cognome_nome", .didascalia = "Responsabile Manutenzione", .larghezza = 160},
         {.campo = "operatore_chiusura", .didascalia = "Operatore Chiusura", .larghezza = 120},
         {.campo = "stato", .didascalia = "Stato", .visibile = false},
         {.campo = "descrizione_commessa", .didascalia = "Descrizione Commessa", .visibile = false},
         {.campo = "codice_articolo", .visibile = false},
         {.campo = "revisione_articolo", .didascalia = "Rev.", .visibile = false},
         {.campo = "codice_risorsa_tecnologica", .visibile = false},
         {.campo = "descrizione_risorsa_tecnologica", .didascalia = "Risorsa Tecnologica", .visibile = false},
         {.campo = "nome_area", .didascalia = "Area", .visibile = false}});
    // Ties the grid to the member row set: a later sostituisci on the model refills scadenzario_,
    // and the methods below read it directly.
    gridScadenzario->impostaRowSet(&scadenzario_);
    // The state is worked out from the row's fields each time a style is asked for, against
    // adessoScadenzario_ and not the current clock. The colours therefore agree with the moment
    // the list was read, however long the window stays open.
    gridScadenzario->modello()->impostaStileRiga([this](int r) {
        return sm::stile(sm::stato(scadenzario_.at(r, "chiusa").asBoolean(),
                                   scadenzario_.at(r, "commessa_lanciata").asBoolean(),
                                   scadenzario_.at(r, "data_avvio_previsto").asDateTime(),
                                   scadenzario_.at(r, "giorni_preavviso").asInteger(), adessoScadenzario_));
    });
    auto* vista = gridScadenzario->vista();
    // With this policy Qt builds the context menu from the actions added to the view itself, so a
    // new entry needs only another addAction on vista.
    vista->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* apriPopup = new QAction("Apri Commessa", vista);
    auto* copia = new QAction("Copia Codice Commessa Manutenzione", vista);
    vista->addAction(apriPopup);
    vista->addAction(copia);
    connect(apriPopup, &QAction::triggered, this, [this] { eseguiGestito([this] { ApriCommessa(); }); });
    connect(copia, &QAction::triggered, this, [this] {
        // With no current row the clipboard keeps what it had.
        const int r = gridScadenzario->rigaCorrente();
        if (r >= 0) QApplication::clipboard()->setText(scadenzario_.at(r, "codice_commessa").asString());
    });
    // Print, export and the states' legend beside the list.
    auto* righeElenco = new QHBoxLayout;
    righeElenco->addWidget(gridScadenzario, 1);
    navBarScadenzario = new TFrameNavBarGriglia(elenco);
    navBarScadenzario->setObjectName("FrameNavBarGrigliaScadenzario");
    navBarScadenzario->ImpostaGriglia(gridScadenzario);
    navBarScadenzario->ImpostaTitoloStampa("Elenco Commesse Manutenzione");
    navBarScadenzario->nbgRighe->setVisible(false);
    QList<TFrameNavBarGriglia::VoceLegenda> legenda;
    // The legend takes its colours from sm::stile, the same function that styles the rows, so a
    // changed style shows in both. A new state has to be added to this list by hand to appear in
    // the legend.
    for (sm::Stato s : {sm::Stato::InProgramma, sm::Stato::InScadenza, sm::Stato::Scaduta, sm::Stato::Lanciata,
                        sm::Stato::Chiusa})
        legenda.append({TFrameNavBarGriglia::ColoreStile(sm::stile(s)), sm::legenda(s)});
    navBarScadenzario->ImpostaLegenda(legenda);
    righeElenco->addWidget(navBarScadenzario);
    ve->addLayout(righeElenco, 1);

    auto* schede = new QTabWidget(divisore);
    auto* dettagli = new QWidget(schede);
    auto* hd = new QHBoxLayout(dettagli);
    auto* impegnate = new QGroupBox("Risorse Tecnologiche Impegnate", dettagli);
    auto* vi = new QVBoxLayout(impegnate);
    gridRisorse = new KvaGriglia(impegnate, "gridRisorse");
    gridRisorse->modello()->impostaSolaLettura(true);
    gridRisorse->modello()->impostaColonne({{.campo = "codice_risorsa_tecnologica", .didascalia = "Codice"},
                                            {.campo = "descrizione_risorsa_tecnologica", .didascalia = "Descrizione"},
                                            {.campo = "nome_area", .didascalia = "Area"}});
    gridRisorse->impostaRowSet(&risorse_);
    vi->addWidget(gridRisorse);
    hd->addWidget(impegnate, 1);
    auto* periodicita = new QGroupBox("Dettagli Manutenzione", dettagli);
    auto* fd = new QFormLayout(periodicita);
    lblTipoManutenzione = new QLabel(periodicita);
    lblTipoFrequenza = new QLabel(periodicita);
    lblFrequenza = new QLabel(periodicita);
    fd->addRow("Tipo Manutenzione", lblTipoManutenzione);
    fd->addRow("Tipo Frequenza", lblTipoFrequenza);
    fd->addRow("Frequenza", lblFrequenza);
    hd->addWidget(periodicita);
    schede->addTab(dettagli, "Dettagli Manutenzione");
    auto* pRicambi = new QWidget(schede);
    auto* vr = new QHBoxLayout(pRicambi);
    gridRicambi = new KvaGriglia(pRicambi, "gridRicambi");
    gridRicambi->modello()->impostaSolaLettura(true);
    gridRicambi->modello()->impostaColonne({{.campo = "codice_articolo", .didascalia = "Cod. Articolo"},
                                            {.campo = "descrizione_articolo", .didascalia = "Descrizione"},
                                            {.campo = "revisione", .didascalia = "Rev"},
                                            {.campo = "quantita", .didascalia = "Q.tà"}});
    gridRicambi->impostaRowSet(&ricambi_);
    vr->addWidget(gridRicambi, 1);
    // The focused spare part against stock.
    auto* magazzino = new QGroupBox("Dettagli di Magazzino", pRicambi);
    magazzino->setObjectName("gbDettagliMagazzino");
    auto* fm = new QFormLayout(magazzino);
    lblSaldoAttuale = new QLabel(magazzino);
    lblSaldoAttuale->setObjectName("lblSaldoAttuale");
    lblDidascaliaSaldoAl = new QLabel("Saldo Al", magazzino);
    lblDidascaliaSaldoAl->setObjectName("lblDidascaliaSaldoAl");
    lblSaldoAl = new QLabel(magazzino);
    lblSaldoAl->setObjectName("lblSaldoAl");
    lblLeadTime = new QLabel(magazzino);
    lblLeadTime->setObjectName("lblLeadTime");
    fm->addRow("Saldo Attuale", lblSaldoAttuale);
    fm->addRow(lblDidascaliaSaldoAl, lblSaldoAl);
    fm->addRow("Lead Time", lblLeadTime);
    vr->addWidget(magazzino);
    // Moving between spare parts only rewrites the stock labels from values already in ricambi_;
    // no query is run.
    connect(gridRicambi, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraMagazzinoRicambio(); });
    schede->addTab(pRicambi, "Ricambi");
    v->addWidget(divisore, 1);

    connect(cerca, &QPushButton::clicked, this, [this] { eseguiGestito([this] { Cerca(); }); });
    connect(trimestre, &QPushButton::clicked, this, [this] { TrimestreAttuale(); });
    connect(mese, &QPushButton::clicked, this, [this] { MeseAttuale(); });
    // The machine combo depends on the area, so each change of area rebuilds it. caricaAree mutes
    // this signal while it fills the combo.
    connect(editArea, &QComboBox::currentIndexChanged, this, [this] { eseguiGestito([this] { caricaRisorseArea(); }); });
    // Connected after the detail grids and labels exist, since CaricaDettagli writes to them.
    // While Cerca is replacing the rows the signal is ignored; otherwise the details would be
    // queried for rows that are only passing through focus.
    connect(gridScadenzario, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        if (!ricarica_) eseguiGestito([this] { CaricaDettagli(); });
    });
    resize(1200, 820);
}

// Builds a "Tutte" button and one named by titolo, and returns the second. Qt makes radio buttons
// exclusive among those with the same parent, so each pair gets a QWidget of its own; placed
// straight in the common box, the four pairs would act as one group of eight and only one filter
// could be on.
QRadioButton* TFormGestioneScadenzeManutenzioni::coppia(QWidget* parent, const QString& titolo, QHBoxLayout* riga) {
    auto* gruppo = new QWidget(parent);
    auto* h = new QHBoxLayout(gruppo);
    h->setContentsMargins(0, 0, 0, 0);
    auto* tutte = new QRadioButton("Tutte", gruppo);
    auto* solo = new QRadioButton(titolo, gruppo);
    // Starts with the filter off: the returned button is unchecked, so its flag in Filtri is false
    // until the user picks it.
    tutte->setChecked(true);
    h->addWidget(tutte);
    h->addWidget(solo);
    riga->addWidget(gruppo);
    return solo;
}

void TFormGestioneScadenzeManutenzioni::caricaAree() {
    RowSet aree = ConnessionePrincipale().query("SELECT codice_area, nome_area FROM aree ORDER BY codice_area");
    // Clearing and filling the combo would fire currentIndexChanged and reload the machines
    // midway. The blocker lasts to the end of the method, so whoever calls it must run
    // caricaRisorseArea afterwards, as ApriScadenzario does.
    const QSignalBlocker muto(editArea);
    editArea->clear();
    // The entry for all areas carries the code TT. It is added only when the table has no such
    // row, so the code is not listed twice.
    if (!aree.locate("codice_area", "TT")) editArea->addItem("<Seleziona tutte le Aree>", "TT");
    for (int i = 0; i < aree.rowCount(); ++i)
        editArea->addItem(aree.at(i, "codice_area").asString() + " - " + aree.at(i, "nome_area").asString(),
                          aree.at(i, "codice_area").asString());
    editArea->setCurrentIndex(0);
}

// Offers the machines of the chosen area, identified by the code stored as item data and not by
// the visible text.
void TFormGestioneScadenzeManutenzioni::caricaRisorseArea() {
    const RowSet r = pianificazioneManutenzioni::risorse(ConnessionePrincipale(), editArea->currentData().toString(), {});
    editRisorsa->clear();
    // The blank first entry means no particular machine. Being the first item put into an emptied
    // combo it also becomes the current one, so a change of area drops the machine chosen before.
    editRisorsa->addItem(QString(), QString());
    for (int i = 0; i < r.rowCount(); ++i)
        editRisorsa->addItem(r.at(i, "codice_risorsa_tecnologica").asString() + " - " +
                                 r.at(i, "descrizione_risorsa_tecnologica").asString(),
                             r.at(i, "codice_risorsa_tecnologica").asString());
}

// The order matters: the machines depend on the current area, and Cerca reads the dates and both
// combos. The search comes before show, so the window appears with its list filled.
void TFormGestioneScadenzeManutenzioni::ApriScadenzario() {
    // Today comes from the database, not from the workstation's clock. If it is the 10th, the
    // period runs from the 10th to the 17th.
    const QDate oggi = ConnessionePrincipale().oggi();
    editDal->setDate(oggi);
    editAl->setDate(oggi.addDays(7));
    caricaAree();
    caricaRisorseArea();
    Cerca();
    show();
}

// Changes only the two dates; the list stays as it is until Cerca runs.
void TFormGestioneScadenzeManutenzioni::TrimestreAttuale() {
    const sm::Periodo p = sm::trimestreAttuale(ConnessionePrincipale().oggi());
    editDal->setDate(p.dal);
    editAl->setDate(p.al);
}

void TFormGestioneScadenzeManutenzioni::MeseAttuale() {
    const sm::Periodo p = sm::meseAttuale(ConnessionePrincipale().oggi());
    editDal->setDate(p.dal);
    editAl->setDate(p.al);
}

// Runs in two steps: the rows are replaced with row signals ignored, then the details are loaded
// once for the row that ends up in focus.
void TFormGestioneScadenzeManutenzioni::Cerca() {
    sm::Filtri f;
    f.periodo = {editDal->date(), editAl->date()};
    // Area and machine travel as the codes held in the item data; the blank machine entry gives an
    // empty string.
    f.area = editArea->currentData().toString();
    f.risorsa = editRisorsa->currentData().toString();
    f.chiuse = rbChiuse->isChecked();
    f.lanciate = rbLanciate->isChecked();
    f.inLavorazione = rbInLavorazione->isChecked();
    f.scadute = rbScadute->isChecked();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ricarica_ = true;
        // Runs when the inner block ends, also if the query throws. Without it a failed search
        // would leave the wait cursor on, as Qt stacks override cursors and each needs its own
        // restore, and ricarica_ would stay true, so moving through the list would no longer load
        // details.
        const auto fine = qScopeGuard([this] {
            ricarica_ = false;
            QApplication::restoreOverrideCursor();
        });
        Connection& db = ConnessionePrincipale();
        // Read once and before the rows are replaced: the same instant serves the query, its date
        // part and the row styles, so a search around midnight cannot mix two days.
        adessoScadenzario_ = db.adesso();
        gridScadenzario->modello()->sostituisci(sm::leggi(db, f, adessoScadenzario_.date(), adessoScadenzario_));
        if (!scadenzario_.isEmpty()) gridScadenzario->impostaRigaCorrente(0);
    }
    // Called outside the block, once ricarica_ is false again. It is also needed when nothing was
    // found, to clear the details of the previous search.
    CaricaDettagli();
}

// Refills the whole lower half for the current job order. With no row it does not return early but
// runs with null codes and a null date, so that what the previous row left behind is replaced.
void TFormGestioneScadenzeManutenzioni::CaricaDettagli() {
    const int r = gridScadenzario->rigaCorrente();
    Connection& db = ConnessionePrincipale();
    const bool vuota = r < 0 || scadenzario_.isEmpty();
    const QString articolo = vuota ? QString() : scadenzario_.at(r, "codice_articolo").asString();
    gridRisorse->modello()->sostituisci(sm::risorse(db, articolo));
    gridRicambi->modello()->sostituisci(
        sm::ricambi(db, vuota ? QString() : scadenzario_.at(r, "codice_commessa").asString()));
    const QDate avvio = vuota ? QDate() : scadenzario_.at(r, "data_avvio_previsto").asDateTime().date();
    // The caption carries the planned start of the job order, so a start on 5 March reads "Saldo
    // Al 05/03/" and the year. Without a valid date the plain caption comes back.
    lblDidascaliaSaldoAl->setText(avvio.isValid() ? "Saldo Al " + avvio.toString("dd/MM/yyyy") : QString("Saldo Al"));
    // Called directly so that the stock labels follow the new ricambi_ even if the replacement
    // brings no change of current row.
    mostraMagazzinoRicambio();
    // An article can be linked to several machines, one record each, and the labels have room for
    // one, hence the LIMIT. Codes become words in the query: type T with unit MES and value 3
    // shows TEMPO, MESI and 3. Any type other than T, and any unit outside the three listed, shows
    // as PEZZI.
    const RowSet p = db.query(
        "SELECT CASE WHEN tipo_manutenzione = 'T' THEN 'TEMPO' ELSE 'PEZZI' END AS tipo,"
        "       CASE codice_unita_misura WHEN 'GIO' THEN 'GIORNI' WHEN 'MES' THEN 'MESI' WHEN 'ORE' THEN 'ORE'"
        "            ELSE 'PEZZI' END AS unita, valore"
        "  FROM manutenzioni_x_risorse_tecnologiche WHERE codice_articolo = :a LIMIT 1",
        {{"a", articolo}});
    lblTipoManutenzione->setText(p.isEmpty() ? QString() : p.at(0, "tipo").asString());
    lblTipoFrequenza->setText(p.isEmpty() ? QString() : p.at(0, "unita").asString());
    lblFrequenza->setText(p.isEmpty() ? QString() : p.at(0, "valore").asString());
}

void TFormGestioneScadenzeManutenzioni::mostraMagazzinoRicambio() {
    const int r = gridRicambi->rigaCorrente();
    const bool vuota = r < 0 || ricambi_.isEmpty();
    // The format is chosen from the type of the value itself, so the three fields need no format
    // of their own here. With no spare part in focus a null value goes through the same path and
    // overwrites the old text.
    const auto testo = [&](const char* campo) {
        const QVariant v = vuota ? QVariant() : ricambi_.value(r, campo);
        return formati::formatta(v, formati::tipoDaValore(v));
    };
    lblSaldoAttuale->setText(testo("saldo_attuale"));
    lblSaldoAl->setText(testo("saldo_al"));
    lblLeadTime->setText(testo("lead_time"));
}

void TFormGestioneScadenzeManutenzioni::ApriCommessa() {
    const int r = gridScadenzario->rigaCorrente();
    // Reached from the toolbar as well as from the context menu, so there may be no row to open.
    if (r < 0 || scadenzario_.isEmpty()) return;
    // The window is made by name through the register, which keeps this form free of its header.
    // If the result is not a TFormGestione the cast gives null and nothing is opened.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormCommesseManutenzione", this))) {
        f->show();
        f->PosizionaSuRecord("codice_commessa", scadenzario_.at(r, "codice_commessa").asString(), -1);
    }
}
