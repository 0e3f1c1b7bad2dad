#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "db/TipoDocumento.h"
#include "stock/Movimenti.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

class Connection;

// Manual internal movements: the rules of the window "Movimenti Interni"
// without widgets. A manual movement is one header of movimenti_interni with
// a causal, a date, an operator and notes, and window rows (article,
// revision, lot, serial, warehouses, a positive quantity) that the save turns
// into signed rows of movimenti_magazzino.
namespace movimenti_interni {

// A stored manual movement: the header of movimenti_interni and its stock
// movements.
extern const TipoDocumento TipoMovimentoManuale;

using TipoCausale = movimenti::TipoCausale;

struct Causale {
    QString codice;
    QString descrizione;
    TipoCausale tipo = TipoCausale::Nessuno;
};
// An unknown or empty code gives a causal of kind Nessuno with no description.
Causale leggiCausale(Connection& db, const QString& codice);

// The header as the window holds it.
struct Testata {
    int idMovimento = 0;          // 0 for a movement not stored yet
    bool salvata = false;
    Causale causale;
    QVariant idOperatore;         // null when none is chosen
    QDateTime dataEOra;
    QString note;
    QString versione;             // the stored movement's version as read (TipoMovimentoManuale)
};

// What stands in the row-entry fields when "&Inserisci" is pressed.
struct VoceRiga {
    QString codiceABarre;
    QString codiceArticolo;
    QVariant revisione;           // null when none is chosen
    QString dalMagazzino;
    QString alMagazzino;
    Decimal quantita;
    QString lotto;                // as typed; empty for none
    QString sn;                   // as typed; empty for none
    bool tracciabile = false;     // the article's class
    bool generaSn = false;
};

// The entry checks, in the window's order: the first failing one raises its
// message (EKvaValidation). Reads distinta_base and sn for checks 9 and 10.
void controllaRiga(Connection& db, const Testata& testata, const VoceRiga& voce);

// What the window needs of an article ("CaricaArticolo"); `trovato` false for
// an unknown code.
struct Articolo {
    bool trovato = false;
    QString descrizione;
    QString unitaMisura;
    bool tracciabile = false;
    bool divisibile = false;
    bool generaSn = false;
    QString magazzinoDestinazione;
    Decimal quantitaMinima;
};
Articolo leggiArticolo(Connection& db, const QString& codice);
// The article's revisions in distinta_base, highest first.
QList<int> revisioniArticolo(Connection& db, const QString& codice);
// The operator of the software user logged in on `db` (null when none).
QVariant operatoreUtente(Connection& db);

// The rows in memory (mdMovimentiInterni), empty, with every column.
RowSet righeVuote();

// Writes the entry into row `riga` of `righe` (-1 appends one) with the
// header's causal and operator and the article's eight costs for its
// revision (zero without a costi_x_articolo row). Returns the row's index.
int aggiungiRiga(Connection& db, RowSet& righe, int riga, const Testata& testata, const VoceRiga& voce,
                 const QString& descrizione, const QString& unitaMisura);

// Marks every row's `controllo` (1 right, 2 wrong: no warehouse, or no
// destination under a transfer); false when any row is wrong.
bool controllaMagazzini(RowSet& righe, TipoCausale tipo);

// Saves the movement in one unit of work: "Errore: Magazzini errati" before
// anything is written when a row's warehouses are wrong; a stored movement is
// locked first (ERecordModificato when it is gone or not the version read),
// its header updated and its old rows deleted, a new one is drawn from
// get_next_id_movimento(); rows are numbered from 1, a transfer written as a
// -/+ pair sharing its number. Returns the header id (also set in `testata`,
// with `salvata` on, only after the commit).
int salva(Connection& db, Testata& testata, RowSet& righe);

// Deletes the header and its rows in one unit of work, the header locked
// first: ERecordModificato when another session deleted it or saved it again
// since `testata` was read. Returns the highest remaining manual header id
// (0 when none is left).
int elimina(Connection& db, const Testata& testata);

// A stored movement read back: the header and its window rows (a transfer
// pair becomes one row with both warehouses).
struct Movimento {
    Testata testata;
    RowSet righe;
};
Movimento carica(Connection& db, int idMovimento);

// The quantity typed in the entry field: Italian decimal comma or a point;
// false when it does not read as a number.
bool leggiQuantita(const QString& testo, Decimal& out);

// Whether the text of a lot or serial field reads as an integer.
QVariant interoOpzionale(const QString& testo);

}  // namespace movimenti_interni
