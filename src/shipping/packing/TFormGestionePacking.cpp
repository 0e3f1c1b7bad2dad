/*
 * Builds and edits one packing held in memory: testata_ and righe_ carry the record, the widgets
 * and grids write into them, and salvaDati hands both to packing::salva. Rows arrive by typing or
 * by drops from the registries and side lists, and RilascioRighe picks the rule from the source's
 * name. After a change of rows or subject, ricaricaOrdiniLato reloads the orders of the causal's
 * side, the lots and then the serials. Two flags steer every path: caricando_ silences the change
 * handlers while code fills widgets or rows, and solaLettura_ blocks edits until btnModificaClick
 * or a new packing lifts it.
 */
#include "shipping/packing/TFormGestionePacking.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/TFormKanvatra.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/KvaReport.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// These names travel with a drag as the payload's registro and select the branch in rilascioRighe,
// so a list set to drag under another name would have its drops refused. Orders have two names
// because one grid serves both the customer and the supplier side.
const QString RegistroOrdiniClientiPacking = QStringLiteral("gridOrdiniClienti");
const QString RegistroOrdiniFornitoriPacking = QStringLiteral("gridOrdiniFornitori");
const QString RegistroSerialiPacking = QStringLiteral("gridSeriali");
const QString RegistroLottiPacking = QStringLiteral("gridLotti");

// A subject line of the registry dropped onto the code or the name.
class PackingFiltroSoggetto : public QObject {
public:
    // attivo is asked at every event instead of being read once, so a single filter installed at
    // construction follows each later switch between read-only and editing.
    PackingFiltroSoggetto(QObject* parent, std::function<bool()> attivo, std::function<void(const QString&)> rilascio)
        : QObject(parent), attivo_(std::move(attivo)), rilascio_(std::move(rilascio)) {}

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override {
        if (evento->type() == QEvent::DragEnter || evento->type() == QEvent::DragMove) {
            // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so this one cast
            // reaches the mime data and the proposed action of either.
            auto* e = static_cast<QDropEvent*>(evento);
            if (attivo_() && mimeRegistro::leggi(e->mimeData())) {
                // Qt sends the later move and drop events only to a widget that accepted the drag,
                // so the acceptance must happen here already. Returning true keeps the line edit
                // from applying its own text-drop handling.
                e->acceptProposedAction();
                return true;
            }
        } else if (evento->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(evento);
            const auto payload = mimeRegistro::leggi(e->mimeData());
            if (attivo_() && payload && !payload->isEmpty()) {
                // The header holds one subject, so only the first dragged line is read, even when
                // the payload carries several.
                rilascio_(payload->valore(0, "codice_soggetto").toString());
                e->acceptProposedAction();
                return true;
            }
        }
        return QObject::eventFilter(oggetto, evento);
    }

private:
    std::function<bool()> attivo_;
    std::function<void(const QString&)> rilascio_;
};

}  // namespace

TFormGestionePacking::TFormGestionePacking(QWidget* owner) : TFormGestione(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormGestionePacking");
    setWindowTitle("Gestione Packing");
    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata(AreaGestione());
    creaRighe(AreaGestione());
    // The boxes are fetched by object name, so creaTestata and creaRighe must have run before this
    // and the names set there must stay the same.
    layout->addWidget(findChild<QGroupBox*>("pnlTestata"));
    layout->addWidget(findChild<QGroupBox*>("gbRighe"), 1);
    // Key -1 is used throughout the form for "no packing open". It leaves the header without a
    // row, the state that the isEmpty tests in the handlers look for.
    testata_ = packing::leggiTestata(db_, -1);
    righe_ = packing::leggiRighe(db_, -1);
    gridRighePacking->impostaRowSet(&righe_);
    ApriTabelleAppoggio();
    creaRegistri();
    creaListe();
    ImpostaSolaLettura(true);
    btnModifica->setEnabled(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

TFormGestionePacking::~TFormGestionePacking() {
    // The grids are child widgets, deleted by the QWidget base only after this class's own
    // members, the row sets among them, are destroyed. Detaching them here keeps a grid from
    // pointing at a dead row set in between.
    for (KvaGriglia* g : {gridRighePacking, gridOrdini, gridSeriali, gridLotti}) g->impostaRowSet(nullptr);
}

void TFormGestionePacking::creaTestata(QWidget* area) {
    auto* gb = new QGroupBox("Packing", area);
    gb->setObjectName("pnlTestata");
    auto* g = new QGridLayout(gb);
    // The label is returned because two of them, for the subject's code and name, are retitled by
    // ImpostaCausale when the causal changes side.
    auto etichetta = [&](const QString& testo, int riga, int colonna) {
        auto* l = new QLabel(testo, gb);
        g->addWidget(l, riga, colonna);
        return l;
    };
    auto edit = [&](const char* nome, int riga, int colonna, bool solaLettura) {
        auto* e = new QLineEdit(gb);
        e->setObjectName(nome);
        e->setReadOnly(solaLettura);
        g->addWidget(e, riga, colonna);
        return e;
    };
    etichetta("ID Packing", 0, 0);
    editIdPacking = edit("editIdPacking", 0, 1, true);
    etichetta("Data Creazione", 0, 2);
    editDataCreazione = new QDateTimeEdit(gb);
    editDataCreazione->setObjectName("editDataCreazione");
    editDataCreazione->setCalendarPopup(true);
    editDataCreazione->setDisplayFormat("dd/MM/yyyy HH:mm");
    g->addWidget(editDataCreazione, 0, 3);
    etichetta("Data Consegna", 0, 4);
    editDataConsegna = edit("editDataConsegna", 0, 5, true);
    etichetta("Prec. Causale", 1, 0);
    editCausale = new QComboBox(gb);
    editCausale->setObjectName("editCausale");
    g->addWidget(editCausale, 1, 1);
    labelDescrizioneCausale = new QLabel(gb);
    labelDescrizioneCausale->setObjectName("labelDescrizioneCausale");
    g->addWidget(labelDescrizioneCausale, 1, 2, 1, 2);
    labelCodiceCliente = etichetta("Codice Cliente", 2, 0);
    editCodiceCliente = edit("editCodiceCliente", 2, 1, false);
    labelNomeCliente = etichetta("Nome Cliente", 2, 2);
    editNomeCliente = edit("editNomeCliente", 2, 3, true);
    etichetta("Codice Bolla", 1, 4);
    editCodiceBolla = edit("editCodiceBolla", 1, 5, true);
    etichetta("N.Ricevuta Fisc.", 2, 4);
    editRicevuta = edit("editRicevuta", 2, 5, true);
    btnModifica = new QPushButton("Modifica", gb);
    btnModifica->setObjectName("btnModifica");
    g->addWidget(btnModifica, 0, 6);
    etichetta("Tipologia", 1, 6);
    editTipologia = new QComboBox(gb);
    editTipologia->setObjectName("editTipologia");
    editTipologia->addItems({"Tutte", "Da Evadere", "Evase"});
    // Index 1, "Da Evadere", matches the fixed condition creaRegistri gives the registry. It is
    // set before the signal is connected, so impostaTipologia does not run while the registry does
    // not exist yet.
    editTipologia->setCurrentIndex(1);
    g->addWidget(editTipologia, 2, 6);
    g->setColumnStretch(3, 1);

    connect(btnModifica, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnModificaClick(); }); });
    connect(editTipologia, &QComboBox::currentIndexChanged, this, [this] { impostaTipologia(); });
    // The causal must reach testata_ before ImpostaCausale, which reads it back from there. The
    // caricando_ test matters most here: without it, merely showing a stored packing would count
    // as a new choice of causal and clear its subject.
    connect(editCausale, &QComboBox::currentIndexChanged, this, [this] {
        if (caricando_ || testata_.isEmpty()) return;
        testata_.setValue(0, "precarico_causale", editCausale->currentData());
        eseguiProtetto([this] { ImpostaCausale(); });
        marcaModificata();
    });
    // editingFinished also fires when the focus leaves a field nobody changed. Comparing with the
    // stored code stops that from querying the subject again, reloading the lists and marking the
    // packing as modified.
    connect(editCodiceCliente, &QLineEdit::editingFinished, this, [this] {
        if (caricando_ || testata_.isEmpty() || solaLettura_) return;
        const QString codice = editCodiceCliente->text().trimmed();
        if (codice == testata_.at(0, "codice_soggetto").asString()) return;
        eseguiProtetto([this, codice] { ImpostaSoggetto(codice); });
    });
    connect(editDataCreazione, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (caricando_ || testata_.isEmpty()) return;
        testata_.setValue(0, "data_ora_creazione", KvaEditData::valoreDataOra(editDataCreazione));
        marcaModificata();
    });
    auto* filtro = new PackingFiltroSoggetto(
        this, [this] { return !solaLettura_; },
        [this](const QString& codice) { eseguiProtetto([this, codice] { ImpostaSoggetto(codice); }); });
    // The name field is closed to typing but still takes a drop, since the filter sees the event
    // before the line edit does; a subject dropped there sets the code as well.
    for (QLineEdit* e : {editCodiceCliente, editNomeCliente}) {
        e->setAcceptDrops(true);
        e->installEventFilter(filtro);
    }
}

void TFormGestionePacking::creaRighe(QWidget* area) {
    auto* gb = new QGroupBox("Righe Packing", area);
    gb->setObjectName("gbRighe");
    auto* l = new QHBoxLayout(gb);
    gridRighePacking = new KvaGriglia(gb, "gridRighePacking");
    l->addWidget(gridRighePacking, 1);
    navBarRighe = new TFrameNavBarGriglia(gb);
    navBarRighe->setObjectName("FrameNavBarGrigliaRighe");
    navBarRighe->ImpostaGriglia(gridRighePacking);
    l->addWidget(navBarRighe);
    // The order columns of both sides are defined from the start, with the supplier's hidden;
    // ImpostaCausale later swaps the visible set by field name. Columns not marked modificabile
    // show values that the packing functions or the stored rows supply.
    gridRighePacking->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 120, {.modificabile = true}),
         colonnaGriglia("revisione_articolo", "Rev", 40, {.modificabile = true}),
         colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 220),
         colonnaGriglia("id_lotto_materiale", "ID Lotto", 70, {.modificabile = true}),
         colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 100),
         colonnaGriglia("magazzino_provenienza", "Magazzino Provenienza", 90, {.modificabile = true}),
         colonnaGriglia("id_picking_list", "ID Picking", 70),
         colonnaGriglia("id_ordine_cliente", "Ordine Cliente", 80, {.modificabile = true}),
         colonnaGriglia("riferimento_cliente", "Riferimento Cliente", 110),
         colonnaGriglia("riga_ordine_cliente", "Riga", 40, {.modificabile = true}),
         colonnaGriglia("id_ordine_fornitore", "Ordine Fornitore", 80, {.modificabile = true, .visibile = false}),
         colonnaGriglia("riga_ordine_fornitore", "Riga", 40, {.modificabile = true, .visibile = false}),
         colonnaGriglia("rif_ordine", "Riferimento Fornitore", 110, {.visibile = false}),
         colonnaGriglia("sn", "Sn", 60, {.modificabile = true}),
         colonnaGriglia("custom_sn", "Custom Sn", 90, {.visibile = false}),
         colonnaGriglia("quantita_prelevata", "Q.tà", 60, {.modificabile = true}),
         colonnaGriglia("id_packing", "id_packing", 60, {.visibile = false})});
    gridRighePacking->impostaSomma("sn", TipoSomma::Conteggio);
    gridRighePacking->impostaSomma("quantita_prelevata", TipoSomma::Somma);
    gridRighePacking->mostraPiede(true);
    gridRighePacking->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int riga) { return RilascioRighe(p, riga); });
    // Handles edits made in the grid itself. Loads and drops also write rows, but they raise
    // caricando_ first and do their own bookkeeping afterwards, so they must not pass through
    // here.
    connect(gridRighePacking->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        if (caricando_) return;
        const int r = gridRighePacking->rigaCorrente();
        if (r >= 0 && r < righe_.rowCount()) {
            // A code without a description marks an article just typed on the row.
            // articoloDigitato fills in the rest, and since the set of articles has changed, the
            // side lists are reloaded too.
            const bool nuovoArticolo = !righe_.at(r, "codice_articolo").isNull() &&
                                       righe_.at(r, "descrizione_articolo").isNull();
            if (nuovoArticolo)
                eseguiProtetto([this, r] {
                    packing::articoloDigitato(db_, righe_, r, righe_.at(r, "codice_articolo").asString());
                    ricaricaOrdiniLato();
                });
            // Every cell edit comes through here, so the serial is compared with the last snapshot
            // to see whether it is the one that changed. With 12 known and 12 now nothing runs;
            // with 12 or null known and 15 now, serialeDigitato runs. A row beyond the snapshot,
            // such as one just added, counts as having had no serial.
            const QVariant prima = r < int(notiSn_.size()) ? notiSn_[size_t(r)] : QVariant();
            const QVariant sn = righe_.value(r, "sn");
            if (!sn.isNull() && (prima.isNull() || prima.toInt() != sn.toInt()))
                eseguiProtetto([this, r, sn] { packing::serialeDigitato(db_, causale_, righe_, r, sn.toInt()); });
        }
        serialiInPacking_ = packing::SerialiInPacking(righe_);
        // Taken after the serial has been handled, so that it becomes the known value and the next
        // edit of another column on this row does not look it up again.
        fotografaSeriali();
        marcaModificata();
    });
    // Moving through the rows reloads the lists only while the checkbox ties the serials to the
    // focused row. The pointer is tested because this grid is built before creaListe creates the
    // checkbox.
    connect(gridRighePacking, &KvaGriglia::rigaCorrenteCambiata, this, [this] {
        if (!caricando_ && cxCBSoloSelezione && cxCBSoloSelezione->isChecked()) ricaricaOrdiniLato();
    });
    // The grid bar's items do nothing in read-only mode; delete rebuilds the serial list.
    disconnect(navBarRighe->nbiElimina, nullptr, navBarRighe, nullptr);
    connect(navBarRighe->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaRiga(gridRighePacking->rigaCorrente()); }); });
    // The bar's own connection is removed so that a click runs only the handler below. The new row
    // becomes the current one, so typing continues there, and the change is marked at once even
    // though the row is still empty.
    disconnect(navBarRighe->nbiAggiungi, nullptr, navBarRighe, nullptr);
    connect(navBarRighe->nbiAggiungi, &QAction::triggered, this, [this] {
        if (solaLettura_) return;
        gridRighePacking->impostaRigaCorrente(gridRighePacking->modello()->aggiungiRiga());
        marcaModificata();
    });
    auto* vista = gridRighePacking->vista();
    // With this policy Qt builds the context menu from the actions added to the view, so adding
    // the two below is enough to show them.
    vista->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* rimuovi = new QAction("Rimuovi Riferimento Ordine", vista);
    rimuovi->setObjectName("RimuoviRigerimentoOrdine1");
    auto* associa = new QAction("Associa Ordine alle righe per lo stesso Articolo", vista);
    associa->setObjectName("AssociaOrdineallerigheperlostessoArticolo1");
    vista->addAction(rimuovi);
    vista->addAction(associa);
    connect(rimuovi, &QAction::triggered, this, [this] { RimuoviRiferimentoOrdine(); });
    connect(associa, &QAction::triggered, this, [this] { AssociaOrdineAlleRighe(); });
}

void TFormGestionePacking::creaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroPacking =
        aggiungiRegistro("Registro Packing", "dockRegistroPacking", "frameRegistroPacking", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // The join with the rows repeats a packing once per row: one with three rows would be listed
    // three times. DISTINCT ON brings it back to a single line, whichever of its rows matched the
    // filters.
    r->ImpostaCampi("DISTINCT ON (id_packing) id_packing, id_raggruppamento_packing, data_ora_creazione,"
                    " codice_soggetto, anno");
    // Rows and orders are joined in only so that the filters on article, customer order and
    // reference have something to search. The outer joins keep a packing without rows, or with
    // rows without an order, in the list.
    r->ImpostaTabella("(SELECT p.id_packing, p.id_raggruppamento_packing, p.data_ora_creazione, p.codice_soggetto,"
                      " p.id_ddt_uscita, CAST(extract(year FROM p.data_ora_creazione) AS integer) AS anno,"
                      " r.codice_articolo, r.id_ordine_cliente, o.riferimento_cliente"
                      " FROM packing p LEFT JOIN packing_righe r ON r.id_packing = p.id_packing"
                      " LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente) packing");
    r->AggiungiColonna("id_packing", "ID", true, true, 50);
    r->AggiungiColonna("data_ora_creazione", "Data Creazione", false, true, 110);
    r->AggiungiColonna("codice_soggetto", "Codice Cliente", false, true, 130);
    r->AggiungiColonna("id_raggruppamento_packing", "Ragg.", false, true, 50);
    r->AggiungiFiltro("id_packing", "ID Packing");
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("codice_articolo", "Articolo Contenuto in Packing");
    r->AggiungiFiltro("id_ordine_cliente", "ID Ordine Cliente");
    r->AggiungiFiltro("riferimento_cliente", "Riferimento Cliente");
    // PostgreSQL wants the DISTINCT ON expression at the head of the ordering, so id_packing must
    // stay first here; putting another column before it makes the query fail.
    r->ImpostaOrdinamento("id_packing DESC, anno DESC");
    // The note's key is exposed by the subquery just for this condition, which impostaTipologia
    // replaces when another type is chosen. It has to agree with the entry preselected in
    // editTipologia.
    r->ImpostaCondizioneFissa("id_ddt_uscita IS NULL");
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroArticoli = aggiungiRegistro("Registro Articoli", "dockRegistroArticoli", "frameRegistroArticoli",
                                                 Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo,descrizione_articolo,magazzino_destinazione,codice_classe_articolo");
    r->ImpostaTabella("articoli JOIN classi_articolo USING (codice_classe_articolo)");
    r->ImpostaCondizioneFissa("id_tipo_classe_articolo in (0,2,7) AND NOT articolo_obsoleto");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Codice", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 250);
    r->AggiungiColonna("magazzino_destinazione", "Magazzino", false, true, 70);
    r->AggiungiColonna("codice_classe_articolo", "Codice Classe Articolo", false, true, 100);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    r->AggiungiFiltro("codice_articolo", "Codice Articolo");
    r->AggiungiFiltro("descrizione_articolo", "Descrizione Articolo");
    r->AggiungiFiltro("codice_classe_articolo", "Codice Classe Articolo");
    // Several articles can be dragged together; rilascioRighe then appends one row for each.
    r->ImpostaSelezioneMultipla(true);
    r->Apri();

    r = frameRegistroSoggetti =
        aggiungiRegistro("Registro Clienti", "dockRegistroSoggetti", "frameRegistroSoggetti", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_soggetto,nome_soggetto");
    r->ImpostaTabella("clienti_fornitori");
    // Starts on the customer side to match the labels and columns as first built. The list is not
    // opened here: ImpostaCausale sets the condition for the chosen side and opens it.
    r->ImpostaCondizioneFissa("cliente=true AND soggetto_attivo");
    r->ImpostaOrdinamento("codice_soggetto");
    r->AggiungiColonna("codice_soggetto", "Codice Soggetto", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Ragione Sociale", false, true, 130);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Ragione Sociale");
    r->AggiungiFiltro("codice_soggetto", "Codice Soggetto");
    r->AggiungiFiltro("nome_soggetto", "Ragione Sociale Soggetto");
    tabifyDockWidget(findChild<QDockWidget*>("dockRegistroArticoli"), findChild<QDockWidget*>("dockRegistroSoggetti"));
}

void TFormGestionePacking::creaListe() {
    auto dock = [this](const QString& titolo, const char* nome, QWidget* contenuto) {
        auto* d = new QDockWidget(titolo, this);
        d->setObjectName(nome);
        d->setWidget(contenuto);
        addDockWidget(Qt::BottomDockWidgetArea, d);
        return d;
    };
    auto* pOrdini = new QWidget(this);
    auto* lo = new QVBoxLayout(pOrdini);
    editCercaOrdine = new QLineEdit(pOrdini);
    editCercaOrdine->setObjectName("EditCercaOrdine");
    editCercaOrdine->setPlaceholderText("Cerca Ordine Cliente");
    gridOrdini = new KvaGriglia(pOrdini, "gridOrdini");
    gridOrdini->impostaRowSet(&ordini_);
    gridOrdini->modello()->impostaSolaLettura(true);
    // One read-only grid shows the orders of either side, so it has both keys and both reference
    // columns. Dragging is not set up here because the source name depends on the side; the two
    // reload methods do it.
    gridOrdini->modello()->impostaColonne({
        colonnaGriglia("id_ordine_cliente", "ID Ordine", 80),
        colonnaGriglia("id_ordine_fornitore", "ID Ordine", 80, {.visibile = false}),
        colonnaGriglia("numero_riga", "Riga", 40),
        colonnaGriglia("data_consegna_prevista", "Data Consegna", 90),
        colonnaGriglia("quantita", "Qta Ordine", 70, {.formato = {.maschera = ",0.####"}}),
        colonnaGriglia("codice_soggetto", "Cliente", 80),
        colonnaGriglia("riferimento_cliente", "Riferimento", 100),
        colonnaGriglia("rif_ordine", "Riferimento", 100, {.visibile = false}),
        colonnaGriglia("codice_articolo", "Codice Articolo", 110),
        colonnaGriglia("descrizione_articolo", "Descrizione", 180),
        colonnaGriglia("revisione_articolo", "Rev.", 40),
        colonnaGriglia("codice_causale", "Causale", 50),
    });
    lo->addWidget(editCercaOrdine);
    lo->addWidget(gridOrdini, 1);
    auto* dOrdini = dock("Ordini Clienti", "dockOrdini", pOrdini);
    // textEdited fires for the user's typing only. chiudiListe clears this field from code, and
    // with textChanged that would fill again the lists it has just emptied.
    connect(editCercaOrdine, &QLineEdit::textEdited, this, [this] { ricaricaOrdiniLato(); });

    auto* pSeriali = new QWidget(this);
    auto* ls = new QVBoxLayout(pSeriali);
    cxCBSoloSelezione = new QCheckBox("Visualizza solo Seriali della riga selezionata", pSeriali);
    cxCBSoloSelezione->setObjectName("cxCBSoloSelezione");
    gridSeriali = new KvaGriglia(pSeriali, "gridSeriali");
    gridSeriali->impostaRowSet(&seriali_);
    gridSeriali->modello()->impostaSolaLettura(true);
    gridSeriali->impostaSelezioneMultipla(true);
    // These two fields are what serialiDa reads back from the payload. A serial number is looked
    // up together with its article, so both have to travel.
    gridSeriali->impostaTrascinamento(RegistroSerialiPacking, {"codice_articolo", "sn"});
    ls->addWidget(cxCBSoloSelezione);
    ls->addWidget(gridSeriali, 1);
    auto* dSeriali = dock("Registro Seriali", "dockSeriali", pSeriali);
    connect(cxCBSoloSelezione, &QCheckBox::clicked, this, [this] { ricaricaOrdiniLato(); });

    auto* pLotti = new QWidget(this);
    auto* ll = new QVBoxLayout(pLotti);
    auto* cerca = new QHBoxLayout;
    labelTipoRicercaLotti = new QLabel("ID LOTTO MATERIALE", pLotti);
    labelTipoRicercaLotti->setObjectName("labelTipoRicercaLotti");
    edFiltroLotti = new QLineEdit(pLotti);
    edFiltroLotti->setObjectName("edFiltroLotti");
    btnTipoRicercaLotti = new QToolButton(pLotti);
    btnTipoRicercaLotti->setObjectName("btnTipoRicercaLotti");
    btnTipoRicercaLotti->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnTipoRicercaLotti);
    menu->addAction("Id Lotto Materiale", this, [this] { impostaRicercaLotti(packing::RicercaLotti::IdLotto); })
        ->setObjectName("CercaIdLottoMateriale");
    menu->addAction("Codice Descrizione Articolo", this,
                    [this] { impostaRicercaLotti(packing::RicercaLotti::CodiceDescrizione); })
        ->setObjectName("CercaArticolo");
    menu->addAction("Id Packing", this, [this] { impostaRicercaLotti(packing::RicercaLotti::IdPacking); })
        ->setObjectName("CercaIdPacking");
    btnTipoRicercaLotti->setMenu(menu);
    cerca->addWidget(labelTipoRicercaLotti);
    cerca->addWidget(edFiltroLotti, 1);
    cerca->addWidget(btnTipoRicercaLotti);
    gridLotti = new KvaGriglia(pLotti, "gridLotti");
    gridLotti->impostaRowSet(&lotti_);
    gridLotti->modello()->impostaSolaLettura(true);
    gridLotti->impostaSelezioneMultipla(true);
    gridLotti->impostaTrascinamento(RegistroLottiPacking, {"id_lotto_materiale"});
    ll->addLayout(cerca);
    ll->addWidget(gridLotti, 1);
    auto* dLotti = dock("Registro Lotti", "dockLotti", pLotti);
    // Typing and Enter use the same text and search type; they differ only in the Tutti flag
    // passed on to filtroLotti, which is true just for Enter.
    connect(edFiltroLotti, &QLineEdit::textEdited, this, [this] { RicaricaLotti(false); });
    connect(edFiltroLotti, &QLineEdit::returnPressed, this, [this] { RicaricaLotti(true); });
    tabifyDockWidget(dOrdini, dSeriali);
    tabifyDockWidget(dSeriali, dLotti);
}

// Also called by AggiornaDati with a record on screen, so the list is rebuilt around the current
// choice instead of being reset.
void TFormGestionePacking::ApriTabelleAppoggio() {
    causali_ = db_.query("SELECT codice_causale, descrizione_causale, attivo_passivo, carico_scarico, fatturabile,"
                         " consegna_parte_di FROM causali ORDER BY codice_causale");
    // Clearing and filling the combo moves its current index, and its handler would take that for
    // a user's choice and clear the subject. Blocking the signals keeps testata_ untouched.
    const QSignalBlocker blocco(editCausale);
    const QVariant corrente = editCausale->currentData();
    editCausale->clear();
    editCausale->addItem(QString(), QVariant());
    for (int r = 0; r < causali_.rowCount(); ++r)
        editCausale->addItem(causali_.at(r, "codice_causale").asString(), causali_.value(r, "codice_causale"));
    // findData gives -1 when the former causal is no longer in the table; max turns that into 0,
    // the blank entry added first.
    editCausale->setCurrentIndex(std::max(0, editCausale->findData(corrente)));
}

void TFormGestionePacking::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    // The sizing and the setting below are applied at the first show only, so hiding and showing
    // the window again keeps the size the user gave it.
    if (!primaVolta_) return;
    primaVolta_ = false;
    // Nine tenths of the screen area left free by the desktop's bars: 1920 by 1040 available gives
    // a window of 1728 by 936.
    if (QScreen* s = screen()) resize(s->availableGeometry().size() * 0.9);
    // The custom serial column appears only when the setting, trimmed and in any letter case,
    // reads "true". Without the main data module it stays hidden.
    const bool mostra = MDPrincipale && MDPrincipale->LeggiConfigurazione("PRODUZIONE", "Mostra Sn Custom")
                                                .trimmed()
                                                .compare("true", Qt::CaseInsensitive) == 0;
    const int c = gridRighePacking->modello()->colonnaDi("custom_sn");
    if (c >= 0) gridRighePacking->modello()->modificaColonna(c, [mostra](ColonnaGriglia& k) { k.visibile = mostra; });
}

// ---- header ---------------------------------------------------------------------------------

void TFormGestionePacking::mostraTestata() {
    // Setting the combo and the date emits the same signals as a user's edit. Without this flag,
    // showing a record would run ImpostaCausale, lose the subject and mark the packing as
    // modified.
    caricando_ = true;
    const bool c = !testata_.isEmpty();
    auto testo = [&](const char* campo) { return c ? testata_.at(0, campo).asString() : QString(); };
    editIdPacking->setText(testo("id_packing"));
    KvaEditData::impostaDataOra(editDataCreazione, c ? testata_.at(0, "data_ora_creazione").asDateTime() : QDateTime());
    editDataConsegna->setText(c ? testata_.at(0, "data_ora_consegna").asDateTime().toString("dd/MM/yyyy HH:mm")
                                : QString());
    editCausale->setCurrentIndex(std::max(0, editCausale->findData(testo("precarico_causale"))));
    // causale_ is read here because the combo's handler is silenced. It comes from the header's
    // code and not from the combo, so the description is looked up even for a causal missing from
    // the list.
    causale_ = packing::leggiCausale(db_, testo("precarico_causale"));
    labelDescrizioneCausale->setText(causale_.descrizione);
    editCodiceCliente->setText(testo("codice_soggetto"));
    editNomeCliente->setText(testo("nome_soggetto"));
    editCodiceBolla->setText(testo("codice_bolla"));
    editRicevuta->setText(testo("numero_ricevuta_fiscale"));
    caricando_ = false;
}

// Applies a causal the user has just chosen, already stored in testata_. With a blank one only
// causale_ and its description are refreshed, while the subject, columns and titles stay as they
// are.
void TFormGestionePacking::ImpostaCausale() {
    const QString codice = testata_.isEmpty() ? QString() : testata_.at(0, "precarico_causale").asString();
    causale_ = packing::leggiCausale(db_, codice);
    labelDescrizioneCausale->setText(causale_.descrizione);
    if (codice.isEmpty()) return;
    // Customers and suppliers are chosen from different lists, so the subject is dropped at every
    // change of causal, even between two of the same side, and has to be picked again.
    testata_.setValue(0, "codice_soggetto", QVariant());
    testata_.setValue(0, "nome_soggetto", QVariant());
    editCodiceCliente->clear();
    editNomeCliente->clear();
    const bool a = causale_.attiva();
    // Columns are found by field name, so their order in the grids can change freely; a field the
    // grid does not have gives a negative index and is skipped.
    const auto mostra = [](KvaGriglia* g, std::initializer_list<const char*> campi, bool visibile) {
        for (const char* campo : campi) {
            const int k = g->modello()->colonnaDi(campo);
            if (k >= 0) g->modello()->modificaColonna(k, [visibile](ColonnaGriglia& x) { x.visibile = visibile; });
        }
    };
    mostra(gridRighePacking, {"id_ordine_cliente", "riga_ordine_cliente", "riferimento_cliente"}, a);
    mostra(gridRighePacking, {"id_ordine_fornitore", "riga_ordine_fornitore", "rif_ordine"}, !a);
    // The open order lines: the customer's orders have their customer, a supplier's only their reference.
    mostra(gridOrdini, {"id_ordine_cliente", "codice_soggetto", "riferimento_cliente"}, a);
    mostra(gridOrdini, {"id_ordine_fornitore", "rif_ordine"}, !a);
    labelCodiceCliente->setText(a ? "Codice Cliente" : "Codice Fornitore");
    labelNomeCliente->setText(a ? "Nome Cliente" : "Nome Fornitore");
    if (auto* d = findChild<QDockWidget*>("dockRegistroSoggetti"))
        d->setWindowTitle(a ? "Registro Clienti" : "Registro Fornitori");
    if (auto* d = findChild<QDockWidget*>("dockOrdini")) d->setWindowTitle(a ? "Ordini Clienti" : "Ordini Fornitori");
    if (a) frameRegistroSoggetti->ImpostaCondizioneFissa("cliente=true AND soggetto_attivo");
    else frameRegistroSoggetti->ImpostaCondizioneFissa("cliente=false AND soggetto_attivo");
    frameRegistroSoggetti->Apri();
}

// Common path for a typed and a dropped subject code. An empty code is accepted and removes the
// subject without querying its name.
void TFormGestionePacking::ImpostaSoggetto(const QString& codice) {
    if (testata_.isEmpty()) return;
    const QString nome =
        codice.isEmpty() ? QString()
                         : db_.scalarValue("SELECT nome_soggetto FROM clienti_fornitori WHERE codice_soggetto = :s",
                                           {{"s", codice}})
                               .toString();
    // An empty code is stored as null, as leggiTestataDaForm does at save, so "no subject" has one
    // form in the header.
    testata_.setValue(0, "codice_soggetto", codice.isEmpty() ? QVariant() : QVariant(codice));
    testata_.setValue(0, "nome_soggetto", nome);
    caricando_ = true;
    editCodiceCliente->setText(codice);
    editNomeCliente->setText(nome);
    caricando_ = false;
    // The reload below refreshes the lots only when there are a causal and at least one row. A
    // subject chosen before the first row would otherwise leave the previous subject's lots on
    // screen.
    if (!codice.isEmpty()) RicaricaLotti(false);
    ricaricaOrdiniLato();
    marcaModificata();
}

// Locking the widgets covers typing only. Drops, the grid bar's items, the context menu actions
// and marcaModificata test solaLettura_ themselves, so the flag and the widgets must change
// together, here.
void TFormGestionePacking::ImpostaSolaLettura(bool Value) {
    solaLettura_ = Value;
    for (QLineEdit* e : {editCodiceCliente}) e->setReadOnly(Value);
    editCausale->setEnabled(!Value);
    editDataCreazione->setReadOnly(Value);
    gridRighePacking->modello()->impostaSolaLettura(Value);
}

// The signal may come before the registry exists, hence the first test. "Tutte" uses a condition
// true for every line, and an index outside the listed ones falls back to the packings without a
// note.
void TFormGestionePacking::impostaTipologia() {
    if (!frameRegistroPacking) return;
    switch (editTipologia->currentIndex()) {
    case 0: frameRegistroPacking->ImpostaCondizioneFissa("0=0"); break;
    case 2: frameRegistroPacking->ImpostaCondizioneFissa("id_ddt_uscita IS NOT NULL"); break;
    default: frameRegistroPacking->ImpostaCondizioneFissa("id_ddt_uscita IS NULL"); break;
    }
    frameRegistroPacking->Apri();
}

// ---- record ---------------------------------------------------------------------------------

void TFormGestionePacking::apriRighe(int id) {
    // The flag keeps the replacement of rows from being handled as a user's edit. The snapshot
    // follows the load, so serials already stored count as known and are not looked up again at
    // the first change.
    caricando_ = true;
    gridRighePacking->modello()->sostituisci(packing::leggiRighe(db_, id));
    serialiInPacking_ = packing::SerialiInPacking(righe_);
    fotografaSeriali();
    caricando_ = false;
}

// Entries match the rows by position, so the snapshot must be retaken whenever rows come, go or
// move. With serials 5, 7 and 9, deleting the first row puts 7 at position 0; an old snapshot
// would still say 5 there and make 7 look newly typed.
void TFormGestionePacking::fotografaSeriali() {
    notiSn_.clear();
    for (int r = 0; r < righe_.rowCount(); ++r) notiSn_.push_back(righe_.value(r, "sn"));
}

void TFormGestionePacking::ApriPerModifica(const ParametriGestione& Parametri) {
    // Choosing a registry line while a new packing has just been opened is ignored, so the empty
    // header is not replaced under the user.
    if (Stato() == fgInactive || Stato() == fgAfterInsert || Parametri.isEmpty()) return;
    TFormGestione::ApriPerModifica(Parametri);
    nuovaPacking_ = false;
    ImpostaSolaLettura(true);
    testata_ = packing::leggiTestata(db_, Parametri.first().toInt());
    mostraTestata();
    apriRighe(Parametri.first().toInt());
    SetDatiModificati(false);
    SetStato(fgIniziale);
    // A stored packing always opens read-only. Editing starts from this button, whose handler
    // first checks whether a delivery note has taken the packing.
    btnModifica->setEnabled(true);
}

bool TFormGestionePacking::actNuovoExecute() {
    // The base class may refuse to leave the current record; nothing of the form has been touched
    // at that point.
    if (!TFormGestione::actNuovoExecute()) return false;
    nuovaPacking_ = true;
    btnModifica->setEnabled(false);
    ApriPerInserimento({packing::NuovoId});
    return true;
}

void TFormGestionePacking::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    nuovaPacking_ = true;
    // Unlocking before the load is harmless for the modified mark, because mostraTestata and
    // apriRighe work under caricando_. The mark and the state are set last, so the form starts as
    // unmodified.
    ImpostaSolaLettura(false);
    testata_ = packing::nuovaTestata(db_);
    mostraTestata();
    apriRighe(-1);
    chiudiListe();
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
    editCausale->setFocus();
}

// True means the packing is shipped and the user has already been told, so callers simply stop
// without a message of their own.
bool TFormGestionePacking::mostraDDT(int id) {
    const auto ddt = packing::ddtDellaPacking(db_, id);
    if (!ddt) return false;
    Dlg::MessaggioDlg(packing::messaggioDDT(*ddt), Dlg::TipoAttenzione, Dlg::Ok);
    return true;
}

void TFormGestionePacking::btnModificaClick() {
    if (testata_.isEmpty() || mostraDDT(testata_.at(0, "id_packing").asInteger())) return;
    ImpostaSolaLettura(false);
    // Opening a record does not load the side lists, since they serve only to add rows; they are
    // filled when editing begins.
    ricaricaOrdiniLato();
}

// A save started from a shortcut or a toolbar may leave the focus in the code field, so
// editingFinished has not fired yet. Reading the widgets again brings such a pending code into the
// header.
void TFormGestionePacking::leggiTestataDaForm() {
    testata_.setValue(0, "data_ora_creazione", KvaEditData::valoreDataOra(editDataCreazione));
    testata_.setValue(0, "precarico_causale", editCausale->currentData());
    const QString codice = editCodiceCliente->text().trimmed();
    testata_.setValue(0, "codice_soggetto", codice.isEmpty() ? QVariant() : QVariant(codice));
}

void TFormGestionePacking::salvaDati() {
    if (testata_.isEmpty()) return;
    leggiTestataDaForm();
    // When a check or the write fails, salva raises and nothing below runs: the form stays open
    // for editing and nuovaPacking_ keeps its value, so the user can correct and save again. On
    // success the returned number replaces the provisional 999999999.
    const int id = packing::salva(db_, testata_, righe_, nuovaPacking_);
    nuovaPacking_ = false;
    ImpostaSolaLettura(true);
    btnModifica->setEnabled(true);
    SetDatiModificati(false);
    frameRegistroPacking->RicaricaEPosiziona("id_packing", id);
    // The record is read back instead of kept, so that the header carries the versione and shown
    // values now stored; the next save or delete is compared with them.
    testata_ = packing::leggiTestata(db_, id);
    mostraTestata();
    apriRighe(id);
    SetStato(fgIniziale);
}

bool TFormGestionePacking::actEliminaExecute() {
    // A new packing has nothing stored to delete; dropping it is the task of AnnullaModifiche.
    if (testata_.isEmpty() || nuovaPacking_) return false;
    const int id = testata_.at(0, "id_packing").asInteger();
    if (mostraDDT(id)) return false;
    if (Dlg::MessaggioDlg("Eliminare la Packing Selezionata ed Annullare i Prelievi?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return false;
    // The error is shown here because the result tells the caller whether the packing was deleted.
    // After a failure the method returns before any clearing, so the record stays on screen.
    try {
        packing::elimina(db_, id, testata_.value(0, "versione"));
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore: " + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    frameRegistroPacking->Apri();
    chiudiListe();
    // Loading key -1 empties header and rows after the delete. btnModifica may still be enabled,
    // but its handler stops at the empty header.
    testata_ = packing::leggiTestata(db_, -1);
    mostraTestata();
    apriRighe(-1);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    return true;
}

void TFormGestionePacking::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    testata_.cancelUpdates();
    righe_.cancelUpdates();
    nuovaPacking_ = false;
    chiudiListe();
    SetDatiModificati(false);
    // The state leaves fgAfterInsert before the reload, because ApriPerModifica returns at once in
    // that state and an abandoned new packing would stay on screen.
    SetStato(fgIniziale);
    RicaricaRecordCorrente();
}

void TFormGestionePacking::chiudiListe() {
    for (KvaGriglia* g : {gridOrdini, gridSeriali, gridLotti}) g->modello()->sostituisci(RowSet());
    editCercaOrdine->clear();
    // The checkbox is connected through clicked, which setChecked does not emit, so unticking it
    // here starts no reload of the emptied lists.
    cxCBSoloSelezione->setChecked(false);
}

bool TFormGestionePacking::actStampaExecute() {
    TFormGestione::actStampaExecute();
    // The print reads the packing from the database, not from the form: a new packing has nothing
    // to print yet, and edits not saved do not appear on paper.
    if (testata_.isEmpty() || nuovaPacking_) return false;
    const RowSet dati = packing::datiStampa(db_, testata_.at(0, "id_packing").asInteger());
    KvaReport report;
    // The report receives the address of dati, so the row set has to live until StampaReport has
    // returned.
    report.ImpostaDataset("frxDBDatasetPackingStampa", &dati);
    if (MDPrincipale) {
        report.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
    }
    logoReport::ImpostaVariabileLogo(report);
    StampaReport(&report, "packing.fr3", true, false);
    return true;
}

void TFormGestionePacking::SetStato(TFormGestioneStato Value) {
    TFormGestione::SetStato(Value);
    const bool righe = frameRegistroPacking && !frameRegistroPacking->GetQueryRegistro().isEmpty();
    // With a record in hand, printing is enabled in every state but fgIniziale; there it depends
    // on the registry having at least one line.
    actStampa->setEnabled(Value != fgIniziale || righe);
}

void TFormGestionePacking::AggiornaDati() {
    ApriTabelleAppoggio();
    if (frameRegistroPacking) frameRegistroPacking->Apri();
}

void TFormGestionePacking::marcaModificata() {
    // Edit handlers can call this without checks of their own, since changes made while loading or
    // in read-only mode are dropped here. A new packing passes from fgAfterInsert to fgInEdit at
    // its first edit, so nuovaPacking_, not the state, is what tells salvaDati that it is new.
    if (caricando_ || solaLettura_) return;
    SetDatiModificati(true);
    if (Stato() != fgInactive) SetStato(fgInEdit);
}

// ---- rows and side lists ----------------------------------------------------------------------

void TFormGestionePacking::EliminaRiga(int riga) {
    // The grid bar passes the current row, which is negative when none is focused, so the range is
    // checked before anything is removed.
    if (solaLettura_ || riga < 0 || riga >= righe_.rowCount()) return;
    gridRighePacking->modello()->eliminaRiga(riga);
    serialiInPacking_ = packing::SerialiInPacking(righe_);
    fotografaSeriali();
    marcaModificata();
    // The exclusion list is rebuilt from the remaining rows, so the serial of the deleted row can
    // be offered again.
    ricaricaOrdiniLato();
}

void TFormGestionePacking::RimuoviRiferimentoOrdine() {
    const int r = gridRighePacking->rigaCorrente();
    if (solaLettura_ || r < 0) return;
    packing::rimuoviRiferimentoOrdine(righe_, r);
    // The change went straight into righe_, past the model, so the grid has to be told which row
    // to redraw.
    gridRighePacking->modello()->rigaCambiata(r);
    marcaModificata();
}

void TFormGestionePacking::AssociaOrdineAlleRighe() {
    const int r = gridRighePacking->rigaCorrente();
    if (solaLettura_ || r < 0) return;
    packing::associaOrdineArticolo(righe_, r);
    // The order may have gone to other rows with the same article, so the whole grid is refreshed,
    // not one row; the cursor is then put back where the user had it.
    gridRighePacking->modello()->rigaCambiata();
    gridRighePacking->impostaRigaCorrente(r);
    marcaModificata();
}

// Entry point for every reload of the side lists: orders first, lots when there are a causal and
// rows, serials last. A causal that is not on the customer side, a blank one included, takes the
// supplier branch.
void TFormGestionePacking::ricaricaOrdiniLato() {
    if (causale_.attiva()) RicaricaOrdiniCliente();
    else RicaricaOrdiniFornitori();
}

void TFormGestionePacking::RicaricaOrdiniCliente() {
    // Collects each article once, leaving out rows still without a code. With no articles the
    // query is not narrowed, so a packing without rows shows the subject's open orders for any
    // article.
    QStringList articoli;
    for (int r = 0; r < righe_.rowCount(); ++r) {
        const QString a = righe_.at(r, "codice_articolo").asString();
        if (!a.isEmpty() && !articoli.contains(a)) articoli << a;
    }
    RowSet o = packing::ordiniCliente(db_, editCodiceCliente->text().trimmed(), articoli);
    // Without a causal the orders are shown unfiltered and the search text has no effect. The lots
    // are reloaded here because their filter depends on the rows' articles.
    if (!causale_.codice.isEmpty()) {
        if (!righe_.isEmpty()) RicaricaLotti(false);
        o = packing::filtraOrdini(o, causale_.codice, editCercaOrdine->text(), "riferimento_cliente");
    }
    gridOrdini->modello()->sostituisci(std::move(o));
    // Set at each reload because the same grid may have held supplier orders before. The name
    // decides which drop rule applies, and the key field must be the one that rule reads.
    gridOrdini->impostaTrascinamento(RegistroOrdiniClientiPacking, {"id_ordine_cliente", "numero_riga"});
    ricaricaSeriali();
}

// Unlike the customer side, the query is not narrowed to the articles in the rows; the search text
// is matched against rif_ordine.
void TFormGestionePacking::RicaricaOrdiniFornitori() {
    RowSet o = packing::ordiniFornitori(db_, editCodiceCliente->text().trimmed());
    if (!causale_.codice.isEmpty()) {
        if (!righe_.isEmpty()) RicaricaLotti(false);
        o = packing::filtraOrdini(o, causale_.codice, editCercaOrdine->text(), "rif_ordine");
    }
    gridOrdini->modello()->sostituisci(std::move(o));
    gridOrdini->impostaTrascinamento(RegistroOrdiniFornitoriPacking, {"id_ordine_fornitore", "numero_riga"});
    ricaricaSeriali();
}

void TFormGestionePacking::ricaricaSeriali() {
    const int f = gridRighePacking->rigaCorrente();
    QStringList articoli;
    if (cxCBSoloSelezione->isChecked()) {
        if (f >= 0 && f < righe_.rowCount()) articoli << righe_.at(f, "codice_articolo").asString();
    } else {
        for (int r = 0; r < righe_.rowCount(); ++r) articoli << righe_.at(r, "codice_articolo").asString();
    }
    // The focused row decides whether the serials are limited by order, but the orders collected
    // below come from all the rows: with orders 10 and 20 in the packing and the focus on a row of
    // order 10, serials linked to 20 are offered as well.
    const bool conOrdine = f >= 0 && f < righe_.rowCount() && !righe_.at(f, "id_ordine_cliente").isNull();
    QList<int> ordini;
    QStringList esclusi;
    for (int r = 0; r < righe_.rowCount(); ++r) {
        if (!righe_.at(r, "id_ordine_cliente").isNull()) ordini << righe_.at(r, "id_ordine_cliente").asInteger();
        // Article and number are joined without a separator, so "X" with serial 12 gives "X12";
        // packing::seriali compares in that form, and the two sides must stay alike.
        if (!righe_.at(r, "sn").isNull())
            esclusi << righe_.at(r, "codice_articolo").asString() + righe_.at(r, "sn").asString();
    }
    gridSeriali->modello()->sostituisci(packing::seriali(db_, articoli, ordini, esclusi, conOrdine));
}

// Replaces the whole list from the form's current causal, subject, rows and search text, so
// callers have to update those before calling.
void TFormGestionePacking::RicaricaLotti(bool Tutti) {
    gridLotti->modello()->sostituisci(packing::lotti(
        db_, packing::filtroLotti(causale_, editCodiceCliente->text().trimmed(), righe_, Tutti, ricercaLotti_,
                                  edFiltroLotti->text())));
}

// Changes only how the next search reads the text; the list shown stays until the user types,
// presses Enter or a reload of the rows' lists comes.
void TFormGestionePacking::impostaRicercaLotti(packing::RicercaLotti tipo) {
    ricercaLotti_ = tipo;
    labelTipoRicercaLotti->setText(tipo == packing::RicercaLotti::IdLotto     ? "ID LOTTO MATERIALE"
                                   : tipo == packing::RicercaLotti::IdPacking ? "ID PACKING"
                                                                              : "CODICE DESCRIZIONE ARTICOLO");
}

void TFormGestionePacking::mostraAvvisi(const QStringList& avvisi, int tipo) {
    for (const QString& a : avvisi) Dlg::MessaggioDlg(a, tipo, Dlg::Ok);
}

QList<std::pair<QString, int>> TFormGestionePacking::serialiDa(const PayloadRegistro& payload) const {
    QList<std::pair<QString, int>> out;
    // A selection of three lines is handed on as 2, 1, 0, and rilascioSeriali places the serials
    // in the order it receives them.
    for (int i = int(payload.righe.size()) - 1; i >= 0; --i)   // last selected first
        out << std::pair{payload.valore(i, "codice_articolo").toString(), payload.valore(i, "sn").toInt()};
    return out;
}

// The rule of the list the rows come from; false for a source the rows do not take.
bool TFormGestionePacking::rilascioRighe(const PayloadRegistro& payload, int riga, int focalizzata) {
    const QString& da = payload.registro;
    if (da == "frameRegistroArticoli") {
        // Articles are appended whatever row they are dropped on, so the target row is not used in
        // this branch.
        for (int i = 0; i < payload.righe.size(); ++i)
            packing::aggiungiArticolo(db_, righe_, payload.chiave(i).toString());
        RicaricaLotti(false);
    } else if (da == RegistroOrdiniClientiPacking) {
        mostraAvvisi(packing::rilascioOrdineCliente(db_, righe_, riga, payload.valore(0, "id_ordine_cliente").toInt(),
                                                    payload.valore(0, "numero_riga").toInt()),
                     Dlg::TipoAttenzione);
    } else if (da == RegistroOrdiniFornitoriPacking) {
        mostraAvvisi(packing::rilascioOrdineFornitore(db_, righe_, payload.valore(0, "id_ordine_fornitore").toInt(),
                                                      payload.valore(0, "numero_riga").toInt()),
                     Dlg::TipoAttenzione);
    } else if (da == RegistroSerialiPacking) {
        // Serials need both rows: riga tells whether one was really hit, focalizzata names the row
        // to refer to when the drop fell outside the rows.
        mostraAvvisi(packing::rilascioSeriali(db_, righe_, riga, focalizzata, serialiDa(payload)), Dlg::TipoErrore);
    } else if (da == RegistroLottiPacking) {
        QList<int> lotti;
        // Read backwards like the serials, so that the lot selected last is the first one placed,
        // the one that can go onto the target row.
        for (int i = int(payload.righe.size()) - 1; i >= 0; --i) lotti << payload.chiave(i).toInt();
        mostraAvvisi(packing::rilascioLotti(db_, righe_, riga, lotti), Dlg::TipoAttenzione);
    } else {
        // Reached before any row has been changed, which lets the caller refuse the drop without
        // refreshing or marking anything.
        return false;
    }
    return true;
}

bool TFormGestionePacking::RilascioRighe(const PayloadRegistro& payload, int riga) {
    if (solaLettura_ || payload.isEmpty()) return false;
    // A drop on row 3 gives 3 for both values; a drop below the rows with the cursor on row 1
    // gives focalizzata 1, while riga stays negative and still says that no row was hit.
    const int focalizzata = riga >= 0 ? riga : gridRighePacking->rigaCorrente();
    // What a drop placed before a refusal stays, as the rows in memory show.
    auto concludi = [this] {
        // The flag must fall before marcaModificata, which does nothing while it is up.
        caricando_ = false;
        gridRighePacking->modello()->aggiorna();
        serialiInPacking_ = packing::SerialiInPacking(righe_);
        fotografaSeriali();
        marcaModificata();
    };
    // The drop writes articles and serials into the rows; the flag keeps the grid's edit handler
    // from looking them up a second time as if they had been typed.
    caricando_ = true;
    try {
        if (!rilascioRighe(payload, riga, focalizzata)) {
            caricando_ = false;
            return false;
        }
    } catch (const EKvaError&) {
        // A refusal can come halfway through a drop of several lines. The rows already placed are
        // kept, shown and marked before the error goes on to the caller, so the grid, the snapshot
        // and righe_ agree.
        concludi();
        throw;
    }
    concludi();
    // The lists depend on the rows just added: serials now in the packing leave their list, and
    // the orders follow the new articles.
    ricaricaOrdiniLato();
    return true;
}
