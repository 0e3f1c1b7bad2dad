/*
 * Modal dialog that corrects the stock of one article in a warehouse, and in a lot if the article
 * is tracked, as of a chosen moment; it can also create a lot and print labels. ImpostaArticolo
 * fills the fields from the caller's parameters, then the change handlers keep the displayed stock
 * in step with the chosen lot, warehouse and date. The warehouse and lot combos mirror the row
 * sets magazzini_ and lotti_, so each pair is reloaded together. Confirming gathers the fields
 * into a Correzione and hands it to riallineamento::conferma, which does the actual work. Button
 * and change handlers run through protetto, which takes care of exceptions.
 */
#include "stock/TFormRiallineamentoGiacenzaArticolo.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "stock/giacenze.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

// Keys under which the label printers are looked up in the window registry. The dialog has no
// direct dependency on the printing module: a key with no service behind it hides the print
// buttons.
const QString TFormRiallineamentoGiacenzaArticolo::ServizioEtichettaProduzione =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaLottoProduzione");
const QString TFormRiallineamentoGiacenzaArticolo::ServizioEtichettaNuovoLotto =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaNuovoLotto");
const QString TFormRiallineamentoGiacenzaArticolo::ServizioEtichettaIngresso =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaIngresso");

namespace {

QLineEdit* lineaRiallineamento(QWidget* parent, const char* nome, bool solaLettura = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    return e;
}

QPushButton* pulsanteRiallineamento(QWidget* parent, const char* nome, const QString& testo) {
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    // Inside a QDialog push buttons are auto-default, so Enter in a quantity field would click one
    // of them. Turning this off makes Enter harmless while typing.
    b->setAutoDefault(false);
    return b;
}

// While the dialog fills its own fields, their change handlers stay quiet.
class RiallineamentoSenzaReazioni {
public:
    // The previous value is remembered instead of assuming false, so guards can nest.
    // ImpostaArticolo sets the flag (prima_ false), caricaMagazzini sets it again (prima_ true);
    // when the inner guard ends the flag goes back to true, and the handlers stay quiet until the
    // outer one ends.
    explicit RiallineamentoSenzaReazioni(bool& flag) : flag_(flag), prima_(flag) { flag_ = true; }
    ~RiallineamentoSenzaReazioni() { flag_ = prima_; }
    RiallineamentoSenzaReazioni(const RiallineamentoSenzaReazioni&) = delete;
    RiallineamentoSenzaReazioni& operator=(const RiallineamentoSenzaReazioni&) = delete;
private:
    // Refers to the dialog's own flag, so the guard must not outlive the dialog; it is meant as a
    // local variable.
    bool& flag_;
    bool prima_;
};

}  // namespace

// Builds the widgets, then connects them, so no handler can run on a half-built dialog. Print
// button visibility is settled before the size is frozen, because hidden widgets do not count in
// the layout's size hint.
TFormRiallineamentoGiacenzaArticolo::TFormRiallineamentoGiacenzaArticolo(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormRiallineamentoGiacenzaArticolo");
    setWindowTitle("Riallineamento Giacenza Articolo");
    setModal(true);
    costruisci();
    collega();
    // There is nothing to print until btnCreaLottoClick has stored the id of a new lot.
    btnStampaNuovoLotto->setEnabled(false);
    aggiornaPulsantiStampa();
    adjustSize();
    setFixedSize(sizeHint());
}

TFormRiallineamentoGiacenzaArticolo::~TFormRiallineamentoGiacenzaArticolo() = default;

// Creates the controls and lays them out. They are children of the dialog or of its group box, so
// Qt destroys them with it and the member pointers own nothing.
void TFormRiallineamentoGiacenzaArticolo::costruisci() {
    auto* layout = new QVBoxLayout(this);
    auto* griglia = new QGridLayout;
    edArticolo = lineaRiallineamento(this, "edArticolo", true);
    edRevisione = lineaRiallineamento(this, "edRevisione", true);
    edRevisione->setMaximumWidth(60);
    edMagazzino = new QComboBox(this);
    edMagazzino->setObjectName("edMagazzino");
    edMagazzino->setMinimumWidth(260);
    lblLotto = new QLabel("Lotto", this);
    lblLotto->setObjectName("lblLotto");
    cbLotto = new QComboBox(this);
    cbLotto->setObjectName("cbLotto");
    cbLottiNulli = new QCheckBox("Mostra Lotti Nulli", this);
    cbLottiNulli->setObjectName("cbLottiNulli");
    btnStampaLotto = pulsanteRiallineamento(this, "btnStampaLotto", "Stampa Lotto");
    // Read-only: the measured stock changes only through the code, while the user's figure goes
    // into edNuova.
    edGiacenza = lineaRiallineamento(this, "edGiacenza", true);
    edNuova = lineaRiallineamento(this, "edNuova");
    lblUM = new QLabel(this);
    lblUM->setObjectName("lblUM");
    editDataOra = new QDateTimeEdit(this);
    editDataOra->setObjectName("editDataOra");
    editDataOra->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
    editDataOra->setCalendarPopup(true);

    griglia->addWidget(new QLabel("Articolo", this), 0, 0);
    griglia->addWidget(edArticolo, 0, 1, 1, 2);
    griglia->addWidget(new QLabel("Rev", this), 0, 3);
    griglia->addWidget(edRevisione, 0, 4);
    griglia->addWidget(new QLabel("Magazzino", this), 1, 0);
    griglia->addWidget(edMagazzino, 1, 1, 1, 4);
    griglia->addWidget(lblLotto, 2, 0);
    griglia->addWidget(cbLotto, 2, 1, 1, 2);
    griglia->addWidget(cbLottiNulli, 2, 3);
    griglia->addWidget(btnStampaLotto, 2, 4);
    griglia->addWidget(new QLabel("Giacenza\nAlla Data", this), 3, 0);
    griglia->addWidget(edGiacenza, 3, 1);
    griglia->addWidget(new QLabel("Nuova", this), 3, 2);
    griglia->addWidget(edNuova, 3, 3);
    griglia->addWidget(lblUM, 3, 4);
    griglia->addWidget(new QLabel("Data e Ora correzione", this), 4, 0);
    griglia->addWidget(editDataOra, 4, 1, 1, 2);
    layout->addLayout(griglia);
    layout->addWidget(costruisciNuovoLotto());

    auto* pulsanti = new QHBoxLayout;
    btnConferma = pulsanteRiallineamento(this, "btnConferma", "Conferma");
    btnAnnulla = pulsanteRiallineamento(this, "btnAnnulla", "Annulla");
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnConferma);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
}

QWidget* TFormRiallineamentoGiacenzaArticolo::costruisciNuovoLotto() {
    gbNuovoLotto = new QGroupBox("Crea Nuovo Lotto", this);
    gbNuovoLotto->setObjectName("gbNuovoLotto");
    auto* g = new QGridLayout(gbNuovoLotto);
    edQtaLotto = lineaRiallineamento(gbNuovoLotto, "edQtaLotto");
    lblCodiceLotto = new QLabel("Codice Lotto Fornitore", gbNuovoLotto);
    lblCodiceLotto->setObjectName("lblCodiceLotto");
    edCodiceLotto = lineaRiallineamento(gbNuovoLotto, "edCodiceLotto");
    edScadenza = new KvaEditData(gbNuovoLotto);
    edScadenza->setObjectName("edScadenza");
    edScadenzaStringa = lineaRiallineamento(gbNuovoLotto, "edScadenzaStringa");
    btnCreaLotto = pulsanteRiallineamento(gbNuovoLotto, "btnCreaLotto", "Crea Lotto");
    btnStampaNuovoLotto = pulsanteRiallineamento(gbNuovoLotto, "btnStampaNuovoLotto", "Stampa nuovo Lotto");
    g->addWidget(new QLabel("Qtà Lotto", gbNuovoLotto), 0, 0);
    g->addWidget(edQtaLotto, 0, 1);
    g->addWidget(lblCodiceLotto, 0, 2);
    g->addWidget(edCodiceLotto, 0, 3);
    g->addWidget(new QLabel("Scadenza", gbNuovoLotto), 1, 0);
    g->addWidget(edScadenza, 1, 1);
    g->addWidget(new QLabel("Scadenza stringa", gbNuovoLotto), 1, 2);
    g->addWidget(edScadenzaStringa, 1, 3);
    g->addWidget(btnCreaLotto, 2, 2);
    g->addWidget(btnStampaNuovoLotto, 2, 3);
    return gbNuovoLotto;
}

void TFormRiallineamentoGiacenzaArticolo::collega() {
    // Binds a button to a member function with the call wrapped in protetto, so an exception
    // thrown by a click handler does not travel through Qt's signal dispatch when the main module
    // is there to receive it.
    auto azione = [this](QPushButton* b, void (TFormRiallineamentoGiacenzaArticolo::*metodo)()) {
        connect(b, &QPushButton::clicked, this, [this, metodo] { protetto([this, metodo] { (this->*metodo)(); }); });
    };
    azione(btnConferma, &TFormRiallineamentoGiacenzaArticolo::btnConfermaClick);
    azione(btnCreaLotto, &TFormRiallineamentoGiacenzaArticolo::btnCreaLottoClick);
    azione(btnStampaLotto, &TFormRiallineamentoGiacenzaArticolo::btnStampaLottoClick);
    azione(btnStampaNuovoLotto, &TFormRiallineamentoGiacenzaArticolo::btnStampaNuovoLottoClick);
    // Cancelling closes the dialog without going through conferma. A lot already made with "Crea
    // Lotto" is not touched by it.
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbLottiNulli, &QCheckBox::toggled, this, [this] { protetto([this] { cbLottiNulliClick(); }); });
    // clear() and the first addItem() on an empty combo also move the current index, so without
    // the caricamento_ test each reload would look like a choice made by the user.
    connect(cbLotto, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!caricamento_) protetto([this] { cbLottoPropertiesChange(); });
    });
    connect(edMagazzino, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!caricamento_) protetto([this] { edMagazzinoPropertiesChange(); });
    });
    // setDateTime emits this signal too; the flag tells the dialog's own updates apart from the
    // user's edits, which reload the warehouses.
    connect(editDataOra, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!caricamento_) protetto([this] { editDataOraPropertiesEditValueChanged(); });
    });
}

// Runs f and passes whatever it throws to the application's handler. The rest of f is skipped but
// the dialog stays open, so the user can correct the data and try again. With no main module the
// exception goes on to the caller.
void TFormRiallineamentoGiacenzaArticolo::protetto(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

// ---- filling ---------------------------------------------------------------------------------

void TFormRiallineamentoGiacenzaArticolo::ImpostaArticolo(QVariantList Parametri) {
    // The order counts: the parameters come first because the warehouse query needs the article
    // code, the date precedes caricaMagazzini because it is passed to it, and the warehouse can be
    // selected only once the combo has its items.
    protetto([this, &Parametri] {
        RiallineamentoSenzaReazioni quiete(caricamento_);
        // Disabled again on each load, so the id of a lot created for a previous article cannot be
        // printed under the new one.
        btnStampaNuovoLotto->setEnabled(false);
        parametri_ = riallineamento::leggiParametri(Parametri);
        edArticolo->setText(parametri_.articolo);
        editDataOra->setDateTime(ConnessionePrincipale().adesso());
        caricaMagazzini(editDataOra->dateTime());
        edRevisione->setText(parametri_.prodotto ? QString::number(parametri_.revisione) : QString());
        lblCodiceLotto->setText(parametri_.prodotto ? "Codice Lotto Prodotto" : "Codice Lotto Fornitore");
        posizionaMagazzino(parametri_.magazzino);
        edGiacenza->setText(parametri_.giacenza);
        edNuova->setText(parametri_.giacenza);
        // The exact figure starts from the same text that is displayed; later mostraGiacenza takes
        // it from the database value.
        riallineamento::leggiQuantita(parametri_.giacenza, giacenzaEsatta_);
        // The article's tracking flag decides what follows: whether the lot controls are visible,
        // whether lots are loaded and which label service applies. It must be read before all
        // three.
        articolo_ = riallineamento::leggiArticolo(ConnessionePrincipale(), parametri_.articolo);
        lblUM->setText(articolo_.unitaMisura);
        lblLotto->setVisible(articolo_.tracciabile);
        cbLotto->setVisible(articolo_.tracciabile);
        if (articolo_.tracciabile) caricaLotti();
        aggiornaPulsantiStampa();
    });
}

void TFormRiallineamentoGiacenzaArticolo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. They must not reset a date the user has already chosen.
    if (e->spontaneous()) return;
    {
        // The correction time moves to the moment the dialog opens. The guard stops this from
        // reloading the warehouses, so the figures set by ImpostaArticolo stay on screen.
        RiallineamentoSenzaReazioni quiete(caricamento_);
        editDataOra->setDateTime(ConnessionePrincipale().adesso());
    }
    edNuova->setFocus();
    // With the text selected, the first key typed replaces the proposed quantity.
    edNuova->selectAll();
}

// Reloads the warehouses with their stock at the given moment and keeps the current selection
// where possible. The chosen code is read before clear() wipes it; if that warehouse is not in the
// new list, posizionaMagazzino leaves nothing selected.
void TFormRiallineamentoGiacenzaArticolo::caricaMagazzini(const QDateTime& momento) {
    magazzini_ = giacenze::magazziniAllaData(ConnessionePrincipale(), parametri_.articolo, momento);
    const QString scelto = magazzinoScelto();
    RiallineamentoSenzaReazioni quiete(caricamento_);
    edMagazzino->clear();
    for (int i = 0; i < magazzini_.rowCount(); ++i) {
        const QString codice = magazzini_.at(i, "codice_magazzino").asString();
        // The code is stored as item data, so selection and lookup do not depend on the text
        // displayed.
        edMagazzino->addItem(codice + " - " + magazzini_.at(i, "nome_magazzino").asString(), codice);
    }
    posizionaMagazzino(scelto);
}

// Refills the lot combo; the check box is negated because the query is told whether to leave out
// the empty lots. Each item's data is its row number in lotti_, so the row set and the combo must
// always be replaced together.
void TFormRiallineamentoGiacenzaArticolo::caricaLotti() {
    lotti_ = giacenze::lottiPerMagazzino(ConnessionePrincipale(), parametri_.articolo, !cbLottiNulli->isChecked());
    RiallineamentoSenzaReazioni quiete(caricamento_);
    cbLotto->clear();
    for (int i = 0; i < lotti_.rowCount(); ++i) {
        cbLotto->addItem(lotti_.at(i, "id_lotto_materiale").asString() + " | " +
                             lotti_.at(i, "codice_magazzino").asString() + " | " +
                             riallineamento::formatoGiacenza(lotti_.value(i, "giacenza")),
                         i);
    }
    // Adding the first item to an empty combo selects it. Without this reset the first lot would
    // count as chosen, and lottoScelto would return it for a correction the user never aimed at
    // that lot.
    cbLotto->setCurrentIndex(-1);
}

// Shows a stock figure and keeps its exact value beside the formatted text, with null counting as
// zero. ancheNuova also copies it into the new quantity: wanted when another lot or warehouse is
// picked, not when only the date changes.
void TFormRiallineamentoGiacenzaArticolo::mostraGiacenza(const QVariant& giacenza, bool ancheNuova) {
    const QString testo = riallineamento::formatoGiacenza(giacenza);
    giacenzaEsatta_ = Campo(giacenza).isNull() ? Decimal(0) : Campo(giacenza).asDecimal();
    edGiacenza->setText(testo);
    if (ancheNuova) edNuova->setText(testo);
}

// An empty or unknown code ends in index -1, meaning no warehouse. The guard makes this a silent
// move: edMagazzinoPropertiesChange does not run and cannot overwrite the quantities.
void TFormRiallineamentoGiacenzaArticolo::posizionaMagazzino(const QString& codice) {
    RiallineamentoSenzaReazioni quiete(caricamento_);
    edMagazzino->setCurrentIndex(codice.isEmpty() ? -1 : edMagazzino->findData(codice));
}

int TFormRiallineamentoGiacenzaArticolo::rigaMagazzino(const QString& codice) const {
    for (int i = 0; i < magazzini_.rowCount(); ++i)
        if (magazzini_.at(i, "codice_magazzino").asString() == codice) return i;
    return -1;
}

// Empty when no warehouse is selected, since currentData() is then an invalid variant.
QString TFormRiallineamentoGiacenzaArticolo::magazzinoScelto() const { return edMagazzino->currentData().toString(); }

// Id of the chosen lot, or null when the article is not tracked or no lot is selected. The
// tracking test comes first because the hidden combo may still hold the lots of an earlier
// article.
QVariant TFormRiallineamentoGiacenzaArticolo::lottoScelto() const {
    const int i = cbLotto->currentIndex();
    if (!articolo_.tracciabile || i < 0) return {};
    const int riga = cbLotto->itemData(i).toInt();
    return riga < lotti_.rowCount() ? lotti_.value(riga, "id_lotto_materiale") : QVariant();
}

// ---- reactions -------------------------------------------------------------------------------

void TFormRiallineamentoGiacenzaArticolo::cbLottoPropertiesChange() {
    const int i = cbLotto->currentIndex();
    if (i < 0) return;
    const int riga = cbLotto->itemData(i).toInt();
    // The stock comes from the row already loaded, with no new query, and becomes the starting
    // point for the new quantity too. The warehouse then follows the lot.
    mostraGiacenza(lotti_.value(riga, "giacenza"), true);
    posizionaMagazzino(lotti_.at(riga, "codice_magazzino").asString());
}

void TFormRiallineamentoGiacenzaArticolo::edMagazzinoPropertiesChange() {
    // For a tracked article the figures belong to a lot, so changing the warehouse alone leaves
    // them as they are.
    if (articolo_.tracciabile) return;
    const int i = rigaMagazzino(magazzinoScelto());
    if (i >= 0) mostraGiacenza(magazzini_.value(i, "giacenza"), true);
}

// Measures the stock again at the new moment but leaves edNuova alone. If 10 was shown, the user
// typed 12 and the stock at the earlier date was 7, the dialog then shows 7 with 12 still as the
// new quantity.
void TFormRiallineamentoGiacenzaArticolo::editDataOraPropertiesEditValueChanged() {
    const QDateTime momento = editDataOra->dateTime();
    caricaMagazzini(momento);
    const QString codice = magazzinoScelto();
    // The chosen warehouse may have dropped out of the reloaded list; with none selected there is
    // nothing to measure and the old figures stay.
    if (codice.isEmpty()) return;
    // A lot's correction is measured against that lot, not against the whole warehouse.
    const QVariant lotto = lottoScelto();
    if (!lotto.isNull()) {
        mostraGiacenza(QVariant::fromValue(giacenze::giacenzaLottoAllaData(
                           ConnessionePrincipale(), parametri_.articolo, Campo(lotto).asInteger(), codice, momento)),
                       false);
        return;
    }
    const int i = rigaMagazzino(codice);
    if (i >= 0) mostraGiacenza(magazzini_.value(i, "giacenza"), false);
}

void TFormRiallineamentoGiacenzaArticolo::cbLottiNulliClick() {
    if (articolo_.tracciabile) caricaLotti();
}

// ---- confirming and the new lot ----------------------------------------------------------------

void TFormRiallineamentoGiacenzaArticolo::btnConfermaClick() {
    riallineamento::Correzione c;
    c.articolo = parametri_.articolo;
    c.revisione = parametri_.revisione;
    c.magazzino = magazzinoScelto();
    c.giacenzaMostrata = edGiacenza->text();
    c.giacenzaEsatta = giacenzaEsatta_;
    c.nuova = edNuova->text();
    c.momento = editDataOra->dateTime();
    c.tracciabile = articolo_.tracciabile;
    c.lotto = lottoScelto();
    riallineamento::conferma(ConnessionePrincipale(), c);
    accept();
}

// Creates a lot from the group box fields without closing the dialog. An unreadable or negative
// quantity is turned away with a message, zero needs an explicit yes, and a positive one goes
// straight on: -1 stops, 0 asks, 5 proceeds.
void TFormRiallineamentoGiacenzaArticolo::btnCreaLottoClick() {
    Decimal quantita;
    if (!riallineamento::leggiQuantita(edQtaLotto->text(), quantita) || quantita.isNegative()) {
        Dlg::MessaggioDlg(riallineamento::MessaggioQuantitaLotto, Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    if (quantita.isZero() &&
        Dlg::MessaggioDlg(riallineamento::DomandaLottoNullo, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    riallineamento::NuovoLotto l;
    l.articolo = parametri_.articolo;
    l.revisione = parametri_.revisione;
    l.prodotto = parametri_.prodotto;
    l.quantita = quantita;
    l.codiceLotto = edCodiceLotto->text();
    l.scadenza = edScadenza->data();
    l.scadenzaStringa = edScadenzaStringa->text();
    // A text typed by the user wins: the field is filled from the date only for a product with a
    // valid expiry date and a blank text.
    if (l.prodotto && l.scadenza.isValid() && l.scadenzaStringa.trimmed().isEmpty())
        edScadenzaStringa->setText(riallineamento::scadenzaComeTesto(l.scadenza));
    // Kept for btnStampaNuovoLottoClick. A second creation replaces it, so the button prints the
    // latest lot; if creaLotto throws, the previous id and button state remain.
    idNuovoLotto_ = riallineamento::creaLotto(ConnessionePrincipale(), l);
    btnStampaNuovoLotto->setEnabled(true);
}

// ---- labels ----------------------------------------------------------------------------------

void TFormRiallineamentoGiacenzaArticolo::aggiornaPulsantiStampa() {
    const RegistroFinestre& r = registroFinestre();
    bool disponibile = false;
    if (parametri_.prodotto && articolo_.tracciabile) disponibile = r.haServizio(ServizioEtichettaProduzione);
    else if (articolo_.tracciabile) disponibile = r.haServizio(ServizioEtichettaNuovoLotto);
    else disponibile = r.haServizio(ServizioEtichettaIngresso);
    btnStampaLotto->setVisible(disponibile);
    btnStampaNuovoLotto->setVisible(disponibile);
}

// Prints the label for a lot id, or the article's label when the variant is null. A service that
// is not registered is skipped silently.
void TFormRiallineamentoGiacenzaArticolo::stampa(const QVariant& lotto) {
    const RegistroFinestre& r = registroFinestre();
    if (!lotto.isNull()) {
        const int id = Campo(lotto).asInteger();
        if (parametri_.prodotto) {
            if (auto f = r.servizio<FirmaEtichettaProduzione>(ServizioEtichettaProduzione)) f(id, true, 1);
        } else if (auto f = r.servizio<FirmaEtichettaNuovoLotto>(ServizioEtichettaNuovoLotto)) {
            f(id);
        }
        return;
    }
    // No lot: the incoming-goods label of the article (also for a product kept without lots).
    Decimal quantita;
    // The quantity comes from the new-lot box; blank or unreadable text prints as zero instead of
    // blocking the label.
    if (!riallineamento::leggiQuantita(edQtaLotto->text(), quantita)) quantita = Decimal(0);
    if (auto f = r.servizio<FirmaEtichettaIngresso>(ServizioEtichettaIngresso))
        f(parametri_.articolo, parametri_.revisione, 0, quantita, true);
}

void TFormRiallineamentoGiacenzaArticolo::btnStampaLottoClick() {
    if (!articolo_.tracciabile) return stampa({});
    const QVariant lotto = lottoScelto();
    // Without this stop a null lot would fall through to the article's incoming-goods label, which
    // is meant for untracked articles.
    if (lotto.isNull()) throw EKvaValidation(riallineamento::ErroreLotto);
    stampa(lotto);
}

void TFormRiallineamentoGiacenzaArticolo::btnStampaNuovoLottoClick() {
    // An untracked article passes null on purpose, so it gets the incoming-goods label even after
    // a lot has been created.
    stampa(articolo_.tracciabile ? idNuovoLotto_ : QVariant());
}
