#pragma once
#include "db/Decimal.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Connection;

// The rules of the stock realignment dialog that need no widget: what the
// caller hands over, how stock is shown, the adjustment movement and the new
// lot with its opening movement.
namespace riallineamento {

inline const QString ErroreArticolo = QStringLiteral("Errore: Codice Articolo non Presente");
inline const QString ErroreMagazzino = QStringLiteral("Errore: Codice Magazzino non Presente");
inline const QString ErroreGiacenza = QStringLiteral("Errore: Giacenza Attuale non Presente");
inline const QString ErroreNuova = QStringLiteral("Errore: Inserire Nuova Giacenza");
inline const QString ErroreLotto = QStringLiteral("Errore: Lotto non Presente");
inline const QString MessaggioQuantitaLotto = QStringLiteral("Inserire quantita' valida per il nuovo lotto");
inline const QString DomandaLottoNullo =
    QStringLiteral("Quantità nulla, verrà creato un lotto materiale senza movimenti magazzino\r\n"
                   "Si desidera proseguire?");
inline const QString CausaleRiallineamento = QStringLiteral("999");

// The four texts the caller passes: article, revision ("-1" = none),
// warehouse (may be empty), current stock (may be empty). Missing elements
// read as empty.
struct Parametri {
    QString articolo;
    int revisione = -1;        // -1 = none
    bool prodotto = false;     // a revision was given
    QString magazzino;
    QString giacenza;          // "0" when the caller passed none
};
// Throws EKvaValidation when the revision is not an integer.
Parametri leggiParametri(const QVariantList& valori);

// Stock as the dialog shows it: at most two decimals ("0.##").
QString formatoGiacenza(const QVariant& giacenza);
// A typed quantity ("12", "12,5", "12.5"); false when it is not a number.
bool leggiQuantita(const QString& testo, Decimal& valore);

struct Articolo {
    bool trovato = false;
    QString descrizione;
    QString unitaMisura;
    bool tracciabile = false;
    QString magazzinoDestinazione;
};
Articolo leggiArticolo(Connection& db, const QString& codice);

// One realignment as the dialog holds it.
struct Correzione {
    QString articolo;
    int revisione = -1;
    QString magazzino;
    QString giacenzaMostrata;   // the current stock field
    Decimal giacenzaEsatta;     // the stock it was rounded from
    QString nuova;              // the new stock field
    QDateTime momento;
    bool tracciabile = false;
    QVariant lotto;             // int; null = none chosen
};

// Nothing to do when the new stock equals the shown one. Otherwise checks in
// order (article, warehouse, current stock, new stock, the lot of a traceable
// article) and throws EKvaValidation with the first failing text; then, in one
// unit of work, writes one "999" movement of new minus exact stock under a
// header of its own. Returns whether a movement was written.
bool conferma(Connection& db, const Correzione& c);

struct NuovoLotto {
    QString articolo;
    int revisione = -1;
    bool prodotto = false;
    Decimal quantita;
    QString codiceLotto;
    QDate scadenza;             // invalid = none
    QString scadenzaStringa;
};
// "3/2027" for March 2027: the text a product lot gets from its expiry date.
QString scadenzaComeTesto(const QDate& data);
// In one unit of work: the lot (id from the counter "id_lotto_materiale",
// year 0) and, for a quantity above zero, its opening "999" movement in the
// article's default warehouse. Returns the lot id. The caller refuses a
// negative quantity and asks before a zero one.
int creaLotto(Connection& db, const NuovoLotto& lotto);

}  // namespace riallineamento
