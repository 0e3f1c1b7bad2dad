/*
 * Checks how rows of a non-conformity report are completed or refused, how reports and rows get
 * their numbers, and how the version read with a report guards it. Row tests work on a set in
 * memory: riga() builds one row of a provisional report, and the check fills its phase,
 * destination phase and destination warehouse in place or throws an error with message and row
 * index. Locking tests read a version, let the report change and expect commands holding the old
 * version to be refused.
 */
#include "core/Gestione.h"
#include "db/Errors.h"
#include "quality/gestione/GestioneNC.h"
#include "support/DbTest.h"
#include <gtest/gtest.h>

namespace gnc = gestioneNC;

namespace {

// Article A1 in job order C1 (phases 10 and 20). Four areas tell the
// destination apart: "L" holds machine ML, which recorded work 500 on ticket
// B10 (phase 10); "B" holds MB, the machine of ticket B10; "S" holds MS, the
// machine of ticket B20 (phase 20), where serial 7 is; "W" is the area of
// warehouse W (no scrap warehouse), "V" that of W2 (none at all). Codes: SEG1
// segregates, SCR1 segregates into scrap, LIB1 does neither.
class GestioneNCTest : public DbTest {
protected:
    // Each area has warehouse names of its own, NC_ for segregated goods and SC_ for scrap, so the
    // resulting name tells which area and which kind of code decided. Work 500 ran on ML while its
    // ticket B10 names MB, which keeps those two sources apart.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('W', 'W'), ('W2', 'W2'),"
            "  ('NC_L', 'NC_L'), ('SC_L', 'SC_L'), ('NC_B', 'NC_B'), ('SC_B', 'SC_B'), ('NC_S', 'NC_S'),"
            "  ('SC_S', 'SC_S'), ('NC_W', 'NC_W');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo) VALUES"
            "  ('A1', 'Staffa', 'MP');"
            "INSERT INTO aree (codice_area, magazzino_di_riferimento, codice_magazzino_nc, codice_magazzino_scarti)"
            "  VALUES ('L', NULL, 'NC_L', 'SC_L'), ('B', NULL, 'NC_B', 'SC_B'), ('S', NULL, 'NC_S', 'SC_S'),"
            "  ('W', 'W', 'NC_W', NULL), ('V', 'W2', NULL, NULL);"
            "INSERT INTO risorse_tecnologiche (codice_risorsa_tecnologica, codice_area) VALUES"
            "  ('ML', 'L'), ('MB', 'B'), ('MS', 'S');"
            "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C1', 'A1');"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase) VALUES ('C1', 10), ('C1', 20);"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase, codice_risorsa_tecnologica_associata)"
            "  VALUES ('B10', 'C1', 10, 'MB'), ('B20', 'C1', 20, 'MS');"
            "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio) VALUES"
            "  (500, 'B10', '2025-03-01 08:00');"
            "INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (500, 'ML');"
            "INSERT INTO sn (codice_articolo, sn, codice_commessa, fase) VALUES ('A1', 7, 'C1', 20);"
            "INSERT INTO classi_codici_non_conformita VALUES ('SEG', 'Segregare', true), ('LIB', 'Libera', false);"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc, scarto_diretto) VALUES"
            "  ('SEG1', 'Difetto', 'SEG', false), ('SCR1', 'Rottura', 'SEG', true), ('LIB1', 'Estetico', 'LIB', false);");
    }

    // One row of a new report with these values.
    RowSet riga(const QVariantMap& valori) {
        // The set for the provisional number is expected to be empty, so that the appended row has
        // index 0, the one testo() reads. Defaults are written first and the case's values after
        // them, so the case wins.
        RowSet rs = gnc::LeggiNonConformita(db(), gnc::RapportoProvvisorio);
        const int r = rs.appendRow();
        gnc::ValoriNuovaNC(rs, r, gnc::RapportoProvvisorio, 1, 1);
        gnc::ImpostaValori(rs, r, valori);
        return rs;
    }
    // A null reads as an empty string, so "" in a case means that the column holds no value.
    static QString testo(const RowSet& rs, const char* colonna) { return rs.at(0, colonna).asString(); }
};

// Where the goods of a segregating code go, and the phase they go back to.
TEST_F(GestioneNCTest, DestinazioneDaRigaLavorazioneSerialeOMagazzino) {
    struct Caso {
        const char* nome;
        QVariantMap valori;
        const char* fase;
        const char* faseDestinazione;
        const char* magazzino;
    };
    const QVariantMap base{{"codice_nc", "SEG1"}, {"codice_articolo", "A1"}, {"quantita", 2}, {"codice_magazzino", "W"}};
    auto con = [&base](const QVariantMap& altri) {
        QVariantMap v = base;
        for (auto it = altri.cbegin(); it != altri.cend(); ++it) v.insert(it.key(), it.value());
        return v;
    };
    // Work 500 gives phase 10 through ticket B10 and area L through machine ML, hence NC_L, or
    // SC_L with SCR1. C1 with phase 10 leads by B10 and MB to NC_B; serial 7 is at phase 20, so by
    // B20 and MS to NC_S. With only a warehouse its area decides, and MNC or MSC step in where no
    // suitable warehouse is found. Typed values win for SEG1, while LIB1 clears the destination
    // and keeps phase 30.
    const Caso casi[] = {
        {"fase della riga", con({{"fase", 30}}), "30", "30", "NC_W"},
        {"lavorazione", con({{"id_lavorazione", 500}}), "10", "10", "NC_L"},
        {"lavorazione, scarto diretto", con({{"id_lavorazione", 500}, {"codice_nc", "SCR1"}}), "10", "10", "SC_L"},
        {"commessa e fase", con({{"codice_commessa", "C1"}, {"fase", 10}}), "10", "10", "NC_B"},
        {"seriale", con({{"sn", 7}}), "20", "20", "NC_S"},
        {"solo magazzino", base, "", "", "NC_W"},
        {"solo magazzino, scarto diretto senza magazzino scarti", con({{"codice_nc", "SCR1"}}), "", "", "MSC"},
        {"area senza magazzini", con({{"codice_magazzino", "W2"}}), "", "", "MNC"},
        {"area senza magazzini, scarto diretto", con({{"codice_magazzino", "W2"}, {"codice_nc", "SCR1"}}), "", "",
         "MSC"},
        {"magazzino di nessuna area", con({{"codice_magazzino", "ALTRO"}}), "", "", "MNC"},
        {"digitati restano", con({{"fase", 30}, {"fase_destinazione", 40}, {"magazzino_destinazione", "MIO"}}), "30",
         "40", "MIO"},
        {"senza segregazione si azzerano",
         con({{"codice_nc", "LIB1"}, {"fase", 30}, {"fase_destinazione", 40}, {"magazzino_destinazione", "MIO"}}),
         "30", "", ""},
    };
    for (const Caso& c : casi) {
        RowSet rs = riga(c.valori);
        gnc::ControllaRigaNC(db(), rs, 0);
        EXPECT_EQ(testo(rs, "fase"), c.fase) << c.nome;
        EXPECT_EQ(testo(rs, "fase_destinazione"), c.faseDestinazione) << c.nome;
        EXPECT_EQ(testo(rs, "magazzino_destinazione"), c.magazzino) << c.nome;
        EXPECT_FALSE(rs.at(0, "chiusa").asBoolean()) << c.nome;
    }
}

TEST_F(GestioneNCTest, RigheRifiutate) {
    struct Caso {
        QVariantMap valori;
        QString messaggio;   // empty: accepted
    };
    // A segregating code needs article, quantity, warehouse and, with a job order, a phase, unless
    // a material lot is given. LIB1 passes with the code alone. Of the negative quantities -0.4 is
    // accepted and -0.6 refused, so the limit lies between them.
    const Caso casi[] = {
        {{{"codice_articolo", "A1"}, {"quantita", 1}}, gnc::MessaggioCodiceMancante},
        {{{"codice_nc", "SEG1"}, {"quantita", 1}, {"codice_magazzino", "W"}}, gnc::MessaggioArticoloMancante},
        {{{"codice_nc", "SEG1"}, {"codice_articolo", "A1"}, {"codice_magazzino", "W"}}, gnc::MessaggioQuantita},
        {{{"codice_nc", "SEG1"}, {"codice_articolo", "A1"}, {"quantita", 1}}, gnc::MessaggioMagazzinoMancante},
        {{{"codice_nc", "SEG1"}, {"codice_articolo", "A1"}, {"quantita", 1}, {"codice_magazzino", "W"},
          {"codice_commessa", "C1"}},
         gnc::MessaggioFaseMancante},
        {{{"codice_nc", "SEG1"}, {"codice_articolo", "A1"}, {"quantita", 1}, {"codice_magazzino", "W"},
          {"codice_commessa", "C1"}, {"id_lotto_materiale", 9}},
         QString()},
        {{{"codice_nc", "LIB1"}, {"quantita", QVariant::fromValue(Decimal("-0.4"))}}, QString()},
        {{{"codice_nc", "LIB1"}, {"quantita", QVariant::fromValue(Decimal("-0.6"))}}, gnc::MessaggioQuantita},
        {{{"codice_nc", "SEG1"}, {"codice_articolo", "A1"}, {"quantita", QVariant::fromValue(Decimal("-0.6"))},
          {"codice_magazzino", "W"}},
         gnc::MessaggioQuantita},
        {{{"codice_nc", "LIB1"}}, QString()},
    };
    for (const Caso& c : casi) {
        RowSet rs = riga(c.valori);
        try {
            gnc::ControllaRigaNC(db(), rs, 0);
            EXPECT_TRUE(c.messaggio.isEmpty()) << c.messaggio.toStdString();
        } catch (const gnc::ENonConformitaNonValida& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio);
            EXPECT_EQ(e.riga(), 0);
        }
    }
}

// Every row in order: the first refused one is named.
TEST_F(GestioneNCTest, ControllaNCNominaLaRigaRifiutata) {
    // Row 0 is valid with LIB1; row 1 gets only its defaults, which include no code. The index in
    // the error counts from 0, so 1 means the second row.
    RowSet rs = riga({{"codice_nc", "LIB1"}});
    const int r = rs.appendRow();
    gnc::ValoriNuovaNC(rs, r, gnc::RapportoProvvisorio, 2, 2);
    try {
        gnc::ControllaNC(db(), rs);
        FAIL() << "accettata";
    } catch (const gnc::ENonConformitaNonValida& e) {
        EXPECT_EQ(e.riga(), 1);
        EXPECT_EQ(e.messaggio(), gnc::MessaggioCodiceMancante);
    }
}

TEST_F(GestioneNCTest, UltimaFaseDellaCommessa) {
    // C2 has the single phase 5, below the 20 of C1, so the function must look within the one job
    // order. Unknown and null job orders give NULL, not 0.
    db().execScript("INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C2', 'A1');"
                    "INSERT INTO attivita_x_commessa (codice_commessa, fase) VALUES ('C2', 5);");
    EXPECT_EQ(db().scalar<int>("SELECT get_ultima_fase('C1')"), 20);
    EXPECT_EQ(db().scalar<int>("SELECT get_ultima_fase('C2')"), 5);
    EXPECT_TRUE(db().scalarValue("SELECT get_ultima_fase('NESSUNA')").isNull());
    EXPECT_TRUE(db().scalarValue("SELECT get_ultima_fase(NULL)").isNull());
}

TEST_F(GestioneNCTest, NumeriDelRapportoEDelleRighe) {
    // The year stored here leads the report number: 2025 followed by five digits. No report is
    // saved between the two calls, so asking for a number already uses it up.
    db().exec("INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ', 2025)");
    EXPECT_EQ(Campo(gnc::NuovoIdRnc(db())).asInteger(), 202500001);
    EXPECT_EQ(Campo(gnc::NuovoIdRnc(db())).asInteger(), 202500002);
    // Only the steps of the sequence are checked, not its start: the calls take primo and primo +
    // 1, and the row inserted without a number gets primo + 2.
    const int primo = gnc::NuovoIdNcRilevata(db());
    EXPECT_EQ(gnc::NuovoIdNcRilevata(db()), primo + 1);
    // A row written without a number takes the next of the same sequence.
    db().exec("INSERT INTO non_conformita_rilevate (descrizione_nc) VALUES ('senza rapporto')");
    EXPECT_EQ(db().scalar<int>("SELECT max(id_nc_rilevata) FROM non_conformita_rilevate"), primo + 2);
}

// A station that read the report before another saved it is refused.
TEST_F(GestioneNCTest, RapportoBloccatoSullaVersioneLetta) {
    db().exec("INSERT INTO rapporti_nc (id_rnc) VALUES (7)");
    const QVariant letta = gnc::LeggiTestata(db(), 7).value(0, "versione");
    {
        // The block ends this unit of work before the next one opens. It does nothing but lock and
        // commit, and that is enough to make earlier readings outdated.
        UnitOfWork uow(db());
        gnc::BloccaRapporto(db(), 7, letta);
        uow.commit();
    }
    const QVariant dopo = gnc::LeggiTestata(db(), 7).value(0, "versione");
    EXPECT_NE(Campo(dopo).asString(), Campo(letta).asString());
    // Report 8 does not exist and is refused with the same error as a stale version, so callers
    // handle changed and absent reports alike.
    UnitOfWork uow(db());
    EXPECT_THROW(gnc::BloccaRapporto(db(), 7, letta), ERecordModificato);
    EXPECT_THROW(gnc::BloccaRapporto(db(), 8, dopo), ERecordModificato);
}

// The window read report 7 before the shop floor, recording work on another
// station, added a row to it: the copy's delete would take that row too, and
// its save would go on as if it had none.
TEST_F(GestioneNCTest, RigaAggiuntaAltroveRendeSuperataLaCopia) {
    db().execScript("INSERT INTO rapporti_nc (id_rnc) VALUES (7);"
                    "INSERT INTO non_conformita_rilevate (id_rnc, id_nc, codice_nc, descrizione_nc)"
                    "  VALUES (7, 1, 'LIB1', 'letta');");
    gnc::Rapporto copia{gnc::LeggiTestata(db(), 7), gnc::LeggiNonConformita(db(), 7), RowSet()};
    // The second connection writes only the row table and does not name rapporti_nc, yet the
    // report's version has to change; otherwise both commands below would accept the outdated
    // copy.
    altraConnessione()->exec("INSERT INTO non_conformita_rilevate (id_rnc, id_nc, codice_nc, descrizione_nc)"
                             " VALUES (7, 2, 'LIB1', 'dal reparto')");
    EXPECT_THROW(gnc::EliminaRapporto(db(), 7, copia.testata.value(0, "versione")), ERecordModificato);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM non_conformita_rilevate WHERE id_rnc = 7"), 2);

    // The edit exists only in copia. As the save is refused, the stored text must still be 'letta'
    // and no transaction may stay open.
    copia.nonConformita.setValue(0, "descrizione_nc", "cambiata");
    gestione::SalvataggioGestione salvataggio;
    salvataggio.aggiungi(gnc::ParteRapporto(&copia));
    salvataggio.impostaChiave("id_rnc", [&] { return copia.testata.value(0, "id_rnc"); }, {});
    EXPECT_THROW(salvataggio.salva(db()), ERecordModificato);
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_nc FROM non_conformita_rilevate WHERE id_nc = 1"), "letta");
    EXPECT_FALSE(db().inTransaction());
}

}  // namespace
