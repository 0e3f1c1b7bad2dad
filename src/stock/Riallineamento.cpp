/*
 * Corrects stock by writing adjustment movements instead of overwriting a balance, and creates
 * material lots with an optional opening movement. The caller's texts are parsed first, typed
 * quantities become Decimal, and conferma() or creaLotto() then checks the input and writes inside
 * a UnitOfWork. Revision -1 stands for none in memory and becomes null in the database. Both
 * writers draw a header from movimenti::nuovaTestata() before inserting the movement that refers
 * to it.
 */
#include "stock/Riallineamento.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include "stock/Movimenti.h"
#include <QLocale>

namespace riallineamento {

namespace {

// A short list is legal: an index past its end gives an empty text, so callers may leave out
// trailing values.
QString riallineamentoTesto(const QVariantList& valori, int i) {
    return i < valori.size() ? valori.at(i).toString().trimmed() : QString();
}

// The one place where the in-memory -1 turns into a database null; a stored -1 would count as a
// real revision.
QVariant riallineamentoRevisione(int revisione) { return revisione == -1 ? QVariant() : QVariant(revisione); }

}  // namespace

Parametri leggiParametri(const QVariantList& valori) {
    Parametri p;
    p.articolo = riallineamentoTesto(valori, 0);
    const QString revisione = riallineamentoTesto(valori, 1);
    bool ok = true;
    // An empty text skips toInt(), so ok stays true and the revision is none; the text "-1" parses
    // to the same value.
    p.revisione = revisione.isEmpty() ? -1 : revisione.toInt(&ok);
    if (!ok) throw EKvaValidation("Errore: revisione non valida: " + revisione);
    p.prodotto = p.revisione != -1;
    p.magazzino = riallineamentoTesto(valori, 2);
    p.giacenza = riallineamentoTesto(valori, 3);
    if (p.giacenza.isEmpty()) p.giacenza = QStringLiteral("0");
    return p;
}

QString formatoGiacenza(const QVariant& giacenza) {
    const Decimal d = Campo(giacenza).isNull() ? Decimal(0) : Campo(giacenza).asDecimal();
    // Rounded first, then stripped of trailing zeros: 12.345 gives 12.35 and 12.50 gives 12.5,
    // shown with the decimal mark of the default locale.
    QString testo = d.roundHalfAwayFromZero(2).normalized().toString();
    // A tiny negative stock such as -0.004 rounds to zero and may keep its sign.
    if (testo == QLatin1String("-0")) testo = QStringLiteral("0");
    return testo.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

bool leggiQuantita(const QString& testo, Decimal& valore) {
    QString t = testo.trimmed();
    // Comma and point both mean the decimal mark, so "1.234" reads as 1.234 and not as a thousand.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return !t.isEmpty() && Decimal::tryParse(t, valore);
}

Articolo leggiArticolo(Connection& db, const QString& codice) {
    const RowSet rs = db.query("SELECT descrizione_articolo, codice_unita_misura, coalesce(tracciabile, false)"
                               " AS tracciabile, magazzino_destinazione FROM articoli"
                               " WHERE codice_articolo = :codice",
                               {{"codice", codice}});
    Articolo a;
    if (rs.isEmpty()) return a;
    a.trovato = true;
    a.descrizione = rs.at(0, "descrizione_articolo").asString();
    a.unitaMisura = rs.at(0, "codice_unita_misura").asString();
    a.tracciabile = rs.at(0, "tracciabile").asBoolean();
    a.magazzinoDestinazione = rs.at(0, "magazzino_destinazione").asString();
    return a;
}

bool conferma(Connection& db, const Correzione& c) {
    Decimal nuova;
    Decimal mostrata;
    const bool nuovaValida = leggiQuantita(c.nuova, nuova);
    // Runs before the checks, so an unchanged stock returns false without an error even when the
    // article or warehouse is empty.
    if (nuovaValida && leggiQuantita(c.giacenzaMostrata, mostrata) && nuova == mostrata) return false;
    if (c.articolo.trimmed().isEmpty()) throw EKvaValidation(ErroreArticolo);
    if (c.magazzino.trimmed().isEmpty()) throw EKvaValidation(ErroreMagazzino);
    if (c.giacenzaMostrata.trimmed().isEmpty()) throw EKvaValidation(ErroreGiacenza);
    if (!nuovaValida) throw EKvaValidation(ErroreNuova);
    if (c.tracciabile && Campo(c.lotto).isNull()) throw EKvaValidation(ErroreLotto);
    // Taken from the exact stock, not the shown one: with 12.345 shown as 12,35 and 12,5 typed,
    // the movement is 0.155 and the balance lands on 12.5.
    const Decimal differenza = nuova - c.giacenzaEsatta;
    // Still possible after the earlier test: typing 12,345 differs from the shown 12,35 but equals
    // the exact stock.
    if (differenza.isZero()) return false;

    UnitOfWork uow(db);
    movimenti::RigaMovimento r;
    r.codiceArticolo = c.articolo;
    r.revisioneArticolo = riallineamentoRevisione(c.revisione);
    r.dataEOra = c.momento;
    r.codiceCausale = CausaleRiallineamento;
    r.codiceMagazzino = c.magazzino;
    r.quantita = differenza;
    // Drawn inside the unit of work, so header and movement are committed together.
    r.idMovimentoInterno = movimenti::nuovaTestata(db);
    r.idLottoMateriale = c.tracciabile ? QVariant(Campo(c.lotto).asInteger()) : QVariant();
    movimenti::inserisciMovimento(db, r);
    uow.commit();
    return true;
}

QString scadenzaComeTesto(const QDate& data) {
    // The month has no leading zero, while the year is padded to four digits.
    return QString::number(data.month()) + QLatin1Char('/') + QString::number(data.year()).rightJustified(4, '0');
}

int creaLotto(Connection& db, const NuovoLotto& l) {
    if (l.quantita.isNegative()) throw EKvaValidation(MessaggioQuantitaLotto);
    UnitOfWork uow(db);
    const int id = db.scalar<int>("SELECT CAST (get_next_id('id_lotto_materiale',0) AS int4) as id_lotto");
    QString scadenzaStringa = l.scadenzaStringa.trimmed();
    // A text typed by the user wins; the date supplies one for products alone.
    if (l.prodotto && l.scadenza.isValid() && scadenzaStringa.isEmpty())
        scadenzaStringa = scadenzaComeTesto(l.scadenza);
    const QString codice = l.codiceLotto.trimmed();
    const QVariant codiceVar = codice.isEmpty() ? QVariant() : QVariant(codice);
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, data_e_ora_creazione, quantita_lotto,"
            " revisione_articolo, data_scadenza, data_scadenza_string, codice_lotto_cliente, codice_lotto_azienda,"
            " codice_lotto_fornitore)"
            " VALUES (:id, :articolo, now(), :quantita, :revisione, CAST(:scadenza AS date), :stringa,"
            " :cliente, :azienda, :fornitore)",
            {{"id", id}, {"articolo", l.articolo}, {"quantita", QVariant::fromValue(l.quantita)},
             {"revisione", riallineamentoRevisione(l.revisione)},
             {"scadenza", l.scadenza.isValid() ? QVariant(l.scadenza) : QVariant()},
             {"stringa", scadenzaStringa.isEmpty() ? QVariant() : QVariant(scadenzaStringa)},
             {"cliente", l.prodotto ? codiceVar : QVariant()}, {"azienda", l.prodotto ? codiceVar : QVariant()},
             {"fornitore", l.prodotto ? QVariant() : codiceVar}});
    if (l.quantita.sign() > 0) {
        const QString magazzino = leggiArticolo(db, l.articolo).magazzinoDestinazione;
        // Throws before uow.commit(), so the lot inserted above is not committed without its
        // opening movement.
        if (magazzino.trimmed().isEmpty()) throw EKvaValidation(ErroreMagazzino);
        movimenti::RigaMovimento r;
        r.codiceArticolo = l.articolo;
        r.revisioneArticolo = riallineamentoRevisione(l.revisione);
        r.codiceCausale = CausaleRiallineamento;
        r.codiceMagazzino = magazzino;
        r.quantita = l.quantita;
        r.idMovimentoInterno = movimenti::nuovaTestata(db);
        r.idLottoMateriale = id;
        movimenti::inserisciMovimento(db, r);
    }
    uow.commit();
    return id;
}

}  // namespace riallineamento
