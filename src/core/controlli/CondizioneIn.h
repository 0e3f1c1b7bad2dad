#pragma once
#include "db/TzMacroQuery.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The restriction a check list of codes puts on a query, without the widget.
namespace listaCodici {

struct Elemento {
    QVariant codice;
    bool selezionato = false;
};

// The condition of the ticked codes on the key field:
//   "<campo> = ANY(<the codes, bound as one array>)" for the ticked ones;
//   "0=0" while `tuttiSelezionati` stands (it falls at the first unticked
//   code met, so the caller's flag is cleared here);
//   "1=1" when nothing is ticked (no restriction either).
// The array is bound without a declared type, so the server reads it as an
// array of the key field's own type: an integer key compares as integers,
// a text key as text. The key field is a name the program chose; an empty
// one raises "Codice Non Assegnato".
FrammentoSql CondizioneIn(const QString& campoChiave, const QList<Elemento>& elementi,
                          bool& tuttiSelezionati);

// The ticked codes as text, in list order.
QStringList CodiciSelezionati(const QList<Elemento>& elementi);

}  // namespace listaCodici
