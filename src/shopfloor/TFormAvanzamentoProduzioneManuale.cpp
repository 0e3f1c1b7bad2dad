// The recording window: header, operators, production, raw materials,
// suspensions, picking panel, entry operations and the save.
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "production/commesse/FrameLavorazioni.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/PannelliAvanzamento.h"
#include "shopfloor/PrelievoMaterialiProduzione.h"
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include "core/KvaEditData.h"
#include <QGridLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace av = avanzamento;

namespace pa = pannelliAvanzamento;

// Construction runs in a fixed order: tables get their columns and lookups are created first,
// because the section builders below bind grids to those members; then the panels, docks and
// registries. No ticket is known yet, so what depends on it waits for disponiPerTipo(), called by
// the two entry operations. owner_ is kept for closeEvent(), which looks for the work list behind
// it.
TFormAvanzamentoProduzioneManuale::TFormAvanzamentoProduzioneManuale(QWidget* owner)
    : TFormGestione(owner), owner_(owner) {
    setObjectName("FormAvanzamentoProduzioneManuale");
    setWindowTitle("Avanzamento Produzione Manuale");
    Connection& db = ConnessionePrincipale();
    operatori_ = pa::tabellaOperatori();
    nc_ = pa::tabella({"quantita", "codice_nc", "descrizione_nc", "scarto_diretto"});
    materie_ = pa::tabellaMaterie();
    sospensioni_ = pa::tabellaSospensioni();
    preformati_ = pa::tabella({"codice_articolo_da_preformare", "codice_articolo_preformato", "fase", "descrizione_fase",
                               "giacenza_articolo_da_preformare", "giacenza_articolo_preformato", "quantita_preformata"});

    // Keyed by id_operatore and showing the surname. The condition keeps operators out of service
    // from being chosen, and the same rows fill the operator combo of the concurrent-work dock in
    // creaConcomitanti(). The further columns are there for the row copy made after a choice.
    listaOperatori_ = ListaLookup::crea(db,
                                        "SELECT id_operatore, cognome_operatore, nome_operatore, codice_operatore,"
                                        " id_carta_chip FROM operatori WHERE in_servizio"
                                        " ORDER BY cognome_operatore, nome_operatore",
                                        "id_operatore", "cognome_operatore");
    // scarto_diretto is selected because codiceNcScelto() copies it from here into the grid row,
    // where ricalcolaScarti() then reads it.
    listaNc_ = ListaLookup::crea(db,
                                 "SELECT codice_nc, descrizione_nc, codice_classe_nc, necessita_rilavorazione,"
                                 " consuma_materiale, dichiara_materiale_consumato, scarto_diretto"
                                 " FROM codifica_non_conformita ORDER BY codice_nc",
                                 "codice_nc", "descrizione_nc");
    listaArticoli_ = pa::listaArticoli();
    listaSospensioni_ = pa::listaSospensioni();
    listaMovimento_ = pa::listaMovimento();

    pa::comandiRegistrazione(
        contesto(), this, actCalcolaMateriePrime, actCreaMovimenti, "Crea Movimenti ed Esci",
        "Salva, Crea Movimenti ed Esci", [this] { CalcolaMateriePrime(); }, [this] { CreaMovimentiEdEsci(); });

    // The setting counts as on for "true" in any letter case and with blanks around it, so " True
    // " turns it on while "1" or an absent value does not. Without the main data module the option
    // is off.
    mostraSnCustom_ = MDPrincipale && MDPrincipale->LeggiConfigurazione("PRODUZIONE", "Mostra Sn Custom")
                                              .trimmed()
                                              .compare("true", Qt::CaseInsensitive) == 0;

    // The layout has to be installed before creaIntestazione(), which adds its group through
    // area->layout(). The header therefore comes on top, and the splitter added after it takes the
    // remaining height.
    auto* layout = new QVBoxLayout(AreaGestione());
    layout->setContentsMargins(4, 4, 4, 4);
    creaIntestazione(AreaGestione());
    auto* corpo = new QSplitter(Qt::Vertical, AreaGestione());
    corpo->setObjectName("splitterCorpo");
    layout->addWidget(corpo, 1);
    // Each builder makes its group box with the splitter as parent, and QSplitter takes in child
    // widgets by itself, so the order of these calls is the order of the panels from top to
    // bottom.
    creaOperatori(corpo);
    creaProduzione(corpo);
    creaGestioneSn(corpo);
    creaMateriePrime(corpo);
    creaPrelievi(corpo);
    creaPreformati(corpo);
    // The suspensions come before the concurrent work because the second dock is tabbed with the
    // first. Both use fields of the header, which exists by now.
    creaSospensioni();
    creaConcomitanti();
    creaRegistri();
    creaRegistroSn();
    PannelloAutoNascosto::Dichiara(this, {
        {"dpOperatori", Qt::LeftDockWidgetArea},
        {"dpSerialNumber", Qt::LeftDockWidgetArea},
        {"dpLottiMateriale", Qt::LeftDockWidgetArea},
        {"dpSospensioni", Qt::RightDockWidgetArea},
        {"dpLavorazioniConcomitanti", Qt::RightDockWidgetArea},
    });
    resize(1100, 700);
    // Panels of equal weight one under the other: no grid is the central one.
    setProperty("grigliaCentrale", QString());
}

// Every call builds a new bundle whose functions capture this window. Naming the window as owner
// ties the builders' connections to its lifetime, and the mark goes through modificato(), so edits
// reported during a load are ignored for the shared panels as well.
pannelliAvanzamento::Contesto TFormAvanzamentoProduzioneManuale::contesto() {
    return {this, [this](const std::function<void()>& f) { return eseguiProtetto(f); }, [this] { modificato(); }};
}

// C++ destroys the members, row sets included, before the QObject base deletes the child widgets.
// Without this detaching the grids would outlive the tables they point to. A new grid bound to a
// member table belongs in this list; the null test covers grids that were not built.
TFormAvanzamentoProduzioneManuale::~TFormAvanzamentoProduzioneManuale() {
    for (KvaGriglia* g : {gridOperatori, gridNonConformita, gridMateriePrime, gridSospensioni, gridSn, gridRichieste,
                          gridSnNc, gridInfoNc, gridPreformati, gridConcomitanti})
        if (g) g->impostaRowSet(nullptr);
}

void TFormAvanzamentoProduzioneManuale::creaIntestazione(QWidget* area) {
    auto* gruppo = new QGroupBox("Dati Lavorazione", area);
    gruppo->setObjectName("pnlDatiLavorazione");
    auto* g = new QGridLayout(gruppo);
    editBolla = pa::solaLettura(gruppo, "editBolla");
    editArticolo = pa::solaLettura(gruppo, "editArticolo");
    editDescrizione = pa::solaLettura(gruppo, "editDescrizione");
    editRevisione = pa::solaLettura(gruppo, "editRevisione");
    editFase = pa::solaLettura(gruppo, "editFase");
    editAttivita = pa::solaLettura(gruppo, "editAttivita");
    editDescrizioneAttivita = pa::solaLettura(gruppo, "editDescrizioneAttivita");
    editCommessa = pa::solaLettura(gruppo, "editCommessa");
    editTipologia = pa::solaLettura(gruppo, "editTipologia");
    cbRisorsa = new QComboBox(gruppo);
    cbRisorsa->setObjectName("editRisorsa");
    // Filled before the signal is connected below, so loading the items does not run
    // risorsaCambiata(). The empty first item is the one the entry operations fall back to when a
    // resource is not found.
    pa::riempiRisorse(cbRisorsa);
    editDescrizioneRisorsa = pa::solaLettura(gruppo, "editDescrizioneRisorsa");
    editDataOraAvvio = pa::dataOra(gruppo, "editDataOraAvvio", contesto());
    editDataOraFine = pa::dataOra(gruppo, "editDataOraFine", contesto());
    memoNote = pa::note(gruppo, contesto());
    labelAllestimento = new QLabel("Allestimento Usato", gruppo);
    cbAllestimento = new QComboBox(gruppo);
    cbAllestimento->setObjectName("editAllestimento");
    // currentIndexChanged also fires when code changes the choice, for instance while a record is
    // shown. The description is then still refreshed, while the change mark is held back by
    // caricamento_.
    connect(cbRisorsa, &QComboBox::currentIndexChanged, this, [this] { risorsaCambiata(); });
    connect(cbAllestimento, &QComboBox::currentIndexChanged, this, [this] { modificato(); });

    // A field takes two grid columns, the caption at the given one and the editor next to it,
    // hence the starting columns 0, 2 and 4. The notes span 5, from column 1 to column 5, to fill
    // the whole row.
    auto campo = [g](int riga, int colonna, const QString& etichetta, QWidget* w, int span = 1) {
        pa::campo(g, riga, colonna, etichetta, w, span);
    };
    campo(0, 0, "Bolla Di Lavoro", editBolla);
    campo(0, 2, "Commessa", editCommessa);
    campo(0, 4, "Tipologia Lavorazione ", editTipologia);
    campo(1, 0, "Articolo", editArticolo);
    campo(1, 2, "Descrizione", editDescrizione);
    campo(1, 4, "Rev.", editRevisione);
    campo(2, 0, "Fase", editFase);
    campo(2, 2, "Attivita", editAttivita);
    campo(2, 4, "Descrizione Att.", editDescrizioneAttivita);
    campo(3, 0, "Ris.Tecn.", cbRisorsa);
    campo(3, 2, "Descrizione", editDescrizioneRisorsa);
    // Placed directly instead of through campo() because the label is a member: disponiPerTipo()
    // shows and hides it together with its combo.
    g->addWidget(labelAllestimento, 3, 4);
    g->addWidget(cbAllestimento, 3, 5);
    campo(4, 0, "Data Ora Avvio", editDataOraAvvio);
    campo(4, 2, "Data Ora Fine", editDataOraFine);
    campo(5, 0, "Note", memoNote, 5);
    area->layout()->addWidget(gruppo);
}

void TFormAvanzamentoProduzioneManuale::creaOperatori(QWidget* area) {
    auto* gruppo = new QGroupBox("Operatori", area);
    gruppo->setObjectName("pnlOperatori");
    auto* l = new QVBoxLayout(gruppo);
    QToolBar* b = pa::barra(gruppo, "barOperatori", "Operatori");
    b->addAction("Aggiungi", this, [this] { eseguiProtetto([this] { AggiungiOperatore(); }); })
        ->setObjectName("actAggiungiOperatore");
    // The row is read when the command runs, so the command can be created before the grid exists.
    // With no current row the index is negative and nothing happens.
    b->addAction("Rimuovi", this, [this] {
         const int r = gridOperatori->rigaCorrente();
         if (r >= 0) gridOperatori->modello()->eliminaRiga(r);
     })->setObjectName("actRimuoviOperatore");
    l->addWidget(b);
    // The builder creates the grid and stores it in gridOperatori, so the connection to its model
    // has to follow. Drops from the registry go to RilascioOperatore(), an id chosen in the cell
    // to operatoreScelto(); both refuse an operator already listed.
    pa::grigliaOperatori(
        contesto(), gruppo, gridOperatori, operatori_, listaOperatori_,
        [this](const PayloadRegistro& p) { return RilascioOperatore(p); }, [this](int riga) { operatoreScelto(riga); });
    connect(gridOperatori->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    l->addWidget(gridOperatori);
}

void TFormAvanzamentoProduzioneManuale::creaProduzione(QWidget* area) {
    pnlProduzione = new QGroupBox("Produzione", area);
    pnlProduzione->setObjectName("pnlProduzione");
    auto* l = new QVBoxLayout(pnlProduzione);
    auto* riga = new QHBoxLayout;
    // Digits with at most one comma or point and no sign: "12", "12,5" and ".5" pass, "-3" and
    // "1.000,5" do not. Since each part is optional, an empty field and a lone separator pass too.
    // It limits typing alone; setText() from code is not filtered.
    const auto* validatore =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), this);
    editQtaBuoni = new QLineEdit(pnlProduzione);
    editQtaBuoni->setObjectName("editQtaBuoni");
    editScarti = new QLineEdit(pnlProduzione);
    editScarti->setObjectName("editScarti");
    for (QLineEdit* e : {editQtaBuoni, editScarti}) {
        e->setValidator(validatore);
        e->setMaximumWidth(90);
        // textEdited reports the user's typing and not setText(), so the scrap total written by
        // ricalcolaScarti() does not mark the record as changed by itself.
        connect(e, &QLineEdit::textEdited, this, [this] { modificato(); });
    }
    labelUnitaMisura = new QLabel(pnlProduzione);
    labelQuantitaTotale = new QLabel(pnlProduzione);
    riga->addWidget(new QLabel("Qta.Buoni", pnlProduzione));
    riga->addWidget(editQtaBuoni);
    riga->addWidget(labelUnitaMisura);
    riga->addWidget(new QLabel("su", pnlProduzione));
    riga->addWidget(labelQuantitaTotale);
    riga->addSpacing(20);
    riga->addWidget(new QLabel("Scarti Rilevati", pnlProduzione));
    riga->addWidget(editScarti);
    riga->addWidget(new QLabel("<- Calcolato da quantità non conformi con scarto diretto", pnlProduzione));
    riga->addStretch(1);
    l->addLayout(riga);
    l->addWidget(new QLabel("Qta. Non Conformi", pnlProduzione));
    QToolBar* b = pa::barra(pnlProduzione, "barNonConformita", "Non Conformità");
    // gridNonConformita is still unset at this point. The toolbar helpers take a reference to the
    // pointer and read it when triggered, so the member itself must be passed, not a local copy.
    pa::azioneAggiungi(contesto(), b, gridNonConformita, "actAggiungiNC");
    // A removed row may have carried direct scrap, so the total is computed again afterwards.
    pa::azioneRimuovi(contesto(), b, gridNonConformita, "actRimuoviNC", [this] { ricalcolaScarti(); });
    l->addWidget(b);
    // An edit of the code goes to codiceNcScelto() and an edit of another column, such as the
    // quantity or the scrap flag, to ricalcolaScarti(). The first ends in the second, so both
    // paths refresh the scrap total.
    pa::grigliaNonConformita(
        contesto(), pnlProduzione, gridNonConformita, nc_, listaNc_, true, [this](int riga) { codiceNcScelto(riga); },
        [this] { ricalcolaScarti(); });
    l->addWidget(gridNonConformita);
}

void TFormAvanzamentoProduzioneManuale::creaMateriePrime(QWidget* area) {
    pnlMateriePrime = new QGroupBox("Materie Prime Usate", area);
    pnlMateriePrime->setObjectName("pnlMateriePrime");
    auto* l = new QVBoxLayout(pnlMateriePrime);
    auto* riga = new QHBoxLayout;
    QToolBar* b = pa::barra(pnlMateriePrime, "barMateriePrime", "Materie Prime");
    b->addAction("Aggiungi Lotto", this, [this] { eseguiProtetto([this] { AggiungiLotto(); }); })
        ->setObjectName("actAggiungiLotto");
    b->addAction("Elimina Lotto")->setObjectName("actEliminaLotto");   // no action, as in the system
    pa::azioneAggiungiMateria(contesto(), b, gridMateriePrime, materie_, ticket_);
    pa::azioneRimuovi(contesto(), b, gridMateriePrime, "actRimuoviMateriaPrima");
    riga->addWidget(b);
    ckConsideraEquivalenti = new QCheckBox("Considera Equivalenti", pnlMateriePrime);
    ckConsideraEquivalenti->setObjectName("ckConsideraEquivalenti");
    riga->addWidget(ckConsideraEquivalenti);
    riga->addStretch(1);
    l->addLayout(riga);
    // The lot column asks lottiDellaRiga() for its list row by row, since the lots on offer depend
    // on the article of that row. The three column names given here must match those selected by
    // its query.
    pa::grigliaMateriePrime(contesto(), pnlMateriePrime, gridMateriePrime, materie_, listaArticoli_, listaMovimento_,
                            LookupGriglia{.listaDellaRiga = [this](int r) { return lottiDellaRiga(r); },
                                          .colonne = {{"id_lotto_materiale", "Lotto"},
                                                      {"codice_lotto_fornitore", "Lotto Fornitore"},
                                                      {"codice_articolo", "Articolo"}}},
                            [this](int riga) { articoloScelto(riga); });
    // Drops from other registries are turned down. The target row is ignored: RilascioLotto()
    // works on the grid's current row. fatto starts false, so a drop that ends in an error under
    // eseguiProtetto() is reported as not taken.
    gridMateriePrime->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        if (p.registro != "FrameRegistroLotti") return false;
        bool fatto = false;
        eseguiProtetto([&] { fatto = RilascioLotto(p); });
        return fatto;
    });
    l->addWidget(gridMateriePrime);
}

void TFormAvanzamentoProduzioneManuale::creaPrelievi(QWidget* area) {
    pnlPrelievi = new QGroupBox("Prelievi per Produzione", area);
    pnlPrelievi->setObjectName("pnlPrelievi");
    auto* l = new QVBoxLayout(pnlPrelievi);
    // Created by name, so this window does not depend on the frame's class. The result may be
    // null, and the panel is then built without content; disponiPerTipo() later reaches the frame
    // through its interface.
    FramePrelievoMaterialiProduzione1 = registroFinestre().creaFrame("TFramePrelievoMaterialiProduzione", pnlPrelievi);
    if (FramePrelievoMaterialiProduzione1) {
        FramePrelievoMaterialiProduzione1->setObjectName("FramePrelievoMaterialiProduzione1");
        l->addWidget(FramePrelievoMaterialiProduzione1);
    }
    pnlPrelievi->hide();
}

void TFormAvanzamentoProduzioneManuale::creaPreformati(QWidget* area) {
    pnlPreformati = new QGroupBox("Attualizzazione Componenti", area);
    pnlPreformati->setObjectName("pnlPreformati");
    auto* l = new QVBoxLayout(pnlPreformati);
    QToolBar* b = pa::barra(pnlPreformati, "barPreformatura", "Preformatura");
    b->addAction("Aggiungi")->setObjectName("actAggiungiPreformato");   // no action, as in the system
    b->addAction("Rimuovi", this, [this] {
         const int r = gridPreformati->rigaCorrente();
         if (r < 0) return;
         gridPreformati->modello()->eliminaRiga(r);
         modificato();
     })->setObjectName("actRimuoviPreformato");
    l->addWidget(b);
    gridPreformati = new KvaGriglia(pnlPreformati, "gridPreformati");
    // The preformed quantity is the one editable column; the others show what caricaPreformati()
    // read. Both stocks stay in the grid because DatiLavorazione() hands them on with the quantity
    // for the check.
    gridPreformati->modello()->impostaColonne(
        {pa::colonna("codice_articolo_preformato", "Codice Articolo Preformato", 130, false, TipoDato::Testo),
         pa::colonna("codice_articolo_da_preformare", "Codice Articolo Da Preformare", 130, false, TipoDato::Testo),
         pa::colonna("fase", "Fase", 50, false, TipoDato::Intero),
         pa::colonna("descrizione_fase", "Descrizione Fase", 150, false, TipoDato::Testo),
         pa::colonna("giacenza_articolo_da_preformare", "Giacenza Articolo Da Preformare", 110, false, TipoDato::Decimale),
         pa::colonna("giacenza_articolo_preformato", "Giacenza Articolo Preformato", 110, false, TipoDato::Decimale),
         pa::colonna("quantita_preformata", "Quantita Preformata", 100, true, TipoDato::Decimale)});
    gridPreformati->impostaRowSet(&preformati_);
    connect(gridPreformati->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    l->addWidget(gridPreformati);
    pnlPreformati->hide();
}

// Fills a separate table and hands it over whole through the model, so the grid is told of the new
// content once. The quantity column is left unset for the user to fill. The column names must
// agree with those given to preformati_ in the constructor.
void TFormAvanzamentoProduzioneManuale::caricaPreformati() {
    RowSet p = pa::tabella({"codice_articolo_da_preformare", "codice_articolo_preformato", "fase", "descrizione_fase",
                            "giacenza_articolo_da_preformare", "giacenza_articolo_preformato", "quantita_preformata"});
    for (const av::Preformato& x : av::leggiPreformati(ConnessionePrincipale(), ticket_.codiceCommessa)) {
        const int r = p.appendRow();
        p.setValue(r, "codice_articolo_da_preformare", x.codiceArticoloDaPreformare);
        p.setValue(r, "codice_articolo_preformato", x.codiceArticoloPreformato);
        p.setValue(r, "fase", x.fase);
        p.setValue(r, "descrizione_fase", x.descrizioneFase);
        p.setValue(r, "giacenza_articolo_da_preformare", QVariant::fromValue(x.giacenzaDaPreformare));
        p.setValue(r, "giacenza_articolo_preformato", QVariant::fromValue(x.giacenzaPreformato));
    }
    gridPreformati->modello()->sostituisci(std::move(p));
}

// The preformed quantities: one beyond its stock is refused and cleared; the
// save goes on without quantities only when the user says so.
void TFormAvanzamentoProduzioneManuale::controllaPreformati(av::Lavorazione& l) {
    // The result holds two lists of article codes, those beyond stock and those without a
    // quantity. Cells are cleared first, matching on the article to be preformed, so two rows with
    // the same code are both emptied if that code was refused. One message per refused article
    // follows.
    const av::EsitoPreformati esito = av::controllaPreformati(l.preformati);
    for (int i = 0; i < preformati_.rowCount(); ++i)
        if (esito.oltreGiacenza.contains(preformati_.at(i, "codice_articolo_da_preformare").asString()))
            gridPreformati->modello()->scrivi(i, "quantita_preformata", QVariant());
    for (const QString& articolo : esito.oltreGiacenza)
        Dlg::MessaggioDlg(articolo + " Non è possibile preformare più articoli di quelli giacenti", Dlg::TipoErrore,
                          Dlg::Ok);
    // l was gathered before the cells were cleared and still holds the refused quantities, so the
    // save has to stop here. The question about missing quantities is therefore asked only when no
    // article exceeded its stock.
    if (!esito.oltreGiacenza.isEmpty()) throw EAnnullaSilenzioso();
    // Anything but an explicit yes, closing the box included, abandons the save through the
    // exception.
    if (!esito.senzaQuantita.isEmpty() &&
        Dlg::MessaggioDlg("I seguenti articoli non hanno quantità preformata \n\r" + esito.senzaQuantita.join(", ") +
                              "\n\r" + "Continuare lo stesso?",
                          Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        throw EAnnullaSilenzioso();
}

void TFormAvanzamentoProduzioneManuale::creaSospensioni() {
    pa::dockSospensioni(
        contesto(), this, gridSospensioni, sospensioni_, listaSospensioni_, editDataOraAvvio,
        [this] { eseguiProtetto([this] { AggiungiSospensione(); }); }, "Sospensioni");
}

// The combo takes its operators from the lookup already loaded, without another query, so it
// offers those in service. The extra column tells whether the other work generates serials.
void TFormAvanzamentoProduzioneManuale::creaConcomitanti() {
    pa::dockConcomitanti(
        contesto(), this, cbOperatoreConcomitanti, gridConcomitanti, concomitanti_, listaOperatori_->righe(),
        {pa::colonna("genera_sn", "Sn", 35, false, TipoDato::Booleano)}, [this] { MostraConcomitanti(); },
        [this](int riga) { ApriConcomitante(riga); });
}

void TFormAvanzamentoProduzioneManuale::MostraConcomitanti() {
    pa::mostraConcomitanti(gridConcomitanti, cbOperatoreConcomitanti, idLavorazione_, editDataOraAvvio, editDataOraFine);
}

// Opens the other record in a second window of this class, owned by this one and shifted by 20
// pixels so that both stay visible. The parameters are ticket, record id, mode 1, typology 0 and
// no direct cost; the ticket shown is read again from the record id. The new window is returned to
// the caller.
TFormAvanzamentoProduzioneManuale* TFormAvanzamentoProduzioneManuale::ApriConcomitante(int riga) {
    auto* altra = new TFormAvanzamentoProduzioneManuale(this);
    altra->show();
    altra->move(pos() + QPoint(20, 20));
    altra->ApriPerModificaLavorazione({concomitanti_.value(riga, "codice_bolla_lavoro"),
                                       concomitanti_.value(riga, "id_lavorazione"), 1, 0, false});
    return altra;
}

void TFormAvanzamentoProduzioneManuale::creaRegistri() {
    // Built with the plain in-service condition and the card column. applicaCondizioneOperatori()
    // replaces the condition once a ticket is known.
    TFrameRegistroSpalla* r = FrameRegistroOperatori =
        pa::registroOperatori(this, FrammentoSql("in_servizio"), true);
    ckMostraTutti = new QCheckBox("Mostra Tutti", this);
    ckMostraTutti->setObjectName("ckMostraTutti");
    // clicked comes from the user and not from setChecked(), so applicaCondizioneOperatori() can
    // tick the box itself without being called again through this connection.
    connect(ckMostraTutti, &QCheckBox::clicked, this, [this] { eseguiProtetto([this] { MostraTuttiCambiato(); }); });
    mettiSopraRegistro("dpOperatori", ckMostraTutti);
    r->Apri();

    r = FrameRegistroLotti = aggiungiRegistro("Lotti Materiale", "dpLottiMateriale", "FrameRegistroLotti",
                                              Qt::LeftDockWidgetArea);
    r->Inizializza(false);
    // The rows come from a subquery that pairs each article of the job order with itself, its
    // equivalent and its alternatives. If A has the equivalent B, lots of B appear with
    // codice_originale A and equivalente true. codice_commessa and fase get no visible column, but
    // the condition set by disponiPerTipo() filters on them.
    r->ImpostaCampi("id_lotto_materiale, codice_lotto_fornitore, codice_articolo, descrizione_articolo,"
                    " codice_originale, equivalente, codice_commessa, fase");
    // The lots with stock of the job order's BOM articles, of their
    // equivalents and of the job order's alternatives.
    r->ImpostaTabella(
        "(SELECT l.id_lotto_materiale, l.codice_lotto_fornitore, a.codice_articolo, a.descrizione_articolo,"
        "  x.codice_articolo AS codice_originale, a.codice_articolo <> x.codice_articolo AS equivalente,"
        "  x.codice_commessa, x.fase"
        " FROM articoli_x_commessa x"
        " JOIN articoli o ON o.codice_articolo = x.codice_articolo"
        " JOIN articoli a ON a.codice_articolo = x.codice_articolo OR a.codice_articolo = o.codice_articolo_equivalente"
        "   OR a.codice_articolo IN (SELECT y.codice_articolo_alternativo FROM articoli_x_commessa_alternativi y"
        "                            WHERE y.codice_commessa = x.codice_commessa AND y.codice_articolo = x.codice_articolo)"
        " JOIN lotti_materiale l ON l.codice_articolo = a.codice_articolo"
        " WHERE (SELECT coalesce(sum(m.quantita_movimento), 0) FROM ONLY movimenti_magazzino m"
        "        WHERE m.id_lotto_materiale = l.id_lotto_materiale) > 0) AS lotti");
    // Matches no row, so the lots of every job order are not listed before a ticket is open.
    // disponiPerTipo() puts the real condition in its place and opens the registry.
    r->ImpostaCondizioneFissa("1=0");
    r->ImpostaOrdinamento("codice_articolo, id_lotto_materiale");
    r->AggiungiColonna("id_lotto_materiale", "Lotto Materiale", true, true, 20 * 4);
    r->AggiungiColonna("codice_lotto_fornitore", "Lotto Fornitore", false, true, 20 * 4);
    r->AggiungiColonna("codice_articolo", "Codice Articolo", false, true, 20 * 4);
    r->AggiungiColonna("descrizione_articolo", "Descrizione Articolo", false, true, 20 * 4);
    r->AggiungiFiltro("id_lotto_materiale", "Lotto Materiale");
    r->AggiungiFiltro("codice_lotto_fornitore", "Lotto Fornitore");
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice/Descrizione Articolo");
}

// ---- entry operations ----------------------------------------------------------------

void TFormAvanzamentoProduzioneManuale::leggiParametri(const ParametriGestione& p) {
    // Positions 2, 3 and 4 carry mode, typology and direct cost, with mode 1 when it is left out.
    // Direct cost counts in mode 0 alone, and mode 1 forces typology 0: mode 1, typology 5, true
    // gives typology 0 and no direct cost. This must run before impostaBolla(), which derives the
    // recording type from modo_ and tipologia_.
    modo_ = p.value(2, 1).toInt();
    costoDiretto_ = modo_ == 0 && p.value(4).toBool();
    ImpostaTipologiaLavorazione(modo_ == 1 ? 0 : p.value(3).toInt());
}

// The number is stored even when the table has no name for it; the field then shows "--".
void TFormAvanzamentoProduzioneManuale::ImpostaTipologiaLavorazione(int Tipologia) {
    tipologia_ = Tipologia;
    const QVariant nome = ConnessionePrincipale().scalarValue(
        "SELECT nome_tipologia FROM tipologia_lavorazione WHERE tipologia_lavorazione = :t", {{"t", Tipologia}});
    editTipologia->setText(nome.isNull() ? QString("--") : nome.toString());
}

// Ticket and type are set together because the type depends on whether the ticket generates
// serials. The panels are not rearranged here; the entry operations call disponiPerTipo() for
// that.
void TFormAvanzamentoProduzioneManuale::impostaBolla(const QString& codiceBolla) {
    ticket_ = av::leggiTicket(ConnessionePrincipale(), codiceBolla);
    tipo_ = av::tipoRegistrazione(modo_, ticket_.generaSn, tipologia_);
}

// Copies the ticket alone into the header. The resource is left to the callers, since a new record
// proposes the ticket's resource while an existing one shows its own.
void TFormAvanzamentoProduzioneManuale::mostraIntestazione() {
    editBolla->setText(ticket_.codiceBolla);
    editCommessa->setText(ticket_.codiceCommessa);
    editArticolo->setText(ticket_.codiceArticolo);
    editDescrizione->setText(ticket_.descrizioneArticolo);
    editRevisione->setText(ticket_.revisioneArticolo.toString());
    editFase->setText(QString::number(ticket_.fase));
    editAttivita->setText(ticket_.codiceAttivita);
    editDescrizioneAttivita->setText(ticket_.nomeAttivita);
    labelUnitaMisura->setText(ticket_.unitaMisura);
    labelQuantitaTotale->setText(av::formatoQuantita(ticket_.quantitaTotale));
}

void TFormAvanzamentoProduzioneManuale::ApriPerInserimentoDaBolla(const ParametriGestione& Parametri) {
    ApriPerInserimento(Parametri);
    // While this flag is up modificato() does nothing, so filling the fields does not count as an
    // edit, and applicaCondizioneOperatori() knows that a record is being opened. The previous
    // value comes back on leaving the method, also after an exception.
    QScopedValueRollback<bool> c(caricamento_, true);
    modifica_ = false;
    // -1 stands for a record not saved yet. salvaDati() replaces it with the id it receives and
    // switches the window to editing.
    idLavorazione_ = -1;
    versioneLavorazione_.clear();
    leggiParametri(Parametri);
    impostaBolla(Parametri.value(0).toString());
    mostraIntestazione();
    // findText() gives -1 for a resource missing from the list, and max() turns that into 0, the
    // empty choice.
    cbRisorsa->setCurrentIndex(std::max(0, cbRisorsa->findText(ticket_.risorsaAssociata)));
    // Called explicitly because the combo emits nothing when the index stays the same, and the
    // description would then keep its earlier text.
    risorsaCambiata();
    // The time comes from the database and not from the workstation. It is read once, so start and
    // end begin exactly equal.
    const QDateTime adesso = ConnessionePrincipale().adesso();
    editDataOraAvvio->setDateTime(adesso);
    editDataOraFine->setDateTime(adesso);
    disponiPerTipo();
    SetDatiModificati(false);
}

void TFormAvanzamentoProduzioneManuale::ApriPerModificaLavorazione(const ParametriGestione& Parametri) {
    ApriPerModifica(Parametri);
    QScopedValueRollback<bool> c(caricamento_, true);
    Connection& db = ConnessionePrincipale();
    modifica_ = true;
    idLavorazione_ = Parametri.value(1).toInt();
    leggiParametri(Parametri);
    // The ticket is looked up from the record's id, so the code passed in the first parameter is
    // not what decides it. leggiParametri() has already set the mode that this call needs.
    impostaBolla(av::bollaDellaLavorazione(db, idLavorazione_));
    mostraIntestazione();
    av::Lavorazione l;
    // The type is set before the load, so that caricaLavorazione() receives it along with the
    // ticket.
    l.tipo = tipo_;
    av::caricaLavorazione(db, idLavorazione_, ticket_, l);
    versioneLavorazione_ = l.versioneLavorazione.toString();
    // Must come before mostraLavorazione(): for a kit phase it fills the set-up combo, and without
    // its items the recorded set-up would not be found and the empty choice would be shown
    // instead.
    disponiPerTipo();
    mostraLavorazione(l);
    SetDatiModificati(false);
}

void TFormAvanzamentoProduzioneManuale::mostraLavorazione(const av::Lavorazione& l) {
    editQtaBuoni->setText(l.quantitaBuoni);
    editDataOraAvvio->setDateTime(l.inizio);
    editDataOraFine->setDateTime(l.fine);
    memoNote->setPlainText(l.note);
    cbRisorsa->setCurrentIndex(std::max(0, cbRisorsa->findText(l.risorsa)));
    risorsaCambiata();
    // The items carry the id as text, so the recorded id is turned into text before the search. A
    // set-up no longer in the list leaves the empty choice, as does a record without one.
    if (!l.idAllestimento.isNull())
        cbAllestimento->setCurrentIndex(std::max(0, cbAllestimento->findData(l.idAllestimento.toString())));
    gridOperatori->modello()->sostituisci(pa::righeOperatori(l.operatori));
    gridSospensioni->modello()->sostituisci(pa::righeSospensioni(l.sospensioni));
    gridMateriePrime->modello()->sostituisci(pa::righeMaterie(l.materiePrime));
    RowSet n = pa::tabella({"quantita", "codice_nc", "descrizione_nc", "scarto_diretto"});
    for (const av::NonConformita& p : l.nonConformita) {
        const int r = n.appendRow();
        n.setValue(r, "quantita", QVariant::fromValue(p.quantita));
        n.setValue(r, "codice_nc", p.codiceNc);
        n.setValue(r, "descrizione_nc", p.descrizioneNc);
        n.setValue(r, "scarto_diretto", p.scartoDiretto);
    }
    gridNonConformita->modello()->sostituisci(std::move(n));
    // The scrap shown is computed from the rows just loaded, not taken from the record, so this
    // has to follow the replacement of the non-conformities.
    ricalcolaScarti();
    pa::mostraSerialNumbers(sezioneSn_, l);
}

// Arranges the window by recording type. Semplice shows production, Serializzata the serials,
// Prelievo the picks, and Tipologia with direct cost the preformed components. For the first two,
// raw materials are listed unless the phase uses a kit. The set-up choice appears for kit phases
// of types other than Prelievo. DatiLavorazione() later relies on this visibility to decide what
// to collect.
void TFormAvanzamentoProduzioneManuale::disponiPerTipo() {
    const bool kit = ticket_.prevedeAllestimento;
    const bool produzione = tipo_ == av::Tipo::Semplice;
    pnlProduzione->setVisible(produzione);
    if (produzione && !kit) pnlProduzione->setMaximumHeight(200);
    pnlGestioneSn->setVisible(tipo_ == av::Tipo::Serializzata);
    pnlPrelievi->setVisible(tipo_ == av::Tipo::Prelievo);
    const bool materie = (tipo_ == av::Tipo::Semplice || tipo_ == av::Tipo::Serializzata) && !kit;
    pnlMateriePrime->setVisible(materie);
    labelAllestimento->setVisible(kit && tipo_ != av::Tipo::Prelievo);
    cbAllestimento->setVisible(kit && tipo_ != av::Tipo::Prelievo);
    if (kit) caricaAllestimenti();
    if (tipo_ == av::Tipo::Serializzata) impostaRegistroSn();
    pnlPreformati->setVisible(tipo_ == av::Tipo::Tipologia && costoDiretto_);
    // isVisibleTo() answers for the panel within this window even while the window itself is not
    // on screen; isVisible() would be false before show() and the list would stay empty.
    if (pnlPreformati->isVisibleTo(this)) caricaPreformati();
    if (tipo_ == av::Tipo::Prelievo)
        if (auto* f = dynamic_cast<PrelievoMaterialiProduzione*>(FramePrelievoMaterialiProduzione1)) {
            f->CaricaPrelieviCommessa(ticket_.codiceCommessa, ticket_.quantitaTotale);
            f->MostraComandiPrelievo();
        }
    // Narrows the lots to this job order and phase in place of the condition that matched nothing.
    // FrammentoSql::valore() turns the ticket's values into SQL, so they are not pasted in as raw
    // text.
    FrameRegistroLotti->ImpostaCondizioneFissa(
        FrammentoSql("codice_commessa = ") + FrammentoSql::valore(ticket_.codiceCommessa) + " AND fase = " +
        FrammentoSql::valore(ticket_.fase));
    FrameRegistroLotti->Apri();
    applicaCondizioneOperatori();
}

void TFormAvanzamentoProduzioneManuale::applicaCondizioneOperatori() {
    // Job-order level opens with everybody (the box ticked); unticking lists
    // those qualified for the ticket's phase, in either mode.
    if (modo_ == 0 && caricamento_) ckMostraTutti->setChecked(true);
    // Unticked, the list is reached through the professional profiles: the operator's profiles,
    // the activities those profiles may do, and the activity of this job order's phase. An
    // operator without a matching profile is missing from the list, though the grid's own lookup
    // still offers everybody in service.
    if (ckMostraTutti->isChecked()) {
        FrameRegistroOperatori->ImpostaCondizioneFissa("in_servizio");
    } else {
        FrameRegistroOperatori->ImpostaCondizioneFissa(
            FrammentoSql("in_servizio AND id_operatore IN (SELECT p.id_operatore FROM operatori_x_profili_professionali p"
                         " JOIN attivita_x_profili_professionali a ON a.codice_profilo_professionale ="
                         " p.codice_profilo_professionale JOIN attivita_x_commessa f ON f.codice_attivita ="
                         " a.codice_attivita WHERE f.codice_commessa = ") +
            FrammentoSql::valore(ticket_.codiceCommessa) + " AND f.fase = " + FrammentoSql::valore(ticket_.fase) + ")");
    }
    FrameRegistroOperatori->Apri();
}

void TFormAvanzamentoProduzioneManuale::MostraTuttiCambiato() { applicaCondizioneOperatori(); }

void TFormAvanzamentoProduzioneManuale::caricaAllestimenti() {
    RowSet a = ConnessionePrincipale().query(
        "SELECT id_allestimento::text AS chiave, CAST(CASE stato WHEN 0 THEN 'ALLESTIMENTO ATTIVO'"
        " WHEN 1 THEN 'ALLESTIMENTO IN MODIFICA' WHEN 2 THEN 'IN DISALLESTIMENTO' WHEN 3 THEN 'DISALLESTITO'"
        " ELSE '>> STATO SCONOSCIUTO <<' END AS varchar(20)) AS stato_testo"
        " FROM allestimenti_x_prodotto WHERE codice_articolo = :articolo AND fase = :fase"
        " ORDER BY stato, id_allestimento DESC",
        {{"articolo", ticket_.codiceArticolo}, {"fase", ticket_.fase}});
    // Emptying and refilling would emit index changes and mark the record as modified. With
    // signals blocked the combo ends on the empty first item, and mostraLavorazione() then selects
    // the recorded set-up. The item data is the id as text, the form findData() is given there.
    QSignalBlocker b(cbAllestimento);
    cbAllestimento->clear();
    cbAllestimento->addItem(QString(), QString());
    for (int i = 0; i < a.rowCount(); ++i)
        cbAllestimento->addItem(a.at(i, "chiave").asString() + " - " + a.at(i, "stato_testo").asString(),
                                a.at(i, "chiave").asString());
}

// ---- edits ---------------------------------------------------------------------------

void TFormAvanzamentoProduzioneManuale::modificato() {
    // The gate for the change mark: what happens while an entry operation is loading is not an
    // edit. Code that must mark the record regardless calls SetDatiModificati() itself.
    if (!caricamento_) SetDatiModificati(true);
}

void TFormAvanzamentoProduzioneManuale::risorsaCambiata() {
    editDescrizioneRisorsa->setText(cbRisorsa->currentData().toString());
    modificato();
}

// Passes on just the quantity and the direct-scrap flag of each row, the inputs of the total; the
// code and description stay empty. The result overwrites editScarti, so a figure typed by hand
// lasts until the next change of the non-conformities.
void TFormAvanzamentoProduzioneManuale::ricalcolaScarti() {
    QList<av::NonConformita> nc;
    for (int i = 0; i < nc_.rowCount(); ++i)
        nc << av::NonConformita{nc_.at(i, "quantita").asDecimal(), {}, {}, nc_.at(i, "scarto_diretto").asBoolean()};
    editScarti->setText(av::formatoQuantita(av::scartiRilevati(nc)));
}

void TFormAvanzamentoProduzioneManuale::codiceNcScelto(int riga) {
    const int i = pa::scriviCodiceNc(gridNonConformita, nc_, *listaNc_, riga);
    // The flag follows the chosen code, and it is written before the total is computed. An unknown
    // code gives -1 and leaves the row's flag as it was.
    if (i >= 0) gridNonConformita->modello()->scrivi(riga, "scarto_diretto", listaNc_->righe().value(i, "scarto_diretto"));
    ricalcolaScarti();
}

bool TFormAvanzamentoProduzioneManuale::RilascioOperatore(const PayloadRegistro& payload) {
    for (int r = 0; r < payload.righe.size(); ++r) {
        const QVariant id = payload.valore(r, "id_operatore");
        // Checked against the table just before each row is added, so the same operator twice in
        // one drop is noticed too. The first duplicate ends the drop; rows added before it stay in
        // the grid.
        if (operatori_.locate("id_operatore", id)) {
            Dlg::MessaggioDlg("L'operatore è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
            return false;
        }
        pa::aggiungiOperatore(gridOperatori, operatori_, payload, r);
    }
    modificato();
    return true;
}

void TFormAvanzamentoProduzioneManuale::AggiungiOperatore() {
    gridOperatori->impostaRigaCorrente(gridOperatori->modello()->aggiungiRiga());
    modificato();
}

// Runs after the id is already in the row, so the row itself is skipped in the comparison. A
// duplicate removes the whole row, and the method returns at once because riga and the loop's
// index no longer match the table. An empty id is not compared, since toInt() would turn it into
// 0.
void TFormAvanzamentoProduzioneManuale::operatoreScelto(int riga) {
    const QVariant id = operatori_.value(riga, "id_operatore");
    for (int i = 0; i < operatori_.rowCount(); ++i)
        if (i != riga && !id.isNull() && operatori_.value(i, "id_operatore").toInt() == id.toInt()) {
            Dlg::MessaggioDlg("L'operatore è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
            gridOperatori->modello()->eliminaRiga(riga);
            return;
        }
    const int l = listaOperatori_->indiceDi(id);
    // An id that is not in the lookup leaves the other fields of the row untouched.
    if (l < 0) return;
    pa::copiaOperatore(gridOperatori, riga, *listaOperatori_, l);
}

void TFormAvanzamentoProduzioneManuale::AggiungiSospensione() {
    const int corrente = gridSospensioni->rigaCorrente();
    // With rows present, a new one is added only if the current row has its suspension code;
    // otherwise the command does nothing. On an empty table the test is skipped and the first row
    // is always added.
    if (sospensioni_.rowCount() > 0 &&
        (corrente < 0 || sospensioni_.at(corrente, "codice_sospensione").asString().isEmpty()))
        return;
    pa::aggiungiSospensione(gridSospensioni, sospensioni_, editDataOraAvvio->date());
    modificato();
}

// ---- raw materials -------------------------------------------------------------------

void TFormAvanzamentoProduzioneManuale::CalcolaMateriePrime(bool chiedi) {
    // A caller that passes false recalculates without the question. Declining leaves the grid as
    // it is.
    if (chiedi && !pa::confermaRicalcolo()) return;
    // The gathered record is used only to work out the base quantity from the type, the good
    // pieces, the non-conformities and the serials. What is typed in the window counts, saved or
    // not. The list is then replaced whole, so lots and rows entered by hand are lost.
    const av::Lavorazione l = DatiLavorazione();
    const Decimal base = av::quantitaBase(tipo_, l.quantitaBuoni, l.nonConformita, l.sn);
    // The computed list has no lots and only used rows.
    gridMateriePrime->modello()->sostituisci(pa::righeMaterie(
        av::calcolaMateriePrime(ConnessionePrincipale(), ticket_.codiceCommessa, ticket_.fase, ticket_.magazzinoFase, base)));
    SetDatiModificati(true);
}

void TFormAvanzamentoProduzioneManuale::articoloScelto(int riga) {
    pa::articoloScelto(gridMateriePrime, materie_, riga, ticket_.magazzinoFase);
}

std::shared_ptr<ListaLookup> TFormAvanzamentoProduzioneManuale::lottiDellaRiga(int riga) {
    // A row outside the table gets no list at all, so the query below can read the article without
    // a further check.
    if (riga < 0 || riga >= materie_.rowCount()) return nullptr;
    // Built anew at each call, so it follows the row's current article and the state of the
    // equivalents box. Unticked, just the article's own lots are offered; ticked, also those of
    // its equivalent and of the job order's alternatives. Stock is summed in the lot article's
    // destination warehouse, so a lot with 10 in and 10 out there is left out.
    return ListaLookup::crea(
        ConnessionePrincipale(),
        "SELECT l.id_lotto_materiale, l.codice_lotto_fornitore, l.codice_articolo FROM lotti_materiale l"
        " JOIN articoli o ON o.codice_articolo = :articolo"
        " WHERE (l.codice_articolo = :articolo OR (:equivalenti AND (l.codice_articolo = o.codice_articolo_equivalente"
        "        OR l.codice_articolo IN (SELECT y.codice_articolo_alternativo FROM articoli_x_commessa_alternativi y"
        "                                 WHERE y.codice_commessa = :commessa AND y.codice_articolo = :articolo))))"
        "   AND (SELECT coalesce(sum(m.quantita_movimento), 0) FROM ONLY movimenti_magazzino m"
        "         JOIN articoli a ON a.codice_articolo = l.codice_articolo"
        "        WHERE m.id_lotto_materiale = l.id_lotto_materiale AND m.codice_magazzino = a.magazzino_destinazione) > 0"
        " ORDER BY l.id_lotto_materiale",
        "id_lotto_materiale", "codice_lotto_fornitore",
        {{"articolo", materie_.at(riga, "codice_articolo").asString()},
         {"equivalenti", ckConsideraEquivalenti->isChecked()},
         {"commessa", ticket_.codiceCommessa}});
}

void TFormAvanzamentoProduzioneManuale::AggiungiLotto() {
    if (pa::aggiungiLotto(gridMateriePrime, materie_)) modificato();
}

bool TFormAvanzamentoProduzioneManuale::RilascioLotto(const PayloadRegistro& payload) {
    // The lot goes to the current row, and only the first dropped row is used. Without a current
    // row the drop is refused silently.
    const int riga = gridMateriePrime->rigaCorrente();
    if (riga < 0 || payload.isEmpty()) return false;
    const QVariant lotto = payload.valore(0, "id_lotto_materiale");
    const QString articoloLotto = payload.valore(0, "codice_articolo").toString();
    // A lot counts as present when both article and lot id match, on any row, the current one
    // included. The isNull() test is needed because an empty lot converts to 0.
    for (int i = 0; i < materie_.rowCount(); ++i)
        if (materie_.at(i, "codice_articolo").asString() == articoloLotto &&
            materie_.value(i, "id_lotto_materiale").toInt() == lotto.toInt() && !materie_.value(i, "id_lotto_materiale").isNull()) {
            Dlg::MessaggioDlg("Lotto materiale è gia stato inserito", Dlg::TipoInformazione, Dlg::Ok);
            return false;
        }
    const QString articoloRiga = materie_.at(riga, "codice_articolo").asString();
    // The registry lists lots of equivalents whatever the box says, so the article is checked
    // here. Another article passes only with the box ticked and ArticoloEquivalente() agreeing;
    // the database is not asked when the box is off. Just the lot id is written, and the row keeps
    // its own article code.
    if (articoloLotto != articoloRiga &&
        !(ckConsideraEquivalenti->isChecked() &&
          KvaDBUtils::ArticoloEquivalente(ConnessionePrincipale(), articoloRiga, articoloLotto))) {
        Dlg::MessaggioDlg("Articolo trascinato diverso da quello selezionato", Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    gridMateriePrime->modello()->scrivi(riga, "id_lotto_materiale", lotto);
    modificato();
    return true;
}

// ---- the save ------------------------------------------------------------------------

av::Lavorazione TFormAvanzamentoProduzioneManuale::DatiLavorazione() {
    // Collects the window's state without checking it; the controls are run by the callers. It
    // serves the save, the recalculation and the check before the movements, so all three work
    // from the same reading of the fields.
    av::Lavorazione l;
    l.modifica = modifica_;
    l.idLavorazione = idLavorazione_;
    av::impostaTicket(l, ticket_);
    l.versioneLavorazione = versioneLavorazione_;
    l.tipo = tipo_;
    l.tipologia = tipologia_;
    // The save is told whether the choice was shown, so a set-up left empty can be told apart from
    // one that does not apply. The id stays null in both cases.
    l.allestimentoMostrato = cbAllestimento->isVisibleTo(this);
    if (l.allestimentoMostrato && !cbAllestimento->currentData().toString().isEmpty())
        l.idAllestimento = cbAllestimento->currentData().toInt();
    l.risorsa = cbRisorsa->currentText();
    l.inizio = editDataOraAvvio->dateTime();
    l.fine = editDataOraFine->dateTime();
    l.note = memoNote->toPlainText();
    // Good pieces and scrap travel as the text typed, not converted here.
    l.quantitaBuoni = editQtaBuoni->text();
    l.scarti = editScarti->text();
    l.operatori = pa::operatoriDi(operatori_);
    // A serialized record takes its non-conformities from the serial section further down, so this
    // grid is not read for it.
    if (tipo_ != av::Tipo::Serializzata)
        for (int i = 0; i < nc_.rowCount(); ++i)
            l.nonConformita << av::NonConformita{nc_.at(i, "quantita").asDecimal(), nc_.at(i, "codice_nc").asString(),
                                                 nc_.at(i, "descrizione_nc").asString(),
                                                 nc_.at(i, "scarto_diretto").asBoolean()};
    // A hidden panel adds nothing, even if its table still holds rows. isVisibleTo() keeps this
    // independent of whether the window itself is on screen.
    if (pnlMateriePrime->isVisibleTo(this))
        for (int i = 0; i < materie_.rowCount(); ++i) {
            // materiaDi() leaves out description and unit, so they are added from the row for
            // those who need to name the article.
            av::MateriaPrima m = pa::materiaDi(materie_, i);
            m.descrizioneArticolo = materie_.at(i, "descrizione_articolo").asString();
            m.unitaMisura = materie_.at(i, "codice_unita_misura").asString();
            l.materiePrime << m;
        }
    l.sospensioni = pa::sospensioniDi(sospensioni_);
    // The values are matched to the fields by position, and that order differs from the columns of
    // the table: the phase description comes before the phase number.
    if (pnlPreformati->isVisibleTo(this))
        for (int i = 0; i < preformati_.rowCount(); ++i)
            l.preformati << av::Preformato{preformati_.at(i, "codice_articolo_da_preformare").asString(),
                                           preformati_.at(i, "codice_articolo_preformato").asString(),
                                           preformati_.at(i, "descrizione_fase").asString(),
                                           preformati_.at(i, "fase").asInteger(),
                                           preformati_.at(i, "giacenza_articolo_da_preformare").asDecimal(),
                                           preformati_.at(i, "giacenza_articolo_preformato").asDecimal(),
                                           preformati_.at(i, "quantita_preformata").asDecimal()};
    if (tipo_ == av::Tipo::Serializzata) pa::datiSerialNumbers(sezioneSn_, l);
    return l;
}

void TFormAvanzamentoProduzioneManuale::salvaDati() {
    av::Lavorazione l = DatiLavorazione();
    // The preformed quantities are checked through the callback, at the point controllaDati()
    // chooses. An exception from either leaves before anything is written, with the record's id
    // and version unchanged.
    av::controllaDati(l, [&] { controllaPreformati(l); });
    // The id is assigned inside the function run under the progress window. From then on the
    // window edits that record: if a new one is saved as 57, the next save goes out with modifica
    // set and id 57 instead of -1.
    pa::conProgresso([&](const av::Passo& passo) { idLavorazione_ = av::salvaLavorazione(ConnessionePrincipale(), l, passo); });
    modifica_ = true;
    // A further save compares with what this one left.
    impostaBolla(ticket_.codiceBolla);
    // Read again after writing, because the version held so far is the one from before this save.
    versioneLavorazione_ = av::versioneLavorazione(ConnessionePrincipale(), idLavorazione_);
}

void TFormAvanzamentoProduzioneManuale::CreaMovimentiEdEsci() {
    // Takes the focus out of the grids, so that a cell still being edited hands its value to the
    // table before the data are gathered.
    editCommessa->setFocus();
    // Only where the list is shown: a kit phase or a job-order-level record
    // could never satisfy it.
    if (pnlMateriePrime->isVisibleTo(this))
        av::controllaMateriePrimeCalcolate(ConnessionePrincipale(), DatiLavorazione());
    // An exception from the check above or from the save skips close(), leaving the window open
    // with its data.
    Salva();
    close();
}

void TFormAvanzamentoProduzioneManuale::closeEvent(QCloseEvent* evento) {
    TFormGestione::closeEvent(evento);
    // The base class may refuse the closing; the window then stays open and the work list is not
    // refreshed.
    if (!evento->isAccepted()) return;
    // Acts only when the owner is still there and is a FrameLavorazioni; a null or different owner
    // makes the cast null. The refresh follows every accepted closing, whether or not something
    // was saved.
    if (auto* frame = dynamic_cast<FrameLavorazioni*>(owner_.data())) frame->AggiornaDopoAvanzamento();
}
