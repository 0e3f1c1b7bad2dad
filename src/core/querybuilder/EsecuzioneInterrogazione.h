#pragma once
#include "core/querybuilder/DefinizioneInterrogazione.h"
#include "db/RowSet.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class Connection;
class KvaReport;

namespace interrogazioni {

// One parameter's value as the parameter window hands it over.
struct ValoreParametro {
    QString nome;
    QVariant valore;   // what is bound: QString, QDate, QDateTime, bool, a key; a null QVariant binds NULL
    QString testo;     // what the description shows (the text, the date as displayed, the key, "True"/"False")
};

// The description of a run: ";" + name + "='" + text + "'" per parameter
// (inner quotes doubled), without the leading ";".
QString descrizioneParametri(const QList<ValoreParametro>& valori);

// A run of a stored statement: the main query ("ZQuery1") with its
// parameters bound, and the supplementary statements of the definition.
// No widgets: the parameter window and the builder feed it and show what it
// holds. Every statement runs read-only (leggiSolaLettura); the main one
// passes the text guard first.
class EsecuzioneInterrogazione {
public:
    EsecuzioneInterrogazione(Connection& db, QString sql, Definizione definizione);

    Connection& db() const { return db_; }
    const QString& sql() const { return sql_; }
    const Definizione& definizione() const { return definizione_; }
    // The main statement's parameters, in the order they first appear.
    const QStringList& parametri() const { return parametri_; }

    // A DefaultValue or lookup list statement: its parameter i takes
    // `perPosizione[i]` (the value of the control made for the main
    // statement's parameter i; a missing or null value binds NULL).
    // Returns the first field of the first row (invalid when no row, or when
    // the statement is blank).
    QVariant valoreDefault(const QString& sqlDefault, const QVariantList& perPosizione) const;
    RowSet listaLookup(const QString& sqlLista, const QVariantList& perPosizione) const;

    // Binds the values by name, guards and opens the main statement, then
    // opens every supplementary statement in definition order (a dependent
    // one follows main row 0). Returns the description. On any error the
    // run stays closed.
    QString apri(const QList<ValoreParametro>& valori);
    // The main statement with positional values bound as text, no
    // description, no supplementary statements.
    void apriConValori(const QStringList& valori);
    bool aperta() const { return aperta_; }
    void chiudi();

    RowSet& principale() { return principale_; }
    const QList<ValoreParametro>& valori() const { return valori_; }

    struct Supplementare {
        QuerySupplementare definizione;
        RowSet righe;
    };
    std::vector<Supplementare>& supplementari() { return supplementari_; }
    // Re-reads every dependent supplementary for main row `riga`: its
    // parameters take the same-named fields of that row (NULL when the row
    // or field is missing).
    void seguiRigaPrincipale(int riga);

    // Feeds the report: "frxDBDSQueryBuilder" the main rows, "frxDB_" + name
    // each supplementary (a dependent one read for every main row, the
    // results one after the other, so a detail band links them by field),
    // and a variable per main parameter with its value as text.
    void alimentaReport(KvaReport& report);

private:
    RowSet leggi(const QString& sql, const Params& params) const;
    Params parametriDipendenti(const QString& sql, int riga) const;

    Connection& db_;
    QString sql_;
    Definizione definizione_;
    QStringList parametri_;
    bool aperta_ = false;
    RowSet principale_;
    QList<ValoreParametro> valori_;
    std::vector<Supplementare> supplementari_;
    std::vector<RowSet> dettagliReport_;   // what alimentaReport hands the report
};

}  // namespace interrogazioni
