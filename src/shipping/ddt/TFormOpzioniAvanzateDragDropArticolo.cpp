/*
 * Modal dialog that asks how an article is to be inserted: as itself or as the first level of its
 * bill of materials, with a revision and a quantity. ApriPerArticolo loads the article and then
 * runs the dialog; the caller reads the choice back through Esploso, Quantita and Revisione. The
 * first-level rows are worked out when OK is pressed, from the revision and quantity entered at
 * that moment, and are kept in esploso_.
 */
#include "shipping/ddt/TFormOpzioniAvanzateDragDropArticolo.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "db/Errors.h"
#include "shipping/ddt/DDTUscita.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormOpzioniAvanzateDragDropArticolo::TFormOpzioniAvanzateDragDropArticolo(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormOpzioniAvanzateDragDropArticolo");
    setWindowTitle("Opzioni Avanzate Articolo");
    auto* layout = new QVBoxLayout(this);
    auto* campi = new QFormLayout;
    // Fields that only display the article; CaricaArticolo fills them.
    auto solaLettura = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setReadOnly(true);
        return e;
    };
    editCodiceArticolo = solaLettura("editCodiceArticolo");
    editDescrizioneArticolo = solaLettura("editDescrizioneArticolo");
    editDescrizioneArticolo->setMinimumWidth(280);
    editUnitaMisura = solaLettura("editUnitaMisura");
    ckGeneraDistinta = new QCheckBox("Genera Distinta", this);
    ckGeneraDistinta->setObjectName("ckGeneraDistinta");
    // Shows a property of the article, not a choice, so the user can't change it.
    ckGeneraDistinta->setEnabled(false);
    cbRevisione = new QComboBox(this);
    cbRevisione->setObjectName("cbRevisione");
    editQuantita = new QLineEdit(this);
    editQuantita->setObjectName("editQuantita");
    campi->addRow("Articolo", editCodiceArticolo);
    campi->addRow("Descrizione", editDescrizioneArticolo);
    campi->addRow("U.M.", editUnitaMisura);
    campi->addRow(QString(), ckGeneraDistinta);
    campi->addRow("Revisione", cbRevisione);
    campi->addRow("Quantita", editQuantita);
    layout->addLayout(campi);
    rbArticoloPadre = new QRadioButton("Inserisci Articolo Padre", this);
    rbArticoloPadre->setObjectName("rbArticoloPadre");
    rbEsplosoPrimoLivello = new QRadioButton("Inserisci Esploso Primo Livello", this);
    rbEsplosoPrimoLivello->setObjectName("rbEsplosoPrimoLivello");
    rbArticoloPadre->setChecked(true);
    layout->addWidget(rbArticoloPadre);
    layout->addWidget(rbEsplosoPrimoLivello);
    auto* pulsanti = new QHBoxLayout;
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnAnnulla = new QPushButton("Annulla", this);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addStretch();
    pulsanti->addWidget(btnOK);
    pulsanti->addWidget(btnAnnulla);
    layout->addLayout(pulsanti);
    // OK passes through btnOKClick so that the rows are ready before the dialog closes; Annulla
    // rejects directly.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormOpzioniAvanzateDragDropArticolo::CaricaArticolo(const QString& CodiceArticolo) {
    Connection& db = ConnessionePrincipale();
    const ddt_uscita::DatiArticolo a = ddt_uscita::leggiArticolo(db, CodiceArticolo);
    editCodiceArticolo->setText(a.codice);
    editDescrizioneArticolo->setText(a.descrizione);
    editUnitaMisura->setText(a.unita);
    ckGeneraDistinta->setChecked(a.generaDistinta);
    editQuantita->setText(formati::formattaMaschera(Decimal(1), "0.00"));
    cbRevisione->clear();
    // Drops the rows of an earlier article, so they can't survive into a run that inserts the
    // article itself.
    esploso_ = RowSet();
    cbRevisione->setEnabled(a.generaDistinta);
    rbEsplosoPrimoLivello->setEnabled(a.generaDistinta);
    // Without a bill of materials there are no revisions to list. The choice goes back to the
    // article itself, since the other button, now disabled, could still be checked from a previous
    // load.
    if (!a.generaDistinta) {
        rbArticoloPadre->setChecked(true);
        return;
    }
    revisioni_ = ddt_uscita::revisioniDistinta(db, CodiceArticolo);
    // Each entry shows the revision, which Revisione returns, and carries id_distinta as its data,
    // which btnOKClick passes on to compute the rows.
    for (int r = 0; r < revisioni_.rowCount(); ++r)
        cbRevisione->addItem(revisioni_.at(r, "revisione_articolo").asString(), revisioni_.value(r, "id_distinta"));
    cbRevisione->setCurrentIndex(revisioni_.isEmpty() ? -1 : 0);
}

int TFormOpzioniAvanzateDragDropArticolo::ApriPerArticolo(const QString& CodiceArticolo) {
    CaricaArticolo(CodiceArticolo);
    // 1 for OK, 2 for any other way of closing the dialog.
    return exec() == QDialog::Accepted ? 1 : 2;
}

bool TFormOpzioniAvanzateDragDropArticolo::Esploso() const { return rbEsplosoPrimoLivello->isChecked(); }

Decimal TFormOpzioniAvanzateDragDropArticolo::Quantita() const {
    Decimal q;
    // The text is parsed at each call, ignoring outer spaces; what can't be read as a number
    // throws instead of yielding a default.
    if (!formati::leggiNumero(editQuantita->text().trimmed(), q))
        throw EKvaError("Quantità non valida: " + editQuantita->text());
    return q;
}

QString TFormOpzioniAvanzateDragDropArticolo::Revisione() const { return cbRevisione->currentText(); }

void TFormOpzioniAvanzateDragDropArticolo::btnOKClick() {
    // Quantita is evaluated before accept, so an unreadable quantity throws here and the dialog
    // isn't accepted. With the article itself chosen, esploso_ stays empty as CaricaArticolo left
    // it.
    if (Esploso())
        esploso_ = ddt_uscita::EsplosoPrimoLivello(ConnessionePrincipale(), cbRevisione->currentData(), Quantita());
    accept();
}
