/*
 * Collects the choices for applying a supplier's conditions to order lines, and applies none of
 * them itself. The constructor builds the boxes and wires both buttons to done(), and the caller
 * reads the boxes once the dialog has closed. The update type group follows the supplier code box
 * and shows only while that is ticked.
 */
#include "purchasing/condizioni/TFormApplicaCondizioniFornitura.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormApplicaCondizioniFornitura::TFormApplicaCondizioniFornitura(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormApplicaCondizioniFornitura");
    setWindowTitle("Applica condizioni fornitura");
    auto* layout = new QVBoxLayout(this);
    auto casella = [this, layout](const char* nome, const QString& testo) {
        auto* c = new QCheckBox(testo, this);
        c->setObjectName(nome);
        layout->addWidget(c);
        return c;
    };
    ckApplicaListinoFornitore = casella("ckApplicaListinoFornitore", "Applica Listino Fornitore");
    ckApplicaQuantitaMinima = casella("ckApplicaQuantitaMinima", "Applica Quantita Minima di Acquisto");
    ckAggiornaCodiceArticoloFornitore =
        casella("ckAggiornaCodiceArticoloFornitore", "Aggiorna Codice Articolo Fornitore");

    rgTipoAggiornamento = new QGroupBox("Tipo Aggiornamento Articolo Fornitore", this);
    rgTipoAggiornamento->setObjectName("rgTipoAggiornamento");
    auto* tipi = new QVBoxLayout(rgTipoAggiornamento);
    rbSoloSeNonCaricato = new QRadioButton("Solo se non caricato", rgTipoAggiornamento);
    rbSoloSeNonCaricato->setObjectName("rbSoloSeNonCaricato");
    rbSoloSeNonCaricato->setChecked(true);
    rbTutti = new QRadioButton("Tutti", rgTipoAggiornamento);
    rbTutti->setObjectName("rbTutti");
    tipi->addWidget(rbSoloSeNonCaricato);
    tipi->addWidget(rbTutti);
    // toggled fires only on a change, so the hidden start is set by hand to match the unticked
    // box.
    rgTipoAggiornamento->setVisible(false);
    layout->addWidget(rgTipoAggiornamento);
    connect(ckAggiornaCodiceArticoloFornitore, &QCheckBox::toggled, rgTipoAggiornamento, &QWidget::setVisible);

    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnAnnulla = new QPushButton("Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnOk);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
    // Ties the window to its size hint, so it grows and shrinks as the group appears and goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Escape or the title bar gives QDialog's own 0, so callers should compare with EsitoOk:
    // Annulla's 2 is non-zero too.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(EsitoOk); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { done(EsitoAnnulla); });
}

// Starts true and ignores ckAggiornaCodiceArticoloFornitore, so it counts only when that box is
// ticked.
bool TFormApplicaCondizioniFornitura::SoloSenzaCodice() const { return rbSoloSeNonCaricato->isChecked(); }
