/*
 * Shows a terminal command with its target and parameters, sends it on confirmation and reports
 * the outcome through the dialog's result code. Esegui loads the terminal, port and parameters,
 * then runs the dialog modally; btnConfermaClick passes them to comandiTerminale::invia. A
 * confirmed command sets successo_ and starts the closing timer, except for programming a card,
 * where a second timer first polls the database for the card. Each way of closing ends in done,
 * which stops both timers and stores the window settings.
 */
#include "risorse/accessi/TFormConfermaProgrammazioneTerminaleAccessi.h"
#include "core/TMDPrincipale.h"
#include "core/grid/LayoutGriglia.h"
#include "risorse/accessi/ComandiTerminale.h"
#include "risorse/accessi/ProtocolloTerminali.h"
#include "risorse/accessi/RiceventeCardProgrammata.h"
#include "risorse/accessi/TZeranticPresenze.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString ChiaveFinestra = QStringLiteral("FormConfermaProgrammazioneTerminaleAccessi/");

QLineEdit* confermaCampoSolaLettura(QWidget* padre, const char* nome) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(nome);
    e->setReadOnly(true);
    return e;
}

// Without the main data module the folder comes from Qt, whose path has no trailing slash, so one
// is added.
QString cartellaProgramma() {
    if (MDPrincipale) return MDPrincipale->PercorsoEseguibile;
    return QCoreApplication::applicationDirPath() + '/';
}

// Shows what was just painted for a moment, as the success display does.
void confermaPausa(QWidget* w, int ms) {
    // repaint() draws at once. The sleep blocks the event loop, so a merely scheduled update would
    // not appear until after the pause.
    w->repaint();
    QThread::msleep(ulong(ms));
}

}  // namespace

TFormConfermaProgrammazioneTerminaleAccessi::TFormConfermaProgrammazioneTerminaleAccessi(QWidget* owner,
                                                                                       Connection* db)
    : QDialog(owner), db_(db) {
    setObjectName("FormConfermaProgrammazioneTerminaleAccessi");
    setWindowTitle(QStringLiteral("Conferma Programmazione Terminale Accessi"));
    // The widgets must exist, and the dialog must have its size, before the settings are restored:
    // the tick goes into a check box and the centring uses the geometry.
    costruisci();
    ripristinaImpostazioni();
}

TFormConfermaProgrammazioneTerminaleAccessi::~TFormConfermaProgrammazioneTerminaleAccessi() = default;

// A null connection given to the constructor means the program's main one. It is looked up at each
// call, not stored.
Connection& TFormConfermaProgrammazioneTerminaleAccessi::db() const {
    return db_ ? *db_ : ConnessionePrincipale();
}

void TFormConfermaProgrammazioneTerminaleAccessi::costruisci() {
    editNumeroTerminale = confermaCampoSolaLettura(this, "editNumeroTerminale");
    editDescrizioneTerminale = confermaCampoSolaLettura(this, "editDescrizioneTerminale");
    editArea = confermaCampoSolaLettura(this, "editArea");
    editIndirizzoIP = confermaCampoSolaLettura(this, "editIndirizzoIP");
    editIdComando = confermaCampoSolaLettura(this, "editIdComando");
    editDescrizioneComando = confermaCampoSolaLettura(this, "editDescrizioneComando");
    editParam1 = confermaCampoSolaLettura(this, "editParam1");
    editParam2 = confermaCampoSolaLettura(this, "editParam2");
    editNumeroTerminale->setMaximumWidth(80);
    editIdComando->setMaximumWidth(80);

    auto* griglia = new QGridLayout;
    int riga = 0;
    // A row with one field lets it span both columns, while a row with two puts the short code
    // beside its description. `riga` advances by itself, so the order of the calls below is the
    // order on screen.
    auto aggiungi = [&](const QString& etichetta, QWidget* a, QWidget* b = nullptr) {
        griglia->addWidget(new QLabel(etichetta, this), riga, 0);
        griglia->addWidget(a, riga, 1, 1, b ? 1 : 2);
        if (b) griglia->addWidget(b, riga, 2);
        ++riga;
    };
    aggiungi(QStringLiteral("Terminale"), editNumeroTerminale, editDescrizioneTerminale);
    aggiungi(QStringLiteral("Area"), editArea);
    aggiungi(QStringLiteral("Indirizzo IP"), editIndirizzoIP);
    aggiungi(QStringLiteral("Comando"), editIdComando, editDescrizioneComando);
    aggiungi(QStringLiteral("Parametro 1"), editParam1);
    aggiungi(QStringLiteral("Parametro 2"), editParam2);
    griglia->setColumnStretch(2, 1);

    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName("pbProgresso");
    pbProgresso->setRange(0, 100);
    pbProgresso->setValue(0);
    shStato = new QLabel(this);
    shStato->setObjectName("shStato");
    shStato->setFixedSize(24, 24);
    shStato->setFrameShape(QFrame::Box);
    shStato->setAutoFillBackground(true);
    impostaLuce(QStringLiteral("white"));
    auto* avanzamento = new QHBoxLayout;
    avanzamento->addWidget(shStato);
    avanzamento->addWidget(pbProgresso, 1);
    lblStato = new QLabel(this);
    lblStato->setObjectName("lblStato");

    ckTieniAperta = new QCheckBox(QStringLiteral("Tieni aperta questa finestra al termina delle operazioni"), this);
    ckTieniAperta->setObjectName("ckTieniAperta");
    btnConferma = new QPushButton(QStringLiteral("Conferma"), this);
    btnConferma->setObjectName("btnConferma");
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName("btnAnnulla");
    connect(btnConferma, &QPushButton::clicked, this, [this] { eseguiGestito([this] { btnConfermaClick(); }); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnAnnulla);
    pulsanti->addStretch();
    pulsanti->addWidget(btnConferma);

    tmrAttesaCard = new QTimer(this);
    tmrAttesaCard->setObjectName("tmrAttesaCard");
    // Repeats each second until stopped, unlike the closing timer below, which fires once per
    // start.
    tmrAttesaCard->setInterval(1000);
    connect(tmrAttesaCard, &QTimer::timeout, this, [this] { eseguiGestito([this] { tmrAttesaCardTimer(); }); });
    tmrChiusura = new QTimer(this);
    tmrChiusura->setObjectName("tmrChiusura");
    tmrChiusura->setInterval(1000);
    tmrChiusura->setSingleShot(true);
    connect(tmrChiusura, &QTimer::timeout, this, [this] { done(successo_ ? Accepted : Rejected); });

    auto* colonna = new QVBoxLayout(this);
    colonna->addLayout(griglia);
    colonna->addLayout(avanzamento);
    colonna->addWidget(lblStato);
    colonna->addWidget(ckTieniAperta);
    colonna->addLayout(pulsanti);
    resize(520, sizeHint().height());
}

// Everything the sending needs is loaded before exec(), since showEvent and the button read it
// from the fields and members while exec() is still running. The return value is the code given to
// done.
int TFormConfermaProgrammazioneTerminaleAccessi::Esegui(int NumeroTerminale, int IdComando, const QString& Param1,
                                                        const QString& Param2, bool AutoConferma) {
    numeroTerminale_ = NumeroTerminale;
    idComando_ = IdComando;
    editNumeroTerminale->setText(QString::number(NumeroTerminale));
    editIdComando->setText(QString::number(IdComando));
    const comandiTerminale::Terminale t = comandiTerminale::leggiTerminale(db(), NumeroTerminale);
    indirizzo_ = t.indirizzoIp;
    porta_ = comandiTerminale::portaTerminali(cartellaProgramma());
    editDescrizioneTerminale->setText(t.descrizione);
    editArea->setText(t.nomeArea);
    editIndirizzoIP->setText(t.indirizzoIp);
    editDescrizioneComando->setText(comandiTerminale::descrizioneComando(db(), IdComando));
    // An empty first parameter becomes the current year by the database's date, and an empty
    // second one becomes 0. What is sent is the text in these fields, so the user sees the values
    // that actually go out.
    editParam1->setText(Param1.isEmpty() ? QString::number(db().oggi().year()) : Param1);
    editParam2->setText(Param2.isEmpty() ? QStringLiteral("0") : Param2);
    autoConferma_ = AutoConferma;
    // Cleared on each call, so an earlier run of the same dialog neither suppresses the automatic
    // send nor counts as success.
    autoConfermaFatta_ = false;
    successo_ = false;
    return exec();
}

void TFormConfermaProgrammazioneTerminaleAccessi::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // A dialog can be shown more than once, for example after being minimised. The flag keeps the
    // automatic send to one per Esegui.
    if (autoConferma_ && !autoConfermaFatta_) {
        autoConfermaFatta_ = true;
        // Queued, so the dialog is on screen before the command blocks it.
        QTimer::singleShot(0, this, [this] { eseguiGestito([this] { btnConfermaClick(); }); });
    }
}

void TFormConfermaProgrammazioneTerminaleAccessi::btnConfermaClick() {
    pbProgresso->setValue(0);
    // A new send cancels what an earlier one left running: otherwise an old closing timer could
    // end the dialog just after this attempt, or an old wait could go on polling.
    tmrAttesaCard->stop();
    tmrChiusura->stop();
    TZeranticPresenze terminale(numeroTerminale_, indirizzo_, porta_);
    // Without confirmation the dialog stays open with no timer running, and the user can try again
    // or close it.
    if (!comandiTerminale::invia(db(), terminale, idComando_, editParam1->text(), editParam2->text())) return;
    mostraSuccesso();
    // Here the confirmation only means the terminal accepted the request. Success is recorded
    // later, when the card's id turns up.
    if (idComando_ == comandiTerminale::ComandoProgrammaCard) {
        avviaAttesaCard();
        return;
    }
    successo_ = true;
    pianificaChiusura();
}

// Empties the bar, then shows the green light and a full bar before going back to white. The two
// pauses hold up the window for about 400 ms in all.
void TFormConfermaProgrammazioneTerminaleAccessi::mostraSuccesso() {
    pbProgresso->setValue(0);
    confermaPausa(this, 200);
    impostaLuce(QStringLiteral("lime"));
    pbProgresso->setValue(100);
    confermaPausa(this, 200);
    impostaLuce(QStringLiteral("white"));
    repaint();
}

void TFormConfermaProgrammazioneTerminaleAccessi::impostaLuce(const QString& colore) {
    shStato->setStyleSheet(QStringLiteral("background-color: %1;").arg(colore));
}

void TFormConfermaProgrammazioneTerminaleAccessi::pianificaChiusura() {
    // With the box ticked nothing closes the dialog by itself; successo_ keeps the outcome until
    // the user closes it.
    if (!ckTieniAperta->isChecked()) tmrChiusura->start();
}

void TFormConfermaProgrammazioneTerminaleAccessi::avviaAttesaCard() {
    // The count starts afresh with each wait, and the first poll comes one interval after the
    // start.
    tentativiCard_ = 0;
    lblStato->setStyleSheet(QString());
    lblStato->setText(QStringLiteral("Attesa Programmazione Card..."));
    tmrAttesaCard->start();
}

void TFormConfermaProgrammazioneTerminaleAccessi::tmrAttesaCardTimer() {
    ++tentativiCard_;
    const int idCarta = comandiTerminale::primaCardProgrammata(db());
    if (idCarta > 0) {
        tmrAttesaCard->stop();
        lblStato->setText(QStringLiteral("Card Programmata: %1").arg(idCarta));
        pbProgresso->setValue(100);
        // The cast gives null both for a dialog without an owner and for an owner that does not
        // take cards; the card is then just shown.
        if (auto* ricevente = dynamic_cast<RiceventeCardProgrammata*>(parentWidget()))
            ricevente->AssegnaCardProgrammata(idCarta);
        successo_ = true;
        pianificaChiusura();
    } else if (tentativiCard_ > MassimoAttesaCard) {
        tmrAttesaCard->stop();
        lblStato->setStyleSheet(QStringLiteral("color: red;"));
        impostaLuce(QStringLiteral("red"));
        // After the timeout the command cannot be sent again from this dialog; the user has to
        // close it.
        btnConferma->setEnabled(false);
        lblStato->setText(QStringLiteral("Errore Timeout Programmazione"));
    }
}

// Annulla, Esc and the window's close button arrive here.
void TFormConfermaProgrammazioneTerminaleAccessi::reject() {
    // A command the terminal has carried out is not undone by closing.
    done(successo_ ? Accepted : Rejected);
}

void TFormConfermaProgrammazioneTerminaleAccessi::done(int risultato) {
    // Stopped first, because the dialog object can outlive its closing and a running timer would
    // go on polling or call done again.
    tmrAttesaCard->stop();
    tmrChiusura->stop();
    memorizzaImpostazioni();
    QDialog::done(risultato);
}

void TFormConfermaProgrammazioneTerminaleAccessi::ripristinaImpostazioni() {
    std::unique_ptr<QSettings> s(layoutGriglia::impostazioni());
    ckTieniAperta->setChecked(s->value(ChiaveFinestra + "TieniAperta", false).toBool());
    const QVariant posizione = s->value(ChiaveFinestra + "Posizione");
    // Without a stored position the dialog is centred on the part of the primary screen that task
    // bars leave free.
    if (posizione.isValid()) {
        move(posizione.toPoint());
    } else if (const QScreen* schermo = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(schermo->availableGeometry().center());
        move(r.topLeft());
    }
}

void TFormConfermaProgrammazioneTerminaleAccessi::memorizzaImpostazioni() {
    std::unique_ptr<QSettings> s(layoutGriglia::impostazioni());
    s->setValue(ChiaveFinestra + "TieniAperta", ckTieniAperta->isChecked());
    s->setValue(ChiaveFinestra + "Posizione", pos());
}
