/*
 * Shows the login dialog and turns its fields into a connection attempt on the global
 * MDPrincipale. The constructor lays out the widgets, restores what was remembered and then copies
 * in the data module's connection parameters. Esegui first uses up the queued answers of the
 * dialog seam, driving each through btnLogInClick, and falls back to a modal exec when none is
 * left. btnLogInClick stores the remembered values only after Connetti has succeeded, then
 * accepts. Accepting and rejecting both end in done, which fades a visible window out before
 * closing it.
 */
#include "core/forms/TFormLogIn.h"
#include "core/Dialoghi.h"
#include "core/Portachiavi.h"
#include "core/TMDPrincipale.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <cmath>

const QString TFormLogIn::ChiaveUtenti = QStringLiteral("LogIn/Utenti");
const QString TFormLogIn::ChiaveUltimoUtente = QStringLiteral("LogIn/UltimoUtente");
const QString TFormLogIn::ChiaveRicorda = QStringLiteral("LogIn/Ricorda");
// A prefix, not a whole key: chiavePassword appends the account name, so the account "mario" has
// the keyring entry "LogIn/mario".
const QString TFormLogIn::ChiavePassword = QStringLiteral("LogIn/");

namespace {

// ripristinaValori and memorizzaValori both open the settings through this function. Changing
// either name makes the values already stored unreachable.
QSettings impostazioniUtente() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kanvatra"),
                     QStringLiteral("Kanvatra One"));
}

// The keyring entry of one account's remembered password.
QString chiavePassword(const QString& utente) { return TFormLogIn::ChiavePassword + utente; }

// A missing picture is no error: the label just stays empty.
void caricaImmagine(QLabel* etichetta, const QString& file) {
    if (QFile::exists(file)) etichetta->setPixmap(QPixmap(file));
}

// Coordinates are absolute and the height is fixed at 18, so a field placed 18 lower starts right
// under its label: "Nome Utente" lies at y 110, its combo box at y 128.
QLabel* etichetta(const QString& testo, QWidget* parent, int x, int y, int w) {
    auto* l = new QLabel(testo, parent);
    l->setGeometry(x, y, w, 18);
    return l;
}

// The label names its field: a screen reader reads the field by it, and a
// mnemonic in the label moves the focus there.
void nomina(QLabel* etichetta, QWidget* campo) {
    etichetta->setBuddy(campo);
    campo->setAccessibleName(TFormLogIn::NomeAccessibile(etichetta->text()));
}

}  // namespace

// cleanPath resolves the ".." in the text alone: the folder "/opt/k/bin" gives
// "/opt/k/images/Azienda/logo_login.png". The name is compared with regard to case, and an empty
// name selects the standard logo.
QString TFormLogIn::FileLogo(const QString& cartellaEseguibile, const QString& nomeEseguibile) {
    // The access-control edition is the same program under its own name.
    const bool portiva = nomeEseguibile == QLatin1String("Portiva.exe") || nomeEseguibile == QLatin1String("Portiva");
    const QString file = portiva ? "logo_portiva_login.png" : "logo_login.png";
    return QDir::cleanPath(QDir(cartellaEseguibile).filePath("../images/Azienda/" + file));
}

QString TFormLogIn::FileImmagineLogin(const QString& cartellaEseguibile) {
    return QDir::cleanPath(QDir(cartellaEseguibile).filePath("../images/login.png"));
}

TFormLogIn::TFormLogIn(QWidget* owner) : QDialog(owner) {
    setObjectName("FormLogIn");
    setWindowTitle("LogIn");
    // CustomizeWindowHint drops the default title bar buttons, so only the title and the close
    // button asked for here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // The dialog can be built without a data module: the folder then comes from Qt and the program
    // name stays empty.
    const QString cartella = MDPrincipale ? MDPrincipale->PercorsoEseguibile : QCoreApplication::applicationDirPath();
    const QString nomeEseguibile = MDPrincipale ? MDPrincipale->NomeEseguibile : QString();

    ImageLogoLogin_ = new QLabel(this);
    ImageLogoLogin_->setObjectName("ImageLogoLogin");
    ImageLogoLogin_->setGeometry(0, 0, Larghezza, 100);
    ImageLogoLogin_->setAlignment(Qt::AlignCenter);
    ImageLogoLogin_->setScaledContents(false);
    caricaImmagine(ImageLogoLogin_, FileLogo(cartella, nomeEseguibile));

    ImageLogIn_ = new QLabel(this);
    ImageLogIn_->setObjectName("ImageLogIn");
    ImageLogIn_->setGeometry(12, 110, 110, 130);
    ImageLogIn_->setAlignment(Qt::AlignCenter);
    caricaImmagine(ImageLogIn_, FileImmagineLogin(cartella));

    QLabel* lblUtente = etichetta("Nome Utente", this, 140, 110, 300);
    cbUsername_ = new QComboBox(this);
    cbUsername_->setObjectName("cbUsername");
    cbUsername_->setEditable(true);
    // NoInsert keeps Enter in the edit field from adding whatever was typed to the list. A new
    // name enters it only in memorizzaValori, after a successful login.
    cbUsername_->setInsertPolicy(QComboBox::NoInsert);
    cbUsername_->setGeometry(140, 128, 315, 26);

    nomina(lblUtente, cbUsername_);

    QLabel* lblPassword = etichetta("Password", this, 140, 160, 300);
    edPassword_ = new QLineEdit(this);
    edPassword_->setObjectName("edPassword");
    edPassword_->setEchoMode(QLineEdit::Password);
    edPassword_->setGeometry(140, 178, 315, 26);
    nomina(lblPassword, edPassword_);

    ckRicordaNomeUtente_ = new QCheckBox("Ricorda Nome Utente e Password", this);
    ckRicordaNomeUtente_->setObjectName("ckRicordaNomeUtente");
    ckRicordaNomeUtente_->setGeometry(140, 212, 315, 22);

    cxButton1_ = new QPushButton("Opzioni >>", this);
    cxButton1_->setObjectName("cxButton1");
    // With autoDefault off this button does not take over Enter when it has the focus; Enter stays
    // with "Accedi".
    cxButton1_->setAutoDefault(false);
    cxButton1_->setGeometry(12, 250, 110, 30);
    btnLogIn_ = new QPushButton("Accedi", this);
    btnLogIn_->setObjectName("btnLogIn");
    btnLogIn_->setDefault(true);
    btnLogIn_->setGeometry(245, 250, 100, 30);
    btnAnnullaLogIn_ = new QPushButton("Annulla", this);
    btnAnnullaLogIn_->setObjectName("btnAnnullaLogIn");
    btnAnnullaLogIn_->setAutoDefault(false);
    btnAnnullaLogIn_->setGeometry(355, 250, 100, 30);

    // The options lie below the collapsed height: "Opzioni >>" uncovers them.
    QLabel* lblHost = etichetta("Server", this, 12, 296, 45);
    edHost_ = new QLineEdit(this);
    edHost_->setObjectName("edHost");
    // At y 292 the row starts just below AltezzaRidotta (290) and ends at 318, inside
    // AltezzaEstesa (325).
    edHost_->setGeometry(60, 292, 150, 26);
    nomina(lblHost, edHost_);
    QLabel* lblDatabase = etichetta("Database", this, 218, 296, 60);
    edDatabase_ = new QLineEdit(this);
    edDatabase_->setObjectName("edDatabase");
    edDatabase_->setGeometry(280, 292, 95, 26);
    nomina(lblDatabase, edDatabase_);
    QLabel* lblPort = etichetta("Port", this, 382, 296, 30);
    edPort_ = new QLineEdit(this);
    edPort_->setObjectName("edPort");
    edPort_->setGeometry(412, 292, 48, 26);
    nomina(lblPort, edPort_);

    connect(btnLogIn_, &QPushButton::clicked, this, &TFormLogIn::btnLogInClick);
    connect(btnAnnullaLogIn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButton1_, &QPushButton::clicked, this, &TFormLogIn::cxButton1Click);

    // Must be set before ripristinaValori, which reads it to decide whether a remembered password
    // may be fetched.
    ricordaAbilitato_ = MDPrincipale && MDPrincipale->RicordaUtentePassword;
    ckRicordaNomeUtente_->setVisible(ricordaAbilitato_);
    ripristinaValori();
    setFixedSize(Larghezza, AltezzaRidotta);

    if (MDPrincipale) {
        const ParametriConnessione& p = MDPrincipale->ParametriDatabase();
        edHost_->setText(p.host);
        edDatabase_->setText(p.database);
        edPort_->setText(QString::number(p.porta));
    }
}

// The list of names and the last name are restored in any case; only the check box and the
// password depend on the installation's consent.
void TFormLogIn::ripristinaValori() {
    QSettings s = impostazioniUtente();
    cbUsername_->addItems(s.value(ChiaveUtenti).toStringList());
    const QString utente = s.value(ChiaveUltimoUtente).toString();
    cbUsername_->setCurrentText(utente);
    // Without the installation's consent nothing is remembered, whatever an
    // earlier run stored.
    const bool ricorda = ricordaAbilitato_ && s.value(ChiaveRicorda, false).toBool();
    ckRicordaNomeUtente_->setChecked(ricorda);
    if (ricorda && !utente.isEmpty()) {
        // The password arrives through a callback, when the fields may have changed. It is filled
        // in only while the field is still empty and the same account is still shown.
        portachiavi().leggi(chiavePassword(utente), this, [this, utente](const QString& password) {
            if (edPassword_->text().isEmpty() && cbUsername_->currentText() == utente) edPassword_->setText(password);
        });
    }
}

// Runs only after a successful connection. The previous account is read before its key is
// overwritten, and the current name before the combo box may be cleared: the keyring calls at the
// end need both.
void TFormLogIn::memorizzaValori() {
    QSettings s = impostazioniUtente();
    const QString precedente = s.value(ChiaveUltimoUtente).toString();
    const QString utente = cbUsername_->currentText();
    const bool ricorda = ricordaAbilitato_ && ckRicordaNomeUtente_->isChecked();
    if (ricorda) {
        // The whole name is compared with regard to case: "Mario" and "mario" are two entries,
        // while a name already listed is not added twice.
        if (cbUsername_->findText(utente, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            cbUsername_->addItem(utente);
    } else {
        // Without the tick an empty last name is stored, so the next dialog proposes no account.
        // The names already in the list are kept.
        cbUsername_->setCurrentText(QString());
        edPassword_->clear();
    }
    QStringList utenti;
    for (int i = 0; i < cbUsername_->count(); ++i) utenti << cbUsername_->itemText(i);
    s.setValue(ChiaveUtenti, utenti);
    s.setValue(ChiaveUltimoUtente, cbUsername_->currentText());
    s.setValue(ChiaveRicorda, ckRicordaNomeUtente_->isChecked());

    // One password at most is remembered: the last account's, when ticked.
    if (!precedente.isEmpty() && precedente != utente) portachiavi().cancella(chiavePassword(precedente));
    // An empty name would address the bare prefix as if it were an account's entry.
    if (utente.isEmpty()) return;
    if (ricorda)
        portachiavi().scrivi(chiavePassword(utente), edPassword_->text());
    else
        portachiavi().cancella(chiavePassword(utente));
}

void TFormLogIn::btnLogInClick() {
    const QString utente = cbUsername_->currentText().trimmed();
    // The trimmed name goes back into the combo box because memorizzaValori reads it from there: "
    // mario " connects and is remembered as "mario".
    cbUsername_->setCurrentText(utente);
    if (!MDPrincipale || !MDPrincipale->Connetti(utente, edPassword_->text(), edHost_->text(), edDatabase_->text(),
                                                 edPort_->text()))
        return;
    memorizzaValori();
    accept();
}

void TFormLogIn::cxButton1Click() {
    // Nothing sets the flag back, so the options stay uncovered; showEvent reads it to choose the
    // height.
    estesa_ = true;
    setFixedSize(qRound(Larghezza * scala()), qRound(AltezzaEstesa * scala()));
}

bool TFormLogIn::OpzioniVisibili() const { return estesa_; }

// The order of the replacements matters: in "&Nome && Cognome:" the pair is first parked as a
// control character, then the lone marker is removed, then the pair returns as one "&", giving
// "Nome & Cognome".
QString TFormLogIn::NomeAccessibile(QString testoEtichetta) {
    // "&&" is a literal ampersand; a single "&" only marks the mnemonic.
    testoEtichetta.replace(QLatin1String("&&"), QChar(0x1));
    testoEtichetta.remove(QLatin1Char('&'));
    testoEtichetta.replace(QChar(0x1), QLatin1Char('&'));
    testoEtichetta.remove(QLatin1Char(':'));
    return testoEtichetta.trimmed();
}

// The password is left out, so a request to the dialog seam does not carry it.
QVariantMap TFormLogIn::valoriMostrati() const {
    return {{"utente", cbUsername_->currentText()},
            {"host", edHost_->text()},
            {"database", edDatabase_->text()},
            {"porta", edPort_->text()},
            {"ricordaVisibile", ricordaAbilitato_},
            {"ricorda", ckRicordaNomeUtente_->isChecked()}};
}

int TFormLogIn::Esegui() {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("login");
    richiesta.titolo = windowTitle();
    richiesta.valori = valoriMostrati();
    while (const auto risposta = risposte().rispondi(richiesta, QVariant())) {
        if (risposta->typeId() != QMetaType::QVariantMap) {
            // The result is set by hand because this path does not go through done.
            setResult(Rejected);
            return Rejected;
        }
        const QVariantMap r = risposta->toMap();
        if (r.contains("utente")) cbUsername_->setCurrentText(r.value("utente").toString());
        if (r.contains("password")) edPassword_->setText(r.value("password").toString());
        if (r.contains("host")) edHost_->setText(r.value("host").toString());
        if (r.contains("database")) edDatabase_->setText(r.value("database").toString());
        if (r.contains("porta")) edPort_->setText(r.value("porta").toString());
        if (r.contains("ricorda")) ckRicordaNomeUtente_->setChecked(r.value("ricorda").toBool());
        btnLogInClick();
        // accept sets the result even though the window was not shown. After a failed attempt it
        // is still the initial Rejected, and the request is refreshed for the next answer.
        if (result() == Accepted) return Accepted;
        richiesta.valori = valoriMostrati();
    }
    return exec();
}

// The sizes are written for 96 dpi: at 120 dpi the factor is 1.25 and the width of 470 becomes
// 588. Without a screen the factor is 1.
double TFormLogIn::scala() const {
    const QScreen* schermo = screen() ? screen() : QGuiApplication::primaryScreen();
    return schermo ? schermo->logicalDotsPerInchY() / 96.0 : 1.0;
}

void TFormLogIn::showEvent(QShowEvent* evento) {
    // done leaves the opacity at 0, so a dialog shown again has to be made opaque first.
    setWindowOpacity(1.0);
    const int altezza = estesa_ ? AltezzaEstesa : AltezzaRidotta;
    setFixedSize(qRound(Larghezza * scala()), qRound(altezza * scala()));
    if (const QScreen* schermo = screen())
        move(schermo->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(evento);
}

void TFormLogIn::done(int esito) {
    // Fades out before closing.
    if (isVisible() && !inChiusura_) {
        // processEvents below can deliver another click or close request and enter done again; the
        // flag makes that inner call skip the fade.
        inChiusura_ = true;
        for (int i = 1; i <= 15; ++i) {
            // The opacity falls from 239/255 in the first step to 15/255 in the fifteenth.
            setWindowOpacity((255 - 16 * i) / 255.0);
            QThread::msleep(1);
            QCoreApplication::processEvents();
        }
        setWindowOpacity(0.0);
        inChiusura_ = false;
    }
    QDialog::done(esito);
}
