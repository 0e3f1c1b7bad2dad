#pragma once
#include <QString>
#include <QVariant>

// The non-conformity panel of the incoming delivery note as the note's window
// and its rules use it. The window creates it by name through the window
// registry ("TFrameNonConformitaDDT", a frame factory) and reaches it only
// through this interface; it joins the note's save as a part after the
// note's own. A frame that is not registered leaves the panel out, and the
// rules take it as an optional pointer.
//
// The receipt's panel implements it (purchasing/receipt/TFrameNonConformitaDDT):
// a QWidget that also derives from FrameGestione and FrameNonConformitaDDT.
class FrameNonConformitaDDT {
public:
    // The registry name under which the note's rows grid drags its rows
    // (its objectName); the panel takes them as non-conformities.
    static inline const QString SorgenteRigheDDT = QStringLiteral("gridRigheDBTableView1");

    virtual ~FrameNonConformitaDDT() = default;

    // The note's non-conformities and report (an id of 0 empties the list).
    virtual void CaricaNonConformita(int idDDTIngresso) = 0;
    // The note has non-conformities recorded already.
    virtual bool HaNonConformita() const = 0;
    // The automatic proposals made when the note is closed ("Chiudi Ddt"),
    // kept in the frame's list until the note's next save.
    virtual void ProponiNonConformita(int idDDTIngresso) = 0;
    // The list holds rows (saved or proposed).
    virtual bool HaRighe() const = 0;
    // The id_nc_rilevata of the list's current row; null while the window
    // knows no report or the row is not registered yet.
    virtual QVariant IdNcRilevataCorrente() const = 0;
    // The report of the list's current row; null when none.
    virtual QVariant IdRncCorrente() const = 0;
    // Drops the list's unsaved changes (at the reopening).
    virtual void ScartaModifiche() = 0;
    // The report id is forgotten (its report was deleted at the reopening).
    virtual void DimenticaRapporto() = 0;
    // The look-up lists read again (F5 of the window).
    virtual void RicaricaListe() = 0;
};
