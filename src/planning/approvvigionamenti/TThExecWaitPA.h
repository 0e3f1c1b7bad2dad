#pragma once
#include "core/EsecuzioneAttesa.h"

// The requirements window's background recalculation: the base thread body
// (wait window, the named method on the worker, refresh, enable) with the
// window's `externOperation` (the netting and the lists) run once on the main
// thread in the refresh step, after the wait window has closed, whatever the
// recalculation's outcome.
class TThExecWaitPA : public TThExecWait {
    Q_OBJECT
public:
    using TThExecWait::TThExecWait;
    void EseguiMetodo(QObject* Oggetto, const QString& NomeMetodo) override;
};
