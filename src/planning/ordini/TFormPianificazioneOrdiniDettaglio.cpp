/*
 * Plans the open order lines of one article revision in a given period and shows the orders,
 * serial numbers, packings and materials around them. ApriPianificazione fills the header, loads
 * the row sets and then blocks until the window is closed. Focusing an order line copies it into
 * the header, and planning and the material check take their article, quantity and date from there
 * rather than from the line. The grids work directly on row sets held as members, so the load
 * order in ApriPianificazione and the detaching in the destructor both matter. The simulation
 * engine is shared by all planning runs of the window and released on closing.
 */
#include "planning/ordini/TFormPianificazioneOrdiniDettaglio.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"
#include <QCloseEvent>
#include <QDateEdit>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace po = pianificazioneOrdini;
namespace Dlg = KvaMessageDialog;

namespace {

void podInformazione(const QString& testo) { Dlg::MessaggioDlg(testo, Dlg::TipoInformazione, Dlg::Ok); }

// Event filter that ends a local event loop once the watched window goes away. It returns false
// for every event, so the window still handles its own close and hide.
class PodAttesaChiusura : public QObject {
public:
    explicit PodAttesaChiusura(QEventLoop* ciclo) : ciclo_(ciclo) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Close alone would miss a window that is merely hidden. When both events arrive, the
        // second quit does no harm.
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close) ciclo_->quit();
        return false;
    }

private:
    // Not owned: the loop lives on the stack of MostraModaleFinoAllaChiusura, which outlives the
    // filter because it is declared first.
    QEventLoop* ciclo_;
};

}  // namespace

// Blocks the caller by running a nested event loop, so timers and repaints go on while it waits.
// The modality has to be set before show, since Qt does not apply a change to a window already
// visible.
void MostraModaleFinoAllaChiusura(QWidget* finestra) {
    finestra->setWindowModality(Qt::ApplicationModal);
    finestra->show();
    // Tested after show, so a scripted run gets a visible window but never enters the loop, which
    // only a close or hide would end.
    if (risposte().attiva()) return;
    QEventLoop ciclo;
    PodAttesaChiusura filtro(&ciclo);
    // The window may be deleted while the loop runs. The guarded pointer then becomes null and the
    // filter is not removed from a dead object.
    QPointer<QWidget> guardia(finestra);
    finestra->installEventFilter(&filtro);
    ciclo.exec();
    if (guardia) finestra->removeEventFilter(&filtro);
}

// Builds the widgets and wires them; no order data is read here. The simulation gets the main
// connection and options based on that connection's current date.
TFormPianificazioneOrdiniDettaglio::TFormPianificazioneOrdiniDettaglio(QWidget* owner)
    : TFormKanvatra(owner), simulazione_(ConnessionePrincipale(), po::OpzioniDettaglio(ConnessionePrincipale().oggi())) {
    setObjectName("FormPianificazioneOrdiniDettaglio");
    setWindowTitle("Pianificazione Ordini Dettaglio");
    auto* centro = new QWidget(this);
    auto* v = new QVBoxLayout(centro);
    v->addWidget(creaTestata());
    auto* divisore = new QSplitter(Qt::Vertical, centro);
    auto* pannelloOrdini = new QGroupBox("Ordini Selezionati", divisore);
    auto* vo = new QVBoxLayout(pannelloOrdini);
    gridOrdiniSelezionati = new KvaGriglia(pannelloOrdini, "queryOrdiniSelezionati");
    gridOrdiniSelezionati->modello()->impostaColonne(
        {colonnaGriglia("id_ordine_cliente", "ID Ordine", 70), colonnaGriglia("riferimento_cliente", "Rif. Cliente", 100),
         colonnaGriglia("numero_riga", "Riga", 40), colonnaGriglia("rif_riga", "Rif Riga", 50),
         colonnaGriglia("descrizione_riga", "Descrizione Riga", 260, {.modificabile = true}),
         colonnaGriglia("codice_unita_misura", "UM", 40), colonnaGriglia("quantita", "Quantità", 70),
         colonnaGriglia("data_consegna_prevista", "Data Consegna Prevista", 110, {.modificabile = true}),
         colonnaGriglia("pianificato", "Pianificato", 70)});
    // The grid keeps a pointer to the member row set: what the model loads or the user edits is
    // what the other methods read from ordini_.
    gridOrdiniSelezionati->impostaRowSet(&ordini_);
    vo->addWidget(gridOrdiniSelezionati);
    divisore->addWidget(pannelloOrdini);
    divisore->addWidget(creaSituazione());
    v->addWidget(divisore, 1);
    setCentralWidget(centro);
    resize(1200, 700);

    // The connections come after creaTestata and creaSituazione because those calls create the
    // buttons; before them the pointers are still null.
    connect(gridOrdiniSelezionati, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { rigaFocalizzata(r); });
    connect(btnEsci, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSalvaModifiche, &QPushButton::clicked, this, [this] { SalvaModifiche(); });
    connect(btnPianificaCommessa, &QPushButton::clicked, this, [this] { PianificaCommessa(); });
    connect(btnApriCommessa, &QPushButton::clicked, this, [this] { ApriCommessa(); });
    connect(btnControllaGiacenza, &QPushButton::clicked, this, [this] { ControllaGiacenzaMateriali(); });
    connect(btnTempoStimato, &QPushButton::clicked, this, [this] { TempoStimatoConclusione(); });
}

// The grids are child widgets, destroyed by the base class only after this class's row sets are
// gone. Detaching them first keeps them from pointing at dead members.
TFormPianificazioneOrdiniDettaglio::~TFormPianificazioneOrdiniDettaglio() {
    for (KvaGriglia* g : {gridOrdiniSelezionati, gridOrdiniArticolo, gridSn, gridPacking, gridMateriali})
        g->impostaRowSet(nullptr);
    // closeEvent has normally released the simulation already; this covers a window destroyed
    // without being closed. An exception leaving a destructor would end the program, hence the
    // catch.
    try {
        simulazione_.Rilascia();
    } catch (const EKvaError&) {
        // The connection is gone: so is the session's lock.
    }
}

// Builds the header and returns it for the constructor to place. Only the planning date and the
// quantity can be typed in; the other fields are read-only and filled by code.
QWidget* TFormPianificazioneOrdiniDettaglio::creaTestata() {
    auto* testata = new QWidget(this);
    auto* h = new QHBoxLayout(testata);
    auto* campi = new QFormLayout;
    auto* campi2 = new QFormLayout;
    auto testo = [testata](const char* nome) {
        auto* e = new QLineEdit(testata);
        e->setObjectName(nome);
        e->setReadOnly(true);
        return e;
    };
    editCodiceArticolo = testo("editCodiceArticolo");
    editDescrizioneArticolo = testo("editDescrizioneArticolo");
    editDescrizioneArticolo->setMinimumWidth(280);
    editRevisioneArticolo = testo("editRevisioneArticolo");
    editPeriodo = testo("editPeriodo");
    editPeriodo->setMinimumWidth(280);
    editAnno = testo("editAnno");
    // Starts on the connection's current date, which stays in place when the loaded line has no
    // valid delivery date.
    editDataPianificazione = new QDateEdit(ConnessionePrincipale().oggi(), testata);
    editDataPianificazione->setObjectName("editDataPianificazione");
    editDataPianificazione->setCalendarPopup(true);
    editQtaDaPianificare = new QSpinBox(testata);
    editQtaDaPianificare->setObjectName("editQtaDaPianificare");
    // The lower bound keeps a negative quantity out of a planning request, since setValue also
    // clamps to this range: -5 becomes 0.
    editQtaDaPianificare->setRange(0, 999999999);
    editQtaDaPianificare->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editTempoStimato = testo("editTempoStimato");
    btnTempoStimato = new QPushButton("...", testata);
    btnTempoStimato->setObjectName("btnTempoStimato");
    auto* tempo = new QHBoxLayout;
    tempo->addWidget(editTempoStimato, 1);
    tempo->addWidget(btnTempoStimato);
    campi->addRow("Codice Articolo", editCodiceArticolo);
    campi->addRow("Descrizione Articolo", editDescrizioneArticolo);
    campi->addRow("Revisione Articolo", editRevisioneArticolo);
    campi->addRow("Periodo", editPeriodo);
    campi2->addRow("Anno", editAnno);
    campi2->addRow("Data Pianificazione", editDataPianificazione);
    campi2->addRow("Qta da Pianificare", editQtaDaPianificare);
    campi2->addRow("Tempo Stimato Conclusione", tempo);
    h->addLayout(campi);
    h->addLayout(campi2);
    auto* pulsanti = new QVBoxLayout;
    btnEsci = new QPushButton("Esci", testata);
    btnEsci->setObjectName("btnEsci");
    btnSalvaModifiche = new QPushButton("Salva Modifiche", testata);
    btnSalvaModifiche->setObjectName("btnSalvaModifiche");
    btnPianificaCommessa = new QPushButton("Pianifica Commessa", testata);
    btnPianificaCommessa->setObjectName("btnPianificaCommessa");
    btnApriCommessa = new QPushButton("Apri Commessa", testata);
    btnApriCommessa->setObjectName("btnApriCommessa");
    for (QPushButton* b : {btnEsci, btnSalvaModifiche, btnPianificaCommessa, btnApriCommessa}) pulsanti->addWidget(b);
    h->addLayout(pulsanti);
    h->addStretch(1);
    return testata;
}

// Builds the lower half: three read-only tables on the article's production and the material
// check. The tables stay empty until ApriPianificazione fills them; the materials wait for their
// button.
QWidget* TFormPianificazioneOrdiniDettaglio::creaSituazione() {
    auto* pannello = new QWidget(this);
    auto* h = new QHBoxLayout(pannello);
    auto* situazione = new QGroupBox("Situazione Produzione Articolo", pannello);
    auto* vs = new QVBoxLayout(situazione);
    gridOrdiniArticolo = new KvaGriglia(situazione, "gridOrdiniArticolo");
    gridOrdiniArticolo->modello()->impostaColonne(
        {colonnaGriglia("id_ordine_cliente", "ID Ordine", 70), colonnaGriglia("riferimento_cliente", "Rif. Cliente", 90),
         colonnaGriglia("numero_riga", "Riga", 40), colonnaGriglia("codice_articolo", "Codice Articolo", 100),
         colonnaGriglia("quantita", "Quantità", 60), colonnaGriglia("stato", "Stato", 80)});
    gridSn = new KvaGriglia(situazione, "gridSn");
    gridSn->modello()->impostaColonne({colonnaGriglia("sn", "SN", 60), colonnaGriglia("fase", "Fase", 40),
                                       colonnaGriglia("scarto", "Scarto", 50),
                                       colonnaGriglia("tolto_dal_processo", "Tolto", 50),
                                       colonnaGriglia("finito", "Finito", 50),
                                       colonnaGriglia("codice_commessa", "Commessa", 90)});
    gridPacking = new KvaGriglia(situazione, "gridPacking");
    gridPacking->modello()->impostaColonne(
        {colonnaGriglia("id_packing", "Packing", 60), colonnaGriglia("revisione_articolo", "Rev", 35),
         colonnaGriglia("sn", "SN", 60), colonnaGriglia("id_ordine_cliente", "Ordine Cliente", 80),
         colonnaGriglia("riga_ordine_cliente", "Riga Ordine", 60)});
    gridPacking->raggruppa({"id_packing"});
    auto* righeSituazione = new QHBoxLayout;
    // The first element spells out the pair type so that the braced ones after it can take the
    // same type. A new table of this group needs its entry here, or it is neither bound to its row
    // set nor laid out.
    for (auto [g, rs] : {std::pair<KvaGriglia*, RowSet*>{gridOrdiniArticolo, &ordiniArticolo_}, {gridSn, &sn_},
                         {gridPacking, &packing_}}) {
        g->modello()->impostaSolaLettura(true);
        g->impostaRowSet(rs);
        righeSituazione->addWidget(g);
    }
    vs->addLayout(righeSituazione);
    h->addWidget(situazione, 3);
    auto* materiali = new QGroupBox("Disponibilità Materiali", pannello);
    auto* vm = new QVBoxLayout(materiali);
    btnControllaGiacenza = new QPushButton("Controlla Giacenza Materiali", materiali);
    btnControllaGiacenza->setObjectName("btnControllaGiacenza");
    vm->addWidget(btnControllaGiacenza);
    gridMateriali = new KvaGriglia(materiali, "gridMateriali");
    gridMateriali->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 100), colonnaGriglia("revisione_articolo", "Rev", 35),
         colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 160),
         colonnaGriglia("quantita_necessaria", "Quantità Necessaria", 80), colonnaGriglia("giacenza", "Giacenza", 70),
         colonnaGriglia("disponibilita", "Disponibilità", 70), colonnaGriglia("ok", "OK", 35)});
    gridMateriali->modello()->impostaSolaLettura(true);
    gridMateriali->impostaRowSet(&materiali_);
    vm->addWidget(gridMateriali);
    h->addWidget(materiali, 2);
    return pannello;
}

// The header text is the only place the revision is kept; an empty or non-numeric text gives 0.
int TFormPianificazioneOrdiniDettaglio::revisione() const { return editRevisioneArticolo->text().toInt(); }

// Index of the focused order line, or -1 when there is none or the grid's index falls outside the
// loaded rows. Callers test for a negative value before reading ordini_.
int TFormPianificazioneOrdiniDettaglio::rigaCorrente() const {
    const int r = gridOrdiniSelezionati->rigaCorrente();
    return r >= 0 && r < ordini_.rowCount() ? r : -1;
}

// Sets the period, fills the tables and shows the window. caricaOrdini reads article, revision and
// year back from the header fields, so these must be written before it is called. For example,
// posizione 12 with a week type loads week 10 of anno.
void TFormPianificazioneOrdiniDettaglio::ApriPianificazione(const QString& etichetta, int posizione, int tipo,
                                                            int anno, const Decimal&, int revisione,
                                                            const QString& articolo) {
    Connection& db = ConnessionePrincipale();
    tipo_ = po::TipoDaCodice(tipo);
    numero_ = posizione - 2;
    gridOrdiniArticolo->modello()->sostituisci(po::LeggiOrdiniArticolo(db, articolo));
    gridSn->modello()->sostituisci(po::LeggiSnArticolo(db, articolo));
    gridPacking->modello()->sostituisci(po::LeggiPackingArticolo(db, articolo));
    // An empty period marks the window as still loading: rigaFocalizzata ignores focus changes
    // until ImpostaTestata writes the label at the end.
    editPeriodo->clear();
    editCodiceArticolo->setText(articolo);
    editRevisioneArticolo->setText(QString::number(revisione));
    editAnno->setText(QString::number(anno));
    caricaOrdini();
    // Months keep the caller's label, while a week's label is built from the year and the week
    // number.
    const QString periodo = tipo_ == po::TipoPeriodo::Mesi ? etichetta : po::EtichettaSettimana(anno, numero_);
    // The first line supplies description and date. With no lines the description is blank and the
    // invalid date leaves the date field as it was. The quantity starts at 0 in both cases, until
    // a line is focused.
    const bool righe = ordini_.rowCount() > 0;
    ImpostaTestata(articolo, righe ? ordini_.at(0, "descrizione_riga").asString() : QString(),
                   righe ? ordini_.at(0, "data_consegna_prevista").asDate() : QDate(), Decimal(0), anno, revisione,
                   periodo);
    MostraModaleFinoAllaChiusura(this);
}

// Reloads the lines for the article, revision and year in the header and the stored period. It
// serves both the opening and the refresh after a confirmed planning.
void TFormPianificazioneOrdiniDettaglio::caricaOrdini() {
    // Replacing the rows can move the current row. With the grid's signals blocked, that does not
    // reach rigaFocalizzata and overwrite the header.
    const QSignalBlocker blocco(gridOrdiniSelezionati);
    gridOrdiniSelezionati->modello()->sostituisci(po::LeggiOrdiniPeriodo(
        ConnessionePrincipale(), editCodiceArticolo->text(), revisione(), tipo_, editAnno->text().toInt(), numero_));
}

// Writes the header fields only and loads nothing. Because other methods read these fields as
// their input, a change here also changes what gets planned or checked next.
void TFormPianificazioneOrdiniDettaglio::ImpostaTestata(const QString& articolo, const QString& descrizione,
                                                        const QDate& data, const Decimal& quantita, int anno,
                                                        int revisione, const QString& etichetta) {
    editCodiceArticolo->setText(articolo);
    editDescrizioneArticolo->setText(descrizione);
    if (data.isValid()) editDataPianificazione->setDate(data);
    // The field holds whole pieces, and halves round to the even neighbour: 12.5 gives 12 and 13.5
    // gives 14.
    editQtaDaPianificare->setValue(int(quantita.roundHalfEven(0).toLongLong()));
    editAnno->setText(QString::number(anno));
    editRevisioneArticolo->setText(QString::number(revisione));
    editPeriodo->setText(etichetta);
}

// Copies the focused line into the header, replacing any quantity or date typed there. Year and
// period belong to the whole window, so they are passed back unchanged.
void TFormPianificazioneOrdiniDettaglio::rigaFocalizzata(int riga) {
    if (editPeriodo->text().isEmpty() || riga < 0 || riga >= ordini_.rowCount()) return;
    ImpostaTestata(ordini_.at(riga, "codice_articolo").asString(), ordini_.at(riga, "descrizione_riga").asString(),
                   ordini_.at(riga, "data_consegna_prevista").asDate(), ordini_.at(riga, "quantita").asDecimal(),
                   editAnno->text().toInt(), ordini_.at(riga, "revisione_articolo").asInteger(), editPeriodo->text());
}

// Builds the request from two sources: article, revision, quantity and date come from the header,
// the order line from the focused row. With a line of 100 pieces and 60 typed in the header, the
// request asks for 60 while its line still says 100.
void TFormPianificazioneOrdiniDettaglio::PianificaCommessa() {
    const int r = rigaCorrente();
    po::RichiestaPianificazione richiesta;
    richiesta.articolo = editCodiceArticolo->text();
    richiesta.revisione = revisione();
    richiesta.quantita = Decimal(editQtaDaPianificare->value());
    richiesta.data = editDataPianificazione->date();
    if (r >= 0) {
        richiesta.rigaPianificata = ordini_.at(r, "pianificato").asBoolean();
        // Filled by position, so the values must stay in the order in which the structure declares
        // its fields.
        richiesta.riga = {ordini_.at(r, "codice_articolo").asString(),
                          ordini_.at(r, "revisione_articolo").asInteger(),
                          ordini_.at(r, "data_consegna_prevista").asDate(),
                          ordini_.at(r, "id_ordine_cliente").asString(),
                          ordini_.at(r, "numero_riga").asInteger(),
                          ordini_.at(r, "quantita").asDecimal(),
                          Decimal(0)};
    } else if (richiesta.quantita > Decimal(0)) {
        // Without a line, a positive quantity stops here, before the material list is touched. A
        // quantity of 0 goes on with an empty line, leaving the answer to the planning function.
        throw EKvaValidation("Nessuna riga d'ordine selezionata");
    }
    // Emptied before planning, so the earlier check is gone even if the planning throws. The
    // assignment bypasses the model, which therefore has to be told to refresh.
    materiali_ = RowSet();
    gridMateriali->modello()->aggiorna();
    const po::EsitoPianificazione esito =
        po::PianificaCommessa(ConnessionePrincipale(), simulazione_, richiesta, ConnessionePrincipale().oggi());
    // The lines are reloaded only when the plan was confirmed, and before the message, so the
    // table behind it already shows the new state. The message appears whatever the outcome.
    if (esito.confermata) caricaOrdini();
    podInformazione(esito.messaggio);
}

// Hands over the whole row set, in which the user can change only the line description and the
// delivery date. An error thrown by the save skips the confirmation message.
void TFormPianificazioneOrdiniDettaglio::SalvaModifiche() {
    gridOrdiniSelezionati->vista()->setFocus();   // commits a cell being edited
    po::SalvaModifiche(ConnessionePrincipale(), ordini_);
    podInformazione("Salvataggio Effettuato");
}

// Uses the quantity and date now in the header, so other figures can be tried without changing the
// order line. Each press replaces the previous result.
void TFormPianificazioneOrdiniDettaglio::ControllaGiacenzaMateriali() {
    gridMateriali->modello()->sostituisci(po::LeggiMateriali(ConnessionePrincipale(), editCodiceArticolo->text(),
                                                             revisione(), editQtaDaPianificare->value(),
                                                             editDataPianificazione->date()));
}

// Takes the quantity from the focused line and not from the header: a line of 7.5 is estimated for
// 8 pieces even if the header says 20. With no line focused the estimate is asked for 0 pieces.
void TFormPianificazioneOrdiniDettaglio::TempoStimatoConclusione() {
    const int r = rigaCorrente();
    const Decimal quantita = r >= 0 ? ordini_.at(r, "quantita").asDecimal().roundHalfEven(0) : Decimal(0);
    editTempoStimato->setText(KvaDate::FormattaTempo(
        po::TempoStimato(ConnessionePrincipale(), editCodiceArticolo->text(), revisione(), quantita)));
}

// Opens the job order tied to the focused line. The planned flag is read from the loaded rows, so
// it is as recent as the last caricaOrdini.
void TFormPianificazioneOrdiniDettaglio::ApriCommessa() {
    const int r = rigaCorrente();
    if (r < 0 || !ordini_.at(r, "pianificato").asBoolean()) {
        podInformazione("Ordine non pianificato, commessa non agganciata");
        return;
    }
    const QString codice = po::CommessaDellaRiga(ConnessionePrincipale(), ordini_.at(r, "id_ordine_cliente").asInteger(),
                                                 ordini_.at(r, "numero_riga").asInteger());
    // The window is created by its registered name, which spares this code a dependency on its
    // class. If the result is not a TFormGestione the cast gives null and nothing is opened.
    auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea("TFormCommesse", this));
    if (!f) return;
    f->show();
    f->ApriPerModifica({codice});
}

// Releases the simulation at closing, since the object itself may live on after its window is
// closed.
void TFormPianificazioneOrdiniDettaglio::closeEvent(QCloseEvent* evento) {
    simulazione_.Rilascia();
    TFormKanvatra::closeEvent(evento);
}
