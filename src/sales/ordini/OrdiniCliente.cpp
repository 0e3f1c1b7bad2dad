/*
 * Holds the rules and the SQL of the customer order: it reads an order into a DatiOrdine copy,
 * changes header, lines and attributes in memory, and writes the copy back in one unit of work.
 * carica or nuovo fills the copy, the line functions edit it, and salva checks it with
 * preparaSalvataggio before scrivi runs the parts in a fixed order. New lines are numbered from
 * UltimoNumeroRiga, which is set whenever lines are read. Lines are written back just from the
 * detail view, since the standard view holds grouped rows. The order's version, and those of the
 * offers taken in, are remembered at reading and compared at the save, so that concurrent changes
 * are refused.
 */
#include "sales/ordini/OrdiniCliente.h"
#include "core/RegistroSpalla.h"
#include "core/grid/Formati.h"
#include "db/Errors.h"
#include "db/TipoDocumento.h"
#include "db/Valori.h"
#include "shared_units/KvaDBUtils.h"
#include <QSet>
#include <QTextDocument>
#include <algorithm>
#include <array>

using gestione::ChiaveProvvisoria;

// Without a header row the id is an invalid QVariant. Bound as a parameter it is NULL and matches
// no order.
QVariant DatiOrdine::id() const { return testata.rowCount() > 0 ? testata.value(0, "id_ordine_cliente") : QVariant(); }

QString DatiOrdine::codiceListino() const {
    return testata.rowCount() > 0 ? testata.at(0, "codice_listino").asString() : QString();
}

QDate DatiOrdine::dataOrdine() const {
    return testata.rowCount() > 0 ? testata.at(0, "data_ordine").asDate() : QDate();
}

QString DatiOrdine::valoreTestata(const char* colonna) const {
    return testata.isEmpty() ? QString() : testata.at(0, colonna).asString();
}

// The view is part of the loop condition: in the standard view stato_riga is NULL on the grouped
// rows, so the answer is false without looking at them.
bool DatiOrdine::righeMostrateIn(std::initializer_list<int> stati) const {
    for (int i = 0; i < righe.rowCount() && vistaDettagli; ++i)
        if (std::find(stati.begin(), stati.end(), righe.at(i, "stato_riga").asInteger()) != stati.end()) return true;
    return false;
}

namespace ordini {

// Inside these SQL fragments "d" is the alias of the order's own table. Deletion is refused with
// MessaggioRigheEvase while a line in state 1 exists.
const TipoDocumento TipoOrdineCliente({
    .nome = QStringLiteral("Ordine cliente"),
    .tabella = "ordini_clienti",
    .chiave = {"id_ordine_cliente"},
    .versione = "versione_ordine_cliente(d.id_ordine_cliente)",
    .vietaEliminazione = {{"EXISTS (SELECT 1 FROM ordini_clienti_righe r"
                           " WHERE r.id_ordine_cliente = d.id_ordine_cliente AND r.stato_riga = 1)",
                           MessaggioRigheEvase}},
});

// An order with no key or a provisional one is not stored, so it has no version. The invalid
// QVariant tells that apart from a version that was read.
QVariant leggiVersione(Connection& db, const QVariant& idOrdine) {
    if (idOrdine.isNull() || gestione::eProvvisoria(idOrdine)) return {};
    return TipoOrdineCliente.leggiVersione(db, idOrdine);
}

namespace {

// Reads an amount with NULL, an invalid value and blank text all as zero, so the money functions
// below need no tests of their own.
Decimal ordiniDec(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return Decimal();
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return Decimal();
    return Campo(v).asDecimal();
}

// v * p / 100, exact while the scale allows.
Decimal ordiniPercento(const Decimal& v, const Decimal& p) {
    // Raising the scale by 2 divides by 100 without rounding: 200.00 at 10.5 has mantissa 2100000
    // and scale 3, which becomes scale 5, that is 21.00000. Where the scale would pass MaxScale, a
    // real division rounded half to even is used.
    const Decimal prodotto = v * p;
    if (prodotto.scale() + 2 <= Decimal::MaxScale)
        return Decimal::fromMantissa(prodotto.mantissa(), prodotto.scale() + 2);
    return prodotto.divide(Decimal(100), Decimal::MaxScale, Decimal::Rounding::HalfEven);
}

bool ordiniNonZero(const QVariant& v) { return !ordiniDec(v).isZero(); }

// The columns a user may type into while a line is still to be fulfilled. Anything absent from
// this list is read-only in each view and state.
const QStringList& ordiniColonneModificabili() {
    static const QStringList c = {"codice_articolo",        "revisione_articolo",       "descrizione_riga",
                                  "quantita",               "prezzo_unitario",          "codice_unita_misura",
                                  "data_consegna_prevista", "data_spedizione_prevista", "sconto_1",
                                  "sconto_2",               "sconto_3",                 "sconto_4",
                                  "percentuale_provvigioni"};
    return c;
}

// A subset of the columns above. They stay editable after a line has left the state DaEvadere, as
// long as it has no invoice.
const QStringList& ordiniColonnePrezzo() {
    static const QStringList c = {"prezzo_unitario", "sconto_1", "sconto_2", "sconto_3", "sconto_4"};
    return c;
}

// Does not return: it throws with the name of the control that belongs to the refused value. The
// callers rely on this and have no return after it.
void ordiniRifiuta(const QString& messaggio) {
    throw gestione::EValidazioneControllo(messaggio, QStringLiteral("dpPieDipagina"));
}

}  // namespace

// ---- line states -------------------------------------------------------------------

QString didascaliaPannelloRighe(int tipologia) {
    switch (tipologia) {
    case TipoDaEvadere: return QStringLiteral("Righe di Ordine da Evadere");
    case TipoEvasi: return QStringLiteral("Righe di Ordine Evasi");
    case TipoInRitardo: return QStringLiteral("Righe di Ordine in Ritardo");
    default: return QStringLiteral("Righe di Ordine");
    }
}

// Reduces the moment to its local calendar day before the comparison, so the hour of the call does
// not matter.
QString statoVisualizzato(const QVariant& statoRiga, const QVariant& dataConsegna, const QDateTime& adesso,
                          bool vistaDettagli) {
    return statoVisualizzato(statoRiga, dataConsegna, adesso.toLocalTime().date(), vistaDettagli);
}

// The codes returned here are the keys stileStato understands. In the standard view the answer is
// "100" whatever the line, because its rows are groups without a state. A line with no state, or
// with one not listed, gives an empty string.
QString statoVisualizzato(const QVariant& statoRiga, const QVariant& dataConsegna, const QDate& oggi,
                          bool vistaDettagli) {
    if (!vistaDettagli) return QStringLiteral("100");
    if (statoRiga.isNull()) return QString();
    switch (Campo(statoRiga).asInteger()) {
    case DaEvadere: {
        // With today as the limit, a line due tomorrow gives "10" and one due today gives "20". A
        // missing or invalid date also counts as late.
        const QDate data = Campo(dataConsegna).asDate();
        // A date with no time is its midnight: a line due today is late all day.
        const bool futura = data.isValid() && data > oggi;
        return futura ? QStringLiteral("10") : QStringLiteral("20");
    }
    case Evasa: return QStringLiteral("30");
    case Annullata: return QStringLiteral("40");
    case MostrataAnnullata: return QStringLiteral("44");
    case Aperta: return QStringLiteral("50");
    case Previsionale: return QStringLiteral("60");
    default: return QString();
    }
}

// Decides and changes nothing: the caller reads the message, the new state and the request for
// confirmation, and applies the state with impostaStato. When none of the conditions of an action
// holds, the outcome stays as constructed.
EsitoAzione azioneRiga(AzioneRiga azione, int stato, bool conDdt, bool fatturata) {
    static const QString conDocumenti =
        QStringLiteral("Operazione non riuscita:\resistono documenti di trasporto relativi alla riga di ordine!");
    static const QString conEvasione =
        QStringLiteral("Operazione non riuscita:\resistono documenti di evasione relativi alla riga di ordine!");
    EsitoAzione e;
    switch (azione) {
    // Cancelling and making a line a forecast share one rule: a fulfilled line with a delivery
    // note is refused, any other line passes to the state that belongs to the action.
    case AzioneRiga::Annulla:
    case AzioneRiga::Previsionale:
        if (stato == Evasa && conDdt)
            e.messaggio = conDocumenti;
        else
            e.nuovoStato = azione == AzioneRiga::Annulla ? Annullata : Previsionale;
        break;
    // The refusal comes before the plain fulfilled case, so a fulfilled line reopens just when it
    // has neither delivery note nor invoice. Lines in states other than cancelled, forecast and
    // fulfilled are left alone.
    case AzioneRiga::Riattiva:
        if (stato == Annullata || stato == Previsionale)
            e.nuovoStato = DaEvadere;
        else if (stato == Evasa && (conDdt || fatturata))
            e.messaggio = conEvasione;
        else if (stato == Evasa)
            e.nuovoStato = DaEvadere;
        break;
    // Marking a line fulfilled by hand asks for confirmation. On a line already fulfilled it does
    // nothing.
    case AzioneRiga::ConsideraEvaso:
        if (stato != Evasa) {
            e.nuovoStato = Evasa;
            e.chiediConferma = true;
        }
        break;
    }
    return e;
}

// State and operation time change together, so a state written by the save carries the moment it
// was set.
void impostaStato(RowSet& righe, int riga, int stato, const QDateTime& adesso) {
    righe.setValue(riga, "stato_riga", stato);
    righe.setValue(riga, "data_operazione", adesso);
}

// The checks go from narrow to wide. Outside the detail view, or for a column not in the list,
// nothing is editable. A line with no state yet or still to be fulfilled opens the whole list, and
// any other state leaves the price columns while there is no invoice.
bool colonnaModificabile(const QString& campo, bool vistaDettagli, const QVariant& statoRiga,
                         const QVariant& idFattura) {
    if (!vistaDettagli || !ordiniColonneModificabili().contains(campo)) return false;
    if (statoRiga.isNull() || Campo(statoRiga).asInteger() == DaEvadere) return true;
    return idFattura.isNull() && ordiniColonnePrezzo().contains(campo);
}

// Both NULL and 0 mean that the line depends on no other.
bool dipendente(const RowSet& righe, int riga) {
    const QVariant dip = righe.value(riga, "numero_riga_dipendenza_evasione");
    return !dip.isNull() && Campo(dip).asInteger() > 0;
}

// Only "10", "20" and "30" have a variant for dependent lines. Codes without a style, such as "50"
// or the empty one, give an empty name.
QString stileStato(const QString& stato, bool dipendente) {
    if (stato == "10") return dipendente ? "cxStyleRigaDipendenteDaEvadere" : "cxStyleRigaDaEvadere";
    if (stato == "20") return dipendente ? "cxStyleRigaDipendenteDataScaduta" : "cxStyleRigaDataScaduta";
    if (stato == "30") return dipendente ? "cxStyleRigaDipendenteEvasa" : "cxStyleRigaEvasa";
    if (stato == "40" || stato == "44") return "cxStyleRigaAnnullata";
    if (stato == "60") return "cxStyleRigaPrevisionale";
    if (stato == "100") return "cxStyleRigaStandard";
    return QString();
}

QList<std::pair<QString, QString>> legendaStati() {
    // A dependent line keeps its state's text colour on a background of its
    // own: the fulfilled one has the background alone.
    return {{QStringLiteral("In Ritardo"), stileStato(QStringLiteral("20"), false)},
            {QStringLiteral("Da Evadere"), stileStato(QStringLiteral("10"), false)},
            {QStringLiteral("Evase"), stileStato(QStringLiteral("30"), false)},
            {QStringLiteral("Annullate"), stileStato(QStringLiteral("40"), false)},
            {QStringLiteral("Previsionale"), stileStato(QStringLiteral("60"), false)},
            {QStringLiteral("Con dipendenza"), stileStato(QStringLiteral("30"), true)}};
}

// ---- money ------------------------------------------------------------------------

namespace {

// The discounts apply in sequence, each on what the one before has left: 2 x 100 with 10 and 5
// goes 200, 180, 171, and not 170 as a single 15 would give. No rounding to cents happens here.
Decimal subTotaleDi(const Decimal& quantita, const Decimal& prezzo, const std::array<Decimal, 4>& sconti) {
    Decimal v = quantita * prezzo;
    // Without discounts the cascade changes only the scale, which normalized() drops.
    if (std::any_of(sconti.begin(), sconti.end(), [](const Decimal& s) { return !s.isZero(); }))
        for (const Decimal& s : sconti) v = v - ordiniPercento(v, s);
    return v.normalized();
}

// A line's amount column as ordiniDec reads it; a line as read takes it
// straight from the server's text.
Decimal decimaleRiga(const RowSet& r, int i, int c) {
    // numericoLetto reports through its return value whether it could supply the number. When it
    // could not, the value goes through ordiniDec, so both ways read NULL as zero.
    Decimal d;
    bool nullo = false;
    if (r.numericoLetto(i, c, d, nullo)) return nullo ? Decimal() : d;
    return ordiniDec(r.value(i, c));
}

// The columns of a line's amount: quantity, price and the four discounts.
struct ColonneImporto {
    // The indexes are resolved once on construction and reused for all rows, so totaleOrdine does
    // not search the columns by name for each line. They belong to the RowSet given and must not
    // be used with one of another layout.
    int quantita, prezzo;
    std::array<int, 4> sconti;
    explicit ColonneImporto(const RowSet& r)
        : quantita(colonna(r, "quantita")), prezzo(colonna(r, "prezzo_unitario")),
          sconti{colonna(r, "sconto_1"), colonna(r, "sconto_2"), colonna(r, "sconto_3"), colonna(r, "sconto_4")} {}
    static int colonna(const RowSet& r, const char* nome) {
        const int c = r.indexOf(nome);
        // A missing column stops here by name, instead of becoming a read at index -1 later.
        if (c < 0) throw EKvaError(QStringLiteral("Campo inesistente: %1").arg(nome));
        return c;
    }
    Decimal subTotale(const RowSet& r, int i) const {
        const auto dec = [&](int c) { return decimaleRiga(r, i, c); };
        return subTotaleDi(dec(quantita), dec(prezzo), {dec(sconti[0]), dec(sconti[1]), dec(sconti[2]), dec(sconti[3])});
    }
};

}  // namespace

// For values that are not in a RowSet. It ends in the same cascade as subTotaleRiga, so equal
// inputs give equal amounts.
Decimal subTotale(const QVariant& quantita, const QVariant& prezzo, const QVariant& s1, const QVariant& s2,
                  const QVariant& s3, const QVariant& s4) {
    return subTotaleDi(ordiniDec(quantita), ordiniDec(prezzo), {ordiniDec(s1), ordiniDec(s2), ordiniDec(s3), ordiniDec(s4)});
}

Decimal subTotaleRiga(const RowSet& r, int i) { return ColonneImporto(r).subTotale(r, i); }

QString testoNumero(const Decimal& v) {
    return v.normalized().toString().replace(QLatin1Char('.'), formati::SeparatoreDecimali);
}

QString testoImporto(const Decimal& v) { return formati::formattaMaschera(v, QStringLiteral("#,###.00")); }

// Discounts 10, 5, 0, 0 read "10+5". The first place is written even when it is zero, so no
// discounts at all give "0", while zeros in the later places are left out.
QString scontoTotale(const QVariant& s1, const QVariant& s2, const QVariant& s3, const QVariant& s4) {
    QString testo = ordiniNonZero(s1) ? testoNumero(ordiniDec(s1)) : QStringLiteral("0");
    for (const QVariant* s : {&s2, &s3, &s4})
        if (ordiniNonZero(*s)) testo += QLatin1Char('+') + testoNumero(ordiniDec(*s));
    return testo;
}

// Discounts must be filled from the first without gaps. One bit per non-zero discount makes that a
// test for 0, 1, 3, 7 or 15: 10, 5, 0, 0 gives 3 and is accepted, 10, 0, 5, 0 gives 5 and is
// refused.
bool scontiValidi(const QVariant& s1, const QVariant& s2, const QVariant& s3, const QVariant& s4) {
    const int bit = (ordiniNonZero(s1) ? 1 : 0) | (ordiniNonZero(s2) ? 2 : 0) | (ordiniNonZero(s3) ? 4 : 0) |
                    (ordiniNonZero(s4) ? 8 : 0);
    return bit == 0 || bit == 1 || bit == 3 || bit == 7 || bit == 15;
}

// Gives the position of the first bad line counted from 1, so that 0 can mean that all are good
// and callers can test it as a condition. The position is that in the set, not numero_riga. Lines
// without an article are not checked.
int RigaQuantitaNonValida(const RowSet& r) {
    for (int i = 0; i < r.rowCount(); ++i)
        if (!r.at(i, "codice_articolo").asString().isEmpty() &&
            (r.value(i, "quantita").isNull() || ordiniDec(r.value(i, "quantita")).sign() <= 0))
            return i + 1;
    return 0;
}

// Unlike the quantity and price checks, this one also covers lines without an article. The result
// follows the same convention of 1-based position or 0.
int RigaScontiNonValida(const RowSet& r) {
    for (int i = 0; i < r.rowCount(); ++i)
        if (!scontiValidi(r.value(i, "sconto_1"), r.value(i, "sconto_2"), r.value(i, "sconto_3"),
                          r.value(i, "sconto_4")))
            return i + 1;
    return 0;
}

// Zero, missing and negative prices all count. preparaSalvataggio uses the result for a warning
// and not for a refusal.
int RigaPrezzoNullo(const RowSet& r) {
    for (int i = 0; i < r.rowCount(); ++i)
        if (!r.at(i, "codice_articolo").asString().isEmpty() && ordiniDec(r.value(i, "prezzo_unitario")).sign() <= 0)
            return i + 1;
    return 0;
}

// An empty set returns before the columns are looked up, because ColonneImporto throws when one is
// absent. The unrounded amounts of the lines are added whatever their state, and the conditions of
// the order are measured against this sum.
Decimal totaleOrdine(const RowSet& righe) {
    if (righe.isEmpty()) return {};
    const ColonneImporto colonne(righe);
    Decimal t;
    for (int i = 0; i < righe.rowCount(); ++i) t += colonne.subTotale(righe, i);
    return t;
}

// ---- agreed conditions -----------------------------------------------------------

PannelliCondizioni pannelliCondizioni(Connection& db, const QString& codiceTermine) {
    // The payment term decides which panels of conditions apply. An unknown code gives a
    // default-constructed result, and a NULL flag counts as false.
    RowSet t = db.query("SELECT coalesce(prevede_acconto, false) AS acconto, coalesce(prevede_qac, false) AS qac"
                        "  FROM termini_pagamento WHERE codice_termine_pagamento = :codice",
                        {{"codice", codiceTermine}});
    if (t.isEmpty()) return {};
    return {t.at(0, "acconto").asBoolean(), t.at(0, "qac").asBoolean()};
}

// The lambda reads row 0, so the test for an empty header must stay first in the chain.
bool accontoDoppio(const RowSet& testata) {
    const auto impostato = [&testata](const char* c) { return Campo(testata.value(0, c)).asDecimal() != Decimal(0); };
    return !testata.isEmpty() && impostato("acconto_percentuale") && impostato("acconto_valore");
}

// The panels are copied before the return for an empty header, so they are right even without one.
// A missing recall method becomes 0, which controllaCondizioni refuses when the advance panel
// applies.
Condizioni condizioniDa(const RowSet& testata, const PannelliCondizioni& pannelli) {
    Condizioni c;
    c.pannelloAcconto = pannelli.acconto;
    c.pannelloQac = pannelli.qac;
    if (testata.isEmpty()) return c;
    c.richiamoAcconto =
        testata.value(0, "richiamo_acconto").isNull() ? 0 : testata.at(0, "richiamo_acconto").asInteger();
    c.accontoPercentuale = ordiniDec(testata.value(0, "acconto_percentuale"));
    c.accontoValore = ordiniDec(testata.value(0, "acconto_valore"));
    c.qacPercentuale = ordiniDec(testata.value(0, "qac_percentuale"));
    c.qacValore = ordiniDec(testata.value(0, "qac_valore"));
    return c;
}

// Throws at the first broken rule. The advance and the quota on delivery are each given either as
// a percentage or as a value, never as both, and a panel that does not apply has none of its own
// fields checked. The second parameter is the order total the values may not exceed.
void controllaCondizioni(const Condizioni& c, const Decimal& t) {
    const Decimal& p = c.accontoPercentuale;
    const Decimal& v = c.accontoValore;
    const Decimal& qp = c.qacPercentuale;
    const Decimal& qv = c.qacValore;
    if (c.pannelloAcconto) {
        if (c.richiamoAcconto == 0)
            ordiniRifiuta("Condizioni Concordate: E' necessario specificare il metodo di richiamo dell'acconto.");
        if (!p.isZero() && !v.isZero())
            ordiniRifiuta("I campi Percentuale e Valore non possono essere impostati entrambi. "
                          "Impostare uno dei due a zero.");
        if (p.isZero() && v.isZero())
            ordiniRifiuta("I campi Percentuale e Valore non possono essere impostati entrambi a zero. "
                          "Impostare uno dei due campi.");
        // Each limit is tested with the other form at zero, so the message names the field that
        // was really used.
        if (p > Decimal(100) && v.isZero())
            ordiniRifiuta("Il campo Acconto Percentuale eccede il 100%. Correggere il valore.");
        if (v > t && p.isZero())
            ordiniRifiuta("Il campo Acconto Valore eccede il totale ordine. Correggere il valore.");
    }
    if (!c.pannelloQac) return;
    static const QString eccedeValore = QStringLiteral(
        "Il campo Quota Alla Consegna Valore eccede il totale ordine (tolto l'acconto). Correggere il valore.");
    if (!qp.isZero() && !qv.isZero())
        ordiniRifiuta("I campi Percentuale e Valore non possono essere impostati entrambi. "
                      "Impostare uno dei due a zero.");
    if (qp.isZero() && qv.isZero()) ordiniRifiuta("Il campo Percentuale non può essere impostato a zero.");
    if (qp > Decimal(100) - p && qv.isZero())
        ordiniRifiuta("Il campo Quota Alla Consegna Percentuale eccede il totale ordine (tolto l'acconto). "
                      "Correggere il valore.");
    // The value on delivery may not exceed what the advance leaves. With a total of 1000 and an
    // advance of 30%, this line allows up to 700; with an advance of 200 as a value the percentage
    // is zero, so the limit comes from the next line and is 800.
    if (qv > t - ordiniPercento(t, p) && qp.isZero()) ordiniRifiuta(eccedeValore);
    if (qv > t - v && qp.isZero()) ordiniRifiuta(eccedeValore);
}

// Builds the notes to be stored. With neither panel they come back unchanged, with the advance
// panel they are replaced by the generated sentence, and with the delivery quota alone the text
// typed by the user is kept and the sentence is added after it.
QString noteCondizioni(const QString& note, const Condizioni& c, const Decimal& t) {
    QString n = note;
    if (c.pannelloAcconto) {
        // Assigned and not appended: the previous notes are dropped, which also keeps repeated
        // saves from stacking the sentence.
        n = QStringLiteral("Acconto con richiamo ");
        if (c.richiamoAcconto == 1) n += QStringLiteral("proporzionale ");
        if (c.richiamoAcconto == 2) n += QStringLiteral("a saldo ");
        n += QStringLiteral("stabilito in ");
        if (c.accontoValore.sign() > 0) n += "valuta (€ " + testoImporto(c.accontoValore) + " + IVA). ";
        if (c.accontoPercentuale.sign() > 0)
            n += "percentuale: " + testoNumero(c.accontoPercentuale) + "% (corrispondente a € " +
                 testoImporto(ordiniPercento(t, c.accontoPercentuale)) + ") + IVA. ";
    }
    if (!c.pannelloQac) return n;
    if (!c.pannelloAcconto) {
        // Every save writes the sentence again: the earlier one goes first.
        const int prima = n.indexOf(QStringLiteral("\r\n") + InizioFraseQac);
        if (prima >= 0) n.truncate(prima);
    }
    n += QStringLiteral("\r\n") + InizioFraseQac;
    if (!c.pannelloAcconto) return n;
    // The quota is worked out on what is left after the advance. With a total of 1000 and a quota
    // of 50%, an advance of 200 gives 400, and an advance of 30% gives 350.
    const QString qp = testoNumero(c.qacPercentuale);
    if (c.accontoValore.sign() > 0)
        n += qp + "% ( corrispondente a € " +
             testoImporto(ordiniPercento(t - c.accontoValore, c.qacPercentuale)) + ") + IVA. ";
    if (c.accontoPercentuale.sign() > 0)
        n += qp + "% ( corrispondente a € " +
             testoImporto(ordiniPercento(t - ordiniPercento(t, c.accontoPercentuale), c.qacPercentuale)) +
             ") + IVA. ";
    return n;
}

// ---- customer ---------------------------------------------------------------------

Affidamento leggiAffidamento(Connection& db, const QString& codiceSoggetto) {
    // A customer that is not found gives a default-constructed result, and NULL amounts are read
    // as zero.
    RowSet r = db.query("SELECT affidamento, partite_aperte, saldo_cliente, insoluti FROM clienti_fornitori"
                        " WHERE codice_soggetto = :codice",
                        {{"codice", codiceSoggetto}});
    Affidamento a;
    if (r.isEmpty()) return a;
    a.affidamento = ordiniDec(r.value(0, "affidamento"));
    a.partiteAperte = ordiniDec(r.value(0, "partite_aperte"));
    a.saldoCliente = ordiniDec(r.value(0, "saldo_cliente"));
    a.insoluti = ordiniDec(r.value(0, "insoluti"));
    return a;
}

// The exposure is open items plus balance, and it must be strictly greater than the credit: 900 +
// 200 against 1000 warns, 800 + 200 does not. An empty string means that there is nothing to say.
QString messaggioEsposizione(const Affidamento& a) {
    const Decimal esposizione = a.partiteAperte + a.saldoCliente;
    if (!(esposizione > a.affidamento)) return QString();
    return "Il Cliente ha un'esposizione maggiore dell'affidamento!\r\nPartite Aperte € " +
           testoNumero(a.partiteAperte) + " + Saldo Cliente € " + testoNumero(a.saldoCliente) + "\r\n" + " = " +
           " Esposizione € " + testoNumero(esposizione) + "\r\n" + "Affidamento € " + testoNumero(a.affidamento) +
           "\r\n";
}

// Both the balance and the unpaid amount must be positive for the warning. Otherwise the string is
// empty.
QString messaggioInsoluti(const Affidamento& a) {
    if (a.saldoCliente.sign() <= 0 || a.insoluti.sign() <= 0) return QString();
    return "Il cliente ha insoluti aperti \r\n importo insoluti € " + testoNumero(a.insoluti);
}

// The fiscal address sorts first, and the callers here rely on it: impostaCliente and
// preparaSalvataggio take row 0 as the default destination.
RowSet indirizziSoggetto(Connection& db, const QString& codiceSoggetto) {
    return db.query("SELECT codice_soggetto, seriale_indirizzi, indirizzo, cap, citta, provincia"
                    "  FROM clienti_fornitori_indirizzi WHERE codice_soggetto = :codice"
                    " ORDER BY coalesce(flag_indirizzo_fiscale, false) DESC, indirizzo",
                    {{"codice", codiceSoggetto}});
}

// DISTINCT ON keeps one row per contact name, the first in the given order. The sort must
// therefore begin with contatto, and the serial decides which phone number wins among namesakes.
RowSet contattiCliente(Connection& db, const QString& codiceSoggetto) {
    return db.query("SELECT DISTINCT ON (contatto) contatto, telefono FROM clienti_fornitori_contatti"
                    " WHERE codice_soggetto = :codice ORDER BY contatto, seriale_indirizzi NULLS FIRST",
                    {{"codice", codiceSoggetto}});
}

// One row without contacts; contatto is never NULL otherwise. CODICE and
// TERMINE are the customer's code and the payment terms.
#define CLIENTE_ORDINE_SQL(CODICE, TERMINE)                                                                \
    "SELECT s.*, k.contatto, k.telefono FROM ("                                                            \
    "  SELECT c.sconto_1, c.sconto_2, c.sconto_3, c.sconto_4,"                                             \
    "    (SELECT i.telefono FROM clienti_fornitori_indirizzi i WHERE i.codice_soggetto = " CODICE            \
    "      AND i.flag_indirizzo_fiscale ORDER BY i.seriale_indirizzi LIMIT 1) AS telefono_fiscale,"        \
    "    coalesce(t.prevede_acconto, false) AS acconto, coalesce(t.prevede_qac, false) AS qac"            \
    "  FROM (SELECT 1) uno"                                                                                \
    "  LEFT JOIN clienti_fornitori c ON c.codice_soggetto = " CODICE                                       \
    "  LEFT JOIN termini_pagamento t ON t.codice_termine_pagamento = " TERMINE ") s"                       \
    " LEFT JOIN (SELECT DISTINCT ON (contatto) contatto, telefono FROM clienti_fornitori_contatti"         \
    "   WHERE codice_soggetto = " CODICE " ORDER BY contatto, seriale_indirizzi NULLS FIRST) k ON true"     \
    " ORDER BY k.contatto"

// Used when the customer and the payment term are already known to the caller. clienteLetto
// expects a row, and the statement gives one even for an unknown code, because it starts from a
// one-row table and joins the rest to it.
ClienteOrdine leggiClienteOrdine(Connection& db, const QString& codiceSoggetto, const QString& codiceTermine) {
    return clienteLetto(db.query(CLIENTE_ORDINE_SQL(":codice", ":termine"),
                                 {{"codice", codiceSoggetto}, {"termine", codiceTermine}}));
}

// The same statement with customer and term looked up from the stored order. It needs just the
// order id, so istruzioniCarica can send it along with the header instead of waiting for the
// header to be read.
Istruzione istruzioneClienteDellOrdine(const QVariant& idOrdine) {
    return {CLIENTE_ORDINE_SQL("(SELECT codice_soggetto FROM ordini_clienti WHERE id_ordine_cliente = :id)",
                               "(SELECT termini_pagamento FROM ordini_clienti WHERE id_ordine_cliente = :id)"),
            {{"id", idOrdine}}};
}
#undef CLIENTE_ORDINE_SQL

// The set must have at least one row. Discounts, phone and panels repeat on each row and are taken
// from the first; the contacts run down the rows.
ClienteOrdine clienteLetto(const RowSet& r) {
    ClienteOrdine c;
    // The discounts are read by position, so they must remain the first four columns of the
    // statement.
    for (int i = 0; i < 4; ++i) c.sconti[size_t(i)] = ordiniDec(r.value(0, i));
    c.telefono = r.at(0, "telefono_fiscale").asString();
    c.pannelli = {r.at(0, "acconto").asBoolean(), r.at(0, "qac").asBoolean()};
    const int contatto = r.indexOf("contatto"), telefono = r.indexOf("telefono");
    for (int i = 0; i < r.rowCount(); ++i)
        if (!r.value(i, contatto).isNull())
            c.contatti.append({Campo(r.value(i, contatto)).asString(), Campo(r.value(i, telefono)).asString()});
    return c;
}

std::array<Decimal, 4> scontiCliente(Connection& db, const QString& codiceSoggetto) {
    RowSet r = db.query("SELECT sconto_1, sconto_2, sconto_3, sconto_4 FROM clienti_fornitori"
                        " WHERE codice_soggetto = :codice",
                        {{"codice", codiceSoggetto}});
    // Initialised to zeros, so an unknown customer has no discounts.
    std::array<Decimal, 4> s{};
    if (r.isEmpty()) return s;
    for (int i = 0; i < 4; ++i) s[size_t(i)] = ordiniDec(r.value(0, i));
    return s;
}

namespace {

// Compares without case but returns the spelling of the list. A code that is not in the list gives
// an invalid QVariant, so the header ends up with NULL and not with a term the list does not
// offer.
QVariant ordiniDallaLista(const QString& valore, const QStringList& lista) {
    for (const QString& v : lista)
        if (v.compare(valore, Qt::CaseInsensitive) == 0) return v;
    return QVariant();
}

}  // namespace

// Copies the customer's terms, price list, agent and default destination into the header. An
// unknown code, or a copy without a header, changes nothing. Lines already in the order keep their
// prices and discounts.
void impostaCliente(Connection& db, DatiOrdine& d, const QString& codiceSoggetto, const QStringList& termini,
                    const QStringList& modalita) {
    RowSet c = db.query("SELECT c.nome_soggetto, c.codice_termine_pagamento, c.codice_modalita_pagamento,"
                        "       c.codice_listino, c.codice_agente"
                        "  FROM clienti_fornitori c WHERE c.codice_soggetto = :codice",
                        {{"codice", codiceSoggetto}});
    if (c.isEmpty() || d.testata.isEmpty()) return;
    RowSet& t = d.testata;
    t.setValue(0, "codice_soggetto", codiceSoggetto);
    t.setValue(0, "nome_soggetto", c.value(0, "nome_soggetto"));
    t.setValue(0, "termini_pagamento", ordiniDallaLista(c.at(0, "codice_termine_pagamento").asString(), termini));
    t.setValue(0, "modalita_pagamento", ordiniDallaLista(c.at(0, "codice_modalita_pagamento").asString(), modalita));
    t.setValue(0, "codice_listino", c.value(0, "codice_listino"));
    t.setValue(0, "codice_agente", c.value(0, "codice_agente"));
    RowSet indirizzi = indirizziSoggetto(db, codiceSoggetto);
    t.setValue(0, "codice_soggetto_destinazione", codiceSoggetto);
    // A customer without addresses leaves the serial NULL, and preparaSalvataggio then looks for
    // an address again before it lets the order be stored.
    t.setValue(0, "seriale_indirizzo_destinazione",
               indirizzi.isEmpty() ? QVariant() : indirizzi.value(0, "seriale_indirizzi"));
    // Kept in the copy for the lines added later, which take their discounts from here and not
    // from the database.
    d.ScontiCliente = scontiCliente(db, codiceSoggetto);
}

// Looks for stored lines in state 1 or 2. Changes still in memory are not seen here.
bool haRigheEvaseOAnnullate(Connection& db, const QVariant& idOrdine) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ordini_clienti_righe"
                           " WHERE id_ordine_cliente = :id AND stato_riga IN (1, 2))",
                           {{"id", idOrdine}});
}

bool clienteModificabile(Connection& db, const DatiOrdine& d) {
    // The stored lines decide, whichever view is shown.
    return !haRigheEvaseOAnnullate(db, d.id()) && !d.righeMostrateIn({Evasa, Annullata});
}

// The name is compared without case. When several entries match, the last one wins, and an empty
// name finds nothing.
QString telefonoContatto(const QList<QPair<QString, QString>>& contatti, const QString& nome) {
    QString telefono;
    for (const auto& [contatto, suo] : contatti)
        if (!nome.isEmpty() && contatto.compare(nome, Qt::CaseInsensitive) == 0) telefono = suo;
    return telefono;
}

QString capCittaProvincia(const RowSet& indirizzi, int i) {
    // The join leaves double or outer blanks where a part is missing. simplified() removes them,
    // so a city alone comes out without spaces around it.
    return QStringList{indirizzi.at(i, "cap").asString(), indirizzi.at(i, "citta").asString(),
                       indirizzi.at(i, "provincia").asString()}
        .join(' ')
        .simplified();
}

// ---- registries ------------------------------------------------------------------

FrammentoSql articoliDellOrdine() {
    // Refers to ordini_clienti from the query around it, so it works where that table is present
    // under its own name and not under an alias.
    return FrammentoSql("SELECT string_agg(l.codice_articolo, ' ') FROM ordini_clienti_righe l"
                        " WHERE l.id_ordine_cliente = ordini_clienti.id_ordine_cliente");
}

// All terms must be found, though each may be found in a different line of the order. The text
// must give at least one term, because the joined conditions are put between parentheses.
FrammentoSql condizioneArticoloContenuto(const QString& testo) {
    QList<FrammentoSql> termini;
    for (const QString& termine : registroSpalla::terminiRicerca(testo)) {
        // A term with a space is searched in the codes of the order joined by blanks, so it can
        // match across two neighbouring codes. Looking at single codes would miss that.
        if (termine.contains(QLatin1Char(' '))) {
            termini << FrammentoSql::contiene(FrammentoSql("(") + articoliDellOrdine() + ")", termine);
            continue;
        }
        // The lines' codes are articles (foreign key): those whose code contains the term.
        termini << (FrammentoSql("EXISTS (SELECT 1 FROM ordini_clienti_righe l"
                                 " WHERE l.id_ordine_cliente = ordini_clienti.id_ordine_cliente"
                                 " AND l.codice_articolo IN (SELECT a.codice_articolo FROM articoli a WHERE ") +
                    FrammentoSql::contiene(FrammentoSql("a.codice_articolo"), termine) + "))");
    }
    return FrammentoSql("(") + FrammentoSql::unisci(termini, " AND ") + ")";
}

// Keeps, for each article and revision the customer has ordered, the lines of the order with the
// highest id. If an article is in orders 10 and 15, those of 15 remain. The surrounding query must
// use the aliases "o" for orders and "r" for lines.
FrammentoSql condizioneArticoliAcquistati(const QString& codiceSoggetto) {
    const FrammentoSql codice = FrammentoSql::valore(codiceSoggetto);
    // The latest order per article and revision worked out once for the customer; the
    // flag beside the revision keeps a NULL revision apart from any stored one.
    return FrammentoSql("o.codice_soggetto = ") + codice +
           " AND (o.id_ordine_cliente, r.codice_articolo, r.revisione_articolo IS NULL,"
           " coalesce(r.revisione_articolo, 0)) IN (SELECT max(o2.id_ordine_cliente), r2.codice_articolo,"
           " r2.revisione_articolo IS NULL, coalesce(r2.revisione_articolo, 0)"
           " FROM ordini_clienti o2 JOIN ordini_clienti_righe r2 USING (id_ordine_cliente)"
           " WHERE o2.codice_soggetto = " +
           codice + " GROUP BY r2.codice_articolo, r2.revisione_articolo)";
}

// Limits the articles to those owned by the customer or by the company itself, whose code comes
// from the company parameters. An article with a NULL obsolete flag counts as current.
FrammentoSql condizioneArticoliCliente(const QString& codiceSoggetto) {
    return FrammentoSql("NOT coalesce(articolo_obsoleto, false) AND (proprietario_articolo = ") +
           FrammentoSql::valore(codiceSoggetto) +
           " OR proprietario_articolo = (SELECT codice_soggetto FROM parametri_aziendali LIMIT 1))";
}

// ---- reading ----------------------------------------------------------------------

UpdateSql sqlTestata() {
    // Parameters carry the names of the columns, and those with the OLD_ prefix stand for the key
    // as it was read. A bound NULL would override a column's default, hence the coalesce with an
    // explicit value for amounts and flags.
    UpdateSql u;
    u.insertSql =
        "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, data_consegna_prevista, codice_soggetto,"
        " riferimento_cliente, referente, relatore_ordine, codice_causale, codice_agente, riferimento_agente,"
        " descrizione, note, termini_pagamento, modalita_pagamento, esecuzione_trasporto, codice_vettore,"
        " codice_soggetto_destinazione, seriale_indirizzo_destinazione, acconto_percentuale, acconto_valore,"
        " qac_percentuale, qac_valore, richiamo_acconto, flag_ordine_cliente_confermato,"
        " flag_vincolo_di_magazzino, scadenza, imballo_incluso, revisione_offerta)"
        " VALUES (:id_ordine_cliente, :data_ordine, :data_consegna_prevista, :codice_soggetto,"
        " :riferimento_cliente, :referente, :relatore_ordine, :codice_causale, :codice_agente,"
        " :riferimento_agente, :descrizione, :note, :termini_pagamento, :modalita_pagamento,"
        " :esecuzione_trasporto, :codice_vettore, :codice_soggetto_destinazione,"
        " :seriale_indirizzo_destinazione, coalesce(:acconto_percentuale, 0), coalesce(:acconto_valore, 0),"
        " coalesce(:qac_percentuale, 0), coalesce(:qac_valore, 0), :richiamo_acconto,"
        " coalesce(:flag_ordine_cliente_confermato, true), coalesce(:flag_vincolo_di_magazzino, false),"
        " :scadenza, coalesce(:imballo_incluso, false), :revisione_offerta)";
    // scadenza, imballo_incluso and revisione_offerta are written at insertion and left out here,
    // so changing them in the copy of a stored order has no effect in the database.
    u.modifySql =
        "UPDATE ordini_clienti SET data_ordine = :data_ordine, data_consegna_prevista = :data_consegna_prevista,"
        " codice_soggetto = :codice_soggetto, riferimento_cliente = :riferimento_cliente, referente = :referente,"
        " relatore_ordine = :relatore_ordine, codice_causale = :codice_causale, codice_agente = :codice_agente,"
        " riferimento_agente = :riferimento_agente, descrizione = :descrizione, note = :note,"
        " termini_pagamento = :termini_pagamento, modalita_pagamento = :modalita_pagamento,"
        " esecuzione_trasporto = :esecuzione_trasporto, codice_vettore = :codice_vettore,"
        " codice_soggetto_destinazione = :codice_soggetto_destinazione,"
        " seriale_indirizzo_destinazione = :seriale_indirizzo_destinazione,"
        " acconto_percentuale = coalesce(:acconto_percentuale, 0), acconto_valore = coalesce(:acconto_valore, 0),"
        " qac_percentuale = coalesce(:qac_percentuale, 0), qac_valore = coalesce(:qac_valore, 0),"
        " richiamo_acconto = :richiamo_acconto, flag_ordine_cliente_confermato = :flag_ordine_cliente_confermato,"
        " flag_vincolo_di_magazzino = :flag_vincolo_di_magazzino"
        " WHERE id_ordine_cliente = :OLD_id_ordine_cliente";
    u.deleteSql = "DELETE FROM ordini_clienti WHERE id_ordine_cliente = :OLD_id_ordine_cliente";
    return u;
}

UpdateSql sqlRighe() {
    // The references to delivery note and invoice are read with the lines but are in neither
    // statement, so saving the order cannot change them. The same holds for the computed columns
    // such as qta_evasa and attributi_riga.
    UpdateSql u;
    u.insertSql =
        "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
        " revisione_articolo, descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1,"
        " sconto_2, sconto_3, sconto_4, percentuale_provvigioni, data_consegna_prevista,"
        " data_spedizione_prevista, stato_riga, data_inserimento, data_operazione, id_offerta,"
        " revisione_offerta, riga_offerta, descrizione_aggiuntiva_fattura, numero_riga_dipendenza_evasione)"
        " VALUES (:id_ordine_cliente, :numero_riga, :rif_riga, :codice_articolo, :revisione_articolo,"
        " :descrizione_riga, :codice_unita_misura, :quantita, :prezzo_unitario, coalesce(:sconto_1, 0),"
        " coalesce(:sconto_2, 0), coalesce(:sconto_3, 0), coalesce(:sconto_4, 0),"
        " coalesce(:percentuale_provvigioni, 0), :data_consegna_prevista, :data_spedizione_prevista,"
        " coalesce(:stato_riga, 0), coalesce(:data_inserimento, now()), :data_operazione, :id_offerta,"
        " :revisione_offerta, :riga_offerta, :descrizione_aggiuntiva_fattura, :numero_riga_dipendenza_evasione)";
    // The line is found by its old key, and numero_riga is not among the columns set, so a stored
    // line keeps its number. data_inserimento is not touched either.
    u.modifySql =
        "UPDATE ordini_clienti_righe SET rif_riga = :rif_riga, codice_articolo = :codice_articolo,"
        " revisione_articolo = :revisione_articolo, descrizione_riga = :descrizione_riga,"
        " codice_unita_misura = :codice_unita_misura, quantita = :quantita, prezzo_unitario = :prezzo_unitario,"
        " sconto_1 = coalesce(:sconto_1, 0), sconto_2 = coalesce(:sconto_2, 0), sconto_3 = coalesce(:sconto_3, 0),"
        " sconto_4 = coalesce(:sconto_4, 0), percentuale_provvigioni = coalesce(:percentuale_provvigioni, 0),"
        " data_consegna_prevista = :data_consegna_prevista, data_spedizione_prevista = :data_spedizione_prevista,"
        " stato_riga = coalesce(:stato_riga, 0), data_operazione = :data_operazione, id_offerta = :id_offerta,"
        " revisione_offerta = :revisione_offerta, riga_offerta = :riga_offerta,"
        " descrizione_aggiuntiva_fattura = :descrizione_aggiuntiva_fattura,"
        " numero_riga_dipendenza_evasione = :numero_riga_dipendenza_evasione"
        " WHERE id_ordine_cliente = :OLD_id_ordine_cliente AND numero_riga = :OLD_numero_riga";
    u.deleteSql = "DELETE FROM ordini_clienti_righe"
                  " WHERE id_ordine_cliente = :OLD_id_ordine_cliente AND numero_riga = :OLD_numero_riga";
    return u;
}

UpdateSql sqlAttributi() {
    // A value is identified by order, rif_riga and attribute code. The last two may change in the
    // copy, so the old values are what finds the stored row.
    UpdateSql u;
    u.insertSql = "INSERT INTO ordini_clienti_righe_attributi_valori (id_ordine_cliente, rif_riga,"
                  " codice_attributo, valore_attributo)"
                  " VALUES (:id_ordine_cliente, :rif_riga, :codice_attributo, :valore_attributo)";
    u.modifySql = "UPDATE ordini_clienti_righe_attributi_valori SET rif_riga = :rif_riga,"
                  " codice_attributo = :codice_attributo, valore_attributo = :valore_attributo"
                  " WHERE id_ordine_cliente = :OLD_id_ordine_cliente AND rif_riga = :OLD_rif_riga"
                  " AND codice_attributo = :OLD_codice_attributo";
    u.deleteSql = "DELETE FROM ordini_clienti_righe_attributi_valori"
                  " WHERE id_ordine_cliente = :OLD_id_ordine_cliente AND rif_riga = :OLD_rif_riga"
                  " AND codice_attributo = :OLD_codice_attributo";
    return u;
}

RowSet leggiTestata(Connection& db, const QVariant& idOrdine) {
    const Istruzione i = istruzioneTestata(idOrdine);
    return db.query(i.sql, i.params);
}

Istruzione istruzioneTestata(const QVariant& idOrdine) {
    // The columns after o.* come from joined tables for display and are not in the header's write
    // statements. The joins are left joins, so an order with a missing user, customer or VAT code
    // is still read.
    return {
        "SELECT o.*, u.nome_completo AS nome_completo_relatore, c.nome_soggetto, c.codice_listino,"
        "       c.non_soggetto_iva, c.codice_esenzione, c.data_inizio_esenzione, c.data_fine_esenzione,"
        "       iv.data_esenzione AS esenzione_iva, m.descrizione_modalita_pagamento"
        "  FROM ordini_clienti o"
        "  LEFT JOIN clienti_fornitori c ON c.codice_soggetto = o.codice_soggetto"
        "  LEFT JOIN utenti_software u ON u.nome_utente = o.relatore_ordine"
        "  LEFT JOIN codici_iva iv ON iv.codice_iva = c.codice_esenzione"
        "  LEFT JOIN modalita_pagamenti m ON m.codice_modalita_pagamento = o.modalita_pagamento"
        " WHERE o.id_ordine_cliente = :id",
        {{"id", idOrdine}}};
}

// The columns of both views, in the same order; the standard view leaves the
// per-line ones empty. What each line shows of the others is worked out once
// for the whole order, not looked up line by line: the quantity fulfilled
// (the lines in state 1 alike in article, text, price and date: a partition,
// where NULLs match as they did) and the planned lines; the attribute text
// is asked only for the lines that have attributes.
RowSet leggiRighe(Connection& db, const QVariant& idOrdine, bool vistaDettagli, const QVariantList& stati) {
    const Istruzione i = istruzioneRighe(idOrdine, vistaDettagli, stati);
    return db.query(i.sql, i.params);
}

// Three statements share one list of columns: grouped rows for the standard view, all single lines
// for the detail view, and single lines limited to some states. With two lines alike, one open for
// 6 and one fulfilled for 4, both detail rows show qta_evasa 4, and the grouped row shows quantity
// 10 with 4 fulfilled.
Istruzione istruzioneRighe(const QVariant& idOrdine, bool vistaDettagli, const QVariantList& stati) {
// The typed NULLs at the end reserve columns this statement does not compute, so the row set has
// them with a definite type. A change to this list must be followed in the grouped statement
// below, which names the columns again, and in its GROUP BY.
#define ORDINI_RIGHE_SQL                                                                                          \
    "SELECT r.id_ordine_cliente, r.numero_riga, r.rif_riga, r.codice_articolo, r.revisione_articolo,"          \
    " r.descrizione_riga, r.codice_unita_misura, r.quantita, r.prezzo_unitario, r.sconto_1, r.sconto_2,"      \
    " r.sconto_3, r.sconto_4, r.percentuale_provvigioni, r.data_consegna_prevista, r.data_spedizione_prevista," \
    " r.stato_riga, r.data_inserimento, r.data_operazione, r.id_offerta, r.revisione_offerta, r.riga_offerta,"  \
    " r.descrizione_aggiuntiva_fattura, r.numero_riga_dipendenza_evasione, r.id_ddt_uscita, r.riga_ddt_uscita," \
    " r.id_fattura_vendita,"                                                                                 \
    " coalesce(sum(r.quantita) FILTER (WHERE r.stato_riga = 1) OVER (PARTITION BY r.codice_articolo,"        \
    "   r.descrizione_riga, r.prezzo_unitario, r.data_consegna_prevista), 0) AS qta_evasa,"                  \
    " coalesce(r.rif_riga IN (SELECT l.numero_riga FROM legami_pianificazione l"                             \
    "   WHERE l.id_ordine_cliente = :id AND l.id_ppp IS NOT NULL), false) AS pianificato,"                   \
    " CASE WHEN r.rif_riga IN (SELECT v.rif_riga FROM ordini_clienti_righe_attributi_valori v"              \
    "   WHERE v.id_ordine_cliente = :id) THEN get_attributi_riga_ordine_stringa(r.id_ordine_cliente, r.rif_riga)" \
    "   ELSE '' END AS attributi_riga,"                                                                      \
    " NULL::numeric AS sub_totale, NULL::text AS sconto_totale, NULL::text AS stato, NULL::boolean AS fatturata,"\
    " NULL::text AS link"                                                                                     \
    " FROM ordini_clienti_righe r WHERE r.id_ordine_cliente = :id"
    // States 2 and 6 are never fulfilled: leaving them out first changes no quantity fulfilled.
    if (!vistaDettagli)
        return {
            "WITH righe AS (" ORDINI_RIGHE_SQL " AND r.stato_riga NOT IN (2, 6))"
            " SELECT id_ordine_cliente, NULL::integer AS numero_riga, rif_riga, codice_articolo, revisione_articolo,"
            " descrizione_riga, codice_unita_misura, sum(quantita) AS quantita, prezzo_unitario, sconto_1,"
            " sconto_2, sconto_3, sconto_4, percentuale_provvigioni, NULL::date AS data_consegna_prevista,"
            " NULL::date AS data_spedizione_prevista, NULL::integer AS stato_riga,"
            " NULL::timestamp AS data_inserimento, NULL::timestamp AS data_operazione, id_offerta,"
            " revisione_offerta, riga_offerta, NULL::text AS descrizione_aggiuntiva_fattura,"
            " numero_riga_dipendenza_evasione, NULL::integer AS id_ddt_uscita, NULL::integer AS riga_ddt_uscita,"
            " NULL::integer AS id_fattura_vendita, qta_evasa, pianificato, attributi_riga, sub_totale, sconto_totale,"
            " stato, fatturata, link"
            " FROM righe GROUP BY id_ordine_cliente, rif_riga, codice_articolo, revisione_articolo,"
            " descrizione_riga, codice_unita_misura, prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4,"
            " percentuale_provvigioni, id_offerta, revisione_offerta, riga_offerta,"
            " numero_riga_dipendenza_evasione, qta_evasa, pianificato, attributi_riga, sub_totale, sconto_totale,"
            " stato, fatturata, link ORDER BY rif_riga, codice_articolo",
            {{"id", idOrdine}}};
    // The lines left out still count in the quantity fulfilled of the others: they are left out afterwards.
    if (!stati.isEmpty())
        return {"SELECT * FROM (" ORDINI_RIGHE_SQL ") r WHERE r.stato_riga = ANY(:stati)"
                " ORDER BY r.rif_riga, r.codice_articolo, r.stato_riga, r.data_consegna_prevista,"
                " r.numero_riga",
                {{"id", idOrdine}, {"stati", stati}}};
    // No condition on the state here, so cancelled lines are returned too. istruzioniCarica uses
    // this form, which lets righeLette find the highest line number among the rows themselves.
    return {ORDINI_RIGHE_SQL " ORDER BY r.rif_riga, r.codice_articolo, r.stato_riga, r.data_consegna_prevista,"
                             " r.numero_riga",
            {{"id", idOrdine}}};
#undef ORDINI_RIGHE_SQL
}

RowSet leggiAttributi(Connection& db, const QVariant& idOrdine) {
    const Istruzione i = istruzioneAttributi(idOrdine);
    return db.query(i.sql, i.params);
}

Istruzione istruzioneAttributi(const QVariant& idOrdine) {
    return {"SELECT id_ordine_cliente, rif_riga, codice_attributo, valore_attributo"
            "  FROM ordini_clienti_righe_attributi_valori WHERE id_ordine_cliente = :id"
            " ORDER BY rif_riga, codice_attributo",
            {{"id", idOrdine}}};
}

// Late lines share the states of those to be fulfilled: lateness depends on the date, which these
// states do not express. The default list leaves out Annullata, so a call with it does not return
// cancelled lines.
QVariantList statiValidi(int tipologia) {
    switch (tipologia) {
    case TipoDaEvadere:
    case TipoInRitardo: return {DaEvadere, Aperta};
    case TipoEvasi: return {Evasa};
    default: return {DaEvadere, Evasa, DaConfermare, MostrataAnnullata, Previsionale, Aperta};
    }
}

namespace {

// The highest line number stored: the detail view of every line has read
// them all; any other view asks for it beside its lines.
bool ultimoNumeroTraLeRighe(bool vistaDettagli, const QVariantList& stati) { return vistaDettagli && stati.isEmpty(); }

Istruzione istruzioneUltimoNumeroRiga(const QVariant& idOrdine) {
    return {"SELECT coalesce(max(numero_riga), 0) FROM ordini_clienti_righe WHERE id_ordine_cliente = :id",
            {{"id", idOrdine}}};
}

// Replaces the lines of the copy and sets the number from which postaRiga counts on. A number that
// is too low would give a new line the key of a stored one, which is why the views that do not
// hold all the lines bring it in a set of its own.
void righeLette(DatiOrdine& d, bool vistaDettagli, RowSet righe, const RowSet* ultimo) {
    d.vistaDettagli = vistaDettagli;
    d.righe = std::move(righe);
    d.UltimoNumeroRiga = 0;
    if (ultimo) {
        d.UltimoNumeroRiga = Campo(ultimo->value(0, 0)).asInteger();
        return;
    }
    // With no separate result the rows are the complete detail view, so their maximum is the
    // maximum stored. An empty order leaves 0, and its first line becomes number 1.
    for (int i = 0; i < d.righe.rowCount(); ++i)
        d.UltimoNumeroRiga = std::max(d.UltimoNumeroRiga, d.righe.at(i, "numero_riga").asInteger());
}

}  // namespace

// Reads the lines again for the same order, and edits not yet saved in them are lost. The second
// statement is sent along just when the rows cannot tell the highest number, so the size of the
// result says which case applies.
void caricaRighe(Connection& db, DatiOrdine& d, bool vistaDettagli, const QVariantList& stati) {
    std::vector<Istruzione> istruzioni{istruzioneRighe(d.id(), vistaDettagli, stati)};
    if (!ultimoNumeroTraLeRighe(vistaDettagli, stati)) istruzioni.push_back(istruzioneUltimoNumeroRiga(d.id()));
    const std::vector<RowSet> letti = db.queryInsieme(istruzioni);
    righeLette(d, vistaDettagli, letti[0], letti.size() > 1 ? &letti[1] : nullptr);
}

std::vector<Istruzione> istruzioniCarica(const QVariant& idOrdine, bool vistaDettagli) {
    // The version first: a change committed between it and the rest makes
    // the copy look stale, never a stale copy look current.
    std::vector<Istruzione> istruzioni{TipoOrdineCliente.istruzioneVersione(idOrdine), istruzioneTestata(idOrdine),
                                       istruzioneAttributi(idOrdine), istruzioneClienteDellOrdine(idOrdine),
                                       istruzioneRighe(idOrdine, vistaDettagli, {})};
    if (!ultimoNumeroTraLeRighe(vistaDettagli, {})) istruzioni.push_back(istruzioneUltimoNumeroRiga(idOrdine));
    return istruzioni;
}

// The results come back in the order of istruzioniCarica: version, header, attributes, customer,
// lines and, if asked for, the highest line number. A statement added there moves the indexes used
// here.
ClienteOrdine carica(Connection& db, DatiOrdine& d, const QVariant& idOrdine, bool vistaDettagli) {
    const std::vector<RowSet> letti = db.queryInsieme(istruzioniCarica(idOrdine, vistaDettagli));
    // A provisional order has no version to compare. The offer versions are dropped as well,
    // because they belong to lines taken into the previous content and not yet saved.
    d.versione = gestione::eProvvisoria(idOrdine) ? QVariant() : TipoDocumento::versioneLetta(letti[0]);
    d.versioniOfferte.clear();
    d.testata = letti[1];
    d.attributi = letti[2];
    ClienteOrdine cliente = clienteLetto(letti[3]);
    d.ScontiCliente = cliente.sconti;
    righeLette(d, vistaDettagli, letti[4], letti.size() > 5 ? &letti[5] : nullptr);
    return cliente;
}

// Prepares an unsaved order: the reads with the provisional key supply the columns of header and
// attributes, and one header row is added to them with its defaults.
void nuovo(Connection& db, DatiOrdine& d, const QDate& oggi) {
    d.versione = QVariant();
    d.versioniOfferte.clear();
    d.testata = leggiTestata(db, ChiaveProvvisoria);
    d.attributi = leggiAttributi(db, ChiaveProvvisoria);
    const int r = d.testata.appendRow();
    bool ok = false;
    // The configured number of days from order date to delivery. A missing setting or one that is
    // not a number gives 0, so delivery falls on the order date.
    const int giorni =
        KvaDBUtils::GetValoreConfigurazione(db, "GIORNI DATA CONSENGNA", "ORDINI CLIENTI", "NUOVO ORDINE").toInt(&ok);
    // Set before caricaRighe at the end, which takes the key of the lines to read from the header.
    d.testata.setValue(r, "id_ordine_cliente", ChiaveProvvisoria.toInt());
    d.testata.setValue(r, "data_ordine", oggi);
    d.testata.setValue(r, "data_consegna_prevista", oggi.addDays(ok ? giorni : 0));
    d.testata.setValue(r, "flag_ordine_cliente_confermato", true);
    d.testata.setValue(r, "flag_vincolo_di_magazzino", false);
    d.testata.setValue(r, "imballo_incluso", false);
    for (const char* c : {"acconto_percentuale", "acconto_valore", "qac_percentuale", "qac_valore"})
        d.testata.setValue(r, c, QVariant::fromValue(Decimal()));
    d.testata.setValue(r, "descrizione",
                       KvaDBUtils::GetValoreConfigurazione(db, "INTESTAZIONE", "ORDINI CLIENTI", "CONFERMA ORDINE"));
    // No customer is chosen yet. Without the reset, the discounts of the order shown before would
    // go into the new lines.
    d.ScontiCliente = {};
    caricaRighe(db, d, true);
}

// ---- lines ------------------------------------------------------------------------

int nuovaRiga(DatiOrdine& d, const QDateTime& adesso) {
    // The line has no number yet. The caller fills in its values and then calls postaRiga, which
    // assigns numero_riga and rif_riga.
    const int r = d.righe.appendRow();
    valoriNuovaRiga(d, r, adesso);
    return r;
}

// Fills a row that already exists. Delivery and shipping both start from the header's delivery
// date, and the discounts from those of the customer; without a header the dates stay NULL.
void valoriNuovaRiga(DatiOrdine& d, int r, const QDateTime& adesso) {
    const QVariant consegna = d.testata.isEmpty() ? QVariant() : d.testata.value(0, "data_consegna_prevista");
    d.righe.setValue(r, "id_ordine_cliente", d.id());
    d.righe.setValue(r, "data_consegna_prevista", consegna);
    d.righe.setValue(r, "data_spedizione_prevista", consegna);
    d.righe.setValue(r, "data_inserimento", adesso);
    d.righe.setValue(r, "stato_riga", int(DaEvadere));
    d.righe.setValue(r, "pianificato", false);
    for (int i = 0; i < 4; ++i)
        d.righe.setValue(r, QStringLiteral("sconto_%1").arg(i + 1), QVariant::fromValue(d.ScontiCliente[size_t(i)]));
}

// Completes a line once its values are in place. Calling it again on a numbered line changes
// neither number nor reference, so it can follow any edit.
void postaRiga(DatiOrdine& d, int riga) {
    RowSet& r = d.righe;
    for (int i = 1; i <= 4; ++i) {
        const QString c = QStringLiteral("sconto_%1").arg(i);
        if (r.value(riga, c).isNull()) r.setValue(riga, c, QVariant::fromValue(Decimal()));
    }
    // Counted up in the copy and not given back when a line is deleted, so one number is not used
    // twice in an editing session. With 7 as the highest number, the new line becomes 8.
    if (r.value(riga, "numero_riga").isNull()) r.setValue(riga, "numero_riga", ++d.UltimoNumeroRiga);
    const QVariant numero = r.value(riga, "numero_riga");
    // Attributes confirmed before the line had a reference were filed under 0 by ordiniRifRiga,
    // and here they pass to this line. All attributes under 0 are taken, so a line must be posted
    // before attributes are entered for another new one.
    for (int a = 0; a < d.attributi.rowCount(); ++a)
        if (d.attributi.at(a, "rif_riga").asInteger() == 0) d.attributi.setValue(a, "rif_riga", numero);
    // A line that already refers to another keeps that reference. Otherwise it refers to itself,
    // and that is the value its attributes are filed under.
    if (r.value(riga, "rif_riga").isNull()) r.setValue(riga, "rif_riga", numero);
}

// Sorted in descending order, because the callers take the first entry as the revision to propose.
// An article without a bill of materials gives an empty list.
QVariantList revisioniArticolo(Connection& db, const QString& codiceArticolo) {
    RowSet r = db.query("SELECT DISTINCT revisione_articolo FROM distinta_base WHERE codice_articolo = :a"
                        " ORDER BY revisione_articolo DESC",
                        {{"a", codiceArticolo}});
    QVariantList v;
    for (int i = 0; i < r.rowCount(); ++i) v << r.value(i, 0);
    return v;
}

namespace {

// Price list and date come from the header in memory, so an unsaved change to them already counts.
// A missing revision goes to the price look-up as empty text.
Decimal ordiniPrezzo(Connection& db, const DatiOrdine& d, const QString& articolo, const QVariant& revisione,
                     const Decimal& quantita) {
    const QString rev = revisione.isNull() ? QString() : Campo(revisione).asString();
    return KvaDBUtils::GetPrezzoListino(db, d.codiceListino(), articolo, rev, quantita, d.dataOrdine());
}

// With no revision found the field is cleared, so a revision of the article that was there before
// does not remain.
void ordiniImpostaRevisione(Connection& db, DatiOrdine& d, int riga, const QString& articolo) {
    const QVariantList rev = revisioniArticolo(db, articolo);
    d.righe.setValue(riga, "revisione_articolo", rev.isEmpty() ? QVariant() : rev.first());
}

// The test for a blank code spares a query for lines that have no article yet.
bool ordiniConDipendenza(Connection& db, const QString& articolo) {
    if (articolo.isEmpty()) return false;
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM articoli WHERE codice_articolo = :a"
                           " AND coalesce(articolo_con_dipendenza_in_ordine, false))",
                           {{"a", articolo}});
}

}  // namespace

// Adds a line for an article and, if asked, makes it depend on the nearest line above whose
// article is not itself a dependent one. The quantity is not set here, and the check at the save
// refuses the line until it is.
int aggiungiArticolo(Connection& db, DatiOrdine& d, const QString& codiceArticolo, const QVariant& descrizione,
                     const QVariant& unitaMisura, bool conDipendenza, const QDateTime& adesso) {
    int candidata = 0;
    for (int i = d.righe.rowCount() - 1; i >= 0; --i) {
        if (!ordiniConDipendenza(db, d.righe.at(i, "codice_articolo").asString())) {
            candidata = d.righe.value(i, "numero_riga").isNull() ? 0 : d.righe.at(i, "numero_riga").asInteger();
            break;
        }
    }
    const int r = nuovaRiga(d, adesso);
    d.righe.setValue(r, "codice_articolo", codiceArticolo);
    d.righe.setValue(r, "descrizione_riga", descrizione);
    d.righe.setValue(r, "codice_unita_misura", unitaMisura);
    if (conDipendenza && candidata >= 1) d.righe.setValue(r, "numero_riga_dipendenza_evasione", candidata);
    // The revision comes first because the price is looked up for it. The price is that for one
    // piece; impostaQuantita looks it up again once a quantity is typed.
    ordiniImpostaRevisione(db, d, r, codiceArticolo);
    d.righe.setValue(
        r, "prezzo_unitario",
        QVariant::fromValue(ordiniPrezzo(db, d, codiceArticolo, d.righe.value(r, "revisione_articolo"), Decimal(1))));
    postaRiga(d, r);
    return r;
}

// Puts another article on an existing line and proposes its revision, text, unit, discounts and
// price, the last again for one piece.
void impostaArticolo(Connection& db, DatiOrdine& d, int riga, const QString& codiceArticolo) {
    d.righe.setValue(riga, "codice_articolo", codiceArticolo);
    ordiniImpostaRevisione(db, d, riga, codiceArticolo);
    // A line taken from an offer keeps the description, unit, discounts and price agreed there.
    // For it only the article and the revision change.
    if (!d.righe.value(riga, "id_offerta").isNull()) return;
    RowSet a = db.query("SELECT descrizione_articolo, codice_unita_misura FROM articoli WHERE codice_articolo = :a",
                        {{"a", codiceArticolo}});
    // A code not found among the articles leaves the description and unit as they were, while
    // discounts and price are still set.
    if (!a.isEmpty()) {
        d.righe.setValue(riga, "descrizione_riga", a.value(0, "descrizione_articolo"));
        d.righe.setValue(riga, "codice_unita_misura", a.value(0, "codice_unita_misura"));
    }
    for (int i = 0; i < 4; ++i)
        d.righe.setValue(riga, QStringLiteral("sconto_%1").arg(i + 1), QVariant::fromValue(d.ScontiCliente[size_t(i)]));
    d.righe.setValue(riga, "prezzo_unitario", QVariant::fromValue(ordiniPrezzo(
                                                  db, d, codiceArticolo, d.righe.value(riga, "revisione_articolo"),
                                                  Decimal(1))));
}

// Sets the quantity and the price that goes with it: from the offer for a line taken from one,
// from the price list for the others.
void impostaQuantita(Connection& db, DatiOrdine& d, int riga, const QVariant& quantita) {
    RowSet& r = d.righe;
    if (!r.value(riga, "id_offerta").isNull()) {
        KvaDBUtils::DatiRigaOfferta o;
        // The parameter is a plain integer, so -1 takes the place of a missing revision.
        KvaDBUtils::GetPrezzoRigaOfferta(db, r.at(riga, "id_offerta").asInteger(),
                                         r.at(riga, "revisione_offerta").asInteger(),
                                         r.at(riga, "codice_articolo").asString(),
                                         r.value(riga, "revisione_articolo").isNull()
                                             ? -1
                                             : r.at(riga, "revisione_articolo").asInteger(),
                                         o);
        // If the offer no longer has the line, price and discounts stay as they are and just the
        // quantity changes.
        if (o.Trovato) {
            r.setValue(riga, "prezzo_unitario", QVariant::fromValue(o.PrezzoUnitario));
            const Decimal sconti[] = {o.Sconto1, o.Sconto2, o.Sconto3, o.Sconto4};
            for (int i = 0; i < 4; ++i)
                r.setValue(riga, QStringLiteral("sconto_%1").arg(i + 1), QVariant::fromValue(sconti[i]));
        }
    } else {
        // The break is looked up for a whole quantity; the quantity is kept as typed.
        const Decimal intera = ordiniDec(quantita).roundHalfEven(0);
        const Decimal p = ordiniPrezzo(db, d, r.at(riga, "codice_articolo").asString(),
                                       r.value(riga, "revisione_articolo"), intera);
        // No positive price in the list means that a price typed by hand is kept.
        if (p.sign() > 0) r.setValue(riga, "prezzo_unitario", QVariant::fromValue(p));
    }
    r.setValue(riga, "quantita", quantita);
}

// Prices the lines again by the total quantity of their article in the order, so two stored lines
// of 6 both get the price for 12. The sums come from the database, so quantities changed but not
// yet saved are not in them. Revisions are added together, while each line asks the price of its
// own.
int applicaListino(Connection& db, DatiOrdine& d) {
    RowSet somme = db.query("SELECT codice_articolo, sum(quantita) AS quantita FROM ordini_clienti_righe"
                            " WHERE id_ordine_cliente = :id AND stato_riga <> 9 GROUP BY codice_articolo",
                            {{"id", d.id()}});
    QHash<QString, Decimal> perArticolo;
    for (int i = 0; i < somme.rowCount(); ++i)
        perArticolo.insert(somme.at(i, "codice_articolo").asString(), ordiniDec(somme.value(i, "quantita")));
    int cambiate = 0;
    for (int i = 0; i < d.righe.rowCount(); ++i) {
        const QString articolo = d.righe.at(i, "codice_articolo").asString();
        // Lines without an article, open ones and invoiced ones keep their price.
        if (articolo.isEmpty() || d.righe.at(i, "stato_riga").asInteger() == Aperta ||
            !d.righe.value(i, "id_fattura_vendita").isNull())
            continue;
        const Decimal p =
            ordiniPrezzo(db, d, articolo, d.righe.value(i, "revisione_articolo"), perArticolo.value(articolo));
        // A zero price means that the list has none for the article. The old price stays and the
        // line is not counted.
        if (p.isZero()) continue;
        d.righe.setValue(i, "prezzo_unitario", QVariant::fromValue(p));
        ++cambiate;
    }
    return cambiate;
}

// Moves delivery and shipping date together and returns the number of lines set. Lines with no
// state, or in a state other than to be fulfilled and open, keep their dates, since for them the
// date is no longer a plan to be moved.
int aggiornaDateConsegna(DatiOrdine& d, const QDate& data) {
    int n = 0;
    for (int i = 0; i < d.righe.rowCount(); ++i) {
        const int stato = d.righe.at(i, "stato_riga").asInteger();
        if (d.righe.value(i, "stato_riga").isNull() || (stato != DaEvadere && stato != Aperta)) continue;
        d.righe.setValue(i, "data_consegna_prevista", data);
        d.righe.setValue(i, "data_spedizione_prevista", data);
        ++n;
    }
    return n;
}

// Gives the positions of the lines that depend on the given number and may themselves be deleted.
// The positions hold until rows are added to or removed from the set.
QList<int> righeDipendenti(const RowSet& righe, const QVariant& numeroRiga) {
    QList<int> dipendenti;
    if (numeroRiga.isNull()) return dipendenti;
    const int numero = Campo(numeroRiga).asInteger();
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!righe.value(i, "numero_riga_dipendenza_evasione").isNull() &&
            righe.at(i, "numero_riga_dipendenza_evasione").asInteger() == numero &&
            rifiutoEliminaRiga(righe, i).isEmpty())
            dipendenti << i;
    return dipendenti;
}

// The values come through a function by column name, so the source can be any list of past
// purchases. Price, unit and the first two discounts are those of the purchase, without a look-up
// in the price list; the revision is proposed anew from the bill of materials.
int aggiungiAcquistato(Connection& db, DatiOrdine& d, const std::function<QVariant(const char*)>& valore,
                       const QDateTime& adesso) {
    const int r = nuovaRiga(d, adesso);
    const QString articolo = Campo(valore("codice_articolo")).asString();
    d.righe.setValue(r, "codice_articolo", articolo);
    for (const char* c : {"codice_unita_misura", "prezzo_unitario", "sconto_1", "sconto_2"})
        d.righe.setValue(r, c, valore(c));
    d.righe.setValue(r, "descrizione_riga", valore("descrizione_articolo"));
    const QVariantList rev = revisioniArticolo(db, articolo);
    d.righe.setValue(r, "revisione_articolo", rev.isEmpty() ? QVariant() : rev.first());
    postaRiga(d, r);
    return r;
}

// An empty string means that the line may be deleted. The message doubles as the test in
// righeDipendenti.
QString rifiutoEliminaRiga(const RowSet& righe, int riga) {
    return righe.at(riga, "stato_riga").asInteger() != DaEvadere
               ? QStringLiteral("Errore: possono essere eliminate solo le righe ordine da evadere")
               : QString();
}

// To be called before the row is deleted: it saves the keys dopoEliminazioneRiga needs when the
// row itself is gone. A row still marked as inserted was never stored.
RigaEliminata rigaEliminata(const RowSet& righe, int riga) {
    return {righe.stato(riga) != RowSet::Stato::Inserita, righe.value(riga, "numero_riga"),
            righe.value(riga, "rif_riga")};
}

// Follows the deletion of a line with that of its attributes, and returns the lines that depended
// on it so the caller can deal with them. For a line that was never stored it returns at once.
QList<int> dopoEliminazioneRiga(DatiOrdine& d, const RigaEliminata& e) {
    if (!e.memorizzata) return {};
    // Runs backwards, since deleting a row moves those after it and a forward loop would skip one.
    for (int a = d.attributi.rowCount() - 1; a >= 0; --a)
        if (valori::uguali(d.attributi.value(a, "rif_riga"), e.rif)) d.attributi.deleteRow(a);
    return righeDipendenti(d.righe, e.numero);
}

// Builds the choices for the line another one depends on, sorted by number. The line being edited
// is passed as the one to leave out, so it cannot be made to depend on itself. Rows without a
// number cannot be referred to and are skipped.
QList<QPair<int, QString>> righeScelteDipendenza(const RowSet& righe, const QVariant& numeroEscluso) {
    QList<QPair<int, QString>> scelte;
    const int escluso = numeroEscluso.isNull() ? -1 : Campo(numeroEscluso).asInteger();
    const int n = righe.indexOf("numero_riga"), articolo = righe.indexOf("codice_articolo"),
              descrizione = righe.indexOf("descrizione_riga");
    scelte.reserve(righe.rowCount());
    for (int i = 0; i < righe.rowCount(); ++i) {
        const QVariant v = righe.value(i, n);
        if (v.isNull()) continue;
        const int numero = Campo(v).asInteger();
        if (numero == escluso) continue;
        scelte.append({numero, QString::number(numero) + " - " + Campo(righe.value(i, articolo)).asString() + " " +
                                   Campo(righe.value(i, descrizione)).asString()});
    }
    std::sort(scelte.begin(), scelte.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return scelte;
}

// Article, description and quantity on three lines. The third is empty for a missing quantity, and
// an unknown number gives an empty text.
QString testoRigaDipendenza(const RowSet& righe, const QVariant& numeroRiga) {
    if (numeroRiga.isNull()) return {};
    const int numero = Campo(numeroRiga).asInteger();
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (righe.value(i, "numero_riga").isNull() || righe.at(i, "numero_riga").asInteger() != numero) continue;
        const QVariant q = righe.value(i, "quantita");
        return righe.at(i, "codice_articolo").asString() + "\n" + righe.at(i, "descrizione_riga").asString() + "\n" +
               (q.isNull() ? QString() : testoNumero(ordiniDec(q)));
    }
    return {};
}

// The same condition on the state as for the full set of editable columns, for a control outside
// the grid. An index out of range is answered with false.
bool dipendenzaModificabile(const DatiOrdine& d, int riga) {
    if (!d.vistaDettagli || riga < 0 || riga >= d.righe.rowCount()) return false;
    const QVariant stato = d.righe.value(riga, "stato_riga");
    return stato.isNull() || Campo(stato).asInteger() == DaEvadere;
}

// ---- saving -----------------------------------------------------------------------

QVariant assegnaNumeroOrdine(Connection& db, DatiOrdine& d) {
    // Numbers are drawn by the year of the order date, so the date must be in the header first.
    // The header then holds the number in place of the provisional key, and id() returns it from
    // here on.
    const QVariant numero = KvaDBUtils::GetNextId(db, "id_ordine_cliente", d.dataOrdine().year());
    d.testata.setValue(0, "id_ordine_cliente", Campo(numero).asInteger());
    return d.testata.value(0, "id_ordine_cliente");
}

namespace {

// The memos hold rich text (HTML) as the editor writes it, or RTF from older data.
bool ordiniTestoRicco(const QString& testo) {
    // RTF is known by its opening, HTML by Qt's own guess, which can take plain text with tag-like
    // parts for HTML.
    const QString t = testo.trimmed();
    return t.startsWith(QLatin1String("{\\rtf")) || Qt::mightBeRichText(t);
}

// Plain text with CR LF line breaks.
QString ordiniTestoSemplice(Connection& db, const QString& testo) {
    QString semplice;
    // RTF is converted by a function in the database, anything else by Qt's document class.
    if (testo.trimmed().startsWith(QLatin1String("{\\rtf"))) {
        semplice = db.scalar<QString>("SELECT rtf2text(:testo)", {{"testo", testo}});
    } else {
        QTextDocument documento;
        documento.setHtml(testo);
        semplice = documento.toPlainText();
    }
    // Existing CR LF pairs are first reduced to LF. Replacing LF directly would turn them into CR
    // CR LF.
    semplice.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return semplice.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// "<column>" placeholders of the header text: in rich text the typed angle
// brackets are escaped, and the value put in is escaped the same way.
void ordiniSostituisciSegnaposto(QString& testo, const RowSet& t) {
    if (!Qt::mightBeRichText(testo)) {
        KvaDBUtils::SostituisciCampiQuery(testo, t);
        return;
    }
    // In rich text a typed <data_ordine> is stored as &lt;data_ordine&gt;, and that form is
    // searched for, with the case of the column name. Escaping the value keeps a name containing &
    // or < from becoming markup.
    for (int c = 0; c < t.columnCount(); ++c)
        testo.replace(QLatin1String("&lt;") + t.columnName(c) + QLatin1String("&gt;"),
                      Campo(t.value(0, c)).asString().toHtmlEscaped(), Qt::CaseSensitive);
}

}  // namespace

// Checks and completes the copy before the unit of work. Each failed check throws and leaves the
// remaining steps undone. The order number is drawn after the checks, so a refused order does not
// use one up.
void preparaSalvataggio(Connection& db, DatiOrdine& d, const Condizioni& c,
                        const std::function<void()>& avvisoPrezzoNullo) {
    if (d.testata.isEmpty()) throw EKvaValidation("Attenzione! Impossibile salvare l'Ordine senza righe");
    const Decimal totale = totaleOrdine(d.righe);
    controllaCondizioni(c, totale);
    if (d.righe.isEmpty()) throw EKvaValidation("Attenzione! Impossibile salvare l'Ordine senza righe");
    // The result is a position counted from 1, and 0 skips the throw. The same form serves the
    // discounts below.
    if (const int r = RigaQuantitaNonValida(d.righe))
        throw EKvaValidation("Errore: Quantità per articolo non valida nella riga:" + QString::number(r));
    if (const int r = RigaScontiNonValida(d.righe))
        throw EKvaValidation("Errore: Sconti inseriti errati nella riga:" + QString::number(r));
    // A missing price is a warning through a callback that may be empty. salva passes none, so
    // there the warning is skipped.
    if (RigaPrezzoNullo(d.righe) && avvisoPrezzoNullo) avvisoPrezzoNullo();
    RowSet& t = d.testata;
    if (t.at(0, "codice_causale").asString().isEmpty())
        throw EKvaValidation("Attenzione! Inserire la causale per l'Ordine");
    if (t.at(0, "termini_pagamento").asString().isEmpty())
        throw EKvaValidation("Attenzione! Inserire i termini di pagamento per l'Ordine");
    // An agent field that was emptied holds an empty text, and it is stored as NULL.
    if (!t.value(0, "codice_agente").isNull() && t.at(0, "codice_agente").asString().isEmpty())
        t.setValue(0, "codice_agente", QVariant());
    // If either half of the destination is missing, both are taken from the customer's first
    // address, so code and serial belong to the same row.
    if (t.value(0, "codice_soggetto_destinazione").isNull() || t.value(0, "seriale_indirizzo_destinazione").isNull()) {
        RowSet indirizzi = indirizziSoggetto(db, t.at(0, "codice_soggetto").asString());
        if (indirizzi.isEmpty()) throw EKvaValidation("Errore: inserire l'indirizzo di destinazione del cliente");
        t.setValue(0, "codice_soggetto_destinazione", indirizzi.value(0, "codice_soggetto"));
        t.setValue(0, "seriale_indirizzo_destinazione", indirizzi.value(0, "seriale_indirizzi"));
    }
    QString descrizione = t.at(0, "descrizione").asString();
    // Placeholders need an angle bracket, and in rich text the markup brings one. The header is
    // written just when the text has changed, so that an unchanged order is not marked as
    // modified.
    if (descrizione.contains(QLatin1Char('<'))) {
        t.setCursore(0);
        ordiniSostituisciSegnaposto(descrizione, t);
        if (descrizione != t.at(0, "descrizione").asString()) t.setValue(0, "descrizione", descrizione);
    }
    // Drawn outside the unit of work: a save that fails later keeps the
    // number in the header and uses it on the retry.
    if (gestione::eProvvisoria(d.id())) assegnaNumeroOrdine(db, d);
    QString testoNote = t.at(0, "note").asString();
    // The on-delivery sentence alone is added to the notes' text: formatted
    // notes are read as plain text first, so the sentence is not lost in markup.
    if (c.pannelloQac && !c.pannelloAcconto && ordiniTestoRicco(testoNote))
        testoNote = ordiniTestoSemplice(db, testoNote);
    // Worked out from the same total the conditions were checked against. As with the description,
    // an unchanged text is not written back.
    const QString note = noteCondizioni(testoNote, c, totale);
    if (note != t.at(0, "note").asString()) t.setValue(0, "note", note);
    // The writes already turn NULL into 0; this makes the copy hold what will be stored.
    for (const char* campo : {"acconto_percentuale", "acconto_valore", "qac_percentuale", "qac_valore"})
        if (t.value(0, campo).isNull()) t.setValue(0, campo, QVariant::fromValue(Decimal()));
}

namespace {

using ChiaveOfferta = QPair<int, int>;   // id_offerta, revisione_offerta

// The offer revisions the copy's lines take (with an article, as the marks
// go) and those `prima` held, each once, in the order of their key.
QList<ChiaveOfferta> offerteCoinvolte(const RowSet& righe, const RowSet& prima) {
    QList<ChiaveOfferta> offerte;
    auto aggiungi = [&offerte](const RowSet& r, int i) {
        if (r.value(i, "id_offerta").isNull() || r.value(i, "revisione_offerta").isNull()) return;
        const ChiaveOfferta k{r.at(i, "id_offerta").asInteger(), r.at(i, "revisione_offerta").asInteger()};
        if (!offerte.contains(k)) offerte << k;
    };
    for (int i = 0; i < righe.rowCount(); ++i)
        if (!righe.at(i, "codice_articolo").asString().isEmpty()) aggiungi(righe, i);
    for (int i = 0; i < prima.rowCount(); ++i) aggiungi(prima, i);
    std::sort(offerte.begin(), offerte.end());
    return offerte;
}

// The headers of the offer revisions an order takes lines from, in one
// statement in the order of their key: after the order's own header, as the
// order of locks wants, and before the order's lines are written, so an
// offer's save (which renumbers its rows and the order lines pointing at
// them) and the order's save follow one another. Their versions are read
// again afterwards (the header's row version, as TipoOffertaCliente declares).
QMap<ChiaveOfferta, QVariant> bloccaOfferte(Connection& db, const QList<ChiaveOfferta>& offerte) {
    QMap<ChiaveOfferta, QVariant> versioni;
    if (offerte.isEmpty()) return versioni;
    QVariantList id, revisione;
    for (const ChiaveOfferta& k : offerte) {
        id << k.first;
        revisione << k.second;
    }
    const Params p{{"offerte", id}, {"revisioni", revisione}};
    // The lock and the reading of the versions are two statements on purpose. The first may wait
    // for another save, and the second then sees what that save committed.
    db.query("SELECT 1 FROM offerte_clienti WHERE (id_offerta, revisione_offerta) IN"
             " (SELECT * FROM unnest(CAST(:offerte AS integer[]), CAST(:revisioni AS integer[])))"
             " ORDER BY id_offerta, revisione_offerta FOR UPDATE",
             p);
    const RowSet lette = db.query(SqlDinamico(QStringLiteral("SELECT o.id_offerta, o.revisione_offerta, %1"
                                  "  FROM offerte_clienti o WHERE (id_offerta, revisione_offerta) IN"
                                  " (SELECT * FROM unnest(CAST(:offerte AS integer[]), CAST(:revisioni AS integer[])))")
                                      .arg(offerte::TipoOffertaCliente.colonnaVersione("o"))),
                                  p);
    // An offer revision deleted meanwhile gives no row and so no entry in the map, which
    // richiediOfferteInvariate takes as changed.
    for (int i = 0; i < lette.rowCount(); ++i)
        versioni.insert({lette.at(i, "id_offerta").asInteger(), lette.at(i, "revisione_offerta").asInteger()},
                        lette.value(i, "versione"));
    return versioni;
}

// Lines not stored yet point at the offer's line numbers as they were when
// they were taken: the offer must be as it was then.
void richiediOfferteInvariate(const DatiOrdine& d, const QMap<ChiaveOfferta, QVariant>& versioni) {
    // Goes through the offers taken since the last read and checks those that still have unsaved
    // lines here. If the user has removed these lines again, a change to the offer does not matter
    // and the save goes on.
    for (auto it = d.versioniOfferte.cbegin(); it != d.versioniOfferte.cend(); ++it) {
        bool conRigheNuove = false;
        for (int i = 0; i < d.righe.rowCount() && !conRigheNuove; ++i)
            conRigheNuove = d.righe.stato(i) == RowSet::Stato::Inserita &&
                            valori::uguali(d.righe.value(i, "id_offerta"), it.key().first) &&
                            valori::uguali(d.righe.value(i, "revisione_offerta"), it.key().second);
        if (!conRigheNuove) continue;
        // A missing entry means that the offer revision is gone. It is refused with the same
        // message as a changed one.
        if (!versioni.contains(it.key()) || !valori::uguali(versioni.value(it.key()), it.value()))
            throw EKvaValidation(messaggioOffertaModificata(it.key().first, it.key().second));
    }
}

// The first part of the save, with the order's header already held by its
// kind's guard: the offer links its stored lines hold read under that lock,
// then the offers' headers locked; an offer's save that committed meanwhile
// may have renumbered the order's lines, so the order's version is compared
// once more.
gestione::ParteSalvataggio parteBloccoOfferte(DatiOrdine& d, std::shared_ptr<RowSet> prima) {
    // The part keeps a pointer to the order's data, which must outlive the save. prima is shared
    // with parteRigheOfferta: it is filled here, before the lines are written, and read there
    // afterwards.
    DatiOrdine* dati = &d;
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("blocco_offerte");
    p.scrivi = [dati, prima](UnitOfWork& uow, gestione::ChiaviRecord& k) {
        Connection& db = uow.db();
        const QVariant id = k.value("id_ordine_cliente");
        // Told by the state of the header row and not by the key, since a new order already has
        // its final number at this point.
        const bool memorizzato = !dati->testata.isEmpty() && dati->testata.stato(0) != RowSet::Stato::Inserita;
        *prima = RowSet();
        // The standard view writes the header alone: no line, no offer.
        if (!dati->vistaDettagli) return;
        // What the order held must be read now: once the lines are written, a deleted line no
        // longer shows which offer line it had.
        if (memorizzato) *prima = legamiOfferta(db, id);
        const QList<ChiaveOfferta> offerte = offerteCoinvolte(dati->righe, *prima);
        if (offerte.isEmpty()) return;
        richiediOfferteInvariate(*dati, bloccaOfferte(db, offerte));
        // Compared after the offers are locked, so no save of those offers can still renumber the
        // order's lines. A difference stops the save before the copy overwrites them.
        if (memorizzato && !dati->versione.isNull() && !valori::uguali(leggiVersione(db, id), dati->versione))
            throw ERecordModificato();
    };
    return p;
}

// The last part: the version of what was just written, kept in the copy
// after the commit.
gestione::ParteSalvataggio parteVersioneOrdine(DatiOrdine& d) {
    // The version read during the transaction waits in a shared variable and reaches the copy in
    // conferma. If the save is rolled back, the copy keeps the old version and can be tried again.
    DatiOrdine* dati = &d;
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("versione_ordine");
    auto scritta = std::make_shared<QVariant>();
    p.scrivi = [scritta](UnitOfWork& uow, gestione::ChiaviRecord& k) {
        *scritta = leggiVersione(uow.db(), k.value("id_ordine_cliente"));
    };
    p.conferma = [dati, scritta] {
        dati->versione = *scritta;
        // The lines taken from offers are stored now, so their offers need no further comparison.
        dati->versioniOfferte.clear();
    };
    return p;
}

}  // namespace

// The order of the parts matters: offers are locked first, the header exists before its lines, the
// offer lines are marked from the lines just stored, and the version is read when all is written.
void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiOrdine& d) {
    DatiOrdine* dati = &d;
    auto offertePrima = std::make_shared<RowSet>();
    s.aggiungi(parteBloccoOfferte(d, offertePrima));
    s.aggiungi(gestione::parteRowSet("testata", &d.testata, sqlTestata()));
    // The standard view shows grouped lines: they are never written.
    gestione::ParteSalvataggio righe = gestione::parteRowSet("righe", &d.righe, sqlRighe());
    // The original function is copied before the member is replaced. Calling righe.scrivi from
    // inside the new one would make it call itself.
    auto scriviRighe = righe.scrivi;
    righe.scrivi = [dati, scriviRighe](UnitOfWork& uow, gestione::ChiaviRecord& k) {
        if (dati->vistaDettagli) scriviRighe(uow, k);
    };
    // Grouped rows must not count as changes either, since they are not written.
    righe.modificata = [dati] { return dati->vistaDettagli && dati->righe.hasPendingUpdates(); };
    s.aggiungi(righe);
    s.aggiungi(parteRigheOfferta(d, offertePrima));
    s.aggiungi(gestione::parteRowSet("attributi", &d.attributi, sqlAttributi()));
    // No part writes the DDT rows that fulfil the lines: a stored DDT row
    // changes only through its DDT (its quantity goes with its stock
    // movement; the invoice takes its price from the order line).
    s.aggiungi(parteVersioneOrdine(d));
    // The first function gives the key the order has, the second draws a number inside the unit of
    // work. After preparaSalvataggio the key is already final.
    s.impostaChiave(
        "id_ordine_cliente", [dati] { return dati->id(); },
        [dati](UnitOfWork& uow) { return assegnaNumeroOrdine(uow.db(), *dati); });
}

// Writes without checking: preparaSalvataggio must have run on the same copy. The order is already
// locked by the caller, which owns the unit of work.
QVariant scrivi(const DocumentoBloccato& ordine, DatiOrdine& d) {
    gestione::SalvataggioGestione s;
    impostaSalvataggio(s, d);
    return s.scrivi(ordine.uow());
}

// The whole save for callers without a window: check, complete, then write under the guard of the
// order's kind, which receives the version read with the copy.
QVariant salva(Connection& db, DatiOrdine& d, const Condizioni& c) {
    preparaSalvataggio(db, d, c);
    const auto scriviOrdine = [&d](const DocumentoBloccato& ordine) { return scrivi(ordine, d); };
    // Worked out from the row state after preparaSalvataggio has given a new order its number. The
    // key alone would no longer tell new from stored.
    const bool memorizzato = !d.testata.isEmpty() && d.testata.stato(0) != RowSet::Stato::Inserita;
    return TipoOrdineCliente.salvaCopia(db, memorizzato, d.id(), d.versione, scriviOrdine);
}

// ---- deleting ---------------------------------------------------------------------

bool haLegamiPianificazione(Connection& db, const QVariant& idOrdine) {
    // elimina removes these links without asking, so a caller that wants to warn about planning
    // must test this first.
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM legami_pianificazione WHERE id_ordine_cliente = :id)",
                           {{"id", idOrdine}});
}

// Expects the order already locked. The offer headers are locked next, as in the save, and rows
// that refer to the order go before the order itself.
void elimina(const DocumentoBloccato& documento) {
    Connection& db = documento.db();
    const QVariant idOrdine = documento.id();
    const Params id{{"id", idOrdine}};
    bloccaOfferte(db, offerteCoinvolte(RowSet(), legamiOfferta(db, idOrdine)));
    // The offer lines this order took, by offer, revision and offer line,
    // unless a line of another order holds them too.
    db.exec("UPDATE offerte_clienti_righe o SET trasformata_in_ordine = false"
            "  FROM (SELECT DISTINCT r.id_offerta, r.revisione_offerta, r.riga_offerta FROM ordini_clienti_righe r"
            "         WHERE r.id_ordine_cliente = :id AND r.id_offerta IS NOT NULL"
            "           AND r.codice_articolo IS NOT NULL) t"
            " WHERE o.id_offerta = t.id_offerta AND o.revisione_offerta = t.revisione_offerta"
            "   AND o.numero_riga = t.riga_offerta AND o.trasformata_in_ordine"
            "   AND NOT EXISTS (SELECT 1 FROM ordini_clienti_righe x WHERE x.id_offerta = t.id_offerta"
            "       AND x.revisione_offerta = t.revisione_offerta AND x.riga_offerta = t.riga_offerta"
            "       AND x.codice_articolo IS NOT NULL AND x.id_ordine_cliente <> :id)",
            id);
    db.exec("DELETE FROM legami_pianificazione WHERE id_ordine_cliente = :id", id);
    db.exec("DELETE FROM picking_list_righe WHERE id_ordine_cliente = :id", id);
    db.exec("DELETE FROM ordini_clienti_righe_attributi_valori WHERE id_ordine_cliente = :id", id);
    db.exec("DELETE FROM ordini_clienti_righe WHERE id_ordine_cliente = :id", id);
    db.exec("DELETE FROM ordini_clienti WHERE id_ordine_cliente = :id", id);
}

// ---- offers taken into the order -------------------------------------------------

FrammentoSql condizioneOfferteAperte(const QString& codiceSoggetto) {
    // Shows an offer by its latest revision and just while that revision has a line not yet turned
    // into an order. The tables are named without an alias, so the surrounding query must use
    // offerte_clienti as it is. An empty customer code sets no limit on the customer.
    FrammentoSql c(
        "offerte_clienti.revisione_offerta = (SELECT max(x.revisione_offerta) FROM offerte_clienti x"
        " WHERE x.id_offerta = offerte_clienti.id_offerta)"
        " AND EXISTS (SELECT 1 FROM offerte_clienti_righe n WHERE n.id_offerta = offerte_clienti.id_offerta"
        " AND n.revisione_offerta = offerte_clienti.revisione_offerta AND NOT n.trasformata_in_ordine)");
    if (codiceSoggetto.isEmpty()) return c;
    return c + " AND offerte_clienti.codice_soggetto = " + FrammentoSql::valore(codiceSoggetto);
}

// Looks at the lines in memory, so an offer taken in but not yet saved is found as well. The
// revision is not compared.
bool offertaPresente(const RowSet& righe, const QVariant& idOfferta) {
    for (int i = 0; i < righe.rowCount(); ++i)
        if (valori::uguali(righe.value(i, "id_offerta"), idOfferta)) return true;
    return false;
}

// Takes the lines still free from the latest revision of an offer. The order must have no customer
// or the same one as the offer; a different one gives an error before any line is added. Nothing
// is marked in the offer until the save.
EsitoOfferta aggiungiRigheOfferta(Connection& db, DatiOrdine& d, const QVariant& idOfferta, const QDateTime& adesso,
                                  const QStringList& termini, const QStringList& modalita) {
    EsitoOfferta esito;
    // The offer's version is read with its header, before its lines: the
    // save asks that the offer is still as it was (its lines keep their numbers).
    RowSet offerta = db.query(SqlDinamico(QStringLiteral(
        "SELECT o.id_offerta, o.revisione_offerta, o.codice_soggetto, c.nome_soggetto,"
        "       c.codice_termine_pagamento, c.codice_modalita_pagamento,"
        "       %1"
        "  FROM offerte_clienti o LEFT JOIN clienti_fornitori c USING (codice_soggetto)"
        " WHERE o.id_offerta = :id ORDER BY o.revisione_offerta DESC LIMIT 1")
            .arg(offerte::TipoOffertaCliente.colonnaVersione("o"))),
                              {{"id", idOfferta}});
    if (offerta.isEmpty() || d.testata.isEmpty()) return esito;
    RowSet& t = d.testata;
    const QString cliente = offerta.at(0, "codice_soggetto").asString();
    // An order without a customer adopts the offer's. This comes before the lines are added,
    // because they start from the discounts of the customer set here.
    if (t.at(0, "codice_soggetto").asString().isEmpty()) {
        t.setValue(0, "codice_soggetto", cliente);
        t.setValue(0, "nome_soggetto", offerta.value(0, "nome_soggetto"));
        t.setValue(0, "termini_pagamento",
                   ordiniDallaLista(offerta.at(0, "codice_termine_pagamento").asString(), termini));
        t.setValue(0, "modalita_pagamento",
                   ordiniDallaLista(offerta.at(0, "codice_modalita_pagamento").asString(), modalita));
        d.ScontiCliente = scontiCliente(db, cliente);
        esito.clienteRilevato = true;
    } else if (t.at(0, "codice_soggetto").asString() != cliente) {
        esito.errore = MessaggioOffertaAltroSoggetto;
        return esito;
    }
    RowSet righe = db.query("SELECT numero_riga, codice_articolo, revisione_articolo, descrizione_riga,"
                            "       codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2, sconto_3,"
                            "       sconto_4"
                            "  FROM offerte_clienti_righe"
                            " WHERE id_offerta = :id AND revisione_offerta = :revisione AND NOT trasformata_in_ordine"
                            " ORDER BY numero_riga",
                            {{"id", idOfferta}, {"revisione", offerta.value(0, "revisione_offerta")}});
    const ChiaveOfferta chiave{offerta.at(0, "id_offerta").asInteger(), offerta.at(0, "revisione_offerta").asInteger()};
    // The first version read is kept. Were it replaced when the same offer is taken again, a
    // change made between the two readings would go unnoticed for the earlier lines.
    if (!righe.isEmpty() && !d.versioniOfferte.contains(chiave))
        d.versioniOfferte.insert(chiave, offerta.value(0, "versione"));
    for (int i = 0; i < righe.rowCount(); ++i) {
        const int r = nuovaRiga(d, adesso);
        // The offer's values replace those nuovaRiga has proposed, discounts included. A NULL
        // discount is turned into zero by postaRiga.
        for (const char* c : {"prezzo_unitario", "sconto_1", "sconto_2", "sconto_3", "sconto_4", "codice_articolo",
                              "revisione_articolo", "quantita", "descrizione_riga", "codice_unita_misura"})
            d.righe.setValue(r, c, righe.value(i, c));
        d.righe.setValue(r, "id_offerta", offerta.value(0, "id_offerta"));
        d.righe.setValue(r, "revisione_offerta", offerta.value(0, "revisione_offerta"));
        // The line gets a number of its own in the order, and riga_offerta keeps the number in the
        // offer. With offer and revision it forms the link that the save locks, checks and marks.
        d.righe.setValue(r, "riga_offerta", righe.value(i, "numero_riga"));
        postaRiga(d, r);
        ++esito.aggiunte;
    }
    return esito;
}

// Reads stored lines and not the copy. Lines without an article are left out here and in the
// statements that mark the offer lines, so that both speak of the same links.
RowSet legamiOfferta(Connection& db, const QVariant& idOrdine) {
    return db.query("SELECT DISTINCT id_offerta, revisione_offerta, riga_offerta FROM ordini_clienti_righe"
                    " WHERE id_ordine_cliente = :id AND id_offerta IS NOT NULL AND codice_articolo IS NOT NULL",
                    {{"id", idOrdine}});
}

// arg() with several texts replaces all the places in one pass, so a percent sign inside a value
// is not taken for another place.
QString messaggioRigaOffertaTrasformata(const QVariant& riga, const QVariant& offerta, const QVariant& revisione) {
    return QStringLiteral("Errore: la riga %1 dell'offerta %2 rev. %3 è già stata trasformata in un altro ordine")
        .arg(Campo(riga).asString(), Campo(offerta).asString(), Campo(revisione).asString());
}

QString messaggioRigaOffertaMancante(const QVariant& riga, const QVariant& offerta, const QVariant& revisione) {
    return QStringLiteral("Errore: la riga %1 dell'offerta %2 rev. %3 non esiste più")
        .arg(Campo(riga).asString(), Campo(offerta).asString(), Campo(revisione).asString());
}

QString messaggioOffertaModificata(const QVariant& offerta, const QVariant& revisione) {
    return QStringLiteral("Errore: l'offerta %1 rev. %2 è stata modificata da un altro utente dopo l'inserimento"
                          " delle sue righe nell'ordine: annullare le modifiche e inserirle di nuovo")
        .arg(Campo(offerta).asString(), Campo(revisione).asString());
}

gestione::ParteSalvataggio parteRigheOfferta(DatiOrdine& d, std::shared_ptr<RowSet> prima) {
    DatiOrdine* dati = &d;
    gestione::ParteSalvataggio p;
    p.nome = QStringLiteral("righe_offerta");
    p.modificata = [dati] { return dati->vistaDettagli && dati->righe.hasPendingUpdates(); };
    p.scrivi = [dati, prima](UnitOfWork& uow, gestione::ChiaviRecord& k) {
        if (!dati->vistaDettagli) return;
        Connection& db = uow.db();
        // Three parallel lists, unnested into a table of links in the statements below. For a new
        // order they are empty, and then all its links count as newly taken.
        QVariantList offerte, revisioni, righe;
        for (int i = 0; i < prima->rowCount(); ++i) {
            offerte << prima->value(i, "id_offerta");
            revisioni << prima->value(i, "revisione_offerta");
            righe << prima->value(i, "riga_offerta");
        }
        const Params chiavi{{"id", k.value("id_ordine_cliente")},
                            {"offerte", offerte},
                            {"revisioni", revisioni},
                            {"righe", righe}};
        // The offer lines the order holds now and held before, locked before
        // they are read: another order's save of the same lines waits here
        // and then finds them taken.
        db.query("SELECT 1 FROM offerte_clienti_righe o"
                 " WHERE (o.id_offerta, o.revisione_offerta, o.numero_riga) IN"
                 "       (SELECT r.id_offerta, r.revisione_offerta, r.riga_offerta FROM ordini_clienti_righe r"
                 "         WHERE r.id_ordine_cliente = :id AND r.id_offerta IS NOT NULL"
                 "           AND r.codice_articolo IS NOT NULL"
                 "        UNION SELECT * FROM unnest(CAST(:offerte AS integer[]), CAST(:revisioni AS integer[]),"
                 "                                   CAST(:righe AS integer[])))"
                 " ORDER BY o.id_offerta, o.revisione_offerta, o.numero_riga FOR UPDATE",
                 chiavi);
        // Read again in a statement of its own, which sees what the save it
        // waited for committed. Only the lines this save takes anew are
        // asked: what the order held before stays its own.
        const RowSet rifiutata = db.query(
            "SELECT n.id_offerta, n.revisione_offerta, n.riga_offerta, o.numero_riga IS NULL AS mancante"
            "  FROM (SELECT r.id_offerta, r.revisione_offerta, r.riga_offerta FROM ordini_clienti_righe r"
            "         WHERE r.id_ordine_cliente = :id AND r.id_offerta IS NOT NULL AND r.codice_articolo IS NOT NULL"
            "        EXCEPT SELECT * FROM unnest(CAST(:offerte AS integer[]), CAST(:revisioni AS integer[]),"
            "                                    CAST(:righe AS integer[]))) n"
            "  LEFT JOIN offerte_clienti_righe o ON o.id_offerta = n.id_offerta"
            "       AND o.revisione_offerta = n.revisione_offerta AND o.numero_riga = n.riga_offerta"
            " WHERE o.numero_riga IS NULL OR o.trasformata_in_ordine"
            "    OR EXISTS (SELECT 1 FROM ordini_clienti_righe x WHERE x.id_offerta = n.id_offerta"
            "        AND x.revisione_offerta = n.revisione_offerta AND x.riga_offerta = n.riga_offerta"
            "        AND x.codice_articolo IS NOT NULL AND x.id_ordine_cliente <> :id)"
            " ORDER BY n.id_offerta, n.revisione_offerta, n.riga_offerta LIMIT 1",
            chiavi);
        // One refused line is enough to stop the save, and the statement returns the first in
        // order of key. The exception comes before any mark is changed, and the message tells a
        // line that no longer exists from one already taken.
        if (!rifiutata.isEmpty()) {
            const QVariant riga = rifiutata.value(0, "riga_offerta"), offerta = rifiutata.value(0, "id_offerta"),
                           revisione = rifiutata.value(0, "revisione_offerta");
            throw EKvaValidation(rifiutata.at(0, "mancante").asBoolean()
                                     ? messaggioRigaOffertaMancante(riga, offerta, revisione)
                                     : messaggioRigaOffertaTrasformata(riga, offerta, revisione));
        }
        // Lines already marked are left out, so they are not written again and their rows do not
        // change for nothing.
        db.exec("UPDATE offerte_clienti_righe o SET trasformata_in_ordine = true FROM ordini_clienti_righe r"
                " WHERE r.id_ordine_cliente = :id AND r.id_offerta IS NOT NULL AND r.codice_articolo IS NOT NULL"
                "   AND o.id_offerta = r.id_offerta AND o.revisione_offerta = r.revisione_offerta"
                "   AND o.numero_riga = r.riga_offerta AND NOT o.trasformata_in_ordine",
                chiavi);
        // Without earlier links there is nothing to give back.
        if (prima->isEmpty()) return;
        // A line deleted from the order gives its offer line back, unless another order line holds it.
        db.exec("UPDATE offerte_clienti_righe o SET trasformata_in_ordine = false"
                "  FROM unnest(CAST(:offerte AS integer[]), CAST(:revisioni AS integer[]),"
                "              CAST(:righe AS integer[])) AS t(id_offerta, revisione_offerta, riga_offerta)"
                " WHERE o.id_offerta = t.id_offerta AND o.revisione_offerta = t.revisione_offerta"
                "   AND o.numero_riga = t.riga_offerta AND o.trasformata_in_ordine"
                "   AND NOT EXISTS (SELECT 1 FROM ordini_clienti_righe r WHERE r.id_offerta = t.id_offerta"
                "       AND r.revisione_offerta = t.revisione_offerta AND r.riga_offerta = t.riga_offerta"
                "       AND r.codice_articolo IS NOT NULL)",
                chiavi);
    };
    return p;
}

// ---- line attributes --------------------------------------------------------------

bool gestioneAttributi(Connection& db) {
    // The setting counts as on for "true" in any case or for "1", blanks around it aside. Anything
    // else, a missing value included, is off.
    const QString v =
        KvaDBUtils::GetValoreConfigurazione(db, "GESTIONE ATTRIBUTI", "ORDINI CLIENTI", "ATTRIBUTI").trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

namespace {

// Gives the position of a value in the copy by line reference and attribute code, or -1. The
// position is good until a row is added to or removed from the attributes.
int ordiniValoreAttributo(const DatiOrdine& d, const QVariant& rifRiga, const QVariant& codice) {
    for (int a = 0; a < d.attributi.rowCount(); ++a)
        if (valori::uguali(d.attributi.value(a, "rif_riga"), rifRiga) &&
            d.attributi.at(a, "codice_attributo").asString() == Campo(codice).asString())
            return a;
    return -1;
}

// A line not yet posted has no reference, and 0 takes its place. postaRiga later changes the 0 of
// its attributes into the real number.
QVariant ordiniRifRiga(const DatiOrdine& d, int riga) {
    const QVariant rif = d.righe.value(riga, "rif_riga");
    return rif.isNull() ? QVariant(0) : rif;
}

}  // namespace

// Lists the attributes that the article's category asks for in a customer order, each with the
// value held in the copy. The list comes from the database and the values from memory, so unsaved
// entries are shown.
RowSet attributiRiga(Connection& db, const DatiOrdine& d, int riga) {
    RowSet elenco = db.query(
        "SELECT a.codice_attributo, a.descrizione_attributo, coalesce(a.numerico, false) AS numerico,"
        "       a.codice_unita_misura, coalesce(x.obbligatorio, false) AS obbligatorio,"
        "       NULL::text AS valore_attributo"
        "  FROM articoli ar"
        "  JOIN attributi_x_categorie_articoli x ON x.codice_categoria_articolo = ar.codice_categoria_articolo"
        "  JOIN attributi_articoli a ON a.codice_attributo = x.codice_attributo"
        " WHERE ar.codice_articolo = :articolo AND coalesce(x.richiesta_in_ordine_cliente, false)"
        " ORDER BY a.codice_attributo",
        {{"articolo", d.righe.at(riga, "codice_articolo").asString()}});
    const QVariant rif = ordiniRifRiga(d, riga);
    for (int i = 0; i < elenco.rowCount(); ++i) {
        const int a = ordiniValoreAttributo(d, rif, elenco.value(i, "codice_attributo"));
        if (a >= 0) elenco.setValue(i, "valore_attributo", d.attributi.value(a, "valore_attributo"));
    }
    // Filling in the values marks the rows as changed. Committing clears that, so later changes in
    // the list are those made after this point.
    elenco.commitUpdates();
    return elenco;
}

// Takes the edited list back into the copy and returns the text shown on the line. Nothing is
// written to the database until the save.
QString confermaAttributi(DatiOrdine& d, int riga, const RowSet& elenco) {
    const QVariant rif = ordiniRifRiga(d, riga);
    QStringList coppie;
    for (int i = 0; i < elenco.rowCount(); ++i) {
        const QVariant codice = elenco.value(i, "codice_attributo");
        const QString valore = elenco.at(i, "valore_attributo").asString();
        int a = ordiniValoreAttributo(d, rif, codice);
        // An empty optional value is removed, while an empty mandatory one is kept and appears in
        // the text with nothing after the equals sign.
        if (valore.isEmpty() && !elenco.at(i, "obbligatorio").asBoolean()) {
            // Kept, the value would come back in the line's text at the next reading.
            if (a >= 0) d.attributi.deleteRow(a);
            continue;
        }
        // A new row gets its code here, an existing one already has it. The order id is set again
        // on both, since it may have changed from provisional to final after the row was made.
        if (a < 0) {
            a = d.attributi.appendRow();
            d.attributi.setValue(a, "codice_attributo", codice);
        }
        d.attributi.setValue(a, "id_ordine_cliente", d.id());
        d.attributi.setValue(a, "rif_riga", rif);
        d.attributi.setValue(a, "valore_attributo", valore);
        coppie << Campo(codice).asString() + "=" + valore;
    }
    // Two attributes, A with 5 and B with 7, give "A=5" and "B=7" on separate lines. The text goes
    // into the line so that the grid shows it without another read; sqlRighe does not store that
    // column.
    const QString testo = coppie.join(QStringLiteral("\r\n"));
    d.righe.setValue(riga, "attributi_riga", testo);
    return testo;
}

}  // namespace ordini
