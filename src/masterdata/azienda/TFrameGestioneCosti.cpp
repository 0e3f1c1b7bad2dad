/*
 * Builds the costing page and starts its four valuations, each with a button and a progress bar.
 * Every start goes through esegui, which locks the buttons, runs the job and restores the page
 * however it ends. The calculation belongs to the gestioneCosti functions, which report back
 * through the callbacks packed by avanzamento. The run occupies the window's own thread, so
 * clicks, STOP included, are handled only when it calls elaboraEventi; inCorso_ and fermato_ carry
 * the state between those moments.
 */
#include "masterdata/azienda/TFrameGestioneCosti.h"
#include "core/TMDPrincipale.h"
#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The parent owns the new widget, so callers keep the pointer but never delete it.
template <class T>
T* costiComponente(QWidget* parent, const char* nome) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

}  // namespace

TFrameGestioneCosti::TFrameGestioneCosti(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFrameGestioneCosti"));
    auto* layout = new QVBoxLayout(this);
    auto* alto = new QHBoxLayout;
    alto->addWidget(creaPulsanti(), 1);
    alto->addWidget(creaPeriodo());
    layout->addLayout(alto);
    memoErrori = costiComponente<QPlainTextEdit>(this, "memoErrori");
    memoErrori->setReadOnly(true);
    layout->addWidget(memoErrori, 1);
}

QWidget* TFrameGestioneCosti::creaPulsanti() {
    auto* pannello = costiComponente<QWidget>(this, "panelValorizzazioni");
    auto* griglia = new QGridLayout(pannello);
    // Button and bar are taken as references to pointers, so each call fills in the members of the
    // class. The 0 to 100 range matters: the percentage a run reports goes to the bar unscaled,
    // and QProgressBar ignores values outside its range.
    auto riga = [&](int r, QPushButton*& pulsante, const char* nome, const QString& testo, QProgressBar*& barra,
                    const char* nomeBarra) {
        pulsante = costiComponente<QPushButton>(pannello, nome);
        pulsante->setText(testo);
        barra = costiComponente<QProgressBar>(pannello, nomeBarra);
        barra->setRange(0, 100);
        barra->setValue(0);
        griglia->addWidget(pulsante, r, 0);
        griglia->addWidget(barra, r, 1);
    };
    riga(0, btnValorizzaDistinteBase, "btnValorizzaDistinteBase", QStringLiteral("Valorizzazione Distinte Base"),
         pbDistinteBase, "pbDistinteBase");
    riga(1, btnValorizzaPrevisionale, "btnValorizzaPrevisionale", QStringLiteral("Valorizzazione  Previsionale"),
         pbPrevisionale, "pbPrevisionale");
    riga(2, btnValorizzaCommesse, "btnValorizzaCommesse", QStringLiteral("Valorizzazione Commesse"), pbCommesse,
         "pbCommesse");
    riga(3, btnValorizzaConsuntivo, "btnValorizzaConsuntivo", QStringLiteral("Valorizzazione Consuntivo"),
         pbConsuntivo, "pbConsuntivo");

    btnStop = costiComponente<QPushButton>(pannello, "btnStop");
    btnStop->setText(QStringLiteral("STOP"));
    // Hidden until esegui starts a run that can be stopped.
    btnStop->setVisible(false);
    griglia->addWidget(btnStop, 4, 0);
    auto* lCommessa = new QLabel(QStringLiteral("Commessa"), pannello);
    editCommessa = costiComponente<QLineEdit>(pannello, "editCommessa");
    editCommessa->setReadOnly(true);
    lCommessa->setBuddy(editCommessa);
    auto* commessa = new QHBoxLayout;
    commessa->addWidget(lCommessa);
    commessa->addWidget(editCommessa, 1);
    griglia->addLayout(commessa, 4, 1);
    lblInformazioni = costiComponente<QLabel>(pannello, "lblInformazioni");
    lblInformazioni->setText(QStringLiteral("-"));
    griglia->addWidget(lblInformazioni, 5, 0, 1, 2);
    griglia->setColumnStretch(1, 1);

    connect(btnValorizzaDistinteBase, &QPushButton::clicked, this, [this] { valorizzaDistinteBase(); });
    connect(btnValorizzaPrevisionale, &QPushButton::clicked, this, [this] { valorizzaPrevisionale(); });
    connect(btnValorizzaCommesse, &QPushButton::clicked, this, [this] { valorizzaCommesse(); });
    connect(btnValorizzaConsuntivo, &QPushButton::clicked, this, [this] { valorizzaConsuntivo(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { stop(); });
    return pannello;
}

QWidget* TFrameGestioneCosti::creaPeriodo() {
    auto* gruppo = costiComponente<QGroupBox>(this, "gbPeriodoCommesse");
    auto* griglia = new QGridLayout(gruppo);
    rbCommesseAnno = costiComponente<QRadioButton>(gruppo, "rbCommesseAnno");
    rbCommesseAnno->setText(QStringLiteral("Le Commesse dell'Anno"));
    // Radio buttons with the same parent exclude each other, so checking "Commesse dal" clears
    // this one, and periodo needs to look at only one of the two.
    rbCommesseAnno->setChecked(true);
    rbCommesseDal = costiComponente<QRadioButton>(gruppo, "rbCommesseDal");
    rbCommesseDal->setText(QStringLiteral("Commesse dal"));
    // Today's date is taken from the database connection, not from the workstation's clock through
    // QDate.
    const QDate oggi = ConnessionePrincipale().oggi();
    auto data = [&](const char* nome, const QDate& valore) {
        auto* d = costiComponente<QDateEdit>(gruppo, nome);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setDate(valore);
        return d;
    };
    // The proposed range runs from 1 January to today: opened on 15 March 2024 it shows 01/01/2024
    // to 15/03/2024.
    editDal = data("editDal", QDate(oggi.year(), 1, 1));
    editAl = data("editAl", oggi);
    griglia->addWidget(rbCommesseAnno, 0, 0, 1, 4);
    griglia->addWidget(rbCommesseDal, 1, 0);
    griglia->addWidget(editDal, 1, 1);
    griglia->addWidget(new QLabel(QStringLiteral("al"), gruppo), 1, 2);
    griglia->addWidget(editAl, 1, 3);
    return gruppo;
}

// Both dates are passed along even when the whole year is chosen; the flag tells the run which
// choice applies.
gestioneCosti::Periodo TFrameGestioneCosti::periodo() const {
    return {rbCommesseAnno->isChecked(), editDal->date(), editAl->date()};
}

// The callbacks hold this and the bar's pointer, so they must not be called once the frame is
// gone.
gestioneCosti::Avanzamento TFrameGestioneCosti::avanzamento(QProgressBar* barra) {
    gestioneCosti::Avanzamento a;
    a.percentuale = [barra](int p) { barra->setValue(p); };
    a.errore = [this](const QString& riga) { memoErrori->appendPlainText(riga); };
    a.commessa = [this](const QString& codice) { editCommessa->setText(codice); };
    a.informazione = [this](const QString& testo) { lblInformazioni->setText(testo); };
    // repaint draws at once without going back to the event loop, so progress shows but no click
    // is handled by it.
    a.ridisegna = [this] { window()->repaint(); };
    // This is what lets a click on STOP arrive during a run. It also delivers every other pending
    // event, which is why esegui guards against a second start.
    a.elaboraEventi = [] { QCoreApplication::processEvents(); };
    a.fermato = [this] { return fermato_; };
    a.adesso = adesso_;
    return a;
}

// Runs one valuation at a time and returns when it has ended. A call made while another run is
// going is dropped silently, not queued.
void TFrameGestioneCosti::esegui(bool fermabile, const std::function<void()>& corsa) {
    if (inCorso_) return;
    const QList<QPushButton*> pulsanti{btnValorizzaDistinteBase, btnValorizzaPrevisionale, btnValorizzaCommesse,
                                       btnValorizzaConsuntivo};
    inCorso_ = true;
    for (QPushButton* p : pulsanti) p->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Clears a stop left over from the previous run, which would otherwise end this one at its
    // first check.
    fermato_ = false;
    btnStop->setVisible(fermabile);
    // Shared by the normal and the failing path. Override cursors are stacked in Qt, so the one
    // set above needs exactly one restore, or the wait cursor would stay on the whole application.
    auto ripristina = [&] {
        btnStop->setVisible(false);
        QApplication::restoreOverrideCursor();
        for (QPushButton* p : pulsanti) p->setEnabled(true);
        inCorso_ = false;
    };
    try {
        corsa();
    } catch (...) {
        // The page is restored before the error is passed on, so that it is reported with the
        // normal cursor and the buttons enabled. Without a data module to report it, the exception
        // goes on to the caller.
        ripristina();
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
        return;
    }
    ripristina();
}

void TFrameGestioneCosti::valorizzaDistinteBase() {
    esegui(true,
           [this] { gestioneCosti::valorizzaDistinteBase(ConnessionePrincipale(), avanzamento(pbDistinteBase)); });
}

// The only one of the four started without the STOP button. Like the bills of materials run, it
// takes no period.
void TFrameGestioneCosti::valorizzaPrevisionale() {
    esegui(false,
           [this] { gestioneCosti::valorizzaPrevisionale(ConnessionePrincipale(), avanzamento(pbPrevisionale)); });
}

void TFrameGestioneCosti::valorizzaCommesse() {
    // The period is read when the run starts, so dates changed while it is going do not affect it.
    esegui(true, [this] {
        gestioneCosti::valorizzaCommesse(ConnessionePrincipale(), periodo(), avanzamento(pbCommesse));
    });
}

void TFrameGestioneCosti::valorizzaConsuntivo() {
    esegui(true, [this] {
        gestioneCosti::valorizzaConsuntivo(ConnessionePrincipale(), periodo(), avanzamento(pbConsuntivo));
    });
}
