/*
 * Shows the spooler list in an editable grid and writes the edits back in one go. Apri refills the
 * grid; each datiModificati from its model then raises the modified flag, which enables the save
 * button. ESCI and the close box both end in closeEvent, which lets the window go only if
 * chiediSalvataggio agrees. A save first brings an open cell editor's text into the row set, then
 * writes and commits, and only after that settles the pending rows and clears the flag.
 */
#include "core/querybuilder/TFormSpoolerQueryBuilder.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/querybuilder/ListaSpooler.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// An EKvaError gives its text as a QString through messaggio(); other exceptions have only what(),
// read here as UTF-8.
QString testoErroreSpooler(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

}  // namespace

TFormSpoolerQueryBuilder::TFormSpoolerQueryBuilder(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName(QStringLiteral("FormSpoolerQueryBuilder"));
    setWindowTitle(QStringLiteral("Spooler QueryBuilder"));
    // An accepted close deletes the window, so a pointer kept to it is not valid afterwards; an
    // ignored close leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(860, 380);

    griglia = new KvaGriglia(nullptr, QStringLiteral("cxGridSpooler"));
    // The grid edits this member directly, and BtnSalvaClick writes the same row set: nothing has
    // to be copied back from the view.
    griglia->impostaRowSet(&querySpooler_);
    // The spooler programs own the key and the time of the last print.
    griglia->modello()->impostaColonne({
        {.campo = "locazione_spooler", .didascalia = "Locazione Spooler", .modificabile = true},
        {.campo = "id_spooler", .didascalia = "Id Spooler", .modificabile = false},
        {.campo = "driver_stampa", .didascalia = "Driver Stampa", .modificabile = false},
        {.campo = "descrizione_spooler", .didascalia = "Descrizione Spooler", .modificabile = true},
        {.campo = "data_ora_ultima_stampa", .didascalia = "Data Ora Ultima Stampa", .modificabile = false},
    });
    griglia->vista()->header()->setDefaultAlignment(Qt::AlignCenter);
    connect(griglia->modello(), &KvaRowSetModel::datiModificati, this, [this] { impostaModificato(true); });

    btnEsci = new QPushButton(QStringLiteral("ESCI"));
    btnEsci->setObjectName(QStringLiteral("BtnEsci"));
    connect(btnEsci, &QPushButton::clicked, this, &TFormSpoolerQueryBuilder::BtnEsciClick);
    btnSalva = new QPushButton(QStringLiteral("SALVA MODIFICHE"));
    btnSalva->setObjectName(QStringLiteral("BtnSalva"));
    btnSalva->setEnabled(false);
    connect(btnSalva, &QPushButton::clicked, this, [this] { BtnSalvaClick(); });

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(btnEsci);
    pulsanti->addWidget(btnSalva);
    auto* centro = new QWidget(this);
    auto* colonna = new QVBoxLayout(centro);
    colonna->addWidget(griglia, 1);
    colonna->addLayout(pulsanti);
    setCentralWidget(centro);
}

void TFormSpoolerQueryBuilder::Apri() {
    griglia->modello()->sostituisci(listaSpooler::leggi(MDPrincipale->DB2));
    for (int c = 0; c < griglia->modello()->columnCount(); ++c) griglia->vista()->resizeColumnToContents(c);
    // Comes after the refill, so the freshly read rows count as unmodified even if the model
    // signalled while they were replaced.
    impostaModificato(false);
    show();
    raise();
    activateWindow();
}

void TFormSpoolerQueryBuilder::impostaModificato(bool modificato) {
    modificato_ = modificato;
    btnSalva->setEnabled(modificato);
}

void TFormSpoolerQueryBuilder::confermaCellaInModifica() {
    // A cell still being typed in is part of what the user means to save.
    QTreeView* vista = griglia->vista();
    // The grid puts no widgets of its own in cells: a widget there is the open editor.
    QWidget* editor = vista->indexWidget(vista->currentIndex());
    // Null when no cell is being edited, and also when there is no current cell.
    if (!editor) return;
    // Both slots are protected in the view, hence the calls by name. The commit must come first:
    // closing with NoHint does not store the typed text.
    QMetaObject::invokeMethod(vista, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(vista, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

bool TFormSpoolerQueryBuilder::BtnSalvaClick() {
    confermaCellaInModifica();
    Connection& db = MDPrincipale->DB2;
    try {
        UnitOfWork uow(db);
        // A throw here skips the commit and goes to the handler, which leaves the flag and the
        // pending rows as they are for another attempt.
        listaSpooler::scrivi(db, querySpooler_);
        uow.commit();
    } catch (const std::exception& e) {
        KvaMessageDialog::MessaggioDlg("Errore: " + testoErroreSpooler(e), KvaMessageDialog::TipoErrore,
                                       KvaMessageDialog::Ok);
        return false;
    }
    querySpooler_.commitUpdates();
    griglia->modello()->rigaCambiata();
    impostaModificato(false);
    return true;
}

void TFormSpoolerQueryBuilder::BtnEsciClick() { close(); }

bool TFormSpoolerQueryBuilder::chiediSalvataggio() {
    // Must precede the test of the flag: text still in an editor has not reached the model, so the
    // flag may not show it yet.
    confermaCellaInModifica();
    if (!modificato_) return true;
    // Any answer but Si lets the window close without writing.
    if (KvaMessageDialog::MessaggioDlg(listaSpooler::DomandaUscita, KvaMessageDialog::TipoAttenzione,
                                       KvaMessageDialog::Si | KvaMessageDialog::No) != KvaMessageDialog::EsitoSi)
        return true;
    return BtnSalvaClick();
}

void TFormSpoolerQueryBuilder::closeEvent(QCloseEvent* evento) {
    // The close box asks as "ESCI" does: unsaved changes are never dropped
    // unasked, and a save that failed keeps the window (and the changes) open.
    if (!chiediSalvataggio()) {
        evento->ignore();
        return;
    }
    TFormKanvatra::closeEvent(evento);
}
