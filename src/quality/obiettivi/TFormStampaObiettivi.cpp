/*
 * Asks whether to print all objectives or those of one year. Callers use Chiedi, which first looks
 * for a ready answer from risposte() and opens the dialog only when there is none. Both ways end
 * in the same result: nothing when cancelled, a Scelta without a year for everything, or a Scelta
 * with the year.
 */
#include "quality/obiettivi/TFormStampaObiettivi.h"
#include "core/Dialoghi.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormStampaObiettivi::TFormStampaObiettivi(const QList<int>& anni, QWidget* parent) : QDialog(parent) {
    setObjectName("TFormStampaObiettivi");
    setWindowTitle("Stampa Obiettivi");
    auto* v = new QVBoxLayout(this);
    rbStampaTutto = new QRadioButton("Stampa Tutto", this);
    rbStampaTutto->setObjectName("rbStampaTutto");
    rbStampaAnno = new QRadioButton("Stampa Anno", this);
    rbStampaAnno->setObjectName("rbStampaAnno");
    cbAnno = new QComboBox(this);
    cbAnno->setObjectName("cbAnno");
    for (int a : anni) cbAnno->addItem(QString::number(a), a);
    // When 2006 is not among the years findData gives -1, and the first entry added stays
    // selected.
    const int iniziale = cbAnno->findData(2006);
    if (iniziale >= 0) cbAnno->setCurrentIndex(iniziale);
    // The list starts disabled to match "Stampa Tutto"; from then on the toggled signal keeps it
    // usable only while "Stampa Anno" is chosen.
    cbAnno->setEnabled(false);
    rbStampaTutto->setChecked(true);
    connect(rbStampaAnno, &QRadioButton::toggled, cbAnno, &QWidget::setEnabled);
    auto* anno = new QHBoxLayout;
    anno->addWidget(rbStampaAnno);
    anno->addWidget(cbAnno);
    v->addWidget(rbStampaTutto);
    v->addLayout(anno);
    btnStampa = new QPushButton("Stampa", this);
    btnStampa->setObjectName("btnStampa");
    btnAnnulla = new QPushButton("Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnStampa);
    pulsanti->addWidget(btnAnnulla);
    v->addLayout(pulsanti);
    connect(btnStampa, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<TFormStampaObiettivi::Scelta> TFormStampaObiettivi::Chiedi(const QList<int>& anni, QWidget* parent) {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("stampa_obiettivi");
    richiesta.titolo = QStringLiteral("Stampa Obiettivi");
    QVariantList elenco;
    for (int a : anni) elenco << a;
    richiesta.valori = {{QStringLiteral("anni"), elenco}};
    if (const auto risposta = risposte().rispondi(richiesta, QVariant())) {
        // A null or invalid answer means cancelled. Otherwise 0 stands for every year, and 2024
        // asks for that year alone.
        if (!risposta->isValid() || risposta->isNull()) return std::nullopt;
        const int anno = risposta->toInt();
        return Scelta{anno == 0 ? std::nullopt : std::optional<int>(anno)};
    }
    TFormStampaObiettivi dialogo(anni, parent);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    // With no years to offer the list has no current entry, so even "Stampa Anno" ends up printing
    // everything.
    if (dialogo.rbStampaTutto->isChecked() || dialogo.cbAnno->currentIndex() < 0) return Scelta{};
    return Scelta{dialogo.cbAnno->currentData().toInt()};
}
