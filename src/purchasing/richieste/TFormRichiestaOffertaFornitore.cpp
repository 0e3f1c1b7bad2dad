/*
 * Drives the window where a supplier's request for quotation is edited, printed, mailed and
 * cloned. The widgets work on one in-memory copy, dati_: the header fields write to its testata,
 * the grid to its righe, and the richieste_offerta functions hold the rules for prices, numbering
 * and storage. A change in a cell or field passes through those rules, refreshes the view and
 * marks the window as modified. Opening, inserting, saving and deleting are steered by the
 * TFormDocumento base, which calls the hooks near the end of the code. The registries at the sides
 * open requests and supply suppliers and articles to drop on the header or the grid.
 */
#include "purchasing/richieste/TFormRichiestaOffertaFornitore.h"
#include "core/grid/PulsanteCella.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/ControlliEdit.h"
#include "core/InvioDocumenti.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFormKanvatra.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/controlli/GrigliaCampi.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/KvaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include "purchasing/ordini/OrdiniFornitore.h"
#include "purchasing/ordini/TestataFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <optional>

namespace Dlg = KvaMessageDialog;
namespace rdo = richieste_offerta;

namespace {
// Ties the button column declared in creaRighe to the click handler attached by
// pulsanteCella::ImpostaColonna, so both must use this same name.
const QString ColonnaApriArticolo = QStringLiteral("apri_articolo");
// The supplier's answer: price, minimum order and lead time.
const QString StileRisposta = QStringLiteral("cxStyleRigaProposta");
}  // namespace

namespace rof = righe_ordine_fornitore;
using gestione::ChiaveProvvisoria;

// The order of construction matters. The lists and legami_ must exist before creaTestata and
// creaRighe, which use them directly, and each of those two creates the group box that the
// findChild right after it looks up. impostaFormatoPrezzo needs the grid's columns, and the empty
// state is opened last, when the widgets it may show are all there.
TFormRichiestaOffertaFornitore::TFormRichiestaOffertaFornitore(QWidget* owner)
    : TFormDocumento(owner), revisioni_(ConnessionePrincipale(), [this](int r) {
          // The index comes from the grid and can be out of step with the RowSet, for example -1
          // with no row, so an index outside the lines yields an empty article code instead of
          // reading past the end.
          return r >= 0 && r < dati_.righe.rowCount() ? dati_.righe.at(r, "codice_articolo").asString() : QString();
      }) {
    setObjectName("TFormRichiestaOffertaFornitore");
    setWindowTitle("Richiesta Offerta Fornitore");
    // Closing the window destroys it, so a pointer kept elsewhere is no longer valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    Connection& db = ConnessionePrincipale();
    fornitori_ = ListaLookup::crea(db,
                                   "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori"
                                   " WHERE fornitore AND soggetto_attivo ORDER BY nome_soggetto",
                                   "codice_soggetto", "nome_soggetto");
    utenti_ = listaUtenti();
    articoli_ = ListaLookup::crea(db,
                                  "SELECT codice_articolo, descrizione_articolo, codice_unita_misura FROM articoli"
                                  " ORDER BY codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    legami_ = new LegameCampi(this);
    regola_ = rof::leggiRegolaDescrizione(db);
    // Must be read before creaRighe, which decides from it which brand columns to show. The value
    // is put in upper case first, so "true" and "TRUE" both switch brands on, while another value
    // such as "1" leaves them off.
    const QString marche = KvaDBUtils::GetValoreConfigurazione(db, "GESTIONE_MARCHE", "ACQUISTI", "*").toUpper();
    GestioneMarche = marche == "TRUE";

    auto* layout = colonnaDocumento();
    creaTestata();
    layout->addWidget(findChild<QGroupBox*>("dpIntestazione"));
    creaRighe();
    layout->addWidget(findChild<QGroupBox*>("dpRighe"), 1);
    rdo::impostaSalvataggio(Salvataggio(), dati_);
    // The document keeps the address of dati_.testata. Loading may replace the content of that
    // RowSet, as actStampaExecute does by assigning to it, but the object itself must stay where
    // it is for the life of the window.
    dichiaraDocumento(testata_fornitore::documento(&rdo::TipoRichiestaOfferta, &dati_.testata,
                                                   "Richiesta Offerta Fornitore", "Richiesta Offerta Fornitore",
                                                   editCodiceFornitore));
    collegaLegami(legami_);
    creaAzioni();
    creaRegistri();
    ApplicaDiritti();
    impostaFormatoPrezzo();

    apriVuota();
}

// The grid holds a pointer to dati_.righe, a member that is destroyed before QWidget deletes its
// child widgets. Unhooking here keeps the grid from reading lines that are already gone.
TFormRichiestaOffertaFornitore::~TFormRichiestaOffertaFornitore() { sganciaGriglie(); }

// ---- building --------------------------------------------------------------------------

void TFormRichiestaOffertaFornitore::creaTestata() {
    Intestazione t = creaIntestazione("Intestazione Richiesta Offerta");
    QGroupBox* box = t.box;
    QGridLayout* g = t.griglia;
    GrigliaCampi& campi = t.campi;
    auto combo = t.fabbrica<QComboBox>();
    const auto apertura = testata_fornitore::creaCampiApertura(box, "editIdRichiesta", "editDataRichiesta");
    editIdRichiesta = apertura.id;
    editDataRichiesta = apertura.data;
    editRelatore = apertura.relatore;
    editCodiceFornitore = apertura.codiceFornitore;
    editRagSociale = combo("editRagSociale");
    editRagSociale->setMinimumContentsLength(20);
    editReferente = combo("editReferente");
    editReferente->setEditable(true);
    editTelefono = new QLabel(box);
    editTelefono->setObjectName("editTelefono");
    // referenti_ works on these two widgets, so they must be assigned before collega connects them
    // below and before the first mostraTestata fills them.
    referenti_.combo = editReferente;
    referenti_.telefono = editTelefono;
    ckMostraTutteMarche = new QCheckBox("Mostra tutte le Marche", box);
    ckMostraTutteMarche->setObjectName("ckMostraTutteMarche");
    // Set before the toggled signal is connected further down. The handler ends in rigaCorrente,
    // which uses gridRighe, and the grid does not exist until creaRighe has run.
    ckMostraTutteMarche->setChecked(true);
    // True while the window itself is filling fields. The linked fields and the memos are filled
    // by separate means, hence the two flags; the memos consult both, so that showing a stored
    // text is not taken for typing.
    const auto caricando = [this] { return legami_->caricando() || caricandoMemo_; };
    memoDescrizione = creaMemoTestata(box, "memoDescrizione", "descrizione_testata", dati_.testata, caricando);
    memoDescrizione->setMaximumHeight(50);

    testata_fornitore::posaCampiApertura(apertura, campi, *legami_, utenti_, "id_richiesta_offerta_fornitore",
                                         "ID Richiesta", "data_richiesta_offerta", "relatore_richiesta_offerta",
                                         editRagSociale);
    campi.posa("Ref. Fornitore", editReferente);
    campi.posa("Tel", editTelefono);
    btnApriFornitore = new TbtnShortCut(box, editCodiceFornitore, [this](TbtnShortCut*) {
        eseguiProtetto([this] { apriFornitore(); });
    });
    btnApriFornitore->setObjectName("btnApriFornitore");
    g->addWidget(ckMostraTutteMarche, campi.rigaSuccessiva(), 0, 1, 2);
    // The checkbox was added to the grid layout directly, not through campi, so the position is
    // moved past its row by hand. Without this the heading memo would land on the same row.
    campi.vaiARiga(campi.rigaSuccessiva() + 1);
    campi.posa("Intestazione", memoDescrizione, 5);
    // The name is the text and the supplier code the item data. The selection handler below reads
    // the code back, so two suppliers with the same name remain distinct.
    for (int i = 0; i < fornitori_->count(); ++i)
        editRagSociale->addItem(Campo(fornitori_->descrizione(i)).asString(), fornitori_->codice(i));

    auto* note = new QDockWidget("Note", this);
    note->setObjectName("dpNote");
    memoNote = creaMemoTestata(note, "memoNote", "note", dati_.testata, caricando);
    note->setWidget(memoNote);
    addDockWidget(Qt::BottomDockWidgetArea, note);

    connect(legami_, &LegameCampi::modificato, this, [this] { modificato(); });
    // ImpostaFornitore ends up in mostraTestata, which writes the code back into this same field.
    // The test on caricando keeps that refill from starting another round, and without a header
    // there is nothing to receive the code.
    testata_fornitore::collegaCodiceFornitore(
        editCodiceFornitore, this, [this] { return !legami_->caricando() && !dati_.testata.isEmpty(); },
        [this](const QString& codice) { eseguiProtetto([=, this] { ImpostaFornitore(codice); }); });
    connect(ckMostraTutteMarche, &QCheckBox::toggled, this,
            [this] { eseguiProtetto([this] { aggiornaListaMarche(); }); });
    // activated is emitted for a choice made by the user, not for setCurrentIndex. That lets
    // mostraNuovo and dopoRegistro clear the combo without changing the supplier of the request.
    connect(editRagSociale, &QComboBox::activated, this, [this](int i) {
        if (dati_.testata.isEmpty() || i < 0) return;
        eseguiProtetto([=, this] { ImpostaFornitore(Campo(editRagSociale->itemData(i)).asString()); });
    });
    referenti_.collega(this, dati_.testata, [this] { return legami_->caricando(); }, [this] { modificato(); });
    const QStringList sorgenti = {"FrameRegistroSpallaFornitori"};
    for (QWidget* w : {static_cast<QWidget*>(editCodiceFornitore), static_cast<QWidget*>(editRagSociale)})
        new RilascioRegistro(w, [this](const PayloadRegistro& p) { return rilascioFornitore(p); }, sorgenti);
}

void TFormRichiestaOffertaFornitore::creaRighe() {
    auto* box = new QGroupBox("Righe Richiesta Offerta", AreaGestione());
    box->setObjectName("dpRighe");
    auto* riga = new QHBoxLayout(box);
    creaGrigliaRighe(box, riga, gridRighe, FrameNavBarGrigliaRighe);

    collegaGriglia(gridRighe, &dati_.righe);
    // The grid asks for the brands by row, and the callback rebuilds marche_ for that row before
    // returning it, because the choice depends on the row's article, the supplier and the checkbox
    // in the header.
    const auto [marca, nomeMarca] = testata_fornitore::colonneMarca(GestioneMarche, [this](int r) {
        aggiornaListaMarche(r);
        return marche_;
    });
    std::vector<ColonnaGriglia> c = {
        {.campo = "id_richiesta_offerta_fornitore", .didascalia = "ID", .modificabile = false, .visibile = false},
        {.campo = "numero_riga", .didascalia = "Riga", .modificabile = false, .visibile = false},
        testata_fornitore::colonnaArticolo(articoli_, "Descrizione Articolo"),
        {.campo = "revisione_articolo", .didascalia = "Rev", .larghezza = 35, .lookup = revisioni_.lookup()},
        {.campo = ColonnaApriArticolo, .didascalia = "", .modificabile = false, .larghezza = 24},
        marca,
        nomeMarca,
        {.campo = "codice_costruttore", .didascalia = "Part Number Costruttore", .visibile = GestioneMarche,
         .larghezza = 90},
        {.campo = "codice_articolo_fornitore", .didascalia = "Codice Articolo Fornitore", .larghezza = 100},
        {.campo = "descrizione_aggiuntiva", .didascalia = "Descrizione", .larghezza = 220},
        {.campo = "codice_unita_misura", .didascalia = "UM", .modificabile = false, .larghezza = 35},
        {.campo = "quantita", .didascalia = "Quantità", .larghezza = 60,
         .formato = {.maschera = " ,0.####;- ,0.####"}},
        {.campo = "data_consegna_prevista", .didascalia = "Data Consegna Richiesta", .larghezza = 90},
        {.campo = "prezzo_unitario", .didascalia = "Prezzo Unitario", .larghezza = 80, .formato = {.valuta = true},
         .stile = StileRisposta},
        {.campo = "sub_totale", .didascalia = "Totale", .modificabile = false, .larghezza = 80},
        {.campo = "quantita_ordinabile", .didascalia = "Qta Min Ordine", .larghezza = 70, .stile = StileRisposta},
        {.campo = "lead_time_consegna", .didascalia = "Lead Time", .larghezza = 60, .stile = StileRisposta},
    };
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaColonne(c);
    // The line total is worked out from the row when it is shown and is not typed, so it follows
    // quantity and price. A quantity of 3 at 12.50 shows 37.50; with either of them empty it is 0.
    testata_fornitore::mostraTotaleRiga(gridRighe, "sub_totale", [this](int r) {
        return rdo::subTotale(dati_.righe.value(r, "quantita"), dati_.righe.value(r, "prezzo_unitario"));
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // Applies the rule that belongs to the changed field, then numbers the line and redraws it.
    // The captures are by reference, which holds as long as eseguiProtetto runs the function
    // before it returns. postaRiga runs for any field, so a line gets its number at the first edit
    // whichever cell that is.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int r, const QString& campo) {
        if (r < 0 || r >= dati_.righe.rowCount()) return;
        eseguiProtetto([&] {
            if (campo == "quantita")
                rdo::impostaQuantita(ConnessionePrincipale(), dati_, r, dati_.righe.value(r, "quantita"));
            if (campo == "codice_articolo") {
                // ImpostaArticoloRiga takes no row and works on the current one, so the edited row
                // has to be made current first. Otherwise the article's data could be written to
                // another line.
                gridRighe->impostaRigaCorrente(r);
                ImpostaArticoloRiga(dati_.righe.value(r, "codice_articolo"));
            }
            if (campo == "codice_marca")
                rof::ImpostaMarcaRiga(ConnessionePrincipale(), dati_.righe, dati_.codiceFornitore(), r,
                                      dati_.righe.at(r, "codice_articolo").asString(),
                                      dati_.righe.at(r, "codice_marca").asString(), regola_);
            rdo::postaRiga(dati_, r);
            gridRighe->modello()->rigaCambiata(r);
        });
    });
    // The list of revisions belongs to one article at a time, so it is reloaded for the article of
    // the row being entered. When the grid has no valid row the previous list stays.
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        if (const int r = rigaCorrente(); r >= 0) revisioni_.carica(dati_.righe.at(r, "codice_articolo").asString());
    });
    // The handler ignores its second argument: a dropped article goes to a line added through
    // aggiungiRiga, not to the row under the pointer.
    gridRighe->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioArticoli(p); });
    pulsanteCella::ImpostaColonna(gridRighe, ColonnaApriArticolo,
                                  [this](int r) { eseguiProtetto([this, r] { apriArticolo(r); }); });
    FrameNavBarGrigliaRighe->ImpostaGriglia(gridRighe);
    auto* bar = FrameNavBarGrigliaRighe;
    comandiBarraRighe(bar, [this] { aggiungiRiga(); }, [this] { eliminaRiga(); });
    actCopiaData = bar->nbiAusiliario[0];
    actCopiaData->setObjectName("actCopiaData");
    actCopiaData->setText("Copia Data");
    actCopiaData->setVisible(true);
    connect(actCopiaData, &QAction::triggered, this, [this] { eseguiProtetto([this] { CopiaData(); }); });
}

void TFormRichiestaOffertaFornitore::creaAzioni() {
    // Each command is built the same way: the object name, the visible text, and a member function
    // called through eseguiProtetto, as the handlers of the other widgets are.
    auto azione = [this](const char* nome, const QString& testo, void (TFormRichiestaOffertaFornitore::*gestore)()) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [this, gestore] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        return a;
    };
    actStampaFax = azione("actStampaFax", "Stampa Fax", &TFormRichiestaOffertaFornitore::actStampaFaxExecute);
    btnInviaEMail = azione("btnInviaEMail", "Invia x e-mail", &TFormRichiestaOffertaFornitore::btnInviaEMailClick);
    btnEsportaXLS =
        azione("btnEsportaXLS", "Esporta Foglio Elettronico", &TFormRichiestaOffertaFornitore::btnEsportaXLSClick);
    btnImportaXLS = azione("btnImportaXLS", "Importa Foglio Elettronico Compilato",
                           &TFormRichiestaOffertaFornitore::btnImportaXLSClick);
    btnClonaRichiestaOfferta = azione("btnClonaRichiestaOfferta", "Clona Richiesta Offerta",
                                      &TFormRichiestaOffertaFornitore::btnClonaRichiestaOffertaClick);

    // "&Nuovo", "&Salva", "&Elimina", "Annulla Modifiche", the menu "Stampe e
    // Report", "Clona Richiesta Offerta".
    actAnnulla->setText("Annulla Modifiche");
    // removeAction takes an action off the toolbar without deleting it. Both are used again below:
    // the print goes into the menu and "Annulla Modifiche" is inserted at a new place.
    barraGestione->removeAction(actStampa);
    barraGestione->removeAction(actAnnulla);
    auto* menu = new QMenu("Stampe e Report", this);
    menu->setObjectName("menuStampeEReport");
    menu->addActions({actStampa, actStampaFax, btnInviaEMail, btnEsportaXLS, btnImportaXLS});
    btnStampeEReport = new QToolButton(barraGestione);
    btnStampeEReport->setObjectName("btnStampeEReport");
    btnStampeEReport->setText("Stampe e Report");
    btnStampeEReport->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnStampeEReport->setIcon(actStampa->icon());
    btnStampeEReport->setPopupMode(QToolButton::InstantPopup);
    btnStampeEReport->setMenu(menu);
    // Read after the removals, so that dopo cannot be an action just taken off. The three
    // insertions below all go before dopo and therefore keep their order: Elimina, X becomes
    // Elimina, Annulla, Stampe e Report, Clona, X. If nothing follows Elimina, or it is not on the
    // bar, dopo is null and Qt appends at the end.
    QList<QAction*> barra = barraGestione->actions();
    const qsizetype elimina = barra.indexOf(actElimina);
    QAction* dopo = elimina >= 0 && elimina + 1 < barra.size() ? barra.at(elimina + 1) : nullptr;
    barraGestione->insertAction(dopo, actAnnulla);
    // The toolbar makes a button for an action when the action is inserted, so the pointer has to
    // be fetched again after the move.
    btnAnnulla = qobject_cast<QToolButton*>(barraGestione->widgetForAction(actAnnulla));
    if (btnAnnulla) btnAnnulla->setObjectName("btnAnnulla");
    btnStampa = btnStampeEReport;   // the toolbar's print button is now the menu's
    QAction* stampe = barraGestione->insertWidget(dopo, btnStampeEReport);
    stampe->setObjectName("actStampeEReport");
    stampe->setText(btnStampeEReport->text());
    barraGestione->insertAction(dopo, btnClonaRichiestaOfferta);
    // Where the print and "Annulla" were, separators meet: one is enough.
    barra = barraGestione->actions();
    // Walks a copy of the action list, so removing from the toolbar does not shift the indexes.
    // Each separator that follows another one is dropped: of three in a row, the third and the
    // second go and the first remains. The loop stops at 1 because each item is compared with the
    // one before it.
    for (qsizetype i = barra.size() - 1; i > 0; --i)
        if (barra.at(i)->isSeparator() && barra.at(i - 1)->isSeparator()) barraGestione->removeAction(barra.at(i));
}

// Replaces the currency format given to the unit price in creaRighe with the program's own number
// of decimals and display mask, or the default mask when none is set. Without MDPrincipale the
// column keeps the currency format.
void TFormRichiestaOffertaFornitore::impostaFormatoPrezzo() {
    if (!MDPrincipale) return;
    KvaRowSetModel* m = gridRighe->modello();
    m->modificaColonna(m->colonnaDi("prezzo_unitario"), [](ColonnaGriglia& c) {
        c.formato.valuta = false;
        c.formato.decimali = MDPrincipale->NDecimali;
        c.formato.maschera = MDPrincipale->FormatoDisplay.isEmpty() ? TMDPrincipale::FormatoDisplayPredefinito
                                                                    : MDPrincipale->FormatoDisplay;
    });
}

void TFormRichiestaOffertaFornitore::apriArticolo(int riga) {
    if (riga < 0 || riga >= dati_.righe.rowCount()) return;
    const QString articolo = dati_.righe.at(riga, "codice_articolo").asString();
    if (articolo.isEmpty()) return;
    if (auto* w = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormArticoli", this, Apertura::S)))
        w->PosizionaSuRecord("codice_articolo", articolo, 1);
}

// Uses the text in the field, not the code in dati_. An empty field opens nothing, and the
// positioning is skipped when the window obtained is not a TFormGestione.
void TFormRichiestaOffertaFornitore::apriFornitore() {
    const QString fornitore = editCodiceFornitore->text().trimmed();
    if (fornitore.isEmpty()) return;
    if (auto* w = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormFornitori", this, Apertura::S)))
        w->PosizionaSuRecord("codice_soggetto", fornitore, 1);
}

void TFormRichiestaOffertaFornitore::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaRichieste = aggiungiRegistro(
        "Registro Richieste Offerta", "dockRegistroRichieste", "FrameRegistroSpallaRichieste",
        Qt::LeftDockWidgetArea);
    testata_fornitore::impostaRegistroDocumenti(r, "id_richiesta_offerta_fornitore", "ID Richiesta Offerta",
                                                "data_richiesta_offerta", "Nome Fornitore");
    r->ImpostaCampi(rdo::CampiRegistro);
    r->ImpostaTabella(rdo::TabelleRegistro);
    r->AggiungiFiltro("codice_articolo", "Cerca Articolo Presente");
    AssociatedRegistroPrincipale = r;
    // Connected before Apri is called at the end of this method, so the first load of the registry
    // reaches dopoRegistro too.
    connect(r, &TFrameRegistroSpalla::caricamentoCompletato, this, [this] { dopoRegistro(); });

    // The condition "0=0" is true for any row, so it adds no restriction of its own.
    const auto laterali =
        testata_fornitore::creaRegistriLaterali(*this, FrammentoSql("0=0"), false);
    FrameRegistroSpallaArticoliFornitore = laterali.articoliFornitore;
    FrameRegistroSpallaArticoli = laterali.articoli;
    FrameRegistroSpallaFornitori = laterali.fornitori;
    // The docks are hidden but their frames stay in use: the supplier's article registry is still
    // filtered when the supplier changes. The names must match those given by
    // creaRegistriLaterali, because the result of findChild is used directly.
    for (const char* nome : {"dockRegistroArticoli", "dockArticoliFornitore", "dockRegistroFornitori"})
        findChild<QDockWidget*>(nome)->hide();

    FrameAllegati1 = testata_fornitore::creaAllegati(*this, "allegati_x_richiesta_offerta_fornitori",
                                                     "id_richiesta_offerta_fornitore", "Allegati Richiesta Offerta",
                                                     findChild<QDockWidget*>("dpNote"));
    findChild<QDockWidget*>("dockAllegati")->hide();
    FrameRegistroSpallaRichieste->Apri();
}

// ---- showing ----------------------------------------------------------------------------

void TFormRichiestaOffertaFornitore::dopoRegistro() {
    // Runs after each load of the registry. With no rows the title loses its number and the
    // supplier combo is cleared; with rows, the title is set again if a request is open and is
    // otherwise left alone.
    if (FrameRegistroSpallaRichieste->GetQueryRegistro().isEmpty()) {
        setWindowTitle("Richiesta Offerta Fornitore");
        editRagSociale->setCurrentIndex(-1);
    } else if (!dati_.testata.isEmpty()) {
        setWindowTitle("Richiesta Offerta Fornitore " + Campo(dati_.id()).asString());
    }
}

void TFormRichiestaOffertaFornitore::mostraTestata() {
    // caricandoMemo_ is the flag the memos consult through the test built in creaTestata. The
    // contacts come last because they depend on the supplier in the header just shown.
    mostraTestataLegata(legami_, dati_.testata, {{memoDescrizione, "descrizione_testata"}, {memoNote, "note"}},
                        caricandoMemo_);
    testata_fornitore::mostraRagioneSociale(editRagSociale, dati_.testata);
    caricaReferenti();
}

void TFormRichiestaOffertaFornitore::mostraRighe() { gridRighe->modello()->aggiorna(); }

void TFormRichiestaOffertaFornitore::caricaReferenti() {
    referenti_.mostra(ConnessionePrincipale(), dati_.codiceFornitore(), dati_.testata);
}

// Filling the linked fields also reports changes. Without this test, merely opening a request
// would mark it as modified.
void TFormRichiestaOffertaFornitore::modificato() {
    if (legami_->caricando()) return;
    ImpostaDatiModificati();
}

// Checks the grid's row against the lines, since the two can differ for a moment after a line is
// added or removed. With 3 lines, 0 to 2 are returned as they are and 3 becomes -1, which callers
// treat as no row.
int TFormRichiestaOffertaFornitore::rigaCorrente() const {
    const int r = gridRighe->rigaCorrente();
    return r >= 0 && r < dati_.righe.rowCount() ? r : -1;
}

// ---- supplier and lines -----------------------------------------------------------------

void TFormRichiestaOffertaFornitore::ImpostaFornitore(const QString& Codice) {
    // The header is a single row, hence index 0. Code and name are written together so that the
    // fields and the combo agree, then the contacts and the supplier's article registry follow the
    // new code. Lines already present are not touched: they keep the prices and supplier codes
    // they had.
    if (dati_.testata.isEmpty()) return;
    dati_.testata.setValue(0, "codice_soggetto", Codice);
    dati_.testata.setValue(0, "nome_soggetto", fornitori_->descrizioneDi(Codice));
    mostraTestata();
    FrameRegistroSpallaArticoliFornitore->ImpostaCondizioneFissa(ordini_fornitore::condizioneFornitore(Codice));
    FrameRegistroSpallaArticoliFornitore->RefreshFiltro();
    ImpostaDatiModificati();
}

// Returns true when the drop has been used. A missing value means the payload gives no supplier,
// which must be tested before the value is read; an empty code is refused as well, so that it
// cannot blank the supplier of the request.
bool TFormRichiestaOffertaFornitore::rilascioFornitore(const PayloadRegistro& payload) {
    const auto codice = testata_fornitore::fornitoreRilasciato(payload, FrameRegistroSpallaFornitori);
    if (!codice || dati_.testata.isEmpty()) return false;
    if (codice->isEmpty()) return false;   // a group row
    ImpostaFornitore(*codice);
    return true;
}

bool TFormRichiestaOffertaFornitore::rilascioArticoli(const PayloadRegistro& payload) {
    // The two callbacks work as a pair: the first adds a line and makes it current, the second
    // writes the article to the current line and numbers it. Were aggiungiRiga to stop selecting
    // its new line, the article would overwrite another one.
    return rilascioArticolo(payload, {FrameRegistroSpallaArticoli, FrameRegistroSpallaArticoliFornitore},
                            [this] { return aggiungiRiga(); }, [this](const QVariant& codice) {
                                ImpostaArticoloRiga(codice);
                                rdo::postaRiga(dati_, rigaCorrente());
                            });
}

void TFormRichiestaOffertaFornitore::ImpostaArticoloRiga(const QVariant& Codice) {
    const int r = rigaCorrente();
    if (r < 0) return;
    // The order's rule proposes a quantity of 1; a request asks for none until one is typed.
    const QVariant quantita = dati_.righe.value(r, "quantita");
    revisioni_.carica(Campo(Codice).asString());
    rof::ImpostaArticoloRiga(ConnessionePrincipale(), dati_.righe, dati_.codiceFornitore(), r,
                             Campo(Codice).asString(), regola_);
    // Clears the quantity only if it was empty on entry. An empty one that the rule turned into 1
    // becomes empty again, while a 5 already there is not reset by this line.
    if (quantita.isNull()) dati_.righe.setValue(r, "quantita", QVariant());
    gridRighe->modello()->rigaCambiata(r);
}

// Opens a new request and fills it from a map with "fornitore" and "righe", a list of maps holding
// article, delivery date and quantity. The supplier goes first because the article rule looks up
// its data by supplier. The quantity is written before ImpostaArticoloRiga so that the method
// finds it filled and does not clear it.
void TFormRichiestaOffertaFornitore::PrecompilaRighe(const QVariantMap& dati) {
    ApriPerInserimento({ChiaveProvvisoria});
    ImpostaFornitore(dati.value("fornitore").toString());
    for (const QVariant& v : dati.value("righe").toList()) {
        const QVariantMap riga = v.toMap();
        const int r = aggiungiRiga();
        // aggiungiRiga gives -1 when there is no header, so no line could be added for the
        // remaining entries either.
        if (r < 0) break;
        dati_.righe.setValue(r, "codice_articolo", riga.value("codice_articolo"));
        dati_.righe.setValue(r, "data_consegna_prevista", riga.value("data_consegna_prevista"));
        dati_.righe.setValue(r, "quantita", riga.value("quantita"));
        ImpostaArticoloRiga(riga.value("codice_articolo"));
        rdo::postaRiga(dati_, r);
    }
    mostraRighe();
    ImpostaDatiModificati();
}

// A row outside the lines falls back to the current one, and with no current row the brands are
// asked for with an empty article code. The result stays in marche_, which the brand columns read.
void TFormRichiestaOffertaFornitore::aggiornaListaMarche(int riga) {
    const int r = riga >= 0 && riga < dati_.righe.rowCount() ? riga : rigaCorrente();
    marche_ = rof::listaMarche(ConnessionePrincipale(), dati_.codiceFornitore(),
                               r < 0 ? QString() : dati_.righe.at(r, "codice_articolo").asString(),
                               ckMostraTutteMarche->isChecked());
}

int TFormRichiestaOffertaFornitore::aggiungiRiga() {
    if (dati_.testata.isEmpty()) return -1;
    const int r = rdo::nuovaRiga(dati_);
    // The model must learn of the new line before the grid can select it, and callers rely on the
    // new line being the current one when this returns.
    gridRighe->modello()->aggiorna();
    gridRighe->impostaRigaCorrente(r);
    ImpostaDatiModificati();
    return r;
}

void TFormRichiestaOffertaFornitore::eliminaRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // The lines use cached updates, so a removed line leaves the database when the request is
    // saved, not here.
    eliminaRigaChiesta(gridRighe, dati_.righe, r);
}

// The date of the current line replaces those of the other lines, including dates already entered,
// which is why it asks first.
void TFormRichiestaOffertaFornitore::CopiaData() {
    const int r = rigaCorrente();
    if (r < 0) return;
    if (Dlg::MessaggioDlg(rdo::DomandaCopiaData, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    rdo::copiaData(dati_, r);
    gridRighe->modello()->aggiorna();
    ImpostaDatiModificati();
}

// ---- the form protocol ------------------------------------------------------------------

void TFormRichiestaOffertaFornitore::caricaRichiesta(const QVariant& id) {
    rdo::carica(ConnessionePrincipale(), dati_, id);
    mostraTestata();
    mostraRighe();
    // A provisional id belongs to no stored request, so the attachments frame is given an empty
    // key instead of the placeholder number.
    FrameAllegati1->MostraAllegatiDi(gestione::eProvvisoria(id) ? QString() : Campo(id).asString());
    setWindowTitle("Richiesta Offerta Fornitore " + Campo(id).asString());
}

void TFormRichiestaOffertaFornitore::caricaDocumento(const QVariant& id) {
    caricaRichiesta(id);
    actSalva->setVisible(true);
    btnInviaEMail->setEnabled(true);
}

// Points the supplier's article registry at the supplier of the request just loaded. A request
// without a supplier leaves the previous condition in place.
void TFormRichiestaOffertaFornitore::documentoCaricato(const QVariant&) {
    const QString fornitore = dati_.codiceFornitore();
    if (!fornitore.isEmpty()) {
        FrameRegistroSpallaArticoliFornitore->ImpostaCondizioneFissa(ordini_fornitore::condizioneFornitore(fornitore));
        FrameRegistroSpallaArticoliFornitore->RefreshFiltro();
    }
}

// Prepares the new request in memory; mostraNuovo puts it on screen. The date is taken from the
// connection, not from QDate here.
void TFormRichiestaOffertaFornitore::disegnaNuovo() {
    rdo::nuova(ConnessionePrincipale(), dati_, ConnessionePrincipale().oggi());
}

void TFormRichiestaOffertaFornitore::mostraDocumento() {
    mostraTestata();
    mostraRighe();
}

void TFormRichiestaOffertaFornitore::mostraNuovo() {
    mostraDocumento();
    FrameAllegati1->MostraAllegatiDi(QString());
    // Comes after mostraDocumento, which sets the combo from the header and would undo it. The
    // focus is moved only when the window is visible, which it is not while the constructor is
    // running.
    editRagSociale->setCurrentIndex(-1);
    if (isVisible()) editCodiceFornitore->setFocus();
}

// The registry is reloaded on the saved request once the state is the initial one.
void TFormRichiestaOffertaFornitore::DopoSalvataggio(const QVariant& id, bool) {
    SetDatiModificati(false);
    SetStato(fgIniziale);
    FrameRegistroSpallaRichieste->RicaricaEPosiziona("id_richiesta_offerta_fornitore", id);
    btnInviaEMail->setEnabled(true);
}

bool TFormRichiestaOffertaFornitore::eliminazioneConfermata(const QVariant&) {
    return Dlg::MessaggioDlg(rdo::DomandaElimina, Dlg::TipoConferma, Dlg::Si | Dlg::No) == Dlg::EsitoSi;
}

void TFormRichiestaOffertaFornitore::eliminaDocumento(const DocumentoBloccato& documento) { rdo::elimina(documento); }

// The version read together with this copy, to be compared with the stored one once the request is
// locked, so that a stale copy is recognised before it is saved or deleted.
QVariant TFormRichiestaOffertaFornitore::versioneLetta() const { return dati_.versione; }

void TFormRichiestaOffertaFornitore::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    if (!FrameRegistroSpallaRichieste) return;   // still being built
    // Printing is off in one case: the initial state with an empty registry. While a request is
    // being inserted or edited it is on, even if the registry has no rows.
    const bool abilita = Value != fgIniziale || !FrameRegistroSpallaRichieste->GetQueryRegistro().isEmpty();
    actStampa->setEnabled(abilita);
    actStampaFax->setEnabled(abilita);
}

void TFormRichiestaOffertaFornitore::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    legami_->ricaricaListe();
    fornitori_->ricarica();
    articoli_->ricarica();
    revisioni_.ricarica();
    // toggled is emitted only when the state changes, so the brands are reloaded here if the box
    // was off and left as they are if it was already on.
    ckMostraTutteMarche->setChecked(true);
    caricaReferenti();
}

// The copy is made by id from the stored request, so changes not yet saved in the window are not
// part of it. A request that still has its provisional number cannot be cloned.
void TFormRichiestaOffertaFornitore::btnClonaRichiestaOffertaClick() {
    const QVariant id = dati_.id();
    if (id.isNull() || gestione::eProvvisoria(id)) return;
    if (Dlg::MessaggioDlg(rdo::DomandaClona, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return;
    rdo::clona(ConnessionePrincipale(), id);
    // The copy comes first in the registry; the window stays on the request it shows.
    FrameRegistroSpallaRichieste->RicaricaEPosiziona("id_richiesta_offerta_fornitore", id);
}

// ---- print and e-mail -------------------------------------------------------------------

void TFormRichiestaOffertaFornitore::preparaReportRichiesta(KvaReport& report, bool copertinaFax) {
    // The report keeps pointers to its datasets: they live in the window.
    datiStampa_ = rdo::datiStampa(ConnessionePrincipale(), dati_.testata, dati_.righe);
    // The data and the name are set first, then the template is loaded, and preparaReport comes
    // after that because it changes objects inside the loaded template. For request 42 the report
    // is named RIC_OFF_FOR_42.
    rdo::alimentaReport(report, datiStampa_, dati_.testata);
    report.ImpostaNome("RIC_OFF_FOR_" + Campo(dati_.id()).asString());
    KvaDBUtils::CaricaReport(report, rdo::ReportRichiesta + ".fr3");
    rdo::preparaReport(report, copertinaFax, GestioneMarche);
    // Holding Shift shows the notice and nothing else changes: the report goes on to be previewed
    // or exported.
    if (TFormKanvatra::ShiftPremuto())
        Dlg::MessaggioDlg(rdo::AvvisoModificaReport, Dlg::TipoInformazione, Dlg::Ok);
}

void TFormRichiestaOffertaFornitore::stampaRichiesta(bool copertinaFax) {
    if (dati_.testata.isEmpty()) return;
    KvaReport report;
    preparaReportRichiesta(report, copertinaFax);
    TFormAnteprimaReport::Mostra(report, this);
}

// Stops if the base refuses. The header is then read again, so the print carries the stored
// values, while the lines are printed as the window holds them. dati_.versione is not read again,
// so a later save still compares with the version from the load. The fax print skips this reading
// and uses the header as shown.
bool TFormRichiestaOffertaFornitore::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    dati_.testata = rdo::leggiTestata(ConnessionePrincipale(), dati_.id());
    mostraTestata();
    stampaRichiesta(false);
    return true;
}

void TFormRichiestaOffertaFornitore::actStampaFaxExecute() { stampaRichiesta(true); }

void TFormRichiestaOffertaFornitore::btnInviaEMailClick() {
    if (dati_.testata.isEmpty()) return;
    bool conAllegati = false;
    // The question is asked only if the request has attachments. Yes sends them, No sends the PDF
    // alone, and any other answer ends here, before the report is built.
    if (!FrameAllegati1->elenco().isEmpty()) {
        const int esito = Dlg::MessaggioDlg(ordini_fornitore::DomandaAllegati, Dlg::TipoInformazione,
                                            Dlg::Si | Dlg::No | Dlg::Annulla);
        if (esito != Dlg::EsitoSi && esito != Dlg::EsitoNo) return;
        conAllegati = esito == Dlg::EsitoSi;
    }
    const rdo::EmailRichiesta e = rdo::emailRichiesta(ConnessionePrincipale(), dati_.testata);
    const QString pdf = QDir(KvaUtilsFiles::GetTempDirectory()).filePath(e.allegato);
    KvaReport report;
    preparaReportRichiesta(report, false);
    report.EsportaPdf(pdf);
    // Files are passed as one string separated by semicolons, with the PDF first. For request 42
    // it starts with the path of richiesta_offerta_n42.pdf, and the downloaded attachments are
    // added only if there are some.
    QString allegati = pdf;
    if (conAllegati) {
        if (const QString scaricati = FrameAllegati1->ScaricaTuttiGliAllegati(); !scaricati.isEmpty())
            allegati += ";" + scaricati;
    }
    // The error text is kept and shown after the handlers have ended, so the dialog does not run
    // inside a catch block. EKvaError is caught first because its own message is preferred to
    // what(). Errors raised earlier, while building or exporting the report, are not caught here
    // and reach eseguiProtetto.
    std::optional<QString> errore;
    try {
        invioDocumenti::invia(e.a, e.da, e.oggetto, e.corpo, allegati, QString());
    } catch (const EKvaError& x) {
        errore = x.messaggio();
    } catch (const std::exception& x) {
        errore = QString::fromLocal8Bit(x.what());
    }
    if (errore) Dlg::MessaggioDlg(invioDocumenti::ErroreInvio + *errore, Dlg::TipoErrore, Dlg::Ok);
}
