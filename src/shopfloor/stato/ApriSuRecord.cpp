/*
 * Opens a record's window through the window registry, and empties grids by swapping in a row set
 * without rows.
 */
#include "shopfloor/stato/ApriSuRecord.h"
#include "core/RegistroFinestre.h"
#include "core/TFormGestione.h"
#include "core/grid/KvaRowSetModel.h"

void statoProduzione::apriSuRecord(QWidget* owner, const QString& classe, const QString& campo,
                                   const QVariant& valore, int indice) {
    QWidget* w = registroFinestre().apri(classe, owner, Apertura::S);
    // The cast yields null for a refused opening as well as for another window type.
    if (auto* f = qobject_cast<TFormGestione*>(w)) f->PosizionaSuRecord(campo, valore.toString(), indice);
}

void statoProduzione::svuotaGriglia(KvaGriglia* griglia) {
    if (RowSet* rs = griglia->rowSet()) griglia->modello()->sostituisci(RowSet(rs->colonne()));
}
