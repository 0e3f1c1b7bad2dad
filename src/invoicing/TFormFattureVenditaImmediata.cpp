// The invoice a delivery note issues at once (IFatturaImmediata).
#include "core/LegameCampi.h"
#include "core/KvaEditData.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Valori.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/RigheDaFatturare.h"
#include "invoicing/TFormFattureVendita.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

// The markers are written to header row 0, so the insertion has to be open before them. carica()
// follows the writes to the data, as it does in the other methods here.
void TFormFattureVendita::NuovaFatturaImmediata() {
    ApriPerInserimento({ChiaveProvvisoria});
    dati_.immediataNuova = true;
    dati_.testata.setValue(0, "immediata", true);
    legami_->carica();
}

void TFormFattureVendita::ImpostaTestataImmediata(const TestataFatturaImmediata& t) {
    if (!conTestata()) return;
    // An id of zero or less leaves the stored one alone. It is set this early because
    // FiltraPannelliPerCliente, at the end, passes it to the panel filter.
    if (t.idDDT > 0) dati_.idDdtImmediata = t.idDDT;
    dati_.testata.setValue(0, "data_fattura", t.dataBolla);
    dataMostrata_ = t.dataBolla;
    ImpostaCliente(t.codiceSoggetto);
    fatture::CondizioniDaBolla(db(), dati_.testata, t);
    legami_->carica();
    // The date, customer and terms were just taken from the note, so their editors are closed to
    // changes.
    for (QWidget* w : std::initializer_list<QWidget*>{editDataFattura, editAnno, editCliente, editTerminiPagamento,
                                                       editModalitaPagamento, editScontoPercentuale, editScontoValuta})
        w->setEnabled(false);
    CaricaEsenzioniCliente();
    FiltraPannelliPerCliente();
}

// With the current row in block 3 the result is 4. With no current row, or an index outside the
// lines, it is 1.
int TFormFattureVendita::NuovoBloccoImmediata() const {
    const int corrente = gridRighe->rigaCorrente();
    if (corrente < 0 || corrente >= dati_.righe.rowCount()) return 1;
    return Campo(dati_.righe.value(corrente, "numero_blocco")).asInteger() + 1;
}

void TFormFattureVendita::AggiungiRigaImmediata(const QVariantMap& valori) {
    if (!conTestata()) return;
    const int r = dati_.righe.appendRow();
    fatture::ValoriNuovaRiga(dati_.righe, r, idDocumento());
    // The caller's values come after the defaults of ValoriNuovaRiga and so win over them.
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) dati_.righe.setValue(r, it.key(), it.value());
    if (valori.contains("iva")) {
        // An exempt customer's code replaces the given one before impostaIvaRiga, which derives
        // the exemption flag and the rate from whatever code the row then holds.
        if (clienteEsente_ || clienteConCodiceEsenzione_) dati_.righe.setValue(r, "iva", codiceEsenzione_);
        impostaIvaRiga(r);
    }
    fatture::RinumeraRighe(dati_.righe);
    gridRighe->modello()->aggiorna();
}

void TFormFattureVendita::ConcludiFatturaImmediata() {
    RichiamaAcconti();
    ricalcolaDopoSpese();
    actModifica->setEnabled(false);
    FrameNavBarGrigliaRighe->nbiElimina->setEnabled(false);
    ImpostaDatiModificati();
}

// A code that is not found sets the exemption to false but leaves the row's earlier percentage in
// place.
void TFormFattureVendita::impostaIvaRiga(int riga) {
    const fatture::CodiceIva* codice = codici_.trova(Campo(dati_.righe.value(riga, "iva")).asString());
    dati_.righe.setValue(riga, "esenzione", codice && codice->esenzione);
    if (codice) dati_.righe.setValue(riga, "percentuale_iva", QVariant::fromValue(codice->aliquota));
}
