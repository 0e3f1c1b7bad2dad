/*
 * Supplies a chart of machine readings in three steps: the classes, the machines of a chosen
 * class, then one machine's readings over a period. The codes returned by each query are the
 * argument of the next, and coloreSerie gives each added series its colour.
 */
#include "shopfloor/analisi/datiProcessoPerformance.h"
#include "db/Connection.h"

namespace datiProcessoPerformance {

RowSet leggiClassi(Connection& db) {
    return db.query("SELECT codice_classe_risorsa, descrizione_classe_risorsa FROM classi_risorse_tecnologiche"
                    " ORDER BY codice_classe_risorsa");
}

RowSet leggiRisorseClasse(Connection& db, const QString& classe) {
    return db.query(
        "SELECT false AS flag_presente, r.codice_risorsa_tecnologica, x.codice_classe_risorsa,"
        "       r.descrizione_risorsa_tecnologica, r.numero_terminale"
        "  FROM risorse_tecnologiche r"
        "  JOIN risorse_tecnologiche_x_classi x ON x.codice_risorsa_tecnologica = r.codice_risorsa_tecnologica"
        " WHERE x.codice_classe_risorsa = :classe ORDER BY r.codice_risorsa_tecnologica",
        {{"classe", classe}});
}

// Readings are tied to the terminal, not the machine, so machines sharing a numero_terminale
// return the same rows.
RowSet leggiPerformance(Connection& db, const QString& risorsa, const QDateTime& dal, const QDateTime& al) {
    return db.query(
        "SELECT p.* FROM acq_custom.performances_macchina p"
        "  JOIN risorse_tecnologiche r ON r.numero_terminale = p.numero_terminale"
        " WHERE r.codice_risorsa_tecnologica = :risorsa AND p.data_ora_rilevazione BETWEEN :dal AND :al"
        " ORDER BY p.data_ora_rilevazione",
        {{"risorsa", risorsa}, {"dal", dal}, {"al", al}});
}

// With `serie` at 1 the position is 2, the bright green; at 9 it is 0, taken as the tenth, cyan;
// at 10 it wraps to red. `serie` must not be negative.
QColor coloreSerie(int serie) {
    static const QColor tavolozza[10] = {Qt::red,          QColor(0, 255, 0), QColor(0, 128, 0), Qt::black,
                                         Qt::blue,         QColor(128, 128, 0), QColor(128, 0, 0), Qt::gray,
                                         Qt::yellow,       QColor(0, 255, 255)};
    const int posizione = (serie + 1) % 10;
    return tavolozza[(posizione == 0 ? 10 : posizione) - 1];
}

}  // namespace datiProcessoPerformance
