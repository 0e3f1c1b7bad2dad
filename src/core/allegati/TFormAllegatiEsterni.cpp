/*
 * Collects a file path, a description and a direction for one attachment. Chiedi offers the
 * request to the answer seam first and opens the modal dialog only when no answer comes back. For
 * the dialog, imposta must fill the widgets before exec, and dati reads them after OK. Both routes
 * return the same structure with at most one of the two directions set.
 */
#include "core/allegati/TFormAllegatiEsterni.h"
#include "core/Dialoghi.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormAllegatiEsterni::TFormAllegatiEsterni(QWidget* parent) : QDialog(parent) {
    setObjectName("FormAllegatiEsterni");
    setWindowTitle("Allegati Esterni");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    editFile_ = new QLineEdit(this);
    editFile_->setObjectName("EditFile");
    btnBrowse_ = new QPushButton("Browse...", this);
    btnBrowse_->setObjectName("btnBrowse");
    editDescrizione_ = new QLineEdit(this);
    editDescrizione_->setObjectName("EditDescrizione");
    cbEntrata_ = new QCheckBox("Documento in Entrata", this);
    cbEntrata_->setObjectName("CBProvenienzaEntrata");
    cbUscita_ = new QCheckBox("Documento in Uscita", this);
    cbUscita_->setObjectName("CBProvenienzaUscita");
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("bitbtn2");
    ok->setDefault(true);
    auto* annulla = new QPushButton("Annulla", this);
    annulla->setObjectName("btnAnnulla");

    auto* riga = new QHBoxLayout;
    riga->addWidget(editFile_, 1);
    riga->addWidget(btnBrowse_);
    auto* campi = new QFormLayout;
    campi->addRow("Nome File", riga);
    campi->addRow("Descrizione", editDescrizione_);
    auto* direzione = new QHBoxLayout;
    direzione->addWidget(cbEntrata_);
    direzione->addWidget(cbUscita_);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto* l = new QVBoxLayout(this);
    l->addLayout(campi);
    l->addLayout(direzione);
    l->addLayout(pulsanti);
    resize(520, sizeHint().height());

    connect(btnBrowse_, &QPushButton::clicked, this, &TFormAllegatiEsterni::sfoglia);
    // clicked is emitted for the user's clicks but not for setChecked, so clearing the other box
    // does not call escludi again and imposta can set both boxes freely.
    connect(cbEntrata_, &QCheckBox::clicked, this, [this] { escludi(cbEntrata_, cbUscita_); });
    connect(cbUscita_, &QCheckBox::clicked, this, [this] { escludi(cbUscita_, cbEntrata_); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
}

// Acts only when the touched box has just been ticked. Unticking leaves both boxes off, so a
// document without a direction stays possible.
void TFormAllegatiEsterni::escludi(QCheckBox* toccata, QCheckBox* altra) {
    if (toccata->isChecked()) altra->setChecked(false);
}

void TFormAllegatiEsterni::imposta(const DatiAllegato& dati, bool soloDescrizione) {
    editFile_->setText(dati.file);
    editDescrizione_->setText(dati.descrizione);
    cbEntrata_->setChecked(dati.entrata);
    // Entrata wins when both flags arrive set: true and true shows only the first box ticked.
    cbUscita_->setChecked(dati.uscita && !dati.entrata);
    // Read-only stops typing but not setText, which sfoglia uses, so the Browse button has to be
    // disabled as well.
    editFile_->setReadOnly(soloDescrizione);
    btnBrowse_->setEnabled(!soloDescrizione);
}

DatiAllegato TFormAllegatiEsterni::dati() const {
    return {editFile_->text(), editDescrizione_->text(), cbEntrata_->isChecked(), cbUscita_->isChecked()};
}

void TFormAllegatiEsterni::sfoglia() {
    const QStringList scelti = ChiediFileApri(windowTitle(), "Tutti i File (*)");
    // An empty list keeps the path already in the box; of several files only the first is taken.
    if (!scelti.isEmpty()) editFile_->setText(scelti.first());
}

std::optional<DatiAllegato> TFormAllegatiEsterni::Chiedi(QWidget* parent, const DatiAllegato& iniziali,
                                                         bool soloDescrizione) {
    RichiestaDialogo richiesta;
    richiesta.genere = "allegati_esterni";
    richiesta.titolo = "Allegati Esterni";
    richiesta.valori = {{"file", iniziali.file},
                        {"descrizione", iniziali.descrizione},
                        {"solo_descrizione", soloDescrizione}};
    if (auto risposta = risposte().rispondi(richiesta, QVariant())) {
        // There are two kinds of absence: no answer at all falls through to the dialog, while an
        // answer holding an invalid QVariant counts as a cancel.
        if (!risposta->isValid()) return std::nullopt;
        const QVariantMap m = risposta->toMap();
        // Keys missing from the answer fall back differently: file and descrizione keep their
        // initial values, while entrata and uscita become false whatever the initial data said.
        // With soloDescrizione a "file" in the answer is ignored.
        DatiAllegato d = iniziali;
        if (!soloDescrizione) d.file = m.value("file", iniziali.file).toString();
        d.descrizione = m.value("descrizione", iniziali.descrizione).toString();
        d.entrata = m.value("entrata").toBool();
        d.uscita = m.value("uscita").toBool() && !d.entrata;
        return d;
    }
    TFormAllegatiEsterni f(parent);
    f.imposta(iniziali, soloDescrizione);
    if (f.exec() != QDialog::Accepted) return std::nullopt;
    return f.dati();
}
