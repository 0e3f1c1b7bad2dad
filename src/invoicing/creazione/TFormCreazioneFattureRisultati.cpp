// What TFormCreazioneFatture does with the invoices of its last run: the
// list of invoices with articles without price, "Stampa Fatture", "Invia
// Fatture x e-mail" and "Elimina Fatture Create".
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/PulsanteCella.h"
#include "db/Errors.h"
#include "invoicing/StampaFatture.h"
#include "invoicing/creazione/RisultatiCreazione.h"
#include "invoicing/creazione/TFormCreazioneFatture.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace Dlg = KvaMessageDialog;
namespace cf = creazioneFatture;

namespace {

// Empty data, a file that won't open and a short write all end in the same exception, which stops
// the mail loop before the message for that invoice goes out.
void scriviAllegato(const QString& percorso, const QByteArray& dati) {
    QFile file(percorso);
    if (dati.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(dati) != dati.size())
        throw EKvaError("Impossibile scrivere il file " + percorso);
}

}  // namespace

void TFormCreazioneFatture::creaGrigliaErrori() {
    // The grid is bound to the address of this member, so it gets its columns here, before the
    // binding. Later contents go in through the model's `sostituisci`.
    fattureErrate_ = cf::FattureSenzaPrezzo(db_, {});
    gridFattureErrate = new KvaGriglia(pnlRisultati, "gridFattureErrate");
    gridFattureErrate->impostaRowSet(&fattureErrate_);
    gridFattureErrate->modello()->impostaColonne(
        {colonnaGriglia("numero_fattura", "N. Fattura", 110), colonnaGriglia("codice_soggetto", "Cod. Cliente", 120)});
    pulsanteCella::ImpostaColonna(
        gridFattureErrate, "numero_fattura",
        [this](int riga) { eseguiProtetto([this, riga] { gridFattureErratenumero_fatturaPropertiesButtonClick(riga); }); },
        true);
    gridFattureErrate->hide();
}

// ---- prices ------------------------------------------------------------------------------

void TFormCreazioneFatture::ControllaPrezziMancanti() {
    // The replacement through the model also changes `fattureErrate_`, which the next line reads.
    // With an empty result the method returns without a message and without touching the panels.
    gridFattureErrate->modello()->sostituisci(cf::FattureSenzaPrezzo(db_, esito_.fattureCreate));
    if (fattureErrate_.isEmpty()) return;
    Dlg::MessaggioDlg(cf::AvvisoPrezziMancanti, Dlg::TipoInformazione, Dlg::Ok);
    mostraFattureErrate();
}

// The list of errors takes the place of the customers grid, and the results panel is opened if it
// is still hidden.
void TFormCreazioneFatture::mostraFattureErrate() {
    gridClientiDaFatturare->hide();
    gridFattureErrate->show();
    if (!PannelloRisultatiVisibile()) mostraRisultati(true);
}

// The check covers the whole last run again, not just the invoice that was closed: a corrected
// invoice leaves the list, and the message comes back while others remain.
void TFormCreazioneFatture::DopoChiusuraFattura() { eseguiProtetto([this] { ControllaPrezziMancanti(); }); }

void TFormCreazioneFatture::gridFattureErratenumero_fatturaPropertiesButtonClick(int riga) {
    if (riga < 0 || riga >= fattureErrate_.rowCount()) return;
    const int id = fattureErrate_.at(riga, "id_fattura_vendita").asInteger();
    // The cast gives null when the window opened is not a `TFormGestione`; then no record is
    // looked for.
    if (auto* f = qobject_cast<TFormGestione*>(registroFinestre().apri("TFormFattureVendita", this, Apertura::S)))
        f->PosizionaSuRecord("id_fattura_vendita", id);
}

// ---- print and e-mail ----------------------------------------------------------------------

void TFormCreazioneFatture::btnStampaFattureClick() {
    TMDStampaFatture stampa(db_);
    stampa.StampaFatture(this, esito_.fattureCreate);
}

void TFormCreazioneFatture::btnInviaFattureXemailClick() {
    // The list of messages and the sender are both obtained before the loop, so an exception in
    // either one leaves the whole run unsent.
    const std::vector<cf::InvioFattura> invii = cf::ControllaInvioEmail(db_, esito_.fattureCreate);
    const invioDocumenti::Indirizzo mittente = invioDocumenti::mittente(db_);
    for (const cf::InvioFattura& invio : invii) {
        TMDStampaFatture stampa(db_);
        stampa.StampaFatture(this, QList<int>{invio.idFattura});
        const QString allegato = QDir(KvaUtilsFiles::GetTempDirectory()).filePath(cf::NomeAllegato(invio.numero));
        scriviAllegato(allegato, stampa.EsportaFatturaPdf(invio.idFattura, invio.idFattura));
        invioDocumenti::invia(invio.destinatario, mittente, cf::OggettoEmail(invio.numero),
                              cf::CorpoEmail(invio.numero), allegato);
    }
    btnInviaFattureXemail->setEnabled(false);
}

// ---- deletion ----------------------------------------------------------------------------

void TFormCreazioneFatture::btnEliminaFattureClick() {
    try {
        cf::EliminaFattureCreate(db_, esito_.fattureCreate);
    } catch (const EKvaError& e) {
        // A refusal of the server comes after the first line: its readable part is shown.
        const QString messaggio = e.messaggio();
        // With "A\rB" the text after the '\r' goes through `EstraiTestoErrore` and is shown below
        // "A". Without a '\r' the index is -1, `mid(0)` takes the whole message, and the extracted
        // text is shown alone.
        const qsizetype aCapo = messaggio.indexOf('\r');
        QString motivo;
        Dlg::EstraiTestoErrore(messaggio.mid(aCapo + 1), motivo);
        Dlg::MessaggioDlg(aCapo < 0 ? motivo.trimmed() : messaggio.left(aCapo) + "\r" + motivo.trimmed(),
                          Dlg::TipoErrore, Dlg::Ok);
        // After a refusal the results and their buttons stay as they were.
        return;
    }
    abilitaRisultati(false);
    btnCreaFatture->setEnabled(true);
    // An empty set built with the same columns clears the rows while the grid keeps its layout.
    gridFattureErrate->modello()->sostituisci(RowSet(fattureErrate_.colonne()));
    mostraRisultati(false);
}
