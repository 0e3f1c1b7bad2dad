/*
 * Builds the SQL text and bound parameters of a registry's list, finds rows again by key, and
 * decides how much of the list to read at a time. A query is first given its lines by preparaQuery
 * or preparaQueryConfigurata; condizioneRicerca produces the fragment for its search macro, and
 * espansione or espansioneRiga turns the whole into a statement. The row helpers compare values by
 * their text. Caricamento supplies the LIMIT fragments and remembers read times per statement, the
 * one state kept between calls here.
 */
#include "core/RegistroSpalla.h"
#include "db/Errors.h"

TFiltroRegistro DefinizioneRegistro::filtro(const QString& didascalia, const QString& campi,
                                            const QList<FrammentoSql>& espressioni) {
    TFiltroRegistro f;
    f.Didascalia = didascalia;
    f.Campi = campi;
    f.Espressioni = espressioni;
    return f;
}

// Setting Lookup is what makes condizioneRicerca compare for equality; Espressioni stays empty, so
// the key field alone is searched.
TFiltroRegistro DefinizioneRegistro::filtroLookup(const QString& didascalia, const QString& campoChiave,
                                                  const QString& campiLista, const QString& tabellaLista) {
    TFiltroRegistro f;
    f.Didascalia = didascalia;
    f.Campi = campoChiave;
    f.CampiLista = campiLista;
    f.TabellaLista = tabellaLista;
    f.Lookup = true;
    return f;
}

namespace registroSpalla {

void preparaQuery(TzMacroQuery& q) {
    q.setSQL({"SELECT %campi", "FROM %tabella", "WHERE (%condizione_temporale)", "  AND (%condizione_fissa)",
              "  AND (%condizioni)", "%GROUP_BY", "%HAVING", "%ORDER_BY", "%LIMIT"});
    q.MacroByName("campi").setValore("*");
    q.MacroByName("tabella").setValore("articoli");
    // The neutral "0=0" keeps each WHERE and AND line valid SQL while no condition has been set.
    q.MacroByName("condizione_temporale").setValore("0=0");
    q.MacroByName("condizione_fissa").setValore("0=0");
    q.MacroByName("condizioni").setValore("0=0");
    q.MacroByName("GROUP_BY").setValore(FrammentoSql());
    q.MacroByName("HAVING").setValore(FrammentoSql());
    q.MacroByName("ORDER_BY").setValore(FrammentoSql());
    q.MacroByName("LIMIT").setValore(" ");
}

QStringList campiDi(const QString& elenco) {
    QStringList campi;
    // "nome, ,cognome," gives nome and cognome: the blank piece and the trailing one are dropped.
    for (const QString& c : elenco.split(QLatin1Char(','))) {
        const QString t = c.trimmed();
        if (!t.isEmpty()) campi << t;
    }
    return campi;
}

QStringList terminiRicerca(const QString& testo) { return testo.split(QStringLiteral("&&")); }

// With fields "nome,cognome" and text "ros&&mar" the result is (nome contains ros AND nome
// contains mar) OR (cognome contains ros AND cognome contains mar).
FrammentoSql condizioneRicerca(const TFiltroRegistro& filtro, const QString& testo) {
    const QStringList termini = terminiRicerca(testo);
    QList<FrammentoSql> cercati;
    for (const QString& campo : campiDi(filtro.Campi)) cercati << FrammentoSql::identificatore(campo);
    // In parentheses, so that an operator of the expression never binds to
    // what the search puts around it.
    for (const FrammentoSql& espressione : filtro.Espressioni)
        if (!espressione.isEmpty()) cercati << (FrammentoSql("(") + espressione + ")");
    QList<FrammentoSql> gruppi;
    for (const FrammentoSql& id : cercati) {
        QList<FrammentoSql> condizioni;
        for (const QString& termine : termini) {
            // The cast lets a numeric key be compared with typed text: "12" finds 12 but not 112.
            if (filtro.Lookup)
                condizioni << (FrammentoSql("CAST(") + id + " AS text) = " + FrammentoSql::valore(termine));
            else
                condizioni << FrammentoSql::contiene(id, termine);
        }
        gruppi << (FrammentoSql("(") + FrammentoSql::unisci(condizioni, " AND ") + ")");
    }
    // An entry without fields selects nothing rather than everything.
    if (gruppi.isEmpty()) return FrammentoSql("1=0");
    // The OR is left bare here; the parentheses around %condizioni in the statement keep it from
    // escaping the AND before it.
    return FrammentoSql::unisci(gruppi, " OR ");
}

// With no SELECT or FROM of its own, the query is complete only when espansione receives a source
// to put in front.
void preparaQueryConfigurata(TzMacroQuery& q) {
    q.setSQL({"WHERE (%condizione_temporale)", "  AND (%condizione_fissa)", "  AND (%condizioni)", "%GROUP_BY",
              "%HAVING", "%ORDER_BY", "%LIMIT"});
}

TzMacroQuery::Espansione espansione(const TzMacroQuery& q, const std::optional<QString>& sorgente) {
    TzMacroQuery::Espansione e = q.ExpandMacros();
    // Only text is put in front, so the parameters already collected stay as they are. The line
    // break before the closing parenthesis keeps a "--" comment ending the source from swallowing
    // it.
    if (sorgente)
        e.sql = QStringLiteral("SELECT * FROM (\n") + *sorgente + QStringLiteral("\n) AS query_registro\n") + e.sql;
    return e;
}

TzMacroQuery::Espansione espansioneRiga(const TzMacroQuery& q, const QString& campoChiave, const QVariant& valore,
                                        const std::optional<QString>& sorgente) {
    // Works on a copy, so the caller's query keeps its LIMIT; without one, a row beyond the loaded
    // page is found too.
    TzMacroQuery intera = q;
    intera.MacroByName("LIMIT").setValore(" ");
    TzMacroQuery::Espansione e = espansione(intera, sorgente);
    int contatore = 0;
    const FrammentoSql chiave =
        FrammentoSql("riga_registro.") + FrammentoSql::identificatore(campoChiave) + " = " + FrammentoSql::valore(valore);
    // The server pushes the key condition down into the statement, so only
    // that row is read, not the whole list.
    e.sql = QStringLiteral("SELECT * FROM (\n") + e.sql + QStringLiteral("\n) AS riga_registro WHERE ") +
            chiave.scrivi(e.parametri, contatore, QStringLiteral("__chiave"));
    return e;
}

ParametriGestione parametriChiave(const RowSet& righe, int riga, const QList<TColumnRegistro>& colonne) {
    ParametriGestione p;
    p.reserve(10);
    // All ten places exist from the start, so those without a key column stay invalid QVariants.
    for (int i = 0; i < 10; ++i) p << QVariant();
    int n = 0;
    for (const TColumnRegistro& c : colonne) {
        if (!c.ChiavePrimaria) continue;
        // Checked before writing: an eleventh key column would land past the last index, 9.
        if (n >= 10) throw EKvaError(QStringLiteral("Chiave del registro con più di dieci campi"));
        p[n++] = righe.value(riga, c.Campo);
    }
    return p;
}

QVariantList chiaveRiga(const RowSet& righe, int riga, const QList<TColumnRegistro>& colonne) {
    QVariantList k;
    // A row out of range gives an empty key, which trovaChiave answers with -1.
    if (riga < 0 || riga >= righe.rowCount()) return k;
    for (const TColumnRegistro& c : colonne)
        if (c.ChiavePrimaria && righe.indexOf(c.Campo) >= 0) k << righe.value(riga, c.Campo);
    return k;
}

int trovaChiave(const RowSet& righe, const QVariantList& chiave, const QList<TColumnRegistro>& colonne) {
    if (chiave.isEmpty()) return -1;
    std::vector<int> indici;
    for (const TColumnRegistro& c : colonne)
        if (c.ChiavePrimaria && righe.indexOf(c.Campo) >= 0) indici.push_back(righe.indexOf(c.Campo));
    // Values are matched by position, so a key taken from rows with a different number of key
    // columns present cannot be compared.
    if (indici.size() != size_t(chiave.size())) return -1;
    QStringList cercata;
    for (const QVariant& v : chiave) cercata << Campo(v).asString();
    for (int r = 0; r < righe.rowCount(); ++r) {
        bool uguale = true;
        for (size_t i = 0; i < indici.size() && uguale; ++i)
            uguale = Campo(righe.value(r, indici[i])).asString() == cercata[qsizetype(i)];
        if (uguale) return r;
    }
    return -1;
}

int trova(const RowSet& righe, const QString& campo, const QVariant& valore) {
    const int c = righe.indexOf(campo);
    if (c < 0) return -1;
    const QString cercato = Campo(valore).asString();
    for (int r = 0; r < righe.rowCount(); ++r)
        if (Campo(righe.value(r, c)).asString() == cercato) return r;
    return -1;
}

FrammentoSql Caricamento::limitePrimaPagina() const {
    if (pagina <= 0) return limiteCompleto();
    // With pagina 200, a window limit of 50 gives LIMIT 50, while a limit of 500 or none gives
    // LIMIT 200.
    const int n = limiteFinestra ? std::min(*limiteFinestra, pagina) : pagina;
    return FrammentoSql("LIMIT ") + FrammentoSql::valore(qint64(n));
}

FrammentoSql Caricamento::limiteCompleto() const {
    if (limiteFinestra) return FrammentoSql("LIMIT ") + FrammentoSql::valore(qint64(*limiteFinestra));
    return FrammentoSql(" ");
}

bool Caricamento::restaDaLeggere(int righe) const {
    if (pagina <= 0) return false;
    // The window's limit already fits in the first page, so a full page is the whole result.
    if (limiteFinestra && *limiteFinestra <= pagina) return false;
    // With pagina 200, 199 rows end the reading; exactly 200 ask for the second step, even if it
    // turns out to add nothing.
    return righe >= pagina;
}

bool Caricamento::inUnPasso(const QString& sql) const {
    const auto d = durate_.constFind(sql);
    // A statement not yet timed goes in two steps; at the default threshold 59 ms qualifies and 60
    // does not.
    return d != durate_.constEnd() && *d < letturaRapidaMs;
}

void Caricamento::letturaIntera(const QString& sql, qint64 ms) {
    // A registry's statements are its filters and orderings: a handful.
    if (durate_.size() >= 64) durate_.clear();
    durate_.insert(sql, ms);
}

}  // namespace registroSpalla
