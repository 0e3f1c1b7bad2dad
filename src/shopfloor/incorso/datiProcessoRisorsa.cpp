/*
 * Reads the process data recorded for a machine and turns a tag's history into points for a chart.
 * The rows of leggiStorico suit puntiSerie, which needs the columns `timestamp_acquisizione` and
 * `valore_real` and the oldest row first. leggiTabella keeps the values as stored, so its rows
 * also hold texts that no chart could draw.
 */
#include "shopfloor/incorso/datiProcessoRisorsa.h"
#include "db/Connection.h"
#include "db/KvaUtilsPuri.h"

namespace datiProcessoRisorsa {

const QList<Intervallo>& intervalli() {
    static const QList<Intervallo> lista = {{"1 min", 1},   {"5 min", 5},   {"15 min", 15},
                                            {"30 min", 30}, {"1 ora", 60},  {"2 ore", 120},
                                            {"6 ore", 360}, {"12 ore", 720}, {"24 ore", 1440}};
    return lista;
}

RowSet leggiTag(Connection& db, const QString& codiceRisorsa) {
    return db.query("SELECT nome_acquisizione, CAST('Grafico' AS text) AS grafico, ultimo_valore,"
                    " ultimo_valore_stringa, data_ora_ultimo_valore, allarme"
                    "  FROM dati_processo.configurazione_acquisizione"
                    " WHERE risorsa_tecnologica = :risorsa"
                    " ORDER BY nome_acquisizione",
                    {{"risorsa", codiceRisorsa}});
}

// The pattern in the WHERE clause keeps the cast to real from failing on text: "12", "-3.5" and
// "12." pass, while "ON", ".5" and "1e3" are left out. Both ends of the period are included.
RowSet leggiStorico(Connection& db, const QString& tag, const KvaDate::Periodo& periodo) {
    return db.query("SELECT timestamp_acquisizione, nome_acquisizione, CAST(valore AS real) AS valore_real"
                    "  FROM dati_processo.storico_acquisizione"
                    " WHERE nome_acquisizione = :tag AND timestamp_acquisizione BETWEEN :data1 AND :data2"
                    "   AND valore ~ '^-?[0-9]+\\.?[0-9]*$'"
                    " ORDER BY timestamp_acquisizione",
                    {{"tag", tag}, {"data1", periodo.dal}, {"data2", periodo.al}});
}

RowSet leggiTabella(Connection& db, const QStringList& tag, const KvaDate::Periodo& periodo) {
    return db.query("SELECT timestamp_acquisizione, nome_acquisizione, valore"
                    "  FROM dati_processo.storico_acquisizione"
                    " WHERE nome_acquisizione = ANY(CAST(:tag AS text[]))"
                    "   AND timestamp_acquisizione BETWEEN :data1 AND :data2"
                    " ORDER BY timestamp_acquisizione DESC, nome_acquisizione",
                    {{"tag", tag}, {"data1", periodo.dal}, {"data2", periodo.al}});
}

QString nomeSerie(const QString& tag) { return KvaUtils::MakeSafeIdentifier(tag); }

QList<QPointF> puntiSerie(const RowSet& storico, bool gradini) {
    QList<QPointF> punti;
    for (int i = 0; i < storico.rowCount(); ++i) {
        const QPointF p(double(storico.at(i, "timestamp_acquisizione").asDateTime().toMSecsSinceEpoch()),
                        storico.at(i, "valore_real").asFloat());
        // The extra point must go in before the new one, while `punti.last()` is still the
        // previous value. Values 5 at 1000 and 8 at 2000 give (1000,5), (2000,5), (2000,8), a flat
        // line and then a vertical jump.
        if (gradini && !punti.isEmpty()) punti << QPointF(p.x(), punti.last().y());
        punti << p;
    }
    return punti;
}

}  // namespace datiProcessoRisorsa
