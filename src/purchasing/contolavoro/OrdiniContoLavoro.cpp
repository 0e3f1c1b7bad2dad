/*
 * Handles a subcontracting order as a purchase order with an extra list of materials to send.
 * Header, lines and numbering are delegated to ordini_fornitore, while the code here computes the
 * materials from the bills of materials, merges them with typed and stored quantities, and writes
 * them back as one more part of the order's save. The list lives in DatiOrdineContoLavoro together
 * with the chosen warehouses and causal, which the checks, the save and the packing all read. A
 * material is identified by article and revision, with -1 standing for no revision in memory and
 * null in the stored material rows. Writes to materials and packings rely on the order's lock.
 */
#include "purchasing/contolavoro/OrdiniContoLavoro.h"
#include "db/Errors.h"
#include "db/GuardiaDocumento.h"
#include "db/Sql.h"
#include <QMap>
#include <QPair>
#include <QStringList>

using gestione::ChiaveProvvisoria;

namespace ordini_conto_lavoro {

// The constructor of DatiOrdineContoLavoro stores the address of this object, and the locks taken
// for packings and for deleting a delivery note go through the same one.
const TipoDocumento TipoOrdineContoLavoro(ordini_fornitore::definizioneOrdine(QStringLiteral("Ordine di conto lavoro")));

namespace {

// Null and blank text count as zero before any conversion is tried. Other values go to asDecimal,
// whose EKvaError is left to the caller; quantitaLetta is the variant that turns it into 0.
Decimal clDecimale(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return Decimal();
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return Decimal();
    return Campo(v).asDecimal();
}

using clChiave = QPair<QString, int>;

// A null revision becomes -1, the value leggiMateriali returns for a component without one, so
// rows from before and after a reload compare equal. Article "A" with a null revision and "A" with
// -1 both give the pair ("A", -1).
clChiave clChiaveMateriale(const RowSet& m, int i) {
    const QVariant rev = m.value(i, "revisione_articolo");
    return {m.at(i, "codice_articolo").asString(), rev.isNull() ? -1 : Campo(rev).asInteger()};
}

}  // namespace

Decimal quantitaLetta(const QVariant& quantita) {
    try {
        // Accepts the decimal comma: " 2,5 " is trimmed, becomes "2.5" and reads as 2.5. A null
        // value turns into empty text, which clDecimale takes as zero.
        return clDecimale(QVariant(quantita.toString().trimmed().replace(',', '.')));
    } catch (const EKvaError&) {
        return Decimal();
    }
}

// ---- reading ---------------------------------------------------------------------

UpdateSql sqlTestata() {
    UpdateSql u;
    // The flag per_conto_lavoro is a literal true here and in the update, so it does not depend on
    // what the header row in memory holds.
    u.insertSql =
        "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto, rif_ordine, data_ordine,"
        " data_consegna_prevista, codice_trasporto, termini_pagamento, note, referente_fornitore, relatore_ordine,"
        " descrizione_testata, codice_vettore, modalita_pagamento, esecuzione_trasporto, data_invio_merce,"
        " per_conto_lavoro)"
        " VALUES (:id_ordine_fornitore, :codice_soggetto, :rif_ordine, :data_ordine, :data_consegna_prevista,"
        " :codice_trasporto, :termini_pagamento, :note, :referente_fornitore, :relatore_ordine,"
        " :descrizione_testata, :codice_vettore, :modalita_pagamento, :esecuzione_trasporto, :data_invio_merce,"
        " true)";
    // The row is found by the key's old value while the SET list writes the current one, so the
    // two must stay separate parameters.
    u.modifySql =
        "UPDATE ordini_fornitori SET id_ordine_fornitore = :id_ordine_fornitore, codice_soggetto = :codice_soggetto,"
        " rif_ordine = :rif_ordine, data_ordine = :data_ordine, data_consegna_prevista = :data_consegna_prevista,"
        " codice_trasporto = :codice_trasporto, termini_pagamento = :termini_pagamento, note = :note,"
        " referente_fornitore = :referente_fornitore, relatore_ordine = :relatore_ordine,"
        " descrizione_testata = :descrizione_testata, codice_vettore = :codice_vettore,"
        " modalita_pagamento = :modalita_pagamento, esecuzione_trasporto = :esecuzione_trasporto,"
        " data_invio_merce = :data_invio_merce, per_conto_lavoro = true"
        " WHERE id_ordine_fornitore = :OLD_id_ordine_fornitore";
    u.deleteSql = "DELETE FROM ordini_fornitori WHERE id_ordine_fornitore = :OLD_id_ordine_fornitore";
    return u;
}

void nuovo(Connection& db, DatiOrdineContoLavoro& d, const QDate& oggi) {
    // Has to run first: the lines below write into row 0 of the header that this call prepares.
    ordini_fornitore::nuovo(db, d, oggi);
    d.testata.setValue(0, "data_invio_merce", oggi);
    d.testata.setValue(0, "per_conto_lavoro", true);
    // Running the normal query with the placeholder number gives the list the same columns as a
    // real load, so code that reads it by column name needs no special case.
    d.materiali = leggiMateriali(db, ChiaveProvvisoria);
}

void carica(Connection& db, DatiOrdineContoLavoro& d, const QVariant& idOrdine, const FrammentoSql& mostrate) {
    ordini_fornitore::carica(db, d, idOrdine, mostrate);
    // The materials are not read for idOrdine here; they arrive when caricaMateriali is called.
    d.materiali = leggiMateriali(db, ChiaveProvvisoria);
}

// ---- material list -----------------------------------------------------------------

RowSet leggiMateriali(Connection& db, const QVariant& idOrdine) {
    // Grouped by component and revision first, then the stored row of the
    // same pair joined: a stored row never multiplies the sums.
    return db.query(
        "SELECT g.codice_articolo, g.descrizione_articolo, g.codice_unita_misura, g.revisione_articolo,"
        "       g.qta, s.qta_conto_lavoro, s.qta_conto_deposito, '1'::text AS numero_riga,"
        "       (SELECT coalesce(sum(mm.quantita_movimento), 0) FROM movimenti_magazzino mm"
        "         WHERE mm.codice_articolo = g.codice_articolo AND mm.codice_magazzino = 'CL') AS giacenza_cl"
        "  FROM (SELECT c.codice_articolo, a.descrizione_articolo, a.codice_unita_misura,"
        "               CASE WHEN c.revisione_articolo >= 0 THEN c.revisione_articolo ELSE -1 END"
        "                 AS revisione_articolo,"
        "               sum(coalesce(c.quantita, 0) * coalesce(r.quantita, 0)) AS qta"
        "          FROM ordini_fornitori_righe r"
        "          JOIN distinta_base b ON b.codice_articolo = r.codice_articolo"
        "          JOIN articoli_x_distinta_base c ON c.id_distinta = b.id_distinta"
        "          LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
        "         WHERE r.id_ordine_fornitore = :id"
        "         GROUP BY 1, 2, 3, 4) g"
        "  LEFT JOIN LATERAL (SELECT x.qta_conto_lavoro, x.qta_conto_deposito FROM articoli_x_conto_lavoro x"
        "         WHERE x.id_ordine_fornitore = :id AND x.codice_articolo = g.codice_articolo"
        "           AND coalesce(x.revisione_articolo, -1) = g.revisione_articolo LIMIT 1) s ON true"
        " ORDER BY g.codice_articolo, g.revisione_articolo",
        {{"id", idOrdine}});
}

void caricaMateriali(Connection& db, DatiOrdineContoLavoro& d, const QString& revisione) {
    if (revisione.trimmed().isEmpty()) return;
    const QVariant id = d.id();
    // Remembers the quantities now in the list, keyed by article and revision, before the reload
    // replaces it. If two rows shared a key, the later one would win.
    QMap<clChiave, QPair<QVariant, QVariant>> digitate;
    for (int i = 0; i < d.materiali.rowCount(); ++i)
        digitate.insert(clChiaveMateriale(d.materiali, i),
                        {d.materiali.value(i, "qta_conto_lavoro"), d.materiali.value(i, "qta_conto_deposito")});
    // Needed quantity is the component's quantity times the line's, summed over the stored lines:
    // lines of 10 and 5 pieces whose bills of materials use 2 of a component give qta 30. Lines
    // not saved yet do not count, because the query reads the database. Null factors count as 0,
    // and null or negative revisions are grouped under -1.
    d.materiali = leggiMateriali(db, id);
    for (int i = 0; i < d.materiali.rowCount(); ++i) {
        const auto it = digitate.constFind(clChiaveMateriale(d.materiali, i));
        // A component that was not in the previous list keeps the quantities stored for the order,
        // or null when none are stored.
        if (it == digitate.constEnd()) continue;
        // The value in the list wins over the stored one even when it is blank, so a quantity
        // cleared by the user does not come back on reload.
        d.materiali.setValue(i, "qta_conto_lavoro", it->first);
        d.materiali.setValue(i, "qta_conto_deposito", it->second);
    }
    // Three scalar subqueries without an outer FROM always return exactly one row, with null where
    // nothing is found. Reading row 0 below is therefore valid even for an order with no stored
    // materials.
    const RowSet scelte = db.query(
        "SELECT (SELECT magazzino_conto_lavoro FROM articoli_x_conto_lavoro WHERE id_ordine_fornitore = :id"
        "          AND magazzino_conto_lavoro IS NOT NULL LIMIT 1) AS cl,"
        "       (SELECT magazzino_conto_deposito FROM articoli_x_conto_lavoro WHERE id_ordine_fornitore = :id"
        "          AND magazzino_conto_deposito IS NOT NULL LIMIT 1) AS cd,"
        "       (SELECT d.codice_causale FROM ddt_uscita d JOIN ddt_uscita_righe r USING (id_ddt_uscita)"
        "         WHERE r.id_ordine_fornitore = :id ORDER BY d.id_ddt_uscita LIMIT 1) AS causale",
        {{"id", id}});
    // A null leaves the present choice alone, so a warehouse or causal picked before anything was
    // stored survives the reload.
    if (!scelte.value(0, "cl").isNull()) d.magazzinoContoLavoro = scelte.at(0, "cl").asString();
    if (!scelte.value(0, "cd").isNull()) d.magazzinoContoDeposito = scelte.at(0, "cd").asString();
    if (!scelte.value(0, "causale").isNull()) d.causale = scelte.at(0, "causale").asString();
}

QString testoRevisione(const QVariant& revisione) {
    if (revisione.isNull() || !revisione.isValid() || revisione.toString().trimmed().isEmpty()) return {};
    const int r = Campo(revisione).asInteger();
    // Hides the internal -1: revision 0 gives "0", while -1 gives empty text. salvaMateriali
    // relies on this to tell a real revision from a missing one.
    return r < 0 ? QString() : QString::number(r);
}

RowSet magazziniContoLavoro(Connection& db) {
    // DESC on a boolean places true before false, so system warehouses come ahead of the ordinary
    // ones, each group by code.
    return db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini WHERE magazzino_conto_lavoro"
                    " ORDER BY magazzino_di_sistema DESC, codice_magazzino");
}

RowSet magazziniContoDeposito(Connection& db) {
    return db.query("SELECT codice_magazzino, nome_magazzino FROM magazzini WHERE magazzino_conto_deposito"
                    " ORDER BY magazzino_di_sistema DESC, codice_magazzino");
}

RowSet causaliInvio(Connection& db) {
    return db.query("SELECT codice_causale, descrizione_causale FROM causali WHERE scarico_da_conto_lavoro"
                    " ORDER BY codice_causale");
}

QString leggiBarcode(RowSet& materiali, const QString& codiceArticolo, const QVariant& quantita) {
    if (codiceArticolo.isEmpty()) return {};
    // An exact code wins over a longer one that only begins with it.
    int trovata = -1;
    // Both searches stop as soon as trovata is set, and the prefix search runs only if this one
    // found nothing. With "AB1" and "AB" in the list, reading "AB" selects "AB" even if "AB1"
    // comes first.
    for (int i = 0; i < materiali.rowCount() && trovata < 0; ++i)
        if (materiali.at(i, "codice_articolo").asString() == codiceArticolo) trovata = i;
    for (int i = 0; i < materiali.rowCount() && trovata < 0; ++i)
        if (materiali.at(i, "codice_articolo").asString().startsWith(codiceArticolo)) trovata = i;
    if (trovata < 0) return {};
    const Decimal presente = clDecimale(materiali.value(trovata, "qta_conto_lavoro"));
    // A quantity already present is reported and left as it is: a second reading neither adds to
    // it nor replaces it.
    if (presente.sign() != 0) return PrefissoGiaPresente + presente.toString();
    // Stored in normalized form, so "2,5" is kept as "2.5", which clDecimale can read back later.
    // Text that is not a number is stored as zero.
    materiali.setValue(trovata, "qta_conto_lavoro", quantitaLetta(quantita).toString());
    return {};
}

// ---- saving -----------------------------------------------------------------------

void controllaMateriali(const DatiOrdineContoLavoro& d) {
    bool cl = false, cd = false;
    for (int i = 0; i < d.materiali.rowCount(); ++i) {
        // The whole list is scanned before deciding, because one warehouse of each kind serves
        // every row. A single non-zero quantity is enough to require it.
        cl = cl || clDecimale(d.materiali.value(i, "qta_conto_lavoro")).sign() != 0;
        cd = cd || clDecimale(d.materiali.value(i, "qta_conto_deposito")).sign() != 0;
    }
    if (cl && d.magazzinoContoLavoro.isEmpty()) throw EKvaValidation(MessaggioMagazzinoContoLavoro);
    if (cd && d.magazzinoContoDeposito.isEmpty()) throw EKvaValidation(MessaggioMagazzinoContoDeposito);
}

// The order's rows are deleted and rebuilt in one statement, whose FULL JOIN pairs the sent list
// with what was already consumed. A material sent again with 8, of which 3 were consumed, is
// stored with 8 and quantita_scaricata 3; one no longer sent keeps the 3 with quantities 0 and its
// old date and warehouses. Revisions are joined as -1 because null never equals null in SQL, and
// nullif turns -1 back to null on insert.
void salvaMateriali(Connection& db, const DatiOrdineContoLavoro& d, const QVariant& idOrdine) {
    // Under the order's lock, taken by the save's first part: two stations
    // saving the same order's materials wait on each other.
    QStringList articoli, inConto, inDeposito;
    QVariantList revisioni;
    const RowSet& m = d.materiali;
    for (int i = 0; i < m.rowCount(); ++i) {
        const Decimal cl = clDecimale(m.value(i, "qta_conto_lavoro"));
        const Decimal cd = clDecimale(m.value(i, "qta_conto_deposito"));
        // A row is kept if either quantity is positive. When none qualifies the arrays stay empty,
        // unnest yields no rows, and only materials with a consumed quantity remain stored.
        if (cl.sign() <= 0 && cd.sign() <= 0) continue;
        const QString rev = testoRevisione(m.value(i, "revisione_articolo"));
        // The four arrays are unnested side by side, so each row kept must append exactly one
        // element to every one of them; a gap would shift the values of the rows that follow.
        articoli << m.at(i, "codice_articolo").asString();
        revisioni << (rev.isEmpty() ? QVariant() : QVariant(rev.toInt()));
        inConto << cl.toString();
        inDeposito << cd.toString();
    }
    // The list is written again whole, but what the receipts of the worked
    // goods consumed stays with its material (the counter a reopened note
    // gives back and the next closing consumes from); a material consumed
    // and no longer sent keeps its row, with nothing to send.
    db.exec("WITH tolti AS ("
            "  DELETE FROM articoli_x_conto_lavoro x WHERE x.id_ordine_fornitore = :id"
            "  RETURNING x.codice_articolo, coalesce(x.revisione_articolo, -1) AS revisione, x.quantita_scaricata,"
            "            x.data_consegna, x.magazzino_conto_lavoro, x.magazzino_conto_deposito),"
            " consumati AS ("
            "  SELECT t.codice_articolo, t.revisione, sum(t.quantita_scaricata) AS scaricata,"
            "         min(t.data_consegna) AS data_consegna, min(t.magazzino_conto_lavoro) AS mcl,"
            "         min(t.magazzino_conto_deposito) AS mcd"
            "    FROM tolti t GROUP BY t.codice_articolo, t.revisione"
            "  HAVING sum(t.quantita_scaricata) <> 0),"
            " inviati AS ("
            "  SELECT n.codice_articolo, coalesce(n.revisione, -1) AS revisione, n.cl, n.cd"
            "    FROM unnest(CAST(:articoli AS text[]), CAST(:revisioni AS integer[]), CAST(:cl AS numeric[]),"
            "                CAST(:cd AS numeric[])) AS n(codice_articolo, revisione, cl, cd))"
            " INSERT INTO articoli_x_conto_lavoro (id_ordine_fornitore, numero_riga, codice_articolo, revisione_articolo,"
            "        qta_conto_lavoro, qta_conto_deposito, quantita_scaricata, evasa, data_consegna,"
            "        magazzino_conto_lavoro, magazzino_conto_deposito)"
            " SELECT :id, 1, coalesce(i.codice_articolo, c.codice_articolo), nullif(coalesce(i.revisione, c.revisione), -1),"
            "        coalesce(i.cl, 0), coalesce(i.cd, 0), coalesce(c.scaricata, 0), false,"
            "        CASE WHEN i.codice_articolo IS NULL THEN c.data_consegna ELSE CAST(:consegna AS date) END,"
            "        CASE WHEN i.codice_articolo IS NULL THEN c.mcl WHEN i.cl > 0 THEN CAST(:mcl AS text) END,"
            "        CASE WHEN i.codice_articolo IS NULL THEN c.mcd WHEN i.cd > 0 THEN CAST(:mcd AS text) END"
            "   FROM inviati i FULL JOIN consumati c ON c.codice_articolo = i.codice_articolo AND c.revisione = i.revisione",
            {{"id", idOrdine},
             {"articoli", articoli},
             {"revisioni", revisioni},
             {"cl", inConto},
             {"cd", inDeposito},
             {"consegna", d.testata.value(0, "data_invio_merce")},
             {"mcl", d.magazzinoContoLavoro},
             {"mcd", d.magazzinoContoDeposito}});
}

void impostaSalvataggio(gestione::SalvataggioGestione& s, DatiOrdineContoLavoro& d) {
    // The callbacks below capture this pointer and not a copy, so the order must outlive the save
    // object they are registered in.
    DatiOrdineContoLavoro* dati = &d;
    s.aggiungi(ordini_fornitore::parteControlloOrdine(dati));
    s.aggiungi(gestione::parteRowSet("testata", &d.testata, sqlTestata()));
    gestione::ParteSalvataggio righe = gestione::parteRowSet("righe", &d.righe, ordini_fornitore::sqlRighe());
    // The material check shares the lines' validation and runs after the check of the lines, so an
    // error thrown there is the one reported first.
    righe.valida = [dati] {
        ordini_fornitore::controllaRighe(dati->righe);
        controllaMateriali(*dati);
    };
    s.aggiungi(righe);
    gestione::ParteSalvataggio materiali;
    materiali.nome = QStringLiteral("materiali");
    materiali.scrivi = [dati](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        // The number comes from the save's own keys and not from the order in memory: a new order
        // starts from a placeholder, and its materials must carry the number assigned during the
        // save.
        salvaMateriali(uow.db(), *dati, chiavi.value("id_ordine_fornitore"));
    };
    // Answers true without comparing anything, so a save in which only a material quantity or a
    // warehouse choice changed is still seen as having something to write.
    materiali.modificata = [] { return true; };
    s.aggiungi(materiali);
    s.aggiungi(ordini_fornitore::parteVersioneOrdine(dati));
    // The first function gives the order's present number, the second draws a new one on the unit
    // of work's own connection.
    s.impostaChiave(
        "id_ordine_fornitore", [dati] { return dati->id(); },
        [dati](UnitOfWork& uow) { return ordini_fornitore::assegnaNumeroOrdine(uow.db(), *dati); });
}

QVariant salva(Connection& db, DatiOrdineContoLavoro& d) {
    // The lambda only registers the parts; id and version are passed beside it so that the shared
    // routine can handle the document by its kind. The kind is the one set by the constructor of
    // DatiOrdineContoLavoro.
    return ordini_fornitore::salvaDocumento(db, *d.tipo, d.id(), d.versione,
                                            [&d](gestione::SalvataggioGestione& s) { impostaSalvataggio(s, d); });
}

bool haDdtAssociato(Connection& db, const QVariant& idOrdine) {
    return db.scalar<bool>("SELECT EXISTS (SELECT 1 FROM ddt_uscita_righe WHERE id_ordine_fornitore = :id)",
                           {{"id", idOrdine}});
}

// ---- the lines' look ------------------------------------------------------------------

QString statoVisualizzato(const QVariant& statoRiga, const QVariant& consegna, const QDateTime& ora) {
    // Tested before the conversion, so a line without a state shows nothing.
    if (statoRiga.isNull()) return {};
    switch (Campo(statoRiga).asInteger()) {
    case ordini_fornitore::DaEvadere:
        // The comparison is strict: with delivery at 12:00, 11:59 still gives "10" and 12:00 gives
        // "20". The null test comes first, so a missing date is never converted.
        return !consegna.isNull() && ora < Campo(consegna).asDateTime() ? QStringLiteral("10") : QStringLiteral("20");
    case ordini_fornitore::Evasa: return QStringLiteral("30");
    case ordini_fornitore::Annullata: return QStringLiteral("40");
    case ordini_fornitore::DaStampare: return QStringLiteral("50");
    default: return {};
    }
}

const std::vector<VoceLegendaStato>& legendaStati() {
    // The order of the entries matters: stileStato finds a style by position, with "10" for the
    // first and "50" for the last. A new entry belongs at the end, with the next multiple of ten
    // as its state.
    static const std::vector<VoceLegendaStato> voci = {
        {QStringLiteral("Righe da Evadere"), QStringLiteral("cxStyleRigaDaEvadere")},
        {QStringLiteral("Righe Scadute"), QStringLiteral("cxStyleRigaDataScaduta")},
        {QStringLiteral("Righe Evase"), QStringLiteral("cxStyleRigaEvasa")},
        {QStringLiteral("Righe Annullate"), QStringLiteral("cxStyleRigaAnnullata")},
        {QStringLiteral("Righe da Confermare"), QStringLiteral("cxStyleRigaDaStampare")},
    };
    return voci;
}

QString stileStato(const QString& stato) {
    // Turns the state into an index: "20" gives 20 / 10 - 1 = 1, the style of the expired lines.
    // Text that is not a number converts to 0 and gives -1, which the range test below rejects
    // like the empty state.
    const int i = stato.isEmpty() ? -1 : stato.toInt() / 10 - 1;
    return i >= 0 && i < int(legendaStati().size()) ? legendaStati()[size_t(i)].stile : QString();
}

// ---- packing ----------------------------------------------------------------------------

int generaPacking(Connection& db, const DatiOrdineContoLavoro& d) {
    QStringList articoli, quantita;
    QVariantList revisioni;
    for (int i = 0; i < d.materiali.rowCount(); ++i) {
        const Decimal q = quantitaLetta(d.materiali.value(i, "qta_conto_lavoro"));
        // Rows without a positive quantity are left out of all three arrays together, which keeps
        // their positions aligned for the unnest below.
        if (q <= Decimal()) continue;
        articoli << d.materiali.at(i, "codice_articolo").asString();
        const QVariant rev = d.materiali.value(i, "revisione_articolo");
        // Here a missing revision is written as -1, unlike in salvaMateriali, which stores null
        // for it.
        revisioni << (rev.isNull() ? -1 : Campo(rev).asInteger());
        quantita << q.toString();
    }
    // Thrown before the unit of work is opened, so an empty list takes no lock and creates no
    // packing header.
    if (articoli.isEmpty()) throw EKvaValidation(ErroreNessunMaterialeDaInviare);
    UnitOfWork uow(db);
    // Must precede the inserts: it waits for other work on the same order and checks that the
    // version held in memory is still the current one.
    TipoOrdineContoLavoro.blocca(db, d.id(), d.versione);
    // The supplier is taken from the stored order and not from the header in memory, which may
    // hold unsaved edits. An empty causal is written as null.
    const int id = db.scalar<int>(
        "INSERT INTO packing (codice_soggetto, precarico_causale)"
        " SELECT codice_soggetto, :causale FROM ordini_fornitori WHERE id_ordine_fornitore = :id"
        " RETURNING id_packing",
        {{"causale", d.causale.isEmpty() ? QVariant() : QVariant(d.causale)}, {"id", d.id()}});
    // Quantities travel as text and are cast to numeric inside the database, so they never pass
    // through floating point. The order line is fixed at 1, the same number leggiMateriali gives
    // to every material.
    db.exec("INSERT INTO packing_righe (id_packing, codice_articolo, revisione_articolo, quantita_prelevata,"
            "  id_ordine_fornitore, riga_ordine_fornitore)"
            " SELECT :packing, m.articolo, m.revisione, m.quantita, :id, 1"
            "   FROM unnest(CAST(:articoli AS text[]), CAST(:revisioni AS integer[]), CAST(CAST(:quantita AS text[]) AS numeric[]))"
            "        AS m(articolo, revisione, quantita)",
            {{"packing", id}, {"id", d.id()}, {"articoli", articoli}, {"revisioni", revisioni},
             {"quantita", quantita}});
    // One commit covers the header and its rows, so a packing is not stored without its materials.
    uow.commit();
    return id;
}

}  // namespace ordini_conto_lavoro
