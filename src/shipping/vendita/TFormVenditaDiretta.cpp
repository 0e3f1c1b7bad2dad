/*
 * Runs the counter sale window: one sale at a time, its header in testata_ and its lines in
 * righe_, edited in memory and saved as a whole. Choosing receipt or invoice comes first for a new
 * sale, because it opens the customer code and resets buyer and discounts; a change of buyer then
 * leads to price list, tax exemption and line totals. A loaded sale is locked until Modifica
 * unlocks it, and a save ends by reading the sale again. A sale linked to a delivery note is an
 * invoice and can be neither modified nor deleted here.
 */
#include "shipping/vendita/TFormVenditaDiretta.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "sales/ordini/OrdiniCliente.h"
#include "shared_units/KvaDBUtils.h"
#include "stock/scarichi/Scarichi.h"
#include "stock/banco/DocumentoBanco.h"
#include "stock/banco/FinestraBanco.h"
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace banco = documento_banco;
namespace vd = vendita_diretta;

const QString TFormVenditaDiretta::ClasseArticoli = QStringLiteral("TFormArticoli");
// ApriCliente hands this name to the window registry, so it must match the name the customer
// window is registered under.
const QString TFormVenditaDiretta::ClasseClienti = QStringLiteral("TFormClienti");

namespace {

QRadioButton* sceltaVendita(QWidget* parent, const QString& testo, const char* nome) {
    auto* b = new QRadioButton(testo, parent);
    b->setObjectName(nome);
    return b;
}

// Labels and fields in rows of `perRiga` pairs; the space left goes to the right.
void disponi(QGridLayout* g, const QList<std::pair<QString, QWidget*>>& campi, int perRiga, int primaRiga = 0) {
    // A pair takes two grid columns, label then field, so column perRiga * 2 is the first one
    // after the last pair and takes the spare width. With perRiga 3, the item at index 4 goes to
    // row 1, label in column 2 and field in column 3.
    g->setColumnStretch(perRiga * 2, 1);
    for (int i = 0; i < campi.size(); ++i) {
        const int riga = primaRiga + i / perRiga;
        const int colonna = (i % perRiga) * 2;
        // A field without a label leaves its label column empty, so the fields below and above
        // stay aligned. The price list description uses this.
        if (!campi[i].first.isEmpty()) {
            auto* l = new QLabel(campi[i].first, campi[i].second->parentWidget());
            l->setBuddy(campi[i].second);
            g->addWidget(l, riga, colonna);
        }
        g->addWidget(campi[i].second, riga, colonna + 1);
    }
}

QString testoImportoVendita(const Decimal& d) { return formati::formattaMaschera(d, "#,##0.00"); }

}  // namespace

// The order of the steps matters. Configuration, lookup lists and legami_ must exist before
// creaTestata, which binds fields to them; grid and registries must exist before the locking and
// the final SetStato, which use both.
TFormVenditaDiretta::TFormVenditaDiretta(QWidget* owner) : TFormDocumento(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormVenditaDiretta");
    setWindowTitle("Vendita Diretta");
    // An id of -1 stands for no sale: the row sets come back without rows. The same value is used
    // wherever the window has to be emptied.
    testata_ = vd::leggiTestata(db_, -1);
    righe_ = vd::leggiRighe(db_, -1);
    // The raw value is kept beside the flag derived from it: fiscali_ chooses captions and the
    // number column (numero_ricevuta_fiscale or numero_scontrino), while anteprimaNumero needs the
    // configuration itself.
    configurazione_ = scarichi::valoreRicevuteFiscali(db_);
    fiscali_ = vd::ricevuteFiscali(configurazione_);
    codiciIva_ = vd::leggiCodiciIva(db_);
    articoli_ = ListaLookup::crea(db_,
                                  "SELECT a.codice_articolo, a.descrizione_articolo, a.codice_unita_misura,"
                                  " a.codice_iva, c.nome_classe_articolo FROM articoli a"
                                  " JOIN classi_articolo c USING (codice_classe_articolo) ORDER BY a.codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    listaIva_ = ListaLookup::crea(db_, "SELECT codice_iva, descrizione_iva, iva FROM codici_iva ORDER BY codice_iva",
                                  "codice_iva", "descrizione_iva");
    magazzini_ = ListaLookup::crea(db_,
                                   "SELECT codice_magazzino, nome_magazzino FROM magazzini"
                                   " WHERE magazzino_stoccaggio ORDER BY codice_magazzino",
                                   "codice_magazzino", "nome_magazzino");
    // The combo offers the modes whose code starts with AS, C or BA. A mode with another prefix
    // has to be added to this condition before it can be chosen.
    modalita_ = ListaLookup::crea(db_,
                                  "SELECT codice_modalita_pagamento, descrizione_modalita_pagamento"
                                  " FROM modalita_pagamenti WHERE codice_modalita_pagamento LIKE 'AS%'"
                                  " OR codice_modalita_pagamento LIKE 'C%' OR codice_modalita_pagamento LIKE 'BA%'"
                                  " ORDER BY codice_modalita_pagamento",
                                  "codice_modalita_pagamento", "descrizione_modalita_pagamento");
    legami_ = new LegameCampi(this);
    auto* layout = colonnaDocumento();
    creaTestata();
    creaRighe();
    // The box is found by its object name, so "gbTestata" must stay the same here and in
    // creaTestata.
    layout->addWidget(findChild<QGroupBox*>("gbTestata"));
    auto* articoli = new QGroupBox("Articoli in Vendita", AreaGestione());
    articoli->setObjectName("gbArticoliInVendita");
    auto* riga = new QHBoxLayout(articoli);
    riga->addWidget(gridRigheVenditaDiretta, 1);
    riga->addWidget(navBarRighe);
    layout->addWidget(articoli, 1);
    creaAzioni();
    creaRegistri();
    // The base class receives the address of testata_. Loading a sale therefore assigns into this
    // member, and the pointer stays valid for the life of the window.
    dichiaraDocumento({.tipo = &vd::TipoVenditaDiretta,
                       .testata = &testata_,
                       .titolo = "Vendita Diretta",
                       .titoloNuovo = "Vendita Diretta",
                       .titoloSalvato = {},
                       .campoNuovo = nullptr,
                       .quotaSchermo = 0.9});
    vuotoLetto({&testata_, &righe_});
    collegaLegami(legami_);
    applicaModoRicevuta();
    // Nothing can be typed or chosen until a sale is loaded or a new one started, so the window
    // opens fully locked.
    for (QRadioButton* b : {rbRicevutaScontrino, rbFattura}) b->setEnabled(false);
    editCodiceCliente->setReadOnly(true);
    editDataOraVendita->setReadOnly(true);
    btnCreaDDT->setEnabled(false);
    BloccaDocumento(true);
    BloccaDatiCliente(true);
    nascondiStampa();
    // Filling and locking the fields while building is not a change of the user's, so the mark is
    // cleared before the state is set.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The row sets are members and are destroyed before the base class deletes the child widgets. The
// grids must let go of them first, or they would outlive the data they show.
TFormVenditaDiretta::~TFormVenditaDiretta() { sganciaGriglie(); }

// ---- building ------------------------------------------------------------------------------

void TFormVenditaDiretta::creaTestata() {
    const auto [gb, g] = creaRiquadro("Vendita", "gbTestata");
    editIdVendita = campoTesto(gb, "editIdVendita", true, 10);
    editDataOraVendita = new QDateTimeEdit(gb);
    editDataOraVendita->setObjectName("editDataOraVendita");
    editDataOraVendita->setDisplayFormat("dd/MM/yyyy HH:mm");
    editDataOraVendita->setCalendarPopup(true);
    editAnno = campoTesto(gb, "editAnno", true);
    editNumeroRicevuta = campoTesto(gb, "editNumeroRicevuta", true, 10);
    editIdDDT = campoTesto(gb, "editIdDDT", true, 12);
    lblNumeroRicevuta = new QLabel(gb);
    lblNumeroRicevuta->setObjectName("lblNumeroRicevuta");
    lblNumeroRicevuta->setBuddy(editNumeroRicevuta);
    // Asking for five pairs per row with three given fills columns 0 to 5 and puts the stretch on
    // column 10. The number and the delivery note are then placed by hand in columns 6 to 9, and
    // the boxes below span 11 columns to include the stretch.
    disponi(g, {{"ID Vendita", editIdVendita}, {"Data/Ora", editDataOraVendita}, {"Anno", editAnno}}, 5);
    g->addWidget(lblNumeroRicevuta, 0, 6);
    g->addWidget(editNumeroRicevuta, 0, 7);
    auto* lblDDT = new QLabel("ID DDT", gb);
    lblDDT->setBuddy(editIdDDT);
    g->addWidget(lblDDT, 0, 8);
    g->addWidget(editIdDDT, 0, 9);

    gbTipologiaDocumento = new QGroupBox("Tipologia Documento", gb);
    gbTipologiaDocumento->setObjectName("gbTipologiaDocumento");
    auto* t = new QHBoxLayout(gbTipologiaDocumento);
    rbRicevutaScontrino = sceltaVendita(gbTipologiaDocumento, QString(), "rbRicevutaScontrino");
    rbFattura = sceltaVendita(gbTipologiaDocumento, "Fattura", "rbFattura");
    t->addWidget(rbRicevutaScontrino);
    t->addWidget(rbFattura);
    g->addWidget(gbTipologiaDocumento, 1, 0, 1, 4);
    g->addWidget(creaCliente(gb), 2, 0, 1, 11);
    g->addWidget(creaPagamento(gb), 3, 0, 1, 11);

    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    // One field serves both numberings; the column it is bound to is fixed here, when the window
    // is built.
    legami_->testo(editNumeroRicevuta, fiscali_ ? "numero_ricevuta_fiscale" : "numero_scontrino");
    legami_->testo(editIdDDT, "codice_bolla");
    legami_->testo(editAnno, "anno").lunghezzaMassima(4);
    // The date is not bound through legami_, so it is written to the header here. The signal also
    // comes when the program sets the date: inAggiornamento_ filters out mostraTestata, and a
    // read-only field or an empty header is left alone.
    connect(editDataOraVendita, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (inAggiornamento_ || editDataOraVendita->isReadOnly() || testata_.isEmpty()) return;
        scriviTestata("data_ora_vendita", KvaEditData::valoreDataOra(editDataOraVendita));
        ImpostaDatiModificati();
    });
    // The connection is on clicked, which setChecked does not emit. selezionaTipo can therefore
    // show a kind without running the choice, which would empty the customer and the discounts.
    connect(rbRicevutaScontrino, &QRadioButton::clicked, this,
            [this] { eseguiProtetto([this] { SceltaRicevuta(); }); });
    connect(rbFattura, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { SceltaFattura(); }); });
    btnApriDDT = new TbtnShortCut(gb, editIdDDT, [this](TbtnShortCut*) { eseguiProtetto([this] { ApriDDT(); }); });
    btnApriDDT->setObjectName("btnApriDDT");
    // Ctrl+T: the chosen kind; Ctrl+P: the percentage on the total.
    connect(new QShortcut(QKeySequence("Ctrl+T"), this), &QShortcut::activated, this,
            [this] { (rbFattura->isChecked() ? rbFattura : rbRicevutaScontrino)->setFocus(); });
    connect(new QShortcut(QKeySequence("Ctrl+P"), this), &QShortcut::activated, this,
            [this] { editPercentSconto->setFocus(); });
}

QGroupBox* TFormVenditaDiretta::creaCliente(QWidget* parent) {
    auto* gb = new QGroupBox("Cliente", parent);
    gb->setObjectName("gbCliente");
    auto* g = new QGridLayout(gb);
    editCodiceCliente = campoTesto(gb, "editCodiceCliente");
    editNomeCliente = campoTesto(gb, "editNomeCliente");
    editIndirizzo = campoTesto(gb, "editIndirizzo");
    editCap = campoTesto(gb, "editCap");
    editCitta = campoTesto(gb, "editCitta");
    editProvincia = campoTesto(gb, "editProvincia");
    editStato = campoTesto(gb, "editStato");
    editPrefissoPiva = campoTesto(gb, "editPrefissoPiva");
    editPartitaIva = campoTesto(gb, "editPartitaIva");
    editCodiceFiscale = campoTesto(gb, "editCodiceFiscale");
    editTelefono = campoTesto(gb, "editTelefono");
    editFax = campoTesto(gb, "editFax");
    editListino = campoTesto(gb, "editListino", true, 12);
    editDescrizioneListino = campoTesto(gb, "editDescrizioneListino", true, 30);
    disponi(g,
            {{"Codice Cliente", editCodiceCliente}, {"Nome", editNomeCliente}, {"Indirizzo", editIndirizzo},
             {"CAP", editCap}, {QString::fromUtf8("Città"), editCitta}, {"Provincia", editProvincia},
             {"Stato", editStato}, {"Prefisso P.IVA", editPrefissoPiva}, {"Partita IVA", editPartitaIva},
             {"Codice Fiscale", editCodiceFiscale}, {"Telefono", editTelefono}, {"Fax", editFax},
             {"Listino", editListino}, {"", editDescrizioneListino}},
            3);
    legami_->testo(editCodiceCliente, "codice_soggetto").larghezzaCaratteri(12);
    legami_->testo(editNomeCliente, "nome_soggetto").lunghezzaMassima(50).larghezzaCaratteri(30);
    legami_->testo(editIndirizzo, "indirizzo").lunghezzaMassima(50).larghezzaCaratteri(30);
    legami_->testo(editCap, "cap").larghezzaCaratteri(6);
    legami_->testo(editCitta, "citta").lunghezzaMassima(30);
    legami_->testo(editProvincia, "provincia").lunghezzaMassima(2);
    legami_->testo(editStato, "stato").larghezzaCaratteri(4);
    legami_->testo(editPrefissoPiva, "prefisso_piva").lunghezzaMassima(3);
    legami_->testo(editPartitaIva, "partita_iva").larghezzaCaratteri(16);
    legami_->testo(editCodiceFiscale, "codice_fiscale").larghezzaCaratteri(16);
    legami_->testo(editTelefono, "telefono").larghezzaCaratteri(16);
    legami_->testo(editFax, "fax").larghezzaCaratteri(16);
    btnApriCliente =
        new TbtnShortCut(gb, editCodiceCliente, [this](TbtnShortCut*) { eseguiProtetto([this] { ApriCliente(); }); });
    btnApriCliente->setObjectName("btnApriCliente");
    // editingFinished comes on Enter and again when the focus leaves. The modified flag, set by
    // typing and not by setText, limits the work to real edits. It is cleared before the lookup
    // because a message box takes the focus away and would otherwise start the same lookup a
    // second time.
    connect(editCodiceCliente, &QLineEdit::editingFinished, this, [this] {
        if (editCodiceCliente->isReadOnly() || !editCodiceCliente->isModified()) return;
        editCodiceCliente->setModified(false);
        const QString codice = editCodiceCliente->text().trimmed();
        const bool fatto = eseguiProtetto([this, codice] {
            if (codice.isEmpty()) ClienteLasciatoVuoto();
            else ClienteDigitato(codice);
        });
        // A refused code gives the field back its customer.
        if (!fatto && !testata_.isEmpty()) {
            // The row is put back first and the field is then loaded from it. With no earlier
            // customer the code goes back to null.
            scriviTestata("codice_soggetto",
                          clienteScelto_.isEmpty() ? QVariant() : clienteScelto_.value(0, "codice_soggetto"));
            legami_->carica();
        }
    });
    // Drops are taken from this registry alone; the name must match the one given to the customer
    // registry in creaRegistri.
    const QStringList sorgenti{"FrameRegistroClienti"};
    // The outcome travels through the captured variable: it stays false when
    // ImpostaClientiTrascinati refuses the drop or ends with an exception, so the drop is reported
    // as not done.
    auto rilascio = [this](const PayloadRegistro& p) {
        bool fatto = false;
        eseguiProtetto([&] { fatto = ImpostaClientiTrascinati(p); });
        return fatto;
    };
    new RilascioRegistro(editNomeCliente, rilascio, sorgenti);
    new RilascioRegistro(editCodiceCliente, rilascio, sorgenti);
    return gb;
}

QGroupBox* TFormVenditaDiretta::creaPagamento(QWidget* parent) {
    auto* gb = new QGroupBox("Pagamento e Totali", parent);
    gb->setObjectName("gbPagamento");
    auto* g = new QGridLayout(gb);
    gbTipologiaPagamento = new QGroupBox("Tipologia Pagamento", gb);
    gbTipologiaPagamento->setObjectName("gbTipologiaPagamento");
    auto* p = new QHBoxLayout(gbTipologiaPagamento);
    rbPagata = sceltaVendita(gbTipologiaPagamento, "Pagata", "rbPagata");
    rbNonPagata = sceltaVendita(gbTipologiaPagamento, "Non Pagata", "rbNonPagata");
    p->addWidget(rbPagata);
    p->addWidget(rbNonPagata);
    editCorrispettivoPagato = campoTesto(gb, "editCorrispettivoPagato", true);
    cbModalitaPagamento = new QComboBox(gb);
    cbModalitaPagamento->setObjectName("cbModalitaPagamento");
    lblCorrispettivoPagato = new QLabel("Corrispettivo Pagato", gb);
    lblCorrispettivoPagato->setObjectName("lblCorrispettivoPagato");
    lblModalitaPagamento = new QLabel(QString::fromUtf8("Modalità Pagamento"), gb);
    lblModalitaPagamento->setObjectName("lblModalitaPagamento");
    editPercentSconto = campoTesto(gb, "editPercentSconto", false, 8);
    editScontoValuta = campoTesto(gb, "editScontoValuta", false, 12);
    editTotaleDocumento = campoTesto(gb, "editTotaleDocumento", true, 14);
    g->addWidget(gbTipologiaPagamento, 0, 0, 1, 2);
    g->addWidget(lblCorrispettivoPagato, 0, 2);
    g->addWidget(editCorrispettivoPagato, 0, 3);
    g->addWidget(lblModalitaPagamento, 0, 4);
    g->addWidget(cbModalitaPagamento, 0, 5);
    // Row 0 is filled by hand above, so the discount and total fields start from row 1.
    disponi(g,
            {{"Sconto/Maggiorazione %", editPercentSconto},
             {"Sconto/Maggiorazione", editScontoValuta},
             {"Totale Documento", editTotaleDocumento}},
            3, 1);
    legami_->decimale(editCorrispettivoPagato, "corrispettivo_pagato", "#,##0.00", lblCorrispettivoPagato)
        .larghezzaCaratteri(12);
    legami_->lookup(cbModalitaPagamento, "codice_modalita_pagamento", modalita_, lblModalitaPagamento);
    connect(rbPagata, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { Pagata(); }); });
    connect(rbNonPagata, &QRadioButton::clicked, this, [this] { eseguiProtetto([this] { NonPagata(); }); });
    // The two discount fields are not bound to the header either. They go through
    // ImpostaPercentuale and ImpostaImporto because a change also has to renew the total. As with
    // the customer code, the flag is cleared before any message can move the focus.
    for (QLineEdit* e : {editPercentSconto, editScontoValuta}) {
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!e->isModified()) return;
            e->setModified(false);
            const QString testo = e->text();
            eseguiProtetto([this, e, testo] {
                if (e == editPercentSconto) ImpostaPercentuale(testo);
                else ImpostaImporto(testo);
            });
        });
    }
    return gb;
}

void TFormVenditaDiretta::creaAzioni() {
    actElimina->setText("E&limina");
    actModifica = aggiungiComando("Modifica", "btnModifica", [this] { Modifica(); });
    btnStampaRicevuta = aggiungiComando("Stampa &Ricevuta", "btnStampaRicevuta", [this] { StampaRicevuta(); });
    // Till receipts are printed by the till, not here: the button has no action.
    btnStampaScontrino = aggiungiComando("&Stampa Scontrino", "btnStampaScontrino", [] {});
    btnCreaDDT = aggiungiComando("Crea &DDT", "btnCreaDDT", [this] { CreaDDT(); });
    // Creating a delivery note needs its window, so the command is shown just where that window
    // class is registered.
    btnCreaDDT->setVisible(registroFinestre().haFinestra(ClasseDDTUscita));
    actModifica->setEnabled(false);
}

void TFormVenditaDiretta::creaRegistri() {
    // The main registry's fields, columns and filters follow fiscali_, so the list shows the same
    // number column as the header field. The query parts are set before Apri(), and a column added
    // to the grid must also be among the fields asked for.
    TFrameRegistroSpalla* r = FrameRegistroSpallaPrincipale = aggiungiRegistro(
        "Registro Vendita Diretta", "dpRegistroVenditaDiretta", "FrameRegistroSpallaPrincipale",
        Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    if (fiscali_)
        r->ImpostaCampi("id_vendita_diretta,numero_ricevuta_fiscale,codice_bolla,data_ora_vendita,v.codice_soggetto");
    else
        r->ImpostaCampi("id_vendita_diretta,numero_scontrino,codice_bolla,data_ora_vendita,v.codice_soggetto");
    // The LEFT JOIN keeps sales that have no delivery note; their codice_bolla is null. The prefix
    // v. picks the customer code of the sale itself.
    r->ImpostaTabella("vendita_diretta v LEFT JOIN ddt_uscita d USING (id_ddt_uscita)");
    // Newest sales first; the id settles the order of sales with the same date and time.
    r->ImpostaOrdinamento("data_ora_vendita DESC,id_vendita_diretta DESC");
    r->AggiungiColonna("id_vendita_diretta", "ID Vendita", true, false, 60);
    if (fiscali_) r->AggiungiColonna("numero_ricevuta_fiscale", "N. Ric.Fiscale", false, true, 70);
    else r->AggiungiColonna("numero_scontrino", "N. Scontrino", false, true, 150);
    r->AggiungiColonna("codice_bolla", "N. Bolla", false, true, 110);
    r->AggiungiColonna("data_ora_vendita", "Data/Ora", false, true, 150);
    r->AggiungiColonna("codice_soggetto", "Codice Cliente", false, true, 130);
    r->AggiungiFiltro("data_ora_vendita", "Data e Ora");
    if (fiscali_) r->AggiungiFiltro("numero_ricevuta_fiscale", "Numero Ric.Fiscale");
    else r->AggiungiFiltro("numero_scontrino", "Numero Scontrino");
    r->AggiungiFiltro("codice_bolla", "Numero Bolla");
    r->AggiungiFiltro("v.codice_soggetto", "Codice Cliente");
    AssociatedRegistroPrincipale = r;
    r->Apri();

    FrameRegistroArticoli = finestra_banco::articoli(
        *this, "FrameRegistroArticoli",
        "codice_articolo,descrizione_articolo,codice_unita_misura,codice_iva,magazzino_destinazione,"
        "codice_classe_articolo,nome_classe_articolo,costo_standard_mp",
        {{"codice_iva", "%Iva", false, true, 70},
         {"magazzino_destinazione", "Magazzino", false, true, 100},
         {"codice_classe_articolo", "Codice Classe Articolo", false, true, 100},
         {"nome_classe_articolo", "Nome Classe Articolo", false, true, 120},
         {"costo_standard_mp", "Costo MP", false, false, 80}},
        true);

    FrameRegistroClienti = aggiungiRegistroClienti("dpRegistroClienti", "FrameRegistroClienti", true);

    FrameRegistroOrdini = finestra_banco::ordiniAperti(*this, "Ordini Clienti", "FrameRegistroOrdini");

    TFrameRegistroSpalla* p = FrameRegistroPrelievi =
        aggiungiRegistro("Prelievi", "dpRegistroPrelievi", "FrameRegistroPrelievi", Qt::RightDockWidgetArea);
    p->Inizializza(false);
    // "false AS ins" gives the column a constant value from the database. Which picks were taken
    // into the sale is known from prelieviInseriti_, which colours their rows.
    p->ImpostaCampi("id_prelievo_x_vendita,data_e_ora,false AS ins,identificativo_vendita");
    p->ImpostaTabella("prelievi_x_vendite");
    p->ImpostaCondizioneFissa("NOT eseguita");
    p->ImpostaOrdinamento("id_prelievo_x_vendita");
    p->AggiungiColonna("id_prelievo_x_vendita", "ID Prelievo", true, true, 70);
    p->AggiungiColonna("data_e_ora", "Data e Ora Prelievo", false, true, 130);
    p->AggiungiColonna("ins", "Ins", false, true, 30);
    p->AggiungiColonna("identificativo_vendita", "ID", false, true, 40);
    p->AggiungiFiltro("id_prelievo_x_vendita", "ID Prelievo");
    p->Apri();
    // The marks live in the window: a reloaded list starts unmarked.
    connect(p, &TFrameRegistroSpalla::caricamentoCompletato, this, [this] { prelieviInseriti_.clear(); });
    KvaRowSetModel* mp = p->GetVistaGriglia()->modello();
    // The style is worked out from the registry's current rows at each call, so it follows a
    // reload or a new mark by itself. The row number is checked against the row count before the
    // id is read, and a row past the end gets the standard style.
    mp->impostaStileRiga([this, p](int riga) {
        const RowSet& rs = p->GetQueryRegistro();
        const bool inserito = riga < rs.rowCount() &&
                              prelieviInseriti_.contains(rs.at(riga, "id_prelievo_x_vendita").asInteger());
        return inserito ? QStringLiteral("cxStyleRigaDisabilitata") : QStringLiteral("cxStyleRigaStandard");
    });

    // The registries start hidden. The docks are looked up by object name, and a name that is not
    // found is passed over.
    for (const char* nome :
         {"dpRegistroVenditaDiretta", "dpRegistroArticoli", "dpRegistroClienti", "dpRegistroOrdini",
          "dpRegistroPrelievi"})
        if (auto* d = findChild<QDockWidget*>(nome)) d->hide();
}

const RowSet& TFormVenditaDiretta::Prelievi() const { return FrameRegistroPrelievi->GetQueryRegistro(); }

// With fiscal receipts the payment fields and the receipt print button are shown; with till
// receipts they are hidden and the till button takes their place. Whatever is visible starts
// disabled, and choosing a kind or loading a sale enables what applies.
void TFormVenditaDiretta::applicaModoRicevuta() {
    rbRicevutaScontrino->setText(fiscali_ ? "Ricevuta Fiscale" : "Scontrino");
    lblNumeroRicevuta->setText(fiscali_ ? "N.Ricevuta Fiscale" : "N.Scontrino");
    for (QWidget* w : std::initializer_list<QWidget*>{gbTipologiaPagamento, editCorrispettivoPagato,
                                                      cbModalitaPagamento, lblCorrispettivoPagato,
                                                      lblModalitaPagamento})
        w->setVisible(fiscali_);
    rbPagata->setEnabled(false);
    rbNonPagata->setEnabled(false);
    editCorrispettivoPagato->setReadOnly(true);
    cbModalitaPagamento->setEnabled(false);
    btnStampaRicevuta->setVisible(fiscali_);
    btnStampaRicevuta->setEnabled(false);
    btnStampaScontrino->setVisible(!fiscali_);
    btnStampaScontrino->setEnabled(false);
}

// ---- state ----------------------------------------------------------------------------------

void TFormVenditaDiretta::SetStato(TFormGestioneStato Value) {
    // The base class sets its own controls first. The rest concerns the initial state alone, so
    // states reached while editing leave print button and header as they are.
    TFormDocumento::SetStato(Value);
    if (Value != fgIniziale) return;
    // ricevutaStampabile_ is set by caricaVendita for a sale with a fiscal receipt number and no
    // delivery note; with an empty registry the button stays off even so.
    btnStampaRicevuta->setEnabled(ricevutaStampabile_ && !FrameRegistroSpallaPrincipale->GetQueryRegistro().isEmpty());
    // An empty registry closes the header.
    if (FrameRegistroSpallaPrincipale->GetQueryRegistro().isEmpty() && !testata_.isEmpty() &&
        idCorrente() != vd::ChiaveNuova) {
        // A new sale is exempt by its key ChiaveNuova: the registry cannot list it yet, and
        // clearing it here would throw away what was typed.
        testata_ = vd::leggiTestata(db_, -1);
        righe_ = vd::leggiRighe(db_, -1);
        gridRigheVenditaDiretta->modello()->aggiorna();
        mostraTestata();
    }
}

int TFormVenditaDiretta::idCorrente() const {
    // With no sale the answer is -1, the same id that loads the empty window.
    return testata_.isEmpty() ? -1 : testata_.at(0, "id_vendita_diretta").asInteger();
}

// With neither button chosen the sale counts as a receipt, because the test is on the invoice
// button alone.
bool TFormVenditaDiretta::TipoRicevuta() const { return !rbFattura->isChecked(); }

void TFormVenditaDiretta::scriviTestata(const char* colonna, const QVariant& valore) {
    // Writing without a header row is silently ignored, so callers that clear or preset several
    // columns need no check of their own.
    if (testata_.isEmpty()) return;
    testata_.setValue(0, colonna, valore);
}

void TFormVenditaDiretta::BloccaDocumento(bool blocca) {
    // Locks lines, discounts, kind, payment and date together, but unlocks just lines, discounts
    // and kind. Payment and date depend on the kind, so SceltaRicevuta, PreparaTipoDocumento and
    // Modifica open what applies. Customer code and details have their own locks.
    bloccato_ = blocca;
    KvaRowSetModel* m = gridRigheVenditaDiretta->modello();
    m->impostaSolaLettura(blocca);
    // The style function holds its own copy of the flag, so it has to be installed again at each
    // change.
    m->impostaStileRiga([blocca](int) { return blocca ? QStringLiteral("cxStyleBorderRisorsaUmana") : QString(); });
    m->rigaCambiata();
    editPercentSconto->setReadOnly(blocca);
    editScontoValuta->setReadOnly(blocca);
    // A linked delivery note fixes the kind: the sale stays an invoice even when the rest is
    // unlocked.
    const bool conDDT = !testata_.isEmpty() && !testata_.at(0, "id_ddt_uscita").isNull();
    for (QRadioButton* b : {rbRicevutaScontrino, rbFattura}) b->setEnabled(!blocca && !conDDT);
    if (blocca) {
        rbPagata->setEnabled(false);
        rbNonPagata->setEnabled(false);
        editCorrispettivoPagato->setReadOnly(true);
        cbModalitaPagamento->setEnabled(false);
        editDataOraVendita->setReadOnly(true);
    }
}

void TFormVenditaDiretta::BloccaDatiCliente(bool blocca) {
    // The customer code is not in this list: its lock says whether a customer may be chosen, while
    // these fields open for a buyer without a code.
    for (QLineEdit* e : {editNomeCliente, editIndirizzo, editCap, editCitta, editProvincia, editStato,
                         editPrefissoPiva, editPartitaIva, editCodiceFiscale, editTelefono, editFax})
        e->setReadOnly(blocca);
}

// Tab skips what the kind does not ask for: a receipt's payment, and its
// buyer's details once a customer code fills them; an invoice's buyer and
// payment altogether ("Non Pagata" leaves amount and mode out too).
void TFormVenditaDiretta::AggiornaOrdineTab() {
    const bool ricevuta = TipoRicevuta();
    const bool senzaCodice = testata_.isEmpty() || testata_.at(0, "codice_soggetto").asString().isEmpty();
    // ClickFocus takes a field out of the Tab order but still lets the mouse reach it, so a
    // skipped field is not a locked one.
    const auto inTab = [](QWidget* w, bool si) { w->setFocusPolicy(si ? Qt::StrongFocus : Qt::ClickFocus); };
    for (QWidget* w : std::initializer_list<QWidget*>{editNomeCliente, editIndirizzo, editCap, editCitta,
                                                       editProvincia, editStato, editPrefissoPiva, editPartitaIva,
                                                       editCodiceFiscale, editTelefono, editFax})
        inTab(w, ricevuta && senzaCodice);
    for (QWidget* w : std::initializer_list<QWidget*>{rbPagata, rbNonPagata}) inTab(w, ricevuta);
    // While neither payment button is chosen the amount and the mode stay in the Tab order;
    // choosing "Non Pagata" takes them out.
    for (QWidget* w : std::initializer_list<QWidget*>{editCorrispettivoPagato, cbModalitaPagamento})
        inTab(w, ricevuta && !rbNonPagata->isChecked());
}

void TFormVenditaDiretta::SvuotaDatiCliente() {
    // The columns are the ones ImpostaCliente writes, so no detail of the old customer is left
    // behind. A column added to one list belongs in the other too.
    for (const char* c : {"codice_soggetto", "nome_soggetto", "indirizzo", "cap", "citta", "provincia", "stato",
                          "prefisso_piva", "partita_iva", "codice_fiscale", "telefono", "fax"})
        scriviTestata(c, QVariant());
    // The chosen customer and the exemption go with the details, otherwise later calculations
    // would still use the old buyer's exemption. The lines are not recalculated here; both callers
    // do it with ricalcolaRighe after the default price list is back.
    clienteScelto_ = RowSet();
    esenzione_ = {};
    legami_->carica();
}

void TFormVenditaDiretta::mostraNumero() {
    const QSignalBlocker b(editNumeroRicevuta);
    editNumeroRicevuta->setText(
        testata_.isEmpty() ? QString()
                           : testata_.at(0, fiscali_ ? "numero_ricevuta_fiscale" : "numero_scontrino").asString());
}

void TFormVenditaDiretta::mostraTestata() {
    // The bindings are set again at each call because the header may have gained or lost its row;
    // with no row they are detached and the fields are loaded empty.
    legami_->impostaRowSet(testata_.isEmpty() ? nullptr : &testata_);
    legami_->carica();
    const bool c = !testata_.isEmpty();
    {
        // While the flag is up, the date's change signal is not taken for a change of the user's.
        // The guard restores the earlier value at the end of the block, also after an exception.
        const QScopedValueRollback<bool> blocco(inAggiornamento_, true);
        editIdVendita->setText(c ? testata_.at(0, "id_vendita_diretta").asString() : QString());
        KvaEditData::impostaDataOra(editDataOraVendita, c ? testata_.at(0, "data_ora_vendita").asDateTime() : QDateTime());
    }
    // Discounts are not bound through legami_, so their texts are set by hand; with no header they
    // are empty rather than zero.
    const auto importo = [this, c](const char* colonna) {
        return c ? testoImportoVendita(vd::decimale(testata_.value(0, colonna))) : QString();
    };
    editPercentSconto->setText(importo("sc_maggior_percentuale_su_totale"));
    editScontoValuta->setText(importo("sc_maggior_valuta_su_totale"));
    mostraNumero();
}

void TFormVenditaDiretta::mostraListino(const QString& codice, const QString& descrizione) {
    codiceListino_ = codice;
    editListino->setText(codice);
    editDescrizioneListino->setText(descrizione);
}

void TFormVenditaDiretta::CercaListinoDefault(bool conMessaggio) {
    // The list is looked up for the day of the sale, so an old sale gets the list of its own date;
    // today counts just when there is no header.
    const QDate giorno = testata_.isEmpty() ? db_.oggi() : testata_.at(0, "data_ora_vendita").asDate();
    const auto [codice, descrizione] = vd::listinoDefault(db_, giorno);
    mostraListino(codice, descrizione);
    // The warning is asked for when a new sale starts. The other callers pass false, so loading a
    // sale or clearing the customer does not repeat it. Without a list the fields are emptied in
    // either case.
    if (codice.isEmpty() && conMessaggio) Dlg::MessaggioDlg(vd::AvvisoNessunListino, Dlg::TipoAttenzione, Dlg::Ok);
}

// ---- new, kind, payment ---------------------------------------------------------------------

bool TFormVenditaDiretta::actNuovoExecute() {
    // If the base class refuses, nothing further is touched. Otherwise the new header row must be
    // there before SceltaRicevuta, which does nothing on an empty header.
    if (!TFormDocumento::actNuovoExecute()) return false;
    actModifica->setEnabled(false);
    rbRicevutaScontrino->setFocus();
    SceltaRicevuta();
    // A new sale starts as receipt kind: not a change of the user's.
    SetDatiModificati(false);
    SetStato(fgAfterInsert);
    return true;
}

void TFormVenditaDiretta::disegnaNuovo() {
    // Everything the previous sale left in memory is reset: customer, exemption, highest line
    // number, totals and the flags for printing and editing. A value kept here would be carried
    // into the new sale's calculations.
    annoVendita_ = KvaDBUtils::GetAnnoEsercizio(db_);
    testata_ = vd::testataNuova(db_, annoVendita_);
    righe_ = vd::leggiRighe(db_, -1);
    rigaMassima_ = 0;
    clienteScelto_ = RowSet();
    esenzione_ = {};
    ricevutaStampabile_ = false;
    venditaInModifica_ = false;
    totaleRighe_ = Decimal();
    totaleMostrato_ = Decimal();
}

// Neither kind nor payment chosen yet; the default price list of today.
void TFormVenditaDiretta::mostraNuovo() {
    gridRigheVenditaDiretta->modello()->aggiorna();
    BloccaDocumento(false);
    // The buyer stays closed until a kind is chosen, because PreparaTipoDocumento opens the code
    // and empties the customer details.
    editCodiceCliente->setReadOnly(true);
    BloccaDatiCliente(true);
    mostraTestata();
    mostraListino({}, {});
    // Qt does not let the checked button of an exclusive pair be unchecked by itself, so both
    // pairs are emptied through deselezionaCoppia.
    deselezionaCoppia(rbRicevutaScontrino, rbFattura);
    deselezionaCoppia(rbPagata, rbNonPagata);
    CercaListinoDefault(true);
    btnCreaDDT->setEnabled(false);
    btnStampaRicevuta->setEnabled(false);
    btnStampaScontrino->setEnabled(false);
    editTotaleDocumento->clear();
}

void TFormVenditaDiretta::mostraDocumento() {
    gridRigheVenditaDiretta->modello()->aggiorna();
    mostraTestata();
}

void TFormVenditaDiretta::PreparaTipoDocumento() {
    // The part common to both kinds. Switching kind keeps the lines but drops customer, discounts
    // and the customer's price list, and closes the payment fields until "Pagata" is chosen.
    editCodiceCliente->setReadOnly(false);
    editCorrispettivoPagato->setReadOnly(true);
    cbModalitaPagamento->setEnabled(false);
    BloccaDatiCliente(true);
    editDataOraVendita->setReadOnly(false);
    SvuotaDatiCliente();
    // Without a customer the lines price from the default list again.
    CercaListinoDefault(false);
    // Both discounts go back to zero in the header and in the fields, which are not bound to each
    // other. ricalcolaRighe comes last so that it works on the default list, no exemption and no
    // discount.
    scriviTestata("sc_maggior_percentuale_su_totale", QVariant::fromValue(Decimal()));
    scriviTestata("sc_maggior_valuta_su_totale", QVariant::fromValue(Decimal()));
    editPercentSconto->setText(testoImportoVendita(Decimal()));
    editScontoValuta->setText(testoImportoVendita(Decimal()));
    ricalcolaRighe();
}

void TFormVenditaDiretta::SceltaRicevuta() {
    if (bloccato_ || testata_.isEmpty()) return;
    selezionaTipo(rbRicevutaScontrino);
    // A number is proposed for a new sale alone. It is a preview: after the save the sale is read
    // again and shows the number as stored. When there is no preview the column is left as it was.
    if (idCorrente() == vd::ChiaveNuova) {
        const QVariant numero = vd::anteprimaNumero(db_, testata_.at(0, "anno").asInteger(), configurazione_);
        if (!numero.isNull()) scriviTestata(fiscali_ ? "numero_ricevuta_fiscale" : "numero_scontrino", numero);
        mostraNumero();
    }
    // Called after the number is shown, and before the buttons and payment choices are opened: it
    // closes amount and mode, which Pagata opens again.
    PreparaTipoDocumento();
    btnCreaDDT->setEnabled(false);
    btnStampaRicevuta->setEnabled(true);
    btnStampaScontrino->setEnabled(true);
    rbPagata->setEnabled(true);
    rbNonPagata->setEnabled(true);
    AggiornaOrdineTab();
    ImpostaDatiModificati();
}

void TFormVenditaDiretta::SceltaFattura() {
    if (bloccato_ || testata_.isEmpty()) return;
    selezionaTipo(rbFattura);
    PreparaTipoDocumento();
    btnCreaDDT->setEnabled(true);
    btnStampaRicevuta->setEnabled(false);
    btnStampaScontrino->setEnabled(false);
    rbPagata->setEnabled(false);
    rbNonPagata->setEnabled(false);
    // An invoice carries neither a payment choice nor a receipt number. Both number columns are
    // emptied, whichever of them fiscali_ has in use.
    deselezionaCoppia(rbPagata, rbNonPagata);
    scriviTestata("numero_ricevuta_fiscale", QVariant());
    scriviTestata("numero_scontrino", QVariant());
    mostraNumero();
    AggiornaOrdineTab();
    ImpostaDatiModificati();
}

void TFormVenditaDiretta::selezionaTipo(QRadioButton* scelto) {
    // Shows a kind without running the choice behind it. Loading a sale and linking a delivery
    // note rely on this, because the full choice would empty the customer and the discounts.
    const QSignalBlocker b1(rbRicevutaScontrino), b2(rbFattura);
    scelto->setChecked(true);
}

void TFormVenditaDiretta::selezionaPagamento(QRadioButton* scelto) {
    const QSignalBlocker b1(rbPagata), b2(rbNonPagata);
    scelto->setChecked(true);
}

void TFormVenditaDiretta::Pagata() {
    if (testata_.isEmpty()) return;
    // Sets the button itself too, so the method gives the same result when it is not called by a
    // click.
    selezionaPagamento(rbPagata);
    editCorrispettivoPagato->setReadOnly(false);
    cbModalitaPagamento->setEnabled(true);
    // The amount paid is proposed from the total on show. An empty total field means that no total
    // has been shown yet, and the amount is then left alone. The fields are loaded afterwards,
    // from the changed header.
    if (!editTotaleDocumento->text().isEmpty()) banco::pagata(testata_, totaleMostrato_);
    legami_->carica();
    AggiornaOrdineTab();
    ImpostaDatiModificati();
}

void TFormVenditaDiretta::NonPagata() {
    if (testata_.isEmpty()) return;
    selezionaPagamento(rbNonPagata);
    banco::nonPagata(testata_);
    // A sale not paid has no payment mode, so the mode is emptied along with what banco::nonPagata
    // changes, and both fields are closed.
    scriviTestata("codice_modalita_pagamento", QVariant());
    editCorrispettivoPagato->setReadOnly(true);
    cbModalitaPagamento->setEnabled(false);
    legami_->carica();
    AggiornaOrdineTab();
    ImpostaDatiModificati();
}

void TFormVenditaDiretta::ImpostaPercentuale(const QString& testo) {
    if (bloccato_ || testata_.isEmpty()) return;
    // The header is written first and the total worked out afterwards, so the total sees the new
    // percentage. The amount field goes to zero so that an amount typed earlier does not stand
    // beside the new percentage.
    banco::impostaPercentuale(testata_, leggiImporto(testo));
    editScontoValuta->setText(testoImportoVendita(Decimal()));
    AggiornaTotaleDocumento();
    ImpostaDatiModificati();
}

void TFormVenditaDiretta::ImpostaImporto(const QString& testo) {
    if (bloccato_ || testata_.isEmpty()) return;
    // The same order as for the percentage: header first, then the total, then the modified mark.
    // On a locked or empty sale the text is ignored.
    banco::impostaImporto(testata_, leggiImporto(testo));
    AggiornaTotaleDocumento();
    ImpostaDatiModificati();
}

// ---- the buyer ------------------------------------------------------------------------------

void TFormVenditaDiretta::ClienteDigitato(const QString& codice) {
    // An unknown code is refused before anything changes. The credit check that follows just
    // informs; ImpostaCliente may still refuse an expired price list, and the field's handler then
    // shows the earlier code again.
    const RowSet cliente = vd::leggiCliente(db_, codice.trimmed());
    if (cliente.isEmpty()) throw EKvaValidation("Errore: Cliente " + codice.trimmed() + " inesistente");
    ControllaAffidamentoCliente(cliente.at(0, "codice_soggetto").asString());
    ImpostaCliente(cliente, false, {});
}

void TFormVenditaDiretta::ClienteLasciatoVuoto() {
    if (testata_.isEmpty()) return;
    SvuotaDatiCliente();
    // Without a customer the sale goes back to the default price list, and the lines are
    // recalculated once customer, exemption and list have all been reset. For an invoice the
    // buyer's details stay locked.
    CercaListinoDefault(false);
    // An anonymous buyer's name and address are typed.
    if (TipoRicevuta()) BloccaDatiCliente(false);
    ricalcolaRighe();
    AggiornaOrdineTab();
    ImpostaDatiModificati();
}

bool TFormVenditaDiretta::ImpostaClientiTrascinati(const PayloadRegistro& payload) {
    // A read-only customer code also refuses the drop, so a customer cannot be dragged in before a
    // kind is chosen or onto a loaded sale.
    if (bloccato_ || testata_.isEmpty() || editCodiceCliente->isReadOnly() || payload.isEmpty()) return false;
    // Each customer found replaces the one before, so with several rows the last one found stays.
    // Codes not found are skipped, and the credit check runs once, after the loop, on the customer
    // that remains.
    for (int i = 0; i < payload.righe.size(); ++i) {
        const RowSet cliente = vd::leggiCliente(db_, payload.valore(i, "codice_soggetto").toString());
        if (!cliente.isEmpty()) ImpostaCliente(cliente, true, payload.valore(i, "nome_soggetto").toString());
    }
    if (!testata_.at(0, "codice_soggetto").isNull())
        ControllaAffidamentoCliente(testata_.at(0, "codice_soggetto").asString());
    return true;
}

// The customer into the header: the list first, so a customer whose list is
// out of date leaves the sale as it was.
void TFormVenditaDiretta::ImpostaCliente(const RowSet& cliente, bool daRegistro, const QString& nomeRegistro) {
    const bool conListino = !cliente.at(0, "codice_listino").asString().trimmed().isEmpty();
    // The customer's list must be valid on the day of the sale, not today. For a sale dated 30
    // June, a list that starts on 1 July is refused even if the window is open in July.
    const QDate giorno = testata_.at(0, "data_ora_vendita").asDate();
    if (conListino && !vd::listinoValido(cliente.value(0, "validita_dal"), cliente.value(0, "validita_al"), giorno))
        throw EKvaValidation(vd::ErroreListinoScaduto);
    for (const char* c : {"codice_soggetto", "nome_soggetto", "indirizzo", "cap", "citta", "provincia", "stato",
                          "prefisso_piva", "partita_iva", "codice_fiscale", "telefono", "fax"})
        scriviTestata(c, cliente.value(0, c));
    // For a dragged customer the name shown in the registry wins over the one just read from the
    // database.
    if (daRegistro && !nomeRegistro.isEmpty()) scriviTestata("nome_soggetto", nomeRegistro);
    // Must be set before ImpostaEsenzioneCliente, which reads the exemption from it.
    clienteScelto_ = cliente;
    ImpostaEsenzioneCliente();
    if (TipoRicevuta()) BloccaDatiCliente(true);
    legami_->carica();
    AggiornaOrdineTab();
    ImpostaDatiModificati();
    if (conListino) applicaListinoCliente(cliente);
    // Runs also when the user declined new prices or the customer has no list, because the
    // exemption may have changed.
    ricalcolaRighe();
}

bool TFormVenditaDiretta::applicaListinoCliente(const RowSet& cliente) {
    // The customer's list becomes the current one before the question, so it stays on show even if
    // the user cancels; the lines already entered then keep their prices. With no lines there is
    // nothing to ask. The result is true just when the prices were worked out again.
    mostraListino(cliente.at(0, "codice_listino").asString(), cliente.at(0, "descrizione_listino").asString());
    if (righe_.rowCount() == 0) return false;
    if (Dlg::MessaggioDlg(vd::DomandaRicalcolo, Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla) != Dlg::EsitoOk)
        return false;
    RicalcolaPrezziRighe();
    return true;
}

void TFormVenditaDiretta::ImpostaEsenzioneCliente() {
    // The exemption is judged at the date and time of the sale. No customer means no exemption.
    esenzione_ = clienteScelto_.isEmpty()
                     ? vd::Esenzione{}
                     : vd::esenzione(clienteScelto_, 0, testata_.at(0, "data_ora_vendita").asDateTime());
}

void TFormVenditaDiretta::ControllaAffidamentoCliente(const QString& codiceSoggetto) {
    // Exposure and unpaid items are two separate messages, and both may appear. The check informs
    // and does not block: its own errors are shown and not passed on, so a failed reading does not
    // stop the customer from being entered.
    try {
        const ordini::Affidamento a = ordini::leggiAffidamento(db_, codiceSoggetto);
        const QString esposizione = ordini::messaggioEsposizione(a);
        if (!esposizione.isEmpty()) Dlg::MessaggioDlg(esposizione, Dlg::TipoAttenzione, Dlg::Ok);
        const QString insoluti = ordini::messaggioInsoluti(a);
        if (!insoluti.isEmpty()) Dlg::MessaggioDlg(insoluti, Dlg::TipoErrore, Dlg::Ok);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore! " + e.messaggio(), Dlg::TipoAttenzione, Dlg::Ok);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg("Errore! " + QString::fromUtf8(e.what()), Dlg::TipoAttenzione, Dlg::Ok);
    }
}

// ---- load, unlock, cancel, delete -----------------------------------------------------------

void TFormVenditaDiretta::ApriPerModifica(const ParametriGestione& Parametri) {
    // Without parameters there is no sale to look for, and the window keeps the state its
    // constructor gave it.
    if (!Parametri.isEmpty()) TFormDocumento::ApriPerModifica(Parametri);
}

void TFormVenditaDiretta::caricaDocumento(const QVariant& id) { caricaVendita(Campo(id).asInteger()); }

void TFormVenditaDiretta::caricaVendita(int id) {
    // The single way a stored sale reaches the window, and with -1 the way it is emptied. Data and
    // flags are read first, then everything is locked, then shown and calculated, because the
    // steps further down work on the customer, the exemption and the lines just read.
    testata_ = vd::leggiTestata(db_, id);
    righe_ = vd::leggiRighe(db_, id);
    rigaMassima_ = vd::numeroRigaMassimo(righe_);
    nuovaVendita_ = false;
    venditaInModifica_ = false;
    ricevutaStampabile_ = false;
    // Just the code is taken from the sale; the customer is read afresh for price list and
    // exemption. The name and address shown stay those stored with the sale.
    clienteScelto_ = testata_.isEmpty() || testata_.at(0, "codice_soggetto").isNull()
                         ? RowSet()
                         : vd::leggiCliente(db_, testata_.at(0, "codice_soggetto").asString());
    ImpostaEsenzioneCliente();
    BloccaDocumento(true);
    editCodiceCliente->setReadOnly(true);
    BloccaDatiCliente(true);
    mostraTestata();
    ricalcolaRighe();
    // The total is the stored amount of discounts and surcharges plus the total of the lines:
    // lines for 100.00 and a stored -5.00 give 95.00. It is set after ricalcolaRighe, so this
    // value is the one left on show.
    if (!testata_.isEmpty())
        totaleMostrato_ = vd::decimale(testata_.value(0, "totale_sconti_maggiorazioni")) + totaleRighe_;
    editTotaleDocumento->setText(
        testata_.isEmpty() ? QString() : formati::formattaMaschera(totaleMostrato_, formati::mascheraValuta()));
    const bool conDDT = !testata_.isEmpty() && !testata_.at(0, "id_ddt_uscita").isNull();
    // A delivery note makes the sale an invoice and closes it to changes; without one it is shown
    // as a receipt.
    selezionaTipo(conDDT ? rbFattura : rbRicevutaScontrino);
    actModifica->setEnabled(!testata_.isEmpty() && !conDDT);
    btnCreaDDT->setEnabled(false);
    btnStampaScontrino->setEnabled(false);
    if (!testata_.isEmpty() && !conDDT) {
        // The stored number says which print applies: no fiscal receipt number enables the till
        // button, otherwise the flag enables the fiscal receipt here and again in SetStato. An
        // invoice gets neither.
        if (testata_.at(0, "numero_ricevuta_fiscale").isNull()) btnStampaScontrino->setEnabled(true);
        else ricevutaStampabile_ = true;
    }
    btnStampaRicevuta->setEnabled(ricevutaStampabile_);
    if (testata_.isEmpty()) deselezionaCoppia(rbPagata, rbNonPagata);
    else selezionaPagamento(banco::risultaPagata(testata_) ? rbPagata : rbNonPagata);
    AggiornaOrdineTab();
    // Receipts, and sales whose customer has no code or is not found, show the default list of the
    // sale's day. An invoice shows the customer's list if it was valid on that day, and no list at
    // all if it was not.
    if (!conDDT || clienteScelto_.isEmpty()) {
        CercaListinoDefault(false);
    } else if (vd::listinoValido(clienteScelto_.value(0, "validita_dal"), clienteScelto_.value(0, "validita_al"),
                                 testata_.at(0, "data_ora_vendita").asDate())) {
        mostraListino(clienteScelto_.at(0, "codice_listino").asString(),
                      clienteScelto_.at(0, "descrizione_listino").asString());
    } else {
        mostraListino({}, {});
    }
    SetDatiModificati(false);
    // Comes last because it reads what was set above: the print flag, and the header, which it
    // closes when the registry is empty.
    SetStato(fgIniziale);
}

void TFormVenditaDiretta::Modifica() {
    // A sale tied to a delivery note stays locked.
    if (testata_.isEmpty() || !testata_.at(0, "id_ddt_uscita").isNull()) return;
    BloccaDocumento(false);
    // Details are typed just for a buyer without a code. The customer code itself stays closed, as
    // caricaVendita left it, until the kind is chosen again.
    if (testata_.at(0, "codice_soggetto").isNull()) BloccaDatiCliente(false);
    if (TipoRicevuta() && fiscali_) {
        rbPagata->setEnabled(true);
        rbNonPagata->setEnabled(true);
        // Amount and mode open just if the sale is already marked as paid; otherwise Pagata opens
        // them.
        editCorrispettivoPagato->setReadOnly(!rbPagata->isChecked());
        cbModalitaPagamento->setEnabled(rbPagata->isChecked());
    }
    nuovaVendita_ = false;
    venditaInModifica_ = true;
}

// A stored sale cancelled: the sale the registry stands on is read again.
void TFormVenditaDiretta::ricaricaDocumento(const QVariant&) {
    const int riga = FrameRegistroSpallaPrincipale->RigaCorrente();
    const RowSet& registro = FrameRegistroSpallaPrincipale->GetQueryRegistro();
    // The id received is not used: what counts is the row the registry stands on. With no current
    // row, or one past the end, -1 empties the window.
    caricaVendita(riga >= 0 && riga < registro.rowCount() ? registro.at(riga, "id_vendita_diretta").asInteger()
                                                            : -1);
}

// A new sale cancelled with no sale in the registry to go back to: the empty window.
void TFormVenditaDiretta::dopoAnnullamento() {
    if (nuovaVendita_ || testata_.isEmpty()) caricaVendita(-1);
}

bool TFormVenditaDiretta::eliminazioneConfermata(const QVariant& id) {
    // Tested before the base class asks for confirmation, so the user is not asked about a
    // deletion that will be refused.
    if (!testata_.at(0, "id_ddt_uscita").isNull()) {
        Dlg::MessaggioDlg(vd::ErroreEliminaConDDT, Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla);
        return false;
    }
    return TFormDocumento::eliminazioneConfermata(id);
}

void TFormVenditaDiretta::eliminaDocumento(const ::DocumentoBloccato& documento) { vd::elimina(documento); }

QVariant TFormVenditaDiretta::versioneLetta() const { return testata_.value(0, "versione"); }

// ---- save -----------------------------------------------------------------------------------

void TFormVenditaDiretta::salvaDati() {
    if (!testata_.isEmpty()) TFormDocumento::salvaDati();
}

void TFormVenditaDiretta::preparaSalvataggio() {
    // Both payment buttons are passed, because neither may have been chosen, and one flag alone
    // could not tell that from "Non Pagata".
    vd::valida(db_, testata_, righe_, TipoRicevuta(), fiscali_, {rbPagata->isChecked(), rbNonPagata->isChecked()});
}

bool TFormVenditaDiretta::documentoNuovo() const {
    // A window without a header counts as a new sale, so the answer needs no row to read.
    return testata_.isEmpty() || Campo(testata_.value(0, "id_vendita_diretta")).asInteger() == vd::ChiaveNuova;
}

// A failed save leaves the sale as the user left it.
QVariant TFormVenditaDiretta::scriviDocumento(const ::DocumentoBloccato& vendita) {
    // The first function writes the sale, the second brings grid, bindings and commands back in
    // line with the row sets listed. A row set that vd::scrivi changes belongs in that list.
    return scriviRipristinando(
        vendita, {&testata_, &righe_},
        [this, &vendita] {
            return QVariant(vd::scrivi(vendita, testata_, righe_, {TipoRicevuta(), fiscali_, totaleRighe_}));
        },
        [this] {
            gridRigheVenditaDiretta->modello()->aggiorna();
            legami_->impostaRowSet(&testata_);
            actModifica->setEnabled(!nuovaVendita_);
        });
}

void TFormVenditaDiretta::DopoSalvataggio(const QVariant& id, bool) {
    // The sale counts as stored and unchanged before the registry moves, because moving to a row
    // can itself load a sale.
    nuovaVendita_ = false;
    venditaInModifica_ = false;
    SetDatiModificati(false);
    SetStato(fgIniziale);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_vendita_diretta", id);
    // The registry may already stand on the key: the sale is read again here
    // (its number, slots and version as stored).
    caricaVendita(Campo(id).asInteger());
}

// ---- the delivery note's owner --------------------------------------------------------------

void TFormVenditaDiretta::AggiornaDopoDDT(int idDDT) {
    // Only the first save of the note made here links it; later saves find the sale linked.
    const int vendita = std::exchange(venditaInDDT_, 0);
    if (vendita == 0) return;
    // The user may have moved to another sale while the note was open. The right one is then
    // loaded again and unlocked, since loading leaves it locked; if it no longer exists there is
    // nothing to link.
    if (vendita != idCorrente()) {
        if (vendita == vd::ChiaveNuova) return;   // the new sale was dropped meanwhile
        caricaVendita(vendita);
        if (testata_.isEmpty()) return;
        BloccaDocumento(false);
    }
    // The link, the emptied payment choice and the invoice kind must be in place before Salva(),
    // which takes kind and payment from the buttons. selezionaTipo is used instead of
    // SceltaFattura, which would empty the customer.
    vd::collegaDDT(testata_, idDDT);
    deselezionaCoppia(rbPagata, rbNonPagata);
    selezionaTipo(rbFattura);
    ImpostaDatiModificati();
    SetStato(fgInEdit);
    Salva();
}

std::optional<int> TFormVenditaDiretta::VenditaDirettaDelDDT(int idDDT) { return vd::venditaDelDDT(db_, idDDT); }

void TFormVenditaDiretta::DopoEliminazioneDDT(int) {
    // Taken before the registry is refreshed, because the refresh can change the sale on show.
    const int id = idCorrente();
    FrameRegistroSpallaPrincipale->RefreshFiltro();
    // Reading the sale again shows it without the deleted note. A new sale, or one with unsaved
    // changes, is left alone, since reloading would lose them.
    if (id > 0 && id != vd::ChiaveNuova && !DatiModificati()) caricaVendita(id);
}

// ---- short cuts -----------------------------------------------------------------------------

void TFormVenditaDiretta::ApriDDT() {
    if (testata_.isEmpty() || testata_.at(0, "id_ddt_uscita").isNull()) return;
    // One delivery note window at a time: if one is open, the user is told and that window is not
    // moved to another note.
    if (!registroFinestre().aperte(ClasseDDTUscita).isEmpty()) {
        Dlg::MessaggioDlg(RegistroFinestre::MessaggioFormAperta, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    QWidget* w = registroFinestre().crea(ClasseDDTUscita, this);
    // The new window is placed on the sale's note before it is shown. The cast gives null for a
    // window of another type, which is then shown without being positioned.
    if (auto* g = qobject_cast<TFormGestione*>(w))
        g->PosizionaSuRecord("id_ddt_uscita", testata_.value(0, "id_ddt_uscita"));
    if (w && !w->isVisible()) w->show();
}

void TFormVenditaDiretta::ApriCliente() {
    // An anonymous buyer has no customer record to open, so the button does nothing for a sale
    // without a code.
    if (testata_.isEmpty() || testata_.at(0, "codice_soggetto").isNull()) return;
    QWidget* w = registroFinestre().apri(ClasseClienti, this);
    if (auto* g = qobject_cast<TFormGestione*>(w))
        g->PosizionaSuRecord("codice_soggetto", testata_.value(0, "codice_soggetto"));
}
