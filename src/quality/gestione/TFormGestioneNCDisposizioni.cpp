// The panels "Disposizioni", "Valutazioni" and "Giacenza Articolo" of the
// focused non-conformity: new, executed and deleted dispositions, the
// evaluation with "Chiudi NC", the report's stock.
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "core/Immagini.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "quality/gestione/DisposizioniNC.h"
#include "quality/gestione/TFormGestioneNC.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace gnc = gestioneNC;

namespace {

// Builds a column from the five settings used throughout these panels. It is returned by value, so
// a caller can still add a lookup or a display format to its copy, but must do so before handing
// the copy to impostaColonne.
ColonnaGriglia tfgdColonna(const QString& campo, const QString& didascalia, int larghezza, bool modificabile,
                           TipoDato tipo) {
    return colonnaGriglia(campo, didascalia, larghezza, {.modificabile = modificabile, .tipo = tipo});
}

// Both warehouse columns show code and name, but each passes its own list. Every call makes a new
// lookup object around the shared list, so the list itself is not duplicated.
std::shared_ptr<LookupGriglia> tfgdMagazzini(const std::shared_ptr<ListaLookup>& lista) {
    return std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = lista, .colonne = {{"codice_magazzino", "Codice"}, {"nome_magazzino", "Nome Magazzino"}}});
}

// Finds a disposition again by its id after a save, when an old row index or row set pointer may
// no longer hold. Ids are compared as text, so an integer 4 matches a "4" held in another variant
// type: with ids 1, 2, 4 the answer is row 2. A null row set or an id that is gone gives -1.
int tfgdRigaDi(const RowSet* righe, const QVariant& idDisposizione) {
    for (int i = 0; righe && i < righe->rowCount(); ++i)
        if (Campo(righe->value(i, "id_disposizione")).asString() == Campo(idDisposizione).asString()) return i;
    return -1;
}

// A panel's body scrolls inside its dock, so the docks never make the
// window larger than the screen.
void tfgdNelDock(QDockWidget* dock, QWidget* corpo) {
    auto* scorrimento = new QScrollArea(dock);
    scorrimento->setFrameShape(QFrame::NoFrame);
    // Without this the scroll area would leave the body at its own size, and the stretching grids
    // and notes would not follow the dock when it is resized.
    scorrimento->setWidgetResizable(true);
    scorrimento->setWidget(corpo);
    dock->setWidget(scorrimento);
}

QPushButton* tfgdPulsante(QWidget* genitore, const char* nome, const QString& testo) {
    auto* b = new QPushButton(testo, genitore);
    b->setObjectName(nome);
    return b;
}

}  // namespace

// ---- building -------------------------------------------------------------------------------

void TFormGestioneNC::creaDisposizioni(QDockWidget* dock) {
    // Needs the non-conformity grid, the disposition binding and the lookup lists to exist
    // already: the panel borrows the grid's detail grid and binds its fields to those lists. The
    // columns come first, then the delegate, which needs the position of "effettuata" among them,
    // then the callbacks and signals.
    auto* corpo = new QWidget(dock);
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(4, 2, 4, 2);
    auto* pulsanti = new QHBoxLayout;
    btnNuovaDisposizione = tfgdPulsante(corpo, "btnNuovaDisposizione", "Nuova Disposizione");
    btnEseguiDisposizione = tfgdPulsante(corpo, "btnEseguiDisposizione", "Esegui Disposizione");
    btnEliminaDisposizione = tfgdPulsante(corpo, "btnEliminaDisposizione", "Elimina Disposizione");
    btnCreaBollaRiparazione = tfgdPulsante(corpo, "btnCreaBollaRiparazione", "Crea Bolla per Riparazione");
    btnCreaBollaRiparazione->setVisible(false);
    for (QPushButton* b : {btnNuovaDisposizione, btnEseguiDisposizione, btnEliminaDisposizione, btnCreaBollaRiparazione})
        pulsanti->addWidget(b);
    editRespDisposizioni = new QComboBox(corpo);
    editRespDisposizioni->setObjectName("editRespDisposizioni");
    editRespDisposizioni->setMinimumContentsLength(16);
    labelRespDisposizioni = new QLabel(corpo);
    labelRespDisposizioni->setObjectName("labelRespDisposizioni");
    auto* lResp = new QLabel("Resp. Disposizioni", corpo);
    pulsanti->addSpacing(12);
    pulsanti->addWidget(lResp);
    pulsanti->addWidget(editRespDisposizioni);
    pulsanti->addWidget(labelRespDisposizioni, 1);
    v->addLayout(pulsanti);

    memoNoteAzione = new QPlainTextEdit(corpo);
    memoNoteAzione->setObjectName("memoNoteAzione");
    memoNoteAzione->setMaximumHeight(50);
    memoNoteDisposizione = new QPlainTextEdit(corpo);
    memoNoteDisposizione->setObjectName("memoNoteDisposizione");
    memoNoteDisposizione->setMaximumHeight(50);
    auto* lAzione = new QLabel("Note Analisi", corpo);
    auto* lNote = new QLabel("Note Disposizione", corpo);
    auto* note = new QVBoxLayout;
    note->setSpacing(1);
    for (QWidget* w : std::initializer_list<QWidget*>{lAzione, memoNoteAzione, lNote, memoNoteDisposizione})
        note->addWidget(w);
    note->addStretch(1);
    auto* corpoGriglia = new QHBoxLayout;
    v->addLayout(corpoGriglia, 1);
    legamiDisposizione_->lookup(editRespDisposizioni, "responsabile_disposizione", responsabili_, lResp);
    legamiDisposizione_->testoLungo(memoNoteAzione, "note_azione", lAzione);
    legamiDisposizione_->testoLungo(memoNoteDisposizione, "note_disposizione", lNote);

    // The non-conformity grid's detail grid, shown here: it always holds the
    // focused row's dispositions.
    gridDisposizioni = gridNC->dettaglio();
    // In Qt a widget given a new parent becomes hidden, hence the explicit show() below. The grid
    // stays the detail of gridNC and only its place on screen changes.
    gridDisposizioni->setParent(corpo);
    gridDisposizioni->setObjectName("gridDisposizioni");
    gridDisposizioni->show();
    corpoGriglia->addWidget(gridDisposizioni, 3);
    corpoGriglia->addLayout(note, 1);
    ColonnaGriglia incaricato = tfgdColonna("incaricato", "Incaricato", 70, true, TipoDato::Intero);
    incaricato.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = incaricati_, .colonne = {{"id_operatore", "ID"}, {"nome", "Nome"}}});
    // The two warehouse columns draw on different lists: the origin offers magazziniNC_, the
    // destination magazziniNonNC_. Swapping them would offer the wrong warehouses without any
    // error here.
    ColonnaGriglia provenienza = tfgdColonna("codice_magazzino_provenienza", "MAG Provenienza", 90, true, TipoDato::Testo);
    provenienza.lookup = tfgdMagazzini(magazziniNC_);
    ColonnaGriglia destinazione =
        tfgdColonna("codice_magazzino_destinazione", "MAG Destinazione", 90, true, TipoDato::Testo);
    destinazione.lookup = tfgdMagazzini(magazziniNonNC_);
    ColonnaGriglia fase = tfgdColonna("fase_destinazione", "Fase Dest.", 60, true, TipoDato::Intero);
    // The list is asked for through a function, because the phases depend on the focused
    // non-conformity. The row index passed in is ignored: all the dispositions shown belong to
    // that same non-conformity and share its phases.
    fase.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.listaDellaRiga = [this](int) { return fasiDellaRiga(); }, .colonne = {{"fase", "Fase"}}});
    ColonnaGriglia quantita = tfgdColonna("quantita", QString::fromUtf8("Q.tà"), 60, true, TipoDato::Decimale);
    quantita.formato.maschera = ",0.####";
    ColonnaGriglia articolo =
        tfgdColonna("codice_articolo_destinazione", "Codice Articolo Destinazione", 130, true, TipoDato::Testo);
    articolo.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = articoli_, .colonne = {{"codice_articolo", "Codice Articolo"}, {"descrizione_articolo", "Descrizione"}}});
    ColonnaGriglia revisione = tfgdColonna("revisione_articolo_destinazione", "Rev", 40, true, TipoDato::Intero);
    revisione.lookup = revisioniDisposizioni_.lookup();
    ColonnaGriglia esecuzione = tfgdColonna("data_ora_esecuzione", "Data Esecuzione", 110, false, TipoDato::DataOra);
    esecuzione.formato.formatoData = "dd/MM/yyyy HH:mm";
    // Executed or not is read from its icon and name, not from a check box.
    ColonnaGriglia eseguita = tfgdColonna("effettuata", "Eseguita", 100, false, TipoDato::Booleano);
    eseguita.casella = false;
    KvaRowSetModel* m = gridDisposizioni->modello();
    m->impostaColonne({tfgdColonna("id_disposizione", "ID", 35, false, TipoDato::Intero),
                       tfgdColonna("data_disposizione", "Data", 75, false, TipoDato::Data),
                       tfgdColonna("descrizione_azione", "Descrizione", 200, true, TipoDato::Testo),
                       tfgdColonna("scadenza", "Scadenza", 80, true, TipoDato::Data), incaricato, esecuzione, provenienza,
                       destinazione, fase, quantita, eseguita, articolo, revisione});
    // Looks the row set up at each call instead of capturing it, because moving to another
    // non-conformity changes which set holds the dispositions. It dereferences the result, so it
    // may only be called for a row that is on show.
    const auto effettuata = [this](int r) { return Campo(Disposizioni()->value(r, "effettuata")).asBoolean(); };
    gridDisposizioni->vista()->setItemDelegateForColumn(
        m->colonnaDi("effettuata"),
        new DelegatoCalcolato(
            [effettuata](int r) { return effettuata(r) ? QStringLiteral("Eseguita") : QStringLiteral("Non Eseguita"); },
            [effettuata](int r) {
                return effettuata(r) ? immagini::Condivisa(immagini::Completato)
                                     : QApplication::style()->standardIcon(QStyle::SP_DialogNoButton);
            },
            gridDisposizioni->vista()));
    // Gives first values to a row the model appends, including the one requested by
    // AggiungiDisposizione. The id prepared there is picked up in this callback.
    m->impostaNuovaRiga([this](RowSet& righe, int riga) { valoriNuovaRigaDisposizione(righe, riga); });
    m->impostaModificabilita([this](int riga, int colonna) { return disposizioneModificabile(riga, colonna); });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    // Follow-up work for an edited cell, such as finding the latest revision, can query the
    // database, so it runs inside eseguiProtetto like the button actions.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        eseguiProtetto([=, this] { cellaDisposizioneModificata(riga, campo); });
    });
    connect(gridDisposizioni, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraDisposizione(); });
    // This path adds a row through AggiungiDisposizione alone: the confirmation, the proposal and
    // the values taken from the previous disposition belong to NuovaDisposizione.
    gridDisposizioni->impostaAggiuntaConInsert([this] { eseguiProtetto([this] { AggiungiDisposizione(); }); },
                                               "descrizione_azione");
    // The bound row set of the panel goes before the rows it points at.
    connect(gridNC->modello(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { legamiDisposizione_->impostaRowSet(nullptr); });
    connect(gridNC->modello(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { legamiDisposizione_->impostaRowSet(nullptr); });
    // A field of the panel has changed the bound row without going through the grid's model. The
    // grid is therefore told to refresh that row, and the name beside the responsible person's
    // code is looked up again.
    connect(legamiDisposizione_, &LegameCampi::modificato, this, [this] {
        const int riga = RigaDisposizioneCorrente();
        if (riga >= 0) {
            gridDisposizioni->modello()->rigaCambiata(riga);
            mostraNomeOperatore(labelRespDisposizioni, responsabili_,
                                Disposizioni()->value(riga, "responsabile_disposizione"));
        }
        modificato();
    });

    connect(btnNuovaDisposizione, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { NuovaDisposizione(); }); });
    connect(btnEseguiDisposizione, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { EseguiDisposizione(); }); });
    connect(btnEliminaDisposizione, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { EliminaDisposizione(); }); });
    tfgdNelDock(dock, corpo);
}

void TFormGestioneNC::creaValutazioni(QDockWidget* dock) {
    auto* corpo = new QWidget(dock);
    auto* h = new QHBoxLayout(corpo);
    h->setContentsMargins(4, 2, 4, 2);
    // The number sets a minimum width, not a limit on the text: 8 makes the field at least as wide
    // as eight zeros in its current font.
    auto edit = [corpo](const char* nome, int caratteri) {
        auto* e = new QLineEdit(corpo);
        e->setObjectName(nome);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(caratteri, u'0')));
        return e;
    };
    memoNoteValutazione = new QTextEdit(corpo);
    memoNoteValutazione->setObjectName("memoNoteValutazione");
    CollegaRichEdit(memoNoteValutazione);
    editTempoImpiegato = edit("editTempoImpiegato", 8);
    ckAzionePreventiva = new QCheckBox("Necessita Azione C/P", corpo);
    ckAzionePreventiva->setObjectName("ckAzionePreventiva");
    cbValutazione = new QComboBox(corpo);
    cbValutazione->setObjectName("cbValutazione");
    // The empty first entry lets the user take an evaluation back; the handler below stores it as
    // null, not as an empty string. The other two texts are stored exactly as shown, so rewording
    // an entry also changes the value written to new data.
    cbValutazione->addItems({QString(), "Soddisfacente", "Non Soddisfacente"});
    editRespValutazioni = new QComboBox(corpo);
    editRespValutazioni->setObjectName("editRespValutazioni");
    editRespValutazioni->setMinimumContentsLength(16);
    labelRespValutazioni = new QLabel(corpo);
    labelRespValutazioni->setObjectName("labelRespValutazioni");
    editCostoMP = edit("editCostoMP", 10);
    editCostoMO = edit("editCostoMO", 10);
    editAltriCosti = edit("editAltriCosti", 10);
    editDataValutazione = new KvaEditData(corpo);
    editDataValutazione->setObjectName("editDataValutazione");
    editCodiceStatistico1 = edit("editCodiceStatistico1", 12);
    editCodiceStatistico2 = edit("editCodiceStatistico2", 12);
    editCodiceStatistico3 = edit("editCodiceStatistico3", 12);
    btnChiudiNC = tfgdPulsante(corpo, "btnChiudiNC", "Chiudi NC");

    auto* note = new QVBoxLayout;
    note->setSpacing(1);
    note->addWidget(new QLabel("Note di Valutazione", corpo));
    note->addWidget(memoNoteValutazione, 1);
    h->addLayout(note, 2);
    // Three columns of labelled fields.
    auto colonna = [h] {
        auto* f = new QFormLayout;
        f->setVerticalSpacing(2);
        h->addLayout(f);
        return f;
    };
    // Adds the row and returns its caption, so that one expression can place the field and pass
    // its label to the binding.
    auto riga = [corpo](QFormLayout* f, const QString& testo, QWidget* campo) {
        auto* l = new QLabel(testo, corpo);
        f->addRow(l, campo);
        return l;
    };
    QFormLayout* a = colonna();
    // A form row takes a single field widget, so the combo box and the name label share this
    // container. The binding below still goes to the combo box, while the caption belongs to the
    // row of the container.
    auto* responsabile = new QWidget(corpo);
    auto* r = new QHBoxLayout(responsabile);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(editRespValutazioni);
    r->addWidget(labelRespValutazioni, 1);
    legamiRiga_->lookup(editRespValutazioni, "responsabile_valutazione", valutatori_,
                        riga(a, "Resp. Valutazioni", responsabile));
    // This combo box is not bound through legamiRiga_, and neither is the rich text note. Their
    // handlers below write to the focused row themselves, so they need their own checks for a
    // missing row and for loading in progress.
    riga(a, "Valutazione", cbValutazione);
    legamiRiga_->data(editDataValutazione, "data_valutazione", riga(a, "Data Valutazione", editDataValutazione));
    legamiRiga_->decimale(editTempoImpiegato, "tempo_impiegato", "#,##0.##",
                          riga(a, "Tempo (in giorni)", editTempoImpiegato));
    QFormLayout* b = colonna();
    legamiRiga_->decimale(editCostoMP, "costo_materiali", "#,##0.00", riga(b, "Costo MP", editCostoMP));
    legamiRiga_->decimale(editCostoMO, "costo_manodopera", "#,##0.00", riga(b, "Costo MO", editCostoMO));
    legamiRiga_->decimale(editAltriCosti, "costo_altre_voci", "#,##0.00", riga(b, "Altri Costi", editAltriCosti));
    b->addRow(ckAzionePreventiva);
    legamiRiga_->booleano(ckAzionePreventiva, "richiesta_azione_preventiva");
    QFormLayout* c = colonna();
    legamiRiga_->testo(editCodiceStatistico1, "codice_statistico_1", riga(c, "Codice Statistico 1", editCodiceStatistico1));
    legamiRiga_->testo(editCodiceStatistico2, "codice_statistico_2", riga(c, "Codice Statistico 2", editCodiceStatistico2));
    legamiRiga_->testo(editCodiceStatistico3, "codice_statistico_3", riga(c, "Codice Statistico 3", editCodiceStatistico3));
    c->addRow(QString(), btnChiudiNC);

    // The activated signal comes from a choice by the user, not from code that sets the index. It
    // also comes when the same entry is chosen again, so that too marks the report as modified.
    connect(cbValutazione, &QComboBox::activated, this, [this] {
        const int riga = RigaNCCorrente();
        if (riga < 0 || caricando_) return;
        const QString testo = cbValutazione->currentText();
        NonConformita().setValue(riga, "valutazione", testo.isEmpty() ? QVariant() : QVariant(testo));
        modificato();
    });
    connect(memoNoteValutazione, &QTextEdit::textChanged, this, [this] {
        const int riga = RigaNCCorrente();
        // Unlike activated, textChanged also fires when code fills the editor. Without the
        // caricando_ test, showing a row would write its note back and mark the report as
        // modified.
        if (riga < 0 || caricando_) return;
        // Emptiness is judged on the plain text because toHtml() returns a whole document even for
        // an empty editor. Two blanks are therefore stored as null, while "ok" is stored as HTML
        // with its formatting.
        const bool vuoto = memoNoteValutazione->toPlainText().trimmed().isEmpty();
        NonConformita().setValue(riga, "note_valutazione", vuoto ? QVariant() : QVariant(memoNoteValutazione->toHtml()));
        modificato();
    });
    connect(btnChiudiNC, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { ChiudiNC(); }); });
    tfgdNelDock(dock, corpo);
}

void TFormGestioneNC::creaGiacenza(QDockWidget* dock) {
    auto* corpo = new QWidget(dock);
    auto* v = new QVBoxLayout(corpo);
    btnCalcolaGiacenza = tfgdPulsante(corpo, "btnCalcolaGiacenza", "Calcola Giacenza");
    auto* riga = new QHBoxLayout;
    riga->addWidget(btnCalcolaGiacenza);
    riga->addStretch(1);
    v->addLayout(riga);
    gridGiacenza = new KvaGriglia(corpo, "gridGiacenza");
    ColonnaGriglia quantita = tfgdColonna("giacenza", "Giacenza", 80, false, TipoDato::Decimale);
    quantita.formato.maschera = ",0.####";
    gridGiacenza->modello()->impostaColonne(
        {tfgdColonna("codice_articolo", "Codice Articolo", 120, false, TipoDato::Testo),
         tfgdColonna("nome_magazzino", "Nome Magazzino", 160, false, TipoDato::Testo),
         tfgdColonna("magazzino_non_conformi", "Mag NC", 50, false, TipoDato::Booleano), quantita,
         tfgdColonna("codice_unita_misura", "UM", 40, false, TipoDato::Testo),
         colonnaGriglia("codice_magazzino", "Codice Magazzino", 60, {.visibile = false})});
    // The grid receives the address of the window's own row set, so that member must stay in place
    // for as long as the grid uses it.
    gridGiacenza->impostaRowSet(&giacenza_);
    v->addWidget(gridGiacenza, 1);
    connect(btnCalcolaGiacenza, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { CalcolaGiacenza(); }); });
    tfgdNelDock(dock, corpo);
}

// ---- the focused disposition ------------------------------------------------------------------

void TFormGestioneNC::mostraDisposizione() {
    // Points the panel at the focused row of the detail grid. The index is checked against the row
    // count, since the current row may not exist in the set now shown. Binding comes before
    // loading, because carica() works on the bound row. With no valid row the binding is cleared,
    // the fields become read-only and the name is looked up for a null code.
    RowSet* d = gridDisposizioni->rowSet();
    const int riga = gridDisposizioni->rigaCorrente();
    const bool c = d && riga >= 0 && riga < d->rowCount();
    legamiDisposizione_->impostaRowSet(c ? d : nullptr, c ? riga : 0);
    legamiDisposizione_->carica();
    legamiDisposizione_->impostaSolaLettura(!c);
    mostraNomeOperatore(labelRespDisposizioni, responsabili_, c ? d->value(riga, "responsabile_disposizione") : QVariant());
}

std::shared_ptr<ListaLookup> TFormGestioneNC::fasiDellaRiga() {
    // Chooses the phase list from the focused non-conformity: the job order wins, the processing
    // id is used only when there is no job order, and with neither there is no list. A row with
    // both therefore offers only the phases of its job order.
    const int riga = RigaNCCorrente();
    if (riga < 0) return nullptr;
    const QVariant commessa = NonConformita().value(riga, "codice_commessa");
    const QVariant lavorazione = NonConformita().value(riga, "id_lavorazione");
    Connection& db = ConnessionePrincipale();
    if (!gnc::vuoto(commessa)) {
        // The prefix keeps the two kinds of key apart in one cache: job order 12 is stored under
        // "C12" and processing 12 under "L12". The reference points into the hash, so the list
        // created on the next line is kept there and later calls reuse it until fasi_ is cleared.
        auto& lista = fasi_["C" + Campo(commessa).asString()];
        if (!lista) lista = ListaLookup::crea(db, gnc::SqlFasiCommessa, "fase", "fase", {{"codice_commessa", commessa}});
        return lista;
    }
    if (gnc::vuoto(lavorazione)) return nullptr;
    auto& lista = fasi_["L" + Campo(lavorazione).asString()];
    if (!lista) lista = ListaLookup::crea(db, gnc::SqlFasiLavorazione, "fase", "fase", {{"id_lavorazione", lavorazione}});
    return lista;
}

// An executed disposition keeps what its movements were made of.
bool TFormGestioneNC::disposizioneModificabile(int riga, int colonna) const {
    // Rows that are not executed, and indexes outside the set, are not restricted here. On an
    // executed row only the description and the deadline stay editable, so a newly added column is
    // locked there unless it is named below.
    const RowSet* d = gridDisposizioni->rowSet();
    if (!d || riga < 0 || riga >= d->rowCount() || !Campo(d->value(riga, "effettuata")).asBoolean()) return true;
    const QString campo = gridDisposizioni->modello()->colonna(colonna).campo;
    return campo == "descrizione_azione" || campo == "scadenza";
}

void TFormGestioneNC::valoriNuovaRigaDisposizione(RowSet& righe, int riga) {
    const QVariantMap nc = gnc::valoriRiga(NonConformita(), RigaNCCorrente());
    // A prepared id is used once and then cleared, otherwise the next appended row would receive
    // the same number. If 3 was prepared, this row gets 3; a later row without a prepared id draws
    // its own from ProssimaDisposizione. The test is on isValid(), not on the number.
    const int id = idDisposizionePreparato_.isValid()
                       ? idDisposizionePreparato_.toInt()
                       : gnc::ProssimaDisposizione(ConnessionePrincipale(), righe, nc.value("id_nc_rilevata"));
    idDisposizionePreparato_ = QVariant();
    gnc::ValoriNuovaDisposizione(righe, riga, nc, id);
}

void TFormGestioneNC::cellaDisposizioneModificata(int riga, const QString& campo) {
    RowSet* d = gridDisposizioni->rowSet();
    // Values set while a report is loading must not trigger these follow-ups, or a stored revision
    // would be replaced by the article's latest one.
    if (caricando_ || !d || riga < 0 || riga >= d->rowCount()) return;
    if (campo == "codice_articolo_destinazione") {
        // The chosen article's highest revision, its list read again.
        revisioniDisposizioni_.carica(d->at(riga, "codice_articolo_destinazione").asString());
        // Choosing an article overwrites whatever revision was there. The value goes straight into
        // the row set, so the rigaCambiata call at the end is what makes the grid show it.
        d->setValue(riga, "revisione_articolo_destinazione",
                    gnc::UltimaRevisione(ConnessionePrincipale(), d->value(riga, "codice_articolo_destinazione")));
    } else if (campo == "incaricato" && d->indexOf("nome_incaricato") >= 0) {
        d->setValue(riga, "nome_incaricato", incaricati_->descrizioneDi(d->value(riga, "incaricato")));
    }
    gridDisposizioni->modello()->rigaCambiata(riga);
}

gestioneNC::ChiaveDisposizione TFormGestioneNC::chiaveDisposizione(int riga) const {
    // The row must exist: neither Disposizioni() nor the index is checked here. Build the key
    // after any save and just before using it, because a save can change the report's number and
    // version; both callers first find the row again by its id.
    const RowSet* d = Disposizioni();
    return {.idRnc = idRnc_,
            .versioneRapporto = rapporto_.testata.isEmpty() ? QVariant() : rapporto_.testata.value(0, "versione"),
            .idNcRilevata = d->value(riga, "id_nc_rilevata"),
            .idDisposizione = d->value(riga, "id_disposizione")};
}

// ---- dispositions -------------------------------------------------------------------------------

int TFormGestioneNC::AggiungiDisposizione() {
    RowSet* d = Disposizioni();
    // The model appends to the set the detail grid is showing. If that is not the focused row's
    // set, the new disposition would land under another non-conformity, so nothing is added and -1
    // is returned.
    if (!d || Testata().isEmpty() || gridDisposizioni->rowSet() != d) return -1;
    // The id is drawn before the row exists, so if the query fails no half-filled row is left in
    // the grid. The append then calls valoriNuovaRigaDisposizione, which consumes it.
    idDisposizionePreparato_ =
        gnc::ProssimaDisposizione(ConnessionePrincipale(), *d, NonConformita().value(RigaNCCorrente(), "id_nc_rilevata"));
    const int riga = gridDisposizioni->modello()->aggiungiRiga();
    gridDisposizioni->impostaRigaCorrente(riga);
    return riga;
}

void TFormGestioneNC::NuovaDisposizione() {
    const int rigaNc = RigaNCCorrente();
    if (NonConformita().rowCount() == 0 || rigaNc < 0) return;
    const QVariantMap nc = gnc::valoriRiga(NonConformita(), rigaNc);
    if (Campo(nc.value("chiusa")).asBoolean()) {
        Dlg::MessaggioDlg(gnc::MessaggioNCChiusa, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    // The proposal is worked out before the question, so an error raised there reaches the user
    // before any confirmation and before a row is added.
    const gnc::PropostaDisposizione proposta = gnc::ProponiDisposizione(ConnessionePrincipale(), nc);
    if (Dlg::MessaggioDlg(QString::fromUtf8("Si Stà per Inserire una Nuova Disposizione per IL Rapporto di NC nr. ") +
                              QString::number(idRnc_) + ". Continuare ?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    RowSet* d = Disposizioni();
    // The current disposition is copied before the append, because afterwards the focus is on the
    // new row and its values could no longer be read as the previous ones.
    const QVariantMap precedente = d ? gnc::valoriRiga(*d, RigaDisposizioneCorrente()) : QVariantMap();
    const int riga = AggiungiDisposizione();
    if (riga < 0) return;
    fasi_.clear();   // the phase list is read again for the new disposition
    gnc::CompilaNuovaDisposizione(*d, riga, nc, proposta, ConnessionePrincipale().oggi(), precedente);
    // The new row took the focus before these values were written, so both the grid row and the
    // panel are refreshed; otherwise the panel could go on showing the first defaults.
    gridDisposizioni->modello()->rigaCambiata(riga);
    mostraDisposizione();
    ImpostaDatiModificati();
}

void TFormGestioneNC::EseguiDisposizione() {
    RowSet* d = Disposizioni();
    int riga = RigaDisposizioneCorrente();
    if (!d || d->rowCount() == 0 || riga < 0) return;
    // The ids are kept instead of the row index, because saving can replace the rows. They serve
    // to find the disposition again below and to restore the focus after the reload.
    const QVariant nc = idNcRilevataCorrente();
    const QVariant id = d->value(riga, "id_disposizione");
    // The whole report first, with its checks.
    if (DatiModificati()) Salva();
    d = Disposizioni();
    riga = tfgdRigaDi(d, id);
    // Ends quietly if the disposition is gone or the report still has its provisional number,
    // since the execution needs a stored report to work on.
    if (riga < 0 || idRnc_ <= 0 || idRnc_ == gnc::RapportoProvvisorio) return;
    const QVariantMap disposizione = gnc::valoriRiga(*d, riga);
    // The result is not used, so a refusal can only arrive as an exception, which stops the method
    // before the question is asked.
    gnc::ControllaEsecuzione(disposizione);
    if (Campo(disposizione.value("effettuata")).asBoolean()) throw EKvaValidation(gnc::MessaggioGiaEffettuata);
    // Asked before the unit of work opens, so no lock waits on the answer.
    if (Dlg::MessaggioDlg("Viene eseguita la Disposizione per il RNC nr. " + QString::number(idRnc_) +
                              ". Continuare ?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        throw EKvaValidation(gnc::MessaggioAnnullata);
    const gnc::EsitoEsecuzione esito =
        gnc::EseguiDisposizione(ConnessionePrincipale(), chiaveDisposizione(riga), ConnessionePrincipale().adesso());
    // Reloads before the final message, so the executed state is already on screen, with the same
    // non-conformity and disposition in focus, when the user reads that no movements were made.
    ricaricaDopoScrittura(nc, id);
    if (esito == gnc::EsitoEsecuzione::SenzaMovimenti)
        Dlg::MessaggioDlg(gnc::MessaggioSenzaMovimenti, Dlg::TipoInformazione, Dlg::Ok);
}

void TFormGestioneNC::EliminaDisposizione() {
    RowSet* d = Disposizioni();
    int riga = RigaDisposizioneCorrente();
    if (!d || riga < 0) return;
    if (d->stato(riga) == RowSet::Stato::Inserita) {   // never stored: it just goes
        gridDisposizioni->modello()->eliminaRiga(riga);
        return;
    }
    const QVariant nc = idNcRilevataCorrente();
    const QVariant id = d->value(riga, "id_disposizione");
    // The question appears only for an executed disposition: for any other stored row the first
    // condition is false and the dialog is never opened.
    if (Campo(d->value(riga, "effettuata")).asBoolean() &&
        Dlg::MessaggioDlg(QString::fromUtf8("Si Desidera Eliminare la disposizione N° ") + Campo(id).asString(),
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // The delete is written at once: the other pending changes are saved first.
    if (!ModificheApplicate()) return;
    // Applying the pending changes may have replaced the row set, so both the pointer and the
    // index are fetched again before the key is built.
    d = Disposizioni();
    riga = tfgdRigaDi(d, id);
    if (riga < 0) return;
    try {
        gnc::EliminaDisposizione(ConnessionePrincipale(), chiaveDisposizione(riga));
    } catch (const EKvaError& e) {
        QString testo;
        Dlg::EstraiTestoErrore(e.messaggio(), testo);
        Dlg::MessaggioDlg("Impossibile Eliminare la disposizione  \r" + testo, Dlg::TipoErrore, Dlg::Ok);
        // After a failed delete there is no reload, so the row and the focus stay as they are.
        return;
    }
    // Only the non-conformity is passed for refocusing, because the disposition just deleted can
    // no longer be found.
    ricaricaDopoScrittura(nc, QVariant());
}

// ---- evaluation and stock ----------------------------------------------------------------------

void TFormGestioneNC::ChiudiNC() {
    const int riga = RigaNCCorrente();
    if (riga < 0) return;
    // A value still being typed is not yet in the row. It is committed first, so the closing check
    // sees what the user sees.
    legamiRiga_->confermaEditorAttivo();
    gnc::ControllaChiusura(gnc::valoriRiga(NonConformita(), riga));
    // Reached only if the check raised no exception. This marks the row as closed in the grid's
    // data; the method itself does not save the report.
    gridNC->modello()->scrivi(riga, "chiusa", true);
}

void TFormGestioneNC::CalcolaGiacenza() {
    if (idRnc_ <= 0 || idRnc_ == gnc::RapportoProvvisorio) {
        // Without a stored report there is no number to query by. The grid is emptied so that it
        // does not keep showing the stock of a report viewed earlier.
        gridGiacenza->modello()->sostituisci(RowSet());
        return;
    }
    // The query receives only the connection and the report number, so rows still pending in the
    // window do not count until the report is saved.
    gridGiacenza->modello()->sostituisci(gnc::GiacenzaRapporto(ConnessionePrincipale(), idRnc_));
}
