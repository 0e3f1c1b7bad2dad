#pragma once
#include "core/Portachiavi.h"
#include <QMap>
#include <QString>

// A keyring in memory that answers at once; the test owns the map.
class PortachiaviMemoria : public Portachiavi {
public:
    explicit PortachiaviMemoria(QMap<QString, QString>& segreti) : segreti_(segreti) {}
    void leggi(const QString& chiave, QObject*, std::function<void(const QString&)> consegna) override {
        if (segreti_.contains(chiave)) consegna(segreti_.value(chiave));
    }
    void scrivi(const QString& chiave, const QString& segreto) override { segreti_[chiave] = segreto; }
    void cancella(const QString& chiave) override { segreti_.remove(chiave); }

private:
    QMap<QString, QString>& segreti_;
};
