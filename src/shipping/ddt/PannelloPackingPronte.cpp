/*
 * A dock panel with two linked grids, subjects with packings ready to ship above and the packings
 * of the chosen subject below, from which rows can be dragged away. The grids show the two row
 * sets held by the panel, so each change replaces the row sets first and then refreshes the
 * models. Focusing a subject reloads the lower list, except while a refresh is in progress. After
 * a drop, the payload is translated back into row indexes of the list it came from.
 */
#include "shipping/ddt/PannelloPackingPronte.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "shipping/ddt/DDTUscita.h"
#include <QGroupBox>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QVBoxLayout>

namespace du = ddt_uscita;

PannelloPackingPronte::PannelloPackingPronte(Connection& db, QWidget* parent)
    : QDockWidget("Paking Pronte", parent), db_(db) {
    // QMainWindow identifies docks by object name when it saves and restores its layout, so
    // changing this name loses the stored position.
    setObjectName("dockPackingPronte");
    auto* divisore = new QSplitter(Qt::Vertical, this);
    auto* gbSoggetti = new QGroupBox("Soggetti con spedizioni pronte", divisore);
    grigliaSoggetti_ = new KvaGriglia(gbSoggetti, "gridSoggettiPacking");
    (new QVBoxLayout(gbSoggetti))->addWidget(grigliaSoggetti_);
    auto* gbLista = new QGroupBox("Elenco Packing ", divisore);
    grigliaLista_ = new KvaGriglia(gbLista, "gridListaPacking");
    (new QVBoxLayout(gbLista))->addWidget(grigliaLista_);
    // The grid receives the address of the member, not a copy. Assigning a new RowSet to soggetti_
    // or lista_ therefore changes the data beneath it, and aggiorna must follow.
    grigliaSoggetti_->impostaRowSet(&soggetti_);
    grigliaSoggetti_->modello()->impostaColonne({colonnaGriglia("codice_soggetto", "Codice", 80),
                                                 colonnaGriglia("nome_soggetto", "Ragione Sociale", 160),
                                                 colonnaGriglia("precarico_causale", "Causale", 60)});
    grigliaLista_->impostaRowSet(&lista_);
    grigliaLista_->modello()->impostaColonne({colonnaGriglia("id_packing", "ID Packing", 70),
                                              colonnaGriglia("data_ora_creazione", "Data Creazione", 120),
                                              colonnaGriglia("id_raggruppamento_packing", "ID Gruppo", 70),
                                              colonnaGriglia("ordine_cliente", "Ordine Cliente", 80)});
    for (auto [griglia, righe] : {std::pair{grigliaSoggetti_, &soggetti_}, std::pair{grigliaLista_, &lista_}}) {
        griglia->modello()->impostaSolaLettura(true);
        griglia->impostaSelezioneMultipla(true);
        // The lambda holds a pointer to the member, so it reads the current contents after every
        // reload. The range check covers a row index that no longer exists once the list has
        // become shorter. The inserito column decides between the two styles.
        griglia->modello()->impostaStileRiga([righe](int riga) {
            const bool inserita = riga >= 0 && riga < righe->rowCount() && righe->at(riga, "inserito").asBoolean();
            return QString(inserita ? "cxStyleRigaSelezionata" : "cxStyleRigaEvasa");
        });
    }
    // The registry names and key columns given here must stay equal to those in righeRilasciate,
    // which recognises the payload by them.
    grigliaSoggetti_->impostaTrascinamento("gridSoggettiPacking", {"codice_soggetto", "precarico_causale"});
    grigliaLista_->impostaTrascinamento("gridListaPacking", {"id_packing"});
    // The articles of a packing are queried through this callback by row, so they are not loaded
    // together with the list.
    grigliaLista_->impostaDettaglio(
        [this](int riga) { return du::articoliPacking(db_, lista_.value(riga, "id_packing")); });
    grigliaLista_->dettaglio()->modello()->impostaSolaLettura(true);
    grigliaLista_->dettaglio()->modello()->impostaColonne(
        {colonnaGriglia("codice_articolo", "Codice Articolo", 100),
         colonnaGriglia("descrizione_articolo", "Descrizione", 160),
         colonnaGriglia("revisione_articolo", "Rev.", 40, {.tipo = TipoDato::Intero}),
         colonnaGriglia("qta", "Quantità", 70)});
    setWidget(divisore);
}

// The grids let go of the lists before these go.
PannelloPackingPronte::~PannelloPackingPronte() {
    // Members are destroyed before the QDockWidget base, which deletes the child grids only
    // afterwards. Without this the grids would outlive the row sets they point to.
    grigliaSoggetti_->impostaRowSet(nullptr);
    grigliaLista_->impostaRowSet(nullptr);
}

// The focus the grids get meanwhile must not reopen the packing list, which would drop its marks.
void PannelloPackingPronte::aggiorna(bool soloLista) {
    // The rollback restores the earlier value on every way out, so an exception cannot leave the
    // panel deaf to focus changes.
    const QScopedValueRollback<bool> aggiornando(aggiornando_, true);
    // When a focus change in the subject grid caused the reload, that grid's data is unchanged and
    // only the packing list needs refreshing.
    if (!soloLista) grigliaSoggetti_->modello()->aggiorna();
    grigliaLista_->modello()->aggiorna();
}

void PannelloPackingPronte::apriSoggetto(const QString& codice) {
    soggetti_ = du::soggettiPacking(db_, codice, QString());
    // Row 0 may be asked for only when a subject was found; otherwise the packing list is emptied
    // as well.
    lista_ = soggetti_.isEmpty() ? RowSet() : du::listaPackingDi(db_, soggetti_, 0);
    aggiorna();
}

void PannelloPackingPronte::apri(const QString& soggetto, const QString& causale) {
    soggetti_ = du::soggettiPacking(db_, soggetto, QString());
    // Here the causal narrows the packing list but not the subjects, and the list does not depend
    // on the first subject row.
    lista_ = du::listaPacking(db_, soggetto, causale);
    aggiorna();
}

void PannelloPackingPronte::svuota() {
    soggetti_ = RowSet();
    lista_ = RowSet();
    aggiorna();
}

void PannelloPackingPronte::soggettoFocalizzato(int riga) {
    // A focus event can arrive with no row, as -1, or with an index past the end of the list; both
    // leave the packing list as it is.
    if (aggiornando_ || riga < 0 || riga >= soggetti_.rowCount()) return;
    lista_ = du::listaPackingDi(db_, soggetti_, riga);
    aggiorna(true);
}

std::optional<QList<int>> PannelloPackingPronte::righeRilasciate(const PayloadRegistro& payload,
                                                                 bool& dallaLista) const {
    dallaLista = payload.registro == "gridListaPacking";
    // No value means the payload comes from some other grid, which differs from a recognised
    // payload with its own list of rows. dallaLista is written in either case, and is false for a
    // foreign payload.
    if (!dallaLista && payload.registro != "gridSoggettiPacking") return std::nullopt;
    // Rows are looked up by key in the panel's present lists: the packing id for the lower grid,
    // subject code together with causal for the upper one.
    return dallaLista ? du::righeTrascinate(lista_, payload, {"id_packing"})
                      : du::righeTrascinate(soggetti_, payload, {"codice_soggetto", "precarico_causale"});
}
