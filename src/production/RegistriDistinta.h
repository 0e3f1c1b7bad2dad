#pragma once
#include <QString>

class QWidget;
class TFrameRegistroSpalla;

// The side registries BOM edits are dragged from: articles and activities,
// with their common columns and filters. Callers add what is theirs.
namespace registriDistinta {

TFrameRegistroSpalla* creaRegistroArticoli(QWidget* parent, const QString& nome);
TFrameRegistroSpalla* creaRegistroAttivita(QWidget* parent, const QString& nome);

}  // namespace registriDistinta
