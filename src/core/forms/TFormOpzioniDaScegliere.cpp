/*
 * Lets the user pick one of several options, answered by its index, or one value of a list,
 * answered as an integer. SceltaOpzione and SceltaValore are the entry points: each asks the
 * dialog seam first, and only without an answer builds the window, prepares it and runs it. Both
 * uses share one window, whose combo box and label stay hidden until PreparaValori shows them.
 * Cancelling gives -1 in both.
 */
#include "core/forms/TFormOpzioniDaScegliere.h"
#include "core/Dialoghi.h"
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace opzioni {

QStringList Dividi(const QString& testo) { return testo.split(QLatin1Char(';')); }

// Blanks around the number are accepted: " 12 " gives 12, while "1,5" and an empty text give -1.
int ValoreIntero(const QString& testo) {
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    return ok ? n : -1;
}

}  // namespace opzioni

TFormOpzioniDaScegliere::TFormOpzioniDaScegliere(QWidget* owner) : QDialog(owner) {
    setObjectName("FormOpzioniDaScegliere");
    setWindowTitle(QStringLiteral("Opzioni"));
    setFixedSize(574, 215);

    RadioGroup1 = new QGroupBox(QStringLiteral(" Scegli tra queste Opzioni "), this);
    RadioGroup1->setObjectName("RadioGroup1");
    // The group box owns this layout; PreparaOpzioni reaches it through layout().
    new QVBoxLayout(RadioGroup1);
    gruppo_ = new QButtonGroup(this);

    labelCombo = new QLabel(this);
    labelCombo->setObjectName("labelCombo");
    cbScelte = new QComboBox(this);   // a fixed list: nothing can be typed
    cbScelte->setObjectName("cbScelte");
    labelCombo->setBuddy(cbScelte);
    labelCombo->hide();
    cbScelte->hide();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    ok->setFixedSize(102, 30);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName("btnAnnulla");
    annulla->setFixedSize(102, 30);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);

    auto* combo = new QHBoxLayout;
    combo->addWidget(labelCombo);
    combo->addWidget(cbScelte, 1);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(RadioGroup1, 1);
    colonna->addLayout(combo);
    colonna->addLayout(pulsanti);
}

void TFormOpzioniDaScegliere::PreparaOpzioni(const QString& Titolo, const QString& Opzioni) {
    RadioGroup1->setTitle(Titolo);
    // Deleting a radio button also takes it out of gruppo_ and of the layout, so the ids can start
    // again from 0.
    qDeleteAll(opzioni_);
    opzioni_.clear();
    const QStringList parti = opzioni::Dividi(Opzioni);
    for (int i = 0; i < parti.size(); ++i) {
        auto* b = new QRadioButton(parti[i], RadioGroup1);
        b->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        // The id is the position in the list, and OpzioneScelta returns it: with "A;B;C", choosing
        // C answers 2.
        gruppo_->addButton(b, i);
        RadioGroup1->layout()->addWidget(b);
        opzioni_ << b;
    }
    // One option is checked from the start, so OK without any other click answers 0.
    if (!opzioni_.isEmpty()) opzioni_.first()->setChecked(true);
}

void TFormOpzioniDaScegliere::PreparaValori(const QString& Titolo, const QString& Etichetta,
                                            const QString& Valori) {
    RadioGroup1->setTitle(Titolo);
    cbScelte->clear();
    cbScelte->addItems(opzioni::Dividi(Valori));
    cbScelte->setCurrentIndex(0);
    labelCombo->setText(Etichetta);
    labelCombo->show();
    cbScelte->show();
}

// The outcome has to be tested first: a cancelled dialog still has a checked button, which would
// otherwise pass for a choice.
int TFormOpzioniDaScegliere::OpzioneScelta(int esito) const {
    return esito == QDialog::Accepted ? gruppo_->checkedId() : -1;
}

int TFormOpzioniDaScegliere::ValoreScelto(int esito) const {
    return esito == QDialog::Accepted ? opzioni::ValoreIntero(cbScelte->currentText()) : -1;
}

namespace {
// The parent is the window active at the moment of the call; without one the dialog has no parent.
QWidget* proprietarioScelta() { return QApplication::activeWindow(); }
}  // namespace

int SceltaOpzione(const QString& Titolo, const QString& Opzioni) {
    RichiestaDialogo r;
    r.genere = QStringLiteral("scelta_opzione");
    r.titolo = Titolo;
    r.valori = {{QStringLiteral("opzioni"), opzioni::Dividi(Opzioni)}};
    // An answer that is present but null stands for "Annulla"; no answer at all leads on to the
    // window.
    if (const auto risposta = risposte().rispondi(r, QVariant()))
        return risposta->isNull() ? -1 : risposta->toInt();
    TFormOpzioniDaScegliere finestra(proprietarioScelta());
    finestra.PreparaOpzioni(Titolo, Opzioni);
    return finestra.OpzioneScelta(finestra.exec());
}

int SceltaValore(const QString& Titolo, const QString& Etichetta, const QString& Valori) {
    RichiestaDialogo r;
    r.genere = QStringLiteral("scelta_valore");
    r.titolo = Titolo;
    r.testo = Etichetta;
    r.valori = {{QStringLiteral("valori"), opzioni::Dividi(Valori)}};
    // The seam's answer goes through ValoreIntero like the text picked in the window, so both
    // paths read a value alike.
    if (const auto risposta = risposte().rispondi(r, QVariant()))
        return risposta->isNull() ? -1 : opzioni::ValoreIntero(risposta->toString());
    TFormOpzioniDaScegliere finestra(proprietarioScelta());
    finestra.PreparaValori(Titolo, Etichetta, Valori);
    return finestra.ValoreScelto(finestra.exec());
}
