#pragma once
#include "core/grid/MimeRegistro.h"
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

// Makes any control (an edit field, a panel) a drop target of registry rows:
// a drag carrying the registry payload is accepted (only from the listed
// registries, when a list is given) and its drop calls the handler. While
// such a drag is over the control it wears the drag-over edit style.
// rilascia() is what a drop does; tests call it directly.
class RilascioRegistro : public QObject {
    Q_OBJECT
public:
    using Gestore = std::function<bool(const PayloadRegistro&)>;

    RilascioRegistro(QWidget* bersaglio, Gestore gestore, QStringList registri = {});

    bool accetta(const PayloadRegistro& payload) const;
    bool rilascia(const PayloadRegistro& payload);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void evidenzia(bool attivo);

    QPointer<QWidget> bersaglio_;
    Gestore gestore_;
    QStringList registri_;
    bool evidenziato_ = false;
};
