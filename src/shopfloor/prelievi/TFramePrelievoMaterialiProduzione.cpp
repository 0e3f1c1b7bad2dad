/*
 * Manages the material picks of one commessa: the list of picks, the lines of the selected pick
 * with their alternatives, and the setups by phase. CaricaPrelieviCommessa has to run first, since
 * it sets commessa_ and quantita_ and fills the lists that the commands read. A change of pick
 * goes through mostraPrelievo, which reloads the lines, fills the header fields and enables the
 * commands that fit its state. Reading a code runs from edCodiceInvio, which keeps lettura_ and
 * stato_, through proponiQuantita to btnInserisciClick. The commands ask the user, call
 * prelievoMateriali to do the work and then reload what is shown.
 */
#include "shopfloor/prelievi/TFramePrelievoMaterialiProduzione.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormScelteListBoxCheck.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "core/controlli/TcxKvaCustomListView.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include "shopfloor/prelievi/TFormRiversamentoPrelievi.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace pm = prelievoMateriali;
namespace Dlg = KvaMessageDialog;

namespace {

// The label service of the direct-receipt labels.
const QString FpmServizioEtichetta = QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaPrelievo");
using FpmFirmaEtichetta = void(int IdLotto, int IdPrelievo, bool Anteprima, const Decimal& Quantita);

void fpmMessaggio(const QString& testo) {
    KvaMessageDialog::MostraMessaggio(testo, QString(), -1, KvaMessageDialog::Ok, false, QString());
}

// Prefers messaggio() of the program's own errors and falls back to what(), so the handlers below
// can catch std::exception and still show the fuller text.
QString fpmTestoErrore(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

// The phase combo keeps the phase number in Qt::UserRole, where addItem puts it, and the
// description in this second role.
constexpr int RuoloDescrizioneFase = Qt::UserRole + 1;

// Adds one item for each row, in row order, with the key as item data. Item i is therefore row i
// of the row set, which proponiQuantita and btnInserisciClick rely on when they read stato_ by the
// combo's index.
void fpmRiempi(QComboBox* c, const RowSet& rs, const QString& chiave, const QString& testo) {
    c->clear();
    for (int i = 0; i < rs.rowCount(); ++i) c->addItem(rs.at(i, testo).asString(), rs.at(i, chiave).value());
}

// findData gives -1 for a value that is not listed, and index -1 clears the selection, so the
// combo does not go on showing the value of the previous pick.
void fpmSeleziona(QComboBox* c, const QVariant& valore) {
    const int i = c->findData(valore);
    c->setCurrentIndex(i);
}

// Accepts a decimal comma, so "3,5" gives 3.5. Text that does not parse counts as 0 and raises no
// error, so a caller cannot tell it from a typed 0.
Decimal fpmDecimale(const QLineEdit* e) {
    Decimal d;
    return Decimal::tryParse(e->text().trimmed().replace(',', '.'), d) ? d : Decimal(0);
}

}  // namespace

TFramePrelievoMaterialiProduzione::TFramePrelievoMaterialiProduzione(QWidget* parent) : QWidget(parent) {
    setObjectName("FramePrelievoMaterialiProduzione");
    // Walks up the parents and stops at the nearest TFormGestione. The frame needs it to print
    // reports; outside such a form btnStampaElencoClick does nothing.
    for (QWidget* w = parent; w && !owner_; w = w->parentWidget()) owner_ = qobject_cast<TFormGestione*>(w);
    auto* v = new QVBoxLayout(this);
    auto* comandi = new QHBoxLayout;
    // Builds a button whose click runs the given member function inside protetto. The lambda keeps
    // the member pointer by value, because it is used long after the constructor has returned.
    auto pulsante = [&](const char* nome, const QString& testo, void (TFramePrelievoMaterialiProduzione::*f)()) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(nome);
        connect(b, &QPushButton::clicked, this, [this, f] { protetto([this, f] { (this->*f)(); }); });
        return b;
    };
    btnNuovoPrelievo = pulsante("btnNuovoPrelievo", "Nuovo Prelievo", &TFramePrelievoMaterialiProduzione::actNuovoPrelievoExecute);
    btnEliminaPrelievo =
        pulsante("btnEliminaPrelievo", "Elimina Prelievo", &TFramePrelievoMaterialiProduzione::btnPrelievoEliminaClick);
    btnConfermaPrelievo = pulsante("btnConfermaPrelievo", "Conferma ed Esegui Prelievo",
                                   &TFramePrelievoMaterialiProduzione::btnPrelievoEseguiClick);
    btnRiversaPrelievo = pulsante("btnRiversaPrelievo", "Riversamento Materiale",
                                  &TFramePrelievoMaterialiProduzione::btnPrelievoRiversaClick);
    for (QPushButton* b : {btnNuovoPrelievo, btnEliminaPrelievo, btnConfermaPrelievo, btnRiversaPrelievo})
        comandi->addWidget(b);
    comandi->addStretch();
    v->addLayout(comandi);

    auto* divisore = new QSplitter(this);
    gridPrelievi = new KvaGriglia(divisore, "gridPrelievi");
    // The grid shows prelievi_ itself and not a separate list, so a row index from the grid can be
    // used directly on prelievi_, as IdPrelievo() and the state methods do.
    gridPrelievi->impostaRowSet(&prelievi_);
    gridPrelievi->modello()->impostaSolaLettura(true);
    gridPrelievi->modello()->impostaColonne({colonnaGriglia("id_prelievo", "ID", 70),
                                             colonnaGriglia("data_e_ora", "Data e Ora", 110),
                                             colonnaGriglia("note", "Note", 120),
                                             colonnaGriglia("prelievo_movimentato", "Es.", 30),
                                             colonnaGriglia("prelievo_riversato", "Riv.", 30)});
    auto* schede = new QTabWidget(divisore);
    creaPaginaPrelievo(schede);
    creaPaginaAllestimenti(schede);
    divisore->setStretchFactor(1, 3);
    v->addWidget(divisore, 1);
    // Moving to another pick refreshes everything that depends on it: lines, header fields and
    // enabled commands.
    connect(gridPrelievi->vista()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { protetto([this] { mostraPrelievo(); }); });
    resize(1000, 600);
}

// The grids are child widgets, deleted by the QWidget destructor after this class's members are
// gone. Each one is detached from its row set here, otherwise it would hold a pointer to a
// destroyed member in between.
TFramePrelievoMaterialiProduzione::~TFramePrelievoMaterialiProduzione() {
    gridPrelievi->impostaRowSet(nullptr);
    gridListaArticoli->impostaRowSet(nullptr);
    gridAlternativi->impostaRowSet(nullptr);
    gridAllestimenti->impostaRowSet(nullptr);
    gridDettaglioAllestimento->impostaRowSet(nullptr);
}

void TFramePrelievoMaterialiProduzione::mostraAllestimento() {
    const int r = gridAllestimenti->rigaCorrente();
    // The upper bound matters because CaricaPrelieviCommessa assigns allestimenti_ directly, and
    // the grid's row may lie beyond the end of a shorter result. With no valid row the id is 0,
    // and the detail grid is still replaced, so the lines of the previous setup do not remain.
    const int id = r >= 0 && r < allestimenti_.rowCount() ? allestimenti_.at(r, "id_allestimento").asInteger() : 0;
    gridDettaglioAllestimento->modello()->sostituisci(pm::dettaglioAllestimento(ConnessionePrincipale(), id));
}

// Builds the tab of the selected pick: header fields, the reading panel, the article lines and
// their alternatives. The signals of the reading panel are connected at the end, after the initial
// states are set, so building the page does not trigger a proposal.
void TFramePrelievoMaterialiProduzione::creaPaginaPrelievo(QTabWidget* schede) {
    auto* p = new QWidget(schede);
    auto* v = new QVBoxLayout(p);
    auto* g = new QGridLayout;
    lkAreaDestinazione = new QComboBox(p);
    lkAreaDestinazione->setObjectName("lkAreaDestinazione");
    lkMagazzinoDestinazione = new QComboBox(p);
    lkMagazzinoDestinazione->setObjectName("lkMagazzinoDestinazione");
    edQtaProduzione = new QLineEdit(p);
    edQtaProduzione->setObjectName("edQtaProduzione");
    auto pulsante = [&](const char* nome, const QString& testo, void (TFramePrelievoMaterialiProduzione::*f)()) {
        auto* b = new QPushButton(testo, p);
        b->setObjectName(nome);
        connect(b, &QPushButton::clicked, this, [this, f] { protetto([this, f] { (this->*f)(); }); });
        return b;
    };
    btnGeneraLista = pulsante("btnGeneraLista", "Genera Lista", &TFramePrelievoMaterialiProduzione::btnGeneraListaClick);
    btnLetturaLotti = pulsante("btnLetturaLotti", "Lettura Dati", &TFramePrelievoMaterialiProduzione::btnLetturaLottiClick);
    btnStampaElenco = pulsante("btnStampaElenco", "Stampa Elenco", &TFramePrelievoMaterialiProduzione::btnStampaElencoClick);
    btnEsportaListaMA = new QToolButton(p);
    btnEsportaListaMA->setObjectName("btnEsportaListaMA");
    btnEsportaListaMA->setText("Esporta Lista...");
    // A click opens the menu at once, as the button has no action of its own. The menus are filled
    // by costruisciMenuMagazzini at each load.
    btnEsportaListaMA->setPopupMode(QToolButton::InstantPopup);
    btnImportaListaMA = new QToolButton(p);
    btnImportaListaMA->setObjectName("btnImportaListaMA");
    btnImportaListaMA->setText("Importa Lista...");
    btnImportaListaMA->setPopupMode(QToolButton::InstantPopup);
    g->addWidget(new QLabel("Area di destinazione Prelievo", p), 0, 0);
    g->addWidget(lkAreaDestinazione, 0, 1);
    g->addWidget(new QLabel("Magazzino Destinazione", p), 0, 2);
    g->addWidget(lkMagazzinoDestinazione, 0, 3);
    g->addWidget(new QLabel("Qta di Produzione", p), 0, 4);
    g->addWidget(edQtaProduzione, 0, 5);
    g->addWidget(btnGeneraLista, 1, 0);
    g->addWidget(btnLetturaLotti, 1, 1);
    g->addWidget(btnStampaElenco, 1, 2);
    g->addWidget(btnEsportaListaMA, 1, 3);
    g->addWidget(btnImportaListaMA, 1, 4);
    v->addLayout(g);

    pnlCodice = new QWidget(p);
    pnlCodice->setObjectName("pnlCodice");
    auto* c = new QGridLayout(pnlCodice);
    edCodice = new QLineEdit(pnlCodice);
    edCodice->setObjectName("edCodice");
    lkMagazzino = new QComboBox(pnlCodice);
    lkMagazzino->setObjectName("lkMagazzino");
    edQtaPrelevata = new QLineEdit(pnlCodice);
    edQtaPrelevata->setObjectName("edQtaPrelevata");
    btnInserisci = new QPushButton("Inserisci", pnlCodice);
    btnInserisci->setObjectName("btnInserisci");
    rbGiacente = new QRadioButton("Giacente", pnlCodice);
    rbGiacente->setChecked(true);
    rbRichiesta = new QRadioButton("Richiesta", pnlCodice);
    auto* calcola = new QButtonGroup(pnlCodice);
    calcola->addButton(rbGiacente);
    calcola->addButton(rbRichiesta);
    ckRistampaLotto = new QCheckBox("Ristampa Lotto", pnlCodice);
    ckRistampaLotto->setObjectName("ckRistampaLotto");
    ckRistampaLotto->setChecked(true);
    ckPreview = new QCheckBox("Preview", pnlCodice);
    ckPreview->setObjectName("ckPreview");
    c->addWidget(new QLabel("Codice", pnlCodice), 0, 0);
    c->addWidget(edCodice, 0, 1);
    c->addWidget(new QLabel("Mag", pnlCodice), 0, 2);
    c->addWidget(lkMagazzino, 0, 3);
    c->addWidget(new QLabel("Qta Prelevata", pnlCodice), 0, 4);
    c->addWidget(edQtaPrelevata, 0, 5);
    c->addWidget(btnInserisci, 0, 6);
    c->addWidget(new QLabel("Calcola Qta", pnlCodice), 1, 0);
    c->addWidget(rbGiacente, 1, 1);
    c->addWidget(rbRichiesta, 1, 2);
    c->addWidget(ckRistampaLotto, 1, 3);
    c->addWidget(ckPreview, 1, 4);
    v->addWidget(pnlCodice);
    // Hidden until "Lettura Dati" is pressed; mostraPrelievo hides it again when the pick shown
    // has been executed.
    pnlCodice->setVisible(false);
    // Labels only while the label service is there.
    const bool etichette = registroFinestre().haServizio(FpmServizioEtichetta);
    // The answer is taken once, when the page is built, and also governs btnStamLottoParelievo
    // below. A label service registered later does not enable them on this frame.
    ckRistampaLotto->setEnabled(etichette);
    ckRistampaLotto->setChecked(etichette);

    gridListaArticoli = new KvaGriglia(p, "gridListaArticoli");
    gridListaArticoli->impostaRowSet(&lista_);
    gridListaArticoli->modello()->impostaSolaLettura(true);
    gridListaArticoli->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Articolo", 100), colonnaGriglia("id_lotto_materiale", "ID Lotto", 60),
         colonnaGriglia("descrizione_articolo", "Descrizione", 200), colonnaGriglia("locazione", "Loc", 60),
         colonnaGriglia("codice_unita_misura", "UM", 40),
         colonnaGriglia("quantita_necessaria", "Quantità Necessaria", 90),
         colonnaGriglia("quantita_lotto", "Quantità Prelevata", 90),
         colonnaGriglia("codice_magazzino_prelievo", "MAG Prelievo", 70), colonnaGriglia("presente", "Esiste", 40)});
    // Compares the picked quantity with the needed one. With 10 needed, 0 is white, 4 yellow, 10
    // green and 12 red. The test for nothing picked comes first, so a line with 0 needed and 0
    // picked is white and not green.
    gridListaArticoli->modello()->impostaStileRiga([this](int r) -> QString {
        const Decimal prelevata = lista_.at(r, "quantita_lotto").asDecimal();
        const Decimal necessaria = lista_.at(r, "quantita_necessaria").asDecimal();
        if (prelevata <= Decimal(0)) return "cxStyleCasellaBianca";
        if (prelevata == necessaria) return "cxStyleCasellaVerde";
        return prelevata > necessaria ? "cxStyleCasellaRossa" : "cxStyleCasellaGialla";
    });
    v->addWidget(gridListaArticoli, 1);
    gridAlternativi = new KvaGriglia(p, "gridAlternativi");
    gridAlternativi->impostaRowSet(&alternativi_);
    gridAlternativi->modello()->impostaSolaLettura(true);
    gridAlternativi->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Articolo Alternativo", 110),
         colonnaGriglia("descrizione_articolo", "Descrizione", 200), colonnaGriglia("codice_unita_misura", "UM", 40),
         colonnaGriglia("locazione", "Loc", 60), colonnaGriglia("quantita_necessaria", "Quantità Necessaria", 90)});
    gridAlternativi->setMaximumHeight(120);
    v->addWidget(gridAlternativi);
    // The alternatives follow the current article line. Without a valid line the grid gets an
    // empty row set and no query is made: an empty article code is what edCodiceInvio passes to
    // search across several parent articles, so it must not be used here for "none".
    connect(gridListaArticoli, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) {
        protetto([this, r] {
            const QString a = r >= 0 && r < lista_.rowCount() ? lista_.at(r, "codice_articolo").asString() : QString();
            gridAlternativi->modello()->sostituisci(
                a.isEmpty() ? RowSet() : pm::alternativi(ConnessionePrincipale(), IdPrelievo(), commessa_, a));
        });
    });
    auto* righe = new QHBoxLayout;
    btnEliminaArticolo = pulsante("btnEliminaArticolo", "Elimina", &TFramePrelievoMaterialiProduzione::btnEliminaArticoloClick);
    btnStamLottoParelievo =
        pulsante("btnStamLottoParelievo", "Stampa LT", &TFramePrelievoMaterialiProduzione::btnStamLottoParelievoClick);
    btnStamLottoParelievo->setEnabled(etichette);
    righe->addWidget(btnEliminaArticolo);
    righe->addWidget(btnStamLottoParelievo);
    righe->addStretch();
    v->addLayout(righe);
    schede->addTab(p, "Prelievo");

    connect(edCodice, &QLineEdit::returnPressed, this, [this] { protetto([this] { edCodiceInvio(); }); });
    connect(btnInserisci, &QPushButton::clicked, this, [this] { protetto([this] { btnInserisciClick(); }); });
    // toggled fires when the button is switched on and when it is switched off, so this one
    // connection covers both choices of the pair.
    connect(rbGiacente, &QRadioButton::toggled, this, [this] { protetto([this] { proponiQuantita(); }); });
    // The store matters when the stock is proposed. With "Richiesta" the proposal is the needed
    // quantity whatever the store, so a change of store must not overwrite what was typed.
    connect(lkMagazzino, &QComboBox::currentIndexChanged, this, [this] {
        if (rbGiacente->isChecked()) protetto([this] { proponiQuantita(); });
    });
}

// Builds the setup tab. The phase combo drives the description label, the upper grid drives the
// detail grid through mostraAllestimento, and the button creates a setup for the chosen phase.
void TFramePrelievoMaterialiProduzione::creaPaginaAllestimenti(QTabWidget* schede) {
    auto* p = new QWidget(schede);
    auto* v = new QVBoxLayout(p);
    auto* h = new QHBoxLayout;
    lkFasiCommessa = new QComboBox(p);
    lkFasiCommessa->setObjectName("lkFasiCommessa");
    lblDescrizioneFase = new QLabel(p);
    lblDescrizioneFase->setObjectName("lblDescrizioneFase");
    cxButton1 = new QPushButton("Genera Allestimento per Fase", p);
    cxButton1->setObjectName("cxButton1");
    h->addWidget(lkFasiCommessa);
    h->addWidget(lblDescrizioneFase, 1);
    h->addWidget(cxButton1);
    // lkFasiCommessaPropertiesChange: the description follows the phase.
    connect(lkFasiCommessa, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1, which the combo reports when it is emptied, clears the label.
        lblDescrizioneFase->setText(i < 0 ? QString() : lkFasiCommessa->itemData(i, RuoloDescrizioneFase).toString());
    });
    v->addLayout(h);
    gridAllestimenti = new KvaGriglia(p, "gridAllestimenti");
    gridAllestimenti->impostaRowSet(&allestimenti_);
    gridAllestimenti->modello()->impostaSolaLettura(true);
    gridAllestimenti->modello()->impostaColonne(
        {colonnaGriglia("id_allestimento", "ID", 60), colonnaGriglia("fase", "Fase", 50),
         colonnaGriglia("codice_commessa", "Commessa", 80), colonnaGriglia("testo_stato", "Stato", 120)});
    v->addWidget(gridAllestimenti, 1);
    gridDettaglioAllestimento = new KvaGriglia(p, "gridDettaglioAllestimento");
    gridDettaglioAllestimento->impostaRowSet(&dettaglioAllestimento_);
    gridDettaglioAllestimento->modello()->impostaSolaLettura(true);
    v->addWidget(gridDettaglioAllestimento, 1);
    schede->addTab(p, "Allestimenti");
    connect(gridAllestimenti, &KvaGriglia::rigaCorrenteCambiata, this,
            [this] { protetto([this] { mostraAllestimento(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { protetto([this] { cxButton1Click(); }); });
}

// Common guard for the slots: an exception thrown by a command goes to the main module's handler
// instead of escaping into Qt's event loop. This is why the commands can simply throw
// EKvaValidation to refuse something. Without MDPrincipale the exception is rethrown.
void TFramePrelievoMaterialiProduzione::protetto(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

// Returns 0 when no pick is selected, which the commands test before acting. A new pick that is
// not saved yet returns pm::IdProvvisorio, so code that needs a stored pick has to exclude that
// value as well.
int TFramePrelievoMaterialiProduzione::IdPrelievo() const {
    const int r = gridPrelievi->rigaCorrente();
    return r < 0 || r >= prelievi_.rowCount() ? 0 : prelievi_.at(r, "id_prelievo").asInteger();
}

// Version of the selected pick as it was loaded in the list, handed to the operations that change
// or delete it. Without a valid row it is an invalid QVariant.
QVariant TFramePrelievoMaterialiProduzione::versionePrelievo() const {
    const int r = gridPrelievi->rigaCorrente();
    return r < 0 || r >= prelievi_.rowCount() ? QVariant() : prelievi_.value(r, "versione");
}

// Without a selected pick the answer is false, so aggiornaComandi has to check separately that a
// pick is present.
bool TFramePrelievoMaterialiProduzione::eseguito() const {
    const int r = gridPrelievi->rigaCorrente();
    return r >= 0 && r < prelievi_.rowCount() && prelievi_.at(r, "prelievo_movimentato").asBoolean();
}

bool TFramePrelievoMaterialiProduzione::riversato() const {
    const int r = gridPrelievi->rigaCorrente();
    return r >= 0 && r < prelievi_.rowCount() && prelievi_.at(r, "prelievo_riversato").asBoolean();
}

// Loads everything for a commessa and can be called again for the same one, as cxButton1Click does
// to refresh the page. The combos of stores and areas are filled before the picks, because
// mostraPrelievo, called through ricaricaPrelievi, selects values in them.
void TFramePrelievoMaterialiProduzione::CaricaPrelieviCommessa(const QString& codiceCommessa,
                                                               const Decimal& quantitaTotale) {
    Connection& db = ConnessionePrincipale();
    commessa_ = codiceCommessa;
    quantita_ = quantitaTotale;
    fpmRiempi(lkMagazzinoDestinazione,
              db.query("SELECT codice_magazzino FROM magazzini WHERE magazzino_stoccaggio OR magazzino_working_progress"
                       " ORDER BY codice_magazzino"),
              "codice_magazzino", "codice_magazzino");
    fpmRiempi(lkAreaDestinazione,
              db.query("SELECT codice_area, codice_area || ' - ' || coalesce(nome_area, '') AS testo FROM aree"
                       " ORDER BY codice_area"),
              "codice_area", "testo");
    pnlCodice->setVisible(false);
    // With 0, which IdPrelievo() uses for no pick, no particular one is asked for and the last of
    // the list is shown.
    ricaricaPrelievi(0);
    allestimenti_ = db.query("SELECT a.id_allestimento, a.fase, a.codice_commessa, a.stato,"
                             " CASE a.stato WHEN 0 THEN 'ATTIVO' WHEN 1 THEN 'IN MODIFICA'"
                             "  WHEN 2 THEN 'IN DISALLESTIMENTO' WHEN 3 THEN 'DISALLESTITO' END AS testo_stato"
                             " FROM allestimenti a WHERE a.codice_commessa = :c ORDER BY a.fase, a.id_allestimento",
                             {{"c", commessa_}});
    // The row set was assigned directly and not through the model, so the model has to be told
    // before a row is selected.
    gridAllestimenti->modello()->aggiorna();
    if (!allestimenti_.isEmpty() && gridAllestimenti->rigaCorrente() < 0) gridAllestimenti->impostaRigaCorrente(0);
    // Called explicitly because the current row can keep its number while the setup at that
    // position has changed, and then the row signal cannot be relied on to refresh the details.
    mostraAllestimento();
    // Lists the phases that have at least one article. EXISTS keeps a phase with several articles
    // on a single row, where a join would repeat it.
    const RowSet fasi = db.query("SELECT x.fase, coalesce(x.descrizione_fase, '') AS descrizione_fase"
                                 " FROM attivita_x_commessa x WHERE x.codice_commessa = :c"
                                 " AND EXISTS (SELECT 1 FROM articoli_x_commessa r"
                                 " WHERE r.codice_commessa = x.codice_commessa AND r.fase = x.fase) ORDER BY x.fase",
                                 {{"c", commessa_}});
    {
        // Clearing and filling would fire currentIndexChanged before the descriptions are stored:
        // the first addItem already selects item 0, while its description arrives with
        // setItemData. The signals are held back, and the label is set by hand after the block.
        const QSignalBlocker blocco(lkFasiCommessa);
        lkFasiCommessa->clear();
        for (int i = 0; i < fasi.rowCount(); ++i) {
            lkFasiCommessa->addItem(QString::number(fasi.at(i, "fase").asInteger()), fasi.at(i, "fase").value());
            lkFasiCommessa->setItemData(i, fasi.at(i, "descrizione_fase").asString(), RuoloDescrizioneFase);
        }
        lkFasiCommessa->setCurrentIndex(fasi.isEmpty() ? -1 : 0);
    }
    lblDescrizioneFase->setText(fasi.isEmpty() ? QString() : fasi.at(0, "descrizione_fase").asString());
    costruisciMenuMagazzini();
}

void TFramePrelievoMaterialiProduzione::MostraComandiPrelievo() {
    for (QPushButton* b : {btnNuovoPrelievo, btnConfermaPrelievo, btnEliminaPrelievo, btnRiversaPrelievo})
        b->setVisible(true);
}

// Rebuilds the export and import menus with one entry for each automatic store, so stores added
// since the last load appear.
void TFramePrelievoMaterialiProduzione::costruisciMenuMagazzini() {
    const RowSet m = ConnessionePrincipale().query("SELECT nome_magazzino FROM magazzini_automatici ORDER BY 1");
    for (QToolButton* b : {btnEsportaListaMA, btnImportaListaMA}) {
        // This runs at each load, so the previous menu is removed first; on the first run there is
        // none and deleting a null pointer does nothing.
        delete b->menu();
        auto* menu = new QMenu(b);
        const bool importa = b == btnImportaListaMA;
        for (int i = 0; i < m.rowCount(); ++i) {
            const QString nome = m.at(i, "nome_magazzino").asString();
            // The name and the direction are captured by value, since the action fires long after
            // the loop has ended. The inner lambda can capture by reference because protetto runs
            // it at once.
            connect(menu->addAction(nome), &QAction::triggered, this,
                    [this, nome, importa] { protetto([&] { eseguiMagazzinoAutomatico(nome, importa); }); });
        }
        b->setMenu(menu);
    }
}

// Reloads the picks and selects the one with the given id, or the last when it is not found: with
// three rows and an unknown id, row 2 becomes current. A new pick not yet saved exists just as a
// row in prelievi_, so it disappears with the replaced contents.
void TFramePrelievoMaterialiProduzione::ricaricaPrelievi(int idDaMostrare) {
    gridPrelievi->modello()->sostituisci(pm::prelieviCommessa(ConnessionePrincipale(), commessa_));
    int riga = prelievi_.rowCount() - 1;
    for (int i = 0; i < prelievi_.rowCount(); ++i)
        if (prelievi_.at(i, "id_prelievo").asInteger() == idDaMostrare) riga = i;
    if (riga >= 0) gridPrelievi->impostaRigaCorrente(riga);
    // Runs for an empty list too, to clear the lines and disable the commands, and covers the case
    // where the current row keeps its number and its change is not signalled.
    mostraPrelievo();
}

void TFramePrelievoMaterialiProduzione::ricaricaLista() {
    gridListaArticoli->modello()->sostituisci(pm::listaArticoliPrelevati(ConnessionePrincipale(), IdPrelievo()));
}

// Brings the page in line with the selected pick. It can run twice for one selection, from the row
// signal and from a direct call, so it must stay repeatable and must not write to the database.
void TFramePrelievoMaterialiProduzione::mostraPrelievo() {
    ricaricaLista();
    const int r = gridPrelievi->rigaCorrente();
    if (r >= 0 && r < prelievi_.rowCount()) {
        fpmSeleziona(lkAreaDestinazione, prelievi_.at(r, "codice_area_destinazione").asString());
        fpmSeleziona(lkMagazzinoDestinazione, prelievi_.at(r, "codice_magazzino_destinazione").asString());
        edQtaProduzione->setText(prelievi_.at(r, "quantita_produzione_prelievo").asDecimal().toString());
    }
    // An executed pick has its list generation, reading, insertion and area locked. The reading
    // panel is only hidden here; opening it is left to btnLetturaLottiClick.
    const bool e = eseguito();
    for (QWidget* w : std::initializer_list<QWidget*>{btnGeneraLista, btnLetturaLotti, btnInserisci, lkAreaDestinazione})
        w->setEnabled(!e);
    if (e) pnlCodice->setVisible(false);
    aggiornaComandi();
}

// The visible commands follow the rule of the hidden toolbar: confirm a pick
// not executed, return an executed one not yet returned.
void TFramePrelievoMaterialiProduzione::aggiornaComandi() {
    const bool presente = IdPrelievo() > 0;
    btnConfermaPrelievo->setEnabled(presente && !eseguito());
    btnRiversaPrelievo->setEnabled(presente && eseguito() && !riversato());
    // Deleting is enabled for an executed pick as well; btnPrelievoEliminaClick then refuses with
    // a message that says why.
    btnEliminaPrelievo->setEnabled(presente);
}

// Adds the new pick as a row in memory, without writing to the database. It is saved when
// btnGeneraListaClick passes it to generaLista, and a reload before that drops it.
void TFramePrelievoMaterialiProduzione::actNuovoPrelievoExecute() {
    Connection& db = ConnessionePrincipale();
    // Read before the row is appended, so that an error here leaves the list of picks unchanged.
    const QString magazzino = pm::magazzinoPrelievi(db);
    const int r = prelievi_.appendRow();
    prelievi_.setValue(r, "id_prelievo", pm::IdProvvisorio);
    prelievi_.setValue(r, "data_e_ora", db.adesso());
    prelievi_.setValue(r, "codice_commessa", commessa_);
    prelievi_.setValue(r, "prelievo_movimentato", false);
    prelievi_.setValue(r, "prelievo_riversato", false);
    prelievi_.setValue(r, "codice_magazzino_destinazione", magazzino);
    prelievi_.setValue(r, "quantita_produzione_prelievo", QVariant::fromValue(quantita_));
    // The cells were set directly on the row set, so the model has to learn of the new row before
    // it can be made current.
    gridPrelievi->modello()->aggiorna();
    gridPrelievi->impostaRigaCorrente(r);
    mostraPrelievo();
    edQtaProduzione->setText(quantita_.toString());
    lkMagazzinoDestinazione->setEnabled(false);
}

// Asks for the phases, then for confirmation if lines would be lost, and has generaLista build the
// list from the header fields on screen. Cancelling either question leaves the pick as it is.
void TFramePrelievoMaterialiProduzione::btnGeneraListaClick() {
    Connection& db = ConnessionePrincipale();
    const int id = IdPrelievo();
    if (id == 0) return;
    TFormScelteListBoxCheck* scelte = FormScelteListBoxCheck();
    scelte->lvScelte->Svuota();
    // Offers the phases of this commessa that belong to the chosen area and have articles, so a
    // change of area before pressing the button changes the choices.
    scelte->CaricaScelte("SELECT x.fase, x.fase || ' ' || x.codice_attivita || ' - ' || coalesce(x.descrizione_fase, '')"
                         "  FROM attivita_x_commessa x JOIN attivita a ON a.codice_attivita = x.codice_attivita"
                         " WHERE x.codice_commessa = :c AND x.codice_area = :area"
                         "   AND EXISTS (SELECT 1 FROM articoli_x_commessa r"
                         "                WHERE r.codice_commessa = x.codice_commessa AND r.fase = x.fase)"
                         " ORDER BY x.fase",
                         true, {{"c", commessa_}, {"area", lkAreaDestinazione->currentData().toString()}});
    if (scelte->MostraModale() != QDialog::Accepted) return;
    const QStringList fasi = scelte->ScelteSelezionate();
    // A provisional pick is not in the database, so it is not searched for components. The
    // question appears when a stored pick already has lines that the new calculation would
    // replace.
    if (id != pm::IdProvvisorio && pm::haComponenti(db, id) &&
        Dlg::MessaggioDlg("Eliminare la Lista corrente e ricalcolare la lista di prelievo?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    pm::Testata t;
    t.idPrelievo = id;
    // A provisional pick has no stored version to compare with, so the field keeps its default.
    if (id != pm::IdProvvisorio) t.versione = versionePrelievo();
    t.codiceCommessa = commessa_;
    t.codiceArea = lkAreaDestinazione->currentData().toString();
    t.magazzinoDestinazione = lkMagazzinoDestinazione->currentData().toString();
    t.quantitaProduzione = fpmDecimale(edQtaProduzione);
    // generaLista returns the id of the pick it wrote. A new pick exchanges its provisional id for
    // that one here, and the reload selects it.
    ricaricaPrelievi(pm::generaLista(db, t, fasi));
}

void TFramePrelievoMaterialiProduzione::btnLetturaLottiClick() {
    pnlCodice->setVisible(true);
    edCodice->setFocus();
}

// Handles Enter in the code field: interprets the code, lists the stores with its stock, and finds
// the line it belongs to. A listed article gets a proposed quantity; an alternative only moves the
// grid to its parent article; anything else gives a message.
void TFramePrelievoMaterialiProduzione::edCodiceInvio() {
    Connection& db = ConnessionePrincipale();
    // The previous reading is passed in and replaced by the result, so the meaning of a code can
    // depend on the one read before it.
    lettura_ = pm::leggiCodice(db, edCodice->text().trimmed(), lettura_);
    // Filling and selecting would fire currentIndexChanged and start proponiQuantita on a
    // half-filled list. The signals stay blocked until the store is settled, and the proposal is
    // then made once, below.
    lkMagazzino->blockSignals(true);
    stato_ = pm::statoMagazzini(db, lettura_.codiceArticolo, lettura_.idLotto);
    fpmRiempi(lkMagazzino, stato_, "codice_magazzino", "codice_magazzino");
    const QString proprio = KvaDBUtils::GetMagazzinoDestinazioneArticolo(db, lettura_.codiceArticolo);
    // Prefers the article's own destination store. If that store is not in the list, the combo
    // stays on the first item, which Qt selects when an empty combo is filled.
    if (lkMagazzino->findData(proprio) >= 0) fpmSeleziona(lkMagazzino, proprio);
    lkMagazzino->blockSignals(false);
    if (lista_.locate("codice_articolo", lettura_.codiceArticolo)) {
        proponiQuantita();
    } else {
        // The empty article code asks for alternatives without fixing a parent. The loop stops at
        // the first row with the code that was read, and that row names the parent to look for in
        // the list.
        const RowSet alt = pm::alternativi(db, IdPrelievo(), commessa_, QString());
        int padre = -1;
        for (int i = 0; i < alt.rowCount() && padre < 0; ++i)
            if (alt.at(i, "codice_articolo").asString() == lettura_.codiceArticolo) padre = i;
        if (padre >= 0 && lista_.locate("codice_articolo", alt.at(padre, "codice_articolo_padre").asString()))
            gridListaArticoli->impostaRigaCorrente(lista_.cursore());
        else
            fpmMessaggio("Articolo non trovato in distinta");
    }
    edQtaPrelevata->setFocus();
}

// Proposes the quantity to pick, either the needed one from the list or the stock of the selected
// store. It is called after a reading and whenever the calculation choice or, with "Giacente", the
// store changes.
void TFramePrelievoMaterialiProduzione::proponiQuantita() {
    // The radio buttons and the store can change before any code has been read; there is nothing
    // to propose then.
    if (lettura_.codiceArticolo.isEmpty()) return;
    const QString magazzino = lkMagazzino->currentData().toString();
    // The outer coalesce covers a store that is not found, or none selected: the inner query gives
    // no row, hence null, which becomes false.
    const bool wip = ConnessionePrincipale().scalar<bool>(
        "SELECT coalesce((SELECT magazzino_working_progress FROM magazzini WHERE codice_magazzino = :m), false)",
        {{"m", magazzino}});
    // The needed quantity is used for a work in progress store, for "Richiesta" and for a reading
    // without a lot. In the remaining case, a lot in an ordinary store with "Giacente", the stock
    // is proposed.
    if (wip || rbRichiesta->isChecked() || lettura_.idLotto == 0) {
        // The line of the lot is tried first, and the article is searched only if that fails. The
        // short circuit also leaves the cursor of lista_ on the line found, which the grid and
        // field() use below.
        const bool trovata = (lettura_.idLotto > 0 && lista_.locate("id_lotto_materiale", lettura_.idLotto)) ||
                             lista_.locate("codice_articolo", lettura_.codiceArticolo);
        if (!trovata) throw EKvaValidation("Impossibile individuare Articolo: " + lettura_.codiceArticolo);
        gridListaArticoli->impostaRigaCorrente(lista_.cursore());
        edQtaPrelevata->setText(lista_.field("quantita_necessaria").asDecimal().toString());
        return;
    }
    const int r = lkMagazzino->currentIndex();
    // Item i of the combo is row i of stato_, because fpmRiempi filled it in that order. With no
    // store selected the proposal is 0.
    edQtaPrelevata->setText(r < 0 ? QString("0") : stato_.at(r, "quantita_giacente").asDecimal().toString());
}

// Checks the quantity against the stock, writes the line, and prints a label if asked. The fields
// are cleared after a successful write, ready for the next code.
void TFramePrelievoMaterialiProduzione::btnInserisciClick() {
    Connection& db = ConnessionePrincipale();
    const Decimal quantita = fpmDecimale(edQtaPrelevata);
    const int r = lkMagazzino->currentIndex();
    // No selected store counts as no stock, so any quantity above 0 is refused. With 10 in stock,
    // 10 passes and 12 is refused.
    const Decimal giacente = r < 0 ? Decimal(0) : stato_.at(r, "quantita_giacente").asDecimal();
    if (quantita > giacente)
        throw EKvaValidation("Impossibile prelevare un quantità maggiore di quella disponibile!\r\nAllineare le quantità!!!");
    const QString codice = edCodice->text().trimmed();
    // The code is interpreted again from the text now in the field, starting from a reading that
    // holds just that code, so what was read before does not influence the line written.
    const pm::Lettura l = pm::leggiCodice(db, codice, {codice, 0, false});
    try {
        pm::inserisciRiga(db, IdPrelievo(), l, quantita, lkMagazzino->currentData().toString());
    } catch (const std::exception& e) {
        // The fields stay as typed and no label is printed.
        fpmMessaggio("Errore Inserimento Articolo Prelevato: " + fpmTestoErrore(e));
        return;
    }
    edCodice->clear();
    edQtaPrelevata->clear();
    edCodice->setFocus();
    ricaricaLista();
    if (ckRistampaLotto->isChecked() && l.daLotto) {
        // The lot number follows a prefix of two characters: for "XX 45", mid(2) gives " 45",
        // which is trimmed and becomes 45. This holds for lot codes, hence the test on daLotto.
        const int lotto = codice.mid(2).trimmed().toInt();
        stampaEtichetta(lotto, quantita);
    }
}

// Shared by the insertion and the reprint button. The service is looked up at each call and
// skipped if it is not registered, so inserting a line works without labels.
void TFramePrelievoMaterialiProduzione::stampaEtichetta(int idLotto, const Decimal& quantita) {
    const auto servizio = registroFinestre().servizio<FpmFirmaEtichetta>(FpmServizioEtichetta);
    if (servizio) servizio(idLotto, IdPrelievo(), ckPreview->isChecked(), quantita);
}

void TFramePrelievoMaterialiProduzione::btnEliminaArticoloClick() {
    const int r = gridListaArticoli->rigaCorrente();
    // A line without id_dettaglio_prelievo has no detail row to delete, so the command ends
    // without a message.
    if (r < 0 || lista_.at(r, "id_dettaglio_prelievo").isNull()) return;
    try {
        pm::eliminaRiga(ConnessionePrincipale(), lista_.at(r, "id_dettaglio_prelievo").asInteger());
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore! " + fpmTestoErrore(e), Dlg::TipoAttenzione, Dlg::Ok);
    }
    // Done after an error as well, so the grid shows what the database holds. The same position is
    // then selected again: after deleting row 3 the line that followed it becomes current, and
    // nothing is selected here if row 3 was the last.
    ricaricaLista();
    if (r < lista_.rowCount()) gridListaArticoli->impostaRigaCorrente(r);
}

void TFramePrelievoMaterialiProduzione::btnStamLottoParelievoClick() {
    const int r = gridListaArticoli->rigaCorrente();
    if (r < 0) return;
    const Campo lotto = lista_.at(r, "id_lotto_materiale");
    // Lines without a lot have null or 0 here, and a label needs a lot number.
    if (lotto.isNull() || lotto.asInteger() == 0) {
        fpmMessaggio("E' possibile Stampare etichette di soli \"Lotti\"");
        return;
    }
    stampaEtichetta(lotto.asInteger(), lista_.at(r, "quantita_lotto").asDecimal());
}

// Prints the lines of the pick with their alternatives and the header. The lines come from lista_
// as shown on screen, while the alternatives and the header are read again from the database.
void TFramePrelievoMaterialiProduzione::btnStampaElencoClick() {
    if (!owner_) return;
    Connection& db = ConnessionePrincipale();
    const RowSet alternativi = pm::alternativi(db, IdPrelievo(), commessa_, QString());
    const RowSet testata =
        db.query("SELECT * FROM prelievi_x_produzione WHERE id_prelievo = :id", {{"id", IdPrelievo()}});
    report_.ImpostaDataset("frElencoArticoli", &lista_);
    report_.ImpostaDataset("dsListaArticoliAlternativi", &alternativi);
    report_.ImpostaDataset("frPrelievoCommessa", &testata);
    owner_->StampaReport(&report_, "elenco_articoli_prelievo.fr3", false, true);
    // These two row sets are local, while report_ lives on with the frame, so their pointers are
    // removed before the function returns. lista_ is a member and can stay set.
    report_.ImpostaDataset("dsListaArticoliAlternativi", nullptr);
    report_.ImpostaDataset("frPrelievoCommessa", nullptr);
}

void TFramePrelievoMaterialiProduzione::btnPrelievoEliminaClick() {
    const int id = IdPrelievo();
    if (id == 0) return;
    // The button is enabled for executed picks too, so the refusal happens here, before the
    // question; protetto passes the exception on to be shown.
    if (eseguito()) throw EKvaValidation("Impossibile Eliminare prelievo movimentato");
    if (Dlg::MessaggioDlg("Eliminare il prelievo " + QString::number(id) + "?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // The version goes along with the id, so the deletion refers to the pick as it was loaded in
    // the list.
    pm::eliminaPrelievo(ConnessionePrincipale(), id, versionePrelievo());
    ricaricaPrelievi(0);
}

// Executes the movements of a stored pick after confirmation. A provisional pick is left out
// because it is not in the database yet.
void TFramePrelievoMaterialiProduzione::btnPrelievoEseguiClick() {
    const int id = IdPrelievo();
    if (id == 0 || id == pm::IdProvvisorio) return;
    if (Dlg::MessaggioDlg("Confermare Prelievo ed effettuare i movimenti?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
        Dlg::EsitoSi)
        return;
    try {
        pm::eseguiPrelievo(ConnessionePrincipale(), id, versionePrelievo());
    } catch (const std::exception& e) {
        fpmMessaggio("Errore Applicazione Prelievo: " + fpmTestoErrore(e));
    }
    // Runs after success and after an error: in both cases the list takes the current state and
    // version of the pick, and the same pick stays selected.
    ricaricaPrelievi(id);
}

void TFramePrelievoMaterialiProduzione::btnPrelievoRiversaClick() {
    const int id = IdPrelievo();
    if (id == 0 || id == pm::IdProvvisorio) return;
    auto* f = new TFormRiversamentoPrelievi(this);
    // The return window is not modal, so the user may select another pick while it is open. The id
    // is captured by value to come back to the pick that was returned, and the connection is made
    // before the window opens.
    connect(f, &TFormRiversamentoPrelievi::confermato, this, [this, id] { protetto([this, id] { ricaricaPrelievi(id); }); });
    f->ApriRiversamento(id);
}

// Each automatic store has its own export and import procedures, whose names are read from its row
// in magazzini_automatici. The procedure receives the id of the current pick and its result is
// shown to the user.
void TFramePrelievoMaterialiProduzione::eseguiMagazzinoAutomatico(const QString& nomeMagazzino, bool importa) {
    Connection& db = ConnessionePrincipale();
    const int id = IdPrelievo();
    const RowSet m = db.query("SELECT sp_export_prelievo, sp_import_prelievo FROM magazzini_automatici"
                              " WHERE nome_magazzino = :n",
                              {{"n", nomeMagazzino}});
    if (m.isEmpty() || id == 0) return;
    const QString procedura = m.at(0, importa ? "sp_import_prelievo" : "sp_export_prelievo").asString();
    fpmMessaggio(pm::eseguiProceduraMagazzino(db, procedura, id));
    // The import path reloads the pick, to show the lines as the procedure left them.
    if (importa) ricaricaPrelievi(id);
}

// Creates the setup for the selected phase after confirmation. The phase number comes from the
// item data, while the question uses the texts on screen.
void TFramePrelievoMaterialiProduzione::cxButton1Click() {
    if (lkFasiCommessa->currentIndex() < 0) return;
    const int fase = lkFasiCommessa->currentData().toInt();
    if (Dlg::MessaggioDlg("Creare allestimento per fase: " + lkFasiCommessa->currentText() + " - " +
                              lblDescrizioneFase->text() + " ?",
                          Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Kept by position because the reload below replaces allestimenti_ as a whole.
    const int prima = gridAllestimenti->rigaCorrente();
    try {
        pm::creaAllestimento(ConnessionePrincipale(), commessa_, fase);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore! " + fpmTestoErrore(e), Dlg::TipoAttenzione, Dlg::Ok);
    }
    // The reload follows an error too, and refreshes the picks and phases along with the setups.
    // The previous row is restored if it still lies within the new list.
    CaricaPrelieviCommessa(commessa_, quantita_);
    if (prima >= 0 && prima < allestimenti_.rowCount()) gridAllestimenti->impostaRigaCorrente(prima);
}
