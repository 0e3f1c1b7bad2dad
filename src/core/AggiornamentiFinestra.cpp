/*
 * Runs the manual update check in a small window. Avvia starts the request and returns, and one of
 * two callbacks later brings the answers or the error. On success the window closes itself and
 * passes the answers to ConfrontaVersioni; on failure it stays open with the reason. The user may
 * close it at any moment, so code that runs after a wait first checks that it still exists.
 */
#include "core/AggiornamentiFinestra.h"
#include "core/TMDPrincipale.h"
#include "shared_units/KvaDBUtils.h"
#include "shared_units/KvaUtils.h"
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFormControlloAggiornamenti::TFormControlloAggiornamenti(QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint) {
    setObjectName("FormControlloAggiornamenti");
    setWindowTitle("Kanvatra Updater");
    // Closing destroys the window, so it must be created with new and not used by its creator
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* titolo = new QLabel("KANVATRA STA CONTROLLANDO SE CI SONO NUOVE VERSIONI ", this);
    titolo->setObjectName("lblTitolo");
    lblStato_ = new QLabel(this);
    lblStato_->setObjectName("lblStato");
    lblStato_->setStyleSheet("color: white;");
    lblStato_->setWordWrap(true);
    btnAggiorna_ = new QPushButton("AGGIORNA", this);
    btnAggiorna_->setObjectName("btnAggiorna");
    btnAggiorna_->setEnabled(false);
    btnAnnulla_ = new QPushButton("ANNULLA", this);
    btnAnnulla_->setObjectName("btnAnnulla");
    connect(btnAnnulla_, &QPushButton::clicked, this, &QDialog::close);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnAggiorna_);
    pulsanti->addWidget(btnAnnulla_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titolo);
    layout->addWidget(lblStato_);
    layout->addLayout(pulsanti);
    adjustSize();
    // Centres the window: in a 1920x1040 area at the origin, a 400x200 window goes to (959-199,
    // 519-99) = (760, 420).
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());
}

void TFormControlloAggiornamenti::Avvia() {
    // Set before the request starts, so it cannot overwrite a status written by a callback.
    lblStato_->setText("In Corso...");
    // Becomes null when the window is destroyed, so a late answer is dropped instead of reaching a
    // dead object.
    QPointer<TFormControlloAggiornamenti> finestra(this);
    if (MDKanvatraUpdate && MDPrincipale)
        MDKanvatraUpdate->ControllaAggiornamenti(
            KvaUtils::GetExeVersion(), KvaDBUtils::GetVersioneDB(MDPrincipale->DB2),
            [finestra](const RispostaControlloAggiornamenti& r) {
                if (finestra) finestra->RispostaControllo(r);
            },
            [finestra](const QString& errore) {
                if (finestra) finestra->ControlloFallito(errore);
            });
    show();
}

void TFormControlloAggiornamenti::RispostaControllo(const RispostaControlloAggiornamenti& risposta) {
    lblStato_->setText("Controllo Effettuato");
    repaint();
    QPointer<TFormControlloAggiornamenti> finestra(this);
    // The local loop keeps handling events for one second, so "ANNULLA" works during the pause and
    // may destroy this window.
    QEventLoop attesa;
    QTimer::singleShot(1000, &attesa, &QEventLoop::quit);
    attesa.exec();
    if (!finestra) return;   // closed with "ANNULLA" meanwhile
    TMDKanvatraUpdate* aggiornamenti = MDKanvatraUpdate;
    close();
    // Runs after the close and uses no member, only the global module's pointer and the answers.
    if (aggiornamenti) aggiornamenti->ConfrontaVersioni(risposta);
}

void TFormControlloAggiornamenti::ControlloFallito(const QString& errore) {
    lblStato_->setText("Controllo Non Riuscito:\n" + errore);
    adjustSize();
}

QString TFormControlloAggiornamenti::Stato() const { return lblStato_->text(); }
