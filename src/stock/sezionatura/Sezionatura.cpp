/*
 * Reads a received lot, cuts it into child lots in the database, and frames the byte messages
 * exchanged with a barcode reader. seziona is the centre: it checks the lot and the
 * characteristics, then in one unit of work locks the parent, marks it exhausted, splits its stock
 * with quoteSezionatura and writes the child lots and movements under one header. Stock is not a
 * stored figure but the sum of a lot's movements in its article's destination warehouse. Incoming
 * bytes pass through BufferRichieste, richiestaLotto and cercaLotto, and the answer leaves through
 * rispostaTesto or rispostaEco.
 */
#include "stock/sezionatura/Sezionatura.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "stock/Movimenti.h"

namespace sezionatura {

RowSet lottoIngresso(Connection& db, int idLotto) {
    // The grouped subquery has no row for a lot without movements in the destination warehouse, so
    // the inner join drops that lot. A lot whose movements add up to 0 still comes back.
    return db.query(
        "SELECT l.codice_articolo, l.id_lotto_materiale, l.quantita_lotto, a.descrizione_articolo,"
        " a.codice_unita_misura, a.caratteristica, a.codice_categoria_omogenea, a.magazzino_destinazione,"
        " d.codice_bolla, d.data_bolla, d.codice_soggetto, g.giacenza"
        " FROM lotti_materiale l"
        " JOIN articoli a ON a.codice_articolo = l.codice_articolo"
        " JOIN ddt_ingresso d ON d.id_ddt_ingresso = l.id_ddt_ingresso"
        " JOIN (SELECT m.id_lotto_materiale, sum(m.quantita_movimento) AS giacenza"
        "   FROM movimenti_magazzino m JOIN lotti_materiale x ON x.id_lotto_materiale = m.id_lotto_materiale"
        "   JOIN articoli y ON y.codice_articolo = x.codice_articolo"
        "   WHERE m.id_lotto_materiale = :lotto AND m.codice_magazzino = y.magazzino_destinazione"
        "   GROUP BY m.id_lotto_materiale) g ON g.id_lotto_materiale = l.id_lotto_materiale"
        " WHERE l.id_lotto_materiale = :lotto",
        {{"lotto", idLotto}});
}

std::optional<Lotto> leggiLotto(Connection& db, int idLotto) {
    const RowSet rs = db.query(
        "SELECT id_lotto_materiale, codice_articolo, coalesce(esaurito, false) AS esaurito FROM lotti_materiale"
        " WHERE id_lotto_materiale = :lotto",
        {{"lotto", idLotto}});
    if (rs.isEmpty()) return std::nullopt;
    return Lotto{idLotto, rs.at(0, "codice_articolo").asString(), rs.at(0, "esaurito").asBoolean()};
}

int idDaTesto(const QString& testo) {
    bool ok = false;
    const int id = testo.toInt(&ok);
    // -1 doubles as the error mark, so the text "-1" counts as invalid too, like an empty text or
    // a number beyond the range of int.
    return ok ? id : -1;
}

RispostaLotto cercaLotto(Connection& db, const QString& idTesto) {
    RispostaLotto r;
    r.idLotto = idDaTesto(idTesto);
    if (r.idLotto == -1) {
        r.risposta = QStringLiteral("1;Dato non Valido");
        return r;
    }
    const auto lotto = leggiLotto(db, r.idLotto);
    r.trovato = lotto && !lotto->articolo.isEmpty();
    r.risposta = r.trovato ? QStringLiteral("0;Trovato Articolo ") + lotto->articolo
                           : QStringLiteral("1;Errore: Lotto non Trovato");
    return r;
}

namespace {

Decimal caratteristicaSezionatura(Connection& db, const QString& articolo) {
    const QVariant v =
        db.scalarValue("SELECT caratteristica FROM articoli WHERE codice_articolo = :a", {{"a", articolo}});
    // A missing article and an empty characteristic both count as 0, so such a child adds nothing
    // to the sum and gets a share of 0 unless it is the last.
    return v.isNull() || !v.isValid() ? Decimal() : Campo(v).asDecimal();
}

// The parent's data the save needs, read inside its unit of work.
struct PadreSezionatura {
    QString articolo;
    QString magazzino;
    QVariant ddt;
    QVariant lottoFornitore;
    int lottoIngressoPadre = 0;
    bool esaurito = false;
    Decimal caratteristica;
    Decimal giacenza;
};

PadreSezionatura leggiPadreSezionatura(Connection& db, int idLotto) {
    // FOR UPDATE OF l holds the lot row until the unit of work ends, so a second sectioning of the
    // same lot waits here instead of sharing out the same stock. Unlike in lottoIngresso, a lot
    // without movements gives a stock of 0, not an empty result.
    const RowSet rs = db.query(
        "SELECT l.codice_articolo, a.magazzino_destinazione, l.id_ddt_ingresso, l.codice_lotto_fornitore,"
        " coalesce(l.id_lotto_ingresso_padre, 0) AS padre, coalesce(l.esaurito, false) AS esaurito,"
        " coalesce(a.caratteristica, 0) AS caratteristica,"
        " (SELECT coalesce(sum(m.quantita_movimento), 0) FROM movimenti_magazzino m"
        "   WHERE m.id_lotto_materiale = l.id_lotto_materiale AND m.codice_magazzino = a.magazzino_destinazione)"
        "   AS giacenza"
        " FROM lotti_materiale l JOIN articoli a ON a.codice_articolo = l.codice_articolo"
        " WHERE l.id_lotto_materiale = :lotto FOR UPDATE OF l",
        {{"lotto", idLotto}});
    if (rs.isEmpty()) throw EKvaValidation(MsgLottoNonValido);
    PadreSezionatura p;
    p.articolo = rs.at(0, "codice_articolo").asString();
    p.magazzino = rs.at(0, "magazzino_destinazione").asString();
    p.ddt = rs.value(0, "id_ddt_ingresso");
    p.lottoFornitore = rs.value(0, "codice_lotto_fornitore");
    p.lottoIngressoPadre = rs.at(0, "padre").asInteger();
    p.esaurito = rs.at(0, "esaurito").asBoolean();
    p.caratteristica = rs.at(0, "caratteristica").asDecimal();
    p.giacenza = rs.at(0, "giacenza").asDecimal();
    return p;
}

void movimentoSezionatura(Connection& db, const QString& articolo, const QString& magazzino, const Decimal& quantita,
                          const QVariant& ddt, int idMovimento, int idLotto) {
    // The sign is the caller's: the children's shares go in as computed, the parent's stock
    // negated. In PostgreSQL now() is the start of the transaction, so all the movements of one
    // sectioning bear the same time.
    db.exec("INSERT INTO movimenti_magazzino (data_e_ora, codice_articolo, codice_magazzino, codice_causale,"
            " quantita_movimento, id_ddt_ingresso, id_movimento_interno, id_lotto_materiale)"
            " VALUES (now(), :articolo, :magazzino, :causale, :quantita, :ddt, :movimento, :lotto)",
            {{"articolo", articolo},
             {"magazzino", magazzino},
             {"causale", CausaleSezionatura},
             {"quantita", QVariant::fromValue(quantita)},
             {"ddt", ddt},
             {"movimento", idMovimento},
             {"lotto", idLotto}});
}

// The children's shares of the stock G: G × Cc / Cp each, rounded to
// `decimali`, the last one what is left of the rounded total G × ΣCc / Cp, so
// that the children get exactly what the parent gives them. A share never
// exceeds what is left (shares rounded up could overrun the total before the
// last child, which would then get less than nothing).
QList<Decimal> quoteSezionatura(const Decimal& giacenza, const Decimal& caratteristicaPadre,
                                const QList<Decimal>& caratteristicheFigli, int decimali) {
    if (caratteristicheFigli.isEmpty()) return {};
    Decimal somma;
    for (const Decimal& c : caratteristicheFigli) somma += c;
    // With G = 10, Cp = 6 and three children of 2 at 2 decimals, the total is 10 and the shares
    // are 3.33, 3.33 and, as the rest, 3.34. With two children of 2 the total is 6.67 and the
    // shares are 3.33 and 3.34.
    Decimal totale = (giacenza * somma).divide(caratteristicaPadre, decimali);
    // A stock with more decimals than the shares: rounded up, the total would exceed it.
    if (totale.abs() > giacenza.abs()) totale = giacenza;
    QList<Decimal> quote;
    Decimal assegnato;
    for (qsizetype i = 0; i < caratteristicheFigli.size(); ++i) {
        const Decimal resto = totale - assegnato;
        Decimal quota = i == caratteristicheFigli.size() - 1
                            ? resto
                            : (giacenza * caratteristicheFigli[i]).divide(caratteristicaPadre, decimali);
        // With G = 0.04, Cp = 6 and six children of 1 at 2 decimals, 0.0067 becomes 0.01: four
        // children use up the 0.04, and the fifth is cut to 0 rather than leaving -0.01 to the
        // last. Comparing absolute values makes this work for a negative stock too.
        if (quota.abs() > resto.abs()) quota = resto;
        quote << quota;
        assegnato += quota;
    }
    return quote;
}

}  // namespace

bool verificaCaratteristiche(Connection& db, const QString& articoloPadre, const QStringList& figli) {
    Decimal somma;
    for (const QString& figlio : figli) somma += caratteristicaSezionatura(db, figlio);
    // Equality passes: children of 2, 2 and 2 fit a parent of 6, while 2, 2 and 3 do not.
    return somma <= caratteristicaSezionatura(db, articoloPadre);
}

EsitoSezionatura seziona(Connection& db, int idLotto, const QStringList& figli, int decimali) {
    const auto lotto = leggiLotto(db, idLotto);
    if (!lotto) throw EKvaValidation(MsgLottoNonValido);
    if (!verificaCaratteristiche(db, lotto->articolo, figli)) throw EKvaValidation(MsgSuperiori);
    // The parent's characteristic is the divisor of the shares, so it must be above 0. Without
    // children nothing is divided, as quoteSezionatura returns an empty list first.
    if (!figli.isEmpty() && caratteristicaSezionatura(db, lotto->articolo) <= Decimal())
        throw EKvaValidation(MsgCaratteristicaNulla);

    UnitOfWork uow(db);
    const PadreSezionatura padre = leggiPadreSezionatura(db, idLotto);
    // Tested after the lock is taken, since the flag that leggiLotto read earlier may have changed
    // in the meantime.
    if (padre.esaurito) throw EKvaValidation(MsgEsaurito);
    db.exec("UPDATE lotti_materiale SET esaurito = true WHERE id_lotto_materiale = :lotto", {{"lotto", idLotto}});
    QList<Decimal> caratteristiche;
    for (const QString& figlio : figli) caratteristiche << caratteristicaSezionatura(db, figlio);
    const QList<Decimal> quote = quoteSezionatura(padre.giacenza, padre.caratteristica, caratteristiche, decimali);
    EsitoSezionatura esito;
    esito.idMovimento = movimenti::nuovaTestata(db);
    for (qsizetype i = 0; i < figli.size(); ++i) {
        const QString& figlio = figli[i];
        const Decimal& quantita = quote[i];
        // The id is drawn before the insert because the lot row, its movement and the returned
        // list all need it. A sequence does not go back on rollback, so a failed sectioning leaves
        // a gap in the ids.
        const int nuovo = db.scalar<int>("SELECT CAST(nextval('id_lotto_materiale_seq') AS integer)");
        db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, data_e_ora_creazione,"
                " id_ddt_ingresso, quantita_lotto, codice_lotto_fornitore, esaurito, id_lotto_ingresso_padre)"
                " VALUES (:lotto, :articolo, now(), :ddt, :quantita, :fornitore, false, :padre)",
                {{"lotto", nuovo},
                 {"articolo", figlio},
                 {"ddt", padre.ddt},
                 {"quantita", QVariant::fromValue(quantita)},
                 {"fornitore", padre.lottoFornitore},
                 {"padre", padre.lottoIngressoPadre}});
        movimentoSezionatura(db, figlio, padre.magazzino, quantita, padre.ddt, esito.idMovimento, nuovo);
        // The ids keep the order of figli, which lets the caller match them to its own rows by
        // index.
        esito.lottiFigli << nuovo;
    }
    // The whole stock leaves the parent, even when the children's characteristics add up to less
    // than its own, so its movements in the destination warehouse then sum to 0.
    movimentoSezionatura(db, padre.articolo, padre.magazzino, -padre.giacenza, padre.ddt, esito.idMovimento, idLotto);
    uow.commit();
    return esito;
}

// ---- protocol -------------------------------------------------------------------------------

QList<QByteArray> BufferRichieste::aggiungi(const QByteArray& byte) {
    resto_ += byte;
    QList<QByteArray> richieste;
    qsizetype fine;
    // One call can complete several requests or none: "STX LT12 ETX STX LT3" returns "STX LT12"
    // and keeps "STX LT3". Two ETX in a row give an empty request.
    while ((fine = resto_.indexOf(Etx)) >= 0) {
        richieste << resto_.left(fine);
        resto_.remove(0, fine + 1);
    }
    return richieste;
}

bool richiestaLotto(const QByteArray& richiesta, QString& idTesto) {
    if (!richiesta.startsWith(QByteArray(1, Stx) + "LT")) return false;
    // Skips STX, L and T, so "STX LT125" gives "125". A bare "STX LT" gives an empty text, which
    // cercaLotto answers with "1;Dato non Valido".
    idTesto = QString::fromLatin1(richiesta.mid(3));
    return true;
}

QByteArray rispostaTesto(const QString& testo) { return QByteArray(1, Stx) + testo.toLatin1() + Etx; }

QByteArray rispostaEco(const QByteArray& richiesta) {
    // The request still carries its own STX if it came with one, so the reply may hold a second
    // STX in the middle.
    return QByteArray(1, Stx) + "Stringa ricevuta" + richiesta + Etx;
}

}  // namespace sezionatura
