#pragma once
#include "db/Decimal.h"
#include "purchasing/ingresso_materiali/IngressoMateriali.h"
#include <QByteArray>
#include <QString>
#include <functional>

class Connection;

// The handheld terminals' receipt requests: "barcode;lot;quantity" in the
// 8-bit code page, answered with "0;..." when the goods went into stock and
// "1;..." otherwise. Each request is one receipt step in a unit of work of
// its own, answered after its commit.
namespace terminali_ingresso {

inline const QString RispostaIngressato = QStringLiteral("0;Articolo Ingressato");
inline const QString RispostaFormatoErrato = QStringLiteral("1;Formato Errato");
inline const QString RispostaArticoloMancante = QStringLiteral("1;Articolo Mancante");
inline const QString RispostaQtaMancante = QStringLiteral("1;Qtà Mancante");
inline const QString RispostaArticoloNonEsistente =
    QStringLiteral("1;Articolo non esistente per Fornitore con Barcode: ");   // + barcode
inline const QString RispostaErrore = QStringLiteral("1;Errore:");            // + the error text

struct Richiesta {
    QString testo;          // as received, without leading and trailing blanks and control characters
    QString barcode;
    QString lotto;          // supplier lot code of the step
    QString quantitaTesto;  // only digits, with "." for every "," and "."
    Decimal quantita;       // purchase unit
};

// Decodes one request (its bytes without ETX). Empty when the request can be
// received, else the reply it gets.
QString LeggiRichiesta(const QByteArray& byte, Richiesta& richiesta);

// The entry panel's state for a terminal step, once the window has made the
// supplier article its current one (as choosing its "Cod. Art. Fornitore"
// does): lot choice, variants, expiry, serial, non-conformity code, labels.
// The article, warehouse, revision, note, quantity, `caratteristica`, supplier
// lot code and note line are then set from the request.
using StatoPannello =
    std::function<ingresso_materiali::PassoIngresso(const ingresso_materiali::ArticoloFornitore& articolo)>;

// The reply text of one request on the note `idDDT`: decoding, the barcode
// among the note subject's supplier articles, then the receipt step and its
// commit. A failure writes nothing. Traced as the window's server.
QString Rispondi(Connection& db, int idDDT, const QByteArray& richiesta, const StatoPannello& pannello);
// The same reply framed for the wire: STX, the text in the 8-bit code page, ETX.
QByteArray RispostaTerminale(Connection& db, int idDDT, const QByteArray& richiesta, const StatoPannello& pannello);

}  // namespace terminali_ingresso
