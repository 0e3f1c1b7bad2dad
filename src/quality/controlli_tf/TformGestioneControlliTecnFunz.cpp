/*
 * Shows and edits one check: a header bound to controllo_ through legami_, a grid over lotti_, the
 * registry of checks on the left and the stock on the right. The base form drives it through the
 * overrides: leggiTestata and nuovaTestata fill the two RowSets, mostra puts them on screen,
 * salvaDati and eliminaSalvato hand them to controlliTF. Edits and dropped lots go into the
 * RowSets and mark the form as modified. The widgets hold the addresses of these sets, so they
 * must be detached before the sets go away.
 */
#include "quality/controlli_tf/TformGestioneControlliTecnFunz.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "quality/controlli_tf/ControlliTecniciFunzionali.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ctf = controlliTF;

namespace {

// The operator list: while the check has no operator (the empty first
// item), it drops down on the logged-in user's one (the property
// "operatoreUtente"); the combo would put its list back on the empty item
// each time it opens.
class CtfListaOperatori : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        QComboBox::showPopup();
        if (currentIndex() >= 0 && !currentData().isNull()) return;   // an operator chosen: the list opens on him
        const QVariant utente = property("operatoreUtente");
        // An operator missing from the list gives -1, as does a user without one; the list then
        // stays on the empty item.
        const int i = utente.isNull() ? -1 : findData(utente);
        if (i < 0) return;
        const QModelIndex indice = model()->index(i, modelColumn(), rootModelIndex());
        // Only the highlighted line of the open list moves. The combo's own index is unchanged, so
        // closing the list without a choice leaves the check without an operator.
        view()->setCurrentIndex(indice);
        view()->scrollTo(indice);
    }
};

}  // namespace

TformGestioneControlliTecnFunz::TformGestioneControlliTecnFunz(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("id_controllo_tecnico"), ctf::TitoloFinestra) {
    setObjectName("TformGestioneControlliTecnFunz");
    Connection& db = ConnessionePrincipale();
    // The links and the two lists must exist before creaTestata and creaLotti, which bind the
    // fields and pass the lists to the operator field and the warehouse column.
    legami_ = new LegameCampi(this);
    operatori_ = ctf::listaOperatori(db);
    magazzini_ = ctf::listaMagazzini(db);
    // A null id matches no row, so the form starts with empty sets that already have their
    // columns.
    controllo_ = ctf::leggiControllo(db, QVariant());
    lotti_ = ctf::leggiLotti(db, QVariant());

    auto* layout = new QVBoxLayout(AreaGestione());
    creaTestata();
    creaLotti();
    layout->addWidget(gbTestata);
    layout->addWidget(gbLotti, 1);
    creaRegistri();
    avviaSenzaRecord();
}

TformGestioneControlliTecnFunz::~TformGestioneControlliTecnFunz() {
    // The RowSet members are destroyed as soon as this body ends, while the child widgets live on
    // until the base destructor deletes them. Detaching here keeps them from reaching sets that no
    // longer exist.
    gridLotti->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

void TformGestioneControlliTecnFunz::creaTestata() {
    gbTestata = new QGroupBox("Info Di Testata Controlli", AreaGestione());
    gbTestata->setObjectName("dpTestataControlli");
    auto* f = new QFormLayout(gbTestata);
    editDataControllo = new KvaEditData(gbTestata);
    editDataControllo->setObjectName("editDataControllo");
    cbOperatore = new CtfListaOperatori(gbTestata);
    cbOperatore->setObjectName("cbOperatore");
    editEsito = new QLineEdit(gbTestata);
    editEsito->setObjectName("editEsito");
    memoNote = new QTextEdit(gbTestata);
    memoNote->setObjectName("memoNote");
    memoNote->setMaximumHeight(90);
    CollegaRichEdit(memoNote);
    auto etichetta = [&](const QString& testo, QWidget* w) {
        auto* l = new QLabel(testo, gbTestata);
        f->addRow(l, w);
        return l;
    };
    legami_->data(editDataControllo, "data_controllo", etichetta("DataControllo", editDataControllo));
    legami_->lookup(cbOperatore, "id_operatore", operatori_, etichetta("Operatore", cbOperatore));
    legami_->testo(editEsito, "esito", etichetta("Esito", editEsito));
    // The notes do not pass through legami_: mostra fills the editor and the textChanged handler
    // below writes it back.
    etichetta("Note", memoNote)->setBuddy(memoNote);
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    // The notes are formatted text: written as HTML, NULL when empty.
    connect(memoNote, &QTextEdit::textChanged, this, [this] {
        // Filling the editor in mostra also fires textChanged. Without the flag, merely opening a
        // check would rewrite its notes and mark the form as modified.
        if (caricandoNote_ || controllo_.isEmpty()) return;
        // Emptiness is judged on the plain text because toHtml returns a whole document, never an
        // empty string, even for an empty editor.
        const bool vuoto = memoNote->toPlainText().trimmed().isEmpty();
        controllo_.setValue(0, "note", vuoto ? QVariant() : QVariant(memoNote->toHtml()));
        ImpostaDatiModificati();
    });
}

void TformGestioneControlliTecnFunz::creaLotti() {
    gbLotti = new QGroupBox("Griglia Articoli Controllati", AreaGestione());
    gbLotti->setObjectName("dpGrigliaArticoliControllati");
    auto* l = new QHBoxLayout(gbLotti);
    gridLotti = new KvaGriglia(gbLotti, "gridArticoliControllati");
    gridLotti->impostaRowSet(&lotti_);
    auto magazzino = std::make_shared<LookupGriglia>();
    magazzino->lista = magazzini_;
    magazzino->colonne = {{"codice_magazzino", "Codice"}, {"nome_magazzino", "Magazzino"}};
    KvaRowSetModel* m = gridLotti->modello();
    // The user can change quantity, destination (through the lookup), outcome and notes, the same
    // four columns that the UPDATE in sqlLotti writes. A further editable column must be added
    // there too, or its changes would not reach the stored lots.
    m->impostaColonne({colonnaGriglia("codice_articolo", "Articolo", 110),
                       colonnaGriglia("descrizione_articolo", "Descr.", 180),
                       colonnaGriglia("revisione_articolo", "Rev.", 45),
                       colonnaGriglia("id_lotto_materiale", "Lotto", 70),
                       colonnaGriglia("quantita", "Q.tà", 70, {.modificabile = true}),
                       {.campo = "magazzino_destinazione", .didascalia = "Mag. Destinazione", .larghezza = 110,
                        .lookup = magazzino},
                       colonnaGriglia("esito_controllo", "Esito", 120, {.modificabile = true}),
                       colonnaGriglia("note_articolo", "Note", 200, {.modificabile = true}),
                       colonnaGriglia("magazzino_provenienza", "Mag. Provenienza", 100)});
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    gridLotti->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioGiacenze(p); });
    navBarLotti = new TFrameNavBarGriglia(gbLotti);
    navBarLotti->setObjectName("FrameNavBarGrigliaArticoliControllati");
    navBarLotti->ImpostaGriglia(gridLotti);
    navBarLotti->ImpostaTitoloStampa("Articoli Controllati");
    l->addWidget(gridLotti, 1);
    l->addWidget(navBarLotti);
}

void TformGestioneControlliTecnFunz::creaRegistri() {
    // The registry name given here is the one aggiungiLotti compares with the payload's; under
    // another name the drops from this panel would be refused.
    TFrameRegistroSpalla* g = frameRegistroGiacenze =
        aggiungiRegistro("Inventario Mag. CTF", "dockInventarioCTF", ctf::RegistroGiacenze, Qt::RightDockWidgetArea);
    g->Inizializza(false);
    g->Applica(ctf::registroGiacenze());
    g->Apri();
    TFrameRegistroSpalla* r = frameRegistroPrincipale =
        aggiungiRegistro("Registro Principale CTF", "dockRegistroPrincipaleCTF", "frameRegistroPrincipaleCTF",
                         Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(ctf::registroControlli());
    // Set before Apri, so the registry of checks is already the form's main one when it opens.
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

void TformGestioneControlliTecnFunz::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.8);
}

void TformGestioneControlliTecnFunz::leggiTestata(const QString& codice) {
    Connection& db = ConnessionePrincipale();
    // An empty code becomes a null id, which loads empty sets; "57" becomes the integer 57, to
    // match the numeric key.
    const QVariant id = codice.isEmpty() ? QVariant() : QVariant(codice.toInt());
    // The links point at controllo_, which the next line replaces. They are attached again in
    // mostra.
    legami_->impostaRowSet(nullptr);
    controllo_ = ctf::leggiControllo(db, id);
    // The new lots go in through the grid's model, which was given the address of lotti_ in
    // creaLotti.
    gridLotti->modello()->sostituisci(ctf::leggiLotti(db, id));
}

void TformGestioneControlliTecnFunz::nuovaTestata() {
    // Reading without a code clears the previous check's lots and leaves controllo_ with its
    // columns, which nuovoControllo needs for the row it appends.
    leggiTestata(QString());
    ctf::nuovoControllo(controllo_);
}

QString TformGestioneControlliTecnFunz::codiceSalvato() const {
    // An inserted row has only the placeholder, which must not pass for a stored code. For other
    // rows the old value is the key as it was read or last saved.
    if (controllo_.isEmpty() || controllo_.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(controllo_.oldValue(0, "id_controllo_tecnico")).asString();
}

QWidget* TformGestioneControlliTecnFunz::campoNuovo() const { return editDataControllo; }

void TformGestioneControlliTecnFunz::mostra() {
    legami_->impostaRowSet(&controllo_);
    legami_->carica();
    const bool conControllo = !controllo_.isEmpty();
    {
        caricandoNote_ = true;
        const QString note = conControllo ? controllo_.at(0, "note").asString() : QString();
        // Stored notes may be plain text or HTML. Plain text passed to setHtml would lose its line
        // breaks, so the content decides which call is used.
        if (Qt::mightBeRichText(note))
            memoNote->setHtml(note);
        else
            memoNote->setPlainText(note);
        caricandoNote_ = false;
    }
    // Without a check there is no row to write to, so the header and the grid are closed to
    // editing.
    gbTestata->setEnabled(conControllo);
    KvaDBUtils::AbilitaModificaGriglia(gridLotti, conControllo);
    gridLotti->modello()->aggiorna();
}

void TformGestioneControlliTecnFunz::AggiornaDati() {
    // The lists are reloaded in place, since the operator field and the warehouse column hold
    // these same objects.
    operatori_->ricarica();
    magazzini_->ricarica();
}

void TformGestioneControlliTecnFunz::ApriPerInserimento(const ParametriGestione& Parametri) {
    // The base call opens the new check first; the list is positioned on the form it leaves.
    TFormRegistro::ApriPerInserimento(Parametri);
    posizionaOperatoreUtente();
}

// The operator list opens on the logged-in user's operator; the check's own
// operator stays empty until one is chosen.
void TformGestioneControlliTecnFunz::posizionaOperatoreUtente() {
    const QVariant id =
        ctf::operatoreUtente(ConnessionePrincipale(), MDPrincipale ? MDPrincipale->UtenteConnesso : QString());
    const int i = id.isNull() ? -1 : cbOperatore->findData(id);
    // Keeps the operator for showPopup, which reads this property each time the list opens. The
    // two names must stay the same.
    cbOperatore->setProperty("operatoreUtente", id);
    if (i >= 0) cbOperatore->view()->setCurrentIndex(cbOperatore->model()->index(i, cbOperatore->modelColumn()));
}

bool TformGestioneControlliTecnFunz::rilascioGiacenze(const PayloadRegistro& payload) {
    if (!ctf::aggiungiLotti(lotti_, controllo_, payload)) return false;
    // The rows were appended directly to lotti_, without passing through the model, so the grid
    // has to be told to refresh.
    gridLotti->modello()->aggiorna();
    ImpostaDatiModificati();
    return true;
}

void TformGestioneControlliTecnFunz::salvaDati() {
    // Confirms the field still being edited, so that its value reaches controllo_ before the save
    // reads it.
    legami_->confermaEditorAttivo();
    // If the save throws, the lines below do not run and the form stays in its modified state with
    // the user's edits.
    const int id = ctf::salva(ConnessionePrincipale(), controllo_, lotti_);
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroPrincipale->RicaricaEPosiziona("id_controllo_tecnico", id);
    // A filter on the registry may exclude the check just saved and leave no lines; the form then
    // goes to its empty view.
    if (frameRegistroPrincipale->GetQueryRegistro().isEmpty()) mostraVuoto();
}

void TformGestioneControlliTecnFunz::AnnullaModifiche() {
    // Both sets go back to their last confirmed state before the base form ends the edit.
    controllo_.cancelUpdates();
    lotti_.cancelUpdates();
    TFormRegistro::AnnullaModifiche();
}

void TformGestioneControlliTecnFunz::eliminaSalvato(UnitOfWork& uow) { ctf::elimina(uow, controllo_); }
