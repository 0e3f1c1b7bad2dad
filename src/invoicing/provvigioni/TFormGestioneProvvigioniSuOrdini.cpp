/*
 * Modal editor for the commission percentage and lock of the order lines one invoice bills.
 * Modifica sets the invoice, then ApriRighe reads its version and its lines into righe_, and the
 * dialog runs. A committed cell is written at once through scriviRighe, which passes along the
 * version read at opening so that changes from another station are refused. Cancelling therefore
 * does not take back lines already written.
 */
#include "invoicing/provvigioni/TFormGestioneProvvigioniSuOrdini.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/Formati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "invoicing/SalvataggioFattura.h"
#include "invoicing/provvigioni/Provvigioni.h"
#include <QAction>
#include <QPointer>
#include <QTreeView>
#include <QVBoxLayout>

TFormGestioneProvvigioniSuOrdini::TFormGestioneProvvigioniSuOrdini(QWidget* owner) : TFormGestioneModale(owner) {
    setObjectName("FormGestioneProvvigioniSuOrdini");
    setWindowTitle("Gestione Provvigioni su Ordini");
    auto* layout = new QVBoxLayout(AreaGestione());
    gridRighe = new KvaGriglia(AreaGestione(), "gridRighe");
    gridRighe->impostaRowSet(&righe_);
    // The two editable columns are the ones ScriviRigheOrdini writes; the rest is there for
    // reading.
    gridRighe->modello()->impostaColonne({
        colonnaGriglia("numero_riga", "Riga", 45),
        colonnaGriglia("codice_articolo", "Codice Articolo", 140),
        colonnaGriglia("revisione_articolo", "Rev", 40),
        colonnaGriglia("quantita", "Quantità", 70),
        colonnaGriglia("prezzo_unitario", "Prezzo", 80),
        colonnaGriglia("sconto_1", "Sc1", 45),
        colonnaGriglia("sconto_2", "Sc2", 45),
        colonnaGriglia("sconto_3", "Sc3", 45),
        colonnaGriglia("sconto_4", "Sc4", 45),
        colonnaGriglia("sub_totale", "Totale", 90),
        colonnaGriglia("percentuale_provvigioni", "% Prov.", 60, {.modificabile = true}),
        colonnaGriglia("provvigione", "Prov.", 80,
                       {.formato = {.maschera = "€ #,###.00#"}, .somma = TipoSomma::Somma}),
        colonnaGriglia("blocca_provvigione", "Blocca", 50, {.modificabile = true}),
    });
    gridRighe->mostraPiede(true);
    QTreeView* vista = gridRighe->vista();
    // The column is looked up by name, so it must already be defined above, but its position may
    // change. Setting a delegate does not transfer ownership in Qt, hence vista as its parent.
    vista->setItemDelegateForColumn(gridRighe->modello()->colonnaDi("sub_totale"),
                                    new DelegatoCalcolato([this](int r) { return TestoTotale(r); }, vista));
    // scriviRighe can throw, and Qt does not support exceptions leaving a slot, so the handler
    // runs inside eseguiProtetto.
    connect(gridRighe->modello(), &KvaRowSetModel::cellaModificata, this,
            [this] { eseguiProtetto([this] { rigaModificata(); }); });
    layout->addWidget(gridRighe);
    actNuovo->setVisible(false);
    actElimina->setVisible(false);
    nascondiStampa();
}

// The grid is a child widget and is deleted after the members, so it must let go of righe_ while
// that still exists.
TFormGestioneProvvigioniSuOrdini::~TFormGestioneProvvigioniSuOrdini() { gridRighe->impostaRowSet(nullptr); }

int TFormGestioneProvvigioniSuOrdini::Modifica(QWidget* owner, const QVariant& idFattura) {
    // The form may be destroyed while Esegui runs, for example together with its owner. The
    // QPointer then turns null and the deletion below is skipped.
    QPointer<TFormGestioneProvvigioniSuOrdini> f = new TFormGestioneProvvigioniSuOrdini(owner);
    f->ApriPerModifica({});
    // Must precede ApriRighe, which reads the version and the lines by idFattura_.
    f->ImpostaFattura(idFattura);
    f->ApriRighe();
    const int esito = f->Esegui();
    if (f) f->deleteLater();
    return esito;
}

void TFormGestioneProvvigioniSuOrdini::ApriPerModifica(const ParametriGestione& Parametri) {
    TFormGestioneModale::ApriPerModifica(Parametri);
    // Set after the base call, so the editor opens in the initial state and unmodified whatever
    // the base left.
    SetStato(fgIniziale);
    SetDatiModificati(false);
}

// The invoice's version first: a change made while the lines are read makes
// the copy stale rather than hidden.
void TFormGestioneProvvigioniSuOrdini::ApriRighe() {
    Connection& db = ConnessionePrincipale();
    versioneFattura_ = fatture::TipoFatturaVendita.leggiVersione(db, idFattura_);
    gridRighe->modello()->sostituisci(provvigioni::RigheOrdiniFattura(db, idFattura_));
}

// A refused line is read again with the rest, so the grid shows what the
// other station left; the refusal goes on to the user. The lines are read
// once the grid has closed the cell being committed.
void TFormGestioneProvvigioniSuOrdini::scriviRighe() {
    try {
        provvigioni::ScriviRigheOrdini(ConnessionePrincipale(), idFattura_, versioneFattura_, righe_);
    } catch (const ERecordModificato&) {
        // The form is the context of the queued call, so the call is dropped if the form is
        // destroyed first. Other exceptions pass through without a new read.
        QMetaObject::invokeMethod(this, [this] { eseguiProtetto([this] { ApriRighe(); }); }, Qt::QueuedConnection);
        // Rethrowing also stops the caller: rigaModificata does not mark the form as edited, and
        // salvaDati does not close it.
        throw;
    }
}

QString TFormGestioneProvvigioniSuOrdini::TestoTotale(int riga) const {
    // A row outside the set gives an empty text instead of a read past the rows.
    if (riga < 0 || riga >= righe_.rowCount()) return {};
    const Decimal totale =
        provvigioni::SubTotale(righe_.value(riga, "quantita"), righe_.value(riga, "prezzo_unitario"),
                               righe_.value(riga, "sconto_1"), righe_.value(riga, "sconto_2"),
                               righe_.value(riga, "sconto_3"), righe_.value(riga, "sconto_4"));
    return formati::formatta(QVariant::fromValue(totale.normalized()), TipoDato::Decimale);
}

// The edited line goes to the database at once: the commission is the
// database's, and the caller reads it again however the editor closes.
void TFormGestioneProvvigioniSuOrdini::rigaModificata() {
    scriviRighe();
    SetStato(fgInEdit);
    SetDatiModificati(true);
}

void TFormGestioneProvvigioniSuOrdini::salvaDati() {
    // Lines committed in the grid are already written, so this covers what is still pending. If it
    // throws, the dialog stays open and esito_ keeps its value.
    scriviRighe();
    SetStato(fgIniziale);
    SetDatiModificati(false);
    esito_ = KvaMessageDialog::EsitoOk;
    close();
}

void TFormGestioneProvvigioniSuOrdini::actAnnullaExecute() {
    // Reports EsitoNo and clears the modified flag before closing, but sends nothing to the
    // database.
    esito_ = KvaMessageDialog::EsitoNo;
    SetDatiModificati(false);
    close();
}

void TFormGestioneProvvigioniSuOrdini::showEvent(QShowEvent* evento) {
    TFormGestioneModale::showEvent(evento);
    dimensionaAllaPrimaApertura(0.9, 0.7);
}
