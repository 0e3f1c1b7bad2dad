#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class Connection;
class QUrl;

// The rules of the context help window that need no widget.
namespace aiuto {

// What "%STYLE%" stands for in a help page.
extern const QString StileAiuto;

// Every "%STYLE%" of the page replaced by StileAiuto.
QString ApplicaStile(const QString& html);

// The help text ("H") of a window's component in the language `lingua`
// (the name of a column of messaggi); empty when there is none.
QString TestoAiuto(Connection& db, const QString& lingua, const QString& classe, const QString& idComponente);

// Top-left corner of the window: x and y when greater than 0, else the
// mouse's; then moved left and up so the window stays on `schermo`.
QPoint PosizioneFinestraAiuto(int x, int y, QPoint mouse, QSize dimensione, QRect schermo);

// "kva_help_<classe>-<id>.html" in the temporary folder; separators, ".."
// and control characters of class and id become "_", so the file cannot be
// anywhere else.
QString PercorsoFileAiuto(const QString& classe, const QString& idComponente);

// Writes the page there as UTF-8, replacing the file of an earlier opening;
// returns its path. Raises EKvaError when it cannot be written.
QString ScriviFileAiuto(const QString& classe, const QString& idComponente, const QString& html);

}  // namespace aiuto
