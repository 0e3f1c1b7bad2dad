#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "purchasing/ingresso_materiali/IngressoMateriali.h"
#include <QString>
#include <QVariant>

class Connection;

// What has been received on a note and its corrections, without widgets: the
// two views of "Elenco Ingressi", the removal of an entry, the clone, the
// label reprint, the lot attributes and "Conferma Ingresso". Each command is
// one unit of work of its own.
namespace ingresso_materiali {

// ---- messages -----------------------------------------------------------------------------

inline const QString DomandaEliminaIngresso = QStringLiteral("Sei Sicuro di voler Eliminare la riga Selezionata?");
inline const QString ErroreEliminaIngresso = QStringLiteral("Impossibile eliminare l'ingresso: \r\n");   // kinds 0, 3
inline const QString ErroreOperazione = QStringLiteral("Impossibile esegure l'operazione\r\n");          // kinds 1, 2
inline const QString FunzioneNonAbilitata = QStringLiteral("Funzione non Abilitata");
// "Sicuro di voler eliminare l'attributo <code>?"
QString DomandaEliminaAttributo(const QString& codiceAttributo);

// ---- the list -----------------------------------------------------------------------------

// Kinds 1 and 2 list lots, kinds 0 and 3 movements.
bool ElencoPerLotto(int tracciabilita);
// One row per positive "997"-like transfer movement with a lot and no order
// link of the article on the note, by lot: id_lotto_materiale,
// codice_lotto_fornitore, codice_magazzino, quantita_lotto (1 with a serial),
// sn, codice_unita_misura, qta_acquisto, um_acquisto, data_scadenza, and the
// hidden codice_articolo, revisione_articolo, descrizione_articolo, locazione,
// id_movimento_interno, quantita_movimento. A null revision takes them all.
RowSet CaricaElencoPerLotto(Connection& db, int idDDT, const QString& codiceArticolo, const QVariant& revisione);
// One row per movement of the article on the note outside "AI00":
// codice_magazzino, quantita_movimento, codice_unita_misura, qta_acquisto,
// um_acquisto, id_movimento_interno.
RowSet CaricaElencoPerArticolo(Connection& db, int idDDT, const QString& codiceArticolo,
                               const QVariant& revisione);

// The focused entry of the list.
struct VoceIngresso {
    int idDDT = 0;
    QString codiceArticolo;             // the focused line's article
    int idMovimentoInterno = 0;         // the entry's movement group
    QVariant idLotto;                   // int; per-lot view
    QVariant sn;                        // int; per-lot view of a serial-number article
    QString codiceMagazzino;            // per-article view
    Decimal quantita;                   // the entry's quantita_movimento
};

// "Elimina" on Si, in one unit of work under the note's guard
// (BloccaDDTPerIngresso: not on a closed note or a confirmed receipt), by
// the focused line's kind:
// 0 and 3: the "997" movements of the entry's group (a kind-3 lot row stays);
// 1: the movements of the entry's group; the lot's quantity goes down by what
// the entry received, and when the lot belongs to this note and no other
// movement names it, the lot and its attribute values go;
// 2: the "997" movements of the serial number.
void EliminaIngresso(Connection& db, int tracciabilita, const VoceIngresso& voce);

// "Clona": FunzioneNonAbilitata (EKvaValidation) for kinds 0, 1 and 2; kind
// 3 repeats the entry (its warehouse and quantity, no revision, no supplier
// lot) through InserisciArticolo in one unit of work. `passo` carries the
// entry panel's state; its article, warehouse, quantity and lot are replaced.
EsitoPasso ClonaIngresso(Connection& db, int tracciabilita, const VoceIngresso& voce, PassoIngresso passo);

// "Etichetta" of a kind-3 entry in one unit of work: CreaLotto with the
// entry's quantity and no supplier lot, then the lot label (Tipo 4); a label
// that fails undoes the lot. Returns the lot id.
int RistampaLottoNonTracciato(Connection& db, const VoceIngresso& voce, PassoIngresso passo,
                              const DatiEtichetta& etichetta);

// ---- lot attributes -----------------------------------------------------------------------

// codice_attributo, valore_attributo, codice_unita_misura (from attributi_articoli).
RowSet CaricaAttributiLotto(Connection& db, int idLotto);
// Each written at once, one statement.
void InserisciAttributoLotto(Connection& db, int idLotto, const QString& codiceAttributo, const QString& valore);
void ModificaAttributoLotto(Connection& db, int idLotto, const QString& codiceAttributo, const QString& valore);
void EliminaAttributoLotto(Connection& db, int idLotto, const QString& codiceAttributo);

// ---- confirmation -------------------------------------------------------------------------

// "Conferma Ingresso" of a direct receipt in one unit of work: per article,
// revision and standard cost, the note's received quantity outside the
// warehouses awaiting control, in the note's unit, becomes a row numbered
// from 1 and two "AI00" movements at data_ricevimento + 5 s (the note's
// causal +, "997" −) under one group. Under the note's guard: a closed note
// is refused, and a note that has rows (ErroreConfermaRipetuta), so two
// stations cannot both confirm it. Returns the rows written.
int ConfermaIngresso(Connection& db, int idDDT);

}  // namespace ingresso_materiali
