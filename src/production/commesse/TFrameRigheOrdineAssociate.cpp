/*
 * Shows the customer-order rows linked to a job order and takes new links dropped from a second
 * grid of open order rows. The window supplies the current job order through a callback and
 * reloads both grids with Carica. The frame owns the two row sets and the grids only point to
 * them, which fixes the order of destruction. Links added or edited stay in memory and are
 * announced with modificato.
 */
#include "production/commesse/TFrameRigheOrdineAssociate.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "production/commesse/LegamiCommessa.h"
#include "shared_units/KvaDBUtils.h"
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>

namespace {

}  // namespace

TFrameRigheOrdineAssociate::TFrameRigheOrdineAssociate(QWidget* parent) : QWidget(parent) {
    setObjectName("frameRigheOrdineAssociate");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    gridRigheAssociate = new KvaGriglia(this, "cxGridRigheAssociate");
    gridRigheAssociate->modello()->impostaColonne(
        {colonnaGriglia("id_ppp", "ID PPP", 60), colonnaGriglia("numero_riga", "Riga n°", 50),
         colonnaGriglia("codice_soggetto", "Cliente", 80), colonnaGriglia("nome_soggetto", "Nome Cliente", 150),
         colonnaGriglia("id_ordine_cliente", "Ordine n°", 80),
         colonnaGriglia("riferimento_cliente", "Riferimento Cliente", 110),
         colonnaGriglia("codice_articolo", "Codice Articolo", 100), colonnaGriglia("quantita", "Q.tà Ordine", 70),
         colonnaGriglia("quantita_evasa", "Qta Evasa", 70), colonnaGriglia("codice_unita_misura", "U.M.", 40),
         colonnaGriglia("descrizione_articolo", "Descrizione Articolo", 160),
         colonnaGriglia("descrizione_riga", "Descrizione Riga", 160),
         colonnaGriglia("data_consegna_prevista", "Data Consegna", 90),
         colonnaGriglia("quantita_legame_diretto", "Qta Legame", 70),
         colonnaGriglia("codice_unita_misura_diretto", "U.M.", 40),
         colonnaGriglia("livello_legame_diretto", "Livello", 50)});
    // Filled by the same reader that Carica uses, so the set has the right columns before the grid
    // is bound to it, even though no job order is known yet.
    associate_ = legamiCommessa::leggiRigheAssociate(ConnessionePrincipale(), QString());
    gridRigheAssociate->impostaRowSet(&associate_);
    gridRigheAssociate->impostaGestoreRilascio(
        [this](const PayloadRegistro& p, int) { return rilascioRigheOrdine(p); });
    // Covers edits made through the grid's model; drops write to the row set directly and emit the
    // signal themselves.
    connect(gridRigheAssociate->modello(), &KvaRowSetModel::datiModificati, this,
            &TFrameRigheOrdineAssociate::modificato);
    connect(gridRigheAssociate->vista(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        // The view's index is converted to a row of the row set, as the view may show the rows in
        // another order.
        const int riga = gridRigheAssociate->rigaSorgente(i);
        const auto& colonne = gridRigheAssociate->modello()->colonne();
        if (riga >= 0 && i.column() >= 0 && i.column() < int(colonne.size()))
            apriDaCella(riga, colonne[size_t(i.column())].campo);
    });
    navBar = (new TFrameNavBarGriglia(this))->ImpostaGriglia(gridRigheAssociate);
    navBar->setObjectName("FrameNavBarGrigliaRigheAssociate");
    navBar->ImpostaTitoloStampa("Righe Ordine Cliente Associate");
    // Links come from the open rows by drag; a blank link row would name no order row.
    navBar->nbiAggiungi->setVisible(false);
    h->addWidget(gridRigheAssociate, 1);
    h->addWidget(navBar);
}

// The row sets are members and are destroyed before the base class deletes the child grids, so the
// grids must let go of them first. The open-orders grid lives under another parent and may already
// be gone, in which case its pointer is null.
TFrameRigheOrdineAssociate::~TFrameRigheOrdineAssociate() {
    gridRigheAssociate->impostaRowSet(nullptr);
    if (gridOrdiniAperti) gridOrdiniAperti->impostaRowSet(nullptr);
}

// A second call returns the existing grid and ignores the new parent. The window should call this
// before Carica, because the open rows are reloaded only when the grid exists.
QWidget* TFrameRigheOrdineAssociate::creaPannelloOrdiniAperti(QWidget* parent) {
    if (gridOrdiniAperti) return gridOrdiniAperti;
    gridOrdiniAperti = new KvaGriglia(parent, "cxGridOrdiniClienteAperti");
    gridOrdiniAperti->modello()->impostaColonne(
        {colonnaGriglia("id_ordine_cliente", "N. Ordine", 70), colonnaGriglia("numero_riga", "Riga", 40),
         colonnaGriglia("codice_soggetto", "Codice Cliente", 80), colonnaGriglia("codice_articolo", "Articolo", 90),
         colonnaGriglia("revisione_articolo", "Rev.", 40),
         colonnaGriglia("descrizione_articolo", "Descrizione", 150), colonnaGriglia("codice_unita_misura", "U.M.", 40),
         colonnaGriglia("quantita", "Quantità", 70), colonnaGriglia("riferimento_cliente", "Rif. Cliente", 90),
         colonnaGriglia("rif_riga", "Rif. Riga", 50), colonnaGriglia("pianificato", "Pian.", 40),
         colonnaGriglia("data_consegna_prevista", "Consegna", 80)});
    gridOrdiniAperti->modello()->impostaSolaLettura(true);
    aperte_ = legamiCommessa::leggiRigheOrdiniAperti(ConnessionePrincipale(), QString());
    gridOrdiniAperti->impostaRowSet(&aperte_);
    gridOrdiniAperti->impostaSelezioneMultipla(true);
    // The register name set here is what rilascioRigheOrdine looks for, so the two must stay the
    // same constant.
    gridOrdiniAperti->impostaTrascinamento(legamiCommessa::RegistroOrdiniAperti, {"id_ordine_cliente", "numero_riga"});
    return gridOrdiniAperti;
}

// Replaces the links in memory, so unsaved ones are lost. The planning id read here is kept for
// the links dropped later and for IdPPPSelezionato when no linked row gives one.
void TFrameRigheOrdineAssociate::Carica(const QString& codiceCommessa, const QString& codiceArticolo, bool nuova,
                                        QLabel* etichetta) {
    Connection& db = ConnessionePrincipale();
    gridRigheAssociate->modello()->sostituisci(legamiCommessa::leggiRigheAssociate(db, codiceCommessa));
    const legamiCommessa::IdPPP id = legamiCommessa::LeggiIDPPP(db, codiceCommessa, nuova);
    idPPP_ = id.id;
    if (etichetta) etichetta->setText(id.etichetta);
    CaricaOrdiniAperti(codiceArticolo);
}

// Called on its own it refreshes the open rows for another article and leaves the links as they
// are.
void TFrameRigheOrdineAssociate::CaricaOrdiniAperti(const QString& codiceArticolo) {
    if (!gridOrdiniAperti) return;
    gridOrdiniAperti->modello()->sostituisci(
        legamiCommessa::leggiRigheOrdiniAperti(ConnessionePrincipale(), codiceArticolo));
}

// Returns true only if at least one link was added. Without a callback, with an empty job-order
// code or on a closed job order the drop is refused without a message.
bool TFrameRigheOrdineAssociate::rilascioRigheOrdine(const PayloadRegistro& payload) {
    if (payload.registro != legamiCommessa::RegistroOrdiniAperti || payload.isEmpty() || !commessa_) return false;
    // Asked at the moment of the drop, so the code, total quantity and closed state are the
    // window's current ones and not those of the last load.
    const Commessa c = commessa_();
    if (c.chiusa || c.codice.isEmpty()) return false;
    // The count before the drop tells a partial success from none. With three rows dropped and one
    // already linked, the warning appears, two rows are added and the signal is sent; with all
    // three linked only the warning appears.
    const int prima = associate_.rowCount();
    const int saltate = legamiCommessa::AggiungiRigheOrdine(associate_, payload, c.codice, idPPP_, c.quantitaTotale);
    gridRigheAssociate->modello()->aggiorna();
    if (saltate > 0)
        KvaMessageDialog::MessaggioDlg(legamiCommessa::TestoRigaGiaPresente, KvaMessageDialog::TipoInformazione,
                                       KvaMessageDialog::Ok);
    if (associate_.rowCount() == prima) return false;
    emit modificato();
    return true;
}

// A focused row whose id is null counts as no choice and falls back to the id read by Carica.
qint64 TFrameRigheOrdineAssociate::IdPPPSelezionato() const {
    const int riga = gridRigheAssociate->rigaCorrente();
    if (riga >= 0 && riga < associate_.rowCount() && !associate_.at(riga, "id_ppp").isNull())
        return associate_.at(riga, "id_ppp").asLargeInt();
    return idPPP_;
}

// Only the customer and order-number cells open a window; a double click elsewhere does nothing.
void TFrameRigheOrdineAssociate::apriDaCella(int riga, const QString& campo) {
    const bool cliente = campo == "codice_soggetto";
    if (!cliente && campo != "id_ordine_cliente") return;
    const QString finestra = cliente ? "TFormClienti" : "TFormOrdiniCliente";
    const QString componente = cliente ? "btnAnagraficaClienti" : "btnOrdiniClienti";
    // The target window may not be registered in this program, and the user's rights below can be
    // read only with the main module present.
    if (!registroFinestre().haFinestra(finestra) || !MDPrincipale) return;
    // The right is checked on the menu button that opens the same window, so a user without that
    // button cannot get there from a cell. Zero or less means no access.
    if (KvaDBUtils::ComponenteAbilitato(ConnessionePrincipale(), MDPrincipale->UtenteConnesso, componente,
                                        ModuloPrincipale::UtentiDiSistema) <= 0)
        return;
    // The opened window is placed on the record by the field name of the clicked cell, so the
    // field must have the same name there.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri(finestra, window())))
        f->PosizionaSuRecord(campo, associate_.value(riga, campo), cliente ? 1 : 2);
}
