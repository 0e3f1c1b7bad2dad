/*
 * Shows two date boxes beside four preset buttons and keeps them consistent. A click goes through
 * pulsanteScelto, which turns the button's index into a period code, to ImpostaPeriodo, which asks
 * the period rules for the dates and writes them in the boxes. A date typed by hand goes the other
 * way: dataDigitata unchecks the buttons, since the range no longer comes from a preset.
 * ImpostaDirezione and ImpostaPeriodiPersonalizzati only change the captions and the source of the
 * codes; the dates stay as they are until the next click.
 */
#include "core/controlli/TFrameIntervalloTemporale.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include "core/controlli/PeriodiTemporali.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TFrameIntervalloTemporale::TFrameIntervalloTemporale(QWidget* parent) : QFrame(parent) {
    setObjectName("FrameIntervalloTemporale");
    gbIntervalloTemporale = new QGroupBox(QStringLiteral("Intervallo Temporale"), this);
    gbIntervalloTemporale->setObjectName("gbIntervalloTemporale");

    edInizio = new KvaEditData(gbIntervalloTemporale);
    edInizio->setObjectName("edInizio");
    edFine = new KvaEditData(gbIntervalloTemporale);
    edFine->setObjectName("edFine");
    auto* etichettaDal = new QLabel(QStringLiteral("Dal"), gbIntervalloTemporale);
    etichettaDal->setBuddy(edInizio);
    auto* etichettaAl = new QLabel(QStringLiteral("Al"), gbIntervalloTemporale);
    etichettaAl->setBuddy(edFine);

    rgIntervalloTemporale = new QWidget(gbIntervalloTemporale);
    rgIntervalloTemporale->setObjectName("rgIntervalloTemporale");
    gruppo_ = new QButtonGroup(this);
    auto* griglia = new QGridLayout(rgIntervalloTemporale);
    griglia->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(rgIntervalloTemporale);
        b->setObjectName(QStringLiteral("rgIntervalloTemporale%1").arg(i));
        // The id is the button's index, which pulsanteScelto receives and uses to pick the period
        // code.
        gruppo_->addButton(b, i);
        griglia->addWidget(b, i / 2, i % 2);   // two columns
        pulsanti_[size_t(i)] = b;
    }
    impostaDidascalie(periodi::DidascalieIniziali());
    // idClicked follows clicks, not setChecked, so unchecking the buttons in code sets no dates;
    // clicking the checked button again applies its period afresh.
    connect(gruppo_, &QButtonGroup::idClicked, this, &TFrameIntervalloTemporale::pulsanteScelto);
    connect(edInizio, &KvaEditData::editingFinished, this, [this] { dataDigitata(edInizio); });
    connect(edFine, &KvaEditData::editingFinished, this, [this] { dataDigitata(edFine); });

    auto* date = new QGridLayout;
    date->addWidget(etichettaDal, 0, 0);
    date->addWidget(edInizio, 0, 1);
    date->addWidget(etichettaAl, 1, 0);
    date->addWidget(edFine, 1, 1);
    auto* contenuto = new QHBoxLayout(gbIntervalloTemporale);
    contenuto->addLayout(date);
    contenuto->addWidget(rgIntervalloTemporale);
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->addWidget(gbIntervalloTemporale);
}

void TFrameIntervalloTemporale::impostaDidascalie(const QStringList& didascalie) {
    // value(i) gives an empty caption when the list is shorter than four.
    for (int i = 0; i < 4; ++i) pulsanti_[size_t(i)]->setText(didascalie.value(i));
}

void TFrameIntervalloTemporale::ImpostaDirezione(bool Passato) {
    personalizzato_ = false;
    passato_ = Passato;
    impostaDidascalie(periodi::DidascalieStandard(Passato));
}

void TFrameIntervalloTemporale::ImpostaPeriodiPersonalizzati(
    int Codice1, int Codice2, int Codice3, int Codice4, const QString& Didascalia1,
    const QString& Didascalia2, const QString& Didascalia3, const QString& Didascalia4) {
    personalizzato_ = true;
    codiciPersonalizzati_ = {Codice1, Codice2, Codice3, Codice4};
    impostaDidascalie({Didascalia1, Didascalia2, Didascalia3, Didascalia4});
}

void TFrameIntervalloTemporale::pulsanteScelto(int indice) {
    // With standard presets looking back, button 2 gives code 4; with custom ones it gives the
    // third code passed in.
    ImpostaPeriodo(personalizzato_ ? codiciPersonalizzati_[size_t(indice)]
                                   : periodi::CodiceStandard(indice, passato_));
}

void TFrameIntervalloTemporale::ImpostaPeriodo(int Codice) {
    const auto periodo = periodi::Periodo(Codice, oggi());
    if (!periodo) return;
    edInizio->impostaData(periodo->inizio);
    edFine->impostaData(periodo->fine);
}

int TFrameIntervalloTemporale::GiorniDelMese(int Mese, int Anno) { return periodi::GiorniDelMese(Mese, Anno); }

QDate TFrameIntervalloTemporale::Inizio() const { return edInizio->data(); }
QDate TFrameIntervalloTemporale::Fine() const { return edFine->data(); }

int TFrameIntervalloTemporale::PulsanteSelezionato() const { return gruppo_->checkedId(); }

// An invalid oggi_, its initial value, means that no day was fixed; the main connection is then
// asked at each call.
QDate TFrameIntervalloTemporale::oggi() const { return oggi_.isValid() ? oggi_ : ConnessionePrincipale().oggi(); }

void TFrameIntervalloTemporale::dataDigitata(KvaEditData* editor) {
    // Leaving the box without typing is no new date: the preset still holds.
    if (!editor->lineEdit()->isModified()) return;
    // The flag outlasts editingFinished; cleared here, it tells next time whether something was
    // typed since.
    editor->lineEdit()->setModified(false);
    deselezionaPulsanti();
}

void TFrameIntervalloTemporale::deselezionaPulsanti() {
    // An exclusive group never lets its last button go unchecked.
    gruppo_->setExclusive(false);
    for (QRadioButton* b : pulsanti_) b->setChecked(false);
    // Exclusive again, so that the next click leaves a single button checked.
    gruppo_->setExclusive(true);
}
