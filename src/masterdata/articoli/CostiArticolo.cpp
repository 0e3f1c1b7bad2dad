/*
 * Reads, edits and stores an article's unit costs per revision, and works out its costs per lot
 * size. The cost row comes from leggiCosti or aggiungiRiga, is changed in memory, has its totals
 * refreshed by ricalcolaTotali and reaches the database through the part built by parteCosti. The
 * valuations and the lot breaks go straight to the database instead. For the quantity table, the
 * breaks are loaded, joined by the economic lot and appended with aggiungiLotto; impostaCosti then
 * completes each row from the server's unit costs. The lists of cost columns here and in the SQL
 * texts have to change together.
 */
#include "masterdata/articoli/CostiArticolo.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <algorithm>

namespace costiArticolo {

namespace {

// Indexed by the numeric value of Componente, so the order must stay that of the enum: MP, MO,
// OHFisso, OHVariabile. Reordering one side alone would make colonnaStandard and colonnaPrevisione
// name another component's column without any error.
const char* const costiSuffissi[] = {"mp", "mo", "oh_fisso", "oh_variabile"};

// The totals and the five columns they add up.
struct costiTotale {
    // The computed column that receives the sum. It exists in the row set but not in the texts of
    // sqlCosti, so it is shown and never stored.
    const char* totale;
    QStringList parti;
};

// These sums repeat in memory what the query of leggiCosti computes on the server. A part added to
// one and not to the other would make a total change as soon as the row is recalculated. The names
// are not regular: the consuntivo columns end in ohf and ohv, where the other groups use oh_fisso
// and oh_variabile.
const std::vector<costiTotale>& costiTotali() {
    static const std::vector<costiTotale> t{
        {"costo_totale_standard",
         {"costo_standard_mp", "costo_standard_mo", "costo_standard_oh_fisso", "costo_standard_oh_variabile",
          "costo_standard_cl"}},
        {"costo_totale_previsionale",
         {"costo_previsionale_standard_mp", "costo_previsionale_standard_mo", "costo_previsionale_standard_oh_fisso",
          "costo_previsionale_standard_oh_variabile", "costo_previsionale_standard_cl"}},
        {"costo_totale_fifo",
         {"costo_fifo_mp", "costo_fifo_mo", "costo_fifo_oh_fisso", "costo_fifo_oh_variabile", "costo_fifo_cl"}},
        {"costo_totale_consuntivo",
         {"costo_consuntivo_mp", "costo_consuntivo_mo", "costo_consuntivo_ohf", "costo_consuntivo_ohv",
          "costo_consuntivo_cl"}},
        {"costo_totale_ultimo",
         {"costo_ultimo_mp", "costo_ultimo_mo", "costo_ultimo_oh_fisso", "costo_ultimo_oh_variabile",
          "costo_ultimo_cl"}},
    };
    return t;
}

// Goes through Campo so that a null cell counts as 0 in sums and comparisons, as coalesce does in
// the query.
Decimal costiDecimale(const QVariant& v) { return Campo(v).asDecimal(); }

// Percent base: a markup of 20 becomes the factor 120, and costoUnitario divides by this value
// once at the end.
const Decimal costiCento(100);

}  // namespace

// Builds the column name from the suffix table, for example costo_standard_oh_fisso for OHFisso.
// The suffixes do not suit the consuntivo columns, which are spelled differently.
QString colonnaStandard(Componente c) {
    return QStringLiteral("costo_standard_") + costiSuffissi[int(c)];
}

QString colonnaPrevisione(Componente c) {
    return QStringLiteral("costo_previsionale_standard_") + costiSuffissi[int(c)];
}

// Every part is wrapped in coalesce because in SQL one null operand would turn the whole sum into
// null. The stored columns themselves come back through k.* with their nulls intact, so an unset
// cost can still be told from a zero. With no matching row the result is empty, and a caller that
// needs a row to edit has to add one with aggiungiRiga.
RowSet leggiCosti(Connection& db, const QString& codiceArticolo, int revisione) {
    return db.query(
        "SELECT k.*,"
        " coalesce(costo_standard_mp, 0) + coalesce(costo_standard_mo, 0) + coalesce(costo_standard_oh_fisso, 0)"
        "  + coalesce(costo_standard_oh_variabile, 0) + coalesce(costo_standard_cl, 0) AS costo_totale_standard,"
        " coalesce(costo_previsionale_standard_mp, 0) + coalesce(costo_previsionale_standard_mo, 0)"
        "  + coalesce(costo_previsionale_standard_oh_fisso, 0) + coalesce(costo_previsionale_standard_oh_variabile, 0)"
        "  + coalesce(costo_previsionale_standard_cl, 0) AS costo_totale_previsionale,"
        " coalesce(costo_fifo_mp, 0) + coalesce(costo_fifo_mo, 0) + coalesce(costo_fifo_oh_fisso, 0)"
        "  + coalesce(costo_fifo_oh_variabile, 0) + coalesce(costo_fifo_cl, 0) AS costo_totale_fifo,"
        " coalesce(costo_consuntivo_mp, 0) + coalesce(costo_consuntivo_mo, 0) + coalesce(costo_consuntivo_ohf, 0)"
        "  + coalesce(costo_consuntivo_ohv, 0) + coalesce(costo_consuntivo_cl, 0) AS costo_totale_consuntivo,"
        " coalesce(costo_ultimo_mp, 0) + coalesce(costo_ultimo_mo, 0) + coalesce(costo_ultimo_oh_fisso, 0)"
        "  + coalesce(costo_ultimo_oh_variabile, 0) + coalesce(costo_ultimo_cl, 0) AS costo_totale_ultimo"
        " FROM costi_x_articolo k"
        " WHERE k.codice_articolo = :codice_articolo AND k.revisione_articolo = :revisione_articolo",
        {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}});
}

// Returns the index of the new row. The totals are recalculated last: the row does not come from
// the query, so nothing else would fill its five total columns. The article code given here may
// still be replaced when parteCosti writes the row.
int aggiungiRiga(RowSet& costi, const QString& codiceArticolo, int revisione) {
    const int r = costi.appendRow();
    costi.setValue(r, "codice_articolo", codiceArticolo);
    costi.setValue(r, "revisione_articolo", revisione);
    costi.setValue(r, "lotto_economico", QVariant::fromValue(Decimal(1)));
    ricalcolaTotali(costi, r);
    return r;
}

// Adds up the five parts of each total; parts of 2, null, 3, null and 1 give 6. Call it after any
// change to a part, since the totals computed by the query do not follow edits in memory.
void ricalcolaTotali(RowSet& costi, int riga) {
    for (const costiTotale& t : costiTotali()) {
        Decimal somma;
        for (const QString& parte : t.parti) somma += costiDecimale(costi.value(riga, parte));
        // The cell is set only when it is null or its value differs, so a recalculation that
        // changes nothing leaves the row untouched. The null test is separate because a null total
        // reads as 0 and would otherwise look equal to a sum of 0 and stay empty.
        if (Campo(costi.value(riga, t.totale)).isNull() || costiDecimale(costi.value(riga, t.totale)) != somma)
            costi.setValue(riga, t.totale, QVariant::fromValue(somma));
    }
}

// Both sides are read as decimals, so a null standard and a forecast of 0 are equal. The range
// check lets a caller pass -1 for no current row and get false.
bool previsioneDiversa(const RowSet& costi, int riga, Componente c) {
    if (riga < 0 || riga >= costi.rowCount()) return false;
    return costiDecimale(costi.value(riga, colonnaStandard(c))) !=
           costiDecimale(costi.value(riga, colonnaPrevisione(c)));
}

// Statements for writing the cost row. The totals are left out because they are aliases of the
// query and not columns of the table. The key columns are also in the SET list, so the WHERE
// clauses look the row up by its OLD_ values: after a change of code or revision the new values
// would not find it.
UpdateSql sqlCosti() {
    UpdateSql sql;
    sql.insertSql =
        "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo,"
        " costo_standard_mp, costo_standard_mo, costo_standard_oh_fisso, costo_standard_oh_variabile,"
        " costo_standard_cl, costo_ultimo_mp, costo_ultimo_mo, costo_ultimo_oh_fisso, costo_ultimo_oh_variabile,"
        " costo_ultimo_cl, costo_fifo_mp, costo_fifo_mo, costo_fifo_oh_fisso, costo_fifo_oh_variabile, costo_fifo_cl,"
        " costo_previsionale_standard_mp, costo_previsionale_standard_mo, costo_previsionale_standard_oh_fisso,"
        " costo_previsionale_standard_oh_variabile, costo_previsionale_standard_cl, costo_consuntivo_mp,"
        " costo_consuntivo_mo, costo_consuntivo_ohf, costo_consuntivo_ohv, costo_consuntivo_cl, lotto_economico,"
        " data_consuntivo, data_ultimo_costo, commessa_ultimo_costo, id_ddt_ultimo_costo)"
        " VALUES (:codice_articolo, :revisione_articolo,"
        " :costo_standard_mp, :costo_standard_mo, :costo_standard_oh_fisso, :costo_standard_oh_variabile,"
        " :costo_standard_cl, :costo_ultimo_mp, :costo_ultimo_mo, :costo_ultimo_oh_fisso, :costo_ultimo_oh_variabile,"
        " :costo_ultimo_cl, :costo_fifo_mp, :costo_fifo_mo, :costo_fifo_oh_fisso, :costo_fifo_oh_variabile,"
        " :costo_fifo_cl, :costo_previsionale_standard_mp, :costo_previsionale_standard_mo,"
        " :costo_previsionale_standard_oh_fisso, :costo_previsionale_standard_oh_variabile,"
        " :costo_previsionale_standard_cl, :costo_consuntivo_mp, :costo_consuntivo_mo, :costo_consuntivo_ohf,"
        " :costo_consuntivo_ohv, :costo_consuntivo_cl, :lotto_economico, :data_consuntivo, :data_ultimo_costo,"
        " :commessa_ultimo_costo, :id_ddt_ultimo_costo)";
    sql.modifySql =
        "UPDATE costi_x_articolo SET codice_articolo = :codice_articolo, revisione_articolo = :revisione_articolo,"
        " costo_standard_mp = :costo_standard_mp, costo_standard_mo = :costo_standard_mo,"
        " costo_standard_oh_fisso = :costo_standard_oh_fisso,"
        " costo_standard_oh_variabile = :costo_standard_oh_variabile, costo_standard_cl = :costo_standard_cl,"
        " costo_ultimo_mp = :costo_ultimo_mp, costo_ultimo_mo = :costo_ultimo_mo,"
        " costo_ultimo_oh_fisso = :costo_ultimo_oh_fisso, costo_ultimo_oh_variabile = :costo_ultimo_oh_variabile,"
        " costo_ultimo_cl = :costo_ultimo_cl, costo_fifo_mp = :costo_fifo_mp, costo_fifo_mo = :costo_fifo_mo,"
        " costo_fifo_oh_fisso = :costo_fifo_oh_fisso, costo_fifo_oh_variabile = :costo_fifo_oh_variabile,"
        " costo_fifo_cl = :costo_fifo_cl, costo_previsionale_standard_mp = :costo_previsionale_standard_mp,"
        " costo_previsionale_standard_mo = :costo_previsionale_standard_mo,"
        " costo_previsionale_standard_oh_fisso = :costo_previsionale_standard_oh_fisso,"
        " costo_previsionale_standard_oh_variabile = :costo_previsionale_standard_oh_variabile,"
        " costo_previsionale_standard_cl = :costo_previsionale_standard_cl,"
        " costo_consuntivo_mp = :costo_consuntivo_mp, costo_consuntivo_mo = :costo_consuntivo_mo,"
        " costo_consuntivo_ohf = :costo_consuntivo_ohf, costo_consuntivo_ohv = :costo_consuntivo_ohv,"
        " costo_consuntivo_cl = :costo_consuntivo_cl, lotto_economico = :lotto_economico,"
        " data_consuntivo = :data_consuntivo, data_ultimo_costo = :data_ultimo_costo,"
        " commessa_ultimo_costo = :commessa_ultimo_costo, id_ddt_ultimo_costo = :id_ddt_ultimo_costo"
        " WHERE codice_articolo = :OLD_codice_articolo AND revisione_articolo = :OLD_revisione_articolo";
    sql.deleteSql =
        "DELETE FROM costi_x_articolo"
        " WHERE codice_articolo = :OLD_codice_articolo AND revisione_articolo = :OLD_revisione_articolo";
    return sql;
}

// Takes the standard row set part and puts a step in front of its write. The part keeps the bare
// pointer, so the row set must outlive it.
gestione::ParteSalvataggio parteCosti(RowSet* costi) {
    gestione::ParteSalvataggio p = gestione::parteRowSet(QStringLiteral("costi"), costi, sqlCosti());
    // Copied before p.scrivi is replaced, because the new function has to call the original one
    // and not itself.
    const auto scrivi = p.scrivi;
    // Runs inside the save, when the article code is final. Only inserted rows take it, and a null
    // code leaves the one given by aggiungiRiga. This must precede the original write, which sends
    // the values the rows hold at that moment.
    p.scrivi = [costi, scrivi](UnitOfWork& uow, gestione::ChiaviRecord& chiavi) {
        const QVariant codice = chiavi.value(QStringLiteral("codice_articolo"));
        for (int r = 0; r < costi->rowCount(); ++r)
            if (costi->stato(r) == RowSet::Stato::Inserita && !codice.isNull())
                costi->setValue(r, "codice_articolo", codice);
        scrivi(uow, chiavi);
    };
    return p;
}

// The result is optional because a revision number has no spare value for "none": 0 could be a
// real revision, and -1 already marks the costs of a purchased article.
std::optional<int> ultimaRevisione(Connection& db, const QString& codiceArticolo) {
    const QVariant v = db.scalarValue(
        "SELECT max(revisione_articolo) FROM distinta_base WHERE codice_articolo = :codice_articolo",
        {{"codice_articolo", codiceArticolo}});
    // max() over no rows still returns one row, holding null, so an article without revisions
    // arrives here as a null and not as an empty result.
    if (v.isNull() || !v.isValid()) return std::nullopt;
    return Campo(v).asInteger();
}

// The server function is selected for its effect and the returned rows are dropped. A row set
// already in memory is not refreshed by this call, so leggiCosti has to run again to show the new
// costs.
void valorizzaStandard(Connection& db, const QString& codiceArticolo, int revisione) {
    db.query("SELECT * FROM valorizza_distinta_standard(:codice_articolo,:revisione_articolo)",
             {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}});
}

void valorizzaPrevisionale(Connection& db, const QString& codiceArticolo, int revisione) {
    db.query("SELECT * from valorizza_distinta_previsionale(:codice_articolo,:revisione_articolo)",
             {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}});
}

// ---- costs per quantity ----

std::vector<Lotto> leggiLotti(Connection& db, const QString& codiceArticolo) {
    // An article without breaks of its own gives an empty list; the defaults are not substituted
    // here, only ripristinaLottiDefault copies them.
    const RowSet r = db.query(
        "SELECT quantita, markup_mp, markup_mo FROM lotti_x_calcolo_costi_articolo"
        " WHERE codice_articolo = :codice_articolo ORDER BY quantita",
        {{"codice_articolo", codiceArticolo}});
    std::vector<Lotto> lotti;
    for (int i = 0; i < r.rowCount(); ++i)
        lotti.push_back({r.at(i, "quantita").asDecimal(), r.at(i, "markup_mp").asDecimal(),
                         r.at(i, "markup_mo").asDecimal()});
    return lotti;
}

// The delete comes first because article and quantity form a unique key, and a default with the
// same quantity as an existing break would collide. Both statements belong to one unit of work, so
// the replacement takes effect as a whole at the commit. If the default table is empty, the
// article ends up with no breaks.
void ripristinaLottiDefault(Connection& db, const QString& codiceArticolo) {
    UnitOfWork uow(db);
    db.exec("DELETE FROM lotti_x_calcolo_costi_articolo WHERE codice_articolo = :codice_articolo",
            {{"codice_articolo", codiceArticolo}});
    db.exec("INSERT INTO public.lotti_x_calcolo_costi_articolo(codice_articolo, quantita, markup_mp, markup_mo)"
            " SELECT :codice_articolo, quantita, markup_mp, markup_mo"
            " FROM public.lotti_x_calcolo_costi",
            {{"codice_articolo", codiceArticolo}});
    uow.commit();
}

// Works on its own copy of the list and stores nothing. With breaks 10 and 50 and an economic lot
// of 25, the result is 10, 25, 50, and 25 takes the markups of 50.
std::vector<Lotto> lottiConLottoEconomico(std::vector<Lotto> lotti, const Decimal& lottoEconomico) {
    // A lot of zero or less cannot be valued: it is not added.
    const bool presente = lottoEconomico <= Decimal(0) ||
        std::any_of(lotti.begin(), lotti.end(), [&](const Lotto& l) { return l.quantita == lottoEconomico; });
    if (!presente) {
        Lotto economico{lottoEconomico, {}, {}};
        // An empty list has no highest break to copy from, so the added lot keeps its default
        // markups. The maximum is searched for, so the caller's list need not be sorted yet.
        if (!lotti.empty()) {
            const auto massimo = std::max_element(lotti.begin(), lotti.end(), [](const Lotto& a, const Lotto& b) {
                return a.quantita < b.quantita;
            });
            economico.markupMp = massimo->markupMp;
            economico.markupMo = massimo->markupMo;
        }
        lotti.push_back(economico);
    }
    // Sorts even when nothing was added, so the result is ascending whatever the order of the
    // input.
    std::stable_sort(lotti.begin(), lotti.end(),
                     [](const Lotto& a, const Lotto& b) { return a.quantita < b.quantita; });
    return lotti;
}

// Asks the server for the costs at one lot size and takes the first row; with no row, a default
// CostiUnitari is returned.
CostiUnitari costiPerLotto(Connection& db, const QString& codiceArticolo, int revisione, const Decimal& lotto) {
    const RowSet r = db.query(
        "SELECT costo_mo,costo_mp,costo_ohf,costo_ohv, costo_cl"
        " FROM valorizza_distinta_standard_x_lotto(:codice_articolo,:revisione_articolo,:lotto) ",
        {{"codice_articolo", codiceArticolo},
         {"revisione_articolo", revisione},
         {"lotto", QVariant::fromValue(lotto)}});
    if (r.isEmpty()) return {};
    // The values fill the struct by position, in the order mp, mo, ohFisso, ohVariabile, cl. The
    // SELECT lists them differently, which does no harm because each is read by name.
    return {r.at(0, "costo_mp").asDecimal(), r.at(0, "costo_mo").asDecimal(), r.at(0, "costo_ohf").asDecimal(),
            r.at(0, "costo_ohv").asDecimal(), r.at(0, "costo_cl").asDecimal()};
}

// The sum over no components would be null; coalesce makes it 0.
Decimal costoManipolazione(Connection& db, const QString& codiceArticolo, int revisione) {
    return Campo(db.scalarValue("SELECT coalesce(sum(a.costo_manipolazione_articolo), 0)"
                                " FROM articoli_x_distinta_base a"
                                " JOIN distinta_base d ON d.id_distinta = a.id_distinta"
                                " WHERE d.codice_articolo = :codice_articolo"
                                "   AND d.revisione_articolo = :revisione_articolo",
                                {{"codice_articolo", codiceArticolo}, {"revisione_articolo", revisione}}))
        .asDecimal();
}

// With materials 10, labour and overheads 5 and markups 20 and 10: 10 × 120 + 5 × 110 = 1750,
// divided by 100 gives 17.5.
Decimal costoUnitario(const CostiUnitari& costi, const Decimal& markupMp, const Decimal& markupMo) {
    // (100 + markup) / 100 keeps the product exact until the one division.
    const Decimal materiali = costi.mp * (costiCento + markupMp);
    const Decimal lavorazioni = costi.manodoperaEOverheads() * (costiCento + markupMo);
    return (materiali + lavorazioni).divide(costiCento, Decimal::MaxScale - 2).normalized();
}

Decimal quantitaMemorizzata(const Decimal& quantita) {
    const Decimal intera = quantita.roundHalfEven(0);
    if (intera <= Decimal(0)) throw EKvaValidation(ErroreQuantitaLotto);
    return intera;
}

// An invalid quantity throws before any statement is sent. Quantities that round to the same whole
// number share one break: saving 2.4 and then 2.5 leaves a single break of 2 with the later
// markups.
void registraLotto(Connection& db, const QString& codiceArticolo, const Lotto& lotto) {
    const Decimal quantita = quantitaMemorizzata(lotto.quantita);
    const Params p{{"codice_articolo", codiceArticolo},
                   {"quantita", QVariant::fromValue(quantita)},
                   {"markup_mp", QVariant::fromValue(lotto.markupMp)},
                   {"markup_mo", QVariant::fromValue(lotto.markupMo)}};
    db.exec("INSERT INTO lotti_x_calcolo_costi_articolo (codice_articolo, quantita, markup_mp, markup_mo)"
            " VALUES (:codice_articolo, :quantita, :markup_mp, :markup_mo)"
            " ON CONFLICT (codice_articolo, quantita) DO UPDATE"
            " SET markup_mp = EXCLUDED.markup_mp, markup_mo = EXCLUDED.markup_mo",
            p);
}

// Rounds as registraLotto does, otherwise a typed 2.4 would never match the stored 2. A quantity
// rounding to zero raises no error here.
void eliminaLotto(Connection& db, const QString& codiceArticolo, const Decimal& quantita) {
    db.exec("DELETE FROM lotti_x_calcolo_costi_articolo"
            " WHERE codice_articolo = :codice_articolo AND quantita = :quantita",
            {{"codice_articolo", codiceArticolo}, {"quantita", QVariant::fromValue(quantita.roundHalfEven(0))}});
}

// All columns get the same numeric type code. The names are the ones aggiungiLotto and
// impostaCosti write to, so a renamed column must change there too.
RowSet tabellaCostiQuantita() {
    constexpr unsigned numerico = 1700;
    std::vector<RowSet::Colonna> colonne;
    for (const char* nome : {"quantita", "costo_mp", "ricarico_materiali", "costo_mo", "ricarico_manodopera",
                             "costo_manipolazione", "costo_unitario", "costo_produzione"})
        colonne.push_back({QString::fromLatin1(nome), numerico});
    return RowSet(std::move(colonne));
}

// Fills only the quantity and the two markups. The cost columns wait for impostaCosti, which reads
// these three cells and so must run after it.
int aggiungiLotto(RowSet& tabella, const Lotto& lotto) {
    const int r = tabella.appendRow();
    tabella.setValue(r, "quantita", QVariant::fromValue(lotto.quantita));
    tabella.setValue(r, "ricarico_materiali", QVariant::fromValue(lotto.markupMp));
    tabella.setValue(r, "ricarico_manodopera", QVariant::fromValue(lotto.markupMo));
    return r;
}

// Takes the markups from the row and not from the stored break, so markups edited in the table
// count at the next call.
void impostaCosti(RowSet& tabella, int riga, const CostiUnitari& costi, const Decimal& manipolazione) {
    const Decimal unitario = costoUnitario(costi, tabella.at(riga, "ricarico_materiali").asDecimal(),
                                           tabella.at(riga, "ricarico_manodopera").asDecimal());
    tabella.setValue(riga, "costo_mp", QVariant::fromValue(costi.mp));
    // This column holds labour plus both overheads, the same amount the labour markup is applied
    // to.
    tabella.setValue(riga, "costo_mo", QVariant::fromValue(costi.manodoperaEOverheads()));
    tabella.setValue(riga, "costo_unitario", QVariant::fromValue(unitario));
    // Cost of the whole lot: 25 pieces at 17.5 give 437.5.
    tabella.setValue(riga, "costo_produzione",
                     QVariant::fromValue((tabella.at(riga, "quantita").asDecimal() * unitario).normalized()));
    // Shown beside the other costs; it is part of neither the unit cost nor the production cost
    // computed above.
    tabella.setValue(riga, "costo_manipolazione", QVariant::fromValue(manipolazione));
}

}  // namespace costiArticolo
