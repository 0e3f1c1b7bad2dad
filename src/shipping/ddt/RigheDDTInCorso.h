#pragma once
#include "db/RowSet.h"
#include <QStringList>
#include <QVariantMap>

class Connection;

// The per-connection working table of the outgoing delivery note,
// ddt_uscita_righe_in_corso: a temporary table of the session, so only one
// note may be edited at a time on the one connection. Every writer (the note
// window, the fulfilment workbench, the direct sale, subcontracting) goes
// through this class.
class RigheDDTInCorso {
public:
    static constexpr const char* NomeTabella = "ddt_uscita_righe_in_corso";

    explicit RigheDDTInCorso(Connection& db) : db_(db) {}

    // The columns, in the table's order.
    static const QStringList& Colonne();

    // The session holds the table (if_temp_table_exists).
    bool esiste();
    // Creates the table when the session has none. Errors reach the caller.
    void crea();

    void svuota();
    // One row from column values by name; a name the table lacks throws EKvaError.
    void inserisci(const QVariantMap& valori);
    // Every row, by position then riga.
    RowSet elenca();
    // The highest posizione_riga_aggiuntiva + 1 (1 for an empty table).
    int prossimaPosizione();
    // Inserts a row holding only the next position and returns it.
    int aggiungiPosizione();
    // Deletes the row typed in or dragged in at that position.
    int eliminaPosizione(int posizione);
    // Deletes the rows of the article that come from no packing.
    int eliminaArticoloSenzaPacking(const QString& codiceArticolo);
    // Rows of one packing.
    int eliminaPacking(int idPacking);

    // The values of a typed-in row, written after the user posts it.
    struct ValoriRiga {
        QVariant descrizione, quantita, codiceArticolo, revisione, unita, prezzo, magazzino;
        QVariant sconto[4];
    };
    // `ordine`: when set, only the row at that position linked to that order row.
    struct LinkOrdine {
        QVariant idOrdineCliente, rigaOrdineCliente, idOrdineFornitore, rigaOrdineFornitore;
    };
    int aggiornaPosizione(int posizione, const ValoriRiga& v, const LinkOrdine& filtro);
    // Sets (or clears, with NULLs) the customer-order link of the row at that position.
    int impostaOrdineCliente(int posizione, const QVariant& idOrdine, const QVariant& numeroRiga);
    // Links every row of the article without order to that order row.
    int associaOrdineArticolo(const QString& codiceArticolo, int idOrdine, int numeroRiga);

    // Refills the table with the stored rows and packing rows of a note. A
    // stored row keeps the order row it fulfilled (its own split row, which
    // the next save folds back when the rest is still open).
    void caricaDaDDT(int idDDT);

private:
    Connection& db_;
};
