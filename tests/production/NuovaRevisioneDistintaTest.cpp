#include "production/DistintaFixture.h"
#include <gtest/gtest.h>

namespace {

QString testataDistinta(Connection& db, int id) {
    return db.scalar<QString>(
        "SELECT concat_ws('|', revisione_articolo, quantita_etichetta, trim_scale(soglia_allarme_allestimento),"
        " codice_magazzino, note_revisione, codice_revisione, data_ora_revisione > now() - interval '1 hour')"
        " FROM distinta_base WHERE id_distinta = :id",
        {{"id", id}});
}

// A new revision starts as a copy of the highest one, its header included;
// only the revision number and its date are new.
TEST_F(DistintaDbTest, NuovaRevisioneCopiaLaTestataDellUltima) {
    db().execScript(
        "UPDATE distinta_base SET quantita_etichetta = 3, soglia_allarme_allestimento = 1.5,"
        "  codice_magazzino = 'AI00', note_revisione = 'prima', codice_revisione = 'A',"
        "  data_ora_revisione = '2020-01-01' WHERE id_distinta = 100;"
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo, quantita_etichetta,"
        "  soglia_allarme_allestimento, codice_magazzino, note_revisione, codice_revisione, data_ora_revisione)"
        "  VALUES (101, 'PADRE', 4, 12, 0.25, 'WP01', 'ultima', 'C', '2021-01-01');"
        "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
        "  VALUES (101, 30, 'TAGL', 'WP01', 8);");
    const int id = distinta::creaNuovaRevisione(db(), "PADRE");
    EXPECT_EQ(testataDistinta(db(), id), "5|12|0.25|WP01|ultima|C|t");
    EXPECT_EQ(nodi(albero(id)), (QStringList{":PADRE", "30:TAGL"}));
    EXPECT_EQ(testataDistinta(db(), 101), "4|12|0.25|WP01|ultima|C|f");

    // The first revision of an article without one: the defaults and the article's warehouse.
    EXPECT_EQ(testataDistinta(db(), distinta::creaNuovaRevisione(db(), "DADO")), "0|1|AI00|t");
}

}  // namespace
