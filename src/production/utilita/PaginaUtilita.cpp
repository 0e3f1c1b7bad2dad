/*
 * Shared plumbing for the utility pages: it runs user actions behind one error boundary, builds
 * buttons and grids, and fills combo boxes with codes. Each grid made by griglia is recorded in
 * griglie_, so the destructor can detach it from a list owned by the derived page.
 */
#include "production/utilita/PaginaUtilita.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "production/utilita/UtilitaDistinte.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// The lists die with the derived page, before the grids that show them.
PaginaUtilita::~PaginaUtilita() {
    // The grids are still alive here, because child widgets are deleted later, by the QWidget base
    // destructor. A page must not delete one of them on its own, or griglie_ would keep a dangling
    // pointer.
    for (KvaGriglia* g : griglie_) g->impostaRowSet(nullptr);
}

void PaginaUtilita::esegui(const std::function<void()>& azione) {
    try {
        azione();
    } catch (const EKvaValidation& e) {
        KvaMessageDialog::MessaggioDlg(e.messaggio(), KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
    } catch (...) {
        // Without the main module there is no handler to report to, so the error goes on to the
        // caller.
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

void PaginaUtilita::collega(QObject* bottone, const std::function<void()>& azione) {
    auto* b = qobject_cast<QAbstractButton*>(bottone);
    if (!b) return;
    // clicked is not emitted by setChecked, so code that checks a radio button must call the
    // matching handler itself.
    connect(b, &QAbstractButton::clicked, this, [this, azione] { esegui(azione); });
}

Decimal PaginaUtilita::numero(const QLineEdit* edit) {
    QString testo = edit->text().trimmed();
    // "1,5" is parsed as "1.5". Thousands separators are not removed: "1.234,5" reaches the parser
    // as "1.234.5".
    testo.replace(',', '.');
    Decimal d;
    return Decimal::tryParse(testo, d) ? d : Decimal();
}

KvaGriglia* PaginaUtilita::griglia(QWidget* parent, const QString& nome, RowSet* lista,
                                   std::vector<ColonnaGriglia> colonne) {
    auto* g = new KvaGriglia(parent, nome);
    g->modello()->impostaColonne(std::move(colonne));
    g->impostaRowSet(lista);
    griglie_ << g;
    return g;
}

void PaginaUtilita::selezionaTutte(KvaGriglia* g, RowSet& lista, bool valore, const QString& colonna) {
    const int riga = g->rigaCorrente();
    utilita::selezionaTutti(lista, valore, colonna);
    g->modello()->aggiorna();
    if (riga >= 0) g->impostaRigaCorrente(riga);
}

QPushButton* PaginaUtilita::pulsante(QWidget* parent, const QString& nome, const QString& testo) {
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

void PaginaUtilita::riempiCodici(QComboBox* scelta, const RowSet& righe, const QString& campo) {
    const QString prima = scelta->currentData().toString();
    QSignalBlocker blocco(scelta);
    scelta->clear();
    scelta->addItem(QString(), QString());
    for (int r = 0; r < righe.rowCount(); ++r) {
        const QString codice = righe.at(r, campo).asString();
        scelta->addItem(codice, codice);
    }
    // findData gives -1 when the earlier code is gone, and max turns that into 0, the blank
    // choice.
    scelta->setCurrentIndex(std::max(0, scelta->findData(prima)));
}
