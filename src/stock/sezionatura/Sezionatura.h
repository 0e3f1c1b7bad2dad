#pragma once
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

// Lot sectioning: one received lot (the parent) cut into lots of shorter
// articles of its homogeneous category, the stock shared by the articles'
// numeric characteristic and moved with causal "800"; and the byte protocol
// of the local barcode-reader server. No widget.
namespace sezionatura {

// The server's port; tests move it.
inline quint16 PortaServer = 1231;

inline const QString MsgLottoNonValido = QStringLiteral("Lotto da sezionare non valido");
// A lot read while another is shown, its data not loaded yet.
inline QString msgLottoCambiato(int mostrato, int letto) {
    return QStringLiteral("Il lotto letto (%1) non è ancora a video, dove è il lotto %2: sezionatura non eseguita. "
                          "Attendere che il lotto %1 sia mostrato e salvare di nuovo")
        .arg(letto)
        .arg(mostrato);
}
inline const QString MsgSuperiori =
    QStringLiteral("I lotti inseriti da sezionare sono superiori al lotto di ingresso");
inline const QString MsgEsaurito = QStringLiteral("Il lotto selezionato è esaurito");
inline const QString MsgInseritoEsaurito = QStringLiteral("Il lotto Inserito è esaurito");
inline const QString MsgDatoNonValido = QStringLiteral("Il dato pervenuto non è valido");
inline const QString MsgNonCorrispondente =
    QStringLiteral("Il dato pervenuto non è corrispondente al codice del lotto");
inline const QString MsgTerminata = QStringLiteral("Sezionatura Terminata con Successo");
inline const QString MsgCaratteristicaNulla = QStringLiteral(
    "Errore: l'articolo del lotto da sezionare non ha una caratteristica valida, impossibile ripartire la giacenza");
inline const QString CausaleSezionatura = QStringLiteral("800");

// The parent lot as the window shows it (codice_articolo, id_lotto_materiale,
// quantita_lotto, descrizione_articolo, codice_unita_misura, caratteristica,
// codice_categoria_omogenea, magazzino_destinazione, codice_bolla, data_bolla,
// codice_soggetto, giacenza): the lot with its article, its incoming delivery
// note and its stock in the article's destination warehouse; no row when one
// of them is missing.
RowSet lottoIngresso(Connection& db, int idLotto);

struct Lotto {
    int id = -1;
    QString articolo;
    bool esaurito = false;
};
std::optional<Lotto> leggiLotto(Connection& db, int idLotto);

// The lot id of a text: -1 when it is not an integer.
int idDaTesto(const QString& testo);

// What a reader's request for a lot id gets: "0;Trovato Articolo <code>",
// "1;Errore: Lotto non Trovato" or "1;Dato non Valido". `idLotto` is the id
// read (-1 when not an integer), `trovato` whether the lot has an article.
struct RispostaLotto {
    int idLotto = -1;
    bool trovato = false;
    QString risposta;
};
RispostaLotto cercaLotto(Connection& db, const QString& idTesto);

// The children's characteristics (an article as many times as it occurs)
// add up to no more than the parent article's.
bool verificaCaratteristiche(Connection& db, const QString& articoloPadre, const QStringList& figli);

// The sectioning, in its own unit of work: the parent exhausted, one lot per
// child (ids from id_lotto_materiale_seq) with G × Cc / Cp of the stock G read
// in the database, rounded to `decimali`, the last child taking what is left
// of G × ΣCc / Cp rounded, so the shares add up to it exactly; and the "800"
// movements under one header (+ per child, − G for the parent). Refused
// before any write: no lot, capacity exceeded, a parent characteristic of 0
// or none with children, an exhausted parent.
struct EsitoSezionatura {
    QList<int> lottiFigli;
    int idMovimento = 0;
};
EsitoSezionatura seziona(Connection& db, int idLotto, const QStringList& figli, int decimali);

// ---- the reader protocol ----

inline constexpr char Stx = 0x02;
inline constexpr char Etx = 0x03;

// The bytes of one connection, cut into requests at each ETX (the ETX is no
// part of the request); what follows the last ETX waits for more bytes.
class BufferRichieste {
public:
    QList<QByteArray> aggiungi(const QByteArray& byte);
    const QByteArray& inAttesa() const { return resto_; }
private:
    QByteArray resto_;
};

// A lot request: STX "LT" followed by the id's text; `idTesto` is that text.
bool richiestaLotto(const QByteArray& richiesta, QString& idTesto);
// STX, the text in the 8-bit code page, ETX.
QByteArray rispostaTesto(const QString& testo);
// STX, "Stringa ricevuta", the request's bytes as received, ETX.
QByteArray rispostaEco(const QByteArray& richiesta);

}  // namespace sezionatura
