/*
 * Builds the window that edits one sales invoice at a time, holds the edited copy in memory, and
 * saves, prints, mails or exports it. dati_ holds header and rows, while due dates, VAT summary
 * and collections live in row sets of their own shown by the grids. A change flows one way:
 * CalcolaRiepilogoIva works out the totals, AggiornaTotale compares the new total with the last
 * one, and CalcolaScadenze replaces the due dates if it moved and they are automatic. caricamento_
 * quiets the handlers while a copy is loaded or drawn, and solaLettura_ protects an invoice that
 * is only shown. The due dates return to dati_ just before the save.
 */
#include "invoicing/TFormFattureVendita.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/TbtnShortCut.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "invoicing/ContabilitaFattura.h"
#include "invoicing/FatturaElettronica.h"
#include "invoicing/FattureVendita.h"
#include "core/InvioDocumenti.h"
#include "invoicing/StampaFatture.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

namespace {

// One mask for the calculated cells and the totals, so the same amount reads the same in both.
QString fattureVenditaImporto(const Decimal& d) { return formati::formattaMaschera(d, "#,##0.00"); }

const QString DomandaSalvaPerStampa =
    QStringLiteral("Prima di stampare la fattura è necessario salvarla. Salvare la fattura?");
const QString DomandaSalvaPerEmail =
    QStringLiteral("Prima di inviare la fattura per e-mail è necessario salvarla. Salvare la fattura?");

// Fewer bytes accepted than given count as a failure, like a file that does not open. The
// exception stops btnInviaEmailClick before it hands over an incomplete attachment.
void scriviFile(const QString& percorso, const QByteArray& dati) {
    QFile file(percorso);
    if (!file.open(QIODevice::WriteOnly) || file.write(dati) != dati.size())
        throw EKvaError("Impossibile scrivere il file " + percorso);
}

// The header's expenses and adjustments on total: field, caption, column, mask.
struct Spesa {
    // A pointer to a member rather than to a widget: the table is shared and static, while the
    // fields are created for each window by creaTestata.
    QLineEdit* TFormFattureVendita::*campo;
    const char* nome;
    const char* etichetta;
    const char* colonna;
    const char* maschera;
};
// This table drives the creation of the fields, their binding, their handlers and valoriSpese. The
// last one copies exactly six entries into a fixed array: a seventh would be shown but not
// compared, and with fewer than six it would read past the end of the table.
const Spesa Spese[] = {
    {&TFormFattureVendita::editSpeseIncasso, "editSpeseIncasso", "Spese Incasso", "spese_incasso", "#,##0.00"},
    {&TFormFattureVendita::editSpeseTrasporto, "editSpeseTrasporto", "Spese Trasporto", "spese_trasporto",
     "#,##0.00"},
    {&TFormFattureVendita::editSpeseImballo, "editSpeseImballo", "Spese Imballo", "spese_imballo", "#,##0.00"},
    {&TFormFattureVendita::editSpeseBolli, "editSpeseBolli", "Spese Bolli", "spese_bolli", "#,##0.00"},
    {&TFormFattureVendita::editScontoPercentuale, "editScontoPercentuale", "%Sconto",
     "sc_maggior_percentuale_su_totale", "0.00"},
    {&TFormFattureVendita::editScontoValuta, "editScontoValuta", "Sconti/Magg", "sc_maggior_valuta_su_totale",
     "#,##0.00"}};

}  // namespace

TFormFattureVendita::TFormFattureVendita(QWidget* owner)
    : TFormDocumento(owner), revisioni_(ConnessionePrincipale(), [this](int riga) {
          return riga >= 0 && riga < dati_.righe.rowCount() ? Campo(dati_.righe.value(riga, "codice_articolo")).asString()
                                                             : QString();
      }) {
    setObjectName("TFormFattureVendita");
    setWindowTitle("Fatture Vendita");
    Connection& c = db();
    codici_ = fatture::TabellaCodiciIva::carica(c);
    // The lists are read before any field is built, because creaTestata and creaRighe bind their
    // combos and grid lookups to these objects.
    const fatture::ListeFattura liste(c);
    modalita_ = liste.modalita;
    nostreBanche_ = liste.nostreBanche;
    esigibilita_ = liste.esigibilita;
    clienti_ = liste.clienti;
    ivaRighe_ = fatture::ListaCodiciIva(c);
    legami_ = new LegameCampi(this);

    actModifica = azione("actModifica", "&Modifica", [this] { actModificaExecute(); });
    barraGestione->insertAction(actElimina, actModifica);

    auto* layout = colonnaDocumento();
    auto* barra = new QHBoxLayout;
    editTipologia = new QComboBox(AreaGestione());
    editTipologia->setObjectName("editTipologia");
    editTipologia->addItems({"Incassate", "Da Incassare", "Tutte"});
    labelUltimaCreazioneFE = new QLabel(AreaGestione());
    labelUltimaCreazioneFE->setObjectName("labelUltimaCreazioneFE");
    labelProgressivoInvio = new QLabel(AreaGestione());
    labelProgressivoInvio->setObjectName("labelProgressivoInvio");
    barra->addWidget(new QLabel("Tipologia", AreaGestione()));
    barra->addWidget(editTipologia);
    barra->addStretch(1);
    barra->addWidget(new QLabel("Ultima Creazione FE", AreaGestione()));
    barra->addWidget(labelUltimaCreazioneFE);
    barra->addWidget(labelProgressivoInvio);
    ckInviataEmail = new QCheckBox("Inviata E-Mail", AreaGestione());
    ckInviataEmail->setObjectName("ckInviataEmail");
    // The box only reports whether the invoice was mailed: without mouse and focus the user cannot
    // toggle it, and it is still drawn as enabled.
    ckInviataEmail->setAttribute(Qt::WA_TransparentForMouseEvents);
    ckInviataEmail->setFocusPolicy(Qt::NoFocus);
    editDataInvioEmail = new QLineEdit(AreaGestione());
    editDataInvioEmail->setObjectName("editDataInvioEmail");
    editDataInvioEmail->setReadOnly(true);
    editDataInvioEmail->setMaximumWidth(editDataInvioEmail->fontMetrics().horizontalAdvance("00/00/00000") + 12);
    barra->addSpacing(12);
    barra->addWidget(ckInviataEmail);
    barra->addWidget(editDataInvioEmail);
    layout->addLayout(barra);
    // The order of these calls matters. creaRighe makes the tab widget added to the layout next,
    // collegaCampi connects fields created by creaTestata, and creaRegistro ends with
    // SelezionaTipologia, which needs the combo made above.
    creaTestata();
    creaRighe();
    layout->addWidget(pcFattura, 1);
    creaTotali();
    layout->addWidget(findChild<QWidget*>("pnlTotali"));
    collegaCampi();
    creaAzioni();
    creaRegistro();
    // The activated signal comes from a choice of the user only, so the setCurrentIndex inside
    // SelezionaTipologia does not lead back here.
    connect(editTipologia, &QComboBox::activated, this,
            [this](int i) { eseguiProtetto([=, this] { SelezionaTipologia(i); }); });
    // The address of the header is handed over once. Loading and emptying assign a new value into
    // dati_ but never replace the member itself, so the address stays good.
    dichiaraDocumento({.tipo = &fatture::TipoFatturaVendita,
                       .testata = &dati_.testata,
                       .titolo = "Fatture Vendita",
                       .titoloNuovo = "Fattura Vendita n.",   // with the number drawn, or saved
                       .titoloSalvato = "Fattura Vendita n.",
                       .campoNuovo = editCliente});
    collegaLegami(legami_);

    // Comes after the building because it refreshes the grids, the bound fields and the actions.
    // The two calls that follow leave the window unmodified and in its initial state.
    svuota();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    if (const QScreen* s = screen()) resize(s->availableGeometry().size() * 0.9);
    creaAccontiInteressi();
    creaPannelliDaFatturare();
}

// The grids point at row sets that are members of this class. Members are destroyed right after
// this body and the base class with its child widgets later, so the grids have to be released
// here.
TFormFattureVendita::~TFormFattureVendita() { sganciaGriglie(); }

Connection& TFormFattureVendita::db() const { return ConnessionePrincipale(); }

QString TFormFattureVendita::codiceCliente() const {
    return conTestata() ? dati_.testata.at(0, "codice_soggetto").asString() : QString();
}

// The code follows the invoice date, so an old invoice opened again uses the code of its own day;
// without a header the current date of the connection is used.
QString TFormFattureVendita::codiceIvaCorrente() const {
    const QDate data = conTestata() ? dati_.testata.at(0, "data_fattura").asDate() : ConnessionePrincipale().oggi();
    return fatture::CodiceIvaCorrenteAlla(db(), data);
}

// ---- building --------------------------------------------------------------------------

void TFormFattureVendita::creaTestata() {
    Intestazione t = creaIntestazione("Intestazione Fattura");
    colonnaDocumento()->addWidget(t.box);
    // Two fields a row: more do not fit beside the docks on a laptop. The
    // heading memo stands on their right.
    auto* h = new QHBoxLayout;
    t.griglia->addLayout(h, 0, 0);
    auto* campi = new QWidget(t.box);
    auto* g = new QGridLayout(campi);
    g->setContentsMargins(0, 0, 0, 0);
    t.campi = GrigliaCampi(g, 2);
    const auto posa = t.posatore();
    const auto linea = t.fabbrica<QLineEdit>();
    const auto combo = t.fabbrica<QComboBox>();
    editAnno = linea("editAnno");
    legami_->decimale(editAnno, "anno", "0", posa("Anno", editAnno)).larghezzaCaratteri(6);
    editDataFattura = t.fabbrica<KvaEditData>()("editDataFattura");
    legami_->data(editDataFattura, "data_fattura", posa("Data Fattura", editDataFattura));
    editCliente = combo("editCliente");
    editCliente->setMinimumContentsLength(20);
    // What is laid in the grid is the wrapper with combo and button, so the caption's buddy is set
    // to the combo itself afterwards.
    posa("Cliente", conScorciatoia(campi, editCliente, btnShortCutCliente, "btnShortCutCliente", "TFormClienti",
                                   [this] { apriCliente(); }))
        ->setBuddy(editCliente);
    editContatto = linea("editContatto");
    // The model starts empty and caricaContatti refills it for each customer; that method casts it
    // back to QStringListModel, so the type must stay. The unfiltered mode lists all the contacts
    // whatever has been typed.
    editContatto->setCompleter(new QCompleter(new QStringListModel(editContatto), editContatto));
    editContatto->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    editContatto->completer()->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Twenty characters of a contact or a reference in sight leave the
    // customer's heading its width; a longer one scrolls in its field.
    legami_->testo(editContatto, "contatto", posa("Contatto", editContatto)).lunghezzaMassima(50).larghezzaCaratteri(20);
    editTerminiPagamento = combo("editTerminiPagamento");
    editModalitaPagamento = combo("editModalitaPagamento");
    editBancaAppoggio = combo("editBancaAppoggio");
    editBancaRiscossione = combo("editBancaRiscossione");
    posa("Termini Pagamento", editTerminiPagamento);
    posa("Modalità Pagamento", editModalitaPagamento);
    posa("Banca Appoggio", editBancaAppoggio);
    posa("Banca Riscossione", editBancaRiscossione);
    for (QComboBox* c : {editBancaAppoggio, editBancaRiscossione}) c->setMinimumContentsLength(25);
    // editBancaAppoggio is left out of these bindings because its list changes with the customer:
    // riempiBancheAppoggio fills it and bancaAppoggioScelta writes the choice to the header.
    // editCliente is handled by hand in the same way.
    legami_->lookup(editTerminiPagamento, "codice_termine_pagamento", listaTerminiPagamento());
    legami_->lookup(editModalitaPagamento, "codice_modalita_pagamento", modalita_);
    legami_->lookup(editBancaRiscossione, "id_banca_riscossione", nostreBanche_);
    for (const Spesa& spesa : Spese) {
        QLineEdit* e = this->*spesa.campo = linea(spesa.nome);
        // The function gives an empty text for an ordinary invoice and the reason for the lock
        // otherwise. It reads dati_.tipo when it is called, so the answer follows the invoice in
        // the window.
        legami_->decimale(e, spesa.colonna, spesa.maschera, posa(spesa.etichetta, e))
            .larghezzaCaratteri(10)
            .bloccato([this] {
                return dati_.tipo == fatture::TipoFattura::Ordinaria
                           ? QString()
                           : QStringLiteral("Spese e sconti si modificano solo nelle fatture ordinarie");
            });
    }
    labelTotaleScontoMagg = new QLabel(campi);
    labelTotaleScontoMagg->setObjectName("labelTotaleScontoMagg");
    posa("Totale Sconto/Magg", labelTotaleScontoMagg);
    ckScadenzeBloccate = new QCheckBox("Scadenze Bloccate", campi);
    ckScadenzeBloccate->setObjectName("ckScadenzeBloccate");
    legami_->booleano(ckScadenzeBloccate, "blocco_scadenze");
    t.campi.posaSenzaEtichetta(ckScadenzeBloccate);
    ckFatturaImmediata = new QCheckBox("Fattura Immediata", campi);
    ckFatturaImmediata->setObjectName("ckFatturaImmediata");
    legami_->booleano(ckFatturaImmediata, "immediata");
    t.campi.posaSenzaEtichetta(ckFatturaImmediata);
    editEsigibilitaIva = combo("editEsigibilitaIva");
    legami_->lookup(editEsigibilitaIva, "esigibilita_iva", esigibilita_, posa("Esigibilità IVA", editEsigibilitaIva));
    editRiferimentoEsigibilita = linea("editRiferimentoEsigibilita");
    legami_->testo(editRiferimentoEsigibilita, "riferimento_normativo_esigibilita_iva",
                   posa("Riferimenti", editRiferimentoEsigibilita))
        .lunghezzaMassima(100)
        .larghezzaCaratteri(20);
    // The deposit invoice's order: shown for a stored deposit invoice only.
    editOrdineAcconto = linea("editOrdineAcconto");
    editOrdineAcconto->setReadOnly(true);
    QWidget* ordine = conScorciatoia(campi, editOrdineAcconto, btnShortCutOrdine, "btnShortCutOrdine",
                                     "TFormOrdiniCliente", [this] { apriOrdine(); });
    // mostraTestata finds the wrapper and its caption by these two object names to show or hide
    // them together; a name changed here must be changed there.
    ordine->setObjectName("pnlOrdineAcconto");
    posa("Ordine Acconto", ordine)->setObjectName("labelOrdineAcconto");
    h->addWidget(campi, 3);
    memoIntestazione = new QPlainTextEdit(t.box);
    memoIntestazione->setObjectName("memoIntestazione");
    memoIntestazione->setMaximumHeight(110);
    // As wide as the customer's longest line, up to 32 characters; lines
    // longer still break between words, never inside one.
    memoIntestazione->setWordWrapMode(QTextOption::WordWrap);
    connect(memoIntestazione, &QPlainTextEdit::textChanged, this, [this] {
        const QFontMetrics& fm = memoIntestazione->fontMetrics();
        int riga = 0;
        int parola = 0;
        for (const QString& r : memoIntestazione->toPlainText().split('\n')) {
            riga = std::max(riga, fm.horizontalAdvance(r));
            for (const QString& p : r.split(' ', Qt::SkipEmptyParts)) parola = std::max(parola, fm.horizontalAdvance(p));
        }
        // The longest line counts up to 32 average characters, but never less than the longest
        // word. With characters 7 pixels wide, a line of 300 and a longest word of 90 give 224; a
        // word of 250 would give 250.
        const int testo = std::max(parola, std::min(riga, 32 * fm.averageCharWidth()));
        // The frame, the document's margin each side and the caret.
        const int margini =
            2 * (memoIntestazione->frameWidth() + int(std::ceil(memoIntestazione->document()->documentMargin()))) + 2;
        // An empty memo gives back its minimum width, so the heading of the customer before does
        // not keep the column wide.
        memoIntestazione->setMinimumWidth(testo > 0 ? testo + margini : 0);
    });
    h->addWidget(memoIntestazione, 1, Qt::AlignTop);
}

QWidget* TFormFattureVendita::conScorciatoia(QWidget* parent, QWidget* campo, TbtnShortCut*& bottone, const char* nome,
                                             const char* finestra, const std::function<void()>& apri) {
    // Adding the field to this layout moves it under the wrapper, which is why callers must place
    // the returned widget and not the field.
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(campo, 1);
    // The button is stored through the reference, so the caller's member is set here. The function
    // to run is captured by copy because it is needed long after this call has ended.
    bottone = new TbtnShortCut(w, campo, [this, apri](TbtnShortCut*) { eseguiProtetto(apri); });
    bottone->setObjectName(nome);
    // The button is hidden when the target window is not registered, so it cannot be pressed for a
    // window that does not exist.
    bottone->setVisible(registroFinestre().haFinestra(finestra));
    return w;
}

// Adds its page to pcFattura, which must therefore exist already; creaRighe calls it last, and
// that fixes the order of the pages: rows, accounts, transport.
void TFormFattureVendita::creaTrasporto() {
    auto* pagina = new QWidget(pcFattura);
    pagina->setObjectName("tsTrasporto");
    auto* v = new QVBoxLayout(pagina);
    gbTrasporto = new QGroupBox("Dati Trasporto Fattura Immediata", pagina);
    gbTrasporto->setObjectName("gbTrasporto");
    // Laid as the conditions panels lay theirs: each combo under its caption, bound to the header.
    const PannelloCondizioni trasporto{nullptr, gbTrasporto, new QFormLayout(gbTrasporto), legami_};
    const auto parole = [this](const QStringList& p) { return fatture::ListaParole(db(), p); };
    trasporto.lista("editTrasportoACura", "Trasporto a cura del", "trasporto_a_cura_del",
                    parole({"Mittente", "Destinatario", "Vettore"}));
    trasporto.lista("editCausaleTrasporto", "Causale Trasporto", "causale_trasporto", parole({"Vendita"}));
    trasporto.lista("editVettore", "Vettore", "codice_vettore", listaVettori());
    trasporto.lista("editAspettoBeni", "Aspetto Beni", "aspetto_beni",
                    parole({"Pallet", "Cartoni", "Buste", "Scatole", "A vista"}));
    trasporto.lista("editPorto", "Porto", "porto", parole({"Franco", "Assegnato"}));
    for (const auto& [nome, etichetta, colonna] :
         {std::tuple{"editNumeroColli", "Numero Colli", "numero_colli"},
          std::tuple{"editPeso", "Peso (Kg)", "peso_in_chilogrammi"}}) {
        auto* e = new QLineEdit(gbTrasporto);
        e->setObjectName(nome);
        auto* l = new QLabel(etichetta, gbTrasporto);
        trasporto.modulo->addRow(l, e);
        legami_->decimale(e, colonna, "0", l).larghezzaCaratteri(8);
    }
    v->addWidget(gbTrasporto);
    v->addStretch(1);
    pcFattura->addTab(pagina, "Dati Trasporto");
}

void TFormFattureVendita::creaRighe() {
    pcFattura = new QTabWidget(AreaGestione());
    pcFattura->setObjectName("pcFattura");
    auto* pagina = new QWidget(pcFattura);
    pagina->setObjectName("tsRighe");
    auto* h = new QHBoxLayout(pagina);
    gridRighe = new KvaGriglia(pagina, "gridRigheFatturaDBTableView1");
    // "Aggiungi" opens a new block; "Elimina Riga" and "Elimina Blocco" free what the lines took.
    FrameNavBarGrigliaRighe =
        creaBarraRighe(pagina, "FrameNavBarGrigliaRighe", gridRighe, "Righe Fattura",
                       [this] { FrameNavBarGrigliaRigheAggiungiClick(); },
                       [this] { FrameNavBarGrigliaRigheEliminaRigaClick(); });
    FrameNavBarGrigliaRighe->nbiElimina->setText("Elimina Riga");
    // The bar's first spare action becomes the second kind of deletion, so one bar offers both the
    // row and the whole block.
    QAction* blocco = FrameNavBarGrigliaRighe->nbiAusiliario[0];
    blocco->setText("Elimina Blocco");
    blocco->setVisible(true);
    connect(blocco, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { FrameNavBarGrigliaRigheEliminaBloccoClick(); }); });
    h->addWidget(FrameNavBarGrigliaRighe);
    h->addWidget(gridRighe, 1);
    pcFattura->addTab(pagina, "Righe Fattura");

    // The grid is tied to the address of dati_.righe. Code that assigns new rows to it must then
    // refresh the model, as caricaFattura does.
    collegaGriglia(gridRighe, &dati_.righe);
    const FormatoColonna prezzo{.valuta = true};
    // The lookup holds the same list object as ivaRighe_, so the reload in AggiornaDati reaches
    // the grid without building the column again.
    auto iva = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = ivaRighe_,
        .colonne = {{"codice_iva", "Codice"}, {"descrizione_iva", "Descrizione"}, {"iva", "% Iva"}}});
    std::vector<ColonnaGriglia> c = {
        {.campo = "numero_riga", .didascalia = "N.", .modificabile = false, .larghezza = 40},
        {.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 110},
        {.campo = "revisione_articolo", .didascalia = "Rev", .larghezza = 40, .lookup = revisioni_.lookup()},
        {.campo = "descrizione_riga", .didascalia = "Descrizione", .larghezza = 260},
        {.campo = "codice_unita_misura", .didascalia = "UM", .larghezza = 40},
        {.campo = "quantita", .didascalia = "Quantità", .larghezza = 70},
        {.campo = "prezzo", .didascalia = "Prezzo", .larghezza = 90, .formato = prezzo},
        {.campo = "sconto_1", .didascalia = "Sc.1", .larghezza = 45},
        {.campo = "sconto_2", .didascalia = "Sc.2", .larghezza = 45},
        {.campo = "sconto_3", .didascalia = "Sc.3", .larghezza = 45},
        {.campo = "sconto_4", .didascalia = "Sc.4", .larghezza = 45},
        {.campo = "iva", .didascalia = "Cod. Iva", .larghezza = 60, .lookup = iva},
        {.campo = "totale", .didascalia = "Totale", .modificabile = false, .larghezza = 90},
        {.campo = "totale_iva", .didascalia = "Imposta", .modificabile = false, .larghezza = 80},
        {.campo = "codice_bolla", .didascalia = "DDT", .modificabile = false, .larghezza = 70},
        {.campo = "data_bolla", .didascalia = "Data DDT", .modificabile = false, .larghezza = 80},
        {.campo = "id_ordine_cliente", .didascalia = "Ordine", .modificabile = false, .larghezza = 70},
        {.campo = "numero_riga_ordine", .didascalia = "Riga Ord.", .modificabile = false, .larghezza = 60},
    };
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaColonne(c);
    // The id is asked for when a row is added, not when the grid is built, so the row belongs to
    // the invoice then in the window.
    m->impostaNuovaRiga([this](RowSet& righe, int riga) { fatture::ValoriNuovaRiga(righe, riga, idDocumento()); });
    auto* vista = gridRighe->vista();
    // The two amounts are drawn from testoRiga instead of their cells. They follow quantity,
    // price, discounts and exemption at each repaint, with nothing to write back into the rows.
    vista->setItemDelegateForColumn(m->colonnaDi("totale"), new DelegatoCalcolato([this](int r) {
        return testoRiga(r, "totale");
    }, vista));
    vista->setItemDelegateForColumn(m->colonnaDi("totale_iva"), new DelegatoCalcolato([this](int r) {
        return testoRiga(r, "totale_iva");
    }, vista));
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { eseguiProtetto([this] { rigaModificata(); }); });
    // A new article code needs more than a recalculation: AggiungiRigaArticolo fills the row from
    // the article and then runs the common recalculation itself.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo == "codice_articolo")
            eseguiProtetto([&] { AggiungiRigaArticolo(riga, dati_.righe.at(riga, "codice_articolo").asString()); });
    });
    creaContabilita();
    creaTrasporto();
}

void TFormFattureVendita::creaContabilita() {
    auto* pagina = new QWidget(pcFattura);
    pagina->setObjectName("tsContabilita");
    auto* h = new QHBoxLayout(pagina);
    auto* split = new QSplitter(Qt::Horizontal, pagina);
    h->addWidget(split);
    gridRiepilogoIva = new KvaGriglia(split, "gridContabilitaDBTableView1");
    collegaGriglia(gridRiepilogoIva, &riepilogo_);
    const OpzioniColonna importo{.formato = {.decimali = 2}};
    grigliaSolaLettura(gridRiepilogoIva,
                       {colonnaGriglia("imponibile", "Imponibile", 90, importo), colonnaGriglia("iva", "Cod. Iva", 60),
                        colonnaGriglia("percentuale_iva", "% Iva", 50),
                        colonnaGriglia("imposta", "Imposta", 90, importo)});
    split->addWidget(gridRiepilogoIva);

    auto* scadenze = new QWidget(split);
    auto* hs = new QHBoxLayout(scadenze);
    hs->setContentsMargins(0, 0, 0, 0);
    FrameNavBarGrigliaScadenze = new TFrameNavBarGriglia(scadenze);
    FrameNavBarGrigliaScadenze->setObjectName("FrameNavBarGrigliaScadenze");
    gridScadenze = new KvaGriglia(scadenze, "gridScadenzeDBTableView1");
    hs->addWidget(FrameNavBarGrigliaScadenze);
    hs->addWidget(gridScadenze, 1);
    collegaGriglia(gridScadenze, &scadenze_);
    gridScadenze->modello()->impostaColonne({
        {.campo = "data_movimento", .didascalia = "Data Scadenza", .larghezza = 90},
        {.campo = "dare", .didascalia = "Importo Scadenza", .larghezza = 100, .formato = {.decimali = 2}},
        {.campo = "id_banca", .didascalia = "Banca Riscossione", .larghezza = 160},
    });
    auto* vista = gridScadenze->vista();
    // Index 2 is id_banca in the columns above: a column put in front of it must move this
    // delegate too. The cell holds the id and the delegate shows the bank's description.
    vista->setItemDelegateForColumn(2, new DelegatoCalcolato([this](int r) {
        const QVariant banca = scadenze_.value(r, "id_banca");
        return banca.isNull() ? QString() : nostreBanche_->descrizioneDi(banca);
    }, vista));
    // A due date typed by hand only marks the invoice as modified. A later change of the total
    // replaces it, unless blocco_scadenze is set.
    connect(gridScadenze->modello(), &KvaRowSetModel::datiModificati, this, [this] { scadenzeModificate(); });
    FrameNavBarGrigliaScadenze->ImpostaGriglia(gridScadenze);
    split->addWidget(scadenze);

    gridIncassi = new KvaGriglia(split, "gridIncassiDBTableView1");
    collegaGriglia(gridIncassi, &incassi_);
    grigliaSolaLettura(gridIncassi, {colonnaGriglia("data_movimento", "Data Incasso", 90),
                                     colonnaGriglia("avere", "Importo", 90, importo),
                                     colonnaGriglia("descrizione_movimento", "Descrizione", 200)});
    // The grid is hidden rather than left out when accounting is off, because loading and emptying
    // refresh its model in any case.
    gridIncassi->setVisible(ModuloPrincipale::ContabilitaAbilitata);
    split->addWidget(gridIncassi);
    pcFattura->addTab(pagina, "Contabilità e Scadenze");
}

void TFormFattureVendita::grigliaSolaLettura(KvaGriglia* g, const std::vector<ColonnaGriglia>& colonne) {
    g->modello()->impostaSolaLettura(true);
    g->modello()->impostaColonne(colonne);
}

void TFormFattureVendita::creaTotali() {
    auto* pannello = new QWidget(AreaGestione());
    // The constructor looks this panel up by name to add it below the pages.
    pannello->setObjectName("pnlTotali");
    auto* h = new QHBoxLayout(pannello);
    h->setContentsMargins(0, 0, 0, 0);
    auto etichetta = [&](const char* nome) {
        auto* l = new QLabel(pannello);
        l->setObjectName(nome);
        h->addWidget(l);
        return l;
    };
    labelTotaleRighe = etichetta("labelTotaleRighe");
    labelTotaleImponibile = etichetta("labelTotaleImponibile");
    labelTotaleImposta = etichetta("labelTotaleImposta");
    h->addStretch(1);
    h->addWidget(new QLabel("Totale Fattura", pannello));
    editTotaleFattura = new QLineEdit(pannello);
    editTotaleFattura->setObjectName("editTotaleFattura");
    editTotaleFattura->setReadOnly(true);
    editTotaleFattura->setAlignment(Qt::AlignRight);
    editTotaleFattura->setMaximumWidth(140);
    h->addWidget(editTotaleFattura);
}

void TFormFattureVendita::collegaCampi() {
    // Values that reach the fields while an invoice is loaded are not edits and must not mark it
    // as modified.
    connect(legami_, &LegameCampi::modificato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
    // Wraps a handler so that it does nothing while the invoice or its fields are being loaded,
    // and otherwise runs under eseguiProtetto. The function is captured by copy because the
    // wrapper outlives this method.
    auto protetto = [this](std::function<void()> f) {
        return [this, f] {
            if (!caricamento_ && !legami_->caricando()) eseguiProtetto(f);
        };
    };
    // A date can be confirmed by leaving the field or by picking it in the calendar. Both signals
    // may arrive for one change, and dataMostrata_ in DataFatturaConvalidata makes the second one
    // do nothing.
    connect(editDataFattura, &KvaEditData::editingFinished, this, protetto([this] { DataFatturaConvalidata(); }));
    connect(editDataFattura, &KvaEditData::dataScelta, this, protetto([this] { DataFatturaConvalidata(); }));
    connect(editTerminiPagamento, &QComboBox::activated, this, protetto([this] { TerminiOBancaConvalidati(); }));
    connect(editBancaRiscossione, &QComboBox::activated, this, protetto([this] { TerminiOBancaConvalidati(); }));
    connect(editModalitaPagamento, &QComboBox::activated, this, protetto([this] { ModalitaPagamentoConvalidata(); }));
    // Split payment changes what the due dates share.
    connect(editEsigibilitaIva, &QComboBox::activated, this, protetto([this] {
        // The invoice total does not move here, so AggiornaTotale would not notice anything. With
        // a taxable of 1000 and a VAT of 220 the due dates go from sharing 1220 to sharing 1000
        // when the split payment is chosen.
        if (scadenzeAutomatiche()) CalcolaScadenze();
    }));
    connect(editCliente, &QComboBox::activated, this, protetto([this] { clienteScelto(); }));
    connect(editBancaAppoggio, &QComboBox::activated, this, protetto([this] { bancaAppoggioScelta(); }));
    // Each handler keeps its own copy of the column name, since it runs long after the loop has
    // ended.
    for (const Spesa& spesa : Spese)
        connect(this->*spesa.campo, &QLineEdit::editingFinished, this,
                protetto([this, c = QString::fromLatin1(spesa.colonna)] { SpesaOScontoConvalidato(c); }));
}

void TFormFattureVendita::creaRegistro() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaFatture = aggiungiRegistro(
        "Registro Fatture Vendita", "dockRegistroFatture", "FrameRegistroSpallaFatture", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("id_fattura_vendita, numero_fattura, data_fattura, codice_soggetto, nome_soggetto,"
                    " fattura_acconto, fattura_interessi, imponibile, totale");
    r->ImpostaTabella("fatture_vendita JOIN clienti_fornitori USING (codice_soggetto)");
    r->ImpostaOrdinamento("data_fattura DESC, anno DESC, numero_fattura DESC");
    r->AggiungiColonna("id_fattura_vendita", "ID Fattura", true, false, 90);
    r->AggiungiColonna("numero_fattura", "N.Fatt.", false, true, 70);
    r->AggiungiColonna("data_fattura", "Data Fattura", false, true, 90);
    r->AggiungiColonna("codice_soggetto", "Codice Cliente", false, true, 130);
    r->AggiungiColonna("fattura_acconto", "Acc.", false, true, 50);
    r->AggiungiColonna("fattura_interessi", "Int.", false, true, 50);
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->AggiungiFiltro("data_fattura", "Data Fattura");
    r->AggiungiFiltro("numero_fattura", "Numero Fattura");
    AssociatedRegistroPrincipale = r;
    // Index 2 selects "Tutte". The call also opens the register, so it must follow the setup of
    // table, columns and filters.
    SelezionaTipologia(2);
}

// Gives each action the same path to its work, through eseguiProtetto, as the fields and grids
// use. The window is the parent and so owns the action.
QAction* TFormFattureVendita::azione(const char* nome, const QString& testo, const std::function<void()>& esegui) {
    auto* a = new QAction(testo, this);
    a->setObjectName(nome);
    connect(a, &QAction::triggered, this, [this, esegui] { eseguiProtetto(esegui); });
    return a;
}

void TFormFattureVendita::creaAzioni() {
    menuStampa = new QMenu("Stampa", this);
    menuStampa->setObjectName("menuStampa");
    actStampaSingola = azione("btnStampaSingola", "Stampa singola fattura", [this] { btnStampaSingolaClick(); });
    actStampaElenco = azione("btnStampaElenco", "Stampa elenco fatture", [this] { btnStampaElencoClick(); });
    menuStampa->addActions({actStampaSingola, actStampaElenco});
    btnStampa->setMenu(menuStampa);
    btnStampa->setPopupMode(QToolButton::InstantPopup);
    actInviaEmail = azione("btnInviaEmail", "Invia x e-mail", [this] { btnInviaEmailClick(); });
    actCreaFatturaElettronica =
        azione("btnCreaFatturaElettronica", "Crea Fattura Elettronica", [this] { btnCreaFatturaElettronicaClick(); });
    barraGestione->insertAction(actAnnulla, actInviaEmail);
    barraGestione->insertAction(actAnnulla, actCreaFatturaElettronica);
    barraGestione->insertSeparator(actAnnulla);
}

// ---- showing ------------------------------------------------------------------------------

void TFormFattureVendita::SelezionaTipologia(int indice) {
    // One condition for each entry of editTipologia, in the same order: collected, to collect,
    // all. "0 = 0" is true for every row. The combo's entries and this array must be changed
    // together.
    static const SqlLetterale condizioni[] = {"fattura_incassata = true", "fattura_incassata = false", "0 = 0"};
    if (indice < 0 || indice > 2) return;
    editTipologia->setCurrentIndex(indice);
    FrameRegistroSpallaFatture->ImpostaCondizioneFissa(condizioni[indice]);
    FrameRegistroSpallaFatture->Apri();
}

// The copy emptied: no lines, due dates, summary or collections, no totals.
void TFormFattureVendita::azzera() {
    dati_ = fatture::DatiFattura{};
    // Reading the rows of the provisional key gives a set that has its columns but no lines, so
    // the grid and the new-row defaults still find the fields they need.
    dati_.righe = fatture::CaricaRigheFattura(db(), ChiaveProvvisoria.toInt());
    scadenze_ = fatture::RigheScadenze(db(), {});
    riepilogo_ = fatture::RigheRiepilogo({});
    incassi_ = RowSet();
    totaleRighe_ = totaleImponibile_ = totaleImposta_ = totaleFattura_ = Decimal(0);
    clienteEsente_ = clienteConCodiceEsenzione_ = false;
}

void TFormFattureVendita::svuota() {
    azzera();
    banche_ = RowSet();
    daAggiungere_ = RowSet();   // the last drop belongs to the invoice it filled
    // Follows the emptying of the copy and of the two row sets above, because the widgets are
    // filled from them.
    mostraDocumento();
    ImpostaSolaLettura(true);
    actModifica->setEnabled(false);
    setWindowTitle(titoloFattura());
}

// With a header the number is added to the title, as in "Fattura Vendita n.12"; without one the
// plain title of the window is used.
QString TFormFattureVendita::titoloFattura() const {
    return conTestata() ? documento().titoloSalvato + dati_.testata.at(0, "numero_fattura").asString()
                        : documento().titolo;
}

// The copy as a blank or new invoice holds it: nothing sent, no heading yet.
void TFormFattureVendita::mostraDocumento() {
    // The row sets were assigned without going through the models, so the grids must be told to
    // read them again.
    for (KvaGriglia* g : {gridRighe, gridRiepilogoIva, gridScadenze, gridIncassi}) g->modello()->aggiorna();
    mostraFE(QVariant());
    mostraTestata();
    riempiBancheAppoggio();
    memoIntestazione->clear();
    mostraTotali();
}

void TFormFattureVendita::mostraTestata() {
    legami_->impostaRowSet(&dati_.testata);
    legami_->carica();
    // Filling the combo again is slow with many customers, so it is done only when the number of
    // entries differs; otherwise it is enough to select the current one. AggiornaDati calls
    // riempiClienti directly, which covers names changed with an equal count.
    if (editCliente->count() != clienti_->count()) riempiClienti();
    else mostraCliente();
    const bool acconto = conTestata() && dati_.tipo == fatture::TipoFattura::Acconto;
    editOrdineAcconto->setText(acconto ? dati_.testata.at(0, "rif_ordine_x_anticipo").asString() : QString());
    for (const char* nome : {"pnlOrdineAcconto", "labelOrdineAcconto"})
        if (auto* w = findChild<QWidget*>(nome)) w->setVisible(acconto);
    mostraInvioEmail();
}

void TFormFattureVendita::mostraInvioEmail() {
    ckInviataEmail->setChecked(conTestata() && dati_.testata.at(0, "invio_email").asBoolean());
    editDataInvioEmail->setText(conTestata() ? dati_.testata.at(0, "data_invio_email").asDate().toString("dd/MM/yyyy")
                                             : QString());
}

void TFormFattureVendita::riempiClienti() {
    // Clearing and filling move the current entry several times; the signals are held back until
    // the right customer is selected.
    const QSignalBlocker blocco(editCliente);
    editCliente->clear();
    for (int i = 0; i < clienti_->count(); ++i) editCliente->addItem(clienti_->descrizione(i), clienti_->codice(i));
    mostraCliente();
}

void TFormFattureVendita::mostraCliente() {
    const QSignalBlocker blocco(editCliente);
    const QString codice = codiceCliente();
    // findData also gives -1 for a code that is not in the list: the combo then shows nothing
    // while the header keeps its customer.
    editCliente->setCurrentIndex(codice.isEmpty() ? -1 : editCliente->findData(codice));
}

void TFormFattureVendita::riempiBancheAppoggio() {
    // The banks are read for the header as it stands, so a new customer code must be written to it
    // before this call, as ImpostaCliente does.
    banche_ = fatture::BancheAppoggio(db(), dati_.testata);
    const QSignalBlocker blocco(editBancaAppoggio);
    editBancaAppoggio->clear();
    for (int i = 0; i < banche_.rowCount(); ++i)
        editBancaAppoggio->addItem(banche_.at(i, "banca").asString(), banche_.at(i, "id_banca").asInteger());
    const QVariant banca = conTestata() ? dati_.testata.value(0, "id_banca") : QVariant();
    // A stored bank that is not among those listed leaves the combo empty and the header
    // untouched.
    editBancaAppoggio->setCurrentIndex(banca.isNull() ? -1 : editBancaAppoggio->findData(Campo(banca).asInteger()));
}

void TFormFattureVendita::caricaContatti(const QString& codice) {
    // The rows are kept as well as their names, because ImpostaCliente takes the first one as the
    // invoice's contact.
    contatti_ = codice.isEmpty() ? RowSet() : fatture::ContattiFatture(db(), codice);
    QStringList nomi;
    for (int i = 0; i < contatti_.rowCount(); ++i) nomi << contatti_.at(i, "contatto").asString();
    static_cast<QStringListModel*>(editContatto->completer()->model())->setStringList(nomi);
}

void TFormFattureVendita::mostraFE(const QVariant& id) {
    // A null id clears both labels without a query; that is how a blank or new invoice is shown.
    const RowSet fe = id.isNull() ? RowSet() : fatture::UltimaCreazioneFE(db(), id);
    labelUltimaCreazioneFE->setText(
        fe.isEmpty() ? QString() : fe.at(0, "data_ora_creazione").asDateTime().toString("dd/MM/yyyy hh:mm"));
    labelProgressivoInvio->setText(fe.isEmpty() ? QString() : fe.at(0, "datitrasmissione_progressivoinvio").asString());
}

QString TFormFattureVendita::testoRiga(int riga, const QString& campo) const {
    if (riga < 0 || riga >= dati_.righe.rowCount()) return {};
    // Worked out from the row in memory at each call. A row without a total gives an empty text,
    // not 0.00. The tax uses the same codes and exemption flag that CalcolaRiepilogoIva passes on,
    // so cells and summary follow the same conditions.
    const fatture::RigaImporto importo = fatture::RigaImportoDa(dati_.righe, riga);
    const auto totale = fatture::TotaleRiga(importo);
    if (!totale) return {};
    if (campo == "totale") return fattureVenditaImporto(*totale);
    return fattureVenditaImporto(fatture::ImpostaRiga(*totale, importo.iva.trimmed(), codici_, clienteEsente_));
}

void TFormFattureVendita::mostraTotali() {
    labelTotaleRighe->setText("Totale Righe: " + fattureVenditaImporto(totaleRighe_));
    labelTotaleImponibile->setText("Totale Imponibile: " + fattureVenditaImporto(totaleImponibile_));
    labelTotaleImposta->setText("Totale Imposta: " + fattureVenditaImporto(totaleImposta_));
    editTotaleFattura->setText(fattureVenditaImporto(totaleFattura_));
    const Decimal sconto =
        conTestata() ? fatture::TotaleScontoMaggiorazione(
                           dati_.testata.at(0, "sc_maggior_percentuale_su_totale").asDecimal(),
                           dati_.testata.at(0, "sc_maggior_valuta_su_totale").asDecimal(), totaleRighe_)
                     : Decimal(0);
    labelTotaleScontoMagg->setText(fattureVenditaImporto(sconto));
}

// ---- read only and editing -------------------------------------------------------------

void TFormFattureVendita::ImpostaSolaLettura(bool SolaLettura) {
    // Kept besides being applied to the widgets, because scadenzeAutomatiche and the handlers of
    // terms and expenses test it before changing anything.
    solaLettura_ = SolaLettura;
    legami_->impostaSolaLettura(SolaLettura);
    // The locks that depend on the invoice type are worked out again after the general switch, so
    // a deposit invoice opened for editing still has its expenses locked.
    legami_->aggiornaBlocchi();
    // The customer and the supporting bank are not bound through legami_, so they have to be
    // switched by hand here and below.
    editCliente->setEnabled(!SolaLettura);
    // The field may not have been created yet: the constructor already comes through here by way
    // of svuota.
    if (editFatturaXInteressi) editFatturaXInteressi->setEnabled(!SolaLettura);
    editBancaAppoggio->setEnabled(!SolaLettura);
    for (KvaGriglia* g : {gridRighe, gridScadenze}) g->modello()->impostaSolaLettura(SolaLettura);
    for (TFrameNavBarGriglia* b : {FrameNavBarGrigliaRighe, FrameNavBarGrigliaScadenze}) {
        b->nbiAggiungi->setVisible(!SolaLettura);
        b->nbiElimina->setVisible(!SolaLettura);
    }
}

void TFormFattureVendita::actModificaExecute() {
    // Loading leaves a stored invoice read only and this action opens it. A new invoice is already
    // open for writing, so the action does nothing there.
    if (!conTestata() || nuovaFattura_) return;
    actAnnulla->setEnabled(true);
    ImpostaSolaLettura(false);
    actNuovo->setEnabled(false);
    actModifica->setEnabled(false);
    FiltraPannelliPerCliente();
}

void TFormFattureVendita::RinumeraRighe() {
    fatture::RinumeraRighe(dati_.righe);
    gridRighe->modello()->rigaCambiata();
}

void TFormFattureVendita::AggiungiRigaArticolo(int riga, const QString& codiceArticolo) {
    // conCliente stands last because it shows a message when the customer is missing; the silent
    // reasons to stop must be ruled out before it.
    if (!conTestata() || riga < 0 || riga >= dati_.righe.rowCount() || codiceArticolo.isEmpty() || !conCliente())
        return;
    // The exemption is read again first, since codiceEsenzioneRighe, passed just below, is built
    // from the three members this call sets.
    CaricaEsenzioniCliente();
    fatture::ImpostaRigaArticolo(db(), dati_.righe, riga, codiceArticolo, codiceCliente(), codiceEsenzioneRighe(),
                                 dati_.testata.at(0, "data_fattura").asDate());
    CaricaRevisioniArticolo(riga);
    gridRighe->modello()->rigaCambiata(riga);
    rigaModificata();
}

bool TFormFattureVendita::conCliente() const {
    if (!codiceCliente().isEmpty()) return true;
    Dlg::MessaggioDlg("Attenzione Inserire il Codice Cliente", Dlg::TipoInformazione, Dlg::Ok);
    return false;
}

void TFormFattureVendita::CaricaRevisioniArticolo(int riga) {
    if (riga >= 0 && riga < dati_.righe.rowCount())
        revisioni_.carica(Campo(dati_.righe.value(riga, "codice_articolo")).asString());
}

void TFormFattureVendita::rigaModificata() {
    // The common end of every change to the rows: mark the invoice, renumber, then recalculate,
    // which may go on to the due dates. While loading, the rows are as stored and none of this
    // must run.
    if (caricamento_) return;
    ImpostaDatiModificati();
    RinumeraRighe();
    CalcolaRiepilogoIva();
}

void TFormFattureVendita::scadenzeModificate() {
    if (!caricamento_) ImpostaDatiModificati();
}

// ---- customer -----------------------------------------------------------------------------

void TFormFattureVendita::ImpostaCliente(const QString& CodiceCliente) {
    // Both checks come before the first write: an unknown customer or one refused for its tax data
    // ends in an exception with the header still unchanged.
    const RowSet c = fatture::LeggiClienteFattura(db(), CodiceCliente);
    if (c.isEmpty()) throw EKvaValidation("Errore: Cliente " + CodiceCliente + " inesistente");
    fatture::VerificaDatiFiscaliCliente(c.value(0, "prefisso_piva"), c.value(0, "partita_iva"),
                                        c.value(0, "codice_fiscale"), c.at(0, "persona_fisica").asBoolean());
    if (!conTestata()) return;
    memoIntestazione->setPlainText(fatture::IntestazioneCliente(c));
    const QVariant modalita = c.value(0, "codice_modalita_pagamento");
    // The customer's payment method replaces the invoice's only if it is in the list; otherwise
    // the one already there stays.
    if (!modalita.isNull() && modalita_->indiceDi(modalita) >= 0)
        dati_.testata.setValue(0, "codice_modalita_pagamento", modalita);
    dati_.testata.setValue(0, "codice_soggetto", CodiceCliente);
    caricaContatti(CodiceCliente);
    // The first contact of the new customer takes the place of the old one; with no contacts the
    // field becomes empty, so no name of another customer remains.
    dati_.testata.setValue(0, "contatto", contatti_.isEmpty() ? QString("") : contatti_.at(0, "contatto").asString());
    // The values above went straight into the row set, so the bound fields have to be loaded
    // again. The combo of the customer and that of its banks are not bound and follow on their
    // own.
    legami_->carica();
    mostraCliente();
    riempiBancheAppoggio();
    ImpostaDatiModificati();
}

void TFormFattureVendita::cambiaCliente(const QString& codice) {
    // Does the same change as clienteScelto but stops after the exemptions: recalculating the
    // totals and filtering the panels is left to the caller.
    if (codice == codiceCliente()) return;
    ImpostaCliente(codice);
    CaricaEsenzioniCliente();
}

void TFormFattureVendita::clienteScelto() {
    const QString codice = editCliente->currentData().toString();
    // Choosing the same customer again must do nothing, since ImpostaCliente would put back the
    // default payment method and contact over what the user has entered.
    if (!conTestata() || codice.isEmpty() || codice == codiceCliente()) return;
    // A refused customer is not applied: the combo shows the invoice's again.
    auto ripristina = qScopeGuard([this] { mostraCliente(); });
    // The guard above also runs after a success, where it only selects the new customer. The
    // exemptions must be loaded before the recalculation, which uses them for the tax.
    ImpostaCliente(codice);
    CaricaEsenzioniCliente();
    ricalcolaDopoSpese();
    FiltraPannelliPerCliente();
}

void TFormFattureVendita::CaricaEsenzioniCliente() {
    const QString codice = codiceCliente();
    const RowSet c = codice.isEmpty() ? RowSet() : fatture::LeggiClienteFattura(db(), codice);
    const fatture::EsenzioneCliente e = fatture::EsenzioneDi(c);
    // Two different answers are kept: whether the customer is exempt on the invoice date, and
    // whether it has an exemption code at all. Without a customer both are worked out from an
    // empty row set.
    clienteEsente_ = fatture::ClienteEsente(e, conTestata() ? dati_.testata.at(0, "data_fattura").asDate() : QDate());
    clienteConCodiceEsenzione_ = fatture::ClienteConCodiceEsenzione(e);
    codiceEsenzione_ = e.codiceEsenzione;
}

QString TFormFattureVendita::codiceEsenzioneRighe() const {
    // Either answer is enough for the rows to take the customer's code; with neither they get an
    // empty one.
    return clienteEsente_ || clienteConCodiceEsenzione_ ? codiceEsenzione_ : QString();
}

void TFormFattureVendita::bancaAppoggioScelta() {
    if (!conTestata()) return;
    const QVariant banca = editBancaAppoggio->currentData();
    // With nothing selected the combo gives an invalid value, which is written to the header as
    // null.
    dati_.testata.setValue(0, "id_banca", banca.isValid() ? banca : QVariant());
    ImpostaDatiModificati();
}

void TFormFattureVendita::apriCliente() {
    const QString codice = codiceCliente();
    if (codice.isEmpty()) return;
    // The cast gives null if no window was opened or if it is of another kind, and then there is
    // nothing to position.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormClienti", this)))
        f->PosizionaSuRecord("codice_soggetto", codice, 1);
}

void TFormFattureVendita::apriOrdine() {
    const QString ordine = editOrdineAcconto->text().trimmed();
    if (ordine.isEmpty()) return;
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormOrdiniCliente", this)))
        f->PosizionaSuRecord("id_ordine_cliente", ordine.toInt(), 2);
}

// ---- totals, summary and due dates -------------------------------------------------------

std::array<Decimal, 6> TFormFattureVendita::valoriSpese() const {
    std::array<Decimal, 6> v{};
    // The values follow the order of Spese. Without a header the loop does not start and the array
    // keeps its defaults, so two readings of a blank invoice compare as equal.
    for (size_t i = 0; i < v.size() && conTestata(); ++i) v[i] = dati_.testata.at(0, Spese[i].colonna).asDecimal();
    return v;
}

void TFormFattureVendita::CalcolaRiepilogoIva() {
    if (!conTestata()) return;
    // The code in force and the exemption are put into dati_ first, because the input of the
    // calculation is taken from there.
    dati_.codiceIvaCorrente = codiceIvaCorrente();
    dati_.clienteEsente = clienteEsente_;
    const fatture::Riepilogo r = fatture::CalcolaRiepilogoIva(fatture::DatiRiepilogoDi(dati_), codici_);
    riepilogo_ = fatture::RigheRiepilogo(r);
    gridRiepilogoIva->modello()->aggiorna();
    totaleRighe_ = r.totaleRighe;
    totaleImponibile_ = r.totaleImponibile;
    totaleImposta_ = r.totaleImposta;
    // Remembers the expenses this summary was made with; SpesaOScontoConvalidato compares against
    // them to recognise a field that was left without a change.
    speseMostrate_ = valoriSpese();
    AggiornaTotale();
}

void TFormFattureVendita::AggiornaTotale() {
    const Decimal totale = RoundTo2Decimals(totaleImponibile_ + totaleImposta_);
    // Due dates are replaced only when the total has really moved. With 100.00 of taxable and
    // 22.00 of tax the total is 122.00; editing a description gives 122.00 again, and due dates
    // adjusted by hand survive. The comparison must come before the old total is overwritten.
    const bool cambiato = !(totale == totaleFattura_);
    totaleFattura_ = totale;
    mostraTotali();
    if (cambiato && scadenzeAutomatiche()) CalcolaScadenze();
}

bool TFormFattureVendita::scadenzeAutomatiche() const {
    // Due dates may be replaced only on an invoice open for editing, with at least one row and not
    // frozen. During a load the stored ones are about to be read, and an invoice that is only
    // shown must not change.
    return conTestata() && !caricamento_ && !solaLettura_ && dati_.righe.rowCount() > 0 &&
           !dati_.testata.at(0, "blocco_scadenze").asBoolean();
}

void TFormFattureVendita::RicalcolaTotale() {
    if (conTestata() && dati_.righe.rowCount() > 0) AggiornaTotale();
}

void TFormFattureVendita::CalcolaScadenze() {
    if (!conTestata()) return;
    fatture::DatiScadenze dati = fatture::DatiScadenzeFattura(db(), dati_.testata, dati_.righe, dati_.tipo,
                                                               totaleFattura_, ConnessionePrincipale().oggi());
    // Uses the tax total in memory, so CalcolaRiepilogoIva must have run on the current rows.
    fatture::ImpostaScissionePagamenti(dati, dati_.testata.value(0, "esigibilita_iva"), totaleImposta_);
    const auto nuove = fatture::CalcolaScadenze(dati);
    // No result means that the due dates stay as they are, which is different from an empty list
    // that would clear them.
    if (!nuove) return;
    scadenze_ = fatture::RigheScadenze(db(), *nuove);
    gridScadenze->modello()->aggiorna();
}

void TFormFattureVendita::ricalcolaDopoSpese() {
    // Already updates the total by itself; the second call then finds it unchanged, so the due
    // dates are not worked out twice.
    CalcolaRiepilogoIva();
    RicalcolaTotale();
}

void TFormFattureVendita::DataFatturaConvalidata() {
    if (!conTestata() || caricamento_) return;
    const QDate data = dati_.testata.at(0, "data_fattura").asDate();
    // Leaving the field with the same date must change nothing, or due dates edited by hand would
    // be replaced just by passing through it.
    if (data == dataMostrata_) return;
    dataMostrata_ = data;
    // Called directly because a new date can leave the total as it was, and AggiornaTotale alone
    // would then keep the old due dates.
    CalcolaScadenze();
    // The exemption and the code in force depend on the date: the summary follows.
    CaricaEsenzioniCliente();
    ricalcolaDopoSpese();
}

void TFormFattureVendita::TerminiOBancaConvalidati() {
    if (!conTestata() || caricamento_ || solaLettura_) return;
    const QVariant modalita = dati_.testata.value(0, "codice_modalita_pagamento");
    // On an ordinary invoice with a payment method the collection expenses are set afresh from
    // terms and method, replacing a value typed before. Other types have these fields locked, so
    // they are not touched.
    if (dati_.tipo == fatture::TipoFattura::Ordinaria && !Campo(modalita).asString().isEmpty()) {
        dati_.testata.setValue(0, "spese_incasso",
                               QVariant::fromValue(fatture::SpeseIncassoDi(
                                   db(), dati_.testata.value(0, "codice_termine_pagamento"), modalita)));
        legami_->carica();
        ricalcolaDopoSpese();
    }
    // Needed even if the expenses left the total as it was: the terms themselves may have changed
    // the dates.
    if (scadenzeAutomatiche()) CalcolaScadenze();
}

void TFormFattureVendita::SpesaOScontoConvalidato(const QString& colonna) {
    if (!conTestata() || caricamento_ || solaLettura_) return;
    // Besides saving work, this keeps the conversion below from being applied twice. The
    // recalculation records the converted amount as the new reference, so leaving the field again
    // without a change stops here.
    if (valoriSpese() == speseMostrate_) return;
    const QVariant modalita = dati_.testata.value(0, "codice_modalita_pagamento");
    const QVariant termine = dati_.testata.value(0, "codice_termine_pagamento");
    // The collection expenses are typed per instalment.
    if (colonna == QLatin1String("spese_incasso") && !Campo(modalita).asString().isEmpty() &&
        !Campo(termine).asString().isEmpty()) {
        dati_.testata.setValue(0, "spese_incasso",
                               QVariant::fromValue(fatture::SpeseIncassoPerRate(
                                   db(), termine, dati_.testata.at(0, "spese_incasso").asDecimal())));
        legami_->carica();
    }
    ricalcolaDopoSpese();
}

// ---- the form protocol ---------------------------------------------------------------------

void TFormFattureVendita::caricaFattura(const QVariant& id) {
    caricamento_ = true;
    // The flag is lowered on every way out, the early return and exceptions included; left raised,
    // it would silence the handlers for good.
    auto fine = qScopeGuard([this] { caricamento_ = false; });
    dati_ = fatture::DatiFattura{};
    // The version before the data: a change committed in between makes this copy stale, never hidden.
    dati_.versione = fatture::TipoFatturaVendita.leggiVersione(db(), id);
    dati_.testata = fatture::LeggiTestataFattura(db(), id);
    // No header was found for the id: the window goes back to blank instead of showing parts of
    // two invoices.
    if (!conTestata()) {
        svuota();
        return;
    }
    dati_.tipo = fatture::TipoDi(dati_.testata);
    nuovaFattura_ = false;
    // Comes after the type is set, because the locks on the expenses are worked out from it.
    ImpostaSolaLettura(true);
    riempiBancheAppoggio();
    mostraFE(id);
    mostraTestata();
    const QString cliente = codiceCliente();
    memoIntestazione->setPlainText(
        cliente.isEmpty() ? QString()
                          : fatture::IntestazioneFatturaCaricata(fatture::LeggiClienteFattura(db(), cliente)));
    setWindowTitle(titoloFattura());
    caricaContatti(cliente);
    // Has to come after the header, which gives customer and date, and before the recalculation,
    // which needs the exemption.
    CaricaEsenzioniCliente();
    dati_.righe = fatture::CaricaRigheFattura(db(), id);
    fatture::AssegnaBlocchi(dati_.righe);
    gridRighe->modello()->aggiorna();
    aggiornaTrascinati();
    // Taken as the reference date, so that leaving the field for the first time is not mistaken
    // for a change.
    dataMostrata_ = dati_.testata.at(0, "data_fattura").asDate();
    // The total usually differs from that of the invoice shown before, but with the loading flag
    // up the due dates are not recalculated. The stored ones are read just after this.
    ricalcolaDopoSpese();
    scadenze_ = fatture::RigheScadenze(db(), fatture::LeggiScadenze(db(), Campo(id).asInteger()));
    gridScadenze->modello()->aggiorna();
    incassi_ = ModuloPrincipale::ContabilitaAbilitata ? fatture::LeggiIncassi(db(), Campo(id).asInteger()) : RowSet();
    gridIncassi->modello()->aggiorna();
}

void TFormFattureVendita::caricaDocumento(const QVariant& id) {
    caricaFattura(id);
    actSalva->setVisible(true);
}

// Editing is offered only if a header was really read; caricaFattura may have left the window
// blank.
void TFormFattureVendita::documentoCaricato(const QVariant&) { actModifica->setEnabled(conTestata()); }

void TFormFattureVendita::disegnaNuovo() {
    caricamento_ = true;
    auto fine = qScopeGuard([this] { caricamento_ = false; });
    const int anno = fatture::AnnoNuovaFattura(db(), ConnessionePrincipale().oggi());
    // Only a preview of the number, used to fill the header and title while the invoice is being
    // written.
    const int numero = fatture::NumeroAnteprima(db(), anno);
    // Must come before the header is made, because it replaces the whole of dati_.
    azzera();
    dati_.testata = fatture::NuovaTestataFattura(db(), anno, numero, ConnessionePrincipale().adesso());
    nuovaFattura_ = true;
    caricaContatti(QString());
    // Sets the reference values for a new invoice, so that the first expense typed is seen as a
    // change.
    speseMostrate_ = valoriSpese();
    dataMostrata_ = dati_.testata.at(0, "data_fattura").asDate();
}

void TFormFattureVendita::mostraNuovo() {
    caricamento_ = true;
    auto fine = qScopeGuard([this] { caricamento_ = false; });
    // Shows the copy prepared by disegnaNuovo, and only then opens it for writing. The loading
    // flag keeps the filling of the fields from counting as edits.
    mostraDocumento();
    ImpostaSolaLettura(false);
    pcFattura->setCurrentIndex(0);
    actModifica->setEnabled(false);
    ImpostaPeriodiPredefiniti();
    ApriPannelliDaFatturare();
}

// No header, nothing to write: the save stops without a word.
void TFormFattureVendita::preparaSalvataggio() {
    if (!conTestata()) throw EAnnullaSilenzioso();
    // The due dates are edited in a row set of their own, so they are copied into dati_ only now.
    // Exemption and code in force are renewed too, so checks and writing work on the current
    // values.
    dati_.scadenze = fatture::ScadenzeDa(scadenze_);
    dati_.clienteEsente = clienteEsente_;
    dati_.codiceIvaCorrente = codiceIvaCorrente();
    // The texts returned are warnings: each one is shown and the save then goes on.
    for (const QString& avviso : fatture::VerificaFattura(dati_, codici_))
        Dlg::MessaggioDlg(avviso, Dlg::TipoAttenzione, Dlg::Ok);
}

QVariant TFormFattureVendita::scriviDocumento(const DocumentoBloccato& fattura) {
    // Writes the same dati_ that preparaSalvataggio has completed and checked, so no value may be
    // taken from the widgets at this point.
    return fatture::ScriviFattura(fattura, dati_, codici_);
}

bool TFormFattureVendita::documentoNuovo() const { return dati_.nuova(); }

void TFormFattureVendita::DopoSalvataggio(const QVariant& id, bool) {
    nuovaFattura_ = false;
    SetDatiModificati(false);
    SetStato(fgIniziale);
    // The register is released and moved to the saved invoice, which is looked up by its id in the
    // reloaded rows.
    if (FrameRegistroSpallaFatture) {
        FrameRegistroSpallaFatture->Abilita(true);
        FrameRegistroSpallaFatture->RicaricaEPosiziona("id_fattura_vendita", id);
    }
    // The registry's "Tipologia" may leave the invoice out: it is shown all the same.
    if (!valori::uguali(idDocumento(), id)) ApriPerModifica({id});
}

// The copy is emptied first: the registry's current invoice is read again.
void TFormFattureVendita::modificheAnnullate() {
    nuovaFattura_ = false;
    svuota();
}

// Undoes what actModificaExecute did when it disabled the creation of a new invoice during
// editing.
void TFormFattureVendita::dopoAnnullamento() { actNuovo->setEnabled(true); }

void TFormFattureVendita::actAnnullaExecute() {
    TFormDocumento::actAnnullaExecute();
    // Decided after the base class has cancelled, since only then is it known whether an invoice
    // is in the window again.
    actModifica->setEnabled(conTestata());
}

bool TFormFattureVendita::eliminazioneConfermata(const QVariant& id) {
    // A new invoice is not stored yet, so there is nothing to delete, and the confirmation of the
    // base class is not even asked.
    return !nuovaFattura_ && TFormDocumento::eliminazioneConfermata(id);
}

void TFormFattureVendita::eliminaDocumento(const DocumentoBloccato& documento) { fatture::EliminaFattura(documento); }

// The version that caricaFattura read before the data, that is, the state this copy was made from.
QVariant TFormFattureVendita::versioneLetta() const { return dati_.versione; }

void TFormFattureVendita::documentoEliminato() {
    // The deleted invoice leaves the window first; the register then loads whichever record is
    // current.
    svuota();
    TFormDocumento::documentoEliminato();
    RicaricaRecordCorrente();
    SetStato(fgIniziale);
}

// The bar's "Stampa" opens its menu; the action itself (its shortcut) prints the invoice shown.
bool TFormFattureVendita::actStampaExecute() {
    btnStampaSingolaClick();
    return true;
}

bool TFormFattureVendita::salvataPrimaDi(const QString& domanda) {
    // An invoice without rows leads to the question even when nothing was modified.
    if (!DatiModificati() && dati_.righe.rowCount() > 0) return true;
    if (Dlg::MessaggioDlg(domanda, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi) return false;
    Salva();
    // If the modified mark is still there after the save, the save did not go through, and the
    // caller must not print or mail.
    return !DatiModificati();
}

void TFormFattureVendita::btnStampaSingolaClick() {
    if (!conTestata() || !salvataPrimaDi(DomandaSalvaPerStampa)) return;
    const QVariant id = idDocumento();
    // A provisional key means that the invoice has no stored record that the printing could read.
    if (gestione::eProvvisoria(id)) return;
    TMDStampaFatture stampa(db());
    // The same id at both ends makes the printing class open a preview instead of sending to the
    // printer.
    stampa.StampaFatture(this, Campo(id).asInteger(), Campo(id).asInteger());
}

void TFormFattureVendita::btnStampaElencoClick() {
    registroFinestre().apri("TFormStampaElencoFatture", this, Apertura::M);
}

void TFormFattureVendita::btnInviaEmailClick() {
    if (!conTestata() || !salvataPrimaDi(DomandaSalvaPerEmail)) return;
    const QVariant id = idDocumento();
    if (gestione::eProvvisoria(id)) return;
    const QString corpo = invioDocumenti::testo(db(), "FATTURE CLIENTI");
    const invioDocumenti::Indirizzo a = invioDocumenti::destinatario(db(), codiceCliente());
    const invioDocumenti::Indirizzo da = invioDocumenti::mittente(db());
    const QString numero = dati_.testata.at(0, "numero_fattura").asString();
    const QString allegato = QDir::temp().filePath("Fattura_n" + numero + ".pdf");
    TMDStampaFatture stampa(db());
    // A range of one id, so the bytes returned are those of this invoice. A failure here or in the
    // lines above leaves the method before anything is sent.
    scriviFile(allegato, stampa.EsportaFatturaPdf(Campo(id).asInteger(), Campo(id).asInteger()));
    std::optional<QString> errore;
    try {
        invioDocumenti::invia(a, da, QStringLiteral("Invio Fattura n°:") + numero, corpo, allegato);
        // Reached only if the sending raised no exception, so a failed mail leaves the invoice
        // unmarked. The header in memory then gets the same flag and date, and the window agrees
        // with the database without a reload.
        const QDate inviata = fatture::SegnaInviataEmail(db(), id, dati_.versione);
        dati_.testata.setValue(0, "invio_email", true);
        dati_.testata.setValue(0, "data_invio_email", inviata);
    } catch (const EKvaError& e) {
        errore = e.messaggio();
    } catch (const std::exception& e) {
        errore = QString::fromLocal8Bit(e.what());
    }
    // The fields are refreshed in both outcomes and before the message, which waits for the user.
    mostraInvioEmail();
    if (errore) Dlg::MessaggioDlg(invioDocumenti::ErroreInvio + *errore, Dlg::TipoErrore, Dlg::Ok);
}

// Always enabled: it works on the invoice as stored, whatever the window holds unsaved.
void TFormFattureVendita::btnCreaFatturaElettronicaClick() {
    const QVariant id = idDocumento();
    if (!conTestata() || gestione::eProvvisoria(id)) return;
    TMDStampaFatture stampa(db());
    fatturaElettronica::CreaFatturaElettronica(db(), stampa, Campo(id).asInteger());
    // Reads the latest creation again, so the two labels on top show the one just made.
    mostraFE(id);
}

void TFormFattureVendita::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    // The null test lets the state be set even when the register does not exist yet.
    const bool conRighe =
        FrameRegistroSpallaFatture && !FrameRegistroSpallaFatture->GetQueryRegistro().isEmpty();
    // In the initial state printing needs at least one invoice in the register; in the other
    // states it is enabled whatever the register holds.
    actStampaSingola->setEnabled(Value != fgIniziale || conRighe);
    // A new choice opens the register again, so it is allowed only while no invoice is being
    // edited.
    editTipologia->setEnabled(Value == fgIniziale);
}

void TFormFattureVendita::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    // The table of codes is held by value and has to be replaced, while the lists below are
    // reloaded in place, so the combos and grids that share them keep their objects.
    codici_ = fatture::TabellaCodiciIva::carica(db());
    ivaRighe_->ricarica();
    legami_->ricaricaListe();
    clienti_->ricarica();
    // Called without looking at the count, because a customer's name may have changed while their
    // number has not.
    riempiClienti();
    riempiBancheAppoggio();
}
