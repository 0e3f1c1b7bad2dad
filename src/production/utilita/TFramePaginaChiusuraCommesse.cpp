/*
 * Searches for job orders that can be closed, lets the user tick them and passes the list on for
 * closing. Entra() sets the default criteria, cerca() turns the controls into a criteria record
 * and fills queryCommesseDaChiudere_, and applica() hands over that same row set. The grid and the
 * selection buttons edit its chiudi field, which also decides the row style. A row can be opened
 * in the job-order window when the registry has one.
 */
#include "production/utilita/TFramePaginaChiusuraCommesse.h"
#include "core/KvaEditData.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "production/utilita/UtilitaDistinte.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Registry key used both to test for the window and to open it; the two uses must agree, or the
// button could be shown for a window that does not open.
const QString ClasseCommesseChiusura = QStringLiteral("TFormCommesse");

}  // namespace

TFramePaginaChiusuraCommesse::TFramePaginaChiusuraCommesse(QWidget* parent) : PaginaUtilita(parent) {
    setObjectName("PageGestioneChiusuraCommesse");
    auto* v = new QVBoxLayout(this);
    auto* criteri = new QGridLayout;
    ckQuantitaProdotta = new QCheckBox("Commesse con quantita prodotta raggiunta", this);
    ckQuantitaProdotta->setObjectName("ckQuantitaProdotta");
    editPercentualeProduzione = new QLineEdit(this);
    editPercentualeProduzione->setObjectName("editPercentualeProduzione");
    ckDataChiusura = new QCheckBox("Commesse con Data Previsto completamento minore di ", this);
    ckDataChiusura->setObjectName("ckDataChiusura");
    editDataChiusura = new KvaEditData(this);
    editDataChiusura->setObjectName("editDataChiusura");
    btnRicercaCommesseDaChiudere = pulsante(this, "btnRicercaCommesseDaChiudere", "Cerca");
    criteri->addWidget(ckQuantitaProdotta, 0, 0);
    criteri->addWidget(new QLabel("% della Produzione", this), 0, 1);
    criteri->addWidget(editPercentualeProduzione, 0, 2);
    criteri->addWidget(ckDataChiusura, 1, 0);
    criteri->addWidget(editDataChiusura, 1, 2);
    criteri->addWidget(btnRicercaCommesseDaChiudere, 1, 3);
    criteri->setColumnStretch(4, 1);
    v->addLayout(criteri);
    btnApriCommessa = new QToolButton(this);
    btnApriCommessa->setObjectName("btnApriCommessa");
    btnApriCommessa->setText("...");
    btnApriCommessa->setToolTip("Apri Commessa");
    v->addWidget(btnApriCommessa);
    // The columns describing the job order are read-only; chiudi keeps the default, as it is the
    // field the user ticks.
    tvCommesseDaChiudere = griglia(
        this, "tvCommesseDaChiudere", &queryCommesseDaChiudere_,
        {{.campo = "codice_commessa", .didascalia = "Commessa", .modificabile = false, .larghezza = 110},
         {.campo = "codice_articolo", .didascalia = "Articolo", .modificabile = false, .larghezza = 120},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione", .modificabile = false, .larghezza = 240},
         {.campo = "data_chiusura_prevista", .didascalia = "Chiusura Prevista", .modificabile = false,
          .larghezza = 110},
         {.campo = "quantita_prodotta", .didascalia = "Prodotta", .modificabile = false, .larghezza = 80},
         {.campo = "quantita_totale", .didascalia = "Totale", .modificabile = false, .larghezza = 80},
         {.campo = "chiudi", .didascalia = "Chiudi", .larghezza = 60}});
    // The style follows the chiudi value held in memory, so it reflects ticks that have not been
    // applied yet.
    tvCommesseDaChiudere->modello()->impostaStileRiga([this](int riga) {
        return queryCommesseDaChiudere_.at(riga, "chiudi").asBoolean() ? "cxStyleRigaDataScaduta"
                                                                      : "cxStyleRigaEvasa";
    });
    v->addWidget(tvCommesseDaChiudere, 1);
    auto* pulsanti = new QHBoxLayout;
    btnSelezionaTutteCommesseChiusura = pulsante(this, "btnSelezionaTutteCommesseChiusura", "Seleziona Tutti");
    btnDeselezioneTutteCommesseChiusura =
        pulsante(this, "btnDeselezioneTutteCommesseChiusura", "Deseleziona Tutti");
    btnApplicaChiusuraCommesse = pulsante(this, "btnApplicaChiusuraCommesse", "Applica");
    pulsanti->addWidget(btnSelezionaTutteCommesseChiusura);
    pulsanti->addWidget(btnDeselezioneTutteCommesseChiusura);
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnApplicaChiusuraCommesse);
    v->addLayout(pulsanti);
    collega(btnRicercaCommesseDaChiudere, [this] { cerca(); });
    // The grid may have no current row; ApriCommessa() checks the index itself, so it is passed on
    // as it is.
    collega(btnApriCommessa, [this] { ApriCommessa(tvCommesseDaChiudere->rigaCorrente()); });
    collega(btnSelezionaTutteCommesseChiusura,
            [this] { selezionaTutte(tvCommesseDaChiudere, queryCommesseDaChiudere_, true, "chiudi"); });
    collega(btnDeselezioneTutteCommesseChiusura,
            [this] { selezionaTutte(tvCommesseDaChiudere, queryCommesseDaChiudere_, false, "chiudi"); });
    collega(btnApplicaChiusuraCommesse, [this] { applica(); });
}

// Entering the page puts the percentage back to 100 and the date to the connection's current day,
// overwriting what was typed earlier. The two check boxes and the list are left as they were.
void TFramePaginaChiusuraCommesse::Entra() {
    editPercentualeProduzione->setText("100");
    editDataChiusura->impostaData(ConnessionePrincipale().oggi());
    // The button appears only where the job-order window is registered, and this is tested again
    // on each entry.
    btnApriCommessa->setVisible(registroFinestre().haFinestra(ClasseCommesseChiusura));
}

void TFramePaginaChiusuraCommesse::cerca() {
    // The percentage and the date are filled in even when their boxes are not ticked;
    // perProduzione and perData carry the ticks, so both pairs must be set together.
    utilita::CriteriChiusura c;
    c.perProduzione = ckQuantitaProdotta->isChecked();
    c.percentuale = numero(editPercentualeProduzione);
    c.perData = ckDataChiusura->isChecked();
    c.data = editDataChiusura->data();
    tvCommesseDaChiudere->modello()->sostituisci(utilita::cercaCommesseDaChiudere(ConnessionePrincipale(), c));
}

void TFramePaginaChiusuraCommesse::applica() {
    // The current row is noted before closing, because the call works on the row set behind the
    // grid and the position could be lost. A negative value means there was none, and then nothing
    // is restored.
    const int riga = tvCommesseDaChiudere->rigaCorrente();
    utilita::chiudiCommesse(ConnessionePrincipale(), queryCommesseDaChiudere_);
    if (riga >= 0) tvCommesseDaChiudere->impostaRigaCorrente(riga);
}

void TFramePaginaChiusuraCommesse::ApriCommessa(int riga) {
    // This method is public and receives a plain index, so an empty list, a missing selection or a
    // row beyond the end ends here without a message.
    if (riga < 0 || riga >= queryCommesseDaChiudere_.rowCount()) return;
    const QString codice = queryCommesseDaChiudere_.at(riga, "codice_commessa").asString();
    // qobject_cast gives null both when no window comes back and when it is not a TFormGestione,
    // so positioning happens only on a window that supports it.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(ClasseCommesseChiusura, window())))
        f->PosizionaSuRecord("codice_commessa", codice, 0);
}
