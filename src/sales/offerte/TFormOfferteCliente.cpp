/*
 * Builds and drives the window for customer offers: a header form, a grid of the offer's revisions
 * beside a grid of its rows, and side registries of offers, customers and articles. The widgets
 * work on the row sets held in dati_, and the functions in the offerte namespace read, compute and
 * write them. Loading goes through CaricaOfferta() for a whole offer or CaricaRighe() for another
 * revision of the one shown. Edits change dati_, recompute or redraw the row and mark the document
 * modified. Editing of the rows depends on dati_.ultimaRevisione(), which mostraRighe() turns into
 * read-only flags and a drop handler.
 */
#include "core/controlli/GrigliaCampi.h"
#include "sales/offerte/TFormOfferteCliente.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/forms/TFormOpzioniDaScegliere.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "sales/TestataCliente.h"
#include "sales/ordini/OrdiniCliente.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
using gestione::ChiaveProvvisoria;

namespace {
// The name the rows grid gives to its own drags. rilascioRighe() compares the payload's source
// with it to tell a row being moved from an article being added, so both uses must share this
// constant.
const QString NomeGrigliaRighe = QStringLiteral("gridRigheDBTableView1");
}  // namespace

TFormOfferteCliente::TFormOfferteCliente(QWidget* owner)
    : TFormDocumento(owner), revisioni_(ConnessionePrincipale(), [this](int riga) {
          // The current row can be -1 or past the end while rows are reloaded or deleted, so an
          // index outside the row set yields an empty article code instead of a read out of
          // bounds.
          return riga >= 0 && riga < dati_.righe.rowCount() ? dati_.righe.at(riga, "codice_articolo").asString()
                                                             : QString();
      }) {
    setObjectName("TFormOfferteCliente");
    setWindowTitle("Offerte Cliente");
    Connection& db = ConnessionePrincipale();
    // The lookup lists have to be filled before creaTestata() runs, because it hands them to the
    // combo boxes it binds.
    utenti_ = listaUtenti();
    termini_ = listaTerminiPagamento();
    modalita_ = listaModalitaPagamento();
    trasporto_ = listaEsecuzioneTrasporto();
    // The states come from a fixed VALUES list instead of a table, and the code equals the
    // description, so the text shown in the combo is also the text stored in "stato".
    stati_ = ListaLookup::crea(db,
                               "SELECT v AS codice, v AS descrizione FROM (VALUES ('IN PREPARAZIONE'), ('APERTO'))"
                               " AS t(v)",
                               "codice", "descrizione");
    // Created before creaTestata(), which binds the header fields through it and captures it in
    // the handlers.
    legami_ = new LegameCampi(this);

    auto* layout = colonnaDocumento();
    editTipologia =
        testata_cliente::creaBarraTipologia(
            AreaGestione(), layout,
            {"In Attesa di Ordine", "Trasformate In Ordine", "Scadute", "Tutte le Offerte", "Non Scadute"})
            .tipologia;
    creaTestata();
    creaRighe();
    auto* divisore = new QSplitter(Qt::Vertical, AreaGestione());
    // Both halves are found by the object names that creaTestata() and creaRighe() set, so the two
    // calls must come first and the names must stay equal to these strings.
    divisore->addWidget(findChild<QGroupBox*>("dpTestataOfferta"));
    divisore->addWidget(findChild<QWidget*>("dpCorpoOfferta"));
    layout->addWidget(divisore, 1);
    dichiaraDocumento(testata_cliente::documento(&offerte::TipoOffertaCliente, &dati_.testata, "Offerte Cliente",
                                                 "Offerta Cliente: ", editCodiceCliente));
    collegaLegami(legami_);
    creaRegistri();

    btnRevisiona = new QAction("Revisiona", this);
    btnRevisiona->setObjectName("btnRevisiona");
    actStampaFax = new QAction("Stampa &Fax", this);
    actStampaFax->setObjectName("actStampaFax");
    btnInviaMail = new QAction("Invia x Email", this);
    btnInviaMail->setObjectName("btnInviaMail");
    btnInviaMail->setEnabled(false);
    // Every action is inserted before actEsci in list order, which puts fax, revision and e-mail
    // on the bar in that sequence with exit after them.
    for (QAction* a : {actStampaFax, btnRevisiona, btnInviaMail}) barraGestione->insertAction(actEsci, a);
    connect(btnRevisiona, &QAction::triggered, this, [this] { eseguiProtetto([this] { btnRevisionaClick(); }); });
    connect(actStampaFax, &QAction::triggered, this, [this] { eseguiProtetto([this] { Stampa(true); }); });
    connect(btnInviaMail, &QAction::triggered, this, [this] { eseguiProtetto([this] { InviaEmail(); }); });
    // QComboBox::activated is emitted for a choice by the user and not for setCurrentIndex(), so
    // SelezionaTipologia() can set the index itself without being called again.
    connect(editTipologia, &QComboBox::activated, this,
            [this](int i) { eseguiProtetto([=, this] { SelezionaTipologia(i); }); });

    QDockWidget* allegati = pannelloAllegati::CreaDock(this, "dpAllegati", "allegati_x_offerte_clienti", "id_offerta",
                                                       FrameAllegati);
    if (allegati) {
        allegati->setWindowTitle("Allegati Offerta");
        // Attachments are kept by offer and revision together, which is why caricaAllegati()
        // passes both values and runs again when another revision is shown.
        FrameAllegati->Inizializza("allegati_x_offerte_clienti", "id_offerta", "revisione_offerta");
        // Behind the conditions: the panel shows when the user picks it.
        tabifyDockWidget(dpPieDipagina, allegati);
        dpPieDipagina->raise();
        // An attachment needs a stored offer to refer to. Showing the panel while the id is null
        // or still provisional therefore brings up the message, though the panel itself stays
        // open.
        connect(allegati, &QDockWidget::visibilityChanged, this, [this](bool visibile) {
            if (visibile && (dati_.id().isNull() || gestione::eProvvisoria(dati_.id())))
                Dlg::MessaggioDlg("Errore! Salvare l'offerta prima di allegare un file", Dlg::TipoErrore, Dlg::Ok);
        });
    }

    apriVuota();
}

void TFormOfferteCliente::showEvent(QShowEvent* evento) {
    TFormDocumento::showEvent(evento);
    // The price takes the installation's decimals and display mask as they are when the window shows.
    KvaRowSetModel* m = gridRighe->modello();
    m->modificaColonna(m->colonnaDi("prezzo_unitario"), [](ColonnaGriglia& c) {
        // When MDPrincipale is null the column falls back to 5 decimals and an empty mask.
        c.formato = {.decimali = MDPrincipale ? MDPrincipale->NDecimali : 5,
                     .maschera = MDPrincipale ? MDPrincipale->FormatoDisplay : QString()};
    });
}

// Members of this class are destroyed before the QWidget base deletes the child grids, and those
// grids were tied to row sets in dati_. They are released here, while the row sets still exist.
TFormOfferteCliente::~TFormOfferteCliente() { sganciaGriglie(); }

// ---- building --------------------------------------------------------------------------

void TFormOfferteCliente::creaTestata() {
    Intestazione t = creaIntestazione("Intestazione");
    QGroupBox* box = t.box;
    box->setObjectName("dpTestataOfferta");
    QGridLayout* g = t.griglia;
    GrigliaCampi& campi = t.campi;
    const auto posa = t.posatore();
    auto combo = t.fabbrica<QComboBox>();
    // Tells the handlers that a field is being filled by the program and not typed by the user, so
    // that loading an offer doesn't count as an edit.
    const auto caricando = [this] { return legami_->caricando(); };
    const testata_cliente::CampiCliente cliente = testata_cliente::creaCampiCliente(box);
    editCodiceCliente = cliente.codice;
    editRagSociale = cliente.ragSociale;
    editReferente = combo("editReferente");
    // Editable, because the contact may be a name that is not among the customer's stored
    // contacts.
    editReferente->setEditable(true);
    editRelatoreOfferta = combo("editRelatoreOfferta");
    editStato = combo("editStato");
    editDataOfferta = new KvaEditData(box);
    editDataOfferta->setObjectName("editDataOfferta");
    editDataValidita = new KvaEditData(box);
    editDataValidita->setObjectName("editDataValidita");
    editTempiConsegna = new QLineEdit(box);
    editTempiConsegna->setObjectName("editTempiConsegna");
    testata_cliente::posaCampiCliente(cliente, campi, *legami_, editCodiceCliente, "Rag. Sociale");
    posa("Referente", editReferente);
    legami_->data(editDataOfferta, "data_offerta", posa("Data Offerta", editDataOfferta));
    legami_->data(editDataValidita, "data_validita", posa("Validità", editDataValidita));
    legami_->lookup(editRelatoreOfferta, "relatore_offerta", utenti_, posa("Relatore", editRelatoreOfferta));
    legami_->lookup(editStato, "stato", stati_, posa("Stato", editStato));
    legami_->testo(editTempiConsegna, "tempi_consegna", posa("Tempi Consegna", editTempiConsegna))
        .lunghezzaMassima(100);
    // The two memos write to dati_.testata on their own and are not bound through legami_, so each
    // place that reloads the header must also call mostraMemoTestata() for both.
    memoDescrizione = creaMemoTestata(box, "memoDescrizione", "descrizione", dati_.testata, caricando);
    g->addWidget(new QLabel("Intestazione", box), campi.rigaSuccessiva(), 0);
    g->addWidget(memoDescrizione, campi.rigaSuccessiva(), 1, 1, 5);

    const PannelloCondizioni cond = creaPannelloCondizioni("Condizioni", "dpPieDipagina", legami_);
    dpPieDipagina = cond.dock;
    const testata_cliente::Condizioni c = testata_cliente::creaCondizioni(cond, {termini_, modalita_, trasporto_});
    editTerminiPagamento = c.termini;
    editModalitaPagamento = c.modalita;
    editEsecuzioneTrasporto = c.trasporto;
    memoNote = creaMemoTestata(cond.corpo, "memoNote", "note", dati_.testata, caricando);
    testata_cliente::chiudiCondizioni(*this, cond, "Condizioni", memoNote, Qt::BottomDockWidgetArea);

    // One connection covers the fields bound through legami_. The contact combo is not bound there
    // and marks the document modified in its own handler below.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    testata_cliente::collegaCliente(
        cliente, this, caricando,
        [this](const QString& codice) { eseguiProtetto([=, this] { ImpostaCliente(codice); }); },
        [this](const PayloadRegistro& p) { return rilascioCliente(p); });
    // currentTextChanged is also emitted when the program changes the text. The handler leaves the
    // document alone when there is no header, when the fields are being loaded, or when the text
    // equals the stored value, so only a real difference is written and marks the document
    // modified.
    connect(editReferente, &QComboBox::currentTextChanged, this, [this](const QString& testo) {
        if (dati_.testata.isEmpty() || legami_->caricando()) return;
        if (dati_.testata.at(0, "referente").asString() == testo) return;
        dati_.testata.setValue(0, "referente", testo);
        ImpostaDatiModificati();
    });
}

void TFormOfferteCliente::creaRighe() {
    auto* corpo = new QWidget(AreaGestione());
    corpo->setObjectName("dpCorpoOfferta");
    auto* h = new QHBoxLayout(corpo);
    auto* pannelloRevisioni = new QGroupBox("Revisioni Offerta", corpo);
    pannelloRevisioni->setObjectName("gbRevisioniOfferta");
    auto* r = new QVBoxLayout(pannelloRevisioni);
    r->setContentsMargins(2, 2, 2, 2);
    gridRevisioni = new KvaGriglia(pannelloRevisioni, "gridRevisioni");
    r->addWidget(gridRevisioni);
    // The grid is given the address of dati_.revisioni. Loading replaces the content of that row
    // set and the grid then has to be told to refresh, as mostraTestata() does.
    collegaGriglia(gridRevisioni, &dati_.revisioni);
    gridRevisioni->modello()->impostaColonne({colonnaGriglia("revisione_offerta", "Rev", 35),
                                              colonnaGriglia("data_offerta", "Data", 80),
                                              colonnaGriglia("relatore", "Relatore", 120)});
    gridRevisioni->modello()->impostaSolaLettura(true);
    // Narrow: the offer's rows beside it need the width on a laptop.
    gridRevisioni->setMaximumWidth(200);
    h->addWidget(pannelloRevisioni);
    creaGrigliaRighe(corpo, h, gridRighe, FrameNavBarGrigliaRighe);

    collegaGriglia(gridRighe, &dati_.righe);
    // The non-editable columns are filled by the program: the row number, the subtotal and its
    // footer sum, the insertion date, the order flag and the feasibility result. The "Rev" column
    // takes its choices from revisioni_, which CaricaRevisioniArticolo() reloads for the current
    // row's article. The insertion date is hidden but still needed, as Fattibilita() passes it on
    // as the request date.
    std::vector<ColonnaGriglia> c = {
        {.campo = "numero_riga", .didascalia = "Riga", .modificabile = false, .larghezza = 40},
        {.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 110},
        {.campo = "revisione_articolo", .didascalia = "Rev", .larghezza = 40, .lookup = revisioni_.lookup()},
        {.campo = "descrizione_riga", .didascalia = "Descrizione", .larghezza = 250},
        {.campo = "codice_unita_misura", .didascalia = "UM", .larghezza = 40},
        {.campo = "quantita", .didascalia = "Q.ta", .larghezza = 60},
        {.campo = "prezzo_unitario", .didascalia = "Prezzo Unitario", .larghezza = 90, .formato = {.valuta = true}},
        {.campo = "sconto_1", .didascalia = "Sc 1 [%]", .larghezza = 50},
        {.campo = "sconto_2", .didascalia = "Sc 2 [%]", .larghezza = 50},
        {.campo = "sconto_3", .didascalia = "Sc 3 [%]", .larghezza = 50},
        {.campo = "sconto_4", .didascalia = "Sc 4 [%]", .larghezza = 50},
        {.campo = "sub_totale", .didascalia = "Totale", .modificabile = false, .larghezza = 90,
         .formato = {.valuta = true}, .somma = TipoSomma::Somma, .mascheraPiede = offerte::MascheraTotale},
        {.campo = "data_inserimento", .didascalia = "Data Inserimento", .modificabile = false, .visibile = false},
        {.campo = "trasformata_in_ordine", .didascalia = "Trasf in Ord", .modificabile = false, .larghezza = 50},
        {.campo = "parere_fattibilita_necessario", .didascalia = "Necessario Parere", .larghezza = 60},
        {.campo = "fattibile", .didascalia = "Fattibile", .modificabile = false, .larghezza = 50},
        {.campo = "data_consegna_prevista", .didascalia = "Data Consegna", .larghezza = 90},
    };
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaColonne(c);
    // The defaults are worked out when a row is added, so the time is read at that moment and not
    // when the window is built.
    m->impostaNuovaRiga(
        [this](RowSet&, int riga) { offerte::valoriNuovaRiga(dati_, riga, ConnessionePrincipale().adesso()); });
    gridRighe->vista()->setSortingEnabled(true);
    gridRighe->mostraPiede(true);
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // Follow-up work depends on the column typed in. For example, "sconto_2" matches the "sconto_"
    // prefix and goes to rigaModificata(), which recomputes the totals, while "descrizione_riga"
    // matches nothing and needs no more than the modified flag set by the connection above. The
    // inner lambda captures by reference, so it has to be run before this handler returns.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (riga < 0 || riga >= dati_.righe.rowCount()) return;
        eseguiProtetto([&] {
            if (campo == "quantita") quantitaDigitata(riga, dati_.righe.value(riga, "quantita"));
            if (campo == "codice_articolo") articoloDigitato(riga, dati_.righe.at(riga, "codice_articolo").asString());
            if (campo == "parere_fattibilita_necessario") parereSpuntato(riga);
            if (campo.startsWith("sconto_") || campo == "prezzo_unitario") rigaModificata(riga);
        });
    });
    // The drag carries the row number as its key. rilascioRighe() reads it back with chiave(0), so
    // "numero_riga" must stay the first key.
    gridRighe->impostaTrascinamento(NomeGrigliaRighe, {"numero_riga"});
    gridRighe->impostaAggiuntaConInsert([this] { FrameNavBarGrigliaRighe->nbiAggiungi->trigger(); }, "codice_articolo");
    FrameNavBarGrigliaRighe->ImpostaGriglia(gridRighe);

    auto* bar = FrameNavBarGrigliaRighe;
    bar->nbiAusiliario[0]->setText("Nascondi Tot");
    bar->nbiAusiliario[0]->setVisible(true);
    bar->nbiAusiliario[1]->setText("Fattibilità");
    bar->nbiAusiliario[1]->setVisible(true);
    connect(bar->nbiAusiliario[0], &QAction::triggered, this, [this] { eseguiProtetto([this] { nascondiTotale(); }); });
    connect(bar->nbiAusiliario[1], &QAction::triggered, this, [this] { eseguiProtetto([this] { Fattibilita(); }); });
    // Drops whatever is connected to the delete action, so that a click runs eliminaRiga() alone,
    // with its revision check and renumbering. It must stay after ImpostaGriglia() and before the
    // connect that follows, which it would otherwise remove as well.
    disconnect(bar->nbiElimina, &QAction::triggered, nullptr, nullptr);
    connect(bar->nbiElimina, &QAction::triggered, this, [this] { eseguiProtetto([this] { eliminaRiga(); }); });
    connect(gridRighe, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiProtetto([=, this] { CaricaRevisioniArticolo(r); }); });
    connect(gridRevisioni, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int r) { eseguiProtetto([=, this] { SelezionaRevisione(r); }); });
}

void TFormOfferteCliente::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpalla1 = aggiungiRegistro(
        "Registro Offerte", "dockRegistroOfferte", "FrameRegistroSpalla1", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // The EXISTS marks an offer as soon as one of its rows has become an order. It matches on
    // id_offerta alone, so a transformed row in any revision marks them all.
    r->ImpostaCampi("o.id_offerta, o.revisione_offerta, o.data_offerta::date AS data, c.nome_soggetto, o.referente,"
                    " o.codice_soggetto, EXISTS (SELECT 1 FROM offerte_clienti_righe t WHERE t.id_offerta ="
                    " o.id_offerta AND t.trasformata_in_ordine) AS trasformata_in_ordine");
    // The LEFT JOIN keeps an offer in the list, with an empty customer name, when its customer
    // code has no match in clienti_fornitori.
    r->ImpostaTabella("offerte_clienti o LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto");
    r->ImpostaOrdinamento("o.id_offerta DESC");
    r->AggiungiColonna("id_offerta", "ID Offerta", true, true, 110);
    r->AggiungiColonna("revisione_offerta", "Rev. Offerta", true, false, 35);
    r->AggiungiColonna("data", "Data", false, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Cliente", false, true, 200);
    r->AggiungiColonna("trasformata_in_ordine", "TO", false, false, 40);
    // The address of the registry's row set is kept, not a copy, so the row style reads what the
    // registry holds at the time of drawing. The bounds check covers a draw request for a row that
    // is no longer there.
    RowSet* offerte = &r->GetQueryRegistro();
    r->GetVistaGriglia()->modello()->impostaStileRiga([offerte](int riga) {
        return riga >= 0 && riga < offerte->rowCount() ? offerte::StileRegistro(offerte->value(riga, "trasformata_in_ordine"))
                                                        : QString();
    });
    r->AggiungiFiltro("o.codice_soggetto,c.nome_soggetto", "Codice o Nome Cliente");
    r->AggiungiFiltro("o.codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("c.nome_soggetto", "Nome Cliente");
    r->AggiungiFiltro("o.id_offerta", "ID Offerta");
    r->AggiungiFiltro("o.referente", "Referente Cliente");
    // Joins the article codes of the offer into one text to search in: rows with A10 and B20 give
    // a string holding both codes, so either finds the offer. Rows of older revisions take part
    // too, since the subquery matches on id_offerta alone.
    r->AggiungiFiltro(DefinizioneRegistro::filtro(
        "Articolo Contenuto", QString(),
        {FrammentoSql("(SELECT string_agg(a.codice_articolo, ' ') FROM offerte_clienti_righe a"
                      " WHERE a.id_offerta = o.id_offerta)")}));
    AssociatedRegistroPrincipale = r;

    FrameRegistroSpallaClienti = aggiungiRegistroClienti("dockRegistroClienti", "FrameRegistroSpallaClienti", true,
                                                         {.codice = "Codice",
                                                          .nome = "Nome Cliente",
                                                          .larghezzaNome = 200,
                                                          .cercaCodiceONome = "Codice o Nome Cliente",
                                                          .cercaNome = "Nome Cliente"});

    r = FrameRegistroSpallaArticoli = aggiungiRegistro("Registro Articoli", "dockRegistroArticoli",
                                                       "FrameRegistroSpallaArticoli", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo, descrizione_articolo, codice_unita_misura, prezzo_listino");
    r->ImpostaTabella("articoli");
    // coalesce() treats a null flag as not obsolete. Without it NOT NULL would be null and the
    // article would drop out of the list.
    r->ImpostaCondizioneFissa("NOT coalesce(articolo_obsoleto, false)");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 130);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    r->Apri();
    // Both docks are looked up by the names passed above, and they exist only once both registries
    // have been added.
    tabifyDockWidget(findChild<QDockWidget*>("dockRegistroClienti"), findChild<QDockWidget*>("dockRegistroArticoli"));

    editTipologia->setCurrentIndex(tipologia_);
    // Called explicitly, because setting the combo's index from code does not emit activated and
    // the offers registry would stay without its condition.
    SelezionaTipologia(tipologia_);
}

// ---- showing ----------------------------------------------------------------------------

void TFormOfferteCliente::SelezionaTipologia(int indice) {
    // The index is the position in the list of labels given in the constructor, so the labels and
    // the offerte constants must keep the same order. An index outside the range, such as -1 for
    // no selection, leaves the current filter in place.
    if (indice < 0 || indice > offerte::NonScadute) return;
    tipologia_ = indice;
    editTipologia->setCurrentIndex(indice);
    FrameRegistroSpalla1->ImpostaCondizioneFissa(offerte::condizioneRegistro(indice));
    FrameRegistroSpalla1->Apri();
}

// Points the bound fields at the header and fills them, then fills by hand what legami_ does not
// cover: the two memos, the contact combo and the revisions grid.
void TFormOfferteCliente::mostraTestata() {
    legami_->impostaRowSet(&dati_.testata);
    legami_->carica();
    mostraMemoTestata(memoDescrizione, dati_.testata, "descrizione");
    mostraMemoTestata(memoNote, dati_.testata, "note");
    caricaReferenti();
    gridRevisioni->modello()->aggiorna();
}

void TFormOfferteCliente::caricaReferenti() {
    // Without the blocker, clear() would emit an empty text, and the combo's handler could write
    // it over the stored contact before the last line of this method reads it.
    const QSignalBlocker blocco(editReferente);
    editReferente->clear();
    const QString cliente = dati_.codiceSoggetto();
    if (!cliente.isEmpty()) {
        const RowSet contatti = ordini::contattiCliente(ConnessionePrincipale(), cliente);
        for (int i = 0; i < contatti.rowCount(); ++i) editReferente->addItem(contatti.at(i, "contatto").asString());
    }
    // Comes after the items are added, because the first item added to an empty combo becomes the
    // current one and would otherwise show in place of the stored contact.
    editReferente->setEditText(dati_.testata.isEmpty() ? QString() : dati_.testata.at(0, "referente").asString());
}

void TFormOfferteCliente::mostraRighe() {
    // Totals are computed before the model refreshes, so the grid and its footer never draw old
    // amounts.
    offerte::calcolaRighe(dati_.righe);
    gridRighe->modello()->aggiorna();
    gridRighe->vista()->sortByColumn(gridRighe->modello()->colonnaDi("numero_riga"), Qt::AscendingOrder);
    // Only the newest revision is edited, dragged into or extended.
    const bool modificabile = dati_.ultimaRevisione();
    gridRighe->modello()->impostaSolaLettura(!modificabile);
    memoDescrizione->setReadOnly(!modificabile);
    memoNote->setReadOnly(!modificabile);
    for (QAction* a : {FrameNavBarGrigliaRighe->nbiAggiungi, FrameNavBarGrigliaRighe->nbiElimina})
        a->setVisible(modificabile);
    // For an older revision an empty function is installed, which leaves the grid without a drop
    // handler. rilascioRighe() repeats the revision check itself.
    gridRighe->impostaGestoreRilascio(modificabile ? std::function<bool(const PayloadRegistro&, int)>(
                                                         [this](const PayloadRegistro& p, int riga) {
                                                             return rilascioRighe(p, riga);
                                                         })
                                                   : std::function<bool(const PayloadRegistro&, int)>());
}

// Recomputes the row set first and redraws the row afterwards, so the subtotal shown already
// reflects the new price or discount.
void TFormOfferteCliente::rigaModificata(int riga) {
    offerte::calcolaRighe(dati_.righe);
    gridRighe->modello()->rigaCambiata(riga);
    ImpostaDatiModificati();
}

void TFormOfferteCliente::caricaAllegati() {
    if (!FrameAllegati) return;
    const QVariant id = dati_.id();
    // An offer without a stored id is passed as an empty string, so the panel is not given the
    // attachments of the offer shown before. The null test comes first, so a null id is not passed
    // to eProvvisoria().
    FrameAllegati->CaricaAllegati(id.isNull() || gestione::eProvvisoria(id) ? QString() : Campo(id).asString(),
                                  QString::number(dati_.revisione()));
}

// ---- customer --------------------------------------------------------------------------

void TFormOfferteCliente::ImpostaCliente(const QString& CodiceSoggetto) {
    if (dati_.testata.isEmpty()) return;
    offerte::impostaCliente(ConnessionePrincipale(), dati_, CodiceSoggetto);
    // The whole header is shown again, because the list of contacts depends on the customer and
    // has to be reloaded with it.
    mostraTestata();
    ImpostaDatiModificati();
}

bool TFormOfferteCliente::rilascioCliente(const PayloadRegistro& payload) {
    const std::optional<QString> codice = testata_cliente::clienteRilasciato(payload, FrameRegistroSpallaClienti);
    // A drop is refused when it yields no customer, when no offer is open, or when the revision
    // shown is not the newest one.
    if (!codice || dati_.testata.isEmpty() || !dati_.ultimaRevisione()) return false;
    ImpostaCliente(*codice);
    return true;
}

// ---- rows ----------------------------------------------------------------------------

bool TFormOfferteCliente::rilascioRighe(const PayloadRegistro& payload, int riga) {
    if (!dati_.ultimaRevisione() || payload.isEmpty()) return false;
    if (payload.registro == NomeGrigliaRighe) {
        // The list maps a position in row-number order to an index in dati_.righe. With ordine =
        // {2, 0, 1}, dragging row index 2 onto row index 1 gives da = 0 and a = 2. SpostaRiga()
        // takes these positions, not the row indexes.
        const QList<int> ordine = offerte::ordineRighe(dati_.righe);
        int trascinata = -1;
        for (int i = 0; i < dati_.righe.rowCount(); ++i)
            if (valori::uguali(dati_.righe.value(i, "numero_riga"), payload.chiave(0))) trascinata = i;
        const int da = int(ordine.indexOf(trascinata));
        // A drop below the last row arrives as a negative index and means the last position: with
        // three rows a becomes 2.
        const int a = riga < 0 ? int(ordine.size()) - 1 : int(ordine.indexOf(riga));
        // Refuses a key that matches no row, an unknown target and a row dropped on itself, so
        // these cases neither redraw the grid nor mark the document modified.
        if (trascinata < 0 || a < 0 || da == a) return false;
        offerte::SpostaRiga(dati_.righe, da, a);
    } else if (payload.registro == FrameRegistroSpallaArticoli->objectName()) {
        Connection& db = ConnessionePrincipale();
        // A payload can hold several articles, and they are added one by one in payload order. The
        // row under the mouse is not used here, unlike when a row is moved.
        for (int i = 0; i < payload.righe.size(); ++i)
            offerte::aggiungiArticolo(db, dati_, Campo(payload.valore(i, "codice_articolo")).asString(),
                                      payload.valore(i, "descrizione_articolo"), payload.valore(i, "codice_unita_misura"),
                                      payload.valore(i, "prezzo_listino"), ConnessionePrincipale().adesso());
    } else {
        return false;
    }
    // Shared by both kinds of drop: recomputes the totals and sorts by row number again, so the
    // new order becomes visible.
    mostraRighe();
    ImpostaDatiModificati();
    return true;
}

void TFormOfferteCliente::quantitaDigitata(int riga, const QVariant& quantita) {
    offerte::impostaQuantita(ConnessionePrincipale(), dati_, riga, quantita);
    gridRighe->modello()->rigaCambiata(riga);
}

void TFormOfferteCliente::articoloDigitato(int riga, const QString& codice) {
    offerte::impostaArticolo(ConnessionePrincipale(), dati_, riga, codice);
    // The revisions are reloaded before the row is redrawn, so the "Rev" column works with the
    // list of the new article and not with that of the code it replaces.
    CaricaRevisioniArticolo(riga);
    gridRighe->modello()->rigaCambiata(riga);
}

void TFormOfferteCliente::CaricaRevisioniArticolo(int riga) {
    // With no valid row the list loaded last stays as it is.
    if (riga >= 0 && riga < dati_.righe.rowCount())
        revisioni_.carica(dati_.righe.at(riga, "codice_articolo").asString());
}

void TFormOfferteCliente::eliminaRiga() {
    const int riga = gridRighe->rigaCorrente();
    if (!dati_.ultimaRevisione() || riga < 0 || riga >= dati_.righe.rowCount()) return;
    // A false result means the row was not deleted, so nothing is renumbered.
    if (!eliminaRigaChiesta(gridRighe, dati_.righe, riga)) return;
    // Renumbering comes before mostraRighe(), which sorts by row number.
    offerte::RinumeraRighe(dati_.righe);
    mostraRighe();
}

void TFormOfferteCliente::nascondiTotale() {
    const bool mostra = !gridRighe->piedeVisibile();
    gridRighe->mostraPiede(mostra);
    // The caption names what the next click will do: it reads "Nascondi Tot" while the footer is
    // visible.
    FrameNavBarGrigliaRighe->nbiAusiliario[0]->setText(mostra ? "Nascondi Tot" : "Mostra Tot");
}

// ---- feasibility ------------------------------------------------------------------------

TFormGestione* TFormOfferteCliente::apriFattibilita() {
    auto* f = qobject_cast<TFormGestione*>(registroFinestre().crea(ClasseFattibilita, this));
    if (f) f->show();
    return f;
}

void TFormOfferteCliente::Fattibilita() {
    const int riga = gridRighe->rigaCorrente();
    if (riga < 0 || riga >= dati_.righe.rowCount()) return;
    if (!dati_.righe.at(riga, "parere_fattibilita_necessario").asBoolean()) {
        Dlg::MessaggioDlg("Parere di fattibilità non necessario per l'articolo selezionato", Dlg::TipoAttenzione,
                          Dlg::Ok);
        return;
    }
    if (!registroFinestre().haFinestra(ClasseFattibilita)) return;
    // A null result means that no request exists yet for this offer, revision and row. It decides
    // between opening the existing request for editing and starting a new one filled from the row.
    const QVariant progetto = offerte::EsisteFattibilitaRiga(ConnessionePrincipale(), dati_.id(), dati_.revisione(),
                                                             dati_.righe.value(riga, "numero_riga"));
    TFormGestione* f = apriFattibilita();
    if (!f) return;
    if (!progetto.isNull()) {
        f->ApriPerModifica({progetto});
        return;
    }
    // A new request from this row: offer, revision, row number, product name, request date, customer.
    f->ApriPerInserimento({dati_.id(), dati_.revisione(), dati_.righe.value(riga, "numero_riga"),
                           dati_.righe.at(riga, "codice_articolo").asString() + " - " +
                               dati_.righe.at(riga, "descrizione_riga").asString(),
                           dati_.righe.value(riga, "data_inserimento"), dati_.codiceSoggetto()});
}

// Reacts to a change of the feasibility flag. Ticking it on a row whose stored flag is not already
// set leads to saving the offer and then offering to create the request; clearing it just updates
// the row. If the stored flag was true and the user clears and ticks it again before saving, no
// question is asked.
void TFormOfferteCliente::parereSpuntato(int riga) {
    rigaModificata(riga);
    if (!dati_.righe.at(riga, "parere_fattibilita_necessario").asBoolean()) return;
    // Only while the stored flag is still false (a new row has none stored).
    if (dati_.righe.stato(riga) != RowSet::Stato::Inserita &&
        Campo(dati_.righe.oldValue(riga, "parere_fattibilita_necessario")).asBoolean())
        return;
    // The row is remembered by number, because saving reads the rows again in DopoSalvataggio()
    // and the index may then point to a different one.
    const int numero = dati_.righe.at(riga, "numero_riga").asInteger();
    const int risposta = Dlg::MessaggioDlg("Dati Modificati, Salvare?", Dlg::TipoConferma, Dlg::Si | Dlg::No);
    if (risposta == Dlg::EsitoNo) {
        AnnullaModifiche();
        return;
    }
    // The request refers to the offer's id, revision and row number, so these have to be stored
    // before it is created.
    if (risposta == Dlg::EsitoSi) salvaDati();
    if (!registroFinestre().haFinestra(ClasseFattibilita)) return;
    int r = -1;
    for (int i = 0; i < dati_.righe.rowCount(); ++i)
        if (dati_.righe.at(i, "numero_riga").asInteger() == numero) r = i;
    // Stops when the row is no longer found, where r is still -1, or when a request already exists
    // for it, so the user is not asked to create a second one.
    if (r < 0 || !offerte::EsisteFattibilitaRiga(ConnessionePrincipale(), dati_.id(), dati_.revisione(), numero).isNull())
        return;
    if (Dlg::MessaggioDlg("Creare una Richiesta di Fattibilità per il progetto: " +
                              dati_.righe.at(r, "codice_articolo").asString() + " - " +
                              dati_.righe.at(r, "descrizione_riga").asString() + " ?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    // Fattibilita() works on the grid's current row, so the row found again must be selected
    // first.
    gridRighe->impostaRigaCorrente(r);
    Fattibilita();
}

// ---- revisions ---------------------------------------------------------------------------

void TFormOfferteCliente::SelezionaRevisione(int riga) {
    if (riga < 0 || riga >= dati_.revisioni.rowCount() || dati_.testata.isEmpty()) return;
    const int revisione = dati_.revisioni.at(riga, "revisione_offerta").asInteger();
    // Selecting the revision already shown does nothing, which avoids a reload that would discard
    // the edits in progress.
    if (revisione == dati_.revisione()) return;
    CaricaRighe(dati_.id(), revisione);
    // Reset after loading, so that filling the fields and grids does not leave the document marked
    // as modified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

void TFormOfferteCliente::btnRevisionaClick() {
    if (DatiModificati()) {
        const int r = Dlg::MessaggioDlg("Dati Modificati, Salvare?", Dlg::TipoConferma, Dlg::Si | Dlg::No | Dlg::Annulla);
        if (r == Dlg::EsitoSi) salvaDati();
        else if (r == Dlg::EsitoNo) AnnullaModifiche();
        else return;
    }
    // Read after the question about saving, since saving is what gives a new offer its final id.
    // If it is still null or provisional, there is no stored revision to copy from.
    const QVariant id = dati_.id();
    if (id.isNull() || gestione::eProvvisoria(id)) return;
    const int da = SceltaValore("Revisiona", "Da Revisione", offerte::ElencoRevisioni(ConnessionePrincipale(), id));
    // A negative value means that no revision was chosen; 0 is accepted as a revision number.
    if (da < 0) return;
    RevisionaOfferta(da);
}

void TFormOfferteCliente::RevisionaOfferta(int DaRevisione) {
    // A copy of the id is kept, because CaricaOfferta() replaces the content of dati_ while still
    // using the id.
    const QVariant id = dati_.id();
    const int nuova = offerte::RevisionaOfferta(ConnessionePrincipale(), id, DaRevisione);
    CaricaOfferta(id, nuova);
    // The copy is stored; the window shows it as modified, as the user expects of a new revision.
    SetDatiModificati(true);
    SetStato(fgInEdit);
}

// ---- the form protocol ------------------------------------------------------------------

void TFormOfferteCliente::CaricaOfferta(const QVariant& IdOfferta, int Revisione) {
    offerte::carica(ConnessionePrincipale(), dati_, IdOfferta, Revisione);
    mostraTestata();
    mostraRighe();
    // Selecting the loaded revision would emit rigaCorrenteCambiata and call SelezionaRevisione().
    // The signals stay blocked until this method returns.
    const QSignalBlocker blocco(gridRevisioni);
    for (int i = 0; i < dati_.revisioni.rowCount(); ++i)
        if (dati_.revisioni.at(i, "revisione_offerta").asInteger() == dati_.revisione())
            gridRevisioni->impostaRigaCorrente(i);
    caricaAllegati();
    setWindowTitle("Offerta Cliente " + Campo(IdOfferta).asString());
}

// Replaces header and rows but not dati_.revisioni. The fields stay bound to the same
// dati_.testata object, whose content is new, so legami_ has to reload but not to be bound again.
void TFormOfferteCliente::CaricaRighe(const QVariant& IdOfferta, int Revisione) {
    Connection& db = ConnessionePrincipale();
    dati_.testata = offerte::leggiTestata(db, IdOfferta, Revisione);
    dati_.righe = offerte::leggiRighe(db, IdOfferta, Revisione);
    legami_->carica();
    mostraMemoTestata(memoDescrizione, dati_.testata, "descrizione");
    mostraMemoTestata(memoNote, dati_.testata, "note");
    caricaReferenti();
    mostraRighe();
    caricaAllegati();
}

void TFormOfferteCliente::caricaDocumento(const QVariant& id) {
    // The second opening parameter is the revision. When it is null, -1 is passed and the newest
    // one opens.
    const QVariant revisione = parametriApertura().value(1);
    CaricaOfferta(id, revisione.isNull() ? -1 : revisione.toInt());
    btnInviaMail->setEnabled(true);
}

// Switches the registry to the offers waiting for an order before a new offer is started.
void TFormOfferteCliente::primaDelNuovo() { SelezionaTipologia(offerte::InAttesaDiOrdine); }

void TFormOfferteCliente::disegnaNuovo() { offerte::nuovo(ConnessionePrincipale(), dati_, ConnessionePrincipale().oggi()); }

void TFormOfferteCliente::mostraDocumento() {
    mostraTestata();
    mostraRighe();
}

void TFormOfferteCliente::mostraNuovo() {
    mostraDocumento();
    // The new offer has no stored id, so this empties the attachments panel of what the previous
    // offer showed.
    caricaAllegati();
}

void TFormOfferteCliente::preparaSalvataggio() {
    const int r = gridRighe->rigaCorrente();
    // Remembers the focused row by its number, taken before the save prepares and rereads the
    // rows. It is null when no row is current.
    rigaSalvata_ = r >= 0 && r < dati_.righe.rowCount() ? dati_.righe.value(r, "numero_riga") : QVariant();
    offerte::preparaSalvataggio(ConnessionePrincipale(), dati_);
}

bool TFormOfferteCliente::documentoNuovo() const { return offerte::nuova(dati_); }

Params TFormOfferteCliente::chiaveDocumento(const QVariant& id) const {
    if (dati_.testata.isEmpty()) return offerte::offerteChiave(id, dati_.revisione());
    // The key is built from the values as they were read, so the stored record is still found if
    // the id or the revision has changed in memory since.
    return offerte::offerteChiave(dati_.testata.oldValue(0, "id_offerta"), dati_.testata.oldValue(0, "revisione_offerta"));
}

QVariant TFormOfferteCliente::scriviDocumento(const DocumentoBloccato& offerta) {
    return offerte::scrivi(offerta, dati_);
}

// The saved offer is read again and shown on the row that had the focus; the
// registry is reloaded on it before the state is the initial one.
void TFormOfferteCliente::DopoSalvataggio(const QVariant& id, bool) {
    offerte::rileggiSalvata(ConnessionePrincipale(), dati_, id, dati_.revisione());
    mostraDocumento();
    // A null rigaSalvata_ ends the loop at once and leaves the selection as the refresh set it.
    for (int i = 0; i < dati_.righe.rowCount() && !rigaSalvata_.isNull(); ++i)
        if (dati_.righe.at(i, "numero_riga").asInteger() == Campo(rigaSalvata_).asInteger())
            gridRighe->impostaRigaCorrente(i);
    caricaAllegati();
    // Cleared after the fields and grids are filled again, so that showing the saved data does not
    // count as an edit.
    SetDatiModificati(false);
    FrameRegistroSpalla1->RicaricaEPosiziona("id_offerta", id);
}

void TFormOfferteCliente::documentoSalvato(const QVariant&) {
    editTipologia->setEnabled(true);
    btnInviaMail->setEnabled(true);
}

void TFormOfferteCliente::ricaricaDocumento(const QVariant& id) {
    // Reloads the revision on screen, which need not be the newest one.
    CaricaOfferta(id, dati_.revisione());
    FrameRegistroSpalla1->RicaricaEPosiziona("id_offerta", id);
}

// Errors are shown: a revision that could not go must not look deleted.
void TFormOfferteCliente::eliminaDocumento(const DocumentoBloccato& documento) { offerte::elimina(documento); }

QVariant TFormOfferteCliente::versioneLetta() const {
    // The version comes from the header held in memory, and is null when no offer is open.
    return dati_.testata.isEmpty() ? QVariant() : dati_.testata.value(0, "versione");
}


// The offer's newest remaining revision is shown, or a blank one when none is left.
void TFormOfferteCliente::documentoEliminato() {
    // Kept before the window is reloaded or emptied, since both replace the content of dati_. The
    // list of revisions is then read from the database, so it reflects the deletion.
    const QVariant id = dati_.id();
    if (!offerte::ElencoRevisioni(ConnessionePrincipale(), id).isEmpty()) {
        CaricaOfferta(id, -1);
        FrameRegistroSpalla1->RicaricaEPosiziona("id_offerta", id);
    } else {
        mostraVuoto();
        FrameRegistroSpalla1->RefreshFiltro();
        setWindowTitle("Offerta Cliente: ");
    }
    SetStato(fgIniziale);
    editTipologia->setEnabled(true);
}

bool TFormOfferteCliente::actStampaExecute() {
    Stampa(false);
    return true;
}

// Printing, fax and revising are available in any state but the initial one, and in the initial
// state too if the registry lists at least one offer. With an empty registry they are off in
// fgIniziale and on in fgInEdit. The registry and the actions are tested for null, while
// editTipologia is not and must exist before the first call.
void TFormOfferteCliente::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    const bool conRighe = FrameRegistroSpalla1 && !FrameRegistroSpalla1->GetQueryRegistro().isEmpty();
    const bool abilitati = Value != fgIniziale || conRighe;
    for (QAction* a : {actStampa, actStampaFax, btnRevisiona})
        if (a) a->setEnabled(abilitati);
    editTipologia->setEnabled(abilitati);
}

void TFormOfferteCliente::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    legami_->ricaricaListe();
    // The contact combo is not among the lists that legami_ reloads, so it is refreshed
    // separately.
    caricaReferenti();
}
