/*
 * Turns one receipt step into stock movements, with the reads, checks and lot writes it needs.
 * InserisciArticolo is the centre: it locks and reads the note, converts the quantity to stock
 * units, finds the traceability kind, obtains a lot, writes the movements under one group, prints
 * the label if asked and marks the note's intake type. The step's data travels in PassoIngresso,
 * and the functions keep nothing between calls. None of them opens a unit of work: the caller must
 * hold one around the writing functions, so that locks and writes end together.
 */
#include "purchasing/ingresso_materiali/IngressoMateriali.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "stock/Movimenti.h"
#include <QStringList>

namespace ingresso_materiali {

namespace {

// Quantities of a receipt step: the four decimals of the note's quantities.
constexpr int ImScala = 4;

// Blank text becomes SQL null; other text is stored as it is, outer spaces included.
QVariant imTesto(const QString& s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s); }
QVariant imDecimale(const Decimal& d) { return QVariant::fromValue(d); }

void imTraccia(const QString& testo) {
    if (!MDPrincipale) return;
    // A log that cannot be written costs the trace, never the receipt.
    try {
        MDPrincipale->ScriviLog(0, QStringLiteral("TFormIngressoMaterialiDiretto"), QStringLiteral("InserisciArticolo"),
                                testo);
    } catch (const EKvaError&) {
    }
}

// The lot a step writes: new or merged, chosen, or the serial number's.
QVariant imLottoPasso(Connection& db, const PassoIngresso& passo, int tipo, const Decimal& quantita) {
    // The chosen id may arrive as text, so anything that does not read as a whole number is
    // refused. LottiNonTracciati makes a lot whatever nuovoLotto says; NonTracciato returns null
    // and its movements carry no lot.
    switch (tipo) {
    case Lotti: {
        if (passo.nuovoLotto) return CreaLotto(db, passo, quantita);
        bool ok = false;
        const int id = passo.idLottoScelto.toString().trimmed().toInt(&ok);
        if (!ok) throw EKvaValidation(LeggiDDT(db, passo.idDDT).cliente ? ErroreLottoCliente : ErroreLottoFornitore);
        return id;
    }
    case NumeriSerie:
        // The lot is found through the codice_commessa it shares with the serial number, taking
        // the lowest id when several match. Without a match the result is null and the step goes
        // on without a lot.
        return db.scalarValue("SELECT l.id_lotto_materiale FROM sn s"
                              "  JOIN lotti_materiale l ON l.codice_commessa = s.codice_commessa"
                              " WHERE s.codice_articolo = :articolo AND s.sn = :sn"
                              " ORDER BY l.id_lotto_materiale LIMIT 1",
                              {{"articolo", passo.codiceArticolo}, {"sn", passo.sn.toInt()}});
    case LottiNonTracciati:
        return CreaLotto(db, passo, quantita);
    default:
        return {};
    }
}

}  // namespace

QString ErroreSNInGiacenza(const QString& codiceArticolo, int sn) {
    return QStringLiteral("Attenzione: il numero di serie %1 dell'articolo %2 è già in giacenza")
        .arg(sn)
        .arg(codiceArticolo);
}

QString ErroreSNNelDDT(const QString& codiceArticolo, int sn) {
    return QStringLiteral("Attenzione: il numero di serie %1 dell'articolo %2 è già stato ingressato in questo DdT")
        .arg(sn)
        .arg(codiceArticolo);
}

QString DomandaDestinazioneDiversa(const QString& standard, const QString& attuale) {
    return QStringLiteral("Articolo con Destinazione diversa dalla standard\r\nStandard = ") + standard +
           " - Attuale = " + attuale + "\n\r" + "Continuare lo stesso?";
}

// ---- traceability -------------------------------------------------------------------------

int TipoTracciabilita(Connection& db, const QString& codiceArticolo) {
    // The one-row subquery x with its left joins returns a row even for an unknown article, so
    // at(0) can be read without a test for emptiness. Such an article counts as NonTracciato
    // unless the setting applies.
    const RowSet r = db.query(
        "SELECT coalesce((SELECT c.value = 'true' FROM sys_config_kanvatra c"
        "                  WHERE c.categoria = 'DDT INGRESSO' AND c.key = 'Lotti_non_tracciabili' LIMIT 1), false)"
        "         AS non_tracciati,"
        "       coalesce(a.tracciabile AND k.codice_classe_articolo IS NOT NULL, false) AS tracciabile,"
        "       coalesce(k.genera_sn, false) AS genera_sn"
        "  FROM (SELECT 1) x"
        "  LEFT JOIN articoli a ON a.codice_articolo = :articolo"
        "  LEFT JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo",
        {{"articolo", codiceArticolo}});
    // The order matters: the setting covers all articles and wins over the article's own data. A
    // traceable article without a class counts as not traceable; with one, genera_sn chooses
    // between serial numbers and lots.
    if (r.at(0, "non_tracciati").asBoolean()) return LottiNonTracciati;
    if (!r.at(0, "tracciabile").asBoolean()) return NonTracciato;
    return r.at(0, "genera_sn").asBoolean() ? NumeriSerie : Lotti;
}

// Only the exact value "1" switches it on. CreaLotto does not read this setting; it follows the
// flag in the step.
bool RaggruppaLottiFornitore(Connection& db) {
    return db.scalar<QString>("SELECT value FROM sys_config_kanvatra WHERE categoria = 'Ingresso Materiali'"
                              " AND sub_categoria = '*' AND key = 'RaggruppaLottiFornitore' LIMIT 1") == "1";
}

// ---- the delivery note and its line -------------------------------------------------------

DDT LeggiDDT(Connection& db, int idDDT) {
    // Only the confirmation writes both rows and intake-area movements on a
    // direct receipt: the window that opens it requires a note without rows.
    const RowSet r = db.query(
        "SELECT d.id_ddt_ingresso, d.codice_bolla, d.data_ricevimento, d.codice_soggetto,"
        "       d.codice_causale, coalesce(d.tipo_ingresso_materiali, 0) AS tipo,"
        "       coalesce(c.attivo_passivo = 'A', false) AS cliente, coalesce(d.bolla_chiusa, false) AS chiusa,"
        "       d.tipo_ingresso_materiali = 3"
        "       AND EXISTS (SELECT 1 FROM ddt_ingresso_righe r WHERE r.id_ddt_ingresso = d.id_ddt_ingresso)"
        "       AND EXISTS (SELECT 1 FROM movimenti_magazzino m"
        "                    WHERE m.id_ddt_ingresso = d.id_ddt_ingresso AND m.codice_magazzino = :area)"
        "         AS confermata"
        "  FROM ddt_ingresso d LEFT JOIN causali c ON c.codice_causale = d.codice_causale"
        " WHERE d.id_ddt_ingresso = :id",
        {{"id", idDDT}, {"area", ingresso_ddt::MagazzinoIngresso}});
    DDT d;
    if (r.isEmpty()) return d;
    d.idDDT = r.at(0, "id_ddt_ingresso").asInteger();
    d.codiceBolla = r.at(0, "codice_bolla").asString();
    // A null date leaves dataRicevimento invalid, which is what InserisciArticolo and
    // ConfermaIngresso test before they write. An unknown id has already returned a default DDT,
    // not an error.
    if (!r.at(0, "data_ricevimento").isNull()) d.dataRicevimento = r.at(0, "data_ricevimento").asDateTime();
    d.codiceSoggetto = r.at(0, "codice_soggetto").asString();
    d.codiceCausale = r.at(0, "codice_causale").asString();
    d.tipoIngressoMateriali = r.at(0, "tipo").asInteger();
    d.cliente = r.at(0, "cliente").asBoolean();
    d.chiusa = r.at(0, "chiusa").asBoolean();
    d.confermata = r.at(0, "confermata").asBoolean();
    return d;
}

// Call it with a unit of work open, so that the lock outlasts the check and covers the writes that
// follow. The returned DDT is the state under the lock; use it rather than one read earlier.
DDT BloccaDDTPerIngresso(Connection& db, int idDDT) {
    // A step writes on the note as its save does: refused on a closed note.
    ingresso_ddt::BloccaDDT(db, idDDT);
    // Read after the lock: a statement that waited for it still sees, in its
    // subqueries, what was there before the other station committed.
    const DDT ddt = LeggiDDT(db, idDDT);
    if (ddt.confermata) throw EKvaValidation(ErroreConfermaRipetuta);
    return ddt;
}

// True sorts before false in the descending order, so a row with the wanted revision comes first,
// then the article's lowest row number. With rows 1 (revision 1) and 3 (revision 2), asking for 2
// gives row 3 and asking for 5 gives row 1. A null revision counts as -1, the step's value for
// none. The constraint code is built only when the customer order has its flag set: order 120 with
// row number 3 gives 120/3.
RigaDDT RigaDDTArticolo(Connection& db, int idDDT, const QString& codiceArticolo, int revisione) {
    const RowSet r = db.query(
        "SELECT r.numero_riga, r.codice_articolo, r.revisione_articolo, coalesce(a.tracciabile, false) AS tracciabile,"
        "       r.id_ordine_fornitore, r.ordine_fornitore_numero_riga, r.id_ordine_cliente,"
        "       CASE WHEN coalesce(o.flag_vincolo_di_magazzino, false)"
        "            THEN r.id_ordine_cliente || '/' || coalesce(r.ordine_fornitore_numero_riga::text, '') END"
        "         AS vincolo"
        "  FROM ddt_ingresso_righe r"
        "  LEFT JOIN articoli a ON a.codice_articolo = r.codice_articolo"
        "  LEFT JOIN ordini_clienti o ON o.id_ordine_cliente = r.id_ordine_cliente"
        " WHERE r.id_ddt_ingresso = :id AND r.codice_articolo = :articolo"
        " ORDER BY coalesce(r.revisione_articolo, -1) = :revisione DESC, r.numero_riga LIMIT 1",
        {{"id", idDDT}, {"articolo", codiceArticolo}, {"revisione", revisione}});
    RigaDDT riga;
    if (r.isEmpty()) return riga;
    riga.presente = true;
    riga.codiceArticolo = r.at(0, "codice_articolo").asString();
    riga.revisione = r.value(0, "revisione_articolo");
    riga.tracciabile = r.at(0, "tracciabile").asBoolean();
    riga.idOrdineFornitore = r.value(0, "id_ordine_fornitore");
    riga.rigaOrdineFornitore = r.value(0, "ordine_fornitore_numero_riga");
    riga.idOrdineCliente = r.value(0, "id_ordine_cliente");
    riga.codiceVincoloDiMagazzino = r.value(0, "vincolo");
    riga.numeroRiga = r.value(0, "numero_riga");
    return riga;
}

// The lateral join computes the purchase unit once, for the output and for finding `divisibile`,
// which therefore describes the purchase unit, not the stock one. A null or zero caratteristica
// becomes 1, so multiplying by it leaves a quantity unchanged.
UnitaArticolo LeggiUnitaArticolo(Connection& db, const QString& codiceArticolo, const QString& codiceSoggetto) {
    const RowSet r = db.query(
        "SELECT a.codice_unita_misura, x.acquisto,"
        "       get_moltiplicatore_acquisto(a.codice_articolo, :soggetto) AS moltiplicatore,"
        "       coalesce(nullif(a.caratteristica, 0), 1) AS caratteristica, a.magazzino_destinazione,"
        "       coalesce(um.divisibile, false) AS divisibile,"
        "       coalesce(a.soggetto_a_controllo, false) AS soggetto_a_controllo"
        "  FROM articoli a"
        "  CROSS JOIN LATERAL (SELECT get_unita_misura_acquisto(a.codice_articolo, :soggetto) AS acquisto) x"
        "  LEFT JOIN unita_misura um ON um.codice_unita_misura = x.acquisto"
        " WHERE a.codice_articolo = :articolo",
        {{"articolo", codiceArticolo}, {"soggetto", codiceSoggetto}});
    UnitaArticolo u;
    if (r.isEmpty()) return u;
    u.unitaMisura = r.at(0, "codice_unita_misura").asString();
    u.unitaAcquisto = r.at(0, "acquisto").asString();
    // A missing multiplier becomes zero, which QuantitaMagazzino reads as no conversion.
    u.moltiplicatore = r.at(0, "moltiplicatore").isNull() ? Decimal() : r.at(0, "moltiplicatore").asDecimal();
    u.caratteristica = r.at(0, "caratteristica").asDecimal();
    u.magazzinoDestinazione = r.at(0, "magazzino_destinazione").asString();
    u.divisibile = r.at(0, "divisibile").asBoolean();
    u.soggettoAControllo = r.at(0, "soggetto_a_controllo").asBoolean();
    return u;
}

// Entered quantity times caratteristica gives purchase units, and dividing by the multiplier gives
// stock units: 12 × 2 = 24, and with a multiplier of 10 the result is 2.4. With equal units, or a
// multiplier of zero or less, the product comes back undivided and is not rounded to four
// decimals.
Decimal QuantitaMagazzino(const UnitaArticolo& unita, const Decimal& quantita, const Decimal& caratteristica) {
    const Decimal q = quantita * caratteristica;
    if (unita.unitaAcquisto == unita.unitaMisura || unita.moltiplicatore <= Decimal()) return q.normalized();
    return q.divide(unita.moltiplicatore, ImScala).normalized();
}

// The last part takes what is left, so the parts add up to the whole despite the rounding: 10 in 3
// gives 3.3333, 3.3333 and 3.3334. For this, the remainder must go down by the rounded part. A
// count of zero or less gives an empty list.
QList<Decimal> QuantitaColli(const Decimal& quantita, int colli) {
    QList<Decimal> parti;
    if (colli <= 0) return parti;
    const Decimal parte = quantita.divide(Decimal(colli), ImScala, Decimal::Rounding::HalfAwayFromZero);
    Decimal resto = quantita;
    for (int i = 1; i < colli; ++i) {
        parti << parte.normalized();
        resto -= parte;
    }
    parti << resto.normalized();
    return parti;
}

// A barcode is looked up within one supplier; if several articles match, the lowest article code
// is taken. The supplier's description is preferred, and the article's own fills in when that is
// empty.
ArticoloFornitore ArticoloDaBarcode(Connection& db, const QString& codiceSoggetto, const QString& barcode) {
    const RowSet r = db.query(
        "SELECT f.codice_articolo, f.codice_articolo_fornitore,"
        "       coalesce(nullif(f.descrizione_articolo_fornitore, ''), a.descrizione_articolo) AS descrizione,"
        "       f.codice_marca, a.magazzino_destinazione, coalesce(nullif(a.caratteristica, 0), 1) AS caratteristica"
        "  FROM articoli_x_fornitore f JOIN articoli a ON a.codice_articolo = f.codice_articolo"
        " WHERE f.codice_soggetto = :soggetto AND f.bar_code_fornitore = :barcode"
        " ORDER BY f.codice_articolo, f.codice_articolo_fornitore LIMIT 1",
        {{"soggetto", codiceSoggetto}, {"barcode", barcode}});
    ArticoloFornitore a;
    if (r.isEmpty()) return a;
    a.trovato = true;
    a.codiceArticolo = r.at(0, "codice_articolo").asString();
    a.codiceArticoloFornitore = r.at(0, "codice_articolo_fornitore").asString();
    a.descrizione = r.at(0, "descrizione").asString();
    a.codiceMarca = r.at(0, "codice_marca").asString();
    a.magazzinoDestinazione = r.at(0, "magazzino_destinazione").asString();
    a.caratteristica = r.at(0, "caratteristica").asDecimal();
    return a;
}

// ---- the receipt step ---------------------------------------------------------------------

void ControllaPasso(Connection& db, const PassoIngresso& passo) {
    // The first failing check decides the message. The method only reads, and InserisciArticolo
    // does not call it: of these checks, the step repeats only the ones on the serial number and
    // the chosen lot.
    if (passo.codiceArticolo.trimmed().isEmpty()) throw EKvaValidation(ErroreArticolo);
    if (passo.quantita == Decimal()) throw EKvaValidation(ErroreQuantita);
    if (passo.magazzino.trimmed().isEmpty()) throw EKvaValidation(ErroreMagazzino);
    // A negative revision means none was chosen. It is refused only when the article has rows in
    // distinta_base and its class has genera_distinta set.
    if (passo.revisione < 0 &&
        db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM distinta_base d"
                        "  JOIN articoli a ON a.codice_articolo = d.codice_articolo"
                        "  JOIN classi_articolo k ON k.codice_classe_articolo = a.codice_classe_articolo"
                        " WHERE d.codice_articolo = :articolo AND k.genera_distinta)",
                        {{"articolo", passo.codiceArticolo}}))
        throw EKvaValidation(ErroreRevisione);
    const int tipo = TipoTracciabilita(db, passo.codiceArticolo);
    if (tipo == NumeriSerie && passo.sn.toString().trimmed().isEmpty()) throw EKvaValidation(ErroreSN);
    if (tipo == Lotti && !passo.nuovoLotto && passo.idLottoScelto.toString().trimmed().isEmpty())
        throw EKvaValidation(LeggiDDT(db, passo.idDDT).cliente ? ErroreLottoCliente : ErroreLottoFornitore);
    for (const AttributoLotto& a : passo.attributi)
        if (a.valoreAttributo.trimmed().isEmpty()) throw EKvaValidation(ErroreAttributo + a.codiceAttributo);
    // A warehouse marked magazzino_non_conformi needs a non-conformity code, unless it is the
    // article's own destination. IS DISTINCT FROM counts a null destination as different, where a
    // plain <> would give null instead of true.
    if (passo.codiceNonConformita.trimmed().isEmpty() &&
        db.scalar<bool>("SELECT coalesce((SELECT m.magazzino_non_conformi FROM magazzini m"
                        "  WHERE m.codice_magazzino = :magazzino), false)"
                        " AND :magazzino IS DISTINCT FROM"
                        "  (SELECT a.magazzino_destinazione FROM articoli a WHERE a.codice_articolo = :articolo)",
                        {{"magazzino", passo.magazzino}, {"articolo", passo.codiceArticolo}}))
        throw EKvaValidation(ErroreCodiceNonConformita);
}

// With grouping on, a lot of the same article, note and supplier lot code grows instead of a new
// one being made: 10 plus 5 gives 15. Only the quantity changes then; expiry, brand and variants
// stay those of the step that created the lot. eliEliminaLotto counts on this sum when it takes a
// step back.
int CreaLotto(Connection& db, const PassoIngresso& passo, const Decimal& quantitaMagazzino) {
    if (passo.raggruppaLottiFornitore) {
        const QVariant esistente = db.scalarValue(
            "SELECT id_lotto_materiale FROM lotti_materiale"
            " WHERE codice_articolo = :articolo AND id_ddt_ingresso = :ddt"
            "   AND coalesce(codice_lotto_fornitore, '') = :lotto"
            " ORDER BY id_lotto_materiale LIMIT 1",
            {{"articolo", passo.codiceArticolo}, {"ddt", passo.idDDT}, {"lotto", passo.lottoFornitore}});
        if (!esistente.isNull()) {
            db.exec("UPDATE lotti_materiale SET quantita_lotto = coalesce(quantita_lotto, 0) + :q"
                    " WHERE id_lotto_materiale = :id",
                    {{"q", imDecimale(quantitaMagazzino)}, {"id", esistente}});
            return esistente.toInt();
        }
    }
    const int id = db.scalar<int>("SELECT CAST(get_next_id('id_lotto_materiale', 0) AS int4)");
    const bool conVarianti = TipoTracciabilita(db, passo.codiceArticolo) != LottiNonTracciati;
    // Selecting from ddt_ingresso dates the lot 5 seconds after the receipt, like the warehouse
    // load. It also means the note must exist: an unknown id selects nothing and no lot is
    // inserted.
    db.exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo,"
            "  data_e_ora_creazione, id_ddt_ingresso, quantita_lotto, codice_lotto_fornitore, codice_variante,"
            "  codice_variante_extra, data_scadenza, codice_marca, codice_costruttore)"
            " SELECT :id, :articolo, :revisione, d.data_ricevimento + interval '5 seconds', d.id_ddt_ingresso,"
            "        :quantita, :lotto, :variante, :variante_extra, :scadenza, :marca, :costruttore"
            "   FROM ddt_ingresso d WHERE d.id_ddt_ingresso = :ddt",
            {{"id", id},
             {"articolo", passo.codiceArticolo},
             {"revisione", passo.revisione < 0 ? QVariant() : QVariant(passo.revisione)},
             {"quantita", imDecimale(quantitaMagazzino)},
             {"lotto", passo.lottoFornitore},
             {"variante", conVarianti ? QVariant(passo.codiceVariante) : QVariant()},
             {"variante_extra", conVarianti ? QVariant(passo.codiceVarianteExtra) : QVariant()},
             {"scadenza", passo.dataScadenza.isValid() ? QVariant(passo.dataScadenza.startOfDay()) : QVariant()},
             {"marca", imTesto(passo.codiceMarca)},
             {"costruttore", imTesto(passo.codiceCostruttore)},
             {"ddt", passo.idDDT}});
    return id;
}

void InserisciAttributiLotto(Connection& db, int idLotto, const QList<AttributoLotto>& attributi) {
    if (attributi.isEmpty()) return;
    // unnest pairs the two lists by position, so they must be filled together. Each code should
    // appear once in `attributi`: the delete clears stored rows, not repeats within the list.
    QStringList codici, valori;
    for (const AttributoLotto& a : attributi) {
        codici << a.codiceAttributo;
        valori << a.valoreAttributo;
    }
    // A merged lot keeps one row per attribute: the value of this step wins.
    db.exec("DELETE FROM lotti_materiale_attributi_valori"
            " WHERE id_lotto_materiale = :id AND codice_attributo = ANY(CAST(:codici AS text[]))",
            {{"id", idLotto}, {"codici", codici}});
    db.exec("INSERT INTO lotti_materiale_attributi_valori (id_lotto_materiale, codice_attributo, valore_attributo)"
            " SELECT :id, c, v FROM unnest(CAST(:codici AS text[]), CAST(:valori AS text[])) AS x(c, v)",
            {{"id", idLotto}, {"codici", codici}, {"valori", valori}});
}

// Needs an open unit of work: the advisory lock ends with the transaction and must still be held
// when the caller inserts the movement. The balance decides, not the presence of rows: +1 received
// and -1 shipped gives 0, and the serial can be received again.
void ControllaSNLibero(Connection& db, int idDDT, const QString& codiceArticolo, int sn) {
    // The notes' own locks do not meet when two notes receive one serial.
    db.query("SELECT pg_advisory_xact_lock(hashtext('ingresso_sn'), hashtext(:chiave))",
             {{"chiave", codiceArticolo + '/' + QString::number(sn)}});
    // The intake area is left out: its load of the note carries no serial,
    // so its serial rows alone never sum to what is there.
    const RowSet r = db.query(
        "SELECT coalesce(sum(quantita_movimento), 0) > 0 AS in_giacenza,"
        "       coalesce(sum(quantita_movimento) FILTER (WHERE id_ddt_ingresso = :ddt), 0) > 0 AS nel_ddt"
        "  FROM movimenti_magazzino"
        " WHERE codice_articolo = :articolo AND sn = :sn AND codice_magazzino <> :area",
        {{"ddt", idDDT}, {"articolo", codiceArticolo}, {"sn", sn}, {"area", ingresso_ddt::MagazzinoIngresso}});
    // A serial received on this note is normally in stock too, so this test comes first to give
    // the more precise message.
    if (r.at(0, "nel_ddt").asBoolean()) throw EKvaValidation(ErroreSNNelDDT(codiceArticolo, sn));
    if (r.at(0, "in_giacenza").asBoolean()) throw EKvaValidation(ErroreSNInGiacenza(codiceArticolo, sn));
}

// Exceptions must reach the caller before its commit, since a lot and some movements may already
// be written when one is thrown.
EsitoPasso InserisciArticolo(Connection& db, const PassoIngresso& passo) {
    const DDT ddt = BloccaDDTPerIngresso(db, passo.idDDT);
    if (!ddt.dataRicevimento.isValid()) throw EKvaValidation(ingresso_ddt::ErroreSenzaRicevimento);
    const UnitaArticolo unita = LeggiUnitaArticolo(db, passo.codiceArticolo, ddt.codiceSoggetto);
    const RigaDDT riga =
        passo.riga.presente ? passo.riga : RigaDDTArticolo(db, passo.idDDT, passo.codiceArticolo, passo.revisione);

    imTraccia("Articolo :" + passo.codiceArticolo + " Magazzino: " + passo.magazzino + " Lotto Fornitore " +
              passo.lottoFornitore + " Qta:" + passo.quantita.toString() + " Caratteristica: " +
              passo.caratteristica.toString() + " DDT: " + QString::number(passo.idDDT) +
              " Rev:" + QString::number(passo.revisione));
    EsitoPasso esito;
    esito.quantitaMagazzino = QuantitaMagazzino(unita, passo.quantita, passo.caratteristica);
    imTraccia("Qta Ingresso: " + esito.quantitaMagazzino.toString());
    if (passo.avanzamento) passo.avanzamento(AvanzamentoTracciabilita, 10);
    esito.tracciabilita = TipoTracciabilita(db, passo.codiceArticolo);
    // The stock test is made here, under the locks, because the result of an earlier one could be
    // overtaken by another station.
    if (esito.tracciabilita == NumeriSerie) {
        if (passo.sn.toString().trimmed().isEmpty()) throw EKvaValidation(ErroreSN);
        ControllaSNLibero(db, passo.idDDT, passo.codiceArticolo, passo.sn.toInt());
    }

    const QVariant lotto = imLottoPasso(db, passo, esito.tracciabilita, esito.quantitaMagazzino);
    // Attributes are stored for Lotti only. A failure is thrown again with the lot id, so that the
    // message names the lot.
    if (esito.tracciabilita == Lotti && !passo.attributi.isEmpty()) {
        try {
            InserisciAttributiLotto(db, lotto.toInt(), passo.attributi);
        } catch (const EKvaError&) {
            throw EKvaError(ErroreAttributiLotto + lotto.toString());
        }
    }
    esito.idLotto = lotto;
    // The lot of a LottiNonTracciati step serves its label and is returned in `esito`, but the
    // movements get null. That is why such entries are listed and removed by movement group.
    const QVariant lottoMovimenti = esito.tracciabilita == LottiNonTracciati ? QVariant() : lotto;

    if (!passo.codiceNonConformita.trimmed().isEmpty())
        db.scalarValue("SELECT ingresso_materiale_non_conforme(:id_ddt, :id_lotto, :qta, :codice_nc, localtimestamp,"
                       " :articolo, :magazzino)",
                       {{"id_ddt", passo.idDDT},
                        {"id_lotto", lottoMovimenti.isNull() ? -2 : lottoMovimenti.toInt()},
                        {"qta", imDecimale(esito.quantitaMagazzino)},
                        {"codice_nc", passo.codiceNonConformita},
                        {"articolo", passo.codiceArticolo},
                        {"magazzino", passo.magazzino}});

    // One group number ties the step's movements together; removal by group relies on it.
    esito.idMovimentoInterno = movimenti::nuovaTestata(db);
    movimenti::RigaMovimento m;
    m.codiceArticolo = passo.codiceArticolo;
    m.revisioneArticolo = passo.revisione < 0 ? QVariant() : QVariant(passo.revisione);
    m.idDDTIngresso = passo.idDDT;
    m.idMovimentoInterno = esito.idMovimentoInterno;
    if (esito.tracciabilita != LottiNonTracciati) {
        m.codiceVariante = imTesto(passo.codiceVariante);
        m.codiceVarianteExtra = imTesto(passo.codiceVarianteExtra);
    }
    m.codiceVincoloDiMagazzino = riga.codiceVincoloDiMagazzino;
    if (esito.tracciabilita == NumeriSerie) m.sn = passo.sn.toInt();
    const QDateTime t = ddt.dataRicevimento;
    // Works on a copy of `m`, so what one movement sets does not leak into the next. The seconds
    // keep the movements in order of time. Only those with conOrdine carry the supplier order, and
    // CaricaElencoPerLotto leaves out movements that have one.
    auto scrivi = [&](const QString& magazzino, const QString& causale, const Decimal& q, int secondi,
                      const QVariant& lottoRiga, bool conOrdine) {
        movimenti::RigaMovimento r = m;
        r.codiceMagazzino = magazzino;
        r.codiceCausale = causale;
        r.quantita = q;
        r.dataEOra = t.addSecs(secondi);
        r.idLottoMateriale = lottoRiga;
        // The note row, as the valuation and the row's delete check find it.
        r.rigaDocumento = riga.numeroRiga;
        if (conOrdine) r.idOrdineFornitore = riga.idOrdineFornitore;
        movimenti::inserisciMovimento(db, r);
        ++esito.movimenti;
    };
    const Decimal q = esito.quantitaMagazzino;
    // From the intake area, 10 pieces of a traceable line give -10 without a lot and +10 with it,
    // then -10 with it and +10 in the warehouse. The first pair puts the goods under the lot, so
    // that the transfer can take them out under the same lot. A line that is not traceable gives
    // only the last two, a direct receipt only the warehouse load.
    if (passo.daAreaIngresso) {
        if (riga.tracciabile) {
            scrivi(ingresso_ddt::MagazzinoIngresso, ddt.codiceCausale, -q, 0, QVariant(), true);
            scrivi(ingresso_ddt::MagazzinoIngresso, ddt.codiceCausale, q, 0, lottoMovimenti, true);
        }
        scrivi(ingresso_ddt::MagazzinoIngresso, ingresso_ddt::CausaleIngresso, -q, 1, lottoMovimenti, false);
    }
    scrivi(passo.magazzino, ingresso_ddt::CausaleIngresso, q, 5, lottoMovimenti, false);

    switch (esito.tracciabilita) {
    case Lotti: esito.tipoEtichetta = 2; break;
    case NumeriSerie: esito.tipoEtichetta = 3; break;
    case LottiNonTracciati: esito.tipoEtichetta = 4; break;
    default: esito.tipoEtichetta = 1;
    }
    if (passo.stampaEtichetta) {
        if (passo.avanzamento) passo.avanzamento(AvanzamentoEtichetta, 30);
        // Type 3 prints by serial number, 2 and 4 by lot, and type 1 ignores the value. The
        // quantity handed over is the one entered, not the converted one.
        const int valore = esito.tipoEtichetta == 3 ? passo.sn.toInt() : (lotto.isNull() ? -2 : lotto.toInt());
        StampaEtichetta(esito.tipoEtichetta, valore,
                        {passo.codiceArticolo, passo.revisione, passo.idDDT, passo.quantita, passo.anteprima});
    }

    // Only a note whose type is still null or 0 is marked, so the first step decides: 1 from the
    // intake area, 3 for a direct receipt. LeggiDDT needs the 3 to see a note as confirmed.
    db.exec("UPDATE ddt_ingresso SET tipo_ingresso_materiali = :tipo"
            " WHERE id_ddt_ingresso = :id AND coalesce(tipo_ingresso_materiali, 0) = 0",
            {{"tipo", passo.daAreaIngresso ? 1 : 3}, {"id", passo.idDDT}});
    return esito;
}

// ---- labels -------------------------------------------------------------------------------

void StampaEtichetta(int Tipo, int Valore, const DatiEtichetta& dati) {
    // The label services are looked up by name in the registry, so this code does not depend on
    // what prints them. Where a service is not registered, nothing is printed and no error is
    // raised.
    const RegistroFinestre& r = registroFinestre();
    switch (Tipo) {
    case 1:
        if (auto f = r.servizio<FirmaEtichettaIngresso>(ServizioEtichettaIngresso))
            f(dati.codiceArticolo, dati.revisione, dati.idDDT, dati.quantita, dati.anteprima);
        break;
    case 2:
    case 4:
        if (auto f = r.servizio<FirmaEtichettaLotto>(ServizioEtichettaLotto)) f(Valore, dati.anteprima);
        break;
    case 3:
        if (auto f = r.servizio<FirmaEtichettaSN>(ServizioEtichettaSN))
            f(dati.codiceArticolo, Valore, dati.anteprima, dati.idDDT);
        break;
    default:
        break;
    }
}

}  // namespace ingresso_materiali
