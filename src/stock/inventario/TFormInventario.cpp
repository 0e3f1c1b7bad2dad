/*
 * Shows one physical inventory with its header, its article tags and its serial tags, and runs its
 * commands. Choosing an inventory goes through ApriPerModifica, which fills the header fields and
 * the two lists; each command then takes the code back from its field, calls the inventario
 * functions that write, and reloads what changed. The header's version read at loading travels
 * with every save and delete, so it is read again after each operation that changes the header.
 * Tag generation runs on a worker and meets the window only through members. Prints fill row sets
 * of their own and hand them to the report by name.
 */
#include "stock/inventario/TFormInventario.h"
#include "core/EsecuzioneAttesa.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include "stock/inventario/Inventario.h"
#include "stock/inventario/TFormInventarioWizard.h"
#include "stock/inventario/TformGestioneCartelliniInventario.h"
#include "stock/inventario/TformNuovoCartellino.h"
#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace Dlg = KvaMessageDialog;
namespace inv = inventario;

// The two service names are keys of the window registry: they must match, letter for letter, the
// names the label services are registered under, or the lot label command stays hidden.
const QString TFormInventario::ServizioEtichettaNuovoLotto =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaNuovoLotto");
const QString TFormInventario::ServizioEtichettaIngresso =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaIngresso");

namespace {

// The system's and the counted quantities read alike: as many decimals as they have, up to four.
const FormatoColonna FormatoQuantita{.maschera = QStringLiteral("#,##0.####")};

// The date field shows no date at its minimum.

struct VoceStampaInventario {
    // Both the menu text and the key of the print: StampaVoce looks it up here and
    // preparaDatiStampa compares it with literals, so a label changed only here would print
    // without its own dataset being filled.
    const char* voce;
    const char* modello;
    // True sends the report to the preview window with its logo picture set; false hands it
    // straight to StampaReport.
    bool logo;
};
const VoceStampaInventario VociStampaInventario[] = {
    {"Cartellini", "cartellini_inventario.fr3", true},
    {"Cartellini Singoli", "cartellini_inventario_colonna_singola.fr3", true},
    {"Elenco Articoli", "elenco_articoli_inventario.fr3", true},
    {"Elenco Serializzati", "elenco_articoli_serializzati_inventario.fr3", true},
    {"Elenco Fasi Magazzini", "elenco_fasi_magazzini_inventario.fr3", false},
    {"Elenco Packing", "elenco_packing_inventario.fr3", true},
    {"Riepilogo Inventario", "Riepilogo_inventario.fr3", false},
};

}  // namespace

// The building order matters: the header and the tabs must exist before they enter the layout, and
// creaComandi connects to the tab widget only after both tabs are in, so that adding them does not
// call a handler whose actions do not exist yet.
TFormInventario::TFormInventario(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormInventario");
    setWindowTitle("Inventario");
    actElimina->setText("&Elimina Inventario");
    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    creaSchede();
    // Found by its object name, which must stay the one given in creaTestata; a different name
    // would give a null pointer here.
    layout->addWidget(findChild<QGroupBox*>("gbAnagraficaInventario"));
    layout->addWidget(pcCartellini, 1);
    creaComandi();
    creaRegistro();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// The row sets are members and die before the base class deletes the child grids, so the grids are
// detached first and do not keep pointers to destroyed data.
TFormInventario::~TFormInventario() {
    gridCartellini->impostaRowSet(nullptr);
    gridSerial->impostaRowSet(nullptr);
}

void TFormInventario::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.8);
    ImpostaToolbar();
}

// ---- building ------------------------------------------------------------------------------

void TFormInventario::creaTestata() {
    auto* gb = new QGroupBox("Anagrafica Inventario", AreaGestione());
    gb->setObjectName("gbAnagraficaInventario");
    gb->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* f = new QFormLayout(gb);
    editCodiceInventario = new QLineEdit(gb);
    editCodiceInventario->setObjectName("editCodiceInventario");
    // The commands take the inventory to work on from this field, so typing here must not be able
    // to turn them to another one.
    editCodiceInventario->setReadOnly(true);
    editDescrizioneInventario = new QLineEdit(gb);
    editDescrizioneInventario->setObjectName("editDescrizioneInventario");
    // Typed as digits; its calendar opens at today while it is empty.
    editDataInventario = new KvaEditDataOra(gb);
    editDataInventario->setObjectName("editDataInventario");
    f->addRow("Codice Inventario", editCodiceInventario);
    f->addRow("Descrizione Inventario", editDescrizioneInventario);
    f->addRow("Data e Ora Inventario", editDataInventario);
    // textEdited comes only from the user's typing, so filling the field from the database does
    // not mark the data as modified.
    connect(editDescrizioneInventario, &QLineEdit::textEdited, this, [this] { ImpostaDatiModificati(); });
    // This signal also comes when the program sets the date, hence the check of caricamento_,
    // which mostraTestata raises while it fills the fields.
    connect(editDataInventario, &KvaEditData::testoCambiato, this, [this] {
        if (!caricamento_) ImpostaDatiModificati();
    });
}

// Lays out one tab page from widgets the caller has already made; the layouts move them under the
// new page, which then owns them. The navigation bar is tied to its grid here, so a caller that
// wants to replace one of the bar's actions must do so afterwards.
QWidget* TFormInventario::creaScheda(KvaGriglia* griglia, QLineEdit* cerca, QCheckBox* raggruppa,
                                     TFrameNavBarGriglia* barra) {
    auto* w = new QWidget(pcCartellini);
    auto* v = new QVBoxLayout(w);
    auto* riga = new QHBoxLayout;
    riga->addWidget(new QLabel("Cerca", w));
    riga->addWidget(cerca, 1);
    riga->addWidget(raggruppa);
    v->addLayout(riga);
    auto* corpo = new QHBoxLayout;
    corpo->addWidget(griglia, 1);
    corpo->addWidget(barra);
    v->addLayout(corpo, 1);
    griglia->mostraPiede(true);
    barra->ImpostaGriglia(griglia);
    barra->nbiAggiungi->setVisible(false);
    // Grouping is by warehouse, a column both grids have; an empty list takes the grouping away.
    connect(raggruppa, &QCheckBox::toggled, this, [griglia](bool v) {
        griglia->raggruppa(v ? QStringList({"codice_magazzino"}) : QStringList());
    });
    return w;
}

void TFormInventario::creaSchede() {
    pcCartellini = new QTabWidget(AreaGestione());
    pcCartellini->setObjectName("pcCartellini");
    gridCartellini = new KvaGriglia(pcCartellini, "gridCartellini");
    gridCartellini->modello()->impostaSolaLettura(true);
    gridCartellini->modello()->impostaColonne(
        {colonnaGriglia("codice_inventario", "Cod. Inventario", 90, {.visibile = false}),
         colonnaGriglia("id_cartellino", "Cartellino", 70, {.somma = TipoSomma::Conteggio}),
         colonnaGriglia("codice_articolo", "Cod. Articolo", 120), colonnaGriglia("revisione_articolo", "Rev", 40),
         colonnaGriglia("descrizione_articolo", "Descrizione", 220),
         colonnaGriglia("codice_magazzino", "Magazzino", 80),
         colonnaGriglia("id_lotto_materiale", "Lotto", 70),
         colonnaGriglia("quantita_sistema", "Qta.Sistema", 80, {.visibile = false, .formato = FormatoQuantita}),
         colonnaGriglia("quantita_inventario", "Qta.Inv.", 80,
                        {.formato = FormatoQuantita, .somma = TipoSomma::Somma})});
    // The grid is bound once to the member row set. The rest of the window reads that same member,
    // for instance to find the tag under the focus, and reloads go through the grid's model.
    gridCartellini->impostaRowSet(&cartellini_);
    // Marks a tag as soon as its counted quantity is neither null nor zero: null and 0 stay plain,
    // 5 is marked, even where the system quantity is 5 too.
    gridCartellini->modello()->impostaStileRiga([this](int r) {
        const Campo q = cartellini_.at(r, "quantita_inventario");
        return !q.isNull() && !q.asDecimal().isZero() ? QStringLiteral("cxStyleRigaConDiscordanza") : QString();
    });
    gridSerial = new KvaGriglia(pcCartellini, "gridSerial");
    gridSerial->modello()->impostaColonne(
        {colonnaGriglia("codice_inventario", "Cod. Inventario", 90),
         colonnaGriglia("data_e_ora", "Data", 110),
         colonnaGriglia("id_cartellino", "Cartellino", 70, {.somma = TipoSomma::Conteggio}),
         colonnaGriglia("codice_articolo", "Cod. Articolo", 110), colonnaGriglia("revisione_articolo", "Rev", 40),
         colonnaGriglia("descrizione_articolo", "Descrizione", 180),
         colonnaGriglia("codice_magazzino", "Magazzino", 80), colonnaGriglia("fase", "Fase", 50),
         colonnaGriglia("id_lotto_materiale", "Lotto", 60), colonnaGriglia("sn", "SN", 60),
         colonnaGriglia("fase_inventario", "Fase Inv.", 60)});
    gridSerial->impostaRowSet(&serial_);
    // Marks a serial number whose counted phase differs from its recorded one: 30 against 30 stays
    // plain, 30 against 40 is marked, and so is a phase present on one side only.
    gridSerial->modello()->impostaStileRiga([this](int r) {
        return serial_.value(r, "fase") != serial_.value(r, "fase_inventario")
                   ? QStringLiteral("cxStyleRigaConDiscordanza")
                   : QString();
    });
    editCercaCartellini = new QLineEdit(pcCartellini);
    editCercaCartellini->setObjectName("editCercaCartellini");
    editCercaSerial = new QLineEdit(pcCartellini);
    editCercaSerial->setObjectName("editCercaSerial");
    ckRaggruppaCartellini = new QCheckBox("Raggruppa", pcCartellini);
    ckRaggruppaCartellini->setObjectName("ckRaggruppaCartellini");
    ckRaggruppaSerial = new QCheckBox("Raggruppa", pcCartellini);
    ckRaggruppaSerial->setObjectName("ckRaggruppaSerial");
    FrameNavBarGriglia1 = new TFrameNavBarGriglia(pcCartellini);
    FrameNavBarGriglia1->setObjectName("FrameNavBarGriglia1");
    FrameNavBarGriglia2 = new TFrameNavBarGriglia(pcCartellini);
    FrameNavBarGriglia2->setObjectName("FrameNavBarGriglia2");
    pcCartellini->addTab(creaScheda(gridCartellini, editCercaCartellini, ckRaggruppaCartellini, FrameNavBarGriglia1),
                         "Elenco Cartellini");
    pcCartellini->addTab(creaScheda(gridSerial, editCercaSerial, ckRaggruppaSerial, FrameNavBarGriglia2),
                         "Elenco Serial Number");
    FrameNavBarGriglia1->nbiStampa->setText("Stampa Cartellino");
    FrameNavBarGriglia2->nbiElimina->setVisible(false);
    // Drops every connection of the bar's delete action, so that only the confirmed deletion
    // through the database runs. It has to follow creaScheda, where the bar is given its grid.
    disconnect(FrameNavBarGriglia1->nbiElimina, &QAction::triggered, nullptr, nullptr);
    connect(FrameNavBarGriglia1->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaCartellinoFocalizzato(); }); });
    nbiStampaLotto = new QAction("Stampa Lotto", this);
    nbiStampaLotto->setObjectName("nbiAusiliario1");
    FrameNavBarGriglia1->addAction(nbiStampaLotto);
    // Decided once, while the window is built: a label service registered later does not make the
    // command appear in a window already open.
    nbiStampaLotto->setVisible(registroFinestre().haServizio(ServizioEtichettaNuovoLotto) ||
                               registroFinestre().haServizio(ServizioEtichettaIngresso));
    connect(nbiStampaLotto, &QAction::triggered, this, [this] { eseguiProtetto([this] { StampaLotto(); }); });
    // Each change of the text queries the database again, since the filter on article code and
    // description is applied by the query. The serial box below works differently: it only moves
    // the focus among rows already loaded.
    connect(editCercaCartellini, &QLineEdit::textChanged, this,
            [this] { eseguiProtetto([this] { RicaricaCartellini(); }); });
    connect(editCercaSerial, &QLineEdit::textChanged, this, [this](const QString& t) { cercaSerial(t); });
}

void TFormInventario::creaComandi() {
    // The inventory's commands stand between the inherited buttons: the
    // three on the inventory before "Stampa", the tag commands after it; the
    // window has no "Annulla" of its own and closes with "Exit".
    QAction* prima = actStampa;
    // Because `prima` is captured by reference, assigning it another action moves the insertion
    // point for the calls that follow. A null method leaves the action unconnected: the two
    // commands that return a pointer do not fit the void signature and are connected by hand
    // further down.
    auto azione = [this, &prima](const QString& testo, const char* nome, void (TFormInventario::*metodo)()) {
        auto* a = new QAction(testo, this);
        a->setObjectName(nome);
        barraGestione->insertAction(prima, a);
        if (metodo)
            connect(a, &QAction::triggered, this,
                    [this, metodo] { eseguiProtetto([this, metodo] { (this->*metodo)(); }); });
        return a;
    };
    actCreaCartellini = azione("Crea Cartellini Inventario", "actCreaCartellini", nullptr);
    actCreaMovimenti = azione("Crea Movimenti Inventario", "btnApplicaInventario",
                              &TFormInventario::btnApplicaInventarioClick);
    actAnnullaMovimenti = azione("Annulla Movimenti Inventario", "btnAnnullaMovimenti",
                                 &TFormInventario::btnAnnullaMovimentiClick);
    barraGestione->insertSeparator(actStampa);
    // From here on the new actions go before "Annulla", and so after "Stampa". The action is
    // hidden below but still serves as the place to insert at.
    prima = actAnnulla;
    actGestioneCartellini = azione("Gestione Cartellini", "actGestioneCartellini",
                                   &TFormInventario::actGestioneCartelliniExecute);
    actNuovoCartellino = azione("Crea Nuovo Cartellino", "actNuovoCartellino", nullptr);
    actImportaInventario = azione("Importa Inventario", "btnImportaInventario",
                                  &TFormInventario::btnImportaInventarioClick);
    actAnnulla->setVisible(false);
    actEsci->setText("Exit");
    connect(actCreaCartellini, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { CreaCartelliniInventario(); }); });
    connect(actNuovoCartellino, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { CreaNuovoCartellino(); }); });
    menuStampa = new QMenu("Stampa", this);
    menuStampa->setObjectName("menuStampa");
    for (const VoceStampaInventario& v : VociStampaInventario) {
        // The label is captured by value, and StampaVoce finds the template from it when the entry
        // is chosen.
        const QString voce = QString::fromUtf8(v.voce);
        QAction* a = menuStampa->addAction(voce);
        connect(a, &QAction::triggered, this, [this, voce] { eseguiProtetto([this, voce] { StampaVoce(voce); }); });
    }
    btnStampa->setMenu(menuStampa);
    // The button itself keeps its own action, while its arrow opens the menu of the single prints.
    btnStampa->setPopupMode(QToolButton::MenuButtonPopup);
    // Tags by hand belong to the first tab and to an inventory not yet applied, the same rule as
    // in ImpostaToolbar. Both lists are read again at each change of tab.
    connect(pcCartellini, &QTabWidget::currentChanged, this, [this](int i) {
        actNuovoCartellino->setEnabled(i == 0 && !eseguito_);
        eseguiProtetto([this] { RicaricaCartellini(); });
    });
}

void TFormInventario::creaRegistro() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaPrincipale = aggiungiRegistro(
        "Registro Inventari", "dockRegistroInventari", "FrameRegistroSpallaPrincipale", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("codice_inventario,data_inventario,descrizione_inventario, eseguito");
    r->ImpostaTabella("inventario_anagrafica");
    // The most recent inventories come first, and those of the same date follow by code.
    r->ImpostaOrdinamento("data_inventario DESC, codice_inventario ");
    r->AggiungiColonna("codice_inventario", QString::fromUtf8("Inventario n°"), true, true, 120);
    r->AggiungiColonna("descrizione_inventario", "Descrizione", false, true, 160);
    r->AggiungiColonna("data_inventario", "Data", false, true, 100);
    r->AggiungiColonna("eseguito", "Eseguito", false, true, 50);
    r->AggiungiFiltro("codice_inventario,descrizione_inventario", "Codice o Descrizione Inventario");
    AssociatedRegistroPrincipale = r;
    // Opened last, once the fields, table, order, columns and filter of the register are set.
    r->Apri();
}

// ---- loading and saving --------------------------------------------------------------------

QString TFormInventario::CodiceInventario() const { return editCodiceInventario->text().trimmed(); }

// The date to save or to generate tags at; invalid when the field holds no valid date, so callers
// check isValid first.
QDateTime TFormInventario::DataInventario() const {
    // The field shows minutes: the stored seconds stay while it shows the stored minute.
    const QDateTime d = editDataInventario->dateTime();
    // With 10:30:45 stored, the comparison is made with 10:30:00. A field still showing 10:30
    // therefore returns 10:30:45, while 10:31 typed in returns 10:31:00. Without this, a save that
    // only touches the description would shift the inventory's time. With no stored date the typed
    // one is returned.
    const QDateTime caricata = dataCaricata_.addSecs(-dataCaricata_.time().second());
    return d.isValid() && d == caricata ? dataCaricata_ : d;
}

// Depends on the order of the addTab calls in creaSchede: 0 is the tags, 1 the serial numbers.
bool TFormInventario::TabSerialAttiva() const { return pcCartellini->currentIndex() == 1; }

// Copies the stored header into the fields and into the members that go with them: the date with
// its seconds, the applied flag and the version. An inventory not found leaves the code empty,
// which makes the commands that check the code stop there.
void TFormInventario::mostraTestata(const QString& codice) {
    const inv::Testata t = inv::leggiTestata(ConnessionePrincipale(), codice);
    // Raised only while the fields are being filled, so that setting the date does not count as a
    // change by the user.
    caricamento_ = true;
    editCodiceInventario->setText(t.trovata ? codice : QString());
    editDescrizioneInventario->setText(t.descrizione);
    dataCaricata_ = t.dataInventario;
    editDataInventario->setDateTime(t.dataInventario);
    caricamento_ = false;
    eseguito_ = t.eseguito;
    versione_ = t.versione;
}

// Loads the inventory whose code is the first parameter. In a state that does not admit loading it
// returns with nothing touched; with an empty code it leaves the fields and lists as they are and
// only resets the modified flag and the state.
void TFormInventario::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    const QString codice = Parametri.isEmpty() ? QString() : Parametri.value(0).toString();
    ++caricamenti_;
    if (!codice.isEmpty()) {
        mostraTestata(codice);
        // Must follow mostraTestata, because the lists are read for the code found in the field.
        RicaricaCartellini();
        ImpostaToolbar();
    }
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Reads both lists again for the code in the field. The search text narrows the article tags only;
// serial tags are always loaded in full.
void TFormInventario::RicaricaCartellini() {
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceInventario();
    gridCartellini->modello()->sostituisci(inv::cartellini(db, codice, editCercaCartellini->text()));
    caricaSerial();
}

void TFormInventario::caricaSerial() {
    gridSerial->modello()->sostituisci(inv::cartelliniSerial(ConnessionePrincipale(), CodiceInventario()));
}

// Moves the focus to the first serial tag whose article code begins with the text, in any case:
// "ab" finds "AB-100" but not "XAB-1". With no match, or with an empty text, the focus stays where
// it is.
void TFormInventario::cercaSerial(const QString& testo) {
    if (testo.isEmpty()) return;
    for (int r = 0; r < serial_.rowCount(); ++r)
        if (serial_.at(r, "codice_articolo").asString().startsWith(testo, Qt::CaseInsensitive)) {
            gridSerial->impostaRigaCorrente(r);
            return;
        }
}

// Derives the enabling from eseguito_ alone, plus the current tab for the new tag, so it must be
// called after each change of that flag. The undo stays enabled in both cases.
void TFormInventario::ImpostaToolbar() {
    const bool attivo = !eseguito_;
    for (QAction* a : {actCreaCartellini, actCreaMovimenti, actGestioneCartellini, actNuovoCartellino,
                       actImportaInventario, actElimina})
        a->setEnabled(attivo);
    // Narrows what the loop has just enabled: on the serial tab no tag can be added by hand.
    if (attivo) actNuovoCartellino->setEnabled(!TabSerialAttiva());
    actAnnullaMovimenti->setEnabled(true);
}

// Validates, then writes. A missing code or date raises before anything is written, and callers
// such as the application rely on that exception to stop.
void TFormInventario::salvaDati() {
    const QString codice = CodiceInventario();
    if (codice.isEmpty()) throw EKvaValidation("Indicare il Codice Inventario");
    const QDateTime data = DataInventario();
    if (!data.isValid()) throw EKvaValidation("Indicare la data e l'ora dell'inventario");
    // The version returned replaces the one held; with the old one kept, the next save from this
    // same window would be refused as a change made by someone else.
    versione_ = inv::salvaTestata(ConnessionePrincipale(), codice, editDescrizioneInventario->text(), data, versione_);
    setWindowTitle("Inventario del " + data.toString("dd/MM/yyyy HH:mm:ss"));
    SetDatiModificati(false);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("codice_inventario", codice);
    SetStato(fgIniziale);
}

void TFormInventario::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    const QString codice = CodiceInventario();
    SetDatiModificati(false);
    // The state is reset before the reload because ApriPerModifica returns at once in a state that
    // does not admit loading, and the typed values would then remain.
    SetStato(fgIniziale);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("codice_inventario", codice);
    ApriPerModifica({codice});
}

bool TFormInventario::actNuovoExecute() {
    auto* wizard = new TFormInventarioWizard(this);
    wizard->exec();
    FrameRegistroSpallaPrincipale->Apri();
    FrameRegistroSpallaPrincipale->Abilita(true);
    // Loads the code standing in the field after the wizard closes; if it is empty, nothing is
    // loaded.
    ApriPerModifica({CodiceInventario()});
    return true;
}

bool TFormInventario::actEliminaExecute() {
    // Copied before the question, since the cleanup on leaving empties the field.
    const QString codice = CodiceInventario();
    if (codice.isEmpty()) return false;
    const bool conferma = Dlg::MessaggioDlg("Eliminare l'inventario " + codice, Dlg::TipoAttenzione,
                                            Dlg::Si | Dlg::Annulla) == Dlg::EsitoSi;
    // Whatever the answer, the window lets the inventory go.
    struct Dopo {
        TFormInventario* f;
        // Runs on both answers and also when the deletion raises, for example because the
        // inventory is applied or its version has changed. The code is cleared before the lists
        // are reloaded, so they no longer ask for the old inventory.
        ~Dopo() {
            f->editCodiceInventario->clear();
            f->RicaricaCartellini();
            f->SetDatiModificati(false);
            f->FrameRegistroSpallaPrincipale->Apri();
            f->FrameRegistroSpallaPrincipale->Abilita(true);
        }
    } dopo{this};
    if (conferma) inv::eliminaInventario(ConnessionePrincipale(), codice, versione_);
    return conferma;
}

// ---- tag generation ------------------------------------------------------------------------

TThExecWait* TFormInventario::CreaCartelliniInventario() {
    // Starts the generation on a worker and returns its waiting object, or null when the date or
    // the code is missing and nothing was started.
    if (!DataInventario().isValid()) {
        Dlg::MessaggioDlg("Inserire la Data e Ora di Inventario", Dlg::TipoInformazione, Dlg::Ok);
        return nullptr;
    }
    if (CodiceInventario().isEmpty()) return nullptr;
    // The worker must not touch widgets, so the code and the date are copied to members here, on
    // the window's own thread. They also keep the outcome message tied to the inventory that was
    // generated.
    codiceGenerazione_ = CodiceInventario();
    dataGenerazione_ = DataInventario();
    erroreGenerazione_.clear();
    // The worker's method is given by name as text, so renaming creaCartellini_h means changing
    // this string too.
    return EseguiConAttesa(this, "Attendere.... Creazione cartellini in corso", "creaCartellini_h");
}

void TFormInventario::creaCartellini_h() {
    // On the worker: no widget, the outcome is shown by refreshRegistroPrincipale.
    creatiGenerazione_ = -1;
    // A failure is kept as text for the window to show later, and the count stays at -1, which
    // means there is no result to report.
    try {
        creatiGenerazione_ = inv::generaCartellini(ConnessionePrincipale(), codiceGenerazione_, dataGenerazione_);
    } catch (const std::exception& e) {
        erroreGenerazione_ = QString::fromUtf8(e.what());
    }
}

// The generation without a worker, for actGestioneCartelliniExecute, which needs the tags in place
// before it goes on. A failure is shown here and not passed on, so the caller continues in either
// case.
void TFormInventario::creacartellini(const QString& Codice) {
    if (Codice.isEmpty()) return;
    try {
        const int creati = inv::generaCartellini(ConnessionePrincipale(), Codice, DataInventario());
        Dlg::MessaggioDlg(inv::esitoCartellini(ConnessionePrincipale(), Codice, DataInventario(), creati),
                          Dlg::TipoInformazione, Dlg::Ok);
    } catch (const std::exception& e) {
        Dlg::MessaggioDlg(inv::MsgErroreCartellini + QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
    }
}

// Closes the generation on the window's side: the error if there was one, then the reload, then
// the outcome over lists that are already up to date.
void TFormInventario::refreshRegistroPrincipale() {
    if (!erroreGenerazione_.isEmpty()) {
        const QString errore = erroreGenerazione_;
        // Emptied before the box opens: the box runs the event loop while it waits, and another
        // call in the meantime would show the same error again.
        erroreGenerazione_.clear();
        Dlg::MessaggioDlg(inv::MsgErroreCartellini + errore, Dlg::TipoErrore, Dlg::Ok);
    }
    ApriPerModifica({CodiceInventario()});
    // Zero counts as a result too: esitoCartellini then explains why no tag was made. Only -1,
    // left by a failure or by an outcome already shown, skips the message.
    if (creatiGenerazione_ >= 0) {
        // Takes the count and puts -1 back in one step, so that each generation is reported once.
        const int creati = std::exchange(creatiGenerazione_, -1);
        Dlg::MessaggioDlg(inv::esitoCartellini(ConnessionePrincipale(), codiceGenerazione_, dataGenerazione_, creati),
                          Dlg::TipoInformazione, Dlg::Ok);
    }
}

// ---- tags ----------------------------------------------------------------------------------

void TFormInventario::EliminaCartellino(int IdCartellino, const QString& Codice) {
    inv::eliminaCartellino(ConnessionePrincipale(), Codice, IdCartellino);
}

void TFormInventario::EliminaCartellinoFocalizzato() {
    const QString codice = CodiceInventario();
    if (codice.isEmpty()) {
        Dlg::MessaggioDlg("Attenzione nessun inventario selezionato...", Dlg::TipoInformazione, Dlg::Ok);
        return;
    }
    const int r = gridCartellini->rigaCorrente();
    // With no focused row, or a row outside the list, the number becomes 0, and the test below
    // then neither asks nor deletes.
    const int id = r >= 0 && r < cartellini_.rowCount() ? cartellini_.at(r, "id_cartellino").asInteger() : 0;
    if (id > 0 && Dlg::MessaggioDlg("Eliminare il cartellino " + QString::number(id) + "?", Dlg::TipoConferma,
                                    Dlg::Si | Dlg::Annulla) == Dlg::EsitoSi) {
        try {
            EliminaCartellino(id, codice);
        } catch (const EDatabaseError& e) {
            Dlg::MessaggioDlg(QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
        }
    }
    // Reached after a deletion, a refusal and a cancelled question alike, so the list always shows
    // what the database holds.
    RicaricaCartellini();
}

// The window it opens does not block this one and deletes itself when closed, so the returned
// pointer is valid only until then. Null when no inventory is loaded.
QWidget* TFormInventario::CreaNuovoCartellino() {
    if (CodiceInventario().isEmpty()) return nullptr;
    auto* f = new TformNuovoCartellino(this);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->show();
    return f;
}

// Makes sure there are tags, chooses the dialog's mode from the current tab, and reloads once the
// dialog has closed.
void TFormInventario::actGestioneCartelliniExecute() {
    const QString codice = CodiceInventario();
    if (codice.isEmpty()) return;
    if (cartellini_.isEmpty() && serial_.isEmpty()) {
        if (Dlg::MessaggioDlg("Attenzione! Potrebbero non essere stati creati i cartellini per l'inventario...\r\n"
                              "Crearli ora?",
                              Dlg::TipoAttenzione, Dlg::Si | Dlg::Annulla) != Dlg::EsitoSi)
            return;
        // Runs to the end before the reload, so the checks that follow already see the new tags.
        creacartellini(codice);
        RicaricaCartellini();
    }
    int modalita = TformGestioneCartelliniInventario::ModalitaCartellini;
    if (TabSerialAttiva()) {
        // Refuses the serial tab only when the inventory has article tags and no serial ones. With
        // both lists empty the dialog still opens, in serial mode.
        if (!cartellini_.isEmpty() && serial_.isEmpty()) {
            Dlg::MessaggioDlg("Errore! L'inventario selezionato non ha articoli serializzati...", Dlg::TipoErrore,
                              Dlg::Ok);
            return;
        }
        modalita = TformGestioneCartelliniInventario::ModalitaSerial;
    }
    TformGestioneCartelliniInventario dialogo(this);
    dialogo.ImpostaModalita(modalita);
    dialogo.exec();
    // Counts and phases may have been changed inside the dialog, which works on the same
    // inventory.
    RicaricaCartellini();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// ---- import, apply, undo -------------------------------------------------------------------

void TFormInventario::btnImportaInventarioClick() {
    if (Dlg::MessaggioDlg(QString::fromUtf8("Importare le quantità rilevate con il dispositivo?"), Dlg::TipoConferma,
                          Dlg::Si | Dlg::Annulla) != Dlg::EsitoSi)
        return;
    const QString codice = CodiceInventario();
    if (codice.isEmpty()) {
        Dlg::MessaggioDlg("Attenzione!Nessun Inventario Selezionato", Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    // An exception is not caught here: it rises to eseguiProtetto, which wraps the command in
    // creaComandi.
    inv::importaRilevazioni(ConnessionePrincipale(), codice);
}

void TFormInventario::btnApplicaInventarioClick() {
    if (!DataInventario().isValid()) {
        Dlg::MessaggioDlg(inv::MsgDataValidita, Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    // The flag in memory dates from the last loading, so the header is read again: another session
    // may have applied the inventory since.
    if (eseguito_ || inv::leggiTestata(ConnessionePrincipale(), CodiceInventario()).eseguito) {
        Dlg::MessaggioDlg(inv::MsgGiaEseguito, Dlg::TipoAttenzione, Dlg::Ok);
        return;
    }
    if (Dlg::MessaggioDlg(QString::fromUtf8("L'applicazione dell'iventario Genererà i Movimenti di Magazzino\r"
                                            "Assicurarsi che siano stati inseriti in modo corretto tutti i "
                                            "cartellini\rContinuare?"),
                          Dlg::TipoConferma, Dlg::Ok | Dlg::Annulla) != Dlg::EsitoOk)
        return;
    // The application receives only the code and works from the stored header, so the date on
    // screen has to be saved first. If the save raises, for instance because another session
    // changed the header, the application does not start.
    salvaDati();
    try {
        inv::applica(ConnessionePrincipale(), CodiceInventario());
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(inv::MsgImpossibileApplicare + QString::fromUtf8(e.what()), Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    eseguito_ = true;
    // The application marks the header, which changes its version; keeping the one from the save
    // would get the next command refused.
    versione_ = inv::leggiTestata(ConnessionePrincipale(), CodiceInventario()).versione;
    ImpostaToolbar();
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("codice_inventario", CodiceInventario());
    Dlg::MessaggioDlg("Inventario eseguito", Dlg::TipoInformazione, Dlg::Ok);
}

void TFormInventario::btnAnnullaMovimentiClick() {
    if (Dlg::MessaggioDlg("Attenzione! Eliminare i Movimenti di Inventario?", Dlg::TipoConferma, Dlg::Si | Dlg::No) !=
            Dlg::EsitoSi ||
        CodiceInventario().isEmpty())
        return;
    // When the undo is refused, as with a later inventory already applied on the same articles and
    // warehouses, the exception skips the lines below and the window goes on showing the inventory
    // as applied.
    inv::annullaMovimenti(ConnessionePrincipale(), CodiceInventario());
    eseguito_ = false;
    versione_ = inv::leggiTestata(ConnessionePrincipale(), CodiceInventario()).versione;
    ImpostaToolbar();
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("codice_inventario", CodiceInventario());
    Dlg::MessaggioDlg("Movimenti Inventario Annullati", Dlg::TipoInformazione, Dlg::Ok);
}

// ---- prints --------------------------------------------------------------------------------

const RowSet* TFormInventario::DatasetStampa(const QString& nome) const {
    const std::pair<const char*, const RowSet*> dataset[] = {
        {"frxdbCartellini", &stampaCartellini_}, {"frxdbArticoliInventario", &stampaArticoli_},
        {"frxDBSerializzati", &stampaSerial_},   {"frxdbFasi", &stampaFasi_},
        {"frxdbMagazzini", &stampaMagazzini_},   {"frxDBPacking", &stampaPacking_},
        {"frxDBRiepilogo", &stampaRiepilogo_}};
    for (const auto& [n, rs] : dataset)
        if (nome.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return rs;
    return nullptr;
}

void TFormInventario::preparaDatiStampa(const QString& voce) {
    Connection& db = ConnessionePrincipale();
    const QString codice = CodiceInventario();
    // The search text applies to the print as well: with "ABC" typed, only the tags matching it
    // are printed.
    stampaCartellini_ = inv::cartellini(db, codice, editCercaCartellini->text());
    stampaArticoli_ = inv::articoliPerStampa(db, codice);
    // The tags and the articles are read for every print, these other lists only for the entry
    // that needs them. A list not read now keeps the rows of an earlier print.
    if (voce == "Elenco Serializzati") stampaSerial_ = inv::cartelliniSerial(db, codice);
    if (voce == "Elenco Fasi Magazzini") {
        stampaFasi_ = inv::fasiPerStampa(db);
        stampaMagazzini_ = inv::magazziniPerStampa(db);
    }
    if (voce == "Elenco Packing") stampaPacking_ = inv::packingAperti(db);
    if (voce == "Riepilogo Inventario") stampaRiepilogo_ = inv::riepilogo(db, codice);
    for (const char* n : {"frxdbCartellini", "frxdbArticoliInventario", "frxDBSerializzati", "frxdbFasi",
                          "frxdbMagazzini", "frxDBPacking", "frxDBRiepilogo"})
        report_.ImpostaDataset(QLatin1String(n), DatasetStampa(QLatin1String(n)));
    const int r = gridCartellini->rigaCorrente();
    // The revision comes from the row focused in the grid, not from the rows being printed; with
    // no row the variable is null.
    report_.ImpostaVariabile("Revisione", r >= 0 && r < cartellini_.rowCount()
                                              ? cartellini_.value(r, "revisione_articolo")
                                              : QVariant());
}

void TFormInventario::anteprima(const QString& modello, bool conLogo) {
    // Holding Shift sends even a report with a logo along the plain way, where this method sets no
    // picture.
    if (!conLogo || ShiftPremuto()) {
        StampaReport(&report_, modello, true, false);
        return;
    }
    // The template is loaded before the picture is set, because Picture1 is an object of the
    // template.
    KvaDBUtils::CaricaReport(report_, modello);
    report_.ImpostaNome(KvaDBUtils::NomeReportDaFile(modello));
    logoReport::ImpostaImmagineLogo(report_, "Picture1");
    TFormAnteprimaReport::Mostra(report_, this);
}

// Finds the entry by its exact text and prepares its data before showing it; a text not in the
// table does nothing.
void TFormInventario::StampaVoce(const QString& Voce) {
    for (const VoceStampaInventario& v : VociStampaInventario) {
        if (Voce != QString::fromUtf8(v.voce)) continue;
        preparaDatiStampa(Voce);
        anteprima(QString::fromUtf8(v.modello), v.logo);
        return;
    }
}

void TFormInventario::StampaCartellini(int IdCartellino) {
    preparaDatiStampa("Cartellini");
    // A single tag replaces the list just prepared. The filter is left empty so that a search text
    // still in the box cannot exclude the tag asked for.
    if (IdCartellino > 0)
        stampaCartellini_ = inv::cartellini(ConnessionePrincipale(), CodiceInventario(), {}, IdCartellino);
    anteprima("cartellini_inventario.fr3", true);
}

// Prints without a tag number, so it takes every tag that the search box lets through.
bool TFormInventario::actStampaExecute() {
    StampaCartellini();
    return true;
}

void TFormInventario::StampaLotto() {
    const int r = gridCartellini->rigaCorrente();
    if (r < 0 || r >= cartellini_.rowCount()) return;
    bool numero = false;
    // A null lot does not convert and leaves `numero` false; together with values below 1 it
    // counts as no lot, and the label is then made from the article and its counted quantity.
    const int lotto = cartellini_.value(r, "id_lotto_materiale").toInt(&numero);
    const RegistroFinestre& reg = registroFinestre();
    if (!numero || lotto < 1) {
        // A service that is not registered gives an empty function, and the command ends without
        // printing. The same holds for the lot label below.
        if (auto f = reg.servizio<FirmaEtichettaIngresso>(ServizioEtichettaIngresso))
            f(cartellini_.at(r, "codice_articolo").asString(), -1, 0,
              cartellini_.at(r, "quantita_inventario").isNull() ? Decimal(0)
                                                                 : cartellini_.at(r, "quantita_inventario").asDecimal(),
              true);
        return;
    }
    if (auto f = reg.servizio<FirmaEtichettaNuovoLotto>(ServizioEtichettaNuovoLotto)) f(lotto);
}
