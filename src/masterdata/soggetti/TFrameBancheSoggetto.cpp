/*
 * Shows a subject's bank accounts in an editable grid with a navigation bar, working on rows that
 * belong to the window holding it. New rows get their defaults from the soggetti rules, and edits
 * are reported to the window through OspiteFrameSoggetto. Some columns are raised to capitals
 * after each change. A bar entry switches between active accounts and all of them by reading the
 * list again, which is refused while changes are pending. The window calls numera to number new
 * accounts, and mostra or righeCambiate when it has changed the rows itself.
 */
#include "masterdata/soggetti/TFrameBancheSoggetto.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QAction>
#include <QHBoxLayout>

TFrameBancheSoggetto::TFrameBancheSoggetto(RowSet& banche, bool& soloAttive, OspiteFrameSoggetto ospite,
                                           const Opzioni& opzioni, QWidget* parent)
    : QWidget(parent), banche_(banche), soloAttive_(soloAttive), ospite_(std::move(ospite)), opzioni_(opzioni) {
    setObjectName("frameBanche");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The grid must exist before the bar is attached to it and before it goes into the layout.
    creaGriglia(opzioni);
    navBarBanche = new TFrameNavBarGriglia(this);
    navBarBanche->setObjectName("navBarBanche");
    navBarBanche->ImpostaGriglia(gridBanche);
    navBarBanche->ImpostaTitoloStampa("Banche");
    // Takes over the bar's first spare entry, which has to be set before nominaCommutatore writes
    // its text.
    nbiBancheAttive = navBarBanche->nbiAusiliario[0];
    navBarBanche->nbgRighe->aggiungiVoce(nbiBancheAttive);
    // Run through the window's own handler, so a failure while reading the accounts is shown as
    // its other errors are.
    connect(nbiBancheAttive, &QAction::triggered, this,
            [this] { ospite_.eseguiProtetto([this] { commutaBancheAttive(); }); });
    nominaCommutatore();
    layout->addWidget(gridBanche, 1);
    layout->addWidget(navBarBanche);
}

TFrameBancheSoggetto::~TFrameBancheSoggetto() = default;

// Qt deletes child widgets in the parent's base destructor, after the members of the window's
// class are gone. A window that keeps the rows as a member calls this first, so the grid does not
// point to destroyed rows.
void TFrameBancheSoggetto::scollega() { gridBanche->impostaRowSet(nullptr); }

void TFrameBancheSoggetto::creaGriglia(const Opzioni& opzioni) {
    gridBanche = new KvaGriglia(this, "gridBanche");
    gridBanche->impostaRowSet(&banche_);
    // The masks are looser than validaBanca, since they act while the user types. The CIN mask
    // takes "x", which maiuscoleIban turns into "X"; the check digit mask allows a single digit,
    // which is refused only at the save.
    std::vector<ColonnaGriglia> colonne{
        {.campo = "obsoleta", .didascalia = "Obsoleta", .larghezza = 60},
        {.campo = "nome_banca", .didascalia = "Banca", .larghezza = 160},
        {.campo = "nome_agenzia", .didascalia = "Agenzia", .larghezza = 120},
        {.campo = "paese", .didascalia = "Paese ISO3166", .larghezza = 60},
        {.campo = "check_digit", .didascalia = "Check Digit", .larghezza = 50, .maschera = "[0-9]{0,2}"},
        {.campo = "cin", .didascalia = "CIN", .larghezza = 40, .maschera = "[A-Za-z]?"},
        {.campo = "abi", .didascalia = "ABI", .larghezza = 60},
        {.campo = "cab", .didascalia = "CAB", .larghezza = 60},
        {.campo = "conto_corrente", .didascalia = "Conto Corrente", .larghezza = 120},
        {.campo = "bic_swift", .didascalia = "Bic/Swift", .larghezza = 100},
        {.campo = "indirizzo", .didascalia = "Indirizzo", .larghezza = 160},
        {.campo = "citta", .didascalia = "Città", .larghezza = 100},
        {.campo = "telefono", .didascalia = "Telefono", .larghezza = 90},
        {.campo = "fax", .didascalia = "Fax", .larghezza = 90},
        {.campo = "codice_soggetto", .didascalia = "codice_soggetto", .visibile = false},
        {.campo = "default_cliente", .didascalia = "default_cliente", .visibile = false},
        {.campo = "default_fornitore", .didascalia = "default_fornitore", .visibile = false}};
    // The window may rename columns by field name; a field it does not mention keeps the caption
    // above. This must come before the list is moved into the model.
    for (ColonnaGriglia& c : colonne) c.didascalia = opzioni.didascalie.value(c.campo, c.didascalia);
    KvaRowSetModel* m = gridBanche->modello();
    m->impostaColonne(std::move(colonne));
    // The code is asked for when a row is added, not when the grid is built, so the row takes what
    // the window shows at that moment. Unlike the other two callbacks of the host, codice is
    // called without a test and must be set.
    m->impostaNuovaRiga([this](RowSet& righe, int riga) {
        soggetti::valoriNuovaBanca(righe, riga, ospite_.codice(), opzioni_.ruolo);
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ospite_.avvisaModifica(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& da, const QModelIndex& a) {
        maiuscoleIban(da.row(), a.row(), da.column(), a.column());
    });
}

// The parts of the IBAN and the BIC are kept in capitals, however typed.
void TFrameBancheSoggetto::maiuscoleIban(int da, int a, int primaColonna, int ultimaColonna) {
    // Only cells that differ from their capital form are written. The write can raise the same
    // signal again, and this comparison ends the chain: "it" becomes "IT", and the next pass finds
    // nothing to do.
    KvaRowSetModel* m = gridBanche->modello();
    for (const char* campo : {"paese", "cin", "conto_corrente", "bic_swift"}) {
        const int c = m->colonnaDi(campo);
        // A change outside these columns, such as the bank's name, leaves the four fields alone.
        if (c < primaColonna || c > ultimaColonna) continue;
        for (int r = da; r <= a; ++r) {
            const QVariant v = banche_.value(r, campo);
            if (!v.isNull() && v.toString() != v.toString().toUpper()) m->scrivi(r, campo, v.toString().toUpper());
        }
    }
}

// The text describes the list now shown, not what a click would do, so it must be set again
// whenever the flag changes.
void TFrameBancheSoggetto::nominaCommutatore() {
    nbiBancheAttive->setText(soloAttive_ ? opzioni_.testoSoloAttive : opzioni_.testoTutte);
}

void TFrameBancheSoggetto::mostra() {
    gridBanche->modello()->aggiorna();
    nominaCommutatore();
}

// The numbers are written straight into the rows, past the model, so the model has to be told
// afterwards.
void TFrameBancheSoggetto::numera(Connection& db) {
    soggetti::numeraBanche(db, banche_);
    gridBanche->modello()->rigaCambiata();
}

void TFrameBancheSoggetto::righeCambiate() { gridBanche->modello()->rigaCambiata(); }

// Makes the added row the current one, so the user can go on typing in it, and reports the change
// even if nothing is typed.
void TFrameBancheSoggetto::nuovaBanca() {
    const int riga = gridBanche->modello()->aggiungiRiga();
    gridBanche->impostaRigaCorrente(riga);
    ospite_.avvisaModifica();
}

void TFrameBancheSoggetto::commutaBancheAttive() {
    // Re-reading the list would drop what was typed in it.
    if (banche_.hasPendingUpdates()) {
        KvaMessageDialog::MessaggioDlg("Salvare le modifiche alle banche prima di cambiare l'elenco",
                                       KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
        // Leaves before the flag is flipped, so flag, caption and list still agree.
        return;
    }
    // Flipped before the read because the query depends on it: going from false to true reads only
    // the accounts not obsolete.
    soloAttive_ = !soloAttive_;
    gridBanche->modello()->sostituisci(soggetti::leggiBanche(ConnessionePrincipale(), ospite_.codice(), soloAttive_));
    nominaCommutatore();
    // The window decides by option whether switching the list counts as an unsaved change.
    if (opzioni_.commutaModifica) ospite_.avvisaModifica();
}
