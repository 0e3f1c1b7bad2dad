#pragma once
#include "db/Decimal.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class Connection;

// The receipt of an incoming delivery note's goods into lots, serial numbers
// and warehouses, without widgets: the receipt step and what it is made of
// (traceability, lots, movements, labels). The functions run on the
// connection they are given and open no transaction: the caller's unit of
// work holds everything one "Inserisci" (or one terminal request) writes.
namespace ingresso_materiali {

// ---- messages -----------------------------------------------------------------------------

inline const QString ErroreArticolo = QStringLiteral("Indicare il codice articolo");
inline const QString ErroreQuantita = QStringLiteral("Indicare la quantità da ingressare");
inline const QString ErroreMagazzino = QStringLiteral("Indicare il magazzino di destinazione dell' articolo");
inline const QString ErroreRevisione = QStringLiteral("Indicare la Revisione Articolo");
inline const QString ErroreScadenza = QStringLiteral("Inserire la data di scadenza");
inline const QString ErroreSN = QStringLiteral("Inserire valore SN");
inline const QString ErroreLottoCliente = QStringLiteral("Inserire valore lotto da ingressare");
inline const QString ErroreLottoFornitore = QStringLiteral("Inserire valore lotto fornitore da ingressare");
inline const QString ErroreAttributo = QStringLiteral("Inserire valore attributo ");   // + code
inline const QString ErroreCodiceNonConformita = QStringLiteral("Inserire il Codice di non Conformità");
inline const QString DomandaNonConformita =
    QStringLiteral("Questa operazione genererà una non conformità, Proseguire?");
inline const QString DomandaTracciabileMaggioreDiUno = QStringLiteral(
    "Si è scelto di ingressare materiale tracciabile e la quantita selezionata risulta maggiore di uno\rContinuare?");
inline const QString ErroreAnnullato = QStringLiteral("Operazione annullata come richiesto");
inline const QString ErroreIngresso = QStringLiteral("Errore, Impossibile eseguire l'ingresso materiale:\r\n");
inline const QString ErroreAttributiLotto = QStringLiteral("Errore caricamento attributi nel lotto ");   // + lot id
inline const QString ErroreConfermaRipetuta =
    QStringLiteral("Ingresso già confermato: il DDT ha già delle righe");
// "Attenzione: il numero di serie <sn> dell'articolo <code> è già in giacenza"
QString ErroreSNInGiacenza(const QString& codiceArticolo, int sn);
// "Attenzione: il numero di serie <sn> dell'articolo <code> è già stato ingressato in questo DdT"
QString ErroreSNNelDDT(const QString& codiceArticolo, int sn);
// "Articolo con Destinazione diversa dalla standard\r\nStandard = <d> - Attuale = <c>\n\rContinuare lo stesso?"
QString DomandaDestinazioneDiversa(const QString& standard, const QString& attuale);

// ---- traceability -------------------------------------------------------------------------

// The kinds of TipoTracciabilita.
enum Tracciabilita : int {
    NonTracciato = 0,        // no lot
    Lotti = 1,               // movements carry the lot, new or chosen
    NumeriSerie = 2,         // movements carry the serial number and its job order's lot
    LottiNonTracciati = 3    // 'DDT INGRESSO'/'Lotti_non_tracciabili' "true": a lot row, movements without lot
};
// Asked again at each use; NonTracciato for an unknown article or class.
int TipoTracciabilita(Connection& db, const QString& codiceArticolo);
// 'Ingresso Materiali'/'*'/'RaggruppaLottiFornitore' is "1".
bool RaggruppaLottiFornitore(Connection& db);

// ---- the delivery note and its line -------------------------------------------------------

struct DDT {
    int idDDT = 0;                  // 0: no such note
    QString codiceBolla;
    QDateTime dataRicevimento;      // invalid when empty
    QString codiceSoggetto;
    QString codiceCausale;
    int tipoIngressoMateriali = 0;
    bool cliente = false;           // the causal's attivo_passivo is "A"
    bool chiusa = false;            // bolla_chiusa
    // A direct receipt (type 3) whose "Conferma Ingresso" has written the
    // note's rows and their intake-area movements: its goods are on the
    // note now, and what is received after that would be on no row.
    bool confermata = false;
};
DDT LeggiDDT(Connection& db, int idDDT);
// The guard of every command that receives goods on a note or corrects what
// was received (each step, terminal request, removal, clone, confirmation):
// inside the caller's unit of work, locks the note's header row, then reads
// it again; a closed note (ingresso_ddt::ErroreDDTChiuso) or a confirmed
// direct receipt (ErroreConfermaRipetuta) is refused, a deleted note raises
// ERecordModificato. A second station waits here until the first commits.
DDT BloccaDDTPerIngresso(Connection& db, int idDDT);

// The note line a step takes its traceability flag, order links and stock
// constraint from: the focused line of the window, or for a step without
// one (empty grid, terminals) the note's first line of the received article
// (same revision first). `presente` false: none, every value absent.
struct RigaDDT {
    bool presente = false;
    QString codiceArticolo;
    QVariant revisione;                 // int, null when none
    bool tracciabile = false;
    QVariant idOrdineFornitore;         // int
    QVariant rigaOrdineFornitore;       // ordine_fornitore_numero_riga
    QVariant idOrdineCliente;           // int
    QVariant codiceVincoloDiMagazzino;  // "<id_ordine_cliente>/<riga>" under flag_vincolo_di_magazzino
    QVariant numeroRiga;                // the note row's numero_riga, the movements' riga_documento
};
RigaDDT RigaDDTArticolo(Connection& db, int idDDT, const QString& codiceArticolo, int revisione);

// The article's units: stock quantity = quantity × caratteristica ÷
// moltiplicatore when the purchase unit differs from the stock unit.
struct UnitaArticolo {
    QString unitaMisura;            // stock unit
    QString unitaAcquisto;          // the subject's purchase unit, else codice_um_moltiplicatore, else stock
    Decimal moltiplicatore;         // moltiplicatore_di_misura, 0 when none
    Decimal caratteristica;         // the article's caratteristica (terminal readings); 1 when 0 or none
    QString magazzinoDestinazione;
    bool divisibile = false;        // of the purchase unit (unita_misura)
    bool soggettoAControllo = false;
};
UnitaArticolo LeggiUnitaArticolo(Connection& db, const QString& codiceArticolo, const QString& codiceSoggetto);
// Rounded to the scale of movimenti_magazzino.quantita_movimento.
Decimal QuantitaMagazzino(const UnitaArticolo& unita, const Decimal& quantita, const Decimal& caratteristica);
// "Colli": `colli` parts of `quantita` at the scale of the quantity column,
// the last one taking the remainder so that they sum to `quantita`; none
// when colli <= 0.
QList<Decimal> QuantitaColli(const Decimal& quantita, int colli);

// A supplier article found by the terminal's barcode among the note
// subject's (bar_code_fornitore, exact, case-sensitive; first row).
struct ArticoloFornitore {
    bool trovato = false;
    QString codiceArticolo;
    QString codiceArticoloFornitore;
    QString descrizione;            // descrizione_articolo_fornitore, else the article's
    QString codiceMarca;
    QString magazzinoDestinazione;
    Decimal caratteristica;
};
ArticoloFornitore ArticoloDaBarcode(Connection& db, const QString& codiceSoggetto, const QString& barcode);

// ---- the receipt step ---------------------------------------------------------------------

struct AttributoLotto {
    QString codiceAttributo;
    QString descrizioneAttributo;
    QString valoreAttributo;
    QString codiceUnitaMisura;
};

// Everything one receipt step writes from. The lot, variant, expiry, brand,
// serial, attribute and label fields are the entry panel's state.
struct PassoIngresso {
    int idDDT = 0;
    bool daAreaIngresso = false;        // intake-area mode; else direct mode
    QString codiceArticolo;
    int revisione = -1;                 // −1: none
    QString magazzino;                  // destination warehouse
    Decimal quantita;                   // purchase unit, one package
    Decimal caratteristica{1};          // 1 typed; the article's caratteristica for terminal readings
    QString lottoFornitore;             // supplier lot code of a new lot
    bool nuovoLotto = true;             // "Crea Nuovo Lotto"; false: "Scegli da Consegna"
    QVariant idLottoScelto;             // "Lotto" of the panel of the subject's kind (text as typed)
    QString codiceVariante;
    QString codiceVarianteExtra;
    QDate dataScadenza;                 // invalid: none
    QString codiceMarca;
    QString codiceCostruttore;
    QVariant sn;                        // int; "SN" of a serial-number article
    QList<AttributoLotto> attributi;    // for the lot of a kind-1 step
    QString codiceNonConformita;        // empty: none
    bool stampaEtichetta = false;
    bool anteprima = false;             // "Preview"
    bool raggruppaLottiFornitore = false;
    // The focused line; when not `presente`, RigaDDTArticolo of the article.
    RigaDDT riga;
    // The step's progress window (text, position 0 to 100); may be empty.
    std::function<void(const QString&, int)> avanzamento;
};

inline const QString AvanzamentoTracciabilita = QStringLiteral("VERIFICO TRACCIABILTA");
inline const QString AvanzamentoEtichetta = QStringLiteral("STAMPO ETICHETTA");

struct EsitoPasso {
    QVariant idLotto;                   // int; null for kind 0 (kind 3: the lot row, not on the movements)
    int idMovimentoInterno = 0;         // the step's movement group
    Decimal quantitaMagazzino;          // stock unit
    int tracciabilita = NonTracciato;
    int tipoEtichetta = 1;              // StampaEtichetta's Tipo for this step
    int movimenti = 0;                  // rows written
};

// The checks of the entry panel that need the database, each an
// EKvaValidation (article, quantity, warehouse, serial, lot, attributes), and
// a non-conforming warehouse without code. Nothing is written.
void ControllaPasso(Connection& db, const PassoIngresso& passo);
// One receipt step inside the caller's unit of work: the note's guard
// (BloccaDDTPerIngresso), a serial number's uniqueness, the lot (new,
// merged or chosen) and its attributes, the non-conformity when a code is
// given, the movements under one group at T, T + 1 s, T + 5 s (T =
// data_ricevimento), the label when asked (a missing label type raises and
// undoes the step), the note's tipo_ingresso_materiali 0 → 1 (intake area)
// or 3 (direct). Raises on failure.
EsitoPasso InserisciArticolo(Connection& db, const PassoIngresso& passo);
// Inside the caller's unit of work, for a serial-number step: the serial is
// neither in stock (its movements outside the intake area, in any warehouse,
// sum above zero: ErroreSNInGiacenza) nor already received on this note
// (ErroreSNNelDDT). Receipts of one serial on any note wait for each other
// here, so two stations cannot both find it free.
void ControllaSNLibero(Connection& db, int idDDT, const QString& codiceArticolo, int sn);
// The lot of a step: with RaggruppaLottiFornitore an existing lot of the same
// article, note and supplier lot code takes the quantity; else a new lot from
// get_next_id('id_lotto_materiale', 0) created at T + 5 s. Returns its id.
int CreaLotto(Connection& db, const PassoIngresso& passo, const Decimal& quantitaMagazzino);
// The attributes of a lot, one row each.
void InserisciAttributiLotto(Connection& db, int idLotto, const QList<AttributoLotto>& attributi);

// ---- labels -------------------------------------------------------------------------------

// The label services of TDataModuleStampaLottoIngresso in the window
// registry; without them nothing is printed and nothing fails.
inline const QString ServizioEtichettaIngresso =
    QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaIngresso");
inline const QString ServizioEtichettaLotto = QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaLotto");
inline const QString ServizioEtichettaSN = QStringLiteral("TDataModuleStampaLottoIngresso.StampaEtichettaSN");
using FirmaEtichettaIngresso = void(const QString& CodiceArticolo, int Revisione, int IdDdtIngresso,
                                    const Decimal& Quantita, bool Anteprima);
using FirmaEtichettaLotto = void(int IdLotto, bool Anteprima);
// Article, serial number, a flag the label does not use, delivery note.
using FirmaEtichettaSN = void(const QString& CodiceArticolo, int SN, bool Anteprima, int IdDdtIngresso);

// What a label takes besides Tipo and Valore.
struct DatiEtichetta {
    QString codiceArticolo;
    int revisione = -1;
    int idDDT = 0;
    Decimal quantita;                   // Tipo 1
    bool anteprima = false;
};
// Tipo 1: receipt label of goods without lot; 2 and 4: lot label (Valore =
// lot id); 3: serial-number label (Valore = serial number).
void StampaEtichetta(int Tipo, int Valore, const DatiEtichetta& dati);

}  // namespace ingresso_materiali
