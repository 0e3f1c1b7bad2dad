/*
 * Edits a bill of materials, of an article or of a job order, as a tree fed by drops from
 * registries, with a side panel for the focused row. albero_ holds the rows in memory, modello_
 * shows them through a pointer, and supplementi_ holds the categories, alternatives and process
 * data. ImpostaDistinta() binds and empties the frame, CaricaDistinta() reads it; row edits then
 * go through applica(), which checks them and undoes a refused one. Nothing of those edits reaches
 * the database until scriviDistinta(), and salvaScritto() marks the frame unmodified once the
 * writing is done. versione_, read with the tree, is what a save compares under its lock.
 */
#include "production/TFrameDistintaBase.h"
#include "production/ModelloDistinta.h"
#include "production/RegistriDistinta.h"
#include "production/TFrameAlternativiDistinta.h"
#include "production/TFrameCategorieLavoroDistinta.h"
#include "production/TFrameDatiProcessoDistinta.h"
#include "production/TFramePreformaturaDistinta.h"
#include "production/distinta.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include <QApplication>
#include <QDragMoveEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <optional>

namespace {

namespace DlgDistinta = KvaMessageDialog;

// One name serves both the creation of the window and the test in CaricaDistinta() that decides
// whether its action is visible.
const QString FinestraAggiungiFasi = QStringLiteral("TFormModificaDistintaCommessaAvviata");

// The hourglass while the tree is read, put back whatever happens.
struct CursoreAttesaFrameDistinta {
    CursoreAttesaFrameDistinta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursoreAttesaFrameDistinta() { QApplication::restoreOverrideCursor(); }
};

// The label and the editor are children of the parent given, so the returned pointer is not owned
// by the caller.
QTextEdit* frameDistintaEditor(QWidget* parent, QVBoxLayout* layout, const char* nome, const QString& titolo,
                               bool solaLettura) {
    layout->addWidget(new QLabel(titolo, parent));
    auto* e = new QTextEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    layout->addWidget(e);
    return e;
}

void frameDistintaMostraTesto(QTextEdit* editor, const QString& testo) {
    // Without the blocker, setHtml() and setPlainText() would emit textChanged, and
    // testoCambiato() would take the mere display of a row for an edit and mark the tree modified.
    const QSignalBlocker blocco(editor);
    // testoCambiato() stores HTML, but a stored text may also be plain: that one is shown
    // literally, so its line breaks are not lost to HTML rules.
    if (Qt::mightBeRichText(testo)) editor->setHtml(testo);
    else editor->setPlainText(testo);
}

// Tells ModificaCella() whether a typed value must be parsed as a number. The answer comes from
// the column's type oid, not from its content, and a field the set does not have counts as not
// numeric.
bool frameDistintaColonnaNumerica(const RowSet& righe, const QString& campo) {
    const int c = righe.indexOf(campo);
    if (c < 0) return false;
    const unsigned oid = righe.colonne()[size_t(c)].oid;
    return oid == 1700 || oid == 700 || oid == 701 || oid == 23 || oid == 21 || oid == 20;
}

}  // namespace

// The order of construction matters: the tree's model and view come before creaSupplementi(),
// which hooks callbacks and signals onto them, and creaSupplementi() comes before the side tabs,
// which take the frames it creates. The connections that start the detail timer come last, when
// everything mostraDettaglio() fills exists.
TFrameDistintaBase::TFrameDistintaBase(QWidget* owner) : QWidget(owner) {
    setObjectName("TFrameDistintaBase");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* divisore = new QSplitter(Qt::Horizontal, this);
    divisore->setObjectName("splitterRegistri");
    layout->addWidget(divisore);

    auto* registri = new QTabWidget(divisore);
    registri->setObjectName("pcRegistri");
    registri->setToolTip("Mostra Registri Articoli/Attivita");
    creaRegistri(registri);

    auto* centro = new QWidget(divisore);
    auto* layoutCentro = new QVBoxLayout(centro);
    layoutCentro->setContentsMargins(0, 0, 0, 0);
    auto* barra = new QToolBar(centro);
    barra->setObjectName("barDistinta");
    actElimina = barra->addAction("&Elimina");
    actElimina->setObjectName("actElimina");
    actAggiungiFasi = barra->addAction("Aggiungi Fasi");
    actAggiungiFasi->setObjectName("actAggiungiFasi");
    // Hidden until CaricaDistinta() finds a job order that qualifies for it.
    actAggiungiFasi->setVisible(false);
    layoutCentro->addWidget(barra);

    modello_ = new ModelloDistinta(this);
    // The model does not write cell values itself: it hands them to ModificaCella(), so typed
    // values pass the same check and rollback as the other edits.
    modello_->impostaModifica(
        [this](int riga, const QString& campo, const QVariant& v) { return ModificaCella(riga, campo, v); });
    tlDistintaBase = new QTreeView(centro);
    tlDistintaBase->setObjectName("tlDistintaBase");
    tlDistintaBase->setModel(modello_);
    tlDistintaBase->setUniformRowHeights(true);
    tlDistintaBase->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlDistintaBase->setAcceptDrops(true);
    tlDistintaBase->viewport()->setAcceptDrops(true);
    tlDistintaBase->setDropIndicatorShown(true);
    // The filter sits on the viewport, not on the view, because Qt delivers drag, drop and mouse
    // events of a scroll area to its viewport.
    tlDistintaBase->viewport()->installEventFilter(this);
    creaLookup();
    layoutCentro->addWidget(tlDistintaBase, 3);
    creaSupplementi(centro);
    layoutCentro->addWidget(frameCategorie, 1);

    pcDettagli = new QTabWidget(divisore);
    pcDettagli->setObjectName("pcDettagli");
    creaDettagli(pcDettagli);
    pcDettagli->addTab(frameAlternativi, "Alternative");
    pcDettagli->addTab(framePreformatura, "Preformatura");
    pcDettagli->addTab(frameDatiProcesso, "Info Dati Processo");
    pcDettagli->setCurrentWidget(frameDatiProcesso);

    divisore->addWidget(registri);
    divisore->addWidget(centro);
    divisore->addWidget(pcDettagli);
    // The indexes follow the addWidget() calls above: 1 is the centre with the tree, 2 the side
    // panel.
    divisore->setStretchFactor(1, 3);
    divisore->setStretchFactor(2, 1);

    // Filling the side panel queries the database for a phase, so it waits until the focus has
    // rested for 150 ms. With the timer restarted at each move, running down ten rows with the
    // arrow key fills the panel once, for the last one.
    timerDettaglio_ = new QTimer(this);
    timerDettaglio_->setSingleShot(true);
    timerDettaglio_->setInterval(150);
    connect(timerDettaglio_, &QTimer::timeout, this, [this] { mostraDettaglio(); });
    // This needs setModel() to have run already: it gives the view a new selection model, and a
    // connection made before it would listen to the old one.
    connect(tlDistintaBase->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { nodoFocalizzato(); });
    // A reset replaces the selection model's content, not the model itself.
    connect(modello_, &QAbstractItemModel::modelReset, this, [this] { nodoFocalizzato(); });
    // Collapsing a node first focuses it.
    connect(tlDistintaBase, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { tlDistintaBase->setCurrentIndex(i); });
    connect(actElimina, &QAction::triggered, this, [this] { EliminaNodoCorrente(); });
    connect(actAggiungiFasi, &QAction::triggered, this, [this] {
        // The window is created by name through the registry and opened by method name, so this
        // code does not depend on its class. The window must offer an invokable Apri(QString,
        // QWidget*). When the registry returns no window, nothing happens.
        QWidget* w = registroFinestre().crea(FinestraAggiungiFasi, this);
        if (!w) return;
        QMetaObject::invokeMethod(w, "Apri", Q_ARG(QString, codice_), Q_ARG(QWidget*, this));
    });
}

// Builds the three registries whose rows can be dragged: articles and activities go to the tree,
// work typologies to the category grid. The container must be a QTabWidget, since the cast result
// is used unchecked.
void TFrameDistintaBase::creaRegistri(QWidget* contenitore) {
    auto* schede = qobject_cast<QTabWidget*>(contenitore);
    frameRegistroArticoli = registriDistinta::creaRegistroArticoli(schede, RegistroArticoli);
    frameRegistroArticoli->AggiungiFiltro("codice_articolo", "Articolo");
    frameRegistroArticoli->AggiungiFiltro("descrizione_articolo", "Descrizione");
    frameRegistroArticoli->AggiungiFiltro("codice_classe_articolo", "Classe Articolo");
    frameRegistroArticoli->AggiungiFiltro("codice_categoria_articolo", "Categoria Merceologica");
    frameRegistroArticoli->AggiungiFiltro("magazzino_destinazione", "Magazzino di Stoccaggio");
    schede->addTab(frameRegistroArticoli, "Articoli");

    frameRegistroAttivita = registriDistinta::creaRegistroAttivita(schede, RegistroAttivita);
    frameRegistroAttivita->AggiungiColonna("codice_gruppo_attivita", "Gruppo Attività", false, false, 100);
    frameRegistroAttivita->AggiungiColonna("classe_risorsa_di_default", "Classe Risorse di Default", false, false, 100);
    frameRegistroAttivita->AggiungiColonna("magazzino_di_riferimento", "Magazzino", false, false, 100);
    frameRegistroAttivita->AggiungiFiltro("codice_attivita,nome_attivita", "Codice o Descrizione Attivita");
    frameRegistroAttivita->AggiungiFiltro("codice_attivita", "Attivita");
    frameRegistroAttivita->AggiungiFiltro("nome_attivita", "Descrizione");
    frameRegistroAttivita->AggiungiFiltro("classe_risorsa_di_default", "Classe Risorse di Default");
    frameRegistroAttivita->AggiungiFiltro("codice_unita_misura", "Unità di Misura");
    frameRegistroAttivita->AggiungiFiltro("codice_gruppo_attivita", "Gruppo Attività");
    schede->addTab(frameRegistroAttivita, "Attività");

    frameRegistroTipologie = new TFrameRegistroSpalla(schede, RegistroTipologie);
    frameRegistroTipologie->Inizializza(false);
    frameRegistroTipologie->ImpostaCampi("tipologia_lavorazione, nome_tipologia");
    frameRegistroTipologie->ImpostaTabella("tipologia_lavorazione");
    frameRegistroTipologie->ImpostaOrdinamento("tipologia_lavorazione ASC");
    frameRegistroTipologie->AggiungiColonna("tipologia_lavorazione", "Tipologia Lavorazione", true, true, 80);
    frameRegistroTipologie->AggiungiColonna("nome_tipologia", "Nome Tipologia", false, true, 170);
    frameRegistroTipologie->AggiungiFiltro("tipologia_lavorazione,nome_tipologia", "Codice o Descrizione Attivita");
    schede->addTab(frameRegistroTipologie, "Tipologie");
    // Opened when the panel is first shown: a host that never shows it reads nothing.
    connect(schede, &QTabWidget::currentChanged, this, [this, schede](int i) {
        if (auto* r = qobject_cast<TFrameRegistroSpalla*>(schede->widget(i))) {
            // The property marks a registry as opened, so returning to its tab does not run Apri()
            // again. The connection is made after the tabs were added, so the signal Qt emits for
            // the first page while they are built opens nothing.
            if (!r->property("aperto").toBool()) {
                r->setProperty("aperto", true);
                r->Apri();
            }
        }
    });
}

// Builds the first three pages of the side panel. The container must be a QTabWidget. The widgets
// start empty, and mostraDettaglio() fills them and decides which are visible and writable for the
// focused row.
void TFrameDistintaBase::creaDettagli(QWidget* contenitore) {
    auto* schede = qobject_cast<QTabWidget*>(contenitore);
    auto* dettaglio = new QWidget(schede);
    dettaglio->setObjectName("gbDettaglio");
    auto* l = new QVBoxLayout(dettaglio);
    labelDettaglio = new QLabel(dettaglio);
    labelDettaglio->setObjectName("labelDettaglio");
    labelDettaglio->setWordWrap(true);
    labelDettaglio->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    l->addWidget(labelDettaglio);
    creaCampiDettaglio(dettaglio, l);
    creaCostiMateriePrime(dettaglio, l);
    btnAssegnaInDistinta = new QPushButton("Assegna in Distinta", dettaglio);
    btnAssegnaInDistinta->setObjectName("btnAssegnaInDistinta");
    btnStampaEtichetta = new QPushButton("Stampa Etichetta", dettaglio);
    btnStampaEtichetta->setObjectName("btnStampaEtichetta");
    btnRiallineaGiacenza = new QPushButton("Riallinea Giacenza", dettaglio);
    btnRiallineaGiacenza->setObjectName("btnRiallineaGiacenza");
    btnAssegnaInDistinta->setVisible(false);
    l->addWidget(btnAssegnaInDistinta);
    gbDatiMagazzino = new QGroupBox("Dati Magazzino", dettaglio);
    gbDatiMagazzino->setObjectName("gbDatiMagazzino");
    gbDatiMagazzino->setVisible(false);
    auto* magazzino = new QVBoxLayout(gbDatiMagazzino);
    // Both buttons stay hidden until mostraDettaglio() meets an article row; the realignment also
    // needs RiallineamentoDisponibile().
    for (QPushButton* b : {btnStampaEtichetta, btnRiallineaGiacenza}) {
        b->setVisible(false);
        magazzino->addWidget(b);
    }
    l->addWidget(gbDatiMagazzino);
    connect(btnAssegnaInDistinta, &QPushButton::clicked, this, [this] { assegnaInDistinta(); });
    connect(btnStampaEtichetta, &QPushButton::clicked, this, [this] {
        const int riga = RigaCorrente();
        if (riga >= 0) stampeDistinta::StampaEtichettaDettaglio(this, albero_.at(riga, "codice").asString());
    });
    connect(btnRiallineaGiacenza, &QPushButton::clicked, this, [this] {
        const int riga = RigaCorrente();
        // The button acts on the row current at the click, so a tree without a current row is
        // refused here and not left to visibility alone.
        if (riga < 0) return;
        const QString codice = albero_.at(riga, "codice").asString();
        stampeDistinta::RiallineaGiacenza(this, codice, albero_.at(riga, "revisione").asInteger(),
                                          KvaDBUtils::GeneraDistinta(ConnessionePrincipale(), codice));
    });
    l->addStretch();
    schede->addTab(dettaglio, "Dettaglio Attività");

    auto* istruzioni = new QWidget(schede);
    istruzioni->setObjectName("gbIstruzioni");
    auto* li = new QVBoxLayout(istruzioni);
    edIstruzioniAttivita = frameDistintaEditor(istruzioni, li, "edIstruzioniAttivita", "Istruzioni Attività", true);
    edIstruzioniFase = frameDistintaEditor(istruzioni, li, "edIstruzioniFase", "Istruzioni Fase", false);
    edNoteArticolo = frameDistintaEditor(istruzioni, li, "edNoteArticolo", "Note", false);
    edPosizioniArticolo = frameDistintaEditor(istruzioni, li, "edPosizioniArticolo", "Posizioni", false);
    schede->addTab(istruzioni, "Istruzioni e Allegati");
    schede->addTab(creaProfili(schede), "Profili Professionali Abilitati");
    connect(edIstruzioniFase, &QTextEdit::textChanged, this, [this] { testoCambiato(edIstruzioniFase, "istruzioni"); });
    connect(edNoteArticolo, &QTextEdit::textChanged, this, [this] { testoCambiato(edNoteArticolo, "note"); });
    // The field istruzioni has two meanings: on a phase row it holds the phase's instructions, on
    // an article row the positions. Two editors write it, but mostraDettaglio() leaves at most one
    // of them writable, the one that fits the row's type.
    connect(edPosizioniArticolo, &QTextEdit::textChanged, this,
            [this] { testoCambiato(edPosizioniArticolo, "istruzioni"); });
}

// Creates the frames for the data beside the tree and wires them to it. Three of them share
// supplementi_ by pointer, so that member must stay in place as long as they live. The preform
// frame gets no such pointer: its choices arrive as signals and are written to the current tree
// row.
void TFrameDistintaBase::creaSupplementi(QWidget* sottoAlbero) {
    frameCategorie = new TFrameCategorieLavoroDistinta(sottoAlbero);
    frameCategorie->setObjectName("frameCategorieLavoro");
    frameAlternativi = new TFrameAlternativiDistinta(this);
    frameAlternativi->setObjectName("frameAlternativi");
    frameDatiProcesso = new TFrameDatiProcessoDistinta(this);
    frameDatiProcesso->setObjectName("frameDatiProcesso");
    framePreformatura = new TFramePreformaturaDistinta(this);
    framePreformatura->setObjectName("framePreformatura");
    frameCategorie->Collega(&supplementi_);
    frameAlternativi->Collega(&supplementi_);
    frameDatiProcesso->Collega(&supplementi_);
    // The model asks for the "Info" value of a phase when it needs it, so the column follows
    // supplementi_ without a copy kept in the tree's rows.
    modello_->impostaRichiedeInfo([this](int fase) { return supplementi_.RichiedeInfo(fase); });
    connect(frameCategorie, &TFrameCategorieLavoroDistinta::modificato, this, [this] { supplementoModificato(); });
    connect(frameAlternativi, &TFrameAlternativiDistinta::modificato, this, [this] { supplementoModificato(); });
    connect(frameDatiProcesso, &TFrameDatiProcessoDistinta::modificato, this, [this] { supplementoModificato(); });
    connect(frameDatiProcesso, &TFrameDatiProcessoDistinta::datiCambiati, this, [this] {
        const int c = modello_->colonnaDi("richiede_info");
        // The value shown depends on supplementi_, not on the tree's rows, so no cell edit
        // announces the change. The viewport update repaints the visible rows as well.
        if (modello_->rowCount() > 0) emit modello_->dataChanged(modello_->index(0, c), modello_->index(0, c));
        tlDistintaBase->viewport()->update();
    });
    connect(frameCategorie, &TFrameCategorieLavoroDistinta::rilasciata, this,
            [this] { QTimer::singleShot(50, tlDistintaBase, [this] { tlDistintaBase->setFocus(); }); });
    // This caption is more than text: EliminaNodoCorrente() reads it to know that the delete
    // concerns the category grid. mostraDettaglio() puts back the caption of the tree node.
    connect(frameCategorie, &TFrameCategorieLavoroDistinta::focalizzata, this,
            [this] { actElimina->setText("&Elimina Tipologia"); });
    connect(framePreformatura, &TFramePreformaturaDistinta::codiceApplicato, this, [this](const QString& codice) {
        const int riga = RigaCorrente();
        if (riga < 0 || distinta::tipoNodo(albero_, riga) != distinta::NodoArticolo) return;
        // Code and both revision fields change in one applica() call, so a refusal puts all three
        // back together. The revisions go to 0 because the old ones belonged to the previous code.
        applica("UPDATE", riga, distinta::NodoArticolo, "codice", [&] {
            albero_.setValue(riga, "codice", codice);
            albero_.setValue(riga, "revisione", 0);
            albero_.setValue(riga, "revisione1", 0);
            return riga;
        });
        const QModelIndex i = modello_->indiceDi(riga);
        // The range runs from the first to the last column of the row, since the scripts run by
        // applica() may have changed other cells than the code.
        emit modello_->dataChanged(i, i.siblingAtColumn(modello_->columnCount() - 1));
    });
    connect(framePreformatura, &TFramePreformaturaDistinta::preformatoScelto, this,
            [this](const QString& codice) { impostaValoreRiga("codice_articolo_preformato", codice); });
}

// The frames get the combined state, worked out by the callers from the load's flag and from
// SetIsReadOnly(); they do not know which of the two locked them.
void TFrameDistintaBase::impostaSolaLetturaSupplementi(bool v) {
    frameCategorie->ImpostaSolaLettura(v);
    frameAlternativi->ImpostaSolaLettura(v);
    frameDatiProcesso->ImpostaSolaLettura(v);
    framePreformatura->ImpostaSolaLettura(v);
}

// Supplements of a job order are keyed by its code, those of an article by the id of its BOM.
// idDistinta_ must therefore be set before this is called for an article, as CaricaDistinta() does
// ahead of loading the supplements.
supplementiDistinta::ChiaveDistinta TFrameDistintaBase::chiave() const {
    return tipo_ == distinta::DistintaCommessa ? supplementiDistinta::ChiaveDistinta::commessa(codice_)
                                               : supplementiDistinta::ChiaveDistinta::articolo(idDistinta_);
}

// Packs a tree row for the side frames. A negative row gives a default node. A null phase leaves
// fase unset, which the process-data frame takes as "no phase chosen", and a null revision becomes
// -1, so that it stays distinct from revision 0.
supplementiDistinta::NodoDistinta TFrameDistintaBase::nodo(int riga) const {
    supplementiDistinta::NodoDistinta n;
    if (riga < 0) return n;
    n.tipo = distinta::tipoNodo(albero_, riga);
    if (!valori::nullo(albero_.value(riga, "fase"))) n.fase = albero_.at(riga, "fase").asInteger();
    n.codice = albero_.at(riga, "codice").asString();
    n.revisione = valori::nullo(albero_.value(riga, "revisione")) ? -1 : albero_.at(riga, "revisione").asInteger();
    n.quantita = albero_.value(riga, "quantita");
    return n;
}

// Called from signal handlers: SetDistintaModificata() throws when the job order refuses the
// change, and an exception must not escape into Qt's signal delivery, so the refusal is shown as a
// message here.
void TFrameDistintaBase::supplementoModificato() {
    try {
        SetDistintaModificata(true);
    } catch (const EKvaValidation& e) {
        DlgDistinta::MessaggioDlg(e.messaggio(), DlgDistinta::TipoErrore, DlgDistinta::Ok);
    }
}

void TFrameDistintaBase::impostaValoreRiga(const char* campo, const QVariant& valore) {
    const int riga = RigaCorrente();
    // Choosing the value the row already has is not an edit: it neither runs the job-order check
    // nor marks the tree modified.
    if (riga < 0 || valori::uguali(albero_.value(riga, campo), valore)) return;
    applica("UPDATE", riga, distinta::tipoNodo(albero_, riga), campo, [&] {
        albero_.setValue(riga, campo, valore);
        return riga;
    });
}

// Writes the time of the focused phase to the database at once, after a confirmation, instead of
// waiting for the save. It therefore bypasses applica() and does not mark the tree modified. Only
// phase rows qualify.
void TFrameDistintaBase::assegnaInDistinta() {
    const int riga = RigaCorrente();
    if (riga < 0 || distinta::tipoNodo(albero_, riga) != distinta::NodoFase) return;
    if (DlgDistinta::MessaggioDlg("Assegnare il tempo in Distinta ?", DlgDistinta::TipoConferma,
                                  DlgDistinta::Ok | DlgDistinta::Annulla) != DlgDistinta::EsitoOk)
        return;
    try {
        const std::optional<QVariant> tempo = supplementiDistinta::AssegnaTempoInDistinta(
            ConnessionePrincipale(), chiave(), albero_.at(riga, "fase").asInteger(),
            albero_.at(riga, "codice").asString(), albero_.value(riga, "tempo_di_setup"));
        // No value back means there is no time to show, so the row and the version stay as they
        // are.
        if (!tempo) return;
        // Written already: the row shows it, so that a later save keeps it,
        // and the tree's version is the one that write left.
        albero_.setValue(riga, "quantita", *tempo);
        versione_ = distinta::versioneAlbero(ConnessionePrincipale(), tipo_, chiaveAlbero());
        const QModelIndex i = modello_->indiceDi(riga);
        emit modello_->dataChanged(i, i.siblingAtColumn(modello_->columnCount() - 1));
    } catch (const EKvaError& e) {
        DlgDistinta::MessaggioDlg("Errore Controllo Articolo:" + e.messaggio(), DlgDistinta::TipoErrore,
                                  DlgDistinta::Ok);
    }
}

// ---- binding and loading -------------------------------------------------------------------------

void TFrameDistintaBase::ImpostaDistinta(int Tipo, const QString& Codice, int Revisione) {
    tipo_ = Tipo;
    codice_ = Codice;
    revisione_ = Revisione;
    idDistinta_ = 0;
    pcDettagli->setCurrentIndex(0);
    albero_ = RowSet();
    modello_->impostaRighe(&albero_, {}, {});
    supplementi_.Svuota();
    frameCategorie->Aggiorna();
    frameAlternativi->Aggiorna();
    frameDatiProcesso->Aggiorna();
    modificata_ = false;
}

// Reads everything again for the given key: attributes, version, rows, scripts and supplements.
// ImpostaDistinta() must have set tipo_ before, because the key, the queries and the visible
// actions depend on it. Unsaved changes are dropped.
void TFrameDistintaBase::CaricaDistinta(const QString& Codice, int Revisione, bool SolaLettura) {
    CursoreAttesaFrameDistinta attesa;
    // Taken before the reload to restore the focus at the end.
    const int rigaPrima = RigaCorrente();
    codice_ = Codice;
    revisione_ = Revisione;
    solaLettura_ = SolaLettura;
    caricando_ = true;
    struct Fine {
        // Resets the flag on every way out, an exception from a query included; otherwise
        // testoCambiato() would ignore what the user types from then on.
        TFrameDistintaBase* f;
        ~Fine() { f->caricando_ = false; }
    } fine{this};
    Connection& db = ConnessionePrincipale();
    const RowSet attributi = distinta::attributiDistinta(db);
    QStringList codici, titoli;
    for (int i = 0; i < attributi.rowCount(); ++i) {
        codici << attributi.at(i, "codice_attributo").asString();
        titoli << attributi.at(i, "descrizione").asString();
    }
    attributi_ = codici;
    // A job order has no BOM id, so -1 stands in and its code is the key. For an article, 0 means
    // no BOM: with an empty code or a negative revision no lookup is made, and daScrivere() later
    // refuses to save.
    if (tipo_ == distinta::DistintaCommessa) idDistinta_ = -1;
    else idDistinta_ = Codice.isEmpty() || Revisione < 0 ? 0 : distinta::idDistinta(db, Codice, Revisione);
    // Read before the rows: if another station writes between the two reads, the version kept here
    // is the older one and the difference shows at save time. Read the other way round, that
    // change could go unnoticed.
    versione_ = distinta::versioneAlbero(db, tipo_, chiaveAlbero());
    albero_ = distinta::caricaAlbero(db, tipo_, chiaveAlbero(), SolaLettura, attributi_);
    script_ = distinta::scriptPrimaDiRegistrare(db);
    // The conditions are in order of cost: the query for the job order's work slips runs only for
    // a job order, and only when the window exists in the registry.
    actAggiungiFasi->setVisible(tipo_ == distinta::DistintaCommessa &&
                                registroFinestre().haFinestra(FinestraAggiungiFasi) &&
                                distinta::commessaHaBolle(db, codice_));
    modello_->impostaSolaLettura(SolaLettura || isReadOnly_);
    modello_->impostaRighe(&albero_, codici, titoli);
    tlDistintaBase->setEditTriggers(SolaLettura || isReadOnly_ ? QAbstractItemView::NoEditTriggers
                                                               : QAbstractItemView::DoubleClicked |
                                                                     QAbstractItemView::EditKeyPressed |
                                                                     QAbstractItemView::AnyKeyPressed);
    actElimina->setEnabled(!SolaLettura && !isReadOnly_);
    // A registry whose rows cannot be dragged offers no drop the tree would have to refuse. The
    // drop itself checks the read-only flags again.
    for (TFrameRegistroSpalla* r : {frameRegistroArticoli, frameRegistroAttivita})
        r->GetVistaGriglia()->vista()->setDragEnabled(!SolaLettura && !isReadOnly_);
    supplementi_.Carica(db, chiave());
    frameCategorie->Aggiorna();
    frameAlternativi->Aggiorna();
    frameDatiProcesso->Aggiorna();
    impostaSolaLetturaSupplementi(SolaLettura || isReadOnly_);
    EspandiFinoALivello(1);
    modificata_ = false;
    // The focus returns to the same row position, limited to the new size: from row 7, a reload
    // that gives 5 rows lands on row 4. With no previous row it goes to row 0, and an empty tree
    // gets none.
    if (albero_.rowCount() > 0)
        ImpostaRigaCorrente(rigaPrima < 0 ? 0 : std::min(rigaPrima, albero_.rowCount() - 1));
}

// Reloads the same code and revision as editable, whatever flag the last load had; isReadOnly_
// still locks the frame if it is set. The focus ends on the root, not on the earlier row.
void TFrameDistintaBase::RicaricaDistinta() {
    CaricaDistinta(codice_, revisione_, false);
    const int radice = distinta::rigaRadice(albero_);
    if (radice >= 0) ImpostaRigaCorrente(radice);
}

bool TFrameDistintaBase::EsisteDistinta() {
    return distinta::esisteDistinta(ConnessionePrincipale(), tipo_, codice_, revisione_);
}

// Walks the whole tree and sets each node's state, so deeper nodes are collapsed as well. Depth
// starts at 0 for the top nodes: Livello 1 opens depths 0 and 1, which makes depth 2 visible but
// closed.
void TFrameDistintaBase::EspandiFinoALivello(int Livello) {
    std::function<void(const QModelIndex&, int)> visita = [&](const QModelIndex& padre, int livello) {
        for (int i = 0; i < modello_->rowCount(padre); ++i) {
            const QModelIndex figlio = modello_->index(i, 0, padre);
            tlDistintaBase->setExpanded(figlio, livello <= Livello);
            visita(figlio, livello + 1);
        }
    };
    visita({}, 0);
}

// A lock by the host, separate from the flag passed to the load: editing needs both to be off, so
// lifting this one does not unlock a tree that was loaded read only.
void TFrameDistintaBase::SetIsReadOnly(bool v) {
    isReadOnly_ = v;
    modello_->impostaSolaLettura(v || solaLettura_);
    tlDistintaBase->setEditTriggers(v || solaLettura_ ? QAbstractItemView::NoEditTriggers
                                                      : QAbstractItemView::DoubleClicked |
                                                            QAbstractItemView::EditKeyPressed);
    actElimina->setEnabled(!v && !solaLettura_);
    impostaSolaLetturaSupplementi(v || solaLettura_);
    // The pages are found by object name, which ties these two strings to the names given in
    // creaDettagli().
    for (const char* nome : {"gbDettaglio", "gbIstruzioni"})
        if (auto* w = pcDettagli->findChild<QWidget*>(nome)) pcDettagli->setTabVisible(pcDettagli->indexOf(w), !v);
    mostraCampiDettaglio(RigaCorrente());
}

// ---- focus and the side panel -------------------------------------------------------------------

int TFrameDistintaBase::RigaCorrente() const { return modello_->rigaDi(tlDistintaBase->currentIndex()); }

// A row without an index in the model is ignored and the focus stays where it was.
void TFrameDistintaBase::ImpostaRigaCorrente(int riga) {
    const QModelIndex i = modello_->indiceDi(riga);
    if (!i.isValid()) return;
    tlDistintaBase->setCurrentIndex(i);
    tlDistintaBase->scrollTo(i);
}

void TFrameDistintaBase::nodoFocalizzato() {
    rigaDettaglio_ = RigaCorrente();
    // start() on a running timer begins the wait again, so only the last of several quick moves is
    // shown.
    timerDettaglio_->start();
}

// Fills the side panel for the current row, which it reads afresh because the tree may have
// changed while the timer ran. The node type decides the delete caption, which texts are shown and
// which editors accept input; with no row the type is -1 and the panel empties.
void TFrameDistintaBase::mostraDettaglio() {
    const int riga = RigaCorrente();
    const int tipo = riga < 0 ? -1 : distinta::tipoNodo(albero_, riga);
    auto valore = [&](const char* campo) { return riga < 0 ? QString() : albero_.at(riga, campo).asString(); };
    QString istruzioniAttivita;
    if (tipo == distinta::NodoFase) {
        actElimina->setText("&Elimina Fase");
        // The activity's own instructions are not part of the tree's rows, so they are read here
        // by code. Their editor is read only, while the phase's instructions come from the row and
        // can be edited.
        istruzioniAttivita = ConnessionePrincipale().scalar<QString>(
            "SELECT istruzioni_attivita FROM attivita WHERE codice_attivita = :codice_attivita",
            {{"codice_attivita", valore("codice")}});
        mostraDettaglioFase(riga);
    } else if (tipo == distinta::NodoArticolo) {
        actElimina->setText("&Elimina Articolo");
        mostraDettaglioArticolo(riga);
    } else {
        actElimina->setText("&Elimina");
        svuotaDettaglio(valore("descrizione"));
    }
    // Only levels 0 and 1 can be edited: a row at level 2 or deeper is shown but not changed here,
    // the same limit EliminaNodoCorrente() applies.
    const bool modificabile = riga >= 0 && !solaLettura_ && albero_.at(riga, "livello").asInteger() < 2;
    const supplementiDistinta::NodoDistinta n = nodo(riga);
    frameAlternativi->MostraNodo(n);
    frameDatiProcesso->MostraNodo(n);
    // Called for articles only: on other nodes the preform frame keeps the last article it showed.
    if (tipo == distinta::NodoArticolo) framePreformatura->MostraNodo(n, valore("codice_articolo_preformato"));
    btnAssegnaInDistinta->setVisible(tipo == distinta::NodoFase && modificabile);
    gbDatiMagazzino->setVisible(tipo == distinta::NodoArticolo);
    btnStampaEtichetta->setVisible(tipo == distinta::NodoArticolo);
    btnRiallineaGiacenza->setVisible(tipo == distinta::NodoArticolo && stampeDistinta::RiallineamentoDisponibile());
    frameDistintaMostraTesto(edIstruzioniAttivita, istruzioniAttivita);
    frameDistintaMostraTesto(edIstruzioniFase, tipo == distinta::NodoFase ? valore("istruzioni") : QString());
    frameDistintaMostraTesto(edNoteArticolo, tipo == distinta::NodoArticolo ? valore("note") : QString());
    frameDistintaMostraTesto(edPosizioniArticolo, tipo == distinta::NodoArticolo ? valore("istruzioni") : QString());
    edIstruzioniFase->setReadOnly(!(modificabile && tipo == distinta::NodoFase));
    edNoteArticolo->setReadOnly(!(modificabile && tipo == distinta::NodoArticolo));
    edPosizioniArticolo->setReadOnly(!(modificabile && tipo == distinta::NodoArticolo));
    mostraCampiDettaglio(riga);
}

// Copies an editor's content into the current row on each change of the text. A read-only editor
// and a load in progress are ignored, so only typed text counts.
void TFrameDistintaBase::testoCambiato(QTextEdit* editor, const char* campo) {
    const int riga = RigaCorrente();
    if (riga < 0 || editor->isReadOnly() || caricando_) return;
    const QString testo = editor->toHtml();
    const int tipo = distinta::tipoNodo(albero_, riga);
    const bool fatto = applica("UPDATE", riga, tipo, campo, [&] {
        albero_.setValue(riga, campo, testo);
        return riga;
    });
    // After a refusal the row has its old text back, so the editor is set to it too; otherwise it
    // would show a text that the save does not write.
    if (!fatto) frameDistintaMostraTesto(editor, albero_.at(riga, campo).asString());
}

// ---- edits ------------------------------------------------------------------------------------------

bool TFrameDistintaBase::applica(const QString& operazione, int rigaVerifica, int tipoNodo, const QString& nomeCampo,
                                 const std::function<int()>& cambia) {
    // A full copy, since one change may touch several rows: deleting a phase or changing its
    // number is undone by putting the whole table back.
    const RowSet prima = albero_;
    // Read before the change. When phase 10 is renumbered 20, the job order is asked about phase
    // 10, and a deleted row can still be named in the check. An insertion passes -1 and has
    // nothing to read yet.
    const QVariant fase = rigaVerifica >= 0 ? distinta::faseDi(albero_, rigaVerifica) : QVariant();
    const QString codice = rigaVerifica >= 0 ? albero_.at(rigaVerifica, "codice").asString() : QString();
    try {
        const int riga = cambia();
        if (tipo_ == distinta::DistintaCommessa) {
            // A new row is checked with its own phase; a changed or deleted one with its phase before the change.
            const QVariant faseVerifica = operazione == "INSERT" ? distinta::faseDi(albero_, riga) : fase;
            const QString codiceVerifica = operazione == "INSERT" ? albero_.at(riga, "codice").asString() : codice;
            const distinta::EsitoVerifica esito = distinta::verificaModificaCommessa(
                ConnessionePrincipale(), codice_, faseVerifica, operazione, tipoNodo, codiceVerifica, nomeCampo);
            if (!esito.consentito) throw EKvaValidation(esito.messaggio);
        }
        // The scripts run inside the try, after the check, so a script that fails undoes the
        // user's change too. A deletion has no row left to run them on.
        if (riga >= 0 && operazione != "DELETE") eseguiScript(riga);
    } catch (const EKvaError& e) {
        albero_ = prima;
        // The model is built on the rows, so after the copy is put back it must be rebuilt before
        // the message opens and the view repaints.
        modello_->ricostruisci();
        DlgDistinta::MessaggioDlg(e.messaggio(), DlgDistinta::TipoErrore, DlgDistinta::Ok);
        return false;
    } catch (...) {
        // Other exceptions get the same rollback but no message: they go on to the caller.
        albero_ = prima;
        modello_->ricostruisci();
        throw;
    }
    marcaModificata();
    return true;
}

// Runs the scripts read at load on one row, in their order, so a later one sees the values an
// earlier one left.
void TFrameDistintaBase::eseguiScript(int riga) {
    for (const QString& corpo : script_) distinta::eseguiScriptSuRiga(albero_, riga, corpo);
}

// Adds the dropped registry rows to the tree, one applica() call each, and focuses the last one
// added. An activity becomes a phase and needs no target, so it may fall on empty space; an
// article needs the row it was dropped on. Returns false when no row was added.
bool TFrameDistintaBase::RilasciaSuAlbero(const PayloadRegistro& payload, int rigaBersaglio) {
    if (solaLettura_ || isReadOnly_ || payload.isEmpty()) return false;
    const bool attivita = payload.registro == RegistroAttivita;
    if (!attivita && payload.registro != RegistroArticoli) return false;
    if (!attivita && rigaBersaglio < 0) return false;
    Connection& db = ConnessionePrincipale();
    int ultima = -1;
    for (const RigaRegistro& r : payload.righe) {
        int nuova = -1;
        const bool fatto = applica("INSERT", -1, attivita ? distinta::NodoFase : distinta::NodoArticolo, {}, [&] {
            if (attivita) return nuova = distinta::rilasciaAttivita(albero_, r.valori, idDistinta_);
            const int radice = distinta::rigaRadice(albero_);
            const QString padre = radice < 0 ? QString() : albero_.at(radice, "codice").asString();
            // Passed to the article drop to detect a component that would contain the root
            // article. A negative revision skips the query and counts as no cycle.
            auto ciclo = [&](const QString& codice, int revisione) {
                return revisione >= 0 && KvaDBUtils::VerificaCicloDistinta(db, padre, codice, revisione);
            };
            return nuova = distinta::rilasciaArticolo(albero_, rigaBersaglio, r.valori, idDistinta_, ciclo);
        });
        // A refused row ends the drop, but the rows added before it stay. The rollback restores
        // the table as it was before the refused row, so ultima still points at the last accepted
        // one.
        if (!fatto) break;
        ultima = nuova;
    }
    if (ultima < 0) return false;
    const QList<int> espansi = nodiEspansi();
    // The id is kept because it identifies the row across the rebuild; the row number and the
    // model index are looked up again afterwards.
    const int id = albero_.at(ultima, "id").asInteger();
    modello_->ricostruisci();
    espandi(espansi);
    const int riga = distinta::rigaDiId(albero_, id);
    tlDistintaBase->setExpanded(modello_->indiceDi(riga).parent(), true);
    // The focus lands on the quantity cell of the new row, with its parent opened first so that
    // the row is visible.
    tlDistintaBase->setCurrentIndex(modello_->indiceDi(riga, modello_->colonnaDi("quantita")));
    tlDistintaBase->setFocus();
    return true;
}

// Takes a value typed in the tree, turns it into a number where the column needs one, and applies
// it. Returns false when the cell cannot be edited, the value is invalid or unchanged, or the
// change is refused. A phase change moves rows, so it also rebuilds the tree, while another field
// only repaints its row.
bool TFrameDistintaBase::ModificaCella(int riga, const QString& campo, const QVariant& valore) {
    if (riga < 0 || riga >= albero_.rowCount() || !modello_->modificabile(riga, campo)) return false;
    QVariant nuovo = valore;
    if (campo != "fase" && frameDistintaColonnaNumerica(albero_, campo)) {
        const std::optional<QVariant> numero = distinta::valoreNumerico(valore);
        if (!numero) {
            // Answered once the cell's editor has closed: a modal message
            // while it is open would have it confirm the value again.
            const QString messaggio = QStringLiteral("'%1' non è un valore numerico valido").arg(valore.toString());
            QTimer::singleShot(0, this, [messaggio] {
                KvaMessageDialog::MessaggioDlg(messaggio, KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
            });
            return false;
        }
        nuovo = *numero;
    }
    if (campo != "fase" && valori::uguali(albero_.value(riga, campo), nuovo)) return false;
    // The phase is compared as text, without surrounding blanks: " 10 " typed over 10 is no change
    // and does not start a renumbering.
    if (campo == "fase" && Campo(valore).asString().trimmed() == albero_.at(riga, "fase").asString()) return false;
    const int tipo = distinta::tipoNodo(albero_, riga);
    const int id = albero_.at(riga, "id").asInteger();
    const QList<int> espansi = nodiEspansi();
    // Taken before the change, because the supplements are still filed under the old phase number;
    // a null phase counts as 0.
    const int vecchiaFase = valori::nullo(albero_.value(riga, "fase")) ? 0 : albero_.at(riga, "fase").asInteger();
    const bool fatto = applica("UPDATE", riga, tipo, campo, [&] {
        if (campo == "fase") distinta::cambiaFase(albero_, riga, valore);
        else albero_.setValue(riga, campo, nuovo);
        return riga;
    });
    if (!fatto) return false;
    if (campo == "fase") {
        const int nuovaFase = albero_.at(riga, "fase").asInteger();
        // Supplements are tied to phase numbers, so they must follow the tree. Renumbering a phase
        // from 10 to 20 moves what is linked to phase 10; moving one article takes along only what
        // belongs to that component.
        if (tipo == distinta::NodoFase) supplementi_.RinumeraFase(vecchiaFase, nuovaFase);
        else supplementi_.SpostaComponente(vecchiaFase, nuovaFase, albero_.at(riga, "codice").asString());
        // The tree follows the phase order again.
        modello_->ricostruisci();
        espandi(espansi);
        ImpostaRigaCorrente(distinta::rigaDiId(albero_, id));
    } else {
        const QModelIndex i = modello_->indiceDi(riga);
        emit modello_->dataChanged(i, i.siblingAtColumn(modello_->columnCount() - 1));
    }
    return true;
}

// Deletes what the caption of the action names: the category in the grid below, or the current
// tree node. The root, rows at level 2 or deeper and rows without a phase are not deleted, and a
// job-order phase that already has work recorded is refused before the user is asked.
void TFrameDistintaBase::EliminaNodoCorrente() {
    if (actElimina->text().contains("Tipologia")) {
        if (!solaLettura_ && !isReadOnly_ && frameCategorie->EliminaCategoriaSelezionata()) supplementoModificato();
        return;
    }
    const int riga = RigaCorrente();
    if (riga < 0 || solaLettura_ || isReadOnly_) return;
    const int tipo = distinta::tipoNodo(albero_, riga);
    if (tipo == distinta::NodoRadice) {
        DlgDistinta::MessaggioDlg(distinta::TestoRadiceNonEliminabile, DlgDistinta::TipoAttenzione, DlgDistinta::Ok);
        return;
    }
    if (albero_.at(riga, "livello").asInteger() >= 2 || valori::nullo(albero_.value(riga, "fase"))) return;
    const int fase = albero_.at(riga, "fase").asInteger();
    const bool interaFase = tipo == distinta::NodoFase;
    if (tipo_ == distinta::DistintaCommessa &&
        distinta::lavorazioniAllaFase(ConnessionePrincipale(), codice_, fase) > 0) {
        DlgDistinta::MessaggioDlg(distinta::testoLavorazioniFase(fase, interaFase), DlgDistinta::TipoErrore,
                                  DlgDistinta::Ok);
        return;
    }
    const QString domanda = interaFase ? distinta::TestoConfermaEliminaFase : distinta::TestoConfermaEliminaArticolo;
    if (DlgDistinta::MessaggioDlg(domanda, DlgDistinta::TipoConferma, DlgDistinta::Si | DlgDistinta::No) !=
        DlgDistinta::EsitoSi)
        return;
    const QList<int> espansi = nodiEspansi();
    // The phase number was read before the deletion, since the row may be gone afterwards.
    // Deleting a phase works by that number, deleting an article by its row.
    const bool fatto = applica("DELETE", riga, tipo, {}, [&] {
        if (interaFase) distinta::eliminaFase(albero_, fase);
        else distinta::eliminaArticolo(albero_, riga);
        return -1;
    });
    if (!fatto) return;
    modello_->ricostruisci();
    espandi(espansi);
    // Sent only once the deletion has gone through, and only for a whole phase of a job order.
    if (interaFase && tipo_ == distinta::DistintaCommessa) emit faseEliminata(fase);
}

void TFrameDistintaBase::marcaModificata() {
    modificata_ = true;
    avvisaModifica();
    // The host's form learns that it has something to save. In a window of another class the frame
    // still sets its own flag and calls avvisaModifica().
    if (auto* gestione = qobject_cast<TFormGestione*>(window())) gestione->ImpostaDatiModificati();
}

// Setting true on a job order runs the same check as an edit of the current row and throws
// EKvaValidation on a refusal, leaving the flag as it was. Callers must be ready for that. Setting
// false only clears the flag, and without a current row there is nothing to check.
void TFrameDistintaBase::SetDistintaModificata(bool v) {
    if (!v) {
        modificata_ = false;
        return;
    }
    const int riga = RigaCorrente();
    if (tipo_ == distinta::DistintaCommessa && riga >= 0) {
        const QModelIndex i = tlDistintaBase->currentIndex();
        const QString campo = i.isValid() ? modello_->colonne()[size_t(i.column())].campo : QString();
        const distinta::EsitoVerifica esito =
            distinta::verificaModificaCommessa(ConnessionePrincipale(), codice_, distinta::faseDi(albero_, riga),
                                               "UPDATE", distinta::tipoNodo(albero_, riga),
                                               albero_.at(riga, "codice").asString(), campo);
        if (!esito.consentito) throw EKvaValidation(esito.messaggio);
    }
    marcaModificata();
}

// Collects the ids of the open nodes. Call it before ricostruisci(), which discards the view's
// expanded state; ids are used because they still identify the rows afterwards.
QList<int> TFrameDistintaBase::nodiEspansi() const {
    QList<int> ids;
    for (int r = 0; r < albero_.rowCount(); ++r)
        if (tlDistintaBase->isExpanded(modello_->indiceDi(r))) ids << albero_.at(r, "id").asInteger();
    return ids;
}

// Opens the listed nodes again after a rebuild. It closes none, and ids that are no longer in the
// tree are ignored.
void TFrameDistintaBase::espandi(const QList<int>& ids) {
    for (int r = 0; r < albero_.rowCount(); ++r)
        if (ids.contains(albero_.at(r, "id").asInteger())) tlDistintaBase->setExpanded(modello_->indiceDi(r), true);
}

// ---- drag and drop, Ctrl + double click ------------------------------------------------------------

bool TFrameDistintaBase::eventFilter(QObject* oggetto, QEvent* evento) {
    // Events of other objects go to the base class. In the cases below, returning true keeps the
    // event from the tree view, whose own drag and drop handling must not run as well.
    if (oggetto != tlDistintaBase->viewport()) return QWidget::eventFilter(oggetto, evento);
    switch (evento->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(evento);
        // The payload is decoded on each move and must come from one of the two registries the
        // tree takes; a work typology is refused here and belongs on the category grid.
        const auto payload = mimeRegistro::leggi(e->mimeData());
        const bool accetta = payload && !solaLettura_ && !isReadOnly_ &&
                             (payload->registro == RegistroArticoli || payload->registro == RegistroAttivita);
        if (!accetta) {
            e->ignore();
            return true;
        }
        const QModelIndex sotto = tlDistintaBase->indexAt(e->position().toPoint());
        // The row under the mouse becomes current while dragging, which shows the user where the
        // drop will go.
        if (sotto.isValid()) tlDistintaBase->setCurrentIndex(sotto);
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(evento);
        const auto payload = mimeRegistro::leggi(e->mimeData());
        if (!payload) return true;
        // The target row is worked out now, from the position in the event, because the event no
        // longer exists when the delayed call runs.
        const int riga = modello_->rigaDi(tlDistintaBase->indexAt(e->position().toPoint()));
        e->acceptProposedAction();
        // The drag's own event loop is still running: the drop is handled after it.
        const PayloadRegistro p = *payload;
        // The payload is captured by value for the same reason. RilasciaSuAlbero() checks the
        // read-only flags again, as they may have changed by the time it runs.
        QTimer::singleShot(0, this, [this, p, riga] { RilasciaSuAlbero(p, riga); });
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(evento);
        // A plain double click is left to the tree view, which uses it to open the cell editor.
        if (!(e->modifiers() & Qt::ControlModifier)) break;
        const int riga = modello_->rigaDi(tlDistintaBase->indexAt(e->position().toPoint()));
        if (riga < 0) return true;
        QWidget* finestra = registroFinestre().apri("TFormArticoli", this);
        if (auto* f = qobject_cast<TFormGestione*>(finestra))
            f->PosizionaSuRecord("codice_articolo", albero_.value(riga, "codice"), 1);
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(oggetto, evento);
}

// ---- saving ----------------------------------------------------------------------------------------

void TFrameDistintaBase::SalvaDistinta() {
    Connection& db = ConnessionePrincipale();
    // A guard left over from an earlier check belongs to that check's transaction and must not be
    // used for this write.
    guardiaPresa_.reset();
    std::optional<UnitOfWork> propria;
    if (!db.inTransaction()) propria.emplace(db);
    scriviDistinta(db);
    if (propria) propria->commit();
    salvaScritto();
}

// Nothing is written for an unmodified or read-only tree, nor without a key: a job order needs its
// code, an article also a BOM that exists, hence an id above 0.
bool TFrameDistintaBase::daScrivere() const {
    if (!modificata_ || solaLettura_ || codice_.isEmpty()) return false;
    return tipo_ == distinta::DistintaCommessa || idDistinta_ > 0;
}

QVariant TFrameDistintaBase::chiaveAlbero() const {
    return tipo_ == distinta::DistintaCommessa ? QVariant(codice_) : QVariant(idDistinta_);
}

// Takes the lock with the version read at load, so that a tree another station has changed since
// is detected before anything is written. The save functions require the guard it returns.
GuardiaDocumento TFrameDistintaBase::bloccaAlbero(Connection& db) const {
    return distinta::bloccaAlbero(db, tipo_, chiaveAlbero(), versione_);
}

// An unchanged tree writes nothing: rewriting it would put back, as this
// copy has them, lines another station changed since.
void TFrameDistintaBase::scriviDistinta(Connection& db) {
    std::shared_ptr<GuardiaDocumento> presa = std::move(guardiaPresa_);
    guardiaPresa_.reset();
    if (!daScrivere()) return;
    const GuardiaDocumento bloccata = presa ? *presa : bloccaAlbero(db);
    if (tipo_ == distinta::DistintaCommessa) distinta::salvaDistintaCommessa(db, bloccata, albero_, codice_);
    else distinta::salvaDistintaArticolo(db, bloccata, albero_, idDistinta_);
    supplementi_.SalvaCategorie(db, chiave());
    supplementi_.SalvaDatiProcessoEAlternativi(db, chiave());
    // Read after the last write but kept apart from versione_: if the transaction is rolled back,
    // versione_ must still be the one of the tree as loaded. salvaScritto() takes it over after
    // the commit.
    versioneScritta_ = distinta::versioneAlbero(db, tipo_, chiaveAlbero());
}

// Brings the memory in line with what was saved. A null versioneScritta_ means nothing was
// written, so the old version stays. The tree is then rebuilt with the same nodes open and the
// same row focused, found again by id.
void TFrameDistintaBase::salvaScritto() {
    if (!versioneScritta_.isNull()) versione_ = versioneScritta_;
    versioneScritta_ = QVariant();
    modificata_ = false;
    supplementi_.ConfermaSalvataggio();
    albero_.commitUpdates();
    const int id = RigaCorrente() < 0 ? -1 : albero_.at(RigaCorrente(), "id").asInteger();
    const QList<int> espansi = nodiEspansi();
    modello_->ricostruisci();
    espandi(espansi);
    ImpostaRigaCorrente(distinta::rigaDiId(albero_, id));
}

// Applies only to an article with a BOM on file; a job order is left alone. The version read at
// load goes along with the request.
void TFrameDistintaBase::EliminaDistinta() {
    if (tipo_ != distinta::DistintaArticolo || idDistinta_ <= 0) return;
    distinta::eliminaDistintaArticolo(ConnessionePrincipale(), codice_, revisione_, versione_);
}

// Creates the revision in its own unit of work, or in the one already open, and then reloads.
// revisione_ is not changed here, so the frame goes on showing the revision it had.
void TFrameDistintaBase::CreaNuovaRevisione() {
    Connection& db = ConnessionePrincipale();
    std::optional<UnitOfWork> propria;
    if (!db.inTransaction()) propria.emplace(db);
    distinta::creaNuovaRevisione(db, codice_);
    if (propria) propria->commit();
    RicaricaDistinta();
}

// ---- prints ------------------------------------------------------------------------------------------

stampeDistinta::ChiaveStampa TFrameDistintaBase::chiaveStampa() const { return {tipo_, codice_, revisione_}; }

// The prints receive only type, code and revision, not the rows in memory, so edits that have not
// been saved are not handed to them.
void TFrameDistintaBase::StampaDistinta(bool Verticale) {
    stampeDistinta::StampaDistinta(this, chiaveStampa(), Verticale);
}

void TFrameDistintaBase::StampaEsploso() { stampeDistinta::StampaEsploso(this, chiaveStampa()); }

void TFrameDistintaBase::StampaEsplosoCosti() { stampeDistinta::StampaEsplosoCosti(this, chiaveStampa()); }

void TFrameDistintaBase::StampaCostiPerQuantitativi() {
    stampeDistinta::StampaCostiPerQuantitativi(this, chiaveStampa());
}

// ---- the host's form -----------------------------------------------------------------------------

void TFrameDistintaBase::caricaPer(const gestione::ChiaviRecord& chiavi) {
    const QString codice = Campo(chiavi.value("codice_articolo")).asString();
    const QVariant revisione = chiavi.value("revisione_articolo");
    ImpostaDistinta(0, codice, -1);
    if (!revisione.isValid() || revisione.isNull()) return;
    ImpostaDistinta(0, codice, Campo(revisione).asInteger());
    CaricaDistinta(codice, Campo(revisione).asInteger(), false);
}

void TFrameDistintaBase::nuovoRecord(const gestione::ChiaviRecord&) { ImpostaDistinta(0, QString(), -1); }

// Describes this frame's share of the host's save as a set of callbacks. They capture this, so the
// frame must outlive the returned object. The check takes the lock, the write uses it, and the
// confirmation updates the memory; a save that is given up releases the guard and leaves the frame
// modified.
gestione::ParteSalvataggio TFrameDistintaBase::parteSalvataggio() {
    gestione::ParteSalvataggio p;
    p.nome = "TFrameDistintaBase";
    p.modificata = [this] { return DistintaModificata(); };
    // The article window writes the revision's row, the BOM's header, in an
    // earlier part of the same save: the guard is taken in the check, inside
    // the host's unit of work before any part writes, so that the version
    // compared is the one other stations left.
    p.valida = [this] {
        guardiaPresa_.reset();
        Connection& db = ConnessionePrincipale();
        // With nothing to write no lock is taken. Outside a transaction none is taken either, and
        // scriviDistinta() then asks for it itself. The guard is held through a shared pointer
        // because it must survive from this callback to the write.
        if (daScrivere() && db.inTransaction()) guardiaPresa_ = std::make_shared<GuardiaDocumento>(bloccaAlbero(db));
    };
    p.ripristina = [this] { guardiaPresa_.reset(); };
    p.scrivi = [this](UnitOfWork& uow, gestione::ChiaviRecord&) { scriviDistinta(uow.db()); };
    // Clean only once the host's unit of work is committed.
    p.conferma = [this] { salvaScritto(); };
    return p;
}
