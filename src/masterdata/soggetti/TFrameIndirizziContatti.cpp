/*
 * Builds two pairs of a list and its fields, one for sites and one for contacts, over row sets
 * that belong to the window. When the current grid row changes, the field link is bound to that
 * row and reloaded; when a field is edited, the grid is refreshed and the host is told. The
 * constructor makes the links, then the widgets, then the connections, because each step uses what
 * the one before it made. Both row sets are held by reference, so scollega has to run before the
 * window destroys them.
 */
#include "masterdata/soggetti/TFrameIndirizziContatti.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/soggetti/CampiSoggetto.h"
#include "masterdata/soggetti/Soggetti.h"
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using soggetti::campi::campo;

TFrameIndirizziContatti::TFrameIndirizziContatti(RowSet& indirizzi, RowSet& contatti, OspiteFrameSoggetto ospite,
                                                 const Opzioni& opzioni, QWidget* parent)
    : QWidget(parent), indirizzi_(indirizzi), contatti_(contatti), ospite_(std::move(ospite)) {
    setObjectName("frameIndirizziContatti");
    // The links come first because creaSedi and creaContatti register their fields on them.
    legamiIndirizzo_ = new LegameCampi(this);
    legamiContatto_ = new LegameCampi(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    creaSedi(opzioni);
    layout->addWidget(gbSedi, 1);
    creaContatti(opzioni);
    layout->addWidget(gbContatti, 1);
    collega();
}

TFrameIndirizziContatti::~TFrameIndirizziContatti() = default;

// The links and the grids are the two holders of a row set pointer here, so both are cleared. The
// frame's own references remain: mostra would still read the row sets through them, so it must not
// be called once they are gone.
void TFrameIndirizziContatti::scollega() {
    for (LegameCampi* l : {legamiIndirizzo_, legamiContatto_}) l->impostaRowSet(nullptr);
    for (KvaGriglia* g : {gridIndirizzi, gridContatti}) g->impostaRowSet(nullptr);
}

// ---- building ---------------------------------------------------------------------------

void TFrameIndirizziContatti::creaSedi(const Opzioni& opzioni) {
    gbSedi = new QGroupBox(opzioni.titoloSedi, this);
    gbSedi->setObjectName(opzioni.nomeSedi);
    auto* sedi = new QHBoxLayout(gbSedi);
    gridIndirizzi = new KvaGriglia(gbSedi, "gridIndirizzi");
    gridIndirizzi->impostaRowSet(&indirizzi_);
    gridIndirizzi->modello()->impostaColonne({{.campo = "tipo_indirizzo", .didascalia = "Sede", .larghezza = 160}});
    navBarIndirizzi = new TFrameNavBarGriglia(gbSedi);
    navBarIndirizzi->setObjectName("navBarIndirizzi");
    navBarIndirizzi->ImpostaGriglia(gridIndirizzi);
    sedi->addWidget(gridIndirizzi, 1);
    sedi->addWidget(navBarIndirizzi);
    auto* g = new QGridLayout;
    sedi->addLayout(g, 2);
    QLabel *lTel, *lFax, *lCap, *lInd, *lProv, *lStato, *lCitta;
    // Each call also hands back its label through the last argument, and the label is then given
    // to the link together with the field, so the two must stay matched.
    editTelefonoIndirizzo = campo<QLineEdit>(g, gbSedi, "editTelefonoIndirizzo", "Telefono", 0, 0, &lTel);
    editFaxIndirizzo = campo<QLineEdit>(g, gbSedi, "editFaxIndirizzo", "Fax", 0, 1, &lFax);
    editCap = campo<QLineEdit>(g, gbSedi, "editCap", "CAP", 1, 0, &lCap);
    editIndirizzo = campo<QLineEdit>(g, gbSedi, "editIndirizzo", "Indirizzo", 1, 1, &lInd);
    editProvincia = campo<QLineEdit>(g, gbSedi, "editProvincia", "Provincia", 2, 0, &lProv);
    editStato = campo<QLineEdit>(g, gbSedi, "editStato", "Stato", 2, 1, &lStato);
    editCitta = campo<QLineEdit>(g, gbSedi, "editCitta", "Città", 3, 0, &lCitta);
    // Without the option cbSedeLegale keeps the null set in the class and flag_indirizzo_fiscale
    // is bound to nothing, so code that uses the box must test it first.
    if (opzioni.casellaSedeLegale) {
        cbSedeLegale = soggetti::campi::casella(g, gbSedi, "cbSedeLegale", "Indirizzo sede Legale", 3, 1);
        legamiIndirizzo_->booleano(cbSedeLegale, "flag_indirizzo_fiscale");
    }
    legamiIndirizzo_->testo(editTelefonoIndirizzo, "telefono", lTel).lunghezzaMassima(20);
    legamiIndirizzo_->testo(editFaxIndirizzo, "fax", lFax).lunghezzaMassima(20);
    legamiIndirizzo_->testo(editCap, "cap", lCap).lunghezzaMassima(5).larghezzaCaratteri(6);
    legamiIndirizzo_->testo(editIndirizzo, "indirizzo", lInd).lunghezzaMassima(50).larghezzaCaratteri(30);
    soggetti::campi::maiuscolo(
        legamiIndirizzo_->testo(editProvincia, "provincia", lProv).lunghezzaMassima(2).larghezzaCaratteri(4));
    legamiIndirizzo_->testo(editStato, "stato", lStato).lunghezzaMassima(20);
    legamiIndirizzo_->testo(editCitta, "citta", lCitta).lunghezzaMassima(30);
    // The pattern matches zero to five digits: an empty code or a partial one such as 123 fits, a
    // letter does not. Its upper bound repeats the lunghezzaMassima of 5 above, so the two have to
    // change together.
    soggetti::campi::maschera(editCap, "\\d{0,5}", "valore CAP errato");
    // Both cases match, since capitals are left to maiuscolo above.
    soggetti::campi::maschera(editProvincia, "[a-zA-Z]{0,2}");
}

void TFrameIndirizziContatti::creaContatti(const Opzioni& opzioni) {
    gbContatti = new QGroupBox(opzioni.titoloContatti, this);
    gbContatti->setObjectName(opzioni.nomeContatti);
    auto* contatti = new QHBoxLayout(gbContatti);
    gridContatti = new KvaGriglia(gbContatti, "gridContatti");
    gridContatti->impostaRowSet(&contatti_);
    gridContatti->modello()->impostaColonne(
        {{.campo = "settore_aziendale", .didascalia = opzioni.didascaliaSettore, .larghezza = 160}});
    navBarContatti = new TFrameNavBarGriglia(gbContatti);
    navBarContatti->setObjectName("navBarContatti");
    navBarContatti->ImpostaGriglia(gridContatti);
    contatti->addWidget(gridContatti, 1);
    contatti->addWidget(navBarContatti);
    auto* g = new QGridLayout;
    contatti->addLayout(g, 2);
    QLabel *lCon, *lMan, *lMail, *lFax, *lTel, *lCell;
    editContatto = campo<QLineEdit>(g, gbContatti, opzioni.nomeEditContatto, opzioni.etichettaContatto, 0, 0, &lCon);
    editMansione = campo<QLineEdit>(g, gbContatti, "editMansione", "Mansione", 0, 1, &lMan);
    editEmailContatto = campo<QLineEdit>(g, gbContatti, "editEmailContatto", "E-mail", 1, 0, &lMail);
    editFaxContatto = campo<QLineEdit>(g, gbContatti, "editFaxContatto", "Fax", 1, 1, &lFax);
    editTelefonoContatto = campo<QLineEdit>(g, gbContatti, "editTelefonoContatto", "Telefono", 2, 0, &lTel);
    editCellulare = campo<QLineEdit>(g, gbContatti, "editCellulare", "Cellulare", 2, 1, &lCell);
    // An empty caption means no check box. The pointer then stays null, which nuovoContatto uses
    // to decide whether to write the column.
    if (!opzioni.didascaliaContattoDocumenti.isEmpty()) {
        cbContattoDocumenti = soggetti::campi::casella(g, gbContatti, opzioni.nomeContattoDocumenti,
                                                       opzioni.didascaliaContattoDocumenti, 3, 0);
        legamiContatto_->booleano(cbContattoDocumenti, "contatto_x_invio_fatture");
    }
    legamiContatto_->testo(editContatto, "contatto", lCon).lunghezzaMassima(50);
    legamiContatto_->testo(editMansione, "mansione", lMan).lunghezzaMassima(30);
    // The limit counts the prefix too. With the defaults, 107 characters less the 7 of "mailTo:"
    // leave 100 for the address itself.
    legamiContatto_->testo(editEmailContatto, "email", lMail).lunghezzaMassima(opzioni.lunghezzaEmailContatto);
    legamiContatto_->testo(editFaxContatto, "fax", lFax).lunghezzaMassima(20);
    legamiContatto_->testo(editTelefonoContatto, "telefono", lTel).lunghezzaMassima(20);
    legamiContatto_->testo(editCellulare, "cellulare", lCell).lunghezzaMassima(20);
    soggetti::campi::togliPrefisso(editEmailContatto, opzioni.prefissoEmailContatto);
}

void TFrameIndirizziContatti::collega() {
    // The bars' add and delete go through the subjects' rules.
    const auto voce = [this](TFrameNavBarGriglia* barra, QAction* a, std::function<void()> gestore) {
        // The bar's own handling of the entry is cut first, or one click would run both it and the
        // frame's method. Connections from the action to other receivers stay.
        disconnect(a, nullptr, barra, nullptr);
        // The handler is captured by value because the parameter is gone by the time the action
        // fires. Only clicks pass through eseguiProtetto; a direct call to the public methods does
        // not.
        connect(a, &QAction::triggered, this, [this, gestore] { ospite_.eseguiProtetto(gestore); });
    };
    voce(navBarIndirizzi, navBarIndirizzi->nbiAggiungi, [this] { nuovoIndirizzo(); });
    voce(navBarIndirizzi, navBarIndirizzi->nbiElimina, [this] { eliminaIndirizzo(); });
    // Only adding is redirected for contacts; their delete entry keeps the behaviour the bar gives
    // it.
    voce(navBarContatti, navBarContatti->nbiAggiungi, [this] { nuovoContatto(); });
    connect(gridIndirizzi, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraIndirizzo(); });
    connect(gridContatti, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraContatto(); });
    // Edits made in a grid and edits made in a field arrive by different signals, so both are
    // connected to the same notice.
    for (KvaGriglia* g : {gridIndirizzi, gridContatti})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] { ospite_.avvisaModifica(); });
    for (LegameCampi* l : {legamiIndirizzo_, legamiContatto_})
        connect(l, &LegameCampi::modificato, this, [this] { ospite_.avvisaModifica(); });
    // The lists show the field that names the row: they follow its edits.
    connect(legamiIndirizzo_, &LegameCampi::modificato, gridIndirizzi,
            [this] { gridIndirizzi->modello()->rigaCambiata(); });
    connect(legamiContatto_, &LegameCampi::modificato, gridContatti,
            [this] { gridContatti->modello()->rigaCambiata(); });
}

// ---- showing ----------------------------------------------------------------------------

void TFrameIndirizziContatti::mostra() {
    // The models are refreshed before a row is chosen, so that row 0 refers to the rows just read.
    for (KvaGriglia* g : {gridIndirizzi, gridContatti}) g->modello()->aggiorna();
    if (indirizzi_.rowCount() > 0) gridIndirizzi->impostaRigaCorrente(0);
    if (contatti_.rowCount() > 0) gridContatti->impostaRigaCorrente(0);
    // Called outright rather than left to rigaCorrenteCambiata: the fields must reload even if row
    // 0 was already current, and must be unbound if the list is now empty.
    mostraIndirizzo();
    mostraContatto();
}

void TFrameIndirizziContatti::mostraIndirizzo() {
    const int riga = gridIndirizzi->rigaCorrente();
    // With row 3 current the link gets the row set and 3. With no current row, say -1, it gets a
    // null row set and 0, so a negative index is not passed on.
    legamiIndirizzo_->impostaRowSet(riga >= 0 ? &indirizzi_ : nullptr, std::max(riga, 0));
    legamiIndirizzo_->carica();
}

void TFrameIndirizziContatti::mostraContatto() {
    // Works as mostraIndirizzo does, but on its own grid: moving to another site does not call it.
    const int riga = gridContatti->rigaCorrente();
    legamiContatto_->impostaRowSet(riga >= 0 ? &contatti_ : nullptr, std::max(riga, 0));
    legamiContatto_->carica();
}

void TFrameIndirizziContatti::confermaEditorAttivo() {
    for (LegameCampi* l : {legamiIndirizzo_, legamiContatto_}) l->confermaEditorAttivo();
}

void TFrameIndirizziContatti::righeCambiate() {
    for (KvaGriglia* g : {gridIndirizzi, gridContatti}) g->modello()->rigaCambiata();
}

// ---- editing ----------------------------------------------------------------------------

void TFrameIndirizziContatti::nuovoIndirizzo() {
    // The row is filled before it becomes current, so the fields load the starting values and not
    // an empty row.
    const int riga = gridIndirizzi->modello()->aggiungiRiga();
    soggetti::valoriNuovoIndirizzo(ConnessionePrincipale(), indirizzi_, riga, ospite_.codice());
    gridIndirizzi->modello()->rigaCambiata(riga);
    gridIndirizzi->impostaRigaCorrente(riga);
    mostraIndirizzo();
    ospite_.avvisaModifica();
}

// True only when a row has really gone. It is false as well when no row is current, or when the
// row is still there after the bar's delete.
bool TFrameIndirizziContatti::eliminaIndirizzo() {
    const int riga = gridIndirizzi->rigaCorrente();
    if (riga < 0) return false;
    if (!soggetti::indirizzoEliminabile(indirizzi_, riga)) {
        KvaMessageDialog::MessaggioDlg(soggetti::MessaggioSedeLegale, KvaMessageDialog::TipoInformazione,
                                       KvaMessageDialog::Ok);
        return false;
    }
    // The bar's delete gives no result that is used here, so the counts are compared: 3 before and
    // 2 after means deleted, 3 and 3 means the row stayed.
    const int prima = indirizzi_.rowCount();
    navBarIndirizzi->nbiEliminaClick();
    // The row that was bound may be gone, so the fields are bound again to whatever is current
    // now, or to nothing.
    mostraIndirizzo();
    return indirizzi_.rowCount() < prima;
}

void TFrameIndirizziContatti::nuovoContatto() {
    // The new contact is tied to the site that is current at this moment. With no current site an
    // invalid QVariant is passed on, and the contact is added all the same.
    const int sede = gridIndirizzi->rigaCorrente();
    const QVariant seriale = sede >= 0 ? indirizzi_.value(sede, "seriale_indirizzi") : QVariant();
    const int riga = gridContatti->modello()->aggiungiRiga();
    soggetti::valoriNuovoContatto(contatti_, riga, seriale, ospite_.codice());
    // Where the box is shown, the column gets an explicit false, so a new contact starts with a
    // definite value.
    if (cbContattoDocumenti) contatti_.setValue(riga, "contatto_x_invio_fatture", false);
    gridContatti->modello()->rigaCambiata(riga);
    gridContatti->impostaRigaCorrente(riga);
    mostraContatto();
    ospite_.avvisaModifica();
}
