/*
 * Shows the packing rows held by one delivery note and lets the user take packings out of it. The
 * rows are loaded into a row set that the grid displays. Deleting a row touches only that working
 * table and a list of packing ids, and the database changes at save time. The save runs through
 * the note's own window, which must still be open if there is anything to unlink, and its callback
 * releases the listed packings.
 */
#include "shipping/packing/TFormPackingInDDT.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Connection.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/packing/PackingInDDT.h"
#include <QAction>
#include <QHBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

}  // namespace

TFormPackingInDDT::TFormPackingInDDT(QWidget* owner) : TFormGestione(owner) {
    setObjectName("FormPackingInDDT");
    setWindowTitle("Packing in DDT");
    auto* l = new QHBoxLayout(AreaGestione());
    gridRighe = new KvaGriglia(AreaGestione(), "gridRighe");
    gridRighe->impostaRowSet(&righe_);
    gridRighe->modello()->impostaColonne({colonnaGriglia("id_packing", "ID Packing", 80),
                                          colonnaGriglia("codice_articolo", "Codice Articolo", 130),
                                          colonnaGriglia("descrizione_articolo", "Descrizione", 260),
                                          colonnaGriglia("id_ddt_uscita", "ID DDT", 60, {.visibile = false}),
                                          colonnaGriglia("quantita_prelevata", "Quantita", 80),
                                          colonnaGriglia("id_lotto_materiale", "Lotto Materiale", 90),
                                          colonnaGriglia("codice_lotto_fornitore", "Lotto Fornitore", 110),
                                          colonnaGriglia("sn", "Seriale", 70),
                                          colonnaGriglia("custom_sn", "Seriale Custom", 110)});
    l->addWidget(gridRighe, 1);
    navBarRighe = new TFrameNavBarGriglia(AreaGestione());
    navBarRighe->setObjectName("FrameNavBarGrigliaRighe");
    navBarRighe->ImpostaGriglia(gridRighe);
    for (QAction* a : {navBarRighe->nbiAggiungi, navBarRighe->nbiStampa, navBarRighe->nbiEsportaCSV,
                       navBarRighe->nbiEsportaXLS, navBarRighe->nbiAdatta})
        a->setVisible(false);
    // Drops every slot already attached to the delete item, so a click runs only the handler
    // connected next. It has to stay ahead of that connect, or it would remove the new handler
    // too.
    disconnect(navBarRighe->nbiElimina, &QAction::triggered, nullptr, nullptr);
    connect(navBarRighe->nbiElimina, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { EliminaPackingCorrente(); }); });
    l->addWidget(navBarRighe);
    actNuovo->setVisible(false);
    actElimina->setVisible(false);
    actStampa->setVisible(false);
    resize(900, 420);
}

// The grid is a child widget, destroyed by the base class after righe_ is gone, so it must let go
// of the row set first.
TFormPackingInDDT::~TFormPackingInDDT() { gridRighe->impostaRowSet(nullptr); }

TFormPackingInDDT* TFormPackingInDDT::ApriPerDDT(TFormDDTUscita* formDDT, int idDDT) {
    auto* f = new TFormPackingInDDT(formDDT);
    // Closing the window also deletes it, so callers must not keep the returned pointer beyond
    // that.
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->SetStato(fgIniziale);
    f->ImpostaFormDDT(formDDT);
    f->ApriPerModifica({idDDT});
    f->show();
    return f;
}

void TFormPackingInDDT::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    idDDT_ = Parametri.value(0).toInt();
    gridRighe->modello()->sostituisci(packing_in_ddt::leggiRighe(ConnessionePrincipale(), idDDT_));
    SetDatiModificati(false);
}

void TFormPackingInDDT::EliminaPackingCorrente() {
    const int riga = gridRighe->rigaCorrente();
    if (riga < 0 || riga >= righe_.rowCount()) return;
    if (Dlg::MessaggioDlg(packing_in_ddt::DomandaElimina, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    // The id is read before the row goes, because afterwards the same index means another row.
    // With packings 7 and 9 listed and row 1 focused, 9 is recorded and then row 1 is removed.
    packingTolte_ << righe_.at(riga, "id_packing").asInteger();
    gridRighe->modello()->eliminaRiga(riga);
    SetDatiModificati(true);
}

void TFormPackingInDDT::actSalvaExecute() {
    eseguiProtetto([this] { salvaPacking(); });
}

// A failure anywhere rolls back the unlinking with the note's save, the
// working table included: the note's window shows its rows again as they are.
void TFormPackingInDDT::salvaPacking() {
    if (!packingTolte_.isEmpty()) {
        // formDDT_ is a QPointer, so it turns null by itself if the note's window is destroyed.
        if (!formDDT_) throw EKvaError("La finestra del DDT non è più aperta");
        Connection& db = ConnessionePrincipale();
        try {
            // The note's lock first, then its packings (the order of locks).
            formDDT_->SalvaDDT([this, &db](const DocumentoBloccato&) {
                formDDT_->SbloccaDDT();
                for (int id : packingTolte_) packing_in_ddt::TogliPackingDaDDT(db, id);
            });
        } catch (...) {
            // packingTolte_ is left as it was, so a later save tries the same packings again.
            formDDT_->CaricaRigheInCorso();
            throw;
        }
        formDDT_->ConcludiSalvataggio();
        formDDT_->SetDatiModificati(false);
        packingTolte_.clear();
    }
    SetDatiModificati(false);
    // Kept last, since closing can schedule this window's deletion.
    close();
}
