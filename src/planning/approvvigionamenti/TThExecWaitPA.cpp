/*
 * Extends the inherited thread body: once the base has handled refreshRegistroPrincipale, in
 * whatever letter case, externOperation runs on the main thread.
 */
#include "planning/approvvigionamenti/TThExecWaitPA.h"

void TThExecWaitPA::EseguiMetodo(QObject* Oggetto, const QString& NomeMetodo) {
    TThExecWait::EseguiMetodo(Oggetto, NomeMetodo);
    if (NomeMetodo.compare(QLatin1String("refreshRegistroPrincipale"), Qt::CaseInsensitive) == 0)
        suThreadPrincipale([Oggetto] { InvocaMetodo(Oggetto, QStringLiteral("externOperation")); });
}
