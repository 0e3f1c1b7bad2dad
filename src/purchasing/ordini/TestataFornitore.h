#pragma once
#include "core/TFormDocumento.h"
#include "core/controlli/GrigliaCampi.h"
#include "db/RowSet.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Connection;
class KvaEditData;
class KvaGriglia;
class ListaLookup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class TFrameAllegati;
class TFrameRegistroSpalla;
struct ColonnaGriglia;
struct DatiOrdineFornitore;
struct PayloadRegistro;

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
// The contacts of a header that shows the chosen contact's telephone: the
// list in `combo`, the telephone in `telefono`, and the header's
// `referente_fornitore` following what is typed or chosen.
struct Referenti {
    QComboBox* combo = nullptr;
    QLabel* telefono = nullptr;
    RowSet righe;
    bool caricando = false;   // set while the combo is filled
    void mostra(Connection& db, const QString& fornitore, const RowSet& testata);
    void mostraTelefono();
    // A change typed or chosen while neither the combo is filled nor
    // `mostrando` says the window shows the header: into `testata`, then
    // the telephone and `modificato`.
    void collega(QObject* contesto, RowSet& testata, std::function<bool()> mostrando,
                 std::function<void()> modificato);
};

// ---- the supplier of the header -------------------------------------------------------------
// The fields every supplier document's header opens with, in this order (the
// Tab order follows it): its key (read only), its date, "Relatore", "Cod.
// Fornitore". The window makes "Rag. Sociale" right after them.
struct CampiApertura {
    QLineEdit* id = nullptr;
    KvaEditData* data = nullptr;
    QComboBox* relatore = nullptr;
    QLineEdit* codiceFornitore = nullptr;
};
CampiApertura creaCampiApertura(QGroupBox* box, const char* nomeId, const char* nomeData);
// Laid and bound: the key under `etichettaId`, "Data", "Relatore" on
// `colonnaRelatore`, "Cod. Fornitore" on codice_soggetto 12 characters wide,
// then `ragSociale` under "Rag. Sociale" (not bound: it shows the supplier).
void posaCampiApertura(const CampiApertura& c, GrigliaCampi& campi, LegameCampi& legami,
                       const std::shared_ptr<ListaLookup>& utenti, const char* colonnaId, const QString& etichettaId,
                       const char* colonnaData, const char* colonnaRelatore, QWidget* ragSociale);
// A supplier code typed in `codice` (trimmed, not empty) goes to `imposta`
// unless `ammesso` says the window is showing the header or has none.
void collegaCodiceFornitore(QLineEdit* codice, QObject* contesto, std::function<bool()> ammesso,
                            std::function<void(const QString&)> imposta);
// The combo of the suppliers' names on the header's codice_soggetto, its signals held back.
void mostraRagioneSociale(QComboBox* ragSociale, const RowSet& testata);
// The supplier code of the last row of a drop from `registro` (empty for a
// group row); none for a drop from elsewhere.
std::optional<QString> fornitoreRilasciato(const PayloadRegistro& payload, const QObject* registro);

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

// ---- the window's frame ------------------------------------------------------------------------
// The declaration of a supplier document's window: its caption once saved is
// `titoloNuovo` + ": "; it takes 0.9 of the screen at its first showing.
TFormDocumento::Documento documento(const TipoDocumento* tipo, RowSet* testata, const QString& titolo,
                                    const QString& titoloNuovo, QWidget* campoNuovo);
// The main registry's columns and searches: the key (`colonnaChiave` under
// `didascaliaChiave`), `colonnaData` as "Data", the name under `didascaliaNome`,
// then the three searches on the supplier.
void impostaRegistroDocumenti(TFrameRegistroSpalla* r, const QString& colonnaChiave, const QString& didascaliaChiave,
                              const QString& colonnaData, const QString& didascaliaNome);
// The attachments "FrameAllegati1" of `tabella` by `chiave`, in the dock
// "dockAllegati" titled `titolo`, tabbed with `accanto` at the bottom.
TFrameAllegati* creaAllegati(TFormGestione& finestra, const QString& tabella, const QString& chiave,
                             const QString& titolo, QDockWidget* accanto);

// ---- the orders' type ----------------------------------------------------------------------------
// The registry type `indice` applied: the type bar shows it (its signals held
// back), the order remembers it, the lines shown are its own, the lines'
// panel and the registry's condition follow it (the subcontracting orders'
// when `contoLavoro`). The registry is not read again.
void applicaTipologia(int indice, QComboBox* tipologia, DatiOrdineFornitore& dati, FrammentoSql& filtroRighe,
                      QGroupBox* pannelloRighe, TFrameRegistroSpalla* registro, bool contoLavoro);

// ---- the lines ---------------------------------------------------------------------------------
// A new order line at the end (ordini_fornitore's rule); a refusal is said
// and gives -1. `adesso` is the database's now.
int nuovaRigaOrdine(DatiOrdineFornitore& dati, const QDateTime& adesso);
// What refuses to delete line `r` of an order ("" when it may go).
QString rifiutoEliminaRiga(const RowSet& righe, int r);
// "Codice Articolo" picked from `articoli` (its description column under `didascaliaDescrizione`).
ColonnaGriglia colonnaArticolo(const std::shared_ptr<ListaLookup>& articoli, const QString& didascaliaDescrizione);
// "Marca" picked from the brand list of its line (`marche` reads it again
// each time it drops down), then "Nome Marca"; shown with the brands.
std::pair<ColonnaGriglia, ColonnaGriglia> colonneMarca(bool visibili,
                                                       std::function<std::shared_ptr<ListaLookup>(int)> marche);
// The line total shown in `colonna` of `griglia` as money, from `totale(r)`.
void mostraTotaleRiga(KvaGriglia* griglia, const QString& colonna, std::function<Decimal(int)> totale);

// ---- deleting an order ----------------------------------------------------------------------------
// An order with fulfilled lines is refused (the message said); otherwise the
// delete question with `pulsanti`.
bool eliminazioneOrdineConfermata(Connection& db, const QVariant& id, int pulsanti);

}  // namespace testata_fornitore
