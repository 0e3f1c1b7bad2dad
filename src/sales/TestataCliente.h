#pragma once
#include "core/TFormDocumento.h"
#include "core/grid/RilascioRegistro.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class GrigliaCampi;
class LegameCampi;
class ListaLookup;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QTextEdit;
class QWidget;
class RowSet;
class TipoDocumento;
struct PayloadRegistro;

// What the windows of the customer documents (orders, offers) lay alike: the
// declaration, the type bar above the registry, the customer's fields and
// the agreed conditions.
namespace testata_cliente {

// ---- the window's frame ------------------------------------------------------------------
// The declaration of a customer document's window: a new document keeps
// the caption `titolo`, a saved one is `titoloSalvato` + key; it takes 0.9
// of the screen at its first showing.
TFormDocumento::Documento documento(const TipoDocumento* tipo, RowSet* testata, const QString& titolo,
                                    const QString& titoloSalvato, QWidget* campoNuovo);
// "Tipologia" with its choices "editTipologia" (`voci`), in a bar put into
// `colonna`; what the window adds beside the choices goes in at `accanto`.
struct BarraTipologia {
    QComboBox* tipologia = nullptr;
    QBoxLayout* barra = nullptr;
    int accanto = 0;
};
BarraTipologia creaBarraTipologia(QWidget* parent, QBoxLayout* colonna, const QStringList& voci);

// ---- the customer of the header ----------------------------------------------------------
// "editCodiceCliente" and "editRagSociale" (read only: it shows the customer).
struct CampiCliente {
    QLineEdit* codice = nullptr;
    QLineEdit* ragSociale = nullptr;
};
CampiCliente creaCampiCliente(QWidget* box);
// Laid and bound: "Codice Cliente" on `campoCodice` (the code, or a widget
// holding it; the label's buddy is the code) on codice_soggetto 12
// characters wide, the name under `etichettaNome` on nome_soggetto.
void posaCampiCliente(const CampiCliente& c, GrigliaCampi& campi, LegameCampi& legami, QWidget* campoCodice,
                      const QString& etichettaNome);
// A code typed (trimmed, not empty) goes to `imposta` unless `caricando`
// says the window is showing the header; a drop of the customers' registry
// "FrameRegistroSpallaClienti" on either field goes to `rilascio`.
void collegaCliente(const CampiCliente& c, QObject* contesto, std::function<bool()> caricando,
                    std::function<void(const QString&)> imposta, RilascioRegistro::Gestore rilascio);
// The customer code of the last row of a drop from `registro` (empty for a
// group row); none for a drop from elsewhere.
std::optional<QString> clienteRilasciato(const PayloadRegistro& payload, const QObject* registro);

// ---- the agreed conditions -----------------------------------------------------------------
// Payment terms and method and the transport, in this order, each under its
// caption and bound to its header column.
struct Liste {
    std::shared_ptr<ListaLookup> termini, modalita, trasporto;
};
struct Condizioni {
    QComboBox* termini = nullptr;
    QComboBox* modalita = nullptr;
    QComboBox* trasporto = nullptr;
};
Condizioni creaCondizioni(const TFormDocumento::PannelloCondizioni& pannello, const Liste& liste);
// The panel's last field, the memo `note` under `etichettaNote`; then the
// body set in the dock, docked in `area` of `finestra`.
void chiudiCondizioni(QMainWindow& finestra, const TFormDocumento::PannelloCondizioni& pannello,
                      const QString& etichettaNote, QTextEdit* note, Qt::DockWidgetArea area);

}  // namespace testata_cliente
