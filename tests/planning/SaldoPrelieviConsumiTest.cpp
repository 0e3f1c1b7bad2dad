// The netting after picks and consumption: material a job order picked to a
// work-in-progress store, consumed, or picked and given back, counts once,
// through the project's own pick, return and work-record routines.
#include "support/DbTest.h"
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Store MAG counts for stock; every job order has one phase, 10, working in
// WP03, whose components its work records unload from there. Dates fall in
// February 2031: the 1st, the 2nd and the 3rd.
class SaldoPrelieviConsumiTest : public DbTest {
public:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza, determina_disponibilita)"
            "  VALUES ('MAG', 'Magazzino', true, true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  magazzino_destinazione)"
            "  VALUES ('P', 'Prodotto', 'PR', 'MAG'), ('S', 'Semilavorato', 'PR', 'MAG'), ('V', 'Vite', 'MP', 'MAG');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, revisione_articolo)"
            "  VALUES (41, 'S', 0);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, data_ordine, per_conto_lavoro)"
            "  VALUES (70, '2031-01-01', false);");
    }
    // Stock in MAG; S is kept by its lot 41 (revision 0), V has no lot.
    void giacenza(const QString& articolo, int quantita) {
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, id_lotto_materiale,"
                  " data_e_ora, codice_magazzino, quantita_movimento)"
                  " SELECT :a, l.revisione_articolo, l.id_lotto_materiale, '2031-01-05 10:00', 'MAG', :q"
                  " FROM (SELECT 1) u LEFT JOIN lotti_materiale l ON l.codice_articolo = :a",
                  {{"a", articolo}, {"q", quantita}});
    }
    void acquisto(const QString& articolo, int quantita, const QString& data) {
        db().exec("INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo, quantita,"
                  " stato_riga, data_consegna_prevista) VALUES (70, 1, :a, :q, 0, CAST(:d AS timestamp))",
                  {{"a", articolo}, {"q", quantita}, {"d", data}});
    }
    // An open job order making `quantita` of `articolo` (revision 0), needing
    // `perPezzo` of `componente` per piece in phase 10.
    void commessa(const QString& codice, const QString& articolo, int quantita, const QString& avvio,
                  const QString& chiusura, const QString& componente, const QVariant& revisioneComponente,
                  int perPezzo) {
        const Params p{{"c", codice},         {"a", articolo},   {"q", quantita},
                       {"avvio", avvio},      {"fine", chiusura}, {"comp", componente},
                       {"rc", revisioneComponente}, {"pp", perPezzo}, {"bolla", "B" + codice}};
        db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale,"
                  " data_avvio_previsto, data_chiusura_prevista)"
                  " VALUES (:c, :a, 0, :q, CAST(:avvio AS timestamp), CAST(:fine AS timestamp))",
                  p);
        db().exec("INSERT INTO attivita_x_commessa (codice_commessa, fase, codice_magazzino)"
                  " VALUES (:c, 10, 'WP03')",
                  p);
        db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase)"
                  " VALUES (:bolla, :c, 10)",
                  p);
        db().exec("INSERT INTO articoli_x_commessa (codice_commessa, fase, codice_articolo, revisione_articolo,"
                  " quantita) VALUES (:c, 10, :comp, CAST(:rc AS integer), :pp)",
                  p);
    }
    // A pick of the job order's phase 10 from MAG into WP03, executed; its id.
    int preleva(const QString& commessa, const QString& articolo, int quantita) {
        const int id = db().scalar<int>(
            "INSERT INTO prelievi_x_produzione (codice_commessa, codice_magazzino_destinazione)"
            " VALUES (:c, 'WP03') RETURNING id_prelievo",
            {{"c", commessa}});
        db().exec("INSERT INTO prelievi_x_produzione_fasi (id_prelievo, fase) VALUES (:id, 10)", {{"id", id}});
        db().exec("INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
                  " id_lotto_materiale, quantita_lotto, quantita_lotto_da_usare, codice_magazzino_prelievo)"
                  " SELECT :id, :a, l.id_lotto_materiale, :q, :q, 'MAG'"
                  " FROM (SELECT 1) u LEFT JOIN lotti_materiale l ON l.codice_articolo = :a",
                  {{"id", id}, {"a", articolo}, {"q", quantita}});
        db().exec("SELECT esegui_prelievo_per_commessa(:id)", {{"id", id}});
        return id;
    }
    // Gives back `quantita` of the pick into MAG.
    void riversa(int prelievo, int quantita) {
        db().exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = :q,"
                  " codice_magazzino_riversamento = 'MAG' WHERE id_prelievo = :id",
                  {{"id", prelievo}, {"q", quantita}});
        db().exec("SELECT esegui_riversamento_materiali(:id)", {{"id", prelievo}});
    }
    // A work record of the job order's phase 10: `buoni` good pieces,
    // consuming `quantita` of `articolo` from the phase's store.
    void consuma(const QString& commessa, const QString& articolo, int quantita, int buoni) {
        const int id = ++ultimaLavorazione;
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio, data_ora_fine)"
                  " VALUES (:id, :b, '2031-01-20 08:00', '2031-01-20 12:00')",
                  {{"id", id}, {"b", "B" + commessa}});
        db().exec("SELECT acq.avanzamento_quantita_buoni_json_mp(:id, :buoni, NULL, '2031-01-20 12:00',"
                  " (SELECT json_build_array(json_build_object('codice_articolo', CAST(:a AS text),"
                  "   'revisione_articolo', coalesce(l.revisione_articolo, -1),"
                  "   'id_lotto_materiale', coalesce(l.id_lotto_materiale, -1), 'quantita', :q))"
                  "  FROM (SELECT 1) u LEFT JOIN lotti_materiale l ON l.codice_articolo = :a))",
                  {{"id", id}, {"buoni", buoni}, {"a", articolo}, {"q", quantita}});
    }
    // "causale quantita saldo riferimento" of the article's rows but the
    // availability ones (not in the balance), in the function's order.
    std::string saldi(const QString& articolo) {
        const RowSet r = db().query(
            "SELECT causale || ' ' || trim_scale(quantita) || ' ' || trim_scale(saldo) || ' '"
            " || coalesce(riferimento, '-') AS t FROM aggiungisaldo(NULL, NULL)"
            " WHERE codice_articolo = :a AND causale <> 'DM'",
            {{"a", articolo}});
        QStringList t;
        for (int i = 0; i < r.rowCount(); ++i) t << r.at(i, "t").asString();
        return t.join(" | ").toStdString();
    }
    void esegui(const TestoSql& sql) { db().exec(sql); }
    int ultimaLavorazione = 900;
};

// A case: what happens after the fixture, then the rows expected of S and V
// (an empty list: not looked at).
struct Caso {
    const char* nome;
    std::function<void(SaldoPrelieviConsumiTest&)> passi;
    QStringList attesoS, attesoV;
};

// One level: 30 V in stock; JS needs 18 V on the 1st, JP 12 V on the 2nd; a
// purchase brings 15 V on the 3rd. By hand: 30 - 18 = 12, 12 - 12 = 0,
// 0 + 15 = 15, and every pick, return or consumption must keep it so (a
// consumption lowers the stock and the need alike).
class UnLivello : public SaldoPrelieviConsumiTest, public ::testing::WithParamInterface<Caso> {
public:
    void SetUp() override {
        SaldoPrelieviConsumiTest::SetUp();
        giacenza("V", 30);
        commessa("JS", "S", 18, "2031-02-01", "2031-02-10", "V", -1, 1);
        commessa("JP", "P", 12, "2031-02-02", "2031-02-10", "V", -1, 1);
        acquisto("V", 15, "2031-02-03");
    }
};

// Two levels: P is made of S (one each), S of V (two each). 30 S in stock;
// JP1 needs 18 S on the 1st, JP2 12 S on the 2nd; JS makes 15 S by the 3rd
// from 30 V, needed on the 1st; 30 V in stock and 15 V bought on the 3rd.
// By hand: S 12, 0, 15; V 0, 15.
class DueLivelli : public SaldoPrelieviConsumiTest, public ::testing::WithParamInterface<Caso> {
public:
    void SetUp() override {
        SaldoPrelieviConsumiTest::SetUp();
        giacenza("S", 30);
        giacenza("V", 30);
        commessa("JP1", "P", 18, "2031-02-01", "2031-02-10", "S", 0, 1);
        commessa("JP2", "P", 12, "2031-02-02", "2031-02-10", "S", 0, 1);
        commessa("JS", "S", 15, "2031-02-01", "2031-02-03", "V", -1, 2);
        acquisto("V", 15, "2031-02-03");
    }
};

std::string nomeCaso(const ::testing::TestParamInfo<Caso>& i) { return i.param.nome; }
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }
std::string righe(const QStringList& r) { return r.join(" | ").toStdString(); }

const QStringList baseV1{"SM 30 30 -", "IC -18 12 JS", "IC -12 0 JP", "AO 15 15 70"};

const QStringList baseS2{"SM 30 30 -", "IC -18 12 JP1", "IC -12 0 JP2", "AC 15 15 JS"};
const QStringList baseV2{"SM 30 30 -", "IC -30 0 JS", "AO 15 15 70"};
// JP2 uses 4 S for 4 P; JS uses 8 V for 4 S, which go to MAG. S: 30 - 4 + 4
// = 30 in stock, JP2 needs 8, JS still makes 11: 12, 4, 15. V: 22 in stock,
// JS needs 22: 0, 15.
const QStringList consumoS2{"SM 30 30 -", "IC -18 12 JP1", "IC -8 4 JP2", "AC 11 15 JS"};
const QStringList consumoV2{"SM 22 22 -", "IC -22 0 JS", "AO 15 15 70"};

void prelieviDueLivelli(SaldoPrelieviConsumiTest& t) {
    t.preleva("JP1", "S", 18);
    t.preleva("JS", "V", 30);
}
void consumiDueLivelli(SaldoPrelieviConsumiTest& t) {
    t.consuma("JP2", "S", 4, 4);
    t.consuma("JS", "V", 8, 4);
}

}  // namespace

TEST_P(UnLivello, SaldoDiV) {
    GetParam().passi(*this);
    EXPECT_EQ(saldi("V"), righe(GetParam().attesoV));
}

INSTANTIATE_TEST_SUITE_P(
    Casi, UnLivello,
    ::testing::Values(
        Caso{"NessunMovimento", [](auto&) {}, {}, baseV1},
        Caso{"PrelievoDiJSInWP03", [](auto& t) { t.preleva("JS", "V", 18); }, {}, baseV1},
        Caso{"PrelievoInWP03FuoriGiacenza",
             [](auto& t) {
                 t.esegui("UPDATE magazzini SET determina_giacenza = false WHERE codice_magazzino = 'WP03'");
                 t.preleva("JS", "V", 18);
             },
             {}, baseV1},
        // 26 in stock, JP needs 8 more: 26 - 18 = 8, 8 - 8 = 0, 15.
        Caso{"ConsumoDiJPSenzaPrelievo", [](auto& t) { t.consuma("JP", "V", 4, 4); }, {},
             {"SM 26 26 -", "IC -18 8 JS", "IC -8 0 JP", "AO 15 15 70"}},
        // JS consumes 10 of its 18 picked: 16 in stock, JS needs 8, JP 8.
        Caso{"PrelievoEConsumi",
             [](auto& t) {
                 t.preleva("JS", "V", 18);
                 t.consuma("JS", "V", 10, 10);
                 t.consuma("JP", "V", 4, 4);
             },
             {}, {"SM 16 16 -", "IC -8 8 JS", "IC -8 0 JP", "AO 15 15 70"}},
        Caso{"PrelievoRiversatoInParte", [](auto& t) { t.riversa(t.preleva("JS", "V", 18), 8); }, {}, baseV1}),
    nomeCaso);

TEST_P(DueLivelli, SaldiDiSEV) {
    GetParam().passi(*this);
    EXPECT_EQ(saldi("S"), righe(GetParam().attesoS));
    EXPECT_EQ(saldi("V"), righe(GetParam().attesoV));
}

INSTANTIATE_TEST_SUITE_P(Casi, DueLivelli,
                         ::testing::Values(Caso{"NessunMovimento", [](auto&) {}, baseS2, baseV2},
                                           Caso{"PrelieviInWP03", prelieviDueLivelli, baseS2, baseV2},
                                           Caso{"ConsumiSenzaPrelievo", consumiDueLivelli, consumoS2, consumoV2},
                                           Caso{"PrelieviPoiConsumi",
                                                [](auto& t) {
                                                    prelieviDueLivelli(t);
                                                    consumiDueLivelli(t);
                                                },
                                                consumoS2, consumoV2}),
                         nomeCaso);
