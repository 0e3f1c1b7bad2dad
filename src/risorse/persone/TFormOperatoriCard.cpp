// The operators window: chip-card fields and commands, and the photo.
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/TMDPrincipale.h"
#include "risorse/persone/TFormOperatori.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace Dlg = KvaMessageDialog;

// ---- card ----------------------------------------------------------------------------------

void TFormOperatori::mostraCard() {
    // setChecked does not emit clicked, so showing the stored state here does not run
    // CardIllimitataCliccata again.
    ckCardIllimitata->setChecked(dati_.cardIllimitata);
    lblScadenza->setVisible(!dati_.cardIllimitata);
    editScadenza->setVisible(!dati_.cardIllimitata);
}

// An unlimited card only hides the expiry date. The date stays in the row, so clearing the box
// brings the same date back.
void TFormOperatori::CardIllimitataCliccata() {
    if (dati_.operatore.rowCount() == 0) return;
    dati_.cardIllimitata = ckCardIllimitata->isChecked();
    mostraCard();
    ImpostaDatiModificati();
}

void TFormOperatori::SetParametriProgrammazione(QString& Param1, QString& Param2) {
    // Confirms the field still being edited first, so that the expiry read below is the one on
    // screen.
    legami_->confermaEditorAttivo();
    const QDate scadenza =
        dati_.operatore.rowCount() > 0 ? dati_.operatore.at(0, "data_scadenza_card").asDate() : QDate();
    Param1 = operatori::scadenzaProgrammazione(dati_.cardIllimitata, scadenza, operatori::separatoreDataUtente());
    Param2 = operatori::gruppiProgrammazione(dati_.gruppi);
}

void TFormOperatori::comandoCard(int terminale, int comando, const QString& p1, const QString& p2, bool bloccata) {
    // Anything but Accepted from the dialog leaves the row, the fields and the saved record as
    // they were.
    if (esecutore_(terminale, comando, p1, p2, true) != QDialog::Accepted) return;
    if (dati_.operatore.rowCount() == 0) return;
    dati_.operatore.setValue(0, "card_bloccata", bloccata);
    // The flag is raised while the fields are refilled from the row, and the form is marked as
    // modified on purpose just below.
    caricamento_ = true;
    legami_->carica();
    caricamento_ = false;
    ImpostaDatiModificati();
    Salva();
}

void TFormOperatori::BloccaCard() {
    if (!ModificheApplicate()) return;
    // Blocking and unblocking share terminal 1 and command 14. The second parameter tells them
    // apart, "1" here and "3" in SbloccaCard, and the last argument is the card_bloccata value
    // stored once the dialog is accepted.
    comandoCard(1, 14, editIdCard->text(), "1", true);
}

void TFormOperatori::SbloccaCard() {
    if (!ModificheApplicate()) return;
    comandoCard(1, 14, editIdCard->text(), "3", false);
}

void TFormOperatori::ProgrammaCard() {
    if (!ModificheApplicate()) return;
    QString p1, p2;
    SetParametriProgrammazione(p1, p2);
    comandoCard(operatori::terminaleProgrammazione(ConnessionePrincipale()), 31, p1, p2, true);
}

void TFormOperatori::AssegnaCardProgrammata(int idCartaChip) {
    if (dati_.operatore.rowCount() == 0) return;
    // The card is released through the connection before this person takes it. The new number is
    // only set in the row, and unlike comandoCard nothing is saved here.
    operatori::liberaCard(ConnessionePrincipale(), idCartaChip, dati_.id());
    dati_.operatore.setValue(0, "id_carta_chip", idCartaChip);
    caricamento_ = true;
    legami_->carica();
    caricamento_ = false;
    ImpostaDatiModificati();
}

// ---- photo ---------------------------------------------------------------------------------

void TFormOperatori::mostraFoto() {
    QImage immagine;
    if (!dati_.foto.isEmpty()) immagine.loadFromData(dati_.foto, "JPEG");
    // An empty photo and bytes that do not decode both end as a null image and show the "no photo"
    // label.
    if (immagine.isNull()) {
        imgFoto->clear();
        lblNoFoto->setVisible(true);
        return;
    }
    // The picture keeps its proportions: 800 x 600 in a 200 x 200 label becomes 200 x 150.
    imgFoto->setPixmap(QPixmap::fromImage(immagine).scaled(imgFoto->size(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
    lblNoFoto->setVisible(false);
}

void TFormOperatori::CercaImmagine() {
    if (dati_.operatore.rowCount() == 0) return;
    const QStringList scelti = ChiediFileApri("Foto", "JPeg Image (*.jpg)");
    if (scelti.isEmpty()) return;
    const QString file = scelti.first();
    // The size is judged before the file is read, so a refused picture is not loaded into memory.
    switch (operatori::controllaDimensioneFoto(KvaUtilsFiles::GetFileSize(file))) {
    case operatori::EsitoDimensioneFoto::Rifiutata: throw EKvaValidation(operatori::MessaggioFotoGrande);
    case operatori::EsitoDimensioneFoto::DaConfermare:
        if (Dlg::MessaggioDlg(operatori::MessaggioFotoElevata, Dlg::TipoAttenzione, Dlg::Si | Dlg::No) !=
            Dlg::EsitoSi)
            return;
        break;
    case operatori::EsitoDimensioneFoto::Accettata: break;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw EKvaError("Impossibile leggere il file " + file);
    assegnaFoto(f.readAll());
}

void TFormOperatori::assegnaFoto(const QByteArray& jpeg) {
    // The file's own bytes are stored, once they read as a JPEG picture.
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader lettore(&buffer, "JPEG");
    // The whole picture is decoded before dati_ is touched, so a bad file leaves the previous
    // photo in place.
    if (lettore.read().isNull()) throw EKvaValidation(operatori::MessaggioFotoNonValida);
    dati_.foto = jpeg;
    dati_.fotoModificata = true;
    mostraFoto();
    ImpostaDatiModificati();
}

void TFormOperatori::RimuoviImmagine() {
    if (Dlg::MessaggioDlg(operatori::MessaggioRimuoviFoto, Dlg::TipoConferma, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    CancellaFoto();
}

void TFormOperatori::CancellaFoto() {
    if (dati_.operatore.rowCount() == 0) return;
    dati_.foto.clear();
    // The flag tells a removed photo from one that was never there, as both are an empty array.
    dati_.fotoModificata = true;
    mostraFoto();
    ImpostaDatiModificati();
}
