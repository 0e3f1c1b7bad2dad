/*
 * Runs short SQL statements on the connection the caller passes and turns the first row into plain
 * values: next numbers, settings, rights, prices, VAT codes. Where several rows could answer, the
 * choice is made in SQL by conditions and ORDER BY, and the C++ side reads row 0. GetValoriQuery
 * is the one routine here that catches a database error; it reports it through the notice function
 * held in avvisoErrore, the only state kept between calls. The helpers for field replacement,
 * weekday masks and report names or paths issue no SQL. AggiornaArticoloFornitore writes directly,
 * while the numbering routines call server functions.
 */
#include "shared_units/KvaDBUtils.h"

#include "db/Errors.h"
#include "db/TzMacroQuery.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Returns a reference, so the setter can assign through it. Being a local static, the function
// object is built at the first call, whatever order the program's other statics start in. It stays
// empty until impostaAvvisoErrore fills it.
std::function<void(const QString&)>& avvisoErrore() {
    static std::function<void(const QString&)> avviso;
    return avviso;
}

// The first column of the first row as text, turned into an integer; a null
// or a text that is not a number is a conversion error, not a silent 0.
int interoDaTesto(const QVariant& valore) {
    // The trimmed text is what gets parsed, so " 12 " gives 12, but the error message quotes the
    // text as it came.
    const QString testo = Campo(valore).asString();
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    if (!ok) throw EKvaError(QStringLiteral("'%1' non è un valore intero valido").arg(testo));
    return n;
}

}  // namespace

namespace KvaDBUtils {

// Replaces the notice function for the whole process, not per connection. Passing an empty
// function turns the notices off without changing which errors are raised again.
void impostaAvvisoErrore(std::function<void(const QString&)> avviso) { avvisoErrore() = std::move(avviso); }

// ---- Numbers ----------------------------------------------------------------

QVariant GetNextId(Connection& db, const QString& campo, int anno) {
    // Both arguments are checked before the server is asked, so a refused call uses up no number.
    if (campo.isEmpty())
        throw EKvaError(QStringLiteral("Attenzione: non è stato inserito il CODICE! "));
    // Year 0 passes as "no year"; otherwise 1900 to 2199 is accepted, both ends included. So 0 and
    // 2024 go on to the server, while 24 or 2200 throws.
    if (anno != 0 && (anno < 1900 || anno > 2199))
        throw EKvaError(QStringLiteral("Attenzione: l'ANNO inserito non è corretto! "));
    return db.scalarValue("SELECT get_next_id(:field,:year)", {{"field", campo}, {"year", anno}});
}

int GetNextIdMovimento(Connection& db) {
    return interoDaTesto(db.scalarValue("SELECT get_next_id_movimento()"));
}

// Calls the same server function as GetNextId, with the counter name and year 0 fixed in the
// statement. The result must be an integer here, whereas GetNextId hands back the QVariant
// unconverted.
int GetNextIdMovimentoContabile(Connection& db) {
    return interoDaTesto(db.scalarValue("SELECT get_next_id('id_movimento_contabile',0)"));
}

QString GetNextIdDDTUscita(Connection& db, const QString& anno) {
    // Text goes untyped, so the server picks the counter's text overload.
    return db.scalar<QString>("select get_next_id('id_ddt_uscita',:anno)", {{"anno", anno}});
}

// ---- Schema version ---------------------------------------------------------

QString GetVersioneDB(Connection& db) {
    // An aggregate without GROUP BY gives one row even from an empty table, with null in it. An
    // empty db_info therefore shows up as a null versione in that row, not as an empty row set.
    const RowSet rs = db.query("SELECT max(versione) AS versione from db_info");
    if (rs.isEmpty()) return {};
    return rs.at(rs.rowCount() - 1, "versione").asString();
}

bool CheckAllineamentoSoftwareDatabase(Connection& db, const QString& versione) {
    return db.scalar<bool>("SELECT chek_allineamento_software_database(:versione)",
                             {{"versione", versione}});
}

// ---- Configuration, company and texts -------------------------------------

QString GetValoreConfigurazione(Connection& db, const QString& chiave, const QString& categoria,
                                const QString& sottoCategoria) {
    // ILIKE ignores letter case and reads % and _ in the bound values as wildcards, so the three
    // arguments are patterns rather than exact names. A row with null in one of these columns
    // never matches.
    return db.scalar<QString>("SELECT value FROM sys_config_kanvatra"
                                " WHERE categoria ILIKE :categoria"
                                "   AND sub_categoria ILIKE :sub_categoria"
                                "   AND key ILIKE :key",
                                {{"categoria", categoria},
                                 {"sub_categoria", sottoCategoria},
                                 {"key", chiave}});
}

QString GetMagazzinoPrelievi(Connection& db) {
    // The key goes first, then category and sub-category, which is not the order of the WHERE
    // clause. This reads key MAGAZZINO under PRODUZIONE / PRELIEVI; swapped arguments would still
    // compile, as they are the same type.
    return GetValoreConfigurazione(db, "MAGAZZINO", "PRODUZIONE", "PRELIEVI");
}

int GetAnnoEsercizio(Connection& db) {
    // There is no WHERE or ORDER BY, so a well-defined answer depends on parametri_aziendali
    // holding a single row.
    return db.scalar<int>("SELECT anno_esercizio FROM parametri_aziendali");
}

QString GetTestoMessaggio(Connection& db, const QString& codiceMessaggio) {
    return db.scalar<QString>("SELECT testo_messaggio_ita FROM sys_kanvatra_messages"
                                " WHERE codice_messaggio = :codice_messaggio",
                                {{"codice_messaggio", codiceMessaggio}});
}

// ---- Rights -----------------------------------------------------------------

int ComponenteAbilitato(Connection& db, const QString& nomeUtente, const QString& nomeComponente,
                        const QStringList& utentiDiSistema) {
    // System accounts are let in before any query runs, so their access does not depend on the
    // rights tables.
    if (utentiDiSistema.contains(nomeUtente, Qt::CaseSensitive)) return 1;

    // A component that no group enables is not under rights management.
    const int gestito = db.scalar<int>(
        "SELECT count(*) FROM utenti_x_gruppi_utenti u"
        " JOIN componenti_x_gruppi_utenti c ON c.id_gruppo_utenti = u.id_gruppo_utenti"
        " WHERE c.componente_abilitato = 'S' AND c.nome_componente = :nome_componente",
        {{"nome_componente", nomeComponente}});
    if (gestito == 0) return 1;

    // Only a grant with 'S' counts: a group that lists the component as 'N'
    // does not let its users in.
    return db.scalar<int>(
        "SELECT count(*) FROM utenti_x_gruppi_utenti u"
        " JOIN componenti_x_gruppi_utenti c ON c.id_gruppo_utenti = u.id_gruppo_utenti"
        " WHERE u.nome_utente = :nome_utente AND c.nome_componente = :nome_componente"
        " AND c.componente_abilitato = 'S'",
        {{"nome_utente", nomeUtente}, {"nome_componente", nomeComponente}});
}

// ---- Generic readers and helpers -------------------------------------------

void GetValoriQuery(Connection& db, const TestoSql& testo, const QVariantList& parametri, QVariant& valori) {
    // The number of parameters is compared with the colons in the statement text, before the
    // statement runs.
    if (testo.testo().count(QLatin1Char(':')) != parametri.size() - 1) valori = 0;
    try {
        const RowSet rs = db.query(testo, Params::posizionali(parametri));
        QVariantList riga;
        riga.reserve(rs.columnCount());
        // The list gets one entry per column even when no row was found, in which case the entries
        // are null. A two-column statement without rows yields two nulls, so a caller can index by
        // column either way.
        for (int c = 0; c < rs.columnCount(); ++c)
            riga << (rs.isEmpty() ? QVariant() : rs.value(0, c));
        // Assigned only once the whole row has been read: an exception halfway through the loop
        // leaves no partial list behind.
        valori = riga;
    } catch (const std::exception& e) {
        // An EKvaError carries its own message text; for other standard exceptions the bytes of
        // what() are read as UTF-8.
        const auto* k = dynamic_cast<const EKvaError*>(&e);
        // The notice function is tested first because calling an empty std::function throws, and
        // that new exception would replace the one being handled.
        if (avvisoErrore()) avvisoErrore()(QStringLiteral("Errore....") + (k ? k->messaggio() : QString::fromUtf8(e.what())));
        // Inside a unit of work the transaction is dead now: a caller going on
        // as if nothing happened would only fail later, or commit a half.
        if (db.inTransaction()) throw;
    }
}

// Replaces placeholders such as <codice> in place with the value of the column of that name, in
// the row the cursor of `query` stands on; the cursor is not moved. Names must match in letter
// case, and a placeholder with no matching column stays in the text.
void SostituisciCampiQuery(QString& testo, const RowSet& query) {
    for (int c = 0; c < query.columnCount(); ++c) {
        // With no current record every field reads as empty text.
        const QVariant valore = query.eof() ? QVariant() : query.value(query.cursore(), c);
        testo.replace(QLatin1Char('<') + query.columnName(c) + QLatin1Char('>'),
                      Campo(valore).asString(), Qt::CaseSensitive);
    }
}

QString GiorniSettimanaDaBit(const QString& bit) {
    static const char* const giorni[] = {"LUN", "MAR", "MER", "GIO", "VEN", "SAB", "DOM"};
    // Pads on the left to eight characters, which also keeps the loop's indexes 0 to 6 in range
    // for short or empty input. Position 0 is LUN and position 6 is DOM; the eighth character is
    // not read. "10100000" gives "LUN,MER", while the six characters "100000" become "00100000"
    // and give "MER".
    const QString maschera = bit.rightJustified(8, QLatin1Char('0'));
    QStringList scelti;
    for (int i = 0; i < 7; ++i)
        if (maschera[i] == QLatin1Char('1')) scelti << QString::fromLatin1(giorni[i]);
    return scelti.join(QLatin1Char(','));
}

// ---- Master data ------------------------------------------------------------

bool SoggettoEliminabile(Connection& db, const QString& codiceSoggetto, QString& motivo) {
    // Only order lines with stato_riga 0 stand in the way; an order without lines, or with lines
    // in other states only, does not. One matching row is enough, hence LIMIT 1.
    const bool ordiniCliente = !db.query(
        "SELECT 1 FROM ordini_clienti o"
        " JOIN ordini_clienti_righe r ON r.id_ordine_cliente = o.id_ordine_cliente"
        " WHERE o.codice_soggetto = :codice_soggetto AND r.stato_riga = 0 LIMIT 1",
        {{"codice_soggetto", codiceSoggetto}}).isEmpty();
    if (ordiniCliente) {
        // `motivo` is written only on refusal, and customer orders are tested first. A party with
        // both kinds of order gets the customer reason, and after a true result the text is
        // whatever the caller had put there.
        motivo = QStringLiteral("Il Soggetto ha Ordini Cliente Attivi");
        return false;
    }
    const bool ordiniFornitore = !db.query(
        "SELECT 1 FROM ordini_fornitori o"
        " JOIN ordini_fornitori_righe r ON r.id_ordine_fornitore = o.id_ordine_fornitore"
        " WHERE o.codice_soggetto = :codice_soggetto AND r.stato_riga = 0 LIMIT 1",
        {{"codice_soggetto", codiceSoggetto}}).isEmpty();
    if (ordiniFornitore) {
        motivo = QStringLiteral("Il Soggetto ha Ordini Fornitore Attivi");
        return false;
    }
    return true;
}

// Keeps two tables in step: the manufacturer's code per brand and article, then the supplier's
// code per brand, article and supplier. Each part reads first, inserts when there is no row,
// updates when the code differs, and writes nothing when it is the same. Call it inside a unit of
// work when both parts must succeed or fail together.
void AggiornaArticoloFornitore(Connection& db, const QString& codiceSoggetto, const QString& codiceArticolo,
                               const QString& codiceMarca, const QString& codiceCostruttore,
                               const QString& codiceArticoloFornitore,
                               const QString& descrizioneArticoloFornitore) {
    const RowSet marca = db.query(
        "SELECT codice_costruttore FROM marche_x_articolo"
        " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo",
        {{"codice_marca", codiceMarca}, {"codice_articolo", codiceArticolo}});
    if (marca.isEmpty()) {
        db.exec("INSERT INTO marche_x_articolo (codice_marca, codice_articolo, codice_costruttore)"
                  " VALUES (:codice_marca, :codice_articolo, :codice_costruttore)",
                  {{"codice_marca", codiceMarca},
                   {"codice_articolo", codiceArticolo},
                   {"codice_costruttore", codiceCostruttore}});
    } else if (marca.at(0, "codice_costruttore").asString() != codiceCostruttore) {
        db.exec("UPDATE marche_x_articolo SET codice_costruttore = :codice_costruttore"
                  " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo",
                  {{"codice_costruttore", codiceCostruttore},
                   {"codice_marca", codiceMarca},
                   {"codice_articolo", codiceArticolo}});
    }

    const RowSet fornitore = db.query(
        "SELECT codice_articolo_fornitore FROM articoli_x_fornitore"
        " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo"
        "   AND codice_soggetto = :codice_soggetto",
        {{"codice_marca", codiceMarca},
         {"codice_articolo", codiceArticolo},
         {"codice_soggetto", codiceSoggetto}});
    if (fornitore.isEmpty()) {
        // The description is stored only with a new row. For a row already there the comparison
        // and the update concern the supplier's code alone, so a changed description by itself
        // causes no write.
        db.exec("INSERT INTO articoli_x_fornitore (codice_articolo, codice_marca, codice_soggetto,"
                  " codice_articolo_fornitore, descrizione_articolo_fornitore)"
                  " VALUES (:codice_articolo, :codice_marca, :codice_soggetto,"
                  " :codice_articolo_fornitore, :descrizione_articolo_fornitore)",
                  {{"codice_articolo", codiceArticolo},
                   {"codice_marca", codiceMarca},
                   {"codice_soggetto", codiceSoggetto},
                   {"codice_articolo_fornitore", codiceArticoloFornitore},
                   {"descrizione_articolo_fornitore", descrizioneArticoloFornitore}});
    } else if (fornitore.at(0, "codice_articolo_fornitore").asString() != codiceArticoloFornitore) {
        db.exec("UPDATE articoli_x_fornitore SET codice_articolo_fornitore = :codice_articolo_fornitore"
                  " WHERE codice_marca = :codice_marca AND codice_articolo = :codice_articolo"
                  "   AND codice_soggetto = :codice_soggetto",
                  {{"codice_articolo_fornitore", codiceArticoloFornitore},
                   {"codice_marca", codiceMarca},
                   {"codice_articolo", codiceArticolo},
                   {"codice_soggetto", codiceSoggetto}});
    }
}

// ---- Prices and VAT ------------------------------------------------------------

Decimal GetPrezzoListino(Connection& db, const QString& codiceListino, const QString& codiceArticolo,
                         const QString& revisione, const Decimal& quantita, const QDate& data) {
    // The macros %qta, %revisione and %ordine stand for pieces of SQL text, which bound parameters
    // cannot supply. The list code, article and date are bound as ordinary parameters.
    TzMacroQuery q(&db);
    q.setSQL({"SELECT prezzo,includi_iva,percentuale_iva FROM listini ",
              "  JOIN articoli_x_listino USING (codice_listino,revisione_listino)",
              "  JOIN articoli USING (codice_articolo)",
              "WHERE codice_listino=:codice_listino AND codice_articolo=:codice_articolo",
              " AND %qta AND %revisione ",
              " AND :data_ordine BETWEEN validita_dal AND validita_al ",
              "%ordine"});

    // The sort keys are appended in order of weight: own article revision, then quantity break,
    // then list revision. Changing the order of the appends changes which price wins.
    FrammentoSql ordine("ORDER BY ");
    if (!revisione.isEmpty() && revisione != QLatin1String("-1")) {
        // Rows stored with -1 hold for every revision of the article; the
        // revision's own rows win over them.
        const int n = interoDaTesto(revisione);
        // The text has become an integer before it enters the statement, so a bad revision throws
        // before the query is opened. Revision "3" gives the condition revisione_articolo IN (3,
        // -1).
        q.MacroByName("revisione").setValore(FrammentoSql("revisione_articolo IN (") +
                                             FrammentoSql::valore(n) + ", -1)");
        // False sorts before true in PostgreSQL, so rows of the article's own revision come ahead
        // of the -1 rows. Being the first key, it outweighs quantity: a row for revision 3 with
        // break 1 beats a -1 row with break 10.
        ordine += "revisione_articolo = -1, ";
    }
    if (quantita > Decimal(0)) {
        // With breaks 1, 10 and 100 and a quantity of 50, the condition leaves 1 and 10, and the
        // descending order puts 10 first. A quantity below the lowest break leaves no row, so the
        // price comes back as 0.
        q.MacroByName("qta").setValore(FrammentoSql("quantita<=") +
                                       FrammentoSql::valore(QVariant::fromValue(quantita)));
        ordine += "quantita DESC";
    } else {
        // No condition on quantity is set in this branch; the ascending order alone puts the
        // lowest break first.
        ordine += "quantita";
    }
    // Two list revisions valid on the same day: the newer one.
    ordine += ", revisione_listino DESC";
    q.MacroByName("ordine").setValore(ordine);
    q.setParametro("codice_listino", codiceListino);
    q.setParametro("codice_articolo", codiceArticolo);
    q.setParametro("data_ordine", data);

    const RowSet rs = q.Open();
    if (rs.isEmpty()) return Decimal(0);
    Decimal v = RoundTo4Decimals(rs.at(0, "prezzo").asDecimal());
    const Campo iva = rs.at(0, "percentuale_iva");
    // VAT is added only when the flag is set and the percentage is not null; otherwise the rounded
    // list price is returned.
    if (rs.at(0, "includi_iva").asBoolean() && !iva.isNull()) {
        const Decimal prodotto = v * iva.asDecimal();
        // Dividing by 100 moves the decimal point two places, so two more decimals hold the
        // quotient exactly, unless MaxScale cuts in. The price is rounded before VAT and again
        // after: 12.3456 at 22 gives 271.6032, then 2.716032, a sum of 15.061632 and a result of
        // 15.0616.
        v = RoundTo4Decimals(v + prodotto.divide(Decimal(100), std::min(prodotto.scale() + 2, Decimal::MaxScale)));
    }
    return v;
}

void GetPrezzoFornitore(Connection& db, const QString& codiceSoggetto, const QString& codiceArticolo, Decimal& prezzo,
                        const Decimal& quantita, Decimal& sconto) {
    // Both results are cleared first so that "no row" can simply return. They are references, as
    // is `quantita`, which is read later: the caller must not pass the same variable for the
    // quantity and a result.
    prezzo = Decimal(0);
    sconto = Decimal(0);
    TzMacroQuery q(&db);
    q.setSQL({"SELECT prezzo_fornitore,sconto_fornitore FROM listini_x_articoli_fornitore",
              "WHERE codice_soggetto=:codice_soggetto ",
              " AND codice_articolo=:codice_articolo AND %qta ",
              "%ordine"});
    // The brand only makes the choice repeatable when two brands share a break.
    if (quantita > Decimal(0)) {
        // Works as in GetPrezzoListino: the highest break not above the quantity, or the lowest
        // break when there is no quantity. The price found is passed on without rounding.
        q.MacroByName("qta").setValore(FrammentoSql("quantita_da<=") +
                                       FrammentoSql::valore(QVariant::fromValue(quantita)));
        q.MacroByName("ordine").setValore("ORDER BY quantita_da DESC, codice_marca");
    } else {
        q.MacroByName("ordine").setValore("ORDER BY quantita_da, codice_marca");
    }
    q.setParametro("codice_soggetto", codiceSoggetto);
    q.setParametro("codice_articolo", codiceArticolo);

    const RowSet rs = q.Open();
    if (rs.isEmpty()) return;
    prezzo = rs.at(0, "prezzo_fornitore").asDecimal();
    sconto = rs.at(0, "sconto_fornitore").asDecimal();
}

void GetPrezzoRigaOfferta(Connection& db, int idOfferta, int revisioneOfferta, const QString& codiceArticolo,
                          int revisioneArticolo, DatiRigaOfferta& dati) {
    // Clears what an earlier call may have left in `dati`, Trovato included, before the query can
    // fail or find nothing.
    dati = DatiRigaOfferta{};
    const RowSet rs = db.query(
        "SELECT id_offerta, revisione_offerta, numero_riga, codice_articolo, revisione_articolo,"
        " prezzo_unitario, sconto_1, sconto_2, sconto_3, sconto_4 "
        "FROM offerte_clienti_righe"
        " WHERE id_offerta = :p_id_offerta AND revisione_offerta = :p_revisione_offerta"
        "   AND codice_articolo = :p_codice_articolo AND revisione_articolo = :p_revisione_articolo"
        " ORDER BY numero_riga",
        {{"p_id_offerta", idOfferta},
         {"p_revisione_offerta", revisioneOfferta},
         {"p_codice_articolo", codiceArticolo},
         {"p_revisione_articolo", revisioneArticolo}});
    // An article can stand on several lines of one offer; the ORDER BY makes the lowest
    // numero_riga the one that is read.
    if (rs.isEmpty()) return;
    dati.PrezzoUnitario = RoundTo4Decimals(rs.at(0, "prezzo_unitario").asDecimal());
    dati.Sconto1 = rs.at(0, "sconto_1").asDecimal();
    dati.Sconto2 = rs.at(0, "sconto_2").asDecimal();
    dati.Sconto3 = rs.at(0, "sconto_3").asDecimal();
    dati.Sconto4 = rs.at(0, "sconto_4").asDecimal();
    // Set last, after the fields have been read. It lets the caller tell a line priced at 0 from
    // no line at all.
    dati.Trovato = true;
}

QString GetCodiceIvaAllaData(Connection& db, const QDateTime& data, const QString& codiceCorrente) {
    // The latest start date not after `data` wins, and codice_iva settles a tie so that the answer
    // is repeatable. A database error is not covered by the fallback code and reaches the caller.
    const RowSet rs = db.query("SELECT"
                                 "  codice_iva "
                                 "FROM"
                                 "  codici_iva "
                                 "WHERE"
                                 "  in_vigore = true AND"
                                 "  data_vigore <= :data_vigore "
                                 "ORDER BY"
                                 "  data_vigore DESC, codice_iva",
                                 {{"data_vigore", data}});
    if (rs.isEmpty()) return codiceCorrente;
    return rs.at(0, "codice_iva").asString();
}

// ---- Reports ------------------------------------------------------------------

QString NomeReportDaFile(const QString& nomeFile) {
    const qsizetype punto = nomeFile.lastIndexOf('.');
    const qsizetype separatore = std::max(nomeFile.lastIndexOf('/'), nomeFile.lastIndexOf('\\'));
    // A dot counts as an extension only after the last separator of either kind: "rep.v2/picking"
    // stays whole, while "rep.v2/picking.fr3" loses ".fr3" and keeps its folder. With neither dot
    // nor separator both positions are -1 and the name is returned unchanged. Only the last
    // extension goes, so "a.b.fr3" gives "a.b".
    return punto > separatore ? nomeFile.left(punto) : nomeFile;
}

QString GetPercorsoReport(const QString& nomeFile, const QString& cartellaLocale, const QString& cartellaStandard) {
    // The order of this list is the rule of precedence: a template in the local folder hides the
    // standard one of the same name.
    for (const QString& cartella : {cartellaLocale, cartellaStandard}) {
        const QFileInfo file(cartella + nomeFile);
        // An unset folder is skipped, since the bare file name would otherwise be looked up in the
        // working directory. A directory with the report's name does not count as found.
        if (!cartella.isEmpty() && file.isFile()) return file.filePath();
    }
    throw EKvaError(QStringLiteral("Errore:report ") + nomeFile + QStringLiteral(" non trovato!"));
}

}  // namespace KvaDBUtils
