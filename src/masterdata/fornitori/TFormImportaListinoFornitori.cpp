/*
 * Builds a modal window that picks a source supplier and records the choice for its caller. The
 * register on the left hands the chosen supplier to ApriPerModifica, which loads that supplier's
 * articles into a read-only grid; Importa then checks the choice and closes with Ok. The caller
 * sets CodiceFornitoreDestinazione before running the window, and reads the source code and the
 * options after it has closed but before destroying it.
 */
#include "masterdata/fornitori/TFormImportaListinoFornitori.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

TFormImportaListinoFornitori::TFormImportaListinoFornitori(QWidget* owner)
    : TFormGestioneModale(owner) {
    setObjectName("TFormImportaListinoFornitori");
    setWindowTitle("Importa Listino Fornitori");
    // The caller reads the choice after the window closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    actImportaArticoli = new QAction("Importa Articoli ", this);
    actImportaArticoli->setObjectName("actImportaArticoli");
    barraGestione->insertAction(actEsci, actImportaArticoli);
    connect(actImportaArticoli, &QAction::triggered, this, [this] { eseguiProtetto([this] { Importa(); }); });

    auto* layout = new QVBoxLayout(AreaGestione());
    auto* riquadro = new QGroupBox("Articoli per Fornitore", AreaGestione());
    riquadro->setObjectName("gbArticoliPerFornitore");
    auto* colonna = new QVBoxLayout(riquadro);
    gridArticoliFornitore = new KvaGriglia(riquadro, "gridArticoliFornitore");
    // The grid works on articoli_ itself, so rows loaded through its model are the ones Importa
    // counts.
    gridArticoliFornitore->impostaRowSet(&articoli_);
    gridArticoliFornitore->modello()->impostaColonne(
        {{.campo = "principale", .didascalia = "Principale", .larghezza = 70},
         {.campo = "codice_articolo", .didascalia = "Codice Articolo", .larghezza = 110},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione Articolo", .larghezza = 200},
         {.campo = "codice_articolo_fornitore", .didascalia = "Codice Articolo Fornitore", .larghezza = 130},
         {.campo = "descrizione_articolo_fornitore",
          .didascalia = "Descrizione Articolo Fornitore",
          .larghezza = 200}});
    gridArticoliFornitore->modello()->impostaSolaLettura(true);
    colonna->addWidget(gridArticoliFornitore);
    layout->addWidget(riquadro, 1);
    ckTrasferisciPrincipale = new QCheckBox("Trasferisci proprietà fornitore principale su articolo importato",
                                            AreaGestione());
    ckTrasferisciPrincipale->setObjectName("ckTrasferisciPrincipale");
    ckImportaPrezzi = new QCheckBox("Importa Prezzi", AreaGestione());
    ckImportaPrezzi->setObjectName("ckImportaPrezzi");
    layout->addWidget(ckTrasferisciPrincipale);
    layout->addWidget(ckImportaPrezzi);

    TFrameRegistroSpalla* r = frameRegistroFornitori =
        aggiungiRegistro("Lista Fornitori", "dockListaFornitori", "frameRegistroFornitori", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->ImpostaCampi("codice_soggetto,nome_soggetto");
    r->ImpostaTabella("clienti_fornitori");
    // Limits the register to rows of clienti_fornitori flagged as suppliers.
    r->ImpostaCondizioneFissa("fornitore=true");
    r->ImpostaOrdinamento("codice_soggetto,nome_soggetto");
    r->AggiungiColonna("codice_soggetto", "Codice Fornitore", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Soggetto", false, true, 200);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Descrizione");
    r->AggiungiFiltro("codice_soggetto", "Codice Fornitore");
    r->AggiungiFiltro("nome_soggetto", "Nome Soggetto");
    AssociatedRegistroPrincipale = r;
    r->Apri();
    SetStato(fgIniziale);
    resize(900, 500);
}

// articoli_ is destroyed before the base class deletes the child widgets, so the grid must let go
// of it here or it would outlive the rows it points at.
TFormImportaListinoFornitori::~TFormImportaListinoFornitori() { gridArticoliFornitore->impostaRowSet(nullptr); }

void TFormImportaListinoFornitori::ApriPerModifica(const ParametriGestione& Parametri) {
    // A load the current state does not admit leaves both the source and the rows as they were.
    if (!gestione::caricamentoAmmesso(Stato())) return;
    sorgente_ = Campo(Parametri.value(0)).asString();
    gridArticoliFornitore->modello()->sostituisci(
        articoliFornitore::leggiArticoliImportazione(ConnessionePrincipale(), sorgente_));
    // Filling the grid is not an edit, so the window is put back to unmodified.
    SetDatiModificati(false);
    SetStato(fgIniziale);
}

// Reads the boxes when called, which works after closing because the window is not deleted on
// close.
articoliFornitore::OpzioniImportazione TFormImportaListinoFornitori::Opzioni() const {
    articoliFornitore::OpzioniImportazione o;
    o.trasferisciPrincipale = ckTrasferisciPrincipale->isChecked();
    o.importaPrezzi = ckImportaPrezzi->isChecked();
    return o;
}

void TFormImportaListinoFornitori::Importa() {
    // An empty message means the choice is accepted. Otherwise the message is shown and the window
    // stays open for another choice; the row count is passed so that a supplier with 0 articles
    // can be refused.
    const QString errore =
        articoliFornitore::erroreSorgente(sorgente_, CodiceFornitoreDestinazione, articoli_.rowCount());
    if (!errore.isEmpty()) {
        Dlg::MessaggioDlg(errore, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    // The result is set before close(), so that it is in place when the modal run ends.
    esito_ = Dlg::EsitoOk;
    close();
}
