/*
 * Builds the customers window and moves one customer between the database and its widgets. The
 * working copy is dati_: the field bindings, the report grid and the frames for sites and bank
 * accounts edit its row sets directly, and the save parts registered in the constructor read the
 * same object. A record is loaded by leggiTestata or nuovaTestata and put on screen by
 * mostraTutto. Before code reads or reloads dati_, the editor in use has to be confirmed,
 * otherwise what is being typed is missed. Two side registers list the customers and the ordered
 * articles, the latter also as a source of rows dropped on the report grid.
 */
#include "masterdata/clienti/TFormClienti.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/PannelloAutoNascosto.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/soggetti/CampiSoggetto.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#if __has_include("masterdata/clienti/TFrameStatisticheCliente.h")
#include "masterdata/clienti/TFrameStatisticheCliente.h"
// The same macro guards the creation of the statistics frame and the cast in recordMostrato, so
// the window also builds without that header; the tab is then empty and frameStatistiche stays
// null.
#define KVA_STATISTICHE_CLIENTE 1
#endif

namespace campi = soggetti::campi;
using campi::campo;

namespace {

// The article of a report row, chosen among the articles it may name; the
// cell shows the code. A code already stored that the list lacks stays
// choosable, so opening the editor never changes it.
class ClientiDelegatoArticolo : public QStyledItemDelegate {
public:
    // The list is shared with the window, so a reload in AggiornaDati reaches the editors opened
    // afterwards without replacing the delegate.
    ClientiDelegatoArticolo(std::shared_ptr<ListaLookup> lista, QObject* parent)
        : QStyledItemDelegate(parent), lista_(std::move(lista)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        // The blank entry at index 0 lets the user clear the article, and it is where
        // setEditorData falls back for a row without a code.
        c->addItem(QString(), QVariant());
        for (int i = 0; i < lista_->count(); ++i)
            c->addItem(lista_->codice(i).toString() + QStringLiteral("  ") + lista_->descrizione(i), lista_->codice(i));
        return c;
    }
    // Searches by the stored value and not by the cell's text. With 40 articles the items are 0 to
    // 40, blank included; a stored code that is not among them is appended as 41 and selected. An
    // empty code adds nothing and ends on the blank entry.
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const QVariant codice = indice.data(KvaRowSetModel::RuoloValore);
        int i = c->findData(codice);
        if (i < 0 && !Campo(codice).asString().isEmpty()) {
            c->addItem(Campo(codice).asString(), codice);
            i = c->count() - 1;
        }
        c->setCurrentIndex(std::max(i, 0));
    }
    // Writes the item's data, which is the bare code; the visible text also carries the
    // description and would not be a valid article code.
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        modello->setData(indice, static_cast<QComboBox*>(editor)->currentData(), Qt::EditRole);
    }

private:
    std::shared_ptr<ListaLookup> lista_;
};

}  // namespace

// The order of the steps matters. The lists come first because the combos and the article delegate
// receive them while the pages are built, and the docks must exist before PannelloAutoNascosto is
// given their names. avviaSenzaRecord comes last, when the widgets that show a record are in
// place.
TFormClienti::TFormClienti(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_soggetto"), QStringLiteral("Clienti")) {
    setObjectName("TFormClienti");
    legami_ = new LegameCampi(this);
    frameStatistiche = nullptr;
    creaListe();

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    layout->addWidget(gbAnagrafica);
    creaPagine();
    layout->addWidget(schede, 1);
    // The parts take dati_ by reference, so they are registered once and each save works on the
    // values present at that moment. Loading another customer must therefore refill this object
    // and not put another in its place.
    clienti::aggiungiParti(Salvataggio(), dati_);
    // The version comes with the customer's row.
    dichiaraTipo(soggetti::TipoSoggetto, &dati_.versione);
    // Covers the fields bound through legami_. The report grid and the two frames are not bound
    // there, so they mark the record as changed through their own callbacks.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    creaAllegati();
    creaRegistro();
    creaArticoliOrdinati();
    PannelloAutoNascosto::Dichiara(this, {
        {"dockAllegati", Qt::RightDockWidgetArea},
        {"dockArticoliOrdinati", Qt::RightDockWidgetArea},
    });

    schede->setCurrentIndex(0);
    avviaSenzaRecord();
}

TFormClienti::~TFormClienti() {
    // The bindings and grids let go of dati_ before the base destroys them.
    legami_->impostaRowSet(nullptr);
    // The members of this class are destroyed before the child widgets, which go with the QWidget
    // base. Whatever holds a pointer or reference into dati_ must be released here, including what
    // a new page may add.
    gridReportArticoli->impostaRowSet(nullptr);
    frameSedi->scollega();
    frameBanche->scollega();
}

// ---- building ---------------------------------------------------------------------------

void TFormClienti::creaListe() {
    Connection& db = ConnessionePrincipale();
    codiciIva_ = ListaLookup::crea(db,
                                   "SELECT codice_iva, descrizione_iva, iva, esenzione, data_esenzione FROM codici_iva"
                                   " WHERE codice_iva <> '20' ORDER BY codice_iva",
                                   "codice_iva", "descrizione_iva");
    termini_ = campi::listaTerminiPagamento(db);
    modalita_ = campi::listaModalitaPagamento(db);
    // The coalesce on both names is needed because in SQL a null joined with || makes the whole
    // result null: an agent without a first name would show no name.
    agenti_ = ListaLookup::crea(db,
                                "SELECT codice_agente, coalesce(cognome_agente, '') || ' ' || coalesce(nome_agente, '')"
                                " AS nome FROM agenti ORDER BY cognome_agente, nome_agente",
                                "codice_agente", "nome");
    categorie_ = ListaLookup::crea(db,
                                   "SELECT codice_categoria_cliente, descrizione_categoria FROM categorie_clienti"
                                   " ORDER BY codice_categoria_cliente",
                                   "codice_categoria_cliente", "descrizione_categoria");
    comuni_ = ListaLookup::crea(db,
                                "SELECT codice_istat_comune, comune, provincia, regione FROM aree_geografiche"
                                " ORDER BY comune",
                                "codice_istat_comune", "comune");
    // DISTINCT ON keeps the first row per code in the inner order, so the one with the highest
    // revision. The outer sort puts default lists first; without the coalesce a null flag would
    // come before true, as PostgreSQL sorts nulls first in descending order. The code also serves
    // as the description, since mostraListino shows the real description in a label.
    listini_ = ListaLookup::crea(db,
                                 "SELECT codice_listino, descrizione_listino, valuta_listino, listino_default"
                                 "  FROM (SELECT DISTINCT ON (codice_listino) codice_listino, descrizione_listino,"
                                 "               valuta_listino, coalesce(listino_default, false) AS listino_default"
                                 "          FROM listini ORDER BY codice_listino, revisione_listino DESC) AS ultime"
                                 " ORDER BY listino_default DESC, codice_listino",
                                 "codice_listino", "codice_listino");
    // The join also leaves out articles whose class is missing. A report row may still hold an
    // article outside this list, which the delegate keeps choosable.
    articoliReport_ = ListaLookup::crea(db,
                                        "SELECT codice_articolo, descrizione_articolo FROM articoli"
                                        " JOIN classi_articolo USING (codice_classe_articolo)"
                                        " WHERE id_tipo_classe_articolo IN (0, 2, 7) ORDER BY codice_articolo",
                                        "codice_articolo", "descrizione_articolo");
}

void TFormClienti::creaTestata() {
    gbAnagrafica = new QGroupBox("Anagrafica", AreaGestione());
    gbAnagrafica->setObjectName("gbAnagrafica");
    auto* g = new QGridLayout(gbAnagrafica);
    QLabel *lCodice, *lRagione, *lEmail, *lPec, *lFiscale, *lSito, *lCognome, *lNome;
    editCodiceCliente = campo<QLineEdit>(g, gbAnagrafica, "editCodiceCliente", "Codice Cliente", 0, 0, &lCodice);
    editRagioneSociale =
        campo<QLineEdit>(g, gbAnagrafica, "editRagioneSociale", "Ragione Sociale", 0, 1, &lRagione);
    editEmail = campo<QLineEdit>(g, gbAnagrafica, "editEmail", "E-mail", 1, 0, &lEmail);
    editPec = campo<QLineEdit>(g, gbAnagrafica, "editPec", "pec", 1, 1, &lPec);
    editCodiceFiscale = campo<QLineEdit>(g, gbAnagrafica, "editCodiceFiscale", "Codice fiscale", 2, 1, &lFiscale);
    editSitoWeb = campo<QLineEdit>(g, gbAnagrafica, "editSitoWeb", "Sito web", 3, 0, &lSito);
    cbAncheFornitore = campi::casella(g, gbAnagrafica, "cbAncheFornitore", "Anche Fornitore", 3, 1);
    cbSoggettoAttivo = campi::casella(g, gbAnagrafica, "cbSoggettoAttivo", "Soggetto Attivo", 4, 1);
    cbPersonaFisica = campi::casella(g, gbAnagrafica, "cbPersonaFisica", "Persona Fisica", 4, 0);
    editCognome = campo<QLineEdit>(g, gbAnagrafica, "editCognome", "Cognome", 5, 0, &lCognome);
    editNome = campo<QLineEdit>(g, gbAnagrafica, "editNome", "Nome", 5, 1, &lNome);

    // Row 2, column 0 has been left free above for these two fields. The helper receives legami_,
    // so no binding for them follows below, unlike the other header fields.
    const campi::CampiPartitaIva iva = campi::partitaIva(g, gbAnagrafica, *legami_, 2, 0);
    editPrefissoPiva = iva.prefisso;
    editPartitaIva = iva.numero;
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    campi::maiuscolo(legami_->testo(editCodiceCliente, "codice_soggetto", lCodice).lunghezzaMassima(20));
    legami_->testo(editRagioneSociale, "nome_soggetto", lRagione).lunghezzaMassima(50).larghezzaCaratteri(40);
    // Room for a pasted "mailTo:" before the stored characters.
    legami_->testo(editEmail, "email", lEmail).lunghezzaMassima(57).larghezzaCaratteri(30);
    legami_->testo(editPec, "pec", lPec).lunghezzaMassima(256).larghezzaCaratteri(30);
    campi::maiuscolo(legami_->testo(editCodiceFiscale, "codice_fiscale", lFiscale).lunghezzaMassima(16));
    legami_->testo(editSitoWeb, "sito_web", lSito).lunghezzaMassima(50).larghezzaCaratteri(30);
    legami_->testo(editCognome, "cognome_persona_fisica", lCognome).lunghezzaMassima(60);
    legami_->testo(editNome, "nome_persona_fisica", lNome).lunghezzaMassima(60);
    legami_->booleano(cbAncheFornitore, "fornitore");
    legami_->booleano(cbSoggettoAttivo, "soggetto_attivo");
    legami_->booleano(cbPersonaFisica, "persona_fisica");
    // The prefix is seven characters long, which explains the length of 57 given to this field:
    // without it, 50 remain.
    campi::togliPrefisso(editEmail, "mailTo:");
    // toggled also fires when loading a record changes the tick, but stays silent if the new
    // record has the same value. For that case mostraTutto calls impostaPersonaFisica itself.
    connect(cbPersonaFisica, &QCheckBox::toggled, this, [this](bool v) { impostaPersonaFisica(v); });
}

// What the frames for sites and accounts need from their window: the customer's code, a way to
// mark the record as changed and a way to run an action under eseguiProtetto. The code is read
// from the editor at each call, so the frames see it as typed now, even before a save.
OspiteFrameSoggetto TFormClienti::ospiteFrame() {
    return {[this] { return editCodiceCliente->text(); }, [this] { ImpostaDatiModificati(); },
            [this](const std::function<void()>& f) { eseguiProtetto(f); }};
}

// The pages are added in display order, and index 0, the sites, is the one the constructor and
// showEvent select. A page inserted before it would become the opening one.
void TFormClienti::creaPagine() {
    schede = new QTabWidget(AreaGestione());
    schede->setObjectName("pcCliente");
    tsSedi = creaSedi();
    schede->addTab(tsSedi, "Sedi");
    tsPagamenti = creaPagamenti();
    schede->addTab(tsPagamenti, "Pagamenti");
    tsAmministrazione = creaAmministrazione();
    schede->addTab(tsAmministrazione, "Amministrazione");
    tsReportArticolo = creaReportArticolo();
    schede->addTab(tsReportArticolo, "Report per Articolo");
    tsStatistiche = creaStatistiche();
    schede->addTab(tsStatistiche, "Statistiche");
}

QWidget* TFormClienti::creaSedi() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsSedi");
    auto* layout = new QVBoxLayout(pagina);

    // The frame works on the row sets inside dati_ and not on copies, which is why it has to be
    // detached in the destructor.
    frameSedi = new TFrameIndirizziContatti(dati_.indirizzi, dati_.contatti, ospiteFrame(), {}, pagina);
    // These three pointers are shortcuts to widgets that the frame has created; they are valid as
    // long as the frame is.
    gridIndirizzi = frameSedi->gridIndirizzi;
    editCitta = frameSedi->editCitta;
    editContatto = frameSedi->editContatto;
    layout->addWidget(frameSedi, 2);

    auto* lNote = new QLabel("Note", pagina);
    memoNote = new QPlainTextEdit(pagina);
    memoNote->setObjectName("memoNote");
    // The notes stand on the page of the sites but are bound to the customer's own row, so
    // changing site does not change them.
    legami_->testoLungo(memoNote, "note_soggetto", lNote);
    layout->addWidget(lNote);
    layout->addWidget(memoNote);

    return pagina;
}

QWidget* TFormClienti::creaPagamenti() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsPagamenti");
    auto* layout = new QGridLayout(pagina);

    auto* gbBanche = new QGroupBox("Dati Bancari", pagina);
    gbBanche->setObjectName("gbDatiBancari");
    auto* banche = new QHBoxLayout(gbBanche);
    // The choice between active and all accounts lives in dati_ beside the rows, so the frame and
    // the loading code refer to the same flag.
    frameBanche = new TFrameBancheSoggetto(dati_.banche, dati_.soloBancheAttive, ospiteFrame(), {}, gbBanche);
    banche->addWidget(frameBanche);
    layout->addWidget(gbBanche, 0, 0, 1, 2);

    auto* gbIva = new QGroupBox("Posizione Iva", pagina);
    gbIva->setObjectName("gbPosizioneIva");
    auto* gi = new QGridLayout(gbIva);
    cbScegliPosizioneIva = new QCheckBox("Scegli posizione Iva", gbIva);
    cbScegliPosizioneIva->setObjectName("cbScegliPosizioneIva");
    gi->addWidget(cbScegliPosizioneIva, 0, 1);
    QLabel *lCodIva, *lDescIva, *lData, *lInizio, *lFine, *lNDich, *lProt;
    comboCodiceIva = campo<QComboBox>(gi, gbIva, "comboCodiceIva", "Codice Iva", 1, 0, &lCodIva);
    editDescrizioneIva = campo<QLineEdit>(gi, gbIva, "editDescrizioneIva", "Descrizione Iva", 1, 1, &lDescIva);
    editDataEsenzione = campo<KvaEditData>(gi, gbIva, "editDataEsenzione", "Data Esenzione", 2, 0, &lData);
    editInizioValidita = campo<KvaEditData>(gi, gbIva, "editInizioValidita", "Inizio Validità", 3, 0, &lInizio);
    editFineValidita = campo<KvaEditData>(gi, gbIva, "editFineValidita", "Fine Validità", 3, 1, &lFine);
    editNDichiarazione = campo<QLineEdit>(gi, gbIva, "editNDichiarazione", "N. Dichiarazione", 4, 0, &lNDich);
    editProtocollo = campo<QLineEdit>(gi, gbIva, "editProtocollo", "Protocollo", 4, 1, &lProt);
    // The text is filled in by scegliCodiceIva from the chosen code, so it can be seen but not
    // typed.
    editDescrizioneIva->setReadOnly(true);
    legami_->lookup(comboCodiceIva, "codice_esenzione", codiciIva_, lCodIva);
    legami_->testo(editDescrizioneIva, "descrizione_esenzione", lDescIva);
    legami_->data(editDataEsenzione, "data_esenzione", lData);
    legami_->data(editInizioValidita, "data_inizio_esenzione", lInizio);
    legami_->data(editFineValidita, "data_fine_esenzione", lFine);
    legami_->testo(editNDichiarazione, "n_dichiarazione", lNDich).lunghezzaMassima(50);
    legami_->testo(editProtocollo, "protocollo_dichiarazione_iva", lProt).lunghezzaMassima(100);
    // clicked is emitted for the user's action and not by setChecked. mostraPosizioneIva can
    // therefore set the tick from the data without running the clearing that goes with unticking.
    connect(cbScegliPosizioneIva, &QCheckBox::clicked, this,
            [this](bool v) { eseguiProtetto([this, v] { scegliPosizioneIva(v); }); });
    // activated comes from a choice by the user, not from a change of index made in code. Loading
    // a record thus leaves the stored description as it is instead of copying it again from the
    // code.
    connect(comboCodiceIva, &QComboBox::activated, this,
            [this] { eseguiProtetto([this] { scegliCodiceIva(comboCodiceIva->currentData()); }); });
    layout->addWidget(gbIva, 1, 0);

    auto* altri = new QWidget(pagina);
    auto* ga = new QGridLayout(altri);
    QLabel *lTermini, *lModalita, *lSdi;
    comboTerminiPagamento =
        campo<QComboBox>(ga, altri, "comboTerminiPagamento", "Termini Pagamento", 0, 0, &lTermini);
    comboModalitaPagamento =
        campo<QComboBox>(ga, altri, "comboModalitaPagamento", "Modalità Pagamento", 1, 0, &lModalita);
    legami_->lookup(comboTerminiPagamento, "codice_termine_pagamento", termini_, lTermini);
    legami_->lookup(comboModalitaPagamento, "codice_modalita_pagamento", modalita_, lModalita);
    auto* gbAffidamento = new QGroupBox("Affidamento", altri);
    gbAffidamento->setObjectName("gbAffidamento");
    auto* gf = new QGridLayout(gbAffidamento);
    QLabel *lImporto, *lPartite, *lSaldo, *lInsoluti;
    editAffidamento = campo<QLineEdit>(gf, gbAffidamento, "editAffidamento", "Importo", 0, 0, &lImporto);
    editPartiteAperte =
        campo<QLineEdit>(gf, gbAffidamento, "editPartiteAperte", "Partite Aperte", 1, 0, &lPartite);
    editSaldo = campo<QLineEdit>(gf, gbAffidamento, "editSaldo", "Saldo", 2, 0, &lSaldo);
    editInsoluti = campo<QLineEdit>(gf, gbAffidamento, "editInsoluti", "Insoluti", 3, 0, &lInsoluti);
    legami_->decimale(editAffidamento, "affidamento", "#,##0.00", lImporto);
    legami_->decimale(editPartiteAperte, "partite_aperte", "#,##0.00", lPartite);
    legami_->decimale(editSaldo, "saldo_cliente", "#,##0.00", lSaldo);
    legami_->decimale(editInsoluti, "insoluti", "#,##0.00", lInsoluti);
    // These three are bound to the row like the amount above them, so they show its values, but
    // the amount is the one the user can edit here.
    for (QLineEdit* e : {editPartiteAperte, editSaldo, editInsoluti}) e->setReadOnly(true);
    ga->addWidget(gbAffidamento, 2, 0, 1, 2);
    editCodiceSdi = campo<QLineEdit>(ga, altri, "editCodiceSdi", "Codice SDI", 3, 0, &lSdi);
    legami_->testo(editCodiceSdi, "fe_codice_interscambio", lSdi).lunghezzaMassima(8);
    layout->addWidget(altri, 1, 1);
    return pagina;
}

QWidget* TFormClienti::creaAmministrazione() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsAmministrazione");
    auto* layout = new QGridLayout(pagina);
    QLabel *lAgente, *lCategoria, *lComune;
    comboAgente = campo<QComboBox>(layout, pagina, "comboAgente", "Agente", 0, 0, &lAgente);
    comboCategoria = campo<QComboBox>(layout, pagina, "comboCategoria", "Categoria Cliente", 1, 0, &lCategoria);
    comboComune = campo<QComboBox>(layout, pagina, "comboComune", "Comune - Codice ISTAT", 2, 0, &lComune);
    legami_->lookup(comboAgente, "codice_agente", agenti_, lAgente);
    legami_->lookup(comboCategoria, "codice_categoria_cliente", categorie_, lCategoria);
    legami_->lookup(comboComune, "codice_istat_comune", comuni_, lComune);

    auto* gbSconti = new QGroupBox(" Gestione Sconti", pagina);
    gbSconti->setObjectName("gbGestioneSconti");
    auto* hs = new QHBoxLayout(gbSconti);
    hs->addWidget(new QLabel("Sconto [%]", gbSconti));
    // Pointers to the member pointers let the loop create the four editors and store them in their
    // fields. The three arrays are paired by index, so an entry moved in one must be moved in the
    // others, or an editor would write another discount's column.
    QLineEdit** sconti[] = {&editSconto1, &editSconto2, &editSconto3, &editSconto4};
    const char* nomi[] = {"editSconto1", "editSconto2", "editSconto3", "editSconto4"};
    const char* colonne[] = {"sconto_1", "sconto_2", "sconto_3", "sconto_4"};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) hs->addWidget(new QLabel("+", gbSconti));
        *sconti[i] = new QLineEdit(gbSconti);
        (*sconti[i])->setObjectName(nomi[i]);
        legami_->decimale(*sconti[i], colonne[i], QString()).larghezzaCaratteri(6);
        hs->addWidget(*sconti[i]);
    }
    hs->addWidget(new QLabel("=", gbSconti));
    // Not bound through legami_: the total is derived from the four discounts by
    // calcolaScontoTotale and has no column in the row.
    editScontoTotale = new QLineEdit(gbSconti);
    editScontoTotale->setObjectName("editScontoTotale");
    editScontoTotale->setReadOnly(true);
    hs->addWidget(editScontoTotale);
    hs->addWidget(new QLabel("%", gbSconti));
    btnCalcolaSconto = new QPushButton("Calcola Sconto Totale", gbSconti);
    btnCalcolaSconto->setObjectName("btnCalcolaSconto");
    connect(btnCalcolaSconto, &QPushButton::clicked, this,
            [this] { eseguiProtetto([this] { calcolaScontoTotale(); }); });
    hs->addWidget(btnCalcolaSconto);
    layout->addWidget(gbSconti, 3, 0, 1, 4);

    auto* gbListino = new QGroupBox(" Gestione Listino ", pagina);
    gbListino->setObjectName("gbGestioneListino");
    auto* hl = new QHBoxLayout(gbListino);
    auto* lListino = new QLabel("Listino", gbListino);
    comboListino = new QComboBox(gbListino);
    comboListino->setObjectName("comboListino");
    labelDescrizioneListino = new QLabel(gbListino);
    labelDescrizioneListino->setObjectName("labelDescrizioneListino");
    labelValutaListino = new QLabel(gbListino);
    labelValutaListino->setObjectName("labelValutaListino");
    legami_->lookup(comboListino, "codice_listino", listini_, lListino);
    // Here currentIndexChanged is the right signal, unlike for the VAT code: the two labels must
    // follow the list when a record is loaded as well as when the user chooses, and updating them
    // changes no data.
    connect(comboListino, &QComboBox::currentIndexChanged, this, [this] { mostraListino(); });
    hl->addWidget(lListino);
    hl->addWidget(comboListino);
    hl->addWidget(labelDescrizioneListino, 1);
    hl->addWidget(new QLabel("Valuta Listino", gbListino));
    hl->addWidget(labelValutaListino);
    layout->addWidget(gbListino, 4, 0, 1, 4);
    layout->setRowStretch(5, 1);
    return pagina;
}

// New rows get their id and customer code from the function given to the model, whether they are
// added on the grid, by nuovoReportArticolo or by a drop. An error there is shown and goes no
// further, so the row is kept.
QWidget* TFormClienti::creaReportArticolo() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsReportArticolo");
    auto* layout = new QHBoxLayout(pagina);
    gridReportArticoli = new KvaGriglia(pagina, "gridReportArticoli");
    gridReportArticoli->impostaRowSet(&dati_.reportArticoli);
    gridReportArticoli->modello()->impostaColonne(
        {{.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 150},
         {.campo = "codice_report", .didascalia = "Codice Report", .larghezza = 150}});
    gridReportArticoli->modello()->impostaNuovaRiga([this](RowSet& righe, int riga) {
        try {
            // Takes the code from the editor, so a row added to a new customer carries the code
            // typed so far.
            clienti::valoriNuovoReportArticolo(ConnessionePrincipale(), righe, riga, editCodiceCliente->text());
        } catch (const EKvaError& e) {
            // The row stays without id: the save draws one.
            KvaMessageDialog::MessaggioDlg(QStringLiteral("Errore:\r\n") + e.messaggio(), KvaMessageDialog::TipoErrore,
                                           KvaMessageDialog::Ok);
        }
    });
    connect(gridReportArticoli->modello(), &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // The column is found by its field name, so reordering the columns above does not move the
    // delegate to the wrong one. The grid is given as parent because a Qt view does not take
    // ownership of its delegates.
    gridReportArticoli->vista()->setItemDelegateForColumn(
        gridReportArticoli->modello()->colonnaDi("codice_articolo"),
        new ClientiDelegatoArticolo(articoliReport_, gridReportArticoli));
    gridReportArticoli->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return rilascioArticoliOrdinati(p); });
    navBarReportArticoli = new TFrameNavBarGriglia(pagina);
    navBarReportArticoli->setObjectName("navBarReportArticoli");
    navBarReportArticoli->ImpostaGriglia(gridReportArticoli);
    layout->addWidget(gridReportArticoli, 1);
    layout->addWidget(navBarReportArticoli);
    return pagina;
}

// The tab is created in either case, which keeps the number and order of the pages the same with
// and without the statistics frame.
QWidget* TFormClienti::creaStatistiche() {
    auto* pagina = new QWidget(schede);
    pagina->setObjectName("tsStatistiche");
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
#ifdef KVA_STATISTICHE_CLIENTE
    frameStatistiche = new TFrameStatisticheCliente(pagina);
    frameStatistiche->setObjectName("frameStatistiche");
    layout->addWidget(frameStatistiche);
#endif
    return pagina;
}

void TFormClienti::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroClienti =
        aggiungiRegistro("Registro Clienti", "dockRegistroClienti", "frameRegistroClienti", Qt::LeftDockWidgetArea);
    // The box sits above the list it filters.
    auto* dock = findChild<QDockWidget*>("dockRegistroClienti");
    // The dock takes one widget, so the check box and the register are put in a container that
    // replaces the register as the dock's content.
    auto* contenuto = new QWidget(dock);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    cbSoloClientiAttivi = new QCheckBox("Solo Clienti Attivi", contenuto);
    cbSoloClientiAttivi->setObjectName("cbSoloClientiAttivi");
    // Ticked before the signal is connected, so the handler does not run yet. The fixed condition
    // set further down must agree with this initial state.
    cbSoloClientiAttivi->setChecked(true);
    connect(cbSoloClientiAttivi, &QCheckBox::toggled, this, [this](bool v) { impostaSoloClientiAttivi(v); });
    colonna->addWidget(cbSoloClientiAttivi);
    colonna->addWidget(r, 1);
    dock->setWidget(contenuto);
    r->Inizializza(true);
    // The joins multiply rows: a customer with 2 sites and 3 contacts comes out of them 6 times.
    // DISTINCT ON the code and name lists it once.
    r->ImpostaCampi("DISTINCT ON (clienti_fornitori.codice_soggetto,clienti_fornitori.nome_soggetto) "
                    " clienti_fornitori.codice_soggetto,clienti_fornitori.nome_soggetto");
    // The joins bring in columns such as contatto, on which one of the filters works. Being left
    // joins, they keep customers that have no site or no contact.
    r->ImpostaTabella("clienti_fornitori   LEFT JOIN clienti_fornitori_indirizzi USING (codice_soggetto) "
                      " LEFT JOIN clienti_fornitori_contatti USING (codice_soggetto)");
    r->ImpostaCondizioneFissa("cliente = True AND soggetto_attivo");
    // PostgreSQL requires the ORDER BY to begin with the expressions of DISTINCT ON, so this has
    // to change together with the fields above.
    r->ImpostaOrdinamento("clienti_fornitori.codice_soggetto,clienti_fornitori.nome_soggetto");
    r->AggiungiColonna("codice_soggetto", "Codice", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Cliente", false, true, 200);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Cliente");
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->AggiungiFiltro("contatto", "Nome Contatto");
    AssociatedRegistroPrincipale = r;
    // Opened after the fields, tables, condition, order and filters are in place, because they
    // make up the query.
    r->Apri();
}

void TFormClienti::creaArticoliOrdinati() {
    auto* r = frameRegistroArticoliOrdinati = aggiungiRegistro<TFrameRegistroSpallaConFiltro>(
        "Articoli Ordinati", "dockArticoliOrdinati", "frameRegistroArticoliOrdinati", Qt::RightDockWidgetArea);
    dockArticoliOrdinati = findChild<QDockWidget*>("dockArticoliOrdinati");
    r->Inizializza(false);
    r->Applica(clienti::registroArticoliOrdinati());
    r->Apri();
}

// The attachments are tied to the customer through codice_soggetto; recordMostrato passes on the
// code each time another record is shown.
void TFormClienti::creaAllegati() {
    dockAllegati =
        pannelloAllegati::CreaDock(this, "dockAllegati", "allegati_x_clienti", "codice_soggetto", frameAllegati);
}

// ---- showing --------------------------------------------------------------------------------

void TFormClienti::mostraTutto() {
    // Bound again at each display and before carica, which fills the widgets from the row set it
    // is given. The steps after it rely on widgets already loaded: mostraListino reads the combo
    // and impostaPersonaFisica the check box.
    legami_->impostaRowSet(&dati_.cliente);
    legami_->carica();
    gridReportArticoli->modello()->aggiorna();
    frameSedi->mostra();
    frameBanche->mostra();
    mostraPosizioneIva();
    mostraListino();
    impostaPersonaFisica(cbPersonaFisica->isChecked());
    // Emptied first so that, if the calculation below throws, the previous customer's total does
    // not stay on screen.
    editScontoTotale->clear();
    calcolaScontoTotale();
}

// Brings the tick, the code's combo and the declaration fields in line with dati_. The blocker
// silences the check box until the method returns. Without a VAT position the && stops early, so
// the code is not looked up in the database.
void TFormClienti::mostraPosizioneIva() {
    const bool scelta = dati_.posizioneIva;
    const QSignalBlocker blocco(cbScegliPosizioneIva);
    cbScegliPosizioneIva->setChecked(scelta);
    comboCodiceIva->setEnabled(scelta);
    const QString codice =
        dati_.cliente.rowCount() > 0 ? dati_.cliente.at(0, "codice_esenzione").asString() : QString();
    abilitaDichiarazione(scelta && clienti::leggiCodiceIva(ConnessionePrincipale(), codice).richiedePeriodo);
}

void TFormClienti::abilitaDichiarazione(bool abilita) {
    // The declaration's fields matter only for a code that needs a period.
    for (QWidget* w : std::initializer_list<QWidget*>{editDataEsenzione, editInizioValidita, editFineValidita,
                                                      editNDichiarazione, editProtocollo})
        w->setEnabled(abilita);
}

// A null code or one that is not in the list gives a negative index and empties both labels, so
// they cannot keep the text of the list chosen before. Description and currency come from the rows
// already loaded, without a query.
void TFormClienti::mostraListino() {
    const QVariant codice = comboListino->currentData();
    const int i = codice.isNull() ? -1 : listini_->indiceDi(codice);
    labelDescrizioneListino->setText(i >= 0 ? listini_->righe().at(i, "descrizione_listino").asString() : QString());
    labelValutaListino->setText(i >= 0 ? listini_->righe().at(i, "valuta_listino").asString() : QString());
}

// When dimensionaAllaPrimaApertura answers false, the method ends there and leaves the current tab
// as the user left it.
void TFormClienti::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    if (!dimensionaAllaPrimaApertura(0.95)) return;
    schede->setCurrentIndex(0);
    ApplicaDiritti();
}

// ---- editing ---------------------------------------------------------------------------------

void TFormClienti::nuovoReportArticolo() {
    const int riga = gridReportArticoli->modello()->aggiungiRiga();
    gridReportArticoli->impostaRigaCorrente(riga);
    // Marked here because the row was added by code, not through an editor of the grid.
    ImpostaDatiModificati();
}

// Accepts a drop from the ordered articles register and adds a report row with its article. It
// returns false, with nothing added, for another register, without a customer row, without a
// current row in the register or for a row whose article is empty.
bool TFormClienti::rilascioArticoliOrdinati(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroArticoliOrdinati->objectName() || dati_.cliente.rowCount() == 0)
        return false;
    // The payload identifies the register; the row itself is the register's current one, so the
    // article is the one selected there at the moment of the drop.
    const int sorgente = frameRegistroArticoliOrdinati->RigaCorrente();
    if (sorgente < 0) return false;
    const QVariant articolo = frameRegistroArticoliOrdinati->GetQueryRegistro().value(sorgente, "codice_articolo");
    if (Campo(articolo).asString().isEmpty()) return false;
    // As a row added on the grid: the id from the counter and the customer's code.
    KvaRowSetModel* modello = gridReportArticoli->modello();
    const int riga = modello->aggiungiRiga();
    // Written after the row has been added, since the model's function for new rows supplies the
    // id and customer code at that point.
    modello->scrivi(riga, "codice_articolo", articolo);
    gridReportArticoli->impostaRigaCorrente(riga);
    ImpostaDatiModificati();
    return true;
}

// The discount being typed is confirmed first, so that it counts in the total. With 20, 5, 0 and 0
// the cascade leaves 100 * 0.80 * 0.95 = 76, so the total is 24 and not 25. Without a customer row
// the field is emptied.
void TFormClienti::calcolaScontoTotale() {
    legami_->confermaEditorAttivo();
    editScontoTotale->setText(dati_.cliente.rowCount() > 0 ? clienti::scontoTotale(dati_.cliente).toString()
                                                           : QString());
}

// Confirms the editor in use before carica rewrites the widgets from the row, or its text would be
// lost. Unticking clears columns of the row, which is why the bindings are reloaded before the
// fields are enabled or disabled.
void TFormClienti::scegliPosizioneIva(bool scelta) {
    legami_->confermaEditorAttivo();
    // Compared before the data is updated, because afterwards the two values would be equal and
    // the record would not be marked as changed.
    const bool cambiata = scelta != dati_.posizioneIva;
    clienti::impostaPosizioneIva(dati_, scelta);
    legami_->carica();
    mostraPosizioneIva();
    if (cambiata) ImpostaDatiModificati();
}

// The code and its description go into the row first, then the editor in use is confirmed, and
// carica shows the result. There is no test of the VAT position here, since mostraPosizioneIva
// enables this combo only with the box ticked.
void TFormClienti::scegliCodiceIva(const QVariant& codice) {
    clienti::scegliCodiceIva(ConnessionePrincipale(), dati_, codice);
    legami_->confermaEditorAttivo();
    legami_->carica();
    abilitaDichiarazione(clienti::leggiCodiceIva(ConnessionePrincipale(), Campo(codice).asString()).richiedePeriodo);
    ImpostaDatiModificati();
}

// A natural person is entered with surname and name, others with company name and VAT number. Only
// the enabling changes: what the disabled fields contain stays in them and in the row.
void TFormClienti::impostaPersonaFisica(bool persona) {
    editRagioneSociale->setEnabled(!persona);
    editPartitaIva->setEnabled(!persona);
    editCognome->setEnabled(persona);
    editNome->setEnabled(persona);
}

// The first condition must stay the same text as the one creaRegistro starts with, or unticking
// and ticking the box again would not bring back the initial list.
void TFormClienti::impostaSoloClientiAttivi(bool soli) {
    // Applied at the next filtering.
    if (soli)
        frameRegistroClienti->ImpostaCondizioneFissa("cliente = True AND soggetto_attivo");
    else
        frameRegistroClienti->ImpostaCondizioneFissa("cliente = True");
}

// ---- the form protocol ------------------------------------------------------------------

void TFormClienti::leggiTestata(const QString& codice) { clienti::carica(ConnessionePrincipale(), dati_, codice); }

void TFormClienti::nuovaTestata() { clienti::nuovo(ConnessionePrincipale(), dati_); }

QWidget* TFormClienti::campoNuovo() const { return editCodiceCliente; }

void TFormClienti::recordMostrato(const QString& codice) {
    if (frameAllegati) frameAllegati->MostraAllegatiDi(codice);
#ifdef KVA_STATISTICHE_CLIENTE
    // The member has a more general type because the frame's class may not be available. The cast
    // is valid because creaStatistiche creates exactly this class under the same macro.
    static_cast<TFrameStatisticheCliente*>(frameStatistiche)->impostaCliente(codice);
#endif
}

// Informs and does not stop anything: a customer with a list that is not valid today can still be
// saved.
void TFormClienti::avvisaListino() {
    const QString listino = dati_.cliente.rowCount() > 0 ? dati_.cliente.at(0, "codice_listino").asString() : QString();
    if (!clienti::listinoValidoOggi(ConnessionePrincipale(), listino))
        KvaMessageDialog::MessaggioDlg(clienti::AvvisoListinoNonValido, KvaMessageDialog::TipoInformazione,
                                       KvaMessageDialog::Ok);
}

// Runs a save from the confirmed editors to the new window title. The checks read dati_, so both
// the bindings and the sites frame must first hand over what is being typed; otherwise the last
// field edited would be neither checked nor saved.
void TFormClienti::salvaDati() {
    legami_->confermaEditorAttivo();
    frameSedi->confermaEditorAttivo();
    try {
        Connection& db = ConnessionePrincipale();
        clienti::valida(db, dati_);
        // After the checks, so that a refused save numbers no account, and before the base class's
        // save, which writes the accounts through the registered parts.
        frameBanche->numera(db);
        TFormRegistro::salvaDati();
    } catch (...) {
        // The price list is pointed out at the end of every attempt, before the failure.
        avvisaListino();
        throw;
    }
    avvisaListino();
    // The save can change the rows, for example by giving an id to a report row that had none, so
    // the grid and both frames are told to show them again.
    gridReportArticoli->modello()->rigaCambiata();
    frameSedi->righeCambiate();
    frameBanche->righeCambiate();
    // Set after the save because the code or the name in the title may have just been changed.
    setWindowTitle(clienti::didascalia(dati_));
}

// Deletes by the saved code and not by the one in the editor: a code typed over but not saved must
// not direct the delete to another customer.
void TFormClienti::eliminaSalvato(UnitOfWork& uow) {
    clienti::elimina(uow, codiceSalvato());
}

// Puts the customer's own heading before the reason carried by the error, and answers true
// whatever the error was.
bool TFormClienti::eliminazioneRifiutata(const EKvaError& e) {
    KvaMessageDialog::MessaggioDlg(clienti::MessaggioEliminazione + e.messaggio(), KvaMessageDialog::TipoErrore,
                                   KvaMessageDialog::Ok);
    return true;
}

// ricaricaListe reaches the lists bound to fields through legami_. The report articles are used by
// the grid's delegate and have no such binding, so they need a reload of their own; any further
// list used outside the bindings would too.
void TFormClienti::AggiornaDati() {
    TFormRegistro::AggiornaDati();
    legami_->ricaricaListe();
    articoliReport_->ricarica();
}
