#pragma once
#include "db/Decimal.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

class Connection;

// Writing stock movements: the header (movimenti_interni), the rows
// (movimenti_magazzino) and the switch that keeps the table's triggers quiet
// while a save writes. Every function runs on the connection it is given and
// opens no transaction: the caller's unit of work holds header and rows.
namespace movimenti {

// What a causal does to stock, read from causali (contropartita first: a
// transfer is a transfer whatever carico_scarico says).
enum class TipoCausale { Nessuno, Carico, Scarico, Trasferimento };

TipoCausale tipoCausale(const QString& caricoScarico, bool contropartita);
// The kind of a stored causal; Nessuno for an unknown or empty code.
TipoCausale leggiTipoCausale(Connection& db, const QString& codiceCausale);
// The quantity as a row of that kind stores it: minus for an unload, plus for
// a load; a transfer's source row (the destination row takes its opposite).
Decimal quantitaConSegno(TipoCausale tipo, const Decimal& quantita);

// The last and standard costs of a movement, four parts each.
struct Costi {
    Decimal ultimoMp, ultimoMo, ultimoOhFisso, ultimoOhVariabile;
    Decimal standardMp, standardMo, standardOhFisso, standardOhVariabile;
};
// The costs of an article revision from costi_x_articolo; zero when there is
// no row. An invalid revision looks for the row without revision.
Costi leggiCosti(Connection& db, const QString& codiceArticolo, const QVariant& revisione);

// One row of movimenti_magazzino. A null QVariant is written as NULL; an
// invalid data_e_ora as the present moment. Costs are written rounded to four
// decimals, ties to even.
struct RigaMovimento {
    QString codiceArticolo;
    QVariant revisioneArticolo;     // int
    QDateTime dataEOra;
    QString codiceCausale;          // empty is written as empty text
    QString codiceMagazzino;
    Decimal quantita;               // signed: plus into the warehouse
    int idMovimentoInterno = 0;     // 0 = no header
    QVariant rigaDocumento;         // int
    QVariant idLottoMateriale;      // int
    QVariant sn;                    // int
    QVariant fase;                  // int
    QVariant codiceCommessa;        // text
    QVariant idOperatore;           // int
    QVariant codiceSoggetto;        // text
    QVariant idVenditaDiretta;      // int
    QVariant idDDTIngresso;         // int
    QVariant idOrdineFornitore;     // int
    QVariant idOrdineCliente;       // int
    QVariant idDDTUscita;           // int
    QVariant idLavorazione;         // int
    QVariant codiceArticoloPadre;   // text
    QVariant revisioneArticoloPadre;   // int
    QVariant idNcRilevata;          // int
    QVariant codiceVariante;        // text
    QVariant codiceVarianteExtra;   // text
    QVariant codiceVincoloDiMagazzino;   // text
    Costi costi;
};

// A new header through get_next_id_movimento(): the row exists when this
// returns, with the user and the time the function fills in.
int nuovaTestata(Connection& db);
// The header's date, notes and manual flag.
void aggiornaTestata(Connection& db, int idMovimentoInterno, const QDateTime& dataEOra, const QString& note,
                     bool manuale);
// Deletes the movements of a header; returns how many.
int eliminaMovimentiTestata(Connection& db, int idMovimentoInterno);
// Deletes the movements of a header and the header itself.
void eliminaTestata(Connection& db, int idMovimentoInterno);

// Inserts one movement; returns its id_movimento_magazzino.
qint64 inserisciMovimento(Connection& db, const RigaMovimento& riga);
// A transfer: minus |quantita| in riga.codiceMagazzino and plus it in
// `magazzinoDestinazione`, both with riga's riga_documento.
void inserisciTrasferimento(Connection& db, const RigaMovimento& riga, const QString& magazzinoDestinazione);

// Inside the caller's unit of work: every user trigger of movimenti_magazzino
// (and of the tables inheriting from it) returns at once until
// riattivaTrigger() or the end of the transaction, whichever comes first.
// Needs no ownership of the table and locks nothing.
void sospendiTrigger(Connection& db);
void riattivaTrigger(Connection& db);

}  // namespace movimenti
