#pragma once
#include "core/RegistroSpalla.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QList>
#include <QString>

class TFormGestione;
class TFrameRegistroSpalla;

class QLineEdit;

// What the windows of the documents made at the counter (counter sales,
// direct discharges) lay the same way: the registries beside the lines,
// docked on the right and opened, and the document's total.
namespace finestra_banco {

// "Registro Articoli" in the dock "dpRegistroArticoli": the articles of the
// classes that are sold or discharged (types 0, 2, 7) with their standard
// cost, reading `campi`; the columns code, description, UM, then `altre`;
// the searches on code and description and on the class.
TFrameRegistroSpalla* articoli(TFormGestione& finestra, const QString& nome, SqlLetterale campi,
                               const QList<TColumnRegistro>& altre, bool selezioneMultipla);
// The customer orders with an open line, titled `titolo`, in the dock "dpRegistroOrdini".
TFrameRegistroSpalla* ordiniAperti(TFormGestione& finestra, const QString& titolo, const QString& nome);
// "Totale Documento" shows `totale` as money; empty with no header.
void mostraTotale(QLineEdit* campo, const RowSet& testata, const Decimal& totale);

}  // namespace finestra_banco
