/*
 * Prints the labels of a job order's serials over a serial port or a TCP/IP link chosen in a small
 * modal dialog. The constructor builds the widgets, lists the machine's ports and enables the
 * fields of the chosen link. OK runs stampa(), which reads the caller's properties, gathers labels
 * and template, opens the link and sends the lines; the dialog closes with Accepted only if that
 * ends without an error.
 */
#include "stock/sn/TFormGestioneStampeKanvatra.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "stock/sn/StampeSN.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QVBoxLayout>

// costruisci() comes first, since the later steps use its widgets. It checks rbSeriale before
// toggled is connected, so aggiornaConnessione() is called once by hand. One connection is enough:
// the two radio buttons share a parent and exclude each other, so either choice toggles rbSeriale.
TFormGestioneStampeKanvatra::TFormGestioneStampeKanvatra(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TFormGestioneStampeKanvatra"));
    setWindowTitle(QStringLiteral("Gestione Stampe SN"));
    setModal(true);
    costruisci();
    caricaPorte();
    aggiornaConnessione();
    connect(rbSeriale, &QRadioButton::toggled, this, [this] { aggiornaConnessione(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
}

void TFormGestioneStampeKanvatra::costruisci() {
    auto* layout = new QVBoxLayout(this);
    auto* gruppo = new QGroupBox(QStringLiteral("Connessione"), this);
    gruppo->setObjectName(QStringLiteral("rgConnessione"));
    auto* g = new QGridLayout(gruppo);
    rbSeriale = new QRadioButton(QStringLiteral("Seriale"), gruppo);
    rbSeriale->setObjectName(QStringLiteral("rbSeriale"));
    rbSeriale->setChecked(true);
    rbTcpIp = new QRadioButton(QStringLiteral("TCP/IP"), gruppo);
    rbTcpIp->setObjectName(QStringLiteral("rbTcpIp"));
    cbPorta = new QComboBox(gruppo);
    cbPorta->setObjectName(QStringLiteral("cbPorta"));
    cbPorta->setEditable(true);   // a device path may be typed
    cbPorta->setMinimumWidth(200);
    editIndirizzoIP = new QLineEdit(gruppo);
    editIndirizzoIP->setObjectName(QStringLiteral("editIndirizzoIP"));
    editPortaTCP = new QLineEdit(gruppo);
    editPortaTCP->setObjectName(QStringLiteral("editPortaTCP"));
    editPortaTCP->setValidator(new QIntValidator(1, 65535, editPortaTCP));
    g->addWidget(rbSeriale, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Porta"), gruppo), 0, 1);
    g->addWidget(cbPorta, 0, 2);
    g->addWidget(rbTcpIp, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Indirizzo IP"), gruppo), 1, 1);
    g->addWidget(editIndirizzoIP, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Porta"), gruppo), 2, 1);
    g->addWidget(editPortaTCP, 2, 2);
    layout->addWidget(gruppo);
    auto* pulsanti = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("BitBtn2"));
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("BitBtn1"));
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnOk);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
}

void TFormGestioneStampeKanvatra::caricaPorte() {
    cbPorta->clear();
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) cbPorta->addItem(p.systemLocation());
    const QString configurata = MDPrincipale ? MDPrincipale->ComPortStampa : QString();
    // Items are system locations, for example /dev/ttyUSB0, and the configured port must equal one
    // of them exactly, case included. Without a match the first port found stays current.
    const int i = cbPorta->findText(configurata);
    if (i >= 0) cbPorta->setCurrentIndex(i);
}

// A disabled field keeps its text, so switching between the two links loses nothing already typed.
void TFormGestioneStampeKanvatra::aggiornaConnessione() {
    const bool seriale = rbSeriale->isChecked();
    cbPorta->setEnabled(seriale);
    editIndirizzoIP->setEnabled(!seriale);
    editPortaTCP->setEnabled(!seriale);
}

// rect().center() is half the dialog's size: on a 1920x1040 area at 0,0 a 400x200 dialog goes to
// 959-199, 519-99, that is 760,420.
void TFormGestioneStampeKanvatra::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on the screen, whoever owns the dialog.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// After a failure the user can correct the connection and press OK again; stampa() then starts
// over from the first label.
void TFormGestioneStampeKanvatra::BitBtn2Click() {
    try {
        stampa();
    } catch (const EKvaError& e) {
        KvaMessageDialog::MessaggioDlg(e.messaggio(), KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return;
    }
    accept();
}

// The caller's properties are read here, at the moment of printing, so they
// may be set at any time before exec().
void TFormGestioneStampeKanvatra::stampa() {
    const QString commessa = property("CodiceCommessa").toString();
    Connection& db = ConnessionePrincipale();
    // Labels and template are read before the link is opened, so an error in either leaves the
    // printer untouched. In list mode SNDa and SNA are not read; an unset ModoElenco counts as
    // false and selects the interval.
    const std::vector<stampeSN::Etichetta> etichette =
        property("ModoElenco").toBool()
            ? stampeSN::etichetteElenco(db, commessa, property("Elenco").toStringList())
            : stampeSN::etichetteIntervallo(db, commessa, property("SNDa").toInt(), property("SNA").toInt());
    const QString cartella = MDPrincipale ? MDPrincipale->PercorsoEseguibile : QString();
    const QList<QByteArray> modello = stampeSN::leggiModello(stampeSN::percorsoModello(cartella));
    std::unique_ptr<stampeSN::Collegamento> linea =
        rbSeriale->isChecked() ? stampeSN::apriSeriale(cbPorta->currentText().trimmed())
                               : stampeSN::apriTcp(editIndirizzoIP->text().trimmed(), editPortaTCP->text().toInt());
    stampeSN::stampaEtichette(modello, etichette, [&linea](const QByteArray& riga) { linea->invia(riga); });
    // Reached only when every line was handed over; an exception before it skips this call and the
    // unique_ptr destroys the link.
    linea->concludi();
}
