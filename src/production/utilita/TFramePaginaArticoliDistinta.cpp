/*
 * Page that replaces, inserts or deletes an article across many bill of materials lines. Entra
 * loads the articles into both combo boxes; visualizzaDistinte then reads the lines of the
 * reference article into mdDistinte_, the list shown and edited in gridDistinte. The selected mode
 * decides which inputs are enabled and which utilita function applicaModifiche calls with that
 * list. Choosing another reference article or revision empties the list, so lines loaded for one
 * article are not applied to another. Failed checks are thrown as EKvaValidation and shown by
 * esegui.
 */
#include "production/utilita/TFramePaginaArticoliDistinta.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// Returns the widget it names, with its own type, so that creation, naming and assignment fit in
// one expression.
template <class T>
T* nominatoArticoliDistinta(T* w, const char* nome) {
    w->setObjectName(nome);
    return w;
}

}  // namespace

// The widgets are all created before the connections at the end, which need the finished buttons
// and combo boxes.
TFramePaginaArticoliDistinta::TFramePaginaArticoliDistinta(QWidget* parent) : PaginaUtilita(parent) {
    setObjectName("PageModificaArticoloInDistinta");
    auto* v = new QVBoxLayout(this);
    v->addWidget(creaScelte());
    auto* pulsanti = new QHBoxLayout;
    P1btnVisualizzaDistinte = pulsante(this, "P1btnVisualizzaDistinte", "Visualizza Distinte");
    P1btnSeleziona = pulsante(this, "P1btnSeleziona", "Seleziona Tutti");
    P1btnDeseleziona = pulsante(this, "P1btnDeseleziona", "Deseleziona Tutti");
    for (QPushButton* b : {P1btnVisualizzaDistinte, P1btnSeleziona, P1btnDeseleziona}) pulsanti->addWidget(b);
    pulsanti->addStretch(1);
    v->addLayout(pulsanti);
    // The grid works directly on the member mdDistinte_, so ticks and typed quantities are in the
    // list that applicaModifiche passes on. Every column except selezionato and new_quantita is
    // marked read-only.
    gridDistinte = griglia(this, "gridDistinte", &mdDistinte_,
                           {{.campo = "selezionato", .didascalia = "Sel", .larghezza = 40},
                            {.campo = "codice_articolo", .didascalia = "Codice Articolo", .modificabile = false,
                             .larghezza = 140},
                            {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false,
                             .larghezza = 240},
                            {.campo = "revisione_articolo", .didascalia = "Rev", .modificabile = false,
                             .larghezza = 40},
                            {.campo = "fase", .didascalia = "Fase", .modificabile = false, .larghezza = 50},
                            {.campo = "quantita", .didascalia = "Quantità", .modificabile = false, .larghezza = 90},
                            {.campo = "new_quantita", .didascalia = "Nuova Quantità", .larghezza = 110}});
    v->addWidget(gridDistinte, 1);
    v->addWidget(creaQuantita());
    collega(P1btnVisualizzaDistinte, [this] { visualizzaDistinte(); });
    collega(P1btnSeleziona, [this] { selezionaTutte(gridDistinte, mdDistinte_, true, "selezionato"); });
    collega(P1btnDeseleziona, [this] { selezionaTutte(gridDistinte, mdDistinte_, false, "selezionato"); });
    collega(P1btnApplicaModificaQuantita, [this] { applicaModificaQuantita(); });
    collega(P1btnApplicaModifiche, [this] { applicaModifiche(); });
    // These handlers answer user clicks only. Entra and impostaRadioQuantita change the radio
    // buttons from code without coming back through here.
    collega(P1rbModifica, [this] { impostaModo(utilita::Modo::Modifica); });
    collega(P1rbInserisci, [this] { impostaModo(utilita::Modo::Inserisci); });
    collega(P1rbElimina, [this] { impostaModo(utilita::Modo::Elimina); });
    collega(P1rbModificaPercentuale, [this] { impostaRadioQuantita(true, false); });
    collega(P1rbModificaValore, [this] { impostaRadioQuantita(false, true); });
    // Choosing an article queries its revisions, so the slot runs inside esegui to have database
    // errors reported.
    connect(P1editScegliArticolo, &QComboBox::currentIndexChanged, this, [this] {
        esegui([this] { sceltaArticolo(P1editScegliArticolo, P1cbRevisione, P1lblDescrizioneArticolo); });
    });
    // A different revision means different lines, so the loaded ones are dropped. This only clears
    // memory and needs no esegui.
    connect(P1cbRevisione, &QComboBox::currentIndexChanged, this, [this] { svuotaLista(); });
    connect(P1editArticoloSostituito, &QComboBox::currentIndexChanged, this, [this] {
        esegui([this] {
            sceltaArticolo(P1editArticoloSostituito, P1cbRevisioneSostituito, P1lblDescrizioneSostituito);
        });
    });
}

QWidget* TFramePaginaArticoliDistinta::creaScelte() {
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    P1editScegliArticolo = nominatoArticoliDistinta(new QComboBox(w), "P1editScegliArticolo");
    P1lblDescrizioneArticolo = nominatoArticoliDistinta(new QLabel(w), "P1lblDescrizioneArticolo");
    P1cbRevisione = nominatoArticoliDistinta(new QComboBox(w), "P1cbRevisione");
    P1lblArticoloSostituito = nominatoArticoliDistinta(new QLabel(w), "P1lblArticoloSostituito");
    P1editArticoloSostituito = nominatoArticoliDistinta(new QComboBox(w), "P1editArticoloSostituito");
    P1lblDescrizioneSostituito = nominatoArticoliDistinta(new QLabel(w), "P1lblDescrizioneSostituito");
    P1cbRevisioneSostituito = nominatoArticoliDistinta(new QComboBox(w), "P1cbRevisioneSostituito");
    for (QComboBox* c : {P1editScegliArticolo, P1editArticoloSostituito}) c->setMinimumWidth(180);
    g->addWidget(new QLabel("Codice Articolo di Riferimento", w), 0, 0);
    g->addWidget(P1editScegliArticolo, 0, 1);
    g->addWidget(P1lblDescrizioneArticolo, 0, 2);
    g->addWidget(new QLabel("Rev", w), 0, 3);
    g->addWidget(P1cbRevisione, 0, 4);
    g->addWidget(P1lblArticoloSostituito, 1, 0);
    g->addWidget(P1editArticoloSostituito, 1, 1);
    g->addWidget(P1lblDescrizioneSostituito, 1, 2);
    g->addWidget(new QLabel("Rev", w), 1, 3);
    g->addWidget(P1cbRevisioneSostituito, 1, 4);
    g->setColumnStretch(2, 1);
    auto* modi = new QHBoxLayout;
    P1rbModifica = nominatoArticoliDistinta(new QRadioButton("Modifica", w), "P1rbModifica");
    P1rbInserisci = nominatoArticoliDistinta(new QRadioButton("Inserisci", w), "P1rbInserisci");
    P1rbElimina = nominatoArticoliDistinta(new QRadioButton("Elimina", w), "P1rbElimina");
    auto* gruppoModi = new QButtonGroup(w);
    for (QRadioButton* rb : {P1rbModifica, P1rbInserisci, P1rbElimina}) {
        gruppoModi->addButton(rb);
        modi->addWidget(rb);
    }
    modi->addStretch(1);
    g->addLayout(modi, 2, 0, 1, 5);
    return w;
}

QWidget* TFramePaginaArticoliDistinta::creaQuantita() {
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    P1rbModificaPercentuale =
        nominatoArticoliDistinta(new QRadioButton("Modifica Quantità in %", w), "P1rbModificaPercentuale");
    P1rbModificaValore =
        nominatoArticoliDistinta(new QRadioButton("Modifica Quantità per valore", w), "P1rbModificaValore");
    // Kept as a member because impostaRadioQuantita has to suspend the group's exclusivity to
    // leave both buttons unchecked.
    gruppoQuantita_ = new QButtonGroup(w);
    gruppoQuantita_->addButton(P1rbModificaPercentuale);
    gruppoQuantita_->addButton(P1rbModificaValore);
    P1editPercentuale = nominatoArticoliDistinta(new QLineEdit("0", w), "P1editPercentuale");
    P1editValore = nominatoArticoliDistinta(new QLineEdit("0", w), "P1editValore");
    P1btnApplicaModificaQuantita =
        pulsante(w, "P1btnApplicaModificaQuantita", "Applica Modica Quantità");
    P1btnApplicaModifiche = pulsante(w, "P1btnApplicaModifiche", "Applica Modiche in Distinta");
    g->addWidget(P1rbModificaPercentuale, 0, 0);
    g->addWidget(P1editPercentuale, 0, 1);
    g->addWidget(P1rbModificaValore, 1, 0);
    g->addWidget(P1editValore, 1, 1);
    g->addWidget(P1btnApplicaModificaQuantita, 0, 2);
    g->addWidget(P1btnApplicaModifiche, 1, 3);
    g->setColumnStretch(2, 1);
    return w;
}

// On a return to the page the chosen articles are kept if they still exist, but the mode goes back
// to Modifica and the list of lines is emptied.
void TFramePaginaArticoliDistinta::Entra() {
    articoli_ = utilita::elencoArticoli(ConnessionePrincipale());
    for (QComboBox* c : {P1editScegliArticolo, P1editArticoloSostituito}) riempiCodici(c, articoli_, "codice_articolo");
    // riempiCodici blocks the change signals, so descriptions and revisions have to be refreshed
    // by hand. This must come before impostaModo, which looks at how many revisions the second
    // combo box holds.
    sceltaArticolo(P1editScegliArticolo, P1cbRevisione, P1lblDescrizioneArticolo);
    sceltaArticolo(P1editArticoloSostituito, P1cbRevisioneSostituito, P1lblDescrizioneSostituito);
    P1rbModifica->setChecked(true);
    // setChecked does not emit clicked, so the mode has to be applied explicitly.
    impostaModo(utilita::Modo::Modifica);
}

utilita::Modo TFramePaginaArticoliDistinta::ModoCorrente() const {
    if (P1rbInserisci->isChecked()) return utilita::Modo::Inserisci;
    if (P1rbElimina->isChecked()) return utilita::Modo::Elimina;
    // Modifica is also the answer when no mode button is checked.
    return utilita::Modo::Modifica;
}

// Serves both article combo boxes: it shows the description of the chosen code and refills the
// revision box beside it. With the blank choice the description and the revisions are cleared
// without a query.
void TFramePaginaArticoliDistinta::sceltaArticolo(QComboBox* codice, QComboBox* revisione, QLabel* descrizione) {
    const QString articolo = codice->currentData().toString();
    // locate moves the cursor of articoli_ to the matching row, so cursore is read only after it
    // succeeds; -1 stands for a blank or unknown code.
    const int r = articolo.isEmpty() || !articoli_.locate("codice_articolo", articolo) ? -1 : articoli_.cursore();
    descrizione->setText(r < 0 ? QString() : articoli_.at(r, "descrizione_articolo").asString());
    const RowSet revisioni =
        articolo.isEmpty() ? RowSet() : utilita::revisioniArticolo(ConnessionePrincipale(), articolo);
    {
        // Clearing and refilling would otherwise emit currentIndexChanged, which for P1cbRevisione
        // empties the list each time.
        QSignalBlocker blocco(revisione);
        revisione->clear();
        for (int i = 0; i < revisioni.rowCount(); ++i)
            revisione->addItem(revisioni.at(i, "revisione_articolo").asString(),
                               revisioni.at(i, "revisione_articolo").asInteger());
        // An article without revisions leaves the box disabled, which articolo() reports as
        // revision -1.
        revisione->setEnabled(revisione->count() > 0);
    }
    // Only the reference article determines the loaded lines; changing the second article leaves
    // them in place.
    if (codice == P1editScegliArticolo) svuotaLista();
}

// Pairs the chosen code with its revision, or with -1 when the revision box is disabled or has no
// selection. Code "A" with revision 2 selected gives {"A", 2}; with no revisions it gives {"A",
// -1}. A blank choice gives an empty code, which callers must check.
utilita::Articolo TFramePaginaArticoliDistinta::articolo(const QComboBox* codice, const QComboBox* revisione) const {
    return {codice->currentData().toString(),
            revisione->isEnabled() && revisione->currentIndex() >= 0 ? revisione->currentData().toInt() : -1};
}

// Adapts the inputs to the mode. Modifica allows a percentage or a value, Inserisci only a value,
// and Elimina disables the second article and both quantity choices. The loaded lines are not
// touched, so they remain when the user switches mode.
void TFramePaginaArticoliDistinta::impostaModo(utilita::Modo modo) {
    const bool modifica = modo == utilita::Modo::Modifica;
    const bool inserisci = modo == utilita::Modo::Inserisci;
    P1lblArticoloSostituito->setText(modifica    ? "Codice Articolo da Sostituire"
                                     : inserisci ? "Codice Articolo da Inserire"
                                                 : QString());
    P1editArticoloSostituito->setEnabled(modo != utilita::Modo::Elimina);
    // The count test keeps an empty revision box disabled, which articolo() relies on to return
    // -1.
    P1cbRevisioneSostituito->setEnabled(modo != utilita::Modo::Elimina && P1cbRevisioneSostituito->count() > 0);
    P1rbModificaPercentuale->setEnabled(modifica);
    P1rbModificaValore->setEnabled(modo != utilita::Modo::Elimina);
    P1rbModificaValore->setText(inserisci ? "Inserisci Quantità" : "Modifica Quantità per valore");
    P1btnApplicaModificaQuantita->setEnabled(modifica);
    P1btnApplicaModifiche->setText(modifica    ? "Applica Modiche in Distinta"
                                   : inserisci ? "Applica Inserimento in Distinta"
                                               : "Applica Eliminazioni in Distinta");
    // Modifica and Inserisci both start on the value field; visualizzaDistinte later moves
    // Modifica to the percentage.
    if (modo == utilita::Modo::Elimina) impostaRadioQuantita(false, false);
    else impostaRadioQuantita(false, true);
}

// Selects one quantity radio button (or neither) and enables its edit, reset to 0.
void TFramePaginaArticoliDistinta::impostaRadioQuantita(bool percentuale, bool valore) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both states are set. Without this, the (false, false) call made for Elimina would
    // leave the old choice checked.
    gruppoQuantita_->setExclusive(false);
    P1rbModificaPercentuale->setChecked(percentuale);
    P1rbModificaValore->setChecked(valore);
    gruppoQuantita_->setExclusive(true);
    P1editPercentuale->setEnabled(percentuale);
    P1editValore->setEnabled(valore);
    if (percentuale) P1editPercentuale->setText("0");
    if (valore) P1editValore->setText("0");
}

void TFramePaginaArticoliDistinta::svuotaLista() {
    // Assigning to the member keeps its address, so the grid's pointer stays valid, but the model
    // has to be told that the contents changed.
    mdDistinte_ = RowSet();
    gridDistinte->modello()->aggiorna();
}

void TFramePaginaArticoliDistinta::visualizzaDistinte() {
    const utilita::Articolo riferimento = articolo(P1editScegliArticolo, P1cbRevisione);
    if (riferimento.codice.isEmpty()) throw EKvaValidation("Inserire articolo da modificare");
    // The rows are replaced through the model, which fills the mdDistinte_ bound to the grid; the
    // next check reads the result there.
    gridDistinte->modello()->sostituisci(
        utilita::lineeArticolo(ConnessionePrincipale(), riferimento.codice, riferimento.revisione));
    // Thrown after the replacement, so the grid is already empty when the message appears and no
    // earlier lines remain on screen.
    if (mdDistinte_.isEmpty()) throw EKvaValidation("L'Articolo non e' presente in nessuna distinta");
    // Loading lines also resets the quantity input of the current mode to 0, so a figure typed for
    // an earlier list is not carried over.
    if (ModoCorrente() == utilita::Modo::Modifica) impostaRadioQuantita(true, false);
    else if (ModoCorrente() == utilita::Modo::Inserisci) impostaRadioQuantita(false, true);
    else impostaRadioQuantita(false, false);
}

// Works out new quantities in the list only: no connection is passed, and nothing is stored until
// applicaModifiche runs. With the percentage button checked, "10" is passed as a percentage;
// otherwise the number comes from P1editValore and is passed as a plain value. Text that is not a
// number counts as 0.
void TFramePaginaArticoliDistinta::applicaModificaQuantita() {
    const bool percentuale = P1rbModificaPercentuale->isChecked();
    utilita::applicaVariazione(mdDistinte_, "new_quantita", numero(percentuale ? P1editPercentuale : P1editValore),
                               percentuale);
    gridDistinte->modello()->aggiorna();
}

// Checks the choices needed by the current mode, then passes the list to the matching utilita
// function. An exception from a check or from that function skips the success message and the
// clearing, so the user keeps the loaded lines and can try again.
void TFramePaginaArticoliDistinta::applicaModifiche() {
    const utilita::Articolo riferimento = articolo(P1editScegliArticolo, P1cbRevisione);
    const utilita::Articolo secondo = articolo(P1editArticoloSostituito, P1cbRevisioneSostituito);
    Connection& db = ConnessionePrincipale();
    QString esito;
    switch (ModoCorrente()) {
    case utilita::Modo::Modifica:
        if (riferimento.codice.isEmpty()) throw EKvaValidation("Inserire articolo da modificare");
        if (secondo.codice.isEmpty()) throw EKvaValidation("Inserire articolo da sostituire");
        // No quantity is passed separately here; the edited new_quantita values travel inside
        // mdDistinte_.
        utilita::sostituisciArticolo(db, mdDistinte_, riferimento, secondo);
        esito = "Modifica Effettuta";
        break;
    case utilita::Modo::Elimina:
        if (riferimento.codice.isEmpty()) throw EKvaValidation("Inserire articolo da eliminare");
        // The second article plays no part in a deletion, so it is not checked or passed.
        utilita::eliminaArticolo(db, mdDistinte_, riferimento);
        esito = "Eliminazione Effettuta";
        break;
    case utilita::Modo::Inserisci:
        if (riferimento.codice.isEmpty()) throw EKvaValidation("Inserire articolo di riferimento");
        if (secondo.codice.isEmpty()) throw EKvaValidation("Inserire articolo da inserire");
        // Besides the list, an insertion receives the grid's focused row and the quantity from
        // P1editValore, so the focus at the moment of the click matters.
        utilita::inserisciArticolo(db, mdDistinte_, gridDistinte->rigaCorrente(), secondo, numero(P1editValore));
        esito = "Inserimento Effettuto";
        break;
    }
    Dlg::MessaggioDlg(esito, Dlg::TipoInformazione, Dlg::Ok);
    // The rows were read before the change, so they are dropped and must be loaded again before
    // another operation.
    svuotaLista();
}
