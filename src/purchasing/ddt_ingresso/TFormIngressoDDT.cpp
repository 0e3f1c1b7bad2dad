/*
 * Runs the window for an incoming delivery note: it builds the header, rows, side registers and
 * orders panel, then takes a note through reading, editing, saving and closing. Two row sets hold
 * the note, testata_ for the header and righe_ for the rows; leggiNote fills them from the
 * database and mostraDocumento draws them. Edits go into the row sets and end in modificato, which
 * ignores whatever happens while caricando_ or the binding object legami_ is loading. The causal
 * decides between customer and supplier mode, and from that follow the subject list, the register,
 * the orders page and the visible order column. Whether the note is closed decides what can be
 * written and which commands are enabled.
 */
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ddt_ingresso/RigheIngressoDDT.h"
#include "purchasing/ordini/TestataFornitore.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace idd = ingresso_ddt;

// The order of the steps matters. The look-up lists and legami_ come before creaTestata, which
// binds fields to them, and each group box is created before findChild looks it up by object name.
// The first SetStato comes last because it queries the note register and may redraw header and
// rows.
TFormIngressoDDT::TFormIngressoDDT(QWidget* owner) : TFormDocumento(owner) {
    setObjectName("TFormIngressoDDT");
    setWindowTitle("Carico DdT");
    setAttribute(Qt::WA_DeleteOnClose);
    Connection& db = ConnessionePrincipale();
    causali_ = ListaLookup::crea(db,
                                 "SELECT codice_causale, descrizione_causale FROM causali"
                                 " WHERE carico_scarico = 'C' AND attivo_passivo IN ('A', 'P')"
                                 " ORDER BY codice_causale",
                                 "codice_causale", "descrizione_causale");
    magazzini_ = ListaLookup::crea(db,
                                   "SELECT codice_magazzino, nome_magazzino FROM magazzini"
                                   " WHERE magazzino_stoccaggio ORDER BY codice_magazzino",
                                   "codice_magazzino", "nome_magazzino");
    // The coalesce makes a NULL flag count as false, so an article whose fittizio or
    // articolo_obsoleto was never filled in is still listed. The warehouse list above has no such
    // rule: a NULL magazzino_stoccaggio leaves the warehouse out.
    articoli_ = ListaLookup::crea(db,
                                  "SELECT codice_articolo, descrizione_articolo FROM articoli"
                                  " WHERE NOT coalesce(fittizio, false) AND NOT coalesce(articolo_obsoleto, false)"
                                  " ORDER BY codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    legami_ = new LegameCampi(this);

    auto* layout = colonnaDocumento();
    creaTestata();
    layout->addWidget(findChild<QGroupBox*>("dpTestataDDT"));
    creaRighe();
    layout->addWidget(findChild<QGroupBox*>("dpRigheDDT"), 1);
    creaPulsanti();
    creaRegistri();
    creaPannelloOrdini();
    impostaParteSalvataggio();
    // The document gets the address of testata_, not its contents. leggiNote and disegnaNuovo can
    // therefore assign a new row set to the same member without declaring it again.
    dichiaraDocumento({.tipo = &idd::TipoDDTIngresso,
                       .testata = &testata_,
                       .titolo = "Carico DdT",
                       .titoloNuovo = "Carico DdT",
                       .titoloSalvato = {},
                       .campoNuovo = editCausale,
                       .quotaSchermo = 0.9});
    collegaLegami(legami_);
    vuotoLetto({&testata_, &righe_});
    creaNonConformita();
    // Folded at the bottom edge, its caption telling whether the note has
    // non-conformities, until "Chiudi Ddt" pins it open.
    PannelloAutoNascosto::Dichiara(this, {{"dpNonConformita", Qt::BottomDockWidgetArea}});

    // Key 0 means no note is chosen yet; disegnaNuovo reads the same key to get a header set it
    // can append to. Drawing comes before SetDatiModificati(false), so the window does not start
    // out flagged as changed.
    leggiNote(0);
    mostraDocumento();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Members such as righe_ are destroyed before the base class deletes the child widgets, so the
// grids have to let go of them here, while both still exist.
TFormIngressoDDT::~TFormIngressoDDT() { sganciaGriglie(); }

// ---- building --------------------------------------------------------------------------

void TFormIngressoDDT::creaTestata() {
    // Fields bound through legami_ are read and written by the binding. The receipt time, subject
    // name, operator and notes are wired by hand, and their handlers test caricando_ so that
    // filling a widget is not taken for an edit.
    Intestazione t = creaIntestazione("Testata DDT");
    t.box->setObjectName("dpTestataDDT");
    const auto posa = t.posatore();
    const auto campo = t.fabbrica<QLineEdit>();
    const auto combo = t.fabbrica<QComboBox>();
    const auto etichetta = t.fabbrica<QLabel>();
    // The names beside the subject's and the operator's fields take the rest of their row.
    const auto restoDellaRiga = [&t](QWidget* w) {
        // rigaSuccessiva is already past the field just placed, so one less is that field's own
        // row. With the next row at 7, the widget goes into row 6, columns 2 to 5, and placing
        // resumes at row 7.
        const int riga = t.campi.rigaSuccessiva() - 1;
        t.griglia->addWidget(w, riga, 2, 1, 4);
        t.campi.vaiARiga(riga + 1);
    };

    editCodiceBolla = campo("editCodiceBolla");
    legami_->testo(editCodiceBolla, "codice_bolla", posa("N° DdT", editCodiceBolla)).lunghezzaMassima(20);
    editCausale = combo("editCausale");
    legami_->lookup(editCausale, "codice_causale", causali_, posa("Causale", editCausale));
    labelCausale = etichetta("labelCausale");
    t.campi.posaSenzaEtichetta(labelCausale);
    editDataBolla = t.fabbrica<KvaEditData>()("editDataBolla");
    legami_->data(editDataBolla, "data_bolla", posa("Data DdT", editDataBolla));
    editDataRicevimento = t.fabbrica<QDateTimeEdit>()("editDataRicevimento");
    editDataRicevimento->setDisplayFormat("dd/MM/yyyy HH:mm");
    editDataRicevimento->setCalendarPopup(true);
    posa("Data ora ricevimento merce", editDataRicevimento);
    labelIdDDT = etichetta("labelIdDDT");
    posa("Id DDT", labelIdDDT);
    editCodiceSoggetto = campo("editCodiceSoggetto");
    labelSoggetto = posa("Fornitore", editCodiceSoggetto);
    labelSoggetto->setObjectName("labelSoggetto");
    legami_->testo(editCodiceSoggetto, "codice_soggetto").larghezzaCaratteri(12);
    editNomeSoggetto = combo("editNomeSoggetto");
    editNomeSoggetto->setMinimumContentsLength(20);
    restoDellaRiga(editNomeSoggetto);
    editResponsabile = combo("editResponsabile");
    posa("Carico Effettuato da", editResponsabile);
    labelOperatore = etichetta("labelOperatore");
    restoDellaRiga(labelOperatore);
    // Column 5 is the last one spanned by the subject and operator names, so the spare width goes
    // to them and not to the short fields.
    t.griglia->setColumnStretch(5, 1);
    connect(legami_, &LegameCampi::modificato, this, [this] { modificato(); });

    // Qt emits activated only for a choice made by the user, so loading a note does not come
    // through here. The code is taken from the header row, which means the binding must have
    // written the choice there first.
    connect(editCausale, &QComboBox::activated, this, [this] {
        if (testata_.isEmpty() || legami_->caricando()) return;
        eseguiProtetto([this] { ImpostaCausale(testata_.at(0, "codice_causale").asString()); });
    });
    // editingFinished also fires when the field merely loses focus, so isModified tells real
    // typing from passing through. The flag is cleared before the work because Return followed by
    // leaving the field emits the signal twice, and the second time must do nothing.
    connect(editCodiceSoggetto, &QLineEdit::editingFinished, this, [this] {
        if (testata_.isEmpty() || legami_->caricando() || !editCodiceSoggetto->isModified()) return;
        editCodiceSoggetto->setModified(false);
        eseguiProtetto([this] { ImpostaSoggetto(editCodiceSoggetto->text().trimmed()); });
    });
    connect(editNomeSoggetto, &QComboBox::activated, this, [this](int i) {
        if (testata_.isEmpty() || i < 0 || caricando_) return;
        eseguiProtetto([=, this] { ImpostaSoggetto(Campo(editNomeSoggetto->itemData(i)).asString()); });
    });
    connect(editResponsabile, &QComboBox::activated, this, [this](int i) {
        if (testata_.isEmpty() || i < 0 || caricando_) return;
        testata_.setValue(0, "responsabile_carico", editResponsabile->itemData(i));
        mostraOperatore();
        modificato();
    });
    // Unlike activated on the combos, dateTimeChanged fires for values set by code too. Without
    // the caricando_ test, showing a note would write its receipt time back and mark the note as
    // changed.
    connect(editDataRicevimento, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (testata_.isEmpty() || caricando_) return;
        testata_.setValue(0, "data_ricevimento", KvaEditData::valoreDataOra(editDataRicevimento));
        modificato();
    });
    // Entering "N° DdT" titles the orders panel for the note's causal and subject.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ora) {
        if (ora == editCodiceBolla) eseguiProtetto([this] { titolaPannelloOrdini(true); });
    });
    new RilascioRegistro(editCodiceSoggetto, [this](const PayloadRegistro& p) { return rilascioSoggetto(p); },
                         {"FrameRegistroSpallaFornitori"});
    // The supplier's window on the header's code.
    btnApriSoggetto = new TbtnShortCut(t.box, editCodiceSoggetto,
                                       [this](TbtnShortCut*) { eseguiProtetto([this] { ApriSoggetto(); }); });
    btnApriSoggetto->setObjectName("btnApriSoggetto");
    btnApriSoggetto->setVisible(registroFinestre().haFinestra("TFormFornitori"));

    auto* note = new QDockWidget("Note", this);
    note->setObjectName("dpNote");
    memoNote = new QTextEdit(note);
    memoNote->setObjectName("memoNote");
    memoNote->setAcceptRichText(false);
    note->setWidget(memoNote);
    addDockWidget(Qt::BottomDockWidgetArea, note);
    connect(memoNote, &QTextEdit::textChanged, this, [this] {
        if (testata_.isEmpty() || caricando_) return;
        const QString testo = memoNote->toPlainText();
        idd::ImpostaTestoTestata(testata_, "note", testo);
        modificato();
    });
}

void TFormIngressoDDT::creaPulsanti() {
    actIngressoMateriali = aggiungiComandoPrimaDellaStampa("Ingresso Materiali", "btnIngressoMateriali",
                                                           [this] { actIngressoMaterialiExecute(); });
    actIngressoMaterialiDiretto = aggiungiComandoPrimaDellaStampa(
        "Ingresso Materiali Diretto", "btnIngressoMaterialiDiretto", [this] { actIngressoMaterialiDirettoExecute(); });
    actIngressaEChiudi = aggiungiComandoPrimaDellaStampa("Ingressa e Chiudi DdT", "btnIngresso",
                                                         [this] { actIngressaEChiudiExecute(); });
    actApriDDT = aggiungiComandoPrimaDellaStampa("Apri DdT", "btnSbloccaDdT", [this] { actApriDDTExecute(); });
    actChiudiDDT = aggiungiComandoPrimaDellaStampa("Chiudi Ddt", "btnChiudi", [this] { actChiudiDDTExecute(); });
    // These three start disabled because no note is loaded yet. AggiornaPulsanti enables receiving
    // and closing according to the rows and the receipt type, while impostaSolaLettura enables
    // reopening for a closed note.
    actIngressoMateriali->setEnabled(false);
    actApriDDT->setEnabled(false);
    actChiudiDDT->setEnabled(false);
    // The direct-receipt window may not be there yet: both stay disabled until it is.
    if (!registroFinestre().haFinestra("TFormIngressoMaterialiDiretto")) actIngressoMaterialiDiretto->setEnabled(false);
}

void TFormIngressoDDT::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaDDT = aggiungiRegistro(
        "Registro DdT Ingresso", "dockRegistroDDT", "FrameRegistroSpallaDDT", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(idd::DefinizioneRegistroDDT());
    AssociatedRegistroPrincipale = r;

    auto* barra = new QWidget(this);
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(2, 2, 2, 2);
    editTipologia = new QComboBox(barra);
    editTipologia->setObjectName("editTipologia");
    editTipologia->addItems(idd::TipologieDDT);
    h->addWidget(new QLabel("Tipologia", barra));
    h->addWidget(editTipologia, 1);
    mettiSopraRegistro("dockRegistroDDT", barra);
    // Connected after addItems on purpose: filling an empty combo moves its index to 0 and emits
    // currentIndexChanged, which would filter the register while the window is still being built.
    connect(editTipologia, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([=, this] { SelezionaTipologia(i); }); });

    r = FrameRegistroSpallaArticoli = aggiungiRegistro<TFrameRegistroSpallaConFiltro>(
        "Registro Articoli", "dockRegistroArticoli", "FrameRegistroSpallaArticoli", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(idd::DefinizioneRegistroArticoli());
    r->Apri();

    r = FrameRegistroSpallaFornitori = aggiungiRegistro("Registro Fornitore", "dockRegistroFornitori",
                                                        "FrameRegistroSpallaFornitori", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->Applica(idd::DefinizioneRegistroSoggetti());
    r->Apri();

    auto* articoli = findChild<QDockWidget*>("dockRegistroArticoli");
    // Tabbing puts the second dock in front of the first, so the article register has to be raised
    // afterwards to be the one seen.
    tabifyDockWidget(articoli, findChild<QDockWidget*>("dockRegistroFornitori"));
    articoli->raise();
    FrameRegistroSpallaDDT->Apri();
}

// The header, then the non-conformity frame (added after it by aggiungiFrame).
void TFormIngressoDDT::impostaParteSalvataggio() {
    // The key is read when it is asked for, so it follows whichever note is loaded; without a
    // header it is a null QVariant. A new key is drawn on the connection of the unit of work that
    // is saving.
    Salvataggio().impostaChiave(
        "id_ddt_ingresso", [this] { return testata_.isEmpty() ? QVariant() : testata_.value(0, "id_ddt_ingresso"); },
        [](UnitOfWork& uow) { return QVariant(idd::NuovoIdDDT(uow.db())); });
    idd::ImpostaSalvataggio(Salvataggio(), ConnessionePrincipale(), &testata_, &righe_);
}

// Without non-conformity management, or when the frame cannot be created, the window has no such
// dock. nonConformita_ is the same widget as frameNonConformita_ seen through its own class, and
// is null if the frame is of another class, so every use tests it first.
void TFormIngressoDDT::creaNonConformita() {
    if (!MDPrincipale || !MDPrincipale->GestioneNC) return;
    auto* dock = new QDockWidget("Non Conformità", this);
    dock->setObjectName("dpNonConformita");
    frameNonConformita_ = aggiungiFrame("TFrameNonConformitaDDT", dock);
    nonConformita_ = dynamic_cast<FrameNonConformitaDDT*>(frameNonConformita_);
    if (!frameNonConformita_) {
        delete dock;
        return;
    }
    dock->setWidget(frameNonConformita_);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
}

// ---- showing ----------------------------------------------------------------------------

bool TFormIngressoDDT::BollaChiusa() const {
    // Without a header the answer is false, so "not closed" does not mean that a note is there.
    // Code that writes to row 0 must also test testata_.isEmpty().
    return !testata_.isEmpty() && testata_.at(0, "bolla_chiusa").asBoolean();
}

// caricando_ is a plain flag, not a counter, and mostraNomeSoggetto and mostraOperatore each set
// and clear it themselves. They are called after it is cleared here; called earlier, they would
// leave the rest of the filling unguarded.
void TFormIngressoDDT::mostraTestata() {
    caricando_ = true;
    legami_->impostaRowSet(&testata_);
    legami_->carica();
    const bool vuota = testata_.isEmpty();
    KvaEditData::impostaDataOra(editDataRicevimento,
                                vuota ? QDateTime() : testata_.at(0, "data_ricevimento").asDateTime());
    {
        const QSignalBlocker blocco(memoNote);
        memoNote->setPlainText(idd::CampoTestata(testata_, "note"));
    }
    labelIdDDT->setText(idd::CampoTestata(testata_, "id_ddt_ingresso"));
    labelCausale->setText(vuota ? QString() : causali_->descrizioneDi(testata_.value(0, "codice_causale")));
    caricando_ = false;
    mostraNomeSoggetto();
    mostraOperatore();
}

// The combo is refilled only when it is empty or its count differs from the list's. A new list of
// the same length, say 40 customers after 40 suppliers, would go unnoticed, so whoever replaces or
// reloads soggetti_ must clear the combo first.
void TFormIngressoDDT::mostraNomeSoggetto() {
    caricando_ = true;
    if (editNomeSoggetto->count() == 0 || (soggetti_ && editNomeSoggetto->count() != soggetti_->count())) {
        editNomeSoggetto->clear();
        if (soggetti_)
            for (int i = 0; i < soggetti_->count(); ++i)
                editNomeSoggetto->addItem(soggetti_->descrizione(i), soggetti_->codice(i));
    }
    testata_fornitore::mostraRagioneSociale(editNomeSoggetto, testata_);
    caricando_ = false;
}

// The operators are read again at each call, with the note's own operator passed to the query. The
// label gets the name of the entry whose id matches, and stays empty when the note has no operator
// or the id is not in the list.
void TFormIngressoDDT::mostraOperatore() {
    caricando_ = true;
    const QVariant operatore = testata_.isEmpty() ? QVariant() : testata_.value(0, "responsabile_carico");
    const RowSet o = idd::Operatori(ConnessionePrincipale(), operatore);
    editResponsabile->clear();
    QString nome;
    for (int i = 0; i < o.rowCount(); ++i) {
        // Id and "Descrizione Operatore", as the look-up's two columns.
        editResponsabile->addItem(o.at(i, "id_operatore").asString() + " - " + o.at(i, "nome").asString(),
                                  o.value(i, "id_operatore"));
        if (!operatore.isNull() && o.at(i, "id_operatore").asInteger() == Campo(operatore).asInteger())
            nome = o.at(i, "nome").asString();
    }
    // Index -1 leaves the combo with nothing selected. It is set explicitly for a note without
    // operator because the first item added to an empty combo becomes the current one.
    editResponsabile->setCurrentIndex(operatore.isNull() ? -1 : editResponsabile->findData(operatore));
    labelOperatore->setText(nome);
    caricando_ = false;
}

void TFormIngressoDDT::aggiornaDidascalia() {
    if (testata_.isEmpty()) {
        setWindowTitle("Carico DdT");
        return;
    }
    setWindowTitle(idd::Didascalia(testata_.at(0, "codice_bolla").asString(),
                                   testata_.at(0, "data_ricevimento").asDateTime(), BollaChiusa()));
    // The flag is given the value it already has, so nothing changes in the document; whatever
    // SetDatiModificati does to the window is applied again over the new caption.
    SetDatiModificati(DatiModificati());
}

// Every edit of the header passes through here. Receiving goods is disabled while edits are
// pending, and dopoSalvataggio brings the command back through AggiornaPulsanti once the note is
// stored.
void TFormIngressoDDT::modificato() {
    if (legami_->caricando() || caricando_) return;
    ImpostaDatiModificati();
    actIngressoMateriali->setEnabled(false);
}

// ---- header -----------------------------------------------------------------------------

void TFormIngressoDDT::ImpostaClienteFornitore() {
    // Without a causal a default Causale decides the mode. The early return skips the costly
    // rebuild when the mode is unchanged, but soggetti_ is still null on the first call, so that
    // one goes through whatever the mode.
    const QString codice = idd::CampoTestata(testata_, "codice_causale");
    const idd::Causale causale = codice.isEmpty() ? idd::Causale() : idd::leggiCausale(ConnessionePrincipale(), codice);
    const bool cliente = causale.attiva();
    if (soggetti_ && cliente == modoCliente_) return;
    modoCliente_ = cliente;
    soggetti_ = ListaLookup::crea(ConnessionePrincipale(),
                                  "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori"
                                  " WHERE CASE WHEN :cliente THEN cliente ELSE fornitore END AND soggetto_attivo"
                                  " ORDER BY nome_soggetto",
                                  "codice_soggetto", "nome_soggetto", {{"cliente", cliente}});
    // Cleared because mostraNomeSoggetto, called at the end, compares only the number of entries
    // and could keep the names of the other mode.
    editNomeSoggetto->clear();
    labelSoggetto->setText(cliente ? "Cliente" : "Fornitore");
    if (auto* dock = findChild<QDockWidget*>("dockRegistroFornitori"))
        dock->setWindowTitle(cliente ? "Registro Cliente" : "Registro Fornitore");
    FrameRegistroSpallaFornitori->ImpostaCondizioneFissa(idd::CondizioneSoggetti(cliente));
    FrameRegistroSpallaFornitori->RefreshFiltro();
    pagineOrdini->setCurrentIndex(cliente ? 1 : 0);
    KvaRowSetModel* m = gridRighe->modello();
    // The two order columns are switched as a pair, so exactly one of them is visible: the
    // customer order in customer mode, the supplier order otherwise.
    m->modificaColonna(m->colonnaDi("id_ordine_fornitore"), [cliente](ColonnaGriglia& c) { c.visibile = !cliente; });
    m->modificaColonna(m->colonnaDi("id_ordine_cliente"), [cliente](ColonnaGriglia& c) { c.visibile = cliente; });
    btnApriSoggetto->setVisible(!cliente && registroFinestre().haFinestra("TFormFornitori"));
    mostraNomeSoggetto();
}

void TFormIngressoDDT::titolaPannelloOrdini(bool perNote) {
    dpRegistroOrdini->setWindowTitle(idd::TitoloPannelloOrdini(ConnessionePrincipale(), testata_, modoCliente_, perNote,
                                                               editNomeSoggetto->currentText()));
}

void TFormIngressoDDT::ImpostaCausale(const QString& codiceCausale) {
    if (testata_.isEmpty()) return;
    // When the choice comes from the combo the header already holds the code, and the write is
    // skipped; it serves callers that pass a different one.
    if (testata_.at(0, "codice_causale").asString() != codiceCausale)
        idd::ImpostaTestoTestata(testata_, "codice_causale", codiceCausale);
    labelCausale->setText(causali_->descrizioneDi(codiceCausale));
    // The mode has to be settled before the panel is titled, since titolaPannelloOrdini reads
    // modoCliente_, and before the subject's orders are loaded for the new causal.
    ImpostaClienteFornitore();
    titolaPannelloOrdini(false);
    mostraNomeSoggetto();
    CaricaOrdiniSoggetto();
    modificato();
}

// A typed code, a name picked from the combo and a drop from the register all end here. A missing
// or closed note is left as it is, without a message.
void TFormIngressoDDT::ImpostaSoggetto(const QString& codiceSoggetto) {
    if (testata_.isEmpty() || BollaChiusa()) return;
    idd::ImpostaTestoTestata(testata_, "codice_soggetto", codiceSoggetto);
    // While the flag is up, anything the binding reports about the new text is ignored by
    // modificato; the single call at the end marks the change after name and orders have been
    // updated.
    caricando_ = true;
    editCodiceSoggetto->setText(codiceSoggetto);
    caricando_ = false;
    mostraNomeSoggetto();
    CaricaOrdiniSoggetto();
    modificato();
}

// Accepts only rows dragged from the subject register and uses the first one, even if several were
// dragged. False tells the drop target that nothing was taken.
bool TFormIngressoDDT::rilascioSoggetto(const PayloadRegistro& payload) {
    if (payload.registro != FrameRegistroSpallaFornitori->objectName() || payload.isEmpty()) return false;
    if (testata_.isEmpty() || BollaChiusa()) return false;
    return eseguiProtetto([&] { ImpostaSoggetto(Campo(payload.valore(0, "codice_soggetto")).asString()); });
}

void TFormIngressoDDT::ApriSoggetto() {
    const QString codice = editCodiceSoggetto->text().trimmed();
    // qobject_cast gives null both when no window was opened and when it is not a TFormGestione,
    // so in either case there is simply no positioning.
    auto* w = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormFornitori", this, Apertura::S));
    if (w) w->PosizionaSuRecord("codice_soggetto", codice, 1);
}

// An index outside the list is ignored, including the -1 a combo reports when it has no selection.
// When called from code the combo is moved with its signals blocked, otherwise currentIndexChanged
// would call this method a second time.
void TFormIngressoDDT::SelezionaTipologia(int indice) {
    if (indice < 0 || indice >= idd::TipologieDDT.size()) return;
    if (editTipologia->currentIndex() != indice) {
        const QSignalBlocker blocco(editTipologia);
        editTipologia->setCurrentIndex(indice);
    }
    FrameRegistroSpallaDDT->ImpostaCondizioneFissa(idd::CondizioneTipologia(indice));
    FrameRegistroSpallaDDT->RefreshFiltro();
}

// ---- the form protocol ------------------------------------------------------------------

// The note's header, then its rows, which the subject and causal read.
void TFormIngressoDDT::leggiNote(int idDDT) {
    Connection& db = ConnessionePrincipale();
    testata_ = idd::CaricaTestata(db, idDDT);
    // idDDT_ records which note is loaded; dopoSalvataggio relies on it being set here. Nothing is
    // drawn by this method, so the widgets show the former note until mostraDocumento runs.
    idDDT_ = idDDT;
    righe_ = idd::CaricaRighe(db, idDDT, idd::CampoTestata(testata_, "codice_soggetto"),
                              idd::CampoTestata(testata_, "codice_causale"));
}

// Loads a note completely. The mode is set before drawing so that the subject names and order
// columns suit the note, and impostaSolaLettura comes last because its result must prevail: for a
// closed note AggiornaPulsanti disables only the closing command, and the receipt commands are
// turned off there.
void TFormIngressoDDT::caricaNote(int idDDT) {
    leggiNote(idDDT);
    ultimoNumeroRiga_ = idd::UltimoNumeroRiga(ConnessionePrincipale(), idDDT);
    ImpostaClienteFornitore();
    mostraDocumento();
    AggiornaPulsanti(righe_.rowCount());
    // Reset before the orders are read, so the choice made on one note does not carry over to the
    // next.
    mostraAncheEvasi_ = false;
    CaricaOrdiniSoggetto();
    titolaPannelloOrdini(true);
    MostraVista(0);
    // Only a new note has no views to group by.
    abilitaRaggruppamenti(!testata_.isEmpty());
    if (nonConformita_) nonConformita_->CaricaNonConformita(idDDT);
    impostaSolaLettura(BollaChiusa());
}

void TFormIngressoDDT::ApriPerModifica(const ParametriGestione& Parametri) {
    if (memorizzato(Parametri.value(0))) TFormDocumento::ApriPerModifica(Parametri);
}

// Reads and draws header and rows only. The mode, the orders panel, the row counter, the chosen
// view and the read-only state stay as they were; a change that affects any of them needs
// caricaNote instead.
void TFormIngressoDDT::RicaricaDDT(int IdDDTIngresso) {
    leggiNote(IdDDTIngresso);
    mostraDocumento();
    AggiornaPulsanti(righe_.rowCount());
}

// Every kind listed again, and the note open for writing, before it is drawn.
void TFormIngressoDDT::primaDelNuovo() {
    {
        const QSignalBlocker blocco(editTipologia);
        editTipologia->setCurrentIndex(0);
    }
    // The kind cannot be changed while a new note is open. It is enabled again after a save, after
    // the changes are cancelled, or when SetStato returns to fgIniziale with notes in the
    // register.
    editTipologia->setEnabled(false);
    impostaSolaLettura(false);
}

void TFormIngressoDDT::disegnaNuovo() {
    Connection& db = ConnessionePrincipale();
    // The counter holds the last number used, so from 0 the first row of the note becomes number
    // 1.
    ultimoNumeroRiga_ = 0;
    idDDT_ = idd::NuovoIdDDT(db);
    testata_ = idd::CaricaTestata(db, 0);
    idd::AppendiTestataNuova(testata_, idDDT_, idd::TipoIngressoIniziale(db), db.adesso());
    // The rows are read under the newly drawn key, which has nothing stored yet. The result is an
    // empty set that still has the columns the grid expects.
    righe_ = idd::CaricaRighe(db, idDDT_, QString(), QString());
}

void TFormIngressoDDT::mostraNuovo() {
    ImpostaClienteFornitore();
    mostraDocumento();
    MostraVista(0);
    abilitaRaggruppamenti(false);
    // Set explicitly because ImpostaClienteFornitore returns early when the mode has not changed,
    // and then leaves the page of the orders panel alone.
    pagineOrdini->setCurrentIndex(0);
    CaricaOrdiniSoggetto();
    actApriDDT->setEnabled(false);
    actIngressaEChiudi->setEnabled(false);
    if (nonConformita_) nonConformita_->CaricaNonConformita(0);
}

// The new note's caption has its date (today's) and no number yet.
void TFormIngressoDDT::nuovoAperto() {
    const QDate data = testata_.isEmpty() ? QDate() : testata_.at(0, "data_bolla").asDate();
    setWindowTitle("Carico DdT n°: " + QString(" del ") + data.toString("dd/MM/yyyy"));
    if (isVisible()) editCausale->setFocus();
}

void TFormIngressoDDT::mostraDocumento() {
    mostraTestata();
    mostraRighe();
}

void TFormIngressoDDT::preparaSalvataggio() {
    // Moving the focus to the grid makes the field being typed in lose it. That triggers its
    // editingFinished, so the last typed value reaches the header before it is saved.
    gridRighe->vista()->setFocus();
    rigaAlSalvataggio_ = gridRighe->rigaCorrente();
}

bool TFormIngressoDDT::salvaSoloIlCorredo() const { return idd::SoloNonConformita(testata_, righe_); }

// The key is turned into an integer here because this window handles note ids as int, as in
// caricaNote and dopoSalvataggio.
QVariant TFormIngressoDDT::scriviDocumento(const DocumentoBloccato& ddt) {
    return Campo(TFormDocumento::scriviDocumento(ddt)).asInteger();
}

// The exception is rethrown so that its type can be examined; errore must not be null. For an
// EKvaError the note is first reloaded if it has changed, then the same exception continues to the
// caller. Other exceptions pass straight through, so this method does not return normally.
void TFormIngressoDDT::salvataggioRifiutato(std::exception_ptr errore) {
    try {
        std::rethrow_exception(errore);
    } catch (const EKvaError&) {
        ricaricaSeCambiata();
        throw;
    }
}

void TFormIngressoDDT::dopoSalvataggio(int idDDT, int riga) {
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    abilitaRaggruppamenti(true);
    editTipologia->setEnabled(true);
    // Zero serves as a marker. If the register finds the saved note, loading it sets idDDT_ again:
    // for note 57 it becomes 57 and the next test is false. If the note is not listed, idDDT_
    // stays different from 57 and caricaNote is called directly.
    idDDT_ = 0;
    FrameRegistroSpallaDDT->RicaricaEPosiziona("id_ddt_ingresso", idDDT);
    if (idDDT_ != idDDT) {   // the registry's filter hides it: shown all the same
        caricaNote(idDDT);
        SetDatiModificati(false);
        SetStato(fgIniziale);
    }
    // Done after any reload, because loading the note replaces the rows and the grid would lose
    // the row the user was on.
    rimettiRiga(riga);
    AggiornaPulsanti(righe_.rowCount());
    aggiornaDidascalia();
}

void TFormIngressoDDT::modificheAnnullate() {
    TFormDocumento::modificheAnnullate();
    editTipologia->setEnabled(true);
}

// A new note's key is drawn but not stored: the registry's current note instead.
void TFormIngressoDDT::ricaricaDocumento(const QVariant& id) {
    // The database is asked because testata_ cannot tell the difference: the header of a note
    // never saved also has a row and a key.
    if (idd::CaricaTestata(ConnessionePrincipale(), Campo(id).asInteger()).isEmpty())
        RicaricaRecordCorrente();
    else
        TFormDocumento::ricaricaDocumento(id);
}

void TFormIngressoDDT::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    if (Value != fgIniziale) return;
    if (!FrameRegistroSpallaDDT->GetQueryRegistro().isEmpty()) {
        editTipologia->setEnabled(true);
        return;
    }
    // Nothing listed, nothing to show: the header and rows are closed.
    testata_ = RowSet(testata_.colonne());
    // Built from the old columns, so the grid and the bound fields keep their structure and merely
    // have no rows. mostraDocumento must follow, or the widgets would go on showing the former
    // note.
    righe_ = RowSet(righe_.colonne());
    idDDT_ = 0;
    mostraDocumento();
    actIngressoMateriali->setEnabled(false);
    actApriDDT->setEnabled(false);
}

// Refreshes the look-up lists and then redraws the header from testata_ as it stands in memory.
void TFormIngressoDDT::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    legami_->ricaricaListe();
    causali_->ricarica();
    magazzini_->ricarica();
    articoli_->ricarica();
    revisioni_.ricarica();
    caricaCodiciFornitore();
    if (soggetti_) soggetti_->ricarica();
    if (nonConformita_) nonConformita_->RicaricaListe();
    // Emptied to force a refill: a subject whose name changed leaves the count the same, and
    // mostraNomeSoggetto would keep the old text.
    editNomeSoggetto->clear();
    mostraTestata();
}

// Works out the commands of an open note from the number of rows and the receipt type, taken as 0
// without a header. When comandiRicevimento gives no answer the commands stay as they are. Both
// receipt commands also need the direct-receipt window to be registered; receiving and closing in
// one step does not.
void TFormIngressoDDT::AggiornaPulsanti(int NumeroRighe) {
    if (BollaChiusa()) {
        actChiudiDDT->setEnabled(false);
        return;
    }
    const int tipo = testata_.isEmpty() ? 0 : testata_.at(0, "tipo_ingresso_materiali").asInteger();
    const std::optional<idd::ComandiRicevimento> c = idd::comandiRicevimento(NumeroRighe, tipo);
    if (!c) return;
    const bool ricevimento = registroFinestre().haFinestra("TFormIngressoMaterialiDiretto");
    actIngressoMateriali->setEnabled(c->ingresso && ricevimento);
    actIngressaEChiudi->setEnabled(c->ingressaEChiudi);
    actIngressoMaterialiDiretto->setEnabled(c->diretto && ricevimento);
    actChiudiDDT->setEnabled(c->chiudi);
}

// Switches the whole window between writing and reading. Reopening is enabled exactly when the
// note is closed. The caption takes the closed mark from testata_, not from this argument, so the
// header should already be loaded.
void TFormIngressoDDT::impostaSolaLettura(bool chiusa) {
    solaLettura_ = chiusa;
    KvaDBUtils::AbilitaControlli(findChild<QGroupBox*>("dpTestataDDT"), !chiusa);
    legami_->impostaSolaLettura(chiusa);
    memoNote->setReadOnly(chiusa);
    FrameNavBarGrigliaRighe->nbgRighe->setVisible(!chiusa);
    actApriDDT->setEnabled(chiusa);
    if (chiusa) {
        actIngressaEChiudi->setEnabled(false);
        actIngressoMateriali->setEnabled(false);
        actIngressoMaterialiDiretto->setEnabled(false);
    } else {
        // Back to writing, the receipt and closing commands are worked out afresh from the rows
        // and not simply enabled.
        AggiornaPulsanti(righe_.rowCount());
    }
    // The rows have not changed, so the view has no reason of its own to repaint; this makes it
    // draw its cells again under the new state.
    gridRighe->vista()->viewport()->update();
    aggiornaDidascalia();
}
