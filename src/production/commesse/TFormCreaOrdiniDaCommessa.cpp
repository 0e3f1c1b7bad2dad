/*
 * Asks for the data of a customer order to be created from one production job order and passes it
 * on as a single request. ApriPerInserimento has to run before confirmation, because it stores the
 * version of the job order and fills the fields that identify it. Dropping a row from the register
 * on the right then supplies the customer's reference and, where possible, the customer. On
 * confirmation cxButton1Click collects the widgets and the stored version into a Richiesta, and
 * the dialog closes as accepted only if crea returns without throwing.
 */
#include "production/commesse/TFormCreaOrdiniDaCommessa.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/TMDPrincipale.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/CreaOrdiniDaCommessa.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Read-only stops typing but not setText, so ApriPerInserimento can still fill these fields while
// the user cannot change which job order is sent.
QLineEdit* creaOrdiniCampoFisso(QWidget* parent, const char* nome) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

}  // namespace

TFormCreaOrdiniDaCommessa::TFormCreaOrdiniDaCommessa(QWidget* owner) : QDialog(owner) {
    setObjectName("FormCreaOrdiniDaCommessa");
    setWindowTitle("Crea Ordine Cliente da Commessa");
    auto* h = new QHBoxLayout(this);
    auto* sinistra = new QVBoxLayout;
    auto* f = new QFormLayout;
    edCommessa = creaOrdiniCampoFisso(this, "edCommessa");
    edCodiceArticolo = creaOrdiniCampoFisso(this, "edCodiceArticolo");
    edRevisione = creaOrdiniCampoFisso(this, "edRevisione");
    edQuantitaTotale = creaOrdiniCampoFisso(this, "edQuantitaTotale");
    memoDescrizioneOrdine = new QPlainTextEdit(this);
    memoDescrizioneOrdine->setObjectName("memoDescrizioneOrdine");
    editRiferimentoOrdine = new QLineEdit(this);
    editRiferimentoOrdine->setObjectName("editRiferimentoOrdine");
    cbCausale = new QComboBox(this);
    cbCausale->setObjectName("cbCausale");
    cbCliente = new QComboBox(this);
    cbCliente->setObjectName("cbCliente");
    f->addRow("Commessa n°", edCommessa);
    f->addRow("Codice Articolo", edCodiceArticolo);
    f->addRow("Rev.", edRevisione);
    f->addRow("Quantità Totale", edQuantitaTotale);
    f->addRow("Descrizione x Ordine", memoDescrizioneOrdine);
    f->addRow("Riferimento Ordine", editRiferimentoOrdine);
    f->addRow("Causale Ordine", cbCausale);
    f->addRow("Cliente Ordine", cbCliente);
    sinistra->addLayout(f);
    auto* pulsanti = new QHBoxLayout;
    cxButton1 = new QPushButton("Conferma Creazione", this);
    cxButton1->setObjectName("cxButton1");
    btnAnnulla = new QPushButton("Annulla Creazione", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addWidget(cxButton1);
    pulsanti->addWidget(btnAnnulla);
    sinistra->addLayout(pulsanti);
    h->addLayout(sinistra, 1);
    frameRegistroOrdiniAttivi = new TFrameRegistroSpallaConFiltro(this, "FrameRegistroSpallaOrdiniAttivi");
    h->addWidget(frameRegistroOrdiniAttivi, 1);
    // The lambda drops the bool that cxButton1Click returns for direct callers; a clicked signal
    // has no use for it.
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    // The register's object name is read here, so the frame must already exist.
    // rilascioRiferimento compares the payload with the same name.
    new RilascioRegistro(
        editRiferimentoOrdine, [this](const PayloadRegistro& p) { return rilascioRiferimento(p); },
        {frameRegistroOrdiniAttivi->objectName()});
    // The lists are read during construction, so the main connection must be usable before the
    // dialog is created.
    caricaElenchi();
    setFixedSize(820, 420);
}

TFormCreaOrdiniDaCommessa::~TFormCreaOrdiniDaCommessa() = default;

void TFormCreaOrdiniDaCommessa::caricaElenchi() {
    Connection& db = ConnessionePrincipale();
    // The blank entry becomes the current one, so nothing is chosen until the user acts. Without
    // it QComboBox would preselect the first real row.
    cbCausale->addItem(QString(), QString());
    const RowSet causali = creaOrdiniDaCommessa::leggiCausali(db);
    // The caption is for reading and the item data holds the bare code: code "10" with description
    // "Vendita" shows "10 - Vendita" but yields "10" from currentData.
    for (int i = 0; i < causali.rowCount(); ++i)
        cbCausale->addItem(causali.at(i, "codice_causale").asString() + " - " +
                               causali.at(i, "descrizione_causale").asString(),
                           causali.at(i, "codice_causale").asString());
    cbCliente->addItem(QString(), QString());
    const RowSet clienti = creaOrdiniDaCommessa::leggiClienti(db);
    for (int i = 0; i < clienti.rowCount(); ++i)
        cbCliente->addItem(clienti.at(i, "codice_soggetto").asString() + " - " +
                               clienti.at(i, "nome_soggetto").asString(),
                           clienti.at(i, "codice_soggetto").asString());
}

// Reference, order type and customer are not touched here, so a second call on the same dialog
// keeps what was entered in them.
void TFormCreaOrdiniDaCommessa::ApriPerInserimento(const QVariantList& Parametri) {
    const QString codice = Parametri.isEmpty() ? QString() : Parametri.first().toString();
    // The version first: a change made between the two reads makes the copy
    // stale, never silently fresh.
    versioneCommessa_ = commesse::TipoCommessa.leggiVersione(ConnessionePrincipale(), QVariant(codice));
    commessa_ = creaOrdiniDaCommessa::leggiCommessa(ConnessionePrincipale(), codice);
    // When the code finds no row, the fields are blanked rather than left with the previous job
    // order, and the register is requested with an empty article code.
    const bool c = !commessa_.isEmpty();
    edCommessa->setText(c ? commessa_.at(0, "codice_commessa").asString() : QString());
    edCodiceArticolo->setText(c ? commessa_.at(0, "codice_articolo").asString() : QString());
    edRevisione->setText(c ? commessa_.at(0, "revisione_articolo").asString() : QString());
    edQuantitaTotale->setText(c ? commessa_.at(0, "quantita_totale").asDecimal().toString() : QString());
    memoDescrizioneOrdine->setPlainText(c ? commessa_.at(0, "descrizione_articolo").asString() : QString());
    frameRegistroOrdiniAttivi->Inizializza(false);
    frameRegistroOrdiniAttivi->Applica(
        creaOrdiniDaCommessa::registroOrdiniAttivi(c ? commessa_.at(0, "codice_articolo").asString() : QString()));
    frameRegistroOrdiniAttivi->Apri();
}

// Accepts exactly one row from this dialog's own register; a drop of two rows returns false and
// changes nothing.
bool TFormCreaOrdiniDaCommessa::rilascioRiferimento(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroOrdiniAttivi->objectName() || payload.righe.size() != 1) return false;
    editRiferimentoOrdine->setText(payload.valore(0, "riferimento_cliente").toString());
    // The match is on the code stored as item data, not on the caption. A customer absent from the
    // list gives -1: the current choice stays, while the reference has already been replaced and
    // the drop still counts as accepted.
    const int i = cbCliente->findData(payload.valore(0, "codice_soggetto").toString());
    if (i >= 0) cbCliente->setCurrentIndex(i);
    return true;
}

// Returns true only when the order was created. After a handled error the dialog stays open with
// its entries intact, so the user can correct them and confirm again.
bool TFormCreaOrdiniDaCommessa::cxButton1Click() {
    creaOrdiniDaCommessa::Richiesta r;
    r.codiceCommessa = edCommessa->text();
    r.causale = cbCausale->currentData().toString();
    r.cliente = cbCliente->currentData().toString();
    r.riferimento = editRiferimentoOrdine->text();
    r.descrizione = memoDescrizioneOrdine->toPlainText();
    // This is the version read at opening. Reading it again here would hide a change made to the
    // job order while the dialog was open.
    r.versioneCommessa = versioneCommessa_;
    try {
        // The two specific handlers must stay ahead of EKvaError: a handler for a base class
        // placed first would also take its derived exceptions, and their own message would not be
        // shown this way.
        creaOrdiniDaCommessa::crea(ConnessionePrincipale(), r);
    } catch (const EKvaValidation& e) {
        KvaMessageDialog::MessaggioDlg(e.messaggio(), KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return false;
    } catch (const ERecordModificato& e) {
        KvaMessageDialog::MessaggioDlg(e.messaggio(), KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return false;
    } catch (const EKvaError& e) {
        KvaMessageDialog::MostraErroreDB(e);
        return false;
    }
    accept();
    return true;
}
