/*
 * Modal dialog that collects a date range, weekdays, hours and shifts and leaves them to be read
 * by the caller; it writes nothing itself. Prepara sets the fields, exec runs the dialog, and
 * Conferma freezes the weekdays before closing with OK. The getters are meant to be read after
 * that result, and before the shared instance is prepared again.
 */
#include "planning/scheduling/TFormAssegnaDisponibilita.h"
#include "core/KvaMessageDialog.h"
#include "planning/scheduling/Occupazione.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormAssegnaDisponibilita::TFormAssegnaDisponibilita(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAssegnaDisponibilita");
    setWindowTitle("Assegna Disponibilità");
    auto* l = new QVBoxLayout(this);
    lblRisorsa = new QLabel(this);
    lblRisorsa->setObjectName("lblRisorsa");
    l->addWidget(lblRisorsa);
    auto* f = new QFormLayout;
    editDal = new QDateEdit(this);
    editDal->setObjectName("editDal");
    editDal->setCalendarPopup(true);
    editAl = new QDateEdit(this);
    editAl->setObjectName("editAl");
    editAl->setCalendarPopup(true);
    editAssegnaOre = new QDoubleSpinBox(this);
    editAssegnaOre->setObjectName("editAssegnaOre");
    // Whole hours only; this range and that of the shifts are the limits ScriviDisponibilita
    // accepts.
    editAssegnaOre->setDecimals(0);
    editAssegnaOre->setRange(0, 24);
    editAssegnaOre->setValue(16);
    editTurni = new QSpinBox(this);
    editTurni->setObjectName("editTurni");
    editTurni->setRange(1, 3);
    editTurni->setValue(1);
    f->addRow("dal", editDal);
    f->addRow("al", editAl);
    f->addRow("Assegna Ore", editAssegnaOre);
    f->addRow("Turni", editTurni);
    l->addLayout(f);
    auto* giorni = new QHBoxLayout;
    static const char* const nomi[] = {"Lu", "Ma", "Me", "Gi", "Ve", "Sa", "Do"};
    // Monday first, the order that Disponibilita::giorni expects.
    for (int i = 0; i < 7; ++i) {
        ckGiorni[size_t(i)] = new QCheckBox(nomi[i], this);
        ckGiorni[size_t(i)]->setObjectName(QStringLiteral("ck%1").arg(nomi[i]));
        giorni->addWidget(ckGiorni[size_t(i)]);
    }
    l->addLayout(giorni);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnAnnulla = new QPushButton("Cancel", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addWidget(btnOk);
    pulsanti->addWidget(btnAnnulla);
    l->addLayout(pulsanti);
    // Changing the hours overwrites the shifts, so a different number of shifts has to be entered
    // after the hours: 8 hours propose 1 shift, 16 propose 2, 24 propose 3.
    connect(editAssegnaOre, &QDoubleSpinBox::valueChanged, this,
            [this](double ore) { editTurni->setValue(occupazione::TurniProposti(ore)); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Conferma(); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { done(KvaMessageDialog::EsitoAnnulla); });
}

// Closing with Esc returns QDialog's own 0 rather than EsitoAnnulla, so callers should test for
// EsitoOk.
int TFormAssegnaDisponibilita::ChiediDisponibilita(int tipo, const QString& codice, const QDate& ultimoGiorno,
                                                   const QDate& primoGiorno) {
    Prepara(tipo, codice, ultimoGiorno, primoGiorno);
    return exec();
}

void TFormAssegnaDisponibilita::Prepara(int tipo, const QString& codice, const QDate& ultimoGiorno,
                                        const QDate& primoGiorno) {
    lblRisorsa->setText(tipo != 0 ? "Risorsa: " + codice : "Classe Risorse: " + codice);
    for (QCheckBox* c : ckGiorni) c->setChecked(true);
    // Reset together with the boxes, so that Giorni() does not return the choice of an earlier use
    // if this one is cancelled.
    giorni_.fill(true);
    editDal->setDate(primoGiorno);
    editAl->setDate(ultimoGiorno);
}

void TFormAssegnaDisponibilita::Conferma() {
    for (int i = 0; i < 7; ++i) giorni_[size_t(i)] = ckGiorni[size_t(i)]->isChecked();
    done(KvaMessageDialog::EsitoOk);
}

QDate TFormAssegnaDisponibilita::Dal() const { return editDal->date(); }
QDate TFormAssegnaDisponibilita::Al() const { return editAl->date(); }
double TFormAssegnaDisponibilita::AssegnaOre() const { return editAssegnaOre->value(); }
int TFormAssegnaDisponibilita::Turni() const { return editTurni->value(); }

// Created at first use without a parent. The QPointer turns null if the dialog is destroyed, and
// the next call then builds a new one.
TFormAssegnaDisponibilita* FormAssegnaDisponibilita() {
    static QPointer<TFormAssegnaDisponibilita> istanza;
    if (!istanza) istanza = new TFormAssegnaDisponibilita;
    return istanza;
}
