/*
 * Shows and changes the preforming of one BOM component. MostraNodo loads a node, with caricando_
 * set so that filling the lists is not reported as a choice by the user. Ticking the box reads the
 * operations, Applica obtains the new article code from ApplicaPreformatura, and the outcome
 * leaves the widget as signals: it does not touch the BOM row itself. Only nodes of type 2 are
 * handled; for others the whole frame is disabled.
 */
#include "production/TFramePreformaturaDistinta.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace sd = supplementiDistinta;

TFramePreformaturaDistinta::TFramePreformaturaDistinta(QWidget* parent) : QWidget(parent) {
    setObjectName("TFramePreformaturaDistinta");
    auto* layout = new QFormLayout(this);
    chkRichiedePreformatura = new QCheckBox("Richiede Preformatura", this);
    chkRichiedePreformatura->setObjectName("chkRichiedePreformatura");
    cbPreformatura = new QComboBox(this);
    cbPreformatura->setObjectName("cbPreformatura");
    editDescrizionePreformatura = new QLineEdit(this);
    editDescrizionePreformatura->setObjectName("editDescrizionePreformatura");
    editDescrizionePreformatura->setReadOnly(true);
    btnApplica = new QPushButton("Applica", this);
    btnApplica->setObjectName("btnApplica");
    cbPreformatoArticolo = new QComboBox(this);
    cbPreformatoArticolo->setObjectName("cbPreformatoArticolo");
    layout->addRow(chkRichiedePreformatura);
    layout->addRow("Codice", cbPreformatura);
    layout->addRow("Descrizione", editDescrizionePreformatura);
    layout->addRow(btnApplica);
    layout->addRow("Preformatura Articolo", cbPreformatoArticolo);
    connect(chkRichiedePreformatura, &QCheckBox::toggled, this, &TFramePreformaturaDistinta::casellaCambiata);
    connect(cbPreformatura, &QComboBox::currentIndexChanged, this, [this] { mostraDescrizione(); });
    connect(btnApplica, &QPushButton::clicked, this, [this] { Applica(); });
    connect(cbPreformatoArticolo, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Filling the list also changes the index, so choices are passed on only outside a load
        // and when editing is allowed.
        if (!caricando_ && !solaLettura_ && i >= 0) emit preformatoScelto(cbPreformatoArticolo->itemData(i).toString());
    });
    // A new box is already unticked and emits no toggled, so the matching disabled state is set by
    // hand.
    casellaCambiata(false);
}

void TFramePreformaturaDistinta::MostraNodo(const sd::NodoDistinta& nodo, const QString& preformato) {
    nodo_ = nodo;
    caricando_ = true;
    const QString preformatura = nodo.tipo == 2 ? sd::PreformaturaDiCodice(nodo.codice) : QString();
    chkRichiedePreformatura->setChecked(!preformatura.isEmpty());
    // setChecked emits toggled only when the state changes. This call covers moving between two
    // nodes that are both preformed, or both not, so the list or the cleared choice is still
    // brought up to date.
    casellaCambiata(!preformatura.isEmpty());
    // Must follow the call above, which fills the list. A code that is not listed gives -1,
    // meaning no selection.
    cbPreformatura->setCurrentIndex(cbPreformatura->findData(preformatura));
    // Needed when the index stays the same, as no signal then updates the description.
    mostraDescrizione();
    riempiPreformati(nodo.tipo == 2 ? nodo.codice : QString(), preformato);
    caricando_ = false;
    setEnabled(nodo.tipo == 2);
}

void TFramePreformaturaDistinta::ImpostaSolaLettura(bool v) {
    solaLettura_ = v;
    chkRichiedePreformatura->setEnabled(!v);
    btnApplica->setEnabled(!v && chkRichiedePreformatura->isChecked());
    cbPreformatoArticolo->setEnabled(!v);
}

void TFramePreformaturaDistinta::casellaCambiata(bool spuntata) {
    cbPreformatura->setEnabled(spuntata && !solaLettura_);
    editDescrizionePreformatura->setEnabled(spuntata);
    btnApplica->setEnabled(spuntata && !solaLettura_);
    if (!spuntata) {
        // Clears the choice but keeps the entries, which are read again at the next tick.
        cbPreformatura->setCurrentIndex(-1);
        editDescrizionePreformatura->clear();
        return;
    }
    // The list is read again each time the box is ticked, as operations may have been added.
    const QVariant scelta = cbPreformatura->currentData();
    // MostraNodo may already be loading, so the earlier value is put back at the end rather than
    // false.
    const bool eraCaricando = caricando_;
    caricando_ = true;
    preformature_ = sd::ListaPreformature(ConnessionePrincipale());
    cbPreformatura->clear();
    for (int i = 0; i < preformature_.rowCount(); ++i)
        cbPreformatura->addItem(preformature_.at(i, "codice_preformatura").asString(),
                                preformature_.at(i, "codice_preformatura").asString());
    cbPreformatura->setCurrentIndex(cbPreformatura->findData(scelta));
    caricando_ = eraCaricando;
    mostraDescrizione();
}

// Entries are added in the order of preformature_, so one index serves both. The bounds check
// covers the moment when the rows have been replaced and the combo has not.
void TFramePreformaturaDistinta::mostraDescrizione() {
    const int i = cbPreformatura->currentIndex();
    editDescrizionePreformatura->setText(i >= 0 && i < preformature_.rowCount()
                                             ? preformature_.at(i, "descrizione_preformatura").asString()
                                             : QString());
}

// Relies on MostraNodo having set caricando_, otherwise each refill would emit preformatoScelto.
void TFramePreformaturaDistinta::riempiPreformati(const QString& codiceArticolo, const QString& preformato) {
    cbPreformatoArticolo->clear();
    preformati_ = codiceArticolo.isEmpty() ? RowSet()
                                           : sd::PreformatiPossibili(ConnessionePrincipale(), codiceArticolo);
    // First entry stands for no preformed article and is selected when `preformato` is empty or
    // not in the list.
    cbPreformatoArticolo->addItem(QString(), QString());
    for (int i = 0; i < preformati_.rowCount(); ++i)
        cbPreformatoArticolo->addItem(preformati_.at(i, "codice_articolo_preformato").asString() + " - " +
                                          preformati_.at(i, "descrizione_articolo").asString(),
                                      preformati_.at(i, "codice_articolo_preformato").asString());
    cbPreformatoArticolo->setCurrentIndex(std::max(0, cbPreformatoArticolo->findData(preformato)));
}

QString TFramePreformaturaDistinta::Applica() {
    // The conditions are checked here as well as on the button, because the method is public and
    // can be called directly.
    if (solaLettura_ || nodo_.tipo != 2 || !chkRichiedePreformatura->isChecked()) return {};
    QString codice;
    try {
        codice =
            sd::ApplicaPreformatura(ConnessionePrincipale(), nodo_.codice, cbPreformatura->currentData().toString());
    } catch (const EKvaError& e) {
        // the server's own text for a database error, without the "ERROR:" line head
        const auto* db = dynamic_cast<const EDatabaseError*>(&e);
        const QString testo = db && !db->campi().primario.isEmpty() ? db->campi().primario : e.messaggio();
        KvaMessageDialog::MessaggioDlg("Errore Controllo Articolo:" + testo, KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        return {};
    }
    // The node kept here follows the new code, so pressing the button again starts from it. On an
    // error this point is not reached, and neither the node nor the row changes.
    nodo_.codice = codice;
    nodo_.revisione = 0;
    emit codiceApplicato(codice);
    return codice;
}
