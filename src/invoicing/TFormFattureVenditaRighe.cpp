// The rows bar of the sales invoice: lines in blocks, moved and deleted.
#include "core/LegameCampi.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "invoicing/RigheDaFatturare.h"
#include "invoicing/TFormFattureVendita.h"
#include "core/KvaMessageDialog.h"
#include <QAction>

namespace Dlg = KvaMessageDialog;

// The row values are written straight into dati_.righe, and the grid model and the invoice are
// told afterwards. Without header data, or in read-only mode, nothing is touched.
void TFormFattureVendita::FrameNavBarGrigliaRigheAggiungiClick() {
    if (!conTestata() || solaLettura_) return;
    CaricaEsenzioniCliente();
    // Taken before the row is added, so the calculation sees just the rows already on the invoice.
    const int blocco = fatture::ProssimoBlocco(dati_.righe);
    const int riga = gridRighe->modello()->aggiungiRiga();
    dati_.righe.setValue(riga, "numero_blocco", blocco);
    dati_.righe.setValue(riga, "quantita", QVariant::fromValue(Decimal(1)));
    // The || binds tighter than the ?:, so either flag is enough to select the exemption code in
    // place of the current VAT code.
    dati_.righe.setValue(riga, "iva",
                         clienteEsente_ || clienteConCodiceEsenzione_ ? codiceEsenzione_ : codiceIvaCorrente());
    // The three values bypassed the model, so it has to be told about the row before the grid
    // moves there.
    gridRighe->modello()->rigaCambiata(riga);
    gridRighe->impostaRigaCorrente(riga);
    rigaModificata();
}

void TFormFattureVendita::FrameNavBarGrigliaRigheEliminaRigaClick() {
    if (!conTestata() || solaLettura_ || dati_.righe.isEmpty()) return;
    const int corrente = gridRighe->rigaCorrente();
    const RowSet& righe = dati_.righe;
    // An article delivered or ordered: its DDT or order entry is freed with it.
    const bool diDocumento = corrente >= 0 && corrente < righe.rowCount() &&
                             !righe.at(corrente, "codice_articolo").asString().isEmpty() &&
                             (!righe.at(corrente, "codice_bolla").asString().isEmpty() ||
                              !righe.value(corrente, "id_ordine_cliente").isNull());
    // Both ways of deleting can leave the row in place, for instance when the user cancels. Since
    // righe refers to the live rows, comparing the counts afterwards shows whether one really
    // went, and the follow-up runs only then.
    const int prima = righe.rowCount();
    if (!diDocumento)
        FrameNavBarGrigliaRighe->nbiEliminaClick();
    else if (Dlg::MessaggioDlg("Eliminare la riga selezionata?", Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla) ==
             Dlg::EsitoOk)
        gridRighe->modello()->eliminaRiga(corrente);
    if (righe.rowCount() < prima) dopoEliminazione();
}

void TFormFattureVendita::FrameNavBarGrigliaRigheEliminaBloccoClick() {
    const int corrente = gridRighe->rigaCorrente();
    if (!conTestata() || solaLettura_ || corrente < 0 || corrente >= dati_.righe.rowCount()) return;
    const RowSet& righe = dati_.righe;
    // A row with neither DDT nor order has no document to remove with it. It goes to the
    // single-row delete, where the same two fields lead to the navigation bar's own deletion.
    if (righe.at(corrente, "codice_bolla").asString().isEmpty() && righe.value(corrente, "id_ordine_cliente").isNull()) {
        FrameNavBarGrigliaRigheEliminaRigaClick();
        return;
    }
    if (Dlg::MessaggioDlg("Attenzione eliminando la riga selezionata verrà eliminato\rl'intero DDT o Ordine a cui "
                          "essa fa riferimento, si vuole procedere?",
                          Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla) != Dlg::EsitoOk)
        return;
    // Copied out first, because the row it is read from disappears inside the loop.
    const QVariant blocco = righe.value(corrente, "numero_blocco");
    // Runs from the last row up, so a deletion shifts only rows already visited and corrente stays
    // right until its turn. With block 2 on rows 1 and 2 and corrente 2, row 2 goes first, then
    // row 1. A null block number matches no other row, so then just the current one is deleted.
    for (int i = righe.rowCount() - 1; i >= 0; --i)
        if (i == corrente || (!blocco.isNull() && righe.value(i, "numero_blocco") == blocco))
            gridRighe->modello()->eliminaRiga(i);
    dopoEliminazione();
}

void TFormFattureVendita::AggiungiArticoliTrascinati(const QStringList& codiciArticolo) {
    if (!conTestata() || solaLettura_ || codiciArticolo.isEmpty() || !conCliente()) return;
    // One number for the whole drop: three articles dragged together become three rows of the same
    // block.
    const int blocco = fatture::ProssimoBlocco(dati_.righe);
    for (const QString& codice : codiciArticolo) {
        const int riga = gridRighe->modello()->aggiungiRiga();
        dati_.righe.setValue(riga, "numero_blocco", blocco);
        AggiungiRigaArticolo(riga, codice);
    }
}

void TFormFattureVendita::svuotaDopoUltimaRiga() {
    while (scadenze_.rowCount() > 0) scadenze_.deleteRow(0);
    // Replaced by an empty set built from the same columns, so the rows go but the structure
    // stays.
    riepilogo_ = RowSet(riepilogo_.colonne());
    gridScadenze->modello()->aggiorna();
    gridRiepilogoIva->modello()->aggiorna();
    totaleRighe_ = totaleImponibile_ = totaleImposta_ = totaleFattura_ = Decimal(0);
    mostraTotali();
}

void TFormFattureVendita::SpostaBlocco(int sorgente, int destinazione) {
    if (!conTestata() || solaLettura_ || sorgente == destinazione) return;
    // The fatture:: prefix is needed: an unqualified name would find this method itself, which
    // takes no row set.
    fatture::SpostaBlocco(dati_.righe, sorgente, destinazione);
    gridRighe->modello()->aggiorna();
    rigaModificata();
}

void TFormFattureVendita::AllineaScontoVenditaDiretta(const Decimal& totaleVendita,
                                                      const Decimal& scontoValutaVendita) {
    if (!conTestata()) return;
    const auto sconto = fatture::AllineaScontoVenditaDiretta(totaleVendita, totaleFattura_, scontoValutaVendita);
    // Comes before the test below, so it runs even when no discount results and the header keeps
    // its value.
    ImpostaDatiModificati();
    if (!sconto) return;
    dati_.testata.setValue(0, "sc_maggior_valuta_su_totale", QVariant::fromValue(*sconto));
    // The header row was written directly, so the bindings load it again before the recalculation
    // starts.
    legami_->carica();
    ricalcolaDopoSpese();
}
