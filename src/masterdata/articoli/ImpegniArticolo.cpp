/*
 * Lists the dated commitments and supplies of an article with their running balance, and links
 * each row to the document behind it. A filter becomes an SQL fragment, queryImpegni inserts it
 * into the query over the server function, and leggiImpegni opens that query and adds the
 * descriptions. The two-letter causale then drives everything else: the filter, the text, the row
 * style and the document to open. A new causale therefore has to be added in several of these
 * functions.
 */
#include "masterdata/articoli/ImpegniArticolo.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "masterdata/articoli/MagazzinoArticolo.h"
#include <QDateTime>
#include <QHash>

namespace impegniArticolo {

const QStringList VociNaturaEvento{QStringLiteral("Tutti "), QStringLiteral("Solo Impegni"),
                                   QStringLiteral("Solo Approvvigionamenti")};
const QStringList VociTipoEvento{QStringLiteral("Tutti "), QStringLiteral("Solo Saldi"),
                                 QStringLiteral("Solo Ordini Clienti"), QStringLiteral("Solo Commesse"),
                                 QStringLiteral("Solo Ordini Fornitori")};

// Each nature starts with WHERE, using 0=0 when nothing is filtered, so that every later condition
// can simply be added with AND. The two choices combine: only commitments together with only
// supplier orders gives no rows, since 'AO' does not begin with I.
FrammentoSql condizioneFiltro(const Filtro& filtro) {
    FrammentoSql f;
    switch (filtro.natura) {
    case NaturaEvento::Tutti: f = FrammentoSql("WHERE 0=0 "); break;
    case NaturaEvento::SoloImpegni: f = FrammentoSql("WHERE (causale ilike 'I%') "); break;
    case NaturaEvento::SoloApprovvigionamenti: f = FrammentoSql("WHERE (causale ilike 'A%') "); break;
    }
    switch (filtro.tipo) {
    case TipoEvento::Tutti: f += " AND 0=0 "; break;
    case TipoEvento::SoloSaldi: f += " AND causale = 'SM'"; break;
    case TipoEvento::SoloOrdiniClienti: f += " AND causale = 'IO'"; break;
    // Job orders both commit ("IC") and supply ("AC") the article.
    case TipoEvento::SoloCommesse: f += " AND causale ilike '%C'"; break;
    case TipoEvento::SoloOrdiniFornitori: f += " AND causale = 'AO'"; break;
    }
    // An invalid date leaves that side of the period open.
    if (filtro.dal.isValid()) f += " AND data >= " + FrammentoSql::valore(filtro.dal);
    // Up to the first instant of the following day, that instant included.
    if (filtro.al.isValid()) f += " AND data <= " + FrammentoSql::valore(filtro.al.addDays(1));
    return f;
}

// Halves go to the even number: 12.5 becomes 12 and 13.5 becomes 14. giacenzaEsatta keeps the
// decimals instead.
QVariant giacenzaIntera(const Decimal& giacenza) {
    return QVariant::fromValue(giacenza.roundHalfEven(0));
}

QVariant giacenzaEsatta(const Decimal& giacenza) { return QVariant::fromValue(giacenza); }

// Prepares the query without opening it. The filter is applied to the rows the function returns,
// so hiding rows does not change the balances of those that remain. Left joins keep rows whose
// warehouse or article is not found. Past dates are shown as today in data_visual, while data
// keeps the real one.
TzMacroQuery queryImpegni(Connection& db, const Parametri& parametri, const FrammentoSql& filtro) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT d.codice_articolo, d.revisione_articolo, d.data,",
              "       CASE WHEN d.data >= current_date THEN d.data ELSE current_date::timestamp END AS data_visual,",
              "       d.quantita, d.causale, CAST(NULL AS varchar(70)) AS descrizione_causale,",
              "       d.riferimento, d.codice_magazzino, d.saldo, m.magazzino_attesa_controllo,",
              "       CASE WHEN d.causale = 'SM' THEN NULL",
              "            WHEN d.data < current_date THEN d.data",
              "            ELSE stimatempoapprovvigionamentoarticolo(d.codice_articolo, d.revisione_articolo,",
              "                                                      d.data, d.saldo)",
              "       END AS stimatempoapprovvigionamentoarticolo,",
              "       COALESCE(a.quantita_minima, 0) AS quantita_minima",
              "FROM disponibilitaarticolo(CAST(:codice_articolo AS text), CAST(:revisione_articolo AS integer),",
              "                           CAST(:giacenza_articolo AS numeric)) WITH ORDINALITY AS d",
              "  LEFT JOIN magazzini m ON m.codice_magazzino = d.codice_magazzino",
              "  LEFT JOIN articoli a ON a.codice_articolo = d.codice_articolo",
              "%macro0",
              // The joins do not keep the function's order: its row number does.
              "ORDER BY d.ordinality"});
    q.setParametro("codice_articolo", parametri.codiceArticolo);
    // A missing revision is sent as a null that still carries the integer type, matching the cast
    // in the query.
    q.setParametro("revisione_articolo",
                   parametri.revisione ? QVariant(*parametri.revisione) : QVariant(QMetaType::fromType<int>()));
    q.setParametro("giacenza_articolo", parametri.giacenza);
    q.MacroByName("macro0").setValore(filtro);
    return q;
}

RowSet leggiImpegni(Connection& db, const Parametri& parametri, const FrammentoSql& filtro) {
    // The query returns descrizione_causale as a typed null, which creates the column that the
    // loop below fills.
    RowSet righe = queryImpegni(db, parametri, filtro).Open();
    for (int i = 0; i < righe.rowCount(); ++i)
        righe.setValue(i, "descrizione_causale", descrizioneCausale(righe.at(i, "causale").asString()));
    // A calculated field: nothing of it is ever written back.
    righe.commitUpdates();
    return righe;
}

// The lookup is exact and case-sensitive; an unknown causale gives an empty text.
QString descrizioneCausale(const QString& causale) {
    static const QHash<QString, QString> descrizioni{
        {QStringLiteral("AO"), QStringLiteral("Appr.to per Ordine Fornitore")},
        {QStringLiteral("AC"), QStringLiteral("Appr.to per Commessa")},
        {QStringLiteral("IO"), QStringLiteral("Impegno per Ordine Cliente")},
        {QStringLiteral("IC"), QStringLiteral("Impegno per Commessa")},
        {QStringLiteral("IL"), QStringLiteral("Impegno per C/L")},
        {QStringLiteral("SM"), QStringLiteral("Saldo di Magazzino")},
        {QStringLiteral("IP"), QStringLiteral("Ordine Interno")},
    };
    return descrizioni.value(causale);
}

// A row with balance 3, minimum 5 and yesterday's date first becomes negative, then ends as a
// warning, because the date rule comes later. The stock balance row comes last and keeps its own
// style whatever its balance or date.
QString stileRiga(const RowSet& righe, int riga, const QDate& oggi) {
    if (riga < 0 || riga >= righe.rowCount()) return {};
    // Evaluated in order: the last rule that applies wins.
    QString stile = QStringLiteral("cxStyleMovimentiMagazzinoPositivi");
    // A null balance is not treated as a shortage, and a balance equal to the minimum is still
    // positive.
    const Campo saldo = righe.at(riga, "saldo");
    if (!saldo.isNull() && saldo.asDecimal() < righe.at(riga, "quantita_minima").asDecimal())
        stile = QStringLiteral("cxStyleMovimentiMagazzinoNegativi");
    const Campo data = righe.at(riga, "data");
    if (!data.isNull() && data.asDateTime().date() < oggi) stile = QStringLiteral("cxStyleRigaWarning");
    if (righe.at(riga, "causale").asString() == CausaleSaldo) stile = QStringLiteral("cxStyleDisponibilitaMagazzino");
    return stile;
}

// A stock balance row has no document behind it; rows out of range answer false as well.
bool riferimentoApribile(const RowSet& righe, int riga) {
    return riga >= 0 && riga < righe.rowCount() && righe.at(riga, "causale").asString() != CausaleSaldo;
}

namespace {

QVariant impegniChiaveIntera(const QString& riferimento) { return Campo(riferimento).asInteger(); }

bool impegniOrdineContoLavoro(Connection& db, const QVariant& id) {
    return db.scalar<bool>("SELECT per_conto_lavoro FROM ordini_fornitori WHERE id_ordine_fornitore = :id",
                           {{"id", id}});
}

}  // namespace

// Names the possible windows from the causale alone, without the database. For "AO" that is not
// enough to decide, so both supplier order windows are returned; documento settles which one
// applies.
QStringList classiDocumento(const QString& causale) {
    if (causale == QLatin1String("IC") || causale == QLatin1String("AC")) return {QStringLiteral("TFormCommesse")};
    if (causale == QLatin1String("IO")) return {QStringLiteral("TFormOrdiniCliente")};
    if (causale == QLatin1String("IP")) return {QStringLiteral("TFormOrdiniInterni")};
    if (causale == QLatin1String("IL")) return {QStringLiteral("TFormOrdiniFornitoreContoLavoro")};
    if (causale == QLatin1String("AO"))
        return {QStringLiteral("TFormOrdiniFornitoreContoLavoro"), QStringLiteral("TFormOrdiniFornitore")};
    return {};
}

// Job orders are looked up by the reference text as it stands, the other documents by the
// reference converted to an integer. An unknown causale, or the stock balance, gives no document.
std::optional<Documento> documento(Connection& db, const QString& causale, const QString& riferimento) {
    if (causale == QLatin1String("IC") || causale == QLatin1String("AC"))
        return Documento{"TFormCommesse", "codice_commessa", riferimento, 1, true};
    if (causale == QLatin1String("IO"))
        return Documento{"TFormOrdiniCliente", "id_ordine_cliente", impegniChiaveIntera(riferimento), 0};
    if (causale == QLatin1String("IP"))
        return Documento{"TFormOrdiniInterni", "id_ordine_interno", impegniChiaveIntera(riferimento), 0};
    if (causale == QLatin1String("IL"))
        return Documento{"TFormOrdiniFornitoreContoLavoro", "id_ordine_fornitore", impegniChiaveIntera(riferimento),
                         1};
    if (causale == QLatin1String("AO")) {
        const QVariant id = impegniChiaveIntera(riferimento);
        // Only "AO" needs a query: the order's per_conto_lavoro flag decides the window, while the
        // key stays the same.
        const QString classe = impegniOrdineContoLavoro(db, id) ? QStringLiteral("TFormOrdiniFornitoreContoLavoro")
                                                                 : QStringLiteral("TFormOrdiniFornitore");
        return Documento{classe, "id_ordine_fornitore", id, 1};
    }
    return std::nullopt;
}

// Highest revision first; the list is empty for an article without a bill of materials.
QList<int> revisioni(Connection& db, const QString& codiceArticolo) {
    const RowSet rs = db.query("SELECT revisione_articolo FROM distinta_base WHERE codice_articolo = :codice_articolo"
                               " ORDER BY revisione_articolo DESC",
                               {{"codice_articolo", codiceArticolo}});
    QList<int> r;
    for (int i = 0; i < rs.rowCount(); ++i) r << rs.at(i, "revisione_articolo").asInteger();
    return r;
}

// Uses the stock reading of magazzinoArticolo, so the quantity is computed in one place only.
Decimal giacenzaTotale(Connection& db, const QString& codiceArticolo) {
    return magazzinoArticolo::leggiGiacenza(db, codiceArticolo, std::nullopt).quantita;
}

}  // namespace impegniArticolo
