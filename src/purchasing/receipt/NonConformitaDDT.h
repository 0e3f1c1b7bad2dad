#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

class Connection;
struct PayloadRegistro;

// The rules of the non-conformity panel of an incoming delivery note that
// need no widget: the note's list, the proposals made when the note is
// closed, rows dropped from the note or duplicated, the check of a chosen
// code, and the writing of the list inside the note's unit of work.
namespace nc_ddt {

inline const QString Didascalia = QStringLiteral("Non Conformità");
inline const QString MotivoArticoloNonInOrdine = QStringLiteral("Articolo non presente in Ordine Fornitore");
inline const QString MotivoQuantitaSuperiore =
    QStringLiteral("Quantità in DDT superiore a quella in Ordine Fornitore");
inline const QString ErroreCodiceRiga = QStringLiteral("Indicare il Codice Non Conformità nella riga n° ");
inline const QString AvvisoSegregazione = QStringLiteral(
    "Attenzione è stata selezionata una Non Conformità che necessità segregazione su una non Conformità "
    "Documentale");
// The warehouse a row added by hand starts with.
inline const QString MagazzinoNuovaRiga = QStringLiteral("AI00");
// A note not stored yet has no number its non-conformities can refer to.
inline const QString DomandaSalvaNota =
    QStringLiteral("Il DdT non è ancora stato salvato.\r\nSalvarlo ora per inserire le Non Conformità?");

// The kind of a row (tipononconformita, never stored): a row found by
// comparing the note with its order is a documentary one.
inline const QString TipoNessuno = QStringLiteral("nNessunTipo");
inline const QString TipoArticoloDiverso = QStringLiteral("nArticoloDiverso");
inline const QString TipoQuantitaDiversa = QStringLiteral("nQuantitaDiversa");

// ---- the list ---------------------------------------------------------------------------

// The note's non-conformities that belong to a report, with the article's
// description, the code's (dnc), the report's detector and their name, the
// empty texts hint and tipononconformita, and the row version (versione).
RowSet CaricaLista(Connection& db, int idDDT);
// The statements of the list's rows; a row another session changed since it
// was read refuses the save.
UpdateSql SqlLista();

// 2 closed, 1 with a code, 0 without.
int StatoNc(const RowSet& lista, int riga);
// "NC non assegnata", "Disposizioni Non Assegnate", "NC Chiusa".
QString DescrizioneStato(int stato);

// The note's subject and unloading operator, with the operator's name.
struct DatiNota {
    QString soggetto;
    QVariant responsabile;
    QString nomeResponsabile;
};
// Empty for a note not stored yet.
DatiNota LeggiNota(Connection& db, int idDDT);

// ---- new rows ---------------------------------------------------------------------------

// What a non-conformity of the note starts with, as a proposal, a dropped
// row or a duplicate sets it.
struct NuovaNonConformita {
    QVariant idNc = 0;            // 0: numbered when the list is written
    QVariant idRnc;               // the report, null when there is none yet
    QVariant idDDT;
    QVariant numeroRiga;
    QVariant idOrdineFornitore;
    QVariant codiceArticolo;
    QVariant descrizioneArticolo;
    QVariant revisioneArticolo;
    QVariant quantita;
    QString hint;
    QString tipo = TipoNessuno;
    QString nomeRilevatore;
    QString origine;              // the note's subject
    QDateTime rilevazione;
};
// Appends the row (chiusa false); returns its index.
int Accoda(RowSet& lista, const NuovaNonConformita& n);
// The list has a row for that row of that note.
bool HaRigaPer(const RowSet& lista, const QVariant& idDDT, const QVariant& numeroRiga);
// A copy of the row: same id_nc, article, revision, note row, order,
// quantity and reason; detected now by the given detector.
int Duplica(RowSet& lista, int riga, const QVariant& idRnc, const DatiNota& nota, const QDateTime& adesso);
// One row per dropped row of the note's rows (payload of its rows grid) that
// has an article, with no reason; returns how many.
int AccodaRigheNota(RowSet& lista, const PayloadRegistro& payload, int idDDT, const QVariant& idRnc,
                    const DatiNota& nota, const QDateTime& adesso);

// ---- proposals at "Chiudi Ddt" ----------------------------------------------------------

// One row of the note against the open lines of its own order.
struct RigaDaVerificare {
    bool ordineConRigheAperte = false;       // the row names an order that has open lines
    std::optional<Decimal> quantitaInOrdine; // the first open line of the row's article
    Decimal tolleranza;                      // percent, 0 when the supplier gives none
    Decimal quantita;                        // the note row's
};
struct Proposta {
    QString motivo;
    QString tipo;
    Decimal quantita;
};
// Off the order: the whole row; over the line plus its tolerance: the excess.
std::optional<Proposta> ValutaRiga(const RigaDaVerificare& riga);
// The note's rows in grid order with what ValutaRiga needs (ordine_aperto,
// quantita_ordine, tolleranza) and their article data.
RowSet RigheDaVerificare(Connection& db, int idDDT);
// Appends a proposal for every row of the note that needs one and has no row
// in the list yet; returns how many.
int Proponi(Connection& db, RowSet& lista, int idDDT, const QVariant& idRnc, const DatiNota& nota,
            const QDateTime& adesso);

// ---- the code chosen for a row ----------------------------------------------------------

// A code whose class needs segregation does not fit a documentary row.
bool CodiceNonAmmesso(const QString& tipo, bool necessitaSegregazione);

// ---- writing ----------------------------------------------------------------------------

// Every row has a code ("... nella riga n° <position>").
void ControllaCodici(const RowSet& lista);
// The pending rows without a number (id_nc empty or 0) take ultimo + 1, + 2 ...
// in list order; returns the last number given.
int Numera(RowSet& lista, int ultimo);

// Inside the caller's unit of work, the note locked first through
// RegistrazioneNonConformitaDDT (no copy: the caller's save compared it):
// the report (the given one; when `idRnc`
// is 0, the one the note's rows already belong to, else a new one numbered
// get_next_id('id_rnc', fiscal year)) takes the note's unloading operator as
// detector; the pending rows get their number after the report's highest,
// the report when they have none, an id_nc_rilevata when new, the note, its
// subject, the warehouse of the article's bill of materials when empty,
// chiusa false when empty; then the rows are written. `lista` is changed in
// memory (the caller hands a copy and keeps it only after the commit).
// Returns the report's id.
extern const ComandoDocumento RegistrazioneNonConformitaDDT;
int RegistraNonConformita(Connection& db, RowSet& lista, int idDDT, int idRnc);

}  // namespace nc_ddt
