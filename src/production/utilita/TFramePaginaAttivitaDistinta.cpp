/*
 * Lets the user pick an activity, list the BOM phases that use it, adjust their new values in bulk
 * and then replace the activity with another. The listed phases sit in mdDistinteAttivita_, which
 * the grid shows and the adjustments and final replacement work on. The adjustments change rows in
 * memory; applicaModifiche() is the step that passes them to the database. Input errors are raised
 * as EKvaValidation, so a method stops at the first one.
 */
#include "production/utilita/TFramePaginaAttivitaDistinta.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "production/utilita/UtilitaDistinte.h"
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

}  // namespace

// creaScelte() and creaRegolazioni() must run before the connections at the end, because they
// create the combos and the P2ApplicaModifiche button that are connected there.
TFramePaginaAttivitaDistinta::TFramePaginaAttivitaDistinta(QWidget* parent) : PaginaUtilita(parent) {
    setObjectName("PageModificaAttivitaInDistinta");
    auto* v = new QVBoxLayout(this);
    v->addWidget(creaScelte());
    auto* pulsanti = new QHBoxLayout;
    P2btnVisualizzaDistinteAttivita =
        pulsante(this, "P2btnVisualizzaDistinteAttivita", "Visualizza Distinte");
    P2btnSelezioneTuttiAttivita = pulsante(this, "P2btnSelezioneTuttiAttivita", "Seleziona Tutti");
    P2btnDeselezionaTuttiAttivita =
        pulsante(this, "P2btnDeselezionaTuttiAttivita", "Deseleziona Tutti");
    for (QPushButton* b : {P2btnVisualizzaDistinteAttivita, P2btnSelezioneTuttiAttivita,
                           P2btnDeselezionaTuttiAttivita})
        pulsanti->addWidget(b);
    pulsanti->addStretch(1);
    v->addLayout(pulsanti);
    // Present values stand next to their new_ counterparts, and of these columns the tick and the
    // new_ ones are marked editable. The field new_percentale_uomo must keep this exact spelling,
    // since creaRegolazioni() names the same column.
    gridDistinteAttivita = griglia(
        this, "gridDistinteAttivita", &mdDistinteAttivita_,
        {colonnaGriglia("selezionato", "Sel", 40, {.modificabile = true}), colonnaGriglia("stato", "Stato", 40),
         colonnaGriglia("codice_articolo", "Codice Articolo", 120),
         colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 200),
         colonnaGriglia("revisione_articolo", "Rev", 40), colonnaGriglia("fase", "Fase", 50),
         colonnaGriglia("quantita", "Qtà", 70), colonnaGriglia("new_quantita", "New Qtà", 70, {.modificabile = true}),
         colonnaGriglia("percentuale_uomo", "% Uomo", 70),
         colonnaGriglia("new_percentale_uomo", "New % Uomo", 80, {.modificabile = true}),
         colonnaGriglia("percentuale_sovrapposizione_fase_precedente", "% Fase Prec.", 80),
         colonnaGriglia("new_sovrapposizione", "New % Fase Prec.", 100, {.modificabile = true})});
    v->addWidget(gridDistinteAttivita, 1);
    v->addWidget(creaRegolazioni());
    collega(P2btnVisualizzaDistinteAttivita, [this] { visualizzaDistinte(); });
    collega(P2btnSelezioneTuttiAttivita,
            [this] { selezionaTutte(gridDistinteAttivita, mdDistinteAttivita_, true, "selezionato"); });
    collega(P2btnDeselezionaTuttiAttivita,
            [this] { selezionaTutte(gridDistinteAttivita, mdDistinteAttivita_, false, "selezionato"); });
    collega(P2ApplicaModifiche, [this] { applicaModifiche(); });
    connect(P2editScegliAttivita, &QComboBox::currentIndexChanged, this,
            [this] { sceltaAttivita(P2editScegliAttivita, P2lblNomeAttivita); });
    connect(P2editAttivitaSostituita, &QComboBox::currentIndexChanged, this,
            [this] { sceltaAttivita(P2editAttivitaSostituita, P2lblNomeAttivitaSostituita); });
}

QWidget* TFramePaginaAttivitaDistinta::creaScelte() {
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    P2editScegliAttivita = new QComboBox(w);
    P2editScegliAttivita->setObjectName("P2editScegliAttivita");
    P2lblNomeAttivita = new QLabel(w);
    P2editAttivitaSostituita = new QComboBox(w);
    P2editAttivitaSostituita->setObjectName("P2editAttivitaSostituita");
    P2lblNomeAttivitaSostituita = new QLabel(w);
    g->addWidget(new QLabel("Codice Attività da Modificare", w), 0, 0);
    g->addWidget(P2editScegliAttivita, 0, 1);
    g->addWidget(P2lblNomeAttivita, 0, 2);
    g->addWidget(new QLabel("Codice Attività da Sostituire", w), 1, 0);
    g->addWidget(P2editAttivitaSostituita, 1, 1);
    g->addWidget(P2lblNomeAttivitaSostituita, 1, 2);
    g->setColumnStretch(2, 1);
    return w;
}

// Builds three alike adjustments from one table, so the position in testi decides both the slot in
// regolazioni_ and the place in the layout. Adjustment i takes grid columns i * 2 and i * 2 + 1:
// for i = 1 the radios are in column 2, the edits in column 3, and the button spans both.
QWidget* TFramePaginaAttivitaDistinta::creaRegolazioni() {
    struct Testi {
        const char* percentuale;
        const char* valore;
        const char* pulsante;
        const char* nomePulsante;
        const char* colonna;
    };
    // The row order must match the enum Quantita, PercentualeUomo, Sovrapposizione, whose values 0
    // to 2 serve as indexes into regolazioni_. The captions are decoded with fromUtf8 because some
    // contain accented letters.
    const Testi testi[3] = {
        {"Modifica Quantità in %", "Modifica Quantità per valore", "Applica Modifica Quantità",
         "P2btnApplicaQuantitaAttivita", "new_quantita"},
        {"Modifica % Uomo in %", "Modifica % Uomo per valore", "Applica Modifica % Uomo", "P2btnModificaPercAttivita",
         "new_percentale_uomo"},
        {"Modifica % Sovrapp. in %", "Modifica % Sovrapp.per valore", "Applica Modifica % Sovrapp.",
         "P2btnModificaSovrappAttivita", "new_sovrapposizione"}};
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    // A QButtonGroup is exclusive by default and this one holds all six radios, so checking one
    // clears the others across the three adjustments, not just its partner.
    auto* gruppo = new QButtonGroup(w);
    for (int i = 0; i < 3; ++i) {
        Regolazione& r = regolazioni_[i];
        r.percentuale = new QRadioButton(QString::fromUtf8(testi[i].percentuale), w);
        r.valore = new QRadioButton(QString::fromUtf8(testi[i].valore), w);
        r.editPercentuale = new QLineEdit("0", w);
        r.editValore = new QLineEdit("0", w);
        r.applica = pulsante(w, testi[i].nomePulsante, QString::fromUtf8(testi[i].pulsante));
        r.colonna = testi[i].colonna;
        r.percentuale->setObjectName(QStringLiteral("P2rbPercentuale%1").arg(i));
        r.valore->setObjectName(QStringLiteral("P2rbValore%1").arg(i));
        r.editPercentuale->setObjectName(QStringLiteral("P2editPercentuale%1").arg(i));
        r.editValore->setObjectName(QStringLiteral("P2editValore%1").arg(i));
        gruppo->addButton(r.percentuale);
        gruppo->addButton(r.valore);
        g->addWidget(r.percentuale, 0, i * 2);
        g->addWidget(r.editPercentuale, 0, i * 2 + 1);
        g->addWidget(r.valore, 1, i * 2);
        g->addWidget(r.editValore, 1, i * 2 + 1);
        g->addWidget(r.applica, 2, i * 2, 1, 2);
        // The index is captured by value because the loop variable no longer exists when the
        // button is clicked.
        collega(r.percentuale, [this, i] { sceltaRadio(i, true); });
        collega(r.valore, [this, i] { sceltaRadio(i, false); });
        collega(r.applica, [this, i] { applicaRegolazione(i); });
    }
    P2ApplicaModifiche = pulsante(w, "P2ApplicaModifiche", "Applica Modica Distinta");
    g->addWidget(P2ApplicaModifiche, 3, 5);
    return w;
}

// Reloads the activities on entry and fills both combos from the same list. The labels are then
// set explicitly, because Qt sends no index change when a refill leaves the index as it was.
void TFramePaginaAttivitaDistinta::Entra() {
    attivita_ = utilita::elencoAttivita(ConnessionePrincipale());
    for (QComboBox* c : {P2editScegliAttivita, P2editAttivitaSostituita}) riempiCodici(c, attivita_, "codice_attivita");
    sceltaAttivita(P2editScegliAttivita, P2lblNomeAttivita);
    sceltaAttivita(P2editAttivitaSostituita, P2lblNomeAttivitaSostituita);
}

void TFramePaginaAttivitaDistinta::sceltaAttivita(QComboBox* codice, QLabel* nome) {
    // The code comes from the item's data, not from its visible text.
    const QString c = codice->currentData().toString();
    // locate() moves the cursor that at() then reads, so the test must come first. Both combos
    // share attivita_ and its cursor, which is why the name is read at once. An empty or unknown
    // code clears the label.
    nome->setText(!c.isEmpty() && attivita_.locate("codice_attivita", c)
                      ? attivita_.at(attivita_.cursore(), "nome_attivita").asString()
                      : QString());
}

void TFramePaginaAttivitaDistinta::sceltaRadio(int i, bool percentuale) {
    const Regolazione& r = regolazioni_[i];
    // The edit that belongs to the chosen radio is enabled and restarts from 0, so an old figure
    // is not applied by accident; the other one is disabled but keeps its text.
    QLineEdit* propria = percentuale ? r.editPercentuale : r.editValore;
    propria->setEnabled(true);
    propria->setText("0");
    (percentuale ? r.editValore : r.editPercentuale)->setEnabled(false);
}

void TFramePaginaAttivitaDistinta::visualizzaDistinte() {
    const QString codice = P2editScegliAttivita->currentData().toString();
    if (codice.isEmpty()) throw EKvaValidation("Inserire attivita da modificare");
    gridDistinteAttivita->modello()->sostituisci(utilita::fasiAttivita(ConnessionePrincipale(), codice));
    // The test looks at the member row set, which the model has just refilled. The replacement
    // therefore happens before the error: an activity used in no BOM leaves an empty grid, not the
    // previous activity's phases.
    if (mdDistinteAttivita_.isEmpty()) throw EKvaValidation("L'Attivita non e' presente in nessuna distinta");
    for (const Regolazione& r : regolazioni_) {
        r.editPercentuale->setEnabled(true);
        r.editValore->setEnabled(false);
    }
}

// Applies one adjustment to its column of the listed phases. With i = 1, the percent radio checked
// and 10 typed, the call receives new_percentale_uomo, 10 and true. No connection is passed, so
// this works on the rows in memory.
void TFramePaginaAttivitaDistinta::applicaRegolazione(int i) {
    const Regolazione& r = regolazioni_[i];
    const bool percentuale = r.percentuale->isChecked();
    // The same flag selects the edit and tells the function how to read the number, so the two
    // cannot disagree.
    utilita::applicaVariazione(mdDistinteAttivita_, r.colonna, numero(percentuale ? r.editPercentuale : r.editValore),
                               percentuale);
    gridDistinteAttivita->modello()->aggiorna();
}

void TFramePaginaAttivitaDistinta::applicaModifiche() {
    const QString vecchia = P2editScegliAttivita->currentData().toString();
    const QString nuova = P2editAttivitaSostituita->currentData().toString();
    // Both codes are checked before the database call, so a missing one stops the method with the
    // rows and the BOMs untouched.
    if (vecchia.isEmpty()) throw EKvaValidation("Inserire attivita da modificare");
    if (nuova.isEmpty()) throw EKvaValidation("Inserire attivita da sostituire");
    utilita::sostituisciAttivita(ConnessionePrincipale(), mdDistinteAttivita_, vecchia, nuova);
    // Reached only if the replacement did not throw; after an exception the list stays as it was
    // and no success is reported.
    Dlg::MessaggioDlg("Modifica Effettuta", Dlg::TipoInformazione, Dlg::Ok);
    // The phases are dropped because they describe the BOMs before the replacement. They have to
    // be listed again before more work, and the refresh below makes the grid show the emptied set.
    mdDistinteAttivita_ = RowSet();
    gridDistinteAttivita->modello()->aggiorna();
}
