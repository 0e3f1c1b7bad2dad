/*
 * Turns one terminal message into one stock receipt on a delivery note and into the text that
 * answers it. Decoding comes first and touches no stock data; a request that decodes then opens a
 * unit of work in which the note is read, the barcode resolved, the step checked and inserted, and
 * the whole committed. Refusals and exceptions become reply texts instead of travelling up to the
 * server, and each outcome is traced as well.
 */
#include "purchasing/terminali/RichiesteIngresso.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "stock/sezionatura/Sezionatura.h"

namespace terminali_ingresso {

namespace {

namespace im = ingresso_materiali;

// With no main data module the trace is dropped quietly, so requests can be decoded without a log.
void tracciaRichiesta(const QString& testo) {
    if (!MDPrincipale) return;
    // A log that cannot be written costs the trace, never the terminal's reply.
    try {
        MDPrincipale->ScriviLog(0, QStringLiteral("TFormIngressoMaterialiDiretto"),
                                QStringLiteral("IdTCPServer1Execute"), testo);
    } catch (const EKvaError&) {
    }
}

// Blanks and control characters off both ends.
QString richiestaSenzaBordi(const QString& s) {
    // The range is half-open: " A;L;5\r\n" keeps "A;L;5", and text made only of blanks closes to
    // an empty string.
    qsizetype inizio = 0, fine = s.size();
    while (inizio < fine && s.at(inizio).unicode() <= ' ') ++inizio;
    while (fine > inizio && s.at(fine - 1).unicode() <= ' ') --fine;
    return s.mid(inizio, fine - inizio);
}

// Only digits, "," and "."; both separators become ".", whatever the locale.
QString quantitaNormalizzata(const QString& campo) {
    // "2,50 KG" gives "2.50". Text without digits or separators gives an empty string, which the
    // caller answers as a missing quantity.
    QString q;
    for (const QChar c : campo) {
        if (c >= '0' && c <= '9') q += c;
        else if (c == ',' || c == '.') q += '.';
    }
    return q;
}

}  // namespace

// For "ABC; L1 ;2,5" the separators are at 3 and 8, giving barcode "ABC", lot "L1" and quantity
// text "2.5".
QString LeggiRichiesta(const QByteArray& byte, Richiesta& richiesta) {
    richiesta.testo = richiestaSenzaBordi(QString::fromLatin1(byte));
    tracciaRichiesta("Sringa Ricevuta=" + richiesta.testo);
    const qsizetype primo = richiesta.testo.indexOf(';');
    const qsizetype secondo = primo < 0 ? -1 : richiesta.testo.indexOf(';', primo + 1);
    if (secondo < 0) {
        tracciaRichiesta(QStringLiteral("ERRORE:Formato Errato"));
        return RispostaFormatoErrato;
    }
    richiesta.barcode = richiesta.testo.left(primo).trimmed();
    richiesta.lotto = richiesta.testo.mid(primo + 1, secondo - primo - 1).trimmed();
    richiesta.quantitaTesto = quantitaNormalizzata(richiesta.testo.mid(secondo + 1));
    tracciaRichiesta("Articolo=" + richiesta.barcode + " Lotto=" + richiesta.lotto +
                     " Quantita= " + richiesta.quantitaTesto);
    // An empty lot passes; barcode and quantity are the mandatory fields.
    if (richiesta.barcode.isEmpty()) {
        tracciaRichiesta(QStringLiteral("Articolo Mancante"));
        return RispostaArticoloMancante;
    }
    if (richiesta.quantitaTesto.isEmpty()) {
        tracciaRichiesta(QStringLiteral("Qtà Mancante"));
        return RispostaQtaMancante;
    }
    // Digits and dots need not form a number, so a conversion error becomes the reply.
    try {
        richiesta.quantita = Decimal(richiesta.quantitaTesto);
    } catch (const EKvaError& e) {
        tracciaRichiesta(RispostaErrore + e.messaggio());
        return RispostaErrore + e.messaggio();
    }
    return {};
}

QString Rispondi(Connection& db, int idDDT, const QByteArray& byte, const StatoPannello& pannello) {
    Richiesta richiesta;
    const QString errore = LeggiRichiesta(byte, richiesta);
    if (!errore.isEmpty()) return errore;
    try {
        // Returning or throwing before commit leaves nothing written, which the unknown-article
        // exit below relies on.
        UnitOfWork uow(db);
        // The note comes first because its subject code limits the barcode search to that
        // supplier's articles.
        const im::DDT ddt = im::BloccaDDTPerIngresso(db, idDDT);
        const im::ArticoloFornitore articolo = im::ArticoloDaBarcode(db, ddt.codiceSoggetto, richiesta.barcode);
        if (!articolo.trovato) {
            tracciaRichiesta(QStringLiteral("Articolo non Esistente"));
            return RispostaArticoloNonEsistente + richiesta.barcode;
        }
        // An empty std::function would throw if called, so a default step stands in. The
        // assignments below overwrite whatever the panel put in those fields.
        im::PassoIngresso passo = pannello ? pannello(articolo) : im::PassoIngresso{};
        passo.idDDT = idDDT;
        passo.codiceArticolo = articolo.codiceArticolo;
        passo.revisione = -1;
        passo.magazzino = articolo.magazzinoDestinazione;
        passo.quantita = richiesta.quantita;
        passo.caratteristica = articolo.caratteristica;
        passo.lottoFornitore = richiesta.lotto;
        // The line is looked up with the same revision, -1, that the step carries; the two must
        // stay equal.
        passo.riga = im::RigaDDTArticolo(db, idDDT, articolo.codiceArticolo, -1);
        im::ControllaPasso(db, passo);
        im::InserisciArticolo(db, passo);
        uow.commit();
    } catch (const EKvaError& e) {
        tracciaRichiesta(RispostaErrore + e.messaggio());
        return RispostaErrore + e.messaggio();
    } catch (const std::exception& e) {
        tracciaRichiesta(RispostaErrore + QString::fromUtf8(e.what()));
        return RispostaErrore + QString::fromUtf8(e.what());
    }
    tracciaRichiesta(QStringLiteral("Articolo Ingressato"));
    return RispostaIngressato;
}

QByteArray RispostaTerminale(Connection& db, int idDDT, const QByteArray& richiesta, const StatoPannello& pannello) {
    return sezionatura::rispostaTesto(Rispondi(db, idDDT, richiesta, pannello));
}

}  // namespace terminali_ingresso
