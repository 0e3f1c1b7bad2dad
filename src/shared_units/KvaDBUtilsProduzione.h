#pragma once
#include <QDateTime>
#include <QString>

class Connection;

// The production side of KvaDBUtils: a job order's bill of materials, the
// loop test of a bill of materials, the planning's provisional job orders and
// one-value look-ups on job orders, articles, lots and serial numbers. Same
// rules as the rest of KvaDBUtils: every value bound, no transaction of their
// own, database errors reach the caller unless a routine says otherwise.
//
// Phase times (quantita, tempo_di_setup) are stored in minutes; the tree of a
// bill of materials gives them in the activity's unit.
namespace KvaDBUtils {

// Replaces the job order's bill of materials (phases, components and what
// hangs on them) with the one of the article revision, and links the job
// order to the attachments of that bill of materials it lacks. Always true;
// a failure raises and the caller's unit of work rolls the whole of it back.
bool CreaDistintaCommessaDaArticolo(Connection& db, const QString& codiceCommessa, const QString& codiceArticolo,
                                    int revisioneArticolo);

// True when ArticoloPadre (at a revision 0 or more) already occurs anywhere in
// the exploded tree of the child revision's bill of materials, the child's
// own root included: putting the child under the parent would close a loop.
bool VerificaCicloDistinta(Connection& db, const QString& articoloPadre, const QString& articoloFiglio,
                           int revisioneFiglio);

// Deletes every provisional ticket of the planning simulation and every job
// order whose code begins with "-", with its bill of materials. Gives back
// `valore` unchanged.
bool PulisciCommesseProvvisorie(Connection& db, bool valore);

bool CommessaHaBolle(Connection& db, const QString& codiceCommessa);

// Warehouses: empty text when there is none.
QString GetMagazzinoDistinta(Connection& db, const QString& codiceArticolo, int revisioneArticolo);
QString GetMagazzinoDestinazioneArticolo(Connection& db, const QString& codiceArticolo);
// The line warehouse of the job order's lowest phase; the job order's own
// warehouse when there is no phase or that phase names none.
QString GetMagazzinoCommessa(Connection& db, const QString& codiceCommessa);

// Whether the article's class generates a bill of materials; false for an
// unknown article.
bool GeneraDistinta(Connection& db, const QString& codiceArticolo);

// Minutes in one unit of the activity's unit of measure ("ORE" 60); 0 when
// the activity or its unit is unknown.
double GetCoefficienteConversioneAttivita(Connection& db, const QString& codiceAttivita);

// The company lot code of the job order's lot; the job-order code itself
// when the server cannot answer.
QString GetCodiceLottoAzienda(Connection& db, const QString& codiceCommessa, const QDateTime& dataOra);

// The article of a lot: true with its code and description, true with both
// empty for an unknown lot, false (texts untouched) when the look-up fails.
bool GetInfoLotto(Connection& db, int idLottoMateriale, QString& codiceArticolo, QString& descrizioneArticolo);

// Whether articolo2 may stand in for articolo1: its equivalent, or one of
// its job-order alternatives. False when the look-up fails.
bool ArticoloEquivalente(Connection& db, const QString& articolo1, const QString& articolo2);

// The phase a unit must have passed before `fase` may be recorded; 0 when
// none.
int GetFasePrecedenteObbligatoria(Connection& db, const QString& codiceCommessa, int fase);

// The job order's serial numbers beyond `fase` that the work record names.
int ContaSNOltreFase(Connection& db, const QString& codiceCommessa, int fase, int idLavorazione);

// Has the server recompute the stock balances (before supply planning).
void CalcolaSaldoMagazzino(Connection& db);

}  // namespace KvaDBUtils
