/*
 * Runs the traceability expansions on the rows written by seminaCatenaTracciabilita and compares
 * the nodes they add. A test creates a root with lotto, seriale or commessa and passes its id to
 * an expansion, which appends children to the shared albero. espDescrivi then flattens the subtree
 * under that id into strings, so depth, order, nature and texts are checked together. Several
 * roots can live in one tree, because the description leaves out nodes of other roots. The last
 * two tests need no database and cover the movement rules and the tree's own bookkeeping.
 */
#include "db/Decimal.h"
#include "stock/tracciabilita/EspansioniTracciabilita.h"
#include "stock/tracciabilita/CatenaTracciabilita.h"
#include "support/DbTest.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace et = espansioniTracciabilita;

namespace {

// A null gives an empty text, which differs from a zero. Decimals are normalized so that the scale
// of the database column doesn't show up in the expected strings.
QString espTestoQuantita(const QVariant& q) {
    if (q.isNull()) return {};
    if (q.userType() == qMetaTypeId<Decimal>()) return q.value<Decimal>().normalized().toString();
    return q.toString();
}

// "depth nature code | reference | description | reference description | quantity" of every node under
// `radice`, in tree order.
QStringList espDescrivi(const AlberoTracciabilita& a, int radice) {
    QStringList out;
    // Depths are relative to radice, so a child prints as 1 even when radice is itself nested, as
    // with the SEMI node in the raw material test.
    const int base = a.profondita(radice);
    for (const auto& [id, livello] : a.inOrdine()) {
        if (id == radice) continue;
        // Climbs until radice or 0. It has to use padre() and not the id_nodo_padre field: a root
        // holds its own id there, so the climb would never end under another root.
        int p = id;
        while (p != 0 && p != radice) p = a.padre(p);
        if (p != radice) continue;
        const NodoTracciabilita& n = *a.nodo(id);
        // The five strings go in through a single arg call, so a percent sign and digit inside one
        // of them isn't taken for a placeholder.
        out << QStringLiteral("%1 %2 %3|%4|%5|%6|%7")
                   .arg(livello - base)
                   .arg(n.natura_nodo)
                   .arg(n.codice, n.riferimento, n.descrizione_codice, n.descrizione_riferimento,
                        espTestoQuantita(n.quantita));
    }
    return out;
}

class EspansioniTracciabilitaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        seminaCatenaTracciabilita(db());
    }
    // The lot number is stored twice, as the shown code and as id_lotto_materiale. Parent 0 makes
    // a new root, and its id is returned.
    int lotto(int id) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Lotto;
        n.codice = QString::number(id);
        n.id_lotto_materiale = id;
        return albero.aggiungi(n, 0);
    }
    // A serial number is unique only within its article, so the node needs both. Nothing is looked
    // up: the node can be made for a serial the database doesn't hold.
    int seriale(const QString& articolo, int sn) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Seriale;
        n.codice = QString::number(sn);
        n.codice_articolo = articolo;
        return albero.aggiungi(n, 0);
    }
    int commessa(const QString& codice) {
        NodoTracciabilita n;
        n.natura_nodo = natura::Commessa;
        n.codice = codice;
        return albero.aggiungi(n, 0);
    }
    AlberoTracciabilita albero;
};

TEST_F(EspansioniTracciabilitaTest, SerialiDelLottoPerEntrambeLeVieConPackingDdtECatenaBase) {
    const int id = lotto(1);
    et::EspandiProdottiDelLotto(db(), albero, id, true, true);
    // PROD shows 15, the 10 of C1 plus the 5 of C2, both reached through pickings; PROD2 shows the
    // 7 of C3, reached through the consumption movement. Serial PROD2/8 is on C3 too but is
    // absent, since that movement names serial 7.
    const QStringList atteso{
        "1 7 PROD||Prodotto||15",
        "2 2 C1||Prodotto|A: 01/02/2027 - C: 10/02/2027 12:30:00|10",
        "3 3 1|Fase: 10|Lavorato il 02/02/2027 08:30:00|Packing: 900 DDT N.DU-1 (CL1)|",
        // The chain of base serials ends where it would come back to SEMI/50.
        "4 3 50||SEMI - Semilavorato||",
        "5 3 60||MAT - Materia||",
        "3 3 2|Fase: 10|Lavorato il 02/02/2027 09:00:00||",
        "2 2 C2||Prodotto|A:  - C: |5",
        "3 3 3|Fase: 10|Lavorato il 03/02/2027 08:30:00||",
        "1 7 PROD2||Prodotto Due||7",
        "2 2 C3||Prodotto Due|A: 01/03/2027 - C: |7",
        "3 3 7|Fase: 10|Lavorato il 02/03/2027 08:30:00||",
    };
    EXPECT_EQ(espDescrivi(albero, id), atteso);
    // The article isn't part of the described text, so it is checked apart. The path goes from
    // product PROD to job order C1 to serial 1.
    EXPECT_EQ(albero.nodo(albero.figli(albero.figli(albero.figli(id)[0])[0])[0])->codice_articolo, "PROD");
}

TEST_F(EspansioniTracciabilitaTest, ProdottiSoliOConCommesse) {
    const int soli = lotto(1);
    et::EspandiProdottiDelLotto(db(), albero, soli, false, true);
    // With the first flag off, the second has no effect: the products come alone.
    EXPECT_EQ(espDescrivi(albero, soli), (QStringList{"1 7 PROD||Prodotto||15", "1 7 PROD2||Prodotto Due||7"}));
    const int conCommesse = lotto(1);
    et::EspandiProdottiDelLotto(db(), albero, conCommesse, true, false);
    // Two products and three job orders, with no serials beneath them.
    EXPECT_EQ(espDescrivi(albero, conCommesse).size(), 5);
    // A lot used by nothing, and a node that is not a lot, get nothing.
    const int inutilizzato = lotto(4);
    // Lot 4 appears in a load movement, but being produced doesn't count as being used.
    et::EspandiProdottiDelLotto(db(), albero, inutilizzato, true, true);
    const int sn = seriale("PROD", 1);
    et::EspandiProdottiDelLotto(db(), albero, sn, true, true);
    EXPECT_TRUE(albero.figli(inutilizzato).empty());
    EXPECT_TRUE(albero.figli(sn).empty());
}

TEST_F(EspansioniTracciabilitaTest, MovimentiConTrasferimentoUnaVoltaENatureDelleCausali) {
    const int id = lotto(2);
    et::EspandiMovimenti(db(), albero, id);
    // Nine rows become six nodes. The two rows of a transfer share an internal movement id and
    // merge into one, where the negative row gives the source and the positive one the
    // destination: -4 in MAG1 and +4 in MAG2 read as MAG1 -> MAG2 with 4. Quantities lose their
    // sign, and the XX movement gives no node.
    const QStringList atteso{
        "1 15 Carico Acquisto|100|        -> MAG1|Fornitore Uno|10",
        "1 9 Trasferimento|997|MAG1 -> MAG2||4",
        "1 14 Reso Trasferimento|996|MAG2 -> MAG1||1",
        "1 12 Carico Produzione|800|        -> MAG1||2",
        "1 8 Scarico|200|MAG1 -> ||3",
        "1 13 Carico Rettifica|101|        -> MAG1||1",
    };
    EXPECT_EQ(espDescrivi(albero, id), atteso);
    EXPECT_EQ(albero.nodo(albero.figli(id)[1])->data.toString("yyyy-MM-dd HH:mm"), "2027-01-12 08:00");
    const int job = commessa("C1");
    et::EspandiMovimenti(db(), albero, job);
    EXPECT_TRUE(albero.figli(job).empty());
}

TEST_F(EspansioniTracciabilitaTest, MovimentiDelSeriale) {
    // Both rows share article, cause and internal movement 40, so only the serial can tell them
    // apart.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, sn, data_e_ora, codice_causale, codice_magazzino,"
              " quantita_movimento, id_movimento_interno) VALUES ('PROD', 1, '2027-02-12', '200', 'MAG1', -1, 40),"
              " ('PROD', 2, '2027-02-12', '200', 'MAG1', -1, 40)");
    const int id = seriale("PROD", 1);
    et::EspandiMovimenti(db(), albero, id);
    EXPECT_EQ(espDescrivi(albero, id), QStringList{"1 8 Scarico|200|MAG1 -> ||1"});
}

TEST_F(EspansioniTracciabilitaTest, LottiDelSerialeNonTracciabiliEDerivati) {
    const int id = seriale("PROD", 1);
    et::EspandiLottiDelSeriale(db(), albero, id);
    // Picking A1 has three rows: MAT of lot 1, MAT2 without a lot, which gets the not-traceable
    // node, and MAT of lot 2, which is left out because of its availability state. The last node
    // is PROD2/8, which has this serial as its base.
    const QStringList atteso{
        "1 1 1|MAT|Materia|F01|4",
        "1 4 <NON TRACCIABILE>|MAT2|Minuteria||2",
        "1 3 8|C3|PROD2 - Prodotto Due||",
    };
    EXPECT_EQ(espDescrivi(albero, id), atteso);
    EXPECT_EQ(albero.nodo(albero.figli(id)[0])->id_lotto_materiale.toInt(), 1);
    // Through a consumption movement of its work record.
    const int perMovimento = seriale("PROD2", 7);
    et::EspandiLottiDelSeriale(db(), albero, perMovimento);
    // Work record 3 has no picking, so the lot comes from the movement, and here the quantity
    // keeps its sign, unlike in EspandiMovimenti.
    EXPECT_EQ(espDescrivi(albero, perMovimento), QStringList{"1 1 1|MAT|Materia|F01|-1"});
    // This serial has a base but no work record, and no other serial is built on it. The base
    // itself isn't listed beneath it.
    const int senzaNulla = seriale("PROD2", 8);
    et::EspandiLottiDelSeriale(db(), albero, senzaNulla);
    EXPECT_TRUE(albero.figli(senzaNulla).empty());
}

TEST_F(EspansioniTracciabilitaTest, MateriePrimeClasseMPESemilavoratoEspandibile) {
    const int prodotto = lotto(4);
    // Lot 4 was loaded under internal movement 11, and the material unloaded under the same number
    // is SEMI of lot 3. The picking ids in the text stay blank because this material came from a
    // movement.
    et::EspandiMateriePrime(db(), albero, prodotto);
    EXPECT_EQ(
        espDescrivi(albero, prodotto),
        QStringList{"1 1 SEMI|MAG1|ID LOTTO MATERIALE PRELEVATO 3|ID ALLESTIMENTO  ID DETTAGLIO ALLESTIMENTO |-1"});
    // The new node carries lot id 3, so it can be expanded in turn: movement 10 leads to MAT.
    // Class MP gives nature 16, while the semi-finished SEMI gives 1.
    const int semi = albero.figli(prodotto)[0];
    EXPECT_EQ(albero.nodo(semi)->id_lotto_materiale.toInt(), 3);
    et::EspandiMateriePrime(db(), albero, semi);
    EXPECT_EQ(
        espDescrivi(albero, semi),
        QStringList{"1 16 MAT|MAG1|ID LOTTO MATERIALE PRELEVATO 1|ID ALLESTIMENTO  ID DETTAGLIO ALLESTIMENTO |-2"});
}

TEST_F(EspansioniTracciabilitaTest, CommessaDiProduzioneLavorazioniELottiProdotti) {
    const int id = lotto(4);
    et::EspandiCommessaDiProduzione(db(), albero, id);
    EXPECT_EQ(espDescrivi(albero, id), QStringList{"1 2 C1||        -> MAG1|ID LAVORAZIONE = 1|1"});
    // The node is a job order but keeps the id of the lot it was reached from.
    EXPECT_EQ(albero.nodo(albero.figli(id)[0])->id_lotto_materiale.toInt(), 4);
    // Only lot nodes are served.
    const int sn = seriale("PROD", 1);
    et::EspandiCommessaDiProduzione(db(), albero, sn);
    EXPECT_TRUE(albero.figli(sn).empty());

    const int job = commessa("C1");
    // Both calls append to the same node without clearing it, so the order of the calls is the
    // order of the children. The 3 is the good quantity of work record 1, and the 1 is what was
    // loaded as lot 4.
    et::EspandiLavorazioniCommessa(db(), albero, job);
    et::EspandiLottiProdotti(db(), albero, job);
    EXPECT_EQ(espDescrivi(albero, job),
              (QStringList{"1 12 ID LAVORAZIONE |1|CODICE BOLLA LAVORO: B1|ID ALLESTIMENTO: 1|3",
                           "1 1 4|PROD|Prodotto||1"}));
}

TEST(NaturaMovimento, RegoleInOrdine) {
    struct Caso { const char* cs; const char* ap; const char* causale; bool trasferimento; int atteso; };
    // The cases fix the precedence: 800 wins over C with A and gives 12, not 15, and S wins over
    // transfer 997 and gives 8. Causes 996 and 997 need the transfer flag, or the result is 0; a
    // transfer with another cause, such as TR, also gives 0.
    for (const Caso& c : {Caso{"C", "A", "100", false, 15}, {"C", "P", "101", false, 13}, {"C", "", "x", false, 13},
                          {"S", "A", "200", false, 8}, {"", "", "996", true, 14}, {"", "", "997", true, 9},
                          {"", "", "996", false, 0}, {"S", "", "997", true, 8}, {"C", "A", "800", false, 12},
                          {"", "", "800", true, 12}, {"", "", "TR", true, 0}}) {
        EXPECT_EQ(et::naturaMovimento(c.cs, c.ap, c.causale, c.trasferimento), c.atteso) << c.causale << c.cs;
    }
    // A missing source is replaced by blanks, while a missing destination leaves nothing after the
    // arrow.
    EXPECT_EQ(et::testoMagazzini("", "B"), "        -> B");
    EXPECT_EQ(et::testoMagazzini("A", ""), "A -> ");
    EXPECT_EQ(et::testoMagazzini("A", "B"), "A -> B");
}

// Ids are handed out from 1, which leaves 0 free to mean no parent.
TEST(AlberoTracciabilita, ContatoreFigliERimozioni) {
    AlberoTracciabilita a;
    const int r1 = a.aggiungi({}, 0);
    const int r2 = a.aggiungi({}, 0);
    const int f1 = a.aggiungi({}, r1);
    const int f2 = a.aggiungi({}, r1);
    const int n1 = a.aggiungi({}, f1);
    EXPECT_EQ(a.nodo(r1)->id_nodo_padre, r1);   // a root carries its own id
    EXPECT_EQ(a.nodo(f1)->id_nodo_padre, r1);
    // Depth first, in the order of insertion: n1 comes before its uncle f2, and the starting node
    // isn't included.
    EXPECT_EQ(a.RaccogliDiscendenti(r1), (std::vector<int>{f1, n1, f2}));
    EXPECT_EQ((a.inOrdine()),
              (std::vector<std::pair<int, int>>{{r1, 0}, {f1, 1}, {n1, 2}, {f2, 1}, {r2, 0}}));
    // Removing a node takes its descendants along, and the siblings after it move up: f2 goes from
    // position 1 to 0.
    a.TogliNodo(f1);
    EXPECT_FALSE(a.contiene(n1));
    EXPECT_EQ(a.figli(r1), std::vector<int>{f2});
    EXPECT_EQ(a.posizione(f2), 0);
    EXPECT_EQ(a.CancellaFigli(r1), 1);
    EXPECT_TRUE(a.contiene(r1));
    // Five nodes were added above, so the next id is 6 even in an empty tree, and an id kept from
    // before can't point to a new node.
    a.svuota();
    EXPECT_EQ(a.conteggio(), 0);
    EXPECT_EQ(a.aggiungi({}, 0), 6);   // the counter is never reset
}

}  // namespace
