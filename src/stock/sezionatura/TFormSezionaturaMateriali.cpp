/*
 * Runs the window that sections a lot: the user picks a parent lot, drops child articles on a
 * grid, saves and prints labels. A lot id arrives by the edit, the input box or a reader's request
 * to the server, and once accepted goes through accettaLotto, which records it in idLottoCorrente_
 * and starts a timer. When the timer fires, timerQueryTimer loads the lot and sets
 * idLottoMostrato_, and saving demands that the two ids agree. The children live in figli_, which
 * the grid reads through a pointer, so a change to it is followed by a refresh of the grid's
 * model. Saving hands their article codes to sezionatura::seziona and writes the new lot ids back
 * into figli_, where printing finds them.
 */
#include "stock/sezionatura/TFormSezionaturaMateriali.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TKvaInputBoxForm.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "db/TzMacroQuery.h"
#include "stock/sezionatura/ServerLotti.h"
#include "stock/sezionatura/Sezionatura.h"
#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace sz = sezionatura;

const QString TFormSezionaturaMateriali::ServizioEtichettaLotto =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaLotto");

namespace {

// PostgreSQL's type OIDs for text, numeric and int4, so that the rows built here are typed like
// rows read from the database.
constexpr unsigned SezionaturaOidTesto = 25;
constexpr unsigned SezionaturaOidNumeric = 1700;
constexpr unsigned SezionaturaOidIntero = 23;

QLineEdit* campoSezionatura(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

// Assigning a fresh set is how the child list gets emptied. id_lotto_materiale stays null until
// salvaDati fills it, and printing relies on that null to skip rows without a lot.
RowSet figliVuoti() {
    return RowSet({{"codice_articolo", SezionaturaOidTesto},
                   {"descrizione_articolo", SezionaturaOidTesto},
                   {"unita_misura", SezionaturaOidTesto},
                   {"quantita", SezionaturaOidNumeric},
                   {"id_lotto_materiale", SezionaturaOidIntero},
                   {"id_ddt_ingresso", SezionaturaOidIntero},
                   {"codice_lotto_fornitore", SezionaturaOidTesto},
                   {"id_lotto_ingresso_padre", SezionaturaOidIntero}});
}

}  // namespace

TFormSezionaturaMateriali::TFormSezionaturaMateriali(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormSezionaturaMateriali");
    setWindowTitle("Sezionatura Materiali");
    figli_ = figliVuoti();
    // The server calls back with one request and sends what the function returns, so the reader's
    // answer is worked out in this window's own code.
    server_ = new ServerLotti([this](const QByteArray& r) { return RichiestaTerminale(r); }, this);
    connect(server_, &ServerLotti::connessione, this, [this] { lblStato->setText("Ricezione Dati"); });
    timerQuery = new QTimer(this);
    timerQuery->setObjectName("timerQuery");
    // Starting a running QTimer restarts it, so of several lots read within a second of each other
    // only the last one is loaded.
    timerQuery->setSingleShot(true);
    timerQuery->setInterval(1000);
    connect(timerQuery, &QTimer::timeout, this, [this] { eseguiProtetto([this] { timerQueryTimer(); }); });

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    creaFigli();
    // The group box made by creaTestata is found again by its object name, so the two names must
    // stay the same and creaTestata must have run before.
    layout->addWidget(findChild<QGroupBox*>("gbMateriaPrima"));
    auto* riga = new QHBoxLayout;
    riga->addWidget(gridArticoliEquivalenti, 1);
    riga->addWidget(navBarFigli);
    layout->addLayout(riga, 1);
    creaRegistro();

    btnLettura = new QAction("Lettura Automatica", this);
    btnLettura->setObjectName("btnLettura");
    btnLettura->setCheckable(true);
    actInserisciLotto = new QAction("Inserisci Lotto", this);
    actInserisciLotto->setObjectName("dxBarButton1");
    barraGestione->addAction(btnLettura);
    barraGestione->addAction(actInserisciLotto);
    connect(btnLettura, &QAction::triggered, this, [this] { eseguiProtetto([this] { LetturaAutomatica(); }); });
    connect(actInserisciLotto, &QAction::triggered, this, [this] { eseguiProtetto([this] { InserisciLotto(); }); });
    actNuovo->setVisible(false);
    actElimina->setVisible(false);
    // Printing is offered only when the label service is registered at the time the window is
    // built.
    actStampa->setVisible(registroFinestre().haServizio(ServizioEtichettaLotto));
    SetStato(fgInactive);
    // Nothing can be saved until accettaLotto has taken a lot, and nothing printed until salvaDati
    // has created the child lots.
    actSalva->setEnabled(false);
    actStampa->setEnabled(false);
}

TFormSezionaturaMateriali::~TFormSezionaturaMateriali() {
    // Stopped first, so that no request calls back into a window being destroyed.
    server_->ferma();
    // The grid is a child widget, destroyed after this class's members, so it must let go of
    // figli_ before figli_ is gone.
    gridArticoliEquivalenti->impostaRowSet(nullptr);
}

void TFormSezionaturaMateriali::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.6, 0.7);
}

void TFormSezionaturaMateriali::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    // The base class decides whether the window may close. If it refuses, the reader goes on being
    // served.
    if (evento->isAccepted()) server_->ferma();
}

// ---- building ------------------------------------------------------------------------------

void TFormSezionaturaMateriali::creaTestata() {
    auto* gb = new QGroupBox("Materia Prima Da Sezionare", AreaGestione());
    gb->setObjectName("gbMateriaPrima");
    auto* g = new QGridLayout(gb);
    dbEditLotto = new QLineEdit(gb);
    dbEditLotto->setObjectName("dbEditLotto");
    // Digits only: the barcode reader's line ends are handled by the edit itself.
    dbEditLotto->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), dbEditLotto));
    editCodiceArticolo = campoSezionatura(gb, "editCodiceArticolo");
    editDescrizione = campoSezionatura(gb, "editDescrizione");
    editGiacenza = campoSezionatura(gb, "editGiacenza");
    editUnitaMisura = campoSezionatura(gb, "editUnitaMisura");
    editCaratteristica = campoSezionatura(gb, "editCaratteristica");
    lblStato = new QLabel(".", gb);
    lblStato->setObjectName("lblStato");
    const QList<std::pair<QString, QWidget*>> campi = {
        {"Lotto", dbEditLotto},          {"Codice Articolo", editCodiceArticolo},
        {"Descrizione", editDescrizione}, {QString::fromUtf8("Q.tà"), editGiacenza},
        {"U.M.", editUnitaMisura},        {"Caratt.", editCaratteristica}};
    // Two fields to a row, each a label and its edit: field 3 goes to row 1, columns 2 and 3. Six
    // fields fill rows 0 to 2, which is why lblStato sits on row 3; a seventh field would collide
    // with it.
    for (int i = 0; i < campi.size(); ++i) {
        g->addWidget(new QLabel(campi[i].first, gb), i / 2, (i % 2) * 2);
        g->addWidget(campi[i].second, i / 2, (i % 2) * 2 + 1);
    }
    g->addWidget(lblStato, 3, 0, 1, 4);
    connect(dbEditLotto, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the edit merely loses focus, so a text the user has not
        // touched is not validated again. setText clears the modified mark, so lots shown by
        // mostraLotto do not count as typed.
        if (!dbEditLotto->isModified() || dbEditLotto->isReadOnly()) return;
        // Cleared before validating, because a message box takes the focus and can make the edit
        // signal a second time for the same text.
        dbEditLotto->setModified(false);
        eseguiProtetto([this] { ConvalidaLotto(); });
    });
}

void TFormSezionaturaMateriali::creaFigli() {
    gridArticoliEquivalenti = new KvaGriglia(AreaGestione(), "gridArticoliEquivalenti");
    gridArticoliEquivalenti->modello()->impostaSolaLettura(true);
    gridArticoliEquivalenti->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Cod.Art.", 120),
         colonnaGriglia("descrizione_articolo", "Descrizione", 250),
         colonnaGriglia("unita_misura", "U.M.", 50),
         colonnaGriglia("quantita", QString::fromUtf8("Quantità"), 90)});
    // The grid keeps the address of figli_, so assigning a new set to figli_ needs no new call
    // here, just a refresh of the model.
    gridArticoliEquivalenti->impostaRowSet(&figli_);
    // The row under the drop is ignored: AggiungiFiglio appends at the end.
    gridArticoliEquivalenti->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return AggiungiFiglio(p); });
    navBarFigli = new TFrameNavBarGriglia(AreaGestione());
    navBarFigli->setObjectName("FrameNavBarGriglia1");
    navBarFigli->ImpostaGriglia(gridArticoliEquivalenti);
    for (QAction* a : navBarFigli->findChildren<QAction*>())
        if (a != navBarFigli->nbiElimina) a->setVisible(false);
    // Drops the navigation bar's own handling of delete, so that EliminaFiglio alone acts on
    // figli_. It must come before the connect below, which it would otherwise undo too.
    disconnect(navBarFigli->nbiElimina, &QAction::triggered, nullptr, nullptr);
    connect(navBarFigli->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaFiglio(); }); });
}

void TFormSezionaturaMateriali::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroLottiFigli = aggiungiRegistro(
        "Registro Articoli Figli", "dpRegistroArticoliFigli", "frameRegistroLottiFigli", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    // AggiungiFiglio reads codice_articolo, descrizione_articolo and codice_unita_misura by name
    // from a dropped row, and timerQueryTimer filters on codice_categoria_omogenea, so these names
    // have to agree with both. The list is not opened here, as the category is known only once a
    // lot is loaded.
    r->ImpostaCampi("codice_articolo, descrizione_articolo, codice_unita_misura, caratteristica,"
                    " codice_articolo_equivalente, codice_categoria_omogenea");
    r->ImpostaTabella("articoli");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Codice Articolo", true, true, 30 * 4);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", true, true, 100 * 2);
    r->AggiungiColonna("codice_unita_misura", "Un.Misura", false, false, 3 * 10);
    r->AggiungiColonna("caratteristica", "caratteristica", false, true, 20 * 4);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
}

// ---- the parent lot -------------------------------------------------------------------------

void TFormSezionaturaMateriali::messaggio(const QString& testo) {
    Dlg::MessaggioDlg(testo, Dlg::TipoInformazione, Dlg::Ok);
}

void TFormSezionaturaMateriali::ConvalidaLotto() {
    const QString testo = dbEditLotto->text().trimmed();
    bool ok = false;
    const int id = testo.toInt(&ok);
    // Refusals thrown here end in the eseguiProtetto of the caller, while a lot that is not found
    // just gets a message. In either case accettaLotto is not reached, so the window stays on the
    // lot it had.
    if (!ok) throw EKvaValidation("'" + testo + QString::fromUtf8("' non è un valore intero valido"));
    if (id == -1) throw EKvaValidation(sz::MsgDatoNonValido);
    const auto lotto = sz::leggiLotto(ConnessionePrincipale(), id);
    if (lotto && lotto->esaurito) throw EKvaValidation(sz::MsgInseritoEsaurito);
    if (lotto && !lotto->articolo.isEmpty()) accettaLotto(id);
    else messaggio(sz::MsgNonCorrispondente);
    lblStato->setText(".");
}

void TFormSezionaturaMateriali::accettaLotto(int id) {
    // Until the timer fires the window still shows the old lot: with 120 on screen and 125 just
    // read, idLottoCorrente_ is 125 and idLottoMostrato_ 120, and salvaDati refuses to save.
    idLottoCorrente_ = id;
    timerQuery->start();
    SetStato(fgInEdit);
    actSalva->setEnabled(true);
    // The rows in the grid may still carry the lot ids of an earlier sectioning, so labels wait
    // for the next save.
    actStampa->setEnabled(false);
}

QString TFormSezionaturaMateriali::ElaboraRichiestaLotto(const QString& IdLottoTesto) {
    // A lot not found changes nothing: the window stays on the lot it shows.
    const sz::RispostaLotto r = sz::cercaLotto(ConnessionePrincipale(), IdLottoTesto);
    // The answer goes back at once; the lot's data are loaded later, when the timer fires.
    if (r.trovato) accettaLotto(r.idLotto);
    return r.risposta;
}

void TFormSezionaturaMateriali::InserisciLotto() {
    const QString testo = KvaInputBox("Inserire Lotto da Sezionare", "Lotto", QString(), false);
    bool ok = false;
    const int id = testo.trimmed().toInt(&ok);
    // A cancelled box, a text that is not a number and an id of 0 or less all end without a
    // message.
    if (testo == KvaInputBoxUnit::Annullato || !ok || id <= 0) return;
    const QString risposta = ElaboraRichiestaLotto(QString::number(id));
    // Strips the result code and the semicolon: "1;Errore: Lotto non Trovato" is shown as "Errore:
    // Lotto non Trovato".
    if (!risposta.startsWith('0')) messaggio(risposta.mid(2));
}

void TFormSezionaturaMateriali::timerQueryTimer() {
    timerQuery->stop();
    lotto_ = sz::lottoIngresso(ConnessionePrincipale(), idLottoCorrente_);
    // Set after the query, so if that throws, the id still names the lot on screen and saving
    // stays refused for the new one.
    idLottoMostrato_ = idLottoCorrente_;
    if (!lotto_.isEmpty()) {
        // The condition is set before the list is opened, so the registry offers only articles of
        // the parent's category. The children chosen for the previous lot are then dropped.
        frameRegistroLottiFigli->ImpostaCondizioneFissa(
            FrammentoSql("codice_categoria_omogenea = ") +
            FrammentoSql::valore(lotto_.value(0, "codice_categoria_omogenea")));
        frameRegistroLottiFigli->Apri();
        figli_ = figliVuoti();
        gridArticoliEquivalenti->modello()->aggiorna();
    }
    mostraLotto();
    lblStato->setText(".");
}

void TFormSezionaturaMateriali::mostraLotto() {
    const bool c = !lotto_.isEmpty();
    // Without a lot the number stays in the edit while the other fields go blank, as happens after
    // a successful save.
    dbEditLotto->setText(c ? lotto_.at(0, "id_lotto_materiale").asString() : dbEditLotto->text());
    editCodiceArticolo->setText(c ? lotto_.at(0, "codice_articolo").asString() : QString());
    editDescrizione->setText(c ? lotto_.at(0, "descrizione_articolo").asString() : QString());
    // AggiungiFiglio parses this text back into a number, so it must stay a plain decimal without
    // a unit or other additions.
    editGiacenza->setText(c ? lotto_.at(0, "giacenza").asDecimal().normalized().toString() : QString());
    editUnitaMisura->setText(c ? lotto_.at(0, "codice_unita_misura").asString() : QString());
    editCaratteristica->setText(c ? lotto_.at(0, "caratteristica").asDecimal().normalized().toString() : QString());
}

void TFormSezionaturaMateriali::LetturaAutomatica() {
    dbEditLotto->setReadOnly(solaLetturaLotto_);
    solaLetturaLotto_ = !solaLetturaLotto_;
    // Releasing the button leaves a running server as it is; closing the window stops it.
    if (!btnLettura->isChecked()) return;
    // The limits are read and set just before a start, and are left alone while the server is
    // running.
    if (!server_->attivo())
        server_->impostaLimiti(ServerLotti::LeggiLimiti(sz::CartellaProgramma()));
    QString errore;
    if (server_->avvia(sz::PortaServer, errore)) return;
    // Up again, so that the next press tries once more.
    btnLettura->setChecked(false);
    messaggio("Errore..." + errore);
}

QByteArray TFormSezionaturaMateriali::RichiestaTerminale(const QByteArray& richiesta) {
    QString idTesto;
    if (!sz::richiestaLotto(richiesta, idTesto)) {
        messaggio(sz::MsgNonCorrispondente);
        return sz::rispostaEco(richiesta);
    }
    // This preset answer stands if ElaboraRichiestaLotto throws before giving its own.
    QString risposta = QStringLiteral("1;Errore: Lotto non Trovato");
    // A database failure is shown here: the reader still gets its answer.
    eseguiProtetto([&] { risposta = ElaboraRichiestaLotto(idTesto); });
    lblStato->setText(".");
    return sz::rispostaTesto(risposta);
}

// ---- children -------------------------------------------------------------------------------

bool TFormSezionaturaMateriali::AggiungiFiglio(const PayloadRegistro& payload) {
    // Takes drops from this window's own registry alone, and of those just the first row. The same
    // article may be dropped twice and then makes two lots.
    if (payload.registro != frameRegistroLottiFigli->objectName() || payload.isEmpty()) return false;
    const int r = figli_.appendRow();
    figli_.setValue(r, "codice_articolo", payload.valore(0, "codice_articolo"));
    figli_.setValue(r, "descrizione_articolo", payload.valore(0, "descrizione_articolo"));
    figli_.setValue(r, "unita_misura", payload.valore(0, "codice_unita_misura"));
    Decimal giacenza;
    // The grid shows the parent's whole stock here, not the child's share. salvaDati passes on
    // article codes only, and seziona works out the real quantities from the database.
    if (Decimal::tryParse(editGiacenza->text(), giacenza))
        figli_.setValue(r, "quantita", QVariant::fromValue(giacenza));
    gridArticoliEquivalenti->modello()->aggiorna();
    return true;
}

void TFormSezionaturaMateriali::EliminaFiglio() {
    const int r = gridArticoliEquivalenti->rigaCorrente();
    // Covers both an empty grid and one without a current row.
    if (r < 0 || r >= figli_.rowCount()) return;
    figli_.deleteRow(r);
    gridArticoliEquivalenti->modello()->aggiorna();
}

// ---- save, labels, cancel -------------------------------------------------------------------

void TFormSezionaturaMateriali::actSalvaExecute() {
    // The sectioning is no edit of a record: the window stays as it is.
    ConfermaControlloAttivo();
    salvaDati();
}

void TFormSezionaturaMateriali::salvaDati() {
    if (dbEditLotto->text().trimmed().isEmpty()) {
        messaggio(sz::MsgLottoNonValido);
        return;
    }
    QStringList articoli;
    for (int r = 0; r < figli_.rowCount(); ++r) articoli << figli_.at(r, "codice_articolo").asString();
    // The lot sectioned is the lot on screen: one read meanwhile and not yet
    // shown is named, and nothing is sectioned.
    if (idLottoMostrato_ < 0) {
        messaggio(sz::MsgLottoNonValido);
        return;
    }
    if (idLottoCorrente_ != idLottoMostrato_) {
        // Returns before any database call, so waiting for the new lot to appear and saving again
        // is enough.
        messaggio(sz::msgLottoCambiato(idLottoMostrato_, idLottoCorrente_));
        return;
    }
    Connection& db = ConnessionePrincipale();
    const auto lotto = sz::leggiLotto(db, idLottoMostrato_);
    // Checked here to give a plain message; seziona checks again and throws. A lot no longer in
    // the database passes this test and is refused by seziona.
    if (lotto && !sz::verificaCaratteristiche(db, lotto->articolo, articoli)) {
        messaggio(sz::MsgSuperiori);
        return;
    }
    // Five decimals are used for the shares when there is no main data module to ask.
    const int decimali = MDPrincipale ? MDPrincipale->NDecimali : 5;
    const sz::EsitoSezionatura esito = sz::seziona(db, idLottoMostrato_, articoli, decimali);
    // Row r gets id r because articoli was built from figli_ in row order and seziona returns the
    // ids in that order. If seziona throws, neither this nor the enabling of the print action is
    // reached.
    for (int r = 0; r < figli_.rowCount(); ++r) figli_.setValue(r, "id_lotto_materiale", esito.lottiFigli.value(r));
    figli_.commitUpdates();
    gridArticoliEquivalenti->modello()->aggiorna();
    actStampa->setEnabled(true);
    // Blanks the parent's fields but leaves figli_ filled, since actStampaExecute needs its lot
    // ids.
    lotto_ = RowSet();
    mostraLotto();
    messaggio(sz::MsgTerminata);
}

bool TFormSezionaturaMateriali::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    const auto stampa = registroFinestre().servizio<FirmaEtichettaLotto>(ServizioEtichettaLotto);
    // Without the service nothing is printed, yet the action still counts as done.
    if (!stampa) return true;
    // Rows dropped after the save have no lot id yet and get no label.
    for (int r = 0; r < figli_.rowCount(); ++r)
        if (!figli_.at(r, "id_lotto_materiale").isNull()) stampa(figli_.at(r, "id_lotto_materiale").asInteger(), true);
    return true;
}

void TFormSezionaturaMateriali::actAnnullaExecute() {
    TFormGestione::actAnnullaExecute();
    // Empties the child list but leaves idLottoCorrente_ and idLottoMostrato_ as they are, and
    // touches nothing in the database.
    figli_ = figliVuoti();
    gridArticoliEquivalenti->modello()->aggiorna();
}
