/*
 * Runs the window where orders to subcontracting suppliers are written, confirmed, reopened and
 * cancelled. Header, lines and materials live in dati_; the grids and bound fields work directly
 * on its row sets, while the combo boxes and memos copy values in and out through handlers.
 * Loading fills dati_ and then redraws header, lines and materials, with caricando_ raised so that
 * filling a widget is not taken for a user's change. An edit goes the other way: it updates dati_,
 * posts the line, may reload the materials and marks the document as modified. The view chosen in
 * editTipologia sets filtroRighe_, which decides the lines read, and modificabile_ decides whether
 * they can be edited.
 */
#include "purchasing/contolavoro/TFormOrdiniFornitoreContoLavoro.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/grid/EditorLookup.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/Stili.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/controlli/GrigliaCampi.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "purchasing/contolavoro/TFormleggiBarcode.h"
#include "purchasing/ordini/TestataFornitore.h"
#include "purchasing/ordini/ConfermaOrdineFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QEvent>
#include <QHash>
#include <QTreeView>
#include <QStandardItemModel>
#include <QPainter>
#include <QCompleter>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace of = ordini_fornitore;
namespace ocl = ordini_conto_lavoro;

namespace {

// Calls `clic` at a mouse press on the widgets it watches, which still get it.
class FiltroClic : public QObject {
public:
    FiltroClic(std::function<void()> clic, QObject* parent) : QObject(parent), clic_(std::move(clic)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) clic_();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> clic_;
};

// The state icon: a disc in the colour of the state's row style.
QIcon iconaStato(const QString& stato) {
    // A state without a row style has no icon, so its cell stays blank.
    const QString stile = ocl::stileStato(stato);
    if (stile.isEmpty()) return {};
    // The icons are kept by style name for the life of the program, so states that share a style
    // share one icon and painting a grid cell does not draw a new pixmap.
    static QHash<QString, QIcon> icone;
    if (const auto it = icone.constFind(stile); it != icone.constEnd()) return *it;
    const StileCella& c = Stili::cella(stile);
    QPixmap disco(16, 16);
    disco.fill(Qt::transparent);
    QPainter p(&disco);
    p.setRenderHint(QPainter::Antialiasing);
    // The text colour of the style wins, then its background, and black is used when the style
    // sets neither.
    p.setBrush(c.testo.value_or(c.sfondo.value_or(Stili::Colori::Nero)));
    p.setPen(Qt::NoPen);
    // The 12 pixel disc starts at 2, which leaves a 2 pixel margin on all sides of the 16 pixel
    // square.
    p.drawEllipse(2, 2, 12, 12);
    // The painter is closed before the pixmap is copied into the icon, so the copy holds the
    // finished drawing.
    p.end();
    return icone.insert(stile, QIcon(disco)).value();
}

}  // namespace
namespace rof = righe_ordine_fornitore;
using gestione::ChiaveProvvisoria;

// The order of the steps matters: the lookup lists and legami_ must exist before the panels that
// use them, and the materials dock before creaRegistri, which looks it up by name. The callback
// given to revisioni_ reads the line's article when it is asked, not now, and answers with an
// empty string for a row outside the set.
TFormOrdiniFornitoreContoLavoro::TFormOrdiniFornitoreContoLavoro(QWidget* owner)
    : TFormDocumento(owner), revisioni_(ConnessionePrincipale(), [this](int riga) {
          return riga >= 0 && riga < dati_.righe.rowCount() ? Campo(dati_.righe.value(riga, "codice_articolo")).asString()
                                                             : QString();
      }) {
    setObjectName("TFormOrdiniFornitoreContoLavoro");
    setWindowTitle("Ordini Fornitore per Conto Lavoro");
    // Closing the window deletes the object, so a pointer to the form must not be used after a
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    Connection& db = ConnessionePrincipale();
    utenti_ = listaUtenti();
    articoli_ = ListaLookup::crea(db,
                                  "SELECT codice_articolo, descrizione_articolo, codice_unita_misura FROM articoli"
                                  " ORDER BY codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    magCL_ = ListaLookup::crea(db,
                               "SELECT codice_magazzino, nome_magazzino FROM magazzini WHERE magazzino_conto_lavoro"
                               " ORDER BY magazzino_di_sistema DESC, codice_magazzino",
                               "codice_magazzino", "nome_magazzino");
    magCD_ = ListaLookup::crea(db,
                               "SELECT codice_magazzino, nome_magazzino FROM magazzini WHERE magazzino_conto_deposito"
                               " ORDER BY magazzino_di_sistema DESC, codice_magazzino",
                               "codice_magazzino", "nome_magazzino");
    causali_ = ListaLookup::crea(db,
                                 "SELECT codice_causale, descrizione_causale FROM causali"
                                 " WHERE scarico_da_conto_lavoro ORDER BY codice_causale",
                                 "codice_causale", "descrizione_causale");
    termini_ = listaTerminiPagamento();
    modalita_ = listaModalitaPagamento();
    vettori_ = listaVettori();
    fornitori_ = ListaLookup::crea(db,
                                   "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori"
                                   " WHERE fornitore ORDER BY nome_soggetto",
                                   "codice_soggetto", "nome_soggetto");
    regola_ = rof::leggiRegolaDescrizione(db);
    // Created before the header and the conditions, which both bind their fields through it.
    legami_ = new LegameCampi(this);

    auto* layout = colonnaDocumento();
    creaTestata();
    layout->addWidget(findChild<QGroupBox*>("dpIntestazione"));
    creaRighe();
    layout->addWidget(dpRigheOrdine, 1);
    creaMateriali();
    creaCondizioni();
    creaStatiRiga();

    // Deleting a subcontracting order is what its users call cancelling it.
    actElimina->setText("&Annulla Ordine");
    btnConfermaOrdine = new QAction("&Conferma Ordine", this);
    btnConfermaOrdine->setObjectName("btnConfermaOrdine");
    btnModificaOrdine = new QAction("Modifica Ordine", this);
    btnModificaOrdine->setObjectName("btnModificaOrdine");
    // Both actions are inserted before actStampa, so the bar reads confirm, modify, print.
    barraGestione->insertAction(actStampa, btnConfermaOrdine);
    barraGestione->insertAction(actStampa, btnModificaOrdine);
    connect(btnConfermaOrdine, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { actConfermaOrdineExecute(); }); });
    connect(btnModificaOrdine, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { btnModificaOrdineClick(); }); });

    ocl::impostaSalvataggio(Salvataggio(), dati_);
    // The supplier field is handed over here, so this has to follow creaTestata, which creates it.
    dichiaraDocumento(testata_fornitore::documento(dati_.tipo, &dati_.testata, "Ordini Fornitore per Conto Lavoro",
                                                   "Ordine Fornitore per Conto Lavoro", editCodiceFornitore));
    collegaLegami(legami_);
    creaRegistri();
    creaStampa();
    creaDDT();

    dati_.causale = ocl::CausaleInvio;
    apriVuota();
    // With no order open there is nothing to edit, so the form starts locked; nuovoAperto and
    // caricaDocumento set the mode again later.
    ImpostaOrdineModificabile(false);
}

// The grids were given pointers to the row sets inside dati_, so they are detached while those row
// sets still exist.
TFormOrdiniFornitoreContoLavoro::~TFormOrdiniFornitoreContoLavoro() { sganciaGriglie(); }

// ---- building --------------------------------------------------------------------------

void TFormOrdiniFornitoreContoLavoro::creaTestata() {
    // Fields take two routes to the row set. The dates are bound through legami_, which loads and
    // writes them; the contact and the description have handlers of their own below, because they
    // need an empty value turned into null.
    Intestazione t = creaIntestazione("Intestazione ordine");
    QGroupBox* box = t.box;
    GrigliaCampi& campi = t.campi;
    const auto apertura = testata_fornitore::creaCampiApertura(box, "editIdOrdine", "editDataOrdine");
    editIdOrdine = apertura.id;
    editDataOrdine = apertura.data;
    editRelatore = apertura.relatore;
    editCodiceFornitore = apertura.codiceFornitore;
    editRagSociale = new QLabel(box);
    editRagSociale->setObjectName("editRagSociale");
    editDataConsegna = new KvaEditData(box);
    editDataConsegna->setObjectName("editDataConsegna");
    editDataInvioMerce = new KvaEditData(box);
    editDataInvioMerce->setObjectName("editDataInvioMerce");
    editReferente = new QComboBox(box);
    editReferente->setObjectName("editReferente");
    editReferente->setEditable(true);
    memoDescrizione = new QTextEdit(box);
    memoDescrizione->setObjectName("memoDescrizione");
    memoDescrizione->setMaximumHeight(50);

    testata_fornitore::posaCampiApertura(apertura, campi, *legami_, utenti_, "id_ordine_fornitore", "ID Ordine",
                                         "data_ordine", "relatore_ordine", editRagSociale);
    legami_->data(editDataConsegna, "data_consegna_prevista", campi.posa("Data Consegna", editDataConsegna));
    legami_->data(editDataInvioMerce, "data_invio_merce", campi.posa("Invio Merce", editDataInvioMerce));
    campi.posa("Ref. Fornitore", editReferente);
    campi.vaiARiga(campi.rigaSuccessiva() + 1);
    campi.posa("Intestazione", memoDescrizione, 5);

    // The completer's model has two columns, code and name. QCompleter matches on the first column
    // by default, so typed text is searched for anywhere in the code, and the name is there to be
    // read.
    auto* scelta = new QCompleter(new QStandardItemModel(this), editCodiceFornitore);
    scelta->setObjectName("listaFornitori");
    scelta->setCaseSensitivity(Qt::CaseInsensitive);
    scelta->setFilterMode(Qt::MatchContains);
    // A tree view is used because the completer's standard popup shows a single column. The
    // completer takes ownership of it, so it needs no parent here.
    auto* tendina = new QTreeView;
    tendina->setHeaderHidden(true);
    tendina->setRootIsDecorated(false);
    scelta->setPopup(tendina);
    editCodiceFornitore->setCompleter(scelta);
    riempiListaFornitori();
    connect(legami_, &LegameCampi::modificato, this, [this] { modificato(); });
    // A changed code is acted on only when the header exists and legami_ is not loading; otherwise
    // showing an order would fetch the supplier's defaults again and overwrite the terms stored
    // with it.
    testata_fornitore::collegaCodiceFornitore(
        editCodiceFornitore, this, [this] { return !legami_->caricando() && !dati_.testata.isEmpty(); },
        [this](const QString& codice) { eseguiProtetto([=, this] { ImpostaFornitore(codice); }); });
    connect(editReferente, &QComboBox::currentTextChanged, this, [this](const QString& testo) {
        // The combo box also changes when the form fills it, so changes made under caricando_ are
        // not written back. Without a header there is no row 0 to write to.
        if (dati_.testata.isEmpty() || caricando_) return;
        dati_.testata.setValue(0, "referente_fornitore", testo.isEmpty() ? QVariant() : QVariant(testo));
        modificato();
    });
    connect(memoDescrizione, &QTextEdit::textChanged, this, [this] {
        if (dati_.testata.isEmpty() || caricando_) return;
        // An empty QTextEdit still returns a full HTML skeleton from toHtml, so emptiness is
        // judged on the plain text. A memo holding just three spaces is stored as null, not as
        // markup.
        const bool vuoto = memoDescrizione->toPlainText().trimmed().isEmpty();
        dati_.testata.setValue(0, "descrizione_testata", vuoto ? QVariant() : QVariant(memoDescrizione->toHtml()));
        modificato();
    });
}

// The lines grid edits dati_.righe in place. The lambdas given to the model read dati_ and
// modificabile_ when they are called, so a new order or a change of mode needs a repaint and not a
// new set of columns.
void TFormOrdiniFornitoreContoLavoro::creaRighe() {
    dpRigheOrdine = new QGroupBox("Righe di Ordine", AreaGestione());
    dpRigheOrdine->setObjectName("dpRigheOrdine");
    auto* riga = new QHBoxLayout(dpRigheOrdine);
    creaGrigliaRighe(dpRigheOrdine, riga, gridRighe, FrameNavBarGrigliaRighe);
    collegaGriglia(gridRighe, &dati_.righe);
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaColonne({
        {.campo = "stato", .didascalia = "Stato", .modificabile = false, .larghezza = 40},
        testata_fornitore::colonnaArticolo(articoli_, "Descrizione"),
        {.campo = "revisione_articolo", .didascalia = "Rev", .larghezza = 35, .lookup = revisioni_.lookup()},
        {.campo = "codice_articolo_fornitore", .didascalia = "Codice Articolo Fornitore", .larghezza = 100},
        {.campo = "descrizione_aggiuntiva", .didascalia = "Descrizione", .larghezza = 220},
        {.campo = "codice_unita_misura", .didascalia = "UM", .larghezza = 35},
        {.campo = "quantita", .didascalia = "Quantità", .larghezza = 60,
         .formato = {.maschera = " ,0.####;- ,0.####"}},
        {.campo = "prezzo_unitario", .didascalia = "Prezzo Unitario", .larghezza = 80, .formato = {.valuta = true}},
        {.campo = "sconto1", .didascalia = "Sc [%]", .larghezza = 50, .formato = {.decimali = 1}},
        {.campo = "sub_totale", .didascalia = "Totale", .modificabile = false, .larghezza = 80,
         .formato = {.maschera = ocl::MascheraTotale}, .somma = TipoSomma::Somma,
         .calcolo = [this](int r) {
             // The total is worked out from the row's current quantity, price and discount
             // whenever it is asked for, so it cannot lag behind an edit of one of them.
             return QVariant::fromValue(of::subTotale(dati_.righe.value(r, "quantita"),
                                                      dati_.righe.value(r, "prezzo_unitario"),
                                                      dati_.righe.value(r, "sconto1")));
         }},
        {.campo = "data_consegna_prevista", .didascalia = "Consegna Prevista", .larghezza = 90},
    });
    // The row style and the state icon both start from StatoRiga, which keeps the two in
    // agreement.
    m->impostaStileRiga([this](int r) { return ocl::stileStato(StatoRiga(r)); });
    gridRighe->mostraPiede(true);
    m->impostaModificabilita([this](int r, int colonna) {
        const QString campo = gridRighe->modello()->colonna(colonna).campo;
        // "Rev" is picked from its list wherever the line's article may change.
        const QString regola = campo == QLatin1String("revisione_articolo") ? QStringLiteral("codice_articolo") : campo;
        // Two locks apply together: the whole order must be open for editing, and the state of the
        // single line must allow this column.
        return modificabile_ && rof::colonnaModificabile(regola, dati_.righe.value(r, "stato_riga"));
    });
    auto* vista = gridRighe->vista();
    // The state cell shows no text. The delegate returns an empty string and draws the icon of the
    // state computed by StatoRiga, not the content of a "stato" field.
    vista->setItemDelegateForColumn(
        m->colonnaDi("stato"),
        new DelegatoCalcolato([](int) { return QString(); }, [this](int r) { return iconaStato(StatoRiga(r)); },
                              vista));
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // This runs in addition to the handler above: that one marks the order as modified, this one
    // works out what follows from the changed cell.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int r, const QString& campo) {
        // The index is checked against the row set because rigaModificata reads and writes the row
        // without checking it again.
        if (r < 0 || r >= dati_.righe.rowCount()) return;
        eseguiProtetto([&] { rigaModificata(r, campo); });
    });
    // The position of the drop is not used: rilascioArticoli decides by itself which line receives
    // the article.
    gridRighe->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioArticoli(p); });
    FrameNavBarGrigliaRighe->ImpostaGriglia(gridRighe);
    comandiBarraRighe(FrameNavBarGrigliaRighe, [this] { aggiungiRiga(); }, [this] { eliminaRiga(); });
}

// Builds the dock with the materials the supplier needs, the warehouse and reason choices above
// them, and the two commands that work on the list. The list is filled later by
// ocl::caricaMateriali.
void TFormOrdiniFornitoreContoLavoro::creaMateriali() {
    auto* dock = new QDockWidget("Distinte di Conto Lavoro", this);
    dock->setObjectName("dpDistinte");
    auto* corpo = new QWidget(dock);
    auto* v = new QVBoxLayout(corpo);
    auto* scelte = new QGridLayout();
    // Each entry shows "code - description" and carries the bare code as its data. mostraScelte
    // finds an entry by that data, so AggiornaDati must refill the boxes in the same form.
    auto combo = [&](const char* nome, const std::shared_ptr<ListaLookup>& lista) {
        auto* c = new QComboBox(corpo);
        c->setObjectName(nome);
        for (int i = 0; i < lista->count(); ++i)
            c->addItem(lista->codice(i).toString() + " - " + lista->descrizione(i), lista->codice(i));
        return c;
    };
    editMagCL = combo("editMagCL", magCL_);
    editMagCD = combo("editMagCD", magCD_);
    editCausale = combo("editCausale", causali_);
    labelCausale = new QLabel(corpo);
    labelCausale->setObjectName("labelCausale");
    auto* etichettaCD = new QLabel("Lista mag. Conto Deposito", corpo);
    scelte->addWidget(new QLabel("Lista mag. Conto Lavoro", corpo), 0, 0);
    scelte->addWidget(editMagCL, 0, 1);
    scelte->addWidget(etichettaCD, 1, 0);
    scelte->addWidget(editMagCD, 1, 1);
    scelte->addWidget(new QLabel("Causale per invio materiali", corpo), 2, 0);
    scelte->addWidget(editCausale, 2, 1);
    scelte->addWidget(labelCausale, 2, 2);
    etichettaCD->hide();
    // The deposit box is hidden but still filled and still connected, so mostraScelte goes on
    // keeping dati_.magazzinoContoDeposito in step with it.
    editMagCD->hide();
    v->addLayout(scelte);
    btnLeggiBarcode = new QPushButton("Leggi barcode", corpo);
    btnLeggiBarcode->setObjectName("btnLeggiBarcode");
    cxbtnGeneraPacking = new QPushButton("Genera Packing", corpo);
    cxbtnGeneraPacking->setObjectName("cxbtnGeneraPacking");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnLeggiBarcode);
    pulsanti->addWidget(cxbtnGeneraPacking);
    pulsanti->addStretch();
    v->addLayout(pulsanti);
    labelDescrizioneMateriale = new QLabel(corpo);
    labelDescrizioneMateriale->setObjectName("labelDescrizioneMateriale");
    v->addWidget(labelDescrizioneMateriale);
    gridDistinta = new KvaGriglia(corpo, "gridDistinta");
    v->addWidget(gridDistinta, 1);
    dock->setWidget(corpo);
    addDockWidget(Qt::BottomDockWidgetArea, dock);

    collegaGriglia(gridDistinta, &dati_.materiali);
    KvaRowSetModel* m = gridDistinta->modello();
    m->impostaColonne({
        colonnaGriglia("codice_articolo", "Codice Articolo", 110, {.somma = TipoSomma::Conteggio}),
        colonnaGriglia("descrizione_articolo", "Descizione", 200),
        colonnaGriglia("codice_unita_misura", "UM", 35),
        colonnaGriglia("revisione_articolo", "Rev.", 40),
        colonnaGriglia("qta", "Qtà Necessaria", 80),
        {.campo = "qta_conto_lavoro", .didascalia = "Qtà Già Inviata In Conto Lavoro", .larghezza = 90},
        {.campo = "qta_conto_deposito", .didascalia = "Qtà Conto Deposito", .visibile = false, .larghezza = 90},
        colonnaGriglia("giacenza_cl", "Giacenza Mag Conto Lavoro", 90),
    });
    // The quantity already sent is the one column that can be typed in; the others are read only
    // whatever the state of the order.
    m->impostaModificabilita([m](int, int colonna) { return m->colonna(colonna).campo == "qta_conto_lavoro"; });
    gridDistinta->mostraPiede(true);
    auto* vista = gridDistinta->vista();
    // The revision is shown through ocl::testoRevisione, so the cell's text can differ from the
    // stored value.
    vista->setItemDelegateForColumn(m->colonnaDi("revisione_articolo"), new DelegatoCalcolato([this](int r) {
        return ocl::testoRevisione(dati_.materiali.value(r, "revisione_articolo"));
    }, vista));
    connect(m, &KvaRowSetModel::cellaModificata, this, [this] { ImpostaDatiModificati(); });
    connect(gridDistinta, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        // The current row may be -1 or lie beyond a list that has just become shorter; the label
        // is then emptied.
        const int r = gridDistinta->rigaCorrente();
        labelDescrizioneMateriale->setText(r >= 0 && r < dati_.materiali.rowCount()
                                               ? dati_.materiali.at(r, "descrizione_articolo").asString()
                                               : QString());
    });
    // One handler serves the three boxes, with a pointer to the member that each one writes. It is
    // connected after the boxes have been filled, because adding the first item to an empty
    // QComboBox already emits currentIndexChanged.
    auto scelta = [this](QComboBox* c, QString DatiOrdineContoLavoro::*membro) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, c, membro] {
            // mostraScelte moves the index itself when an order is shown, and that must not mark
            // the order as modified.
            if (caricando_) return;
            dati_.*membro = c->currentData().toString();
            labelCausale->setText(causali_->descrizioneDi(dati_.causale));
            ImpostaDatiModificati();
        });
    };
    scelta(editMagCL, &DatiOrdineContoLavoro::magazzinoContoLavoro);
    scelta(editMagCD, &DatiOrdineContoLavoro::magazzinoContoDeposito);
    scelta(editCausale, &DatiOrdineContoLavoro::causale);
    connect(btnLeggiBarcode, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { btnLeggiBarcodeClick(); }); });
    connect(cxbtnGeneraPacking, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { GeneraPacking(); }); });
}

// Hidden until the user asks for it.
void TFormOrdiniFornitoreContoLavoro::creaCondizioni() {
    const PannelloCondizioni cond =
        creaPannelloCondizioni("Condizioni concordate con il fornitore", "dpCondizioni", legami_);
    // The loading flag is passed as a function, so the handlers of the conditions see its value at
    // the moment of a change and not the one it has now.
    const auto campi = testata_fornitore::creaCondizioni(cond, {termini_, modalita_, vettori_}, dati_.testata,
                                                  [this] { return caricando_; }, [this] { modificato(); });
    editTerminiPagamento = campi.termini;
    editModalitaPagamento = campi.modalita;
    editEsecuzioneTrasporto = campi.trasporto;
    editCorriere = campi.corriere;
    memoNote = campi.note;
    cond.dock->setWidget(cond.corpo);
    addDockWidget(Qt::BottomDockWidgetArea, cond.dock);
    cond.dock->hide();
}

// The lines bar's "Annulla Riga" and "Riattiva Riga", under "Controllo".
void TFormOrdiniFornitoreContoLavoro::creaStatiRiga() {
    auto* bar = FrameNavBarGrigliaRighe;
    // Each entry ties the member that will hold the action to its caption and its handler, so the
    // loop below can set up both commands the same way.
    const std::pair<QAction**, std::pair<const char*, void (TFormOrdiniFornitoreContoLavoro::*)()>> voci[] = {
        {&actAnnullaRiga, {"Annulla Riga", &TFormOrdiniFornitoreContoLavoro::AnnullaRiga}},
        {&actRiattivaRiga, {"Riattiva Riga", &TFormOrdiniFornitoreContoLavoro::RiattivaRiga}},
    };
    // "Evadi Riga" is there but hidden: the receipt fulfils these lines.
    actEvadiRiga = bar->nbiAusiliario[0];
    actEvadiRiga->setObjectName("actEvadiRiga");
    actEvadiRiga->setText("Evadi Riga");
    bar->nbgAusiliario1->aggiungiVoce(actEvadiRiga);
    actEvadiRiga->setVisible(false);
    // Slot 0 already belongs to "Evadi Riga", so "Annulla Riga" takes 1 and "Riattiva Riga" takes
    // 2. "Mostra Tutte" has slot 3 after the loop, and a new entry in the table would run into it.
    size_t i = 1;
    for (const auto& [membro, voce] : voci) {
        QAction* a = bar->nbiAusiliario[i++];
        a->setText(voce.first);
        a->setVisible(true);
        // The handler is copied into the lambda because the table is a local variable and is gone
        // when the action fires.
        connect(a, &QAction::triggered, this,
                [this, gestore = voce.second] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        bar->nbgAusiliario1->aggiungiVoce(a);
        *membro = a;
    }
    actMostraTutte = bar->nbiAusiliario[3];
    actMostraTutte->setText("Mostra Tutte");
    actMostraTutte->setVisible(true);
    connect(actMostraTutte, &QAction::triggered, this, [this] { eseguiProtetto([this] { mostraValide(); }); });
    bar->nbgAusiliario1->aggiungiVoce(actMostraTutte);
    bar->nbgAusiliario1->intestazione()->setText("Controllo");
    bar->nbgAusiliario1->show();
    QList<TFrameNavBarGriglia::VoceLegenda> legenda;
    for (const auto& v : ocl::legendaStati()) legenda.push_back({TFrameNavBarGriglia::ColoreStile(v.stile), v.testo});
    bar->ImpostaLegenda(legenda);
    // A confirmed order's bar is disabled: a click on it says why.
    auto* avviso = new FiltroClic([this] {
        // While the bar is enabled the filter stays silent and the click just does its normal
        // work.
        if (!FrameNavBarGrigliaRighe->isEnabled())
            Dlg::MessaggioDlg(ocl::AvvisoOrdineConfermato, Dlg::TipoInformazione, Dlg::Ok);
    }, bar);
    bar->installEventFilter(avviso);
    // A mouse press is delivered to the child under the pointer, so the children are watched as
    // well as the bar. This covers the children present now; buttons added to the bar later would
    // need the filter too.
    for (QWidget* w : bar->findChildren<QWidget*>()) w->installEventFilter(avviso);
}

// Gives the state to show, which depends on the stored state, the due date and adessoRighe_. That
// moment is taken once when the lines are shown, so all rows are judged against the same time and
// do not change state between two repaints.
QString TFormOrdiniFornitoreContoLavoro::StatoRiga(int r) const {
    if (r < 0 || r >= dati_.righe.rowCount()) return {};
    return ocl::statoVisualizzato(dati_.righe.value(r, "stato_riga"), dati_.righe.value(r, "data_consegna_prevista"),
                                  adessoRighe_);
}

// Refills the completer's own model instead of replacing it, so the completer and its popup stay
// connected. The model owns the appended items, and clear deletes the old ones.
void TFormOrdiniFornitoreContoLavoro::riempiListaFornitori() {
    auto* modello = qobject_cast<QStandardItemModel*>(editCodiceFornitore->completer()->model());
    modello->clear();
    for (int i = 0; i < fornitori_->count(); ++i)
        modello->appendRow({new QStandardItem(fornitori_->codice(i).toString()),
                            new QStandardItem(fornitori_->descrizione(i))});
}

void TFormOrdiniFornitoreContoLavoro::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    legami_->ricaricaListe();
    // The loop copies shared pointers, not lists, so the reload reaches the same lists that were
    // handed to the grid columns and panels.
    for (const auto& lista : {utenti_, articoli_, magCL_, magCD_, causali_, termini_, modalita_, vettori_, fornitori_})
        lista->ricarica();
    riempiListaFornitori();
    // The combo boxes hold copies of the list entries and have to be rebuilt. Clearing and
    // refilling moves their index, and without the flag and the signal blocker this would
    // overwrite the order's choices in dati_.
    caricando_ = true;
    for (const auto& [combo, lista] : {std::pair{editMagCL, magCL_}, std::pair{editMagCD, magCD_},
                                       std::pair{editCausale, causali_}}) {
        const QSignalBlocker blocco(combo);
        combo->clear();
        for (int i = 0; i < lista->count(); ++i)
            combo->addItem(lista->codice(i).toString() + " - " + lista->descrizione(i), lista->codice(i));
    }
    caricando_ = false;
    // Refilling has left the boxes on their first entry; this puts the order's own codes back.
    mostraScelte();
    caricaReferenti();
    Connection& db = ConnessionePrincipale();
    ImageAlarm->setVisible(of::esistonoRigheInRitardo(db, true));
    mostraTestata();
}

void TFormOrdiniFornitoreContoLavoro::GeneraPacking() {
    // A packing needs a stored order, so nothing happens on an empty form or on a new order that
    // still has its provisional id.
    if (dati_.testata.isEmpty() || gestione::eProvvisoria(dati_.id())) return;
    const int id = ocl::generaPacking(ConnessionePrincipale(), dati_);
    Dlg::MessaggioDlg(ocl::AvvisoPackingGenerato(id), Dlg::TipoInformazione, Dlg::Ok);
}

// Creates the three registries, the view selector with its late-orders alarm, and the attachments.
// Since the first view is applied at the end, the selector, the lines box and the orders registry
// must all exist by then.
void TFormOrdiniFornitoreContoLavoro::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaOrdini = aggiungiRegistro(
        "Registro Ordini", "dockRegistroOrdini", "FrameRegistroSpallaOrdini", Qt::LeftDockWidgetArea);
    testata_fornitore::impostaRegistroDocumenti(r, "id_ordine_fornitore", "ID Ordine", "data_ordine", "Nome Cliente");
    r->ImpostaCampi(ocl::CampiRegistro);
    r->ImpostaTabella(ocl::TabelleRegistro);
    AssociatedRegistroPrincipale = r;
    connect(r, &TFrameRegistroSpalla::caricamentoCompletato, this, [this] {
        // An orders registry that comes back empty leaves no order to name, so the title returns
        // to the general one and the supplier's name is cleared.
        if (FrameRegistroSpallaOrdini->GetQueryRegistro().isEmpty()) {
            setWindowTitle("Ordini Fornitore per Conto Lavoro");
            editRagSociale->clear();
        }
    });

    const auto barra = testata_fornitore::creaBarraTipologia(
        this, "Presenza di ordini effettuati\r\ne non pervenuti nei tempi previsti");
    editTipologia = barra.tipologia;
    ImageAlarm = barra.allarme;
    mettiSopraRegistro("dockRegistroOrdini", barra.barra);
    connect(editTipologia, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([=, this] { SelezionaTipologia(i); }); });

    r = FrameRegistroSpallaArticoliFornitore = aggiungiRegistro(
        "Articoli Fornitore", "dockArticoliFornitore", "FrameRegistroSpallaArticoliFornitore",
        Qt::RightDockWidgetArea);
    // From here r stands for the supplier's articles registry, and further down for the article
    // registry; the orders registry is reached through its member.
    r->Inizializza(false);
    r->ImpostaCampi("codice_soggetto,codice_articolo,codice_articolo_fornitore,descrizione_articolo_fornitore,"
                    "lotto_minimo,lead_time,prezzo_pattuito,prezzo_ultimo,sconto,tolleranza_percent");
    r->ImpostaTabella("articoli_x_fornitore");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 120);
    r->AggiungiColonna("codice_articolo_fornitore", "Articolo Fornitore", true, true, 120);
    r->AggiungiColonna("descrizione_articolo_fornitore", "Descrizione", false, true, 150);
    r->AggiungiColonna("lotto_minimo", "Lot. Min.", false, true, 50);
    r->AggiungiColonna("lead_time", "Lead Time", false, true, 50);
    r->AggiungiColonna("prezzo_pattuito", "Prezzo Pattuito", false, true, 80);
    r->AggiungiColonna("prezzo_ultimo", "Ultimo Prezzo", false, true, 80);
    r->AggiungiColonna("sconto", "Sc %", false, true, 40);
    r->AggiungiColonna("tolleranza_percent", "Toll. [%]", false, false, 40);
    r->AggiungiFiltro("codice_articolo,codice_articolo_fornitore,descrizione_articolo_fornitore",
                      "Codice o Descrizione");
    r->Apri();

    r = FrameRegistroSpallaDistinte = aggiungiRegistro("Registro Distinte", "dockRegistroDistinte",
                                                       "FrameRegistroSpallaDistinte", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo,descrizione_articolo,codice_unita_misura");
    r->ImpostaTabella("articoli join classi_articolo using (codice_classe_articolo)");
    r->ImpostaCondizioneFissa("genera_distinta=true AND id_tipo_classe_articolo IN (0,2,7)");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 130);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    r->Apri();
    // Both registries are in the right area; tabbing them together gives them one shared space
    // instead of half the height each.
    tabifyDockWidget(findChild<QDockWidget*>("dockRegistroDistinte"), findChild<QDockWidget*>("dockArticoliFornitore"));

    FrameAllegati1 = testata_fornitore::creaAllegati(*this, "allegati_x_ordini_fornitori", "id_ordine_fornitore",
                                                     "Allegati Ordine", findChild<QDockWidget*>("dpDistinte"));
    // Brings the materials to the front of the docks that share their place.
    findChild<QDockWidget*>("dpDistinte")->raise();

    Connection& db = ConnessionePrincipale();
    const bool inRitardo = of::esistonoRigheInRitardo(db, true);
    ImageAlarm->setVisible(inRitardo);
    // The starting view follows from what is waiting: the two queries tell whether there are
    // orders to confirm and whether there are late lines.
    testata_fornitore::applicaTipologia(of::tipologiaIniziale(of::esistonoOrdiniDaConfermare(db, true), inRitardo),
                                        editTipologia, dati_, filtroRighe_, dpRigheOrdine, FrameRegistroSpallaOrdini,
                                        true);
    // Opened only now, after the view has been applied, whereas the two registries above open as
    // soon as their columns and filters are set.
    FrameRegistroSpallaOrdini->Apri();
}

// ---- showing ----------------------------------------------------------------------------

void TFormOrdiniFornitoreContoLavoro::SelezionaTipologia(int indice) {
    // An index outside the known views is ignored, including the -1 that a combo box reports when
    // it has no selection.
    if (indice < of::TipoDaConfermare || indice > of::TipoTutti) return;
    testata_fornitore::applicaTipologia(indice, editTipologia, dati_, filtroRighe_, dpRigheOrdine,
                                        FrameRegistroSpallaOrdini, true);
    mostraTutte_ = false;
    // In the view of all orders the lines are already unfiltered, so the action offers the
    // narrower choice. The caption is more than a label: mostraValide reads it to decide what a
    // click does.
    if (actMostraTutte) actMostraTutte->setText(indice == of::TipoTutti ? "Mostra Valide" : "Mostra Tutte");
    FrameRegistroSpallaOrdini->RefreshFiltro();
}

void TFormOrdiniFornitoreContoLavoro::mostraTestata() {
    caricando_ = true;
    // The guard lowers the flag even if loading throws; a flag left up would make the form ignore
    // later edits. It sets the flag to false and does not restore an earlier value, so a caller
    // that raised it finds it lowered afterwards.
    const auto fine = qScopeGuard([this] { caricando_ = false; });
    // The row set is bound again at each showing, before carica reads the fields from it.
    legami_->impostaRowSet(&dati_.testata);
    legami_->carica();
    mostraMemoTestata(memoDescrizione, dati_.testata, "descrizione_testata");
    mostraMemoTestata(memoNote, dati_.testata, "note");
    // findText gives -1 for a text that is not in the list, and qMax turns that into 0. An order
    // with an unknown or empty transport therefore shows the first entry, and the stored value is
    // not touched.
    editEsecuzioneTrasporto->setCurrentIndex(qMax(
        0, editEsecuzioneTrasporto->findText(
               dati_.testata.isEmpty() ? QString() : dati_.testata.at(0, "esecuzione_trasporto").asString())));
    editRagSociale->setText(dati_.testata.isEmpty() ? QString() : dati_.testata.at(0, "nome_soggetto").asString());
    caricaReferenti();
}

void TFormOrdiniFornitoreContoLavoro::caricaReferenti() {
    testata_fornitore::mostraReferenti(ConnessionePrincipale(), dati_.codiceFornitore(), dati_.testata, editReferente,
                                       caricando_);
}

// The panel's choices from the order, the first of each list when it has none.
void TFormOrdiniFornitoreContoLavoro::mostraScelte() {
    caricando_ = true;
    const auto fine = qScopeGuard([this] { caricando_ = false; });
    const std::pair<QComboBox*, QString*> scelte[] = {{editMagCL, &dati_.magazzinoContoLavoro},
                                                      {editMagCD, &dati_.magazzinoContoDeposito},
                                                      {editCausale, &dati_.causale}};
    for (const auto& [combo, valore] : scelte) {
        // A code missing from its list gives -1, and the first entry is taken in its place. The
        // value is then written back: with entries A and B and a stored code X, the box shows A
        // and dati_ holds A. An empty list leaves the value empty. In this way dati_ holds what
        // the panel shows.
        int i = combo->findData(*valore);
        if (i < 0 && combo->count() > 0) i = 0;
        combo->setCurrentIndex(i);
        *valore = i < 0 ? QString() : combo->itemData(i).toString();
    }
    labelCausale->setText(causali_->descrizioneDi(dati_.causale));
}

void TFormOrdiniFornitoreContoLavoro::mostraMateriali() {
    gridDistinta->modello()->aggiorna();
    mostraScelte();
}

// Common end of the header and conditions handlers. Either flag can be up while widgets are being
// filled, so both are checked before the document is marked as modified.
void TFormOrdiniFornitoreContoLavoro::modificato() {
    if (legami_->caricando() || caricando_) return;
    ImpostaDatiModificati();
}

// Turns a grid position that does not match a line into -1, so callers have a single value to test
// before they touch the row set.
int TFormOrdiniFornitoreContoLavoro::rigaCorrente() const {
    const int r = gridRighe->rigaCorrente();
    return r >= 0 && r < dati_.righe.rowCount() ? r : -1;
}

// ---- loading ----------------------------------------------------------------------------

void TFormOrdiniFornitoreContoLavoro::caricaDocumento(const QVariant& id) {
    Connection& db = ConnessionePrincipale();
    // Emptied before loading so that the previous order's warehouses cannot carry over. If the
    // load leaves them empty, mostraScelte picks the first entry of each list.
    dati_.magazzinoContoLavoro.clear();
    dati_.magazzinoContoDeposito.clear();
    // filtroRighe_ comes from the chosen view, so the lines loaded may be just a part of the
    // order's lines.
    ocl::carica(db, dati_, id, filtroRighe_);
    setWindowTitle("Ordine Fornitore per Conto Lavoro " + Campo(id).asString());
    mostraTestata();
    // Taken before the grid is refreshed, because the refresh asks StatoRiga for the states.
    adessoRighe_ = db.adesso();
    gridRighe->modello()->aggiorna();
    // The materials are loaded for the first line, and only if it has an article and is not
    // cancelled. A change on another line loads them later through rigaModificata.
    if (!dati_.righe.isEmpty() && !dati_.righe.at(0, "codice_articolo").asString().isEmpty() &&
        dati_.righe.at(0, "stato_riga").asInteger() != of::Annullata)
        ocl::caricaMateriali(db, dati_, dati_.righe.at(0, "revisione_articolo").asString());
    mostraMateriali();
    mostraPulsantiDDT();
    actSalva->setVisible(true);
    btnInviaEMail->setEnabled(true);
    FrameAllegati1->MostraAllegatiDi(Campo(id).asString());
    const QString fornitore = dati_.codiceFornitore();
    // The right-hand registry is narrowed to what this supplier sells, so a dropped article comes
    // with the supplier's own codes and prices in view.
    if (!fornitore.isEmpty()) {
        FrameRegistroSpallaArticoliFornitore->ImpostaCondizioneFissa(of::condizioneFornitore(fornitore));
        FrameRegistroSpallaArticoliFornitore->RefreshFiltro();
    }
    // An order with lines still to confirm opens for editing. One with none opens locked, and
    // btnModificaOrdine is then the way to unlock it.
    ImpostaOrdineModificabile(HaRigheDaConfermare());
}

// The planning fills a new order through here too: it starts on the orders to confirm.
void TFormOrdiniFornitoreContoLavoro::ApriPerInserimento(const ParametriGestione& Parametri) {
    // The view is changed first because it sets the type and the line filter in use when the base
    // class creates the order.
    SelezionaTipologia(of::TipoDaConfermare);
    TFormDocumento::ApriPerInserimento(Parametri);
}

void TFormOrdiniFornitoreContoLavoro::disegnaNuovo() {
    ocl::nuovo(ConnessionePrincipale(), dati_, ConnessionePrincipale().oggi());
}

void TFormOrdiniFornitoreContoLavoro::mostraDocumento() {
    mostraTestata();
    // As in caricaDocumento, the time has to be set before the grid asks for the line states.
    adessoRighe_ = ConnessionePrincipale().adesso();
    gridRighe->modello()->aggiorna();
    mostraMateriali();
}

// A new order takes the panel's first warehouse and reason.
void TFormOrdiniFornitoreContoLavoro::mostraNuovo() {
    // Emptying the three values is what makes mostraScelte, reached through mostraDocumento, fall
    // back to the first entry of each list.
    dati_.magazzinoContoLavoro.clear();
    dati_.magazzinoContoDeposito.clear();
    dati_.causale.clear();
    mostraDocumento();
    // A delivery note belongs to a stored order, so a new one offers neither its creation nor its
    // link.
    btnCreaDDT->setVisible(false);
    actDDTAssociato->setVisible(false);
    FrameAllegati1->MostraAllegatiDi(QString());
    // The focus is moved only in a visible window, since the form can also be filled before it is
    // shown.
    if (isVisible()) editCodiceFornitore->setFocus();
}

void TFormOrdiniFornitoreContoLavoro::nuovoAperto() { ImpostaOrdineModificabile(true); }

void TFormOrdiniFornitoreContoLavoro::PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) {
    // The view has to be right before the search, because the record is looked for in the registry
    // that the view filters. An index of 0 or less keeps the current view.
    if (Indice > 0) SelezionaTipologia(Indice);
    TFormDocumento::PosizionaSuRecord(Campo, Valore, Indice);
}

void TFormOrdiniFornitoreContoLavoro::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    if (!FrameRegistroSpallaOrdini) return;   // still being built
    // With no document open, printing still makes sense if the registry lists some orders.
    actStampa->setEnabled(Value != fgIniziale || !FrameRegistroSpallaOrdini->GetQueryRegistro().isEmpty());
    // Set after the base class has applied the state, so the view can be changed in all states.
    editTipologia->setEnabled(true);
}

// ---- supplier and lines -------------------------------------------------------------------

void TFormOrdiniFornitoreContoLavoro::ImpostaFornitore(const QString& CodiceSoggetto) {
    if (dati_.testata.isEmpty()) return;
    RowSet& t = dati_.testata;
    t.setValue(0, "codice_soggetto", CodiceSoggetto);
    // The payment codes are read through outer joins, so a code on the supplier that no longer
    // exists in its own table comes back as null instead of reaching the order. The supplier
    // itself is still found.
    const RowSet f = ConnessionePrincipale().query(
        "SELECT c.nome_soggetto, t.codice_termine_pagamento, m.codice_modalita_pagamento FROM clienti_fornitori c"
        " LEFT JOIN termini_pagamento t ON t.codice_termine_pagamento = c.codice_termine_pagamento"
        " LEFT JOIN modalita_pagamenti m ON m.codice_modalita_pagamento = c.codice_modalita_pagamento"
        " WHERE c.codice_soggetto = :codice",
        {{"codice", CodiceSoggetto}});
    if (!f.isEmpty()) {
        t.setValue(0, "nome_soggetto", f.value(0, "nome_soggetto"));
        // A supplier without terms leaves those already in the header; the same holds for the
        // payment method below.
        if (!f.value(0, "codice_termine_pagamento").isNull())
            t.setValue(0, "termini_pagamento", f.value(0, "codice_termine_pagamento"));
        if (!f.value(0, "codice_modalita_pagamento").isNull())
            t.setValue(0, "modalita_pagamento", f.value(0, "codice_modalita_pagamento"));
    }
    mostraTestata();
    FrameRegistroSpallaArticoliFornitore->ImpostaCondizioneFissa(of::condizioneFornitore(CodiceSoggetto));
    FrameRegistroSpallaArticoliFornitore->RefreshFiltro();
    ImpostaDatiModificati();
}

// Returns the index of the new line, or -1 if there is no header or the line could not be made.
// The new line becomes the current one, and rilascioArticoli and ImpostaArticoloRiga count on
// that.
int TFormOrdiniFornitoreContoLavoro::aggiungiRiga() {
    if (dati_.testata.isEmpty()) return -1;
    // A value still being typed in an open editor is written first, before the lines change under
    // it.
    legami_->confermaEditorAttivo();
    const int r = testata_fornitore::nuovaRigaOrdine(dati_, ConnessionePrincipale().adesso());
    if (r < 0) return -1;
    gridRighe->modello()->aggiorna();
    gridRighe->impostaRigaCorrente(r);
    btnConfermaOrdine->setVisible(true);
    ImpostaDatiModificati();
    return r;
}

// Fills a new order with a single line from values supplied by a caller. It goes through the same
// steps as a user would, so the order is left modified but not saved.
void TFormOrdiniFornitoreContoLavoro::PrecompilaOrdineContoLavoro(const QVariantMap& dati) {
    ApriPerInserimento({});
    const QVariant consegna = dati.value("data_consegna_prevista");
    dati_.testata.setValue(0, "data_ordine", ConnessionePrincipale().oggi());
    if (consegna.isValid() && !consegna.isNull()) dati_.testata.setValue(0, "data_consegna_prevista", consegna);
    mostraTestata();
    const int r = aggiungiRiga();
    if (r < 0) return;
    // Only the keys that are present are copied, so a missing one leaves the value the new line
    // started with, while a key holding null overwrites it.
    for (const char* campo : {"codice_articolo", "descrizione_aggiuntiva", "revisione_articolo", "data_consegna_prevista"})
        if (dati.contains(campo)) dati_.righe.setValue(r, campo, dati.value(campo));
    // The quantity goes through rof::impostaQuantita, as it does after an edit in the grid,
    // instead of being set like the plain fields above.
    rof::impostaQuantita(ConnessionePrincipale(), dati_, r, dati.value("quantita"));
    rof::postaRiga(dati_, r);
    gridRighe->modello()->rigaCambiata(r);
    ImpostaDatiModificati();
}

void TFormOrdiniFornitoreContoLavoro::eliminaRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // The reason for refusing the deletion, if there is one, is worked out first and passed along
    // with the request.
    eliminaRigaChiesta(gridRighe, dati_.righe, r, testata_fornitore::rifiutoEliminaRiga(dati_.righe, r));
}

bool TFormOrdiniFornitoreContoLavoro::rilascioArticoli(const PayloadRegistro& payload) {
    return rilascioArticolo(payload, {FrameRegistroSpallaDistinte, FrameRegistroSpallaArticoliFornitore},
                            [this] { return aggiungiRiga(); }, [this](const QVariant& codice) {
                                // Both calls work on the current line, which is the new one
                                // because aggiungiRiga has just selected it.
                                ImpostaArticoloRiga(codice);
                                rof::postaRiga(dati_, rigaCorrente());
                            });
}

void TFormOrdiniFornitoreContoLavoro::ImpostaArticoloRiga(const QVariant& CodiceArticolo) {
    const int r = rigaCorrente();
    if (r < 0) return;
    // regola_ was read once in the constructor, so a change to the rule is seen by forms opened
    // afterwards.
    rof::ImpostaArticoloRiga(ConnessionePrincipale(), dati_, r, Campo(CodiceArticolo).asString(), regola_);
    gridRighe->modello()->rigaCambiata(r);
    btnConfermaOrdine->setVisible(true);
}

// A changed article, revision or quantity reloads the material list at once;
// the material query reads the stored lines, so a line not saved yet shows
// its materials after the save.
void TFormOrdiniFornitoreContoLavoro::rigaModificata(int r, const QString& campo) {
    if (campo == "codice_articolo") {
        // ImpostaArticoloRiga works on the current line, so the edited line is made current first;
        // otherwise the article's data could land on another line.
        gridRighe->impostaRigaCorrente(r);
        ImpostaArticoloRiga(dati_.righe.value(r, "codice_articolo"));
        // The choices for the revision depend on the article, so they are loaded again for the new
        // code.
        revisioni_.carica(Campo(dati_.righe.value(r, "codice_articolo")).asString());
    }
    if (campo == "quantita") rof::impostaQuantita(ConnessionePrincipale(), dati_, r, dati_.righe.value(r, "quantita"));
    // Posted after the dependent fields have been set, so that the line goes in complete; the grid
    // row is redrawn afterwards.
    rof::postaRiga(dati_, r);
    gridRighe->modello()->rigaCambiata(r);
    // Price, discount, dates and texts do not change which materials are needed, so they stop
    // here.
    if (campo != "codice_articolo" && campo != "revisione_articolo" && campo != "quantita") return;
    const QVariant revisione = dati_.righe.value(r, "revisione_articolo");
    const bool conQuantita = ocl::quantitaLetta(dati_.righe.value(r, "quantita")) > Decimal();
    const bool conArticolo = !dati_.righe.at(r, "codice_articolo").asString().isEmpty();
    // With no revision and no quantity there is nothing to work out. Quantity 5 without a revision
    // goes on and loads with an empty revision; revision B with quantity 0 goes on as well.
    if (revisione.isNull() && !conQuantita) return;
    // After the test above, an empty revision means that a quantity is present. This stops the
    // remaining case of a revision cleared on a line that has no article.
    if (campo == "revisione_articolo" && !conArticolo && revisione.isNull()) return;
    CaricaMateriali(revisione);
}

void TFormOrdiniFornitoreContoLavoro::CaricaMateriali(const QVariant& Revisione) {
    // A null revision becomes an empty string here, which is how the loader is told that none was
    // chosen.
    ocl::caricaMateriali(ConnessionePrincipale(), dati_, Revisione.toString());
    mostraMateriali();
}

// Decides two things: whether a loaded order opens for editing, and whether saving takes the plain
// path or the one through the confirmation.
bool TFormOrdiniFornitoreContoLavoro::HaRigheDaConfermare() const { return of::righeDaStampare(dati_.righe); }

// Switches the form between editing and locked. Exactly one of the two buttons is shown, and
// disabling the lines bar is also what makes a click on it explain why. The header fields are not
// touched here.
void TFormOrdiniFornitoreContoLavoro::ImpostaOrdineModificabile(bool Valore) {
    modificabile_ = Valore;
    btnConfermaOrdine->setVisible(Valore);
    btnModificaOrdine->setVisible(!Valore);
    FrameNavBarGrigliaRighe->setEnabled(Valore);
    // The model asks for modificabile_ whenever it needs it, so a repaint is enough to bring the
    // cells in line with the new mode.
    gridRighe->vista()->viewport()->update();
}

void TFormOrdiniFornitoreContoLavoro::AnnullaRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // A false answer means the line was refused; the user is told, and the order is not marked as
    // modified.
    if (!of::annullaRiga(dati_.righe, r, ConnessionePrincipale().adesso())) {
        Dlg::MessaggioDlg(of::RifiutoAnnullaEvasa, Dlg::TipoConferma, Dlg::Ok);
        return;
    }
    gridRighe->modello()->aggiorna();
    ImpostaDatiModificati();
}

void TFormOrdiniFornitoreContoLavoro::RiattivaRiga() {
    const int r = rigaCorrente();
    if (r < 0) return;
    // Kept for comparison, since the call below can succeed without changing the state.
    const QVariant stato = dati_.righe.value(r, "stato_riga");
    if (!of::riattivaRiga(ConnessionePrincipale(), dati_, r, ConnessionePrincipale().adesso())) {
        Dlg::MessaggioDlg(of::RifiutoRiattivaConIngressi, Dlg::TipoConferma, Dlg::Ok);
        return;
    }
    // A line that was already active leaves the order unmodified, so no needless save is asked
    // for.
    if (dati_.righe.value(r, "stato_riga") == stato) return;
    gridRighe->modello()->aggiorna();
    btnConfermaOrdine->setVisible(true);
    ImpostaDatiModificati();
}

// "Mostra Tutte" shows every line of the loaded order, "Mostra Valide" the view's.
void TFormOrdiniFornitoreContoLavoro::mostraValide() {
    // The lines are read again from the database, so the order must already be stored there.
    if (dati_.testata.isEmpty() || gestione::eProvvisoria(dati_.id())) return;
    // The reload replaces the lines in memory, so pending line edits are saved first or they would
    // be lost.
    if (DatiModificati() && dati_.righe.hasPendingUpdates()) actSalvaExecute();
    // The caption holds the state of the switch. A click on "Mostra Tutte" loads with a condition
    // that is true for any row and turns the caption to "Mostra Valide"; the next click goes back
    // to the view's filter. Changing the caption text means changing this comparison and the other
    // places that set it.
    mostraTutte_ = actMostraTutte->text() == QLatin1String("Mostra Tutte");
    filtroRighe_ = mostraTutte_ ? FrammentoSql("(0=0)") : of::righeValide(dati_.tipologia);
    of::caricaRighe(ConnessionePrincipale(), dati_, dati_.id(), filtroRighe_);
    actMostraTutte->setText(mostraTutte_ ? "Mostra Valide" : "Mostra Tutte");
    gridRighe->modello()->aggiorna();
}

// ---- barcode ------------------------------------------------------------------------------

void TFormOrdiniFornitoreContoLavoro::applicaBarcode(const QString& codiceArticolo, const QString& quantita) {
    // An empty answer means the reading was entered in the materials; any other text is the reason
    // it was not, and is shown as it is.
    const QString messaggio = ocl::leggiBarcode(dati_.materiali, codiceArticolo, quantita);
    if (!messaggio.isEmpty()) {
        Dlg::MessaggioDlg(messaggio, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    gridDistinta->modello()->aggiorna();
    ImpostaDatiModificati();
}

void TFormOrdiniFornitoreContoLavoro::btnLeggiBarcodeClick() {
    TFormleggiBarcode dialogo(this);
    // exec returns when the dialog closes. The dialog is a local object and still exists at that
    // point, so its fields can be read directly.
    dialogo.exec();
    applicaBarcode(dialogo.cxEditCodiceArticolo->text(), dialogo.cxEditQuantita->text());
}

// ---- saving, confirming, deleting -------------------------------------------------------------

void TFormOrdiniFornitoreContoLavoro::actSalvaExecute() {
    legami_->confermaEditorAttivo();
    // An order that has lines, none of them waiting for confirmation, is saved through the
    // confirmation, which also locks it again. An order without lines, or with some to confirm, is
    // saved plainly. The confirmation calls salvaDati and not this method, so the two do not call
    // each other in a circle.
    if (!HaRigheDaConfermare() && !dati_.righe.isEmpty()) {
        actConfermaOrdineExecute();
        return;
    }
    TFormDocumento::actSalvaExecute();
}

// The registry is reloaded on the saved order once the state is the initial one.
void TFormOrdiniFornitoreContoLavoro::DopoSalvataggio(const QVariant& id, bool) {
    dati_.DopoConferma = false;
    // The flag is lowered before the registry moves to the saved order, so that loading it does
    // not find changes still waiting to be saved.
    SetDatiModificati(false);
    SetStato(fgIniziale);
    FrameRegistroSpallaOrdini->RicaricaEPosiziona("id_ordine_fornitore", id);
    editTipologia->setEnabled(true);
    btnInviaEMail->setEnabled(true);
}

void TFormOrdiniFornitoreContoLavoro::actConfermaOrdineExecute() {
    legami_->confermaEditorAttivo();
    if (dati_.testata.isEmpty()) return;
    // The new line states and the remembered prices go with the order's save.
    of::preparaConferma(Salvataggio(), dati_);
    // The confirmation setup is removed from the save object on any way out. If salvaDati throws,
    // a later plain save must not carry it along.
    const auto fine = qScopeGuard([this] { of::fineConferma(Salvataggio()); });
    // preparaConferma has already changed the lines in memory, so the grid is refreshed to show
    // their new states before the save.
    gridRighe->modello()->aggiorna();
    salvaDati();
    // Reached only if the save did not throw; after a failure the order stays open for editing.
    ImpostaOrdineModificabile(false);
}

void TFormOrdiniFornitoreContoLavoro::btnModificaOrdineClick() {
    ImpostaOrdineModificabile(true);
    // The buttons are worked out again only if rimuoviDDT reports that it removed the delivery
    // note.
    if (rimuoviDDT()) mostraPulsantiDDT();
}

bool TFormOrdiniFornitoreContoLavoro::eliminazioneConfermata(const QVariant& id) {
    return testata_fornitore::eliminazioneOrdineConfermata(ConnessionePrincipale(), id,
                                                           Dlg::Si | Dlg::No | Dlg::Annulla);
}

// As the purchase orders are deleted, under this kind's guard.
void TFormOrdiniFornitoreContoLavoro::eliminaDocumento(const DocumentoBloccato& documento) {
    ordini_fornitore::elimina(documento);
}

QVariant TFormOrdiniFornitoreContoLavoro::versioneLetta() const { return dati_.versione; }

// Going through SelezionaTipologia also refreshes the orders registry, so the list is read again
// without the deleted order.
void TFormOrdiniFornitoreContoLavoro::documentoEliminato() { SelezionaTipologia(of::TipoTutti); }
