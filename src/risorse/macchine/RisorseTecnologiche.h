#pragma once
#include "core/Gestione.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "db/TzMacroQuery.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

// A machine as its window edits it: the machine row and the lists of its
// panels, every change pending (cached) until the save writes them all in
// one unit of work. No widget here.
struct DatiRisorsa {
    RowSet risorsa;        // the row of risorse_tecnologiche
    RowSet classi;         // codice_classe_risorsa, descrizione_classe_risorsa, codice_risorsa_tecnologica
    RowSet attivita;       // the activities of its classes (read only)
    RowSet lotti;  // lots in progress: id_lotto_materiale, codice_articolo, descrizione_articolo, quantita_lotto
    RowSet attrezzature;   // tools mounted: codice_attrezzatura, descrizione_attrezzatura
    RowSet programmi;      // machine programs (read only)
    RowSet manutenzioni;   // maintenance definitions with the overdue flag da_fare
    // The interventions of each definition, by its id, read the first time
    // the definition is looked at; they keep their pending changes.
    std::map<int, RowSet> interventi;
    // The links as read (or last saved): the save writes those added and removed since.
    std::shared_ptr<QVariantList> classiLette = std::make_shared<QVariantList>();
    std::shared_ptr<QVariantList> lottiLetti = std::make_shared<QVariantList>();
    std::shared_ptr<QVariantList> attrezzatureLette = std::make_shared<QVariantList>();

    // The code typed now; empty without a machine row.
    QString codice() const;
    // The code the machine is stored under (empty for a new machine).
    QString codiceSalvato() const;
};

// The rules of the machines window: reading and writing a machine with its
// class memberships, set-up (lots, tools) and light maintenance, the
// activity list, the set-up lists of the reference warehouse, the registry's
// state filter and the machine list print.
namespace risorseTecnologiche {

// A machine as two stations may hold it.
extern const TipoDocumento TipoRisorsaTecnologica;

inline const QString MessaggioCodiceMancante = QStringLiteral("Indicare il Codice Risorsa Tecnologica");
inline const QString MessaggioDescrizioneMancante = QStringLiteral("Indicare La Descrizione Risorsa Tecnologica");
inline const QString MessaggioClassePresente =
    QStringLiteral("Attenzione Classe già Associata alla risorsa Tecnologica");
inline const QString MessaggioAttrezzaturaPresente =
    QStringLiteral("Attenzione Attrezzatura già Associata alla risorsa Tecnologica");
inline const QString TitoloFinestra = QStringLiteral("Risorse Tecnologiche");

// ---- reading ----
RowSet leggiRisorsa(Connection& db, const QString& codice);
RowSet leggiClassi(Connection& db, const QString& codice);
// The activities enabled for these classes, ordered by code; none without classes.
RowSet leggiAttivita(Connection& db, const QStringList& classi);
RowSet leggiLotti(Connection& db, const QString& codice);
RowSet leggiAttrezzature(Connection& db, const QString& codice);
RowSet leggiProgrammi(Connection& db, const QString& codice);
RowSet leggiManutenzioni(Connection& db, const QString& codice);
RowSet leggiInterventi(Connection& db, const QVariant& idManutenzione);

// The reference warehouse of the machine's area (NULL when none).
QVariant magazzinoDiRiferimento(Connection& db, const QString& codice);
// The articles whose lot-carrying movements in the warehouse sum above zero.
RowSet leggiArticoliWp(Connection& db, const QVariant& magazzino);
// The lots of the article whose movements in the warehouse sum above zero.
RowSet leggiLottiWp(Connection& db, const QVariant& articolo, const QVariant& magazzino);

// The machine `codice` with every list (no interventions yet).
void carica(Connection& db, DatiRisorsa& d, const QString& codice);
// A new machine: active, times 0, "T", flag_macchina false; empty lists.
void nuova(Connection& db, DatiRisorsa& d);
// The activity list anew from the memberships as they are now.
void ricaricaAttivita(Connection& db, DatiRisorsa& d);
QStringList codiciClassi(const DatiRisorsa& d);

// ---- panels ----
// Drops: false, and nothing added, when the class (tool, lot) is already listed.
bool aggiungiClasse(DatiRisorsa& d, const QVariant& classe, const QVariant& descrizione);
bool aggiungiAttrezzatura(DatiRisorsa& d, const QVariant& attrezzatura, const QVariant& descrizione);
bool aggiungiLotto(DatiRisorsa& d, const QVariant& lotto, const QVariant& quantita, const QVariant& articolo,
                   const QVariant& descrizione);

// A new maintenance definition (no id until posted); returns its row.
int aggiungiManutenzione(DatiRisorsa& d);
// Posting a definition: a new one takes the next number of the counter
// "id_attivita_manutenzioni_x_risorsa_lite" (year 0); the machine's code is set.
void postaManutenzione(Connection& db, DatiRisorsa& d, int riga);
// Removes the definition; its interventions go with it.
void eliminaManutenzione(DatiRisorsa& d, int riga);
// The interventions of the definition at `riga` (read when first asked);
// nullptr for a row without id.
RowSet* interventiDi(Connection& db, DatiRisorsa& d, int riga);
// Posts the definition at `riga` and appends an intervention dated `quando`;
// the intervention's row, -1 when there is no definition at `riga`.
int aggiungiIntervento(Connection& db, DatiRisorsa& d, int riga, const QDateTime& quando);
bool scaduta(const DatiRisorsa& d, int riga);

// ---- saving ----
UpdateSql sqlRisorsa();
UpdateSql sqlManutenzioni();
UpdateSql sqlInterventi();

// The parts, in the order the save writes them in one unit of work: the
// machine row (code and description required, an empty group stored NULL),
// the maintenance definitions and their interventions, the memberships,
// the lots in progress, the tools. The links are written as the ones added
// and removed since they were read, under the code the machine is saved with.
gestione::ParteSalvataggio parteRisorsa(DatiRisorsa& d);
gestione::ParteSalvataggio parteManutenzioni(DatiRisorsa& d);
gestione::ParteSalvataggio parteClassi(DatiRisorsa& d);
gestione::ParteSalvataggio parteLotti(DatiRisorsa& d);
gestione::ParteSalvataggio parteAttrezzature(DatiRisorsa& d);
void impostaChiave(gestione::SalvataggioGestione& s, DatiRisorsa& d);
// Every part above, in order, with the key.
gestione::SalvataggioGestione salvataggio(DatiRisorsa& d);

// Deletes the machine row alone in a unit of work of its own; the refusal
// reaches the caller.
void elimina(UnitOfWork& uow, const QString& codice);
void elimina(Connection& db, const QString& codice);

// "Risorsa Tecnologica: <descrizione>".
QString didascalia(const DatiRisorsa& d);

// ---- registry and print ----
// The entries of "Stato Risorsa" and the fixed condition of each.
const QStringList& statiRisorsa();
FrammentoSql condizioneStato(const QString& stato);
// Active machines in the standard row style, the others disabled.
QString stileRiga(const QVariant& attiva);
// "RT" followed by the machine's code.
QString codiceABarre(const QVariant& codice);
// The list's dataset: the registry's rows in their order, each with
// CodiceABarreRisorsaTecnologica.
RowSet datasetStampa(const RowSet& registro);

}  // namespace risorseTecnologiche
