// The demonstration data of the run command (kanvatra-admin prepara --demo):
// what a newcomer needs to walk the main road (customer order, job order,
// fulfilment, invoice) holds as the program's own rules read it. A database
// made by the migrations alone holds none of it.
#include "db/Migrazioni.h"
#include "db/Valori.h"
#include "production/distinta.h"
#include "sales/evasione/ElenchiEvasione.h"
#include "sales/ordini/OrdiniCliente.h"
#include "stock/giacenze.h"
#include "support/DbTest.h"
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

class DatiDimostrativi : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        migrazioni::caricaCartella(db(), migrazioni::cartellaDemo());
    }

    RowSet righeAperte() {
        return db().query("SELECT r.id_ordine_cliente, r.numero_riga, r.codice_articolo, r.revisione_articolo,"
                          " r.quantita FROM ordini_clienti_righe r WHERE r.stato_riga = 0"
                          " ORDER BY r.id_ordine_cliente, r.numero_riga");
    }

    // The exploded tree of an article revision.
    RowSet alberoDi(const QString& articolo, int revisione) {
        const int id = distinta::idDistinta(db(), articolo, revisione);
        EXPECT_GT(id, 0) << articolo.toStdString();
        return distinta::caricaAlbero(db(), distinta::DistintaArticolo, id, true, {});
    }
};

std::string testo(const QVariant& v) { return valori::perTraccia(v).toStdString(); }
std::string testo(const Decimal& d) { return d.toString().toStdString(); }

int rigaCon(RowSet& righe, const QString& colonna, const QVariant& valore) {
    return righe.locate(colonna, valore) ? righe.cursore() : -1;
}

Decimal giacenza(Connection& db, const QString& articolo, const QVariant& revisione) {
    const RowSet g = giacenze::calcolatore(db, articolo, revisione);
    Decimal totale;
    for (int r = 0; r < g.rowCount(); ++r) totale += g.at(r, "giacenza").asDecimal();
    return totale;
}

// How many of the component on `riga` one piece of the tree's root takes: its
// quantity times that of every component it hangs under.
Decimal quantitaPerPezzo(const RowSet& albero, int riga) {
    Decimal q(1);
    for (int r = riga; r >= 0; r = distinta::rigaDiId(albero, albero.at(r, "parent_id").asInteger()))
        if (distinta::tipoNodo(albero, r) == distinta::NodoArticolo) q *= albero.at(r, "quantita").asDecimal();
    return q;
}

}  // namespace

// Typing each line's article and quantity into a new line of the order gives
// the stored description, unit, revision, discounts and price.
TEST_F(DatiDimostrativi, LeRigheDellOrdineApertoSonoQuelleCheLaFinestraScriverebbe) {
    const RowSet aperte = righeAperte();
    ASSERT_GE(aperte.rowCount(), 2);
    DatiOrdine d;
    ordini::carica(db(), d, aperte.value(0, "id_ordine_cliente"), true);
    ASSERT_EQ(d.testata.rowCount(), 1);
    EXPECT_FALSE(d.codiceListino().isEmpty());
    EXPECT_FALSE(d.testata.at(0, "termini_pagamento").asString().isEmpty());
    EXPECT_FALSE(d.testata.value(0, "seriale_indirizzo_destinazione").isNull());
    const int salvate = d.righe.rowCount();
    ASSERT_EQ(salvate, aperte.rowCount());
    for (int r = 0; r < salvate; ++r) {
        const int nuova = ordini::nuovaRiga(d, QDateTime::currentDateTime());
        ordini::impostaArticolo(db(), d, nuova, d.righe.at(r, "codice_articolo").asString());
        ordini::impostaQuantita(db(), d, nuova, d.righe.value(r, "quantita"));
        EXPECT_GT(d.righe.at(nuova, "prezzo_unitario").asDecimal(), Decimal(0));
        for (const char* campo : {"descrizione_riga", "codice_unita_misura", "revisione_articolo", "prezzo_unitario",
                                  "sconto_1", "sconto_2", "sconto_3", "sconto_4"})
            EXPECT_TRUE(valori::uguali(d.righe.value(r, campo), d.righe.value(nuova, campo)))
                << d.righe.at(r, "codice_articolo").asString().toStdString() << " " << campo << ": "
                << testo(d.righe.value(r, campo)) << " invece di " << testo(d.righe.value(nuova, campo));
    }
}

// Every bill of materials explodes into phases whose activity, line warehouse
// and machine class the editor offers, and saves again as it is; the product
// ordered has a component with a bill of its own.
TEST_F(DatiDimostrativi, LeDistinteEsplodonoConFasiAttivitaEMagazziniDiLinea) {
    RowSet linea = distinta::magazziniDiLinea(db());
    const RowSet revisioni = db().query("SELECT codice_articolo, revisione_articolo FROM distinta_base");
    ASSERT_GE(revisioni.rowCount(), 2);
    for (int b = 0; b < revisioni.rowCount(); ++b) {
        const QString articolo = revisioni.at(b, "codice_articolo").asString();
        const RowSet albero = alberoDi(articolo, revisioni.at(b, "revisione_articolo").asInteger());
        EXPECT_NO_THROW(distinta::validaAlbero(albero)) << articolo.toStdString();
        int fasi = 0;
        for (int r = 0; r < albero.rowCount(); ++r) {
            if (distinta::tipoNodo(albero, r) != distinta::NodoFase) continue;
            ++fasi;
            const QString attivita = albero.at(r, "codice").asString();
            const std::string dove = (articolo + " fase " + albero.at(r, "fase").asString()).toStdString();
            EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita WHERE codice_attivita = :a", {{"a", attivita}}),
                      1) << dove;
            EXPECT_GE(rigaCon(linea, "codice_magazzino", albero.value(r, "magazzino")), 0) << dove;
            const QVariant classe = albero.value(r, "classe_risorse");
            if (valori::nullo(classe)) continue;
            RowSet ammesse = distinta::classiAmmesse(db(), attivita);
            const int c = rigaCon(ammesse, "codice_classe_risorsa", classe);
            ASSERT_GE(c, 0) << dove;
            EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM risorse_tecnologiche_x_classi"
                                       " WHERE codice_classe_risorsa = :c AND codice_risorsa_tecnologica = :r",
                                       {{"c", classe}, {"r", ammesse.value(c, "codice_risorsa_default")}}),
                      1) << dove;
        }
        EXPECT_GT(fasi, 0) << articolo.toStdString();
    }

    RowSet aperte = righeAperte();
    const int valvola = rigaCon(aperte, "revisione_articolo", 0);
    ASSERT_GE(valvola, 0);
    const RowSet albero = alberoDi(aperte.at(valvola, "codice_articolo").asString(), 0);
    int fasiDelSemilavorato = 0;
    for (int r = 0; r < albero.rowCount(); ++r)
        if (distinta::tipoNodo(albero, r) == distinta::NodoFase && albero.at(r, "livello").asInteger() > 1)
            ++fasiDelSemilavorato;
    EXPECT_GT(fasiDelSemilavorato, 0);
}

// The warehouses hold what building the ordered products takes, and the
// fulfilment workbench finds every open line in stock by its delivery day.
TEST_F(DatiDimostrativi, LaGiacenzaBastaPerProdurreEdEvadereLOrdine) {
    const RowSet aperte = righeAperte();
    ASSERT_FALSE(aperte.isEmpty());
    for (int o = 0; o < aperte.rowCount(); ++o) {
        if (aperte.value(o, "revisione_articolo").isNull()) continue;
        const RowSet albero = alberoDi(aperte.at(o, "codice_articolo").asString(),
                                       aperte.at(o, "revisione_articolo").asInteger());
        for (int r = 0; r < albero.rowCount(); ++r) {
            if (distinta::tipoNodo(albero, r) != distinta::NodoArticolo) continue;
            const QString articolo = albero.at(r, "codice").asString();
            const int revisione = albero.at(r, "revisione").asInteger();
            const Decimal serve = aperte.at(o, "quantita").asDecimal() * quantitaPerPezzo(albero, r);
            const Decimal presente = giacenza(db(), articolo, revisione < 0 ? QVariant() : QVariant(revisione));
            EXPECT_GE(presente, serve) << articolo.toStdString() << ": " << testo(presente) << " per " << testo(serve);
        }
    }

    RowSet elenco = evasione::DettaglioClienti(db(), {});
    evasione::ApplicaDisponibilita(elenco, evasione::LeggiDisponibilita(db()));
    ASSERT_EQ(elenco.rowCount(), aperte.rowCount());
    for (int r = 0; r < elenco.rowCount(); ++r) {
        const std::string articolo = elenco.at(r, "codice_articolo").asString().toStdString();
        const Decimal giacenza = elenco.at(r, "giacenza").asDecimal(), quantita = elenco.at(r, "quantita").asDecimal();
        EXPECT_GE(giacenza, quantita) << articolo << ": " << testo(giacenza) << " per " << testo(quantita);
        EXPECT_EQ(elenco.at(r, "evadibilita").asInteger(), 1) << articolo;
    }
}

// A customer's database is made by the migrations alone: no subject, article,
// price, order or stock of the demonstration.
TEST_F(DbTest, LeMigrazioniNonCaricanoDatiDimostrativi) {
    const RowSet righe = db().query(
        "SELECT (SELECT count(*) FROM clienti_fornitori) AS clienti_fornitori,"
        " (SELECT count(*) FROM articoli) AS articoli, (SELECT count(*) FROM listini) AS listini,"
        " (SELECT count(*) FROM distinta_base) AS distinta_base,"
        " (SELECT count(*) FROM ordini_clienti) AS ordini_clienti,"
        " (SELECT count(*) FROM movimenti_magazzino) AS movimenti_magazzino,"
        " (SELECT count(*) FROM operatori) AS operatori,"
        " (SELECT count(*) FROM classi_risorse_tecnologiche) AS classi_risorse_tecnologiche");
    for (int c = 0; c < righe.columnCount(); ++c)
        EXPECT_EQ(righe.at(0, righe.columnName(c)).asInteger(), 0) << righe.columnName(c).toStdString();
}
