#pragma once
#include <QStringList>

class KvaGriglia;

// What of a grid's visible columns cannot be read whole, measured from the
// font and the style as the header and the cells are drawn, not from what
// the grid computes; one text per fault, empty when everything reads.

// Captions narrower than their text between the header's margins (and the
// sort arrow beside the sorted column's), within two pixels.
QStringList didascalieTagliate(const KvaGriglia* griglia);

// Cells of the first `righe` rows shown whose text is cut (within a pixel of
// rounding): a code, a number,
// a date, a short name (a text up to `caratteri` characters; a longer one,
// a description or a note, may be cut by design).
QStringList celleTagliate(const KvaGriglia* griglia, int righe = 30, int caratteri = 24);
