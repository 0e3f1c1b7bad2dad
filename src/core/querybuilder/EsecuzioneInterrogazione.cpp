/*
 * Runs a stored statement with its supplementary statements, holds the resulting rows in memory
 * and hands them to a report. apri and apriConValori both begin with chiudi and set aperta_ last,
 * so a failure leaves the run closed. seguiRigaPrincipale and alimentaReport then work on the rows
 * held, without testing aperta_. Dependent statements take their parameters from principale_,
 * which must therefore be loaded before them. The reads made here all go through leggi.
 */
#include "core/querybuilder/EsecuzioneInterrogazione.h"
#include "core/querybuilder/Interrogazioni.h"
#include "core/report/KvaReport.h"
#include "db/Connection.h"
#include "db/Errors.h"

namespace interrogazioni {

namespace {

// The values of `valori` padded with NULLs to the statement's parameters,
// so a statement with more parameters than controls still binds.
Params esecuzione_perPosizione(const QString& sql, const QVariantList& valori) {
    QVariantList legati = valori;
    // The list only grows: three parameters and one value bind the value, NULL, NULL, while
    // surplus values are passed on unchanged.
    const qsizetype n = parametriDi(sql).size();
    while (legati.size() < n) legati << QVariant();
    return Params::posizionali(legati);
}

// The exact pass comes first so that names differing only in case can each find their own value.
// The pointer refers into `valori` and holds only while that list is unchanged.
const ValoreParametro* esecuzione_trova(const QList<ValoreParametro>& valori, const QString& nome) {
    for (const auto& v : valori)
        if (v.nome == nome) return &v;
    for (const auto& v : valori)
        if (v.nome.compare(nome, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

}  // namespace

QString descrizioneParametri(const QList<ValoreParametro>& valori) {
    QString descrizione;
    for (const auto& v : valori) descrizione += QLatin1Char(';') + v.nome + QLatin1Char('=') + quotato(v.testo);
    // Drops the separator written before the first pair; with no values the result is empty.
    return descrizione.mid(1);
}

// parametri_ is computed from the member sql_, since the argument has been moved from by then.
// This relies on sql_ being declared before parametri_.
EsecuzioneInterrogazione::EsecuzioneInterrogazione(Connection& db, QString sql, Definizione definizione)
    : db_(db), sql_(std::move(sql)), definizione_(std::move(definizione)), parametri_(parametriDi(sql_)) {}

QVariant EsecuzioneInterrogazione::valoreDefault(const QString& sqlDefault, const QVariantList& perPosizione) const {
    if (sqlDefault.trimmed().isEmpty()) return {};
    const RowSet r = leggi(sqlDefault, esecuzione_perPosizione(sqlDefault, perPosizione));
    if (r.isEmpty() || r.columnCount() == 0) return {};
    return r.value(0, 0);
}

RowSet EsecuzioneInterrogazione::listaLookup(const QString& sqlLista, const QVariantList& perPosizione) const {
    return leggi(sqlLista, esecuzione_perPosizione(sqlLista, perPosizione));
}

QString EsecuzioneInterrogazione::apri(const QList<ValoreParametro>& valori) {
    chiudi();
    try {
        QList<ValoreParametro> ordinati;
        Params params;
        // Going through the statement's parameters puts valori_ in statement order and drops
        // values it does not use. A parameter without a value is kept with a null variant and
        // empty text.
        for (const QString& nome : parametri_) {
            const ValoreParametro* v = esecuzione_trova(valori, nome);
            ordinati << (v ? *v : ValoreParametro{nome, QVariant(), QString()});
            params.set(nome, ordinati.last().valore);
        }
        controllaTesto(sql_);
        principale_ = leggi(sql_, params);
        // Must precede the loop below, where independent statements look up their values in
        // valori_.
        valori_ = ordinati;
        for (const QuerySupplementare& q : definizione_.supplementari()) {
            Params p;
            if (q.dipendeDaPrincipale) {
                // Row 0 is the starting row; if the main query returned nothing, all the
                // parameters bind NULL and the statement still runs.
                p = parametriDipendenti(q.sql, 0);
            } else {
                // An independent statement shares the run's values by name;
                // a name the main statement does not have binds NULL.
                for (const QString& nome : parametriDi(q.sql)) {
                    const ValoreParametro* v = esecuzione_trova(valori_, nome);
                    p.set(nome, v ? v->valore : QVariant());
                }
            }
            supplementari_.push_back({q, leggi(q.sql, p)});
        }
        aperta_ = true;
        return descrizioneParametri(valori_);
    } catch (...) {
        // Discards the main rows and any supplementary ones already read before passing the error
        // on.
        chiudi();
        throw;
    }
}

void EsecuzioneInterrogazione::apriConValori(const QStringList& valori) {
    chiudi();
    controllaTesto(sql_);
    QVariantList legati;
    for (const QString& v : valori) legati << v;
    principale_ = leggi(sql_, Params::posizionali(legati));
    // Pairs names with values up to the shorter list, so a surplus on either side is not recorded.
    for (qsizetype i = 0; i < parametri_.size() && i < valori.size(); ++i)
        valori_ << ValoreParametro{parametri_[i], valori[i], valori[i]};
    aperta_ = true;
}

void EsecuzioneInterrogazione::chiudi() {
    aperta_ = false;
    principale_ = RowSet();
    valori_.clear();
    supplementari_.clear();
    // These rows and principale_ are what alimentaReport passes by address, and both are emptied
    // here.
    dettagliReport_.clear();
}

void EsecuzioneInterrogazione::seguiRigaPrincipale(int riga) {
    for (Supplementare& s : supplementari_)
        if (s.definizione.dipendeDaPrincipale)
            s.righe = leggi(s.definizione.sql, parametriDipendenti(s.definizione.sql, riga));
}

void EsecuzioneInterrogazione::alimentaReport(KvaReport& report) {
    dettagliReport_.clear();
    dettagliReport_.reserve(supplementari_.size());
    for (const Supplementare& s : supplementari_) {
        if (!s.definizione.dipendeDaPrincipale) {
            dettagliReport_.push_back(s.righe);
            continue;
        }
        // Every main row's detail, one after the other: the report's detail
        // band picks each main row's own by the linking field.
        RowSet tutte(s.righe.colonne());
        // One read per main row: details of 2, 0 and 1 rows give 3 rows in all. The columns come
        // from the rows already held, so an empty main query still gives the report the right
        // fields. s.righe itself is not changed.
        for (int riga = 0; riga < principale_.rowCount(); ++riga) {
            const RowSet parte = leggi(s.definizione.sql, parametriDipendenti(s.definizione.sql, riga));
            for (int r = 0; r < parte.rowCount(); ++r) {
                const int nuova = tutte.appendRow();
                for (int c = 0; c < parte.columnCount() && c < tutte.columnCount(); ++c)
                    tutte.setValue(nuova, c, parte.value(r, c));
            }
        }
        dettagliReport_.push_back(std::move(tutte));
    }
    // Addresses are taken only now that dettagliReport_ is complete, as growing the vector could
    // move its elements.
    report.ImpostaDataset(QStringLiteral("frxDBDSQueryBuilder"), &principale_);
    for (size_t i = 0; i < supplementari_.size(); ++i)
        report.ImpostaDataset(QStringLiteral("frxDB_") + supplementari_[i].definizione.nome, &dettagliReport_[i]);
    for (const ValoreParametro& v : valori_) report.ImpostaVariabile(v.nome, v.testo);
}

RowSet EsecuzioneInterrogazione::leggi(const QString& sql, const Params& params) const {
    return leggiSolaLettura(db_, sql, params);
}

Params EsecuzioneInterrogazione::parametriDipendenti(const QString& sql, int riga) const {
    Params p;
    // Tested before the field lookup, so principale_ is never asked for a row or field it lacks.
    const bool rigaValida = riga >= 0 && riga < principale_.rowCount();
    for (const QString& nome : parametriDi(sql)) {
        const bool campo = rigaValida && principale_.indexOf(nome) >= 0;
        p.set(nome, campo ? principale_.value(riga, nome) : QVariant());
    }
    return p;
}

}  // namespace interrogazioni
