#pragma once
#include "db/Decimal.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class Connection;
class QIODevice;

// Picks recorded from barcode readings (by hand-held terminals, through batch
// files of the "files" folder) and the packings made from a picking list's picks.
namespace picking {

// One reading as a pick of the picking list: "LT" + lot id, "SN" + 4-character label
// code + serial number, "AR" + article code; any other prefix records nothing. One unit
// of work; a lot, serial or article that is not found records nothing and throws
// EKvaError with the reason.
void RegistraLettura(Connection& db, int idPicking, const QString& barcode, const QString& magazzino,
                     const Decimal& quantita);

// One unit of work: every unpacked pick of the list goes into a new packing (number from
// the counter "id_packing") for `codiceSoggetto`, with destination and causal of the order
// of the focused row, and its goods move with causal "800" from the pick warehouses into
// the first awaiting-shipment warehouse. With no unpacked pick the packing is empty.
// Returns the new packing's id.
int CreaPacking(Connection& db, int idPicking, std::optional<int> idOrdineRigaFocalizzata,
                const QString& codiceSoggetto);

// True when the packing has gone on an outgoing DDT (its own or one of its movements').
bool PackingSpedita(Connection& db, int idPacking);
// True when any of these packings has.
bool PackingSpedite(Connection& db, const QVariantList& packing);
// The packings' headers locked through their kind (packing::TipoPacking), in
// key order, inside the caller's unit of work: a note that ships one meanwhile
// is waited for, and a packing deleted meanwhile refuses the command.
void BloccaPacking(Connection& db, QVariantList packing);

// One unit of work: the packing's movements, its picks' link, its rows and the packing.
// A shipped packing is refused with "La Packing " + id + " è stata spedita".
void EliminaPacking(Connection& db, int idPacking);

struct ContestoFilePrelievi {
    int idPicking = 0;
    std::function<void()> creaPacking;            // the window's "Crea Packing" (a "PACKING" line)
    std::function<void(const QString&)> errore;   // shows "Errore : ..." and similar messages
};

// The text's decimal number with `separatore` between units and decimals; throws EKvaError
// ("'<testo>' non è un numero valido") otherwise.
Decimal NumeroDaTesto(const QString& testo, QChar separatore);

// The longest line of a batch file: a terminal writes a few dozen characters, so a
// longer line is not a reading, and is not held in memory.
inline constexpr qsizetype MassimoRigaFile = 4096;
// What a message quotes of a line or of a part of it.
inline constexpr qsizetype MassimoEstratto = 80;

// The text as a message quotes it: at most MassimoEstratto characters, "…" when cut.
QString Estratto(const QString& testo);

// Every line of the text in order, without its "\n" or "\r\n", to `riga`, read one at
// a time (UTF-8, a leading byte-order mark dropped). A line of more than MassimoRigaFile
// bytes is passed over to its end without being held, and `errore` gets
// "Errore : " + its number and a short excerpt.
void LeggiRigheFile(QIODevice& testo, const std::function<void(const QString&)>& riga,
                    const std::function<void(const QString&)>& errore);

// Every line of the file in order (ElaboraRigaFile, LeggiRigheFile); a file that no longer
// exists is skipped, one that cannot be read gives "Errore : " + reason. The file stays as it is.
void ElaboraFilePrelievi(Connection& db, const QString& percorso, const ContestoFilePrelievi& c);
// One line of a batch file; a failure goes to c.errore and never out.
void ElaboraRigaFile(Connection& db, const QString& riga, const ContestoFilePrelievi& c);

}  // namespace picking
