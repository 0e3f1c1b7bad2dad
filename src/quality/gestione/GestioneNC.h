#pragma once
#include "core/Gestione.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

class Connection;

// The non-conformity reports without widgets: reading a report with its
// detected non-conformities, numbering, the check that completes every row
// before it is stored (ControllaNC), the save and the delete, the registry's
// fixed fragments.
//
// A detected row is addressed by its system-wide id_nc_rilevata. Rows that
// belong to no report (the repair defects of serial numbers) are never read,
// listed or written here: every statement goes through id_rnc or through the
// id_nc_rilevata of a row read by id_rnc.
//
// Every write of a report (save, execution or delete of a disposition, delete
// of the report) locks its header and compares the row version read with it
// (BloccaRapporto), then gives the header a new version: a station that read
// the report before is refused instead of writing over what was done since.
namespace gestioneNC {

inline constexpr int RapportoProvvisorio = 999999999;

// The non-conformity report: its header (rapporti_nc) and its detected rows.
extern const TipoDocumento TipoRapportoNC;

inline const QString MessaggioCodiceMancante = QStringLiteral("E' necessario inserire un codice di Non Conformità");
inline const QString MessaggioArticoloMancante = QStringLiteral("E' necessario inserire il codice articolo");
inline const QString MessaggioQuantita = QStringLiteral("E' necessario inserire una quantità valida");
inline const QString MessaggioMagazzinoMancante = QStringLiteral("E' necessario inserire un codice di Magazzino");
inline const QString MessaggioFaseMancante = QStringLiteral("E' necessario inserire il riferimento alla fase");
// A detected row whose executed disposition wrote its "702" movements stays
// while they do: "Elimina Disposizione" takes them away first.
inline const QString MessaggioNCConDisposizioneEseguita = QString::fromUtf8(
    "Impossibile eliminare la non conformità n° %1: ha una disposizione eseguita, eliminare prima la disposizione");
// The defaults of the area of a warehouse that names none.
inline const QString MagazzinoScartiPredefinito = QStringLiteral("MSC");
inline const QString MagazzinoNCPredefinito = QStringLiteral("MNC");

// Empty as the checks mean it: NULL or blank text.
bool vuoto(const QVariant& v);

// ---- reading --------------------------------------------------------------------

// The header with its version ("versione", TipoRapportoNC); no row for a
// report not stored.
RowSet LeggiTestata(Connection& db, const QVariant& idRnc);
// The report's detected non-conformities by id_nc, with the article's description.
RowSet LeggiNonConformita(Connection& db, const QVariant& idRnc);
// The highest id_nc of the report; 0 without rows.
int UltimoIdNc(Connection& db, const QVariant& idRnc);
// One detected row by its number as stored, every column (empty map when gone).
QVariantMap LeggiNonConformitaRilevata(Connection& db, int idNcRilevata);
QVariantMap valoriRiga(const RowSet& righe, int riga);

// ---- a new report and its rows ----------------------------------------------------

// The header of a new report: the placeholder key and today, time part zero.
void NuovaTestata(RowSet& testata, const QDate& oggi);
// The number of a new report: the counter "id_rnc" of the fiscal year.
QVariant NuovoIdRnc(Connection& db);
// The system-wide number of a new detected row (counter "id_nc", year 0).
int NuovoIdNcRilevata(Connection& db);
// A detected row appended to the report: its report, its number in it, open,
// no corrective action asked.
void ValoriNuovaNC(RowSet& righe, int riga, const QVariant& idRnc, int idNc, int idNcRilevata);
// Values given by another window or by a drop, for the columns the rows have.
void ImpostaValori(RowSet& righe, int riga, const QVariantMap& valori);

// ---- the check before the save (ControllaNC) --------------------------------------

// A refused row: the message and the row it belongs to.
class ENonConformitaNonValida : public EKvaValidation {
public:
    ENonConformitaNonValida(const QString& messaggio, int riga) : EKvaValidation(messaggio), riga_(riga) {}
    int riga() const { return riga_; }
private:
    int riga_;
};

// What the code of a row asks: its class's segregation, its own direct scrap.
struct RegoleCodice {
    bool segregazione = false;
    bool scartoDiretto = false;
};
RegoleCodice LeggiRegoleCodice(Connection& db, const QVariant& codiceNc);

// A quantity passes unless it rounds (ties to even) to a negative whole number.
bool QuantitaAccettata(const QVariant& quantita);

// Every row in order: refuses the first that lacks what its code asks, and
// completes the rest. With segregation a missing destination phase comes
// from the row's phase, its work record or its serial number; a missing
// destination warehouse from the area of the work record's machine, of the
// machine of the phase's work tickets, of the serial's phase, or the area whose
// reference warehouse is the row's ("MSC"/"MNC" when that area names none).
// Without segregation both destinations are cleared. An empty closed flag
// becomes false.
void ControllaNC(Connection& db, RowSet& righe);
void ControllaRigaNC(Connection& db, RowSet& righe, int riga);

// ---- save and delete ----------------------------------------------------------------

UpdateSql SqlTestata();
UpdateSql SqlNonConformita();

// The commands on a stored report other than its save and delete (the
// dispositions'), inside the caller's unit of work: the header locked through
// TipoRapportoNC, ERecordModificato when it is gone or not the version read,
// and the report given a new version.
void BloccaRapporto(Connection& db, const QVariant& idRnc, const QVariant& versione);

// The rows a report window edits: the header and its detected rows.
// `verificate` is the copy ControllaNC completes and the save writes, so a
// refused or failed save leaves the window's rows exactly as they were.
struct Rapporto {
    RowSet testata;
    RowSet nonConformita;
    RowSet verificate;
};
// The report's part of the window's save, with the record key "id_rnc":
// header locked (a stored report), a deleted row with an executed
// disposition refused (MessaggioNCConDisposizioneEseguita), ControllaNC on
// every row, header, rows.
gestione::ParteSalvataggio ParteRapporto(Rapporto* rapporto);

// Deletes the stored report (its rows and dispositions go with it in the
// database) in a unit of work of its own, the header locked first:
// ERecordModificato when it is gone or not the version read,
// MessaggioNCConDisposizioneEseguita while a row has an executed disposition.
void EliminaRapporto(Connection& db, const QVariant& idRnc, const QVariant& versione);

// ---- the registry --------------------------------------------------------------------

// One line per report (its lowest-numbered row that passes the condition);
// only rows of a report are joined.
inline constexpr const char* CampiRegistro =
    "DISTINCT ON(id_rnc) id_rnc,id_nc,codice_nc,descrizione_articolo,descrizione_nc,data_ora_rilevazione,"
    "responsabile_rilevazione,codice_articolo,codice_origine_nc,chiusa";
inline constexpr const char* TabelleRegistro =
    "non_conformita_rilevate JOIN rapporti_nc USING(id_rnc) LEFT JOIN articoli USING(codice_articolo)";
inline constexpr const char* OrdinamentoRegistro = "id_rnc DESC,id_nc ASC";
// "Filtro Non Conformità": open (the first), closed, all.
QStringList VociFiltro();
FrammentoSql CondizioneFiltro(int indice);

}  // namespace gestioneNC
