/*
 * Builds a period bar whose check box governs the date range and the run button. Each toggle goes
 * through applicaStato, while a click on the button is only passed on as the signal esegui. The
 * owner then reads Periodo() when it runs its query.
 */
#include "shopfloor/stato/FiltroPeriodo.h"
#include "core/KvaEditData.h"
#include "core/controlli/TFrameIntervalloTemporale.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Period codes of the presets (PeriodiTemporali.h).
constexpr int fpIeri = 6, fpUltimaSettimana = 1, fpUltimoMese = 3, fpUltimoAnno = 5;
}  // namespace

FiltroPeriodo::FiltroPeriodo(int numero, QWidget* parent) : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    cbFiltro = new QCheckBox("Attiva Filtro", this);
    cbFiltro->setObjectName(QString("cbFiltro%1").arg(numero));
    btnEsegui = new QPushButton("Esegui", this);
    btnEsegui->setObjectName(QString("btnEsegui%1").arg(numero));
    intervallo = new TFrameIntervalloTemporale(this);
    intervallo->setObjectName(QString("FrameIntervalloTemporale%1").arg(numero));
    intervallo->ImpostaPeriodiPersonalizzati(fpIeri, fpUltimaSettimana, fpUltimoMese, fpUltimoAnno, "Ieri",
                                             "Ultima Settimana", "Ultimo mese", "Ultimo Anno");
    h->addWidget(cbFiltro);
    h->addWidget(intervallo);
    h->addWidget(btnEsegui);
    h->addStretch(1);
    connect(cbFiltro, &QCheckBox::toggled, this, &FiltroPeriodo::applicaStato);
    connect(btnEsegui, &QPushButton::clicked, this, &FiltroPeriodo::esegui);
    applicaStato();
}

statoProduzione::Periodo FiltroPeriodo::Periodo() const {
    // An empty period stands for no filter, whatever dates the range still holds.
    if (!cbFiltro->isChecked()) return {};
    return {intervallo->Inizio(), intervallo->Fine()};
}

void FiltroPeriodo::applicaStato() {
    const bool attivo = cbFiltro->isChecked();
    btnEsegui->setEnabled(attivo);
    intervallo->setEnabled(attivo);
    if (attivo) {
        // Ticking always starts again from the first preset; a range chosen before unticking is
        // not restored.
        intervallo->Pulsante(0)->click();
        return;
    }
    QButtonGroup* gruppo = intervallo->Pulsante(0)->group();
    // An exclusive button group refuses to uncheck its checked button, so exclusivity is lifted
    // while the four presets are cleared and then put back.
    if (gruppo) gruppo->setExclusive(false);
    for (int i = 0; i < 4; ++i) intervallo->Pulsante(i)->setChecked(false);
    if (gruppo) gruppo->setExclusive(true);
}
