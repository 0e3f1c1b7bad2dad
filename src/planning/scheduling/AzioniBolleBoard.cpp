/*
 * Acts on one row of a work-record list for a board that passes in its own rows, filter text and
 * button, so no state is kept here; a caller that sets or clears the filter must still apply it to
 * its list itself.
 */
#include "planning/scheduling/AzioniBolleBoard.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/forms/TFormOpzioniDaScegliere.h"
#include "db/RowSet.h"
#include <QPushButton>
#include <QStringList>

bool azioniBolleBoard::filtraCommessa(const RowSet& bolle, int riga, QString& filtro, QPushButton* rimuovi) {
    if (riga < 0) return false;
    filtro = bolle.value(riga, "codice_commessa").toString();
    rimuovi->setText("Commessa = " + filtro + "  ✕");
    rimuovi->setVisible(true);
    return true;
}

void azioniBolleBoard::rimuoviFiltroCommessa(QString& filtro, QPushButton* rimuovi) {
    filtro.clear();
    rimuovi->setVisible(false);
}

void azioniBolleBoard::apriCommessa(const RowSet& bolle, int riga) {
    if (riga < 0) return;
    QWidget* w = registroFinestre().crea("TFormCommesse", nullptr);
    if (!w) return;
    if (auto* g = qobject_cast<TFormGestione*>(w))
        g->PosizionaSuRecord("codice_commessa", bolle.value(riga, "codice_commessa"));
    if (!w->isVisible()) w->show();
}

// Zero or one class needs no question and gives 0, so an empty list also yields row 0 and the
// caller must check for it.
int azioniBolleBoard::sceltaClasse(const RowSet& classi) {
    if (classi.rowCount() <= 1) return 0;
    QStringList descrizioni;
    for (int i = 0; i < classi.rowCount(); ++i) descrizioni << classi.value(i, 1).toString();
    const int scelta = SceltaOpzione("Scegli Classe da Aprire", descrizioni.join(';'));
    return scelta < 0 || scelta >= classi.rowCount() ? -1 : scelta;
}
