/*
 * Asks for the order to copy, the planned date and, for a customer order, the reference, then lets
 * a database function make the copy. Both public openings go through apri(), which stores the
 * mode, fills the fields and runs the dialog. btnClonaClick() reads the fields back and closes
 * with the new number as the modal result, so number and outcome share one int.
 */
#include "purchasing/clona/TFormClonaOrdine.h"
#include "core/KvaEditData.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFormClonaOrdine::TFormClonaOrdine(QWidget* owner) : QDialog(owner) {
    setObjectName("TFormClonaOrdine");
    setWindowTitle("Clona Ordine");
    // These flags leave a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* f = new QFormLayout(this);
    edtIdOrdineDaClonare = new QLineEdit(this);
    edtIdOrdineDaClonare->setObjectName("edtIdOrdineDaClonare");
    edtDate = new KvaEditData(this);
    edtDate->setObjectName("edtDate");
    lblRiferimentoOrdine = new QLabel("Riferimento Ordine Cliente", this);
    lblRiferimentoOrdine->setObjectName("lblRiferimentoOrdine");
    edtRiferimentoOrdine = new QLineEdit(this);
    edtRiferimentoOrdine->setObjectName("edtRiferimentoOrdine");
    f->addRow("Ordine da clonare", edtIdOrdineDaClonare);
    f->addRow("Data consegna prevista", edtDate);
    f->addRow(lblRiferimentoOrdine, edtRiferimentoOrdine);
    btnClona = new QPushButton("CLONA", this);
    btnClona->setObjectName("btnClona");
    btnAnnulla = new QPushButton("ANNULLA", this);
    btnAnnulla->setObjectName("btnAnnulla");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(btnClona);
    pulsanti->addWidget(btnAnnulla);
    f->addRow(pulsanti);
    // Keeps the window at the size its rows need, so it shrinks when apri() hides the reference
    // row.
    f->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnClona, &QPushButton::clicked, this, [this] { btnClonaClick(); });
    connect(btnAnnulla, &QPushButton::clicked, this, [this] { done(Annullato); });
}

int TFormClonaOrdine::ClonaOrdineCliente(int IdOrdine, const QString& Riferimento) {
    edtRiferimentoOrdine->setText(Riferimento);
    return apri(IdOrdine, true);
}

int TFormClonaOrdine::ClonaOrdineFornitore(int IdOrdine) { return apri(IdOrdine, false); }

int TFormClonaOrdine::apri(int IdOrdine, bool cliente) {
    // Must be set before exec(), since btnClonaClick() picks the database function by it.
    cliente_ = cliente;
    edtIdOrdineDaClonare->setText(QString::number(IdOrdine));
    lblRiferimentoOrdine->setVisible(cliente);
    edtRiferimentoOrdine->setVisible(cliente);
    edtDate->impostaData(ConnessionePrincipale().oggi());
    return exec();
}

void TFormClonaOrdine::btnClonaClick() {
    bool ok = false;
    // The order is taken from the edit, not from the argument of apri(), so the user may type
    // another one.
    const QString testo = edtIdOrdineDaClonare->text().trimmed();
    const int id = testo.toInt(&ok);
    // Thrown before any database call, so "12a" or an empty edit copies nothing.
    if (!ok) throw EKvaValidation("'" + testo + "' non è un valore intero valido");
    // An empty date is passed to the function as NULL.
    const QVariant data = edtDate->vuota() ? QVariant() : QVariant(edtDate->data());
    Connection& db = ConnessionePrincipale();
    const int nuovo =
        cliente_ ? db.scalar<int>("SELECT clona_ordine_cliente(:id_ordine_da_clonare, :data_consegna_prevista,"
                                  " :riferimento_cliente)",
                                  {{"id_ordine_da_clonare", id},
                                   {"data_consegna_prevista", data},
                                   {"riferimento_cliente", edtRiferimentoOrdine->text()}})
                 : db.scalar<int>("SELECT clona_ordine_fornitore(:id_ordine_da_clonare, :data_consegna_prevista)",
                                  {{"id_ordine_da_clonare", id}, {"data_consegna_prevista", data}});
    // A result below 1 becomes 3, the same as cancelling; 1500 is returned as it is.
    done(nuovo < 1 ? Annullato : nuovo);
}
