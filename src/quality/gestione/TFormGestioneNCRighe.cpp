// The detected non-conformities of the report: their grid, the panel of the
// focused row, new rows (from the grid, a drop, another window).
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "quality/gestione/TFormGestioneNC.h"
#include "quality/rilevazione/RilevazioneNC.h"
#include <algorithm>
#include <functional>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

namespace Dlg = KvaMessageDialog;
namespace gnc = gestioneNC;

namespace {

ColonnaGriglia tfgrColonna(const QString& campo, const QString& didascalia, int larghezza, bool modificabile,
                           TipoDato tipo) {
    return colonnaGriglia(campo, didascalia, larghezza, {.modificabile = modificabile, .tipo = tipo});
}

}  // namespace

// The grid works straight on rapporto_.nonConformita, so what is typed in a cell lands in the
// report's own row set. The lookup columns share the form's lists codici_, articoli_ and
// magazzini_ rather than loading their own. gridNC has to exist before creaNavigatoreNC runs,
// since the buttons built there act on it.
void TFormGestioneNC::creaGrigliaNC(QWidget* area) {
    gridNC = new KvaGriglia(area, "gridNC");
    ColonnaGriglia codice = tfgrColonna("codice_nc", "Codice NC", 90, true, TipoDato::Testo);
    codice.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = codici_,
                      .colonne = {{"codice_nc", "Codice NC"},
                                  {"descrizione_nc", "Descrizione NC"},
                                  {"codice_classe_nc", "Codice Classe NC"},
                                  {"descrizione_classe_nc", "Descrizione Classe NC"}}});
    ColonnaGriglia articolo = tfgrColonna("codice_articolo", "Codice Articolo", 110, true, TipoDato::Testo);
    articolo.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = articoli_,
                      .colonne = {{"codice_articolo", "Codice Articolo"},
                                  {"descrizione_articolo", "Descrizione"},
                                  {"codice_unita_misura", "UM"}}});
    ColonnaGriglia revisione = tfgrColonna("revisione_articolo", "Rev", 40, true, TipoDato::Intero);
    // This lookup belongs to revisioniNC_, which cellaNCModificata reloads for the row's article
    // whenever the article code is edited.
    revisione.lookup = revisioniNC_.lookup();
    ColonnaGriglia quantita = tfgrColonna("quantita", QString::fromUtf8("Quantità"), 70, true, TipoDato::Decimale);
    quantita.formato.maschera = ",0.####";
    ColonnaGriglia magazzino = tfgrColonna("codice_magazzino", "Codice Magazzino", 90, true, TipoDato::Testo);
    magazzino.lookup = std::make_shared<LookupGriglia>(LookupGriglia{
        .lista = magazzini_, .colonne = {{"codice_magazzino", "Codice Magazzino"}, {"nome_magazzino", "Nome Magazzino"}}});
    ColonnaGriglia rilevazione = tfgrColonna("data_ora_rilevazione", "Data ora Rilevazione", 120, true, TipoDato::DataOra);
    // Keep this pattern equal to the one in mostraRigaNC, so the cell and the panel show the same
    // moment in the same way.
    rilevazione.formato.formatoData = "dd/MM/yyyy HH:mm";
    KvaRowSetModel* m = gridNC->modello();
    m->impostaColonne({tfgrColonna("id_nc", "ID NC", 45, false, TipoDato::Intero), rilevazione, codice,
                       tfgrColonna("descrizione_nc", "Descrizione NC", 200, true, TipoDato::Testo), articolo, revisione,
                       quantita, tfgrColonna("chiusa", "Chiusa", 45, false, TipoDato::Booleano), magazzino});
    gridNC->impostaRowSet(&rapporto_.nonConformita);
    gridNC->impostaTestoVuoto("<Nessun dato da mostrare>");
    // Grid row numbers are used throughout as indexes into NonConformita(), so the view must keep
    // the row set's order.
    gridNC->vista()->setSortingEnabled(false);
    gridNC->vista()->header()->setSectionsMovable(false);
    m->impostaNuovaRiga([this](RowSet& righe, int riga) { valoriNuovaRigaNC(righe, riga); });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    // The inner closure copies riga and campo instead of holding on to the signal's reference
    // argument.
    connect(m, &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        eseguiProtetto([=, this] { cellaNCModificata(riga, campo); });
    });
    connect(gridNC, &KvaGriglia::rigaCorrenteCambiata, this, [this] { mostraRigaNC(); });
    // The Insert key takes the same path as the Aggiungi button, so the row number is drawn before
    // the row is added here too.
    gridNC->impostaAggiuntaConInsert([this] { eseguiProtetto([this] { AggiungiNonConformita(); }); }, "codice_nc");
    gridNC->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        // The register filter applies only when Rilevazione exists and names at least one
        // register. With an empty list, a drop from any register goes on to NCDragDrop.
        const QStringList accettati = Rilevazione ? Rilevazione->NomiRegistri() : QStringList();
        if (!accettati.isEmpty() && !accettati.contains(p.registro)) return false;
        // The closure writes to this local by reference, so it must run before the handler
        // returns. Starting from false means that an action which stops before the assignment is
        // reported to the grid as a refused drop.
        bool fatto = false;
        eseguiProtetto([&] { fatto = NCDragDrop(p); });
        return fatto;
    });
    // The dispositions of a row: read when the row is first focused, then kept
    // with their pending changes until the report is saved.
    gridNC->impostaDettaglio([this](int riga) {
        // Dispositions hang on id_nc_rilevata, the number drawn from the database, not on the
        // id_nc shown in the first column.
        return gnc::LeggiDisposizioni(ConnessionePrincipale(), NonConformita().value(riga, "id_nc_rilevata"));
    });

    // The stretch argument exists on QBoxLayout and not on QLayout, hence the cast, which is
    // unchecked: area must already have a box layout. Stretch 1 gives the spare room to the grid,
    // while the toolbar added next gets none.
    static_cast<QBoxLayout*>(area->layout())->addWidget(gridNC, 1);
    creaNavigatoreNC(area);
}

void TFormGestioneNC::creaNavigatoreNC(QWidget* area) {
    barNavigatoreNC = new QToolBar(area);
    barNavigatoreNC->setObjectName("barNavigatoreNC");
    barNavigatoreNC->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // azione is captured by value because the connection outlives this function. Running it
    // through eseguiProtetto gives each button the same error handling as the grid's own
    // callbacks.
    auto voce = [this](const char* nome, const QString& testo, std::function<void()> azione) {
        QAction* a = barNavigatoreNC->addAction(testo);
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [this, azione] { eseguiProtetto(azione); });
        return a;
    };
    // A step outside the rows is ignored: with three rows and row 2 focused, Successiva computes 3
    // and the focus stays where it is.
    auto sposta = [this](int passo) {
        const int riga = gridNC->rigaCorrente() + passo;
        if (riga >= 0 && riga < NonConformita().rowCount()) gridNC->impostaRigaCorrente(riga);
    };
    actPrecedenteNC = voce("actPrecedenteNC", "Precedente", [sposta] { sposta(-1); });
    actSuccessivaNC = voce("actSuccessivaNC", "Successiva", [sposta] { sposta(1); });
    actAggiungiNC = voce("actAggiungiNC", "Aggiungi", [this] { AggiungiNonConformita(); });
    actEliminaNC = voce("actEliminaNC", "Elimina", [this] { EliminaNonConformita(); });
    actConfermaNC = voce("actConfermaNC", "Conferma", [this] { ConfermaControlloAttivo(); });
    area->layout()->addWidget(barNavigatoreNC);
}

// ---- new rows ----------------------------------------------------------------------------

void TFormGestioneNC::valoriNuovaRigaNC(RowSet& righe, int riga) {
    // The number is drawn before the grid appends the row, so a failing
    // draw never leaves the grid half-way through an insert.
    const int id = idNcPreparato_.isValid() ? idNcPreparato_.toInt() : gnc::NuovoIdNcRilevata(ConnessionePrincipale());
    // The prepared number serves one row only. Clearing it makes a later row that arrives without
    // one draw its own. ultimoIdNc_ is advanced after the draw, so a draw that throws does not use
    // up a position in the report.
    idNcPreparato_ = QVariant();
    gnc::ValoriNuovaNC(righe, riga, idRnc_, ++ultimoIdNc_, id);
}

// Returns the index of the new, focused row, or -1 when no report is open. The number is left in
// idNcPreparato_, where valoriNuovaRigaNC, registered as the model's new-row callback, picks it up
// while the row is being added.
int TFormGestioneNC::AggiungiNonConformita() {
    if (Testata().isEmpty()) return -1;
    idNcPreparato_ = gnc::NuovoIdNcRilevata(ConnessionePrincipale());
    const int riga = gridNC->modello()->aggiungiRiga();
    gridNC->impostaRigaCorrente(riga);
    return riga;
}

void TFormGestioneNC::EliminaNonConformita() {
    const int riga = RigaNCCorrente();
    if (riga < 0 || gridNC->modello()->solaLettura()) return;
    // Any answer other than Si, including closing the dialog, leaves the row in place.
    if (Dlg::MessaggioDlg("Eliminare la riga selezionata?", Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    gridNC->modello()->eliminaRiga(riga);
}

// Entry point for rows whose values are already known. With no report open it starts a new one
// first. The given values are written after the defaults of valoriNuovaRigaNC and so replace them
// where both set the same field.
void TFormGestioneNC::AccodaNonConformita(const QVariantMap& valori) {
    if (Testata().isEmpty()) ApriPerInserimento({QString()});
    const int riga = AggiungiNonConformita();
    if (riga < 0) return;
    gnc::ImpostaValori(NonConformita(), riga, valori);
    // Must follow ImpostaValori, because it reads the article code that was just written.
    descrizioneArticolo(riga);
    gridNC->modello()->rigaCambiata(riga);
    // The row received the focus inside AggiungiNonConformita, when it held only its defaults, so
    // the panel has to be filled again.
    mostraRigaNC();
    ImpostaDatiModificati();
}

bool TFormGestioneNC::NCDragDrop(const PayloadRegistro& payload) {
    // The empty check comes first so that row 0 of the header is read only when it exists.
    if (Testata().isEmpty() || gnc::vuoto(Testata().value(0, "responsabile_rilevazione"))) {
        Dlg::MessaggioDlg("Inserire Responsabile Rilevazione", Dlg::TipoInformazione, Dlg::Ok);
        editRilevatore->setFocus();
        return false;
    }
    const int riga = AggiungiNonConformita();
    if (riga < 0) return false;
    RowSet& nc = NonConformita();
    // These fields are set before ValoriRilascio is called because it receives the row's current
    // values. Whatever it returns is written last and wins over them.
    nc.setValue(riga, "id_rnc", idRnc_);
    nc.setValue(riga, "chiusa", false);
    nc.setValue(riga, "data_ora_rilevazione", ConnessionePrincipale().adesso());
    if (Rilevazione) gnc::ImpostaValori(nc, riga, Rilevazione->ValoriRilascio(payload, gnc::valoriRiga(nc, riga)));
    descrizioneArticolo(riga);
    gridNC->modello()->rigaCambiata(riga);
    mostraRigaNC();
    ImpostaDatiModificati();
    return true;
}

// ---- edits ---------------------------------------------------------------------------------

void TFormGestioneNC::cellaNCModificata(int riga, const QString& campo) {
    // caricando_ is true while mostraRigaNC fills the panel; changes reported during that time are
    // not user edits and must not trigger lookups.
    if (caricando_ || riga < 0 || riga >= NonConformita().rowCount()) return;
    RowSet& nc = NonConformita();
    if (campo == "codice_nc") {
        // The chosen code's description becomes the row's.
        const RowSet& codici = codici_->righe();
        // Codes are compared as text and the first match wins. A code that is not in the list
        // leaves the row's description as it was.
        for (int i = 0; i < codici.rowCount(); ++i)
            if (codici.at(i, "codice_nc").asString() == nc.at(riga, "codice_nc").asString()) {
                nc.setValue(riga, "descrizione_nc", codici.value(i, "descrizione_nc"));
                break;
            }
    } else if (campo == "codice_articolo") {
        revisioniNC_.carica(nc.at(riga, "codice_articolo").asString());
        descrizioneArticolo(riga);
    }
    // The description was written directly into the row set, so the model has to be told that the
    // row changed.
    gridNC->modello()->rigaCambiata(riga);
}

void TFormGestioneNC::descrizioneArticolo(int riga) {
    RowSet& nc = NonConformita();
    // A row set without this column is accepted and simply gets no description.
    if (nc.indexOf("descrizione_articolo") < 0) return;
    const QString descrizione = articoli_->descrizioneDi(nc.value(riga, "codice_articolo"));
    // An article without a description is stored as null, not as an empty string.
    nc.setValue(riga, "descrizione_articolo", descrizione.isEmpty() ? QVariant() : QVariant(descrizione));
}

// ---- the focused row -----------------------------------------------------------------------

void TFormGestioneNC::mostraRigaNC() {
    // The guard puts back the previous value of caricando_ on every way out, exceptions included,
    // so a failed load cannot leave edits ignored.
    const QScopedValueRollback<bool> blocco(caricando_, true);
    const int riga = RigaNCCorrente();
    RowSet& nc = NonConformita();
    // With no focused row the bindings get a null row set and index 0 instead of -1; loading them
    // then empties the panel, and it is made read-only.
    legamiRiga_->impostaRowSet(riga >= 0 ? &nc : nullptr, std::max(riga, 0));
    legamiRiga_->carica();
    legamiRiga_->impostaSolaLettura(riga < 0);
    editDataRilevazione->setText(riga >= 0 ? nc.at(riga, "data_ora_rilevazione").asDateTime().toString("dd/MM/yyyy HH:mm")
                                           : QString());
    editNCRilevata->setText(riga >= 0 ? nc.at(riga, "id_nc_rilevata").asString() : QString());
    {
        const QSignalBlocker b(cbValutazione);
        // findText gives -1 for a text that is not in the list, which std::max turns into entry 0.
        // The signal blocker keeps this selection from being taken for a choice by the user.
        cbValutazione->setCurrentIndex(riga >= 0 ? std::max(0, cbValutazione->findText(nc.at(riga, "valutazione").asString()))
                                                 : 0);
        cbValutazione->setEnabled(riga >= 0);
    }
    mostraNoteValutazione();
    mostraNomeOperatore(labelRespValutazioni, valutatori_, riga >= 0 ? nc.value(riga, "responsabile_valutazione") : QVariant());
}

void TFormGestioneNC::mostraNoteValutazione() {
    const QSignalBlocker b(memoNoteValutazione);
    const int riga = RigaNCCorrente();
    const QString testo = riga >= 0 ? NonConformita().at(riga, "note_valutazione").asString() : QString();
    // Notes may be stored as HTML or as plain text, and Qt guesses which from the content:
    // "<b>ok</b>" is loaded as HTML, while "a < b" is shown literally.
    if (Qt::mightBeRichText(testo))
        memoNoteValutazione->setHtml(testo);
    else
        memoNoteValutazione->setPlainText(testo);
    memoNoteValutazione->setReadOnly(riga < 0);
}

// Shows the name that belongs to an operator id. The label is always rewritten, so a null id or
// one missing from the list clears the name left by the previous row.
void TFormGestioneNC::mostraNomeOperatore(QLabel* etichetta, const std::shared_ptr<ListaLookup>& lista,
                                         const QVariant& codice) {
    QString nome;
    const QString id = Campo(codice).asString();
    const RowSet& righe = lista->righe();
    for (int i = 0; !id.isEmpty() && i < righe.rowCount(); ++i)
        if (righe.at(i, "id_operatore").asString() == id) {
            nome = righe.at(i, "nome").asString();
            break;
        }
    etichetta->setText(nome);
}
