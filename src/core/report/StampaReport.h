#pragma once
#include "shared_units/KvaDBUtils.h"
#include <QString>

class KvaReport;
class QWidget;
class TReportStructure;

// Printing a report stored in the database by name, on the data module's
// connection and report folders.
namespace KvaDBUtils {
// Loads the stored template (extension dropped; local, then customised, then
// standard) into `report`. A name stored nowhere loads the empty report.
void CaricaReport(KvaReport& report, const QString& nomeFile);
// The template file in the company's local report folder, else in the
// standard one; "Errore:report <nomeFile> non trovato!" when in neither.
QString GetPercorsoReport(const QString& nomeFile);
}  // namespace KvaDBUtils

namespace stampaReport {

// What a failure of the direct print becomes: the caller's error (the base
// form's print routine) or the printer message box (the edit-method dialog's).
enum class ErroreStampaDiretta { AlChiamante, AvvisoStampante };

inline const QString TestoImpossibileStampare =
    QStringLiteral("Impossibile Stampare.\rControllare le impostazioni della Stampante");
inline const QString DomandaSalvaNelDatabase = QStringLiteral("Salvare nel Database?");

// The one print routine of stored reports: loads the template by name into
// `report` (whose datasets the caller has set), hides its second page unless
// `mostraPagina2`, then without Shift prints it on the default printer
// (`stampaDiretta`) or shows the preview; with Shift held it asks how to edit
// it, opens the designer and offers to save the template in the database.
void StampaOProgetta(KvaReport& report, const QString& nomeReport, bool mostraPagina2, bool stampaDiretta,
                     ErroreStampaDiretta errore, QWidget* owner);

// The designer on `report`, then `domanda` (Si/No): Si writes the designed
// template through `struttura` into the table of its current kind. True when saved.
bool ProgettaESalva(KvaReport& report, TReportStructure& struttura, const QString& domanda, QWidget* owner);

// Prints on the default printer; with no printer the engine writes a PDF,
// and the user is told where it is.
void StampaDiretta(KvaReport& report);

}  // namespace stampaReport
