/*
 * Tests the BOM trees of articles and job orders against a real database: loading, editing in
 * memory, saving, checks and server functions. A typical test loads a tree as a row set, changes
 * it through the drop, phase or delete functions, saves it under a guard within a unit of work,
 * and then reads the tables or a fresh tree. Times are stored in minutes but shown in the
 * activity's unit, so expected values differ by a factor of 60 between table and tree for MONT.
 * Row indexes are kept across edits in several tests, which relies on the edits leaving earlier
 * rows in place.
 */
#include "DistintaFixture.h"
#include "db/Decimal.h"
#include "db/Errors.h"
#include "shared_units/KvaDBUtilsProduzione.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace distinta;

// Covers the plain load: unit conversion, one column per attribute, the phase helpers, and the
// order of rows when a component's own BOM is expanded.
TEST_F(DistintaDbTest, AlberoConTempiNellUnitaDellAttivitaEColonneAttributo) {
    attributi({"L", "D", "SP"});
    db().exec("INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
              " revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo)"
              " VALUES (100, 10, 'VITE', -1, 1, 'D', '6')");
    const RowSet a = albero();
    EXPECT_EQ(nodi(a), (QStringList{":PADRE", "10:MONT", "10:VITE"}));
    EXPECT_EQ(tipoNodo(a, 0), NodoRadice);
    // 120 and 60 minutes of an "ORE" activity read as 2 and 1.
    EXPECT_EQ(a.at(1, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(a.at(1, "tempo_di_setup").asDecimal(), Decimal(1));
    // A column exists for each attribute code even when no row has a value for it; L and SP have
    // none here.
    for (const char* c : {"ATT_L", "ATT_D", "ATT_SP"}) EXPECT_GE(a.indexOf(c), 0) << c;
    EXPECT_EQ(a.at(2, "ATT_D").asString(), "6");
    // An attribute without a stored value reads as empty text, not as zero.
    EXPECT_EQ(a.at(2, "ATT_L").asString(), "");
    EXPECT_EQ(massimaFase(a), 10);
    EXPECT_EQ(elencoFasi(a), QList<int>{10});
    // A revision without BOM row loads nothing.
    EXPECT_EQ(albero(0).rowCount(), 0);
    // Exploded: SUB's tree carries PADRE's rows one level deeper.
    const RowSet e = albero(200, true);
    // Rows are ordered by phase across levels, not by parent: MONT, which belongs to PADRE's BOM,
    // comes before SUB's own TAGL and before the PADRE row itself.
    EXPECT_EQ(nodi(e), (QStringList{":SUB", "10:MONT", "10:TAGL", "10:PADRE", "10:VITE"}));
    EXPECT_EQ(e.at(1, "livello").asInteger(), 2);
    // The parent of row 1 is row 3, so code that walks an exploded tree from the top cannot expect
    // to have met a parent before its children.
    EXPECT_EQ(e.at(1, "parent_id").asInteger(), e.at(3, "id").asInteger());
}

TEST_F(DistintaDbTest, AlberoPianificatoSottoLaSogliaDelJit) {
    // The walk of the tree cannot be estimated; planned as what it is, a few
    // thousand rows at most, the statement is not worth compiling. Ten phases
    // of five components, known to the planner, were estimated in millions.
    attributi({"L", "D"});
    // Adds phases 20 to 110, each with DADO in sequences 1 to 5, which makes 50 more components.
    // ANALYZE gives the planner these row counts; without it the estimate would not rest on the
    // data just inserted.
    db().execScript("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino)"
                    "  SELECT 100, f * 10, 'TAGL', 'AI00' FROM generate_series(2, 11) f;"
                    "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita,"
                    "  id_sequenza_articolo)"
                    "  SELECT 100, f * 10, 'DADO', 1, c FROM generate_series(2, 11) f, generate_series(1, 5) c;"
                    "ANALYZE attivita_x_distinta_base, articoli_x_distinta_base");
    // The limit is read from the server, so the test follows its configuration and holds no number
    // of its own.
    const double soglia = db().scalar<double>("SELECT current_setting('jit_above_cost')::float8");
    struct Caso {
        int tipo;
        QVariant chiave;
        bool esploso;
    };
    // One plain article tree, one exploded and one job order, because the statement text depends
    // on the type and the plan on the parameters.
    for (const Caso& c :
         {Caso{DistintaArticolo, 100, false}, {DistintaArticolo, 200, true}, {DistintaCommessa, "C1", false}}) {
        const Params p{{"chiave", c.chiave}, {"esploso", c.esploso}, {"att0", "L"}, {"att1", "D"}};
        // EXPLAIN without ANALYZE plans the statement and does not run it. The parameters att0 and
        // att1 match the two codes given to testoAlbero, in the same order.
        const QString piano =
            db().scalar<QString>(SqlDinamico("EXPLAIN (FORMAT JSON) " + testoAlbero(c.tipo, {"L", "D"})), p);
        // The JSON form of EXPLAIN is an array with one object, whose "Plan" is the top node; its
        // total cost includes the nodes below.
        const QJsonObject radice = QJsonDocument::fromJson(piano.toUtf8()).array().at(0).toObject();
        const double costo = radice["Plan"].toObject()["Total Cost"].toDouble();
        // A missing key would read as 0 and pass the upper limit unnoticed, so the cost must also
        // be above zero.
        EXPECT_GT(costo, 0) << c.chiave.toString().toStdString();
        EXPECT_LT(costo, soglia) << c.chiave.toString().toStdString();
    }
}

// Covers the numbers given to dropped phases and components, and the drops that are refused.
TEST_F(DistintaDbTest, RilasciNumeranoFasiESequenze) {
    // A header without phases or components still loads as a tree with its root row, which is what
    // the first drop needs.
    db().exec("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (300, 'DADO', 0)");
    RowSet a = albero(300);
    ASSERT_EQ(a.rowCount(), 1);
    // The first phase of an empty BOM is 10 and the next one 20. Each drop returns the index of
    // its new row.
    const int f10 = rilasciaAttivita(a, attivita("TAGL"), 300);
    const int f20 = rilasciaAttivita(a, attivita("MONT"), 300);
    EXPECT_EQ(a.at(f10, "fase").asInteger(), 10);
    EXPECT_EQ(a.at(f20, "fase").asInteger(), 20);
    EXPECT_EQ(a.at(f20, "parent_id").asInteger(), a.at(0, "id").asInteger());
    const int f30 = rilasciaAttivita(a, attivita("TAGL"), 300);
    // Numbers come from the phases present and not from a counter: with 30 deleted the highest is
    // 20, so the next drop takes 30 again. The index f30 is not used after this.
    eliminaFase(a, 30);
    EXPECT_EQ(a.at(rilasciaAttivita(a, attivita("TAGL"), 300), "fase").asInteger(), 30);
    (void)f30;

    // The same article twice in a phase: sequences 1 and 2; on a component row it joins that row's phase.
    const int v1 = rilasciaArticolo(a, f10, articolo("VITE"), 300, {});
    // The drop target is the component v1, not the phase row. The new row still hangs from the
    // activity at f10, as a sibling of v1 and not as its child.
    const int v2 = rilasciaArticolo(a, v1, articolo("VITE"), 300, {});
    EXPECT_EQ(a.at(v1, "id_sequenza_articolo").asInteger(), 1);
    EXPECT_EQ(a.at(v2, "id_sequenza_articolo").asInteger(), 2);
    EXPECT_EQ(a.at(v2, "fase").asInteger(), 10);
    EXPECT_EQ(a.at(v2, "parent_id").asInteger(), a.at(f10, "id").asInteger());
    EXPECT_EQ(a.at(v2, "revisione").asInteger(), -1);
    EXPECT_EQ(a.at(v2, "id").asInteger(), massimoId(a));

    // On the root, or an article that contains the BOM's own: refused, nothing added.
    const int prima = a.rowCount();
    // Row 0 is the root, which has no phase for a component to join. ADD_FAILURE is reached only
    // if the drop does not throw.
    try {
        rilasciaArticolo(a, 0, articolo("VITE"), 300, {});
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), TestoSelezionareFase);
    }
    RowSet p = albero();
    // The cycle check is handed in by the caller; the drops above pass an empty one. It asks
    // whether the dropped article and revision contain PADRE, the owner of the tree being edited.
    auto ciclo = [this](const QString& c, int r) { return KvaDBUtils::VerificaCicloDistinta(db(), "PADRE", c, r); };
    try {
        // Row 1 is the MONT phase, a valid target, so the refusal can only come from the cycle:
        // SUB revision 0 has PADRE in its phase 10.
        rilasciaArticolo(p, 1, articolo("SUB", 0), 100, ciclo);
        ADD_FAILURE();
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(),
                  "Impossibile Assegnare l'articolo SUB alla Distinta\rin quanto contiene tra i propri figli "
                  "l'articolo PADRE");
    }
    // The row counts are compared after the exceptions, to show that a refused drop leaves no
    // half-added row behind.
    EXPECT_EQ(a.rowCount(), prima);
    EXPECT_EQ(p.rowCount(), 3);
    // No tree at all: nothing to drop on.
    RowSet vuoto = albero(0);
    EXPECT_THROW(rilasciaAttivita(vuoto, attivita("TAGL"), 0), EKvaValidation);
}

// The phase cell means two things. On an activity row it renumbers the phase, and the new number
// must be free; on a component row it moves the component, and the phase must already exist.
TEST_F(DistintaDbTest, CellaFaseRinumeraOSpostaORifiuta) {
    RowSet a = albero();
    const int f20 = rilasciaAttivita(a, attivita("TAGL"), 100);
    const int dado = rilasciaArticolo(a, f20, articolo("DADO"), 100, {});
    const int vite = riga(a, 10, "VITE");
    struct Caso {
        int riga;
        QVariant valore;
    };
    // Refused for an activity: text, a negative number, and 10, which MONT already uses. Refused
    // for a component: 30, which no activity has, and text.
    for (const Caso& c : {Caso{f20, "abc"}, {f20, -1}, {f20, 10}, {vite, 30}, {vite, "x"}}) {
        const RowSet prima = a;
        EXPECT_THROW(cambiaFase(a, c.riga, c.valore), EKvaValidation) << c.valore.toString().toStdString();
        EXPECT_EQ(nodi(a), nodi(prima));
    }
    // A number typed as text is accepted. DADO follows its phase from 20 to 25, and the indexes
    // f20 and dado remain valid because the rows are not reordered.
    cambiaFase(a, f20, "25");
    EXPECT_EQ(a.at(f20, "fase").asInteger(), 25);
    EXPECT_EQ(a.at(dado, "fase").asInteger(), 25);
    EXPECT_EQ(elencoFasi(a), (QList<int>{10, 25}));
    // Moving VITE changes its parent as well as its number, from the MONT row to the TAGL row.
    cambiaFase(a, vite, 25);
    EXPECT_EQ(a.at(vite, "fase").asInteger(), 25);
    EXPECT_EQ(a.at(vite, "parent_id").asInteger(), a.at(f20, "id").asInteger());
}

// A row script reads the columns by name and writes its result back to the same row.
TEST_F(DistintaDbTest, ScriptDiRigaCalcolaLaQuantitaDagliAttributi) {
    attributi({"L"});
    RowSet a = albero();
    const int vite = riga(a, 10, "VITE");
    // The decimal comma is understood: 2,5 × 4 gives 10, which differs from the stored quantity of
    // 4, so the script must have run.
    a.setValue(vite, "ATT_L", "2,5");
    a.setValue(vite, "note", "riga uno\nriga due");
    eseguiScriptSuRiga(a, vite, "quantita:=ATT_L*4");
    EXPECT_EQ(a.at(vite, "quantita").asDecimal(), Decimal(10));
    // A text of several lines is no variable: it stays whole.
    EXPECT_EQ(a.at(vite, "note").asString(), "riga uno\nriga due");
}

// Covers what a save keeps and what it drops when a phase is renumbered: attachments, attribute
// values and times.
TEST_F(DistintaDbTest, SalvataggioArticoloConservaDatiDelleFasiRimaste) {
    attributi({"L", "D"});
    db().execScript("INSERT INTO documentazione_file (id_file, nome_file) VALUES (1, 'a.pdf'), (2, 'b.pdf');"
                    "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino)"
                    "  VALUES (100, 20, 'TAGL', 'AI00');"
                    "INSERT INTO allegati_x_fase_distinta_base (id_distinta, fase, id_file) VALUES"
                    "  (100, 10, 1), (100, 20, 2);"
                    "INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
                    "  revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo)"
                    "  VALUES (100, 10, 'VITE', -1, 1, 'D', '6');");
    RowSet a = albero();
    // To the save, 25 is a new phase and 20 is gone, so file 2 attached to phase 20 is lost while
    // file 1 on phase 10 stays.
    cambiaFase(a, riga(a, 20, "TAGL"), 25);
    const int vite = riga(a, 10, "VITE");
    a.setValue(vite, "ATT_L", "1,5");
    a.setValue(vite, "ATT_D", "");   // emptied: the value goes
    {
        // The guard is taken and the tree saved within the same unit of work, and nothing is kept
        // until the commit.
        UnitOfWork uow(db());
        const RigheSalvate s = salvaDistintaArticolo(db(), guardia(), a, 100);
        uow.commit();
        EXPECT_EQ(s.fasi, (QList<int>{10, 25}));
    }
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(fase || ':' || id_file, ',' ORDER BY fase)"
                                   " FROM allegati_x_fase_distinta_base WHERE id_distinta = 100"),
              "10:1");
    // D was emptied, so its row is removed, and L typed as "1,5" is stored with a decimal point.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_attributo || '=' || valore_attributo, ',')"
                                   " FROM attributi_articoli_distinta_base_valori WHERE id_distinta = 100"),
              "L=1.5");
    // Minutes in the table, the activity's unit in the tree: 2 h and 1 h again.
    EXPECT_EQ(db().scalar<QString>("SELECT quantita || '/' || tempo_di_setup FROM attivita_x_distinta_base"
                                   " WHERE id_distinta = 100 AND fase = 10"),
              "120/60");
    const RowSet b = albero();
    EXPECT_EQ(nodi(b), (QStringList{":PADRE", "10:MONT", "10:VITE", "25:TAGL"}));
    EXPECT_EQ(b.at(1, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(b.at(2, "ATT_L").asString(), "1.5");
    // No temporary table is left on the connection.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM pg_class WHERE relname LIKE 'tmp\\_%' AND relpersistence = 't'"),
              0);
}

// A save must leave unchanged rows alone. The test sees this through xmin, the PostgreSQL system
// column with the id of the transaction that wrote the row version.
TEST_F(DistintaDbTest, SalvataggioRiscriveSoloLeRigheCambiate) {
    attributi({"L"});
    // The two DADO rows are equal on purpose, so the save has to tell by number, and not by
    // content, that one of them went.
    db().execScript("INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino)"
                    "  VALUES (100, 20, 'TAGL', 'AI00');"
                    "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES"
                    "  (100, 20, 'DADO', 2), (100, 20, 'DADO', 2);"
                    "INSERT INTO attributi_articoli_distinta_base_valori (id_distinta, fase, codice_articolo,"
                    "  revisione_articolo, id_sequenza_articolo, codice_attributo, valore_attributo)"
                    "  VALUES (100, 10, 'VITE', -1, 1, 'L', '6');");
    // Which transaction wrote each stored row.
    auto posti = [this] {
        // Gives three groups separated by spaces: phases, components, attribute values. Each table
        // needs at least one row for the BOM, since joining a NULL group with || would make the
        // whole text NULL.
        return db().scalar<QString>(
            "SELECT (SELECT string_agg(fase || '@' || xmin, ',' ORDER BY fase) FROM attivita_x_distinta_base"
            "         WHERE id_distinta = 100) || ' ' ||"
            " (SELECT string_agg(codice_articolo || '@' || xmin, ',' ORDER BY codice_articolo)"
            "   FROM articoli_x_distinta_base WHERE id_distinta = 100) || ' ' ||"
            " (SELECT string_agg(valore_attributo || '@' || xmin, ',') FROM attributi_articoli_distinta_base_valori"
            "   WHERE id_distinta = 100)");
    };
    auto salva = [this](const RowSet& a) {
        UnitOfWork uow(db());
        salvaDistintaArticolo(db(), guardia(), a, 100);
        uow.commit();
    };
    salva(albero());   // the phases get the description the tree shows
    // The reference is taken after one save, because that first save may still rewrite the phases.
    const QString prima = posti();
    salva(albero());
    EXPECT_EQ(posti(), prima);

    // VITE changes and one of the two equal DADO rows goes: phases and values are not written again.
    RowSet a = albero();
    a.setValue(riga(a, 10, "VITE"), "quantita", 5);
    eliminaArticolo(a, riga(a, 20, "DADO"));
    salva(a);
    // Group 0 holds the phases, 1 the components and 2 the attribute values. Groups 0 and 2 must
    // match the reference in full, transaction ids included.
    const QStringList p = prima.split(' '), d = posti().split(' ');
    EXPECT_EQ(d[0], p[0]);
    EXPECT_EQ(d[2], p[2]);
    EXPECT_EQ(d[1].count("DADO"), 1) << d[1].toStdString();
    // The entry has the form VITE@xmin. It must be present but not among the old entries, which
    // shows that the changed row was written by the last save.
    const QString vite = d[1].split(',').filter("VITE").value(0);
    EXPECT_FALSE(vite.isEmpty() || p[1].contains(vite)) << d[1].toStdString();
    EXPECT_EQ(nodi(albero()), (QStringList{":PADRE", "10:MONT", "10:VITE", "20:TAGL", "20:DADO"}));
    EXPECT_EQ(db().scalar<QString>("SELECT quantita FROM articoli_x_distinta_base WHERE codice_articolo = 'VITE'"),
              "5");
}

// Runs the same check on the article BOM and on the job order's copy, whose values are kept in
// separate tables.
TEST_F(DistintaDbTest, ValoriDegliAttributiUnoPerComponenteLUltimoDelleRigheUguali) {
    attributi({"L", "D"});
    db().query("SELECT bom_crea_distinta_per_commessa_da_articolo('C1', 'PADRE', 0)");
    // The query lists phase, article, revision, sequence and attribute of each value, so both
    // tables can be compared with the same text.
    struct Caso {
        bool commessa;
        const char* valori;
    };
    for (const Caso& c : {Caso{false, "SELECT string_agg(fase || ':' || codice_articolo || ':' || revisione_articolo"
                                      " || ':' || id_sequenza_articolo || ':' || codice_attributo || '='"
                                      " || valore_attributo, ',' ORDER BY codice_attributo)"
                                      " FROM attributi_articoli_distinta_base_valori WHERE id_distinta = 100"},
                          {true, "SELECT string_agg(fase || ':' || codice_articolo || ':' || revisione_articolo"
                                 " || ':' || id_sequenza_articolo || ':' || codice_attributo || '='"
                                 " || valore_attributo, ',' ORDER BY codice_attributo)"
                                 " FROM attributi_articoli_commessa_valori WHERE codice_commessa = 'C1'"}}) {
        RowSet a = c.commessa ? alberoCommessa() : albero();
        // VITE twice in phase 10 with the same sequence: each value is
        // written once, the later row's, as the number it reads as.
        const int vite = riga(a, 10, "VITE");
        // The copy is made before the values are typed, so its D stays empty. It takes over all
        // columns, the sequence included, and so shares VITE's key.
        const int copia = a.appendRow();
        for (int col = 0; col < a.columnCount(); ++col) a.setValue(copia, col, a.value(vite, col));
        a.setValue(vite, "ATT_L", "2,50");
        a.setValue(vite, "ATT_D", "7");
        // For L the later row wins, and "3,0" is stored as 3. For D the later row is empty and
        // does not erase the 7 of the first one.
        a.setValue(copia, "ATT_L", "3,0");
        UnitOfWork uow(db());
        if (c.commessa) salvaDistintaCommessa(db(), guardiaCommessa(), a, "C1");
        else salvaDistintaArticolo(db(), guardia(), a, 100);
        uow.commit();
        EXPECT_EQ(db().scalar<QString>(SqlDinamico(c.valori)), "10:VITE:-1:1:D=7,10:VITE:-1:1:L=3") << c.valori;
    }
}

// Each case spoils a freshly loaded tree in one way and expects the exact message shown to the
// user.
TEST_F(DistintaDbTest, SalvataggioRifiutatoNonScriveNulla) {
    attributi({"L"});
    struct Caso {
        std::function<void(RowSet&)> guasta;
        QString messaggio;
    };
    // The dropped TAGL gets phase 20, the next after 10, and that number appears in the message.
    const QList<Caso> casi{
        {[](RowSet& a) { rilasciaAttivita(a, attivita("TAGL", QVariant()), 100); },
         "Impossibile Salvare: Specificare il magazzino di linea  per l'attivita TAGL alla fase 20"},
        {[](RowSet& a) { a.setValue(riga(a, 10, "VITE"), "quantita", 0); },
         "Impossibile Salvare: Specificare la quantità per l'articolo VITE alla fase 10"},
        {[](RowSet& a) { a.setValue(riga(a, 10, "VITE"), "ATT_L", "abc"); }, "'abc' non è un valore numerico valido"},
    };
    for (const Caso& c : casi) {
        RowSet a = albero();
        c.guasta(a);
        UnitOfWork uow(db());
        try {
            salvaDistintaArticolo(db(), guardia(), a, 100);
            ADD_FAILURE() << c.messaggio.toStdString();
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio);
        }
        // The tree is read again after the rollback, so the comparison covers what stays stored
        // and not the state inside the unit of work.
        uow.rollback();
        EXPECT_EQ(nodi(albero()), (QStringList{":PADRE", "10:MONT", "10:VITE"}));
    }
}

// The job order's BOM starts as a copy of the article's and follows the same rule for units, in
// its own tables.
TEST_F(DistintaDbTest, DistintaDiCommessaCaricataESalvataInMinuti) {
    db().query("SELECT bom_crea_distinta_per_commessa_da_articolo('C1', 'PADRE', 0)");
    RowSet a = alberoCommessa();
    EXPECT_EQ(nodi(a), (QStringList{":PADRE", "10:MONT", "10:VITE"}));
    EXPECT_EQ(a.at(1, "quantita").asDecimal(), Decimal(2));
    EXPECT_EQ(a.at(1, "tempo_di_setup").asDecimal(), Decimal(1));
    EXPECT_EQ(a.at(2, "parent_id").asInteger(), a.at(1, "id").asInteger());
    // A job order has no article BOM id, so -1 is passed in its place.
    const int f = rilasciaAttivita(a, attivita("MONT"), -1);
    // Half an hour is stored as 30 minutes and a setup of 3 hours as 180. The factor comes from
    // MONT's stored unit, since the dropped map says MIN.
    a.setValue(f, "quantita", QVariant::fromValue(Decimal("0.5")));
    a.setValue(f, "tempo_di_setup", 3);
    {
        UnitOfWork uow(db());
        salvaDistintaCommessa(db(), guardiaCommessa(), a, "C1");
        uow.commit();
    }
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(fase || '=' || quantita || '/' || tempo_di_setup, ','"
                                   " ORDER BY fase) FROM attivita_x_commessa WHERE codice_commessa = 'C1'"),
              "10=120/60,20=30/180");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = 'C1'"), 1);
    EXPECT_TRUE(esisteDistinta(db(), DistintaCommessa, "C1", 0));
    EXPECT_FALSE(esisteDistinta(db(), DistintaCommessa, "C2", 0));
}

// Covers which changes to a job order's BOM are still allowed once work has been recorded at one
// of its phases.
TEST_F(DistintaDbTest, VerificaModificheDiCommessaConLavorazioni) {
    db().query("SELECT bom_crea_distinta_per_commessa_da_articolo('C1', 'PADRE', 0)");
    // The job order's BOM has phase 10 only; the recorded work counts because its slip says 20.
    lavorazione("C1", 20);
    struct Caso {
        QVariant fase;
        const char* operazione;
        int tipo;
        bool consentito;
    };
    // Changing or deleting phase 20 is refused. Inserting at 15, ahead of the recorded work, is
    // refused for type 1 but allowed for type 2. Phase 30 lies after the work, phase 10 has none
    // of its own, and a null phase concerns no phase at all.
    for (const Caso& c : {Caso{20, "UPDATE", 1, false}, {20, "DELETE", 2, false}, {15, "INSERT", 1, false},
                          {15, "INSERT", 2, true}, {30, "INSERT", 1, true}, {10, "UPDATE", 2, true},
                          {QVariant(), "UPDATE", 0, true}}) {
        const EsitoVerifica e = verificaModificaCommessa(db(), "C1", c.fase, c.operazione, c.tipo, "X", "quantita");
        EXPECT_EQ(e.consentito, c.consentito) << c.fase.toInt() << c.operazione;
        if (!c.consentito) {
            // Only the start is compared, because the rest of the message varies with the
            // operation.
            EXPECT_TRUE(e.messaggio.startsWith("Risultano lavorazioni alla fase 20")) << e.messaggio.toStdString();
        }
    }
    EXPECT_EQ(lavorazioniAllaFase(db(), "C1", 20), 1);
    EXPECT_EQ(lavorazioniAllaFase(db(), "C1", 10), 0);
    EXPECT_EQ(testoLavorazioniFase(20, true), "Risultano lavorazioni alla fase 20 non è possibile eliminare la fase");
}

// Calls the database functions directly, then the creation and deletion of revisions built on the
// same data.
TEST_F(DistintaDbTest, FunzioniDelServer) {
    EXPECT_EQ(db().scalar<QString>("SELECT no_zero(0, 1) || ',' || no_zero(5, 1)"), "1,5");
    // 120 minutes of MONT, in hours, give 2. TAGL is already in minutes, and an activity that does
    // not exist returns its value unchanged.
    EXPECT_EQ(db().scalar<QString>("SELECT get_tempo_convertito(120, 'MONT') || ',' ||"
                                   " get_tempo_convertito(7, 'TAGL') || ',' || get_tempo_convertito(7, 'NESSUNA')"),
              "2,7,7");
    // Upsert of an attribute value; revision -1 and NULL are one.
    attributi({"L"});
    // Both calls use the same key, so the second replaces 1.5 with 2 and a single row remains.
    for (const char* v : {"1.5", "2"})
        db().query("SELECT aggiorna_attributo_articolo_distinta_base(100, 10, 'VITE', NULL, 1, 'L', :v)",
                   {{"v", QString(v).toDouble()}});
    EXPECT_EQ(
        db().scalar<QString>("SELECT string_agg(valore_attributo, ',') FROM attributi_articoli_distinta_base_valori"),
        "2");
    // The value was written with a NULL revision and is found with -1. The label is the
    // attribute's description, not its code.
    EXPECT_EQ(db().scalar<QString>("SELECT get_attributi_articoli_distinta(100, 10, 'VITE', -1, 1)"), "Descr L: 2");

    // New revisions: 0 for an article without one, then copies of the highest.
    const int r0 = distinta::creaNuovaRevisione(db(), "DADO");
    EXPECT_EQ(db().scalar<int>("SELECT revisione_articolo FROM distinta_base WHERE id_distinta = :id", {{"id", r0}}),
              0);
    // PADRE's highest revision is 0, so the copy becomes revision 1 with the same phases and
    // components under a new id.
    const int r1 = distinta::creaNuovaRevisione(db(), "PADRE");
    EXPECT_EQ(idDistinta(db(), "PADRE", 1), r1);
    EXPECT_EQ(nodi(albero(r1)), (QStringList{":PADRE", "10:MONT", "10:VITE"}));
    EXPECT_GT(db().scalar<int>("SELECT count(*) FROM categorie_lavorazioni_x_distinta WHERE id_distinta = :id",
                               {{"id", r1}}),
              0);

    // Deleting: nothing for a revision without BOM, the rows and the header otherwise.
    eliminaDistintaArticolo(db(), "PADRE", 7, QVariant());
    // The version is read through the BOM id, while the delete names article and revision; both
    // must point to the same BOM, here r1.
    eliminaDistintaArticolo(db(), "PADRE", 1, versioneAlbero(db(), DistintaArticolo, r1));
    // An id of 0 means that the article has no BOM at that revision.
    EXPECT_EQ(idDistinta(db(), "PADRE", 1), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM attivita_x_distinta_base WHERE id_distinta = :id", {{"id", r1}}),
              0);
}

}  // namespace
