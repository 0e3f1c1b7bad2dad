/*
 * Builds and drives the window for one material issue document, held in memory as a header row in
 * testata_ and detail rows in righe_. The registry on the left selects the document that
 * caricaDocumento() reads; articles and customer orders dropped on the grid become new rows. Row
 * edits pass through dopoPost(), which recomputes the row total and then, through CalcolaTotale(),
 * somma_ and totale_, on which payment and receipt depend. solaLettura_ locks editing until
 * Modifica() or a new document opens it. Printing saves first, because the receipt header is read
 * back from the database.
 */
#include "stock/scarichi/TFormScaricoDoppio.h"
#include "core/KvaMessageDialog.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/PulsanteCella.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/TReportStructure.h"
#include "stock/scarichi/Scarichi.h"
#include "stock/banco/DocumentoBanco.h"
#include "stock/banco/FinestraBanco.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace banco = documento_banco;

// Key under which registroFinestre() opens the article window from ApriArticolo().
const QString TFormScaricoDoppio::ClasseArticoli = QStringLiteral("TFormArticoli");

namespace {

// Field name of the button column in the grid; creaRighe() uses the same constant for the column
// and for the row commands, so the two must keep matching.
const QString ScarichiCampoApri = QStringLiteral("apri");
const QString ScarichiFormatoPiede = QStringLiteral("€ #,###.00");

QLineEdit* editScarichi(QWidget* parent, const char* nome, bool solaLettura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    return e;
}

// A null amount becomes empty text while a stored zero is still shown as a number, so "nothing
// entered" and "zero" stay distinguishable on screen.
QString testoImporto(const QVariant& v) {
    return v.isNull() || !v.isValid() ? QString() : formati::formattaMaschera(scarichi::decimale(v), "#,##0.00");
}

}  // namespace

// The order matters: both row sets are read before the grid is tied to righe_, the widgets exist
// before applicaRicevute() and ImpostaSolaLettura() touch them, and the modified flag is cleared
// after the fields have been filled. Id -1 is the key used throughout to hold no document.
TFormScaricoDoppio::TFormScaricoDoppio(QWidget* owner) : TFormDocumento(owner) {
    setObjectName("TFormScaricoDoppio");
    setWindowTitle("Scarico Materiali");
    Connection& db = ConnessionePrincipale();
    testata_ = scarichi::leggiTestata(db, -1);
    righe_ = scarichi::leggiRighe(db, -1);
    auto* layout = colonnaDocumento();
    creaTestata();
    creaRighe();
    // creaTestata() leaves the group box reachable by its object name, so it must have run before
    // this lookup.
    layout->addWidget(findChild<QGroupBox*>("gbTestata"));
    auto* riga = new QHBoxLayout;
    riga->addWidget(gridRigheVenditaDiretta, 1);
    riga->addWidget(navBarRighe);
    layout->addLayout(riga, 1);
    creaAzioni();
    creaRegistri();
    PannelloAutoNascosto::Dichiara(this, {
        {"dpRegistroArticoli", Qt::RightDockWidgetArea},
        {"dpRegistroOrdini", Qt::RightDockWidgetArea},
    });
    // The declaration takes the address of testata_. Later loads assign new contents to the same
    // member instead of replacing the object, so that address stays valid for the life of the
    // form.
    dichiaraDocumento({.tipo = &scarichi::TipoScarico,
                       .testata = &testata_,
                       .titolo = "Scarico Materiali",
                       .titoloNuovo = "Scarico Materiali",
                       .titoloSalvato = {},
                       .campoNuovo = nullptr,
                       .quotaSchermo = 0.9});
    vuotoLetto({&testata_, &righe_});
    const auto listino = scarichi::listinoDefault(db, db.oggi());
    // The price list is chosen once, for the day the form is opened, and stays the same for every
    // document handled by it. AggiornaPrezzo() passes this code on for each price.
    codiceListino_ = listino.first;
    editListino->setText(listino.first);
    editDescrizioneListino->setText(listino.second);
    // A missing default list is reported but does not stop the form from opening; codiceListino_
    // then stays empty and price lookups receive it that way.
    if (codiceListino_.isEmpty())
        Dlg::MessaggioDlg(QString::fromUtf8("Attenzione non è presente nessun listino di default valido"),
                          Dlg::TipoAttenzione, Dlg::Ok);
    ricevute_ = scarichi::ricevuteAttive(db);
    applicaRicevute();
    ImpostaSolaLettura(true);
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Members are destroyed before the QWidget base deletes its child widgets, so the grids are
// detached here, while righe_ still exists.
TFormScaricoDoppio::~TFormScaricoDoppio() { sganciaGriglie(); }

// ---- building ------------------------------------------------------------------------------

void TFormScaricoDoppio::creaTestata() {
    const auto [gb, g] = creaRiquadro("Documento", "gbTestata");
    editIdScarico = editScarichi(gb, "editIdScarico", true);
    editDataDocumento = editScarichi(gb, "editDataDocumento", true);
    editAnno = editScarichi(gb, "editAnno", true);
    editRiferimento = editScarichi(gb, "editRiferimento", false);
    editRiferimento->setMaxLength(100);
    editListino = editScarichi(gb, "editListino", true);
    editDescrizioneListino = editScarichi(gb, "editDescrizioneListino", true);
    editTotaleDocumento = editScarichi(gb, "editTotaleDocumento", true);
    editPercentSconto = editScarichi(gb, "editPercentSconto", false);
    editScontoValuta = editScarichi(gb, "editScontoValuta", false);
    const QList<std::pair<QString, QWidget*>> campi = {
        {"ID Scarico", editIdScarico},          {"Data Documento", editDataDocumento},
        {"Anno", editAnno},                     {"Riferimento", editRiferimento},
        {"Listino", editListino},               {"", editDescrizioneListino},
        {"Sconto/Maggiorazione %", editPercentSconto}, {"Sconto/Maggiorazione", editScontoValuta},
        {"Totale Documento", editTotaleDocumento}};
    for (int i = 0; i < campi.size(); ++i) {
        // Three label and field pairs per grid row. For i = 5, the list description, the row is 5
        // / 3 = 1, the label goes in column (5 % 3) * 2 = 4 and the field in column 5. The nine
        // pairs fill rows 0 to 2, which is why the payment widgets below start at row 3; a tenth
        // pair would collide with them.
        g->addWidget(new QLabel(campi[i].first, gb), i / 3, (i % 3) * 2);
        g->addWidget(campi[i].second, i / 3, (i % 3) * 2 + 1);
    }
    gbTipologiaPagamento = new QGroupBox("Tipologia Pagamento", gb);
    gbTipologiaPagamento->setObjectName("gbTipologiaPagamento");
    auto* p = new QHBoxLayout(gbTipologiaPagamento);
    rbPagata = new QRadioButton("Pagata", gbTipologiaPagamento);
    rbPagata->setObjectName("rbPagata");
    rbNonPagata = new QRadioButton("Non Pagata", gbTipologiaPagamento);
    rbNonPagata->setObjectName("rbNonPagata");
    p->addWidget(rbPagata);
    p->addWidget(rbNonPagata);
    lblCorrispettivoPagato = new QLabel("Corrispettivo Pagato", gb);
    lblCorrispettivoPagato->setObjectName("lblCorrispettivoPagato");
    editCorrispettivoPagato = editScarichi(gb, "editCorrispettivoPagato", true);
    g->addWidget(gbTipologiaPagamento, 3, 0, 1, 2);
    g->addWidget(lblCorrispettivoPagato, 3, 2);
    g->addWidget(editCorrispettivoPagato, 3, 3);

    // textEdited is emitted for typing and not for setText(), so mostraTestata() can fill the
    // field without marking the document as modified.
    connect(editRiferimento, &QLineEdit::textEdited, this, [this](const QString& t) {
        scriviIntestazione("note", t);
        ImpostaDatiModificati();
    });
    connect(editPercentSconto, &QLineEdit::editingFinished, this, [this] {
        // setText() clears the modified flag, so leaving a field that was merely displayed does
        // not rewrite the discount. This matters because the displayed text is formatted and may
        // differ from the stored value.
        if (editPercentSconto->isModified()) eseguiProtetto([this] { ImpostaPercentuale(editPercentSconto->text()); });
        editPercentSconto->setModified(false);
    });
    connect(editScontoValuta, &QLineEdit::editingFinished, this, [this] {
        if (editScontoValuta->isModified()) eseguiProtetto([this] { ImpostaImporto(editScontoValuta->text()); });
        editScontoValuta->setModified(false);
    });
    connect(editCorrispettivoPagato, &QLineEdit::editingFinished, this, [this] {
        if (!editCorrispettivoPagato->isModified()) return;
        // Cleared before the work, so a second editingFinished for the same text, such as Enter
        // followed by loss of focus, finds nothing to do.
        editCorrispettivoPagato->setModified(false);
        eseguiProtetto([this] {
            const QString t = editCorrispettivoPagato->text();
            // Emptied text is stored as null, not as zero: preparaStampa() treats null as nothing
            // paid, and testoImporto() shows it as an empty field.
            scriviIntestazione("corrispettivo_pagato",
                               t.trimmed().isEmpty() ? QVariant() : QVariant::fromValue(leggiImporto(t)));
            ImpostaDatiModificati();
        });
    });
    // The handlers hang on clicked, which setChecked() does not emit. Pagata(), NonPagata() and
    // caricaDocumento() can therefore set the buttons without starting these handlers again.
    connect(rbPagata, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { Pagata(); }); });
    connect(rbNonPagata, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { NonPagata(); }); });
    auto* ctrlP = new QShortcut(QKeySequence("Ctrl+P"), this);
    connect(ctrlP, &QShortcut::activated, this, [this] { editPercentSconto->setFocus(); });
}

void TFormScaricoDoppio::creaRighe() {
    gridRigheVenditaDiretta = new KvaGriglia(AreaGestione(), "gridRigheVenditaDiretta");
    // The row total is not editable, because caricaRighe() and dopoPost() compute it from the
    // other fields of the row.
    ColonnaGriglia totale = colonnaGriglia("totale_imponibile_riga", "Totale Riga", 90, {.tipo = TipoDato::Decimale});
    totale.somma = TipoSomma::Somma;
    totale.formato.maschera = ScarichiFormatoPiede;
    ColonnaGriglia quantita = colonnaGriglia("quantita", QString::fromUtf8("Quantità"), 80,
                                             {.modificabile = true, .tipo = TipoDato::Decimale});
    quantita.formato.maschera = "#,##0.####";
    gridRigheVenditaDiretta->modello()->impostaColonne(
        {colonnaGriglia("numero_riga", "Riga", 40, {.tipo = TipoDato::Intero}),
         colonnaGriglia("codice_articolo", "Cod. Articolo", 120, {.modificabile = true, .tipo = TipoDato::Testo}),
         colonnaGriglia(ScarichiCampoApri, "", 24, {.tipo = TipoDato::Testo}),
         colonnaGriglia("revisione_articolo", "Rev", 40, {.modificabile = true, .tipo = TipoDato::Intero}),
         colonnaGriglia("descrizione_riga", "Descrizione", 220, {.modificabile = true, .tipo = TipoDato::Testo}),
         colonnaGriglia("codice_unita_misura", "UM", 40, {.tipo = TipoDato::Testo}), quantita,
         colonnaGriglia("prezzo_unitario", "Costo Unitario", 90, {.modificabile = true, .tipo = TipoDato::Decimale}),
         colonnaGriglia("sconto_1", "Sc.1 [%]", 60, {.modificabile = true, .tipo = TipoDato::Decimale}),
         colonnaGriglia("sconto_2", "Sc.2 [%]", 60, {.modificabile = true, .tipo = TipoDato::Decimale}),
         colonnaGriglia("sconto_3", "Sc.3 [%]", 60, {.modificabile = true, .tipo = TipoDato::Decimale}),
         colonnaGriglia("sconto_4", "Sc.4 [%]", 60, {.modificabile = true, .tipo = TipoDato::Decimale}), totale,
         colonnaGriglia("codice_magazzino", "Magazzino Provenienza", 90,
                        {.modificabile = true, .tipo = TipoDato::Testo}),
         colonnaGriglia("id_lotto_materiale", "ID Lotto", 70, {.modificabile = true, .tipo = TipoDato::Intero}),
         colonnaGriglia("sn", "Sn", 60, {.modificabile = true, .tipo = TipoDato::Intero}),
         colonnaGriglia("id_ordine_cliente", "Ordine Cliente", 80, {.tipo = TipoDato::Intero}),
         colonnaGriglia("numero_riga_ordine", "Riga Ordine", 60, {.tipo = TipoDato::Intero})});
    // The grid works on righe_ itself. Code that writes to righe_ directly has to call aggiorna()
    // on the model afterwards to bring the new values on screen, as caricaRighe() and dopoPost()
    // do.
    collegaGriglia(gridRigheVenditaDiretta, &righe_);
    gridRigheVenditaDiretta->mostraPiede(true);
    gridRigheVenditaDiretta->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        // The name of the source registry decides what a drop means: an order brings in its open
        // rows, and anything else goes to AggiungiArticolo(), which refuses payloads not coming
        // from the article registry.
        if (p.registro == "FrameRegistroSpallaOrdini") return AggiungiRigheOrdine(p);
        return AggiungiArticolo(p);
    });
    // Cell edits arrive here as model changes. Methods that write rows themselves set
    // inAggiornamento_ first, so that their own changes are not handled as typed input.
    connect(gridRigheVenditaDiretta->modello(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& da, const QModelIndex& a) { cellaModificata(da, a); });
    navBarRighe = comandiRigheDigitate(
        gridRigheVenditaDiretta, "FrameNavBarGriglia1", "Scarico Materiali", "codice_articolo", ScarichiCampoApri,
        [this] { AggiungiRiga(); }, [this] { EliminaRiga(); }, [this](int r) { ApriArticolo(r); });
}

void TFormScaricoDoppio::creaAzioni() {
    actElimina->setText("E&limina Scarico");
    actModifica = aggiungiComando("Modifica", "actModifica", [this] { Modifica(); });
    btnControllata = aggiungiComando("Scarica", "btnControllata", [this] { Scarica(); });
    btnEliminaDocumento = aggiungiComando("Elimina Documento", "btnEliminaDocumento", [this] { EliminaDocumento(); });
    btnStampaRicevuta = aggiungiComando("Stampa Scarico", "btnStampaRicevuta", [this] { StampaRicevuta(); });
    // Both commands depend on a loaded document, so they start off; caricaDocumento() turns them
    // on according to the header it has read.
    actModifica->setEnabled(false);
    btnControllata->setVisible(false);
}

void TFormScaricoDoppio::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaPrincipale = aggiungiRegistro(
        "Registro Vendita Diretta", "dpRegistroVenditaDiretta", "FrameRegistroSpallaPrincipale",
        Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("id_gestione_scarichi,data_ora_vendita,note");
    r->ImpostaTabella("acq_custom.gestione_scarichi ");
    // A condition that is true for each record, matching the third entry of cbTipologia that is
    // preselected below.
    r->ImpostaCondizioneFissa("0=0");
    r->ImpostaOrdinamento("data_ora_vendita DESC,id_gestione_scarichi DESC");
    r->AggiungiColonna("id_gestione_scarichi", "ID Scarico", true, true, 50);
    r->AggiungiColonna("data_ora_vendita", "Data/Ora", false, true, 100);
    r->AggiungiFiltro("data_ora_vendita", "Data e Ora");
    r->AggiungiFiltro("note", "Note");
    AssociatedRegistroPrincipale = r;
    // "Tipologia" above the registry.
    if (auto* dock = findChild<QDockWidget*>("dpRegistroVenditaDiretta")) {
        auto* contenitore = new QWidget(dock);
        auto* v = new QVBoxLayout(contenitore);
        v->setContentsMargins(0, 0, 0, 0);
        cbTipologia = new QComboBox(contenitore);
        cbTipologia->setObjectName("cbTipologia");
        cbTipologia->addItems({"Da Confermare", "Confermati", "Tutti gli scarichi"});
        // Selected before the signal is connected, so this does not trigger a refresh of a
        // registry that has not been opened yet.
        cbTipologia->setCurrentIndex(2);
        v->addWidget(cbTipologia);
        v->addWidget(r, 1);
        dock->setWidget(contenitore);
    }
    connect(cbTipologia, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([this, i] { tipologiaCambiata(i); }); });
    r->Apri();

    FrameRegistroSpallaArticoli = finestra_banco::articoli(
        *this, "FrameRegistroSpallaArticoli",
        "codice_articolo,descrizione_articolo,codice_unita_misura,costo_standard_mp,magazzino_destinazione,"
        "codice_classe_articolo",
        {{"magazzino_destinazione", "Magazzino", false, true, 100},
         {"codice_classe_articolo", "Codice Classe Articolo", false, true, 100},
         {"costo_standard_mp", "Costo MP", false, false, 80}},
        false);
    FrameRegistroSpallaOrdini = finestra_banco::ordiniAperti(*this, "Registo Ordini", "FrameRegistroSpallaOrdini");
}

// ricevute_ decides whether receipts and payment are offered at all. The widgets are hidden and
// not removed, so the rest of the form can still read and set them without checking the flag.
void TFormScaricoDoppio::applicaRicevute() {
    btnStampaRicevuta->setVisible(ricevute_);
    btnStampaRicevuta->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{gbTipologiaPagamento, rbPagata, rbNonPagata,
                                                      editCorrispettivoPagato, lblCorrispettivoPagato})
        w->setVisible(ricevute_);
}

void TFormScaricoDoppio::tipologiaCambiata(int indice) {
    // The order follows the entries of cbTipologia: 0 is to be confirmed, 1 confirmed, 2 all. An
    // index outside the list, such as -1 for no selection, falls back to the condition that lets
    // everything through.
    static const QList<FrammentoSql> condizioni = {FrammentoSql("not controllata"), FrammentoSql("controllata"),
                                                   FrammentoSql("0=0")};
    FrameRegistroSpallaPrincipale->ImpostaCondizioneFissa(condizioni.value(indice, FrammentoSql("0=0")));
    FrameRegistroSpallaPrincipale->RefreshFiltro();
}

// ---- state ----------------------------------------------------------------------------------

void TFormScaricoDoppio::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    if (Value == fgIniziale && AssociatedRegistroPrincipale &&
        AssociatedRegistroPrincipale->GetQueryRegistro().isEmpty() && testata_.rowCount() > 0 &&
        testata_.at(0, "id_gestione_scarichi").asInteger() != 999999999) {
        testata_ = scarichi::leggiTestata(ConnessionePrincipale(), -1);
        caricaRighe(-1);
        mostraTestata();
    }
}

// Sets every editable part of the form together. solaLettura_ is also tested by the methods that
// add or delete rows and by the discount setters, so drops, buttons and handlers obey the same
// lock as the widgets.
void TFormScaricoDoppio::ImpostaSolaLettura(bool Valore) {
    solaLettura_ = Valore;
    rbPagata->setEnabled(!Valore);
    rbNonPagata->setEnabled(!Valore);
    // The paid amount needs two conditions: an unlocked form and a document marked as paid.
    // Callers that change rbPagata after this call must set the field again themselves, as
    // mostraNuovo() does.
    editCorrispettivoPagato->setReadOnly(Valore || !rbPagata->isChecked());
    editPercentSconto->setReadOnly(Valore);
    editScontoValuta->setReadOnly(Valore);
    editRiferimento->setReadOnly(Valore);
    gridRigheVenditaDiretta->modello()->impostaSolaLettura(Valore);
    // The row style is captured by value, so it has to be installed again on each change of the
    // lock; rigaCambiata() follows once it is in place.
    gridRigheVenditaDiretta->modello()->impostaStileRiga(
        [Valore](int) { return Valore ? QStringLiteral("cxStyleBorderRisorsaUmana") : QString(); });
    gridRigheVenditaDiretta->modello()->rigaCambiata();
}

// Returns -1 with no header loaded, the same key that is used for reading an empty document.
int TFormScaricoDoppio::idCorrente() const {
    return testata_.isEmpty() ? -1 : testata_.at(0, "id_gestione_scarichi").asInteger();
}

void TFormScaricoDoppio::scriviIntestazione(const char* colonna, const QVariant& valore) {
    if (testata_.isEmpty()) return;
    testata_.setValue(0, colonna, valore);
}

// Shows the header fields and blanks them when no header is loaded. The document total is not
// among them: it depends on the rows and is written by CalcolaTotale().
void TFormScaricoDoppio::mostraTestata() {
    const bool c = !testata_.isEmpty();
    editIdScarico->setText(c ? testata_.at(0, "id_gestione_scarichi").asString() : QString());
    editDataDocumento->setText(c ? testata_.at(0, "data_ora_vendita").asDateTime().toString("dd/MM/yyyy HH:mm")
                                 : QString());
    editAnno->setText(c ? testata_.at(0, "anno").asString() : QString());
    editRiferimento->setText(c ? testata_.at(0, "note").asString() : QString());
    editPercentSconto->setText(c ? formati::formattaMaschera(
                                       scarichi::decimale(testata_.value(0, "sc_maggior_percentuale_su_totale")), "0")
                                 : QString());
    editScontoValuta->setText(c ? testoImporto(testata_.value(0, "sc_maggior_valuta_su_totale")) : QString());
    editCorrispettivoPagato->setText(c ? testoImporto(testata_.value(0, "corrispettivo_pagato")) : QString());
}

void TFormScaricoDoppio::caricaRighe(int id) {
    righe_ = scarichi::leggiRighe(ConnessionePrincipale(), id);
    // Row totals are recomputed on loading, so the grid shows what scarichi::totaleRiga() gives
    // for the current row fields, the same calculation that dopoPost() applies after an edit.
    for (int r = 0; r < righe_.rowCount(); ++r)
        righe_.setValue(r, "totale_imponibile_riga", scarichi::totaleRiga(righe_, r));
    gridRigheVenditaDiretta->modello()->aggiorna();
    // The highest row number just loaded, which nuovaRiga() passes on when numbering the next row.
    // It must be refreshed whenever righe_ is replaced, or numbering would carry on from the
    // previous document.
    rigaMassima_ = scarichi::numeroRigaMassimo(righe_);
}

// ---- opening --------------------------------------------------------------------------------

void TFormScaricoDoppio::ApriPerModifica(const ParametriGestione& Parametri) {
    // An opening request without parameters is ignored and leaves the form as it is.
    if (!Parametri.isEmpty()) TFormDocumento::ApriPerModifica(Parametri);
}

// Loads one document from the database and shows it locked; Modifica() has to be called before it
// can be changed. The header and rows are both read before CalcolaTotale(), which needs them
// together. An id that matches nothing leaves testata_ empty, and each step below allows for that.
void TFormScaricoDoppio::caricaDocumento(const QVariant& chiave) {
    const int id = Campo(chiave).asInteger();
    ImpostaSolaLettura(true);
    testata_ = scarichi::leggiTestata(ConnessionePrincipale(), id);
    caricaRighe(id);
    mostraTestata();
    // The command that confirms the document is offered just while the header is not yet marked as
    // controllata.
    btnControllata->setVisible(!testata_.isEmpty() && !testata_.at(0, "controllata").asBoolean());
    // The stored discounts first; the rule below once the rows are summed.
    totale_ = testata_.isEmpty() ? Decimal()
                                 : scarichi::decimale(testata_.value(0, "totale_sconti_maggiorazioni")) +
                                       scarichi::sommaRighe(righe_);
    CalcolaTotale();
    actModifica->setEnabled(!testata_.isEmpty());
    btnStampaRicevuta->setEnabled(!testata_.isEmpty());
    {
        const QSignalBlocker b1(rbPagata), b2(rbNonPagata);
        const bool pagata = banco::risultaPagata(testata_);
        rbPagata->setChecked(pagata);
        rbNonPagata->setChecked(!pagata);
    }
}

// Prepares the data of a new document without touching the header widgets, which mostraNuovo()
// handles. The totals and the row counter are reset here so that nothing carries over from the
// document shown before.
void TFormScaricoDoppio::disegnaNuovo() {
    Connection& db = ConnessionePrincipale();
    testata_ = scarichi::testataNuova(db, KvaDBUtils::GetAnnoEsercizio(db));
    caricaRighe(-1);
    somma_ = Decimal();
    totale_ = Decimal();
    rigaMassima_ = 0;
}

// Every document shown in the registry's list again; neither payment chosen.
void TFormScaricoDoppio::mostraNuovo() {
    ImpostaSolaLettura(false);
    {
        // Blocked so that changing the index does not run tipologiaCambiata() and refresh the
        // registry while the new document is being set up.
        const QSignalBlocker b(cbTipologia);
        cbTipologia->setCurrentIndex(2);
    }
    mostraTestata();
    deselezionaCoppia(rbPagata, rbNonPagata);
    // ImpostaSolaLettura(false) ran while rbPagata could still be checked from the previous
    // document, which would have unlocked this field. With neither choice made it has to be locked
    // again.
    editCorrispettivoPagato->setReadOnly(true);
    btnStampaRicevuta->setEnabled(false);
    btnControllata->setVisible(false);
    // The empty text is also a signal: Pagata() proposes an amount just when a total has been
    // shown.
    editTotaleDocumento->clear();
}

void TFormScaricoDoppio::mostraDocumento() {
    gridRigheVenditaDiretta->modello()->aggiorna();
    mostraTestata();
}

bool TFormScaricoDoppio::actNuovoExecute() {
    if (!TFormDocumento::actNuovoExecute()) return false;
    // A new document is already open for editing, so there is nothing for the command to unlock
    // until a stored one is loaded.
    actModifica->setEnabled(false);
    return true;
}

void TFormScaricoDoppio::Modifica() {
    if (testata_.isEmpty()) return;
    ImpostaSolaLettura(false);
    // Changing a document withdraws its confirmation. Once saved, it is listed again under "Da
    // Confermare" and Scarica() is offered when it is loaded.
    scriviIntestazione("controllata", false);
    ImpostaDatiModificati();
}

// ---- rows -----------------------------------------------------------------------------------

int TFormScaricoDoppio::nuovaRiga() {
    return banco::nuovaRiga(righe_, testata_, "id_gestione_scarichi", rigaMassima_);
}

// Common last step after any change to the rows. It brings the row up to date first and the
// document second, because the document total is the sum over the rows. Pass -1 when no single row
// has to be recomputed, as after a deletion.
void TFormScaricoDoppio::dopoPost(int riga) {
    if (riga >= 0 && riga < righe_.rowCount()) {
        // Runs before the total, which has to be computed from the discounts as this call leaves
        // them.
        banco::completaSconti(righe_, riga);
        righe_.setValue(riga, "totale_imponibile_riga", scarichi::totaleRiga(righe_, riga));
    }
    gridRigheVenditaDiretta->modello()->aggiorna();
    CalcolaTotale();
}

void TFormScaricoDoppio::impostaRevisione(int riga) {
    const QList<int> revisioni =
        scarichi::revisioniArticolo(ConnessionePrincipale(), righe_.at(riga, "codice_articolo").asString());
    // Takes the first revision of the list returned for the article, or null when it has none. The
    // article code must already be in the row.
    righe_.setValue(riga, "revisione_articolo", revisioni.isEmpty() ? QVariant() : QVariant(revisioni.first()));
}

bool TFormScaricoDoppio::AggiungiArticolo(const PayloadRegistro& payload) {
    if (solaLettura_ || payload.isEmpty() || payload.registro != "FrameRegistroSpallaArticoli") return false;
    // Restored on leaving the scope, also when a lookup throws; otherwise later cell edits would
    // be ignored.
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    const int r = nuovaRiga();
    righe_.setValue(r, "codice_articolo", payload.valore(0, "codice_articolo"));
    righe_.setValue(r, "descrizione_riga", payload.valore(0, "descrizione_articolo"));
    righe_.setValue(r, "codice_unita_misura", payload.valore(0, "codice_unita_misura"));
    righe_.setValue(r, "codice_magazzino", payload.valore(0, "magazzino_destinazione"));
    impostaRevisione(r);
    const RowSet articolo =
        scarichi::leggiArticolo(ConnessionePrincipale(), payload.valore(0, "codice_articolo").toString(),
                                righe_.value(r, "revisione_articolo"));
    righe_.setValue(r, "prezzo_unitario", articolo.isEmpty() ? QVariant() : articolo.value(0, "costo_standard_mp"));
    // Article, revision and quantity must all be in the row before AggiornaPrezzo(), which looks
    // the price up by all three.
    righe_.setValue(r, "quantita", QVariant::fromValue(Decimal(1)));
    AggiornaPrezzo(r);
    dopoPost(r);
    ImpostaDatiModificati();
    return true;
}

// Copies each open row of the dropped order into the document. Price and discounts come from the
// order, so AggiornaPrezzo() is deliberately absent here: calling it would replace the agreed
// price with the one from the list.
bool TFormScaricoDoppio::AggiungiRigheOrdine(const PayloadRegistro& payload) {
    if (solaLettura_ || payload.isEmpty() || payload.registro != "FrameRegistroSpallaOrdini") return false;
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    const int ordine = Campo(payload.chiave(0)).asInteger();
    const RowSet aperte = scarichi::righeOrdineAperte(ConnessionePrincipale(), ordine);
    for (int i = 0; i < aperte.rowCount(); ++i) {
        const int r = nuovaRiga();
        for (const char* c : {"codice_articolo", "descrizione_riga", "codice_unita_misura", "prezzo_unitario",
                              "sconto_1", "sconto_2", "sconto_3", "sconto_4", "quantita"})
            righe_.setValue(r, c, aperte.value(i, c));
        // Order id and order row number together tie the new row to the order row it comes from;
        // the row's own number in this document is a separate value.
        righe_.setValue(r, "id_ordine_cliente", ordine);
        righe_.setValue(r, "numero_riga_ordine", aperte.value(i, "numero_riga"));
        righe_.setValue(r, "codice_magazzino", aperte.value(i, "magazzino_destinazione"));
        impostaRevisione(r);
        dopoPost(r);
    }
    ImpostaDatiModificati();
    return true;
}

void TFormScaricoDoppio::AggiungiRiga() {
    if (solaLettura_ || testata_.isEmpty()) return;
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    const int r = nuovaRiga();
    dopoPost(r);
    gridRigheVenditaDiretta->impostaRigaCorrente(r);
    ImpostaDatiModificati();
}

void TFormScaricoDoppio::EliminaRiga() {
    if (solaLettura_) return;
    const int r = gridRigheVenditaDiretta->rigaCorrente();
    if (r < 0 || r >= righe_.rowCount()) return;
    // The row may remain if the deletion is not carried out, in which case nothing is
    // recalculated.
    if (eliminaRigaChiesta(gridRigheVenditaDiretta, righe_, r)) dopoPost(-1);
}

// Handles a changed block of cells, row by row. If a quantity goes from 1 to 10, the price is
// looked up again for 10 pieces, then dopoPost() recomputes the row total and the document total.
// The guard at the top stops the changes made here from entering again.
void TFormScaricoDoppio::cellaModificata(const QModelIndex& da, const QModelIndex& a) {
    if (inAggiornamento_ || !da.isValid()) return;
    const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
    for (int riga = da.row(); riga <= a.row(); ++riga) {
        for (int c = da.column(); c <= a.column(); ++c) {
            const QString campo = gridRigheVenditaDiretta->modello()->colonna(c).campo;
            if (campo == "codice_articolo") {
                const QString codice = righe_.at(riga, "codice_articolo").asString();
                // Each cell is protected separately, so an unknown article is dealt with there and
                // the row still reaches dopoPost().
                eseguiProtetto([this, riga, codice] { ArticoloDigitato(riga, codice); });
            } else if (campo == "quantita") {
                eseguiProtetto([this, riga] { QuantitaDigitata(riga); });
            }
        }
        dopoPost(riga);
    }
    ImpostaDatiModificati();
}

void TFormScaricoDoppio::ArticoloDigitato(int riga, const QString& codice) {
    // Codes are compared in trimmed upper case, so " ab1 " is stored and looked up as "AB1". Blank
    // input clears the code and leaves the other fields of the row as they were.
    const QString maiuscolo = codice.trimmed().toUpper();
    righe_.setValue(riga, "codice_articolo", maiuscolo.isEmpty() ? QVariant() : QVariant(maiuscolo));
    if (maiuscolo.isEmpty()) return;
    Connection& db = ConnessionePrincipale();
    // This first lookup has no revision and tests whether the article exists. The second, after
    // impostaRevisione(), reads the data of the revision actually placed in the row.
    if (scarichi::leggiArticolo(db, maiuscolo, {}).isEmpty())
        throw EKvaValidation("Errore: Articolo " + maiuscolo + " inesistente");
    impostaRevisione(riga);
    const RowSet articolo = scarichi::leggiArticolo(db, maiuscolo, righe_.value(riga, "revisione_articolo"));
    righe_.setValue(riga, "descrizione_riga", articolo.value(0, "descrizione_articolo"));
    righe_.setValue(riga, "codice_unita_misura", articolo.value(0, "codice_unita_misura"));
    righe_.setValue(riga, "prezzo_unitario", articolo.value(0, "costo_standard_mp"));
    righe_.setValue(riga, "codice_magazzino", articolo.value(0, "magazzino_destinazione"));
    // Choosing an article resets the quantity to 1, even if another had been typed, and must come
    // before the price lookup that depends on it.
    righe_.setValue(riga, "quantita", QVariant::fromValue(Decimal(1)));
    AggiornaPrezzo(riga);
}

void TFormScaricoDoppio::QuantitaDigitata(int riga) { AggiornaPrezzo(riga); }

// Replaces the unit price with the one from the price list for the row's article, revision and
// quantity at the document date. A price typed by hand therefore lasts until the quantity or the
// article is changed. A header row must be loaded, and the caller has to follow with dopoPost() to
// update the totals.
void TFormScaricoDoppio::AggiornaPrezzo(int riga) {
    const QVariant revisione = righe_.value(riga, "revisione_articolo");
    const Decimal prezzo = KvaDBUtils::GetPrezzoListino(
        ConnessionePrincipale(), codiceListino_, righe_.at(riga, "codice_articolo").asString(),
        revisione.isNull() ? QStringLiteral("-1") : Campo(revisione).asString(),
        scarichi::decimale(righe_.value(riga, "quantita")), testata_.at(0, "data_ora_vendita").asDate());
    righe_.setValue(riga, "prezzo_unitario", QVariant::fromValue(prezzo));
}

void TFormScaricoDoppio::ApriArticolo(int riga) {
    if (riga < 0 || riga >= righe_.rowCount() || righe_.at(riga, "codice_articolo").isNull()) return;
    QWidget* finestra = registroFinestre().apri(ClasseArticoli, this);
    // The cast gives null if the window could not be opened or is of another kind, and then no
    // positioning is attempted.
    if (auto* f = qobject_cast<TFormGestione*>(finestra))
        f->PosizionaSuRecord("codice_articolo", righe_.value(riga, "codice_articolo"), 1);
}

// ---- totals and payment ---------------------------------------------------------------------

void TFormScaricoDoppio::CalcolaTotale() {
    somma_ = scarichi::sommaRighe(righe_);
    totale_ = banco::totaleDocumento(testata_, somma_);
    finestra_banco::mostraTotale(editTotaleDocumento, testata_, totale_);
}

void TFormScaricoDoppio::ImpostaPercentuale(const QString& testo) {
    if (solaLettura_ || testata_.isEmpty()) return;
    banco::impostaPercentuale(testata_, leggiImporto(testo));
    // Entering a percentage shows the amount field as zero, so that an amount typed earlier does
    // not remain visible beside it.
    editScontoValuta->setText(testoImporto(QVariant::fromValue(Decimal())));
    CalcolaTotale();
    ImpostaDatiModificati();
}

void TFormScaricoDoppio::ImpostaImporto(const QString& testo) {
    if (solaLettura_ || testata_.isEmpty()) return;
    banco::impostaImporto(testata_, leggiImporto(testo));
    CalcolaTotale();
    ImpostaDatiModificati();
}

// Marks the document as paid and proposes the full total as the amount received, which can then be
// overwritten. With a total of 120.50, the paid amount becomes 120.50. If no total has been shown
// yet, the amount is left alone.
void TFormScaricoDoppio::Pagata() {
    rbPagata->setChecked(true);
    editCorrispettivoPagato->setReadOnly(solaLettura_);
    // NonPagata() takes the field out of the tab order, so it has to be given back here.
    editCorrispettivoPagato->setFocusPolicy(Qt::StrongFocus);
    if (!editTotaleDocumento->text().isEmpty()) {
        banco::pagata(testata_, totale_);
        editCorrispettivoPagato->setText(testoImporto(QVariant::fromValue(totale_)));
    }
    ImpostaDatiModificati();
}

void TFormScaricoDoppio::NonPagata() {
    rbNonPagata->setChecked(true);
    banco::nonPagata(testata_);
    editCorrispettivoPagato->clear();
    editCorrispettivoPagato->setReadOnly(true);
    editCorrispettivoPagato->setFocusPolicy(Qt::NoFocus);
    ImpostaDatiModificati();
}

// ---- save, cancel, deletes ------------------------------------------------------------------

void TFormScaricoDoppio::salvaDati() {
    // With no header there is nothing to store, so the base save is skipped.
    if (!testata_.isEmpty()) TFormDocumento::salvaDati();
}

void TFormScaricoDoppio::preparaSalvataggio() {
    // The paid choice is taken from the button and the amount from the header row, so the amount
    // must already have been written by its handler or by Pagata().
    scarichi::valida(ConnessionePrincipale(), righe_, rbPagata->isChecked(), testata_.value(0, "corrispettivo_pagato"));
}

// A document counts as new while its header still carries the provisional key, and also when no
// header is loaded.
bool TFormScaricoDoppio::documentoNuovo() const {
    return testata_.isEmpty() ||
           Campo(testata_.value(0, "id_gestione_scarichi")).asInteger() == scarichi::ChiaveProvvisoria;
}

// A failed save leaves memory as it was before it: the save writes
// numbers and order links into the row sets as it goes.
QVariant TFormScaricoDoppio::scriviDocumento(const DocumentoBloccato& scarico) {
    // The last callback refreshes the grid, which would otherwise go on showing the values written
    // during the failed attempt.
    return scriviRipristinando(
        scarico, {&testata_, &righe_}, [this, &scarico] { return QVariant(scarichi::scrivi(scarico, testata_, righe_)); },
        [this] { gridRigheVenditaDiretta->modello()->aggiorna(); });
}

// The modified flag is cleared and the form locked before the registry moves to the saved id, so
// the reload starts from a form with no pending changes.
void TFormScaricoDoppio::DopoSalvataggio(const QVariant& id, bool) {
    SetDatiModificati(false);
    ImpostaSolaLettura(true);
    SetStato(fgIniziale);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_gestione_scarichi", id);
}

// What the registry stands on is read again, whatever was being changed.
void TFormScaricoDoppio::ricaricaDocumento(const QVariant&) { RicaricaRecordCorrente(); }

void TFormScaricoDoppio::dopoAnnullamento() {
    // With an empty registry there is no record to return to after cancelling, so the form is
    // emptied and its total recalculated.
    if (FrameRegistroSpallaPrincipale->GetQueryRegistro().isEmpty()) {
        testata_ = scarichi::leggiTestata(ConnessionePrincipale(), -1);
        caricaRighe(-1);
        mostraTestata();
        CalcolaTotale();
    }
}

// oldValue() gives the version as it was read, whatever has since been written to the row in
// memory. That is the value to compare with the stored one when looking for changes made by
// others.
QVariant TFormScaricoDoppio::versioneLetta() const { return testata_.oldValue(0, "versione"); }

// Differs from EliminaDocumento() by its first letter alone. This one deletes through the already
// locked document passed in; the other is the button's handler, with its own question to the user.
void TFormScaricoDoppio::eliminaDocumento(const DocumentoBloccato& documento) {
    scarichi::eliminaScarico(documento, testata_);
}

void TFormScaricoDoppio::Scarica() {
    // An enabled save command means there are pending changes. They must be saved first, so that
    // what gets confirmed is the stored document.
    if (actSalva->isEnabled()) {
        Dlg::MessaggioDlg("Effettuare Salvataggio Modifiche", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    if (testata_.isEmpty()) return;
    scarichi::conferma(ConnessionePrincipale(), testata_);
    // Reached when the confirmation has not thrown; it makes the header's current values its
    // baseline, so they no longer count as pending changes.
    testata_.commitUpdates();
    btnControllata->setVisible(false);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_gestione_scarichi", idCorrente());
}

void TFormScaricoDoppio::EliminaDocumento() {
    if (testata_.isEmpty() || idCorrente() == 999999999) return;
    // No and Annulla have the same effect: anything but Si leaves the document untouched.
    if (Dlg::MessaggioDlg("Confermi Cancellazione Ordine?", Dlg::TipoConferma, Dlg::Si | Dlg::No | Dlg::Annulla) !=
        Dlg::EsitoSi)
        return;
    // The version read with the document goes along with its id, so that the deletion refers to
    // the state the user was looking at.
    scarichi::eliminaDocumento(ConnessionePrincipale(), idCorrente(), testata_.oldValue(0, "versione"));
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_gestione_scarichi", QVariant());
    Dlg::MessaggioDlg("Cancellazione Effettuata", Dlg::TipoInformazione, Dlg::Ok);
}

// ---- receipt --------------------------------------------------------------------------------

void TFormScaricoDoppio::StampaRicevuta() {
    if (testata_.isEmpty()) return;
    SetStato(fgInEdit);
    // A receipt of data that did not save would show a document that is not
    // stored: the print stops with the save's error.
    if (!eseguiProtetto([this] { Salva(); })) return;
    // Must follow the save, because preparaStampa() reads the header back from the database by its
    // id.
    preparaStampa();
    const TReportStructure modello(ConnessionePrincipale(), "scarico_materiale");
    if (modello.Corpo.isEmpty()) KvaDBUtils::GetPercorsoReport("scarico_materiale.fr3");
    KvaDBUtils::CaricaReport(report_, "scarico_materiale.fr3");
    report_.ImpostaNome("scarico_materiale");
    logoReport::ImpostaLoghiDocumento(report_);
    TFormAnteprimaReport::Mostra(report_, this);
}

// Hands the report its datasets and variables. The report receives the addresses of
// stampaTestata_, stampaTotali_ and righe_, and is shown after this method has returned, so these
// have to be members and not local variables.
void TFormScaricoDoppio::preparaStampa() {
    Connection& db = ConnessionePrincipale();
    const int id = idCorrente();
    QString ultimo;
    for (int r = 0; r < righe_.rowCount(); ++r) {
        ultimo = scarichi::componiSconti(righe_.value(r, "sconto_1"), righe_.value(r, "sconto_2"),
                                         righe_.value(r, "sconto_3"), righe_.value(r, "sconto_4"));
        // The four discounts of the row are joined into one value that the report can print beside
        // the row.
        righe_.setValue(r, "tot_sconto", ultimo);
    }
    const Decimal calcolo = scarichi::scontiMaggiorazioni(
        somma_, scarichi::decimale(testata_.value(0, "sc_maggior_percentuale_su_totale")),
        scarichi::decimale(testata_.value(0, "sc_maggior_valuta_su_totale")));
    // The stored header is read again with one extra column holding the discount computed above.
    // The cast gives the parameter a definite numeric type in the select list.
    stampaTestata_ = db.query("SELECT *, CAST(:calcolo AS numeric) AS calcolo_totale_sconti_magg"
                              " FROM acq_custom.gestione_scarichi WHERE id_gestione_scarichi = :id",
                              {{"id", id}, {"calcolo", QVariant::fromValue(calcolo)}});
    stampaTotali_ = scarichi::totaliRicevuta(db, id);
    report_.ImpostaDataset("DBDatasetVenditaDiretta", &stampaTestata_);
    report_.ImpostaDataset("DBDatasetVenditaDirettaRighe", &righe_);
    report_.ImpostaDataset("DBDatasetCalcoloIva", &stampaTotali_);
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    const QVariant pagato = testata_.value(0, "corrispettivo_pagato");
    // Total 100 with 30 paid leaves 70 unpaid; with a null amount the whole 100 is unpaid.
    const Decimal nonPagato = pagato.isNull() ? totale_ : totale_ - scarichi::decimale(pagato);
    report_.ImpostaVariabile("somma_sconti", ultimo);
    report_.ImpostaVariabile("totale_documento", QVariant::fromValue(totale_));
    report_.ImpostaVariabile("totale_senza_sconti", QVariant::fromValue(somma_));
    report_.ImpostaVariabile("corrispettivo_non_pagato", QVariant::fromValue(nonPagato));
    report_.ImpostaVariabile("totale_imponibile_ricevuta", 0);
}
