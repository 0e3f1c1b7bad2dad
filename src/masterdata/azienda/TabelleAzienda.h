#pragma once
#include "db/RowSet.h"
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <vector>

class Connection;
class UnitOfWork;

// The small code tables of the company window, declared once: what the list
// names them, how the grid shows them, what a new row starts with and the
// statements that write them. Identifiers are the program's own; values are
// always bound.
namespace tabelle_azienda {

enum class Editor { Testo, Maiuscolo, Casella, Lista, Colore, TestoLungo };

// The lists a drop-down column chooses from.
enum class Lista { Nessuna, Magazzini, UnitaMisura, NatureIva, Grandezze };

struct ColonnaTabella {
    QString campo;
    QString didascalia;
    bool modificabile = true;
    int larghezza = 0;            // 0 or less: automatic
    bool chiave = false;
    bool solaLettura = false;     // drawn with the read-only style too
    Editor editor = Editor::Testo;
    Lista lista = Lista::Nessuna;

    ColonnaTabella& comeChiave() { chiave = true; editor = Editor::Maiuscolo; return *this; }
    ColonnaTabella& casella() { editor = Editor::Casella; return *this; }
    ColonnaTabella& maiuscolo() { editor = Editor::Maiuscolo; return *this; }
    ColonnaTabella& colore() { editor = Editor::Colore; return *this; }
    ColonnaTabella& testoLungo() { editor = Editor::TestoLungo; return *this; }
    ColonnaTabella& daLista(Lista l) { editor = Editor::Lista; lista = l; return *this; }
    ColonnaTabella& bloccata() { modificabile = false; return *this; }
    ColonnaTabella& ro() { modificabile = false; solaLettura = true; return *this; }
};

// How a drop-down list reads its rows and what its cell shows.
struct DefinizioneLista {
    TestoSql sql;
    QString colonnaCodice;
    QString colonnaDescrizione;
    bool mostraCodice = false;     // the cell shows the code instead of the description
};
DefinizioneLista definizioneLista(Lista lista);

struct TabellaAzienda {
    QString voce;                  // the list's caption
    QString titolo;                // page and print title
    QString tabella;
    TestoSql select;
    std::vector<ColonnaTabella> colonne;
    QVariantMap nuovaRiga;         // values a new row starts with
    UpdateSql sql;
    bool controlloChiave = true;   // a row with an empty key is not stored
    bool ricaricabile = true;      // reloaded by F5

    QString campoChiave() const;   // the first key column; empty without one
    bool tipologieLavorazione() const { return tabella == QLatin1String("tipologia_lavorazione"); }
};

// Every table, in the order of the list.
const std::vector<TabellaAzienda>& tabelle();
// Indices into tabelle() in the order the company save writes them.
const std::vector<int>& ordineSalvataggio();
int indiceDi(const QString& voce);   // -1 when no table has that caption

// Work types: codes below 100 belong to the system. A new code is the
// greatest stored code plus one, or 100 while that is below 100; codes of
// rows still pending in the window count too, so two rows added before one
// save do not collide.
inline constexpr int PrimaLavorazioneUtente = 100;
int codiceLavorazioneSuccessivo(int massimoAttuale);
int nuovoCodiceLavorazione(Connection& db, const RowSet& righe);
bool lavorazioneDiSistema(const QVariant& codice);
// Raises EKvaValidation("Impossibile eliminare l'elemento selezionato") for a
// row the user may not delete.
void verificaEliminazione(const TabellaAzienda& tabella, const RowSet& righe, int riga);

// True when the row may be stored: the table has no key check or the row's
// key is not empty.
bool chiavePresente(const TabellaAzienda& tabella, const RowSet& righe, int riga);

// Writes the pending rows of one table in the caller's unit of work. Rows
// that fail the key check are left out and stay pending; values the table
// derives on store (a unit's own reference, a zero cost) are filled in. The
// row set itself is not touched: `scritte` receives the rows as written, to
// be confirmed with confermaScrittura() after the commit.
void scriviTabella(UnitOfWork& uow, const TabellaAzienda& tabella, const RowSet& righe, RowSet& scritte);
// After the commit: `righe` takes the written rows, committed, and keeps as
// pending the rows the key check held back.
void confermaScrittura(const TabellaAzienda& tabella, RowSet& righe, RowSet scritte);

// The named colours of the colour pickers, in the order offered. `valore` is
// the stored colour number: blue in the high byte, red in the low one.
struct ColoreStandard {
    const char* nome;
    quint32 valore;
};
const std::vector<ColoreStandard>& coloriStandard();

// Profile links of the work types: what the links page reads and writes.
inline constexpr const char* TitoloLegamiProfili = "Attività Commessa Abilitate";
RowSet leggiLegamiProfili(Connection& db, const QVariant& tipologia);
const UpdateSql& sqlLegamiProfili();
// The codes of `profili` not yet linked in `legami`, appended as pending
// links of `tipologia`; returns how many were added.
int aggiungiLegami(RowSet& legami, const QVariant& tipologia, const QList<std::pair<QVariant, QVariant>>& profili);
bool profiloCollegato(const RowSet& legami, const QVariant& codiceProfilo);

}  // namespace tabelle_azienda
