/*
 * Drives the window for manual stock movements: a header, an entry area for one row, and a grid
 * over the rows held in memory. Entry fields become a VoceRiga, which is checked and added to
 * righe_; the database changes when salvaDati() or actEliminaExecute() calls the movimenti_interni
 * functions. testata_ holds the header, but operator, date and notes reach it through
 * leggiTestataDaCampi(), which must run before testata_ is used. caricamento_ keeps programmatic
 * filling from counting as a user edit, and sostituzione_ makes the next insertion replace a row
 * instead of appending one.
 */
#include "stock/TFormMovimentiInterni.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "stock/giacenze.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace mi = movimenti_interni;

// The same key is used to decide whether the advanced options box is shown and to fetch the
// service on insertion, so whoever registers the service must use exactly this text.
const QString TFormMovimentiInterni::ServizioOpzioniArticolo =
    QStringLiteral("TFormOpzioniAvanzateDragDropArticolo.ApriPerArticolo");

namespace {

const QString TitoloMovInterni = QStringLiteral("Movimenti Interni");

QLineEdit* editMovInterni(QWidget* parent, const char* nome, bool sola = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(sola);
    return e;
}

// A drop-down of codes; Delete empties it.
QComboBox* listaMovInterni(QWidget* parent, const char* nome) {
    // The box is not editable, so without the Delete action a user could not go back to "nothing
    // chosen" after picking a code.
    auto* box = new QComboBox(parent);
    box->setObjectName(nome);
    box->setMinimumContentsLength(10);
    auto* svuota = new QAction(box);
    svuota->setShortcut(QKeySequence::Delete);
    // Limits Delete to the box that has the focus; a wider context would make the several boxes of
    // this window compete for the same key.
    svuota->setShortcutContext(Qt::WidgetShortcut);
    box->addAction(svuota);
    // Goes through setCurrentIndex() with signals on, so the connected handlers see index -1 and
    // clear the name shown beside the box.
    QObject::connect(svuota, &QAction::triggered, box, [box] { box->setCurrentIndex(-1); });
    return box;
}

void riempiCodiciMovInterni(QComboBox* box, const RowSet& righe, const QString& campo, const QString& testo) {
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged. With
    // signals blocked, filling the causal list does not apply a causal and filling the operators
    // does not mark the data as modified.
    const QSignalBlocker blocco(box);
    box->clear();
    // Items follow the row order of the RowSet. Other handlers use the combo index directly as a
    // row number in operatori_ and magazzini_, so the items must not be sorted or filtered here.
    for (int r = 0; r < righe.rowCount(); ++r) box->addItem(righe.at(r, testo).asString(), righe.value(r, campo));
    box->setCurrentIndex(-1);
}

QString codiceScelto(const QComboBox* box) {
    return box->currentIndex() < 0 ? QString() : box->currentData().toString();
}

void scegliCodice(QComboBox* box, const QVariant& codice) {
    // findData() returns -1 for a code that is not in the list, so an unknown code ends up like a
    // null one: nothing selected.
    box->setCurrentIndex(codice.isNull() ? -1 : box->findData(codice));
}

}  // namespace

TFormMovimentiInterni::TFormMovimentiInterni(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormMovimentiInterni");
    setWindowTitle(TitoloMovInterni);
    actSalva->setText("&Conferma Movimenti");
    // Must precede creaRighe(), which hands the address of righe_ to the grid, so that the grid
    // finds the full set of columns.
    righe_ = mi::righeVuote();
    auto* layout = new QVBoxLayout(AreaGestione());
    // The three builders create the widgets and the layout below places them. The two group boxes
    // are found again by object name, so those names must match the ones set in the builders.
    creaTestata();
    creaEntrata();
    creaRighe();
    layout->addWidget(findChild<QGroupBox*>("gbTestata"));
    layout->addWidget(findChild<QGroupBox*>("gbRiga"));
    auto* riga = new QHBoxLayout;
    riga->addWidget(gridMovimentiInterni, 1);
    riga->addWidget(navBarMovimenti);
    layout->addLayout(riga, 1);
    // Runs after the builders because it fills combo boxes they create; the change handlers are
    // already connected by then, but riempiCodiciMovInterni() blocks their signals.
    riempiListe();
    creaRegistri();
    creaCalcolatore();
    // Comes after creaRegistri() and creaCalcolatore(), which create the two docks named here.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroArticoli", Qt::RightDockWidgetArea},
        {"dockCalcoloGiacenze", Qt::RightDockWidgetArea},
    });
    mostraModalitaCausale();
    SetStato(fgIniziale);
}

// The grids are child widgets, destroyed by the base class after the members of this class are
// gone. Detaching them first keeps them from holding pointers to the destroyed righe_ and
// giacenze_.
TFormMovimentiInterni::~TFormMovimentiInterni() {
    gridMovimentiInterni->impostaRowSet(nullptr);
    gridGiacenze->impostaRowSet(nullptr);
}

void TFormMovimentiInterni::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9);
}

// ---- building ------------------------------------------------------------------------------

void TFormMovimentiInterni::creaTestata() {
    auto* gb = new QGroupBox("Movimento", AreaGestione());
    gb->setObjectName("gbTestata");
    auto* g = new QGridLayout(gb);
    edIDMovimento = editMovInterni(gb, "edIDMovimento", true);
    editCausale = listaMovInterni(gb, "editCausale");
    editDescrizioneCausale = editMovInterni(gb, "editDescrizioneCausale", true);
    editDataMovimento = new QDateTimeEdit(gb);
    editDataMovimento->setObjectName("editDataMovimento");
    editDataMovimento->setCalendarPopup(true);
    editDataMovimento->setDisplayFormat("dd/MM/yyyy HH:mm");
    editOperatore = listaMovInterni(gb, "editOperatore");
    editCognomeOperatore = editMovInterni(gb, "editCognomeOperatore", true);
    cxNote = editMovInterni(gb, "cxNote");
    const QList<std::pair<QString, QWidget*>> campi = {
        {"ID", edIDMovimento},         {"Causale", editCausale},   {"", editDescrizioneCausale},
        {"Data Movimento", editDataMovimento}, {"Operatore", editOperatore}, {"", editCognomeOperatore}};
    // Three label and field pairs per line: index 4, the operator, goes to row 1, label in column
    // 2 and field in column 3.
    for (int i = 0; i < campi.size(); ++i) {
        g->addWidget(new QLabel(campi[i].first, gb), i / 3, (i % 3) * 2);
        g->addWidget(campi[i].second, i / 3, (i % 3) * 2 + 1);
    }
    g->addWidget(new QLabel("Note", gb), 2, 0);
    g->addWidget(cxNote, 2, 1, 1, 5);
    connect(editCausale, &QComboBox::currentIndexChanged, this,
            [this] { eseguiProtetto([this] { causaleScelta(); }); });
    // The index is also the row in operatori_. The name is refreshed during loading too, while the
    // modified mark is skipped, which is why mostraTestata() leaves the signals of this box on.
    connect(editOperatore, &QComboBox::currentIndexChanged, this, [this] {
        const int r = editOperatore->currentIndex();
        editCognomeOperatore->setText(r < 0 ? QString() : operatori_.at(r, "cognome_nome").asString());
        if (!caricamento_) ImpostaDatiModificati();
    });
    // dateTimeChanged also fires when code sets the date, hence the test on caricamento_.
    connect(editDataMovimento, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    // textEdited fires for typing and not for setText(), so this handler needs no loading test.
    connect(cxNote, &QLineEdit::textEdited, this, [this] { ImpostaDatiModificati(); });
}

void TFormMovimentiInterni::creaEntrata() {
    auto* gb = new QGroupBox("Riga", AreaGestione());
    gb->setObjectName("gbRiga");
    auto* g = new QGridLayout(gb);
    editCodiceaBarre = editMovInterni(gb, "editCodiceaBarre");
    connect(editCodiceaBarre, &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText() does not emit textEdited, so the handler does not call itself. The comparison
        // avoids rewriting a text already in capitals, which would move the cursor to the end.
        if (t != t.toUpper()) editCodiceaBarre->setText(t.toUpper());
    });
    editCodArticolo = editMovInterni(gb, "editCodArticolo");
    cbRevisione = new QComboBox(gb);
    cbRevisione->setObjectName("cbRevisione");
    editDescArticolo = editMovInterni(gb, "editDescArticolo");
    lblDalMagazzino = new QLabel("Dal Magazzino", gb);
    lblAlMagazzino = new QLabel("Al Magazzino", gb);
    editDalMagazzino = listaMovInterni(gb, "editDalMagazzino");
    editAlMagazzino = listaMovInterni(gb, "editAlMagazzino");
    editNomeDalMagazzino = editMovInterni(gb, "editNomeDalMagazzino", true);
    editNomeAlMagazzino = editMovInterni(gb, "editNomeAlMagazzino", true);
    cbLottoArticolo = new QComboBox(gb);
    cbLottoArticolo->setObjectName("cbLottoArticolo");
    // Editable, so a lot number that is not in the list can be typed; leggiVoce() therefore reads
    // the text and not the selected item.
    cbLottoArticolo->setEditable(true);
    editSN = editMovInterni(gb, "editSN");
    editUnitaMisura = editMovInterni(gb, "editUnitaMisura", true);
    editQuantita = editMovInterni(gb, "editQuantita");
    ckOpzioniAvanzate = new QCheckBox("Opzioni Avanzate", gb);
    ckOpzioniAvanzate->setObjectName("ckOpzioniAvanzate");
    // Without the service the box stays hidden, and InserisciMovimento() tests the service again
    // before calling it.
    ckOpzioniAvanzate->setVisible(registroFinestre().haServizio(ServizioOpzioniArticolo));
    btnInserisciMovimento = new QPushButton("&Inserisci", gb);
    btnInserisciMovimento->setObjectName("btnInserisciMovimento");
    ImageWarning = new QLabel(QStringLiteral("⚠"), gb);
    ImageWarning->setObjectName("ImageWarning");
    ImageWarning->setToolTip(QStringLiteral("Quantità in sottoscorta"));
    ImageWarning->hide();

    const QList<std::pair<QString, QWidget*>> riga0 = {{"Bar Code", editCodiceaBarre}, {"Articolo", editCodArticolo},
                                                       {"Rev.", cbRevisione}, {"Descrizione", editDescArticolo}};
    for (int i = 0; i < riga0.size(); ++i) {
        g->addWidget(new QLabel(riga0[i].first, gb), 0, i * 2);
        g->addWidget(riga0[i].second, 0, i * 2 + 1);
    }
    g->addWidget(lblDalMagazzino, 1, 0);
    g->addWidget(editDalMagazzino, 1, 1);
    g->addWidget(editNomeDalMagazzino, 1, 2, 1, 2);
    g->addWidget(lblAlMagazzino, 1, 4);
    g->addWidget(editAlMagazzino, 1, 5);
    g->addWidget(editNomeAlMagazzino, 1, 6, 1, 2);
    const QList<std::pair<QString, QWidget*>> riga2 = {{"Lotto Articolo", cbLottoArticolo},
                                                       {"SN", editSN},
                                                       {"U.M.", editUnitaMisura},
                                                       {QString::fromUtf8("Q.tà"), editQuantita}};
    for (int i = 0; i < riga2.size(); ++i) {
        g->addWidget(new QLabel(riga2[i].first, gb), 2, i * 2);
        g->addWidget(riga2[i].second, 2, i * 2 + 1);
    }
    g->addWidget(ckOpzioniAvanzate, 3, 1);
    g->addWidget(ImageWarning, 3, 2);
    g->addWidget(btnInserisciMovimento, 3, 7);

    connect(editCodArticolo, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the focus leaves an untouched field. isModified() is
        // true just after typing, so a code placed by setText() from a drop or from ModificaRiga()
        // is not loaded again here, which would overwrite the other entry fields.
        if (editCodArticolo->isModified()) eseguiProtetto([this] { CaricaArticolo(); });
        // Enter followed by leaving the field fires the signal twice; clearing the flag keeps the
        // second one from reloading the article.
        editCodArticolo->setModified(false);
    });
    // Both warehouse boxes are filled from magazzini_ in the same order, so the index r picks the
    // matching name; -1 clears it.
    auto nome = [this](QComboBox* box, QLineEdit* e) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, e](int r) {
            e->setText(r < 0 ? QString() : magazzini_.at(r, "nome_magazzino").asString());
        });
    };
    nome(editDalMagazzino, editNomeDalMagazzino);
    nome(editAlMagazzino, editNomeAlMagazzino);
    connect(btnInserisciMovimento, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { InserisciMovimento(); }); });
    // One handler serves both fields, so dropping an article on the code or on the description has
    // the same effect.
    auto rilascio = [this](const PayloadRegistro& p) { return RilascioArticolo(p); };
    new RilascioRegistro(editCodArticolo, rilascio, {"FrameRegistroArticoli"});
    new RilascioRegistro(editDescArticolo, rilascio, {"FrameRegistroArticoli"});
}

void TFormMovimentiInterni::creaRighe() {
    gridMovimentiInterni = new KvaGriglia(AreaGestione(), "gridMovimentiInterni");
    // Rows are not edited in place: a change goes back through the entry fields, where it passes
    // the checks of InserisciMovimento().
    gridMovimentiInterni->modello()->impostaSolaLettura(true);
    ColonnaGriglia articolo =
        colonnaGriglia("codice_articolo", "Codice Articolo", 120, {.somma = TipoSomma::Conteggio});
    // The footer counts the rows of this column; the mask puts a fixed text before the number, as
    // in "N° righe 3".
    articolo.mascheraPiede = QString::fromUtf8("\"N° righe \"0");
    gridMovimentiInterni->modello()->impostaColonne(
        {colonnaGriglia("controllo", "Ctr", 40), articolo,
         colonnaGriglia("revisione_articolo", "Rev", 40), colonnaGriglia("descrizione_articolo", "Descrizione", 200),
         colonnaGriglia("codice_unita_misura", "UM", 40),
         colonnaGriglia("quantita_movimento", QString::fromUtf8("Quantità Movimento"), 100,
                        {.somma = TipoSomma::Somma}),
         colonnaGriglia("id_lotto_materiale", "Id Lotto", 70), colonnaGriglia("sn", "SN", 60),
         colonnaGriglia("codice_magazzino", "Dal Magazzino", 90),
         colonnaGriglia("magazzino_destinazione", "Al Magazzino", 90)});
    // The grid keeps this address, so righe_ is reassigned in place elsewhere, and each change to
    // it has to be followed by aggiorna() on the model.
    gridMovimentiInterni->impostaRowSet(&righe_);
    gridMovimentiInterni->mostraPiede(true);
    gridMovimentiInterni->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return AggiungiLottoDaPacking(p); });
    connect(gridMovimentiInterni->vista(), &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // Converts the clicked view index to a row of righe_, the numbering ModificaRiga() works
        // with.
        eseguiProtetto([this, i] { ModificaRiga(gridMovimentiInterni->rigaSorgente(i)); });
    });
    // The stock figures were computed for an earlier choice, so moving to another row empties
    // them. The handler touches gridGiacenze, which is created later by creaCalcolatore(), and is
    // connected after the row set is attached.
    connect(gridMovimentiInterni, &KvaGriglia::rigaCorrenteCambiata, this, [this] { chiudiGiacenze(); });
    navBarMovimenti = new TFrameNavBarGriglia(AreaGestione());
    navBarMovimenti->setObjectName("FrameNavBarGriglia1");
    navBarMovimenti->ImpostaGriglia(gridMovimentiInterni);
    navBarMovimenti->ImpostaTitoloStampa(TitoloMovInterni);
    navBarMovimenti->nbiAggiungi->setVisible(false);
    // Removes the connections already made to the delete action; otherwise the navigation bar's
    // own handling would run beside EliminaRigaSelezionata() and its confirmation.
    disconnect(navBarMovimenti->nbiElimina, &QAction::triggered, nullptr, nullptr);
    connect(navBarMovimenti->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaRigaSelezionata(); }); });
}

void TFormMovimentiInterni::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaPrincipale = aggiungiRegistro(
        "Movimenti Effettuati", "dockMovimentiEffettuati", "FrameRegistroSpallaPrincipale", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("id_movimento_interno, movimenti_interni.data_e_ora, nome_utente, codice_causale");
    // The inner join repeats a header for each of its stock rows and the GROUP BY folds them back
    // into one line. A header without stock rows does not appear in the list.
    r->ImpostaTabella("movimenti_interni JOIN movimenti_magazzino USING (id_movimento_interno)");
    r->ImpostaCondizioneFissa("movimento_manuale=true");
    r->ImpostaGroupBy("id_movimento_interno, movimenti_interni.data_e_ora, nome_utente, codice_causale");
    r->ImpostaOrdinamento("id_movimento_interno DESC");
    r->AggiungiColonna("id_movimento_interno", "ID", true, true, 50);
    r->AggiungiColonna("data_e_ora", "Data e Ora", true, true, 120);
    r->AggiungiColonna("nome_utente", "Utente", true, true, 90);
    r->AggiungiFiltro("codice_causale", "Codice Causale");
    AssociatedRegistroPrincipale = r;
    r->Apri();

    TFrameRegistroSpalla* a = FrameRegistroArticoli = aggiungiRegistro(
        "Registro Articoli", "dockRegistroArticoli", "FrameRegistroArticoli", Qt::RightDockWidgetArea);
    a->Inizializza(false);
    a->ImpostaCampi("codice_articolo,descrizione_articolo,codice_articolo_fornitore,codice_soggetto,nome_soggetto,"
                    "codice_unita_misura");
    // Left joins keep articles that have no supplier; an article with two suppliers is listed
    // twice, once for each.
    a->ImpostaTabella("articoli LEFT JOIN articoli_x_fornitore USING (codice_articolo) LEFT JOIN clienti_fornitori"
                      " USING (codice_soggetto) LEFT JOIN classi_articolo USING(codice_classe_articolo)");
    a->ImpostaCondizioneFissa("fittizio=false");
    a->ImpostaOrdinamento("codice_articolo ASC");
    a->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    a->AggiungiColonna("codice_unita_misura", "Unita Misura", false, false, 50);
    a->AggiungiColonna("codice_articolo_fornitore", "Codice Articolo Fornitore", false, false, 100);
    a->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 200);
    a->AggiungiColonna("nome_soggetto", "Fornitore", false, true, 150);
    a->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    a->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Fornitore");
    a->Apri();

    TFrameRegistroSpalla* p = FrameLottiInPacking =
        aggiungiRegistro("Packing", "dockLottiInPacking", "FrameLottiInPacking", Qt::RightDockWidgetArea);
    p->Inizializza(false);
    // The lot number travels as text, so AggiungiLottoDaPacking() converts it back to an integer
    // before using it.
    p->ImpostaCampi("id_packing,codice_articolo,revisione_articolo,cast(id_lotto_materiale as varchar(20)) as"
                    " id_lotto_materiale,sn,quantita_prelevata,codice_soggetto, descrizione_articolo");
    p->ImpostaTabella("packing JOIN packing_righe USING (id_packing) JOIN articoli USING (codice_articolo)");
    // Limits the list to records whose id_ddt_uscita is still null.
    p->ImpostaCondizioneFissa("id_ddt_uscita is null");
    p->ImpostaOrdinamento("id_lotto_materiale DESC");
    p->AggiungiColonna("id_packing", "Packing", true, true, 60);
    p->AggiungiColonna("codice_articolo", "Articolo", false, true, 100);
    p->AggiungiColonna("id_lotto_materiale", "Lotto", true, true, 70);
    p->AggiungiColonna("quantita_prelevata", "Quantita", false, true, 70);
    p->AggiungiFiltro("id_packing", "ID Packing");
    p->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    p->AggiungiFiltro("codice_soggetto", "Codice Cliente/Fornitore");
    p->AggiungiFiltro("id_lotto_materiale", "ID Lotto Materiale");
    // Several lines can be dragged at once, which is why the drop handler loops over the payload.
    p->ImpostaSelezioneMultipla(true);
    p->Apri();
}

void TFormMovimentiInterni::creaCalcolatore() {
    auto* dock = new QDockWidget("Calcolo Giacenze", this);
    dock->setObjectName("dockCalcoloGiacenze");
    auto* w = new QWidget(dock);
    auto* g = new QGridLayout(w);
    editCalcoloArticolo = editMovInterni(w, "editCalcoloArticolo");
    editCalcoloRevisione = editMovInterni(w, "editCalcoloRevisione");
    editCalcoloDescrizione = editMovInterni(w, "editCalcoloDescrizione");
    btnCalcoloGiacenze = new QPushButton("Calcola Giacenze", w);
    btnCalcoloGiacenze->setObjectName("btnCalcoloGiacenze");
    g->addWidget(new QLabel("Articolo", w), 0, 0);
    g->addWidget(editCalcoloArticolo, 0, 1);
    g->addWidget(new QLabel("Rev.", w), 1, 0);
    g->addWidget(editCalcoloRevisione, 1, 1);
    g->addWidget(new QLabel("Descrizione", w), 2, 0);
    g->addWidget(editCalcoloDescrizione, 2, 1);
    g->addWidget(btnCalcoloGiacenze, 3, 1);
    gridGiacenze = new KvaGriglia(w, "gridGiacenze");
    gridGiacenze->modello()->impostaSolaLettura(true);
    gridGiacenze->modello()->impostaColonne(
        {colonnaGriglia("codice_magazzino", "Cod. Magazzino", 90), colonnaGriglia("giacenza", "Giacenza", 90)});
    // Tied to the member, not to a query result: CalcolaGiacenze() and chiudiGiacenze() reassign
    // giacenze_ and then refresh the model.
    gridGiacenze->impostaRowSet(&giacenze_);
    g->addWidget(gridGiacenze, 4, 0, 1, 2);
    dock->setWidget(w);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    connect(btnCalcoloGiacenze, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { CalcolaGiacenze(); }); });
}

void TFormMovimentiInterni::riempiListe() {
    Connection& db = ConnessionePrincipale();
    // Offers the causals with contropartita set, plus the others when carico_scarico is S or C.
    // coalesce() lets a null contropartita count as false: null with C is listed, null with
    // another letter is not.
    causali_ = db.query("SELECT * FROM causali WHERE contropartita"
                        " OR (NOT coalesce(contropartita, false) AND carico_scarico IN ('S', 'C'))"
                        " ORDER BY codice_causale");
    // Joining text with a null gives null in SQL, so coalesce() keeps operators without a first
    // name from showing an empty entry.
    operatori_ = db.query(
        "SELECT id_operatore, cognome_operatore || ' ' || coalesce(nome_operatore, '') AS cognome_nome"
        " FROM operatori WHERE in_servizio ORDER BY cognome_operatore");
    magazzini_ = db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini ORDER BY codice_magazzino");
    riempiCodiciMovInterni(editCausale, causali_, "codice_causale", "codice_causale");
    riempiCodiciMovInterni(editOperatore, operatori_, "id_operatore", "cognome_nome");
    riempiCodiciMovInterni(editDalMagazzino, magazzini_, "codice_magazzino", "codice_magazzino");
    riempiCodiciMovInterni(editAlMagazzino, magazzini_, "codice_magazzino", "codice_magazzino");
}

// ---- the header and its causal ---------------------------------------------------------------

void TFormMovimentiInterni::causaleScelta() {
    if (caricamento_) return;
    ApplicaCausale(codiceScelto(editCausale));
}

// Applies a causal to the header and, after confirmation, to the rows already entered. Rows carry
// their own copy of the code, so header and rows have to change together. causaleMostrata_
// remembers the last code applied, which tells a real change from a repeated one and is what a
// refusal goes back to.
void TFormMovimentiInterni::ApplicaCausale(const QString& codice) {
    if (!righe_.isEmpty() && !caricamento_ && codice != causaleMostrata_) {
        const int esito = Dlg::MessaggioDlg("Attenzione la nuova causale sara' applicata anche alle righe di movimenti "
                                            "gia' inserite, comfermi l'operazione?",
                                            Dlg::TipoConferma, Dlg::Si | Dlg::No);
        if (esito != Dlg::EsitoSi) {
            // The rows stay as they were entered: so does the causal they were entered with.
            const QSignalBlocker blocco(editCausale);
            scegliCodice(editCausale, causaleMostrata_.isEmpty() ? QVariant() : QVariant(causaleMostrata_));
            return;
        }
    }
    // An empty code is valid here and yields the kind Nessuno, so clearing the box also clears the
    // description and switches off the destination.
    testata_.causale = mi::leggiCausale(ConnessionePrincipale(), codice);
    if (!caricamento_) {
        const bool trasferimento = testata_.causale.tipo == mi::TipoCausale::Trasferimento;
        for (int r = 0; r < righe_.rowCount(); ++r) {
            righe_.setValue(r, "codice_causale", codice);
            // A destination has meaning for a transfer alone. Moving from a transfer to a load or
            // unload clears it on each row, and returning to a transfer does not bring it back.
            if (!trasferimento) righe_.setValue(r, "magazzino_destinazione", QVariant());
        }
        gridMovimentiInterni->modello()->aggiorna();
        if (codice != causaleMostrata_) ImpostaDatiModificati();
    }
    causaleMostrata_ = codice;
    {
        // The method can be called with a code that does not come from the box, so the box is
        // aligned silently at the end.
        const QSignalBlocker blocco(editCausale);
        scegliCodice(editCausale, codice.isEmpty() ? QVariant() : QVariant(codice));
    }
    mostraModalitaCausale();
}

// Adapts labels, column captions and the destination box to the causal's kind. The same field and
// column, codice_magazzino, hold the source for an unload or transfer but the receiving warehouse
// for a load, so the wording changes while the data stays where it is.
void TFormMovimentiInterni::mostraModalitaCausale() {
    editDescrizioneCausale->setText(testata_.causale.descrizione);
    const mi::TipoCausale tipo = testata_.causale.tipo;
    const bool trasferimento = tipo == mi::TipoCausale::Trasferimento;
    editAlMagazzino->setEnabled(trasferimento);
    if (!trasferimento) editNomeAlMagazzino->clear();
    const bool carico = tipo == mi::TipoCausale::Carico;
    lblDalMagazzino->setText(carico ? "Al Magazzino" : "Dal Magazzino");
    lblAlMagazzino->setText(trasferimento ? "Al Magazzino" : (carico ? "Dal Magazzino" : "Magazzino"));
    auto* m = gridMovimentiInterni->modello();
    m->impostaDidascalia("codice_magazzino", carico ? "Al Magazzino" : "Dal Magazzino");
    // For a load the two captions swap: codice_magazzino reads "Al Magazzino" and this column "Dal
    // Magazzino".
    m->impostaDidascalia("magazzino_destinazione", carico ? "Dal Magazzino" : "Al Magazzino");
}

void TFormMovimentiInterni::mostraTestata() {
    // Setting the operator and the date below fires their handlers; with this flag on, showing a
    // stored movement does not mark it as modified. It must be switched off again at the end.
    caricamento_ = true;
    edIDMovimento->setText(testata_.idMovimento > 0 ? QString::number(testata_.idMovimento) : QString());
    causaleMostrata_ = testata_.causale.codice;
    {
        const QSignalBlocker blocco(editCausale);
        scegliCodice(editCausale, causaleMostrata_.isEmpty() ? QVariant() : QVariant(causaleMostrata_));
    }
    scegliCodice(editOperatore, testata_.idOperatore);
    // A header without a valid date shows the current time given by the connection.
    editDataMovimento->setDateTime(testata_.dataEOra.isValid() ? testata_.dataEOra : ConnessionePrincipale().adesso());
    cxNote->setText(testata_.note);
    mostraModalitaCausale();
    caricamento_ = false;
}

// The causal is missing on purpose from this list: ApplicaCausale() already keeps it in testata_.
// The other fields live in the widgets until this call, so saving, inserting and dropping lots all
// start with it.
void TFormMovimentiInterni::leggiTestataDaCampi() {
    testata_.idOperatore = editOperatore->currentIndex() < 0 ? QVariant() : editOperatore->currentData();
    testata_.dataEOra = editDataMovimento->dateTime();
    testata_.note = cxNote->text();
}

// ---- opening, saving, deleting ----------------------------------------------------------------

void TFormMovimentiInterni::ApriPerModifica(const ParametriGestione& Parametri) {
    // The state decides whether another movement may be loaded. Callers that have just deleted or
    // cancelled therefore set fgIniziale before calling this method.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const int id = Parametri.isEmpty() ? 0 : Campo(Parametri.value(0)).asInteger();
    // Read into a local object first: if loading throws, the header and rows in the window are
    // still the previous ones.
    mi::Movimento m = mi::carica(ConnessionePrincipale(), id);
    testata_ = m.testata;
    righe_ = std::move(m.righe);
    gridMovimentiInterni->modello()->aggiorna();
    mostraTestata();
    sostituzione_ = false;
    pulisciRiga();
    // Comes after the fields are filled, so the window starts out as unmodified whatever the
    // filling triggered.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormMovimentiInterni::actNuovoExecute() {
    // The base class can refuse, in which case the current movement stays in the window untouched.
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QStringLiteral("999999999")});
    return true;
}

void TFormMovimentiInterni::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    setWindowTitle(TitoloMovInterni);
    // Resets the id to 0, salvata to false and the version to empty, so the next save creates a
    // new header instead of updating the one shown before.
    testata_ = {};
    testata_.dataEOra = ConnessionePrincipale().adesso();
    testata_.idOperatore = mi::operatoreUtente(ConnessionePrincipale());
    svuotaRighe();
    mostraTestata();
    pulisciRiga();
    sostituzione_ = false;
    // Draws attention to the causal, the first choice to make, but not while the window is still
    // hidden.
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editCausale);
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
}

// Saves header and rows. The warehouses are checked here as well as in mi::salva() because the
// check writes its result into the rows, and the grid must show those marks before the exception
// leaves the method.
void TFormMovimentiInterni::salvaDati() {
    leggiTestataDaCampi();
    const bool controllati = mi::controllaMagazzini(righe_, testata_.causale.tipo);
    gridMovimentiInterni->modello()->aggiorna();
    if (!controllati) throw EKvaValidation(QStringLiteral("Errore: Magazzini errati"));
    // Sets the id and salvata in testata_ after the commit, so a later save of the same window
    // updates this movement. If it throws, the lines below do not run and the data still counts as
    // modified.
    const int id = mi::salva(ConnessionePrincipale(), testata_, righe_);
    righe_.commitUpdates();
    edIDMovimento->setText(QString::number(id));
    SetDatiModificati(false);
    // Reloads the list so that a new movement appears in it, and selects the one just saved.
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_movimento_interno", id);
    SetStato(fgIniziale);
}

bool TFormMovimentiInterni::actEliminaExecute() {
    if (Dlg::MessaggioDlg("Eliminare movimenti selezionati?", Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return false;
    // A movement that was not saved has nothing in the database to delete, so emptying the rows in
    // memory is enough.
    if (!testata_.salvata) {
        svuotaRighe();
        FrameRegistroSpallaPrincipale->RefreshFiltro();
        return true;
    }
    int ultimo = 0;
    try {
        ultimo = mi::elimina(ConnessionePrincipale(), testata_);
    } catch (const EKvaError& e) {
        // A failed deletion, for example because another session saved the movement meanwhile, is
        // reported and leaves the window as it was.
        Dlg::MessaggioDlg("Impossibile Eliminare i movimenti a causa dell'errore:\r\n" + e.messaggio(),
                          Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    SetDatiModificati(false);
    // State and modified flag are reset before the reload, since ApriPerModifica() returns at once
    // when the state does not admit loading.
    SetStato(fgIniziale);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_movimento_interno", ultimo);
    // Moves on to the highest remaining movement; with none left the id passed is 0.
    ApriPerModifica({ultimo});
    return true;
}

// Drops the edits and reopens the movement selected in the list, read again from the database.
// This also serves a new movement that was abandoned: the window goes back to the list's current
// line.
void TFormMovimentiInterni::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    svuotaRighe();
    const RowSet& reg = FrameRegistroSpallaPrincipale->GetQueryRegistro();
    const int r = FrameRegistroSpallaPrincipale->RigaCorrente();
    // Taken before RicaricaEPosiziona() reloads the list, because the row number refers to the
    // contents it has now. With no current row the id is null and 0 is opened.
    const QVariant id = r >= 0 && r < reg.rowCount() ? reg.value(r, "id_movimento_interno") : QVariant();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_movimento_interno", id);
    ApriPerModifica({id.isNull() ? 0 : Campo(id).asInteger()});
}

void TFormMovimentiInterni::svuotaRighe() {
    // Assigned into the same object, so the pointer held by the grid stays good; the model still
    // has to be told that the contents changed.
    righe_ = mi::righeVuote();
    gridMovimentiInterni->modello()->aggiorna();
}

void TFormMovimentiInterni::righeModificate() {
    gridMovimentiInterni->modello()->aggiorna();
    ImpostaDatiModificati();
}

// ---- the entry fields ----------------------------------------------------------------------------

void TFormMovimentiInterni::CaricaArticolo() {
    Connection& db = ConnessionePrincipale();
    const QString codice = editCodArticolo->text().trimmed();
    articolo_ = mi::leggiArticolo(db, codice);
    editDescArticolo->setText(articolo_.descrizione);
    editCalcoloArticolo->setText(articolo_.trovato ? codice : QString());
    editCalcoloDescrizione->setText(articolo_.descrizione);
    editUnitaMisura->setText(articolo_.unitaMisura);
    if (articolo_.trovato) scegliCodice(editDalMagazzino, articolo_.magazzinoDestinazione);
    cbRevisione->clear();
    for (int rev : mi::revisioniArticolo(db, codice)) cbRevisione->addItem(QString::number(rev), rev);
    // Revisions arrive highest first, so index 0 proposes the newest; an article without revisions
    // gets no selection, which leggiVoce() reads as null.
    cbRevisione->setCurrentIndex(cbRevisione->count() > 0 ? 0 : -1);
    editCalcoloRevisione->setText(cbRevisione->currentText());
    ImageWarning->hide();
    // caricaLotti() adds to this total, so it has to start from zero for each article.
    giacenzaLotti_ = Decimal(0);
    cbLottoArticolo->clear();
    if (articolo_.tracciabile) caricaLotti(codice);
    // Lot and serial exclude each other: a traceable article takes a lot, a traceable one with
    // generaSn takes a serial, and an untraceable one takes neither. The field that does not apply
    // is locked here and emptied below.
    cbLottoArticolo->setEnabled(articolo_.tracciabile && !articolo_.generaSn);
    editSN->setReadOnly(!(articolo_.tracciabile && articolo_.generaSn));
    if (!articolo_.tracciabile || articolo_.generaSn) cbLottoArticolo->setEditText(QString());
    if (!articolo_.tracciabile || !articolo_.generaSn) editSN->clear();
}

void TFormMovimentiInterni::caricaLotti(const QString& codice) {
    lotti_ = giacenze::lottiArticolo(ConnessionePrincipale(), codice);
    for (int r = 0; r < lotti_.rowCount(); ++r) {
        cbLottoArticolo->addItem(lotti_.at(r, "id_lotto_materiale").asString());
        giacenzaLotti_ += lotti_.at(r, "giacenza").asDecimal();
    }
    // The first addItem() selected the first lot. Clearing index and text makes the user name the
    // lot instead of accepting one unnoticed.
    cbLottoArticolo->setCurrentIndex(-1);
    cbLottoArticolo->setEditText(QString());
    aggiornaAvvisoSottoscorta();
}

void TFormMovimentiInterni::aggiornaAvvisoSottoscorta() {
    // Shown when the lots together hold less than the minimum: with a minimum of 10 and lots of 3
    // and 4 the warning appears, with exactly 10 in stock it does not.
    ImageWarning->setVisible(articolo_.tracciabile && articolo_.quantitaMinima > giacenzaLotti_);
}

mi::VoceRiga TFormMovimentiInterni::leggiVoce() const {
    mi::VoceRiga v;
    v.codiceABarre = editCodiceaBarre->text().trimmed();
    v.codiceArticolo = editCodArticolo->text().trimmed();
    v.revisione = cbRevisione->currentIndex() < 0 ? QVariant() : cbRevisione->currentData();
    v.dalMagazzino = codiceScelto(editDalMagazzino);
    v.alMagazzino = codiceScelto(editAlMagazzino);
    // Text that is not a number stops here, before mi::controllaRiga() sees the entry; a readable
    // zero passes this point and is left to those checks.
    if (!mi::leggiQuantita(editQuantita->text(), v.quantita))
        throw EKvaValidation(QStringLiteral("La quantità dell'articolo da movimentare non può essere nulla"));
    v.lotto = cbLottoArticolo->currentText().trimmed();
    v.sn = editSN->text().trimmed();
    v.tracciabile = articolo_.tracciabile;
    v.generaSn = articolo_.generaSn;
    return v;
}

// Turns the entry area into rows. The header is read first because both the checks and the new row
// use it, and a failed check throws before anything is added or cleared, so the user can correct
// the fields.
void TFormMovimentiInterni::InserisciMovimento() {
    leggiTestataDaCampi();
    const mi::VoceRiga voce = leggiVoce();
    mi::controllaRiga(ConnessionePrincipale(), testata_, voce);
    auto opzioni = registroFinestre().servizio<FirmaOpzioniArticolo>(ServizioOpzioniArticolo);
    // Three outcomes with the options window: an exploded article adds one row per component, a
    // plain confirmation adds one row with the quantity chosen there, and a cancelled window adds
    // none.
    if (ckOpzioniAvanzate->isChecked() && opzioni) {
        const OpzioniArticolo scelta = opzioni(this, voce.codiceArticolo);
        if (scelta.ok && scelta.esploso) {
            // Must run before pulisciRiga(), since aggiungiEsploso() reads the warehouses from the
            // entry fields again.
            aggiungiEsploso(scelta);
        } else if (scelta.ok) {
            mi::VoceRiga v = voce;
            v.quantita = scelta.quantita;
            aggiungiVoce(v, editDescArticolo->text(), editUnitaMisura->text());
        }
    } else {
        aggiungiVoce(voce, editDescArticolo->text(), editUnitaMisura->text());
    }
    // Copied because pulisciRiga() resets articolo_, while the shortage test below still needs the
    // article's flag and minimum.
    const mi::Articolo articolo = articolo_;
    pulisciRiga();
    if (articolo.tracciabile) {
        giacenzaLotti_ -= voce.quantita;
        ImageWarning->setVisible(articolo.quantitaMinima > giacenzaLotti_);
    }
    sostituzione_ = false;
}

void TFormMovimentiInterni::aggiungiVoce(const mi::VoceRiga& voce, const QString& descrizione, const QString& unita) {
    // -1 appends. After ModificaRiga() the entry overwrites the grid's current row instead.
    const int riga = sostituzione_ ? gridMovimentiInterni->rigaCorrente() : -1;
    mi::aggiungiRiga(ConnessionePrincipale(), righe_, riga, testata_, voce, descrizione, unita);
    righeModificate();
}

void TFormMovimentiInterni::aggiungiEsploso(const OpzioniArticolo& opzioni) {
    const mi::VoceRiga base = leggiVoce();
    // Each first-level component becomes a row of its own, with its article, revision and
    // quantity, while the warehouses come from the entry fields.
    for (int r = 0; r < opzioni.primoLivello.rowCount(); ++r) {
        mi::VoceRiga v = base;
        v.codiceArticolo = opzioni.primoLivello.at(r, "codice_articolo").asString();
        v.revisione = opzioni.primoLivello.value(r, "revisione_articolo");
        v.quantita = opzioni.primoLivello.at(r, "quantita").asDecimal();
        // The typed lot and serial belong to the parent article and would be wrong on its
        // components.
        v.lotto.clear();
        v.sn.clear();
        // Components are appended even while a row is being edited, because one row cannot be
        // replaced by several.
        mi::aggiungiRiga(ConnessionePrincipale(), righe_, -1, testata_, v,
                         opzioni.primoLivello.at(r, "descrizione_articolo").asString(),
                         opzioni.primoLivello.at(r, "codice_unita_misura").asString());
    }
    righeModificate();
}

// Empties the entry area without touching the rows. sostituzione_ is not reset here, so callers
// clear it themselves; leaving it on would make the next insertion overwrite a row.
void TFormMovimentiInterni::pulisciRiga() {
    for (QLineEdit* e : {editCodiceaBarre, editCodArticolo, editDescArticolo, editSN, editUnitaMisura,
                         editCalcoloArticolo, editCalcoloRevisione, editCalcoloDescrizione})
        e->clear();
    editQuantita->setText("0");
    cbRevisione->clear();
    // The revision and lot lists belong to one article and are emptied. The warehouse lists below
    // are filled once by riempiListe(), so there just the selection is removed.
    cbLottoArticolo->clear();
    editDalMagazzino->setCurrentIndex(-1);
    editAlMagazzino->setCurrentIndex(-1);
    articolo_ = {};
}

// Copies a row back into the entry area. The row itself stays unchanged in righe_ until the next
// insertion replaces it, so giving up the edit loses nothing.
void TFormMovimentiInterni::ModificaRiga(int riga) {
    if (riga < 0 || riga >= righe_.rowCount()) return;
    const QString codice = righe_.at(riga, "codice_articolo").asString();
    editCodArticolo->setText(codice);
    cbRevisione->clear();
    for (int rev : mi::revisioniArticolo(ConnessionePrincipale(), codice))
        cbRevisione->addItem(QString::number(rev), rev);
    scegliCodice(cbRevisione, righe_.value(riga, "revisione_articolo"));
    editDescArticolo->setText(righe_.at(riga, "descrizione_articolo").asString());
    // Set as text because the stored lot need not be among the items of the box.
    cbLottoArticolo->setEditText(righe_.at(riga, "id_lotto_materiale").asString());
    editSN->setText(righe_.at(riga, "sn").asString());
    scegliCodice(editDalMagazzino, righe_.value(riga, "codice_magazzino"));
    scegliCodice(editAlMagazzino, righe_.value(riga, "magazzino_destinazione"));
    editUnitaMisura->setText(righe_.at(riga, "codice_unita_misura").asString());
    // Trailing zeros go and the point becomes a comma, so 12.50 shows as "12,5", a form
    // mi::leggiQuantita() reads back.
    editQuantita->setText(righe_.at(riga, "quantita_movimento").asDecimal().normalized().toString().replace('.', ','));
    editCalcoloArticolo->setText(codice);
    editCalcoloRevisione->setText(cbRevisione->currentText());
    editCalcoloDescrizione->setText(editDescArticolo->text());
    // Makes this the current row, the one aggiungiVoce() looks up when it replaces instead of
    // appending.
    gridMovimentiInterni->impostaRigaCorrente(riga);
    sostituzione_ = true;
}

void TFormMovimentiInterni::EliminaRigaSelezionata() {
    const int riga = gridMovimentiInterni->rigaCorrente();
    if (righe_.isEmpty() || riga < 0) return;
    if (Dlg::MessaggioDlg("Confermi di voler eliminare il movimento selezionato?", Dlg::TipoConferma,
                          Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // Removes the row from memory alone; the stored movement changes when the window is saved,
    // because saving deletes the old rows and writes the current ones.
    righe_.deleteRow(riga);
    righeModificate();
}

// Takes the first dragged line and ignores the others. setText() does not trigger the loading tied
// to typing, so CaricaArticolo() is called explicitly to bring in revisions, lots and the proposed
// warehouse.
bool TFormMovimentiInterni::RilascioArticolo(const PayloadRegistro& payload) {
    if (payload.isEmpty()) return false;
    editCodArticolo->setText(payload.valore(0, "codice_articolo").toString());
    editDescArticolo->setText(payload.valore(0, "descrizione_articolo").toString());
    eseguiProtetto([this] { CaricaArticolo(); });
    return true;
}

bool TFormMovimentiInterni::AggiungiLottoDaPacking(const PayloadRegistro& payload) {
    // Drops from other registers are refused, since the rows below rely on the lot column of the
    // packing list.
    if (payload.registro != QLatin1String("FrameLottiInPacking")) return false;
    leggiTestataDaCampi();
    Connection& db = ConnessionePrincipale();
    const QDateTime adesso = db.adesso();
    for (int i = 0; i < payload.righe.size(); ++i) {
        const QVariant lotto = mi::interoOpzionale(payload.valore(i, "id_lotto_materiale").toString());
        // A packing line without a readable lot number is skipped silently, because the lot is
        // what identifies the goods here.
        if (lotto.isNull()) continue;
        // Rows are appended while the loop runs, so this also catches a lot that occurs twice in
        // the same selection. The message names the lot and the loop goes on with the next one.
        if (righe_.locate("id_lotto_materiale", lotto)) {
            Dlg::MessaggioDlg("Attenzione lotto:" + lotto.toString() + "  gia' inserito!", Dlg::TipoInformazione,
                              Dlg::Ok);
            continue;
        }
        const RowSet l = db.query("SELECT l.codice_articolo, l.revisione_articolo, a.descrizione_articolo,"
                                  " a.codice_unita_misura, l.quantita_lotto, l.codice_commessa"
                                  " FROM lotti_materiale l JOIN articoli a USING (codice_articolo)"
                                  " WHERE l.id_lotto_materiale = :lotto",
                                  {{"lotto", lotto}});
        if (l.isEmpty()) continue;
        // Columns are filled here directly instead of through mi::aggiungiRiga(): article data and
        // quantity come from the lot's own record, not from the quantity shown in the packing
        // list.
        const int r = righe_.appendRow();
        for (const char* c : {"codice_articolo", "revisione_articolo", "descrizione_articolo", "codice_unita_misura",
                              "codice_commessa"})
            righe_.setValue(r, c, l.value(0, c));
        righe_.setValue(r, "id_lotto_materiale", lotto);
        righe_.setValue(r, "quantita_movimento", l.value(0, "quantita_lotto"));
        righe_.setValue(r, "valore", l.value(0, "quantita_lotto"));
        righe_.setValue(r, "data_e_ora", adesso);
        righe_.setValue(r, "codice_causale", testata_.causale.codice);
        // The warehouse is whatever the entry area holds at the moment of the drop. If none is
        // chosen the row is still added, and the check in salvaDati() stops the save.
        righe_.setValue(r, "codice_magazzino", codiceScelto(editDalMagazzino));
        if (testata_.causale.tipo == mi::TipoCausale::Trasferimento)
            righe_.setValue(r, "magazzino_destinazione", codiceScelto(editAlMagazzino));
        righe_.setValue(r, "id_operatore", testata_.idOperatore);
        // Neither 1 nor 2: the warehouses of this row have not been checked yet, which happens
        // when the movement is saved.
        righe_.setValue(r, "controllo", 0);
    }
    righeModificate();
    return true;
}

// ---- the stock calculator ---------------------------------------------------------------------

void TFormMovimentiInterni::chiudiGiacenze() {
    giacenze_ = RowSet();
    gridGiacenze->modello()->aggiorna();
}

void TFormMovimentiInterni::CalcolaGiacenze() {
    // Emptied first, so a failed calculation does not leave the previous article's figures under
    // the new code.
    chiudiGiacenze();
    try {
        const QString rev = editCalcoloRevisione->text().trimmed();
        // An empty revision field is passed on as null, not as revision 0.
        giacenze_ = giacenze::calcolatore(ConnessionePrincipale(), editCalcoloArticolo->text().trimmed(),
                                          rev.isEmpty() ? QVariant() : mi::interoOpzionale(rev));
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore : " + e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
    // Outside the try block, so the grid is refreshed after a failure as well.
    gridGiacenze->modello()->aggiorna();
}
