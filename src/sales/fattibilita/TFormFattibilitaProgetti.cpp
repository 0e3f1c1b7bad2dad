/*
 * Runs the window that edits one feasibility request at a time, held as the single row of
 * progetto_, beside a registry list from which requests are picked. Loading replaces progetto_ and
 * then calls mostraProgetto, which points the field bindings in legami_ at the row and fills by
 * hand the widgets that have no binding. Edits flow back through the bindings and mark the form as
 * modified; saving, deleting and printing hand the row or its key to the fattibilita functions. A
 * null "versione" marks a request not yet stored, and attachments, deletion and printing are
 * refused on that test.
 */
#include "sales/fattibilita/TFormFattibilitaProgetti.h"
#include "core/ControlliEdit.h"
#include "core/KvaEditData.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/allegati/PannelloAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/report/LogoReport.h"
#include "core/report/StampaReport.h"
#include "risorse/Aree.h"
#include "sales/fattibilita/Fattibilita.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

const QString NomeReport = QStringLiteral("Fattibilita_Progetti.fr3");

QLineEdit* campo(QWidget* parent, const char* nome, bool solaLettura = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(solaLettura);
    return e;
}

QPlainTextEdit* memo(QWidget* parent, const char* nome) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(nome);
    return m;
}

QComboBox* combo(QWidget* parent, const char* nome) {
    auto* c = new QComboBox(parent);
    c->setObjectName(nome);
    return c;
}

KvaEditData* campoData(QWidget* parent, const char* nome) {
    auto* d = new KvaEditData(parent);
    d->setObjectName(nome);
    return d;
}

// Label and widget pairs on consecutive rows of `g`, from row `riga`.
void disponi(QGridLayout* g, int riga, const QList<std::pair<QString, QWidget*>>& campi) {
    // Label and widget share a row because the increment sits in the second addWidget, after the
    // label has used the old value. The label takes the widget's own parent, so both live in the
    // same group box.
    for (const auto& [testo, w] : campi) {
        auto* l = new QLabel(testo, w->parentWidget());
        l->setBuddy(w);
        g->addWidget(l, riga, 0);
        g->addWidget(w, riga++, 1);
    }
}

}  // namespace

// The order matters: the look-up lists and legami_ must exist before creaCampi binds widgets to
// them, and creaRegistro must have set up the registry frame before it is opened. The modified
// flag is cleared last, after the first mostraProgetto.
TFormFattibilitaProgetti::TFormFattibilitaProgetti(QWidget* owner)
    : TFormGestione(owner), db_(ConnessionePrincipale()) {
    setObjectName("TFormFattibilitaProgetti");
    setWindowTitle(QStringLiteral("Fattibilità Progetti"));
    clienti_ = ListaLookup::crea(db_,
                                 "SELECT codice_soggetto, nome_soggetto FROM clienti_fornitori ORDER BY nome_soggetto",
                                 "codice_soggetto", "nome_soggetto");
    operatori_ = ListaLookup::crea(db_,
                                   "SELECT id_operatore, concat_ws(' ', cognome_operatore, nome_operatore) AS operatore"
                                   " FROM operatori ORDER BY cognome_operatore, nome_operatore",
                                   "id_operatore", "operatore");
    progetto_ = fattibilita::Leggi(db_, QVariant());
    legami_ = new LegameCampi(this);
    creaCampi();
    creaRegistro();
    dpAllegati = pannelloAllegati::CreaDock(this, "dpAllegati", "allegati_x_fattibilita_progetto", "id_progetto",
                                            frameAllegati);
    FrameRegistroSpallaPrincipale->Apri();
    ApriTabelleAppoggio();
    mostraProgetto();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// legami_ is a child object, so the base class destroys it after this class's members, progetto_
// included, are gone. Detaching the row set here keeps it from holding a pointer to a destroyed
// member in between.
TFormFattibilitaProgetti::~TFormFattibilitaProgetti() { legami_->impostaRowSet(nullptr); }

void TFormFattibilitaProgetti::showEvent(QShowEvent* evento) {
    TFormGestione::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9);
}

// ---- building ------------------------------------------------------------------------------

void TFormFattibilitaProgetti::creaCampi() {
    auto* layout = new QVBoxLayout(AreaGestione());

    auto* richiesta = new QGroupBox(QStringLiteral("Richiesta"), AreaGestione());
    richiesta->setObjectName("gbRichiesta");
    auto* gr = new QGridLayout(richiesta);
    editIdProgetto = campo(richiesta, "editIdProgetto", true);
    editNomeProdotto = campo(richiesta, "editNomeProdotto");
    lcbCommittente = combo(richiesta, "lcbCommittente");
    lcbAutoreRichiesta = combo(richiesta, "lcbAutoreRichiesta");
    editDataRichiesta = campoData(richiesta, "editDataRichiesta");
    memoOggetto = memo(richiesta, "memoOggetto");
    memoObiettivi = memo(richiesta, "memoObiettivi");
    memoRequisiti = memo(richiesta, "memoRequisiti");
    chkProvieneDaOfferta = new QCheckBox(QStringLiteral("Proviene da Offerta"), richiesta);
    chkProvieneDaOfferta->setObjectName("chkProvieneDaOfferta");
    // Disabled, like the read-only origin fields next to it: the link to an offer row is set by
    // ApriPerInserimento and shown by mostraProgetto, not typed by the user.
    chkProvieneDaOfferta->setEnabled(false);
    editIdOffertaProv = campo(richiesta, "editIdOffertaProv", true);
    editRigaOffertaProv = campo(richiesta, "editRigaOffertaProv", true);
    editRevOffertaProv = campo(richiesta, "editRevOffertaProv", true);
    // The eight pairs fill rows 0 to 7 of the grid. The origin line below is placed at the fixed
    // row 8, so a pair added here must move that number too.
    disponi(gr, 0,
            {{"ID", editIdProgetto},
             {"Descrizione Prodotto", editNomeProdotto},
             {"Committente", lcbCommittente},
             {"Autore", lcbAutoreRichiesta},
             {"Data Richiesta", editDataRichiesta},
             {"Oggetto", memoOggetto},
             {"Obiettivi", memoObiettivi},
             {"Requisiti", memoRequisiti}});
    auto* provenienza = new QHBoxLayout;
    provenienza->addWidget(chkProvieneDaOfferta);
    for (const auto& [testo, w] : QList<std::pair<QString, QLineEdit*>>{
             {"Id Prov", editIdOffertaProv}, {"Riga Prov", editRigaOffertaProv}, {"Rev. Prov", editRevOffertaProv}}) {
        auto* l = new QLabel(testo, richiesta);
        l->setBuddy(w);
        provenienza->addWidget(l);
        provenienza->addWidget(w);
    }
    gr->addLayout(provenienza, 8, 0, 1, 2);

    auto* parere = new QGroupBox(QStringLiteral("Parere Tecnico"), AreaGestione());
    parere->setObjectName("gbParere");
    auto* gp = new QGridLayout(parere);
    lcbAutoreParere = combo(parere, "lcbAutoreParere");
    editDataParere = campoData(parere, "editDataParere");
    memoParereTecnico = memo(parere, "memoParereTecnico");
    cbFattibilita = combo(parere, "cbFattibilita");
    // The empty entry must stay at index 0, because mostraProgetto selects that index when the
    // stored verdict is null or not in the list.
    cbFattibilita->addItem(QString());
    cbFattibilita->addItems(fattibilita::Verdetti);
    editTempiStudio = campo(parere, "editTempiStudio");
    editTempiRealizzazione = campo(parere, "editTempiRealizzazione");
    editCostoProgettazione = campo(parere, "editCostoProgettazione");
    editCostoManodopera = campo(parere, "editCostoManodopera");
    editCostoMateriePrime = campo(parere, "editCostoMateriePrime");
    disponi(gp, 0,
            {{"Autore", lcbAutoreParere},
             {"Data Parere", editDataParere},
             {"Parere", memoParereTecnico},
             {"Fattibilità", cbFattibilita},
             {"Progetto (gg/uomo)", editTempiStudio},
             {"Realizzazione (mesi)", editTempiRealizzazione},
             {"Progetto", editCostoProgettazione},
             {"Mano d'Opera", editCostoManodopera},
             {"Materiali", editCostoMateriePrime}});

    auto* riga = new QHBoxLayout;
    riga->addWidget(richiesta, 1);
    riga->addWidget(parere, 1);
    layout->addLayout(riga, 1);

    // A change in a bound editor ends here, so bound fields need no modified handling of their
    // own. cbFattibilita has no binding and calls ImpostaDatiModificati itself.
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
    legami_->testo(editNomeProdotto, "nome_prodotto").vuotoNullo();
    legami_->lookup(lcbCommittente, "codice_soggetto", clienti_);
    legami_->lookup(lcbAutoreRichiesta, "utente_richiesta", operatori_);
    legami_->data(editDataRichiesta, "data_richiesta");
    legami_->testoLungo(memoOggetto, "oggetto");
    legami_->testoLungo(memoObiettivi, "obiettivi");
    legami_->testoLungo(memoRequisiti, "requisiti");
    legami_->lookup(lcbAutoreParere, "utente_parere_tecnico", operatori_);
    legami_->data(editDataParere, "data_parere_tecnico");
    legami_->testoLungo(memoParereTecnico, "parere_tecnico");
    legami_->decimale(editTempiStudio, "tempi_studio", "0");
    legami_->decimale(editTempiRealizzazione, "tempi_realizzazione", "0");
    // The main data module may be absent, in which case the costs use its predefined display
    // format instead of the configured one.
    const QString formato = MDPrincipale ? MDPrincipale->FormatoDisplay : TMDPrincipale::FormatoDisplayPredefinito;
    legami_->decimale(editCostoProgettazione, "costo_progettazione", formato);
    legami_->decimale(editCostoManodopera, "costo_manodopera", formato);
    legami_->decimale(editCostoMateriePrime, "costo_materie_prime", formato);
    // A fixed list with an empty entry, which a look-up would not offer.
    connect(cbFattibilita, &QComboBox::currentTextChanged, this, [this](const QString& testo) {
        // mostraProgetto also changes the current text while it loads. Without the flag that would
        // write back to the row and mark a request as modified merely because it was shown.
        if (inCaricamento_ || progetto_.isEmpty()) return;
        // The empty entry is stored as null, not as an empty text, so "no verdict yet" has one
        // form in the row.
        progetto_.setValue(0, "fattibilita", testo.isEmpty() ? QVariant() : QVariant(testo));
        ImpostaDatiModificati();
    });
}

void TFormFattibilitaProgetti::creaRegistro() {
    // The frame is kept twice, in the form's own member and, at the end, in
    // AssociatedRegistroPrincipale. The fields, table and sort order are given before the columns
    // and filters that name those fields.
    TFrameRegistroSpalla* r = FrameRegistroSpallaPrincipale = aggiungiRegistro(
        "Registro Progetti", "dpRegistroProgetti", "FrameRegistroSpallaPrincipale", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi(fattibilita::CampiRegistro);
    r->ImpostaTabella(fattibilita::TabellaRegistro);
    r->ImpostaOrdinamento("id_offerta_prov,revisione_offerta_prov ASC");
    r->AggiungiColonna("id_progetto", "ID", true, false, 30);
    r->AggiungiColonna("nome_prodotto", "Progetto", false, true, 200);
    r->AggiungiColonna("fattibilita", "Fattibilita", false, true, 90);
    r->AggiungiColonna("id_offerta_prov", "ID Offerta", false, true, 120);
    r->AggiungiColonna("revisione_offerta_prov", "Rev Off", false, true, 70);
    r->AggiungiFiltro("nome_soggetto", "Committente");
    r->AggiungiFiltro("nome_prodotto", "Progetto");
    r->AggiungiFiltro("data_richiesta", "Data Richiesta");
    r->AggiungiFiltro("data_parere_tecnico", "Data Parere");
    r->AggiungiFiltro("fattibilita", "Fattibilita");
    r->AggiungiFiltro("id_offerta_prov", "ID Offerta");
    AssociatedRegistroPrincipale = r;
}

// Reloads the same list objects that the look-up bindings were given in creaCampi, so the bindings
// don't have to be made again.
void TFormFattibilitaProgetti::ApriTabelleAppoggio() {
    clienti_->ricarica();
    operatori_->ricarica();
}

// ---- showing -------------------------------------------------------------------------------

QVariant TFormFattibilitaProgetti::IdProgetto() const {
    return progetto_.isEmpty() ? QVariant() : progetto_.value(0, "id_progetto");
}

// Brings every widget in line with progetto_ and must run after each replacement of the row or
// change made to it in code. An empty row set is valid: the bindings are detached and the unbound
// fields are cleared.
void TFormFattibilitaProgetti::mostraProgetto() {
    // Restores the previous value on every way out, an exception included, so the verdict handler
    // can't stay muted after a failed load.
    const QScopedValueRollback<bool> blocco(inCaricamento_, true);
    const bool vuoto = progetto_.isEmpty();
    // The bindings hold the address of the member, not a copy. Later assignments to progetto_ keep
    // that address, but its contents change, which is why carica must follow.
    legami_->impostaRowSet(vuoto ? nullptr : &progetto_);
    legami_->carica();
    auto testo = [&](const char* colonna) { return vuoto ? QString() : progetto_.at(0, colonna).asString(); };
    editIdProgetto->setText(testo("id_progetto"));
    // findText gives -1 for a text not in the list, and the maximum turns that into 0, the empty
    // entry. A known verdict keeps its own index, for example 2 stays 2.
    cbFattibilita->setCurrentIndex(std::max(0, cbFattibilita->findText(testo("fattibilita"))));
    chkProvieneDaOfferta->setChecked(!vuoto && progetto_.at(0, "esiste_offerta_prov").asBoolean());
    editIdOffertaProv->setText(testo("id_offerta_prov"));
    editRigaOffertaProv->setText(testo("numero_riga_offerta_prov"));
    editRevOffertaProv->setText(testo("revisione_offerta_prov"));
    mostraAllegati();
}

// Documents link only to a stored request.
void TFormFattibilitaProgetti::mostraAllegati() {
    if (!frameAllegati) return;
    // An unsaved request passes an empty key even if its row already holds a number, since there
    // is no stored request yet to link documents to.
    const bool salvata = !progetto_.isEmpty() && !progetto_.at(0, "versione").isNull();
    frameAllegati->MostraAllegatiDi(salvata ? progetto_.at(0, "id_progetto").asString() : QString());
}

// A null id is accepted and is how callers ask for no request; the result goes through
// mostraProgetto like a real one.
void TFormFattibilitaProgetti::caricaProgetto(const QVariant& id) {
    progetto_ = fattibilita::Leggi(db_, id);
    mostraProgetto();
}

// The request of the registry's focused line, or none.
void TFormFattibilitaProgetti::rileggiDalRegistro() {
    const RowSet& registro = FrameRegistroSpallaPrincipale->GetQueryRegistro();
    const int riga = FrameRegistroSpallaPrincipale->RigaCorrente();
    // The focused line can be negative or beyond the rows after a reload, so it is checked against
    // the row count before the key is read.
    caricaProgetto(riga >= 0 && riga < registro.rowCount() ? registro.value(riga, "id_progetto") : QVariant());
}

// ---- operations ----------------------------------------------------------------------------

void TFormFattibilitaProgetti::ApriPerModifica(const ParametriGestione& Parametri) {
    // Called without parameters it leaves the request on screen untouched, the base class
    // included.
    if (Parametri.isEmpty()) return;
    TFormGestione::ApriPerModifica(Parametri);
    caricaProgetto(Parametri.value(0));
}

bool TFormFattibilitaProgetti::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    // The button takes the same path as a call from another window, with no parameters, and so
    // starts a request with no offer behind it.
    ApriPerInserimento({});
    return true;
}

void TFormFattibilitaProgetti::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    progetto_ = fattibilita::Nuova(db_);
    // The offer link needs the first four values together; with fewer, none is used. With five,
    // the date is set and the customer stays as Nuova left it; the sixth sets the customer.
    if (Parametri.size() >= 4) {
        fattibilita::CollegaRigaOfferta(progetto_, Parametri.value(0), Parametri.value(1), Parametri.value(2));
        progetto_.setValue(0, "nome_prodotto", Parametri.value(3));
        if (Parametri.size() > 4) progetto_.setValue(0, "data_richiesta", Parametri.value(4));
        if (Parametri.size() > 5) progetto_.setValue(0, "codice_soggetto", Parametri.value(5));
    }
    // Follows the last setValue, because the editors are loaded from the row and would not show a
    // value set later.
    mostraProgetto();
    // A new request counts as modified at once, even before the user types. This comes after
    // mostraProgetto so that the load can't decide the flag.
    SetDatiModificati(true);
    SetStato(fgAfterInsert);
    if (isVisible()) KvaDBUtils::LampeggiaControllo(lcbAutoreRichiesta);
}

void TFormFattibilitaProgetti::salvaDati() {
    if (progetto_.isEmpty()) return;
    // The editor with the focus may hold text not yet written to the row. It has to be confirmed
    // before Salva reads the row, or the last entry would be lost.
    legami_->confermaEditorAttivo();
    // The row keeps a number drawn by a failed attempt for the next one.
    const int id = fattibilita::Salva(db_, progetto_);
    // Reached only if Salva did not throw; after an exception the form keeps its modified flag,
    // its state and the user's row.
    SetDatiModificati(false);
    SetStato(fgIniziale);
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_progetto", id);
    // Reads the request back so that the row carries the stored version, which actEliminaExecute
    // passes on and the attachments test.
    caricaProgetto(id);
}

void TFormFattibilitaProgetti::AnnullaModifiche() {
    TFormGestione::AnnullaModifiche();
    // Decided from the row before the registry is reloaded. A stored request is read again by its
    // own key; an unsaved one is dropped in favour of the registry's focused line.
    const bool salvata = !progetto_.isEmpty() && !progetto_.at(0, "versione").isNull();
    const QVariant id = salvata ? IdProgetto() : QVariant();
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_progetto", id);
    if (salvata) caricaProgetto(id);
    else rileggiDalRegistro();
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Errors are shown (not swallowed): the request and its offer rows stay as they were.
bool TFormFattibilitaProgetti::actEliminaExecute() {
    // An unsaved request has nothing to delete, so it is refused before the base class step is
    // run.
    if (progetto_.isEmpty() || progetto_.at(0, "versione").isNull()) return false;
    if (!TFormGestione::actEliminaExecute()) return false;
    legami_->confermaEditorAttivo();
    // The version read with the request goes along with its key. If this throws, the lines below
    // are skipped and the request stays on screen.
    fattibilita::Elimina(db_, progetto_.at(0, "id_progetto").asInteger(), progetto_.value(0, "versione"));
    SetDatiModificati(false);
    // The deleted key can't be positioned on, so a null one is passed and the next line shows
    // whatever request the registry has in focus.
    FrameRegistroSpallaPrincipale->RicaricaEPosiziona("id_progetto", QVariant());
    rileggiDalRegistro();
    SetStato(fgIniziale);
    return true;
}

// ---- print ---------------------------------------------------------------------------------

bool TFormFattibilitaProgetti::actStampaExecute() {
    if (!TFormGestione::actStampaExecute()) return false;
    stampaProgetto();
    return true;
}

void TFormFattibilitaProgetti::preparaStampa() {
    // Kept in a member because the report receives its address: the rows must still exist when the
    // caller prints, after this method has returned.
    stampa_ = fattibilita::DatiStampa(db_, progetto_.at(0, "id_progetto").asInteger());
    report_.ImpostaDataset("frxdsFattibilitaProgetti", &stampa_);
    // Without the main data module the company and logo data sets are not given to the report,
    // while the request's own data still is.
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db_));
    logoReport::ImpostaLoghiDocumento(report_);
}

void TFormFattibilitaProgetti::stampaProgetto() {
    // The print data is read from the database by key, so an unsaved request is passed over
    // without a message.
    if (progetto_.isEmpty() || progetto_.at(0, "versione").isNull()) return;
    preparaStampa();
    stampaReport::StampaOProgetta(report_, NomeReport, true, false, stampaReport::ErroreStampaDiretta::AlChiamante,
                                  this);
}
