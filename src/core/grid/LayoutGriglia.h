#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

// A user's arrangement of a grid's columns, by field name so that it survives
// columns added or removed by a later version of the window.
struct LayoutColonne {
    QStringList ordine;              // fields in the order shown
    QMap<QString, int> larghezze;    // field -> width in pixels
    QStringList nascoste;            // hidden fields
    QString ordinamento;             // sort field; empty = as read
    bool discendente = false;

    bool operator==(const LayoutColonne&) const = default;
};

namespace layoutGriglia {

// The settings group of one grid of one window for one user.
QString gruppo(const QString& finestra, const QString& griglia, const QString& utente);

// The desktop user's settings of the program, where layouts live.
QSettings* impostazioni();   // the caller owns it

void scrivi(QSettings& s, const QString& gruppo, const LayoutColonne& layout);
std::optional<LayoutColonne> leggi(QSettings& s, const QString& gruppo);
void cancella(QSettings& s, const QString& gruppo);

}  // namespace layoutGriglia
