/*
 * Runs the window where a production pick is created, filled with the components of the chosen
 * phases, given quantities per lot and store by hand or by terminals, executed and printed. The
 * database work is done by prelieviProduzione; the window holds the current pick in id_ and
 * movimentato_ and shows componenti_ above righe_, the current component deciding which rows
 * appear below. A new pick carries IdProvvisorio until salvaDati stores its header, which has to
 * happen before components can be loaded. carica brings all of this state in line with one pick,
 * and closing the window passes a stored pick to eliminaNonEseguito.
 */
#include "shopfloor/prelievi/TFormPrelieviProduzione.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/report/LogoReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "risorse/Aree.h"
#include "shopfloor/prelievi/PrelieviProduzione.h"
#include "shopfloor/prelievi/ServerPrelievi.h"
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace pp = prelieviProduzione;
namespace Dlg = KvaMessageDialog;

// Builds the widgets and fills the combos before any signal is connected: the first addItem makes
// index 0 current, which would otherwise run riempiFasi on a half-built window. The register is
// opened next, and carica(0) then leaves the window without a pick.
TFormPrelieviProduzione::TFormPrelieviProduzione(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormPrelieviProduzione");
    setWindowTitle("Prelievi Produzione");
    Connection& db = ConnessionePrincipale();
    auto* v = new QVBoxLayout(AreaGestione());
    auto* g = new QGridLayout;
    edIdPrelievo = new QLineEdit(AreaGestione());
    edIdPrelievo->setObjectName("edIdPrelievo");
    edIdPrelievo->setReadOnly(true);
    lkCommessa = new QComboBox(AreaGestione());
    lkCommessa->setObjectName("lkCommessa");
    const RowSet commesse = db.query("SELECT codice_commessa FROM commesse ORDER BY codice_commessa");
    for (int i = 0; i < commesse.rowCount(); ++i)
        lkCommessa->addItem(commesse.at(i, "codice_commessa").asString(), commesse.at(i, "codice_commessa").value());
    lkOperatore = new QComboBox(AreaGestione());
    lkOperatore->setObjectName("lkOperatore");
    // Index 0 is a blank entry with a null id, so "no operator" can be chosen and stored; the job
    // order combo has no such entry and uses index -1 instead.
    lkOperatore->addItem(QString(), QVariant());
    const RowSet operatori = db.query("SELECT id_operatore, coalesce(nome_operatore, '') || ' ' ||"
                                      " coalesce(cognome_operatore, '') AS nome FROM operatori ORDER BY 2");
    for (int i = 0; i < operatori.rowCount(); ++i)
        lkOperatore->addItem(operatori.at(i, "nome").asString(), operatori.at(i, "id_operatore").value());
    edNote = new QLineEdit(AreaGestione());
    edNote->setObjectName("edNote");
    lbFasi = new QListWidget(AreaGestione());
    lbFasi->setObjectName("lbFasi");
    lbFasi->setMaximumHeight(90);
    btnCaricaComponenti = new QPushButton("Carica Componenti", AreaGestione());
    btnCaricaComponenti->setObjectName("btnCaricaComponenti");
    g->addWidget(new QLabel("ID Prelievo", AreaGestione()), 0, 0);
    g->addWidget(edIdPrelievo, 0, 1);
    g->addWidget(new QLabel("Commessa", AreaGestione()), 0, 2);
    g->addWidget(lkCommessa, 0, 3);
    g->addWidget(new QLabel("Operatore", AreaGestione()), 1, 0);
    g->addWidget(lkOperatore, 1, 1);
    g->addWidget(new QLabel("Note", AreaGestione()), 1, 2);
    g->addWidget(edNote, 1, 3);
    g->addWidget(new QLabel("Fasi di Lavorazione", AreaGestione()), 2, 0);
    g->addWidget(lbFasi, 2, 1, 1, 2);
    g->addWidget(btnCaricaComponenti, 2, 3);
    v->addLayout(g);

    auto* divisore = new QSplitter(Qt::Vertical, AreaGestione());
    gridComponenti = new KvaGriglia(divisore, "Dettaglio Componenti");
    // The grid works on the window's own row set by address, so the destructor has to detach it
    // before the member goes.
    gridComponenti->impostaRowSet(&componenti_);
    gridComponenti->modello()->impostaSolaLettura(true);
    gridComponenti->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 100), colonnaGriglia("descrizione_articolo", "Articolo", 160),
         colonnaGriglia("descr_risorsa", "Risorsa Tecnologica", 120), colonnaGriglia("fase_nome_attivita", "Fase", 100),
         colonnaGriglia("quantita_necessaria", "Qta Necessaria", 80),
         colonnaGriglia("tot_prelevata", "TOT Qta Prelevata", 80),
         colonnaGriglia("quantita_gia_prelevata", "Qta gia Prelevata", 80),
         colonnaGriglia("quantita_in_wip", "Qta in WIP", 80), colonnaGriglia("quantita_in_corso", "Qta in Corso", 80),
         colonnaGriglia("saldo", "Saldo", 80)});
    // A positive balance means the component is not fully covered yet: 10 needed, 4 already picked
    // and 3 in progress leave 3, and the row is highlighted; at 0 or below it takes the other
    // style.
    gridComponenti->modello()->impostaStileRiga([this](int r) -> QString {
        return componenti_.at(r, "saldo").asDecimal() > Decimal(0) ? "cxStyleRigaConDiscordanza"
                                                                   : "cxStyleRigaTotalmenteIngressata";
    });
    gridRighe = new KvaGriglia(divisore, "Dettaglio Lotti/Magazzini");
    gridRighe->impostaRowSet(&righe_);
    // The only column declared editable in this grid; what is typed in it reaches
    // impostaQuantitaRiga through cellaModificata.
    ColonnaGriglia daPrelevare =
        colonnaGriglia("quantita_lotto_da_usare", "Qta da Prelevare", 90, {.modificabile = true, .somma = TipoSomma::Somma});
    daPrelevare.mascheraPiede = "TOT #,##0.00##";
    gridRighe->modello()->impostaColonne(
        {colonnaGriglia("nome_magazzino", "Magazzino", 140), colonnaGriglia("id_lotto_materiale", "Lotto", 70),
         colonnaGriglia("quantita_lotto", "Qta", 80), daPrelevare});
    gridRighe->mostraPiede(true);
    v->addWidget(divisore, 1);

    actAnnullaPrelievo = barraGestione->addAction("Annulla &Riga Prelievo");
    actPrelievoAutomatico = barraGestione->addAction("Prelievo &Automatico");
    actPrelievoAutomatico->setCheckable(true);
    actMovimentaMagazzino = barraGestione->addAction("&Conferma e Movimenta");
    // The standard save, delete and cancel actions are hidden because this window saves through
    // salvaDati, called when components are loaded or the pick is confirmed.
    for (QAction* a : {actSalva, actElimina, actAnnulla}) a->setVisible(false);

    // The server is created idle and starts listening only when "Prelievo Automatico" is checked.
    // Each request is answered by the window itself, on whatever pick it shows at that moment.
    server_ = new ServerPrelievi([this](const QByteArray& r) { return rispostaTerminale(r); }, this);
    // Read once, while the window is built, so a change to the INI takes effect when the window is
    // next opened.
    server_->impostaConfigurazione(sezionatura::ConfigurazioneTerminali::Leggi(
        sezionatura::CartellaProgramma(), ServerPrelievi::SezioneIni, ServerPrelievi::PortaPredefinita));

    // The handlers throw EKvaValidation and EKvaError, and Qt does not support exceptions leaving
    // a slot, so each one runs inside eseguiProtetto.
    connect(btnCaricaComponenti, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { btnCaricaComponentiClick(); }); });
    connect(actAnnullaPrelievo, &QAction::triggered, this, [this] { eseguiProtetto([this] { actAnnullaPrelievoExecute(); }); });
    connect(actPrelievoAutomatico, &QAction::toggled, this,
            [this](bool a) { eseguiProtetto([this, a] { actPrelievoAutomaticoExecute(a); }); });
    connect(actMovimentaMagazzino, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { actMovimentaMagazzinoExecute(); }); });
    connect(lkCommessa, &QComboBox::currentIndexChanged, this, [this] { eseguiProtetto([this] { riempiFasi(); }); });
    connect(gridComponenti, &KvaGriglia::rigaCorrenteCambiata, this, [this] { eseguiProtetto([this] { caricaRighe(); }); });
    // The row set already holds the typed value when this runs, so the quantity is read back from
    // righe_ and then checked.
    connect(gridRighe->modello(), &KvaRowSetModel::cellaModificata, this, [this](int r, const QString& campo) {
        if (campo != "quantita_lotto_da_usare") return;
        eseguiProtetto([this, r] { impostaQuantitaRiga(r, righe_.at(r, "quantita_lotto_da_usare").asDecimal()); });
    });

    frameRegistroPrelievi = aggiungiRegistro("Registro Prelievi Produzione", "dockRegistroPrelievi",
                                             "frameRegistroPrelievi", Qt::LeftDockWidgetArea);
    frameRegistroPrelievi->Inizializza(true);
    frameRegistroPrelievi->Applica(pp::registroPrelievi());
    AssociatedRegistroPrincipale = frameRegistroPrelievi;
    frameRegistroPrelievi->Apri();
    carica(0);
    resize(1100, 700);
    SetStato(fgIniziale);
}

// The server and the grids are child objects, deleted by the base class after componenti_ and
// righe_ are already destroyed. Stopping the one and detaching the others here keeps them from
// reaching members that no longer exist.
TFormPrelieviProduzione::~TFormPrelieviProduzione() {
    server_->ferma();
    gridComponenti->impostaRowSet(nullptr);
    gridRighe->impostaRowSet(nullptr);
}

// Makes the window show pick `id`; when no header is found it falls back to id_ 0 and empty
// fields. It does not touch the phase list or the read-only mode, which callers set afterwards.
void TFormPrelieviProduzione::carica(int id) {
    Connection& db = ConnessionePrincipale();
    const RowSet t = pp::leggiTestata(db, id);
    id_ = t.isEmpty() ? 0 : id;
    movimentato_ = !t.isEmpty() && t.at(0, "prelievo_movimentato").asBoolean();
    edIdPrelievo->setText(id_ ? QString::number(id_) : QString());
    // Signals are blocked because a change of index would run riempiFasi; callers that need the
    // phases call it themselves.
    lkCommessa->blockSignals(true);
    lkCommessa->setCurrentIndex(t.isEmpty() ? -1 : lkCommessa->findData(t.at(0, "codice_commessa").asString()));
    lkCommessa->blockSignals(false);
    // findData gives -1 for an operator missing from the list, and max turns that into the blank
    // entry.
    lkOperatore->setCurrentIndex(t.isEmpty() ? 0 : std::max(0, lkOperatore->findData(t.at(0, "id_operatore").value())));
    edNote->setText(t.isEmpty() ? QString() : t.at(0, "note").asString());
    // The components must be replaced first, since caricaRighe takes its article and resource from
    // the current one.
    gridComponenti->modello()->sostituisci(pp::leggiComponenti(db, id_));
    caricaRighe();
    actPrelievoAutomatico->setEnabled(!componenti_.isEmpty() && !movimentato_);
    actMovimentaMagazzino->setEnabled(id_ > 0 && !movimentato_);
}

// Without a current component it asks for an empty article and a null resource. The resource
// travels as a QVariant so that null stays distinct from an empty text.
void TFormPrelieviProduzione::caricaRighe() {
    const int r = gridComponenti->rigaCorrente();
    const bool c = r >= 0 && r < componenti_.rowCount();
    gridRighe->modello()->sostituisci(
        pp::leggiRighe(ConnessionePrincipale(), id_, c ? componenti_.at(r, "codice_articolo").asString() : QString(),
                       c ? componenti_.at(r, "codice_risorsa_tecnologica_associata").value() : QVariant()));
}

// Rebuilds the list from the phases still free for the chosen job order and this pick, which drops
// earlier ticks. The phase number is kept in UserRole, where btnCaricaComponentiClick reads it;
// with nothing to load the button is disabled.
void TFormPrelieviProduzione::riempiFasi() {
    lbFasi->clear();
    const RowSet f = pp::fasiLibere(ConnessionePrincipale(), lkCommessa->currentData().toString(), id_);
    for (int i = 0; i < f.rowCount(); ++i) {
        auto* item = new QListWidgetItem(f.at(i, "testo").asString(), lbFasi);
        item->setData(Qt::UserRole, f.at(i, "fase").asInteger());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    btnCaricaComponenti->setEnabled(f.rowCount() > 0);
}

// With `salvato` true the window shows a stored pick: quantities locked and one picked total. With
// false it is in entry: phases, editable quantities and the columns that make up the balance.
// salvaDati does not call this, so a pick just created stays editable after its header is stored.
void TFormPrelieviProduzione::modoSolaLettura(bool salvato) {
    lkCommessa->setEnabled(!salvato);
    lbFasi->setVisible(!salvato);
    btnCaricaComponenti->setVisible(!salvato);
    gridRighe->modello()->impostaDidascalia("quantita_lotto_da_usare", salvato ? "Qta Prelevata" : "Qta da Prelevare");
    gridRighe->modello()->impostaSolaLettura(salvato);
    for (const char* c : {"quantita_gia_prelevata", "quantita_in_wip", "quantita_in_corso", "saldo"})
        gridComponenti->modello()->modificaColonna(gridComponenti->modello()->colonnaDi(c),
                                                   [salvato](ColonnaGriglia& k) { k.visibile = !salvato; });
    gridComponenti->modello()->modificaColonna(gridComponenti->modello()->colonnaDi("tot_prelevata"),
                                               [salvato](ColonnaGriglia& k) { k.visibile = salvato; });
}

void TFormPrelieviProduzione::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    // carica also decides whether the confirm action is enabled, so a stored pick not yet executed
    // can still be executed from here although its quantities are locked.
    carica(Campo(Parametri.value(0)).asInteger());
    modoSolaLettura(true);
    actAnnullaPrelievo->setEnabled(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

bool TFormPrelieviProduzione::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({});
    return true;
}

void TFormPrelieviProduzione::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    carica(0);
    // Set after carica(0), which resets id_ to 0.
    id_ = pp::IdProvvisorio;
    edIdPrelievo->setText(QString::number(id_));
    modoSolaLettura(false);
    lkCommessa->setCurrentIndex(-1);
    // Called explicitly because carica has already left the combo at -1, so setting -1 again emits
    // no signal.
    riempiFasi();
    if (isVisible()) KvaDBUtils::LampeggiaControllo(lkCommessa);
    // Marks the header as unsaved, which makes "Carica Componenti" ask to store it before loading
    // anything.
    SetDatiModificati(true);
    SetStato(fgAfterInsert);
}

// Stores the header and takes back the id that replaces the placeholder. The register is reloaded
// only after that, so that it can be positioned on the new id.
void TFormPrelieviProduzione::salvaDati() {
    id_ = pp::salvaTestata(ConnessionePrincipale(), id_, lkCommessa->currentData().toString(),
                           lkOperatore->currentData(), edNote->text());
    edIdPrelievo->setText(QString::number(id_));
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroPrelievi->RicaricaEPosiziona("id_prelievo", id_);
    // carica(0) disabled this action when the entry began, and the pick now has a stored id to
    // execute.
    actMovimentaMagazzino->setEnabled(!movimentato_);
}

void TFormPrelieviProduzione::btnCaricaComponentiClick() {
    if (lkCommessa->currentIndex() < 0) throw EKvaValidation("Scegliere la Commessa");
    // Components need a stored pick to belong to, so declining the save also gives up the loading.
    if (DatiModificati()) {
        if (Dlg::MessaggioDlg("Salvare il nuovo prelievo?", Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
            return;
        salvaDati();
    }
    QList<int> fasi;
    for (int i = 0; i < lbFasi->count(); ++i)
        if (lbFasi->item(i)->checkState() == Qt::Checked) fasi << lbFasi->item(i)->data(Qt::UserRole).toInt();
    // With 3 phases listed, ticking 2 passes those 2, while ticking all 3 passes an empty list.
    // Ticking none passes the same empty list.
    if (fasi.size() == lbFasi->count()) fasi.clear();   // all ticked: no filter
    const int id = id_;
    pp::caricaComponenti(ConnessionePrincipale(), id, lkCommessa->currentData().toString(), fasi);
    carica(id);
    // carica blocks the combo's signal, so the list of free phases is refreshed here, after the
    // load may have taken some of them.
    riempiFasi();
    // From here on the pick's components come from this job order, so it can no longer be changed.
    lkCommessa->setEnabled(false);
}

// Checks the quantity typed on a lot or store row, stores it at once and refreshes the component
// totals that depend on it.
void TFormPrelieviProduzione::impostaQuantitaRiga(int riga, const Decimal& quantita) {
    Decimal q = quantita;
    if (q > righe_.at(riga, "quantita_lotto").asDecimal()) {
        Dlg::MessaggioDlg("Attenzione! La quantità da prelevare inserita supera la qta lotto/magazzino disponibile",
                          Dlg::TipoInformazione, Dlg::Ok);
        // An excessive quantity is reset, not capped: 12 typed against 10 available stores 0.
        q = Decimal(0);
    }
    pp::impostaDaPrelevare(ConnessionePrincipale(), righe_.at(riga, "id_dettaglio_prelievo").asInteger(), q);
    // Puts the accepted value back in the row, which may differ from the typed one after the check
    // above.
    righe_.setValue(riga, "quantita_lotto_da_usare", QVariant::fromValue(q));
    righe_.commitUpdates();
    SetDatiModificati(true);
    actAnnullaPrelievo->setEnabled(true);
    // The current row is remembered because the whole component set is replaced to bring in the
    // new totals.
    const int c = gridComponenti->rigaCorrente();
    gridComponenti->modello()->sostituisci(pp::leggiComponenti(ConnessionePrincipale(), id_));
    if (c >= 0) gridComponenti->impostaRigaCorrente(c);
}

// Cancels the picked rows of the current component, identified by article and resource, and not
// just the row selected in the lower grid.
void TFormPrelieviProduzione::actAnnullaPrelievoExecute() {
    const int c = gridComponenti->rigaCorrente();
    if (c < 0) return;
    pp::annullaRighe(ConnessionePrincipale(), id_, componenti_.at(c, "codice_articolo").asString(),
                     componenti_.at(c, "codice_risorsa_tecnologica_associata").value());
    carica(id_);
    // The reloaded set may be shorter, so the old position is restored only if it still exists.
    if (c < componenti_.rowCount()) gridComponenti->impostaRigaCorrente(c);
    lkCommessa->setEnabled(false);
    actAnnullaPrelievo->setEnabled(false);
    frameRegistroPrelievi->Posiziona("id_prelievo", id_);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormPrelieviProduzione::actPrelievoAutomaticoExecute(bool attivo) {
    if (!attivo) {
        server_->ferma();
        return;
    }
    if (!server_->avvia()) {
        // Unchecking re-enters this method with false, which stops the server, and the reason is
        // thrown after that. The button therefore never stays checked on a server that did not
        // start.
        actPrelievoAutomatico->setChecked(false);
        throw EKvaError(server_->errore());
    }
}

// Runs as the server's callback. It passes the request on for the shown pick, with 0 in place of
// the id once the pick is executed, then copies the changed rows into both grids.
QByteArray TFormPrelieviProduzione::rispostaTerminale(const QByteArray& richiesta) {
    RowSet aggiornate;
    const QByteArray risposta =
        pp::rispostaTerminale(ConnessionePrincipale(), movimentato_ ? 0 : id_, richiesta, &aggiornate);
    // Only the rows the request changed, in place: nothing is read again and
    // the focus stays where the user left it.
    for (int i = 0; i < aggiornate.rowCount(); ++i) {
        // righe_ holds only the current component's rows, so a change to another component finds
        // no match here and shows up when that component is selected and its rows are read.
        for (int r = 0; r < righe_.rowCount(); ++r)
            if (righe_.at(r, "id_dettaglio_prelievo").asInteger() ==
                aggiornate.at(i, "id_dettaglio_prelievo").asInteger()) {
                righe_.setValue(r, "quantita_lotto_da_usare", aggiornate.value(i, "quantita_lotto_da_usare"));
                righe_.commitUpdates();
                gridRighe->modello()->rigaCambiata(r);
            }
        const QString articolo = aggiornate.at(i, "codice_articolo").asString();
        const Campo risorsa = aggiornate.at(i, "codice_risorsa_tecnologica_associata");
        for (int c = 0; c < componenti_.rowCount(); ++c) {
            const Campo suo = componenti_.at(c, "codice_risorsa_tecnologica_associata");
            // Null is compared before the text so that a component without a resource matches only
            // a change without one, even if null reads as an empty text.
            if (componenti_.at(c, "codice_articolo").asString() != articolo || suo.isNull() != risorsa.isNull() ||
                suo.asString() != risorsa.asString())
                continue;
            const Decimal inCorso = aggiornate.at(i, "quantita_in_corso").asDecimal();
            componenti_.setValue(c, "quantita_in_corso", QVariant::fromValue(inCorso));
            componenti_.setValue(c, "tot_prelevata", QVariant::fromValue(inCorso));
            // Recomputed locally from the new quantity in progress: 10 needed, 4 already picked
            // and 3 in progress give 3; if the terminal raises the last to 6 the balance becomes 0
            // and the row loses its highlight.
            componenti_.setValue(c, "saldo",
                                 QVariant::fromValue(componenti_.at(c, "quantita_necessaria").asDecimal() -
                                                     componenti_.at(c, "quantita_gia_prelevata").asDecimal() - inCorso));
            componenti_.commitUpdates();
            gridComponenti->modello()->rigaCambiata(c);
        }
    }
    return risposta;
}

void TFormPrelieviProduzione::actMovimentaMagazzinoExecute() {
    if (DatiModificati()) {
        if (Dlg::MessaggioDlg("Confermare ed eseguire i Movimenti di Magazzino per il prelievo selezionato?",
                              Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi) {
            SetDatiModificati(false);
            return;
        }
        // Stores operator and notes, and gives a new pick its real id, before the movements are
        // run on id_.
        salvaDati();
    }
    pp::eseguiMovimentazione(ConnessionePrincipale(), id_);
    // The pick is not read again here, so the flag is set by hand; from now on rispostaTerminale
    // no longer passes its id.
    movimentato_ = true;
    Dlg::MessaggioDlg("Movimenti Magazzino eseguiti correttamente", Dlg::TipoInformazione, Dlg::Ok);
    actMovimentaMagazzino->setEnabled(false);
    // Unchecking fires toggled, which stops the server.
    actPrelievoAutomatico->setChecked(false);
    actPrelievoAutomatico->setEnabled(false);
    close();
}

// Prints the pick as stored, reading header and components again instead of using the grids' row
// sets.
bool TFormPrelieviProduzione::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    Connection& db = ConnessionePrincipale();
    const RowSet testata = pp::leggiStampaTestata(db, id_);
    const RowSet componenti = pp::leggiComponenti(db, id_);
    report_.ImpostaDataset("frxdsMaster", &testata);
    report_.ImpostaDataset("frxdsDetail", &componenti);
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaVariabileLogo(report_);
    // The layout follows the flag just read from the database, not movimentato_.
    const bool eseguito = !testata.isEmpty() && testata.at(0, "prelievo_movimentato").asBoolean();
    StampaReport(&report_, eseguito ? "Prelievi_produzione_Movimentato.fr3" : "Prelievi_produzione.fr3", true, false);
    // Both data sets are locals handed over by address, so the report, which outlives this call,
    // must let go of them before they are destroyed.
    report_.ImpostaDataset("frxdsMaster", nullptr);
    report_.ImpostaDataset("frxdsDetail", nullptr);
    return true;
}

// The base class goes first because it can refuse the closing, in which case the pick must stay.
// An id of 0 or the placeholder has nothing stored; any other goes to eliminaNonEseguito, whether
// the pick was created here or only opened.
void TFormPrelieviProduzione::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    if (!evento->isAccepted() || id_ <= 0 || id_ == pp::IdProvvisorio) return;
    try {
        pp::eliminaNonEseguito(ConnessionePrincipale(), id_);
    } catch (const EKvaError& e) {
        // The error is shown here because an exception must not leave a Qt event handler; the
        // window closes all the same.
        KvaMessageDialog::MostraErroreDB(e);
    }
}
