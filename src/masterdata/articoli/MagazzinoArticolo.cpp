/*
 * Builds the SQL for an article's stock figures and movement list, and derives balances, row
 * colours, captions and realignment parameters from the rows it returns. The query builders hold
 * fixed text with macros for whole conditions, where a filter that is off becomes 0=0; they share
 * condizioneRevisione, so each gives the movements table the alias m. For a list, the rows of
 * queryMovimenti and the result of saldoIniziale, both taken with the same filters, go to
 * calcolaProgressivi, which fills the columns the SQL leaves as placeholders. The reference type
 * and key on each row then identify the document that one of the leggiRif functions reads. Nothing
 * is kept between calls: the connection and the filters arrive as arguments.
 */
#include "masterdata/articoli/MagazzinoArticolo.h"
#include "core/grid/Formati.h"
#include "db/Connection.h"

namespace magazzinoArticolo {

namespace {

const QString FormatoDataSaldo = QStringLiteral("dd/MM/yyyy");

// "ONLY" reads the movements alone; empty adds the tables that inherit from them.
FrammentoSql soloMovimenti(bool realTime) { return realTime ? FrammentoSql("") : FrammentoSql("ONLY"); }

// Reads the day that queryMovimenti casts from the movement's timestamp, so the time of day is
// already gone. The row must exist; callers check for an empty list first.
QDate dataRiga(const RowSet& righe, int riga) { return righe.at(riga, "data").asDate(); }

}  // namespace

// Surrounding blanks are accepted, so " 3 " gives 3. A negative number, a text that is not a
// number and one too large for an int all give nothing, which the queries then read as every
// revision.
std::optional<int> revisioneDaTesto(const QString& testo) {
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

// The fragment names the alias m, so it fits only a query that calls its movements table that.
// With a revision given, movements whose revision is NULL drop out, because the comparison is not
// true for them; without one they stay in.
FrammentoSql condizioneRevisione(std::optional<int> revisione) {
    if (!revisione) return FrammentoSql("0=0");
    return "m.revisione_articolo = " + FrammentoSql::valore(*revisione);
}

// ---- the stock figures -------------------------------------------------------------

TzMacroQuery queryGiacenza(Connection& db, const QString& codice, std::optional<int> revisione) {
    // IS NOT TRUE and IS TRUE settle the NULL flags: a warehouse with no inspection flag counts as
    // not awaiting inspection, while one with no stock flag is left out. ONLY is fixed here, so
    // rows of inheriting tables do not enter this total.
    TzMacroQuery q(&db);
    q.setSQL({"SELECT m.codice_unita_misura, sum(m.quantita_movimento) AS giacenza",
              "  FROM ONLY movimenti_magazzino m",
              "  JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino",
              " WHERE m.codice_articolo = :codice_articolo AND m.fase IS NULL",
              "   AND g.magazzino_attesa_controllo IS NOT TRUE AND g.determina_giacenza IS TRUE",
              "   AND (%revisione_articolo)",
              " GROUP BY m.codice_unita_misura",
              " ORDER BY m.codice_unita_misura"});
    q.setParametro("codice_articolo", codice);
    // The macro puts SQL text into the statement, unlike the parameter above, which sends a value.
    // The parentheses around it in the text keep a condition containing OR from escaping the other
    // filters.
    q.MacroByName("revisione_articolo").setValore(condizioneRevisione(revisione));
    return q;
}

// An article moved in two units has two rows, and only the first by unit code is returned: with 12
// in KG and 5 in PZ the result is 12 KG. The ORDER BY of the query is what makes that choice
// stable.
Giacenza leggiGiacenza(Connection& db, const QString& codice, std::optional<int> revisione) {
    const RowSet righe = queryGiacenza(db, codice, revisione).Open();
    if (righe.isEmpty()) return {};
    return {righe.at(0, "giacenza").asDecimal(), righe.at(0, "codice_unita_misura").asString()};
}

// The test on the phase drops both NULL and 0, so these rows never overlap those of queryGiacenza.
// The unit comes from the article and not from the movement, so movements recorded in different
// units are added into one sum. The warehouse's stock flag is not looked at here.
TzMacroQuery queryGiacenzaDiProduzione(Connection& db, const QString& codice, std::optional<int> revisione) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT m.codice_magazzino, g.nome_magazzino, m.fase, sum(m.quantita_movimento) AS giacenza,",
              "       a.codice_unita_misura",
              "  FROM ONLY movimenti_magazzino m",
              "  JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino",
              "  JOIN articoli a ON a.codice_articolo = m.codice_articolo",
              " WHERE m.codice_articolo = :codice_articolo AND m.fase > 0",
              "   AND g.magazzino_attesa_controllo IS NOT TRUE AND (%rev)",
              " GROUP BY m.codice_magazzino, g.nome_magazzino, m.fase, a.codice_unita_misura",
              "HAVING sum(m.quantita_movimento) <> 0",
              " ORDER BY m.codice_magazzino, m.fase"});
    q.setParametro("codice_articolo", codice);
    q.MacroByName("rev").setValore(condizioneRevisione(revisione));
    return q;
}

// With no GROUP BY the aggregate returns one row even when nothing matches, and COALESCE turns its
// NULL into 0. In a work-in-progress warehouse, a movement of 10 tied to a job order and one of 4
// without it add only 4.
TzMacroQuery queryDisponibilita(Connection& db, const QString& codice, std::optional<int> revisione) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT COALESCE(sum(m.quantita_movimento), 0) AS disponibilita",
              "  FROM movimenti_magazzino m",
              "  JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino",
              " WHERE m.codice_articolo = :codice_articolo",
              "   AND g.magazzino_attesa_controllo IS NOT TRUE AND g.magazzino_zona_franca IS NOT TRUE",
              "   AND (g.magazzino_working_progress IS NOT TRUE OR m.codice_commessa IS NULL)",
              "   AND (%revisione_articolo)"});
    q.setParametro("codice_articolo", codice);
    q.MacroByName("revisione_articolo").setValore(condizioneRevisione(revisione));
    return q;
}

Decimal leggiDisponibilita(Connection& db, const QString& codice, std::optional<int> revisione) {
    const RowSet righe = queryDisponibilita(db, codice, revisione).Open();
    return righe.isEmpty() ? Decimal() : righe.at(0, "disponibilita").asDecimal();
}

// The left join on lots keeps movements that have no lot, which an inner join would drop from the
// sum. Zero sums are removed per group, so the lot option can change which rows appear: two lots
// with the same supplier code holding 5 and -5 vanish when merged, but show as two rows in detail.
TzMacroQuery queryGiacenzaMagazzini(Connection& db, const QString& codice, std::optional<int> revisione,
                                    const OpzioniGiacenzaMagazzini& opzioni) {
    TzMacroQuery q(&db);
    q.setSQL({"SELECT m.codice_magazzino, g.nome_magazzino, %id_lotto_materiale, l.codice_lotto_fornitore,",
              "       sum(m.quantita_movimento) AS giacenza, a.codice_unita_misura",
              "  FROM %ONLY movimenti_magazzino m",
              "  JOIN magazzini g ON g.codice_magazzino = m.codice_magazzino",
              "  LEFT JOIN lotti_materiale l ON l.id_lotto_materiale = m.id_lotto_materiale",
              "  JOIN articoli a ON a.codice_articolo = m.codice_articolo",
              " WHERE m.codice_articolo = :codice_articolo AND m.fase IS NULL",
              "   AND g.magazzino_attesa_controllo IS NOT TRUE AND g.determina_giacenza IS TRUE",
              "   AND (%rev)",
              " GROUP BY m.codice_magazzino, g.nome_magazzino, a.codice_unita_misura, l.codice_lotto_fornitore,",
              "       %group_id_lotto_materiale",
              "HAVING sum(m.quantita_movimento) <> 0",
              " ORDER BY m.codice_magazzino %order_id_lotto_materiale, l.codice_lotto_fornitore"});
    q.setParametro("codice_articolo", codice);
    q.MacroByName("rev").setValore(condizioneRevisione(revisione));
    q.MacroByName("ONLY").setValore(soloMovimenti(opzioni.realTime));
    // The three lot macros must change together, since a column that is selected but not grouped
    // is an SQL error. With lots 7 and 8 of one supplier code holding 5 and 3, detail gives two
    // rows and the other branch a single row of 8.
    if (opzioni.dettaglioLotti) {
        q.MacroByName("id_lotto_materiale").setValore("m.id_lotto_materiale");
        q.MacroByName("group_id_lotto_materiale").setValore("m.id_lotto_materiale");
        // This macro brings its own leading comma because the text has none before it; the
        // grouping macro follows a comma and must therefore always expand to an expression.
        q.MacroByName("order_id_lotto_materiale").setValore(", m.id_lotto_materiale");
    } else {
        // A typed NULL keeps the column in the result, with the same name and position, so readers
        // of the rows need not know which option was chosen.
        q.MacroByName("id_lotto_materiale").setValore("CAST(NULL AS integer) AS id_lotto_materiale");
        q.MacroByName("group_id_lotto_materiale").setValore("CAST(NULL AS integer)");
        q.MacroByName("order_id_lotto_materiale").setValore(" ");
    }
    return q;
}

// The join on distinta_base is there only to repeat the article once for each of its rows, and
// being a left join it still leaves one row when there are none. For an unknown code the sum is 0
// and the result is the given stock with its sign reversed.
Decimal utilizzato(Connection& db, const QString& codice, const Decimal& giacenzaTotale) {
    const Decimal totale = db.scalar<Decimal>(
        "SELECT COALESCE(sum(magazzino_giacenza_articolo(a.codice_articolo, NULL)), 0)"
        "  FROM articoli a LEFT JOIN distinta_base d ON d.codice_articolo = a.codice_articolo"
        " WHERE a.codice_articolo = :codice_articolo",
        {{"codice_articolo", codice}});
    return totale - giacenzaTotale;
}

// ---- the movement list -------------------------------------------------------------

FrammentoSql condizioneCausaliPerTipo(Connection& db, int tipo) {
    // Kinds outside the list are answered before the database is asked, with a condition that lets
    // every causal through.
    if (tipo < 1 || tipo > 4) return FrammentoSql("0=0");
    // Kind 4 is reached through the ELSE branch, which relies on the range check above. A causal
    // whose carico_scarico is NULL belongs to kind 4 alone, because the comparisons of the other
    // kinds are not true for NULL.
    const RowSet causali = db.query("SELECT codice_causale FROM causali"
                                    " WHERE CASE :tipo WHEN 1 THEN carico_scarico IN ('C', 'S')"
                                    "                  WHEN 2 THEN carico_scarico = 'C'"
                                    "                  WHEN 3 THEN carico_scarico = 'S'"
                                    "                  ELSE carico_scarico IS NULL END"
                                    " ORDER BY codice_causale",
                                    {{"tipo", tipo}});
    QStringList codici;
    for (int i = 0; i < causali.rowCount(); ++i) codici << causali.at(i, "codice_causale").asString();
    if (codici.isEmpty()) return FrammentoSql("0=0");
    // The codes are those found at this moment; a causal added later is not matched until the
    // condition is built again. The column has no alias, which works in queryMovimenti because the
    // inner select reads a single table.
    return "codice_causale = ANY(" + FrammentoSql::valore(codici) + ")";
}

// A group's reference is the first found among job order, incoming note, outgoing note and manual
// internal movement; an internal movement that is not manual gets no type and no key. At equal
// times loads come first, then causals without a kind, then unloads, so the running balance rises
// before it falls: from 0, a load of 5 and an unload of 5 at the same instant show 5 and 0, not -5
// and 0. That order also decides the values calcolaProgressivi writes.
TzMacroQuery queryMovimenti(Connection& db, const FiltriMovimenti& f) {
    TzMacroQuery q(&db);
    // The movements are grouped first, over the article's rows alone; what
    // hangs from the group's keys (causal, documents, lot attributes) is
    // joined to the groups afterwards, so it is read once per group.
    q.setSQL(
        {"SELECT g.data, g.data_e_ora, g.codice_articolo, g.id_lotto_materiale, g.revisione_articolo,",
         "       g.codice_magazzino, g.quantita, g.codice_unita_misura, CAST(NULL AS numeric) AS progressivo_pezzi,",
         "       g.codice_causale, c.descrizione_causale, r.riferimento, r.tipo_riferimento, r.pk,",
         "       0 AS colore, trova_nota(r.tipo_riferimento, r.pk) AS nota, g.fase_padre,",
         "       %json_attributi AS json_attributi",
         "  FROM (SELECT CAST(date_trunc('day', m.data_e_ora) AS date) AS data, m.data_e_ora, m.codice_articolo,",
         "               m.id_lotto_materiale, m.revisione_articolo, m.codice_magazzino, m.codice_unita_misura,",
         "               m.codice_causale, m.codice_commessa, m.id_ddt_ingresso, m.id_ddt_uscita,",
         "               m.id_movimento_interno, m.fase_padre, sum(m.quantita_movimento) AS quantita",
         "          FROM %ONLY movimenti_magazzino m",
         "         WHERE m.codice_articolo = :codice_articolo AND m.fase IS NULL",
         "           AND (%inizio) AND (%fine) AND (%revisione) AND (%magazzino) AND (%causale)",
         "           AND (%lotto) AND (%contropartita) AND (%condizione)",
         "         GROUP BY m.data_e_ora, m.codice_articolo, m.id_lotto_materiale, m.revisione_articolo,",
         "               m.codice_magazzino, m.codice_unita_misura, m.codice_causale, m.codice_commessa,",
         "               m.id_ddt_ingresso, m.id_ddt_uscita, m.id_movimento_interno, m.fase_padre",
         "        %segno %primi_gruppi) g",
         "  LEFT JOIN causali c ON c.codice_causale = g.codice_causale",
         "  LEFT JOIN ddt_ingresso di ON di.id_ddt_ingresso = g.id_ddt_ingresso",
         "  LEFT JOIN ddt_uscita du ON du.id_ddt_uscita = g.id_ddt_uscita",
         "  LEFT JOIN movimenti_interni mi ON mi.id_movimento_interno = g.id_movimento_interno",
         "        AND mi.movimento_manuale",
         "  CROSS JOIN LATERAL (SELECT",
         "        CASE WHEN g.codice_commessa IS NOT NULL THEN g.codice_commessa",
         "             WHEN di.id_ddt_ingresso IS NOT NULL THEN di.codice_bolla",
         "             WHEN du.id_ddt_uscita IS NOT NULL THEN du.codice_bolla",
         "             WHEN mi.id_movimento_interno IS NOT NULL THEN CAST(mi.id_movimento_interno AS text)",
         "             ELSE '' END AS riferimento,",
         "        CASE WHEN g.codice_commessa IS NOT NULL THEN 'COM'",
         "             WHEN di.id_ddt_ingresso IS NOT NULL THEN 'DIN'",
         "             WHEN du.id_ddt_uscita IS NOT NULL THEN 'DOU'",
         "             WHEN mi.id_movimento_interno IS NOT NULL THEN 'MVI' END AS tipo_riferimento,",
         "        CASE WHEN g.codice_commessa IS NOT NULL THEN g.codice_commessa",
         "             WHEN di.id_ddt_ingresso IS NOT NULL THEN CAST(di.id_ddt_ingresso AS text)",
         "             WHEN du.id_ddt_uscita IS NOT NULL THEN CAST(du.id_ddt_uscita AS text)",
         "             WHEN mi.id_movimento_interno IS NOT NULL THEN CAST(mi.id_movimento_interno AS text)",
         "        END AS pk) r",
         " ORDER BY g.data, g.data_e_ora,",
         "       CASE WHEN c.carico_scarico = 'C' THEN 0 WHEN c.carico_scarico IS NULL THEN 1 ELSE 2 END,",
         "       g.quantita %limite"});
    q.setParametro("codice_articolo", f.codiceArticolo);
    // Dates count only while the date filter is on, and each end is tested separately, so a period
    // may be open on one side.
    const bool conInizio = f.filtraData && f.inizio.isValid(), conFine = f.filtraData && f.fine.isValid();
    q.MacroByName("inizio").setValore(conInizio ? "m.data_e_ora >= " + FrammentoSql::valore(f.inizio)
                                                : FrammentoSql("0=0"));
    // Up to and including the first instant of the day after the end date.
    q.MacroByName("fine").setValore(conFine ? "m.data_e_ora <= " + FrammentoSql::valore(f.fine.addDays(1))
                                            : FrammentoSql("0=0"));
    q.MacroByName("ONLY").setValore(soloMovimenti(f.realTime));
    q.MacroByName("revisione").setValore(condizioneRevisione(f.revisione));
    // The macro stands inside parentheses, and an empty fragment would leave "()" there, which is
    // not valid SQL; hence the neutral condition here and for the causals.
    q.MacroByName("magazzino").setValore(f.magazzino.isEmpty() ? FrammentoSql("0=0") : f.magazzino);
    q.MacroByName("causale").setValore(f.causale.isEmpty() ? FrammentoSql("0=0") : f.causale);
    // The subquery depends on the lot of the finished group, so it runs after the grouping and
    // cannot multiply rows or alter the sums. A lot without the attribute, or a group without a
    // lot, gives NULL. Both forms cast to the same type, so the column does not change with the
    // filter.
    q.MacroByName("json_attributi")
        .setValore(f.attributo.isEmpty()
                       ? FrammentoSql("CAST('' AS varchar(100))")
                       : "CAST((SELECT json_object_agg(v.codice_attributo, v.valore_attributo)"
                         " FROM lotti_materiale_attributi_valori v"
                         " WHERE v.id_lotto_materiale = g.id_lotto_materiale) ->> " +
                             FrammentoSql::valore(f.attributo) + " AS varchar(100))");
    // Without a chosen lot, movements that have none are listed too; with one, they are excluded.
    q.MacroByName("lotto").setValore(f.lotto ? "m.id_lotto_materiale = " + FrammentoSql::valore(*f.lotto)
                                             : FrammentoSql("0=0"));
    q.MacroByName("contropartita")
        .setValore(f.escludiContropartita ? FrammentoSql("m.contropartita = false") : FrammentoSql("0=0"));
    // The sign is judged on the sum of the group, not on single movements, hence HAVING and not
    // WHERE. A group of 5 and -5 sums to 0 and is listed among the positives.
    q.MacroByName("segno").setValore(f.segno == Segno::Positivi ? FrammentoSql("HAVING sum(m.quantita_movimento) >= 0")
                                     : f.segno == Segno::Negativi ? FrammentoSql("HAVING sum(m.quantita_movimento) < 0")
                                                                  : FrammentoSql(""));
    // This macro and the two below have no filter behind them, but their names stand in the text
    // and need a value before the query can run. The last two are given their real content by
    // queryPrimaPaginaMovimenti.
    q.MacroByName("condizione").setValore("0=0");
    q.MacroByName("limite").setValore(FrammentoSql(""));
    q.MacroByName("primi_gruppi").setValore(FrammentoSql(""));
    return q;
}

TzMacroQuery queryPrimaPaginaMovimenti(Connection& db, const FiltriMovimenti& filtri, int righe) {
    // Starting from the complete query keeps filters, columns and order identical; only the two
    // cutting macros are set again. The sign condition comes before the inner cut, so groups it
    // rejects do not use up places.
    TzMacroQuery q = queryMovimenti(db, filtri);
    // The list runs by time: its first rows are among the groups of the first
    // times, those of the last time included whole. Cut there, the groups are
    // read in the order of time and only those few are joined and sorted.
    q.MacroByName("primi_gruppi")
        .setValore("ORDER BY m.data_e_ora FETCH FIRST " + FrammentoSql::valore(qint64(righe)) + " ROWS WITH TIES");
    // The inner cut may keep more groups than asked, and this limit trims them after the final
    // sort. For 2 rows and groups at 9, 10, 10 and 11 o'clock, the inner select keeps three; the
    // causal and the quantity then decide which of the two at 10 is shown. Cutting to exactly 2
    // inside could keep the wrong one.
    q.MacroByName("limite").setValore("LIMIT " + FrammentoSql::valore(qint64(righe)));
    return q;
}

// The bound is strict here and inclusive in the list, so a movement at the first instant of the
// start day belongs to the list and not to the opening balance: none is counted twice and none is
// lost between them.
Decimal saldoIniziale(Connection& db, const FiltriMovimenti& f) {
    // Without a start date the balance counts from 1899-12-31: nothing.
    if (!f.filtraData || !f.inizio.isValid()) return Decimal();
    TzMacroQuery q(&db);
    // Joining with USING merges the two warehouse columns into one, so the warehouse fragment,
    // written on a plain codice_magazzino, is not ambiguous. A join with ON would make the
    // statement fail as soon as that filter is set.
    q.setSQL({"SELECT COALESCE(sum(m.quantita_movimento), 0) AS saldo",
              "  FROM movimenti_magazzino m",
              "  JOIN magazzini g USING (codice_magazzino)",
              " WHERE m.codice_articolo = :codice_articolo AND m.fase IS NULL",
              "   AND g.magazzino_attesa_controllo IS NOT TRUE",
              "   AND (%revisione) AND (%magazzino) AND m.data_e_ora < :inizio"});
    q.setParametro("codice_articolo", f.codiceArticolo);
    q.setParametro("inizio", f.inizio);
    q.MacroByName("revisione").setValore(condizioneRevisione(f.revisione));
    q.MacroByName("magazzino").setValore(f.magazzino.isEmpty() ? FrammentoSql("0=0") : f.magazzino);
    const RowSet r = q.Open();
    return r.isEmpty() ? Decimal() : r.at(0, "saldo").asDecimal();
}

// The rows must be in list order and carry the four columns looked up here. From an opening
// balance of 10, quantities 5, -3 and 2 with references A, A and B give balances 15, 12 and 14 and
// colours 1, 1 and 0. An empty list returns the opening balance unchanged.
Decimal calcolaProgressivi(RowSet& movimenti, const Decimal& saldoIniziale) {
    const int quantita = movimenti.indexOf("quantita"), progressivo = movimenti.indexOf("progressivo_pezzi");
    const int riferimento = movimenti.indexOf("riferimento"), colore = movimenti.indexOf("colore");
    Decimal saldo = saldoIniziale;
    // Starts as a null string, which Qt treats as equal to an empty one: a first row without
    // reference keeps colour 0, and any other first row gets 1.
    QString precedente;
    int colorePrecedente = 0;
    for (int i = 0; i < movimenti.rowCount(); ++i) {
        saldo += Campo(movimenti.value(i, quantita)).asDecimal();
        const QString rif = Campo(movimenti.value(i, riferimento)).asString();
        // Only the row just before is compared, so a reference that returns later in the list may
        // get the other colour. Subtracting from 1 swaps 0 and 1.
        const int c = rif != precedente ? 1 - colorePrecedente : colorePrecedente;
        movimenti.setValue(i, progressivo, QVariant::fromValue(saldo));
        movimenti.setValue(i, colore, c);
        precedente = rif;
        colorePrecedente = c;
    }
    // Computed values of a read-only list: nothing to write back.
    movimenti.commitUpdates();
    return saldo;
}

// The captions depend on the order of the list, since the first and last rows stand for the
// earliest and latest day.
DidascalieSaldo didascalieSaldo(const FiltriMovimenti& f, const RowSet& movimenti) {
    const QString prefisso = QStringLiteral("Saldo al ");
    auto testo = [&](const QDate& data, int rigaSenzaData) {
        // A filter date wins even when no movement falls on it, and even for an empty list. The
        // emptiness test after it must come before the row is read, because the last index of an
        // empty list is -1.
        if (f.filtraData && data.isValid()) return prefisso + data.toString(FormatoDataSaldo);
        if (movimenti.isEmpty()) return QString();
        return prefisso + dataRiga(movimenti, rigaSenzaData).toString(FormatoDataSaldo);
    };
    // Each end is resolved separately: with a start date and no end date, the first caption shows
    // the filter's day and the second that of the last row.
    return {testo(f.inizio, 0), testo(f.fine, movimenti.rowCount() - 1)};
}

QString testoSaldo(const Decimal& saldo) { return formati::formattaMaschera(saldo, QStringLiteral("0.00##")); }

// ---- the documents behind a movement ------------------------------------------------

std::optional<int> idRiferimento(const QVariant& pk) {
    bool ok = false;
    // The list delivers its keys as text whatever the document, so the number is recovered here. A
    // null key becomes an empty text, fails the conversion and gives nothing.
    const int id = pk.toString().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return id;
}

// A job order linked to several customer order lines comes back once per line with the same
// heading data, and once with empty order fields when it has no link. COALESCE is needed because
// joining text with NULL gives NULL, which would lose the article code along with the missing
// description.
RowSet leggiRifCommessa(Connection& db, const QString& codiceCommessa) {
    return db.query("SELECT c.codice_commessa, c.codice_articolo || ' - ' || COALESCE(a.descrizione_articolo, '')"
                    "       AS prodotto, c.data_avvio, c.data_chiusura, x.id_ordine_cliente, x.numero_riga"
                    "  FROM commesse c"
                    "  LEFT JOIN commesse_x_ordini_cliente x ON x.codice_commessa = c.codice_commessa"
                    "  LEFT JOIN articoli a ON a.codice_articolo = c.codice_articolo"
                    " WHERE c.codice_commessa = :codice_commessa"
                    " ORDER BY x.id_ordine_cliente, x.numero_riga",
                    {{"codice_commessa", codiceCommessa}});
}

// One row per line of the note, or a single row with no reference when it has no lines. The flag
// tells which kind of order the number in riferimento belongs to, as supplier and customer orders
// share that column.
RowSet leggiRifDDTIngresso(Connection& db, int idDDT) {
    return db.query("SELECT d.id_ddt_ingresso, d.codice_bolla, s.nome_soggetto, d.data_ricevimento,"
                    "       COALESCE(r.id_ordine_fornitore, r.id_ordine_cliente) AS riferimento,"
                    "       r.id_ordine_cliente IS NOT NULL AS per_conto_lavoro"
                    "  FROM ddt_ingresso d"
                    "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto"
                    "  LEFT JOIN ddt_ingresso_righe r ON r.id_ddt_ingresso = d.id_ddt_ingresso"
                    " WHERE d.id_ddt_ingresso = :id_ddt_ingresso"
                    " ORDER BY r.numero_riga",
                    {{"id_ddt_ingresso", idDDT}});
}

// The condition on the line's article also discards notes that have no line for it, so the result
// can be empty although the note exists. A missing revision is sent as NULL and switches its
// condition off; the cast gives that NULL a type the server can work with.
RowSet leggiRifDDTUscita(Connection& db, int idDDT, const QString& codiceArticolo, std::optional<int> revisione) {
    return db.query("SELECT d.id_ddt_uscita, d.codice_bolla, s.nome_soggetto, d.data_bolla, r.id_ordine_cliente,"
                    "       d.note"
                    "  FROM ddt_uscita d"
                    "  LEFT JOIN ddt_uscita_righe r ON r.id_ddt_uscita = d.id_ddt_uscita"
                    "  LEFT JOIN clienti_fornitori s ON s.codice_soggetto = d.codice_soggetto"
                    " WHERE d.id_ddt_uscita = :id_ddt_uscita AND r.codice_articolo = :codice_articolo"
                    "   AND (CAST(:revisione AS integer) IS NULL OR r.revisione_articolo = :revisione)"
                    " ORDER BY r.riga",
                    {{"id_ddt_uscita", idDDT},
                     {"codice_articolo", codiceArticolo},
                     {"revisione", revisione ? QVariant(*revisione) : QVariant()}});
}

RowSet leggiRifMovimentoInterno(Connection& db, int idMovimento) {
    return db.query("SELECT id_movimento_interno, nome_utente, note FROM movimenti_interni"
                    " WHERE id_movimento_interno = :id_movimento_interno",
                    {{"id_movimento_interno", idMovimento}});
}

// ---- the realignment ---------------------------------------------------------------

std::optional<QVariantList> parametriRiallineamento(const QString& codice, bool generaDistinta,
                                                    std::optional<int> revisione, const QString& magazzino,
                                                    const QVariant& giacenza) {
    // This check has to come first: the next line reads the revision without testing it again.
    if (generaDistinta && !revisione) return std::nullopt;
    // For an article without a bill of materials the revision is ignored even if one was chosen.
    const QString revisioneTesto = generaDistinta ? QString::number(*revisione) : QStringLiteral("-1");
    const Campo g(giacenza);
    // Normalizing drops trailing zeros, so 12.500 is passed as 12.5. A null stock becomes an empty
    // text and stays distinct from a stock of 0.
    const QString giacenzaTesto = g.isNull() ? QString() : g.asDecimal().normalized().toString();
    // The values are told apart by position alone, so their order is part of the contract with
    // whoever reads the list.
    return QVariantList{codice, revisioneTesto, magazzino, giacenzaTesto};
}

}  // namespace magazzinoArticolo
