/*
 * Drives the batch creation of invoices from a window: the parameters choose period and customer,
 * one button loads the DDTs and orders to bill, the user ticks what to include, and another button
 * runs the creation and enables the follow-up buttons. The shared state is selezione_: the
 * customers' grid works directly on its table, while the two nested grids show copies whose rows
 * remember where they came from, so ticks can be written back. Loading comes before creation,
 * hence the create button starts disabled. Clicks and edits run inside eseguiProtetto.
 */
#include "invoicing/creazione/TFormCreazioneFatture.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace cf = creazioneFatture;

namespace {

// PostgreSQL type oids for date, text and int4, needed because these row sets are built in memory
// and not by a query.
constexpr unsigned OidData = 1082, OidTesto = 25, OidIntero = 23;
const QString ColonnaRigaSelezione = QStringLiteral("riga_selezione");

// The rows of `da` that `tieni` keeps, each with the row it came from, so an
// edit of the copy reaches the selection.
RowSet righeDellaSelezione(const RowSet& da, const std::function<bool(int)>& tieni) {
    // The extra column goes last, so the source's columns keep their indexes in the copy and can
    // be copied by position.
    std::vector<RowSet::Colonna> colonne = da.colonne();
    colonne.push_back(RowSet::Colonna{ColonnaRigaSelezione, OidIntero});
    RowSet copia(std::move(colonne));
    for (int r = 0; r < da.rowCount(); ++r) {
        if (!tieni(r)) continue;
        const int n = copia.appendRow();
        for (int c = 0; c < da.columnCount(); ++c) copia.setValue(n, c, da.value(r, c));
        // The index is the row in `da`, not in the copy: if rows 2 and 5 are kept, copy rows 0 and
        // 1 carry 2 and 5. It holds only while the source is neither reordered nor replaced.
        copia.setValue(n, ColonnaRigaSelezione, r);
    }
    return copia;
}

// Compares the values as text, so two variants of different types match when they print alike, and
// a null variant equals an empty string.
bool stessoValore(const RowSet& a, int ra, const RowSet& b, int rb, const char* colonna) {
    return a.value(ra, colonna).toString() == b.value(rb, colonna).toString();
}

// Shared by the customers' and the DDT grids, so both tick columns carry the field name their edit
// handlers test for.
ColonnaGriglia colonnaDaFatturare() {
    return colonnaGriglia("da_fatturare", "Da Fatturare", 80, {.modificabile = true, .tipo = TipoDato::Booleano});
}

}  // namespace

TFormCreazioneFatture::TFormCreazioneFatture(QWidget* owner)
    : TFormGestione(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormCreazioneFatture");
    setWindowTitle("Creazione Fatture");
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    legami_ = new LegameCampi(this);
    auto* layout = new QVBoxLayout(AreaGestione());
    // creaParametri hands its panel over by object name only: the findChild below depends on
    // "pnlParametri" staying the same in both places.
    creaParametri();
    layout->addWidget(findChild<QWidget*>("pnlParametri"));
    pnlRisultati = new QWidget(AreaGestione());
    pnlRisultati->setObjectName("pnlRisultati");
    auto* risultati = new QVBoxLayout(pnlRisultati);
    risultati->setContentsMargins(0, 0, 0, 0);
    creaGriglie();
    creaGrigliaErrori();
    risultati->addWidget(gridClientiDaFatturare, 1);
    risultati->addWidget(gridFattureErrate, 1);
    layout->addWidget(pnlRisultati, 1);
    barraAvanzamento = new QProgressBar(AreaGestione());
    barraAvanzamento->setObjectName("ProgressBar");
    barraAvanzamento->setValue(0);
    layout->addWidget(barraAvanzamento);
    ApriTabelleAppoggio();
    // Today's date is asked of the connection, not taken from the local clock through QDate. The
    // values go into the parameter row first, and carica() then brings them to the editors.
    const QDate oggi = ConnessionePrincipale().oggi();
    parametri_.setValue(0, "data_dal", oggi);
    parametri_.setValue(0, "data_al", oggi);
    parametri_.setValue(0, "data_fattura", oggi);
    legami_->carica();
    // The customer's name has no binding to the parameter row, so carica() does not touch it and
    // it is cleared by hand.
    editRagSociale->clear();
    btnCreaFatture->setEnabled(false);
    abilitaRisultati(false);
    pnlRisultati->hide();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The row sets are members and die as soon as this body ends, while the child widgets live on
// until the QWidget base destructor. Detaching them here keeps a grid or a binding from reading a
// table that no longer exists. The nested grids are detached from the innermost outwards.
TFormCreazioneFatture::~TFormCreazioneFatture() {
    legami_->impostaRowSet(nullptr);
    gridRigheDDTDaFatturare->impostaRowSet(nullptr);
    gridDDTDaFatturare->impostaRowSet(nullptr);
    gridClientiDaFatturare->impostaRowSet(nullptr);
    gridFattureErrate->impostaRowSet(nullptr);
}

// ---- construction ------------------------------------------------------------------------

void TFormCreazioneFatture::creaParametri() {
    parametri_ = RowSet({RowSet::Colonna{"data_dal", OidData}, RowSet::Colonna{"data_al", OidData},
                         RowSet::Colonna{"codice_soggetto", OidTesto}, RowSet::Colonna{"data_fattura", OidData}});
    // The parameters live in a single row: every later read and write uses row 0, so it must exist
    // before the editors are bound.
    parametri_.appendRow();
    auto* pannello = new QWidget(AreaGestione());
    pannello->setObjectName("pnlParametri");
    auto* riga = new QHBoxLayout(pannello);
    riga->setContentsMargins(0, 0, 0, 0);

    auto* gbPeriodo = new QGroupBox("Periodo di Riferimento", pannello);
    gbPeriodo->setObjectName("gbPeriodo");
    auto* p = new QGridLayout(gbPeriodo);
    editDataDal = new KvaEditData(gbPeriodo);
    editDataDal->setObjectName("editDataDal");
    editDataAl = new KvaEditData(gbPeriodo);
    editDataAl->setObjectName("editDataAl");
    p->addWidget(new QLabel("Dal", gbPeriodo), 0, 0);
    p->addWidget(editDataDal, 0, 1);
    p->addWidget(new QLabel("Al", gbPeriodo), 1, 0);
    p->addWidget(editDataAl, 1, 1);

    auto* gbCliente = new QGroupBox("Cliente", pannello);
    gbCliente->setObjectName("gbCliente");
    auto* c = new QGridLayout(gbCliente);
    editCliente = new QComboBox(gbCliente);
    editCliente->setObjectName("editCliente");
    // Lets eventFilter turn the Delete key into "no customer".
    editCliente->installEventFilter(this);
    editRagSociale = new QLineEdit(gbCliente);
    editRagSociale->setObjectName("editRagSociale");
    editRagSociale->setReadOnly(true);
    editRagSociale->setMinimumWidth(editRagSociale->fontMetrics().averageCharWidth() * 30);
    c->addWidget(new QLabel("Codice", gbCliente), 0, 0);
    c->addWidget(editCliente, 0, 1);
    c->addWidget(new QLabel("Rag. Sociale", gbCliente), 1, 0);
    c->addWidget(editRagSociale, 1, 1);

    auto* gbFattura = new QGroupBox(pannello);
    gbFattura->setObjectName("gbDataFattura");
    auto* f = new QGridLayout(gbFattura);
    editDataFattura = new KvaEditData(gbFattura);
    editDataFattura->setObjectName("editDataFattura");
    f->addWidget(new QLabel("Data Fattura", gbFattura), 0, 0);
    f->addWidget(editDataFattura, 0, 1);

    auto* bottoni = new QGridLayout;
    // Builds a button and wraps its action in eseguiProtetto. The action is captured by value
    // because the connection outlives this function, whereas the outer lambda may capture by
    // reference since it is called only here.
    auto bottone = [&](const QString& testo, const char* nome, int r, int col, const std::function<void()>& azione) {
        auto* b = new QPushButton(testo, pannello);
        b->setObjectName(nome);
        bottoni->addWidget(b, r, col);
        connect(b, &QPushButton::clicked, this, [this, azione] { eseguiProtetto(azione); });
        return b;
    };
    btnVisualizzaDDT = bottone("Visualizza DDT/Ordini da Fatturare", "btnVisualizzaDDT", 0, 0,
                               [this] { btnVisualizzaDDTClick(); });
    btnCreaFatture = bottone("Crea Fatture Vendita", "btnCreaFatture", 1, 0, [this] { btnCreaFattureClick(); });
    btnStampaFatture = bottone("Stampa Fatture", "btnStampaFatture", 0, 1, [this] { btnStampaFattureClick(); });
    btnEliminaFatture =
        bottone("Elimina Fatture Create", "btnEliminaFatture", 1, 1, [this] { btnEliminaFattureClick(); });
    btnInviaFattureXemail = bottone("Invia Fatture x e-mail", "btnInviaFattureXemail", 2, 1,
                                    [this] { btnInviaFattureXemailClick(); });

    riga->addWidget(gbPeriodo);
    riga->addWidget(gbCliente);
    riga->addWidget(gbFattura);
    riga->addLayout(bottoni);
    riga->addStretch(1);

    legami_->impostaRowSet(&parametri_);
    legami_->data(editDataDal, "data_dal");
    legami_->data(editDataAl, "data_al");
    legami_->data(editDataFattura, "data_fattura");
    // Offers only subjects flagged as customers; editClientePropertiesValidate takes the name from
    // this same list.
    clienti_ = ListaLookup::crea(db_,
                                 "SELECT c.codice_soggetto, c.nome_soggetto FROM clienti_fornitori c"
                                 " WHERE c.cliente ORDER BY c.codice_soggetto",
                                 "codice_soggetto", "nome_soggetto");
    legami_->lookup(editCliente, "codice_soggetto", clienti_);
    // QComboBox::activated fires on a user's choice, not when code sets the value, so loading the
    // editors does not run this.
    connect(editCliente, &QComboBox::activated, this, [this] {
        eseguiProtetto([this] { editClientePropertiesValidate(); });
    });
    // The start date is left out because dateCambiate compares only the end date with the invoice
    // date.
    for (KvaEditData* data : {editDataAl, editDataFattura}) {
        connect(data, &KvaEditData::editingFinished, this, [this] { eseguiProtetto([this] { dateCambiate(); }); });
        connect(data, &KvaEditData::dataScelta, this, [this] { eseguiProtetto([this] { dateCambiate(); }); });
    }
}

void TFormCreazioneFatture::creaGriglie() {
    gridClientiDaFatturare = new KvaGriglia(pnlRisultati, "gridClientiDaFatturare");
    // The grid works on the selection's own table, so a customer's tick is already in selezione_
    // when clienteCambiato runs.
    gridClientiDaFatturare->impostaRowSet(&selezione_.clienti);
    auto totale = colonnaGriglia("totale_da_fatturare", "Totale da Fatturare", 120);
    totale.formato.valuta = true;
    gridClientiDaFatturare->modello()->impostaColonne({colonnaGriglia("codice_soggetto", "Codice Cliente", 100),
                                                       colonnaGriglia("nome_soggetto", "Nome Cliente", 260), totale,
                                                       colonnaDaFatturare()});
    gridClientiDaFatturare->impostaDettaglio([this](int r) { return ddtDelCliente(r); });
    gridDDTDaFatturare = gridClientiDaFatturare->dettaglio();
    gridDDTDaFatturare->setObjectName("gridDDTDaFatturare");
    gridDDTDaFatturare->modello()->impostaColonne({colonnaGriglia("descrizione_riga", "Descrizione", 320),
                                                   colonnaGriglia("termini_pagamento", "Termini Pagamento", 120),
                                                   colonnaDaFatturare()});
    gridDDTDaFatturare->vista()->header()->hide();
    // The row number refers to the DDT grid's current copy, which changes with the customer, so
    // the row set is fetched at each call and not captured once. A line belongs to the row only if
    // customer, payment terms and identifier all agree: the same identifier under other terms is a
    // separate row with its own lines. Without a row set no line is kept.
    gridDDTDaFatturare->impostaDettaglio([this](int r) {
        const RowSet* ddt = gridDDTDaFatturare->rowSet();
        return righeDellaSelezione(selezione_.righeDdt, [&](int l) {
            const RowSet& righe = selezione_.righeDdt;
            return ddt && stessoValore(righe, l, *ddt, r, "codice_soggetto") &&
                   stessoValore(righe, l, *ddt, r, "termini_pagamento") &&
                   stessoValore(righe, l, *ddt, r, "identificativo");
        });
    });
    gridRigheDDTDaFatturare = gridDDTDaFatturare->dettaglio();
    gridRigheDDTDaFatturare->setObjectName("gridRigheDDTDaFatturare");
    gridRigheDDTDaFatturare->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 120), colonnaGriglia("descrizione_riga", "Descrizione", 260),
         colonnaGriglia("quantita", "Q.tà", 70), colonnaGriglia("id_ordine_cliente", "Ordine Cliente", 90)});
    // Lines carry no tick of their own; the choice is made per customer or per document.
    gridRigheDDTDaFatturare->modello()->impostaSolaLettura(true);
    connect(gridClientiDaFatturare->modello(), &KvaRowSetModel::cellaModificata, this,
            [this](int riga, const QString& campo) {
                // Edits of other columns are ignored. The row here is a row of selezione_.clienti.
                if (campo.compare("da_fatturare", Qt::CaseInsensitive) == 0)
                    eseguiProtetto([this, riga] { clienteCambiato(riga); });
            });
    connect(gridDDTDaFatturare->modello(), &KvaRowSetModel::cellaModificata, this,
            [this](int riga, const QString& campo) {
                // Here the row is one of the copy on show, which ddtCambiato translates back to
                // the selection.
                if (campo.compare("da_fatturare", Qt::CaseInsensitive) == 0)
                    eseguiProtetto([this, riga] { ddtCambiato(riga); });
            });
}

void TFormCreazioneFatture::ApriTabelleAppoggio() { clienti_->ricarica(); }

void TFormCreazioneFatture::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    static const char* Dimensionata = "creazioneFattureDimensionata";
    // The marker property limits the sizing to the first show, so hiding and showing again keeps
    // the size the user gave the window. On a screen 1024 wide the width becomes 921, on a wide
    // one it stops at 1000.
    if (property(Dimensionata).toBool()) return;
    setProperty(Dimensionata, true);
    const QRect area = screen()->availableGeometry();
    resize(qMin(1000, int(area.width() * 0.9)), height());
    // Has to wait for the show event: before the window is visible mostraRisultati changes no
    // height.
    mostraRisultati(false);
}

bool TFormCreazioneFatture::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == editCliente && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Delete) {
        // Delete stores a null code, refreshes the editors and empties the name. Returning true
        // consumes the key, so the combo box does not handle it as well.
        parametri_.setValue(0, "codice_soggetto", QVariant());
        legami_->carica();
        editRagSociale->clear();
        return true;
    }
    return TFormGestione::eventFilter(oggetto, evento);
}

// ---- parameters --------------------------------------------------------------------------

void TFormCreazioneFatture::editClientePropertiesValidate() {
    // Reads the code from the parameter row, not from the combo box, so the binding must have
    // stored the choice before this runs.
    const QVariant codice = parametri_.value(0, "codice_soggetto");
    editRagSociale->setText(codice.isNull() ? QString() : clienti_->descrizioneDi(codice));
}

void TFormCreazioneFatture::dateCambiate() {
    legami_->confermaEditorAttivo();
    const QDate al = parametri_.at(0, "data_al").asDate();
    const QDate fattura = parametri_.at(0, "data_fattura").asDate();
    // Only disables: an end date of 31 March with an invoice date of 30 March switches creation
    // off, equal dates do not. Correcting the dates does not switch it on again; loading the
    // selection does.
    if (al.isValid() && fattura.isValid() && al > fattura) btnCreaFatture->setEnabled(false);
}

cf::Periodo TFormCreazioneFatture::periodo() {
    // The editor in use may hold a value not yet in the parameter row; without this step the old
    // one would be read.
    legami_->confermaEditorAttivo();
    cf::Periodo p;
    p.dal = parametri_.at(0, "data_dal").asDate();
    p.al = parametri_.at(0, "data_al").asDate();
    p.cliente = parametri_.at(0, "codice_soggetto").asString().trimmed();
    return p;
}

QDate TFormCreazioneFatture::dataFattura() {
    legami_->confermaEditorAttivo();
    return parametri_.at(0, "data_fattura").asDate();
}

// ---- selection ---------------------------------------------------------------------------

void TFormCreazioneFatture::btnVisualizzaDDTClick() {
    const cf::Periodo p = periodo();
    // The checks and the loading work on local values, so a throw in either leaves the previous
    // selection and its period as they were.
    cf::VerificaDate(p.dal, p.al, dataFattura());
    cf::Selezione nuova = cf::CaricaSelezione(db_, p);
    // Kept beside the selection because btnCreaFattureClick bills this period and not the fields.
    periodoSelezione_ = p;
    // The lines and DDTs are replaced before the customers, so a detail requested while the
    // customers' grid refreshes finds the new rows. The customers go through the model because
    // their table is the one on display and the view must learn of the change.
    selezione_.righeDdt = std::move(nuova.righeDdt);
    selezione_.ddt = std::move(nuova.ddt);
    gridClientiDaFatturare->modello()->sostituisci(std::move(nuova.clienti));
    cf::ControllaDatiPagamento(selezione_);
    btnCreaFatture->setEnabled(true);
    // The selection is shown even when the last run's priceless invoices held the panel.
    gridFattureErrate->hide();
    gridClientiDaFatturare->show();
    // Skipped when the panel is already open, which keeps the window height the user may have set.
    if (!PannelloRisultatiVisibile()) mostraRisultati(true);
}

// The customer's DDT and order rows, a copy that knows where each row came from.
RowSet TFormCreazioneFatture::ddtDelCliente(int rigaCliente) const {
    return righeDellaSelezione(selezione_.ddt, [&](int d) {
        return stessoValore(selezione_.ddt, d, selezione_.clienti, rigaCliente, "codice_soggetto");
    });
}

void TFormCreazioneFatture::clienteCambiato(int riga) {
    // Carries the customer's tick into the rest of the selection; it must come before the refresh
    // below, which copies the DDT rows anew.
    cf::ImpostaDaFatturareCliente(selezione_, riga, selezione_.clienti.at(riga, "da_fatturare").asBoolean());
    // The copies shown below the customers are read again from the selection,
    // the DDT list on the customer's first row.
    gridClientiDaFatturare->impostaDettaglio([this](int r) { return ddtDelCliente(r); });
    gridClientiDaFatturare->impostaRigaCorrente(riga);
    // A customer may have no rows below, and then there is no row 0 to select.
    if (gridDDTDaFatturare->rowSet() && !gridDDTDaFatturare->rowSet()->isEmpty())
        gridDDTDaFatturare->impostaRigaCorrente(0);
}

void TFormCreazioneFatture::ddtCambiato(int riga) {
    const RowSet* copia = gridDDTDaFatturare->rowSet();
    if (!copia) return;
    // Translates the copy's row into the selection's: for a customer whose DDTs are rows 4 and 7,
    // a tick on copy row 1 is written to row 7. Without this the tick would stay in the copy and
    // be lost at its next rebuild.
    const int origine = copia->at(riga, ColonnaRigaSelezione).asInteger();
    selezione_.ddt.setValue(origine, "da_fatturare", copia->value(riga, "da_fatturare"));
}

// ---- the run -----------------------------------------------------------------------------

void TFormCreazioneFatture::btnCreaFattureClick() {
    // The run bills what "Visualizza" showed, whatever the fields say since.
    const cf::Periodo p = periodoSelezione_;
    const QDate data = dataFattura();
    // The previous outcome is cleared and its buttons disabled before the run starts, so a run
    // that throws does not leave the old result on offer.
    esito_ = {};
    abilitaRisultati(false);
    // An empty table with the same columns, so the grid keeps its layout.
    gridFattureErrate->modello()->sostituisci(RowSet(fattureErrate_.colonne()));
    {
        // The progress callback calls processEvents(), which also delivers clicks; with the window
        // enabled a second click could start another run inside this one. The guard enables it
        // again and resets the bar on a throw too, and the block ends it before the messages
        // appear.
        setEnabled(false);
        const auto riabilita = qScopeGuard([this] {
            setEnabled(true);
            barraAvanzamento->setValue(0);
        });
        // The bar counts customers, on the same scale as the position the callback reports.
        barraAvanzamento->setRange(0, selezione_.clienti.rowCount());
        esito_ = cf::CreaFattureVendita(db_, p, data, selezione_, [this](int posizione) {
            barraAvanzamento->setValue(posizione);
            QCoreApplication::processEvents();
        });
    }
    // With nothing created the follow-up buttons stay disabled and the create button is left as it
    // was, so the user can change the ticks and try again.
    if (esito_.vuoto()) {
        Dlg::MessaggioDlg("Nessuna Fattura generata per il periodo inserito", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    Dlg::MessaggioDlg("Create Fatture dal n° " + esito_.primoNumero + " al n° " + esito_.ultimoNumero,
                      Dlg::TipoInformazione, Dlg::Ok);
    abilitaRisultati(true);
    // The selection on show has just been billed; a new run needs a fresh load, which enables the
    // button again.
    btnCreaFatture->setEnabled(false);
    ControllaPrezziMancanti();
}

// ---- states ------------------------------------------------------------------------------

bool TFormCreazioneFatture::PannelloRisultatiVisibile() const { return !pnlRisultati->isHidden(); }

// The result panel shown or hidden; the window grows and shrinks with it
// within the screen.
void TFormCreazioneFatture::mostraRisultati(bool visibili) {
    pnlRisultati->setVisible(visibili);
    // Before the window is on screen only the panel's own state changes.
    if (!isVisible()) return;
    const QRect area = screen()->availableGeometry();
    // Open, the height is 700 or 85% of the available height if that is less: 652 on 768, 700 on
    // 1080. Closed, the minimum hint is read after the panel is hidden, so the panel no longer
    // counts in it.
    const int altezza = visibili ? qMin(700, int(area.height() * 0.85)) : minimumSizeHint().height();
    resize(width(), altezza);
}

// These three act on the invoices of a run, so they are switched together: off at the start and
// before a run, on once one has created invoices.
void TFormCreazioneFatture::abilitaRisultati(bool abilitati) {
    for (QPushButton* b : {btnStampaFatture, btnEliminaFatture, btnInviaFattureXemail}) b->setEnabled(abilitati);
}
