/*
 * Runs the modal dialog that copies an order through a database function. ClonaOrdineCliente
 * stores the source id, fills the fields and blocks in exec until a button closes the window. The
 * modal result doubles as the return value, so btnClonaClick passes the new id to done.
 */
#include "sales/ordini/TFormClonaOrdine.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormClonaOrdine::TFormClonaOrdine(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormClonaOrdine");
    setWindowTitle("Clona Ordine");
    auto* f = new QFormLayout(this);
    labelIdOrdine = new QLabel(this);
    labelIdOrdine->setObjectName("labelIdOrdine");
    editRiferimento = new QLineEdit(this);
    editRiferimento->setObjectName("editRiferimento");
    editDataConsegna = new KvaEditData(this);
    editDataConsegna->setObjectName("editDataConsegna");
    f->addRow("Ordine", labelIdOrdine);
    f->addRow("Riferimento Ordine Cliente", editRiferimento);
    f->addRow("Data Consegna Prevista", editDataConsegna);
    btnClona = new QPushButton("CLONA", this);
    btnClona->setObjectName("btnClona");
    btnAnnulla = new QPushButton("ANNULLA", this);
    btnAnnulla->setObjectName("btnAnnulla");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnClona);
    pulsanti->addWidget(btnAnnulla);
    f->addRow(pulsanti);
    connect(btnClona, &QPushButton::clicked, this, [this] { btnClonaClick(); });
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormClonaOrdine::ClonaOrdineCliente(int IdOrdine, const QString& Riferimento) {
    idOrdine_ = IdOrdine;
    labelIdOrdine->setText(QString::number(IdOrdine));
    editRiferimento->setText(Riferimento);
    editDataConsegna->impostaData(QDate::currentDate());
    return exec();
}

void TFormClonaOrdine::btnClonaClick() {
    // An emptied date field is sent as NULL, so the database function can tell "no date" from a
    // chosen one.
    const QVariant data = editDataConsegna->vuota() ? QVariant() : QVariant(editDataConsegna->data());
    const int nuovo = ConnessionePrincipale().scalar<int>("SELECT clona_ordine_cliente(:id, :data, :riferimento)",
                                                          {{"id", idOrdine_},
                                                           {"data", data},
                                                           {"riferimento", editRiferimento->text()}});
    // Ids start at 1 here. A smaller answer means that no order was created and ends in reject,
    // whose result 0 is also what ANNULLA gives, so the caller has one value to test for "nothing
    // cloned".
    if (nuovo < 1)
        reject();
    else
        done(nuovo);
}
