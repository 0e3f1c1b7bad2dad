/*
 * Builds the dialog that starts work in progress: a left dock with the fields of the start, and
 * two right docks whose registries are dragged onto those fields. The monitor's calls and the drop
 * handlers meet in AggiungiOperatore and ImpostaBolla. avvioDaiCampi gathers the fields into one
 * Avvio, which feeds the missing-field marks, the check and the database call in turn. The ticket
 * decides the area and the area decides the causes on offer, so ImpostaBolla has to run before
 * ImpostaCausale.
 */
#include "shopfloor/incorso/TformAvvioLavorazioniInCorso.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shared_units/KvaDate.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// These names tie a registry to its drop targets: creaRegistri gives them to the frames,
// rilascioOperatori compares the payload's origin with the first, and the three ticket fields are
// set up with the second.
const QString avlRegistroOperatori = QStringLiteral("FrameRegistroOperatori");
const QString avlRegistroBolle = QStringLiteral("FrameRegistroBolle");

// The `testo` column becomes the visible text and the `valore` column the item data, which
// findData and currentData work on later. Qt selects the first item added to an empty combo, so
// callers that want no choice set the index to -1 afterwards.
void avlRiempi(QComboBox* cb, const RowSet& righe, const QString& testo, const QString& valore) {
    cb->clear();
    for (int r = 0; r < righe.rowCount(); ++r)
        cb->addItem(righe.value(r, testo).toString(), righe.value(r, valore));
}

}  // namespace

// The order of the steps matters: operatori_ needs its columns before creaParametri binds it to
// the grid, and the docks must exist before they are declared as auto-hiding. mostraAdesso comes
// last because it writes to the start field.
TformAvvioLavorazioniInCorso::TformAvvioLavorazioniInCorso(QWidget* owner, const QString& areaMonitor)
    : QMainWindow(owner), db_(ConnessionePrincipale()) {
    // A dialog over the monitor, not modal: it opens centred on the monitor
    // and Escape closes it.
    setWindowFlags(Qt::Dialog);
    setObjectName("TformAvvioLavorazioniInCorso");
    setWindowTitle("Avvio Lavorazioni In Corso");
    operatori_ = RowSet({{"id_operatore"}, {"nome_operatore"}, {"cognome_operatore"}});
    creaParametri();
    creaRegistri(areaMonitor);
    // The names are the object names that creaRegistri gave to its two docks.
    PannelloAutoNascosto::Dichiara(this, {
        {"dpOperatori", Qt::RightDockWidgetArea},
        {"dpBolle", Qt::RightDockWidgetArea},
    });
    // The first terminal and machine are proposed, or none when the list is empty. The cause stays
    // empty until a ticket brings its area.
    cbTerminale->setCurrentIndex(cbTerminale->count() ? 0 : -1);
    cbRisorsa->setCurrentIndex(cbRisorsa->count() ? 0 : -1);
    mostraAdesso();
}

// Each showing reads the server's time again, so a dialog built earlier does not offer the moment
// of its construction. A start set before the showing is replaced.
void TformAvvioLavorazioniInCorso::showEvent(QShowEvent* e) {
    mostraAdesso();
    QMainWindow::showEvent(e);
}

void TformAvvioLavorazioniInCorso::creaParametri() {
    auto* dock = new QDockWidget("Parametri Avvio Lavorazione", this);
    dock->setObjectName("dpParametri");
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* pannello = new QWidget(dock);
    auto* l = new QVBoxLayout(pannello);

    gridOperatori = new KvaGriglia(pannello, "gridOperatori");
    gridOperatori->modello()->impostaColonne({colonnaGriglia("id_operatore", "Id. Op", 60),
                                              colonnaGriglia("nome_operatore", "Nome Operatore", 160),
                                              colonnaGriglia("cognome_operatore", "Cognome Operatore", 160)});
    // The grid works on operatori_ itself, the same rows avvioDaiCampi reads, so the operators
    // listed are the ones started.
    gridOperatori->impostaRowSet(&operatori_);
    // The drop position is ignored: operators are added by AggiungiOperatore wherever they are
    // released.
    gridOperatori->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioOperatori(p); });
    l->addWidget(gridOperatori);

    auto* g = new QGridLayout;
    cbTerminale = new QComboBox(pannello);
    cbTerminale->setObjectName("cbTerminale");
    avlRiempi(cbTerminale, db_.query("SELECT numero_terminale FROM terminali ORDER BY numero_terminale"),
              "numero_terminale", "numero_terminale");
    editBolla = new QLineEdit(pannello);
    editBolla->setObjectName("editBolla");
    editDescrizione = new QLineEdit(pannello);
    editDescrizione->setObjectName("editDescrizione");
    editArea = new QLineEdit(pannello);
    editArea->setObjectName("editArea");
    cbRisorsa = new QComboBox(pannello);
    cbRisorsa->setObjectName("cbRisorsa");
    // Concatenating a null gives null in SQL, so without the coalesce a machine with no
    // description would have no text at all; with it, code R1 reads "R1 - ".
    const RowSet risorse = db_.query("SELECT codice_risorsa_tecnologica, codice_risorsa_tecnologica || ' - '"
                                     " || coalesce(descrizione_risorsa_tecnologica, '') AS testo"
                                     " FROM risorse_tecnologiche ORDER BY codice_risorsa_tecnologica");
    avlRiempi(cbRisorsa, risorse, "testo", "codice_risorsa_tecnologica");
    editDataOraAvvio = new QDateTimeEdit(pannello);
    editDataOraAvvio->setObjectName("editDataOraAvvio");
    editDataOraAvvio->setDisplayFormat("dd/MM/yyyy hh:mm:ss");
    editDataOraAvvio->setCalendarPopup(true);
    lblProgrammazione = new QLabel("Programmazione", pannello);
    lblProgrammazione->setObjectName("lblProgrammazione");
    lblProgrammazione->hide();
    // The label must exist before this connection, since the handler shows or hides it at every
    // change of the start, typed or set by mostraAdesso.
    connect(editDataOraAvvio, &QDateTimeEdit::dateTimeChanged, this, [this] { aggiornaProgrammazione(); });
    cbCausale = new QComboBox(pannello);
    cbCausale->setObjectName("cbCausale");

    // The counter is captured by reference and moves on with each field. The first six fields take
    // rows 0 to 5, the scheduling label takes row 6, right under the start, and the cause takes
    // row 7.
    int riga = 0;
    auto campo = [&](const QString& etichetta, QWidget* w) {
        g->addWidget(new QLabel(etichetta, pannello), riga, 0);
        g->addWidget(w, riga++, 1);
    };
    campo("Numero Terminale", cbTerminale);
    campo("Bolla Di Lavoro", editBolla);
    campo("Descrizione Attivita", editDescrizione);
    campo("Area Di Lavoro", editArea);
    campo("Risorsa Tecnologica", cbRisorsa);
    campo("Data Ora Avvio", editDataOraAvvio);
    g->addWidget(lblProgrammazione, riga++, 1);
    campo("Causale Lavorazione", cbCausale);
    l->addLayout(g);

    // The three fields share one handler, so a ticket dropped on the description or the area fills
    // all of them, as if it were dropped on the ticket.
    for (QWidget* w : {static_cast<QWidget*>(editBolla), static_cast<QWidget*>(editDescrizione),
                       static_cast<QWidget*>(editArea)})
        new RilascioRegistro(w, [this](const PayloadRegistro& p) { return rilascioBolla(p); }, {avlRegistroBolle});

    auto* pulsanti = new QHBoxLayout;
    btnAvvia = new QPushButton("Avvia", pannello);
    btnAvvia->setObjectName("btnAvvia");
    btnSvuota = new QPushButton("Svuota", pannello);
    btnSvuota->setObjectName("btnSvuota");
    // Without a window manager there is no title bar to close it from.
    btnEsci = new QPushButton("Esci", pannello);
    btnEsci->setObjectName("btnEsci");
    connect(btnAvvia, &QPushButton::clicked, this, [this] { Avvia(); });
    // From here on any edit runs aggiornaCampiMancanti, which reads every field through
    // avvioDaiCampi. These connections are therefore made after all the controls have been
    // created.
    connect(editBolla, &QLineEdit::textChanged, this, [this] { aggiornaCampiMancanti(); });
    connect(editDataOraAvvio, &QDateTimeEdit::dateTimeChanged, this, [this] { aggiornaCampiMancanti(); });
    for (QComboBox* c : {cbRisorsa, cbTerminale, cbCausale})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { aggiornaCampiMancanti(); });
    // The two signals have the same signature and fit one loop; modelReset takes no row range, so
    // it is connected on its own. Together they cover operators being added, removed and replaced
    // in bulk.
    for (auto segnale : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(gridOperatori->modello(), segnale, this, [this] { aggiornaCampiMancanti(); });
    connect(gridOperatori->modello(), &QAbstractItemModel::modelReset, this, [this] { aggiornaCampiMancanti(); });
    connect(btnSvuota, &QPushButton::clicked, this, [this] { SvuotaCampi(); });
    connect(btnEsci, &QPushButton::clicked, this, &QWidget::close);
    pulsanti->addWidget(btnAvvia);
    pulsanti->addWidget(btnSvuota);
    pulsanti->addWidget(btnEsci);
    l->addLayout(pulsanti);

    dock->setWidget(pannello);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    // QMainWindow lays its docks around a central widget; an empty one of zero width leaves the
    // room to them.
    setCentralWidget(new QWidget(this));
    centralWidget()->setMaximumWidth(0);
}

// Each registry is fully configured, its fixed condition included, before its Apri. The area of
// the monitor is used only here, to choose the two starting conditions.
void TformAvvioLavorazioniInCorso::creaRegistri(const QString& areaMonitor) {
    auto* dock = new QDockWidget("Operatori", this);
    dock->setObjectName("dpOperatori");
    registroOperatori = new TFrameRegistroSpalla(dock, avlRegistroOperatori);
    TFrameRegistroSpalla* r = registroOperatori;
    r->Inizializza(false);
    r->ImpostaCampi("id_operatore, nome_operatore, cognome_operatore");
    r->ImpostaTabella("operatori");
    r->ImpostaCondizioneFissa(avvioLavorazioni::condizioneOperatori(db_, areaMonitor));
    r->ImpostaOrdinamento("id_operatore");
    r->AggiungiColonna("id_operatore", "id_operatore", true, false, 50);
    r->AggiungiColonna("nome_operatore", "Nome Risorsa", false, true, 200);
    r->AggiungiColonna("cognome_operatore", "Cognome Risorsa", false, true, 220);
    r->AggiungiFiltro("nome_operatore,cognome_operatore", "Nome o Cognome");
    dock->setWidget(r);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    r->Apri();

    dock = new QDockWidget("Bolle Di Lavoro", this);
    dock->setObjectName("dpBolle");
    auto* pannello = new QWidget(dock);
    auto* l = new QVBoxLayout(pannello);
    auto* riga = new QHBoxLayout;
    riga->addWidget(new QLabel("Solo Attività Area", pannello));
    lkArea = new QComboBox(pannello);
    lkArea->setObjectName("lkArea");
    avlRiempi(lkArea, avvioLavorazioni::leggiAree(db_), "nome_area", "codice_area");
    // Undoes the automatic choice of the first item: the tickets open under condizioneIniziale,
    // which is not the condition of any entry in this list.
    lkArea->setCurrentIndex(-1);
    riga->addWidget(lkArea);
    l->addLayout(riga);
    registroBolle = new TFrameRegistroSpalla(pannello, avlRegistroBolle);
    r = registroBolle;
    r->Applica(avvioLavorazioni::registroBolle(avvioLavorazioni::condizioneIniziale(db_, areaMonitor)));
    l->addWidget(r);
    // QComboBox emits activated only for a choice made by the user. Setting the index in code does
    // not filter, which is why ImpostaArea calls FiltraBollePerArea itself.
    connect(lkArea, &QComboBox::activated, this,
            [this] { FiltraBollePerArea(lkArea->currentData().toString()); });
    dock->setWidget(pannello);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    r->Apri();
}

// An operator already listed or unknown to the database is ignored without a message, so repeated
// drops of the same person leave one row.
void TformAvvioLavorazioniInCorso::AggiungiOperatore(int idOperatore) {
    if (operatori_.locate("id_operatore", idOperatore)) return;
    const RowSet o = avvioLavorazioni::leggiOperatore(db_, idOperatore);
    if (o.rowCount() == 0) return;
    // The row is created through the grid's model but its values are written straight into
    // operatori_, so rigaCambiata has to follow once all three fields are in.
    const int riga = gridOperatori->modello()->aggiungiRiga();
    for (const char* campo : {"id_operatore", "nome_operatore", "cognome_operatore"})
        operatori_.setValue(riga, campo, o.value(0, campo));
    gridOperatori->modello()->rigaCambiata(riga);
}

// The code is kept even when no such ticket is found; the description is then blank. The causes
// are reloaded at the end with none selected, so a cause chosen earlier is lost.
void TformAvvioLavorazioniInCorso::ImpostaBolla(const QString& codiceBolla) {
    const RowSet b = avvioLavorazioni::leggiBolla(db_, codiceBolla);
    editBolla->setText(codiceBolla);
    editDescrizione->setText(b.rowCount() ? b.value(0, "descrizione_fase").toString() : QString());
    QString area = b.rowCount() ? b.value(0, "codice_area").toString() : QString();
    const int riga = gridOperatori->rigaCorrente();
    // A ticket whose activity has no area takes the area of the operator on the grid's current
    // row. The range test covers a grid with no current row and an index beyond the rows of the
    // set.
    if (area.trimmed().isEmpty() && riga >= 0 && riga < operatori_.rowCount()) {
        const RowSet o = avvioLavorazioni::leggiOperatore(db_, operatori_.value(riga, "id_operatore").toInt());
        if (o.rowCount()) area = o.value(0, "codice_area").toString();
    }
    editArea->setText(area);
    caricaCausali(area);
}

// An empty id keeps the present choice, while an id outside the causes loaded for the area gives
// -1 and clears it. The text is converted because the items carry the id as a number.
void TformAvvioLavorazioniInCorso::ImpostaCausale(const QString& idCausale) {
    if (idCausale.isEmpty()) return;
    cbCausale->setCurrentIndex(cbCausale->findData(idCausale.toInt()));
}

// Besides the two texts this only raises the flag that avvioDaiCampi copies into the Avvio; the
// closing of the current work happens in avvioLavorazioni::avvia. No method here lowers the flag
// again.
void TformAvvioLavorazioniInCorso::ImpostaModalitaCambio() {
    setWindowTitle("Cambio Lavorazione");
    btnAvvia->setText("Cambia Attivita");
    modalitaCambio_ = true;
}

// An area missing from the list leaves the combo without a choice, while the tickets keep their
// present condition.
void TformAvvioLavorazioniInCorso::ImpostaArea(const QString& codiceArea) {
    lkArea->setCurrentIndex(lkArea->findData(avvioLavorazioni::normalizzaArea(codiceArea)));
    FiltraBollePerArea(codiceArea);
}

void TformAvvioLavorazioniInCorso::FiltraBollePerArea(const QString& codiceArea) {
    // An area not in the list leaves the registry as it stands.
    const QString codice = avvioLavorazioni::normalizzaArea(codiceArea);
    if (lkArea->findData(codice) < 0) return;
    registroBolle->ImpostaCondizioneFissa(avvioLavorazioni::condizioneArea(codice));
    registroBolle->RefreshFiltro();
}

// The operators are replaced by an empty set with the same three columns, because
// AggiungiOperatore writes to them by name. Terminal and machine go to no choice, not back to the
// first entry as at creation.
void TformAvvioLavorazioniInCorso::SvuotaCampi() {
    gridOperatori->modello()->sostituisci(RowSet({{"id_operatore"}, {"nome_operatore"}, {"cognome_operatore"}}));
    editBolla->clear();
    cbRisorsa->setCurrentIndex(-1);
    cbTerminale->setCurrentIndex(-1);
    mostraAdesso();
}

// A combo without a choice yields an empty string, which the check then counts as missing. The
// terminal and the cause travel as text and are turned into numbers only by avvia.
avvioLavorazioni::Avvio TformAvvioLavorazioniInCorso::avvioDaiCampi() const {
    avvioLavorazioni::Avvio a;
    for (int r = 0; r < operatori_.rowCount(); ++r) a.operatori << operatori_.value(r, "id_operatore").toInt();
    a.bolla = editBolla->text();
    a.risorsa = cbRisorsa->currentData().toString();
    a.inizio = editDataOraAvvio->dateTime();
    a.terminale = cbTerminale->currentIndex() < 0 ? QString() : cbTerminale->currentText();
    a.causale = cbCausale->currentIndex() < 0 ? QString() : cbCausale->currentData().toString();
    a.modalitaCambio = modalitaCambio_;
    return a;
}

// Translates the field names of avvioLavorazioni::campiMancanti into widgets. A name added there
// needs an entry here too, otherwise the lookup returns a null pointer that ends up in the list.
QList<QWidget*> TformAvvioLavorazioniInCorso::campiMancanti(const avvioLavorazioni::Avvio& a) const {
    const QMap<QString, QWidget*> campi = {{"operatori", gridOperatori->vista()}, {"bolla", editBolla},
                                           {"risorsa", cbRisorsa}, {"inizio", editDataOraAvvio},
                                           {"terminale", cbTerminale}, {"causale", cbCausale}};
    QList<QWidget*> mancanti;
    for (const QString& campo : avvioLavorazioni::campiMancanti(a)) mancanti << campi.value(campo);
    return mancanti;
}

// A field marked by the last "Avvia" loses its frame as soon as it is filled;
// nothing new is marked before the next "Avvia".
void TformAvvioLavorazioniInCorso::aggiornaCampiMancanti() {
    QList<QWidget*> ancora;
    // Only fields both still missing and already marked are kept. If "Avvia" marked the ticket and
    // the cause and the ticket is then filled, the cause alone remains; a machine emptied
    // meanwhile gains no mark.
    for (QWidget* w : campiMancanti(avvioDaiCampi()))
        if (KvaDBUtils::SegnatoMancante(w)) ancora << w;
    KvaDBUtils::SegnaCampiMancanti(this, ancora);
}

// Each failure returns false with the dialog open and the fields as they were, so the user can
// correct them and try again.
bool TformAvvioLavorazioniInCorso::Avvia() {
    const avvioLavorazioni::Avvio a = avvioDaiCampi();
    // Runs even when nothing is missing: the empty list then clears the marks of the previous
    // attempt.
    KvaDBUtils::SegnaCampiMancanti(this, campiMancanti(a));
    const QString errore = avvioLavorazioni::controllaAvvio(a);
    if (!errore.isEmpty()) {
        Dlg::MessaggioDlg(errore, Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    try {
        // The server's time is read afresh here, not estimated as for the label, because it
        // decides whether the start counts as scheduled.
        avvioLavorazioni::avvia(db_, a, db_.adesso());
    } catch (const EDatabaseError& e) {
        Dlg::MostraErroreDB(e);
        return false;
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    // Reached only after avvia has returned, hence after its commit, so a listener that reloads
    // finds the new work.
    emit lavorazioniAvviate();
    close();
    return true;
}

// No cause is proposed, even when the area has just one: the user has to choose it, or the check
// reports it as missing.
void TformAvvioLavorazioniInCorso::caricaCausali(const QString& codiceArea) {
    avlRiempi(cbCausale, avvioLavorazioni::leggiCausali(db_, codiceArea), "nome_causale_lavorazione",
              "id_causale_lavorazione");
    cbCausale->setCurrentIndex(-1);
}

// The time and the timer are stored before the field is set, because setting it can run
// aggiornaProgrammazione at once, and that reads both.
void TformAvvioLavorazioniInCorso::mostraAdesso() {
    adessoLetto_ = db_.adesso();
    daAdessoLetto_.start();
    editDataOraAvvio->setDateTime(adessoLetto_);
}

// With 10:00:00 read from the server and 90000 ms elapsed, the start is compared with 10:01:30.
// The server is queried only if no valid time has been stored yet.
void TformAvvioLavorazioniInCorso::aggiornaProgrammazione() {
    // The server's now read with the field, moved on by the time since: no
    // query each time the start is typed.
    const QDateTime adesso = adessoLetto_.isValid() ? adessoLetto_.addMSecs(daAdessoLetto_.elapsed()) : db_.adesso();
    lblProgrammazione->setVisible(KvaDate::InProgrammazione(editDataOraAvvio->dateTime(), adesso));
}

// Every dragged row is tried, and the drop counts as accepted even if all the operators were
// already listed. Rows from another registry are refused.
bool TformAvvioLavorazioniInCorso::rilascioOperatori(const PayloadRegistro& payload) {
    if (payload.registro != avlRegistroOperatori) return false;
    for (int r = 0; r < payload.righe.size(); ++r) AggiungiOperatore(payload.valore(r, "id_operatore").toInt());
    return true;
}

// The dialog holds one ticket, so only the first dragged row is used.
bool TformAvvioLavorazioniInCorso::rilascioBolla(const PayloadRegistro& payload) {
    if (payload.isEmpty()) return false;
    ImpostaBolla(payload.valore(0, "codice_bolla_lavoro").toString());
    return true;
}
