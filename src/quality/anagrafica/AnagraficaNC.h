#pragma once
#include "core/Gestione.h"
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <map>
#include <memory>

class Connection;
class ListaLookup;

// The process information one code requires, as the window edits it.
struct InformazioniCodice {
    RowSet righe;         // codice_info, codice_nc
    QVariantList lette;   // the codice_info values as read (or last saved)
};

// One class of non-conformity codes with its codes, as its window edits it:
// the class row, the code rows and, for each code row, the process
// information it requires. Everything stays pending until the save.
struct DatiAnagraficaNC {
    RowSet classe;   // codice_classe_nc, descrizione_classe_nc, necessita_segregazione
    // The nine columns of codifica_non_conformita and riga_nc, which names
    // the row for as long as it is shown (its code may be typed anew).
    RowSet codici;
    // By riga_nc: a row's information follows the row, whatever its code.
    std::map<int, InformazioniCodice> informazioni;
    int prossimaRiga = 1;

    // The class code typed now; empty without a class row.
    QString codiceClasse() const;
    // The code the class is stored under (empty for a new class).
    QString codiceClasseSalvato() const;
};

// The rules of the non-conformity code master that need no widget: reading
// and writing a class with its codes and their process information, the
// delete, the registry and the feeds of the code list print.
namespace anagraficaNC {

// A class with its codes and their process information, as two stations may
// hold it: the version covers the codes and their information, which a save
// may change without touching the class row.
extern const TipoDocumento TipoClasseNC;

inline const QString MessaggioClasseMancante = QStringLiteral("Codice classe di non conformità mancante");
inline const QString MessaggioCodiceMancante = QStringLiteral("Codice di non conformità mancante");

inline const QString TitoloFinestra = QStringLiteral("Anagrafica Non Conformità");
inline const QString NomeReport = QStringLiteral("codici_nc_x_classe.fr3");

// "Non Conformità di Classe <code>" once opened, "Classe NC: <code>" once saved.
QString didascaliaApertura(const QString& codiceClasse);
QString didascaliaSalvata(const QString& codiceClasse);

// The class, its codes (by code) and their process information, each code
// row with its own; an empty code gives no class row and no code.
void carica(Connection& db, DatiAnagraficaNC& d, const QString& codiceClasse);
// A new class: one class row (no code, no segregation) and no code.
void nuova(Connection& db, DatiAnagraficaNC& d);

// The defaults of a new code row (added by the side bar or in the grid):
// every flag false, the class's code, a name of its own (riga_nc).
void nuovoCodice(DatiAnagraficaNC& d, int riga);
int aggiungiCodice(DatiAnagraficaNC& d);
// The process information of a code row; nullptr for no row.
RowSet* informazioniDi(DatiAnagraficaNC& d, int rigaCodice);
// A new information row of a code row takes the code's code.
void nuovaInformazione(const DatiAnagraficaNC& d, int rigaCodice, RowSet& righe, int riga);

UpdateSql sqlClasse();
UpdateSql sqlCodici();

// The parts of the save, in this order in one unit of work:
// - the class, written by its old code, so a new code is a rename (the
//   database carries the codes along);
// - its codes, each written with the class's code;
// - the process information of every code left, written as the items added
//   and removed since they were read, under the code's code as saved.
gestione::ParteSalvataggio parteClasse(DatiAnagraficaNC& d);
gestione::ParteSalvataggio parteCodici(DatiAnagraficaNC& d);
gestione::ParteSalvataggio parteInformazioni(DatiAnagraficaNC& d);
// The key: the typed class code (there is no numbering).
void impostaChiave(gestione::SalvataggioGestione& s, DatiAnagraficaNC& d);
gestione::SalvataggioGestione salvataggio(DatiAnagraficaNC& d);

// Deletes the class stored under `codiceClasse` in one unit of work; the
// database deletes its codes and their process information with it and
// refuses while a detected non-conformity uses one of the codes. Every
// refusal reaches the caller.
void elimina(UnitOfWork& uow, const QString& codiceClasse);
void elimina(Connection& db, const QString& codiceClasse);

// The main registry: one line per class, found by any of its codes.
DefinizioneRegistro registroClassi();
// The process information items a code may require (codice_info, descrizione_info).
std::shared_ptr<ListaLookup> listaInformazioni(Connection& db);

// Feeds of the code list: every class (rClassNC) and every code with its
// bar code (rCodNC).
RowSet leggiClassiStampa(Connection& db);
RowSet leggiCodiciStampa(Connection& db);

}  // namespace anagraficaNC
