// The offer registry of the order window and the offer lines dropped from it.
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "db/TzMacroQuery.h"
#include "core/TMDPrincipale.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include <QDockWidget>

namespace Dlg = KvaMessageDialog;

// Sets up fields, tables, conditions, columns and filters first and calls Apri() last, when the
// query is complete.
void TFormOrdiniCliente::creaOfferte() {
    TFrameRegistroSpalla* r = FrameRegistroSpallaOfferte = aggiungiRegistro(
        "Registro Offerte", "dockRegistroOfferte", "FrameRegistroSpallaOfferte", Qt::RightDockWidgetArea);
    r->Inizializza(false);
    r->ImpostaCampi("id_offerta, revisione_offerta, offerte_clienti.data_offerta::date AS data_offerta,"
                    " nome_soggetto, codice_soggetto");
    // The offer lines are joined so that "Articolo Contenuto" can search by article.
    r->ImpostaTabella("offerte_clienti JOIN clienti_fornitori USING (codice_soggetto)"
                      " JOIN offerte_clienti_righe USING (id_offerta, revisione_offerta)");
    r->ImpostaCondizioneFissa(ordini::condizioneOfferteAperte());
    // The join yields one row per offer line; grouping brings this back to one row per offer, so
    // an offer with three lines is listed once. A field added to ImpostaCampi has to be added here
    // too.
    r->ImpostaGroupBy("id_offerta, revisione_offerta, offerte_clienti.data_offerta, nome_soggetto, codice_soggetto");
    r->ImpostaOrdinamento("id_offerta DESC");
    r->AggiungiColonna("id_offerta", "ID Offerta", true, true, 110);
    r->AggiungiColonna("data_offerta", "Data", false, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Cliente", false, true, 200);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Cliente");
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->AggiungiFiltro("id_offerta", "ID Offerta");
    r->AggiungiFiltro("offerte_clienti_righe.codice_articolo", "Articolo Contenuto");
    r->Apri();
    if (auto* articoli = findChild<QDockWidget*>("dockRegistroArticoli")) {
        tabifyDockWidget(articoli, findChild<QDockWidget*>("dockRegistroOfferte"));
        articoli->raise();
    }
}

// Choosing the order's customer, or taking it from an offer, limits the
// registry to that customer's offers; an empty code lists every customer's.
void TFormOrdiniCliente::filtraOfferte(const QString& codiceSoggetto) {
    // Choosing the same customer again does not run the registry's query a second time. The null
    // test covers a window whose offer registry was not created.
    if (!FrameRegistroSpallaOfferte || codiceSoggetto == clienteOfferte_) return;
    clienteOfferte_ = codiceSoggetto;
    FrameRegistroSpallaOfferte->ImpostaCondizioneFissa(ordini::condizioneOfferteAperte(codiceSoggetto));
    FrameRegistroSpallaOfferte->RefreshFiltro();
}

bool TFormOrdiniCliente::AggiungiOfferteTrascinate(const PayloadRegistro& payload) {
    // Offers can be dropped in the detail view alone.
    if (payload.isEmpty() || !dati_.vistaDettagli) return false;
    // Each offer line goes into one order: an offer already in the order is not taken twice.
    for (int i = 0; i < payload.righe.size(); ++i) {
        // The whole payload is checked before anything is added. If offers 10 and 11 are dropped
        // and 11 is already in the order, neither is taken.
        if (!ordini::offertaPresente(dati_.righe, payload.valore(i, "id_offerta"))) continue;
        Dlg::MessaggioDlg(ordini::MessaggioOffertaPresente, Dlg::TipoInformazione, Dlg::Ok);
        return false;
    }
    bool aggiunte = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        const QVariant id = payload.valore(i, "id_offerta");
        // `|=` does not short-circuit, so the remaining offers are still added after the first
        // success. An offer that fails shows its message and the loop goes on.
        if (id.isValid() && !id.isNull()) aggiunte |= AggiungiRigheOfferta(id);
    }
    return aggiunte;
}

bool TFormOrdiniCliente::AggiungiRigheOfferta(const QVariant& IdOfferta) {
    const ordini::EsitoOfferta e =
        ordini::aggiungiRigheOfferta(ConnessionePrincipale(), dati_, IdOfferta, ConnessionePrincipale().adesso(),
                                     codiciLista(termini_), codiciLista(modalita_));
    if (!e.errore.isEmpty()) {
        Dlg::MessaggioDlg(e.errore, Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    if (e.clienteRilevato) {
        // The order had no customer and took the offer's, so the header is shown again and the
        // registry narrowed to that customer.
        mostraTestata();
        filtraOfferte(dati_.codiceSoggetto());
    }
    righeCambiate();
    // Taking over the customer counts as a change even when no line was added.
    return e.aggiunte > 0 || e.clienteRilevato;
}
