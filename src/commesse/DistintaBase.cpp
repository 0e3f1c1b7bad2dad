/*
 * Holds the SQL queries that read bills of materials. A caller first turns an article code and
 * revision into an id_distinta, then passes that id to the phase and component queries. The fase
 * number present in both row sets ties each component to its phase.
 */
#include "commesse/DistintaBase.h"

namespace distintaBase {

int idDistinta(Connection& db, const QString& codice, int revisione) {
    return db.scalar<int>("SELECT id_distinta FROM distinta_base"
                          " WHERE codice_articolo = :codice_articolo AND revisione_articolo = :revisione_articolo",
                          {{"codice_articolo", codice}, {"revisione_articolo", revisione}});
}

// nullif treats an empty descrizione_fase as missing, so the activity's name takes over. The LEFT
// JOIN keeps a phase whose activity has no row.
RowSet leggiFasi(Connection& db, int idDistinta) {
    return db.query("SELECT f.fase, f.codice_attivita,"
                    "  coalesce(nullif(f.descrizione_fase, ''), a.nome_attivita) AS descrizione,"
                    "  f.codice_magazzino, f.quantita, f.istruzioni_fase"
                    " FROM attivita_x_distinta_base f"
                    "  LEFT JOIN attivita a USING (codice_attivita)"
                    " WHERE f.id_distinta = :id_distinta"
                    " ORDER BY f.fase",
                    {{"id_distinta", idDistinta}});
}

// The inner join leaves out a component whose codice_articolo is not in articoli.
RowSet leggiComponenti(Connection& db, int idDistinta) {
    return db.query("SELECT c.fase, c.codice_articolo, c.revisione_articolo, a.descrizione_articolo,"
                    "  a.codice_unita_misura, c.quantita, c.magazzino_destinazione, c.note, c.posizioni"
                    " FROM articoli_x_distinta_base c"
                    "  JOIN articoli a USING (codice_articolo)"
                    " WHERE c.id_distinta = :id_distinta"
                    " ORDER BY c.fase, c.id_sequenza_articolo, c.codice_articolo",
                    {{"id_distinta", idDistinta}});
}

}  // namespace distintaBase
