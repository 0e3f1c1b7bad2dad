#pragma once
#include "core/Gestione.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the side registry that need no widget: its macro query, the
// search condition, the key handed to the form and the loading in two steps.

// One grid column of a registry, in the order added.
struct TColumnRegistro {
    QString Campo;
    QString Didascalia;
    bool ChiavePrimaria = false;
    bool Visibile = true;
    int Larghezza = -1;   // pixels; -1 leaves it to the grid
};

// One search entry, in menu order. It searches its fields and its
// expressions alike: an expression (nome || ' ' || cognome, CAST(x AS text))
// is a fragment written in the program, never text the user typed.
struct TFiltroRegistro {
    QString Campi;        // comma-separated fields; the key field of a look-up entry
    QString CampiLista;   // look-up entry: fields of its list
    QString TabellaLista; // look-up entry: table of its list
    bool Lookup = false;
    QString Didascalia;
    QList<FrammentoSql> Espressioni;
};

// A registry defined once and shown by several windows (the articles serve
// the orders, the offers and the documents): everything the window would set
// up call by call, as a plain value. The window still chooses whether it is
// its main registry (Inizializza) and opens it (Apri).
struct DefinizioneRegistro {
    FrammentoSql campi{"*"};
    FrammentoSql tabella;
    FrammentoSql condizioneFissa{"0=0"};
    FrammentoSql ordinamento;   // without "ORDER BY"; empty for none
    FrammentoSql raggruppamento;   // without "GROUP BY"; empty for none
    std::optional<int> limite;
    QList<TColumnRegistro> colonne;
    QList<TFiltroRegistro> filtri;
    QString filtroIniziale;     // caption of the entry chosen at first; empty for the first one

    // A plain search entry over fields and expressions.
    static TFiltroRegistro filtro(const QString& didascalia, const QString& campi,
                                  const QList<FrammentoSql>& espressioni = {});
    // A look-up entry: the key field compared exactly, its list from a table.
    static TFiltroRegistro filtroLookup(const QString& didascalia, const QString& campoChiave,
                                        const QString& campiLista, const QString& tabellaLista);
};

namespace registroSpalla {

// The registry's statement: "SELECT %campi", "FROM %tabella",
// "WHERE (%condizione_temporale)", "  AND (%condizione_fissa)",
// "  AND (%condizioni)", "%GROUP_BY", "%HAVING", "%ORDER_BY", "%LIMIT", with
// campi "*", tabella "articoli", the conditions "0=0", GROUP_BY, HAVING,
// ORDER_BY empty and LIMIT a blank.
void preparaQuery(TzMacroQuery& q);

// The fields of an entry's list: split on ",", blanks around each dropped,
// empty names skipped.
QStringList campiDi(const QString& elenco);

// The search text split on "&&" into terms; an empty text gives one empty
// term, and terms keep their blanks.
QStringList terminiRicerca(const QString& testo);

// The condition of a search: for each field, then each expression, a group
// holding, for each term, the field as text containing the term without
// regard to case (a plain entry) or equal to it (a look-up entry); the terms
// of a group joined with AND, the groups with OR. So a row matches when one
// field contains every term. Every term is a bound value: quotes,
// backslashes, "%" and "_" are matched as themselves.
FrammentoSql condizioneRicerca(const TFiltroRegistro& filtro, const QString& testo);

// A registry whose source is a whole SELECT configured by the installation:
// the query keeps only the lines that follow the source, "WHERE
// (%condizione_temporale)", "  AND (%condizione_fissa)", "  AND
// (%condizioni)", "%GROUP_BY", "%HAVING", "%ORDER_BY", "%LIMIT", with the
// values they had.
void preparaQueryConfigurata(TzMacroQuery& q);

// The registry's statement as it would run now. With a configured source
// (configSpalle::sorgente), that statement is the registry's table:
// "SELECT * FROM (", the source, ") AS query_registro", then the query's own
// lines. The source is text of the installation's administrator and reaches
// the server as written; the search and the window's conditions stay bound
// values outside it.
TzMacroQuery::Espansione espansione(const TzMacroQuery& q, const std::optional<QString>& sorgente = {});

// The registry's statement restricted to the one row whose `campoChiave` (a
// column of the result) equals `valore`: the whole statement as it would run
// now, without its limit, filtered on the outside, so that a key that is an
// alias or an expression of the select list works too.
TzMacroQuery::Espansione espansioneRiga(const TzMacroQuery& q, const QString& campoChiave, const QVariant& valore,
                                        const std::optional<QString>& sorgente = {});

// The parameters of ApriPerModifica from a row: indices 0 to 9, the values of
// the key columns in column order. More than ten key columns throw EKvaError.
ParametriGestione parametriChiave(const RowSet& righe, int riga, const QList<TColumnRegistro>& colonne);

// The key of a row as a list of the key columns' values (to find it again
// after a reload).
QVariantList chiaveRiga(const RowSet& righe, int riga, const QList<TColumnRegistro>& colonne);
int trovaChiave(const RowSet& righe, const QVariantList& chiave, const QList<TColumnRegistro>& colonne);

// Exact, case-sensitive match of the value's text in a column; -1 when absent
// (or the column is not in the rows).
int trova(const RowSet& righe, const QString& campo, const QVariant& valore);

// A registry is read in two steps, so the first rows show at once and the
// table is never counted: the first page (at most `pagina` rows, within the
// window's own limit), then, when the page came back full, the whole result.
// A statement whose whole read took less than `letturaRapidaMs` last time is
// read whole in one step: its rows show as soon as a first page's would, and
// the page would only add a statement and a paint.
struct Caricamento {
    int pagina = 200;
    std::optional<int> limiteFinestra;   // ImpostaLimite
    qint64 letturaRapidaMs = 60;

    // The LIMIT macro for each step.
    FrammentoSql limitePrimaPagina() const;
    FrammentoSql limiteCompleto() const;
    // Whether a first page of `righe` rows leaves more to read.
    bool restaDaLeggere(int righe) const;
    // Whether the statement `sql` (its text without a limit) is read whole
    // at once, and how long its whole read took.
    bool inUnPasso(const QString& sql) const;
    void letturaIntera(const QString& sql, qint64 ms);

private:
    QHash<QString, qint64> durate_;
};

}  // namespace registroSpalla
