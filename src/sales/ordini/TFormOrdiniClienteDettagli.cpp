// The detail panels of TFormOrdiniCliente: "Dati Evasione" (the focused
// line's delivery notes, invoices and picking documents, on request its
// processing data, and its additional invoice text), "Giacenze" (stock of the
// order's articles) and the page "Materiali Vincolati" (stock bound to the
// order). They only read; the line's additional text is edited like the line.
#include "core/DDTUscitaInterfacce.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/PulsanteCella.h"
#include "db/Valori.h"
#include "sales/ordini/DettagliOrdine.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include <QCheckBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace det = dettagliOrdine;
using gestione::eProvvisoria;

namespace {

const QString ClasseFattureVendita = QStringLiteral("TFormFattureVendita");
const QString ClasseCommesse = QStringLiteral("TFormCommesse");
const QString ClasseOrdiniFornitore = QStringLiteral("TFormOrdiniFornitore");
const QString ClassePickingList = QStringLiteral("TFormGestionePickingList");
// Pace of timerDatiRiga. A line must wait up to half a second for its documents, and in return a
// user who moves quickly through ten lines within one period causes one set of queries, not ten.
constexpr int IntervalloDatiRiga = 500;   // ms

// Gives the grid the address of one of the form's RowSet members, not a result of its own. A panel
// is therefore refreshed by assigning a new RowSet to that member and then calling aggiorna() on
// the model, as the methods below do. The member must outlive the binding, which is what
// sganciaPannelli_ deals with.
KvaGriglia* griglia(QWidget* parent, const char* nome, RowSet* righe, std::vector<ColonnaGriglia> colonne) {
    auto* g = new KvaGriglia(parent, nome);
    g->impostaRowSet(righe);
    g->modello()->impostaColonne(std::move(colonne));
    g->modello()->impostaSolaLettura(true);
    return g;
}

// The window of `classe` opened through the registry (its single-window rule
// included) and loaded on `chiave`; nothing when it is not registered or refused.
void apriSu(const QString& classe, QWidget* owner, const QVariant& chiave) {
    QWidget* w = registroFinestre().apri(classe, owner, Apertura::S);
    // The cast gives null for a null `w` as well as for a window that is not a TFormGestione, so
    // this one test covers both.
    if (auto* g = qobject_cast<TFormGestione*>(w)) g->ApriPerModifica({chiave});
}

// The same, located through the window's registry (PosizionaSuRecord, index 1) and shown.
void posizionaSu(const QString& classe, QWidget* owner, const QString& campo, const QVariant& chiave) {
    QWidget* w = registroFinestre().apri(classe, owner, Apertura::S);
    auto* g = qobject_cast<TFormGestione*>(w);
    if (!g) return;
    // The record is located before show() is called. Unlike apriSu, the caller names the key
    // column here, so `campo` and `chiave` must belong together.
    g->PosizionaSuRecord(campo, chiave, 1);
    g->show();
}

}  // namespace

// Builds widgets first, then the timer, then the connections. It uses gridRighe, pcOrdine and
// ckVincoloDiMagazzino without testing them, so it must run after those exist; the article
// registry dock is looked up by name and may be absent.
void TFormOrdiniCliente::creaPannelliDettaglio() {
    dpDatiEvasione = new QDockWidget("Dati Evasione", this);
    dpDatiEvasione->setObjectName("dpDatiEvasione");
    auto* evasione = new QWidget(dpDatiEvasione);
    auto* v = new QVBoxLayout(evasione);
    v->addWidget(new QLabel("Documenti di Spedizione e  Fatturazione", evasione));
    // The field names are used again elsewhere: apriDocumentoEvasione compares the double-clicked
    // column with them and the cell buttons are attached by them. A field renamed here has to be
    // renamed there too.
    gridDocumentiEvasione = griglia(evasione, "cxGridDBTableView1", &documentiEvasione_,
                                    {colonnaGriglia("numero_riga", "Riga", 40),
                                     colonnaGriglia("id_ddt_uscita", "DDT", 60),
                                     colonnaGriglia("codice_bolla", "N° DDT", 80),
                                     colonnaGriglia("data_bolla", "Data DDT", 80),
                                     colonnaGriglia("codice_unita_misura", "UM", 35),
                                     colonnaGriglia("quantita", "Q.tà", 60),
                                     colonnaGriglia("id_fattura_vendita", "ID Fattura", 60),
                                     colonnaGriglia("numero_fattura", "N° Fattura", 70),
                                     colonnaGriglia("data_fattura", "Data Fattura", 80)});
    v->addWidget(gridDocumentiEvasione, 1);
    v->addWidget(new QLabel("Documenti di Prelievo", evasione));
    gridDocumentiPrelievo = griglia(evasione, "gridPickingDBTableView1", &documentiPrelievo_,
                                    {colonnaGriglia("id_picking_list", "Picking list", 70),
                                     colonnaGriglia("quantita_da_prelevare", "Q.ta in prelievo", 70),
                                     colonnaGriglia("codice_articolo", "Codice Articolo", 100),
                                     colonnaGriglia("id_packing", "Packing", 60),
                                     colonnaGriglia("codice_bolla", "DDT", 80)});
    v->addWidget(gridDocumentiPrelievo, 1);
    btnVisualizzaDati = new QPushButton("Visualizza Dati Lavorazione", evasione);
    btnVisualizzaDati->setObjectName("btnVisualizzaDati");
    v->addWidget(btnVisualizzaDati);
    v->addWidget(new QLabel("Documenti di Lavorazione", evasione));
    // apriDocumentoLavorazione reads "tipo" and "numero" of the double-clicked row to choose the
    // window and its key, so the query must keep delivering both.
    gridDatiLavorazioni = griglia(evasione, "gridDatiLavorazioniDBTableView1", &datiLavorazione_,
                                  {colonnaGriglia("tipo", "Tipo Documento", 60),
                                   colonnaGriglia("descrizione", "Tipo Documento", 170),
                                   colonnaGriglia("numero", "N. Documento", 80),
                                   colonnaGriglia("data", "Data", 80),
                                   colonnaGriglia("quantita", "Quantità", 70)});
    v->addWidget(gridDatiLavorazioni, 1);
    v->addWidget(new QLabel("Descrizione Aggiuntiva Fattura", evasione));
    memoDescrizioneAggiuntiva = new QTextEdit(evasione);
    memoDescrizioneAggiuntiva->setObjectName("memoDescrizioneAggiuntiva");
    // Just the plain text is stored, so formatting pasted from elsewhere is refused at the input
    // instead of being shown and then lost.
    memoDescrizioneAggiuntiva->setAcceptRichText(false);
    memoDescrizioneAggiuntiva->setMaximumHeight(70);
    v->addWidget(memoDescrizioneAggiuntiva);
    dpDatiEvasione->setWidget(evasione);
    addDockWidget(Qt::RightDockWidgetArea, dpDatiEvasione);

    dpGiacenze = new QDockWidget("Giacenze", this);
    dpGiacenze->setObjectName("dpGiacenze");
    auto* stock = new QWidget(dpGiacenze);
    auto* vg = new QVBoxLayout(stock);
    btnGiacenza = new QPushButton("Calcola Giacenze", stock);
    btnGiacenza->setObjectName("btnGiacenza");
    vg->addWidget(btnGiacenza);
    gridGiacenze = griglia(stock, "gridGiacenzeDBTableView1", &giacenze_,
                           {colonnaGriglia("codice_articolo", "Codice Articolo", 110),
                            colonnaGriglia("revisione_articolo", "Rev.", 40),
                            colonnaGriglia("giacenza", "Giacenza", 70)});
    vg->addWidget(gridGiacenze, 1);
    dpGiacenze->setWidget(stock);
    addDockWidget(Qt::RightDockWidgetArea, dpGiacenze);
    // One tab group on the right with the registries: stacked, the panels
    // would make the window taller than a laptop's screen.
    auto* registri = findChild<QDockWidget*>("dockRegistroArticoli");
    tabifyDockWidget(registri ? registri : dpDatiEvasione, dpDatiEvasione);
    tabifyDockWidget(dpDatiEvasione, dpGiacenze);
    // The registry stays the tab in front and the two detail panels wait behind it.
    if (registri) registri->raise();

    tsMaterialiVincolati = new QWidget(pcOrdine);
    tsMaterialiVincolati->setObjectName("tsMaterialiVincolati");
    auto* vm = new QVBoxLayout(tsMaterialiVincolati);
    auto* scelta = new QHBoxLayout;
    RadioButtonMovimenti = new QRadioButton("Visualizza movimenti magazzino", tsMaterialiVincolati);
    RadioButtonMovimenti->setObjectName("RadioButtonMovimenti");
    RadioButtonMovimenti->setChecked(true);
    RadioButtonGiacenze = new QRadioButton("Visualizza giacenze magazzino", tsMaterialiVincolati);
    RadioButtonGiacenze->setObjectName("RadioButtonGiacenze");
    EditFiltroRiepilogo = new QLineEdit(tsMaterialiVincolati);
    EditFiltroRiepilogo->setObjectName("EditFiltroRiepilogo");
    EditFiltroRiepilogo->setPlaceholderText("Filtra per codice o descrizione articolo");
    scelta->addWidget(RadioButtonMovimenti);
    scelta->addWidget(RadioButtonGiacenze);
    scelta->addWidget(EditFiltroRiepilogo, 1);
    vm->addLayout(scelta);
    // Starts without columns: CaricaMaterialiVincolati sets them on each load, because movements
    // and stock need different ones.
    gridMaterialiVincolati = griglia(tsMaterialiVincolati, "gridMaterialiVincolatiDBTableView1",
                                     &materialiVincolati_, {});
    vm->addWidget(gridMaterialiVincolati, 1);
    // addTab returns the new page's index, which is used at once to hide it. Later code asks
    // indexOf again rather than keeping the number, since an index shifts when pages are inserted
    // or removed before it.
    pcOrdine->setTabVisible(pcOrdine->addTab(tsMaterialiVincolati, "Materiali Vincolati"), false);

    // The grids are child widgets, which Qt deletes in the base class destructor, after the form's
    // own RowSet members are gone. This function takes the pointers away from the grids, so it has
    // to run while those members still exist.
    sganciaPannelli_.f = [this] {
        for (KvaGriglia* g : {gridDocumentiEvasione, gridDocumentiPrelievo, gridDatiLavorazioni, gridGiacenze,
                              gridMaterialiVincolati})
            g->impostaRowSet(nullptr);
    };

    // The timer runs for the whole life of the window. A tick with nothing marked returns on its
    // first line, so the idle cost is one test of a flag.
    timerDatiRiga = new QTimer(this);
    timerDatiRiga->setObjectName("timerDatiRiga");
    timerDatiRiga->setInterval(IntervalloDatiRiga);
    connect(timerDatiRiga, &QTimer::timeout, this, [this] { eseguiProtetto([this] { timerDatiRigaTimer(); }); });
    timerDatiRiga->start();

    KvaRowSetModel* righe = gridRighe->modello();
    // The documents need queries and wait for the timer, while the additional text is already in
    // dati_.righe and can be shown at once.
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        segnaDatiRigaDaAggiornare();
        mostraDescrizioneAggiuntiva();
    });
    connect(righe, &QAbstractItemModel::dataChanged, this, [this] { segnaDatiRigaDaAggiornare(); });
    // After a removal another line can stand at the same row number, so the documents shown may
    // belong to a line that is gone.
    connect(righe, &QAbstractItemModel::rowsRemoved, this, [this] { segnaDatiRigaDaAggiornare(); });
    // The lines are shown again after every load, new order and change of view.
    connect(righe, &QAbstractItemModel::modelReset, this, [this] {
        if (!gridRighe->rowSet()) return;   // the window is going
        segnaDatiRigaDaAggiornare();
        mostraDescrizioneAggiuntiva();
        // A reset also comes from a mere change of view; ordineCaricatoNeiPannelli compares the
        // order's id itself and returns when the order is the same.
        eseguiProtetto([this] { ordineCaricatoNeiPannelli(); });
    });
    connect(memoDescrizioneAggiuntiva, &QTextEdit::textChanged, this, [this] {
        const int r = gridRighe->rigaCorrente();
        // The read-only state set by mostraDescrizioneAggiuntiva doubles as the permission to
        // write: a line that may not be edited is never changed from here. The range test covers
        // an order without a current line.
        if (memoDescrizioneAggiuntiva->isReadOnly() || r < 0 || r >= dati_.righe.rowCount()) return;
        const QString testo = memoDescrizioneAggiuntiva->toPlainText();
        // A signal that leaves the stored text as it is must not mark the order as modified.
        if (testo == dati_.righe.at(r, "descrizione_aggiuntiva_fattura").asString()) return;
        // An emptied memo is stored as null, not as an empty string.
        dati_.righe.setValue(r, "descrizione_aggiuntiva_fattura", testo.isEmpty() ? QVariant() : QVariant(testo));
        ImpostaDatiModificati();
    });
    connect(btnVisualizzaDati, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { VisualizzaDatiLavorazione(); }); });
    connect(btnGiacenza, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { CalcolaGiacenze(); }); });
    // clicked, not toggled: choosing one button switches the other off, so toggled would fire on
    // both and read the data twice.
    for (QRadioButton* rb : {RadioButtonMovimenti, RadioButtonGiacenze})
        connect(rb, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { CaricaMaterialiVincolati(); }); });
    // textEdited reports typing but not setText from code. Each keystroke runs the query again
    // with the filter as it stands.
    connect(EditFiltroRiepilogo, &QLineEdit::textEdited, this,
            [this] { eseguiProtetto([this] { CaricaMaterialiVincolati(); }); });
    connect(ckVincoloDiMagazzino, &QCheckBox::toggled, this, [this](bool v) {
        // toggled also fires when code sets the box, for instance while another order is being
        // shown. In that case dati_.id() differs from ordinePannelli_, the read below is skipped
        // and ordineCaricatoNeiPannelli does it; this prevents a double read.
        pcOrdine->setTabVisible(pcOrdine->indexOf(tsMaterialiVincolati), v);
        // The page of an order shown without it is filled when it appears.
        if (v && !materialiVincolatiLetti_ && valori::uguali(dati_.id(), ordinePannelli_))
            eseguiProtetto([this] { CaricaMaterialiVincolati(); });
    });
    connect(gridDocumentiEvasione->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // The view's index is turned into a row of documentiEvasione_, which is what
        // apriDocumentoEvasione expects. Row and field are taken out here and copied into the
        // inner lambda.
        const int r = gridDocumentiEvasione->rigaSorgente(i);
        const QString campo = gridDocumentiEvasione->modello()->colonna(i.column()).campo;
        eseguiProtetto([=, this] { apriDocumentoEvasione(r, campo); });
    });
    // The button in the cell and the double click take different ways to the same document: the
    // button goes through posizionaSu, the double click through apriSu.
    pulsanteCella::ImpostaPulsanteValore(gridDocumentiEvasione, "codice_bolla", [this](int r) {
        eseguiProtetto([=, this] { cxGridDBTableView1codice_bollaPropertiesButtonClick(r); });
    });
    pulsanteCella::ImpostaPulsanteValore(gridDocumentiEvasione, "numero_fattura", [this](int r) {
        eseguiProtetto([=, this] { cxGridDBTableView1numero_fatturaPropertiesButtonClick(r); });
    });
    connect(gridDatiLavorazioni->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        const int r = gridDatiLavorazioni->rigaSorgente(i);
        eseguiProtetto([=, this] { apriDocumentoLavorazione(r); });
    });
    connect(gridDocumentiPrelievo->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        const int r = gridDocumentiPrelievo->rigaSorgente(i);
        eseguiProtetto([=, this] { apriPicking(r); });
    });
}

// ---- "Dati Evasione" -----------------------------------------------------------------------

void TFormOrdiniCliente::timerDatiRigaTimer() {
    if (!datiRigaDaAggiornare_) return;
    // Lowered before the reads. If a query throws, the next tick does not repeat it, so a failure
    // is not reported twice a second; the next change of line raises the flag again.
    datiRigaDaAggiornare_ = false;
    const QVariant id = dati_.id();
    // An order with a null or provisional id has no documents to look for, so both lists are
    // emptied without a query. Without this branch the rows of the order shown before would stay.
    if (id.isNull() || eProvvisoria(id)) {
        documentiEvasione_ = RowSet();
        documentiPrelievo_ = RowSet();
    } else {
        Connection& db = ConnessionePrincipale();
        // The grid's row is passed on untested, so "no current line" has to be dealt with inside
        // rigaFocalizzata.
        const det::RigaFocalizzata r =
            det::rigaFocalizzata(dati_.righe, gridRighe->rigaCorrente(), id, dati_.vistaDettagli);
        documentiEvasione_ = det::documentiEvasione(db, r);
        documentiPrelievo_ = det::documentiPrelievo(db, r);
    }
    datiLavorazione_ = RowSet();   // closed until asked for
    // Assigning to a RowSet member does not notify the model that displays it; each grid is told
    // here, in both branches.
    for (KvaGriglia* g : {gridDocumentiEvasione, gridDocumentiPrelievo, gridDatiLavorazioni}) g->modello()->aggiorna();
}

void TFormOrdiniCliente::mostraDescrizioneAggiuntiva() {
    const int r = gridRighe->rigaCorrente();
    const bool riga = r >= 0 && r < dati_.righe.rowCount();
    // setPlainText emits textChanged, and the handler would take the display of a line for an edit
    // of it. A stored text "a\r\nb", for example, comes back from the memo as "a\nb", differs from
    // the row and would mark the order as modified.
    const QSignalBlocker blocco(memoDescrizioneAggiuntiva);
    memoDescrizioneAggiuntiva->setPlainText(riga ? dati_.righe.at(r, "descrizione_aggiuntiva_fattura").asString()
                                                 : QString());
    // `!riga` comes first so that the status and invoice of a row that does not exist are never
    // read. Without a line the memo is empty and locked.
    memoDescrizioneAggiuntiva->setReadOnly(
        !riga || !ordini::colonnaModificabile("descrizione_aggiuntiva_fattura", dati_.vistaDettagli,
                                              dati_.righe.value(r, "stato_riga"),
                                              dati_.righe.value(r, "id_fattura_vendita")));
}

// Runs on the button alone, since timerDatiRigaTimer empties this list at every refresh. The rows
// therefore stay until the line or its data changes.
void TFormOrdiniCliente::VisualizzaDatiLavorazione() {
    const QVariant id = dati_.id();
    if (id.isNull() || eProvvisoria(id)) return;
    const int riga = gridRighe->rigaCorrente();
    const det::RigaFocalizzata r = det::rigaFocalizzata(dati_.righe, riga, id, dati_.vistaDettagli);
    const QDate oggi = ConnessionePrincipale().oggi();
    // The end of the period is worked out from the order's expected delivery date, the line's own
    // and today. Without a current line a null date goes in for the line. The period starts today,
    // by the date the connection gives.
    const QDate al = det::dataFineLavorazione(
        dati_.testata.value(0, "data_consegna_prevista"),
        riga >= 0 && riga < dati_.righe.rowCount() ? dati_.righe.value(riga, "data_consegna_prevista") : QVariant(),
        oggi);
    datiLavorazione_ = det::datiLavorazione(ConnessionePrincipale(), r, oggi, al);
    gridDatiLavorazioni->modello()->aggiorna();
}

// The clicked column decides: either DDT column opens the delivery note and either invoice column
// the invoice, in both cases by the row's id and not by the number displayed. A click on
// "quantita", or on a document the row does not have yet, does nothing.
void TFormOrdiniCliente::apriDocumentoEvasione(int riga, const QString& campo) {
    if (riga < 0 || riga >= documentiEvasione_.rowCount()) return;
    const QVariant ddt = documentiEvasione_.value(riga, "id_ddt_uscita");
    const QVariant fattura = documentiEvasione_.value(riga, "id_fattura_vendita");
    if ((campo == "id_ddt_uscita" || campo == "codice_bolla") && !ddt.isNull())
        apriSu(ClasseDDTUscita, this, ddt);
    else if ((campo == "id_fattura_vendita" || campo == "numero_fattura") && !fattura.isNull())
        apriSu(ClasseFattureVendita, this, fattura);
}

void TFormOrdiniCliente::cxGridDBTableView1codice_bollaPropertiesButtonClick(int riga) {
    if (riga < 0 || riga >= documentiEvasione_.rowCount() || documentiEvasione_.value(riga, "id_ddt_uscita").isNull())
        return;
    // The row passed the tests above, so the key is not null here.
    posizionaSu(ClasseDDTUscita, this, "id_ddt_uscita", documentiEvasione_.value(riga, "id_ddt_uscita"));
}

void TFormOrdiniCliente::cxGridDBTableView1numero_fatturaPropertiesButtonClick(int riga) {
    if (riga < 0 || riga >= documentiEvasione_.rowCount() ||
        documentiEvasione_.value(riga, "id_fattura_vendita").isNull())
        return;
    posizionaSu(ClasseFattureVendita, this, "id_fattura_vendita", documentiEvasione_.value(riga, "id_fattura_vendita"));
}

void TFormOrdiniCliente::apriDocumentoLavorazione(int riga) {
    if (riga < 0 || riga >= datiLavorazione_.rowCount()) return;
    const QString tipo = datiLavorazione_.at(riga, "tipo").asString();
    const Campo numero = datiLavorazione_.at(riga, "numero");
    // The text in "tipo" chooses the window and "numero" is its key, read as an integer. A row of
    // another type opens nothing.
    if (tipo == QLatin1String("Commessa"))
        apriSu(ClasseCommesse, this, numero.asInteger());
    else if (tipo == "IO")
        apriSu(ClasseOrdiniFornitore, this, numero.asInteger());
}

void TFormOrdiniCliente::apriPicking(int riga) {
    if (riga < 0 || riga >= documentiPrelievo_.rowCount()) return;
    // Whatever column was double-clicked, the window opens on the row's picking list.
    apriSu(ClassePickingList, this, documentiPrelievo_.value(riga, "id_picking_list"));
}

// ---- "Giacenze" and "Materiali Vincolati" ---------------------------------------------------

void TFormOrdiniCliente::CalcolaGiacenze() {
    // Works from the lines in memory, not from the order's id, so it also serves an order that is
    // not saved yet and counts its current lines. The result is not refreshed when lines change,
    // until the button is pressed again.
    giacenze_ = det::giacenze(ConnessionePrincipale(), dati_.righe);
    gridGiacenze->modello()->aggiorna();
}

void TFormOrdiniCliente::ordineCaricatoNeiPannelli() {
    const QVariant id = dati_.id();
    // A reload of the same order keeps the stock already calculated. A null id is never taken for
    // "the same", so two new orders one after the other each start with clean panels.
    if (valori::uguali(id, ordinePannelli_) && !ordinePannelli_.isNull()) return;
    // Noted before the read below: if that throws, the next reset of the lines does not run it
    // again for this order.
    ordinePannelli_ = id;
    giacenze_ = RowSet();
    gridGiacenze->modello()->aggiorna();
    // An order without a header row counts as not bound, and row 0 is then not read.
    const bool vincolo = !dati_.testata.isEmpty() && dati_.testata.at(0, "flag_vincolo_di_magazzino").asBoolean();
    pcOrdine->setTabVisible(pcOrdine->indexOf(tsMaterialiVincolati), vincolo);
    // A hidden page is read when it is shown (ckVincoloDiMagazzino).
    materialiVincolatiLetti_ = false;
    if (vincolo) {
        CaricaMaterialiVincolati();
    } else {
        // Drops the rows of the previous order, which would otherwise still be there when the page
        // is made visible.
        materialiVincolati_ = RowSet();
        gridMaterialiVincolati->modello()->aggiorna();
    }
}

void TFormOrdiniCliente::CaricaMaterialiVincolati() {
    const QVariant id = dati_.id();
    // Set before the query, so after a failed read switching the check box off and on does not try
    // again; a radio button or the filter still does.
    materialiVincolatiLetti_ = true;
    const bool perGiacenza = RadioButtonGiacenze->isChecked();
    // The filter text goes into the query itself. An order with a null or provisional id gets an
    // empty list, but the columns are still set below, so the page looks the same.
    materialiVincolati_ = id.isNull() || eProvvisoria(id)
                              ? RowSet()
                              : det::materialiVincolati(ConnessionePrincipale(), id, EditFiltroRiepilogo->text(),
                                                        perGiacenza);
    // Only the columns of the chosen kind are shown.
    if (perGiacenza)
        gridMaterialiVincolati->modello()->impostaColonne(
            {colonnaGriglia("codice_articolo", "Codice Articolo", 110),
             colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 200),
             colonnaGriglia("codice_magazzino", "Magazzino", 70), colonnaGriglia("giacenza", "Giacenza", 70)});
    else
        gridMaterialiVincolati->modello()->impostaColonne(
            {colonnaGriglia("data_e_ora", "Data Ora", 120),
             colonnaGriglia("codice_articolo", "Codice Articolo", 110),
             colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 200),
             colonnaGriglia("codice_magazzino", "Magazzino", 70),
             colonnaGriglia("codice_vincolo_di_magazzino", "Vincolo", 70),
             colonnaGriglia("quantita_movimento", "Quantita Movimento", 80)});
    // Needed in both cases, because materialiVincolati_ was replaced above and the model has to
    // read it again.
    gridMaterialiVincolati->modello()->aggiorna();
}
