#include "core/TMDKanvatraUpdate.h"

TMDKanvatraUpdate* MDKanvatraUpdate = nullptr;

TMDKanvatraUpdate::TMDKanvatraUpdate(QObject* owner) : QObject(owner) { setObjectName("MDKanvatraUpdate"); }

TMDKanvatraUpdate::~TMDKanvatraUpdate() {
    if (MDKanvatraUpdate == this) MDKanvatraUpdate = nullptr;
}

void TMDKanvatraUpdate::ControllaAggiornamenti(const QString& versioneProgramma, const QString& versioneDB,
                                               GestoreRisposta /*risposta*/) {
    VersioneProgramma = versioneProgramma;
    VersioneDB = versioneDB;
    ++controlliAvviati_;
}
