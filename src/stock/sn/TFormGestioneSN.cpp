/*
 * Shows everything known about one serial number and lets the user repair it, annotate it, take it
 * out of the process or move it back a phase. A search goes through cerca, which loads the row
 * sets held as members, and mostraSN then copies them to the fields and grids. The grids point
 * straight at those members, so after a member changes the grid's model has to be refreshed.
 * Operations act on vista_ and SNCorrente, the serial last loaded, and run cerca again once they
 * have saved, so that the screen follows the database.
 */
#include "stock/sn/TFormGestioneSN.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "stock/sn/GestioneSN.h"
#include "stock/sn/RiparazioneSN.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// Read-only rather than disabled: the text can still be selected and the field still receives the
// double clicks that eventFilter listens for.
QLineEdit* gestioneSnCampo(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    return e;
}

// Disabled because these boxes only display flags of the loaded serial; mostraSN sets them.
QCheckBox* gestioneSnCasella(QWidget* parent, const char* nome, const char* testo) {
    auto* c = new QCheckBox(QString::fromUtf8(testo), parent);
    c->setObjectName(QString::fromLatin1(nome));
    c->setEnabled(false);
    return c;
}

QPushButton* gestioneSnPulsante(QWidget* parent, const char* nome, const char* testo) {
    auto* b = new QPushButton(QString::fromUtf8(testo), parent);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// Takes the first row, or an empty text when there is none. mostraSN relies on this for dove_ and
// difetti_, which may have no rows for a serial.
QString gestioneSnTesto(const RowSet& rs, const char* colonna) {
    return rs.isEmpty() ? QString() : rs.at(0, QString::fromLatin1(colonna)).asString();
}

// No row counts as a flag that is not set.
bool gestioneSnFlag(const RowSet& rs, const char* colonna) {
    return !rs.isEmpty() && rs.at(0, QString::fromLatin1(colonna)).asBoolean();
}

// Shows the description columns joined with " - " and keeps the key as item data, so currentData
// gives the key whatever the text looks like.
void gestioneSnCaricaCombo(QComboBox* combo, const RowSet& rs, const char* chiave,
                           std::initializer_list<const char*> descrizione) {
    combo->clear();
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList parti;
        for (const char* c : descrizione) parti << rs.at(r, QString::fromLatin1(c)).asString();
        combo->addItem(parti.join(QStringLiteral(" - ")), rs.value(r, QString::fromLatin1(chiave)));
    }
    // Qt selects the first item added to an empty combo box by itself. Undoing that leaves
    // currentData invalid until the user makes a choice.
    combo->setCurrentIndex(-1);
}

}  // namespace

// The order matters: the defect code list must exist before creaRiparazione hands it to a grid
// column, and collega and CaricaListe need the widgets that the creation methods make.
TFormGestioneSN::TFormGestioneSN(QWidget* owner) : TFormGestione(owner) {
    setObjectName(QStringLiteral("TFormGestioneSN"));
    setWindowTitle(QStringLiteral("Gestione SN"));
    // The tabs have their own confirm and save buttons, so the standard commands inherited from
    // the base form are hidden, both as actions and as tool buttons.
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    for (QToolButton* b : {btnNuovo, btnSalva, btnElimina, btnStampa, btnAnnulla}) b->setVisible(false);

    codiciDifetto_ = ListaLookup::crea(ConnessionePrincipale(),
                                       "SELECT codice_difettosita, nome_difettosita, livello_difettosita"
                                       " FROM difettosita ORDER BY codice_difettosita",
                                       "codice_difettosita", "nome_difettosita");
    auto* layout = new QVBoxLayout(AreaGestione());
    auto* alto = new QHBoxLayout;
    alto->addWidget(creaRicerca());
    alto->addWidget(creaDettaglio(), 1);
    layout->addLayout(alto);
    pcDettagli = new QTabWidget(AreaGestione());
    pcDettagli->setObjectName(QStringLiteral("pcDettagli"));
    pcDettagli->addTab(creaFasi(), QStringLiteral("Fasi Produzione"));
    pcDettagli->addTab(creaRiparazione(), QStringLiteral("Riparazione"));
    pcDettagli->addTab(creaMovimenti(), QStringLiteral("Movimenti Magazzino"));
    pcDettagli->addTab(creaNote(), QStringLiteral("Note"));
    pcDettagli->addTab(creaOperazioni(), QStringLiteral("Operazioni Manuali"));
    layout->addWidget(pcDettagli, 1);
    collega();

    CaricaListe();
    // The radio buttons are connected through clicked, which setChecked does not emit. Setting the
    // initial choice therefore triggers nothing, and the article list has to be loaded explicitly.
    rbTogliDalProcesso->setChecked(true);
    rbArticolo->setChecked(true);
    caricaArticoli();
    pcDettagli->setCurrentIndex(0);
    // 1100 by 760 is a minimum here: either side grows when the layout's size hint is larger.
    resize(QSize(1100, 760).expandedTo(sizeHint()));
    SetStato(fgInactive);
}

// The grids are child widgets, destroyed by the QWidget base destructor after this form's members
// are gone. They are detached first so that none is left pointing at a destroyed row set.
TFormGestioneSN::~TFormGestioneSN() {
    for (KvaGriglia* g : {gridFasi, gridRisorse, gridRighe, gridMovimenti}) g->impostaRowSet(nullptr);
}

// ---- building --------------------------------------------------------------------------------

QWidget* TFormGestioneSN::creaRicerca() {
    // Both combo boxes are editable, so their text need not match an item. articoloScelto settles
    // whether the code counts as chosen, and the serial's text is checked when the search starts.
    auto* gb = new QGroupBox(QStringLiteral("Codifica Articolo"));
    gb->setObjectName(QStringLiteral("gbCodificaArticolo"));
    auto* g = new QGridLayout(gb);
    rbArticolo = new QRadioButton(QStringLiteral("Codice Articolo"), gb);
    rbArticolo->setObjectName(QStringLiteral("rbArticolo"));
    rbPartNumber = new QRadioButton(QStringLiteral("Part Number"), gb);
    rbPartNumber->setObjectName(QStringLiteral("rbPartNumber"));
    editCodice = new QComboBox(gb);
    editCodice->setObjectName(QStringLiteral("editCodice"));
    editCodice->setEditable(true);
    editCodice->setMinimumWidth(220);
    editSN = new QComboBox(gb);
    editSN->setObjectName(QStringLiteral("editSN"));
    editSN->setEditable(true);
    btnCerca = gestioneSnPulsante(gb, "btnCerca", "Cerca");
    g->addWidget(rbArticolo, 0, 0);
    g->addWidget(rbPartNumber, 0, 1);
    g->addWidget(editCodice, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("SN"), gb), 2, 0);
    g->addWidget(editSN, 2, 1);
    g->addWidget(btnCerca, 3, 1, Qt::AlignRight);
    return gb;
}

QWidget* TFormGestioneSN::creaDettaglio() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    editArticolo = gestioneSnCampo(w, "editArticolo");
    editDescrizione = gestioneSnCampo(w, "editDescrizione");
    editRevisione = gestioneSnCampo(w, "editRevisione");
    editCommessa = gestioneSnCampo(w, "editCommessa");
    editAttivita = gestioneSnCampo(w, "editAttivita");
    editFase = gestioneSnCampo(w, "editFase");
    editArticoloBase = gestioneSnCampo(w, "editArticoloBase");
    editSNBase = gestioneSnCampo(w, "editSNBase");
    editQtaCommessa = gestioneSnCampo(w, "editQtaCommessa");
    editMagazzino = gestioneSnCampo(w, "editMagazzino");
    cbScarto = gestioneSnCasella(w, "cbScarto", "Scarto");
    cbConsegnato = gestioneSnCasella(w, "cbConsegnato", "Consegnato");
    cbEliminato = gestioneSnCasella(w, "cbEliminato", "Eliminato Dal Processo");
    cbFinito = gestioneSnCasella(w, "cbFinito", "Finito");
    lblStato = new QLabel(w);
    lblStato->setObjectName(QStringLiteral("lblStato"));
    lblStato->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Stays hidden until mostraSN finds at least one defect for the serial.
    lblStato->setVisible(false);
    int r = 0;
    // Places two label and field pairs on the grid row r and moves r on. r is captured by
    // reference, so the check boxes and the delivery group placed afterwards continue below the
    // last pair.
    auto riga = [&](const char* a, QWidget* wa, const char* b, QWidget* wb) {
        g->addWidget(new QLabel(QString::fromUtf8(a), w), r, 0);
        g->addWidget(wa, r, 1);
        g->addWidget(new QLabel(QString::fromUtf8(b), w), r, 2);
        g->addWidget(wb, r, 3);
        ++r;
    };
    riga("Articolo", editArticolo, "Descrizione", editDescrizione);
    riga("Rev.", editRevisione, "Commessa", editCommessa);
    riga("Attività", editAttivita, "Fase", editFase);
    riga("Articolo Base", editArticoloBase, "SN Base", editSNBase);
    riga("Qtà Commessa", editQtaCommessa, "Magazzino", editMagazzino);
    auto* caselle = new QHBoxLayout;
    for (QCheckBox* c : {cbScarto, cbConsegnato, cbEliminato, cbFinito}) caselle->addWidget(c);
    caselle->addWidget(lblStato, 1);
    g->addLayout(caselle, r++, 0, 1, 4);

    auto* consegna = new QGroupBox(QStringLiteral("Dati Consegna"), w);
    consegna->setObjectName(QStringLiteral("gbDatiConsegna"));
    auto* gc = new QGridLayout(consegna);
    editOrdiniCliente = gestioneSnCampo(consegna, "editOrdiniCliente");
    editLottoConsegna = gestioneSnCampo(consegna, "editLottoConsegna");
    editDDTUscita = gestioneSnCampo(consegna, "editDDTUscita");
    editDataConsegna = gestioneSnCampo(consegna, "editDataConsegna");
    editCreazioneLotto = gestioneSnCampo(consegna, "editCreazioneLotto");
    gc->addWidget(new QLabel(QStringLiteral("Ordine Cliente"), consegna), 0, 0);
    gc->addWidget(editOrdiniCliente, 0, 1);
    gc->addWidget(new QLabel(QStringLiteral("Lotto Consegna"), consegna), 0, 2);
    gc->addWidget(editLottoConsegna, 0, 3);
    gc->addWidget(new QLabel(QStringLiteral("Documento Consegna"), consegna), 1, 0);
    gc->addWidget(editDDTUscita, 1, 1);
    gc->addWidget(new QLabel(QStringLiteral("Data Consegna"), consegna), 1, 2);
    gc->addWidget(editDataConsegna, 1, 3);
    gc->addWidget(new QLabel(QStringLiteral("Creazione Lotto"), consegna), 2, 0);
    gc->addWidget(editCreazioneLotto, 2, 1);
    g->addWidget(consegna, r, 0, 1, 4);
    // QLineEdit has no double-click signal, so the form watches these two fields itself;
    // eventFilter opens the linked document.
    editOrdiniCliente->installEventFilter(this);
    editDDTUscita->installEventFilter(this);
    return w;
}

QWidget* TFormGestioneSN::creaFasi() {
    auto* divisore = new QSplitter(Qt::Vertical);
    gridFasi = new KvaGriglia(divisore, QStringLiteral("gridFasi"));
    // The grid receives the member's address. cerca assigns new content to the same object, so
    // this binding is made once and only the model is refreshed later.
    gridFasi->impostaRowSet(&lavorazioni_);
    gridFasi->modello()->impostaColonne({
        {.campo = "id_lavorazione", .didascalia = "ID Lav.", .modificabile = false, .larghezza = 70},
        {.campo = "fase", .didascalia = "Fase", .modificabile = false, .larghezza = 50},
        {.campo = "codice_bolla_lavoro", .didascalia = "Codice Bolla Lavoro", .modificabile = false, .larghezza = 120},
        {.campo = "data_ora_inizio", .didascalia = "Data Inizio", .modificabile = false, .larghezza = 130},
        {.campo = "data_ora_fine", .didascalia = "Data Fine", .modificabile = false, .larghezza = 130},
        {.campo = "note", .didascalia = "Note", .modificabile = false, .larghezza = 200},
        {.campo = "quantita_buoni", .didascalia = "Quantità", .modificabile = false, .larghezza = 70},
    });
    gridRisorse = new KvaGriglia(divisore, QStringLiteral("gridRisorse"));
    // Bound to the filtered copy, not to risorse_, which holds the resources of the whole job
    // order; filtraRisorse rebuilds the copy for the current phase.
    gridRisorse->impostaRowSet(&risorseLavorazione_);
    gridRisorse->modello()->impostaColonne({
        {.campo = "tipo", .didascalia = "Tipo", .modificabile = false, .larghezza = 110},
        {.campo = "descrizione_risorsa", .didascalia = "Risorsa", .modificabile = false, .larghezza = 260},
    });
    divisore->addWidget(gridFasi);
    divisore->addWidget(gridRisorse);
    // The phases are what the serial's first screen is about.
    setProperty("grigliaCentrale", gridFasi->objectName());
    return divisore;
}

QWidget* TFormGestioneSN::creaRiparazione() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* g = new QGridLayout;
    editAttivitaRiparazione = new QComboBox(w);
    editAttivitaRiparazione->setObjectName(QStringLiteral("editAttivitaRiparazione"));
    editOperatore = new QComboBox(w);
    editOperatore->setObjectName(QStringLiteral("editOperatore"));
    // Both times start at the same moment, read from the connection when the form is built. A new
    // search leaves them as they are, so they must be set for each repair.
    const QDateTime adesso = ConnessionePrincipale().adesso();
    EditInizio = new QDateTimeEdit(adesso, w);
    EditInizio->setObjectName(QStringLiteral("EditInizio"));
    EditFine = new QDateTimeEdit(adesso, w);
    EditFine->setObjectName(QStringLiteral("EditFine"));
    for (QDateTimeEdit* e : {EditInizio, EditFine}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
        e->setCalendarPopup(true);
    }
    g->addWidget(new QLabel(QStringLiteral("Attività"), w), 0, 0);
    g->addWidget(editAttivitaRiparazione, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Operatore"), w), 0, 2);
    g->addWidget(editOperatore, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Data Inizio"), w), 1, 0);
    g->addWidget(EditInizio, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Data Fine"), w), 1, 2);
    g->addWidget(EditFine, 1, 3);
    l->addLayout(g);
    auto* righe = new QHBoxLayout;
    gridRighe = new KvaGriglia(w, QStringLiteral("gridRigheDBTableView1"));
    gridRighe->impostaRowSet(&difetti_);
    // Only the code, position and quantity are left editable. The description follows from the
    // chosen code through impostaCodiceDifetto, and the columns at the end are declared hidden, so
    // the user does not see the keys each defect row carries.
    gridRighe->modello()->impostaColonne({
        {.campo = "codice_difettosita", .didascalia = "Codice", .larghezza = 90,
         .lookup = std::make_shared<LookupGriglia>(LookupGriglia{
             .lista = codiciDifetto_,
             .colonne = {{"codice_difettosita", "Codice"}, {"nome_difettosita", "Descrizione"},
                         {"livello_difettosita", "Livello"}}})},
        {.campo = "descrizione_nc", .didascalia = "Descrizione", .modificabile = false, .larghezza = 220},
        {.campo = "posizione", .didascalia = "Posizione", .larghezza = 120},
        {.campo = "quantita", .didascalia = "Quantità", .larghezza = 70},
        {.campo = "data_ora_rilevazione", .didascalia = "Data Rilevazione", .modificabile = false,
         .larghezza = 130},
        {.campo = "sn", .visibile = false},
        {.campo = "codice_articolo", .visibile = false},
        {.campo = "fase", .visibile = false},
        {.campo = "id_lavorazione", .visibile = false},
    });
    // This is the same column that memoNote edits for the current row.
    gridRighe->impostaAnteprima(QStringLiteral("note_analisi"));
    navBarDifetti = new TFrameNavBarGriglia(w);
    navBarDifetti->setObjectName(QStringLiteral("TFrameNavBarGriglia1"));
    navBarDifetti->ImpostaGriglia(gridRighe);
    navBarDifetti->ImpostaTitoloStampa(QStringLiteral("Difetti SN"));
    righe->addWidget(gridRighe, 1);
    righe->addWidget(navBarDifetti);
    l->addLayout(righe, 1);
    l->addWidget(new QLabel(QStringLiteral("Note di Riparazione"), w));
    memoNote = new QPlainTextEdit(w);
    memoNote->setObjectName(QStringLiteral("memoNote"));
    memoNote->setMaximumHeight(90);
    l->addWidget(memoNote);
    btnConfermaRiparazione = gestioneSnPulsante(w, "btnConfermaRiparazione", "Conferma Riparazione");
    l->addWidget(btnConfermaRiparazione, 0, Qt::AlignRight);
    return w;
}

QWidget* TFormGestioneSN::creaMovimenti() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* filtri = new QHBoxLayout;
    cbFiltraPerData = new QCheckBox(QStringLiteral("Filtra per Data"), w);
    cbFiltraPerData->setObjectName(QStringLiteral("cbFiltraPerData"));
    frameIntervallo = new TFrameIntervalloTemporale(w);
    frameIntervallo->setObjectName(QStringLiteral("FrameIntervalloTemporale1"));
    cbEscludiContropartita = new QCheckBox(QStringLiteral("Escludi Mov. Contropartita"), w);
    cbEscludiContropartita->setObjectName(QStringLiteral("cbEscludiContropartita"));
    cbTipoMovimento = new QComboBox(w);
    cbTipoMovimento->setObjectName(QStringLiteral("cbTipoMovimento"));
    // The position of each entry is its meaning: btnMovimentiClick passes the index on as the
    // filter type, 0 for all, 1 for positive and 2 for negative movements. Reordering or inserting
    // entries changes what is queried.
    cbTipoMovimento->addItems({QStringLiteral("<TUTTI>"), QStringLiteral("Solo i Positivi"),
                               QStringLiteral("Solo i Negativi")});
    btnMovimenti = gestioneSnPulsante(w, "btnMovimenti", "Mostra Movimenti");
    filtri->addWidget(cbFiltraPerData);
    filtri->addWidget(frameIntervallo);
    filtri->addWidget(cbEscludiContropartita);
    filtri->addWidget(new QLabel(QStringLiteral("Tipo Movimento"), w));
    filtri->addWidget(cbTipoMovimento);
    filtri->addStretch(1);
    filtri->addWidget(btnMovimenti);
    l->addLayout(filtri);
    gridMovimenti = new KvaGriglia(w, QStringLiteral("gridMovimenti"));
    // Filled only by btnMovimentiClick, since a search does not load movements.
    gridMovimenti->impostaRowSet(&movimenti_);
    gridMovimenti->modello()->impostaColonne({
        {.campo = "data", .didascalia = "Data", .modificabile = false, .larghezza = 90},
        {.campo = "revisione_articolo", .didascalia = "Rev.", .modificabile = false, .larghezza = 40},
        {.campo = "codice_magazzino", .didascalia = "Magazzino", .modificabile = false, .larghezza = 90},
        {.campo = "quantita", .didascalia = "Q.tà", .modificabile = false, .larghezza = 70},
        {.campo = "codice_unita_misura", .didascalia = "UM", .modificabile = false, .larghezza = 40},
        {.campo = "codice_causale", .didascalia = "Causale", .modificabile = false, .larghezza = 60},
        {.campo = "descrizione_causale", .didascalia = "Descrizione", .modificabile = false, .larghezza = 180},
        {.campo = "riferimento", .didascalia = "Riferimento", .modificabile = false, .larghezza = 110},
        {.campo = "nota", .didascalia = "Note", .modificabile = false, .larghezza = 200},
    });
    l->addWidget(gridMovimenti, 1);
    return w;
}

QWidget* TFormGestioneSN::creaNote() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    // Holds the note of the serial itself, saved with its own button. memoNote on the repair tab
    // is a different text, tied to a single defect row.
    memoNoteSN = new QPlainTextEdit(w);
    memoNoteSN->setObjectName(QStringLiteral("memoNoteSN"));
    btnSalvaNote = gestioneSnPulsante(w, "btnSalvaNote", "Salva Dati");
    l->addWidget(memoNoteSN, 1);
    l->addWidget(btnSalvaNote, 0, Qt::AlignRight);
    return w;
}

QWidget* TFormGestioneSN::creaOperazioni() {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* gruppo = new QGroupBox(QStringLiteral("Operazioni"), w);
    gruppo->setObjectName(QStringLiteral("rgOperazioni"));
    auto* lg = new QVBoxLayout(gruppo);
    // Sharing the group box as parent makes these two buttons exclude each other without touching
    // the article and part number pair in the search box.
    rbTogliDalProcesso = new QRadioButton(QStringLiteral("Togli dal processo"), gruppo);
    rbTogliDalProcesso->setObjectName(QStringLiteral("rbTogliDalProcesso"));
    rbFasePrecedente = new QRadioButton(QStringLiteral("Porta alla fase Precedente"), gruppo);
    rbFasePrecedente->setObjectName(QStringLiteral("rbFasePrecedente"));
    lg->addWidget(rbTogliDalProcesso);
    lg->addWidget(rbFasePrecedente);
    l->addWidget(gruppo);
    auto* g = new QGridLayout;
    // These two fields are output only: rgOperazioniClick fills them with the phase the serial
    // would return to.
    editFaseDestinazione = gestioneSnCampo(w, "editFaseDestinazione");
    editAttivitaDestinazione = gestioneSnCampo(w, "editAttivitaDestinazione");
    g->addWidget(new QLabel(QStringLiteral("Fase"), w), 0, 0);
    g->addWidget(editFaseDestinazione, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Attività"), w), 0, 2);
    g->addWidget(editAttivitaDestinazione, 0, 3);
    l->addLayout(g);
    btnConfermaModifica = gestioneSnPulsante(w, "btnConfermaModifica", "Conferma Modifica");
    l->addWidget(btnConfermaModifica, 0, Qt::AlignLeft);
    l->addStretch(1);
    return w;
}

void TFormGestioneSN::collega() {
    // Connects a button to a member function through eseguiProtetto, so that a handler which
    // throws does so inside that wrapper and not straight into Qt's event loop. The member pointer
    // is captured by value because the connection outlives this call.
    auto azione = [this](QPushButton* b, void (TFormGestioneSN::*metodo)()) {
        connect(b, &QPushButton::clicked, this,
                [this, metodo] { eseguiProtetto([this, metodo] { (this->*metodo)(); }); });
    };
    azione(btnCerca, &TFormGestioneSN::btnCercaClick);
    azione(btnConfermaModifica, &TFormGestioneSN::btnConfermaModificaClick);
    azione(btnSalvaNote, &TFormGestioneSN::btnSalvaNoteClick);
    azione(btnMovimenti, &TFormGestioneSN::btnMovimentiClick);
    azione(btnConfermaRiparazione, &TFormGestioneSN::btnConfermaRiparazioneClick);
    for (QRadioButton* rb : {rbArticolo, rbPartNumber})
        connect(rb, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { caricaArticoli(); }); });
    // Connected to clicked and not to toggled: when rgOperazioniClick itself switches the choice
    // back with setChecked, the handler does not run a second time.
    for (QRadioButton* rb : {rbTogliDalProcesso, rbFasePrecedente})
        connect(rb, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { rgOperazioniClick(); }); });
    // activated is emitted for a choice by the user only. Code that sets the index, as
    // CercaSNArticolo does, has to call caricaSeriali itself.
    connect(editCodice, qOverload<int>(&QComboBox::activated), this,
            [this] { eseguiProtetto([this] { caricaSeriali(); }); });
    connect(gridFasi, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { filtraRisorse(r); });
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { difettoFocalizzato(r); });
    // Copies the memo into the defect row it belongs to while the user types. rigaNota_ is -1
    // while difettoFocalizzato loads another note, which keeps that load from being taken for an
    // edit, and the comparison skips writes that would change nothing.
    connect(memoNote, &QPlainTextEdit::textChanged, this, [this] {
        if (rigaNota_ >= 0 && rigaNota_ < difetti_.rowCount()
            && difetti_.at(rigaNota_, "note_analisi").asString() != memoNote->toPlainText())
            gridRighe->modello()->scrivi(rigaNota_, QStringLiteral("note_analisi"), memoNote->toPlainText());
    });
    // A newly entered defect code brings other values of the row with it, so the row is completed
    // from the code list. Edits in other columns need nothing more.
    connect(gridRighe->modello(), &KvaRowSetModel::cellaModificata, this, [this](int r, const QString& campo) {
        if (campo == QLatin1String("codice_difettosita"))
            impostaCodiceDifetto(r, difetti_.at(r, "codice_difettosita").asString());
    });
    // Removes every receiver already attached to the add action, so that one click adds one row,
    // through this form's handler, which fills it from the loaded serial. It has to run before the
    // connect below, or it would remove that connection too.
    disconnect(navBarDifetti->nbiAggiungi, &QAction::triggered, nullptr, nullptr);
    connect(navBarDifetti->nbiAggiungi, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { nbiAggiungiDifettoClick(); }); });
}

// Sizes the window to nine tenths of the free screen area, but on the first show only, so a size
// the user has chosen since then survives hiding and showing again. With 1920 by 1040 available it
// becomes 1728 by 936.
void TFormGestioneSN::showEvent(QShowEvent* e) {
    TFormGestione::showEvent(e);
    if (mostrato_) return;
    mostrato_ = true;
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        resize(qRound(area.width() * 0.9), qRound(area.height() * 0.9));
    }
}

// The double click is not consumed: after the document has been opened the event still goes to the
// base class.
bool TFormGestioneSN::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == editOrdiniCliente) eseguiProtetto([this] { editOrdiniClienteDblClick(); });
        if (o == editDDTUscita) eseguiProtetto([this] { editDDTUscitaDblClick(); });
    }
    return TFormGestione::eventFilter(o, e);
}

// ---- lists -----------------------------------------------------------------------------------

void TFormGestioneSN::CaricaListe() {
    // Fills the two combo boxes of the repair tab and the defect code list. The combo boxes lose
    // their selection on each call.
    Connection& db = ConnessionePrincipale();
    operatori_ = riparazioneSN::operatoriInServizio(db);
    attivita_ = riparazioneSN::attivitaRiparazione(db);
    codiciDifetto_->ricarica();
    gestioneSnCaricaCombo(editOperatore, operatori_, "id_operatore",
                          {"id_operatore", "cognome_operatore", "nome_operatore"});
    gestioneSnCaricaCombo(editAttivitaRiparazione, attivita_, "codice_attivita", {"codice_attivita", "nome_attivita"});
}

// Refreshes only the defect codes on top of the base class's work. The operator and activity combo
// boxes are not rebuilt, so a choice already made for a repair is kept.
void TFormGestioneSN::AggiornaDati() {
    TFormGestione::AggiornaDati();
    codiciDifetto_->ricarica();
}

// Rebuilds the article list for the chosen search mode. The mode changes the order of the text,
// "A100 - P7" or "P7 - A100", but the item data is the article code in both, so the rest of the
// form need not know the mode.
void TFormGestioneSN::caricaArticoli() {
    const bool pn = rbPartNumber->isChecked();
    articoli_ = gestioneSN::articoliConSN(ConnessionePrincipale(), pn);
    editCodice->clear();
    for (int r = 0; r < articoli_.rowCount(); ++r) {
        const QString codice = articoli_.at(r, "codice_articolo").asString();
        const QString etichetta = articoli_.at(r, "codice_etichetta").asString();
        editCodice->addItem(
            pn ? etichetta + QStringLiteral(" - ") + codice : codice + QStringLiteral(" - ") + etichetta, codice);
    }
    editCodice->setCurrentIndex(-1);
}

// Returns the article code only when the visible text is still that of the current item. In an
// editable combo box the index can stay on the old item while the user types something else, and
// without the comparison the search would use an article that is no longer shown. Anything else
// gives an empty code.
QString TFormGestioneSN::articoloScelto() const {
    const int i = editCodice->currentIndex();
    if (i >= 0 && editCodice->itemText(i) == editCodice->currentText()) return editCodice->itemData(i).toString();
    return QString();
}

// Offers the serials of the chosen article and clears the serial typed before, since it belonged
// to another choice. The box is disabled when the article has no serials.
void TFormGestioneSN::caricaSeriali() {
    const RowSet seriali = gestioneSN::serialiArticolo(ConnessionePrincipale(), articoloScelto());
    editSN->clear();
    for (int r = 0; r < seriali.rowCount(); ++r) editSN->addItem(seriali.at(r, "sn").asString());
    editSN->setCurrentIndex(-1);
    editSN->setEditText(QString());
    editSN->setEnabled(seriali.rowCount() > 0);
}

// ---- search ----------------------------------------------------------------------------------

void TFormGestioneSN::btnCercaClick() { cerca(articoloScelto(), editSN->currentText()); }

// Runs a search for a given article and serial as if the user had filled in the fields. Without a
// match in the list the combo box is left without a selection, but the search still goes ahead
// with the code as given.
void TFormGestioneSN::CercaSNArticolo(const QString& CodiceArticolo, int SN) {
    eseguiProtetto([&] {
        if (rbArticolo->isChecked()) caricaArticoli();
        int trovato = -1;
        // Compares the item data and not the text, so the match works in both search modes. Case
        // is ignored, and the spelling found in the list is the one passed to cerca.
        for (int i = 0; i < editCodice->count() && trovato < 0; ++i)
            if (editCodice->itemData(i).toString().compare(CodiceArticolo, Qt::CaseInsensitive) == 0) trovato = i;
        editCodice->setCurrentIndex(trovato);
        // Has to come before the serial is set, because it empties that field.
        caricaSeriali();
        editSN->setEditText(QString::number(SN));
        cerca(trovato >= 0 ? editCodice->itemData(trovato).toString() : CodiceArticolo, QString::number(SN));
    });
}

// Loads the serial and all that depends on it, then shows it. The first row of vista_ is read
// without a test, so vistaSN must either return a row or throw.
void TFormGestioneSN::cerca(const QString& codiceArticolo, const QString& testoSN) {
    Connection& db = ConnessionePrincipale();
    const int sn = gestioneSN::validaRicerca(testoSN, codiceArticolo);
    // Validation and this query run before any member changes, so when either of them throws, the
    // serial shown before stays loaded.
    RowSet vista = gestioneSN::vistaSN(db, codiceArticolo, sn);
    vista_ = std::move(vista);
    fasi_ = gestioneSN::fasi(db, codiceArticolo, vista_.value(0, "revisione_articolo"));
    // The location is optional. Without a row the loading movement is looked up with a null
    // processing id.
    dove_ = gestioneSN::dovesiTrova(db, codiceArticolo, sn);
    carico_ = gestioneSN::movimentiCarico(db, codiceArticolo, sn,
                                          dove_.isEmpty() ? QVariant() : dove_.value(0, "id_lavorazione"));
    lavorazioni_ = gestioneSN::lavorazioni(db, codiceArticolo, sn);
    // Fetched once for the whole job order; moving through the phases then filters in memory
    // without another query.
    risorse_ = gestioneSN::risorse(db, vista_.at(0, "codice_commessa").asString());
    difetti_ = riparazioneSN::difettiSN(db, codiceArticolo, sn);
    SNCorrente = sn;
    mostraSN();
}

// Copies the loaded row sets to the widgets without querying the database itself. It expects cerca
// to have set all of them for the same serial.
void TFormGestioneSN::mostraSN() {
    editArticolo->setText(gestioneSnTesto(vista_, "codice_articolo"));
    editDescrizione->setText(gestioneSnTesto(vista_, "descrizione_articolo"));
    editRevisione->setText(gestioneSnTesto(vista_, "revisione_articolo"));
    editCommessa->setText(gestioneSnTesto(vista_, "codice_commessa"));
    editAttivita->setText(gestioneSnTesto(vista_, "nome_attivita"));
    editFase->setText(gestioneSnTesto(vista_, "fase"));
    editArticoloBase->setText(gestioneSnTesto(vista_, "codice_articolo_base"));
    editSNBase->setText(gestioneSnTesto(vista_, "sn_base"));
    editQtaCommessa->setText(gestioneSnTesto(vista_, "quantita_totale"));
    editMagazzino->setText(gestioneSnTesto(dove_, "codice_magazzino"));
    cbScarto->setChecked(gestioneSnFlag(vista_, "scarto"));
    cbConsegnato->setChecked(gestioneSnFlag(vista_, "consegnato"));
    cbEliminato->setChecked(gestioneSnFlag(vista_, "tolto_dal_processo"));
    cbFinito->setChecked(gestioneSnFlag(vista_, "finito"));
    editOrdiniCliente->setText(gestioneSnTesto(vista_, "id_ordine_cliente"));
    editLottoConsegna->setText(gestioneSnTesto(vista_, "id_packing"));
    editDDTUscita->setText(gestioneSnTesto(vista_, "codice_bolla"));
    editDataConsegna->setText(gestioneSnTesto(vista_, "data_bolla"));
    editCreazioneLotto->setText(gestioneSnTesto(vista_, "data_ora_creazione"));
    memoNoteSN->setPlainText(gestioneSnTesto(vista_, "note"));
    // The red label carries the description of the first defect only; the grid lists the others.
    const QString difetto = gestioneSnTesto(difetti_, "descrizione_nc");
    lblStato->setText(difetto);
    lblStato->setVisible(!difetti_.isEmpty());
    // The models are refreshed first, because the calls below ask the grids for their current row,
    // which must refer to the new data.
    gridFasi->modello()->aggiorna();
    gridRighe->modello()->aggiorna();
    filtraRisorse(gridFasi->rigaCorrente());
    difettoFocalizzato(gridRighe->rigaCorrente());
    // The target phase depends on the serial, so it is worked out again. If "previous phase" is
    // still selected and this serial has none, the user gets the message and the choice falls back
    // to removal.
    rgOperazioniClick();
}

// Builds the list of resources for one phase by copying the rows with the same id_lavorazione.
// With resources for ids 7, 7 and 9 and a phase with id 7 current, two rows remain. A row outside
// the list, such as -1 for no current row, gives an empty list that still has its columns.
void TFormGestioneSN::filtraRisorse(int riga) {
    RowSet filtrate(risorse_.colonne());
    if (riga >= 0 && riga < lavorazioni_.rowCount()) {
        const QVariant id = lavorazioni_.value(riga, "id_lavorazione");
        for (int r = 0; r < risorse_.rowCount(); ++r) {
            if (risorse_.value(r, "id_lavorazione") != id) continue;
            const int n = filtrate.appendRow();
            for (int c = 0; c < risorse_.columnCount(); ++c) filtrate.setValue(n, c, risorse_.value(r, c));
        }
    }
    // Moved into the existing member, whose address the grid holds, so only a refresh is needed.
    risorseLavorazione_ = std::move(filtrate);
    gridRisorse->modello()->aggiorna();
}

void TFormGestioneSN::difettoFocalizzato(int riga) {
    // Cutting the link first is essential: setPlainText emits textChanged, and with the old index
    // still in place the new text would be written into the row just left.
    rigaNota_ = -1;
    memoNote->setPlainText(riga >= 0 && riga < difetti_.rowCount() ? difetti_.at(riga, "note_analisi").asString()
                                                                   : QString());
    // An index outside the list may be stored here, because the textChanged handler tests the
    // range before it writes.
    rigaNota_ = riga;
}

// ---- manual operations -----------------------------------------------------------------------

int TFormGestioneSN::FasePrecedente() {
    // Works from the phases and the current phase already loaded by cerca; -1 means that there is
    // no earlier phase.
    return gestioneSN::fasePrecedente(fasi_, vista_.isEmpty() ? QVariant() : vista_.value(0, "fase"));
}

// Shows where the serial would go. The fields are emptied first, so they stay blank for a removal
// and when no earlier phase exists.
void TFormGestioneSN::rgOperazioniClick() {
    editFaseDestinazione->clear();
    editAttivitaDestinazione->clear();
    if (!rbFasePrecedente->isChecked()) return;
    const int fase = FasePrecedente();
    if (fase == -1) {
        // setChecked does not emit clicked, so this does not call the method again.
        rbTogliDalProcesso->setChecked(true);
        Dlg::MessaggioDlg(QStringLiteral("Fase precedente inesistente"), Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    editFaseDestinazione->setText(QString::number(fase));
    // Looks up the activity name for the phase number; the field stays empty if no row carries it.
    for (int r = 0; r < fasi_.rowCount(); ++r)
        if (fasi_.at(r, "fase").asInteger() == fase)
            editAttivitaDestinazione->setText(fasi_.at(r, "nome_attivita").asString());
}

// Carries out the selected manual operation on the loaded serial. SNCorrente is used and not the
// text in editSN, which the user may have changed since the search.
void TFormGestioneSN::btnConfermaModificaClick() {
    if (vista_.isEmpty()) return;
    Connection& db = ConnessionePrincipale();
    const QString articolo = vista_.at(0, "codice_articolo").asString();
    if (rbFasePrecedente->isChecked()) {
        // Worked out again at confirmation and not read back from the text field.
        const int fase = FasePrecedente();
        if (fase == -1) throw EKvaValidation("Fase precedente inesistente");
        if (Dlg::MessaggioDlg(QStringLiteral("Confermi movimento alla fase %1 ?").arg(fase), Dlg::TipoConferma,
                              Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return;
        // Opened only after the answer, so no unit of work is held while the question is on
        // screen. commit is reached only when the operation has not thrown.
        UnitOfWork uow(db);
        gestioneSN::portaAFasePrecedente(db, articolo, SNCorrente, fase);
        uow.commit();
    } else {
        // Tested before the question, so the user is not asked to confirm a removal that will be
        // refused. A refusal has to arrive as an exception, since no result is looked at.
        gestioneSN::verificaRimovibile(db, articolo, SNCorrente);
        if (Dlg::MessaggioDlg(QStringLiteral("Confermi eliminazione SN %1 ?").arg(SNCorrente), Dlg::TipoConferma,
                              Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return;
        UnitOfWork uow(db);
        gestioneSN::togliDalProcesso(db, articolo, SNCorrente);
        uow.commit();
    }
    // The reload comes after the commit and before the message, so the new state is already
    // visible when success is announced.
    cerca(articolo, QString::number(SNCorrente));
    Dlg::MessaggioDlg(QString::fromUtf8(gestioneSN::MessaggioSuccesso), Dlg::TipoInformazione, Dlg::Ok);
}

void TFormGestioneSN::btnSalvaNoteClick() {
    try {
        gestioneSN::salvaNote(ConnessionePrincipale(), editSN->currentText(), editArticolo->text(), !vista_.isEmpty(),
                              memoNoteSN->toPlainText());
    } catch (const EKvaError&) {
        // Whatever EKvaError was raised, the user sees this one fixed text and not the error's
        // own. Exceptions of other types pass on to eseguiProtetto.
        Dlg::MessaggioDlg(QString::fromUtf8(gestioneSN::ErroreNote), Dlg::TipoErrore, Dlg::Ok);
    }
}

// Lists the stock movements for the article and serial in the search fields, so no search is
// needed beforehand. Without a chosen article or a numeric serial it returns silently and the grid
// keeps its content.
void TFormGestioneSN::btnMovimentiClick() {
    const QString articolo = articoloScelto();
    if (articolo.isEmpty()) return;
    bool ok = false;
    const int sn = editSN->currentText().trimmed().toInt(&ok);
    if (!ok) return;
    gestioneSN::FiltriMovimenti f;
    f.filtraPerData = cbFiltraPerData->isChecked();
    f.inizio = frameIntervallo->edInizio->data();
    f.fine = frameIntervallo->edFine->data();
    f.escludiContropartita = cbEscludiContropartita->isChecked();
    f.tipo = cbTipoMovimento->currentIndex();
    // The revision is known only for the loaded article. If vista_ holds A100 while the combo box
    // is on B200, a null revision is passed in place of one that belongs to the other article.
    const QVariant revisione = !vista_.isEmpty() && vista_.at(0, "codice_articolo").asString() == articolo
                                   ? vista_.value(0, "revisione_articolo")
                                   : QVariant();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        movimenti_ = gestioneSN::movimenti(ConnessionePrincipale(), articolo, sn, revisione, f);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    gridMovimenti->modello()->aggiorna();
}

// ---- repair ----------------------------------------------------------------------------------

void TFormGestioneSN::nbiAggiungiDifettoClick() {
    if (vista_.isEmpty()) return;
    // The new row is added to difetti_ in memory, filled from the loaded serial. It goes to the
    // database code only when btnConfermaRiparazioneClick passes the whole list to ripara.
    const int r = riparazioneSN::nuovoDifetto(difetti_, vista_, ConnessionePrincipale().adesso());
    // The grid has to learn of the added row before that row can be made current.
    gridRighe->modello()->aggiorna();
    gridRighe->impostaRigaCorrente(r);
}

// Completes a defect row from the loaded code list, without a query, and then has the grid redraw
// that row. An index outside the list is ignored.
void TFormGestioneSN::impostaCodiceDifetto(int riga, const QString& codice) {
    if (riga < 0 || riga >= difetti_.rowCount()) return;
    riparazioneSN::impostaCodiceDifetto(difetti_, riga, codiciDifetto_->righe(), codice);
    gridRighe->modello()->rigaCambiata(riga);
}

// Gathers the loaded serial, the values entered on the tab and the defect list, and passes them to
// ripara. Unlike the other handlers that need a loaded serial, it reports a missing one with an
// error instead of returning silently.
void TFormGestioneSN::btnConfermaRiparazioneClick() {
    if (vista_.isEmpty()) throw EKvaValidation("Inserire codice SN");
    riparazioneSN::SerialeRiparato s;
    s.codiceArticolo = vista_.at(0, "codice_articolo").asString();
    s.sn = SNCorrente;
    s.revisione = vista_.value(0, "revisione_articolo");
    s.codiceCommessa = vista_.at(0, "codice_commessa").asString();
    s.fase = vista_.at(0, "fase").asInteger();
    // May be -1 when the serial is in its first phase; it is passed on untested, so ripara has to
    // cope with that.
    s.fasePrecedente = FasePrecedente();
    s.magazzino = gestioneSnTesto(dove_, "codice_magazzino");
    s.movimentoCarico = carico_;
    riparazioneSN::DatiRiparazione d;
    // With no activity selected currentData is invalid and the code becomes an empty text; the
    // operator likewise stays an invalid variant. Neither is tested here.
    d.codiceAttivita = editAttivitaRiparazione->currentData().toString();
    d.idOperatore = editOperatore->currentData();
    d.inizio = EditInizio->dateTime();
    d.fine = EditFine->dateTime();
    // This memo also edits the analysis note of the current defect, so the repair note is the text
    // of whichever row is current at confirmation.
    d.note = memoNote->toPlainText();
    riparazioneSN::ripara(ConnessionePrincipale(), s, d, difetti_);
    // Replaces the defects edited in memory with the rows as they now stand in the database, and
    // brings phase and location up to date.
    cerca(s.codiceArticolo, QString::number(s.sn));
}

// ---- linked documents ------------------------------------------------------------------------

void TFormGestioneSN::editOrdiniClienteDblClick() {
    // The key comes from the loaded row and not from the text field, so a serial without an order
    // gives a null value and the double click does nothing.
    const QVariant ordine = vista_.isEmpty() ? QVariant() : vista_.value(0, "id_ordine_cliente");
    if (ordine.isNull()) return;
    // The cast yields null when no window of the expected kind comes back, and then nothing more
    // happens.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormOrdiniCliente", this, Apertura::X))) {
        f->ApriPerModifica({ordine});
        if (!f->isVisible()) f->show();
    }
}

void TFormGestioneSN::editDDTUscitaDblClick() {
    // The field shows codice_bolla, but the document is opened by its id, which is not shown on
    // the form.
    const QVariant ddt = vista_.isEmpty() ? QVariant() : vista_.value(0, "id_ddt_uscita");
    if (ddt.isNull()) return;
    // The registry refuses a second delivery-note window with its message.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormDDTUscita", this, Apertura::X))) {
        f->ApriPerModifica({ddt});
        f->show();
    }
}
