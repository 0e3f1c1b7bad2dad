/*
 * Shows, edits, launches, closes and prints one production job order, with the side registers,
 * charts and dialogs around it. The current record lives in the row set commessa_, which the field
 * bindings in legami_ read and write, while bolle_, dettaglio_, lotto_ and albero_ hold its
 * tickets, work details, lot and costs. Opening a row of the main register runs ApriPerModifica
 * and a new record runs ApriPerInserimento; both refill these row sets and then the widgets.
 * Saving goes through applicaSalvataggio, which gathers optional steps from the frames and hands
 * them to commesse::salva. Tabs are addressed by title, and several of their frames are created
 * when first needed. Optional windows and frames come from the registry by name, so many calls
 * tolerate a frame that does not exist.
 */
#include "production/commesse/TFormCommesse.h"
#include "core/ControlliEdit.h"
#include "core/Dialoghi.h"
#include "core/FrameGestione.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/ChiusuraCommessa.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/FrameLavorazioni.h"
#include "production/commesse/MenuStampaCommessa.h"
#include "production/commesse/LegamiCommessa.h"
#include "production/commesse/Staccati.h"
#include "production/commesse/TFrameSerialiCommessa.h"
#include "production/commesse/TFrameRigheOrdineAssociate.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using gestione::ChiaveProvvisoria;
namespace Dlg = KvaMessageDialog;

namespace {

const char* const ClasseCommesse = "TFormCommesse";

// A plain message box with the text alone.
void commesseMessaggio(const QString& testo) {
    KvaMessageDialog::MostraMessaggio(testo, QString(), -1, KvaMessageDialog::Ok, false, QString());
}

// The pointer form of dynamic_cast gives null instead of throwing when the error is of another
// kind. An EKvaError already carries its text as a QString, while other exceptions have theirs
// decoded from what() as UTF-8.
QString commesseTestoErrore(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

// Calls a frame's operation by name; false when the frame lacks it.
bool commesseInvoca(QWidget* frame, const char* metodo, QGenericArgument a = {}, QGenericArgument b = {},
                    QGenericArgument c = {}) {
    // A null frame stops at the first test, so callers need not check for optional frames. The
    // direct connection runs the method before returning, which lets callers rely on order, as
    // with ImpostaDistinta followed by CaricaDistinta. The method name and the argument types must
    // match what the frame declares to Qt, or the call gives false.
    return frame && QMetaObject::invokeMethod(frame, metodo, Qt::DirectConnection, a, b, c);
}

// The "Prelievi" items and the list of picked materials (end of file).
void commesseCreaPrelievi(TFormCommesse* form);

}  // namespace

// The order of the creation calls matters. creaBarra puts a button beside the quantity made in
// creaTestata, and creaMenuStampa needs the toolbar from creaBarra. creaLegamiOrdini needs the
// detail page, the action btnAggiungiOrdine and the article dock made by creaRegistri. The final
// SetStato reads the main register and btnCreaDistinta, so both must exist by then.
TFormCommesse::TFormCommesse(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormCommesse");
    setWindowTitle("Commesse di Produzione");
    legami_ = new LegameCampi(this);
    magazzini_ = ListaLookup::crea(ConnessionePrincipale(),
                                   "SELECT * FROM magazzini WHERE magazzino_stoccaggio OR magazzino_working_progress"
                                   " ORDER BY codice_magazzino",
                                   "codice_magazzino", "nome_magazzino");
    timerRefresh_ = new QTimer(this);
    timerRefresh_->setInterval(3000);
    // Runs at the interval of 3000 ms, that is every three seconds while ckRefreshAuto is ticked;
    // the check box in creaPagine starts and stops the timer.
    connect(timerRefresh_, &QTimer::timeout, this, [this] { caricaGrafici(); });

    auto* layout = new QVBoxLayout(AreaGestione());
    auto* testata = new QWidget(AreaGestione());
    creaTestata(testata);
    layout->addWidget(testata);
    creaPagine();
    layout->addWidget(pcCommessa, 1);
    creaBarra();
    creaMenuStampa();
    creaRegistri();
    creaLegamiOrdini();
    commesseCreaPrelievi(this);
    actStampa->setVisible(false);   // the prints come with their own part
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });

    commessa_ = commesse::leggiCommessa(ConnessionePrincipale(), QString());
    mostraVuoto();
    resize(sizeHint().expandedTo(QSize(1100, 700)));
    SetStato(fgIniziale);
}

// The bindings and the two grids point at row sets that are members of this form. Members are
// destroyed before QObject deletes the child widgets, so the pointers are detached here; otherwise
// the widgets would outlive the data they refer to.
TFormCommesse::~TFormCommesse() {
    legami_->impostaRowSet(nullptr);
    gridBolle->impostaRowSet(nullptr);
    gridDettaglioLavorazioni->impostaRowSet(nullptr);
}

// ---- layout ----------------------------------------------------------------------------

void TFormCommesse::creaTestata(QWidget* area) {
    auto* riquadro = new QGroupBox("Commessa", area);
    riquadro->setObjectName("gbCommessa");
    (new QVBoxLayout(area))->addWidget(riquadro);
    auto* g = new QGridLayout(riquadro);
    auto edit = [&](const char* nome, bool solaLettura) {
        auto* e = new QLineEdit(riquadro);
        e->setObjectName(nome);
        e->setReadOnly(solaLettura);
        return e;
    };
    labelFiltro = new QLabel("Commessa n°", riquadro);
    labelFiltro->setObjectName("labelFiltro");
    edCodiceCommessa = edit("edCodiceCommessa", true);
    g->addWidget(labelFiltro, 0, 0);
    g->addWidget(edCodiceCommessa, 0, 1);

    cxGroupArticolo = new QGroupBox("Articolo", riquadro);
    cxGroupArticolo->setObjectName("cxGroupArticolo");
    auto* ga = new QGridLayout(cxGroupArticolo);
    edCodiceArticolo = edit("edCodiceArticolo", true);
    edRevisione = edit("edRevisione", true);
    edPartNumber = edit("edPartNumber", true);
    edDescrizioneArticolo = edit("edDescrizioneArticolo", true);
    auto* scorciatoia = new QToolButton(cxGroupArticolo);
    scorciatoia->setObjectName("btnShortCutArticolo");
    scorciatoia->setText("...");
    // The shortcut depends on the article window being registered; without it the button stays
    // hidden.
    scorciatoia->setVisible(registroFinestre().haFinestra("TFormArticoli"));
    connect(scorciatoia, &QToolButton::clicked, this, [this] {
        if (edCodiceArticolo->text().isEmpty()) return;
        if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormArticoli", this)))
            f->PosizionaSuRecord("codice_articolo", edCodiceArticolo->text(), 1);
    });
    // Also serves as the position of the shortcut button. The four fields take columns 0 to 3, so
    // after the loop c is 4 and the button lands to the right of the description, whose column 3
    // takes the spare width.
    int c = 0;
    for (auto [testo, w] : {std::pair{"Codice Articolo", edCodiceArticolo}, {"Rev.", edRevisione},
                            {"Part Num.", edPartNumber}, {"Descrizione Articolo", edDescrizioneArticolo}}) {
        ga->addWidget(new QLabel(testo, cxGroupArticolo), 0, c);
        ga->addWidget(w, 1, c++);
    }
    ga->addWidget(scorciatoia, 1, c);
    ga->setColumnStretch(3, 1);
    new RilascioRegistro(cxGroupArticolo, [this](const PayloadRegistro& p) { return rilascioArticolo(p); });
    // editingFinished comes on Enter and again when the focus leaves. The repeat is harmless
    // because articoloDigitato returns at once when the text equals the record's code.
    connect(edCodiceArticolo, &QLineEdit::editingFinished, this,
            [this] { eseguiProtetto([this] { articoloDigitato(); }); });
    g->addWidget(cxGroupArticolo, 1, 0, 1, 6);

    edQuantitaTotale = edit("edQuantitaTotale", false);
    edQuantitaProdotta = edit("edQuantitaProdotta", true);
    g->addWidget(new QLabel("Quantità Totale", riquadro), 0, 2);
    g->addWidget(edQuantitaTotale, 0, 3);
    g->addWidget(new QLabel("Quantità prodotta", riquadro), 0, 4);
    g->addWidget(edQuantitaProdotta, 0, 5);
    auto casella = [&](const char* nome, const QString& testo) {
        auto* k = new QCheckBox(testo, riquadro);
        k->setObjectName(nome);
        return k;
    };
    ckChiusa = casella("ckChiusa", "Chiusa");
    ckConfermata = casella("ckConfermata", "Confermata");
    ckFuoriStandard = casella("ckFuoriStandard", " Fuori Standard");
    ckProduzioneParziale = casella("ckProduzioneParziale", "Permetti Produzione Parziale");
    ckContabilizzata = casella("ckContabilizzata", "Contabilizzata");
    auto* caselle = new QHBoxLayout;
    for (QCheckBox* k : {ckChiusa, ckConfermata, ckFuoriStandard, ckProduzioneParziale, ckContabilizzata})
        caselle->addWidget(k);
    caselle->addStretch();
    g->addLayout(caselle, 2, 0, 1, 6);
    // These two boxes show state and are not clicked by hand: "chiusa" changes through
    // btnChiudiClick or ProponiChiusuraCommessa, and the confirmation is stored by the launch.
    ckChiusa->setEnabled(false);
    ckConfermata->setEnabled(false);
    // Uses clicked and not toggled: clicked comes from the user's action, so loading a record or
    // resetting the box with setChecked does not run the check again.
    connect(ckContabilizzata, &QCheckBox::clicked, this,
            [this] { eseguiProtetto([this] { ckContabilizzataClick(); }); });

    // The number and what the article brings are shown, never typed (a bound
    // field is otherwise writable whatever the widget says).
    const auto fisso = [] { return QStringLiteral("Dato non modificabile"); };
    legami_->testo(edCodiceCommessa, "codice_commessa").bloccato(fisso);
    legami_->testo(edRevisione, "revisione_articolo").bloccato(fisso);
    legami_->testo(edPartNumber, "codice_etichetta").bloccato(fisso);
    legami_->testo(edDescrizioneArticolo, "descrizione_articolo").bloccato(fisso);
    // This binding has no block, unlike the produced quantity. The field is opened for typing
    // during an insertion and made read-only for a stored job order, where btnModificaQuantita
    // leads to the change.
    legami_->decimale(edQuantitaTotale, "quantita_totale", {});
    legami_->decimale(edQuantitaProdotta, "quantita_prodotta", {}).bloccato(fisso);
    legami_->booleano(ckChiusa, "chiusa");
    legami_->booleano(ckConfermata, "commessa_confermata");
    legami_->booleano(ckFuoriStandard, "commessa_fuori_standard");
    legami_->booleano(ckProduzioneParziale, "produzione_parziale_permessa");
    legami_->booleano(ckContabilizzata, "commessa_contabilizzata");
}

// Builds the detail page and binds its fields. The page has no parent until addTab adopts it. Rows
// 0 to 4 of the grid are filled here; creaLegamiOrdini later reaches the same grid through the
// parent of lblIDPPP and adds the order links in rows 7 and 8.
QWidget* TFormCommesse::creaDettaglio() {
    auto* p = new QWidget;
    auto* g = new QGridLayout(p);
    edDataAvvioPrevisto = new KvaEditData(p);
    edDataAvvioPrevisto->setObjectName("edDataAvvioPrevisto");
    edDataChiusuraPrevista = new KvaEditData(p);
    edDataChiusuraPrevista->setObjectName("edDataChiusuraPrevista");
    edDataAvvio = new KvaEditData(p);
    edDataAvvio->setObjectName("edDataAvvio");
    edDataChiusura = new KvaEditData(p);
    edDataChiusura->setObjectName("edDataChiusura");
    edNoteCommessa = new QPlainTextEdit(p);
    edNoteCommessa->setObjectName("edNoteCommessa");
    edDescrizioneCommessa = new QLineEdit(p);
    edDescrizioneCommessa->setObjectName("edDescrizioneCommessa");
    cbMagazzino = new QComboBox(p);
    cbMagazzino->setObjectName("cbMagazzino");
    lblNomeMagazzino = new QLabel(p);
    lblLottoMateriale = new QLabel("Lotto Materiale", p);
    edLottoMateriale = new QLineEdit(p);
    edLottoMateriale->setObjectName("edLottoMateriale");
    // The two lot fields are not bound to commessa_. MostraDatiLottoMateriale fills them from
    // lotto_, and the company code is changed through btnLottoAziendaleClick.
    edLottoMateriale->setReadOnly(true);
    edLottoAziendale = new QLineEdit(p);
    edLottoAziendale->setObjectName("edLottoAziendale");
    edLottoAziendale->setReadOnly(true);
    auto* btnLotto = new QToolButton(p);
    btnLotto->setObjectName("btnLottoAziendale");
    btnLotto->setText("...");
    connect(btnLotto, &QToolButton::clicked, this, [this] { eseguiProtetto([this] { btnLottoAziendaleClick(); }); });
    lblIDPPP = new QLabel(p);
    lblIDPPP->setObjectName("lblIDPPP");
    lblIDPPP->setVisible(false);   // the planning links come with their own part

    // Puts the label in column col and the widget in the next one. With col = 2 the second pair of
    // a row therefore takes columns 2 and 3, beside the first pair in 0 and 1.
    auto riga = [&](int r, const QString& testo, QWidget* w, int col = 0) {
        auto* l = new QLabel(testo, p);
        l->setBuddy(w);
        g->addWidget(l, r, col);
        g->addWidget(w, r, col + 1);
    };
    riga(0, "Avvio Previsto", edDataAvvioPrevisto);
    riga(0, "Chiusura Prevista", edDataChiusuraPrevista, 2);
    riga(1, "Data Avvio", edDataAvvio);
    riga(1, "Data Chiusura", edDataChiusura, 2);
    riga(2, "Magazzino Stoccaggio di Default", cbMagazzino);
    g->addWidget(lblNomeMagazzino, 2, 2, 1, 2);
    g->addWidget(lblLottoMateriale, 3, 0);
    g->addWidget(edLottoMateriale, 3, 1);
    riga(3, "Lotto Aziendale", edLottoAziendale, 2);
    g->addWidget(btnLotto, 3, 4);
    riga(4, "Descrizione Commessa", edDescrizioneCommessa);
    g->addWidget(lblIDPPP, 4, 2, 1, 2);
    // The notes beside the fields, so the linked order rows below get the height.
    g->addWidget(new QLabel("Note Commessa", p), 0, 5);
    g->addWidget(edNoteCommessa, 1, 5, 4, 1);
    g->setColumnStretch(5, 1);

    legami_->data(edDataAvvioPrevisto, "data_avvio_previsto");
    legami_->data(edDataChiusuraPrevista, "data_chiusura_prevista");
    legami_->data(edDataAvvio, "data_avvio");
    legami_->data(edDataChiusura, "data_chiusura");
    legami_->testoLungo(edNoteCommessa, "note_commessa");
    legami_->testo(edDescrizioneCommessa, "descrizione_commessa").lunghezzaMassima(120);
    legami_->lookup(cbMagazzino, "codice_magazzino", magazzini_);
    edDataAvvio->setEnabled(false);
    // The name beside the box is looked up from the code held in commessa_, not from the box's
    // index, so it describes what the record contains.
    connect(cbMagazzino, &QComboBox::currentIndexChanged, this, [this] { aggiornaMagazzino(); });
    return p;
}

// Builds a master and detail pair: the current row of gridBolle decides which work details fill
// the lower grid. The two planned dates are the ticket columns left open to editing; a change
// marks the form as modified and stays in bolle_ until the save passes that row set to
// commesse::salva.
QWidget* TFormCommesse::creaRiepilogo() {
    auto* p = new QWidget;
    auto* v = new QVBoxLayout(p);
    auto* ore = new QHBoxLayout;
    edOreLavorate = new QLineEdit(p);
    edOreLavorate->setObjectName("edOreLavorate");
    edOreLavorate->setReadOnly(true);
    ore->addWidget(new QLabel("Totale Ore lavorate per Commessa", p));
    ore->addWidget(edOreLavorate);
    ore->addStretch();
    v->addLayout(ore);
    auto* s = new QSplitter(Qt::Vertical, p);
    gridBolle = new KvaGriglia(s, "gridBolle");
    gridBolle->modello()->impostaColonne(
        {{.campo = "codice_bolla_lavoro", .didascalia = "Bolla Lavoro n°", .modificabile = false, .larghezza = 100},
         {.campo = "fase", .didascalia = "Fase", .modificabile = false, .larghezza = 50},
         {.campo = "nome_attivita", .didascalia = "Attività", .modificabile = false, .larghezza = 160},
         {.campo = "data_inizio_prevista", .didascalia = "Inizio Previsto", .larghezza = 100},
         {.campo = "data_fine_prevista", .didascalia = "Fine Prevista", .larghezza = 100},
         {.campo = "data_inizio", .didascalia = "Data Inizio", .modificabile = false, .larghezza = 100},
         {.campo = "data_fine", .didascalia = "Data Fine", .modificabile = false, .larghezza = 100},
         {.campo = "totale_ore_lavorate", .didascalia = "Tot. Ore Lavorate", .modificabile = false, .larghezza = 100},
         {.campo = "codice_classe_risorsa", .didascalia = "Cod. Classe Risorsa", .modificabile = false,
          .larghezza = 120}});
    // The grid keeps the address of bolle_, so the rest of the form replaces the contents of that
    // same object and then calls aggiorna() on the model to show them.
    gridBolle->impostaRowSet(&bolle_);
    connect(gridBolle->modello(), &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    connect(gridBolle, &KvaGriglia::rigaCorrenteCambiata, this, [this](int riga) {
        eseguiProtetto([this, riga] {
            // A row of -1 means that no ticket is current; the details are then read with an empty
            // ticket code. The result replaces dettaglio_ in place, hence the explicit refresh of
            // the model after it.
            dettaglio_ = chiusura::leggiDettaglioLavorazioni(
                ConnessionePrincipale(), riga >= 0 ? bolle_.at(riga, "codice_bolla_lavoro").asString() : QString());
            gridDettaglioLavorazioni->modello()->aggiorna();
        });
    });
    gridDettaglioLavorazioni = new KvaGriglia(s, "gridDettaglioLavorazioni");
    gridDettaglioLavorazioni->modello()->impostaColonne(
        {{.campo = "id_lavorazione", .didascalia = "Lavorazione"},
         {.campo = "data_ora_inizio", .didascalia = "Data Inizio"},
         {.campo = "data_ora_fine", .didascalia = "Data Fine"},
         {.campo = "quantita_buoni", .didascalia = "Q.tà Buoni"},
         {.campo = "quantita_scarti", .didascalia = "Q.tà Scarti"},
         {.campo = "note_lavorazione", .didascalia = "Note"},
         {.campo = "quantita_da_rilavorare", .didascalia = "Q.tà da rilavorare"},
         {.campo = "operatore", .didascalia = "Operatore"},
         {.campo = "totale_ore_lavorate", .didascalia = "Ore Lavorate"}});
    gridDettaglioLavorazioni->modello()->impostaSolaLettura(true);
    gridDettaglioLavorazioni->impostaRowSet(&dettaglio_);
    v->addWidget(s, 1);
    return p;
}

QWidget* TFormCommesse::creaCosti() {
    auto* p = new QWidget;
    auto* v = new QVBoxLayout(p);
    auto* barra = new QHBoxLayout;
    ckEscludiConsuntivo = new QCheckBox("Escludi Commessa dal Consuntivo", p);
    ckEscludiConsuntivo->setObjectName("ckEscludiConsuntivo");
    legami_->booleano(ckEscludiConsuntivo, "rilevazione_tempi_non_significativa");
    // toggled also reacts when a loaded record changes the box. It is silent when the new record
    // has the same value, so mostraRecord applies the style as well.
    connect(ckEscludiConsuntivo, &QCheckBox::toggled, this, [this] { aggiornaStileEscludi(); });
    auto* ricalcola = new QToolButton(p);
    ricalcola->setObjectName("btnPrevisionale");
    // The action is created and stored in the member within the call. Button and action share one
    // object name, so a search by name must also give the type wanted.
    ricalcola->setDefaultAction(btnPrevisionale = new QAction("Ricalcola Costi Commessa", this));
    btnPrevisionale->setObjectName("btnPrevisionale");
    connect(btnPrevisionale, &QAction::triggered, this, [this] { eseguiProtetto([this] { btnPrevisionaleClick(); }); });
    edCostoTotale = new QLineEdit(p);
    edCostoTotale->setObjectName("edCostoTotale");
    edCostoTotale->setReadOnly(true);
    barra->addWidget(ricalcola);
    barra->addWidget(ckEscludiConsuntivo);
    barra->addStretch();
    barra->addWidget(new QLabel("Costo Totale Commessa:", p));
    barra->addWidget(edCostoTotale);
    v->addLayout(barra);
    tlAlberoCosti = new QTreeWidget(p);
    tlAlberoCosti->setObjectName("tlAlberoCosti");
    // Columns 0 to 3 are texts and the nine costs start at column 4. caricaAlberoCosti fills them
    // by position from its list of field names, so a column added or moved here must be matched
    // there.
    tlAlberoCosti->setHeaderLabels({"Codice", "Fase", "Descrizione", "Commessa", "Costo MO Totale", "Costo MP Totale",
                                    "Costo OH Variabile Totale", "Costo OH Fisso Totale", "Costo CL Totale",
                                    "MO Attivita", "OHV Attivita", "OHF Attivita", "Costo CL Att"});
    // A sub-job order's "Commessa" cell opens it in a window of its own.
    connect(tlAlberoCosti, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* nodo, int colonna) {
        // Column 3 is the one titled "Commessa". The index 2 given to PosizionaSuRecord is above
        // 0, so the opened window first switches its status filter to that entry and then looks
        // for the record.
        if (colonna != 3 || nodo->text(3).isEmpty()) return;
        if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormCommesse", nullptr)))
            f->PosizionaSuRecord("codice_commessa", nodo->text(3), 2);
    });
    v->addWidget(tlAlberoCosti, 1);
    return p;
}

// Creates the tabs whose titles the rest of the form uses as keys in pagina, mostraPagina and
// AggiornaPannelloAttivo, so a title changed here must be changed in those calls too. The detail
// page must stay first, because actNuovoExecute brings index 0 to the front.
void TFormCommesse::creaPagine() {
    pcCommessa = new QTabWidget(AreaGestione());
    pcCommessa->setObjectName("pcCommessa");
    pcCommessa->addTab(creaDettaglio(), "Dettaglio Commessa");
    for (const char* t : {"Distinta Base"}) {
        auto* w = new QWidget;
        // Each of these pages is empty but has a layout, because the frames are added later
        // through pagina(...)->layout(). Without it that call would work on a null pointer.
        new QVBoxLayout(w);
        pcCommessa->addTab(w, t);
    }
    pcCommessa->addTab(creaRiepilogo(), "Riepilogo Commessa");
    pcCommessa->addTab(creaCosti(), "Costi Commessa");
    for (const char* t : {"Lavorazioni di Commessa", "Lavorazioni di Produzione", "Avanzamento Produzione Commessa",
                          "Avanzamento Tipologie Commessa"}) {
        auto* w = new QWidget;
        new QVBoxLayout(w);
        pcCommessa->addTab(w, t);
    }
    ckRefreshAuto = new QCheckBox("Refresh Auto", pagina("Avanzamento Produzione Commessa"));
    ckRefreshAuto->setObjectName("ckRefreshAuto");
    pagina("Avanzamento Produzione Commessa")->layout()->addWidget(ckRefreshAuto);
    connect(ckRefreshAuto, &QCheckBox::toggled, this, [this](bool si) {
        if (si) timerRefresh_->start();
        else timerRefresh_->stop();
    });
    frameAvanzamento_ =
        registroFinestre().creaFrame("TFrameGraficoAvanzamentoCommessa", pagina("Avanzamento Produzione Commessa"));
    if (frameAvanzamento_) pagina("Avanzamento Produzione Commessa")->layout()->addWidget(frameAvanzamento_);
    // This page needs the frame itself, which has just been created. The page of the tipologie is
    // shown on the strength of the registration alone, since its frame is built the first time the
    // page is opened.
    mostraPagina("Avanzamento Produzione Commessa", frameAvanzamento_ != nullptr);
    mostraPagina("Avanzamento Tipologie Commessa",
                 registroFinestre().haFrame("TFrameGraficoAvanzamentoTipologieCommesse"));
    // Both work pages start hidden; aggiornaStatoLancio shows them once the job order has tickets
    // and the frame is registered.
    mostraPagina("Lavorazioni di Commessa", false);
    mostraPagina("Lavorazioni di Produzione", false);
    creaPannelloSeriali();
    // Connected after the tabs have been added, so building them loads nothing. The comparison
    // with ultimaPagina_ skips a signal for the page that AggiornaPannelloAttivo handled last.
    connect(pcCommessa, &QTabWidget::currentChanged, this, [this] {
        if (pcCommessa->currentWidget() != ultimaPagina_) eseguiProtetto([this] { AggiornaPannelloAttivo(); });
    });
}

void TFormCommesse::creaBarra() {
    barraCommessa = addToolBar("Commessa");
    barraCommessa->setObjectName("barCommessa");
    // The member function pointer is captured by value, since the parameter f is gone by the time
    // the action is triggered. Every action made here runs inside eseguiProtetto, so a handler may
    // throw.
    auto azione = [&](const char* nome, const QString& testo, void (TFormCommesse::*f)()) {
        QAction* a = barraCommessa->addAction(testo);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [this, f] { eseguiProtetto([this, f] { (this->*f)(); }); });
        return a;
    };
    btnCreaDistinta = azione("btnCreaDistinta", "Ripristina Distinta", &TFormCommesse::btnCreaDistintaClick);
    btnCreaStaccati = azione("btnCreaStaccati", "Crea Staccati", &TFormCommesse::btnCreaStaccatiClick);
    btnMostraAvanzamento =
        azione("btnMostraAvanzamento", "Mostra Avanzamento", &TFormCommesse::btnMostraAvanzamentoClick);
    btnChiudi = azione("btnChiudi", "Chiudi Commessa", &TFormCommesse::btnChiudiClick);
    btnAggiungiOrdine = barraCommessa->addAction("Aggiungi Ordine");
    btnAggiungiOrdine->setObjectName("btnAggiungiOrdine");
    btnAggiungiOrdine->setVisible(false);   // the order links come with their own part
    btnMostraAvanzamento->setVisible(registroFinestre().haFinestra("TFormVisualizzazioneProduzioneArticoli"));
    btnModificaQuantita = new QAction("Modifica Quantità", this);
    btnModificaQuantita->setObjectName("btnModificaQuantita");
    auto* b = new QToolButton(edQuantitaTotale->parentWidget());
    b->setDefaultAction(btnModificaQuantita);
    // Places the quantity button in column 6 of the header's first row, right of the produced
    // quantity. The cast relies on creaTestata having given the box a QGridLayout.
    static_cast<QGridLayout*>(edQuantitaTotale->parentWidget()->layout())->addWidget(b, 0, 6);
    connect(btnModificaQuantita, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { btnModificaQuantitaClick(); }); });
}

// Builds the status filter, the two registers and the optional docks. The article register must
// come before the commitments and the attachments, because their docks are tabbed onto
// "dpRegistroArticoli", which is found by its object name.
void TFormCommesse::creaRegistri() {
    auto* statoRiga = new QWidget(AreaGestione());
    auto* h = new QHBoxLayout(statoRiga);
    h->setContentsMargins(0, 0, 0, 0);
    cbFiltroStatoCommesse = new QComboBox(statoRiga);
    cbFiltroStatoCommesse->setObjectName("cbFiltroStatoCommesse");
    cbFiltroStatoCommesse->addItems(commesse::vociFiltroStato());
    // Set before the signal is connected further down, so the initial choice does not call
    // ImpostaFiltroStato while the register does not exist yet.
    cbFiltroStatoCommesse->setCurrentIndex(1);
    ckSoloPrincipali = new QCheckBox("Solo Commesse Principali", statoRiga);
    ckSoloPrincipali->setObjectName("ckSoloPrincipali");
    h->addWidget(new QLabel("Stato", statoRiga));
    h->addWidget(cbFiltroStatoCommesse);
    h->addWidget(ckSoloPrincipali);
    h->addStretch();
    static_cast<QVBoxLayout*>(AreaGestione()->layout())->insertWidget(0, statoRiga);

    TFrameRegistroSpalla* r = frameRegistroCommesse = aggiungiRegistro(
        "Registro Commesse", "dpRegistroCommesse", "FrameRegistroSpallaCommesse", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ApplicaConfigurazione("FormCommesse", commesse::registroCommesse());
    AssociatedRegistroPrincipale = r;
    // The row style is computed from the register's own row set, captured by address. This holds
    // as long as the register refills that object and lives as long as its grid.
    RowSet* righeCommesse = &r->GetQueryRegistro();
    r->GetVistaGriglia()->modello()->impostaStileRiga(
        [righeCommesse](int riga) { return commesse::stileRigaCommessa(*righeCommesse, riga); });
    r->Apri();
    connect(cbFiltroStatoCommesse, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([this, i] { ImpostaFiltroStato(i); }); });
    // The check box has no condition of its own: it repeats the filter for the current status, and
    // ImpostaFiltroStato reads both controls.
    connect(ckSoloPrincipali, &QCheckBox::toggled, this,
            [this] { eseguiProtetto([this] { ImpostaFiltroStato(cbFiltroStatoCommesse->currentIndex()); }); });

    r = frameRegistroArticoli = aggiungiRegistro("Registro Articoli", "dpRegistroArticoli",
                                                 "FrameRegistroSpallaArticoli", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(commesse::registroArticoli());
    RowSet* righeArticoli = &r->GetQueryRegistro();
    r->GetVistaGriglia()->modello()->impostaStileRiga(
        [righeArticoli](int riga) { return commesse::stileRigaArticolo(*righeArticoli, riga); });
    r->Apri();

    // The commitments dock exists when its frame is registered. Otherwise frameImpegni_ stays
    // null, which is why its users test it first.
    if (registroFinestre().haFrame("TFrameImpegniApprovvigionamenti")) {
        auto* dock = new QDockWidget("Impegni Articoli", this);
        dock->setObjectName("dpImpegniArticoli");
        frameImpegni_ = registroFinestre().creaFrame("TFrameImpegniApprovvigionamenti", dock);
        dock->setWidget(frameImpegni_);
        addDockWidget(Qt::RightDockWidgetArea, dock);
        tabifyDockWidget(findChild<QDockWidget*>("dpRegistroArticoli"), dock);
    }
    creaAllegati();
}

void TFormCommesse::creaAllegati() {
    dockAllegati =
        pannelloAllegati::CreaDock(this, "dpAllegati", "allegati_x_commessa", "codice_commessa", frameAllegati);
    // The dock can be missing, and then there is nothing to tab. mostraAllegati makes the matching
    // test on frameAllegati.
    if (dockAllegati) tabifyDockWidget(findChild<QDockWidget*>("dpRegistroArticoli"), dockAllegati);
}

// An empty code (no job order, or a new one not saved yet) leaves nothing to link documents to.
void TFormCommesse::mostraAllegati(const QString& codice) {
    if (frameAllegati) frameAllegati->MostraAllegatiDi(codice);
}

void TFormCommesse::aggiornaStileEscludi() {
    Stili::applica(ckEscludiConsuntivo, commesse::stileEscludiConsuntivo(ckEscludiConsuntivo->isChecked()));
}

// Looks a page up by its exact tab title and gives nullptr when there is none. Most callers use
// the result at once, so the title they pass must be one added by creaPagine.
QWidget* TFormCommesse::pagina(const QString& titolo) const {
    for (int i = 0; i < pcCommessa->count(); ++i)
        if (pcCommessa->tabText(i) == titolo) return pcCommessa->widget(i);
    return nullptr;
}

// Keeps visibility and enabling equal, so a hidden page cannot be reached in another way. Hiding
// the page in front makes Qt choose another one, which arrives at the currentChanged handler of
// creaPagine.
void TFormCommesse::mostraPagina(const QString& titolo, bool visibile) {
    const int i = pcCommessa->indexOf(pagina(titolo));
    pcCommessa->setTabVisible(i, visibile);
    pcCommessa->setTabEnabled(i, visibile);
}

// ---- showing the record ------------------------------------------------------------------

QString TFormCommesse::CodiceCommessa() const {
    // With no record the result is an empty string, which callers take as "no job order". A record
    // not yet saved gives the provisional key instead, to be tested with gestione::eProvvisoria.
    return commessa_.isEmpty() ? QString() : commessa_.at(0, "codice_commessa").asString();
}

// Without the main data module the line is dropped, so logging cannot stop an operation.
void TFormCommesse::ScriviLog(const QString& metodo, const QString& testo, int livello) {
    if (MDPrincipale) MDPrincipale->ScriviLog(livello, ClasseCommesse, metodo, testo);
}

// To be called after commessa_ has been replaced or changed in code. The bindings refresh the
// bound fields; the article code, the store name and the style of the exclusion box are not bound
// and are refreshed one by one.
void TFormCommesse::mostraRecord() {
    legami_->impostaRowSet(&commessa_);
    legami_->carica();
    mostraArticolo();
    aggiornaMagazzino();
    aggiornaStileEscludi();
}

// The article code is not bound to its column: a code typed there stands for
// a drop of that article (articoloDigitato), taken until the launch.
void TFormCommesse::mostraArticolo() {
    edCodiceArticolo->setText(commessa_.isEmpty() ? QString() : commessa_.at(0, "codice_articolo").asString());
    // The property "bloccato" carries the launch state: aggiornaStatoLancio sets it from the
    // tickets found and ApriPerInserimento clears it. With no record there is nothing to receive
    // an article, so the field is locked as well.
    edCodiceArticolo->setReadOnly(commessa_.isEmpty() || cxGroupArticolo->property("bloccato").toBool());
}

// The state with no job order, used at start and when a cancelled insertion or a deletion leaves
// the register without rows. The tickets, the number label and the attachments are cleared here
// because mostraRecord does not touch them.
void TFormCommesse::mostraVuoto() {
    commessa_ = commesse::leggiCommessa(ConnessionePrincipale(), QString());
    bolle_ = RowSet();
    gridBolle->modello()->aggiorna();
    mostraRecord();
    labelFiltro->setText(commesse::etichettaNumero(true, false));
    mostraAllegati(QString());
}

// The label depends on two things: whether the number is still provisional, by state or by code,
// and whether the article generates serial numbers.
void TFormCommesse::mostraNumero() {
    const bool sn = !commessa_.isEmpty() && commessa_.at(0, "genera_sn").asBoolean();
    labelFiltro->setText(
        commesse::etichettaNumero(Stato() == fgAfterInsert || gestione::eProvvisoria(CodiceCommessa()), sn));
}

void TFormCommesse::aggiornaMagazzino() {
    const QString codice = commessa_.isEmpty() ? QString() : commessa_.at(0, "codice_magazzino").asString();
    lblNomeMagazzino->setText(codice.isEmpty() ? QString() : magazzini_->descrizioneDi(codice));
}

// The caption is a display of the state. btnCreaStaccatiClick asks the database again before
// acting, so a caption gone stale does not decide what happens.
void TFormCommesse::setStatoBottoneCreaStaccati() {
    const QString codice = CodiceCommessa();
    const bool lanciata = !codice.isEmpty() && KvaDBUtils::CommessaHaBolle(ConnessionePrincipale(), codice);
    btnCreaStaccati->setText(lanciata ? "Annulla Staccati" : "Crea Staccati");
}

// Brings everything that depends on the launch into line with the tickets in the database: the
// work pages, the article lock, the button caption and the print menu. It must run after a launch,
// its undoing, a save and the opening of a record. An empty code counts as not launched.
void TFormCommesse::aggiornaStatoLancio() {
    const QString codice = CodiceCommessa();
    const bool lanciata = !codice.isEmpty() && KvaDBUtils::CommessaHaBolle(ConnessionePrincipale(), codice);
    const bool haFrame = registroFinestre().haFrame("TFrameLavorazioni");
    mostraPagina("Lavorazioni di Produzione", lanciata && haFrame);
    mostraPagina("Lavorazioni di Commessa", lanciata && haFrame);
    // The article is locked once tickets exist.
    cxGroupArticolo->setProperty("bloccato", lanciata);
    // Reads the property set just above, so the order of the two lines matters: reversed, the
    // field would keep the lock of the previous state.
    mostraArticolo();
    setStatoBottoneCreaStaccati();
    // A provisional code is excluded as well, since the print data is read from the database under
    // the job order's code.
    menuStampa->AggiornaStato(lanciata && !gestione::eProvvisoria(codice));
}

// lotto_ is kept beyond the display: btnLottoAziendaleClick takes the id to update from it and the
// print menu the lot to print. Without a lot the material field and its label disappear, while the
// company field stays visible and empty.
void TFormCommesse::MostraDatiLottoMateriale() {
    lotto_ = commesse::leggiLotto(ConnessionePrincipale(), CodiceCommessa());
    const bool lotto = !lotto_.isEmpty();
    lblLottoMateriale->setVisible(lotto);
    edLottoMateriale->setVisible(lotto);
    edLottoMateriale->setText(lotto ? lotto_.at(0, "id_lotto_materiale").asString() : QString());
    edLottoAziendale->setText(lotto ? lotto_.at(0, "codice_lotto_azienda").asString() : QString());
}

void TFormCommesse::caricaRiepilogo() {
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    ore_ = chiusura::leggiOreCommessa(db, codice);
    edOreLavorate->setText(ore_.isEmpty() ? QString()
                                          : formati::formattaMaschera(ore_.at(0, "totale_ore_lavorate").asDecimal(), "#,##0.00"));
    bolle_ = commesse::leggiBolle(db, codice);
    gridBolle->modello()->aggiorna();
    // The details belong to a ticket of the previous list, so they are emptied. They are read
    // again when a row of gridBolle becomes current.
    dettaglio_ = RowSet();
    gridDettaglioLavorazioni->modello()->aggiorna();
}

// Turns flat rows into a tree. Each node is remembered under id_nodo and looked up by its children
// through id_nodo_padre, so a parent must come before its children in the rows. With the rows (id
// 1, parent 0) and (id 2, parent 1), the first finds no parent and becomes a root, the second
// hangs under it. A child listed before its parent would end up at the top level.
void TFormCommesse::caricaAlberoCosti(const RowSet& albero) {
    albero_ = albero;
    tlAlberoCosti->clear();
    QHash<int, QTreeWidgetItem*> nodi;
    const QStringList costi{"costo_mo", "costo_mp", "costo_ohv", "costo_ohf", "costo_cl", "costo_mo_attivita",
                            "costo_ohv_attivita", "costo_ohf_attivita", "costo_cl_attivita"};
    for (int i = 0; i < albero_.rowCount(); ++i) {
        QTreeWidgetItem* padre = nodi.value(albero_.at(i, "id_nodo_padre").asInteger());
        auto* n = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(tlAlberoCosti);
        n->setText(0, albero_.at(i, "codice").asString());
        n->setText(1, albero_.at(i, "fase").asString());
        n->setText(2, albero_.at(i, "descrizione").asString());
        n->setText(3, albero_.at(i, "codice_commessa").asString());
        for (int c = 0; c < costi.size(); ++c) {
            const Campo v = albero_.at(i, costi[c]);
            // Column 4 + c pairs with the header order of creaCosti: costo_mo goes to column 4 and
            // costo_cl_attivita, the ninth, to column 12. A missing cost is left blank, which
            // keeps it distinct from a cost of zero.
            n->setText(4 + c, v.isNull() ? QString() : formati::formattaMaschera(v.asDecimal(), "#,##0.00"));
        }
        if (albero_.at(i, "tipo_codice").asInteger() == 1) n->setData(0, Qt::UserRole, "cxStyleRigaSelezionata");
        nodi.insert(albero_.at(i, "id_nodo").asInteger(), n);
    }
    // Depth 0 opens the root nodes, so their direct children are visible and deeper levels stay
    // closed.
    tlAlberoCosti->expandToDepth(0);
    edCostoTotale->setText(formati::formattaMaschera(chiusura::costoTotale(albero_), "#,##0.00"));
}

void TFormCommesse::caricaGrafici() {
    // The progress charts take the job orders' codes, which they bind as an array.
    const QStringList codici{CodiceCommessa()};
    // Both charts get the same list with one code in it. The second frame is null until its page
    // has been opened for the first time, and commesseInvoca then does nothing.
    commesseInvoca(frameAvanzamento_, "CaricaAvanzamento", Q_ARG(QStringList, codici));
    commesseInvoca(frameAvanzamentoTipologie_, "CaricaAvanzamento", Q_ARG(QStringList, codici));
}

// Creates a work frame for the given page and gives it back as a QWidget, or nullptr when the
// registry has none or it does not implement FrameLavorazioni. perBolla sets the height of the
// frame's work panel to half of the widget's.
QWidget* TFormCommesse::creaFrameLavorazioni(const QString& titolo, const QString& nome, bool perBolla) {
    QWidget* w = registroFinestre().creaFrame("TFrameLavorazioni", pagina(titolo));
    auto* f = dynamic_cast<FrameLavorazioni*>(w);
    if (!f) {
        // Reached with a null widget or with one of the wrong kind; deleting a null pointer has no
        // effect, so both cases share the line.
        delete w;
        return nullptr;
    }
    w->setObjectName(nome);
    pagina(titolo)->layout()->addWidget(w);
    f->Inizializza();
    if (perBolla) f->ImpostaAltezzaPannelloLavorazioni(w->height() / 2);
    // The frame keeps this callback for later use. The guarded pointer turns null when the form is
    // destroyed, so a late call does nothing instead of reaching a dead object.
    QPointer<TFormCommesse> io(this);
    f->ImpostaPropostaChiusura([io] {
        if (io) io->ProponiChiusuraCommessa();
    });
    return w;
}

// Loads the data of the page in front, chosen by its title. Pages are filled when shown and not
// all at once when a record opens. Frames are created at their first use and kept for the
// following records, which only reload them. With no job order the page is noted in ultimaPagina_
// and nothing is read.
void TFormCommesse::AggiornaPannelloAttivo() {
    QWidget* attiva = pcCommessa->currentWidget();
    ultimaPagina_ = attiva;
    const QString titolo = pcCommessa->tabText(pcCommessa->currentIndex());
    const QString codice = CodiceCommessa();
    if (codice.isEmpty()) return;
    if (titolo == "Distinta Base") {
        // A frame just created loads itself inside CreaFrameDistinta. An existing one is reloaded
        // when it shows another job order, so coming back to the tab does not read the same bill
        // again or drop changes made in it. A provisional code is skipped.
        if (!frameDistinta_) CreaFrameDistinta();
        else if (codiceDistinta_ != codice && !gestione::eProvvisoria(codice)) {
            commesseInvoca(frameDistinta_, "ImpostaDistinta", Q_ARG(int, 1), Q_ARG(QString, codice), Q_ARG(int, 0));
            commesseInvoca(frameDistinta_, "CaricaDistinta", Q_ARG(QString, codice), Q_ARG(int, 0), Q_ARG(bool, false));
            codiceDistinta_ = codice;
        }
    } else if (titolo == "Riepilogo Commessa") {
        caricaRiepilogo();
    } else if (titolo == "Gestione Serial Numbers") {
        frameSerialiCommessa->CaricaListaSN();
    } else if (titolo == "Costi Commessa") {
        caricaAlberoCosti(chiusura::leggiAlberoCosti(ConnessionePrincipale(), codice));
    } else if (titolo == "Avanzamento Produzione Commessa") {
        caricaGrafici();
    } else if (titolo == "Avanzamento Tipologie Commessa") {
        if (!frameAvanzamentoTipologie_) {
            frameAvanzamentoTipologie_ = registroFinestre().creaFrame("TFrameGraficoAvanzamentoTipologieCommesse",
                                                                      pagina(titolo));
            if (frameAvanzamentoTipologie_) pagina(titolo)->layout()->addWidget(frameAvanzamentoTipologie_);
        }
        caricaGrafici();
    } else if (titolo == "Lavorazioni di Commessa") {
        if (!frameLavorazioniCommessa_)
            frameLavorazioniCommessa_ = creaFrameLavorazioni(titolo, "frameLavorazioniDiProduzione", false);
        // dynamic_cast on a null pointer gives null, so a frame that could not be created leaves
        // the page empty without an error.
        if (auto* f = dynamic_cast<FrameLavorazioni*>(frameLavorazioniCommessa_.data()))
            f->CaricaLavorazioni(false, codice);
    } else if (titolo == "Lavorazioni di Produzione") {
        if (!frameLavorazioniProduzione_)
            frameLavorazioniProduzione_ = creaFrameLavorazioni(titolo, "frameLavorazioniProduzioneESetup", true);
        if (auto* f = dynamic_cast<FrameLavorazioni*>(frameLavorazioniProduzione_.data()))
            f->CaricaLavorazioni(true, codice);
        necessitaDistinta_ = false;
        setWindowTitle("Commessa di Produzione n°:" + codice);
    }
}

// Creates the bill frame once and ties it to the form. If the registry cannot supply it,
// frameDistinta_ stays null and the calls made through commesseInvoca fall through.
void TFormCommesse::CreaFrameDistinta() {
    QWidget* p = pagina("Distinta Base");
    frameDistinta_ = registroFinestre().creaFrame("TFrameDistintaBase", p);
    if (!frameDistinta_) return;
    frameDistinta_->setObjectName("frameDistintaBase1");
    p->layout()->addWidget(frameDistinta_);
    CollegaRichEditComponenti(frameDistinta_);
    if (auto* f = dynamic_cast<FrameGestione*>(frameDistinta_.data()))
        f->impostaAvvisoModifica([this] { ImpostaDatiModificati(); });
    // The frame is known here as a plain QWidget, so the signal is looked up by its text at run
    // time. The test avoids a connection attempt, with Qt's warning, on a frame that does not have
    // it.
    if (frameDistinta_->metaObject()->indexOfSignal("faseEliminata(int)") >= 0)
        connect(frameDistinta_, SIGNAL(faseEliminata(int)), this, SLOT(RimuoviBollaDellaFase(int)));
    const QString codice = CodiceCommessa();
    // The job order is set before the load. A provisional one is set but not loaded, and
    // codiceDistinta_ records which code the frame stands for, which AggiornaPannelloAttivo
    // compares later.
    commesseInvoca(frameDistinta_, "ImpostaDistinta", Q_ARG(int, 1), Q_ARG(QString, codice), Q_ARG(int, 0));
    if (!gestione::eProvvisoria(codice))
        commesseInvoca(frameDistinta_, "CaricaDistinta", Q_ARG(QString, codice), Q_ARG(int, 0), Q_ARG(bool, false));
    codiceDistinta_ = codice;
}

// Called when the bill frame reports a deleted phase. It takes the first ticket of that phase out
// of bolle_ and stops, so the changed row numbers do not matter: with phases 10, 20, 20 and the
// argument 20, row 1 goes and the other 20 stays. Tickets without a phase are passed over. The
// list reaches the database with the next save.
void TFormCommesse::RimuoviBollaDellaFase(int fase) {
    for (int r = 0; r < bolle_.rowCount(); ++r) {
        if (bolle_.at(r, "fase").isNull() || bolle_.at(r, "fase").asInteger() != fase) continue;
        bolle_.deleteRow(r);
        gridBolle->modello()->aggiorna();
        return;
    }
}

// ---- the form protocol -------------------------------------------------------------------

void TFormCommesse::SetStato(TFormGestioneStato Value) {
    // The base class goes first. The bill restore is then enabled if the main register has rows,
    // whenever the form returns to its initial state; this also undoes the disabling made by
    // btnCreaDistintaClick.
    TFormGestione::SetStato(Value);
    if (Value != fgIniziale) return;
    const bool righe = AssociatedRegistroPrincipale && !AssociatedRegistroPrincipale->GetQueryRegistro().isEmpty();
    btnCreaDistinta->setEnabled(righe);
}

// Loads the job order named by the first parameter. The record is read and shown first, because
// the number label, the launch state, the attachments, the lot, the order links and the serial
// panel all start from commessa_. The clearing of the modified flag and the state come after the
// widgets have been filled.
void TFormCommesse::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QString codice = Campo(Parametri.value(0)).asString();
    Connection& db = ConnessionePrincipale();
    legami_->impostaSolaLettura(false);
    // The total of a stored job order changes through btnModificaQuantita, which passes the new
    // quantity to the save as a value of its own.
    edQuantitaTotale->setReadOnly(true);
    btnModificaQuantita->setEnabled(true);
    commessa_ = commesse::leggiCommessa(db, codice);
    // A number drawn for a new job order whose save failed must not pass to the record opened now.
    codiceNuovo_.clear();
    mostraRecord();
    const bool chiusa = !commessa_.isEmpty() && commessa_.at(0, "chiusa").asBoolean();
    btnChiudi->setText(chiusa ? "Apri Commessa" : "Chiudi Commessa");
    // The closing date can be edited on a job order that is already closed; on an open one the
    // closing itself writes it.
    edDataChiusura->setEnabled(chiusa);
    mostraNumero();
    commesseInvoca(frameAvanzamento_, "NascondiDettaglio");
    commesseInvoca(frameAvanzamentoTipologie_, "NascondiDettaglio");
    // Remembers the flag as stored. passiLegamiOrdini compares it with the value at save time to
    // see whether the linked costs need updating.
    escludiLetto_ = !commessa_.isEmpty() && commessa_.at(0, "rilevazione_tempi_non_significativa").asBoolean();
    caricaRiepilogo();
    aggiornaStatoLancio();
    mostraPagina("Distinta Base", true);
    if (frameImpegni_ && !commessa_.isEmpty())
        commesseInvoca(frameImpegni_, "ImpostaArticolo", Q_ARG(QString, commessa_.at(0, "codice_articolo").asString()),
                       Q_ARG(QString, commessa_.at(0, "revisione_articolo").asString()));
    mostraAllegati(codice);
    MostraDatiLottoMateriale();
    caricaLegamiOrdini(false);
    aggiornaPannelloSeriali();
    necessitaDistinta_ = false;
    // Placed after the loading, so that a change signalled while the widgets were being filled
    // does not count as one made by the user.
    SetDatiModificati(false);
    setWindowTitle("Commessa di Produzione n°:" + codice);
    SetStato(fgIniziale);
    // The page in front may still show the previous record. No tab change will announce the new
    // one, so the page is forgotten and reloaded directly.
    ultimaPagina_ = nullptr;
    AggiornaPannelloAttivo();
}

bool TFormCommesse::actNuovoExecute() {
    // The base class can refuse, and then the current record stays. Otherwise the detail page
    // comes to the front, because the insertion hides others that need a stored job order.
    if (!TFormGestione::actNuovoExecute()) return false;
    pcCommessa->setCurrentIndex(0);
    ApriPerInserimento({QString()});
    return true;
}

// Starts a new record under the provisional key, with initial values from commesse::nuovaCommessa.
// What needs a stored job order is hidden or emptied: bill, work pages, serials, attachments and
// prints. The total can be typed directly until the first save.
void TFormCommesse::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    commessa_ = commesse::leggiCommessa(ConnessionePrincipale(), ChiaveProvvisoria);
    commesse::nuovaCommessa(commessa_);
    codiceNuovo_.clear();
    // Must precede mostraRecord, which reads the property through mostraArticolo; a lock left by a
    // launched job order would otherwise keep the article field closed.
    cxGroupArticolo->setProperty("bloccato", false);
    mostraRecord();
    edQuantitaTotale->setReadOnly(false);
    btnModificaQuantita->setEnabled(false);
    btnChiudi->setText("Chiudi Commessa");
    bolle_ = RowSet();
    gridBolle->modello()->aggiorna();
    labelFiltro->setText(commesse::etichettaNumero(true, false));
    mostraPagina("Distinta Base", false);
    mostraPagina("Lavorazioni di Produzione", false);
    mostraPagina("Lavorazioni di Commessa", false);
    mostraAllegati(QString());
    MostraDatiLottoMateriale();
    caricaLegamiOrdini(true);
    mostraPagina("Gestione Serial Numbers", false);
    menuStampa->AggiornaStato(false);
    // Tells the next save that this job order still lacks its bill of materials.
    // applicaSalvataggio passes the flag on and clears it once the save has succeeded.
    necessitaDistinta_ = true;
    if (frameDistinta_) {
        commesseInvoca(frameDistinta_, "ImpostaDistinta", Q_ARG(int, 1), Q_ARG(QString, ChiaveProvvisoria),
                       Q_ARG(int, 0));
        // Marks the existing frame as standing for the provisional record, so the first visit with
        // a real code finds a difference and reloads.
        codiceDistinta_ = ChiaveProvvisoria;
    }
    caricaGrafici();
    SetDatiModificati(false);
    setWindowTitle("Commesse di Produzione");
    SetStato(fgAfterInsert);
    btnCreaStaccati->setText("Crea Staccati");
    if (isVisible()) KvaDBUtils::LampeggiaControllo(edDataAvvioPrevisto);
}

// Opens a new job order already filled from values prepared elsewhere. The insertion must run
// first because it replaces commessa_; the values are written into its row 0 and then shown. The
// store comes from the article's bill and not from the caller.
void TFormCommesse::PrecompilaCommessa(const QVariantMap& dati) {
    ApriPerInserimento(ParametriGestione(10));
    const QString articolo = dati.value("codice_articolo").toString();
    const int revisione = dati.value("revisione_articolo").toInt();
    for (const char* c : {"codice_articolo", "descrizione_articolo", "revisione_articolo", "data_chiusura_prevista",
                          "quantita_totale"})
        commessa_.setValue(0, c, dati.value(c));
    commessa_.setValue(0, "codice_magazzino",
                       KvaDBUtils::GetMagazzinoDistinta(ConnessionePrincipale(), articolo, revisione));
    mostraRecord();
    frameRigheOrdineAssociate->CaricaOrdiniAperti(articolo);
    aggiornaMagazzino();
    if (frameImpegni_) {
        commesseInvoca(frameImpegni_, "ImpostaArticolo", Q_ARG(QString, articolo),
                       Q_ARG(QString, QString::number(revisione)));
        const QDate termine = dati.value("termine").toDate();
        auto* edTermine = frameImpegni_->findChild<KvaEditData*>("edTermine");
        if (termine.isValid() && edTermine) {
            edTermine->impostaData(termine);
            // The signal is sent by hand so that whatever the commitments frame attaches to the
            // end of editing also runs for a date set by code.
            emit edTermine->editingFinished();
        }
    }
    // ApriPerInserimento ended by clearing the modified flag. The values filled in here have still
    // to be saved, so it is set again.
    ImpostaDatiModificati();
}

void TFormCommesse::salvaDati() {
    // The ordinary save brings no separate quantity; modificaQuantita passes one through the same
    // path.
    applicaSalvataggio(std::nullopt);
}

// Saves the record, the tickets, the bill and the order links as one sequence. It validates, draws
// a number for a new job order, collects the steps in passi and runs commesse::salva. Pending
// changes are committed in memory after that call has returned, so an exception leaves them in
// place for another attempt. nuovaQuantita is set when the total of a stored job order is being
// changed.
void TFormCommesse::applicaSalvataggio(const std::optional<Decimal>& nuovaQuantita) {
    const QString metodo = "salvaDati";
    ScriviLog(metodo, "Start");
    try {
        Connection& db = ConnessionePrincipale();
        // Text still being typed in a field has not reached commessa_ yet. Without this call the
        // validation and the save would use the old value.
        legami_->confermaEditorAttivo();
        ScriviLog(metodo, "codiceCommessaCorrente=" + CodiceCommessa());
        // Comes before the number is drawn, so a record that fails validation uses up none.
        commesse::valida(commessa_);
        if (gestione::eProvvisoria(CodiceCommessa())) {
            // Drawn outside the save's unit of work: a failed save keeps the
            // number and its categories, and the retry takes no other.
            if (codiceNuovo_.isEmpty()) {
                // The year comes from the database date, which keeps workstations with different
                // clocks on the same numbering. A failure to create the categories is reported but
                // does not stop the save.
                codiceNuovo_ = commesse::nuovoCodice(db, db.oggi().year());
                if (!commesse::creaCategorieLavorazioni(db, codiceNuovo_))
                    Dlg::MessaggioDlg("Errore creazione categoria lavorazioni per commessa", Dlg::TipoErrore, Dlg::Ok);
            }
            commessa_.setValue(0, "codice_commessa", codiceNuovo_);
            commessa_.setValue(0, "chiusa", false);
            ScriviLog(metodo, "AssegnaNuovoCodiceCommessa, codiceCommessaCorrente=" + codiceNuovo_ + " C=" +
                                  codiceNuovo_);
        }
        if (commessa_.at(0, "commessa_confermata").isNull()) commessa_.setValue(0, "commessa_confermata", false);
        commesse::PassiSalvataggio passi;
        passi.necessitaDistinta = necessitaDistinta_;
        passi.nuovaQuantita = nuovaQuantita;
        passi.traccia = [this, metodo](const QString& t) { ScriviLog(metodo, t); };
        // Shows the bill of the job order being saved. It receives the code as an argument because
        // the frame may still stand for the provisional key, and it creates the frame if the tab
        // was never opened.
        passi.caricaDistinta = [this](const QString& codice) {
            if (!frameDistinta_) CreaFrameDistinta();
            commesseInvoca(frameDistinta_, "ImpostaDistinta", Q_ARG(int, 1), Q_ARG(QString, codice), Q_ARG(int, 0));
            commesseInvoca(frameDistinta_, "CaricaDistinta", Q_ARG(QString, codice), Q_ARG(int, 0), Q_ARG(bool, false));
            codiceDistinta_ = codice;
        };
        // The bill is written from the frame when the user changed it and the job order already
        // has one. A new job order has necessitaDistinta_ set and skips this step.
        if (auto* f = dynamic_cast<FrameGestione*>(frameDistinta_.data());
            f && !necessitaDistinta_ && f->modificato()) {
            passi.salvaDistinta = [f](UnitOfWork& uow, const QString& codice) {
                gestione::ChiaviRecord chiavi{{"codice_commessa", codice}, {"revisione_articolo", 0}};
                gestione::ParteSalvataggio parte = f->parteSalvataggio();
                // The frame's own validation runs before its write, inside the unit of work
                // received. Both parts are optional in the frame's answer except the write.
                if (parte.valida) parte.valida();
                parte.scrivi(uow, chiavi);
            };
        }
        // Added when the production work frame exists, that is after its page has been opened;
        // otherwise the step stays unset.
        if (auto* f = dynamic_cast<FrameLavorazioni*>(frameLavorazioniProduzione_.data()))
            passi.salvaBolleFrame = [f] { f->SalvaBolle(); };
        passiLegamiOrdini(passi);
        const QString codice = commesse::salva(db, commessa_, bolle_, passi);
        // From here on the database holds the data, so the pending changes can be declared done.
        // Doing it before the save would lose track of them if the save failed.
        commessa_.commitUpdates();
        bolle_.commitUpdates();
        dopoSalvataggioLegamiOrdini();
        // The confirmation is given to the bill frame when its part was among the steps and the
        // save went through.
        if (auto* f = dynamic_cast<FrameGestione*>(frameDistinta_.data()); f && passi.salvaDistinta) {
            gestione::ParteSalvataggio parte = f->parteSalvataggio();
            if (parte.conferma) parte.conferma();
        }
        codiceNuovo_.clear();
        necessitaDistinta_ = false;
        // Read before SetStato and ImpostaInserimento reset the two values it depends on.
        const bool eraNuova = Stato() == fgAfterInsert || Inserimento();
        // Reads the record back, so the form shows what the database now holds, including values
        // written by the steps of the save.
        commessa_ = commesse::leggiCommessa(db, codice);
        mostraRecord();
        mostraAllegati(codice);   // a new one got its revision's attachments
        setWindowTitle("Commessa di Produzione n°:" + codice);
        aggiornaStatoLancio();
        mostraPagina("Distinta Base", true);
        SetDatiModificati(false);
        ImpostaInserimento(false);
        // A new job order is missing from the register's list, which must be loaded again and
        // placed on it. For an existing one it is enough to refresh its row.
        if (eraNuova) frameRegistroCommesse->RicaricaEPosiziona("codice_commessa", codice);
        else frameRegistroCommesse->AggiornaRigaDaQuery(commessa_);
        SetStato(fgIniziale);
        edQuantitaTotale->setReadOnly(true);
        btnModificaQuantita->setEnabled(true);
        ScriviLog(metodo, "->setStatoBottoneCreaStaccati C=" + codice);
    } catch (const std::exception& e) {
        ScriviLog(metodo, "exception=" + commesseTestoErrore(e), 1);
        // Keeps the form marked as modified so that the user can correct the data and save again.
        // The error goes on to the caller: modificaQuantita needs it to restore the old quantity.
        SetDatiModificati(true);
        throw;
    }
}

// Drops the pending changes of the record, the tickets and the order links, then goes back to the
// register. A job order that was never saved has no row to return to, so the register is placed
// without a value, and the empty state is shown if it has no rows.
void TFormCommesse::AnnullaModifiche() {
    // Taken before the base class and the cancelled updates can alter the record, since the code
    // decides how the method ends.
    const QString codice = CodiceCommessa();
    TFormGestione::AnnullaModifiche();
    commessa_.cancelUpdates();
    bolle_.cancelUpdates();
    frameRigheOrdineAssociate->RigheAssociate().cancelUpdates();
    codiceNuovo_.clear();
    edQuantitaTotale->setReadOnly(true);
    if (frameDistinta_ && !gestione::eProvvisoria(codice)) {
        // The bill frame keeps its changes to itself, so they are dropped by loading the stored
        // bill again.
        commesseInvoca(frameDistinta_, "CaricaDistinta", Q_ARG(QString, codice), Q_ARG(int, 0), Q_ARG(bool, false));
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
    if (gestione::eProvvisoria(codice) || codice.isEmpty()) {
        frameRegistroCommesse->RicaricaEPosiziona("codice_commessa", QVariant());
        if (frameRegistroCommesse->GetQueryRegistro().isEmpty()) mostraVuoto();
    } else {
        frameRegistroCommesse->RicaricaEPosiziona("codice_commessa", codice);
    }
}

void TFormCommesse::actAnnullaExecute() {
    TFormGestione::actAnnullaExecute();
}

void TFormCommesse::PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) {
    // An index above 0 asks for a status filter, applied before the search because the wanted
    // record may be outside the current list. With 0 the filter in force stays.
    if (Indice > 0) {
        // Changing the index would run ImpostaFiltroStato through the signal as well; blocked, the
        // filter is applied once, by the explicit call below.
        const QSignalBlocker blocco(cbFiltroStatoCommesse);
        cbFiltroStatoCommesse->setCurrentIndex(Indice);
        ImpostaFiltroStato(Indice);
    }
    TFormGestione::PosizionaSuRecord(Campo, Valore, Indice);
}

void TFormCommesse::ImpostaFiltroStato(int indice) {
    frameRegistroCommesse->ImpostaCondizioneFissa(commesse::condizioneStato(indice, ckSoloPrincipali->isChecked()));
    frameRegistroCommesse->RefreshFiltro();
}

// Deletes the current job order after the base class has agreed. A new record not yet saved is
// just discarded. For a stored one, pending edits are cancelled, then production movements and
// planning are checked, each with its own question, before commesse::elimina runs. False means
// that nothing was deleted.
bool TFormCommesse::actEliminaExecute() {
    const QString metodo = "actEliminaExecute";
    ScriviLog(metodo, "Start");
    if (!TFormGestione::actEliminaExecute()) return false;
    if (Stato() == fgAfterInsert) {
        if (DatiModificati()) AnnullaModifiche();
        return true;
    }
    if (DatiModificati()) {
        ScriviLog(metodo, "AnnullaModifiche");
        AnnullaModifiche();
    }
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    if (codice.isEmpty()) return false;
    const bool conMovimenti = commesse::eliminaConMovimenti(db);
    // With movements present the setting read above decides: either the deletion is refused with
    // an error, or the user may confirm it.
    if (commesse::contaMovimentiProduzione(db, codice) > 0) {
        if (!conMovimenti)
            throw EKvaValidation("Impossiblie Eliminare la Commessa, sono stati effettuati movimenti di produzione");
        if (Dlg::MessaggioDlg("La commessa ha Movimenti Magazzino, Sicuri di Eliminare?", Dlg::TipoConferma,
                              Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return false;
    }
    if (const auto domanda = commesse::domandaPianificazione(db, codice)) {
        if (Dlg::MessaggioDlg("Eliminare?\r" + *domanda, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return false;
    }
    // The position is taken before the deletion, so the cursor can land near it afterwards. It is
    // limited to the last row: deleting row 4 of rows 0 to 4 leaves four rows, and min(4, 3)
    // selects row 3.
    const int riga = frameRegistroCommesse->GetQueryRegistro().cursore();
    ScriviLog(metodo, "ELIMINAZIONE COMMESSA DA SP elimina_commessa " + codice);
    // The version read with the record goes along with the code, so the deletion refers to the
    // record as this form last read it.
    commesse::elimina(db, codice, commessa_.isEmpty() ? QVariant() : commessa_.value(0, "versione"));
    ScriviLog(metodo, "AssociatedRegistroPrincipale.RefreshFiltro");
    frameRegistroCommesse->RefreshFiltro();
    frameRegistroCommesse->CompletaCaricamento();
    const int righe = frameRegistroCommesse->GetQueryRegistro().rowCount();
    if (righe == 0) mostraVuoto();
    else frameRegistroCommesse->FocalizzaRiga(std::min(riga, righe - 1));
    SetDatiModificati(false);
    SetStato(fgIniziale);
    ScriviLog(metodo, "End");
    return true;
}

// ---- article ------------------------------------------------------------------------------

bool TFormCommesse::rilascioArticolo(const PayloadRegistro& payload) {
    // Receives an article row, dropped or typed. False means that the drop does not concern this
    // form or cannot be taken: another register, no rows, no job order, or tickets already
    // created. True means that it was dealt with, also when the article was refused with a
    // message.
    if (payload.registro != frameRegistroArticoli->objectName() || payload.isEmpty()) return false;
    if (commessa_.isEmpty()) return false;
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    // Asked of the database at the moment of the drop, because another station may have launched
    // the job order since it was shown.
    if (!gestione::eProvvisoria(codice) && KvaDBUtils::CommessaHaBolle(db, codice)) return false;
    const QString articolo = payload.valore(0, "codice_articolo").toString();
    int tipo = 0;
    // An empty answer accepts the article; otherwise it is the text to show, and tipo carries the
    // kind of message box.
    const QString rifiuto = commesse::controllaArticolo(db, articolo, payload.valore(0, "revisione_articolo"), tipo);
    if (!rifiuto.isEmpty()) {
        Dlg::MessaggioDlg(rifiuto, tipo, Dlg::Ok);
        return true;
    }
    // Pairs of job-order column and payload field. The names differ in two of them: the store
    // comes from magazzino_destinazione and the job order's notes from the article's note, so a
    // new article replaces both.
    const std::pair<const char*, const char*> copie[] = {
        {"codice_articolo", "codice_articolo"},       {"revisione_articolo", "revisione_articolo"},
        {"descrizione_articolo", "descrizione_articolo"}, {"codice_etichetta", "codice_etichetta"},
        {"codice_disegno", "codice_disegno"},         {"revisione_disegno", "revisione_disegno"},
        {"codice_magazzino", "magazzino_destinazione"}, {"note_commessa", "note"},
        {"genera_sn", "genera_sn"}};
    for (const auto& [colonna, campo] : copie) commessa_.setValue(0, colonna, payload.valore(0, campo));
    mostraRecord();
    frameRigheOrdineAssociate->CaricaOrdiniAperti(articolo);
    commesseInvoca(frameAvanzamento_, "NascondiDettaglio");
    labelFiltro->setText(commesse::etichettaNumero(gestione::eProvvisoria(codice),
                                                   payload.valore(0, "genera_sn").toBool()));
    ImpostaDatiModificati();
    return true;
}

// A code typed and confirmed (Tab, Enter) runs the drop of that article's row
// of "Registro Articoli"; the field shows the record's code until then.
void TFormCommesse::articoloDigitato() {
    // Surrounding blanks do not count as a change. If the text equals the record's code the method
    // ends here, before any query.
    const QString codice = edCodiceArticolo->text().trimmed();
    const QString attuale = commessa_.isEmpty() ? QString() : commessa_.at(0, "codice_articolo").asString();
    if (codice == attuale) return;
    // Puts the stored code back before anything is checked. An unknown or refused article
    // therefore leaves the field correct, and an accepted one is written by mostraRecord.
    edCodiceArticolo->setText(attuale);
    if (codice.isEmpty()) return;
    const RowSet articolo = commesse::articoloDigitato(ConnessionePrincipale(), codice);
    if (articolo.isEmpty()) {
        Dlg::MessaggioDlg("Errore: Articolo " + codice + " inesistente", Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    // Wraps the article found as if it had been dragged, so both ways share the same checks. The
    // register's object name is needed because rilascioArticolo turns away payloads from any other
    // source.
    rilascioArticolo(mimeRegistro::daRowSet(frameRegistroArticoli->objectName(), articolo,
                                            {"codice_articolo", "revisione_articolo"}, {0}));
}

// ---- launch -----------------------------------------------------------------------------

void TFormCommesse::btnCreaStaccatiClick() {
    // One button launches or undoes the launch, depending on the tickets in the database. Errors
    // of both ways are logged and shown here, so they do not travel further.
    const QString codice = CodiceCommessa();
    ScriviLog("btnCreaStaccatiClick", "codiceCommessaCorrente=" + codice);
    try {
        if (!gestione::eProvvisoria(codice) && KvaDBUtils::CommessaHaBolle(ConnessionePrincipale(), codice))
            annullaLancio();
        else
            lancia();
    } catch (const std::exception& e) {
        ScriviLog("btnCreaStaccatiClick", "Except: MDPrincipale.ZRollback " + commesseTestoErrore(e));
        commesseMessaggio(commesseTestoErrore(e));
    }
}

// Launches the job order: saves it, asks for confirmation, creates the tickets through
// staccati::lancia, reads everything again and saves once more. The bill frame is disabled
// meanwhile so that the phases cannot be edited under the launch.
void TFormCommesse::lancia() {
    const QString metodo = "btnCreaStaccatiClick";
    ScriviLog(metodo, "NON Lanciata");
    // The launch works on stored data, so pending edits are saved first. A new job order also
    // receives its real number here, which is why the code is read after this line.
    if (actSalva->isEnabled() || Stato() == fgAfterInsert) Salva();
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    if (!staccati::esistonoFasi(db, codice)) throw EKvaValidation("Non esistono fasi in Distinta Base.");
    if (Dlg::MessaggioDlg("Creare gli Staccati per la Commessa n° " + codice + "?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    if (frameDistinta_) frameDistinta_->setEnabled(false);
    staccati::EsitoLancio esito;
    try {
        esito = staccati::lancia(db, codice, [this, metodo](const QString& t) { ScriviLog(metodo, t); });
    } catch (const std::exception& e) {
        // A failed launch leaves the bill unchanged, so the frame is given back to the user before
        // the error goes up to btnCreaStaccatiClick.
        if (frameDistinta_) frameDistinta_->setEnabled(true);
        ScriviLog(metodo, "Except(2): MDPrincipale.ZRollback...raise " + commesseTestoErrore(e));
        throw;
    }
    // The launch stored the confirmation and the tickets: the record reads them,
    // or its save would take them for another station's work.
    commesse::rileggiCommessa(db, commessa_);
    mostraRecord();
    caricaRiepilogo();
    ScriviLog(metodo, "MostraDatiLottoMateriale");
    MostraDatiLottoMateriale();
    aggiornaStatoLancio();
    // Either frame may not have been opened yet; the cast then gives null and the frame is
    // skipped.
    for (QWidget* w : {frameLavorazioniProduzione_.data(), frameLavorazioniCommessa_.data()})
        if (auto* f = dynamic_cast<FrameLavorazioni*>(w)) f->AggiornaBolle();
    // Shown when the form already displays the new tickets, because a message box stops the method
    // until it is closed.
    for (const QString& avviso : esito.avvisi) commesseMessaggio(avviso);
    ScriviLog(metodo, "frameDistintaBase1.tlDistintaBase.Enabled := true;");
    if (frameDistinta_) frameDistinta_->setEnabled(true);
    SetDatiModificati(true);
    Salva();
}

// Removes the tickets of a launched job order. Work in progress blocks it outright; work already
// recorded leads to a stronger warning; with neither, a plain confirmation is asked.
void TFormCommesse::annullaLancio() {
    const QString metodo = "btnCreaStaccatiClick";
    ScriviLog(metodo, "Lanciata");
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    int risposta;
    if (staccati::lavorazioniInCorso(db, codice) > 0) {
        Dlg::MessaggioDlg("Impossibile Eliminare Staccati: Chiudere prima le lavorazioni in Corso", Dlg::TipoErrore,
                          Dlg::Ok);
        return;
    }
    if (staccati::lavorazioniRegistrate(db, codice) > 0)
        risposta =
            Dlg::MessaggioDlg("Attenzione! Esistono Lavorazioni Per la Commessa\rEliminare comunque gli Staccati?",
                              Dlg::TipoAttenzione, Dlg::Ok | Dlg::Annulla);
    else
        risposta = Dlg::MessaggioDlg("Conferma Eliminazione degli Staccati", Dlg::TipoInformazione,
                                     Dlg::Ok | Dlg::Annulla);
    if (risposta != Dlg::EsitoOk) return;
    ScriviLog(metodo, "Elimino Staccati");
    staccati::eliminaStaccati(db, codice);
    // The deletion changed the stored job order, so it is read again before being shown;
    // aggiornaStatoLancio then finds no tickets and unlocks the article.
    commesse::rileggiCommessa(db, commessa_);
    mostraRecord();
    aggiornaStatoLancio();
    caricaRiepilogo();
    ScriviLog(metodo, "frameDistintaBase1.tlDistintaBase.Enabled := true");
    if (frameDistinta_) frameDistinta_->setEnabled(true);
}

void TFormCommesse::btnModificaQuantitaClick() {
    // A provisional job order is left out because its total can be typed directly in the field.
    if (commessa_.isEmpty() || gestione::eProvvisoria(CodiceCommessa())) return;
    const QString testo = KvaInputBox("Modifica Quantità", "Quantità Commessa",
                                      commessa_.at(0, "quantita_totale").asDecimal().normalized().toString(), false);
    // Cancelling is recognised by a reserved value and not by an empty text, so text that was
    // emptied and confirmed still goes on to leggiQuantita.
    if (testo == KvaInputBoxUnit::Annullato) return;
    modificaQuantita(staccati::leggiQuantita(testo));
}

// Writes the new total in the record and saves with it, so other pending edits are saved too. If
// the save throws, the old total goes back into the row and the fields before the error is passed
// on; otherwise the form would show a quantity that was never stored.
void TFormCommesse::modificaQuantita(const Decimal& quantita) {
    const QVariant prima = commessa_.value(0, "quantita_totale");
    commessa_.setValue(0, "quantita_totale", QVariant::fromValue(quantita));
    try {
        applicaSalvataggio(quantita);
    } catch (...) {
        commessa_.setValue(0, "quantita_totale", prima);
        legami_->carica();
        throw;
    }
}

void TFormCommesse::btnLottoAziendaleClick() {
    if (lotto_.isEmpty()) return;
    const QString testo = KvaInputBox("Lotto Azienda", "Codice Lotto", edLottoAziendale->text(), false);
    if (testo == KvaInputBoxUnit::Annullato) return;
    // Writes to the lot at once and not with the job order's save, so cancelling the form's
    // changes does not undo it. The lot is then read again to show the stored code.
    ConnessionePrincipale().exec("UPDATE lotti_materiale SET codice_lotto_azienda = :codice"
                                 " WHERE id_lotto_materiale = :id",
                                 {{"codice", testo}, {"id", lotto_.value(0, "id_lotto_materiale")}});
    MostraDatiLottoMateriale();
}

// ---- BOM restore -------------------------------------------------------------------------

void TFormCommesse::btnCreaDistintaClick() {
    // Replaces the job order's bill with the one of its article revision. Pending edits may be
    // saved first; answering no goes on without saving. The article and revision are read after
    // that, from the record as it then stands.
    if (commessa_.isEmpty()) return;
    if (DatiModificati() &&
        Dlg::MessaggioDlg("Salvare le Modifiche effettuate?", Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        Salva();
    if (!frameDistinta_) CreaFrameDistinta();
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    const QString articolo = commessa_.at(0, "codice_articolo").asString();
    const int revisione = commessa_.at(0, "revisione_articolo").asInteger();
    // Either kind of row, activity or component, is enough to say that the job order has a bill
    // that would be lost.
    const bool esiste = db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM attivita_x_commessa WHERE codice_commessa = :c"
                                        " UNION ALL SELECT 1 FROM articoli_x_commessa WHERE codice_commessa = :c)",
                                        {{"c", codice}});
    // With an existing bill the user must confirm its replacement. Without one there is nothing to
    // lose, but the article must have a bill to copy; if it has none the method ends silently.
    if (esiste) {
        if (Dlg::MessaggioDlg("Attenzione! Le eventuali modifiche apportate alla Distinta associata a questa Commessa "
                              "andranno perse.\rSi Desidera Ripristinare la Distinta Originale?",
                              Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return;
    } else if (db.query("SELECT id_distinta FROM distinta_base WHERE codice_articolo = :codice_articolo"
                        " AND revisione_articolo = :revisione_articolo",
                        {{"codice_articolo", articolo}, {"revisione_articolo", revisione}})
                   .isEmpty()) {
        return;
    }
    commesse::ripristinaDistinta(db, codice, articolo, revisione);
    // Stays disabled until SetStato brings the form back to its initial state.
    btnCreaDistinta->setEnabled(false);
    commesseInvoca(frameDistinta_, "CaricaDistinta", Q_ARG(QString, codice), Q_ARG(int, 0), Q_ARG(bool, false));
}

// ---- closing ------------------------------------------------------------------------------

void TFormCommesse::btnChiudiClick() {
    // Closes an open job order or reopens a closed one, as the record's flag says. A provisional
    // one has nothing stored to close.
    if (commessa_.isEmpty() || gestione::eProvvisoria(CodiceCommessa())) return;
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    if (!commessa_.at(0, "chiusa").asBoolean()) {
        // The wording and the kind of the question depend on the produced quantity against the
        // total, so both are passed on as numbers.
        const chiusura::Domanda d = chiusura::domandaChiusura(codice, commessa_.at(0, "quantita_prodotta").asDecimal(),
                                                              commessa_.at(0, "quantita_totale").asDecimal());
        if (Dlg::MessaggioDlg(d.testo, d.tipo, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
        ChiudiCommessa();
        frameRegistroCommesse->AggiornaRigaDaQuery(commessa_);
        return;
    }
    if (Dlg::MessaggioDlg("Confermi l'apertura della Commessa " + codice + " ?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    chiusura::riapriCommessa(db, codice);
    // Reading the record again would throw away pending edits, so it happens when there are none.
    if (!DatiModificati()) {
        commessa_ = commesse::leggiCommessa(db, codice);
        mostraRecord();
    }
    frameRegistroCommesse->AggiornaRigaDaQuery(commessa_);
}

// Closes without asking; the question belongs to the callers, btnChiudiClick and
// ProponiChiusuraCommessa. The callback given to chiusura::chiudiCommessa refreshes the production
// work frame if its page is in front.
void TFormCommesse::ChiudiCommessa() {
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceCommessa();
    chiusura::chiudiCommessa(db, codice, [this] {
        if (pcCommessa->currentWidget() == pagina("Lavorazioni di Produzione"))
            if (auto* f = dynamic_cast<FrameLavorazioni*>(frameLavorazioniProduzione_.data()))
                f->AggiornaDopoAvanzamento();
    });
    if (!DatiModificati()) {
        commessa_ = commesse::leggiCommessa(db, codice);
        mostraRecord();
    } else {
        // With edits pending the record is not read again. The two values changed by the closing
        // are written into the row instead, with the database's time, so the edits survive and the
        // fields show the closed state.
        commessa_.setValue(0, "chiusa", true);
        commessa_.setValue(0, "data_chiusura", db.adesso());
        legami_->carica();
    }
}

// Called by the work frames through the callback set in creaFrameLavorazioni. It does nothing
// unless chiusura::daProporreChiusura agrees, and the user can still decline.
void TFormCommesse::ProponiChiusuraCommessa() {
    const QString codice = CodiceCommessa();
    if (codice.isEmpty() || !chiusura::daProporreChiusura(ConnessionePrincipale(), codice)) return;
    if (Dlg::MessaggioDlg("La Commessa ha Raggiunto la quantità Totale, Chiudere?", Dlg::TipoInformazione,
                          Dlg::Si | Dlg::No) == Dlg::EsitoSi)
        ChiudiCommessa();
}

void TFormCommesse::ckContabilizzataClick() {
    // When clicked arrives the box already has its new value, so a refusal must undo both the box
    // and the column bound to it. setChecked does not emit clicked, so this handler is not entered
    // again.
    if (ckContabilizzata->isChecked() && !ckChiusa->isChecked()) {
        commesseMessaggio("Impossibile dichiarare contabilizzata una Commessa non chiusa");
        ckContabilizzata->setChecked(false);
        if (!commessa_.isEmpty()) commessa_.setValue(0, "commessa_contabilizzata", false);
    }
}

void TFormCommesse::btnPrevisionaleClick() {
    if (commessa_.isEmpty()) return;
    // The closed flag goes along because the recalculation takes it as an argument; the tree it
    // returns is shown directly, without a second read.
    caricaAlberoCosti(chiusura::ricalcolaCosti(ConnessionePrincipale(), CodiceCommessa(),
                                               commessa_.at(0, "chiusa").asBoolean()));
}

void TFormCommesse::btnMostraAvanzamentoClick() {
    if (commessa_.isEmpty()) return;
    // Creates a window of its own for the article's progress. The parameters go by position,
    // article code first and job order second.
    auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormVisualizzazioneProduzioneArticoli", this));
    if (!f) return;
    f->show();
    // The job order goes as a value; the production-status window binds it.
    f->ApriConParametri({commessa_.at(0, "codice_articolo").asString(), CodiceCommessa()});
}

// ---- customer-order links ------------------------------------------------------------------

void TFormCommesse::creaLegamiOrdini() {
    // Adds the order links under the detail fields. They use rows 7 and 8 of that page's grid,
    // spanning to its last column, and row 8 takes the spare height.
    frameRigheOrdineAssociate = new TFrameRigheOrdineAssociate(lblIDPPP->parentWidget());
    auto* g = static_cast<QGridLayout*>(lblIDPPP->parentWidget()->layout());
    g->addWidget(new QLabel("Righe Ordine Cliente Associate", lblIDPPP->parentWidget()), 7, 0, 1, -1);
    g->addWidget(frameRigheOrdineAssociate, 8, 0, 1, -1);
    g->setRowStretch(8, 1);
    lblIDPPP->setVisible(true);
    // The frame asks for the job order whenever it needs it, so it sees edits not yet saved, such
    // as a new total. With no record or an inactive form it receives an empty structure.
    frameRigheOrdineAssociate->impostaCommessa([this] {
        TFrameRigheOrdineAssociate::Commessa c;
        if (commessa_.isEmpty() || Stato() == fgInactive) return c;
        c.codice = CodiceCommessa();
        c.quantitaTotale = commessa_.at(0, "quantita_totale").asDecimal();
        c.chiusa = commessa_.at(0, "chiusa").asBoolean();
        return c;
    });
    connect(frameRigheOrdineAssociate, &TFrameRigheOrdineAssociate::modificato, this,
            [this] { ImpostaDatiModificati(); });
    auto* dock = new QDockWidget("Registro Ordini Cliente", this);
    dock->setObjectName("dpRegistroOrdiniCliente");
    dock->setWidget(frameRigheOrdineAssociate->creaPannelloOrdiniAperti(dock));
    addDockWidget(Qt::RightDockWidgetArea, dock);
    tabifyDockWidget(findChild<QDockWidget*>("dpRegistroArticoli"), dock);
    btnAggiungiOrdine->setVisible(registroFinestre().haFinestra("TFormCreaOrdiniDaCommessa"));
    connect(btnAggiungiOrdine, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { btnAggiungiOrdineClick(); }); });
}

void TFormCommesse::caricaLegamiOrdini(bool nuova) {
    const QString articolo = commessa_.isEmpty() ? QString() : commessa_.at(0, "codice_articolo").asString();
    // A new record is loaded under the provisional key, whatever the row contains.
    frameRigheOrdineAssociate->Carica(nuova ? ChiaveProvvisoria : CodiceCommessa(), articolo, nuova, lblIDPPP);
}

// Adds the order-link steps to a save. Updating the cost flag is added when the exclusion box
// differs from the value last read: ticked on a record read as unticked adds the step, unchanged
// leaves it out.
void TFormCommesse::passiLegamiOrdini(commesse::PassiSalvataggio& passi) {
    const bool escludi = commessa_.at(0, "rilevazione_tempi_non_significativa").asBoolean();
    if (escludi != escludiLetto_) {
        passi.aggiornaFlagCosti = [escludi](const QString& codice) {
            legamiCommessa::AggiornaFlagCostiCommesseIDPPP(ConnessionePrincipale(), codice, escludi);
        };
    }
    RowSet* righe = &frameRigheOrdineAssociate->RigheAssociate();
    // The code arrives as an argument because a new job order's links were loaded under the
    // provisional key and must be stored under the real number.
    passi.salvaLegami = [righe](const QString& codice) {
        legamiCommessa::salvaRigheAssociate(ConnessionePrincipale(), *righe, codice);
    };
}

// Runs after commesse::salva has succeeded. The links are committed before caricaLegamiOrdini
// loads them again, and the flag just stored becomes the new term of comparison for the next save.
void TFormCommesse::dopoSalvataggioLegamiOrdini() {
    frameRigheOrdineAssociate->RigheAssociate().commitUpdates();
    escludiLetto_ = commessa_.at(0, "rilevazione_tempi_non_significativa").asBoolean();
    ScriviLog("salvaDati", "->ReimpostaSequenzaIDPPP C=" + CodiceCommessa());
    legamiCommessa::ReimpostaSequenzaIDPPP(ConnessionePrincipale());
    caricaLegamiOrdini(false);
}

void TFormCommesse::btnAggiungiOrdineClick() {
    if (commessa_.isEmpty() || !registroFinestre().haFinestra("TFormCreaOrdiniDaCommessa")) return;
    // The dialog reads the job order from the database: it must be saved first.
    if (DatiModificati() || gestione::eProvvisoria(CodiceCommessa())) {
        if (Dlg::MessaggioDlg("Salvare le Modifiche effettuate?", Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return;
        Salva();
    }
    // The guarded pointer covers the case in which the window is destroyed while it runs; the
    // final delete then works on null.
    QPointer<QWidget> finestra = registroFinestre().crea("TFormCreaOrdiniDaCommessa", this);
    auto* dialogo = qobject_cast<QDialog*>(finestra.data());
    if (dialogo) {
        // Set before ApriPerInserimento is called, so the planning id is already there when the
        // dialog prepares itself.
        dialogo->setProperty("IdPPP", frameRigheOrdineAssociate->IdPPP());
        QMetaObject::invokeMethod(dialogo, "ApriPerInserimento", Qt::DirectConnection,
                                  Q_ARG(QVariantList, QVariantList{CodiceCommessa()}));
        if (dialogo->exec() == QDialog::Accepted) caricaLegamiOrdini(false);
    }
    delete finestra.data();
}

// ---- serial numbers and prints ------------------------------------------------------------

void TFormCommesse::creaPannelloSeriali() {
    frameSerialiCommessa = new TFrameSerialiCommessa;
    frameSerialiCommessa->ImpostaEsecuzione([this](const std::function<void()>& f) { eseguiProtetto(f); });
    pcCommessa->addTab(frameSerialiCommessa, "Gestione Serial Numbers");
    mostraPagina("Gestione Serial Numbers", false);
    connect(frameSerialiCommessa, &TFrameSerialiCommessa::revisioneCommessaCambiata, this, [this] {
        // The revision was changed in the panel, so the record shown is read again. With edits
        // pending it is left as it is, since reading would discard them.
        if (DatiModificati() || commessa_.isEmpty()) return;
        commessa_ = commesse::leggiCommessa(ConnessionePrincipale(), CodiceCommessa());
        mostraRecord();
    });
}

void TFormCommesse::aggiornaPannelloSeriali() {
    const bool serializzata = !commessa_.isEmpty() && commessa_.at(0, "genera_sn").asBoolean();
    mostraPagina("Gestione Serial Numbers", serializzata);
    frameSerialiCommessa->ImpostaSerializzata(serializzata);
    // The panel keeps working on this same object. The form replaces the contents of commessa_ and
    // not the object, so the address stays valid.
    frameSerialiCommessa->ImpostaCommessa(&commessa_);
}

// Gives the print menu functions and not values, because the menu is built before the frames and
// before a job order is open. For the same reason the function for the planning id tests
// frameRigheOrdineAssociate, which creaLegamiOrdini creates later.
void TFormCommesse::creaMenuStampa() {
    MenuStampaCommessa::Contesto c;
    c.commessa = [this] { return &commessa_; };
    c.area = [this] {
        // Until the production work page has been opened there is no frame to ask and the area is
        // empty, which the ticket data takes as every activity.
        auto* f = dynamic_cast<FrameLavorazioni*>(frameLavorazioniProduzione_.data());
        return f ? f->AreaStampa() : QString();
    };
    c.stampaDistinta = [this] {
        if (!frameDistinta_) CreaFrameDistinta();
        commesseInvoca(frameDistinta_, "StampaDistinta", Q_ARG(bool, false));
    };
    // Zero stands for a job order without a lot.
    c.idLotto = [this] { return lotto_.isEmpty() ? 0 : lotto_.at(0, "id_lotto_materiale").asInteger(); };
    // The planning of the focused order link (else the job order's provisional one).
    c.idPpp = [this] { return frameRigheOrdineAssociate ? int(frameRigheOrdineAssociate->IdPPPSelezionato()) : 0; };
    c.esegui = [this](const std::function<void()>& f) { eseguiProtetto(f); };
    menuStampa = new MenuStampaCommessa(this, barraCommessa, std::move(c));
}

// ---- picks and returns -----------------------------------------------------------------------

namespace {

// The job order's materials picked into work-in-progress stores ("801" and
// "806" movements, per article, revision and store, sum not zero), and the
// two items that open the production pick and return dialog.
class CommessePrelievi : public QObject {
public:
    // Being a QObject child of the form, the object is deleted with it and form_ stays valid
    // meanwhile. If the dialog is not registered, both actions are hidden, no dock is built and
    // griglia_ stays null.
    explicit CommessePrelievi(TFormCommesse* form) : QObject(form), form_(form) {
        const bool dialogo = registroFinestre().haFinestra(Dialogo);
        auto voce = [&](const char* nome, const QString& testo, const QString& tipo) {
            QAction* a = form->barraCommessa->addAction(testo);
            a->setObjectName(nome);
            a->setVisible(dialogo);
            connect(a, &QAction::triggered, this, [this, tipo] { protetto([this, tipo] { apri(tipo); }); });
        };
        voce("btnPrelievi", "Prelievi", "P");
        voce("btnRiversamenti", "Riversamenti", "R");
        if (!dialogo) return;
        auto* dock = new QDockWidget("Materiali Prelevati", form);
        dock->setObjectName("dpMaterialiPrelevati");
        griglia_ = new KvaGriglia(dock, "gridMaterialiPrelevati");
        griglia_->impostaRowSet(&prelevati_);
        griglia_->modello()->impostaSolaLettura(true);
        dock->setWidget(griglia_);
        form->addDockWidget(Qt::BottomDockWidgetArea, dock);
        dock->hide();
        // The query runs when the dock becomes visible and not at every change of record, so a
        // dock left closed costs nothing.
        connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visibile) {
            if (visibile) protetto([this] { ricarica(); });
        });
    }

    ~CommessePrelievi() override {
        // prelevati_ is a member and goes away with this object, while the grid belongs to the
        // dock. The form may destroy either first: a living grid is detached, a deleted one has
        // already turned the pointer to null.
        if (griglia_) griglia_->impostaRowSet(nullptr);
    }

private:
    static constexpr const char* Dialogo = "TFormPrelieviRiversamentiProduzione";

    // Sends errors of the actions and the dock to the application's handler. Without the main
    // module there is no handler, and the exception goes on to the caller.
    void protetto(const std::function<void()>& f) {
        try {
            f();
        } catch (...) {
            if (!MDPrincipale) throw;
            MDPrincipale->ApplicationException(std::current_exception());
        }
    }

    // Opens the pick dialog for "P" and the return dialog for any other type. The dialog works by
    // job-order code, so the record must exist, be saved and have no pending edits; otherwise a
    // message explains what is missing.
    void apri(const QString& tipo) {
        if (form_->Commessa().isEmpty() || form_->Stato() == fgInactive) {
            Dlg::MessaggioDlg("Prima di prelevare, creare una commessa di Produzione", Dlg::TipoAttenzione, Dlg::Ok);
            return;
        }
        if (form_->DatiModificati() || gestione::eProvvisoria(form_->CodiceCommessa())) {
            Dlg::MessaggioDlg("Prima di prelevare è necessario Salvare la Commessa di \r\nProduzione.",
                              Dlg::TipoAttenzione, Dlg::Ok);
            return;
        }
        QPointer<QWidget> finestra = registroFinestre().crea(Dialogo, form_);
        auto* dialogo = qobject_cast<QDialog*>(finestra.data());
        if (!dialogo) {
            delete finestra.data();
            return;
        }
        // The dialog takes ten positional parameters. The first three are filled with 0, the
        // job-order code and the type, and the rest stay invalid variants.
        QVariantList parametri(10);
        parametri[0] = 0;
        parametri[1] = form_->CodiceCommessa();
        parametri[2] = tipo;
        bool aperto = false;
        QMetaObject::invokeMethod(dialogo, tipo == "P" ? "ApriPerPrelievo" : "ApriPerRiversamento",
                                  Qt::DirectConnection, Q_RETURN_ARG(bool, aperto), Q_ARG(QVariantList, parametri));
        // aperto is still false if the dialog lacks the method or declines to open, and exec is
        // then skipped. The list is refreshed when the dialog has been accepted.
        const bool ok = aperto && dialogo->exec() == QDialog::Accepted;
        delete finestra.data();
        if (ok) ricarica();
    }

    void ricarica() {
        if (!griglia_) return;
        const QString codice = form_->Commessa().isEmpty() ? QString() : form_->CodiceCommessa();
        // Sums the movements by article, revision and store, so a pick fully returned disappears:
        // quantities of 10 and -10 give 0 and HAVING drops the group. The inner join limits the
        // stores to work in progress, while the left join keeps rows whose article is not found.
        // ONLY leaves out tables that inherit from movimenti_magazzino.
        griglia_->modello()->sostituisci(ConnessionePrincipale().query(
            "SELECT m.codice_articolo, a.descrizione_articolo, m.revisione_articolo, m.codice_magazzino,"
            "       sum(m.quantita_movimento) AS quantita_prelevata"
            "  FROM ONLY movimenti_magazzino m"
            "  JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino AND g.magazzino_working_progress"
            "  LEFT JOIN articoli a ON a.codice_articolo = m.codice_articolo"
            " WHERE m.codice_commessa = :c AND m.codice_causale IN ('801', '806')"
            " GROUP BY m.codice_articolo, a.descrizione_articolo, m.revisione_articolo, m.codice_magazzino"
            " HAVING sum(m.quantita_movimento) <> 0"
            " ORDER BY m.codice_articolo, m.revisione_articolo, m.codice_magazzino",
            {{"c", codice}}));
    }

    TFormCommesse* form_;
    // Guarded because the grid is owned by the dock and can be deleted before this object.
    QPointer<KvaGriglia> griglia_;
    RowSet prelevati_;
};

void commesseCreaPrelievi(TFormCommesse* form) {
    // The result need not be stored: the constructor passes the form as parent, and the parent
    // deletes it.
    new CommessePrelievi(form);
}

}  // namespace
