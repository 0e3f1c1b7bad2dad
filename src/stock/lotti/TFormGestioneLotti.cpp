/*
 * Searches lots by one of four criteria, lists the hits in a grid and lets the user correct the
 * fields of the current row. The grid and the field bindings in legami_ both work on risultato_,
 * so an edit in a field changes the row that salvaDati later hands to lotti::salva. A search
 * replaces the rows of risultato_, and each change of grid row rebinds the fields, the unit labels
 * and the scrap quantity. Edits raise the modified flag and the fgInEdit state; search, save and
 * cancel return the form to fgIniziale. The SQL is left to the lotti functions.
 */
#include "stock/lotti/TFormGestioneLotti.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QLineEdit* gestioneLottiEdit(QWidget* parent, const char* nome, bool solaLettura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(solaLettura);
    return e;
}

// Same contract as gestioneLottiEdit, for dates: the object name equals the member name, and the
// read-only flag goes through the widget's own setter.
KvaEditData* gestioneLottiData(QWidget* parent, const char* nome, bool solaLettura) {
    auto* e = new KvaEditData(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->impostaSolaLettura(solaLettura);
    return e;
}

// The box starts without a parent. Adding the editor and the label to its layout moves them from
// the detail panel into the box, and addRow then gives the box to the panel, so ownership runs
// panel, box, editor.
QWidget* gestioneLottiConUnita(QLineEdit* edit, QLabel* unita) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit, 1);
    l->addWidget(unita);
    return w;
}

}  // namespace

// The steps depend on each other: creaRicerca and creaDettaglio create the widgets that
// collegaCampi binds and the connections use, and legami_ must exist before collegaCampi
// dereferences it.
TFormGestioneLotti::TFormGestioneLotti(QWidget* owner) : TFormGestione(owner) {
    setObjectName(QStringLiteral("TFormGestioneLotti"));
    setWindowTitle(QStringLiteral("FormGestioneLotti"));
    legami_ = new LegameCampi(this);
    // The inherited new, delete and print commands are hidden both as actions and as buttons,
    // because this form only finds and corrects lots.
    for (QAction* a : {actNuovo, actElimina, actStampa}) a->setVisible(false);
    for (QToolButton* b : {btnNuovo, btnElimina, btnStampa}) b->setVisible(false);

    auto* divisore = new QSplitter(Qt::Horizontal, AreaGestione());
    auto* sinistra = new QWidget(divisore);
    auto* colonna = new QVBoxLayout(sinistra);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(creaRicerca());
    gridRisultato = new KvaGriglia(sinistra, QStringLiteral("gridRisultato"));
    // The grid keeps working on this one member. Searches therefore assign new rows into
    // risultato_ instead of giving the grid another row set.
    gridRisultato->impostaRowSet(&risultato_);
    gridRisultato->modello()->impostaColonne({
        {.campo = "id_lotto_materiale", .didascalia = "Lotto", .modificabile = false, .larghezza = 70},
        {.campo = "codice_articolo", .didascalia = "Codice Articolo", .modificabile = false, .larghezza = 110},
        {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 180},
        {.campo = "codice_classe_articolo", .didascalia = "Classe", .modificabile = false, .larghezza = 60},
    });
    colonna->addWidget(gridRisultato, 1);
    divisore->addWidget(creaDettaglio());
    auto* layout = new QVBoxLayout(AreaGestione());
    layout->addWidget(divisore);
    collegaCampi();

    // Handlers reach the database, and lotti functions such as cerca can throw EKvaValidation, so
    // each one runs inside eseguiProtetto and not directly in the slot.
    connect(gridRisultato, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int riga) { eseguiProtetto([this, riga] { rigaFocalizzata(riga); }); });
    connect(btnCerca, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnCercaClick(); }); });
    for (QRadioButton* rb : {rbArticolo, rbLottoArticolo, rbLottoProduzione, rbDataProduzione})
        connect(rb, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { rbClick(); }); });
    // expandedTo takes the larger value per side: a size hint of 1100 x 600 opens the window at
    // 1100 x 640.
    resize(QSize(1000, 640).expandedTo(sizeHint()));
    SetStato(fgInactive);
}

// legami_ is a child object, deleted by the QObject base only after the members of this class are
// gone. Detaching it here keeps it from pointing at a destroyed risultato_ in between.
TFormGestioneLotti::~TFormGestioneLotti() { legami_->impostaRowSet(nullptr); }

// Returns the search box without a parent; the column layout in the constructor adopts it.
QWidget* TFormGestioneLotti::creaRicerca() {
    gbCodificaArticolo = new QGroupBox(QStringLiteral("Codifica Articolo"));
    gbCodificaArticolo->setObjectName(QStringLiteral("gbCodificaArticolo"));
    auto* g = new QGridLayout(gbCodificaArticolo);
    // All four radio buttons share the group box as parent, which makes them mutually exclusive in
    // Qt. None is checked at the start, so RicercaScelta gives Nessuna until the user picks one.
    auto radio = [this](const char* nome, const char* testo) {
        auto* rb = new QRadioButton(QString::fromUtf8(testo), gbCodificaArticolo);
        rb->setObjectName(QString::fromLatin1(nome));
        return rb;
    };
    rbArticolo = radio("rbArticolo", "Codice Articolo");
    rbLottoArticolo = radio("rbLottoArticolo", "Lotto Articolo");
    rbLottoProduzione = radio("rbLottoProduzione", "Lotto Produzione");
    rbDataProduzione = radio("rbDataProduzione", "Data Produzione");
    editCodice = new QComboBox(gbCodificaArticolo);
    editCodice->setObjectName(QStringLiteral("editCodice"));
    editCodice->setEditable(true);
    editLotto = new QComboBox(gbCodificaArticolo);
    editLotto->setObjectName(QStringLiteral("editLotto"));
    editLotto->setEditable(true);
    editLottoProduzione = gestioneLottiEdit(gbCodificaArticolo, "editLottoProduzione", false);
    editDataProduzione = gestioneLottiData(gbCodificaArticolo, "editDataProduzione", false);
    g->addWidget(rbArticolo, 0, 0);
    g->addWidget(editCodice, 0, 1);
    g->addWidget(rbLottoArticolo, 1, 0);
    g->addWidget(editLotto, 1, 1);
    g->addWidget(rbLottoProduzione, 2, 0);
    g->addWidget(editLottoProduzione, 2, 1);
    g->addWidget(rbDataProduzione, 3, 0);
    g->addWidget(editDataProduzione, 3, 1);
    btnCerca = new QPushButton(QStringLiteral("Cerca"), gbCodificaArticolo);
    btnCerca->setObjectName(QStringLiteral("btnCerca"));
    g->addWidget(btnCerca, 4, 1, Qt::AlignRight);
    return gbCodificaArticolo;
}

// Creates the detail editors and returns the panel without a parent; the splitter adopts it. The
// read-only flags here go with the bloccato calls in collegaCampi: a field opened for editing has
// to be changed in both places.
QWidget* TFormGestioneLotti::creaDettaglio() {
    auto* pannello = new QWidget;
    pannello->setObjectName(QStringLiteral("pnlDettaglio"));
    auto* f = new QFormLayout(pannello);
    editIdLotto = gestioneLottiEdit(pannello, "editIdLotto", true);
    editCodiceArticolo = gestioneLottiEdit(pannello, "editCodiceArticolo", false);
    editDescrizioneArticolo = gestioneLottiEdit(pannello, "editDescrizioneArticolo", true);
    editRevisione = gestioneLottiEdit(pannello, "editRevisione", false);
    editTipoArticolo = gestioneLottiEdit(pannello, "editTipoArticolo", true);
    editDataCreazione = gestioneLottiEdit(pannello, "editDataCreazione", true);
    editQtaLotto = gestioneLottiEdit(pannello, "editQtaLotto", false);
    editQtaProdotta = gestioneLottiEdit(pannello, "editQtaProdotta", true);
    lblUMLotto = new QLabel(pannello);
    lblUMLotto->setObjectName(QStringLiteral("lblUMLotto"));
    lblUMProdotta = new QLabel(pannello);
    lblUMProdotta->setObjectName(QStringLiteral("lblUMProdotta"));
    editCodiceCommessa = gestioneLottiEdit(pannello, "editCodiceCommessa", true);
    editCodiceLottoAzienda = gestioneLottiEdit(pannello, "editCodiceLottoAzienda", false);
    editCodiceLottoFornitore = gestioneLottiEdit(pannello, "editCodiceLottoFornitore", false);
    editDataScadenza = gestioneLottiData(pannello, "editDataScadenza", false);
    editDataScadenzaProdotto = gestioneLottiEdit(pannello, "editDataScadenzaProdotto", false);
    editIdDdtIngresso = gestioneLottiEdit(pannello, "editIdDdtIngresso", true);
    editCodiceDdtIngresso = gestioneLottiEdit(pannello, "editCodiceDdtIngresso", true);
    editDataDdtIngresso = gestioneLottiData(pannello, "editDataDdtIngresso", true);
    editCodiceFornitore = gestioneLottiEdit(pannello, "editCodiceFornitore", true);
    editNomeFornitore = gestioneLottiEdit(pannello, "editNomeFornitore", true);
    // This field has no binding in collegaCampi, since its figure is not a column of the lot row;
    // caricaScarti fills it from a separate query.
    editQtaScarti = gestioneLottiEdit(pannello, "editQtaScarti", true);
    memoNoteLotto = new QPlainTextEdit(pannello);
    memoNoteLotto->setObjectName(QStringLiteral("memoNoteLotto"));
    f->addRow(QStringLiteral("ID Lotto"), editIdLotto);
    f->addRow(QStringLiteral("Codice Articolo"), editCodiceArticolo);
    f->addRow(QStringLiteral("Descrizione Articolo"), editDescrizioneArticolo);
    f->addRow(QStringLiteral("Rev"), editRevisione);
    f->addRow(QStringLiteral("Tipo Articolo"), editTipoArticolo);
    f->addRow(QStringLiteral("Data Creazione"), editDataCreazione);
    f->addRow(QStringLiteral("Qtà Lotto"), gestioneLottiConUnita(editQtaLotto, lblUMLotto));
    f->addRow(QStringLiteral("Qtà Prodotta"), gestioneLottiConUnita(editQtaProdotta, lblUMProdotta));
    f->addRow(QStringLiteral("Codice Commessa"), editCodiceCommessa);
    f->addRow(QStringLiteral("Codice Lotto Azienda"), editCodiceLottoAzienda);
    f->addRow(QStringLiteral("Codice Lotto Fornitore"), editCodiceLottoFornitore);
    f->addRow(QStringLiteral("Data Scadenza"), editDataScadenza);
    f->addRow(QStringLiteral("Data Scadenza Prodotto"), editDataScadenzaProdotto);
    f->addRow(QStringLiteral("ID DDT Ingresso"), editIdDdtIngresso);
    f->addRow(QStringLiteral("Codice DDT Ingresso"), editCodiceDdtIngresso);
    f->addRow(QStringLiteral("Data DDT Ingresso"), editDataDdtIngresso);
    f->addRow(QStringLiteral("Codice Fornitore"), editCodiceFornitore);
    f->addRow(QStringLiteral("Nome Fornitore"), editNomeFornitore);
    f->addRow(QStringLiteral("Qtà Scarti"), editQtaScarti);
    f->addRow(QStringLiteral("Note Lotto"), memoNoteLotto);
    return pannello;
}

// Ties each editor to a column name of the rows that lotti::cerca returns. An editable column is
// stored only if the UPDATE in lotti::aggiornamento lists it too, so a new editable field needs
// both.
void TFormGestioneLotti::collegaCampi() {
    LegameCampi& l = *legami_;
    // The lot id and the data of other records are shown, never written.
    const auto fisso = [] { return QStringLiteral("Dato non modificabile"); };
    l.testo(editIdLotto, QStringLiteral("id_lotto_materiale")).bloccato(fisso);
    l.testo(editCodiceArticolo, QStringLiteral("codice_articolo"));
    l.testo(editDescrizioneArticolo, QStringLiteral("descrizione_articolo")).bloccato(fisso);
    l.testo(editRevisione, QStringLiteral("revisione_articolo"));
    l.testo(editTipoArticolo, QStringLiteral("codice_classe_articolo")).bloccato(fisso);
    // The first function formats the value for display, so 5 March 2024 at 14:07:09 reads
    // "05/03/2024 14:07:09". The second hands text back unchanged, with no parsing, which fits a
    // field that is locked.
    l.testo(editDataCreazione, QStringLiteral("data_e_ora_creazione"))
        .convertitore([](const QVariant& v) { return QVariant(v.toDateTime().toString("dd/MM/yyyy HH:mm:ss")); },
                      [](const QVariant& v) { return v; })
        .bloccato(fisso);
    l.decimale(editQtaLotto, QStringLiteral("quantita_lotto"), {}, lblUMLotto);
    l.decimale(editQtaProdotta, QStringLiteral("quantita_prodotta"), {}).bloccato(fisso);
    l.testo(editCodiceCommessa, QStringLiteral("codice_commessa")).bloccato(fisso);
    l.testo(editCodiceLottoAzienda, QStringLiteral("codice_lotto_azienda"));
    l.testo(editCodiceLottoFornitore, QStringLiteral("codice_lotto_fornitore"));
    l.data(editDataScadenza, QStringLiteral("data_scadenza"));
    // The product expiry is bound as plain text to its own column, apart from the real date in
    // data_scadenza above; editing one does not change the other here.
    l.testo(editDataScadenzaProdotto, QStringLiteral("data_scadenza_string"));
    l.testo(editIdDdtIngresso, QStringLiteral("id_ddt_ingresso")).bloccato(fisso);
    l.testo(editCodiceDdtIngresso, QStringLiteral("bolla_ingresso")).bloccato(fisso);
    l.data(editDataDdtIngresso, QStringLiteral("data_bolla_ingresso")).bloccato(fisso);
    l.testo(editCodiceFornitore, QStringLiteral("codice_fornitore")).bloccato(fisso);
    l.testo(editNomeFornitore, QStringLiteral("fornitore")).bloccato(fisso);
    l.testoLungo(memoNoteLotto, QStringLiteral("note_lotto_materiale"));
    // Connected once for the whole form: a change in any bound field arrives at the same handler,
    // whichever row is bound at that moment.
    connect(legami_, &LegameCampi::modificato, this, [this] { queryRisultatoRicercaAfterEdit(); });
}

// ---- search ------------------------------------------------------------------------------

lotti::Ricerca TFormGestioneLotti::RicercaScelta() const {
    // The order of the tests does not matter, as at most one button can be checked.
    if (rbArticolo->isChecked()) return lotti::Ricerca::Articolo;
    if (rbLottoArticolo->isChecked()) return lotti::Ricerca::LottoArticolo;
    if (rbLottoProduzione->isChecked()) return lotti::Ricerca::LottoProduzione;
    if (rbDataProduzione->isChecked()) return lotti::Ricerca::DataProduzione;
    return lotti::Ricerca::Nessuna;
}

// Refills a list without losing what the user typed. Column 0 of the rows is the code, kept as
// item data, and column 1 the text after the dash, so the queries behind it must keep that column
// order.
void TFormGestioneLotti::caricaLookup(QComboBox* combo, const RowSet& righe) {
    const QString testo = combo->currentText();
    combo->clear();
    for (int r = 0; r < righe.rowCount(); ++r)
        combo->addItem(righe.value(r, 0).toString() + QStringLiteral(" - ") + righe.value(r, 1).toString(),
                       righe.value(r, 0));
    // Adding the first entry to an empty combo box selects it and overwrites the edit text. The
    // selection is cleared first and the saved text put back last; the other way round, clearing
    // would wipe the text.
    combo->setCurrentIndex(-1);
    combo->setEditText(testo);
}

// Leaves only the editor of the chosen criterion enabled. The two lists are read again at each
// click, so they follow the database. The slot hangs on clicked, which setChecked does not emit:
// checking a button from code changes the criterion but neither enables editors nor loads lists.
void TFormGestioneLotti::rbClick() {
    const lotti::Ricerca scelta = RicercaScelta();
    editCodice->setEnabled(scelta == lotti::Ricerca::Articolo);
    editLotto->setEnabled(scelta == lotti::Ricerca::LottoArticolo);
    editLottoProduzione->setEnabled(scelta == lotti::Ricerca::LottoProduzione);
    editDataProduzione->setEnabled(scelta == lotti::Ricerca::DataProduzione);
    if (scelta == lotti::Ricerca::Articolo) caricaLookup(editCodice, lotti::articoliAttivi(ConnessionePrincipale()));
    if (scelta == lotti::Ricerca::LottoArticolo)
        caricaLookup(editLotto, lotti::lottiConArticolo(ConnessionePrincipale()));
}

QVariant TFormGestioneLotti::valoreRicerca() const {
    // A look-up gives the code of the entry chosen, else the text typed.
    auto codice = [](const QComboBox* c) {
        // With an entry "A100 - Vite" in the list, that full text gives its item data "A100".
        // Typing just "A100" matches no entry, so the trimmed text itself is the value. A partial
        // "A100 - Vi" is also passed on as typed.
        const int i = c->findText(c->currentText());
        return i >= 0 ? c->itemData(i) : QVariant(c->currentText().trimmed());
    };
    switch (RicercaScelta()) {
    case lotti::Ricerca::Articolo: return codice(editCodice);
    case lotti::Ricerca::LottoArticolo: return codice(editLotto);
    // The text is passed on untrimmed, unlike the look-ups above.
    case lotti::Ricerca::LottoProduzione: return editLottoProduzione->text();
    case lotti::Ricerca::DataProduzione: return editDataProduzione->data();
    case lotti::Ricerca::Nessuna: break;
    }
    return {};
}

// With no criterion chosen the query is skipped and only the flag and the state are reset. With a
// missing value the user gets a message, and the list, the flag and the state stay as they were.
void TFormGestioneLotti::btnCercaClick() {
    const lotti::Ricerca scelta = RicercaScelta();
    if (scelta != lotti::Ricerca::Nessuna) {
        const QVariant valore = valoreRicerca();
        if (lotti::valoreMancante(valore)) {
            KvaMessageDialog::MessaggioDlg(lotti::messaggioValoreMancante(scelta),
                                           KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
            return;
        }
        // The query fills a local row set first: if it throws, the old list and its bindings are
        // still whole.
        RowSet nuovo = lotti::cerca(ConnessionePrincipale(), scelta, valore);
        // The fields are bound to a row of risultato_, so they are released before its rows are
        // replaced.
        legami_->impostaRowSet(nullptr);
        risultato_ = std::move(nuovo);
        gridRisultato->modello()->aggiorna();
        // Binds the fields again after the release above and refreshes units and scrap for the new
        // list, also when it is empty.
        rigaFocalizzata(gridRisultato->rigaCorrente());
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Moves the detail panel to a row. An index outside the list, such as -1 for no current row, binds
// no row set and passes 0 as the row; carica and the label updates still run, so the units of the
// previous row do not linger.
void TFormGestioneLotti::rigaFocalizzata(int riga) {
    legami_->impostaRowSet(riga >= 0 && riga < risultato_.rowCount() ? &risultato_ : nullptr, std::max(riga, 0));
    legami_->carica();
    const QString unita = riga >= 0 && riga < risultato_.rowCount()
                              ? risultato_.at(riga, QStringLiteral("codice_unita_misura")).asString()
                              : QString();
    lblUMLotto->setText(unita);
    lblUMProdotta->setText(unita);
    caricaScarti();
}

// Works on the grid's current row, not on an index from the caller, and uses an empty job order
// when there is none. The query groups its sum, so a job order without matching rows gives an
// empty set and a blank field; otherwise the first row is shown.
void TFormGestioneLotti::caricaScarti() {
    const int riga = gridRisultato->rigaCorrente();
    const QString commessa = riga >= 0 && riga < risultato_.rowCount()
                                 ? risultato_.at(riga, QStringLiteral("codice_commessa")).asString()
                                 : QString();
    scarti_ = lotti::scarti(ConnessionePrincipale(), commessa);
    editQtaScarti->setText(scarti_.isEmpty() ? QString() : scarti_.at(0, QStringLiteral("quantita_scarti")).asString());
}

void TFormGestioneLotti::queryRisultatoRicercaAfterEdit() {
    // Filling the fields from a row can also report changes. Without this test, just moving
    // through the grid would mark the form as modified.
    if (legami_->caricando()) return;
    ImpostaDatiModificati();
    SetStato(fgInEdit);
}

// ---- save and cancel -------------------------------------------------------------------------

void TFormGestioneLotti::salvaDati() {
    // Comes before the save because lotti::salva sees only risultato_: a value still sitting in an
    // open editor would not be in the rows it writes.
    legami_->confermaEditorAttivo();
    // The previous setting is remembered and restored on both ways out, so a grid whose repainting
    // was already off stays off.
    const bool aggiornamenti = gridRisultato->updatesEnabled();
    gridRisultato->setUpdatesEnabled(false);
    try {
        lotti::salva(ConnessionePrincipale(), risultato_);
    } catch (...) {
        gridRisultato->setUpdatesEnabled(aggiornamenti);
        // Passing the error on skips the two resets below: the form stays marked as modified and
        // the edits remain in risultato_ for another try.
        throw;
    }
    gridRisultato->setUpdatesEnabled(aggiornamenti);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The rows are restored first, because carica and the grid refresh both read from them. The flag
// and the state are reset last, once fields and grid show the restored values.
void TFormGestioneLotti::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    risultato_.cancelUpdates();
    legami_->carica();
    gridRisultato->modello()->aggiorna();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}
