/*
 * Lets the user try out job orders for dragged order lines, edit the result and confirm it.
 * Dropped rows go into righe_, the header fields are recomputed from them, and the simulation
 * reads its article, revision, quantity and date back from those fields. The engine sim_ talks to
 * the frame through three callbacks while it runs; its result is then read from the database into
 * commesse_, with the tickets as detail rows of the grid. Edits wait in the row sets until Salva,
 * which takes the simulation lock before writing. Confirming goes through Salva first, then hands
 * the selected lines to the engine.
 */
#include "planning/simulazione/TFrameSimulazioneFattibilita.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/PulsanteCella.h"
#include "db/Errors.h"
#include "planning/simulazione/TFormCommesseDaAgganciare.h"
#include "planning/simulazione/TFormModificaDistintaPianificazione.h"
#include "shared_units/KvaDate.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace sf = simulazioneFattibilita;

const QString TFrameSimulazioneFattibilita::ServizioCaricaSettimana =
    QStringLiteral("TFormGraficoOccupazione.CaricaSettimana");

namespace {

// One name serves both the registry check that decides whether the button shows and the call that
// opens the window, so the two cannot disagree.
const QString SfsSchedulatore = QStringLiteral("TFormSchedulatoreRisorseTecnologiche");

QPushButton* sfsPulsante(QWidget* parent, const QString& testo, const char* nome) {
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

QLineEdit* sfsCampo(QWidget* parent, const char* nome, bool soloLettura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(soloLettura);
    return e;
}

}  // namespace

TFrameSimulazioneFattibilita::TFrameSimulazioneFattibilita(QWidget* parent)
    : QWidget(parent), sim_(ConnessionePrincipale()), righe_(sf::RigheSelezionateVuote()),
      log_({RowSet::Colonna{"descrizione"}, RowSet::Colonna{"colore"}}) {
    setObjectName(QStringLiteral("TFrameSimulazioneFattibilita"));
    // Both builders fetch this layout through layout() and cast it to QVBoxLayout, so it must
    // exist before they run. The header is built first and so ends up above the grids.
    new QVBoxLayout(this);
    creaTestata();
    creaGriglie();
    // The hooks are set after the widgets exist, because logging refreshes gridLog and the choice
    // of a job order reads cbAgganciaCommessa. They capture this, which is sound because sim_ is a
    // member and goes away with the frame.
    sim_.log = [this](const QString& testo, int colore) { aggiungiLog(testo, colore); };
    sim_.scegliCommessaDaAgganciare = [this](const QString& a, int r) { return scegliCommessaDaAgganciare(a, r); };
    sim_.apriDistintaCommessa = [this](const QString& codice) { apriDistintaCommessa(codice); };
}

TFrameSimulazioneFattibilita::~TFrameSimulazioneFattibilita() {
    // A frame destroyed without its host's closing still lets the simulation
    // go; a destructor must not throw, and the lock ends with the session anyway.
    try {
        sim_.Rilascia();
    } catch (const EKvaError&) {
    }
    // The grids are child widgets, destroyed by the QWidget base after the members of this class.
    // They are unbound here, while the row sets still exist, so that they do not keep pointers to
    // destroyed objects.
    gridOrdiniSelezionati->impostaRowSet(nullptr);
    gridLog->impostaRowSet(nullptr);
    gridCommesse->impostaRowSet(nullptr);
}

// The box is a grid of five columns: row 0 holds the labels, row 1 the editors, and rows 2 and 3
// hold the check boxes and the buttons, spanning the full width.
void TFrameSimulazioneFattibilita::creaTestata() {
    auto* box = new QGroupBox(this);
    box->setObjectName("gbTestata");
    auto* g = new QGridLayout(box);
    auto campo = [this, g](int colonna, const QString& etichetta, QWidget* editor) {
        auto* l = new QLabel(etichetta, this);
        l->setBuddy(editor);
        g->addWidget(l, 0, colonna);
        g->addWidget(editor, 1, colonna);
    };
    // Article, revision and quantity are read-only because AggiornaTestata rewrites them from the
    // selected lines; typed text would be lost at the next drop or quantity edit.
    editCodiceArticolo = sfsCampo(box, "editCodiceArticolo", true);
    campo(0, "Codice Articolo", editCodiceArticolo);
    editRevisioneArticolo = sfsCampo(box, "editRevisioneArticolo", true);
    editRevisioneArticolo->setMaximumWidth(60);
    campo(1, "Rev. Articolo", editRevisioneArticolo);
    editQuantita = sfsCampo(box, "editQuantita", true);
    editQuantita->setMaximumWidth(90);
    campo(2, "Quantità", editQuantita);
    editData = new KvaEditData(box);
    editData->setObjectName("editData");
    campo(3, "Data", editData);
    editEsito = sfsCampo(box, "editEsito", true);
    campo(4, "Esito", editEsito);

    auto casella = [box](const QString& testo, const char* nome) {
        auto* c = new QCheckBox(testo, box);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    cbAgganciaCommessa = casella("Aggancia a Commessa in Corso", "cbAgganciaCommessa");
    cbModificaDistinta = casella("Modifica Distinta", "cbModificaDistinta");
    cbFermaSeDisponibile = casella("Ferma se Disponibile", "cbFermaSeDisponibile");
    cbFermaSeDisponibile->setChecked(true);
    cbArrotonda = casella("Arrotonda all'unità superiore", "cbArrotonda");
    lblFuoriStandard = new QLabel("Commessa Fuori Standard", box);
    lblFuoriStandard->setObjectName("lblFuoriStandard");
    // Hidden to match cbModificaDistinta, which starts unchecked. The toggled connection below
    // reports changes only, so the two must agree from the start.
    lblFuoriStandard->setVisible(false);
    auto* caselle = new QHBoxLayout;
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from a mix of check boxes and a label.
    for (QWidget* w : {static_cast<QWidget*>(cbAgganciaCommessa), static_cast<QWidget*>(cbModificaDistinta),
                       static_cast<QWidget*>(lblFuoriStandard), static_cast<QWidget*>(cbFermaSeDisponibile),
                       static_cast<QWidget*>(cbArrotonda)})
        caselle->addWidget(w);
    caselle->addStretch();
    g->addLayout(caselle, 2, 0, 1, 5);

    btnSimula = sfsPulsante(box, "Simula Creazione Commesse", "btnSimula");
    btnConfermaCommesse = sfsPulsante(box, "Conferma Commesse", "btnConfermaCommesse");
    // Enabled by SimulaCreazioneCommesse according to the engine's answer, and disabled again
    // after a successful confirmation or when the simulated data are let go.
    btnConfermaCommesse->setEnabled(false);
    btnPulisci = sfsPulsante(box, "Pulisci", "btnPulisci");
    btnSalva = sfsPulsante(box, "Salva", "btnSalva");
    btnMostraOccupazione = sfsPulsante(box, "Mostra Occupazione", "btnMostraOccupazione");
    btnSchedulazione = sfsPulsante(box, "Schedulazione", "btnSchedulazione");
    const RegistroFinestre& registro = registroFinestre();
    // Visibility is decided once, while the frame is built: a service or window registered later
    // does not bring its button up.
    btnMostraOccupazione->setVisible(registro.haServizio(ServizioCaricaSettimana));
    btnSchedulazione->setVisible(registro.haFinestra(SfsSchedulatore));
    auto* pulsanti = new QHBoxLayout;
    for (QPushButton* b : {btnSimula, btnConfermaCommesse, btnPulisci, btnSalva, btnMostraOccupazione, btnSchedulazione})
        pulsanti->addWidget(b);
    pulsanti->addStretch();
    g->addLayout(pulsanti, 3, 0, 1, 5);
    static_cast<QVBoxLayout*>(layout())->addWidget(box);

    connect(cbModificaDistinta, &QCheckBox::toggled, lblFuoriStandard, &QLabel::setVisible);
    // The commands run through protetto because Qt does not support exceptions that escape from a
    // slot into its event loop.
    connect(btnSimula, &QPushButton::clicked, this, [this] { protetto([this] { SimulaCreazioneCommesse(); }); });
    connect(btnConfermaCommesse, &QPushButton::clicked, this, [this] { protetto([this] { ConfermaCommesse(); }); });
    connect(btnPulisci, &QPushButton::clicked, this, [this] { protetto([this] { Pulisci(); }); });
    connect(btnSalva, &QPushButton::clicked, this, [this] { protetto([this] { Salva(); }); });
    connect(btnMostraOccupazione, &QPushButton::clicked, this, [this] { protetto([this] { MostraOccupazione(); }); });
    connect(btnSchedulazione, &QPushButton::clicked, this, [this] { protetto([this] { Schedulazione(); }); });
}

// Builds the selected lines beside the log, and below them the simulated job orders with their
// tickets. The grids are bound to the addresses of the member row sets, so later code replaces the
// contents of those same objects and does not bind again.
void TFrameSimulazioneFattibilita::creaGriglie() {
    auto* divisore = new QSplitter(Qt::Vertical, this);
    auto* alto = new QSplitter(Qt::Horizontal, divisore);

    gridOrdiniSelezionati = new KvaGriglia(alto, "gridOrdiniSelezionati");
    gridOrdiniSelezionati->impostaRowSet(&righe_);
    gridOrdiniSelezionati->modello()->impostaColonne({
        colonnaGriglia("codice_articolo", "Articolo", 110),
        colonnaGriglia("revisione_articolo", "Rev", 40),
        colonnaGriglia("data", "Data", 85, {.tipo = TipoDato::Data}),
        colonnaGriglia("riferimento", "Ordine", 70),
        colonnaGriglia("numero_riga", "Riga", 45),
        colonnaGriglia("quantita", "Quantità", 75, {.tipo = TipoDato::Decimale}),
        colonnaGriglia("quantita_pianificata", "Quantità Pianificata", 110,
                       {.modificabile = true, .tipo = TipoDato::Decimale}),
    });
    gridOrdiniSelezionati->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return RilasciaRighe(p); });
    // The planned quantity is the column marked editable here, and a change to it alters the
    // header total, so the header is worked out again after a cell edit.
    connect(gridOrdiniSelezionati->modello(), &KvaRowSetModel::cellaModificata, this,
            [this](int, const QString&) { AggiornaTestata(); });

    gridLog = new KvaGriglia(alto, "gridLog");
    gridLog->impostaRowSet(&log_);
    gridLog->modello()->impostaColonne({colonnaGriglia("descrizione", "Descrizione", 600)});
    gridLog->modello()->impostaSolaLettura(true);
    // The colore column is not displayed. aggiungiLog stores the number beside the text, and it is
    // read back here to choose the row style.
    gridLog->modello()->impostaStileRiga([this](int riga) { return sf::StileLog(log_.at(riga, "colore").asInteger()); });
    gridLog->vista()->setHeaderHidden(true);
    gridLog->vista()->setRootIsDecorated(false);

    auto* box = new QGroupBox("Commesse da Creare", divisore);
    box->setObjectName("gbCommesseDaCreare");
    auto* l = new QVBoxLayout(box);
    pcCommesse = new QTabWidget(box);
    pcCommesse->setObjectName("pcCommesse");
    l->addWidget(pcCommesse);
    gridCommesse = new KvaGriglia(pcCommesse, "gridCommesse");
    pcCommesse->addTab(gridCommesse, "Commesse da Creare");
    gridCommesse->impostaRowSet(&commesse_);
    gridCommesse->modello()->impostaColonne({
        colonnaGriglia("codice_commessa", "Commessa", 80),
        colonnaGriglia("codice_articolo", "Articolo", 110),
        colonnaGriglia("revisione_articolo", "Rev", 35),
        colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 200),
        colonnaGriglia("quantita_totale", "Q.ta", 70, {.modificabile = true}),
        colonnaGriglia("disponibilita", "Disp.", 70),
        colonnaGriglia("codice_unita_misura", "UM", 35),
        colonnaGriglia("data_avvio_previsto", "Avvio Previsto", 90, {.modificabile = true}),
        colonnaGriglia("data_chiusura_prevista", "Chiusura Prevista", 90, {.modificabile = true}),
        colonnaGriglia("codice_magazzino", "Magazzino", 70),
        colonnaGriglia("link", "Link", 40),
        colonnaGriglia("commessa_link", "Commessa Link", 90),
        colonnaGriglia("quantita_link", "Qta", 60),
    });
    // The article cell becomes a button only when the article window is registered, since
    // ApriArticolo opens it by that same name.
    if (registroFinestre().haFinestra(QStringLiteral("TFormArticoli")))
        pulsanteCella::ImpostaColonna(gridCommesse, "codice_articolo",
                                      [this](int riga) { protetto([this, riga] { ApriArticolo(riga); }); }, true);
    // Tickets are looked up by the order code in the row, so the detail of a job order depends on
    // codice_commessa being filled.
    gridCommesse->impostaDettaglio([this](int riga) {
        return sf::BolleSimulate(ConnessionePrincipale(), commesse_.at(riga, "codice_commessa").asString());
    });
    // The ticket grid is supplied by gridCommesse and not created here; it gets just a name and
    // its columns.
    gridBolle = gridCommesse->dettaglio();
    gridBolle->setObjectName("gridBolle");
    gridBolle->modello()->impostaColonne({
        colonnaGriglia("codice_bolla_lavoro", "Bolla", 90),
        colonnaGriglia("fase", "Fase", 40),
        colonnaGriglia("codice_attivita", "Attività", 80),
        colonnaGriglia("nome_attivita", "Descrizione", 180),
        colonnaGriglia("data_inizio_prevista", "Inizio Previsto", 90, {.modificabile = true}),
        colonnaGriglia("data_fine_prevista", "Fine Prevista", 90, {.modificabile = true}),
        colonnaGriglia("ore_occupazione", "Ore Occupazione", 90, {.formato = {.decimali = 2}}),
    });
    // Edits of job orders are worked through at once by commessaModificata. Edits in gridBolle
    // have no handler here: they stay in the ticket row sets until Salva collects them.
    connect(gridCommesse->modello(), &KvaRowSetModel::cellaModificata, this,
            [this](int riga, const QString&) { protetto([this, riga] { commessaModificata(riga); }); });

    divisore->setStretchFactor(0, 1);
    divisore->setStretchFactor(1, 2);
    static_cast<QVBoxLayout*>(layout())->addWidget(divisore, 1);
}

// Runs a command and passes an exception to the application's handler. When MDPrincipale is null
// there is nobody to report it, so it is thrown on to the caller instead of being lost.
void TFrameSimulazioneFattibilita::protetto(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

// ---- Selected lines and header ----------------------------------------------------

QList<simulazione::RigaSelezionata> TFrameSimulazioneFattibilita::RigheSelezionate() const {
    return sf::LeggiRighe(righe_);
}

// An empty payload is refused silently, a validation error with a message; in both cases the
// result is false and the header is not recomputed. Other exceptions reach the caller.
bool TFrameSimulazioneFattibilita::RilasciaRighe(const PayloadRegistro& payload) {
    if (payload.isEmpty()) return false;
    try {
        sf::AggiungiRighe(righe_, payload);
    } catch (const EKvaValidation& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    gridOrdiniSelezionati->modello()->aggiorna();
    AggiornaTestata();
    return true;
}

// Recomputes the header from the whole list instead of adjusting it, so the same call serves
// drops, edits and clearing. The outcome is cleared just when the list is empty; after another
// drop the text of the last simulation stays.
void TFrameSimulazioneFattibilita::AggiornaTestata() {
    const simulazione::Testata t = simulazione::AggiornaTestata(RigheSelezionate());
    editCodiceArticolo->setText(t.codiceArticolo);
    // Without an article the revision is left blank, not shown as a number.
    // SimulaCreazioneCommesse counts on this: it accepts a blank revision when the article is
    // blank too.
    editRevisioneArticolo->setText(t.codiceArticolo.isEmpty() ? QString() : QString::number(t.revisioneArticolo));
    editQuantita->setText(t.quantita.toString());
    editData->impostaData(t.data);
    if (righe_.isEmpty()) editEsito->clear();
}

// Empties the selected lines and the header. The simulated job orders, the log and the lock are
// left as they are.
void TFrameSimulazioneFattibilita::Pulisci() {
    righe_ = sf::RigheSelezionateVuote();
    gridOrdiniSelezionati->modello()->aggiorna();
    AggiornaTestata();
}

// ---- Simulation ------------------------------------------------------------------------

void TFrameSimulazioneFattibilita::impostaOpzioni() {
    // The reference writes straight into the engine, so a run uses the boxes as they stand when it
    // starts. cbAgganciaCommessa is not among them: it is read when the engine asks for a job
    // order.
    simulazione::Opzioni& o = sim_.opzioni();
    o.arrotondaUnitaSuperiore = cbArrotonda->isChecked();
    o.modificaDistinta = cbModificaDistinta->isChecked();
    o.fermaSeDisponibile = cbFermaSeDisponibile->isChecked();
}

void TFrameSimulazioneFattibilita::aggiungiLog(const QString& testo, int colore) {
    // Clearing waits for the first new line, so a run rejected before it logs anything leaves the
    // earlier log readable. The columns are carried over because the values below are set by
    // column name.
    if (svuotaLog_) {
        log_ = RowSet(log_.colonne());
        svuotaLog_ = false;
    }
    const int r = log_.appendRow();
    log_.setValue(r, "descrizione", testo);
    log_.setValue(r, "colore", colore);
    gridLog->modello()->aggiorna();
    // The log grows while the simulation runs; no input is taken meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Called by the engine during a run. The answer is empty when the box is off or when
// CaricaCommesse returns false, and in both cases the choice is not offered.
QString TFrameSimulazioneFattibilita::scegliCommessaDaAgganciare(const QString& articolo, int revisione) {
    if (!cbAgganciaCommessa->isChecked()) return {};
    TFormCommesseDaAgganciare scelta(this);
    if (!scelta.CaricaCommesse(articolo, revisione)) return {};
    scelta.ScegliCommessa();
    return scelta.CommessaScelta;
}

void TFrameSimulazioneFattibilita::apriDistintaCommessa(const QString& codice) {
    TFormModificaDistintaPianificazione dialogo(this);
    dialogo.ApriDistintaCommessa(codice);
}

void TFrameSimulazioneFattibilita::SimulaCreazioneCommesse() {
    // The input comes from the header fields, not from the list. With no lines the article is
    // empty and toInt gives 0 with ok false; the check lets that through, and the engine receives
    // an empty article with revision 0. A blank revision beside a filled article throws.
    const QString articolo = editCodiceArticolo->text();
    bool ok = false;
    const int revisione = editRevisioneArticolo->text().toInt(&ok);
    if (!ok && !articolo.isEmpty())
        throw EKvaError("'" + editRevisioneArticolo->text() + "' non è un valore intero valido");
    const Decimal quantita = editQuantita->text().isEmpty() ? Decimal(0) : Decimal(editQuantita->text());
    impostaOpzioni();
    // The log starts over with the simulation's first line.
    svuotaLog_ = true;
    QString esito;
    try {
        esito = sim_.SimulaCreazioneCommesse(articolo, revisione, quantita, editData->data());
    } catch (const EKvaValidation& e) {
        // The flag is lowered on this path too: if no line was logged it would still be set, and a
        // later line from another engine call would wipe the log. The job orders and the confirm
        // button stay as they were before the attempt.
        svuotaLog_ = false;
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    svuotaLog_ = false;
    // Set before the test on the outcome, so a run that ends with an empty outcome still updates
    // the button while the list and the outcome field keep their contents.
    btnConfermaCommesse->setEnabled(sim_.confermaAbilitata());
    if (esito.isEmpty()) return;
    pcCommesse->setCurrentWidget(gridCommesse);
    editEsito->setText(esito);
    CaricaCommesse();
}

void TFrameSimulazioneFattibilita::CaricaCommesse() {
    // While the flag is up, commessaModificata ignores change signals, so replacing the rows does
    // not count as a user's edit. The model fills commesse_, to which it is bound, and prima_ then
    // records those values as the starting point for the next edit.
    inModifica_ = true;
    gridCommesse->modello()->sostituisci(sf::CommesseSimulate(ConnessionePrincipale()));
    prima_ = sf::ValoriCommesse(commesse_);
    inModifica_ = false;
}

// ---- Edits of the simulated job orders -------------------------------------------

std::vector<RowSet*> TFrameSimulazioneFattibilita::bolleDiTutte() {
    // Entry i belongs to row i of commesse_. Unlike Salva, this goes through the rows of all job
    // orders and not just the details already loaded, because an edit is applied with the complete
    // set of tickets.
    std::vector<RowSet*> bolle;
    for (int i = 0; i < commesse_.rowCount(); ++i) bolle.push_back(gridCommesse->rowSetDettaglio(i));
    return bolle;
}

// Applies one edited cell to the job orders and their tickets. The row already holds the new value
// while prima_ holds the values from before, and sf::ApplicaModifica receives both. The snapshot
// is then renewed, so a second edit is measured against the result of the first. The flag stops
// changes made along the way from entering here again.
void TFrameSimulazioneFattibilita::commessaModificata(int riga) {
    if (inModifica_) return;
    inModifica_ = true;
    // Remembered because the refresh below may move the current row; it is put back at the end so
    // the user keeps their place.
    const int corrente = gridCommesse->rigaCorrente();
    sf::ApplicaModifica(commesse_, bolleDiTutte(), riga, prima_);
    prima_ = sf::ValoriCommesse(commesse_);
    gridCommesse->modello()->rigaCambiata();
    gridBolle->modello()->rigaCambiata();
    gridCommesse->impostaRigaCorrente(corrente);
    inModifica_ = false;
}

void TFrameSimulazioneFattibilita::Salva() {
    std::vector<RowSet*> bolle;
    bool modifiche = commesse_.hasPendingUpdates();
    // Looking at the loaded details is enough: tickets that were not loaded cannot have been
    // edited.
    for (const auto& [riga, rs] : gridCommesse->dettagliCaricati()) {
        bolle.push_back(rs);
        modifiche = modifiche || rs->hasPendingUpdates();
    }
    // Nothing to write takes no lock; edits are written only by the holder.
    if (!modifiche) return;
    // Taken before the write, so an exception here leaves the database untouched.
    sim_.AcquisisciSimulazione();
    sf::Salva(ConnessionePrincipale(), commesse_, bolle);
    gridCommesse->modello()->rigaCambiata();
    gridBolle->modello()->aggiorna();
}

bool TFrameSimulazioneFattibilita::ConfermaCommesse() {
    // Written first because the engine is given the selected lines and the header article, not the
    // edited grid rows. The call is outside the try: a failed save reaches the caller as an
    // exception, while false means a failed confirmation whose message was already shown.
    Salva();
    try {
        // Read again because the box may have changed since the simulation; the other options keep
        // the values of the last run.
        sim_.opzioni().arrotondaUnitaSuperiore = cbArrotonda->isChecked();
        sim_.Conferma(RigheSelezionate(), editCodiceArticolo->text(), editRevisioneArticolo->text().toInt());
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    btnConfermaCommesse->setEnabled(false);
    CaricaCommesse();
    return true;
}

void TFrameSimulazioneFattibilita::EliminaCommesseSimulate() {
    // Without the lock nothing is released or reloaded, so simulated data held elsewhere are not
    // disturbed by closing this frame.
    if (!sim_.detieneSimulazione()) return;
    sim_.Rilascia();
    btnConfermaCommesse->setEnabled(false);
    CaricaCommesse();
}

// ---- Other commands ----------------------------------------------------------------

void TFrameSimulazioneFattibilita::MostraOccupazione() {
    auto carica = registroFinestre().servizio<FirmaCaricaSettimana>(ServizioCaricaSettimana);
    if (!carica) return;
    const int riga = gridCommesse->rigaCorrente();
    // The week shown is that of the current job order's planned closing date. With no current row,
    // or no date in it, the connection's idea of today is used.
    QDate giorno = riga >= 0 && riga < commesse_.rowCount() ? commesse_.at(riga, "data_chiusura_prevista").asDate()
                                                            : QDate();
    if (!giorno.isValid()) giorno = ConnessionePrincipale().oggi();
    // Week and year travel together: the last days of December can belong to week 1 of the
    // following ISO year, so the calendar year of the date would be wrong there.
    const KvaDate::SettimanaIso s = KvaDate::SettimanaDi(giorno);
    carica(this, s.settimana, s.anno);
}

void TFrameSimulazioneFattibilita::Schedulazione() {
    registroFinestre().apri(SfsSchedulatore, this, Apertura::S);
}

void TFrameSimulazioneFattibilita::ApriArticolo(int riga) {
    if (riga < 0 || riga >= commesse_.rowCount()) return;
    QWidget* w = registroFinestre().apri(QStringLiteral("TFormArticoli"), this, Apertura::S);
    // The cast gives null when no window came back or when it is of another kind; the positioning
    // is then skipped.
    if (auto* g = qobject_cast<TFormGestione*>(w))
        g->PosizionaSuRecord("codice_articolo", commesse_.at(riga, "codice_articolo").asString(), 1);
}
