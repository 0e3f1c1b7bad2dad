/*
 * Drives the window in which a credit or debit note is drawn up, saved, reloaded and deleted. The
 * constructor builds the controls over RowSet members that bound fields and grids point to, so
 * loading replaces the contents of those members and then refreshes the views. A new note runs
 * through disegnaNuovo and mostraNuovo to nuovaTestata, while a stored or empty one goes through
 * caricaNota. Customer and date changes meet in apriRegistroFatture, which lists the invoices of
 * the period. The flags nuovaNota_, bloccata_ and inAggiornamento_ decide which handlers act, so
 * they have to be set before the calls that read them.
 */
#include "invoicing/note/TFormNoteAccredito.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "invoicing/FattureVendita.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace na = noteAccredito;

TFormNoteAccredito::TFormNoteAccredito(QWidget* owner) : TFormDocumento(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormNoteAccredito");
    setWindowTitle("Note Accredito/Addebito");
    // The row sets are filled before any control is built, with keys that select no stored note or
    // customer: -1 is the key of the empty window, and an empty customer code goes with null
    // dates.
    testata_ = na::LeggiTestata(db_, -1);
    righe_ = na::LeggiRighe(db_, na::ChiaveNuova);
    righeFattura_ = na::RigheFattura(db_, -1);
    fatture_ = na::FattureCliente(db_, QString(), QDate(), QDate());
    noteEmesse_ = na::NoteEmesse(db_, -1);
    allocazione_.elenco = na::FattureAperte(db_, QString());
    condivisa_ = na::NumerazioneCondivisa(db_);
    listaIva_ = fatture::ListaCodiciIva(db_);
    // Has to exist before creaTestata, which connects to its signal and registers the header
    // fields on it.
    legami_ = new LegameCampi(this);
    auto* layout = colonnaDocumento();
    creaTestata();
    creaRighe();
    creaScadenze();
    layout->addWidget(findChild<QGroupBox*>("gbTestata"));
    auto* righe = new QHBoxLayout;
    righe->addWidget(gridFattureVenditaRighe, 1);
    righe->addWidget(pcRighe, 1);
    righe->addWidget(FrameNavBarGrigliaRighe);
    layout->addLayout(righe, 1);
    layout->addWidget(pnlScadenze);
    creaAzioni();
    creaRegistri();
    // The base class receives the address of testata_, not a copy. Later code must go on assigning
    // into this same member, as caricaNota and nuovaTestata do, so that the pointer keeps showing
    // the current header.
    dichiaraDocumento({.tipo = &na::TipoNotaAccreditoAddebito,
                       .testata = &testata_,
                       .titolo = "Note Accredito/Addebito",
                       .titoloNuovo = "Note Accredito/Addebito",
                       .titoloSalvato = {},
                       .campoNuovo = nullptr,
                       .quotaSchermo = 0.9});
    collegaLegami(legami_);
    const bool contabilita = ModuloPrincipale::ContabilitaAbilitata;
    for (QWidget* w : std::initializer_list<QWidget*>{lblRimanenza, editRimanenza, bConfermaNota})
        w->setVisible(contabilita);
    nascondiStorno();
    // Locking and SetStato come last because they use the grids, the actions and the registry
    // created above: SetStato reads the registry's query and sets actModifica, so calling it
    // before creaAzioni or creaRegistri would dereference null pointers.
    BloccaDocumento(true);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Grids hold pointers to RowSet members such as righe_ and allocazione_.elenco. C++ destroys those
// members before the QWidget base deletes the child grids, so the grids are released here, while
// both sides are still alive.
TFormNoteAccredito::~TFormNoteAccredito() { sganciaGriglie(); }

// ---- building ------------------------------------------------------------------------------

void TFormNoteAccredito::creaTestata() {
    Intestazione t = creaIntestazione("Nota");
    QGroupBox* gb = t.box;
    gb->setObjectName("gbTestata");
    gbTipoNota = new QGroupBox(gb);
    gbTipoNota->setObjectName("gbTipoNota");
    auto* tipo = new QHBoxLayout(gbTipoNota);
    rbNotaDiCredito = new QRadioButton("Nota di Credito", gbTipoNota);
    rbNotaDiCredito->setObjectName("rbNotaDiCredito");
    rbNotaDiDebito = new QRadioButton("Nota di Debito", gbTipoNota);
    rbNotaDiDebito->setObjectName("rbNotaDiDebito");
    tipo->addWidget(rbNotaDiCredito);
    tipo->addWidget(rbNotaDiDebito);
    editNumeroNota = campoTesto(gb, "editNumeroNota", true, 8);
    editAnno = campoTesto(gb, "editAnno", true, 5);
    editData = new KvaEditData(gb);
    editData->setObjectName("editData");
    lcbCodiceCliente = campoTesto(gb, "lcbCodiceCliente", false, 12);
    editNomeCliente = campoTesto(gb, "editNomeCliente", true, 30);
    editContatto = campoTesto(gb, "editContatto", false, 20);
    editNumeroFattura = campoTesto(gb, "editNumeroFattura", true, 8);
    editDataFattura = campoTesto(gb, "editDataFattura", true, 10);
    editTotaleFattura = campoTesto(gb, "editTotaleFattura", true, 12);
    editRimanenza = campoTesto(gb, "editRimanenza", true, 12);
    editTotaleNota = campoTesto(gb, "editTotaleNota", true, 12);
    editUltimaCreazioneFE = campoTesto(gb, "editUltimaCreazioneFE", true, 16);
    editProgressivoInvio = campoTesto(gb, "editProgressivoInvio", true, 8);
    lblRimanenza = new QLabel("Rim.da Incass.", gb);
    lblRimanenza->setObjectName("lblRimanenza");
    lblRimanenza->setBuddy(editRimanenza);
    bConfermaNota = new QPushButton("Conferma Nota Variazione", gb);
    bConfermaNota->setObjectName("bConfermaNota");

    t.griglia->addWidget(gbTipoNota, 0, 0, 1, 4);
    // Four fields a row under the kind.
    t.campi = GrigliaCampi(t.griglia, 4);
    // Row 0 belongs to the kind box, the remainder and the confirm button. The twelve fields
    // below, four to a row, fill rows 1 to 3 in the order of the list, so inserting one shifts all
    // those after it.
    t.campi.vaiARiga(1);
    const QList<std::pair<QString, QWidget*>> campi = {
        {"Numero", editNumeroNota},          {"Anno", editAnno},
        {"Data", editData},                  {"Cod. Cliente", lcbCodiceCliente},
        {"Nome Cliente", editNomeCliente},   {"Referente Cl", editContatto},
        {"Num.Fatt.", editNumeroFattura},    {"Data Fattura", editDataFattura},
        {"Totale Fatt.", editTotaleFattura}, {"Totale Nota Accredito", editTotaleNota},
        {"Ultima Creazione FE", editUltimaCreazioneFE}, {"N. Invio", editProgressivoInvio}};
    for (const auto& [etichetta, campo] : campi) t.campi.posa(etichetta, campo);
    t.griglia->addWidget(lblRimanenza, 0, 4);
    t.griglia->addWidget(editRimanenza, 0, 5);
    t.griglia->addWidget(bConfermaNota, 0, 6, 1, 2);
    t.griglia->setColumnStretch(8, 1);

    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    legami_->data(editData, "data_nota_accredito_addebito");
    legami_->testo(editContatto, "contatto").lunghezzaMassima(50).vuotoNullo();
    legami_->testo(editAnno, "anno");
    legami_->decimale(editTotaleNota, "totale_nota_accredito", "#,##0.00");
    // Uses clicked, not toggled: Qt emits clicked for a user's action but not for setChecked, so
    // checking a button from code does not draw a new header. Clicking the button that is already
    // checked does emit it.
    connect(rbNotaDiCredito, &QRadioButton::clicked, this,
            [this] { eseguiProtetto([this] { rbNotaDiCreditoClick(); }); });
    connect(rbNotaDiDebito, &QRadioButton::clicked, this,
            [this] { eseguiProtetto([this] { rbNotaDiDebitoClick(); }); });
    connect(lcbCodiceCliente, &QLineEdit::editingFinished, this, [this] {
        // QLineEdit sets the modified flag on typing and clears it on setText, so a code shown by
        // mostraTestata is not looked up again. The flag is cleared before the lookup because
        // editingFinished can fire twice for one entry, on Return and again when a message box
        // takes the focus.
        if (lcbCodiceCliente->isReadOnly() || !lcbCodiceCliente->isModified()) return;
        lcbCodiceCliente->setModified(false);
        const QString codice = lcbCodiceCliente->text().trimmed();
        eseguiProtetto([this, codice] { ClienteDigitato(codice); });
    });
    connect(editData, &KvaEditData::editingFinished, this, [this] {
        // Ignores the signal while mostraTestata is filling the fields, while the note is locked,
        // and when there is no header row to read. The date is then taken from testata_, to which
        // the editor is bound, not from the editor's text.
        if (inAggiornamento_ || bloccata_ || testata_.isEmpty()) return;
        const QDate data = testata_.at(0, "data_nota_accredito_addebito").asDate();
        if (data.isValid()) eseguiProtetto([this, data] { DataDigitata(data); });
    });
    connect(bConfermaNota, &QPushButton::clicked, this, [this] { eseguiProtetto([this] { ConfermaNota(); }); });
    const QStringList sorgenti{"FrameRegistroClienti"};
    auto rilascio = [this](const PayloadRegistro& p) {
        // Starts as false so that a drop whose handler throws before returning is reported as not
        // accepted.
        bool fatto = false;
        eseguiProtetto([&] { fatto = ImpostaClientiTrascinati(p); });
        return fatto;
    };
    new RilascioRegistro(editNomeCliente, rilascio, sorgenti);
    new RilascioRegistro(lcbCodiceCliente, rilascio, sorgenti);
}

void TFormNoteAccredito::creaAzioni() {
    actElimina->setText("E&limina");
    actModifica = aggiungiComando("Modifica", "actModifica", [this] { Modifica(); });
    btnInviaXEmail = aggiungiComando("Invia x e-mail", "btnInviaXEmail", [this] { inviaEmail(); });
    btnCreaDocumentoElettronico = aggiungiComando("Crea Documento Elettronico", "btnCreaDocumentoElettronico",
                                                  [this] { creaDocumentoElettronico(); });
}

void TFormNoteAccredito::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaPrincipale = aggiungiRegistro(
        "Registro Note Accredito/Addebito", "dpRegistroNote", "FrameRegistroSpallaPrincipale",
        Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // The left join on invoices keeps notes that have no invoice. The lateral subquery has no FROM
    // of its own around NOT EXISTS, so it yields exactly one row per note and neither drops nor
    // repeats any. A note with one '05.01' movement lacking an invoice gets stornata false; a note
    // with no such movement, or with no movements at all, gets true.
    r->ImpostaCampi("id_nota_accredito_addebito_vendita,numero_nota_accredito_vendita,numero_nota_addebito_vendita,"
                    "data_nota_accredito_addebito,n.codice_soggetto,numero_fattura,totale_imponibile,"
                    "totale_nota_accredito,n.id_fattura_vendita,stornata");
    // stornata: no credit left in the customer's favour (a "05.01" row without invoice).
    r->ImpostaTabella("note_accredito_addebito_vendita n LEFT JOIN fatture_vendita f USING (id_fattura_vendita)"
                      " LEFT JOIN LATERAL (SELECT NOT EXISTS (SELECT 1 FROM movimenti_contabili m"
                      "  WHERE m.id_nota_accredito_addebito_vendita = n.id_nota_accredito_addebito_vendita"
                      "  AND m.codice_conto = '05.01' AND m.id_fattura_vendita IS NULL) AS stornata) s ON true");
    // Newest date first; the key breaks ties, so of two notes with the same date the one with the
    // higher id comes first.
    r->ImpostaOrdinamento("data_nota_accredito_addebito DESC,id_nota_accredito_addebito_vendita DESC");
    r->AggiungiColonna("id_nota_accredito_addebito_vendita", "ID Nota Accredito", true, false, 60);
    r->AggiungiColonna("numero_nota_accredito_vendita", "N. Nota Accredito", false, true, 60);
    r->AggiungiColonna("numero_nota_addebito_vendita", "N. Nota Addebito", false, true, 60);
    r->AggiungiColonna("data_nota_accredito_addebito", "Data Documento", false, true, 80);
    r->AggiungiColonna("codice_soggetto", "Codice Cliente", false, true, 130);
    r->AggiungiColonna("numero_fattura", "N. Fattura", false, true, 60);
    r->AggiungiFiltro("n.codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("numero_nota_accredito_vendita", "Numero Nota Accredito");
    r->AggiungiFiltro("numero_nota_addebito_vendita", "Numero Nota Addebito");
    AssociatedRegistroPrincipale = r;
    // Opened only after fields, tables, order, columns and filters are set. SetStato later asks
    // this registry's query whether there are any notes.
    r->Apri();

    FrameRegistroClienti = aggiungiRegistroClienti("dpRegistroClienti", "FrameRegistroClienti", false);
    if (auto* d = findChild<QDockWidget*>("dpRegistroClienti")) d->hide();

    // The customer's invoices of the period: read by the window for the customer and the note date.
    dpRegistroFatture = new QDockWidget("Registro Fatture Vendita", this);
    dpRegistroFatture->setObjectName("dpRegistroFatture");
    gridRegistroFatture = new KvaGriglia(dpRegistroFatture, "gridRegistroFatture");
    gridRegistroFatture->modello()->impostaColonne(
        {colonnaGriglia("numero_fattura", "N. Fattura", 60, {.tipo = TipoDato::Intero}),
         colonnaGriglia("data_fattura", "Data Fattura", 80, {.tipo = TipoDato::Data}),
         colonnaGriglia("codice_soggetto", "Cod. Cliente", 80, {.visibile = false, .tipo = TipoDato::Testo}),
         colonnaGriglia("imponibile", "Imponibile", 90, {.tipo = TipoDato::Decimale}),
         colonnaGriglia("iva", "Valore Iva", 80, {.tipo = TipoDato::Decimale}),
         colonnaGriglia("totale", "Totale Fattura", 90, {.tipo = TipoDato::Decimale})});
    // The grid is tied to the address of fatture_. Code that reads another list assigns to
    // fatture_ and calls aggiorna() on the model, with no need to attach the row set again.
    collegaGriglia(gridRegistroFatture, &fatture_);
    gridRegistroFatture->impostaTrascinamento("gridRegistroFatture", {"id_fattura_vendita"});
    // DockWidgetClosable is left out, so the user gets no close button; the dock stays hidden
    // until apriRegistroFatture finds at least one invoice.
    dpRegistroFatture->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dpRegistroFatture->setWidget(gridRegistroFatture);
    addDockWidget(Qt::RightDockWidgetArea, dpRegistroFatture);
    dpRegistroFatture->hide();
}

// ---- state ----------------------------------------------------------------------------------

void TFormNoteAccredito::SetStato(TFormGestioneStato Value) {
    // The base class handles every state first; the rest of this method concerns fgIniziale alone.
    TFormDocumento::SetStato(Value);
    if (Value != fgIniziale) return;
    const bool vuoto = FrameRegistroSpallaPrincipale->GetQueryRegistro().isEmpty();
    actStampa->setEnabled(!vuoto);
    // Under accounting a saved note is not changed: it is deleted and issued again.
    actModifica->setEnabled(!vuoto && !ModuloPrincipale::ContabilitaAbilitata && IdNota() > 0 &&
                            IdNota() != na::ChiaveNuova);
    actModifica->setVisible(!ModuloPrincipale::ContabilitaAbilitata);
    // With no notes left in the registry the window falls back to the empty header and no lines. A
    // note still carrying ChiaveNuova is exempt, otherwise a first note not yet stored would be
    // wiped here.
    if (vuoto && IdNota() != na::ChiaveNuova) {
        testata_ = na::LeggiTestata(db_, -1);
        righe_ = na::LeggiRighe(db_, na::ChiaveNuova);
        gridNotaAccreditoAddebito->impostaRowSet(&righe_);
        mostraTestata();
        BloccaDocumento(true);
    }
}

// Returns -1 when there is no header row, the same key used to read the empty window. Code that
// needs a stored note therefore tests both that the id is above 0 and that it differs from
// ChiaveNuova.
int TFormNoteAccredito::IdNota() const {
    return testata_.isEmpty() ? -1 : testata_.at(0, "id_nota_accredito_addebito_vendita").asInteger();
}

QVariant TFormNoteAccredito::NumeroNota() const { return testata_.isEmpty() ? QVariant() : na::NumeroDi(testata_); }

// Without a header the kind counts as credit, which is also the kind a new note starts with.
na::Tipo TFormNoteAccredito::TipoNota() const {
    return testata_.isEmpty() ? na::Tipo::Credito : na::TipoDi(testata_);
}

void TFormNoteAccredito::scriviTestata(const char* colonna, const QVariant& valore) {
    if (!testata_.isEmpty()) testata_.setValue(0, colonna, valore);
}

// Single point for locking and unlocking. Unlocking through legami_ reaches the bound fields as a
// group, so the total and the year, which are never typed, are put back to read-only straight
// afterwards. The kind can be chosen only on a new note, so nuovaNota_ must already have its final
// value when this is called.
void TFormNoteAccredito::BloccaDocumento(bool blocca) {
    bloccata_ = blocca;
    legami_->impostaSolaLettura(blocca);
    editTotaleNota->setReadOnly(true);
    editAnno->setReadOnly(true);
    lcbCodiceCliente->setReadOnly(blocca);
    for (QRadioButton* b : {rbNotaDiCredito, rbNotaDiDebito}) b->setEnabled(!blocca && nuovaNota_);
    for (KvaGriglia* g : {gridNotaAccreditoAddebito, gridScadenze}) {
        g->modello()->impostaSolaLettura(blocca);
        g->modello()->rigaCambiata();
    }
}

void TFormNoteAccredito::mostraTestata() {
    // Raised while the fields are filled so that the date handler does not take loaded values for
    // typed ones. The rollback restores the previous value on every way out, exceptions included.
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    legami_->impostaRowSet(testata_.isEmpty() ? nullptr : &testata_);
    legami_->carica();
    editNumeroNota->setText(NumeroNota().toString());
    const QSignalBlocker b(lcbCodiceCliente);
    lcbCodiceCliente->setText(testata_.isEmpty() ? QString() : testata_.at(0, "codice_soggetto").asString());
    // The name is not taken from the header: it is read from the customer's record at each
    // display, and stays blank when the code is null or finds no record.
    const RowSet cliente = testata_.isEmpty() || testata_.at(0, "codice_soggetto").isNull()
                               ? RowSet()
                               : fatture::LeggiClienteFattura(db_, testata_.at(0, "codice_soggetto").asString());
    editNomeCliente->setText(cliente.isEmpty() ? QString() : cliente.at(0, "nome_soggetto").asString());
}

void TFormNoteAccredito::mostraUltimaCreazioneFE() {
    // Only a stored note is looked up; for the empty window and for a new note both fields are
    // cleared, so nothing remains from the note shown before.
    const RowSet fe = IdNota() > 0 && IdNota() != na::ChiaveNuova ? na::UltimaCreazioneFE(db_, IdNota()) : RowSet();
    editUltimaCreazioneFE->setText(
        fe.isEmpty() ? QString() : fe.at(0, "data_ora_creazione").asDateTime().toString("dd/MM/yyyy HH:mm"));
    editProgressivoInvio->setText(fe.isEmpty() ? QString() : fe.at(0, "datitrasmissione_progressivoinvio").asString());
}

void TFormNoteAccredito::ImpostaEsenzioneCliente() {
    // Exemption depends on both the customer and the note date, so this must run again whenever
    // either changes, as impostaCliente, DataDigitata and caricaNota do. The tests short-circuit:
    // with no header or no customer the result is false and no query is made.
    clienteEsente_ = !testata_.isEmpty() && !testata_.at(0, "codice_soggetto").isNull() &&
                     na::ClienteEsente(db_, testata_.at(0, "codice_soggetto").asString(),
                                       testata_.at(0, "data_nota_accredito_addebito").asDate());
}

// ---- new note and kind ----------------------------------------------------------------------

// A new note: no invoice, no lines, the customers' open invoices to allocate;
// its header is drawn by the kind chosen (credit first).
void TFormNoteAccredito::disegnaNuovo() {
    // Set first because rbNotaDiCreditoClick, called at the end of mostraNuovo, does nothing
    // unless it is true. Resetting allocazione_ as a whole also drops whatever an earlier note had
    // left in it, before the list is read again.
    nuovaNota_ = true;
    allocazione_ = {};
    allocazione_.elenco = na::FattureAperte(db_, QString());
    gridScadenze->impostaRowSet(&allocazione_.elenco);
    fatture_ = na::FattureCliente(db_, QString(), QDate(), QDate());
    gridRegistroFatture->modello()->aggiorna();
    righe_ = na::LeggiRighe(db_, na::ChiaveNuova);
    gridNotaAccreditoAddebito->impostaRowSet(&righe_);
}

void TFormNoteAccredito::mostraNuovo() {
    bConfermaNota->setVisible(ModuloPrincipale::ContabilitaAbilitata);
    bConfermaNota->setEnabled(true);
    lblRimanenza->setVisible(ModuloPrincipale::ContabilitaAbilitata);
    editRimanenza->setVisible(ModuloPrincipale::ContabilitaAbilitata);
    nascondiStorno();
    svuotaFattura();
    dpRegistroFatture->setWindowTitle("Registro fatture Vendita");
    // The unlock must precede the click handler below, which returns at once while bloccata_ is
    // true; in the opposite order the new note would have no header.
    BloccaDocumento(false);
    rbNotaDiCredito->setFocus();
    rbNotaDiCreditoClick();
}

void TFormNoteAccredito::mostraDocumento() {
    mostraTestata();
    gridNotaAccreditoAddebito->modello()->aggiorna();
}

void TFormNoteAccredito::nuovaTestata(na::Tipo tipo) {
    // Replaces the whole header row, so switching kind on a new note also discards a customer
    // already entered and asks for a number of the other kind. The year comes from the accounting
    // year, while the date is today's: the two can differ.
    const int anno = KvaDBUtils::GetAnnoEsercizio(db_);
    numeroProposto_ = na::NumeroProposto(db_, anno, tipo, condivisa_);
    testata_ = na::NuovaTestata(db_, tipo, anno, numeroProposto_, ConnessionePrincipale().oggi());
    {
        const QSignalBlocker b1(rbNotaDiCredito), b2(rbNotaDiDebito);
        (tipo == na::Tipo::Credito ? rbNotaDiCredito : rbNotaDiDebito)->setChecked(true);
    }
    inizioPeriodoFatture_ = na::InizioPeriodo(ConnessionePrincipale().oggi());
    clienteEsente_ = false;
    mostraTestata();
    BloccaDocumento(false);
    // A new note counts as modified from the moment its header is drawn, before anything is typed.
    ImpostaDatiModificati();
}

void TFormNoteAccredito::rbNotaDiCreditoClick() {
    if (bloccata_ || !nuovaNota_) return;
    nuovaTestata(na::Tipo::Credito);
}

void TFormNoteAccredito::rbNotaDiDebitoClick() {
    if (bloccata_ || !nuovaNota_) return;
    nuovaTestata(na::Tipo::Debito);
}

// ---- customer and date ----------------------------------------------------------------------

// Reopens the customer's invoices of the period; false (with the message) when there is none.
bool TFormNoteAccredito::apriRegistroFatture() {
    // Customer and date are read from testata_, so callers have to write them there first. The
    // period starts at inizioPeriodoFatture_ when that is valid, otherwise at the start worked out
    // from the note date, and ends on the note date itself.
    const QString cliente = testata_.isEmpty() ? QString() : testata_.at(0, "codice_soggetto").asString();
    const QDate data = testata_.isEmpty() ? QDate() : testata_.at(0, "data_nota_accredito_addebito").asDate();
    fatture_ = na::FattureCliente(db_, cliente, inizioPeriodoFatture_.isValid() ? inizioPeriodoFatture_
                                                                                : na::InizioPeriodo(data),
                                  data);
    // Refreshed before the empty check, so the previous customer's invoices disappear even when
    // the new one has none.
    gridRegistroFatture->modello()->aggiorna();
    if (!fatture_.isEmpty()) {
        dpRegistroFatture->show();
        return true;
    }
    Dlg::MessaggioDlg(na::AvvisoNessunaFattura, Dlg::TipoInformazione, Dlg::Ok);
    lcbCodiceCliente->setFocus();
    svuotaFattura();
    return false;
}

void TFormNoteAccredito::impostaCliente(const QString& codice) {
    // The code goes into the header before anything else because mostraTestata,
    // apriRegistroFatture and ImpostaEsenzioneCliente all read it from there. The contact is
    // overwritten as well: the first one found for the customer, or null when there is none, so
    // the old customer's contact never stays.
    scriviTestata("codice_soggetto", codice);
    const RowSet contatti = na::ContattiCliente(db_, codice);
    scriviTestata("contatto", contatti.isEmpty() ? QVariant() : contatti.value(0, "contatto"));
    mostraTestata();
    ImpostaDatiModificati();
    if (!apriRegistroFatture()) editNomeCliente->clear();
    ImpostaEsenzioneCliente();
}

void TFormNoteAccredito::ClienteDigitato(const QString& codice) {
    if (bloccata_ || testata_.isEmpty()) return;
    const RowSet cliente = fatture::LeggiClienteFattura(db_, codice);
    // Thrown before the header is touched, so an unknown code leaves the note's customer as it
    // was. For a known one, the code passed on is the one in the customer's record, not the text
    // typed.
    if (cliente.isEmpty()) throw EKvaValidation("Errore: Cliente " + codice + " inesistente");
    impostaCliente(cliente.at(0, "codice_soggetto").asString());
}

bool TFormNoteAccredito::ImpostaClientiTrascinati(const PayloadRegistro& payload) {
    if (bloccata_ || testata_.isEmpty() || payload.isEmpty()) return false;
    // Only the first dragged row counts; when several customers are dropped together the others
    // are ignored.
    impostaCliente(payload.valore(0, "codice_soggetto").toString());
    return true;
}

void TFormNoteAccredito::DataDigitata(const QDate& data) {
    // Needs a header row, which the date editor's handler checks before calling. The start of the
    // period is moved first because apriRegistroFatture prefers the stored value: left unchanged,
    // it would pair the old start with the new end date.
    inizioPeriodoFatture_ = na::InizioPeriodo(data);
    if (!testata_.at(0, "codice_soggetto").isNull()) apriRegistroFatture();
    ImpostaEsenzioneCliente();
    CalcolaTotaleNota();
}

// ---- load, unlock, cancel, delete -----------------------------------------------------------

void TFormNoteAccredito::ApriPerModifica(const ParametriGestione& Parametri) {
    // Opened without parameters, the window stays as the constructor left it.
    if (!Parametri.isEmpty()) TFormDocumento::ApriPerModifica(Parametri);
}

QVariant TFormNoteAccredito::idDocumento() const { return testata_.isEmpty() ? QVariant() : QVariant(IdNota()); }

void TFormNoteAccredito::caricaDocumento(const QVariant& id) { caricaNota(Campo(id).asInteger()); }

void TFormNoteAccredito::caricaNota(int id) {
    // Loads a stored note, or the empty window when id is -1. Cleared at the start so that
    // BloccaDocumento, further down, keeps the kind buttons disabled for a note that already
    // exists.
    nuovaNota_ = false;
    bConfermaNota->setVisible(false);
    lblRimanenza->setVisible(false);
    editRimanenza->setVisible(false);
    testata_ = na::LeggiTestata(db_, id);
    righe_ = na::LeggiRighe(db_, id);
    gridNotaAccreditoAddebito->impostaRowSet(&righe_);
    {
        const QSignalBlocker b1(rbNotaDiCredito), b2(rbNotaDiDebito);
        (TipoNota() == na::Tipo::Credito ? rbNotaDiCredito : rbNotaDiDebito)->setChecked(true);
    }
    const QVariant fattura = testata_.isEmpty() ? QVariant() : testata_.value(0, "id_fattura_vendita");
    CaricaFattura(fattura);
    pcRighe->setTabVisible(1, false);
    if (!testata_.isEmpty()) {
        // Derived from the note's own date, so the invoice list matches the period of the loaded
        // note and not the one left by the previous note.
        inizioPeriodoFatture_ = na::InizioPeriodo(testata_.at(0, "data_nota_accredito_addebito").asDate());
        fatture_ = na::FattureCliente(db_, testata_.at(0, "codice_soggetto").asString(), inizioPeriodoFatture_,
                                      testata_.at(0, "data_nota_accredito_addebito").asDate());
    } else {
        fatture_ = na::FattureCliente(db_, QString(), QDate(), QDate());
    }
    gridRegistroFatture->modello()->aggiorna();
    ImpostaEsenzioneCliente();
    mostraTestata();
    mostraUltimaCreazioneFE();
    allocazione_ = {};
    // With accounting, a stored note shows the allocation saved with it, and the panel is hidden
    // if nothing was saved. In the other cases the list is read for an empty customer code and
    // stays hidden. Either way the grid is attached again to allocazione_.elenco.
    if (ModuloPrincipale::ContabilitaAbilitata && id > 0) {
        allocazione_.elenco = na::StornoSalvato(db_, id);
        gridScadenze->impostaRowSet(&allocazione_.elenco);
        if (allocazione_.elenco.isEmpty()) nascondiStorno();
        else mostraStorno(true);
    } else {
        allocazione_.elenco = na::FattureAperte(db_, QString());
        gridScadenze->impostaRowSet(&allocazione_.elenco);
        nascondiStorno();
    }
    // The closing order matters: the total is recalculated before the header is committed and the
    // modified flag cleared, so that merely opening a note does not leave it marked as changed.
    // SetStato comes last because it enables actModifica according to the id now loaded.
    CalcolaTotaleNota();
    testata_.commitUpdates();
    BloccaDocumento(true);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormNoteAccredito::Modifica() {
    // Refuses under accounting even if called directly, not just through the hidden action. The
    // kind stays fixed after unlocking, since nuovaNota_ is false for a loaded note.
    if (ModuloPrincipale::ContabilitaAbilitata || testata_.isEmpty() || IdNota() == na::ChiaveNuova) return;
    actAnnulla->setEnabled(true);
    BloccaDocumento(false);
}

void TFormNoteAccredito::ricaricaDocumento(const QVariant& id) { caricaNota(Campo(id).asInteger()); }

// A new note cancelled with no note in the registry to go back to: the empty window.
void TFormNoteAccredito::dopoAnnullamento() {
    if (nuovaNota_ || testata_.isEmpty()) caricaNota(-1);
}

QVariant TFormNoteAccredito::versioneLetta() const { return testata_.value(0, "versione"); }

void TFormNoteAccredito::eliminaDocumento(const DocumentoBloccato& documento) {
    na::Elimina(documento, ModuloPrincipale::ContabilitaAbilitata);
}

void TFormNoteAccredito::documentoEliminato() {
    // The null key reloads the registry without naming a note to return to. Only when no notes
    // remain does the code below empty the window; otherwise nothing is loaded here.
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_nota_accredito_addebito_vendita", QVariant());
    if (FrameRegistroSpallaPrincipale->GetQueryRegistro().isEmpty()) {
        svuotaFattura();
        allocazione_ = {};
        allocazione_.elenco = na::FattureAperte(db_, QString());
        gridScadenze->impostaRowSet(&allocazione_.elenco);
        nascondiStorno();
        caricaNota(-1);
    }
}

bool TFormNoteAccredito::actStampaExecute() {
    // Calls TFormGestione's version directly, passing over TFormDocumento; when it returns false
    // nothing is printed.
    if (!TFormGestione::actStampaExecute()) return false;
    stampaNota();
    return true;
}

// ---- save -----------------------------------------------------------------------------------

void TFormNoteAccredito::salvaDati() {
    if (!testata_.isEmpty()) TFormDocumento::salvaDati();
}

bool TFormNoteAccredito::documentoNuovo() const {
    // Judged by the key in the header, not by nuovaNota_, and a missing header counts as new. The
    // key stays ChiaveNuova until the note is read again after saving.
    return testata_.isEmpty() || Campo(testata_.value(0, "id_nota_accredito_addebito_vendita")).asInteger() == na::ChiaveNuova;
}

QVariant TFormNoteAccredito::scriviDocumento(const DocumentoBloccato& nota) {
    na::DatiNota d;
    d.testata = testata_;
    // The invoice is written into the copy from idFattura_, the one whose rows are loaded,
    // whatever the header row holds.
    d.testata.setValue(0, "id_fattura_vendita", idFattura_);
    d.righe = righe_;
    d.contabilita = ModuloPrincipale::ContabilitaAbilitata;
    d.clienteEsente = clienteEsente_;
    d.condivisa = condivisa_;
    d.totaleFattura = totaleFattura_;
    // Passed beside the total so that notes already issued which add up to 0 can be told from no
    // notes at all.
    d.conNoteEmesse = !noteEmesse_.isEmpty();
    d.totaleNoteEmesse = totaleNoteEmesse_;
    d.allocazione = allocazione_;
    // Only a copy takes key and number: a failed save leaves the note as it was.
    return na::Scrivi(nota, d);
}

// The saved note read again as stored (its number, allocation, version).
void TFormNoteAccredito::DopoSalvataggio(const QVariant& id, bool) {
    // The header in memory still has its old key here, since saving wrote to a copy. For the very
    // first note, SetStato finds the registry still empty but the key equal to ChiaveNuova, so it
    // leaves the header alone; the registry is then reloaded, and caricaNota at the end brings in
    // the stored key and sets the state again.
    nuovaNota_ = false;
    SetDatiModificati(false);
    SetStato(fgIniziale);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_nota_accredito_addebito_vendita", id);
    caricaNota(Campo(id).asInteger());
}

// The caption stays the window's: the note's number is in its header.
void TFormNoteAccredito::documentoSalvato(const QVariant&) { setWindowTitle(documento().titolo); }
