#pragma once
#include "core/TFormDocumento.h"
#include "db/RowSet.h"
#include <QString>
#include <functional>
#include <memory>

class Connection;
class ListaLookup;
class QComboBox;
class QLabel;
class QTextEdit;
class TFrameRegistroSpalla;

// What the headers of the supplier documents share (supplier orders,
// subcontracting orders, quotation requests): the conditions panel, the
// supplier's contacts and the registry's type bar.
namespace testata_fornitore {

// ---- "Condizioni concordate con il fornitore" --------------------------------------------
// Payment terms and method and the carrier bound to the header; the
// transport (a plain choice) and the notes written into it by hand.
struct Liste {
    std::shared_ptr<ListaLookup> termini, modalita, vettori;
};

struct Condizioni {
    QComboBox* termini = nullptr;
    QComboBox* modalita = nullptr;
    QComboBox* trasporto = nullptr;
    QComboBox* corriere = nullptr;
    QTextEdit* note = nullptr;
};

// The fields laid in `pannello`. `caricando` tells the notes shown by the
// window from notes typed; `modificato` follows an edit of the transport or
// the notes.
Condizioni creaCondizioni(const TFormDocumento::PannelloCondizioni& pannello, const Liste& liste, RowSet& testata,
                          std::function<bool()> caricando, std::function<void()> modificato);

// ---- "Ref. Fornitore" ---------------------------------------------------------------------
// The supplier's contacts (contatto, telefono, fax, email, contatto_x_invio_fatture),
// put in the combo with the header's `referente_fornitore` as its text.
// `caricando` is set while the combo is filled, so its own change is not
// taken for an edit.
RowSet mostraReferenti(Connection& db, const QString& fornitore, const RowSet& testata, QComboBox* combo,
                       bool& caricando);
// The telephone of the contact named `nome` ("" for none).
QString telefonoReferente(const RowSet& referenti, const QString& nome);

// ---- the type bar above the orders' registry ------------------------------------------------
// "Tipologia" with the types of the orders and the alarm of the late lines.
struct BarraTipologia {
    QWidget* barra = nullptr;
    QComboBox* tipologia = nullptr;
    QLabel* allarme = nullptr;
};
BarraTipologia creaBarraTipologia(QWidget* parent, const QString& avvisoRitardi);

// ---- the registries beside the lines ------------------------------------------------------------
// "Articoli Fornitore" (on `condizioneArticoli`), "Registro Articoli" and
// "Registro Fornitori" (only the active suppliers when asked), opened and
// tabbed together in the right dock area; "Registro Articoli" is returned
// as the dock the others are tabbed on.
struct RegistriLaterali {
    TFrameRegistroSpalla* articoliFornitore = nullptr;
    TFrameRegistroSpalla* articoli = nullptr;
    TFrameRegistroSpalla* fornitori = nullptr;
    QDockWidget* dockArticoli = nullptr;
};
RegistriLaterali creaRegistriLaterali(TFormGestione& finestra, const FrammentoSql& condizioneArticoli,
                                      bool soloFornitoriAttivi);

}  // namespace testata_fornitore
