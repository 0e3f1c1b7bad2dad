/*
 * Manages the serial numbers of one job order: creation, deletion, grouping, change of revision
 * and label printing. ImpostaCommessa must come first, as the codes used everywhere are read from
 * the first row of the caller's row set; CaricaListaSN then fills lista_. The grid edits lista_
 * directly, and its "checked" column, not the highlighted rows, chooses the serials for the
 * commands. While the code itself changes the list, caricando_ keeps rigaModificata from treating
 * it as a user's edit. Commands run through esegui, so the owner can wrap them.
 */
#include "production/commesse/TFrameSerialiCommessa.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/Schermo.h"
#include "core/TFormKanvatra.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/report/KvaReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/SerialiCommessa.h"
#include "production/commesse/StampeCommessa.h"
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace Dlg = KvaMessageDialog;
using stampeCommessa::FiltroSN;
using stampeCommessa::SceltaSN;

namespace {

// The port dialog is created by class name through the window registry, so this frame does not
// depend on its type.
const char* const SerialiClasseDialogoPorta = "TFormGestioneStampeKanvatra";
// Settings prefix to which "/Items" and "/Text" are added; with another value the suffixes already
// stored by users would no longer be found.
const char* const SerialiChiaveSuffissi = "Kanvatra2006/FormCommesse/cbSuffisso";

void serialiMessaggio(const QString& testo) {
    Dlg::MostraMessaggio(testo, QString(), -1, Dlg::Ok, false, QString());
}

// The program's own errors carry their text in messaggio(); for the others what() is read as
// UTF-8.
QString serialiTestoErrore(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

// Joining the group makes the options mutually exclusive, so the handlers can test them one after
// the other.
QRadioButton* serialiOpzione(QWidget* parent, QButtonGroup* gruppo, const char* nome, const QString& testo) {
    auto* r = new QRadioButton(testo, parent);
    r->setObjectName(nome);
    gruppo->addButton(r);
    return r;
}

}  // namespace

// The side panels come first because caricaSuffissi, at the end, fills a combo box made by
// creaStampe.
TFrameSerialiCommessa::TFrameSerialiCommessa(QWidget* parent) : QWidget(parent) {
    setObjectName("frameSerialiCommessa");
    auto* h = new QHBoxLayout(this);
    auto* lato = new QVBoxLayout;
    lato->addWidget(creaGestione());
    lato->addWidget(creaStampe());
    lato->addWidget(creaRevisione());
    lato->addStretch();
    h->addWidget(schermo::colonnaScorrevole(lato, this));
    auto* centro = new QVBoxLayout;
    gridSN = new KvaGriglia(this, "gridSN");
    gridSN->modello()->impostaColonne(
        {{.campo = "sn", .didascalia = "Sn", .modificabile = false, .larghezza = 80},
         {.campo = "custom_sn", .didascalia = "Custom SN", .larghezza = 140},
         {.campo = "quantita_per_etichetta", .didascalia = "Qta", .larghezza = 60},
         {.campo = "fase", .didascalia = "Fase Attuale", .modificabile = false, .larghezza = 80},
         {.campo = "data_ora_stampa", .didascalia = "Data Stampa", .modificabile = false, .larghezza = 130},
         {.campo = "check_stampato", .didascalia = "Stampato", .modificabile = false, .larghezza = 70},
         {.campo = "serial_group", .didascalia = "Serial Group", .modificabile = false, .larghezza = 90},
         {.campo = "checked", .didascalia = "Checked", .larghezza = 70}});
    gridSN->impostaRowSet(&lista_);
    gridSN->impostaSelezioneMultipla(true);
    connect(gridSN->modello(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& da, const QModelIndex& a) {
                // One signal may cover several rows, and each may hold a value to write.
                for (int r = da.row(); r <= a.row(); ++r) rigaModificata(r);
            });
    auto* menu = new QMenu(this);
    // The menu ticks every row, also those already in a serial group, unlike the button with the
    // same text in the group box.
    connect(menu->addAction("Seleziona Tutti"), &QAction::triggered, this, [this] { SelezionaTutti(false); });
    connect(menu->addAction("Deselezione Tutti"), &QAction::triggered, this, [this] { DeselezionaTutti(); });
    gridSN->vista()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives this position in viewport coordinates, so it is the viewport that
    // maps it to the screen.
    connect(gridSN->vista(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(gridSN->vista()->viewport()->mapToGlobal(p)); });
    lblSelezionati = new QLabel(this);
    lblSelezionati->setObjectName("lblSelezionati");
    centro->addWidget(gridSN, 1);
    centro->addWidget(lblSelezionati);
    h->addLayout(centro, 1);
    caricaSuffissi();
}

// lista_ is destroyed before the base class deletes the grid, so the grid must drop its pointer
// first.
TFrameSerialiCommessa::~TFrameSerialiCommessa() {
    gridSN->impostaRowSet(nullptr);
}

// Makes a button whose click goes through esegui, so that the owner's handling applies to the
// whole command. It fits only methods without parameters.
QPushButton* TFrameSerialiCommessa::pulsante(QWidget* parent, const char* nome, const QString& testo,
                                             void (TFrameSerialiCommessa::*f)()) {
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    connect(b, &QPushButton::clicked, this, [this, f] { esegui([this, f] { (this->*f)(); }); });
    return b;
}

QWidget* TFrameSerialiCommessa::creaGestione() {
    auto* g = new QGroupBox("Gestione Serial Number", this);
    g->setObjectName("gbGestioneSN");
    auto* v = new QGridLayout(g);
    auto* opzioni = new QButtonGroup(g);
    rbCreaTutti = serialiOpzione(g, opzioni, "rbCreaTutti", "Crea Tutti i Serial Number per la commessa");
    rbCrea = serialiOpzione(g, opzioni, "rbCrea", "Crea");
    edNumeroSN = new QSpinBox(g);
    edNumeroSN->setObjectName("edNumeroSN");
    // The lower limit of 1 means that a request for zero serials cannot be typed.
    edNumeroSN->setRange(1, 1000000);
    rbEliminaSelezionati = serialiOpzione(g, opzioni, "rbEliminaSelezionati", "Elimina i Serial Number Selezionati");
    rbEliminaTutti = serialiOpzione(g, opzioni, "rbEliminaTutti", "Elimina Tutti i Serial Number");
    rbCreaTutti->setChecked(true);
    v->addWidget(rbCreaTutti, 0, 0, 1, 3);
    v->addWidget(rbCrea, 1, 0);
    v->addWidget(edNumeroSN, 1, 1);
    v->addWidget(new QLabel("Serial Numbers", g), 1, 2);
    v->addWidget(rbEliminaSelezionati, 2, 0, 1, 3);
    v->addWidget(rbEliminaTutti, 3, 0, 1, 3);
    v->addWidget(pulsante(g, "btnCreazione", "Applica", &TFrameSerialiCommessa::btnCreazioneClick), 4, 0, 1, 3);

    auto* sg = new QGroupBox(" - SERIAL GROUP - ", g);
    sg->setObjectName("gbSerialGroup");
    auto* s = new QGridLayout(sg);
    s->addWidget(
        pulsante(sg, "btnCreaSerialGroup", "Crea Serial Group", &TFrameSerialiCommessa::btnCreaSerialGroupClick), 0, 0);
    auto* tutti = new QPushButton("Seleziona Tutti", sg);
    tutti->setObjectName("btnSelezionaTutti");
    // Connected by hand because the method takes an argument; it only changes ticks in memory, so
    // it can do without esegui.
    connect(tutti, &QPushButton::clicked, this, [this] { SelezionaTutti(true); });
    s->addWidget(tutti, 0, 1);
    s->addWidget(pulsante(sg, "btnDeselezionaTutti", "De Seleziona Tutti", &TFrameSerialiCommessa::DeselezionaTutti),
                 1, 1);
    s->addWidget(pulsante(sg, "btnStampaSerialGroup", "Stampa Serial Group",
                          &TFrameSerialiCommessa::btnStampaSerialGroupClick),
                 1, 0);
    s->addWidget(pulsante(sg, "btnTogliSNdaSG", "Togli SN da SG", &TFrameSerialiCommessa::btnTogliSNdaSGClick), 2, 0);
    s->addWidget(pulsante(sg, "btnAggiungiSNaSG", "Aggiungi SN da SG", &TFrameSerialiCommessa::btnAggiungiSNaSGClick),
                 2, 1);
    auto* evidenziati = new QPushButton("Seleziona evidenziati", sg);
    evidenziati->setObjectName("btnSelezionaEvidenziati");
    connect(evidenziati, &QPushButton::clicked, this, [this] { SelezionaEvidenziati(true); });
    auto* noEvidenziati = new QPushButton("Deseleziona evidenziati", sg);
    noEvidenziati->setObjectName("btnDeselezionaEvidenziati");
    connect(noEvidenziati, &QPushButton::clicked, this, [this] { SelezionaEvidenziati(false); });
    s->addWidget(evidenziati, 3, 0);
    s->addWidget(noEvidenziati, 3, 1);
    v->addWidget(sg, 5, 0, 1, 3);
    return g;
}

QWidget* TFrameSerialiCommessa::creaStampe() {
    gbStampe = new QGroupBox("Stampe Serial Number", this);
    gbStampe->setObjectName("gbStampeSN");
    auto* v = new QGridLayout(gbStampe);
    auto* opzioni = new QButtonGroup(gbStampe);
    rbStampaTutti = serialiOpzione(gbStampe, opzioni, "rbStampaTutti", "Stampa Tutti i Serial Numbers");
    rbStampaIntervallo = serialiOpzione(gbStampe, opzioni, "rbStampaIntervallo", "Serial Numbers dal");
    rbStampaPrimi = serialiOpzione(gbStampe, opzioni, "rbStampaPrimi", "I Primi");
    rbStampaSelezione = serialiOpzione(gbStampe, opzioni, "rbStampaSelezione", "Selezione");
    rbStampaTutti->setChecked(true);
    auto edit = [&](const char* nome) {
        auto* e = new QLineEdit(gbStampe);
        e->setObjectName(nome);
        return e;
    };
    edSNDa = edit("edSNDa");
    edSNA = edit("edSNA");
    edCustomDa = edit("edCustomDa");
    edCustomA = edit("edCustomA");
    edPrimi = new QSpinBox(gbStampe);
    edPrimi->setObjectName("edPrimi");
    edPrimi->setRange(1, 1000000);
    lblMinSN = new QLabel(gbStampe);
    lblMinSN->setObjectName("lblMinSN");
    lblMaxSN = new QLabel(gbStampe);
    lblMaxSN->setObjectName("lblMaxSN");
    cbSuffisso = new QComboBox(gbStampe);
    cbSuffisso->setObjectName("cbSuffisso");
    // Editable, so that a new suffix can be typed; stampaReportSN adds it to the list after a
    // print.
    cbSuffisso->setEditable(true);
    v->addWidget(rbStampaTutti, 0, 0, 1, 4);
    v->addWidget(rbStampaIntervallo, 1, 0);
    v->addWidget(new QLabel("dal N°", gbStampe), 1, 1);
    v->addWidget(edSNDa, 1, 2);
    v->addWidget(lblMinSN, 1, 3);
    v->addWidget(new QLabel("al N°", gbStampe), 2, 1);
    v->addWidget(edSNA, 2, 2);
    v->addWidget(lblMaxSN, 2, 3);
    v->addWidget(new QLabel("Custom SN dal", gbStampe), 3, 1);
    v->addWidget(edCustomDa, 3, 2);
    v->addWidget(new QLabel("al", gbStampe), 4, 1);
    v->addWidget(edCustomA, 4, 2);
    v->addWidget(rbStampaPrimi, 5, 0);
    v->addWidget(edPrimi, 5, 2);
    v->addWidget(rbStampaSelezione, 6, 0);
    v->addWidget(new QLabel("Suffisso", gbStampe), 7, 0);
    v->addWidget(cbSuffisso, 7, 2, 1, 2);
    btnStampaSN = pulsante(gbStampe, "btnStampaSN", "Avvia Stampe...", &TFrameSerialiCommessa::btnStampaSNClick);
    btnStampaCustomSN = pulsante(gbStampe, "btnStampaCustomSN", "Avvia Stampe Custom SN...",
                                 &TFrameSerialiCommessa::btnStampaCustomSNClick);
    v->addWidget(btnStampaSN, 8, 0, 1, 2);
    v->addWidget(btnStampaCustomSN, 8, 2, 1, 2);
    return gbStampe;
}

QWidget* TFrameSerialiCommessa::creaRevisione() {
    auto* g = new QGroupBox("Revisione Serial Number", this);
    g->setObjectName("gbRevisioneSN");
    auto* v = new QGridLayout(g);
    auto* opzioni = new QButtonGroup(g);
    cbRevisione = new QComboBox(g);
    cbRevisione->setObjectName("cbRevisione");
    // The phase matters only for the option beside it; btnApplicaRevisioneClick demands one just
    // in that case.
    cbFase = new QComboBox(g);
    cbFase->setObjectName("cbFase");
    rbRevTutti = serialiOpzione(g, opzioni, "rbRevTutti", "Applica a tutti i Serial Number");
    rbRevPrimaFase =
        serialiOpzione(g, opzioni, "rbRevPrimaFase", "Applica Ai Serial Number che non hanno subito la fase ");
    rbRevLanciati = serialiOpzione(g, opzioni, "rbRevLanciati", "Applica ai soli Serial Number lanciati");
    rbRevIntatti = serialiOpzione(g, opzioni, "rbRevIntatti", "Lascia i Serial Number Intatti");
    rbRevTutti->setChecked(true);
    v->addWidget(new QLabel("Porta A Revisione", g), 0, 0);
    v->addWidget(cbRevisione, 0, 1);
    v->addWidget(rbRevTutti, 1, 0, 1, 2);
    v->addWidget(rbRevPrimaFase, 2, 0);
    v->addWidget(cbFase, 2, 1);
    v->addWidget(rbRevLanciati, 3, 0, 1, 2);
    v->addWidget(rbRevIntatti, 4, 0, 1, 2);
    v->addWidget(pulsante(g, "btnApplicaRevisione", "Applica", &TFrameSerialiCommessa::btnApplicaRevisioneClick), 5, 0,
                 1, 2);
    return g;
}

// Runs the action through the executor set by the owner, or directly when there is none; in that
// case its exceptions go straight to the caller.
void TFrameSerialiCommessa::esegui(const std::function<void()>& f) {
    if (esegui_) esegui_(f);
    else f();
}

// ---- the job order and its list ----------------------------------------------------------

void TFrameSerialiCommessa::ImpostaCommessa(const RowSet* commessa) {
    // Only the pointer is kept, so the caller's row set must outlive its use here, and a change to
    // its first row is seen at once. Null is accepted and means no job order.
    commessa_ = commessa;
    CaricaRevisioni();
    // Without the report driver the custom labels have no printer to go to.
    // A setting missing or unreadable here is no fault of the job order: the
    // click reads it again and names it.
    btnStampaCustomSN->setEnabled(stampeCommessa::driverStampaSNImpostato(MDPrincipale->DB2).value_or(true));
}

// Hides just the print box; creation, groups and revision stay visible.
void TFrameSerialiCommessa::ImpostaSerializzata(bool serializzata) {
    gbStampe->setVisible(serializzata);
}

// An empty result stands for no job order, and the handlers use it as their test before they read
// commessa_ directly.
QString TFrameSerialiCommessa::codiceCommessa() const {
    return commessa_ && !commessa_->isEmpty() ? commessa_->at(0, "codice_commessa").asString() : QString();
}

QString TFrameSerialiCommessa::codiceArticolo() const {
    return commessa_ && !commessa_->isEmpty() ? commessa_->at(0, "codice_articolo").asString() : QString();
}

// The lists are emptied before the test, so without a job order no choices of the previous one
// remain.
void TFrameSerialiCommessa::CaricaRevisioni() {
    cbRevisione->clear();
    cbFase->clear();
    if (codiceCommessa().isEmpty()) return;
    Connection& db = MDPrincipale->DB2;
    for (int r : serialiCommessa::revisioniArticolo(db, codiceArticolo())) cbRevisione->addItem(QString::number(r), r);
    // Adding the first item makes Qt select it; clearing the selection forces an explicit choice,
    // which btnApplicaRevisioneClick checks.
    cbRevisione->setCurrentIndex(-1);
    const RowSet fasi = serialiCommessa::fasiCommessa(db, codiceCommessa());
    // The text joins number and name, while the item data holds the bare number for the commands:
    // phase 10 named "Taglio" reads "10 - Taglio" and carries 10.
    for (int i = 0; i < fasi.rowCount(); ++i)
        cbFase->addItem(fasi.at(i, "fase").asString() + " - " + fasi.at(i, "nome_attivita").asString(),
                        fasi.at(i, "fase").asInteger());
    cbFase->setCurrentIndex(-1);
}

// Reads the serials again and so drops the ticks in memory, which is why the counter is cleared.
// The flag is up while the model refreshes, so that loaded rows are not taken for edits.
void TFrameSerialiCommessa::CaricaListaSN() {
    caricando_ = true;
    lista_ = serialiCommessa::leggiSN(MDPrincipale->DB2, codiceCommessa());
    gridSN->modello()->aggiorna();
    caricando_ = false;
    lblSelezionati->clear();
    aggiornaLimitiStampa();
}

// The print boxes start at the job order's lowest and highest serial and its first and last custom text.
void TFrameSerialiCommessa::aggiornaLimitiStampa() {
    // The default filter is the one filtroStampa returns for "print all", so the limits cover the
    // whole list.
    const auto [minimo, massimo] = stampeCommessa::intervalloPorta(lista_, FiltroSN{});
    QString primoCustom, ultimoCustom;
    // First and last follow the order of the list and are not a minimum and maximum: null, "A5",
    // "A2" gives from "A5" to "A2". Null texts are skipped, and without any custom text both boxes
    // are emptied.
    for (int r = 0; r < lista_.rowCount(); ++r) {
        if (lista_.at(r, "custom_sn").isNull()) continue;
        if (primoCustom.isEmpty()) primoCustom = lista_.at(r, "custom_sn").asString();
        ultimoCustom = lista_.at(r, "custom_sn").asString();
    }
    lblMinSN->setText(lista_.isEmpty() ? QString() : "(" + QString::number(minimo) + ")");
    lblMaxSN->setText(lista_.isEmpty() ? QString() : "(" + QString::number(massimo) + ")");
    edSNDa->setText(lista_.isEmpty() ? QString() : QString::number(minimo));
    edSNA->setText(lista_.isEmpty() ? QString() : QString::number(massimo));
    edCustomDa->setText(primoCustom);
    edCustomA->setText(ultimoCustom);
}

// A row of the list changed: "Custom SN" and "Qta" are written at once when
// they differ from what was read; the count of ticked rows follows.
void TFrameSerialiCommessa::rigaModificata(int riga) {
    // Changes made by the code itself are ignored here, as are row numbers outside the list.
    if (caricando_ || riga < 0 || riga >= lista_.rowCount()) return;
    // Compared with the values last read or committed, so a tick in "checked" changes the counter
    // but causes no write for the row.
    const bool cambiata = lista_.value(riga, "custom_sn") != lista_.oldValue(riga, "custom_sn") ||
                          lista_.value(riga, "quantita_per_etichetta") !=
                              lista_.oldValue(riga, "quantita_per_etichetta");
    if (cambiata) {
        // The commit follows the write inside the same action. If the write throws, the row still
        // differs from its old values and the next change to it tries again.
        esegui([this, riga] {
            serialiCommessa::aggiornaSN(MDPrincipale->DB2, codiceCommessa(), lista_.at(riga, "sn").asInteger(),
                                        lista_.at(riga, "custom_sn").asString(),
                                        lista_.value(riga, "quantita_per_etichetta"));
            // what is written becomes the list's own value
            caricando_ = true;
            // Makes the current values the old ones; without it each later tick on this row would
            // write the same text and quantity again.
            lista_.commitUpdates();
            caricando_ = false;
        });
    }
    aggiornaSelezionati();
}

int TFrameSerialiCommessa::ContaSNSelezionati() const {
    return int(righeSpuntate().size());
}

void TFrameSerialiCommessa::aggiornaSelezionati() {
    lblSelezionati->setText("Record Selezionati : " + QString::number(ContaSNSelezionati()));
}

// Returns positions in lista_, not serial numbers; they are valid only until the list is read
// again.
QList<int> TFrameSerialiCommessa::righeSpuntate() const {
    QList<int> righe;
    for (int r = 0; r < lista_.rowCount(); ++r)
        if (lista_.at(r, "checked").asBoolean()) righe << r;
    return righe;
}

// The same ticks as serial numbers, the form the database functions take.
QList<int> TFrameSerialiCommessa::serialiSpuntati() const {
    return stampeCommessa::serialiDiRighe(lista_, righeSpuntate());
}

// ---- creation and deletion ---------------------------------------------------------------

void TFrameSerialiCommessa::btnCreazioneClick() {
    if (codiceCommessa().isEmpty()) return;
    if (rbCreaTutti->isChecked() || rbCrea->isChecked()) {
        // When creation is refused or cancelled the list is not read again, so the ticks stay.
        if (!creazione()) return;
    } else {
        eliminazione();
    }
    CaricaListaSN();
}

// Returns false when nothing was inserted, either because no serials are left to create or because
// the user declined the smaller number.
bool TFrameSerialiCommessa::creazione() {
    Connection& db = MDPrincipale->DB2;
    const QString commessa = codiceCommessa();
    if (!serialiCommessa::snDaCreare(db, commessa)) {
        Dlg::MessaggioDlg("Sono Stati Creati tutti i Serial Number per questa commessa", Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    const int mancanti = serialiCommessa::snMancanti(db, commessa);
    int numero = mancanti;
    // Asks for all the missing serials and tells the user how many only when they are not the full
    // set. With a total of 9.5, rounded up to 10, and 6 missing, the message says 6; with 10
    // missing there is none.
    if (rbCreaTutti->isChecked()) {
        const Decimal totale = commessa_->at(0, "quantita_totale").asDecimal().ceil();
        if (numero != totale.toLongLong())
            Dlg::MessaggioDlg("Sono Stati Creati " + QString::number(numero) + " Sn", Dlg::TipoInformazione, Dlg::Ok);
    } else {
        numero = edNumeroSN->value();
        // A request above what is missing is cut down after a question: with 8 asked and 6
        // missing, a yes creates 6 and any other answer creates none.
        if (numero > mancanti) {
            if (Dlg::MessaggioDlg("Si possono creare " + QString::number(mancanti) + " SN .... Si vuole continuare?",
                                  Dlg::TipoInformazione, Dlg::Si | Dlg::Annulla) != Dlg::EsitoSi)
                return false;
            numero = mancanti;
        }
        Dlg::MessaggioDlg("Sono Stati Creati " + QString::number(numero) + " Sn", Dlg::TipoInformazione, Dlg::Ok);
    }
    serialiCommessa::inserisciSN(db, codiceArticolo(), commessa, numero);
    return true;
}

// The same question comes before both kinds of deletion; the selected option then decides between
// the ticked serials and all those of the job order.
void TFrameSerialiCommessa::eliminazione() {
    if (Dlg::MessaggioDlg("Sicuro di voler Eliminare i Sn selezionati", Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return;
    Connection& db = MDPrincipale->DB2;
    if (rbEliminaSelezionati->isChecked())
        serialiCommessa::eliminaSN(db, codiceCommessa(), serialiSpuntati());
    else
        serialiCommessa::eliminaTuttiSN(db, codiceCommessa(), codiceArticolo());
}

// ---- serial groups -----------------------------------------------------------------------

void TFrameSerialiCommessa::btnCreaSerialGroupClick() {
    // Nothing is read or reloaded if the user declines, so the ticks survive. After a yes the list
    // is read again whatever the outcome.
    if (Dlg::MessaggioDlg("Creare un Serial Group per i SN selezionati ? ", Dlg::TipoConferma,
                          Dlg::Si | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    try {
        QList<int> sn;
        // Ticked serials that already have a group are left out: with 3, 4 and 5 ticked and 4 in a
        // group, the new group gets 3 and 5. If none remain the user is told so and no group is
        // made.
        for (int r : righeSpuntate())
            if (lista_.at(r, "serial_group").isNull()) sn << lista_.at(r, "sn").asInteger();
        if (sn.isEmpty()) serialiMessaggio("Nessun SN selezionato");
        else serialiCommessa::creaSerialGroup(MDPrincipale->DB2, codiceArticolo(), sn);
    } catch (const EKvaError& e) {
        serialiMessaggio(e.messaggio());
    }
    CaricaListaSN();
}

void TFrameSerialiCommessa::btnTogliSNdaSGClick() {
    if (Dlg::MessaggioDlg("Eliminare gli SN checked dal Serial Group? ", Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return;
    // The program's own errors become a message here so that the reload below still runs; other
    // exceptions go on to the caller.
    try {
        const QList<int> sn = serialiSpuntati();
        if (sn.isEmpty()) {
            serialiMessaggio("Nessun Seriale selezionato");
        } else {
            serialiCommessa::togliDaSerialGroup(MDPrincipale->DB2, codiceArticolo(), sn);
            serialiMessaggio("Seriali correttamente tolti dal Serial Group");
        }
    } catch (const EKvaError& e) {
        serialiMessaggio(e.messaggio());
    }
    CaricaListaSN();
}

void TFrameSerialiCommessa::btnAggiungiSNaSGClick() {
    if (Dlg::MessaggioDlg("Aggiungere gli SN checked al Serial Group? ", Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return;
    const QString testo =
        KvaInputBox("Aggiungi SN a SG", "Selezionare il Serial Group al quale aggiungere i seriali", QString(), false);
    // Cancelling gives a marker value of its own, so it is told apart from the text the user
    // confirmed.
    if (testo == KvaInputBoxUnit::Annullato) return;
    try {
        Connection& db = MDPrincipale->DB2;
        // Read inside the try so that a group number refused with the program's own error ends as
        // a message and not as a failed command.
        const int gruppo = serialiCommessa::leggiSerialGroup(testo);
        const QList<int> sn = serialiSpuntati();
        // The group must belong to this job order before serials are added to it; this is tested
        // ahead of the ticks, so a wrong group is named first.
        if (!serialiCommessa::gruppoDellaCommessa(db, gruppo, codiceCommessa())) {
            serialiMessaggio("Serial Group non appartenente alla commessa");
        } else if (sn.isEmpty()) {
            serialiMessaggio("Nessun SN selezionato");
        } else {
            serialiCommessa::aggiungiASerialGroup(db, codiceArticolo(), sn, gruppo);
            serialiMessaggio("Seriali correttamente agginuti al Serial Group " + QString::number(gruppo));
        }
    } catch (const EKvaError& e) {
        serialiMessaggio(e.messaggio());
    }
    CaricaListaSN();
}

// Adds ticks and clears none: with senzaGruppo set, a grouped row that was already ticked stays
// ticked.
void TFrameSerialiCommessa::SelezionaTutti(bool senzaGruppo) {
    for (int r = 0; r < lista_.rowCount(); ++r)
        if (!senzaGruppo || lista_.at(r, "serial_group").isNull()) lista_.setValue(r, "checked", true);
    gridSN->modello()->rigaCambiata();
    // With no exclusion every row has just been ticked, so the row count is the answer; otherwise
    // the ticks have to be counted.
    if (senzaGruppo) aggiornaSelezionati();
    else lblSelezionati->setText("Record Selezionati : " + QString::number(lista_.rowCount()));
}

void TFrameSerialiCommessa::DeselezionaTutti() {
    for (int r = 0; r < lista_.rowCount(); ++r) lista_.setValue(r, "checked", false);
    gridSN->modello()->rigaCambiata();
    aggiornaSelezionati();
}

// Copies the grid's highlighting into the "checked" column, as the commands read the ticks and not
// the highlighting.
void TFrameSerialiCommessa::SelezionaEvidenziati(bool seleziona) {
    for (int r : gridSN->righeSelezionate()) lista_.setValue(r, "checked", seleziona);
    gridSN->modello()->rigaCambiata();
    aggiornaSelezionati();
}

// ---- revision ----------------------------------------------------------------------------

void TFrameSerialiCommessa::btnApplicaRevisioneClick() {
    if (codiceCommessa().isEmpty()) return;
    if (cbRevisione->currentIndex() < 0) {
        serialiMessaggio("Bisogna selezionare la revisione da applicare ai serial number");
        return;
    }
    using serialiCommessa::AmbitoRevisione;
    const int nuova = cbRevisione->currentData().toInt();
    // The revision being replaced comes from the job order's row, not from the individual serials.
    const int vecchia = commessa_->at(0, "revisione_articolo").asInteger();
    AmbitoRevisione ambito = AmbitoRevisione::Tutti;
    if (rbRevIntatti->isChecked()) ambito = AmbitoRevisione::LasciaIntatti;
    else if (rbRevLanciati->isChecked()) ambito = AmbitoRevisione::SoloLanciati;
    else if (rbRevPrimaFase->isChecked()) ambito = AmbitoRevisione::PrimaDellaFase;
    // The phase is required for this scope alone. In the others the combo box may be unselected,
    // and the call below then passes 0.
    if (ambito == AmbitoRevisione::PrimaDellaFase && cbFase->currentIndex() < 0) {
        serialiMessaggio("Bisogna selezionare la fase");
        return;
    }
    serialiCommessa::applicaRevisione(MDPrincipale->DB2, codiceCommessa(), codiceArticolo(), vecchia, nuova, ambito,
                                      cbFase->currentData().toInt());
    // This scope leaves the serials as they are, so there is no list to reload; the owner is told
    // through the signal, which no other scope sends.
    if (ambito == AmbitoRevisione::LasciaIntatti) {
        emit revisioneCommessaCambiata();
        return;
    }
    CaricaListaSN();
}

// ---- serial labels -----------------------------------------------------------------------

FiltroSN TFrameSerialiCommessa::filtroStampa() const {
    FiltroSN f;
    if (rbStampaIntervallo->isChecked()) {
        f.scelta = SceltaSN::Intervallo;
        f.da = edSNDa->text().trimmed().toInt();
        f.a = edSNA->text().trimmed().toInt();
        f.daCustom = edCustomDa->text();
        f.aCustom = edCustomA->text();
    } else if (rbStampaPrimi->isChecked()) {
        f.scelta = SceltaSN::Primi;
        f.da = edPrimi->value();
    } else if (rbStampaSelezione->isChecked()) {
        f.scelta = SceltaSN::Selezione;
    }
    return f;
}

// The driver setting decides the route: with it the labels go through a report, without it through
// the port dialog, which applies the print options itself in stampaPorta.
void TFrameSerialiCommessa::btnStampaSNClick() {
    if (codiceCommessa().isEmpty()) return;
    if (!stampeCommessa::driverStampaSN(MDPrincipale->DB2)) {
        stampaPorta();
        return;
    }
    stampaReportSN("serial_numbers.fr3", "frxDBDSReportSN", stampeCommessa::righeFiltrate(lista_, filtroStampa()),
                   false);
}

void TFrameSerialiCommessa::btnStampaCustomSNClick() {
    if (codiceCommessa().isEmpty()) return;
    // Custom labels have no port route, so without the driver the click ends here.
    if (!stampeCommessa::driverStampaSN(MDPrincipale->DB2)) return;
    stampaReportSN("serial_numbers_custom.fr3", "frxDBDSReportCustomSn",
                   stampeCommessa::righeFiltrateCustom(lista_, filtroStampa()), true);
}

// Prints through the enclosing window, so it does nothing when the frame is not inside a
// TFormKanvatra or has no job order.
void TFrameSerialiCommessa::btnStampaSerialGroupClick() {
    auto* form = qobject_cast<TFormKanvatra*>(window());
    if (!form || !commessa_) return;
    // Every row of the list is passed, whatever the ticks and print options, and no serial is
    // marked as printed afterwards.
    QList<int> tutte;
    for (int r = 0; r < lista_.rowCount(); ++r) tutte << r;
    const RowSet righe = stampeCommessa::righeEtichette(lista_, tutte, commessa_->at(0, "codice_etichetta").asString(),
                                                        false);
    KvaReport report;
    report.ImpostaDataset("frxdbCommessa", commessa_);
    report.ImpostaDataset("frxDBDSReportSN", &righe);
    report.ImpostaVariabile("suffisso", cbSuffisso->currentText());
    form->StampaReport(&report, "serial_group.fr3", true, false);
}

// Prints the given rows of lista_ and then marks them as printed. The custom flag selects the
// label content and keeps the suffix from being remembered.
void TFrameSerialiCommessa::stampaReportSN(const QString& nomeReport, const QString& nomeDataset,
                                           const QList<int>& righe, bool custom) {
    auto* form = qobject_cast<TFormKanvatra*>(window());
    // Thrown outside the try, so it reaches the caller of the command instead of the message box
    // below.
    if (!form) throw EKvaError("Nessuna finestra per la stampa dei serial number");
    try {
        const RowSet etichette =
            stampeCommessa::righeEtichette(lista_, righe, commessa_->at(0, "codice_etichetta").asString(), custom);
        KvaReport report;
        report.ImpostaDataset("frxdbCommessa", commessa_);
        report.ImpostaDataset(nomeDataset, &etichette);
        report.ImpostaVariabile("suffisso", cbSuffisso->currentText());
        form->StampaReport(&report, nomeReport, true, false);
        const QString suffisso = cbSuffisso->currentText();
        // Only a suffix not yet in the list is added and stored. The search is exact and
        // case-sensitive, so "a" is added even if "A" is there.
        if (!custom && !suffisso.isEmpty() && cbSuffisso->findText(suffisso) < 0) {
            cbSuffisso->addItem(suffisso);
            salvaSuffissi();
        }
        // Marking comes after the report call, so an exception from it leaves the serials
        // unmarked. The database is updated first and the rows in memory after it.
        const QList<int> sn = stampeCommessa::serialiDiRighe(lista_, righe);
        stampeCommessa::marcaStampati(MDPrincipale->DB2, codiceArticolo(), sn);
        marcaRigheStampate(sn);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore :" + serialiTestoErrore(e), Dlg::TipoErrore, Dlg::Ok);
    }
}

// Prints through a dialog that receives either a list of serials, for the ticked rows, or the
// limits of an interval, for the other options.
void TFrameSerialiCommessa::stampaPorta() {
    // The pointer deletes the dialog on every way out of the method; without it the dialog would
    // stay alive as a child of the frame until the frame is destroyed.
    std::unique_ptr<QWidget> w(registroFinestre().crea(SerialiClasseDialogoPorta, this));
    auto* dialogo = qobject_cast<QDialog*>(w.get());
    // Also covers a registry that created nothing, since the cast of a null pointer is null.
    if (!dialogo) return;
    try {
        const bool elenco = rbStampaSelezione->isChecked();
        QList<int> sn;
        QStringList testi;
        std::pair<int, int> intervallo{0, 0};
        if (elenco) {
            sn = serialiSpuntati();
            for (int s : sn) testi << QString::number(s);
        } else {
            intervallo = stampeCommessa::intervalloPorta(lista_, filtroStampa());
        }
        // The values are handed over as named Qt properties, so the names must match those the
        // dialog reads. In list mode the interval stays 0 to 0, and otherwise the list is empty;
        // ModoElenco says which one counts.
        dialogo->setProperty("CodiceCommessa", codiceCommessa());
        dialogo->setProperty("SNDa", intervallo.first);
        dialogo->setProperty("SNA", intervallo.second);
        dialogo->setProperty("Elenco", testi);
        dialogo->setProperty("ModoElenco", elenco);
        // Leaving the dialog without accepting marks nothing, neither in the database nor in the
        // list.
        if (dialogo->exec() != QDialog::Accepted) return;
        Connection& db = MDPrincipale->DB2;
        if (elenco) {
            stampeCommessa::marcaStampati(db, codiceArticolo(), sn);
        } else {
            stampeCommessa::marcaIntervallo(db, codiceArticolo(), intervallo.first, intervallo.second);
            // Collects the serials of the list inside the interval, both ends included, so the
            // rows in memory can be marked without a reload. For 5 to 8 and serials 4, 5, 7, 9 it
            // takes 5 and 7.
            for (int r = 0; r < lista_.rowCount(); ++r) {
                const int s = lista_.at(r, "sn").asInteger();
                if (s >= intervallo.first && s <= intervallo.second) sn << s;
            }
        }
        marcaRigheStampate(sn);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore :" + serialiTestoErrore(e), Dlg::TipoErrore, Dlg::Ok);
    }
}

// Updates only the rows in memory, after the caller has marked the database, so ticks and position
// survive the print. The flag keeps the refresh from being handled as an edit.
void TFrameSerialiCommessa::marcaRigheStampate(const QList<int>& sn) {
    caricando_ = true;
    for (int r = 0; r < lista_.rowCount(); ++r)
        if (sn.contains(lista_.at(r, "sn").asInteger())) lista_.setValue(r, "check_stampato", true);
    gridSN->modello()->rigaCambiata();
    caricando_ = false;
}

// Saves the whole list and the current text separately, as the text can be one that is not in the
// list.
void TFrameSerialiCommessa::salvaSuffissi() const {
    QStringList voci;
    for (int i = 0; i < cbSuffisso->count(); ++i) voci << cbSuffisso->itemText(i);
    QSettings impostazioni;
    impostazioni.setValue(QString::fromLatin1(SerialiChiaveSuffissi) + "/Items", voci);
    impostazioni.setValue(QString::fromLatin1(SerialiChiaveSuffissi) + "/Text", cbSuffisso->currentText());
}

void TFrameSerialiCommessa::caricaSuffissi() {
    QSettings impostazioni;
    cbSuffisso->addItems(impostazioni.value(QString::fromLatin1(SerialiChiaveSuffissi) + "/Items").toStringList());
    // Set after the items are added. As the box is editable, a stored text that is not among them
    // is still shown.
    cbSuffisso->setCurrentText(impostazioni.value(QString::fromLatin1(SerialiChiaveSuffissi) + "/Text").toString());
}
