/*
 * Reads the set-up of a side registry from the database and turns its JSON texts into columns and
 * search entries. Rows come through leggiSePresente; the texts then pass through documento and
 * Elemento, where the first wrong member raises EConfigurazioneNonValida, so a list is returned
 * whole or not at all. Reading checks only the shape of the JSON. Whether the named fields exist
 * is a separate step, verificaColonne and verificaFiltri, which the caller has to run against the
 * structure of the registry's query.
 */
#include "core/ConfigSpalle.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <memory>

namespace configSpalle {
namespace {

// The tables are filled by the installation and may not exist in every
// database: a statement on a table or column that is not there means "no
// configuration". Every other error is a real one.
bool tabellaAssente(const EDatabaseError& e) { return e.sqlState() == "42P01" || e.sqlState() == "42703"; }

// Reads tolerating a missing table; inside an open unit of work the failure
// is undone by a savepoint, so the caller's transaction goes on.
std::optional<RowSet> leggiSePresente(Connection& db, const TestoSql& sql, const Params& parametri) {
    // A failed statement makes PostgreSQL refuse the rest of the transaction until a rollback,
    // hence the savepoint. With no transaction open there is nothing to protect and sp stays null.
    std::unique_ptr<Savepoint> sp;
    if (db.inTransaction()) sp = std::make_unique<Savepoint>(db);
    try {
        RowSet righe = db.query(sql, parametri);
        if (sp) sp->release();
        return righe;
    } catch (const EDatabaseError& e) {
        if (!tabellaAssente(e)) throw;
        if (sp) sp->rollback();
        return std::nullopt;
    }
}

Params nomi(const QString& nomeForm, const QString& nomeSpalla) {
    return {{"nome_form", nomeForm}, {"nome_spalla", nomeSpalla}};
}

// cosa is a phrase such as "delle colonne" that completes the message. [[noreturn]] lets the
// callers go on without a return after a failed check.
[[noreturn]] void nonValida(const QString& cosa, const QString& motivo) {
    throw EConfigurazioneNonValida(QStringLiteral("Configurazione %1 non valida: %2").arg(cosa, motivo));
}

QJsonDocument documento(const QString& json, const QString& cosa) {
    QJsonParseError errore;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8(), &errore);
    if (errore.error != QJsonParseError::NoError)
        nonValida(cosa, QStringLiteral("testo JSON non leggibile (carattere %1)").arg(errore.offset + 1));
    return d;
}

// The members of one element, each of the type expected.
class Elemento {
public:
    Elemento(const QJsonValue& v, int numero, const QString& cosa) : numero_(numero), cosa_(cosa) {
        if (!v.isObject()) nonValida(cosa_, QStringLiteral("l'elemento %1 non è un oggetto").arg(numero_));
        o_ = v.toObject();
    }
    QString testo(const char* membro) const { return valore(membro, QJsonValue::String).toString(); }
    bool booleano(const char* membro) const { return valore(membro, QJsonValue::Bool).toBool(); }
    int intero(const char* membro) const {
        // The value is taken as a double, and the round trip through int refuses fractions: 120
        // comes back as 120, while 12.5 becomes 12 and is reported as the wrong type.
        const double d = valore(membro, QJsonValue::Double).toDouble();
        if (d != double(int(d))) sbagliato(membro);
        return int(d);
    }

private:
    QJsonValue valore(const char* membro, QJsonValue::Type tipo) const {
        const QString nome = QString::fromLatin1(membro);
        // An absent member and one of the wrong type give different messages; a JSON null counts
        // as present and is the second case. Nothing is converted: a width written as "120" in
        // quotes is refused.
        if (!o_.contains(nome))
            nonValida(cosa_, QStringLiteral("manca \"%1\" nell'elemento %2").arg(nome).arg(numero_));
        const QJsonValue v = o_.value(nome);
        if (v.type() != tipo) sbagliato(membro);
        return v;
    }
    [[noreturn]] void sbagliato(const char* membro) const {
        nonValida(cosa_, QStringLiteral("\"%1\" dell'elemento %2 non è del tipo atteso")
                             .arg(QString::fromLatin1(membro))
                             .arg(numero_));
    }
    QJsonObject o_;
    int numero_;
    QString cosa_;
};

QJsonArray elenco(const QString& json, const char* membro, const QString& cosa) {
    const QJsonDocument d = documento(json, cosa);
    const QString nome = QString::fromLatin1(membro);
    if (!d.isObject() || !d.object().value(nome).isArray())
        nonValida(cosa, QStringLiteral("manca l'elenco \"%1\"").arg(nome));
    return d.object().value(nome).toArray();
}

// membroChiave is a parameter because the two stored texts name the key member differently:
// "primary_key" in the configuration, "is_primary_key" in the layout.
TListColonne colonneDa(const QJsonArray& a, const char* membroChiave, const QString& cosa) {
    TListColonne out;
    for (int i = 0; i < a.size(); ++i) {
        const Elemento e(a.at(i), i + 1, cosa);
        TColonna c;
        c.Campo = e.testo("field");
        c.Didascalia = e.testo("caption");
        c.Larghezza = e.intero("width");
        c.Visibile = e.booleano("visible");
        c.ChiavePrimaria = e.booleano(membroChiave);
        out << c;
    }
    return out;
}

const QString Colonne = QStringLiteral("delle colonne");
const QString Filtri = QStringLiteral("dei filtri");

}  // namespace
}  // namespace configSpalle

TConfigSpalla LeggiConfigSpalla(Connection& db, const QString& NomeForm, const QString& NomeSpalla) {
    using namespace configSpalle;
    const std::optional<RowSet> righe = leggiSePresente(db,
                                                        "SELECT sql_query,"
                                                        "  CAST(elenco_colonne AS text) AS elenco_colonne,"
                                                        "  CAST(elenco_filtri AS text) AS elenco_filtri"
                                                        " FROM sys_config_kanvatra_spalle"
                                                        " WHERE nome_form = :nome_form"
                                                        "   AND nome_spalla = :nome_spalla",
                                                        nomi(NomeForm, NomeSpalla));
    TConfigSpalla c;
    // A missing table and a missing row end the same way, with an empty SQL and empty lists.
    // Otherwise only the first row is read.
    if (!righe || righe->isEmpty()) return c;
    c.SQL = righe->at(0, "sql_query").asString();
    c.Colonne = LeggiColonne(righe->at(0, "elenco_colonne").asString());
    c.Filtri = LeggiFiltri(righe->at(0, "elenco_filtri").asString());
    return c;
}

TListColonne LeggiColonne(const QString& Json) {
    using namespace configSpalle;
    // Tested first because an empty text is not valid JSON and documento would refuse it.
    if (Json.trimmed().isEmpty()) return {};
    return colonneDa(elenco(Json, "colonne", Colonne), "primary_key", Colonne);
}

TListFiltri LeggiFiltri(const QString& Json) {
    using namespace configSpalle;
    if (Json.trimmed().isEmpty()) return {};
    const QJsonArray a = elenco(Json, "filtri", Filtri);
    TListFiltri out;
    for (int i = 0; i < a.size(); ++i) {
        const Elemento e(a.at(i), i + 1, Filtri);
        // "field" may name several fields separated by commas; it is kept whole here and split
        // only in verificaFiltri.
        out << TFiltroSpalla{e.testo("field"), e.testo("caption")};
    }
    return out;
}

namespace configSpalle {

std::optional<QString> layoutMemorizzato(Connection& db, const QString& nomeForm, const QString& nomeSpalla) {
    // The 1024 in the statement is the number in LunghezzaMassimaLayout and has to change with it.
    // A layout cut before its closing bracket is still returned as text and is refused later by
    // leggiLayoutColonne.
    const std::optional<RowSet> righe = leggiSePresente(db,
                                                        "SELECT CAST(configurazione_campi AS varchar(1024))"
                                                        "  AS configurazione_campi"
                                                        " FROM registri_spalla_kanvatra"
                                                        " WHERE nome_form = :nome_form"
                                                        "   AND nome_spalla = :nome_spalla",
                                                        nomi(nomeForm, nomeSpalla));
    if (!righe || righe->isEmpty()) return std::nullopt;
    return righe->at(0, "configurazione_campi").asString();
}

TListColonne leggiLayoutColonne(const QString& json) {
    // A blank text gets no test of its own here, unlike in LeggiColonne: it fails in documento as
    // unreadable JSON.
    const QJsonDocument d = documento(json, Colonne);
    if (!d.isArray()) nonValida(Colonne, QStringLiteral("il testo non è un elenco"));
    return colonneDa(d.array(), "is_primary_key", Colonne);
}

namespace {
void verificaCampo(const QString& campo, const RowSet& struttura, const QString& cosa) {
    if (campo.trimmed().isEmpty()) nonValida(cosa, QStringLiteral("campo mancante"));
    if (struttura.indexOf(campo.trimmed()) < 0)
        nonValida(cosa, QStringLiteral("il campo \"%1\" non è tra quelli del registro").arg(campo.trimmed()));
}
}  // namespace

void verificaColonne(const TListColonne& colonne, const RowSet& struttura) {
    for (const TColonna& c : colonne) verificaCampo(c.Campo, struttura, Colonne);
}

void verificaFiltri(const TListFiltri& filtri, const RowSet& struttura) {
    for (const TFiltroSpalla& f : filtri) {
        // "codice, descrizione" gives "codice" and " descrizione", trimmed before the lookup.
        // split keeps empty parts, so "codice," raises "campo mancante" for its second part.
        const QStringList campi = f.Campo.split(QLatin1Char(','));
        for (const QString& campo : campi) verificaCampo(campo, struttura, Filtri);
    }
}

// A ";" left in place would end the statement inside the query that wraps it. Blanks are trimmed
// after each one dropped, so "SELECT a FROM t ; ;" becomes "SELECT a FROM t ;" and then "SELECT a
// FROM t".
QString sorgente(const QString& sql) {
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';'))) s = s.chopped(1).trimmed();
    return s;
}

}  // namespace configSpalle
