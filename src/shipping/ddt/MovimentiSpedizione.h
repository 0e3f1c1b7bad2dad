#pragma once
#include "db/Decimal.h"
#include <QDate>
#include <QString>
#include <QVariant>

class Connection;

// The stock movements of an outgoing delivery note: one row out of the source
// warehouse per working row (and one into the destination under a transfer
// causal), the goods of each shipped packing out of the warehouse awaiting
// shipment, and their undo. Everything runs in the caller's unit of work.
namespace movimenti_spedizione {

inline const QString PackingGiaInserita = QStringLiteral("Attenzione packing già inserita");

// Where packed goods wait for their delivery note: the warehouse flagged
// `magazzino_attesa_spedizione` (the first by code), "AS00" when none is.
// Every writer of packings and the note's unload use this one.
QString MagazzinoAttesaSpedizione(Connection& db);

// What every movement of one save shares.
struct DatiDDT {
    int idDDT = 0;
    QDate dataBolla;
    QString codiceCausale;
    QString codiceSoggetto;
    QString magazzinoDestinazione;
    bool contropartita = false;
    int idMovimentoInterno = 0;   // header of the note's own rows
};

// One movement of the note. `revisione` "" or "-1" is written as NULL, an
// empty warehouse or serial as NULL; the time is the note's date plus the
// current time of day.
struct Movimento {
    QString codiceArticolo;
    QString codiceMagazzino;
    Decimal quantita;   // signed
    QVariant revisione, sn, rigaDocumento;
};
void InserisciMovimento(Connection& db, const DatiDDT& ddt, const Movimento& m);

// Every movement of the note from the working table ddt_uscita_righe_in_corso.
void ScriviMovimenti(Connection& db, const DatiDDT& ddt);
// The goods of one packing out of the awaiting-shipment warehouse under a
// header of their own; the packing gets the note and the delivery time, its
// serials become delivered. A packing this note ships already is left alone;
// one shipped by another note refuses the save.
void ScaricaPacking(Connection& db, const DatiDDT& ddt, int idPacking);

// Undo: the packings of the note are released, their serials are no longer
// delivered (with the movement triggers suspended only for that statement)
// and the note's movements are deleted.
void AnnullaMovimenti(Connection& db, int idDDT);

}  // namespace movimenti_spedizione
