#pragma once
// The date-time fields are used as such by the forms that include this.
#include "core/KvaEditData.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include "shopfloor/avanzamento.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KvaGriglia;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class ListaLookup;
class QComboBox;
class QDate;
class QGridLayout;
class QPlainTextEdit;
class QMainWindow;
class QLineEdit;
class QObject;
class QToolBar;
class QWidget;
class TFormGestione;
class TFrameRegistroSpalla;
struct LookupGriglia;
struct PayloadRegistro;

// The panels, grids and table rules the manual recording windows share: the
// newer recording window and the older per-ticket one build the same
// operators, non-conformities, raw materials, suspensions and concurrent-work
// sections, each passing its own tables and the hooks where it differs.
namespace pannelliAvanzamento {

// What every builder needs of the window: the owner of the connections, its
// error guard and its "something changed" mark.
struct Contesto {
    QObject* proprietario = nullptr;
    std::function<bool(const std::function<void()>&)> protetto;
    std::function<void()> modificato;
};

// ---- tables and columns ----
RowSet tabella(std::initializer_list<const char*> campi);
RowSet tabellaOperatori();
RowSet tabellaSospensioni();
RowSet tabellaMaterie();
ColonnaGriglia colonna(const QString& campo, const QString& didascalia, int larghezza, bool modificabile, TipoDato tipo,
                       bool visibile = true);

// ---- lookups ----
std::shared_ptr<ListaLookup> listaArticoli();
std::shared_ptr<ListaLookup> listaSospensioni();
// "Movimento": 0 "Usato", 1 "Riversato".
std::shared_ptr<ListaLookup> listaMovimento();

// ---- commands ----
// Only the recording's own commands on the "Gestione" bar, nothing of the
// base's record cycle: "Calcola Materie Prime" and the movements' command.
void comandiRegistrazione(const Contesto& c, TFormGestione* form, QAction*& calcola, QAction*& crea,
                          const QString& testoCrea, const QString& suggerimentoCrea, std::function<void()> faiCalcola,
                          std::function<void()> faiCrea);

// ---- small widgets ----
QLineEdit* solaLettura(QWidget* parent, const char* nome);
QToolBar* barra(QWidget* parent, const QString& nome, const QString& titolo = QString());
// The technological resources, an empty choice first; the description as the item's data.
void riempiRisorse(QComboBox* combo);
// "Data Ora Avvio" / "Data Ora Fine": a date-time editor with the calendar.
KvaEditDataOra* dataOra(QWidget* parent, const char* nome, const Contesto& c);
// "memoNote", a few lines high.
QPlainTextEdit* note(QWidget* parent, const Contesto& c);
// A captioned field of the header grid: the caption, then the editor spanning span columns.
void campo(QGridLayout* g, int riga, int colonna, const QString& etichetta, QWidget* w, int span = 1);

// ---- toolbar commands on a grid (the grid pointer is read when triggered) ----
// "Aggiungi": a new row, made current.
QAction* azioneAggiungi(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, const char* nome);
// "Rimuovi": the current row, then dopo (when given).
QAction* azioneRimuovi(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, const char* nome,
                       const std::function<void()>& dopo = {});
// "Aggiungi " on the raw materials: a used row in the phase's warehouse.
QAction* azioneAggiungiMateria(const Contesto& c, QToolBar* b, KvaGriglia* const& griglia, RowSet& materie,
                               const avanzamento::Ticket& ticket);

// ---- grids ----
// "gridOperatori": the operator chosen by id, or dropped from "FrameRegistroOperatori".
void grigliaOperatori(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                      const std::shared_ptr<ListaLookup>& lista, std::function<bool(const PayloadRegistro&)> rilascio,
                      std::function<void(int)> scelto);
// "gridNonConformita"; altroCampo runs on the edits of any other column than the code.
void grigliaNonConformita(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                          const std::shared_ptr<ListaLookup>& lista, bool colonnaScarto, std::function<void(int)> scelto,
                          std::function<void()> altroCampo = {});
// "gridMateriePrime"; lotti is the lookup of the lot column.
void grigliaMateriePrime(const Contesto& c, QWidget* parent, KvaGriglia*& griglia, RowSet& righe,
                         const std::shared_ptr<ListaLookup>& articoli, const std::shared_ptr<ListaLookup>& movimento,
                         const LookupGriglia& lotti, std::function<void(int)> scelto);

// ---- docks ----
// "dpSospensioni" on the right; aggiungi is the "Aggiungi" command.
void dockSospensioni(const Contesto& c, QMainWindow* finestra, KvaGriglia*& griglia, RowSet& righe,
                     const std::shared_ptr<ListaLookup>& lista, KvaEditDataOra* const& avvio,
                     const std::function<void()>& aggiungi, const QString& titoloBarra);
// "dpLavorazioniConcomitanti", tabbed with the suspensions: the operators to
// choose from, the extra columns after the article.
void dockConcomitanti(const Contesto& c, QMainWindow* finestra, QComboBox*& combo, KvaGriglia*& griglia,
                      RowSet& righe, const RowSet& operatori, const std::vector<ColonnaGriglia>& altreColonne,
                      const std::function<void()>& mostra, const std::function<void(int)>& apri);
void mostraConcomitanti(KvaGriglia* griglia, QComboBox* combo, int idLavorazione, KvaEditDataOra* avvio,
                        KvaEditDataOra* fine);

// ---- side registries ----
// "FrameRegistroOperatori", not yet opened; without a condition, everybody.
TFrameRegistroSpalla* registroOperatori(TFormGestione* form, const std::optional<FrammentoSql>& condizione,
                                        bool colonnaCarta);
// "FrameRegistroSN" with its fields and nothing listed, the columns left to the window.
TFrameRegistroSpalla* registroSn(TFormGestione* form, const FrammentoSql& campi);

// ---- rows ----
// A new suspension starting and ending at midnight of giorno, made current.
void aggiungiSospensione(KvaGriglia* griglia, RowSet& righe, const QDate& giorno);
RowSet righeOperatori(const QList<avanzamento::Operatore>& operatori);
RowSet righeSospensioni(const QList<avanzamento::Sospensione>& sospensioni);
RowSet righeMaterie(const QList<avanzamento::MateriaPrima>& materie);
QList<avanzamento::Operatore> operatoriDi(const RowSet& righe);
QList<avanzamento::Sospensione> sospensioniDi(const RowSet& righe);
// The raw material of a row, as the save wants it (no description or unit).
avanzamento::MateriaPrima materiaDi(const RowSet& righe, int i);

// ---- rules ----
// The operator's fields from the lookup's row l.
void copiaOperatore(KvaGriglia* griglia, int riga, ListaLookup& lista, int l);
// A dropped operator as a new row.
void aggiungiOperatore(KvaGriglia* griglia, RowSet& righe, const PayloadRegistro& payload, int r);
// The code and description of the chosen non-conformity; its row in the
// lookup, or -1 when unknown.
int scriviCodiceNc(KvaGriglia* griglia, const RowSet& righe, ListaLookup& lista, int riga);
// The chosen article's details in the raw-material row.
void articoloScelto(KvaGriglia* griglia, const RowSet& righe, int riga, const QString& magazzino);
// "Ricalcolare le Materie Prime?"
bool confermaRicalcolo();
// Runs the save's movements under the progress window.
void conProgresso(const std::function<void(const avanzamento::Passo&)>& f);
// "Aggiungi Lotto": before the focused traceable row, a row of the same
// article with its first lot and no quantity. False when nothing was added.
bool aggiungiLotto(KvaGriglia* griglia, RowSet& righe);

// ---- the serial section ----

// The serial section of a recording window: its four tables (worked serials,
// their requests, serial non-conformities and their information), the
// "Gestione Sn" panel and the "FrameRegistroSN" registry with its selection
// commands. The window owns it (the builders' connections refer to it) and
// sets the options before building.
struct SezioneSn {
    bool campoCustomSn = true;     // the tables and the registry carry `custom_sn`
    bool mostraSnCustom = false;   // ... and show it
    bool rimozione = true;         // "Seriali In Lavorazione" with "Rimuovi", and "Sn Lavorati : "
    TFormGestione* form = nullptr;
    const avanzamento::Ticket* ticket = nullptr;
    std::shared_ptr<ListaLookup> listaNc;
    std::function<void()> modificato;   // the window's change mark, set by creaPannelloSn

    RowSet sn, richieste, snNc, infoNc;

    QGroupBox* pannello = nullptr;
    KvaGriglia* gridSn = nullptr;
    KvaGriglia* gridRichieste = nullptr;
    QLabel* labelSnLavorati = nullptr;
    KvaGriglia* gridSnNc = nullptr;
    KvaGriglia* gridInfoNc = nullptr;
    TFrameRegistroSpalla* registro = nullptr;
    QRadioButton* rbSelezionaTutti = nullptr;
    QRadioButton* rbDeselezionaTutti = nullptr;
    QRadioButton* rbSelezionaPrimi = nullptr;
    QRadioButton* rbSelezionaUltimi = nullptr;
    QLineEdit* editPrimi = nullptr;
    QLineEdit* editUltimi = nullptr;
    QCheckBox* ckVisualizzaSnFasiPrecedenti = nullptr;
};

// Empties the four tables with the columns of the options.
void preparaTabelleSn(SezioneSn& s);
// "Gestione Sn", hidden: drops from "FrameRegistroSN" go to rilascio, "Rimuovi" (with
// the option) to rimuovi; the rest is the section's own.
void creaPannelloSn(const Contesto& c, QWidget* area, SezioneSn& s,
                    std::function<bool(const PayloadRegistro&)> rilascio, std::function<void()> rimuovi);
// "FrameRegistroSN" with its selection commands above it and in its pop-up,
// nothing listed yet.
void creaRegistroSn(const Contesto& c, SezioneSn& s);
// The registry re-conditioned by "Visualizza SN a fasi precedenti" and reopened.
void applicaCondizioneRegistroSn(SezioneSn& s);
// The check box's handler: refused (and unticked) unless the configuration
// lets phases be skipped; else the registry is re-conditioned.
void visualizzaSnFasiPrecedenti(SezioneSn& s, bool attivo);

void selezionaTuttiSn(SezioneSn& s);
void deselezionaTuttiSn(SezioneSn& s);
void selezionaPrimiSn(SezioneSn& s, const QString& testo);
void selezionaUltimiSn(SezioneSn& s, const QString& testo);

// The dropped registry rows as worked serials, each with the phase's
// requests; a serial already worked is skipped. A failure shows "Errore : "
// and keeps the serials added before it.
void aggiungiSnLavorati(SezioneSn& s, const PayloadRegistro& payload);
void aggiornaContoSn(SezioneSn& s);
// "Rimuovi": asks, then takes the selected serials (or the focused one)
// with their requests. False when the user said no.
bool rimuoviSnLavorati(SezioneSn& s);
// "Copia Per Tutti i Serial Numbers Lavorati" on the focused information row.
void copiaPerTuttiISn(SezioneSn& s);
// A drop from "gridSn" on the non-conformity grid: a row for the focused serial.
bool rilascioSnNonConforme(SezioneSn& s);

// A reopened record's serials, requests and non-conformities into the tables.
void mostraSerialNumbers(SezioneSn& s, const avanzamento::Lavorazione& l);
// The tables into what the save gets.
void datiSerialNumbers(const SezioneSn& s, avanzamento::Lavorazione& l);

}  // namespace pannelliAvanzamento
