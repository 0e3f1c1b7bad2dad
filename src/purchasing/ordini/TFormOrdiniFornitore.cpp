/*
 * Drives the purchase order window around one order held in memory, dati_, which the header
 * fields, the line grid, the terms and the side registries show and edit. Choosing a type sets the
 * registry's condition and the line filter; loading an order fills each part of dati_ before
 * drawing it, and edits go back to dati_ and mark it modified. Many methods are steps that the
 * base form calls while opening, saving or deleting. legami_->caricando() and caricandoMemo_ tell
 * program fills from typing, and sbloccata_ records whether the cells may be edited. The order of
 * construction matters, because later parts look up or bind earlier ones.
 */
#include "core/controlli/GrigliaCampi.h"
#include "purchasing/ordini/TFormOrdiniFornitore.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/PannelloAutoNascosto.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "purchasing/ordini/TestataFornitore.h"
#include "shared_units/KvaDBUtils.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;
namespace of = ordini_fornitore;
using gestione::ChiaveProvvisoria;

namespace {

// The order registry: "Cerca Articolo In Ordine" runs as its set-based
// condition, every other entry as in any registry.
class TFrameRegistroOrdiniFornitore : public TFrameRegistroSpalla {
public:
    using TFrameRegistroSpalla::TFrameRegistroSpalla;

    // Four cases go to the ordinary filter: an attribute search, an index outside the list,
    // another filter, and a blank text. The range is tested before Filtri().at(indice), which
    // requires a valid index.
    void EseguiFiltro(int indice) override {
        if (RicercaAttributi() || indice < 0 || indice >= Filtri().size() ||
            Filtri().at(indice).Didascalia != of::CercaArticoloInOrdine || TestoFiltro().trimmed().isEmpty()) {
            TFrameRegistroSpalla::EseguiFiltro(indice);
            return;
        }
        // The timer is stopped first so that a filter run still waiting on it does not follow and
        // replace this condition.
        TimerFiltro->stop();
        applicaCondizione(of::condizioneCercaArticolo(TestoFiltro()));
    }
};

}  // namespace

// The lists, the field binder and GestioneMarche come before creaTestata, which binds the first
// two and uses the third to show or hide a checkbox. The registries come after the terms panel,
// because the attachments are built with its dock. Rights are applied once the buttons exist, and
// the form ends empty and locked.
TFormOrdiniFornitore::TFormOrdiniFornitore(QWidget* owner) : TFormDocumento(owner) {
    setObjectName("TFormOrdiniFornitore");
    setWindowTitle("Ordini Fornitore");
    // The window deletes itself on closing, so it must be created with new, and a pointer kept
    // elsewhere does not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    Connection& db = ConnessionePrincipale();
    fornitori_ = ListaLookup::crea(db,
                                   "SELECT codice_soggetto, nome_soggetto, codice_termine_pagamento,"
                                   " codice_modalita_pagamento FROM clienti_fornitori"
                                   " WHERE fornitore AND soggetto_attivo ORDER BY nome_soggetto",
                                   "codice_soggetto", "nome_soggetto");
    utenti_ = listaUtenti();
    termini_ = listaTerminiPagamento();
    modalita_ = listaModalitaPagamento();
    vettori_ = listaVettori();
    causali_ = ListaLookup::crea(db,
                                 "SELECT codice_causale, descrizione_causale FROM causali"
                                 " WHERE attivo_passivo = 'P' ORDER BY codice_causale",
                                 "codice_causale", "descrizione_causale");
    legami_ = new LegameCampi(this);
    articoli_ = ListaLookup::crea(db,
                                  "SELECT codice_articolo, descrizione_articolo, codice_unita_misura FROM articoli"
                                  " WHERE NOT articolo_obsoleto ORDER BY codice_articolo",
                                  "codice_articolo", "descrizione_articolo");
    regola_ = righe_ordine_fornitore::leggiRegolaDescrizione(db);
    // The value is compared in upper case: "true", "t" and "1" turn brand handling on, and
    // anything else, an empty setting included, leaves it off.
    const QString marche = KvaDBUtils::GetValoreConfigurazione(db, "GESTIONE_MARCHE", "ACQUISTI", "*").toUpper();
    GestioneMarche = marche == "TRUE" || marche == "1" || marche == "T";

    auto* layout = colonnaDocumento();
    creaTestata();
    // The header box is found again by its object name, so that name is part of how the form is
    // put together.
    layout->addWidget(findChild<QGroupBox*>("dpIntestazione"));
    creaRighe();
    layout->addWidget(dpRigheOrdine, 1);
    creaCondizioni();

    btnConfermaOrdine = new QAction("Conferma Ordine", this);
    btnConfermaOrdine->setObjectName("btnConfermaOrdine");
    btnModificaOrdine = new QAction("Modifica Ordine", this);
    btnModificaOrdine->setObjectName("btnModificaOrdine");
    btnModificaOrdine->setToolTip("Sblocca l'ordine per la Modifica");
    barraGestione->insertAction(actStampa, btnConfermaOrdine);
    barraGestione->insertAction(actStampa, btnModificaOrdine);
    connect(btnModificaOrdine, &QAction::triggered, this, [this] { SbloccaModifica(true); });

    of::impostaSalvataggio(Salvataggio(), dati_);
    // The document keeps working on dati_.testata through its address. Emptying the header in
    // SetStato assigns new contents to the same member, so the address stays good.
    dichiaraDocumento(testata_fornitore::documento(dati_.tipo, &dati_.testata, "Ordini Fornitore", "Ordine Fornitore",
                                                   editCodiceFornitore));
    collegaLegami(legami_);
    creaRegistri();
    creaPannelliRiga();
    // The docks are given by object name, which is why this follows the calls that build the
    // registries and the line panels.
    PannelloAutoNascosto::Dichiara(this, {
        {"dockRegistroArticoli", Qt::RightDockWidgetArea},
        {"dockArticoliFornitore", Qt::RightDockWidgetArea},
        {"dockRegistroFornitori", Qt::RightDockWidgetArea},
        {"dpDatiEvasione", Qt::RightDockWidgetArea},
        {"dpCostiArticolo", Qt::RightDockWidgetArea},
        {"dockAllegati", Qt::BottomDockWidgetArea},
    });
    creaConfermaStampa();
    creaControllo();
    ordinaBarra();
    RegistraComponente("CICLO_PASSIVO", btnConfermaOrdine, "ORDINI FORNITORE", "Conferma Ordine Fornitore");
    ApplicaDiritti();
    // Read between ApplicaDiritti and the SbloccaModifica(false) below, which hides the button.
    // Read any later, it would be false for everybody and mostraConferma would never show the
    // confirmation.
    confermaConcessa_ = btnConfermaOrdine->isVisible();

    apriVuota();
    SbloccaModifica(false);
}

TFormOrdiniFornitore::~TFormOrdiniFornitore() { sganciaGriglie(); }

// ---- building --------------------------------------------------------------------------

void TFormOrdiniFornitore::creaTestata() {
    Intestazione t = creaIntestazione("Intestazione ordine");
    QGroupBox* box = t.box;
    QGridLayout* g = t.griglia;
    GrigliaCampi& campi = t.campi;
    const auto posa = t.posatore();
    auto combo = t.fabbrica<QComboBox>();
    const auto apertura = testata_fornitore::creaCampiApertura(box, "editIdOrdine", "editDataOrdine");
    editIdOrdine = apertura.id;
    editDataOrdine = apertura.data;
    editRelatore = apertura.relatore;
    editCodiceFornitore = apertura.codiceFornitore;
    editRagSociale = combo("editRagSociale");
    editRagSociale->setMinimumContentsLength(20);
    editDataConsegna = new KvaEditData(box);
    editDataConsegna->setObjectName("editDataConsegna");
    editTelefono = new QLabel(box);
    editTelefono->setObjectName("editTelefono");
    editReferente = combo("editReferente");
    // Editable, so that a contact not in the supplier's list can be typed.
    editReferente->setEditable(true);
    referenti_.combo = editReferente;
    referenti_.telefono = editTelefono;
    editCausale = combo("editCausale");
    labelCausale = new QLabel(box);
    labelCausale->setObjectName("labelCausale");
    ckMostraTutteMarche = new QCheckBox("Mostra tutte le Marche", box);
    ckMostraTutteMarche->setObjectName("ckMostraTutteMarche");
    ckMostraTutteMarche->setChecked(true);
    ckMostraTutteMarche->setVisible(GestioneMarche);
    labelNoteFornitore = new QLabel(box);
    labelNoteFornitore->setObjectName("labelNoteFornitore");
    labelNoteFornitore->setWordWrap(true);
    // The predicate is true while the binder or a memo is being filled, which tells a program fill
    // from the user's typing.
    memoDescrizione = creaMemoTestata(box, "memoDescrizione", "descrizione_testata", dati_.testata,
                                      [this] { return legami_->caricando() || caricandoMemo_; });
    memoDescrizione->setMaximumHeight(50);

    testata_fornitore::posaCampiApertura(apertura, campi, *legami_, utenti_, "id_ordine_fornitore", "ID Ordine",
                                         "data_ordine", "relatore_ordine", editRagSociale);
    legami_->data(editDataConsegna, "data_consegna_prevista", posa("Data Consegna", editDataConsegna));
    posa("Tel", editTelefono);
    posa("Ref. Fornitore", editReferente);
    legami_->lookup(editCausale, "codice_causale", causali_, posa("Causale", editCausale));
    posa("", labelCausale);
    posa("Note Fornitore", labelNoteFornitore);
    g->addWidget(ckMostraTutteMarche, campi.rigaSuccessiva(), 0, 1, 2);
    campi.vaiARiga(campi.rigaSuccessiva() + 1);
    posa("Intestazione", memoDescrizione, 5);
    // The item shows the name and carries the code as its data; the code is what identifies the
    // supplier, since two may have the same name.
    for (int i = 0; i < fornitori_->count(); ++i)
        editRagSociale->addItem(Campo(fornitori_->descrizione(i)).asString(), fornitori_->codice(i));

    connect(legami_, &LegameCampi::modificato, this, [this] { modificato(); });
    // A code is taken up only when the binder is not loading and there is a header to write to;
    // otherwise showing an order would reapply the supplier's terms over the order's own.
    testata_fornitore::collegaCodiceFornitore(
        editCodiceFornitore, this, [this] { return !legami_->caricando() && !dati_.testata.isEmpty(); },
        [this](const QString& codice) { eseguiProtetto([=, this] { ImpostaFornitore(codice); }); });
    // activated fires on the user's choice and not on setCurrentIndex, so showing an order does
    // not pass through ImpostaFornitore.
    connect(editRagSociale, &QComboBox::activated, this, [this](int i) {
        if (dati_.testata.isEmpty() || i < 0) return;
        eseguiProtetto([=, this] {
            const QString codice = Campo(editRagSociale->itemData(i)).asString();
            dati_.testata.setValue(0, "codice_soggetto", codice);
            ImpostaFornitore(codice);
        });
    });
    referenti_.collega(this, dati_.testata, [this] { return legami_->caricando(); }, [this] { modificato(); });
    // currentIndexChanged fires for changes made by code as well, so the description can follow a
    // loaded order. The reason code is read from the header, not from the box.
    connect(editCausale, &QComboBox::currentIndexChanged, this, [this] {
        if (!dati_.testata.isEmpty())
            labelCausale->setText(causali_->descrizioneDi(dati_.testata.value(0, "codice_causale")));
    });
    // A date picked and a date typed end in the same slot. The inner line edit is looked up as a
    // child; without one, only the picked date is followed.
    auto dataConsegna = [this] { eseguiProtetto([this] { dataConsegnaCambiata(); }); };
    connect(editDataConsegna, &KvaEditData::dataScelta, this, dataConsegna);
    if (auto* testo = editDataConsegna->findChild<QLineEdit*>())
        connect(testo, &QLineEdit::editingFinished, this, dataConsegna);
    // Both supplier fields name the supplier registry as their one drag source.
    const QStringList sorgenti = {"FrameRegistroSpallaFornitori"};
    new RilascioRegistro(editCodiceFornitore, [this](const PayloadRegistro& p) { return rilascioFornitore(p); },
                         sorgenti);
    new RilascioRegistro(editRagSociale, [this](const PayloadRegistro& p) { return rilascioFornitore(p); },
                         sorgenti);
    // The supplier's window on the order's supplier.
    if (registroFinestre().haFinestra("TFormFornitori")) {
        QAction* fornitore = editCodiceFornitore->addAction(QIcon(), QLineEdit::TrailingPosition);
        fornitore->setObjectName("btnApriFornitore");
        fornitore->setText("...");
        fornitore->setToolTip("Apri Fornitore");
        connect(fornitore, &QAction::triggered, this, [this] { eseguiProtetto([this] { ApriFornitore(); }); });
    }
}

void TFormOrdiniFornitore::creaCondizioni() {
    const PannelloCondizioni cond =
        creaPannelloCondizioni("Condizioni concordate con il fornitore", "dpCondizioni", legami_);
    // The terms fields get the same loading predicate as the header memo, and report edits through
    // modificato().
    const auto campi = testata_fornitore::creaCondizioni(
        cond, {termini_, modalita_, vettori_}, dati_.testata,
        [this] { return legami_->caricando() || caricandoMemo_; }, [this] { modificato(); });
    editTerminiPagamento = campi.termini;
    editModalitaPagamento = campi.modalita;
    editEsecuzioneTrasporto = campi.trasporto;
    editCorriere = campi.corriere;
    memoNote = campi.note;
    CollegaRichEdit(memoNote);
    cond.dock->setWidget(cond.corpo);
    addDockWidget(Qt::BottomDockWidgetArea, cond.dock);
}

void TFormOrdiniFornitore::creaRegistri() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaOrdini = aggiungiRegistro<TFrameRegistroOrdiniFornitore>(
        "Registro Ordini", "dockRegistroOrdini", "FrameRegistroSpallaOrdini", Qt::LeftDockWidgetArea);
    testata_fornitore::impostaRegistroDocumenti(r, "id_ordine_fornitore", "ID Ordine", "data_ordine", "Nome Cliente");
    r->ImpostaCampi(of::CampiRegistro);
    r->ImpostaTabella(of::TabelleRegistro);
    // A first condition that covers all the orders. applicaTipologia sets the type to start with
    // before Apri() loads the registry at the end of this method.
    r->ImpostaCondizioneFissa(of::condizioneRegistro(of::TipoTutti));
    // EseguiFiltro of this registry recognises the search by this caption, so both places must use
    // the same constant.
    r->AggiungiFiltro("codice_articolo", of::CercaArticoloInOrdine);
    r->AggiungiFiltro("data_ordine", "Data Ordine");
    AssociatedRegistroPrincipale = r;
    connect(r, &TFrameRegistroSpalla::caricamentoCompletato, this, [this] { dopoRegistro(); });

    // The registry type and the alarm above the registry.
    const auto barra = testata_fornitore::creaBarraTipologia(
        this, "Presenza di ordini effettuati e \r\nnon pervenuti nei tempi previsti");
    editTipologia = barra.tipologia;
    ImageAlarm = barra.allarme;
    mettiSopraRegistro("dockRegistroOrdini", barra.barra);
    // Other windows set the type by index: every change of the box applies it.
    connect(editTipologia, &QComboBox::currentIndexChanged, this,
            [this](int i) { eseguiProtetto([=, this] { SelezionaTipologia(i); }); });

    const auto laterali = testata_fornitore::creaRegistriLaterali(*this, FrammentoSql("not articolo_obsoleto"), true);
    FrameRegistroSpallaArticoliFornitore = laterali.articoliFornitore;
    FrameRegistroSpallaArticoli = laterali.articoli;
    FrameRegistroSpallaFornitori = laterali.fornitori;

    // The terms dock is found by name and passed along, so creaCondizioni must have run before.
    FrameAllegati1 = testata_fornitore::creaAllegati(*this, "allegati_x_ordini_fornitori", "id_ordine_fornitore",
                                                     "Allegati Ordine", findChild<QDockWidget*>("dpCondizioni"));

    const bool daConfermare = of::esistonoOrdiniDaConfermare(ConnessionePrincipale());
    // The alarm is refreshed before the starting type is chosen, because that choice depends on
    // it. isHidden() is asked rather than isVisible(): while the form is not yet on screen,
    // isVisible() is false even for a widget that has been set visible.
    AggiornaAllarmi();
    applicaTipologia(of::tipologiaIniziale(daConfermare, !ImageAlarm->isHidden()));
    FrameRegistroSpallaOrdini->Apri();
}

// ---- showing ----------------------------------------------------------------------------

void TFormOrdiniFornitore::SelezionaTipologia(int indice) {
    // Indexes outside the known types are dropped, for example the -1 a combo box reports when it
    // has no selection.
    if (indice < of::TipoDaConfermare || indice > of::TipoTutti) return;
    applicaTipologia(indice);
    // A change of type also ends "Mostra Tutte" and restores its caption, before the registry runs
    // again with the new condition.
    mostraTutte_ = false;
    actMostraTutte->setText("Mostra Tutte");
    FrameRegistroSpallaOrdini->RefreshFiltro();
}

void TFormOrdiniFornitore::applicaTipologia(int indice) {
    // Besides the registry's condition this updates filtroRighe_, which CaricaRighe uses, so the
    // type must be set before an order's lines are read.
    testata_fornitore::applicaTipologia(indice, editTipologia, dati_, filtroRighe_, dpRigheOrdine,
                                        FrameRegistroSpallaOrdini, false);
}

void TFormOrdiniFornitore::AggiornaAllarmi() {
    ImageAlarm->setVisible(of::esistonoRigheInRitardo(ConnessionePrincipale()));
}

// After the registry opened or was refreshed.
void TFormOrdiniFornitore::dopoRegistro() {
    // An empty registry takes the order number out of the title and clears the supplier box.
    // Otherwise the title follows the order in memory, if there is one.
    if (FrameRegistroSpallaOrdini->GetQueryRegistro().isEmpty()) {
        setWindowTitle("Ordini Fornitore");
        editRagSociale->setCurrentIndex(-1);
    } else if (!dati_.testata.isEmpty()) {
        setWindowTitle("Ordine Fornitore " + dati_.testata.at(0, "id_ordine_fornitore").asString());
    }
}

void TFormOrdiniFornitore::mostraTestata() {
    // Redraws the whole header from dati_, so code that changes header values writes them there
    // first and then calls this method.
    mostraTestataLegata(legami_, dati_.testata, {{memoDescrizione, "descrizione_testata"}, {memoNote, "note"}},
                        caricandoMemo_);
    const RowSet& t = dati_.testata;
    auto testo = [&t](const char* c) { return t.isEmpty() ? QString() : t.at(0, c).asString(); };
    testata_fornitore::mostraRagioneSociale(editRagSociale, t);
    {
        // Without the blocker, setting the index here would look like a choice by the user.
        const QSignalBlocker blocco(editEsecuzioneTrasporto);
        const int trasporto = editEsecuzioneTrasporto->findText(testo("esecuzione_trasporto"));
        // findText gives -1 for a text that is not in the list; qMax turns it into 0, so an empty
        // or unknown transport shows the first entry.
        editEsecuzioneTrasporto->setCurrentIndex(qMax(0, trasporto));
    }
    labelNoteFornitore->setText(testo("note_soggetto"));
    caricaReferenti();
}

void TFormOrdiniFornitore::caricaReferenti() {
    referenti_.mostra(ConnessionePrincipale(), dati_.codiceFornitore(), dati_.testata);
}

void TFormOrdiniFornitore::modificato() {
    // While the binder fills the fields their change signals arrive here too; without this test
    // merely opening an order would mark it modified.
    if (legami_->caricando()) return;
    ImpostaDatiModificati();
}

// ---- supplier ---------------------------------------------------------------------------

void TFormOrdiniFornitore::ImpostaFornitore(const QString& CodiceSoggetto) {
    // The path shared by a typed code, a choice in the name box and a drop from the registry. It
    // writes the supplier's data to the header, redraws it, narrows the article registry to that
    // supplier, makes the cells editable and marks the order modified. Without a header there is
    // nothing to write to.
    if (dati_.testata.isEmpty()) return;
    RowSet& t = dati_.testata;
    t.setValue(0, "codice_soggetto", CodiceSoggetto);
    const RowSet f = ConnessionePrincipale().query(
        "SELECT nome_soggetto, codice_termine_pagamento, codice_modalita_pagamento, note_soggetto"
        " FROM clienti_fornitori WHERE codice_soggetto = :codice",
        {{"codice", CodiceSoggetto}});
    if (!f.isEmpty()) {
        t.setValue(0, "nome_soggetto", f.value(0, "nome_soggetto"));
        t.setValue(0, "note_soggetto", f.value(0, "note_soggetto"));
        // Compares codes as text over the lists loaded in this form.
        auto inLista = [](const std::shared_ptr<ListaLookup>& lista, const QString& codice) {
            for (int i = 0; i < lista->count(); ++i)
                if (Campo(lista->codice(i)).asString() == codice) return true;
            return false;
        };
        const QString termine = f.at(0, "codice_termine_pagamento").asString();
        const QString modalita = f.at(0, "codice_modalita_pagamento").asString();
        // A term or payment method is copied only if its list contains it, since the box could not
        // show it otherwise. With 30 and 90 in the list, a supplier on 60 leaves the order's
        // present term in place.
        if (!termine.isEmpty() && inLista(termini_, termine)) t.setValue(0, "termini_pagamento", termine);
        if (!modalita.isEmpty() && inLista(modalita_, modalita)) t.setValue(0, "modalita_pagamento", modalita);
    }
    // Called after all the header values are written, because it reads them back, the supplier
    // code for the contacts included.
    mostraTestata();
    FrameRegistroSpallaArticoliFornitore->ImpostaCondizioneFissa(of::condizioneFornitore(CodiceSoggetto));
    FrameRegistroSpallaArticoliFornitore->RefreshFiltro();
    sbloccaCelle();
    ImpostaDatiModificati();
}

// False refuses the drop: the payload gave no supplier, or no order is open to receive one.
bool TFormOrdiniFornitore::rilascioFornitore(const PayloadRegistro& payload) {
    const auto codice = testata_fornitore::fornitoreRilasciato(payload, FrameRegistroSpallaFornitori);
    if (!codice || dati_.testata.isEmpty()) return false;
    ImpostaFornitore(*codice);
    return true;
}

void TFormOrdiniFornitore::ApriFornitore() {
    // The cast gives null when no window was opened or when it is not a management form, and then
    // nothing is positioned.
    auto* w = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormFornitori", this, Apertura::S));
    if (w) w->PosizionaSuRecord("codice_soggetto", dati_.codiceFornitore(), 1);
}

void TFormOrdiniFornitore::dataConsegnaCambiata() {
    if (dati_.testata.isEmpty() || dati_.righe.isEmpty() || legami_->caricando()) return;
    const QDate nuova = editDataConsegna->data();
    // The comparison is with the old value of the column, because the field's binding may already
    // have put the new date in the current one. Going back to the old date therefore asks nothing.
    if (!nuova.isValid() || Campo(dati_.testata.oldValue(0, "data_consegna_prevista")).asDate() == nuova) return;
    if (Dlg::MessaggioDlg("Aggiornare le Righe da Evadere con data Consegna " + nuova.toString("dd/MM/yyyy") + "?",
                          Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // The call returns how many lines took the date. With 0 the grid is not redrawn and no change
    // is recorded from here.
    if (of::aggiornaDateConsegna(dati_, nuova) > 0) {
        gridRighe->modello()->aggiorna();
        ImpostaDatiModificati();
    }
}

// ---- the form protocol ------------------------------------------------------------------

void TFormOrdiniFornitore::CaricaOrdine(const QVariant& IdOrdine) {
    of::caricaTestata(ConnessionePrincipale(), dati_, IdOrdine);
    mostraTestata();
    // An order with a provisional key has no saved number yet, so the attachments are asked for an
    // empty one.
    FrameAllegati1->MostraAllegatiDi(gestione::eProvvisoria(IdOrdine) ? QString() : Campo(IdOrdine).asString());
    setWindowTitle("Ordine Fornitore " + Campo(IdOrdine).asString());
}

void TFormOrdiniFornitore::CaricaRighe(const QVariant& IdOrdine) {
    // The lines read depend on filtroRighe_: the same order can show fewer lines under one type
    // than under another. The grid and then the brand list are refreshed from the new rows.
    of::caricaRighe(ConnessionePrincipale(), dati_, IdOrdine, filtroRighe_);
    mostraRighe();
    aggiornaListaMarche();
}

void TFormOrdiniFornitore::caricaDocumento(const QVariant& id) {
    // The header goes first, so that the supplier in dati_ is already this order's when the lines
    // and their brand list are prepared.
    CaricaOrdine(id);
    CaricaRighe(id);
    actSalva->setVisible(true);
}

void TFormOrdiniFornitore::documentoCaricato(const QVariant&) {
    // An order without a supplier lists all the articles that are not obsolete; with one, the
    // registry is narrowed to that supplier's.
    const QString fornitore = dati_.codiceFornitore();
    FrameRegistroSpallaArticoliFornitore->ImpostaCondizioneFissa(
        fornitore.isEmpty() ? FrammentoSql("not articolo_obsoleto") : of::condizioneFornitore(fornitore));
    FrameRegistroSpallaArticoliFornitore->RefreshFiltro();
    // An order with lines still to print opens ready for editing. Any other opens locked until
    // "Modifica Ordine" is pressed.
    SbloccaModifica(RigheDaStampare());
}

void TFormOrdiniFornitore::disegnaNuovo() { of::nuovo(ConnessionePrincipale(), dati_, ConnessionePrincipale().oggi()); }

void TFormOrdiniFornitore::mostraDocumento() {
    mostraTestata();
    mostraRighe();
}

// The type moves to the orders to confirm as the first step of a new one, so that the line filter
// suits it and the registry's refresh does not come after the blank order is drawn.
void TFormOrdiniFornitore::primaDelNuovo() { SelezionaTipologia(of::TipoDaConfermare); }

void TFormOrdiniFornitore::mostraNuovo() {
    mostraDocumento();
    FrameAllegati1->MostraAllegatiDi(QString());
    // The focus moves only when the window is already on screen.
    if (isVisible()) editCodiceFornitore->setFocus();
}

void TFormOrdiniFornitore::nuovoAperto() { SbloccaModifica(true); }

void TFormOrdiniFornitore::actSalvaExecute() {
    // Text still in the focused editor is brought into the order first; otherwise both the test on
    // the lines and the save would work without it.
    legami_->confermaEditorAttivo();
    // An order with nothing left to confirm goes through the confirmation, which saves.
    if (!RigheDaStampare() && confermaOrdine && !dati_.righe.isEmpty()) {
        confermaOrdine();
        return;
    }
    // Reached when lines are still to print, when the order has no lines, or when no confirmation
    // handler is set.
    TFormDocumento::actSalvaExecute();
}

// The saved order is shown with the lines a confirmation leaves to fulfil,
// or with all of them.
void TFormOrdiniFornitore::DopoSalvataggio(const QVariant& id, bool) {
    // The modified mark is cleared before the registry reloads, so the reload does not meet an
    // order that looks unsaved.
    SetDatiModificati(false);
    const int tipo = dati_.DopoConferma ? of::TipoNonEvasi : of::TipoTutti;
    // The flag serves one save. Left set, the next ordinary save would also show only the lines to
    // fulfil.
    dati_.DopoConferma = false;
    applicaTipologia(tipo);
    SetStato(fgIniziale);
    // The type was applied above because this reload runs with its condition; the saved order has
    // to be in the list to be positioned on.
    FrameRegistroSpallaOrdini->RicaricaEPosiziona("id_ordine_fornitore", id);
    editTipologia->setEnabled(true);
}

void TFormOrdiniFornitore::dopoAnnullamento() { SbloccaModifica(false); }

bool TFormOrdiniFornitore::eliminazioneConfermata(const QVariant& id) {
    return testata_fornitore::eliminazioneOrdineConfermata(ConnessionePrincipale(), id, Dlg::Si | Dlg::No);
}

void TFormOrdiniFornitore::eliminaDocumento(const DocumentoBloccato& documento) { of::elimina(documento); }

QVariant TFormOrdiniFornitore::versioneLetta() const { return dati_.versione; }

// After a deletion the window goes back to all the orders, whichever type was chosen before.
void TFormOrdiniFornitore::documentoEliminato() { SelezionaTipologia(of::TipoTutti); }

void TFormOrdiniFornitore::SetStato(TFormGestioneStato Value) {
    TFormDocumento::SetStato(Value);
    if (!FrameRegistroSpallaOrdini) return;   // still being built
    // An empty registry disables printing only in the initial state; in any other state the order
    // in memory can be printed.
    const bool righeRegistro = !FrameRegistroSpallaOrdini->GetQueryRegistro().isEmpty();
    actStampa->setEnabled(Value != fgIniziale || righeRegistro);
    editTipologia->setEnabled(true);
    if (Value != fgIniziale || righeRegistro) return;
    // Nothing listed, nothing to show: the header and lines are closed.
    dati_.testata = RowSet(dati_.testata.colonne());
    // Building each set again from its own columns drops the rows and keeps the structure. The
    // isEmpty() tests in the handlers then stop edits that would have no row to go to.
    dati_.righe = RowSet(dati_.righe.colonne());
    mostraTestata();
    mostraRighe();
}

void TFormOrdiniFornitore::AggiornaDati() {
    TFormDocumento::AggiornaDati();
    aggiornaLookup();
}

void TFormOrdiniFornitore::aggiornaLookup() {
    // The binder reloads the lists tied to its fields; the supplier and article lists are reloaded
    // by themselves.
    legami_->ricaricaListe();
    fornitori_->ricarica();
    articoli_->ricarica();
    {
        // clear() and addItem() both change the current index, and these changes must not be taken
        // for a choice of supplier.
        const QSignalBlocker blocco(editRagSociale);
        editRagSociale->clear();
        for (int i = 0; i < fornitori_->count(); ++i)
            editRagSociale->addItem(Campo(fornitori_->descrizione(i)).asString(), fornitori_->codice(i));
    }
    // Refilling the box lost its selection; this puts back the order's supplier from the header.
    mostraTestata();
    AggiornaAllarmi();
    aggiornaListaMarche();
}

void TFormOrdiniFornitore::PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) {
    // An index of 0 or less leaves the type as it is. Setting a combo box to the index it already
    // has emits no signal, so in that case the type is applied directly: asked for 1 while on 1,
    // the registry is still refreshed and "Mostra Tutte" reset. Any other index goes through the
    // signal, which applies it once. In this method Campo is the column name and hides the class
    // Campo.
    if (Indice > 0) {
        if (editTipologia->currentIndex() == Indice)
            SelezionaTipologia(Indice);
        else
            editTipologia->setCurrentIndex(Indice);
    }
    // Positioning comes after the type, which decides whether the record is in the list at all.
    TFormDocumento::PosizionaSuRecord(Campo, Valore, Indice);
}

bool TFormOrdiniFornitore::RigheDaStampare() const { return of::righeDaStampare(dati_.righe); }

void TFormOrdiniFornitore::SbloccaModifica(bool Abilita) {
    sbloccata_ = Abilita;
    btnModificaOrdine->setVisible(!Abilita);
    mostraConferma(Abilita);
    // Adding a line stays possible on a locked order, while deleting one needs the lock to be off.
    FrameNavBarGrigliaRighe->nbiAggiungi->setEnabled(true);
    FrameNavBarGrigliaRighe->nbiElimina->setEnabled(Abilita);
}

// "Conferma Ordine" is shown only to the users who hold its right.
void TFormOrdiniFornitore::mostraConferma(bool visibile) {
    // The single place that shows or hides the button, so the user's right holds whichever path
    // asks for it.
    btnConfermaOrdine->setVisible(visibile && confermaConcessa_);
}

// Choosing an article, a brand or the supplier and posting a line make the
// cells editable and offer the confirmation again; the lock buttons stay.
void TFormOrdiniFornitore::sbloccaCelle() {
    sbloccata_ = true;
    mostraConferma(true);
}

const RowSet& TFormOrdiniFornitore::ListaMarche() const {
    // The static empty set gives the returned reference something to point to when there is no
    // list. A reference to a real list is good only until marche_ is replaced, so it should not be
    // kept.
    static const RowSet nessuna;
    return marche_ ? marche_->righe() : nessuna;
}
