// TFormIngressoMaterialiDiretto: "Elenco Ingressi" and its corrections,
// "Attributi Lotto", "Conferma Ingresso" and the exit.
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "purchasing/ingresso_materiali/ElencoIngressi.h"
#include "purchasing/ingresso_materiali/TFormIngressoMaterialiDiretto.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace ingresso_materiali;
namespace mdg = KvaMessageDialog;

namespace {

// Keeps the lower half of the window in step with the focused line of the rows grid. Focusing a
// line runs CaricaElencoIngressi, which chooses the list's layout from the article's traceability
// kind, queries its entries and ends in CaricaAttributiLotto for the focused lot. tipoElenco_ and
// elencoPerLotto_ are set there and steer the corrections, so they must describe what
// elencoIngressi_ holds. Deleting and cloning build a key from the focused entry, leave the
// database work to the functions of namespace ingresso_materiali and then reload.
// modificaAttributi_ gates the attribute writes; bloccata_, set by the confirmation, stops
// deletion and entry.
QString testoErroreElenco(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The focused line of the rows grid, with or without a note row behind it
// (a direct receipt's lines have only movements).
struct LineaElenco {
    // True when a row is focused and its article code is not blank; otherwise the list is left
    // empty.
    bool presente = false;
    QString articolo;
    QVariant revisione;     // null: none
    // Decides only whether "Attributi Lotto" is shown. The list's layout comes from
    // TipoTracciabilita instead.
    bool tracciabile = false;
};

// Reads the focused row straight from Righe(), so it must be called again after CaricaRighe: the
// row index and the values may have changed.
LineaElenco lineaElenco(const TFormIngressoMaterialiDiretto& f) {
    LineaElenco l;
    const int r = f.gridRighe->rigaCorrente();
    if (r < 0 || r >= f.Righe().rowCount()) return l;
    l.articolo = f.Righe().at(r, "codice_articolo").asString();
    l.presente = !l.articolo.trimmed().isEmpty();
    const QVariant revisione = f.Righe().value(r, "revisione_articolo");
    // A negative revision counts as none, just like a null one: -1 leaves `revisione` null, while
    // 0 is kept as revision 0.
    if (!revisione.isNull() && Campo(revisione).asInteger() >= 0) l.revisione = Campo(revisione).asInteger();
    l.tracciabile = f.Righe().at(r, "tracciabile").asBoolean();
    return l;
}

}  // namespace

// Builds the widgets and connections once and returns the container for the caller to place. The
// columns are not set here, because they depend on the focused line.
QWidget* TFormIngressoMaterialiDiretto::creaElencoIngressi() {
    auto* contenitore = new QWidget(AreaGestione());
    contenitore->setObjectName("panelElencoIngressi");
    auto* h = new QHBoxLayout(contenitore);
    h->setContentsMargins(0, 0, 0, 0);

    auto* elenco = new QGroupBox("Elenco Ingressi", contenitore);
    elenco->setObjectName("gbElencoIngressi");
    auto* he = new QHBoxLayout(elenco);
    gridElencoIngressi = new KvaGriglia(elenco, "gridElencoIngressi");
    // The entries are corrected only through the toolbar actions, never by typing in the grid.
    gridElencoIngressi->modello()->impostaSolaLettura(true);
    // The grid holds the address of the member, so reloading fills elencoIngressi_ itself and
    // never swaps in another row set.
    gridElencoIngressi->impostaRowSet(&elencoIngressi_);
    navBarElencoIngressi = new TFrameNavBarGriglia(elenco);
    navBarElencoIngressi->setObjectName("navBarElencoIngressi");
    navBarElencoIngressi->ImpostaGriglia(gridElencoIngressi);
    navBarElencoIngressi->ImpostaTitoloStampa("Elenco Ingressi");
    // The bar's own add and delete are hidden because removing an entry needs the traceability
    // kind and its key, which EliminaIngresso supplies.
    navBarElencoIngressi->nbiAggiungi->setVisible(false);
    navBarElencoIngressi->nbiElimina->setVisible(false);
    // Turns one of the bar's auxiliary actions into a named command. The handler is a pointer to
    // member captured by value, since the lambda outlives this call, and it runs inside
    // eseguiProtetto like the other slots here.
    auto voce = [this](int i, const char* nome, const QString& testo, void (TFormIngressoMaterialiDiretto::*gestore)()) {
        QAction* a = navBarElencoIngressi->nbiAusiliario[size_t(i)];
        a->setObjectName(nome);
        a->setText(testo);
        navBarElencoIngressi->nbgRighe->aggiungiVoce(a);
        connect(a, &QAction::triggered, this, [this, gestore] { eseguiProtetto([this, gestore] { (this->*gestore)(); }); });
        return a;
    };
    nbiEliminaIngresso = voce(0, "nbiEliminaIngresso", "Elimina", &TFormIngressoMaterialiDiretto::EliminaIngresso);
    nbiEtichettaIngresso = voce(1, "nbiEtichettaIngresso", "Etichetta", &TFormIngressoMaterialiDiretto::EtichettaIngresso);
    nbiClonaIngresso = voce(2, "nbiClonaIngresso", "Clona", &TFormIngressoMaterialiDiretto::ClonaIngresso);
    he->addWidget(navBarElencoIngressi);
    he->addWidget(gridElencoIngressi, 1);
    h->addWidget(elenco, 3);

    panelAttributiLotto = new QGroupBox("Attributi Lotto", contenitore);
    panelAttributiLotto->setObjectName("panelAttributiLotto");
    auto* va = new QVBoxLayout(panelAttributiLotto);
    auto* pulsanti = new QHBoxLayout;
    btnAbilitaModificaAttributi = new QPushButton("Abilita Modifica", panelAttributiLotto);
    btnAbilitaModificaAttributi->setObjectName("btnAbilitaModificaAttributi");
    btnEliminaAttributoLotto = new QPushButton("Elimina", panelAttributiLotto);
    btnEliminaAttributoLotto->setObjectName("btnEliminaAttributoLotto");
    btnEliminaAttributoLotto->setEnabled(false);
    pulsanti->addWidget(btnAbilitaModificaAttributi);
    pulsanti->addWidget(btnEliminaAttributoLotto);
    pulsanti->addStretch();
    va->addLayout(pulsanti);
    gridAttributiLotto = new QTableWidget(0, 3, panelAttributiLotto);
    gridAttributiLotto->setObjectName("gridAttributiLotto");
    gridAttributiLotto->setHorizontalHeaderLabels({"Codice Attributo", "Valore", "UM"});
    gridAttributiLotto->horizontalHeader()->setStretchLastSection(true);
    gridAttributiLotto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridAttributiLotto->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Installed on the viewport because that is the widget of an item view that receives the drop
    // events. RilascioAttributiLotto still refuses the drop while editing is off.
    new RilascioRegistro(gridAttributiLotto->viewport(),
                         [this](const PayloadRegistro& p) { return RilascioAttributiLotto(p); },
                         {"FrameRegistroSpallaAttributi"});
    va->addWidget(gridAttributiLotto);
    h->addWidget(panelAttributiLotto, 2);
    // Stays hidden until CaricaElencoIngressi meets a line flagged as traceable.
    panelAttributiLotto->hide();

    connect(btnAbilitaModificaAttributi, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { AbilitaModificaAttributi(); }); });
    connect(btnEliminaAttributoLotto, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { EliminaAttributoLotto(); }); });
    // itemChanged also fires when code changes a cell, so only the value column in edit mode is
    // written. Row and text are copied out first, so that the protected call does not depend on
    // the item still existing.
    connect(gridAttributiLotto, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!modificaAttributi_ || item->column() != 1) return;
        const int riga = item->row();
        const QString valore = item->text();
        eseguiProtetto([this, riga, valore] { ModificaValoreAttributo(riga, valore); });
    });

    actConfermaIngresso = new QAction("Conferma Ingresso", this);
    actConfermaIngresso->setObjectName("btnConfermaIngresso");
    // Placed just before the exit action, so the two ways of leaving a direct receipt, confirming
    // and suspending, sit side by side.
    barraGestione->insertAction(actEsci, actConfermaIngresso);
    connect(actConfermaIngresso, &QAction::triggered, this, [this] { eseguiProtetto([this] { ConfermaIngresso(); }); });

    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int) { eseguiProtetto([this] { CaricaElencoIngressi(); }); });
    // isHidden() tells whether the panel itself was hidden; isVisible() would also be false while
    // the window is not yet shown, and the first load would be skipped.
    connect(gridElencoIngressi, &KvaGriglia::rigaCorrenteCambiata, this, [this](int) {
        if (!panelAttributiLotto->isHidden()) eseguiProtetto([this] { CaricaAttributiLotto(); });
    });
    return contenitore;
}

// Returns an invalid QVariant when no entry is focused or the index no longer fits the row set.
// Callers rely on that to recognise "no lot".
QVariant TFormIngressoMaterialiDiretto::valoreElenco(const QString& campo) const {
    const int riga = gridElencoIngressi->rigaCorrente();
    if (riga < 0 || riga >= elencoIngressi_.rowCount()) return {};
    return elencoIngressi_.value(riga, campo);
}

// Reloads everything that depends on the focused line, in a fixed order: toolbar, kind and layout,
// entries, columns, attributes. Without a focused article the list is emptied and shown in the
// per-article layout.
void TFormIngressoMaterialiDiretto::CaricaElencoIngressi() {
    // Mode and lock decide the toolbar whatever line is focused.
    actConfermaIngresso->setVisible(!DaAreaIngresso());
    actConfermaIngresso->setEnabled(!DaAreaIngresso() && !bloccata_);
    // "Sospendi" appears only for a direct receipt not yet confirmed, which can be left and taken
    // up again; in the other cases leaving is a plain exit.
    actEsci->setText(DaAreaIngresso() || bloccata_ ? "&Esci" : "Sospendi");
    nbiEliminaIngresso->setEnabled(!bloccata_);

    if (bloccata_) BloccaInserimento();   // focusing a line enables the entry panel again

    const LineaElenco riga = lineaElenco(*this);
    // The grid is detached before the row set is replaced and attached again once rows and columns
    // agree. Otherwise the model could read rows that are being swapped, or match them with the
    // columns of the other layout.
    gridElencoIngressi->impostaRowSet(nullptr);
    elencoIngressi_ = RowSet();
    // Must be set before the query: the kind selects both the loader and the columns, and it is
    // read again later by EliminaIngresso, EtichettaIngresso and ClonaIngresso.
    tipoElenco_ = riga.presente ? TipoTracciabilita(riga.articolo) : NonTracciato;
    elencoPerLotto_ = ingresso_materiali::ElencoPerLotto(tipoElenco_);
    // Without a saved delivery note (id 0 or less) there is nothing to query, yet the layout below
    // is still applied.
    if (riga.presente && IdDDT() > 0) {
        Connection& db = ConnessionePrincipale();
        elencoIngressi_ = elencoPerLotto_ ? CaricaElencoPerLotto(db, IdDDT(), riga.articolo, riga.revisione)
                                          : CaricaElencoPerArticolo(db, IdDDT(), riga.articolo, riga.revisione);
    }
    if (elencoPerLotto_) {
        gridElencoIngressi->modello()->impostaColonne({
            colonnaGriglia("id_lotto_materiale", "Id Lotto Ingresso", 80),
            colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 100),
            colonnaGriglia("codice_magazzino", "Mag.", 50),
            colonnaGriglia("quantita_lotto", "Qtà", 60),
            colonnaGriglia("sn", "sn", 50),
            colonnaGriglia("codice_unita_misura", "UM", 35),
            colonnaGriglia("qta_acquisto", "Qta (Acq)", 60),
            colonnaGriglia("um_acquisto", "UM (Acq)", 45),
            colonnaGriglia("data_scadenza", "Scadenza", 80),
            colonnaGriglia("codice_articolo", "Codice Articolo", 100, {.visibile = false}),
            colonnaGriglia("revisione_articolo", "Rev.", 40, {.visibile = false}),
            colonnaGriglia("descrizione_articolo", "Descrizione", 150, {.visibile = false}),
            colonnaGriglia("locazione", "Locazione", 80, {.visibile = false}),
        });
    } else {
        gridElencoIngressi->modello()->impostaColonne({
            colonnaGriglia("codice_magazzino", "Mag.", 50),
            colonnaGriglia("quantita_movimento", "Q.tà", 70),
            colonnaGriglia("codice_unita_misura", "UM", 35),
            colonnaGriglia("qta_acquisto", "Qta (Acq)", 70),
            colonnaGriglia("um_acquisto", "UM (Acq)", 45),
            colonnaGriglia("id_movimento_interno", "Id Movimento", 70, {.visibile = false}),
        });
    }
    gridElencoIngressi->impostaRowSet(&elencoIngressi_);
    panelAttributiLotto->setVisible(riga.tracciabile);
    // Called even when the panel is hidden, so the attributes of the previously focused lot do not
    // linger in the table.
    CaricaAttributiLotto();
}

// Deletes the focused entry after a question. A refusal leaves everything as it is; after the
// attempt both grids are reloaded whether it worked or not.
void TFormIngressoMaterialiDiretto::EliminaIngresso() {
    const int riga = gridElencoIngressi->rigaCorrente();
    if (riga < 0 || riga >= elencoIngressi_.rowCount() || bloccata_) return;
    if (mdg::MessaggioDlg(DomandaEliminaIngresso, mdg::TipoConferma, mdg::Si | mdg::No) != mdg::EsitoSi) return;
    // The key is collected before any reload. Lot and serial number are filled only in the per-lot
    // layout; in the other they stay null and the movement id identifies the entry.
    VoceIngresso voce;
    voce.idDDT = IdDDT();
    voce.codiceArticolo = lineaElenco(*this).articolo;
    voce.idMovimentoInterno = valoreElenco("id_movimento_interno").toInt();
    voce.idLotto = elencoPerLotto_ ? valoreElenco("id_lotto_materiale") : QVariant();
    voce.sn = elencoPerLotto_ ? valoreElenco("sn") : QVariant();
    try {
        // The namespace must be spelled out: inside the class the bare name finds the member
        // function, which hides the free one. The same holds for the other calls qualified this
        // way.
        ingresso_materiali::EliminaIngresso(ConnessionePrincipale(), tipoElenco_, voce);
    } catch (const std::exception& e) {
        // The two layouts report a failure with different texts and icons. The exception stops
        // here, so the reloads below still run.
        if (elencoPerLotto_)
            mdg::MessaggioDlg(ErroreOperazione + testoErroreElenco(e), mdg::TipoInformazione, mdg::Ok);
        else
            mdg::MessaggioDlg(ErroreEliminaIngresso + testoErroreElenco(e), mdg::TipoAttenzione, mdg::Ok);
    }
    // The rows come first because their totals and focus feed the list. The list is then loaded
    // explicitly, since a focus that stays on the same line need not signal a change.
    CaricaRighe();
    CaricaElencoIngressi();
}

void TFormIngressoMaterialiDiretto::EtichettaIngresso() {
    const int riga = gridElencoIngressi->rigaCorrente();
    if (riga < 0 || riga >= elencoIngressi_.rowCount()) return;
    const LineaElenco linea = lineaElenco(*this);
    DatiEtichetta dati;
    dati.codiceArticolo = linea.articolo;
    // The label data express "no revision" as -1, where LineaElenco uses null.
    dati.revisione = linea.revisione.isNull() ? -1 : linea.revisione.toInt();
    dati.idDDT = IdDDT();
    dati.quantita = Campo(valoreElenco("quantita_movimento")).asDecimal();
    dati.anteprima = ckPreviewEtichetta->isChecked();
    // The kind decides both the label type and the value that identifies it: type 1 has no id and
    // passes -1, type 2 takes the lot id, type 3 the serial number. The remaining kind has no such
    // value in its list, so it goes through a step built from the panel.
    switch (tipoElenco_) {
    case NonTracciato:
        ingresso_materiali::StampaEtichetta(1, -1, dati);
        break;
    case Lotti:
        ingresso_materiali::StampaEtichetta(2, valoreElenco("id_lotto_materiale").toInt(), dati);
        break;
    case NumeriSerie:
        ingresso_materiali::StampaEtichetta(3, valoreElenco("sn").toInt(), dati);
        break;
    default: {
        VoceIngresso voce;
        voce.idDDT = IdDDT();
        voce.codiceArticolo = linea.articolo;
        voce.quantita = dati.quantita;
        PassoIngresso passo = PassoCorrente(linea.articolo, editMagazzini->currentText(), dati.revisione,
                                            Decimal(1), dati.quantita, QString());
        // Set again after PassoCorrente, so that the reprint carries the revision of the focused
        // line whatever the step holds for it.
        passo.revisione = dati.revisione;
        RistampaLottoNonTracciato(ConnessionePrincipale(), voce, passo, dati);
    }
    }
}

// Repeats the focused entry as a new step with the same article, warehouse and quantity. Only lots
// received without tracing can be cloned; for other kinds a message is shown and nothing is
// written.
void TFormIngressoMaterialiDiretto::ClonaIngresso() {
    const int riga = gridElencoIngressi->rigaCorrente();
    if (riga < 0 || riga >= elencoIngressi_.rowCount()) return;
    if (tipoElenco_ != LottiNonTracciati) {
        mdg::MessaggioDlg(FunzioneNonAbilitata, mdg::TipoInformazione, mdg::Ok);
        return;
    }
    VoceIngresso voce;
    voce.idDDT = IdDDT();
    voce.codiceArticolo = lineaElenco(*this).articolo;
    voce.codiceMagazzino = valoreElenco("codice_magazzino").toString();
    voce.quantita = Campo(valoreElenco("quantita_movimento")).asDecimal();
    try {
        // Warehouse and quantity come from the entry, not from the entry panel. The characteristic
        // is passed as 1 and the revision as -1; the rest is whatever PassoCorrente takes from the
        // panel.
        const PassoIngresso passo = PassoCorrente(voce.codiceArticolo, voce.codiceMagazzino, -1, Decimal(1),
                                                  voce.quantita, QString());
        ingresso_materiali::ClonaIngresso(ConnessionePrincipale(), tipoElenco_, voce, passo);
    } catch (const std::exception& e) {
        mdg::MessaggioDlg(ErroreIngresso + testoErroreElenco(e), mdg::TipoErrore, mdg::Ok);
        return;
    }
    // Reached only on success. Besides the rows, the entry panel is realigned with the focused
    // line.
    CaricaRighe();
    RigaFocalizzata();
}

void TFormIngressoMaterialiDiretto::CaricaAttributiLotto() {
    // Filling the cells would emit itemChanged, and in edit mode each value just read would be
    // written back to the database. The blocker lasts until the method returns.
    const QSignalBlocker blocco(gridAttributiLotto);
    gridAttributiLotto->setRowCount(0);
    attributiLotto_ = RowSet();
    // In the per-article layout an entry has no lot, so the lot is forced to null and the table
    // stays empty.
    const QVariant lotto = elencoPerLotto_ ? valoreElenco("id_lotto_materiale") : QVariant();
    if (lotto.isNull() || !lotto.isValid()) return;
    attributiLotto_ = ingresso_materiali::CaricaAttributiLotto(ConnessionePrincipale(), lotto.toInt());
    gridAttributiLotto->setRowCount(attributiLotto_.rowCount());
    for (int r = 0; r < attributiLotto_.rowCount(); ++r) {
        int c = 0;
        for (const char* campo : {"codice_attributo", "valore_attributo", "codice_unita_misura"}) {
            auto* item = new QTableWidgetItem(attributiLotto_.at(r, campo).asString());
            // Only the value column can be typed in, and only in edit mode. The flag is fixed when
            // the cell is built, so a change of mode needs a reload.
            if (c != 1 || !modificaAttributi_) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            gridAttributiLotto->setItem(r, c++, item);
        }
    }
}

// The flag is flipped first because everything after it reads the new state, including the final
// reload that rebuilds the cells with or without the editable flag. The button names what the next
// press will do.
void TFormIngressoMaterialiDiretto::AbilitaModificaAttributi() {
    modificaAttributi_ = !modificaAttributi_;
    btnAbilitaModificaAttributi->setText(modificaAttributi_ ? "Disabilita Modifica" : "Abilita Modifica");
    btnEliminaAttributoLotto->setEnabled(modificaAttributi_);
    gridAttributiLotto->setEditTriggers(modificaAttributi_ ? QAbstractItemView::AllEditTriggers
                                                           : QAbstractItemView::NoEditTriggers);
    gridAttributiLotto->setStyleSheet(modificaAttributi_ ? "QTableWidget { background: #fff8d0; }" : QString());
    CaricaAttributiLotto();
}

// Does nothing outside edit mode, without a focused lot or with an empty code. The attribute is
// stored without a value, to be typed afterwards in its cell.
void TFormIngressoMaterialiDiretto::AggiungiAttributoLotto(const QString& CodiceAttributo) {
    const QVariant lotto = elencoPerLotto_ ? valoreElenco("id_lotto_materiale") : QVariant();
    if (!modificaAttributi_ || lotto.isNull() || !lotto.isValid() || CodiceAttributo.isEmpty()) return;
    ingresso_materiali::InserisciAttributoLotto(ConnessionePrincipale(), lotto.toInt(), CodiceAttributo, QString());
    CaricaAttributiLotto();
}

// The return value says whether the drop was meant for this table, not whether rows were added:
// with no lot focused it is still true, though AggiungiAttributoLotto skips each row.
bool TFormIngressoMaterialiDiretto::RilascioAttributiLotto(const PayloadRegistro& Payload) {
    if (!modificaAttributi_ || Payload.registro != FrameRegistroSpallaAttributi->objectName()) return false;
    for (int r = 0; r < Payload.righe.size(); ++r) AggiungiAttributoLotto(Payload.valore(r, "codice_attributo").toString());
    return true;
}

// Riga indexes both the table and attributiLotto_, so the two must keep the same order; the
// attribute code is taken from the row set.
void TFormIngressoMaterialiDiretto::ModificaValoreAttributo(int Riga, const QString& Valore) {
    const QVariant lotto = valoreElenco("id_lotto_materiale");
    if (!modificaAttributi_ || Riga < 0 || Riga >= attributiLotto_.rowCount() || !lotto.isValid()) return;
    ingresso_materiali::ModificaAttributoLotto(ConnessionePrincipale(), lotto.toInt(),
                                               attributiLotto_.at(Riga, "codice_attributo").asString(), Valore);
    // Updated only after the database write has succeeded. There is no reload here, as it would
    // rebuild the cells while the edited one is still being handled.
    attributiLotto_.setValue(Riga, "valore_attributo", Valore);
}

void TFormIngressoMaterialiDiretto::EliminaAttributoLotto() {
    const int riga = gridAttributiLotto->currentRow();
    const QVariant lotto = valoreElenco("id_lotto_materiale");
    if (!modificaAttributi_ || riga < 0 || riga >= attributiLotto_.rowCount() || !lotto.isValid()) return;
    // Kept before the question, so the attribute deleted is the one named in it.
    const QString codice = attributiLotto_.at(riga, "codice_attributo").asString();
    if (mdg::MessaggioDlg(DomandaEliminaAttributo(codice), mdg::TipoConferma, mdg::Si | mdg::No) != mdg::EsitoSi)
        return;
    ingresso_materiali::EliminaAttributoLotto(ConnessionePrincipale(), lotto.toInt(), codice);
    CaricaAttributiLotto();
}

// Closes a direct receipt. Calls from the intake area, after a confirmation or without a saved
// note are ignored.
void TFormIngressoMaterialiDiretto::ConfermaIngresso() {
    if (DaAreaIngresso() || bloccata_ || IdDDT() <= 0) return;
    try {
        ingresso_materiali::ConfermaIngresso(ConnessionePrincipale(), IdDDT());
    } catch (const std::exception& e) {
        // Nothing was written: the receipt stays open for another try.
        mdg::MessaggioDlg(testoErroreElenco(e), mdg::TipoErrore, mdg::Ok);
        return;
    }
    // The lock precedes the reload: if that moves the focus, CaricaElencoIngressi runs and must
    // already find bloccata_ set, or it would offer the confirmation again.
    BloccaInserimento();
    CaricaRighe();
    ricaricaDDTChiamante();
}

// Can be called repeatedly with the same result, which CaricaElencoIngressi does at each load of a
// locked receipt.
void TFormIngressoMaterialiDiretto::BloccaInserimento() {
    bloccata_ = true;
    // The list type is written out because the widgets are of different classes and the compiler
    // could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{
             editCodiceArticolo, cbRevisione, ckMarca, editCostruttore, editQuantita, editMagazzini, editNumeroColli,
             cbDataScadenza, editDataScadenza, ckStampaEtichetta, ckPreviewEtichetta, editSN, panelCliente,
             panelFornitore, panelNonConformita, panelAttributi, btnInserisci})
        if (w) w->setEnabled(false);
    nbiEliminaIngresso->setEnabled(false);
    actConfermaIngresso->setEnabled(false);
    actEsci->setText("&Esci");
}

// The window that opened this one is known only as a QWidget. It is reloaded if its meta-object
// lists RicaricaDDT(int), so there the method has to be a slot or invokable with exactly that
// signature; any other parent is skipped.
void TFormIngressoMaterialiDiretto::ricaricaDDTChiamante() {
    QWidget* chiamante = parentWidget();
    if (!chiamante || chiamante->metaObject()->indexOfMethod("RicaricaDDT(int)") < 0) return;
    // A direct connection runs the reload before this call returns, while this window and its note
    // id still exist.
    QMetaObject::invokeMethod(chiamante, "RicaricaDDT", Qt::DirectConnection, Q_ARG(int, IdDDT()));
}

// A failed reload of the caller is only reported: the base exit stands outside the try, so the
// error cannot keep the window open.
void TFormIngressoMaterialiDiretto::actEsciExecute() {
    try {
        ricaricaDDTChiamante();
    } catch (const std::exception& e) {
        mdg::MessaggioDlg("Errore :" + testoErroreElenco(e), mdg::TipoInformazione, mdg::Ok);
    }
    TFormGestione::actEsciExecute();
}
